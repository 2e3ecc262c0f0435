/*
 * Fills one field of a stream and checks what the parser derives from it in other fields, or how
 * it corrects the value itself. The rules run during the fill, so a test sets the inputs of a rule
 * first and the field that triggers it last, unless the order is what it checks. Table-driven
 * tests clear all streams between cases, because a second fill without replace would be joined to
 * the first. Two tests need no stream and call the ratio and frame rate helpers directly.
 */
#include "Fill_Test_Support.h"

#include "framework/Fill_Helpers.h"

namespace fill_test {
namespace field_derived_test {
namespace {

using Field_Derived = Fill_Test;

// One code is turned into all its forms: "ENG" is stored as "en", with "eng" in String3 and the
// translated name in String and String1.
TEST_F(Field_Derived, LanguageCodesAreNormalisedWithTheirForms) {
    Parser.Create_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, 0, "Language", u"ENG");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Language"), u"en");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Language/String2"), u"en");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Language/String3"), u"eng");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Language/String4"), u"en");
    const vosk::WideString english = orbicle::Global_Config::Instance().Translate(u"Language_en");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Language/String1"), english);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Language/String"), english);

    Parser.Create_Stream(StreamKind::Text);
    // An undetermined language stores nothing at all, so the next fill finds an empty field and is
    // not joined to "und".
    Set(StreamKind::Text, 0, "Language", u"und");
    for (const char* name : {"Language", "Language/String", "Language/String1", "Language/String2", "Language/String3",
                             "Language/String4"})
        EXPECT_EQ(Get(StreamKind::Text, 0, name), u"") << name;

    // The region survives in String4 only as part of the code, while String3 names the language
    // alone: "fr-ca" gives "fra".
    Set(StreamKind::Text, 0, "Language", u"fr-ca");
    EXPECT_EQ(Get(StreamKind::Text, 0, "Language/String4"), u"fr-ca");
    EXPECT_EQ(Get(StreamKind::Text, 0, "Language/String3"), u"fra");
}

// 48000 samples per second over 1152 samples per frame is 41.6667, stored with three decimals.
TEST_F(Field_Derived, AudioFrameRateFromSamplesPerFrame) {
    Parser.Create_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, 0, "SamplingRate", u"48000");
    Set(StreamKind::Audio, 0, "SamplesPerFrame", u"1152");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "FrameRate"), u"41.667");
}

// The relative delay is the audio delay minus the video delay: 40 - 40 = 0, 100 - 40 = 60 and 10 -
// 40 = -30.
TEST_F(Field_Derived, RelativeDelayToVideo) {
    Parser.Create_Stream(StreamKind::Video);
    Parser.Create_Stream(StreamKind::Audio);
    Parser.Create_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, 0, "Delay", u"40");
    Set(StreamKind::Audio, 1, "Delay", u"100");
    // A text left from an earlier value must go when the number is computed again, or the two
    // would disagree.
    Set(StreamKind::Audio, 0, "Video_Delay/String", u"stale");
    // The video delay comes after both audio delays, so this one fill has to update every audio
    // stream present.
    Set(StreamKind::Video, 0, "Delay", u"40");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Video_Delay"), u"0");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Video_Delay/String"), u"");
    EXPECT_EQ(Get(StreamKind::Audio, 1, "Video_Delay"), u"60");
    // An audio delay filled afterwards is related to the video delay as well.
    Parser.Create_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, 2, "Delay", u"10");
    EXPECT_EQ(Get(StreamKind::Audio, 2, "Video_Delay"), u"-30");
}

// An audio nominal rate within 5 % of the rate is the rate; a video encoder's target stays nominal beside the rate
// measured, unless the two are within 0.1 % (a declared average over rounded sizes).
TEST_F(Field_Derived, NominalRateMergesIntoTheRateOfAudioOnly) {
    // In the first row the nominal rate is 2 % above the rate, so it takes the rate's place and
    // its own field is emptied. The fourth row is about 4 % apart, which would merge for audio but
    // not for video. In the last row 14077 and 14076 differ by less than 0.01 %, so they merge
    // even for video.
    const struct {
        StreamKind Kind;
        const char16_t* Rate;
        const char16_t* Nominal;
        const char16_t* Rate_After;
        const char16_t* Nominal_After;
    } cases[] = {
        {StreamKind::Audio, u"1000000", u"1020000", u"1020000", u""},
        {StreamKind::Audio, u"1000000", u"2000000", u"1000000", u"2000000"},
        {StreamKind::Video, u"4237580", u"4000000", u"4237580", u"4000000"},
        {StreamKind::Video, u"866793", u"900000", u"866793", u"900000"},
        {StreamKind::Video, u"4000000", u"4000000", u"4000000", u""},
        {StreamKind::Video, u"14077", u"14076", u"14076", u""},
    };
    // Either field may arrive last, and the result must be the same, so each case is filled in
    // both orders.
    for (const auto& c : cases)
        for (const bool rate_first : {true, false}) {
            Parser.Clear_All_Streams();
            Parser.Create_Stream(c.Kind);
            Set(c.Kind, 0, rate_first ? "BitRate" : "BitRate_Nominal", rate_first ? c.Rate : c.Nominal);
            Set(c.Kind, 0, rate_first ? "BitRate_Nominal" : "BitRate", rate_first ? c.Nominal : c.Rate);
            EXPECT_EQ(Get(c.Kind, 0, "BitRate"), c.Rate_After) << rate_first;
            EXPECT_EQ(Get(c.Kind, 0, "BitRate_Nominal"), c.Nominal_After) << rate_first;
        }
}

// A maximum within 1 % of the rate is the rate of a constant stream; a variable stream's peak stays its own, however
// close to the average (an MP4 descriptor's maxBitrate of a VBR MP3).
TEST_F(Field_Derived, MaximumMergesOnlyIntoAConstantRate) {
    // The two rates are 52 apart, about 0.04 %, so only the mode decides. An empty mode merges
    // like CBR.
    for (const char16_t* mode : {u"", u"CBR", u"VBR"}) {
        Parser.Clear_All_Streams();
        Parser.Create_Stream(StreamKind::Audio);
        Set(StreamKind::Audio, 0, "Format", u"Opus");
        // The mode goes in before the rates, since the merge is decided when the second rate is
        // filled.
        Set(StreamKind::Audio, 0, "BitRate_Mode", mode);
        Set(StreamKind::Audio, 0, "BitRate_Maximum", u"129683");
        Set(StreamKind::Audio, 0, "BitRate", u"129631");
        const bool variable = vosk::WideString(mode) == u"VBR";
        EXPECT_EQ(Get(StreamKind::Audio, 0, "BitRate"), variable ? u"129631" : u"129683") << variable;
        EXPECT_EQ(Get(StreamKind::Audio, 0, "BitRate_Maximum"), variable ? u"129683" : u"") << variable;
    }
}

TEST_F(Field_Derived, VideoFrameRateSnapsToStandardRate) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "FrameRate", u"29.971");
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate"), u"29.970");
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate_Num"), u"29970");

    Parser.Create_Stream(StreamKind::Video);
    // An original frame rate already present turns the snapping off, so the same 29.971 that
    // became 29.970 in the first stream stays as given.
    Set(StreamKind::Video, 1, "FrameRate_Original_Num", u"30000");
    Set(StreamKind::Video, 1, "FrameRate", u"29.971");
    EXPECT_EQ(Get(StreamKind::Video, 1, "FrameRate"), u"29.971");
}

// Given is the ratio that is filled, Derived the one the parser must compute from it and the frame
// size. Name is the text expected for the display ratio, whichever of the two was given.
TEST_F(Field_Derived, AspectRatiosDeriveEachOther) {
    struct Case {
        const char16_t* Width;
        const char16_t* Height;
        const char* Given;
        const char16_t* Value;
        const char* Derived;
        const char16_t* Result;
        const char16_t* Name;
    };
    // 720 / 480 is 1.5, and 1.333 / 1.5 gives the pixel ratio 0.889. The other way round, 720 /
    // 576 is 1.25, and 1.25 * 1.093 gives 1.366. The last row expects 1.364, not the plain product
    // 1.365. Both values near 1.333 are still named 4:3.
    const Case cases[] = {
        {u"720", u"480", "DisplayAspectRatio", u"1.333", "PixelAspectRatio", u"0.889", u"4:3"},
        {u"1920", u"1080", "PixelAspectRatio", u"1.000", "DisplayAspectRatio", u"1.778", u"16:9"},
        {u"720", u"576", "PixelAspectRatio", u"1.093", "DisplayAspectRatio", u"1.366", u"4:3"},
        {u"720", u"576", "PixelAspectRatio", u"1.092", "DisplayAspectRatio", u"1.364", u"4:3"},
    };
    for (const Case& c : cases) {
        Parser.Clear_All_Streams();
        Parser.Create_Stream(StreamKind::Video);
        // Width and height go in first; without them neither ratio can be worked out from the
        // other.
        Set(StreamKind::Video, 0, "Width", c.Width);
        Set(StreamKind::Video, 0, "Height", c.Height);
        Set(StreamKind::Video, 0, c.Given, c.Value);
        EXPECT_EQ(Get(StreamKind::Video, 0, c.Derived), c.Result) << c.Given;
        EXPECT_EQ(Get(StreamKind::Video, 0, "DisplayAspectRatio/String"), c.Name) << c.Given;
    }
    // Text streams get the name only.
    Parser.Create_Stream(StreamKind::Text);
    Set(StreamKind::Text, 0, "Width", u"1920");
    Set(StreamKind::Text, 0, "Height", u"1080");
    Set(StreamKind::Text, 0, "DisplayAspectRatio", u"1.778");
    EXPECT_EQ(Get(StreamKind::Text, 0, "DisplayAspectRatio/String"), u"16:9");
    // A video stream of this size would get 1.000 here.
    EXPECT_EQ(Get(StreamKind::Text, 0, "PixelAspectRatio"), u"");
}

// A ratio close to no known one is written as a number with three decimals: 1.29 lies between 5:4
// and 4:3 and becomes "1.290". The pair 2.39 and 2.395 pins the border between two neighbouring
// names.
TEST(Aspect_Ratio, NamesCommonRatios) {
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    const std::pair<float, const char16_t*> cases[] = {{1.25F, u"5:4"},     {1.29F, u"1.290"},  {1.85F, u"1.85:1"},
                                                       {2.395F, u"2.40:1"}, {2.39F, u"2.39:1"}, {0.5625F, u"9:16"},
                                                       {1.0F, u"1.000"}};
    for (const auto& [ratio, name] : cases)
        EXPECT_EQ(orbicle::Get_AspectRatio_Name(ratio), name) << ratio;
}

TEST(Frame_Rate, RoundsToStandardRates) {
    const std::pair<double, double> cases[] = {{23.976, 23.976}, {23.98, 23.976}, {29.99, 30},     {29.98, 29.97},
                                               {24.03, 24.03},   {60.05, 60},     {29.985, 29.97}, {0, 0}};
    for (const auto& [rate, expected] : cases)
        EXPECT_DOUBLE_EQ(orbicle::File__Analyze::Round_FrameRate_To_Standard(rate), expected) << rate;
}

// Whether a rate snaps depends on the kind, the format's exact spelling and the mode, so the cases
// come in pairs that differ in one of them.
TEST_F(Field_Derived, BitRatesSnapToStandardRates) {
    struct Case {
        StreamKind Kind;
        const char16_t* Format;
        const char16_t* Mode;
        const char16_t* Rate;
        const char16_t* Result;
    };
    // AVC moves 56500000 to 56064000 but leaves 57200000, which is too far away, and HEVC has no
    // such rule. "AC3" snaps where "AC-3" does not. 44000 becomes 44100 for ADPCM but stays for
    // PCM. VBR keeps the rate as given for MPEG audio, AAC and AC3 alike.
    const Case cases[] = {
        {StreamKind::Video, u"AVC", u"", u"56500000", u"56064000"},
        {StreamKind::Video, u"AVC", u"", u"57200000", u"57200000"},
        {StreamKind::Video, u"HEVC", u"", u"56500000", u"56500000"},
        {StreamKind::Audio, u"MPEG Audio", u"CBR", u"127800", u"128000"},
        {StreamKind::Audio, u"MPEG Audio", u"VBR", u"127800", u"127800"},
        {StreamKind::Audio, u"MPEG Audio", u"", u"127800", u"127800"}, // rounded at completion, once the mode is known
        {StreamKind::Audio, u"AC3", u"", u"447000", u"448000"},
        {StreamKind::Audio, u"AC-3", u"", u"447000", u"447000"},
        {StreamKind::Audio, u"PCM", u"", u"1411000", u"1411200"},
        {StreamKind::Audio, u"PCM", u"", u"44000", u"44000"},
        {StreamKind::Audio, u"ADPCM", u"", u"44000", u"44100"},
        {StreamKind::Audio, u"AAC", u"CBR", u"131000", u"132300"},
        {StreamKind::Audio, u"AAC", u"VBR", u"131000", u"131000"},
        {StreamKind::Audio, u"AAC", u"", u"131000", u"131000"}, // as MPEG audio
        {StreamKind::Audio, u"AC3", u"VBR", u"447000", u"447000"},
    };
    for (const Case& c : cases) {
        Parser.Clear_All_Streams();
        Parser.Create_Stream(c.Kind);
        // Format and mode must be known before the rate, because the correction happens as the
        // rate is filled.
        Set(c.Kind, 0, "Format", c.Format);
        Set(c.Kind, 0, "BitRate_Mode", c.Mode);
        Set(c.Kind, 0, "BitRate", c.Rate);
        EXPECT_EQ(Get(c.Kind, 0, "BitRate"), c.Result) << vosk::WideString(c.Format).Encode_Utf8();
    }
    Parser.Clear_All_Streams();
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Format", u"AVC");
    // With the correction suppressed, the rate that the first case changes is stored as given.
    Parser.Suppress_BitRate_Correction = true;
    Set(StreamKind::Video, 0, "BitRate", u"56500000");
    EXPECT_EQ(Get(StreamKind::Video, 0, "BitRate"), u"56500000");
}

TEST_F(Field_Derived, FormatGivesCommercialNameAndDescription) {
    Parser.Create_Stream(StreamKind::General);
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Format", u"DV");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format_Commercial"), u"DV");
    EXPECT_EQ(Get(StreamKind::General, 0, "Format"), u"DV"); // the file's only stream
    // The expected text is looked up in the configuration, so the test holds whatever description
    // is configured.
    const vosk::WideString description = orbicle::Global_Config::Instance().Get_Format_Info(u"DV", 5);
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format/Info"), description);
    // The more specific commercial name replaces the one taken from the format; it is not joined
    // to it.
    Set(StreamKind::Video, 0, "Format_Commercial_IfAny", u"DVCPRO");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format_Commercial"), u"DVCPRO");
    Set(StreamKind::Video, 0, "ID", u"2");
    EXPECT_EQ(Get(StreamKind::Video, 0, "ID/String"), u"2");
    // A semicolon before the frame number marks drop-frame time code.
    Set(StreamKind::Video, 0, "TimeCode_FirstFrame", u"01:00:00;00");
    EXPECT_EQ(Get(StreamKind::Video, 0, "TimeCode_DropFrame"), u"Yes");
}

TEST_F(Field_Derived, SubParserStreamsWaitForTheirParent) {
    // Set before the fills, since each rule looks at it when it runs.
    Parser.Is_Sub_Parser = true;
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "ID", u"2");
    Set(StreamKind::Video, 0, "Format", u"DV");
    EXPECT_EQ(Get(StreamKind::Video, 0, "ID/String"), u"");           // a rule for top-level streams only
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format_Commercial"), u"DV"); // a rule for every stream
}

TEST_F(Field_Derived, PropagatesToStreamsOfTheSameIdentifier) {
    for (int i = 0; i < 3; ++i)
        Parser.Create_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, 0, "ID", u"5");
    // "5-1" counts as the same identifier as "5", so this stream receives the format too, while
    // "6" does not.
    Set(StreamKind::Audio, 1, "ID", u"5-1");
    Set(StreamKind::Audio, 2, "ID", u"6");
    // On for the Format fill alone; the identifiers are already in place and stay different.
    Parser.Propagate_By_Id = true;
    Set(StreamKind::Audio, 0, "Format", u"PCM");
    Parser.Propagate_By_Id = false;
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Format"), u"PCM");
    EXPECT_EQ(Get(StreamKind::Audio, 1, "Format"), u"PCM");
    EXPECT_EQ(Get(StreamKind::Audio, 2, "Format"), u"");
}

} // namespace
} // namespace field_derived_test
} // namespace fill_test
