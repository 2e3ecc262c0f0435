// CEA/EIA-608 caption byte pairs (ANSI/CTA-608-E).
#include "parsers/text/File_Eia608.h"

namespace orbicle {

namespace {

// Each byte carries 7 data bits and an odd parity bit.
bool Has_Odd_Parity(std::uint8_t byte) {
    return (__builtin_popcount(byte) & 1) != 0;
}

} // namespace

File_Eia608::File_Eia608() {
    Parser_Label = "EIA-608";
}

// One element per byte pair.
void File_Eia608::Read_Element_Header() {
    Set_Header_Code(0);
    Set_Header_Size(Element_Data_Size < 2 ? Element_Data_Size : 2);
}

void File_Eia608::Read_Element_Payload() {
    if (Element_Data_Size < 2) {
        Skip_Bytes(Element_Data_Size, "Unknown");
        return;
    }
    const std::uint8_t* pair = Buffer_Data + Buffer_Cursor;
    Skip_UInt8("cc_data_1");
    Skip_UInt8("cc_data_2");
    if (!Has_Odd_Parity(pair[0]) || !Has_Odd_Parity(pair[1])) return;
    const std::uint8_t first = pair[0] & 0x7F;
    const std::uint8_t second = pair[1] & 0x7F;
    if (first == 0 && second == 0) return; // padding

    // Control codes 0x10-0x1F name their data channel in bit 3 of the first byte.
    if (Data_Channel == 255 && first >= 0x10 && first <= 0x1F) Data_Channel = (first & 0x08) ? 1 : 0;
    Accept_Parser();
}

void File_Eia608::Populate_Streams() {
    const std::uint64_t position = Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, position, "Format", u"EIA-608");
    const unsigned field = Caption_Field_Selector == 1 ? 1 : 0;
    const unsigned channel = field * 2 + (Data_Channel == 1 ? 1 : 0) + 1;
    vosk::WideString id = u"CC";
    id.push_back(static_cast<char16_t>(u'0' + channel));
    Fill_Field_By_Name(StreamKind::Text, position, "ID", id);
}

} // namespace orbicle
