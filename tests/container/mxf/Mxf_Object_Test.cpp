// The parser object and its finishing: the delivery profiles the "mxfprofile" option asks for, the streams of a
// file without tracks imported from the essence parsers, the open candidates of a sound track, and the time code
// of the SDTI-CP system items.
#include "Mxf_Test_Support.h"

#include "parsers/archive/File_Unknown.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mxf_object_test {

namespace {

using orbicle::File_Mxf;
using orbicle::File_Unknown;
using orbicle::No_Value;
using orbicle::StreamKind;

// Sets the process-wide option for the parsers constructed while it lives.
class Profile_Option {
public:
    // The present value is stored before the new one is set; the other way round the destructor
    // would restore the test's own value. The setter answers with an error text, so an empty
    // answer means that the option was accepted.
    explicit Profile_Option(const char16_t* value) {
        orbicle::Global_Config& config = orbicle::Global_Config::Instance();
        Saved = config.Get_MxfProfile();
        EXPECT_EQ(config.Set_MxfProfile(value), "");
    }
    // The getter gives UTF-8 and the setter takes a wide string, so the saved value is decoded
    // first. Without this step the profile would leak into later tests of the same process.
    ~Profile_Option() {
        vosk::WideString saved;
        saved.Decode_Utf8(Saved);
        orbicle::Global_Config::Instance().Set_MxfProfile(saved);
    }
    // A copy would restore the option a second time, possibly in the middle of another test.
    Profile_Option(const Profile_Option&) = delete;
    Profile_Option& operator=(const Profile_Option&) = delete;

private:
    std::string Saved;
};

TEST(MxfObject, ProfileOptionSetsTheFlagsOfTheNamesBetweenCommas) {
    struct Case {
        const char16_t* Option;
        std::uint32_t Bits;
        bool Ard_Zdf;
        bool St2067_2;
    };
    // Names are compared whole: "ARD_ZDF" sets its own flag and no bit, while "ARD_ZDF_HDF-01a",
    // which begins with it, sets bit 0 and not the flag. The last row sets two bits whatever their
    // order in the list, 512 + 4 = 516.
    const Case cases[] = {
        {u"", 0, false, false},
        {u"ARD_ZDF_HDF-01a,SMPTE_ST_2067-2", 1, false, true},
        {u"ARD_ZDF", 0, true, false},
        {u"ARD_ZDF_XDF-02,ARD_ZDF_HDF-02a", 1u << 9 | 1u << 2, false, false},
    };
    for (const Case& c : cases) {
        // Must stand before the parser, which takes the profile while it is constructed. Both end
        // with each pass of the loop, so every case starts from the original option.
        const Profile_Option option(c.Option);
        const File_Mxf parser;
        EXPECT_EQ(parser.Profile_Bits, c.Bits) << vosk::WideString(c.Option).Encode_Utf8();
        EXPECT_EQ(parser.Profile_Ard_Zdf, c.Ard_Zdf);
        EXPECT_EQ(parser.Profile_St2067_2, c.St2067_2);
        EXPECT_FALSE(parser.Profile_St2067_204);
        EXPECT_FALSE(parser.Profile_St2067_5);
    }
}

// An accepted parser of a file of known size, ready for its finishing.
class Finish_Bench {
public:
    // The configuration is filled before it is attached. The size of 1000 bytes is what the
    // truncation test below measures its footer offset against.
    Finish_Bench() {
        Config.Set_File_ParseSpeed(0.5F);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(1000);
        Parser.Accept_Parser();
    }

    // A placeholder parser of the essence of a track number, with one stream of the kind and, when given, a
    // General "Title".
    File_Unknown& Add_Parser(std::uint32_t track_number, StreamKind kind, const char16_t* title = nullptr) {
        auto parser = std::make_unique<File_Unknown>();
        // The reference is taken before ownership moves into the essence. It stays valid
        // afterwards, since the pointer moves and not the parser, but just for as long as the
        // essence keeps that parser.
        File_Unknown& made = *parser;
        Parser.Start_Sub_Parser(parser.get());
        made.Accept_Parser();
        made.Create_Stream(kind);
        made.Fill_Field_By_Name(kind, 0, "Format", u"Test");
        if (title) made.Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
        // The first call for a track number creates the essence; a further call with the same
        // number adds another candidate to it.
        orbicle::Mxf_Essence& essence = Parser.Essences[track_number];
        essence.StreamKind = kind;
        essence.Parsers.push_back(std::move(parser));
        return made;
    }

    std::string General(const char* name) {
        return Parser.Query_Field_By_Name(StreamKind::General, 0, name).Encode_Utf8();
    }

    orbicle::Analysis_Config Config;
    File_Mxf Parser;
};

TEST(MxfFinish, FileWithoutTracksImportsTheEssenceStreamsAndTakesATitleOnlyWhenNoneIsSet) {
    {
        Finish_Bench bench;
        bench.Add_Parser(0x15010500, StreamKind::Video, u"First");
        bench.Add_Parser(0x16010100, StreamKind::Audio, u"Second");
        bench.Parser.Conclude_Streams();
        EXPECT_EQ(bench.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(bench.Parser.Count_Streams(StreamKind::Audio), 1u);
        // Both essence parsers carry a title. Once "First" is set, the second finds the field
        // filled and leaves it alone.
        EXPECT_EQ(bench.General("Title"), "First");
    }
    {
        Finish_Bench bench;
        bench.Parser.Fill_Field_By_Name(StreamKind::General, 0, "Title", u"Own");
        bench.Add_Parser(0x15010500, StreamKind::Video, u"Parser's");
        bench.Parser.Conclude_Streams();
        EXPECT_EQ(bench.General("Title"), "Own");
    }
}

TEST(MxfFinish, OpenSoundCandidatesKeepOnlyTheLast) {
    Finish_Bench bench;
    bench.Add_Parser(0x16010100, StreamKind::Audio);
    // The second call uses the same track number, so this essence has two candidates. Just the
    // reference to the last is kept, because the first parser does not survive the finishing.
    const File_Unknown& last = bench.Add_Parser(0x16010100, StreamKind::Audio);
    bench.Parser.Conclude_Streams();
    const orbicle::Mxf_Essence& essence = bench.Parser.Essences.at(0x16010100);
    ASSERT_EQ(essence.Parsers.size(), 1u);
    // Comparing addresses proves which candidate was kept; both have the same kind and format, so
    // their fields could not tell them apart.
    EXPECT_EQ(essence.Parsers.front().get(), &last);
    EXPECT_EQ(bench.Parser.Count_Streams(StreamKind::Audio), 1u);
}

TEST(MxfFinish, SdtiTimeCodeMakesOneOtherStreamUnlessOneIsThere) {
    // With present set, the stream made beforehand already names SDTI as its time code source, and
    // the finishing must not add a second one. Both passes therefore expect exactly one stream.
    for (const bool present : {false, true}) {
        Finish_Bench bench;
        bench.Parser.SDTI_TimeCode = vosk::Smpte_Timecode::Construct_From_Fields(10, 0, 0, 0, 24, 0);
        if (present) {
            bench.Parser.Create_Stream(StreamKind::Other);
            bench.Parser.Fill_Field_By_Name(StreamKind::Other, 0, "TimeCode_Source", u"SDTI");
        }
        bench.Parser.Conclude_Streams();
        ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Other), 1u) << present;
        if (!present) {
            EXPECT_EQ(bench.Parser.Query_Field_By_Name(StreamKind::Other, 0, "MuxingMode").Encode_Utf8(), "SDTI");
            EXPECT_EQ(bench.Parser.Query_Field_By_Name(StreamKind::Other, 0, "TimeCode_FirstFrame").Encode_Utf8(),
                      "10:00:00:00");
        }
    }
}

TEST(MxfFinish, NoFooterReadIsATruncationWithTheAnnouncedFooterAsExpectedSize) {
    Finish_Bench bench;
    orbicle::Mxf_Partition header;
    // The header announces a footer at 5000 in a file of 1000 bytes, and no footer partition is in
    // the list.
    header.FooterPartition = 5000;
    bench.Parser.Partitions.push_back(header);
    bench.Parser.Run_Finishing();
    EXPECT_EQ(bench.General("IsTruncated"), "Yes");
    // All fields are searched, so the check does not depend on the name of the field that holds
    // the message.
    EXPECT_NE(trelvox_test::All_Fields(bench.Parser).find("expected 5000"), std::string::npos)
        << trelvox_test::All_Fields(bench.Parser);
    EXPECT_EQ(bench.General("FooterSize"), "");
}

} // namespace

namespace {

// Tracks without TrackNumber items get the numbers of the essences of their descriptor's kind, each essence once,
// in track-number order.
TEST(MxfFinish, TracksWithoutTrackNumbersTakeTheEssencesOfTheirKind) {
    Finish_Bench bench;
    File_Mxf& mxf = bench.Parser;
    // Tracks get the keys 1 to 3 and descriptors 101 to 103. What joins them is LinkedTrackID and
    // not the key.
    const auto uid = [](std::uint64_t n) { return vosk::Unsigned128{n, 0}; };
    const std::pair<std::uint32_t, StreamKind> tracks[] = {
        {1, StreamKind::Video}, {2, StreamKind::Audio}, {3, StreamKind::Audio}};
    for (const auto& [id, kind] : tracks) {
        mxf.Tracks[uid(id)].TrackID = id;
        orbicle::Mxf_Descriptor& descriptor = mxf.Descriptors[uid(100 + id)];
        descriptor.LinkedTrackID = id;
        descriptor.StreamKind = kind;
    }
    // The video essence has the highest number although its track comes first, so handing out
    // numbers by position alone would give track 1 an audio essence. The two audio tracks take
    // 16010101h and 16010102h in that order, and neither number is used twice.
    mxf.Essences[0x16010101].StreamKind = StreamKind::Audio;
    mxf.Essences[0x16010102].StreamKind = StreamKind::Audio;
    mxf.Essences[0x18010201].StreamKind = StreamKind::Video;
    mxf.Conclude_Streams();
    EXPECT_EQ(mxf.Tracks.at(uid(1)).TrackNumber, 0x18010201u);
    EXPECT_EQ(mxf.Tracks.at(uid(2)).TrackNumber, 0x16010101u);
    EXPECT_EQ(mxf.Tracks.at(uid(3)).TrackNumber, 0x16010102u);
}

} // namespace

} // namespace mxf_object_test
