// File_AfdBarData: the active format description (which part of the coded picture holds the useful image) and
// the bar data (the extent of letterbox or pillarbox bars) that video streams carry beside their pictures: the
// ATSC A/53 forms of MPEG-2 user data and AVC/HEVC registered user data, and the SMPTE ST 2016-3 form of ancillary
// data. It describes the active format in its Video stream 0, which its creator imports.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_AfdBarData : public File__Analyze {
public:
    // The values of one payload; all ones: absent.
    struct Afd_Values {
        std::uint16_t Top_Bar_End = 0xFFFF;      // line
        std::uint16_t Bottom_Bar_Start = 0xFFFF; // line
        std::uint16_t Left_Bar_End = 0xFFFF;     // pixel
        std::uint16_t Right_Bar_Start = 0xFFFF;  // pixel
        std::uint8_t Active_Format = 0xFF;
        std::uint8_t Aspect_Ratio = 0xFF; // 0 4:3, 1 16:9
    };

    File_AfdBarData();
    ~File_AfdBarData() override;

    // ---- Set by the creator before the first payload ----
    std::uint32_t Format_Kind = 0; // 1 A/53 AFD, 2 A/53 bar data, 3 SMPTE ST 2016-3; any other kind is skipped
    // 0 for a 4:3 picture, 1 for a 16:9 picture, 255 otherwise or unknown; used when the payload gives no ratio.
    std::uint8_t Frame_Aspect_Class = 255;

    // ---- State, readable by the tests ----
    Afd_Values Current; // the payload being read
    Afd_Values Last;    // the last usable payload

    // ---- Overrides ----
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;

private:
    bool Read_Active_Format();
    bool Read_Bar_Data();
};

} // namespace orbicle
