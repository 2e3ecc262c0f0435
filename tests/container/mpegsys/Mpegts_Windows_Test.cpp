// The transport stream's scan windows on large sources: a source that both windows cover is read whole, a longer
// one is read at its start and its end only, and a stream that never shows a PAT is given up after a quarter of
// the start window. The sources are a short stream repeated up to the size asked for, read as a file reader reads
// them (following the parser's jumps), so that nothing of that size is held.
#include "Mpegts_Test_Support.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Feeds a source of the given size that repeats the pattern (a whole number of packets), in buffers of Chunk
// bytes, following the parser's jumps, until the source ends, the parser finishes or the position reaches stop_at;
// then ends the input when the source was read to its end.
Cyclic_Read Read_Cyclic(Ts_Run& run, const std::string& pattern, std::uint64_t size,
                        std::uint64_t stop_at = orbicle::No_Value) {
    Cyclic_Read read;
    run.Parser.Open_Input(size);
    std::vector<std::uint8_t> buffer;
    std::uint64_t position = 0;
    std::uint64_t buffers = 0;
    while (position < size && position < stop_at && !run.Parser.Is_Finished()) {
        if (++buffers > 64 + 4 * size / Chunk) {
            ADD_FAILURE() << "the parser does not progress";
            break;
        }
        const std::uint64_t end = std::min({size, stop_at, position + Chunk});
        buffer.resize(static_cast<std::size_t>(end - position));
        for (std::size_t k = 0; k < buffer.size();) {
            const std::size_t from = static_cast<std::size_t>((position + k) % pattern.size());
            const std::size_t count = std::min(buffer.size() - k, pattern.size() - from);
            std::copy_n(pattern.data() + from, count, buffer.data() + k);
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
    if (position >= size || run.Parser.Is_Finished()) run.Parser.Finalize_Input();
    return read;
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

// 100 MiB at the default settings: both 64 MiB windows together cover it, so it is read from its start to its
// end without a jump.
TEST(MpegTsWindows, SourceCoveredByBothWindowsIsReadWhole) {
    Ts_Run run(0.5F);
    const Cyclic_Read read = Read_Cyclic(run, Stream_Waiting_For_A_Programme(), 100 * MiB);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_TRUE(read.Jumps.empty());
    EXPECT_EQ(read.Bytes_Fed, 100 * MiB);
}

// 1 GiB at the default parse speed: filled once the 64 MiB start window is read, then a jump End_Size (as much)
// before the end; two windows and one buffer read in all. At parse speed 1 the start window's end passes without a
// fill or a jump.
TEST(MpegTsWindows, LongSourceIsReadAtItsStartAndItsEnd) {
    const std::string stream = Stream_Waiting_For_A_Programme();
    const std::uint64_t size = 1024 * MiB;
    Ts_Run run(0.5F);
    const Cyclic_Read read = Read_Cyclic(run, stream, size);
    EXPECT_TRUE(run.Parser.Is_Filled());
    EXPECT_EQ(run.Parser.End_Size, 64 * MiB);
    ASSERT_EQ(read.Jumps.size(), 1u);
    EXPECT_EQ(read.Jumps[0], size - run.Parser.End_Size);
    EXPECT_LE(read.Bytes_Fed, 2 * 64 * MiB + Chunk);

    Ts_Run full(1.0F);
    const Cyclic_Read start = Read_Cyclic(full, stream, size, 64 * MiB + 2 * Chunk);
    EXPECT_TRUE(start.Jumps.empty());
    EXPECT_FALSE(full.Parser.Is_Filled());
    EXPECT_EQ(start.Bytes_Fed, 64 * MiB + 2 * Chunk);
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
