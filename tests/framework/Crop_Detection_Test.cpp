// Crop detection through an outside converter, here a small script named "ffmpeg" that records its arguments and
// prints a chosen log, first in a PATH of the test's own.
#include "Fill_Test_Support.h"
#include "support/Scratch_Folder.h"

#include "framework/Completion_Steps.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace crop_detection_test {

using fill_test::Fill_Test;
using orbicle::StreamKind;

namespace {

// A file that can't be opened gives an empty string, which tests use as the sign that the
// converter never ran.
std::string Read_File(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Gives each test its own folder as the whole PATH, so the only ffmpeg that can be found is the
// script written there. A test calls Converter or Log_Line first, then adds streams, then runs the
// detection.
class Crop_Detection : public Fill_Test {
protected:
    Crop_Detection() {
        if (const char* path = std::getenv("PATH")) Saved_Path = path;
        setenv("PATH", Folder.Path.c_str(), 1);
        // The file name is spelled like a converter option; the expected command lines carry its
        // path behind a "file:" prefix.
        Media = Folder.Write("-i", {0, 1, 2, 3});
        Parser.Create_Stream(StreamKind::General);
        Set(StreamKind::General, 0, "CompleteName", Wide(Media).c_str());
    }
    ~Crop_Detection() override {
        setenv("PATH", Saved_Path.c_str(), 1);
        // The limit outlives the fixture, so the 300 set by one test must not carry over to the
        // next.
        orbicle::Set_Crop_Detection_Time_Limit(60000);
    }
    static std::u16string Wide(const std::string& text) {
        vosk::WideString wide;
        wide.Decode_Utf8(text);
        return wide;
    }
    // The converter: appends each argument on a line of its own to the record, then runs the given shell commands
    // (which print its log on standard error).
    void Converter(const std::string& commands) {
        // The script sets a PATH of its own because the inherited one holds no system tools such
        // as head or sleep. Arguments are recorded before the commands run, so a record exists
        // even if the script is stopped. Later runs append to it, with END closing each one.
        Record = Folder.Path + "/record.txt";
        const std::string script = "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                   Record + "'; done\necho END >> '" + Record + "'\n" + commands + "\n";
        const std::string path = Folder.Write("ffmpeg", std::vector<std::uint8_t>(script.begin(), script.end()));
        chmod(path.c_str(), 0755);
    }
    // The line is put between two others, so it has to be found inside the log. It is wrapped in
    // single quotes for the shell and must not contain one itself.
    void Log_Line(const std::string& line) { Converter("printf 'frame=1\\n%s\\nend\\n' '" + line + "' >&2"); }
    void Add_Video(const char16_t* width, const char16_t* height, const char16_t* par, const char16_t* duration) {
        const std::uint64_t position = Parser.Create_Stream(StreamKind::Video);
        Set(StreamKind::Video, position, "Width", width);
        Set(StreamKind::Video, position, "Height", height);
        if (*par) Set(StreamKind::Video, position, "PixelAspectRatio", par);
        Set(StreamKind::Video, position, "Duration", duration);
    }
    std::string Recorded() { return Read_File(Record); }

    trelvox_test::Scratch_Folder Folder;
    std::string Saved_Path;
    std::string Media;
    std::string Record;
};

// Rows 72 to 503 are 503 - 72 + 1 = 432 of 576, and columns 0 to 719 are the full 720.
constexpr const char* Letterbox_Line =
    "[Parsed_cropdetect_1 @ 0x55] x1:0 x2:719 y1:72 y2:503 w:720 h:432 x:0 y:72 pts:1 t:1 crop=720:432:0:72";

} // namespace

TEST_F(Crop_Detection, VideoStreamsAreMeasuredInTheMiddleOfTheFile) {
    Log_Line(Letterbox_Line);
    Add_Video(u"720", u"576", u"1.067", u"2000");
    Add_Video(u"720", u"576", u"", u"9000");
    orbicle::Run_Crop_Detection(Parser);

    // One run per video stream, told apart by -map. Both seek to 1 second, half of the first
    // stream's 2000 ms, although the second lasts 9000, so the seek point is not worked out per
    // stream.
    std::string expected;
    for (const char* map : {"v:0", "v:1"}) {
        for (const std::string& argument :
             {std::string("-noaccurate_seek"), std::string("-ss"), std::string("1"), std::string("-i"), "file:" + Media,
              std::string("-map"), std::string(map), std::string("-vf"),
              std::string("select='eq(pict_type,I)',cropdetect=skip=0:round=1"), std::string("-copyts"),
              std::string("-vframes"), std::string("4"), std::string("-f"), std::string("null"), std::string("-"),
              std::string("END")})
            expected += argument + "\n";
    }
    EXPECT_EQ(Recorded(), expected);
    EXPECT_EQ(Get(StreamKind::Video, 0, "Active_Height"), u"432");
    // A width equal to the full picture is not written, yet it still enters the ratio: 720 * 1.067
    // / 432 = 1.78.
    EXPECT_EQ(Get(StreamKind::Video, 0, "Active_Width"), u"");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Active_DisplayAspectRatio"), u"1.78");
    // Without a pixel aspect ratio: the height only.
    EXPECT_EQ(Get(StreamKind::Video, 1, "Active_Height"), u"432");
    EXPECT_EQ(Get(StreamKind::Video, 1, "Active_DisplayAspectRatio"), u"");
}

TEST_F(Crop_Detection, ImagesAreMeasuredWhole) {
    Log_Line("[Parsed_cropdetect_0 @ 0x1] x1:10 x2:89 y1:0 y2:49");
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t position = Parser.Create_Stream(StreamKind::Image);
        Set(StreamKind::Image, position, "Width", u"100");
        Set(StreamKind::Image, position, "Height", u"50");
    }
    orbicle::Run_Crop_Detection(Parser);
    // Images have no seek, stream map or frame count, so both runs record the same text. Columns
    // 10 to 89 give 80, and rows 0 to 49 are the full height, which stays unwritten.
    const std::string one = "-i\nfile:" + Media + "\n-vf\ncropdetect=skip=0:round=1\n-f\nnull\n-\nEND\n";
    EXPECT_EQ(Recorded(), one + one);
    EXPECT_EQ(Get(StreamKind::Image, 1, "Active_Width"), u"80");
    EXPECT_EQ(Get(StreamKind::Image, 1, "Active_Height"), u"");
}

TEST_F(Crop_Detection, SourcesThatAreNoLocalFileStartNothing) {
    Log_Line(Letterbox_Line);
    Add_Video(u"720", u"576", u"1.067", u"2000");
    // Standard input, a network address, no name and a missing file, all with a video stream that
    // would otherwise be measured.
    for (const char16_t* name : {u"-", u"https://example.com/a.dv", u"", u"/no/such/file.dv"}) {
        Set(StreamKind::General, 0, "CompleteName", name, true);
        orbicle::Run_Crop_Detection(Parser);
    }
    EXPECT_EQ(Recorded(), "");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Active_Height"), u"");
}

TEST_F(Crop_Detection, SwitchedOffStartsNothing) {
    Log_Line(Letterbox_Line);
    Add_Video(u"720", u"576", u"1.067", u"2000");
    // Goes through the regular completion with no setting changed, unlike the other tests, which
    // call the detection directly.
    Parser.Complete_Streams();
    EXPECT_EQ(Recorded(), "");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Active_Height"), u"");
}

TEST_F(Crop_Detection, ConverterThatNeverEndsIsStopped) {
    // The crop line is printed before the wait, yet a run that hits its time limit must leave no
    // result. With exec the sleep takes over the script's own process, so no child is left behind
    // holding the error output open.
    Converter(std::string("printf '%s\\n' '") + Letterbox_Line + "' >&2; exec sleep 30");
    Add_Video(u"720", u"576", u"1.067", u"2000");
    orbicle::Set_Crop_Detection_Time_Limit(300);
    orbicle::Run_Crop_Detection(Parser);
    // Shows that the converter did start, so the empty height below comes from the stop.
    EXPECT_NE(Recorded(), "");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Active_Height"), u"");
}

TEST_F(Crop_Detection, HugeOrBinaryLogIsReadOnlyToItsBound) {
    // The crop line follows 100 million characters without a line break, so it is found only if
    // the end of the log still counts. It gives 10 by 5 and, with square pixels, 2.00.
    Converter("head -c 100000000 /dev/zero | tr '\\000' 'a' >&2; printf '\\n[Parsed_cropdetect_0] x1:0 x2:9 y1:0 "
              "y2:4\\n' >&2");
    Add_Video(u"20", u"10", u"1", u"0");
    orbicle::Run_Crop_Detection(Parser);
    EXPECT_EQ(Get(StreamKind::Video, 0, "Active_Width"), u"10");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Active_Height"), u"5");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Active_DisplayAspectRatio"), u"2.00");

    Converter("head -c 3000000 /dev/urandom >&2");
    Add_Video(u"20", u"10", u"1", u"0");
    orbicle::Run_Crop_Detection(Parser);
    // The second stream is checked because the first still holds the values of the earlier run.
    EXPECT_EQ(Get(StreamKind::Video, 1, "Active_Width"), u"");
}

TEST_F(Crop_Detection, CropLinesOfEveryShape) {
    struct Case {
        const char16_t* Log;
        const char16_t* Width; // expected Active_Width, Active_Height, Active_DisplayAspectRatio
        const char16_t* Height;
        const char16_t* Ratio;
    };
    // A size is last minus first plus one, as in 89 - 10 + 1 = 80. An inverted, incomplete or
    // unreadable pair gives no size, and without both pairs there is no ratio. Only the last crop
    // line counts, so the width of 2 in the fourth case is lost, and within a line x1:20 replaces
    // x1:10.
    const Case cases[] = {
        {u"[Parsed_cropdetect_0] x1:0 x2:99 y1:0 y2:49", u"", u"", u""},                         // the full picture
        {u"[Parsed_cropdetect_0] x1:90 x2:10 y1:5 y2:44", u"", u"40", u""},                      // inverted x pair
        {u"[Parsed_cropdetect_0] x1:10 x2:89 y1:5 y2:44", u"80", u"40", u"2.00"},                // both
        {u"[Parsed_cropdetect_0] x1:0 x2:1\n[Parsed_cropdetect_0] y1:5 y2:44", u"", u"40", u""}, // last line only
        {u"no crop line x1:10 x2:89", u"", u"", u""},
        {u"[Parsed_cropdetect_0] x1: x2:abc y3:4 z1:5 x1:-3 xx:1 y1:4294967295 y2:2", u"", u"", u""},
        {u"[Parsed_cropdetect_0] x1:10 x1:20 x2:29", u"10", u"", u""}, // a later token wins
        {u"[Parsed_cropdetect_0]", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vosk::WideString(c.Log).Encode_Utf8());
        // Puts each case's stream back at position 0 with no values left from the case before.
        Parser.Clear_Streams_Of_Kind(StreamKind::Video);
        Add_Video(u"100", u"50", u"1", u"0");
        orbicle::Apply_Crop_Line(Parser, StreamKind::Video, 0, c.Log);
        EXPECT_EQ(Get(StreamKind::Video, 0, "Active_Width"), c.Width);
        EXPECT_EQ(Get(StreamKind::Video, 0, "Active_Height"), c.Height);
        EXPECT_EQ(Get(StreamKind::Video, 0, "Active_DisplayAspectRatio"), c.Ratio);
    }
}

} // namespace crop_detection_test
