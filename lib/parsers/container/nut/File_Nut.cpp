// NUT: the file id string, then packets: a 64-bit startcode, forward_ptr (variable size), a header checksum when
// forward_ptr is above 4096, the payload and a checksum.
#include "parsers/container/nut/File_Nut.h"

#include <string>

namespace orbicle {

namespace {

constexpr std::uint64_t Main_Startcode = 0x4E4D7A561F5F04ADULL;
constexpr std::uint64_t Stream_Startcode = 0x4E5311405BF2F9DBULL;
constexpr std::uint64_t Syncpoint_Startcode = 0x4E4BE4ADEECA4569ULL;
constexpr std::uint64_t Index_Startcode = 0x4E58DD672F23E64EULL;
constexpr std::uint64_t Info_Startcode = 0x4E49AB68B596BA78ULL;
constexpr char File_Id[] = "nut/multimedia container";

} // namespace

File_Nut::File_Nut() {
    Parser_Label = "Nut";
}

void File_Nut::Read_File_Header() {
    std::string id;
    std::uint8_t zero = 0;
    Push_Element_Named("Nut header");
    Read_Bytes_AsString(24, id, "file_id_string");
    Read_UInt8(zero, "file_id_string zero");
    Pop_Element();
    if (!Is_Element_Usable()) return;
    if (id == File_Id && zero == 0) {
        Accept_Parser("Nut");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Nut", false);
    } else {
        Reject_Parser("Nut");
    }
}

void File_Nut::Read_Element_Header() {
    std::uint8_t first = 0;
    Peek_UInt8(first);
    if (!Is_Element_Usable()) return;
    if (first != 0x4E) {
        Set_Header_Code_Named(0, "Frame");
        const std::uint64_t start = Source_Offset + Buffer_Cursor;
        Set_Header_Size(Source_Size != No_Value && Source_Size > start ? Source_Size - start
                                                                       : Buffer_Length - Buffer_Cursor);
        return;
    }
    std::uint64_t startcode = 0, forward = 0;
    Read_UInt64_BE(startcode, "startcode");
    Read_VariableSize_UInt64(forward, "forward_ptr");
    if (forward > 4096) Skip_UInt32_BE("header_checksum");
    if (!Is_Element_Usable()) return;
    vosk::WideString name;
    name.Format_Int64u(startcode, 16);
    Set_Header_Code_Named_Wide(startcode, name);
    // A size past what a 64-bit offset holds is the framework's to refuse; the sum is kept from wrapping.
    Set_Header_Size(forward > No_Value - Element_Read_Offset ? No_Value : Element_Read_Offset + forward);
}

void File_Nut::Read_Element_Payload() {
    const std::uint64_t size = Getter_Bytes_Left();
    if (size < 4) {
        Skip_Bytes(size, "Unknown");
        return;
    }
    Element_Data_Size -= 4;
    switch (Current_Element_Code) {
    case Main_Startcode:
        Read_Main_Header();
        break;
    case Stream_Startcode:
        Label_Element("stream");
        Read_Stream_Header();
        break;
    case Syncpoint_Startcode:
        Label_Element("syncpoint");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    case Index_Startcode:
        Label_Element("index");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    case Info_Startcode:
        Label_Element("info");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    }
    Element_Data_Size += 4;
    if (Element_Read_Offset < Element_Data_Size - 4) Skip_Bytes(Element_Data_Size - 4 - Element_Read_Offset, "Unknown");
    Skip_UInt32_BE("cheksum");
}

void File_Nut::Read_Main_Header() {
    Label_Element("main");
    std::uint64_t time_bases = 0;
    Skip_VariableSize_UInt64("version");
    Skip_VariableSize_UInt64("stream_count");
    Skip_VariableSize_UInt64("max_distance");
    Read_VariableSize_UInt64(time_bases, "time_base_count");
    Clamp_Count_To_Element(time_bases, Getter_Bytes_Left(), 2, nullptr);
    for (std::uint64_t k = 0; k < time_bases && Is_Element_Usable(); ++k) {
        Skip_VariableSize_UInt64("time_base_num");
        Skip_VariableSize_UInt64("time_base_denom");
    }

    // The frame-code table: groups of fields, each defining count codes of 0 to 255 ('N' excepted). A group that
    // gives no count defines as many codes as its multiplier (1 until a group gives one; a group that gives none
    // keeps the one before) less its size.
    std::uint64_t code = 0;
    std::uint64_t multiplier = 1;
    while (Is_Element_Usable()) {
        if (Getter_Bytes_Left() == 0) {
            Mark_Data_Untrusted("frame codes not valid");
            return;
        }
        std::uint64_t fields = 0, size = 0, count = 0;
        Skip_VariableSize_UInt64("tmp_flag");
        Read_VariableSize_UInt64(fields, "tmp_fields");
        Clamp_Count_To_Element(fields, Getter_Bytes_Left(), 1, nullptr);
        if (fields > 0) Skip_VariableSize_UInt64("tmp_pts");
        if (fields > 1) Read_VariableSize_UInt64(multiplier, "tmp_mul");
        if (fields > 2) Skip_VariableSize_UInt64("tmp_stream");
        if (fields > 3) Read_VariableSize_UInt64(size, "tmp_size");
        if (fields > 4) Skip_VariableSize_UInt64("tmp_res");
        if (fields > 5)
            Read_VariableSize_UInt64(count, "count");
        else
            count = multiplier - size;
        for (std::uint64_t k = 6; k < fields && Is_Element_Usable(); ++k)
            Skip_VariableSize_UInt64("tmp_reserved[i]");
        if (!Is_Element_Usable()) return;
        if (count == 0) {
            Mark_Data_Untrusted("count not valid");
            return;
        }
        for (std::uint64_t assigned = 0; assigned < count;) {
            if (code >= 256) return;
            if (code != 0x4E) ++assigned;
            ++code;
        }
        if (code >= 256) return;
    }
}

void File_Nut::Read_Stream_Header() {
    std::uint64_t stream_class = 0, fourcc_length = 0, specific_length = 0;
    Skip_VariableSize_UInt64("stream_id");
    Read_VariableSize_UInt64(stream_class, "stream_class");
    Read_VariableSize_UInt64(fourcc_length, "fourcc length");
    if (fourcc_length == 2)
        Skip_CharCode2("fourcc");
    else if (fourcc_length == 4)
        Skip_CharCode4("fourcc");
    else
        Skip_Bytes(fourcc_length, "fourcc");
    Skip_VariableSize_UInt64("time_base_id");
    Skip_VariableSize_UInt64("msb_pts_shift");
    Skip_VariableSize_UInt64("max_pts_distance");
    Skip_VariableSize_UInt64("decode_delay");
    Skip_VariableSize_UInt64("stream_flags");
    Read_VariableSize_UInt64(specific_length, "codec_specific_data length");
    Skip_Bytes(specific_length, "codec_specific_data");
    if (stream_class == 0) {
        for (const char* name : {"width", "height", "sample_width", "sample_height", "colorspace_type"})
            Skip_VariableSize_UInt64(name);
    } else if (stream_class == 1) {
        for (const char* name : {"samplerate_num", "samplerate_denom", "channel_count"})
            Skip_VariableSize_UInt64(name);
    }
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Data");
}

} // namespace orbicle
