#include "Smpte_Timecode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace vosk {

namespace {

using U128 = unsigned __int128;
using S128 = __int128;

constexpr uint64_t Int64_Max = static_cast<uint64_t>(INT64_MAX);

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of 1 to max_digits decimal digits starting at p[i]; answers the number of digits read (0 when
// the run is empty or longer than max_digits).
size_t Read_Digits(const char* p, size_t n, size_t i, size_t max_digits, uint64_t& value) {
    value = 0;
    size_t k = 0;
    while (i + k < n && Is_Digit(p[i + k])) {
        if (k == max_digits) return 0;
        value = value * 10 + static_cast<uint64_t>(p[i + k] - '0');
        ++k;
    }
    return k;
}

uint64_t Power_Of_10(size_t k) {
    uint64_t p = 1;
    while (k--)
        p *= 10;
    return p;
}

size_t Decimal_Digits(uint64_t v) {
    size_t w = 1;
    while (v >= 10) {
        v /= 10;
        ++w;
    }
    return w;
}

void Append_Padded(std::string& out, uint64_t v, size_t width) {
    std::string digits = std::to_string(v);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

S128 Clamp_To_Int64(S128 v) {
    if (v > static_cast<S128>(INT64_MAX)) return INT64_MAX;
    if (v < -static_cast<S128>(INT64_MAX)) return -static_cast<S128>(INT64_MAX);
    return v;
}

} // namespace

int Smpte_Timecode::Fail() {
    *this = Smpte_Timecode();
    return 1;
}

// Number of frame numbers skipped at the start of a dropped minute: 2 at 30 fps, 4 at 60 fps. Drop-frame
// counting needs at least one frame number left in that second, so it has no effect at very low rates
// (including a value without a frame part).
uint64_t Smpte_Timecode::Drop_Count() const {
    if (!(Flags_ & Flag_Drop_Frame)) return 0;
    const uint64_t count = 2 * (static_cast<uint64_t>(Frame_Max_) / 30 + 1);
    return count <= Frame_Max_ ? count : 0;
}

Smpte_Timecode Smpte_Timecode::Construct_From_Fields(uint32_t hours, uint32_t minutes, uint32_t seconds,
                                                     uint32_t frames, uint32_t frame_max, uint8_t flags) {
    Smpte_Timecode t;
    t.Frame_Max_ = frame_max;
    t.Flags_ = flags | Flag_Valid;
    if (minutes >= 60 || seconds >= 60 || frames > frame_max) return Smpte_Timecode();
    const uint64_t dropped = t.Drop_Count();
    if (dropped && seconds == 0 && minutes % 10 && frames < dropped) return Smpte_Timecode();
    if ((flags & Flag_Wrap_24_Hours) && hours > 24) hours %= 24;
    t.Hours_ = hours;
    t.Minutes_ = static_cast<uint8_t>(minutes);
    t.Seconds_ = static_cast<uint8_t>(seconds);
    t.Frames_ = frames;
    return t;
}

Smpte_Timecode Smpte_Timecode::Construct_From_Text(const char* text, size_t length, uint32_t frame_max, uint8_t flags,
                                                   bool parse_option) {
    Smpte_Timecode t;
    t.Frame_Max_ = frame_max;
    t.Flags_ = flags | Flag_Valid;
    t.Parse_Text(text, length, parse_option);
    return t;
}

Smpte_Timecode Smpte_Timecode::Construct_From_Frame_Count(uint64_t count, uint32_t frame_max, uint8_t flags) {
    Smpte_Timecode t;
    t.Frame_Max_ = frame_max;
    t.Flags_ = flags | Flag_Valid;
    t.Set_Frame_Count(count);
    return t;
}

Smpte_Timecode Smpte_Timecode::Construct_From_Frame_Count_Signed(int64_t count, uint32_t frame_max, uint8_t flags) {
    Smpte_Timecode t;
    t.Frame_Max_ = frame_max;
    t.Flags_ = flags | Flag_Valid;
    t.Set_Frame_Count_Signed(count);
    return t;
}

Smpte_Timecode Smpte_Timecode::Construct_From_Seconds(double seconds, uint32_t frame_max, uint8_t flags, bool truncate,
                                                      bool plain_count) {
    Smpte_Timecode t;
    t.Frame_Max_ = frame_max;
    t.Flags_ = flags | Flag_Valid;
    t.Set_Seconds(seconds, truncate, plain_count);
    return t;
}

int Smpte_Timecode::Set_Frame_Count(uint64_t count) {
    const uint64_t fps = static_cast<uint64_t>(Frame_Max_) + 1;
    const uint64_t d = Drop_Count() / 2;
    U128 g = count;
    if (d) {
        // SMPTE ST 12-1 drop-frame: 2 x d frame numbers skipped in every minute not divisible by ten.
        const uint64_t per_ten_minutes = fps * 600 - 18 * d;
        const uint64_t per_minute = fps * 60 - 2 * d;
        const uint64_t m = (count % per_ten_minutes) / per_minute;
        g += static_cast<U128>(18 * d) * (count / per_ten_minutes) + 2 * d * m;
        // A count on the first frames of a minute belongs to the end of the previous minute.
        if (m && (g / fps) % 60 == 0 && g % fps < 2 * d) g -= 2 * d;
    }
    U128 hours = g / (static_cast<U128>(fps) * 3600);
    if (Flags_ & Flag_Wrap_24_Hours)
        hours %= 24;
    else if (hours > UINT32_MAX)
        return Fail();
    Hours_ = static_cast<uint32_t>(hours);
    Frames_ = static_cast<uint32_t>(g % fps);
    Seconds_ = static_cast<uint8_t>((g / fps) % 60);
    Minutes_ = static_cast<uint8_t>((g / fps / 60) % 60);
    Flags_ = static_cast<uint8_t>((Flags_ & ~(Flag_Negative | Flag_Unknown)) | Flag_Valid);
    return 0;
}

int Smpte_Timecode::Set_Frame_Count_Signed(int64_t count) {
    const uint64_t magnitude = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    if (Set_Frame_Count(magnitude)) return 1;
    if (count < 0) Flags_ |= Flag_Negative;
    return 0;
}

int Smpte_Timecode::Set_Seconds(double seconds, bool truncate, bool plain_count) {
    const double magnitude = std::fabs(seconds);
    const double divisor = ((Flags_ & Flag_Fractional) && !plain_count) ? 1.001 : 1.0;
    const double offset = truncate ? 0.0 : 0.5;
    const double fps = static_cast<double>(Frame_Max_) + 1;
    const double f = fps * magnitude / divisor + offset;
    if (!(f <= 9223372036854775808.0)) // also refuses NaN
        return Fail();
    uint64_t count = static_cast<uint64_t>(f);
    // A float just below an integer counts as that integer.
    if (f / (static_cast<double>(count) + 1) > 0.999999999999999) ++count;
    const bool drop = Flags_ & Flag_Drop_Frame;
    if (plain_count && drop) Flags_ &= static_cast<uint8_t>(~Flag_Drop_Frame);
    const int result = Set_Frame_Count(count);
    if (result) return result;
    if (drop) Flags_ |= Flag_Drop_Frame;
    if (seconds < 0 && count) Flags_ |= Flag_Negative;
    return 0;
}

int Smpte_Timecode::Parse_Text(const char* p, size_t n, bool parse_option) {
    if (!p) n = 0;
    uint8_t flags = static_cast<uint8_t>((Flags_ & ~(Flag_Negative | Flag_Unknown)) | Flag_Valid);
    uint32_t frame_max = Frame_Max_;

    // Unknown forms: "--:--:--", optionally followed by ":" or ";" and dashes.
    if (n >= 8 && std::memcmp(p, "--:--:--", 8) == 0) {
        if (n > 8) {
            if (p[8] != ':' && p[8] != ';') return Fail();
            for (size_t i = 9; i < n; ++i)
                if (p[i] != '-') return Fail();
            if (p[8] == ';' && parse_option) flags |= Flag_Drop_Frame;
        }
        Hours_ = Frames_ = 0;
        Minutes_ = Seconds_ = 0;
        Flags_ = flags | Flag_Unknown;
        return 0;
    }

    if (n && p[0] == '-') {
        flags |= Flag_Negative;
        ++p;
        --n;
    }

    // Clock forms.
    if (n >= 8 && Is_Digit(p[0]) && Is_Digit(p[1]) && p[2] == ':' && Is_Digit(p[3]) && Is_Digit(p[4]) && p[5] == ':' &&
        Is_Digit(p[6]) && Is_Digit(p[7])) {
        const uint32_t hours = static_cast<uint32_t>((p[0] - '0') * 10 + (p[1] - '0'));
        const uint32_t minutes = static_cast<uint32_t>((p[3] - '0') * 10 + (p[4] - '0'));
        const uint32_t seconds = static_cast<uint32_t>((p[6] - '0') * 10 + (p[7] - '0'));
        uint64_t frames = 0;
        if (n == 8) {
            frame_max = 0;
            flags &= static_cast<uint8_t>(~Flag_Fraction_Form);
        } else if (p[8] == ':' || p[8] == ';') {
            const size_t k = Read_Digits(p, n, 9, 3, frames);
            if (k < 2 || 9 + k != n) return Fail();
            if (p[8] == ';') {
                flags |= Flag_Drop_Frame;
                if (!parse_option) flags |= Flag_Fractional;
            }
            flags &= static_cast<uint8_t>(~Flag_Fraction_Form);
        } else if (p[8] == '.' || p[8] == ',') {
            const size_t k = Read_Digits(p, n, 9, 9, frames);
            if (!k) return Fail();
            size_t i = 9 + k;
            if (i == n) {
                frame_max = static_cast<uint32_t>(Power_Of_10(k) - 1);
            } else {
                if (p[i] != 'S' && p[i] != '/') return Fail();
                ++i;
                uint64_t rate = 0;
                const size_t r = Read_Digits(p, n, i, 10, rate);
                if (!r || i + r != n || rate == 0 || rate > static_cast<uint64_t>(UINT32_MAX) + 1) return Fail();
                frame_max = static_cast<uint32_t>(rate - 1);
            }
            flags &= static_cast<uint8_t>(~(Flag_Drop_Frame | Flag_Fractional | Flag_Field_Counting));
            flags |= Flag_Fraction_Form;
        } else {
            return Fail();
        }
        Frame_Max_ = frame_max;
        Flags_ = flags;
        if (minutes > 59 || seconds > 59 || frames > frame_max) return Fail();
        if (Drop_Count() && seconds == 0 && minutes % 10 && frames < 2) return Fail();
        Hours_ = hours;
        Minutes_ = static_cast<uint8_t>(minutes);
        Seconds_ = static_cast<uint8_t>(seconds);
        Frames_ = static_cast<uint32_t>(frames);
        return 0;
    }

    // Suffix forms.
    if (!n) return Fail();
    const char suffix = p[n - 1];
    if (suffix == 'f' || suffix == 't') {
        uint64_t count = 0;
        const size_t k = Read_Digits(p, n, 0, 9, count);
        if (!k || k != n - 1) return Fail();
        const uint64_t fps = static_cast<uint64_t>(frame_max) + 1;
        Hours_ = static_cast<uint32_t>(count / (fps * 3600));
        Minutes_ = static_cast<uint8_t>((count % (fps * 3600)) / (fps * 60));
        Seconds_ = static_cast<uint8_t>((count % (fps * 60)) / fps);
        Frames_ = static_cast<uint32_t>(count % fps);
        if (suffix == 't') {
            flags &= static_cast<uint8_t>(~(Flag_Drop_Frame | Flag_Fractional | Flag_Field_Counting));
            flags |= Flag_Fraction_Form;
        } else {
            flags &= static_cast<uint8_t>(~Flag_Fraction_Form);
        }
        Flags_ = flags;
        return 0;
    }

    enum class Unit { Hours, Minutes, Seconds, Milliseconds };
    Unit unit;
    size_t end = n - 1;
    if (suffix == 'h')
        unit = Unit::Hours;
    else if (suffix == 'm')
        unit = Unit::Minutes;
    else if (suffix == 's' && n >= 2 && p[n - 2] == 'm') {
        unit = Unit::Milliseconds;
        end = n - 2;
    } else if (suffix == 's')
        unit = Unit::Seconds;
    else
        return Fail();

    uint64_t whole = 0;
    const size_t k_whole = Read_Digits(p, end, 0, 9, whole);
    if (!k_whole) return Fail();
    uint64_t total_seconds = 0;
    uint64_t frames = 0;
    uint64_t fps = 1; // frame maximum + 1
    if (k_whole == end) {
        switch (unit) {
        case Unit::Hours:
            total_seconds = whole * 3600;
            break;
        case Unit::Minutes:
            total_seconds = whole * 60;
            break;
        case Unit::Seconds:
            total_seconds = whole;
            break;
        case Unit::Milliseconds:
            total_seconds = whole / 1000;
            frames = whole % 1000;
            fps = 1000;
            break;
        }
    } else {
        if (p[k_whole] != '.' && p[k_whole] != ',') return Fail();
        uint64_t v = 0;
        const size_t k = Read_Digits(p, end, k_whole + 1, 9, v);
        if (!k || k_whole + 1 + k != end) return Fail();
        const uint64_t pw = Power_Of_10(k);
        switch (unit) {
        case Unit::Seconds:
            total_seconds = whole;
            frames = v;
            fps = pw;
            break;
        case Unit::Minutes:
        case Unit::Hours: {
            // The fraction in units of 10/P second.
            const uint64_t per_unit = unit == Unit::Minutes ? 60 : 3600;
            const uint64_t units = (v * per_unit + 5) / 10;
            fps = pw / 10;
            total_seconds = whole * per_unit + units / fps;
            frames = units % fps;
            break;
        }
        case Unit::Milliseconds:
            // Frames in the unit of the last fraction digit, capped at nanoseconds.
            total_seconds = whole / 1000;
            if (k <= 6) {
                fps = 1000 * pw;
                frames = (whole % 1000) * pw + v;
            } else {
                fps = 1000000000;
                frames = (whole % 1000) * 1000000 + v / Power_Of_10(k - 6);
            }
            break;
        }
    }
    Hours_ = static_cast<uint32_t>(total_seconds / 3600);
    Minutes_ = static_cast<uint8_t>((total_seconds / 60) % 60);
    Seconds_ = static_cast<uint8_t>(total_seconds % 60);
    Frames_ = static_cast<uint32_t>(frames);
    Frame_Max_ = static_cast<uint32_t>(fps - 1);
    // The sign of a duration is kept.
    Flags_ = static_cast<uint8_t>(Flag_Valid | Flag_Fraction_Form | (flags & Flag_Negative));
    return 0;
}

int Smpte_Timecode::Combine(const Smpte_Timecode& other, bool subtract) {
    if (!Is_Valid() || !other.Is_Valid()) return Fail();
    if (Is_Unknown() || other.Is_Unknown()) {
        Flags_ |= Flag_Unknown;
        return 0;
    }
    const S128 a = Get_Frame_Count();
    const S128 b = other.Get_Frame_Count();
    if (Frame_Max_ == other.Frame_Max_) {
        const S128 r = subtract ? a - b : a + b;
        if (r > INT64_MAX || r < INT64_MIN) return Fail();
        if (other.Flags_ & Flag_Fraction_Form) Flags_ |= Flag_Fraction_Form;
        return Set_Frame_Count_Signed(static_cast<int64_t>(r));
    }
    // Different rates: bring both to the least common multiple of the two rates.
    const uint64_t fps_a = static_cast<uint64_t>(Frame_Max_) + 1;
    const uint64_t fps_b = static_cast<uint64_t>(other.Frame_Max_) + 1;
    const uint64_t g = std::gcd(fps_a, fps_b);
    U128 fps = static_cast<U128>(fps_a / g) * fps_b;
    S128 ta = a * static_cast<S128>(fps_b / g);
    S128 tb = b * static_cast<S128>(fps_a / g);
    if ((Flags_ ^ other.Flags_) & Flag_Fractional) {
        // One side runs at 1000/1001 of its nominal rate: count in units of 1/(1000 x lcm) second, at an
        // integer rate. Each side is scaled by its own factor so that the sum is the sum of the real times.
        fps *= 1000;
        ta *= (Flags_ & Flag_Fractional) ? 1001 : 1000;
        tb *= (other.Flags_ & Flag_Fractional) ? 1001 : 1000;
        Flags_ &= static_cast<uint8_t>(~(Flag_Fractional | Flag_Drop_Frame));
    }
    if (fps > static_cast<U128>(UINT32_MAX) + 1) return Fail();
    const S128 r = subtract ? ta - tb : ta + tb;
    if (r > INT64_MAX || r < INT64_MIN) return Fail();
    const uint32_t frame_max = static_cast<uint32_t>(fps - 1);
    if ((other.Flags_ & Flag_Fraction_Form) && frame_max != Frame_Max_) Flags_ |= Flag_Fraction_Form;
    Frame_Max_ = frame_max;
    return Set_Frame_Count_Signed(static_cast<int64_t>(r));
}

int Smpte_Timecode::Add(const Smpte_Timecode& other) {
    return Combine(other, false);
}

int Smpte_Timecode::Subtract(const Smpte_Timecode& other) {
    return Combine(other, true);
}

void Smpte_Timecode::Increment_Frame() {
    if (!Is_Known_Value()) return;
    const uint64_t next = static_cast<uint64_t>(Frames_) + 1;
    if (next <= Frame_Max_) {
        Frames_ = static_cast<uint32_t>(next);
        return;
    }
    Frames_ = 0;
    if (++Seconds_ < 60) return;
    Seconds_ = 0;
    if (++Minutes_ < 60) {
        if (Minutes_ % 10) Frames_ = static_cast<uint32_t>(Drop_Count()); // first frame number not skipped
        return;
    }
    Minutes_ = 0;
    ++Hours_;
    if ((Flags_ & Flag_Wrap_24_Hours) && Hours_ > 23) Hours_ = 0;
}

void Smpte_Timecode::Decrement_Frame() {
    if (!Is_Known_Value()) return;
    // Lowest frame number of the current second: in a dropped second it is the first one not skipped.
    uint64_t lowest = 0;
    const uint64_t dropped = Drop_Count();
    if (dropped && Seconds_ == 0 && Minutes_ % 10 && Frames_ == dropped) lowest = dropped;
    if (Frames_ != lowest) {
        --Frames_;
        if ((Flags_ & Flag_Negative) && !Frames_ && !Seconds_ && !Minutes_ && !Hours_)
            Flags_ &= static_cast<uint8_t>(~Flag_Negative);
        return;
    }
    if (Seconds_) {
        --Seconds_;
    } else if (Minutes_) {
        Seconds_ = 59;
        --Minutes_;
    } else if (Hours_) {
        Seconds_ = 59;
        Minutes_ = 59;
        --Hours_;
    } else if (Flags_ & Flag_Wrap_24_Hours) {
        Seconds_ = 59;
        Minutes_ = 59;
        Hours_ = 23;
    } else {
        // Before 00:00:00:00 comes minus one frame.
        Frames_ = 1;
        Flags_ |= Flag_Negative;
        return;
    }
    Frames_ = Frame_Max_;
}

int64_t Smpte_Timecode::Get_Frame_Count() const {
    if (!Is_Known_Value()) return 0;
    const uint64_t fps = static_cast<uint64_t>(Frame_Max_) + 1;
    S128 count = ((static_cast<S128>(Hours_) * 60 + Minutes_) * 60 + Seconds_) * static_cast<S128>(fps);
    if (const uint64_t dropped = Drop_Count())
        count -= (static_cast<S128>(Hours_) * 54 + Minutes_ - Minutes_ / 10) * static_cast<S128>(dropped);
    count += Frames_;
    count = Clamp_To_Int64(count);
    return static_cast<int64_t>((Flags_ & Flag_Negative) ? -count : count);
}

int64_t Smpte_Timecode::Get_Milliseconds() const {
    if (!Is_Known_Value()) return 0;
    const int64_t count = Get_Frame_Count();
    const U128 magnitude = count < 0 ? static_cast<uint64_t>(-count) : static_cast<uint64_t>(count);
    const uint64_t fps = static_cast<uint64_t>(Frame_Max_) + 1;
    const bool slow = Frame_Max_ && (Flags_ & (Flag_Drop_Frame | Flag_Fractional));
    const U128 ms = (magnitude * (slow ? 1001 : 1000) + fps / 2) / fps;
    const int64_t result = ms > Int64_Max ? INT64_MAX : static_cast<int64_t>(ms);
    return (Flags_ & Flag_Negative) ? -result : result;
}

double Smpte_Timecode::Get_Seconds(bool literal) const {
    if (!Is_Known_Value()) return 0;
    const double fps = static_cast<double>(Frame_Max_) + 1;
    double result;
    if (literal) {
        const double clock = static_cast<double>(Hours_) * 3600 + Minutes_ * 60 + Seconds_;
        result = (fps * clock + Frames_) / fps;
    } else {
        const int64_t count = Get_Frame_Count();
        result = std::fabs(static_cast<double>(count)) / fps;
        if (Flags_ & Flag_Fractional) result *= 1.001;
    }
    return (Flags_ & Flag_Negative) ? -result : result;
}

float Smpte_Timecode::Get_Frame_Rate() const {
    if (!Is_Valid()) return 0;
    const double fps = static_cast<double>(Frame_Max_) + 1;
    return static_cast<float>((Flags_ & Flag_Fractional) ? fps / 1.001 : fps);
}

Smpte_Timecode Smpte_Timecode::Convert_Frame_Rate(uint32_t frame_max, uint8_t flags, int rounding) const {
    if (!Is_Valid()) return Smpte_Timecode();
    Smpte_Timecode result;
    result.Frame_Max_ = frame_max;
    if (Is_Unknown()) {
        result.Flags_ = static_cast<uint8_t>((flags & ~Flag_Negative) | Flag_Valid | Flag_Unknown);
        return result;
    }
    const int64_t count = Get_Frame_Count();
    U128 c = count < 0 ? static_cast<uint64_t>(-count) : static_cast<uint64_t>(count);
    U128 fps_old = static_cast<U128>(Frame_Max_) + 1;
    const U128 fps_new = static_cast<U128>(frame_max) + 1;
    if ((Flags_ ^ flags) & Flag_Fractional) {
        c *= (Flags_ & Flag_Fractional) ? 1001 : 1000;
        fps_old *= (flags & Flag_Fractional) ? 1001 : 1000;
    }
    const U128 scaled = c * fps_new;
    U128 q;
    switch (rounding) {
    case Round_Down:
        q = scaled / fps_old;
        break;
    case Round_Up:
        q = (scaled + fps_old - 1) / fps_old;
        break;
    default:
        q = (scaled + fps_old / 2) / fps_old;
        break;
    }
    if (q > UINT64_MAX) return Smpte_Timecode();
    result.Flags_ = flags | Flag_Valid;
    if (result.Set_Frame_Count(static_cast<uint64_t>(q))) return Smpte_Timecode();
    if ((Flags_ & Flag_Negative) && q) result.Flags_ |= Flag_Negative;
    return result;
}

std::string Smpte_Timecode::Format_Text() const {
    std::string text;
    if (!Is_Valid()) return text;
    const size_t width = std::max<size_t>(2, Decimal_Digits(Frame_Max_));
    const char separator = (Flags_ & Flag_Fraction_Form) ? '.' : (Flags_ & Flag_Drop_Frame) ? ';' : ':';
    if (Is_Unknown()) {
        text = "--:--:--";
        text += separator;
        text.append(width, '-');
        return text;
    }
    if (Flags_ & Flag_Negative) text += '-';
    Append_Padded(text, Hours_, 2);
    text += ':';
    Append_Padded(text, Minutes_, 2);
    text += ':';
    Append_Padded(text, Seconds_, 2);
    if (!Frame_Max_) return text;
    const uint64_t fps = static_cast<uint64_t>(Frame_Max_) + 1;
    const bool fields = Flags_ & Flag_Field_Counting;
    const uint64_t frames = fields ? Frames_ / 2 : Frames_;
    text += separator;
    if (Flags_ & Flag_Fraction_Form) {
        const size_t digits = Decimal_Digits(Frame_Max_);
        if (Power_Of_10(digits) == fps && digits <= 9) {
            Append_Padded(text, Frames_, digits); // decimal fraction of the second
        } else {
            Append_Padded(text, frames, width); // a count at an explicit rate
            text += 'S';
            text += std::to_string(fps);
        }
        return text;
    }
    Append_Padded(text, frames, width);
    if (fields) {
        text += '.';
        text += static_cast<char>('0' + Frames_ % 2);
    }
    return text;
}

bool Smpte_Timecode::Equals(const Smpte_Timecode& other) const {
    const bool known = Is_Known_Value();
    if (!known || !other.Is_Known_Value()) return known == other.Is_Known_Value();
    if (Hours_ != other.Hours_ || Minutes_ != other.Minutes_ || Seconds_ != other.Seconds_ ||
        Is_Negative() != other.Is_Negative())
        return false;
    // Frame parts compared as fractions of a second.
    return static_cast<U128>(Frames_) * (static_cast<U128>(other.Frame_Max_) + 1) ==
           static_cast<U128>(other.Frames_) * (static_cast<U128>(Frame_Max_) + 1);
}

bool Smpte_Timecode::Is_Earlier_Than(const Smpte_Timecode& other) const {
    if (Hours_ != other.Hours_) return Hours_ < other.Hours_;
    if (Minutes_ != other.Minutes_) return Minutes_ < other.Minutes_;
    if (Seconds_ != other.Seconds_) return Seconds_ < other.Seconds_;
    return static_cast<U128>(Frames_) * (static_cast<U128>(other.Frame_Max_) + 1) <
           static_cast<U128>(other.Frames_) * (static_cast<U128>(Frame_Max_) + 1);
}

std::string Format_Mjd_Date(uint16_t value) {
    const double mjd = value < 32768 ? value + 65536.0 : static_cast<double>(value);
    const int y = static_cast<int>((mjd - 15078.2) / 365.25);
    const int y_days = static_cast<int>(y * 365.25);
    const int m = static_cast<int>((mjd - 14956.1 - y_days) / 30.6001);
    const int day = static_cast<int>(mjd) - 14956 - y_days - static_cast<int>(m * 30.6001);
    const int k = (m == 14 || m == 15) ? 1 : 0;
    const int year = y + k + 1900;
    const int month = m - 1 - 12 * k;
    std::string text = std::to_string(year);
    text += '-';
    if (month < 10) text += '0';
    text += std::to_string(month);
    text += '-';
    if (day < 10) text += '0';
    text += std::to_string(day);
    return text;
}

std::string Format_Bcd_Time(uint32_t bcd) {
    std::string text = "00:00:00";
    static constexpr size_t positions[6] = {0, 1, 3, 4, 6, 7};
    for (size_t i = 0; i < 6; ++i)
        text[positions[i]] = static_cast<char>(text[positions[i]] + ((bcd >> (20 - 4 * i)) & 0xF));
    return text;
}

} // namespace vosk
