// File_Nut: NUT files. The file id string is checked and General "Format" filled; the startcode packets (main
// header with its frame-code table, stream headers, syncpoints, index, info) are walked for the trace only; from
// the first packet position that does not begin with 'N', the rest of the file is one "Frame" element.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Nut : public File__Analyze {
public:
    File_Nut();

protected:
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Main_Header();
    void Read_Stream_Header();
};

} // namespace orbicle
