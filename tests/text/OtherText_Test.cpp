// Text subtitle formats recognised from their first lines: the committed ASS script end to end (file and AVI text
// stream), one table of first lines, the line ends, the windows and the text decodings.
#include "parsers/text/File_OtherText.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"
#include "support/Riff_Writer.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace othertext_test {

using orbicle::File_OtherText;
using orbicle::StreamKind;
using OtherText_Run = trelvox_test::Container_Run<File_OtherText>;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// The lines joined by the line end, then filler lines up to 600 bytes.
std::string Text_File(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    while (text.size() < 600)
        text += "Dialogue: filler line of the script" + end;
    return text;
}

} // namespace

TEST(OtherText, AssFixture) {
    const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/sub.ass")), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("Format")).Encode_Utf8(), "ASS");
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("Format/Info")).Encode_Utf8(), "Advanced SubStation Alpha");
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, W("Format")).Encode_Utf8(), "ASS");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, W("Codec")).Encode_Utf8(), "ASS");
}

// In an AVI text stream the parser fills the Text stream only.
TEST(OtherText, AviTextStream) {
    const std::string ass = trelvox_test::Read_Fixture("sub.ass");
    riff_writer::Avi_Stream text;
    text.Type = "txts";
    text.Handler = std::string(4, '\0');
    text.Format = std::string();
    text.Chunk_Type = "tx";
    text.Chunks = {ass};
    const std::string avi = riff_writer::Build_Avi_Streams({text});
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("script.avi", std::vector<std::uint8_t>(avi.begin(), avi.end()));
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(path)), 1u);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, W("Format")).Encode_Utf8(), "ASS");
}

TEST(OtherText, FirstLines) {
    struct Case {
        std::vector<std::string> Lines;
        const char* Format; // "" when not recognised
        const char* Codec;
    };
    const Case cases[] = {
        {{"[Script Info]", "ScriptType: v4.00+", "", "[V4+ Styles]"}, "ASS", "ASS"},
        {{"[Script Info]", "ScriptType: v4.00", "", "[V4 Styles]"}, "SSA", "SSA"},
        {{"[Script Info]", "Script Type: V4.00", "[V4 Styles]"}, "SSA", "SSA"},
        {{" [Script Info]", "ScriptType: v4.00+", "[V4+ Styles]"}, "", ""},
        {{"00:00:01:00 00:00:02:00 Hello", "next"}, "Adobe encore DVD", "Adobe"},
        {{"-->> 000001", "Hello"}, "AQTitle", "AQTitle"},
        {{"00:00:01:00 , 00:00:02:00 , Hello"}, "Captions 32", "Caption 32"},
        {{"*Timecode type: PAL/EBU", "", "00:00:01:00 00:00:02:00"}, "Captions Inc", "Captions Inc"},
        {{"*Cheeta", "** Caption Number 1"}, "Cheeta", ""},
        {{"~CPC12345~x", "00:00:01:00"}, "CPC Captioning", "CPC Captioning"},
        {{"<SAMI>", "<BODY>"}, "SAMI", ""},
        {{"nothing known here"}, "", ""},
    };
    const trelvox_test::Legacy_On legacy;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines[0]);
        OtherText_Run run;
        run.Run(Text_File(c.Lines));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), c.Format);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Format[0] != 0);
        if (c.Format[0] != 0) {
            EXPECT_EQ(run.Field(StreamKind::Text, "Codec"), c.Codec);
        }
    }
}

TEST(OtherText, LineEndsAndWindows) {
    const std::vector<std::string> ass = {"[Script Info]", "ScriptType: v4.00+", "[V4+ Styles]"};
    for (const char* end : {"\r", "\n", "\r\n"}) {
        OtherText_Run run;
        run.Run(Text_File(ass, end));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "ASS") << int(end[0]);
    }
    // The style line after line 32, or past 4096 characters, is not found.
    std::vector<std::string> late = {"[Script Info]", "ScriptType: v4.00+"};
    for (int k = 0; k < 31; ++k)
        late.push_back("x");
    late.push_back("[V4+ Styles]");
    OtherText_Run after_32;
    after_32.Run(Text_File(late));
    EXPECT_FALSE(after_32.Parser.Is_Accepted());
    OtherText_Run after_4096;
    after_4096.Run(Text_File({"[Script Info]", "ScriptType: v4.00+", std::string(4100, 'x'), "[V4+ Styles]"}));
    EXPECT_FALSE(after_4096.Parser.Is_Accepted());

    // 511 bytes are never examined.
    std::string short_text = Text_File({"<SAMI>"}).substr(0, 511);
    OtherText_Run short_run;
    short_run.Run(short_text);
    EXPECT_FALSE(short_run.Parser.Is_Accepted());
}

TEST(OtherText, Utf16WithByteOrderMark) {
    const std::string utf8 = Text_File({"<SAMI>", "<BODY>"});
    std::string utf16 = "\xFF\xFE";
    for (char c : utf8) {
        utf16 += c;
        utf16 += '\0';
    }
    OtherText_Run run;
    run.Run(utf16);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "SAMI");
}

// A text of no format counts as read to its end: a file on trial is passed to its end after its first buffer, not
// fed through.
TEST(OtherText, UnknownTextIsPassedToItsEnd) {
    std::string text;
    while (text.size() < 0x200000)
        text += "<item>nothing this parser knows</item>\n";
    OtherText_Run run;
    run.Run(text);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Buffers, 1U);
}

} // namespace othertext_test
