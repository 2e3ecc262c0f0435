// File_Psd: Photoshop documents (PSD and the large-document PSB): the file header (size, depth, colour mode) and
// the image-resource blocks, from which the IPTC-NAA record, the thumbnail and the URL are taken; the layer and mask
// section and the image data are passed over. The same class reads a bare sequence of image-resource blocks (JPEG
// APP13, the Photoshop tag of TIFF, PNG raw profiles) when its creator sets the section state to Section_Resources.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_Psd : public File__Analyze {
public:
    // Section states: the part of the document the next element belongs to.
    static constexpr std::int32_t Section_Colour_Mode = 0;
    static constexpr std::int32_t Section_Resources_Header = 1;
    static constexpr std::int32_t Section_Resources = 2; // image-resource blocks; creators of bare blocks set it
    static constexpr std::int32_t Section_Layers = 3;
    static constexpr std::int32_t Section_Image_Data = 4;
    static constexpr std::int32_t Section_Done = 5;

    File_Psd();

    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    std::int32_t Section_State = Section_Colour_Mode;
    std::uint64_t Resource_Padding = 0; // padding byte after the data of the current block (0 or 1)

private:
    void Parse_Image_Resource();
    void Parse_Jpeg_Quality();
    void Parse_Thumbnail();
    void Parse_Url();
    void Parse_Version_Info();
    std::uint64_t Rest_Of_Input() const; // from the element's start, at least what its header read
    bool Stop_Here = false;              // a block without its signature: nothing more is read
};

// Colour mode of the file header; empty for a code without a name.
vosk::WideString Get_Psd_Color_Mode_Name(std::uint16_t code);
// Trace name of an image resource; IDs without a name by their four hexadecimal digits.
std::string Get_Psd_Resource_Name(std::uint16_t id);

} // namespace orbicle
