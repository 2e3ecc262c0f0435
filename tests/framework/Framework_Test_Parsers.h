// Small parsers and helpers for the framework tests.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"
#include "support/Demux_Capture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace framework_test {

// Records every event delivered to the callback of an analysis.
struct Event_Log {
    struct Event {
        std::uint32_t Code;
        std::uint64_t Size;
        std::vector<unsigned char> Bytes;
    };
    std::vector<Event> Events;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto* log = reinterpret_cast<Event_Log*>(handle);
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        log->Events.push_back({code, size, std::vector<unsigned char>(record, record + size)});
    }

    void Register(orbicle::Analysis_Config& config) {
        trelvox_test::Register_Event_Callback(config, &Event_Log::Receive, this);
    }

    std::size_t Count(std::uint32_t code) const {
        std::size_t count = 0;
        for (const Event& event : Events)
            count += event.Code == code;
        return count;
    }
    const Event* Find(std::uint32_t code) const {
        for (const Event& event : Events)
            if (event.Code == code) return &event;
        return nullptr;
    }
    static std::uint64_t Read_U64(const Event& event, std::size_t offset) {
        std::uint64_t value = 0;
        std::memcpy(&value, event.Bytes.data() + offset, sizeof value);
        return value;
    }
};

// A tag-length-value format: each element is a code byte, a length byte and that many payload bytes. The parser
// accepts at its file header and records every payload it reads.
class Tlv_Parser : public orbicle::File__Analyze {
public:
    struct Element {
        std::uint64_t Code;
        std::vector<std::uint8_t> Payload;
        bool operator==(const Element&) const = default;
    };
    std::vector<Element> Elements;
    bool Finish_After_First = false; // asks to finish after the first element
    int Header_Reads = 0;

    void Read_File_Header() override { Accept_Parser("TLV"); }

    bool Test_Element_Header() override { return Buffer_Length - Buffer_Cursor >= 2; }

    void Read_Element_Header() override {
        ++Header_Reads;
        const std::uint8_t* header = Buffer_Data + Buffer_Cursor;
        Element_Read_Offset = 2;
        Set_Header_Code(header[0]);
        Set_Header_Size(2 + header[1]);
    }

    void Read_Element_Payload() override {
        const std::uint8_t* payload = Buffer_Data + Buffer_Cursor;
        Elements.push_back({Current_Element_Code, std::vector<std::uint8_t>(payload, payload + Element_Data_Size)});
        if (Finish_After_First) Request_Finish();
    }
};

// Takes each buffer as one element and records its bytes; accepts at the file header.
class Collecting_Parser : public orbicle::File__Analyze {
public:
    std::vector<std::uint8_t> Bytes;
    void Read_File_Header() override { Accept_Parser("Collect"); }
    void Read_Element_Payload() override {
        Bytes.insert(Bytes.end(), Buffer_Data + Buffer_Cursor, Buffer_Data + Buffer_Cursor + Element_Data_Size);
    }
};

// The shared per-analysis configuration and event log of a test, with a parser attached to them.
template <typename Parser> struct Analysis {
    orbicle::Analysis_Config Config;
    Event_Log Log;
    Parser Subject;

    explicit Analysis(float parse_speed = 1.0f) {
        Log.Register(Config);
        Config.Set_File_ParseSpeed(parse_speed);
        Subject.Attach_Analysis(&Config, nullptr);
    }
};

inline std::vector<std::uint8_t> Tlv_Bytes(const std::vector<std::pair<std::uint8_t, std::string>>& elements) {
    std::vector<std::uint8_t> bytes;
    for (const auto& [code, payload] : elements) {
        bytes.push_back(code);
        bytes.push_back(static_cast<std::uint8_t>(payload.size()));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    }
    return bytes;
}

} // namespace framework_test
