// The MXF timed-text essence (generic-container data element 0x0B) goes to the TTML parser, whose events carry the
// MXF carriage code.
#include "Mxf_Test_Support.h"

#include "config/Event_Records.h"
#include "support/Demux_Capture.h"
#include "support/Klv_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mxf_ttml_test {

using orbicle::StreamKind;

namespace {

// Gathers the carriage code of each caption event. The callback is a static function without an
// object, so the log's address travels as the integer handle and is cast back; the log must
// outlive the run.
struct Carriage_Log {
    std::vector<std::uint8_t> Codes;
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        // The exact size is required because the whole struct is copied next: a shorter record
        // would be read past its end.
        if (code != orbicle::Event_Code_Caption || size != sizeof(orbicle::Caption_Text_Event)) return;
        orbicle::Caption_Text_Event event;
        std::memcpy(&event, record, sizeof event);
        reinterpret_cast<Carriage_Log*>(handle)->Codes.push_back(event.Carriage_Code);
    }
};

} // namespace

TEST(MxfTtml, TimedTextEssence) {
    namespace kw = klv_writer;
    std::ifstream in(std::string(TRELVOX_FIXTURES) + "/sub.ttml", std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixture that can't be opened gives an empty string, not an exception.
    ASSERT_FALSE(document.empty());
    kw::Partition_Fields fields;
    fields.Body_SID = 1;
    fields.KAGSize = 1;
    fields.Operational_Pattern = kw::OP1a_Label();
    // No metadata sets are written, so the text stream has to come from the essence element
    // itself.
    const std::string file =
        kw::Partition_Pack(2, 4, fields) + kw::Klv(kw::Essence_Key(0x17, 0x01, 0x0B, 0x01), document);
    mxf_test::Mxf_Run run;
    Carriage_Log log;
    // Registered before the run, since events are sent while the file is parsed.
    trelvox_test::Register_Event_Callback(run.Config, &Carriage_Log::Receive, &log);
    run.Run(file);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "TTML");
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_Total"), "2");
    // Counts callback records, not the total of 2 above; without it the loop would pass on an
    // empty log.
    ASSERT_EQ(log.Codes.size(), 4u);
    for (const std::uint8_t code : log.Codes)
        EXPECT_EQ(code, 13);
}

} // namespace mxf_ttml_test
