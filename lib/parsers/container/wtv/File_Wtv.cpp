// WTV file header: the class identifier, the sub-class identifier, unknown words and the file length in the
// format's own units.
#include "parsers/container/wtv/File_Wtv.h"

#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint8_t Wtv_Class_Id[16] = {0xB7, 0xD8, 0x00, 0x20, 0x37, 0x49, 0xDA, 0x11,
                                           0xA6, 0x4E, 0x00, 0x07, 0xE9, 0x5E, 0xAD, 0x8D};

} // namespace

File_Wtv::File_Wtv() {
    Parser_Label = "Wtv";
}

bool File_Wtv::Test_File_Header() {
    if (Buffer_Length < Buffer_Cursor + 16) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, Wtv_Class_Id, 16) != 0) {
        Reject_Parser();
        return false;
    }
    Accept_Parser();
    return true;
}

void File_Wtv::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"WTV", false);
}

void File_Wtv::Read_File_Header() {
    Skip_Guid("WTV classId");
    Skip_Guid("WTV subClassId");
    for (int k = 0; k < 14; ++k)
        Skip_UInt32_LE("Unknown");
    Skip_UInt32_LE("File lenght in meta units");
    Run_Finishing();
}

} // namespace orbicle
