// Fill-time normalisation: dates, ISO 6709 locations, standard bit rates, aspect ratios and codec identifiers.
#include "Fill_Test_Support.h"
#include "Foreign_Locale.h"

#include "framework/Fill_Helpers.h"
#include "framework/Normalise_Date.h"
#include "framework/Normalise_Location.h"
#include "framework/Normalise_Rates.h"

#include <string>

namespace fill_test {
namespace normalise_test {
namespace {

// ---- Dates ----

struct Date_Case {
    // Copied into a std::string before the call, because the text is rewritten in place.
    const char* Input;
    bool Changed;       // the answer of Normalize_Date_Text
    const char* Result; // the text afterwards
};

// In dates with slashes the day comes first, so 05/03/2014 is 5 March; 12/25/2014 has no month 25
// and is read month first, and 13/13/2014 fits neither order. Two-digit years are completed (98
// gives 1998), and 10 PM gives 22. A zone of Z or -00:00 becomes UTC, and +0100 gains its colon.
// "unknown" counts as changed although no date results: the text becomes empty. In the rows with
// false, Result repeats Input, so a failed attempt must not leave a half-edited text; the 20-digit
// number also overflows 64 bits.
const Date_Case Date_Cases[] = {
    {"2014-03-05T10:11:12Z", true, "2014-03-05 10:11:12 UTC"},
    {"UTC 2014-03-05 10:11:12", true, "2014-03-05 10:11:12 UTC"},
    {"2014:03:05 10:11:12", true, "2014-03-05 10:11:12"},
    {"2014-03-05T10:11:12.500-00:00", true, "2014-03-05 10:11:12.500 UTC"},
    {"2014-03-05T10:11:12+0100", true, "2014-03-05 10:11:12+01:00"},
    {"2014-03-05T10:11:12+01", true, "2014-03-05 10:11:12+01"},
    {"2014-03-05, 10:11:12", true, "2014-03-05 10:11:12"},
    {"Wed Mar 05 10:11:12 2014", true, "2014-03-05 10:11:12"},
    {"Wed, Mar 05, 2014 10:11:12 PM", true, "2014-03-05 22:11:12"},
    {"Wed, Mar 05, 2014", true, "2014-03-05"},
    {"05/03/2014", true, "2014-03-05"},
    {"12/25/2014", true, "2014-12-25"},
    {"31/12/2014", true, "2014-12-31"},
    {"05/03/98", true, "1998-03-05"},
    {"05/03/0000000002014", true, "2014-03-05"},
    {"unknown", true, ""},
    // Already normalised, too short or malformed: stored as received.
    {"2014-03-05 10:11:12", false, "2014-03-05 10:11:12"},
    {"2014-03-05 10:11:12 UTC", false, "2014-03-05 10:11:12 UTC"},
    {"2014-03", false, "2014-03"},
    {"2014", false, "2014"},
    {"UTC 2014", false, "UTC 2014"},
    {"2014-03-05 10:11", false, "2014-03-05 10:11"},
    {"2014-03-05T10:11:12Zx", false, "2014-03-05T10:11:12Zx"},
    {"2014-03-05T10:11:12+010", false, "2014-03-05T10:11:12+010"},
    {"13/13/2014", false, "13/13/2014"},
    {"1/2/3/4", false, "1/2/3/4"},
    {"0/3/2014", false, "0/3/2014"},
    {"99999999999999999999/1/1", false, "99999999999999999999/1/1"},
    {"20140305", false, "20140305"},
    {"", false, ""},
};

TEST(Date_Normalisation, RewritesKnownFormsAndLeavesOthers) {
    for (const Date_Case& c : Date_Cases) {
        std::string text = c.Input;
        EXPECT_EQ(orbicle::Normalize_Date_Text(text), c.Changed) << c.Input;
        EXPECT_EQ(text, c.Result) << c.Input;
    }
}

// Names such as "Mar" and "PM" must be matched independently of the process locale. A locale-bound
// parser such as strptime would look for the names of the foreign language and leave those rows
// unchanged.
TEST(Date_Normalisation, ReadsEnglishNamesUnderAnyProcessLocale) {
    // Lives until the end of the test, so the whole table is read under it.
    locale_test::Foreign_Locale_Scope scope;
    for (const Date_Case& c : Date_Cases) {
        std::string text = c.Input;
        orbicle::Normalize_Date_Text(text);
        EXPECT_EQ(text, c.Result) << c.Input;
    }
}

TEST(Date_Normalisation, FinishAddsTheZoneOnlyWhenItChangesSomething) {
    std::string text = "2014-03-05 UTC";
    // The zone is added before comparing: "2014-03-05" plus " UTC" equals the held text, so
    // nothing changes and the answer is false.
    EXPECT_FALSE(orbicle::Finish_Date_Text(text, "2014-03-05", true));
    EXPECT_TRUE(orbicle::Finish_Date_Text(text, "2014-03-06", false));
    EXPECT_EQ(text, "2014-03-06");
}

using Normalise_Fill = Fill_Test;

TEST_F(Normalise_Fill, GeneralDatesAreStoredNormalised) {
    Parser.Create_Stream(StreamKind::General);
    Set(StreamKind::General, 0, "Encoded_Date", u"2014-03-05T10:11:12Z");
    EXPECT_EQ(Get(StreamKind::General, 0, "Encoded_Date"), u"2014-03-05 10:11:12 UTC");
    // "unknown" is dropped: the field keeps what it held.
    Set(StreamKind::General, 0, "Encoded_Date", u"unknown", true);
    // The last argument of Set asks to replace the held value. Normalising "unknown" gives an
    // empty text, which must not erase a good date.
    EXPECT_EQ(Get(StreamKind::General, 0, "Encoded_Date"), u"2014-03-05 10:11:12 UTC");
    Set(StreamKind::General, 0, "Recorded_Date", u"05/03/2014");
    EXPECT_EQ(Get(StreamKind::General, 0, "Recorded_Date"), u"2014-03-05");
    // Other fields and other kinds keep their text.
    Set(StreamKind::General, 0, "Title", u"05/03/2014");
    // The same input as for Recorded_Date above: the field name decides, not the look of the text.
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"05/03/2014");
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Encoded_Date", u"2014-03-05T10:11:12Z");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Encoded_Date"), u"2014-03-05T10:11:12Z");
}

// ---- Locations ----

TEST(Location_Normalisation, Iso6709BecomesReadable) {
    // The sign turns into a hemisphere letter and leading zeros go, so -074.0447 becomes
    // 74.0447°W. The altitude is optional; a negative one keeps its sign and its zeros (-005.5m).
    // A point at zero latitude and longitude is kept when its altitude is not zero.
    const std::pair<const char*, const char*> cases[] = {
        {"+40.6894-074.0447+010.000/", "40.6894°N 74.0447°W 10.000m"},
        {"+40.6894-074.0447/", "40.6894°N 74.0447°W"},
        {"-33.8688+151.2093-005.5/", "33.8688°S 151.2093°E -005.5m"},
        {"+00+000+12/", "0°N 0°E 12m"},
        {"+00.0000+000.0000+0.0/", ""}, // all zeros: nothing is stored
        {"+00+000/", ""},
        // What follows the "/" (a reference system) is not part of the point.
        {"+40.5-074.5/+CRS", "40.5°N 74.5°W"},
    };
    for (const auto& [input, result] : cases) {
        std::string text = input;
        // True also for the all-zero points, whose text becomes empty, so a caller has to look at
        // the text as well as the answer.
        EXPECT_TRUE(orbicle::Normalize_Iso6709_Location(text)) << input;
        EXPECT_EQ(text, result) << input;
    }
    // Refused forms: no sign in front, no closing "/", a "/" between the two coordinates, or no
    // coordinates at all. The text must come back untouched.
    for (const char* input : {"40.6894-074.0447/", "+40.6894-074.0447", "+40/-074", "", "+", "/"}) {
        std::string text = input;
        EXPECT_FALSE(orbicle::Normalize_Iso6709_Location(text)) << input;
        EXPECT_EQ(text, input);
    }
}

TEST(Location_Normalisation, DegreesMinutesSecondsArePadded) {
    // Minutes and seconds are padded to two digits: 6'4" becomes 06'04", while 58' is already wide
    // enough.
    std::string text = "40°6'4\"N 79°58'6\"W";
    EXPECT_TRUE(orbicle::Normalize_Iso6709_Location(text));
    EXPECT_EQ(text, "40°06'04\"N 79°58'06\"W");
    // A blank between the seconds and the hemisphere letter.
    text = "40°6'4\" N";
    EXPECT_TRUE(orbicle::Normalize_Iso6709_Location(text));
    EXPECT_EQ(text, "40°06'04\" N");
    const std::string padded = "40°06'04\"N 79°58'06\"W";
    text = padded;
    // False because there is nothing to pad, not because the form is unknown.
    EXPECT_FALSE(orbicle::Normalize_Iso6709_Location(text));
    EXPECT_EQ(text, padded);
}

// The first argument is the stored text, the second the new one. True means the new text adds
// nothing and can be skipped. False with replace set means the same place in more detail, to be
// written over the stored text; false without it means another place, to be added.
TEST(Location_Normalisation, SamePlaceKeepsTheMorePreciseText) {
    const std::string short_text = "40.6894°N 74.0447°W";
    const std::string long_text = "40.6894°N 74.0447°W 10.000m";
    bool replace = false;
    EXPECT_FALSE(orbicle::Is_Same_Location(short_text, long_text, replace)); // the longer one is filled...
    EXPECT_TRUE(replace);                                                    // ...in place of the stored one
    // Reset by hand before further checks, so that a true left from an earlier call cannot be
    // mistaken for a new answer.
    replace = false;
    EXPECT_TRUE(orbicle::Is_Same_Location(long_text, short_text, replace));
    replace = false;
    // 40.6894 rounds to 40.69 and 74.0447 to 74.04, yet texts of different precision count as
    // different places, and no replacement is asked for.
    EXPECT_FALSE(orbicle::Is_Same_Location("40.69°N 74.04°W", short_text, replace));
    EXPECT_FALSE(replace);
    EXPECT_FALSE(orbicle::Is_Same_Location("40°06'04\"N 79°58'06\"W", short_text, replace));
    EXPECT_FALSE(orbicle::Is_Same_Location("", short_text, replace));
    EXPECT_FALSE(replace);
    // Seven decimals are never compared.
    EXPECT_FALSE(orbicle::Is_Same_Location("40.1234567°N 1°W", "40.1234567°N 1°W", replace));

    // Under a locale with a decimal comma, a locale-bound conversion would stop at the point and
    // read 40.6894 as 40.
    locale_test::Foreign_Locale_Scope scope;
    replace = false;
    EXPECT_TRUE(orbicle::Is_Same_Location(long_text, short_text, replace));
}

// The answer is true on failure, the reverse of the other location functions.
TEST(Location_Normalisation, CoordinateParsingReportsFailure) {
    // The value 99 cannot result from these inputs, so a call that leaves the outputs unwritten is
    // noticed.
    std::size_t position = 0, start = 99, decimals = 99;
    EXPECT_FALSE(orbicle::Parse_Location_Coordinate("40.6894°N 74.04°W", position, start, decimals));
    EXPECT_EQ(start, 0u);
    // Positions count UTF-8 bytes: seven for the number, two for the degree sign and one for the
    // letter. The second coordinate starts at 11, behind the blank.
    EXPECT_EQ(position, 10u);
    EXPECT_EQ(decimals, 4u);
    position = 11;
    EXPECT_FALSE(orbicle::Parse_Location_Coordinate("40.6894°N 74.04°W", position, start, decimals));
    EXPECT_EQ(decimals, 2u);
    position = 0;
    // Without the degree sign, a number and a letter are not a coordinate.
    EXPECT_TRUE(orbicle::Parse_Location_Coordinate("40 N", position, start, decimals));
    EXPECT_TRUE(orbicle::Parse_Location_Coordinate("x", position, start, decimals));
}

TEST_F(Normalise_Fill, RecordedLocationKeepsOneWritingOfThePlace) {
    Parser.Create_Stream(StreamKind::General);
    Set(StreamKind::General, 0, "Recorded_Location", u"+40.6894-074.0447/");
    EXPECT_EQ(Get(StreamKind::General, 0, "Recorded_Location"), u"40.6894°N 74.0447°W");
    // The same place with an altitude: the longer text takes the place of the stored one instead
    // of being joined to it.
    Set(StreamKind::General, 0, "Recorded_Location", u"+40.6894-074.0447+010.000/");
    EXPECT_EQ(Get(StreamKind::General, 0, "Recorded_Location"), u"40.6894°N 74.0447°W 10.000m");
    // Now the shorter text comes second and is dropped, so the altitude survives.
    Set(StreamKind::General, 0, "Recorded_Location", u"+40.6894-074.0447/");
    EXPECT_EQ(Get(StreamKind::General, 0, "Recorded_Location"), u"40.6894°N 74.0447°W 10.000m");
    // Another place is added.
    Set(StreamKind::General, 0, "Recorded_Location", u"+48.8584+002.2945/");
    EXPECT_EQ(Get(StreamKind::General, 0, "Recorded_Location"), u"40.6894°N 74.0447°W 10.000m / 48.8584°N 2.2945°E");
    // An all-zero point normalises to an empty text, and the fill must not add an empty entry
    // after the separator.
    Set(StreamKind::General, 0, "Recorded_Location", u"+00+000/");
    EXPECT_EQ(Get(StreamKind::General, 0, "Recorded_Location"), u"40.6894°N 74.0447°W 10.000m / 48.8584°N 2.2945°E");
}

// ---- Standard bit rates (the fill rules themselves are covered with the other derived rules) ----

TEST(Rate_Windows, BoundsAreIncluded) {
    // The window is 2 percent to each side of the standard rate: 56064000 * 0.98 = 54942720 and
    // 56064000 * 1.02 = 57185280. One less than the lower bound gives 0, which means no standard
    // rate.
    EXPECT_EQ(orbicle::Find_Avc_Intra_BitRate(54942720), 56064000u);
    EXPECT_EQ(orbicle::Find_Avc_Intra_BitRate(57185280), 56064000u);
    EXPECT_EQ(orbicle::Find_Avc_Intra_BitRate(54942719), 0u);
    EXPECT_EQ(orbicle::Find_Avc_Intra_BitRate(115937280), 113664000u);
    EXPECT_EQ(orbicle::Find_Avc_Intra_BitRate(0), 0u);

    // The window depends on the rate: 64000 accepts 62720 to 65280, which is 2 percent, while 8000
    // already accepts 7500. The format must match a known spelling, so "AC3" is found but "AC-3"
    // gives 0, as do PCM and Vorbis.
    const struct {
        const char16_t* Format;
        std::uint32_t Value;
        std::uint32_t Standard;
    } cases[] = {
        {u"MPEG Audio", 7500, 8000},      {u"MPEG Audio", 7499, 0},
        {u"MPEG Audio", 62720, 64000},    {u"MPEG Audio", 65280, 64000},
        {u"MPEG Audio", 65281, 0},        {u"AC3", 41000, 40000},
        {u"AC3+", 640000, 640000},        {u"AC-3", 448000, 0},
        {u"AAC LC", 661500, 661500},      {u"PCM", 44100, 0},
        {u"Qdesign 2", 1411200, 1411200}, {u"U-Law", 64000, 64000},
        {u"ADPCM", 46000, 44100},         {u"Vorbis", 128000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Find_Standard_Audio_BitRate(c.Format, c.Value), c.Standard)
            << vosk::WideString(c.Format).Encode_Utf8() << " " << c.Value;
}

// ---- Aspect ratios ----

TEST_F(Normalise_Fill, KnownRatioIsNotDerivedAgain) {
    // A frame of 720 by 480 has a ratio of 1.5. Deriving from the pixel ratio would give 1.5 *
    // 0.889 = 1.333, but the display ratio is already known and must stay 1.500.
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Width", u"720");
    Set(StreamKind::Video, 0, "Height", u"480");
    Set(StreamKind::Video, 0, "DisplayAspectRatio", u"1.500");
    Set(StreamKind::Video, 0, "PixelAspectRatio", u"0.889");
    EXPECT_EQ(Get(StreamKind::Video, 0, "DisplayAspectRatio"), u"1.500");
    Set(StreamKind::Video, 0, "PixelAspectRatio", u"1.000", true);
    Set(StreamKind::Video, 0, "DisplayAspectRatio", u"1.778", true);
    // The reverse direction: 1.778 / 1.5 would give 1.185, but the pixel ratio just set is kept.
    EXPECT_EQ(Get(StreamKind::Video, 0, "PixelAspectRatio"), u"1.000");
    EXPECT_EQ(Get(StreamKind::Video, 0, "DisplayAspectRatio/String"), u"16:9");
    // Without a frame size only the name is written.
    Parser.Create_Stream(StreamKind::Image);
    Set(StreamKind::Image, 0, "DisplayAspectRatio", u"1.333");
    EXPECT_EQ(Get(StreamKind::Image, 0, "PixelAspectRatio"), u"");
    EXPECT_EQ(Get(StreamKind::Image, 0, "DisplayAspectRatio/String"), u"4:3");
}

TEST(Aspect_Ratio, NamesFollowTheInterfaceLanguage) {
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    // The configuration is one shared instance, so the test starts from defaults and sets an empty
    // language table at the end to bring the ":" back.
    config.Reset_To_Defaults(false);
    vosk::WideStringTable french;
    // One entry per line, key and value split by ";". The value of the second entry is the comma
    // itself.
    french.Split_Text(u"  Language_ISO639;fr\r\n  Config_Text_FloatSeparator;,");
    config.Set_Language(french);
    // French writes a named ratio with "/". A ratio such as 2.35:1 keeps its colon and takes the
    // language's decimal mark, and a ratio without a name is written as a number with three
    // decimals.
    EXPECT_EQ(orbicle::Get_AspectRatio_Name(16.0F / 9), u"16/9");
    EXPECT_EQ(orbicle::Get_AspectRatio_Name(2.35F), u"2,35:1");
    EXPECT_EQ(orbicle::Get_AspectRatio_Name(1.29F), u"1,290");
    config.Set_Language(vosk::WideStringTable());
    EXPECT_EQ(orbicle::Get_AspectRatio_Name(16.0F / 9), u"16:9");
}

// ---- Codec identifiers ----

TEST_F(Normalise_Fill, CodecIdentifierFillsFieldsFromTheContainerTable) {
    constexpr std::size_t Mpeg4 = orbicle::Global_Config::Container_Mpeg4;
    constexpr std::size_t Matroska = orbicle::Global_Config::Container_Matroska;
    Parser.Create_Stream(StreamKind::Video);
    // One call stores the identifier and copies the fields of its row in the table of the given
    // container family.
    Parser.Apply_CodecID_Table(u"2vuy", StreamKind::Video, 0, Mpeg4);
    EXPECT_EQ(Get(StreamKind::Video, 0, "CodecID"), u"2vuy");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format"), u"YUV");
    EXPECT_EQ(Get(StreamKind::Video, 0, "ColorSpace"), u"YUV");
    EXPECT_EQ(Get(StreamKind::Video, 0, "ChromaSubsampling"), u"4:2:2");
    EXPECT_EQ(Get(StreamKind::Video, 0, "BitDepth"), u"8");

    // A known bit depth is kept.
    Parser.Create_Stream(StreamKind::Video);
    // Set before the table is applied: the row says 8, and a value already there must win.
    Set(StreamKind::Video, 1, "BitDepth", u"10");
    Parser.Apply_CodecID_Table(u"2vuy", StreamKind::Video, 1, Mpeg4);
    EXPECT_EQ(Get(StreamKind::Video, 1, "BitDepth"), u"10");

    Parser.Create_Stream(StreamKind::Audio);
    Parser.Apply_CodecID_Table(u"A_MPEG/L1", StreamKind::Audio, 0, Matroska);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Format"), u"MPEG Audio");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "CodecID/Hint"), u"MP1");

    // Unknown identifier: only the identifier, and what was there stays.
    Parser.Create_Stream(StreamKind::Video);
    // Filled beforehand to show that a failed lookup does not clear fields.
    Set(StreamKind::Video, 2, "Format", u"AVC");
    Set(StreamKind::Video, 2, "Compression_Mode", u"Lossy");
    Parser.Apply_CodecID_Table(u"zzzz", StreamKind::Video, 2, Mpeg4);
    EXPECT_EQ(Get(StreamKind::Video, 2, "CodecID"), u"zzzz");
    EXPECT_EQ(Get(StreamKind::Video, 2, "Format"), u"AVC");
    EXPECT_EQ(Get(StreamKind::Video, 2, "Compression_Mode"), u"Lossy");
    EXPECT_EQ(Get(StreamKind::Video, 2, "BitDepth"), u"");

    // "v210" is 10-bit even where the table has no row for it; a family out of range finds nothing.
    Parser.Create_Stream(StreamKind::Video);
    // The upper-case spelling is recognised too, and CodecID keeps the case it was given.
    Parser.Apply_CodecID_Table(u"V210", StreamKind::Video, 3, 9);
    EXPECT_EQ(Get(StreamKind::Video, 3, "CodecID"), u"V210");
    EXPECT_EQ(Get(StreamKind::Video, 3, "BitDepth"), u"10");
    // Where the table has its row, which says 10 too, the bit depth is not listed twice.
    Parser.Create_Stream(StreamKind::Video);
    Parser.Apply_CodecID_Table(u"v210", StreamKind::Video, 4, Mpeg4);
    EXPECT_EQ(Get(StreamKind::Video, 4, "BitDepth"), u"10");
}

TEST_F(Normalise_Fill, CodecIdentifierCanUseTheTableOfAnotherKind) {
    Parser.Create_Stream(StreamKind::Image);
    // The last argument names the kind whose table is searched, while the results go to the image
    // stream.
    Parser.Apply_CodecID_Table(u"2vuy", StreamKind::Image, 0, orbicle::Global_Config::Container_Mpeg4,
                               StreamKind::Video);
    EXPECT_EQ(Get(StreamKind::Image, 0, "CodecID"), u"2vuy");
    EXPECT_EQ(Get(StreamKind::Image, 0, "Format"), u"YUV");
    EXPECT_EQ(Get(StreamKind::Image, 0, "ChromaSubsampling"), u"4:2:2");
    // No stream is created for it.
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Video), 0u);
}

} // namespace
} // namespace normalise_test
} // namespace fill_test
