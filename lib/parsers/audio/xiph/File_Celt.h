// File_Celt: the CELT identification header and the comment packet after it, one packet per buffer (Ogg).
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Celt : public File__Analyze {
public:
    File_Celt();

    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Parse_Identification();
    void Parse_Comment();

    bool Identification_Done = false;
};

} // namespace orbicle
