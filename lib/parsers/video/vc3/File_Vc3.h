// File_Vc3: the parser of VC-3 frames (SMPTE ST 2019-1, the DNxHD and DNxHR families), as a raw stream of frames or
// as the video track of a container (MP4, MXF, GXF, LXF), which feeds one frame or one block of frames at a time.
//
// Each frame is one element whose size the compression ID gives; its header (at least 640 bytes) is parsed until the
// stream is described: geometry, bit depth, scan type, colour format, alpha, the first time code, and captions of
// the Nexio user data, which go to a caption distribution packet parser. After the fill frames are skipped whole.
//
// Files: File_Vc3.cpp (compression-ID table, element boundary and size, header, demux framing, fill, captions).
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orbicle {

// What a frame header says of the stream. The first header of a version the parser reads describes the stream; a
// later header that differs from it (a damaged frame) is reported and does not change the description.
struct Vc3_Header_Values {
    std::uint32_t Frame_Header_Size = 0; // HS: the header with its scan indices
    std::uint32_t Compression_Id = 0;
    std::uint16_t Active_Lines = 0; // active lines per frame (per field for an interlaced source)
    std::uint16_t Samples_Per_Line = 0;
    std::uint16_t Par_C = 0; // pixel aspect ratio numerator, 10 bits
    std::uint16_t Par_N = 0; // pixel aspect ratio denominator, 10 bits
    std::uint8_t Bit_Depth_Code = 0;
    std::uint8_t Header_Version = 0;
    std::uint8_t Colour_Volume = 0;
    std::uint8_t Colour_Format = 0;
    std::uint8_t Sub_Sampling = 0;
    bool Crc_Flag = false;
    bool Interlaced_Source = false;
    bool Variable_Bit_Rate = false;
    bool Premultiplied_Alpha = false;
    bool Lossless_Alpha = false;
    bool Alpha = false;

    bool operator==(const Vc3_Header_Values&) const = default;
};

class File_Vc3 : public File__Analyze, public Vc3_Header_Values {
public:
    File_Vc3();
    ~File_Vc3() override;

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

    // ---- Set by a creator before the first byte ----
    double Frame_Rate = 0; // frames per second of the container's descriptor; 0: unknown

    std::uint64_t Frames_To_Parse = 0; // frames parsed before the fill; 0: the first usable frame fills
    std::unique_ptr<File__Analyze> Caption_Parser;
    std::string First_Time_Code; // "HH:MM:SS:FF" (";" before the frames when drop frame); empty: none yet

    // ---- Header (the values of Vc3_Header_Values are the stream's description) ----
    std::uint8_t First_Field_Frame_Count = 255; // 255: none yet
    bool Description_Held = false;              // a header of a readable version described the stream

private:
    bool Skip_Container_Trailer();
    std::uint64_t Frame_Size_At_Cursor();
    void Parse_Header();
    void Parse_Header_Fields();
    void Parse_Time_Code();
    void Parse_User_Data();
    void Count_Frame();
};

// The compression-ID lookups (SMPTE ST 2019-1 and the DNxHR IDs): the frame size in bytes for the picture size
// (lines_per_frame: the whole frame's lines), 0 when unknown; the table's width, height and bit depth (0 when the
// table has none); its colour space ("YUV", "RGB" or empty).
std::uint32_t Get_Vc3_Frame_Size(std::uint32_t compression_id, std::uint32_t samples_per_line,
                                 std::uint32_t lines_per_frame);
std::uint16_t Get_Vc3_Width(std::uint32_t compression_id);
std::uint16_t Get_Vc3_Height(std::uint32_t compression_id);
std::uint8_t Get_Vc3_Bit_Depth(std::uint32_t compression_id);
const char* Get_Vc3_Colour_Space(std::uint32_t compression_id);
// "HD@HQ", "RI@LB", "HD@" (an HD ID without a suffix), "@" (an ID outside both families).
std::string Get_Vc3_Profile(std::uint32_t compression_id);

} // namespace orbicle
