// Scenarist SCC files: "Scenarist_SCC V1.0", then one caption line per time code. Each line is one element:
// the line and the line breaks after it.
#include "parsers/text/File_Scc.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Eia608.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orbicle {

namespace {

constexpr std::uint8_t Scc_Parser_Identifier = 0xF8;
constexpr char Scc_Magic[] = "Scenarist_SCC V1.0";
// Without the terminating zero, so the comparison and the skip both cover exactly 18 characters.
constexpr std::size_t Scc_Magic_Size = sizeof Scc_Magic - 1;
constexpr std::uint64_t Scc_Smallest_File = 22;
// HH:MM:SS:FF, with the separator before the frames at index 8.
constexpr std::size_t Scc_Time_Code_Size = 11;
// One separator character and four hexadecimal digits, which make one pair of bytes.
constexpr std::size_t Scc_Group_Size = 5;

bool Is_Line_Break(std::uint8_t c) {
    return c == '\r' || c == '\n';
}

// A hexadecimal digit's value; any other character counts as 0.
std::uint8_t Hex_Digit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return 0;
}

void Step_Back(vosk::Smpte_Timecode& time_code) {
    if (time_code.Is_Negative())
        time_code.Increment_Frame();
    else
        time_code.Decrement_Frame();
}

void Step_Forward(vosk::Smpte_Timecode& time_code) {
    if (time_code.Is_Negative())
        time_code.Decrement_Frame();
    else
        time_code.Increment_Frame();
}

// Clock order of the fields as written: hours, minutes and seconds, then frames.
bool Is_Written_Earlier(const vosk::Smpte_Timecode& a, const vosk::Smpte_Timecode& b) {
    // Fields are compared rather than frame counts, because the two sides can have different frame
    // maximums: a time code just read has an open one, a candidate has that of its rate.
    if (a.Hours() != b.Hours()) return a.Hours() < b.Hours();
    if (a.Minutes() != b.Minutes()) return a.Minutes() < b.Minutes();
    if (a.Seconds() != b.Seconds()) return a.Seconds() < b.Seconds();
    return a.Frames() < b.Frames();
}

// Saturates instead of wrapping: a frame number of 256 becomes 255, where a plain cast would give
// 0 and lose the maximum.
std::uint8_t Clamp_8(std::uint64_t value) {
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(value, 255));
}

} // namespace

File_Scc::File_Scc() {
    Parser_Label = "SCC";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = Scc_Parser_Identifier;
    // A single line may take up nearly the whole file, so an element may be as large as the
    // largest file accepted.
    Maximum_Element_Size = Whole_File_Limit;
    Set_Trace_Layer(8);
}

// Defined here, where File_Eia608 is a complete type, as destroying the owned decoder requires.
File_Scc::~File_Scc() = default;

// ---------------------------------------------------------------------------------------------------------------
// File header

bool File_Scc::Test_File_Header() {
    // Held whole: a larger file is not buffered at all.
    if (Source_Size != No_Value && (Source_Size < Scc_Smallest_File || Source_Size > Whole_File_Limit)) {
        Reject_Parser("SCC");
        return false;
    }
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    // Too few bytes so far is not a rejection. The check also keeps the comparison below inside
    // the buffer.
    if (held < Scc_Smallest_File) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, Scc_Magic, Scc_Magic_Size) != 0) {
        Reject_Parser("SCC");
        return false;
    }
    // Read_File_Header scans the time codes of all lines ahead of the elements, so the header has
    // to wait until the buffer reaches the end of the file.
    if (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size) {
        Mark_Element_Waiting();
        return false;
    }
    return true;
}

void File_Scc::Read_File_Header() {
    Skip_Text_ISO_8859_1(Scc_Magic_Size, "Magic");
    // These breaks are taken with the header, so that the first element starts at a line with
    // text.
    while (Getter_Bytes_Left() != 0 && Is_Line_Break(*Getter_Position()))
        ++Element_Read_Offset;
    Accept_Parser("SCC");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"SCC");

    // One decoder serves the whole file, so its caption state carries over from line to line.
    Decoder = std::make_unique<File_Eia608>();
    Start_Sub_Parser(Decoder.get());

    // Only looks ahead: the read offset does not move, and the same lines are read again as
    // elements. It has to come before the rate is applied below, because it sets First_Time_Code.
    Analyse_Time_Codes(Getter_Position(), static_cast<std::size_t>(Getter_Bytes_Left()));

    double rate = Round_FrameRate_To_Standard(Per_File_Config ? Per_File_Config->Get_File_DefaultFrameRate() : 0);
    // With no usable configured rate, 29.97 frames per second is assumed.
    if (rate == 0) rate = 30000.0 / 1001;
    // In nanoseconds: 30000/1001 frames per second gives 33366667.
    Frame_Duration = static_cast<std::int64_t>(std::llround(1e9 / rate));
    if (rate > 0 && rate < 256) {
        // The nominal rate for counting frame numbers: 29.97 gives 30, and the difference between
        // the two sets Fractional_Rate.
        Frames_Per_Second = static_cast<std::uint8_t>(std::lround(rate));
        Fractional_Rate = rate != Frames_Per_Second;
    } else {
        // Zero stands for a rate that cannot be counted in frames; the frame maximum then becomes
        // 0 and Conclude_Streams leaves out the last time code.
        Frames_Per_Second = 0;
    }
    Fill_Field_By_Name_Float(StreamKind::Text, 0, "FrameRate", rate, 3);
    // The first time code counts at the file's rate from now on.
    const std::uint32_t frame_max = Frames_Per_Second != 0 ? Frames_Per_Second - 1u : 0u;
    // Drop-frame comes from the time code as read, the fractional flag from the rate.
    const auto flags = static_cast<std::uint8_t>((First_Time_Code.Flags() & vosk::Smpte_Timecode::Flag_Drop_Frame) |
                                                 (Fractional_Rate ? vosk::Smpte_Timecode::Flag_Fractional : 0));
    const vosk::Smpte_Timecode at_rate = vosk::Smpte_Timecode::Construct_From_Fields(
        First_Time_Code.Hours(), First_Time_Code.Minutes(), First_Time_Code.Seconds(), First_Time_Code.Frames(),
        frame_max, flags);
    // If the fields make no valid time code at this rate, the one read is kept and only its frame
    // maximum changes.
    if (at_rate.Is_Valid())
        First_Time_Code = at_rate;
    else
        First_Time_Code.Set_Frame_Max(frame_max);
    // Filled after the rate is applied, since the milliseconds of a frame number depend on it.
    Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Delay", First_Time_Code.Get_Milliseconds());
}

// How large the frame numbers of the time codes get: candidates of 24, 25 and 30 frames per second run along the
// pairs (one frame per pair); a line earlier than a candidate rules it out.
void File_Scc::Analyse_Time_Codes(const std::uint8_t* bytes, std::size_t size) {
    // most_frames is the largest frame number read. theory starts from the same numbers but can be
    // raised further by a candidate that is ruled out.
    std::uint8_t most_frames = 0, theory = 0;
    std::vector<vosk::Smpte_Timecode> candidates;
    std::uint64_t skip_counters[2] = {6, 5};

    std::size_t position = 0;
    while (position < size) {
        while (position < size && Is_Line_Break(bytes[position]))
            ++position;
        std::size_t end = position;
        while (end < size && !Is_Line_Break(bytes[end]))
            ++end;
        const char* line = reinterpret_cast<const char*>(bytes + position);
        const std::size_t length = end - position;
        // Moved on before the checks below, so that a line they skip cannot hold up the loop.
        position = end;
        // This also guarantees that index 8 and the eleven characters copied below exist.
        if (length < Scc_Time_Code_Size) continue;

        std::size_t text_length = 0;
        while (text_length < length && line[text_length] != ' ' && line[text_length] != '\t')
            ++text_length;
        // The frame maximum is left open because the frame numbers are what is being measured
        // here.
        const vosk::Smpte_Timecode time_code =
            vosk::Smpte_Timecode::Construct_From_Text(line, text_length, vosk::Smpte_Timecode::Frame_Max_Open, 0);
        if (!time_code.Is_Valid() || time_code.Is_Negative()) continue;
        most_frames = std::max(most_frames, Clamp_8(time_code.Frames()));
        theory = std::max(theory, Clamp_8(time_code.Frames()));

        if (candidates.empty()) {
            Fill_Field_By_Name_Text(StreamKind::Text, 0, "TimeCode_FirstFrame", line, Scc_Time_Code_Size, true, true);
            First_Time_Code = time_code;
            Fill_Field_By_Name(StreamKind::Text, 0, "TimeCode_Source", u"Container", true);
            // A semicolon before the frames marks drop-frame, as in 00:00:01;05.
            const std::uint8_t flags = line[8] == ';' ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0;
            // Only the rates whose frame numbers reach this line's are candidates.
            for (const std::uint32_t frame_max : {23u, 24u, 29u})
                if (time_code.Frames() <= frame_max)
                    candidates.push_back(vosk::Smpte_Timecode::Construct_From_Fields(
                        time_code.Hours(), time_code.Minutes(), time_code.Seconds(), time_code.Frames(), frame_max,
                        flags));
        } else {
            // The index moves only when a candidate stays; erasing one brings the next into the
            // same place.
            for (std::size_t k = 0; k < candidates.size();) {
                vosk::Smpte_Timecode& candidate = candidates[k];
                if (!Is_Written_Earlier(time_code, candidate)) {
                    ++k;
                    continue;
                }
                // The candidate ran ahead of the file: how many frame numbers its second would have needed.
                Step_Back(candidate);
                // Counts on from the maximum for each step back to the end of the previous second.
                // Example: a candidate with maximum 23 stands at 00:00:02:03 and the line says
                // 00:00:02:00. The first step back gives 02:02, three more reach 01:23, and needed
                // becomes 23 + 3 = 26. The step limit ends the loop even if the maximum is never
                // met.
                std::uint64_t needed = candidate.Frame_Max();
                for (std::uint64_t steps = 0;
                     candidate.Frames() != candidate.Frame_Max() && steps <= std::uint64_t{candidate.Frame_Max()};
                     ++steps) {
                    Step_Back(candidate);
                    ++needed;
                }
                theory = std::max(theory, Clamp_8(needed));
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }

        // Each complete group after the time code counts as one pair: 11 characters hold none, 21
        // hold two. An incomplete last group is not counted.
        for (std::size_t at = Scc_Time_Code_Size + Scc_Group_Size; at <= length; at += Scc_Group_Size) {
            for (std::size_t k = 0; k < candidates.size(); ++k) {
                if (k < 2 && ++skip_counters[k] > 6 - k) {
                    skip_counters[k] = 0;
                    continue;
                }
                Step_Forward(candidates[k]);
            }
        }
    }
    // If no frame number above 0 was read, neither field is filled.
    if (most_frames != 0) {
        Fill_Field_By_Name_UInt8(StreamKind::Text, 0, "TimeCode_MaxFrameNumber", most_frames);
        Fill_Field_By_Name_UInt8(StreamKind::Text, 0, "TimeCode_MaxFrameNumber_Theory", theory);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Lines

void File_Scc::Read_Element_Header() {
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    // The last line may have no break after it; the scan then stops at the end of the buffer.
    // Nothing is consumed here, so the payload starts at the time code.
    std::uint64_t end = 0;
    while (end < held && !Is_Line_Break(bytes[end]))
        ++end;
    while (end < held && Is_Line_Break(bytes[end]))
        ++end;
    Set_Header_Code_Named(0, "Block");
    Set_Header_Size(end);
}

void File_Scc::Read_Element_Payload() {
    while (Getter_Bytes_Left() != 0 && Is_Line_Break(*Getter_Position()))
        ++Element_Read_Offset;
    // An element made of line breaks alone leaves the frame number and the decoder's timing as
    // they were.
    if (Getter_Bytes_Left() == 0) return;

    std::string text;
    Read_Bytes_AsString(Scc_Time_Code_Size, text, "TimeStamp");
    const std::uint8_t flags = Fractional_Rate ? vosk::Smpte_Timecode::Flag_Fractional : 0;
    const vosk::Smpte_Timecode time_code = vosk::Smpte_Timecode::Construct_From_Text(
        text.data(), text.size(), Frames_Per_Second != 0 ? Frames_Per_Second - 1u : 0u, flags);

    // Frames since the first time code: from 00:00:01:00 to 00:00:03:00 at 30 frames per second
    // without drop-frame is 60. Both counts need the same frame maximum, which is why the header
    // step applied the rate to First_Time_Code.
    Frame_Number = static_cast<std::uint64_t>(time_code.Get_Frame_Count() - First_Time_Code.Get_Frame_Count());
    if (!Decoder) return;
    // Milliseconds to nanoseconds, the unit of Frame_Duration too. The timing is set once per
    // line, before its first pair.
    Decoder->Timing_Current.DTS = static_cast<std::uint64_t>(time_code.Get_Milliseconds()) * 1000000;
    Decoder->Timing_Current.Duration = static_cast<std::uint64_t>(Frame_Duration);
    // A remainder shorter than a group, such as a final CR LF, ends the loop.
    while (Getter_Bytes_Left() >= Scc_Group_Size) {
        const std::uint8_t* group = Getter_Position();
        // The separator, group[0], is passed over unchecked. A group of a space and 9420 gives the
        // bytes 0x94 and 0x20.
        const std::uint8_t pair[2] = {
            static_cast<std::uint8_t>(Hex_Digit(group[1]) << 4 | Hex_Digit(group[2])),
            static_cast<std::uint8_t>(Hex_Digit(group[3]) << 4 | Hex_Digit(group[4])),
        };
        Feed_Sub_Parser(Decoder.get(), pair, 2);
        Element_Read_Offset += Scc_Group_Size;
        // From the first pair on, the decoder's count replaces the one taken from the time code; a
        // line without pairs keeps the latter.
        Frame_Number = Decoder->Frame_Number;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// End, seeks and discontinuities

void File_Scc::Conclude_Streams() {
    if (First_Time_Code.Frame_Max() != 0 && Frame_Number != No_Value) {
        vosk::Smpte_Timecode last = First_Time_Code;
        // Frame_Number is one past the last frame: 60 frames from 00:00:01:00 at 30 per second
        // give count 30 + 60 - 1 = 89, which is 00:00:02:29.
        last.Set_Frame_Count(static_cast<std::uint64_t>(First_Time_Code.Get_Frame_Count()) + Frame_Number - 1);
        Fill_Field_By_Name_String(StreamKind::Text, 0, "TimeCode_LastFrame", last.Format_Text(), true);
    }
    // Without an accepted decoder there are no caption streams to copy, but the last time code has
    // already been filled.
    if (!Decoder || !Decoder->Is_Accepted()) return;
    // Finished before its streams are counted and copied, so that what it settles at its end is
    // included.
    Finish_Sub_Parser(Decoder.get());
    const std::uint64_t count = Decoder->Count_Streams(StreamKind::Text);
    for (std::uint64_t position = 0; position < count; ++position) {
        const std::uint64_t target = Create_Stream(StreamKind::Text);
        Import_Stream(*Decoder, StreamKind::Text, position, target);
        Fill_Field_By_Name(StreamKind::Text, target, "ID",
                           Decoder->Query_Field_By_Name_Ref(StreamKind::Text, position, "ID"), true);
        // The first and last time codes were filled for stream 0 alone; further streams get copies
        // of them.
        if (target == 0) continue;
        for (const char* name : {"TimeCode_FirstFrame", "TimeCode_LastFrame"})
            Fill_Field_By_Name(StreamKind::Text, target, name, Query_Field_By_Name(StreamKind::Text, 0, name), true);
    }
}

// The arguments are ignored: a seek to any target restarts at offset 0 and returns 1.
std::int64_t File_Scc::Seek_To(std::uint64_t, std::uint64_t, std::uint64_t) {
    Jump_To_Offset(0);
    Resync_After_Jump();
    return 1;
}

void File_Scc::Handle_Discontinuity() {
    // The decoder is created while the header is read, so there may be none yet.
    if (Decoder) Decoder->Resync_After_Jump();
}

} // namespace orbicle
