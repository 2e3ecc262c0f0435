// Blocks for the bytes a parser keeps between buffers. The block of the parser deleted last on a thread is kept for
// the next parser's tail: a format probe tries one parser after another on the same bytes, and most of them keep a
// tail of the block they did not accept, each in a block of its own that the allocator fetched (and, in a checked
// build, filled and took from pages never touched before).
#pragma once

#include <cstdint>
#include <memory>

namespace orbicle {

// A block of at least wanted bytes (its size in capacity): the kept one when it is large enough, else a new one.
// Its bytes are not cleared.
std::unique_ptr<std::uint8_t[]> Take_Saved_Bytes_Block(std::uint64_t wanted, std::uint64_t& capacity);

// Gives a parser's block back: the larger of it and the kept one is kept (up to 1 MiB), the other freed.
void Give_Back_Saved_Bytes_Block(std::unique_ptr<std::uint8_t[]> block, std::uint64_t capacity);

} // namespace orbicle
