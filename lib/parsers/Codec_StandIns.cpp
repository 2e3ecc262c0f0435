/*
 * Takes each element as one whole packet, describes the stream on the first one only, and skips
 * whatever payload is left in each.
 */
#include "parsers/Codec_StandIns.h"

#include <string>

namespace orbicle {

Codec_StandIn::Codec_StandIn(StreamKind kind, const char16_t* format) : Kind(kind), Format(format) {
    Blocks_Are_Whole = true;
}

void Codec_StandIn::Read_Element_Header() {
    Set_Header_Code_Named(0, "Packet");
    Set_Header_Size(Element_Data_Size);
}

void Codec_StandIn::Read_Element_Payload() {
    ++Packets_Seen;
    if (Packets_Seen == 1) {
        Accept_Parser();
        // A stream of this kind that already exists is reused.
        if (Count_Streams(Kind) == 0) Create_Stream(Kind);
        Fill_Field_By_Name(Kind, 0, "Format", Format);
        Read_First_Packet();
        Run_Fill();
    }
    Skip_Bytes(Getter_Bytes_Left(), "Data");
}

} // namespace orbicle
