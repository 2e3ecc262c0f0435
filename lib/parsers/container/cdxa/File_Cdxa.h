// File_Cdxa: RIFF "CDXA" files, raw CD-ROM XA mode 2 sectors of 2352 bytes behind a 44-byte RIFF header. The user
// data of every sector, as one stream, goes to an inner analysis that detects its format as it would a file's;
// the inner streams become this file's, its format "CDXA/" and the inner one.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

#include <memory>

namespace orbicle {

class File_Cdxa : public File__Analyze {
public:
    File_Cdxa();
    ~File_Cdxa() override;

    bool Test_File_Header() override;
    void Read_File_Header() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Conclude_Streams() override;

    // The analysis of the sectors' user data; null until the header is read.
    std::unique_ptr<Nested_Analysis> Inner_Analysis;
};

} // namespace orbicle
