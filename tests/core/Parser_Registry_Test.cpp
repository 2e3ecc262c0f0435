#include "core/Parser_Registry.h"

#include "config/Analysis_Config.h"
#include "core/File__MultipleParsing.h"
#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"
#include "parsers/archive/File_Unknown.h"
#include "parsers/dv/File_DvDif.h"
#include "parsers/image/File_SphericalVideo.h"
#include "parsers/image/File_Xmp.h"
#include "parsers/text/File_Eia608.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace parser_registry_test {

using orbicle::Analysis_Config;
using orbicle::File__Analyze;
using orbicle::File__MultipleParsing;
using orbicle::File_Unknown;
using orbicle::Parser_Entry;
using orbicle::StreamKind;

namespace {

// What the test parsers saw, kept outside them since the prober destroys its candidates.
struct Candidate_Log {
    std::uint64_t Bytes_Fed = 0;
    int Feeds = 0;
    bool Destroyed = false;
};

// A candidate that decides after a given number of bytes: accepts, rejects, or (Undecided) only consumes.
class Test_Candidate : public File__Analyze {
public:
    enum class Verdict { Accept, Reject, Undecided };

    Test_Candidate(Candidate_Log& log, Verdict verdict, std::uint64_t decide_after = 0, const char* label = "Test")
        : Log(log), Decision(verdict), Decide_After(decide_after), Label(label) {}
    ~Test_Candidate() override { Log.Destroyed = true; }

    void Parse_Whole_Buffer() override {
        const std::uint64_t size = Buffer_Length - Buffer_Cursor;
        ++Log.Feeds;
        Log.Bytes_Fed += size;
        Element_Read_Offset = size;
        if (Log.Bytes_Fed < Decide_After || Is_Accepted()) return;
        if (Decision == Verdict::Accept) {
            Accept_Parser(Label);
            if (Jump_To_End && Source_Size != orbicle::No_Value) Goto_Offset = Source_Size;
        } else if (Decision == Verdict::Reject) {
            Reject_Parser();
        }
    }

    bool Jump_To_End = false;

private:
    Candidate_Log& Log;
    Verdict Decision;
    std::uint64_t Decide_After;
    const char* Label;
};

// The analysis side of a parser under test: configuration, trace text and stream tables.
struct Host {
    Analysis_Config Config;
    std::string Details;
    orbicle::Stream_Value_Lists Values;
    orbicle::Stream_Extra_Tables Extras;

    void Start(File__Analyze& parser, std::uint64_t total_size) {
        parser.Attach_Analysis(&Config, &Details, &Values, &Extras);
        parser.Open_Input(total_size);
    }
};

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t fill = 0x5A) {
    return std::vector<std::uint8_t>(count, fill);
}

const Parser_Entry* Find_Name(const char16_t* name) {
    for (const Parser_Entry& entry : orbicle::Get_Parser_Name_Table())
        if (vosk::WideString(name) == entry.Name) return &entry;
    return nullptr;
}

} // namespace

// ---- Tables ----

TEST(ParserRegistry, TablesKeepTheirFullOrderAndNames) {
    const auto trials = orbicle::Get_Trial_List();
    ASSERT_EQ(trials.size(), 136u);
    std::set<std::string> classes;
    for (const Parser_Entry& entry : trials)
        classes.insert(entry.Class_Name);
    EXPECT_EQ(classes.size(), 130u);
    EXPECT_STREQ(trials[9].Class_Name, "File_DvDif"); // nine others come first
    EXPECT_STREQ(trials.back().Class_Name, "File_Unknown");
    ASSERT_NE(trials.back().Factory, nullptr);
    // Transport streams: prefix 4 (trial 2), then without tables (3), plain (25, 26), suffix 16 (39, 40).
    EXPECT_STREQ(trials[1].Properties, "P");
    EXPECT_STREQ(trials[2].Properties, "P N");
    EXPECT_STREQ(trials[25].Properties, "N");
    EXPECT_STREQ(trials[39].Properties, "S N");

    EXPECT_EQ(orbicle::Get_Parser_Name_Table().size(), 134u);
    std::set<std::u16string> names;
    for (const Parser_Entry& entry : orbicle::Get_Parser_Name_Table())
        names.insert(entry.Name);
    EXPECT_EQ(names.size(), 134u);

    const auto probe = orbicle::Get_Probe_Candidate_List();
    ASSERT_EQ(probe.size(), 132u);
    EXPECT_STREQ(probe[1].Class_Name, "File_Adm");
    EXPECT_STREQ(probe[11].Class_Name, "File_DvDif");
    EXPECT_STREQ(probe[60].Properties, "ADIF");
    EXPECT_STREQ(probe[61].Properties, "ADTS");
    for (const Parser_Entry& entry : probe)
        EXPECT_STRNE(entry.Class_Name, "File_Unknown");
}

TEST(ParserRegistry, NamesMatchWholeAndWithTheirCase) {
    const Parser_Entry* dv = Find_Name(u"DvDif");
    ASSERT_NE(dv, nullptr);
    EXPECT_STREQ(dv->Class_Name, "File_DvDif");
    const std::unique_ptr<File__Analyze> created = orbicle::Create_Parser_By_Name(u"DvDif");
    EXPECT_NE(dynamic_cast<orbicle::File_DvDif*>(created.get()), nullptr);
    for (const char16_t* name : {u"CEA-608", u"EIA-608"})
        EXPECT_NE(dynamic_cast<orbicle::File_Eia608*>(orbicle::Create_Parser_By_Name(name).get()), nullptr);

    for (const char16_t* name : {u"dvdif", u"DvDif ", u"DVDIF", u"", u"ArriRaw", u"Aac", u"Adif", u"Unknown"})
        EXPECT_EQ(orbicle::Create_Parser_By_Name(name), nullptr) << vosk::WideString(name).Encode_Utf8();

    EXPECT_STREQ(Find_Name(u"Arri Raw")->Class_Name, "File_ArriRaw");
    EXPECT_STREQ(Find_Name(u"CEA-608")->Class_Name, "File_Eia608");
    EXPECT_STREQ(Find_Name(u"EIA-608")->Class_Name, "File_Eia608");
    EXPECT_STREQ(Find_Name(u"WebVTT")->Class_Name, "File_SubRip");
    EXPECT_STREQ(Find_Name(u"Bdav")->Properties, "P");
    EXPECT_STREQ(Find_Name(u"MpegTs")->Properties, "");
    EXPECT_STREQ(Find_Name(u"Adts")->Properties, "ADTS");
    EXPECT_EQ(Find_Name(u"Unknown"), nullptr);
}

// ---- Trials ----

TEST(ParserRegistry, TrialsEndWithThePlaceholderWhenNothingAccepts) {
    std::size_t built = 0;
    for (const Parser_Entry& entry : orbicle::Get_Trial_List())
        built += entry.Factory != nullptr;

    orbicle::Orbicle_Internal analysis;
    std::vector<const File__Analyze*> tried;
    const bool accepted = orbicle::Run_Parser_Trials(analysis, [&] {
        tried.push_back(analysis.Parser.get());
        return 0; // nothing can be read: every test fails
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(tried.size(), built);
    ASSERT_NE(dynamic_cast<File_Unknown*>(analysis.Parser.get()), nullptr);

    // The placeholder accepts what no other parser took; its answer is the result.
    tried.clear();
    EXPECT_TRUE(orbicle::Run_Parser_Trials(analysis, [&] {
        tried.push_back(analysis.Parser.get());
        return dynamic_cast<File_Unknown*>(analysis.Parser.get()) ? 1 : 0;
    }));
    EXPECT_EQ(tried.size(), built);
    EXPECT_NE(dynamic_cast<File_Unknown*>(analysis.Parser.get()), nullptr);
}

TEST(ParserRegistry, FirstAcceptingTrialEndsTheTrials) {
    orbicle::Orbicle_Internal analysis;
    int tests = 0;
    EXPECT_TRUE(orbicle::Run_Parser_Trials(analysis, [&] {
        ++tests;
        return 1;
    }));
    EXPECT_EQ(tests, 1);
    EXPECT_NE(analysis.Parser, nullptr);
}

// ---- XML trials ----

namespace {

// The parsers that read a whole XML document in their trial, each with the start of a document of its own.
struct Xml_Trial {
    const char16_t* Name; // the short name, or the class of those that have none
    std::string Own_Start;
};

std::unique_ptr<File__Analyze> Make_Xml_Trial(const Xml_Trial& trial) {
    if (vosk::WideString(trial.Name) == u"File_Xmp") return std::make_unique<orbicle::File_Xmp>();
    if (vosk::WideString(trial.Name) == u"File_SphericalVideo") return std::make_unique<orbicle::File_SphericalVideo>();
    return orbicle::Create_Parser_By_Name(trial.Name);
}

const std::vector<Xml_Trial>& Xml_Trials() {
    static const std::vector<Xml_Trial> trials = {
        {u"DashMpd", "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\">"},
        {u"Ism", "<smil xmlns=\"http://www.w3.org/2001/SMIL20/Language\">"},
        {u"HdsF4m", "<manifest xmlns=\"http://ns.adobe.com/f4m/1.0\">"},
        {u"DcpPkg", "<PackingList xmlns=\"http://www.smpte-ra.org/schemas/429-8/2007/PKL\">"},
        {u"DcpAm", "<am:AssetMap xmlns:am=\"http://www.smpte-ra.org/schemas/429-9/2007/AM\">"},
        {u"DcpCpl", "<CompositionPlaylist xmlns=\"http://www.smpte-ra.org/schemas/2067-3/2016\">"},
        {u"Dxw", "<indexFile xmlns=\"urn:digimetrics-xml-wrapper\">"},
        {u"ObXml", "<Orbicle xmlns=\"https://orvane.example/orbicle\">"},
        {u"DolbyVisionMetadata", "<DolbyLabsMDF version=\"2.0.5\">"},
        {u"P2_Clip", "<P2Main>"},
        {u"Xdcam_Clip", "<NonRealTimeMeta>"},
        {u"SequenceInfo", "<SEQUENCEINFO>"},
        {u"TTML", "<tt xmlns=\"http://www.w3.org/ns/ttml\">"},
        {u"File_Xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"},
        {u"File_SphericalVideo", "<rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"},
    };
    return trials;
}

// The first 64 KiB of a document of 1 MiB: a declaration, a comment, the root's start tag, then content.
std::string Xml_Start(const std::string& root_tag) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- written for a test -->\n" + root_tag + "\n";
    while (text.size() < 0x10000)
        text += "<item a=\"1\">text</item>\n";
    text.resize(0x10000);
    return text;
}

} // namespace

// A large XML document of another root is refused by every XML trial at its first buffer: the root is looked at
// before the document is held and parsed. A document of the trial's own root makes it wait for the whole file.
TEST(XmlTrials, RootDecidesAtTheFirstBuffer) {
    const std::string adm = Xml_Start("<audioFormatExtended version=\"ITU-R_BS.2076-2\">");
    for (const Xml_Trial& trial : Xml_Trials()) {
        SCOPED_TRACE(vosk::WideString(trial.Name).Encode_Utf8());
        for (const bool own : {false, true}) {
            const std::string bytes = own ? Xml_Start(trial.Own_Start) : adm;
            Host host;
            const std::unique_ptr<File__Analyze> parser = Make_Xml_Trial(trial);
            ASSERT_NE(parser, nullptr);
            host.Start(*parser, 0x100000);
            parser->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            EXPECT_EQ(parser->Is_Finished(), !own) << own;
            EXPECT_FALSE(parser->Is_Accepted());
        }
    }
}

// A root after a long prolog (a comment of 1.5 MiB) is still found, once the held bytes reach it.
TEST(XmlTrials, RootAfterALongPrologIsFound) {
    std::string manifest = "<?xml version=\"1.0\"?>\n<!--" + std::string(0x180000, 'c') + "-->\n";
    manifest += "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" mediaPresentationDuration=\"PT4S\"></MPD>\n";
    Host host;
    const std::unique_ptr<File__Analyze> parser = orbicle::Create_Parser_By_Name(u"DashMpd");
    host.Start(*parser, manifest.size());
    for (std::size_t at = 0; at < manifest.size() && !parser->Is_Finished(); at += 0x10000) {
        const std::size_t size = std::min<std::size_t>(0x10000, manifest.size() - at);
        parser->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(manifest.data()) + at, size);
    }
    EXPECT_TRUE(parser->Is_Accepted());
}

// The trials of one source share the look: the answer found on those bytes is taken again, not looked for anew.
TEST(XmlTrials, TrialsOfOneSourceShareTheLook) {
    const std::string adm = Xml_Start("<audioFormatExtended version=\"ITU-R_BS.2076-2\">");
    Host host;
    {
        const std::unique_ptr<File__Analyze> first = orbicle::Create_Parser_By_Name(u"Ism");
        host.Start(*first, 0x100000);
        first->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(adm.data()), adm.size());
        EXPECT_TRUE(first->Is_Finished());
    }
    ASSERT_FALSE(host.Config.Xml_Root_Source.empty());
    EXPECT_EQ(adm.compare(0, host.Config.Xml_Root_Source.size(), host.Config.Xml_Root_Source), 0);
    EXPECT_EQ(host.Config.Xml_Root_Found.Name, "audioFormatExtended");
    // What the next trial finds is the look kept: made to name a manifest's root, the next parser waits for the
    // whole manifest instead of refusing the bytes.
    host.Config.Xml_Root_Found.Name = "smil";
    const std::unique_ptr<File__Analyze> second = orbicle::Create_Parser_By_Name(u"Ism");
    host.Start(*second, 0x100000);
    second->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(adm.data()), adm.size());
    EXPECT_FALSE(second->Is_Finished());
}

// ---- Placeholder parser ----

TEST(FileUnknown, AcceptsBeforeAnyByteAndConsumesEverything) {
    Host host;
    File_Unknown parser;
    host.Start(parser, 1000);
    EXPECT_TRUE(parser.Is_Accepted());
    EXPECT_EQ(parser.Parser_Label, "Unknown");
    EXPECT_EQ(parser.Count_Streams(StreamKind::General), 1u);
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::General, 0, "Format"), u"");

    const auto data = Bytes(100);
    parser.Feed_Buffer(data.data(), data.size());
    // The rest of the input is skipped: the parser asks to go on at its end.
    EXPECT_EQ(parser.Goto_Offset == 1000 || parser.Is_Finished(), true);
    parser.Finalize_Input();
    EXPECT_TRUE(parser.Is_Finished());
    EXPECT_TRUE(parser.Is_Accepted());
}

TEST(FileUnknown, WithoutKnownSizeTheBufferIsConsumed) {
    Host host;
    File_Unknown parser;
    host.Start(parser, orbicle::No_Value);
    const auto data = Bytes(64);
    parser.Feed_Buffer(data.data(), data.size());
    EXPECT_EQ(parser.Bytes_Consumed_Total, 64u);
    EXPECT_EQ(parser.Goto_Offset, orbicle::No_Value);
}

// ---- Probe-all parser ----

TEST(ProbeAll, InputThatEveryCandidateRejectsEndsWithThePlaceholder) {
    Candidate_Log first, second;
    std::vector<std::unique_ptr<File__Analyze>> candidates;
    candidates.push_back(std::make_unique<Test_Candidate>(first, Test_Candidate::Verdict::Reject));
    candidates.push_back(std::make_unique<Test_Candidate>(second, Test_Candidate::Verdict::Reject));
    File__MultipleParsing prober(std::move(candidates));
    Host host;
    host.Start(prober, 4096);
    const auto data = Bytes(1024);
    prober.Feed_Buffer(data.data(), data.size());

    EXPECT_TRUE(first.Destroyed);
    EXPECT_TRUE(second.Destroyed);
    ASSERT_EQ(prober.Get_Candidate_Count(), 1u);
    EXPECT_NE(dynamic_cast<File_Unknown*>(prober.Get_Candidate(0)), nullptr);
    EXPECT_TRUE(prober.Is_Accepted());
    EXPECT_EQ(host.Values[0].size(), 1u); // the shared tables hold the General stream

    std::unique_ptr<File__Analyze> chosen = prober.Take_Chosen_Parser();
    EXPECT_NE(dynamic_cast<File_Unknown*>(chosen.get()), nullptr);
    EXPECT_EQ(prober.Get_Candidate_Count(), 0u);
}

TEST(ProbeAll, EveryBuiltCandidateRejectingGarbageEndsWithThePlaceholder) {
    File__MultipleParsing prober;
    Host host;
    const auto data = Bytes(200, 0x00);
    host.Start(prober, data.size()); // the buffer reaches the end: undecided candidates are ended too
    prober.Feed_Buffer(data.data(), data.size());
    ASSERT_EQ(prober.Get_Candidate_Count(), 1u);
    EXPECT_NE(dynamic_cast<File_Unknown*>(prober.Get_Candidate(0)), nullptr);
    EXPECT_TRUE(prober.Is_Accepted());
}

TEST(ProbeAll, ACandidateReachedAfterTheInputBeganIsBegunAsTheOthersWere) {
    File__MultipleParsing prober;
    prober.Source_Name = u"/nowhere/picture.bin";
    Host host;
    host.Start(prober, 4096);
    ASSERT_GE(prober.Get_Candidate_Count(), 2u);
    for (const std::size_t index : {std::size_t(0), prober.Get_Candidate_Count() - 1}) {
        File__Analyze* candidate = prober.Get_Candidate(index);
        ASSERT_NE(candidate, nullptr);
        EXPECT_EQ(candidate->Per_File_Config, &host.Config);
        EXPECT_EQ(candidate->Source_Size, 4096u);
        EXPECT_EQ(candidate->Source_Name, u"/nowhere/picture.bin");
    }
}

TEST(ProbeAll, RawDvFedInBuffersChoosesTheDvParser) {
    const std::vector<std::uint8_t> dv =
        trelvox_test::Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv");
    ASSERT_EQ(dv.size(), 1440000u);
    File__MultipleParsing prober;
    Host host;
    host.Start(prober, orbicle::No_Value); // a stream of unknown length, as from standard input
    for (std::size_t offset = 0; offset < dv.size() && !prober.Is_Accepted(); offset += 65536)
        prober.Feed_Buffer(dv.data() + offset, std::min<std::size_t>(65536, dv.size() - offset));
    EXPECT_TRUE(prober.Is_Accepted());
    ASSERT_EQ(prober.Get_Candidate_Count(), 1u);
    EXPECT_NE(dynamic_cast<orbicle::File_DvDif*>(prober.Get_Candidate(0)), nullptr);
}

TEST(ProbeAll, EarlierAcceptingCandidateWinsAndTheOthersGo) {
    Candidate_Log rejecting, undecided, winner, later;
    std::vector<std::unique_ptr<File__Analyze>> candidates;
    candidates.push_back(std::make_unique<Test_Candidate>(rejecting, Test_Candidate::Verdict::Reject));
    candidates.push_back(std::make_unique<Test_Candidate>(undecided, Test_Candidate::Verdict::Undecided));
    candidates.push_back(std::make_unique<Test_Candidate>(winner, Test_Candidate::Verdict::Accept, 0, "Winner"));
    candidates.push_back(std::make_unique<Test_Candidate>(later, Test_Candidate::Verdict::Accept));
    auto* winner_parser = candidates[2].get();
    File__MultipleParsing prober(std::move(candidates));
    Host host;
    host.Start(prober, 1 << 20);
    const auto data = Bytes(512);
    prober.Feed_Buffer(data.data(), data.size());

    EXPECT_TRUE(rejecting.Destroyed);
    EXPECT_EQ(undecided.Feeds, 1); // fed before the winner accepted, then dropped
    EXPECT_TRUE(undecided.Destroyed);
    EXPECT_EQ(later.Feeds, 0); // destroyed before it saw the buffer
    EXPECT_TRUE(later.Destroyed);
    ASSERT_EQ(prober.Get_Candidate_Count(), 1u);
    EXPECT_EQ(prober.Get_Candidate(0), winner_parser);
    EXPECT_TRUE(prober.Is_Accepted());
    EXPECT_EQ(prober.Parser_Label, "Winner");

    // Later buffers go to the chosen one alone.
    prober.Feed_Buffer(data.data(), data.size());
    EXPECT_EQ(winner.Bytes_Fed, 1024u);
    std::unique_ptr<File__Analyze> chosen = prober.Take_Chosen_Parser();
    EXPECT_EQ(chosen.get(), winner_parser);
    EXPECT_FALSE(winner.Destroyed);
}

TEST(ProbeAll, CandidatesDecidingLaterSeeEveryBufferInOrder) {
    Candidate_Log slow_reject, slow_accept;
    std::vector<std::unique_ptr<File__Analyze>> candidates;
    candidates.push_back(std::make_unique<Test_Candidate>(slow_reject, Test_Candidate::Verdict::Reject, 300));
    candidates.push_back(std::make_unique<Test_Candidate>(slow_accept, Test_Candidate::Verdict::Accept, 300));
    File__MultipleParsing prober(std::move(candidates));
    Host host;
    host.Start(prober, 1 << 20);
    const auto data = Bytes(200);
    prober.Feed_Buffer(data.data(), data.size());
    EXPECT_EQ(prober.Get_Candidate_Count(), 2u);
    EXPECT_FALSE(prober.Is_Accepted());
    prober.Feed_Buffer(data.data(), data.size());
    EXPECT_TRUE(slow_reject.Destroyed);
    EXPECT_EQ(slow_accept.Bytes_Fed, 400u);
    EXPECT_TRUE(prober.Is_Accepted());
    EXPECT_EQ(prober.Get_Candidate_Count(), 1u);
}

TEST(ProbeAll, ChosenParserJumpingToTheEndKeepsTheSource) {
    // A chosen parser that asks to go to exactly the end of the input has read all it wants: it is finished
    // and stays the chosen parser, instead of being dropped for the placeholder.
    Candidate_Log log;
    std::vector<std::unique_ptr<File__Analyze>> candidates;
    auto candidate = std::make_unique<Test_Candidate>(log, Test_Candidate::Verdict::Accept, 0, "Jumper");
    candidate->Jump_To_End = true;
    auto* jumper = candidate.get();
    candidates.push_back(std::move(candidate));
    File__MultipleParsing prober(std::move(candidates));
    Host host;
    host.Config.End_Hold = true; // the end of the data is not handled by the framework yet
    host.Start(prober, 1 << 20);
    const auto data = Bytes(256);
    prober.Feed_Buffer(data.data(), data.size());

    ASSERT_EQ(prober.Get_Candidate_Count(), 1u);
    EXPECT_EQ(prober.Get_Candidate(0), jumper);
    EXPECT_TRUE(jumper->Is_Accepted());
    EXPECT_TRUE(jumper->Is_Finished());
    EXPECT_TRUE(prober.Is_Accepted());
    EXPECT_FALSE(log.Destroyed);
}

TEST(ProbeAll, UndecidedCandidatesAreEndedWithTheInput) {
    Candidate_Log undecided;
    std::vector<std::unique_ptr<File__Analyze>> candidates;
    candidates.push_back(std::make_unique<Test_Candidate>(undecided, Test_Candidate::Verdict::Undecided));
    File__MultipleParsing prober(std::move(candidates));
    Host host;
    const auto data = Bytes(300);
    host.Start(prober, data.size());
    prober.Feed_Buffer(data.data(), data.size());
    // Ended without accepting, it counts as rejected.
    EXPECT_TRUE(undecided.Destroyed);
    ASSERT_EQ(prober.Get_Candidate_Count(), 1u);
    EXPECT_NE(dynamic_cast<File_Unknown*>(prober.Get_Candidate(0)), nullptr);
}

} // namespace parser_registry_test
