// File_Theora: Theora video, described from the identification header (the first packet of its stream); the later
// header packets only end the parsing.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Theora : public File__Analyze {
public:
    File_Theora();

    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // The frames up to the end of the page that has this granule position (No_Value before the identification
    // header).
    std::uint64_t Frames_At_Granule(std::uint64_t granule) const;

    // Of the identification header.
    std::uint32_t Frame_Rate_Numerator = 0;
    std::uint32_t Frame_Rate_Denominator = 0;

private:
    std::uint32_t Version = 0;
    std::uint8_t Granule_Shift = 0;

    void Parse_Identification();
};

} // namespace orbicle
