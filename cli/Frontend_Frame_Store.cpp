/*
 * Stores frame records and their error texts in blocks that are added and never resized, so the
 * address of an entry survives later additions. A text is reached through the 64-bit reference
 * that Add returns and Text turns back into a pointer. A record is found from its index alone,
 * with the same arithmetic for writing and reading.
 */
#include "Frontend_Frame_Store.h"

#include <bit>
#include <cstring>
#include <limits>

namespace trelvox {

namespace {

// 32 doubled 7 times is 4096, so blocks 0 to 6 hold 32 to 2048 records, 4064 together.
constexpr unsigned Growth_Steps =
    std::countr_zero(Frame_Record_Blocks::Largest_Block / Frame_Record_Blocks::First_Block);
// Holds only if the ratio of the two sizes is a power of two, which the shifts below rely on.
static_assert(Frame_Record_Blocks::Largest_Block == Frame_Record_Blocks::First_Block << Growth_Steps);
// Records held by the growing blocks, before the first block of the largest size.
constexpr std::size_t Growing_Capacity = Frame_Record_Blocks::First_Block * ((std::size_t(1) << Growth_Steps) - 1);

std::size_t Block_Capacity(std::size_t block) {
    return block < Growth_Steps ? Frame_Record_Blocks::First_Block << block : Frame_Record_Blocks::Largest_Block;
}

struct Block_Place {
    std::size_t Block;
    std::size_t Offset;
};

// Index 100 gives 100 / 32 + 1 = 4, whose bit width is 3, so block 2; that block starts at 32 * 3
// = 96, so the offset is 4. Index 4064 is the first record of block 7.
Block_Place Place_Of(std::size_t index) {
    if (index < Growing_Capacity) {
        const std::size_t block = std::bit_width(index / Frame_Record_Blocks::First_Block + 1) - 1;
        return {block, index - Frame_Record_Blocks::First_Block * ((std::size_t(1) << block) - 1)};
    }
    const std::size_t beyond = index - Growing_Capacity;
    return {Growth_Steps + beyond / Frame_Record_Blocks::Largest_Block, beyond % Frame_Record_Blocks::Largest_Block};
}

} // namespace

Error_Text_Ref Error_Text_Arena::Add(std::string_view text) {
    const std::size_t needed = text.size() + 1;
    // Offsets live in 32 bits; an own block always starts at offset 0, so only the block count can run out.
    if (Blocks.size() >= std::numeric_limits<std::uint32_t>::max()) return No_Error_Text;
    char* target = nullptr;
    Error_Text_Ref reference = No_Error_Text;
    if (needed > Block_Size) {
        // Current and Used stay untouched, so short texts go on filling the block they were in.
        Blocks.push_back(std::make_unique_for_overwrite<char[]>(needed));
        target = Blocks.back().get();
        reference = static_cast<Error_Text_Ref>(Blocks.size() - 1) << 32;
    } else {
        // Used starts at Block_Size, so the first short text opens a block before Blocks[Current]
        // is read.
        if (needed > Block_Size - Used) {
            Blocks.push_back(std::make_unique_for_overwrite<char[]>(Block_Size));
            Current = Blocks.size() - 1;
            Used = 0;
        }
        target = Blocks[Current].get() + Used;
        reference = static_cast<Error_Text_Ref>(Current) << 32 | Used;
        Used += needed;
    }
    if (!text.empty()) std::memcpy(target, text.data(), text.size());
    target[text.size()] = '\0';
    return reference;
}

const char* Error_Text_Arena::Text(Error_Text_Ref reference) const {
    if (reference == No_Error_Text) return nullptr;
    const std::size_t block = static_cast<std::size_t>(reference >> 32);
    const std::size_t offset = static_cast<std::size_t>(reference & 0xFFFFFFFF);
    if (block >= Blocks.size() || offset >= Block_Size) return nullptr;
    return Blocks[block].get() + offset;
}

void Error_Text_Arena::Clear() {
    Blocks.clear();
    Blocks.shrink_to_fit();
    Current = 0;
    Used = Block_Size;
}

void Frame_Record_Blocks::Push(const Frame_Record& record) {
    const Block_Place place = Place_Of(Count);
    // Count grows by one per call, so the block needed is at most one past the last.
    if (place.Block == Blocks.size())
        Blocks.push_back(std::make_unique_for_overwrite<Frame_Record[]>(Block_Capacity(place.Block)));
    Blocks[place.Block][place.Offset] = record;
    ++Count;
}

const Frame_Record& Frame_Record_Blocks::operator[](std::size_t index) const {
    const Block_Place place = Place_Of(index);
    return Blocks[place.Block][place.Offset];
}

} // namespace trelvox
