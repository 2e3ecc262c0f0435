// What the HEVC tests share: streams made by the HEVC writer and the parser run on them as a file or as a
// container's sub-parser.
#pragma once

#include "parsers/video/hevc/File_Hevc.h"
#include "support/Hevc_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hevc_test_support {

namespace hw = hevc_writer;
using orbicle::StreamKind;

// A source the file reader's trials take for a stream: at least the bytes a stream's header test asks for.
inline std::string Padded(std::string bytes) {
    if (bytes.size() < 2048) bytes.append(2048 - bytes.size(), '\0');
    return bytes;
}

struct Hevc_Run : trelvox_test::Container_Run<orbicle::File_Hevc> {
    explicit Hevc_Run(float parse_speed = 1.0F) : Container_Run(parse_speed) {}
    std::string General(const char* name) { return Field(StreamKind::General, name); }
};

// A VPS, an SPS and a PPS of a small stream (Main@L4, 8-bit lsb of the picture order count).
struct Hevc_Sets {
    hw::Vps Vps;
    hw::Sps Sps;
    hw::Pps Pps;
    std::vector<std::string> Units() const { return {Vps.Unit(), Sps.Unit(), Pps.Unit()}; }
};

// A picture of one slice segment: IDR (type 19) or trailing (type 1) with its order count lsb.
inline std::string Picture_Unit(const Hevc_Sets& sets, bool idr, std::uint32_t poc_lsb = 0, std::uint8_t layer_id = 0) {
    hw::Slice slice;
    slice.nal_unit_type = idr ? 19 : 1;
    slice.slice_type = idr ? 2 : 1;
    slice.pic_order_cnt_lsb = poc_lsb;
    slice.layer_id = layer_id;
    return slice.Unit(sets.Sps);
}

// The sets, an IDR picture and count - 1 P pictures.
inline std::vector<std::string> Short_Units(const Hevc_Sets& sets, std::uint32_t count = 4) {
    std::vector<std::string> units = sets.Units();
    for (std::uint32_t k = 0; k < count; ++k)
        units.push_back(Picture_Unit(sets, k == 0, k));
    return units;
}

// A sub-parser in "hvcC" form: the record, then length-prefixed units, each block a whole frame.
struct Hvcc_Run : Hevc_Run {
    Hvcc_Run() {
        Parser.Is_Sub_Parser = true;
        Parser.Blocks_Are_Whole = true;
        Parser.Must_Synchronise = false;
        Parser.Config_Record_Next = true;
        Parser.Length_Prefixed_Nal = true;
        Parser.Open_Input(orbicle::No_Value);
    }
    void Feed(const std::string& block) {
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    }
};

} // namespace hevc_test_support
