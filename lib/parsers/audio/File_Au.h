// File_Au: the header of AU sound files (".snd": data offset, data size, sample format, sampling rate, channels,
// then an annotation), described without reading the audio. File_Amv: AMV files are not described; the parser
// refuses every input.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Au : public File__Analyze {
public:
    File_Au();

    bool Test_File_Header() override;
    void Read_File_Header() override;
};

class File_Amv : public File__Analyze {
public:
    File_Amv();

    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
