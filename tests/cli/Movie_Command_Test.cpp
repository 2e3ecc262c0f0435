// The built command on QuickTime movies: a DV track reports as its raw DV does (apart from the file's name), a
// movie without DV is told on standard error, and a time-to-sample table whose durations fluctuate flags the
// frames of the other durations.
#include "Cli_Test_Support.h"
#include "support/Box_Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace movie_command_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

// Also given to Run_Command as the folder to run in, so that the tests can name the fixture files
// without a path.
const std::string Fixtures = TRELVOX_FIXTURES;

// Keeps empty fields, so that a field's index is its column: "a", two tabs and "b" give three
// fields, the middle one empty. A line without tabs gives one field, and an empty line one empty
// field.
std::vector<std::string> Split_Tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // After the last tab, the length comes from npos and is far too large, which substr cuts
        // to the end of the line. A tab at the very end leaves start equal to the line's size,
        // which substr still accepts and answers with an empty field.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The line of a frame without errors once it is flagged for a fluctuating duration: the ten error columns after
// the arbitrary-bit column, column 6 holding "6", then the texts of the columns, the sixth one saying so.
std::string With_Stts_Flag(const std::string& clean) {
    std::vector<std::string> fields = Split_Tabs(clean);
    // EXPECT rather than ASSERT, because the fatal form can't be used in a function that returns a
    // value. The line has to have no error columns yet, or the cells written below would overwrite
    // them.
    EXPECT_EQ(fields.size(), 7u) << "not a line without errors: " << clean;
    // Indexes 0 to 9 are the cells before the errors, 10 to 19 the ten column digits, and the
    // texts start at 20. The sixth text is at 20 + 5 = 25, the last field, so 26 fields are
    // enough.
    fields.resize(26);
    // Unused cells up to the last digit hold one blank, while unused text cells stay empty as
    // resize leaves them.
    for (std::size_t i = 7; i < 20; ++i)
        fields[i] = " ";
    // Column 6 is the sixth of the digits that start at index 10: 10 + 5 = 15.
    fields[15] = "6";
    fields[25] = "stts flucuation";
    std::string line = fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i)
        line += "\t" + fields[i];
    return line;
}

// The number is set to the right in the first eight characters. For frame 12 the first character
// that is no blank is at 6, so 8 - 6 = 2 characters are taken. A line of blanks only would make
// substr throw.
std::string Frame_Number_Of(const std::string& line) {
    return line.substr(line.find_first_not_of(' '), 8 - line.find_first_not_of(' '));
}

// pal-damaged-25.dv wrapped as a common muxer lays it out: 25 samples of 512 at 12800 (1000 ms in the track
// header), 7 samples per chunk; the options changed, or another time-to-sample list.
trelvox_test::Dv_Movie_Options Damaged_Movie_Options() {
    trelvox_test::Dv_Movie_Options options;
    // 25 frames in chunks of 7 give three full chunks and a last one of 4, so the partly filled
    // chunk is covered too.
    options.Samples_Per_Chunk = 7;
    options.Media_Time_Scale = 12800;
    // 512 / 12800 s is 40 ms, the length of one PAL frame.
    options.Sample_Duration = 512;
    return options;
}

std::string Damaged_Movie(const trelvox_test::Dv_Movie_Options& options = Damaged_Movie_Options()) {
    return trelvox_test::Make_Dv_Movie(Read_Bytes(Fixtures + "/pal-damaged-25.dv"), options);
}

// Changes nothing but the time-to-sample list. An entry is a number of samples and their duration,
// and the numbers have to add up to the 25 frames of the file.
std::string Damaged_Movie(const std::vector<trelvox_test::Stts_Entry>& stts) {
    trelvox_test::Dv_Movie_Options options = Damaged_Movie_Options();
    options.Stts = stts;
    return Damaged_Movie(options);
}

} // namespace

TEST(MovieCommand, DvMoviesReportLikeTheirRawFiles) {
    struct Case {
        const char* Name; // .mov and .dv
        std::size_t Frames;
    };
    // The names are pairs in the fixtures folder: the movie and the raw DV with the same frames.
    for (const Case& c : {Case{"ffmpeg-pal-3", 3}, Case{"ffmpeg-ntsc-3", 3}, Case{"ffmpeg-dv50-3", 3},
                          Case{"dv50-ntsc-4", 4}, Case{"ntsc-pcm-6", 6}}) {
        const std::string movie = std::string(c.Name) + ".mov";
        const std::string raw = std::string(c.Name) + ".dv";
        for (const char* options : {"--header --footer", "--verbosity=10"}) {
            SCOPED_TRACE(movie + " " + options);
            const auto from_movie = Run_Command(std::string(options) + " " + movie, Fixtures);
            const auto from_raw = Run_Command(std::string(options) + " " + raw, Fixtures);
            EXPECT_EQ(from_movie.Code, 0);
            EXPECT_EQ(from_movie.Err, "");
            EXPECT_EQ(Without_Name(from_movie.Out, movie), Without_Name(from_raw.Out, raw));
            // Two empty reports would be equal as well, so the number of frames is checked on its
            // own: by the lines at verbosity 10, otherwise by the count in the footer.
            if (std::string(options) == "--verbosity=10")
                EXPECT_EQ(Frame_Lines(from_movie.Out).size(), c.Frames) << from_movie.Out;
            else
                EXPECT_NE(from_movie.Out.find("\nFrame Count: " + std::to_string(c.Frames) + "\n"), std::string::npos)
                    << from_movie.Out;
        }
    }
}

TEST(MovieCommand, DamagedTransferInMovieReportsLikeTheRawFile) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Write_Text(folder, "pal-damaged-25.mov", Damaged_Movie());
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/pal-damaged-25.dv");

    for (const char* options : {"--header --footer", "--verbosity=10 --footer", "--xml"}) {
        SCOPED_TRACE(options);
        const auto from_movie = Run_Command(std::string(options) + " pal-damaged-25.mov", folder.Path);
        const auto from_raw = Run_Command(std::string(options) + " pal-damaged-25.dv", folder.Path);
        EXPECT_EQ(from_movie.Code, 0);
        EXPECT_EQ(from_movie.Err, "");
        EXPECT_EQ(Without_Name(from_movie.Out, "pal-damaged-25.mov"), Without_Name(from_raw.Out, "pal-damaged-25.dv"));
    }

    // The damaged frames are there, between the first and the last, with their columns (the same as the raw
    // file's, checked above).
    std::vector<std::string> numbers;
    // Run without a verbosity, so that only part of the 25 frames is listed; at verbosity 10 all
    // of them would be.
    for (const std::string& line : Frame_Lines(Run_Command("pal-damaged-25.mov", folder.Path).Out))
        numbers.push_back(Frame_Number_Of(line));
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "3", "7", "12", "15", "20", "22", "24"}));
}

TEST(MovieCommand, DamagedTransferReportsTheSameInOtherMovieLayouts) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/pal-damaged-25.dv");
    // The raw file's report does not depend on the movie layout, so one run serves every case.
    const std::string raw =
        Without_Name(Run_Command("--verbosity=10 --footer pal-damaged-25.dv", folder.Path).Out, "pal-damaged-25.dv");
    struct Case {
        const char* Name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*Change)(trelvox_test::Dv_Movie_Options&);
    };
    const Case cases[] = {
        {"movie box first, 64-bit chunk offsets",
         [](trelvox_test::Dv_Movie_Options& o) {
             // With the movie box in front, the frame data begins only after it, and the chunk
             // offsets have to account for that.
             o.Moov_First = true;
             o.Use_Co64 = true;
         }},
        {"sound chunks between the video chunks, a time-code track",
         [](trelvox_test::Dv_Movie_Options& o) {
             // With sound in between, one video chunk no longer ends where the next begins, so
             // each has to be found by its own offset.
             o.Audio = trelvox_test::Pcm_Audio_Track{};
             o.Timecode = trelvox_test::Timecode_Track{};
         }},
        {"compressed movie box", [](trelvox_test::Dv_Movie_Options& o) { o.Compressed_Header = true; }},
        {"one chunk, sizes listed, no file type box",
         [](trelvox_test::Dv_Movie_Options& o) {
             // All 25 frames in a single chunk, so that every frame after the first is found by
             // adding up sample sizes.
             o.Samples_Per_Chunk = 25;
             o.Sample_Sizes_Listed = true;
             // Without the file type box the movie has to be recognised by its other boxes.
             o.Ftyp.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh options on each pass, so that the changes of one case don't carry over to the
        // next.
        trelvox_test::Dv_Movie_Options options = Damaged_Movie_Options();
        c.Change(options);
        // Replaces the file of the case before under the same name.
        Write_Text(folder, "pal-damaged-25.mov", Damaged_Movie(options));
        const auto result = Run_Command("--verbosity=10 --footer pal-damaged-25.mov", folder.Path);
        EXPECT_EQ(result.Code, 0);
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(Without_Name(result.Out, "pal-damaged-25.mov"), raw);
    }
}

TEST(MovieCommand, MovieWithoutDvIsToldOnStandardErrorAndEndsWithOne) {
    for (const char* options : {"--header", "--xml"}) {
        SCOPED_TRACE(options);
        const auto result = Run_Command(std::string(options) + " h264-no-dv.mov", Fixtures);
        // Ends with 1 although a report is still written: its name is on standard output, as the
        // last check shows, but no frame is.
        EXPECT_EQ(result.Code, 1);
        EXPECT_EQ(result.Err, "h264-no-dv.mov: no DV stream found\n");
        EXPECT_TRUE(Frame_Lines(result.Out).empty()) << result.Out;
        EXPECT_EQ(result.Out.find("<frame>"), std::string::npos) << result.Out;
    }
    EXPECT_NE(Run_Command("--header h264-no-dv.mov", Fixtures).Out.find("\n\nh264-no-dv.mov\n\n"), std::string::npos);
}

TEST(MovieCommand, SttsFluctuationFlagsTheFrameOfTheOtherDuration) {
    const auto flagged = Run_Command("--verbosity=10 --footer ntsc-clean-10-stts.mov", Fixtures);
    const auto plain = Run_Command("--verbosity=10 --footer ntsc-clean-10.mov", Fixtures);
    EXPECT_EQ(flagged.Code, 0);
    EXPECT_EQ(flagged.Err, "");
    const std::vector<std::string> lines = Frame_Lines(flagged.Out);
    const std::vector<std::string> plain_lines = Frame_Lines(plain.Out);
    ASSERT_EQ(plain_lines.size(), 10u) << plain.Out;
    ASSERT_EQ(lines.size(), 10u) << flagged.Out;
    // Only the fifth frame has another duration. The other nine lines have to match exactly, so
    // the frame after it must not be flagged for the return to the usual duration.
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k], k == 4 ? With_Stts_Flag(plain_lines[k]) : plain_lines[k]) << k;

    // The blank before the line break is part of the report. One frame of ten gives the 10.00%
    // below.
    EXPECT_NE(flagged.Out.find("\nFrame count with stts fluctuation: 1 frames \n"), std::string::npos) << flagged.Out;
    EXPECT_NE(flagged.Out.find("\nPercent of frames with Stts Fluctuation: 10.00%\n"), std::string::npos)
        << flagged.Out;
    // Both spellings are looked for, because the two summary lines differ in case and find tells
    // them apart. Without a fluctuation neither line is printed.
    EXPECT_EQ(plain.Out.find("stts fluctuation"), std::string::npos) << plain.Out;
    EXPECT_EQ(plain.Out.find("Stts Fluctuation"), std::string::npos) << plain.Out;
}

TEST(MovieCommand, SttsFluctuationInADamagedTransferFlagsOnlyThoseFrames) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // The same movie with even durations gives the expected lines; the cases below differ from it
    // only in the frames they flag.
    Write_Text(folder, "plain.mov", Damaged_Movie());
    const auto plain = Run_Command("--verbosity=10 plain.mov", folder.Path);
    const std::vector<std::string> plain_lines = Frame_Lines(plain.Out);
    ASSERT_EQ(plain_lines.size(), 25u) << plain.Out;

    struct Case {
        std::vector<trelvox_test::Stts_Entry> Stts;
        std::vector<std::size_t> Flagged;
        std::string Summary;
    };
    // The flagged frames follow from the sample numbers: 11 samples come before the first odd one,
    // so it is frame 11; in the second case they are frame 9 and frame 9 + 1 + 9 = 19. None of
    // these is a damaged frame, which With_Stts_Flag needs, since it only takes lines without
    // errors. A difference of a single time unit, 513 against 512, is enough to be flagged.
    const Case cases[] = {
        {{{11, 512}, {1, 513}, {13, 512}}, {11}, "1 frames \n"},
        {{{9, 512}, {1, 513}, {9, 512}, {1, 514}, {5, 512}}, {9, 19}, "2 frames \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Summary);
        Write_Text(folder, "stts.mov", Damaged_Movie(c.Stts));
        const auto result = Run_Command("--verbosity=10 --footer stts.mov", folder.Path);
        EXPECT_EQ(result.Code, 0);
        const std::vector<std::string> lines = Frame_Lines(result.Out);
        ASSERT_EQ(lines.size(), 25u) << result.Out;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const bool is_flagged = std::find(c.Flagged.begin(), c.Flagged.end(), k) != c.Flagged.end();
            EXPECT_EQ(lines[k], is_flagged ? With_Stts_Flag(plain_lines[k]) : plain_lines[k]) << k;
        }
        EXPECT_NE(result.Out.find("\nFrame count with stts fluctuation: " + c.Summary), std::string::npos)
            << result.Out;
        // One frame of 25 is 4%, two are 8%.
        const std::string percent = c.Flagged.size() == 1 ? "4.00%" : "8.00%";
        EXPECT_NE(result.Out.find("\nPercent of frames with Stts Fluctuation: " + percent + "\n"), std::string::npos)
            << result.Out;
    }
}

// In a fragmented movie the samples are described in the fragments rather than in the movie box
// alone, so the frames are found another way but have to give the same report.
TEST(MovieCommand, FragmentedDvMovieReportsLikeThePlainMovie) {
    for (const char* options : {"--header --footer", "--verbosity=10 --footer"}) {
        SCOPED_TRACE(options);
        const auto fragmented = Run_Command(std::string(options) + " ntsc-clean-10-frag.mov", Fixtures);
        const auto plain = Run_Command(std::string(options) + " ntsc-clean-10.mov", Fixtures);
        EXPECT_EQ(fragmented.Code, 0);
        EXPECT_EQ(fragmented.Err, "");
        EXPECT_EQ(Without_Name(fragmented.Out, "ntsc-clean-10-frag.mov"), Without_Name(plain.Out, "ntsc-clean-10.mov"));
    }
    // Makes sure that the equal reports above are not both without frames.
    EXPECT_EQ(Frame_Lines(Run_Command("--verbosity=10 ntsc-clean-10-frag.mov", Fixtures).Out).size(), 10u);
}

} // namespace movie_command_test
