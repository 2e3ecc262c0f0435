// Writes SMPTE ST 337 bursts of Dolby E frames (the test writer's default frame: program configuration 0, 20-bit
// words at 25 fps) as raw 24-bit little-endian stereo samples at 48 kHz, one burst a 40 ms period, each starting
// 192 sample pairs (4 ms) into its period:
//   make_dolbye_bursts OUTPUT.s24le [FRAMES]
#include "DolbyE_Writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_dolbye_bursts OUTPUT.s24le [FRAMES]\n");
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 3;
    const dolbye_writer::Frame_Params params;
    const dolbye_writer::Bytes frame = dolbye_writer::Write_Frame(params);
    const dolbye_writer::Bytes samples = dolbye_writer::Bursts_20_In_24(
        std::vector<dolbye_writer::Bytes>(count > 0 ? count : 1, frame), dolbye_writer::Frame_Bits(params, frame),
        3840, 384);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    return out ? 0 : 1;
}
