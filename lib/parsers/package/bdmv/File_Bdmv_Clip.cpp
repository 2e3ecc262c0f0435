// Clip information ("HDMV"): the clip's transport stream (STREAM/<clip>.m2ts beside the CLIPINF folder) is analysed
// and taken over, then each stream the ProgramInfo lists is matched to it by PID; a stream the transport stream did
// not show is made from its coded attributes alone.
#include "parsers/package/bdmv/File_Bdmv.h"

#include "parsers/package/Package_Companion.h"

#include <map>
#include <utility>

namespace orbicle {

namespace {

using vosk::WideString;

// "CLIPINF/00001.clpi": what the transport stream path replaces at the end of a clip information path.
constexpr std::size_t Clip_Path_Tail = 18;
// Length of "00001.clpi"; the five digits in front of the extension are the clip's number.
constexpr std::size_t Clip_File_Name_Length = 10;
constexpr std::size_t Clip_Number_Length = 5;

} // namespace

// Works in two passes: the transport stream, when the option asks for it, supplies streams first,
// then the coded entries are matched to them by PID. Without the option the PID map stays empty
// and no entry finds a match.
void File_Bdmv::Read_Clip_ProgramInfo() {
    // PID to the kind and position of a stream that exists already. If two streams carry the same
    // ID, the later one replaces the earlier here.
    std::map<std::uint16_t, std::pair<StreamKind, std::uint64_t>> pids;
    // The 19 characters are the 18 of the path tail plus at least one before it, so the
    // subtractions below cannot wrap. "/d/CLIPINF/00001.clpi" has 21: the clip is the 5 characters
    // from 11, "00001", and the path becomes "/d/STREAM/00001.m2ts".
    if (Per_File_Config && Per_File_Config->Get_File_Bdmv_ParseTargetedFile() && Source_Name.size() >= 19) {
        const WideString clip = Source_Name.substr(Source_Name.size() - Clip_File_Name_Length, Clip_Number_Length);
        const WideString path =
            Source_Name.substr(0, Source_Name.size() - Clip_Path_Tail) + u"STREAM/" + clip + u".m2ts";
        const auto analysis = Open_Companion_Analysis(
            *this, Companion_Name_From_Current_Folder(path), Package_Root(), Companion_Kind::Structure,
            [](Nested_Analysis& nested) { nested.Options().Set_File_Bdmv_ParseTargetedFile(false); });
        if (analysis) {
            // Kept as a member because a playlist that opens this clip reads it in Count_Clip_Size
            // to add up its total.
            Clip_Stream_Size = analysis->Get_Field_By_Name(StreamKind::General, 0, u"FileSize").Parse_Int64u();
            Import_Streams_From_Analysis(*analysis);
            const WideString source = clip + u".m2ts";
            for (std::size_t k = 1; k < StreamKind_Count; ++k)
                for (std::uint64_t j = 0; j < Count_Streams(static_cast<StreamKind>(k)); ++j)
                    Fill_Field_By_Name(static_cast<StreamKind>(k), j, "Source", source);
        }
        for (std::size_t k = 1; k < StreamKind_Count; ++k) {
            const auto kind = static_cast<StreamKind>(k);
            for (std::uint64_t j = 0; j < Count_Streams(kind); ++j)
                pids[Query_Field_By_Name(kind, j, "ID").Parse_Int16u()] = {kind, j};
        }
    }

    Skip_UInt8("Unknown");
    std::uint8_t sequences = 0;
    Read_UInt8(sequences, "number_of_program_sequences");
    for (std::uint8_t s = 0; s < sequences && Is_Element_Usable(); ++s) {
        Skip_UInt32_BE("Unknown");
        Skip_UInt16_BE("program_map_PID");
        std::uint8_t streams = 0;
        Read_UInt8(streams, "number_of_streams_in_ps");
        Skip_UInt8("Unknown");
        for (std::uint8_t i = 0; i < streams && Is_Element_Usable(); ++i) {
            Push_Element_Named("Stream");
            std::uint16_t pid = 0;
            Read_UInt16_BE(pid, "stream_PID");
            std::uint8_t length = 0;
            Read_UInt8(length, "Length");
            // Taken after the length byte, so the length covers the coding type and the attributes
            // but not the PID or itself.
            const std::uint64_t end = Position() + length;
            // Cleared for each entry; otherwise an entry without a match would write its ID to the
            // stream of the entry before it.
            Last_Stream_Kind = StreamKind::None;
            Last_Stream_Position = No_Value;
            if (const auto found = pids.find(pid); found != pids.end()) {
                Last_Stream_Kind = found->second.first;
                Last_Stream_Position = found->second.second;
            }
            Read_UInt8(Stream_Coding_Type, "Stream type");
            if (Trace_Active) Trace_ElementInfo_Add_Text(Get_Bdmv_Coding_Type_Name(Stream_Coding_Type));
            switch (Get_Bdmv_Coding_Type_Kind(Stream_Coding_Type)) {
            case StreamKind::Video:
                Read_Clip_Video_Attributes();
                break;
            case StreamKind::Audio:
                Read_Clip_Audio_Attributes();
                break;
            case StreamKind::Text:
                Read_Clip_Text_Attributes();
                break;
            default:
                break;
            }
            Skip_To(end, "Unknown");
            Pop_Element();
            // Tested again after the attributes were read, since the target may have changed from
            // what the PID lookup gave. An entry of another kind that had no match still has none
            // here and gets no ID.
            if (Is_Element_Usable() && Last_Stream_Kind != StreamKind::None && Last_Stream_Position != No_Value) {
                Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "ID", vosk::Make_WideString_Int64u(pid),
                                   true);
                Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "ID/String", Format_UInt64_DecimalHex(pid),
                                   true);
            }
        }
    }
}

// Must be called right after the section's 4-byte length was read, because the base is found by
// stepping back over it. With the length field at 200 the position is 204, the base 200, and a
// start of 24 means 224.
void File_Bdmv::Read_Clip_ExtensionData() {
    // Block addresses count from the section's length field.
    const std::uint64_t base = Position() - 4;
    Skip_UInt32_BE("Unknown");
    Skip_Bytes(3, "Unknown");
    Push_Element_Named("Offsets");
    std::uint8_t entries = 0;
    Read_UInt8(entries, "number_of_ext_data_entries");
    // Ordered by start address, so the blocks are visited in file order whatever the order of the
    // table. Of two entries with the same start the last one stays.
    std::map<std::uint64_t, std::pair<std::uint16_t, std::uint16_t>> blocks;
    for (std::uint8_t i = 0; i < entries && Is_Element_Usable(); ++i) {
        std::uint16_t id1 = 0, id2 = 0;
        std::uint32_t start = 0;
        Read_UInt16_BE(id1, "ID1");
        Read_UInt16_BE(id2, "ID2");
        Read_UInt32_BE(start, "Start_Adress");
        Skip_UInt32_BE("Length");
        if (Is_Element_Usable()) blocks[base + start] = {id1, id2};
    }
    Pop_Element();

    for (const auto& [start, ids] : blocks) {
        // Reading goes forward, so a block that begins before the current position, for example
        // inside the one just read, is passed over.
        if (start < Position() || !Is_Element_Usable()) continue;
        Skip_To(start, "unknown");
        Push_Element_Named("Entry");
        std::uint32_t length = 0;
        Read_UInt32_BE(length, "length");
        const std::uint64_t end = Position() + length;
        // The pair 2 and 5 marks a block laid out like the ProgramInfo section, so the same reader
        // serves; a block with other ids is skipped by its length.
        if (ids.first == 2 && ids.second == 5) Read_Clip_ProgramInfo();
        Skip_To(end, "Unknown");
        Pop_Element();
    }
    Skip_Rest_Of_File("Unknown");
}

} // namespace orbicle
