// Dates, times and durations of WideString.
#include "WideString.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace widestring_dates_test {

using vosk::WideString;

TEST(WideStringDates, SecondsSince1970) {
    WideString t;
    EXPECT_EQ(t.Format_Date_Seconds1970(0), u"UTC 1970-01-01 00:00:00");
    EXPECT_EQ(t.Format_Date_Seconds1970(-1), u"UTC 1969-12-31 23:59:59");
    EXPECT_EQ(t.Format_Date_Seconds1970(-43200), u"UTC 1969-12-31 12:00:00");
    // Accepted values run from 12 hours before 1970 up to 32536850399. Outside that range the text
    // becomes empty, so the result of the previous call does not linger in t.
    EXPECT_EQ(t.Format_Date_Seconds1970(-43201), u"");
    EXPECT_EQ(t.Format_Date_Seconds1970(32536850399), u"UTC 3001-01-19 21:59:59");
    EXPECT_EQ(t.Format_Date_Seconds1970(32536850400), u"");
    EXPECT_EQ(t.Format_Date_Seconds1970(INT64_MIN), u"");
    EXPECT_EQ(t.Format_Date_Seconds1970(INT64_MAX), u"");
    EXPECT_EQ(t.Format_Date_Seconds1970(951782400), u"UTC 2000-02-29 00:00:00"); // leap day
    EXPECT_EQ(t.Format_Date_Seconds1970(1234567890), u"UTC 2009-02-13 23:31:30");
    EXPECT_EQ(t.Format_Date_Seconds1970(4102444800), u"UTC 2100-01-01 00:00:00");
    // The largest 32-bit value is taken as unsigned; read as -1 it would give the last second of
    // 1969.
    EXPECT_EQ(t.Format_Date_Seconds1970_Int32u(UINT32_MAX), u"UTC 2106-02-07 06:28:15");
}

TEST(WideStringDates, OtherEpochs) {
    WideString t;
    // 2082844800 seconds are the 24107 days from 1904 to 1970. A count of 0 therefore lies before
    // the accepted range and gives an empty text.
    EXPECT_EQ(t.Format_Date_Seconds1904(2082844800), u"UTC 1970-01-01 00:00:00");
    EXPECT_EQ(t.Format_Date_Seconds1904(0), u"");
    EXPECT_EQ(t.Format_Date_Seconds1904(3600000000), u"UTC 2018-01-28 16:00:00");
    EXPECT_EQ(t.Format_Date_Seconds1904_Int64(2082844800 + 86400), u"UTC 1970-01-02 00:00:00");
    // Subtracting the epoch offset from this value would overflow a signed 64-bit integer, yet the
    // result must be the empty text.
    EXPECT_EQ(t.Format_Date_Seconds1904_Int64(INT64_MIN), u"");
    EXPECT_EQ(t.Format_Date_Seconds1601(11644473600), u"UTC 1970-01-01 00:00:00");
    EXPECT_EQ(t.Format_Date_Seconds1601(0), u"");
    EXPECT_EQ(t.Format_Date_Seconds1601(UINT64_MAX), u"");
}

TEST(WideStringDates, MillisecondsSince1601) {
    WideString t;
    EXPECT_EQ(t.Format_Date_Milliseconds1601(11644473600000), u"UTC 1970-01-01 00:00:00.000");
    // One millisecond before 1970 is already refused, unlike the seconds since 1970, which are
    // accepted down to -43200.
    EXPECT_EQ(t.Format_Date_Milliseconds1601(11644473600000 - 1), u"");
    EXPECT_EQ(t.Format_Date_Milliseconds1601(11644473600000 + 1234), u"UTC 1970-01-01 00:00:01.234");
    // No wrap-around after 2106; beyond the date range the text is empty.
    EXPECT_EQ(t.Format_Date_Milliseconds1601(11644473600000 + 4294967296000 + 5), u"UTC 2106-02-07 06:28:16.005");
    EXPECT_EQ(t.Format_Date_Milliseconds1601(UINT64_MAX), u"");
}

TEST(WideStringDates, FromFields) {
    WideString t;
    EXPECT_EQ(t.Format_Date_From_Fields(5, 3, 1, 10, 20, 30), u"UTC 2005-03-01 10:20:30");
    // Years below 100 have 2000 added, so 99 becomes 2099, while 100 is written unchanged.
    EXPECT_EQ(t.Format_Date_From_Fields(99, 12, 31, 23, 59, 59), u"UTC 2099-12-31 23:59:59");
    EXPECT_EQ(t.Format_Date_From_Fields(100, 1, 2, 3, 4, 5), u"UTC 100-01-02 03:04:05");
    EXPECT_EQ(t.Format_Date_From_Fields(0, 0, 0, 0, 0, 0), u"UTC 2000-00-00 00:00:00");
    EXPECT_EQ(t.Format_Date_From_Fields(10, 165, 1, 2, 3, 4), u"UTC 2010-165-01 02:03:04"); // no range test
}

TEST(WideStringDates, FromText) {
    struct Case {
        const char* text;
        const char16_t* result;
    };
    // The form with a month name is reordered without a UTC prefix, and a day padded with a space
    // keeps that space. A final Z moves to the front as UTC, whereas a UTC in the middle is
    // removed. Text in no known form is decoded from UTF-8 and otherwise kept.
    const Case cases[] = {
        {"Tue Mar  1 10:20:30 2005", u"2005-03- 1 10:20:30"},
        {"Tue Mar 01 10:20:30 2005\n", u"2005-03-01 10:20:30"},
        {"Sat Dec 31 23:59:59 1999", u"1999-12-31 23:59:59"},
        {"Tue mar  1 10:20:30 2005", u"Tue mar  1 10:20:30 2005"}, // month names are case-sensitive
        {"2005-03-01T10:20:30Z", u"UTC 2005-03-01 10:20:30"},
        {"2005-03-01 UTC 10:20:30", u"2005-03-01 10:20:30"},
        {"2005-03-01", u"2005-03-01"},
        {"short", u"short"},
        {"\xC3\xA9t\xC3\xA9 2005-03-01", u"\u00E9t\u00E9 2005-03-01"},
    };
    for (const Case& c : cases) {
        // Starting from "old" shows that the previous content is replaced even when the input is
        // merely copied.
        WideString t(u"old");
        EXPECT_EQ(t.Format_Date_From_Text(c.text), c.result) << c.text;
    }
    WideString t;
    // Length 20 ends just after the Z, so the characters behind it must not influence the result.
    EXPECT_EQ(t.Format_Date_From_Text("2005-03-01T10:20:30Zjunk", 20), u"UTC 2005-03-01 10:20:30");
    EXPECT_EQ(t.Format_Date_From_Text("abcdefghijkl", 3), u"abc");
    // A field normalised in place from its own UTF-8 text.
    WideString field(u"2005-03-01 UTC 10:20:30");
    // The UTF-8 text lives in its own string, so the field can be overwritten while the input is
    // read.
    std::string utf8 = field.Encode_Utf8();
    field.Format_Date_From_Text(utf8.c_str(), utf8.size());
    EXPECT_EQ(field, u"2005-03-01 10:20:30");
}

TEST(WideStringDates, Durations) {
    WideString t;
    EXPECT_EQ(t.Format_Duration_Int64u(3600000 + 120000 + 3000 + 4), u"01:02:03.004");
    EXPECT_EQ(t.Format_Duration_Int64u(0), u"00:00:00.000");
    // Hours are not carried into days, and the field widens beyond two digits when needed.
    EXPECT_EQ(t.Format_Duration_Int64u(100ull * 3600000), u"100:00:00.000");
    EXPECT_EQ(t.Format_Duration_Int64u(300ull * 3600000), u"300:00:00.000");
    EXPECT_EQ(t.Format_Duration_Int64u(UINT64_MAX), u"5124095576030:25:51.615");
    EXPECT_EQ(t.Format_Duration_Int64s(-1500), u"-00:00:01.500");
    EXPECT_EQ(t.Format_Duration_Int64s(59999), u"00:00:59.999");
    // The magnitude of INT64_MIN does not fit a signed 64-bit integer, so a plain negation would
    // overflow before formatting.
    EXPECT_EQ(t.Format_Duration_Int64s(INT64_MIN), u"-2562047788015:12:55.808");
}

} // namespace widestring_dates_test
