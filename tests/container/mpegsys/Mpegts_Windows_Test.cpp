// The transport stream's scan windows on large sources: a source that both windows cover is read whole, a longer
// one is read at its start and its end only (below parse speed 1 at most 16 MiB each, and the start window ends as
// soon as every stream of the PMTs has started and every PCR PID has given a PCR), an end window without a PCR is
// reported, and a stream that never shows a PAT is given up after a quarter of the start window. The sources are a
// short stream repeated up to the size asked for, read as a file reader reads them (following the parser's jumps),
// so that nothing of that size is held.
#include "Mpegts_Test_Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace mpegts_windows_test {

using namespace mpegts_test;

namespace {

constexpr std::uint64_t MiB = 1 << 20;
constexpr std::size_t Chunk = 4 * MiB;

// What a reader handed over: its bytes, and the positions it jumped to.
struct Cyclic_Read {
    std::uint64_t Bytes_Fed = 0;
    std::vector<std::uint64_t> Jumps;
};

// A source of the given size that repeats the pattern (a whole number of packets), from tail_from on the tail
// pattern (a whole number of packets, tail_from a multiple of the packet size).
struct Cyclic_Source {
    std::string Pattern;
    std::uint64_t Size = 0;
    std::string Tail;
    std::uint64_t Tail_From = orbicle::No_Value;
};

// Feeds the source in buffers of the chunk's size, following the parser's jumps, until the source ends, the parser
// finishes or the position reaches stop_at; then ends the input when the source was read to its end.
Cyclic_Read Read_Cyclic(Ts_Run& run, const Cyclic_Source& source, std::uint64_t stop_at = orbicle::No_Value,
                        std::size_t chunk = Chunk) {
    Cyclic_Read read;
    run.Parser.Open_Input(source.Size);
    std::vector<std::uint8_t> buffer;
    std::uint64_t position = 0;
    std::uint64_t buffers = 0;
    while (position < source.Size && position < stop_at && !run.Parser.Is_Finished()) {
        if (++buffers > 64 + 4 * source.Size / chunk) {
            ADD_FAILURE() << "the parser does not progress";
            break;
        }
        const std::uint64_t end = std::min({source.Size, stop_at, position + chunk});
        buffer.resize(static_cast<std::size_t>(end - position));
        for (std::size_t k = 0; k < buffer.size();) {
            const std::uint64_t at = position + k;
            const bool tail = at >= source.Tail_From;
            const std::string& pattern = tail ? source.Tail : source.Pattern;
            const std::uint64_t limit = tail ? source.Size : std::min(source.Size, source.Tail_From);
            const std::size_t from = static_cast<std::size_t>((tail ? at - source.Tail_From : at) % pattern.size());
            const std::size_t count = static_cast<std::size_t>(
                std::min<std::uint64_t>({buffer.size() - k, pattern.size() - from, limit - at}));
            std::memcpy(buffer.data() + k, pattern.data() + from, count);
            k += count;
        }
        run.Parser.Feed_Buffer(buffer.data(), buffer.size());
        read.Bytes_Fed += buffer.size();
        position = end;
        if (run.Parser.Goto_Offset != orbicle::No_Value) {
            position = run.Parser.Goto_Offset;
            read.Jumps.push_back(position);
            run.Parser.Set_Source_Offset(position);
        }
    }
    if (position >= source.Size || run.Parser.Is_Finished()) run.Parser.Finalize_Input();
    return read;
}

Cyclic_Read Read_Cyclic(Ts_Run& run, const std::string& pattern, std::uint64_t size,
                        std::uint64_t stop_at = orbicle::No_Value) {
    return Read_Cyclic(run, Cyclic_Source{pattern, size, {}, orbicle::No_Value}, stop_at);
}

// A PAT of two programs, of which only the first has a PMT, an MPEG video PES stream and null packets: the
// analysis waits for the second programme until its windows are read.
std::string Stream_Waiting_For_A_Programme() {
    using namespace ts_writer;
    Writer writer;
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}, {2, 0x200}})));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}})));
    writer.Pes(0x101, Pes_Packet(0xE0, std::string(400, '\x44'), 90000));
    writer.Null_Packets(200);
    return writer.Bytes;
}

} // namespace

// Both windows together cover the source (16 MiB each below parse speed 1, 64 MiB at parse speed 1): it is read from
// its start to its end without a jump.
TEST(MpegTsWindows, SourceCoveredByBothWindowsIsReadWhole) {
    for (const auto& [speed, size] : {std::pair{0.5F, 30 * MiB}, std::pair{1.0F, 100 * MiB}}) {
        SCOPED_TRACE(speed);
        Ts_Run run(speed);
        const Cyclic_Read read = Read_Cyclic(run, Stream_Waiting_For_A_Programme(), size);
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_TRUE(read.Jumps.empty());
        EXPECT_EQ(read.Bytes_Fed, size);
    }
}

// 1 GiB below parse speed 1: filled once the 16 MiB start window is read ("mpegts_maximumoffset" is 64 MiB), then a
// jump End_Size (as much) before the end; two windows and one buffer read in all. At parse speed 1 the 64 MiB start
// window's end passes without a fill or a jump.
TEST(MpegTsWindows, LongSourceIsReadAtItsStartAndItsEnd) {
    const std::string stream = Stream_Waiting_For_A_Programme();
    const std::uint64_t size = 1024 * MiB;
    for (const float speed : {0.0F, 0.5F, 0.9F}) {
        SCOPED_TRACE(speed);
        Ts_Run run(speed);
        const Cyclic_Read read = Read_Cyclic(run, stream, size);
        EXPECT_TRUE(run.Parser.Is_Filled());
        EXPECT_EQ(run.Parser.End_Size, 16 * MiB);
        ASSERT_EQ(read.Jumps.size(), 1u);
        EXPECT_EQ(read.Jumps[0], size - run.Parser.End_Size);
        EXPECT_LE(read.Bytes_Fed, 2 * 16 * MiB + Chunk);
    }

    Ts_Run full(1.0F);
    const Cyclic_Read start = Read_Cyclic(full, stream, size, 64 * MiB + 2 * Chunk);
    EXPECT_TRUE(start.Jumps.empty());
    EXPECT_FALSE(full.Parser.Is_Filled());
    EXPECT_EQ(start.Bytes_Fed, 64 * MiB + 2 * Chunk);
}

namespace {

// A PAT of one programme, its PMT (PCR on pcr_pid; stream type 0x07, which no parser reads, on each PID), service
// information (after which the count of streams awaited says nothing any more), the first PID's PES packet with a
// PCR when pcr is set, and null packets.
std::string Stream_Of_Started_Pids(const std::vector<std::uint16_t>& pids, std::uint16_t pcr_pid, bool pcr) {
    using namespace ts_writer;
    Writer writer;
    std::vector<Elementary_Stream> streams;
    for (const std::uint16_t pid : pids)
        streams.push_back({0x07, pid, {}});
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(pcr_pid, streams)));
    const std::string sdt_body = std::string("\x00\x01\xFF", 3); // original_network_id 1, reserved, no service
    writer.Sections(0x11, Long_Section(0x42, 1, 0, sdt_body));
    writer.Pes(pids.front(), Pes_Packet(0xBD, std::string(400, '\x44'), 90000), pcr ? 27000000 : ~std::uint64_t(0));
    writer.Null_Packets(200);
    return writer.Bytes;
}

} // namespace

// Below parse speed 1 the start window ends at the first buffer after which every PES PID of the PMT has started a
// PES packet (here each is given up at once: nothing reads its stream type) and the PCR PID has given a PCR; the
// end window is then as long. A PID that never starts, or a PCR PID without a PCR, keeps the 16 MiB window.
TEST(MpegTsWindows, StartWindowEndsOnceEveryStreamOfThePmtStarted) {
    constexpr std::size_t Small_Chunk = 0x10000;
    struct Case {
        const char* Name;
        std::string Stream;
        bool Early;
    };
    const Case cases[] = {
        {"every PID started, PCR seen", Stream_Of_Started_Pids({0x101}, 0x101, true), true},
        {"a declared PID never starts", Stream_Of_Started_Pids({0x101, 0x102}, 0x101, true), false},
        {"no PCR on the PCR PID", Stream_Of_Started_Pids({0x101}, 0x101, false), false},
    };
    const std::uint64_t size = 1024 * MiB;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ts_Run run(0.5F);
        const Cyclic_Read read =
            Read_Cyclic(run, Cyclic_Source{c.Stream, size, {}, orbicle::No_Value}, orbicle::No_Value, Small_Chunk);
        EXPECT_TRUE(run.Parser.Is_Filled());
        ASSERT_EQ(read.Jumps.size(), 1u);
        EXPECT_EQ(read.Jumps[0], size - run.Parser.End_Size);
        if (c.Early) {
            EXPECT_LE(run.Parser.End_Size, Small_Chunk);
            EXPECT_LE(read.Bytes_Fed, 4 * Small_Chunk);
        } else {
            EXPECT_EQ(run.Parser.End_Size, 16 * MiB);
        }
    }
    // At parse speed 1 the streams being ready ends nothing: the file is read on.
    Ts_Run full(1.0F);
    const Cyclic_Read read = Read_Cyclic(full, Cyclic_Source{cases[0].Stream, 64 * MiB, {}, orbicle::No_Value});
    EXPECT_TRUE(read.Jumps.empty());
    EXPECT_EQ(read.Bytes_Fed, 64 * MiB);
}

// PCRs in the first 32 MiB only: the end window holds none. The stream is described from what was read, with a
// warning that names the PID and the window, after one jump.
TEST(MpegTsWindows, EndWindowWithoutPcrIsReported) {
    using namespace ts_writer;
    Writer tail;
    tail.Null_Packets(100);
    const std::uint64_t size = 1024 * MiB;
    const std::uint64_t tail_from = 32 * MiB / 188 * 188;
    Ts_Run run(0.5F);
    const Cyclic_Read read = Read_Cyclic(
        run, Cyclic_Source{Stream_Of_Started_Pids({0x101, 0x102}, 0x101, true), size, tail.Bytes, tail_from});
    EXPECT_TRUE(run.Parser.Is_Finished());
    ASSERT_EQ(read.Jumps.size(), 1u);
    EXPECT_LE(read.Bytes_Fed, 2 * 16 * MiB + Chunk);
    EXPECT_EQ(run.Field(orbicle::StreamKind::General, "Format"), "MPEG-TS");
    const std::string fields = run.All_Fields();
    EXPECT_NE(fields.find("No PCR of PID 257 in the last 16777216 bytes read, no duration from the PCR"),
              std::string::npos)
        << fields;
}

// Synchronised packets without a PAT: rejected once 16 MiB (a quarter of the 64 MiB start window) are read.
TEST(MpegTsWindows, StreamWithoutPatIsRejectedAfterAQuarterWindow) {
    ts_writer::Writer writer;
    writer.Null_Packets(64);
    writer.Packet(0x101, true, std::string(184, '\x22'));
    Ts_Run run(0.5F);
    const Cyclic_Read read = Read_Cyclic(run, writer.Bytes, 1024 * MiB);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_GE(read.Bytes_Fed, 16 * MiB);
    EXPECT_LE(read.Bytes_Fed, 16 * MiB + Chunk);
}

} // namespace mpegts_windows_test

namespace mpegts_windows_test {

using namespace mpegts_test;

// Captions are expected when a DTVCC transport started without a caption service descriptor, or when SCTE 20
// captions started (flags those parsers set in the analysis): a window in the middle of the file is read first,
// then the end window. A descriptor, or no flag, jumps straight to the end window.
TEST(MpegTsWindows, MiddleWindowWhenCaptionsAreExpected) {
    const std::string stream = Stream_Of_Started_Pids({0x101}, 0x101, true);
    const std::uint64_t size = 64 * MiB;
    const struct {
        bool Dtvcc, Descriptor, Scte20, Middle;
    } cases[] = {{true, false, false, true},
                 {true, true, false, false},
                 {false, false, false, false},
                 {false, false, true, true},
                 {false, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Dtvcc << c.Descriptor << c.Scte20);
        Ts_Run run(0.5F);
        run.Config.Dtvcc_Transport_Exists = c.Dtvcc;
        run.Config.Caption_Descriptor_Seen = c.Descriptor ? 1 : 0;
        run.Config.Scte20_Captions_Exist = c.Scte20;
        const Cyclic_Read read = Read_Cyclic(run, stream, size);
        const std::uint64_t begin = run.Parser.Begin_Limit;
        ASSERT_LT(begin, size / 4);
        if (c.Middle) {
            ASSERT_EQ(read.Jumps.size(), 2u);
            EXPECT_EQ(read.Jumps[0], size / 2 - begin);
            EXPECT_EQ(read.Jumps[1], size - run.Parser.End_Size);
        } else {
            ASSERT_EQ(read.Jumps.size(), 1u);
            EXPECT_EQ(read.Jumps[0], size - run.Parser.End_Size);
        }
    }
}

} // namespace mpegts_windows_test
