// CELT in Ogg: the 60-byte "CELT    " header of the reference encoder and its comment packet.
#include "parsers/audio/xiph/File_Celt.h"

#include "parsers/audio/xiph/Xiph_Comment_Packet.h"

namespace orbicle {

// Treats each buffer as one element and reads at most two packets: the identification header
// first, then the comment packet. Identification_Done is the state that moves control from one to
// the other, and it is set only after a usable header. The comment step fills the audio stream
// that the header step made sure exists, so the order matters. After the comment packet the parser
// asks to finish, without reading audio.
File_Celt::File_Celt() {
    Parser_Label = "CELT";
    Blocks_Are_Whole = true;
}

void File_Celt::Read_Element_Header() {
    Set_Header_Code_Named(0, "CELT");
    Set_Header_Size(Element_Data_Size);
}

void File_Celt::Read_Element_Payload() {
    if (!Identification_Done)
        Parse_Identification();
    else
        Parse_Comment();
}

void File_Celt::Parse_Identification() {
    Label_Element("Identification");
    vosk::WideString version;
    std::uint32_t rate = 0, channels = 0;
    Skip_Text_UTF8(8, "celt_codec_id");
    Read_Text_Local(20, version, "celt_version");
    const std::size_t nul = version.find(u'\0');
    // The 20-byte field is padded with zeros. The test for npos is needed because resizing to npos
    // would throw.
    if (nul != std::u16string::npos) version.resize(nul);
    Skip_UInt32_LE("celt_version_id");
    Skip_UInt32_LE("header_size");
    Read_UInt32_LE(rate, "rate");
    Read_UInt32_LE(channels, "nb_channels");
    Skip_UInt32_LE("frame_size");
    Skip_UInt32_LE("overlap");
    Skip_UInt32_LE("bytes_per_packet");
    Skip_UInt32_LE("extra_headers");
    // A damaged header leaves Identification_Done false, so the next packet is tried as
    // identification again.
    if (!Is_Element_Usable()) return;

    Accept_Parser("CELT");
    // A stream that already exists is reused, so stream 0 is the one filled either way.
    if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"CELT");
    Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", u"CELT");
    // Without a version text the rate and channel count are not reported, though the format still
    // is.
    if (!version.empty()) {
        Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate", rate);
        Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "Channel(s)", channels);
    }
    Identification_Done = true;
}

// The encoder names itself "CELT <version> (bitstream <n>)"; any other text is a comment.
void File_Celt::Parse_Comment() {
    Label_Element("Comment?");
    Read_Xiph_Comment_Packet(*this, true, [this](const vosk::WideString& value) {
        // "CELT " has five characters, so shorter values cannot match. The match may begin
        // anywhere in the value.
        const std::size_t at = value.size() > 4 ? value.find(u"CELT ") : std::u16string::npos;
        if (at != std::u16string::npos) {
            const std::size_t from = at + 5;
            const std::size_t end = value.find(u" (", from);
            vosk::WideString version;
            // For "CELT 0.7.1 (bitstream 9)", from is 5 and end is 10, so 5 characters are taken:
            // "0.7.1". Without " (" the version runs to the end of the value.
            version.assign(value, from, end == std::u16string::npos ? std::u16string::npos : end - from);
            vosk::WideString library(u"CELT ");
            library += version;
            Fill_Field_By_Name(StreamKind::Audio, 0, "Encoded_Library", library);
            Fill_Field_By_Name(StreamKind::Audio, 0, "Encoded_Library_Name", u"CELT");
            Fill_Field_By_Name(StreamKind::Audio, 0, "Encoded_Library_Version", version);
        } else if (!value.empty()) {
            Fill_Field_By_Name(StreamKind::Audio, 0, "Comment", value);
        }
    });
    Request_Finish("CELT");
}

} // namespace orbicle
