// Dolby Vision metadata documents: the schema check (tables of 4.0.2, 5.1.0 and 6.0.0, element and attribute
// rules, value checks, track-type rules of 6.0.0) and its bound on distinct problems.
#include "config/Global_Config.h"
#include "parsers/video/dolbyvision/DolbyVision_Schema.h"
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace dolbyvisionschema_test {

using orbicle::DolbyVision_Schema_Element;
using orbicle::DolbyVision_Value_Type;
using orbicle::File_DolbyVisionMetadata;
using orbicle::Schema_Message_Collector;
using Dv_Run = trelvox_test::Container_Run<File_DolbyVisionMetadata>;

namespace {

// Means "no bound" in the value types below. With an upper bound of Inf even the text INF passes,
// and the description leaves that side out, so 0 to Inf for kind 7 reads "float >= 0".
constexpr double Inf = std::numeric_limits<double>::infinity();

// Rules of every distinct array reachable from the roots; fails when an array does not end with its null rule
// within a sane length.
std::size_t Count_Rules(const DolbyVision_Schema_Element* array, std::set<const void*>& seen) {
    // Arrays are identified by their address. One that is shared by several parents is counted at
    // its first visit and gives 0 afterwards, which also ends the recursion when a table refers
    // back to itself. A rule without children passes null and adds 0.
    if (!array || !seen.insert(array).second) return 0;
    std::size_t count = 0;
    std::size_t i = 0;
    // The bound of 64 includes the closing null rule, so an array may hold at most 63 rules. With
    // 64 named entries the loop stops at i == 64 and the check after it fails.
    for (; i < 64 && array[i].Name; ++i) {
        ++count;
        // Attribute lists are walked the same way with a bound of 16: at most 15 attributes and
        // the null entry. Reaching a == 16 fails and names the element that owns the list.
        if (const auto* attributes = array[i].Attributes) {
            std::size_t a = 0;
            while (a < 16 && attributes[a].Name) ++a;
            EXPECT_LT(a, 16U) << array[i].Name << " attributes do not end with their null entry";
        }
        count += Count_Rules(array[i].Children, seen);
    }
    EXPECT_LT(i, 64U) << "a child array does not end with its null rule";
    // The closing rule is looked at only when the loop found one, because at i == 64 the index
    // would be past the range walked. Its other pointers must be null too, not just its name.
    if (i < 64) {
        EXPECT_EQ(array[i].Children, nullptr);
        EXPECT_EQ(array[i].Attributes, nullptr);
    }
    return count;
}

// Runs one XML document through the parser and returns its schema messages, each ending in a
// newline, or an empty string when there is no schema field. The newline lets a test tell "is
// missing" from "is missing (2 times)" by searching for the text together with its line end.
std::string Schema_Messages(const std::string& body) {
    Dv_Run run;
    run.Run("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body);
    // A document that is not accepted has no schema field either, so without this check a case
    // that lists just absent texts would pass without anything having been tested.
    EXPECT_TRUE(run.Parser.Is_Accepted());
    // The conformance field holds the messages joined by " / ", each with its place: one message a line, without
    // the place.
    const std::string fields = trelvox_test::All_Fields(run.Parser);
    // The whole family of schema problems arrives as one field on one line, which is why it has to
    // be split again below.
    const std::string line = trelvox_test::Line_With(fields, "DolbyVision Schema: ");
    if (line.empty()) return {};
    // The text after the first ": " is the list itself. The appended separator gives the last
    // message the same ending as the others, so the two patterns below match it as well.
    std::string messages = line.substr(line.find(": ") + 2) + " / ";
    // A message reported once ends in " (conf, offset 0x1A) / " and loses the whole parenthesis.
    messages = std::regex_replace(messages, std::regex(" \\(conf, offset 0x[0-9A-Fa-f]+\\) / "), "\n");
    // A repeated message carries its count in the same parenthesis: "x (2 times, conf, offset
    // 0x1A) / " becomes "x (2 times)" and a newline. The pattern above cannot match this form,
    // since there "conf" must follow the opening parenthesis directly.
    return std::regex_replace(messages, std::regex(", conf, offset 0x[0-9A-Fa-f]+\\) / "), ")\n");
}

// States the version through the Version element alone, with no version attribute and no
// namespace. It also serves for 5.x and for the incomplete "6.0", whose documents share the
// Outputs layout here.
std::string Mdf4(const std::string& version, const std::string& outputs) {
    return "<DolbyLabsMDF><Version>" + version + "</Version><Outputs>" + outputs + "</Outputs></DolbyLabsMDF>";
}

// The root name is a parameter because some rules of 6.0.0 depend on it: the same Track content
// gets other messages under DolbyVisionFrameData than under DolbyLabsMDF.
std::string Mdf6(const std::string& tracks, const std::string& root = "DolbyLabsMDF") {
    return "<" + root + "><Version>6.0.0</Version>" + tracks + "</" + root + ">";
}

} // namespace

TEST(DolbyVisionSchema, TablesHoldEveryRuleAndEndWithTheNullRule) {
    // One set serves both versions, so an array that is reachable from a V5 root as well as a V6
    // root adds to the first total and not to the second. The order of the two loops is therefore
    // part of the expected numbers.
    std::set<const void*> seen;
    std::size_t v5 = 0;
    for (const DolbyVision_Schema_Element* root :
         {orbicle::DolbyVision_Schema_V5_DolbyLabsMDF, orbicle::DolbyVision_Schema_V5_DolbyVisionGlobalDataGSP,
          orbicle::DolbyVision_Schema_V5_DolbyVisionFrameData, orbicle::DolbyVision_Schema_V5_DolbyVisionIntegratedData})
        v5 += Count_Rules(root, seen);
    // The total covers the four roots together, without double counting shared arrays. It changes
    // when a rule is added or removed, and also when two parents start or stop sharing one child
    // array.
    EXPECT_EQ(v5, 110U);
    std::size_t v6 = 0;
    for (const DolbyVision_Schema_Element* root :
         {orbicle::DolbyVision_Schema_V6_DolbyLabsMDF, orbicle::DolbyVision_Schema_V6_DolbyVisionGlobalDataGSP,
          orbicle::DolbyVision_Schema_V6_DolbyVisionFrameData, orbicle::DolbyVision_Schema_V6_DolbyVisionIntegratedData})
        v6 += Count_Rules(root, seen);
    // Counts the rules in arrays that the V5 walk did not already visit.
    EXPECT_EQ(v6, 101U);
}

TEST(DolbyVisionSchema, ElementAndAttributeRules) {
    // Two of these in one document must give a single message with "(2 times)", which shows that
    // equal problems are merged by path and text and not listed per element.
    const std::string output_without_id =
        "<Output><CompositionName>c</CompositionName><NumberVideoTracks>1</NumberVideoTracks>"
        "<CanvasAspectRatio>1.78</CanvasAspectRatio><ImageAspectRatio>1.78</ImageAspectRatio><Video/></Output>";
    // Expected and Absent are plain substrings, so a text may leave out the start of the path. An
    // Absent text such as "DolbyLabsMDF" rules out every message whose path holds that root name.
    struct Case {
        std::string Body;
        std::vector<std::string> Expected; // each exactly once
        std::vector<std::string> Absent;
    };
    // Versions 4.0.1, 5.0.0 and 6.0 must give no message for the same Output that fails under
    // 4.0.2. Path names drop the namespace prefix, and xmlns and xsi attributes are passed over
    // while a plain version attribute is reported. An unknown element is reported once and not
    // entered, so Deeper does not appear. ApplicationType is refused in 4.0.2 and accepted in
    // 5.1.0, and hlg likewise. In a Channel, the children L1, L2, L1 count as two mixes, and a
    // Channel holding just an unknown element counts as empty.
    const Case cases[] = {
        {Mdf4("4.0.2", output_without_id + output_without_id),
         {"DolbyLabsMDF/Outputs/Output/UniqueID element is missing (2 times)"},
         {"UniqueID element is missing\n"}},
        {Mdf4("4.0.1", output_without_id), {}, {"DolbyLabsMDF"}},
        {Mdf4("5.0.0", output_without_id), {}, {"DolbyLabsMDF"}},
        {Mdf4("6.0", output_without_id), {}, {"DolbyLabsMDF"}},
        {"<DolbyVisionGlobalData version=\"5.1.0\"><EditRate>25</EditRate><Bogus/></DolbyVisionGlobalData>",
         {},
         {"Bogus"}},
        {"<DolbyVisionIntegratedWrapper><DolbyVisionGlobalData version=\"5.1.0\"><EditRate>25</EditRate><Bogus/>"
         "</DolbyVisionGlobalData></DolbyVisionIntegratedWrapper>",
         {},
         {"Bogus"}},
        {"<dvmd:DolbyLabsMDF xmlns:dvmd=\"http://www.dolby.com/schemas/dvmd/6_0_0\" version=\"6.0.0\" "
         "xmlns=\"x\" xmlns:xsi=\"y\" xsi:schemaLocation=\"z\"><dvmd:Version>6.0.0</dvmd:Version>"
         "</dvmd:DolbyLabsMDF>",
         {"DolbyLabsMDF@version attribute is not part of the specs", "DolbyLabsMDF/Track element is missing"},
         {"xmlns", "xsi"}},
        {Mdf4("4.0.2", "<Output><Video><Track><Level6 level=\"7\"><MaxCLL>1</MaxCLL><MaxFALL>1</MaxFALL></Level6>"
                       "</Track></Video></Output>"),
         {"DolbyLabsMDF/Outputs/Output/Video/Track/Level6@level value \"7\" is not permitted, \"6\" is expected"},
         {}},
        {Mdf4("4.0.2", "<Output><Video><Track><Level6><MaxCLL>1</MaxCLL><MaxFALL>1</MaxFALL></Level6>"
                       "</Track></Video></Output>"),
         {"DolbyLabsMDF/Outputs/Output/Video/Track/Level6@level attribute is missing"},
         {}},
        {Mdf4("4.0.2", "<Output><NumberVideoTracks>x<Bogus/></NumberVideoTracks></Output>"),
         {"DolbyLabsMDF/Outputs/Output/NumberVideoTracks value \"x\" is not permitted, non negative integer is "
          "expected",
          "DolbyLabsMDF/Outputs/Output/NumberVideoTracks child elements are not permitted"},
         {"Bogus"}},
        {Mdf4("4.0.2", "<Output><Video/><ImageAspectRatio>1</ImageAspectRatio><CanvasAspectRatio>1"
                       "</CanvasAspectRatio></Output>"),
         {"DolbyLabsMDF/Outputs/Output/ImageAspectRatio element is not at the expected position",
          "DolbyLabsMDF/Outputs/Output/CanvasAspectRatio element is not at the expected position"},
         {}},
        {Mdf4("4.0.2", "<Output><Video><Track><PluginNode><DVGlobalData level=\"0\"><MasteringDisplay>"
                       "<ApplicationType>ALL</ApplicationType><Unknown><Deeper/></Unknown></MasteringDisplay>"
                       "</DVGlobalData></PluginNode></Track></Video></Output>"),
         {"MasteringDisplay/ApplicationType element is not part of the specs",
          "MasteringDisplay/Unknown element is not part of the specs"},
         {"ApplicationType element is missing", "Deeper", "Level11"}},
        {Mdf4("5.1.0", "<Output><Video><Track><PluginNode><DVGlobalData level=\"0\"><MasteringDisplay>"
                       "<ApplicationType>ALL</ApplicationType></MasteringDisplay></DVGlobalData></PluginNode>"
                       "</Track></Video></Output>"),
         {"Track/PluginNode/Level11 element is missing"},
         {"ApplicationType"}},
        {Mdf4("4.0.2", "<Output><Video><Track><ColorEncoding><Encoding>hlg</Encoding></ColorEncoding></Track>"
                       "</Video></Output>"),
         {"Encoding value \"hlg\" is not permitted, one of pq, linear, gamma_bt1886, gamma_dci, gamma_22, gamma_24 "
          "is expected"},
         {}},
        {Mdf4("5.1.0", "<Output><Video><Track><ColorEncoding><Encoding>hlg</Encoding></ColorEncoding></Track>"
                       "</Video></Output>"),
         {},
         {"Encoding value"}},
        {Mdf6("<Track type=\"DynamicDolbyVision\" uuid=\"01234567-89ab-cdef-0123-456789ABCDEF\"><UniversalData/>"
              "<Channel type=\"L1\" name=\"n\"><L1 f=\"0\">0 0.5 1</L1><L2 f=\"0\"><Trim t=\"1\">0 0 0 0 0 0</Trim>"
              "</L2><L1 f=\"1\">0 0.5 1</L1></Channel><Channel type=\"L1\" name=\"n\"/>"
              "<Channel type=\"L1\" name=\"n\"><Unknown/></Channel></Track>"),
         {"DolbyLabsMDF/Track/Channel element contains L1 and L2 elements, only one kind is permitted (2 times)",
          "DolbyLabsMDF/Track/Channel element is empty, one child element is expected (2 times)"},
         {"uuid"}},
        {Mdf6("<Track type=\"DynamicDolbyVision\" uuid=\"{01234567-89ab-cdef-0123-456789abcdef}\"><UniversalData>"
              "<FrameRate>4294967296 1</FrameRate></UniversalData><Channel type=\"L8\" name=\"n\"><L8 f=\"1 2 3\">"
              "<HueShift t=\"1\">0 0 0 0 0 0</HueShift><Trim t=\"1\">0 0 0 0 0 0 0 0</Trim></L8></Channel>"
              "</Track>"),
         {"DolbyLabsMDF/Track@uuid value \"{01234567-89ab-cdef-0123-456789abcdef}\" is not permitted, UUID is "
          "expected",
          "FrameRate value \"4294967296 1\" is not permitted, list of 2 non negative integers is expected",
          "L8@f value \"1 2 3\" is not permitted, list of 1 to 2 non negative integers is expected"},
         {"position"}},
        {Mdf6("<Track type=\"GlobalDolbyVision\"/>", "DolbyVisionFrameData") + "",
         {"DolbyVisionFrameData/FrameNumber element is missing"},
         {}},
    };
    // Each document gets its own parser run, so counts such as "(2 times)" cannot build up from
    // one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        const std::string messages = Schema_Messages(c.Body);
        // The count must be exactly 1: zero means the problem was missed, and two means that equal
        // messages were not merged or that the text is too short to be distinct.
        for (const std::string& text : c.Expected)
            EXPECT_EQ(trelvox_test::Count_Of(messages, text), 1U) << text << '\n' << messages;
        for (const std::string& text : c.Absent)
            EXPECT_EQ(messages.find(text), std::string::npos) << text << '\n' << messages;
    }
}

// Covers rules that depend on more than the element's place in the table: the type of the track,
// the name of the root, and which children stand together.
TEST(DolbyVisionSchema, TrackTypeRules) {
    struct Case {
        std::string Body;
        std::vector<std::string> Expected;
        std::vector<std::string> Absent;
    };
    // Leaves Channel and Track open on purpose. Each case that uses it adds its SDRDefinition
    // elements and then both closing tags.
    const std::string sdr = "<Track type=\"GlobalDolbyVision\"><Channel type=\"SDRDefinition\" name=\"n\">";
    // Under DolbyVisionFrameData a Track without a type is counted together with a
    // GlobalDolbyVision one, hence "(2 times)". The type "Other" gets no track-type message, but
    // L1 still needs its f attribute there. Under DolbyVisionIntegratedData L1 may go without f.
    // L2 in a global track of DolbyVisionGlobalDataGSP breaks two rules and gives two messages.
    // SDRDefinition passes with its four elements alone or with SDRDerivationNotAllowed alone, and
    // an empty one does not trigger this message. Two of the four, or all four plus
    // SDRDerivationNotAllowed, are refused.
    const Case cases[] = {
        {Mdf6("<Track type=\"GlobalDolbyVision\"/><Track/>", "DolbyVisionFrameData"),
         {"DolbyVisionFrameData/Track@type value \"GlobalDolbyVision\" is not permitted, \"DynamicDolbyVision\" is "
          "expected (2 times)"},
         {}},
        {Mdf6("<Track type=\"GlobalDolbyVision\"><UniversalData><ShotList/></UniversalData></Track>"
              "<Track type=\"DynamicDolbyVision\"><UniversalData><FrameRate>24 1</FrameRate></UniversalData>"
              "<Channel><MasteringDisplay f=\"0\"/></Channel></Track>"),
         {"DolbyLabsMDF/Track/UniversalData/ShotList element is not permitted in a GlobalDolbyVision track",
          "DolbyLabsMDF/Track/UniversalData/FrameRate element is not permitted in a DynamicDolbyVision track",
          "DolbyLabsMDF/Track/Channel/MasteringDisplay element is not permitted in a DynamicDolbyVision track"},
         {"@f attribute is missing"}},
        {Mdf6("<Track type=\"Other\"><UniversalData><ShotList/></UniversalData><Channel><L1/></Channel></Track>"),
         {"DolbyLabsMDF/Track/Channel/L1@f attribute is missing"},
         {"track\n"}},
        {Mdf6("<Track type=\"GlobalDolbyVision\"><Channel><L2 f=\"0\"/></Channel></Track>",
              "DolbyVisionGlobalDataGSP"),
         {"DolbyVisionGlobalDataGSP/Track/Channel/L2 element is not permitted in a GlobalDolbyVision track",
          "DolbyVisionGlobalDataGSP/Track/Channel/L2 element is not permitted in DolbyVisionGlobalDataGSP"},
         {}},
        {Mdf6("<Track type=\"DynamicDolbyVision\"><Channel><L6/></Channel></Track>", "DolbyVisionFrameData"),
         {"DolbyVisionFrameData/Track/Channel/L6 element is not permitted in DolbyVisionFrameData"},
         {"@f attribute"}},
        {Mdf6("<Track type=\"DynamicDolbyVision\"><Channel><L1/></Channel></Track>", "DolbyVisionIntegratedData"),
         {},
         {"@f attribute"}},
        {Mdf6(sdr + "<SDRDefinition f=\"0\"><ID>1</ID><Gamut name=\"bt709\"/></SDRDefinition></Channel></Track>"),
         {"SDRDefinition element is not permitted, ID, Gamut, Luminance and Transfer elements or only "
          "SDRDerivationNotAllowed element are expected"},
         {}},
        {Mdf6(sdr + "<SDRDefinition f=\"0\"><ID>1</ID><Gamut name=\"bt709\"/><Luminance>0 100</Luminance>"
                    "<Transfer name=\"pq\"/><SDRDerivationNotAllowed/></SDRDefinition></Channel></Track>"),
         {"SDRDefinition element is not permitted, ID"},
         {}},
        {Mdf6(sdr + "<SDRDefinition f=\"0\"><ID>1</ID><Gamut name=\"bt709\"/><Luminance>0 100</Luminance>"
                    "<Transfer name=\"pq\"/></SDRDefinition><SDRDefinition f=\"1\"><SDRDerivationNotAllowed/>"
                    "</SDRDefinition><SDRDefinition f=\"2\"/></Channel></Track>"),
         {},
         {"SDRDefinition element is not permitted, ID"}},
    };
    for (const Case& c : cases) {
        // The document is the only name a case has, so it is what a failure prints.
        SCOPED_TRACE(c.Body);
        const std::string messages = Schema_Messages(c.Body);
        for (const std::string& text : c.Expected)
            EXPECT_EQ(trelvox_test::Count_Of(messages, text), 1U) << text << '\n' << messages;
        for (const std::string& text : c.Absent)
            EXPECT_EQ(messages.find(text), std::string::npos) << text << '\n' << messages;
    }
}

TEST(DolbyVisionSchema, ValueChecks) {
    // The values are, in order: kind, lower bound, upper bound, a flag that makes the lower bound
    // exclusive, least and greatest list length, and a null-terminated list of names. Lengths 0
    // and 0 mean a single value and not a list. The descriptions further down show each part: {6,
    // 0, Inf, 1, 2, 2} reads "list of 2 decimals > 0".
    const DolbyVision_Value_Type non_negative{3, 0, Inf, 0, 0, 0, nullptr};
    const DolbyVision_Value_Type integer{4, -Inf, Inf, 0, 0, 0, nullptr};
    const DolbyVision_Value_Type decimal{6, -Inf, Inf, 0, 0, 0, nullptr};
    const DolbyVision_Value_Type real{7, -Inf, Inf, 0, 0, 0, nullptr};
    // Paired with max_cll, which differs in its upper bound alone: INF is above 1 and fails here,
    // but passes there.
    const DolbyVision_Value_Type unit_float{7, 0, 1, 0, 0, 0, nullptr};
    const DolbyVision_Value_Type max_cll{7, 0, Inf, 0, 0, 0, nullptr};
    const DolbyVision_Value_Type white_point{6, 0, 1, 0, 2, 2, nullptr};
    const DolbyVision_Value_Type peak{6, 0, 10000, 0, 0, 0, nullptr};
    const DolbyVision_Value_Type uuid{9, -Inf, Inf, 0, 0, 0, nullptr};
    const DolbyVision_Value_Type date{8, -Inf, Inf, 0, 0, 0, nullptr};
    const DolbyVision_Value_Type empty{1, -Inf, Inf, 0, 0, 0, nullptr};
    // For this kind and for transfer, the name attribute of the element decides what the text may
    // be. Gamut "custom" needs 8 decimals, and transfer "gamma" needs 2 floats. A known name such
    // as "bt709" or "pq" needs empty content, and a gamut without a name is not checked.
    const DolbyVision_Value_Type gamut{11, -Inf, Inf, 0, 0, 0, nullptr};
    const DolbyVision_Value_Type transfer{12, -Inf, Inf, 0, 0, 0, nullptr};
    struct Case {
        const char* Text;
        const DolbyVision_Value_Type* Type;
        const char* Element; // XML of the element the value belongs to
        const char* Problem; // empty: passes; else the whole message after "P"
    };
    // A sign is judged by its character, so "-0" is refused as non negative while "+5" passes. An
    // integer may not have a decimal point, and a decimal may not have an exponent. Surrounding
    // white space is dropped before the text is quoted, so " \n" appears as "". Tab and newline
    // separate list items, a comma does not. The UUID with braces also has 36 characters, so a
    // length check alone would let it through. Dates are checked for shape only: 30 February at
    // 25:61 passes, a month without its leading zero does not.
    const Case cases[] = {
        {"-0", &non_negative, "<E/>", " value \"-0\" is not permitted, non negative integer is expected"},
        {"+5", &non_negative, "<E/>", ""},
        {"5.0", &non_negative, "<E/>", " value \"5.0\" is not permitted, non negative integer is expected"},
        {"5.0", &integer, "<E/>", " value \"5.0\" is not permitted, integer is expected"},
        {"5.0", &decimal, "<E/>", ""},
        {"5.0", &real, "<E/>", ""},
        {"1e3", &decimal, "<E/>", " value \"1e3\" is not permitted, decimal is expected"},
        {"1e3", &real, "<E/>", ""},
        {"INF", &unit_float, "<E/>", " value \"INF\" is not permitted, float from 0 to 1 is expected"},
        {"INF", &max_cll, "<E/>", ""},
        {" \n", &white_point, "<E/>", " value \"\" is not permitted, list of 2 decimals from 0 to 1 is expected"},
        {"", &peak, "<E/>", " value \"\" is not permitted, decimal from 0 to 10000 is expected"},
        {"0.3127\t\n0.329", &white_point, "<E/>", ""},
        {"0.3127,0.329", &white_point, "<E/>",
         " value \"0.3127,0.329\" is not permitted, list of 2 decimals from 0 to 1 is expected"},
        {"01234567-89AB-CDEF-0123-456789ABCDEF", &uuid, "<E/>", ""},
        {"{1234567-89AB-CDEF-0123-456789ABCDE}", &uuid, "<E/>",
         " value \"{1234567-89AB-CDEF-0123-456789ABCDE}\" is not permitted, UUID is expected"},
        {"2024-02-30T25:61:00Z", &date, "<E/>", ""},
        {"2024-02-03T01:02:03.5+01:00", &date, "<E/>", ""},
        {"2024-2-3T01:02:03", &date, "<E/>", " value \"2024-2-3T01:02:03\" is not permitted, date and time is expected"},
        {"2024-02-03T01:02:03+0100", &date, "<E/>",
         " value \"2024-02-03T01:02:03+0100\" is not permitted, date and time is expected"},
        {"x", &empty, "<E/>", " content \"x\" is not permitted, no content is expected"},
        {"1 2 3 4 5 6 7", &gamut, "<E name=\"custom\"/>",
         " value \"1 2 3 4 5 6 7\" is not permitted, list of 8 decimals from -10 to 10 is expected"},
        {"x", &gamut, "<E/>", ""},
        {"x", &gamut, "<E name=\"bt709\"/>", " content \"x\" is not permitted with name \"bt709\", no content is expected"},
        {"2.4", &transfer, "<E name=\"gamma\"/>", " value \"2.4\" is not permitted, list of 2 floats >= 0 is expected"},
        {"1 2.4", &transfer, "<E name=\"gamma\"/>", ""},
        {"x", &transfer, "<E name=\"pq\"/>", " content \"x\" is not permitted with name \"pq\", no content is expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        tinyxml2::XMLDocument document;
        // The element handed to the check belongs to this document, so the document has to stay
        // alive until the call is done.
        ASSERT_EQ(document.Parse(c.Element), tinyxml2::XML_SUCCESS);
        Schema_Message_Collector collector;
        // "P" stands in for the element path. The message is the path followed directly by the
        // problem text, which is why the expected texts start with a space.
        File_DolbyVisionMetadata::Check_Schema_Value(c.Text, *c.Type, document.RootElement(), "P", collector);
        if (!*c.Problem) {
            // The streamed part is evaluated only on failure, when Keys has a first entry, so
            // front() is not called on an empty list.
            EXPECT_TRUE(collector.Keys.empty()) << collector.Keys.front();
            continue;
        }
        // Exactly one key must exist before Keys[0] is read. As an ASSERT it leaves the whole
        // test, so later values are not tried after a failure here.
        ASSERT_EQ(collector.Keys.size(), 1U);
        EXPECT_EQ(collector.Entries.at(collector.Keys[0]).Text, std::string("P") + c.Problem);
    }

    // The closing null ends the list, as the type has no separate length for it. The array must
    // outlive the type that points to it.
    const char* const two[] = {"GlobalDolbyVision", "DynamicDolbyVision", nullptr};
    // A bound that says nothing new is left out. For kind 3 the lower bound 0 is already in "non
    // negative", so 0 to 1 reads "<= 1", whereas 255 to 255 shows both sides. The upper bound
    // 4294967295 of kind 3 and the largest finite double of kind 7 are treated as no limit, which
    // is why an oversized FrameRate is refused without its limit being named.
    const struct {
        DolbyVision_Value_Type Type;
        const char* Description;
    } descriptions[] = {
        {{6, 0, 1, 0, 2, 2, nullptr}, "list of 2 decimals from 0 to 1"},
        {{6, 0, 10000, 0, 0, 0, nullptr}, "decimal from 0 to 10000"},
        {{6, 0, 9.9999, 0, 0, 0, nullptr}, "decimal from 0 to 9.9999"},
        {{3, 0, 1, 0, 0, 0, nullptr}, "non negative integer <= 1"},
        {{3, 255, 255, 0, 0, 0, nullptr}, "non negative integer from 255 to 255"},
        {{7, -1, 1, 0, 3, 3, nullptr}, "list of 3 floats from -1 to 1"},
        {{6, 0, Inf, 1, 2, 2, nullptr}, "list of 2 decimals > 0"},
        {{3, 0, 4294967295.0, 0, 2, 2, nullptr}, "list of 2 non negative integers"},
        {{7, 0, Inf, 0, 0, 0, nullptr}, "float >= 0"},
        {{7, 0, 1, 0, 1, 7, nullptr}, "list of 1 to 7 floats from 0 to 1"},
        {{4, 0, 15, 0, 2, 2, nullptr}, "list of 2 integers from 0 to 15"},
        {{7, -Inf, 1.7976931348623157e308, 0, 3, 3, nullptr}, "list of 3 floats"},
        {{10, -Inf, Inf, 0, 0, 0, two}, "one of GlobalDolbyVision, DynamicDolbyVision"},
    };
    for (const auto& d : descriptions) EXPECT_EQ(File_DolbyVisionMetadata::Describe_Value_Type(d.Type), d.Description);

    // These numbers go into messages, so they must come out without padding zeros, an exponent or
    // rounding noise: 9.9999 has to stay "9.9999".
    const struct {
        double Value;
        const char* Text;
    } numbers[] = {{10000, "10000"}, {9.9999, "9.9999"}, {-1, "-1"}, {0.5, "0.5"}};
    for (const auto& n : numbers) EXPECT_EQ(orbicle::Format_Schema_Number(n.Value), n.Text);
    double x = 0;
    // A number too large for a double still parses and becomes infinity with its sign kept, so the
    // caller's range decides: it would fail a type that ends at 1 and pass one without an upper
    // bound. The second argument is the kind, 7 for float and 6 for decimal.
    ASSERT_TRUE(orbicle::Parse_Schema_Number("1e999", 7, x));
    EXPECT_TRUE(std::isinf(x) && x > 0);
    ASSERT_TRUE(orbicle::Parse_Schema_Number("-1e999", 7, x));
    EXPECT_TRUE(std::isinf(x) && x < 0);
    // At least one digit is needed, and an exponent that has been started must have digits too.
    for (const char* refused : {".", "+", "-", "1e", "1.5e+"}) EXPECT_FALSE(orbicle::Parse_Schema_Number(refused, 7, x));
    // Digits are required on one side of the point only, so both ".5" and "5." are decimals.
    EXPECT_TRUE(orbicle::Parse_Schema_Number(".5", 6, x));
    EXPECT_TRUE(orbicle::Parse_Schema_Number("5.", 6, x));
}

// One fault file per check family; each message is looked up in the field of its family.
TEST(DolbyVisionSchema, FaultFixturesOfEveryCheckFamily) {
    struct Case {
        const char* Name;
        std::vector<std::string> Expected;
    };
    // These texts are looked up in the raw field dump, where each message still carries its place.
    // A repeat is therefore written "(2 times" without the closing parenthesis, because ", conf,
    // offset ..." follows it there.
    const Case cases[] = {
        {"fault-schema-4.0.2.xml",
         {"DolbyVision Schema: ", "DolbyLabsMDF/Outputs/Output/UniqueID element is missing (2 times",
          "Track/Level6@level value \"7\" is not permitted, \"6\" is expected",
          "MasteringDisplay/ApplicationType element is not part of the specs"}},
        {"fault-values-6.0.0.xml",
         {"DolbyLabsMDF/Track@uuid value \"{01234567-89ab-cdef-0123-456789abcdef}\" is not permitted, UUID is expected",
          "Gamut value \"0.68 0.32 0.265 0.69 0.15 0.06 0.3127\" is not permitted, list of 8 decimals from -10 to 10 "
          "is expected",
          "Transfer value \"2.4\" is not permitted, list of 2 floats >= 0 is expected",
          "FrameRate value \"4294967296 1\" is not permitted, list of 2 non negative integers is expected",
          "MasteringDisplay/Gamut content \"x\" is not permitted with name \"p3d65\", no content is expected",
          "MasteringDisplay/Luminance value \"0.005\" is not permitted, list of 2 floats >= 0 is expected"}},
        {"fault-track-types-6.0.0.xml",
         {"DolbyLabsMDF/Track/UniversalData/ShotList element is not permitted in a GlobalDolbyVision track",
          "DolbyLabsMDF/Track/UniversalData/FrameRate element is not permitted in a DynamicDolbyVision track",
          "DolbyLabsMDF/Track/Channel/MasteringDisplay element is not permitted in a DynamicDolbyVision track",
          "DolbyLabsMDF/Track/Channel/SDRDefinition element is not permitted, ID, Gamut",
          "DolbyLabsMDF/Track/Channel/MasteringDisplay@f attribute is missing"}},
        {"fault-consistency-6.0.0.xml",
         {"DolbyVision Level6: MaxCLL is more than mastering display peak brightness (actual 1200, expected <= 1000",
          "1 overlap(s) between shots", "1 gap(s) between shots", "Trim t 3 does not match any Target ID"}},
        {"fault-version-structure-4.0.1.xml",
         {"version attribute (4.0.2) and Version element (4.0.1) differ",
          "Namespace http://www.dolby.com/schemas/dvmd/4_0 does not match version 4.0.1",
          "DolbyEDR element is not expected in version 4.0.1", "DolbyVision Level254: Level254 is missing",
          "DolbyVision Shot: Record In or Duration is missing", "TID 2 does not match any TargetDisplay ID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Run run;
        run.Run(trelvox_test::Read_Fixture(std::string("dolbyvision/") + c.Name));
        ASSERT_TRUE(run.Parser.Is_Accepted());
        // The dump holds the fields of every family, so a text that turned up under two families
        // would be counted twice and fail.
        const std::string fields = trelvox_test::All_Fields(run.Parser);
        for (const std::string& text : c.Expected)
            EXPECT_EQ(trelvox_test::Count_Of(fields, text), 1U) << text << '\n' << fields;
    }
}

// A hostile document cannot grow the list of problems without bound: 1,024 are kept and one last message counts
// the rest.
TEST(DolbyVisionSchema, DistinctProblemsAreBounded) {
    std::string body = "<DolbyLabsMDF><Version>6.0.0</Version>";
    // Each element has a name of its own, so each makes a new path and no two problems can be
    // merged. They are met in document order, which makes U0 to U1023 the ones that are kept.
    for (int i = 0; i < 10000; ++i) body += "<U" + std::to_string(i) + "/>";
    body += "</DolbyLabsMDF>";
    // The framework's own limit on messages per level is lifted for this document.
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    config.Reset_To_Defaults(false); // the first use fills the defaults; the limit set here must outlive it
    // The configuration is one instance shared by the whole process. The old limit is saved here
    // and put back right after the run, before the checks, so that other tests do not see the
    // raised value.
    const std::int64_t limit = config.Get_Conformance_Limit();
    // Any value above 1,025 would do: the collector's own bound must be the one that cuts the
    // list, not this limit.
    config.Set_Conformance_Limit(2000);
    const std::string messages = Schema_Messages(body);
    config.Set_Conformance_Limit(limit);
    // 1,024 kept problems plus the closing message with the count of the rest.
    EXPECT_EQ(trelvox_test::Count_Of(messages, "\n"), 1025U);
    EXPECT_EQ(trelvox_test::Count_Of(messages, "DolbyLabsMDF/U1023 element is not part of the specs\n"), 1U);
    EXPECT_EQ(messages.find("DolbyLabsMDF/U1024 "), std::string::npos);
    // 8,976 unknown elements and the missing Track are not listed.
    EXPECT_EQ(trelvox_test::Count_Of(messages, "8977 more problems are not listed\n"), 1U);

    Schema_Message_Collector collector;
    // The keys k0 to k1029 come first. k0 to k1023 fill the list and the 6 from k1024 to k1029 are
    // turned away. The last 70 calls repeat k0 to k69, which are known, so they raise those counts
    // even though the list is full and do not add to Not_Listed.
    for (int i = 0; i < 1100; ++i) collector.Add("k" + std::to_string(i % 1030), "t");
    EXPECT_EQ(collector.Keys.size(), Schema_Message_Collector::Maximum_Keys);
    EXPECT_EQ(collector.Entries.at("k0").Count, 2U);
    EXPECT_EQ(collector.Not_Listed, 6U);
}

} // namespace dolbyvisionschema_test
