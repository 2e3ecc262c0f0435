// File_Eia608: closed captions of CEA/EIA-608 (line 21 byte pairs with odd parity), as carried by DV closed-caption
// packs, caption distribution packets and caption files.
//
// This parser recognises a caption stream and names its service: a stream whose pairs carry caption data (any
// pair other than the null pair 0x80 0x80) is accepted and described as one Text stream "EIA-608" whose "ID" is
// the caption channel of the first control code: CC1 or CC2 in field 1, CC3 or CC4 in field 2. It does not
// decode the caption text.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Eia608 : public File__Analyze {
public:
    File_Eia608();

    // Which line 21 field the pairs come from: 0 field 1, 1 field 2; 255 not given (taken as field 1).
    std::uint8_t Caption_Field_Selector = 255;

    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Populate_Streams() override;

private:
    // Data channel (0 or 1) of the first control code, 255 before one is seen.
    std::uint8_t Data_Channel = 255;
};

} // namespace orbicle
