// File_OtherText: text subtitle and caption formats recognised from their first lines (SubStation Alpha and
// Advanced SubStation Alpha scripts, Adobe encore DVD lists, AQTitle, Captions 32, Captions Inc, Cheeta lists, CPC
// captioning, SAMI). Only the format is reported; no caption, time or style is read.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_OtherText : public File__Analyze {
public:
    File_OtherText();
    ~File_OtherText() override;

    void Parse_Whole_Buffer() override;

private:
    bool Examined = false; // the first lines were looked at: the rest of the input is passed over
};

} // namespace orbicle
