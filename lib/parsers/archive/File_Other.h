// File_Other: about fifty formats the library does not parse (module music, console ROMs, old archive and
// compression formats, a few audio, video and subtitle formats), named from bytes at fixed places near the start
// of the file. The registry tries it after the dedicated parsers of those formats.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Other : public File__Analyze {
public:
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
