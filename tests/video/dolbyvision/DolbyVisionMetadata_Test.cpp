// Dolby Vision metadata documents: recognition of the layouts through the library, the fields and the summary of
// the layouts of versions 2 to 6, malformed and incomplete documents, and the consistency, version and structure
// checks.
#include "core/AnalysisList.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"
#include "support/Box_Writer.h"
#include "support/Klv_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dolbyvision_metadata_test {

using orbicle::StreamKind;
using Dv_Run = trelvox_test::Container_Run<orbicle::File_DolbyVisionMetadata>;

namespace {

// Looks only at stream 0 of the kind. Tests below compare the result with "" to show that a field
// was not filled, so a typing slip in the name would let such a check pass for the wrong reason.
std::string Field(orbicle::File__Analyze& parser, StreamKind kind, const char* name) {
    return parser.Query_Field_By_Name(kind, 0, name).Encode_Utf8();
}

// A document of a few lines, padded so that the XML loader takes it (it needs 32 bytes).
std::string Document(const std::string& body) {
    // The declaration and its newline are already 39 bytes, so even a very short body clears the
    // 32-byte minimum. The body starts on the second line of the document.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

// The layout used here for versions 2 to 5, where the Track lies under Outputs/Output/Video. The
// track text is inserted as it stands, without escaping, so callers must pass well-formed XML when
// they don't want a load error.
std::string Mdf(const std::string& version, const std::string& track, const std::string& extra = {}) {
    return Document("<DolbyLabsMDF><Version>" + version + "</Version>" + extra + "<Outputs><Output><Video><Track>" +
                    track + "</Track></Video></Output></Outputs></DolbyLabsMDF>");
}

// In version 6 the Track elements sit directly under the root. The argument must therefore bring
// its own Track tags, unlike that of Mdf, which supplies them.
std::string Mdf6(const std::string& tracks) {
    return Document("<DolbyLabsMDF><Version>6.0.0</Version>" + tracks + "</DolbyLabsMDF>");
}

} // namespace

// Opens the fixtures by path through the list instead of feeding the parser directly, so choosing
// the right parser from the content is tested too.
TEST(DolbyVisionMetadata, FixturesAreRecognisedThroughTheLibrary) {
    struct Case {
        const char* Name;
        const char* Other_Format;
        const char* Version;
    };
    // The root element decides the Other format, while the version is reported separately. The
    // truncated document is still recognised by its root but has no version to show.
    const Case cases[] = {
        {"mdf-2.0.5.xml", "Dolby Vision MDF", "2.0.5"},
        {"mdf-4.0.2.xml", "Dolby Vision MDF", "4.0.2"},
        {"mdf-5.1.0.xml", "Dolby Vision MDF", "5.1.0"},
        {"mdf-6.0.0.xml", "Dolby Vision MDF", "6.0.0"},
        {"gsp-6.0.0.xml", "Dolby Vision Global Data GSP", "6.0.0"},
        {"integrated-data.xml", "Dolby Vision Integrated Data", "5.1.0"},
        {"wrapper-frame-data.xml", "Dolby Vision Frame Data", "5.1.0"},
        {"wrapper-global-data.xml", "Dolby Vision Global Data", "5.1.0"},
        {"global-data.xml", "Dolby Vision Global Data", "5.1.0"},
        {"frame-data-6.0.0.xml", "Dolby Vision Frame Data", "6.0.0"},
        {"truncated-mdf.xml", "Dolby Vision MDF", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        orbicle::AnalysisList list;
        vosk::WideString path;
        path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/dolbyvision/" + c.Name);
        // A fixture that can't be opened ends the whole test here, so the rows after it are not
        // run. The EXPECT checks below let the loop go on.
        ASSERT_EQ(list.Open(path), 1U);
        const auto get = [&](StreamKind kind, const char16_t* name) {
            return list.Get_Field(0, kind, 0, vosk::WideString(name)).Encode_Utf8();
        };
        // The General and Video formats carry the same family name for every root. Only the Other
        // stream tells an MDF from frame data or global data.
        EXPECT_EQ(get(StreamKind::General, u"Format"), "Dolby Vision Metadata");
        EXPECT_EQ(get(StreamKind::Video, u"HDR_Format"), "Dolby Vision Metadata");
        EXPECT_EQ(get(StreamKind::Video, u"HDR_Format_Version"), c.Version);
        EXPECT_EQ(get(StreamKind::Other, u"Format"), c.Other_Format);
    }
}

// The namespace prefix is dropped before the root name is compared, and the rest must match
// completely, not just at its start.
TEST(DolbyVisionMetadata, RootsAreMatchedOnTheirLocalName) {
    Dv_Run prefixed;
    prefixed.Run(
        Document("<dvmd:DolbyLabsMDF xmlns:dvmd=\"x\"><dvmd:Version>4.0.2</dvmd:Version></dvmd:DolbyLabsMDF>"));
    EXPECT_TRUE(prefixed.Parser.Is_Accepted());
    Dv_Run longer;
    // The root has the accepted name plus one letter, and the body holds a usable Version and
    // Output. A comparison by prefix would accept it.
    longer.Run(Document("<DolbyLabsMDFx><Version>4.0.2</Version><Outputs><Output/></Outputs></DolbyLabsMDFx>"));
    EXPECT_FALSE(longer.Parser.Is_Accepted());
}

// Where the version is taken from depends on the root. An MDF reads the Version element even when
// an attribute disagrees: here 4.0.2 wins over 2.0.5. A DolbyVisionFrameData root that has only a
// Version element is not accepted.
TEST(DolbyVisionMetadata, VersionChildAndAttributeByRoot) {
    Dv_Run mdf;
    mdf.Run(Document(
        "<DolbyLabsMDF version=\"2.0.5\"><Version>4.0.2</Version><Outputs><Output/></Outputs></DolbyLabsMDF>"));
    EXPECT_EQ(Field(mdf.Parser, StreamKind::Video, "HDR_Format_Version"), "4.0.2");
    Dv_Run gsp;
    gsp.Run(trelvox_test::Read_Fixture("dolbyvision/gsp-6.0.0.xml"));
    EXPECT_EQ(Field(gsp.Parser, StreamKind::Video, "HDR_Format_Version"), "6.0.0");
    Dv_Run frames;
    frames.Run(Document("<DolbyVisionFrameData><Version>6.0.0</Version><Other/></DolbyVisionFrameData>"));
    EXPECT_FALSE(frames.Parser.Is_Accepted());
}

// Fields whose values are simple are compared exactly. For the longer summary texts only their
// presence is required, so a change of their wording does not break this test.
TEST(DolbyVisionMetadata, Version4LayoutFieldsAndSummary) {
    Dv_Run run;
    run.Run(trelvox_test::Read_Fixture("dolbyvision/mdf-4.0.2.xml"));
    auto& p = run.Parser;
    EXPECT_EQ(Field(p, StreamKind::General, "Encoded_Application_CompanyName"), "Grader");
    EXPECT_EQ(Field(p, StreamKind::General, "Encoded_Application_Name"), "Grade Tool");
    EXPECT_EQ(Field(p, StreamKind::General, "Encoded_Application_Version"), "2.5");
    EXPECT_EQ(Field(p, StreamKind::General, "Title"), "Programme");
    EXPECT_EQ(Field(p, StreamKind::Other, "Title"), "Main track");
    // Ratios and frame rates are written with three decimals, hence 2.390 and not 2.39.
    EXPECT_EQ(Field(p, StreamKind::Video, "Active_DisplayAspectRatio"), "2.390");
    EXPECT_EQ(Field(p, StreamKind::Video, "ChromaSubsampling"), "4:4:4");
    EXPECT_EQ(Field(p, StreamKind::Video, "colour_range"), "Full");
    EXPECT_EQ(Field(p, StreamKind::Video, "transfer_characteristics"), "PQ");
    EXPECT_EQ(Field(p, StreamKind::Video, "colour_primaries"), "BT.2020");
    EXPECT_EQ(Field(p, StreamKind::Video, "FrameRate"), "23.976");
    EXPECT_EQ(Field(p, StreamKind::Video, "MaxCLL"), "1000");
    EXPECT_EQ(Field(p, StreamKind::Video, "MaxFALL"), "400");
    EXPECT_EQ(Field(p, StreamKind::Video, "FrameCount"), "150");
    EXPECT_EQ(Field(p, StreamKind::Video, "MasteringDisplay_ColorPrimaries"), "Display P3");
    EXPECT_EQ(Field(p, StreamKind::Video, "DolbyVision CMVersion"), "4.0");
    EXPECT_EQ(Field(p, StreamKind::Video, "DolbyVision ShotCount"), "2");
    EXPECT_EQ(Field(p, StreamKind::Video, "DolbyVision DMVersion"), "2");
    EXPECT_NE(Field(p, StreamKind::Video, "DolbyVision TargetDisplays"), "");
    EXPECT_NE(Field(p, StreamKind::Video, "DolbyVision MaxCLL_Analysis"), "");
    EXPECT_NE(Field(p, StreamKind::Video, "DolbyVision Content_Type"), "");
    EXPECT_EQ(Field(p, StreamKind::Video, "DolbyVision MasteringDisplay_ID"), "7");
    EXPECT_NE(Field(p, StreamKind::Video, "DolbyVision"), "");
}

// Only the red point varies; green, blue and white stay on the BT.2020 values. The name appears
// when all the points can be read and match, whether the two numbers are separated by a space, a
// comma or both. A single number makes the pair incomplete and leaves the field empty.
TEST(DolbyVisionMetadata, ChromaticityPairs) {
    struct Case {
        const char* Red;
        bool Named;
    };
    const Case cases[] = {{"0.708 0.292", true}, {"0.708,0.292", true}, {"0.708, 0.292", true}, {"0.708", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Red);
        Dv_Run run;
        run.Run(Mdf("4.0.2", std::string("<ColorEncoding><Primaries><Red>") + c.Red +
                                 "</Red><Green>0.17 0.797</Green><Blue>0.131 0.046</Blue></Primaries>"
                                 "<WhitePoint>0.3127 0.329</WhitePoint></ColorEncoding>"));
        EXPECT_EQ(Field(run.Parser, StreamKind::Video, "colour_primaries"), c.Named ? "BT.2020" : "");
    }
}

TEST(DolbyVisionMetadata, TextValuesOfTheColourEncodingAndRates) {
    struct Case {
        std::string Track;
        const char* Name;
        const char* Value;
    };
    // Texts that are not recognised, such as 4200 or video, pass through unchanged. A zero
    // denominator is ignored in EditRate, giving 24000.000, but in Rate it leaves the field empty;
    // 30000/1001 gives 29.970. A total of 0 frames is not written. Two shots of 100 frames
    // starting at 100 and 200 give 200, not the end position 300, so the count does not depend on
    // where the first shot starts.
    const Case cases[] = {
        {"<ColorEncoding><ChromaFormat>420</ChromaFormat></ColorEncoding>", "ChromaSubsampling", "4:2:0"},
        {"<ColorEncoding><ChromaFormat>4:2:0</ChromaFormat></ColorEncoding>", "ChromaSubsampling", "4:2:0"},
        {"<ColorEncoding><ChromaFormat>4200</ChromaFormat></ColorEncoding>", "ChromaSubsampling", "4200"},
        {"<ColorEncoding><SignalRange>video</SignalRange></ColorEncoding>", "colour_range", "video"},
        {"<EditRate>25</EditRate>", "FrameRate", "25.000"},
        {"<EditRate>24000 0</EditRate>", "FrameRate", "24000.000"},
        {"<Rate><n>30000</n><d>1001</d></Rate>", "FrameRate", "29.970"},
        {"<Rate><n>30000</n><d>0</d></Rate>", "FrameRate", ""},
        {"<Shot><Record><In>0</In><Duration>0</Duration></Record></Shot>", "FrameCount", ""},
        {"<Shot><Record><In>100</In><Duration>100</Duration></Record></Shot>"
         "<Shot><Record><In>200</In><Duration>100</Duration></Record></Shot>",
         "FrameCount", "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Track);
        Dv_Run run;
        run.Run(Mdf("4.0.2", c.Track));
        EXPECT_EQ(Field(run.Parser, StreamKind::Video, c.Name), c.Value);
    }
}

TEST(DolbyVisionMetadata, LevelBlocksOfShots) {
    struct Case {
        const char* Blocks;
        const char* Name;
        bool Filled;
    };
    // Each block is tried with a value that must fill the field or one that must not.
    // SourceColorModel 0 is a real value while 255 yields no name, so zero must not be treated as
    // missing. ImageCharacter 1.2 is out of range where 0.5 is accepted. An AspectRatios pair with
    // a 0 leaves the field empty. A level 11 block without ContentType gives no content type.
    const Case cases[] = {
        {"<L level=\"9\"><SourceColorModel>255</SourceColorModel></L>", "DolbyVision MasteringDisplay_ColorPrimaries",
         false},
        {"<L level=\"9\"><SourceColorModel>0</SourceColorModel></L>", "DolbyVision MasteringDisplay_ColorPrimaries",
         true},
        {"<L level=\"11\"><IntendedWhitePoint>0</IntendedWhitePoint></L>", "DolbyVision Content_Type", false},
        {"<L level=\"11\"><ContentType>1</ContentType></L>", "DolbyVision Content_Type", true},
        {"<L level=\"1\"><ImageCharacter>0 1.2 1</ImageCharacter></L>", "DolbyVision MaxCLL_Analysis", false},
        {"<L level=\"1\"><ImageCharacter>0 0.5 1</ImageCharacter></L>", "DolbyVision MaxCLL_Analysis", true},
        {"<L level=\"5\"><AspectRatios>1.78 0</AspectRatios></L>", "DolbyVision Active_DisplayAspectRatio", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Blocks);
        Dv_Run run;
        // The blocks are wrapped in a complete Shot with a Record of 5 frames, so the block under
        // test is the only thing that differs between rows.
        run.Run(Mdf("4.0.2", std::string("<Shot><Record><In>0</In><Duration>5</Duration></Record><PluginNode>"
                                         "<DVDynamicData>") +
                                 c.Blocks + "</DVDynamicData></PluginNode></Shot>"));
        // Compares emptiness with the expectation, not the text itself: the row passes when the
        // field is empty exactly where Filled is false.
        EXPECT_EQ(Field(run.Parser, StreamKind::Video, c.Name).empty(), !c.Filled);
    }
    // Frame-level blocks come only from the first PluginNode of each Frame.
    Dv_Run frames;
    frames.Run(Mdf("4.0.2", "<Shot><Frame><PluginNode/><PluginNode><L level=\"1\"><ImageCharacter>0 0.5 1"
                            "</ImageCharacter></L></PluginNode></Frame></Shot>"));
    EXPECT_EQ(Field(frames.Parser, StreamKind::Video, "DolbyVision MaxCLL_Analysis"), "");
}

TEST(DolbyVisionMetadata, TargetDisplaysGetAutomaticIds) {
    Dv_Run run;
    run.Run(trelvox_test::Read_Fixture("dolbyvision/mdf-2.0.5.xml"));
    const std::string targets = Field(run.Parser, StreamKind::Video, "DolbyVision TargetDisplays");
    // 100 cd/m2 as 255, the zero peak as 254 without luminance, the third (ID 255) ignored.
    EXPECT_NE(targets.find("100"), std::string::npos) << targets;
    // The search is by substring over the whole summary, so the fixture must not contain another
    // luminance with the digits 600 in it.
    EXPECT_EQ(targets.find("600"), std::string::npos) << targets;
    // This is the CM version that goes with document version 2.0.5. The next test shows a Level254
    // block taking its place.
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "DolbyVision CMVersion"), "2.9");
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "ChromaSubsampling"), "4:2:0");
}

TEST(DolbyVisionMetadata, Level254ReplacesThePresetCmVersion) {
    Dv_Run run;
    // The two numbers of CMVersion are major and minor, so "4 0" is shown as 4.0, in place of the
    // 2.9 seen above for the same document version.
    run.Run(Mdf("2.0.5", "<PluginNode><Level254><CMVersion>4 0</CMVersion></Level254></PluginNode>"));
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "DolbyVision CMVersion"), "4.0");
}

// Checks that the version 6 layout ends up in the same fields as the older layouts, although its
// elements are named and nested differently.
TEST(DolbyVisionMetadata, Version6TrackLayout) {
    Dv_Run run;
    run.Run(trelvox_test::Read_Fixture("dolbyvision/mdf-6.0.0.xml"));
    auto& p = run.Parser;
    EXPECT_EQ(Field(p, StreamKind::Video, "MaxCLL"), "1200");
    EXPECT_EQ(Field(p, StreamKind::Video, "MaxFALL"), "400");
    EXPECT_EQ(Field(p, StreamKind::Video, "colour_primaries"), "BT.2020");
    EXPECT_EQ(Field(p, StreamKind::Video, "transfer_characteristics"), "HLG");
    EXPECT_EQ(Field(p, StreamKind::Video, "colour_range"), "Limited");
    EXPECT_EQ(Field(p, StreamKind::Video, "FrameRate"), "23.976");
    EXPECT_EQ(Field(p, StreamKind::Video, "FrameCount"), "150");
    EXPECT_EQ(Field(p, StreamKind::Video, "DolbyVision CMVersion"), "4.1");
    EXPECT_EQ(Field(p, StreamKind::Video, "DolbyVision DMVersion"), "2");
    EXPECT_EQ(Field(p, StreamKind::Video, "DolbyVision"), "Pulsar");
    EXPECT_EQ(Field(p, StreamKind::Video, "MasteringDisplay_ColorPrimaries"), "Display P3");
    EXPECT_NE(Field(p, StreamKind::Video, "DolbyVision Active_DisplayAspectRatio"), "");
    EXPECT_EQ(Field(p, StreamKind::General, "Encoded_Application_Version"), "6.1");
    EXPECT_NE(Field(p, StreamKind::Video, "DolbyVision MaxCLL_Analysis"), "");
}

// The two empty fields are checked together with two filled ones from the same document. Without
// the filled ones, a document that failed to load would also pass.
TEST(DolbyVisionMetadata, Version6GamutsWithoutPrimariesAndGspLevel1) {
    Dv_Run run;
    run.Run(trelvox_test::Read_Fixture("dolbyvision/gsp-6.0.0.xml"));
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "colour_primaries"), "");
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "DolbyVision MaxCLL_Analysis"), "");
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "transfer_characteristics"), "PQ");
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "colour_range"), "Full");
}

TEST(DolbyVisionMetadata, IntegratedDataCanvasFillsDisplayAspectRatio) {
    Dv_Run run;
    run.Run(trelvox_test::Read_Fixture("dolbyvision/integrated-data.xml"));
    // The canvas goes to the plain DisplayAspectRatio, not to the Active_ field that describes the
    // picture area. A 16:9 canvas gives 1.778.
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "DisplayAspectRatio"), "1.778");
}

// A document that breaks off is kept only when its root is DolbyLabsMDF; then the load error is
// reported as a field and the version stays empty.
TEST(DolbyVisionMetadata, TruncatedDocumentOnlyUnderMdf) {
    Dv_Run run;
    run.Run(trelvox_test::Read_Fixture("dolbyvision/truncated-mdf.xml"));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    const std::string fields = trelvox_test::All_Fields(run.Parser);
    // The text stops before the line number, so the fixture can change in length without breaking
    // the check.
    EXPECT_NE(fields.find("XML is malformed (line "), std::string::npos) << fields;
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "HDR_Format_Version"), "");

    std::string other = trelvox_test::Read_Fixture("dolbyvision/truncated-mdf.xml");
    // 12 is the length of DolbyLabsMDF. Only the first occurrence, the opening tag, is renamed, so
    // the rest of the bytes stay the same and the different outcome comes from the root alone. If
    // the name were not found, replace would throw.
    other.replace(other.find("DolbyLabsMDF"), 12, "DolbyVisionFrameData");
    Dv_Run rejected;
    rejected.Run(other);
    EXPECT_FALSE(rejected.Parser.Is_Accepted());
}

// A document with a version but no content is still accepted. What is missing depends on the
// layout: Outputs/Output up to version 5, Track in version 6.
TEST(DolbyVisionMetadata, MissingOutputOrTrackIsAStructureError) {
    Dv_Run v4;
    v4.Run(Document("<DolbyLabsMDF><Version>4.0.2</Version></DolbyLabsMDF>"));
    ASSERT_TRUE(v4.Parser.Is_Accepted());
    const std::string fields4 = trelvox_test::All_Fields(v4.Parser);
    EXPECT_NE(fields4.find("Outputs/Output element is missing"), std::string::npos) << fields4;
    // Without an Output there is nothing to summarise, so the summary field stays empty although
    // the document was accepted.
    EXPECT_EQ(Field(v4.Parser, StreamKind::Video, "DolbyVision"), "");
    Dv_Run v6;
    v6.Run(Document("<DolbyLabsMDF><Version>6.0.0</Version></DolbyLabsMDF>"));
    EXPECT_NE(trelvox_test::All_Fields(v6.Parser).find("Track element is missing"), std::string::npos);
}

TEST(DolbyVisionMetadata, ConsistencyAndStructureMessages) {
    struct Case {
        std::string Source;
        // Each text must occur exactly once in the dump of all fields, so a message that is
        // repeated fails as surely as one that is absent.
        std::vector<std::string> Expected;
        // These texts must not occur anywhere in the dump. A short text such as Namespace
        // therefore rules out every message that contains it.
        std::vector<std::string> Absent;
    };
    // Each Shot is a start and a duration. The first covers 0 to 100. The second starts at 90,
    // which makes 10 shared frames, and runs to 110. The third starts at 100 and lies 10 frames
    // before that end even though its duration is 0. That gives 2 overlaps, 20 frames, the first
    // at 90, and one empty shot at 100.
    const std::string shots = "<UniversalData><ShotList><Shot>0 100</Shot><Shot>90 20</Shot><Shot>100 0</Shot>"
                              "</ShotList></UniversalData>";
    // In the first row the shots end at 100 and 150 and the next starts at 200, hence a gap of 50
    // frames at 150. L6 lists MaxFALL before MaxCLL, so 1200 is the value compared with the peak
    // of 1000. Documents of 4.0.2 get schema messages, those of 4.0.1 the messages of the single
    // checks, so similar sources appear under both versions. The namespace may spell the version
    // as 5_1_0, but 5_1 does not match 5.1.0.
    const Case cases[] = {
        {Mdf6("<Track type=\"DynamicDolbyVision\"><UniversalData><ShotList><Shot>0 100</Shot><Shot>100 50</Shot>"
              "<Shot>200 10</Shot></ShotList></UniversalData></Track>"),
         {"1 gap(s) between shots, 50 frame(s) not covered, first gap at frame 150"},
         {}},
        {Mdf6("<Track type=\"DynamicDolbyVision\">" + shots + "</Track>"),
         {"2 overlap(s) between shots, 20 frame(s) covered more than once, first overlap at frame 90",
          "1 shot(s) with a duration of 0, first at frame 100"},
         {}},
        {Mdf6("<Track><Channel><MasteringDisplay><Luminance>0.005 1000</Luminance></MasteringDisplay>"
              "<L6>400 1200</L6><L10><Target><ID>1</ID></Target><Target><ID>2</ID></Target></L10>"
              "<L2><Trim t=\"3\"/><Trim t=\"3\"/></L2></Channel></Track>"),
         {"MaxCLL is more than mastering display peak brightness (actual 1200, expected <= 1000",
          "Trim t 3 does not match any Target ID"},
         {}},
        {Mdf("3.1", ""), {"Version 3.1 is not supported"}, {"Level254"}},
        {Document("<DolbyLabsMDF xmlns=\"http://www.dolby.com/schemas/dvmd/3_0\"><Outputs><Output/></Outputs>"
                  "</DolbyLabsMDF>"),
         {"Version is missing", "Namespace http://www.dolby.com/schemas/dvmd/3_0 is not supported"},
         {}},
        {Document("<DolbyLabsMDF xmlns=\"http://www.dolby.com/schemas/dvmd/5_1\"><Version>5.1.0</Version>"
                  "<Outputs><Output/></Outputs></DolbyLabsMDF>"),
         {"does not match version 5.1.0"},
         {}},
        {Document("<DolbyLabsMDF xmlns=\"http://www.dolby.com/schemas/dvmd/5_1_0\"><Version>5.1.0</Version>"
                  "<Outputs><Output/></Outputs></DolbyLabsMDF>"),
         {},
         {"Namespace"}},
        {Mdf("4.0.1", "<EditRate>25</EditRate>"), {"Level254 is missing"}, {}},
        // Where the schema check ran, it reports what the version and structure checks leave to it.
        {Mdf("4.0.2", "<EditRate>25</EditRate>"), {"Track/PluginNode element is missing"}, {"Level254 is missing"}},
        {Document("<DolbyLabsMDF version=\"4.0.1\"><Version>4.0.2</Version><Outputs><Output/></Outputs>"
                  "</DolbyLabsMDF>"),
         {"DolbyLabsMDF@version attribute is not part of the specs"},
         {"DolbyVision Version"}},
        {Document("<DolbyLabsMDF version=\"4.0.2\"><Version>4.0.1</Version><Outputs><Output/></Outputs>"
                  "</DolbyLabsMDF>"),
         {"version attribute (4.0.2) and Version element (4.0.1) differ",
          "version attribute is not expected in version 4.x or more, Version element is expected"},
         {"DolbyVision Schema"}},
        {Mdf("4.0.2", "<ColorEncoding><WhitePoint>0.3127,0.329</WhitePoint></ColorEncoding>"),
         {"WhitePoint value \"0.3127,0.329\" is not permitted, list of 2 decimals from 0 to 1 is expected"},
         {"separated by comma"}},
        {Mdf("4.0.2", "<PluginNode><DolbyEDR/></PluginNode>"),
         {"PluginNode/DolbyEDR element is not part of the specs"},
         {"element is not expected in version"}},
        {Mdf("5.1.0", "<PluginNode><Level254><CMVersion>2 0</CMVersion></Level254></PluginNode>"),
         {"CMVersion 2 0 does not match version 5.1.0 (actual 2, expected 4"},
         {}},
        {Mdf("2.0.5", "<PluginNode><Level254><CMVersion>2 0</CMVersion></Level254></PluginNode>"),
         {"Level254 is not expected in version 2.0.5"},
         {"CMVersion 2"}},
        {Mdf("4.0.1", "<PluginNode><Level254><CMVersion>4 0</CMVersion></Level254></PluginNode>"
                      "<Shot><Record><In>0</In></Record><PluginNode><DolbyEDR level=\"1\"/></PluginNode></Shot>"
                      "<Shot><Record><In>5</In></Record><PluginNode><DolbyEDR level=\"1\"/></PluginNode></Shot>"
                      "<Shot><PluginNode><DolbyEDR level=\"1\"/></PluginNode></Shot>"),
         {"DolbyEDR element in Shot is not expected in version 4.0.1", "Record In or Duration is missing"},
         {}},
        {Mdf("4.0.1",
             "<PluginNode><DVGlobalData><TargetDisplay><ID>1</ID></TargetDisplay><TargetDisplay><ID>3</ID>"
             "</TargetDisplay></DVGlobalData><Level254><CMVersion>4 0</CMVersion></Level254></PluginNode>"
             "<Shot><Record><In>0</In><Duration>1</Duration></Record><PluginNode><DVDynamicData><TID>1</TID>"
             "<TID>2</TID></DVDynamicData></PluginNode></Shot><Shot><Record><In>1</In><Duration>1</Duration>"
             "</Record><PluginNode><DVDynamicData><TID>2</TID><TID>1</TID></DVDynamicData></PluginNode></Shot>"),
         {"TID 2 does not match any TargetDisplay ID"},
         {"TID 1 "}},
        {Mdf("2.0.5", "<ColorEncoding><WhitePoint>0.3127 0.329</WhitePoint></ColorEncoding>"),
         {"WhitePoint values are separated by space, comma is expected in version 2.0.5"},
         {}},
        {Mdf("4.0.1", "<ColorEncoding><WhitePoint>0.3127,0.329</WhitePoint></ColorEncoding>"),
         {"WhitePoint values are separated by comma, space is expected in version 4.0.1"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        Dv_Run run;
        run.Run(c.Source);
        // Errors in the content never cause rejection here; they are reported as fields. A source
        // that is rejected ends the whole test, as there would be no messages to examine.
        ASSERT_TRUE(run.Parser.Is_Accepted());
        const std::string fields = trelvox_test::All_Fields(run.Parser);
        // Findings are merged before they are reported: TID 2 is used in both shots and Trim t 3
        // stands twice, yet one message is expected for each.
        for (const std::string& text : c.Expected)
            EXPECT_EQ(trelvox_test::Count_Of(fields, text), 1U) << text << '\n' << fields;
        // Guards against wrong or doubled findings. TID 1 is a declared display, so only TID 2 may
        // be named, and an unsupported version such as 3.1 must not also bring up a missing
        // Level254.
        for (const std::string& text : c.Absent)
            EXPECT_EQ(fields.find(text), std::string::npos) << text << '\n' << fields;
    }
}

TEST(DolbyVisionMetadata, HelpersSplitAndReadNumbers) {
    // The empty item between two commas is dropped, leaving 1, 2 and 3.
    EXPECT_EQ(orbicle::Parse_Number_List("1, 2,,3").size(), 3U);
    // A newline does not separate numbers in this list, unlike in Split_On_Whitespace below, where
    // space, tab and newline all do.
    EXPECT_EQ(orbicle::Parse_Number_List("1\n2").size(), 1U);
    EXPECT_EQ(orbicle::Split_On_Whitespace(" a\tb\nc ").size(), 3U);
    EXPECT_EQ(orbicle::Trim_Xml_Text("\r\n x \t"), "x");
    // Leading blanks and a plus sign are skipped and reading stops at the dot, so a full version
    // text can be passed in to get its major number.
    EXPECT_EQ(orbicle::Leading_Integer(" +6.0"), 6);
    EXPECT_FALSE(orbicle::Is_Known_Major_Version("3.1"));
    // A byte order mark, the declaration and a comment may all precede the root, and the root may
    // have a prefix. The tag is never closed, so the check must work on the raw bytes without
    // loading the document. When editing the literal, note that a hex digit straight after \xBF
    // would become part of that escape.
    const std::string raw = "\xEF\xBB\xBF<?xml?><!-- c --><a:DolbyLabsMDF>";
    EXPECT_TRUE(orbicle::Root_Is_DolbyLabsMDF(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
}

namespace {

// Put_U16 appends to a string. Returning the bytes instead lets the boxes below be put together in
// one expression.
std::string U16(std::uint16_t v) {
    std::string out;
    trelvox_test::Put_U16(out, v);
    return out;
}

std::string U32(std::uint32_t v) {
    std::string out;
    trelvox_test::Put_U32(out, v);
    return out;
}

// A movie of one timed-metadata track whose only sample is the document in a "PHDR" full box, the media data after
// the movie box.
std::string Phdr_Movie(const std::string& document) {
    using trelvox_test::Box;
    using trelvox_test::Full_Box;
    // The document is the payload of a full box with version 0 and no flags, and the whole box,
    // header included, is the sample.
    const std::string sample = Full_Box("PHDR", 0, 0, document);
    // The movie box comes before the media data but must hold its absolute position. It is
    // therefore built by a function of the offset: once to measure it and once with the real
    // value.
    const auto moov = [&](std::uint32_t offset) {
        // The entry starts with six reserved bytes and data reference index 1. The box inside keys
        // is named PHDR, the same type as the box in the sample; that shared name ties the
        // sample's data to the key declared in keyd.
        const std::string entry = Box("mebx", std::string(6, '\0') + U16(1) +
                                                  Box("keys", Box("PHDR", Box("keyd", "mdtacom.apple.quicktime.hdr"))));
        // The tables describe one sample of 1000 time units in one chunk. In stsz the common size
        // is 0, which means that sizes are listed one by one, so the real size follows the count.
        // This size must include the PHDR box header.
        const std::string stbl = Full_Box("stsd", 0, 0, U32(1) + entry) +
                                 Full_Box("stts", 0, 0, U32(1) + U32(1) + U32(1000)) +
                                 Full_Box("stsc", 0, 0, U32(1) + U32(1) + U32(1) + U32(1)) +
                                 Full_Box("stsz", 0, 0, U32(0) + U32(1) + U32(std::uint32_t(sample.size()))) +
                                 Full_Box("stco", 0, 0, U32(1) + U32(offset));
        // In version 0 of this box 80 bytes follow the version and flags. The track ID is at
        // offset 8, after the two times, and must be nonzero; the test below looks the track up by
        // this 1.
        std::string tkhd(80, '\0');
        tkhd.replace(8, 4, U32(1));
        // The same scheme with 96 bytes, where offset 8 holds the time scale. Replacing 4 bytes by
        // 4 keeps the box at its required length.
        std::string mvhd(96, '\0');
        mvhd.replace(8, 4, U32(1000));
        // With a time scale of 1000 and a duration of 1000 the track lasts one second, in line
        // with the single sample in stts. In hdlr the 13 zeros are 12 reserved bytes and an empty
        // name; the handler type meta marks a timed metadata track.
        const std::string mdia = Full_Box("mdhd", 0, 0, U32(0) + U32(0) + U32(1000) + U32(1000) + U32(0)) +
                                 Full_Box("hdlr", 0, 0, U32(0) + "meta" + std::string(13, '\0')) +
                                 Box("minf", Box("stbl", stbl));
        return Box("moov",
                   Full_Box("mvhd", 0, 0, mvhd) + Box("trak", Full_Box("tkhd", 0, 3, tkhd) + Box("mdia", mdia)));
    };
    const std::string head = Box("ftyp", "qt  " + U32(0) + "qt  ");
    // The offset field has a fixed width of 4 bytes, so moov(0) is as long as the final box. The 8
    // is the size and type of mdat; skipping it makes the offset point at the first byte of the
    // PHDR box.
    const std::uint32_t offset = std::uint32_t(head.size() + moov(0).size() + 8);
    return head + moov(offset) + Box("mdat", sample);
}

} // namespace

TEST(DolbyVisionMetadata, DocumentOfAnMp4TimedMetadataTrack) {
    trelvox_test::Container_Run<orbicle::File_Mpeg4> run;
    run.Run(Phdr_Movie(trelvox_test::Read_Fixture("dolbyvision/mdf-4.0.2.xml")));
    EXPECT_EQ(Field(run.Parser, StreamKind::Other, "Format"), "Dolby Vision MDF");
    EXPECT_EQ(Field(run.Parser, StreamKind::Other, "Title"), "Main track");
    // Track 1 is the ID written into tkhd by Phdr_Movie.
    const auto track = run.Parser.Tracks.find(1);
    ASSERT_NE(track, run.Parser.Tracks.end());
    // Checked with ASSERT because front() on an empty list would be undefined.
    ASSERT_EQ(track->second.Parsers.size(), 1U);
    auto& document = *track->second.Parsers.front();
    // The Other fields are read from the container's parser, but the Video fields are read from
    // the document's own parser. The MXF test below finds both in the container's streams.
    EXPECT_EQ(Field(document, StreamKind::Video, "HDR_Format_Version"), "4.0.2");
    EXPECT_EQ(Field(document, StreamKind::Video, "DolbyVision CMVersion"), "4.0");
    EXPECT_EQ(Field(document, StreamKind::Video, "MaxCLL"), "1000");
}

TEST(DolbyVisionMetadata, DocumentOfAnMxfIsxdEssence) {
    // An OP1a file of one frame-wrapped element whose key is the private ISXD data essence key.
    std::string file = klv_writer::Dv_File({trelvox_test::Read_Fixture("dolbyvision/mdf-4.0.2.xml")});
    const std::string dv_key = klv_writer::Bytes(klv_writer::Essence_Key(0x18, 0x01, 0x02, 0x01));
    const std::string isxd_key =
        klv_writer::Bytes(klv_writer::Key_From_Hex("06.0E.2B.34.01.02.01.01.0E.09.05.02.17.01.01.01"));
    // The key is searched as bytes in the finished file and must be found, since replace with npos
    // would throw.
    const std::size_t at = file.find(dv_key);
    ASSERT_NE(at, std::string::npos);
    // Both keys are 16 bytes long, so the overwrite moves nothing and the lengths and offsets in
    // the file stay valid. Only the first match is changed, which is enough for a file with one
    // element.
    file.replace(at, isxd_key.size(), isxd_key);
    trelvox_test::Container_Run<orbicle::File_Mxf> run;
    run.Run(file);
    EXPECT_EQ(Field(run.Parser, StreamKind::Other, "Format"), "Dolby Vision MDF");
    EXPECT_EQ(Field(run.Parser, StreamKind::Other, "Title"), "Main track");
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "HDR_Format_Version"), "4.0.2");
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "DolbyVision CMVersion"), "4.0");
    EXPECT_EQ(Field(run.Parser, StreamKind::Video, "MaxCLL"), "1000");
}

TEST(DolbyVisionMetadata, BoundsOfListsNestingAndSize) {
    // Distinct level-5 ratios: the summary keeps 256.
    std::string channel;
    // The widths go from 4000 to 23990 over a height of 2000, so the ratios run from 2.000 to
    // 11.995 in steps of 0.005. They stay distinct even with three decimals, so merging equal
    // values can't be what shortens the list.
    for (int i = 0; i < 2000; ++i)
        channel += "<L5>" + std::to_string(4000 + 10 * i) + " 2000 0 0 0 0</L5>";
    Dv_Run ratios;
    ratios.Run(Mdf6("<Track><Channel>" + channel + "</Channel></Track>"));
    const std::string listed = Field(ratios.Parser, StreamKind::Video, "DolbyVision Active_DisplayAspectRatio");
    // 255 separators stand between 256 entries.
    EXPECT_EQ(trelvox_test::Count_Of(listed, " / "), 255U) << listed.substr(0, 200);

    // Nesting past the XML reader's depth limit is a load error, not a deep recursion.
    std::string deep = "<DolbyLabsMDF><Version>4.0.2</Version>";
    // The elements are never closed. The root is DolbyLabsMDF, so the document is accepted with a
    // load error, like the truncated one above.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    Dv_Run nested;
    nested.Run(Document(deep));
    ASSERT_TRUE(nested.Parser.Is_Accepted());
    EXPECT_NE(trelvox_test::All_Fields(nested.Parser).find("XML is malformed (line "), std::string::npos);

    // Above 64 MiB: rejected after the first buffer; data that does not begin with "<": the same.
    const std::string head = Document("<DolbyLabsMDF><Version>4.0.2</Version>");
    Dv_Run large;
    // The second argument is the total size to present: 0x4000001 is one byte more than 64 MiB.
    // The start is a valid MDF opening, so the size is the only reason to reject it.
    large.Run(head, 0x4000001);
    EXPECT_FALSE(large.Parser.Is_Accepted());
    // 0x40000 is 256 KiB. The limit shows that the parser gives up early and does not collect the
    // whole input first.
    EXPECT_LE(large.Bytes_Fed, 0x40000U);
    Dv_Run not_xml;
    // 50000000 bytes are below the 64 MiB limit, so here the rejection comes from the first
    // character and not from the size.
    not_xml.Run(std::string(64, 'x'), 50000000);
    EXPECT_FALSE(not_xml.Parser.Is_Accepted());
    EXPECT_LE(not_xml.Bytes_Fed, 0x40000U);
}

} // namespace dolbyvision_metadata_test
