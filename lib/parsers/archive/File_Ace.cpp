/*
 * Names an ACE archive from a signature that can stand in either of two places. Test_File_Header
 * finds it or rules the format out, and Parse_Whole_Buffer locates it again to know how much to
 * skip before it fills the format.
 */
#include "parsers/archive/File_Ace.h"

#include "parsers/archive/Whole_File_Skip.h"

#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint64_t Signature_Size = 7;
// The signature follows the block header (CRC, size, type, flags) of the archive's main header.
constexpr std::uint64_t Block_Header_Size = 7;

bool Signature_At(const std::uint8_t* bytes) {
    return std::memcmp(bytes, "**ACE**", Signature_Size) == 0;
}

} // namespace

File_Ace::File_Ace() {
    Parser_Label = "Ace";
}

bool File_Ace::Test_File_Header() {
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    if (held < Signature_Size) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if (Signature_At(bytes)) return true;
    // The second place needs 7 + 7 = 14 bytes. With 10 held, a file of exactly 10 bytes is
    // rejected, while a longer one, or one of unknown size, stays undecided.
    if (held < Block_Header_Size + Signature_Size) {
        // A longer file may still carry the signature after its block header.
        if (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size) return false;
    } else if (Signature_At(bytes + Block_Header_Size)) {
        return true;
    }
    Reject_Parser("Ace");
    return false;
}

void File_Ace::Parse_Whole_Buffer() {
    if (Consume_When_Accepted(*this)) return;
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    if (held < Signature_Size) {
        Mark_Element_Waiting();
        return;
    }
    // No signature at the cursor is taken to mean the block header layout, so this relies on
    // Test_File_Header having matched.
    const std::uint64_t header = Signature_At(Buffer_Data + Buffer_Cursor) ? 0 : Block_Header_Size;
    if (header) Skip_Bytes(header, "Block header");
    Skip_Bytes(Signature_Size, "Magic");
    Skip_Rest_Of_File(*this);
    if (!Is_Element_Usable()) return;
    Accept_Parser("Ace");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ACE");
    Request_Finish("Ace");
}

} // namespace orbicle
