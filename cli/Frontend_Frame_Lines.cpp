// Frontend_Core: the frame lines shared by the three reports. One line per frame whose level passes the verbosity;
// tab-separated cells: 0 frame number, 1 absolute time, 2 DV time code, 3 its flag, 4 recorded date and time,
// 5 its flag, 6 arbitrary bit, 7 its flag, 8 recording start, 9 recording end, 10-19 error-column markers,
// 20 onward the library's error texts.
#include "Frontend_Core.h"
#include "Frontend_Text.h"

#include "Byte_Order.h"

#include <cmath>

namespace trelvox {

namespace {

constexpr double Default_Frame_Rate = 29.97;
// The "none" values of the record's fields.
constexpr std::uint32_t Timecode_Seconds_None = 0x7FFFF;
constexpr std::uint32_t Year_None = 127;
constexpr std::uint32_t Time_None = 0x1FFFF;
constexpr std::uint32_t Frames_None = 127;
constexpr int Error_Columns = 10;

// At least two decimal digits.
void Append_Two_Digits(std::string& out, std::uint64_t value) {
    if (value < 10) out.push_back('0');
    out += std::to_string(value);
}

void Append_Clock(std::string& out, std::uint32_t seconds) {
    Append_Two_Digits(out, seconds / 3600);
    out.push_back(':');
    Append_Two_Digits(out, seconds % 3600 / 60);
    out.push_back(':');
    Append_Two_Digits(out, seconds % 60);
}

// Milliseconds of a frame count; a value beyond the 64-bit range saturates.
std::uint64_t Frame_Milliseconds(double frames, double rate) {
    const double ms = frames * 1000.0 / rate;
    if (!(ms >= 0)) return 0;
    if (ms >= 18446744073709551615.0) return ~std::uint64_t(0);
    return static_cast<std::uint64_t>(ms);
}

} // namespace

std::int32_t Frontend_Core::Level_Threshold() const {
    return vosk::Round_Float32_To_Int32(Verbosity * 10.0f, true);
}

std::string Frontend_Core::Verbosity_Text() const {
    vosk::WideString text;
    text.Format_Float32(Verbosity * 10.0f, 0);
    return To_Utf8(text);
}

void Frontend_Core::Format_Frame_Lines(std::string& output, std::uint64_t file_position) {
    For_Each_Frame_Line(file_position, [&output](std::string_view line) {
        output += line;
        output.push_back('\n');
    });
}

void Frontend_Core::For_Each_Frame_Line(std::uint64_t file_position,
                                        const std::function<void(std::string_view line)>& take) {
    const Kept_Frame_Events events = Frame_Events_Of(file_position);

    Report_Entry entry{file_position, {}, {}};
    float rate32 = Entry_Field(entry, orbicle::StreamKind::Video, "FrameRate_Original").Parse_Float32();
    if (rate32 == 0) rate32 = Entry_Field(entry, orbicle::StreamKind::Video, "FrameRate").Parse_Float32();
    // A rate that is not a positive number would give negative or endless times.
    const double rate = std::isfinite(rate32) && rate32 > 0 ? static_cast<double>(rate32) : Default_Frame_Rate;
    const std::int32_t threshold = Level_Threshold();

    std::string line;
    vosk::WideString scratch;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Kept_Frame_Event event = events[i];
        if (event.Level > threshold) continue;
        line.clear();

        // 0: frame number, right-aligned in 8 characters.
        const std::string number = std::to_string(i);
        if (number.size() < 8) line.append(8 - number.size(), ' ');
        line += number;
        line.push_back('\t');

        // 1: absolute time.
        scratch.Format_Duration_Int64u(Frame_Milliseconds(static_cast<double>(i), rate));
        line += To_Utf8(scratch);
        line.push_back('\t');

        // 2, 3: DV time code and its flag.
        const std::uint32_t tc = event.Timecode_Word;
        const std::uint32_t tc_seconds = tc >> 8 & 0x7FFFF;
        if (tc_seconds == Timecode_Seconds_None) {
            line += "XX:XX:XX:XX";
        } else {
            Append_Clock(line, tc_seconds);
            line.push_back(tc & orbicle::DvDif_Timecode_Drop_Frame ? ';' : ':');
            Append_Two_Digits(line, tc & 0x3F);
        }
        line.push_back('\t');
        line.push_back(tc & orbicle::DvDif_Timecode_Repeated          ? 'R'
                       : tc & orbicle::DvDif_Timecode_Not_Consecutive ? 'N'
                                                                      : ' ');
        line.push_back('\t');

        // 4, 5: recorded date and time and its flag.
        const std::uint32_t dt = event.Recorded_Date_Time_Word;
        const std::uint32_t year = dt >> 17 & 0x7F;
        if (year == Year_None) {
            line += "XXXX-XX-XX";
        } else {
            line += year < 75 ? "20" : "19";
            Append_Two_Digits(line, year);
            line.push_back('-');
            Append_Two_Digits(line, event.Month_Day_Frames >> orbicle::DvDif_Month_Shift & 0x0F);
            line.push_back('-');
            Append_Two_Digits(line, event.Month_Day_Frames >> orbicle::DvDif_Day_Shift & 0x1F);
        }
        line.push_back(' ');
        const std::uint32_t time = dt & 0x1FFFF;
        if (time == Time_None) {
            line += "XX:XX:XX.XXX";
        } else {
            Append_Clock(line, time);
            const std::uint32_t frames = event.Month_Day_Frames & 0x7F;
            if (frames == Frames_None) {
                line += "    ";
            } else {
                const std::int32_t ms = vosk::Round_Float64_To_Int32(frames * 1000.0 / rate, true);
                line.push_back('.');
                line.push_back(static_cast<char>('0' + ms / 100 % 10));
                line.push_back(static_cast<char>('0' + ms / 10 % 10));
                line.push_back(static_cast<char>('0' + ms % 10));
            }
        }
        line.push_back('\t');
        line.push_back(dt & orbicle::DvDif_Date_Time_Not_Consecutive ? 'N' : ' ');
        line.push_back('\t');

        // 6, 7: arbitrary bit and its flag.
        const std::uint8_t arb = event.Arbitrary_Bits;
        if (arb & orbicle::DvDif_Arb_Present)
            line.push_back("0123456789ABCDEF"[arb & 0x0F]);
        else
            line.push_back('X');
        line.push_back('\t');
        line.push_back(arb & orbicle::DvDif_Arb_Repeated ? 'R' : arb & orbicle::DvDif_Arb_Not_Consecutive ? 'N' : ' ');
        line.push_back('\t');

        // 8, 9: recording start and end.
        line.push_back(dt & orbicle::DvDif_Recording_Start ? 'S' : ' ');
        line.push_back('\t');
        line.push_back(dt & orbicle::DvDif_Recording_End ? 'E' : ' ');
        line.push_back('\t');

        // 10-19: a marker per error column that holds a text; then the texts themselves.
        if (event.Text) {
            scratch.Decode_Local(event.Text);
            const std::string text = To_Utf8(scratch);
            const Text_Table columns = Split_Table(text, '\n', '\t');
            for (int column = 1; column <= Error_Columns; ++column) {
                const bool marked = !Table_Cell(columns, 0, static_cast<std::size_t>(column - 1)).empty();
                line.push_back(marked ? static_cast<char>('0' + column % 10) : ' ');
                line.push_back('\t');
            }
            line += text;
        }

        // Trailing tabs and blanks go; blanks inside (a recording time without frames) stay.
        for (int pass = 0; pass < 5; ++pass) {
            while (!line.empty() && line.back() == '\t')
                line.pop_back();
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
        }
        take(line);
    }
}

} // namespace trelvox
