// Matroska tags, statistics tags, frame-rate mode and colour: the tag-name map over written files, the ffmpeg
// files' tags, the trust check of statistics tags, SOURCE_ID texts and the frame-rate decisions.
#include "Ebml_Writer.h"
#include "parsers/container/matroska/File_Mk.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mk_tags_test {

namespace {

using orbicle::StreamKind;
using trelvox_test::Pal_Frame;
using trelvox_test::Read_Fixture;
namespace ew = ebml_writer;

using Mk_Run = trelvox_test::Container_Run<orbicle::File_Mk>;

std::string Field(orbicle::File__Analyze& parser, StreamKind kind, const char* name, std::uint64_t position = 0) {
    return parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
}

// The nested bytes follow TagName and TagString, so a child SimpleTag is met only after the name
// and value of its parent.
std::string Simple_Tag(const std::string& name, const std::string& value, const std::string& nested = {}) {
    return ew::Element(ew::id::SimpleTag,
                       ew::Text(ew::id::TagName, name) + ew::Text(ew::id::TagString, value) + nested);
}

// A Tag: Targets (TagTrackUID when not 0) first, or after the SimpleTags.
std::string Tag(const std::string& simple_tags, std::uint64_t track_uid = 0, bool targets_last = false,
                const std::string& extra_targets = {}) {
    // A track_uid of 0 leaves TagTrackUID out altogether instead of writing a zero. The tests then
    // look for the values in General, and for a uid of 1 in the Video stream.
    const std::string targets =
        ew::Element(ew::id::Targets, (track_uid ? ew::Uint(0x63C5, track_uid) : std::string()) + extra_targets);
    return ew::Element(ew::id::Tag, targets_last ? simple_tags + targets : targets + simple_tags);
}

// One PAL DV frame in a Matroska file (track 1, TrackUID 1) with the Tags and the extra TrackEntry elements.
std::string Tagged_File(const std::string& tags, const std::string& track_extra = {}) {
    // Static, so the fixture is read and cut to its first frame once; later calls reuse the bytes.
    static const std::string frame = Read_Fixture("ffmpeg-pal-3.dv").substr(0, Pal_Frame);
    ew::Dv_Matroska_Options options;
    options.Extra_Segment = ew::Element(ew::id::Tags, tags);
    options.Extra_Track_Entry = track_extra;
    return ew::Dv_Matroska({frame}, options);
}

TEST(MkTags, FfmpegFilesTags) {
    struct Case {
        const char* File;
        StreamKind Kind;
        const char* Name;
        const char* Value;
    };
    // The numbers hang together: three PAL frames of 40 ms give the Duration 120, and 30000/1001
    // frames per second is 29.970 with three decimals.
    const Case cases[] = {
        {"ffmpeg-pal-3.mkv", StreamKind::General, "TimeCode_FirstFrame", "00:00:00:00"},
        {"ffmpeg-pal-3.mkv", StreamKind::General, "TimeCode_Source", "Matroska tags"},
        {"ffmpeg-pal-3.mkv", StreamKind::Video, "Duration", "120"},
        {"ffmpeg-pal-3.mkv", StreamKind::Video, "FrameRate_Mode", "CFR"},
        {"ffmpeg-pal-3.mkv", StreamKind::Video, "FrameRate", "25.000"},
        {"ffmpeg-ntsc-3.mkv", StreamKind::Video, "FrameRate_Mode", "CFR"},
        {"ffmpeg-ntsc-3.mkv", StreamKind::Video, "FrameRate", "29.970"},
        {"dv-pcm-3.mkv", StreamKind::Video, "Encoded_Library", "Lavc dvvideo"},
        {"dv-meta.mkv", StreamKind::General, "Performer", "X"},
    };
    for (const Case& c : cases) {
        Mk_Run run;
        run.Run(Read_Fixture(c.File));
        EXPECT_EQ(Field(run.Parser, c.Kind, c.Name), c.Value) << c.File << ' ' << c.Name;
    }
}

TEST(MkTags, TagNameMap) {
    struct Case {
        std::string Tags;
        StreamKind Kind;
        const char* Name;
        const char* Value;
    };
    // One nested tag serves two rows: the parent keeps its value A in Performer while the child's
    // O goes to Performer/Original, so neither may overwrite the other.
    const std::string nested_artist = Simple_Tag("ARTIST", "A", Simple_Tag("ORIGINAL", "O"));
    // Of the two children of SAMPLE only TITLE surfaces, as Title_More. PART_NUMBER must appear
    // neither below SAMPLE nor below Title_More, even when it follows the TITLE.
    const std::string sample_title_part =
        Simple_Tag("SAMPLE", "s", Simple_Tag("TITLE", "t") + Simple_Tag("PART_NUMBER", "3"));
    // An empty expected value means that the tag must not reach that field: the handler name
    // "VideoHandler" is dropped, while "My clip" becomes the Title. When a SimpleTag has two
    // TagStrings, the last one wins (b, not a). DURATION is turned into milliseconds: 01:02:03.5
    // is 3600000 + 120000 + 3000 + 500 = 3723500. The row with targets_last shows that a Tag finds
    // its track even when Targets comes after its SimpleTags.
    const Case cases[] = {
        {Tag(Simple_Tag("CREATION_TIME", "2020-01-02T03:04:05Z")), StreamKind::General, "Encoded_Date",
         "2020-01-02T03:04:05Z UTC"},
        {Tag(Simple_Tag("HANDLER_NAME", "VideoHandler")), StreamKind::General, "Title", ""},
        {Tag(Simple_Tag("HANDLER_NAME", "My clip")), StreamKind::General, "Title", "My clip"},
        {Tag(nested_artist), StreamKind::General, "Performer/Original", "O"},
        {Tag(nested_artist), StreamKind::General, "Performer", "A"},
        {Tag(Simple_Tag("COMMENT", "c", Simple_Tag("URL", "u"))), StreamKind::General, "Comment/Url", "u"},
        {Tag(Simple_Tag("SAMPLE", "s", Simple_Tag("PART_NUMBER", "3"))), StreamKind::General, "SAMPLE/PART_NUMBER", ""},
        {Tag(Simple_Tag("SAMPLE", "s", Simple_Tag("TITLE", "t"))), StreamKind::General, "Title_More", "t"},
        {Tag(sample_title_part), StreamKind::General, "Title_More", "t"},
        {Tag(sample_title_part), StreamKind::General, "Title_More/PART_NUMBER", ""},
        {Tag(Simple_Tag("ARTIST", "late"), 1, true), StreamKind::Video, "Performer", "late"},
        {Tag(Simple_Tag("ARTIST", "chapter"), 0, false, ew::Uint(0x63C4, 7)), StreamKind::General, "Performer",
         "chapter"},
        {Tag(ew::Element(ew::id::SimpleTag, ew::Text(ew::id::TagName, "GENRE") + ew::Text(ew::id::TagString, "a") +
                                                ew::Text(ew::id::TagString, "b"))),
         StreamKind::General, "Genre", "b"},
        {Tag(Simple_Tag("DURATION", "01:02:03.500000000"), 1), StreamKind::Video, "Duration", "3723500"},
        {Tag(Simple_Tag("AERMS_OF_USE", "x")), StreamKind::General, "TermsOfUse", "x"},
    };
    for (const Case& c : cases) {
        Mk_Run run;
        run.Run(Tagged_File(c.Tags));
        EXPECT_EQ(Field(run.Parser, c.Kind, c.Name), c.Value) << c.Name;
    }
}

// A finished parser with one track of TrackUID 1 whose tags a test sets.
struct Stats_Run {
    // No bytes are fed. The constructor opens an input of a declared size, accepts the parser and
    // builds by hand the state that parsing would leave. The stream must be created before
    // Conclude_Streams runs, and StreamPos ties the track to it. TrackUID 1 has to match the key
    // used in Tags(), or the tags would belong to no track.
    explicit Stats_Run(StreamKind kind = StreamKind::Video) {
        Config.Set_File_ParseSpeed(1.0F);
        Mk.Attach_Analysis(&Config, &Trace);
        Mk.Open_Input(1000000);
        Mk.Accept_Parser("Matroska");
        orbicle::Mk_Track& track = Mk.Tracks[1];
        track.StreamKind = kind;
        track.StreamPos = Mk.Create_Stream(kind);
        track.TrackUID = 1;
    }
    orbicle::Mk_Track& Track() { return Mk.Tracks[1]; }
    // Returned by reference, so what a test writes here is what Conclude_Streams later reads.
    std::map<vosk::WideString, vosk::WideString>& Tags() { return Mk.Tags[orbicle::Tag_Target{1, 0}]; }
    std::string Get(const char* name, StreamKind kind = StreamKind::Video) { return Field(Mk, kind, name); }

    // Mk holds the addresses of Config and Trace, so both are declared before it: members are
    // destroyed in reverse order, and the two therefore outlive the parser.
    orbicle::Analysis_Config Config;
    std::string Trace;
    orbicle::File_Mk Mk;
};

TEST(MkTags, StatisticsTrustedOrNot) {
    struct Case {
        const char16_t* Encoded_Date; // General, empty: none
        const char16_t* Writing_Date; // empty: none
        bool Trusted;
    };
    // The first row has statistics written a day before the file's own date, so they are stale.
    // Equal dates, or no dates at all, leave them trusted. The application names differ in all
    // three rows ("app" and "app2"), so a different name alone must not cost the trust.
    for (const Case& c : {Case{u"2020-01-01 00:00:00 UTC", u"2019-12-31 00:00:00", false},
                          Case{u"2020-01-01 00:00:00 UTC", u"2020-01-01 00:00:00", true}, Case{u"", u"", true}}) {
        Stats_Run run(StreamKind::Text);
        if (*c.Encoded_Date) run.Mk.Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", c.Encoded_Date);
        run.Mk.Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", u"app2");
        auto& tags = run.Tags();
        // The double space and the one at the end are deliberate: splitting at single spaces
        // yields empty names, which must not become fields. The check for "FromStats_" below would
        // catch one.
        tags[u"_STATISTICS_TAGS"] = u"BPS DURATION  NUMBER_OF_FRAMES NUMBER_OF_BYTES ";
        tags[u"_STATISTICS_WRITING_APP"] = u"app";
        if (*c.Writing_Date) tags[u"_STATISTICS_WRITING_DATE_UTC"] = c.Writing_Date;
        tags[u"BPS"] = u"1000";
        tags[u"DURATION"] = u"00:00:10.000000000";
        tags[u"NUMBER_OF_FRAMES"] = u"5";
        tags[u"NUMBER_OF_BYTES"] = u"1250";
        run.Mk.Conclude_Streams();
        const auto get = [&](const char* name) { return run.Get(name, StreamKind::Text); };
        if (c.Trusted) {
            // The tags agree with each other: 1250 bytes are 10000 bits, which over 10 s is 1000
            // bit/s. The duration is converted to milliseconds, and for a text stream the number
            // of frames fills both FrameCount and ElementCount.
            EXPECT_EQ(get("BitRate"), "1000");
            EXPECT_EQ(get("Duration"), "10000");
            EXPECT_EQ(get("FrameCount"), "5");
            EXPECT_EQ(get("ElementCount"), "5");
            EXPECT_EQ(get("StreamSize"), "1250");
            EXPECT_EQ(get("Statistics Tags Issue"), "");
        } else {
            // Untrusted values are kept under the FromStats_ prefix exactly as written, so the
            // duration stays a time text instead of 10000, and the plain BitRate stays empty. The
            // issue text sets the statistics' application and date against those of the file,
            // without the " UTC" of the latter.
            EXPECT_EQ(get("Statistics Tags Issue"), "app 2019-12-31 00:00:00 / app2 2020-01-01 00:00:00");
            EXPECT_EQ(get("FromStats_BitRate"), "1000");
            EXPECT_EQ(get("FromStats_Duration"), "00:00:10.000000000");
            EXPECT_EQ(get("BitRate"), "");
        }
        EXPECT_EQ(get("FromStats_"), "");
        // The list of names only steers the reading of the other tags and must not show up as a
        // field itself.
        EXPECT_EQ(get("_STATISTICS_TAGS"), "");
    }
}

TEST(MkTags, SourceIdTexts) {
    struct Case {
        const char16_t* Value;
        const char* Text;
        const char* String;
        const char* Medium;
    };
    // For the six-digit DVD value 010102 the last pair comes first and the middle pair second,
    // giving 2-1; a middle pair of 00 is left out, so 010002 gives just 2. The Blu-ray value
    // 00000B is hexadecimal, hence 11. A character that is no hexadecimal digit (G) or a text that
    // is too short (12) is returned unchanged, with no medium.
    for (const Case& c :
         {Case{u"00000B", "11", "11 (0xB)", "Blu-ray"}, Case{u"010102", "2-1", "2 (0x2)-1 (0x1)", "DVD-Video"},
          Case{u"010002", "2", "2 (0x2)", "DVD-Video"}, Case{u"0000G1", "0000G1", "0000G1", ""},
          Case{u"12", "12", "12", ""}}) {
        EXPECT_EQ(orbicle::Build_SourceId_Text(c.Value).Encode_Utf8(), c.Text);
        EXPECT_EQ(orbicle::Build_SourceId_String(c.Value).Encode_Utf8(), c.String);
        EXPECT_EQ(orbicle::Get_SourceMedium_Name(c.Value).Encode_Utf8(), c.Medium);
    }
}

TEST(MkTags, StatisticsFrameRateOf24000Over1001) {
    struct Case {
        const char16_t* Duration;
        std::uint64_t Default_Duration;
        const char* Rate;
    };
    // 1000 frames at 24000/1001 last 41.708333 s; at 24/1.001001, 41.708375 s.
    for (const Case& c : {Case{u"00:00:41.708333333", 0, "23.976"}, Case{u"00:00:41.708", 41708333, "23.976"}}) {
        Stats_Run run;
        // The second row has a duration cut to milliseconds: 1000 / 41.708 is about 23.9762, and
        // the track's own 41708333 ns per frame gives 23.9760. Both must end as 23.976.
        run.Track().DefaultDuration = c.Default_Duration;
        auto& tags = run.Tags();
        tags[u"_STATISTICS_TAGS"] = u"DURATION NUMBER_OF_FRAMES";
        tags[u"DURATION"] = c.Duration;
        tags[u"NUMBER_OF_FRAMES"] = u"1000";
        run.Mk.Conclude_Streams();
        EXPECT_EQ(run.Get("FrameRate"), c.Rate) << c.Default_Duration;
    }
}

TEST(MkTags, FrameRateMode) {
    struct Case {
        std::vector<std::uint64_t> Times;
        std::vector<std::uint64_t> Block_Durations;
        std::uint64_t Default_Duration;
        const char* Mode;
        const char* Rate;
    };
    // Times are in milliseconds and Default_Duration in nanoseconds, so steps of 40 and a value of
    // 40000000 both mean 25.000. A DefaultDuration alone is enough for CFR, but 41999999 ns (about
    // 23.81 per second) must give no rate. Block durations of 40, 41 and 42 outweigh a
    // DefaultDuration and make the track VFR, which is reported without a rate.
    const Case cases[] = {
        {{0, 40, 80, 120, 160, 200, 240, 280}, {}, 0, "CFR", "25.000"},
        {{0, 40}, {}, 40000000, "CFR", "25.000"},
        {{0}, {}, 41999999, "CFR", ""},
        {{0}, {}, 41708333, "CFR", "23.976"},
        {{0, 40, 80, 120}, {40, 41, 42}, 40000000, "VFR", ""},
        {{0, 40, 80, 200, 210, 400, 405}, {}, 0, "VFR", ""},
    };
    for (const Case& c : cases) {
        Stats_Run run;
        run.Track().TimeCodes = c.Times;
        run.Track().DefaultDuration = c.Default_Duration;
        // The track keeps a count for each distinct duration, so three different values leave
        // three entries of one.
        for (std::uint64_t d : c.Block_Durations)
            ++run.Track().BlockDuration_Counts[d];
        run.Mk.Conclude_Streams();
        EXPECT_EQ(run.Get("FrameRate_Mode"), c.Mode) << c.Times.size();
        EXPECT_EQ(run.Get("FrameRate"), c.Rate) << c.Times.size();
    }
}

TEST(MkTags, ColourAndFieldOrder) {
    struct Case {
        std::string Video_Extra;
        const char* Name;
        const char* Value;
    };
    const auto colour = [](const std::string& children) { return ew::Element(0x55B0, children); };
    // A Colour element whose Range is 0 still counts as a colour description, but yields no range
    // text. Field orders 0 and 2 must leave the store method empty, while 6 and 9 differ in how
    // the two fields are stored.
    const Case cases[] = {
        {colour(ew::Uint(0x55B9, 0)), "colour_description_present", "Yes"},
        {colour(ew::Uint(0x55B9, 0)), "colour_range", ""},
        {colour(ew::Uint(0x55B9, 2)), "colour_range", "Full"},
        {colour(ew::Uint(0x55BC, 1000)), "MaxCLL", "1000"},
        {ew::Uint(0x9D, 1), "ScanOrder", "TFF"},
        {ew::Uint(0x9D, 1), "ScanType_StoreMethod_FieldsPerBlock", "2"},
        {ew::Uint(0x9D, 6), "ScanType_StoreMethod", "SeparatedFields"},
        {ew::Uint(0x9D, 9), "ScanType_StoreMethod", "InterleavedFields"},
        {ew::Uint(0x9D, 14), "ScanOrder", "BFF"},
        {ew::Uint(0x9D, 2), "ScanType_StoreMethod", ""},
        {ew::Uint(0x9D, 0), "ScanType_StoreMethod", ""},
    };
    for (const Case& c : cases) {
        Mk_Run run;
        run.Run(Tagged_File({}, ew::Element(ew::id::Video, ew::Uint(ew::id::PixelWidth, 720) + c.Video_Extra)));
        EXPECT_EQ(Field(run.Parser, StreamKind::Video, c.Name), c.Value) << c.Name;
    }
}

// The element 0x55D1 is written three times: 1.5 is out of range and is passed over, 0.68 is
// taken, and the later 0.1 must not replace it.
TEST(MkTags, MasteringDisplayValuesFirstValidOneStays) {
    const auto mastering = ew::Element(
        0x55B0, ew::Element(0x55D0, ew::Float64(0x55D1, 1.5) + ew::Float64(0x55D1, 0.68) + ew::Float64(0x55D1, 0.1) +
                                        ew::Float64(0x55D9, 1000) + ew::Float32(0x55DA, 0.005F)));
    Mk_Run run;
    run.Run(Tagged_File({}, ew::Element(ew::id::Video, mastering)));
    const orbicle::Mk_Track& track = run.Parser.Tracks.begin()->second;
    // Primaries are stored in steps of 1/50000 (0.68 * 50000 = 34000) and luminances in steps of
    // 1/10000 (1000 becomes 10000000). The 32-bit 0.005 is slightly below its decimal value, so in
    // double precision the product is just under 50 and needs rounding: cutting it off would store
    // 49.
    EXPECT_EQ(track.MasteringDisplay_Primaries[4], 34000u);
    EXPECT_EQ(track.MasteringDisplay_Luminance[1], 10000000u);
    EXPECT_EQ(track.MasteringDisplay_Luminance[0], 50u);
}

TEST(MkTags, ManySimpleTagsAndATrackWithoutUid) {
    std::string many;
    // The 100000 tags share 50 names, so each name comes 2000 times with the same value. The
    // result must still be a single "v", not a joined list, and the repeats must not make the run
    // impractically slow.
    for (int i = 0; i < 100000; ++i)
        many += Simple_Tag("N" + std::to_string(i % 50), "v");
    Mk_Run run;
    run.Run(Tagged_File(Tag(many)));
    EXPECT_EQ(Field(run.Parser, StreamKind::General, "N7"), "v");
}

} // namespace

} // namespace mk_tags_test
