// WideString: dates ("UTC YYYY-MM-DD hh:mm:ss"), times and durations ("hh:mm:ss.mmm").
#include "WideString.h"

#include <limits>

namespace vosk {

namespace {

// The range of the 64-bit UTC breakdown that date texts have always used: 1969-12-31 12:00:00 to
// 3001-01-19 21:59:59.
constexpr int64_t Earliest_Seconds1970 = -43200;
constexpr int64_t Latest_Seconds1970 = 32536850399;
// 24107 days of 86400 seconds, from 1904-01-01 to 1970-01-01.
constexpr int64_t Seconds_1904_To_1970 = 2082844800;
constexpr int64_t Dates_Seconds_1601_To_1970 = 11644473600;
constexpr uint64_t Milliseconds_1601_To_1970 = 11644473600000;

// Appends to what is already there. Digits are produced from the lowest up, so they are buffered
// and then written in reverse; 20 places hold the largest 64-bit value.
void Append_Decimal(WideString& out, uint64_t value, size_t minDigits) {
    char16_t digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value);
    // Counts minDigits down instead of touching count, which must still give the number of
    // buffered digits below. Value 7 with minDigits 2 writes one zero, then the 7.
    for (; count < minDigits; --minDigits)
        out.push_back(u'0');
    while (count)
        out.push_back(digits[--count]);
}

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void Civil_From_Days(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so it never
    // shifts the months before it.
    days += 719468;
    // An era is 400 years, or 146097 days. The adjustment for negative days makes the division
    // round down, which keeps dayOfEra within 0 to 146096.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. Day 0 (1970-01-01) has dayOfEra 135080 in
    // era 4, which gives yearOfEra 369, dayOfYear 306 and monthIndex 10, that is January 1.
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 369 + 4 * 400 + 1 = 1970.
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// Replaces the content. Hours are not wrapped into days and may take more than two digits: 3723004
// ms gives "01:02:03.004", 360000000 ms gives "100:00:00.000".
void Write_Duration(WideString& out, uint64_t ms, bool negative) {
    uint64_t hours = ms / 3600000;
    uint64_t minutes = ms / 60000 - hours * 60;
    uint64_t seconds = ms / 1000 - (ms / 60000) * 60;
    out.clear();
    if (negative) out.push_back(u'-');
    Append_Decimal(out, hours, 2);
    out.push_back(u':');
    Append_Decimal(out, minutes, 2);
    out.push_back(u':');
    Append_Decimal(out, seconds, 2);
    out.push_back(u'.');
    Append_Decimal(out, ms % 1000, 3);
}

// Returns 1 to 12, or 0 when no name matches. The comparison is case-sensitive and includes the
// space after the name, so "March" is not taken for "Mar". pos must not lie beyond the end of the
// text, or compare throws.
int Month_Number(const std::u16string& text, size_t pos) {
    static constexpr char16_t Months[12][5] = {u"Jan ", u"Feb ", u"Mar ", u"Apr ", u"May ", u"Jun ",
                                               u"Jul ", u"Aug ", u"Sep ", u"Oct ", u"Nov ", u"Dec "};
    for (int i = 0; i < 12; ++i)
        if (text.compare(pos, 4, Months[i], 4) == 0) return i + 1;
    return 0;
}

bool Dates_Is_Digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

// The other numeric date formatters end here after shifting their epoch. A value outside the range
// leaves the text empty, and callers can recognise the failure by that.
WideString& WideString::Format_Date_Seconds1970(int64_t seconds) {
    clear();
    if (seconds < Earliest_Seconds1970 || seconds > Latest_Seconds1970) return *this;
    // Rounds down for times before 1970 as well, so secondOfDay stays within 0 to 86399. For
    // -43200 this gives day -1 and second 43200, which is noon on 1969-12-31.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t secondOfDay = seconds - days * 86400;
    int64_t year;
    unsigned month, day;
    Civil_From_Days(days, year, month, day);
    append(u"UTC ");
    Append_Decimal(*this, static_cast<uint64_t>(year), 1);
    push_back(u'-');
    Append_Decimal(*this, month, 2);
    push_back(u'-');
    Append_Decimal(*this, day, 2);
    push_back(u' ');
    Append_Decimal(*this, static_cast<uint64_t>(secondOfDay / 3600), 2);
    push_back(u':');
    Append_Decimal(*this, static_cast<uint64_t>(secondOfDay / 60 % 60), 2);
    push_back(u':');
    Append_Decimal(*this, static_cast<uint64_t>(secondOfDay % 60), 2);
    return *this;
}

// Every 32-bit value lies inside the date range, so this form never gives an empty text.
WideString& WideString::Format_Date_Seconds1970_Int32u(uint32_t seconds) {
    return Format_Date_Seconds1970(seconds);
}

// Widened before the subtraction so that early values become negative instead of wrapping. Values
// below 2082801600 fall before the earliest date and give an empty text.
WideString& WideString::Format_Date_Seconds1904(uint32_t seconds) {
    return Format_Date_Seconds1970(static_cast<int64_t>(seconds) - Seconds_1904_To_1970);
}

WideString& WideString::Format_Date_Seconds1904_Int64(int64_t seconds) {
    // Below this bound the subtraction would overflow, which is undefined for signed integers.
    // Such values are far out of range anyway and get the same empty text.
    if (seconds < std::numeric_limits<int64_t>::min() + Seconds_1904_To_1970) {
        clear();
        return *this;
    }
    return Format_Date_Seconds1970(seconds - Seconds_1904_To_1970);
}

WideString& WideString::Format_Date_Seconds1601(uint64_t seconds) {
    // Larger values would turn negative in the cast. After this check the subtraction cannot
    // overflow, since it starts from a value that is not negative.
    if (seconds > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        clear();
        return *this;
    }
    return Format_Date_Seconds1970(static_cast<int64_t>(seconds) - Dates_Seconds_1601_To_1970);
}

WideString& WideString::Format_Date_Milliseconds1601(uint64_t milliseconds) {
    clear();
    // Needed because the unsigned subtraction below would wrap. It also makes 1970-01-01 the
    // earliest date here, half a day later than in the forms counting seconds.
    if (milliseconds < Milliseconds_1601_To_1970) return *this;
    // The full 64-bit count: no wrap-around after 2106; beyond the date range the text stays empty.
    uint64_t seconds = (milliseconds - Milliseconds_1601_To_1970) / 1000;
    // Checked here as well as in the call below, since otherwise the fraction would be appended to
    // an empty text.
    if (seconds > static_cast<uint64_t>(Latest_Seconds1970)) return *this;
    Format_Date_Seconds1970(static_cast<int64_t>(seconds));
    push_back(u'.');
    // The epoch offset is a whole number of seconds, so the remainder of the unshifted count is
    // the right fraction.
    Append_Decimal(*this, milliseconds % 1000, 3);
    return *this;
}

// Years below 100 are read as 2000 to 2099: year 5, month 3, day 1 starts the text with "UTC
// 2005-03-01".
WideString& WideString::Format_Date_From_Fields(uint8_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                                uint8_t second) {
    assign(u"UTC ");
    if (year < 10)
        append(u"200");
    else if (year < 100)
        append(u"20");
    Append_Decimal(*this, year, 1);
    push_back(u'-');
    Append_Decimal(*this, month, 2);
    push_back(u'-');
    Append_Decimal(*this, day, 2);
    push_back(u' ');
    Append_Decimal(*this, hour, 2);
    push_back(u':');
    Append_Decimal(*this, minute, 2);
    push_back(u':');
    Append_Decimal(*this, second, 2);
    return *this;
}

// Recognises three layouts by size and separator positions and rearranges them; other text is kept
// as decoded. A null text leaves the previous content unchanged.
WideString& WideString::Format_Date_From_Text(const char* text, size_t length) {
    if (!text) return *this;
    WideString t;
    t.Decode_Utf8_Range(text, 0, length);
    if (length < 10) {
        *this = std::move(t);
        return *this;
    }
    // The positions below index decoded units, not input bytes. Each layout test checks the size
    // first, which keeps its later indexes within the text.
    size_t size = t.size();
    // C library form: "Tue Mar  1 10:20:30 2005", possibly with a line feed.
    if ((size == 24 || (size == 25 && t[24] == u'\n')) && t[19] == u' ' && Dates_Is_Digit(t[21]) &&
        Dates_Is_Digit(t[23])) {
        int month = Month_Number(t, 4);
        if (!month) {
            *this = std::move(t);
            return *this;
        }
        // The year stands last in this form and moves to the front: "Tue Mar 15 10:20:30 2005"
        // becomes "2005-03-15 10:20:30", with no "UTC " before it.
        WideString result = t.substr(20, 4);
        result.push_back(u'-');
        Append_Decimal(result, static_cast<uint64_t>(month), 2);
        result.push_back(u'-');
        result.append(t, 8, 2);
        result.push_back(u' ');
        result.append(t, 11, 2);
        result.push_back(u':');
        result.append(t, 14, 2);
        result.push_back(u':');
        result.append(t, 17, 2);
        *this = std::move(result);
        return *this;
    }
    // ISO 8601 in UTC: "2005-03-01T10:20:30Z".
    if (size == 20 && t[4] == u'-' && t[7] == u'-' && t[10] == u'T' && t[13] == u':' && t[16] == u':' &&
        t[19] == u'Z') {
        WideString result(u"UTC ");
        result.append(t, 0, 19);
        // The "T" at position 10 has moved by the four units of "UTC ". The copy of 19 units has
        // already dropped the "Z".
        result[4 + 10] = u' ';
        *this = std::move(result);
        return *this;
    }
    // A three-character word between the date and the time: "2005-03-01 UTC 10:20:30".
    if (size == 23 && t[4] == u'-' && t[7] == u'-' && t[10] == u' ' && t[14] == u' ' && t[17] == u':' &&
        t[20] == u':') {
        WideString result = t.substr(0, 10);
        // Starts at the space after the word, so the nine units are " 10:20:30" and the word
        // itself is dropped.
        result.append(t, 14, 9);
        *this = std::move(result);
        return *this;
    }
    *this = std::move(t);
    return *this;
}

WideString& WideString::Format_Duration_Int64s(int64_t milliseconds) {
    bool negative = milliseconds < 0;
    // Negated as unsigned because the smallest int64_t has no positive counterpart; its magnitude
    // 2^63 fits in uint64_t.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(milliseconds) : static_cast<uint64_t>(milliseconds);
    Write_Duration(*this, magnitude, negative);
    return *this;
}

WideString& WideString::Format_Duration_Int64u(uint64_t milliseconds) {
    Write_Duration(*this, milliseconds, false);
    return *this;
}

} // namespace vosk
