// Event callbacks of tests, and the demux events of one analysis with their data copied during delivery.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"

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
    std::vector<bool> Random_Access; // the frame flag of each block

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        if (size != sizeof(orbicle::Demux_Event_Record)) return;
        orbicle::Demux_Event_Record r;
        std::memcpy(&r, record, sizeof r);
        if ((r.Header.Code & 0xFFFFFF) != (orbicle::Event_Code_Demux & 0xFFFFFF)) return;
        auto* self = reinterpret_cast<Demux_Capture*>(handle);
        self->Blocks.emplace_back(r.Data, r.Data + r.Data_Size);
        self->Random_Access.push_back(r.Frame_Flag != 0);
    }
    void Register(orbicle::Analysis_Config& config) { Register_Event_Callback(config, &Demux_Capture::Receive, this); }
};

// The process-wide demux level, set while it lives.
class Demux_Level {
public:
    // The defaults are loaded first: loaded by the first configuration made, they would set the level back to 0.
    explicit Demux_Level(std::uint8_t value) : Saved(Loaded_Level()) {
        orbicle::Global_Config::Instance().Set_Demux(value);
    }
    ~Demux_Level() { orbicle::Global_Config::Instance().Set_Demux(Saved); }
    Demux_Level(const Demux_Level&) = delete;
    Demux_Level& operator=(const Demux_Level&) = delete;

private:
    static std::uint8_t Loaded_Level() {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        return orbicle::Global_Config::Instance().Get_Demux();
    }
    std::uint8_t Saved;
};

} // namespace trelvox_test
