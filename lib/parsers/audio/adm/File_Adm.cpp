/*
 * Feeds an ADM document, buffer by buffer, to the scanner held in a shared state object, and
 * answers questions about the items collected there. Start_Input prepares the state,
 * Test_File_Header turns away large sources that do not begin like XML, and Parse_Whole_Buffer
 * hands the bytes on, accepts the document once an item exists and moves the cursor by what was
 * consumed. Containers can add track identifiers or copy them from another parser. The queries
 * read the same item lists by fixed attribute and element positions.
 */
#include "File_Adm.h"

#include "Adm_State.h"

#include "config/Analysis_Config.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace orbicle {

namespace {

constexpr std::uint32_t Maximum_Track_Index = 65536;
constexpr std::uint64_t Size_Hint_Threshold = 16777216; // documents above this get read-ahead hints
constexpr std::uint64_t Smallest_Size_Hint = 65536;
constexpr std::uint64_t Partial_Parsing_Size = 536870912;

} // namespace

File_Adm::File_Adm() : State(std::make_unique<Adm_State>()) {
    Parser_Label = "ADM";
    Maximum_Element_Size = Maximum_Document_Bytes;
}

File_Adm::~File_Adm() = default;

void File_Adm::Start_Input(std::uint64_t source_size) {
    File__Analyze::Start_Input(source_size);
    State->Is_Sub_Parser = Is_Sub_Parser ? 1 : 0;
    State->Buffer_Size_Hint = Per_File_Config ? Per_File_Config->Get_File_Buffer_Size_Hint_Pointer() : nullptr;
}

bool File_Adm::Test_File_Header() {
    // Only a top-level source larger than the buffer is judged here; in the other cases the
    // decision is left to the parse. A buffer of nothing but white space also passes below,
    // because the first real character may still come.
    if (Is_Sub_Parser || Source_Size == No_Value || Buffer_Length >= Source_Size) return true;
    // The first byte that counts is the one after a UTF-8 byte-order mark and white space, as for the scanner.
    std::uint64_t i = Buffer_Cursor;
    if (Buffer_Length - i >= 3 && std::memcmp(Buffer_Data + i, "\xEF\xBB\xBF", 3) == 0) i += 3;
    while (i < Buffer_Length &&
           (Buffer_Data[i] == ' ' || Buffer_Data[i] == '\t' || Buffer_Data[i] == '\r' || Buffer_Data[i] == '\n'))
        ++i;
    if (i >= Buffer_Length || Buffer_Data[i] == '<') return true;
    Reject_Parser();
    return false;
}

void File_Adm::Parse_Buffer(const std::uint8_t* data, std::uint64_t size, std::uint64_t& consumed, int& result) {
    // Read_Document gets a 32-bit length, so a longer buffer is handed over in part and the caller
    // keeps the unread rest waiting.
    const auto size32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
    const bool started = State->Scanner_Started;
    result = State->Read_Document(data, size32);
    // The scanner's position means something only after it has started. Until then nothing counts
    // as consumed, and Parse_Whole_Buffer tests the same flag to tell blank input from input that
    // is not XML.
    if (!started && !State->Scanner_Started) {
        consumed = 0;
        return;
    }
    // The scanner's position lies in this buffer (after a byte-order mark and white space at the first call).
    consumed = static_cast<std::uint64_t>(State->Scanner.Position() - reinterpret_cast<const char*>(data));
    if (consumed > size) consumed = size;
}

void File_Adm::Parse_Whole_Buffer() {
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor;
    const std::uint64_t size = Buffer_Length - Buffer_Cursor;
    std::uint64_t consumed = 0;
    int result = 1;

    if (Resume_Pending) {
        // Resume after a skip: inside the audioFormatExtended element, after the last channel format held.
        Resume_Pending = 0;
        static constexpr std::string_view end_tag = "</audioChannelFormat>";
        const std::string_view text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
        // The last end tag in the buffer is taken, so scanning restarts between two elements. With
        // 900 bytes and the tag found at 500, skip is 500 + 21 = 521 and 379 bytes are scanned.
        const std::size_t at = text.rfind(end_tag);
        std::size_t level = Adm_State::Levels;
        for (std::size_t i = 0; i < State->Known_Depth && i < Adm_State::Levels; ++i)
            if (State->Depth_Names[i] == "audioFormatExtended") {
                level = i;
                break;
            }
        const std::uint64_t skip = at == std::string_view::npos ? size : at + end_tag.size();
        // Without the end tag, without a known audioFormatExtended level or with a failed Init
        // there is no place to go on from: the buffer counts as read and the parser finishes with
        // the items it has.
        if (at == std::string_view::npos || level == Adm_State::Levels ||
            State->Scanner.Init(data + skip,
                                static_cast<std::uint32_t>(std::min<std::uint64_t>(size - skip, UINT32_MAX))) != 0) {
            Element_Read_Offset = size;
            Run_Finishing();
            return;
        }
        State->Is_New_Element = 0;
        State->Enter_Pending = 0;
        // The scanner starts afresh in mid-document, so the element path is cut back by hand to
        // end at audioFormatExtended: found at index 1, it gives a known depth of 2.
        State->Known_Depth = static_cast<std::uint8_t>(level + 1);
        State->Needs_More_Data = 0;
        Parse_Buffer(data + skip, size - skip, consumed, result);
        consumed += skip;
    } else {
        Parse_Buffer(data, size, consumed, result);
        if (!State->Scanner_Started && size) {
            // Not XML: nothing can be read. White space alone may still be followed by a document.
            const bool blank = std::all_of(data, data + size, [](std::uint8_t c) {
                return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xEF || c == 0xBB || c == 0xBF;
            });
            if (!blank) {
                if (Trace_Active) {
                    Push_Element_Named("XML data");
                    Trace_Field_Add_String("XML data", "(" + std::to_string(size) + " bytes, not XML)");
                    Pop_Element();
                }
                Reject_Parser();
                return;
            }
        }
    }

    if (!Is_Accepted() && State->Item_Count() != 0) Accept_Parser("ADM");
    if (Trace_Active && consumed != 0) {
        Push_Element_Named("XML data");
        Trace_Field_Add_String("XML data", "(" + std::to_string(consumed) + " bytes)");
        Pop_Element();
    }
    if (consumed < size) {
        Buffer_Cursor += consumed;
        Mark_Element_Waiting();
    } else {
        Element_Read_Offset = size;
    }
    if (!Is_Accepted()) {
        // A top-level trial gives up on an XML document that shows no ADM element within the detection limit.
        if (!Is_Sub_Parser && Source_Offset + Buffer_Cursor >= Detection_Limit && Detection_Limit != 0) Reject_Parser();
        return;
    }
    // Once blocks have been dropped from a document declared larger than 536870912 bytes, the rest
    // is read partially. The flag keeps the request from being repeated while it is set.
    if (!State->Dropped_Block_Counts.empty() && !State->Partial_Parsing && Document_Size > Partial_Parsing_Size) {
        State->Partial_Parsing = 1;
        Resume_Pending = 1;
    }
    if (result != 0 && Document_Size > Size_Hint_Threshold && State->Buffer_Size_Hint && Source_Size != No_Value) {
        // The hint follows the bytes still to come after this buffer: 40000000 left give 16777216,
        // 1000000 left give 1000000, and with fewer than 65536 left the former hint stays.
        const std::uint64_t after =
            Source_Size > Source_Offset + Buffer_Length ? Source_Size - Source_Offset - Buffer_Length : 0;
        if (after > Size_Hint_Threshold)
            *State->Buffer_Size_Hint = Size_Hint_Threshold;
        else if (after >= Smallest_Size_Hint)
            *State->Buffer_Size_Hint = after;
    }
}

void File_Adm::Declare_Streams() {
    if (Query_Field_By_Name(StreamKind::General, 0, "Format").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ADM");
    Audio_Position = Create_Stream(StreamKind::Audio);
    // A Format that is already there is kept, and a sub-parser leaves the one of the audio stream
    // unset.
    if (!Is_Sub_Parser && Query_Field_By_Name(StreamKind::Audio, Audio_Position, "Format").empty())
        Fill_Field_By_Name(StreamKind::Audio, Audio_Position, "Format", u"ADM");
}

void File_Adm::Add_Chna_Track_Uid(std::uint32_t track_index, const std::string& uid) {
    if (track_index < 1 || track_index > Maximum_Track_Index) return;
    Adm_Kind_Items& tracks = State->Kinds[Kind_audioTrack];
    // The counts are set before the first track is added, because Elements[0] is indexed below
    // without a check.
    if (tracks.Items.empty()) {
        tracks.Attribute_Count = 3;
        tracks.Element_Count = 1;
    }
    // Track indexes start at 1 and may skip numbers: index 4 on a list of two tracks adds two more
    // and puts the identifier into Items[3]. Further calls for the same track append. When room
    // runs out the identifier is not stored, while tracks already added stay.
    while (tracks.Items.size() < track_index) {
        if (!State->Has_Room()) return;
        State->Add_Item(Kind_audioTrack);
    }
    tracks.Items[track_index - 1].Elements[0].push_back(uid);
}

void File_Adm::Copy_Chna_From(const File_Adm* other) {
    if (!other || !other->State || other->State.get() == State.get()) return;
    // The whole track list is replaced, not merged, so the item total has to be counted anew.
    State->Kinds[Kind_audioTrack] = other->State->Kinds[Kind_audioTrack];
    State->Recount_Items();
}

std::uint64_t File_Adm::Count_AudioFormatExtended() const {
    return State->Kinds[Kind_audioFormatExtended].Items.size();
}

bool File_Adm::Has_MXF_LookUp() const {
    for (const Adm_Item& item : State->Kinds[Kind_audioTrackUID].Items)
        if (!item.Elements.empty() && !item.Elements[0].empty()) return true;
    return false;
}

std::vector<std::string> File_Adm::Get_Ids_Of_Kind(const std::string& element_name) const {
    std::vector<std::string> ids;
    for (std::size_t k = 0; k < Adm_Kind_Count; ++k) {
        const auto kind = static_cast<Adm_Kind>(k);
        const std::uint8_t index = Adm_Id_Attribute(kind);
        // An index of 255 marks a kind without an identifier attribute.
        if (!Adm_Schema[k].Name || index == 255) continue;
        if (element_name != std::string("audio") + Adm_Schema[k].Name) continue;
        for (const Adm_Item& item : State->Kinds[k].Items)
            if (item.Attributes.size() > index) ids.push_back(item.Attributes[index]);
        break;
    }
    return ids;
}

bool File_Adm::Has_Id(const std::string& element_name, const std::string& id) const {
    const std::vector<std::string> ids = Get_Ids_Of_Kind(element_name);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool File_Adm::Get_Programme_Name_And_Label(const std::string& id, std::string& name, std::string& label) const {
    for (const Adm_Item& item : State->Kinds[Kind_audioProgramme].Items) {
        // Items with too few attributes or lists are passed over. The outputs are written only on
        // a match, so the caller's strings keep their values when false is returned.
        if (item.Attributes.size() < 14 || item.Elements.size() < 6 || item.Attributes[0] != id) continue;
        name = item.Attributes[1];
        label = item.First_Element_Value(0);
        if (label == Element_Marker) label.clear();
        return true;
    }
    return false;
}

bool File_Adm::Get_TrackUID_Refs(const std::string& uid, std::string& track_format, std::string& channel_format,
                                 std::string& pack_format) const {
    for (const Adm_Item& item : State->Kinds[Kind_audioTrackUID].Items) {
        // As above, the first item with this identifier decides, and the three outputs stay
        // untouched when there is none.
        if (item.Attributes.empty() || item.Elements.size() < 4 || item.Attributes[0] != uid) continue;
        track_format = item.First_Element_Value(1);
        channel_format = item.First_Element_Value(2);
        pack_format = item.First_Element_Value(3);
        return true;
    }
    return false;
}

} // namespace orbicle
