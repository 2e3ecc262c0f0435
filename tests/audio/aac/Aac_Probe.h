// An AAC parser whose bit reader reads bytes a test builds, for the header and configuration syntax on its own.
#pragma once

#include "config/Analysis_Config.h"
#include "parsers/audio/aac/File_Aac.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aac_probe {

class Aac_Probe : public orbicle::File_Aac {
public:
    Aac_Probe() {
        Attach_Analysis(&Config, &Trace);
        Blocks_Are_Whole = true;
        Element_Stack[0].Extent_Complete = true;
        Create_Stream(orbicle::StreamKind::General);
    }
    void Read_From(const std::vector<std::uint8_t>& bytes) {
        Data = bytes;
        Bit_Reader.Attach(Data.data(), Data.size());
        Bit_Reader_Start_Bits = Data.size() * 8;
    }
    // A value the configuration left for the audio stream, or for the General stream, "(none)" when there is none.
    std::string Info(const char* name) { return Value_In(Infos, name); }
    std::string General(const char* name) { return Value_In(Infos_General, name); }
    orbicle::Analysis_Config Config;
    std::string Trace;
    std::vector<std::uint8_t> Data;

private:
    template <typename Table> static std::string Value_In(const Table& table, const char* name) {
        const auto found = table.find(name);
        return found == table.end() ? std::string("(none)") : found->second.Encode_Utf8();
    }
};

} // namespace aac_probe
