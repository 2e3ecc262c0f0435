// What the program-stream tests share: a parser run over bytes, the bare PES stream cut from a program stream,
// and small program streams built by the writer.
#pragma once

#include "parsers/container/mpegsys/File_MpegPs.h"
#include "support/Parser_Run.h"
#include "support/Ts_Writer.h"

#include <string>

namespace mpegps_test {

using Ps_Run = trelvox_test::Container_Run<orbicle::File_MpegPs>;

// The PES packets of the audio and video streams of a program stream, without packs, system headers and padding.
inline std::string Bare_Pes(const std::string& ps) {
    std::string out;
    std::size_t at = 0;
    while (at + 14 <= ps.size()) {
        const auto id = static_cast<std::uint8_t>(ps[at + 3]);
        std::size_t size = 0;
        if (id == 0xBA)
            size = 14 + (static_cast<std::uint8_t>(ps[at + 13]) & 7);
        else if (id == 0xB9)
            size = 4;
        else
            size = 6 + (static_cast<std::size_t>(static_cast<std::uint8_t>(ps[at + 4])) << 8 |
                        static_cast<std::uint8_t>(ps[at + 5]));
        if ((id >= 0xC0 && id <= 0xEF) && at + size <= ps.size()) out += ps.substr(at, size);
        at += size;
    }
    return out;
}

// An MPEG-2 pack header with a system header for one video and one audio stream, as a program stream begins.
inline std::string Program_Start(std::uint32_t mux_rate = 25200) {
    return ts_writer::Pack_Header(0, mux_rate) + ts_writer::System_Header(1, 1, std::string("\xE0\xC0", 2));
}

} // namespace mpegps_test
