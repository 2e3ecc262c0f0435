// The NISO Z39.87 (MIX) export: components, sampling frequencies and the other image values, one document per
// image, the external-metadata merge, a real PNG, line ends and well-formed output of hostile values.
#include "Report_Double.h"

#include "config/Event_Records.h"
#include "output/Output_Node.h"
#include "output/export/Export_Niso.h"
#include "support/Xml_Flatten.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace niso_export_test {

namespace {

using orbicle::Global_Config;
using orbicle::Output_Node;
using orbicle::StreamKind;
using report_test::U8;
using trelvox_test::Flatten_Xml;
using trelvox_test::Split_Xml_Documents;
using trelvox_test::Xml_Fault;
using vosk::WideString;

constexpr std::uint64_t Fixed_Clock_Seconds = 1049545845; // 2003-04-05 12:30:45 UTC
// SetUp installs this in place of the real clock, so generation times in the report can be
// compared as literal text: the "Generated at" comment reads 2003-04-05T12:30:45Z, and the EBUCore
// wrapper splits the same moment into a date and a time.
std::uint64_t Fixed_Clock() {
    return Fixed_Clock_Seconds;
}

// A plain substring test. Callers end the part with "<" where the whole value matters, so that
// "<mix:fileSize>1234<" does not also match 12345.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping matches would count separately.
// The tags looked for here cannot overlap themselves, so the result is the number of elements.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Lives outside the fixture because the event callback is a plain function with no object to write
// to. It keeps its content from one step to the next, so a test clears it before comparing the
// whole list.
std::vector<std::u16string> Messages;

// The library reaches this function through an address written as text, so the compiler cannot
// check the signature against the caller. The parameters must stay as the library passes them.
void Record_Message(const unsigned char* record, std::uint64_t size, std::uint64_t) {
    // Events of another size are passed over before the copy, so memcpy reads exactly as many
    // bytes as the record holds. The copy also avoids assuming that the byte pointer is aligned
    // for the struct.
    if (size != sizeof(orbicle::Log_Event_Record)) return;
    orbicle::Log_Event_Record log;
    std::memcpy(&log, record, sizeof log);
    // Only this one combination of kind, severity and code is kept. Other log events are dropped,
    // which lets the tests compare Messages as a complete list.
    if (log.Kind == 0xC0 && log.Severity == 0xFF && log.Message_Code == 0)
        Messages.push_back(log.Message_Wide ? log.Message_Wide : u"");
}

// The tests share the Global_Config singleton, so an option or callback set in one of them would
// reach the next unless TearDown put it back.
class Niso : public report_test::Report_Double {
protected:
    void SetUp() override {
        Report_Double::SetUp();
        orbicle::Set_Report_Clock(&Fixed_Clock);
    }
    void TearDown() override {
        Global_Config& config = Global_Config::Instance();
        for (const char16_t* option : {u"externalmetadata", u"externalmetadataconfig"})
            config.Set_Option(option, u"");
        // LineEnds switches the separator to a bare line feed, while the literals in the other
        // tests contain "\r\n".
        config.Set_Option(u"lineseparator", u"\r\n");
        config.Set_Event_Callback(u"");
        Report_Double::TearDown();
    }
    // Exports whatever Analysis and the options hold at the time of the call. A test can therefore
    // change a stream or an option and compose again to see the effect.
    std::string Compose() {
        Inform(u"NISO_Z39.87");
        return Report();
    }
    // The lines of the flattened document that hold the part.
    std::vector<std::string> Lines_With(const std::string& xml, const std::string& part) {
        std::vector<std::string> found;
        for (const std::string& line : Flatten_Xml(xml))
            if (Has(line, part)) found.push_back(line.substr(line.rfind('/') + 1));
        return found;
    }
    // Replaces the analysis and so drops the streams added before. Stream positions taken from the
    // old analysis mean nothing afterwards.
    void Fresh() { Analysis = std::make_unique<orbicle::Orbicle_Internal>(); }
    // A General stream and one Image stream with these fields.
    void Image_With(const std::vector<std::pair<const char16_t*, const char16_t*>>& fields) {
        Fresh();
        const std::uint64_t general = Add_Stream(StreamKind::General);
        Set(StreamKind::General, general, u"FileName", u"image");
        const std::uint64_t image = Add_Stream(StreamKind::Image);
        // "FileSize" goes to the General stream, and "General_Format" is a key of this helper
        // alone that becomes the General stream's "Format", since plain "Format" means the
        // image's. FileSize is set at the image's position, which works because both streams are
        // the first of their kind in a fresh analysis. The string_view wrapping makes the
        // comparison look at characters; comparing the bare pointers would compare addresses.
        for (const auto& [name, value] : fields)
            Set(name == std::u16string_view(u"FileSize") || name == std::u16string_view(u"General_Format")
                    ? StreamKind::General
                    : StreamKind::Image,
                name == std::u16string_view(u"General_Format") ? general : image,
                name == std::u16string_view(u"General_Format") ? u"Format" : name, value);
    }
};

// ---- Values of one image ----

TEST_F(Niso, Components) {
    // Headrooms is the expected number of headroom elements and Headroom the numerator each of
    // them holds. Samples is the expected samplesPerPixel, which follows the colour space alone.
    struct Case {
        const char16_t* Color_Space;
        const char16_t* Bit_Depth;
        std::vector<std::string> Components;
        std::size_t Headrooms;
        const char* Headroom;
        const char* Samples;
    };
    // The headroom is the largest value of the depth, 2^depth - 1: 8 bits give 255, 16 give 65535
    // and 63 give 9223372036854775807. Depths 0, 64 and 264 give none, where 264 cut to 8 bits
    // would be 8 and would wrongly yield 255. In the last case the accented letter takes two bytes
    // in UTF-8 but counts once, so two samples are expected, not three.
    const Case cases[] = {
        {u"RGB", u"8", {"R", "G", "B"}, 3, "255", "3"},
        {u"CMYK", u"8", {"C", "M", "Y", "K"}, 4, "255", "4"},
        {u"Y", u"16", {"Y"}, 1, "65535", "1"},
        {u"Y", u"63", {"Y"}, 1, "9223372036854775807", "1"},
        {u"RGB", u"64", {"R", "G", "B"}, 0, "", "3"},
        {u"RGB", u"0", {"R", "G", "B"}, 0, "", "3"},
        // A depth beyond 255 is no 8-bit value that wraps round.
        {u"RGB", u"264", {"R", "G", "B"}, 0, "", "3"},
        // A letter beyond ASCII is one component, written whole.
        {u"\u00c9Y", u"8", {"\xc3\x89", "Y"}, 2, "255", "2"},
    };
    for (const Case& c : cases) {
        Image_With({{u"ColorSpace", c.Color_Space}, {u"BitDepth", c.Bit_Depth}});
        const std::string xml = Compose();
        SCOPED_TRACE(U8(c.Color_Space) + " " + U8(c.Bit_Depth));
        EXPECT_EQ(Xml_Fault(xml), "");
        std::vector<std::string> components;
        // The " = " in the part selects lines that carry text, and the three characters are then
        // skipped to leave the bare letter. The order of the letters is compared too, so CMYK must
        // come out as C, M, Y, K.
        for (const std::string& line : Lines_With(xml, "/mix:componentPhotometricInterpretation = "))
            components.push_back(line.substr(line.find(" = ") + 3));
        EXPECT_EQ(components, c.Components);
        // A footroom is expected for each component whatever the depth, even where the headroom is
        // left out.
        EXPECT_EQ(Count(xml, "<mix:footroom>"), c.Components.size());
        EXPECT_EQ(Count(xml, "<mix:headroom>"), c.Headrooms);
        // Counts numerators that begin with the expected text. Where Headroom is empty any
        // headroom numerator would match, so those cases prove that none was written.
        std::size_t headrooms = 0;
        for (const std::string& line : Flatten_Xml(xml))
            if (Has(line, "/mix:headroom/mix:numerator = " + std::string(c.Headroom))) ++headrooms;
        EXPECT_EQ(headrooms, c.Headrooms);
        // The depth is written as given, including 0 and 264, so leaving out the headroom does not
        // leave out the sample size.
        EXPECT_EQ(Count(xml, "<mix:bitsPerSampleValue>" + U8(c.Bit_Depth) + "<"), c.Components.size());
        EXPECT_TRUE(Has(xml, "<mix:samplesPerPixel>" + std::string(c.Samples) + "<")) << xml;
    }
}

TEST_F(Niso, Rationals) {
    struct Case {
        const char16_t* Value;
        const char* Numerator;
        const char* Denominator; // empty: none
    };
    // Trailing zeros of the fraction go first, then the point is removed and the denominator is 10
    // to the number of decimals left. So 2.540 becomes 2.54 and then 254/100, while 72.000 has no
    // decimals left and needs no denominator. The leading zero of 0.5 stays, giving "05". The last
    // value has more digits than a 64-bit integer can hold, so a conversion through a number would
    // lose the final 1.
    const Case cases[] = {
        {u"300", "300", ""},
        {u"72.000", "72", ""},
        {u"2.540", "254", "100"},
        {u"0.5", "05", "10"},
        {u"1.0000000000000000000000001", "10000000000000000000000001", "10000000000000000000000000"},
    };
    for (const Case& c : cases) {
        // The function appends to whatever node it is given, so a bare node is enough and no
        // report is composed.
        Output_Node node("f", "", false);
        orbicle::Append_Niso_Rational(node, c.Value);
        SCOPED_TRACE(U8(c.Value));
        // An ASSERT rather than an EXPECT, because the lines below index the children and would
        // read past the list if one were missing.
        ASSERT_EQ(node.Child_List.size(), *c.Denominator ? 2U : 1U);
        EXPECT_EQ(node.Child_List[0]->Element_Name, "mix:numerator");
        EXPECT_EQ(node.Child_List[0]->Text_Value, c.Numerator);
        if (*c.Denominator) {
            EXPECT_EQ(node.Child_List[1]->Element_Name, "mix:denominator");
            EXPECT_EQ(node.Child_List[1]->Text_Value, c.Denominator);
        }
    }
}

TEST_F(Niso, SamplingFrequencies) {
    struct Case {
        const char16_t* Unit;
        const char* Written; // empty: no unit element
    };
    // An unknown unit such as "furlong" costs only the unit element; both frequencies are still
    // expected.
    for (const Case& c : {Case{u"dpi", "in."}, Case{u"dpcm", "cm"}, Case{u"", "no absolute unit of measurement"},
                          Case{u"furlong", ""}}) {
        // One whole and one fractional density show both forms in the same document: 300 gets a
        // numerator only, 2.540 gets 254 over 100.
        Image_With({{u"Density_X", u"300"}, {u"Density_Y", u"2.540"}, {u"Density_Unit", c.Unit}});
        const std::string xml = Compose();
        EXPECT_EQ(Xml_Fault(xml), "");
        std::vector<std::string> expected;
        if (*c.Written) expected.push_back("mix:samplingFrequencyUnit = " + std::string(c.Written));
        // The entries without " = " are the lines of the enclosing elements. The vectors are
        // compared in order, so the unit must precede the frequencies and X must precede Y.
        expected.insert(expected.end(), {"mix:xSamplingFrequency", "mix:numerator = 300", "mix:ySamplingFrequency",
                                         "mix:numerator = 254", "mix:denominator = 100"});
        // The slash at the end keeps the line of the SpatialMetrics element itself out of the
        // result.
        std::vector<std::string> metrics = Lines_With(xml, "/mix:SpatialMetrics/");
        EXPECT_EQ(metrics, expected) << U8(c.Unit);
        // No colour space: no colour encoding.
        EXPECT_FALSE(Has(xml, "mix:ImageColorEncoding"));
    }
}

TEST_F(Niso, OtherValues) {
    // These are values the export rewrites: Raw becomes Uncompressed, Little becomes little
    // endian, TIFF becomes image/tiff, and the colons in the date turn into hyphens with a T
    // before the time.
    Image_With({{u"Format", u"Raw"},
                {u"Format_Settings_Endianness", u"Little"},
                {u"FileSize", u"0"},
                {u"General_Format", u"TIFF"},
                {u"Encoded_Date", u"2021:03:04 05:06:07"}});
    std::string xml = Compose();
    EXPECT_EQ(Xml_Fault(xml), "");
    // The line end and tabs inside the FormatDesignation part also fix how deep the element is
    // nested.
    for (const char* part :
         {"<mix:compressionScheme>Uncompressed<", "<mix:byteOrder>little endian<",
          "<mix:FormatDesignation>\r\n\t\t\t<mix:formatName>image/tiff<", "<mix:dateTimeCreated>2021-03-04T05:06:07<"})
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    // A size of 0 is treated as no size. With no width, height or colour space there is nothing
    // for BasicImageInformation to hold, so that element is missing as well.
    EXPECT_FALSE(Has(xml, "mix:fileSize"));
    EXPECT_FALSE(Has(xml, "mix:BasicImageInformation"));

    // Here the values have no rewriting: JPEG and the unknown byte order Middle pass through
    // unchanged. The date already has hyphens and must give the same result as the colon form
    // above.
    Image_With({{u"Format", u"JPEG"},
                {u"Format_Settings_Endianness", u"Middle"},
                {u"FileSize", u"1234"},
                {u"Encoded_Date", u"2021-03-04 05:06:07"}});
    // Position 0 is the General stream that Image_With has just added. The library name on its own
    // gives a scanner model but no manufacturer.
    Set(StreamKind::General, 0, u"Encoded_Library_Name", u"Model 9");
    xml = Compose();
    for (const char* part :
         {"<mix:compressionScheme>JPEG<", "<mix:byteOrder>Middle<", "<mix:fileSize>1234<",
          "<mix:dateTimeCreated>2021-03-04T05:06:07<", "<mix:ScannerModel>\r\n\t\t\t\t<mix:scannerModelName>Model 9<"})
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    // Image_With started a new analysis, so the TIFF format of the first half is gone and no
    // designation is expected.
    EXPECT_FALSE(Has(xml, "mix:FormatDesignation"));
    EXPECT_FALSE(Has(xml, "mix:scannerManufacturer"));
}

// An uncompressed RGB TIFF of 64 x 48 at 72 dpi, as the TIFF parser fills it.
TEST_F(Niso, UncompressedTiffFields) {
    Image_With({{u"General_Format", u"TIFF"},
                {u"FileSize", u"9414"},
                {u"Format", u"Raw"},
                {u"Format_Settings_Endianness", u"Little"},
                {u"Width", u"64"},
                {u"Height", u"48"},
                {u"ColorSpace", u"RGB"},
                {u"BitDepth", u"8"},
                {u"Density_X", u"72"},
                {u"Density_Y", u"72"},
                {u"Density_Unit", u"dpi"}});
    const std::string xml = Compose();
    EXPECT_EQ(Xml_Fault(xml), "");
    const std::vector<std::string> lines = Flatten_Xml(xml);
    // Pins the start of the document line by line, with the attributes listed straight after their
    // element. Moving an element in the export breaks this comparison even when its value is
    // right.
    const std::vector<std::string> expected = {
        "/mix:mix",
        "/mix:mix@xmlns:mix=http://www.loc.gov/mix/v20",
        "/mix:mix@xmlns:xsi=http://www.w3.org/2001/XMLSchema-instance",
        "/mix:mix@xsi:schemaLocation=http://www.loc.gov/mix/v20 http://www.loc.gov/standards/mix/mix20/mix20.xsd",
        "/mix:mix/mix:BasicDigitalObjectInformation",
        "/mix:mix/mix:BasicDigitalObjectInformation/mix:ObjectIdentifier",
        "/mix:mix/mix:BasicDigitalObjectInformation/mix:ObjectIdentifier/mix:objectIdentifierType = Orbicle",
        "/mix:mix/mix:BasicDigitalObjectInformation/mix:fileSize = 9414",
        "/mix:mix/mix:BasicDigitalObjectInformation/mix:FormatDesignation",
        "/mix:mix/mix:BasicDigitalObjectInformation/mix:FormatDesignation/mix:formatName = image/tiff",
        "/mix:mix/mix:BasicDigitalObjectInformation/mix:byteOrder = little endian",
        "/mix:mix/mix:BasicDigitalObjectInformation/mix:Compression",
        "/mix:mix/mix:BasicDigitalObjectInformation/mix:Compression/mix:compressionScheme = Uncompressed",
        "/mix:mix/mix:BasicImageInformation",
        "/mix:mix/mix:BasicImageInformation/mix:BasicImageCharacteristics",
        "/mix:mix/mix:BasicImageInformation/mix:BasicImageCharacteristics/mix:imageWidth = 64",
        "/mix:mix/mix:BasicImageInformation/mix:BasicImageCharacteristics/mix:imageHeight = 48",
    };
    // Stops the test when the document is too short, since the iterator range below would
    // otherwise run past the end of lines.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_EQ(Lines_With(xml, "/mix:SpatialMetrics/"),
              (std::vector<std::string>{"mix:samplingFrequencyUnit = in.", "mix:xSamplingFrequency",
                                        "mix:numerator = 72", "mix:ySamplingFrequency", "mix:numerator = 72"}));
    // One entry per component of RGB, hence three.
    EXPECT_EQ(Count(xml, "<mix:bitsPerSampleValue>8<"), 3U);
    EXPECT_TRUE(Has(xml, "<mix:bitsPerSampleUnit>integer<"));
    EXPECT_TRUE(Has(xml, "<mix:samplesPerPixel>3<"));
}

// Unlike the tests above, the fields come from parsing a fixture file, so this covers the path
// from Open_File to the finished document.
TEST_F(Niso, PngFile) {
    WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/cover.png");
    Analysis->Open_File(path);
    const std::string xml = Compose();
    EXPECT_EQ(Xml_Fault(xml), "");
    EXPECT_EQ(Split_Xml_Documents(xml).size(), 1U);
    // The identifier value and the file size are checked by their opening tags only, which leaves
    // their content open.
    for (const char* part : {"<mix:compressionScheme>PNG<", "<mix:imageWidth>16<", "<mix:imageHeight>16<",
                             "<mix:colorSpace>RGB<", "<mix:objectIdentifierValue>", "<mix:fileSize>"})
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    // The TIFF file below does get a designation; for this PNG the element is left out.
    EXPECT_FALSE(Has(xml, "mix:FormatDesignation"));
}

TEST_F(Niso, TiffFile) {
    WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/rgb_raw.tif");
    Analysis->Open_File(path);
    const std::string xml = Compose();
    EXPECT_EQ(Xml_Fault(xml), "");
    EXPECT_EQ(Split_Xml_Documents(xml).size(), 1U);
    // The size is that of the fixture itself, so replacing the file means changing 9424 here. The
    // 9414 in UncompressedTiffFields is a value set by hand and is independent of it.
    for (const char* part : {"<mix:formatName>image/tiff<", "<mix:byteOrder>little endian<",
                             "<mix:compressionScheme>Uncompressed<", "<mix:imageWidth>64<", "<mix:imageHeight>48<",
                             "<mix:fileSize>9424<"})
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    EXPECT_EQ(Count(xml, "<mix:bitsPerSampleValue>8<"), 3U) << xml;
}

// ---- Documents ----

TEST_F(Niso, OneDocumentPerImage) {
    // With no image stream the export still gives one document, whose root has the namespaces and
    // no children.
    Add_Stream(StreamKind::General);
    std::string xml = Compose();
    const std::string empty_root = "<mix:mix xmlns:mix=\"http://www.loc.gov/mix/v20\" "
                                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                   "xsi:schemaLocation=\"http://www.loc.gov/mix/v20 "
                                   "http://www.loc.gov/standards/mix/mix20/mix20.xsd\" />\r\n";
    // The XML declaration has 38 characters and its line end two, which makes 40. Start and end
    // are compared separately, so the text between them is free to vary.
    EXPECT_EQ(xml.compare(0, 40, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"), 0) << xml;
    EXPECT_EQ(xml.substr(xml.size() - empty_root.size()), empty_root) << xml;
    EXPECT_EQ(Split_Xml_Documents(xml).size(), 1U);
    EXPECT_EQ(Xml_Fault(xml), "");

    // Added to the same analysis, so the two images replace the empty document rather than adding
    // to it: two are expected, not three.
    for (const char16_t* space : {u"RGB", u"Y"}) {
        const std::uint64_t image = Add_Stream(StreamKind::Image);
        Set(StreamKind::Image, image, u"ColorSpace", space);
    }
    xml = Compose();
    const std::vector<std::string> documents = Split_Xml_Documents(xml);
    ASSERT_EQ(documents.size(), 2U);
    // The documents follow the order of the image streams, each holding only its own image's
    // values.
    EXPECT_TRUE(Has(documents[0], "<mix:colorSpace>RGB<"));
    EXPECT_TRUE(Has(documents[1], "<mix:colorSpace>Y<"));
    for (const std::string& document : documents) {
        EXPECT_EQ(Xml_Fault(document), "") << document;
        // The text stops right after the "v", so a new library version does not break the test.
        EXPECT_TRUE(Has(document, "<!-- Generated at 2003-04-05T12:30:45Z by OrbicleLib - v"));
    }
    EXPECT_TRUE(trelvox_test::Python_Parses_Xml(documents));
}

TEST_F(Niso, ExternalMetadata) {
    Messages.clear();
    const auto address = reinterpret_cast<std::uintptr_t>(&Record_Message);
    WideString callback;
    callback.Decode_Utf8("CallBack=memory://" + std::to_string(address) + ";UserHandler=memory://1");
    Global_Config& config = Global_Config::Instance();
    config.Set_Event_Callback(callback);
    const std::uint64_t general = Add_Stream(StreamKind::General);
    const std::uint64_t image = Add_Stream(StreamKind::Image);
    Set(StreamKind::Image, image, u"Format", u"PNG");
    // A table with semicolons between columns: the first line names them, and the FileName column
    // selects the row. The Title of that row replaces %Title% in the template.
    config.Set_Option(u"externalmetadata", u"FileName;Title\r\nshot.png;My shot\r\n");
    const WideString wrapped = u"<ebucore:ebuCoreMain><ebucore:coreMetadata><dc:title>%Title%</dc:title>"
                               u"</ebucore:coreMetadata></ebucore:ebuCoreMain>";
    config.Set_Option(u"externalmetadataconfig", wrapped);

    // No file name: the empty report and the message.
    EXPECT_EQ(Compose(), "");
    EXPECT_EQ(Messages, std::vector<std::u16string>{u"File name not found in external metadata file"});

    // Name and extension are joined with a dot to find the row, so "shot" and "png" match
    // "shot.png".
    Set(StreamKind::General, general, u"FileName", u"shot");
    Set(StreamKind::General, general, u"FileExtension", u"png");
    std::string xml = Compose();
    EXPECT_EQ(Xml_Fault(xml), "");
    const std::string version = U8(Global_Config::Get_Library_Version_Text());
    const std::string start =
        "<mix:Extension>\r\n\t\t<ebucore:ebuCoreMain xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:ebucore=\"urn:ebu:metadata-schema:ebucore\" xmlns:xalan=\"http://xml.apache.org/xalan\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"urn:ebu:metadata-schema:ebucore "
        "https://www.ebu.ch/metadata/schemas/EBUCore/20171009/ebucore.xsd\" version=\"1.8\" "
        "writingLibraryName=\"OrbicleLib\" writingLibraryVersion=\"" +
        version.substr(version.find(" - v") + 4) + "\" dateLastModified=\"2003-04-05\" timeLastModified=\"12:30:45Z\">";
    EXPECT_TRUE(Has(xml, start)) << xml;
    EXPECT_TRUE(Has(xml, "<dc:title>My shot</dc:title>")) << xml;
    // The extension is the root's last child.
    EXPECT_TRUE(Has(xml, "</mix:Extension>\r\n</mix:mix>\r\n")) << xml;

    // The wrapper only when the template opens with it; its elements then go under "mix:Extension".
    config.Set_Option(u"externalmetadataconfig",
                      WideString(100, u' ') + u"<ebucore:ebuCoreMain><title>%Title%</title></ebucore:ebuCoreMain>");
    xml = Compose();
    EXPECT_EQ(Xml_Fault(xml), "");
    EXPECT_TRUE(Has(xml, "<mix:Extension>\r\n\t\t<title>My shot</title>\r\n\t</mix:Extension>")) << xml;
    EXPECT_FALSE(Has(xml, "writingLibraryName"));

    // A merge that fails gives the empty report.
    Messages.clear();
    // The element is left open, so the template is not valid XML. A failed merge discards the
    // whole report, not just the extension.
    config.Set_Option(u"externalmetadataconfig", u"<ebucore:ebuCoreMain>");
    EXPECT_EQ(Compose(), "");
    EXPECT_EQ(Messages, std::vector<std::u16string>{u"Invalid XML template for external metadata"});
}

// ---- Line ends and well-formed output ----

TEST_F(Niso, LineEnds) {
    Image_With({{u"ColorSpace", u"RGB"}});
    // A second image makes the report two documents, so the line end where they join is covered
    // too.
    Add_Stream(StreamKind::Image);
    std::string text = Compose();
    std::size_t bare = 0;
    // Counts line feeds without a carriage return before them. The test for index 0 comes first,
    // so text[index - 1] is not read before the start.
    for (std::size_t index = 0; index < text.size(); ++index)
        if (text[index] == '\n' && (index == 0 || text[index - 1] != '\r')) ++bare;
    EXPECT_EQ(bare, 0U);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The option takes effect at the next Compose without rebuilding the analysis.
    Global_Config::Instance().Set_Option(u"lineseparator", u"\n");
    text = Compose();
    EXPECT_FALSE(Has(text, "\r"));
    EXPECT_TRUE(Has(text, "</mix:mix>\n<?xml "));
}

TEST_F(Niso, HostileValuesStayWellFormed) {
    // Each piece breaks XML in its own way: "--" may not stand inside a comment, "<" and "&" need
    // escaping, and the control character 1 is not allowed in XML 1.0 even when escaped.
    WideString hostile = u"a--b<c&d\x01";
    hostile += char16_t(0xD800); // a lone surrogate
    // A hyphen at the very end would run into the closing mark of a comment.
    hostile += u"e-";
    std::vector<std::pair<const char16_t*, const char16_t*>> fields;
    for (const char16_t* name : {u"Format", u"Format_Settings_Endianness", u"Width", u"Height", u"ColorSpace",
                                 u"BitDepth", u"Encoded_Date", u"Density_X", u"Density_Y", u"Density_Unit"})
        fields.emplace_back(name, hostile.c_str());
    Image_With(fields);
    // These belong to the General stream, which Image_With fills only in part, so they are set
    // directly.
    for (const char16_t* name : {u"CompleteName", u"FileSize", u"Encoded_Application_Name"})
        Set(StreamKind::General, 0, name, hostile);
    const std::string xml = Compose();
    EXPECT_EQ(Xml_Fault(xml), "") << xml;
    EXPECT_TRUE(trelvox_test::Python_Parses_Xml({xml}));
}

} // namespace

} // namespace niso_export_test
