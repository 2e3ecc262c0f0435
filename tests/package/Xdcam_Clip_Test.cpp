// The XDCAM clip side file: the clip's metadata in the General stream, the media file beside it analysed and taken
// over (its DV frames reaching the caller's events), names that are not of the clip form, the commercial name,
// media files that may not be opened, and the folder of a disc opened through the directory reader.
#include "refs/Refs_Test_Support.h"

#include "config/Analysis_Config.h"
#include "core/readers/Reader_Directory.h"
#include "framework/Nested_Analysis.h"
#include "parsers/package/File_Xdcam_Clip.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace xdcam_clip_test {

using namespace refs_test;
using orbicle::StreamKind;

namespace {

std::string Side_File(const std::string& duration = "3",
                      const std::string& device = "<Device manufacturer=\"Sony\" modelName=\"PDW-F800\"/>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nrt\" "
           "lastUpdate=\"2024-02-03T04:05:06+09:00\"><Duration value=\"" +
           duration +
           "\"/><LtcChangeTable tcFps=\"25\" halfStep=\"false\"><LtcChange frameCount=\"0\" value=\"00000000\" "
           "status=\"increment\"/></LtcChangeTable><CreationDate value=\"2024-01-02T03:04:05+09:00\"/><LastUpdate "
           "value=\"2024-02-03T04:05:06+09:00\"/>" +
           device + "</NonRealTimeMeta>\n";
}

std::uint64_t Size_Of(const std::string& path) {
    return std::filesystem::file_size(path);
}

// A media analysis of the test's own: a General stream whose commercial name is XDCAM HD422.
class Hd422_Media final : public orbicle::Nested_Analysis {
public:
    orbicle::Analysis_Config& Options() override { return Config; }
    std::uint64_t Open_File(const vosk::WideString&) override { return 1; }
    vosk::WideString Get_Field_By_Name(StreamKind kind, std::uint64_t, const vosk::WideString& name) override {
        if (kind != StreamKind::General) return {};
        if (name == u"Format_Commercial_IfAny") return u"XDCAM HD422";
        if (name == u"FileSize") return u"1000";
        return {};
    }
    void Trace_Buffer(const std::uint8_t*, std::uint64_t, orbicle::TraceNode&) override {}
    vosk::WideString Set_Option(const vosk::WideString&, const vosk::WideString&) override { return {}; }
    orbicle::File__Analyze* Result_Parser() override { return nullptr; }
    std::uint32_t Parse_Next_Packet() override { return 0; }
    std::uint64_t Get_Progress() override { return 10000; }
    void Reset_After_Jump() override {}

private:
    orbicle::Analysis_Config Config;
};

std::unique_ptr<orbicle::Nested_Analysis> Make_Hd422_Media() {
    return std::make_unique<Hd422_Media>();
}

// The side file's parser fed by hand (the media analysis is whatever the registered maker gives).
struct Open_Side_File {
    orbicle::Analysis_Config Config;
    orbicle::File_Xdcam_Clip Parser;
    explicit Open_Side_File(const std::string& path) {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Source_Name = Wide(path);
        const std::string bytes = trelvox_test::Read_File_Bytes(path);
        Parser.Open_Input(bytes.size());
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::string Field(StreamKind kind, const char* name) { return Narrow(Parser.Query_Field_By_Name(kind, 0, name)); }
};

} // namespace

TEST(XdcamClip, SideFileTakesOverItsMedia) {
    trelvox_test::Scratch_Folder folder;
    const std::string clip = folder.Path + "/Clip";
    std::filesystem::create_directories(clip);
    std::filesystem::copy_file(Fixtures + "/mxf-dv25-pal-3.mxf", clip + "/C0001.MXF");
    Write_File(clip + "/C0001M01.XML", Side_File("1500"));
    auto run = Analyse(clip + "/C0001M01.XML", {{"File_DvDif_Analysis", "1"}, {"File_ParseSpeed", "1"}});
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "XDCAM Clip");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Recorded_Date"), "2024-01-02 03:04:05+09:00");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Tagged_Date"), "2024-02-03 04:05:06+09:00");
    // The clip's metadata holds over the media's General stream.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "60000");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"),
              std::to_string(Size_Of(clip + "/C0001.MXF") + Size_Of(clip + "/C0001M01.XML")));
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Encoded_Application"), "Sony PDW-F800");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), clip + "/C0001.MXF");
    // The DV frames of the media reach this analysis's caller, as those of the media file alone do.
    auto media = Analyse(clip + "/C0001.MXF", {{"File_DvDif_Analysis", "1"}, {"File_ParseSpeed", "1"}});
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_DvDif_Frame), 3u);
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_DvDif_Frame), media->Events.Count(orbicle::Event_Code_DvDif_Frame));
}

// A side file named relative to the current folder finds its media beside it as one named in full does.
TEST(XdcamClip, SideFileNamedFromTheCurrentFolderTakesOverItsMedia) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::create_directories(folder.Path + "/Clip");
    std::filesystem::copy_file(Fixtures + "/mxf-dv25-pal-3.mxf", folder.Path + "/Clip/C0001.MXF");
    Write_File(folder.Path + "/Clip/C0001M01.XML", Side_File("1500"));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path);
    auto run = Analyse("Clip/C0001M01.XML");
    std::filesystem::current_path(before);
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), "Clip/C0001.MXF");
}

TEST(XdcamClip, NamesNotOfTheClipFormGiveTheMetadataOnly) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(Fixtures + "/mxf-dv25-pal-3.mxf", folder.Path + "/C0001.MXF");
    std::filesystem::copy_file(Fixtures + "/mxf-dv25-pal-3.mxf", folder.Path + "/c0001.mxf");
    ASSERT_EQ(::mkfifo((folder.Path + "/C0002.MXF").c_str(), 0600), 0);
    const struct {
        const char* Name;
        const char* Device;
        const char* Application;
    } cases[] = {
        {"c0001m01.xml", "<Device manufacturer=\"Sony\"/>", "Sony"},
        {"C0001M02.XML", "<Device modelName=\"PDW-F800\"/>", ""},
        {"C0003M01.XML", "", ""}, // no media file
        {"C0002M01.XML", "", ""}, // a media file that is a named pipe
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.Path + "/" + c.Name;
        Write_File(path, Side_File("1500", c.Device));
        auto run = Analyse(path);
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "XDCAM Clip");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "60000");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"), std::to_string(Size_Of(path)));
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Encoded_Application"), c.Application);
        EXPECT_EQ(run->Count(StreamKind::Video), 0u);
    }
}

// Named alone from inside its folder (twelve characters), the side file finds its media as with its folder.
TEST(XdcamClip, SideFileNamedAloneFindsItsMedia) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(Fixtures + "/mxf-dv25-pal-3.mxf", folder.Path + "/C0001.MXF");
    Write_File(folder.Path + "/C0001M01.XML", Side_File());
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path);
    auto run = Analyse("C0001M01.XML");
    std::filesystem::current_path(before);
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "XDCAM Clip");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"),
              std::to_string(Size_Of(folder.Path + "/C0001M01.XML") + Size_Of(folder.Path + "/C0001.MXF")));
}

TEST(XdcamClip, CommercialNameOfTheMediaIsNotDoubled) {
    trelvox_test::Scratch_Folder folder;
    Write_File(folder.Path + "/C0001.MXF", "media");
    Write_File(folder.Path + "/C0001M01.XML", Side_File());
    const orbicle::Nested_Analysis_Maker saved = orbicle::Register_Nested_Analysis(&Make_Hd422_Media);
    Open_Side_File side(folder.Path + "/C0001M01.XML");
    orbicle::Register_Nested_Analysis(saved);
    EXPECT_EQ(side.Field(StreamKind::General, "Format_Commercial_IfAny"), "XDCAM HD422");
    EXPECT_EQ(side.Field(StreamKind::General, "Format_Commercial"), "XDCAM Clip HD422");
    EXPECT_EQ(side.Field(StreamKind::General, "FileSize"),
              std::to_string(1000 + Size_Of(folder.Path + "/C0001M01.XML")));
}

TEST(XdcamClip, DiscFolderOpensItsFirstClip) {
    trelvox_test::Scratch_Folder folder;
    const std::string disc = folder.Path + "/XDCAM";
    std::filesystem::create_directories(disc + "/Clip");
    std::filesystem::copy_file(Fixtures + "/mxf-dv25-pal-3.mxf", disc + "/Clip/C0001.MXF");
    Write_File(disc + "/Clip/C0001M01.XML", Side_File());
    orbicle::Orbicle_Internal analysis;
    orbicle::Reader_Directory reader;
    EXPECT_EQ(reader.Open_And_Parse(&analysis, Wide(disc)), 1);
    EXPECT_EQ(Narrow(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format")), "XDCAM Clip");
    EXPECT_EQ(Narrow(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"Format")), "DV");
}

} // namespace xdcam_clip_test
