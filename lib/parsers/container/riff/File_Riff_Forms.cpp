// The small RIFF forms: a CD track file's "fmt ", CMP4 headers, QCP (QLCM) formats, SMV headers, MIDI tracks, DivX
// menus, the ancillary-packet form a GXF ancillary-data track carries, and JUNK at the top level.
#include "parsers/container/riff/File_Riff.h"

#include "Byte_Order.h"

#include <cmath>
#include <cstring>

namespace orbicle {

using vosk::Four_CC;

void File_Riff::Parse_Cdda_Format() {
    Label_Element("Stream format");
    std::uint16_t version = 0;
    Read_UInt16_LE(version, "Version");
    if (version != 1) {
        Skip_Chunk(nullptr, "Data");
        return;
    }
    std::uint16_t number = 0;
    std::uint32_t id = 0;
    std::uint8_t position[3] = {};
    std::uint8_t duration[3] = {};
    Read_UInt16_LE(number, "Number");
    Read_UInt32_LE(id, "id");
    Skip_UInt32_LE("offset");
    Skip_UInt32_LE("Duration");
    Read_UInt8(position[0], "Track_PositionF");
    Read_UInt8(position[1], "Track_PositionS");
    Read_UInt8(position[2], "Track_PositionM");
    Skip_UInt8("empty");
    Read_UInt8(duration[0], "Track_DurationF");
    Read_UInt8(duration[1], "Track_DurationS");
    Read_UInt8(duration[2], "Track_DurationM");
    Skip_UInt8("empty");
    if (!Is_Element_Usable()) return;

    // 75 CD frames of 2352 bytes a second.
    const std::uint64_t frames = std::uint64_t{duration[2]} * 4500 + std::uint64_t{duration[1]} * 75 + duration[0];
    const std::uint64_t start = std::uint64_t{position[2]} * 4500 + std::uint64_t{position[1]} * 75 + position[0];
    Fill_Field_By_Name_UInt16(StreamKind::General, 0, "Track/Position", number);
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"CDDA", true);
    Fill_Field_By_Name(StreamKind::General, 0, "Format/Info", u"Compact Disc for Digital Audio");
    Fill_Field_By_Name_UInt32(StreamKind::General, 0, "UniqueID", id);
    if (Source_Size != No_Value)
        Fill_Field_By_Name_UInt64(StreamKind::General, 0, "FileSize", Source_Size + frames * 2352, 10, true);
    const std::uint64_t audio = Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, audio, "Format", u"PCM");
    Fill_Field_By_Name(StreamKind::Audio, audio, "Format_Settings_Endianness", u"Little");
    Fill_Field_By_Name_UInt32(StreamKind::Audio, audio, "BitDepth", 16);
    Fill_Field_By_Name_UInt32(StreamKind::Audio, audio, "Channel(s)", 2);
    Fill_Field_By_Name_UInt32(StreamKind::Audio, audio, "SamplingRate", 44100);
    Fill_Field_By_Name_Float(StreamKind::Audio, audio, "FrameRate", 75, 3);
    Fill_Field_By_Name_UInt32(StreamKind::Audio, audio, "BitRate", 1411200);
    Fill_Field_By_Name(StreamKind::Audio, audio, "Compression_Mode", u"Lossless");
    Fill_Field_By_Name_UInt64(StreamKind::Audio, audio, "FrameCount", frames);
    Fill_Field_By_Name_UInt64(StreamKind::Audio, audio, "Duration",
                              static_cast<std::uint64_t>(std::lround(static_cast<float>(frames) * 1000 / 75)));
    Fill_Field_By_Name_UInt64(StreamKind::Audio, audio, "Delay",
                              static_cast<std::uint64_t>(std::lround(static_cast<float>(start) * 1000 / 75)));
    Request_Finish();
}

void File_Riff::Parse_Cmp4_Header() {
    Accept_Parser("CMP4");
    Label_Element("CMP4 - Header");
    vosk::WideString title;
    Read_Text_Local(Getter_Bytes_Left(), title, "Title");
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"CMP4", true);
    Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
}

void File_Riff::Parse_Cmp4_Adpcm() {
    Label_Element("CMP4 - ADPCM");
    if (Element_Data_Size < 4) {
        Mark_Element_Waiting();
        return;
    }
    std::uint32_t codec = 0;
    Read_CharCode4(codec, "Codec");
    const std::uint64_t rest = Getter_Bytes_Left();
    if (Trace_Active) Trace_Field_Add_String("Data", "(" + std::to_string(rest) + " bytes)");
    Skip_Bytes(rest, nullptr);
    if (!Is_Element_Usable()) return;
    const std::uint64_t audio = Create_Stream(StreamKind::Audio);
    if (codec == Four_CC("Adpc")) Fill_Field_By_Name(StreamKind::Audio, audio, "Format", u"ADPCM");
    Fill_Field_By_Name_UInt64(StreamKind::Audio, audio, "StreamSize", Element_Data_Size);
}

void File_Riff::Parse_Qlcm_Format() {
    Label_Element("Format");
    std::uint8_t guid[16] = {};
    std::uint16_t bit_rate = 0;
    std::uint16_t sampling_rate = 0;
    std::uint16_t sample_size = 0;
    Skip_UInt8("major");
    Skip_UInt8("minor");
    for (std::uint8_t& byte : guid)
        Read_UInt8(byte, nullptr);
    Skip_UInt16_LE("codec-version");
    Skip_Text_UTF8(80, "codec-name");
    Read_UInt16_LE(bit_rate, "average-bps");
    Skip_UInt16_LE("packet-size");
    Skip_UInt16_LE("block-size");
    Read_UInt16_LE(sampling_rate, "sampling-rate");
    Read_UInt16_LE(sample_size, "sample-size");
    Push_Element_Named("rate-map-table");
    std::uint32_t rates = 0;
    Read_UInt32_LE(rates, "num-rates");
    std::uint64_t count = rates;
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 4, "num-rates");
    for (std::uint64_t k = 0; k < count; ++k) {
        Skip_UInt16_LE("rate-size");
        Skip_UInt16_LE("rate-octet");
    }
    Pop_Element();
    for (int k = 0; k < 4; ++k)
        Skip_UInt32_LE("Reserved");
    if (Getter_Bytes_Left() >= 4) Skip_UInt32_LE("Reserved");
    if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;

    static const std::uint8_t Qcelp_1[8] = {0x41, 0x6D, 0x7F, 0x5E, 0x15, 0xB1, 0xD0, 0x11};
    static const std::uint8_t Qcelp_2[8] = {0x42, 0x6D, 0x7F, 0x5E, 0x15, 0xB1, 0xD0, 0x11};
    static const std::uint8_t Smv[8] = {0x75, 0x2B, 0x7C, 0x8D, 0x97, 0xA7, 0x49, 0xED};
    static const std::uint8_t Evrc[8] = {0x8D, 0xD4, 0x89, 0xE6, 0x76, 0x90, 0xB5, 0x46};
    const char16_t* name = nullptr;
    if (std::memcmp(guid, Qcelp_1, 8) == 0 || std::memcmp(guid, Qcelp_2, 8) == 0)
        name = u"QCELP";
    else if (std::memcmp(guid, Smv, 8) == 0)
        name = u"SMV";
    else if (std::memcmp(guid, Evrc, 8) == 0)
        name = u"EVRC";
    const std::uint64_t audio = Create_Stream(StreamKind::Audio);
    if (name) {
        Fill_Field_By_Name(StreamKind::Audio, audio, "Format", name);
        Fill_Field_By_Name(StreamKind::Audio, audio, "Codec", name);
    }
    Fill_Field_By_Name_UInt16(StreamKind::Audio, audio, "BitRate", bit_rate);
    Fill_Field_By_Name_UInt16(StreamKind::Audio, audio, "SamplingRate", sampling_rate);
    Fill_Field_By_Name_UInt16(StreamKind::Audio, audio, "BitDepth", sample_size);
    Fill_Field_By_Name_UInt32(StreamKind::Audio, audio, "Channel(s)", 1);
}

void File_Riff::Parse_Smv_Header() {
    Accept_Parser("SMV");
    std::uint8_t version = 0;
    Skip_CharCode1("Identifier (continuing)");
    Read_UInt8(version, "Version");
    Skip_CharCode3("Identifier (continuing)");
    if (version != '1' && version != '2') {
        Skip_Chunk(nullptr, "Data");
        Request_Finish();
        return;
    }
    // Fourteen 24-bit fields, big-endian in version 1, little-endian in version 2.
    std::uint32_t values[14] = {};
    static const char* const Names_1[14] = {"Width",     "Height",     "0x000010", "0x000001", "Block size",
                                            "FrameRate", "FrameCount", "0x000000", "0x000000", "0x000000",
                                            "0x010101",  "0x010101",   "0x010101", "0x010101"};
    static const char* const Names_2[14] = {"Width",     "Height",     "0x000010", "0x000001", "Block size",
                                            "FrameRate", "FrameCount", "0x000001", "0x000000", "Frame rate",
                                            "0x010101",  "0x010101",   "0x010101", "0x010101"};
    for (int k = 0; k < 14; ++k) {
        if (version == '1')
            Read_UInt24_BE(values[k], Names_1[k]);
        else
            Read_UInt24_LE(values[k], Names_2[k]);
    }
    if (!Is_Element_Usable()) return;
    const std::uint64_t video = Create_Stream(StreamKind::Video);
    if (version == '1') {
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"SMV v1");
        Fill_Field_By_Name(StreamKind::Video, video, "MuxingMode", u"SMV v1");
        Fill_Field_By_Name_UInt32(StreamKind::Video, video, "Width", values[0]);
        Fill_Field_By_Name_UInt32(StreamKind::Video, video, "Height", values[1]);
        Fill_Field_By_Name_Float(StreamKind::Video, video, "FrameRate", values[5], 3);
        Fill_Field_By_Name_UInt32(StreamKind::Video, video, "FrameCount", values[6]);
        Request_Finish();
        return;
    }
    Smv_Block_Size = values[4] + 3;
    Smv_Frame_Count = values[6] + 1;
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"SMV v2");
    Fill_Field_By_Name(StreamKind::Video, video, "Format", u"JPEG");
    Fill_Field_By_Name(StreamKind::Video, video, "Codec", u"JPEG");
    Fill_Field_By_Name(StreamKind::Video, video, "MuxingMode", u"SMV v2");
    Fill_Field_By_Name_UInt32(StreamKind::Video, video, "Width", values[0]);
    Fill_Field_By_Name_UInt32(StreamKind::Video, video, "Height", values[1]);
    Fill_Field_By_Name_UInt32(StreamKind::Video, video, "FrameRate", values[5]);
    Fill_Field_By_Name_UInt32(StreamKind::Video, video, "FrameCount", Smv_Frame_Count);
    Fill_Field_By_Name_UInt64(StreamKind::Video, video, "StreamSize", std::uint64_t{Smv_Block_Size} * Smv_Frame_Count);
}

void File_Riff::Parse_Midi_Track() {
    Label_Element("MIDI Track");
    const std::uint64_t size = Getter_Bytes_Left();
    if (Trace_Active) Trace_Field_Add_String("Data", "(" + std::to_string(size) + " bytes)");
    Skip_Bytes(size, nullptr);
    if (!Is_Element_Usable()) return;
    const std::uint64_t audio = Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, audio, "Format", u"MIDI");
    Fill_Field_By_Name(StreamKind::Audio, audio, "Codec", u"Midi");
    Request_Finish();
}

void File_Riff::Parse_Divx_Menu() {
    Label_Element("DivX Menu");
    const std::uint64_t menu = Create_Stream(StreamKind::Menu);
    Fill_Field_By_Name(StreamKind::Menu, menu, "Format", u"DivX Menu");
    Fill_Field_By_Name(StreamKind::Menu, menu, "Codec", u"DivX");
    Skip_Chunk(nullptr, "Data");
}

void File_Riff::Parse_Ancillary_Form() {
    Accept_Parser_Traced("Ancillary media packets");
    Label_Element("Ancillary media packets");
    Mark_Element_As_Container();
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Format").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Ancillary media packets");
    if (Ancillary_Parser_Slot && *Ancillary_Parser_Slot) {
        File__Analyze* ancillary = *Ancillary_Parser_Slot;
        ancillary->Timing_Pending.PTS = Timing_Current.PTS;
        Feed_Sub_Parser(ancillary, Buffer_Data + Buffer_Cursor, 0);
    }
}

void File_Riff::Parse_Junk() {
    Label_Element("Junk");
    const std::uint64_t size = Getter_Bytes_Left();
    if (Trace_Active) Trace_Field_Add_String("Junk", "(" + std::to_string(size) + " bytes)");
    Skip_Bytes(size, nullptr);
}

} // namespace orbicle
