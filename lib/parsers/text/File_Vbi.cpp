// VBI line slicing: CEA-608 line 21 (seven-cycle clock run-in, start bit, two bytes with odd parity), VITC (SMPTE
// ST 12-1: nine groups of a "10" sync pair and eight data bits, CRC x^8 + 1) and teletext (ITU-R BT.653 system B:
// 45 bytes from the clock run-in 0x55 0x55 and the framing code 0x27, at about 1.95 samples per bit in a line of
// 720 samples).
#include "parsers/text/File_Vbi.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/Stream_Parsers.h"
#include "parsers/text/File_Teletext.h"

#include <algorithm>
#include <set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbicle {

namespace {

constexpr std::uint8_t Vbi_Minimum_Swing = 16; // max - min below this: no signal
constexpr int Vbi_Kind_Eia608 = 1;
constexpr int Vbi_Kind_Vitc = 2;
constexpr int Vbi_Kind_Teletext = 3;
constexpr std::size_t Teletext_Bits = 360;
constexpr std::size_t Teletext_Bytes = 45;

// The extremes of a line: most of what a known line costs, so 16 samples at a time where the processor allows.
void Vbi_Min_Max(const std::uint8_t* samples, std::size_t count, std::uint8_t& minimum, std::uint8_t& maximum) {
    minimum = 255;
    maximum = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    if (count >= 16) {
        __m128i low = _mm_set1_epi8(static_cast<char>(0xFF));
        __m128i high = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
            low = _mm_min_epu8(low, v);
            high = _mm_max_epu8(high, v);
        }
        alignas(16) std::uint8_t lows[16], highs[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
        for (int k = 0; k < 16; ++k) {
            minimum = std::min(minimum, lows[k]);
            maximum = std::max(maximum, highs[k]);
        }
    }
#endif
    for (; i < count; ++i) {
        minimum = std::min(minimum, samples[i]);
        maximum = std::max(maximum, samples[i]);
    }
}

std::uint8_t Vbi_Reverse_Byte(std::uint8_t value) {
    std::uint8_t reversed = 0;
    for (int k = 0; k < 8; ++k)
        reversed = static_cast<std::uint8_t>(reversed | (((value >> k) & 1) << (7 - k)));
    return reversed;
}

bool Vbi_Odd_Parity(std::uint8_t value) {
    int ones = 0;
    for (int k = 0; k < 8; ++k)
        ones += (value >> k) & 1;
    return (ones & 1) != 0;
}

float Vbi_Parse_Speed(const Analysis_Config* config) {
    return config ? config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

} // namespace

float Vbi_Refine_Peak(const std::uint8_t* samples, std::size_t count, std::size_t position, std::uint8_t maximum) {
    const float pos = static_cast<float>(position);
    // At either end of the line one neighbour is missing: the position stands.
    if (count == 0 || position == 0 || position + 1 >= count) return pos;
    const float m = maximum, s = samples[position];
    const float left = samples[position - 1], right = samples[position + 1];
    if (left > right) {
        const float denominator = 2 * m - s - left;
        return denominator == 0 ? pos : pos - (m - s) / denominator;
    }
    const float denominator = 2 * m - s - right;
    return denominator == 0 ? pos : pos + (m - s) / denominator;
}

bool Vbi_Slice_Teletext_Bits(const std::uint8_t* samples, std::size_t count, float start, float step,
                             std::uint8_t threshold, std::uint8_t bytes[45]) {
    std::fill(bytes, bytes + Teletext_Bytes, std::uint8_t(0));
    // The positions grow with k: when the first and the last are inside the line, all are.
    const float last = start + static_cast<float>(Teletext_Bits - 1) * step;
    if (!(start >= 0) || !(step >= 0) || !(last < static_cast<float>(count))) return false;
    const float level = threshold; // the truncated value is at least the threshold when the value itself is
    for (std::size_t k = 0; k < Teletext_Bits; ++k) {
        const float x = start + static_cast<float>(k) * step;
        const std::size_t m = static_cast<std::size_t>(x);
        float value = samples[m];
        if (m + 1 < count) value += static_cast<float>(samples[m + 1] - samples[m]) * (x - static_cast<float>(m));
        if (value >= level) bytes[k / 8] = static_cast<std::uint8_t>(bytes[k / 8] | (1u << (k % 8)));
    }
    return true;
}

File_Vbi::File_Vbi() {
    Parser_Label = "Vbi";
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
}

File_Vbi::~File_Vbi() = default;

void File_Vbi::Handle_Discontinuity() {
    for (auto& [number, line] : Vbi_Lines)
        if (line.Parser) line.Parser->Resync_After_Jump();
}

void File_Vbi::Parse_Whole_Buffer() {
    if (!Is_Accepted()) Accept_Parser();
    const std::size_t count = static_cast<std::size_t>(Getter_Bytes_Left());
    const std::uint8_t* samples = Getter_Position();
    bool consumed = false;
    if (WrappingType >= 1 && WrappingType <= 4 && SampleCoding == 4 && count != 0) {
        if (WrappingType == 3 && LineNumber <= 263) LineNumber = static_cast<std::uint16_t>(LineNumber + 263);
        Vbi_Min_Max(samples, count, Line_Minimum, Line_Maximum); // the same for the three decoders
        const auto found = Vbi_Lines.find(LineNumber);
        const int kind = found == Vbi_Lines.end() ? -1 : found->second.Kind;
        if (kind == Vbi_Kind_Eia608)
            consumed = Decode_Eia608_Line(samples, count, &found->second);
        else if (kind == Vbi_Kind_Vitc)
            consumed = Decode_Vitc_Line(samples, count, &found->second);
        else if (kind == Vbi_Kind_Teletext)
            consumed = Decode_Teletext_Line(samples, count, &found->second);
        else if (kind == -1)
            consumed = Decode_Eia608_Line(samples, count, nullptr) || Decode_Vitc_Line(samples, count, nullptr) ||
                       Decode_Teletext_Line(samples, count, nullptr);
    }
    if (consumed)
        Element_Read_Offset += count;
    else if (Getter_Bytes_Left() != 0)
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");

    if (IsLastLine) {
        ++Frame_Count;
        if (Frame_Number != No_Value) ++Frame_Number;
        if (!Is_Filled() && Vbi_Parse_Speed(Per_File_Config) <= 0) Run_Fill();
        IsLastLine = false;
    }
}

void File_Vbi::Feed_Line(Vbi_Line* line, int kind, const std::uint8_t* bytes, std::size_t size) {
    if (!line) line = &Vbi_Lines[LineNumber];
    if (!line->Parser) {
        if (kind == Vbi_Kind_Eia608)
            line->Parser = Make_Eia608_Parser(255);
        else if (kind == Vbi_Kind_Vitc)
            line->Parser = Make_St12_TimeCode_Parser("", "");
        else
            line->Parser = std::make_unique<File_Teletext>();
        if (!line->Parser) return;
        line->Kind = kind;
        Start_Sub_Parser(line->Parser.get());
    }
    File__Analyze& parser = *line->Parser;
    if (parser.Is_Finished()) return;
    if (parser.Needs_Time_Stamps || parser.Uses_Container_Timing) {
        parser.Frame_Number = Frame_Number;
        parser.Timing_Current.DTS = Timing_Current.DTS;
        parser.Timing_Current.PTS = Timing_Current.PTS;
    }
    Feed_Sub_Parser(&parser, bytes, size);
}

// ---------------------------------------------------------------------------------------------------------------
// CEA-608 line 21

bool File_Vbi::Decode_Eia608_Line(const std::uint8_t* s, std::size_t n, Vbi_Line* line) {
    const std::uint8_t minimum = Line_Minimum, maximum = Line_Maximum;
    if (maximum - minimum < Vbi_Minimum_Swing) return false;
    const int q = (maximum - minimum) / 4;
    const int low = minimum + q, high = maximum - q;

    // Clock run-in: seven high phases; a and b bound the extreme of the current phase.
    bool high_phase = false;
    int v = 255;
    std::size_t a = 0, b = 0, k = 0;
    std::uint64_t f = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int x = s[i];
        if (high_phase) {
            if (x <= low) {
                if (k == 0) f = a + b;
                if (++k == 7) break;
                high_phase = false;
                v = x;
                a = b = i;
            } else if (x > v) {
                v = x;
                a = b = i;
            } else if (x == v) {
                b = i;
            }
        } else if (x >= high) {
            high_phase = true;
            v = x;
            a = b = i;
        } else if (x < v) {
            v = x;
            a = b = i;
        } else if (x == v) {
            b = i;
        }
    }
    if (k != 7) return false;
    const std::uint64_t sum = a + b;
    if (sum < f) return false;
    const std::uint64_t g = sum - f; // 12 run-in periods
    if (g / 12 > f || 25 * g >= 12 * std::uint64_t(n) - std::min<std::uint64_t>(6 * f, 12 * std::uint64_t(n)))
        return false;
    const auto at = [&](std::uint64_t numerator, int& value) {
        const std::uint64_t index = numerator / 12;
        if (index >= n) return false;
        value = s[index];
        return true;
    };
    int value = 0;
    const std::uint64_t trough = 6 * (f - g / 12);
    for (std::uint64_t j = 0; j < 7; ++j) {
        if (!at(6 * f + j * g, value) || value < high) return false;
        if (!at(trough + j * g, value) || value > low) return false;
    }
    const std::uint64_t quiet_end = std::min<std::uint64_t>((6 * f + 8 * g) / 12, n);
    for (std::uint64_t i = (trough + 7 * g) / 12; i < quiet_end; ++i)
        if (s[i] > low) return false;
    if (!at(6 * f + 9 * g, value) || value < high) return false;
    std::uint8_t received[2] = {0, 0};
    for (std::uint64_t j = 0; j < 16; ++j) {
        if (!at(6 * f + (j + 10) * g, value)) return false;
        int bit;
        if (value >= high)
            bit = 1;
        else if (value <= low)
            bit = 0;
        else
            return false;
        received[j / 8] = static_cast<std::uint8_t>(received[j / 8] | (bit << (7 - j % 8)));
    }
    if (!Vbi_Odd_Parity(received[0]) || !Vbi_Odd_Parity(received[1])) return false;
    // Least significant bit first on the line.
    const std::uint8_t pair[2] = {Vbi_Reverse_Byte(received[0]), Vbi_Reverse_Byte(received[1])};
    Feed_Line(line, Vbi_Kind_Eia608, pair, 2);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// VITC

bool File_Vbi::Decode_Vitc_Line(const std::uint8_t* s, std::size_t n, Vbi_Line* line) {
    const std::uint8_t minimum = Line_Minimum, maximum = Line_Maximum;
    if (maximum - minimum < Vbi_Minimum_Swing) return false;
    const int q = (maximum - minimum) / 4;
    const int low = minimum + q, high = maximum - q;

    bool high_phase = false;
    std::uint64_t rise = 0, r1 = 0, p1 = 0, e = 0, k = 0;
    for (std::uint64_t i = 0; i < n;) {
        const int x = s[i];
        if (!high_phase) {
            if (x >= high) {
                high_phase = true;
                rise = i;
            }
            ++i;
            continue;
        }
        if (x > low) {
            ++i;
            continue;
        }
        if (k == 0) {
            p1 = i;
            r1 = rise;
        }
        ++k;
        e = i - r1;
        if (k == 9) break;
        e = e == 0 ? 0 : e - 1;
        // Past the eight data bits of the group, to just before the next sync pair.
        i = r1 + (10 * k * e) / (10 * k - 9) + 1;
        high_phase = false;
    }
    if (k != 9) return false;
    const std::uint64_t c = (p1 + r1) / 2;
    if (90 * e >= 81 * (n - r1)) return false;
    const auto at = [&](std::uint64_t bits, int& value) {
        const std::uint64_t index = c + bits * e / 81;
        if (index >= n) return false;
        value = s[index];
        return true;
    };
    int value = 0;
    for (std::uint64_t group = 0; group < 9; ++group) {
        if (!at(10 * group, value) || value < high) return false;
        if (!at(10 * group + 1, value) || value > low) return false;
    }
    std::uint8_t word[8] = {};
    std::uint8_t check = 1;
    for (std::uint64_t bit = 0; bit < 72; ++bit) {
        const std::uint64_t p = bit % 8 + 10 * (bit / 8);
        if (!at(p + 2, value)) return false;
        int one;
        if (value >= high)
            one = 1;
        else if (value <= low)
            one = 0;
        else
            return false;
        if (!one) continue;
        check = static_cast<std::uint8_t>(check ^ (1u << ((p + 2) % 8)));
        if (bit < 64) word[7 - bit / 8] = static_cast<std::uint8_t>(word[7 - bit / 8] | (1u << (bit % 8)));
    }
    if (check != 0) return false;
    Feed_Line(line, Vbi_Kind_Vitc, word, 8);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Teletext

bool File_Vbi::Decode_Teletext_Line(const std::uint8_t* s, std::size_t n, Vbi_Line* line) {
    const std::uint8_t minimum = Line_Minimum, maximum = Line_Maximum;
    if (maximum - minimum < Vbi_Minimum_Swing) return false;
    const std::uint8_t threshold = static_cast<std::uint8_t>((maximum + minimum) / 2);

    // Peaks: the first needs a right neighbour, the last a left one, so that no sample outside the line is read.
    std::size_t first = n, last = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (s[i] >= threshold && s[i + 1] <= s[i]) {
            first = i;
            break;
        }
    bool last_found = false;
    for (std::size_t j = n; j-- > 1;)
        if (s[j] >= threshold && s[j - 1] <= s[j]) {
            last = j;
            last_found = true;
            break;
        }
    if (first == n || !last_found || last <= first) return false;

    const float start = Vbi_Refine_Peak(s, n, first, maximum);
    const float end = Vbi_Refine_Peak(s, n, last, maximum);
    const float step = (end - start) / 357;
    if (step < 1 || step > 2 || step * 359 + start + 0.5F >= static_cast<float>(n)) return false;

    if (!line) line = &Vbi_Lines[LineNumber];
    std::uint8_t bytes[Teletext_Bytes];
    if (!Vbi_Slice_Teletext_Bits(s, n, start, step, threshold, bytes)) return false;
    const bool framed = bytes[0] == 0x55 && bytes[1] == 0x55 && bytes[2] == 0x27;
    if (framed && bytes[41] == 0x20 && bytes[42] == 0x20 && bytes[43] == 0x20 && bytes[44] == 0x20) {
        line->Count += 1;
        line->Start_Sum += start;
        line->End_Sum += end;
    } else {
        if (line->Count == 0) return false;
        const float average_start = line->Start_Sum / line->Count;
        const float average_step = (line->End_Sum / line->Count - average_start) / 357;
        // The averaged geometry is checked against the line as the first one was.
        if (!(average_step * 359 + average_start + 0.5F < static_cast<float>(n))) return false;
        if (!Vbi_Slice_Teletext_Bits(s, n, average_start, average_step, threshold, bytes)) return false;
        if (bytes[0] != 0x55 || bytes[1] != 0x55 || bytes[2] != 0x27) return false;
    }
    Feed_Line(line, Vbi_Kind_Teletext, bytes, Teletext_Bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// End

void File_Vbi::Conclude_Streams() {
    for (auto& [number, line] : Vbi_Lines)
        if (line.Parser) Finish_Sub_Parser(line.Parser.get());

    const auto partner_of = [this](std::uint16_t field_line, int kind) -> Vbi_Line* {
        for (const unsigned offset : {263u, 313u}) {
            const auto found = Vbi_Lines.find(static_cast<std::uint16_t>(field_line + offset));
            if (found != Vbi_Lines.end() && found->second.Kind == kind && found->second.Parser) return &found->second;
            if (found != Vbi_Lines.end()) break;
        }
        return nullptr;
    };

    std::set<std::uint16_t> left_out;
    for (auto& [number, line] : Vbi_Lines) {
        if (!line.Parser || left_out.count(number)) continue;
        File__Analyze& parser = *line.Parser;
        std::uint64_t before[7] = {};
        for (int kind = 1; kind <= 6; ++kind)
            before[kind] = Count_Streams(static_cast<StreamKind>(kind));
        Import_All_Streams(parser);
        const std::uint16_t field_line = static_cast<std::uint16_t>(number < 263   ? number
                                                                    : number < 313 ? number - 263
                                                                                   : number - 313);
        for (int k = 1; k <= 6; ++k) {
            const auto kind = static_cast<StreamKind>(k);
            const std::uint64_t after = Count_Streams(kind);
            for (std::uint64_t position = before[k]; position < after; ++position) {
                const vosk::WideString previous = Query_Field_By_Name(kind, position, "ID");
                vosk::WideString id = vosk::WideString().Decode_Utf8(std::to_string(field_line));
                if (!previous.empty()) id += u"-" + previous;
                Fill_Field_By_Name(kind, position, "ID", id, true);
                if (line.Kind != 0) Fill_Field_By_Name(kind, position, "MuxingMode", u"VBI");
                if (number >= 263) continue;
                const std::uint64_t own = position - before[k];
                if (line.Kind == Vbi_Kind_Vitc && kind == StreamKind::Other) {
                    Fill_Field_By_Name(kind, position, "Format", u"SMPTE TC");
                    Fill_Field_By_Name(kind, position, "BitRate_Mode", u"CBR");
                    if (Vbi_Line* partner = partner_of(field_line, Vbi_Kind_Vitc)) {
                        const vosk::WideString theirs =
                            partner->Parser->Query_Field_By_Name(StreamKind::Other, 0, "TimeCode_FirstFrame");
                        const vosk::WideString mine =
                            parser.Query_Field_By_Name(StreamKind::Other, own, "TimeCode_FirstFrame");
                        if (theirs != mine) Fill_Field_By_Name(kind, position, "TimeCode_FirstFrame", theirs);
                        for (const auto& [other_number, other] : Vbi_Lines)
                            if (&other == partner) left_out.insert(other_number);
                    }
                }
                if (line.Kind == Vbi_Kind_Teletext) {
                    if (Vbi_Line* partner = partner_of(field_line, Vbi_Kind_Teletext)) {
                        if (partner->Parser->Count_Streams(kind) != 0 &&
                            partner->Parser->Query_Field_By_Name(kind, 0, "ID") ==
                                parser.Query_Field_By_Name(kind, 0, "ID"))
                            for (const auto& [other_number, other] : Vbi_Lines)
                                if (&other == partner) left_out.insert(other_number);
                    }
                }
            }
        }
    }
    for (const std::uint16_t number : left_out)
        Vbi_Lines.erase(number);
}

} // namespace orbicle
