/*
 * Names a gzip file by its first two bytes: the header test returns false without rejecting while
 * fewer than two are held and rejects on a mismatch, and the parse accepts and fills its two
 * fields once the skip to the end leaves the element usable.
 */
#include "parsers/archive/File_Gzip.h"

#include "parsers/archive/Whole_File_Skip.h"

#include <cstring>

namespace orbicle {

File_Gzip::File_Gzip() {
    Parser_Label = "Gzip";
}

bool File_Gzip::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < 2) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if (bytes[0] == 0x1F && bytes[1] == 0x8B) return true;
    Reject_Parser("Gzip");
    return false;
}

void File_Gzip::Parse_Whole_Buffer() {
    if (Consume_When_Accepted(*this)) return;
    Skip_UInt16_BE("IDentification");
    Skip_UInt8("Compression Method");
    Skip_UInt8("FLaGs");
    Skip_UInt32_LE("Modified TIME");
    Skip_Rest_Of_File(*this);
    if (!Is_Element_Usable()) return;
    Accept_Parser("Gzip");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"GZip");
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"deflate");
    Request_Finish("Gzip");
}

} // namespace orbicle
