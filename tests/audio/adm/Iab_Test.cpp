// IAB: the frame header codes, Plex codes, beds, objects and remaps of the first frame, the ADM-style summary of the
// last frame, the bounds of counts read from the stream, and the stream carried in MXF end to end.
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/adm/File_Iab.h"
#include "parsers/container/mxf/File_Mxf.h"

#include "support/Iab_Writer.h"
#include "support/Klv_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace iab_test {

using orbicle::File_Iab;
using orbicle::StreamKind;
namespace w = iab_writer;
// Builds IAB frames in memory with the iab_writer helpers, runs them through the parser and
// compares the fields and records that come out. Iab_Feed does its whole run in the constructor,
// so a test only reads results afterwards: Records gives the channel identifiers element by
// element, and Summary gives fields of the first audio stream. The feed tests call the summary
// fill before they query summary fields, while the MXF test gets those fields from the container
// run alone. Iab_Traced reads a single buffer with the trace on, for values that are looked up in
// the trace text.
constexpr StreamKind A = StreamKind::Audio;

// An IAB parser fed as MXF feeds it: one wrapped frame per buffer, whole.
struct Iab_Feed : sub_parser_feed::Sub_Parser_Feed {
    explicit Iab_Feed(const std::vector<std::string>& elements, float parse_speed = 1.0F)
        : Sub_Parser_Feed(std::make_unique<File_Iab>(), parse_speed) {
        // Has to be set before Frames, because the buffers are parsed under this setting.
        Sub->Blocks_Are_Whole = true;
        Frames(elements);
        Finish();
    }
    // The cast needs no check: the constructor makes the sub-parser a File_Iab.
    File_Iab& Iab() { return static_cast<File_Iab&>(*Sub); }
    // One inner list per recorded element of the last frame. An object gives an empty list and a
    // bed gives its channel identifiers, so {{}, {0}} reads as an object followed by a bed of one
    // channel.
    std::vector<std::vector<std::uint32_t>> Records() {
        std::vector<std::vector<std::uint32_t>> out;
        for (const auto& record : Iab().Last_Frame_Elements)
            out.push_back(record.Channel_IDs);
        return out;
    }
    std::string Summary(const char* name) { return Sub->Query_Field_By_Name(A, 0, name).Encode_Utf8(); }
};

// The same with the trace on, read as one whole buffer.
struct Iab_Traced {
    explicit Iab_Traced(const std::string& element) {
        run.Parser.Blocks_Are_Whole = true;
        run.Run(element);
        Trace = run.Trace;
    }
    // Declared before run, so it is constructed first and destroyed last; the parser lives
    // entirely within its lifetime.
    trelvox_test::Trace_On trace;
    trelvox_test::Container_Run<File_Iab> run;
    std::string Trace;
};

TEST(Iab, FrameHeaderCodes) {
    struct Case {
        std::uint8_t Version, Sample_Rate, Frame_Rate;
        const char *Format_Version, *Sampling_Rate, *Bit_Depth, *Frame_Rate_Text;
    };
    // Sample rate code 2 and frame rate code 12 have no text, so their fields stay empty while the
    // bit depth is still reported. The version 2 row uses sample rate code 0, which gives 48000
    // under version 1: with that version the format version is filled and the header values are
    // not.
    const Case cases[] = {
        {1, 0, 9, "Version 1", "48000", "24", "23.976"},
        {1, 1, 4, "Version 1", "96000", "24", "50.000"},
        {1, 2, 12, "Version 1", "", "24", ""},
        {2, 0, 0, "Version 2", "", "", ""},
    };
    for (const Case& c : cases) {
        // Frame takes the frame rate before the sample rate, the reverse of their order in Case.
        // The 1 between sample rate and version is the bit depth code, which reads as 24.
        Iab_Feed feed({w::Wrapped(w::Frame({w::Object()}, c.Frame_Rate, c.Sample_Rate, 1, c.Version))});
        SCOPED_TRACE(c.Format_Version + std::string(" ") + std::to_string(c.Frame_Rate));
        ASSERT_TRUE(feed.Sub->Is_Accepted());
        EXPECT_EQ(feed.Field(A, "Format"), "IAB");
        EXPECT_EQ(feed.Field(A, "Format/Info"), "Immersive Audio Bitstream");
        EXPECT_EQ(feed.Field(A, "Format_Version"), c.Format_Version);
        EXPECT_EQ(feed.Field(A, "SamplingRate"), c.Sampling_Rate);
        EXPECT_EQ(feed.Field(A, "BitDepth"), c.Bit_Depth);
        EXPECT_EQ(feed.Field(A, "FrameRate"), c.Frame_Rate_Text);
        EXPECT_EQ(feed.Iab().Frame_Count, 1u);
    }
}

TEST(Iab, WrapperWithOtherTagsIsNeverAccepted) {
    Iab_Feed feed({w::Wrapped(w::Frame({w::Object()}), 0, 3)});
    EXPECT_FALSE(feed.Sub->Is_Accepted());
    // A refused wrapper leaves no audio stream behind, not even an empty one.
    EXPECT_EQ(feed.Sub->Count_Streams(A), 0u);
}

// Pan sub-blocks by frame rate: an object written with the count of another rate does not end with its element.
TEST(Iab, PanSubBlocksFollowTheFrameRate) {
    // The bed after the object is the probe: it is recorded as {0} only if the object was read
    // with the right number of sub-blocks. Code 12, which has no frame rate text, is read with 8
    // like code 0.
    for (const auto& [code, blocks] : {std::pair{6, 2u}, std::pair{3, 4u}, std::pair{0, 8u}, std::pair{12, 8u}}) {
        Iab_Feed feed({w::Wrapped(w::Frame({w::Object(blocks), w::Bed({0})}, static_cast<std::uint8_t>(code)))});
        EXPECT_EQ(feed.Records(), (std::vector<std::vector<std::uint32_t>>{{}, {0}})) << code;
    }
}

TEST(Iab, PlexCodes) {
    // ChannelCount 0xF 0x05 is 5, 0xF 0xFF 0x0100 is 256; an ElementID 0xFF 0x0100 is 256, 0xFF 0xFFFF and four
    // bytes the four-byte value.
    std::vector<std::uint32_t> five(5, 2), many(256, 4);
    // The second argument of Bed and the third of Element set how many escapes precede the value.
    // With two, a four-bit ChannelCount goes through 0xF and 0xFF to reach its 16-bit form.
    Iab_Feed feed({w::Wrapped(w::Frame({w::Bed(five, 1), w::Bed(many, 2), w::Element(256, "ab", 1),
                                        w::Element(0x400, w::Plex8(1, 2) + "pcm", 2), w::Object()}))});
    const auto records = feed.Records();
    // The elements 256 and 0x400 leave no record, so only the two beds and the object remain. The
    // object comes last, which shows that both were stepped over by their exact size. The
    // assertion stops the test before the indexing below could run past the list.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], five);
    EXPECT_EQ(records[1], many);
    EXPECT_TRUE(records[2].empty());

    Iab_Traced traced(w::Wrapped(w::Frame({w::Element(256, "ab", 1), w::Object()})));
    // Element 256 leaves no record, so its decoded identifier is looked up in the trace, where it
    // is written as eight hexadecimal digits.
    EXPECT_NE(traced.Trace.find("0x00000100"), std::string::npos) << traced.Trace;
}

TEST(Iab, RecordsInBitstreamOrder) {
    // The identifiers are deliberately unsorted: they must come back in the order in which the bed
    // lists them. The PCM element between the bed and the last object adds no entry.
    std::vector<std::uint32_t> ten = {0, 4, 2, 13, 6, 10, 128, 129, 130, 131};
    Iab_Feed feed({w::Wrapped(w::Frame({w::Object(), w::Bed(ten), w::Pcm(), w::Object()}))});
    EXPECT_EQ(feed.Records(), (std::vector<std::vector<std::uint32_t>>{{}, ten, {}}));

    // An unnamed channel is recorded.
    Iab_Feed unnamed({w::Wrapped(w::Frame({w::Bed({200, 2})}))});
    EXPECT_EQ(unnamed.Records(), (std::vector<std::vector<std::uint32_t>>{{200, 2}}));
    // EXPECT_STREQ tells a null pointer from an empty string, so an identifier without a name must
    // give "" and not null. 23 and 24 sit on either side of the edge between a named and an
    // unnamed identifier.
    EXPECT_STREQ(orbicle::Get_Iab_Channel_Name(200), "");
    EXPECT_STREQ(orbicle::Get_Iab_Channel_Name(137), "Rw");
    EXPECT_STREQ(orbicle::Get_Iab_Channel_Name(23), "Tc");
    EXPECT_STREQ(orbicle::Get_Iab_Channel_Name(24), "");
}

// With one frame per buffer only the first frame is read, whatever the parse speed.
TEST(Iab, OnlyTheFirstFrameIsRead) {
    for (const float speed : {0.5F, 1.0F}) {
        // The second frame has two objects against one in the first, so reading it would change
        // the number of records as well as Frame_Count.
        Iab_Feed feed({w::Wrapped(w::Frame({w::Object()})), w::Wrapped(w::Frame({w::Object(), w::Object()}))}, speed);
        EXPECT_EQ(feed.Records().size(), 1u) << speed;
        EXPECT_EQ(feed.Iab().Frame_Count, 1u);
    }
}

// A Bed Definition with sub-elements closes its frame once, with its last sub-element: the records stay.
TEST(Iab, BedWithSubElementsKeepsTheFrame) {
    // The zeros leave the escapes and the count as the writer would choose them; the last argument
    // nests a PCM element inside the bed. Closing the frame twice would show as a Frame_Count of 2
    // or as lost records.
    Iab_Feed feed({w::Wrapped(w::Frame({w::Object(), w::Bed({0, 4}, 0, 0, w::Pcm())}))});
    EXPECT_EQ(feed.Records(), (std::vector<std::vector<std::uint32_t>>{{}, {0, 4}}));
    EXPECT_EQ(feed.Iab().Frame_Count, 1u);
}

// A damaged element (lengths past its end) is read to its end; the next element is read normally.
TEST(Iab, DamagedElementDoesNotHideTheNext) {
    const std::string good = w::Wrapped(w::Frame({w::Bed({0, 4, 2}), w::Object()}));
    // Two bytes of the frame remain under a declared length of 100000. As only one frame of a feed
    // is read, the records of the good one also show that the cut one did not take its place.
    const std::string cut = w::Wrapped(w::Frame({w::Object()}).substr(0, 2), 100000);
    Iab_Feed feed({cut, good});
    EXPECT_EQ(feed.Records(), (std::vector<std::vector<std::uint32_t>>{{0, 4, 2}, {}}));
    EXPECT_EQ(feed.Field(A, "Format"), "IAB");
}

TEST(Iab, CountsBoundedByTheElement) {
    // ChannelCount 2^32 - 1 in a small element.
    const std::string huge_bed = w::Bed({0, 4, 2, 6, 10, 13}, 3, 0xFFFFFFFEu);
    // SourceChannels and DestinationChannels of 2^32 - 2 each.
    bit_writer::Bit_Writer remap;
    w::Plex(remap, 4, 0xFFFFFFFEu);
    w::Plex(remap, 4, 0xFFFFFFFEu);
    // 64 zero bytes follow the two counts, so the remap has some data to read but far less than
    // its counts ask for.
    remap.Put(0, 64 * 8);
    const std::string huge_remap = w::Element(0x20, w::Plex8(1) + std::string(1, '\0') + w::Bytes_Of(remap));
    Iab_Feed feed({w::Wrapped(w::Frame({huge_bed, huge_remap, w::Object()}))});
    // The six channels, then what the rest of the element reads as channels.
    const auto records = feed.Records();
    // The remap leaves no record. The object's record after it shows that reading resumed at the
    // next element instead of following the huge counts.
    ASSERT_EQ(records.size(), 2u);
    // At least six entries must exist before the range begin() + 6 is formed below.
    ASSERT_GE(records[0].size(), 6u);
    EXPECT_LT(records[0].size(), 10u);
    EXPECT_EQ(std::vector<std::uint32_t>(records[0].begin(), records[0].begin() + 6),
              (std::vector<std::uint32_t>{0, 4, 2, 6, 10, 13}));
    EXPECT_EQ(feed.Iab().Frame_Count, 1u);

    // A bed of 10,000 channels records 4,096 identifiers, and the summary stays within them.
    Iab_Feed big({w::Wrapped(w::Frame({w::Bed(std::vector<std::uint32_t>(10000, 2))}))});
    ASSERT_EQ(big.Records().size(), 1u);
    EXPECT_EQ(big.Records()[0].size(), File_Iab::Maximum_Channel_IDs);
    big.Iab().Fill_Adm_Summary();
    EXPECT_EQ(big.Summary("NumberOfChannelFormats"), "4096");
    // Positions start at 0, so with 4096 channel formats the last is ChannelFormat4095 and this
    // one must be absent.
    EXPECT_EQ(big.Summary("ChannelFormat4096"), "");
}

TEST(Iab, AdmSummary) {
    Iab_Feed feed({w::Wrapped(w::Frame({w::Bed({0, 4, 2}), w::Object(), w::Object()}))});
    // Goes through the free function, which is given the sub-parser itself; the other tests call
    // the member on File_Iab.
    orbicle::Fill_Iab_Adm_Summary(*feed.Sub);
    // One bed of three channels and two objects give 3 objects and 3 pack formats, but 3 + 1 + 1 =
    // 5 channel formats and track UIDs. Tracks are numbered on across elements: the bed has 0 to
    // 2, the first object 3 and the second 4, which is why TrackUID4 links to pack format 2. Plain
    // positions count from 0 and their /String forms from 1, so "0 + 1 + 2" becomes "1 + 2 + 3".
    const std::pair<const char*, const char*> fields[] = {
        {"NumberOfProgrammes", "1"},
        {"NumberOfContents", "1"},
        {"NumberOfObjects", "3"},
        {"NumberOfPackFormats", "3"},
        {"NumberOfChannelFormats", "5"},
        {"NumberOfTrackUIDs", "5"},
        {"NumberOfStreamFormats", "5"},
        {"NumberOfBeds", "1"},
        {"BedChannelCount", "3"},
        {"BedChannelCount/String", "3 channels"},
        {"BedChannelConfiguration", "L R C"},
        {"NumberOfDynamicObjects", "2"},
        {"Programme0", "Yes"},
        {"Programme0 LinkedTo_Content_Pos/String", "1"},
        {"Content0 LinkedTo_Object_Pos", "0 + 1 + 2"},
        {"Content0 LinkedTo_Object_Pos/String", "1 + 2 + 3"},
        {"Object0 LinkedTo_TrackUID_Pos", "0 + 1 + 2"},
        {"Object0 LinkedTo_TrackUID_Pos/String", "1 + 2 + 3"},
        {"Object1 LinkedTo_TrackUID_Pos", "3"},
        {"Object2 LinkedTo_PackFormat_Pos/String", "3"},
        {"PackFormat0 TypeDefinition", "DirectSpeakers"},
        {"PackFormat0 ChannelLayout", "L R C"},
        {"PackFormat1 TypeDefinition", "Objects"},
        {"PackFormat0 LinkedTo_ChannelFormat_Pos", "0 + 1 + 2"},
        {"ChannelFormat1 ChannelLayout", "R"},
        {"ChannelFormat3 TypeDefinition", "Objects"},
        {"ChannelFormat3 ChannelLayout", ""},
        {"TrackUID4 SamplingRate", "48000"},
        {"TrackUID4 BitDepth", "24"},
        {"TrackUID4 LinkedTo_PackFormat_Pos", "2"},
        {"TrackFormat2 FormatDefinition", "PCM"},
        {"StreamFormat0 Format", ""},
        {"StreamFormat3 Format", "PCM"},
        {"StreamFormat2 LinkedTo_PackFormat_Pos/String", "1"},
    };
    for (const auto& [name, value] : fields)
        EXPECT_EQ(feed.Summary(name), value) << name;
}

TEST(Iab, AdmSummaryOfBeds) {
    const std::vector<std::uint32_t> ten = {0, 4, 2, 13, 6, 10, 128, 129, 130, 131};
    const std::vector<std::uint32_t> six = {0, 4, 2, 13, 6, 10};
    struct Case {
        std::vector<std::string> Elements;
        const char *Beds, *Counts, *Strings, *Configuration;
    };
    // Beds that agree give one value, so two beds of ten channels read "10", while differing beds
    // are joined with " / " in bitstream order. An unnamed channel still takes its place in the
    // configuration: {200, 2} gives " C", with an empty name before the space. Without a bed the
    // fields are empty, not "0".
    const Case cases[] = {
        {{w::Bed(ten), w::Bed(ten)}, "2", "10", "10 channels", "L R C LFE Ls Rs Tfl Tfr Tbl Tbr"},
        {{w::Bed(ten), w::Bed(six)},
         "2",
         "10 / 6",
         "10 channels / 6 channels",
         "L R C LFE Ls Rs Tfl Tfr Tbl Tbr / L R C LFE Ls Rs"},
        {{w::Bed({200})}, "1", "1", "1 channel", ""},
        {{w::Bed({200, 2})}, "1", "2", "2 channels", " C"},
        {{w::Object()}, "", "", "", ""},
    };
    for (const Case& c : cases) {
        Iab_Feed feed({w::Wrapped(w::Frame(c.Elements, 0, 2))});
        feed.Iab().Fill_Adm_Summary();
        SCOPED_TRACE(c.Counts);
        EXPECT_EQ(feed.Summary("NumberOfBeds"), c.Beds);
        EXPECT_EQ(feed.Summary("BedChannelCount"), c.Counts);
        EXPECT_EQ(feed.Summary("BedChannelCount/String"), c.Strings);
        EXPECT_EQ(feed.Summary("BedChannelConfiguration"), c.Configuration);
        EXPECT_EQ(feed.Summary("TrackUID0 SamplingRate"), ""); // SampleRate code 2
    }

    // An empty frame fills nothing.
    Iab_Feed empty({w::Wrapped(w::Frame({w::Pcm()}))});
    // Taken before the fill, so that the comparison covers the stream as a whole and not just the
    // one field queried below.
    const std::uint64_t before = empty.Sub->Count_Streams(A, 0);
    empty.Iab().Fill_Adm_Summary();
    EXPECT_EQ(empty.Sub->Count_Streams(A, 0), before);
    EXPECT_EQ(empty.Summary("NumberOfObjects"), "");
}

// An MXF file whose sound essence elements (GC sound, element type 0Dh) carry three IAB frames.
TEST(Iab, CarriedInMxf) {
    namespace k = klv_writer;
    k::Partition_Fields fields;
    fields.Body_SID = 1;
    fields.Operational_Pattern = k::OP1a_Label();
    // The file holds this partition pack and the essence elements and nothing else, so the format
    // has to be recognised from the elements themselves.
    std::string file = k::Partition_Pack(2, 4, fields);
    const std::string frame = w::Wrapped(w::Frame({w::Bed({0, 4, 2}), w::Object(), w::Object()}));
    for (int i = 0; i < 3; ++i)
        file += k::Klv(k::Essence_Key(0x16, 1, 0x0D, 1), frame);
    trelvox_test::Container_Run<orbicle::File_Mxf> run;
    run.Run(file);
    EXPECT_EQ(run.Field(A, "Format"), "IAB") << run.All_Fields();
    // One bed and two objects of a single frame; the three frames are not added up to 9.
    EXPECT_EQ(run.Field(A, "NumberOfObjects"), "3") << run.All_Fields();
    EXPECT_EQ(run.Field(A, "BedChannelConfiguration"), "L R C");
}

// Cut and random elements end cleanly, whole or as a stream.
TEST(Iab, CutAndRandomElements) {
    const std::string frame = w::Wrapped(w::Frame(
        {w::Bed({0, 4, 2}, 1), w::Object(), w::Element(0x20, "\x01\x00\xFF"), w::Pcm(), w::Element(0xFFFF, "x", 2)},
        9));
    // Starts with an empty buffer and stops one byte short of the full frame. The intact frame
    // follows in the same feed.
    for (std::size_t cut = 0; cut < frame.size(); ++cut) {
        Iab_Feed feed({frame.substr(0, cut), frame});
        EXPECT_LE(feed.Iab().Frame_Count, 1u);
        EXPECT_LE(feed.Records().size(), 3u);
    }
    // The fixed seed makes the sequence the same on each run, so a failing round can be repeated.
    std::mt19937 random(2098);
    for (int round = 0; round < 200; ++round) {
        std::string noise = frame;
        for (int k = 0; k < 4; ++k)
            noise[random() % noise.size()] = static_cast<char>(random());
        std::vector<std::string> elements = {noise.substr(0, random() % noise.size()), noise};
        Iab_Feed whole(elements);
        // Blocks_Are_Whole is not set here, unlike in the feed, and the data arrives in pieces of
        // 1 to 64 bytes, so frames are split at arbitrary places. Nothing is asserted on this
        // parser: it passes by returning.
        trelvox_test::Container_Run<File_Iab> stream;
        stream.Run(noise + noise, orbicle::No_Value, 1 + random() % 64);
        EXPECT_LE(whole.Iab().Last_Frame_Elements.size(), File_Iab::Maximum_Records);
    }
}

// A layout written in ADM speaker labels and in IAB channel names compares equal only when it is the same.
TEST(Iab, LayoutsInOneNaming) {
    // Both layouts are brought to one naming before they are compared, so neither side is
    // favoured.
    const auto same = [](const char* adm, const char* iab) {
        return orbicle::Normalize_Channel_Layout(vosk::WideString().Decode_Utf8(adm), "ADM") ==
               orbicle::Normalize_Channel_Layout(vosk::WideString().Decode_Utf8(iab), "IAB");
    };
    struct Case {
        const char *Adm, *Iab;
        bool Same;
    };
    // The URN prefix of a speaker label does not count, but order does: "R L" differs from "L R".
    // M+110 corresponds to Ls and not to Lss, so a layout of six channels does not match one of
    // eight. A label without a counterpart stays as it is and equals only itself.
    const Case cases[] = {
        {"M+030 M-030 M+000 LFE1 M+110 M-110 U+030 U-030 U+110 U-110", "L R C LFE Ls Rs Tfl Tfr Tbl Tbr", true},
        {"urn:itu:bs:2051:0:speaker:M+030 urn:itu:bs:2051:0:speaker:M-030", "L R", true},
        {"RC_L RC_R RC_C RC_LFE RC_Lss RC_Rss RC_Lrs RC_Rrs", "L R C LFE1 Lss Rss Lb Rb", true},
        {"M+030 M-030 M+000 LFE1 M+110 M-110", "L R C LFE Lss Rss Lb Rb", false},
        {"M+030 M-030", "R L", false},
        {"X+999", "X+999", true},
        {"X+999", "L", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(same(c.Adm, c.Iab), c.Same) << c.Adm << " / " << c.Iab;
    // An unknown label is kept in place and does not stop the next one from being converted: M+030
    // still becomes L.
    EXPECT_EQ(orbicle::Normalize_Channel_Layout(u"Q+001 M+030", "ADM").Encode_Utf8(), "Q+001 L");
}

} // namespace iab_test
