// Wraps a raw 625/50 DV file in an LXF file of header version 0 or 1 with the test writer, frame by frame:
//   make_lxf INPUT.dv OUTPUT.lxf [0|1]
#include "Lxf_Writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_lxf INPUT.dv OUTPUT.lxf [0|1]\n");
        return 2;
    }
    const std::uint32_t version = argc > 3 ? static_cast<std::uint32_t>(std::atoi(argv[3])) : 1;
    std::ifstream in(argv[1], std::ios::binary);
    std::ofstream out(argv[2], std::ios::binary);
    if (!in || !out) return 1;
    out << lxf_writer::Dv_Lxf({}, version);
    const std::uint64_t duration = version == 0 ? 2 : 28800;
    std::string frame(144000, '\0');
    for (std::uint64_t k = 0; in.read(frame.data(), static_cast<std::streamsize>(frame.size())); ++k)
        out << lxf_writer::Video_Packet(version, k * duration, duration, frame);
    return out ? 0 : 1;
}
