// Attachments, chapters and the segment's small elements (dates, identifiers, track entries, sampling rates,
// content encodings, block-addition mappings, clusters).
#include "parsers/container/matroska/File_Mk.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "framework/Nested_Analysis.h"
#include "framework/Trace_Node.h"
#include "parsers/shared/Stream_Parsers.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace orbicle {

thread_local std::uint64_t Mk_Trace_Nesting = 0;

namespace {

// Larger attachments are neither analysed, classified nor announced.
constexpr std::uint64_t Attachment_Size_Max = 0x1000000; // 16 MiB
// Clusters of a segment traced in full; later ones keep their trace only with an error.
constexpr std::uint64_t Cluster_Trace_Max = 10;
// Matroska dates count nanoseconds from 2001-01-01 00:00:00 UTC.
constexpr std::int64_t Seconds_1970_To_2001 = 978307200;
// BlockAddIDType of a SMPTE ST 12-1 time code, as a number or as the text "121" in four bytes.
constexpr std::uint64_t BlockAddIDType_TimeCode = 121;
constexpr std::uint64_t BlockAddIDType_TimeCode_Text = 0x00313231;
// Time-code BlockAdditions of one track that get a parser of their own (each distinct BlockAddIDValue one).
constexpr std::size_t BlockAddition_Parsers_Max = 16;

// Attachment event (0x00AF0400): one attached file; every pointer is valid only during the call.
struct Attachment_Event_Record {
    Event_Record_Header Header;
    std::uint64_t Data_Size;
    const std::uint8_t* Data;
    const void* Reserved; // null
    const char* Name;     // UTF-8, zero-terminated
    const char* MimeType;
    const char* Description;
};
static_assert(sizeof(Attachment_Event_Record) == Event_Size_Attachment);
static_assert(offsetof(Attachment_Event_Record, Data_Size) == 312);
static_assert(offsetof(Attachment_Event_Record, Data) == 320);
static_assert(offsetof(Attachment_Event_Record, Reserved) == 328);
static_assert(offsetof(Attachment_Event_Record, Name) == 336);
static_assert(offsetof(Attachment_Event_Record, MimeType) == 344);
static_assert(offsetof(Attachment_Event_Record, Description) == 352);

const char* ContentCompAlgo_Name(std::uint64_t code) {
    switch (code) {
    case 0:
        return "zlib";
    case 1:
        return "bzlib";
    case 2:
        return "lzo1x";
    case 3:
        return "Header stripping";
    default:
        return "";
    }
}

vosk::WideString Decimal_Text(vosk::Unsigned128 value) {
    // Groups of 19 digits, the most a 64-bit remainder holds, from the lowest up.
    constexpr std::uint64_t Group = 10000000000000000000ULL;
    std::string digits;
    while (value.High != 0) {
        const vosk::Unsigned128::Division step = vosk::Unsigned128::Divide(value, vosk::Unsigned128{Group, 0});
        std::string group = std::to_string(step.Remainder.Low);
        digits.insert(0, group.insert(0, 19 - group.size(), '0'));
        value = step.Quotient;
    }
    digits.insert(0, std::to_string(value.Low));
    vosk::WideString text;
    text.Decode_Utf8(digits);
    return text;
}

vosk::WideString Hexadecimal_Text(const vosk::Unsigned128& value) {
    vosk::WideString text;
    text.Format_Int64u(value.High != 0 ? value.High : value.Low, 16);
    if (value.High != 0) {
        vosk::WideString low;
        low.Format_Int64u(value.Low, 16);
        text.append(16 - low.size(), u'0');
        text += low;
    }
    return text;
}

} // namespace

bool File_Mk::Takes_First_Segment_Values() const {
    return Is_Element_Usable() && Info_Count < 2;
}

// ---- Info ----

void File_Mk::Read_DateUTC() {
    // A date element holds 8 bytes; an empty one is the date 0.
    std::int64_t nanoseconds = 0;
    const std::uint64_t size = Element_Data_Size - Element_Read_Offset;
    if (size == 8) {
        std::uint64_t raw = 0;
        Read_UInt64_BE(raw, "Data");
        nanoseconds = static_cast<std::int64_t>(raw);
    } else if (size != 0) {
        Skip_Bytes(size, "Data");
        return;
    }
    // The whole 64-bit count of seconds: a date after 2106 does not wrap round.
    const std::int64_t seconds = nanoseconds / 1000000000 + Seconds_1970_To_2001;
    Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Int64s(seconds));
    if (!Takes_First_Segment_Values()) return;

    vosk::WideString date;
    date.Format_Date_Seconds1970(seconds);
    if (date.rfind(u"UTC ", 0) == 0) date.erase(0, 4);
    if (date.empty()) return;
    date += u" UTC";
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", date);
}

void File_Mk::Read_SegmentUID() {
    const vosk::Unsigned128 uid = Read_UInteger128();
    if (!Takes_First_Segment_Values()) return;
    const vosk::WideString decimal = Decimal_Text(uid);
    Fill_Field_By_Name(StreamKind::General, 0, "UniqueID", decimal);
    Fill_Field_By_Name(StreamKind::General, 0, "UniqueID/String", decimal + u" (0x" + Hexadecimal_Text(uid) + u")");
}

// ---- Tracks ----

void File_Mk::Begin_TrackEntry() {
    if (Info_Count >= 2) return;

    CodecPrivate_Pending.reset();
    CodecPrivate_Pending_Size = 0;
    CodecID_Current.clear();
    CodecID_Family = 0;
    TrackType_Current = No_Value;
    TrackNumber_Current = No_Value;
    LanguageIETF_Seen = false;
    DisplayWidth_Current = 0;
    DisplayHeight_Current = 0;
    AvgBytesPerSec_Current = 0;

    // The last stream is none until this entry creates its own, and nothing filled for an earlier one waits.
    Reset_Pending_Fields();

    // For the stream still to be created. A record left under the provisional key by an entry without
    // TrackNumber is not a track of its own.
    const std::uint64_t order = Tracks.size() - Tracks.count(No_Value);
    Fill_Field_By_Name(StreamKind::None, 0, "Language", u"eng"); // the Matroska default
    Fill_Field_By_Name_UInt64(StreamKind::None, 0, "StreamOrder", order);

    // Every entry starts afresh; FlagDefault is 1 unless the entry says otherwise. The TrackNumber moves the
    // record under its number.
    Mk_Track& provisional = Tracks[No_Value];
    provisional = Mk_Track();
    provisional.Flags |= 1u << 5;
}

void File_Mk::Read_SamplingFrequency() {
    const double frequency = Read_Float();
    if (!Takes_First_Segment_Values() || frequency == 0) return;
    if (Last_Stream_Kind != StreamKind::Audio || Last_Stream_Position == No_Value) return;

    // 8000 is the value the Audio element filled in as the Matroska default; a second SamplingFrequency finds the
    // real value there and leaves it.
    if (Query_Field_By_Name_Ref(StreamKind::Audio, Last_Stream_Position, "SamplingRate") == u"8000")
        Fill_Field_By_Name_Float(StreamKind::Audio, Last_Stream_Position, "SamplingRate", frequency, 0, true);

    // An "A_AAC/..." track carries no AudioSpecificConfig: its parser learns the sampling frequency here.
    if (TrackNumber_Current != No_Value) {
        const auto found = Tracks.find(TrackNumber_Current);
        if (found != Tracks.end() && found->second.Parser &&
            Query_Field_By_Name_Ref(StreamKind::Audio, Last_Stream_Position, "CodecID").starts_with(u"A_AAC/") &&
            frequency > 0 && frequency < 4294967295.0)
            Set_Aac_Audio_Config(*found->second.Parser, static_cast<std::uint32_t>(std::lround(frequency)), 255, false,
                                 false);
    }
    Apply_Pcm_Settings();
}

void File_Mk::Read_ContentCompAlgo() {
    const std::uint64_t code = Read_UInteger();
    const char* name = ContentCompAlgo_Name(code);
    Trace_FieldInfo_Add_Text(name);
    if (!Takes_First_Segment_Values()) return;
    Tracks[TrackNumber_Current].ContentCompAlgo =
        static_cast<std::int32_t>(std::min<std::uint64_t>(code, std::numeric_limits<std::int32_t>::max()));
    if (Last_Stream_Kind != StreamKind::None && Last_Stream_Position != No_Value)
        Fill_Field_By_Name_Text(Last_Stream_Kind, Last_Stream_Position, "MuxingMode", name, No_Value, true, true);
}

void File_Mk::Read_ContentCompSettings() {
    const std::uint64_t size = Getter_Bytes_Left();
    const std::uint8_t* bytes = Getter_Position();
    Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    if (!Takes_First_Segment_Values()) return;
    // The bytes that header stripping removed from every frame; the element is held whole, so they exist.
    Mk_Track& track = Tracks[TrackNumber_Current];
    track.ContentCompSettings.reset();
    if (size != 0) {
        track.ContentCompSettings = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        std::memcpy(track.ContentCompSettings.get(), bytes, size);
    }
    track.ContentCompSettings_Size = size;
}

void File_Mk::Create_BlockAddition_Parser() {
    if (BlockAddIDType_Current == No_Value || BlockAddID_Current == No_Value) return;
    if (BlockAddIDType_Current != BlockAddIDType_TimeCode && BlockAddIDType_Current != BlockAddIDType_TimeCode_Text)
        return;
    if (TrackNumber_Current == No_Value) return;
    // The BlockAdditional payloads of this BlockAddIDValue are SMPTE ST 12-1 time codes (Matroska, BlockAddIDType
    // 121), one binary word each.
    auto& mappings = Tracks[TrackNumber_Current].BlockAdditionMappings;
    if (mappings.size() >= BlockAddition_Parsers_Max && mappings.count(BlockAddID_Current) == 0) {
        Report_Parse_Error("More than " + std::to_string(BlockAddition_Parsers_Max) +
                           " time-code BlockAdditions in track " + std::to_string(TrackNumber_Current) +
                           ", the later ones are not read");
        return;
    }
    const std::string id = std::to_string(TrackNumber_Current) + "-Add-" + std::to_string(BlockAddID_Current);
    std::unique_ptr<File__Analyze> parser = Make_St12_TimeCode_Parser("SMPTE ST 12-1", id);
    if (!parser) return;
    Start_Sub_Parser(parser.get());
    mappings[BlockAddID_Current] = std::move(parser);
}

// ---- Clusters ----

void File_Mk::Begin_Cluster() {
    if (Trace_Active) {
        if (Cluster_Trace_Count < Cluster_Trace_Max)
            ++Cluster_Trace_Count;
        else
            Keep_Element_Only_If_Error();
    }

    if (Clusters_Seen == 0) {
        // The frames to read are known once the tracks are: the first Cluster settles them for the file.
        for (auto& [number, track] : Tracks) {
            if (!track.Parser) track.Parse_Frames = false;
            if (track.StreamKind == StreamKind::Video || track.StreamKind == StreamKind::Audio) {
                track.Read_Block_Times = true;
                if (track.StreamKind == StreamKind::Video) track.Collect_TimeCodes = true;
            }
            if (track.Parse_Frames || track.Collect_TimeCodes || track.Read_Block_Times) ++Tracks_To_Parse;
            // "A_AAC/..." tracks carry no AudioSpecificConfig: their frames are raw access units.
            if (track.Parser && track.StreamKind == StreamKind::Audio && track.StreamPos != No_Value &&
                Query_Field_By_Name_Ref(StreamKind::Audio, track.StreamPos, "CodecID").starts_with(u"A_AAC/"))
                Set_Aac_Raw_Frames(*track.Parser);
        }
    }
    ++Clusters_Seen;
    Cluster_Timecode = 0;
}

// ---- Attachments ----

void File_Mk::Read_FileName() {
    const vosk::WideString name = Read_Utf8();
    if (!Is_Element_Usable()) return;
    // Only a value: no file is ever opened or made by this name.
    Fill_Field_By_Name(StreamKind::General, 0, "Attachments", name);
    AttachedFile_Name = name.Encode_Utf8();
}

void File_Mk::Read_FileData() {
    Label_Element("FileData");
    const std::uint64_t size = Payload_Size();
    if (size > Attachment_Size_Max) {
        Skip_Bytes(size, "(Data)");
        return;
    }
    if (Getter_Bytes_Left() < size) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* bytes = Getter_Position();

    if (Trace_Active) Trace_Attached_File(bytes, size);
    // A picture (cover, front, back ... named by the description, else by the file name) gets its Image stream. Only
    // attachments that may be pictures are probed: a file of another kind (a Matroska file holding attachments of its
    // own, and so on) would have every level probed again besides its trace analysis, twice the work per level.
    if (AttachedFile_MimeType.empty() || AttachedFile_MimeType.rfind("image/", 0) == 0) {
        vosk::WideString description;
        description.Decode_Utf8(AttachedFile_Description.empty() ? AttachedFile_Name : AttachedFile_Description);
        vosk::WideString mime_type;
        mime_type.Decode_Utf8(AttachedFile_MimeType);
        Parse_Attached_Picture("Attachment", description, vosk::WideString(), mime_type, false);
    }
    Send_Attachment_Event(bytes, size);
}

void File_Mk::Trace_Attached_File(const std::uint8_t* bytes, std::uint64_t size) {
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    if (!node) return;
    if (Mk_Trace_Nesting >= Mk_Trace_Nesting_Max) {
        Trace_ElementInfo_Add_Text("Not analysed, attachments nested too deep");
        return;
    }
    const Mk_Trace_Nesting_Scope scope;

    if (const std::unique_ptr<Nested_Analysis> analysis = Make_Nested_Analysis())
        analysis->Trace_Buffer(bytes, size, *node);
}

void File_Mk::Send_Attachment_Event(const std::uint8_t* bytes, std::uint64_t size) {
    if (!Per_File_Config) return;
    // The record points into the buffer: it cannot be held back for a parser not yet accepted, whose records
    // wait for its acceptance. A Segment accepts the parser before any of its children is read.
    if (!Is_Sub_Parser && !Is_Accepted()) return;

    Attachment_Event_Record record;
    Init_Event_Record(&record, Event_Code_Attachment, sizeof record);
    record.Data_Size = size;
    record.Data = bytes;
    record.Reserved = nullptr;
    record.Name = AttachedFile_Name.c_str();
    record.MimeType = AttachedFile_MimeType.c_str();
    record.Description = AttachedFile_Description.c_str();
    Per_File_Config->Send_Event(nullptr, &record, sizeof record, Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

// ---- Chapters ----

File_Mk::Mk_ChapterAtom* File_Mk::Current_ChapterAtom() {
    if (Edition_Current >= Editions.size()) return nullptr;
    std::vector<Mk_ChapterAtom>& atoms = Editions[Edition_Current];
    return ChapterAtom_Current < atoms.size() ? &atoms[ChapterAtom_Current] : nullptr;
}

File_Mk::Mk_ChapterDisplay* File_Mk::Current_ChapterDisplay() {
    Mk_ChapterAtom* atom = Current_ChapterAtom();
    if (!atom || ChapterDisplay_Current >= atom->Displays.size()) return nullptr;
    return &atom->Displays[ChapterDisplay_Current];
}

void File_Mk::Begin_ChapterAtom() {
    if (Edition_Current >= Editions.size()) return;
    std::vector<Mk_ChapterAtom>& atoms = Editions[Edition_Current];
    ChapterAtom_Current = atoms.size();
    atoms.emplace_back();
}

void File_Mk::Begin_ChapterDisplay() {
    Mk_ChapterAtom* atom = Current_ChapterAtom();
    if (!atom) return;
    ChapterDisplay_Current = atom->Displays.size();
    atom->Displays.emplace_back();
}

void File_Mk::Read_ChapLanguage() {
    vosk::WideString language = Read_Ascii();
    Mk_ChapterDisplay* display = Current_ChapterDisplay();
    if (!display || !Is_Element_Usable() || display->LanguageIETF_Seen) return;
    display->Language = std::move(language);
}

void File_Mk::Read_ChapLanguageIETF() {
    vosk::WideString language = Read_Ascii();
    Mk_ChapterDisplay* display = Current_ChapterDisplay();
    if (!display || !Is_Element_Usable() || language.empty()) return;
    display->LanguageIETF_Seen = true;
    display->Language = std::move(language);
}

void File_Mk::Read_ChapString() {
    vosk::WideString text = Read_Utf8();
    Mk_ChapterDisplay* display = Current_ChapterDisplay();
    if (!display || !Is_Element_Usable()) return;
    display->Text = std::move(text);
}

void File_Mk::Read_ChapterTimeStart() {
    const std::uint64_t start = Read_UInteger();
    Mk_ChapterAtom* atom = Current_ChapterAtom();
    if (!atom || !Is_Element_Usable()) return;
    atom->TimeStart = start;
}

} // namespace orbicle
