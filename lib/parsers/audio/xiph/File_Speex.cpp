// Speex (the Speex manual, "Ogg file format": the 80-byte header and the comment packet).
#include "parsers/audio/xiph/File_Speex.h"

#include "parsers/audio/xiph/Xiph_Comment_Packet.h"

namespace orbicle {

namespace {

// The text of a fixed-size field up to its first zero byte.
void Speex_Cut_At_Nul(vosk::WideString& text) {
    const std::size_t nul = text.find(u'\0');
    // Resizing to npos would throw, so a text that fills its whole field is left as it is.
    if (nul != std::u16string::npos) text.resize(nul);
}

} // namespace

File_Speex::File_Speex() {
    Parser_Label = "Speex";
    // Goes with Read_Element_Header, which makes the whole buffer a single element: one packet,
    // one element.
    Blocks_Are_Whole = true;
}

void File_Speex::Read_Element_Header() {
    Set_Header_Code_Named(0, "Speex");
    Set_Header_Size(Element_Data_Size);
}

void File_Speex::Read_Element_Payload() {
    // The first packet is the header and the next the comment; the flag changes only once a usable
    // header has been read.
    if (!Identification_Done)
        Parse_Identification();
    else
        Parse_Comment();
}

void File_Speex::Parse_Identification() {
    Label_Element("Identification");
    vosk::WideString version;
    std::uint32_t version_id = 0, header_size = 0, rate = 0, channels = 0, bitrate = 0, vbr = 0;
    Skip_Text_UTF8(8, "speex_string");
    Read_Text_UTF8(20, version, "speex_version");
    Speex_Cut_At_Nul(version);
    Read_UInt32_LE(version_id, "Speex_version_id");
    // The layout below is read only for version id 1. With another id the remaining bytes stay
    // unread and just the format and codec are filled. The 13 four-byte values, this id included,
    // follow 28 text bytes: 28 + 52 = 80.
    if (version_id == 1) {
        Read_UInt32_LE(header_size, "header_size");
        Read_UInt32_LE(rate, "rate");
        Skip_UInt32_LE("mode");
        Skip_UInt32_LE("mode_bitstream_version");
        Read_UInt32_LE(channels, "nb_channels");
        Read_UInt32_LE(bitrate, "bitrate");
        Skip_UInt32_LE("frame_size");
        Read_UInt32_LE(vbr, "vbr");
        Skip_UInt32_LE("frames_per_packet");
        Skip_UInt32_LE("extra_headers");
        Skip_UInt32_LE("reserved1");
        Skip_UInt32_LE("reserved2");
        // Bytes beyond the known fields are skipped only if the header calls itself shorter than
        // the packet.
        if (header_size < Element_Data_Size && Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    }
    // Leaving here keeps Identification_Done false, so the next packet is tried as a header again.
    if (!Is_Element_Usable()) return;

    Accept_Parser("Speex");
    // Creates a stream only if there is none yet, so that the fills below have stream 0 to write
    // to.
    if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"Speex");
    Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", u"Speex");
    if (version_id == 1) {
        if (!version.empty()) Fill_Field_By_Name(StreamKind::Audio, 0, "Encoded_Library", version);
        Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate", rate);
        Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "Channel(s)", channels);
        // All bits set is -1 in a signed field, meaning no bit rate was given, so nothing is
        // filled.
        if (bitrate != 0xFFFFFFFF) Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "BitRate", bitrate);
        // Any nonzero value counts as variable.
        Fill_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode", vbr ? u"VBR" : u"CBR");
    }
    Identification_Done = true;
}

void File_Speex::Parse_Comment() {
    Label_Element("Comment?");
    Read_Xiph_Comment_Packet(*this, false, [this](const vosk::WideString& value) {
        if (!value.empty()) Fill_Field_By_Name(StreamKind::Audio, 0, "Comment", value);
    });
    // The comment packet is the last one needed; audio packets are not read.
    Request_Finish("Speex");
}

} // namespace orbicle
