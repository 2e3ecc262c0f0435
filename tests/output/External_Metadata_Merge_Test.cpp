// The external-metadata merge: the file's row of the CSV table, the template walked into an export's tree, the
// three log messages.
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "output/External_Metadata_Merge.h"
#include "output/Output_Node.h"
#include "output/Output_Writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace external_metadata_merge_test {

namespace {

using orbicle::Output_Node;
using vosk::WideString;

// Text owns its characters, so a test can read a message long after the callback that delivered
// the record has returned.
struct Logged {
    std::uint8_t Kind;
    std::uint8_t Severity;
    std::uint32_t Code;
    std::u16string Text;
};
std::vector<Logged> Messages;

// Receives log events from the library and appends them to Messages. A record whose size is not
// that of Log_Event_Record is some other event and is ignored before any field is read.
void Record_Message(const unsigned char* record, std::uint64_t size, std::uint64_t) {
    if (size != sizeof(orbicle::Log_Event_Record)) return;
    orbicle::Log_Event_Record log;
    // The record arrives as plain bytes, so it is copied into a real object instead of being read
    // through a cast pointer, which would assume alignment.
    std::memcpy(&log, record, sizeof log);
    // A null Message_Wide becomes an empty string; building the text from a null pointer would be
    // undefined.
    Messages.push_back({log.Kind, log.Severity, log.Message_Code, log.Message_Wide ? log.Message_Wide : u""});
}

// Two rows share the name clip.dv so the tests can tell which one is used. The first has an empty
// cell under "Empty" and the second has "y", so a merge that took the later row would show up in
// the results.
constexpr char16_t Table[] = u"FileName;Title;Empty;Creator\r\n"
                             u"clip.dv;First;;Ann\r\n"
                             u"other.dv;Other;x;Bob\r\n"
                             u"clip.dv;Second;y;Cid\r\n";

class External_Metadata_Merge : public ::testing::Test {
protected:
    External_Metadata_Merge() {
        Messages.clear();
        const auto address = reinterpret_cast<std::uintptr_t>(&Record_Message);
        WideString callback;
        callback.Decode_Utf8("CallBack=memory://" + std::to_string(address) + ";UserHandler=memory://1");
        orbicle::Global_Config::Instance().Set_Event_Callback(callback);
        Paths.push_back(u"ebucore:ebuCoreMain");
        Paths.push_back(u"ebucore:coreMetadata");
    }
    // The configuration is a single instance for the whole process, so the callback set in the
    // constructor would otherwise reach into later tests.
    ~External_Metadata_Merge() override { orbicle::Global_Config::Instance().Reset_To_Defaults(true); }

    // The merge into a fresh target, as XML on one line; "false" when the merge failed.
    std::string Merge(const WideString& templ, const WideString& csv = Table, const WideString& file = u"clip.dv") {
        Output_Node target("ebucore:coreMetadata", "", false);
        Output_Node* format = new Output_Node("ebucore:format", "", false);
        Output_Node* slot = format;
        // The slot is passed by reference and the merge may take the node out of it. Whatever is
        // still in it afterwards belongs to this function and is deleted, on failure as well as on
        // success.
        const bool done = orbicle::Apply_External_Metadata(file, csv, templ, Paths, u"ebucore:format", &target, slot);
        if (slot) Output_Node::Delete(slot);
        if (!done) return "false";
        std::string xml = orbicle::Render_Node_As_Xml(target, 0, false, false);
        xml.erase(std::remove(xml.begin(), xml.end(), '\n'), xml.end());
        return xml;
    }

    vosk::WideStringList Paths;
};

TEST_F(External_Metadata_Merge, FailuresAreReported) {
    struct Case {
        const char16_t* Csv;
        const char16_t* Template;
        const char16_t* File;
        const char16_t* Message;
    };
    // A table with a header row alone gives the same message as an empty one. An absent file name
    // and an unclosed element have messages of their own.
    for (const Case& test : {Case{u"FileName;Title\r\n", u"<a/>", u"clip.dv", u"Invalid CSV for external metadata"},
                             Case{u"", u"<a/>", u"clip.dv", u"Invalid CSV for external metadata"},
                             Case{Table, u"<a/>", u"absent.dv", u"File name not found in external metadata file"},
                             Case{Table, u"<a><b></a>", u"clip.dv", u"Invalid XML template for external metadata"}}) {
        Messages.clear();
        EXPECT_EQ(Merge(test.Template, test.Csv, test.File), "false");
        // Stops the test here when no message came, since the next lines index the first one.
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, test.Message);
        EXPECT_EQ(Messages[0].Kind, 0xC0);
        EXPECT_EQ(Messages[0].Severity, 0xFF);
        EXPECT_EQ(Messages[0].Code, 0u);
    }
    // An empty template: nothing to do, nothing said.
    Messages.clear();
    EXPECT_EQ(Merge(u"", u""), "<ebucore:coreMetadata />");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(External_Metadata_Merge, PlaceholdersTakeTheFilesCells) {
    struct Case {
        const char16_t* Template;
        const char* Xml;
    };
    // An element whose placeholder has no value disappears, while a neighbour with literal text
    // stays. Stray or doubled percent signs are kept as they were typed.
    for (const Case& test : {
             Case{u"<t>%Title%</t>", "<t>First</t>"},
             Case{u"<t>%Empty%</t><u>kept</u>", "<u>kept</u>"},
             Case{u"<t a=\"%Creator%\">x<i>%Nope%</i></t>", ""},
             Case{u"<t a=\"%Nope%\"><i>y</i></t>", ""},
             Case{u"<t>%%x%</t><u>%a%</u><v>%abc</v>", "<t>%%x%</t><u>%a%</u><v>%abc</v>"},
             Case{u"<t a=\"%Creator%\" b=\"lit\"><i>z</i></t>", "<t a=\"Ann\" b=\"lit\"><i>z</i></t>"},
             // The last child decides whether a container survives.
             Case{u"<c><e>%Empty%</e><f>%Title%</f></c>", "<c><f>First</f></c>"},
             Case{u"<c><f>%Title%</f><e>%Empty%</e></c>", ""},
         }) {
        // Several elements stand under a path element, which adds nothing of its own.
        const std::string xml = test.Xml;
        // When the expected fragment is empty, the target stays without children and is rendered
        // as a self-closing element.
        EXPECT_EQ(Merge(u"<ebucore:coreMetadata>" + WideString(test.Template) + u"</ebucore:coreMetadata>"),
                  xml.empty() ? "<ebucore:coreMetadata />" : "<ebucore:coreMetadata>" + xml + "</ebucore:coreMetadata>")
            << WideString(test.Template).Encode_Utf8();
    }
}

TEST_F(External_Metadata_Merge, LineEndsAndFirstRow) {
    EXPECT_EQ(Merge(u"<t>%Creator%</t>", u"FileName;Creator\nclip.dv;Lf\nclip.dv;Later\n"),
              "<ebucore:coreMetadata><t>Lf</t></ebucore:coreMetadata>");
    EXPECT_EQ(Merge(u"<t>%Creator%</t>"), "<ebucore:coreMetadata><t>Ann</t></ebucore:coreMetadata>");
}

TEST_F(External_Metadata_Merge, PathNamesAndTheFormatNode) {
    // The two outer names are in Paths and add no level. The empty ebucore:format marks where the
    // caller's node goes, here between t and u.
    EXPECT_EQ(Merge(u"<ebucore:ebuCoreMain><ebucore:coreMetadata><t>%Title%</t><ebucore:format/><u>1</u>"
                    u"</ebucore:coreMetadata></ebucore:ebuCoreMain>"),
              "<ebucore:coreMetadata><t>First</t><ebucore:format /><u>1</u></ebucore:coreMetadata>");
    // A format element with content is copied like any other, and the node stays with the caller.
    EXPECT_EQ(Merge(u"<ebucore:format>v</ebucore:format>"),
              "<ebucore:coreMetadata><ebucore:format>v</ebucore:format></ebucore:coreMetadata>");
}

TEST_F(External_Metadata_Merge, MergedElementsAreJsonArrays) {
    Output_Node target("ebucore:coreMetadata", "", false);
    Output_Node* slot = nullptr;
    // With a null slot and an empty node name there is no format node to place, so the one
    // template element becomes the one child.
    ASSERT_TRUE(orbicle::Apply_External_Metadata(u"clip.dv", Table, u"<t>%Title%</t>", Paths, u"", &target, slot));
    ASSERT_EQ(target.Child_List.size(), 1u);
    EXPECT_TRUE(target.Child_List[0]->Is_Array);
    const std::string json = orbicle::Render_Node_As_Json(target, 0, true, false, false);
    EXPECT_NE(json.find("\"t\":[{\"#value\":\"First\"}]"), std::string::npos) << json;
}

} // namespace

} // namespace external_metadata_merge_test
