// Bit readers over a byte buffer they do not own.
//
// - Msb_Bit_Reader: most significant bit first, no virtual operations; behind the parsers' bit getters, so every
//   read is inline and touches only the bytes it needs.
// - BitStream: the reader with virtual operations, most significant bit first; the base of BitStream_LE.
// - BitStream_LE: least significant bit first, for formats that pack fields from the low end of each byte.
//
// All read at most 32 bits per call, report the end of the data instead of reading past it, and never throw.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vosk {

// 2^n - 1 for n = 0 to 32.
inline constexpr std::uint32_t Bit_Masks[33] = {
    0x00000000u, 0x00000001u, 0x00000003u, 0x00000007u, 0x0000000Fu, 0x0000001Fu, 0x0000003Fu, 0x0000007Fu, 0x000000FFu,
    0x000001FFu, 0x000003FFu, 0x000007FFu, 0x00000FFFu, 0x00001FFFu, 0x00003FFFu, 0x00007FFFu, 0x0000FFFFu, 0x0001FFFFu,
    0x0003FFFFu, 0x0007FFFFu, 0x000FFFFFu, 0x001FFFFFu, 0x003FFFFFu, 0x007FFFFFu, 0x00FFFFFFu, 0x01FFFFFFu, 0x03FFFFFFu,
    0x07FFFFFFu, 0x0FFFFFFFu, 0x1FFFFFFFu, 0x3FFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu,
};

// Most significant bit first, without virtual dispatch. The owner attaches it by setting the fields (or with
// Attach) and reads Bits_Remaining/Bits_Total back to learn how many bytes were consumed.
class Msb_Bit_Reader {
public:
    const std::uint8_t* Next_Byte = nullptr; // next byte to load
    std::uint64_t Bits_Remaining = 0;        // unread bits; the low three bits are the unread bits of Current_Byte
    std::uint64_t Bits_Total = 0;            // bits at attachment
    std::uint8_t Current_Byte = 0;           // last byte loaded
    bool Underrun = false;                   // a read asked for more bits than remained; cleared by Attach

    void Attach(const std::uint8_t* data, std::size_t size) {
        Next_Byte = data;
        Bits_Remaining = Bits_Total = static_cast<std::uint64_t>(size) * 8;
        Current_Byte = 0;
        Underrun = false;
    }
    void Detach() {
        Next_Byte = nullptr;
        Bits_Remaining = Bits_Total = 0;
        Current_Byte = 0;
        Underrun = false;
    }

    // count: 0 to 32 (a larger count gives 0 and changes nothing). The first bit read lands in the highest
    // position of the result. Reading past the end sets Underrun, consumes everything and gives 0.
    std::uint32_t Read_Bits(std::uint8_t count) {
        const unsigned unread = static_cast<unsigned>(Bits_Remaining & 7);
        if (unread >= count) {
            // Inside the current byte: no memory access (a count of 0 gives 0).
            Bits_Remaining -= count;
            return (static_cast<std::uint32_t>(Current_Byte) >> (unread - count)) & Bit_Masks[count];
        }
        if (count > 32) return 0;
        if (Bits_Remaining < count) {
            Underrun = true;
            Bits_Remaining = 0;
            return 0;
        }
        std::uint64_t value = Current_Byte & Bit_Masks[unread];
        unsigned needed = count - unread;
        while (needed >= 8) {
            Current_Byte = *Next_Byte++;
            value = (value << 8) | Current_Byte;
            needed -= 8;
        }
        if (needed != 0) {
            Current_Byte = *Next_Byte++;
            value = (value << needed) | (Current_Byte >> (8 - needed));
        }
        Bits_Remaining -= count;
        return static_cast<std::uint32_t>(value);
    }

    bool Read_Bit() {
        const unsigned unread = static_cast<unsigned>(Bits_Remaining & 7);
        if (unread != 0) {
            --Bits_Remaining;
            return (Current_Byte >> (unread - 1)) & 1;
        }
        if (Bits_Remaining == 0) {
            Underrun = true;
            return false;
        }
        Current_Byte = *Next_Byte++;
        --Bits_Remaining;
        return (Current_Byte >> 7) != 0;
    }

    // count: 1 to 8.
    std::uint8_t Read_Up_To_8_Bits(std::uint8_t count) { return static_cast<std::uint8_t>(Read_Bits(count)); }
    // count: 1 to 16.
    std::uint16_t Read_Up_To_16_Bits(std::uint8_t count) { return static_cast<std::uint16_t>(Read_Bits(count)); }

    // count: 0 to 64 (a larger count gives 0 and consumes nothing); 0 when the underrun flag is set afterwards.
    std::uint64_t Read_Up_To_64_Bits(std::uint8_t count) {
        if (count > 64) return 0;
        const std::uint8_t high_count = count > 32 ? static_cast<std::uint8_t>(count - 32) : 0;
        const std::uint64_t high = Read_Bits(high_count);
        const std::uint64_t low = Read_Bits(static_cast<std::uint8_t>(count - high_count));
        return Underrun ? 0 : (high << 32) | low;
    }

    // count: 0 to 32. The next bits without consuming them; too few bits left is an underrun, which empties
    // the reader as a read would.
    std::uint32_t Peek_Bits(std::uint8_t count) {
        if (count > Bits_Remaining) {
            Underrun = true;
            Bits_Remaining = 0;
            return 0;
        }
        const std::uint8_t* next = Next_Byte;
        const std::uint64_t remaining = Bits_Remaining;
        const std::uint8_t current = Current_Byte;
        const std::uint32_t value = Read_Bits(count);
        Next_Byte = next;
        Bits_Remaining = remaining;
        Current_Byte = current;
        return value;
    }

    // variable_bits(n) of E-AC-3 and its EMDF metadata: groups of n bits (1 to 16), each followed by a flag that asks
    // for one more; each further group adds one to the value before the shift. Too few bits for a group and its
    // flag: underrun, the reader emptied, the value read so far.
    std::uint32_t Read_Variable_Bits(std::uint8_t n) {
        std::uint32_t value = 0;
        for (;;) {
            if (Bits_Remaining < n + 1u) {
                Underrun = true;
                Bits_Remaining = 0;
                return value;
            }
            value += Read_Bits(n);
            if (!Read_Bit()) return value;
            value = (value << n) + (1u << n);
        }
    }

    // Any count; past the end: underrun and empty.
    void Skip_Bits(std::uint64_t count) {
        if (count > Bits_Remaining) {
            Underrun = true;
            Bits_Remaining = 0;
            return;
        }
        const std::uint64_t unread = Bits_Remaining & 7;
        if (count > unread) {
            // The byte holding the last bit skipped becomes the current byte.
            Next_Byte += (count - unread - 1) / 8;
            Current_Byte = *Next_Byte++;
        }
        Bits_Remaining -= count;
    }
};

// Reader with virtual operations, most significant bit first. Created in underrun (nothing attached).
class BitStream {
public:
    BitStream() = default;
    BitStream(const std::uint8_t* data, std::size_t size) { BitStream::Attach_Buffer(data, size); }
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;
    virtual ~BitStream();

    // Attaching the buffer that is already attached (same data and size) keeps the position.
    virtual void Attach_Buffer(const std::uint8_t* data, std::size_t size);
    // count: 1 to 32; 0 and larger counts give 0 and change nothing. Past the end: underrun, empty, 0.
    virtual std::uint32_t Read_Bits(std::size_t count);
    // Any count; past the end: underrun and empty.
    virtual void Skip_Bits(std::size_t count);
    virtual std::uint64_t Count_Remaining_Bits() const;
    // Drops the unread bits of the current byte, so that the next read starts on a byte boundary.
    virtual void Align_To_Byte();
    // Bytes loaded so far (a partly read byte included); 0 after an underrun.
    virtual std::size_t Get_Byte_Offset() const;
    // Unread bits of the current byte; 0 after an underrun.
    virtual std::size_t Get_Bit_Offset() const;
    // Byte offset at the start of the last read or skip; 0 after an underrun.
    virtual std::size_t Get_Byte_Offset_Before_Last_Read() const;

    bool Is_Underrun() const { return Underrun; }

protected:
    const std::uint8_t* Buffer = nullptr; // next byte to load
    std::uint64_t Bits_Not_Loaded = 0;
    std::uint64_t Bits_Total = 0;
    std::uint64_t Bits_Before_Last_Read = 0;
    std::uint8_t Current_Byte = 0;
    std::uint64_t Current_Bits = 0; // unread bits of Current_Byte, 0 to 8
    bool Underrun = true;

private:
    // The buffer as attached, to recognise a repeated attachment of it.
    const std::uint8_t* Attached_Data = nullptr;
    std::size_t Attached_Size = 0;
    void Advance(std::uint64_t count);
};

// Least significant bit first: bit 0 of a byte is read first, and later bytes fill higher positions.
// Reading past the end gives 0xFFFFFFFF and detaches the reader (every offset and count then reads 0).
class BitStream_LE final : public BitStream {
public:
    BitStream_LE() = default;
    BitStream_LE(const std::uint8_t* data, std::size_t size) { BitStream_LE::Attach_Buffer(data, size); }

    void Attach_Buffer(const std::uint8_t* data, std::size_t size) override {
        Start = Current = Last_Read = data;
        Size = data ? size : 0;
        Bytes_Consumed = 0;
        Bits_Consumed = 0;
        Underrun = Size == 0;
    }

    // count: 0 to 32 (a larger count gives 0 and changes nothing).
    std::uint32_t Read_Bits(std::size_t count) override {
        if (count > 32) return 0;
        Last_Read = Current;
        const std::size_t left = Size - Bytes_Consumed;
        // With 5 bytes or more left every read of up to 32 bits fits.
        if (left < 5 && Bits_Consumed + count > left * 8) {
            BitStream_LE::Attach_Buffer(nullptr, 0);
            return 0xFFFFFFFFu;
        }
        if (count == 0) return 0;
        const std::size_t span = Bits_Consumed + count;
        std::uint64_t value = Current[0];
        for (std::size_t i = 1; i * 8 < span; ++i)
            value |= static_cast<std::uint64_t>(Current[i]) << (8 * i);
        Current += span / 8;
        Bytes_Consumed += span / 8;
        const std::size_t shift = Bits_Consumed;
        Bits_Consumed = span % 8;
        return static_cast<std::uint32_t>(value >> shift) & Bit_Masks[count];
    }

    // Drops count bits (any count); past the end the reader detaches as a read would.
    void Skip_Bits(std::size_t count) override {
        if (count <= 32) {
            Read_Bits(count);
            return;
        }
        if (count > Count_Remaining_Bits()) {
            BitStream_LE::Attach_Buffer(nullptr, 0);
            return;
        }
        // Taken as steps of 32 bits and a rest: the last step starts count % 32 (or 32) bits before the end.
        const std::size_t lastStep = count % 32 ? count % 32 : 32;
        const std::size_t before = Bits_Consumed + count - lastStep;
        Last_Read = Current + before / 8;
        const std::size_t span = Bits_Consumed + count;
        Current += span / 8;
        Bytes_Consumed += span / 8;
        Bits_Consumed = span % 8;
    }

    std::uint64_t Count_Remaining_Bits() const override {
        return static_cast<std::uint64_t>(Size - Bytes_Consumed) * 8 - Bits_Consumed;
    }
    void Align_To_Byte() override {
        if (Bits_Consumed != 0) Read_Bits(8 - Bits_Consumed);
    }
    // Whole bytes consumed.
    std::size_t Get_Byte_Offset() const override { return static_cast<std::size_t>(Current - Start); }
    // Bits consumed in the current byte (counted from its low end).
    std::size_t Get_Bit_Offset() const override { return Bits_Consumed; }
    std::size_t Get_Byte_Offset_Before_Last_Read() const override {
        return static_cast<std::size_t>(Last_Read - Start);
    }

private:
    std::size_t Bytes_Consumed = 0;
    std::size_t Bits_Consumed = 0; // 0 to 7
    const std::uint8_t* Start = nullptr;
    const std::uint8_t* Current = nullptr;
    const std::uint8_t* Last_Read = nullptr;
    std::size_t Size = 0;
};

} // namespace vosk
