// The caption services a container declares beside its caption streams (an ATSC caption service descriptor, the
// service information of caption distribution packets): owned by the container, handed down to the caption parsers
// through File__Analyze::Caption_Services_Declared.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace orbicle {

// The language of each line-21 field (0 field 1, 1 field 2), and the language and flags of each DTVCC service
// (flags bit 0: the aspect ratio is given, bit 1: 16:9, else 4:3). Languages are UTF-8 text, several joined by ", ".
struct Caption_Service_Map {
    struct Dtvcc_Service {
        std::string Language;
        std::uint8_t Flags = 0;
    };
    std::map<std::uint8_t, std::string> Line21_Languages;
    std::map<std::uint8_t, Dtvcc_Service> Dtvcc_Services;
};

} // namespace orbicle
