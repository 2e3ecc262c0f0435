// File_Theora: Theora video, described from the identification header (the first packet of its stream); the later
// header packets only end the parsing.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Theora : public File__Analyze {
public:
    File_Theora();

    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Parse_Identification();
};

} // namespace orbicle
