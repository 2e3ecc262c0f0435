// The work that MXF locators can ask for is bounded: a file that several locators of the tree name is analysed
// once and its analysis reused, and a source runs at most File_References_Limit referenced analyses.
#include "Mxf_Test_Support.h"

#include "config/Event_Records.h"
#include "refs/Refs_Test_Support.h"
#include "support/Klv_Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mxf_locator_work_test {

using namespace mxf_test;
using klv_writer::Key;
using orbicle::StreamKind;

namespace {

// An MXF file without essence of its own whose video descriptor lists one network locator per name.
std::string Locator_File(const std::vector<std::string>& names) {
    klv_writer::Dv_Metadata_Options metadata;
    metadata.Duration = 2;
    std::vector<Key> uids;
    std::string locator_sets;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        uids.push_back(klv_writer::Uid(100 + i));
        locator_sets += klv_writer::Metadata_Set(klv_writer::Set_Key(0x32), uids.back(),
                                                 {{0x4001, klv_writer::Utf16_Be(names[i])}});
    }
    metadata.Extra_Descriptor_Items.push_back(klv_writer::Item_Uids(0x2F01, uids));
    klv_writer::Dv_File_Options options;
    options.Header_Metadata = klv_writer::Dv_Header_Metadata(2, metadata) + locator_sets;
    options.Dynamic_Tags = {{0x2F01, klv_writer::Key_From_Hex("06.0E.2B.34.01.01.01.02.06.01.01.04.06.03.00.00")},
                            {0x4001, klv_writer::Key_From_Hex("06.0E.2B.34.01.01.01.01.01.02.01.01.00.00.00.00")}};
    return klv_writer::Dv_File({}, options);
}

// Every value of the General stream, one a line (the recorded messages among them).
std::string Conformance_Text(refs_test::Run& run) {
    std::string text;
    const std::uint64_t count = run.Analysis->Get_Stream_Count(StreamKind::General, 0);
    for (std::uint64_t i = 0; i < count; ++i)
        text += refs_test::Narrow(run.Analysis->Get_Field_By_Index(StreamKind::General, 0, i)) + "\n";
    return text;
}

} // namespace

// Four levels, each file naming the next eight times: without reuse 8 + 64 + 512 analyses, with it one per file.
TEST(MxfLocatorWork, FileNamedManyTimesIsAnalysedOnce) {
    trelvox_test::Scratch_Folder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const std::vector<std::string> frames = trelvox_test::Dv_Frames("pal-clean-10.dv", 2, trelvox_test::Pal_Frame);
    refs_test::Write_File(scratch.Path + "/level4.dv", frames[0] + frames[1]);
    for (int level = 3; level >= 1; --level)
        refs_test::Write_File(scratch.Path + "/level" + std::to_string(level) + ".mxf",
                              Locator_File(std::vector<std::string>(8, "level" + std::to_string(level + 1) +
                                                                           (level == 3 ? ".dv" : ".mxf"))));

    const auto run = refs_test::Analyse(scratch.Path + "/level1.mxf");
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Change), 3u);
    ASSERT_GE(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
}

// Distinct files beyond the limit are left out, and a message says how many.
TEST(MxfLocatorWork, ReferencedAnalysesStopAtTheLimit) {
    trelvox_test::Scratch_Folder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("piece" + std::to_string(i) + ".bin");
        refs_test::Write_File(scratch.Path + "/" + names.back(), "not a media file");
    }
    refs_test::Write_File(scratch.Path + "/many.mxf", Locator_File(names));

    const auto limited = refs_test::Analyse(scratch.Path + "/many.mxf", {{"File_References_Limit", "5"}});
    EXPECT_EQ(limited->Events.Count(orbicle::Event_Code_File_Change), 5u);
    const std::string text = Conformance_Text(*limited);
    EXPECT_NE(text.find("3 referenced files are not analysed: the limit of 5 referenced analyses"), std::string::npos)
        << text;

    const auto whole = refs_test::Analyse(scratch.Path + "/many.mxf");
    EXPECT_EQ(whole->Events.Count(orbicle::Event_Code_File_Change), 8u);
    EXPECT_EQ(Conformance_Text(*whole).find("not analysed"), std::string::npos);
    EXPECT_EQ(refs_test::Narrow(whole->Analysis->Set_Option(u"File_References_Limit_Get", u"")), "1024");
}

} // namespace mxf_locator_work_test
