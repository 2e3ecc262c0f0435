// AVC streams of files: raw streams made by an encoder, read through the library; the same in the containers that
// create the parser (MP4, transport streams, FLV, Matroska, MXF); the picture event and statistics, the duplicate
// output, demux frames, and AVC-Intra essence without parameter sets in MP4 and MXF.
#include "Avc_Test_Support.h"

#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/video/avc/Avc_Profile_Names.h"
#include "support/Box_Writer.h"
#include "support/Demux_Capture.h"
#include "support/File_Bytes.h"
#include "support/Klv_Writer.h"
#include "support/Scratch_Folder.h"

#include <cstring>
#include <fstream>

namespace avc_files_test {

using namespace avc_test_support;

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// One analysis of a file through the library, its parser chosen as for any file.
class Library_Run {
public:
    explicit Library_Run(const std::string& path, const char* parse_speed = nullptr) {
        if (parse_speed) Analysis.Set_Option(u"File_ParseSpeed", Wide(parse_speed));
        Opened = Analysis.Open_File(Wide(path)) != 0;
    }
    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Analysis.Get_Field_By_Name(kind, position, Wide(name)).Encode_Utf8();
    }
    std::string Video(const char* name) { return Field(StreamKind::Video, name); }
    std::string General(const char* name) { return Field(StreamKind::General, name); }

    orbicle::Orbicle_Internal Analysis;
    bool Opened = false;
};

std::string Fixture_Path(const std::string& name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

// A copy of a fixture under a name without extension: the parser is found by the trials alone.
std::string Without_Extension(const trelvox_test::Scratch_Folder& folder, const std::string& name) {
    const std::string bytes = trelvox_test::Read_Fixture(name);
    return folder.Write("clip", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(AvcFiles, EncodedStreamThroughTheLibrary) {
    trelvox_test::Scratch_Folder folder;
    Library_Run run(Without_Extension(folder, "avc-1080p.h264"));
    ASSERT_TRUE(run.Opened);
    EXPECT_EQ(run.General("Format"), "AVC");
    EXPECT_EQ(run.Video("Format"), "AVC");
    EXPECT_EQ(run.Video("Format_Profile"), "High@L4");
    EXPECT_EQ(run.Video("Width"), "1920");
    EXPECT_EQ(run.Video("Height"), "1080");
    EXPECT_EQ(run.Video("Stored_Height"), "1088");
    EXPECT_EQ(run.Video("Stored_Width"), "");
    EXPECT_EQ(run.Video("FrameRate"), "25.000");
    EXPECT_EQ(run.Video("Format_Settings_CABAC"), "Yes");
    EXPECT_EQ(run.Video("Format_Settings_RefFrames"), "4");
    EXPECT_EQ(run.Video("ChromaSubsampling"), "4:2:0");
    EXPECT_EQ(run.Video("BitDepth"), "8");
    EXPECT_EQ(run.Video("PixelAspectRatio"), "1.000");
    EXPECT_EQ(run.Video("DisplayAspectRatio"), "1.778");
    for (const StreamKind kind : {StreamKind::General, StreamKind::Video}) {
        EXPECT_EQ(run.Field(kind, "Encoded_Library"), "x264 - core 164 r3095 baee400");
        EXPECT_EQ(run.Field(kind, "Encoded_Library_Name"), "x264");
        EXPECT_EQ(run.Field(kind, "Encoded_Library_Version"), "core 164 r3095 baee400");
        EXPECT_EQ(run.Field(kind, "Encoded_Library_Settings").rfind("cabac=1 / ref=1 / deblock=1:0:0", 0), 0u);
    }
    // x264's target is the nominal rate, the rate the one measured.
    EXPECT_EQ(run.Video("BitRate_Nominal"), "5000000");
    EXPECT_NE(run.Video("BitRate"), "5000000");
}

TEST(AvcFiles, EncodedStreamsOfOtherSettings) {
    Library_Run mbaff(Fixture_Path("avc-mbaff.h264"));
    EXPECT_EQ(mbaff.Video("ScanType"), "MBAFF");
    EXPECT_EQ(mbaff.Video("Height"), "576");

    Library_Run cbr(Fixture_Path("avc-cbr.h264"));
    EXPECT_EQ(cbr.Video("BitRate_Mode"), "CBR");
    EXPECT_EQ(cbr.Video("BitRate_Nominal"), "1000000");
    EXPECT_EQ(cbr.Video("BufferSize"), "2000000");

    // Filled after 8 of its 25 IDR pictures at the default parse speed: the rest is counted.
    Library_Run intra(Fixture_Path("avc-intra.h264"));
    EXPECT_EQ(intra.Video("Format_Settings_GOP"), "N=1");
    EXPECT_EQ(intra.Video("FrameCount"), "25");
    EXPECT_EQ(intra.Video("Duration"), "1000");
}

// At the default parse speed a raw stream is parsed for its head and counted to its end by its start codes: the
// counts of the stream parsed whole, where the head's bytes per picture made 119 frames of the 125 of x264's HRD
// stream. x264's target ("bitrate=40") stays nominal beside the rate measured.
TEST(AvcFiles, RawStreamCountedToItsEnd) {
    const struct {
        const char* Name;
        const char* Frames;
        const char* Duration;
        const char* Bit_Rate;
        const char* Nominal;
    } cases[] = {
        {"avc-x264-hrd-vbr-5s.h264", "125", "5000", "47061", "40000"},
        {"avc-mbaff-5s.h264", "125", "5000", "41670", "40000"},
        {"avc-intra.h264", "25", "1000", "", ""},
    };
    for (const auto& c : cases)
        for (const char* speed : {"0.5", "1"}) {
            SCOPED_TRACE(std::string(c.Name) + " " + speed);
            Library_Run run(Fixture_Path(c.Name), speed);
            EXPECT_EQ(run.Video("FrameCount"), c.Frames);
            EXPECT_EQ(run.Video("Duration"), c.Duration);
            EXPECT_EQ(run.General("Duration"), c.Duration);
            if (*c.Bit_Rate == 0) continue;
            EXPECT_EQ(run.Video("BitRate"), c.Bit_Rate);
            EXPECT_EQ(run.Video("BitRate_Nominal"), c.Nominal);
        }
}

// x264 clears fixed_frame_rate_flag on constant-rate streams: the VUI timing still gives the rate and its exact
// fraction, raw and in a transport stream, and the counts follow from it.
TEST(AvcFiles, FrameRateFromTheVuiTiming) {
    const struct {
        const char* Name;
        const char* Rate;
        const char* Numerator;
        const char* Denominator;
        const char* Frames;
        const char* Duration;
    } cases[] = {
        {"avc-vfr.h264", "25.000", "25", "1", "25", "1000"},
        {"avc-5994.h264", "59.940", "60000", "1001", "30", "500"},
        {"avc-x264-25.ts", "25.000", "25", "1", "25", "1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Library_Run run(Fixture_Path(c.Name));
        EXPECT_EQ(run.Video("FrameRate"), c.Rate);
        EXPECT_EQ(run.Video("FrameRate_Num"), c.Numerator);
        EXPECT_EQ(run.Video("FrameRate_Den"), c.Denominator);
        EXPECT_NE(run.Video("FrameRate_Mode"), "VFR");
        EXPECT_EQ(run.Video("FrameCount"), c.Frames);
        EXPECT_EQ(run.Video("Duration"), c.Duration);
    }
}

// x264's soft pulldown: 120 pictures coded at 24000/1001 under a VUI of 30000/1001, whose picture timing shows them
// for three, two, three and two fields in turn: 300 fields are 5005 ms, the rate is that of the pictures.
TEST(AvcFiles, SoftPulldownCountsTheFieldsShown) {
    Library_Run run(Fixture_Path("avc-pulldown-32.h264"));
    EXPECT_EQ(run.Video("FrameCount"), "120");
    EXPECT_EQ(run.Video("Duration"), "5005");
    EXPECT_EQ(run.Video("FrameRate"), "23.976");
    EXPECT_EQ(run.Video("FrameRate_Num"), "24000");
    EXPECT_EQ(run.Video("FrameRate_Den"), "1001");
    EXPECT_EQ(run.Video("FrameRate_Original"), "29.970");
    EXPECT_EQ(run.Video("FrameRate_Original_Num"), "30000");
    EXPECT_EQ(run.Video("FrameRate_Original_Den"), "1001");
    EXPECT_EQ(run.Video("ScanType"), "Progressive");
    EXPECT_EQ(run.Video("ScanOrder"), "2:3 Pulldown");
}

// A raw stream is its file: no container overhead is taken off its size.
TEST(AvcFiles, RawStreamIsTheWholeFile) {
    Library_Run run(Fixture_Path("avc-vfr.h264"));
    EXPECT_EQ(run.General("FileSize"), "8189");
    EXPECT_EQ(run.Video("StreamSize"), "8189");
    EXPECT_EQ(run.Video("BitRate"), "65512");
    EXPECT_EQ(run.General("StreamSize"), "0");
}

TEST(AvcFiles, StreamsInContainers) {
    Library_Run mp4(Fixture_Path("h264-aac.mp4"));
    EXPECT_EQ(mp4.Video("Format_Profile"), "High@L1");
    EXPECT_EQ(mp4.Video("Format_Settings_CABAC"), "Yes");
    EXPECT_EQ(mp4.Video("Format_Settings_RefFrames"), "4");
    EXPECT_EQ(mp4.Video("ChromaSubsampling"), "4:2:0");

    Library_Run ts(Fixture_Path("ts-h264-ac3-aac-eac3.ts"));
    EXPECT_EQ(ts.Video("ID"), "256");
    EXPECT_EQ(ts.Video("Format_Profile"), "High 4:4:4 Predictive@L1.1");
    EXPECT_EQ(ts.Video("Width"), "176");
    EXPECT_EQ(ts.Video("Height"), "144");
    EXPECT_EQ(ts.Video("Format_Settings_CABAC"), "No");
    EXPECT_EQ(ts.Video("ChromaSubsampling"), "4:4:4");

    Library_Run flv(Fixture_Path("flv-h264-aac.flv"));
    EXPECT_EQ(flv.Video("Format_Profile"), "High 4:4:4 Predictive@L1.3");
    EXPECT_EQ(flv.Video("Width"), "320");

    Library_Run raw(Fixture_Path("avc-1080p.h264"));
    Library_Run mkv(Fixture_Path("avc-1080p.mkv"));
    for (const char* name : {"Format_Profile", "Width", "Height", "Format_Settings_CABAC"})
        EXPECT_EQ(mkv.Video(name), raw.Video(name)) << name;
}

// MXF essence of one AVC frame per element: every element is a frame (the parser reports one frame for each, as it
// would for fields of a pair in every other element), so the track's count is its duration's; the stream's size is
// that of the elements' values (ffprobe's packets), without the KLV fill items and partitions around them.
// x264's target (its settings' "bitrate=50") overshot by noise: the target is the nominal rate only, never the
// stream's, and no size is derived from it. MXF measures its essence at every speed; Matroska without statistics
// tags and MPEG-TS estimate the rate from the file's (what the tiny transport stream's overhead makes too much).
TEST(AvcFiles, EncoderTargetIsOnlyTheNominalRate) {
    struct Case {
        const char* Name;
        const char* Speed;
        const char* Bit_Rate; // "" where it is an estimate
    };
    const Case cases[] = {
        {"avc-overshoot-1s.mxf", "0.5", "54024"},
        {"avc-overshoot-1s.mxf", "1", "54024"},
        {"avc-overshoot-1s.mkv", "0.5", ""},
        {"avc-overshoot-1s.ts", "0.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Speed);
        Library_Run run(Fixture_Path(c.Name), c.Speed);
        ASSERT_TRUE(run.Opened);
        EXPECT_EQ(run.Video("BitRate_Nominal"), "50000");
        if (*c.Bit_Rate != 0) {
            EXPECT_EQ(run.Video("BitRate"), c.Bit_Rate);
        }
        // Every measure or estimate says more than the target: the stream holds more than 6,250 bytes.
        EXPECT_GT(std::stod("0" + run.Video("BitRate")), 52000);
        EXPECT_GT(std::stod("0" + run.Video("StreamSize")), 6500);
    }
}

// MXF read in part: the stream's size is its essence's bytes, not the file less its header (the system items, KLV
// keys and KAG fill of each edit unit are more than the pictures here), estimated from the edit units read; read
// whole, exact. x264's target stays nominal.
TEST(AvcFiles, MxfStreamSizeIsTheEssence) {
    for (const char* speed : {"0.5", "1"}) {
        SCOPED_TRACE(speed);
        Library_Run run(Fixture_Path("avc-x264-40k-5s.mxf"), speed);
        EXPECT_EQ(run.Video("BitRate_Nominal"), "40000");
        if (std::string(speed) == "1") {
            EXPECT_EQ(run.Video("StreamSize"), "30418");
            EXPECT_EQ(run.Video("BitRate"), "48669");
        }
        EXPECT_NEAR(std::stod(run.Video("StreamSize")), 30418, 30418 * 0.05);
        EXPECT_NEAR(std::stod(run.Video("BitRate")), 48669, 48669 * 0.05);
    }
}

TEST(AvcFiles, MxfFrameCountIsTheTrackDuration) {
    const struct {
        const char* Name;
        const char* Frames;
        const char* Duration;
        const char* Size;
    } cases[] = {{"mxf-avc-1080-2.mxf", "2", "80", "12390"}, {"mxf-avc-10.mxf", "10", "400", "3443"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const char* speed : {"0.5", "1"}) {
            Library_Run mxf(Fixture_Path(c.Name), speed);
            EXPECT_EQ(mxf.Video("Format"), "AVC");
            EXPECT_EQ(mxf.Video("FrameCount"), c.Frames) << speed;
            EXPECT_EQ(mxf.Video("Duration"), c.Duration) << speed;
            EXPECT_EQ(mxf.General("FrameCount"), c.Frames) << speed;
            EXPECT_EQ(mxf.Video("StreamSize"), c.Size) << speed;
        }
    }
}

// The process-wide delivery profiles, set while they live.
class Mxf_Profile {
public:
    explicit Mxf_Profile(const char16_t* value) : Saved(orbicle::Global_Config::Instance().Get_MxfProfile()) {
        orbicle::Global_Config::Instance().Set_MxfProfile(value);
    }
    ~Mxf_Profile() { orbicle::Global_Config::Instance().Set_MxfProfile(Wide(Saved)); }
    Mxf_Profile(const Mxf_Profile&) = delete;
    Mxf_Profile& operator=(const Mxf_Profile&) = delete;

private:
    std::string Saved;
};

TEST(AvcFiles, DeliveryProfileChecksReadTheVideoStream) {
    Mxf_Profile profile(u"ARD_ZDF");
    Library_Run mxf(Fixture_Path("mxf-avc-1080-2.mxf"));
    EXPECT_EQ(mxf.Video("Format"), "AVC");
    std::string all;
    for (const StreamKind kind : {StreamKind::General, StreamKind::Video})
        for (std::uint64_t k = 0; k < mxf.Analysis.Get_Stream_Count(kind, 0); ++k)
            all += mxf.Analysis.Get_Field_By_Index(kind, 0, k).Encode_Utf8() + "\n";
    EXPECT_EQ(all.find("Video stream is missing"), std::string::npos);
    // The bitstream checks ran on the parser's fields and statistics (this file is not an ARD_ZDF delivery).
    EXPECT_NE(all.find("Video bitstream field Format_Profile is wrong (actual High 4:2:2@L4"), std::string::npos);
    EXPECT_NE(all.find("Video access unit delimiter is missing in a picture"), std::string::npos);
}

// ---- The picture event and the picture statistics ----

struct Frame_Events {
    std::vector<orbicle::Video_Frame_Event_Record> Records;
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_Video_Frame || size != orbicle::Event_Size_Video_Frame) return;
        orbicle::Video_Frame_Event_Record r;
        std::memcpy(&r, record, sizeof r);
        reinterpret_cast<Frame_Events*>(handle)->Records.push_back(r);
    }
};

TEST(AvcFiles, PictureEventsAndStatistics) {
    Frame_Events events;
    Avc_Run run(1.0F);
    trelvox_test::Register_Event_Callback(run.Config, &Frame_Events::Receive, &events);
    run.Run(trelvox_test::Read_Fixture("avc-1080p.h264"));
    ASSERT_EQ(events.Records.size(), 25u);
    EXPECT_EQ(events.Records[0].Picture_Type, 0);
    EXPECT_EQ(events.Records[0].Slice_Info, 0u);
    EXPECT_EQ(events.Records[0].Header.Record_Size, 344u);
    EXPECT_EQ(events.Records[1].Picture_Type, 1); // the P picture after the IDR picture

    const orbicle::Avc_Picture_Statistics* s = orbicle::Find_Avc_Picture_Statistics(run.Parser);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Pictures, 25u);
    EXPECT_EQ(s->First_Picture_Type, 'I');
    EXPECT_EQ(s->Idr_Pictures, 1u);
    EXPECT_EQ(s->I_Pictures, 1u);
    EXPECT_EQ(s->Pictures_Without_Aud, 25u);
    EXPECT_EQ(s->Pictures_Without_Pic_Timing, 25u);
    EXPECT_EQ(s->Slice_Count_Minimum, 1u);
    EXPECT_EQ(s->Slice_Count_Maximum, 1u);
    EXPECT_EQ(s->I_Pictures_Without_Sps, 0u);
    EXPECT_EQ(s->Max_Gop_Size, 25u);

    orbicle::File__Analyze other;
    EXPECT_EQ(orbicle::Find_Avc_Picture_Statistics(other), nullptr);
}

// ---- Duplicate output ----

TEST(AvcFiles, DuplicateOfTheStreamOfATransportStream) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string target = folder.Path + "/out.avc";
    {
        orbicle::Orbicle_Internal analysis;
        analysis.Set_Option(u"File_ParseSpeed", u"1");
        analysis.Set_Option(u"File_Duplicate", Wide("file://" + target + ";parser=Avc;format=Flv"));
        ASSERT_EQ(analysis.Open_File(Wide(Fixture_Path("ts-h264-ac3-aac-eac3.ts"))), 1u);
    }
    const std::string output = trelvox_test::Read_File_Bytes(target);
    ASSERT_GE(output.size(), 40u);
    std::size_t at = 0, records = 0, frames = 0;
    while (at + 32 <= output.size()) {
        std::uint64_t size = 0;
        for (int k = 16; k < 24; ++k)
            size = size << 8 | static_cast<std::uint8_t>(output[at + k]);
        const int kind = output[at + 24];
        if (records == 0) {
            EXPECT_EQ(kind, 1);
            EXPECT_EQ(output.substr(at + 32, 6), std::string("\x01\xF4\x00\x0B\xFF\xE1", 6));
        } else {
            EXPECT_EQ(kind, 0);
            ++frames;
        }
        ++records;
        at += 32 + size;
    }
    EXPECT_EQ(at, output.size());
    EXPECT_EQ(frames, 50u);
}

// ---- Demux ----

// Demux blocks with their random-access flag.
struct Demux_Frames {
    std::vector<std::string> Blocks;
    std::vector<bool> Random_Access;
    std::vector<std::uint64_t> Stream; // the outermost stream identifier of each block
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        if (size != sizeof(orbicle::Demux_Event_Record)) return;
        orbicle::Demux_Event_Record r;
        std::memcpy(&r, record, sizeof r);
        if ((r.Header.Code & 0xFFFFFF) != (orbicle::Event_Code_Demux & 0xFFFFFF)) return;
        auto* self = reinterpret_cast<Demux_Frames*>(handle);
        self->Blocks.emplace_back(reinterpret_cast<const char*>(r.Data), static_cast<std::size_t>(r.Data_Size));
        self->Random_Access.push_back(r.Frame_Flag != 0);
        self->Stream.push_back(r.Header.Stream_Id_Depth != 0 ? r.Header.Stream_Ids[0] : ~std::uint64_t{0});
    }
    // Keeps the blocks of the stream whose first block opens with the unit given (a movie demuxes its audio too).
    void Keep_Stream_Opening_With(const std::string& unit) {
        std::size_t first = 0;
        while (first < Blocks.size() && Blocks[first].compare(0, unit.size(), unit) != 0)
            ++first;
        if (first == Blocks.size()) return;
        const std::uint64_t stream = Stream[first];
        Demux_Frames kept;
        for (std::size_t k = first; k < Blocks.size(); ++k) {
            if (Stream[k] != stream) continue;
            kept.Blocks.push_back(Blocks[k]);
            kept.Random_Access.push_back(Random_Access[k]);
            kept.Stream.push_back(stream);
        }
        *this = std::move(kept);
    }
};

TEST(AvcFiles, TranscodedFramesOfAMovie) {
    trelvox_test::Demux_Level demux(2); // container
    Demux_Frames frames;
    trelvox_test::Container_Run<orbicle::File_Mpeg4> run(1.0F);
    run.Config.Set_File_Demux_Avc_Transcode(true);
    trelvox_test::Register_Event_Callback(run.Config, &Demux_Frames::Receive, &frames);
    run.Run(trelvox_test::Read_Fixture("h264-aac.mp4"));
    frames.Keep_Stream_Opening_With(std::string("\0\0\x01\x67", 4));
    ASSERT_GE(frames.Blocks.size(), 2u);
    const std::string& key = frames.Blocks[0];
    ASSERT_GE(key.size(), 8u);
    EXPECT_EQ(key.substr(0, 4), std::string("\0\0\x01\x67", 4));
    const std::size_t pps = key.find(std::string("\0\0\x01\x68", 4));
    ASSERT_NE(pps, std::string::npos);
    EXPECT_NE(key.find(std::string("\0\0\x01", 3), pps + 4), std::string::npos); // then the units of the sample
    EXPECT_TRUE(frames.Random_Access[0]);
    bool p_frame_seen = false;
    for (std::size_t k = 1; k < frames.Blocks.size(); ++k) {
        if (frames.Blocks[k].substr(0, 4) == std::string("\0\0\x01\x67", 4)) continue;
        p_frame_seen = true;
        EXPECT_EQ(frames.Blocks[k].substr(0, 3), std::string("\0\0\x01", 3));
        EXPECT_EQ(frames.Blocks[k].find(std::string("\0\0\x01\x68", 4)), std::string::npos);
    }
    EXPECT_TRUE(p_frame_seen);
}

// A parser in avcC form with transcoding demux, as a movie sets it up.
struct Transcoding_Run : Avc_Run {
    Transcoding_Run() {
        Config.Set_File_Demux_Avc_Transcode(true);
        trelvox_test::Register_Event_Callback(Config, &Demux_Frames::Receive, &Frames);
        Parser.Is_Sub_Parser = true;
        Parser.Blocks_Are_Whole = true;
        Parser.Must_Synchronise = false;
        Parser.Length_Prefixed_Nal = true;
        Parser.Demux_Level_Mask = 2;
        Parser.Demux_Option = 2;
        Parser.Frame_Check_Active = 1;
        Parser.Open_Input(orbicle::No_Value);
    }
    void Feed(const std::string& block) {
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    }
    Demux_Frames Frames;
};

TEST(AvcFiles, TranscodedKeyFrameCarriesEverySet) {
    Avc_Sets sets;
    aw::Pps second = sets.Pps;
    second.id = 1;
    Transcoding_Run run;
    run.Parser.Config_Record_Next = true;
    run.Feed(aw::Avcc({sets.Sps.Unit()}, {sets.Pps.Unit(), second.Unit()}));
    aw::Slice slice;
    run.Feed(aw::Length_Prefixed({slice.Unit(sets.Sps, sets.Pps)}));
    run.Parser.Finalize_Input();
    ASSERT_EQ(run.Frames.Blocks.size(), 1u);
    const std::string expected = aw::Annex_B(
        {std::string(1, '\x67') + sets.Sps.Unit().substr(1), std::string(1, '\x68') + sets.Pps.Unit().substr(1),
         std::string(1, '\x68') + second.Unit().substr(1), slice.Unit(sets.Sps, sets.Pps)});
    EXPECT_EQ(run.Frames.Blocks[0], expected);

    // Without a known size field width, no frame.
    Transcoding_Run unknown;
    unknown.Feed(aw::Length_Prefixed({slice.Unit(sets.Sps, sets.Pps)}));
    unknown.Parser.Finalize_Input();
    EXPECT_TRUE(unknown.Frames.Blocks.empty());
}

TEST(AvcFiles, AnnexBFramesAndRandomAccess) {
    Avc_Sets sets;
    Demux_Frames frames;
    Avc_Run run;
    trelvox_test::Register_Event_Callback(run.Config, &Demux_Frames::Receive, &frames);
    run.Parser.Demux_Option = 1;
    run.Parser.Frame_Check_Active = 1;
    // A P picture before the first access unit with its sets: not sent.
    const std::string stream = Picture(sets, 5, 3, 6) + aw::Annex_B({aw::Aud(0), sets.Sps.Unit(), sets.Pps.Unit()}) +
                               Picture(sets, 7, 0, 0, true) + aw::Annex_B({aw::Aud(1)}) + Picture(sets, 5, 1, 2);
    run.Run(Padded(stream));
    ASSERT_EQ(frames.Blocks.size(), 2u);
    EXPECT_EQ(frames.Blocks[0].substr(0, 5), aw::Annex_B({aw::Aud(0)}).substr(0, 5));
    EXPECT_TRUE(frames.Random_Access[0]);
    EXPECT_FALSE(frames.Random_Access[1]);
}

// ---- AVC-Intra essence without parameter sets ----

std::string Headerless_Frame() {
    return aw::Annex_B({aw::Aud(0), aw::Filler(64)});
}

TEST(AvcFiles, AvcIntraMovieTrackGetsTheBuiltInSets) {
    const orbicle::Avc_Intra_Parameter_Sets sets = orbicle::Get_Avc_Intra_Parameter_Sets(0x61693132); // "ai12"
    const std::string built_in(reinterpret_cast<const char*>(sets.Data), sets.Size);
    for (const bool own_sets : {false, true}) {
        const std::string frame = own_sets ? built_in + Headerless_Frame() : Headerless_Frame();
        trelvox_test::Dv_Movie_Options options;
        options.Sample_Entry_Code = "ai12";
        options.Width = 1920;
        options.Height = 1080;
        options.Compressor_Name = "";
        options.Frame_Size = static_cast<std::uint32_t>(frame.size());
        options.Media_Time_Scale = 50;
        options.Sample_Duration = 1;
        const std::string movie = trelvox_test::Make_Dv_Movie(frame + frame, options);
        Demux_Frames frames;
        trelvox_test::Container_Run<orbicle::File_Mpeg4> run(1.0F);
        run.Parser.Demux_Option = 2;
        trelvox_test::Register_Event_Callback(run.Config, &Demux_Frames::Receive, &frames);
        run.Run(movie);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format_Commercial_IfAny"), "AVC-Intra 100");
        ASSERT_FALSE(frames.Blocks.empty());
        EXPECT_EQ(frames.Blocks[0], own_sets ? frame : built_in + frame) << own_sets;
        EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), "High 4:2:2 Intra@L4.2");
    }
}

TEST(AvcFiles, AvcIntraMxfEssenceGetsTheBuiltInSets) {
    using namespace klv_writer;
    Dv_Metadata_Options metadata;
    metadata.Container = Key_From_Hex("06.0E.2B.34.04.01.01.0A.0D.01.03.01.02.10.60.01");
    metadata.Picture_Coding = Key_From_Hex("06.0E.2B.34.04.01.01.0A.04.01.02.02.01.32.21.01");
    metadata.Stored_Width = 1920;
    metadata.Stored_Height = 540;
    metadata.Frame_Layout = 1;
    metadata.Aspect_Numerator = 16;
    metadata.Aspect_Denominator = 9;
    const std::string frame = Headerless_Frame();
    const std::string file = Dv_Metadata_File({frame, frame}, metadata);
    Demux_Frames frames;
    trelvox_test::Container_Run<orbicle::File_Mxf> run(1.0F);
    run.Parser.Demux_Option = 7;
    trelvox_test::Register_Event_Callback(run.Config, &Demux_Frames::Receive, &frames);
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), "High 4:2:2 Intra@L4.1");
    const orbicle::Avc_Intra_Parameter_Sets sets = orbicle::Get_Avc_Intra_Parameter_Sets(0x61693135); // "ai15"
    ASSERT_EQ(sets.Size, 95u);
    ASSERT_FALSE(frames.Blocks.empty());
    EXPECT_EQ(frames.Blocks[0], std::string(reinterpret_cast<const char*>(sets.Data), sets.Size) + frame);
}

} // namespace

} // namespace avc_files_test
