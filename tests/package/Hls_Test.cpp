// The HLS playlist reader: master and media playlists, the lines it takes (the initialization segment first), the
// key side file and the vector the segments are decrypted with, the playlists ffmpeg writes read end to end (TS and
// fragmented MP4, a master counting its segments, a segment gone), and names outside the package.
#include "package/Manifest_Test_Support.h"

#include "parsers/package/File_Hls.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace hls_test {

using manifest_test::Read_Document;
using orbicle::File_Hls;
using orbicle::No_Value;
using orbicle::StreamKind;

namespace {

const std::string Key = "0123456789abcdef";

} // namespace

TEST(Hls, PlaylistLines) {
    const struct {
        const char* Name;
        std::string Playlist;
        const char* Profile;
        std::vector<std::string> Names; // one entry per reference
    } cases[] = {
        {"CR LF, repeats",
         "#EXTM3U\r\n#EXTINF:1,\r\na.ts\r\na.ts\r\n\r\nb.ts\r\na.ts\r\n",
         "Media",
         {"a.ts b.ts a.ts"}},
        {"CR alone", "#EXTM3U\r#EXTINF:1,\ra.ts\rb.ts\r", "Media", {"a.ts b.ts"}},
        {"variants",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n# one\nv1.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2\n# two\n"
         "v2.m3u8\n#EXT-X-STREAM-INF:CODECS=\"avc1.64000d,mp4a.40.2\"\n# three\nv3.m3u8\n",
         "Master",
         {"v1.m3u8", "v2.m3u8", "v3.m3u8"}},
        {"stray quote",
         "#EXTM3U\n#EXTINF:1,\"title\n\"a.ts\nb.ts\n#EXTINF:1,\"\nc.ts\n",
         "Media",
         {"\"a.ts b.ts c.ts"}},
        {"only the tag line", "#EXTM3U\r\n\r\n", "Master", {}},
        // The initialization segment of fragmented MP4 segments comes first, once; another one where it stands; a
        // segment that is a byte range of it is not listed again. After a discontinuity, a time line of its own
        // (a piece), which begins with the map in force.
        {"initialization segment",
         "#EXTM3U\n#EXTINF:1,\na.m4s\n#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"9@0\"\n"
         "#EXTINF:1,\nb.m4s\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXT-X-MAP:URI=\"other.mp4\"\n"
         "#EXTINF:1,\nc.m4s\n",
         "Media",
         {"init.mp4 a.m4s b.m4s other.mp4 c.m4s"}},
        {"discontinuities",
         "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:1,\na.m4s\n#EXT-X-DISCONTINUITY\n"
         "#EXTINF:1,\nb.m4s\n#EXT-X-DISCONTINUITY \n#EXT-X-MAP:URI=\"other.mp4\"\n#EXTINF:1,\n"
         "c.m4s\n#EXT-X-DISCONTINUITY-SEQUENCE:3\nc.m4s\n#EXT-X-DISCONTINUITY\n",
         "Media",
         {"[init.mp4 a.m4s] [init.mp4 b.m4s] [other.mp4 c.m4s]"}},
        {"segments in the map's file",
         "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"700@0\"\n"
         "#EXT-X-BYTERANGE:100@700\n#EXTINF:1,\nall.mp4\n",
         "Media",
         {"all.mp4"}},
        // After a discontinuity too, the map's file is listed once.
        {"segments in the map's file, two time lines",
         "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"700@0\"\n#EXT-X-BYTERANGE:100@700\n#EXTINF:1,\n"
         "all.mp4\n#EXT-X-DISCONTINUITY\n#EXT-X-BYTERANGE:100@800\n#EXTINF:1,\nall.mp4\n",
         "Media",
         {"[all.mp4] [all.mp4]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto read = Read_Document<File_Hls>(c.Playlist, "list.m3u8");
        ASSERT_TRUE(read.Accepted());
        EXPECT_EQ(read.Field("Format"), "HLS");
        EXPECT_EQ(read.Field("Format_Profile"), c.Profile);
        ASSERT_EQ(read.Count(), c.Names.size());
        for (std::size_t i = 0; i < c.Names.size(); ++i) {
            EXPECT_EQ(read.Names(i), c.Names[i]);
            if (std::string(c.Profile) == "Master") {
                EXPECT_EQ(read.Source(i).StreamID, i + 1);
            }
        }
    }
}

TEST(Hls, OtherFilesAreRefused) {
    const std::string size_limit = "#EXTM3U\n" + std::string(File_Hls::Max_Size - 9, '#') + "\n";
    const struct {
        const char* Name;
        std::string Bytes;
        bool Accepted;
    } cases[] = {
        {"exactly 1 MiB", size_limit, true},
        {"one byte more", size_limit + "#", false},
        {"byte-order mark", "\xEF\xBB\xBF#EXTM3U\na.ts\n", false},
        {"trailing blank", "#EXTM3U \na.ts\n", false},
        {"no line break", "#EXTM3U a.ts b.ts", false},
        {"too short", "#EXTM3U\n", false},
        {"not UTF-8", "#EXTM3U\xFF\xFE\n\n\n", false},
        {"other data", std::string(64, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Read_Document<File_Hls>(c.Bytes, "list.m3u8").Accepted(), c.Accepted);
    }
}

// More variants than a parser keeps references: the rest are counted, nothing grows without bound.
TEST(Hls, ManyVariantsAndLongNames) {
    std::string playlist = "#EXTM3U\n";
    for (int i = 0; i < 30000; ++i)
        playlist += "#EXT-X-STREAM-INF:B=1\nv" + std::to_string(i) + "\n";
    const auto read = Read_Document<File_Hls>(playlist, "list.m3u8");
    EXPECT_EQ(read.Count(), orbicle::File__References_Resolver::Max_Sources);
    EXPECT_EQ(read.Field("Format_Profile"), "Master");
    const auto long_name = Read_Document<File_Hls>("#EXTM3U\n" + std::string(10000, 'n') + "\n\n", "list.m3u8");
    ASSERT_EQ(long_name.Count(), 1u);
    EXPECT_EQ(long_name.Source(0).FileNames[0].size(), 10000u);
}

TEST(Hls, KeyTagsAndTheKeySideFile) {
    trelvox_test::Scratch_Folder folder;
    const std::string name = folder.Path + "/list.m3u8";
    const struct {
        const char* Name;
        std::string Tags;
        const char* Key_File; // null: none; "pipe", "folder": not a file
        const char* Encryption;
        const char* Vector;
        bool Key_Passed;
        const char* Problem;
    } cases[] = {
        {"AES-128 with a key file", "#EXT-X-KEY:METHOD=AES-128,URI=\"a,b.key\",KEYFORMAT=\"identity\"\n", "16",
         "AES-128", "Sequence number", true, ""},
        {"written vector", "#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x000000000000000000000000000000FF\n", "16",
         "AES-128", "0x000000000000000000000000000000FF", true, ""},
        {"15-byte key file", "#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n", "15", "AES-128", "Sequence number", false, "15"},
        {"no key file", "#EXT-X-KEY:METHOD=AES-128\n", nullptr, "AES-128", "Sequence number", false, ""},
        {"key file is a pipe", "#EXT-X-KEY:METHOD=AES-128\n", "pipe", "AES-128", "Sequence number", false, ""},
        {"key file is a folder", "#EXT-X-KEY:METHOD=AES-128\n", "folder", "AES-128", "Sequence number", false, ""},
        {"NONE", "#EXT-X-KEY:METHOD=NONE\n", "16", "NONE", "", false, ""},
        {"rotation", "#EXT-X-KEY:METHOD=AES-128,URI=\"k1\"\n#EXTINF:1,\nb.ts\n#EXT-X-KEY:METHOD=AES-128,URI=\"k2\"\n",
         "16", "AES-128 / AES-128", "Sequence number", false, ""},
        {"another method", "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n", "16", "SAMPLE-AES", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(name + ".key");
        if (c.Key_File && std::string(c.Key_File) == "pipe")
            ASSERT_EQ(mkfifo((name + ".key").c_str(), 0600), 0);
        else if (c.Key_File && std::string(c.Key_File) == "folder")
            std::filesystem::create_directory(name + ".key");
        else if (c.Key_File)
            refs_test::Write_File(name + ".key", Key.substr(0, std::stoul(c.Key_File)));
        const auto read = Read_Document<File_Hls>("#EXTM3U\n" + c.Tags + "#EXTINF:1,\na.ts\n", name);
        ASSERT_TRUE(read.Accepted());
        EXPECT_EQ(read.Field("Encryption"), c.Encryption);
        EXPECT_EQ(read.Field("Encryption_InitializationVector"), c.Vector);
        EXPECT_EQ(read.Field("Encryption_Format"), *c.Vector ? "AES" : "");
        EXPECT_EQ(read.Field("Encryption_Key_Problem"), c.Problem);
        EXPECT_EQ(read.Config->Get_File_Encryption_Key(), c.Key_Passed ? Key : "");
        // The key is never shown.
        EXPECT_EQ(read.Parser->Query_Field_By_Name(StreamKind::General, 0, "Encryption_Key").Encode_Utf8(), "");
    }
}

// A key that the playlist changes, or another method, passes no key, and one message says so.
TEST(Hls, KeyThatIsNotSupportedIsReported) {
    trelvox_test::Scratch_Folder folder;
    refs_test::Write_File(folder.Path + "/list.m3u8.key", Key);
    for (const char* tags : {"#EXT-X-KEY:METHOD=AES-128,URI=\"k1\"\n#EXT-X-KEY:METHOD=AES-128,URI=\"k2\"\n"
                             "#EXT-X-KEY:METHOD=AES-128,IV=0x1\n",
                             "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n", "#EXT-X-KEY:METHOD=AES-128,IV=0xZZ\n"}) {
        SCOPED_TRACE(tags);
        refs_test::Write_File(folder.Path + "/list.m3u8", std::string("#EXTM3U\n") + tags + "#EXTINF:1,\na.ts\n");
        auto run = refs_test::Analyse(folder.Path + "/list.m3u8");
        const std::string message = run->Field(StreamKind::General, 0, "ConformanceWarnings Encryption");
        EXPECT_NE(message.find("Key not supported"), std::string::npos) << message;
        EXPECT_EQ(message.find("Key not supported"), message.rfind("Key not supported"));
    }
}

TEST(Hls, KeySetBeforehandStaysAndMediaSequenceStartsTheVector) {
    trelvox_test::Scratch_Folder folder;
    const std::string name = folder.Path + "/list.m3u8";
    refs_test::Write_File(name + ".key", "ffffffffffffffff");
    manifest_test::Read_Result read;
    read.Parser = std::make_unique<File_Hls>();
    read.Config->Set_File_Encryption_Key(Key);
    read.Parser->Attach_Analysis(read.Config.get(), nullptr);
    read.Parser->Source_Name = refs_test::Wide(name);
    const std::string playlist = "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n#EXT-X-KEY:METHOD=AES-128\na.ts\n";
    read.Parser->Open_Input(playlist.size());
    read.Parser->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(playlist.data()), playlist.size());
    EXPECT_EQ(read.Config->Get_File_Encryption_Key(), Key);
    EXPECT_EQ(read.Config->Get_File_Encryption_SequenceStart(), 7u);
}

TEST(Hls, FfmpegMediaPlaylistReadEndToEnd) {
    const std::string list = refs_test::Fixtures + "/hls-media/list.m3u8";
    const auto read = Read_Document<File_Hls>(trelvox_test::Read_File_Bytes(list), list);
    ASSERT_EQ(read.Count(), 1u);
    EXPECT_EQ(read.Names(0), "seg000.ts seg001.ts seg002.ts seg003.ts");
    auto run = refs_test::Analyse(list);
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "HLS");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format_Profile"), "Media");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    // The frames of the four segments, the last one's duration included.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "4000");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "AAC");
}

// ffmpeg's AES-128 playlist (its vector written, the same for every segment), and one whose vectors are the media
// sequence numbers 7 and 8: the segments decrypt to the plain segments of the media playlist.
TEST(Hls, EncryptedSegmentsAreDecrypted) {
    auto plain = refs_test::Analyse(refs_test::Fixtures + "/hls-media/list.m3u8");
    auto run = refs_test::Analyse(refs_test::Fixtures + "/hls-aes/list.m3u8");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Encryption"), "AES-128");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Encryption_Format"), "AES");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Encryption_Length"), "128");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Encryption_Method"), "Segment");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Encryption_Mode"), "CBC");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Encryption_Padding"), "PKCS7");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Encryption_InitializationVector"),
              "0x00000000000000000000000000000000");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    for (const char* field : {"Duration", "StreamSize", "Width"})
        EXPECT_EQ(run->Field(StreamKind::Video, 0, field), plain->Field(StreamKind::Video, 0, field)) << field;
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "StreamSize"), plain->Field(StreamKind::Audio, 0, "StreamSize"));

    // One segment longer than a read of the file reader.
    auto long_segment = refs_test::Analyse(refs_test::Fixtures + "/hls-long/list.m3u8");
    EXPECT_EQ(long_segment->Field(StreamKind::Video, 0, "Duration"), plain->Field(StreamKind::Video, 0, "Duration"));

    auto sequence = refs_test::Analyse(refs_test::Fixtures + "/hls-sequence/list.m3u8");
    EXPECT_EQ(sequence->Field(StreamKind::General, 0, "Encryption_InitializationVector"), "Sequence number");
    EXPECT_EQ(sequence->Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(sequence->Field(StreamKind::Video, 0, "Duration"), "2000");
}

// ffmpeg's fragmented MP4 playlist: the segments are read behind the initialization segment of its map tag.
TEST(Hls, FfmpegFragmentedMp4PlaylistReadsItsInitializationSegment) {
    const std::string list = refs_test::Fixtures + "/hls-fmp4/a.m3u8";
    const auto read = Read_Document<File_Hls>(trelvox_test::Read_File_Bytes(list), list);
    ASSERT_EQ(read.Count(), 1u);
    EXPECT_EQ(read.Names(0), "init.mp4 a0.m4s a1.m4s a2.m4s");
    auto run = refs_test::Analyse(list);
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "3000");
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "AAC");
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
}

// A playlist whose middle segment is gone (a partial download): the segments that are there are analysed, the
// stream says that some are missing, and the missing one is named.
TEST(Hls, MissingSegmentLeavesTheOthers) {
    trelvox_test::Scratch_Folder folder;
    for (const char* name : {"v0.m3u8", "v0_0.ts", "v0_2.ts"})
        std::filesystem::copy_file(refs_test::Fixtures + "/hls-vod/" + name, folder.Path + "/" + name);
    auto run = refs_test::Analyse(folder.Path + "/v0.m3u8");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "AAC");
    EXPECT_EQ(run->Events.Names(orbicle::Event_Code_File_Missing), std::vector<std::string>{"v0_1.ts"});
    const std::string message = run->Field(StreamKind::General, 0, "ConformanceWarnings References");
    EXPECT_NE(message.find("1 of 3 referenced files are missing, the others are analysed: \"v0_1.ts\""),
              std::string::npos)
        << message;
    // The size counts the files that are there.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"),
              std::to_string(std::filesystem::file_size(folder.Path + "/v0.m3u8") +
                             std::filesystem::file_size(folder.Path + "/v0_0.ts") +
                             std::filesystem::file_size(folder.Path + "/v0_2.ts")));

    // None there: the reference is missing as a whole.
    std::filesystem::remove(folder.Path + "/v0_0.ts");
    std::filesystem::remove(folder.Path + "/v0_2.ts");
    auto none = refs_test::Analyse(folder.Path + "/v0.m3u8");
    EXPECT_EQ(none->Count(StreamKind::Video), 0u);
    EXPECT_EQ(none->Events.Count(orbicle::Event_Code_File_Missing), 1u);
}

// ffmpeg's master playlist: its size is that of the master, the variant playlist and the segments, and the overall
// bit rate comes from it.
TEST(Hls, FfmpegMasterPlaylistCountsItsSegments) {
    const std::string folder = refs_test::Fixtures + "/hls-vod";
    std::uint64_t total = 0;
    for (const char* name : {"master.m3u8", "v0.m3u8", "v0_0.ts", "v0_1.ts", "v0_2.ts"})
        total += std::filesystem::file_size(folder + "/" + name);
    auto run = refs_test::Analyse(folder + "/master.m3u8");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format_Profile"), "Master");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"), std::to_string(total));
    EXPECT_EQ(run->Field(StreamKind::General, 0, "StreamSize"),
              std::to_string(std::filesystem::file_size(folder + "/master.m3u8")));
    const double duration = std::stod(run->Field(StreamKind::General, 0, "Duration"));
    EXPECT_NEAR(std::stod(run->Field(StreamKind::General, 0, "OverallBitRate")), double(total) * 8000 / duration, 2);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
}

TEST(Hls, FfmpegMasterPlaylistNamesItsVariants) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(refs_test::Fixtures + "/hls-master/master.m3u8", folder.Path + "/master.m3u8");
    std::filesystem::create_directories(folder.Path + "/sub");
    for (const char* segment : {"seg000.ts", "seg001.ts"}) {
        std::filesystem::copy_file(refs_test::Fixtures + "/hls-media/" + segment, folder.Path + "/" + segment);
        std::filesystem::copy_file(refs_test::Fixtures + "/hls-media/" + segment, folder.Path + "/sub/" + segment);
    }
    // Each variant lists its segments relative to itself.
    refs_test::Write_File(folder.Path + "/v0.m3u8", "#EXTM3U\n#EXTINF:1,\nseg000.ts\n#EXTINF:1,\nseg001.ts\n");
    refs_test::Write_File(folder.Path + "/v1.m3u8", "#EXTM3U\n#EXTINF:1,\nseg000.ts\n");
    auto run = refs_test::Analyse(folder.Path + "/master.m3u8");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "HLS");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format_Profile"), "Master");
    ASSERT_EQ(run->Count(StreamKind::Video), 2u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "2000");
    EXPECT_EQ(run->Field(StreamKind::Video, 1, "Duration"), "1000");
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
}

// A variant playlist keeps its master's package folder: it may name a segment of the master's folder (by its full
// name: a ".." is refused in any name), which the same playlist opened alone may not.
TEST(Hls, VariantKeepsTheMastersPackageFolder) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::create_directories(folder.Path + "/sub");
    std::filesystem::copy_file(refs_test::Fixtures + "/hls-media/seg000.ts", folder.Path + "/seg000.ts");
    refs_test::Write_File(folder.Path + "/master.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nsub/v.m3u8\n");
    for (const std::string& name : {folder.Path + "/seg000.ts", std::string("../seg000.ts")}) {
        SCOPED_TRACE(name);
        refs_test::Write_File(folder.Path + "/sub/v.m3u8", "#EXTM3U\n#EXTINF:1,\n" + name + "\n");
        const bool allowed = name[0] == '/';
        auto master = refs_test::Analyse(folder.Path + "/master.m3u8");
        ASSERT_EQ(master->Count(StreamKind::Video), allowed ? 1u : 0u);
        if (allowed) {
            EXPECT_EQ(master->Field(StreamKind::Video, 0, "Duration"), "1000");
        }
        auto alone = refs_test::Analyse(folder.Path + "/sub/v.m3u8");
        EXPECT_EQ(alone->Count(StreamKind::Video), 0u);
        EXPECT_EQ(alone->Events.Count(orbicle::Event_Code_File_Missing), 1u);
    }
}

// After a discontinuity a segment starts a time line of its own: each one is measured alone and adds its duration
// and frames, at any parse speed; the stream keeps the first one's description.
TEST(Hls, DiscontinuitiesAddTheirTimeLines) {
    trelvox_test::Scratch_Folder folder;
    const std::string fixtures = refs_test::Fixtures + "/hls-discontinuity";
    std::filesystem::copy_file(fixtures + "/a.ts", folder.Path + "/a.ts");
    std::filesystem::copy_file(fixtures + "/a.ts", folder.Path + "/a2.ts");
    refs_test::Write_File(folder.Path + "/same.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\na.ts\n"
                                                      "#EXT-X-DISCONTINUITY\n#EXTINF:4.0,\na2.ts\n#EXT-X-ENDLIST\n");
    const struct {
        std::string Playlist;
        const char* Frames;
        const char* Width;
        const char* Rate;
    } cases[] = {
        {folder.Path + "/same.m3u8", "200", "96", "25.000"},
        // Another encoding after the discontinuity: 100 frames at 25 fps, then 120 at 30.
        {fixtures + "/list.m3u8", "220", "96", "25.000"},
    };
    for (const auto& c : cases)
        for (const char* speed : {"0", "0.5", "1"}) {
            SCOPED_TRACE(c.Playlist + " " + speed);
            auto run = refs_test::Analyse(c.Playlist, {{"File_ParseSpeed", speed}});
            ASSERT_EQ(run->Count(StreamKind::Video), 1u);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "8000");
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), c.Frames);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Width"), c.Width);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameRate"), c.Rate);
            EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "8000");
        }

    // The second time line gone: the first one alone, and the missing segment named.
    std::filesystem::remove(folder.Path + "/a2.ts");
    auto partial = refs_test::Analyse(folder.Path + "/same.m3u8");
    ASSERT_EQ(partial->Count(StreamKind::Video), 1u);
    EXPECT_EQ(partial->Field(StreamKind::Video, 0, "Duration"), "4000");
    EXPECT_EQ(partial->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
    EXPECT_EQ(partial->Events.Names(orbicle::Event_Code_File_Missing), std::vector<std::string>{"a2.ts"});
}

// A time line is the segments it names: ffmpeg's numbered segments ("%d" and "%03d" names) cut by discontinuities
// are read as each time line lists them, never on through the numbered files after its last one, at any parse
// speed; the size is that of the files named.
TEST(Hls, TimeLinesAreTheSegmentsTheyName) {
    trelvox_test::Scratch_Folder folder;
    for (const char* fixture : {"hls-vod", "hls-media"})
        for (const auto& entry : std::filesystem::directory_iterator(refs_test::Fixtures + "/" + fixture))
            if (entry.path().extension() == ".ts")
                std::filesystem::copy_file(entry.path(), folder.Path + "/" + entry.path().filename().string());
    const auto playlist = [](const std::vector<std::string>& lines) {
        std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
        for (const std::string& line : lines)
            text += line == "|" ? std::string("#EXT-X-DISCONTINUITY\n") : "#EXTINF:1.0,\n" + line + "\n";
        return text + "#EXT-X-ENDLIST\n";
    };
    const struct {
        const char* Name;
        std::vector<std::string> Lines;
        const char* Frames;
        const char* Duration;
    } cases[] = {
        {"%d, one discontinuity", {"v0_0.ts", "v0_1.ts", "|", "v0_2.ts"}, "75", "3000"},
        {"%03d, one discontinuity", {"seg000.ts", "seg001.ts", "|", "seg002.ts", "seg003.ts"}, "100", "4000"},
        {"%03d, two discontinuities", {"seg000.ts", "seg001.ts", "|", "seg002.ts", "|", "seg003.ts"}, "100", "4000"},
        {"%03d, the first segments alone", {"seg000.ts", "seg001.ts", "|", "seg002.ts"}, "75", "3000"},
    };
    for (const auto& c : cases)
        for (const char* speed : {"0", "0.5", "1"}) {
            SCOPED_TRACE(std::string(c.Name) + " " + speed);
            const std::string text = playlist(c.Lines);
            refs_test::Write_File(folder.Path + "/list.m3u8", text);
            std::uint64_t size = text.size();
            for (const std::string& line : c.Lines)
                if (line != "|") size += std::filesystem::file_size(folder.Path + "/" + line);
            auto run = refs_test::Analyse(folder.Path + "/list.m3u8", {{"File_ParseSpeed", speed}});
            ASSERT_EQ(run->Count(StreamKind::Video), 1u);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), c.Frames);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), c.Duration);
            EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"), std::to_string(size));
        }
}

// ffmpeg's single-file playlist: a time line of byte ranges is that part of the file, not the whole file, and
// the file counts once in the size.
TEST(Hls, TimeLinesOfByteRangesAreTheirParts) {
    const std::string fixture = refs_test::Fixtures + "/hls-single";
    const std::string list = trelvox_test::Read_File_Bytes(fixture + "/list.m3u8");
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(fixture + "/list.ts", folder.Path + "/list.ts");
    // A discontinuity after the segment ending at the given range.
    const auto cut_after = [&](std::vector<std::string> ranges) {
        std::string text = list;
        for (const std::string& range : ranges) {
            const std::size_t at = text.find("\nlist.ts\n", text.find(range)) + 9;
            text.insert(at, "#EXT-X-DISCONTINUITY\n");
        }
        return text;
    };
    const std::string cases[] = {list, cut_after({"9400@0"}), cut_after({"9400@0", "8648@9400"})};
    for (const std::string& text : cases)
        for (const char* speed : {"0", "0.5", "1"}) {
            SCOPED_TRACE(text + speed);
            refs_test::Write_File(folder.Path + "/list.m3u8", text);
            auto run = refs_test::Analyse(folder.Path + "/list.m3u8", {{"File_ParseSpeed", speed}});
            ASSERT_EQ(run->Count(StreamKind::Video), 1u);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "75");
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "3000");
            EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"), std::to_string(27072 + text.size()));
        }

    // What the reader takes of the ranges, one part per segment: offsets given or following the range before in the
    // same file; the map's range before its segments' (also where it lies apart from them); a time line that is not
    // ranges of one file reads its files whole; a range that is not one is a part no file holds.
    using Parts = std::vector<orbicle::Byte_Range>;
    const Parts outside{orbicle::Byte_Ranges::Outside};
    const struct {
        const char* Name;
        std::string Playlist;
        std::vector<Parts> Time_Lines;
    } read_cases[] = {
        {"offsets given",
         "#EXTM3U\n#EXT-X-BYTERANGE:10@0\na.ts\n#EXT-X-BYTERANGE:20@10\na.ts\n",
         {{{0, 10}, {10, 30}}}},
        {"offsets that follow",
         "#EXTM3U\n#EXT-X-BYTERANGE:10@5\na.ts\n#EXT-X-BYTERANGE:20\na.ts\n#EXT-X-DISCONTINUITY\n"
         "#EXT-X-BYTERANGE:7\na.ts\n",
         {{{5, 15}, {15, 35}}, {{35, 42}}}},
        {"the map first",
         "#EXTM3U\n#EXT-X-MAP:URI=\"a.mp4\",BYTERANGE=\"100@0\"\n#EXT-X-BYTERANGE:50@100\na.mp4\n",
         {{{0, 100}, {100, 150}}}},
        {"a gap", "#EXTM3U\n#EXT-X-BYTERANGE:10@0\na.ts\n#EXT-X-BYTERANGE:10@20\na.ts\n", {{{0, 10}, {20, 30}}}},
        {"a whole segment", "#EXTM3U\n#EXT-X-BYTERANGE:10@0\na.ts\na.ts\n", {{}}},
        {"two files", "#EXTM3U\n#EXT-X-BYTERANGE:10@0\na.ts\n#EXT-X-BYTERANGE:10@10\nb.ts\n", {{}}},
        {"not a range", "#EXTM3U\n#EXT-X-BYTERANGE:10@x\na.ts\n", {outside}},
        {"past 2^64", "#EXTM3U\n#EXT-X-BYTERANGE:18446744073709551615@1\na.ts\n", {outside}},
        // An empty range is no part of the file, never the whole file; the range after it begins where it stands.
        {"empty", "#EXTM3U\n#EXT-X-BYTERANGE:0\na.ts\n", {outside}},
        {"empty at 0", "#EXTM3U\n#EXT-X-BYTERANGE:0@0\na.ts\n", {outside}},
        {"empty, then one that follows",
         "#EXTM3U\n#EXT-X-BYTERANGE:0@100\na.ts\n#EXT-X-BYTERANGE:10\na.ts\n",
         {{orbicle::Byte_Ranges::Outside, {100, 110}}}},
        {"an empty map",
         "#EXTM3U\n#EXT-X-MAP:URI=\"a.mp4\",BYTERANGE=\"0@0\"\n#EXT-X-BYTERANGE:50@100\na.mp4\n",
         {{orbicle::Byte_Ranges::Outside, {100, 150}}}},
        {"after a range that is not one",
         "#EXTM3U\n#EXT-X-BYTERANGE:-5@3\na.ts\n#EXT-X-BYTERANGE:10\na.ts\n",
         {{orbicle::Byte_Ranges::Outside, orbicle::Byte_Ranges::Outside}}},
        // The map elsewhere in the file than the time line's segments: its range, then theirs.
        {"the map apart",
         "#EXTM3U\n#EXT-X-MAP:URI=\"a.mp4\",BYTERANGE=\"100@0\"\n#EXT-X-BYTERANGE:50@100\na.mp4\n"
         "#EXT-X-DISCONTINUITY\n#EXT-X-BYTERANGE:50@150\na.mp4\n",
         {{{0, 100}, {100, 150}}, {{0, 100}, {150, 200}}}},
    };
    for (const auto& c : read_cases) {
        SCOPED_TRACE(c.Name);
        const auto read = Read_Document<File_Hls>(c.Playlist, "list.m3u8");
        ASSERT_EQ(read.Count(), 1u);
        const orbicle::Referenced_Source& source = read.Source(0);
        if (c.Time_Lines.size() == 1) {
            EXPECT_TRUE(source.Pieces.empty());
            EXPECT_EQ(source.Ranges.Parts, c.Time_Lines[0]);
            continue;
        }
        ASSERT_EQ(source.Pieces.size(), c.Time_Lines.size());
        for (std::size_t i = 0; i < c.Time_Lines.size(); ++i)
            EXPECT_EQ(source.Pieces[i]->Ranges.Parts, c.Time_Lines[i]);
    }
}

// ffmpeg's single-file playlist of fragmented MP4: a time line after a discontinuity is the map's range and its own
// segments' ranges, which lie apart in the file; each file's bytes count once in the size.
TEST(Hls, TimeLinesOfFragmentedRangesReadTheirOwnRanges) {
    const std::string fixture = refs_test::Fixtures + "/hls-fmp4-single";
    const std::string list = trelvox_test::Read_File_Bytes(fixture + "/one.m3u8");
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(fixture + "/one.m4s", folder.Path + "/one.m4s");
    const auto cut_after = [&](std::vector<std::string> ranges) {
        std::string text = list;
        for (const std::string& range : ranges) {
            const std::size_t at = text.find("\none.m4s\n", text.find(range)) + 10;
            text.insert(at, "#EXT-X-DISCONTINUITY\n");
        }
        return text;
    };
    const std::string cases[] = {list, cut_after({"2513@825"}), cut_after({"2513@825", "1918@5268"}),
                                 cut_after({"2513@825", "1930@3338", "1918@5268"})};
    for (const std::string& text : cases)
        for (const char* speed : {"0", "0.5", "1"}) {
            SCOPED_TRACE(text + speed);
            refs_test::Write_File(folder.Path + "/one.m3u8", text);
            auto run = refs_test::Analyse(folder.Path + "/one.m3u8", {{"File_ParseSpeed", speed}});
            ASSERT_EQ(run->Count(StreamKind::Video), 1u);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "100");
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "4000");
            EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"), std::to_string(8996 + text.size()));
        }
}

// A byte range that its file does not hold (past its end, empty, or no range at all) is a missing segment: the
// others are analysed, it is reported as a missing file is, and the whole file is never read for it.
TEST(Hls, RangesOutsideTheirFileAreMissingSegments) {
    const std::string fixture = refs_test::Fixtures + "/hls-single";
    const std::string list = trelvox_test::Read_File_Bytes(fixture + "/list.m3u8");
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(fixture + "/list.ts", folder.Path + "/list.ts");
    for (const char* range : {"1000@9223372036854775807", "1000@18446744073709551000", "99999999999999999999@1", "-5@3",
                              "9025@18048", "0", "0@0", "0@100"}) {
        for (const bool alone : {false, true}) {
            SCOPED_TRACE(std::string(range) + (alone ? " alone" : ""));
            std::string text = list;
            const std::size_t at = text.find("9024@18048");
            ASSERT_NE(at, std::string::npos);
            text.replace(at, 10, range);
            if (alone) text = std::string("#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:") + range + "\nlist.ts\n";
            refs_test::Write_File(folder.Path + "/list.m3u8", text);
            auto run = refs_test::Analyse(folder.Path + "/list.m3u8");
            EXPECT_EQ(run->Events.Names(orbicle::Event_Code_File_Missing), std::vector<std::string>{"list.ts"});
            // The file as the playlist names it, not as it was found.
            EXPECT_NE(run->Field(StreamKind::General, 0, "ConformanceWarnings References")
                          .find("1 byte range of \"list.ts\" lies outside the file (or is no range), its segment is "
                                "missing"),
                      std::string::npos);
            if (alone) {
                EXPECT_EQ(run->Count(StreamKind::Video), 0u);
                continue;
            }
            ASSERT_EQ(run->Count(StreamKind::Video), 1u);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "50");
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
        }
    }
    // Two ranges outside: one message, in the plural.
    std::string text = list;
    for (const char* range : {"8648@9400", "9024@18048"})
        text.replace(text.find(range), std::strlen(range), "1000@99999999");
    refs_test::Write_File(folder.Path + "/list.m3u8", text);
    auto run = refs_test::Analyse(folder.Path + "/list.m3u8");
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 2u);
    EXPECT_NE(run->Field(StreamKind::General, 0, "ConformanceWarnings References")
                  .find("2 byte ranges of \"list.ts\" lie outside the file (or are no ranges), their segments are "
                        "missing"),
              std::string::npos);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "25");
}

// A time line of one or two segments holds too few GOPs to tell its structure alone: the joined stream has the GOP
// that its time lines agree on, as the playlist without discontinuities has.
TEST(Hls, TimeLinesOfFewGopsKeepTheGop) {
    const std::string fixture = refs_test::Fixtures + "/hls-gop";
    const std::string list = trelvox_test::Read_File_Bytes(fixture + "/list.m3u8");
    trelvox_test::Scratch_Folder folder;
    for (int i = 0; i < 5; ++i)
        std::filesystem::copy_file(fixture + "/seg" + std::to_string(i) + ".ts",
                                   folder.Path + "/seg" + std::to_string(i) + ".ts");
    const auto cut_after = [&](std::vector<std::string> segments) {
        std::string text = list;
        for (const std::string& segment : segments)
            text.insert(text.find(segment + "\n") + segment.size() + 1, "#EXT-X-DISCONTINUITY\n");
        return text;
    };
    const std::string cases[] = {list, cut_after({"seg1.ts"}), cut_after({"seg0.ts", "seg2.ts"})};
    for (const std::string& text : cases)
        for (const char* speed : {"0.5", "1"}) {
            SCOPED_TRACE(text + speed);
            refs_test::Write_File(folder.Path + "/list.m3u8", text);
            auto run = refs_test::Analyse(folder.Path + "/list.m3u8", {{"File_ParseSpeed", speed}});
            ASSERT_EQ(run->Count(StreamKind::Video), 1u);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "250");
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format_Settings_GOP"), "M=1, N=25");
        }
}

// An audio rendition of a master playlist gives its language to the variant that names the same playlist; one that
// no variant names is a reference of its own.
TEST(Hls, AudioRenditionsGiveTheirLanguage) {
    const auto read = Read_Document<File_Hls>(
        "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",LANGUAGE=\"fra\",URI=\"fr.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",LANGUAGE=\"deu\",NAME=\"x,y\",URI=\"de.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=SUBTITLES,LANGUAGE=\"eng\",URI=\"en.m3u8\"\n#EXT-X-MEDIA:TYPE=AUDIO,LANGUAGE=\"spa\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\nv.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=1\nfr.m3u8\n",
        "master.m3u8");
    ASSERT_EQ(read.Count(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"v.m3u8", ""}, {"fr.m3u8", "fra"}, {"de.m3u8", "deu"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.Names(i), expected[i].first);
        const auto language = read.Source(i).Fields.find("Language");
        EXPECT_EQ(language == read.Source(i).Fields.end() ? "" : language->second.Encode_Utf8(), expected[i].second);
        EXPECT_EQ(read.Source(i).StreamID, i + 1);
    }

    auto run = refs_test::Analyse(refs_test::Fixtures + "/hls-rendition/master.m3u8");
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Language"), "fr");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Language"), "");
}

TEST(Hls, NamesOutsideThePackageAreNotOpened) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::create_directories(folder.Path + "/pkg");
    std::filesystem::copy_file(refs_test::Fixtures + "/hls-media/seg000.ts", folder.Path + "/outside.ts");
    for (const std::string& uri : {std::string("http://127.0.0.1:9/x.ts"), std::string("../outside.ts"),
                                   folder.Path + "/outside.ts", std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(uri);
        refs_test::Write_File(folder.Path + "/pkg/list.m3u8", "#EXTM3U\n#EXTINF:1,\n" + uri + "\n");
        auto run = refs_test::Analyse(folder.Path + "/pkg/list.m3u8");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "HLS");
        EXPECT_EQ(run->Count(StreamKind::Video), 0u);
        EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 1u);
        EXPECT_NE(run->Field(StreamKind::General, 0, "ConformanceWarnings References").find("File_References_Scope"),
                  std::string::npos);
    }
}

} // namespace hls_test
