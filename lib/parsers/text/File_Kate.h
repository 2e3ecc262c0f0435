// File_Kate: the identification header of a Kate stream carried in Ogg (language and category).
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Kate : public File__Analyze {
public:
    File_Kate();
    ~File_Kate() override;

    void Read_Element_Header() override;
    void Read_Element_Payload() override;
};

} // namespace orbicle
