/*
 * Passes over each buffer unread, accepts on the first one and asks to finish, then describes one
 * text stream with fixed values.
 */
#include "parsers/text/File_Rle.h"

#include <algorithm>

namespace orbicle {

File_Rle::File_Rle() {
    Parser_Label = "RLE";
}

File_Rle::~File_Rle() = default;

void File_Rle::Parse_Whole_Buffer() {
    // The content is not read: every buffer is passed over whole.
    Element_Read_Offset = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    // Later buffers are still passed over, but accepting and finishing are requested once.
    if (Is_Accepted()) return;
    Accept_Parser("RLE");
    Request_Finish();
}

void File_Rle::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"RLE");
    const std::uint64_t position = Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, position, "Format", u"RLE");
    Fill_Field_By_Name(StreamKind::Text, position, "Codec", u"RLE");
}

} // namespace orbicle
