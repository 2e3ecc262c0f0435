// Per-field completion: display forms of durations, sizes, rates and other measured values, and the texts of
// enumerated fields.
#include "Fill_Test_Support.h"
#include "Foreign_Locale.h"

#include "framework/Completion_Display.h"

namespace fill_test {
namespace display_forms_test {
namespace {

// The built-in English texts, with the duration units written with their leading blank and the delay source
// of raw streams in words.
class Display_Forms : public Fill_Test {
protected:
    Display_Forms() {
        vosk::WideStringTable units;
        // Each line is a key and its text, parted by a semicolon. The blank after the semicolon
        // belongs to the text, which is how "1 h" gets its space; "Delay_Source_Stream" is the key
        // looked up for the value "Stream" of Delay_Source.
        units.Split_Text(u"h; h\r\nmn; min\r\ns; s\r\nms; ms\r\nDelay_Source_Stream;Raw stream");
        orbicle::Global_Config::Instance().Set_Language(units);
    }
    // The language is process-wide, so an empty table takes these units out again for the tests
    // that follow.
    ~Display_Forms() override { orbicle::Global_Config::Instance().Set_Language(vosk::WideStringTable()); }

    // Complete_Field works on a row number, so the name is turned into its row first. Only this
    // one field is completed; fields it depends on must have been set before.
    void Complete(StreamKind kind, std::uint64_t position, const char* name) {
        Parser.Complete_Field(kind, position, Row(kind, name));
    }
    // Fills a field and completes it.
    void Set_And_Complete(StreamKind kind, std::uint64_t position, const char* name, const char16_t* value) {
        // The last argument replaces a value that is already there, so one stream can run through
        // many cases in turn.
        Set(kind, position, name, value, true);
        Complete(kind, position, name);
    }
    // The forms of a field: its "/String" companions, in order (suffix "" is "/String").
    std::vector<vosk::WideString> Forms(StreamKind kind, std::uint64_t position, const char* name,
                                        std::initializer_list<const char*> suffixes) {
        // A suffix is appended directly to "/String", so "3" reads "Duration/String3". The result
        // keeps the order of the suffixes, which lets a test compare all forms with one list.
        std::vector<vosk::WideString> forms;
        for (const char* suffix : suffixes)
            forms.push_back(Get(kind, position, (std::string(name) + "/String" + suffix).c_str()));
        return forms;
    }
    using Texts = std::vector<vosk::WideString>;
};

// ---- Durations ----

TEST_F(Display_Forms, DurationsInWordsAndClockForm) {
    // Values are milliseconds. 5025678 is 3600000 + 23 * 60000 + 45678, hence 1 h 23 min 45 s 678
    // ms; the short form stops after the two largest units. Zero has no words but still a clock
    // form, a minus sign appears once at the front, and a fraction is rounded, 45678.6 to 45 s 679
    // ms. Hours are not wrapped into days, as 100 h shows.
    struct Case {
        const char16_t* Value;
        const char16_t* Short;
        const char16_t* Long;
        const char16_t* Clock;
    };
    const Case cases[] = {
        {u"5025678", u"1 h 23 min", u"1 h 23 min 45 s 678 ms", u"01:23:45.678"},
        {u"45678", u"45 s 678 ms", u"45 s 678 ms", u"00:00:45.678"},
        {u"600000", u"10 min 0 s", u"10 min 0 s 0 ms", u"00:10:00.000"},
        {u"0", u"", u"", u"00:00:00.000"},
        {u"-45678", u"-45 s 678 ms", u"-45 s 678 ms", u"-00:00:45.678"},
        {u"45678.6", u"45 s 679 ms", u"45 s 679 ms", u"00:00:45.679"},
        {u"360000000", u"100 h", u"100 h 0 min 0 s 0 ms", u"100:00:00.000"},
    };
    Parser.Create_Stream(StreamKind::General);
    for (const Case& c : cases) {
        Set_And_Complete(StreamKind::General, 0, "Duration", c.Value);
        const std::string value = vosk::WideString(c.Value).Encode_Utf8();
        // The plain form and "2" are both the short text, so Short is expected twice.
        EXPECT_EQ(Forms(StreamKind::General, 0, "Duration", {"", "1", "2", "3"}),
                  (Texts{c.Short, c.Long, c.Short, c.Clock}))
            << value;
        // No frame rate: no time code.
        EXPECT_EQ(Get(StreamKind::General, 0, "Duration/String4"), u"") << value;
        // With no time code to add, this form is the clock text alone.
        EXPECT_EQ(Get(StreamKind::General, 0, "Duration/String5"), c.Clock) << value;
    }
}

TEST_F(Display_Forms, DurationItemsAndTexts) {
    Parser.Create_Stream(StreamKind::Video);
    // A value with " / " is a list: each item is formatted by itself and the results are joined
    // with the same separator.
    Set_And_Complete(StreamKind::Video, 0, "Duration", u"1000 / 61000");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String"), u"1 s 0 ms / 1 min 1 s");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String3"), u"00:00:01.000 / 00:01:01.000");
    // A text that a parser stored there goes to "/String" only, and stale forms go.
    Set_And_Complete(StreamKind::Video, 0, "Duration", u"Unknown");
    EXPECT_EQ(Forms(StreamKind::Video, 0, "Duration", {"", "1", "3", "5"}), (Texts{u"Unknown", u"", u"", u""}));
    // Interleaving figures get only their plain "/String" (not written here).
    Parser.Create_Stream(StreamKind::Audio);
    // Despite the name, this field is not given the duration forms, whereas Delay below is.
    Set_And_Complete(StreamKind::Audio, 0, "Interleave_Duration", u"500");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Interleave_Duration/String"), u"");
    Set_And_Complete(StreamKind::Audio, 0, "Delay", u"500");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Delay/String3"), u"00:00:00.500");
}

TEST_F(Display_Forms, DurationTimeCodeAtTheStreamFrameRate) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "FrameRate", u"25.000");
    Set(StreamKind::Video, 0, "FrameCount", u"50");
    Set_And_Complete(StreamKind::Video, 0, "Duration", u"2000");
    // 50 frames at 25 per second are exactly 2 s, so the frame part is 00. The combined form puts
    // the time code in brackets after the clock text.
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String4"), u"00:00:02:00");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String5"), u"00:00:02.000 (00:00:02:00)");
    // Other durations take their frame count from the rate.
    Set_And_Complete(StreamKind::Video, 0, "Delay", u"1040");
    // 1040 ms at 25 frames per second are 26 frames: one second and one frame.
    EXPECT_EQ(Get(StreamKind::Video, 0, "Delay/String4"), u"00:00:01:01");

    // 29.97 without any time code: drop-frame counting (two frame numbers skipped at the minute).
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 1, "FrameRate", u"29.970");
    Set(StreamKind::Video, 1, "FrameCount", u"1800");
    Set_And_Complete(StreamKind::Video, 1, "Duration", u"60060");
    // 1800 frames at a nominal 30 per second are one minute. Drop-frame counting skips the labels
    // ;00 and ;01 there, so this frame is called ;02; the semicolon marks the drop-frame form.
    EXPECT_EQ(Get(StreamKind::Video, 1, "Duration/String4"), u"00:01:00;02");
    // ...unless the file's option says otherwise,
    Config.Set_File_DefaultTimeCodeDropFrame(0);
    // The time code is built on completion, so the field has to be completed again before a
    // changed option shows in its text.
    Complete(StreamKind::Video, 1, "Duration");
    EXPECT_EQ(Get(StreamKind::Video, 1, "Duration/String4"), u"00:01:00:00");
    // With the option no longer 0, the colon form expected below has to come from the time code
    // stream.
    Config.Set_File_DefaultTimeCodeDropFrame(255);
    // ...or a time code of the file.
    Parser.Create_Stream(StreamKind::Other);
    Set(StreamKind::Other, 0, "Type", u"Time code");
    // The colon before the frame part marks counting without dropped labels, and the video's
    // duration takes that over although its rate is 29.970.
    Set(StreamKind::Other, 0, "TimeCode_FirstFrame", u"01:00:00:00");
    Complete(StreamKind::Video, 1, "Duration");
    EXPECT_EQ(Get(StreamKind::Video, 1, "Duration/String4"), u"00:01:00:00");

    // The file's time code is its own duration at the video's rate: the video's frame count may end before the
    // file does (3 s of video, 5.003 s of audio).
    Parser.Create_Stream(StreamKind::General);
    Set(StreamKind::General, 0, "FrameRate", u"25.000");
    Set(StreamKind::General, 0, "FrameCount", u"75");
    Set_And_Complete(StreamKind::General, 0, "Duration", u"5003");
    // 5003 ms at 25 frames per second are 125 whole frames, which is 5 s. The 75 frames of the
    // count would have given 00:00:03:00.
    EXPECT_EQ(Get(StreamKind::General, 0, "Duration/String4"), u"00:00:05:00");
    EXPECT_EQ(Get(StreamKind::General, 0, "Duration/String5"), u"00:00:05.003 (00:00:05:00)");

    // More than 255 hours: no time code.
    Set_And_Complete(StreamKind::Video, 0, "Duration", u"921600000");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String4"), u"");
    // The combined form is empty too, unlike the case without a frame rate, where it falls back to
    // the clock text. The clock form itself has no such limit.
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String5"), u"");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String3"), u"256:00:00.000");
}

TEST_F(Display_Forms, DurationUnitsComeFromTheLanguage) {
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    // Replaces the units set by the fixture with the built-in ones, so that the texts cannot come
    // from the constructor's table.
    config.Set_Language(vosk::WideStringTable());
    Parser.Create_Stream(StreamKind::General);
    Set_And_Complete(StreamKind::General, 0, "Duration", u"5025678");
    // The expected text is built from the translations, so the test does not depend on how the
    // units are spelt. A blank comes before each number after the first; one between number and
    // unit would have to be part of the unit.
    EXPECT_EQ(Get(StreamKind::General, 0, "Duration/String1"),
              u"1" + config.Translate(u"h") + u" 23" + config.Translate(u"mn") + u" 45" + config.Translate(u"s") +
                  u" 678" + config.Translate(u"ms"));
}

// The walk over every field shares a duration's texts between the streams that have it: each stream still gets the
// texts of its own duration, whatever came before it.
TEST_F(Display_Forms, StreamsEachGetTheTextsOfTheirOwnDuration) {
    // The values are chosen for reuse: 40000 comes back after a different duration, and 40000.4
    // differs as a value but rounds to the same texts.
    const char16_t* const durations[] = {u"40000", u"1500", u"40000", u"40000.4"};
    for (const char16_t* duration : durations) {
        const std::uint64_t stream = Parser.Create_Stream(StreamKind::Text);
        Set(StreamKind::Text, stream, "Duration", duration, true);
    }
    // This walk replaces single Complete calls, because texts are shared between streams only
    // while all fields are completed together.
    Parser.Complete_All_Fields();
    EXPECT_EQ(Forms(StreamKind::Text, 0, "Duration", {"", "3"}), (Texts{u"40 s 0 ms", u"00:00:40.000"}));
    EXPECT_EQ(Forms(StreamKind::Text, 1, "Duration", {"", "3"}), (Texts{u"1 s 500 ms", u"00:00:01.500"}));
    EXPECT_EQ(Forms(StreamKind::Text, 2, "Duration", {"", "3"}), (Texts{u"40 s 0 ms", u"00:00:40.000"}));
    EXPECT_EQ(Forms(StreamKind::Text, 3, "Duration", {"", "3"}), (Texts{u"40 s 0 ms", u"00:00:40.000"}));
    // The next walk writes the units of the language of its time.
    vosk::WideStringTable units;
    units.Split_Text(u"h; h\r\nmn; min\r\ns; sec\r\nms; msec");
    orbicle::Global_Config::Instance().Set_Language(units);
    // The durations have not changed, so texts kept from the first walk would still show the old
    // units here.
    Parser.Complete_All_Fields();
    EXPECT_EQ(Get(StreamKind::Text, 0, "Duration/String"), u"40 sec 0 msec");
    EXPECT_EQ(Get(StreamKind::Text, 1, "Duration/String"), u"1 sec 500 msec");
}

// ---- Sizes ----

TEST_F(Display_Forms, SizesInBinaryUnitsWithFourPrecisions) {
    // The four forms aim at one to four significant digits but never cut the whole part: 123456789
    // bytes are 117.74 MiB, shown as 118 MiB three times and then as 117.7 MiB. The unit is
    // singular for 1 only, and a minus sign does not change the choice of digits.
    struct Case {
        const char16_t* Value;
        Texts Forms; // "/String1" to "/String4"
    };
    const Case cases[] = {
        {u"2048", {u"2 KiB", u"2.0 KiB", u"2.00 KiB", u"2.000 KiB"}},
        {u"500", {u"500 Bytes", u"500 Bytes", u"500 Bytes", u"500.0 Bytes"}},
        {u"1", {u"1 Byte", u"1.0 Byte", u"1.00 Byte", u"1.000 Byte"}},
        {u"123456789", {u"118 MiB", u"118 MiB", u"118 MiB", u"117.7 MiB"}},
        {u"-5", {u"-5 Bytes", u"-5.0 Bytes", u"-5.00 Bytes", u"-5.000 Bytes"}},
    };
    Parser.Create_Stream(StreamKind::General);
    for (const Case& c : cases) {
        Set_And_Complete(StreamKind::General, 0, "FileSize", c.Value);
        const std::string value = vosk::WideString(c.Value).Encode_Utf8();
        EXPECT_EQ(Forms(StreamKind::General, 0, "FileSize", {"1", "2", "3", "4"}), c.Forms) << value;
        // The plain form is the one with three digits, equal to "/String3".
        EXPECT_EQ(Get(StreamKind::General, 0, "FileSize/String"), c.Forms[2]) << value;
    }
}

TEST_F(Display_Forms, StreamSizesShowTheirShareOfTheFile) {
    Parser.Create_Stream(StreamKind::General);
    Parser.Create_Stream(StreamKind::Video);
    Parser.Create_Stream(StreamKind::Audio);
    Set(StreamKind::General, 0, "FileSize", u"4096");
    Set_And_Complete(StreamKind::Video, 0, "StreamSize", u"2048");
    // 2048 of 4096 bytes is one half. The share is shown as a whole percentage in the text and
    // with five decimals in the proportion field.
    EXPECT_EQ(Get(StreamKind::Video, 0, "StreamSize/String"), u"2.00 KiB (50%)");
    EXPECT_EQ(Get(StreamKind::Video, 0, "StreamSize/String5"), u"2.00 KiB (50%)");
    EXPECT_EQ(Get(StreamKind::Video, 0, "StreamSize_Proportion"), u"0.50000");

    // Larger than the file: no share.
    Set_And_Complete(StreamKind::Audio, 0, "StreamSize", u"8192");
    // 8192 bytes cannot be part of a file of 4096, so the size is written without brackets, and
    // the two fields that exist only for the share stay empty.
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamSize/String"), u"8.00 KiB");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamSize/String5"), u"");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamSize_Proportion"), u"");
    // The file size itself never has one, and a demuxed size neither.
    Complete(StreamKind::General, 0, "FileSize");
    EXPECT_EQ(Get(StreamKind::General, 0, "FileSize/String"), u"4.00 KiB");
    Set_And_Complete(StreamKind::Video, 0, "StreamSize_Demuxed", u"1024");
    EXPECT_EQ(Get(StreamKind::Video, 0, "StreamSize_Demuxed/String"), u"1.00 KiB");

    // A file size filled afterwards brings the shares up to date.
    Set(StreamKind::General, 0, "FileSize", u"16000", true);
    // No Complete call comes in between: setting the file size is enough. 8192 / 16000 is 51.2 %,
    // and 2048 / 16000 is 12.8 %, rounded to 13. The audio stream, too large for the old file
    // size, now gets a share.
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamSize/String"), u"8.00 KiB (51%)");
    EXPECT_EQ(Get(StreamKind::Video, 0, "StreamSize/String"), u"2.00 KiB (13%)");
    EXPECT_EQ(Get(StreamKind::Video, 0, "StreamSize_Proportion"), u"0.12800");
}

// ---- Rates ----

TEST_F(Display_Forms, RatesInScaledUnits) {
    // A larger unit is taken only well past its first thousand: 9600 stays in b/s and 1536000 in
    // kb/s, but 25000000 becomes 25.0 Mb/s. One decimal is shown up to exactly 100 units (100000
    // gives 100.0, 100001 gives 100), and thousands are set apart by a blank. PCM and DTS bit
    // rates keep their exact decimals, so 66150 is 66.15 kb/s. Text that is not a number passes
    // through.
    struct Case {
        StreamKind Kind;
        const char* Field;
        const char16_t* Format;
        const char16_t* Value;
        const char16_t* Text;
    };
    const Case cases[] = {
        {StreamKind::Video, "BitRate", u"", u"128000", u"128 kb/s"},
        {StreamKind::Video, "BitRate", u"", u"64000", u"64.0 kb/s"},
        {StreamKind::Video, "BitRate", u"", u"9600", u"9 600 b/s"},
        {StreamKind::Video, "BitRate", u"", u"1536000", u"1 536 kb/s"},
        {StreamKind::Video, "BitRate", u"", u"100000", u"100.0 kb/s"},
        {StreamKind::Video, "BitRate", u"", u"100001", u"100 kb/s"},
        {StreamKind::Video, "BitRate", u"", u"25000000", u"25.0 Mb/s"},
        {StreamKind::Video, "BitRate", u"", u"12000000000", u"12.0 Gb/s"},
        {StreamKind::Video, "BitRate", u"", u"1411200", u"1 411 kb/s"},
        {StreamKind::Video, "BitRate", u"", u"0", u"0 b/s"},
        {StreamKind::Video, "BitRate", u"", u"128000 / 64000", u"128 kb/s / 64.0 kb/s"},
        {StreamKind::Video, "BitRate", u"", u"Unknown", u"Unknown"},
        {StreamKind::Audio, "BitRate", u"PCM", u"1411200", u"1 411.2 kb/s"},
        {StreamKind::Audio, "BitRate", u"DTS", u"66150", u"66.15 kb/s"},
        {StreamKind::Audio, "BitRate", u"AAC", u"1411200", u"1 411 kb/s"},
        {StreamKind::Audio, "SamplingRate", u"AAC", u"44100", u"44.1 kHz"},
        {StreamKind::Audio, "SamplingRate", u"AAC", u"48000", u"48.0 kHz"},
        {StreamKind::Audio, "SamplingRate", u"AAC", u"192000", u"192 kHz"},
        {StreamKind::Audio, "SamplingRate", u"AAC", u"8000", u"8 000 Hz"},
        {StreamKind::General, "OverallBitRate", u"", u"30000000", u"30.0 Mb/s"},
    };
    for (const Case& c : cases) {
        // Every case starts from a new stream, so neither the Format nor a text of the case before
        // can influence the result.
        Parser.Clear_All_Streams();
        Parser.Create_Stream(c.Kind);
        // The format has to be in place before the rate is completed, since it decides how an
        // audio bit rate is rounded.
        Set(c.Kind, 0, "Format", c.Format);
        Set_And_Complete(c.Kind, 0, c.Field, c.Value);
        EXPECT_EQ(Get(c.Kind, 0, (std::string(c.Field) + "/String").c_str()), c.Text)
            << c.Field << " " << vosk::WideString(c.Value).Encode_Utf8();
    }
}

// ---- Other measured values ----

TEST_F(Display_Forms, MeasuredValuesWithTheirUnits) {
    Parser.Create_Stream(StreamKind::General);
    Parser.Create_Stream(StreamKind::Video);
    Parser.Create_Stream(StreamKind::Audio);
    // Fills, completes and reads back in one step, always on the first stream of the kind.
    // Companion fields such as ChannelMode must be set before it is called.
    const auto text = [&](StreamKind kind, const char* field, const char16_t* value) {
        Set_And_Complete(kind, 0, field, value);
        return Get(kind, 0, (std::string(field) + "/String").c_str());
    };
    EXPECT_EQ(text(StreamKind::Video, "Width", u"1920"), u"1 920 pixels");
    EXPECT_EQ(text(StreamKind::Video, "BitDepth", u"8"), u"8 bits");
    // One takes the singular of the unit, and zero may have wording of its own, as the next line
    // shows, or keep the plain unit as with dB.
    EXPECT_EQ(text(StreamKind::Video, "BitDepth", u"1"), u"1 bit");
    EXPECT_EQ(text(StreamKind::Video, "Format_Settings_GMC", u"0"), u"No warppoints");
    EXPECT_EQ(text(StreamKind::General, "Album_ReplayGain_Gain", u"0"), u"0 dB");
    EXPECT_EQ(text(StreamKind::Video, "Width", u"1920 / 1280"), u"1 920 pixels / 1 280 pixels");

    Set(StreamKind::Audio, 0, "ChannelMode", u"3/2/0.1");
    EXPECT_EQ(text(StreamKind::Audio, "Channel(s)", u"6"), u"6 channels (3/2/0.1)");
    Set(StreamKind::Audio, 0, "ChannelMode", u"2/0", true);
    // The layout is added in brackets only where it tells more than the number: 2/0 is plain
    // stereo and is left out, while 2/1 is shown for three channels.
    EXPECT_EQ(text(StreamKind::Audio, "Channel(s)", u"2"), u"2 channels");
    Set(StreamKind::Audio, 0, "ChannelMode", u"2/1", true);
    EXPECT_EQ(text(StreamKind::Audio, "Channel(s)", u"3"), u"3 channels (2/1)");

    // A detected bit depth equal to the stored one says nothing new.
    Set(StreamKind::Audio, 0, "BitDepth", u"24");
    EXPECT_EQ(text(StreamKind::Audio, "BitDepth_Detected", u"24"), u"");
    // The same field does get its text once the value differs from the stored 24 bits.
    EXPECT_EQ(text(StreamKind::Audio, "BitDepth_Detected", u"20"), u"20 bits");

    // A field without a unit is left alone.
    Set(StreamKind::Video, 0, "Format/String", u"kept", true);
    // The text set by hand must survive the completion, which shows that the field's "/String" is
    // neither rewritten nor emptied.
    Set_And_Complete(StreamKind::Video, 0, "Format", u"DV");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format/String"), u"kept");
}

TEST_F(Display_Forms, FrameRatesWithTheirExactRatio) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "FrameRate_Num", u"30000");
    Set(StreamKind::Video, 0, "FrameRate_Den", u"1001");
    Set_And_Complete(StreamKind::Video, 0, "FrameRate", u"29.970");
    // 30000 / 1001 is 29.970, so the ratio gives the exact value behind the rounded one.
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate/String"), u"29.970 (30000/1001) FPS");
    Set(StreamKind::Video, 0, "FrameRate_Den", u"1", true);
    Complete(StreamKind::Video, 0, "FrameRate");
    // With a denominator of 1 the bracket goes away, and the rate itself is still written as it
    // was stored.
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate/String"), u"29.970 FPS");

    Set(StreamKind::Video, 0, "FrameRate_Original_Num", u"24000");
    Set(StreamKind::Video, 0, "FrameRate_Original_Den", u"1001");
    // The original rate reads its own pair of fields; the FrameRate_Num and FrameRate_Den set
    // above play no part in it.
    Set_And_Complete(StreamKind::Video, 0, "FrameRate_Original", u"23.976");
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate_Original/String"), u"23.976 (24000/1001) FPS");

    // Film carried at a variable rate between 24 and 30, stored at 120.
    Set(StreamKind::Video, 0, "FrameRate_Minimum", u"24.000");
    Set(StreamKind::Video, 0, "FrameRate_Maximum", u"30.000");
    Set(StreamKind::Video, 0, "FrameRate_Den", u"1001", true);
    Set(StreamKind::Video, 0, "FrameRate_Num", u"120120", true);
    Set_And_Complete(StreamKind::Video, 0, "FrameRate", u"120.000");
    // The stored ratio 120120 / 1001 is exactly 120, yet the bracket holds the minimum and maximum
    // rate, 24 and 30, in its place.
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate/String"), u"120.000 (24/30) FPS");

    // Audio frames: the samples per frame beside each rate.
    Parser.Create_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, 0, "SamplesPerFrame", u"1024 / 2048");
    Set_And_Complete(StreamKind::Audio, 0, "FrameRate", u"46.875");
    // There is one rate but a list of two frame sizes, so the rate is repeated for each of them.
    EXPECT_EQ(Get(StreamKind::Audio, 0, "FrameRate/String"), u"46.875 FPS (1024 SPF) / 46.875 FPS (2048 SPF)");
}

// A field left empty has no text: one left from before goes; the completion of an empty field with no text makes
// none (most fields of a stream).
TEST_F(Display_Forms, AnEmptyFieldLeavesNoText) {
    Parser.Create_Stream(StreamKind::Video);
    struct Case {
        const char* Field;
        const char* Text;
    };
    // Each row stands for a different kind of completion, named beside it, because each kind has
    // to handle the empty value.
    const Case cases[] = {
        {"Width", "Width/String"},                       // measured
        {"Default", "Default/String"},                   // yes or no
        {"BitRate_Mode", "BitRate_Mode/String"},         // items in words
        {"Compression_Mode", "Compression_Mode/String"}, // enumerations
        {"Delay_Source", "Delay_Source/String"},
    };
    for (const Case& c : cases) {
        // The first completion runs on an untouched stream and must not create a text; the second,
        // after a stale text was planted, must remove it.
        Complete(StreamKind::Video, 0, c.Field);
        EXPECT_EQ(Get(StreamKind::Video, 0, c.Text), u"") << c.Field;
        Set(StreamKind::Video, 0, c.Text, u"left from before", true);
        Complete(StreamKind::Video, 0, c.Field);
        EXPECT_EQ(Get(StreamKind::Video, 0, c.Text), u"") << c.Field;
    }
}

// ---- Yes/no and enumerated fields ----

TEST_F(Display_Forms, EnumeratedValuesAreTranslated) {
    Parser.Create_Stream(StreamKind::General);
    Parser.Create_Stream(StreamKind::Video);
    Parser.Create_Stream(StreamKind::Audio);
    const auto text = [&](StreamKind kind, const char* field, const char16_t* value) {
        Set_And_Complete(kind, 0, field, value);
        return Get(kind, 0, (std::string(field) + "/String").c_str());
    };
    EXPECT_EQ(text(StreamKind::Video, "Default", u"Yes"), u"Yes");
    EXPECT_EQ(text(StreamKind::Audio, "BitRate_Mode", u"VBR / CBR"), u"Variable / Constant");
    // An unknown single value is kept as it is. Inside a list, the item shows its lookup key
    // instead, the field name and value joined by an underscore, as in the next check.
    EXPECT_EQ(text(StreamKind::Audio, "BitRate_Mode", u"Strange"), u"Strange");
    EXPECT_EQ(text(StreamKind::Audio, "BitRate_Mode", u"CBR / Strange"), u"Constant / BitRate_Mode_Strange");
    EXPECT_EQ(text(StreamKind::General, "OverallBitRate_Mode", u"CBR"), u"Constant");
    EXPECT_EQ(text(StreamKind::Video, "ScanOrder", u"TFF"), u"Top Field First");
    EXPECT_EQ(text(StreamKind::Video, "FrameRate_Mode", u"VFR"), u"Variable");
    // This text comes from the entry in the fixture's language table.
    EXPECT_EQ(text(StreamKind::Audio, "Delay_Source", u"Stream"), u"Raw stream");
    EXPECT_EQ(text(StreamKind::Audio, "Delay_Source", u"Somewhere"), u"Somewhere");
    // Kept for the legacy outputs only.
    orbicle::Global_Config::Instance().Set_Legacy(true);
    EXPECT_EQ(text(StreamKind::Video, "Interlacement", u"TFF"), u"Top Field First");
    // Emptied first, so that the text of the previous check cannot be mistaken for a new result.
    Set(StreamKind::Video, 0, "Interlacement/String", u"", true);
    EXPECT_EQ(text(StreamKind::Video, "Interlacement", u"Progressive"), u"Progressive");
    orbicle::Global_Config::Instance().Set_Legacy(false);
    // An empty value empties its text.
    EXPECT_EQ(text(StreamKind::Video, "ScanOrder", u""), u"");

    Set(StreamKind::Video, 0, "ScanType_StoreMethod_FieldsPerBlock", u"2");
    EXPECT_EQ(text(StreamKind::Video, "ScanType_StoreMethod", u"SeparatedFields"),
              u"Separated fields (2 fields per block)");
    // The block count is still 2, but it is added only to a method that is recognised.
    EXPECT_EQ(text(StreamKind::Video, "ScanType_StoreMethod", u"Odd"), u"Odd");

    orbicle::Global_Config::Instance().Set_ReadByHuman(false);
    // The field still holds a text from the checks above. Emptying it makes an empty result mean
    // that this completion wrote nothing, while ScanOrder is translated even in this mode.
    Set(StreamKind::Audio, 0, "BitRate_Mode/String", u"", true);
    EXPECT_EQ(text(StreamKind::Audio, "BitRate_Mode", u"CBR"), u"");
    EXPECT_EQ(text(StreamKind::Video, "ScanOrder", u"TFF"), u"Top Field First");
}

TEST_F(Display_Forms, EncodingApplicationAndLibraryLines) {
    Parser.Create_Stream(StreamKind::General);
    // Both families get the same parts and no name, so any difference between the two results
    // comes from their own rules.
    for (const char* part : {"Encoded_Application", "Encoded_Library"}) {
        const std::string base = part;
        Set(StreamKind::General, 0, (base + "_CompanyName").c_str(), u"Orvane");
        Set(StreamKind::General, 0, (base + "_Version").c_str(), u"1.2");
        Set(StreamKind::General, 0, (base + "_Date").c_str(), u"2020-01-02");
        Set(StreamKind::General, 0, part, u"Orvane Tool 1.2");
        Complete(StreamKind::General, 0, part);
    }
    // Without a name, the application line is still composed; the library takes its plain text.
    EXPECT_EQ(Get(StreamKind::General, 0, "Encoded_Application/String"), u"Orvane 1.2 (2020-01-02)");
    EXPECT_EQ(Get(StreamKind::General, 0, "Encoded_Library/String"), u"Orvane Tool 1.2");

    // A composed text is never overwritten.
    Set(StreamKind::General, 0, "Encoded_Library_Name", u"Tool");
    // Completing the name could now compose a line for the library, but its text from the loop is
    // already there and stays.
    Complete(StreamKind::General, 0, "Encoded_Library_Name");
    EXPECT_EQ(Get(StreamKind::General, 0, "Encoded_Library/String"), u"Orvane Tool 1.2");

    // The arguments are company, name, version, date and a fallback text. The name decides: with
    // it, the parts that are not empty are joined and the date goes in brackets; without it, the
    // fallback is returned and the other parts are ignored.
    EXPECT_EQ(orbicle::Compose_Encoded_Library_String(u"Orvane", u"Tool", u"1.2", u"2020", u"x"),
              u"Orvane Tool 1.2 (2020)");
    EXPECT_EQ(orbicle::Compose_Encoded_Library_String(u"", u"Tool", u"", u"", u"x"), u"Tool");
    EXPECT_EQ(orbicle::Compose_Encoded_Library_String(u"Orvane", u"", u"1.2", u"2020", u"x"), u"x");
}

TEST_F(Display_Forms, ExtraFieldsKeepTheirNeighbours) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Custom A", u"1");
    Set(StreamKind::Video, 0, "Custom B", u"2");
    // Names without a row of their own are appended after the fixed rows, so the first of them has
    // the index that equals the number of fixed rows.
    const std::uint64_t first_extra = Rows(StreamKind::Video);
    // Called with a stream position, the count is that of the stream's fields. It is read again on
    // each pass, so a row added by a completion would be visited as well.
    for (std::uint64_t i = 0; i < Parser.Count_Streams(StreamKind::Video, 0); ++i)
        Parser.Complete_Field(StreamKind::Video, 0, i);
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Video, 0, first_extra, InfoColumn::Name), u"Custom A");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Custom A"), u"1");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Custom B"), u"2");
    // Out of range does nothing.
    Parser.Complete_Field(StreamKind::Video, 5, 0);
    Parser.Complete_Field(StreamKind::None, 0, 0);
    Parser.Complete_Duration_Field(StreamKind::Video, 0, No_Value);
}

// ---- Locale independence ----

TEST_F(Display_Forms, TextsDoNotDependOnTheProcessLocale) {
    // Declared first, so filling, completing and reading all take place while it is alive. The
    // texts must still use a decimal point and a blank between thousands, whatever the locale
    // prefers.
    locale_test::Foreign_Locale_Scope scope;
    Parser.Create_Stream(StreamKind::General);
    Parser.Create_Stream(StreamKind::Video);
    Parser.Create_Stream(StreamKind::Audio);
    Set_And_Complete(StreamKind::General, 0, "FileSize", u"123456789");
    EXPECT_EQ(Get(StreamKind::General, 0, "FileSize/String4"), u"117.7 MiB");
    Set_And_Complete(StreamKind::Video, 0, "BitRate", u"1536000");
    EXPECT_EQ(Get(StreamKind::Video, 0, "BitRate/String"), u"1 536 kb/s");
    Set_And_Complete(StreamKind::Audio, 0, "SamplingRate", u"44100");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "SamplingRate/String"), u"44.1 kHz");
    Set(StreamKind::Video, 0, "FrameRate", u"25.000");
    Set(StreamKind::Video, 0, "FrameCount", u"50");
    // The fraction makes the duration go through number parsing as well as formatting; it is
    // rounded to 2000 ms, and the 50 frames at 25 per second agree with that.
    Set_And_Complete(StreamKind::Video, 0, "Duration", u"2000.4");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String5"), u"00:00:02.000 (00:00:02:00)");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String1"), u"2 s 0 ms");
}

} // namespace
} // namespace display_forms_test
} // namespace fill_test
