// File_Tga: Truevision TGA images. The format has no signature, so the 18-byte header is checked strictly before
// the file is taken; the footer of the second version of the format gives the version.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>

namespace orbicle {

// "Raw", "RLE", "Color-mapped" and their combinations by image type; empty for an unknown type.
vosk::WideString Get_Tga_Image_Type_Name(std::uint8_t image_type);

class File_Tga : public File__Analyze {
public:
    File_Tga();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;

private:
    void Read_Header();
    // The bytes held from the cursor: the footer when they end with it, image data otherwise.
    void Read_Tail();

    std::uint16_t First_Entry_Index = 0;
    std::uint16_t Color_Map_Length = 0;
    std::uint16_t Image_Width = 0;
    std::uint16_t Image_Height = 0;
    std::uint8_t Id_Length = 0;
    std::uint8_t Color_Map_Type = 0;
    std::uint8_t Image_Type = 0;
    std::uint8_t Color_Map_Entry_Size = 0;
    std::uint8_t Pixel_Depth = 0;
    std::uint8_t Image_Descriptor = 0;
    vosk::WideString Image_Id;
    std::uint8_t Version = 0; // 0 unknown, 1 no footer, 2 footer found
};

} // namespace orbicle
