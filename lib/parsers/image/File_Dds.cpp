/*
 * Reads the fixed header of a DDS surface and counts the data after it as one frame.
 * Read_File_Header keeps the flags, the size and the FourCC in members, and Declare_Streams later
 * turns them into fields, so the header has to be read first. Parse_Whole_Buffer consumes what is
 * held of the data, accepts the parser on the first frame and jumps over the remainder.
 * Frame_Counted separates the first buffer of data from the later ones and is reset after a
 * discontinuity.
 */
#include "parsers/image/File_Dds.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include "WideString.h"

#include <algorithm>

namespace orbicle {

namespace {

constexpr std::uint32_t Dds_Magic = 0x20534444; // "DDS ", little-endian
// The size field does not count the magic, so the fixed header needs 4 + 124 = 128 bytes.
constexpr std::uint32_t Smallest_Header = 124;
constexpr std::uint32_t Full_Pixel_Format = 32;
constexpr std::uint32_t Flag_Height = 0x2;
constexpr std::uint32_t Flag_Width = 0x4;
constexpr std::uint32_t Pixel_Flag_FourCC = 0x4;
constexpr std::uint64_t Caps_Size = 20;

// A pixel-format block is not larger than the bytes held before the capability fields that follow it.
std::uint64_t Minus_Caps(std::uint64_t held) {
    // With 25 bytes held, a block may take at most 5 more, which leaves the 20 bytes of the five
    // capability words to be read.
    return held > Caps_Size ? held - Caps_Size : 0;
}

} // namespace

File_Dds::File_Dds() {
    Parser_Label = "DDS";
    Set_Trace_Layer(8);
    Value_Origin = 1;
}

void File_Dds::Handle_Discontinuity() {
    // After a jump the frame number is derived again from the position, and the data that follow
    // count as a new frame.
    Set_Frame_From_Sequence_Offset();
    Frame_Counted = false;
}

std::int64_t File_Dds::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_In_File_Sequence(method, value);
}

bool File_Dds::Is_Frame_Complete() {
    // Only a stand-alone sequence of several files is demuxed with each whole buffer as a frame.
    if (!Is_Sub_Parser && Per_File_Config && Per_File_Config->File_Names.size() > 1)
        return Demux_Whole_Buffer_As_Frame();
    return true;
}

bool File_Dds::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held < 8) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const auto word = [bytes](unsigned at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
               static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    // A larger header size is accepted here; Read_File_Header skips the surplus.
    if (word(0) != Dds_Magic || word(4) < Smallest_Header) {
        Reject_Parser();
        return false;
    }
    return true;
}

void File_Dds::Read_File_Header() {
    std::uint32_t header_size = 0, pixel_format_size = 0;
    // Waits for magic and fixed header together, before anything is consumed.
    if (Getter_Bytes_Left() < 4 + Smallest_Header) {
        Mark_Element_Waiting();
        return;
    }
    Skip_CharCode4("Magic");
    Read_UInt32_LE(header_size, "Size");
    Read_UInt32_LE(Header_Flags, "Flags");
    Read_UInt32_LE(Height, "Height");
    Read_UInt32_LE(Width, "Width");
    Skip_UInt32_LE("PitchOrLinearSize");
    Skip_UInt32_LE("Depth");
    Skip_UInt32_LE("MipMapCount");
    Skip_Bytes(44, "Reserved1");
    Push_Element_Named("Pixel format");
    Read_UInt32_LE(pixel_format_size, "Size");
    // A shorter block leaves Pixel_Format_Flags and FourCC as they were, initially 0, and with a
    // flag of 0 Declare_Streams looks up no codec.
    if (pixel_format_size >= Full_Pixel_Format) {
        Read_UInt32_LE(Pixel_Format_Flags, "Flags");
        Read_CharCode4(FourCC, "FourCC");
        Skip_UInt32_LE("RGBBitCount");
        Skip_UInt32_LE("RBitMask");
        Skip_UInt32_LE("GBitMask");
        Skip_UInt32_LE("BBitMask");
        Skip_UInt32_LE("ABitMask");
    }
    // What a header holds beyond its known fields goes with the data when the buffer does not hold it.
    if (pixel_format_size > Full_Pixel_Format)
        Skip_Bytes(std::min<std::uint64_t>(pixel_format_size - Full_Pixel_Format, Minus_Caps(Getter_Bytes_Left())),
                   "(Data)");
    else if (pixel_format_size < Full_Pixel_Format && pixel_format_size > 4)
        Skip_Bytes(std::min<std::uint64_t>(pixel_format_size - 4, Minus_Caps(Getter_Bytes_Left())), nullptr);
    Pop_Element();
    Skip_UInt32_LE("Caps");
    Skip_UInt32_LE("Caps2");
    Skip_UInt32_LE("Caps3");
    Skip_UInt32_LE("Caps4");
    Skip_UInt32_LE("Reserved2");
    if (header_size > Smallest_Header)
        Skip_Bytes(std::min<std::uint64_t>(header_size - Smallest_Header, Getter_Bytes_Left()), "(Data)");
}

void File_Dds::Parse_Whole_Buffer() {
    const std::uint64_t held = Getter_Bytes_Left();
    // Later buffers of data that were already counted are consumed without raising the frame
    // count.
    if (Frame_Counted) {
        Skip_Bytes(held, "Data");
        return;
    }
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    // The data run to the end of the source, or just to the end of the buffer when the source size
    // is unknown.
    const std::uint64_t rest = Source_Size != No_Value && Source_Size > position ? Source_Size - position : held;
    Skip_Bytes(std::min(rest, held), "Data");
    if (!Is_Element_Usable()) return;
    Frame_Counted = true;
    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
    // Acceptance waits until the header is behind and the first data were consumed, so a header
    // alone is not reported.
    if (!Is_Accepted()) {
        Accept_Parser();
        Run_Fill();
        if (Per_File_Config && Per_File_Config->Get_File_ParseSpeed() < 1) {
            Request_Finish();
            return;
        }
    }
    if (rest > held && Source_Size != No_Value) Jump_To_Offset(Source_Size);
}

void File_Dds::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DDS");
    // A sub-parser only gets an empty Image stream; sequence detection and the fields below are
    // for stand-alone input.
    if (Is_Sub_Parser) {
        Create_Stream(StreamKind::Image);
        return;
    }
    Detect_File_Sequence(24, vosk::WideString(), false);
    const std::uint64_t files = Per_File_Config ? Per_File_Config->File_Names.size() : 0;
    // Several files, or one that another file refers to, are reported as video; a single file is a
    // still image.
    const StreamKind kind = files > 1 || (Per_File_Config && Per_File_Config->Get_File_IsReferenced())
                                ? StreamKind::Video
                                : StreamKind::Image;
    Create_Stream(kind);
    // Only a known size: a source read from a pipe has none yet.
    if (Source_Size != No_Value) Fill_Field_By_Name_UInt64(kind, 0, "StreamSize", Source_Size);
    if (kind == StreamKind::Video) Fill_Field_By_Name_UInt64(kind, 0, "FrameCount", files);
    if (Pixel_Format_Flags & Pixel_Flag_FourCC)
        Apply_CodecID_Table(vosk::WideString().Format_Code4(FourCC), kind, 0, Global_Config::Container_Riff);
    // The header flags say which dimensions are valid; an unmarked one is not reported, whatever
    // its value.
    if (Header_Flags & Flag_Height) Fill_Field_By_Name_UInt32(kind, 0, "Height", Height);
    if (Header_Flags & Flag_Width) Fill_Field_By_Name_UInt32(kind, 0, "Width", Width);
    // Header flag 0x800000 marks the volume depth ("Depth", a count of slices) as valid: it is no bit depth, and
    // none is filled from it.
}

} // namespace orbicle
