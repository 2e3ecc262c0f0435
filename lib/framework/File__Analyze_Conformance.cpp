// Conformance messages: recording with the parser's position. Merging occurrences into ranges and writing the
// report as fields come with the conformance report.
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"

namespace orbicle {

void File__Analyze::Add_Conformance_Message(const std::string& field_name, const std::string& text, std::uint8_t level,
                                            StreamKind kind, std::uint64_t position) {
    if (level >= Conformance_Level_Count) return;
    if (!Conformance) {
        Conformance = std::make_unique<Conformance_Store>(this);
        Conformance->Warnings_Are_Errors = Global_Config::Instance().Get_Warnings_Are_Errors();
    }
    Conformance_Store& store = *Conformance;

    store.Frame_Count = Frame_Count;
    store.Frame_Number = Frame_Number;
    if (Is_Sub_Parser) {
        if (store.Frame_Count != No_Value) store.Frame_Count -= Frames_In_Block;
        if (store.Frame_Number != No_Value) store.Frame_Number -= Frames_In_Block;
    }
    std::uint64_t time = No_Value;
    if (Timing_Current.PTS != No_Value && First_PTS != No_Value)
        time = Timing_Current.PTS - First_PTS;
    else if (Timing_Current.PTS != No_Value)
        time = Timing_Current.PTS;
    else
        time = Timing_Current.DTS;
    if (time != No_Value && Frames_In_Block != 0 && Timing_Current.Duration != No_Value)
        time -= Timing_Current.Duration;
    store.Time = time;
    std::uint64_t bit_bytes = 0;
    if (Bit_Reader_Start_Bits != 0) bit_bytes = Bit_Reader_Start_Bits / 8 - (Bit_Reader.Bits_Remaining + 7) / 8;
    store.Byte_Offset = Read_Position() + bit_bytes;

    if (level == 1 && store.Warnings_Are_Errors) level = 0;

    Conformance_Message message;
    message.Field_Name = field_name;
    message.Text = text;
    message.Stream_Kind = static_cast<std::uint32_t>(kind);
    message.Stream_Position = position;
    message.Ranges.emplace_back();
    for (const Conformance_Message& pending : store.Pending[level])
        if (pending.Is_Same_Message(message)) return;
    store.Pending[level].push_back(std::move(message));
}

// PLACEHOLDER until the conformance report is written: messages stay pending (duplicates are already merged at
// recording, so the lists hold one entry per distinct message).
void File__Analyze::Flush_Frame_Conformance(bool) {}
void File__Analyze::Publish_Conformance(StreamKind, std::uint64_t) {}

} // namespace orbicle
