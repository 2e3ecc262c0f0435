// H.263 picture headers of our own for the parser tests (ITU-T H.263 5.1): the picture start code, the temporal
// reference, PTYPE with a standard source format or PLUSPTYPE with its optional part and a custom picture format,
// then filler bytes that hold no start code.
#pragma once

#include "support/Start_Code_Writer.h"

#include <cstdint>
#include <string>

namespace h263_writer {

struct Picture {
    std::uint8_t Temporal_Reference = 0;
    std::uint8_t Source_Format = 2; // QCIF; 7: PLUSPTYPE
    std::uint8_t Ufep = 1;
    std::uint8_t Extended_Source_Format = 6; // custom
    std::uint8_t Par_Code = 1;
    std::uint8_t Par_Width = 0; // EPAR, for code 15
    std::uint8_t Par_Height = 0;
    std::uint16_t Width = 320;
    std::uint16_t Height = 240;
    std::size_t Filler = 40;
};

inline std::string Picture_Header(const Picture& p) {
    start_code_writer::Bits bits;
    bits.Put(0x20, 22); // picture start code
    bits.Put(p.Temporal_Reference, 8);
    bits.Put(1, 1);
    bits.Put(0, 1);
    bits.Put(0, 3); // split screen, document camera, freeze release
    bits.Put(p.Source_Format, 3);
    if (p.Source_Format != 7) {
        bits.Put(0, 5);
    } else {
        bits.Put(p.Ufep, 3);
        if (p.Ufep == 1) {
            bits.Put(p.Extended_Source_Format, 3);
            bits.Put(0, 11);
            bits.Put(8, 4); // 1000
        }
        bits.Put(0, 6); // picture type code, RPR, RRU, RTYPE
        bits.Put(1, 3); // 001
        bits.Put(0, 1); // CPM
        if (p.Ufep == 1 && p.Extended_Source_Format == 6) {
            bits.Put(p.Par_Code, 4);
            bits.Put(p.Width / 4 - 1, 9);
            bits.Put(1, 1);
            bits.Put(p.Height / 4, 9);
            if (p.Par_Code == 15) {
                bits.Put(p.Par_Width, 8);
                bits.Put(p.Par_Height, 8);
            }
        }
    }
    bits.Put(1, 1);
    return bits.Bytes() + std::string(p.Filler, '\x55');
}

} // namespace h263_writer
