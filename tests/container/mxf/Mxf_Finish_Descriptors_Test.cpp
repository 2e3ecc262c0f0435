// The finishing of descriptors and essences on records built in the parser: the streams an essence parser gives,
// the dimensions, aspect ratio, active format, colour and chroma values a descriptor adds, the IDs and titles of
// the track, descriptors that reach each other, and the sub-descriptor lists and structural-component items.
#include "Mxf_Test_Support.h"

#include "parsers/archive/File_Unknown.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mxf_finish_descriptors_test {

namespace {

using orbicle::File_Mxf;
using orbicle::File_Unknown;
using orbicle::Mxf_Descriptor;
using orbicle::No_Value;
using orbicle::StreamKind;

// Equal numbers give equal UIDs, so a test names a record again by its number alone. The constant
// in the other half keeps the value from being zero even for n = 0.
vosk::Unsigned128 Uid(std::uint64_t n) {
    return vosk::Unsigned128{n, 0x1000};
}

// An accepted parser ready for its finishing, with helpers to build its records.
class Finish_Bench {
public:
    // The settings go into Config before it is attached, so the parser does not start from the
    // defaults. Accept_Parser comes last, after the input size of 10,000,000 bytes is known; tests
    // that need another size call Open_Input again.
    explicit Finish_Bench(bool dv_analysis = false) {
        Config.Set_File_ParseSpeed(1.0F);
        Config.Set_File_DvDif_Analysis(dv_analysis);
        Parser.Attach_Analysis(&Config, nullptr);
        // The essence parsers are fed from offsets within the source.
        Parser.Open_Input(10000000);
        Parser.Accept_Parser();
    }

    // The placeholder parser of the essence of a track number, with one stream of each kind given.
    File_Unknown& Add_Essence(std::uint32_t track_number, std::uint32_t track_id,
                              std::vector<StreamKind> kinds = {StreamKind::Video}) {
        // The reference is taken before the unique_ptr is moved into the essence. Moving the
        // pointer does not move the parser object, so the returned reference stays valid as long
        // as the essence keeps that parser.
        auto parser = std::make_unique<File_Unknown>();
        File_Unknown& made = *parser;
        Parser.Start_Sub_Parser(parser.get());
        made.Accept_Parser();
        // The streams are created after the placeholder is accepted, in the order given. The first
        // kind also becomes the kind of the essence; an empty list gives an essence with a parser
        // but no stream and StreamKind::None.
        for (const StreamKind kind : kinds)
            made.Create_Stream(kind);
        // Indexing creates the essence record if there is none yet. A second call for the same
        // track number would add another parser to the same record, which makes two candidates
        // instead of replacing the first.
        orbicle::Mxf_Essence& essence = Parser.Essences[track_number];
        essence.StreamKind = kinds.empty() ? StreamKind::None : kinds.front();
        essence.TrackID = track_id;
        essence.Parsers.push_back(std::move(parser));
        return made;
    }

    // Creates the track or changes the one already stored under that UID. The TrackNumber leads to
    // the essence and the TrackID to the descriptor, so both must agree with what Add_Essence and
    // Add_Descriptor were given.
    orbicle::Mxf_Track& Add_Track(std::uint64_t uid, std::uint32_t track_id, std::uint32_t track_number) {
        orbicle::Mxf_Track& track = Parser.Tracks[Uid(uid)];
        track.TrackID = track_id;
        track.TrackNumber = track_number;
        return track;
    }

    // A linked_track_id of 0xFFFFFFFF stands for a descriptor without LinkedTrackID. Tests keep
    // the returned reference while they add more descriptors, so the container must leave its
    // elements in place on insertion.
    Mxf_Descriptor& Add_Descriptor(std::uint64_t uid, StreamKind kind, std::uint32_t linked_track_id) {
        Mxf_Descriptor& descriptor = Parser.Descriptors[Uid(uid)];
        descriptor.StreamKind = kind;
        descriptor.LinkedTrackID = linked_track_id;
        return descriptor;
    }

    // A field that was not filled is compared as an empty string, so an expected "" in these tests
    // means that nothing is reported under that name.
    std::string Field(StreamKind kind, std::uint64_t position, const char* name) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    // Config is declared before Parser because the parser holds a pointer to it. Members are
    // destroyed in reverse order, so the settings outlive the parser that uses them.
    orbicle::Analysis_Config Config;
    File_Mxf Parser;
};

// A Video stream 0 holding the given fields, as an essence parser left it, with the descriptor placed on it.
void Prepare_Video(Finish_Bench& bench, Mxf_Descriptor& descriptor,
                   std::vector<std::pair<const char*, const char16_t*>> fields) {
    // The descriptor is tied to position 0, which is right only if this is the first Video stream
    // of the bench, so call it once per bench. The fields are filled before the descriptor is
    // finished, so its values meet those already on the stream.
    bench.Parser.Create_Stream(StreamKind::Video);
    for (const auto& [name, value] : fields)
        bench.Parser.Fill_Field_By_Name(StreamKind::Video, 0, name, value);
    descriptor.StreamPos = 0;
}

TEST(MxfFinishDescriptors, DisplayWidthReplacesTheStoredWidthExceptOnDvFullHd) {
    struct Case {
        const char16_t* Format;
        std::uint32_t Stored;
        std::uint32_t Display;
        const char* Width;
        const char* Original;
    };
    // The first and third rows differ only in the format, and the first and last DV rows only in
    // the widths. Together they show that neither DV alone nor a display width of 1920 alone keeps
    // the stored width: DV with 704 for 720 is replaced like AVC. Width_Original is filled only
    // where a replacement took place.
    const Case cases[] = {
        {u"DV", 1440, 1920, "1440", ""},
        {u"DV", 1280, 1920, "1280", ""},
        {u"AVC", 1440, 1920, "1920", "1440"},
        {u"DV", 720, 704, "704", "720"},
    };
    for (const Case& c : cases) {
        // Finished essences and descriptors are remembered and not processed twice, so each row
        // needs a bench of its own.
        Finish_Bench bench;
        File_Unknown& essence_parser = bench.Add_Essence(0x15010501, 2);
        essence_parser.Fill_Field_By_Name(StreamKind::Video, 0, "Format", c.Format);
        essence_parser.Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Width", c.Stored);
        bench.Add_Track(1, 2, 0x15010501);
        Mxf_Descriptor& descriptor = bench.Add_Descriptor(10, StreamKind::Video, 2);
        descriptor.Width = c.Stored;
        descriptor.Width_Display = c.Display;

        // The essence goes first because its finishing creates the Video stream in the container
        // parser. The descriptor then finds that stream through track ID 2, which it shares with
        // the track and the essence, and its StreamPos becomes 0.
        bench.Parser.Finish_Essence(0x15010501, Uid(1));
        bench.Parser.Finish_Descriptor(Uid(10), vosk::Unsigned128());
        ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Width"), c.Width) << c.Display;
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Width_Original"), c.Original) << c.Display;
        EXPECT_EQ(descriptor.StreamPos, 0);
    }
}

TEST(MxfFinishDescriptors, InterlacedPalWithFrameHeightAsDisplayHeightReportsTheFieldPairHeight) {
    Finish_Bench bench;
    Mxf_Descriptor& descriptor = bench.Add_Descriptor(10, StreamKind::Video, 2);
    Prepare_Video(bench, descriptor, {});
    // The scan type decides here: with interlaced content the display height of 1152 counts the
    // lines of both fields twice over, and 1152 / 2 = 576 is reported. The declared 1152 is kept
    // as Height_Original. The width has no display value and stays at 720.
    descriptor.ScanType = u"Interlaced";
    descriptor.Width = 720;
    descriptor.Height = 1152;
    descriptor.Height_Display = 1152;
    bench.Parser.Finish_Descriptor(Uid(10), vosk::Unsigned128());
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Height"), "576");
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Height_Original"), "1152");
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Width"), "720");

    // Progressive, the same numbers are a frame height.
    Finish_Bench progressive;
    Mxf_Descriptor& other = progressive.Add_Descriptor(10, StreamKind::Video, 2);
    Prepare_Video(progressive, other, {});
    other.ScanType = u"Progressive";
    other.Width = 720;
    other.Height = 1152;
    other.Height_Display = 1152;
    progressive.Parser.Finish_Descriptor(Uid(10), vosk::Unsigned128());
    EXPECT_EQ(progressive.Field(StreamKind::Video, 0, "Height"), "1152");
    EXPECT_EQ(progressive.Field(StreamKind::Video, 0, "Height_Original"), "");
}

TEST(MxfFinishDescriptors, ActiveFormatIsNamedByTheAspectRatio) {
    struct Case {
        std::uint8_t Code;
        const char16_t* Ratio;
        const char* Name;
    };
    // Code 9 appears with three ratios: it has one name at 1.778, another at 1.333 and none at
    // 2.000. Code 5 has no name at 1.778. Where no name is known, the text field falls back to the
    // decimal code, so "5" and "9" are expected rather than an empty string.
    const Case cases[] = {
        {9, u"1.778", "Pillarbox 4:3 image"},
        {9, u"1.333", "Full frame 4:3 image"},
        {3, u"1.333", "Letterbox 14:9 image (top)"},
        {5, u"1.778", "5"},
        {9, u"2.000", "9"},
    };
    for (const Case& c : cases) {
        Finish_Bench bench;
        Mxf_Descriptor& descriptor = bench.Add_Descriptor(10, StreamKind::Video, 2);
        // The ratio must be on the stream before the descriptor is finished, since the name is
        // chosen by it at that moment.
        Prepare_Video(bench, descriptor, {{"DisplayAspectRatio", c.Ratio}});
        descriptor.ActiveFormat = c.Code;
        bench.Parser.Finish_Descriptor(Uid(10), vosk::Unsigned128());
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "ActiveFormatDescription"), std::to_string(c.Code));
        // The code is an 8-bit integer, which a stream would print as a character; the conversion
        // to int makes a failure message show the number.
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "ActiveFormatDescription/String"), c.Name) << int(c.Code);
    }
}

TEST(MxfFinishDescriptors, ContainerColourValuesRecordWhichSideGaveThem) {
    {
        Finish_Bench bench;
        Mxf_Descriptor& descriptor = bench.Add_Descriptor(10, StreamKind::Video, 2);
        Prepare_Video(bench, descriptor, {{"colour_primaries", u"BT.709"}});
        // Both sides give the same value, so one value remains, its source names both sides, and
        // there is no original to keep.
        descriptor.Infos["colour_primaries"] = u"BT.709";
        bench.Parser.Finish_Descriptor(Uid(10), vosk::Unsigned128());
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "colour_primaries"), "BT.709");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "colour_primaries_Source"), "Container / Stream");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "colour_primaries_Original"), "");
    }
    {
        Finish_Bench bench;
        Mxf_Descriptor& descriptor = bench.Add_Descriptor(10, StreamKind::Video, 2);
        Prepare_Video(bench, descriptor, {{"colour_primaries", u"BT.601 PAL"}, {"ColorSpace", u"XYZ"}});
        // The sides differ, so the container's BT.709 takes the main field and the stream's BT.601
        // PAL moves to the _Original field, each with its source beside it.
        descriptor.Infos["colour_primaries"] = u"BT.709";
        // ColorSpace does not follow the rule of the colour description: the value the stream
        // already has stays, and the descriptor's RGB leaves no trace, not even as an original.
        descriptor.Infos["ColorSpace"] = u"RGB";
        bench.Parser.Finish_Descriptor(Uid(10), vosk::Unsigned128());
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "colour_primaries"), "BT.709");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "colour_primaries_Source"), "Container");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "colour_primaries_Original"), "BT.601 PAL");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "colour_primaries_Original_Source"), "Stream");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "ColorSpace"), "XYZ");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "ColorSpace_Original"), "");
    }
}

TEST(MxfFinishDescriptors, ChromaSubsamplingFollowsTheTwoFactors) {
    struct Case {
        std::uint32_t Horizontal;
        std::uint32_t Vertical;
        const char16_t* Result;
    };
    // The horizontal factor is looked at first. For 1, 2 and 4 a vertical factor without a
    // matching name empties the value, as with 2 and 3. An unknown horizontal factor such as 3
    // leaves the earlier value alone, hence "before" in the last row.
    const Case cases[] = {
        {1, 1, u"4:4:4"}, {2, 1, u"4:2:2"}, {2, 2, u"4:2:0"}, {4, 1, u"4:1:1"},
        {2, 3, u""},      {1, 2, u""},      {4, 2, u""},      {3, 1, u"before"},
    };
    for (const Case& c : cases) {
        File_Mxf parser;
        Mxf_Descriptor descriptor;
        // The value set beforehand makes the two outcomes distinguishable: an emptied value reads
        // "", an untouched one still reads "before".
        descriptor.Infos["ChromaSubsampling"] = u"before";
        descriptor.HorizontalSubsampling = c.Horizontal;
        descriptor.VerticalSubsampling = c.Vertical;
        parser.Set_Chroma_Subsampling(descriptor);
        EXPECT_EQ(descriptor.Infos["ChromaSubsampling"], vosk::WideString(c.Result)) << c.Horizontal << c.Vertical;
    }
    // One factor alone changes nothing.
    File_Mxf parser;
    Mxf_Descriptor descriptor;
    descriptor.HorizontalSubsampling = 2;
    parser.Set_Chroma_Subsampling(descriptor);
    // The key is counted and not read by index, because indexing a map would create the very entry
    // whose absence is checked.
    EXPECT_EQ(descriptor.Infos.count("ChromaSubsampling"), 0u);

    // An empty value stays out of the stream.
    Finish_Bench bench;
    Mxf_Descriptor& placed = bench.Add_Descriptor(10, StreamKind::Video, 2);
    Prepare_Video(bench, placed, {});
    // The factors 2 and 3 have no name, so Set_Chroma_Subsampling leaves an empty text in the
    // descriptor, which Finish_Descriptor then meets when it copies the values to the stream.
    placed.HorizontalSubsampling = 2;
    placed.VerticalSubsampling = 3;
    bench.Parser.Set_Chroma_Subsampling(placed);
    bench.Parser.Finish_Descriptor(Uid(10), vosk::Unsigned128());
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "ChromaSubsampling"), "");
}

TEST(MxfFinishDescriptors, TrackNameGoesBeforeTheStreamTitleAndTrackIdBeforeItsId) {
    Finish_Bench bench;
    File_Unknown& essence_parser = bench.Add_Essence(0x16010101, 3, {StreamKind::Audio});
    essence_parser.Fill_Field_By_Name(StreamKind::Audio, 0, "Title", u"Commentary");
    // The track name and the title of the essence's own stream are joined with " - " in that
    // order. If only one of them exists, it stands without the separator, as the DV test shows
    // with "Camera".
    bench.Add_Track(1, 3, 0x16010101).TrackName = u"Main";
    bench.Parser.Finish_Essence(0x16010101, Uid(1));
    ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Audio), 1u);
    EXPECT_EQ(bench.Field(StreamKind::Audio, 0, "Title"), "Main - Commentary");
    EXPECT_EQ(bench.Field(StreamKind::Audio, 0, "ID"), "3");
    EXPECT_EQ(bench.Parser.Finished_Essences.count(0x16010101), 1u);

    // A track without TrackID: the track number in decimal, and in hexadecimal as ID/String.
    Finish_Bench untracked;
    // No track is stored under Uid(1) in this bench either, so Finish_Essence has to cope with a
    // track UID that leads nowhere. The ID is then 0x16010101 written in decimal, 369164545, and
    // there is no title.
    untracked.Add_Essence(0x16010101, 0xFFFFFFFF, {StreamKind::Audio});
    untracked.Parser.Finish_Essence(0x16010101, Uid(1));
    EXPECT_EQ(untracked.Field(StreamKind::Audio, 0, "ID"), std::to_string(0x16010101));
    EXPECT_EQ(untracked.Field(StreamKind::Audio, 0, "ID/String"), "16010101");
    EXPECT_EQ(untracked.Field(StreamKind::Audio, 0, "Title"), "");
}

// What the container adds to an essence's stream: the spoken language of the DMS-1 production frameworks whose DM
// segments list the track (the last one wins; a segment of another track or a framework without a language gives
// none), the delay of the first System Scheme 1 time code (at first counted to 100 frames, then at the stream's frame
// rate), and the size of an essence that covers the file, scaled to the frames a partial analysis covers.
TEST(MxfFinishDescriptors, LanguageSystemSchemeDelayAndEssenceSize) {
    struct Case {
        std::uint64_t Range_Start, Range_End;
        const char* Stream_Size;
    };
    // The component lasts 5 frames and the essence has 720000 bytes, so a frame takes 144000. The
    // range from 1 to 3 covers two frames, giving 288000. An open end and an end of 100, past the
    // last frame, both give the full size.
    for (const Case& c : {Case{0, No_Value, "720000"}, Case{1, 3, "288000"}, Case{0, 100, "720000"}}) {
        SCOPED_TRACE(c.Stream_Size);
        Finish_Bench bench;
        bench.Add_Essence(0x15010501, 2, {StreamKind::Video})
            .Fill_Field_By_Name(StreamKind::Video, 0, "FrameRate", u"25.000");
        bench.Add_Track(1, 2, 0x15010501).EditRate = 25;
        bench.Parser.Components[Uid(2)].Duration = 5;
        bench.Parser.Essences[0x15010501].Clip_Size = 720000;
        // Links a DM segment to a framework and to the tracks it describes. The language itself is
        // not in the segment but is stored under the framework's UID, so both entries are needed
        // for a track to get one.
        const auto segment = [&](std::uint64_t uid, std::uint64_t framework, std::vector<std::uint32_t> tracks) {
            orbicle::Mxf_DMSegment& made = bench.Parser.DMSegments[Uid(uid)];
            made.DMFramework = Uid(framework);
            made.TrackIDs = std::move(tracks);
        };
        // For track 2 these give "fra" from the first segment and "ita" from the third, which
        // wins. The second is for track 3, and the fourth points to framework 63, which has no
        // language and must not erase the one found. The result is reported as the two-letter code
        // "it".
        segment(50, 60, {2});
        segment(51, 61, {3});
        segment(52, 62, {1, 2});
        segment(53, 63, {2});
        bench.Parser.SpokenLanguage_Texts[Uid(60)] = u"fra";
        bench.Parser.SpokenLanguage_Texts[Uid(61)] = u"deu";
        bench.Parser.SpokenLanguage_Texts[Uid(62)] = u"ita";
        // The time code 10:00:00:05 is 36,000,000 ms plus 5 frames. At the stream's 25 frames per
        // second those take 200 ms, so 36000200 is expected; counted to 100 frames they would give
        // only 50 ms.
        bench.Parser.SystemScheme1_Timecodes[0x0100] = {
            vosk::Smpte_Timecode::Construct_From_Fields(10, 0, 0, 5, 99, 0)};
        bench.Config.Edit_Range_Start = c.Range_Start;
        bench.Config.Edit_Range_End = c.Range_End;
        bench.Parser.Finish_Essence(0x15010501, Uid(1));
        ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Language"), "it");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Delay_SystemScheme1"), "36000200");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "StreamSize"), c.Stream_Size);
    }
    {
        // With a second stream in the file the essence's size says nothing of this one's.
        Finish_Bench bench;
        // This stream exists before the essence is finished, so the Video stream is not alone in
        // the file when its size is decided. The bench also has no DM segment and no time code, so
        // language and delay stay empty.
        bench.Parser.Create_Stream(StreamKind::Audio);
        bench.Add_Essence(0x15010501, 2, {StreamKind::Video});
        bench.Add_Track(1, 2, 0x15010501);
        bench.Parser.Essences[0x15010501].Clip_Size = 720000;
        bench.Parser.Finish_Essence(0x15010501, Uid(1));
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "StreamSize"), "");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Language"), "");
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Delay_SystemScheme1"), "");
    }
}

TEST(MxfFinishDescriptors, EssenceWithoutAKindFillsNothingAndStaysUnfinished) {
    Finish_Bench bench;
    // The essence has its one parser, so it is the missing kind that stops the finishing, not a
    // missing parser. The track name must not cause a stream to be created either.
    bench.Add_Essence(0x17010101, 4, {});
    bench.Add_Track(1, 4, 0x17010101).TrackName = u"Data";
    bench.Parser.Finish_Essence(0x17010101, Uid(1));
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other})
        EXPECT_EQ(bench.Parser.Count_Streams(kind), 0u);
    EXPECT_EQ(bench.Parser.Last_Stream_Kind, StreamKind::None);
    EXPECT_EQ(bench.Parser.Finished_Essences.count(0x17010101), 0u);

    // A missing essence, or one left with two candidate parsers, is not finished either.
    bench.Parser.Finish_Essence(0x17010102, Uid(1));
    bench.Add_Essence(0x16010101, 5, {StreamKind::Audio});
    // With two parsers left it is undecided which one describes the essence, so no Audio stream
    // may be taken from either, although the first one has a stream to give.
    bench.Parser.Essences[0x16010101].Parsers.push_back(std::make_unique<File_Unknown>());
    bench.Parser.Finish_Essence(0x16010101, Uid(1));
    EXPECT_EQ(bench.Parser.Count_Streams(StreamKind::Audio), 0u);
    EXPECT_TRUE(bench.Parser.Finished_Essences.empty());
}

TEST(MxfFinishDescriptors, DescriptorsThatReachEachOtherAreFinishedOnce) {
    const vosk::Unsigned128 none;
    {
        // A multiple descriptor listing itself.
        Finish_Bench bench;
        Mxf_Descriptor& multiple = bench.Add_Descriptor(10, StreamKind::None, 0xFFFFFFFF);
        multiple.Type = 1;
        // The descriptor names itself twice. Following the list blindly would never end, so a
        // descriptor has to be known as visited before its sub-descriptors are followed.
        multiple.SubDescriptors = {Uid(10), Uid(10)};
        bench.Parser.Finish_Descriptor(Uid(10), none);
        EXPECT_EQ(bench.Parser.Finished_Descriptors.size(), 1u);
    }
    {
        // Two descriptors of different tracks listing each other, and a third sharing the first one's track.
        Finish_Bench bench;
        // The links form loops: 10 leads to 11, 11 leads back to 10 and on to 12, and 12 leads to
        // both. Starting from 10, the three are still finished once each.
        bench.Add_Descriptor(10, StreamKind::Video, 1).SubDescriptors = {Uid(11)};
        bench.Add_Descriptor(11, StreamKind::Audio, 2).SubDescriptors = {Uid(10), Uid(12)};
        bench.Add_Descriptor(12, StreamKind::Video, 1).SubDescriptors = {Uid(10), Uid(11)};
        bench.Parser.Finish_Descriptor(Uid(10), none);
        EXPECT_EQ(bench.Parser.Finished_Descriptors.size(), 3u);
        // The depth must return to zero on every way out of the recursion, early returns included.
        // A level left behind would make later, unrelated descriptors reach the nesting bound too
        // soon.
        EXPECT_EQ(bench.Parser.Descriptor_Depth, 0u);
        // A second call does nothing more.
        const std::uint64_t video = bench.Parser.Count_Streams(StreamKind::Video);
        bench.Parser.Finish_Descriptor(Uid(11), none);
        EXPECT_EQ(bench.Parser.Count_Streams(StreamKind::Video), video);
    }
    {
        // A long chain stops at the nesting bound, reported once.
        Finish_Bench bench;
        // Builds 40 descriptors, 100 to 139, each on a track of its own and each listing the next.
        // The last one lists 140, which does not exist.
        for (std::uint64_t i = 0; i < 40; ++i)
            bench.Add_Descriptor(100 + i, StreamKind::Other, static_cast<std::uint32_t>(i + 1)).SubDescriptors = {
                Uid(101 + i)};
        bench.Parser.Finish_Descriptor(Uid(100), none);
        EXPECT_EQ(bench.Parser.Descriptor_Depth, 0u);
        EXPECT_TRUE(bench.Parser.Too_Deep_Descriptors_Reported);
        // An upper limit and not an exact count: what matters is that the recursion stopped far
        // short of the 40 descriptors in the chain.
        EXPECT_LE(bench.Parser.Finished_Descriptors.size(), 17u);
    }
}

TEST(MxfFinishDescriptors, ChannelGroupingShiftsLaterSoundPositionsWithoutGoingBelowZero) {
    Finish_Bench bench;
    // Two Audio streams with the IDs 1 and 2 are already in the container, standing for the tracks
    // that the grouping will join.
    for (int i = 0; i < 2; ++i) {
        bench.Parser.Create_Stream(StreamKind::Audio);
        bench.Parser.Fill_Field_By_Name_UInt32(StreamKind::Audio, static_cast<std::uint64_t>(i), "ID", i + 1);
    }
    bench.Add_Essence(0x16010101, 1, {StreamKind::Audio}).Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"PCM");
    bench.Parser.Essences[0x16010101].StreamPos = 1;
    // The grouping parser has a single stream: later positions move back by one.
    File_Unknown& grouping = bench.Add_Essence(0x16010102, 2, {StreamKind::Audio});
    grouping.Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ChannelGrouping");
    grouping.Fill_Field_By_Name(StreamKind::Audio, 0, "ID", u"1");
    bench.Parser.Essences[0x16010102].StreamPos = 2;
    bench.Add_Essence(0x16010103, 3, {StreamKind::Audio});
    // A position of 0 is the edge case: moving it back by one must leave it at 0 instead of going
    // negative.
    bench.Parser.Essences[0x16010103].StreamPos = 0;
    bench.Add_Essence(0x16010104, 4, {StreamKind::Audio});
    bench.Parser.Essences[0x16010104].StreamPos = 4;

    // Only the grouping essence is finished, yet the positions of the others change with it. The
    // position 4 becomes 3, since two streams became one, while 0 stays 0.
    bench.Parser.Finish_Essence(0x16010102, Uid(1));
    EXPECT_EQ(bench.Parser.Essences[0x16010102].StreamPos, 0);
    EXPECT_EQ(bench.Parser.Essences[0x16010103].StreamPos, 0);
    EXPECT_EQ(bench.Parser.Essences[0x16010104].StreamPos, 3);
    EXPECT_EQ(bench.Parser.Essences[0x16010101].StreamPos, 1); // before the grouped track: not moved
    // The joined stream is searched by its ID, so the test does not depend on its position. The ID
    // "1 / 2-1" is the ID of the first track, then the second track's ID 2 followed by the
    // grouping parser's own stream ID 1.
    bool joined = false;
    for (std::uint64_t position = 0; position < bench.Parser.Count_Streams(StreamKind::Audio); ++position)
        if (bench.Field(StreamKind::Audio, position, "ID") == "1 / 2-1") joined = true;
    EXPECT_TRUE(joined);
}

TEST(MxfFinishDescriptors, DvEssenceGivesTheVideoAndOneSoundStreamPerChannelPairNamedAfterIt) {
    const std::vector<std::string> frames = mxf_test::Dv_Frames("ffmpeg-pal-3.dv", 3, mxf_test::Pal_Frame);
    Finish_Bench bench(true);
    auto dv = std::make_unique<orbicle::File_DvDif>();
    orbicle::File_DvDif& made = *dv;
    // Must be set before the first frame is fed. The parser is also started as a sub-parser first,
    // because Feed_Sub_Parser works on a parser that is already attached to the container.
    made.Blocks_Are_Whole = true;
    bench.Parser.Start_Sub_Parser(dv.get());
    for (const std::string& frame : frames)
        bench.Parser.Feed_Sub_Parser(&made, reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
    orbicle::Mxf_Essence& essence = bench.Parser.Essences[0x18010201];
    essence.StreamKind = StreamKind::Video;
    essence.StreamPos = 1;
    essence.TrackID = 2;
    // The parser changes owner here but not its address, so the reference taken above can still be
    // used to compare its streams with those of the container.
    essence.Parsers.push_back(std::move(dv));
    bench.Add_Track(1, 2, 0x18010201).TrackName = u"Camera";

    bench.Parser.Finish_Essence(0x18010201, Uid(1));
    ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Video), 1u);
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Format"), "DV");
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "ID"), "2");
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Title"), "Camera");
    const std::uint64_t audio = bench.Parser.Count_Streams(StreamKind::Audio);
    ASSERT_EQ(audio, made.Count_Streams(StreamKind::Audio));
    // Without this check a DV parser that found no sound would pass, because the loop below would
    // have nothing to compare.
    ASSERT_NE(audio, 0u);
    for (std::uint64_t position = 0; position < audio; ++position) {
        // Searching backwards from position 0 can only match at the very start, so this tests that
        // the text begins with "DV".
        EXPECT_EQ(bench.Field(StreamKind::Audio, position, "MuxingMode").rfind("DV", 0), 0u);
        EXPECT_EQ(bench.Field(StreamKind::Audio, position, "ID"),
                  "2-" + made.Query_Field_By_Name(StreamKind::Audio, position, "ID").Encode_Utf8());
        EXPECT_EQ(bench.Field(StreamKind::Audio, position, "Title"), "Camera");
        // The sound lies inside the DV frames, whose bytes are counted with the video, so the
        // stream adds no encoded size of its own.
        EXPECT_EQ(bench.Field(StreamKind::Audio, position, "StreamSize_Encoded"), "0");
    }
    // Creating the sound streams moves the last stream on, so it has to be set back to the picture
    // afterwards. Otherwise values filled next for the track would land on its last sound stream.
    EXPECT_EQ(bench.Parser.Last_Stream_Kind, StreamKind::Video);
    EXPECT_EQ(bench.Parser.Last_Stream_Position, 0u);
    EXPECT_EQ(bench.Field(StreamKind::General, 0, "Recorded_Date"),
              made.Query_Field_By_Name(StreamKind::General, 0, "Recorded_Date").Encode_Utf8());

    // Finished once: a second call adds nothing.
    bench.Parser.Finish_Essence(0x18010201, Uid(1));
    EXPECT_EQ(bench.Parser.Count_Streams(StreamKind::Video), 1u);
}

TEST(MxfFinishDescriptors, SubDescriptorsOfTheTrackAddTheirValuesAndThoseRepeatingItsLinkGiveWay) {
    Finish_Bench bench;
    Mxf_Descriptor& picture = bench.Add_Descriptor(20, StreamKind::Video, 2);
    Prepare_Video(bench, picture, {{"ColorSpace", u"RGB"}, {"Format_Profile", u"Main"}});
    picture.SubDescriptors = {Uid(5), Uid(6)};
    // Repeats the picture descriptor's LinkedTrackID: skipped, and not what a lookup by TrackID finds.
    Mxf_Descriptor& repeating = bench.Add_Descriptor(5, StreamKind::None, 2);
    repeating.Infos["Format_Level"] = u"4.1";
    // No LinkedTrackID: its values join the stream.
    Mxf_Descriptor& own = bench.Add_Descriptor(6, StreamKind::None, 0xFFFFFFFF);
    // Four components do not fit the three of RGB, so together with the stream's ColorSpace this
    // value leads to "RGBA" below.
    own.Infos["ComponentCount"] = u"4";
    // The AVC sub-descriptor's numbers become the profile text (constraint_set3 with High 4:2:2: Intra).
    own.Infos["Temp_AVC_Profile"] = u"122";
    own.Infos["Temp_AVC_Level"] = u"41";
    own.Infos["Temp_AVC_constraint_set"] = u"16";
    // A sub-descriptor gives way when a descriptor that lists it has the same LinkedTrackID. The
    // picture descriptor is not listed by another one, and the last one has no link that could
    // repeat its parent's.
    EXPECT_TRUE(bench.Parser.Is_Shadowed_SubDescriptor(repeating));
    EXPECT_FALSE(bench.Parser.Is_Shadowed_SubDescriptor(picture));
    EXPECT_FALSE(bench.Parser.Is_Shadowed_SubDescriptor(own));

    bench.Parser.Finish_Descriptor(Uid(20), vosk::Unsigned128());
    // The repeating descriptor is not marked as finished, and its level of 4.1 does not reach the
    // stream.
    EXPECT_EQ(bench.Parser.Finished_Descriptors.count(Uid(5)), 0u);
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Format_Level"), "");
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "ColorSpace"), "RGBA");
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Format_Profile"), "High 4:2:2 Intra@L4.1");
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Format_Profile_Original"), "Main");
    // The Temp_ values are only input for the profile text and must not be left on the stream once
    // it is built.
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Temp_AVC_Level"), "");
    EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Temp_AVC_Profile"), "");

    // Alone with its LinkedTrackID, a sub-descriptor is found.
    bench.Parser.Descriptors.erase(Uid(20));
    // The new parent is on track 3 while the sub-descriptor still links to track 2. Being listed
    // is therefore not enough to be shadowed; the two links must be equal.
    bench.Add_Descriptor(21, StreamKind::Video, 3).SubDescriptors = {Uid(5)};
    EXPECT_FALSE(bench.Parser.Is_Shadowed_SubDescriptor(repeating));
}

// The JPEG 2000 sub-descriptor's capabilities name the profile; a different one from the codestream is kept beside.
TEST(MxfFinishDescriptors, Jpeg2000CapabilitiesNameTheProfile) {
    // The profile comes out the same in the three rows, because the sub-descriptor decides it.
    // Format_Profile_FromStream is filled only if the codestream named a profile and it differs,
    // so an empty or equal one leaves it empty.
    const struct {
        const char16_t* From_Codestream;
        const char* Profile;
        const char* From_Stream;
    } cases[] = {
        {u"", "D-Cinema 2k", ""},
        {u"D-Cinema 2k", "D-Cinema 2k", ""},
        {u"No restrictions", "D-Cinema 2k", "No restrictions"},
    };
    for (const auto& c : cases) {
        Finish_Bench bench;
        Mxf_Descriptor& picture = bench.Add_Descriptor(20, StreamKind::Video, 2);
        Prepare_Video(bench, picture, {{"Format", u"JPEG 2000"}, {"Format_Profile", c.From_Codestream}});
        picture.SubDescriptors = {Uid(6)};
        // The value 3 is the capability number of the D-Cinema 2k profile. The sub-descriptor has
        // no LinkedTrackID, so it is not shadowed and its value reaches the picture's stream.
        bench.Add_Descriptor(6, StreamKind::None, 0xFFFFFFFF).Jpeg2000_Rsiz = 3;
        bench.Parser.Finish_Descriptor(Uid(20), vosk::Unsigned128());
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Format_Profile"), c.Profile);
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "Format_Profile_FromStream"), c.From_Stream);
    }
}

TEST(MxfFinishDescriptors, SubDescriptorsItemFillsTheListOfTheDescriptorKind) {
    const klv_writer::Key key{0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x09,
                              0x06, 0x01, 0x01, 0x04, 0x06, 0x10, 0x00, 0x00};
    // Writes the batch header, a count and an item length of 4 bytes each with the high byte
    // first, and then the items. The header is independent of the number of items written, so that
    // it can contradict them.
    const auto batch = [](std::uint32_t count, std::uint32_t length, std::size_t items) {
        std::string value;
        for (const std::uint32_t word : {count, length})
            for (int shift = 24; shift >= 0; shift -= 8)
                value += static_cast<char>(word >> shift);
        for (std::size_t i = 0; i < items; ++i) {
            std::string item(16, '\0');
            // The last byte of an item holds its number from 1 on, so the order of the items can
            // be checked after reading.
            item[15] = static_cast<char>(i + 1);
            value += item;
        }
        return value;
    };
    struct Case {
        std::uint32_t Type;
        std::uint32_t Count;
        std::uint32_t Length;
        std::size_t Items;
        std::size_t Expected;
    };
    // The first two rows are well formed, once for each kind of list. An item length of 12 is
    // refused because a reference takes 16 bytes. A count of 3 needs 48 bytes where 32 are
    // present, and then no item is taken, not even the two that are complete. The last row is a
    // valid empty batch.
    const Case cases[] = {
        {0, 2, 16, 2, 2}, {1, 2, 16, 2, 2}, {0, 2, 12, 2, 0}, {0, 3, 16, 2, 0}, {0, 0, 16, 0, 0},
    };
    for (const Case& c : cases) {
        File_Mxf parser;
        // The item is stored in the descriptor named by the current instance UID, so it must be
        // the same UID as that of the record prepared below.
        parser.Current_InstanceUID = Uid(7);
        Mxf_Descriptor& descriptor = parser.Descriptors[Uid(7)];
        descriptor.Type = c.Type;
        // An entry set beforehand shows that reading replaces the list: a plain descriptor ends
        // with 2 items and not 3, and with 0 when the batch is refused. For a multiple descriptor
        // this entry has to survive, since the items go to its other list.
        descriptor.SubDescriptors = {Uid(99)};
        const std::string value = batch(c.Count, c.Length, c.Items);
        mxf_test::Place_Element(parser, key, value, 0);
        parser.Read_SubDescriptors_Array();
        const auto& filled = c.Type == 1 ? descriptor.Multiple_SubDescriptors : descriptor.SubDescriptors;
        // Stops the test on a wrong size, because the second item is accessed by index right
        // after.
        ASSERT_EQ(filled.size(), c.Expected) << c.Count << " " << c.Length;
        if (c.Expected != 0) {
            EXPECT_EQ(filled[1].Low & 0xFF, 2u);
        }
        // A multiple descriptor keeps its file descriptors.
        if (c.Type == 1) {
            EXPECT_EQ(descriptor.SubDescriptors.size(), 1u);
        }
    }
}

TEST(MxfFinishDescriptors, DurationItemSetsTheComponentUnlessAllOnes) {
    const klv_writer::Key key{0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                              0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0F, 0x00};
    // All 64 bits set marks an unknown duration. Taken as a signed number it would be -1, which
    // must not pass for a length.
    for (const std::uint64_t duration : {std::uint64_t(120), ~std::uint64_t(0)}) {
        File_Mxf parser;
        parser.Current_InstanceUID = Uid(8);
        std::string value;
        for (int shift = 56; shift >= 0; shift -= 8)
            value += static_cast<char>(duration >> shift);
        mxf_test::Place_Element(parser, key, value, 0);
        // The local tag tells Parse_StructuralComponent_Tags which item the element holds, so it
        // is set before the call; 0x0202 is the duration.
        parser.Current_Local_Tag = 0x0202;
        parser.Parse_StructuralComponent_Tags();
        // The 8 bytes are consumed in both cases. A value that is ignored but not read past would
        // leave the following item to be read from the wrong place.
        EXPECT_EQ(parser.Element_Read_Offset, 8u);
        const auto found = parser.Components.find(Uid(8));
        if (duration == 120) {
            ASSERT_NE(found, parser.Components.end());
            EXPECT_EQ(found->second.Duration, 120);
        } else {
            // Both outcomes mean that no duration is known: no component was created, or it was
            // created and still has -1.
            EXPECT_TRUE(found == parser.Components.end() || found->second.Duration == -1);
        }
    }
}

// A frame-wrapped video essence has the size of its elements' values when every element of the track was
// counted, whether its value was parsed or skipped by a jump (the quick parse skips the values once its parser is
// filled): the lengths are known either way. Fewer elements than the track holds give no size.
TEST(MxfFinishDescriptors, FrameWrappedVideoSizeFromEveryElementCountedPastAJump) {
    // The container duration is 100 frames, so with 100 elements counted the sum of 12288628 bytes
    // is complete. With 99 the same sum lacks a frame, and the size is left out instead of being
    // scaled up.
    for (const std::uint64_t counted : {std::uint64_t(100), std::uint64_t(99)}) {
        Finish_Bench bench;
        bench.Add_Essence(0x15010501, 2);
        orbicle::Mxf_Essence& essence = bench.Parser.Essences[0x15010501];
        essence.Element_Bytes = 12288628;
        essence.Element_Bytes_Count = counted;
        essence.Element_Total = counted;
        bench.Add_Track(1, 2, 0x15010501);
        Mxf_Descriptor& descriptor = bench.Add_Descriptor(10, StreamKind::Video, 2);
        descriptor.ContainerDuration = 100;
        descriptor.Infos["Format_Settings_Wrapping"] = u"Frame";
        // Marks the file as read with a jump. The jump alone must not discard the size, since the
        // element count shows whether the sum is complete.
        bench.Parser.Jumped_Forward = true;
        // Finish_Track leads to both the essence and the descriptor of the track, so neither is
        // finished separately here. The essence has to give the stream before the descriptor's
        // wrapping and duration can be of use.
        bench.Parser.Finish_Track(Uid(1));
        ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(bench.Field(StreamKind::Video, 0, "StreamSize"), counted == 100 ? "12288628" : "") << counted;
    }
}

// A descriptor's declared rate of a variable-rate stream whose essence was not measured (read in part) is its
// maximum when the file cannot hold that much on average (12 MB in 4 s leave 24 Mb/s), its nominal rate below
// what the file holds (ffmpeg's default target of 200 kb/s), and never the stream's rate; a constant-rate
// stream's declared rate stands.
TEST(MxfFinishDescriptors, DeclaredRateOfAVariableStreamReadInPartIsNoRate) {
    struct Case {
        const char16_t* Mode;
        const char16_t* Declared;
        const char* Bit_Rate;
        const char* Maximum;
        const char* Nominal;
    };
    // The file has 12,000,000 bytes for 4 s, that is 24,000,000 bits per second. The declared
    // 50,000,000 is above that and can only be a maximum; 200,000 is below and becomes the nominal
    // rate. The last row has the high rate again, but with a constant mode it stays as it is.
    const Case cases[] = {
        {u"VBR", u"50000000", "", "50000000", ""},
        {u"VBR", u"200000", "", "", "200000"},
        {u"CBR", u"50000000", "50000000", "", ""},
    };
    for (const Case& c : cases) {
        Finish_Bench bench;
        bench.Parser.Open_Input(12000000);
        const std::uint64_t video = bench.Parser.Create_Stream(StreamKind::Video);
        bench.Parser.Fill_Field_By_Name(StreamKind::Video, video, "Format", u"MPEG Video");
        bench.Parser.Fill_Field_By_Name(StreamKind::Video, video, "BitRate_Mode", c.Mode);
        bench.Parser.Fill_Field_By_Name(StreamKind::Video, video, "Duration", u"4000");
        bench.Parser.Fill_Field_By_Name(StreamKind::Video, video, "BitRate", c.Declared);
        // The rate is put on the stream and also listed here with the stream's position, which
        // marks it as declared by a descriptor rather than measured. Both must be in place before
        // Conclude_Streams.
        bench.Parser.Declared_Video_BitRates.emplace_back(video, c.Declared);
        bench.Parser.Conclude_Streams();
        const std::string declared = vosk::WideString(c.Declared).Encode_Utf8();
        EXPECT_EQ(bench.Field(StreamKind::Video, video, "BitRate"), c.Bit_Rate) << declared;
        EXPECT_EQ(bench.Field(StreamKind::Video, video, "BitRate_Maximum"), c.Maximum) << declared;
        EXPECT_EQ(bench.Field(StreamKind::Video, video, "BitRate_Nominal"), c.Nominal) << declared;
        // No size from the declared rate either: the completion derives it from the estimate.
        if (vosk::WideString(c.Mode) == u"VBR") {
            EXPECT_EQ(bench.Field(StreamKind::Video, video, "StreamSize"), "");
        }
    }
}

// Read in part, the video's elements took 75 % of the bytes read in order from the first essence element: the same
// share of the essence area (11 MB up to the footer) over 4 s is the stream's estimated rate,
// below the declared maximum and the file's own rate.
TEST(MxfFinishDescriptors, RateOfAVariableStreamReadInPartFromTheEssenceRead) {
    Finish_Bench bench;
    bench.Parser.Open_Input(12000000);
    orbicle::Mxf_Essence& essence = bench.Parser.Essences[0x15010501];
    essence.StreamKind = StreamKind::Video;
    // From offset 20000 to 1020000 a million bytes were read, and 750,000 of them belong to this
    // track, hence the 75 %. The essence area runs from 20000 to the footer at 11020000, which is
    // 11,000,000 bytes.
    essence.Sample_Bytes = 750000;
    essence.Sample_Count = 25;
    bench.Parser.First_Essence_TrackNumber = 0x15010501;
    bench.Parser.First_Essence_Offset = 20000;
    bench.Parser.Sample_End = 1020000;
    bench.Parser.First_Footer_Offset = 11020000;
    const std::uint64_t video = bench.Parser.Create_Stream(StreamKind::Video);
    bench.Parser.Fill_Field_By_Name(StreamKind::Video, video, "BitRate_Mode", u"VBR");
    bench.Parser.Fill_Field_By_Name(StreamKind::Video, video, "Duration", u"4000");
    bench.Parser.Fill_Field_By_Name(StreamKind::Video, video, "BitRate", u"50000000");
    bench.Parser.Declared_Video_BitRates.emplace_back(video, u"50000000");
    bench.Parser.Conclude_Streams();
    // 75 % of 11,000,000 bytes is 8,250,000 bytes, or 66,000,000 bits, and over 4 s that makes
    // 16,500,000 bits per second. The estimate takes the place of the declared rate, which moves
    // to the maximum.
    EXPECT_EQ(bench.Field(StreamKind::Video, video, "BitRate"), "16500000");
    EXPECT_EQ(bench.Field(StreamKind::Video, video, "BitRate_Maximum"), "50000000");
}

} // namespace

} // namespace mxf_finish_descriptors_test
