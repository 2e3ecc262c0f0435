// File_Gif: GIF87a and GIF89a images: the logical screen, the version, the pixel aspect ratio and, for animations,
// the frame count, the duration and the loop count; an XMP application extension goes to the XMP parser. The file
// is read block by block as its data arrive, so a GIF of any length is read in bounded memory.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>

namespace orbicle {

class File_Gif : public File__Analyze {
public:
    File_Gif();

    void Parse_Whole_Buffer() override;
    bool Test_File_Header() override;

private:
    enum class Stage : std::uint8_t { Header, Label, Extension_Blocks, Image_Blocks, Xmp_Packet, Done };

    bool Read_Header(bool at_end);
    bool Read_Label();
    bool Read_Image_Descriptor();
    bool Read_Sub_Block();
    bool Read_Xmp_Packet();
    void Fill_Streams(bool cut_short); // cut_short: the data ended before the trailer

    Stage Current_Stage = Stage::Header;
    std::uint8_t Extension_Label = 0;
    std::uint16_t Screen_Width = 0;
    std::uint16_t Screen_Height = 0;
    vosk::WideString Version;
    std::uint8_t Pixel_Aspect_Ratio = 0;
    std::uint64_t Delay_Sum = 0;  // hundredths of a second
    std::int64_t Loop_Count = -1; // -1: no loop-count block met
    std::uint64_t Application_Identifier = 0;
    std::uint32_t Application_Code = 0;
};

} // namespace orbicle
