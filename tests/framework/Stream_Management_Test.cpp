#include "Fill_Test_Support.h"

#include "Os_File.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fill_test {
namespace stream_management_test {
namespace {

using Stream_Management = Fill_Test;

TEST_F(Stream_Management, NumbersStreamsOfAKind) {
    Parser.Create_Stream(StreamKind::General);
    EXPECT_EQ(Parser.Create_Stream(StreamKind::Audio), 0u);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamKindID"), u"0");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamKindPos"), u"");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamKind"), u"Audio");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamCount"), u"1");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Count"), vosk::Make_WideString_Int64u(Rows(StreamKind::Audio)));
    EXPECT_EQ(Get(StreamKind::General, 0, "AudioCount"), u"1");

    EXPECT_EQ(Parser.Create_Stream(StreamKind::Audio), 1u);
    EXPECT_EQ(Parser.Last_Stream_Kind, StreamKind::Audio);
    EXPECT_EQ(Parser.Last_Stream_Position, 1u);
    for (std::uint64_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Get(StreamKind::Audio, i, "StreamKindID"), vosk::Make_WideString_Int64u(i));
        EXPECT_EQ(Get(StreamKind::Audio, i, "StreamKindPos"), vosk::Make_WideString_Int64u(i + 1));
        EXPECT_EQ(Get(StreamKind::Audio, i, "StreamCount"), u"2");
    }
    EXPECT_EQ(Get(StreamKind::General, 0, "AudioCount"), u"2");

    // Removing one of two: the one left is alone again.
    EXPECT_EQ(Parser.Remove_Stream(StreamKind::Audio, 0), 0u);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamKindID"), u"0");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamKindPos"), u"");
    EXPECT_EQ(Get(StreamKind::General, 0, "AudioCount"), u"1");
    EXPECT_EQ(Parser.Last_Stream_Kind, StreamKind::None);
    EXPECT_EQ(Parser.Remove_Stream(StreamKind::Audio, 0), No_Value); // none left
    EXPECT_EQ(Parser.Remove_Stream(StreamKind::Audio, 0), No_Value); // nothing to remove
}

TEST_F(Stream_Management, InsertingRenumbersTheFollowingStreams) {
    for (int i = 0; i < 3; ++i) {
        Parser.Create_Stream(StreamKind::Video);
        Set(StreamKind::Video, static_cast<std::uint64_t>(i), "Title", i == 0 ? u"a" : i == 1 ? u"b" : u"c");
    }
    EXPECT_EQ(Parser.Create_Stream(StreamKind::Video, 0), 0u);
    const char16_t* titles[] = {u"", u"a", u"b", u"c"};
    for (std::uint64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Get(StreamKind::Video, i, "Title"), titles[i]);
        EXPECT_EQ(Get(StreamKind::Video, i, "StreamKindID"), vosk::Make_WideString_Int64u(i));
        EXPECT_EQ(Get(StreamKind::Video, i, "StreamKindPos"), vosk::Make_WideString_Int64u(i + 1));
        EXPECT_EQ(Get(StreamKind::Video, i, "StreamCount"), u"4");
    }
    EXPECT_EQ(Parser.Create_Stream(StreamKind::None), 0u);
    EXPECT_EQ(Parser.Last_Stream_Kind, StreamKind::None);
    EXPECT_EQ(Parser.Create_Stream(static_cast<StreamKind>(8)), No_Value);
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Video), 4u);
}

// Several streams made at once are numbered as one by one, wherever they go; at the limit, as many as fit are made.
TEST_F(Stream_Management, StreamsMadeAtOnceAreNumberedAsOneByOne) {
    for (const std::uint64_t before : {0u, 1u, 3u})
        for (const std::uint64_t at : {std::uint64_t(0), std::uint64_t(1), No_Value}) {
            if (at != No_Value && at > before) continue;
            SCOPED_TRACE(std::to_string(before) + " " + std::to_string(at));
            orbicle::Analysis_Config configs[2];
            orbicle::File__Analyze one_by_one;
            orbicle::File__Analyze at_once;
            one_by_one.Attach_Analysis(&configs[0], nullptr);
            at_once.Attach_Analysis(&configs[1], nullptr);
            for (orbicle::File__Analyze* parser : {&one_by_one, &at_once}) {
                parser->Create_Stream(StreamKind::General);
                for (std::uint64_t i = 0; i < before; ++i)
                    parser->Create_Stream(StreamKind::Video);
            }
            for (std::uint64_t i = 0; i < 3; ++i)
                one_by_one.Create_Stream(StreamKind::Video, at == No_Value ? No_Value : at + i);
            std::uint64_t made = 0;
            EXPECT_EQ(at_once.Create_Streams(StreamKind::Video, at, 3, made), at == No_Value ? before : at);
            EXPECT_EQ(made, 3u);
            ASSERT_EQ(at_once.Count_Streams(StreamKind::Video), before + 3);
            EXPECT_EQ(at_once.Query_Field_By_Name(StreamKind::General, 0, "VideoCount"),
                      one_by_one.Query_Field_By_Name(StreamKind::General, 0, "VideoCount"));
            for (std::uint64_t i = 0; i < before + 3; ++i)
                for (const char* name : {"StreamKindID", "StreamKindPos", "StreamCount", "Count"})
                    EXPECT_EQ(at_once.Query_Field_By_Name(StreamKind::Video, i, name),
                              one_by_one.Query_Field_By_Name(StreamKind::Video, i, name))
                        << i << " " << name;
        }
    for (std::uint64_t i = 0; i < 4094; ++i)
        Parser.Create_Stream(StreamKind::Audio);
    std::uint64_t made = 0;
    EXPECT_EQ(Parser.Create_Streams(StreamKind::Audio, No_Value, 5, made), 4094u);
    EXPECT_EQ(made, 2u);
    EXPECT_EQ(Get(StreamKind::Audio, 4095, "StreamKindPos"), u"4096");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamCount"), u"4096");
}

// A kind holds at most 4,096 streams: a creation beyond answers no position, what is filled for it goes nowhere (not
// to a later stream), and one recorded message counts the streams left out.
TEST_F(Stream_Management, StreamsBeyondTheLimitAreCountedNotCreated) {
    Parser.Create_Stream(StreamKind::General);
    for (std::uint64_t i = 0; i < 4096; ++i)
        ASSERT_EQ(Parser.Create_Stream(StreamKind::Audio), i);
    for (int extra = 0; extra < 2; ++extra) {
        EXPECT_EQ(Parser.Create_Stream(StreamKind::Audio), No_Value);
        EXPECT_EQ(Parser.Last_Stream_Kind, StreamKind::Audio);
        EXPECT_EQ(Parser.Last_Stream_Position, No_Value);
        Set(StreamKind::Audio, Parser.Last_Stream_Position, "Title", u"left out");
        Set(StreamKind::Audio, Parser.Last_Stream_Position, "Custom field", u"left out");
    }
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Audio), 4096u);
    EXPECT_EQ(Get(StreamKind::Audio, 4095, "StreamCount"), u"4096");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "StreamCount"), u"4096");
    EXPECT_EQ(Get(StreamKind::General, 0, "AudioCount"), u"4096");
    // Another kind is not limited by it, and takes none of the values.
    EXPECT_EQ(Parser.Create_Stream(StreamKind::Text), 0u);
    EXPECT_EQ(Get(StreamKind::Text, 0, "Title"), u"");
    EXPECT_EQ(Get(StreamKind::Text, 0, "Custom field"), u"");
    Parser.Publish_Conformance(StreamKind::None, No_Value);
    // The message ends with where the first stream left out was met, in parentheses.
    const std::string message = Get(StreamKind::General, 0, "ConformanceWarnings Streams").Encode_Utf8();
    const std::string expected = "2 audio streams are not described: the limit of 4096 streams of one kind was "
                                 "reached (";
    EXPECT_EQ(message.substr(0, expected.size()), expected);
}

TEST_F(Stream_Management, RemovingAStreamFixesTheGeneralLists) {
    Parser.Create_Stream(StreamKind::General);
    for (int i = 0; i < 3; ++i)
        Parser.Create_Stream(StreamKind::Audio);
    Set(StreamKind::General, 0, "Audio_Format_List", u"AAC / AC-3 / PCM");
    Set(StreamKind::General, 0, "Audio_Language_List", u"en / fr");
    EXPECT_EQ(Parser.Remove_Stream(StreamKind::Audio, 1), 1u);
    EXPECT_EQ(Get(StreamKind::General, 0, "Audio_Format_List"), u"AAC / PCM");
    EXPECT_EQ(Get(StreamKind::General, 0, "Audio_Language_List"), u"en");
    EXPECT_EQ(Get(StreamKind::General, 0, "AudioCount"), u"2");
    EXPECT_EQ(Get(StreamKind::Audio, 1, "StreamKindID"), u"1");
    EXPECT_EQ(Get(StreamKind::Audio, 1, "StreamKindPos"), u"2");
    EXPECT_EQ(Get(StreamKind::Audio, 1, "StreamCount"), u"2");

    Parser.Clear_Streams_Of_Kind(StreamKind::Audio);
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Audio), 0u);
    EXPECT_EQ(Get(StreamKind::General, 0, "AudioCount"), u"2"); // left as it was
}

TEST_F(Stream_Management, ClearingAFieldClearsItsDisplayForms) {
    Parser.Create_Stream(StreamKind::General);
    Parser.Create_Stream(StreamKind::Video);
    const char* duration_forms[] = {"Duration/String",  "Duration/String1", "Duration/String2",
                                    "Duration/String3", "Duration/String4", "Duration/String5"};
    const auto fill_duration = [&] {
        Set(StreamKind::Video, 0, "Duration", u"1000", true);
        for (const char* form : duration_forms)
            Set(StreamKind::Video, 0, form, u"1 s", true);
        Set(StreamKind::Video, 0, "Duration_FirstFrame", u"40", true);
    };
    fill_duration();
    Parser.Clear_Field_By_Name(StreamKind::Video, 0, "Duration");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration"), u"");
    for (const char* form : duration_forms)
        EXPECT_EQ(Get(StreamKind::Video, 0, form), u"") << form;
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration_FirstFrame"), u"40");

    Set(StreamKind::Video, 0, "StreamSize", u"10");
    Set(StreamKind::Video, 0, "StreamSize_Proportion", u"0.5");
    Parser.Clear_Field_By_Name(StreamKind::Video, 0, "StreamSize");
    EXPECT_EQ(Get(StreamKind::Video, 0, "StreamSize_Proportion"), u"");

    Set(StreamKind::General, 0, "FileSize", u"10", true);
    Set(StreamKind::General, 0, "FileSize/String4", u"10 B");
    Parser.Clear_Field_By_Name(StreamKind::General, 0, "FileSize");
    EXPECT_EQ(Get(StreamKind::General, 0, "FileSize/String4"), u"");

    orbicle::Global_Config::Instance().Set_ReadByHuman(false);
    fill_duration();
    Parser.Clear_Field_By_Name(StreamKind::Video, 0, "Duration");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration"), u"");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Duration/String"), u"1 s");
}

TEST_F(Stream_Management, ClearingExtraFieldsByNameOrIndex) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Note_A", u"1");
    Set(StreamKind::Video, 0, "Note_B", u"2");
    const std::uint64_t defined = Rows(StreamKind::Video);
    Parser.Clear_Field_By_Name(StreamKind::Video, 0, "Note_A");
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Video, 0), defined + 2); // the row stays
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Video, 0, defined, InfoColumn::Name), u"Note_A");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Note_A"), u"");
    Parser.Clear_Field(StreamKind::Video, 0, defined);
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Video, 0), defined + 1); // the row is gone
    EXPECT_EQ(Get(StreamKind::Video, 0, "Note_B"), u"2");
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Video, 0, defined + 1), u"");
    // A value list shorter than the field: nothing changes, nothing breaks.
    (*Parser.Stream_Values)[1][0] = orbicle::Stream_Value_List(3);
    Parser.Clear_Field(StreamKind::Video, 0, Row(StreamKind::Video, "Duration"));
    EXPECT_EQ((*Parser.Stream_Values)[1][0].Row_Count(), 3u);
}

TEST_F(Stream_Management, QueriesByNameAndColumn) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Width", u"720");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Width"), u"720");
    EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Video, 0, "Width", InfoColumn::Unit), u" pixel");
    EXPECT_EQ(Parser.Query_Field_By_Name_Ref(StreamKind::Video, 5, "Width", InfoColumn::Unit), u" pixel");
    EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Video, 1, "Width"), u"");
    EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::Video, 0, ""), u"");
    EXPECT_EQ(Parser.Query_Field_By_Name(StreamKind::None, 0, "Width"), u"");
    // A defined field filled by name before its stream exists is not answered until the stream is created.
    Set(StreamKind::Video, 1, "Width", u"1280");
    EXPECT_EQ(Parser.Query_Field_By_Name_Ref(StreamKind::Video, 1, "Width"), u"");
    Parser.Create_Stream(StreamKind::Video);
    EXPECT_EQ(Get(StreamKind::Video, 1, "Width"), u"1280");
}

TEST_F(Stream_Management, LocalFileGivesNameParts) {
    char pattern[] = "/tmp/fill_test_XXXXXX";
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    const std::string path = std::string(pattern) + ".name.dv";
    ASSERT_EQ(std::rename(pattern, path.c_str()), 0);
    Parser.Source_Name.Decode_Utf8(path);
    Parser.Source_Size = 1234;
    Parser.Create_Stream(StreamKind::General);
    std::remove(path.c_str());

    const std::string base = path.substr(5, path.size() - 5 - 3); // "fill_test_XXXXXX.name"
    EXPECT_EQ(Get(StreamKind::General, 0, "CompleteName").Encode_Utf8(), path);
    EXPECT_EQ(Get(StreamKind::General, 0, "FolderName"), u"/tmp");
    EXPECT_EQ(Get(StreamKind::General, 0, "FileName").Encode_Utf8(), base);
    EXPECT_EQ(Get(StreamKind::General, 0, "FileExtension"), u"dv");
    EXPECT_EQ(Get(StreamKind::General, 0, "FileNameExtension").Encode_Utf8(), base + ".dv");
    EXPECT_EQ(Get(StreamKind::General, 0, "FileSize"), u"1234");
    EXPECT_NE(Get(StreamKind::General, 0, "File_Modified_Date").find(u"UTC"), vosk::WideString::npos);
}

TEST_F(Stream_Management, UrlNamesNeverShowPasswords) {
    struct Case {
        const char16_t* Url;
        const char16_t* Complete;
        const char16_t* Folder;
        const char16_t* Name;
        const char16_t* Extension;
    };
    const Case cases[] = {
        {u"https://joe:secret@media.example/tapes/reel.one.dv?token=abc",
         u"https://joe@media.example/tapes/reel.one.dv", u"https://joe@media.example/tapes", u"reel.one", u"dv"},
        {u"ftp://media.example:2121/a/clip.mov", u"ftp://media.example:2121/a/clip.mov", u"ftp://media.example:2121/a",
         u"clip", u"mov"},
        {u"sftp://joe:p:w@d@host.example/x", u"sftp://joe@host.example/x", u"sftp://joe@host.example", u"x", u""},
        {u"http://host.example:8080/path@x/file", u"http://host.example:8080/path@x/file",
         u"http://host.example:8080/path@x", u"file", u""},
        {u"http://host.example", u"http://host.example", u"", u"", u""},
    };
    for (const Case& c : cases) {
        Parser.Clear_All_Streams();
        Parser.Source_Name = c.Url;
        Parser.Create_Stream(StreamKind::General);
        EXPECT_EQ(Get(StreamKind::General, 0, "CompleteName"), c.Complete);
        EXPECT_EQ(Get(StreamKind::General, 0, "FolderName"), c.Folder);
        EXPECT_EQ(Get(StreamKind::General, 0, "FileName"), c.Name);
        EXPECT_EQ(Get(StreamKind::General, 0, "FileExtension"), c.Extension);
        EXPECT_EQ(Get(StreamKind::General, 0, "File_Modified_Date"), u"");
    }
}

TEST_F(Stream_Management, SubParserGetsNoFileFields) {
    Parser.Is_Sub_Parser = true;
    Parser.Source_Size = 10;
    Parser.Create_Stream(StreamKind::General);
    Parser.Create_Stream(StreamKind::Video);
    EXPECT_EQ(Get(StreamKind::General, 0, "FileSize"), u"");
    EXPECT_EQ(Get(StreamKind::General, 0, "VideoCount"), u"");
}

} // namespace
} // namespace stream_management_test
} // namespace fill_test
