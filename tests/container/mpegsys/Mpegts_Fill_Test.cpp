// The transport-stream fill: each PES PID as a stream with its identity and times, the programs as Menu streams,
// the duration and overall bit rate from the PCR spans, on ffmpeg's files and on the writer's streams (PES
// routing, scrambling, shared PIDs, stream-type trust).
#include "Mpegts_Test_Support.h"

#include "core/Orbicle_Internal.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

namespace mpegts_fill_test {

using namespace mpegts_test;
using orbicle::StreamKind;
using trelvox_test::Read_Fixture;

namespace {

struct Field_Case {
    StreamKind Kind;
    std::uint64_t Position;
    const char* Name;
    const char* Value; // "" for absent
};

void Expect_Fields(Ts_Run& run, const std::vector<Field_Case>& cases, const std::string& label) {
    for (const Field_Case& c : cases)
        EXPECT_EQ(run.Field(c.Kind, c.Name, c.Position), c.Value) << label << ": " << c.Name << " #" << c.Position;
}

// The stream without the packets of the given PIDs.
std::string Without_Pids(const std::string& stream, std::initializer_list<std::uint16_t> pids) {
    std::string kept;
    for (std::size_t at = 0; at + 188 <= stream.size(); at += 188) {
        const auto pid = static_cast<std::uint16_t>((static_cast<std::uint8_t>(stream[at + 1]) & 0x1F) << 8 |
                                                    static_cast<std::uint8_t>(stream[at + 2]));
        if (std::find(pids.begin(), pids.end(), pid) == pids.end()) kept += stream.substr(at, 188);
    }
    return kept;
}

} // namespace

TEST(MpegTsFill, MpegVideoAndAudioAtFullSpeed) {
    const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    Ts_Run run;
    run.Run(Read_Fixture("ts-mpeg2-mp2.ts"));
    Expect_Fields(run,
                  {
                      {StreamKind::General, 0, "ID", "1"},
                      {StreamKind::General, 0, "ID/String", "1 (0x1)"},
                      // The longest stream is the audio: its 167 frames of 24 ms from its first time stamp.
                      {StreamKind::General, 0, "Duration", "4008.000000"},
                      // The file's 355884 bytes over that duration; the clock references' rate is the nominal one,
                      // and their precision, which bounds that rate, is not the file's.
                      {StreamKind::General, 0, "OverallBitRate", "710347"},
                      {StreamKind::General, 0, "OverallBitRate_Nominal", "714016"},
                      {StreamKind::General, 0, "OverallBitRate_Mode", "VBR"},
                      {StreamKind::General, 0, "OverallBitRate_Precision_Min", ""},
                      {StreamKind::General, 0, "OverallBitRate_Precision_Max", ""},
                      {StreamKind::General, 0, "OverallBitRate_Minimum", "206878"},
                      {StreamKind::General, 0, "OverallBitRate_Maximum", "2200425"},
                      {StreamKind::General, 0, "PCR_Distance_Average", "0.080000000"},
                      {StreamKind::General, 0, "PCR_Distance_Min", "0.080000000"},
                      {StreamKind::General, 0, "PCR_Distance_Max", "0.080000000"},
                      {StreamKind::General, 0, "PCR_Invalid_Count", "0"},
                      {StreamKind::Video, 0, "ID", "256"},
                      {StreamKind::Video, 0, "ID/String", "256 (0x100)"},
                      {StreamKind::Video, 0, "MenuID", "1"},
                      {StreamKind::Video, 0, "MenuID/String", "1 (0x1)"},
                      {StreamKind::Video, 0, "StreamOrder", "0-0"},
                      {StreamKind::Video, 0, "Format", "MPEG Video"},
                      {StreamKind::Video, 0, "Codec", "MPEG-2V"},
                      {StreamKind::Video, 0, "Delay", "1440.000000"},
                      {StreamKind::Video, 0, "Delay_Source", "Container"},
                      // The video parser's: 100 pictures of 40 ms from the time stamps.
                      {StreamKind::Video, 0, "Duration", "4000"},
                      {StreamKind::Video, 0, "Format_Version", "Version 2"},
                      {StreamKind::Video, 0, "Format_Profile", "Main@Main"},
                      {StreamKind::Video, 0, "Width", "352"},
                      {StreamKind::Video, 0, "Height", "288"},
                      {StreamKind::Video, 0, "FrameRate", "25.000"},
                      {StreamKind::Video, 0, "PixelAspectRatio", "1.000"},
                      {StreamKind::Video, 0, "Format_Settings_GOP", "N=12"},
                      {StreamKind::Audio, 0, "ID", "257"},
                      {StreamKind::Audio, 0, "StreamOrder", "0-1"},
                      {StreamKind::Audio, 0, "Format", "MPEG Audio"},
                      // The MPEG audio parser names the version and the layer.
                      {StreamKind::Audio, 0, "Codec", "MPA1L2"},
                      {StreamKind::Audio, 0, "Delay", "1429.977778"},
                      // The audio parser's: 167 frames, the 6 of the last packet (time stamp 3864 ms after the
                      // first) included.
                      {StreamKind::Audio, 0, "Duration", "4008"},
                  },
                  "full speed");
    // The service description gives the lone program its Menu.
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u);
}

TEST(MpegTsFill, DefaultSpeedAndForcedMenu) {
    const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    Ts_Run run(0.5F);
    run.Config.Set_File_MpegTs_ForceMenu(true);
    run.Run(Read_Fixture("ts-mpeg2-mp2.ts"));
    Expect_Fields(run,
                  {
                      {StreamKind::General, 0, "OverallBitRate", "710347"},
                      {StreamKind::General, 0, "OverallBitRate_Minimum", ""},
                      {StreamKind::General, 0, "OverallBitRate_Maximum", ""},
                      {StreamKind::General, 0, "PCR_Distance_Average", ""},
                      {StreamKind::General, 0, "PCR_Invalid_Count", ""},
                      {StreamKind::Menu, 0, "ID", "4096"},
                      {StreamKind::Menu, 0, "MenuID", "1"},
                      {StreamKind::Menu, 0, "StreamOrder", "0"},
                      {StreamKind::Menu, 0, "Format", "MPEG Video / MPEG Audio"},
                      {StreamKind::Menu, 0, "Codec", "MPEG-2V / MPA1L2"},
                      {StreamKind::Menu, 0, "List", "256 / 257"},
                      {StreamKind::Menu, 0, "List_StreamKind", "1 / 2"},
                      {StreamKind::Menu, 0, "List_StreamPos", "0 / 0"},
                      {StreamKind::Menu, 0, "Delay", "700.000000"},
                      {StreamKind::Menu, 0, "Duration", "3920.000000"},
                      {StreamKind::General, 0, "Delay", ""},
                  },
                  "forced menu");
}

// Both PCR PIDs' bytes over both spans give the nominal rate, whatever the buffer sizes.
TEST(MpegTsFill, TwoProgramsAsMenus) {
    for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(7 * 1024 + 7), std::size_t(7)}) {
        Ts_Run run;
        run.Run(Read_Fixture("ts-2prog.ts"), orbicle::No_Value, chunk);
        const std::string label = "chunk " + std::to_string(chunk);
        Expect_Fields(run,
                      {
                          {StreamKind::General, 0, "Duration", "4008.000000"},
                          {StreamKind::General, 0, "OverallBitRate", "1765549"},
                          {StreamKind::General, 0, "OverallBitRate_Nominal", "1765090"},
                          {StreamKind::General, 0, "Delay", ""},
                          {StreamKind::Menu, 0, "ID", "4096"},
                          {StreamKind::Menu, 0, "MenuID", "1"},
                          {StreamKind::Menu, 0, "List", "256 / 257"},
                          {StreamKind::Menu, 0, "List_StreamPos", "0 / 0"},
                          {StreamKind::Menu, 0, "StreamOrder", "0"},
                          {StreamKind::Menu, 0, "Delay", "700.000000"},
                          {StreamKind::Menu, 0, "Duration", "3920.000000"},
                          {StreamKind::Menu, 1, "ID", "4097"},
                          {StreamKind::Menu, 1, "MenuID", "2"},
                          {StreamKind::Menu, 1, "List", "258 / 259"},
                          {StreamKind::Menu, 1, "List_StreamPos", "1 / 1"},
                          {StreamKind::Menu, 1, "StreamOrder", "1"},
                          {StreamKind::Menu, 1, "Delay", "700.000000"},
                          {StreamKind::Menu, 1, "Duration", "3920.000000"},
                          {StreamKind::Video, 0, "ID", "256"},
                          {StreamKind::Video, 0, "MenuID", "1"},
                          {StreamKind::Video, 0, "StreamOrder", "0-0"},
                          {StreamKind::Audio, 0, "ID", "257"},
                          {StreamKind::Audio, 0, "StreamOrder", "0-1"},
                          {StreamKind::Video, 1, "ID", "258"},
                          {StreamKind::Video, 1, "MenuID", "2"},
                          {StreamKind::Video, 1, "StreamOrder", "1-0"},
                          {StreamKind::Audio, 1, "ID", "259"},
                          {StreamKind::Audio, 1, "StreamOrder", "1-1"},
                      },
                      label);
    }
}

TEST(MpegTsFill, ConstantRateWrapAndBdav) {
    Ts_Run cbr;
    cbr.Run(Read_Fixture("ts-cbr.ts"));
    Expect_Fields(cbr,
                  {
                      // The muxer's constant rate is the clock references' one; the file's 746736 bytes last
                      // 4008 ms.
                      {StreamKind::General, 0, "OverallBitRate", "1490491"},
                      {StreamKind::General, 0, "OverallBitRate_Nominal", "1500000"},
                      {StreamKind::General, 0, "OverallBitRate_Mode", "CBR"},
                      {StreamKind::General, 0, "OverallBitRate_Minimum", ""},
                      {StreamKind::General, 0, "OverallBitRate_Maximum", ""},
                      {StreamKind::General, 0, "Duration", "4008.000000"},
                      {StreamKind::General, 0, "PCR_Distance_Average", "0.039975003"},
                      {StreamKind::General, 0, "PCR_Distance_Min", "0.037098667"},
                      {StreamKind::General, 0, "PCR_Distance_Max", "0.042112000"},
                  },
                  "cbr");
    Ts_Run wrap;
    wrap.Run(Read_Fixture("ts-wrap.ts"));
    Expect_Fields(wrap,
                  {
                      {StreamKind::General, 0, "Duration", "4008.000000"},
                      {StreamKind::General, 0, "OverallBitRate", "440918"},
                      {StreamKind::General, 0, "OverallBitRate_Nominal", "437388"},
                      {StreamKind::Video, 0, "Duration", "4000"},
                      {StreamKind::Video, 0, "Delay", "95441400.000000"},
                  },
                  "wrap");
    Ts_Run bdav;
    Set_Variant(bdav.Parser, 4, 0, false);
    bdav.Run(Read_Fixture("bdav.m2ts"));
    Expect_Fields(bdav,
                  {
                      {StreamKind::General, 0, "Format", "BDAV"},
                      {StreamKind::General, 0, "Duration", "4008.000000"},
                      {StreamKind::Video, 0, "ID", "4113"},
                      {StreamKind::Video, 0, "ID/String", "4113 (0x1011)"},
                      {StreamKind::Video, 0, "Format", "MPEG Video"},
                      {StreamKind::Audio, 0, "ID", "4352"},
                      // Stream type 0x06 (private data) names no format: the audio stream id (0xC0) does.
                      {StreamKind::Audio, 0, "CodecID", "6"},
                      {StreamKind::Audio, 0, "Format", "MPEG Audio"},
                      {StreamKind::Menu, 0, "Format", "MPEG Video / MPEG Audio"},
                  },
                  "bdav");
}

// The General duration is the span of the longest stream's time stamps once the start and the end were read: on a
// 2-second file the clock references' rate, extrapolated to the file, gives 2175 ms. Each span holds its stream's
// frames, the last one included: the video and audio parsers move the stream's end past each frame they read. The
// overall bit rate is the file's size over that duration, the clock references' rate the nominal one; the programs'
// Menu durations stay those of the clock references.
TEST(MpegTsFill, DurationIsTheTimeStampSpanOfTheLongestStream) {
    const std::string bytes = Read_Fixture("ts-mpeg2-mp2-2s.ts");
    Ts_Run run;
    run.Run(bytes);
    Expect_Fields(run,
                  {
                      {StreamKind::General, 0, "Duration", "2016.000000"},
                      {StreamKind::Video, 0, "Duration", "2000"},
                      // 84 frames of 24 ms: the audio is the longest stream.
                      {StreamKind::Audio, 0, "Duration", "2016"},
                      {StreamKind::General, 0, "OverallBitRate", "362571"},
                      {StreamKind::General, 0, "OverallBitRate_Nominal", "336050"},
                      {StreamKind::Menu, 0, "Duration", "1920.000000"},
                  },
                  "2 s");
    // The last packet of an AAC stream holds several frames: its 11 frames of 1024 samples at 48 kHz are counted.
    Ts_Run aac(0.5F);
    aac.Run(Read_Fixture("aac-lc-20.ts"));
    Expect_Fields(aac,
                  {
                      {StreamKind::Audio, 0, "Duration", "234"},
                      {StreamKind::General, 0, "Duration", "234.666667"},
                      {StreamKind::General, 0, "OverallBitRate", "166636"},
                      {StreamKind::General, 0, "OverallBitRate_Nominal", "158625"},
                  },
                  "AAC");
    // Read only up to its middle, the file keeps the clock references' extrapolation, their rate and its precision.
    Ts_Run half;
    half.Open(bytes);
    half.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() / 2 / 188 * 188);
    half.Parser.Finalize_Input();
    const double duration = std::stod(half.Field(StreamKind::General, "Duration"));
    EXPECT_GT(duration, 2100) << duration;
    EXPECT_EQ(half.Field(StreamKind::General, "OverallBitRate_Nominal"), "");
    const double rate = std::stod(half.Field(StreamKind::General, "OverallBitRate"));
    EXPECT_LT(std::stod(half.Field(StreamKind::General, "OverallBitRate_Precision_Min")), rate);
    EXPECT_GT(std::stod(half.Field(StreamKind::General, "OverallBitRate_Precision_Max")), rate);
}

// One picture per packet: the span ends with the last picture. The AVC slice that ends a packet is read only when
// the next packet has come, and still ends its own picture at its own time stamps (not one frame late); MPEG-4
// Visual keeps the packets' times, so the last picture's duration is added. 25 frames of x264 at 25 fps: 1000 ms;
// with AC-3, AAC and E-AC-3 of 32 frames, the audio is the longest stream; 10 VOPs at 25 fps: 400 ms.
TEST(MpegTsFill, SpanEndsWithTheLastPicture) {
    const struct {
        const char* Name;
        const char* Duration;
        const char* Video_Duration;
    } cases[] = {
        {"avc-x264-25.ts", "1000.000000", "1000"},
        {"ts-small-h264-ac3-aac-eac3.ts", "1024.000000", "1000"},
        {"m4v-bf2-10.ts", "400.000000", "400"},
    };
    for (const auto& c : cases) {
        Ts_Run run;
        const std::string bytes = Read_Fixture(c.Name);
        run.Run(bytes);
        Expect_Fields(run,
                      {
                          {StreamKind::General, 0, "Duration", c.Duration},
                          {StreamKind::Video, 0, "Duration", c.Video_Duration},
                      },
                      c.Name);
        const double rate = std::stod(run.Field(StreamKind::General, "OverallBitRate"));
        EXPECT_NEAR(rate, static_cast<double>(bytes.size()) * 8000 / std::stod(c.Duration), 1) << c.Name;
    }
}

// A run of 24 numbered files that continue one another is read as one stream: their sizes and the last name are
// counted. A file opened as a reference of another is read alone.
TEST(MpegTsFill, NumberedFilesAreOneStream) {
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string bytes = Read_Fixture("ts-mpeg2-mp2-2s.ts");
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    const std::string first = folder.Write("clip1.ts", data);
    for (int number = 2; number <= 24; ++number)
        folder.Write("clip" + std::to_string(number) + ".ts", data);
    for (const bool referenced : {false, true}) {
        SCOPED_TRACE(referenced);
        orbicle::Orbicle_Internal analysis;
        if (referenced) analysis.Config.Set_File_IsReferenced(true);
        analysis.Open_File(vosk::WideString().Decode_Utf8(first));
        const auto field = [&](const char16_t* name) {
            return analysis.Get_Field_By_Name(StreamKind::General, 0, name).Encode_Utf8();
        };
        EXPECT_EQ(field(u"Format"), "MPEG-TS");
        EXPECT_EQ(field(u"FileSize"), std::to_string(referenced ? bytes.size() : 24 * bytes.size()));
        EXPECT_EQ(field(u"FileNameExtension_Last"), referenced ? "" : "clip24.ts");
    }
}

// Without PID 0, the SDT and the PMT: refused by the plain instance, read by the "No PAT/PMT" one.
TEST(MpegTsFill, NoPatPmtInstance) {
    const std::string stripped = Without_Pids(Read_Fixture("ts-mpeg2-mp2.ts"), {0x0000, 0x0011, 0x1000});
    Ts_Run plain;
    plain.Run(stripped);
    EXPECT_FALSE(plain.Parser.Is_Accepted());
    Ts_Run bare;
    Set_Variant(bare.Parser, 0, 0, true);
    bare.Run(stripped);
    ASSERT_TRUE(bare.Parser.Is_Accepted());
    Expect_Fields(bare,
                  {
                      {StreamKind::General, 0, "Format", "MPEG-TS"},
                      {StreamKind::General, 0, "Format_Profile", "No PAT/PMT"},
                      {StreamKind::Video, 0, "ID", "256"},
                      {StreamKind::Video, 0, "Format", "MPEG Video"},
                      {StreamKind::Video, 0, "Duration", "4000"},
                      {StreamKind::Audio, 0, "ID", "257"},
                      // The stream id alone makes the MPEG audio parser read it.
                      {StreamKind::Audio, 0, "Format", "MPEG Audio"},
                      {StreamKind::Audio, 0, "Duration", "4008"},
                  },
                  "no PAT/PMT");
}

namespace {

constexpr std::uint64_t Pts_Start = 90000;

// Program 1 (PMT 0x100) and, when two_programs, program 2 (PMT 0x200) sharing the audio PID 0x102.
void Write_Streams(ts_writer::Writer& writer, std::uint8_t audio_type, bool two_programs) {
    using namespace ts_writer;
    if (two_programs) {
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}, {2, 0x200}})));
        writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}, {0x03, 0x102, {}}})));
        writer.Sections(0x200, Long_Section(0x02, 2, 0, Pmt_Body(0x102, {{0x03, 0x102, {}}})));
    } else {
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}, {audio_type, 0x102, {}}})));
    }
}

} // namespace

TEST(MpegTsFill, PesRoutingCases) {
    using namespace ts_writer;
    // A first packet without payload_unit_start_indicator makes no parser; the next PES start does.
    {
        Writer writer;
        Write_Streams(writer, 0x03, false);
        writer.Packet(0x102, false, std::string(184, '\x11'));
        Ts_Run first;
        Pad_To_Sync(writer);
        first.Run(writer.Bytes);
        EXPECT_EQ(Pid(first, 0x102).Parser, nullptr);
        writer.Pes(0x102, Pes_Packet(0xC0, std::string(100, '\x22'), Pts_Start));
        Ts_Run second;
        second.Run(writer.Bytes);
        EXPECT_NE(Pid(second, 0x102).Parser, nullptr);
    }
    // More than 16 scrambled packets in a row give the PID up and mark its stream encrypted; 16 do not.
    for (const std::size_t scrambled : {std::size_t(16), std::size_t(17)}) {
        Writer writer;
        Write_Streams(writer, 0x03, false);
        writer.Pes(0x102, Pes_Packet(0xC0, std::string(100, '\x22'), Pts_Start));
        for (std::size_t k = 0; k < scrambled; ++k)
            writer.Packet(0x102, false, std::string(184, '\x33'), {}, 2);
        Ts_Run run;
        Pad_To_Sync(writer);
        run.Run(writer.Bytes);
        const bool given_up = scrambled > 16;
        EXPECT_EQ(Pid(run, 0x102).Given_Up || !Pid(run, 0x102).Any_Wanted, given_up) << scrambled;
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u) << scrambled;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Encryption"), given_up ? "Encrypted" : "") << scrambled;
    }
    // A PID of two programs: both marked once, both in MenuID, one StreamOrder entry per program.
    {
        Writer writer;
        Write_Streams(writer, 0x03, true);
        writer.Pes(0x102, Pes_Packet(0xC0, std::string(100, '\x22'), Pts_Start));
        Ts_Run run;
        Pad_To_Sync(writer);
        run.Run(writer.Bytes);
        const orbicle::MpegTs_TransportStreamEntry& stream = run.Parser.Tables->Transport_Streams.at(1);
        EXPECT_TRUE(stream.Programs.at(1).Has_Pes);
        EXPECT_TRUE(stream.Programs.at(2).Has_Pes);
        EXPECT_EQ(run.Field(StreamKind::Audio, "MenuID"), "1 / 2");
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamOrder"), "0-1 / 1-0");
    }
    // Trusting stream types: 0x06 still gets a PES parser, 0x05 without registration does not.
    for (const std::uint8_t type : {std::uint8_t(0x06), std::uint8_t(0x05)}) {
        Writer writer;
        Write_Streams(writer, type, false);
        writer.Pes(0x102, Pes_Packet(0xBD, std::string(100, '\x22'), Pts_Start));
        Ts_Run run;
        run.Config.Set_File_MpegTs_StreamTypeTrust(true);
        Pad_To_Sync(writer);
        run.Run(writer.Bytes);
        EXPECT_EQ(Pid(run, 0x102).Parser != nullptr, type == 0x06) << int(type);
    }
}

namespace {

struct Descriptor_Case {
    const char* Label;
    std::uint8_t Stream_Type;
    std::string Es_Descriptors;
    std::string Program_Descriptors;
    const char* Key; // an Infos key of PID 0x102, or "" for none
    const char* Value;
    std::uint32_t Registration; // of PID 0x102
    std::uint32_t Program_Registration;
    std::uint16_t Ca_System_Id;
    std::uint16_t Es_Id;
};

std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int v : values)
        text += static_cast<char>(v);
    return text;
}

} // namespace

TEST(MpegTsFill, SystemsDescriptorsIntoTheRecords) {
    using ts_writer::Descriptor;
    const Descriptor_Case cases[] = {
        {"KLVA", 0x06, Descriptor(0x05, "KLVA"), "", "Format", "KLV", 0x4B4C5641, 0, 0, 0},
        {"control character", 0x06, Descriptor(0x05, Bytes({1, 'B', 'C', 'D'})), "", "format_identifier", "0x01424344",
         0x01424344, 0, 0, 0},
        {"BSSD on 0x81", 0x81, Descriptor(0x05, "BSSD"), "", "format_identifier", "BSSD", 0, 0, 0, 0},
        {"BSSD on 0x06", 0x06, Descriptor(0x05, "BSSD"), "", "format_identifier", "BSSD", 0x42535344, 0, 0, 0},
        {"program registration", 0x06, "", Descriptor(0x05, "CUEI"), "", "", 0, 0x43554549, 0, 0},
        {"ISO 639", 0x03, Descriptor(0x0A, "fra\x03"), "", "Language_More", "Visual impaired commentary", 0, 0, 0, 0},
        {"audio_stream", 0x03, Descriptor(0x03, Bytes({0x10})), "", "Codec", "MPA2L3", 0, 0, 0, 0},
        {"video_stream MPEG-1 rate", 0x01, Descriptor(0x02, Bytes({0x1C})), "", "FrameRate", "25.000", 0, 0, 0, 0},
        {"video_stream MPEG-1 profile", 0x01, Descriptor(0x02, Bytes({0x1C})), "", "Format_Profile", "Main@Low", 0, 0,
         0, 0},
        {"video_stream MPEG-1 chroma", 0x01, Descriptor(0x02, Bytes({0x1C})), "", "ChromaSubsampling", "4:2:0", 0, 0, 0,
         0},
        {"video_stream MPEG-1 version", 0x01, Descriptor(0x02, Bytes({0x1C})), "", "Format_Version", "Version 1", 0, 0,
         0, 0},
        {"video_stream multiple rates", 0x01, Descriptor(0x02, Bytes({0x9C})), "", "FrameRate", "", 0, 0, 0, 0},
        {"video_stream MPEG-2", 0x02, Descriptor(0x02, Bytes({0x20, 0x48, 0x5F})), "", "Codec_Profile", "Main@Main", 0,
         0, 0, 0},
        {"video_stream MPEG-2 rate", 0x02, Descriptor(0x02, Bytes({0x20, 0x48, 0x5F})), "", "FrameRate", "29.970", 0, 0,
         0, 0},
        {"video_stream short", 0x02, Descriptor(0x02, Bytes({0x20})), "", "Format_Version", "", 0, 0, 0, 0},
        {"maximum bitrate", 0x03, Descriptor(0x0E, Bytes({0xC0, 0x61, 0xA8})), "", "BitRate_Maximum", "10000000", 0, 0,
         0, 0},
        {"CA PlayReady", 0x03, Descriptor(0x09, Bytes({0x4B, 0x13, 0xE3, 0x00})), "", "", "", 0, 0, 0x4B13, 0},
        {"CA Viaccess", 0x03, Descriptor(0x09, Bytes({0x05, 0x00, 0xE3, 0x00})), "", "", "", 0, 0, 0x0500, 0},
        {"two FMC entries", 0x12, Descriptor(0x1F, Bytes({0, 1, 0, 0, 2, 0})), "", "", "", 0, 0, 0, 2},
        {"SL", 0x12, Descriptor(0x1E, Bytes({0, 5})), "", "", "", 0, 0, 0, 5},
        {"SL cut short", 0x12, Descriptor(0x1E, Bytes({0})), "", "", "", 0, 0, 0, 0},
        {"SL in the program loop", 0x12, "", Descriptor(0x1E, Bytes({0, 5})), "", "", 0, 0, 0, 0},
        {"MPEG-4 audio 0x59", 0x11, Descriptor(0x1C, Bytes({0x59})), "", "Format_Profile", "HE-AAC@L3 / LC@L3", 0, 0, 0,
         0},
        {"MPEG-4 audio 0x14", 0x11, Descriptor(0x1C, Bytes({0x14})), "", "Format_Profile", "", 0, 0, 0, 0},
    };
    for (const Descriptor_Case& c : cases) {
        using namespace ts_writer;
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        writer.Sections(0x100,
                        Long_Section(0x02, 1, 0,
                                     Pmt_Body(0x101, {{0x02, 0x101, {}}, {c.Stream_Type, 0x102, c.Es_Descriptors}},
                                              c.Program_Descriptors)));
        Pad_To_Sync(writer);
        Ts_Run run;
        run.Run(writer.Bytes);
        const orbicle::MpegTs_PidEntry& entry = Pid(run, 0x102);
        if (*c.Key) {
            const auto found = entry.Infos.find(c.Key);
            EXPECT_EQ(found == entry.Infos.end() ? std::string() : found->second.Encode_Utf8(), c.Value) << c.Label;
        }
        EXPECT_EQ(entry.Registration, c.Registration) << c.Label;
        EXPECT_EQ(run.Parser.Tables->Transport_Streams.at(1).Programs.at(1).Registration, c.Program_Registration)
            << c.Label;
        EXPECT_EQ(entry.Ca_System_Id, c.Ca_System_Id) << c.Label;
        EXPECT_EQ(entry.Encrypted, c.Ca_System_Id == 0x4B13) << c.Label;
        if (c.Ca_System_Id != 0) {
            EXPECT_EQ(Pid(run, 0x300).Pid_Kind, 2u) << c.Label;
        }
        EXPECT_EQ(entry.Es_Id, c.Es_Id) << c.Label;
        EXPECT_EQ(entry.Is_Iod_Stream, c.Es_Id != 0) << c.Label;
    }
}

// What the descriptors show as fields: the encoder library, the encryption of a stream, and a KLV PID that makes
// no stream but names its format in the program's Menu.
TEST(MpegTsFill, DescriptorsSeenAsFields) {
    using namespace ts_writer;
    struct Case {
        std::uint8_t Stream_Type;
        std::string Es_Descriptors;
        std::string Program_Descriptors;
        StreamKind Kind;
        const char* Name;
        const char* Value;
    };
    const Case cases[] = {
        {0x03, "", Descriptor(0x0D, "MANZ"), StreamKind::General, "Encoded_Library", "Manzanita Systems"},
        {0x03, Descriptor(0x09, Bytes({0x12, 0x34, 0xE3, 0x00})), "", StreamKind::Audio, "Encryption", "Encrypted"},
        {0x03, Descriptor(0x09, Bytes({0x4B, 0x13, 0xE3, 0x00})), "", StreamKind::Audio, "Encryption", "PlayReady"},
        {0x06, Descriptor(0x05, "KLVA"), "", StreamKind::Menu, "Format", "MPEG Video / KLV"},
    };
    for (const Case& c : cases) {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        writer.Sections(0x100,
                        Long_Section(0x02, 1, 0,
                                     Pmt_Body(0x101, {{0x02, 0x101, {}}, {c.Stream_Type, 0x102, c.Es_Descriptors}},
                                              c.Program_Descriptors)));
        writer.Pes(0x101, Pes_Packet(0xE0, std::string(100, '\x44'), Pts_Start));
        writer.Pes(0x102, Pes_Packet(c.Stream_Type == 0x06 ? 0xBD : 0xC0, std::string(100, '\x22'), Pts_Start));
        Pad_To_Sync(writer);
        Ts_Run run;
        run.Run(writer.Bytes);
        EXPECT_EQ(run.Field(c.Kind, c.Name), c.Value) << c.Name;
        if (c.Stream_Type == 0x06) {
            EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0u);
        }
    }
}

// A stream of private data (type 0x06) is MPEG audio when its PES packets have an audio stream id; one whose format
// nothing names leaves no empty item at the end of the program's format list.
TEST(MpegTsFill, PrivateDataStreamsAndTheProgramFormatList) {
    using namespace ts_writer;
    struct Case {
        std::uint8_t Stream_Id;
        const char* Audio_Format;
        const char* Menu_Format;
    };
    const Case cases[] = {{0xC0, "MPEG Audio", "MPEG Video / MPEG Audio"}, {0xBD, "", "MPEG Video"}};
    for (const Case& c : cases) {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}, {0x06, 0x102, {}}}, {})));
        writer.Pes(0x101, Pes_Packet(0xE0, std::string(100, '\x44'), Pts_Start));
        writer.Pes(0x102, Pes_Packet(c.Stream_Id, std::string(100, '\x22'), Pts_Start));
        Pad_To_Sync(writer);
        Ts_Run run;
        run.Config.Set_File_MpegTs_ForceMenu(true);
        run.Run(writer.Bytes);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), c.Audio_Format) << int(c.Stream_Id);
        EXPECT_EQ(run.Field(StreamKind::Menu, "Format"), c.Menu_Format) << int(c.Stream_Id);
    }
}

// Formats named by stream type and registration, without stream parsers.
TEST(MpegTsFill, FormatsFromStreamTypeAndRegistration) {
    Ts_Run dvb_less;
    dvb_less.Run(Read_Fixture("ts-h264-ac3-aac-eac3.ts"));
    Expect_Fields(dvb_less,
                  {
                      {StreamKind::Video, 0, "ID", "256"},
                      {StreamKind::Video, 0, "Format", "AVC"},
                      {StreamKind::Audio, 0, "ID", "257"},
                      {StreamKind::Audio, 0, "Format", "AC-3"},
                      {StreamKind::Audio, 1, "ID", "258"},
                      {StreamKind::Audio, 1, "Format", "AAC"},
                      {StreamKind::Audio, 2, "ID", "259"},
                      {StreamKind::Audio, 2, "Format", "E-AC-3"},
                  },
                  "h264");
    Ts_Run dvb;
    dvb.Run(Read_Fixture("ts-hevc-dvb.ts"));
    Expect_Fields(dvb,
                  {
                      {StreamKind::Video, 0, "ID", "256"},
                      {StreamKind::Video, 0, "Format", "HEVC"},
                      {StreamKind::Audio, 0, "ID", "257"},
                      {StreamKind::Audio, 0, "Format", "AC-3"},
                      {StreamKind::Audio, 1, "ID", "258"},
                      {StreamKind::Audio, 1, "Format", "AAC"},
                      {StreamKind::Audio, 1, "MuxingMode", "LATM"},
                  },
                  "hevc");
}

// Seeking by a fraction of the file goes there; seeking by time is not supported.
TEST(MpegTsFill, SeekByFractionAndByTime) {
    const std::string stream = Read_Fixture("ts-cbr.ts");
    Ts_Run run;
    run.Open(stream);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(stream.data()), 188 * 40);
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Request_Seek(2, 1000, 0), -2);
    EXPECT_EQ(run.Parser.Request_Seek(1, 5000, 0), 1);
    EXPECT_EQ(run.Parser.Goto_Offset, stream.size() / 2);
}

// With demux output on, the parsers of an MVC sub-bitstream and of its base view share one demux buffer, whichever
// PID starts first; an unpaired stream and a run without demux output have none.
TEST(MpegTsFill, MvcPairSharesItsDemuxBuffer) {
    using namespace ts_writer;
    for (const bool demux : {true, false}) {
        for (const bool base_first : {true, false}) {
            Writer tables;
            tables.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
            tables.Sections(
                0x100,
                Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x1B, 0x101, {}}, {0x20, 0x102, {}}, {0x1B, 0x103, {}}})));
            Pad_To_Sync(tables);
            Writer pes;
            for (const std::uint16_t pid : base_first ? std::initializer_list<std::uint16_t>{0x101, 0x102, 0x103}
                                                      : std::initializer_list<std::uint16_t>{0x102, 0x101, 0x103})
                pes.Pes(pid, Pes_Packet(0xE0, std::string(20, '\x11'), Pts_Start));
            Pad_To_Sync(pes);
            const std::string all = tables.Bytes + pes.Bytes;
            Ts_Run run;
            run.Open(all);
            run.Parser.Demux_Option = demux ? 4 : 0;
            run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(tables.Bytes.data()), tables.Bytes.size());
            ASSERT_TRUE(run.Parser.Tables);
            run.Parser.Tables->Pids[0x101]->Partner_Pid = 0x102;
            run.Parser.Tables->Pids[0x102]->Partner_Pid = 0x101;
            run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(pes.Bytes.data()), pes.Bytes.size());
            const auto buffer_of = [&](std::uint16_t pid) {
                const auto* parser = dynamic_cast<const orbicle::File_MpegPs*>(Pid(run, pid).Parser.get());
                return parser ? parser->Substream_Demux_Buffer.get() : nullptr;
            };
            EXPECT_EQ(buffer_of(0x101), buffer_of(0x102)) << demux << base_first;
            EXPECT_EQ(buffer_of(0x101) != nullptr, demux) << base_first;
            EXPECT_EQ(buffer_of(0x103), nullptr);
        }
    }
}

namespace {

// MPEG-4 descriptors: tag, one size byte, payload.
std::string Mp4_Descriptor(int tag, const std::string& payload) {
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(payload.size()) + payload;
}

// An IOD descriptor (IOD_label 9) whose one elementary stream, ES_ID 5, has the decoder configuration and the
// predefined "null SL packet header".
std::string Iod_Descriptor(const std::string& decoder_config) {
    const std::string es =
        Mp4_Descriptor(0x03, Bytes({0x00, 0x05, 0x00}) + decoder_config + Mp4_Descriptor(0x06, Bytes({0x01})));
    const std::string iod = Mp4_Descriptor(0x02, Bytes({0x00, 0x4F, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}) + es);
    return ts_writer::Descriptor(0x1D, Bytes({0x02, 0x09}) + iod);
}

} // namespace

// An initial object descriptor in the program info loop gives the transport stream, by ES_ID, the SL layout of its
// elementary stream; the PES parser of the PID whose FMC or SL descriptor names that ES_ID takes it over. An
// SL-packetized stream (stream_type 0x12) is not given up for its type when the descriptor describes it.
TEST(MpegTsFill, IodSlConfigGoesToThePesParserOfItsEsId) {
    using namespace ts_writer;
    const std::string iod_descriptor =
        Iod_Descriptor(Mp4_Descriptor(0x04, Bytes({0x6B, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    const auto fmc = [](int es_id) { return Descriptor(0x1F, Bytes({0, es_id, 0})); };
    const auto sl = [](int es_id) { return Descriptor(0x1E, Bytes({0, es_id})); };
    struct Case {
        const char* Label;
        std::uint8_t Stream_Type;
        std::string Es_Descriptors;
        bool Trust;
        bool Has_Parser;
        bool Handed_Over;
    };
    const Case cases[] = {
        {"FMC names the ES_ID", 0x0F, fmc(5), true, true, true},
        {"FMC names another ES_ID", 0x0F, fmc(6), true, true, false},
        {"no FMC", 0x0F, "", true, true, false},
        {"SL-packetized, FMC names the ES_ID", 0x12, fmc(5), true, true, true},
        {"SL-packetized, SL descriptor names the ES_ID", 0x12, sl(5), true, true, true},
        {"SL-packetized, ES_ID not described", 0x12, sl(6), true, false, false},
        {"SL-packetized, stream type not trusted", 0x12, sl(6), false, true, false},
    };
    for (const Case& c : cases) {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        writer.Sections(0x100,
                        Long_Section(0x02, 1, 0,
                                     Pmt_Body(0x101, {{0x02, 0x101, {}}, {c.Stream_Type, 0x102, c.Es_Descriptors}},
                                              iod_descriptor)));
        writer.Pes(0x102, Pes_Packet(0xFA, std::string(40, '\x11'), 90000));
        Pad_To_Sync(writer);
        Ts_Run run;
        run.Config.Set_File_MpegTs_StreamTypeTrust(c.Trust);
        run.Run(writer.Bytes);
        const auto& iod_streams = run.Parser.Tables->Transport_Streams.at(1).Iod_Streams;
        ASSERT_EQ(iod_streams.count(5), 1u) << c.Label;
        EXPECT_EQ(iod_streams.at(5).Sl_Config == nullptr, c.Handed_Over) << c.Label;
        EXPECT_TRUE(iod_streams.at(5).Has_Sl_Config) << c.Label;
        const auto* pes = dynamic_cast<const orbicle::File_MpegPs*>(Pid(run, 0x102).Parser.get());
        ASSERT_EQ(pes != nullptr, c.Has_Parser) << c.Label;
        if (!pes) continue;
        EXPECT_EQ(pes->Main_Streams[0xFA].Packet_Count, 1u) << c.Label; // read by the SL reader
        EXPECT_EQ(pes->Sl_Config != nullptr, c.Handed_Over) << c.Label;
        if (c.Handed_Over) {
            EXPECT_EQ(pes->Sl_Config->timeStampResolution, 1000u) << c.Label; // the null SL packet header
        }
    }
}

// The decoder configuration of the IOD (here Vorbis in length-prefixed packets, whose identification header gives
// the channels) makes the Audio stream of the SL PID, with muxing mode "SL": through the PES parser when the PID's
// parser takes it over, and from the transport stream's own record when the PES parser was made before the
// descriptor came (the PMT's second version adds it).
TEST(MpegTsFill, SlStreamTakesItsAudioFromTheIod) {
    using namespace ts_writer;
    std::string vorbis("\x01vorbis\0\0\0\0\x02\x80\xBB\0\0", 16);
    vorbis += std::string(12, '\0') + "\xB8\x01";
    const std::string iod_descriptor = Iod_Descriptor(
        Mp4_Descriptor(0x04, Bytes({0xDD, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
                                 Mp4_Descriptor(0x05, Bytes({0x00, static_cast<int>(vorbis.size())}) + vorbis)));
    const std::string sl = Descriptor(0x1E, Bytes({0, 5}));
    for (const bool late : {false, true}) {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        const auto pmt = [&](std::uint8_t version, std::uint8_t type, const std::string& program_descriptors) {
            writer.Sections(0x100,
                            Long_Section(0x02, 1, version,
                                         Pmt_Body(0x101, {{0x02, 0x101, {}}, {type, 0x102, sl}}, program_descriptors)));
        };
        if (late)
            pmt(0, 0x0F, "");
        else
            pmt(0, 0x12, iod_descriptor);
        for (int k = 0; k < 3; ++k)
            writer.Pes(0x102, Pes_Packet(0xFA, Bytes({0x00, 0x04, 0x11, 0x22, 0x33, 0x44}), 90000 + 1920 * k));
        if (late) pmt(1, 0x0F, iod_descriptor);
        Pad_To_Sync(writer);
        Ts_Run run;
        run.Run(writer.Bytes);
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u) << late << run.All_Fields();
        Expect_Fields(run,
                      {{StreamKind::Audio, 0, "Channel(s)", "2"},
                       {StreamKind::Audio, 0, "MuxingMode", "SL"},
                       {StreamKind::Audio, 0, "ID", "258"}},
                      late ? "descriptor after the PES parser" : "descriptor handed over");
    }
}

} // namespace mpegts_fill_test
