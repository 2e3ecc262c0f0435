// File_Dat: dumps of digital audio tape (DAT) recordings, fixed frames of 5760 audio bytes and 62 subcode bytes.
// The file is recognised by the plausibility of its subcode; the audio is described by the main-id codes most
// frames agree on, the time code packs become time code streams and the date packs the recording date. Every
// usable frame is sent as the stream-description and per-frame counters records of the DV event family.
#pragma once

#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"

#include <array>
#include <cstdint>
#include <memory>

namespace orbicle {

// The values of the seven subcode pack slots of one frame.
struct Dat_Subcode_Set {
    static constexpr std::size_t Slot_Count = 7;
    std::array<vosk::Smpte_Timecode, Slot_Count> Time_Codes{};
    // "YYYY-MM-DD hh:mm:ss", zero-terminated; empty: no date. Fixed storage: a frame's set is copied twice.
    std::array<std::array<char, 32>, Slot_Count> Dates{};
    // 0 none, 1 program time, 2 absolute time, 3 running time: the id of the last time code pack of the slot.
    std::array<std::uint8_t, Slot_Count> Kinds{};
    // Three digits packed as pno1 << 8 | pno2 << 4 | pno3.
    std::uint16_t Program_Number = 0;
};

struct Dat_Analysis_State {
    Dat_Subcode_Set First;  // of the first usable frame
    Dat_Subcode_Set Latest; // of the latest usable frame
    // Votes per 2-bit code: emphasis, sampling frequency, channels, quantization, track pitch.
    std::array<std::array<std::uint32_t, 4>, 5> Votes{};
    std::uint8_t Threshold = 32;
    std::uint64_t Problem_Frames = 0;
    std::uint64_t Usable_Frames = 0;
};

class File_Dat : public File__Analyze {
public:
    static constexpr std::uint64_t Frame_Size = 5822;
    static constexpr std::uint64_t Audio_Size = 5760;

    File_Dat();
    ~File_Dat() override;

    void Handle_Discontinuity() override;
    void Declare_Streams() override;
    void Conclude_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    // The main-id codes of the frame being parsed.
    struct Main_Codes {
        std::uint8_t Format = 0, Emphasis = 0, Sampling = 0, Channels = 0, Quantization = 0, Pitch = 0, Copy = 0;
    };

    void Read_Partial_Frame();
    void Read_Time_Code_Pack(Dat_Subcode_Set& set, std::size_t slot);
    void Read_Date_Pack(Dat_Subcode_Set& set, std::size_t slot);
    void Send_Frame_Events(const Dat_Subcode_Set& set, const Main_Codes& codes, std::uint8_t interpolation,
                           std::uint64_t frame_offset, std::uint64_t index);
    void Jump_To_Last_Frame();

    std::unique_ptr<Dat_Analysis_State> State;
};

} // namespace orbicle
