#include "Bit_Reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace bit_reader_test {

using namespace vosk;

namespace {

// A heap copy, so that AddressSanitizer sees a read one byte past the end.
std::unique_ptr<std::uint8_t[]> Heap_Copy(const std::vector<std::uint8_t>& bytes) {
    auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        copy[i] = bytes[i];
    return copy;
}

} // namespace

TEST(MsbBitReader, ReadsMostSignificantBitFirstThenUnderrunGivesZero) {
    auto data = Heap_Copy({0xA5, 0x0F});
    Msb_Bit_Reader reader;
    reader.Attach(data.get(), 2);
    EXPECT_EQ(reader.Read_Bits(4), 0xAu);
    EXPECT_EQ(reader.Read_Bits(8), 0x50u);
    EXPECT_EQ(reader.Read_Bits(4), 0xFu);
    EXPECT_FALSE(reader.Underrun);
    EXPECT_EQ(reader.Bits_Remaining, 0u);
    EXPECT_EQ(reader.Read_Bits(1), 0u);
    EXPECT_TRUE(reader.Underrun);
    // The flag stays until the next attachment.
    EXPECT_EQ(reader.Read_Bits(0), 0u);
    EXPECT_TRUE(reader.Underrun);
    reader.Attach(data.get(), 2);
    EXPECT_FALSE(reader.Underrun);
    EXPECT_EQ(reader.Read_Bits(16), 0xA50Fu);
}

TEST(MsbBitReader, UnderrunConsumesEverythingAndGivesZero) {
    auto data = Heap_Copy({0xFF, 0xFF, 0xFF});
    Msb_Bit_Reader reader;
    reader.Attach(data.get(), 3);
    EXPECT_EQ(reader.Read_Bits(3), 7u);
    EXPECT_EQ(reader.Read_Bits(22), 0u); // 21 bits left
    EXPECT_TRUE(reader.Underrun);
    EXPECT_EQ(reader.Bits_Remaining, 0u);
    EXPECT_FALSE(reader.Read_Bit());

    Msb_Bit_Reader empty;
    empty.Attach(nullptr, 0);
    EXPECT_FALSE(empty.Read_Bit());
    EXPECT_TRUE(empty.Underrun);
}

TEST(MsbBitReader, ThirtyTwoBitReadsAtAnyBitPosition) {
    auto data = Heap_Copy({0x12, 0x34, 0x56, 0x78, 0x9A});
    Msb_Bit_Reader reader;
    reader.Attach(data.get(), 4);
    EXPECT_EQ(reader.Read_Bits(32), 0x12345678u);
    EXPECT_EQ(reader.Bits_Remaining, 0u);
    EXPECT_FALSE(reader.Underrun);

    // 0x12 0x34 0x56 0x78 0x9A = 00010010 00110100 01010110 01111000 10011010
    reader.Attach(data.get(), 5);
    EXPECT_EQ(reader.Read_Bits(5), 0x02u);
    EXPECT_EQ(reader.Read_Bits(32), 0x468ACF13u);
    EXPECT_EQ(reader.Bits_Remaining, 3u);
    EXPECT_EQ(reader.Read_Bits(3), 0x2u);
    EXPECT_FALSE(reader.Underrun);
    // A count above 32 is refused without touching the state.
    reader.Attach(data.get(), 5);
    EXPECT_EQ(reader.Read_Bits(33), 0u);
    EXPECT_EQ(reader.Bits_Remaining, 40u);
}

TEST(MsbBitReader, SingleBitsAndFieldsInterleave) {
    auto data = Heap_Copy({0xB1, 0x80});
    Msb_Bit_Reader reader;
    reader.Attach(data.get(), 2);
    const bool expected[] = {true, false, true, true};
    for (bool bit : expected)
        EXPECT_EQ(reader.Read_Bit(), bit);
    EXPECT_EQ(reader.Read_Bits(5), 0x03u); // 0001 then 1
    EXPECT_FALSE(reader.Read_Bit());
    EXPECT_EQ(reader.Bits_Remaining, 6u);
    // Bytes consumed, as the framework's end of bit reading counts them.
    EXPECT_EQ((reader.Bits_Total - (reader.Bits_Remaining & ~std::uint64_t{7})) / 8, 2u);
}

TEST(BitStream, EmptyBufferIsInUnderrunFromTheStart) {
    BitStream unattached;
    EXPECT_TRUE(unattached.Is_Underrun());
    EXPECT_EQ(unattached.Read_Bits(1), 0u);

    auto data = Heap_Copy({0x00});
    BitStream empty(data.get(), 0);
    EXPECT_TRUE(empty.Is_Underrun());
    EXPECT_EQ(empty.Count_Remaining_Bits(), 0u);
    EXPECT_EQ(empty.Read_Bits(1), 0u);
    EXPECT_EQ(empty.Get_Byte_Offset(), 0u);
}

TEST(BitStream, ReadsMostSignificantBitFirst) {
    auto data = Heap_Copy({0xA5, 0x0F});
    BitStream reader(data.get(), 2);
    EXPECT_FALSE(reader.Is_Underrun());
    EXPECT_EQ(reader.Read_Bits(4), 0xAu);
    EXPECT_EQ(reader.Get_Byte_Offset(), 1u);
    EXPECT_EQ(reader.Get_Bit_Offset(), 4u);
    EXPECT_EQ(reader.Read_Bits(8), 0x50u);
    // The read began inside byte 0.
    EXPECT_EQ(reader.Get_Byte_Offset_Before_Last_Read(), 0u);
    EXPECT_EQ(reader.Count_Remaining_Bits(), 4u);
    EXPECT_EQ(reader.Read_Bits(4), 0xFu);
    EXPECT_FALSE(reader.Is_Underrun());
    EXPECT_EQ(reader.Read_Bits(1), 0u);
    EXPECT_TRUE(reader.Is_Underrun());
    EXPECT_EQ(reader.Get_Byte_Offset(), 0u);
    EXPECT_EQ(reader.Get_Bit_Offset(), 0u);
}

TEST(BitStream, ReadPastOneByteSetsUnderrunAndEmpties) {
    auto data = Heap_Copy({0xFF});
    BitStream reader(data.get(), 1);
    EXPECT_EQ(reader.Read_Bits(9), 0u);
    EXPECT_TRUE(reader.Is_Underrun());
    EXPECT_EQ(reader.Count_Remaining_Bits(), 0u);
    // Counts of 0 and above 32 change nothing.
    BitStream other(data.get(), 1);
    EXPECT_EQ(other.Read_Bits(0), 0u);
    EXPECT_EQ(other.Read_Bits(33), 0u);
    EXPECT_EQ(other.Count_Remaining_Bits(), 8u);
    EXPECT_FALSE(other.Is_Underrun());
}

TEST(BitStream, SkipAlignAndReattach) {
    std::vector<std::uint8_t> bytes(20);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    auto data = Heap_Copy(bytes);
    BitStream reader(data.get(), 20);
    reader.Skip_Bits(3);
    reader.Align_To_Byte();
    EXPECT_EQ(reader.Get_Byte_Offset(), 1u);
    EXPECT_EQ(reader.Get_Bit_Offset(), 0u);
    reader.Skip_Bits(70); // steps of 32, 32 and 6
    EXPECT_EQ(reader.Count_Remaining_Bits(), 160u - 8 - 70);
    EXPECT_EQ(reader.Get_Byte_Offset_Before_Last_Read(), 9u);
    EXPECT_EQ(reader.Read_Bits(10), (0x09u & 3) << 8 | 0x0Au);

    // The buffer that is attached already keeps its position; another one starts over.
    reader.Attach_Buffer(data.get(), 20);
    EXPECT_EQ(reader.Get_Byte_Offset(), 11u);
    reader.Attach_Buffer(data.get(), 19);
    EXPECT_EQ(reader.Get_Byte_Offset(), 0u);
    EXPECT_EQ(reader.Count_Remaining_Bits(), 152u);

    reader.Skip_Bits(153);
    EXPECT_TRUE(reader.Is_Underrun());
    EXPECT_EQ(reader.Count_Remaining_Bits(), 0u);
    reader.Skip_Bits(std::size_t{1} << 40); // no hang, no read
    EXPECT_EQ(reader.Read_Bits(8), 0u);
}

TEST(BitStreamLE, ReadsLeastSignificantBitFirstThenUnderrunValue) {
    auto data = Heap_Copy({0xA5, 0x0F});
    BitStream_LE reader(data.get(), 2);
    EXPECT_EQ(reader.Read_Bits(4), 0x5u);
    EXPECT_EQ(reader.Get_Bit_Offset(), 4u);
    EXPECT_EQ(reader.Read_Bits(8), 0xFAu);
    EXPECT_EQ(reader.Get_Byte_Offset(), 1u);
    EXPECT_EQ(reader.Get_Byte_Offset_Before_Last_Read(), 0u);
    EXPECT_EQ(reader.Read_Bits(4), 0x0u);
    EXPECT_EQ(reader.Count_Remaining_Bits(), 0u);
    EXPECT_FALSE(reader.Is_Underrun());
    EXPECT_EQ(reader.Read_Bits(1), 0xFFFFFFFFu);
    EXPECT_TRUE(reader.Is_Underrun());
    EXPECT_EQ(reader.Get_Byte_Offset(), 0u);
    EXPECT_EQ(reader.Get_Bit_Offset(), 0u);
    EXPECT_EQ(reader.Get_Byte_Offset_Before_Last_Read(), 0u);
    EXPECT_EQ(reader.Count_Remaining_Bits(), 0u);
    EXPECT_EQ(reader.Read_Bits(1), 0xFFFFFFFFu);
}

TEST(BitStreamLE, EmptyBufferGivesTheUnderrunValue) {
    BitStream_LE reader;
    EXPECT_TRUE(reader.Is_Underrun());
    EXPECT_EQ(reader.Read_Bits(1), 0xFFFFFFFFu);
    EXPECT_EQ(reader.Read_Bits(0), 0u);
    auto data = Heap_Copy({0x00});
    reader.Attach_Buffer(data.get(), 0);
    EXPECT_EQ(reader.Read_Bits(1), 0xFFFFFFFFu);
}

TEST(BitStreamLE, WideReadsNearTheEndStayInBounds) {
    auto data = Heap_Copy({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    BitStream_LE reader(data.get(), 6);
    EXPECT_EQ(reader.Read_Bits(4), 0x2u);
    // Five bytes spanned: the high nibble of 0x12 and the four bytes after it, then 0 bits of 0x9A.
    EXPECT_EQ(reader.Read_Bits(32), 0xA7856341u);
    EXPECT_EQ(reader.Get_Byte_Offset(), 4u);
    EXPECT_EQ(reader.Get_Bit_Offset(), 4u);
    EXPECT_EQ(reader.Read_Bits(12), 0xBC9u);
    EXPECT_EQ(reader.Count_Remaining_Bits(), 0u);
    EXPECT_EQ(reader.Read_Bits(0), 0u);

    reader.Attach_Buffer(data.get(), 4);
    EXPECT_EQ(reader.Read_Bits(32), 0x78563412u);
    EXPECT_EQ(reader.Get_Byte_Offset(), 4u);

    reader.Attach_Buffer(data.get(), 4);
    reader.Read_Bits(1);
    EXPECT_EQ(reader.Read_Bits(32), 0xFFFFFFFFu); // 31 bits left
    EXPECT_EQ(reader.Count_Remaining_Bits(), 0u);
}

TEST(BitStreamLE, AlignAfterThreeBitsMovesToTheNextByte) {
    auto data = Heap_Copy({0xFF, 0x81, 0x00});
    BitStream_LE reader(data.get(), 3);
    EXPECT_EQ(reader.Read_Bits(3), 7u);
    reader.Align_To_Byte();
    EXPECT_EQ(reader.Get_Byte_Offset(), 1u);
    EXPECT_EQ(reader.Get_Bit_Offset(), 0u);
    reader.Align_To_Byte(); // already aligned
    EXPECT_EQ(reader.Get_Byte_Offset(), 1u);
    EXPECT_EQ(reader.Read_Bits(1), 1u);
    reader.Skip_Bits(7);
    EXPECT_EQ(reader.Get_Byte_Offset(), 2u);
    reader.Skip_Bits(9);
    EXPECT_EQ(reader.Get_Byte_Offset(), 0u);
    EXPECT_TRUE(reader.Is_Underrun());
}

TEST(BitStreamLE, LongSkipsAndVirtualUse) {
    std::vector<std::uint8_t> bytes(16, 0);
    bytes[12] = 0xF0;
    auto data = Heap_Copy(bytes);
    std::unique_ptr<BitStream> reader = std::make_unique<BitStream_LE>();
    reader->Attach_Buffer(data.get(), 16);
    reader->Skip_Bits(100); // steps of 32, 32, 32 and 4
    EXPECT_EQ(reader->Get_Byte_Offset(), 12u);
    EXPECT_EQ(reader->Get_Bit_Offset(), 4u);
    EXPECT_EQ(reader->Get_Byte_Offset_Before_Last_Read(), 12u);
    EXPECT_EQ(reader->Read_Bits(4), 0xFu);
    EXPECT_EQ(reader->Count_Remaining_Bits(), 24u);
    reader->Skip_Bits(std::size_t{1} << 40);
    EXPECT_EQ(reader->Count_Remaining_Bits(), 0u);
    EXPECT_EQ(reader->Get_Byte_Offset(), 0u);
}

} // namespace bit_reader_test
