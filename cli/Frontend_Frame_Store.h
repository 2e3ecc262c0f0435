// What the front-end keeps of every analysed DV frame until the reports are written: a fixed 24-byte record per
// frame, and the error text only for the frames that have one. A long transfer has hundreds of thousands of frames,
// so both live in blocks that are added as they fill and never move: memory grows by what is kept and nothing is
// ever copied to a larger place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace trelvox {

// A reference to a kept error text: the arena block in the upper 32 bits, the offset in it in the lower 32.
using Error_Text_Ref = std::uint64_t;
inline constexpr Error_Text_Ref No_Error_Text = ~Error_Text_Ref(0);

// The values of a DV frame event (DvDif_Events.h gives the bits of each word) and its error text reference.
struct Frame_Record {
    std::uint32_t Timecode_Word = 0;
    std::uint32_t Recorded_Date_Time_Word = 0;
    std::uint16_t Month_Day_Frames = 0;
    std::uint8_t Arbitrary_Bits = 0;
    std::uint8_t Level = 0;
    Error_Text_Ref Error_Text = No_Error_Text;
};
static_assert(sizeof(Frame_Record) == 24);

// Zero-terminated texts appended into blocks of Block_Size bytes; a text that does not fit into a block gets a
// block of its own. A reference stays valid until Clear.
class Error_Text_Arena {
public:
    static constexpr std::size_t Block_Size = 64 * 1024;

    Error_Text_Ref Add(std::string_view text);
    // The zero-terminated text, or null for No_Error_Text or a reference this arena did not give.
    const char* Text(Error_Text_Ref reference) const;
    void Clear();

private:
    std::vector<std::unique_ptr<char[]>> Blocks;
    // The block that short texts are appended to, and how much of it is used.
    std::size_t Current = 0;
    std::size_t Used = Block_Size;
};

// The records of one source in append order. The first blocks are small, so that a folder of short files keeps
// little per file; the blocks then double up to Largest_Block records.
class Frame_Record_Blocks {
public:
    static constexpr std::size_t First_Block = 32;
    static constexpr std::size_t Largest_Block = 4096;

    void Push(const Frame_Record& record);
    std::size_t Size() const { return Count; }
    // The record at an index below Size().
    const Frame_Record& operator[](std::size_t index) const;

private:
    std::vector<std::unique_ptr<Frame_Record[]>> Blocks;
    std::size_t Count = 0;
};

} // namespace trelvox
