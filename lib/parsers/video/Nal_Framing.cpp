// The framing of the NAL unit video formats: synchronisation on start codes, size fields, unit ends, trailing zero
// bytes and the copy without emulation-prevention bytes that stands for the buffer while a unit is read.
#include "parsers/video/Nal_Framing.h"

#include "Byte_Scan.h"
#include "WideString.h"
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>

namespace orbicle {

namespace {

// Reads three bytes without a bounds check, so the caller must hold them. Read_Nal_Start_Code also
// calls it one byte further on and so needs four.
bool Nal_Framing_Start_Code(const std::uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}

} // namespace

float Nal_Parse_Speed(const File__Analyze& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_ParseSpeed()
                                  : Global_Config::Instance().Get_ParseSpeed();
}

bool Nal_Input_Ends(const File__Analyze& parser) {
    // A source of unknown size whose blocks are not whole never counts as ended, so callers go on
    // waiting for data.
    return parser.Blocks_Are_Whole ||
           (parser.Source_Size != No_Value && parser.Source_Offset + parser.Buffer_Length >= parser.Source_Size);
}

bool Counts_Nal_Tail(const File__Analyze& parser) {
    return !parser.Is_Sub_Parser && parser.Source_Size != No_Value && Nal_Parse_Speed(parser) >= 0.3F;
}

const std::uint8_t* Find_Nal_Start_Code(const std::uint8_t* begin, const std::uint8_t* end) {
    return vosk::Find_Start_Code_Prefix(begin, end);
}

bool Find_Nal_Sync(File__Analyze& parser) {
    if (parser.Find_Start_Code(true)) return true;
    // Only the end of the source moves the cursor. Unlike in Nal_Input_Ends, a whole block alone
    // does not, and the cursor then stays where Find_Start_Code left it.
    if (parser.Source_Size != No_Value && parser.Source_Offset + parser.Buffer_Length >= parser.Source_Size)
        parser.Buffer_Cursor = parser.Buffer_Length;
    return false;
}

std::uint32_t Read_Nal_Size_Field(File__Analyze& parser, unsigned width) {
    std::uint32_t size = 0;
    switch (width) {
    case 1: {
        std::uint8_t value = 0;
        parser.Read_UInt8(value, "size");
        size = value;
        break;
    }
    case 2: {
        std::uint16_t value = 0;
        parser.Read_UInt16_BE(value, "size");
        size = value;
        break;
    }
    case 3:
        parser.Read_UInt24_BE(size, "size");
        break;
    // Width 4 lands here, as would a width outside 1 to 4: four bytes are read.
    default:
        parser.Read_UInt32_BE(size, "size");
        break;
    }
    return size;
}

bool Read_Nal_Start_Code(File__Analyze& parser, const char* lost_message) {
    const std::uint8_t* p = parser.Buffer_Data + parser.Buffer_Cursor;
    // The four-byte form is tried first. Once its zero byte is skipped, both forms leave the same
    // three bytes to read.
    if (p[0] == 0 && Nal_Framing_Start_Code(p + 1)) {
        parser.Skip_UInt8("zero_byte");
    } else if (!Nal_Framing_Start_Code(p)) {
        parser.Mark_Data_Untrusted(lost_message);
        return false;
    }
    parser.Skip_UInt24_BE("start_code_prefix_one_3bytes");
    return true;
}

bool Find_Nal_Unit_End(File__Analyze& parser, std::uint64_t& search_position, bool zero_of_next_in_whole_blocks,
                       std::uint64_t& end) {
    const std::uint8_t* data = parser.Buffer_Data;
    const std::uint64_t length = parser.Buffer_Length, offset = parser.Source_Offset;
    // The search starts past the unit's own start code, which would otherwise be found again as
    // the end. After a three-byte code this also steps over the first header byte.
    std::uint64_t from = parser.Buffer_Cursor + 4;
    // The saved position counts from the start of the source, so it stays right when the buffer is
    // refilled or shifted. It is taken only when it falls inside the bytes held and not before the
    // default start.
    if (search_position != No_Value && search_position >= offset + from && search_position - offset <= length)
        from = search_position - offset;
    if (from < length) {
        const std::uint8_t* found = vosk::Find_Start_Code_Prefix(data + from, data + length);
        if (found != data + length) {
            end = static_cast<std::uint64_t>(found - data);
            // With 00 00 01 65 AA 00 00 00 01 at cursor 0, the prefix is found at 6 and byte 5 is
            // zero, so the unit ends at 5 and the next one opens with a four-byte code. In whole
            // blocks without the flag, the end stays at 6.
            if ((zero_of_next_in_whole_blocks || !parser.Blocks_Are_Whole) && end > from && data[end - 1] == 0) --end;
            search_position = No_Value;
            return true;
        }
    }
    if (Nal_Input_Ends(parser)) {
        end = length;
        search_position = No_Value;
        return true;
    }
    // The last two bytes may be the zeros of a start code cut by the block, so the next search
    // takes them in again. With 500 bytes held from offset 1000, it resumes at 1498 instead of
    // scanning the unit anew.
    search_position = offset + std::max(from, length > 2 ? length - 2 : 0);
    return false;
}

bool Open_Nal_Config_Record_Element(File__Analyze& parser, bool record_next, std::uint64_t record_code) {
    if (!record_next) return false;
    parser.Set_Header_Code_Named(record_code, "Specific");
    parser.Set_Header_Size(parser.Buffer_Length - parser.Buffer_Cursor);
    return true;
}

bool Open_Nal_Start_Code_Element(File__Analyze& parser, const char* lost_message, std::uint64_t& search_position,
                                 bool zero_of_next_in_whole_blocks, std::uint64_t& end) {
    // Five bytes are the longest start code plus one header byte, which also covers the unchecked
    // reads of Read_Nal_Start_Code.
    if (parser.Buffer_Length - parser.Buffer_Cursor < 5) {
        if (!Nal_Input_Ends(parser))
            parser.Mark_Element_Waiting();
        else
            parser.Mark_Data_Untrusted("Size is wrong");
        return false;
    }
    if (!Read_Nal_Start_Code(parser, lost_message)) return false;
    if (!Find_Nal_Unit_End(parser, search_position, zero_of_next_in_whole_blocks, end)) {
        parser.Mark_Element_Waiting();
        return false;
    }
    return true;
}

void Set_Nal_Element_Code(File__Analyze& parser, std::uint8_t type) {
    if (!parser.Trace_Active) {
        parser.Set_Header_Code(type);
        return;
    }
    vosk::WideString name;
    name.Format_Hex2(type);
    parser.Set_Header_Code_Named_Wide(type, name);
}

std::uint64_t Nal_Size_Without_Trailing_Zeros(const File__Analyze& parser) {
    // The subtraction is unsigned, so a cursor past the buffer must give 0 here rather than a huge
    // count.
    const std::uint64_t held =
        parser.Buffer_Length > parser.Buffer_Cursor ? parser.Buffer_Length - parser.Buffer_Cursor : 0;
    std::uint64_t size = std::min(parser.Element_Data_Size, held);
    while (size > parser.Element_Read_Offset && parser.Buffer_Data[parser.Buffer_Cursor + size - 1] == 0)
        --size;
    return size;
}

void Begin_Nal_Unescaped_Read(File__Analyze& parser, std::uint64_t begin, const std::vector<std::uint8_t>& copy,
                              Nal_Unescaped_Read& saved) {
    saved = {parser.Buffer_Data,   parser.Buffer_Length,       parser.Buffer_Cursor,
             parser.Source_Offset, parser.Element_Read_Offset, parser.Element_Data_Size};
    // Cursor 0 of the copy now maps to the source position of the first byte copied. Buffer_Data
    // points into the vector, so copy must not be resized or destroyed until
    // End_Nal_Unescaped_Read has run.
    parser.Source_Offset = saved.Offset + begin;
    parser.Buffer_Data = copy.data();
    parser.Buffer_Length = copy.size();
    parser.Buffer_Cursor = 0;
    parser.Element_Read_Offset = 0;
    parser.Element_Data_Size = copy.size();
}

void End_Nal_Unescaped_Read(File__Analyze& parser, const Nal_Unescaped_Read& saved,
                            const std::vector<std::uint64_t>& positions, std::uint64_t copy_size) {
    parser.Bit_Reader.Detach();
    parser.Bit_Reader_Start_Bits = 0;
    // The bytes of the input consumed: those of the copy, and the removed bytes among them.
    std::uint64_t consumed = parser.Element_Read_Offset;
    // A copy read to its end consumes the whole rest of the element, bytes beyond the window
    // included. Otherwise, the removed bytes at or before the read offset are added. For 00 00 03
    // 01 00 00 03 02 the positions are 2 and 5 in the copy: 2 bytes read there are 3 of the input,
    // and 5 are 7.
    if (consumed >= copy_size)
        consumed = saved.Size - saved.Read_Offset;
    else
        consumed += static_cast<std::uint64_t>(std::upper_bound(positions.begin(), positions.end(), consumed) -
                                               positions.begin());
    parser.Buffer_Data = saved.Data;
    parser.Buffer_Length = saved.Length;
    parser.Buffer_Cursor = saved.Cursor;
    parser.Source_Offset = saved.Offset;
    parser.Element_Data_Size = saved.Size;
    parser.Element_Read_Offset = std::min(saved.Read_Offset + consumed, saved.Size);
}

} // namespace orbicle
