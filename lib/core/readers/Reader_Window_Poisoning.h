// Reader_Window_Poisoning: a checked build sees a parser's read of a reader's buffer outside the bytes it was fed
// (and the file's bytes before them) as one outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBICLE_READER_POISONING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ORBICLE_READER_POISONING)
#define ORBICLE_READER_POISONING 1
#endif
#ifdef ORBICLE_READER_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace orbicle {

inline void Reader_Window_Poison([[maybe_unused]] const std::uint8_t* begin, [[maybe_unused]] std::size_t size) {
#ifdef ORBICLE_READER_POISONING
    ASAN_POISON_MEMORY_REGION(begin, size);
#endif
}

inline void Reader_Window_Unpoison([[maybe_unused]] const std::uint8_t* begin, [[maybe_unused]] std::size_t size) {
#ifdef ORBICLE_READER_POISONING
    ASAN_UNPOISON_MEMORY_REGION(begin, size);
#endif
}

} // namespace orbicle
