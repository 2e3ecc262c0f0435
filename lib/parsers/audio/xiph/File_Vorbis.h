// File_Vorbis: the Vorbis identification header (channels, rate, bit rates) and the setup header, walked through
// its codebooks and time-domain transforms as far as the first floor type. Ogg and Matroska hand one packet per
// buffer; the comment header goes to the Vorbis comment parser instead.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Vorbis : public File__Analyze {
public:
    File_Vorbis();

    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Parse_Identification();
    void Parse_Setup();
    // One codebook inside the bit window; false when the packet cannot be read further.
    bool Parse_Codebook();
};

} // namespace orbicle
