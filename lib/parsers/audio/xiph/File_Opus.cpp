// Opus (RFC 7845 identification header, RFC 6716 table-of-contents byte).
#include "parsers/audio/xiph/File_Opus.h"

#include <string>

namespace orbicle {

namespace {

// Describes an Opus stream from its identification header, then breaks the first audio packet into
// its table-of-contents byte and frames for the trace. Identification_Done sends the first element
// to one step and later ones to the other. Mp4_Form and Iamf_Form choose the byte order and
// whether the codec text is expected, so they must be set before the first element. The tables
// here turn channel counts and packet codes into text. Outside IAMF, parsing asks to finish after
// one audio packet.
struct Opus_Layout {
    const char16_t* Positions;
    const char16_t* Positions_String2;
    const char16_t* Layout;
};

// Vorbis channel order of mapping family 1 (RFC 7845 section 5.1.1.2), by channel count 1 to 8.
constexpr Opus_Layout Opus_Layouts[8] = {
    {u"Front: C", u"1/0/0", u"M"},
    {u"Front: L R", u"2/0/0", u"L R"},
    {u"Front: L C R", u"3/0/0", u"L C R"},
    {u"Front: L R,   Rear: L R", u"2/0/2", u"L R BL BR"},
    {u"Front: L C R, Back: L R", u"3/0/2", u"L C R BL BR"},
    {u"Front: L C R, Back: L R, LFE", u"3/0/2.1", u"L C R BL BR LFE"},
    {u"Front: L C R, Side: L R, Back: C, LFE", u"3/2/1.1", u"L C R SL SR BC LFE"},
    {u"Front: L C R, Side: L R, Back: L R, LFE", u"3/2/2.1", u"L C R SL SR BL BR LFE"},
};

// Indexed by the 2-bit code of the packet's first byte, so four entries cover every value.
constexpr const char* Opus_Frame_Count_Codes[4] = {
    "1 frame in the packet", "2 frames in the packet, each with equal compressed size",
    "2 frames in the packet, with different compressed sizes", "an arbitrary number of frames in the packet"};

// RFC 6716 table 2: configurations 0-11 SILK-only, 12-15 Hybrid, 16-31 CELT-only.
std::string Opus_Config_Text(std::uint8_t config) {
    static const char* const bandwidths[] = {"NB", "MB", "WB", "SWB", "FB"};
    const char* mode = nullptr;
    const char* bandwidth = nullptr;
    const char* duration = nullptr;
    // Four durations for each of three bandwidths: config 9 gives 9 / 4 = 2, "WB", and 9 % 4 = 1,
    // "20".
    if (config < 12) {
        static const char* const durations[] = {"10", "20", "40", "60"};
        mode = "SILK-only";
        bandwidth = bandwidths[config / 4];
        duration = durations[config % 4];
    } else if (config < 16) {
        static const char* const durations[] = {"10", "20"};
        mode = "Hybrid";
        // Hybrid has only the last two bandwidths, two configurations each: config 14 gives 3 + 2
        // / 2 = 4, "FB", and 14 % 2 = 0, "10".
        bandwidth = bandwidths[3 + (config - 12) / 2];
        duration = durations[config % 2];
    } else {
        static const char* const durations[] = {"2.5", "5", "10", "20"};
        // CELT-only has no "MB", so this table steps over index 1. Config 21 gives (21 - 16) / 4 =
        // 1, which maps to 2, "WB", with 21 % 4 = 1, "5". The caller reads config from 5 bits, so
        // it cannot pass 31 and the index stays within 0 to 3.
        static const std::uint8_t celt_bandwidths[] = {0, 2, 3, 4};
        mode = "CELT-only";
        bandwidth = bandwidths[celt_bandwidths[(config - 16) / 4]];
        duration = durations[config % 4];
    }
    return std::string(mode) + ", " + bandwidth + ", " + duration + " ms";
}

} // namespace

File_Opus::File_Opus() {
    Parser_Label = "Opus";
    Blocks_Are_Whole = true;
}

void File_Opus::Read_Element_Header() {
    Set_Header_Code_Named(0, "Opus");
    Set_Header_Size(Element_Data_Size);
}

void File_Opus::Read_Element_Payload() {
    if (!Identification_Done)
        Parse_Identification();
    else
        Parse_Packet();
}

void File_Opus::Parse_Identification() {
    Label_Element("Identification");
    // Both container forms also drop the leading text, so this one flag decides the text and the
    // byte order.
    const bool big_endian = Mp4_Form || Iamf_Form;
    vosk::WideString codec_id;
    std::uint8_t channels = 0, family = 0;
    std::uint16_t preskip = 0;
    std::uint32_t rate = 0;
    if (!big_endian) Read_Text_UTF8(8, codec_id, "opus_codec_id");
    Skip_UInt8("opus_version_id");
    Read_UInt8(channels, "channel_count");
    if (big_endian) {
        Read_UInt16_BE(preskip, "preskip");
        Read_UInt32_BE(rate, "rate");
        Skip_UInt16_BE("ouput_gain");
    } else {
        Read_UInt16_LE(preskip, "preskip");
        Read_UInt32_LE(rate, "rate");
        Skip_UInt16_LE("ouput_gain");
    }
    Read_UInt8(family, "channel_map");
    // Only a family other than 0 is followed by stream counts and one mapping byte per channel.
    if (family != 0) {
        if (Iamf_Form) {
            // Set before leaving, so that the next element is read as a packet and not as a second
            // header.
            Identification_Done = true;
            Mark_Data_Untrusted("Opus ID Header does not conform with ChannelMappingFamily = 0 when in IAMF");
            return;
        }
        Skip_UInt8("Stream count (N)");
        Skip_UInt8("Two-channel stream count (M)");
        // The usability check stops the loop early when the data ends before the stated channel
        // count.
        for (std::uint8_t i = 0; i < channels && Is_Element_Usable(); ++i)
            Skip_UInt8("Channel mapping");
    }
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "unknown");

    if (Is_Element_Usable()) {
        Accept_Parser("Opus");
        if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
        Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"Opus");
        Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", u"Opus");
        // The text shows that a header was really read; the big-endian forms have none, so they
        // pass without it.
        if (!codec_id.empty() || big_endian) {
            // A rate of 0 means the input rate was not given; Opus always decodes at 48 kHz.
            Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate", rate ? rate : 48000);
            // Leaves before the channel count and layout are filled, since in this form they come
            // from IAMF.
            if (Iamf_Form) {
                Identification_Done = true;
                return;
            }
            Fill_Field_By_Name_UInt8(StreamKind::Audio, 0, "Channel(s)", channels);
        }
        // The bounds keep channels - 1 inside the 8-row table, and a count of 0 is left out.
        // Family 1 with 6 channels uses row 5, the one ending in "LFE" with "3/0/2.1". Other
        // families get no layout.
        if ((family == 0 && channels >= 1 && channels <= 2) || (family == 1 && channels >= 1 && channels <= 8)) {
            const Opus_Layout& layout = Opus_Layouts[channels - 1];
            Fill_Field_By_Name_If_Changed(StreamKind::Audio, 0, "ChannelPositions", layout.Positions);
            Fill_Field_By_Name_If_Changed(StreamKind::Audio, 0, "ChannelPositions/String2", layout.Positions_String2);
            Fill_Field_By_Name_If_Changed(StreamKind::Audio, 0, "ChannelLayout", layout.Layout);
        }
    }
    // Also reached when the element was not usable, so a header is tried only once.
    Identification_Done = true;
}

void File_Opus::Parse_Packet() {
    Label_Element("Stream");
    std::uint8_t config = 0, code = 0;
    Push_Element_Named("TOC");
    // The 5, 1 and 2 bits make exactly one byte. 0xFC is 11111 1 00: config 31 ("CELT-only, FB, 20
    // ms"), stereo, one frame.
    Begin_BitReading();
    Read_Bits_UInt8(5, config, "config");
    if (Trace_Active) Trace_FieldInfo_Add_String(Opus_Config_Text(config));
    Skip_Bit_Flag("s (Stereo)");
    Read_Bits_UInt8(2, code, "c (Code)");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Opus_Frame_Count_Codes[code]);
    End_BitReading();
    Pop_Element();
    switch (code) {
    case 0:
        Skip_Bytes(Getter_Bytes_Left(), "Compressed frame 1");
        break;
    case 1: {
        // Two equal frames share what follows the first byte: 161 bytes give 80 each. The size
        // check keeps the subtraction from wrapping on an empty element.
        const std::uint64_t half = Element_Data_Size > 1 ? (Element_Data_Size - 1) / 2 : 0;
        Skip_Bytes(half, "Compressed frame 1");
        Skip_Bytes(half, "Compressed frame 2");
        break;
    }
    case 2: {
        std::uint8_t first = 0;
        Read_UInt8(first, "N1");
        std::uint64_t n1 = first;
        // Lengths up to 251 fit one byte. From 252 a second byte counts in fours: 252 then 10
        // gives 10 * 4 + 252 = 292.
        if (first > 251) {
            std::uint8_t second = 0;
            Read_UInt8(second, "N1");
            n1 = std::uint64_t{second} * 4 + first;
        }
        Skip_Bytes(n1, "Compressed frame 1");
        Skip_Bytes(Getter_Bytes_Left(), "Compressed frame 2");
        break;
    }
    // Code 3 lands here; its frames are not split up.
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    }
    // IAMF packets keep coming through this method, while for the other forms the first one is
    // enough.
    if (!Iamf_Form) Request_Finish("Opus");
}

} // namespace orbicle
