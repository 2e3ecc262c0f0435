// File_ProRes: Apple ProRes frames (SMPTE RDD 36) and the frame atom of ProRes RAW, one whole frame per buffer as a
// container hands them over. The frame header and the picture headers with their slice index tables are walked;
// the first consistent frame describes the stream. The track's configuration may carry a colour-range atom ("ACLR").
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_ProRes : public File__Analyze {
public:
    File_ProRes();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Parse_Config_Record() override;
};

// The position (1 to 8) of a ProRes profile name ("422 Proxy" ... "RAW HQ") compared byte for byte; 0 for none.
unsigned Get_ProRes_Profile_Index(const std::string& name);
// The name at index 0 to 7 (the position minus one).
const char* Get_ProRes_Profile_Name(unsigned index);

} // namespace orbicle
