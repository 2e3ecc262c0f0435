// File_AmigaIcon: Amiga Workbench icons (".info" files): the DiskObject header, the blocks its pointers announce
// (drawer data, the classic images, the default tool, the tool types, the tool window), and the newer picture
// forms: a NewIcon carried in the tool types, a GlowIcon in an IFF FORM of type ICON. One Image stream per form.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_AmigaIcon : public File__Analyze {
public:
    File_AmigaIcon();

    void Parse_Whole_Buffer() override;
    bool Test_File_Header() override;

private:
    struct Picture {
        std::uint16_t Width = 0;
        std::uint16_t Height = 0;
        std::uint16_t Depth = 0;
    };
    Picture Read_Image_Structure(const char* name);
    void Read_Text_Block(const char* name);
    // Marks new_icon and sets its size from the first IM1= tool type.
    void Read_Tool_Types(bool& new_icon, Picture& new_icon_size);
    void Read_Glow_Icon();
};

} // namespace orbicle
