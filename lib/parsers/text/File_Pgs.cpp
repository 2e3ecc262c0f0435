/*
 * Passes over each buffer without reading it, accepts the format on the first one and asks to
 * finish; the one text stream described carries fixed values.
 */
#include "parsers/text/File_Pgs.h"

namespace orbicle {

File_Pgs::File_Pgs() = default;

File_Pgs::~File_Pgs() = default;

void File_Pgs::Parse_Whole_Buffer() {
    Skip_Bytes(Getter_Bytes_Left(), "PGS data");
    if (!Is_Accepted()) {
        Accept_Parser("PGS");
        Request_Finish();
    }
}

void File_Pgs::Populate_Streams() {
    const std::uint64_t position = Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, position, "Format", u"PGS");
    Fill_Field_By_Name(StreamKind::Text, position, "Codec", u"PGS");
}

} // namespace orbicle
