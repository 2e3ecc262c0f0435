// Blu-ray structures: the BDMV folder (longest playlist, BD+ and BD-Java, the disc's names, the directory reader and
// the folded listing), a playlist with its clip and transport stream from end to end, coding types and attributes,
// play items and their merges, marks, dependent views, clip information, index and movie object files, the
// stereoscopic partner of a transport stream, confinement of the files a disc names, and damaged files.
#include "refs/Refs_Test_Support.h"

#include "Os_Directory.h"
#include "config/Analysis_Config.h"
#include "core/AnalysisList.h"
#include "framework/Nested_Analysis.h"
#include "parsers/package/bdmv/File_Bdmv.h"
#include "support/Bdmv_Writer.h"
#include "support/Parser_Run.h"
#include "support/Ts_Writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bdmv_test {

using namespace refs_test;
using namespace trelvox_test;
using orbicle::StreamKind;

namespace {

void Write_Bytes(const std::string& path, const Bdmv_Bytes& bytes) {
    Write_File(path, std::string(bytes.begin(), bytes.end()));
}

// 45 kHz ticks.
constexpr std::uint32_t Minutes(std::uint32_t count) {
    // The product must fit 32 bits: 1590 minutes give 4293000000 and still fit, 1591 would wrap
    // without an error.
    return count * 60 * 45000;
}

// 0x1B is AVC. In 0x63 the high half means 1920x1080 and the low half 25 frames per second, as
// CodingTypesAndAttributes checks.
Bdmv_Stn_Entry Video_Entry(std::uint16_t pid = 4113) {
    return Bdmv_Stn_Entry{pid, 0x1B, {0x63}, ""};
}
// 0x81 is AC-3, and 0x31 stands for two channels at 48 kHz. The language is the playlist's own,
// which a clip's may replace.
Bdmv_Stn_Entry Audio_Entry(const std::string& language, std::uint16_t pid = 4352) {
    return Bdmv_Stn_Entry{pid, 0x81, {0x31}, language};
}

// A structure file's parser fed the whole file by hand (no finishing, so the fields are the parser's own).
struct Parsed {
    // Config and Trace come before Parser because the parser is given their addresses: members are
    // destroyed in reverse order, so both outlive it.
    orbicle::Analysis_Config Config;
    std::string Trace;
    orbicle::File_Bdmv Parser;
    explicit Parsed(const std::string& path, bool finish = false, bool targeted = true) {
        // Has to be set before the bytes are fed, since the parser may open the disc's other files
        // while it reads.
        Config.Set_File_Bdmv_ParseTargetedFile(targeted);
        Parser.Attach_Analysis(&Config, &Trace);
        // The name tells the parser where the playlist or clip lies, and from there it finds the
        // neighbouring folders. With the bytes alone there would be nothing to look beside.
        Parser.Source_Name = Wide(path);
        const std::string bytes = Read_File_Bytes(path);
        // The size is announced before the first byte; HeaderVersionsAndShortFiles depends on the
        // parser judging a file by this number.
        Parser.Open_Input(bytes.size());
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (finish) Parser.Finalize_Input();
    }
    // A field that was not filled reads as an empty text, which the tests use to show that
    // something was not set.
    std::string Field(StreamKind kind, std::uint64_t position, const char* name) {
        return Narrow(Parser.Query_Field_By_Name(kind, position, name));
    }
    std::uint64_t Count(StreamKind kind) { return Parser.Count_Streams(kind); }
};

// A disc folder in a scratch folder: its BDMV folder with PLAYLIST, CLIPINF and STREAM.
struct Disc {
    // The order of these members matters: Root is built from Scratch.Path and Bdmv from Root, and
    // members are initialised in the order they are declared. The folder must also live as long as
    // the disc is used.
    Scratch_Folder Scratch;
    std::string Root;
    std::string Bdmv;
    explicit Disc(const std::string& name = "Disc") : Root(Scratch.Path + "/" + name), Bdmv(Root + "/BDMV") {
        for (const char* folder : {"/PLAYLIST", "/CLIPINF", "/STREAM"})
            std::filesystem::create_directories(Bdmv + folder);
    }
    // Returns the path so that a test can open the playlist directly. Using a name again replaces
    // the file, as DependentViewJoinsItsBaseView does with "00000".
    std::string Playlist(const std::string& name, const Bdmv_Bytes& bytes) const {
        Write_Bytes(Bdmv + "/PLAYLIST/" + name + ".mpls", bytes);
        return Bdmv + "/PLAYLIST/" + name + ".mpls";
    }
    std::string Clip(const std::string& name, const Bdmv_Bytes& bytes) const {
        Write_Bytes(Bdmv + "/CLIPINF/" + name + ".clpi", bytes);
        return Bdmv + "/CLIPINF/" + name + ".clpi";
    }
};

// A playlist of one play item, a clip listing PIDs 4113 (AVC) and 4352 (AC-3 2.0 48 kHz "fra"), and the clip's
// transport stream.
void Write_Clip_Disc(const Disc& disc, bool with_stream) {
    // The playlist says "eng" and the clip below "fra", so the language in a result shows which of
    // the two was believed.
    disc.Playlist("00000", Bdmv_Playlist_File({{"00001", 0, 90000, {Video_Entry(), Audio_Entry("eng")}}}));
    disc.Clip("00001", Bdmv_Clip_File({{4113, 0x1B, {0x63, 0x30}}, {4352, 0x81, Bdmv_Clip_Audio(3, 1, "fra")}}));
    // Without the transport stream, what is known about the streams has to come from the
    // attributes in the clip and playlist.
    if (with_stream) std::filesystem::copy_file(Fixtures + "/bd-avc-ac3.m2ts", disc.Bdmv + "/STREAM/00001.m2ts");
}

} // namespace

TEST(Bdmv, FolderTakesTheFirstLongestPlaylist) {
    Disc disc("My.Disc");
    // The three playlists differ in the language of their audio, so the language reported tells
    // which one was taken.
    disc.Playlist("00000", Bdmv_Playlist_File({{"00001", 0, Minutes(120), {Video_Entry(), Audio_Entry("fra")}}}));
    disc.Playlist("00001", Bdmv_Playlist_File({{"00002", 0, Minutes(95), {Video_Entry(), Audio_Entry("eng")}}}));
    disc.Playlist("00002", Bdmv_Playlist_File({{"00003", 0, Minutes(120), {Video_Entry(), Audio_Entry("deu")}}}));

    // The first of the two longest playlists in the listing's order wins.
    const auto listed = vosk::Os_Directory::List_File_Names(Wide(disc.Bdmv + "/PLAYLIST/*.mpls"), 1);
    // The directory may list names in any order, so the expected winner is worked out from the
    // same listing instead of being fixed.
    ASSERT_EQ(listed.size(), 3u);
    std::string expected_language;
    // Skips the 95-minute playlist and takes the first of the other two. If the listing is 00001,
    // 00002, 00000, the answer is "de"; if 00000 comes before 00002, it is "fr".
    for (const auto& name : listed)
        if (expected_language.empty() && !Narrow(name).ends_with("00001.mpls"))
            expected_language = Narrow(name).ends_with("00000.mpls") ? "fr" : "de";
    auto run = Analyse(disc.Bdmv);
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "Blu-ray movie");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "CompleteName"), disc.Root);
    EXPECT_EQ(run->Field(StreamKind::General, 0, "FolderName"), disc.Scratch.Path);
    // The folder name has a dot, and ".Disc" must not be split off as a file extension.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "FileName"), "My.Disc");
    // 120 minutes are 7200 s, or 7200000 ms.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "7200000");
    // One audio stream although three playlists have one: the playlists that lost add nothing.
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Language"), expected_language);
    // This disc has neither a BDSVM nor a BDJO folder, so no profile is named.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format_Profile"), "");

    // Without following the disc's files, only the General names.
    auto alone = Analyse(disc.Bdmv, {{"File_Bdmv_ParseTargetedFile", "0"}});
    // Same folder, but the playlists are not opened: the names come from the path, while duration
    // and streams stay empty.
    EXPECT_EQ(alone->Field(StreamKind::General, 0, "Format"), "Blu-ray movie");
    EXPECT_EQ(alone->Field(StreamKind::General, 0, "FileName"), "My.Disc");
    EXPECT_EQ(alone->Field(StreamKind::General, 0, "Duration"), "");
    EXPECT_EQ(alone->Count(StreamKind::Video) + alone->Count(StreamKind::Audio), 0u);

    // The list interface on the disc folder folds the package into its BDMV folder.
    Write_Bytes(disc.Bdmv + "/index.bdmv", Bdmv_File{"INDX", "0200", {{0, Bdmv_Bytes(34, 0)}}, {}, {}}.Build());
    Write_Bytes(disc.Bdmv + "/MovieObject.bdmv", Bdmv_File{"MOBJ", "0200", {{0, Bdmv_Bytes(6, 0)}}, {}, {}}.Build());
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(Wide(disc.Root)), 1u);
    EXPECT_EQ(Narrow(list.Get_Field(0, StreamKind::General, 0, u"Format")), "Blu-ray movie");
    EXPECT_EQ(Narrow(list.Get_Field(0, StreamKind::General, 0, u"Duration")), "7200000");
}

TEST(Bdmv, FolderProfileNamesBdPlusAndBdJava) {
    const struct {
        bool Bdjo_File;
        const char* Profile;
    } cases[] = {{true, "BD+ / BD-Java"}, {false, "BD+"}};
    for (const auto& c : cases) {
        Disc disc;
        // Both folders exist in both cases; just the .bdjo file differs. An empty BDJO tree
        // therefore does not count as BD-Java, while the BDSVM folder by itself is enough for BD+.
        std::filesystem::create_directories(disc.Bdmv + "/BDSVM");
        std::filesystem::create_directories(disc.Bdmv + "/BDJO/sub");
        // The file lies one folder deeper than BDJO, so the search has to go into subfolders.
        if (c.Bdjo_File) Write_File(disc.Bdmv + "/BDJO/sub/00000.bdjo", "BDJO");
        auto run = Analyse(disc.Bdmv);
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format_Profile"), c.Profile);
    }
}

TEST(Bdmv, OnlyAFolderEndingInBdmvIsADisc) {
    Scratch_Folder scratch;
    // A file below a folder whose name begins with "BDMV" is tested by its bytes.
    const std::string file = scratch.Path + "/Movies/BDMVbackup/BDMV/PLAYLIST/00000.mpls";
    // No folder was created for this path, so the test counts on Write_File to make the missing
    // ones.
    Write_Bytes(file, Bdmv_Playlist_File({{"00001", 0, 90000, {Video_Entry()}}}));
    auto run = Analyse(file);
    // The path contains BDMV twice, yet it names a file, so the result must be a playlist and not
    // a disc.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "Blu-ray Playlist");
    // A disc folder below such a folder is a disc.
    const std::string folder = scratch.Path + "/Movies/BDMVbackup/disc/BDMV";
    // The folder stays empty: its own name makes it a disc, whatever lies in it.
    std::filesystem::create_directories(folder);
    auto disc = Analyse(folder);
    EXPECT_EQ(disc->Field(StreamKind::General, 0, "Format"), "Blu-ray movie");
}

TEST(Bdmv, PlaylistTakesItsClipAndTransportStream) {
    Disc disc;
    // With the stream present, the result joins three files: the play item, the clip's list of
    // PIDs and the details read from the transport stream.
    Write_Clip_Disc(disc, true);
    auto run = Analyse(disc.Bdmv + "/PLAYLIST/00000.mpls");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "Blu-ray Playlist");
    // The play item runs from tick 0 to 90000, and 90000 / 45000 = 2 s.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "2000");
    // The video is listed in the playlist, in the clip and in the stream, but must come out as one
    // stream.
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Width"), "1920");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "ID"), "4113");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "ID/String"), "4113 (0x1011)");
    // Source is the file name alone, without the disc's folders.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), "00001.m2ts");
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "AC-3");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "ID"), "4352");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "ID/String"), "4352 (0x1100)");

    // Named relative to the current folder, the playlist finds the same files.
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back before the results are
    // checked. The fields are then read from the finished analyses, under another current folder.
    std::filesystem::current_path(disc.Scratch.Path);
    auto relative = Analyse("Disc/BDMV/PLAYLIST/00000.mpls");
    auto relative_folder = Analyse("Disc/BDMV");
    std::filesystem::current_path(before);
    EXPECT_EQ(relative->Field(StreamKind::Video, 0, "Source"), "00001.m2ts");
    EXPECT_EQ(relative->Field(StreamKind::Audio, 0, "Format"), "AC-3");
    EXPECT_EQ(relative_folder->Field(StreamKind::Video, 0, "Source"), "00001.m2ts");
    // A relative name stays relative: it is cut to the folder above BDMV and not turned into an
    // absolute path.
    EXPECT_EQ(relative_folder->Field(StreamKind::General, 0, "CompleteName"), "Disc");

    // The clip alone: the transport stream's Audio stream keeps its place and takes the clip's ID and language.
    auto clip = Analyse(disc.Bdmv + "/CLIPINF/00001.clpi");
    EXPECT_EQ(clip->Field(StreamKind::General, 0, "Format"), "Blu-ray Clip info");
    // The clip and its transport stream both describe this audio; two streams here would mean they
    // were not matched.
    ASSERT_EQ(clip->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(clip->Field(StreamKind::Audio, 0, "ID"), "4352");
    // "fra" in the clip comes out as the two-letter "fr".
    EXPECT_EQ(clip->Field(StreamKind::Audio, 0, "Language"), "fr");
    EXPECT_EQ(clip->Field(StreamKind::Audio, 0, "Source"), "00001.m2ts");
}

// A playlist's overall bit rate is that of its clips' transport streams over its duration, and so is the disc's;
// without them there is none (never the playlist file's own few hundred bytes over the film).
TEST(Bdmv, OverallBitRateIsTheClipsRate) {
    Disc disc;
    Write_Clip_Disc(disc, true);
    const std::uint64_t stream = std::filesystem::file_size(disc.Bdmv + "/STREAM/00001.m2ts");
    // Bytes * 8 bits * 1000 / milliseconds. With 2000 ms this is four times the file size, so the
    // division leaves no remainder: 1000000 bytes would give 4000000 bit/s.
    const std::string rate = std::to_string(stream * 8000 / 2000); // the play item lasts 2 s
    auto playlist = Analyse(disc.Bdmv + "/PLAYLIST/00000.mpls");
    EXPECT_EQ(playlist->Field(StreamKind::General, 0, "Duration"), "2000");
    EXPECT_EQ(playlist->Field(StreamKind::General, 0, "OverallBitRate"), rate);
    // The folder, also as shell completion writes it.
    for (const std::string& folder : {disc.Bdmv, disc.Bdmv + "/", disc.Bdmv + "//"}) {
        SCOPED_TRACE(folder);
        auto run = Analyse(folder);
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "Blu-ray movie");
        // Trailing slashes must not hide the BDMV name nor end up in the disc's name.
        EXPECT_EQ(run->Field(StreamKind::General, 0, "CompleteName"), disc.Root);
        EXPECT_EQ(run->Field(StreamKind::General, 0, "OverallBitRate"), rate);
    }
    auto alone = Analyse(disc.Bdmv + "/PLAYLIST/00000.mpls", {{"File_Bdmv_ParseTargetedFile", "0"}});
    // The duration is in the playlist itself and survives, while the rate needs the size of a file
    // that is not followed here.
    EXPECT_EQ(alone->Field(StreamKind::General, 0, "Duration"), "2000");
    EXPECT_EQ(alone->Field(StreamKind::General, 0, "OverallBitRate"), "");
    // The clip is still there but its stream is gone, so there is no size to compute a rate from.
    std::filesystem::remove(disc.Bdmv + "/STREAM/00001.m2ts");
    EXPECT_EQ(Analyse(disc.Bdmv)->Field(StreamKind::General, 0, "OverallBitRate"), "");
}

TEST(Bdmv, ClipWithoutItsStreamDescribesItsAttributes) {
    Disc disc;
    Write_Clip_Disc(disc, false);
    auto run = Analyse(disc.Bdmv + "/PLAYLIST/00000.mpls");
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "AC-3");
    // Both values come from the clip's audio attributes, code 3 for two channels and code 1 for 48
    // kHz.
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Channel(s)"), "2");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "SamplingRate"), "48000");
    // The clip's "fra" replaces the "eng" of the playlist entry.
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Language"), "fr");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "ID"), "4352");
}

TEST(Bdmv, CodingTypesAndAttributes) {
    const Legacy_On legacy; // "Interlacement" is kept only for the older users
    Scratch_Folder scratch;
    // One attribute byte holds two codes. For video the high half is the picture format and the
    // low half the frame rate; for audio they are the channels and the sampling rate. 0x24 shows
    // that they are read separately: 2 gives PAL and 4 gives 29.970. In 0x64 the channel code 6
    // gives no channel count, yet 4 still gives 96000.
    const struct {
        std::uint8_t Coding_Type;
        std::uint8_t Attributes;
        StreamKind Kind;
        std::map<std::string, std::string> Fields;
    } cases[] = {
        {0x1B,
         0x63,
         StreamKind::Video,
         {{"Format", "AVC"},
          {"Width", "1920"},
          {"Height", "1080"},
          {"Interlacement", "PPF"},
          {"Standard", ""},
          {"FrameRate", "25.000"}}},
        {0x02, 0x24, StreamKind::Video, {{"Format", "MPEG-2 Video"}, {"Standard", "PAL"}, {"FrameRate", "29.970"}}},
        {0x86,
         0x31,
         StreamKind::Audio,
         {{"Format", "DTS"}, {"Format_Profile", "MA"}, {"Channel(s)", "2"}, {"SamplingRate", "48000"}}},
        {0x85,
         0x64,
         StreamKind::Audio,
         {{"Format", "DTS"}, {"Format_Profile", "HD"}, {"Channel(s)", ""}, {"SamplingRate", "96000"}}},
        {0x90, 0x00, StreamKind::Text, {{"Format", "PGS"}}},
        {0x91, 0x00, StreamKind::None, {}},
        {0x24, 0x00, StreamKind::None, {}},
    };
    for (const auto& c : cases) {
        // Converted to int because an 8-bit value would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.Coding_Type));
        const std::string path = scratch.Path + "/x.mpls";
        // PID and language are the same in all cases, so a difference in the result comes from the
        // coding type and its attributes.
        Write_Bytes(path, Bdmv_Playlist_File({{"00001", 0, 90000, {{4113, c.Coding_Type, {c.Attributes}, "eng"}}}}));
        Parsed parsed(path);
        // Counts the other kinds too, so a stream filed under the wrong kind fails. For
        // StreamKind::None all three counts must be 0.
        for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text})
            EXPECT_EQ(parsed.Count(kind), kind == c.Kind ? 1u : 0u);
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(parsed.Field(c.Kind, 0, name.c_str()), value) << name;
    }

    // A clip's aspect ratio code: 3 is 16:9; 0, 1 and 5 to 15 say nothing.
    const std::pair<std::uint8_t, const char*> aspects[] = {{3, "1.778"}, {2, "1.333"}, {0, ""},
                                                            {1, ""},      {5, ""},      {15, ""}};
    for (const auto& [code, ratio] : aspects) {
        SCOPED_TRACE(static_cast<int>(code));
        const std::string path = scratch.Path + "/x.clpi";
        // The ratio code sits in the high half of the second attribute byte, so 3 is stored as
        // 0x30. The cast is needed because a shift yields an int, which braces do not narrow to a
        // byte.
        Write_Bytes(path, Bdmv_Clip_File({{4113, 0x1B, {0x63, static_cast<std::uint8_t>(code << 4)}}}));
        Parsed parsed(path);
        ASSERT_EQ(parsed.Count(StreamKind::Video), 1u);
        EXPECT_EQ(parsed.Field(StreamKind::Video, 0, "DisplayAspectRatio"), ratio);
    }
}

TEST(Bdmv, PlayItemDurations) {
    Scratch_Folder scratch;
    const std::string path = scratch.Path + "/x.mpls";
    // 162000000 / 45000 = 3600 s. The same length must reach the General, Video and Audio streams.
    Write_Bytes(path, Bdmv_Playlist_File({{"00001", 0, 162000000, {Video_Entry(), Audio_Entry("eng")}}}));
    Parsed hour(path);
    EXPECT_EQ(hour.Field(StreamKind::General, 0, "Duration"), "3600000");
    EXPECT_EQ(hour.Field(StreamKind::Video, 0, "Duration"), "3600000");
    EXPECT_EQ(hour.Field(StreamKind::Audio, 0, "Duration"), "3600000");

    // This play item ends before it starts. Subtracted as unsigned 32-bit numbers, 45000 - 90000
    // would give 4294922296 ticks, more than 26 hours.
    Write_Bytes(path, Bdmv_Playlist_File({{"00001", 90000, 45000, {Video_Entry()}}}));
    Parsed backwards(path);
    // General has no duration at all, while the stream gets an explicit 0.
    EXPECT_EQ(backwards.Field(StreamKind::General, 0, "Duration"), "");
    EXPECT_EQ(backwards.Field(StreamKind::Video, 0, "Duration"), "0");
}

TEST(Bdmv, PlayItemsMergeTheirClipsOnce) {
    Disc disc;
    // The clips tell their streams apart: clip 00001 is 16:9 and mono, clip 00002 4:3 and stereo.
    disc.Clip("00001", Bdmv_Clip_File({{4113, 0x1B, {0x63, 0x30}},
                                       {4352, 0x81, Bdmv_Clip_Audio(1, 1, "eng")},
                                       {4353, 0x81, Bdmv_Clip_Audio(1, 1, "fra")}}));
    // The video is listed under PID 0 here, to match the play item entry whose PID is set to 0
    // below.
    disc.Clip("00002", Bdmv_Clip_File({{0, 0x1B, {0x63, 0x20}},
                                       {4352, 0x81, Bdmv_Clip_Audio(3, 1, "eng")},
                                       {4353, 0x81, Bdmv_Clip_Audio(3, 1, "fra")}}));
    // Two audio streams per item, so matching by position or by PID has more than one candidate.
    const std::vector<Bdmv_Stn_Entry> entries = {Video_Entry(), Audio_Entry("eng", 4352), Audio_Entry("fra", 4353)};
    std::vector<Bdmv_Stn_Entry> second = entries;
    second[0].Pid = 0; // takes its ID from the clip
    // Clip 00001 is used by the first and third play items. Clip 00002 is used once, in between.
    const std::string path = disc.Playlist("00000", Bdmv_Playlist_File({{"00001", 0, 90000, entries},
                                                                        {"00002", 0, 90000, second},
                                                                        {"00001", 0, 90000, {Video_Entry()}}}));
    // Three videos and 2 + 2 + 0 audio streams: the streams of the play items are added one after
    // another, not folded together.
    Parsed parsed(path);
    ASSERT_EQ(parsed.Count(StreamKind::Video), 3u);
    ASSERT_EQ(parsed.Count(StreamKind::Audio), 4u);
    EXPECT_EQ(parsed.Field(StreamKind::Video, 0, "DisplayAspectRatio"), "1.778");
    EXPECT_EQ(parsed.Field(StreamKind::Video, 1, "DisplayAspectRatio"), "1.333");
    EXPECT_EQ(parsed.Field(StreamKind::Video, 1, "ID"), "0");
    // The third play item names clip 00001 again. That clip was already merged into the first
    // item, so this video gets no aspect ratio from it.
    EXPECT_EQ(parsed.Field(StreamKind::Video, 2, "DisplayAspectRatio"), "");
    // Audio 0 and 1 belong to clip 00001, which is mono; 2 and 3 belong to clip 00002, which is
    // stereo. A merge at the wrong place would mix the two.
    for (std::uint64_t i = 0; i < 4; ++i)
        EXPECT_EQ(parsed.Field(StreamKind::Audio, i, "Channel(s)"), i < 2 ? "1" : "2") << i;

    // Opened by a name without a folder before "PLAYLIST", the playlist opens no clip.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(disc.Bdmv);
    // The path starts with "PLAYLIST", so it gives no parent folder in which to look for CLIPINF,
    // even though the clips do lie beside it on the disc.
    Parsed relative("PLAYLIST/00000.mpls");
    std::filesystem::current_path(before);
    // The streams are still there, as they come from the playlist itself; what is absent is the
    // clip's aspect ratio.
    ASSERT_EQ(relative.Count(StreamKind::Video), 3u);
    EXPECT_EQ(relative.Field(StreamKind::Video, 0, "DisplayAspectRatio"), "");
}

TEST(Bdmv, StreamTablePastTheFileIsAProblem) {
    Scratch_Folder scratch;
    Bdmv_Play_Item item{"00001", 0, 90000, {Video_Entry()}};
    // Declares a stream table of 65520 bytes in a file that is far shorter.
    item.Stn_Length = 0xFFF0;
    const std::string path = scratch.Path + "/x.mpls";
    Write_Bytes(path, Bdmv_Playlist_File({item}));
    Parsed parsed(path);
    // The table is not read in part: its one valid entry gives no stream either, but the format
    // stays.
    EXPECT_EQ(parsed.Count(StreamKind::Video), 0u);
    EXPECT_EQ(parsed.Field(StreamKind::General, 0, "Format"), "Blu-ray Playlist");
}

TEST(Bdmv, MarksBecomeChapters) {
    Scratch_Folder scratch;
    const std::string path = scratch.Path + "/x.mpls";
    // The first value of a mark is its type and the last its time in 45 kHz ticks. Times count
    // from the first mark, even when that mark gives no chapter: in both filled cases the last
    // mark is at (2250000 - 900000) / 45000 = 30 s. Marks of type 2, and the one whose second
    // value is 1, are left out and do not use up a chapter number.
    const struct {
        std::vector<Bdmv_Mark> Marks;
        std::map<std::string, std::string> Chapters;
    } cases[] = {
        {{{1, 0, 900000}, {2, 0, 1800000}, {1, 0, 2250000}},
         {{"00:00:00.000", "Chapter 1"}, {"00:00:30.000", "Chapter 2"}}},
        {{{2, 0, 900000}, {1, 1, 1800000}, {1, 0, 2250000}}, {{"00:00:30.000", "Chapter 1"}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // The file is put together by hand because it needs a section for the marks beside the
        // play items.
        Bdmv_File file;
        file.Sections = {{0, Bdmv_Bytes(16, 0)},
                         {1, Bdmv_PlayList({{"00001", 0, 90000, {Video_Entry()}}})},
                         {2, Bdmv_Marks(c.Marks)}};
        Write_Bytes(path, file.Build());
        Parsed parsed(path);
        // A Menu stream is there even when the list of marks is empty.
        ASSERT_EQ(parsed.Count(StreamKind::Menu), 1u);
        // The chapters are the fields from begin up to, but not including, end, so two equal
        // values mean no chapters.
        const std::uint64_t begin = std::stoull(parsed.Field(StreamKind::Menu, 0, "Chapters_Pos_Begin"));
        const std::uint64_t end = std::stoull(parsed.Field(StreamKind::Menu, 0, "Chapters_Pos_End"));
        ASSERT_EQ(end - begin, c.Chapters.size());
        for (const auto& [name, value] : c.Chapters)
            EXPECT_EQ(parsed.Field(StreamKind::Menu, 0, name.c_str()), value) << name;
    }
}

namespace {

// Clip analyses of the test's own: Video 0 with the fields given for the clip's name.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> Clip_Videos;
// Counts the files opened through Clip_Video over all parses, so a test that checks it has to set
// it to 0 first.
std::size_t Clip_Videos_Opened = 0;

// Answers in place of a real analysis of a clip, which lets a test choose the exact fields a clip
// reports. Its data is global because the parser creates the object through a plain function that
// takes no arguments.
class Clip_Video final : public orbicle::Nested_Analysis {
public:
    orbicle::Analysis_Config& Options() override { return Config; }
    // The clip is recognised by the end of the path, as the folder differs from run to run. The
    // file itself is not opened, and an unlisted name still succeeds, with one video that has no
    // fields.
    std::uint64_t Open_File(const vosk::WideString& name) override {
        ++Clip_Videos_Opened;
        for (const auto& [clip, fields] : Clip_Videos)
            if (Narrow(name).ends_with(clip)) Fields = fields;
        return 1;
    }
    vosk::WideString Get_Field_By_Name(StreamKind kind, std::uint64_t, const vosk::WideString& name) override {
        if (kind == StreamKind::Video)
            for (const auto& [field, value] : Fields)
                if (Wide(field) == name) return Wide(value);
        return {};
    }
    // Two questions in one call: with No_Value the number of streams, otherwise the number of
    // fields of a stream. There is one Video stream and nothing else.
    std::uint64_t Get_Stream_Count(StreamKind kind, std::uint64_t stream_pos) override {
        if (kind != StreamKind::Video) return 0;
        return stream_pos == orbicle::No_Value ? 1 : 9 + Fields.size();
    }
    vosk::WideString Get_Field_By_Index(StreamKind kind, std::uint64_t, std::uint64_t index,
                                        orbicle::InfoColumn info) override {
        // The 9 must agree with Get_Stream_Count: positions 0 to 8 are empty and the given fields
        // start at 9. Testing index < 9 first keeps the unsigned subtraction from wrapping.
        if (kind != StreamKind::Video || index < 9 || index - 9 >= Fields.size()) return {};
        const auto& field = Fields[index - 9];
        return Wide(info == orbicle::InfoColumn::Name ? field.first : field.second);
    }
    void Trace_Buffer(const std::uint8_t*, std::uint64_t, orbicle::TraceNode&) override {}
    vosk::WideString Set_Option(const vosk::WideString&, const vosk::WideString&) override { return {}; }
    orbicle::File__Analyze* Result_Parser() override { return nullptr; }
    std::uint32_t Parse_Next_Packet() override { return 0; }
    std::uint64_t Get_Progress() override { return 10000; }
    void Reset_After_Jump() override {}

private:
    orbicle::Analysis_Config Config;
    std::vector<std::pair<std::string, std::string>> Fields;
};

std::unique_ptr<orbicle::Nested_Analysis> Make_Clip_Video() {
    return std::make_unique<Clip_Video>();
}

} // namespace

TEST(Bdmv, DependentViewJoinsItsBaseView) {
    Disc disc;
    // The clips hold 40 zero bytes. They have to exist on the disc, but what is reported about
    // them comes from Clip_Videos.
    disc.Clip("00001", Bdmv_Bytes(40, 0));
    disc.Clip("00002", Bdmv_Bytes(40, 0));
    // The dependent clip has no Source here, so the "00002.m2ts" expected below must be derived
    // from the clip's name.
    Clip_Videos = {{"00001.clpi", {{"ID", "4113"}, {"BitRate", "20000000"}, {"Source", "00001.m2ts"}}},
                   {"00002.clpi", {{"ID", "4114"}, {"BitRate", "10000000"}}}};
    // Through the sub-paths of the PlayList section and through the extension data's sub-path extensions.
    Bdmv_File extension;
    extension.Sections = {{0, Bdmv_Bytes(16, 0)},
                          {1, Bdmv_PlayList({{"00001", 0, 90000, {Video_Entry()}}})},
                          {3, Bdmv_Extension_Data({{2, 2, Bdmv_Sub_Path_Extensions({{{"00002", 0, 90000}}})}}, false)}};
    const Bdmv_Bytes files[] = {
        Bdmv_Playlist_File({{"00001", 0, 90000, {Video_Entry()}}}, {{8, {{"00002", 0, 90000}}}}),
        extension.Build(),
    };
    // Both files describe the same pair of views in different sections, so they must give the same
    // fields.
    for (const Bdmv_Bytes& bytes : files) {
        const std::string path = disc.Playlist("00000", bytes);
        // The maker is registered for the whole program. The old one is put back as soon as the
        // parse is over, before a failed ASSERT could leave the test with this one still in place.
        const orbicle::Nested_Analysis_Maker saved = orbicle::Register_Nested_Analysis(&Make_Clip_Video);
        Parsed parsed(path);
        orbicle::Register_Nested_Analysis(saved);
        // The dependent view does not become a second stream; its values are placed before those
        // of the base view.
        ASSERT_EQ(parsed.Count(StreamKind::Video), 1u);
        EXPECT_EQ(parsed.Field(StreamKind::Video, 0, "ID"), "4114 / 4113");
        // The first number is the rate of both views together, 10000000 + 20000000, and the second
        // that of the base view alone.
        EXPECT_EQ(parsed.Field(StreamKind::Video, 0, "BitRate"), "30000000 / 20000000");
        EXPECT_EQ(parsed.Field(StreamKind::Video, 0, "Source"), "00002.m2ts / 00001.m2ts");
    }

    // Sub-paths that name the dependent clip many times: it is read once, and the base view joined once.
    {
        const std::vector<Bdmv_Sub_Path> paths(300, Bdmv_Sub_Path{8, {{"00002", 0, 90000}}});
        const std::string many =
            disc.Playlist("00000", Bdmv_Playlist_File({{"00001", 0, 90000, {Video_Entry()}}}, paths));
        const orbicle::Nested_Analysis_Maker saved = orbicle::Register_Nested_Analysis(&Make_Clip_Video);
        // The two parses above have already raised the counter.
        Clip_Videos_Opened = 0;
        Parsed parsed(many);
        orbicle::Register_Nested_Analysis(saved);
        EXPECT_EQ(parsed.Field(StreamKind::Video, 0, "ID"), "4114 / 4113");
        // One opening for the base clip and one for the dependent clip are enough. Reading the
        // clip for each of the 300 sub-paths would show here.
        EXPECT_LE(Clip_Videos_Opened, 2u);
    }

    // A sub-path of another type opens nothing.
    const std::string path = disc.Playlist(
        "00000", Bdmv_Playlist_File({{"00001", 0, 90000, {Video_Entry()}}}, {{5, {{"00002", 0, 90000}}}}));
    // The clips and their fields are the same as before, so the sub-path type, 5 instead of 8, is
    // what keeps the views apart.
    const orbicle::Nested_Analysis_Maker saved = orbicle::Register_Nested_Analysis(&Make_Clip_Video);
    Parsed parsed(path);
    orbicle::Register_Nested_Analysis(saved);
    EXPECT_EQ(parsed.Field(StreamKind::Video, 0, "ID"), "4113");
}

TEST(Bdmv, ClipExtensionDataReadsAnotherProgramInfo) {
    Scratch_Folder scratch;
    Bdmv_File file;
    file.Type = "HDMV";
    // One video in the normal program section and one subtitle stream in the extension data. The
    // two lists have to add up, without one replacing the other.
    file.Sections = {{0, Bdmv_Bytes(8, 0)},
                     {2, Bdmv_Program_Info({{4113, 0x1B, {0x63, 0x30}}})},
                     {5, Bdmv_Extension_Data({{2, 5, Bdmv_Program_Info({{4608, 0x90, {'f', 'r', 'a'}}})}}, true)}};
    const std::string path = scratch.Path + "/x.clpi";
    Write_Bytes(path, file.Build());
    Parsed parsed(path);
    EXPECT_EQ(parsed.Count(StreamKind::Video), 1u);
    ASSERT_EQ(parsed.Count(StreamKind::Text), 1u);
    EXPECT_EQ(parsed.Field(StreamKind::Text, 0, "Format"), "PGS");
    EXPECT_EQ(parsed.Field(StreamKind::Text, 0, "ID"), "4608");
    // A subtitle entry has no attribute byte before its language, so the three letters are read
    // straight after the coding type.
    EXPECT_EQ(parsed.Field(StreamKind::Text, 0, "Language"), "fr");
}

TEST(Bdmv, HeaderVersionsAndShortFiles) {
    Scratch_Folder scratch;
    const std::string path = scratch.Path + "/x.mpls";
    Bdmv_File file;
    // The parser does not know this version. It still accepts the file and names its format, but
    // leaves the sections alone, so the play item written below gives no video.
    file.Version = "0400";
    file.Sections = {{0, Bdmv_Bytes(16, 0)}, {1, Bdmv_PlayList({{"00001", 0, 90000, {Video_Entry()}}})}};
    Write_Bytes(path, file.Build());
    Parsed unknown(path);
    EXPECT_TRUE(unknown.Parser.Is_Accepted());
    EXPECT_EQ(unknown.Field(StreamKind::General, 0, "Format"), "Blu-ray Playlist");
    EXPECT_EQ(unknown.Count(StreamKind::Video), 0u);

    // A structure file above 64 MiB gives its format only, and is not held.
    const std::string whole = Read_File_Bytes(path);
    orbicle::Analysis_Config large_config;
    orbicle::File_Bdmv large;
    large.Attach_Analysis(&large_config, nullptr);
    // One byte above the limit is merely declared and the small file from above is fed, so no 64
    // MiB are needed. The decision has to come from the declared size.
    large.Open_Input(orbicle::File_Bdmv::Maximum_Structure_File_Size + 1);
    large.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size());
    EXPECT_TRUE(large.Is_Accepted());
    EXPECT_EQ(Narrow(large.Query_Field_By_Name(StreamKind::General, 0, "Format")), "Blu-ray Playlist");
    EXPECT_TRUE(large.Is_Finished()); // the rest is passed over
    // Nothing may be kept in memory for a file that will not be read to its end.
    EXPECT_EQ(large.Saved_Bytes_Size, 0u);

    // Three bytes: the header test waits.
    orbicle::Analysis_Config config;
    orbicle::File_Bdmv parser;
    parser.Attach_Analysis(&config, nullptr);
    // The size is given as unknown, so the parser cannot conclude that the three bytes are the
    // whole file.
    parser.Open_Input(orbicle::No_Value);
    // Three of the four letters of "MPLS": neither a match nor a mismatch yet, so the file is
    // neither accepted nor refused.
    const std::uint8_t bytes[] = {'M', 'P', 'L'};
    parser.Feed_Buffer(bytes, sizeof bytes);
    EXPECT_FALSE(parser.Is_Accepted());
    EXPECT_FALSE(parser.Is_Finished());
}

TEST(Bdmv, IndexAndMovieObjectsAreTraced) {
    // Has to exist before the parses below, since the checks on the index and the count of movie
    // objects read the trace.
    const Trace_On trace;
    Scratch_Folder scratch;
    // An index whose first title is a BD-J object, with an AVCHD index extension 48 bytes after the extension data.
    Bdmv_Bytes indexes = Bdmv_Index_Object(1, 0, "1");
    Bdmv_Append(indexes, Bdmv_Index_Object(1, 1, "2"));
    // The number of titles that follow, just one here.
    Bdmv_Put16(indexes, 1);
    Bdmv_Append(indexes, Bdmv_Index_Object(2, 2, "00001"));
    Bdmv_Bytes extension;
    Bdmv_Put32(extension, 0);
    Bdmv_Put_Text(extension, "", 3);
    Bdmv_Put8(extension, 1);
    Bdmv_Put32(extension, 0x00010001);
    Bdmv_Put32(extension, 48);
    // Built before the entry is complete, because its size is written ahead of the block itself.
    const Bdmv_Bytes block = Bdmv_Index_Extension("Camera");
    Bdmv_Put32(extension, static_cast<std::uint32_t>(block.size()));
    Bdmv_Put_Text(extension, "", 24);
    Bdmv_Append(extension, block);
    const std::string index = scratch.Path + "/index.bdmv";
    Write_Bytes(index,
                Bdmv_File{"INDX", "0200", {{0, Bdmv_Bytes(34, 0)}, {1, indexes}, {2, extension}}, {}, {}}.Build());
    // Finished as well as fed, so the trace is looked at after the parse has ended.
    Parsed parsed(index, true);
    EXPECT_NE(parsed.Trace.find("BD-J"), std::string::npos);
    EXPECT_NE(parsed.Trace.find("Movie"), std::string::npos);
    EXPECT_NE(parsed.Trace.find("00001"), std::string::npos);
    EXPECT_NE(parsed.Trace.find("IndexExtension"), std::string::npos);
    EXPECT_NE(parsed.Trace.find("MakersPrivateData"), std::string::npos);
    EXPECT_EQ(parsed.Field(StreamKind::General, 0, "Format"), "Blu-ray Index");
    // An index describes no media, so no stream of any kind may appear.
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Menu})
        EXPECT_EQ(parsed.Count(kind), 0u);

    // 1000 movie objects declared, 400 bytes left after the count: 100 are read.
    Bdmv_Bytes objects;
    Bdmv_Put32(objects, 0);
    Bdmv_Put16(objects, 1000);
    // The objects are all zeros and take four bytes at least, so 400 bytes have room for 400 / 4 =
    // 100. The declared 1000 must be cut to that before the loop starts.
    objects.resize(objects.size() + 400, 0);
    const std::string movie_objects = scratch.Path + "/MovieObject.bdmv";
    Write_Bytes(movie_objects, Bdmv_File{"MOBJ", "0200", {{0, objects}}, {}, {}}.Build());
    Parsed movies(movie_objects, true);
    EXPECT_EQ(movies.Field(StreamKind::General, 0, "Format"), "Blu-ray Movie object");
    // The cut is also reported among the fields, with both the declared and the possible number.
    EXPECT_NE(All_Fields(movies.Parser).find("Value 1000 is bigger than what the element can contain 100"),
              std::string::npos);
    std::size_t count = 0;
    // Each search starts one character after the last match, so the loop moves on and ends when
    // the text is not found again.
    for (std::size_t at = movies.Trace.find(" mobj ("); at != std::string::npos;
         at = movies.Trace.find(" mobj (", at + 1))
        ++count;
    EXPECT_EQ(count, 100u);
}

TEST(Bdmv, StereoscopicStreamFindsItsBaseView) {
    Disc disc;
    // The playlist ties the two views together: clip 00001 is the base view, and the sub-path of
    // type 8 names 00002 as the dependent one.
    disc.Playlist("00000",
                  Bdmv_Playlist_File({{"00001", 0, 90000, {Video_Entry(4113)}}}, {{8, {{"00002", 0, 90000}}}}));
    // The clip of the dependent view lists PID 4114 with coding type 0x20, the same pair the PMT
    // declares below.
    disc.Clip("00002", Bdmv_Clip_File({{4114, 0x20, {0x63, 0x30}}}));
    // The tables come first, so the program is known when the first video packet arrives. The base
    // view's packets follow, with time stamps 3600 apart, which at 90 kHz is 1/25 s.
    ts_writer::Writer writer(4);
    for (int i = 0; i < 4; ++i) {
        writer.Sections(0, ts_writer::Long_Section(0x00, 1, 0, ts_writer::Pat_Body({{1, 0x100}})));
        writer.Sections(0x100, ts_writer::Long_Section(0x02, 1, 0, ts_writer::Pmt_Body(4114, {{0x20, 4114, {}}})));
    }
    // The base view's packets, which only a declared PID makes a stream of.
    for (int i = 0; i < 4; ++i)
        writer.Pes(4113, ts_writer::Pes_Packet(0xE0, std::string("\0\0\0\x01\x09\x10\0\0\0\x01\x09\x10", 12),
                                               90000 + 3600 * i));
    writer.Null_Packets(24);
    const std::string ssif = disc.Bdmv + "/STREAM/SSIF/00001.ssif";
    Write_File(ssif, writer.Bytes);
    auto run = Analyse(ssif);
    // PID 4113, which the PMT does not list, is read as the AVC base view of 4114.
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    // The base view is joined to the dependent one, with the dependent ID first, as for a
    // playlist.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "ID"), "4114 / 4113");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
}

TEST(Bdmv, FilesADiscNamesStayInsideIt) {
    Disc disc;
    // The second play item has a clip name that climbs out of the CLIPINF folder. It is present in
    // all three analyses below.
    disc.Playlist("00000", Bdmv_Playlist_File({{"00001", 0, 90000, {Video_Entry()}}, {"../..", 0, 90000, {}}}));
    // The clip is a named pipe; its transport stream a link to a file outside the disc.
    ASSERT_EQ(::mkfifo((disc.Bdmv + "/CLIPINF/00001.clpi").c_str(), 0600), 0);
    auto piped = Analyse(disc.Bdmv + "/PLAYLIST/00000.mpls");
    // The video entry itself is still there, but the clip was not followed.
    EXPECT_EQ(piped->Field(StreamKind::Video, 0, "Source"), "");

    // Removed first, because writing the clip to that name would otherwise go into the pipe and
    // wait for a reader.
    std::filesystem::remove(disc.Bdmv + "/CLIPINF/00001.clpi");
    disc.Clip("00001", Bdmv_Clip_File({{4113, 0x1B, {0x63, 0x30}}}));
    std::filesystem::copy_file(Fixtures + "/bd-avc-ac3.m2ts", disc.Scratch.Path + "/outside.m2ts");
    // The target is a good transport stream, so the link leading out of the disc is the one reason
    // not to read it.
    std::filesystem::create_symlink(disc.Scratch.Path + "/outside.m2ts", disc.Bdmv + "/STREAM/00001.m2ts");
    auto linked = Analyse(disc.Bdmv + "/PLAYLIST/00000.mpls");
    EXPECT_EQ(linked->Field(StreamKind::Video, 0, "Source"), "");
    // Neither the playlist nor the clip lists audio, so an audio stream here could come from the
    // linked file alone.
    EXPECT_EQ(linked->Count(StreamKind::Audio), 0u);
    // A stream that is a named pipe.
    std::filesystem::remove(disc.Bdmv + "/STREAM/00001.m2ts");
    // The name is free again because removing a link leaves its target alone. Now the clip is
    // valid and the stream is the pipe.
    ASSERT_EQ(::mkfifo((disc.Bdmv + "/STREAM/00001.m2ts").c_str(), 0600), 0);
    auto stream_piped = Analyse(disc.Bdmv + "/PLAYLIST/00000.mpls");
    EXPECT_EQ(stream_piped->Count(StreamKind::Audio), 0u);
}

TEST(Bdmv, DamagedFilesEndCleanly) {
    Scratch_Folder scratch;
    // The two counts of the play item section are at their maximum of 65535, with no items behind
    // them.
    Bdmv_Bytes huge_counts;
    Bdmv_Put16(huge_counts, 0);
    Bdmv_Put16(huge_counts, 0xFFFF);
    Bdmv_Put16(huge_counts, 0xFFFF);
    // An intact playlist, from which the shortened files are cut.
    const Bdmv_Bytes playlist = Bdmv_Playlist_File({{"00001", 0, 90000, {Video_Entry(), Audio_Entry("eng")}}});
    std::vector<Bdmv_Bytes> files = {
        Bdmv_File{"MPLS", "0200", {{0, Bdmv_Bytes(16, 0)}, {1, huge_counts}, {2, Bdmv_Marks({}, 0xFFFF)}}, {}, {}}
            .Build(),
        // Sections that overlap, loop back and lie past the end.
        Bdmv_File{"MPLS", "0200", {{0, Bdmv_Bytes(16, 0)}, {1, Bdmv_PlayList({})}}, {{2, 40}, {3, 0xFFFFFF00}}, {}}
            .Build(),
        Bdmv_File{"HDMV",
                  "0200",
                  {{0, Bdmv_Bytes(8, 0)}, {5, Bdmv_Extension_Data({{2, 5, {0xFF, 0xFF}}}, false)}},
                  {},
                  {{5, 0xFFFFFFFF}}}
            .Build(),
    };
    // Every cut of a whole playlist.
    for (std::size_t size = 0; size < playlist.size(); size += 7)
        files.emplace_back(playlist.begin(), playlist.begin() + static_cast<std::ptrdiff_t>(size));
    // The cuts start at 0 bytes, so an empty file is among them, and grow by 7.
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        // All the files get a playlist's name, including the one that starts with "HDMV", so name
        // and content do not agree there.
        const std::string path = scratch.Path + "/x.mpls";
        Write_Bytes(path, files[i]);
        // Finishing is needed because a file that is cut short may leave the parser waiting for
        // more bytes, as with the three bytes in HeaderVersionsAndShortFiles.
        Parsed parsed(path, true);
        EXPECT_TRUE(parsed.Parser.Is_Finished());
    }
}

} // namespace bdmv_test
