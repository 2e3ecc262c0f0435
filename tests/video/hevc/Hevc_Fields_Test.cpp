// HEVC stream fields: encoded streams raw and in containers through the library, the profile text of
// profile_tier_level rows, and the SEI messages that give HDR metadata, encoder texts and captions.
#include "Hevc_Test_Support.h"

#include "video/avc/Avc_Test_Support.h"

#include "core/Orbicle_Internal.h"
#include "parsers/shared/Stream_Parsers.h"
#include "support/Scratch_Folder.h"

#include <map>
#include <memory>

namespace hevc_fields_test {

using namespace hevc_test_support;

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// An analysis of a fixture (at a parse speed), copied under a name without extension when the trials alone must
// find the format.
struct Library_Run {
    trelvox_test::Scratch_Folder Folder;
    orbicle::Orbicle_Internal Analysis;
    explicit Library_Run(const char* fixture, const char* name = nullptr, const char* parse_speed = nullptr) {
        if (parse_speed) Analysis.Set_Option(u"File_ParseSpeed", Wide(parse_speed));
        const std::string bytes = trelvox_test::Read_Fixture(fixture);
        const std::string path =
            Folder.Write(name ? name : fixture, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_NE(Analysis.Open_File(Wide(path)), 0u) << fixture;
    }
    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Analysis.Get_Field_By_Name(kind, position, Wide(name)).Encode_Utf8();
    }
    std::string Video(const char* name) { return Field(StreamKind::Video, name); }
};

// One SEI message in a prefix SEI unit: payload type and size bytes (255 runs), the payload, the stop bit.
std::string Sei_Unit(std::uint64_t type, const std::string& payload, bool stop_bit = true) {
    std::string rbsp;
    for (; type >= 255; type -= 255)
        rbsp += '\xFF';
    rbsp += static_cast<char>(type);
    std::uint64_t size = payload.size();
    for (; size >= 255; size -= 255)
        rbsp += '\xFF';
    rbsp += static_cast<char>(size);
    rbsp += payload;
    if (stop_bit) rbsp += '\x80';
    return hw::Nal(39, rbsp);
}

std::string Bytes_Of(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// A small stream with the given SEI units before its first picture, read to the end.
struct Sei_Run : Hevc_Run {
    explicit Sei_Run(const std::vector<std::string>& sei_units, std::uint32_t pictures = 2) : Hevc_Run(1.0F) {
        Hevc_Sets sets;
        std::vector<std::string> units = sets.Units();
        for (const std::string& unit : sei_units)
            units.push_back(unit);
        for (std::uint32_t k = 0; k < pictures; ++k)
            units.push_back(Picture_Unit(sets, k == 0, k));
        Run(Padded(hw::Annex_B(units)));
    }
    std::string Video(const char* name) { return Field(StreamKind::Video, name); }
};

} // namespace

TEST(HevcFields, RawStreamsThroughTheLibrary) {
    {
        Library_Run run("hevc-1080p.hevc", "clip");
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "HEVC");
        EXPECT_EQ(run.Video("Format"), "HEVC");
        EXPECT_EQ(run.Video("Format_Profile"), "Main@L4@Main");
        EXPECT_EQ(run.Video("Width"), "1920");
        EXPECT_EQ(run.Video("Height"), "1080");
        EXPECT_EQ(run.Video("Stored_Height"), "1088");
        EXPECT_EQ(run.Video("Stored_Width"), "");
        EXPECT_EQ(run.Video("FrameRate"), "25.000");
        EXPECT_EQ(run.Video("ChromaSubsampling"), "4:2:0");
        EXPECT_EQ(run.Video("BitDepth"), "8");
        for (const StreamKind kind : {StreamKind::General, StreamKind::Video}) {
            EXPECT_EQ(run.Field(kind, "Encoded_Library_Name"), "x265");
            EXPECT_EQ(run.Field(kind, "Encoded_Library_Version"),
                      "3.5+1-f0c1022b6:[Linux][GCC 12.2.0][64 bit] 8bit+10bit+12bit");
            const std::string settings = run.Field(kind, "Encoded_Library_Settings");
            EXPECT_NE(settings.find(" / "), std::string::npos);
            EXPECT_EQ(settings.find("fps=25/1"), std::string::npos);
            EXPECT_EQ(settings.find("bitdepth=8"), std::string::npos);
        }
    }
    {
        Library_Run run("hevc-hdr10.hevc", "clip");
        EXPECT_EQ(run.Video("Format_Profile"), "Main 10@L5.1@High");
        EXPECT_EQ(run.Video("BitDepth"), "10");
        EXPECT_EQ(run.Video("HDR_Format"), "SMPTE ST 2086");
        // The completion keeps "HDR10" only for a PQ transfer alone: here the preferred transfer (HLG) comes first.
        EXPECT_EQ(run.Video("HDR_Format_Compatibility"), "");
        EXPECT_EQ(run.Video("MasteringDisplay_ColorPrimaries"), "Display P3");
        EXPECT_EQ(run.Video("MasteringDisplay_Luminance"), "min: 0.0050 cd/m2, max: 1000 cd/m2");
        EXPECT_EQ(run.Video("MaxCLL"), "1000");
        EXPECT_EQ(run.Video("MaxFALL"), "400");
        EXPECT_EQ(run.Video("colour_primaries"), "BT.2020");
        const std::string transfer = run.Video("transfer_characteristics");
        EXPECT_LT(transfer.find("HLG"), transfer.find("PQ")) << transfer;
    }
    {
        Library_Run run("hevc-422i.hevc", "clip");
        EXPECT_EQ(run.Video("Format_Profile"), "Main 4:2:2 Intra 10@L2@Main");
        EXPECT_EQ(run.Video("ChromaSubsampling"), "4:2:2");
    }
    {
        Library_Run run("hevc-tff.hevc", "clip");
        EXPECT_EQ(run.Video("ScanType"), "Interlaced");
        EXPECT_EQ(run.Video("ScanType_StoreMethod"), "SeparatedFields");
        EXPECT_EQ(run.Video("ScanOrder"), "TFF");
        EXPECT_EQ(run.Video("Height"), "576");
        EXPECT_EQ(run.Video("FrameRate"), "25.000");
    }
}

// The VUI timing gives the rate with its exact fraction, raw and in a transport stream.
TEST(HevcFields, FrameRateFractionFromTheVuiTiming) {
    for (const char* fixture : {"hevc-5994.hevc", "hevc-5994.ts"}) {
        SCOPED_TRACE(fixture);
        Library_Run run(fixture);
        EXPECT_EQ(run.Video("FrameRate"), "59.940");
        EXPECT_EQ(run.Video("FrameRate_Num"), "60000");
        EXPECT_EQ(run.Video("FrameRate_Den"), "1001");
    }
    Library_Run ts("hevc-5994.ts");
    EXPECT_EQ(ts.Video("FrameCount"), "30");
    // A raw stream is its file.
    Library_Run raw("hevc-5994.hevc");
    EXPECT_EQ(raw.Video("StreamSize"), "7623");
    Library_Run fields("hevc-tff.hevc");
    EXPECT_EQ(fields.Video("FrameRate_Num"), "25");
    EXPECT_EQ(fields.Video("FrameRate_Den"), "1");
}

// A stream coded as fields (x265 interlace=tff: 720x288 fields at 50 per second) is described as it is raw in
// every container: frames of 576 lines at 25 per second, interlaced; the container's field values are the
// "_Original" ones.
TEST(HevcFields, FieldCodedStreamOneDescriptionInEveryContainer) {
    for (const char* fixture : {"hevc-tff.mp4", "hevc-tff.mkv"}) {
        SCOPED_TRACE(fixture);
        Library_Run run(fixture);
        EXPECT_EQ(run.Video("Height"), "576");
        EXPECT_EQ(run.Video("FrameRate"), "25.000");
        EXPECT_EQ(run.Video("FrameCount"), "10");
        EXPECT_EQ(run.Video("Duration"), "400");
        EXPECT_EQ(run.Video("ScanType"), "Interlaced");
        EXPECT_EQ(run.Video("ScanOrder"), "TFF");
        EXPECT_EQ(run.Video("DisplayAspectRatio"), "1.250");
        EXPECT_EQ(run.Video("Height_Original"), "288");
        EXPECT_EQ(run.Video("DisplayAspectRatio_Original"), "2.500");
    }
    Library_Run mp4("hevc-tff.mp4");
    EXPECT_EQ(mp4.Video("FrameRate_Original"), "50.000");
    // A transport stream gives each field a packet of its own: its time stamps span the fields, and the last packet
    // lasts a field (400 ms, not 420).
    Library_Run ts("hevc-tff.ts");
    EXPECT_EQ(ts.Video("Height"), "576");
    EXPECT_EQ(ts.Video("FrameRate"), "25.000");
    EXPECT_EQ(ts.Video("FrameCount"), "10");
    EXPECT_EQ(ts.Video("Duration"), "400");
    EXPECT_EQ(ts.Video("ScanOrder"), "TFF");
    // Read to its end, the raw stream counts two field pictures to a frame.
    orbicle::Orbicle_Internal analysis;
    analysis.Set_Option(u"File_ParseSpeed", u"1");
    ASSERT_NE(analysis.Open_File(Wide(std::string(TRELVOX_FIXTURES) + "/hevc-tff.hevc")), 0u);
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"FrameCount").Encode_Utf8(), "25");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"Duration").Encode_Utf8(), "1000");
}

// mkvmerge writes the frame's height (128 for x265's 64-line fields) over one block per field at 50 per second:
// the track's rate, twice the stream's, tells the fields, and the description is the stream's all the same.
TEST(HevcFields, FieldCodedStreamInMkvmergeMatroskaIsDescribedByFrames) {
    Library_Run run("hevc-fields-mkvmerge.mkv");
    EXPECT_EQ(run.Video("Height"), "128");
    EXPECT_EQ(run.Video("Height_Original"), "");
    EXPECT_EQ(run.Video("FrameRate"), "25.000");
    EXPECT_EQ(run.Video("FrameRate_Original"), "50.000");
    EXPECT_EQ(run.Video("FrameCount"), "50");
    EXPECT_EQ(run.Video("Duration"), "2000");
    EXPECT_EQ(run.Video("ScanType"), "Interlaced");
    EXPECT_EQ(run.Video("ScanType_StoreMethod"), "SeparatedFields");
    EXPECT_EQ(run.Video("ScanOrder"), "TFF");
}

// At the default parse speed a raw stream is filled after 16 pictures, and the pictures of the rest are counted by
// their start codes: the counts of the stream parsed whole (the head's bytes per picture made 184 frames of the 125
// of the x265 stream, and 71 of the 50 of its field-coded one).
TEST(HevcFields, FilledAfterSixteenPicturesCountedToTheEnd) {
    Hevc_Run run(0.5F);
    run.Run(trelvox_test::Read_Fixture("hevc-1080p.hevc"));
    EXPECT_TRUE(run.Parser.Is_Filled());
    EXPECT_EQ(run.Parser.Frame_Count, 16u);
    const struct {
        const char* Name;
        const char* Frames;
        const char* Duration;
    } cases[] = {{"hevc-1080p.hevc", "25", "1000"},
                 {"hevc-5994.hevc", "30", "501"},
                 {"hevc-x265-40k-5s.hevc", "125", "5000"},
                 {"hevc-x265-fields-4s.hevc", "50", "4000"}};
    for (const auto& c : cases)
        for (const char* speed : {"0.5", "1"}) {
            SCOPED_TRACE(std::string(c.Name) + " " + speed);
            Library_Run counted(c.Name, nullptr, speed);
            EXPECT_EQ(counted.Video("FrameCount"), c.Frames);
            EXPECT_EQ(counted.Video("Duration"), c.Duration);
        }
}

TEST(HevcFields, ContainersThroughTheCreationPoints) {
    {
        Library_Run run("hevc-ac3.mp4");
        EXPECT_EQ(run.Video("Format_Profile"), "Main@L1@Main");
        EXPECT_EQ(run.Video("Width"), "64");
        EXPECT_EQ(run.Video("Height"), "48");
        EXPECT_EQ(run.Video("ChromaSubsampling"), "4:2:0");
    }
    {
        Library_Run run("ts-hevc-dvb.ts");
        EXPECT_EQ(run.Video("ID").rfind("256", 0), 0u) << run.Video("ID");
        EXPECT_EQ(run.Video("Format_Profile"), "Main 4:4:4@L2@Main");
        EXPECT_EQ(run.Video("Width"), "176");
        // Its matrix is the identity: the completion shows an RGB stream, which has no chroma subsampling.
        EXPECT_EQ(run.Video("ColorSpace"), "RGB");
    }
    Library_Run raw("hevc-hdr10.hevc");
    for (const char* fixture : {"hevc-hdr10.mkv", "hevc-hdr10.mp4"}) {
        Library_Run run(fixture);
        for (const char* name : {"Format_Profile", "BitDepth", "HDR_Format", "MaxCLL"})
            EXPECT_EQ(run.Video(name), raw.Video(name)) << fixture << " " << name;
    }
}

// profile_tier_level rows through the SPS: the text of Format_Profile.
TEST(HevcFields, ProfileText) {
    struct Row {
        std::uint8_t profile_idc, level_idc;
        std::uint16_t constraint_flags; // max_12bit .. max_14bit, bit 9 down to bit 0
        std::uint8_t profile_space;
        const char* text;
    };
    constexpr std::uint16_t F12 = 1 << 9, F10 = 1 << 8, F422 = 1 << 6, F420 = 1 << 5, Mono = 1 << 4, Intra = 1 << 3;
    for (const Row& row : {Row{4, 60, F10 | F422, 0, "Main 4:2:2 10@L2@Main"},
                           Row{4, 60, F10 | F422 | Intra, 0, "Main 4:2:2 Intra 10@L2@Main"},
                           Row{4, 60, F12 | Mono | F420 | F422, 0, "Monochrome 12@L2@Main"},
                           Row{0, 120, 0, 0, "L4@Main"}, Row{1, 93, 0, 0, "Main@L3.1@Main"}, Row{1, 93, 0, 1, ""}}) {
        Hevc_Sets sets;
        sets.Vps.Profile.profile_idc = sets.Sps.Profile.profile_idc = row.profile_idc;
        sets.Vps.Profile.level_idc = sets.Sps.Profile.level_idc = row.level_idc;
        sets.Vps.Profile.constraint_flags = sets.Sps.Profile.constraint_flags = row.constraint_flags;
        sets.Vps.Profile.profile_space = sets.Sps.Profile.profile_space = row.profile_space;
        Hevc_Run run;
        run.Run(Padded(hw::Annex_B(Short_Units(sets))));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), row.text) << row.text;
    }
}

TEST(HevcFields, SeiFraming) {
    {
        // Type 300 written 255, 45; size 260 written 255, 5: one message, skipped as unknown.
        trelvox_test::Trace_On trace;
        Sei_Run run({Sei_Unit(300, std::string(260, '\x11'))});
        EXPECT_GE(trelvox_test::Count_Of(run.Trace, "unknown"), 1u);
        EXPECT_EQ(run.Parser.Error_Count, 0u);
        EXPECT_EQ(run.Video("SEI_rbsp_stop_one_bit"), "");
    }
    {
        Sei_Run run({Sei_Unit(147, Bytes_Of({18}), false)});
        EXPECT_EQ(run.Video("SEI_rbsp_stop_one_bit"), "Missing");
    }
    {
        // A payload that runs past its unit reads zero-padded; one past the bound is refused without reading.
        std::string rbsp = Bytes_Of({5, 0xFF});
        for (int k = 0; k < 65536; ++k)
            rbsp += '\xFF';
        rbsp += '\x10';
        rbsp += std::string(4000, '\x22');
        Sei_Run run({hw::Nal(39, rbsp)});
        EXPECT_TRUE(run.Parser.Is_Accepted());
    }
}

// The DTG1 active format goes to the AFD parser of the creation point with the frame shape of the sequence.
TEST(HevcFields, ActiveFormatGetsTheFrameShape) {
    for (const bool square_samples : {true, false}) {
        Hevc_Sets sets;
        if (square_samples) {
            hw::Vui vui;
            vui.aspect_ratio_idc = 1;
            sets.Sps.vui = vui;
        }
        std::vector<std::string> units = sets.Units();
        units.push_back(Sei_Unit(4, std::string("\xB5\x00\x31"
                                                "DTG1\x41\xFA",
                                                9)));
        units.push_back(Picture_Unit(sets, true));
        avc_test_support::Recorders_On recorders;
        Hevc_Run run;
        run.Run(Padded(hw::Annex_B(units)));
        const avc_test_support::Caption_Record& record = avc_test_support::Recorded_Afd();
        EXPECT_EQ(record.Made, 1) << square_samples;
        EXPECT_EQ(record.Carrier, 1u);
        EXPECT_EQ(record.Frame_Shape, square_samples ? 1 : 255);
        ASSERT_EQ(record.Payloads.size(), 1u);
        EXPECT_EQ(record.Payloads[0], "\x41\xFA");
        EXPECT_EQ(run.Field(StreamKind::Video, "ActiveFormatDescription"), "10");
    }
}

TEST(HevcFields, SeiHdrAndEncoderTexts) {
    const std::string mastering = Bytes_Of({0x33, 0xC2, 0x86, 0xC4, 0x1D, 0x4C, 0x0B, 0xB8, 0x84, 0xD0, 0x3E, 0x80,
                                            0x3D, 0x13, 0x40, 0x42, 0x00, 0x98, 0x96, 0x80, 0x00, 0x00, 0x00, 0x32});
    {
        // SL-HDR1, payload mode 0, k coefficients 0.
        std::string payload = Bytes_Of({0xB5, 0x00, 0x3A, 0x00});
        payload += Bytes_Of({0x01, 0x00, 0x00}); // mode value 0, version 1.0, no picture information, payload mode 0
        payload += std::string(12 + 3, '\0');    // matrix, chroma injection, k coefficients
        Sei_Run run({Sei_Unit(4, payload)});
        EXPECT_EQ(run.Video("HDR_Format"), "SL-HDR1");
        EXPECT_EQ(run.Video("HDR_Format_Settings"), "Parameter-based, non-constant");
        EXPECT_EQ(run.Video("EtsiTS103433"), "SL-HDR1 NCL specVersion=1.0 payloadMode=0");
    }
    {
        // HDR Vivid: system_start_code 1 gives the format, 2 nothing.
        for (const int start : {1, 2}) {
            std::string payload = Bytes_Of({0x26, 0x00, 0x04, 0x00, 0x05, start});
            payload += std::string(8, '\0');
            Sei_Run run({Sei_Unit(4, payload)});
            EXPECT_EQ(run.Video("HDR_Format"), start == 1 ? "HDR Vivid" : "") << start;
            if (start == 1) {
                EXPECT_EQ(run.Video("HDR_Format_Version"), "1");
            }
        }
    }
    {
        // ST 2094-10 whose block is longer than the payload.
        std::string payload = Bytes_Of({0xB5, 0x00, 0x31, 'G', 'A', '9', '4', 0x09});
        // app_identifier 1, app_version 0, refresh, one block; the block of 32 bytes at level 1 in 3 bytes.
        payload += Bytes_Of({0x5A, 0x04, 0x20, 0x20});
        Sei_Run run({Sei_Unit(4, payload)});
        EXPECT_EQ(run.Video("ConformanceErrors"), "1");
        EXPECT_EQ(run.Video("ConformanceErrors SMPTE_ST_2049_CVT"), "1");
        EXPECT_NE(run.Video("ConformanceErrors SMPTE_ST_2049_CVT Coherency"), "");
    }
    {
        const std::string ateme_uuid =
            Bytes_Of({0x42, 0x7F, 0xCC, 0x9B, 0xB8, 0x92, 0x48, 0x21, 0, 0, 0, 0, 0, 0, 0, 0});
        Sei_Run with_digit({Sei_Unit(5, ateme_uuid + "ATEME 4.2")});
        EXPECT_EQ(with_digit.Field(StreamKind::General, "Encoded_Library_Name"), "ATEME");
        EXPECT_EQ(with_digit.Field(StreamKind::General, "Encoded_Library_Version"), "4.2");
        Sei_Run without_digit({Sei_Unit(5, ateme_uuid + "ATEME encoder")});
        EXPECT_EQ(without_digit.Field(StreamKind::General, "Encoded_Library"), "ATEME encoder");
        EXPECT_EQ(without_digit.Field(StreamKind::General, "Encoded_Library_Version"), "");

        // The x265 text repeated at key frames, another encoder text between: the last text read holds.
        const std::string x265 = Sei_Unit(
            5,
            Bytes_Of({0x2C, 0xA2, 0xDE, 0x09, 0xB5, 0x17, 0x47, 0xDB, 0xBB, 0x55, 0xA4, 0xFE, 0x7F, 0xC2, 0xFC, 0x4E}) +
                "x265 (build 199) - 3.5+1:[Linux][GCC 12.2.0][64 bit] 8bit - H.265/HEVC codec - "
                "options: cpuid=1 frame-threads=2 no-wpp");
        for (const bool trace : {false, true}) {
            std::unique_ptr<trelvox_test::Trace_On> tracing;
            if (trace) tracing = std::make_unique<trelvox_test::Trace_On>();
            Sei_Run repeated({x265, Sei_Unit(5, ateme_uuid + "ATEME 4.2"), x265});
            EXPECT_EQ(repeated.Field(StreamKind::General, "Encoded_Library_Name"), "x265") << trace;
            EXPECT_EQ(repeated.Field(StreamKind::General, "Encoded_Library_Version"),
                      "3.5+1:[Linux][GCC 12.2.0][64 bit] 8bit")
                << trace;
            EXPECT_EQ(repeated.Video("Encoded_Library_Settings"), "cpuid=1 / frame-threads=2 / no-wpp") << trace;
        }
    }
    {
        // Mastering display alone: SMPTE ST 2086 (its "HDR10" stays only in a BT.2020 PQ stream of 10 bits).
        Sei_Run run({Sei_Unit(137, mastering)});
        EXPECT_EQ(run.Video("HDR_Format"), "SMPTE ST 2086");
        EXPECT_EQ(run.Video("MasteringDisplay_ColorPrimaries"), "Display P3");
    }
}

// Captions in display order: a recording stand-in of the caption parser sees the blocks of I P B B (order 0 3 1 2)
// as pictures 0, 1, 2, 3.
namespace {

std::vector<std::uint8_t>* Recorded_Blocks = nullptr;

struct Recording_Caption_Parser : orbicle::File__Analyze {
    Recording_Caption_Parser() { Needs_Time_Stamps = true; }
    void Read_Element_Header() override { Set_Header_Size(Buffer_Length - Buffer_Cursor); }
    void Read_Element_Payload() override {
        if (Recorded_Blocks && Element_Data_Size > 1) Recorded_Blocks->push_back(Buffer_Data[Buffer_Cursor + 1]);
        Element_Read_Offset = Element_Data_Size;
    }
};

std::unique_ptr<orbicle::File__Analyze> Make_Recording_Caption_Parser(std::uint32_t, double, std::uint8_t) {
    return std::make_unique<Recording_Caption_Parser>();
}

} // namespace

TEST(HevcFields, CaptionsReachTheCaptionParserInDisplayOrder) {
    struct Picture {
        bool idr;
        std::uint32_t poc;
    };
    for (const std::uint32_t reorder : {2u, 0u}) {
        std::vector<std::uint8_t> blocks;
        Recorded_Blocks = &blocks;
        orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::DtvccTransport, &Make_Recording_Caption_Parser);
        Hevc_Sets sets;
        sets.Sps.max_num_reorder_pics = reorder;
        std::vector<std::string> units = sets.Units();
        const std::vector<Picture> pictures = reorder != 0
                                                  ? std::vector<Picture>{{true, 0},  {false, 3}, {false, 1}, {false, 2},
                                                                         {false, 4}, {false, 5}, {false, 6}}
                                                  : std::vector<Picture>{{true, 0}, {true, 0}, {true, 0}, {true, 0}};
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            std::string payload = Bytes_Of({0xB5, 0x00, 0x31, 'G', 'A', '9', '4', 0x03, 0x41});
            payload += static_cast<char>(reorder != 0 ? pictures[k].poc : k);
            payload += Bytes_Of({0xFC, 0x80, 0x80, 0xFF});
            units.push_back(Sei_Unit(4, payload));
            units.push_back(Picture_Unit(sets, pictures[k].idr, pictures[k].poc));
        }
        Hevc_Run run;
        run.Run(Padded(hw::Annex_B(units)));
        orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::DtvccTransport, nullptr);
        Recorded_Blocks = nullptr;
        // The pictures still held for reordering when the stream ends give their captions too.
        ASSERT_EQ(blocks.size(), pictures.size()) << reorder;
        for (std::uint8_t k = 0; k < blocks.size(); ++k)
            EXPECT_EQ(blocks[k], k) << reorder;
        EXPECT_GE(run.Parser.Frames_To_Parse, 512u);
    }
}

// A conformance window that would leave no picture is not applied: the coded size, and no stored size.
TEST(HevcFields, ConformanceWindowTooLargeIsNotApplied) {
    for (const std::uint32_t bottom : {4u, 600u}) {
        Hevc_Sets sets;
        sets.Sps.conf_bottom = bottom;
        Hevc_Run run;
        run.Run(Padded(hw::Annex_B(Short_Units(sets))));
        EXPECT_EQ(run.Field(StreamKind::Video, "Height"), bottom == 4 ? "1080" : "1088") << bottom;
        EXPECT_EQ(run.Field(StreamKind::Video, "Stored_Height"), bottom == 4 ? "1088" : "") << bottom;
    }
}

// time_code SEIs on the first pictures: the earliest is kept, drop frame for counting_type 4.
TEST(HevcFields, EarliestTimeCodeOfTheFirstPictures) {
    const auto time_code = [](std::uint32_t frames) {
        bit_writer::Bit_Writer bits;
        bits.Put(1, 2);  // num_clock_ts
        bits.Flag(true); // clock_timestamp_flag
        bits.Flag(false);
        bits.Put(4, 5);  // counting_type
        bits.Flag(true); // full_timestamp_flag
        bits.Flag(false);
        bits.Flag(false);
        bits.Put(frames, 9);
        bits.Put(0, 6); // seconds
        bits.Put(0, 6); // minutes
        bits.Put(1, 5); // hours
        bits.Put(0, 5); // time_offset_length
        bits.Align();
        return Sei_Unit(136, std::string(bits.Data.begin(), bits.Data.end()));
    };
    Hevc_Sets sets;
    std::vector<std::string> units = sets.Units();
    const std::uint32_t frames[] = {10, 5, 12};
    for (std::uint32_t k = 0; k < 3; ++k) {
        units.push_back(time_code(frames[k]));
        units.push_back(Picture_Unit(sets, k == 0, k));
    }
    Hevc_Run run;
    run.Run(Padded(hw::Annex_B(units)));
    EXPECT_EQ(run.Field(StreamKind::Video, "TimeCode_FirstFrame"), "01:00:00;05");
}

// Decoding times of a raw stream count the pictures, rounded from the count each time: no drift.
TEST(HevcFields, DecodingTimesFromTheVuiDoNotDrift) {
    Hevc_Sets sets;
    sets.Sps.vui = hw::Vui();
    sets.Sps.vui->num_units_in_tick = 1001;
    sets.Sps.vui->time_scale = 60000;
    std::vector<std::string> units = sets.Units();
    for (std::uint32_t k = 0; k < 1000; ++k)
        units.push_back(Picture_Unit(sets, k == 0, k % 256));
    Hevc_Run run;
    run.Run(Padded(hw::Annex_B(units)));
    EXPECT_EQ(run.Parser.Frame_Count, 1000u);
    // The time stamp the 1001st picture would take.
    EXPECT_EQ(run.Parser.Timing_Current.DTS, 16683333333u);
}

} // namespace hevc_fields_test
