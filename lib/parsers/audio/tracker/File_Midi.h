// File_Midi: MIDI files are not described; the parser refuses every input.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Midi : public File__Analyze {
public:
    File_Midi();

    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
