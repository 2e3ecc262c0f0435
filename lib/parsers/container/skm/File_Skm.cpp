// SKM: the signature, then tags: previous tag size, type, body length, time stamp, stream id (big-endian, 15 bytes)
// and the body. The parser stays synchronised on the 00 00 01 start codes that begin each body.
#include "parsers/container/skm/File_Skm.h"

#include "parsers/shared/Stream_Parsers.h"

#include <cstring>

namespace orbicle {

// Checks and skips the signature, then reads tags one by one, giving each body to a new MPEG-4
// Visual parser and asking to finish after it. Conclude_Streams later closes the parser still held
// and imports its streams. Without such a parser the container format is still reported and the
// bodies are passed over.
File_Skm::File_Skm() {
    Parser_Label = "SKM";
    Must_Synchronise = true;
}

File_Skm::~File_Skm() = default;

bool File_Skm::Test_File_Header() {
    if (Buffer_Length < Buffer_Cursor + 5) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "DMSKM", 5) == 0) return true;
    Reject_Parser("SKM");
    return false;
}

void File_Skm::Read_File_Header() {
    Skip_Bytes(5, "Signature");
    if (!Is_Element_Usable()) return;
    Accept_Parser("SKM");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"SKM", false);
}

bool File_Skm::Find_Sync() {
    return Find_Start_Code(false);
}

// False means too few bytes to decide. A wrong start code is told through In_Sync, with true
// returned.
bool File_Skm::Check_Sync() {
    if (Buffer_Length < Buffer_Cursor + 3) return false;
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    if (b[0] != 0x00 || b[1] != 0x00 || b[2] != 0x01) In_Sync = false;
    return true;
}

void File_Skm::Read_Element_Header() {
    std::uint32_t body_length = 0;
    std::uint8_t type = 0;
    Skip_UInt32_BE("PreviousTagSize");
    // A source can end with a previous tag size and no tag behind it. With 4 bytes at offset 996
    // of a 1000-byte source, 996 + 4 is not below 1000, so type and length stay 0.
    if (Getter_Bytes_Left() != 0 || Source_Size == No_Value || Source_Offset + Buffer_Cursor + 4 < Source_Size) {
        Read_UInt8(type, "Type");
        Read_UInt24_BE(body_length, "BodyLength");
        Skip_UInt24_BE("Timestamp_Base");
        Skip_UInt8("Timestamp_Extended");
        Skip_UInt24_BE("StreamID");
    }
    if (!Is_Element_Usable()) return;
    static const char Hex[] = "0123456789ABCDEF";
    const char name[3] = {Hex[type >> 4], Hex[type & 0x0F], 0};
    Set_Header_Code_Named(type, name);
    // The size covers the header too: 15 bytes read and a body of 100 give 115.
    Set_Header_Size(Element_Read_Offset + body_length);
}

void File_Skm::Read_Element_Payload() {
    Video_Parser = Make_Mpeg4v_Parser(true);
    const std::uint64_t left = Getter_Bytes_Left();
    if (Video_Parser) {
        Start_Sub_Parser(Video_Parser.get());
        Init_Mpeg4v_For_Frame_Input(*Video_Parser);
        Feed_Sub_Parser(Video_Parser.get(), Getter_Position(), left);
    }
    // Moves past the body by hand, as nothing else here does when there is no parser.
    if (left != 0) Element_Read_Offset += left;
    Request_Finish();
}

void File_Skm::Conclude_Streams() {
    if (!Video_Parser) return;
    Finish_Sub_Parser(Video_Parser.get());
    Import_All_Streams(*Video_Parser);
}

} // namespace orbicle
