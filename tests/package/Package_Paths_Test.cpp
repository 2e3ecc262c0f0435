// A package gives the same streams whatever form of name it is opened by: relative with folders, "./", "../",
// absolute, through a link to its folder, or named alone from inside its folder, for every reader of referenced
// files and every disc or clip folder (composition playlists, packing lists and asset maps, HLS and DASH
// manifests, image sequences, XDCAM, P2 and DVD clip files, Blu-ray folders).
#include "package/Dcp_Test_Support.h"
#include "refs/Refs_Test_Support.h"

#include "support/Bdmv_Writer.h"
#include "support/Ifo_Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace package_paths_test {

using namespace refs_test;
using namespace dcp_test;
using orbicle::StreamKind;

namespace {

// The current folder for the life of the object.
struct Current_Folder {
    // Member initialisers run before the constructor body, so this holds the old folder before the
    // body changes it.
    std::filesystem::path Before = std::filesystem::current_path();
    explicit Current_Folder(const std::string& folder) { std::filesystem::current_path(folder); }
    // Restoring in the destructor also covers a block left early by a failed assertion. The
    // current folder belongs to the whole process, so a change left behind would alter every
    // relative path used later.
    ~Current_Folder() { std::filesystem::current_path(Before); }
    // A copy would restore the folder a second time, at the end of its own life, so copying is
    // ruled out.
    Current_Folder(const Current_Folder&) = delete;
    Current_Folder& operator=(const Current_Folder&) = delete;
};

// What must not depend on the name: the formats, frame counts and sizes of the streams, and missing files.
std::string Summary(Run& run) {
    // The result is one string, so a single comparison covers everything. A video stream with
    // format DV, 10 frames, a duration of 400 and no Source_Info adds "|DV:10:400:"; empty fields
    // keep their separators, so a lost value cannot pass for its neighbour. The Source text is
    // left out.
    std::string text = run.Field(StreamKind::General, 0, "Format") + "|" + run.Field(StreamKind::General, 0, "FileSize") +
                       "|" + run.Field(StreamKind::General, 0, "OverallBitRate") + "|" +
                       std::to_string(run.Events.Count(orbicle::Event_Code_File_Missing));
    // Streams are added in their order within each kind, so two results with the same streams in a
    // different order do not compare equal.
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio})
        for (std::uint64_t i = 0; i < run.Count(kind); ++i)
            text += "|" + run.Field(kind, i, "Format") + ":" + run.Field(kind, i, "FrameCount") + ":" +
                    run.Field(kind, i, "Duration") + ":" + run.Field(kind, i, "Source_Info");
    return text;
}

void Copy(const std::string& fixture, const std::string& to) {
    // Makes the folders above the target, so the package makers can copy straight into nested
    // paths. copy_file refuses a target that exists, so a maker must give each file its own name.
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(Fixtures + "/" + fixture, to);
}

template <class Bytes> void Write_Bytes(const std::string& path, const Bytes& bytes) {
    // The string is built from the range and not from a C string, so zero bytes in binary files
    // are kept.
    Write_File(path, std::string(bytes.begin(), bytes.end()));
}

struct Package {
    const char* Name;
    // Writes the package into the folder given ("P"); answers the files to open, relative to it.
    std::function<std::vector<std::string>(const std::string&)> Make;
    // False for the P2 card and the Blu-ray folder, whose entries are paths through folders or
    // name a folder.
    bool Named_Alone; // may be opened by its bare name from inside the folder
};

const Package Packages[] = {
    {"IMF composition",
     [](const std::string& p) {
         Copy("dv-a.mxf", p + "/dv-a.mxf");
         Copy("dv-b.mxf", p + "/dv-b.mxf");
         Write_File(p + "/CPL.xml", Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10,
                                                          {{Uuid(3), "0", "10"}, {Uuid(4), "0", "5"}})}));
         Write_File(p + "/PKL.xml", Packing_List({{Uuid(1), "text/xml", "CPL.xml"}}));
         // The identifiers tie the files together: 3 and 4 are the two essences used by the
         // sequence in the composition, 1 is the composition named by the packing list, and 2 is
         // the packing list itself. Changing a number in one document without the others breaks
         // the link.
         Write_File(p + "/ASSETMAP.xml", Asset_Map({{Uuid(1), {"CPL.xml"}},
                                                    {Uuid(2), {"PKL.xml"}, true},
                                                    {Uuid(3), {"dv-a.mxf"}},
                                                    {Uuid(4), {"dv-b.mxf"}}}));
         return std::vector<std::string>{"CPL.xml", "PKL.xml", "ASSETMAP.xml"};
     },
     true},
    {"HLS",
     [](const std::string& p) {
         for (const char* name : {"master.m3u8", "v0.m3u8", "v0_0.ts", "v0_1.ts", "v0_2.ts"})
             Copy(std::string("hls-vod/") + name, p + "/" + name);
         return std::vector<std::string>{"master.m3u8", "v0.m3u8"};
     },
     true},
    {"DASH",
     [](const std::string& p) {
         // Copies whatever the fixture folder holds, so the segment names are not repeated here as
         // they are for HLS.
         for (const auto& entry : std::filesystem::directory_iterator(Fixtures + "/dash-numbered"))
             Copy("dash-numbered/" + entry.path().filename().string(), p + "/" + entry.path().filename().string());
         return std::vector<std::string>{"manifest.mpd"};
     },
     true},
    {"image sequence",
     [](const std::string& p) {
         // The side file's folder names the numbered folders: P_0000/P_00000.dv ...
         for (int i = 0; i < 2; ++i)
             Copy("pal-clean-10.dv", p + "/P_0000/P_0000" + std::to_string(i) + ".dv");
         // This package is the hardest for the name forms: Link/x.xml does not contain P, and
         // x.xml alone contains no folder at all, yet both must lead to P_0000. The real name of
         // the folder has to be found.
         Write_File(p + "/x.xml", "<?xml version=\"1.0\"?>\n<SEQUENCEINFO/>\n");
         return std::vector<std::string>{"x.xml"};
     },
     true},
    {"XDCAM clip",
     [](const std::string& p) {
         Copy("dv-a.mxf", p + "/C0001.MXF");
         // The side file belongs to C0001.MXF: its name is that of the clip followed by M01.
         Write_File(p + "/C0001M01.XML", "<?xml version=\"1.0\"?>\n<NonRealTimeMeta><Duration value=\"10\"/>"
                                         "<LtcChangeTable tcFps=\"25\"/></NonRealTimeMeta>\n");
         return std::vector<std::string>{"C0001M01.XML"};
     },
     true},
    {"P2 clip",
     [](const std::string& p) {
         Copy("dv-a.mxf", p + "/CONTENTS/VIDEO/0001AB.MXF");
         Write_File(p + "/CONTENTS/CLIP/0001AB.XML", P2_Side_File(P2_Video("25p")));
         return std::vector<std::string>{"CONTENTS/CLIP/0001AB.XML"};
     },
     false},
    {"DVD title set",
     [](const std::string& p) {
         trelvox_test::Ifo_File file;
         trelvox_test::Ifo_Chain chain;
         chain.Programs = {1};
         trelvox_test::Ifo_Time time;
         time.Seconds = 1;
         chain.Cells.push_back({time, 0, 9});
         // The chain has a single cell, so its total is the same one second as the cell.
         chain.Time = time;
         file.Chains = {chain};
         Write_Bytes(p + "/VTS_01_0.IFO", file.Build());
         Copy("dvd-ac3.vob", p + "/VTS_01_1.VOB");
         return std::vector<std::string>{"VTS_01_0.IFO"};
     },
     true},
    {"Blu-ray folder",
     [](const std::string& p) {
         const std::string bdmv = p + "/BDMV";
         // The name 00001 must be the same in the playlist, the clip file and the stream file, and
         // the entry for stream 4113 with type 0x1B appears in both the playlist and the clip
         // file.
         Write_Bytes(bdmv + "/PLAYLIST/00000.mpls",
                     trelvox_test::Bdmv_Playlist_File(
                         {{"00001", 0, 90000, {trelvox_test::Bdmv_Stn_Entry{4113, 0x1B, {0x63}, ""}}}}));
         Write_Bytes(bdmv + "/CLIPINF/00001.clpi", trelvox_test::Bdmv_Clip_File({{4113, 0x1B, {0x63, 0x30}}}));
         Copy("bd-avc-ac3.m2ts", bdmv + "/STREAM/00001.m2ts");
         // The folder is opened with and without a trailing slash, and also through the playlist
         // inside it.
         return std::vector<std::string>{"BDMV", "BDMV/", "BDMV/PLAYLIST/00000.mpls"};
     },
     false},
};

} // namespace

TEST(PackagePaths, EveryFormOfTheNameGivesTheSameStreams) {
    for (const Package& package : Packages) {
        SCOPED_TRACE(package.Name);
        trelvox_test::Scratch_Folder scratch;
        const std::string root = scratch.Path;
        // Has to exist for "other/../P", where the system steps into the folder before going back
        // up, and it is also the current folder for the "../P" form.
        std::filesystem::create_directories(root + "/other");
        const std::vector<std::string> files = package.Make(root + "/P");
        // A link named otherwise to the package folder.
        std::filesystem::create_directory_symlink(root + "/P", root + "/Link");
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            // The absolute name is the reference for all the other forms, as it does not depend on
            // the current folder.
            auto absolute = Analyse(root + "/P/" + file);
            const std::string expected = Summary(*absolute);
            // Without this check, a package that no form of name can open would pass, since its
            // summaries would all be equally empty.
            ASSERT_GE(absolute->Count(StreamKind::Video), 1u) << expected;
            {
                // Each group of names has its own block, so the former folder is restored before
                // the next group starts and before the scratch folder goes out of scope.
                const Current_Folder in_root(root);
                for (const std::string& name :
                     {"P/" + file, "./P/" + file, "other/../P/" + file, "Link/" + file, "./Link/" + file})
                    EXPECT_EQ(Summary(*Analyse(name)), expected) << name;
            }
            {
                const Current_Folder in_other(root + "/other");
                EXPECT_EQ(Summary(*Analyse("../P/" + file)), expected);
            }
            // Here the name holds no folder at all, so the reader has to take the current folder
            // as that of the package.
            if (package.Named_Alone) {
                const Current_Folder in_package(root + "/P");
                EXPECT_EQ(Summary(*Analyse(file)), expected);
                EXPECT_EQ(Summary(*Analyse("./" + file)), expected);
            }
        }
    }
}

} // namespace package_paths_test
