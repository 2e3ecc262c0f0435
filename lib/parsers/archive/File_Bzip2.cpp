/*
 * Names a bzip2 stream in the General stream after its four-byte start has been checked and the
 * rest of the file skipped.
 */
#include "parsers/archive/File_Bzip2.h"

#include "parsers/archive/Whole_File_Skip.h"

#include <cstring>

namespace orbicle {

File_Bzip2::File_Bzip2() {
    Parser_Label = "Bzip2";
}

bool File_Bzip2::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // The digit is compared as a character: "BZh9" passes, while "BZh0" goes on to the reject.
    if (std::memcmp(bytes, "BZh", 3) == 0 && bytes[3] >= '1' && bytes[3] <= '9') return true;
    Reject_Parser("Bzip2");
    return false;
}

void File_Bzip2::Parse_Whole_Buffer() {
    if (Consume_When_Accepted(*this)) return;
    Skip_Bytes(2, "Magic");
    Skip_Rest_Of_File(*this);
    if (!Is_Element_Usable()) return;
    Accept_Parser("Bzip2");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"BZip2");
    Request_Finish("Bzip2");
}

} // namespace orbicle
