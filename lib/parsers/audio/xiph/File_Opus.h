// File_Opus: the Opus identification header and the table of contents of the first audio packet. Ogg and Matroska
// hand the header with its "OpusHead" text and little-endian fields; MP4 ("dOps") and IAMF hand it without the text
// and with big-endian fields.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Opus : public File__Analyze {
public:
    File_Opus();

    // Set by creators before the first buffer.
    bool Mp4_Form = false;  // no "OpusHead" text; 16- and 32-bit fields big-endian
    bool Iamf_Form = false; // as the MP4 form; mapping family 0 only, the channels are IAMF's, packets go on

    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Parse_Identification();
    void Parse_Packet();

    bool Identification_Done = false;
};

} // namespace orbicle
