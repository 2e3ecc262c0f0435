// The framing of the NAL unit video formats (AVC, HEVC) in their two forms: Annex B byte streams (units after
// 00 00 01 start codes, a leading zero byte making a four-byte start code) and the length-prefixed units of
// ISO/IEC 14496-15; the synchronisation on start codes, the end of a unit, its trailing zero bytes and the reading of
// a unit from a copy without its emulation-prevention bytes. Each parser says which of its unit types it reads.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/video/Nal_Emulation_Prevention.h"

#include <cstdint>
#include <vector>

namespace orbicle {

// The parse speed of the parser's analysis (the process-wide one without an analysis).
float Nal_Parse_Speed(const File__Analyze& parser);

// Whether the input ends with the bytes held: blocks are whole frames, or the source ends there.
bool Nal_Input_Ends(const File__Analyze& parser);

// The first 00 00 01 that lies whole in [begin, end), or end.
const std::uint8_t* Find_Nal_Start_Code(const std::uint8_t* begin, const std::uint8_t* end);

// Below parse speed 1 a raw stream is parsed for its head only and counted after it by its start codes alone, a
// search that costs about what reading the file does. Whether the pictures after the head are counted so: a stream
// of its own whose size is known, at a parse speed that reads more than a few pictures.
bool Counts_Nal_Tail(const File__Analyze& parser);

// The count of the tail: every unit from the cursor on goes to count(unit, held) with its bytes from the NAL unit
// header on, at most look of them (fewer only where the input ends). The cursor is left where the next block goes
// on (a start code that the block cuts, a unit whose first bytes are not all held). Always false: no unit is left
// for the element loop, which only asks for more data.
template <class Count> bool Scan_Nal_Tail(File__Analyze& parser, std::uint64_t look, Count&& count) {
    if (parser.Buffer_Cursor > parser.Buffer_Length) return false;
    const bool ends = Nal_Input_Ends(parser);
    const std::uint8_t* const data = parser.Buffer_Data;
    const std::uint8_t* const end = data + parser.Buffer_Length;
    const std::uint8_t* at = data + parser.Buffer_Cursor;
    for (;;) {
        const std::uint8_t* found = Find_Nal_Start_Code(at, end);
        if (found == end) {
            // The last two bytes may begin a start code that the next block ends.
            if (!ends && end - at > 2) at = end - 2;
            if (ends) at = end;
            break;
        }
        const std::uint8_t* unit = found + 3;
        const auto held = static_cast<std::uint64_t>(end - unit);
        if (held < look && !ends) {
            at = found;
            break;
        }
        count(unit, held < look ? held : look);
        at = unit;
    }
    parser.Buffer_Cursor = static_cast<std::uint64_t>(at - data);
    return false;
}

// Find_Sync: the next start code, a zero byte before it taken in. Without one up to the end of the input, the cursor
// moves to the end: a unit passed over (filler data, say) ran to the end, and the stream was read to the end all
// the same. False: no start code.
bool Find_Nal_Sync(File__Analyze& parser);

// Check_Sync: true at a start code whose unit wanted(first header byte) accepts, or at bytes that are no start code
// (the synchronisation is lost: lost_message marks them). Units not wanted are passed over without parsing. Before
// acceptance, a top-level parser is rejected past its detection limit. False: more data is needed.
template <class Wanted> bool Check_Nal_Sync(File__Analyze& parser, const char* lost_message, Wanted&& wanted) {
    for (;;) {
        // The first synchronisation is searched within the detection limit, unwanted units included.
        if (!parser.Is_Accepted() && !parser.Is_Sub_Parser &&
            parser.Buffer_Cursor + parser.Bytes_Consumed_Total >= parser.Detection_Limit) {
            parser.Reject_Parser();
            return false;
        }
        if (parser.Buffer_Cursor > parser.Buffer_Length || parser.Buffer_Length - parser.Buffer_Cursor < 6)
            return false;
        const std::uint8_t* p = parser.Buffer_Data + parser.Buffer_Cursor;
        std::uint64_t prefix = 0;
        if (p[0] == 0 && p[1] == 0 && p[2] == 1)
            prefix = 3;
        else if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1)
            prefix = 4;
        if (prefix == 0) {
            parser.Element_Stack[parser.Element_Depth].Extent_Complete = true;
            parser.Mark_Data_Untrusted(lost_message);
            parser.In_Sync = false;
            return true;
        }
        if (wanted(p[prefix])) return true;
        parser.Buffer_Cursor += 4;
        if (!parser.Find_Sync()) return false;
    }
}

// The size field of a length-prefixed unit at the read position: width bytes (1 to 4), big-endian, named "size".
std::uint32_t Read_Nal_Size_Field(File__Analyze& parser, unsigned width);

// The start code at the cursor: "zero_byte" when it has four bytes, then "start_code_prefix_one_3bytes". False, with
// lost_message marking the element, when the bytes there are no start code.
bool Read_Nal_Start_Code(File__Analyze& parser, const char* lost_message);

// A configuration record (when record_next) is the whole block, one element named "Specific" of code record_code:
// true when it is.
bool Open_Nal_Config_Record_Element(File__Analyze& parser, bool record_next, std::uint64_t record_code);

// The start of a unit of the Annex B form at the cursor: its start code read and end found (as Find_Nal_Unit_End
// does). False when nothing else is to be done: fewer than 5 bytes held (the element waits, or at the end of the
// input is too small), bytes that are no start code (lost_message), an end not found yet (the element waits).
bool Open_Nal_Start_Code_Element(File__Analyze& parser, const char* lost_message, std::uint64_t& search_position,
                                 bool zero_of_next_in_whole_blocks, std::uint64_t& end);

// The element code of a unit: its NAL unit type, named by the type's two hexadecimal digits while tracing.
void Set_Nal_Element_Code(File__Analyze& parser, std::uint8_t type);

// Where the unit that starts at the cursor ends: at the next start code (a zero byte before it belongs to the next
// unit, in whole blocks too only when zero_of_next_in_whole_blocks), else at the end of the block when the input
// ends. False: more data is needed; search_position (a source position, No_Value: none) tells where to go on.
bool Find_Nal_Unit_End(File__Analyze& parser, std::uint64_t& search_position, bool zero_of_next_in_whole_blocks,
                       std::uint64_t& end);

// The element's size without the unit's trailing zero bytes (cabac_zero_words, stuffing before the next start code),
// within the bytes held and not below the read offset.
std::uint64_t Nal_Size_Without_Trailing_Zeros(const File__Analyze& parser);

// What Read_Nal_Payload keeps of the parser while a copy stands for its buffer.
struct Nal_Unescaped_Read {
    const std::uint8_t* Data = nullptr;
    std::uint64_t Length = 0, Cursor = 0, Offset = 0, Read_Offset = 0, Size = 0;
};
void Begin_Nal_Unescaped_Read(File__Analyze& parser, std::uint64_t begin, const std::vector<std::uint8_t>& copy,
                              Nal_Unescaped_Read& saved);
void End_Nal_Unescaped_Read(File__Analyze& parser, const Nal_Unescaped_Read& saved,
                            const std::vector<std::uint64_t>& positions, std::uint64_t copy_size);

// Emulation prevention (ITU-T H.264 7.4.1, H.265 7.4.2): the bytes 00 00 03 lose their 03 before the bits are read.
// read(copied) runs on the window bytes of the unit from the read offset on: in place when none is there, else on a
// copy without them that stands for the buffer meanwhile (copied true); the read offset then moves over the input
// bytes read consumed.
template <class Read>
void Read_Nal_Payload(File__Analyze& parser, std::uint64_t window, std::vector<std::uint64_t>& positions,
                      std::vector<std::uint8_t>& copy, Read&& read) {
    const std::uint64_t begin = parser.Buffer_Cursor + parser.Element_Read_Offset;
    const std::uint8_t* in = parser.Buffer_Data + begin;
    Find_Emulation_Prevention_Bytes(in, window, positions);
    if (positions.empty()) {
        read(false);
        return;
    }
    Copy_Without_Emulation_Prevention(in, window, positions, copy);
    Nal_Unescaped_Read saved;
    Begin_Nal_Unescaped_Read(parser, begin, copy, saved);
    read(true);
    End_Nal_Unescaped_Read(parser, saved, positions, copy.size());
}

} // namespace orbicle
