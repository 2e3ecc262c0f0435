// The PBCore exports: the documents of a DV file in both versions, the output names and schema versions, the
// instantiation and essence-track rules, ISO 8601 dates, line ends and well-formed output of hostile values.
#include "Report_Double.h"

#include "output/Output_Node.h"
#include "output/export/Export_PBCore.h"
#include "support/Xml_Flatten.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pbcore_export_test {

namespace {

using orbicle::Global_Config;
using orbicle::StreamKind;
using report_test::U8;
using trelvox_test::Flatten_Xml;
using trelvox_test::Xml_Fault;
using vosk::WideString;

constexpr std::uint64_t Fixed_Clock_Seconds = 1049545845; // 2003-04-05 12:30:45 UTC
std::uint64_t Fixed_Clock() {
    return Fixed_Clock_Seconds;
}

// Binary mode keeps a CR at the end of a line, so the recorded files must use plain LF to match. A
// file that cannot be opened gives an empty list, which shows up as a failed comparison and not as
// an error of its own.
std::vector<std::string> Read_Lines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping matches would count separately.
// The parts searched for here cannot overlap themselves.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Fixture for the export tests: a test fills the analysis with streams and fields, or opens the DV
// file, then calls Compose with an output name and inspects the text. Compose may be called
// repeatedly on one analysis, with fields added in between. The fixed clock makes the generation
// comment the same on each run, so whole documents can be compared.
class PBCore : public report_test::Report_Double {
protected:
    void SetUp() override {
        Report_Double::SetUp();
        orbicle::Set_Report_Clock(&Fixed_Clock);
    }
    void TearDown() override {
        // The option lives in the global configuration and outlasts the test that changed it.
        // Without this reset, the LF set in LineEnds would reach later tests that expect CR LF.
        Global_Config::Instance().Set_Option(u"lineseparator", u"\r\n");
        Report_Double::TearDown();
    }
    std::string Compose(const WideString& form) {
        Inform(form);
        return Report();
    }
    // The flattened document, with the file's folder masked.
    static std::vector<std::string> Flat(const std::string& xml) {
        // The recorded documents cannot hold the path of the folder the tests run from, so the
        // value after " = " is cut off and replaced. The element path before it is still compared.
        std::vector<std::string> lines = Flatten_Xml(xml);
        for (std::string& line : lines)
            for (const char* location : {"/instantiationLocation = ", "/formatLocation = "}) {
                const std::size_t at = line.find(location);
                if (at != std::string::npos) line = line.substr(0, at + std::string(location).size()) + "MASKED";
            }
        return lines;
    }
    // A new analysis, for a table of cases.
    void Fresh() { Analysis = std::make_unique<orbicle::Orbicle_Internal>(); }
    // The file is opened before the dates are set, because the Set calls write to General stream 0
    // of that analysis and have to replace what was read from the file system. The recorded
    // documents depend on these values.
    void Open_Dv() {
        WideString path;
        path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/ffmpeg-pal-3.dv");
        Analysis->Open_File(path);
        // The file system's dates of the fixture, fixed.
        Set(StreamKind::General, 0, u"File_Created_Date", u"2020-01-02 03:04:05.678 UTC");
        Set(StreamKind::General, 0, u"File_Created_Date_Local", u"2020-01-02 04:04:05.678");
        Set(StreamKind::General, 0, u"File_Modified_Date", u"2020-01-02 03:04:05.678 UTC");
        Set(StreamKind::General, 0, u"File_Modified_Date_Local", u"2020-01-02 04:04:05.678");
    }
    // Gives the smallest General stream most tests need, a file called clip.mkv, and returns its
    // index for further Set calls. No Format is set, so tests that depend on one add it
    // themselves.
    std::uint64_t General_With_Name() {
        const std::uint64_t general = Add_Stream(StreamKind::General);
        Set(StreamKind::General, general, u"FileName", u"clip");
        Set(StreamKind::General, general, u"FileExtension", u"mkv");
        return general;
    }
};

// ---- Documents of a DV file ----

TEST_F(PBCore, DvFileInstantiationDocument) {
    Open_Dv();
    const std::string xml = Compose(u"PBCore");
    EXPECT_EQ(Xml_Fault(xml), "");
    // The XML declaration has 38 characters and CR LF adds two, hence the 40. This also shows that
    // nothing, such as a byte order mark, comes before it.
    EXPECT_EQ(xml.compare(0, 40, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"), 0) << xml.substr(0, 60);
    EXPECT_TRUE(Has(xml, "<!-- Generated at 2003-04-05T12:30:45Z by OrbicleLib - v"));
    EXPECT_EQ(Flat(xml), Read_Lines(std::string(TRELVOX_FIXTURES) + "/../output/pbcore/ffmpeg-pal-3-2.flat"));
    // Field names ending in "String" followed by an optional digit hold formatted text forms of
    // other fields. None of these names may leak into the document.
    EXPECT_FALSE(Has(xml, "String")) << xml;
}

TEST_F(PBCore, DvFileDescriptionDocument) {
    Open_Dv();
    const std::string xml = Compose(u"PBCore_1");
    EXPECT_EQ(Xml_Fault(xml), "");
    // The warning stands on a line of its own between the generation comment and the root.
    const std::size_t generated = xml.find("<!-- Generated at 2003-04-05T12:30:45Z by OrbicleLib - v");
    // This has to stop the test, since the position is where the search for the end of the comment
    // begins further down.
    ASSERT_NE(generated, std::string::npos);
    // The search text starts with the "-->" that closes the generation comment. It must be found
    // at the first "-->" after that comment's start, so nothing can stand between the two
    // comments. If the warning were absent, the position would be npos and the comparison would
    // fail.
    const std::size_t warning = xml.find("-->\r\n<!-- Warning: Orbicle outputs only pbcoreInstantiation, other "
                                         "mandatory PBCore data is junk -->\r\n<PBCoreDescriptionDocument ");
    EXPECT_EQ(warning, xml.find("-->", generated)) << xml.substr(0, 400);
    EXPECT_EQ(Flat(xml), Read_Lines(std::string(TRELVOX_FIXTURES) + "/../output/pbcore/ffmpeg-pal-3-1.flat"));
    EXPECT_TRUE(Has(xml, "StreamKind: Video|")) << xml;
    EXPECT_FALSE(Has(xml, "String")) << xml;
}

// ---- Output names and versions ----

TEST_F(PBCore, OutputNamesAndSchemaVersions) {
    General_With_Name();
    const std::string v20 = Compose(u"PBCore_2.0");
    const std::string v21 = Compose(u"PBCore_2.1");
    EXPECT_TRUE(Has(v20, " http://www.pbcore.org/xsd/pbcore-2.0.xsd\"")) << v20;
    EXPECT_TRUE(Has(v21, " http://www.pbcore.org/xsd/pbcore-2.1.xsd\"")) << v21;
    std::string same = v20;
    // Replaces 14 characters, the length of "pbcore-2.0.xsd", at the first place it occurs. The
    // comparison that follows then proves that the two versions differ in that one spot and
    // nowhere else, since a second mention of 2.0 would remain and fail.
    same.replace(same.find("pbcore-2.0.xsd"), 14, "pbcore-2.1.xsd");
    EXPECT_EQ(same, v21);
    // Names without a minor version stand for 2.1, so they must give the very same text. The fixed
    // clock is what makes comparing whole documents possible.
    for (const char16_t* form : {u"PBCore", u"PBCore2", u"PBCore_2"})
        EXPECT_EQ(Compose(form), v21) << U8(WideString(form));
    const std::string v1 = Compose(u"PBCore_1");
    EXPECT_TRUE(Has(v1, "<PBCoreDescriptionDocument xsi:schemaLocation=\"http://www.pbcore.org/PBCore/"
                        "PBCoreNamespace.html http://www.pbcore.org/PBCore/PBCoreXSD_Ver_1-2-1.xsd\""))
        << v1;
    for (const char16_t* form : {u"PBCore1", u"PBCore_1.2"})
        EXPECT_EQ(Compose(form), v1) << U8(WideString(form));
    // Names are compared exactly.
    EXPECT_FALSE(Has(Compose(u"pbcore"), "pbcoreInstantiationDocument"));
}

// ---- PBCore 2 rules ----

TEST_F(PBCore, ChannelConfigurationAndTrackTypes) {
    // Nine streams besides General are set up: three audio, three text, one Other and two Menu.
    // They are chosen so that the channel summary, the list of track types and the track count
    // each leave out different ones.
    General_With_Name();
    const std::uint64_t first = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, first, u"ID", u"1");
    Set(StreamKind::Audio, first, u"Channel(s)", u"2");
    Set(StreamKind::Audio, first, u"ChannelLayout", u"L R");
    const std::uint64_t second = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, second, u"ID", u"2");
    Set(StreamKind::Audio, second, u"Channel(s)", u"1");
    Add_Stream(StreamKind::Audio); // no channel count: no entry
    // Both caption formats, EIA-708 and EIA-608, must come out as type CC, while SubRip stays
    // Text.
    const std::uint64_t cc = Add_Stream(StreamKind::Text);
    Set(StreamKind::Text, cc, u"Format", u"EIA-708");
    const std::uint64_t text = Add_Stream(StreamKind::Text);
    Set(StreamKind::Text, text, u"Format", u"EIA-608");
    const std::uint64_t subtitles = Add_Stream(StreamKind::Text);
    Set(StreamKind::Text, subtitles, u"Format", u"SubRip");
    const std::uint64_t other = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, other, u"Format", u"TimeCode");
    const std::uint64_t timecode = Add_Stream(StreamKind::Menu);
    Set(StreamKind::Menu, timecode, u"Format", u"TimeCode");
    const std::uint64_t chapters = Add_Stream(StreamKind::Menu);
    Set(StreamKind::Menu, chapters, u"Format", u"Chapters");

    const std::string xml = Compose(u"PBCore");
    EXPECT_EQ(Xml_Fault(xml), "");
    // The noun follows the count, "2 channels" but "1 channel", and the layout appears in brackets
    // when the stream has one. The third audio stream is missing here yet still has its own entry
    // in the track types below.
    EXPECT_TRUE(Has(xml, "<instantiationChannelConfiguration>Track 1: 2 channels (L R), Track 2: 1 "
                         "channel</instantiationChannelConfiguration>"))
        << xml;
    std::vector<std::string> types;
    // A flattened line ends in " = " and the value, so the text after the last space is the type.
    // This works because no type has a space in it.
    for (const std::string& line : Flatten_Xml(xml))
        if (line.find("/essenceTrackType = ") != std::string::npos) types.push_back(line.substr(line.rfind(' ') + 1));
    // Seven entries come from nine streams. The chapters menu gives none, and although two streams
    // have the format TimeCode, one such entry is expected.
    EXPECT_EQ(types, (std::vector<std::string>{"Audio", "Audio", "Audio", "CC", "CC", "Text", "TimeCode"}));
    // Three audio and three text streams; Other and Menu streams are no tracks.
    EXPECT_TRUE(Has(xml, "<instantiationTracks>6</instantiationTracks>"));
    EXPECT_TRUE(Has(xml, "<instantiationMediaType>Sound</instantiationMediaType>"));
}

TEST_F(PBCore, FileIdentifiers) {
    struct Case {
        const char16_t* Format;
        const char* Source;
    };
    // The same UniqueID value is written in all four cases; the container format alone decides
    // which name its source attribute carries.
    for (const Case& c : {Case{u"Matroska", "SegmentUID"}, Case{u"MPEG-4", "UniqueID"},
                          Case{u"P2 Clip", "GlobalClipID"}, Case{u"Windows Media", "WM/UniqueFileIdentifier"}}) {
        Fresh();
        const std::uint64_t general = General_With_Name();
        Set(StreamKind::General, general, u"Format", c.Format);
        Set(StreamKind::General, general, u"UniqueID", u"1234");
        const std::string xml = Compose(u"PBCore");
        // The expected text spans both elements and the line break between them, so it also fixes
        // their order: the file name first, the unique ID directly after it.
        EXPECT_TRUE(Has(xml, "<instantiationIdentifier source=\"File Name\">clip.mkv</instantiationIdentifier>\r\n"
                             "\t<instantiationIdentifier source=\"" +
                                 std::string(c.Source) + "\">1234</instantiationIdentifier>"))
            << xml;
    }
    // Stream 0 still belongs to the analysis of the last case in the loop, as Fresh is not called
    // again. The two fields are added to that Windows Media file.
    Set(StreamKind::General, 0, u"Media/UUID", u"abcd-ef");
    Set(StreamKind::General, 0, u"UMID", u"0x060A2B34");
    const std::string xml = Compose(u"PBCore");
    EXPECT_TRUE(Has(xml, "<instantiationIdentifier source=\"com.apple.finalcutstudio.media.uuid\">abcd-ef<")) << xml;
    EXPECT_TRUE(Has(xml, "<instantiationIdentifier source=\"UMID\">0x060A2B34<")) << xml;
    // An extra General field is an annotation too; UMID is not.
    EXPECT_TRUE(Has(xml, "<instantiationAnnotation annotationType=\"Media/UUID\">abcd-ef<")) << xml;
    EXPECT_FALSE(Has(xml, "annotationType=\"UMID\"")) << xml;
}

TEST_F(PBCore, EssenceTrackValues) {
    const std::uint64_t general = General_With_Name();
    Set(StreamKind::General, general, u"Copyright", u"(c) Us");
    Set(StreamKind::General, general, u"Title", u"A title");
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    Set(StreamKind::Video, video, u"ID", u"1");
    Set(StreamKind::Video, video, u"Default", u"Yes");
    Set(StreamKind::Video, video, u"Format", u"AVC");
    Set(StreamKind::Video, video, u"Format_Profile", u"High");
    Set(StreamKind::Video, video, u"CodecID", u"avc1");
    // "xx" is no known language code, so the element is written but left empty. The audio stream's
    // "fr" is turned into the three-letter "fra".
    Set(StreamKind::Video, video, u"Language", u"xx");
    // No height is set on this stream or on the image, so the frame size ends after the "x", as in
    // "1920x" and "16x".
    Set(StreamKind::Video, video, u"Width", u"1920");
    Set(StreamKind::Video, video, u"Delay/String4", u"01:00:00:00");
    Set(StreamKind::Video, video, u"Delay_Source", u"Container");
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, audio, u"ID", u"2");
    Set(StreamKind::Audio, audio, u"Default", u"No");
    Set(StreamKind::Audio, audio, u"Forced", u"Yes");
    Set(StreamKind::Audio, audio, u"Language", u"fr");
    // The audio stream has an original delay and also a zero time code. The original one is
    // expected as the start time, with the source "from encoding"; the video stream takes its
    // source from Delay_Source.
    Set(StreamKind::Audio, audio, u"Delay_Original/String3", u"00:00:00.040");
    Set(StreamKind::Audio, audio, u"Delay/String4", u"00:00:00:00");
    const std::uint64_t image = Add_Stream(StreamKind::Image);
    Set(StreamKind::Image, image, u"Width", u"16");
    Set(StreamKind::Image, image, u"Density_X", u"72");
    Set(StreamKind::Image, image, u"Density_Y", u"96");
    Set(StreamKind::Image, image, u"Density_Unit", u"dpi");

    const std::string xml = Compose(u"PBCore");
    EXPECT_EQ(Xml_Fault(xml), "");
    // These parts are looked up one by one, so a failure names the missing element. "video/x-"
    // ends there because the General stream has no Format to complete the media type.
    for (const char* part : {
             "<essenceTrackIdentifier source=\"ID\" annotation=\"default:Yes\">1</essenceTrackIdentifier>",
             "<essenceTrackIdentifier source=\"ID\" annotation=\"default:No forced:Yes\">2</essenceTrackIdentifier>",
             "<essenceTrackEncoding source=\"codecid\" ref=\"avc1\" annotation=\"profile:High\">AVC<",
             "<essenceTrackLanguage />",
             "<essenceTrackLanguage>fra</essenceTrackLanguage>",
             "<essenceTrackFrameSize>1920x</essenceTrackFrameSize>",
             "<essenceTrackFrameSize>16x</essenceTrackFrameSize>",
             "<essenceTrackTimeStart source=\"Container\">01:00:00:00<",
             "<essenceTrackTimeStart source=\"from encoding\">00:00:00.040<",
             "<instantiationDimensions unitsOfMeasure=\"dpi\">72x96</instantiationDimensions>",
             "<instantiationRights>\r\n\t\t<rightsSummary annotation=\"embedded copyright statement\">(c) Us<",
             "<instantiationAnnotation annotationType=\"Title\">A title<",
             "<instantiationMediaType>Moving Image<",
             "<instantiationDigital>video/x-</instantiationDigital>",
             "<essenceTrackType>Image</essenceTrackType>",
         })
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    // No annotation type names a text form of a field.
    for (const std::string& line : Flatten_Xml(xml))
        if (line.find("@annotationType=") != std::string::npos) {
            EXPECT_FALSE(Has(line, "String")) << line;
        }
    // Default is already part of the identifier's annotation, as in "default:No forced:Yes", so an
    // annotation of its own would say it twice.
    EXPECT_EQ(Count(xml, "annotationType=\"Default\""), 0U);
    EXPECT_EQ(Count(xml, "annotationType=\"Copyright\""), 0U);
}

TEST_F(PBCore, ConstructedMediaTypes) {
    struct Case {
        std::vector<StreamKind> Kinds;
        const char* Digital;
        const char* Media_Type; // empty: no element
        const char* Tracks;
    };
    // Without an Internet media type one is built from the kinds of stream present and the
    // lower-case format, so TIFF gives "x-tiff". The two results may disagree: with audio and
    // image the digital type is "image/" but the media type is "Sound". Menu streams add nothing
    // to the track count, so text with a menu gives 1.
    const std::vector<Case> cases = {
        {{}, "application/x-tiff", "", "0"},
        {{StreamKind::Image}, "image/x-tiff", "Static Image", "1"},
        {{StreamKind::Audio, StreamKind::Image}, "image/x-tiff", "Sound", "2"},
        {{StreamKind::Text, StreamKind::Menu}, "application/x-tiff", "Text", "1"},
    };
    for (const Case& c : cases) {
        Fresh();
        Set(StreamKind::General, General_With_Name(), u"Format", u"TIFF");
        for (StreamKind kind : c.Kinds)
            Add_Stream(kind);
        const std::string xml = Compose(u"PBCore");
        EXPECT_TRUE(Has(xml, "<instantiationDigital>" + std::string(c.Digital) + "<")) << xml;
        if (*c.Media_Type) {
            EXPECT_TRUE(Has(xml, "<instantiationMediaType>" + std::string(c.Media_Type) + "<")) << xml;
        } else {
            EXPECT_FALSE(Has(xml, "instantiationMediaType")) << xml;
        }
        EXPECT_TRUE(Has(xml, "<instantiationTracks>" + std::string(c.Tracks) + "<")) << xml;
    }
    // Reuses the analysis of the last case, which had produced "application/x-tiff". A media type
    // found in the file takes the place of the constructed one.
    Set(StreamKind::General, 0, u"InternetMediaType", u"image/tiff");
    EXPECT_TRUE(Has(Compose(u"PBCore"), "<instantiationDigital>image/tiff<"));
}

// ---- Dates ----

TEST_F(PBCore, DatesAreIsoDateTimes) {
    struct Case {
        const char16_t* Field;
        const char16_t* Value;
        const char* PBCore2; // the element, with its date type
        const char* PBCore1; // empty: no element
    };
    // The rows differ in how a missing zone is handled. A recorded date without "UTC" gets the "Z"
    // in both versions, an encoded date without it gets the "Z" in version 1 but not in version 2.
    // A plain date or year is passed on without a time. Tagged and modification dates have no
    // element in version 1.
    const Case cases[] = {
        {u"Recorded_Date", u"2010-05-06 12:00:00", "\"recorded\">2010-05-06T12:00:00Z<",
         "<dateIssued>2010-05-06T12:00:00Z<"},
        {u"Recorded_Date", u"2010-05-06 12:00:00 UTC", "\"recorded\">2010-05-06T12:00:00Z<",
         "<dateIssued>2010-05-06T12:00:00Z<"},
        {u"Recorded_Date", u"2010-05-06", "\"recorded\">2010-05-06<", "<dateIssued>2010-05-06<"},
        {u"Recorded_Date", u"2010", "\"recorded\">2010<", "<dateIssued>2010<"},
        {u"Encoded_Date", u"2010-05-06 12:00:00 UTC", "\"encoded\">2010-05-06T12:00:00Z<",
         "<dateCreated>2010-05-06T12:00:00Z<"},
        {u"Encoded_Date", u"2010-05-06 12:00:00", "\"encoded\">2010-05-06T12:00:00<",
         "<dateCreated>2010-05-06T12:00:00Z<"},
        {u"Tagged_Date", u"2011-01-02 03:04:05 UTC", "\"tagged\">2011-01-02T03:04:05Z<", ""},
        {u"File_Modified_Date", u"2012-01-02 03:04:05 UTC", "\"file modification\">2012-01-02T03:04:05Z<", ""},
    };
    for (const Case& c : cases) {
        // A new analysis keeps the dates of earlier rows out of the document. Otherwise the check
        // for no "<date" element at all would fail on a date left over from a previous case.
        Fresh();
        Set(StreamKind::General, General_With_Name(), c.Field, c.Value);
        const std::string two = Compose(u"PBCore");
        EXPECT_TRUE(Has(two, std::string("<instantiationDate dateType=") + c.PBCore2)) << U8(c.Value) << "\n" << two;
        const std::string one = Compose(u"PBCore_1");
        if (*c.PBCore1) {
            EXPECT_TRUE(Has(one, c.PBCore1)) << U8(c.Value) << "\n" << one;
        } else {
            EXPECT_FALSE(Has(one, "<date")) << one;
        }
    }
}

// ---- PBCore 1.2.1 ----

TEST_F(PBCore, DescriptionDocumentTracks) {
    // With no streams and no Format the media type falls back to application/octet-stream and the
    // track count is 0. The identifier is "clip" without the extension, unlike version 2, which
    // writes "clip.mkv".
    const std::uint64_t general = General_With_Name();
    EXPECT_TRUE(
        Has(Compose(u"PBCore_1"), "<formatMediaType version=\"PBCoreXSD_Ver_1.2_D1\">application/octet-stream<"));
    EXPECT_TRUE(Has(Compose(u"PBCore_1"), "<formatTracks>0</formatTracks>"));
    EXPECT_TRUE(Has(Compose(u"PBCore_1"), "<formatIdentifier>clip</formatIdentifier>"));

    // An image counts as a track and sets the media type, but it gets no pbcoreEssenceTrack
    // element. This has to be checked before the video stream is added, since that one does get
    // the element.
    const std::uint64_t image = Add_Stream(StreamKind::Image);
    Set(StreamKind::Image, image, u"Format", u"PNG");
    std::string xml = Compose(u"PBCore_1");
    EXPECT_TRUE(Has(xml, ">Static Image<")) << xml;
    EXPECT_TRUE(Has(xml, "<formatTracks>1</formatTracks>"));
    EXPECT_FALSE(Has(xml, "pbcoreEssenceTrack")) << xml;

    const std::uint64_t video = Add_Stream(StreamKind::Video);
    // The stream has a UniqueID but no ID, so the identifier is 77 and its source element is
    // written empty.
    Set(StreamKind::Video, video, u"UniqueID", u"77");
    // Version 1 has one text for the encoding, so format, profile and codec ID are joined there as
    // "AVC High (avc1)". Version 2 spreads them over the element and its attributes.
    Set(StreamKind::Video, video, u"Format", u"AVC");
    Set(StreamKind::Video, video, u"Format_Profile", u"High");
    Set(StreamKind::Video, video, u"CodecID", u"avc1");
    Set(StreamKind::Video, video, u"Delay/String3", u"00:00:01.000");
    Set(StreamKind::Video, video, u"BitDepth", u"8");
    Set(StreamKind::General, general, u"OverallBitRate", u"1000");
    xml = Compose(u"PBCore_1");
    EXPECT_EQ(Xml_Fault(xml), "");
    for (const char* part :
         {"<essenceTrackIdentifier>77</essenceTrackIdentifier>\r\n\t\t\t<essenceTrackIdentifierSource />",
          "<essenceTrackEncoding>AVC High (avc1)</essenceTrackEncoding>",
          "<essenceTrackBitDepth version=\"PBCoreXSD_Ver_1.2_D1\">8<",
          "<formatTimeStart>00:00:01.000</formatTimeStart>", "<formatDataRate>1000</formatDataRate>",
          "<essenceTrackAnnotation>StreamKind: Video|"})
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    // The pipe stands between the fields of the annotation, so none may be left after the last
    // one.
    EXPECT_FALSE(Has(xml, "|</essenceTrackAnnotation>")) << xml;
}

// ---- Line ends and well-formed output ----

TEST_F(PBCore, LineEnds) {
    General_With_Name();
    Add_Stream(StreamKind::Video);
    for (const char16_t* form : {u"PBCore", u"PBCore_1"}) {
        const std::string text = Compose(form);
        std::size_t bare = 0;
        // Counts the LF characters that have no CR before them. The test for index 0 comes first,
        // so that text[index - 1] is not read before the start of the string.
        for (std::size_t index = 0; index < text.size(); ++index)
            if (text[index] == '\n' && (index == 0 || text[index - 1] != '\r')) ++bare;
        EXPECT_EQ(bare, 0U) << U8(WideString(form));
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    Global_Config::Instance().Set_Option(u"lineseparator", u"\n");
    for (const char16_t* form : {u"PBCore", u"PBCore_1"}) {
        const std::string text = Compose(form);
        EXPECT_FALSE(Has(text, "\r")) << U8(WideString(form));
        // The absence of CR would also hold for a text with its line breaks removed. Finding a
        // break between a comment and the next tag shows that LF was really written.
        EXPECT_TRUE(Has(text, "-->\n<")) << U8(WideString(form));
    }
}

TEST_F(PBCore, HostileValuesStayWellFormed) {
    // Joins several things XML forbids or treats specially: "--", which may not stand in a
    // comment, the markup characters < and &, and the control character 0x01. The final hyphen
    // added below would run into a closing "-->".
    WideString hostile = u"a--b<c&d\x01";
    hostile += char16_t(0xD800); // a lone surrogate
    hostile += u"e-";
    const std::uint64_t general = Add_Stream(StreamKind::General);
    // The last two names are hostile themselves: "<" and ":" cannot go into the document as they
    // are wherever a field name is used in it.
    for (const char16_t* name : {u"FileName", u"FileExtension", u"Format", u"Recorded_Date", u"Encoded_Date",
                                 u"Copyright", u"OverallBitRate", u"Hostile<Name", u"x:y"})
        Set(StreamKind::General, general, name, hostile);
    for (StreamKind kind :
         {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Image, StreamKind::Menu}) {
        const std::uint64_t stream = Add_Stream(kind);
        for (const char16_t* name : {u"ID", u"Format", u"Language", u"Channel(s)", u"Width", u"Hostile&Name"})
            Set(kind, stream, name, hostile);
    }
    // Has to come after the loop, which gave this menu the hostile Format and would overwrite the
    // value again.
    Set(StreamKind::Menu, 0, u"Format", u"TimeCode");
    std::vector<std::string> documents;
    for (const char16_t* form : {u"PBCore", u"PBCore_2.0", u"PBCore_1"}) {
        const std::string text = Compose(form);
        EXPECT_EQ(Xml_Fault(text), "") << text;
        documents.push_back(text);
    }
    // A second parser, apart from Xml_Fault, has to accept the output too. The documents are
    // collected first so that one call covers them all.
    EXPECT_TRUE(trelvox_test::Python_Parses_Xml(documents));
}

TEST_F(PBCore, ManyFieldsEachGiveOneAnnotation) {
    const std::uint64_t general = General_With_Name();
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    // With this many distinct names, Extra0 to Extra2999, a field that is lost or written twice
    // changes the count.
    constexpr int Fields = 3000;
    for (int index = 0; index < Fields; ++index) {
        const WideString name = u"Extra" + vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(index));
        Set(StreamKind::General, general, name, u"g");
        Set(StreamKind::Audio, audio, name, u"a");
    }
    const std::string two = Compose(u"PBCore");
    EXPECT_EQ(Count(two, "<instantiationAnnotation annotationType=\"Extra"), static_cast<std::size_t>(Fields));
    EXPECT_EQ(Count(two, "<essenceTrackAnnotation annotationType=\"Extra"), static_cast<std::size_t>(Fields));
    // In version 1 the audio fields are joined by pipes into one annotation, and StreamKind comes
    // first, so even Extra0 has a pipe before it. The General fields of the same names must not
    // appear in that form, or the count would be 6000.
    EXPECT_EQ(Count(Compose(u"PBCore_1"), "|Extra"), static_cast<std::size_t>(Fields));
}

} // namespace

} // namespace pbcore_export_test
