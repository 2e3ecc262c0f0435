// The descriptors that describe elementary streams (video codecs, extension, boundary point, ARIB, DVB teletext,
// subtitling, audio and extension descriptors), the DVB text reader and name tables, and what they become on the
// streams of a transport stream.
#include "Mpegts_Test_Support.h"

#include "parsers/container/mpegsys/Dvb_Names.h"

#include <gtest/gtest.h>

namespace mpegts_descriptors_test {

using namespace mpegts_test;
using orbicle::MpegTs_PidEntry;
using orbicle::StreamKind;
using trelvox_test::Count_Of;
using trelvox_test::Read_Fixture;

namespace {

// Loop_Run hands this PID over as elementary_PID and reads its entry back, and Run_Program puts
// the stream under test on it unless a test names another. It must differ from 0x101, which
// Run_Program keeps for the video stream.
constexpr std::uint16_t Es_Pid = 0x102;

// Takes ints so that values above 0x7F need no cast at the call, and keeps the low eight bits of
// each. The length comes from the list, so zero bytes stay in the text, where a plain string
// literal would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int v : values)
        text += static_cast<char>(v);
    return text;
}

// One descriptor loop run by the descriptor parser alone, as the section parser runs it.
struct Loop_Run {
    // The parser made in Run gets pointers to these three members and is gone when Run returns.
    // What a descriptor stored therefore has to be read from Tables and Trace, and a second Run on
    // the same object adds to what the first one left.
    orbicle::MpegTs_Tables Tables;
    orbicle::Analysis_Config Config;
    std::string Trace;

    // Entry() dereferences Pids[Es_Pid] without a check, so the PID table is filled first. The
    // transport stream id is set before the current transport stream is asked for, and program 1
    // is made there, because Run names transport stream 1 and program 1.
    Loop_Run() {
        Tables.Fill_Pids();
        Tables.Transport_Stream_Id = 1;
        Tables.Transport_Stream_Id_Known = true;
        Tables.Current_Transport_Stream().Programs[1];
    }
    // The default table_id 0x02 is a PMT; tests pass 0x42 for a service description section and
    // 0x73 for a time offset section. A new parser is made at each call while the tables stay, so
    // two calls behave like two descriptor loops received one after the other.
    void Run(const std::string& loop, std::uint8_t table_id = 0x02, bool es_loop = true) {
        orbicle::File_Mpeg_Descriptors parser;
        parser.Tables = &Tables;
        parser.table_id = table_id;
        parser.table_id_extension = 1;
        parser.transport_stream_id = 1;
        parser.program_number = 1;
        // Outside the elementary stream loop the PID is 0. Tests of the program and service loops
        // therefore look at Pids[0] to show that nothing was stored.
        parser.elementary_PID = es_loop ? Es_Pid : 0;
        parser.stream_type = 0x06;
        parser.In_ES_Loop = es_loop;
        parser.In_Program_Loop = !es_loop;
        parser.Attach_Analysis(&Config, &Trace);
        parser.Open_Input(loop.size());
        parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(loop.data()), loop.size());
        parser.Finalize_Input();
    }
    MpegTs_PidEntry& Entry() { return *Tables.Pids[Es_Pid]; }
    // Looks the key up with find, since operator[] would add an empty entry and spoil later checks
    // that Infos is empty. An absent key and an empty value both come back as an empty string, so
    // a test that must tell them apart has to look at Infos itself.
    std::string Info(const char* key) {
        const auto found = Entry().Infos.find(key);
        return found == Entry().Infos.end() ? std::string() : found->second.Encode_Utf8();
    }
};

// Only the keys listed in Infos are compared. A descriptor may store further values without
// failing the case, so a value that must not appear has to be listed with an empty string.
struct Info_Case {
    const char* Label;
    std::string Loop;
    std::vector<std::pair<const char*, const char*>> Infos; // "" for absent
};

// Each case gets its own Loop_Run, so values stored by one descriptor cannot satisfy the next
// case. The label and key are printed on failure, because the line of the check is the same for
// every case.
void Expect_Infos(const std::vector<Info_Case>& cases, std::uint8_t table_id = 0x02, bool es_loop = true) {
    for (const Info_Case& c : cases) {
        Loop_Run run;
        run.Run(c.Loop, table_id, es_loop);
        for (const auto& [key, value] : c.Infos)
            EXPECT_EQ(run.Info(key), value) << c.Label << ": " << key;
    }
}

// Builds the 13-byte HEVC payload. The first byte packs profile_space in two bits, the tier in one
// and the profile in five: 0x21 is tier 1 with profile 1, and 0x42 is profile_space 1 with profile
// 2. The level is thirty times its number, so 153 reads as 5.1 and 93 as 3.1.
std::string Hevc(int first, int level) {
    return ts_writer::Descriptor(0x38, Bytes({first, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, level, 0}));
}

// Tag 0x3F is the MPEG extension descriptor: the first payload byte is a second tag that selects
// the real layout, such as 3, 8 or 20 in the tests below.
std::string Extension(const std::string& payload) {
    return ts_writer::Descriptor(0x3F, payload);
}

// Tag 0x7F is the DVB counterpart, with its own numbering of the second tag. The same number means
// different things under the two: 8 is MPEG-H audio under 0x3F and a message under 0x7F.
std::string Dvb_Extension(const std::string& payload) {
    return ts_writer::Descriptor(0x7F, payload);
}

// After the extension tag 20 and version 0 come the width 0x0780 (1920) and height 0x0438 (1080),
// then brat as four big-endian bytes. The next byte holds the interlace mode in its top two bits
// and the frame rate denominator code in the other six: 0x82 is mode 2 with code 2, which with the
// 60 that follows gives 60000/1001.
std::string Jpeg_Xs(int interlace_and_denominator, int brat) {
    return Extension(Bytes({20,
                            0,
                            0x07,
                            0x80,
                            0x04,
                            0x38,
                            brat >> 24,
                            (brat >> 16) & 0xFF,
                            (brat >> 8) & 0xFF,
                            brat & 0xFF,
                            interlace_and_denominator,
                            0,
                            0,
                            60,
                            0x80,
                            0x90,
                            0x35,
                            0x40,
                            0x20,
                            0x80,
                            0,
                            0,
                            0,
                            0,
                            0,
                            9,
                            16,
                            9,
                            0,
                            0}));
}

// A program on PID 0x100 with an MPEG-2 video PID 0x101 and the given elementary stream, each carrying one PES
// packet so that both become streams.
void Run_Program(Ts_Run& run, std::uint8_t stream_type, const std::string& descriptors, std::uint16_t pid = Es_Pid,
                 bool with_data = true) {
    using namespace ts_writer;
    Writer writer;
    // The PAT maps program 1 to PID 0x100, where the PMT written next must stand. That PMT
    // declares both streams, and the descriptors under test go into the loop of the second one.
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100,
                    Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}, {stream_type, pid, descriptors}})));
    // Stream id 0xE0 marks a video PES packet and 0xBD private stream 1, which DVB uses for AC-3,
    // teletext and subtitles. The payloads are plain filler, so what the tests read of the second
    // stream comes from its descriptors and not from decoded content.
    writer.Pes(0x101, Pes_Packet(0xE0, std::string(100, '\x44'), 90000));
    if (with_data) writer.Pes(pid, Pes_Packet(0xBD, std::string(100, '\x22'), 90000));
    Pad_To_Sync(writer);
    run.Run(writer.Bytes);
}

} // namespace

TEST(MpegTsDescriptors, VideoCodecDescriptors) {
    using ts_writer::Descriptor;
    // AVC gives profile_idc, constraint flags and level_idc: 66 with flag 0x40 is Constrained
    // Baseline, and 30 is level 3. In VVC the first byte is the profile times two plus the tier,
    // and the level is 16 times the major number plus 3 times the minor one, so 83 is 5.1. Its
    // last byte has HDR_WCG_idc in the top two bits and the colour tag in the low four: 0x82 is 2
    // and 2, named HLG. Payloads cut before a needed field store nothing, not even Format.
    Expect_Infos({
        {"AVC 100/40", Descriptor(0x28, Bytes({100, 0, 40, 0xFF})), {{"Format", "AVC"}, {"Format_Profile", "High@L4"}}},
        {"AVC constrained baseline",
         Descriptor(0x28, Bytes({66, 0x40, 30, 0})),
         {{"Format_Profile", "Constrained Baseline@L3"}}},
        {"AVC short", Descriptor(0x28, Bytes({100, 0})), {{"Format", ""}, {"Format_Profile", ""}}},
        {"HEVC 2/0/153", Hevc(0x02, 153), {{"Format_Profile", "Main 10@L5.1@Main"}}},
        {"HEVC level alone", Hevc(0x00, 120), {{"Format_Profile", "L4@Main"}}},
        {"HEVC high tier", Hevc(0x21, 93), {{"Format_Profile", "Main@L3.1@High"}}},
        {"HEVC profile_space 1", Hevc(0x42, 153), {{"Format_Profile", ""}}},
        {"VVC HLG",
         Descriptor(0x39, Bytes({0x03, 0, 0, 83, 0, 0x82})),
         {{"Format_Profile", "Main 10@L5.1@High"},
          {"colour_description_present", "Yes"},
          {"colour_primaries", "BT.2020"},
          {"transfer_characteristics", "HLG"},
          {"matrix_coefficients", "BT.2020 non-constant"},
          {"colour_range", "Limited"}}},
        {"VVC unnamed profile, tag 6",
         Descriptor(0x39, Bytes({0x0A, 0, 0, 80, 0, 0x06})),
         {{"Format_Profile", "5@L5.0@Main"}, {"colour_primaries", ""}}},
        {"VVC HDR_WCG_idc 3",
         Descriptor(0x39, Bytes({0x02, 0, 0, 51, 0, 0xC1})),
         {{"Format_Profile", "Main 10@L3.1@Main"}, {"colour_primaries", ""}}},
        {"VVC sub-profiles past the end", Descriptor(0x39, Bytes({0x02, 9, 0, 0})), {{"Format_Profile", ""}}},
        {"Dolby Vision",
         Descriptor(0xB0, Bytes({1, 0, 0x10, 0x35, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         {{"HDR_Format", "Dolby Vision"}, {"HDR_Format_Version", "1.0"}}},
    });
    // In the program loop the AVC descriptor sets nothing.
    Loop_Run program;
    program.Run(ts_writer::Descriptor(0x28, Bytes({100, 0, 40, 0})), 0x02, false);
    // Run passes elementary_PID 0 for a program loop, so a value stored by mistake would land in
    // this entry.
    EXPECT_TRUE(program.Tables.Pids[0]->Infos.empty());
}

TEST(MpegTsDescriptors, TimingDescriptorsAreTracedOnly) {
    trelvox_test::Trace_On trace;
    Loop_Run run;
    // The HEVC payload has its 90 kHz flag clear, so N and K follow: N is 1 and K is 0x00107AC0,
    // or 1080000, and 27000000 * 1 / 1080000 gives the 25 Hz expected in the trace. The AVC
    // payload sets the flag with 0x80, so its next four bytes are already num_units_in_tick,
    // 0x000003E9 or 1001.
    run.Run(Extension(Bytes({3, 0x01, 0x7F, 0, 0, 0, 1, 0x00, 0x10, 0x7A, 0xC0, 0, 0, 0, 1})) +
            ts_writer::Descriptor(0x2A, Bytes({0x01, 0x80, 0, 0, 0x03, 0xE9, 0xE0})));
    EXPECT_EQ(Count_Of(run.Trace, "25 Hz"), 1u);
    EXPECT_EQ(Count_Of(run.Trace, "HEVC_timing_and_HRD"), 1u);
    EXPECT_EQ(Count_Of(run.Trace, "num_units_in_tick"), 2u);
    EXPECT_EQ(Count_Of(run.Trace, "K:"), 1u); // the AVC one has the 90 kHz flag: no N and K
    EXPECT_TRUE(run.Entry().Infos.empty());
}

TEST(MpegTsDescriptors, ExtensionDescriptor) {
    // In the MPEG-H cases the low six bits of the last byte are the channel layout: 0xC6 gives 6
    // and 0xC0 gives 0, which leaves both profile and channels empty although the profile byte
    // differs too. JPEG XS reports brat in millions, 5000 becoming 5000000000, and leaves out what
    // it cannot name: interlace mode 3, denominator code 3 and a brat of 0. A version other than
    // 0, or a cut payload, stores no Format.
    Expect_Infos({
        {"MPEG-H 6",
         Extension(Bytes({8, 11, 0xFF, 0xC6})),
         {{"Format", "MPEG-H 3D Audio"},
          {"Format_Profile", "LC@L1"},
          {"Channel(s)", "6"},
          {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
          {"ChannelPositions/String2", "3/2/0.1"},
          {"ChannelLayout", "L R C LFE Ls Rs"},
          {"ChannelMode", "5.1"}}},
        {"MPEG-H layout 0",
         Extension(Bytes({8, 0, 0xFF, 0xC0})),
         {{"Format", "MPEG-H 3D Audio"}, {"Format_Profile", ""}, {"Channel(s)", ""}}},
        {"JPEG XS",
         Jpeg_Xs(0x82, 5000),
         {{"Format", "JPEG-XS"},
          {"Width", "1920"},
          {"Height", "1080"},
          {"Format_Profile", "Main 422.10@4k-1.Full"},
          {"FrameRate_Num", "60000"},
          {"FrameRate_Den", "1001"},
          {"ScanType", "Interlaced"},
          {"ScanOrder", "BFF"},
          {"BitRate_Maximum", "5000000000"},
          {"BitDepth", "10"},
          {"ColorSpace", "YUV"},
          {"ChromaSubsampling", "4:2:2"},
          {"colour_primaries", "BT.2020"},
          {"MasteringDisplay_Luminance", ""}}},
        {"JPEG XS mode 3, denominator 3, brat 0",
         Jpeg_Xs(0xC3, 0),
         {{"ScanType", ""}, {"FrameRate_Num", ""}, {"BitRate_Maximum", ""}}},
        {"JPEG XS version 1", Extension(Bytes({20, 1, 0x07, 0x80})), {{"Format", ""}}},
        {"JPEG XS short", Extension(Bytes({20, 0, 0x07, 0x80, 0x04})), {{"Format", ""}}},
    });
    Loop_Run mpegh;
    mpegh.Run(Extension(Bytes({8, 11, 0xFF, 0xC6})));
    // The kind from the descriptor is kept on the PID entry beside Infos, so Expect_Infos does not
    // see it and it is checked here.
    EXPECT_EQ(mpegh.Entry().Stream_Kind_From_Descriptor, StreamKind::Audio);
    Loop_Run program;
    program.Run(Extension(Bytes({8, 11, 0xFF, 0xC6})), 0x02, false);
    EXPECT_TRUE(program.Tables.Pids[0]->Infos.empty());

    trelvox_test::Trace_On trace;
    Loop_Run named;
    // Extension 9 has a name but no decoding and 21 has neither. Both must still trace their
    // remaining bytes as Data, which is why two Data fields are expected for one Unknown.
    named.Run(Extension(Bytes({9, 1, 2})) + Extension(Bytes({21, 1})));
    EXPECT_EQ(Count_Of(named.Trace, "MPEG-H_3dAudio_config"), 1u);
    EXPECT_EQ(Count_Of(named.Trace, "Unknown"), 1u);
    EXPECT_EQ(Count_Of(named.Trace, "Data"), 2u);
}

TEST(MpegTsDescriptors, JpegXsNames) {
    // The second argument of the level name picks the Bayer naming: a high byte of 0x20 is
    // bayer8k-1 here, while the JPEG XS case above reads the same high byte as 4k-1. The low byte
    // adds the sublevel after a dot, and 0 adds nothing.
    EXPECT_EQ(orbicle::Get_Jxs_Profile_Name(0xB340) + "@" + orbicle::Get_Jxs_Level_Name(0x2000, true),
              "MainBayer@bayer8k-1");
    EXPECT_EQ(orbicle::Get_Jxs_Profile_Name(0), "");
    // A profile without a name is written as its decimal number, 0x1234 being 4660, while 0 gives
    // an empty string.
    EXPECT_EQ(orbicle::Get_Jxs_Profile_Name(0x1234), "4660");
    EXPECT_EQ(orbicle::Get_Jxs_Level_Name(0, false), "");
    EXPECT_EQ(orbicle::Get_Jxs_Level_Name(0x1003, false), "2k-1.Sublev2bpp");
}

TEST(MpegTsDescriptors, BoundaryPointAndArib) {
    using ts_writer::Descriptor;
    // The first byte holds the partition count in its top five bits, then the timescale flag: 0x08
    // is one partition without timescale, 0x0C one with it, 0x10 two without. With the flag, 24
    // bits follow: 0x0AFC81 is 90000 ticks in the upper 21 bits and 1 in the lower three, for a
    // two-byte distance. 0xAFC8 is 45000, and 45000 / 90000 gives 0.500. With several partitions
    // the last mode wins, but an implicit one leaves the earlier distance in place.
    Expect_Infos({
        {"explicit, distance 4",
         Descriptor(0xE9, Bytes({0x08, 0x80, 0x04, 0x00})),
         {{"EBP_Mode", "Explicit"}, {"EBP_Distance", "4"}}},
        {"timescale 90000",
         Descriptor(0xE9, Bytes({0x0C, 0x0A, 0xFC, 0x81, 0x80, 0xAF, 0xC8, 0x00})),
         {{"EBP_Mode", "Explicit"}, {"EBP_Distance", "0.500"}}},
        {"implicit alone",
         Descriptor(0xE9, Bytes({0x08, 0x00, 0x00, 0x00})),
         {{"EBP_Mode", "Implicit"}, {"EBP_Distance", ""}}},
        {"explicit then implicit",
         Descriptor(0xE9, Bytes({0x10, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00})),
         {{"EBP_Mode", "Implicit"}, {"EBP_Distance", "4"}}},
        {"8-byte distance",
         Descriptor(0xE9, Bytes({0x0C, 0x00, 0x00, 0x0F, 0x80, 0, 0, 0, 1, 0, 0, 0, 0, 0x00})),
         {{"EBP_Distance", "4294967296"}}},
        {"ticks_per_second 0 counts as 1",
         Descriptor(0xE9, Bytes({0x0C, 0x00, 0x00, 0x00, 0x80, 0x04, 0x00})),
         {{"EBP_Distance", "4.000"}}},
        {"cut partition", Descriptor(0xE9, Bytes({0x08, 0x80})), {{"EBP_Mode", ""}}},
        {"empty", Descriptor(0xE9, ""), {{"EBP_Mode", ""}}},
        {"ARIB captions", Descriptor(0xFD, Bytes({0x00, 0x08, 1, 2})), {{"Format", "ARIB STD B24/B37"}}},
        {"ARIB other", Descriptor(0xFD, Bytes({0x00, 0x0C})), {{"Format", ""}}},
    });
}

TEST(MpegTsDescriptors, DvbAudioDescriptors) {
    struct Case {
        const char* Label;
        std::string Loop;
        std::uint8_t Table_Id;
        std::uint8_t Tag;
        StreamKind Kind;
        const char* Format;
        const char* Channels;
        const char* Profile;
    };
    using ts_writer::Descriptor;
    // In the AC-3 descriptors bit 0x80 of the first byte announces a component type and 0x40 a
    // bsid byte. The component type 0x42 gives two channels, and its top bit, as in 0xC2, turns
    // AC-3 into E-AC-3. The tag is recorded only when a component type was read, so a payload of
    // 0x00 sets kind and format but leaves 0xFF. With the bsid announced but missing, tag and
    // channels are kept while kind and format are not.
    const Case cases[] = {
        {"AC-3 80 42", Descriptor(0x6A, Bytes({0x80, 0x42})), 0x02, 0x6A, StreamKind::Audio, "AC-3", "2", ""},
        {"AC-3 80 C2", Descriptor(0x6A, Bytes({0x80, 0xC2})), 0x02, 0x6A, StreamKind::Audio, "E-AC-3", "2", ""},
        {"AC-3 00", Descriptor(0x6A, Bytes({0x00})), 0x02, 0xFF, StreamKind::Audio, "AC-3", "", ""},
        {"AC-3 6 channels", Descriptor(0x6A, Bytes({0x80, 0x46})), 0x02, 0x6A, StreamKind::Audio, "AC-3", "", ""},
        {"AC-3 missing bsid", Descriptor(0x6A, Bytes({0xC0, 0x42})), 0x02, 0x6A, StreamKind::None, "", "2", ""},
        {"E-AC-3 without component", Descriptor(0x7A, Bytes({0x00})), 0x02, 0xFF, StreamKind::Audio, "AC-3", "", ""},
        {"E-AC-3 C2", Descriptor(0x7A, Bytes({0x80, 0xC2})), 0x02, 0x7A, StreamKind::Audio, "E-AC-3", "2", ""},
        {"DTS", Descriptor(0x7B, Bytes({0, 0, 0, 0, 0})), 0x02, 0x7B, StreamKind::None, "", "", ""},
        {"AAC 0x50", Descriptor(0x7C, Bytes({0x50, 0x00})), 0x02, 0x7C, StreamKind::None, "", "", "LC@L1"},
        {"AAC short", Descriptor(0x7C, Bytes({0x50})), 0x02, 0xFF, StreamKind::None, "", "", ""},
        {"AC-3 in an SDT", Descriptor(0x6A, Bytes({0x80, 0x42})), 0x42, 0xFF, StreamKind::None, "", "", ""},
        {"AAC in an SDT", Descriptor(0x7C, Bytes({0x50, 0x00})), 0x42, 0xFF, StreamKind::None, "", "", ""},
    };
    for (const Case& c : cases) {
        Loop_Run run;
        run.Run(c.Loop, c.Table_Id);
        // 0xFF is the value of an entry that no coding descriptor has claimed, as the cases with
        // cut payloads and with table 0x42 show.
        EXPECT_EQ(run.Entry().Coding_Descriptor_Tag, c.Tag) << c.Label;
        EXPECT_EQ(run.Entry().Stream_Kind_From_Descriptor, c.Kind) << c.Label;
        EXPECT_EQ(run.Info("Format"), c.Format) << c.Label;
        // Codec is derived from the expected Format: in this table a row with a Format must also
        // have AC3+, and a row without one must have no Codec.
        EXPECT_EQ(run.Info("Codec"), *c.Format ? "AC3+" : "") << c.Label;
        EXPECT_EQ(run.Info("Channel(s)"), c.Channels) << c.Label;
        EXPECT_EQ(run.Info("Format_Profile"), c.Profile) << c.Label;
    }
    for (const std::uint8_t tag : {0x6A, 0x7A}) {
        Loop_Run run;
        // The registration is put in place before the loop runs, as an earlier descriptor would
        // leave it. The AC-3 descriptor clears this value to 0, while the E-AC-3 descriptor leaves
        // it alone.
        run.Entry().Registration = 0x42535344; // "BSSD"
        run.Run(Descriptor(tag, Bytes({0x00})));
        EXPECT_EQ(run.Entry().Registration, tag == 0x6A ? 0u : 0x42535344u) << int(tag);
    }
}

TEST(MpegTsDescriptors, TeletextAndSubtitlingRecords) {
    using ts_writer::Descriptor;
    Loop_Run run;
    // After the language comes a byte with the type in its top five bits and the magazine in the
    // low three, then the page in BCD. 0x10 0x88 is type 2 in magazine 0, which counts as 8, so
    // page 888 is a subtitle page. 0x09 0x00 is type 1 in magazine 1, page 100.
    run.Run(Descriptor(0x56, "ger" + Bytes({0x10, 0x88}) + "ger" + Bytes({0x09, 0x00})));
    // The size is asserted before the pages are read, because operator[] on Sub_Streams and Infos
    // would make a missing entry instead of failing.
    ASSERT_EQ(run.Entry().Sub_Streams.size(), 2u);
    auto& pages = run.Entry().Sub_Streams;
    EXPECT_EQ(pages[888].Infos["Format"], u"Teletext Subtitle");
    EXPECT_EQ(pages[888].Infos["Language"], u"de");
    EXPECT_EQ(pages[888].Infos["Language_More"], u"");
    EXPECT_EQ(pages[100].Infos["Format"], u"Teletext");
    EXPECT_EQ(run.Entry().Coding_Descriptor_Tag, 0x56);
    // A later descriptor: page 888 stays a subtitle page, page 100 becomes one.
    run.Run(Descriptor(0x56, "ger" + Bytes({0x08, 0x88}) + "ger" + Bytes({0x29, 0x00})));
    // The second descriptor gives page 888 type 1, which alone would be plain teletext, so the
    // subtitle format must not be taken back. Page 100 gets 0x29, type 5 in magazine 1, which
    // makes it a subtitle page for hearing impaired people.
    EXPECT_EQ(pages[888].Infos["Format"], u"Teletext Subtitle");
    EXPECT_EQ(pages[100].Infos["Format"], u"Teletext Subtitle");
    EXPECT_EQ(pages[100].Infos["Language_More"], u"For hearing impaired people");
    // A language without a two-letter form stores an empty Language; a cut entry stores nothing.
    Loop_Run other;
    // The second entry has four of its five bytes, so one page is left. For gsw the page is still
    // made, only its Language is empty.
    other.Run(Descriptor(0x56, "gsw" + Bytes({0x09, 0x00}) + "ger" + Bytes({0x09})));
    EXPECT_EQ(other.Entry().Sub_Streams.size(), 1u);
    EXPECT_EQ(other.Entry().Sub_Streams[100].Infos["Language"], u"");

    // A subtitling entry is eight bytes: language, type and two page ids of two bytes each.
    // Languages are joined in order, but subtitling_type keeps the last entry, 0x20 or 32. An
    // empty list still marks the stream as DVB Subtitle with type 0, whereas a cut entry stores
    // nothing.
    Expect_Infos({
        {"subtitling",
         Descriptor(0x59, "eng" + Bytes({0x10, 0, 1, 0, 1}) + "fre" + Bytes({0x20, 0, 2, 0, 2})),
         {{"Language", "en / fr"}, {"Format", "DVB Subtitle"}, {"Codec", "DVB Subtitle"}, {"subtitling_type", "32"}}},
        {"subtitling without entries",
         Descriptor(0x59, ""),
         {{"Language", ""}, {"Format", "DVB Subtitle"}, {"subtitling_type", "0"}}},
        {"subtitling cut", Descriptor(0x59, "eng" + Bytes({0x10, 0})), {{"Format", ""}}},
    });
    // The same descriptors inside a service description section say nothing about a PID, so pages,
    // values and kind must stay unset.
    Loop_Run sdt;
    sdt.Run(Descriptor(0x56, "ger" + Bytes({0x10, 0x88})) + Descriptor(0x59, "eng" + Bytes({0x10, 0, 1, 0, 1})), 0x42);
    EXPECT_TRUE(sdt.Entry().Sub_Streams.empty());
    EXPECT_TRUE(sdt.Entry().Infos.empty());
    EXPECT_EQ(sdt.Entry().Stream_Kind_From_Descriptor, StreamKind::None);
}

TEST(MpegTsDescriptors, LocalTimeOffsets) {
    Loop_Run run;
    // Each entry is 13 bytes: country, a byte with the region in its top six bits and the sign in
    // the lowest, the offset in BCD, the change time and the next offset. 0x05 is region 1 with a
    // negative sign, so 0x0130 becomes -01:30:00 under the key ESP (1). Region 0 adds nothing to
    // the country. The stored value is the current offset, not the 0x0200 that follows the change.
    run.Run(ts_writer::Descriptor(0x58, "FRA" + Bytes({0x00, 0x01, 0x00, 0xC0, 0x79, 0x12, 0, 0, 0x02, 0x00}) + "ESP" +
                                            Bytes({0x05, 0x01, 0x30, 0xC0, 0x79, 0x12, 0, 0, 0x02, 0x00})),
            0x73, false);
    EXPECT_EQ(run.Tables.Country_Time_Zones[u"FRA"], u"+01:00:00");
    EXPECT_EQ(run.Tables.Country_Time_Zones[u"ESP (1)"], u"-01:30:00");
    // The formatter works on the BCD digits alone and gives no sign; the plus or minus seen above
    // is added from the polarity bit.
    EXPECT_EQ(orbicle::Format_Bcd_Time_Offset(0x1000), u"10:00:00");
    EXPECT_EQ(orbicle::Format_Bcd_Time_Offset(0x0005), u"00:05:00");
}

TEST(MpegTsDescriptors, DvbExtensionDescriptors) {
    // In supplementary audio 0x85 is mix type 1, classification 1 and a language present, while
    // 0x5C is mix type 0 and classification 0x17 without language. In the preselection list 0x10
    // announces two entries: 0x2B is id 5 with rendering 3, and 0x04 says that a label id follows,
    // here 2. An id or rendering of 0 is left out. If the last entry is cut, the complete first
    // one is dropped as well.
    Expect_Infos({
        {"supplementary audio",
         Dvb_Extension(Bytes({0x06, 0x85}) + "spa"),
         {{"MixType", "Independent"},
          {"EditorialClassification", "Visual impaired commentary"},
          {"Language", "spa"},
          {"Language/String", "Spanish"}}},
        {"supplementary 0x17",
         Dvb_Extension(Bytes({0x06, 0x5C})),
         {{"MixType", "Dependent"},
          {"EditorialClassification", "Unspecific supplementary audio for the general audience"}}},
        {"supplementary cut", Dvb_Extension(Bytes({0x06, 0x85}) + "sp"), {{"MixType", ""}}},
        {"DTS Neural 7",
         Dvb_Extension(Bytes({0x0F, 7})),
         {{"Matrix_Format", "DTS Neural Audio"}, {"Matrix_ChannelPositions", "DTS Neural Audio 7"}}},
        {"AC-4", Dvb_Extension(Bytes({0x15, 0xC0}) + std::string(20, '\x11')), {{"Format", "AC-4"}}},
        {"undecoded extensions",
         Dvb_Extension(Bytes({0x20, 1})) + Dvb_Extension(Bytes({0x21})),
         {{"descriptor_tag_extension", "32 / 33"}}},
        {"preselections",
         Dvb_Extension(Bytes({0x19, 0x10, 0x00, 0x00, 0x2B, 0x04, 0x02})),
         {{"Preselection0", "0"},
          {"Preselection0 ID", ""},
          {"Preselection0 AudioRenderingIndication", ""},
          {"Preselection0 AudioDescription", "No"},
          {"Preselection1", "1"},
          {"Preselection1 ID", "5"},
          {"Preselection1 AudioRenderingIndication", "3-dimensional"},
          {"Preselection1 PreselectionLabel", "2"},
          {"Preselection1 InteractivityEnabled", "No"},
          {"Preselection0 NumberOfElementaryStreams", ""},
          {"Preselection1 NumberOfElementaryStreams", ""}}},
        {"preselection cut", Dvb_Extension(Bytes({0x19, 0x10, 0x00, 0x00, 0x2B, 0x04})), {{"Preselection0", ""}}},
    });
    Loop_Run none;
    // A list of zero preselections carries no values, yet the descriptor alone is enough to mark
    // the stream as audio.
    none.Run(Dvb_Extension(Bytes({0x19, 0x00})));
    EXPECT_EQ(none.Entry().Stream_Kind_From_Descriptor, StreamKind::Audio);
    EXPECT_TRUE(none.Entry().Infos.empty());
    // In a service loop nothing is stored; the message is stored wherever it stands.
    Loop_Run service;
    service.Run(Dvb_Extension(Bytes({0x06, 0x85}) + "spa") + Dvb_Extension(Bytes({0x08, 1}) + "engCommentary"), 0x42,
                false);
    EXPECT_TRUE(service.Tables.Pids[0]->Infos.empty());
    // Labels are kept per transport stream, first by message id and then by the three language
    // letters packed into one number: 0x65, 0x6E, 0x67 are the letters of eng.
    EXPECT_EQ(service.Tables.Transport_Streams[1].Preselection_Labels[1][0x656E67], u"Commentary");
}

TEST(MpegTsDescriptors, DvbText) {
    struct Case {
        const char* Label;
        std::string Language;
        std::string Field;
        std::u16string Text;
        std::size_t Code_Pages; // "CodePage" and "CodePage2" fields traced
    };
    // A first byte below 0x20 selects the character table: 0x05 is ISO 8859-9, and 0x10 takes the
    // table number from the next two bytes. A table number that is not known reads the bytes as
    // Latin-1, so 0xE1 stays U+00E1. For jpn no selector is looked for, and 0x1B remains in the
    // text as a character.
    const Case cases[] = {
        {"ISO 8859-9", "eng", Bytes({0x05, 0xDD}), u"\u0130", 1},
        {"ISO 8859-2 by number", "eng", Bytes({0x10, 0x00, 0x02, 0xA1}), u"\u0104", 2},
        {"unknown number", "eng", Bytes({0x10, 0x00, 0x07, 0xE1}), u"\u00E1", 2},
        {"UTF-8", "eng", Bytes({0x15, 0xC3, 0xA9, 0x41}), u"\u00E9A", 1},
        {"UTF-16", "eng", Bytes({0x11, 0x00, 0x41}), u"A", 1},
        {"Big5 as UTF-16", "eng", Bytes({0x14, 0x00, 0x41}), u"A", 1},
        {"two-byte 0x10", "eng", Bytes({0x10, 0x00}), u"", 1},
        {"one-byte 0x1F", "eng", Bytes({0x1F}), u"", 1},
        {"0x1F with its byte", "eng", Bytes({0x1F, 0x01, 0x41}), u"A", 2},
        {"jpn has no selector", "jpn", Bytes({0x1B, 0x41}), u"\u001BA", 0},
        {"plain", "eng", "ABC", u"ABC", 0},
    };
    for (const Case& c : cases) {
        trelvox_test::Trace_On trace;
        Loop_Run run;
        run.Run(Dvb_Extension(Bytes({0x08, 1}) + c.Language + c.Field));
        const auto& labels = run.Tables.Transport_Streams[1].Preselection_Labels;
        // The count is asserted first because at() throws when the message was not stored. Taking
        // the first language entry lets the same check serve eng and jpn, since each run stores a
        // single label.
        ASSERT_EQ(labels.count(1), 1u) << c.Label;
        EXPECT_EQ(labels.at(1).begin()->second, c.Text) << c.Label;
        // This is a substring count, so a CodePage2 field counts as well: 0x10 with its number
        // gives 2, and a single selector byte gives 1.
        EXPECT_EQ(Count_Of(run.Trace, "CodePage"), c.Code_Pages) << c.Label;
        EXPECT_EQ(Count_Of(run.Trace, "(Invalid)"), c.Field == Bytes({0x10, 0x00}) ? 1u : 0u) << c.Label;
    }
}

TEST(MpegTsDescriptors, DvbNameTables) {
    using namespace orbicle;
    struct Case {
        std::string Name;
        const char* Expected;
    };
    // The rows sit mostly on the edges between named, reserved and user defined ranges. For stream
    // content 0xB the extension decides: component 0x04 is reserved with extension 0x0 and HLG10
    // HDR with 0xF. For 0x9 with extension 0x1 the names begin again at 0x20, just after a
    // reserved 0x1F. An unknown network gives an empty string rather than a reserved text.
    const Case cases[] = {
        {Get_Dvb_Service_Type_Name(0x80), "user defined"},
        {Get_Dvb_Service_Type_Name(0xFF), "reserved for future use"},
        {Get_Dvb_Service_Type_Name(0x12), "reserved for future use"},
        {Get_Dvb_Service_Type_Name(0x1F), "HEVC digital television"},
        {Get_Dvb_Original_Network_Name(0x0019), "Astra 23"},
        {Get_Dvb_Original_Network_Name(0x0033), "Hispasat Network 8"},
        {Get_Dvb_Original_Network_Name(0x0022), "Hispasat Network 2"},
        {Get_Dvb_Original_Network_Name(0xF001), "Deutsche Telekom"},
        {Get_Dvb_Original_Network_Name(0x00C7), "Canal+"},
        {Get_Dvb_Original_Network_Name(0x0036), ""},
        {Get_Dvb_Stream_Content_Name(0x5), "AVC"},
        {Get_Dvb_Stream_Content_Name(0xD), "user defined"},
        {Get_Dvb_Component_Type_Name(0x2, 0x3, 0xB0), "user defined"},
        {Get_Dvb_Component_Type_Name(0x2, 0x0, 0xFF), "reserved for future use"},
        {Get_Dvb_Component_Type_Name(0x4, 0x0, 0x00), "Defined by AC3"},
        {Get_Dvb_Component_Type_Name(0xB, 0x0, 0x04), "reserved for future use"},
        {Get_Dvb_Component_Type_Name(0xB, 0xF, 0x04), "HLG10 HDR"},
        {Get_Dvb_Component_Type_Name(0x9, 0x1, 0x1F), "reserved for future use"},
        {Get_Dvb_Component_Type_Name(0x9, 0x1, 0x20), "AVS3-P3 Next Generation Audio (NGA)"},
        {Get_Dvb_Component_Type_Name(0x9, 0x0, 0x0A), "reserved for future use for HEVC"},
        {Get_Dvb_Component_Type_Name(0x3, 0x0, 0x12), "DVB subtitle (normal) for display on 16:9 aspect ratio monitor"},
        {Get_Dvb_Component_Type_Name(0x8, 0x0, 0x05),
         "reserved for future use for DVB Content Protection Copy Management (CPCM)"},
        {Get_Dvb_Content_Nibble1_Name(0xB), "Special characteristics:"},
        {Get_Dvb_Content_Nibble2_Name(0x1, 0xF), "user defined"},
        {Get_Dvb_Content_Nibble2_Name(0x1, 0x9), "reserved for future use"},
        {Get_Dvb_Content_Nibble2_Name(0x0, 0x5), "undefined"},
        {Get_Dvb_Content_Nibble2_Name(0x4, 0xB), "martial sports"},
        {Get_Dvb_Content_Nibble2_Name(0xD, 0x0), "reserved for future use"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Name, c.Expected);
}

// Languages, registrations and stream types reach the streams of ffmpeg's files.
TEST(MpegTsDescriptors, FixtureStreamsTakeTheirDescriptors) {
    struct Case {
        const char* File;
        StreamKind Kind;
        std::uint64_t Position;
        const char* Name;
        const char* Value;
    };
    // CodecID is the stream type of the PMT in decimal: 27 is 0x1B for AVC and 129 is 0x81 for
    // AC-3. Position counts streams within one kind, so Audio 1 of the two-program file is the
    // second audio stream of the whole file.
    const Case cases[] = {
        {"ts-mpeg2-mp2.ts", StreamKind::Audio, 0, "Language", "en"},
        {"ts-mpeg2-mp2.ts", StreamKind::Video, 0, "CodecID", "2"},
        {"ts-mpeg2-mp2.ts", StreamKind::Audio, 0, "CodecID", "3"},
        {"ts-2prog.ts", StreamKind::Audio, 0, "Language", "en"},
        {"ts-2prog.ts", StreamKind::Audio, 1, "Language", "fr"},
        {"ts-h264-ac3-aac-eac3.ts", StreamKind::Video, 0, "CodecID", "27"},
        {"ts-h264-ac3-aac-eac3.ts", StreamKind::Audio, 0, "Language", "de"},
        {"ts-h264-ac3-aac-eac3.ts", StreamKind::Audio, 0, "format_identifier", "AC-3"},
        {"ts-h264-ac3-aac-eac3.ts", StreamKind::Audio, 0, "CodecID", "129"},
        {"ts-h264-ac3-aac-eac3.ts", StreamKind::Audio, 2, "format_identifier", "EAC3"},
        {"ts-hevc-dvb.ts", StreamKind::Video, 0, "format_identifier", "HEVC"},
    };
    for (const Case& c : cases) {
        Ts_Run run;
        run.Run(Read_Fixture(c.File));
        EXPECT_EQ(run.Field(c.Kind, c.Name, c.Position), c.Value) << c.File << ": " << c.Name << " #" << c.Position;
    }
    Ts_Run run;
    run.Run(Read_Fixture("ts-h264-ac3-aac-eac3.ts"));
    vosk::WideString options;
    // Counting with a stream position gives the number of fields of that stream, and the loop
    // searches them by name to read the flags column. If the field is missing, options stays empty
    // and the comparison below fails.
    for (std::uint64_t row = 0; row < run.Parser.Count_Streams(StreamKind::Audio, 0); ++row)
        if (run.Parser.Query_Field_By_Index(StreamKind::Audio, 0, row, orbicle::InfoColumn::Name) ==
            u"format_identifier")
            options = run.Parser.Query_Field_By_Index(StreamKind::Audio, 0, row, orbicle::InfoColumn::Flags);
    EXPECT_EQ(options, u"N NT");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ID", 1), "258");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ID", 2), "259");
}

// Teletext pages without a stream of their PID become a Text stream per subtitle page and an Other stream per
// teletext page, listed in the program's Menu.
TEST(MpegTsDescriptors, TeletextPagesBecomeStreams) {
    Ts_Run run;
    // The menu is asked for before the run, because this stream has a single program and the last
    // checks read the program's Menu.
    run.Config.Set_File_MpegTs_ForceMenu(true);
    Run_Program(run, 0x06, ts_writer::Descriptor(0x56, "ger" + Bytes({0x10, 0x88}) + "ger" + Bytes({0x09, 0x00})),
                0x300);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u);
    // PID 0x300 is 768, and the page number follows after a hyphen. The same form is used for the
    // Text and the Other stream, so a page can be found by its ID whichever kind it became.
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "768-888");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID/String"), "768 (0x300)-888");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "Teletext Subtitle");
    EXPECT_EQ(run.Field(StreamKind::Text, "Language"), "de");
    EXPECT_EQ(run.Field(StreamKind::Text, "MenuID"), "1");
    EXPECT_EQ(run.Field(StreamKind::Other, "ID"), "768-100");
    EXPECT_EQ(run.Field(StreamKind::Other, "Format"), "Teletext");
    EXPECT_EQ(run.Field(StreamKind::Other, "MenuID"), "1");
    // The video PID 0x101 comes first as 257, then the pages by number: 100 stands before 888
    // although the descriptor names 888 first.
    EXPECT_EQ(run.Field(StreamKind::Menu, "List"), "257 / 768-100 / 768-888");
    // A later refresh completes the same streams instead of making them again.
    run.Parser.Tables->Pids[0x300]->Needs_Refresh = true;
    // No new data arrives here, so the status bit is set by hand beside the entry's Needs_Refresh
    // before Run_Update is called. Without a refresh request the counts below would prove nothing
    // about repeated updates.
    run.Parser.Status_Word |= 0x80000;
    run.Parser.Run_Update();
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u);
}

// Subtitling, DTS Neural matrices and preselection labels on the streams of a program.
TEST(MpegTsDescriptors, DescriptorValuesOnStreams) {
    using ts_writer::Descriptor;
    Ts_Run subtitles;
    Run_Program(subtitles, 0x06,
                Descriptor(0x59, "eng" + Bytes({0x10, 0, 1, 0, 1}) + "fre" + Bytes({0x20, 0, 2, 0, 2})));
    EXPECT_EQ(subtitles.Field(StreamKind::Text, "Language"), "en / fr");
    EXPECT_EQ(subtitles.Field(StreamKind::Text, "subtitling_type"), "32");
    EXPECT_EQ(subtitles.Field(StreamKind::Text, "Format"), "DVB Subtitle");

    struct Case {
        const char* Label;
        std::string Descriptors;
        const char* Matrix_Channels;
        const char* Positions;
        const char* String2;
    };
    // On a PID entry the DTS Neural value is only a numbered text, such as DTS Neural Audio 7. On
    // the finished stream it is resolved to channel count and positions, and only if the coded
    // audio is stereo: component type 0x42 gives two channels, while 0x45 does not and leaves the
    // fields empty.
    const Case cases[] = {
        {"stereo, config 4", Descriptor(0x6A, Bytes({0x80, 0x42})) + Dvb_Extension(Bytes({0x0F, 4})), "6",
         "Front: L C R, Side: L R, LFE", "3/2/0.1"},
        {"6 channels, config 4", Descriptor(0x6A, Bytes({0x80, 0x45})) + Dvb_Extension(Bytes({0x0F, 4})), "", "", ""},
        {"config 7", Descriptor(0x6A, Bytes({0x80, 0x42})) + Dvb_Extension(Bytes({0x0F, 7})), "6",
         "Front: L R, Side: L R, Back: C, LFE", "2/2/1.1"},
    };
    for (const Case& c : cases) {
        Ts_Run run;
        Run_Program(run, 0x06, c.Descriptors);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "AC-3") << c.Label;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Matrix_Channel(s)"), c.Matrix_Channels) << c.Label;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Matrix_ChannelPositions"), c.Positions) << c.Label;
        EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelPositions/String2"), c.String2) << c.Label;
    }

    Ts_Run labelled;
    // The message descriptor defines label 1 for eng. The preselection payload 0x08 0x00 0x04 0x01
    // is one entry with id 0 and a label id of 1, and on the finished stream that id is replaced
    // by the text, with its language in front.
    Run_Program(labelled, 0x06,
                Dvb_Extension(Bytes({0x08, 1}) + "engCommentary") + Descriptor(0x6A, Bytes({0x80, 0x42})) +
                    Dvb_Extension(Bytes({0x19, 0x08, 0x00, 0x04, 0x01})) + Dvb_Extension(Bytes({0x0F, 4})));
    EXPECT_EQ(labelled.Field(StreamKind::Audio, "Preselection0 PreselectionLabel"), "(eng) Commentary");
    EXPECT_EQ(labelled.Field(StreamKind::Audio, "CodecID"), "6");
}

namespace {

// A video parser of our own that found two caption services and a programme title.
class Stub_Video_Parser : public orbicle::File__Analyze {
public:
    // Nothing is ever parsed here: the constructor attaches the configuration, sets the accepted
    // status and fills the streams, so the object already looks like a parser that has finished.
    // The title is put on General because that is where the transport stream's parser has to pick
    // it up from.
    explicit Stub_Video_Parser(orbicle::Analysis_Config& config) {
        Attach_Analysis(&config, nullptr);
        Status_Word |= Status_Accepted;
        Create_Stream(StreamKind::General);
        Create_Stream(StreamKind::Video);
        Fill_Field_By_Name(StreamKind::Video, 0, "Format", vosk::WideString(u"MPEG Video"));
        for (const char16_t* id : {u"1", u"2"}) {
            const std::uint64_t text = Create_Stream(StreamKind::Text);
            Fill_Field_By_Name(StreamKind::Text, text, "ID", vosk::WideString(id));
            Fill_Field_By_Name(StreamKind::Text, text, "Format", vosk::WideString(u"EIA-608"));
            Fill_Field_By_Name(StreamKind::Text, text, "MuxingMode", vosk::WideString(u"A/53 / DTVCC Transport"));
        }
        Fill_Field_By_Name(StreamKind::General, 0, "Title", vosk::WideString(u"Evening news"));
    }
};

// The program (and a second one sharing the video PID when shared is set), refreshed again once the video PID's
// parser is the stub.
void Run_With_Stub(Ts_Run& run, bool shared) {
    using namespace ts_writer;
    Writer writer;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> programs = {{1, 0x100}};
    // The second program gets its own PMT PID, but both PMTs list the same video PID 0x101. One
    // PID entry, and so one parser, then belongs to two programs.
    if (shared) programs.emplace_back(2, 0x200);
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body(programs)));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}})));
    if (shared) writer.Sections(0x200, Long_Section(0x02, 2, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}})));
    writer.Pes(0x101, Pes_Packet(0xE0, std::string(100, '\x44'), 90000));
    Pad_To_Sync(writer);
    run.Config.Set_File_MpegTs_ForceMenu(true);
    run.Run(writer.Bytes);
    MpegTs_PidEntry& entry = *run.Parser.Tables->Pids[0x101];
    // The parser is replaced after the run, so the next update takes its streams from the stub and
    // not from the filler bytes that were sent. The stub keeps a pointer to the configuration in
    // run, which outlives it as the caller owns run.
    entry.Parser = std::make_unique<Stub_Video_Parser>(run.Config);
    entry.Needs_Refresh = true;
    run.Parser.Status_Word |= 0x80000;
    run.Parser.Run_Update();
}

} // namespace

TEST(MpegTsDescriptors, CaptionsAndTitleOfTheVideoParser) {
    Ts_Run run;
    Run_With_Stub(run, false);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2u);
    for (std::uint64_t k = 0; k < 2; ++k) {
        const std::string number = std::to_string(k + 1);
        // A caption stream takes the ID of the video PID, 0x101 or 257, followed by the service ID
        // that the parser gave, so two services of one video stay apart.
        EXPECT_EQ(run.Field(StreamKind::Text, "ID", k), "257-" + number);
        EXPECT_EQ(run.Field(StreamKind::Text, "ID/String", k), "257 (0x101)-" + number);
        EXPECT_EQ(run.Field(StreamKind::Text, "Format", k), "EIA-608");
        EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode_MoreInfo", k), "Muxed in Video #1");
        // Menu, order and delay are not set by the stub on its text streams. They have to be taken
        // over from the video stream that carries the captions.
        EXPECT_EQ(run.Field(StreamKind::Text, "MenuID", k), run.Field(StreamKind::Video, "MenuID"));
        EXPECT_EQ(run.Field(StreamKind::Text, "StreamOrder", k), run.Field(StreamKind::Video, "StreamOrder"));
        EXPECT_EQ(run.Field(StreamKind::Text, "Delay", k), run.Field(StreamKind::Video, "Delay"));
    }
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u);
    EXPECT_EQ(run.Field(StreamKind::Menu, "MenuID"), run.Field(StreamKind::Video, "MenuID"));
    // In a transport stream the title describes a programme and not the file, so it moves from the
    // parser's General stream to the Menu of the program.
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "");
    EXPECT_EQ(run.Field(StreamKind::Menu, "Title"), "Evening news");
    // A later refresh finds the caption streams again instead of adding more.
    run.Parser.Tables->Pids[0x101]->Needs_Refresh = true;
    run.Parser.Status_Word |= 0x80000;
    run.Parser.Run_Update();
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2u);

    Ts_Run shared;
    Run_With_Stub(shared, true);
    ASSERT_EQ(shared.Parser.Count_Streams(StreamKind::Menu), 2u);
    // With the video shared by two programs, the title cannot be tied to one of them, so neither
    // Menu gets it.
    EXPECT_EQ(shared.Field(StreamKind::Menu, "Title", 0), "");
    EXPECT_EQ(shared.Field(StreamKind::Menu, "Title", 1), "");
}

// The descriptor values never replace what the parser found, except the CodecID, which joins them; the HDR values of
// a descriptor fill the HDR fields that the parser left empty.
TEST(MpegTsDescriptors, DescriptorValuesBesideTheParsers) {
    using namespace ts_writer;
    // Tag 0x0A is the language descriptor, three letters and an audio type. Its eng competes below
    // with the fr set by the parser, while the Dolby Vision descriptor fills fields that the
    // parser left empty.
    const std::string descriptors =
        Descriptor(0x0A, "eng" + Bytes({0})) +
        Descriptor(0xB0, Bytes({1, 0, 0x10, 0x35, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Writer writer;
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, descriptors}})));
    Pad_To_Sync(writer);
    Ts_Run run;
    run.Run(writer.Bytes);
    // No PES packet was written, so the PID has no stream yet and its descriptor values still wait
    // in the entry. This makes the update below the first time that parser and descriptors meet.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
    MpegTs_PidEntry& entry = *run.Parser.Tables->Pids[0x101];
    auto parser = std::make_unique<Stub_Video_Parser>(run.Config);
    parser->Fill_Field_By_Name(StreamKind::Video, 0, "CodecID", vosk::WideString(u"mp2v"));
    parser->Fill_Field_By_Name(StreamKind::Video, 0, "Language", vosk::WideString(u"fr"));
    entry.Parser = std::move(parser);
    entry.Needs_Refresh = true;
    run.Parser.Tables->Pes_Pids.insert(0x101); // as its first PES packet would
    run.Parser.Status_Word |= 0x80000;
    run.Parser.Run_Update();
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    // The stream type 2 and the parser's own CodecID are joined by a hyphen, so neither is lost.
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "2-mp2v");
    EXPECT_EQ(run.Field(StreamKind::Video, "Language"), "fr");
    EXPECT_EQ(run.Field(StreamKind::Video, "HDR_Format"), "Dolby Vision");
    EXPECT_EQ(run.Field(StreamKind::Video, "HDR_Format_Version"), "1.0");
    // The values are handed over to the stream and removed from the entry, so a later refresh does
    // not apply them again.
    EXPECT_TRUE(entry.Infos.empty());
}

// Every decoded tag with an empty payload stores nothing (an empty subtitling descriptor is a list without entries);
// a payload longer than its fields keeps what the fields give.
TEST(MpegTsDescriptors, EmptyAndLongPayloads) {
    // Tag 0x59 is left out of the list because an empty subtitling descriptor does store a Format.
    // The loop variable is an int so that a failure prints the tag as a number; a std::uint8_t
    // would be printed as a character.
    for (const int tag : {0x28, 0x2A, 0x38, 0x39, 0x3F, 0xB0, 0xE9, 0xFD, 0xC1, 0xDE, 0xC8,
                          0xFC, 0xAA, 0x52, 0x56, 0x58, 0x6A, 0x7A, 0x7B, 0x7C, 0x7F}) {
        Loop_Run run;
        run.Run(ts_writer::Descriptor(static_cast<std::uint8_t>(tag), ""));
        EXPECT_TRUE(run.Entry().Infos.empty()) << tag;
        EXPECT_TRUE(run.Entry().Sub_Streams.empty()) << tag;
        EXPECT_EQ(run.Entry().Coding_Descriptor_Tag, 0xFF) << tag;
        EXPECT_EQ(run.Entry().Stream_Kind_From_Descriptor, StreamKind::None) << tag;
        EXPECT_TRUE(run.Tables.Country_Time_Zones.empty()) << tag;
        EXPECT_TRUE(run.Tables.Current_Transport_Stream().Preselection_Labels.empty()) << tag;
    }
    using ts_writer::Descriptor;
    // The surplus bytes must neither reject the descriptor nor shift its fields. DTS Neural shows
    // its numbered text here because the values are read from the PID entry, before a stream
    // resolves them to positions.
    Expect_Infos({
        {"AVC long", Descriptor(0x28, Bytes({100, 0, 40, 0, 1, 2, 3})), {{"Format_Profile", "High@L4"}}},
        {"MPEG-H long", Extension(Bytes({8, 11, 0xFF, 0xC6, 9, 9})), {{"Channel(s)", "6"}}},
        {"AC-3 long", Descriptor(0x6A, Bytes({0x80, 0x42, 7, 7, 7})), {{"Format", "AC-3"}}},
        {"DTS Neural long", Dvb_Extension(Bytes({0x0F, 4, 1, 2})), {{"Matrix_ChannelPositions", "DTS Neural Audio 4"}}},
    });
}

} // namespace mpegts_descriptors_test
