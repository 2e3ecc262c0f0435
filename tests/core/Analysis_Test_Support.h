// Helpers of the per-file analysis and file reader tests: an event recorder, a scratch folder and a small parser
// that records what it is fed.
#pragma once

#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace analysis_test {

// Every event delivered to a callback, copied while the callback runs (pointers in records live only then).
struct Event_Recorder {
    struct Event {
        std::uint32_t Code = 0;
        std::uint64_t Size = 0;
        std::vector<unsigned char> Bytes;
        std::string Text_Local;   // the zero-terminated local text at 320 (file start) or 344 (log), when present
        std::u16string Text_Wide; // the wide text at 328 (file start) or 336 (log), when present
    };
    std::vector<Event> Events;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto* recorder = reinterpret_cast<Event_Recorder*>(handle);
        Event event;
        std::memcpy(&event.Code, record, sizeof event.Code);
        event.Size = size;
        event.Bytes.assign(record, record + size);
        std::size_t local_at = 0;
        std::size_t wide_at = 0;
        if (event.Code == orbicle::Event_Code_File_Start && size >= 336) {
            local_at = 320;
            wide_at = 328;
        } else if (event.Code == orbicle::Event_Code_Log && size >= 352) {
            local_at = 344;
            wide_at = 336;
        }
        if (local_at) {
            const char* local;
            const char16_t* wide;
            std::memcpy(&local, record + local_at, sizeof local);
            std::memcpy(&wide, record + wide_at, sizeof wide);
            if (local) event.Text_Local = local;
            if (wide) event.Text_Wide = wide;
        }
        recorder->Events.push_back(std::move(event));
    }

    // The registration text of the callback options.
    vosk::WideString Registration() const {
        const std::string text = "CallBack=memory://" +
                                 std::to_string(reinterpret_cast<std::uintptr_t>(&Event_Recorder::Receive)) +
                                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        vosk::WideString value;
        value.Decode_Utf8(text);
        return value;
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
    static std::uint64_t U64(const Event& event, std::size_t offset) {
        std::uint64_t value = 0;
        std::memcpy(&value, event.Bytes.data() + offset, sizeof value);
        return value;
    }
    static std::uint32_t U32(const Event& event, std::size_t offset) {
        std::uint32_t value = 0;
        std::memcpy(&value, event.Bytes.data() + offset, sizeof value);
        return value;
    }
};

// Receives the process-wide events (log messages) for the life of the object.
struct Global_Event_Scope {
    Event_Recorder Recorder;
    Global_Event_Scope() {
        // The first reset of the configuration would drop a registration made before it.
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        orbicle::Global_Config::Instance().Set_Event_Callback(Recorder.Registration());
    }
    ~Global_Event_Scope() { orbicle::Global_Config::Instance().Set_Event_Callback(u""); }
};

// A folder of its own under the system's temporary folder, removed with everything in it.
struct Scratch_Folder {
    std::filesystem::path Path;
    Scratch_Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corea-XXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    ~Scratch_Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    // Writes a file of the bytes and answers its full name.
    vosk::WideString Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path file = Path / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Wide(file.string());
    }
    vosk::WideString Name(const std::string& name) const { return Wide((Path / name).string()); }
    static vosk::WideString Wide(const std::string& text) {
        vosk::WideString value;
        value.Decode_Utf8(text);
        return value;
    }
};

// Bytes whose value tells their position: byte i is (i * 7 + seed) & 0xFF.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed = 0) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return bytes;
}

// A parser that accepts at once and records every payload with the source offset it came from. It can ask for
// one jump when it first reads at or after a given offset, or probe by asking a jump before rejecting.
class Recording_Parser : public orbicle::File__Analyze {
public:
    struct Piece {
        std::uint64_t Offset;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<Piece> Pieces;
    std::uint64_t Jump_When_At = orbicle::No_Value; // the first payload at or after this offset asks the jump
    std::uint64_t Jump_Target = orbicle::No_Value;
    std::uint64_t Probe_Jump = orbicle::No_Value; // before accepting: ask this jump, then reject
    bool Probed = false;

    // Seek answers.
    std::int64_t Seek_Answer = 1;
    std::uint64_t Seek_Method = orbicle::No_Value;
    std::uint64_t Seek_Value = orbicle::No_Value;
    std::uint64_t Seek_Id = orbicle::No_Value;

    bool Test_File_Header() override {
        if (Probe_Jump == orbicle::No_Value) return true;
        if (!Probed) {
            Probed = true;
            Goto_Offset = Probe_Jump;
        } else {
            Reject_Parser();
        }
        return false;
    }
    void Read_File_Header() override { Accept_Parser("Recording"); }
    void Read_Element_Payload() override {
        const std::uint64_t offset = Source_Offset + Buffer_Cursor;
        Pieces.push_back({offset, std::vector<std::uint8_t>(Buffer_Data + Buffer_Cursor,
                                                            Buffer_Data + Buffer_Cursor + Element_Data_Size)});
        if (Jump_When_At != orbicle::No_Value && offset >= Jump_When_At) {
            Jump_When_At = orbicle::No_Value;
            Jump_To_Offset(Jump_Target);
        }
    }
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override {
        Seek_Method = method;
        Seek_Value = value;
        Seek_Id = id;
        return Seek_Answer;
    }

    std::vector<std::uint8_t> All_Bytes() const {
        std::vector<std::uint8_t> bytes;
        for (const Piece& piece : Pieces)
            bytes.insert(bytes.end(), piece.Bytes.begin(), piece.Bytes.end());
        return bytes;
    }
};

} // namespace analysis_test
