// File_Mpeg4_TimeCode: the parser of the samples of a QuickTime time-code track ("tmcd", QuickTime File Format,
// "Timecode media"). Each sample holds one or more 32-bit big-endian frame counts. The parser keeps the first one,
// follows the count from sample to sample and reports the jumps as "Discontinuities", and at the end describes the
// track in an Other stream: first and last time code, frame count, whether one value stands for many frames
// ("TimeCode_Stripped"), and the start delay in milliseconds (General "Delay"). File_Mpeg4 makes one per time-code
// track and sets its members from the sample entry and the track's headers; made by name ("QuickTimeTC") for a
// time-code track whose media lie in another file, it takes its settings from "File_ForceParser_Config".
#pragma once

#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace orbicle {

class File_Mpeg4_TimeCode : public File__Analyze {
public:
    static constexpr std::int64_t Unknown_Frame = std::numeric_limits<std::int64_t>::max();
    // "Discontinuities" stops growing past this many characters (one "[...]" is added then).
    static constexpr std::size_t Discontinuities_Text_Maximum = 250;

    File_Mpeg4_TimeCode();

    // ---- Set by the creator before the first buffer ----
    std::uint8_t Number_Of_Frames = 0; // time-code frames per second; 0: unknown
    bool Drop_Frame = false;
    bool Negative_Times = false;            // values are signed
    std::uint64_t Frame_Multiplier = 1;     // media frames per time-code frame
    std::uint64_t First_Frame_Offset = 0;   // added to every value (frames the track's first edit skips)
    std::uint64_t Edit_Duration = No_Value; // of the first non-empty edit, in time-code frames
    std::uint64_t Tkhd_Duration = 0;        // movie time scale
    std::uint64_t Movie_Time_Scale = 0;
    std::uint64_t Media_Duration = 0; // media time scale
    std::uint64_t Media_Time_Scale = 0;
    std::uint64_t Frame_Duration = 0; // of the sample entry, in its time scale
    std::uint64_t Time_Scale = 0;
    // The track's time-to-sample entries (count, duration); not owned.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>* Sample_Durations = nullptr;
    std::uint64_t Last_Block_Offset = No_Value; // file offset of the track's last block
    bool Check_All_Samples = false;

    // ---- What the parser found ----
    std::int64_t First_Frame = Unknown_Frame;
    std::int64_t Current_Frame = 0;
    std::uint64_t Sub_Frame_Counter = 0;
    bool Last_Sample_Seen = false;
    bool Consecutive_Seen = false;

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;

private:
    // Which frame of a scaled time code a value stands for (see Time_Code_Of).
    enum class Frame_Part : std::uint8_t { Start, Range_End, Last };

    // The frame rate of the time code; 0 when nothing gives one.
    double Rate();
    // The time code of a frame count; with a multiplier above 1 restated at the media rate.
    vosk::Smpte_Timecode Time_Code_Of(std::int64_t frame, Frame_Part part, std::uint64_t last_sub_frames = 0) const;
    // The time-to-sample entry holding the current sample; null when unknown.
    const std::pair<std::uint32_t, std::uint32_t>* Current_Sample_Entry() const;
    void Report_Jump(std::int64_t value);
};

} // namespace orbicle
