// Numbered file sequences read as one input, the companion sound file of a DPX sequence, and fields taken over
// from another finished analysis.
#include "Analysis_Test_Support.h"
#include "support/File_Bytes.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/readers/Reader_File.h"
#include "framework/Analysis_Row_Names.h"
#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace file_sequence_test {

using analysis_test::Pattern;
using analysis_test::Scratch_Folder;
using orbicle::No_Value;
using orbicle::StreamKind;

namespace {

vosk::WideString Wide(const std::string& text) {
    return Scratch_Folder::Wide(text);
}

// The number is padded with zeros to the given digit count but never cut: 1 with 4 digits gives
// "0001", and 1000 with 2 digits would stay "1000".
std::string Numbered(const std::string& prefix, int number, int digits, const std::string& suffix) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*d", digits, number);
    return prefix + text + suffix;
}

// A parser attached to an analysis configuration of its own, as the file reader would leave it after opening the
// first file: one name, its size as the total.
class Sequence : public ::testing::Test {
protected:
    // General receives the file fields and Video the Delay. Both must exist before a test queries
    // stream 0 of either kind.
    Sequence() {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Create_Stream(StreamKind::General);
        Parser.Create_Stream(StreamKind::Video);
    }
    // Files of the given numbers, each of (number % 7 + 1) bytes; answers their total size.
    std::uint64_t Make(const std::string& prefix, const std::vector<int>& numbers, int digits,
                       const std::string& suffix) {
        std::uint64_t total = 0;
        for (const int number : numbers) {
            // Sizes run from 1 to 7 bytes, so neighbouring files differ and a missed or repeated
            // file shows in the total. Numbers 1, 2, 3 and 4 give 2, 3, 4 and 5 bytes.
            const std::size_t size = number % 7 + 1;
            Folder.Write(Numbered(prefix, number, digits, suffix), Pattern(size));
            total += size;
        }
        return total;
    }
    // Nothing is parsed here; the method puts the configuration and the parser back to a single
    // source. A test can therefore call it again to start a new detection, while calling the
    // detection without it goes on from the names already found.
    void Open(const std::string& name) {
        const vosk::WideString full = Folder.Name(name);
        Config.File_Names.assign(1, full);
        const std::uint64_t size = vosk::Os_File::Get_Size_Of_Named(full);
        // The size is kept in the list of sizes, in the configuration's total and in the parser.
        // All three have to agree before a detection, which extends them together.
        Config.File_Sizes.assign(1, size);
        Config.File_Size = size;
        Parser.Source_Size = size;
        Parser.Fill_Field_By_Name(StreamKind::General, 0, "CompleteName", full, true);
    }
    vosk::WideString Get(StreamKind kind, const char* name) { return Parser.Query_Field_By_Name(kind, 0, name); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // The folder is cut off because the scratch folder has a different name in each run.
        for (const vosk::WideString& name : Config.File_Names)
            names.push_back(std::filesystem::path(name.Encode_Utf8()).filename().string());
        return names;
    }

    Scratch_Folder Folder;
    // Declared before Parser, so it is still alive when the parser attached to it is destroyed.
    orbicle::Analysis_Config Config;
    orbicle::File__Analyze Parser;
};

} // namespace

TEST_F(Sequence, HundredFilesBecomeOneSourceInAboutTwoLog2Tests) {
    std::vector<int> numbers;
    for (int i = 1; i <= 100; ++i)
        numbers.push_back(i);
    // For 1 to 100 this is 397 bytes: 14 full rounds of 28 bytes, then 2 and 3 bytes for files 99
    // and 100.
    const std::uint64_t total = Make("clip", numbers, 4, ".dpx");
    Open("clip0001.dpx");
    // The counter keeps running across detections, so the difference to this starting value is
    // compared.
    const std::uint64_t tests_before = orbicle::Sequence_Existence_Tests();
    Parser.Detect_File_Sequence(24, {}, false);
    // Doubling to 128 (8 tests), then halving between 64 and 128 (6 tests).
    EXPECT_LE(orbicle::Sequence_Existence_Tests() - tests_before, 15u);
    ASSERT_EQ(Config.File_Names.size(), 100u);
    // Entry 0 is the file that was opened; the files found follow it in order of their numbers.
    EXPECT_EQ(Names()[1], "clip0002.dpx");
    EXPECT_EQ(Names()[99], "clip0100.dpx");
    EXPECT_EQ(Config.File_Sizes.size(), 100u);
    EXPECT_EQ(Config.File_Size, total);
    EXPECT_EQ(Parser.Source_Size, total);
    EXPECT_EQ(Get(StreamKind::General, "FileSize"), vosk::Make_WideString_Int64u(total));
    EXPECT_EQ(Get(StreamKind::General, "CompleteName_Last"), Folder.Name("clip0100.dpx"));
    EXPECT_EQ(Get(StreamKind::General, "FolderName_Last"), Wide(Folder.Path.string()));
    EXPECT_EQ(Get(StreamKind::General, "FileName_Last"), u"clip0100");
    EXPECT_EQ(Get(StreamKind::General, "FileExtension_Last"), u"dpx");
    EXPECT_EQ(Get(StreamKind::General, "FileNameExtension_Last"), u"clip0100.dpx");
    // Not an elementary-stream parser, no frame number: no delay.
    EXPECT_EQ(Get(StreamKind::Video, "Delay"), u"");

    // Files added meanwhile: a second search goes on from the last name.
    Make("clip", {101, 102, 103}, 4, ".dpx");
    // Open is not called again, so the list still ends with clip0100.dpx. Three more files are
    // taken although 24 is the minimum passed, since the sequence as a whole is longer than that.
    Parser.Detect_File_Sequence(24, {}, false);
    ASSERT_EQ(Config.File_Names.size(), 103u);
    EXPECT_EQ(Get(StreamKind::General, "FileNameExtension_Last"), u"clip0103.dpx");
}

TEST_F(Sequence, ShortRunStaysSingleUnlessReferenced) {
    // Ten files are below the minimum of 24 passed to the detection, so the list must stay as it
    // was and no field about a last file may appear.
    Make("clip", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4, ".dpx");
    Open("clip0001.dpx");
    Parser.Detect_File_Sequence(24, {}, false);
    EXPECT_EQ(Config.File_Names.size(), 1u);
    EXPECT_EQ(Get(StreamKind::General, "CompleteName_Last"), u"");

    // A referenced file lifts the minimum. The refused search above left the single name in place,
    // so the same call can simply be repeated.
    Config.Set_File_IsReferenced(true);
    Parser.Detect_File_Sequence(24, {}, false);
    EXPECT_EQ(Config.File_Names.size(), 10u);
}

TEST_F(Sequence, NumberIsTheLastDigitRunOfAtMostEighteenDigits) {
    struct Case {
        std::vector<std::string> Files;
        std::size_t Expected;
    };
    // 29 zeros and the digit added in the case make a run of 30 digits.
    const std::string thirty(29, '0');
    // In "shot_0042_v2.exr" the last run is the 2 after the v. The next name is therefore
    // shot_0042_v3.exr, and shot_0043_v2.exr is not part of the sequence, which gives 2 files. A
    // name without digits has no successor, so nodigits1.png beside it is not taken.
    const std::vector<Case> cases = {
        {{"frame9.png", "frame10.png", "frame11.png"}, 3}, // the number grows past its digit count
        {{"shot_0042_v2.exr", "shot_0042_v3.exr", "shot_0043_v2.exr"}, 2},
        {{"a" + thirty + "1.png", "a" + thirty + "2.png"}, 1},       // 30 digits: no sequence number
        {{"b999999999999999998.png", "b999999999999999999.png"}, 2}, // 18 digits still count
        {{"nodigits.png", "nodigits1.png"}, 1},
    };
    for (const Case& c : cases) {
        // The files of earlier cases stay in the folder. They do no harm, because the prefixes
        // differ from case to case.
        for (const std::string& file : c.Files)
            Folder.Write(file, Pattern(3));
        Open(c.Files[0]);
        // A minimum of 1 takes the length of the run out of play, so the count shows what the
        // numbering rule alone accepts.
        Parser.Detect_File_Sequence(1, {}, false);
        EXPECT_EQ(Config.File_Names.size(), c.Expected) << c.Files[0];
    }
}

TEST_F(Sequence, SkippedFramesAreBridgedAndListed) {
    // Up to two missing numbers in a row may be bridged. Here number 3 is missing alone, so the
    // search reaches 5.
    Config.Set_File_SequenceFilesSkipFrames(2);
    Make("gap", {1, 2, 4, 5}, 2, ".jpg");
    Open("gap01.jpg");
    Parser.Detect_File_Sequence(1, {}, false);
    // The missing gap03.jpg gets an entry as well, which keeps a name's place in the list in step
    // with its number.
    EXPECT_EQ(Names(), (std::vector<std::string>{"gap01.jpg", "gap02.jpg", "gap03.jpg", "gap04.jpg", "gap05.jpg"}));
    // The missing file counts 0 bytes.
    EXPECT_EQ(Config.File_Sizes[2], 0u);

    // Between 2 and 6 three numbers are missing, one more than allowed. The sequence ends at 2 and
    // no names of missing files are left behind it.
    Make("far", {1, 2, 6}, 2, ".jpg");
    Open("far01.jpg");
    Parser.Detect_File_Sequence(1, {}, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"far01.jpg", "far02.jpg"}));

    // A gap of a million numbers ends the search.
    Config.Set_File_SequenceFilesSkipFrames(0);
    // With no skipping allowed, the absent file 2 ends the search at once, and the distant file
    // must not be found by the growing steps of the search.
    Make("huge", {1, 1000002}, 7, ".jpg");
    Open("huge0000001.jpg");
    Parser.Detect_File_Sequence(1, {}, false);
    EXPECT_EQ(Config.File_Names.size(), 1u);
}

TEST_F(Sequence, ElementaryStreamGetsTheDelayOfItsFirstNumber) {
    std::vector<int> numbers;
    // 100 to 123 are exactly 24 files, the smallest run that the detection below accepts.
    for (int i = 100; i <= 123; ++i)
        numbers.push_back(i);
    Make("img", numbers, 4, ".png");
    // The delay is the first number divided by the frame rate, in milliseconds. At rate 25 this is
    // 100 / 25 s = 4000. With rate 0 the result is 4167, which is 100 frames at 24 per second,
    // 4166.67 rounded.
    for (const double rate : {0.0, 25.0}) {
        SCOPED_TRACE(rate);
        // The Delay of the previous pass has to go first, or a pass that fills nothing could still
        // find a value.
        Parser.Clear_Field_By_Name(StreamKind::Video, 0, "Delay");
        Config.Set_File_Demux_Rate(rate);
        // Set on each pass before the detection. The hundred-file test leaves this member alone
        // and expects no Delay.
        Parser.Value_Origin = 1;
        Open("img0100.png");
        Parser.Detect_File_Sequence(24, {}, false);
        EXPECT_EQ(Config.File_Names.size(), 24u);
        // The number in the first name, 100, becomes the parser's frame number.
        EXPECT_EQ(Parser.Frame_Number, 100u);
        EXPECT_EQ(Get(StreamKind::Video, "Delay"), rate == 0 ? u"4167" : u"4000");
    }
    // Program and transport streams ask for no delay.
    Parser.Clear_Field_By_Name(StreamKind::Video, 0, "Delay");
    // The files and the first two arguments are those of the passes above; the third argument, now
    // true, is what suppresses the delay.
    Open("img0100.png");
    Parser.Detect_File_Sequence(24, {}, true);
    EXPECT_EQ(Get(StreamKind::Video, "Delay"), u"");
}

TEST_F(Sequence, IgnoredSizeAndSourceList) {
    std::vector<int> numbers;
    for (int i = 1; i <= 30; ++i)
        numbers.push_back(i);
    Make("s", numbers, 3, ".exr");
    // Both options are read by the detection, so they have to be set before it runs.
    Config.Set_File_IgnoreSequenceFileSize(true);
    Config.Set_File_Source_List(true);
    Open("s001.exr");
    // A size is stored beforehand to show that the detection removes it, and does not merely
    // refrain from writing one.
    Parser.Fill_Field_By_Name(StreamKind::General, 0, "FileSize", u"7", true);
    Parser.Detect_File_Sequence(24, {}, false);
    EXPECT_EQ(Config.File_Names.size(), 30u);
    // With sizes ignored, the total becomes No_Value in the configuration and in the parser, and
    // not the size of the first file.
    EXPECT_EQ(Config.File_Size, No_Value);
    EXPECT_EQ(Parser.Source_Size, No_Value);
    EXPECT_EQ(Get(StreamKind::General, "FileSize"), u"");
    const vosk::WideString list = Get(StreamKind::General, "Source_List");
    // 19 characters are two names of 8 and the separator of 3.
    EXPECT_EQ(list.substr(0, 19), u"s001.exr / s002.exr");
    EXPECT_EQ(list.find(Wide(Folder.Path.string())), vosk::WideString::npos);
    // The last name is 8 characters long, so finding it 8 from the end shows that no separator or
    // other text follows it.
    EXPECT_EQ(list.find(u"s030.exr"), list.size() - 8);
}

namespace {

// A parser that looks for the sequence when it reads the file header, and adds three files to the sequence on
// disk while it reads the last file but one.
class Growing_Sequence_Parser : public analysis_test::Recording_Parser {
public:
    // Must be set before reading starts, because Read_Element_Payload writes through it without a
    // null test.
    const Scratch_Folder* Folder = nullptr;
    bool Added = false;
    void Read_File_Header() override {
        // The sequence is looked up before the base class accepts the parser, so the 24 names are
        // in the list before the first payload arrives.
        Detect_File_Sequence(24, {}, false);
        Recording_Parser::Read_File_Header();
    }
    void Read_Element_Payload() override {
        Recording_Parser::Read_Element_Payload();
        // The files appear while one more listed file is still to be read, so the reader has not
        // yet come to the end of the sequence. Added keeps a second payload at the same position
        // from writing them again. Numbers 25 to 27 follow the last name without a gap.
        if (!Added && Per_File_Config->File_Names_Pos == 23) {
            Added = true;
            for (int i = 25; i <= 27; ++i)
                Folder->Write(Numbered("g", i, 3, ".bin"), Pattern(10, static_cast<std::uint8_t>(i)));
        }
    }
};

} // namespace

TEST(Sequence_Reader, FilesAddedWhileTheSequenceIsReadAreRead) {
    // Declared first and so destroyed last, which keeps the files on disk until the reader and the
    // analysis are gone.
    Scratch_Folder folder;
    for (int i = 1; i <= 24; ++i)
        folder.Write(Numbered("g", i, 3, ".bin"), Pattern(10, static_cast<std::uint8_t>(i)));
    orbicle::Orbicle_Internal analysis;
    auto* parser = new Growing_Sequence_Parser;
    // The parser needs the folder during the read below, and the pointer to the parser is kept to
    // look at what it recorded afterwards.
    parser->Folder = &folder;
    analysis.Install_Parser(parser);
    analysis.Set_Option(u"File_KeepInfo", u"1");
    analysis.Set_Option(u"File_ParseSpeed", u"1");
    // Just the first name is given. The other 23 come from the detection in the parser's header
    // step, and the last 3 from the files it writes.
    analysis.Config.File_Names.assign(1, folder.Name("g001.bin"));
    orbicle::Reader_File reader;
    reader.Test_Current_Parser(&analysis, folder.Name("g001.bin"));
    EXPECT_TRUE(parser->Added);
    EXPECT_EQ(analysis.Config.File_Names.size(), 27u);
    // 27 files of 10 bytes. A result of 240 would mean that the late files were listed but their
    // bytes never read.
    EXPECT_EQ(parser->All_Bytes().size(), 270u);
}

// The callers that read numbered elementary-stream and transport-stream files as one take 24 files at least:
// song1.aac beside song2.aac, or rec1.ts beside rec2.ts, are files of their own, while a run of 24 is one source.
TEST(Sequence_Callers, FewerThanTwentyFourNumberedFilesAreReadAlone) {
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    struct Case {
        const char* First;
        const char* Second;
        const char* Pattern; // printf form of the numbered name
    };
    // Each pair holds two different streams of the same container kind, so reading them as one
    // source would mix streams that do not belong together.
    const Case cases[] = {
        {"aac-lc-20.aac", "aac-lc-24k-mono.aac", "song%d.aac"},
        {"ts-small-mpeg2-mp2.ts", "ts-small-cbr.ts", "rec%d.ts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pattern);
        const std::vector<std::uint8_t> first =
            trelvox_test::Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/" + c.First);
        const std::vector<std::uint8_t> second =
            trelvox_test::Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/" + c.Second);
        // The numbers are not padded: 1 gives song1.aac and 24 gives song24.aac, so the run also
        // passes from one digit to two.
        const auto name = [&c](int number) {
            char text[32];
            std::snprintf(text, sizeof text, c.Pattern, number);
            return std::string(text);
        };
        {
            // The inner block removes this folder and its analysis before the run of 24 is built.
            Scratch_Folder folder;
            folder.Write(name(1), first);
            folder.Write(name(2), second);
            orbicle::Orbicle_Internal analysis;
            ASSERT_EQ(analysis.Open_File(folder.Name(name(1))), 1u);
            // If the second file had been joined, the size would be the sum of both.
            EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileSize"),
                      vosk::Make_WideString_Int64u(first.size()));
            EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileName_Last"), u"");
            // The second file's stream is not the first one's.
            EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"Errors"), u"");
        }
        // All 24 files are copies of the first one, so the joined size is exactly 24 times its
        // size, and the smallest accepted run is tested.
        Scratch_Folder folder;
        for (int number = 1; number <= 24; ++number)
            folder.Write(name(number), first);
        orbicle::Orbicle_Internal analysis;
        ASSERT_EQ(analysis.Open_File(folder.Name(name(1))), 1u);
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileSize"),
                  vosk::Make_WideString_Int64u(24 * first.size()));
        // FileName_Last carries no extension, so the expected name is cut at its dot: song24.aac
        // gives song24.
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileName_Last").Encode_Utf8(),
                  name(24).substr(0, name(24).find('.')));
    }
}

namespace {

// A minimal PCM WAVE file: 16-bit mono at 48 kHz, a few samples.
std::vector<std::uint8_t> Small_Wave() {
    // Writes a value with its lowest byte first, as RIFF requires. 48000 is 0xBB80 and goes out in
    // 4 bytes as 80 BB 00 00.
    const auto le = [](std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // 96 bytes are 48 samples of 2 bytes, one millisecond at 48 kHz.
    const std::uint32_t data_size = 96;
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows the field itself: 4 bytes of WAVE, 24 of the fmt chunk
    // with its head, 8 of the data chunk's head, and the samples. This gives 132, and the whole
    // file has 140 bytes.
    le(out, 36 + data_size, 4);
    for (const char c : std::string("WAVEfmt "))
        out.push_back(static_cast<std::uint8_t>(c));
    le(out, 16, 4);
    le(out, 1, 2);     // PCM
    le(out, 1, 2);     // channels
    le(out, 48000, 4); // sampling rate
    // 48000 samples of one channel with 2 bytes each. This value and the block alignment below
    // must change together with the channels, the rate or the bit depth.
    le(out, 96000, 4); // bytes per second
    le(out, 2, 2);     // block alignment
    le(out, 16, 2);    // bits per sample
    for (const char c : std::string("data"))
        out.push_back(static_cast<std::uint8_t>(c));
    le(out, data_size, 4);
    // The samples are zeros, that is silence; resize appends them behind the header.
    out.resize(out.size() + data_size, 0);
    return out;
}

} // namespace

TEST_F(Sequence, CompanionSoundFileTurnsTheSequenceIntoItsFolder) {
    // The folders have to exist first, because the scratch folder's Write opens a file but creates
    // no directory.
    std::filesystem::create_directories(Folder.Path / "Take1" / "dpx");
    const std::vector<std::uint8_t> wave = Small_Wave();
    Folder.Write("Take1/Take1.wav", wave);
    // Both sequences lie in the same dpx folder. Take1_ matches the name of the folder above and
    // of the sound file, Take2_ does not.
    Make("Take1/dpx/Take1_", {1, 2}, 4, ".dpx");
    Make("Take1/dpx/Take2_", {1, 2}, 4, ".dpx");
    const std::string root = Folder.Path.string() + "/Take1/";

    struct Case {
        const char* First;
        bool Test_Directory;
        bool Imports;
    };
    // The order matters, because the three cases share one parser. The importing case replaces the
    // General fields and adds an Audio stream, while the other two expect that there is none, so
    // it comes last.
    for (const Case c : {Case{"Take2_0001.dpx", true, false}, Case{"Take1_0001.dpx", false, false},
                         Case{"Take1_0001.dpx", true, true}}) {
        SCOPED_TRACE(c.First);
        Config.Set_File_TestDirectory(c.Test_Directory);
        Open(std::string("Take1/dpx/") + c.First);
        // Without this flag the two files would stay below the minimum of 24 and not become a
        // sequence.
        Config.Set_File_IsReferenced(true);
        Parser.Detect_File_Sequence(24, {}, false);
        ASSERT_EQ(Config.File_Names.size(), 2u);
        // No parser has read the DPX files, so the format is filled in by hand. After the import
        // it must have moved to the Video stream's MuxingMode, while General says Directory.
        Parser.Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DPX", true);
        Parser.Fill_Field_By_Name(StreamKind::General, 0, "FrameRate", u"24", true);
        // Taken before the import so that the expected sum does not depend on what the import does
        // to the parser. The two DPX files have 2 and 3 bytes, so with the 140 bytes of sound the
        // folder counts 145.
        const std::uint64_t size_before = Parser.Source_Size;
        orbicle::Import_Source_Files(Parser);
        if (!c.Imports) {
            EXPECT_EQ(Get(StreamKind::General, "Format"), u"DPX");
            EXPECT_EQ(Parser.Count_Streams(StreamKind::Audio), 0u);
            continue;
        }
        EXPECT_EQ(Get(StreamKind::General, "Format"), u"Directory");
        EXPECT_EQ(Get(StreamKind::General, "CompleteName"), Wide(root));
        EXPECT_EQ(Get(StreamKind::General, "FileSize"), vosk::Make_WideString_Int64u(size_before + wave.size()));
        // The fields about a last file and the frame rate describe the image sequence and not the
        // folder, so they must be gone from General.
        EXPECT_EQ(Get(StreamKind::General, "CompleteName_Last"), u"");
        EXPECT_EQ(Get(StreamKind::General, "FileNameExtension_Last"), u"");
        EXPECT_EQ(Get(StreamKind::General, "FrameRate"), u"");
        ASSERT_EQ(Parser.Count_Streams(StreamKind::Audio), 1u);
        // The sources are given relative to the folder that CompleteName now holds, for the sound
        // as well as for the images.
        EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Audio, 0, "Source"), u"Take1.wav");
        EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Audio, 0, "MuxingMode"), u"Wave");
        EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Audio, 0, "SamplingRate"), u"48000");
        EXPECT_EQ(Get(StreamKind::Video, "Source"), u"dpx/Take1_0001.dpx");
        EXPECT_EQ(Get(StreamKind::Video, "Source_Last"), u"dpx/Take1_0002.dpx");
        EXPECT_EQ(Get(StreamKind::Video, "MuxingMode"), u"DPX");
    }
}

TEST(Sequence_Companion, LayoutIsNameDpxFolderBesideNameWav) {
    struct Case {
        const char16_t* First;
        const char16_t* Directory;
        const char16_t* Companion;
    };
    // The first two rows show that an absolute and a relative path both work. The others each
    // break one condition: the prefix differs from the folder, dpx is in capitals in the folder or
    // in the extension, the underscore is missing, there is no folder above dpx, or there is no
    // name at all. The files named here are not created by the test, so the answer has to come
    // from the path's text.
    const Case cases[] = {
        {u"/r/Take1/dpx/Take1_0001.dpx", u"/r/Take1/", u"/r/Take1/Take1.wav"},
        {u"Take1/dpx/Take1_0001.dpx", u"Take1/", u"Take1/Take1.wav"},
        {u"/r/Take1/dpx/Take2_0001.dpx", u"", nullptr},
        {u"/r/Take1/DPX/Take1_0001.dpx", u"", nullptr},
        {u"/r/Take1/dpx/Take1_0001.DPX", u"", nullptr},
        {u"/r/Take1/dpx/Take10001.dpx", u"", nullptr},
        {u"dpx/Take1_0001.dpx", u"", nullptr},
        {u".dpx", u"", nullptr},
    };
    for (const Case& c : cases) {
        // A previous value is put in so that a mismatch has to clear it and cannot just leave it
        // alone.
        vosk::WideString directory = u"old";
        vosk::WideStringList names;
        orbicle::Find_Sequence_Companion_Files(c.First, directory, names);
        EXPECT_EQ(directory, c.Directory) << vosk::WideString(c.First).Encode_Utf8();
        EXPECT_EQ(names.size(), c.Companion ? 1u : 0u);
        // The count is tested again because a failed EXPECT goes on, and names[0] must not be read
        // from an empty list.
        if (c.Companion && names.size() == 1) {
            EXPECT_EQ(names[0], c.Companion);
        }
    }
}

namespace {

// A finished analysis given as a table: General with file fields and a duration, two Audio streams, an extra
// field.
class Table_Analysis : public orbicle::Nested_Analysis {
public:
    struct Stream {
        StreamKind Kind;
        std::vector<std::pair<std::u16string, std::u16string>> Fields;
    };
    // Streams of all kinds share this list. A position counts streams of one kind in list order,
    // so Audio 1 in the test below is the third entry.
    std::vector<Stream> Streams;

    orbicle::Analysis_Config& Options() override { return Config; }
    std::uint64_t Open_File(const vosk::WideString&) override { return 1; }
    // Always empty, so an import that asked by name would get nothing; the tests pass on the
    // answers by index and by count.
    vosk::WideString Get_Field_By_Name(StreamKind, std::uint64_t, const vosk::WideString&) override { return {}; }
    void Trace_Buffer(const std::uint8_t*, std::uint64_t, orbicle::TraceNode&) override {}
    vosk::WideString Set_Option(const vosk::WideString&, const vosk::WideString&) override { return {}; }
    orbicle::File__Analyze* Result_Parser() override { return nullptr; }
    std::uint32_t Parse_Next_Packet() override { return 0; }
    std::uint64_t Get_Progress() override { return 10000; }
    void Reset_After_Jump() override {}
    // Serves two questions. With No_Value it answers how many streams of the kind there are; with
    // a position it answers how many fields that stream has, and 0 past the last one. For the
    // table below, Audio gives 2 for No_Value, 5 for position 0, 1 for position 1 and 0 for
    // position 2.
    std::uint64_t Get_Stream_Count(StreamKind kind, std::uint64_t position) override {
        std::uint64_t count = 0;
        for (const Stream& stream : Streams) {
            if (stream.Kind != kind) continue;
            if (count == position) return stream.Fields.size();
            ++count;
        }
        return position == No_Value ? count : 0;
    }
    vosk::WideString Get_Field_By_Index(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                        orbicle::InfoColumn info) override {
        std::uint64_t count = 0;
        for (const Stream& stream : Streams) {
            if (stream.Kind != kind) continue;
            // The count goes up in the comparison itself, so streams of the kind that are passed
            // over are counted too.
            if (count++ != position) continue;
            if (index >= stream.Fields.size()) return {};
            // Any column other than Name is answered with the value. A field index past the end
            // has already been answered with an empty text.
            return info == orbicle::InfoColumn::Name ? stream.Fields[index].first : stream.Fields[index].second;
        }
        return {};
    }

private:
    orbicle::Analysis_Config Config;
};

} // namespace

TEST_F(Sequence, FinishedAnalysisReplacesAllButTheOwnFileFields) {
    // These three describe the parser's own file and have to survive the import. The Title after
    // them is there to be replaced.
    Parser.Fill_Field_By_Name(StreamKind::General, 0, "CompleteName", u"own.mpls");
    Parser.Fill_Field_By_Name(StreamKind::General, 0, "FileSize", u"10");
    Parser.Fill_Field_By_Name(StreamKind::General, 0, "File_Modified_Date", u"2020-01-01");
    Parser.Fill_Field_By_Name(StreamKind::General, 0, "Title", u"Own title");
    Parser.Create_Stream(StreamKind::Audio);
    Parser.Fill_Field_By_Name(StreamKind::Audio, 0, "Language", u"fr");
    Parser.Fill_Field_By_Name(StreamKind::Audio, 0, "Title", u"Kept by the field import");

    // Empty values are part of the table on purpose: the two imports below treat them differently.
    // Zeta stands before Alpha so that a sorted result would be noticed.
    Table_Analysis analysis;
    analysis.Streams = {
        {StreamKind::General,
         {{u"CompleteName", u"other.m2ts"},
          {u"FileSize", u"999"},
          {u"File_Modified_Date", u"2024-05-05"},
          {u"Duration", u"5000"},
          {u"OverallBitRate", u"1000000"},
          {u"Title", u""}}},
        {StreamKind::Audio,
         {{u"Format", u"AC-3"}, {u"Language", u"en"}, {u"Title", u""}, {u"Zeta", u"z"}, {u"Alpha", u"a"}}},
        {StreamKind::Audio, {{u"Format", u"DTS"}}},
    };

    // One stream's filled fields only, created streams untouched.
    EXPECT_TRUE(Parser.Import_Stream_Fields_From_Analysis(analysis, StreamKind::Audio, 0, 0));
    // The analysis has an empty Title for this stream. The field import skips empty values, so the
    // old text is still there.
    EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Audio, 0, "Title"), u"Kept by the field import");

    // One General and two Audio streams. This import replaces whole streams, so the Audio Title
    // that survived the field import is empty afterwards and a second Audio stream appears.
    EXPECT_EQ(Parser.Import_Streams_From_Analysis(analysis), 3u);
    EXPECT_EQ(Get(StreamKind::General, "CompleteName"), u"own.mpls");
    EXPECT_EQ(Get(StreamKind::General, "FileSize"), u"10");
    EXPECT_EQ(Get(StreamKind::General, "File_Modified_Date"), u"2020-01-01");
    EXPECT_EQ(Get(StreamKind::General, "Duration"), u"5000");
    EXPECT_EQ(Get(StreamKind::General, "OverallBitRate"), u"1000000");
    EXPECT_EQ(Get(StreamKind::General, "Title"), u""); // emptied by the analysis
    ASSERT_EQ(Parser.Count_Streams(StreamKind::Audio), 2u);
    EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Audio, 0, "Language"), u"en");
    EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Audio, 0, "Title"), u"");
    EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Audio, 1, "Format"), u"DTS");
    // Extra fields arrive in the analysis's order.
    const std::uint64_t rows = orbicle::Global_Config::Instance().Get_Field_Definitions(StreamKind::Audio)->size();
    // Extra fields are numbered after the definition rows, so the first one has the number of
    // definitions as its index.
    EXPECT_EQ(Parser.Get_Field_By_Index(StreamKind::Audio, 0, rows, orbicle::InfoColumn::Name), u"Zeta");
    EXPECT_EQ(Parser.Get_Field_By_Index(StreamKind::Audio, 0, rows + 1, orbicle::InfoColumn::Name), u"Alpha");
}

namespace {

// Hands every call to a library analysis; the field import cannot tell it from another kind of analysis, so it
// reads the name of every row from it.
class Forwarding_Analysis : public orbicle::Nested_Analysis {
public:
    // Keeps a reference and no copy, so the inner analysis must outlive this object. Options is
    // passed on as well, which means that both share one configuration.
    explicit Forwarding_Analysis(orbicle::Nested_Analysis& inner) : Inner(inner) {}
    orbicle::Analysis_Config& Options() override { return Inner.Options(); }
    std::uint64_t Open_File(const vosk::WideString& name) override { return Inner.Open_File(name); }
    vosk::WideString Get_Field_By_Name(StreamKind kind, std::uint64_t position, const vosk::WideString& name) override {
        return Inner.Get_Field_By_Name(kind, position, name);
    }
    void Trace_Buffer(const std::uint8_t* data, std::uint64_t size, orbicle::TraceNode& target) override {
        Inner.Trace_Buffer(data, size, target);
    }
    vosk::WideString Set_Option(const vosk::WideString& key, const vosk::WideString& value) override {
        return Inner.Set_Option(key, value);
    }
    orbicle::File__Analyze* Result_Parser() override { return Inner.Result_Parser(); }
    std::uint32_t Parse_Next_Packet() override { return Inner.Parse_Next_Packet(); }
    std::uint64_t Get_Progress() override { return Inner.Get_Progress(); }
    void Reset_After_Jump() override { Inner.Reset_After_Jump(); }
    std::uint64_t Get_Stream_Count(StreamKind kind, std::uint64_t position) override {
        return Inner.Get_Stream_Count(kind, position);
    }
    vosk::WideString Get_Field_By_Index(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                        orbicle::InfoColumn info) override {
        return Inner.Get_Field_By_Index(kind, position, index, info);
    }

private:
    orbicle::Nested_Analysis& Inner;
};

// Every name and value of every stream, one line each.
std::vector<std::string> All_Fields(const orbicle::File__Analyze& parser) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        // Given a kind alone, Count_Streams counts its streams; given a stream number too, it
        // counts the fields of that stream. Both loops rely on this, and their fixed order lets
        // two results be compared line by line.
        for (std::uint64_t stream = 0; stream < parser.Count_Streams(kind); ++stream)
            for (std::uint64_t field = 0; field < parser.Count_Streams(kind, stream); ++field)
                lines.push_back(
                    std::to_string(k) + ":" + std::to_string(stream) + ":" +
                    parser.Get_Field_By_Index(kind, stream, field, orbicle::InfoColumn::Name).Encode_Utf8() + "=" +
                    parser.Get_Field_By_Index(kind, stream, field).Encode_Utf8());
    }
    return lines;
}

} // namespace

// A library analysis names its definition rows as the definitions do, so the import takes those names from the
// row index: the fields it gives are those of the import that reads every name from the analysis.
TEST(Analysis_Field_Import, RowNamesOfALibraryAnalysisGiveTheSameFields) {
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    for (const char* fixture : {"pal-clean-10.dv", "ac3-51.mp4"}) {
        SCOPED_TRACE(fixture);
        std::unique_ptr<orbicle::Nested_Analysis> analysis = orbicle::Make_Nested_Analysis();
        ASSERT_TRUE(analysis);
        ASSERT_EQ(analysis->Open_File(Wide(std::string(TRELVOX_FIXTURES) + "/" + fixture)), 1u);
        // Wraps the same finished analysis instead of opening the file again, so a difference
        // between the two results can only come from the way the names are obtained.
        Forwarding_Analysis forwarded(*analysis);
        // These two checks make sure that the two imports really take different ways; without them
        // the comparison could pass while testing one way twice.
        EXPECT_TRUE(orbicle::Names_Rows_As_Defined(*analysis));
        EXPECT_FALSE(orbicle::Names_Rows_As_Defined(forwarded));

        // The configurations are declared before the parsers attached to them, so they are
        // destroyed after them.
        orbicle::Analysis_Config by_rows_config, by_names_config;
        orbicle::File__Analyze by_rows, by_names;
        by_rows.Attach_Analysis(&by_rows_config, nullptr);
        by_names.Attach_Analysis(&by_names_config, nullptr);
        // Both parsers start from the same state, including a Title that the import has to empty.
        for (orbicle::File__Analyze* parser : {&by_rows, &by_names}) {
            parser->Create_Stream(StreamKind::General);
            parser->Fill_Field_By_Name(StreamKind::General, 0, "Title", u"Emptied by the import");
        }
        const std::uint64_t streams = by_rows.Import_Streams_From_Analysis(*analysis);
        // General and at least one media stream, so the comparison does not rest on General alone.
        EXPECT_GE(streams, 2u);
        EXPECT_EQ(by_names.Import_Streams_From_Analysis(forwarded), streams);
        // Audio is taken where the file has it and Video otherwise, because the field import needs
        // a stream 0 of the kind.
        const StreamKind kind = analysis->Get_Stream_Count(StreamKind::Audio) ? StreamKind::Audio : StreamKind::Video;
        // The field import runs on top of the stream import, so the comparison below covers the
        // result of both.
        EXPECT_TRUE(by_rows.Import_Stream_Fields_From_Analysis(*analysis, kind, 0, 0));
        EXPECT_TRUE(by_names.Import_Stream_Fields_From_Analysis(forwarded, kind, 0, 0));
        const std::vector<std::string> fields = All_Fields(by_rows);
        EXPECT_EQ(fields, All_Fields(by_names));
        // Two empty lists would be equal as well, so a minimum length shows that something was
        // really compared.
        EXPECT_GT(fields.size(), 100u);
    }
}

} // namespace file_sequence_test
