// The Dolby audio metadata chunk: versions, the segment list and its sizes, the Base64 wrapper, the Dolby Atmos
// metadata and supplemental segments, the merge into a container's ADM fields, and a WAVE file's "dbmd" chunk
// through the registry.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/dbmd/File_DolbyAudioMetadata.h"

#include "Base64.h"
#include "support/Riff_Writer.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace dolbyaudiometadata_test {

namespace {

using orbicle::File_DolbyAudioMetadata;
using orbicle::StreamKind;

// Puts the low byte first: 0x1234 becomes 34 12. The braces make a string of these two characters;
// in parentheses the first value would be taken as a count and the second as a fill character.
std::string Le16(std::uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Low half first, each half low byte first: 0x01000006 becomes 06 00 00 01.
std::string Le32(std::uint32_t v) {
    return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

// Lays out id, 16-bit size, payload and one checksum byte, which is a fixed 0x5A and not computed.
// A negative declared size writes the payload's real length; a value from 0 to 65535 is written as
// it is while the payload keeps its length, which is how a test makes the two disagree.
std::string Segment(std::uint8_t id, const std::string& payload, std::int32_t declared = -1) {
    const std::uint16_t size = declared < 0 ? static_cast<std::uint16_t>(payload.size()) : static_cast<std::uint16_t>(declared);
    return std::string(1, static_cast<char>(id)) + Le16(size) + payload + std::string(1, '\x5A');
}

// Joins the version, the segments in the order given and one zero byte where the next segment's id
// would be.
std::string Chunk(const std::vector<std::string>& segments, std::uint32_t version = 0x01000006) {
    std::string out = Le32(version);
    for (const std::string& segment : segments)
        out += segment;
    return out + std::string(1, '\0');
}

struct Atmos {
    std::string Tool = "Renderer";
    std::uint8_t Version[3] = {2, 5, 1};
    std::uint8_t Rate_Code = 5;
    std::uint8_t Hours = 0, Minutes = 0;
    std::uint32_t Units = 1050000;
    std::uint8_t Downmix = 2, Phase = 0, Warp = 4;
};

// Every field has a fixed offset, so the zero runs between them must keep their lengths: tool name
// at 32, version at 96, rate code at 111, hours at 112, minutes at 113, units at 114, downmix and
// phase at 139, warp at 152. A test that cuts the payload counts on these places.
std::string Atmos_Payload(const Atmos& a) {
    std::string out(32, '\0');
    std::string tool = a.Tool;
    tool.resize(64, '\0');
    out += tool;
    out += std::string(reinterpret_cast<const char*>(a.Version), 3);
    out += std::string(12, '\0');
    out += static_cast<char>(a.Rate_Code & 15);
    out += static_cast<char>(a.Hours);
    out += static_cast<char>(a.Minutes);
    out += Le32(a.Units);
    out += std::string(21, '\0');
    // Two values share the byte, the downmix in the high four bits: 2 and 0 give 0x20. A phase
    // above 15 would spill into the downmix.
    out += static_cast<char>((a.Downmix << 4) | a.Phase);
    out += std::string(12, '\0');
    out += static_cast<char>(a.Warp & 7);
    out += std::string(15, '\0');
    return out; // 168 bytes
}

struct Trim {
    bool Automatic = true;
    float Center = 0, Surround = 0, Height = 0;
    bool Ohfl_Direction = false;
    std::uint8_t Ohfl_Amount = 0;
};

// Writes four sync bytes, the object count in two bytes and one zero byte, then 15 bytes a trim,
// one trim byte an object and one mode byte an object. With nine trims the object part starts at 7
// + 9 * 15 = 142. The count comes from the modes, so a count larger than the data is made by
// cutting the finished payload.
std::string Supplemental_Payload(const std::vector<Trim>& trims, const std::vector<std::uint8_t>& modes,
                                 std::uint32_t sync = 0xF8726FBD) {
    std::string out = Le32(sync) + Le16(static_cast<std::uint16_t>(modes.size())) + std::string(1, '\0');
    for (const Trim& t : trims) {
        out += static_cast<char>(t.Automatic ? 1 : 0);
        if (t.Automatic) {
            // Zeros take the room of three floats and two bytes (12 + 2), so automatic and manual
            // trims are both 15 bytes long and later ones keep their place.
            out += std::string(14, '\0');
        } else {
            for (const float f : {t.Center, t.Surround, t.Height}) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &f, 4);
                out += Le32(bits);
            }
            // The direction is the top bit and the amount the seven below it: true with 127 gives
            // 0xFF. An amount above 127 would set the direction bit by itself.
            out += static_cast<char>((t.Ohfl_Direction ? 0x80 : 0) | t.Ohfl_Amount);
            out += '\0';
        }
    }
    out += std::string(modes.size(), '\0'); // object_trim
    for (const std::uint8_t mode : modes)
        out += static_cast<char>(mode & 7);
    return out;
}

// Couples a parser with the configuration and the trace it is attached to. Both are declared
// before the parser and so outlive it, since members are destroyed in reverse order.
struct Dbmd_Run {
    // Global settings are shared by all tests of the process, so they are put back before the
    // parser is attached.
    explicit Dbmd_Run(bool wrapped = false) : Parser(wrapped) {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Parser.Attach_Analysis(&Config, &Trace);
    }
    // Announces the full size, then hands over everything in one buffer. The input is not
    // finalized here, so the tests see what the parser does on the data alone; one that needs the
    // end of input finalizes it itself.
    void Run(const std::string& bytes) {
        Parser.Open_Input(bytes.size());
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::string Audio(const char* name) { return Parser.Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8(); }
    orbicle::Analysis_Config Config;
    std::string Trace;
    File_DolbyAudioMetadata Parser;
};

TEST(DolbyAudioMetadata, VersionsAndSegmentList) {
    {
        Dbmd_Run run;
        // A version whose top byte is 2 is accepted but its segments are left unread: the Atmos
        // segment is there, yet the flag stays false and the parser does not finish.
        run.Run(Chunk({Segment(9, Atmos_Payload({}))}, 0x02000000));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_FALSE(run.Parser.Is_Finished());
        EXPECT_FALSE(run.Parser.Atmos_Metadata_Present);
    }
    {
        // A Dolby Digital segment is skipped whole, the next one read after its checksum byte.
        Dbmd_Run run;
        // All 40 payload bytes are 9, the id of the Atmos segment, so a reader that lost its place
        // inside segment 3 would take them for segment headers.
        run.Run(Chunk({Segment(3, std::string(40, '\x09')), Segment(9, Atmos_Payload({}))}, 0x01050000));
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_TRUE(run.Parser.Atmos_Metadata_Present);
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata Encoded_Application"), "Renderer, Version 2.5.1");
        EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::General, 0, "Format").Encode_Utf8(), "Dolby Audio Metadata");
    }
}

// A declared size shorter than the segment's layout is read within that size: the segment fills nothing and the
// next segment is read at its place; a declared size beyond the data is cut to leave the checksum byte.
TEST(DolbyAudioMetadata, SegmentSizesBoundTheReaders) {
    {
        Dbmd_Run run;
        // The first 100 bytes hold the whole tool name and version (offsets 32 to 98) but not the
        // rate code at 111. The application still stays empty: a cut layout only marks the
        // metadata as present.
        const std::string short_atmos = Atmos_Payload({}).substr(0, 100);
        run.Run(Chunk({Segment(9, short_atmos), Segment(10, Supplemental_Payload(std::vector<Trim>(9), {1, 2}))}));
        EXPECT_TRUE(run.Parser.Atmos_Metadata_Present);
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata"), "Yes");
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata Encoded_Application"), "");
        EXPECT_EQ(run.Parser.Binaural_Render_Modes, (std::vector<std::uint8_t>{1, 2}));
    }
    {
        Dbmd_Run run;
        // Built without Chunk, so the data ends on the checksum byte. After the header 169 bytes
        // remain; the size 65535 is cut to 168, which is the full layout, and the values are read.
        const std::string bytes = Le32(0x01000000) + Segment(9, Atmos_Payload({}), 65535);
        run.Run(bytes.substr(0, bytes.size()));
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata Encoded_Application"), "Renderer, Version 2.5.1");
    }
    // Tries both ends of the 16-bit size on empty payloads: 0 leaves just a header and a checksum
    // byte, 65535 reaches far past the data. The parser must finish either way.
    for (const std::int32_t declared : {0, 65535}) {
        Dbmd_Run run;
        run.Run(Chunk({Segment(10, "", declared), Segment(9, "", declared)}));
        EXPECT_TRUE(run.Parser.Is_Finished()) << declared;
    }
}

TEST(DolbyAudioMetadata, AtmosSegmentValues) {
    Atmos a;
    Dbmd_Run run;
    run.Run(Chunk({Segment(9, Atmos_Payload(a))}));
    EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata AssociatedVideo_FrameRate"), "29.970");
    EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata AssociatedVideo_FrameRate/String"), "29.970 FPS NDF");
    EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata AssociatedVideo_FrameRate_DropFrame"), "No");
    EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata Downmix_5to2"), "Lt/Rt (Dolby Pro Logic) w/o Phase 90");
    EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata Downmix_5.1.x"), "");
    EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata FirstFrameOfAction").substr(0, 11), "00:00:10.50");

    struct Case {
        std::uint8_t Hours;
        std::uint8_t Warp;
        std::uint8_t Rate_Code;
        const char* Time_Start;
        const char* Downmix_51;
    };
    // Hours is read as a signed byte: 0xFE is -2 and gives "-02", while 255, which is -1, leaves
    // the time out. Warp 6 has no text and is shown as its number.
    const Case cases[] = {{0xFE, 6, 7, "-02:00:10", "6"}, {255, 1, 3, "", "Direct Render with room balance"}};
    for (const Case& c : cases) {
        a.Hours = c.Hours;
        a.Warp = c.Warp;
        a.Rate_Code = c.Rate_Code;
        Dbmd_Run other;
        other.Run(Chunk({Segment(9, Atmos_Payload(a))}));
        const std::string time = other.Audio("Dolby_Atmos_Metadata FirstFrameOfAction");
        EXPECT_EQ(time.substr(0, std::strlen(c.Time_Start)), c.Time_Start) << time;
        // An empty prefix matches every string, so the absent time needs a check of its own.
        if (*c.Time_Start == 0) {
            EXPECT_EQ(time, "");
        }
        EXPECT_EQ(other.Audio("Dolby_Atmos_Metadata Downmix_5.1.x"), c.Downmix_51);
    }
}

TEST(DolbyAudioMetadata, SupplementalTrimsAndRenderModes) {
    {
        Dbmd_Run run;
        run.Run(Chunk({Segment(10, Supplemental_Payload(std::vector<Trim>(9), {1, 1, 7}))}));
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata TrimMode"), "Automatic");
        EXPECT_EQ(run.Parser.Binaural_Render_Modes, (std::vector<std::uint8_t>{1, 1, 7}));
    }
    {
        std::vector<Trim> trims(9);
        trims[3].Automatic = false;
        trims[3].Center = -1.5F;
        trims[3].Ohfl_Direction = true;
        trims[3].Ohfl_Amount = 127;
        trims[5].Automatic = false; // nothing but its kind
        Dbmd_Run run;
        run.Run(Chunk({Segment(10, Supplemental_Payload(trims, {}))}));
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata TrimMode"), "Manual / Automatic");
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata TrimMode TrimMode3i"), "Manual");
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata TrimMode TrimMode3i Trim_Center"), "-1.500");
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata TrimMode TrimMode3i Trim_Center/String"), "-1.50 dB");
        // Amount 127 of 127 is 1.00, and the direction bit makes it negative.
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata TrimMode TrimMode3i Balance_FrontBackOverheadFloor"), "-1.00");
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata TrimMode TrimMode5i Trim_Center"), "");
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata TrimMode TrimMode0i Trim_Height"), "Automatic");
    }
    // An object count beyond the segment's bytes: modes only for the objects whose byte is there (none when the
    // bytes end among the object trims), never a made-up mode for each object counted.
    {
        const std::string full = Supplemental_Payload(std::vector<Trim>(9), std::vector<std::uint8_t>(1000, 0));
        // The payload is 2,142 bytes and its objects begin at 142. The cuts below leave the count
        // of 1,000 in the header untouched, so count and bytes disagree.
        const std::size_t objects_at = full.size() - 2000; // 1,000 object trims, then 1,000 modes
        const struct {
            std::string Payload;
            std::vector<std::uint8_t> Modes;
        } cases[] = {
            {full.substr(0, objects_at + 1000) + "\x01\x02", {1, 2}},
            {full.substr(0, objects_at + 500), {}},
        };
        for (const auto& c : cases) {
            Dbmd_Run run;
            run.Run(Chunk({Segment(10, c.Payload)}));
            EXPECT_EQ(run.Parser.Binaural_Render_Modes, c.Modes) << c.Payload.size();
        }
    }
    {
        Dbmd_Run run;
        run.Run(Chunk({Segment(10, Supplemental_Payload(std::vector<Trim>(9), {1, 2}, 0x12345678))}));
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata TrimMode"), "");
        EXPECT_TRUE(run.Parser.Binaural_Render_Modes.empty());
    }
}

TEST(DolbyAudioMetadata, Base64Wrapper) {
    const std::string chunk = Chunk({Segment(9, Atmos_Payload({}))});
    const auto wrap = [](const std::string& block) {
        return "<?xml version=\"1.0\"?>\n<Base64DbmdWrapper>" + vosk::Encode_Base64(block) + "</Base64DbmdWrapper>\n";
    };
    {
        Dbmd_Run run(true);
        // Inside the Base64 text the chunk has a header of its own: "dbmd" and a size, low byte
        // first, that does not count these eight bytes.
        run.Run(wrap("dbmd" + Le32(static_cast<std::uint32_t>(chunk.size())) + chunk));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Audio("Dolby_Atmos_Metadata Encoded_Application"), "Renderer, Version 2.5.1");
    }
    {
        // The size says one byte more than the data: skipped, nothing read.
        Dbmd_Run run(true);
        run.Run(wrap("dbmd" + Le32(static_cast<std::uint32_t>(chunk.size() + 1)) + chunk));
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_FALSE(run.Parser.Atmos_Metadata_Present);
    }
    // One input is no XML, the other is XML with a different root. Finalizing first makes the
    // check cover the end of input too.
    for (const std::string& other : {std::string("not xml at all"), std::string("<Other>AAAA</Other>")}) {
        Dbmd_Run run(true);
        run.Run(other);
        run.Parser.Finalize_Input();
        EXPECT_FALSE(run.Parser.Is_Accepted()) << other;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Merge into the container (the ADM fields are filled here as the ADM parser would)

struct Merge_Run {
    // Container is written by the merge and Dbmd is read. Dbmd is never fed: the tests set its
    // Binaural_Render_Modes directly or leave them empty. Audio stream 0 must exist before Set and
    // Get can address it.
    Merge_Run() : Dbmd(false) {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Container.Attach_Analysis(&Config, &Trace);
        Container.Create_Stream(StreamKind::Audio);
    }
    void Set(const char* name, const char16_t* value) { Container.Fill_Field_By_Name(StreamKind::Audio, 0, name, value); }
    std::string Get(const std::string& name) {
        return Container.Query_Field_By_Name(StreamKind::Audio, 0, name.c_str()).Encode_Utf8();
    }
    orbicle::Analysis_Config Config;
    std::string Trace;
    File_DolbyAudioMetadata Container{false}; // any parser holds the fields
    File_DolbyAudioMetadata Dbmd;
};

TEST(DolbyAudioMetadata, MergeFirstActionTime) {
    {
        Merge_Run run;
        run.Set("Dolby_Atmos_Metadata FirstFrameOfAction", u"00:00:10");
        // The programme start is added to the time in the container: 01:00:00 and 00:00:10 give
        // 01:00:10. The fourth group of the start is 0 here.
        run.Set("Programme0 Start", u"01:00:00:00");
        run.Dbmd.Merge_Into_Container(run.Container);
        EXPECT_EQ(run.Get("Dolby_Atmos_Metadata FirstFrameOfAction"), "01:00:10");
        EXPECT_EQ(run.Get("TrackUID0"), ""); // no render modes: nothing more
    }
    {
        Merge_Run run;
        run.Set("Dolby_Atmos_Metadata FirstFrameOfAction", u"00:00:10");
        run.Dbmd.Merge_Into_Container(run.Container);
        EXPECT_EQ(run.Get("Dolby_Atmos_Metadata FirstFrameOfAction"), "00:00:10");
    }
}

TEST(DolbyAudioMetadata, MergeRenderModes) {
    {
        Merge_Run run;
        // With no transport links, mode i goes to TrackUID i. Modes 1 and 2 are named Near and
        // Far; 6 has no name and is shown as a number.
        run.Dbmd.Binaural_Render_Modes = {1, 2, 6};
        run.Set("NumberOfObjects", u"2");
        run.Dbmd.Merge_Into_Container(run.Container);
        EXPECT_EQ(run.Get("TrackUID0"), "Yes");
        EXPECT_EQ(run.Get("TrackUID1 BinauralRenderMode"), "Far");
        EXPECT_EQ(run.Get("TrackUID2 BinauralRenderMode"), "6");
        EXPECT_EQ(run.Get("Object0"), "Yes");
        EXPECT_EQ(run.Get("Object1 BinauralRenderMode"), "");
    }
    struct Case {
        std::vector<std::uint8_t> Modes;
        const char* Joined;
    };
    // An object takes the modes of all its linked tracks, and a mode found twice is named once:
    // {1, 1} gives "Near".
    const Case cases[] = {{{1, 2}, "Near + Far"}, {{1, 1}, "Near"}};
    for (const Case& c : cases) {
        Merge_Run run;
        run.Dbmd.Binaural_Render_Modes = c.Modes;
        run.Set("Transport0", u"Yes");
        // The links decide which track a mode belongs to: the first mode goes to TrackUID 1 and
        // the second to TrackUID 2. TrackUID 0 is linked to nothing and gets no mode, unlike in
        // the case without a transport.
        run.Set("Transport0 TrackIndex0 LinkedTo_TrackUID_Pos", u"1");
        run.Set("Transport0 TrackIndex1 LinkedTo_TrackUID_Pos", u"2");
        run.Set("NumberOfObjects", u"1");
        run.Set("Object0 LinkedTo_TrackUID_Pos", u"1 + 2");
        run.Dbmd.Merge_Into_Container(run.Container);
        EXPECT_EQ(run.Get("TrackUID0 BinauralRenderMode"), "");
        EXPECT_EQ(run.Get("Object0 BinauralRenderMode"), c.Joined);
    }
}

// An object count read from a field is bounded: a huge one ends with the bound's objects. The render modes of the
// segment (one per object, up to 65535) are merged for as many tracks.
TEST(DolbyAudioMetadata, MergeObjectCountIsBounded) {
    constexpr std::uint64_t Max = File_DolbyAudioMetadata::Merge_Objects_Max;
    Merge_Run run;
    run.Dbmd.Binaural_Render_Modes.assign(0xFFFF, 1);
    run.Set("NumberOfObjects", u"1e12");
    run.Dbmd.Merge_Into_Container(run.Container);
    // The last object allowed has index Max - 1, and the next must not exist. The tracks are
    // checked at the same two indexes.
    EXPECT_EQ(run.Get("Object" + std::to_string(Max - 1)), "Yes");
    EXPECT_EQ(run.Get("Object" + std::to_string(Max)), "");
    EXPECT_EQ(run.Get("TrackUID" + std::to_string(Max - 1) + " BinauralRenderMode"), "Near");
    EXPECT_EQ(run.Get("TrackUID" + std::to_string(Max)), "");
}

// ---------------------------------------------------------------------------------------------------------------
// A WAVE file with a "dbmd" chunk

TEST(DolbyAudioMetadata, WaveChunkThroughTheRegistry) {
    const std::string chunk =
        Chunk({Segment(9, Atmos_Payload({})), Segment(10, Supplemental_Payload(std::vector<Trim>(9), {1}))});
    // The "dbmd" chunk comes ahead of the audio data, which is 480 stereo sample pairs of silence,
    // 10 ms at 48,000 Hz.
    const std::string wave = riff_writer::List(
        "RIFF", "WAVE",
        riff_writer::Chunk("fmt ", riff_writer::Wave_Format_Pcm(2, 48000, 16)) + riff_writer::Chunk("dbmd", chunk) +
            riff_writer::Chunk("data", std::string(4 * 480, '\0')));
    const trelvox_test::Scratch_Folder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const std::string path = scratch.Write("dbmd.wav", std::vector<std::uint8_t>(wave.begin(), wave.end()));
    orbicle::Orbicle_Internal analysis;
    vosk::WideString name;
    name.Decode_Utf8(path);
    analysis.Open_File(name);
    const auto field = [&](const char16_t* text) {
        return analysis.Get_Field_By_Name(StreamKind::Audio, 0, text).Encode_Utf8();
    };
    EXPECT_EQ(field(u"Dolby_Atmos_Metadata"), "Yes");
    EXPECT_EQ(field(u"Dolby_Atmos_Metadata Encoded_Application"), "Renderer, Version 2.5.1");
    EXPECT_EQ(field(u"Dolby_Atmos_Metadata TrimMode"), "Automatic");
    // The file has no ADM data, so the single mode 1 is placed by its position alone.
    EXPECT_EQ(field(u"TrackUID0 BinauralRenderMode"), "Near");
}

// The creation points through which RIFF and MXF make, merge and ask the parser: one merge for both containers.
TEST(DolbyAudioMetadata, CreationPointsOfTheContainers) {
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    const std::string chunk =
        Chunk({Segment(9, Atmos_Payload({})), Segment(10, Supplemental_Payload(std::vector<Trim>(9), {2}))});
    const std::string wrapper = "<Base64DbmdWrapper>" +
                                vosk::Encode_Base64("dbmd" + Le32(static_cast<std::uint32_t>(chunk.size())) + chunk) +
                                "</Base64DbmdWrapper>";
    // Both forms carry the same chunk, so one set of expected values serves for both; only the
    // creation call and the bytes fed differ.
    for (const bool wrapped : {false, true}) {
        std::unique_ptr<orbicle::File__Analyze> parser =
            wrapped ? orbicle::Make_Xml_DolbyAudioMetadata_Parser() : orbicle::Make_DolbyAudioMetadata_Parser();
        ASSERT_TRUE(parser);
        orbicle::Analysis_Config config;
        std::string trace;
        parser->Attach_Analysis(&config, &trace);
        const std::string& bytes = wrapped ? wrapper : chunk;
        parser->Open_Input(bytes.size());
        parser->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(parser->Is_Accepted()) << wrapped;
        EXPECT_TRUE(orbicle::Has_DolbyAtmos_Segment(*parser)) << wrapped;
        Merge_Run run;
        run.Set("Dolby_Atmos_Metadata FirstFrameOfAction", u"00:00:10");
        run.Set("Programme0 Start", u"00:00:01:00");
        // The source is the parser passed in, and the Dbmd member of run takes no part. One second
        // of programme start and ten in the container give 00:00:11; mode 2 becomes Far.
        orbicle::Merge_DolbyAudioMetadata_Into(*parser, run.Container);
        EXPECT_EQ(run.Get("Dolby_Atmos_Metadata FirstFrameOfAction"), "00:00:11") << wrapped;
        EXPECT_EQ(run.Get("TrackUID0 BinauralRenderMode"), "Far") << wrapped;
    }
}

} // namespace

} // namespace dolbyaudiometadata_test
