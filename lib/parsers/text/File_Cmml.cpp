/*
 * Reads a CMML stream one packet at a time, with the accepted state deciding how a packet is read.
 * Until acceptance a packet is taken as the binary identification header, which creates the Text
 * stream; after that, packets are read as UTF-8 text and searched for a title and for the first
 * clip, which ends the parsing.
 */
#include "parsers/text/File_Cmml.h"

#include "WideString.h"

namespace orbicle {

File_Cmml::File_Cmml() {
    Parser_Label = "CMML";
    Blocks_Are_Whole = true;
}

File_Cmml::~File_Cmml() = default;

// One Ogg packet per element.
void File_Cmml::Read_Element_Header() {
    Set_Header_Code_Named(0, "Cmml");
    Set_Header_Size(Element_Data_Size);
}

void File_Cmml::Read_Element_Payload() {
    if (!Is_Accepted()) {
        Label_Element("Identification");
        Skip_Bytes(8, "Signature");
        Skip_UInt16_LE("version major");
        Skip_UInt16_LE("version minor");
        Skip_UInt64_LE("granule rate numerator");
        Skip_UInt64_LE("granule rate denominator");
        Skip_UInt8("granule shift");
        // The fields above take 8 + 2 + 2 + 8 + 8 + 1 = 29 bytes, and the stream is created only
        // once they have been read.
        if (!Is_Element_Usable()) return;
        Accept_Parser("CMML");
        const std::uint64_t position = Create_Stream(StreamKind::Text);
        Fill_Field_By_Name(StreamKind::Text, position, "Format", u"CMML");
        Fill_Field_By_Name(StreamKind::Text, position, "Codec", u"CMML");
        return;
    }

    Label_Element("Configuration");
    vosk::WideString text;
    Read_Text_UTF8(Getter_Bytes_Left(), text, "Data");
    if (!Is_Element_Usable()) return;
    const vosk::WideString head = text.Extract_Between(u"<head>", u"</head>");
    if (!head.empty()) {
        const vosk::WideString title = head.Extract_Between(u"<title>", u"</title>");
        if (!title.empty()) Fill_Field_By_Name(StreamKind::Text, 0, "Title", title);
    }
    // Clips follow the head, so nothing more is wanted after the first one.
    if (text.size() > 4 && text.find(u"<clip") != vosk::WideString::npos) Request_Finish("CMML");
}

} // namespace orbicle
