// File_Cmml: the identification header and the head of a CMML stream carried in Ogg (its title).
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Cmml : public File__Analyze {
public:
    File_Cmml();
    ~File_Cmml() override;

    void Read_Element_Header() override;
    void Read_Element_Payload() override;
};

} // namespace orbicle
