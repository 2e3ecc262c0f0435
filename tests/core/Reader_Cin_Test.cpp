#include "core/readers/Reader_Cin_Thread.h"

#include "Analysis_Test_Support.h"

#include "config/Global_Config.h"
#include "core/AnalysisList.h"
#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace reader_cin_test {

using orbicle::AnalysisList;
using orbicle::InfoColumn;
using orbicle::Reader_Cin_Thread;
using orbicle::StreamKind;
using vosk::WideString;

namespace {

std::string Fixture(const std::string& name) {
    return trelvox_test::Read_File_Bytes(std::string(TRELVOX_FIXTURES) + "/" + name);
}

WideString W(const std::string& text) {
    WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// A pipe whose writing end a thread of the test feeds. SIGPIPE is blocked in that thread, so a reader that stops
// early makes its writes fail instead of ending the test process.
class Pipe_Writer {
public:
    Pipe_Writer() {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        Read_End = ends[0];
        Write_End = ends[1];
    }
    // The reading end goes first, so that a writer still blocked in the pipe gives up.
    ~Pipe_Writer() {
        Close_Read();
        Join();
        Close_Write();
    }
    // Writes the bytes in pieces of the given size, then closes the pipe unless keep_open; runs after_write (in
    // the writing thread) once every byte has gone into the pipe.
    void Start(std::string bytes, std::size_t piece, bool keep_open, std::function<void()> after_write = {}) {
        Writer = std::thread([this, bytes = std::move(bytes), piece, keep_open, after_write] {
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t count = write(Write_End, bytes.data() + done, std::min(piece, bytes.size() - done));
                if (count <= 0) break;
                done += static_cast<std::size_t>(count);
            }
            Written = true;
            if (after_write) after_write();
            if (!keep_open) Close_Write();
        });
    }
    void Join() {
        if (Writer.joinable()) Writer.join();
    }
    void Close_Write() {
        const int end = Write_End.exchange(-1);
        if (end >= 0) close(end);
    }
    void Close_Read() {
        if (Read_End >= 0) close(Read_End);
        Read_End = -1;
    }
    // Every byte was written and none waits in the pipe: the reader holds them all.
    bool All_Taken() const {
        int waiting = 0;
        return Written && Read_End >= 0 && ioctl(Read_End, FIONREAD, &waiting) == 0 && waiting == 0;
    }
    int Read_End = -1;
    std::atomic<bool> Written{false};

private:
    std::atomic<int> Write_End{-1};
    std::thread Writer;
};

// Standard input (descriptor 0) taken from a pipe for the life of the object.
class Stdin_From_Pipe {
public:
    Stdin_From_Pipe() {
        Saved = dup(STDIN_FILENO);
        dup2(Pipe.Read_End, STDIN_FILENO);
    }
    ~Stdin_From_Pipe() {
        dup2(Saved, STDIN_FILENO);
        close(Saved);
    }
    Pipe_Writer Pipe;

private:
    int Saved = -1;
};

// Every block a reader hands over, in order.
struct Fed_Blocks {
    std::vector<std::string> Blocks;
    std::uint32_t Status = 0; // answered to every feed
    Reader_Cin_Thread::Feed_Function Function() {
        return [this](const std::uint8_t* data, std::uint64_t size) {
            Blocks.emplace_back(reinterpret_cast<const char*>(data), size);
            return Status;
        };
    }
    std::vector<std::size_t> Sizes() const {
        std::vector<std::size_t> sizes;
        for (const std::string& block : Blocks)
            sizes.push_back(block.size());
        return sizes;
    }
    std::string All() const {
        std::string all;
        for (const std::string& block : Blocks)
            all += block;
        return all;
    }
};

std::string Pattern_Text(std::size_t size) {
    const std::vector<std::uint8_t> bytes = analysis_test::Pattern(size, 3);
    return {bytes.begin(), bytes.end()};
}

// The front-end's three options on a list.
void Set_Front_End_Options(AnalysisList& list) {
    list.Set_Option(u"ParseSpeed", u"1.000");
    list.Set_Option(u"File_DvDif_Analysis", u"1");
}

struct Sigint_Disposition {
    static void (*Current())(int) {
        struct sigaction action {};
        sigaction(SIGINT, nullptr, &action);
        return action.sa_handler;
    }
};

} // namespace

// ---- The reader on a descriptor ----

TEST(Reader_Cin, PipedBytesAreFedInWholeBlocksThenTheRest) {
    struct Case {
        std::size_t Size;
        std::vector<std::size_t> Expected;
    } cases[] = {
        {0, {}},
        {65536, {65536}},
        {100000, {65536, 34464}},
        {65536 * 3 + 1, {65536, 65536, 65536, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        Pipe_Writer pipe;
        const std::string bytes = Pattern_Text(c.Size);
        // Small irregular writes: the blocks do not depend on how the pipe delivers.
        pipe.Start(bytes, 1000, false);
        Reader_Cin_Thread reader(pipe.Read_End);
        Fed_Blocks fed;
        reader.Feed_All(fed.Function(), -1);
        EXPECT_EQ(fed.Sizes(), c.Expected);
        EXPECT_EQ(fed.All(), bytes);
        EXPECT_TRUE(reader.Is_Finished());
    }
}

TEST(Reader_Cin, LongStreamsKeepTheirOrder) {
    // Many hand-overs in both directions: a buffer the analysis takes at once must not receive the next bytes.
    const std::string bytes = Pattern_Text(65536 * 24 + 123);
    for (int round = 0; round < 10; ++round) {
        Pipe_Writer pipe;
        pipe.Start(bytes, 4096, false);
        Reader_Cin_Thread reader(pipe.Read_End);
        Fed_Blocks fed;
        reader.Feed_All(fed.Function(), -1);
        ASSERT_EQ(fed.Blocks.size(), 25u);
        EXPECT_EQ(fed.Blocks.back().size(), 123u);
        ASSERT_TRUE(fed.All() == bytes) << round;
    }
}

TEST(Reader_Cin, PauseLongerThanTheTimeoutEndsWithWhatArrived) {
    Pipe_Writer pipe;
    const std::string bytes = Pattern_Text(70000);
    pipe.Start(bytes, 4096, true); // the pipe stays open: no end of input
    Reader_Cin_Thread reader(pipe.Read_End);
    Fed_Blocks fed;
    reader.Feed_All(fed.Function(), 200);
    EXPECT_EQ(fed.Sizes(), (std::vector<std::size_t>{65536, 4464}));
    EXPECT_EQ(fed.All(), bytes);
}

TEST(Reader_Cin, StopRequestWhileWaitingStillFeedsWhatWasRead) {
    Pipe_Writer pipe;
    const std::string bytes = Pattern_Text(70000);
    pipe.Start(bytes, 70000, true);
    Reader_Cin_Thread reader(pipe.Read_End);
    Fed_Blocks fed;
    // Asked once the reader holds every byte; the input never ends and there is no timeout.
    reader.Feed_All(fed.Function(), -1, [&pipe] { return pipe.All_Taken(); });
    EXPECT_EQ(fed.Sizes(), (std::vector<std::size_t>{65536, 4464}));
}

TEST(Reader_Cin, FinishedParserEndsTheReadingAndDropsTheRest) {
    Pipe_Writer pipe;
    pipe.Start(Pattern_Text(65536 * 4), 65536, false);
    Reader_Cin_Thread reader(pipe.Read_End);
    Fed_Blocks fed;
    fed.Status = orbicle::File__Analyze::Status_Accepted | orbicle::File__Analyze::Status_Finished;
    reader.Feed_All(fed.Function(), -1);
    EXPECT_EQ(fed.Sizes(), (std::vector<std::size_t>{65536}));
    EXPECT_TRUE(reader.Is_Finished());
}

TEST(Reader_Cin, TimeoutOptionInMilliseconds) {
    EXPECT_EQ(Reader_Cin_Thread::Timeout_Limit_Ms(-1), -1);
    EXPECT_EQ(Reader_Cin_Thread::Timeout_Limit_Ms(0), 0);
    EXPECT_EQ(Reader_Cin_Thread::Timeout_Limit_Ms(2), 2000);
    EXPECT_EQ(Reader_Cin_Thread::Timeout_Limit_Ms(INT64_MAX), -1);
}

// ---- Standard input through the list ----

TEST(Reader_Cin, PipedDvGivesTheReportOfTheFile) {
    const std::string name = std::string(TRELVOX_FIXTURES) + "/pal-damaged-25.dv";

    AnalysisList from_file;
    Set_Front_End_Options(from_file);
    analysis_test::Event_Recorder file_events;
    from_file.Set_Option(u"File_Event_CallBackFunction", file_events.Registration());
    ASSERT_EQ(from_file.Open(W(name)), 1u);

    AnalysisList from_stdin;
    Set_Front_End_Options(from_stdin);
    analysis_test::Event_Recorder stdin_events;
    from_stdin.Set_Option(u"File_Event_CallBackFunction", stdin_events.Registration());
    {
        Stdin_From_Pipe input;
        input.Pipe.Start(Fixture("pal-damaged-25.dv"), 8192, false);
        EXPECT_EQ(from_stdin.Open(u"-"), 1u);
    }

    // Everything but what only a file has: its name, size and dates, and the durations and counts the DV parser
    // derives from the size of the stream (and the stream's report, "Inform", which shows them).
    const auto file_only = [](const WideString& field) {
        for (const char16_t* prefix :
             {u"CompleteName", u"FolderName", u"FileName", u"FileExtension", u"FileSize", u"File_", u"StreamSize",
              u"Duration", u"FrameCount", u"SamplingCount", u"Inform"})
            if (field.rfind(prefix, 0) == 0) return true;
        return false;
    };
    std::size_t compared = 0;
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const StreamKind kind = static_cast<StreamKind>(k);
        ASSERT_EQ(from_stdin.Get_Stream_Count(0, kind), from_file.Get_Stream_Count(0, kind)) << k;
        for (std::uint64_t stream = 0; stream < from_file.Get_Stream_Count(0, kind); ++stream) {
            ASSERT_EQ(from_stdin.Get_Stream_Count(0, kind, stream), from_file.Get_Stream_Count(0, kind, stream));
            for (std::uint64_t index = 0; index < from_file.Get_Stream_Count(0, kind, stream); ++index) {
                const WideString field =
                    orbicle::Global_Config::Instance().Get_Field_Info(kind, index, InfoColumn::Name);
                if (field.empty() || file_only(field)) continue;
                EXPECT_EQ(from_stdin.Get_Field(0, kind, stream, field).Encode_Utf8(),
                          from_file.Get_Field(0, kind, stream, field).Encode_Utf8())
                    << field.Encode_Utf8();
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0u);
    EXPECT_EQ(from_stdin.Get_Field(0, StreamKind::General, 0, u"Format"), u"DV");
    EXPECT_FALSE(from_file.Get_Field(0, StreamKind::Video, 0, u"Errors_Stats_End_05").empty());
    EXPECT_EQ(from_stdin.Get_Field(0, StreamKind::Video, 0, u"Errors_Stats_End_05"),
              from_file.Get_Field(0, StreamKind::Video, 0, u"Errors_Stats_End_05"));
    EXPECT_EQ(from_stdin.Get_Field(0, StreamKind::Video, 0, u"FrameCount_Speed"), u"25");
    EXPECT_EQ(stdin_events.Count(orbicle::Event_Code_DvDif_Frame), file_events.Count(orbicle::Event_Code_DvDif_Frame));
    EXPECT_EQ(stdin_events.Count(orbicle::Event_Code_DvDif_Frame), 25u);
}

TEST(Reader_Cin, EmptyInputIsRecognisedAsNothing) {
    AnalysisList list;
    {
        Stdin_From_Pipe input;
        input.Pipe.Start(std::string(), 1, false);
        list.Open(u"-");
    }
    EXPECT_EQ(list.Get_File_Count(), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"Format"), u"");
    EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::Video), 0u);
}

// A source without a size that never ends (a character device such as /dev/zero or /dev/urandom, a pipe) of one byte
// value or of no format: once no parser has accepted it within the detection limit (16 MiB, where those that search
// for a sync give up on a file of no format), it is a source of no known format, and reading ends. The pipe offers
// 64 MiB here and stays open: a reader that read on would read them all and then wait.
TEST(Reader_Cin, EndlessSourceOfNoFormatIsGivenUpAtTheDetectionLimit) {
    constexpr std::size_t offered = 64 * 0x100000;
    std::string noise(offered, '\0');
    std::mt19937 random(183);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    const struct {
        const char* Name;
        std::string Bytes;
    } sources[] = {{"zeros", std::string(offered, '\0')}, {"0xFF", std::string(offered, '\xFF')}, {"noise", noise}};
    for (const auto& source : sources) {
        SCOPED_TRACE(source.Name);
        AnalysisList list;
        Set_Front_End_Options(list);
        {
            Stdin_From_Pipe input;
            input.Pipe.Start(source.Bytes, 65536, true);
            EXPECT_EQ(list.Open(u"-"), 1u);
            EXPECT_FALSE(input.Pipe.All_Taken());
        }
        EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"Format"), u"");
        for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text})
            EXPECT_EQ(list.Get_Stream_Count(0, kind), 0u);
    }
}

TEST(Reader_Cin, TimeoutOptionEndsAPausedPipeWithWhatArrived) {
    const std::string dv = Fixture("pal-clean-10.dv");
    ASSERT_GT(dv.size(), 3 * 144000u);
    AnalysisList list; // the process-wide configuration is set up before it is changed
    Set_Front_End_Options(list);
    orbicle::Global_Config::Instance().Set_Option(u"timeout", u"2");
    {
        Stdin_From_Pipe input;
        // Three PAL frames (six whole blocks and a part of one), then the pipe pauses without ending.
        input.Pipe.Start(dv.substr(0, 3 * 144000), 65536, true);
        EXPECT_EQ(list.Open(u"-"), 1u);
    }
    orbicle::Global_Config::Instance().Set_Option(u"timeout", u"");
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"Format"), u"DV");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, u"FrameCount_Speed"), u"3");
}

TEST(Reader_Cin, CtrlCEndsAnEndlessReadAndRestoresTheHandler) {
    ASSERT_EQ(Sigint_Disposition::Current(), SIG_DFL);
    const std::string dv = Fixture("pal-clean-10.dv");
    AnalysisList list;
    Set_Front_End_Options(list);
    std::atomic<bool> handler_while_reading{false};
    {
        Stdin_From_Pipe input;
        // Once the reader has taken most of the bytes (it holds the handler then), Ctrl+C; the pipe stays open.
        input.Pipe.Start(dv.substr(0, 300000), 300000, true, [&] {
            handler_while_reading = Sigint_Disposition::Current() != SIG_DFL;
            kill(getpid(), SIGINT);
        });
        EXPECT_EQ(list.Open(u"-"), 1u);
    }
    EXPECT_TRUE(handler_while_reading);
    EXPECT_EQ(Sigint_Disposition::Current(), SIG_DFL);
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"Format"), u"DV");
}

TEST(Reader_Cin, NoHandlerWhenSignalsAreNotAccepted) {
    AnalysisList list; // the process-wide configuration is set up before it is changed
    orbicle::Global_Config::Instance().Set_Option(u"acceptsignals", u"0");
    std::atomic<bool> handler_while_reading{true};
    {
        Stdin_From_Pipe input;
        input.Pipe.Start(Pattern_Text(100000), 100000, false,
                         [&] { handler_while_reading = Sigint_Disposition::Current() != SIG_DFL; });
        list.Open(u"-");
    }
    orbicle::Global_Config::Instance().Set_Option(u"acceptsignals", u"1");
    EXPECT_FALSE(handler_while_reading);
}

} // namespace reader_cin_test
