// The built command on damaged DV files, the daily input of a tape-transfer check: cut at every 1000th byte,
// random bytes in every DIF block, and an empty file. Each is analysed without a crash and the report shows the
// file and the frames that are there; the command ends with code 0 when every file holds DV, and tells each file
// in which nothing of DV is left on the error output, ending with code 1.
#include "Cli_Test_Support.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace damaged_input_test {

using namespace cli_test;

namespace {

constexpr std::size_t Block_Size = 80;
constexpr std::size_t Ntsc_Frame_Size = 120000; // 10 DIF sequences of 150 blocks (525/60)
// A frame is found by its first eight blocks (header, subcode 0-1, VAUX 0-2, audio 0, video 0).
constexpr std::size_t Frame_Start_Size = 8 * Block_Size;

std::vector<std::uint8_t> Two_Ntsc_Frames() {
    std::ifstream file(std::string(TRELVOX_FIXTURES) + "/ntsc-clean-10.dv", std::ios::binary);
    std::vector<std::uint8_t> bytes(2 * Ntsc_Frame_Size);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(static_cast<std::size_t>(file.gcount()), bytes.size());
    return bytes;
}

void Write_File(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A frame line: the frame number right-aligned in 8 characters, then a tab.
bool Is_Frame_Line(const std::string& line) {
    const std::size_t digit = line.find_first_not_of(' ');
    return line.size() > 9 && line[8] == '\t' && digit < 8 && line[digit] >= '0' && line[digit] <= '9';
}

// The report of one file: its name and its frame lines.
struct File_Report {
    std::string Name;
    std::vector<std::string> Frames;
};

// Splits the report of a run with --header over several files: each file's part is the banner, a blank line,
// the file's name, then its lines; the parts are separated by a line of 75 stars.
std::vector<File_Report> Split_Report(const std::string& out) {
    std::vector<File_Report> files;
    const std::vector<std::string> lines = Split_Lines(out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("Trelvox v.", 0) == 0 && i + 2 < lines.size()) {
            files.push_back({lines[i + 2], {}});
            i += 2;
        } else if (!files.empty() && Is_Frame_Line(lines[i])) {
            files.back().Frames.push_back(lines[i]);
        }
    }
    return files;
}

// The frame lines of the command's report on one file.
std::vector<std::string> Frames_Of(const std::string& out) {
    std::vector<std::string> frames;
    for (const std::string& line : Split_Lines(out))
        if (Is_Frame_Line(line)) frames.push_back(line);
    return frames;
}

} // namespace

TEST(DamagedInput, CutAtEveryThousandthByteShowsTheFramesThatBegan) {
    const std::vector<std::uint8_t> stream = Two_Ntsc_Frames();
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::string arguments = "--header --verbosity=10";
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut <= stream.size(); cut += 1000) {
        const std::string name = "cut-" + std::to_string(cut) + ".dv";
        Write_File(folder.Path + "/" + name, stream.data(), cut);
        arguments += " " + name;
        cuts.push_back(cut);
    }
    const Command_Result result = Run_Command(arguments, folder.Path);
    // Only the empty cut holds no DV.
    EXPECT_EQ(result.Code, 1);
    EXPECT_EQ(result.Err, "cut-0.dv: no DV stream found\n");

    const std::vector<File_Report> files = Split_Report(result.Out);
    ASSERT_EQ(files.size(), cuts.size()) << result.Out.substr(0, 2000);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const std::size_t cut = cuts[i];
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        EXPECT_EQ(files[i].Name, "cut-" + std::to_string(cut) + ".dv");
        // Every frame whose start is there is reported, whole or not, and nothing else.
        const std::size_t expected = cut == 0 ? 0 : cut < Ntsc_Frame_Size + Frame_Start_Size ? 1 : 2;
        ASSERT_EQ(files[i].Frames.size(), expected);
        if (expected >= 1) {
            EXPECT_EQ(files[i].Frames[0].substr(0, 33), "       0\t00:00:00.000\t10:00:00;00");
        }
        if (expected == 2) {
            EXPECT_EQ(files[i].Frames[1].substr(0, 33), "       1\t00:00:00.033\t10:00:00;01");
        }
    }
}

TEST(DamagedInput, RandomBytesInEveryBlockAreAnalysedWithoutACrash) {
    const std::vector<std::uint8_t> clean = Two_Ntsc_Frames();
    struct Case {
        const char* Name;
        bool Keep_Block_Ids;      // random bytes only after the 3-byte id of each block
        std::size_t Random_Bytes; // per block; 0: the whole block after the id (or the whole block)
        std::size_t Frames;       // frames the report must show, or Any_Count
        bool Keep_Vaux = false;   // the VAUX blocks kept whole (their source pack names the signal type)
    };
    constexpr std::size_t Any_Count = ~std::size_t(0);
    const Case cases[] = {
        // The block ids still make two frames, whose contents are noise: two frames with their errors. A VAUX
        // block of noise names no signal type, so the video blocks' STA is read only where VAUX is kept (last).
        {"payloads-random", true, 0, 2},
        // A few bytes anywhere in every block, ids included: what is found depends on which ids survived.
        {"bytes-random", false, 4, Any_Count},
        // Nothing of DV is left.
        {"all-random", false, 0, 0},
        {"payloads-random-vaux-kept", true, 0, 2, true},
    };
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::mt19937 random(20030620);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> place(0, Block_Size - 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> bytes = clean;
        for (std::size_t block = 0; block < bytes.size(); block += Block_Size) {
            if (c.Keep_Vaux && bytes[block] >> 5 == 2) continue;
            if (c.Random_Bytes == 0) {
                for (std::size_t i = c.Keep_Block_Ids ? 3 : 0; i < Block_Size; ++i)
                    bytes[block + i] = static_cast<std::uint8_t>(byte(random));
            } else {
                for (std::size_t k = 0; k < c.Random_Bytes; ++k)
                    bytes[block + place(random)] = static_cast<std::uint8_t>(byte(random));
            }
        }
        const std::string name = std::string(c.Name) + ".dv";
        Write_File(folder.Path + "/" + name, bytes.data(), bytes.size());

        const Command_Result result = Run_Command("--header --footer --verbosity=10 " + name, folder.Path);
        EXPECT_NE(result.Out.find("\n" + name + "\n"), std::string::npos) << result.Out;
        const std::vector<std::string> frames = Frames_Of(result.Out);
        if (c.Frames != Any_Count) {
            EXPECT_EQ(frames.size(), c.Frames) << result.Out;
        } else {
            EXPECT_LE(frames.size(), 2u) << result.Out;
        }
        // A file with frames holds DV; one without may still be called DV by the library.
        const std::string no_dv = name + ": no DV stream found\n";
        if (!frames.empty()) {
            EXPECT_EQ(result.Err, "");
        }
        if (c.Frames == 0) {
            EXPECT_EQ(result.Err, no_dv);
        }
        EXPECT_TRUE(result.Err.empty() || result.Err == no_dv) << result.Err;
        EXPECT_EQ(result.Code, result.Err.empty() ? 0 : 1);
        if (c.Frames == 2 && !c.Keep_Vaux) {
            EXPECT_EQ(result.Out.find("Frame count with video error concealment: "), std::string::npos) << result.Out;
        }
        if (c.Keep_Vaux && frames.size() == 2) {
            // Noise in the video blocks reads as concealed blocks (column 1), at least in the second frame (the
            // noise in the first frame's header block decides what of that frame is counted).
            EXPECT_NE(frames[1].find("\t1\t"), std::string::npos) << frames[1];
            EXPECT_NE(result.Out.find("Frame count with video error concealment: "), std::string::npos) << result.Out;
        }
    }
}

TEST(DamagedInput, SectorLostFromTheSampleKeepsEveryOtherFrame) {
    // 512 bytes gone from the middle of the sample transfer (90 frames of 525/60): every frame is still reported,
    // the frame they were taken from with the DIF incoherency mark, every other frame with its own errors, and no
    // error appears that was not there.
    const std::vector<std::uint8_t> intact =
        trelvox_test::Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/../../samples/tape-transfer.dv");
    ASSERT_EQ(intact.size(), 90 * Ntsc_Frame_Size);
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Write_File(folder.Path + "/intact.dv", intact.data(), intact.size());
    const auto errors_of = [](const std::vector<std::string>& frames) {
        // The frame lines that have an error column (cells 10 to 15) set, from their time code on (the frame
        // number and absolute time move when a frame is lost).
        std::vector<std::string> errors;
        for (const std::string& line : frames) {
            std::vector<std::size_t> tabs;
            for (std::size_t at = line.find('\t'); at != std::string::npos; at = line.find('\t', at + 1))
                tabs.push_back(at);
            bool error = false;
            for (std::size_t cell = 10; cell <= 15 && cell < tabs.size(); ++cell)
                error = error || (line[tabs[cell - 1] + 1] >= '1' && line[tabs[cell - 1] + 1] <= '6');
            if (error) errors.push_back(line.substr(tabs[1] + 1));
        }
        return errors;
    };
    const std::vector<std::string> expected =
        errors_of(Frames_Of(Run_Command("--verbosity=10 intact.dv", folder.Path).Out));
    for (const std::size_t at : {intact.size() / 2, intact.size() / 2 + 37000}) {
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> cut(intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(at));
        cut.insert(cut.end(), intact.begin() + static_cast<std::ptrdiff_t>(at + 512), intact.end());
        Write_File(folder.Path + "/cut.dv", cut.data(), cut.size());
        const Command_Result result = Run_Command("--footer --verbosity=10 cut.dv", folder.Path);
        EXPECT_EQ(result.Code, 0);
        const std::vector<std::string> frames = Frames_Of(result.Out);
        ASSERT_EQ(frames.size(), 90u);
        // The frame the sector was taken from is the only one whose errors may differ; it is marked.
        const std::size_t cut_frame = at / Ntsc_Frame_Size;
        std::size_t cell_13 = 0; // the DIF incoherency marker: after the 13th tab
        for (int tab = 0; tab < 13 && cell_13 != std::string::npos; ++tab)
            cell_13 = frames[cut_frame].find('\t', cell_13 + (tab ? 1 : 0));
        ASSERT_NE(cell_13, std::string::npos) << frames[cut_frame];
        EXPECT_EQ(frames[cut_frame].substr(cell_13 + 1, 1), "4") << frames[cut_frame];
        std::vector<std::string> got = errors_of(frames);
        std::vector<std::string> missing;
        for (const std::string& line : expected) {
            auto found = std::find(got.begin(), got.end(), line);
            if (found == got.end())
                missing.push_back(line);
            else
                got.erase(found);
        }
        EXPECT_LE(missing.size(), 1u) << missing[0];
        EXPECT_LE(got.size(), 1u) << got[0];
        for (const std::string& line : got) // the cut frame's time code
            EXPECT_EQ(line.substr(0, 11), frames[cut_frame].substr(frames[cut_frame].find('\t', 10) + 1, 11));
    }
}

TEST(DamagedInput, EmptyFileIsShownWithoutFramesAndToldAsNoDv) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Write_File(folder.Path + "/empty.dv", nullptr, 0);

    const Command_Result text = Run_Command("--header --footer --verbosity=10 empty.dv", folder.Path);
    EXPECT_EQ(text.Code, 1);
    EXPECT_EQ(text.Err, "empty.dv: no DV stream found\n");
    EXPECT_NE(text.Out.find("\nempty.dv\n"), std::string::npos) << text.Out;
    EXPECT_TRUE(Frames_Of(text.Out).empty()) << text.Out;

    const Command_Result xml = Run_Command("--xml empty.dv", folder.Path);
    EXPECT_EQ(xml.Code, 1);
    EXPECT_EQ(xml.Err, "empty.dv: no DV stream found\n");
    EXPECT_NE(xml.Out.find("<filepath>"), std::string::npos) << xml.Out;
    EXPECT_EQ(xml.Out.find("<frame>"), std::string::npos) << xml.Out;
    EXPECT_NE(xml.Out.find("</trelvox>"), std::string::npos) << xml.Out;
}

} // namespace damaged_input_test
