// Referenced files: the records, and the opening pass that tidies, resolves and confines the references.
#include "framework/File__References_Resolver.h"

#include "config/Analysis_Config.h"
#include "config/Event_Sender.h"
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"
#include "framework/Url_Display_Form.h"

#include "Os_File.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>

namespace orbicle {

namespace {

using vosk::WideString;
using vosk::WideStringList;
using Path_Text = std::u16string_view;

bool Path_Begins_With(Path_Text text, Path_Text prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A name written in a file is a URL in each of its spellings.
bool Is_Url(const WideString& name) {
    return Is_Url_Name(name);
}

// The name of an analysis was read as a URL when the URL reader took it: a local file named "//tmp/a.m3u8" stays
// local.
bool Is_Url_Source(Path_Text name) {
    return name.find(u"://") != Path_Text::npos;
}

// A network-path reference ("//host/x.ts") takes the scheme of the URL that names it; empty when the referencing
// name is no URL (it has no scheme to give). Other URLs stay as they are. Backslashes are read as slashes.
WideString Url_To_Open(const WideString& name, const WideString& referencing) {
    WideString url = Url_With_Slashes(name);
    if (!Path_Begins_With(url, u"//")) return url;
    const std::size_t scheme_end = referencing.find(u"://");
    if (scheme_end == WideString::npos) return {};
    return WideString(referencing.substr(0, scheme_end + 1)) + url;
}

// A name is relative unless it begins with "/" or is a URL; "\" is a folder separator like "/".
bool Is_Relative(const WideString& name) {
    return !name.empty() && name[0] != u'/' && name[0] != u'\\' && !Is_Url(name);
}

void Replace_All(WideString& text, Path_Text from, Path_Text to) {
    for (std::size_t at = text.find(from); at != WideString::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void Replace_Until_Stable(WideString& text, Path_Text from, Path_Text to) {
    for (std::size_t at = text.find(from); at != WideString::npos; at = text.find(from))
        text.replace(at, from.size(), to);
}

// The folder of an analysis's name: its directory for a local name, the text up to its last "/" for a URL.
WideString Folder_Of(const WideString& name) {
    if (!Is_Url_Source(name)) return vosk::Get_Path_Directory(name);
    const std::size_t slash = name.rfind(u'/');
    return slash == WideString::npos ? WideString() : WideString(name.substr(0, slash));
}

// Local names take "/" as separator, URLs too.
void Normalise_Separators(WideString& name) {
    Replace_All(name, u"\\", u"/");
}

WideString Join_Folder(const WideString& folder, const WideString& name) {
    if (folder.empty()) return name;
    return folder + u"/" + name;
}

// The local name of a "file:" name ("file:///ABS" and "file://localhost/ABS" name "/ABS", "file:NAME" names NAME),
// its percent escapes decoded. Any other name is answered unchanged, a "file://" URL naming a host among them: it
// is a URL, never the local name of its authority. So is a path that begins with two separators once decoded (a
// UNC name, "file://///host/x" of RFC 8089 E.3.2, "file:///%2F%2Fhost/x"): it is answered as the "file://" URL of
// its host, never a local name, nor a network-path reference that would take the scheme of a URL naming it.
WideString Strip_File_Prefix(const WideString& name, bool& decoded) {
    const std::size_t path = File_Url_Local_Path(name);
    if (path == WideString::npos) return name;
    decoded = true;
    WideString local = vosk::Decode_Percent_Escapes(WideString(Path_Text(name).substr(path)));
    const auto separator = [](char16_t unit) { return unit == u'/' || unit == u'\\'; };
    if (local.size() < 2 || !separator(local[0]) || !separator(local[1])) return local;
    std::size_t host = 2;
    while (host < local.size() && separator(local[host]))
        ++host;
    constexpr std::size_t Scheme_Size = 5; // "file:", in its case as written
    return WideString(Path_Text(name).substr(0, Scheme_Size)) + u"//" + WideString(Path_Text(local).substr(host));
}

// The decoded form of a stored name: the name itself when it has neither an escape nor a "file:" prefix naming a
// local file, else written into decoded (its storage used again), the prefix taken off or the percent escapes
// decoded, a "+" staying a "+" (it is a name, not a form's field). The user information of a URL stays as written:
// it is split into user and password at its first ":" before its halves are decoded (RFC 3986 3.2.1), by the
// reader that opens it.
const WideString& Decoded_Name(const WideString& written, WideString& decoded) {
    if (File_Url_Local_Path(written) != WideString::npos) {
        bool prefixed = false;
        decoded = Strip_File_Prefix(written, prefixed);
        return decoded;
    }
    if (written.find(u'%') == WideString::npos) return written;
    std::size_t user_begin = 0, user_end = 0;
    if (!Url_User_Info(written, user_begin, user_end)) {
        vosk::Decode_Percent_Escapes(written, decoded, false);
        return decoded;
    }
    WideString part;
    vosk::Decode_Percent_Escapes(WideString(Path_Text(written).substr(0, user_begin)), decoded, false);
    decoded += Path_Text(written).substr(user_begin, user_end - user_begin);
    vosk::Decode_Percent_Escapes(WideString(Path_Text(written).substr(user_end)), part, false);
    decoded += part;
    return decoded;
}

// Whether a decoded name may never be opened: it holds a NUL or another control character, or (unless the parser
// built the name itself) a ".." segment, whatever form it was written in ("%2e%2e/", "..%2f").
bool Is_Unsafe_Name(Path_Text name, bool check_parent_segments) {
    for (const char16_t unit : name)
        if (unit < 0x20 || unit == 0x7F) return true;
    if (!check_parent_segments) return false;
    // A ".." between separators or the name's ends.
    const auto separator = [](char16_t unit) { return unit == u'/' || unit == u'\\'; };
    for (std::size_t at = name.find(u".."); at != Path_Text::npos; at = name.find(u"..", at + 1))
        if ((at == 0 || separator(name[at - 1])) && (at + 2 == name.size() || separator(name[at + 2]))) return true;
    return false;
}

// The canonical form of a local name (links and ".." resolved) and whether it is a regular file.
bool Canonical_Regular_File(const WideString& name, WideString& canonical) {
    std::string bytes;
    if (!vosk::Encode_Os_Name(name, bytes) || bytes.find('\0') != std::string::npos) return false;
    char* resolved = ::realpath(bytes.c_str(), nullptr);
    if (!resolved) return false;
    const std::string path(resolved);
    std::free(resolved);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    canonical = vosk::Decode_Os_Name(path);
    return true;
}

WideString Canonical_Folder(const WideString& name) {
    std::string bytes;
    if (name.empty() || !vosk::Encode_Os_Name(name, bytes)) return {};
    char* resolved = ::realpath(bytes.c_str(), nullptr);
    if (!resolved) return {};
    const std::string path(resolved);
    std::free(resolved);
    return vosk::Decode_Os_Name(path);
}

bool Is_Inside(const WideString& name, const WideString& folder) {
    if (folder.empty()) return false;
    if (folder == u"/") return true;
    return name.size() > folder.size() + 1 && Path_Begins_With(name, folder) && name[folder.size()] == u'/';
}

enum class Local_File_Check { Allowed, Missing, Refused };

std::atomic<std::uint64_t> Status_Queries{0};

// The names of the entries of the folders that a long list of local names falls in, each folder read once: a
// segment list may name a million files of which few are there, and a name that no entry of its folder holds needs
// no status query of its own. A folder is read only while it holds no more entries than the budget allows (a list
// of a few names in a folder of many is better served by a query per name).
class Folder_Listings {
public:
    explicit Folder_Listings(std::size_t entry_budget) : Budget(entry_budget) {}

    // True when the local name (its separators "/") surely names no file: its folder does not exist, or was read
    // and holds no entry whose name has the skeleton of the name's last segment (a file system that ignores case
    // or normalises Unicode answers a status query for a name spelled otherwise).
    bool Surely_Missing(const WideString& name) {
        const Path_Text text(name);
        const std::size_t slash = text.rfind(u'/');
        const Path_Text leaf = slash == Path_Text::npos ? text : text.substr(slash + 1);
        if (leaf.empty() || leaf == u"." || leaf == u"..") return false;
        const Path_Text folder = slash == Path_Text::npos ? Path_Text(u".")
                                 : slash == 0             ? Path_Text(u"/")
                                                          : text.substr(0, slash);
        // The names of a list most often share their folder.
        if (!Last || Path_Text(Last_Folder) != folder) {
            Last_Folder.assign(folder);
            Last = &Listing_Of(Last_Folder);
        }
        if (Last->State == Listing::Absent) return true;
        if (Last->State != Listing::Read) return false;
        Skeleton_Text.clear();
        for (const char16_t unit : leaf)
            if (unit < 0x80 && Kept_In_Skeleton(static_cast<char>(unit))) Skeleton_Text += static_cast<char>(unit);
        return Last->Skeletons.count(Skeleton_Text) == 0;
    }

private:
    struct Listing {
        enum Kind : std::uint8_t { Unread, Read, Absent } State = Unread;
        std::unordered_set<std::string> Skeletons;
    };

    // A name's skeleton is what no case folding or Unicode normalisation changes in it: its ASCII characters other
    // than letters, less the five that a canonical decomposition makes of other characters (";" of U+037E, "`" of
    // U+1FEF, and "=", "<", ">" of the negated relations). A segment's number stays in it. An entry's name in the
    // file system's bytes (ASCII-compatible) has the skeleton of its decoded form.
    static bool Kept_In_Skeleton(char byte) {
        const auto unit = static_cast<unsigned char>(byte);
        if (unit >= 0x80 || (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z')) return false;
        return byte != ';' && byte != '`' && byte != '=' && byte != '<' && byte != '>';
    }

    Listing& Listing_Of(const std::u16string& folder) {
        const auto known = Folders.find(folder);
        if (known != Folders.end()) return known->second;
        Listing& listing = Folders[folder];
        std::string bytes;
        if (!vosk::Encode_Os_Name(WideString(folder), bytes) || bytes.find('\0') != std::string::npos) return listing;
        DIR* directory = ::opendir(bytes.c_str());
        if (!directory) {
            // A folder that is not there, no folder, or one that no path reaches (too long a name, a loop of
            // links): no name in it names a file. Any other failure (no right to read it) leaves the names to their
            // own queries.
            if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP)
                listing.State = Listing::Absent;
            return listing;
        }
        bool complete = true;
        errno = 0;
        while (const dirent* entry = ::readdir(directory)) {
            if (Budget == 0) {
                complete = false;
                break;
            }
            --Budget;
            std::string skeleton;
            for (const char* byte = entry->d_name; *byte; ++byte)
                if (Kept_In_Skeleton(*byte)) skeleton += *byte;
            listing.Skeletons.insert(std::move(skeleton));
            errno = 0;
        }
        if (errno != 0) complete = false;
        ::closedir(directory);
        if (complete) {
            listing.State = Listing::Read;
        } else {
            listing.Skeletons.clear();
            listing.Skeletons.rehash(0);
        }
        return listing;
    }

    std::size_t Budget;
    std::unordered_map<std::u16string, Listing> Folders;
    std::u16string Last_Folder;
    const Listing* Last = nullptr;
    std::string Skeleton_Text;
};

// Lists of at least this many names have their folders read once; the entries read for one list are at most this
// many times its names.
constexpr std::size_t Listed_Names_Minimum = 1024;
constexpr std::size_t Listing_Entries_Per_Name = 4;

// Whether a local candidate may be opened within the package root (canonical form); the name to open goes into
// opened. Something that exists but is no regular file (a pipe, a device), or lies outside the root, is refused.
// A missing name is told by one status query, before its path is resolved link by link: a segment list may name a
// million files of which few are there.
Local_File_Check Check_Local_Candidate(const WideString& candidate, const WideString& package_root, std::uint8_t scope,
                                       WideString& opened, Folder_Listings* listings = nullptr) {
    if (listings && listings->Surely_Missing(candidate)) return Local_File_Check::Missing;
    Status_Queries.fetch_add(1, std::memory_order_relaxed);
    if (!vosk::Os_File::Test_Exists(candidate)) return Local_File_Check::Missing;
    WideString canonical;
    if (!Canonical_Regular_File(candidate, canonical)) return Local_File_Check::Refused;
    if (scope == Analysis_Config::References_Scope_Package && !Is_Inside(canonical, package_root))
        return Local_File_Check::Refused;
    opened = canonical;
    return Local_File_Check::Allowed;
}

// Channel words of per-channel audio file names and what they set.
struct Channel_Word {
    Path_Text Word;
    const char16_t* Positions;
    const char16_t* Positions_String2;
    const char16_t* Layout;
};
constexpr std::array<Channel_Word, 15> Channel_Words = {{
    {u"l", u"Front: L", u"1/0/0", u"L"},
    {u"lt", u"Front: Lt", u"1/0/0", u"Lt"},
    {u"rt", u"Front: Rt", u"1/0/0", u"Rt"},
    {u"r", u"Front: R", u"1/0/0", u"R"},
    {u"c", u"Front: C", u"1/0/0", u"C"},
    {u"mono", u"Front: C", u"1/0/0", u"C"},
    {u"lf", u"LFE", u".1", u"LFE"},
    {u"lfe", u"LFE", u".1", u"LFE"},
    {u"sub", u"LFE", u".1", u"LFE"},
    {u"ls", u"Side: L", u"0/1/0", u"Ls"},
    {u"rs", u"Side: R", u"0/1/0", u"Rs"},
    {u"lsr", u"Back: L", u"0/0/1", u"Lsr"},
    {u"rsr", u"Back: R", u"0/0/1", u"Rsr"},
    {u"b", u"Back: C", u"0/0/1", u"Cs"},
    {u"", nullptr, nullptr, nullptr},
}};

struct Language_Word {
    Path_Text Word;
    const char16_t* Language;
};
constexpr std::array<Language_Word, 11> Language_Words = {{
    {u"ara", u"ar"},
    {u"deu", u"de"},
    {u"ger", u"de"},
    {u"eng", u"en"},
    {u"fra", u"fr"},
    {u"fre", u"fr"},
    {u"ita", u"it"},
    {u"jpn", u"ja"},
    {u"las", u"es-419"},
    {u"rus", u"ru"},
    {u"spa", u"es"},
}};

std::vector<WideString> Name_Words(const Referenced_Source& source) {
    std::vector<WideString> words;
    if (source.StreamKind != static_cast<std::int32_t>(StreamKind::Audio) || source.FileNames.empty()) return words;
    WideString name = source.FileNames[0];
    Replace_Until_Stable(name, u"51 ", u"");
    Replace_All(name, u"_", u" ");
    Replace_All(name, u".", u" ");
    Replace_Until_Stable(name, u"  ", u" ");
    const std::size_t folder = name.find_last_of(u"\\/");
    if (folder != WideString::npos) name.erase(0, folder + 1);
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find(u' ', start);
        if (end == WideString::npos) end = name.size();
        if (end > start) words.push_back(WideString(name.substr(start, end - start)).Convert_To_Lower());
        start = end + 1;
    }
    return words;
}

} // namespace

// ---- Records ----

Referenced_Source_Piece::Referenced_Source_Piece() {
    FileNames.Set_Separator(0, u",");
}

Referenced_Source_Piece::~Referenced_Source_Piece() {
    Analysis.reset();
}

Referenced_Source::Referenced_Source() {
    FileNames.Set_Separator(0, u",");
}

Referenced_Source::~Referenced_Source() {
    Pieces.clear();
    Analysis.reset();
}

void Referenced_Source::Append_Path(const WideString& name) {
    FileNames.push_back(name);
}

void Referenced_Source::Insert_Piece(std::unique_ptr<Referenced_Source_Piece> piece, std::uint64_t index) {
    if (!piece) return;
    if (Pieces.empty()) piece->Time_Offset = 0;
    if (index >= Pieces.size())
        Pieces.push_back(std::move(piece));
    else
        Pieces.insert(Pieces.begin() + static_cast<std::ptrdiff_t>(index), std::move(piece));
}

// ---- The mix-in ----

File__HasReferences::~File__HasReferences() = default;

void File__HasReferences::Create_Resolver(File__Analyze* parser, Analysis_Config* config) {
    Resolver = std::make_unique<File__References_Resolver>(parser, config);
}

void File__HasReferences::Open_Referenced_Sources() {
    if (Resolver) Resolver->Open_Sources();
}

std::int64_t File__HasReferences::Seek_Referenced_Sources(std::uint64_t method, std::uint64_t value) {
    return Resolver ? Resolver->Seek_Sources(method, value) : 0;
}

// ---- Resolver ----

File__References_Resolver::File__References_Resolver(File__Analyze* parent, Analysis_Config* config)
    : Parent(parent), Config(config) {
    if (Parent && !Is_Url_Source(Parent->Source_Name)) Normalise_Separators(Parent->Source_Name);
}

// The analyses kept for reuse hold the shared record themselves (each one's options share it): the resolver that
// made the record lets them go, so that the record and they are freed.
File__References_Resolver::~File__References_Resolver() {
    if (!Owned_Record) return;
    Owned_Record->References.Clear_Done();
    // The analysis may try another parser of references (one that did not accept goes, the next is tried): that one
    // makes a record of its own and clears it in turn, else the analyses it kept would keep the record, and it them.
    if (Config && Config->Shared_Callback == Owned_Record) Config->Shared_Callback.reset();
}

bool File__References_Resolver::Add_Source(std::unique_ptr<Referenced_Source> source) {
    if (!source) return false;
    if (Sources.size() >= Max_Sources) {
        if (!Dropped_Reported && Parent) {
            Dropped_Reported = true;
            Parent->Add_Conformance_Message("References", "More than 4096 referenced files, the rest is ignored", 1,
                                            StreamKind::General, 0);
        }
        return false;
    }
    Sources.push_back(std::move(source));
    return true;
}

std::uint64_t File__References_Resolver::Name_Status_Queries() {
    return Status_Queries.load(std::memory_order_relaxed);
}

bool File__References_Resolver::Check_Local_File(const WideString& name, const WideString& base_folder,
                                                 const WideString& package_folder, std::uint8_t scope,
                                                 WideString& opened) {
    bool decoded = false;
    WideString local = Strip_File_Prefix(name, decoded);
    if (local.empty() || Is_Url(local)) return false;
    if (Is_Relative(local)) local = Join_Folder(base_folder, local);
    Normalise_Separators(local);
    WideString folder = package_folder.empty() ? vosk::Get_Path_Directory(local) : package_folder;
    if (folder.empty()) folder = u".";
    return Check_Local_Candidate(local, Canonical_Folder(folder), scope, opened) == Local_File_Check::Allowed;
}

void File__References_Resolver::Derive_Channels_And_Languages(
    std::vector<std::unique_ptr<Referenced_Source>>& sources) {
    std::vector<std::vector<WideString>> words;
    std::size_t named = 0;
    for (const auto& source : sources) {
        words.push_back(Name_Words(*source));
        if (!words.back().empty()) ++named;
    }
    if (named < 2) return;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::vector<WideString>& list = words[i];
        const Channel_Word* channel = nullptr;
        const Language_Word* language = nullptr;
        for (std::size_t w = list.size(); w-- > 0 && (!channel || !language);) {
            if (!channel)
                for (const Channel_Word& candidate : Channel_Words)
                    if (candidate.Positions && Path_Text(list[w]) == candidate.Word) channel = &candidate;
            if (!language && w != 0)
                for (const Language_Word& candidate : Language_Words)
                    if (Path_Text(list[w]) == candidate.Word) language = &candidate;
        }
        Referenced_Source& source = *sources[i];
        if (channel) {
            source.Fields["ChannelPositions"] = channel->Positions;
            source.Fields["ChannelPositions/String2"] = channel->Positions_String2;
            source.Fields["ChannelLayout"] = channel->Layout;
        }
        if (language) source.Fields["Language"] = language->Language;
    }
}

void File__References_Resolver::Open_Sources() {
    if (!Parent || !Config) return;
    if (!Initialised && !Opening_Pass()) return;
    Run_Loop();
}

void File__References_Resolver::Move_Positions_Up(std::int32_t kind, std::uint64_t from,
                                                  const Referenced_Source* except) {
    for (auto& other : Sources)
        if (other.get() != except && other->StreamKind == kind && other->StreamPos != No_Value &&
            other->StreamPos >= from)
            ++other->StreamPos;
}

bool File__References_Resolver::Opening_Pass() {
    // Audio only: the other references go before anything opens.
    if (Config->Get_File_Filter_Audio())
        std::erase_if(Sources, [](const auto& source) {
            return source->StreamKind != static_cast<std::int32_t>(StreamKind::Audio);
        });

    for (auto& source : Sources)
        if (source->FileNames.empty() && !source->Pieces.empty()) {
            for (const auto& piece : source->Pieces)
                source->FileNames.insert(source->FileNames.end(), piece->FileNames.begin(), piece->FileNames.end());
            source->Names_From_Pieces = true;
        }

    // IDs survive only when they are all different.
    {
        std::set<std::uint64_t> met;
        for (const auto& source : Sources)
            if (!met.insert(source->StreamID).second) {
                for (std::size_t i = 0; i < Sources.size(); ++i)
                    Sources[i]->StreamID = i + 1;
                break;
            }
    }

    if (Sources.size() == 1 && Sources[0]->StreamID == No_Value) {
        Single_Source_Without_ID = true;
        if (Parent->Stream_Id_Count != 0) Parent->Stream_Id_Widths[Parent->Stream_Id_Count - 1] = 0;
    }

    std::stable_sort(Sources.begin(), Sources.end(), [](const auto& a, const auto& b) {
        if (a->StreamKind != b->StreamKind) return a->StreamKind < b->StreamKind;
        if (a->StreamPos != b->StreamPos) return a->StreamPos < b->StreamPos;
        return a->StreamID < b->StreamID;
    });

    Derive_Channels_And_Languages(Sources);

    // One event-delivery record for the whole tree of referenced analyses, made by the first parent that needs it.
    if (!Config->Shared_Callback) {
        Config->Shared_Callback = std::make_shared<Shared_Event_Callback>();
        Config->Shared_Callback->Count = Sources.size();
        Config->Shared_Callback->References.Limit = Referenced_Analyses_Limit(*Config);
        Config->Shared_Callback->References.Keep_Analyses =
            Config->Get_File_KeepInfo() || Config->Get_File_NextPacket();
        Owned_Record = Config->Shared_Callback;
    }

    for (Source_Current = 0; Source_Current < Sources.size(); ++Source_Current)
        Resolve_Current_Source();

    Sources_Left = Sources.size();
    if (Config->Get_File_NextPacket()) {
        Demux_Interleave = Config->Get_File_Demux_Interleave();
        if (Demux_Interleave) {
            for (const auto& source : Sources)
                if (source->FileNames.empty() && Sources_Left) --Sources_Left;
            Interleave_Window = Interleave_Window_Default;
        }
    } else {
        Demux_Interleave = false;
    }
    if (FrameRate == 0)
        for (const auto& source : Sources)
            if (source->FrameRate != 0) {
                FrameRate = source->FrameRate;
                break;
            }

    if (Config->Get_File_NextPacket()) {
        for (Source_Current = 0; Source_Current < Sources.size(); ++Source_Current)
            Parse_Current_Source();
        std::erase_if(Sources,
                      [](const auto& source) { return (source->Status & Referenced_Source::Status_Finished) != 0; });
        Sources_Left = Sources.size();
        if (Sources.empty()) return false;
        Update_Sizes();
        if (Total_Size != Own_Size()) {
            Parent->Fill_Field_By_Name(StreamKind::General, 0, "FileSize", vosk::Make_WideString_Int64u(Total_Size),
                                       true);
            Parent->Fill_Field_By_Name(StreamKind::General, 0, "StreamSize", vosk::Make_WideString_Int64u(Own_Size()),
                                       true);
        }
    }

    Update_Sizes();
    Source_Current = 0;
    Sizes_Pending = Sources.size();
    Initialised = true;

    // Parsers that ask for it let the application take control before the first packet.
    const auto* owner = dynamic_cast<const File__HasReferences*>(Parent);
    if (Config->Get_File_NextPacket() && owner && owner->Pause_After_References) {
        Config->Demux_Event_Sent = true;
        return false;
    }
    return true;
}

void File__References_Resolver::Report_Refused(const Referenced_Source& source, const char* why) {
    std::string text = "Referenced file \"";
    text += source.Source_Text.Encode_Utf8();
    text += "\" is not opened: ";
    text += why;
    Parent->Add_Conformance_Message("References", text, 1, StreamKind::General, 0);
}

void File__References_Resolver::Resolve_Current_Source() {
    Referenced_Source& source = *Sources[Source_Current];
    const WideString parent_name = Parent->Source_Name;
    const bool parent_is_url = Is_Url_Source(parent_name);
    const WideString parent_folder = Folder_Of(parent_name);
    const std::uint8_t scope = Config->Get_File_References_Scope();
    const bool nesting_full = Config->Reference_Chain.size() >= Max_Nesting;

    // The folder that a name must stay in: the package root the parser declares, else the parent's own folder.
    WideString package_root;
    // A source named without a folder part lies in the current folder.
    if (!parent_is_url) {
        const WideString& root = Package_Folder.empty() ? parent_folder : Package_Folder;
        package_root = Canonical_Folder(root.empty() ? WideString(u".") : root);
    }

    // A long list's names are looked up in one reading of their folders.
    const WideStringList& names = source.FileNames;
    std::unique_ptr<Folder_Listings> listings;
    if (names.size() >= Listed_Names_Minimum)
        listings = std::make_unique<Folder_Listings>(names.size() * Listing_Entries_Per_Name);

    // Decides whether a candidate may be opened; the name to open goes into opened.
    bool refused_any = false;
    bool refused_url = false;
    bool refused_without_scheme = false;
    const auto allowed = [&](const WideString& candidate, WideString& opened) {
        if (Is_Url(candidate)) {
            if (Path_Begins_With(candidate, u"//")) {
                // A network-path reference in a local file: there is no scheme to resolve it with.
                refused_any = true;
                refused_url = true;
                refused_without_scheme = true;
                return Local_File_Check::Refused;
            }
            if (parent_is_url) {
                // A URL source reaches only URLs under its own folder.
                if (!Path_Begins_With(candidate, parent_folder + u"/") || candidate.find(u"/../") != WideString::npos) {
                    refused_any = true;
                    return Local_File_Check::Refused;
                }
            } else if (scope != Analysis_Config::References_Scope_All) {
                refused_any = true;
                refused_url = true;
                return Local_File_Check::Refused;
            }
            opened = candidate;
            return Local_File_Check::Allowed;
        }
        if (parent_is_url) {
            refused_any = true;
            return Local_File_Check::Refused;
        }
        const Local_File_Check check = Check_Local_Candidate(candidate, package_root, scope, opened, listings.get());
        if (check == Local_File_Check::Refused) refused_any = true;
        return check;
    };

    WideStringList resolved;
    resolved.Set_Separator(0, u",");

    // Each name decoded once, then checked, then joined: an escaped ".." is a ".." like any other. A reference may
    // hold a million names (a segment template), which are decoded again where a step needs them rather than kept
    // decoded and joined beside the list.
    WideString decoded; // the storage of each name's decoded form in turn
    bool unsafe_name = false;
    WideString first_plain;
    bool any_url = false;
    for (std::size_t i = 0; i < names.size() && !unsafe_name; ++i) {
        const WideString& name = Decoded_Name(names[i], decoded);
        unsafe_name = Is_Unsafe_Name(name, !source.Names_Built);
        any_url = any_url || Is_Url(name);
        if (i == 0) first_plain = name;
    }
    if (unsafe_name) refused_any = true;

    // The candidates that exist, in order, when at least one does: a segment list keeps the members that are there
    // (a partial download, a live window whose first segments are gone), the others are missing. A refusal ends the
    // test for the whole list.
    std::vector<std::size_t> missing; // indexes of the names that name no file
    const auto accept_present = [&](std::size_t count, const auto& candidate_at) {
        resolved.clear();
        missing.clear();
        for (std::size_t i = 0; i < count; ++i) {
            WideString opened;
            const Local_File_Check check = allowed(candidate_at(i), opened);
            if (check == Local_File_Check::Refused) {
                resolved.clear();
                missing.clear();
                return false;
            }
            if (check == Local_File_Check::Missing)
                missing.push_back(i);
            else
                resolved.push_back(opened);
        }
        if (!resolved.empty()) return true;
        missing.clear();
        return false;
    };
    // Attempt 1: relative names behind the parent's folder, each made in the storage of the one before.
    WideString candidate;
    bool found = !nesting_full && !unsafe_name && accept_present(names.size(), [&](std::size_t i) -> const WideString& {
        const WideString& name = Decoded_Name(names[i], decoded);
        if (Is_Url(name)) {
            const WideString url = Url_To_Open(name, parent_name);
            candidate = url.empty() ? Url_With_Slashes(name) : url;
            return candidate;
        }
        if (Is_Relative(name) && !parent_folder.empty()) {
            candidate.assign(parent_folder);
            candidate += u'/';
            candidate += name;
        } else {
            candidate.assign(name);
        }
        Normalise_Separators(candidate);
        return candidate;
    });

    // Attempt 3: the last segments of the names in the parent's folder (a package moved as a whole), one level,
    // then two. Only for local names: a URL is never answered by a local file, whatever the folder holds.
    if (!found && !nesting_full && !unsafe_name && !names.empty() && !parent_is_url && !any_url) {
        const WideString& first = first_plain;
        const std::size_t p = first.find_last_of(u"\\/");
        std::size_t cut = p;
        for (int level = 0; level < 2 && !found; ++level) {
            if (cut == WideString::npos || cut == 0) break;
            const Path_Text common = Path_Text(first).substr(0, cut);
            bool all_common = true;
            for (const WideString& written : names) {
                const WideString& name = Decoded_Name(written, decoded);
                if (!Path_Begins_With(name, common) || name.size() <= cut) {
                    all_common = false;
                    break;
                }
            }
            if (!all_common) break;
            // Each name's rest behind the parent's folder, made in the storage of the one before.
            found = accept_present(names.size(), [&](std::size_t i) -> const WideString& {
                const WideString& name = Decoded_Name(names[i], decoded);
                candidate.assign(parent_folder);
                if (!candidate.empty()) candidate += u'/';
                const std::size_t rest = candidate.size();
                candidate.append(name, cut + 1);
                std::replace(candidate.begin() + static_cast<std::ptrdiff_t>(rest), candidate.end(), u'\\', u'/');
                return candidate;
            });
            if (!found && level == 0) cut = cut == 0 ? WideString::npos : first.find_last_of(u"\\/", cut - 1);
        }
    }

    // "Source": what the creator wrote, its escapes decoded; a URL in its display form, as everything that names
    // the reference (fields, messages, events) shows it.
    source.Source_Text = Url_Display_Form(first_plain);
    if (source.StreamKind != Referenced_Source::Kind_Unknown && source.StreamKind > 0 && !source.Source_Text.empty()) {
        const StreamKind kind = static_cast<StreamKind>(source.StreamKind);
        if (source.StreamPos == No_Value) {
            const std::uint64_t position = Parent->Create_Stream(kind);
            Move_Positions_Up(source.StreamKind, position, &source);
            source.StreamPos = position;
        }
        Parent->Fill_Field_By_Name(kind, source.StreamPos, "Source", source.Source_Text);
    }

    if (found && !missing.empty()) Report_Missing_Members(source, missing);
    if (found) {
        source.FileNames.Assign_Items(resolved);
        WideString parent_canonical;
        const bool parent_known = !parent_is_url && Canonical_Regular_File(parent_name, parent_canonical);
        const WideString& target = source.FileNames[0];
        bool circular = target == parent_name || (parent_known && target == parent_canonical);
        for (const WideString& open : Config->Reference_Chain)
            circular = circular || target == open;
        if (circular) {
            source.IsCircular = true;
            if (source.StreamKind != Referenced_Source::Kind_Unknown && source.StreamKind > 0 &&
                source.StreamPos != No_Value)
                Parent->Fill_Field_By_Name(static_cast<StreamKind>(source.StreamKind), source.StreamPos, "Source_Info",
                                           u"Circular");
            source.FileNames.clear();
            source.Status |= Referenced_Source::Status_Finished;
        }
    } else {
        source.Status |= Referenced_Source::Status_Finished;
        Report_Missing(source);
        if (nesting_full && !names.empty()) {
            source.Refused = true;
            Report_Refused(source, "referenced files nest more than 16 levels deep");
        } else if (unsafe_name) {
            source.Refused = true;
            Report_Refused(source,
                           "its name holds \"..\" or a control character, which no File_References_Scope allows");
        } else if (refused_any) {
            source.Refused = true;
            Report_Refused(source, refused_without_scheme && scope == Analysis_Config::References_Scope_All
                                       ? "a URL without a scheme has none to take from a local file"
                                   : refused_url ? "a local file does not open a URL (option File_References_Scope)"
                                                 : "it is outside the package folder or not a regular file (option "
                                                   "File_References_Scope)");
        }
    }

    if (found && !source.IsCircular && !Pieces_Per_File && source.Names_From_Pieces && source.Pieces.size() >= 2)
        Share_Names_Among_Pieces(source, resolved, missing);
    if (Pieces_Per_File) {
        for (std::size_t i = 0; i < source.FileNames.size(); ++i) {
            if (i >= source.Pieces.size()) source.Insert_Piece(std::make_unique<Referenced_Source_Piece>());
            source.Pieces[i]->FileNames.clear();
            source.Pieces[i]->FileNames.push_back(source.FileNames[i]);
        }
        if (source.FileNames.size() > 1) source.FileNames.resize(1);
    }
}

void File__References_Resolver::Share_Names_Among_Pieces(Referenced_Source& source, const WideStringList& resolved,
                                                         const std::vector<std::size_t>& missing) {
    std::size_t index = 0, taken = 0, skipped = 0;
    WideString decoded;
    for (const auto& piece : source.Pieces) {
        if (!piece->FileNames.empty())
            piece->Source_Text = Url_Display_Form(Decoded_Name(piece->FileNames[0], decoded));
        WideStringList own;
        own.Set_Separator(0, u",");
        for (std::size_t j = piece->FileNames.size(); j > 0; --j, ++index) {
            if (skipped < missing.size() && missing[skipped] == index) {
                ++skipped;
                continue;
            }
            if (taken < resolved.size()) own.push_back(resolved[taken++]);
        }
        piece->FileNames.Assign_Items(own);
    }
    // A piece whose files are all missing is no part of the sequence.
    std::erase_if(source.Pieces, [](const auto& piece) { return piece->FileNames.empty(); });
    if (source.Pieces.empty()) return;
    source.Pieces[0]->Time_Offset = 0;
    // The reference's own analysis reads the first piece; each later piece is read or measured by its own.
    source.FileNames.Assign_Items(source.Pieces[0]->FileNames);
}

void File__References_Resolver::Report_Missing_Members(Referenced_Source& source,
                                                       const std::vector<std::size_t>& missing) {
    // Each missing name is sent as a missing file, and one message names the first of them (a URL in its display
    // form).
    constexpr std::size_t Names_In_Message = 8;
    std::string text;
    WideString decoded;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        const WideString name = Url_Display_Form(Decoded_Name(source.FileNames[missing[i]], decoded));
        Config->Send_Missing_Reference_Event(name);
        if (i < Names_In_Message) text += (i ? ", \"" : "\"") + name.Encode_Utf8() + "\"";
    }
    if (missing.size() > Names_In_Message)
        text += " and " + std::to_string(missing.size() - Names_In_Message) + " more";
    Parent->Add_Conformance_Message("References",
                                    std::to_string(missing.size()) + " of " + std::to_string(source.FileNames.size()) +
                                        " referenced files are missing, the others are analysed: " + text,
                                    1, StreamKind::General, 0);
    source.Missing_Members = missing.size();

    // A sequence of one file per piece loses the pieces of the missing files, so that every other piece keeps its
    // own frame range.
    if (Pieces_Per_File && source.Pieces.size() == source.FileNames.size() &&
        std::all_of(source.Pieces.begin(), source.Pieces.end(),
                    [](const auto& piece) { return piece->FileNames.size() == 1; }))
        for (std::size_t i = missing.size(); i-- > 0;)
            source.Pieces.erase(source.Pieces.begin() + static_cast<std::ptrdiff_t>(missing[i]));
}

void File__References_Resolver::Report_Missing(Referenced_Source& source) {
    Config->Send_Missing_Reference_Event(source.Source_Text);
    if (source.StreamKind == Referenced_Source::Kind_Unknown || source.StreamKind <= 0 || source.Source_Text.empty() ||
        source.StreamPos == No_Value)
        return;
    const StreamKind kind = static_cast<StreamKind>(source.StreamKind);
    Parent->Fill_Field_By_Name(kind, source.StreamPos, "Source_Info", u"Missing", true);
    if (Parent->Query_Field_By_Name_Ref(kind, source.StreamPos, "ID").empty() && source.StreamID != No_Value)
        Parent->Fill_Field_By_Name(kind, source.StreamPos, "ID", vosk::Make_WideString_Int64u(source.StreamID));
    for (const auto& [key, value] : source.Fields) {
        if (key == "CodecID")
            Parent->Apply_CodecID_Table(value, kind, source.StreamPos, Global_Config::Container_Mpeg4);
        else
            Parent->Fill_Field_By_Name(kind, source.StreamPos, key.c_str(), value);
    }
}

} // namespace orbicle
