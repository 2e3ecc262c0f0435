// Stream completion: the driver and its passes, the completion common to all kinds, the Video, Audio, Text, Image
// and General completions, the General totals and the time-code companions, on streams filled by hand and on the
// DV fixtures read through a per-file analysis.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/AnalysisList.h"
#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace completion_test {

namespace {

using orbicle::InfoColumn;
using orbicle::No_Value;
using orbicle::StreamKind;

constexpr StreamKind General = StreamKind::General;
constexpr StreamKind Video = StreamKind::Video;
constexpr StreamKind Audio = StreamKind::Audio;
constexpr StreamKind Text = StreamKind::Text;
constexpr StreamKind Other = StreamKind::Other;
constexpr StreamKind Image = StreamKind::Image;
constexpr StreamKind Menu = StreamKind::Menu;

using Fields = std::initializer_list<std::pair<const char*, const char16_t*>>;

// Overrides nothing, so the tests run the completion of the base class on streams they fill
// themselves, with no format parser in between.
class Completion_Parser : public orbicle::File__Analyze {};

// Stores a definition field as a parser's table holds it, without the rules that the fill runs.
void Store_Raw(orbicle::File__Analyze& parser, StreamKind kind, std::uint64_t position, const char16_t* name,
               const char16_t* value) {
    // The row is looked up by name in the definitions of the kind, and the value is written
    // straight into the stream's table. The stream at this position must have been created before.
    const std::uint64_t row = orbicle::Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(name);
    // A failed ASSERT leaves only this helper, not the test that called it. It stands before the
    // store so that No_Value is never used as a row number.
    ASSERT_NE(row, No_Value);
    (*parser.Stream_Values)[orbicle::Index_Of(kind)][position].Get_Item_Growing(row) = value;
}

// A parser of its own analysis; the global settings that a test changes are put back afterwards.
class Completion : public ::testing::Test {
protected:
    // The reset comes before the two settings are read, so the saved values are those that hold
    // after a reset and not what an earlier test left. Each test therefore starts from the same
    // global state, in whatever order the tests run.
    Completion() {
        orbicle::Global_Config& config = orbicle::Global_Config::Instance();
        config.Reset_To_Defaults(false);
        Saved_ReadByHuman = config.Get_ReadByHuman();
        Saved_Legacy = config.Get_Legacy();
        Parser.Attach_Analysis(&Config, nullptr);
    }
    // Only these two settings are put back. A test that changes another global setting leaves it
    // changed until something resets the configuration, as the constructor of this fixture does.
    ~Completion() override {
        orbicle::Global_Config& config = orbicle::Global_Config::Instance();
        config.Set_ReadByHuman(Saved_ReadByHuman);
        config.Set_Legacy(Saved_Legacy);
    }

    // The fields go through the normal fill in the order given, so rules that run at fill time can
    // already derive or change other fields before any completion step. A test that needs a field
    // without those rules uses Store_Raw instead. The returned position is the stream's place
    // within its kind.
    std::uint64_t Add(StreamKind kind, Fields fields = {}) {
        const std::uint64_t position = Parser.Create_Stream(kind);
        for (const auto& [name, value] : fields)
            Parser.Fill_Field_By_Name(kind, position, name, value, true);
        return position;
    }
    void Set(StreamKind kind, std::uint64_t position, const char* name, const char16_t* value) {
        Parser.Fill_Field_By_Name(kind, position, name, value, true);
    }
    std::u16string Get(StreamKind kind, std::uint64_t position, const char* name) {
        return Parser.Query_Field_By_Name(kind, position, name);
    }
    // Every field of every stream, name and value, for the checks that a step settles.
    std::vector<std::u16string> Snapshot() {
        // Lines stand in the order of kind, position and field, and do not say which stream they
        // belong to, so comparing two snapshots rests on that order. Empty fields are left out: a
        // field that was cleared and one that was never filled look the same.
        std::vector<std::u16string> lines;
        for (int k = 0; k < 7; ++k) {
            const auto kind = static_cast<StreamKind>(k);
            for (std::uint64_t position = 0; position < Parser.Count_Streams(kind); ++position)
                for (std::uint64_t i = 0; i < Parser.Count_Streams(kind, position); ++i) {
                    const std::u16string value = Parser.Get_Field_By_Index(kind, position, i);
                    if (!value.empty())
                        lines.push_back(Parser.Get_Field_By_Index(kind, position, i, InfoColumn::Name) + u"=" + value);
                }
        }
        return lines;
    }

    // Declared before Parser, which is attached to it by address, so that it is destroyed after
    // the parser.
    orbicle::Analysis_Config Config;
    Completion_Parser Parser;

private:
    bool Saved_ReadByHuman = true;
    bool Saved_Legacy = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Driver

TEST_F(Completion, RunsOnceAtTheEndOfAnAcceptedParse) {
    Add(General);
    Add(Video, {{"Duration", u"10010"}, {"FrameRate", u"29.970"}});
    Parser.Status_Word |= orbicle::File__Analyze::Status_Accepted;
    Parser.Run_Finishing();
    EXPECT_TRUE(Parser.Is_Finished());
    // 10010 ms at 29.970 frames per second make 300 frames: 10.010 x 29.970 = 299.9997, rounded.
    EXPECT_EQ(Get(Video, 0, "FrameCount"), u"300");

    // A second finishing of the same parse does not complete again.
    Parser.Clear_Field_By_Name(Video, 0, "FrameCount");
    // The field was cleared so that a second completion would show: duration and rate are still
    // there and would give 300 again.
    Parser.Run_Finishing();
    EXPECT_EQ(Get(Video, 0, "FrameCount"), u"");
}

TEST_F(Completion, SubParserStreamsStayAsFilled) {
    Add(General, {{"Duration", u"1000"}});
    Add(Video, {{"Duration", u"1000"}, {"FrameRate", u"25.000"}, {"StreamSize", u"1000"}});
    Add(Audio, {{"CodecID", u"mp4a"}});
    // In a parser that is not a sub-parser these same fields would set off derivations: the codec
    // ID would become the audio format, and 1000 bytes in 1000 ms would give a video bit rate of
    // 8000.
    Parser.Is_Sub_Parser = true;
    const auto before = Snapshot();
    Parser.Complete_Streams();
    EXPECT_EQ(Snapshot(), before);
}

// The whole completion passes over the empty fields of a stream whose rules have nothing to make; a text left from
// before beside an empty field still goes, and a one-line text that the parser gave stays.
TEST_F(Completion, EmptyFieldsKeepNoTextFromBefore) {
    Add(General);
    Add(Audio, {{"BitRate_Mode/String", u"old"},
                {"Compression_Mode/String", u"old"},
                {"Delay_Source/String", u"old"},
                {"Encoded_Library/String", u"Given"}});
    // The reverse of the stream above: here the plain fields are set and their display texts are
    // missing, so the completion has to make the texts from them.
    Add(Audio, {{"Compression_Mode", u"Lossy"}, {"Encoded_Library_Name", u"Lib"}});
    // A company alone: the application's text, no library text.
    Add(Audio, {{"Encoded_Application_CompanyName", u"Co"}, {"Encoded_Library_CompanyName", u"Co"}});
    Parser.Complete_Streams();
    for (const char* text : {"BitRate_Mode/String", "Compression_Mode/String", "Delay_Source/String"})
        EXPECT_EQ(Get(Audio, 0, text), u"") << text;
    EXPECT_EQ(Get(Audio, 0, "Encoded_Library/String"), u"Given");
    EXPECT_EQ(Get(Audio, 1, "Compression_Mode/String"), u"Lossy");
    EXPECT_EQ(Get(Audio, 1, "Encoded_Library/String"), u"Lib");
    EXPECT_EQ(Get(Audio, 1, "Delay_Source/String"), u"");
    EXPECT_EQ(Get(Audio, 2, "Encoded_Application/String"), u"Co");
    EXPECT_EQ(Get(Audio, 2, "Encoded_Library/String"), u"");
}

TEST_F(Completion, LoneVideoStreamCountsItsFrames) {
    // The frame number reached is the count when the frames were counted to the end of the file: read up to it, or
    // the input ended there with a partial element held. A parser that stopped early, though the rest of a small
    // file was in its buffer, counted only the frames before it stopped.
    struct Case {
        const char* Name;
        std::uint64_t Cursor;
        bool Input_Ended;
        const char16_t* Count;
    };
    // The input ends at byte 1000. Offset 900 plus cursor 100 reaches it; 900 + 40 = 940 does not,
    // so the second case counts only because the input was ended. The buffer holds the file up to
    // its last byte in all three cases, which is why the cursor decides and not the buffer length.
    for (const Case& c : {Case{"read to the end", 100, false, u"25"}, Case{"ended with a tail", 40, true, u"25"},
                          Case{"stopped early", 40, false, u""}}) {
        SCOPED_TRACE(c.Name);
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        // The flag is in the analysis configuration, not in the parser, so each case has a
        // configuration of its own.
        config.Finalize_Input_Done = c.Input_Ended;
        parser.Create_Stream(General);
        parser.Create_Stream(Video);
        parser.Frame_Number = 25;
        parser.Source_Size = 1000;
        parser.Source_Offset = 900;
        parser.Buffer_Length = 100;
        parser.Buffer_Cursor = c.Cursor;
        parser.Complete_Streams();
        EXPECT_EQ(std::u16string(parser.Query_Field_By_Name(Video, 0, "FrameCount")), c.Count);
    }
}

TEST_F(Completion, LoneVideoStreamOfASequenceHasOneFramePerFile) {
    Add(General);
    Add(Video);
    // Neither a frame counter nor a source size is set here, so the 30 file names are the only
    // thing a count of 30 can come from.
    for (int i = 0; i < 30; ++i)
        Config.File_Names.push_back(u"image" + vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(i)) + u".dpx");
    Parser.Value_Origin = 1; // a picture-stream parser
    Parser.Complete_Streams();
    EXPECT_EQ(Get(Video, 0, "FrameCount"), u"30");
}

TEST_F(Completion, FrameCountAndDefaultRateOnlyForALoneVideoStream) {
    Add(General);
    Add(Video);
    Add(Video);
    // With a single video stream this setting would give the rate 25.000. With two streams it is
    // applied to neither.
    Config.Set_File_DefaultFrameRate(25);
    Parser.Frame_Number = 25;
    Parser.Source_Size = 1000;
    Parser.Source_Offset = 900;
    Parser.Buffer_Length = 100;
    Parser.Complete_Streams();
    for (std::uint64_t v = 0; v < 2; ++v) {
        EXPECT_EQ(Get(Video, v, "FrameCount"), u"");
        EXPECT_EQ(Get(Video, v, "FrameRate"), u"");
    }
}

TEST_F(Completion, DefaultFrameRateFillsAnEmptyRate) {
    Add(General);
    Add(Video);
    Config.Set_File_DefaultFrameRate(25);
    Parser.Complete_Streams();
    EXPECT_EQ(Get(Video, 0, "FrameRate"), u"25.000");
    EXPECT_EQ(Get(Video, 0, "FrameRate_Num"), u"25");
}

TEST_F(Completion, DependentEac3SubstreamsAddTheEac3Extensions) {
    Add(General, {{"Format", u"AC-3"}, {"Format_Profile", u"E-AC-3"}});
    const std::u16string before = Get(General, 0, "Format/Extensions");
    // The expected text is made of three parts: the extensions already there after the fill, those
    // the format table lists for E-AC-3, and eb3. Reading the middle part from the table keeps the
    // test valid when the table changes. The check after the second run shows that no part is
    // added twice.
    const std::u16string expected =
        before + u" " + orbicle::Global_Config::Instance().Get_Format_Info(u"E-AC-3", 6) + u" eb3";
    Parser.Complete_Streams();
    EXPECT_EQ(Get(General, 0, "Format/Extensions"), expected);
    Parser.Complete_Streams();
    EXPECT_EQ(Get(General, 0, "Format/Extensions"), expected); // " eb3" already listed
}

TEST_F(Completion, DisplayFormsOnlyForAHumanReaderOfAFileOfItsOwn) {
    struct Case {
        bool Read_By_Human;
        bool Referenced;
        bool Forms;
    };
    // Both conditions must hold: a human reader, and a file not marked as referenced. The second
    // and third case each break one of them and lose the text.
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        config.Set_File_IsReferenced(c.Referenced);
        // A global setting, unlike the referenced mark in the configuration of the case. It stays
        // in force after the loop until the destructor of the fixture puts it back.
        orbicle::Global_Config::Instance().Set_ReadByHuman(c.Read_By_Human);
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(General);
        parser.Create_Stream(Audio);
        parser.Fill_Field_By_Name(Audio, 0, "Duration", u"61000");
        parser.Complete_Streams();
        // Forms says whether the text must be there, so it is compared negated with empty().
        EXPECT_EQ(parser.Query_Field_By_Name(Audio, 0, "Duration/String").empty(), !c.Forms)
            << c.Read_By_Human << c.Referenced;
    }
}

// Each step of the passes, run a second time on its own result, changes nothing.
TEST_F(Completion, EveryStepSettles) {
    Parser.Source_Size = 2000000;
    // The values are picked to set off rules that rewrite their own input: a genre number becomes
    // a name, a version is split from an application name, a device is taken out of the performer
    // list. Such a rule could find something new to change in its own result, which is what this
    // test rules out.
    Add(General, {{"Format", u"MPEG-TS"},
                  {"FileName", u"clip"},
                  {"FileExtension", u"avi"},
                  {"FileSize", u"2000000"},
                  {"Title", u"A film"},
                  {"Genre", u"17"},
                  {"Encoded_Application_Name", u"Mac OS X 10.15.7"},
                  {"Encoded_Application", u"Instagram 200.0 (Android)"},
                  {"Performer", u"Jane Doe / Canon EOS 80D"},
                  {"Encoded_Hardware_CompanyName", u"Canon"}});
    Add(Video, {{"Format", u"VC-3"},
                {"Format_Profile", u"HD"},
                {"Duration", u"10010"},
                {"FrameRate", u"29.970"},
                {"Width", u"1920"},
                {"Height", u"1080"},
                {"BitDepth", u"8"},
                {"ColorSpace", u"RGB"},
                {"ChromaSubsampling", u"4:4:4"},
                {"MasteringDisplay_Luminance", u"min: 0.0050 cd/m2, max: 1000 cd/m2"}});
    // This stream and the next fold into one during completion. One ID is in brackets and the
    // other is not, so the joined ID is also checked for staying the same on a second run.
    Add(Audio, {{"Format", u"Dolby ED2"},
                {"ID", u"(100)"},
                {"BitRate", u"1000"},
                {"SamplingRate", u"48000"},
                {"ServiceKind", u"CM / HI-ME / HI-D"},
                {"ServiceKind/String", u"Complete Main / X / Y"}});
    Add(Audio, {{"Format", u"Dolby ED2"}, {"ID", u"4"}, {"BitRate", u"2000"}});
    Add(Audio, {{"Format", u"PCM"},
                {"BitDepth", u"16"},
                {"Channel(s)", u"2"},
                {"BitRate", u"1536000"},
                {"BitRate_Mode", u"CBR"},
                {"Duration", u"1000"},
                {"FrameRate", u"29.970"},
                {"Dolby_Atmos_Metadata AssociatedVideo_FrameRate", u"25"},
                {"Programme0 Start", u"00:00:01.020000000"}});
    Add(Text, {{"FrameCount", u"1500"}, {"Duration", u"60000"}});
    Add(Image, {{"Type", u"Cover_Back"}});
    Add(Other, {{"Duration", u"500"}});
    // The whole completion runs first, so the single steps below work on streams that are already
    // complete and folded.
    Parser.Complete_Streams();

    using Step = std::function<void()>;
    const std::vector<std::pair<const char*, Step>> steps = {
        {"common",
         [&] {
             for (int k = 0; k < 7; ++k)
                 for (std::uint64_t p = 0; p < Parser.Count_Streams(static_cast<StreamKind>(k)); ++p)
                     Parser.Complete_Stream_Common(static_cast<StreamKind>(k), p);
         }},
        {"general", [&] { Parser.Complete_General_Stream(0); }},
        {"video", [&] { Parser.Complete_Video_Stream(0); }},
        {"audio",
         [&] {
             // The count is read again on each turn because completing an audio stream can fold
             // others into it and remove them.
             for (std::uint64_t p = 0; p < Parser.Count_Streams(Audio); ++p)
                 Parser.Complete_Audio_Stream(p);
         }},
        {"text", [&] { Parser.Complete_Text_Stream(0); }},
        {"image", [&] { Parser.Complete_Image_Stream(0); }},
        {"overall", [&] { Parser.Complete_General_Overall(); }},
        {"pass", [&] { Parser.Complete_Each_Stream(); }},
    };
    // The steps share one parser, so each starts from what the steps before it left. A step may
    // still change something on its first run; only the second run must leave the snapshot as it
    // was.
    for (const auto& [name, step] : steps) {
        step();
        const auto once = Snapshot();
        step();
        EXPECT_EQ(Snapshot(), once) << name;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Completion common to all kinds

struct Common_Case {
    const char* Label;
    StreamKind Kind;
    // A name that starts with '=' is stored raw, past the rules of the fill. Fields is an
    // initializer_list and does not own its pairs: they live as long as the table they are written
    // in, so a case must not be kept beyond its table.
    Fields Given;
    // An empty value means that the field must be empty after the step, whether it was removed or
    // never made.
    Fields Expected;
};

TEST_F(Completion, CommonDerivations) {
    // Sizes are in bytes, durations in milliseconds, rates in bits per second. 1000000 x 8 / 10 s
    // = 800000; 16000 x 8 / 128000 = 1 s; 8000 x 2 s / 8 = 2000 bytes. For video, 300 frames at
    // 30.000 make exactly 10000 ms and are preferred to the given 9999 ms, which would lead to
    // 800080. A text with several rates, such as "128000 / 64000", is not a number to calculate
    // with, so it gives no size.
    const Common_Case cases[] = {
        {"format from codec", Audio, {{"CodecID", u"mp4a"}}, {{"Format", u"mp4a"}}},
        {"bit rate from size", Audio, {{"StreamSize", u"1000000"}, {"Duration", u"10000"}}, {{"BitRate", u"800000"}}},
        {"video duration from frames",
         Video,
         {{"StreamSize", u"1000000"}, {"Duration", u"9999"}, {"FrameCount", u"300"}, {"FrameRate", u"30.000"}},
         {{"BitRate", u"800000"}}},
        {"encoded rate of a zero size",
         Audio,
         {{"StreamSize", u"0"}, {"StreamSize_Encoded", u"0"}, {"Duration", u"1000"}},
         {{"BitRate_Encoded", u"0"}, {"BitRate", u""}}},
        {"duration from size and rate",
         Audio,
         {{"StreamSize", u"16000"}, {"BitRate", u"128000"}},
         {{"Duration", u"1000"}}},
        {"size from rate and duration", Text, {{"BitRate", u"8000"}, {"Duration", u"2000"}}, {{"StreamSize", u"2000"}}},
        {"no size from several rates",
         Audio,
         {{"BitRate", u"128000 / 64000"}, {"Duration", u"1000"}},
         {{"StreamSize", u""}}},
        {"maximum equal to the rate",
         Audio,
         {{"BitRate", u"256000"}, {"=BitRate_Maximum", u"256000"}},
         {{"BitRate_Maximum", u""}, {"BitRate_Mode", u"CBR"}}},
        {"variable mode kept",
         Video,
         {{"BitRate", u"256000"}, {"=BitRate_Maximum", u"256000"}, {"BitRate_Mode", u"VBR"}},
         {{"BitRate_Maximum", u""}, {"BitRate_Mode", u"VBR"}}},
        {"different maximum kept",
         Text,
         {{"BitRate", u"256000"}, {"=BitRate_Maximum", u"300000"}},
         {{"BitRate_Maximum", u"300000"}, {"BitRate_Mode", u""}}},
        {"impaired service merged",
         Audio,
         {{"ServiceKind", u"CM / HI-ME / HI-D"}, {"ServiceKind/String", u"Complete Main / X / Y"}},
         {{"ServiceKind", u"CM / HI"}, {"ServiceKind/String", u"Complete Main / Hearing Impaired"}}},
        {"impaired service in either order", Audio, {{"ServiceKind", u"HI-D / VI-ME"}}, {{"ServiceKind", u"HI"}}},
        {"one impaired item alone", Audio, {{"ServiceKind", u"HI-ME"}}, {{"ServiceKind", u"HI-ME"}}},
        {"other streams get no duration", Other, {{"StreamSize", u"1000"}, {"BitRate", u"8000"}}, {{"Duration", u""}}},
        {"general gets no bit rate",
         General,
         {{"StreamSize", u"1000"}, {"Duration", u"1000"}},
         {{"BitRate", u""}, {"OverallBitRate", u""}}},
    };
    // In the service cases, two impaired items side by side, one ending in ME and one in D, become
    // the single item HI in whichever order they stand, and the display texts at the same places
    // are merged with them. A lone item stays as it is.
    for (const Common_Case& c : cases) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(c.Kind);
        for (const auto& [name, value] : c.Given) {
            if (name[0] != '=') {
                parser.Fill_Field_By_Name(c.Kind, 0, name, value, true);
                continue;
            }
            vosk::WideString raw_name;
            // The first character is only the mark for a raw store. The rest is decoded because
            // Store_Raw looks the row up by a UTF-16 name.
            raw_name.Decode_Utf8(name + 1);
            Store_Raw(parser, c.Kind, 0, raw_name.c_str(), value);
        }
        // Only the common step runs, so nothing checked here can come from the completion of one
        // kind. That is why General shows no overall bit rate although it has a size and a
        // duration.
        parser.Complete_Stream_Common(c.Kind, 0);
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(parser.Query_Field_By_Name(c.Kind, 0, name), std::u16string(value)) << c.Label << ": " << name;
    }
}

TEST_F(Completion, NoStreamSizeBeyondTheFile) {
    // A declared rate that is a maximum (a variable-rate stream's) times the duration can exceed the file: no size
    // is derived then. What fits the file is derived as before.
    Parser.Source_Size = 100000;
    // 20000000 x 20 s / 8 = 50000000 bytes, far beyond the 100000 of the file, so no size is
    // given. The audio stream below needs 128000 x 2 s / 8 = 32000 bytes, which fit.
    Add(Video, {{"BitRate", u"20000000"}, {"Duration", u"20000"}});
    Add(Audio, {{"BitRate", u"128000"}, {"Duration", u"2000"}});
    Parser.Complete_Stream_Common(Video, 0);
    Parser.Complete_Stream_Common(Audio, 0);
    EXPECT_EQ(Get(Video, 0, "StreamSize"), u"");
    EXPECT_EQ(Get(Audio, 0, "StreamSize"), u"32000");

    // From a file: the Vorbis header's nominal rate over the stream's duration is 16000 bytes, the file 6943.
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/vorbis.ogg");
    orbicle::AnalysisList list;
    list.Open(path);
    // Checked first, so that the empty size below cannot simply mean that the file was not opened
    // or not recognized.
    EXPECT_EQ(list.Get_Field(0, Audio, 0, u"Format"), u"Vorbis");
    EXPECT_EQ(list.Get_Field(0, Audio, 0, u"StreamSize"), u"");
}

// A size derived in the pass counts towards the room of the streams completed after it: of two streams whose rate
// and duration give 30,000 bytes each beside one of 60,000 in a file of 100,000, the first gets its size and the
// second, which no longer fits, none.
TEST_F(Completion, ADerivedSizeTakesRoomFromTheStreamsAfterIt) {
    Parser.Source_Size = 100000;
    Add(Audio, {{"StreamSize", u"60000"}});
    Add(Audio, {{"BitRate", u"120000"}, {"Duration", u"2000"}});
    Add(Audio, {{"BitRate", u"120000"}, {"Duration", u"2000"}});
    Parser.Complete_Streams();
    EXPECT_EQ(Get(Audio, 1, "StreamSize"), u"30000");
    EXPECT_EQ(Get(Audio, 2, "StreamSize"), u"");
}

// ---------------------------------------------------------------------------------------------------------------
// Video

TEST_F(Completion, VideoStandardFromFrameSizeAndRate) {
    struct Case {
        const char16_t *Width, *Height, *Rate, *Standard;
    };
    // Size and rate must both match. 720 x 480 at 30.000 stays without a standard because the rate
    // is not 29.970, and 1920 x 1080 at 25.000 because the frame size belongs to neither standard.
    const Case cases[] = {
        {u"720", u"480", u"29.970", u"NTSC"}, {u"720", u"576", u"25.000", u"PAL"},
        {u"704", u"486", u"29.970", u"NTSC"}, {u"352", u"288", u"25.000", u"PAL"},
        {u"352", u"240", u"29.970", u"NTSC"}, {u"720", u"480", u"30.000", u""},
        {u"1920", u"1080", u"25.000", u""},
    };
    // Each row gets a new parser, so no value of one row reaches the next. In the failure text, &c
    // - cases is the index of the row, counted from 0.
    for (const Case& c : cases) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(Video);
        parser.Fill_Field_By_Name(Video, 0, "Width", c.Width);
        parser.Fill_Field_By_Name(Video, 0, "Height", c.Height);
        parser.Fill_Field_By_Name(Video, 0, "FrameRate", c.Rate);
        parser.Complete_Video_Stream(0);
        EXPECT_EQ(parser.Query_Field_By_Name(Video, 0, "Standard"), std::u16string(c.Standard))
            << "case " << &c - cases;
    }
}

TEST_F(Completion, VideoNeverOverwritesWhatTheParserSet) {
    Add(General, {{"Duration", u"5000"}});
    // These values contradict what could be derived from the others: 720 x 576 is a PAL size
    // beside NTSC, 1000 ms at 29.970 would be 30 frames and not 7, and General has another
    // duration. A rule that overwrote a filled field would therefore show.
    Add(Video, {{"Width", u"720"},
                {"Height", u"576"},
                {"FrameRate", u"29.970"},
                {"FrameRate_Original", u"25.000"},
                {"Standard", u"NTSC"},
                {"FrameCount", u"7"},
                {"Duration", u"1000"}});
    Parser.Complete_Video_Stream(0);
    EXPECT_EQ(Get(Video, 0, "Standard"), u"NTSC");
    EXPECT_EQ(Get(Video, 0, "FrameRate"), u"29.970");
    EXPECT_EQ(Get(Video, 0, "FrameRate_Original"), u"25.000");
    EXPECT_EQ(Get(Video, 0, "FrameCount"), u"7");
    EXPECT_EQ(Get(Video, 0, "Duration"), u"1000");
}

TEST_F(Completion, VideoPixelAspectRatio) {
    struct Case {
        const char16_t *Width, *Height, *Display, *Pixel;
    };
    // The pixel ratio is display ratio x height / width: 1.778 x 480 / 720 = 1.185. For 625/50 the
    // rounded text 1.333 would give only 1.066; the expected 1.067 is what the exact 4/3 gives.
    // Without a display ratio, square pixels are assumed and the result is 1.000.
    const Case cases[] = {
        {u"720", u"480", u"1.778", u"1.185"},
        {u"720", u"480", u"1.333", u"0.889"}, // 525/60 DV
        {u"720", u"576", u"1.333", u"1.067"}, // 625/50 DV
        {u"1920", u"1080", u"", u"1.000"},
    };
    for (const Case& c : cases) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(Video);
        parser.Fill_Field_By_Name(Video, 0, "Width", c.Width);
        parser.Fill_Field_By_Name(Video, 0, "Height", c.Height);
        // Without the fill-time derivation of the pixel ratio.
        Store_Raw(parser, Video, 0, u"DisplayAspectRatio", c.Display);
        parser.Complete_Video_Stream(0);
        EXPECT_EQ(parser.Query_Field_By_Name(Video, 0, "PixelAspectRatio"), std::u16string(c.Pixel))
            << "case " << &c - cases;
    }
}

TEST_F(Completion, VideoFrameCountDurationAndRateFromOneAnother) {
    Add(General, {{"Format", u"MPEG-4"}, {"Duration", u"2000"}});
    // Each of the three streams lacks one of the linked values. The first gets 10.010 s x 29.970 =
    // 300 frames, the second 25 x 2 s = 50 frames from the duration of General, and the third 250
    // frames / 10 s = 25.000 frames per second.
    Add(Video, {{"Format", u"AVC"}, {"Duration", u"10010"}, {"FrameRate", u"29.970"}});
    Add(Video, {{"Format", u"AVC"}, {"FrameRate", u"25.000"}});
    Add(Video, {{"FrameCount", u"250"}, {"Duration", u"10000"}});
    Parser.Complete_Video_Stream(0);
    Parser.Complete_Video_Stream(1);
    Parser.Complete_Video_Stream(2);
    EXPECT_EQ(Get(Video, 0, "FrameCount"), u"300");
    // No note here: the count came from the stream's own duration. Only a value borrowed from
    // General is marked with its source.
    EXPECT_EQ(Get(Video, 0, "FrameCount_Source"), u"");
    // No duration of its own: the General one, noted, and the note carried to the derived duration.
    EXPECT_EQ(Get(Video, 1, "FrameCount"), u"50");
    EXPECT_EQ(Get(Video, 1, "FrameCount_Source"), u"General_Duration");
    EXPECT_EQ(Get(Video, 1, "Duration"), u"2000");
    EXPECT_EQ(Get(Video, 1, "Duration_Source"), u"General_Duration");
    EXPECT_EQ(Get(Video, 2, "FrameRate"), u"25.000");
}

TEST_F(Completion, VideoFromTheGeneralDurationOfARawFileHasNoSourceNote) {
    // General and the video have the same format, so the file is the bare stream and the file's
    // duration is the stream's own. In the test above the formats differ, MPEG-4 around AVC, and
    // the borrowed duration is noted.
    Add(General, {{"Format", u"AVC"}, {"Duration", u"2000"}});
    Add(Video, {{"Format", u"AVC"}, {"FrameRate", u"25.000"}});
    Parser.Complete_Video_Stream(0);
    EXPECT_EQ(Get(Video, 0, "FrameCount"), u"50");
    EXPECT_EQ(Get(Video, 0, "FrameCount_Source"), u"");
}

TEST_F(Completion, VideoLoneStreamFrameCountNeedsNoAudio) {
    Add(General);
    Add(Video);
    Add(Audio);
    Parser.Frame_Count = 40;
    Parser.Frame_Count_Counts_Frames = true;
    Parser.Source_Size = 1000;
    // The offset equals the source size while the cursor is 0, so the whole input counts as read
    // and the counter is complete.
    Parser.Source_Offset = 1000;
    Parser.Buffer_Cursor = 0;
    Parser.Complete_Video_Stream(0);
    EXPECT_EQ(Get(Video, 0, "FrameCount"), u"");
    // Removing the audio stream is the only change between the two calls, so it alone is what kept
    // the 40 frames from being taken.
    Parser.Remove_Stream(Audio, 0);
    Parser.Complete_Video_Stream(0);
    EXPECT_EQ(Get(Video, 0, "FrameCount"), u"40");
}

// A container whose counter counts tags or packets says nothing of the frames; an elementary-stream parser's
// counter does.
TEST_F(Completion, LoneStreamFrameCountOnlyFromACounterOfFrames) {
    struct Case {
        StreamKind Kind;
        bool Counts_Frames;
        std::uint32_t Value_Origin;
        const char16_t* Expected;
    };
    // Either sign is enough: the parser declares that its counter counts frames, or its value
    // origin is 1. With neither, the count of 40 is ignored. The rule is the same for video and
    // audio.
    for (const Case c : {Case{Video, false, 0, u""}, Case{Video, false, 1, u"40"}, Case{Video, true, 0, u"40"},
                         Case{Audio, false, 0, u""}, Case{Audio, false, 1, u"40"}, Case{Audio, true, 0, u"40"}}) {
        // Packs the case into one number for the failure text: the kind in the hundreds, the
        // counter flag in the tens and the value origin in the units.
        SCOPED_TRACE(static_cast<int>(c.Kind) * 100 + c.Counts_Frames * 10 + static_cast<int>(c.Value_Origin));
        // The parser of the fixture is used again for each case. Without this the second video
        // case would have two video streams, and neither would be the lone one that the rule asks
        // for.
        Parser.Clear_All_Streams();
        Add(General);
        Add(c.Kind);
        Parser.Frame_Count = 40;
        Parser.Frame_Count_Counts_Frames = c.Counts_Frames;
        Parser.Value_Origin = c.Value_Origin;
        Parser.Source_Size = 1000;
        Parser.Source_Offset = 1000;
        Parser.Buffer_Cursor = 0;
        if (c.Kind == Video)
            Parser.Complete_Video_Stream(0);
        else
            Parser.Complete_Audio_Stream(0);
        EXPECT_EQ(Get(c.Kind, 0, "FrameCount"), c.Expected);
    }
}

TEST_F(Completion, VideoTextsOfFormatAndColour) {
    Add(Video, {{"Format", u"DPX"}, {"ColorSpace", u"RGB"}, {"ChromaSubsampling", u"4:4:4"}});
    Add(Video, {{"ChromaSubsampling", u"4:2:0"},
                {"ChromaSubsampling_Position", u"Type 2"},
                {"MasteringDisplay_Luminance", u"min: 0.0050 cd/m2, max: 1000 cd/m2"}});
    Parser.Complete_Video_Stream(0);
    Parser.Complete_Video_Stream(1);
    // DPX holds whole pictures, so the scan type is progressive. The next check shows that a
    // subsampling of 4:4:4 is removed beside RGB, which has no chroma planes to subsample.
    EXPECT_EQ(Get(Video, 0, "ScanType"), u"Progressive");
    EXPECT_EQ(Get(Video, 0, "ChromaSubsampling"), u"");
    EXPECT_EQ(Get(Video, 1, "ChromaSubsampling/String"), u"4:2:0 (Type 2)");
    // The two numbers are cut out of the combined text without their unit and with their digits as
    // written: 0.0050 keeps its last zero.
    EXPECT_EQ(Get(Video, 1, "MasteringDisplay_Luminance_Min"), u"0.0050");
    EXPECT_EQ(Get(Video, 1, "MasteringDisplay_Luminance_Max"), u"1000");
}

TEST_F(Completion, VideoDnxhdAndDnxhrNames) {
    struct Case {
        const char16_t *Height, *Rate, *BitRate, *BitDepth, *Profile, *Name;
    };
    // In the HD profile the name carries the bit rate in millions, with an x added at 10 bits:
    // 145000000 at 8 bits gives 145, 220000000 at 10 bits gives 220x. A depth of 12 bits or a rate
    // of 500000000 matches nothing, and no nearest name is taken instead. The RI profile is named
    // from the part after the @ and needs no bit rate.
    const Case cases[] = {
        {u"1080", u"29.970", u"145000000", u"8", u"HD", u"DNxHD 145"},
        {u"1080", u"29.970", u"220000000", u"10", u"HD", u"DNxHD 220x"},
        {u"1080", u"29.970", u"220000000", u"12", u"HD", u""},
        {u"720", u"59.940", u"100000000", u"8", u"HD", u"DNxHD 100"},
        {u"1080", u"29.970", u"500000000", u"8", u"HD", u""},
        {u"2160", u"25.000", u"", u"10", u"RI@HQX", u"DNxHR HQX"},
    };
    for (const Case& c : cases) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(Video);
        const std::pair<const char*, const char16_t*> given[] = {
            {"Format", u"VC-3"},    {"Height", c.Height},     {"FrameRate", c.Rate},
            {"BitRate", c.BitRate}, {"BitDepth", c.BitDepth}, {"Format_Profile", c.Profile}};
        for (const auto& [name, value] : given)
            parser.Fill_Field_By_Name(Video, 0, name, value);
        parser.Complete_Video_Stream(0);
        EXPECT_EQ(parser.Query_Field_By_Name(Video, 0, "Format_Commercial_IfAny"), std::u16string(c.Name))
            << "case " << &c - cases;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Audio

TEST_F(Completion, AudioDerivedCountsAndRates) {
    Add(General);
    // Encoded size and rate are the same as the plain ones and say nothing more, so both are
    // cleared. The channel count comes from the codec ID alone.
    Add(Audio, {{"StreamSize", u"100"},
                {"StreamSize_Encoded", u"100"},
                {"BitRate", u"8"},
                {"BitRate_Encoded", u"8"},
                {"CodecID", u"samr"}});
    // 48000 / 29.970 = 1601.6 samples per frame: the result keeps its fraction and is not rounded
    // to a whole number.
    Add(Audio, {{"SamplingRate", u"48000"}, {"FrameRate", u"29.970"}});
    // Of several sampling rates the first is used: 48000 / 59.940 = 800.8, where 24000 would give
    // 400.4.
    Add(Audio, {{"SamplingRate", u"48000 / 24000"}, {"FrameRate", u"59.940"}});
    // A frame rate equal to the sampling rate would mean frames of one sample. The rate is
    // removed, and no samples per frame are derived from it.
    Add(Audio, {{"SamplingRate", u"48000"}, {"FrameRate", u"48000"}});
    // Without compression the sampling rate follows from the others: 1536000 / (16 bits x 2
    // channels) = 48000.
    Add(Audio, {{"BitDepth", u"16"}, {"Channel(s)", u"2"}, {"BitRate", u"1536000"}});
    // A constant rate gives an exact size: 128000 x 1 s / 8 = 16000 bytes.
    Add(Audio, {{"BitRate_Mode", u"CBR"}, {"Duration", u"1000"}, {"BitRate", u"128000"}});
    Add(Audio, {{"Format", u"USAC"}, {"Format_Profile", u"Extended HE AAC@L4"}});
    // Two derived counts: 48000 / 30 = 1600 samples in a frame, and 48000 x 2 s = 96000 samples in
    // the stream.
    Add(Audio, {{"SamplingRate", u"48000"}, {"FrameRate", u"30.000"}, {"Duration", u"2000"}});
    for (std::uint64_t p = 0; p < Parser.Count_Streams(Audio); ++p)
        Parser.Complete_Audio_Stream(p);
    EXPECT_EQ(Get(Audio, 0, "StreamSize_Encoded"), u"");
    EXPECT_EQ(Get(Audio, 0, "BitRate_Encoded"), u"");
    EXPECT_EQ(Get(Audio, 0, "Channel(s)"), u"1"); // AMR is mono
    EXPECT_EQ(Get(Audio, 1, "SamplesPerFrame"), u"1601.6");
    EXPECT_EQ(Get(Audio, 2, "SamplesPerFrame"), u"800.8");
    EXPECT_EQ(Get(Audio, 3, "FrameRate"), u"");
    EXPECT_EQ(Get(Audio, 3, "SamplesPerFrame"), u"");
    EXPECT_EQ(Get(Audio, 4, "SamplingRate"), u"48000");
    EXPECT_EQ(Get(Audio, 5, "StreamSize"), u"16000");
    EXPECT_EQ(Get(Audio, 6, "Format_Commercial_IfAny"), u"xHE-AAC");
    EXPECT_EQ(Get(Audio, 7, "SamplesPerFrame"), u"1600");
    EXPECT_EQ(Get(Audio, 7, "SamplingCount"), u"96000");
}

TEST_F(Completion, AudioBitRateModeAndItsText) {
    orbicle::Global_Config::Instance().Set_Legacy(true); // the codec field is kept for legacy outputs only
    Add(General);
    Add(Audio, {{"Codec", u"A_VORBIS"}});
    Add(Audio, {{"BitRate", u"192000"}});
    // Stored raw so that the maximum is still in the table when the completion compares it with
    // the bit rate.
    Store_Raw(Parser, Audio, 1, u"BitRate_Maximum", u"192000");
    Parser.Complete_Streams();
    EXPECT_EQ(Get(Audio, 0, "BitRate_Mode"), u"VBR"); // from the codec table
    EXPECT_EQ(Get(Audio, 1, "BitRate_Mode"), u"CBR"); // the maximum is the bit rate
    EXPECT_EQ(Get(Audio, 1, "BitRate_Maximum"), u"");
    EXPECT_EQ(Get(Audio, 1, "BitRate_Mode/String"), u"Constant");
    // One variable stream makes the overall mode variable, although the other stream is constant.
    EXPECT_EQ(Get(General, 0, "OverallBitRate_Mode"), u"VBR");
}

TEST_F(Completion, AudioSampleCountAndDurationFromTheGeneralDuration) {
    Add(General, {{"Format", u"MPEG-4"}, {"Duration", u"2000"}});
    // The stream has no duration, so General's is used: 48000 x 2 s = 96000 samples. The duration
    // is then derived from that count, which is why the source note appears on both fields. The
    // note is due because MPEG-4 and AAC differ: the file is not the bare stream.
    Add(Audio, {{"Format", u"AAC"}, {"SamplingRate", u"48000"}});
    Parser.Complete_Audio_Stream(0);
    EXPECT_EQ(Get(Audio, 0, "SamplingCount"), u"96000");
    EXPECT_EQ(Get(Audio, 0, "SamplingCount_Source"), u"General_Duration");
    EXPECT_EQ(Get(Audio, 0, "Duration"), u"2000");
    EXPECT_EQ(Get(Audio, 0, "Duration_Source"), u"General_Duration");
}

TEST_F(Completion, AudioChannelsOfSubstreams) {
    // The layouts are joined in the order in which a channel first appears: L R C from the first
    // substream, then Ls Rs from the second, whose L and R are already listed. That makes 5
    // channels in place of the given 3. The positions text described the old set and is removed.
    Add(Audio, {{"NumberOfSubstreams", u"2"},
                {"Substream0 ChannelLayout", u"L R C"},
                {"Substream1 ChannelLayout", u"L R Ls Rs"},
                {"ChannelPositions", u"Front: L C R"},
                {"Channel(s)", u"3"}});
    // There is no layout to join here, so the channel count of the only substream is taken as it
    // is.
    Add(Audio, {{"NumberOfSubstreams", u"1"}, {"Substream0 Channel(s)", u"6"}});
    // A count read from a file cannot make the step look for more substreams than the stream has fields.
    Add(Audio, {{"NumberOfSubstreams", u"4000000000"}});
    for (std::uint64_t p = 0; p < 3; ++p)
        Parser.Complete_Audio_Stream(p);
    EXPECT_EQ(Get(Audio, 0, "ChannelLayout"), u"L R C Ls Rs");
    EXPECT_EQ(Get(Audio, 0, "Channel(s)"), u"5");
    EXPECT_EQ(Get(Audio, 0, "ChannelPositions"), u"");
    EXPECT_EQ(Get(Audio, 1, "Channel(s)"), u"6");
    EXPECT_EQ(Get(Audio, 2, "ChannelLayout"), u"");
}

TEST_F(Completion, AudioFoldsDolbyEd2StreamsAndKeepsTheMenuInStep) {
    Add(General, {{"Format", u"MPEG-TS"}});
    Add(Video);
    Add(Audio, {{"Format", u"Dolby ED2"},
                {"ID", u"100"},
                {"ID/String", u"100 (0x64)"},
                {"StreamOrder", u"0-0"},
                {"BitRate", u"1000"},
                {"StreamSize", u"100"}});
    Add(Audio, {{"Format", u"Dolby ED2"},
                {"ID", u"101"},
                {"ID/String", u"101 (0x65)"},
                {"StreamOrder", u"0-1"},
                {"BitRate", u"2000"},
                {"StreamSize", u"200"}});
    Add(Audio, {{"Format", u"Dolby ED2"},
                {"ID", u"102"},
                {"ID/String", u"102 (0x66)"},
                {"StreamOrder", u"0-2"},
                {"BitRate", u"3000"},
                {"StreamSize", u"300"}});
    // A presentation of its own keeps this stream apart, although its format is the same as that
    // of the three before it.
    Add(Audio, {{"Format", u"Dolby ED2"}, {"ID", u"103"}, {"Presentation0", u"x"}});
    // The three lists run in parallel, one item for each stream: its kind (1 for video, 2 for
    // audio), its position within the kind and its label. When audio 1 and 2 are folded away,
    // items c and d must leave all three lists, and audio 3, now the second audio stream, must be
    // renumbered to 1. Otherwise the menu would point at streams that no longer exist.
    Add(Menu, {{"List_StreamKind", u"1 / 2 / 2 / 2 / 2"},
               {"List_StreamPos", u"0 / 0 / 1 / 2 / 3"},
               {"List", u"a / b / c / d / e"}});
    // One call for the first stream folds all that follow and fit, so the count drops from 4 to 2
    // at once.
    Parser.Complete_Audio_Stream(0);
    ASSERT_EQ(Parser.Count_Streams(Audio), 2u);
    EXPECT_EQ(Get(Audio, 0, "ID"), u"100 / 101 / 102");
    EXPECT_EQ(Get(Audio, 0, "ID/String"), u"100 (0x64) / 101 (0x65) / 102 (0x66)");
    // The part the orders share, "0-", is written only for the first; the folded ones add just
    // their last number.
    EXPECT_EQ(Get(Audio, 0, "StreamOrder"), u"0-0 / 1 / 2");
    // Rates and sizes are added up over the folded streams: 1000 + 2000 + 3000 here, 100 + 200 +
    // 300 for the size below.
    EXPECT_EQ(Get(Audio, 0, "BitRate"), u"6000");
    EXPECT_EQ(Get(Audio, 0, "StreamSize"), u"600");
    EXPECT_EQ(Get(Audio, 1, "ID"), u"103");
    EXPECT_EQ(Get(Menu, 0, "List_StreamKind"), u"1 / 2 / 2");
    EXPECT_EQ(Get(Menu, 0, "List_StreamPos"), u"0 / 0 / 1");
    EXPECT_EQ(Get(Menu, 0, "List"), u"a / b / e");
    // The stream count kept in General has to follow the removal as well.
    EXPECT_EQ(Get(General, 0, "AudioCount"), u"2");

    // Nothing left to fold: the totals are written again as the same numbers.
    Parser.Complete_Audio_Stream(0);
    EXPECT_EQ(Get(Audio, 0, "BitRate"), u"6000");
    EXPECT_EQ(Parser.Count_Streams(Audio), 2u);
}

TEST_F(Completion, AudioFoldsEightDolbyEStreamsInOneGo) {
    Add(General);
    Add(Audio, {{"Format", u"Dolby ED2"}, {"ID", u"(100)"}, {"ID/String", u"(100)"}});
    // The IDs run from x-1 to x-8. The folded ID keeps only the part before the hyphen, and that
    // one x stands for all eight.
    for (int i = 1; i <= 8; ++i) {
        const std::u16string id = u"x-" + vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(i));
        Add(Audio, {{"Format", u"Dolby E"}, {"BitRate", u"10"}});
        Set(Audio, Parser.Count_Streams(Audio) - 1, "ID", id.c_str());
    }
    Add(Audio, {{"Format", u"AAC"}});
    // Audio 0 takes the others in, 1 to 8 are folded and 9 is the AAC stream. The item for
    // position 1 goes, and 9 becomes 1 after eight removals.
    Add(Menu, {{"List_StreamKind", u"2 / 2 / 2"}, {"List_StreamPos", u"0 / 1 / 9"}});
    Parser.Complete_Audio_Stream(0);
    ASSERT_EQ(Parser.Count_Streams(Audio), 2u);
    EXPECT_EQ(Get(Audio, 0, "ID"), u"(100 / x)"); // an ID in brackets takes the folded one inside
    // 8 x 10: the first stream has no rate of its own to add.
    EXPECT_EQ(Get(Audio, 0, "BitRate"), u"80");
    EXPECT_EQ(Get(Audio, 1, "Format"), u"AAC");
    EXPECT_EQ(Get(Menu, 0, "List_StreamKind"), u"2 / 2");
    EXPECT_EQ(Get(Menu, 0, "List_StreamPos"), u"0 / 1");
}

// ---------------------------------------------------------------------------------------------------------------
// Time-code companions of audio programme points

TEST_F(Completion, TimeCodeCompanionsOfProgrammePoints) {
    Add(Audio);
    // Shortens the calls below. The checks show what the arguments do: kind 1 is a start and
    // counts forward from the frame before, kind 2 is an end and counts back from the frame after,
    // drop selects drop-frame counting, and a rate or sampling of 0 means unknown.
    const auto fill = [&](const char* name, const char* text, float rate, std::uint8_t drop, std::uint8_t kind,
                          std::uint32_t sampling) {
        const std::string value = text;
        Parser.Fill_TimeCode_Companions(name,
                                        vosk::Smpte_Timecode::Construct_From_Text(value.data(), value.size(), 0, 0),
                                        rate, drop, kind, sampling);
    };
    // Between two frames at 25 fps: the start point is the frame before plus samples, the end the frame after.
    fill("Programme0 Start", "00:00:01.020000000", 25, 0, 1, 48000);
    EXPECT_EQ(Get(Audio, 0, "Programme0 Start"), u"00:00:01.020000000");
    EXPECT_EQ(Get(Audio, 0, "Programme0 Start/TimeCode"), u"00:00:01:00");
    // 1.020 s at 25 fps is 25.5 frames: frame 25 is 00:00:01:00, and the 20 ms left over are 960
    // samples at 48000, or the .50 of a frame in the next check.
    EXPECT_EQ(Get(Audio, 0, "Programme0 Start/TimeCodeSamples"), u"00:00:01:00+960samples");
    EXPECT_EQ(Get(Audio, 0, "Programme0 Start/TimeCodeSubFrames"), u"00:00:01:00.50");
    EXPECT_EQ(Get(Audio, 0, "Programme0 Start/String"), u"00:00:01.020000000 (00:00:01:00.50)");
    fill("Programme0 End", "00:00:01.020000000", 25, 0, 2, 48000);
    // The same moment as an end: the frame after it starts at 1.040 s, so 20 ms, again 960
    // samples, are taken off 00:00:01:01.
    EXPECT_EQ(Get(Audio, 0, "Programme0 End/TimeCodeSamples"), u"00:00:01:01-960samples");

    // On a frame: no samples, no fraction.
    fill("Programme0 End", "00:00:01.040000000", 25, 0, 2, 48000);
    // 1.040 s x 25 = 26 frames exactly. The fill replaces what the earlier fill of the same point
    // had left.
    EXPECT_EQ(Get(Audio, 0, "Programme0 End/TimeCodeSamples"), u"00:00:01:01");
    EXPECT_EQ(Get(Audio, 0, "Programme0 End/String"), u"00:00:01.040000000 (00:00:01:01)");
    fill("Programme0 Start", "00:00:01.002800000", 25, 0, 1, 0);
    // 2.8 ms after the frame are 0.0028 x 25 = 0.07 of a frame; the fraction keeps its leading
    // zero.
    EXPECT_EQ(Get(Audio, 0, "Programme0 Start/TimeCodeSubFrames"), u"00:00:01:00.07");
    // The first fill of this point left "+960samples" here. The new fill has to clear that text,
    // not just skip it, or it would describe the old time.
    EXPECT_EQ(Get(Audio, 0, "Programme0 Start/TimeCodeSamples"), u""); // no sampling rate

    // 29.97 drop-frame: the converted texts count in drop frames.
    fill("Dolby_Atmos_Metadata FirstFrameOfAction", "00:00:10.010000000", 29.97f, 1, 2, 48000);
    // 10.010 s x 29.970 make 300 frames, which is 10 s at 30 numbers a second. The semicolon marks
    // drop-frame counting.
    EXPECT_EQ(Get(Audio, 0, "Dolby_Atmos_Metadata FirstFrameOfAction/TimeCode"), u"00:00:10;00");
    EXPECT_EQ(Get(Audio, 0, "Dolby_Atmos_Metadata FirstFrameOfAction/String"), u"00:00:10.010000000 (00:00:10;00)");

    // A field named as a time code gets the video time code alone.
    fill("TimeCode", "00:00:01.020000000", 25, 0, 1, 48000);
    EXPECT_EQ(Get(Audio, 0, "TimeCode"), u"00:00:01:00+960samples");
    EXPECT_EQ(Get(Audio, 0, "TimeCode/String"), u"");

    // No frame rate: the plain forms only. No valid time code: nothing.
    fill("Programme1 Start", "00:00:02.500000000", 0, 0, 1, 48000);
    EXPECT_EQ(Get(Audio, 0, "Programme1 Start/String"), u"00:00:02.500000000");
    EXPECT_EQ(Get(Audio, 0, "Programme1 Start/TimeCode"), u"");
    fill("Programme2 Start", "not a time", 25, 0, 1, 48000);
    EXPECT_EQ(Get(Audio, 0, "Programme2 Start"), u"");
}

TEST_F(Completion, AudioCompletesDolbyAtmosPointsOfTheFirstStream) {
    // The companions need a video frame rate, and here the associated video gives it: 1.040 s x 25
    // = 26 frames, one second and one frame. The completion finds the point by itself; the test
    // makes no direct call for it.
    Add(Audio, {{"SamplingRate", u"48000"},
                {"Dolby_Atmos_Metadata AssociatedVideo_FrameRate", u"25"},
                {"Programme0 End", u"00:00:01.040000000"}});
    Parser.Complete_Audio_Stream(0);
    EXPECT_EQ(Get(Audio, 0, "Programme0 End/TimeCode"), u"00:00:01:01");
}

// ---------------------------------------------------------------------------------------------------------------
// General totals

TEST_F(Completion, GeneralDurationOverheadAndOverallBitRate) {
    Parser.Source_Size = 1000000;
    Add(General, {{"FileSize", u"1000000"}});
    Add(Video, {{"Duration", u"10000"}, {"StreamSize", u"800000"}, {"BitRate_Mode", u"CBR"}});
    Add(Audio, {{"Duration", u"10040"}, {"StreamSize", u"150000"}, {"BitRate_Mode", u"CBR"}});
    Parser.Complete_General_Overall();
    // The longest stream decides the duration of the file, not the first one or the video.
    EXPECT_EQ(Get(General, 0, "Duration"), u"10040");
    // What the streams do not account for is the container's share: 1000000 - 800000 - 150000 =
    // 50000.
    EXPECT_EQ(Get(General, 0, "StreamSize"), u"50000");
    // 1000000 x 8 / 10.040 s = 796812.7, rounded to the nearest whole number.
    EXPECT_EQ(Get(General, 0, "OverallBitRate"), u"796813");
    EXPECT_EQ(Get(General, 0, "OverallBitRate_Mode"), u"CBR");
}

TEST_F(Completion, GeneralOverheadBelowFourBytesIsNotStated) {
    Parser.Source_Size = 1000000;
    Add(General);
    // Leaves 1000000 - 999997 = 3 bytes, one below the smallest overhead that is stated.
    Add(Video, {{"StreamSize", u"999997"}});
    Parser.Complete_General_Overall();
    EXPECT_EQ(Get(General, 0, "StreamSize"), u"");
}

TEST_F(Completion, GeneralOverallBitRateOfARawAudioFile) {
    // General and the audio share a format, so the file is the bare stream and its rate is the
    // overall one. The duration follows: 500000 x 8 / 128000 = 31.25 s.
    Add(General, {{"Format", u"MPEG Audio"}, {"FileSize", u"500000"}});
    Add(Audio, {{"Format", u"MPEG Audio"}, {"BitRate", u"128000"}});
    Parser.Complete_General_Overall();
    EXPECT_EQ(Get(General, 0, "OverallBitRate"), u"128000");
    EXPECT_EQ(Get(General, 0, "Duration"), u"31250"); // from the size and the rate
}

TEST_F(Completion, GeneralOverallBitRateFromSizeAndDuration) {
    // The audio gives no rate to take over, so the file's own numbers are used: 500000 x 8 / 2 s =
    // 2000000.
    Add(General, {{"Duration", u"2000"}, {"FileSize", u"500000"}});
    Add(Audio, {{"Format", u"PCM"}});
    Parser.Complete_General_Overall();
    EXPECT_EQ(Get(General, 0, "OverallBitRate"), u"2000000");
}

// A lone video stream's frames give the exact duration when they make the stream's duration; an edit list's delay
// (80 ms before 50 frames at 25 fps) is part of the file's duration.
TEST_F(Completion, GeneralOverallBitRateFromTheFramesOfALoneVideo) {
    const struct {
        const char16_t *Duration, *Count, *Rate, *Size, *Expected;
    } cases[] = {
        {u"3337", u"100", u"29.970", u"1000000", u"2397600"},
        {u"2080", u"50", u"25.000", u"102475", u"394135"},
    };
    // First row: 100 frames / 29.970 = 3.33667 s, which rounds to the given 3337 ms, so the exact
    // time is used: 8000000 / 3.33667 = 2397600, where 3.337 s would give 2397363. Second row: 50
    // frames make 2000 ms and not 2080, so the duration stands: 102475 x 8 / 2.080 = 394135.
    for (const auto& c : cases) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(General);
        parser.Fill_Field_By_Name(General, 0, "Duration", c.Duration);
        parser.Fill_Field_By_Name(General, 0, "FileSize", c.Size);
        parser.Create_Stream(Video);
        parser.Fill_Field_By_Name(Video, 0, "Duration", c.Duration);
        parser.Fill_Field_By_Name(Video, 0, "FrameCount", c.Count);
        parser.Fill_Field_By_Name(Video, 0, "FrameRate", c.Rate);
        parser.Complete_General_Overall();
        EXPECT_EQ(parser.Query_Field_By_Name(General, 0, "OverallBitRate"), std::u16string(c.Expected)) << &c - cases;
    }
}

// A rate a header declares stays beside the file's only where the two differ; without a duration it is the overall
// rate, which gives the duration.
TEST_F(Completion, GeneralNominalOverallBitRateOnlyWhereItDiffers) {
    // With no duration, no rate can be calculated, so the nominal one moves to the overall rate
    // and its own field is emptied. It then gives the duration: 500000 x 8 / 2000000 = 2 s.
    Add(General, {{"FileSize", u"500000"}, {"OverallBitRate_Nominal", u"2000000"}});
    Parser.Complete_General_Overall();
    EXPECT_EQ(Get(General, 0, "OverallBitRate"), u"2000000");
    EXPECT_EQ(Get(General, 0, "OverallBitRate_Nominal"), u"");
    EXPECT_EQ(Get(General, 0, "Duration"), u"2000");
    // Now the duration is known and the overall rate comes out as 2000000 in both turns. The equal
    // nominal rate is removed, and 1500000 stays because it says something else.
    for (const char16_t* nominal : {u"2000000", u"1500000"}) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(General);
        for (const auto& [name, value] : {std::pair{"Duration", u"2000"}, std::pair{"FileSize", u"500000"},
                                          std::pair{"OverallBitRate_Nominal", nominal}})
            parser.Fill_Field_By_Name(General, 0, name, value);
        parser.Complete_General_Overall();
        EXPECT_EQ(parser.Query_Field_By_Name(General, 0, "OverallBitRate"), u"2000000");
        EXPECT_EQ(parser.Query_Field_By_Name(General, 0, "OverallBitRate_Nominal"),
                  std::u16string(nominal) == u"2000000" ? u"" : std::u16string(nominal));
    }
}

TEST_F(Completion, GeneralVideoBitRateEstimate) {
    struct Case {
        const char16_t* Format;
        const char16_t* Audio_Rate;
        const char16_t* Expected;
    };
    // The video has no rate of its own. It is estimated as what is left of the overall rate after
    // the share of the container and the audio, with factors that depend on the format.
    const Case cases[] = {
        // ((10000000 x 0.98) - 192000 / 0.96) x 0.97
        {u"MPEG-TS", u"192000", u"9312000"},
        // ((10000000 x 0.98 - 5000) - (192000 / 0.98 + 2000)) x 0.98 - 2000
        {u"AVI", u"192000", u"9403140"},
        // An audio rate that is a word stops the estimate.
        {u"MPEG-TS", u"Variable", u""},
    };
    for (const Case& c : cases) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(General);
        parser.Fill_Field_By_Name(General, 0, "Format", c.Format);
        parser.Fill_Field_By_Name(General, 0, "OverallBitRate", u"10000000");
        parser.Fill_Field_By_Name(General, 0, "Duration", u"60000");
        parser.Create_Stream(Video);
        parser.Create_Stream(Audio);
        parser.Fill_Field_By_Name(Audio, 0, "BitRate", c.Audio_Rate);
        parser.Complete_General_Overall();
        EXPECT_EQ(parser.Query_Field_By_Name(Video, 0, "BitRate"), std::u16string(c.Expected)) << "case " << &c - cases;
    }

    // The size that follows from the estimate, unless it is more than the file holds (an overall rate a
    // container's metadata declared).
    for (const auto& [file_size, expected] : {std::pair<std::uint64_t, const char16_t*>{100000000, u"69840000"},
                                              std::pair<std::uint64_t, const char16_t*>{10000000, u""}}) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        // The source size is the limit: 9312000 x 60 s / 8 = 69840000 bytes fit in 100000000 but
        // not in 10000000. The estimated bit rate stays in both cases; only the size is left out.
        parser.Source_Size = file_size;
        parser.Create_Stream(General);
        parser.Fill_Field_By_Name(General, 0, "Format", u"MPEG-TS");
        parser.Fill_Field_By_Name(General, 0, "OverallBitRate", u"10000000");
        parser.Fill_Field_By_Name(General, 0, "Duration", u"60000");
        parser.Create_Stream(Video);
        parser.Fill_Field_By_Name(Video, 0, "Duration", u"60000");
        parser.Create_Stream(Audio);
        parser.Fill_Field_By_Name(Audio, 0, "BitRate", u"192000");
        parser.Complete_General_Overall();
        EXPECT_EQ(parser.Query_Field_By_Name(Video, 0, "BitRate"), u"9312000");
        EXPECT_EQ(parser.Query_Field_By_Name(Video, 0, "StreamSize"), std::u16string(expected)) << file_size;
    }
}

TEST_F(Completion, GeneralFrameRateAndCountFromTheVideoUnlessTruncated) {
    Add(General);
    Add(Video, {{"FrameRate", u"25.000"}, {"FrameCount", u"250"}});
    Parser.Complete_General_Overall();
    EXPECT_EQ(Get(General, 0, "FrameRate"), u"25.000");
    EXPECT_EQ(Get(General, 0, "FrameCount"), u"250");

    Completion_Parser cut;
    orbicle::Analysis_Config config;
    cut.Attach_Analysis(&config, nullptr);
    cut.Source_Size = 1000;
    cut.Create_Stream(General);
    cut.Create_Stream(Video);
    cut.Fill_Field_By_Name(Video, 0, "FrameCount", u"250");
    // Reports 4000 bytes for a source of 1000. The 250 frames of the video may then be more than
    // the cut file holds, so General does not take them over.
    cut.Report_Truncated_File(4000);
    // Asserted first, because an empty count below proves something only if the file was really
    // marked as truncated.
    ASSERT_EQ(cut.Query_Field_By_Name(General, 0, "IsTruncated"), u"Yes");
    cut.Complete_General_Overall();
    EXPECT_EQ(cut.Query_Field_By_Name(General, 0, "FrameCount"), u"");
}

TEST_F(Completion, TitlesAndGenres) {
    struct Case {
        Fields Given;
        // Says which streams exist beside General. Inside this struct the two names hide the
        // constants for the stream kinds.
        bool Video, Audio;
        Fields Expected;
    };
    // A title names the movie if there is video, and the track if there is only audio. A
    // collection turns it into a track even beside video, but only if an audio stream exists;
    // without one neither field is filled. In the other direction, Movie is preferred to Track as
    // the source of Title. A genre number is replaced by its name, 17 by Rock; 255 has no name and
    // becomes Genre_255, and 1234 stays as given.
    const Case cases[] = {
        {{{"Title", u"T"}}, true, true, {{"Movie", u"T"}, {"Track", u""}}},
        {{{"Title", u"T"}}, false, true, {{"Movie", u""}, {"Track", u"T"}}},
        {{{"Title", u"T"}, {"Collection", u"C"}}, true, true, {{"Movie", u""}, {"Track", u"T"}}},
        {{{"Title", u"T"}, {"Collection", u"C"}}, true, false, {{"Movie", u""}, {"Track", u""}}},
        {{{"Movie", u"M"}, {"Track", u"K"}}, true, true, {{"Title", u"M"}}},
        {{{"Track_More", u"K"}}, false, true, {{"Title_More", u"K"}}},
        {{{"Genre", u"17"}}, false, false, {{"Genre", u"Rock"}}},
        {{{"Genre", u"255"}}, false, false, {{"Genre", u"Genre_255"}}},
        {{{"Genre", u"1234"}}, false, false, {{"Genre", u"1234"}}},
        {{{"Genre", u"Jazz"}}, false, false, {{"Genre", u"Jazz"}}},
    };
    for (const Case& c : cases) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(General);
        if (c.Video) parser.Create_Stream(Video);
        if (c.Audio) parser.Create_Stream(Audio);
        for (const auto& [name, value] : c.Given)
            parser.Fill_Field_By_Name(General, 0, name, value);
        parser.Complete_Title_And_Genre();
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(parser.Query_Field_By_Name(General, 0, name), std::u16string(value))
                << "case " << &c - cases << ": " << name;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// General stream: extension check, channel total, names

TEST_F(Completion, GeneralFileExtensionCheck) {
    struct Case {
        const char16_t *File_Name, *Extension, *Format, *Invalid;
    };
    // Invalid is the list of extensions expected for the format, not the one the file has, and it
    // is empty when the extension is accepted. Case does not matter: MP4 is accepted. An empty
    // extension is reported like a wrong one, as the second to last row shows, while a format
    // without a list gives no warning.
    const Case cases[] = {
        {u"clip", u"avi", u"MPEG-4",
         u"braw mov mp4 m4v m4a m4b m4p m4r 3ga 3gpa 3gpp 3gp 3gpp2 3g2 k3g jpm jpx mqv "
         u"ismv isma ismt f4a f4b f4v avif avifs psp"},
        {u"clip", u"MP4", u"MPEG-4", u""},
        // Extensions ffmpeg's muxers give these formats.
        {u"clip", u"mts", u"MPEG-TS", u""},
        {u"clip", u"m2ts", u"MPEG-TS", u""},
        {u"clip", u"dvd", u"MPEG-PS", u""},
        {u"clip", u"afc", u"AIFF", u""},
        {u"clip", u"psp", u"MPEG-4", u""},
        {u"clip", u"vc2", u"Dirac", u""},
        {u"clip", u"mjpeg", u"JPEG", u""},
        {u"clip", u"j2c", u"JPEG 2000", u""},
        {u"clip", u"cavs", u"AVS Video", u""},
        {u"clip", u"ssa", u"ASS", u""},
        {u"clip", u"dv", u"DV", u""},
        {u"clip", u"", u"DV", u"dv dif"},
        {u"clip", u"mp4", u"Not a format", u""},
    };
    for (const Case& c : cases) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(General);
        parser.Fill_Field_By_Name(General, 0, "FileName", c.File_Name);
        parser.Fill_Field_By_Name(General, 0, "FileExtension", c.Extension);
        parser.Fill_Field_By_Name(General, 0, "Format", c.Format, true);
        parser.Complete_General_Stream(0);
        EXPECT_EQ(parser.Query_Field_By_Name(General, 0, "FileExtension_Invalid"), std::u16string(c.Invalid))
            << "case " << &c - cases;
        // The general mark and the list go together: a row that expects a list expects the warning
        // too, and no other row does.
        EXPECT_EQ(parser.Query_Field_By_Name(General, 0, "ConformanceWarnings"),
                  std::u16string(*c.Invalid ? u"Yes" : u""));
    }

    Add(General, {{"FileName", u"clip"}, {"FileExtension", u"avi"}, {"Format", u"DV"}});
    Parser.Complete_General_Stream(0);
    EXPECT_EQ(Get(General, 0, "ConformanceWarnings GeneralCompliance"),
              u"File name extension is not expected for this file format (actual avi, expected dv dif)");
    // The second run must not add the same warning text to the field again.
    const auto once = Snapshot();
    Parser.Complete_General_Stream(0);
    EXPECT_EQ(Snapshot(), once);
}

TEST_F(Completion, CountryOfAFilmWithTheLegacyFields) {
    orbicle::Global_Config::Instance().Set_Legacy(true); // "Movie/Country" is kept for legacy outputs only
    Add(General, {{"Country", u"FR"}});
    Add(Video);
    // The country is copied to the film field because there is a video stream; title and genre are
    // not set and play no part.
    Parser.Complete_Title_And_Genre();
    EXPECT_EQ(Get(General, 0, "Movie/Country"), u"FR");
}

TEST_F(Completion, GeneralAudioChannelTotal) {
    Add(General);
    Add(Audio, {{"Channel(s)", u"2"}});
    Add(Audio, {{"Channel(s)", u"6"}});
    Parser.Complete_General_Stream(0);
    EXPECT_EQ(Get(General, 0, "Audio_Channels_Total"), u"8");

    Completion_Parser parser;
    orbicle::Analysis_Config config;
    parser.Attach_Analysis(&config, nullptr);
    parser.Create_Stream(General);
    parser.Create_Stream(Audio);
    parser.Create_Stream(Audio);
    // The second audio stream has no channel count. A sum over the known ones would be 2 and too
    // low, so no total is given.
    parser.Fill_Field_By_Name(Audio, 0, "Channel(s)", u"2");
    parser.Complete_General_Stream(0);
    EXPECT_EQ(parser.Query_Field_By_Name(General, 0, "Audio_Channels_Total"), u"");
}

TEST_F(Completion, GeneralApplicationSystemAndDeviceNames) {
    struct Case {
        const char* Label;
        Fields Given;
        Fields Expected;
    };
    // Words are moved to the field they belong to. A name ending in one ", LLC" is a company, but
    // with two it is left alone. A version behind a known system name is split off. A performer
    // item that starts with the known hardware maker becomes the device name, without the maker,
    // and leaves the performer field. If two items qualify, neither is moved, because nothing
    // tells which one is the device. A device name equal to the model is dropped as a repetition.
    const Case cases[] = {
        {"LLC",
         {{"Encoded_Application_Name", u"Foo, LLC"}},
         {{"Encoded_Application_CompanyName", u"Foo"}, {"Encoded_Application_Name", u""}}},
        {"LLC twice",
         {{"Encoded_Application_Name", u"Foo, LLC, LLC"}},
         {{"Encoded_Application_Name", u"Foo, LLC, LLC"}}},
        {"Mac OS X",
         {{"Encoded_Application_Name", u"Mac OS X 10.15.7"}},
         {{"Encoded_Application_Name", u"Mac OS X"},
          {"Encoded_Application_Version", u"10.15.7"},
          {"Encoded_Application_CompanyName", u"Apple"}}},
        {"Sorenson",
         {{"Encoded_Application_Name", u"Sorenson Video 3 / Sorenson Squeeze"}},
         {{"Encoded_Application_Name", u"Video 3"}, {"Encoded_Application_CompanyName", u"Sorenson"}}},
        {"iPhone",
         {{"Encoded_Application_Name", u"14.4"}, {"Encoded_Hardware_Name", u"iPhone 12 Pro"}},
         {{"Encoded_OperatingSystem_Name", u"iOS"},
          {"Encoded_OperatingSystem_Version", u"14.4"},
          {"Encoded_OperatingSystem_CompanyName", u"Apple"},
          {"Encoded_Application_Name", u""},
          {"Encoded_OperatingSystem/String", u"Apple iOS 14.4"}}},
        {"Android",
         {{"Encoded_Application", u"Instagram 200.0 (Android)"}},
         {{"Encoded_Application", u"Instagram 200.0"},
          {"Encoded_OperatingSystem_Name", u"Android"},
          {"Encoded_OperatingSystem/String", u"Google Android"}}},
        {"short", {{"Encoded_Application", u"A (Android)"}}, {{"Encoded_Application", u"A (Android)"}}},
        {"maker prefix",
         {{"Encoded_Hardware_CompanyName", u"Canon"}, {"Encoded_Hardware_Name", u"Canon EOS R5"}},
         {{"Encoded_Hardware_Name", u"EOS R5"}}},
        {"performer device",
         {{"Encoded_Hardware_CompanyName", u"Canon"}, {"Performer", u"Jane Doe / Canon EOS 80D"}},
         {{"Encoded_Hardware_Name", u"EOS 80D"}, {"Performer", u"\"Jane Doe\""}}},
        {"performer kept",
         {{"Encoded_Hardware_CompanyName", u"Canon"}, {"Performer", u"Nikon / Canon EOS 80D"}},
         {{"Performer", u"Nikon"}}},
        {"two devices",
         {{"Encoded_Hardware_CompanyName", u"Canon"}, {"Performer", u"Canon EOS 80D / Canon EOS R5"}},
         {{"Encoded_Hardware_Name", u""}, {"Performer", u"Canon EOS 80D / Canon EOS R5"}}},
        {"galaxy",
         {{"Encoded_Hardware_CompanyName", u"Samsung"}, {"Performer", u"Galaxy S21"}},
         {{"Encoded_Hardware_Name", u"Galaxy S21"}, {"Performer", u""}}},
        {"not a model",
         {{"Encoded_Hardware_CompanyName", u"Canon"}, {"Performer", u"Canon Inc"}},
         {{"Encoded_Hardware_Name", u""}, {"Performer", u"Canon Inc"}}},
        {"name is model",
         {{"Encoded_Hardware_Name", u"X100V"}, {"Encoded_Hardware_Model", u"X100V"}},
         {{"Encoded_Hardware_Name", u""}}},
        {"company only",
         {{"Encoded_OperatingSystem_CompanyName", u"Apple"}, {"Encoded_OperatingSystem_Version", u"x"}},
         {{"Encoded_OperatingSystem/String", u"Apple"}}},
    };
    for (const Case& c : cases) {
        Completion_Parser parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        parser.Create_Stream(General);
        for (const auto& [name, value] : c.Given)
            parser.Fill_Field_By_Name(General, 0, name, value);
        // One call has to do it all, including the combined display texts, which are built from
        // fields that the same call has just moved.
        parser.Complete_General_Stream(0);
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(parser.Query_Field_By_Name(General, 0, name), std::u16string(value)) << c.Label << ": " << name;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Text and Image

TEST_F(Completion, TextFrameRateAndCount) {
    // 1500 frames / 60 s = 25.000. The next stream goes the other way: 60 s x 23.976 = 1438.56,
    // rounded up to 1439. The third has a duration alone, from which neither value can be made.
    Add(Text, {{"FrameCount", u"1500"}, {"Duration", u"60000"}});
    Add(Text, {{"Duration", u"60000"}, {"FrameRate", u"23.976"}});
    Add(Text, {{"Duration", u"60000"}});
    for (std::uint64_t p = 0; p < 3; ++p)
        Parser.Complete_Text_Stream(p);
    EXPECT_EQ(Get(Text, 0, "FrameRate"), u"25.000");
    EXPECT_EQ(Get(Text, 1, "FrameCount"), u"1439");
    EXPECT_EQ(Get(Text, 2, "FrameRate"), u"");
    EXPECT_EQ(Get(Text, 2, "FrameCount"), u"");
}

TEST_F(Completion, ImagePictureTypeText) {
    Add(Image, {{"Type", u"Cover_Back"}});
    // A type without a display text of its own is passed on unchanged, so the text field is filled
    // even for an unknown type.
    Add(Image, {{"Type", u"Sleeve"}});
    Parser.Complete_Image_Stream(0);
    Parser.Complete_Image_Stream(1);
    EXPECT_EQ(Get(Image, 0, "Type/String"), u"Cover (back)");
    EXPECT_EQ(Get(Image, 1, "Type/String"), u"Sleeve");
}

// ---------------------------------------------------------------------------------------------------------------
// DV files read through a per-file analysis, as the front-end reads them

std::u16string Fixture(const char* name) {
    // The folder comes from TRELVOX_FIXTURES, which the build has to define as a string literal.
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + name);
    return path;
}

struct Dv_Analysis {
    orbicle::Orbicle_Internal Analysis;
    explicit Dv_Analysis(const std::u16string& path) {
        // Both options go in before Open_File, because the file is read in that call and later
        // settings would not affect the result.
        Analysis.Set_Option(u"File_DvDif_Analysis", u"1");
        Analysis.Set_Option(u"ParseSpeed", u"1.000");
        Analysis.Open_File(path);
    }
    std::u16string Field(StreamKind kind, const char16_t* name, std::uint64_t position = 0) {
        return Analysis.Get_Field_By_Name(kind, position, name);
    }
};

TEST(Completion_Dv, CleanFilesCountTheFramesTheAnalysisSaw) {
    struct Case {
        const char* File;
        const char16_t *Frames, *Standard, *Pixel;
    };
    const Case cases[] = {
        {"pal-clean-10.dv", u"10", u"PAL", u"1.067"},
        {"ntsc-clean-10.dv", u"10", u"NTSC", u"0.889"},
        {"dv50-ntsc-4.dv", u"4", u"NTSC", u"0.889"},
    };
    // Each file is opened and read again from the start by its own analysis, so no count carries
    // over from one file to the next.
    for (const Case& c : cases) {
        Dv_Analysis dv(Fixture(c.File));
        EXPECT_EQ(dv.Field(Video, u"FrameCount"), std::u16string(c.Frames)) << c.File;
        EXPECT_EQ(dv.Field(Video, u"FrameCount_Speed"), std::u16string(c.Frames)) << c.File;
        EXPECT_EQ(dv.Field(Video, u"Standard"), std::u16string(c.Standard)) << c.File;
        EXPECT_EQ(dv.Field(Video, u"PixelAspectRatio"), std::u16string(c.Pixel)) << c.File;
        EXPECT_EQ(dv.Field(Video, u"FrameRate_Original"), u"") << c.File;
        EXPECT_EQ(dv.Field(General, u"FrameCount"), std::u16string(c.Frames)) << c.File;
        // Stays empty because dv is one of the extensions expected for this format; the test below
        // reads the same content under another extension.
        EXPECT_EQ(dv.Field(General, u"FileExtension_Invalid"), u"") << c.File;
        // Duration and frame count agree at the stream's frame rate.
        const double duration = vosk::WideString(dv.Field(Video, u"Duration")).Parse_Float64();
        const double rate = vosk::WideString(dv.Field(Video, u"FrameRate")).Parse_Float64();
        // Half a frame of tolerance, since the duration is in milliseconds: 10 frames at 29.970
        // last 333.67 ms, and a duration of 334 ms leads back to 10.01 frames.
        EXPECT_NEAR(duration * rate / 1000, vosk::WideString(std::u16string(c.Frames)).Parse_Float64(), 0.5) << c.File;
        EXPECT_FALSE(dv.Field(General, u"OverallBitRate").empty()) << c.File;
    }
}

TEST(Completion_Dv, WrongExtensionIsAConformanceWarning) {
    const std::filesystem::path copy = std::filesystem::path(testing::TempDir()) / "completion-dv-as.mov";
    // The content stays DV and only the extension changes. Overwriting is allowed because a run
    // that broke off before the removal below leaves its copy behind.
    std::filesystem::copy_file(std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv", copy,
                               std::filesystem::copy_options::overwrite_existing);
    vosk::WideString path;
    path.Decode_Utf8(copy.string());
    Dv_Analysis dv(path);
    EXPECT_EQ(dv.Field(General, u"FileExtension_Invalid"), u"dv dif");
    EXPECT_EQ(dv.Field(General, u"ConformanceWarnings"), u"Yes");
    // Reached even when a check above fails, because EXPECT, unlike ASSERT, does not leave the
    // test.
    std::filesystem::remove(copy);
}

} // namespace

} // namespace completion_test
