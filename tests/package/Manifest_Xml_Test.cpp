// The small XML manifests: HDS (one reference per media, its first fragment), Smooth Streaming server manifests
// (one reference per media file of the switch elements) and DXW indexes (one reference per clip), with the files
// ffmpeg writes and names that leave the package.
#include "package/Manifest_Test_Support.h"

#include "parsers/package/File_Dxw.h"
#include "parsers/package/File_HdsF4m.h"
#include "parsers/package/File_Ism.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace manifest_xml_test {

using manifest_test::Read_Document;
using orbicle::File_Dxw;
using orbicle::File_HdsF4m;
using orbicle::File_Ism;
using orbicle::StreamKind;

namespace {

// The namespace is a parameter because the parser accepts a manifest by it; the tests pass a
// different one to be refused.
std::string F4m(const std::string& body, const std::string& ns = "http://ns.adobe.com/f4m/1.0") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<manifest xmlns=\"" + ns + "\"><id>x</id>" + body +
           "</manifest>\n";
}

// The argument fills the body as it is, so a test can also pass something other than a switch.
std::string Smil(const std::string& switches) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<smil xmlns=\"http://www.w3.org/2001/SMIL20/Language\">"
           "<head/><body>" + switches + "</body></smil>\n";
}

std::string Dxw(const std::string& clips, const std::string& ns = "urn:digimetrics-xml-wrapper") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<indexFile xmlns=\"" + ns + "\">\r\n" + clips +
           "</indexFile>\r\n";
}

// A reference holds its kind as an integer, which can also be Kind_Unknown, so enum values are
// converted before they are compared.
constexpr std::int32_t Kind(StreamKind kind) {
    return static_cast<std::int32_t>(kind);
}

} // namespace

TEST(HdsF4m, MediaElementsNameTheirFirstFragment) {
    // Nothing exists on disk under these names, so the server's form is expected: base, url and
    // "Seg1.f4f" put together, as in "base/" + "low" + "Seg1.f4f".
    const auto read = Read_Document<File_HdsF4m>(
        F4m("<BaseURL>base/</BaseURL><media url=\"low\" bitrate=\"1\"/><media url=\"high\"/><media/>"));
    ASSERT_TRUE(read.Accepted());
    EXPECT_EQ(read.Field("Format"), "HDS F4M");
    ASSERT_EQ(read.Count(), 3u);
    EXPECT_EQ(read.Names(0), "base/lowSeg1.f4f");
    EXPECT_EQ(read.Names(1), "base/highSeg1.f4f");
    // A media without a url still takes its place in the list, with an empty name, so later
    // references keep their numbers.
    EXPECT_EQ(read.Names(2), "");
    EXPECT_EQ(read.Source(0).StreamID, 1u);
    EXPECT_EQ(read.Source(1).StreamID, 2u);
    EXPECT_EQ(read.Source(0).StreamKind, orbicle::Referenced_Source::Kind_Unknown);

    // Tag names are compared with their case: baseURL is not taken for BaseURL, and the name stays
    // without "base/".
    const auto lower = Read_Document<File_HdsF4m>(F4m("<baseURL>base/</baseURL><media url=\"low\"/>"));
    ASSERT_EQ(lower.Count(), 1u);
    EXPECT_EQ(lower.Names(0), "lowSeg1.f4f");
    for (const std::string& other : {F4m("", "http://ns.adobe.com/f4m/2.0"),
                                     std::string("<?xml version=\"1.0\"?><manifest><media url=\"a\"/></manifest>")})
        EXPECT_FALSE(Read_Document<File_HdsF4m>(other).Accepted());
}

// ffmpeg's HDS output names its fragments as a client downloads them ("stream0Seg1-Frag1" ...): the media lists
// those beside its index; without them, the server's "stream0Seg1.f4f", missing here.
TEST(HdsF4m, FfmpegIndexNamesItsFragments) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(refs_test::Fixtures + "/hds/index.f4m", folder.Path + "/index.f4m");
    // With the index alone in the folder there are no fragments to list, so the analysis looks for
    // the server's name and reports that one as missing.
    auto alone = refs_test::Analyse(folder.Path + "/index.f4m");
    EXPECT_EQ(alone->Field(StreamKind::General, 0, "Format"), "HDS F4M");
    EXPECT_EQ(alone->Events.Names(orbicle::Event_Code_File_Missing), std::vector<std::string>{"stream0Seg1.f4f"});

    // Each fragment an ISO box of its own, as ffmpeg writes them (its FLV tags left out).
    for (const char* name : {"stream0Seg1-Frag1", "stream0Seg1-Frag2"})
        refs_test::Write_File(folder.Path + "/" + name, std::string("\0\0\0\x08mdat", 8));
    const std::string index = folder.Path + "/index.f4m";
    // The real path is passed here because the parser looks for fragments in the folder of the
    // index; under the default name it would not find them.
    const auto read = Read_Document<File_HdsF4m>(trelvox_test::Read_File_Bytes(index), index);
    ASSERT_EQ(read.Count(), 1u);
    // Both fragments belong to one reference, in the order of their numbers, and the server's name
    // is not added to them.
    EXPECT_EQ(read.Names(0), "stream0Seg1-Frag1 stream0Seg1-Frag2");
    EXPECT_EQ(refs_test::Analyse(index)->Events.Count(orbicle::Event_Code_File_Missing), 0u);
}

TEST(Ism, SwitchElementsGiveOneReferencePerFile) {
    // a.ismv is named twice, as video track 1 and audio track 2, and gives one reference with the
    // kind and id of its first mention. The image and the two audio elements without a usable src
    // give none, which leaves four.
    const auto read = Read_Document<File_Ism>(Smil(
        "<switch><video src=\"a.ismv\"><param name=\"trackID\" value=\"1\" valuetype=\"data\"/></video>"
        "<audio src=\"a.ismv\"><param name=\"trackID\" value=\"2\"/></audio><audio src=\"b.isma\"/>"
        "<image src=\"i.jpg\"/><audio/><audio src=\"\"/></switch>"
        "<switch><textstream src=\"c.ismt\"/><videostream src=\"d.ismv\"><param name=\"trackID\" value=\"x\"/>"
        "</videostream></switch>"));
    ASSERT_TRUE(read.Accepted());
    EXPECT_EQ(read.Field("Format"), "ISM");
    ASSERT_EQ(read.Count(), 4u);
    const struct {
        const char* Name;
        std::int32_t Kind;
        // No_Value stands for an element without a trackID, and 0 for one whose value is not a
        // number, as "x" for d.ismv.
        std::uint64_t ID;
    } expected[] = {{"a.ismv", Kind(StreamKind::Video), 1},
                    {"b.isma", Kind(StreamKind::Audio), orbicle::No_Value},
                    {"c.ismt", Kind(StreamKind::Text), orbicle::No_Value},
                    {"d.ismv", Kind(StreamKind::Video), 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.Names(i), expected[i].Name);
        EXPECT_EQ(read.Source(i).StreamKind, expected[i].Kind);
        EXPECT_EQ(read.Source(i).StreamID, expected[i].ID);
    }
    // The right root is not enough, the body must hold a switch; in the next document the switch
    // is there but the root is not smil.
    EXPECT_FALSE(Read_Document<File_Ism>(Smil("<par><video src=\"a.ismv\"/></par>")).Accepted());
    EXPECT_FALSE(Read_Document<File_Ism>("<?xml version=\"1.0\"?><other><body><switch/></body></other>").Accepted());
}

TEST(Ism, FfmpegMediaReadThroughTheManifest) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(refs_test::Fixtures + "/ism-a.ismv", folder.Path + "/a.ismv");
    refs_test::Write_File(folder.Path + "/a.ism",
                          Smil("<switch><video src=\"a.ismv\"><param name=\"trackID\" value=\"1\"/></video>"
                               "<audio src=\"a.ismv\"><param name=\"trackID\" value=\"2\"/></audio></switch>"));
    auto run = refs_test::Analyse(folder.Path + "/a.ism");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "ISM");
    // A lower bound is enough here: the test is about the media being opened and recognised, not
    // about how many tracks come out of it.
    ASSERT_GE(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
}

TEST(Ism, FileThroughALinkOutsideThePackageIsNotOpened) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::create_directories(folder.Path + "/pkg");
    std::filesystem::copy_file(refs_test::Fixtures + "/ism-a.ismv", folder.Path + "/a.ismv");
    // The name in the manifest stays inside the package, but the link leads to its parent folder.
    // The target exists and is a valid media file, so a missing file cannot explain the result.
    std::filesystem::create_symlink(folder.Path + "/a.ismv", folder.Path + "/pkg/a.ismv");
    refs_test::Write_File(folder.Path + "/pkg/a.ism", Smil("<switch><video src=\"a.ismv\"/></switch>"));
    auto run = refs_test::Analyse(folder.Path + "/pkg/a.ism");
    // The stream still appears, with the kind the manifest gave it, but marked as missing and
    // without a format, because its content was not read.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "");
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 1u);
    // This warning tells a refused file from an absent one by naming the option that governs it.
    EXPECT_NE(run->Field(StreamKind::General, 0, "ConformanceWarnings References").find("File_References_Scope"),
              std::string::npos);
}

TEST(Dxw, ClipsBecomeReferences) {
    // Clip by clip: "data" means text; "Video" is unknown because case counts; "24.5x" is read as
    // 24.5 up to the first character that does not fit; a frame without a file is passed over; a
    // clip with both a file and frames lists its own file first; an empty clip still counts. The
    // element named other does not, which makes six.
    const auto read = Read_Document<File_Dxw>(
        Dxw("<clip source=\"main\" file=\"a.dv\" type=\"video\" default_timecode=\"01:00:00:00\"/>"
            "<clip file=\"a.srt\" type=\"data\"/>"
            "<clip file=\"b.wav\" type=\"Video\"/>"
            "<clip framerate=\"24.5x\" type=\"audio\" default_timecode=\"02:00:00:00\" source=\"main\">"
            "<frame file=\"f1.dpx\"/><frame/><frame file=\"f2.dpx\"/><frame file=\"f3.dpx\"/></clip>"
            "<clip file=\"s.dpx\" framerate=\"25\"><frame file=\"s1.dpx\"/></clip>"
            "<clip/><other file=\"x\"/>"));
    ASSERT_TRUE(read.Accepted());
    EXPECT_EQ(read.Field("Format"), "DXW");
    ASSERT_EQ(read.Count(), 6u);
    const struct {
        const char* Names;
        std::int32_t Kind;
        // Set for the first clip. The fourth also says source="main" and has a time code, yet is
        // expected to carry neither.
        bool Main;
        const char* Time_Code;
        double Rate;
    } expected[] = {
        {"a.dv", Kind(StreamKind::Video), true, "01:00:00:00", 0},
        {"a.srt", Kind(StreamKind::Text), false, "", 0},
        {"b.wav", orbicle::Referenced_Source::Kind_Unknown, false, "", 0},
        {"f1.dpx f2.dpx f3.dpx", Kind(StreamKind::Audio), false, "", 24.5},
        {"s.dpx s1.dpx", orbicle::Referenced_Source::Kind_Unknown, false, "", 25},
        {"", orbicle::Referenced_Source::Kind_Unknown, false, "", 0},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& source = read.Source(i);
        EXPECT_EQ(read.Names(i), expected[i].Names);
        EXPECT_EQ(source.StreamKind, expected[i].Kind);
        EXPECT_EQ(source.IsMain, expected[i].Main);
        // Ids follow the position among the clips, starting at 1, so the empty clip has one too.
        EXPECT_EQ(source.StreamID, i + 1);
        EXPECT_DOUBLE_EQ(source.FrameRate, expected[i].Rate);
        // The option may be absent, so it is looked up with find, and absence is compared as an
        // empty text.
        const auto time_code = source.Options.find("File_DefaultTimeCode");
        EXPECT_EQ(time_code == source.Options.end() ? "" : time_code->second.Encode_Utf8(), expected[i].Time_Code);
    }
    for (const std::string& other : {Dxw("<clip file=\"a\"/>", "urn:other"),
                                     std::string("<?xml version=\"1.0\"?><indexFile><clip file=\"a\"/></indexFile>")})
        EXPECT_FALSE(Read_Document<File_Dxw>(other).Accepted());
}

TEST(Dxw, MainAndCaptionClips) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(refs_test::Fixtures + "/pal-damaged-25.dv", folder.Path + "/pal-damaged-25.dv");
    refs_test::Write_File(folder.Path + "/a.srt", "1\n00:00:00,000 --> 00:00:00,500\nHello\n\n");
    refs_test::Write_File(folder.Path + "/index.dxw", Dxw("<clip source=\"main\" file=\"pal-damaged-25.dv\"/>"
                                                          "<clip file=\"a.srt\" type=\"data\"/>"));
    auto run = refs_test::Analyse(folder.Path + "/index.dxw");
    // The main clip stands in for the index: the general format is DV and not DXW, while the
    // Smooth Streaming manifest above keeps its own.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "DV");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    // The caption clip adds its text stream beside the video of the main clip.
    ASSERT_EQ(run->Count(StreamKind::Text), 1u);
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
}

TEST(Dxw, ClipThatIsAPipeIsNotOpened) {
    trelvox_test::Scratch_Folder folder;
    // Opening a pipe for reading waits until someone writes to it, and nobody does here. A reader
    // that opened it without first checking the kind of file would hang the test instead of
    // failing it.
    ASSERT_EQ(mkfifo((folder.Path + "/pipe.dv").c_str(), 0600), 0);
    refs_test::Write_File(folder.Path + "/index.dxw", Dxw("<clip file=\"pipe.dv\" type=\"video\"/>"));
    auto run = refs_test::Analyse(folder.Path + "/index.dxw");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 1u);
    // Reported like a file outside the package: present, but not one the reader agrees to open.
    EXPECT_NE(run->Field(StreamKind::General, 0, "ConformanceWarnings References").find("File_References_Scope"),
              std::string::npos);
}

TEST(ManifestXml, BadDocumentsEndCleanly) {
    std::string many_media, many_streams, many_frames;
    // 100,000 entries are more than the resolver takes, so the lists of media and streams must
    // stop at Max_Sources and still give a usable result.
    for (int i = 0; i < 100000; ++i) {
        many_media += "<media url=\"m" + std::to_string(i) + "\"/>";
        many_streams += "<video src=\"v" + std::to_string(i) + "\"/>";
        many_frames += "<frame file=\"f\"/>";
    }
    const std::string long_name(10000, 'n');
    EXPECT_EQ(Read_Document<File_HdsF4m>(F4m(many_media)).Count(), orbicle::File__References_Resolver::Max_Sources);
    EXPECT_EQ(Read_Document<File_Ism>(Smil("<switch>" + many_streams + "</switch>")).Count(),
              orbicle::File__References_Resolver::Max_Sources);
    const auto frames = Read_Document<File_Dxw>(Dxw("<clip framerate=\"25\">" + many_frames + "</clip>"));
    ASSERT_EQ(frames.Count(), 1u);
    // The limit is on references, not on the names within one: the frames of a clip are all kept
    // in a single reference.
    EXPECT_EQ(frames.Source(0).FileNames.size(), 100000u);
    // A name of 10,000 characters and an empty one are both accepted as references; nothing is
    // opened at this stage.
    EXPECT_EQ(Read_Document<File_Dxw>(Dxw("<clip file=\"" + long_name + "\"/><clip file=\"\"/>")).Count(), 2u);
    for (const std::string& truncated : {F4m("<media url=\"a\"/>").substr(0, 70), Smil("<switch>").substr(0, 80),
                                         Dxw("<clip file=\"a\"/>").substr(0, 60)}) {
        EXPECT_FALSE(Read_Document<File_HdsF4m>(truncated).Accepted());
        EXPECT_FALSE(Read_Document<File_Ism>(truncated).Accepted());
        EXPECT_FALSE(Read_Document<File_Dxw>(truncated).Accepted());
    }
}

} // namespace manifest_xml_test

namespace side_car_test {

using orbicle::StreamKind;

// With "File_CheckSideCarFiles" on, a DV file with a caption file beside it is read through the index the file
// reader writes in memory: its DV frames still reach the caller, the caption file is opened as a reference of its
// own, and the probe of a side-car ".xml" leaves the process-wide settings alone.
TEST(SideCar, DvFileWithACaptionFileBesideIt) {
    trelvox_test::Scratch_Folder folder;
    // The space and the "&" are deliberate: the index written in memory is XML, where a bare "&"
    // would break the document, so the name has to survive escaping and reading back.
    const std::string dv = folder.Path + "/Tom & Jerry.dv";
    std::filesystem::copy_file(refs_test::Fixtures + "/pal-damaged-25.dv", dv);
    refs_test::Write_File(folder.Path + "/Tom & Jerry.srt", "1\n00:00:00,000 --> 00:00:00,500\nHello\n\n");
    // Well-formed XML that is no caption document, so the probe has to open it and then turn it
    // down.
    refs_test::Write_File(folder.Path + "/Tom & Jerry.xml", "<?xml version=\"1.0\"?><notttml/>\n");
    orbicle::Orbicle_Internal global;
    global.Set_Option(u"ParseSpeed", u"0.7");
    // The values are read back before the run and compared as text afterwards, so the check does
    // not depend on how a number is printed.
    const vosk::WideString speed = global.Set_Option(u"ParseSpeed_Get", u"");
    const vosk::WideString demux = global.Set_Option(u"Demux_Get", u"");
    auto run = refs_test::Analyse(dv, {{"File_CheckSideCarFiles", "1"}, {"File_DvDif_Analysis", "1"}});
    EXPECT_EQ(global.Set_Option(u"ParseSpeed_Get", u""), speed);
    EXPECT_EQ(global.Set_Option(u"Demux_Get", u""), demux);
    // The setting outlives this test, so it is changed from 0.7 before other tests in the process
    // run.
    global.Set_Option(u"ParseSpeed", u"0.5");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    // One event for each frame of the DV file, received by the caller although the file was opened
    // through the index.
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_DvDif_Frame), 25u);
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
    // Two changes of file match the two references, the DV file and its captions; the refused
    // ".xml" adds none.
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Change), 2u);
}

} // namespace side_car_test
