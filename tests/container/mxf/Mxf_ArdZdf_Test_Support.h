// What the ARD_ZDF profile tests share: the items of descriptors and the video fields of a file that meets
// "ARD_ZDF_HDF-02a" (AVC-Intra class 100, 1080i25, eight AES3 sound tracks), written out value by value, and a
// parser that stands in for the video parser with the fields given.
#pragma once

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mxf_ardzdf_support {

using orbicle::Make_Mxf_Rational;
using orbicle::Make_Mxf_UInt_BE;
using orbicle::Make_Mxf_UL;
using orbicle::Mxf_Set_Items;

inline std::string U(std::uint64_t value, unsigned bytes) {
    return Make_Mxf_UInt_BE(value, bytes);
}

// Labels 06.0E.2B.34.04.01.01.vv and their last eight bytes.
inline std::string Label(std::uint8_t version, std::uint64_t low) {
    return Make_Mxf_UL(0x060E2B3404010100 | version, low);
}

// A batch of one item of n bytes.
inline std::string Batch_Of(const std::string& item) {
    return U(1, 4) + U(item.size(), 4) + item;
}
inline std::string Fixed_Minimum() {
    return Batch_Of("\x85" + std::string(23, '\0'));
}

// The picture descriptor of an HDF-02 file.
inline Mxf_Set_Items Hdf02_Picture() {
    return {
        {0x3004, Label(0x0A, 0x0D01030102106001)},
        {0x3201, Label(0x0A, 0x0401020201323102)},
        {0x3001, Make_Mxf_Rational(25, 1)},
        {0x320E, Make_Mxf_Rational(16, 9)},
        {0x3215, U(4, 1)},
        {0x320C, U(1, 1)},
        {0x3209, U(1920, 4)},
        {0x3208, U(540, 4)},
        {0x3205, U(1920, 4)},
        {0x3204, U(540, 4)},
        {0x3203, U(1920, 4)},
        {0x3202, U(544, 4)},
        {0x3206, U(0, 4)},
        {0x3207, U(0, 4)},
        {0x320A, U(0, 4)},
        {0x320B, U(0, 4)},
        {0x320D, U(2, 4) + U(4, 4) + U(21, 4) + U(584, 4)},
        {0x3210, Label(0x01, 0x0401010101020000)},
        {0x3213, U(0, 4)},
        {0x3214, U(0, 4)},
        {0x3303, U(0, 1)},
        {0x3304, U(64, 4)},
        {0x3305, U(940, 4)},
        {0x3306, U(897, 4)},
        {0x3302, U(2, 4)},
        {0x3308, U(1, 4)},
        {0x3301, U(10, 4)},
        {0x3002, U(250, 8)},
        {0x3307, U(0, 2)},
        {0x3218, U(0x44, 1)},
        {0x3212, U(1, 1)},
        {0x3216, U(0, 4)},
        {0x3217, U(0, 4)},
    };
}

// Its AVC sub-descriptor (items 04.01.06.06.01.xx.00.00).
inline Mxf_Set_Items Hdf02_Avc_Sub_Descriptor() {
    const auto item = [](std::uint64_t number) { return 0x0401060601000000 | number << 16; };
    return {
        {item(0x0E), U(0, 1)},    {item(0x04), U(1, 1)},         {item(0x07), U(1, 1)},
        {item(0x08), U(1, 2)},    {item(0x09), U(0, 2)},         {item(0x0A), U(122, 1)},
        {item(0x0C), U(0x10, 1)}, {item(0x0D), U(41, 1)},        {item(0x10), U(0xA0, 1)},
        {item(0x11), U(0xA0, 1)}, {item(0x0B), U(112000000, 4)}, {item(0x14), U(111000000, 4)},
    };
}

// One of its AES3 sound descriptors: PCM, 24 bits, one channel, minimum channel status.
inline Mxf_Set_Items Hdf02_Sound() {
    return {
        {0x3004, Label(0x01, 0x0D01030102060300)},
        {0x3D06, Label(0x0A, 0x0402020101000000)},
        {0x3001, Make_Mxf_Rational(48000, 1)},
        {0x3002, U(250, 8)},
        {0x3D03, Make_Mxf_Rational(48000, 1)},
        {0x3D02, U(1, 1)},
        {0x3D07, U(1, 4)},
        {0x3D01, U(24, 4)},
        {0x3D0A, U(3, 2)},
        {0x3D09, U(144000, 4)},
        {0x3D10, Batch_Of(U(1, 1))},
        {0x3D11, Fixed_Minimum()},
    };
}

using Video_Fields = std::vector<std::pair<const char*, std::string>>;

// The video stream of an AVC-Intra class 100 1080i25 stream, MBAFF coded.
inline Video_Fields Hdf02_Video() {
    return {{"Format", "AVC"},
            {"Format_Profile", "High 4:2:2 Intra@L4.1"},
            {"Width", "1920"},
            {"Height", "1080"},
            {"FrameRate", "25.000"},
            {"ScanType", "MBAFF"},
            {"ChromaSubsampling", "4:2:2"},
            {"BitDepth", "10"}};
}

// A parser with one video stream holding the fields given.
class Video_Stand_In : public orbicle::File__Analyze {
public:
    explicit Video_Stand_In(const Video_Fields& fields) {
        Attach_Analysis(&Config, nullptr);
        Create_Stream(orbicle::StreamKind::Video);
        for (const auto& [name, value] : fields)
            Fill_Field_By_Name_String(orbicle::StreamKind::Video, 0, name, value, true);
    }

private:
    orbicle::Analysis_Config Config;
};

} // namespace mxf_ardzdf_support
