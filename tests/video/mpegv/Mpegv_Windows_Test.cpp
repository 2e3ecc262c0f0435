// The quick parse of large MPEG video files: at ParseSpeed 0.5 a long stream is read in its head window and its tail
// window (each 100 times the bit_rate_value of the sequence header, in bytes); a stream with captions is read on
// until ten head windows. The tests count the bytes a reader hands over, for sources made on the fly.
#include "Mpegv_Test_Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace mpegv_windows_test {

using namespace mpegv_test;
using orbicle::StreamKind;

namespace {

// A source of size bytes that repeats unit, fed from the positions the parser asks for, in buffers of chunk bytes;
// answers the bytes handed over.
std::uint64_t Feed_Repeated(Mpegv_Run& run, const std::string& unit, std::uint64_t size, std::size_t chunk) {
    run.Parser.Open_Input(size);
    std::vector<std::uint8_t> buffer(chunk);
    std::uint64_t position = 0, fed = 0, buffers = 0;
    while (position < size && !run.Parser.Is_Finished()) {
        EXPECT_LT(++buffers, 64 + 16 * size / chunk) << "the parser does not progress";
        if (buffers >= 64 + 16 * size / chunk) break;
        const std::uint64_t end = std::min<std::uint64_t>(size, position + chunk);
        for (std::uint64_t at = position; at < end;) {
            const std::uint64_t offset = at % unit.size();
            const std::uint64_t count = std::min<std::uint64_t>(end - at, unit.size() - offset);
            std::memcpy(buffer.data() + (at - position), unit.data() + offset, static_cast<std::size_t>(count));
            at += count;
        }
        run.Parser.Feed_Buffer(buffer.data(), end - position);
        fed += end - position;
        position = end;
        if (run.Parser.Goto_Offset != orbicle::No_Value) {
            position = run.Parser.Goto_Offset;
            run.Parser.Set_Source_Offset(position);
        }
    }
    run.Parser.Finalize_Input();
    return fed;
}

// A group of 12 pictures of about 4 KB each after a sequence header of the bit rate value, with captions or not.
std::string Group_Unit(std::uint32_t bit_rate_value, bool captions) {
    scw::Sequence sequence;
    sequence.Bit_Rate = bit_rate_value;
    std::string unit = scw::Sequence_Header(sequence) + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    for (std::uint16_t k = 0; k < 12; ++k)
        unit += scw::Picture_Header({k, std::uint8_t(k == 0 ? 1 : 2)}) + scw::Picture_Coding_Extension() +
                (captions ? scw::Ga94_Captions(static_cast<std::uint8_t>(k)) : std::string()) +
                scw::Slice(1, std::string(4000, '\x55'));
    return unit;
}

} // namespace

// About 80 MB of the same 21 pictures: the head (the pictures before the fill) and the tail window are read.
TEST(MpegvWindows, LongFileReadAtItsHeadAndTail) {
    const std::string unit = trelvox_test::Read_Fixture("m2v-pal-16x9-21.m2v");
    const std::uint64_t size = unit.size() * 350;
    Mpegv_Run run(0.5F);
    const std::uint64_t fed = Feed_Repeated(run, unit, size, 0x100000);
    const std::uint64_t window = 100 * 0x3FFFFULL;
    EXPECT_EQ(run.Parser.Tail_Window, window);
    EXPECT_GE(fed, window);
    EXPECT_LE(fed, 2 * window + 2 * 0x100000);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), "Main@Main");
}

// Windows of 100,000 bytes: without captions the fill comes after eight I pictures and the parser jumps to the
// tail; with captions it reads on until ten head windows.
TEST(MpegvWindows, CaptionsKeepTheHeadReading) {
    const std::uint64_t size = 8000000;
    Mpegv_Run plain(0.5F);
    const std::uint64_t plain_fed = Feed_Repeated(plain, Group_Unit(1000, false), size, 0x10000);
    Mpegv_Run captions(0.5F);
    const std::uint64_t captions_fed = Feed_Repeated(captions, Group_Unit(1000, true), size, 0x10000);
    EXPECT_LT(plain_fed, 1000000U);
    EXPECT_GE(captions_fed, 1000000U);
    EXPECT_LT(captions_fed, 1500000U);
    EXPECT_TRUE(captions.Parser.Caption_Data_Seen);
}

} // namespace mpegv_windows_test
