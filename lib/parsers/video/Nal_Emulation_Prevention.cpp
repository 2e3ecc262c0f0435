// Emulation prevention of the NAL unit video formats: the search steps over non-zero bytes two at a time.
#include "parsers/video/Nal_Emulation_Prevention.h"

#include "Byte_Scan.h"

#include <cstring>

namespace orbicle {

void Find_Emulation_Prevention_Bytes(const std::uint8_t* in, std::uint64_t size,
                                     std::vector<std::uint64_t>& positions) {
    positions.clear();
    // Two zeros before a 0x03 in the input are two zeros before it in the copy: a removed byte is never 0.
    for (std::uint64_t p = 0; p + 2 < size;) {
        p = static_cast<std::uint64_t>(vosk::Find_Zero_Pair(in + p, in + size) - in);
        if (p + 2 >= size) break;
        if (in[p + 2] == 0x03) {
            positions.push_back(p + 2);
            p += 3;
        } else {
            ++p;
        }
    }
}

void Copy_Without_Emulation_Prevention(const std::uint8_t* in, std::uint64_t size,
                                       std::vector<std::uint64_t>& positions, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(size - positions.size()));
    std::uint64_t from = 0;
    std::uint8_t* to = out.data();
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const std::uint64_t at = positions[k];
        std::memcpy(to, in + from, static_cast<std::size_t>(at - from));
        to += at - from;
        from = at + 1;
        positions[k] = at - k;
    }
    if (size > from) std::memcpy(to, in + from, static_cast<std::size_t>(size - from));
}

} // namespace orbicle
