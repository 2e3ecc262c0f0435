/*
 * Decompresses the first gzip member of a buffer with zlib and returns the bytes obtained; empty
 * input or a failed setup gives an empty vector, damaged or cut-off input the part decoded up to
 * there.
 */
#include "Adm_Gzip.h"

#include <zlib.h>

#include <algorithm>

namespace orbicle {

std::vector<std::uint8_t> Inflate_Adm_Gzip(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> output;
    if (size == 0) return output;
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) return output; // 15 + 16: the gzip format only
    output.resize(Adm_Inflate_Start);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(size, 0xFFFFFFFFu));
    std::uint64_t produced = 0;
    for (;;) {
        stream.next_out = output.data() + produced;
        stream.avail_out = static_cast<uInt>(output.size() - produced);
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced = output.size() - stream.avail_out;
        // Z_OK with output space left means that the input has run out, so another round would
        // gain nothing.
        if (result != Z_OK || stream.avail_out != 0) break;
        if (produced >= Max_Adm_Inflated) break;
        output.resize(static_cast<std::size_t>(std::min<std::uint64_t>(produced * 4, Max_Adm_Inflated)));
    }
    inflateEnd(&stream);
    output.resize(static_cast<std::size_t>(produced));
    return output;
}

} // namespace orbicle
