// Sequence side files: the numbered folders and files found beside the side file (digit counts, extension, order,
// continued numbering, ambiguous names), side files without a sequence, and names that lead out of the folder.
#include "parsers/package/File_SequenceInfo.h"
#include "refs/Refs_Test_Support.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace sequenceinfo_test {

using orbicle::StreamKind;
using refs_test::Write_File;

namespace {

const std::string Side_File = "<?xml version=\"1.0\"?>\n<SEQUENCEINFO><Name>Reel</Name></SEQUENCEINFO>\n";

std::string Number(unsigned value, unsigned digits) {
    std::string text = std::to_string(value);
    return std::string(text.size() < digits ? digits - text.size() : 0, '0') + text;
}

// Empty files <folder>/Reel_<first ... first + count - 1>.<extension>, numbered on five digits.
void Make_Files(const std::string& folder, unsigned first, unsigned count, const std::string& extension = "dpx") {
    std::filesystem::create_directories(folder);
    for (unsigned k = first; k < first + count; ++k)
        Write_File(folder + "/Reel_" + Number(k, 5) + "." + extension, "");
}

// The side file parsed on its own; the names of its one reference (none when it has none).
struct Listed {
    bool Accepted = false;
    std::string Format;
    std::vector<std::string> Names;
};

Listed List(const std::string& side_file) {
    orbicle::Analysis_Config config;
    orbicle::File_SequenceInfo parser;
    parser.Attach_Analysis(&config, nullptr);
    parser.Source_Name.Decode_Utf8(side_file);
    parser.Open_Input(Side_File.size());
    parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(Side_File.data()), Side_File.size());
    Listed listed;
    listed.Accepted = parser.Is_Accepted();
    listed.Format = parser.Query_Field_By_Name(StreamKind::General, 0, "Format").Encode_Utf8();
    if (parser.Resolver && parser.Resolver->Count_Sources() == 1)
        for (const vosk::WideString& name : parser.Resolver->Sources[0]->FileNames)
            listed.Names.push_back(name.Encode_Utf8());
    return listed;
}

} // namespace

TEST(SequenceInfo, NumberedFoldersGiveOneReferenceInOrder) {
    trelvox_test::Scratch_Folder scratch;
    const std::string reel = scratch.Path + "/Reel";
    Make_Files(reel + "/Reel_0000", 0, 100);
    Make_Files(reel + "/Reel_0001", 0, 100);
    Write_File(reel + "/x.xml", Side_File);
    const Listed listed = List(reel + "/x.xml");
    EXPECT_EQ(listed.Format, "SequenceInfo");
    ASSERT_EQ(listed.Names.size(), 200u);
    EXPECT_EQ(listed.Names[0], reel + "/Reel_0000/Reel_00000.dpx");
    EXPECT_EQ(listed.Names[99], reel + "/Reel_0000/Reel_00099.dpx");
    EXPECT_EQ(listed.Names[100], reel + "/Reel_0001/Reel_00000.dpx");
    EXPECT_EQ(listed.Names[199], reel + "/Reel_0001/Reel_00099.dpx");
}

// The numbering of a second folder may continue that of the first (Reel_0001 holding Reel_00100 on): every
// folder's files are kept, found with their extension.
TEST(SequenceInfo, NumberingContinuedAcrossFolders) {
    trelvox_test::Scratch_Folder scratch;
    const std::string reel = scratch.Path + "/Reel";
    Make_Files(reel + "/Reel_0000", 0, 100);
    Make_Files(reel + "/Reel_0001", 100, 100, "png");
    Write_File(reel + "/x.xml", Side_File);
    const Listed listed = List(reel + "/x.xml");
    ASSERT_EQ(listed.Names.size(), 200u);
    EXPECT_EQ(listed.Names[99], reel + "/Reel_0000/Reel_00099.dpx");
    EXPECT_EQ(listed.Names[100], reel + "/Reel_0001/Reel_00100.png");
    EXPECT_EQ(listed.Names[199], reel + "/Reel_0001/Reel_00199.png");
}

TEST(SequenceInfo, FoldersThatGiveNoFiles) {
    const struct {
        const char* Name;
        void (*Make)(const std::string& reel);
        std::size_t Count;
    } cases[] = {
        {"ambiguous extension",
         [](const std::string& reel) {
             Write_File(reel + "/Reel_0/Reel_0.dpx", "");
             Write_File(reel + "/Reel_0/Reel_0.wav", "");
         },
         0},
        {"no numbered folder", [](const std::string& reel) { Make_Files(reel + "/Other", 0, 3); }, 0},
        {"nine-digit folder numbers", [](const std::string& reel) { Make_Files(reel + "/Reel_000000000", 0, 3); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        trelvox_test::Scratch_Folder scratch;
        const std::string reel = scratch.Path + "/Reel";
        c.Make(reel);
        Write_File(reel + "/x.xml", Side_File);
        const Listed listed = List(reel + "/x.xml");
        EXPECT_TRUE(listed.Accepted);
        EXPECT_EQ(listed.Format, "SequenceInfo");
        EXPECT_EQ(listed.Names.size(), c.Count);
    }
}

TEST(SequenceInfo, OtherDocumentsAreRejected) {
    trelvox_test::Scratch_Folder scratch;
    Write_File(scratch.Path + "/x.xml", "<?xml version=\"1.0\"?><OTHER/>");
    auto run = refs_test::Analyse(scratch.Path + "/x.xml", {{"File_ForceParser", "SequenceInfo"}});
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "");
}

// A numbered folder that is a link out of the side file's folder, and a pipe named like a numbered file: nothing
// is opened, nothing blocks, and each refusal names the option that would allow it.
TEST(SequenceInfo, NamesLeadingOutOfTheFolderAreNotOpened) {
    trelvox_test::Scratch_Folder outside;
    trelvox_test::Scratch_Folder scratch;
    std::filesystem::copy_file(refs_test::Fixtures + "/pal-clean-10.dv", outside.Path + "/Linked_00000.dv");
    const std::string linked = scratch.Path + "/Linked";
    std::filesystem::create_directories(linked);
    std::filesystem::create_directory_symlink(outside.Path, linked + "/Linked_0000");
    Write_File(linked + "/x.xml", Side_File);
    const std::string piped = scratch.Path + "/Piped";
    std::filesystem::create_directories(piped + "/Piped_0000");
    ASSERT_EQ(::mkfifo((piped + "/Piped_0000/Piped_00000.dv").c_str(), 0600), 0);
    Write_File(piped + "/x.xml", Side_File);
    for (const std::string& side_file : {linked + "/x.xml", piped + "/x.xml"}) {
        SCOPED_TRACE(side_file);
        auto run = refs_test::Analyse(side_file);
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "SequenceInfo");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "");
        EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 1u);
        EXPECT_EQ(trelvox_test::Count_Of(run->Field(StreamKind::General, 0, "ConformanceWarnings References"),
                                         "File_References_Scope"),
                  1u);
    }
}

} // namespace sequenceinfo_test
