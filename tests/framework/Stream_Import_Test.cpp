#include "Fill_Test_Support.h"

namespace fill_test {
namespace stream_import_test {
namespace {

// A container parser (the fixture's) and a sub-parser with tables of its own.
class Stream_Import : public Fill_Test {
protected:
    Stream_Import() {
        Sub.Is_Sub_Parser = true;
        Sub.Attach_Analysis(&Config, nullptr);
    }
    void Sub_Set(StreamKind kind, const char* name, const char16_t* value) {
        Sub.Fill_Field_By_Name(kind, 0, name, value);
    }
    // A container stream and a sub-parser stream of one kind, each with its values.
    void Prepare(StreamKind kind, std::initializer_list<std::pair<const char*, const char16_t*>> container,
                 std::initializer_list<std::pair<const char*, const char16_t*>> stream) {
        Parser.Create_Stream(kind);
        for (const auto& [name, value] : container)
            Set(kind, 0, name, value);
        Sub.Create_Stream(kind);
        for (const auto& [name, value] : stream)
            Sub_Set(kind, name, value);
    }
    Test_Parser Sub;
};

TEST_F(Stream_Import, DvWidthUnderAContainerWidth) {
    struct Case {
        const char16_t* Container;
        const char16_t* Width;
        const char16_t* Original;
    };
    const Case cases[] = {{u"720", u"720", u"1440"}, {u"1920", u"1440", u""}};
    for (const Case& c : cases) {
        Parser.Clear_All_Streams();
        Sub.Clear_All_Streams();
        Prepare(StreamKind::Video, {{"Width", c.Container}}, {{"Format", u"DV"}, {"Width", u"1440"}});
        ASSERT_TRUE(Parser.Import_Stream(Sub, StreamKind::Video, 0, 0, true));
        EXPECT_EQ(Get(StreamKind::Video, 0, "Width"), c.Width) << vosk::WideString(c.Container).Encode_Utf8();
        EXPECT_EQ(Get(StreamKind::Video, 0, "Width_Original"), c.Original)
            << vosk::WideString(c.Container).Encode_Utf8();
        EXPECT_EQ(Get(StreamKind::Video, 0, "Format"), u"DV");
    }
}

TEST_F(Stream_Import, ContainerFrameRateStays) {
    // Without overwrite the stream's rate is not copied; with it, the rates are exchanged.
    Prepare(StreamKind::Video, {{"FrameRate", u"25"}}, {{"FrameRate", u"30.000"}});
    Parser.Import_Stream(Sub, StreamKind::Video, 0, 0, false);
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate"), u"25");
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate_Original"), u"");
    Parser.Import_Stream(Sub, StreamKind::Video, 0, 0, true);
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate"), u"25");
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate_Original"), u"30.000");

    // Two frames per container block: 25 blocks per second are 50 frames.
    Parser.Clear_All_Streams();
    Sub.Clear_All_Streams();
    Prepare(StreamKind::Video, {{"FrameRate", u"25"}, {"FramesPerContainerBlock", u"2"}}, {{"FrameRate", u"50.000"}});
    Parser.Import_Stream(Sub, StreamKind::Video, 0, 0, true);
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate"), u"50.000");
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate_Original"), u"");
}

TEST_F(Stream_Import, ScanTypeAndColourSpace) {
    Prepare(StreamKind::Video, {{"ScanType", u"Interlaced"}, {"ColorSpace", u"YUVA"}},
            {{"ScanType", u"MBAFF"}, {"ColorSpace", u"YUV"}});
    Parser.Import_Stream(Sub, StreamKind::Video, 0, 0, true);
    EXPECT_EQ(Get(StreamKind::Video, 0, "ScanType"), u"MBAFF");
    EXPECT_EQ(Get(StreamKind::Video, 0, "ScanType_Original"), u"");
    EXPECT_EQ(Get(StreamKind::Video, 0, "ColorSpace"), u"YUV");
    EXPECT_EQ(Get(StreamKind::Video, 0, "ColorSpace_Original"), u"");
}

TEST_F(Stream_Import, StreamAlphaPlaneSurvivesAContainerColourSpace) {
    // Without overwrite the container's text stays, unless the stream's is a fuller form of it.
    struct Case {
        const char16_t* Container;
        const char16_t* Stream;
        const char16_t* Kept;
        const char16_t* Original;
    };
    const Case cases[] = {{u"RGB", u"RGBA", u"RGBA", u""},
                          {u"YUV", u"YUVA", u"YUVA", u""},
                          {u"YUVA", u"YUV", u"YUVA", u""},
                          {u"YUV", u"RGB", u"YUV", u""},
                          {u"", u"YUVA", u"YUVA", u""}};
    for (const Case& c : cases) {
        Parser.Clear_All_Streams();
        Sub.Clear_All_Streams();
        Prepare(StreamKind::Video, {{"ColorSpace", c.Container}}, {{"ColorSpace", c.Stream}});
        Parser.Import_Stream(Sub, StreamKind::Video, 0, 0, false);
        const std::string label =
            vosk::WideString(c.Container).Encode_Utf8() + " under " + vosk::WideString(c.Stream).Encode_Utf8();
        EXPECT_EQ(Get(StreamKind::Video, 0, "ColorSpace"), c.Kept) << label;
        EXPECT_EQ(Get(StreamKind::Video, 0, "ColorSpace_Original"), c.Original) << label;
    }
}

TEST_F(Stream_Import, ChannelCountsAgreeOrMoveAside) {
    struct Case {
        const char16_t* Stream;
        const char16_t* Channels;
        const char16_t* Original;
    };
    const Case cases[] = {{u"2 / 6", u"2 / 6", u""}, {u"6", u"2", u"6"}};
    for (const Case& c : cases) {
        Parser.Clear_All_Streams();
        Sub.Clear_All_Streams();
        Prepare(StreamKind::Audio, {{"Channel(s)", u"2"}}, {{"Channel(s)", c.Stream}});
        Parser.Import_Stream(Sub, StreamKind::Audio, 0, 0, true);
        EXPECT_EQ(Get(StreamKind::Audio, 0, "Channel(s)"), c.Channels) << vosk::WideString(c.Stream).Encode_Utf8();
        EXPECT_EQ(Get(StreamKind::Audio, 0, "Channel(s)_Original"), c.Original)
            << vosk::WideString(c.Stream).Encode_Utf8();
    }
}

TEST_F(Stream_Import, DelayFromTheContainerTakesPrecedence) {
    Prepare(StreamKind::Audio, {{"Delay", u"100"}, {"Delay_Source", u"Stream"}},
            {{"Format", u"AC-3"}, {"Delay", u"40"}, {"Delay_Source", u"Container"}});
    Parser.Import_Stream(Sub, StreamKind::Audio, 0, 0, true);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Delay"), u"40");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Delay_Source"), u"Container");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Delay_Original"), u"100");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Delay_Original_Source"), u"Stream");
}

TEST_F(Stream_Import, TitlesAreCombined) {
    Prepare(StreamKind::Audio, {{"Title", u"Movie"}}, {{"Title", u"Commentary"}});
    Parser.Import_Stream(Sub, StreamKind::Audio, 0, 0, false);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Title"), u"Movie - Commentary");

    Parser.Clear_All_Streams();
    Sub.Clear_All_Streams();
    Prepare(StreamKind::Audio, {{"Title", u"Movie"}}, {{"Title", u"Movie - Commentary"}});
    Parser.Import_Stream(Sub, StreamKind::Audio, 0, 0, true);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Title"), u"Movie - Commentary");
}

TEST_F(Stream_Import, BookkeepingStaysAndExtraFieldsArrive) {
    Parser.Create_Stream(StreamKind::Audio);
    Parser.Create_Stream(StreamKind::Audio);
    Sub.Create_Stream(StreamKind::Audio);
    Sub_Set(StreamKind::Audio, "Vendor_Note", u"v");
    Sub.Set_Field_Options(StreamKind::Audio, 0, "Vendor_Note", "N NTY");
    ASSERT_TRUE(Parser.Import_Stream(Sub, StreamKind::Audio, 0, 1, false));
    EXPECT_EQ(Get(StreamKind::Audio, 1, "StreamKindID"), u"1");
    EXPECT_EQ(Get(StreamKind::Audio, 1, "StreamKindPos"), u"2");
    EXPECT_EQ(Get(StreamKind::Audio, 1, "Vendor_Note"), u"v");
    const std::uint64_t defined = Rows(StreamKind::Audio);
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 1, defined, InfoColumn::Flags), u"N NTY");
    EXPECT_EQ(Get(StreamKind::Audio, 1, "Count"), vosk::Make_WideString_Int64u(defined + 1));

    EXPECT_FALSE(Parser.Import_Stream(Sub, StreamKind::Audio, 1, 0, false)); // no such source stream
    EXPECT_FALSE(Parser.Import_Stream(Sub, StreamKind::None, 0, 0, false));  // no kind
    Test_Parser detached;
    EXPECT_FALSE(Parser.Import_Stream(detached, StreamKind::Audio, 0, 0, false)); // no tables
}

TEST_F(Stream_Import, ImportsAllStreamsVideoFirst) {
    Sub.Create_Stream(StreamKind::Audio);
    Sub_Set(StreamKind::Audio, "Format", u"PCM");
    Sub.Create_Stream(StreamKind::Audio);
    Sub.Fill_Field_By_Name(StreamKind::Audio, 1, "Format", u"AC-3");
    Sub.Create_Stream(StreamKind::Video);
    Sub_Set(StreamKind::Video, "Format", u"DV");
    Parser.Create_Stream(StreamKind::General);
    EXPECT_EQ(Parser.Import_All_Streams(Sub), 3u);
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format"), u"DV");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Format"), u"PCM");
    EXPECT_EQ(Get(StreamKind::Audio, 1, "Format"), u"AC-3");
    EXPECT_EQ(Get(StreamKind::General, 0, "AudioCount"), u"2");
}

} // namespace
} // namespace stream_import_test
} // namespace fill_test
