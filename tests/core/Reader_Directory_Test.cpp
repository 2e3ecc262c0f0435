/*
 * Checks how a listing of file names shrinks when it holds a disc or card package, and which
 * folders can be opened as a package. The Blu-ray and P2 cases are plain path strings passed
 * through Reduced, so they need nothing on disk. The XDCAM, list and folder-opening cases build
 * real files with Make_Tree under a scratch folder. Where such a case compares paths with fixed
 * names, Relative first cuts off the scratch root, which makes the expected names independent of
 * where that folder lies.
 */
#include "core/readers/Reader_Directory.h"

#include "Analysis_Test_Support.h"

#include "core/OrbicleList_Internal.h"
#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace reader_directory_test {

using orbicle::Orbicle_Internal;
using orbicle::OrbicleList_Internal;
using orbicle::Reader_Directory;
using vosk::WideString;

namespace {

vosk::WideStringList List(const std::vector<std::string>& names) {
    vosk::WideStringList list;
    for (const std::string& name : names)
        list.push_back(analysis_test::Scratch_Folder::Wide(name));
    return list;
}

std::vector<std::string> Names(const vosk::WideStringList& list) {
    std::vector<std::string> names;
    for (const WideString& name : list)
        names.push_back(name.Encode_Utf8());
    return names;
}

// Remove_Package_Members edits the list it is given, so the reduction runs on a converted copy;
// the caller's names stay intact and can serve as the expected value when nothing should go.
std::vector<std::string> Reduced(const std::vector<std::string>& names) {
    vosk::WideStringList list = List(names);
    Reader_Directory::Remove_Package_Members(list);
    return Names(list);
}

// Files (and empty folders, for names ending with "/") under a scratch folder; answers the folder's path.
std::string Make_Tree(const analysis_test::Scratch_Folder& scratch, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        const std::filesystem::path path = scratch.Path / entry;
        // Reading the last character requires that no entry is an empty string.
        if (entry.back() == '/') {
            std::filesystem::create_directories(path);
        } else {
            // An ofstream creates a file but not its folders, so the parent has to exist first.
            // The temporary stream closes at the end of its statement, which leaves the one-byte
            // file complete before anything lists the tree.
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << "x";
        }
    }
    return scratch.Path.string();
}

// The slash is part of the comparison: with root "/tmp/a", "/tmp/a/x.dv" becomes "x.dv" while
// "/tmp/ab/x.dv" stays whole. A name outside the root is kept in full and so shows up in a failed
// comparison.
std::vector<std::string> Relative(const std::vector<std::string>& names, const std::string& root) {
    std::vector<std::string> relative;
    for (const std::string& name : names)
        relative.push_back(name.substr(0, root.size() + 1) == root + "/" ? name.substr(root.size() + 1) : name);
    return relative;
}

// In byte order, capitals before small letters. The first seven entries lie under BDMV and the
// eighth does not; the insertion at index 7 in the two-disc case counts on this.
const std::vector<std::string> Disc = {
    "/m/disc/BDMV/BACKUP/MovieObject.bdmv",
    "/m/disc/BDMV/BACKUP/index.bdmv",
    "/m/disc/BDMV/CLIPINF/00000.clpi",
    "/m/disc/BDMV/MovieObject.bdmv",
    "/m/disc/BDMV/PLAYLIST/00000.mpls",
    "/m/disc/BDMV/STREAM/00000.m2ts",
    "/m/disc/BDMV/index.bdmv",
    "/m/disc/CERTIFICATE/id.bdmv",
};

} // namespace

// ---- Blu-ray ----

TEST(Reader_Directory, BlurayDiscBecomesItsBdmvFolder) {
    EXPECT_EQ(Reduced(Disc), (std::vector<std::string>{"/m/disc/BDMV", "/m/disc/CERTIFICATE/id.bdmv"}));

    // Two discs, and a sibling whose name only begins with "BDMV", which is no member of the disc.
    std::vector<std::string> two = Disc;
    // Index 7 falls between the last BDMV entry and CERTIFICATE, which keeps the byte order, since
    // "/" sorts before "_" and "B" before "C".
    two.insert(two.begin() + 7, "/m/disc/BDMV_notes.txt");
    // "/m/disc" is seven characters, so "/m/disc/BDMV/index.bdmv" becomes
    // "/m/other/BDMV/index.bdmv".
    for (const std::string& name : Disc)
        two.push_back("/m/other" + name.substr(7));
    EXPECT_EQ(Reduced(two),
              (std::vector<std::string>{"/m/disc/BDMV", "/m/disc/BDMV_notes.txt", "/m/disc/CERTIFICATE/id.bdmv",
                                        "/m/other/BDMV", "/m/other/CERTIFICATE/id.bdmv"}));
}

TEST(Reader_Directory, IncompleteOrOtherwiseSpelledBdmvStaysAsItIs) {
    const std::vector<std::vector<std::string>> listings = {
        {"/m/disc/BDMV/STREAM/00000.m2ts", "/m/disc/BDMV/index.bdmv"},                              // no MovieObject
        {"/m/disc/BDMV/BACKUP/MovieObject.bdmv", "/m/disc/BDMV/BACKUP/index.bdmv"},                 // backup copy
        {"/m/disc/bdmv/MovieObject.bdmv", "/m/disc/bdmv/STREAM/0.m2ts", "/m/disc/bdmv/index.bdmv"}, // other case
        {"/BDMV/MovieObject.bdmv", "/BDMV/index.bdmv"},                                             // pattern at 0
    };
    for (const std::vector<std::string>& listing : listings)
        EXPECT_EQ(Reduced(listing), listing);
}

// ---- P2 ----

TEST(Reader_Directory, P2CardKeepsItsClipFolderAndUnrelatedFiles) {
    const std::vector<std::string> card = {
        "/m/card/CONTENTS/AUDIO/0013MM00.MXF",
        "/m/card/CONTENTS/CLIP/0013MM.XML",
        "/m/card/CONTENTS/CLIP/0014MM.XML",
        "/m/card/CONTENTS/ICON/0013MM.BMP",
        "/m/card/CONTENTS/VIDEO/0013MM.MXF",
        "/m/card/LASTCLIP.TXT",
        "/m/card/notes.txt",
        "/m/elsewhere.dv",
    };
    // "0013MM.XML" has the ten characters that mark a clip. The AUDIO, ICON and VIDEO files and
    // LASTCLIP.TXT then go, while notes.txt beside CONTENTS stays.
    EXPECT_EQ(Reduced(card),
              (std::vector<std::string>{"/m/card/CONTENTS/CLIP/0013MM.XML", "/m/card/CONTENTS/CLIP/0014MM.XML",
                                        "/m/card/notes.txt", "/m/elsewhere.dv"}));

    // A file of CLIP whose name is not 10 characters long marks no clip.
    const std::vector<std::string> no_clip = {"/m/card/CONTENTS/CLIP/0013MM01.XML",
                                              "/m/card/CONTENTS/VIDEO/0013MM.MXF"};
    // "0013MM01.XML" has twelve characters, so with no clip marked even the VIDEO file stays.
    EXPECT_EQ(Reduced(no_clip), no_clip);
}

// ---- XDCAM (the sibling folders are tested on disk) ----

TEST(Reader_Directory, XdcamDiscKeepsOnlyItsClipXmlFiles) {
    analysis_test::Scratch_Folder scratch;
    // General is an empty folder, so no file path reveals it; that is why this case needs a real
    // tree.
    const std::string root = Make_Tree(scratch, {"disc/Clip/C0001.MXF", "disc/Clip/C0001M01.XML",
                                                 "disc/Edit/E0001E01.SMI", "disc/General/", "disc/Sub/C0001S01.MXF",
                                                 "disc/DISCMETA.XML", "disc/INDEX.XML", "disc/readme.txt", "clip.dv"});
    vosk::WideStringList listing = OrbicleList_Internal::Expand_Folder(scratch.Wide(root), 0);
    Reader_Directory::Remove_Package_Members(listing);
    EXPECT_EQ(Relative(Names(listing), root),
              (std::vector<std::string>{"clip.dv", "disc/Clip/C0001M01.XML", "disc/readme.txt"}));

    // Without its Sub folder the tree is no disc: nothing goes.
    std::filesystem::remove_all(scratch.Path / "disc/Sub");
    // Expanded afresh, because the earlier listing has already lost its package members.
    listing = OrbicleList_Internal::Expand_Folder(scratch.Wide(root), 0);
    const std::vector<std::string> before = Names(listing);
    Reader_Directory::Remove_Package_Members(listing);
    EXPECT_EQ(Names(listing), before);
}

// ---- Through the list ----

TEST(Reader_Directory, ListOpensADiscFolderOnceThroughItsBdmvFolder) {
    analysis_test::Scratch_Folder scratch;
    const std::string root = Make_Tree(
        scratch, {"BDMV/MovieObject.bdmv", "BDMV/STREAM/00000.m2ts", "BDMV/index.bdmv", "CERTIFICATE/id.bdmv", "a.dv"});
    OrbicleList_Internal list(4);
    list.Open(scratch.Wide(root), 0);
    std::vector<std::string> opened;
    for (std::uint64_t position = 0; position < list.Get_File_Count(); ++position)
        opened.push_back(list.Get_Analysis(position)->Config.File_Names.at(0).Encode_Utf8());
    // Five files give three analyses: the three under BDMV are replaced by the folder itself.
    EXPECT_EQ(Relative(opened, root), (std::vector<std::string>{"BDMV", "CERTIFICATE/id.bdmv", "a.dv"}));
}

// ---- Opening a folder ----

TEST(Reader_Directory, FolderOpensOnlyAsAPackageWhoseParserExists) {
    analysis_test::Scratch_Folder scratch;
    Make_Tree(scratch, {"disc/BDMV/index.bdmv", "plain/a.dv", "card/CONTENTS/VIDEO/x.MXF", "XDCAM/Clip/"});
    // A new analysis and reader for each folder, so that no result depends on the one opened
    // before.
    const auto open = [&](const std::string& folder) {
        Orbicle_Internal analysis;
        Reader_Directory reader;
        return reader.Open_And_Parse(&analysis, scratch.Name(folder));
    };
    // The expected answer follows the parser registry, so the test holds whether or not a parser
    // of that name can be created.
    const bool blu_ray_parser = orbicle::Create_Parser_By_Name(u"Bdmv") != nullptr;
    EXPECT_EQ(open("disc/BDMV"), blu_ray_parser ? 1 : 0);
    EXPECT_EQ(open("plain"), 0);
    EXPECT_EQ(open("missing"), 0);
    // Card and disc folders without a clip file report that they were not opened.
    EXPECT_EQ(open("card/CONTENTS"), 0);
    EXPECT_EQ(open("XDCAM"), 0);
}

} // namespace reader_directory_test
