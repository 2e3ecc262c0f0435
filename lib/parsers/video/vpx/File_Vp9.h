// File_Vp9: VP9 frames as a container hands them over, one per buffer, and the track's configuration: the MP4
// VPCodecConfigurationRecord ("vpcC") or the Matroska feature list. The uncompressed header of the first frame gives
// profile, bit depth, colour and size; nothing is decoded.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Vp9 : public File__Analyze {
public:
    File_Vp9();

    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Parse_Config_Record() override;

    // The configuration is an MP4 VPCodecConfigurationRecord (else a Matroska feature list).
    bool Config_Is_Record = false;

private:
    void Parse_Record();
    void Parse_Features();
};

// The VP9 color_space code (0 to 7) as an ITU-T H.273 matrix_coefficients code; 0 is RGB.
std::uint8_t Get_Vp9_Matrix_Code(std::uint8_t color_space);

} // namespace orbicle
