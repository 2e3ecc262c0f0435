/*
 * Names a 7-Zip archive in the General stream once its signature has matched and the rest of the
 * file has been skipped.
 */
#include "parsers/archive/File_7z.h"

#include "parsers/archive/Whole_File_Skip.h"

#include <cstring>

namespace orbicle {

File_7z::File_7z() {
    Parser_Label = "7-Zip";
}

bool File_7z::Test_File_Header() {
    // Too few bytes give false without Reject_Parser, which leaves the format open; only a real
    // mismatch rejects it.
    if (Buffer_Length - Buffer_Cursor < 6) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if (std::memcmp(bytes, "7z\xBC\xAF\x27\x1C", 6) == 0) return true;
    Reject_Parser("7-Zip");
    return false;
}

void File_7z::Parse_Whole_Buffer() {
    if (Consume_When_Accepted(*this)) return;
    Skip_Bytes(6, "Magic");
    Skip_Rest_Of_File(*this);
    if (!Is_Element_Usable()) return;
    Accept_Parser("7-Zip");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"7-Zip");
    Request_Finish("7-Zip");
}

} // namespace orbicle
