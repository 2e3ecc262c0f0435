// What the GXF and LXF tests share: a parser that records what a container hands it, and the DV fixture's frames.
#pragma once

#include "support/Parser_Run.h"

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gxf_test {

// Keeps, for every block handed to it, its size and the DTS it came with.
class Recording_Parser : public orbicle::File__Analyze {
public:
    struct Block {
        std::uint64_t Size;
        std::uint64_t Dts;
    };
    void Parse_Whole_Buffer() override {
        const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
        if (held != 0) Blocks.push_back({held, Timing_Current.DTS});
        Element_Read_Offset = held;
    }
    std::vector<Block> Blocks;
};

inline std::vector<std::string> Damaged_Frames(std::size_t count) {
    return trelvox_test::Dv_Frames("pal-damaged-25.dv", count, trelvox_test::Pal_Frame);
}

} // namespace gxf_test
