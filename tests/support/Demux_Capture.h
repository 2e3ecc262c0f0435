// Event callbacks of tests, and the demux events of one analysis with their data copied during delivery.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"

#include "WideString.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace trelvox_test {

// Makes receive, called with handle, the event callback of an analysis.
inline void Register_Event_Callback(orbicle::Analysis_Config& config,
                                    void (*receive)(const unsigned char*, std::uint64_t, std::uint64_t),
                                    const void* handle) {
    const std::string text = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(receive)) +
                             ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(handle));
    vosk::WideString value;
    value.Decode_Utf8(text);
    config.Set_Event_Callback(value);
}

struct Demux_Capture {
    std::vector<std::vector<std::uint8_t>> Blocks;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        if (size != sizeof(orbicle::Demux_Event_Record)) return;
        orbicle::Demux_Event_Record r;
        std::memcpy(&r, record, sizeof r);
        if ((r.Header.Code & 0xFFFFFF) != (orbicle::Event_Code_Demux & 0xFFFFFF)) return;
        reinterpret_cast<Demux_Capture*>(handle)->Blocks.emplace_back(r.Data, r.Data + r.Data_Size);
    }
    void Register(orbicle::Analysis_Config& config) { Register_Event_Callback(config, &Demux_Capture::Receive, this); }
};

} // namespace trelvox_test
