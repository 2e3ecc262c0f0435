// File_Mxf on the files a common muxer writes (tests/fixtures/README): the file's own fields, its DV essence
// analysed as the same frames are analysed raw, the DV frame events in file order, a file written to a pipe, a
// file cut short, and cut, garbled and bit-flipped copies that must end without a crash or a hang.
#include "Mxf_Test_Support.h"

#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "support/Klv_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mxf_files_test {

using namespace mxf_test;

namespace {

using mxf_test::Raw_Dv_Run;

// The track number of ffmpeg's DV elements (key bytes 12-15: 18.01.01.00).
constexpr std::uint32_t Dv_Track = 0x18010100;

// The file offsets and the values of the DV elements of a file (item type 18h, GC compound), read by a walk of its
// elements.
struct Dv_Essence {
    std::vector<std::uint64_t> Offsets; // of each element's value
    std::string Bytes;                  // the values one after the other: the raw DV
};

Dv_Essence Dv_Essence_Of(const std::string& file) {
    Dv_Essence essence;
    for (const klv_writer::Element_Location& element : klv_writer::Dv_Elements(file))
        essence.Offsets.push_back(element.Value_Offset());
    essence.Bytes = klv_writer::Dv_Essence(file);
    return essence;
}

// The frame counter events of the DV analyses (parser 3, event B001h): source offset and frame number of each.
struct Frame_Events {
    struct Frame {
        std::uint64_t Offset;
        std::uint64_t Number;
        bool operator==(const Frame&) const = default;
    };
    std::vector<Frame> Frames;

    void Register(orbicle::Analysis_Config& config) {
        const std::string text = "CallBack=memory://" +
                                 std::to_string(reinterpret_cast<std::uintptr_t>(&Frame_Events::Receive)) +
                                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        vosk::WideString value;
        value.Decode_Utf8(text);
        config.Set_Event_Callback(value);
    }
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        orbicle::Event_Code code;
        std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_DvDif_Frame_Counts || size < sizeof(orbicle::Event_Record_Header)) return;
        orbicle::Event_Record_Header head;
        std::memcpy(&head, record, sizeof head);
        reinterpret_cast<Frame_Events*>(handle)->Frames.push_back({head.Stream_Offset, head.Frame_Number});
    }
};

std::ostream& operator<<(std::ostream& out, const Frame_Events::Frame& frame) {
    return out << "(offset " << frame.Offset << ", frame " << frame.Number << ")";
}

} // namespace

TEST(MxfFiles, PalDv25FileDescribedAndItsDvAnalysedAsRaw) {
    const std::string file = Read_Fixture("mxf-dv25-pal-3.mxf");
    Mxf_Run run;
    run.Run(file);
    EXPECT_TRUE(run.Parser.Is_Finished());

    // Two essences, DV and the AES3 sound; the DV one has a single sub-parser, a DV parser.
    std::size_t dv_essences = 0;
    for (const auto& [track_number, essence] : run.Parser.Essences) {
        const bool is_dv = !essence.Parsers.empty() &&
                           dynamic_cast<const orbicle::File_DvDif*>(essence.Parsers.front().get()) != nullptr;
        if (!is_dv) continue;
        ++dv_essences;
        EXPECT_EQ(track_number, Dv_Track);
        EXPECT_EQ(essence.Parsers.size(), 1u);
    }
    EXPECT_EQ(dv_essences, 1u);
    ASSERT_NE(run.Dv_Parser(Dv_Track), nullptr);

    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "MXF");
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "1.3");
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Settings"), "Closed / Complete");
    EXPECT_EQ(run.Field(StreamKind::General, "FooterSize"), "557");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "576");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "25.000");
    EXPECT_EQ(run.Frames_Analysed(Dv_Track), 3u);

    const Dv_Essence essence = Dv_Essence_Of(file);
    ASSERT_EQ(essence.Bytes.size(), 3u * Pal_Frame);
    Raw_Dv_Run raw(essence.Bytes);
    for (const char* name : {"Errors_Stats_Begin", "Errors_Stats_End_05", "FrameCount_Speed"}) {
        EXPECT_NE(raw.Field(StreamKind::Video, name), "") << name;
        EXPECT_EQ(run.Field(StreamKind::Video, name), raw.Field(StreamKind::Video, name)) << name;
    }
}

// Every fixture: the DV analysis of the essence gives the texts of the raw DV analysis of the same frames, whatever
// the DV kind (25 or 50 Mbit/s, 625/50 or 525/60) and whether ffmpeg encoded or copied the frames.
TEST(MxfFiles, EveryFixtureAnalysesItsDvLikeTheRawFrames) {
    struct Case {
        const char* Name;
        std::size_t Frames;
        const char* Height;
    };
    const Case cases[] = {
        {"mxf-dv25-pal-3.mxf", 3, "576"},   {"mxf-dv50-pal-3.mxf", 3, "576"},  {"mxf-dv25-ntsc-3.mxf", 3, "480"},
        {"mxf-dv25-piped-3.mxf", 3, "576"}, {"pal-damaged-25.mxf", 25, "576"}, {"dv50-ntsc-4.mxf", 4, "480"},
        {"mxf-dv25-tc-3.mxf", 3, "576"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Read_Fixture(c.Name);
        const Dv_Essence essence = Dv_Essence_Of(file);
        ASSERT_EQ(essence.Offsets.size(), c.Frames);
        Mxf_Run run;
        run.Run(file);
        EXPECT_TRUE(run.Parser.Is_Finished());
        ASSERT_NE(run.Dv_Parser(Dv_Track), nullptr);
        EXPECT_EQ(run.Frames_Analysed(Dv_Track), c.Frames);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        EXPECT_EQ(run.Field(StreamKind::Video, "Height"), c.Height);
        Raw_Dv_Run raw(essence.Bytes);
        for (const char* name : {"Errors_Stats_Begin", "Errors_Stats_End_05", "FrameCount_Speed", "Standard"})
            EXPECT_EQ(run.Field(StreamKind::Video, name), raw.Field(StreamKind::Video, name)) << name;
    }
    // The copied frames are those of the raw fixtures, byte for byte.
    EXPECT_TRUE(Dv_Essence_Of(Read_Fixture("pal-damaged-25.mxf")).Bytes == Read_Fixture("pal-damaged-25.dv"));
    EXPECT_TRUE(Dv_Essence_Of(Read_Fixture("dv50-ntsc-4.mxf")).Bytes == Read_Fixture("dv50-ntsc-4.dv"));
}

TEST(MxfFiles, DvFrameEventsComeInFileOrderWithTheirNumbers) {
    const std::string file = Read_Fixture("mxf-dv25-pal-3.mxf");
    const Dv_Essence essence = Dv_Essence_Of(file);
    ASSERT_EQ(essence.Offsets.size(), 3u);
    Mxf_Run run;
    Frame_Events events;
    events.Register(run.Config);
    run.Run(file);
    const std::vector<Frame_Events::Frame> expected{
        {essence.Offsets[0], 0}, {essence.Offsets[1], 1}, {essence.Offsets[2], 2}};
    EXPECT_EQ(events.Frames, expected);
}

// The sound a DV track carries has the track's frame count and rate, as its video has.
TEST(MxfFiles, DvSoundHasTheFrameCountAndRateOfItsTrack) {
    struct Case {
        const char* Name;
        const char* Frame_Count;
        const char* Frame_Rate;
        std::uint64_t Audio_Streams;
    };
    const Case cases[] = {{"pal-damaged-25.mxf", "25", "25.000", 1}, {"dv50-ntsc-4.mxf", "4", "29.970", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mxf_Run run(0.5F);
        run.Run(Read_Fixture(c.Name));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), c.Audio_Streams);
        for (std::uint64_t audio = 0; audio < c.Audio_Streams; ++audio) {
            EXPECT_NE(run.Field(StreamKind::Audio, "MuxingMode", audio).find("DV"), std::string::npos);
            EXPECT_EQ(run.Field(StreamKind::Audio, "FrameCount", audio), c.Frame_Count);
            EXPECT_EQ(run.Field(StreamKind::Audio, "FrameRate", audio), c.Frame_Rate);
        }
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), c.Frame_Count);
    }
}

// AC-3 data bursts in the AES3 track of a file whose video lies between the sound elements: the bursts are spaced
// by the track's own samples, 1536 AES3 frames apart, and no spacing is reported; a burst moved by one frame is.
TEST(MxfFiles, Smpte337BurstSpacingCountsTheSoundTrackOwnFrames) {
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    const std::int64_t saved = global.Get_Conformance_Limit();
    global.Set_Conformance_Limit(32);
    const std::string file = Read_Fixture("ac3-aes3.mxf");
    const auto spacing = [](const std::string& bytes) {
        Mxf_Run run;
        run.Run(bytes);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "AC-3");
        return run.Field(StreamKind::Audio, "ConformanceErrors Burst spacing");
    };
    EXPECT_EQ(spacing(file), "");

    // The second burst of the first sound element moved by one AES3 frame (4 bytes) into the zeros after it.
    const std::string sync("\x72\xF8\x1F\x4E", 4);
    const std::size_t first = file.find(sync);
    const std::size_t second = file.find(sync, first + 1);
    ASSERT_NE(second, std::string::npos);
    ASSERT_EQ(second - first, 6144u);
    std::string moved = file;
    moved.replace(second + 4, 776, file.substr(second, 776));
    moved.replace(second, 4, std::string(4, '\0'));
    const std::string messages = spacing(moved);
    EXPECT_NE(messages.find("actual 1537 AES3 frames, expected 1536"), std::string::npos) << messages;
    EXPECT_NE(messages.find("actual 1535 AES3 frames, expected 1536"), std::string::npos) << messages;
    global.Set_Conformance_Limit(saved);
}

TEST(MxfFiles, PipedFileTellsBothPartitionStatesAndFinishes) {
    const std::string file = Read_Fixture("mxf-dv25-piped-3.mxf");
    for (const bool read_once : {false, true}) {
        SCOPED_TRACE(read_once ? "read once, size unknown" : "a file");
        Mxf_Run run;
        if (read_once)
            run.Run_Once(file);
        else
            run.Run(file);
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Settings"),
                  "Closed (header: Open) / Complete (header: Incomplete)");
        EXPECT_EQ(run.Frames_Analysed(Dv_Track), 3u);
    }
}

// A file cut inside a DV element: truncated, with the one message that says so, and the partial last frame
// reported as a raw DV file cut at the same byte of its frames reports it (with its missing blocks), whether the
// file is read with its size known or as a stream (whose end is known only when it comes).
TEST(MxfFiles, FileCutInsideADvElementReportsThePartialFrameAsRawDv) {
    const std::string whole = Read_Fixture("mxf-dv25-pal-3.mxf");
    const Dv_Essence essence = Dv_Essence_Of(whole);
    ASSERT_EQ(essence.Offsets.size(), 3u);
    for (const std::size_t frame : {1u, 2u}) {
        for (const std::size_t part : {1u, 80u, 640u, 12000u, 70000u, 143999u}) {
            const std::uint64_t cut = essence.Offsets[frame] + part;
            const std::string file = whole.substr(0, static_cast<std::size_t>(cut));
            Raw_Dv_Run raw(essence.Bytes.substr(0, frame * Pal_Frame + part));
            const std::uint64_t raw_frames = raw.Parser.Analysis.State.Analysis_Frame_Number;
            for (const bool stream : {false, true}) {
                SCOPED_TRACE("frame " + std::to_string(frame) + ", " + std::to_string(part) + " bytes of it" +
                             (stream ? ", as a stream" : ""));
                Mxf_Run run;
                if (stream)
                    run.Run_Once(file);
                else
                    run.Run(file);
                EXPECT_TRUE(run.Parser.Is_Finished());
                EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
                EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
                EXPECT_EQ(run.Frames_Analysed(Dv_Track), raw_frames);
                for (const char* name :
                     {"Errors_Stats_05", "Errors_Stats_10", "Errors_Stats_End_05", "FrameCount_Speed"})
                    EXPECT_EQ(run.Field(StreamKind::Video, name), raw.Field(StreamKind::Video, name)) << name;
                if (stream) continue;
                const std::string fields = run.All_Fields();
                const std::string message = "File size is less than expected size (actual " + std::to_string(cut);
                EXPECT_EQ(Count_Of(fields, message), 1u) << fields;
                EXPECT_NE(Line_With(fields, message).find("expected 465920"), std::string::npos) << fields;
            }
        }
    }
}

// Clip wrapping (the frames in one element): a cut inside the last frame gives the raw cut's frames too.
TEST(MxfFiles, ClipWrappedFileCutInsideAFrameReportsThePartialFrameAsRawDv) {
    const std::string dv = Read_Fixture("pal-clean-10.dv").substr(0, 3 * Pal_Frame);
    klv_writer::Dv_Metadata_Options clip;
    clip.Duration = 3;
    clip.Container = klv_writer::Dv_Container_Label(0x02, 0x02);
    const std::string whole = klv_writer::Dv_Metadata_File({dv}, clip);
    const std::size_t at = whole.find(dv);
    ASSERT_NE(at, std::string::npos);
    for (const std::size_t part : {1u, 640u, 70000u, 143999u}) {
        SCOPED_TRACE(std::to_string(part) + " bytes of the last frame");
        Raw_Dv_Run raw(dv.substr(0, 2 * Pal_Frame + part));
        Mxf_Run run;
        run.Run(whole.substr(0, at + 2 * Pal_Frame + part));
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Frames_Analysed(), raw.Parser.Analysis.State.Analysis_Frame_Number);
        for (const char* name : {"Errors_Stats_05", "Errors_Stats_10", "Errors_Stats_End_05", "FrameCount_Speed"})
            EXPECT_EQ(run.Field(StreamKind::Video, name), raw.Field(StreamKind::Video, name)) << name;
    }
}

// A source of unknown size (standard input): one whose footer was read, or that the quick parse left before its end,
// is not cut short (every such stream said "IsTruncated" with an actual size of 18446744073709551615), and the track
// is counted as its package says, not by the frames its parser was given (1 of 5 at parse speed 0); one that ends
// without a footer is cut short at the bytes read.
TEST(MxfFiles, SourceOfUnknownSizeIsTruncatedOnlyWhenItEndsWithoutFooter) {
    const std::string file = Read_Fixture("m2v-5.mxf");
    for (const float speed : {0.0F, 1.0F}) {
        SCOPED_TRACE("parse speed " + std::to_string(speed));
        Mxf_Run run(speed);
        run.Run_Once(file);
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "5");
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "200");
    }
    Mxf_Run run;
    run.Run_Once(file.substr(0, 30000));
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
    const std::string fields = run.All_Fields();
    EXPECT_EQ(Count_Of(fields, "File size is less than expected size (actual 30000,"), 1u) << fields;
}

// Damaged copies: whatever the parser makes of them (a copy whose start is damaged may not be taken for MXF at all),
// it finishes within the feeding's buffer bound (a hang fails the test there) and every field can be read.
TEST(MxfFiles, CutGarbledAndBitFlippedCopiesEndWithoutCrashOrHang) {
    struct Case {
        const char* Fixture;
        const char* Damage;
        std::uint64_t At;    // cut: the size kept; garble: the first byte; flip: the first bit's byte
        std::uint64_t Count; // garble: bytes overwritten; flip: distance between flipped bytes
    };
    const Case cases[] = {
        {"mxf-dv25-pal-3.mxf", "cut", 10, 0},
        {"mxf-dv25-pal-3.mxf", "cut", 150, 0},     // in the header partition pack
        {"mxf-dv25-pal-3.mxf", "cut", 1000, 0},    // in the primer
        {"mxf-dv25-pal-3.mxf", "cut", 4000, 0},    // among the sets
        {"mxf-dv25-pal-3.mxf", "cut", 7180, 0},    // in the BER length of the first DV element
        {"mxf-dv25-pal-3.mxf", "cut", 465950, 0},  // in the footer partition pack
        {"mxf-dv25-pal-3.mxf", "cut", 466470, 0},  // in the random index pack's length
        {"mxf-dv25-pal-3.mxf", "garble", 16, 8},   // the header pack's BER length
        {"mxf-dv25-pal-3.mxf", "garble", 512, 64}, // the primer's key, length and batch header
        {"mxf-dv25-pal-3.mxf", "garble", 2560, 3600},
        {"mxf-dv25-pal-3.mxf", "garble", 6144, 135},   // the index table segment
        {"mxf-dv25-pal-3.mxf", "garble", 7184, 4},     // the first DV element's length
        {"mxf-dv25-pal-3.mxf", "garble", 465920, 557}, // footer and random index pack
        {"mxf-dv25-pal-3.mxf", "garble", 466473, 4},   // the random index pack's overall length
        {"mxf-dv25-pal-3.mxf", "flip", 3, 97},         // a bit in every 97th byte
        {"mxf-dv25-pal-3.mxf", "flip", 16, 1013},
        {"mxf-dv25-piped-3.mxf", "flip", 7, 211},
        {"dv50-ntsc-4.mxf", "flip", 5, 389},
        {"dv50-ntsc-4.mxf", "cut", 600000, 0},
        {"pal-damaged-25.mxf", "garble", 1000, 2000},
        {"mxf-dv25-ntsc-3.mxf", "flip", 11, 131},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Damage + " at " + std::to_string(c.At));
        std::string file = Read_Fixture(c.Fixture);
        ASSERT_LT(c.At, file.size());
        const std::string damage = c.Damage;
        std::uint32_t noise = 0x2545F491U ^ static_cast<std::uint32_t>(c.At);
        const auto next = [&noise] {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            return noise;
        };
        if (damage == "cut") {
            file.resize(static_cast<std::size_t>(c.At));
        } else if (damage == "garble") {
            for (std::uint64_t k = c.At; k < c.At + c.Count && k < file.size(); ++k)
                file[static_cast<std::size_t>(k)] = static_cast<char>(next());
        } else {
            for (std::uint64_t k = c.At; k < file.size(); k += c.Count)
                file[static_cast<std::size_t>(k)] ^= static_cast<char>(1U << (next() % 8));
        }
        for (const std::size_t chunk : {std::size_t{0x40000}, std::size_t{4099}}) {
            Mxf_Run run;
            run.Run(file, No_Value, chunk);
            EXPECT_TRUE(run.Parser.Is_Finished());
            run.All_Fields();
        }
        Mxf_Run once;
        once.Run_Once(file);
        EXPECT_TRUE(once.Parser.Is_Finished());
        once.All_Fields();
    }
}

} // namespace mxf_files_test
