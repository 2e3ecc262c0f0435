#include "Smpte_Timecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace smpte_timecode_test {

using vosk::Smpte_Timecode;

namespace {

constexpr uint8_t DF = Smpte_Timecode::Flag_Drop_Frame;
constexpr uint8_t FRAC = Smpte_Timecode::Flag_Fractional;
constexpr uint8_t FIELDS = Smpte_Timecode::Flag_Field_Counting;
constexpr uint8_t WRAP = Smpte_Timecode::Flag_Wrap_24_Hours;
constexpr uint8_t NEG = Smpte_Timecode::Flag_Negative;
constexpr uint8_t FORM = Smpte_Timecode::Flag_Fraction_Form;
constexpr uint8_t VALID = Smpte_Timecode::Flag_Valid;
constexpr uint8_t UNKNOWN = Smpte_Timecode::Flag_Unknown;

Smpte_Timecode Parse(const char* text, uint32_t frame_max = 0, uint8_t flags = 0, bool option = false) {
    return Smpte_Timecode::Construct_From_Text(text, std::strlen(text), frame_max, flags, option);
}

bool All_Zero(const Smpte_Timecode& t) {
    return !t.Hours() && !t.Minutes() && !t.Seconds() && !t.Frames() && !t.Frame_Max() && !t.Flags();
}

} // namespace

TEST(SmpteTimecode, ConstructFromFieldsChecksRangesAndSkippedFrames) {
    struct Case {
        uint32_t h, m, s, f, max;
        uint8_t flags;
        bool valid;
    };
    const Case cases[] = {
        {1, 2, 0, 0, 29, DF, false}, // 00 and 01 are skipped in minute 2
        {1, 2, 0, 1, 29, DF, false}, {1, 2, 0, 2, 29, DF, true},
        {1, 10, 0, 0, 29, DF, true}, // minutes divisible by ten keep every frame number
        {0, 1, 0, 3, 59, DF, false}, // 60 fps drops four
        {0, 1, 0, 4, 59, DF, true},  {0, 60, 0, 0, 29, 0, false},
        {0, 0, 60, 0, 29, 0, false}, {0, 0, 0, 30, 29, 0, false},
        {0, 0, 0, 29, 29, 0, true},  {0, 1, 0, 0, 0, DF, true}, // no frame part: nothing to drop
    };
    for (const Case& c : cases) {
        const Smpte_Timecode t = Smpte_Timecode::Construct_From_Fields(c.h, c.m, c.s, c.f, c.max, c.flags);
        EXPECT_EQ(t.Is_Valid(), c.valid) << c.h << ":" << c.m << ":" << c.s << ":" << c.f << " max " << c.max;
        if (!c.valid) {
            EXPECT_TRUE(All_Zero(t));
        }
    }
    EXPECT_EQ(Smpte_Timecode::Construct_From_Fields(25, 0, 0, 0, 24, WRAP).Hours(), 1u);
    EXPECT_EQ(Smpte_Timecode::Construct_From_Fields(24, 0, 0, 0, 24, WRAP).Hours(), 24u);
    EXPECT_EQ(Smpte_Timecode::Construct_From_Fields(25, 0, 0, 0, 24, 0).Hours(), 25u);
}

TEST(SmpteTimecode, FrameCountToDropFrameFields) {
    struct Case {
        uint64_t count;
        uint32_t max;
        const char* text;
    };
    const Case cases[] = {
        {0, 29, "00:00:00;00"},       {1799, 29, "00:00:59;29"},  {1800, 29, "00:01:00;02"},
        {17982, 29, "00:10:00;00"},   {17981, 29, "00:09:59;29"}, {3598, 29, "00:02:00;02"},
        {107892, 29, "01:00:00;00"},  {3600, 59, "00:01:00;04"},  {3599, 59, "00:00:59;59"},
        {2589408, 29, "24:00:00;00"},
    };
    for (const Case& c : cases) {
        const Smpte_Timecode t = Smpte_Timecode::Construct_From_Frame_Count(c.count, c.max, DF | FRAC);
        EXPECT_EQ(t.Format_Text(), c.text) << c.count;
        EXPECT_EQ(t.Get_Frame_Count(), static_cast<int64_t>(c.count)) << c.count;
    }
}

TEST(SmpteTimecode, FrameCountRoundTripsAndMatchesStepping) {
    for (uint32_t max : {24u, 29u, 59u}) {
        const uint8_t flags = max == 24 ? 0 : DF;
        Smpte_Timecode stepped = Smpte_Timecode::Construct_From_Frame_Count(0, max, flags);
        for (uint64_t n = 0; n < 40000; ++n) {
            const Smpte_Timecode t = Smpte_Timecode::Construct_From_Frame_Count(n, max, flags);
            ASSERT_EQ(t.Get_Frame_Count(), static_cast<int64_t>(n)) << max;
            ASSERT_TRUE(stepped.Equals(t)) << n << " " << stepped.Format_Text() << " " << t.Format_Text();
            // Every produced value is one the field constructor accepts (no skipped frame number).
            ASSERT_TRUE(
                Smpte_Timecode::Construct_From_Fields(t.Hours(), t.Minutes(), t.Seconds(), t.Frames(), max, flags)
                    .Is_Valid());
            stepped.Increment_Frame();
        }
        for (uint64_t n = 40000; n-- > 0;) {
            stepped.Decrement_Frame();
            ASSERT_EQ(stepped.Get_Frame_Count(), static_cast<int64_t>(n)) << max;
        }
    }
}

TEST(SmpteTimecode, MillisecondsAndSeconds) {
    const Smpte_Timecode ten = Parse("00:10:00;00", 29);
    ASSERT_TRUE(ten.Is_Valid());
    EXPECT_EQ(ten.Get_Frame_Count(), 17982);
    EXPECT_EQ(ten.Get_Milliseconds(), 599999);
    EXPECT_NEAR(ten.Get_Seconds(), 17982 * 1.001 / 30, 1e-9);
    EXPECT_DOUBLE_EQ(ten.Get_Seconds(true), 600.0);

    const Smpte_Timecode pal = Smpte_Timecode::Construct_From_Fields(1, 0, 0, 12, 24, NEG);
    EXPECT_EQ(pal.Get_Frame_Count(), -(3600 * 25 + 12));
    EXPECT_EQ(pal.Get_Milliseconds(), -3600480);
    EXPECT_DOUBLE_EQ(pal.Get_Seconds(), -3600.48);
    EXPECT_FLOAT_EQ(Parse("00:00:00;00", 29).Get_Frame_Rate(), static_cast<float>(30 / 1.001));

    const Smpte_Timecode none;
    const Smpte_Timecode unknown = Parse("--:--:--", 24);
    for (const Smpte_Timecode* t : {&none, &unknown}) {
        EXPECT_EQ(t->Get_Frame_Count(), 0);
        EXPECT_EQ(t->Get_Milliseconds(), 0);
        EXPECT_EQ(t->Get_Seconds(), 0.0);
    }
}

TEST(SmpteTimecode, StepsAcrossDropFrameMinutes) {
    for (uint32_t max : {29u, 59u}) {
        Smpte_Timecode t = Smpte_Timecode::Construct_From_Fields(0, 0, 59, max, max, DF);
        const std::string before = t.Format_Text();
        t.Increment_Frame();
        EXPECT_EQ(t.Format_Text(), max == 29 ? "00:01:00;02" : "00:01:00;04");
        t.Decrement_Frame();
        EXPECT_EQ(t.Format_Text(), before);
    }
    Smpte_Timecode t = Smpte_Timecode::Construct_From_Fields(0, 9, 59, 29, 29, DF);
    t.Increment_Frame();
    EXPECT_EQ(t.Format_Text(), "00:10:00;00");
    t = Smpte_Timecode::Construct_From_Fields(23, 59, 59, 24, 24, WRAP);
    t.Increment_Frame();
    EXPECT_EQ(t.Format_Text(), "00:00:00:00");
}

TEST(SmpteTimecode, DecrementBeforeZero) {
    Smpte_Timecode t = Smpte_Timecode::Construct_From_Fields(0, 0, 0, 0, 29, 0);
    t.Decrement_Frame();
    EXPECT_EQ(t.Format_Text(), "-00:00:00:01");
    EXPECT_EQ(t.Get_Frame_Count(), -1);
    t.Increment_Frame(); // grows the magnitude of a negative value
    EXPECT_EQ(t.Get_Frame_Count(), -2);
    t.Decrement_Frame();
    t.Decrement_Frame();
    EXPECT_EQ(t.Format_Text(), "00:00:00:00");
    EXPECT_FALSE(t.Is_Negative());

    Smpte_Timecode wrap = Smpte_Timecode::Construct_From_Fields(0, 0, 0, 0, 29, WRAP);
    wrap.Decrement_Frame();
    EXPECT_EQ(wrap.Format_Text(), "23:59:59:29");

    Smpte_Timecode none;
    none.Increment_Frame();
    none.Decrement_Frame();
    EXPECT_TRUE(All_Zero(none));
}

TEST(SmpteTimecode, FormatText) {
    struct Case {
        Smpte_Timecode t;
        const char* text;
    };
    const Case cases[] = {
        {Smpte_Timecode::Construct_From_Fields(1, 2, 3, 4, 29, 0), "01:02:03:04"},
        {Smpte_Timecode::Construct_From_Fields(1, 2, 3, 4, 999, 0), "01:02:03:004"},
        {Smpte_Timecode::Construct_From_Fields(1, 2, 3, 0, 0, 0), "01:02:03"},
        {Smpte_Timecode::Construct_From_Fields(0, 0, 0, 25, 59, FIELDS), "00:00:00:12.1"},
        {Smpte_Timecode::Construct_From_Fields(123, 0, 0, 5, 29, NEG | DF), "-123:00:00;05"},
        {Smpte_Timecode::Construct_From_Fields(0, 0, 1, 5, 9, FORM), "00:00:01.5"},
        {Smpte_Timecode::Construct_From_Fields(0, 0, 1, 7, 999999, FORM), "00:00:01.000007"},
        {Smpte_Timecode::Construct_From_Fields(0, 0, 1, 7, 47999, FORM), "00:00:01.00007S48000"},
        {Parse("--:--:--", 24), "--:--:--:--"},
        {Parse("--:--:--;---", 999, 0, true), "--:--:--;---"},
        {Smpte_Timecode(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.t.Format_Text(), c.text);
}

TEST(SmpteTimecode, ParseClockForms) {
    Smpte_Timecode t = Parse("10:00:00;00", 29);
    EXPECT_EQ(t.Flags(), VALID | DF | FRAC);
    t = Parse("10:00:00;00", 29, 0, true);
    EXPECT_EQ(t.Flags(), VALID | DF);

    t = Parse("00:00:01.5");
    EXPECT_EQ(t.Frames(), 5u);
    EXPECT_EQ(t.Frame_Max(), 9u);
    EXPECT_EQ(t.Flags(), VALID | FORM);

    t = Parse("00:00:00.00000S48000", 0, DF | FRAC);
    EXPECT_EQ(t.Frames(), 0u);
    EXPECT_EQ(t.Frame_Max(), 47999u);
    EXPECT_EQ(t.Flags(), VALID | FORM);
    EXPECT_EQ(t.Format_Text(), "00:00:00.00000S48000");

    t = Parse("-00:00:01:00", 24);
    EXPECT_EQ(t.Get_Frame_Count(), -25);
    EXPECT_EQ(Parse("12:34:56", 29).Format_Text(), "12:34:56");
    EXPECT_EQ(Parse("00:00:00:123", 999).Frames(), 123u);
    EXPECT_EQ(Parse("01:02:03:04", Smpte_Timecode::Frame_Max_Open).Frames(), 4u);

    t = Parse("--:--:--;--", 29, 0, true);
    EXPECT_EQ(t.Flags(), VALID | UNKNOWN | DF);
    EXPECT_FALSE(t.Is_Known_Value());
    EXPECT_EQ(Parse("--:--:--;--", 29).Flags(), VALID | UNKNOWN);
}

TEST(SmpteTimecode, ParseSuffixForms) {
    struct Case {
        const char* text;
        uint32_t max_in;
        uint32_t h, m, s, f, max;
    };
    const Case cases[] = {
        {"90s", 29, 0, 1, 30, 0, 0},
        {"1500ms", 0, 0, 0, 1, 500, 999},
        {"1500.5ms", 0, 0, 0, 1, 5005, 9999},
        {"2.1234567ms", 0, 0, 0, 0, 2123456, 999999999},
        {"1.25s", 0, 0, 0, 1, 25, 99},
        {"1.5m", 0, 0, 1, 30, 0, 0},
        {"1.25h", 0, 1, 15, 0, 0, 9},
        {"3h", 0, 3, 0, 0, 0, 0},
        {"61m", 0, 1, 1, 0, 0, 0},
        {"25f", 24, 0, 0, 1, 0, 24},
        {"90061f", 0, 25, 1, 1, 0, 0},
        {"48001t", 47999, 0, 0, 1, 1, 47999},
    };
    for (const Case& c : cases) {
        const Smpte_Timecode t = Parse(c.text, c.max_in);
        ASSERT_TRUE(t.Is_Valid()) << c.text;
        EXPECT_EQ(t.Hours(), c.h) << c.text;
        EXPECT_EQ(t.Minutes(), c.m) << c.text;
        EXPECT_EQ(t.Seconds(), c.s) << c.text;
        EXPECT_EQ(t.Frames(), c.f) << c.text;
        EXPECT_EQ(t.Frame_Max(), c.max) << c.text;
    }
    EXPECT_EQ(Parse("1500ms").Get_Milliseconds(), 1500);
    EXPECT_EQ(Parse("25f", 24, FORM).Flags(), VALID);
    EXPECT_EQ(Parse("5t", 47999, DF).Flags(), VALID | FORM);
    EXPECT_EQ(Parse("-1.5s").Get_Milliseconds(), -1500); // a duration keeps its sign
}

TEST(SmpteTimecode, ParseRejects) {
    const char* bad[] = {"",
                         "-",
                         "00:60:00:00",
                         "00:00:60:00",
                         "00:00:00:30",
                         "00:01:00;01",
                         "00:00:00:0",
                         "00:00:00:0000",
                         "00:00:00:00x",
                         "00:00:00.",
                         "00:00:00.1234567890",
                         "00:00:00.5X",
                         "00:00:00.5S",
                         "00:00:00.5S0",
                         "00:00:00.5S99999999999",
                         "00:00:00.5S4",
                         "00:00:00x",
                         "--:--:--x",
                         "--:--:--:-x",
                         "12:34",
                         "abc",
                         "f",
                         "1234567890f",
                         "12x4f",
                         "s",
                         "ms",
                         "1234567890s",
                         "1.s",
                         ".5s",
                         "1.5.5s",
                         "1x"};
    for (const char* text : bad) {
        const Smpte_Timecode t = Parse(text, 29);
        EXPECT_TRUE(All_Zero(t)) << text;
    }
    Smpte_Timecode t = Parse("00:00:01:00", 29);
    EXPECT_EQ(t.Parse_Text(nullptr, 5), 1);
    EXPECT_TRUE(All_Zero(t));
}

TEST(SmpteTimecode, AddAndSubtract) {
    Smpte_Timecode a = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, 24, 0);
    const Smpte_Timecode b = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, 29, 0);
    EXPECT_EQ(a.Add(b), 0);
    EXPECT_EQ(a.Frame_Max(), 149u);
    EXPECT_EQ(a.Format_Text(), "00:00:02:000");
    EXPECT_EQ(a.Get_Milliseconds(), 2000);

    a = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, 24, 0);
    a.Subtract(Smpte_Timecode::Construct_From_Fields(0, 0, 0, 12, 24, 0));
    EXPECT_EQ(a.Format_Text(), "00:00:00:13");
    a.Subtract(Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, 24, 0));
    EXPECT_EQ(a.Format_Text(), "-00:00:00:12");

    // Programme start plus an offset written as a decimal fraction.
    Smpte_Timecode start = Parse("00:00:01.5");
    start.Add(Parse("00:00:00.25"));
    EXPECT_EQ(start.Format_Text(), "00:00:01.75");
    EXPECT_EQ(start.Frame_Max(), 99u);

    Smpte_Timecode whole = Parse("00:00:10", 0);
    whole.Add(Parse("00:00:00.5"));
    EXPECT_EQ(whole.Format_Text(), "00:00:10.5");

    // One side at 1000/1001 of its nominal rate: the real times are added.
    Smpte_Timecode ntsc = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, 29, FRAC);
    ntsc.Add(Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, 24, 0));
    EXPECT_DOUBLE_EQ(ntsc.Get_Seconds(), 2.001);

    Smpte_Timecode invalid = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, 24, 0);
    EXPECT_EQ(invalid.Add(Smpte_Timecode()), 1);
    EXPECT_FALSE(invalid.Is_Valid());
}

TEST(SmpteTimecode, SecondsAndRateConversion) {
    Smpte_Timecode t = Smpte_Timecode::Construct_From_Seconds(1.5, 24, 0);
    EXPECT_EQ(t.Format_Text(), "00:00:01:13"); // 37.5 frames round up to 38
    t = Smpte_Timecode::Construct_From_Seconds(-1.5, 24, 0, true);
    EXPECT_EQ(t.Format_Text(), "-00:00:01:12");
    t = Smpte_Timecode::Construct_From_Seconds(17982 * 1.001 / 30, 29, DF | FRAC);
    EXPECT_EQ(t.Format_Text(), "00:10:00;00");
    EXPECT_EQ(Smpte_Timecode::Construct_From_Seconds(0.7 * 3, 9, 0, true).Frames(), 1u); // 20.999... counts as 21
    for (double bad : {std::nan(""), 1e30, -1e30}) {
        EXPECT_FALSE(Smpte_Timecode::Construct_From_Seconds(bad, 29, 0).Is_Valid());
    }

    const Smpte_Timecode pal = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 12, 24, 0);
    EXPECT_EQ(pal.Convert_Frame_Rate(49, 0).Format_Text(), "00:00:01:24");
    const Smpte_Timecode thirty = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, 29, 0);
    EXPECT_EQ(thirty.Convert_Frame_Rate(29, FRAC, Smpte_Timecode::Round_Nearest).Get_Frame_Count(), 30);
    EXPECT_EQ(thirty.Convert_Frame_Rate(29, FRAC, Smpte_Timecode::Round_Down).Get_Frame_Count(), 29);
    EXPECT_EQ(thirty.Convert_Frame_Rate(29, FRAC, Smpte_Timecode::Round_Up).Get_Frame_Count(), 30);
    EXPECT_FALSE(Smpte_Timecode().Convert_Frame_Rate(29, 0).Is_Valid());
    EXPECT_EQ(Parse("-00:00:02:00", 24).Convert_Frame_Rate(29, 0).Format_Text(), "-00:00:02:00");
}

TEST(SmpteTimecode, Equals) {
    const Smpte_Timecode a = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 12, 24, 0);
    const Smpte_Timecode b = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 24, 49, DF);
    EXPECT_TRUE(a.Equals(b)); // half a second at either rate; flags other than the sign do not count
    EXPECT_FALSE(a.Equals(Smpte_Timecode::Construct_From_Fields(0, 0, 1, 13, 24, 0)));
    EXPECT_FALSE(a.Equals(Smpte_Timecode::Construct_From_Fields(0, 0, 1, 12, 24, NEG)));
    EXPECT_TRUE(Smpte_Timecode().Equals(Parse("--:--:--", 24)));
    // A known value never equals a missing one, not even at zero.
    EXPECT_FALSE(Smpte_Timecode::Construct_From_Fields(0, 0, 0, 0, 0, 0).Equals(Smpte_Timecode()));
}

TEST(SmpteTimecode, ClockOrder) {
    const Smpte_Timecode a = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 12, 24, 0);
    const Smpte_Timecode b = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 26, 49, 0); // 0.52 s beats 0.48 s
    EXPECT_TRUE(a.Is_Earlier_Than(b));
    EXPECT_TRUE(b.Is_Later_Than(a));
    EXPECT_FALSE(a.Is_Earlier_Than(Smpte_Timecode::Construct_From_Fields(0, 0, 1, 24, 49, 0))); // equal
    EXPECT_TRUE(Smpte_Timecode::Construct_From_Fields(0, 59, 59, 24, 24, 0)
                    .Is_Earlier_Than(Smpte_Timecode::Construct_From_Fields(1, 0, 0, 0, 24, 0)));
}

TEST(SmpteTimecode, ExtremeValuesStayDefined) {
    EXPECT_FALSE(Smpte_Timecode::Construct_From_Frame_Count(UINT64_MAX, 0, 0).Is_Valid());
    const Smpte_Timecode wrapped = Smpte_Timecode::Construct_From_Frame_Count(UINT64_MAX, 0, WRAP);
    EXPECT_TRUE(wrapped.Is_Valid());
    EXPECT_LT(wrapped.Hours(), 24u);

    const Smpte_Timecode low = Smpte_Timecode::Construct_From_Frame_Count_Signed(INT64_MIN, 29, WRAP);
    EXPECT_TRUE(low.Is_Negative());

    // A frame maximum left open (all ones), as a parser builds before it knows the rate.
    Smpte_Timecode open = Smpte_Timecode::Construct_From_Fields(UINT32_MAX, 59, 59, UINT32_MAX, UINT32_MAX, DF);
    ASSERT_TRUE(open.Is_Valid());
    EXPECT_EQ(open.Get_Frame_Count(), INT64_MAX);
    EXPECT_GT(open.Get_Milliseconds(), 0);
    EXPECT_EQ(open.Format_Text(), "4294967295:59:59;4294967295");
    open.Increment_Frame();
    EXPECT_EQ(open.Hours(), 0u); // the hour count wraps as an unsigned counter
    open.Set_Frame_Max(29);
    open.Set_Frames(12);
    EXPECT_EQ(open.Format_Text(), "00:00:00;12");

    Smpte_Timecode big = Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, UINT32_MAX, 0);
    EXPECT_EQ(big.Add(Smpte_Timecode::Construct_From_Fields(0, 0, 1, 0, UINT32_MAX - 1, 0)), 1); // no common rate
}

TEST(SmpteTimecode, BroadcastDateAndBcdTime) {
    EXPECT_EQ(vosk::Format_Mjd_Date(45218), "1982-09-06");
    EXPECT_EQ(vosk::Format_Mjd_Date(0), "2038-04-23");
    EXPECT_EQ(vosk::Format_Mjd_Date(0xFFFF), "2038-04-22");
    EXPECT_EQ(vosk::Format_Bcd_Time(0x123456), "12:34:56");
    EXPECT_EQ(vosk::Format_Bcd_Time(0xA00000), ":0:00:00");
}

} // namespace smpte_timecode_test
