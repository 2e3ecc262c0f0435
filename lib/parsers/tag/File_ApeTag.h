// APE tags ("APETAGEX", versions 1 and 2): an optional header, key/value items and a footer. Known keys become
// General and Audio fields, the others General fields of their own name, cover items Image streams.
#pragma once

#include "framework/File__Analyze.h"

#include <string>

namespace orbicle {

class File_ApeTag : public File__Analyze {
protected:
    void Read_File_Header() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Header_Fields();

    std::string Key;     // of the current item, as written
    bool Binary = false; // the current item's binary flag
    bool Footer = false; // the current element is the footer
};

} // namespace orbicle
