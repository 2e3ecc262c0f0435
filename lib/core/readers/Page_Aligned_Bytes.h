// Page_Aligned_Bytes: blocks of bytes that begin on a page boundary, for the readers' buffers. The system's copy of
// a file's bytes from its page cache is several times slower into bytes that do not begin on a 64-byte boundary, as
// the allocator's large blocks do not (they begin 16 bytes into a page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace orbicle {

inline constexpr std::size_t Page_Alignment = 0x1000;

struct Page_Aligned_Free {
    void operator()(std::uint8_t* bytes) const noexcept {
        ::operator delete[](bytes, std::align_val_t(Page_Alignment));
    }
};

using Page_Aligned_Bytes = std::unique_ptr<std::uint8_t[], Page_Aligned_Free>;

// size bytes, not cleared.
inline Page_Aligned_Bytes Make_Page_Aligned_Bytes(std::size_t size) {
    return Page_Aligned_Bytes(static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t(Page_Alignment))));
}

} // namespace orbicle
