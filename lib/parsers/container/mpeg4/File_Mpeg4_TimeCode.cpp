// The samples of a QuickTime time-code track: 32-bit frame counts (QuickTime File Format, "Timecode sample data").
#include "parsers/container/mpeg4/File_Mpeg4_TimeCode.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include "Byte_Order.h"
#include "WideStringList.h"

#include <cmath>

namespace orbicle {

namespace {

using vosk::Smpte_Timecode;

// Frame counts come from files: sums wrap instead of overflowing.
std::int64_t Add_Wrapping(std::int64_t a, std::uint64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + b);
}

// A product of frame counts that a time code can still hold; false when it cannot.
bool Multiply_Checked(std::int64_t a, std::uint64_t b, std::int64_t& out) {
    const __int128 product = static_cast<__int128>(a) * static_cast<__int128>(b);
    if (product > std::numeric_limits<std::int64_t>::max() || product < std::numeric_limits<std::int64_t>::min())
        return false;
    out = static_cast<std::int64_t>(product);
    return true;
}

// The nearest integer, one more when the value exceeds it by more than 0.01; 0 for what no count can be.
std::uint64_t Round_Frame_Count(double value) {
    if (!(value > 0)) return 0;
    const std::int64_t nearest = vosk::Round_Float64_To_Int64(value, true);
    std::uint64_t count = static_cast<std::uint64_t>(nearest);
    if (value - static_cast<double>(nearest) > 0.01) ++count;
    return count;
}

vosk::WideString To_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

File_Mpeg4_TimeCode::File_Mpeg4_TimeCode() {
    Parser_Label = "TimeCode";
    // Each buffer is one or more whole samples: a short value is a wrong size, not a wait for more bytes.
    Blocks_Are_Whole = true;
}

void File_Mpeg4_TimeCode::Start_Input(std::uint64_t) {
    // The settings of a track opened by name: lines of key ";" value, split on line feeds, a trailing carriage
    // return dropped.
    const vosk::WideString config =
        Per_File_Config ? Per_File_Config->Get_File_ForceParser_Config() : vosk::WideString();
    if (!config.empty()) {
        std::uint64_t frames = 0, drop = 0, negative = 0;
        std::size_t start = 0;
        while (start <= config.size()) {
            std::size_t end = config.find(u'\n', start);
            if (end == vosk::WideString::npos) end = config.size();
            vosk::WideString line = config.substr(start, end - start);
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            const std::size_t semicolon = line.find(u';');
            if (semicolon != vosk::WideString::npos) {
                const vosk::WideString key = line.substr(0, semicolon);
                const std::uint64_t value = vosk::WideString(line.substr(semicolon + 1)).Parse_Int64u();
                if (key == u"NumberOfFrames") frames = value;
                if (key == u"DropFrame") drop = value;
                if (key == u"NegativeTimes") negative = value;
            }
            start = end + 1;
        }
        Number_Of_Frames = static_cast<std::uint8_t>(frames);
        Drop_Frame = drop != 0;
        Negative_Times = negative != 0;
    }
    Frame_Number = 0;
}

const std::pair<std::uint32_t, std::uint32_t>* File_Mpeg4_TimeCode::Current_Sample_Entry() const {
    if (Frame_Number == No_Value || !Sample_Durations || Frame_Duration == 0) return nullptr;
    std::uint64_t before = 0;
    for (const auto& entry : *Sample_Durations) {
        if (Frame_Number - before < entry.first) return &entry;
        before += entry.first;
        if (before > Frame_Number) return nullptr;
    }
    return nullptr;
}

void File_Mpeg4_TimeCode::Parse_Whole_Buffer() {
    // Each buffer is an element of its own: a short one before does not make this one unusable.
    Element_Stack[Element_Depth].Untrusted = false;
    // The end of the input hands over no new sample.
    if (Element_Data_Size <= Element_Read_Offset) return;
    const bool at_last_block = Source_Offset == Last_Block_Offset;
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();

    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        std::uint32_t position = 0;
        Read_UInt32_BE(position, "Position");
        if (!Is_Element_Usable()) break;
        const std::int64_t read = Negative_Times ? static_cast<std::int32_t>(position) : std::int64_t{position};
        const std::int64_t value = Add_Wrapping(read, First_Frame_Offset);

        if (First_Frame == Unknown_Frame) {
            First_Frame = value;
            if (speed <= 0.5F && Element_Read_Offset < Element_Data_Size)
                Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Other positions");
        } else if (Check_All_Samples) {
            if (++Sub_Frame_Counter >= Frame_Multiplier) {
                Sub_Frame_Counter = 0;
                Current_Frame = Add_Wrapping(Current_Frame, 1);
            }
            if (Current_Frame == value) {
                Consecutive_Seen = true;
            } else if (const auto* entry = Current_Sample_Entry(); entry && entry->second == 0) {
                // A sample of no duration is no frame: its jump is none.
                Consecutive_Seen = true;
            } else {
                Report_Jump(value);
            }
        }
        Current_Frame = value;
    }

    if (Is_Element_Usable()) {
        if (at_last_block) {
            Last_Sample_Seen = true;
            if (Sample_Durations) {
                std::uint64_t total = 0;
                for (const auto& entry : *Sample_Durations)
                    total += entry.first;
                Frame_Number = total - 1;
            }
        }
        if (const auto* entry = Current_Sample_Entry()) {
            // A sample lasting K frames advances the expected value by K.
            const std::uint64_t k = entry->second / Frame_Duration;
            if (k > 0) Current_Frame = Add_Wrapping(Current_Frame, k - 1);
        }
        ++Frame_Count;
        if (Frame_Number != No_Value) ++Frame_Number;
        if (!Is_Accepted()) {
            Accept_Parser("TimeCode");
            Run_Fill();
        }
    }
    Element_Read_Offset = Element_Data_Size;
}

void File_Mpeg4_TimeCode::Report_Jump(std::int64_t value) {
    const vosk::WideString& known = Query_Field_By_Name_Ref(StreamKind::Other, 0, "Discontinuities");
    if (known.size() > Discontinuities_Text_Maximum) {
        if (known.empty() || known.back() != u']')
            Fill_Field_By_Name(StreamKind::Other, 0, "Discontinuities", u"[...]");
        return;
    }
    Current_Frame = Add_Wrapping(Current_Frame, static_cast<std::uint64_t>(-1));
    const std::string range = Time_Code_Of(Current_Frame, Frame_Part::Start).Format_Text() + '-' +
                              Time_Code_Of(value, Frame_Part::Range_End).Format_Text();
    Fill_Field_By_Name(StreamKind::Other, 0, "Discontinuities", To_Wide(range));
}

double File_Mpeg4_TimeCode::Rate() {
    if (Frame_Duration != 0 && Time_Scale != 0) {
        const double rate = static_cast<double>(Time_Scale) / static_cast<double>(Frame_Duration);
        if (Number_Of_Frames == 0 && Frame_Multiplier != 0)
            Number_Of_Frames = static_cast<std::uint8_t>(
                static_cast<std::uint8_t>(vosk::Round_Float64_To_Int64(rate, true)) / Frame_Multiplier);
        return rate;
    }
    double rate = Number_Of_Frames;
    if (Drop_Frame && Number_Of_Frames != 0) {
        // Drop-frame counting leaves out 108 frames an hour for each 30 frames per second.
        const double dropped = ((Number_Of_Frames - 1) / 30 + 1) * 108.0;
        rate = rate * (rate * 3600 - dropped) / (rate * 3600);
    }
    return rate;
}

Smpte_Timecode File_Mpeg4_TimeCode::Time_Code_Of(std::int64_t frame, Frame_Part part,
                                                 std::uint64_t last_sub_frames) const {
    const std::uint8_t flags = Drop_Frame ? Smpte_Timecode::Flag_Drop_Frame : 0;
    const std::uint32_t frame_max = static_cast<std::uint32_t>(Number_Of_Frames) - 1;
    Smpte_Timecode code = Smpte_Timecode::Construct_From_Frame_Count_Signed(frame, frame_max, flags);
    const std::uint64_t m = Frame_Multiplier;
    if (m <= 1 || !code.Is_Valid()) return code;

    // Restated at Number_Of_Frames x m frames per second: the whole seconds, then the frame part.
    const std::uint64_t f = code.Frames();
    const std::uint64_t media_frames = static_cast<std::uint64_t>(Number_Of_Frames) * m;
    std::int64_t seconds_part = 0;
    if (media_frames == 0 || media_frames > 0xFFFFFFFF ||
        !Multiply_Checked(code.Get_Frame_Count() - static_cast<std::int64_t>(f), m, seconds_part))
        return Smpte_Timecode();
    code = Smpte_Timecode::Construct_From_Frame_Count_Signed(seconds_part, static_cast<std::uint32_t>(media_frames - 1),
                                                             flags);
    const std::uint64_t frame_part = part == Frame_Part::Start       ? f * m
                                     : part == Frame_Part::Range_End ? (f + 1) * m - 1
                                                                     : f * m + last_sub_frames;
    code.Set_Frame_Count_Signed(Add_Wrapping(code.Get_Frame_Count(), frame_part));
    return code;
}

void File_Mpeg4_TimeCode::Declare_Streams() {
    Create_Stream(StreamKind::Other);
    Fill_Field_By_Name(StreamKind::Other, 0, "Type", u"Time code");
}

void File_Mpeg4_TimeCode::Populate_Streams() {
    if (First_Frame == Unknown_Frame) return;
    const double rate = Rate();
    // No rate, no start time: nothing to divide by.
    if (!(rate > 0) || !std::isfinite(rate)) return;
    const double delay = static_cast<double>(First_Frame) * static_cast<double>(Frame_Multiplier) * 1000 / rate;
    Fill_Field_By_Name_Float(StreamKind::General, 0, "Delay", delay, 0);
}

void File_Mpeg4_TimeCode::Conclude_Streams() {
    if (First_Frame == Unknown_Frame) return;
    const double rate = Rate();
    const Smpte_Timecode first = Time_Code_Of(First_Frame, Frame_Part::Start);
    Fill_Field_By_Name(StreamKind::Other, 0, "TimeCode_FirstFrame", To_Wide(first.Format_Text()));

    std::uint64_t count = 0;
    const double multiplier = static_cast<double>(Frame_Multiplier);
    if (Number_Of_Frames == Media_Time_Scale) {
        if (Edit_Duration == No_Value)
            count = Media_Duration - First_Frame_Offset;
        else if (Movie_Time_Scale != 0)
            count = Round_Frame_Count(static_cast<double>(Edit_Duration) / static_cast<double>(Movie_Time_Scale) *
                                      rate * multiplier);
    } else if (Movie_Time_Scale != 0) {
        count = Round_Frame_Count(static_cast<double>(Tkhd_Duration) / static_cast<double>(Movie_Time_Scale) * rate *
                                  multiplier);
    }
    if (count != 0) Fill_Field_By_Name_UInt64(StreamKind::Other, 0, "FrameCount", count);

    bool stripped = false;
    if (Check_All_Samples) {
        stripped = !Consecutive_Seen;
    } else if (Sample_Durations && Frame_Duration != 0 && Time_Scale != 0 && Media_Time_Scale != 0) {
        for (const auto& entry : *Sample_Durations)
            if (entry.first != 0 &&
                static_cast<double>(entry.second) * static_cast<double>(Time_Scale) >
                    static_cast<double>(Media_Time_Scale) * 1.5 * static_cast<double>(Frame_Duration))
                stripped = true;
    } else {
        stripped = Frame_Count == 1;
    }
    Fill_Field_By_Name(StreamKind::Other, 0, "TimeCode_Stripped", stripped ? u"Yes" : u"No");

    if (Last_Block_Offset != No_Value && !Last_Sample_Seen) return;
    Smpte_Timecode last;
    if (Frame_Count == 1) {
        if (count == 0) return;
        last = first;
        last.Set_Frame_Count_Signed(Add_Wrapping(first.Get_Frame_Count(), count - 1));
    } else {
        last =
            Time_Code_Of(Current_Frame, Frame_Part::Last, Check_All_Samples ? Sub_Frame_Counter : Frame_Multiplier - 1);
    }
    Fill_Field_By_Name(StreamKind::Other, 0, "TimeCode_LastFrame", To_Wide(last.Format_Text()));
}

} // namespace orbicle
