/*
 * Splits a Lyrics3 tag into its parts and turns the known ones into General and Text fields. The
 * version 1 parser takes the tag in one go, once all of it is held. The version 2 parser goes
 * element by element: the file header takes the signature off TotalSize, each element header takes
 * its own size off it, and the last 15 bytes or fewer become the footer that ends the parse.
 */
#include "parsers/tag/File_Lyrics3.h"

namespace orbicle {

namespace {
constexpr std::uint64_t Signature_Size = 11; // "LYRICSBEGIN"
constexpr std::uint64_t End_Size = 9;        // "LYRICSEND" or "LYRICS200"
constexpr std::uint64_t Footer_Size = 15;    // six-digit size and "LYRICS200"
constexpr std::uint64_t Field_Header_Size = 8;

// Packs three characters with the first one highest, so "IND" becomes 0x494E44 and can stand as a
// case label. The step through uint8_t keeps a negative char from setting the upper bits.
constexpr std::uint32_t Field_Id(const char (&id)[4]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2]));
}
} // namespace

void File_Lyrics3::Parse_Whole_Buffer() {
    if (TotalSize == No_Value) TotalSize = Getter_Bytes_Left();
    // The two signatures take 20 bytes. Refusing less keeps the lyrics length below from wrapping;
    // a tag of exactly 20 bytes has lyrics of length 0.
    if (TotalSize < Signature_Size + End_Size) {
        Reject_Parser("Lyrics3");
        return;
    }
    if (Getter_Bytes_Left() < TotalSize) return Mark_Element_Waiting();

    Push_Element_Named("Lyrics3");
    Skip_Text_Local(Signature_Size, "Signature");
    Skip_Text_Local(TotalSize - Signature_Size - End_Size, "Lyrics");
    Skip_Text_Local(End_Size, "Signature");
    Pop_Element();

    Accept_Parser("Lyrics3");
    Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, 0, "Codec", u"Lyrics3");
    Request_Finish("Lyrics3");
}

void File_Lyrics3v2::Read_File_Header() {
    if (TotalSize == No_Value) TotalSize = Getter_Bytes_Left();
    Skip_Text_Local(Signature_Size, "Signature");
    if (!Is_Element_Usable()) return;
    Accept_Parser("Lyrics3v2");
    TotalSize = TotalSize > Signature_Size ? TotalSize - Signature_Size : 0;
}

void File_Lyrics3v2::Read_Element_Header() {
    if (TotalSize <= Footer_Size) {
        Footer = true;
        Set_Header_Code_Named(0, "File Footer");
        Set_Header_Size(TotalSize);
        TotalSize = 0;
        return;
    }
    Footer = false;
    std::uint32_t id = 0;
    vosk::WideString size_text;
    Read_CharCode3(id, "Field");
    Read_Text_Local(5, size_text, "Size");
    if (!Is_Element_Usable()) return;
    // The written size leaves out the 8 header bytes. With 28 bytes left and a size of "00005",
    // the element is 13 bytes and 15 remain, which the next call takes as the footer.
    std::uint64_t size = size_text.Parse_Int64u() + Field_Header_Size;
    // The footer stays an element of its own, whatever a field claims.
    if (TotalSize - Footer_Size < size) size = TotalSize - Footer_Size;
    vosk::WideString name;
    name.Format_Code3(id);
    Set_Header_Code_Named_Wide(id, name);
    Set_Header_Size(size);
    TotalSize -= size;
}

void File_Lyrics3v2::Read_Element_Payload() {
    // Reads the whole payload as one text; with a null field the value is read under its label and
    // fills nothing.
    const auto fill = [this](const char* label, const char* field) {
        Label_Element(label);
        vosk::WideString value;
        Read_Text_Local(Getter_Bytes_Left(), value, "Value");
        if (field) Fill_Field_By_Name(StreamKind::General, 0, field, value);
    };
    if (Footer) {
        Skip_Text_Local(6, "Size");
        Skip_Text_Local(End_Size, "Signature");
        Request_Finish("Lyrics3v2");
        return;
    }
    switch (Current_Element_Code) {
    case Field_Id("IND"): {
        Label_Element("Indications field");
        static const char* const names[] = {"lyrics present", "timestamp in lyrics",
                                            "inhibits tracks for random selection"};
        for (const char* name : names)
            if (Getter_Bytes_Left() != 0) Skip_UInt8(name);
        while (Getter_Bytes_Left() != 0)
            Skip_UInt8("unknown");
        break;
    }
    case Field_Id("LYR"):
        Label_Element("Lyrics");
        Skip_Text_Local(Getter_Bytes_Left(), "Value");
        // A second LYR field reuses the text stream. The lyrics themselves are skipped, so just
        // the codec is filled.
        if (Count_Streams(StreamKind::Text) == 0) Create_Stream(StreamKind::Text);
        Fill_Field_By_Name(StreamKind::Text, 0, "Codec", u"Lyrics3v2");
        break;
    case Field_Id("INF"):
        fill("Additional information", "Comment");
        break;
    case Field_Id("AUT"):
        fill("Lyrics Author Name", nullptr);
        break;
    case Field_Id("EAL"):
        fill("Extended Album name", "Album");
        break;
    case Field_Id("EAR"):
        fill("Extended Artist name", "Performer");
        break;
    case Field_Id("ETT"):
        fill("Extended Track Title", "Title");
        break;
    case Field_Id("IMG"):
        fill("Image location", nullptr);
        break;
    case Field_Id("CRC"):
        fill("CRC", nullptr);
        break;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    }
}

} // namespace orbicle
