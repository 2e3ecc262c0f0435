// LXF files written here around the DV fixture's frames: fields of both header versions, the picture candidates,
// the header packet's extended fields, version and signature checks, damaged input and seeking.
#include "container/gxf/Gxf_Test_Support.h"
#include "support/Lxf_Writer.h"
#include "support/Scratch_Folder.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/container/lxf/File_Lxf.h"
#include "parsers/dv/File_DvDif.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace lxf_test {

using namespace trelvox_test;
using namespace gxf_test;
using orbicle::StreamKind;

namespace {

using Lxf_Run = Container_Run<orbicle::File_Lxf>;

} // namespace

TEST(LxfFiles, DvInBothVersions) {
    for (const std::uint32_t version : {0U, 1U}) {
        SCOPED_TRACE(version);
        Lxf_Run run;
        run.Run(lxf_writer::Dv_Lxf(Damaged_Frames(13), version));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "LXF");
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "Version " + std::to_string(version));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "25.000");
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "520");
        EXPECT_EQ(run.Field(StreamKind::Audio, "MuxingMode"), "DV");
        EXPECT_NE(run.All_Fields().find("Errors_Stats_Begin"), std::string::npos);
        ASSERT_GE(run.Parser.Video_Slots.size(), 3U);
        ASSERT_EQ(run.Parser.Video_Slots[2].Parsers.size(), 1U);
        EXPECT_NE(dynamic_cast<orbicle::File_DvDif*>(run.Parser.Video_Slots[2].Parsers[0].get()), nullptr);
        // Version 0 with the rate entry counts fields (1/50 s).
        EXPECT_EQ(run.Parser.Time_Base, version == 0 ? 50.0 : 720000.0);
    }
}

TEST(LxfFiles, PictureWithoutOtherBlocksIsOneElement) {
    const Trace_On trace;
    Lxf_Run run;
    run.Run(lxf_writer::Header_Packet(1, lxf_writer::Disk_Segment(), "") +
            lxf_writer::Video_Packet(1, 0, 28800, Damaged_Frames(1)[0]));
    EXPECT_EQ(Count_Of(run.Trace, "Stream") - Count_Of(run.Trace, "Stream ID"), 1U);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
}

TEST(LxfFiles, SignatureAndVersion) {
    {
        Lxf_Run run;
        run.Run(std::string("LEITCHxx", 8) + lxf_writer::Dv_Lxf(Damaged_Frames(1), 1));
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
    // A version-2 header is passed over; the packets after it are read.
    std::string unknown = lxf_writer::Header(1, 0, 0, 0, std::string(24, '\0'));
    unknown[8] = 2;
    Lxf_Run run;
    const std::string file = lxf_writer::Dv_Lxf(Damaged_Frames(2), 1);
    run.Run(file.substr(0, 72 + 120 + 5) + unknown + file.substr(72 + 120 + 5));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "80");
}

TEST(LxfFiles, ExtendedFieldsAddToGeneralFields) {
    using lxf_writer::Utf16;
    std::vector<std::string> entries(18);
    entries[7] = Utf16("user");
    entries[13] = Utf16("agency");
    entries[14] = Utf16("one");
    entries[15] = Utf16("two");
    Lxf_Run run;
    run.Run(lxf_writer::Header_Packet(1, lxf_writer::Disk_Segment(), lxf_writer::Extended_Fields(entries)) +
            lxf_writer::Video_Packet(1, 0, 28800, Damaged_Frames(1)[0]));
    const std::string encoded_by = run.Field(StreamKind::General, "EncodedBy");
    EXPECT_NE(encoded_by.find("user"), std::string::npos);
    EXPECT_NE(encoded_by.find("agency"), std::string::npos);
    const std::string comment = run.Field(StreamKind::General, "Comment");
    EXPECT_NE(comment.find("one"), std::string::npos);
    EXPECT_NE(comment.find("two"), std::string::npos);
}

TEST(LxfFiles, BadInputEndsWithoutFault) {
    const std::string file = lxf_writer::Dv_Lxf(Damaged_Frames(4), 1);
    for (std::size_t cut = 0; cut < file.size(); cut += 997) {
        Lxf_Run run;
        run.Run(file.substr(0, cut));
    }
    // A header size of 0xFFFFFFFF, 32 audio tracks of 4 GiB, counts of lines that do not fit their block.
    std::string huge = lxf_writer::Header(1, 0, 0, 0, std::string(24, '\0'));
    huge[12] = huge[13] = huge[14] = huge[15] = '\xFF';
    std::string audio = lxf_writer::Audio_Packet(1, 0, 28800, 16, {}, 0xFFFFFFFF);
    audio[48] = audio[49] = audio[50] = audio[51] = '\xFF'; // track size
    const std::string vbi =
        lxf_writer::Video_Packet(1, 0, 28800, Damaged_Frames(1)[0], std::string("\x05\x09", 2) + "abc");
    Lxf_Run run;
    run.Run(file.substr(0, 72 + 125) + huge + audio + vbi + file.substr(72 + 125));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
}

// The seek index comes from a second analysis of the same file, with options of its own.
TEST(LxfSeek, IndexFromASecondAnalysis) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string path = folder.Path + "/clip.lxf";
    {
        std::ofstream out(path, std::ios::binary);
        out << lxf_writer::Dv_Lxf(Damaged_Frames(5), 1);
    }
    // The second analysis is the library core's (linked with it).
    orbicle::Orbicle_Internal core;
    static_cast<void>(core);
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    const float speed = global.Get_ParseSpeed();
    const std::uint8_t demux = global.Get_Demux();
    Lxf_Run run;
    run.Run_File(path);
    EXPECT_EQ(run.Parser.Seek_To(2, 80000000, 0), 1); // frame 2, an I picture
    EXPECT_EQ(run.Parser.Seek_Index.size(), 6U);
    EXPECT_EQ(run.Parser.Seek_To(2, 10000000000ULL, 0), 2);
    EXPECT_EQ(run.Parser.Seek_To(3, 1, 0), 1);
    EXPECT_EQ(global.Get_ParseSpeed(), speed);
    EXPECT_EQ(global.Get_Demux(), demux);

    // From standard input there is no index: the seek answers 0.
    Lxf_Run piped;
    piped.Run_Once(lxf_writer::Dv_Lxf(Damaged_Frames(2), 1));
    EXPECT_EQ(piped.Parser.Seek_To(2, 0, 0), 0);
}

} // namespace lxf_test
