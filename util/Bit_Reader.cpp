/*
 * Reads bit fields by keeping one partly used byte beside a count of the bits in bytes not yet
 * loaded; their sum is what remains. Reads and skips check that sum first, so the loads that
 * follow need no bounds test. A request past the end empties the reader and sets a flag that makes
 * the offsets report 0 until a different, non-empty buffer is attached.
 */
#include "Bit_Reader.h"

namespace vosk {

BitStream::~BitStream() = default;

void BitStream::Attach_Buffer(const std::uint8_t* data, std::size_t size) {
    // This also holds after an underrun: attaching the same buffer again neither rewinds nor
    // clears the flag.
    if (data == Attached_Data && size == Attached_Size) return;
    Attached_Data = data;
    Attached_Size = size;
    Buffer = data;
    Bits_Not_Loaded = Bits_Total = Bits_Before_Last_Read = static_cast<std::uint64_t>(size) * 8;
    Current_Byte = 0;
    Current_Bits = 0;
    Underrun = size == 0;
}

// The caller must have checked that count bits remain. With 3 unread bits and a count of 13, 10
// bits come from 2 new bytes, and 16 - 10 = 6 bits of the second stay unread.
void BitStream::Advance(std::uint64_t count) {
    if (count <= Current_Bits) {
        Current_Bits -= count;
        return;
    }
    const std::uint64_t fromBytes = count - Current_Bits;
    const std::uint64_t bytes = (fromBytes + 7) / 8;
    Buffer += bytes;
    Bits_Not_Loaded -= bytes * 8;
    Current_Byte = Buffer[-1];
    Current_Bits = bytes * 8 - fromBytes;
}

std::uint32_t BitStream::Read_Bits(std::size_t count) {
    if (count == 0 || count > 32) return 0;
    const std::uint64_t remaining = Bits_Not_Loaded + Current_Bits;
    if (count > remaining) {
        Underrun = true;
        Bits_Not_Loaded = 0;
        Current_Bits = 0;
        return 0;
    }
    Bits_Before_Last_Read = remaining;
    if (Current_Bits >= count) {
        Current_Bits -= count;
        return (static_cast<std::uint32_t>(Current_Byte) >> Current_Bits) & Bit_Masks[count];
    }
    std::uint64_t value = Current_Byte & Bit_Masks[Current_Bits];
    std::uint64_t needed = count - Current_Bits;
    while (needed >= 8) {
        Current_Byte = *Buffer++;
        Bits_Not_Loaded -= 8;
        value = (value << 8) | Current_Byte;
        needed -= 8;
    }
    if (needed != 0) {
        Current_Byte = *Buffer++;
        Bits_Not_Loaded -= 8;
        value = (value << needed) | (Current_Byte >> (8 - needed));
        Current_Bits = 8 - needed;
    } else {
        Current_Bits = 0;
    }
    return static_cast<std::uint32_t>(value);
}

void BitStream::Skip_Bits(std::size_t count) {
    if (count == 0) return;
    const std::uint64_t remaining = Bits_Not_Loaded + Current_Bits;
    if (count > remaining) {
        Underrun = true;
        Bits_Not_Loaded = 0;
        Current_Bits = 0;
        return;
    }
    // Taken as steps of 32 bits and a rest: the last step starts count % 32 (or 32) bits before the end.
    const std::uint64_t lastStep = count % 32 ? count % 32 : 32;
    Bits_Before_Last_Read = remaining - (count - lastStep);
    Advance(count);
}

std::uint64_t BitStream::Count_Remaining_Bits() const {
    return Bits_Not_Loaded + Current_Bits;
}

void BitStream::Align_To_Byte() {
    // The qualified call stays in this class even if a derived reader overrides Skip_Bits.
    if (Current_Bits != 0) BitStream::Skip_Bits(static_cast<std::size_t>(Current_Bits));
}

std::size_t BitStream::Get_Byte_Offset() const {
    return Underrun ? 0 : static_cast<std::size_t>((Bits_Total - Bits_Not_Loaded) / 8);
}

std::size_t BitStream::Get_Bit_Offset() const {
    return Underrun ? 0 : static_cast<std::size_t>(Current_Bits);
}

std::size_t BitStream::Get_Byte_Offset_Before_Last_Read() const {
    return Underrun ? 0 : static_cast<std::size_t>((Bits_Total - Bits_Before_Last_Read) / 8);
}

} // namespace vosk
