// The file reader: partial ranges, seeks across a file sequence, missing members, read errors, compressed input
// and the announcement of the source.
#include "Analysis_Test_Support.h"

#include "Base64.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/readers/File_Read_Ahead.h"
#include "core/readers/Reader_File.h"
#include "parsers/archive/File_Unknown.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>

namespace reader_file_test {

using analysis_test::Event_Recorder;
using analysis_test::Global_Event_Scope;
using analysis_test::Pattern;
using analysis_test::Recording_Parser;
using analysis_test::Scratch_Folder;
using orbicle::No_Value;
using orbicle::Orbicle_Internal;
using orbicle::Reader_File;

namespace {

// An analysis with an event recorder and a recording parser installed, fed by a file reader of its own.
struct Fed_Analysis {
    Event_Recorder Recorder;
    Orbicle_Internal Analysis;
    Recording_Parser* Parser = new Recording_Parser;
    Reader_File Reader;

    Fed_Analysis() {
        Analysis.Set_Option(u"File_Event_CallBackFunction", Recorder.Registration());
        Analysis.Install_Parser(Parser);
    }
    void Set_Sequence(const std::vector<vosk::WideString>& names) {
        Analysis.Config.File_Names.clear();
        for (const vosk::WideString& name : names)
            Analysis.Config.File_Names.push_back(name);
    }
    // The parser is released at the end of feeding: keep it for the checks.
    int Run(const vosk::WideString& name) {
        Analysis.Set_Option(u"File_KeepInfo", u"1");
        return Reader.Test_Current_Parser(&Analysis, name);
    }
};

// Reads the whole source and never accepts it, as most parsers on trial do with a file that is not theirs.
class Never_Accepting_Parser : public orbicle::File__Analyze {
public:
    bool Test_File_Header() override { return false; }
};

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
    return std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + to);
}

} // namespace

TEST(Reader_File, PartialRangeReadsOnlyItsBytes) {
    Scratch_Folder folder;
    const std::vector<std::uint8_t> bytes = Pattern(1000);
    const vosk::WideString name = folder.Write("range.bin", bytes);
    Global_Event_Scope global;
    Fed_Analysis fed;
    fed.Analysis.Set_Option(u"File_Partial_Begin", u"100");
    fed.Analysis.Set_Option(u"File_Partial_End", u"200");

    EXPECT_EQ(fed.Run(name), Reader_File::Result_Done);
    EXPECT_EQ(fed.Parser->Source_Size, 100u); // the size announced to the parser
    EXPECT_EQ(fed.Parser->All_Bytes(), Slice(bytes, 100, 200));
    // Reaching the end of the range is not a read error.
    EXPECT_EQ(global.Recorder.Count(orbicle::Event_Code_Log), 0u);
}

// Parts of a file named one after the other (a playlist's byte ranges, apart or out of order) are read so, as though
// the file held them alone: the parser's offsets run on over them, a jump lands in the part that holds its target,
// and a part past the file's end gives only the bytes the file holds.
TEST(Reader_File, PartsAreReadOneAfterTheOther) {
    Scratch_Folder folder;
    const std::vector<std::uint8_t> bytes = Pattern(1000);
    const vosk::WideString name = folder.Write("parts.bin", bytes);
    std::vector<std::uint8_t> expected;
    for (const auto& [from, to] : {std::pair{100, 200}, std::pair{500, 600}, std::pair{50, 80}, std::pair{990, 1000}}) {
        const std::vector<std::uint8_t> part = Slice(bytes, from, to);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    const char16_t* parts = u"100-200,500-600,50-80,990-1200";
    {
        Fed_Analysis fed;
        fed.Analysis.Set_Option(u"File_Partial_Begin", parts);
        EXPECT_EQ(fed.Run(name), Reader_File::Result_Done);
        EXPECT_EQ(fed.Parser->Source_Size, 240u);
        EXPECT_EQ(fed.Parser->All_Bytes(), expected);
    }
    {
        // From the third part (offset 200, byte 50 of the file) back to offset 120: byte 520.
        Fed_Analysis fed;
        fed.Analysis.Set_Option(u"File_Partial_Begin", parts);
        fed.Parser->Jump_When_At = 200;
        fed.Parser->Jump_Target = 120;
        fed.Run(name);
        const auto landed = std::find_if(fed.Parser->Pieces.begin(), fed.Parser->Pieces.end(),
                                         [](const auto& piece) { return piece.Offset == 120; });
        ASSERT_NE(landed, fed.Parser->Pieces.end());
        EXPECT_EQ(landed->Bytes, Slice(bytes, 520, 600));
    }
    {
        Fed_Analysis fed;
        fed.Analysis.Set_Option(u"File_Partial_Begin", u"2000-3000,4000-5000");
        fed.Run(name);
        EXPECT_EQ(fed.Parser->Source_Size, 0u);
        EXPECT_TRUE(fed.Parser->All_Bytes().empty());
    }
}

TEST(Reader_File, PartialOffsetForms) {
    struct Case {
        const char16_t* Text;
        std::uint64_t Default;
        std::uint64_t Expected;
    };
    const Case cases[] = {
        {u"", 0, 0},
        {u"x100", 0, 0},
        {u"250", 0, 250},
        {u"50%", 0, 500},
        {u"12.55%", 0, 126},
        {u"", No_Value, No_Value},
        {u"99999999999999999999999", 0, No_Value},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reader_File::Parse_Partial_Offset(c.Text, 1000, c.Default), c.Expected)
            << vosk::WideString(c.Text).Encode_Utf8();
}

TEST(Reader_File, PartialBeginBeyondSizeIsIgnored) {
    Scratch_Folder folder;
    const std::vector<std::uint8_t> bytes = Pattern(1000);
    const vosk::WideString name = folder.Write("range.bin", bytes);
    Fed_Analysis fed;
    fed.Analysis.Set_Option(u"File_Partial_Begin", u"1001");
    fed.Run(name);
    EXPECT_EQ(fed.Parser->All_Bytes(), bytes);
}

TEST(Reader_File, SeekBackIntoThirdFileOfSequenceOpensItAtTheOffset) {
    Scratch_Folder folder;
    std::vector<vosk::WideString> names;
    std::vector<std::vector<std::uint8_t>> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(Pattern(100, static_cast<std::uint8_t>(i * 31)));
        names.push_back(folder.Write("seq" + std::to_string(i) + ".bin", files.back()));
    }
    Fed_Analysis fed;
    fed.Set_Sequence(names);
    // Once in the fourth file, back to byte 250: byte 50 of the third file.
    fed.Parser->Jump_When_At = 300;
    fed.Parser->Jump_Target = 250;

    EXPECT_EQ(fed.Run(names[0]), Reader_File::Result_Done);
    ASSERT_GE(fed.Parser->Pieces.size(), 6u);
    EXPECT_EQ(fed.Parser->Pieces[3].Offset, 300u);
    EXPECT_EQ(fed.Parser->Pieces[4].Offset, 250u);
    EXPECT_EQ(fed.Parser->Pieces[4].Bytes, Slice(files[2], 50, 100));
    EXPECT_EQ(fed.Parser->Pieces[5].Offset, 300u);
    EXPECT_EQ(fed.Parser->Pieces[5].Bytes, files[3]);
    EXPECT_EQ(fed.Analysis.Config.File_Sizes, (std::vector<std::uint64_t>{100, 100, 100, 100}));
}

TEST(Reader_File, TrialsAfterRejectedOnesReadTheSequenceAgainFromItsStart) {
    // Three files, all kept open between the trials; twenty, of which the last ones are opened again each time.
    for (const std::size_t count : {std::size_t{3}, std::size_t{20}}) {
        SCOPED_TRACE(count);
        Scratch_Folder folder;
        std::vector<vosk::WideString> names;
        std::vector<std::vector<std::uint8_t>> files;
        for (std::size_t i = 0; i < count; ++i) {
            files.push_back(Pattern(100, static_cast<std::uint8_t>(i * 47 + 5)));
            names.push_back(folder.Write("trial" + std::to_string(i) + ".bin", files.back()));
        }
        Fed_Analysis fed;
        fed.Set_Sequence(names);
        fed.Analysis.Set_Option(u"File_KeepInfo", u"1");
        for (int trial = 0; trial < 2; ++trial) {
            fed.Analysis.Install_Parser(new Never_Accepting_Parser);
            EXPECT_EQ(fed.Reader.Test_Current_Parser(&fed.Analysis, names[0]), Reader_File::Result_Not_Accepted);
        }
        // The parser that takes it goes back into the first file from the last one.
        auto* parser = new analysis_test::Recording_Parser;
        parser->Jump_When_At = (count - 1) * 100;
        parser->Jump_Target = 50;
        fed.Analysis.Install_Parser(parser);

        EXPECT_EQ(fed.Reader.Test_Current_Parser(&fed.Analysis, names[0]), Reader_File::Result_Done);
        std::vector<std::uint64_t> offsets;
        std::vector<std::vector<std::uint8_t>> bytes;
        for (std::size_t i = 0; i < count; ++i) {
            offsets.push_back(i * 100);
            bytes.push_back(files[i]);
        }
        offsets.push_back(50);
        bytes.push_back(Slice(files[0], 50, 100));
        for (std::size_t i = 1; i < count; ++i) {
            offsets.push_back(i * 100);
            bytes.push_back(files[i]);
        }
        ASSERT_EQ(parser->Pieces.size(), offsets.size());
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            EXPECT_EQ(parser->Pieces[k].Offset, offsets[k]) << k;
            EXPECT_EQ(parser->Pieces[k].Bytes, bytes[k]) << k;
        }
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Reads the byte after the ones it was given (or the one before them), as a parser with an off-by-one length check
// would.
class Over_Reading_Parser : public orbicle::File__Analyze {
public:
    explicit Over_Reading_Parser(bool before) : Before(before) {}
    bool Test_File_Header() override {
        const volatile std::uint8_t* outside = Before ? Buffer_Data - 1 : Buffer_Data + Buffer_Length;
        Read_Outside = *outside;
        return false;
    }
    bool Before;
    std::uint8_t Read_Outside = 0;
};

// The checked build makes a parser's read outside the bytes it was fed a sanitizer report, though the bytes around
// them lie in the reader's window: the byte after them and the one before, on the first trial of a file and on
// later ones, which take the window the trials before let go.
TEST(Reader_File, ReadOutsideTheBytesFedIsReportedByTheCheckedBuild) {
    Scratch_Folder folder;
    const vosk::WideString name = folder.Write("short.bin", Pattern(1000));
    for (const bool before : {false, true}) {
        for (const int rejected_before : {0, 2}) {
            SCOPED_TRACE(std::to_string(before) + " " + std::to_string(rejected_before));
            EXPECT_DEATH(
                {
                    Fed_Analysis fed;
                    fed.Analysis.Set_Option(u"File_KeepInfo", u"1");
                    for (int trial = 0; trial < rejected_before; ++trial) {
                        fed.Analysis.Install_Parser(new Never_Accepting_Parser);
                        fed.Reader.Test_Current_Parser(&fed.Analysis, name);
                    }
                    fed.Analysis.Install_Parser(new Over_Reading_Parser(before));
                    fed.Reader.Test_Current_Parser(&fed.Analysis, name);
                },
                "use-after-poison");
        }
    }
}
#endif
#endif

TEST(Reader_File, MissingSequenceMemberGivesOneEventAndTheNextIsRead) {
    Scratch_Folder folder;
    const std::vector<std::uint8_t> first = Pattern(100, 1);
    const std::vector<std::uint8_t> third = Pattern(100, 3);
    const std::vector<vosk::WideString> names = {folder.Write("m0.bin", first), folder.Name("m1.bin"),
                                                 folder.Write("m2.bin", third)};
    Fed_Analysis fed;
    fed.Set_Sequence(names);

    EXPECT_EQ(fed.Run(names[0]), Reader_File::Result_Done);
    EXPECT_EQ(fed.Recorder.Count(orbicle::Event_Code_File_Missing), 1u);
    std::vector<std::uint8_t> expected = first;
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(fed.Parser->All_Bytes(), expected);
}

TEST(Reader_File, ProbeJumpBeforeRejectDoesNotAnnounceTheSourceAgain) {
    Scratch_Folder folder;
    const vosk::WideString name = folder.Write("probe.bin", Pattern(1000));
    Fed_Analysis fed;
    fed.Parser->Probe_Jump = 10;
    // As the file reader opens a source: the announcement, then a parser on trial.
    fed.Analysis.Send_File_Start_Event(1000, &name);

    EXPECT_EQ(fed.Reader.Test_Current_Parser(&fed.Analysis, name), Reader_File::Result_Not_Accepted);
    EXPECT_TRUE(fed.Parser->Probed);
    EXPECT_TRUE(fed.Parser->Is_Finished());
    EXPECT_EQ(fed.Recorder.Count(orbicle::Event_Code_File_Start), 1u);
}

TEST(Reader_File, OpenAndParseAnnouncesTheFileFirst) {
    Scratch_Folder folder;
    const vosk::WideString name = folder.Write("plain.xyz", Pattern(777));
    Event_Recorder recorder;
    Orbicle_Internal analysis;
    analysis.Set_Option(u"File_Event_CallBackFunction", recorder.Registration());
    analysis.Reader = std::make_unique<Reader_File>();

    EXPECT_EQ(analysis.Reader->Open_And_Parse(&analysis, name), Reader_File::Result_Done);
    ASSERT_FALSE(recorder.Events.empty());
    const Event_Recorder::Event& start = recorder.Events.front();
    EXPECT_EQ(start.Code, orbicle::Event_Code_File_Start);
    EXPECT_EQ(start.Size, 336u);
    EXPECT_EQ(Event_Recorder::U64(start, 8), 336u);
    EXPECT_EQ(Event_Recorder::U64(start, 16), 0u);
    EXPECT_EQ(Event_Recorder::U64(start, 312), 777u);
    EXPECT_EQ(start.Text_Wide, name);
    EXPECT_EQ(start.Text_Local, name.Encode_Local());
    EXPECT_EQ(recorder.Count(orbicle::Event_Code_File_Start), 1u);
    // The placeholder of unknown formats took it; its streams stay after the parser is released.
    EXPECT_EQ(analysis.Parser, nullptr);
    EXPECT_EQ(analysis.Get_Stream_Count(orbicle::StreamKind::General), 1u);
}

// A nested analysis that is of use only as one parser's format tries no other parser when that one refuses.
TEST(Reader_File, ForcedParserAloneTriesNoOther) {
    Scratch_Folder folder;
    const vosk::WideString name = folder.Write("plain.xml", Pattern(777));
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone);
        Orbicle_Internal analysis;
        analysis.Reader = std::make_unique<Reader_File>();
        analysis.Config.Set_File_ForceParser(u"DcpAm");
        analysis.Config.Forced_Parser_Only = alone;
        EXPECT_EQ(analysis.Reader->Open_And_Parse(&analysis, name),
                  alone ? Reader_File::Result_Not_Accepted : Reader_File::Result_Done);
        EXPECT_EQ(analysis.Get_Stream_Count(orbicle::StreamKind::General), alone ? 0u : 1u);
    }
}

TEST(Reader_File, MissingFileEndsWithUnknownParserAndFailure) {
    Scratch_Folder folder;
    Orbicle_Internal analysis;
    analysis.Reader = std::make_unique<Reader_File>();
    EXPECT_EQ(analysis.Reader->Open_And_Parse(&analysis, folder.Name("absent.dv")), Reader_File::Result_Not_Accepted);
    EXPECT_NE(dynamic_cast<orbicle::File_Unknown*>(analysis.Parser.get()), nullptr);
    EXPECT_EQ(analysis.Get_Stream_Count(orbicle::StreamKind::General), 0u);
}

TEST(Reader_File, SeekSourceAnswersTheParserSeekCode) {
    Fed_Analysis fed;
    fed.Parser->Seek_Answer = 2;
    EXPECT_EQ(fed.Reader.Seek_Source(&fed.Analysis, 0, 5, 7), 2u);
    EXPECT_EQ(fed.Parser->Seek_Value, 5u);
    EXPECT_EQ(fed.Reader.Seek_Source(nullptr, 0, 5, 7), 0u);
}

namespace {

// A recording parser that does something to its file once it is fed the bytes at an offset, as another program
// would while the file is read.
class File_Changing_Parser : public analysis_test::Recording_Parser {
public:
    std::uint64_t Change_At = No_Value;
    std::function<void()> Change;
    void Read_Element_Payload() override {
        const std::uint64_t end = Source_Offset + Buffer_Cursor + Element_Data_Size;
        Recording_Parser::Read_Element_Payload();
        if (Change && end > Change_At) {
            const std::function<void()> change = std::move(Change);
            Change = nullptr;
            change(); // may set the next change
        }
    }
};

struct Changed_File_Analysis {
    Event_Recorder Recorder;
    Orbicle_Internal Analysis;
    File_Changing_Parser* Parser = new File_Changing_Parser;
    Reader_File Reader;
    Changed_File_Analysis() {
        Analysis.Set_Option(u"File_Event_CallBackFunction", Recorder.Registration());
        Analysis.Set_Option(u"File_KeepInfo", u"1");
        Analysis.Install_Parser(Parser);
    }
};

} // namespace

// Another thread shortens the file while the reader looks at it through a map: the parser gets the bytes that are
// left, the read error ends the analysis, and nothing faults.
TEST(Reader_File, FileShortenedWhileReadEndsWithTheBytesLeft) {
    Scratch_Folder folder;
    const std::vector<std::uint8_t> bytes = Pattern(1000000);
    const vosk::WideString name = folder.Write("shortened.bin", bytes);
    const std::string path = (folder.Path / "shortened.bin").string();
    constexpr std::size_t kept = 400000; // beyond the buffer being parsed when the file is shortened
    Global_Event_Scope global;
    Changed_File_Analysis run;
    run.Parser->Change_At = 131072;
    run.Parser->Change = [&path] { std::thread([&path] { ASSERT_EQ(::truncate(path.c_str(), kept), 0); }).join(); };

    EXPECT_EQ(run.Reader.Test_Current_Parser(&run.Analysis, name), Reader_File::Result_Done);
    EXPECT_EQ(run.Parser->Change, nullptr);
    EXPECT_EQ(run.Parser->All_Bytes(), Slice(bytes, 0, kept));
    ASSERT_EQ(global.Recorder.Count(orbicle::Event_Code_Log), 1u);
    EXPECT_EQ(global.Recorder.Find(orbicle::Event_Code_Log)->Text_Wide, u"File read error");
}

// A file that grows while it is read at full parse speed: the reader waits, reads the new bytes and gives up
// waiting once the delay (set to nothing by the parser once it has them) has passed.
TEST(Reader_File, GrowingFileIsReadToItsNewEnd) {
    Scratch_Folder folder;
    std::vector<std::uint8_t> bytes = Pattern(300000);
    const vosk::WideString name = folder.Write("growing.bin", Slice(bytes, 0, 200000));
    const std::string path = (folder.Path / "growing.bin").string();
    Changed_File_Analysis run;
    run.Analysis.Config.File_Names.push_back(name);
    run.Analysis.Set_Option(u"File_ParseSpeed", u"1");
    run.Analysis.Set_Option(u"File_GrowingFile_Delay", u"5");
    run.Parser->Change_At = 65536;
    run.Parser->Change = [&] {
        std::ofstream(path, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(bytes.data()) + 200000, 100000);
        // Once the new bytes come, the wait at the new end (before its last bytes are fed) gives up at once.
        run.Parser->Change_At = 200000;
        run.Parser->Change = [&run] { run.Analysis.Set_Option(u"File_GrowingFile_Delay", u"0"); };
    };

    EXPECT_EQ(run.Reader.Test_Current_Parser(&run.Analysis, name), Reader_File::Result_Done);
    EXPECT_EQ(run.Parser->All_Bytes(), bytes);
    std::vector<std::uint32_t> waits;
    for (const Event_Recorder::Event& event : run.Recorder.Events)
        if (event.Code == orbicle::Event_Code_Growing_Wait_Begin)
            waits.push_back(0);
        else if (event.Code == orbicle::Event_Code_Growing_Wait_End)
            waits.push_back(1 + event.Bytes[328]); // 2 when the wait ran out
    EXPECT_EQ(waits, (std::vector<std::uint32_t>{0, 1, 0, 2}));
}

// The trials after a rejected one take the size its check found at the end; a file that grew since is still read to
// its new end by the parser that takes it.
TEST(Reader_File, FileGrownAfterARejectedTrialIsReadToItsNewEnd) {
    Scratch_Folder folder;
    const std::vector<std::uint8_t> bytes = Pattern(201000);
    const vosk::WideString name = folder.Write("grown.bin", Slice(bytes, 0, 1000));
    const std::string path = (folder.Path / "grown.bin").string();
    Changed_File_Analysis run;
    run.Analysis.Config.File_Names.push_back(name);
    run.Analysis.Set_Option(u"File_ParseSpeed", u"1");
    run.Analysis.Set_Option(u"File_GrowingFile_Delay", u"5");
    run.Analysis.Install_Parser(new Never_Accepting_Parser);
    EXPECT_EQ(run.Reader.Test_Current_Parser(&run.Analysis, name), Reader_File::Result_Not_Accepted);

    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()) + 1000, 200000);
    auto* parser = new File_Changing_Parser;
    // Once it has the first new bytes, the wait at the new end (read in several buffers) gives up at once.
    parser->Change_At = 1000;
    parser->Change = [&run] { run.Analysis.Set_Option(u"File_GrowingFile_Delay", u"0"); };
    run.Analysis.Install_Parser(parser);
    EXPECT_EQ(run.Reader.Test_Current_Parser(&run.Analysis, name), Reader_File::Result_Done);
    EXPECT_EQ(parser->All_Bytes(), bytes);
}

namespace {

// The SIGINT handler of the command for the life of the object: the run is asked to stop, as a Ctrl+C does.
struct Interrupt_Handler_Scope {
    struct sigaction Previous {};
    Interrupt_Handler_Scope() {
        struct sigaction action {};
        action.sa_handler = [](int) { orbicle::Analysis_Config::Request_Interruption(); };
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &Previous);
    }
    ~Interrupt_Handler_Scope() {
        sigaction(SIGINT, &Previous, nullptr);
        orbicle::Analysis_Config::Clear_Interruption();
    }
};

} // namespace

// Ctrl+C in the middle of a long read at full parse speed: the run stops after the buffer being parsed, with every
// byte fed before it once and in order, and the analysis finished with what it has.
TEST(Reader_File, InterruptionStopsAfterTheBufferBeingParsed) {
    Scratch_Folder folder;
    const std::vector<std::uint8_t> bytes = Pattern(16 * 0x100000);
    const vosk::WideString name = folder.Write("interrupted.bin", bytes);
    const Interrupt_Handler_Scope handler;
    Changed_File_Analysis run;
    run.Analysis.Set_Option(u"File_ParseSpeed", u"1");
    run.Parser->Change_At = 4 * 0x100000;
    run.Parser->Change = [] { ASSERT_EQ(::kill(::getpid(), SIGINT), 0); };
    EXPECT_EQ(run.Reader.Test_Current_Parser(&run.Analysis, name), Reader_File::Result_Done);
    EXPECT_EQ(run.Parser->Change, nullptr);
    std::uint64_t end = 0;
    for (const auto& piece : run.Parser->Pieces) {
        ASSERT_EQ(piece.Offset, end);
        end += piece.Bytes.size();
    }
    EXPECT_GT(end, run.Parser->Change_At);
    // The buffer being parsed, and no other: past the first mebibytes it comes from the read-ahead, a buffer of it.
    EXPECT_LE(end, run.Parser->Change_At + orbicle::File_Read_Ahead::Slot_Bytes);
    EXPECT_EQ(run.Parser->All_Bytes(), Slice(bytes, 0, static_cast<std::size_t>(end)));
    EXPECT_TRUE(run.Analysis.Parser->Is_Finished());
}

namespace {

// The amount read in order before the read-ahead starts, for the life of the object.
struct Read_Ahead_After_Scope {
    explicit Read_Ahead_After_Scope(std::uint64_t bytes) { Reader_File::Set_Read_Ahead_After(bytes); }
    ~Read_Ahead_After_Scope() { Reader_File::Set_Read_Ahead_After(Reader_File::Read_Ahead_After_Default); }
};

// Bytes that differ from those a multiple of 256 (a buffer, a read) before or after them.
std::vector<std::uint8_t> Varied_Bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 ^ (i >> 8) * 13 ^ (i >> 16) * 29);
    return bytes;
}

// Elements of one size, as a container's frames: the parser waits for each whole one, holding what it has of it at
// the end of a buffer, and records it with its offset. It notes whether the reader it watches read ahead.
class Framed_Parser : public analysis_test::Recording_Parser {
public:
    std::uint64_t Frame_Size = 1;
    const Reader_File* Watched = nullptr;
    bool Read_Ahead_Seen = false;
    // Jumps asked in turn, each when the first element at or after its offset is read: (offset, target).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Jumps;
    std::size_t Jumps_Asked = 0;
    bool Test_Element_Header() override { return Buffer_Length > Buffer_Cursor; }
    void Read_Element_Header() override {
        Element_Read_Offset = 0;
        Set_Header_Code(0);
        Set_Header_Size(Frame_Size);
    }
    void Read_Element_Payload() override {
        if (Watched && Watched->Read_Ahead) Read_Ahead_Seen = true;
        Recording_Parser::Read_Element_Payload();
        if (Jumps_Asked < Jumps.size() && Pieces.back().Offset >= Jumps[Jumps_Asked].first)
            Jump_To_Offset(Jumps[Jumps_Asked++].second);
    }
};

} // namespace

// Read ahead from the start at full parse speed, a file reaches the parser whole and in order, each element with the
// bytes of the file at its offset: elements of a DV frame, longer than a buffer read ahead, or small, and jumps past
// the buffers read ahead, among them and back.
TEST(Reader_File, ReadAheadFeedsEachByteAtItsOffsetAcrossBuffersAndJumps) {
    struct Case {
        const char* Name;
        std::uint64_t Frame;
        std::uint64_t Jump_At;
        std::uint64_t Jump_To;
    };
    constexpr std::uint64_t MiB = 0x100000;
    const Case cases[] = {
        {"frames of a DV frame", 144000, No_Value, No_Value},
        {"frames longer than a buffer read ahead", 300000, No_Value, No_Value},
        {"small frames", 1000, No_Value, No_Value},
        {"a jump past the buffers read ahead", 4096, 2 * MiB, 9 * MiB},
        {"a jump among the buffers read ahead", 4096, 2 * MiB, 2 * MiB + 598016},
        {"a jump back", 4096, 6 * MiB, 1 * MiB},
    };
    const Read_Ahead_After_Scope after(0);
    Scratch_Folder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A whole number of elements from the start and from the jump's target.
        const std::size_t size = static_cast<std::size_t>((12 * MiB + c.Frame - 1) / c.Frame * c.Frame);
        const std::vector<std::uint8_t> bytes = Varied_Bytes(size);
        const vosk::WideString name = folder.Write("ahead.bin", bytes);
        Fed_Analysis fed;
        auto* parser = new Framed_Parser;
        parser->Frame_Size = c.Frame;
        parser->Watched = &fed.Reader;
        parser->Jump_When_At = c.Jump_At;
        parser->Jump_Target = c.Jump_To;
        fed.Analysis.Install_Parser(parser);
        fed.Analysis.Set_Option(u"File_ParseSpeed", u"1");
        ASSERT_EQ(fed.Run(name), Reader_File::Result_Done);

        EXPECT_TRUE(parser->Read_Ahead_Seen);
        ASSERT_FALSE(parser->Pieces.empty());
        std::uint64_t expected = 0;
        bool jumped = c.Jump_At == No_Value;
        for (const auto& piece : parser->Pieces) {
            if (!jumped && piece.Offset != expected) {
                jumped = true;
                expected = c.Jump_To;
            }
            ASSERT_EQ(piece.Offset, expected);
            ASSERT_EQ(piece.Bytes.size(), c.Frame);
            ASSERT_TRUE(std::equal(piece.Bytes.begin(), piece.Bytes.end(), bytes.begin() + piece.Offset));
            expected += c.Frame;
        }
        EXPECT_TRUE(jumped);
        EXPECT_EQ(expected, size);
    }
}

// The process-wide parse speed for the life of the object: a parser takes it into its analysis when it begins, after
// the file is opened. The process-wide defaults are loaded first: the first analysis of the process loads them, and
// would set the speed back.
struct Global_Parse_Speed_Scope {
    float Previous = 0;
    explicit Global_Parse_Speed_Scope(float speed) {
        orbicle::Global_Config& global = orbicle::Global_Config::Instance();
        global.Reset_To_Defaults(false);
        Previous = global.Get_ParseSpeed();
        global.Set_ParseSpeed(speed);
    }
    ~Global_Parse_Speed_Scope() { orbicle::Global_Config::Instance().Set_ParseSpeed(Previous); }
};

// Random rounds of the above: a frame size, a file of a whole number of frames and a few jumps to frame starts, ahead
// and back; every element is the file's at its offset, and the elements follow each other but for the jumps. The
// full parse speed comes from the process-wide options, as the parser begins.
TEST(Reader_File, ReadAheadFeedsEachByteAtItsOffsetAcrossRandomJumps) {
    const Read_Ahead_After_Scope after(0);
    const Global_Parse_Speed_Scope speed(1.0f);
    Scratch_Folder folder;
    std::mt19937_64 random(20261230);
    const std::vector<std::uint8_t> bytes = Varied_Bytes(10 * 0x100000);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t frame = std::uniform_int_distribution<std::uint64_t>(1, 400000)(random);
        const std::uint64_t frames = bytes.size() / frame;
        const std::size_t size = static_cast<std::size_t>(frames * frame);
        const vosk::WideString name =
            folder.Write("random.bin", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + size));
        Fed_Analysis fed;
        auto* parser = new Framed_Parser;
        parser->Frame_Size = frame;
        parser->Watched = &fed.Reader;
        std::uniform_int_distribution<std::uint64_t> any_frame(0, frames - 1);
        const int jumps = std::uniform_int_distribution<int>(0, 3)(random);
        for (int jump = 0; jump < jumps; ++jump)
            parser->Jumps.emplace_back(any_frame(random) * frame, any_frame(random) * frame);
        fed.Analysis.Install_Parser(parser);
        ASSERT_EQ(fed.Run(name), Reader_File::Result_Done);

        EXPECT_TRUE(parser->Read_Ahead_Seen);
        ASSERT_FALSE(parser->Pieces.empty());
        EXPECT_EQ(parser->Pieces.front().Offset, 0u);
        std::size_t jumped = 0;
        for (std::size_t i = 0; i < parser->Pieces.size(); ++i) {
            const auto& piece = parser->Pieces[i];
            ASSERT_EQ(piece.Bytes.size(), frame);
            ASSERT_TRUE(std::equal(piece.Bytes.begin(), piece.Bytes.end(), bytes.begin() + piece.Offset));
            if (i == 0 || piece.Offset == parser->Pieces[i - 1].Offset + frame) continue;
            // Where the elements do not follow each other, a jump asked was taken (one to the next element's place
            // changes nothing).
            ASSERT_LT(jumped, parser->Jumps_Asked);
            while (jumped + 1 < parser->Jumps_Asked && parser->Jumps[jumped].second != piece.Offset)
                ++jumped;
            EXPECT_EQ(piece.Offset, parser->Jumps[jumped].second);
            ++jumped;
        }
        EXPECT_EQ(parser->Pieces.back().Offset + frame, size);
    }
}

// A sequence read ahead: each file of it is read ahead in turn, and a jump back from the last file into the first
// opens it again; every element, also those across two files, holds the sequence's bytes at its offset.
TEST(Reader_File, ReadAheadOfASequenceFollowsItsFilesAndAJumpBack) {
    const Read_Ahead_After_Scope after(0);
    Scratch_Folder folder;
    constexpr std::size_t file_size = 5 * 0x100000;
    const std::vector<std::uint8_t> bytes = Varied_Bytes(3 * file_size);
    std::vector<vosk::WideString> names;
    for (std::size_t i = 0; i < 3; ++i)
        names.push_back(
            folder.Write("seq" + std::to_string(i) + ".bin", Slice(bytes, i * file_size, (i + 1) * file_size)));
    Fed_Analysis fed;
    fed.Set_Sequence(names);
    auto* parser = new Framed_Parser;
    parser->Frame_Size = 144000;
    parser->Watched = &fed.Reader;
    parser->Jumps = {{2 * file_size + 1000000, 3 * 144000}};
    fed.Analysis.Install_Parser(parser);
    fed.Analysis.Set_Option(u"File_ParseSpeed", u"1");
    ASSERT_EQ(fed.Run(names[0]), Reader_File::Result_Done);

    EXPECT_TRUE(parser->Read_Ahead_Seen);
    std::uint64_t expected = 0;
    bool jumped = false;
    for (const auto& piece : parser->Pieces) {
        if (!jumped && piece.Offset != expected) {
            jumped = true;
            expected = 3 * 144000;
        }
        ASSERT_EQ(piece.Offset, expected);
        ASSERT_LE(piece.Offset + piece.Bytes.size(), bytes.size());
        ASSERT_TRUE(std::equal(piece.Bytes.begin(), piece.Bytes.end(), bytes.begin() + piece.Offset));
        expected += piece.Bytes.size();
    }
    EXPECT_TRUE(jumped);
    EXPECT_EQ(expected, bytes.size()); // the last element, cut short by the end, with the bytes there are
}

// Bytes lent to the parser stay where they were fed while the buffers that follow them in memory are taken; where
// they could not (the ring's start, a jump), the read-ahead answers nothing and gives no buffer back, so that the
// parser copies them from where they are; asked again without them, it carries them as it always does.
TEST(File_Read_Ahead, BytesLentStayWhereTheyWereFedOrNothingIsGivenBack) {
    using orbicle::File_Read_Ahead;
    constexpr std::size_t slot = File_Read_Ahead::Slot_Bytes;
    constexpr std::size_t lent = 1000;
    Scratch_Folder folder;
    const std::vector<std::uint8_t> bytes = Varied_Bytes((File_Read_Ahead::Slot_Count + 2) * slot);
    folder.Write("ring.bin", bytes);
    const int descriptor = ::open((folder.Path / "ring.bin").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    const std::unique_ptr<File_Read_Ahead> ahead = File_Read_Ahead::Start(descriptor, 0, bytes.size());
    ASSERT_TRUE(ahead);
    const auto holds_file_bytes = [&](const std::uint8_t* at, std::size_t count, std::uint64_t position) {
        return std::equal(at, at + count, bytes.begin() + static_cast<std::ptrdiff_t>(position));
    };

    File_Read_Ahead::View view = ahead->Take(0, slot, nullptr, 0);
    ASSERT_EQ(view.Count, slot);
    std::uint64_t position = slot;
    for (std::size_t k = 1; k < File_Read_Ahead::Slot_Count; ++k, position += slot) {
        SCOPED_TRACE(k);
        const std::uint8_t* const previous_end = view.Bytes + view.Count;
        view = ahead->Take(position, slot, previous_end, lent, lent);
        ASSERT_FALSE(view.Lent_Would_Move);
        ASSERT_EQ(view.Bytes, previous_end); // the next buffer in memory: the lent bytes are just before it
        ASSERT_GE(view.Before, lent);
        ASSERT_TRUE(holds_file_bytes(view.Bytes - lent, lent + view.Count, position - lent));
    }

    // The ring starts again, and a jump: nothing answered, the lent bytes untouched while the threads read on.
    const std::uint8_t* const previous_end = view.Bytes + view.Count;
    for (const std::uint64_t asked : {position, position + slot}) {
        const File_Read_Ahead::View refused = ahead->Take(asked, slot, previous_end, lent, lent);
        EXPECT_TRUE(refused.Lent_Would_Move);
        EXPECT_EQ(refused.Count, 0u);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(holds_file_bytes(previous_end - lent, lent, position - lent));

    view = ahead->Take(position, slot, previous_end, lent);
    ASSERT_FALSE(view.Lent_Would_Move);
    ASSERT_EQ(view.Count, slot);
    ASSERT_GE(view.Before, lent);
    EXPECT_TRUE(holds_file_bytes(view.Bytes - lent, lent + view.Count, position - lent));
}

// A reader that has caught up with the threads, every buffer answered and none given back, asks for the next read:
// it is waited for, not taken for a jump that drops the ring and the bytes the parser holds. Where the ring starts
// again, the held bytes are copied before the answer; bytes lent cannot stay there, and nothing is given back.
TEST(File_Read_Ahead, ReaderThatCaughtUpWithTheThreadsGetsTheNextReadWithItsHeldBytes) {
    using orbicle::File_Read_Ahead;
    constexpr std::size_t slot = File_Read_Ahead::Slot_Bytes;
    constexpr std::size_t ring = File_Read_Ahead::Slot_Count * slot;
    constexpr std::size_t held = 1000;
    Scratch_Folder folder;
    const std::vector<std::uint8_t> bytes = Varied_Bytes(ring + 2 * slot);
    folder.Write("caught-up.bin", bytes);
    const int descriptor = ::open((folder.Path / "caught-up.bin").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    const std::unique_ptr<File_Read_Ahead> ahead = File_Read_Ahead::Start(descriptor, 0, bytes.size());
    ASSERT_TRUE(ahead);

    // Asked again from the start until every buffer of the ring is read and answered (the threads cannot read on).
    File_Read_Ahead::View view;
    do {
        view = ahead->Take(0, ring, nullptr, 0);
        ASSERT_NE(view.Count, 0u);
    } while (view.Count < ring);
    const std::uint8_t* const previous_end = view.Bytes + view.Count;

    const File_Read_Ahead::View refused = ahead->Take(ring, slot, previous_end, held, held);
    EXPECT_TRUE(refused.Lent_Would_Move);
    EXPECT_EQ(refused.Count, 0u);

    view = ahead->Take(ring, slot, previous_end, held);
    ASSERT_FALSE(view.Lent_Would_Move);
    ASSERT_EQ(view.Count, slot);
    ASSERT_GE(view.Before, held);
    EXPECT_TRUE(std::equal(view.Bytes - held, view.Bytes + view.Count, bytes.begin() + (ring - held)));
}

// A file that grows while it is read ahead: the read-ahead ends at the size the file had when it began, and the
// reader then waits for the new bytes and reads them, each once, as without the read-ahead.
TEST(Reader_File, FileGrowingWhileReadAheadIsReadToItsNewEnd) {
    const Read_Ahead_After_Scope after(0);
    Scratch_Folder folder;
    constexpr std::size_t first = 6 * 0x100000;
    const std::vector<std::uint8_t> bytes = Varied_Bytes(first + 2 * 0x100000);
    const vosk::WideString name = folder.Write("growing.bin", Slice(bytes, 0, first));
    const std::string path = (folder.Path / "growing.bin").string();
    Changed_File_Analysis run;
    run.Analysis.Config.File_Names.push_back(name);
    run.Analysis.Set_Option(u"File_ParseSpeed", u"1");
    run.Analysis.Set_Option(u"File_GrowingFile_Delay", u"5");
    run.Parser->Change_At = 3 * 0x100000;
    run.Parser->Change = [&] {
        std::ofstream(path, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(bytes.data()) + first,
                   static_cast<std::streamsize>(bytes.size() - first));
        // Once the new bytes come, the wait at the new end gives up at once.
        run.Parser->Change_At = first;
        run.Parser->Change = [&run] { run.Analysis.Set_Option(u"File_GrowingFile_Delay", u"0"); };
    };

    EXPECT_EQ(run.Reader.Test_Current_Parser(&run.Analysis, name), Reader_File::Result_Done);
    EXPECT_EQ(run.Parser->All_Bytes(), bytes);
}

// A file shortened while it is read ahead: the parser gets the bytes that are left, once each, and the read error
// ends the analysis, as without the read-ahead.
TEST(Reader_File, FileShortenedWhileReadAheadEndsWithTheBytesLeft) {
    const Read_Ahead_After_Scope after(0);
    Scratch_Folder folder;
    const std::vector<std::uint8_t> bytes = Varied_Bytes(16 * 0x100000);
    const vosk::WideString name = folder.Write("shortened.bin", bytes);
    const std::string path = (folder.Path / "shortened.bin").string();
    constexpr std::size_t kept = 8 * 0x100000; // beyond the buffers read ahead when the file is shortened
    Global_Event_Scope global;
    Changed_File_Analysis run;
    run.Analysis.Set_Option(u"File_ParseSpeed", u"1");
    run.Parser->Change_At = 2 * 0x100000;
    run.Parser->Change = [&path] { ASSERT_EQ(::truncate(path.c_str(), kept), 0); };

    EXPECT_EQ(run.Reader.Test_Current_Parser(&run.Analysis, name), Reader_File::Result_Done);
    EXPECT_EQ(run.Parser->Change, nullptr);
    EXPECT_EQ(run.Parser->All_Bytes(), Slice(bytes, 0, kept));
    ASSERT_EQ(global.Recorder.Count(orbicle::Event_Code_Log), 1u);
    EXPECT_EQ(global.Recorder.Find(orbicle::Event_Code_Log)->Text_Wide, u"File read error");
}

namespace {

// Restores the process-wide "input_compressed" setting.
struct Input_Compressed_Scope {
    explicit Input_Compressed_Scope(const char16_t* value) {
        // The first reset of the configuration would drop a setting made before it.
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        orbicle::Global_Config::Instance().Set_Option(u"input_compressed", value);
    }
    ~Input_Compressed_Scope() { orbicle::Global_Config::Instance().Set_Option(u"input_compressed", u""); }
};

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_SPEED);
    out.resize(size);
    return out;
}

// A zlib stream of count zero bytes, made a mebibyte at a time.
std::vector<std::uint8_t> Deflate_Zeros(std::uint64_t count) {
    static const std::vector<std::uint8_t> chunk(1u << 20, 0);
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE);
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[1 << 16];
    while (true) {
        const std::uint64_t piece = std::min<std::uint64_t>(count, chunk.size());
        count -= piece;
        stream.next_in = const_cast<Bytef*>(chunk.data());
        stream.avail_in = static_cast<uInt>(piece);
        const int flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH && result == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    return out;
}

} // namespace

TEST(Reader_File, CompressedInputIsInflatedWhole) {
    Scratch_Folder folder;
    const std::vector<std::uint8_t> plain = Pattern(20000);
    const vosk::WideString name = folder.Write("packed.z", Deflate(plain));
    Input_Compressed_Scope zlib(u"zlib");
    Fed_Analysis fed;
    EXPECT_EQ(fed.Run(name), Reader_File::Result_Done);
    EXPECT_EQ(fed.Parser->All_Bytes(), plain);
}

TEST(Reader_File, CompressedInputBeyondTheCeilingFeedsNothing) {
    // One byte more than the 64 MiB ceiling.
    const std::vector<std::uint8_t> packed = Deflate_Zeros((64u << 20) + 1);
    Input_Compressed_Scope zlib(u"zlib");
    Orbicle_Internal analysis;
    auto* parser = new Recording_Parser;
    analysis.Install_Parser(parser);
    analysis.Start_Buffer_Feed(packed.size(), u"bomb");
    const std::uint32_t status = analysis.Feed_Buffer(packed.data(), packed.size());
    EXPECT_TRUE(status & orbicle::File__Analyze::Status_Finished);
    EXPECT_TRUE(parser->Pieces.empty());
}

TEST(Reader_File, CompressedInputInSeveralBuffersFinishesWithoutData) {
    const std::vector<std::uint8_t> packed = Deflate(Pattern(5000));
    Input_Compressed_Scope zlib(u"zlib");
    Orbicle_Internal analysis;
    auto* parser = new Recording_Parser;
    analysis.Install_Parser(parser);
    analysis.Start_Buffer_Feed(packed.size(), u"split");
    const std::uint32_t status = analysis.Feed_Buffer(packed.data(), packed.size() / 2);
    EXPECT_TRUE(status & orbicle::File__Analyze::Status_Finished);
    EXPECT_TRUE(parser->Pieces.empty());
}

TEST(Reader_File, Base64ThenZlibInput) {
    const std::vector<std::uint8_t> plain = Pattern(3000);
    const std::vector<std::uint8_t> packed = Deflate(plain);
    const std::string text = vosk::Encode_Base64(std::string(packed.begin(), packed.end()));
    Input_Compressed_Scope both(u"zlib+base64");
    Orbicle_Internal analysis;
    auto* parser = new Recording_Parser;
    analysis.Install_Parser(parser);
    analysis.Set_Option(u"File_KeepInfo", u"1");
    analysis.Start_Buffer_Feed(text.size(), u"text");
    analysis.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    analysis.Finish_Buffer_Feed();
    EXPECT_EQ(parser->All_Bytes(), plain);
}

} // namespace reader_file_test
