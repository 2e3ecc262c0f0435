// The XML readers that the file trials try before the DV parser refuse other data at its first bytes, instead of
// holding the whole file until they can parse it; a document that begins with a byte-order mark and blanks is
// still read, also when its first buffer holds nothing else.
#include "package/Dcp_Test_Support.h"
#include "refs/Refs_Test_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/obxml/File_ObXml.h"
#include "parsers/package/File_P2_Clip.h"
#include "parsers/package/File_Xdcam_Clip.h"
#include "parsers/package/dcp/File_DcpAm.h"
#include "parsers/package/dcp/File_DcpCpl.h"
#include "parsers/package/dcp/File_DcpPkl.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace xml_trials_test {

using orbicle::File__Analyze;

namespace {

const std::vector<std::pair<const char*, std::function<std::unique_ptr<File__Analyze>()>>> Xml_Readers = {
    {"DcpPkl", [] { return std::make_unique<orbicle::File_DcpPkl>(); }},
    {"DcpAm", [] { return std::make_unique<orbicle::File_DcpAm>(); }},
    {"DcpCpl", [] { return std::make_unique<orbicle::File_DcpCpl>(); }},
    {"ObXml", [] { return std::make_unique<orbicle::File_ObXml>(); }},
    {"P2_Clip", [] { return std::make_unique<orbicle::File_P2_Clip>(); }},
    {"Xdcam_Clip", [] { return std::make_unique<orbicle::File_Xdcam_Clip>(); }},
};

} // namespace

// The first buffer of a 50 MB raw DV file is enough to refuse it.
TEST(XmlTrials, OtherDataIsRefusedAtItsFirstBytes) {
    const std::string dv = trelvox_test::Read_File_Bytes(refs_test::Fixtures + "/pal-damaged-25.dv").substr(0, 65536);
    const std::string junk_then_xml = std::string(64, 'x') + dcp_test::Asset_Map({});
    for (const auto& [name, make] : Xml_Readers) {
        for (const std::string* bytes : {&dv, &junk_then_xml}) {
            SCOPED_TRACE(name);
            orbicle::Analysis_Config config;
            const std::unique_ptr<File__Analyze> parser = make();
            parser->Attach_Analysis(&config, nullptr);
            parser->Open_Input(bytes == &dv ? 50000000 : bytes->size());
            parser->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
            EXPECT_TRUE(parser->Is_Finished());
            EXPECT_FALSE(parser->Is_Accepted());
        }
    }
}

TEST(XmlTrials, ByteOrderMarkAndBlanksBeforeTheDocument) {
    const std::string document = "\xEF\xBB\xBF" + std::string(100, ' ') + "\r\n\t" + dcp_test::Asset_Map({});
    for (const std::size_t first : {document.size(), std::size_t(64)}) {
        SCOPED_TRACE(first);
        orbicle::Analysis_Config config;
        orbicle::File_DcpAm parser;
        parser.Attach_Analysis(&config, nullptr);
        parser.Open_Input(document.size());
        parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(document.data()), first);
        EXPECT_FALSE(parser.Is_Finished());
        if (first < document.size())
            parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(document.data()) + first, document.size() - first);
        EXPECT_TRUE(parser.Is_Accepted());
        EXPECT_EQ(refs_test::Narrow(parser.Query_Field_By_Name(orbicle::StreamKind::General, 0, "Format")), "DCP AM");
    }
}

} // namespace xml_trials_test
