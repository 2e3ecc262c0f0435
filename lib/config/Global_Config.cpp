/*
 * Keeps the process-wide settings, the built-in tables and the interface language behind one
 * mutex, Lock. Public methods take Lock themselves, while the helpers that load, translate and
 * publish field definitions expect the caller to hold it. Tables are filled on first use. A
 * finished field-definition table is never edited: a language change builds a new one and swaps
 * the shared pointer, so readers keep the table they got. Each change of the language map also
 * raises a counter that makes the per-thread key filters of Translate rebuild. Event callbacks are
 * copied under Lock and called after it is released.
 */
#include "config/Global_Config.h"

#include "config/Codec_Tables.h"
#include "config/Curl_Library.h"
#include "config/Event_Callback_Scope.h"
#include "config/Event_Sender.h"
#include "config/Field_Definitions.h"
#include "config/Graph_Renderer.h"

#include "Os_File.h"
#include "WideStringList.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

// Forces the construction of the process-wide object during static initialisation, before main runs.
[[maybe_unused]] const bool Constructed_Before_Main = (Global_Config::Instance(), true);

using Codec_Loader = void (*)(vosk::WideStringListMap&);

// Loaders of the container codec tables, by family (Matroska, MPEG-4, RealMedia, RIFF) then stream kind.
constexpr std::array<std::array<Codec_Loader, StreamKind_Count>, Global_Config::Container_Count> Codec_Loaders = {{
    // General, Video, Audio, Text, Other, Image, Menu
    {nullptr, Load_Codec_Table_Video_Matroska, Load_Codec_Table_Audio_Matroska, Load_Codec_Table_Text_Matroska, nullptr,
     nullptr, nullptr},
    {Load_Codec_Table_General_Mpeg4, Load_Codec_Table_Video_Mpeg4, Load_Codec_Table_Audio_Mpeg4,
     Load_Codec_Table_Text_Mpeg4, Load_Codec_Table_Other_Mpeg4, nullptr, nullptr},
    {nullptr, Load_Codec_Table_Video_Real, Load_Codec_Table_Audio_Real, nullptr, nullptr, nullptr, nullptr},
    {nullptr, Load_Codec_Table_Video_Riff, Load_Codec_Table_Audio_Riff, Load_Codec_Table_Text_Riff, nullptr, nullptr,
     nullptr},
}};

// Kind letters of the general codec table (column 3), by stream kind; kind 7 looks for a single blank.
constexpr std::array<const char16_t*, StreamKind_Count + 1> Codec_Kind_Letters = {u"G", u"V", u"A", u"T",
                                                                                  u"C", u"I", u"M", u" "};

// Guards the indexing of the per-kind arrays: an index equal to StreamKind_Count or above must not
// reach Field_Definitions or Codec_Loaders.
bool Is_Real_Kind(std::size_t kind) {
    return kind < StreamKind_Count;
}

// Gives callers with an unknown kind a non-null pointer to a table without rows, so they can read
// the result without a null test. One object serves all of them and it is left out of the count of
// living tables.
const Field_Definitions_Ref& Empty_Table() {
    static const Field_Definitions_Ref empty = std::make_shared<const vosk::WideStringTable>();
    return empty;
}

// Field-definition tables alive (in use or held by a reader).
std::atomic<std::uint64_t> Field_Definition_Tables_Alive{0};

// Takes over the rows and ties the count to the life of the object: the deleter runs when the last
// holder lets go, on whichever thread that is, hence the atomic counter. Relaxed order is enough
// because no other data is published through the count.
Field_Definitions_Ref Make_Counted_Table(vosk::WideStringTable&& table) {
    Field_Definition_Tables_Alive.fetch_add(1, std::memory_order_relaxed);
    return Field_Definitions_Ref(new const vosk::WideStringTable(std::move(table)),
                                 [](const vosk::WideStringTable* gone) {
                                     delete gone;
                                     Field_Definition_Tables_Alive.fetch_sub(1, std::memory_order_relaxed);
                                 });
}

// A text cut at a size limit may end inside a UTF-8 sequence; dropping that tail keeps the rest decodable.
void Drop_Partial_Utf8_Tail(std::string& bytes) {
    // Walks back over at most three continuation bytes (10xxxxxx), since a UTF-8 sequence has at
    // most four bytes. Afterwards bytes[lead - 1] is the candidate lead byte and continuation says
    // how many bytes follow it.
    std::size_t lead = bytes.size();
    std::size_t continuation = 0;
    while (lead > 0 && continuation < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    // The text is empty or holds nothing but continuation bytes; there is no lead byte to judge,
    // so it stays as it is.
    if (lead == 0) return;
    const unsigned char first = static_cast<unsigned char>(bytes[lead - 1]);
    std::size_t length = 1;
    if ((first & 0xE0) == 0xC0)
        length = 2;
    else if ((first & 0xF0) == 0xE0)
        length = 3;
    else if ((first & 0xF8) == 0xF0)
        length = 4;
    // Cuts only when the lead byte announces more bytes than are there. A tail of E2 82 announces
    // 3 and has 2, so both bytes go; E2 82 AC is complete and stays. A byte that is no multi-byte
    // lead keeps length 1 and never causes a cut.
    if (length > continuation + 1) bytes.resize(lead - 1);
}

// Changes of the keys of any configuration's language map: a key filter made before one of them is made again.
std::atomic<std::uint64_t> Language_Changes{0};

// One bit per key of a language map, from its length and three of its characters: most terms translated are the
// names of fields that parsers add, which no language knows, and a search of the map compares texts at each level.
struct Language_Key_Filter {
    // Owner and Changes together name the map state the bits were made from. The start values,
    // null and all ones, match no real owner, so the first use on a thread builds the filter.
    const void* Owner = nullptr;
    std::uint64_t Changes = ~std::uint64_t(0);
    std::vector<std::uint64_t> Bits;
};

// 16 gives 65536 bits, kept in 1024 words of 64 bits (8 KiB) for each thread that translates. The
// hash shift and the size of the vector both derive from it.
constexpr unsigned Language_Filter_Bits_Log2 = 16;

// Packs the length with the first, middle and last character into 64 bits and keeps the top 16
// bits of a multiplicative hash. Terms that agree in those four values share a bit: "Codec" and
// "Cxdyc" both give length 5, 'C', 'd' and 'c'. Such a collision costs one needless search of the
// map but never hides a key.
std::size_t Language_Filter_Bit(const vosk::WideString& term) {
    std::uint64_t key = term.size();
    // front() and back() need at least one character; the empty term keeps key 0 and so takes bit
    // 0.
    if (!term.empty())
        key |= (std::uint64_t{term.front()} << 16) | (std::uint64_t{term[term.size() / 2]} << 32) |
               (std::uint64_t{term.back()} << 48);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - Language_Filter_Bits_Log2));
}

// False when the map of the owner's language has no key equal to the term. Called under the owner's lock.
bool Language_May_Hold(const void* owner, const vosk::WideStringMap& map, const vosk::WideString& term) {
    // One filter per thread needs no lock of its own, but it remembers a single owner: a thread
    // that alternates between two configurations rebuilds it at each switch.
    thread_local Language_Key_Filter filter;
    const std::uint64_t changes = Language_Changes.load(std::memory_order_acquire);
    // The counter is shared by all configurations, so a change in another one also forces a
    // rebuild here. Code that gives the map a new translated key must raise the counter, or a
    // thread with an older filter would report that key as absent.
    if (filter.Owner != owner || filter.Changes != changes) {
        // assign also zeroes the bits of the former map, which would otherwise linger as false
        // hits.
        filter.Bits.assign((std::size_t{1} << Language_Filter_Bits_Log2) / 64, 0);
        for (const auto& entry : map) {
            const std::size_t bit = Language_Filter_Bit(entry.first);
            filter.Bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
        filter.Owner = owner;
        filter.Changes = changes;
    }
    const std::size_t bit = Language_Filter_Bit(term);
    // Reads the bit the way the loop above sets it: bit 130, for example, is bit 2 of word 2.
    return (filter.Bits[bit / 64] >> (bit % 64)) & 1;
}

} // namespace

// Reads a whole option file into text, up to Option_File_Max_Size bytes. A name that cannot be
// encoded, a failed open, something other than a regular file and an empty file all give the same
// empty text, so the caller cannot tell them apart.
vosk::WideString Read_Option_File(const vosk::WideString& file_name) {
    std::string path;
    if (!vosk::Encode_Os_Name(file_name, path)) return {};
    // Non-blocking open, so that naming a FIFO or a device never waits for a writer.
    int descriptor;
    do
        descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return {};
    struct stat status {};
    std::string bytes;
    // Tested on the open descriptor rather than on the name, so the type and size belong to the
    // very file that is read. Directories, FIFOs and devices fall through to the close with no
    // bytes.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        const std::uint64_t wanted =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), Option_File_Max_Size);
        bytes.resize(static_cast<std::size_t>(wanted));
        std::size_t filled = 0;
        // read may deliver less than asked for, so the loop goes on from filled. An interrupted
        // call is repeated; end of file or another error ends the loop and keeps what has arrived.
        while (filled < bytes.size()) {
            const ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            filled += static_cast<std::size_t>(count);
        }
        // The file may have shrunk after fstat; without this the unread rest would remain as zero
        // bytes in the text.
        bytes.resize(filled);
        // Only a text shortened by the limit can have been split here by the reader, so a smaller
        // file keeps its last bytes even when they are malformed.
        if (static_cast<std::uint64_t>(status.st_size) > Option_File_Max_Size) Drop_Partial_Utf8_Tail(bytes);
    }
    ::close(descriptor);
    vosk::WideString text;
    text.Decode_Utf8_Range(bytes.data(), 0, bytes.size());
    return text;
}

// ---- Object ----

Global_Config& Global_Config::Instance() {
    // A function-local static is built on the first call, even if that call comes from another
    // file's static initialiser, and the language makes concurrent first calls wait for that
    // construction.
    static Global_Config instance;
    return instance;
}

Global_Config::Global_Config() = default;
Global_Config::~Global_Config() = default;

// Lookups that return a reference use this for "nothing found", because a reference to a local
// empty string would dangle.
const vosk::WideString& Global_Config::Get_Empty_String() {
    return vosk::Shared_Empty_WideString();
}

// Without force this works once: an empty LineSeparator means that the defaults have not been
// applied, and Set_Defaults_Locked fills it. With force the content is cleared first, including
// the language and the field definitions, and the defaults are then set again.
void Global_Config::Reset_To_Defaults(bool force) {
    {
        vosk::Mutex_Guard guard(Lock);
        if (!force && !LineSeparator.empty()) return;
        if (force) {
            ExternalMetadata.clear();
            ExternalMetadataConfig.clear();
            ParseOnlyKnownExtensions.clear();
            // Cleared only on a forced reset, as Set_Defaults_Locked leaves this member alone.
            // Zero makes the next Set_Trace_Level switch all bits on.
            Trace_Modificators = 0;
            Details_Modificators.clear();
            Version.clear();
            ColumnSeparator.clear();
            LineSeparator.clear();
            TagSeparator.clear();
            Quote.clear();
            DecimalPoint.clear();
            ThousandsPoint.clear();
            CarriageReturnReplace.clear();
            Language.Clear();
            // Key filters built before the language was cleared must not answer for the map that
            // follows.
            Language_Changes.fetch_add(1, std::memory_order_acq_rel);
            Inform.clear();
            Inform_Replace.clear();
            // Readers of other analyses and lists hold references into the tables: the built-in codec, format,
            // encoder and language-code tables stay as they are (they never change), and the field definitions are
            // made again as built in on their next use, the tables in use so far living on while readers hold them.
            Field_Definitions.fill(nullptr);
            CustomMapping.clear();
        }
        // Runs under the same guard as the test of LineSeparator, so two threads making an
        // unforced call cannot both pass the test and apply the defaults twice.
        Set_Defaults_Locked();
    }
    // Called after the guard has gone, since Set_Language takes Lock itself. After a forced reset
    // no field table is loaded, so it has none to translate; the tables get their labels on their
    // next use.
    Set_Language(vosk::WideStringTable());
}

// Assigns the start value of each setting; the caller holds Lock. Tables and language are left to
// Reset_To_Defaults.
void Global_Config::Set_Defaults_Locked() {
    FormatDetection_MaximumOffset = 0;
    VariableGopDetection_Occurrences = 4;
    VariableGopDetection_GiveUp = false;
    InitDataNotRepeated_Occurrences = -1;
    InitDataNotRepeated_GiveUp = false;
    TimeOut = -1;
    AcceptSignals = true;
    MpegTs_MaximumOffset = 64 * 1024 * 1024;
    MpegTs_MaximumScanDuration = 30000000000;
    MpegTs_ForceStreamDisplay = false;
    MpegTs_ForceTextStreamDisplay = false;
    MpegTs_VbrDetection_Delta = 0.0;
    MpegTs_VbrDetection_Occurrences = 4;
    MpegTs_VbrDetection_GiveUp = false;
    Format_Profile_Split = false;
    Graph_Adm_ShowTrackUIDs = false;
    Graph_Adm_ShowChannelFormats = false;
    AcquisitionDataOutputMode = 0;
    ExternalMetadata.clear();
    ExternalMetadataConfig.clear();
    Complete = 0;
    BlockMethod = 0;
    Internet = 0;
    MultipleValues = 0;
    ParseOnlyKnownExtensions.clear();
    ShowFiles = Show_Files_Setting{1, 1, 1, 1, 1};
    ParseSpeed = 0.5F;
    Verbosity = 0.5F;
    Trace_Level = 0.0F;
    Https = true;
    Trace_TimeSection_OnlyFirstOccurrence = false;
    Details_Modificators.clear();
    ReadByHuman = true;
    Inform_Version = false;
    Inform_Timestamp = false;
    Legacy = false;
    LegacyStreamDisplay = false;
    SkipBinaryData = false;
    Demux = 0;
    Version.clear();
    ColumnSeparator = u";";
    // Must not be empty: this value also tells Reset_To_Defaults that the defaults are in place.
    LineSeparator = u"\r\n";
    TagSeparator = u" / ";
    Quote = u"\"";
    DecimalPoint = u".";
    ThousandsPoint.clear();
    CarriageReturnReplace = u" / ";
    Inform.clear();
    Inform_Replace.clear();
    Output_Flags = 0;
    Compression_Flags = 0;
    Trace_Format = Trace_Format_Tree;
    Conformance_Limit = 32;
    Collection_Trigger = -2;
    Collection_Display = 1;
    CustomMapping.clear();
    // A reset drops the registered callback, so one registered before the first Reset_To_Defaults
    // has to be registered again.
    Event_Callback = nullptr;
    Event_UserHandle = 0;
    UsacProfile = 255;
    Warnings_Are_Errors = false;
    UrlEncode = 1;
    Ssh_PublicKeyFileName.clear();
    Ssh_PrivateKeyFileName.clear();
    Ssh_KnownHostsFileName.clear();
    Ssh_IgnoreSecurity = false;
    Ssl_CertificateFileName.clear();
    Ssl_CertificateFormat.clear();
    Ssl_PrivateKeyFileName.clear();
    Ssl_PrivateKeyFormat.clear();
    Ssl_CertificateAuthorityFileName.clear();
    Ssl_CertificateAuthorityPath.clear();
    Ssl_CertificateRevocationListFileName.clear();
    Ssl_IgnoreSecurity = false;
    TryToFix = false;
}

// ---- Settings with logic of their own ----

void Global_Config::Set_Trace_Level(float value) {
    vosk::Mutex_Guard guard(Lock);
    Trace_Level = value;
    // Zero counts as "nothing selected" and becomes all 32 bits; a selection made earlier is kept.
    // This happens whatever the level is, even 0.
    if (Trace_Modificators == 0) Trace_Modificators = ~std::uint32_t(0);
}

// Three answers: -1 when the name was never set, otherwise 1 for on and 0 for off, so a caller can
// tell "switched off" from "not mentioned".
int Global_Config::Get_Details_Modificator(const vosk::WideString& name) const {
    vosk::Mutex_Guard guard(Lock);
    const auto found = Details_Modificators.find(name);
    if (found == Details_Modificators.end()) return -1;
    return found->second ? 1 : 0;
}

void Global_Config::Set_Details_Modificator(const vosk::WideString& name, bool on) {
    vosk::Mutex_Guard guard(Lock);
    Details_Modificators[name] = on;
}

// Looks up both levels with find and so leaves the mapping unchanged, unlike Get_CustomMapping.
bool Global_Config::Has_CustomMapping(const vosk::WideString& format, const vosk::WideString& field) const {
    vosk::Mutex_Guard guard(Lock);
    const auto by_format = CustomMapping.find(format);
    return by_format != CustomMapping.end() && by_format->second.find(field) != by_format->second.end();
}

vosk::WideString Global_Config::Get_CustomMapping(const vosk::WideString& format, const vosk::WideString& field) {
    vosk::Mutex_Guard guard(Lock);
    // The index operators add an empty entry for a missing format or field, which is why this
    // method is not const. A caller that needs to know whether a mapping was given asks
    // Has_CustomMapping first.
    return CustomMapping[format][field];
}

// Takes the text from cell 1 of the section's row; a section without a row gives the empty text,
// just as a row with an empty cell does.
vosk::WideString Global_Config::Get_Inform_Section(const vosk::WideString& section) const {
    vosk::Mutex_Guard guard(Lock);
    const std::uint64_t row = Inform.Find_Row(section, 0, 0);
    if (row == vosk::WideStringTable::No_Index) return {};
    return Inform.Get_Cell(row, 1);
}

// ---- Built-in tables ----

void Global_Config::Load_Field_Definitions(StreamKind kind) {
    // Needs Lock held. The table is filled and translated as a local and published last, because
    // readers use a published table without the lock and must never see it half filled.
    const std::size_t index = Index_Of(kind);
    if (!Is_Real_Kind(index) || Field_Definitions[index]) return;
    vosk::WideStringTable table;
    Load_Field_Definitions_By_Kind(kind, table);
    Translate_Field_Definitions_Table(table, Language.Map(), Language.Is_Raw());
    Language_Changes.fetch_add(1, std::memory_order_acq_rel); // the table's terms were added to the map
    Publish_Field_Definitions_Locked(index, std::move(table));
}

void Global_Config::Translate_Field_Definitions(StreamKind kind) {
    const std::size_t index = Index_Of(kind);
    // A kind that is not loaded yet is skipped, as Load_Field_Definitions translates with the
    // language in force when it runs.
    if (!Is_Real_Kind(index) || !Field_Definitions[index] || Field_Definitions[index]->empty()) return;
    // Works on a copy: the table in use is const and may be held by readers who took it before the
    // language changed.
    vosk::WideStringTable table(*Field_Definitions[index]);
    Translate_Field_Definitions_Table(table, Language.Map(), Language.Is_Raw());
    Language_Changes.fetch_add(1, std::memory_order_acq_rel); // the table's terms were added to the map
    Publish_Field_Definitions_Locked(index, std::move(table));
}

// Needs Lock held and a kind below StreamKind_Count, which the callers test. The reference is good
// only under the lock, since a later publication may release the table.
const vosk::WideStringTable& Global_Config::Field_Definitions_Locked(std::size_t kind) {
    Load_Field_Definitions(static_cast<StreamKind>(kind));
    return *Field_Definitions[kind];
}

void Global_Config::Publish_Field_Definitions_Locked(std::size_t kind, vosk::WideStringTable&& table) {
    const Field_Definitions_Ref& in_use = Field_Definitions[kind];
    const auto same_rows = [&table](const vosk::WideStringTable& other) {
        return std::equal(table.begin(), table.end(), other.begin(), other.end(),
                          [](const vosk::WideStringList& a, const vosk::WideStringList& b) {
                              return std::equal(a.begin(), a.end(), b.begin(), b.end());
                          });
    };
    // Keeps the present object when the new rows are equal cell by cell, so that setting the same
    // language again makes no further table. Otherwise the old table goes away with its last
    // holder, or at the assignment below if nobody holds it.
    if (in_use && same_rows(*in_use)) return;
    Field_Definitions[kind] = Make_Counted_Table(std::move(table));
}

std::uint64_t Global_Config::Get_Field_Definition_Table_Count() {
    return Field_Definition_Tables_Alive.load(std::memory_order_relaxed);
}

Field_Definitions_Ref Global_Config::Get_Field_Definitions(StreamKind kind) {
    return Get_Field_Definitions(Index_Of(kind));
}

// The returned pointer shares ownership, so the table outlives a reset or a language change but
// goes on showing the old labels; a caller that wants the new ones asks again.
Field_Definitions_Ref Global_Config::Get_Field_Definitions(std::size_t kind) {
    if (!Is_Real_Kind(kind)) return Empty_Table();
    vosk::Mutex_Guard guard(Lock);
    Load_Field_Definitions(static_cast<StreamKind>(kind));
    return Field_Definitions[kind];
}

vosk::WideString Global_Config::Get_Field_Info(StreamKind kind, std::size_t field_index, InfoColumn column) {
    return Get_Field_Info(Index_Of(kind), field_index, Index_Of(column));
}

// Returns a copy, because the table may be replaced as soon as Lock is released.
vosk::WideString Global_Config::Get_Field_Info(std::size_t kind, std::size_t field_index, std::size_t column) {
    if (!Is_Real_Kind(kind)) return {};
    vosk::Mutex_Guard guard(Lock);
    return Field_Definitions_Locked(kind).Get_Cell(field_index, column);
}

vosk::WideString Global_Config::Get_Field_Info_By_Name(StreamKind kind, const vosk::WideString& field_name,
                                                       InfoColumn column) {
    return Get_Field_Info_By_Name(Index_Of(kind), field_name, Index_Of(column));
}

vosk::WideString Global_Config::Get_Field_Info_By_Name(std::size_t kind, const vosk::WideString& field_name,
                                                       std::size_t column) {
    if (!Is_Real_Kind(kind)) return {};
    vosk::Mutex_Guard guard(Lock);
    const vosk::WideStringTable& table = Field_Definitions_Locked(kind);
    const std::uint64_t row = table.Find_Row(field_name, 0, 0);
    // An unknown name gives the empty text, the same answer as a known field whose cell is empty.
    if (row == vosk::WideStringTable::No_Index) return {};
    return table.Get_Cell(row, column);
}

const vosk::WideString& Global_Config::Get_Codec_Info_By_Container(StreamKind kind, std::size_t family,
                                                                   const vosk::WideString& codec_id,
                                                                   std::size_t column) {
    const std::size_t kind_index = Index_Of(kind);
    if (family >= Container_Count || !Is_Real_Kind(kind_index)) return Get_Empty_String();
    const Codec_Loader loader = Codec_Loaders[family][kind_index];
    // A null entry in Codec_Loaders means that the family has no table for this kind, as for
    // images in all four families.
    if (!loader) return Get_Empty_String();
    vosk::WideStringListMap& table = Codec_Tables_By_Container[family][kind_index];
    {
        vosk::Mutex_Guard guard(Lock);
        if (table.empty()) loader(table);
    }
    // The search runs without Lock and hands out a reference into the table. This relies on the
    // table staying unchanged once filled, which is also why Reset_To_Defaults must not clear it.
    return table.Get_Item(codec_id, column);
}

const vosk::WideString& Global_Config::Get_Codec_Info(const vosk::WideString& codec_id, std::size_t column) {
    {
        vosk::Mutex_Guard guard(Lock);
        if (Codec_Table.empty()) Load_Codec_Table(Codec_Table);
    }
    return Codec_Table.Get_Item(codec_id, column);
}

const vosk::WideString& Global_Config::Find_Codec_Info_By_Kind(const vosk::WideString& codec_id, std::size_t column,
                                                               StreamKind kind) {
    const std::size_t kind_index = Index_Of(kind);
    // Turns the kind into the letter compared with column 3, for example Video, index 1, into "V".
    // An index past the blank's entry 7 gives an empty letter instead of reading beyond the array.
    const vosk::WideString letter = kind_index < Codec_Kind_Letters.size() ? Codec_Kind_Letters[kind_index] : u"";
    {
        vosk::Mutex_Guard guard(Lock);
        if (Codec_Table.empty()) Load_Codec_Table(Codec_Table);
    }
    return Codec_Table.Get_Item_Matching(codec_id, column, letter, 3);
}

const vosk::WideStringListMap& Global_Config::Get_Format_Table() {
    vosk::Mutex_Guard guard(Lock);
    return Format_Table.Get_Table();
}

const vosk::WideString& Global_Config::Get_Format_Info(const vosk::WideString& format, std::size_t column) {
    vosk::Mutex_Guard guard(Lock);
    return Format_Table.Get_Info(format, static_cast<std::uint64_t>(column));
}

vosk::WideString Global_Config::Get_Parser_Of_Extension(const vosk::WideString& extension) {
    vosk::Mutex_Guard guard(Lock);
    return Format_Table.Get_Parser_Of_Extension(extension);
}

const vosk::WideString& Global_Config::Get_Encoder_Library_Info(std::size_t table, const vosk::WideString& key,
                                                                std::size_t column) {
    if (table >= Encoder_Table_Count) return Get_Empty_String();
    vosk::Mutex_Guard guard(Lock);
    return Encoder_Library_Tables.Get_Info(table, key, static_cast<std::uint64_t>(column));
}

// ---- Interface language ----

void Global_Config::Set_Language(const vosk::WideStringTable& rows) {
    vosk::Mutex_Guard guard(Lock);
    Language.Set_Language(rows);
    Language_Changes.fetch_add(1, std::memory_order_acq_rel);
    for (std::size_t kind = 0; kind < StreamKind_Count; ++kind)
        Translate_Field_Definitions(static_cast<StreamKind>(kind));
}

bool Global_Config::Get_Language_Is_Raw() const {
    vosk::Mutex_Guard guard(Lock);
    return Language.Is_Raw();
}

// Most of the work is spared by the key filter: a term it rules out is returned as it came,
// without a search of the map. A hit may be a collision and therefore still goes through
// Language.Translate.
vosk::WideString Global_Config::Translate(const vosk::WideString& term) {
    vosk::Mutex_Guard guard(Lock);
    // A term without "/" (neither a list of terms nor a "/String" form) is the map's text of it, or itself.
    if (term.find(u'/') == vosk::WideString::npos && !Language_May_Hold(this, std::as_const(Language).Map(), term))
        return term;
    return Language.Translate(term);
}

vosk::WideString Global_Config::Translate_With_Prefix(const vosk::WideString& prefix, const vosk::WideString& term) {
    vosk::Mutex_Guard guard(Lock);
    return Language.Translate_With_Prefix(prefix, term);
}

vosk::WideString Global_Config::Translate_Language_Code(const vosk::WideString& code) {
    vosk::Mutex_Guard guard(Lock);
    return Language.Translate_Language_Code(code, Iso639_Tables);
}

vosk::WideString Global_Config::Find_Language_Code(const vosk::WideString& english_name) {
    // The qualified name picks the free function; unqualified, it would find this method and call
    // itself without end. No member is read, so Lock is not taken.
    return orbicle::Find_Language_Code(english_name);
}

vosk::WideString Global_Config::Translate_Number_With_Unit(const vosk::WideString& number, const vosk::WideString& unit,
                                                           bool no_plural_forms) {
    vosk::Mutex_Guard guard(Lock);
    return Language.Translate_Number_With_Unit(number, unit, no_plural_forms);
}

const vosk::WideString& Global_Config::Get_Iso639_1_From_Iso639_2(const vosk::WideString& code) {
    vosk::Mutex_Guard guard(Lock);
    return Iso639_Tables.Get_Iso639_1_From_Iso639_2(code);
}

const vosk::WideString& Global_Config::Get_Iso639_2_From_Iso639_1(const vosk::WideString& code) {
    vosk::Mutex_Guard guard(Lock);
    return Iso639_Tables.Get_Iso639_2_From_Iso639_1(code);
}

// ---- Global event callback ----

vosk::WideString Global_Config::Set_Event_Callback(const vosk::WideString& value) {
    // The same registration text, read the same way, as the per-analysis holders.
    vosk::Mutex_Guard guard(Lock);
    // Callback and handle are passed together under Lock, so a sender never pairs a new callback
    // with an old handle.
    return Parse_Event_Callback_Text(value, Event_Callback, Event_UserHandle);
}

// Copies the callback and its handle in one locked step, then calls. A call already past that step
// still uses the old pair after Set_Event_Callback has returned, so the old handle has to stay
// usable for it.
void Global_Config::Send_Global_Event(const void* record, std::uint64_t size) {
    // The callback runs without the lock: it may ask the list, whose lock comes before this one.
    decltype(Event_Callback) callback = nullptr;
    std::uint64_t handle = 0;
    {
        vosk::Mutex_Guard guard(Lock);
        callback = Event_Callback;
        handle = Event_UserHandle;
    }
    if (!callback) return;
    const Event_Callback_Scope in_callback;
    callback(static_cast<const unsigned char*>(record), size, handle);
}

void Global_Config::Send_Log_Event(std::uint8_t kind, std::uint8_t severity, std::uint32_t message_code,
                                   const vosk::WideString& message) {
    {
        vosk::Mutex_Guard guard(Lock);
        // Spares the text conversions when nobody listens. The callback may still be removed after
        // this test; Send_Global_Event looks again and then sends nothing.
        if (!Event_Callback) return;
    }
    // The texts live until the callback returns.
    const std::u16string wide(message.c_str()); // up to the first zero unit
    const std::string local = message.Encode_Local();
    Log_Event_Record record;
    Init_General_Event_Header(&record, Event_Code_Log, Event_Size_Log);
    record.Kind = kind;
    record.Severity = severity;
    record.Reserved1 = 0xFFFF;
    record.Message_Code = message_code;
    record.Reserved2 = 0xFFFFFFFF;
    std::memset(record.Reserved3, 0, sizeof record.Reserved3);
    // The record only borrows both texts, so a receiver that wants to keep them must copy them
    // before it returns.
    record.Message_Wide = wide.c_str();
    record.Message_Local = local.c_str();
    Send_Global_Event(&record, sizeof record);
}

void Global_Config::Send_Log_Event_Narrow(std::uint8_t kind, std::uint8_t severity, std::uint32_t message_code,
                                          const char* message) {
    vosk::WideString text;
    // A null message is still sent, as an event with an empty text.
    if (message) text.Decode_Local(message);
    Send_Log_Event(kind, severity, message_code, text);
}

// ---- Run-time libraries ----

bool Global_Config::Can_Handle_Urls() {
    // Held while the library is loaded, so two threads asking this object do not run the loader at
    // the same time.
    vosk::Mutex_Guard guard(Lock);
    // Every entry point the URL reader calls must resolve; the answer sends no message.
    return Load_Curl_Library() == Curl_Load_State::Loaded;
}

bool Global_Config::Get_Graph_Svg_Plugin_State() {
    vosk::Mutex_Guard guard(Lock);
    return Load_Graphviz();
}

} // namespace orbicle
