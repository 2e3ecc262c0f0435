// Helpers of the referenced-files tests: P2 cards written into a scratch folder, an analysis of a name with the
// event recorder and options, and the DV fixtures used as essences.
#pragma once

#include "config/Event_Records.h"
#include "support/Scratch_Folder.h"

#include "core/Orbicle_Internal.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace refs_test {

inline const std::string Fixtures = TRELVOX_FIXTURES;

inline vosk::WideString Wide(const std::string& text) {
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

inline std::string Narrow(const vosk::WideString& text) {
    return text.Encode_Utf8();
}

inline void Write_File(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// A P2 side file with the given essence list and clip metadata.
inline std::string P2_Side_File(const std::string& essences, const std::string& metadata = std::string(),
                                const std::string& timing = "<Duration>25</Duration><EditUnit>1/25</EditUnit>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<P2Main xmlns=\"urn:schemas-Professional-Plug-in:P2:"
           "ClipMetadata:v3.1\"><ClipContent><ClipName>0001AB</ClipName><GlobalClipID>0001ABCD</GlobalClipID>" +
           timing + "<EssenceList>" + essences + "</EssenceList><ClipMetadata>" + metadata +
           "</ClipMetadata></ClipContent></P2Main>\n";
}

inline std::string P2_Video(const std::string& rate = "50i") {
    return "<Video><VideoFormat>MXF</VideoFormat><FrameRate>" + rate + "</FrameRate></Video>";
}

inline std::string P2_Audio() {
    return "<Audio><AudioFormat>MXF</AudioFormat></Audio>";
}

// Every event delivered, with the short name of the file-change and missing-file events copied while the callback
// runs (their pointers live only then).
struct Recorder {
    struct Event {
        std::uint32_t Code = 0;
        std::uint64_t Size = 0;
        std::string Name;
    };
    std::vector<Event> Events;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        Event event;
        std::memcpy(&event.Code, record, sizeof event.Code);
        event.Size = size;
        if ((event.Code == orbicle::Event_Code_File_Missing || event.Code == orbicle::Event_Code_File_Change) &&
            size >= 320) {
            const char* name = nullptr;
            std::memcpy(&name, record + 312, sizeof name);
            if (name) event.Name = name;
        }
        reinterpret_cast<Recorder*>(handle)->Events.push_back(std::move(event));
    }
    vosk::WideString Registration() const {
        return Wide("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Recorder::Receive)) +
                    ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    }
    std::size_t Count(std::uint32_t code) const {
        std::size_t count = 0;
        for (const Event& event : Events)
            count += event.Code == code;
        return count;
    }
    // The names of the events of a code, in order.
    std::vector<std::string> Names(std::uint32_t code) const {
        std::vector<std::string> names;
        for (const Event& event : Events)
            if (event.Code == code) names.push_back(event.Name);
        return names;
    }
};

// The result of one analysis: fields through the analysis, events through the recorder.
struct Run {
    Recorder Events;
    std::unique_ptr<orbicle::Orbicle_Internal> Analysis = std::make_unique<orbicle::Orbicle_Internal>();

    std::string Field(orbicle::StreamKind kind, std::uint64_t position, const char* name) {
        return Narrow(Analysis->Get_Field_By_Name(kind, position, Wide(name)));
    }
    std::uint64_t Count(orbicle::StreamKind kind) { return Analysis->Get_Stream_Count(kind); }
};

// Opens the name with the event recorder and the options (key, value) given.
inline std::unique_ptr<Run> Analyse(const std::string& name,
                                    const std::vector<std::pair<std::string, std::string>>& options = {}) {
    auto run = std::make_unique<Run>();
    run->Analysis->Set_Option(u"File_Event_CallBackFunction", run->Events.Registration());
    for (const auto& [key, value] : options)
        run->Analysis->Set_Option(Wide(key), Wide(value));
    run->Analysis->Open_File(Wide(name));
    return run;
}

// Packet by packet: asks the analysis for packets until none remains, at most limit times; the last status word and
// the number of calls.
struct Packets_Read {
    std::uint32_t Status = 0;
    std::size_t Calls = 0;
};
inline Packets_Read Read_All_Packets(Run& run, std::size_t limit = 200) {
    Packets_Read read;
    while (read.Calls < limit) {
        ++read.Calls;
        read.Status = run.Analysis->Parse_Next_Packet();
        if (!(read.Status & orbicle::Orbicle_Internal::Status_More_Packets)) break;
    }
    return read;
}

} // namespace refs_test
