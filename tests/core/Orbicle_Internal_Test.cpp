// The per-file analysis: opening by name, refused and unreadable names, buffer feeding and its events, the
// option entry and the field queries.
#include "Analysis_Test_Support.h"

#include "Base64.h"
#include "config/Global_Config.h"
#include "core/File__MultipleParsing.h"
#include "core/Orbicle_Internal.h"
#include "framework/Field_Rows.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace orbicle_internal_test {

using analysis_test::Event_Recorder;
using analysis_test::Global_Event_Scope;
using analysis_test::Pattern;
using analysis_test::Recording_Parser;
using analysis_test::Scratch_Folder;
using orbicle::Global_Config;
using orbicle::InfoColumn;
using orbicle::No_Value;
using orbicle::Orbicle_Internal;
using orbicle::StreamKind;

namespace {

std::uint64_t Row_Of(StreamKind kind, const char16_t* name) {
    return Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(name, 0);
}

// Adds a stream to the analysis's tables with the given values by field name.
void Add_Stream(Orbicle_Internal& analysis, StreamKind kind,
                std::initializer_list<std::pair<const char16_t*, const char16_t*>> values) {
    auto& streams = analysis.Streams[orbicle::Index_Of(kind)];
    streams.emplace_back();
    analysis.Stream_Extras[orbicle::Index_Of(kind)].emplace_back();
    for (const auto& [name, value] : values) {
        const std::uint64_t row = Row_Of(kind, name);
        ASSERT_NE(row, No_Value) << vosk::WideString(name).Encode_Utf8();
        streams.back().Get_Item_Growing(row) = value;
    }
}

} // namespace

// ---- Opening and running ----

TEST(Orbicle_Internal, OpenFileFeedsTheFileAndAnnouncesItFirst) {
    Scratch_Folder folder;
    const vosk::WideString name = folder.Write("clip.bin", Pattern(4321));
    Event_Recorder recorder;
    Orbicle_Internal analysis;
    analysis.Set_Option(u"File_Event_CallBackFunction", recorder.Registration());

    EXPECT_EQ(analysis.Open_File(name), 1u);
    ASSERT_FALSE(recorder.Events.empty());
    EXPECT_EQ(recorder.Events.front().Code, orbicle::Event_Code_File_Start);
    EXPECT_EQ(recorder.Events.front().Size, 336u);
    EXPECT_EQ(Event_Recorder::U64(recorder.Events.front(), 312), 4321u);
    EXPECT_EQ(recorder.Count(orbicle::Event_Code_File_Start), 1u);
    EXPECT_EQ(analysis.Get_Progress_State(), 10000u);
    EXPECT_FALSE(analysis.Parser_Name.empty());
}

TEST(Orbicle_Internal, MissingOrEmptyNameOpensNothing) {
    Scratch_Folder folder;
    Event_Recorder recorder;
    Orbicle_Internal analysis;
    analysis.Set_Option(u"File_Event_CallBackFunction", recorder.Registration());
    EXPECT_EQ(analysis.Open_File(folder.Name("absent.dv")), 0u);
    EXPECT_EQ(analysis.Open_File(u""), 0u);
    EXPECT_EQ(analysis.Open_File(u"--"), 0u);
    EXPECT_TRUE(recorder.Events.empty());
    EXPECT_EQ(analysis.Reader, nullptr);
}

TEST(Orbicle_Internal, MmsNamesAreRefusedWithALogEvent) {
    for (const char16_t* name : {u"mms://x", u"mmsh://x", u"mms://"}) {
        Global_Event_Scope global;
        Orbicle_Internal analysis;
        EXPECT_EQ(analysis.Open_File(name), 0u);
        ASSERT_EQ(global.Recorder.Events.size(), 1u);
        const Event_Recorder::Event& log = global.Recorder.Events[0];
        EXPECT_EQ(log.Code, orbicle::Event_Code_Log);
        EXPECT_EQ(log.Size, 352u);
        EXPECT_EQ(log.Bytes[312], 0xC0);
        EXPECT_EQ(log.Bytes[313], 0xFF);
        EXPECT_EQ(Event_Recorder::U32(log, 316), 0u);
        EXPECT_EQ(log.Text_Wide, u"Libmms cupport is disabled due to compilation options");
        EXPECT_EQ(log.Text_Local, "Libmms cupport is disabled due to compilation options");
        EXPECT_EQ(analysis.Reader, nullptr);
        EXPECT_EQ(analysis.Get_Progress_State(), 10000u);
    }
}

TEST(Orbicle_Internal, UrlGoesToTheUrlReaderAndIsReportedInDisplayForm) {
    Global_Event_Scope global;
    Orbicle_Internal analysis;
    // Upper-case "MMS://" is no refused stream name: the URL reader refuses its scheme.
    EXPECT_EQ(analysis.Open_File(u"MMS://user:secret@host/clip.dv?token=1"), 0u);
    ASSERT_EQ(global.Recorder.Events.size(), 1u);
    const std::u16string& text = global.Recorder.Events[0].Text_Wide;
    EXPECT_EQ(text.rfind(u"MMS://user@host/clip.dv, ", 0), 0u);
    EXPECT_EQ(text.find(u"secret"), std::u16string::npos);
    EXPECT_EQ(text.find(u"token"), std::u16string::npos);
}

TEST(Orbicle_Internal, CsvNameListOpensTheFirstWithTheOthersAsSequence) {
    Scratch_Folder folder;
    const vosk::WideString a = folder.Write("a.bin", Pattern(10));
    const vosk::WideString b = folder.Write("b.bin", Pattern(10));
    Orbicle_Internal analysis;
    analysis.Set_Option(u"File_FileNameFormat", u"CSV");
    analysis.Open_File(a + u"," + b);
    ASSERT_EQ(analysis.Config.File_Names.size(), 2u);
    EXPECT_EQ(analysis.Config.File_Names[0], a);
    EXPECT_EQ(analysis.Config.File_Names[1], b);
}

TEST(Orbicle_Internal, ThreadedOpenRunsOnceOnItsOwnThread) {
    Scratch_Folder folder;
    const vosk::WideString name = folder.Write("t.bin", Pattern(100));
    Orbicle_Internal analysis;
    EXPECT_EQ(analysis.Set_Option(u"ThReAd", u"0"), u"");
    EXPECT_EQ(analysis.Threaded, 1u);
    EXPECT_EQ(analysis.Open_File(name), 0u);
    while (!analysis.Is_Finished())
        vosk::Thread::Yield_Time_Slice();
    EXPECT_EQ(analysis.Get_Progress_State(), 10000u);
    EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::General), 1u);
    EXPECT_EQ(analysis.Open_File(name), 0u); // the thread runs once in the object's life
}

// ---- Buffer feeding ----

TEST(Orbicle_Internal, BufferFeedWithoutNameAnnouncesAnUnsizedSourceAndProbes) {
    Event_Recorder recorder;
    Orbicle_Internal analysis;
    analysis.Set_Option(u"File_Event_CallBackFunction", recorder.Registration());
    EXPECT_EQ(analysis.Start_Buffer_Feed(No_Value), 1u);
    EXPECT_TRUE(analysis.Probe_All_Pending);
    EXPECT_NE(dynamic_cast<orbicle::File__MultipleParsing*>(analysis.Parser.get()), nullptr);
    const Event_Recorder::Event* start = recorder.Find(orbicle::Event_Code_File_Start);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Event_Recorder::U64(*start, 312), No_Value);
    EXPECT_EQ(Event_Recorder::U64(*start, 320), 0u);
    EXPECT_EQ(Event_Recorder::U64(*start, 328), 0u);
    EXPECT_EQ(start->Bytes[4], 0xFF); // built from scratch: the head is all ones
}

TEST(Orbicle_Internal, BufferFeedWithNameSendsNoStartEvent) {
    Event_Recorder recorder;
    Orbicle_Internal analysis;
    analysis.Set_Option(u"File_Event_CallBackFunction", recorder.Registration());
    analysis.Install_Parser(new Recording_Parser);
    analysis.Start_Buffer_Feed(10, u"named");
    EXPECT_EQ(recorder.Count(orbicle::Event_Code_File_Start), 0u);
    EXPECT_EQ(analysis.Parser->Source_Name, u"named");
    EXPECT_EQ(analysis.Config.File_Size, 10u);
}

TEST(Orbicle_Internal, ProbeAllParserIsReplacedByItsChoice) {
    Orbicle_Internal analysis;
    analysis.Start_Buffer_Feed(5);
    const std::vector<std::uint8_t> bytes = Pattern(5);
    const std::uint32_t status = analysis.Feed_Buffer(bytes.data(), bytes.size());
    EXPECT_TRUE(status & orbicle::File__Analyze::Status_Accepted);
    EXPECT_FALSE(analysis.Probe_All_Pending);
    EXPECT_EQ(dynamic_cast<orbicle::File__MultipleParsing*>(analysis.Parser.get()), nullptr);
    EXPECT_TRUE(analysis.Finish_Buffer_Feed());
    EXPECT_EQ(analysis.Parser, nullptr);
    EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::General), 1u);
}

TEST(Orbicle_Internal, SeekRequestsWithin64KiBAreReachedByReadingOn) {
    Orbicle_Internal analysis;
    EXPECT_EQ(analysis.Get_Seek_Request(), No_Value);
    auto* parser = new Recording_Parser;
    analysis.Install_Parser(parser);
    parser->Source_Offset = 1000;
    parser->Goto_Offset = 1000 + 65535;
    EXPECT_EQ(analysis.Get_Seek_Request(), No_Value);
    parser->Goto_Offset = 1000 + 65536;
    EXPECT_EQ(analysis.Get_Seek_Request(), 1000u + 65536);
    parser->Goto_Offset = 10;
    EXPECT_EQ(analysis.Get_Seek_Request(), 10u);
}

// Every field of every stream but those of the file's name and dates, as "kind/position name=value" lines.
std::vector<std::string> Described_Fields(Orbicle_Internal& analysis) {
    std::vector<std::string> lines;
    for (int k = 0; k < 7; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        for (std::uint64_t position = 0; position < analysis.Get_Stream_Count(kind); ++position)
            for (std::uint64_t i = 0; i < analysis.Get_Stream_Count(kind, position); ++i) {
                const std::string name = analysis.Get_Field_By_Index(kind, position, i, InfoColumn::Name).Encode_Utf8();
                const std::string value = analysis.Get_Field_By_Index(kind, position, i).Encode_Utf8();
                if (value.empty() || name.starts_with("Complete") || name.starts_with("Folder") ||
                    name.starts_with("FileName") || name.starts_with("FileExtension") || name.starts_with("File_"))
                    continue;
                lines.push_back(std::to_string(k) + "/" + std::to_string(position) + " " + name + "=" + value);
            }
    }
    return lines;
}

TEST(Orbicle_Internal, AFileFedInOneBufferIsDescribedAsWhenOpened) {
    // A caller that holds a whole small file gives it in one buffer (going where the parser asks to read next):
    // a movie whose index, at its end, sends the parser back to its samples still describes its audio track, and a
    // DV file whose parser stopped after two frames, the rest of the file in its buffer, still counts all six.
    for (const char* fixture : {"dv50-ntsc-4.mov", "ntsc-pcm-6.dv", "avi2-ntsc-3.avi"}) {
        SCOPED_TRACE(fixture);
        const std::string path = std::string(TRELVOX_FIXTURES) + "/" + fixture;
        Orbicle_Internal opened;
        ASSERT_EQ(opened.Open_File(vosk::WideString(path.begin(), path.end())), 1u);

        const std::vector<std::uint8_t> bytes = trelvox_test::Read_File_Vector(path);
        Orbicle_Internal fed;
        fed.Start_Buffer_Feed(bytes.size());
        std::uint64_t at = 0;
        for (int buffers = 0; at < bytes.size() && buffers < 8; ++buffers) {
            const std::uint32_t status = fed.Feed_Buffer(bytes.data() + at, bytes.size() - at);
            at = bytes.size();
            if (status & orbicle::File__Analyze::Status_Finished) break;
            const std::uint64_t seek = fed.Get_Seek_Request();
            if (seek < bytes.size()) {
                at = seek;
                fed.Set_Parser_Offset(seek);
            }
        }
        fed.Finish_Buffer_Feed();

        EXPECT_EQ(Described_Fields(fed), Described_Fields(opened));
    }
}

TEST(Orbicle_Internal, FeedingWithoutParser) {
    Orbicle_Internal analysis;
    EXPECT_EQ(analysis.Feed_Buffer(nullptr, 0), 0u);
    EXPECT_FALSE(analysis.Finish_Buffer_Feed());
    EXPECT_EQ(analysis.Parse_Next_Packet(), Orbicle_Internal::Status_No_Parser);
    EXPECT_EQ(analysis.Seek_Parser(0, 0, 0), 0u);
    EXPECT_FALSE(analysis.Set_Parser_Offset(0));
}

TEST(Orbicle_Internal, CloseEmptiesTheStreamTables) {
    const auto kind = orbicle::StreamKind::Other;
    Orbicle_Internal analysis;
    auto& lists = analysis.Streams[static_cast<std::size_t>(kind)];
    lists.emplace_back(orbicle::Field_Rows::Of(kind).Size());
    lists.back().Get_Item_Growing(0) = vosk::WideString(40, u'x');
    analysis.Stream_Extras[static_cast<std::size_t>(kind)].resize(1);
    analysis.Close();
    EXPECT_TRUE(lists.empty());
    EXPECT_TRUE(analysis.Stream_Extras[static_cast<std::size_t>(kind)].empty());
}

TEST(Orbicle_Internal, StartAtOffsetOfAnAcceptedParserSendsTheFeedOffsetEvent) {
    Event_Recorder recorder;
    Orbicle_Internal analysis;
    analysis.Set_Option(u"File_Event_CallBackFunction", recorder.Registration());
    analysis.Install_Parser(new Recording_Parser);
    analysis.Start_Buffer_Feed(100, u"x");
    const std::vector<std::uint8_t> bytes = Pattern(10);
    analysis.Feed_Buffer(bytes.data(), bytes.size());
    analysis.Start_Buffer_Feed_At_Offset(No_Value, 60);
    const Event_Recorder::Event* event = recorder.Find(orbicle::Event_Code_Start_At_Offset);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Size, 312u);
    EXPECT_EQ(Event_Recorder::U64(*event, 16), 0u);
    EXPECT_EQ(Event_Recorder::U64(*event, 184), 60u);
    EXPECT_EQ(recorder.Count(orbicle::Event_Code_File_Start), 0u);
}

// ---- Options ----

TEST(Orbicle_Internal, SeekOptionForms) {
    struct Case {
        const char16_t* Value;
        std::uint64_t Method;
        std::uint64_t Target;
        std::uint64_t Id;
    };
    const Case cases[] = {
        {u"Frame=100", 3, 100, No_Value},
        {u"00:01:30.5", 2, 90500000000ull, No_Value},
        {u"50%", 1, 5000, No_Value},
        {u"12.5%", 1, 1250, No_Value},
        {u"1234", 0, 1234, No_Value},
        {u"ID=3,Frame=10", 3, 10, 3},
        {u"nothing", No_Value, No_Value, No_Value},
    };
    for (const Case& c : cases) {
        Orbicle_Internal analysis;
        auto* parser = new Recording_Parser;
        analysis.Install_Parser(parser);
        EXPECT_EQ(analysis.Set_Option(u"File_Seek", c.Value), u"");
        EXPECT_EQ(parser->Seek_Method, c.Method) << vosk::WideString(c.Value).Encode_Utf8();
        EXPECT_EQ(parser->Seek_Value, c.Target) << vosk::WideString(c.Value).Encode_Utf8();
        EXPECT_EQ(parser->Seek_Id, c.Id) << vosk::WideString(c.Value).Encode_Utf8();
    }
}

TEST(Orbicle_Internal, SeekOptionAnswers) {
    const std::pair<std::int64_t, const char16_t*> answers[] = {
        {1, u""},
        {2, u"Invalid value"},
        {5, u"Invalid ID"},
        {6, u"Internal error"},
        {-1, u"Feature not supported"},
        {-2, u"Feature not supported / IBI support disabled due to compilation options"},
        {7, u"Unknown error"},
    };
    for (const auto& [code, text] : answers) {
        Orbicle_Internal analysis;
        auto* parser = new Recording_Parser;
        parser->Seek_Answer = code;
        analysis.Install_Parser(parser);
        EXPECT_EQ(analysis.Set_Option(u"file_seek", u"0"), text);
    }
    Orbicle_Internal empty;
    EXPECT_EQ(empty.Set_Option(u"File_Seek", u"0"), u"Error: Reader pointer is empty");
}

TEST(Orbicle_Internal, OptionRouting) {
    Orbicle_Internal analysis;
    EXPECT_EQ(analysis.Set_Option(u"", u"x"), u"");
    EXPECT_EQ(analysis.Set_Option(u"info_capacities", u""), u"Option removed");
    // Not all lower case: the process-wide options answer it.
    EXPECT_NE(analysis.Set_Option(u"Info_Capacities", u""), u"Option removed");
    EXPECT_EQ(analysis.Set_Option(u"File_DvDif_Analysis", u"1"), u"");
    EXPECT_TRUE(analysis.Config.Get_File_DvDif_Analysis());
    const float speed = Global_Config::Instance().Get_ParseSpeed();
    EXPECT_EQ(analysis.Set_Option(u"ParseSpeed", u"0.25"), u"");
    EXPECT_FLOAT_EQ(Global_Config::Instance().Get_ParseSpeed(), 0.25f);
    Global_Config::Instance().Set_ParseSpeed(speed);
    analysis.Install_Parser(new Recording_Parser);
    EXPECT_EQ(analysis.Set_Option(u"Create_Dummy", u""), u"");
    EXPECT_EQ(analysis.Parser, nullptr);
}

TEST(Orbicle_Internal, InformPointerAnswersAddressAndLength) {
    Orbicle_Internal analysis;
    const vosk::WideString plain = analysis.Set_Option(u"File_Inform_StringPointer", u"");
    EXPECT_EQ(plain, vosk::Make_WideString_Int64u(reinterpret_cast<std::uintptr_t>(analysis.Report_Text.data())) +
                         u":" + vosk::Make_WideString_Int64u(analysis.Report_Text.size()));

    const vosk::WideString packed = analysis.Set_Option(u"File_Inform_StringPointer", u"zlib+base64");
    const std::size_t colon = packed.find(u':');
    ASSERT_NE(colon, vosk::WideString::npos);
    EXPECT_EQ(vosk::WideString(packed.substr(colon + 1)).Parse_Int64u(), analysis.Report_Text.size());
    const std::string compressed = vosk::Decode_Base64(analysis.Report_Text);
    std::vector<Bytef> out(64);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()),
              Z_OK);
}

// ---- Field queries ----

TEST(Orbicle_Internal, OutOfRangeQueriesAnswerEmpty) {
    Orbicle_Internal analysis;
    Add_Stream(analysis, StreamKind::General, {{u"Format", u"DV"}});
    Add_Stream(analysis, StreamKind::Video, {{u"Format", u"DV"}});
    Add_Stream(analysis, StreamKind::Video, {});
    const std::uint64_t video_rows = Global_Config::Instance().Get_Field_Definitions(StreamKind::Video)->size();

    EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::None), 0u);
    EXPECT_EQ(analysis.Get_Stream_Count(static_cast<StreamKind>(-1)), 0u);
    EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::Video), 2u);
    EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::Video, 5), 0u);
    EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::Video, 0), video_rows);
    EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::Audio), 0u);

    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 2, u"Format"), u"");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::None, 0, u"Format"), u"");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"NoSuchField"), u"");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"Format", static_cast<InfoColumn>(9)), u"");
    EXPECT_EQ(analysis.Get_Field_By_Index(StreamKind::Video, 0, video_rows), u"");
    EXPECT_EQ(analysis.Get_Field_By_Index(StreamKind::Video, 0, No_Value), u"");
    EXPECT_EQ(analysis.Get_Field_By_Index(StreamKind::Video, 0, 0, static_cast<InfoColumn>(9)), u"");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 7, u"VideoCount"), u"");
    // Other columns come from the definitions.
    EXPECT_EQ(analysis.Get_Field_By_Index(StreamKind::Video, 0, Row_Of(StreamKind::Video, u"Format"), InfoColumn::Name),
              u"Format");
}

TEST(Orbicle_Internal, LegacyNamesAnswerUnderCurrentNames) {
    Orbicle_Internal analysis;
    Add_Stream(analysis, StreamKind::General, {{u"Duration/String", u"1 min 2 s"}, {u"OverallBitRate", u"25000000"}});
    Add_Stream(analysis, StreamKind::Video, {{u"BitRate", u"24000000"}});
    Add_Stream(analysis, StreamKind::Audio, {{u"Channel(s)", u"2"}});

    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"PlayTime_String"), u"1 min 2 s");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Duration_String"), u"1 min 2 s");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"Channels"), u"2");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"BitRate"), u"25000000");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"BitRate"), u"24000000");
}

TEST(Orbicle_Internal, CountsAreComputedAndEmptyWhenZero) {
    Orbicle_Internal analysis;
    Add_Stream(analysis, StreamKind::General, {});
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"VideoCount"), u"");
    Add_Stream(analysis, StreamKind::Video, {});
    Add_Stream(analysis, StreamKind::Video, {});
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"VideoCount"), u"2");
}

TEST(Orbicle_Internal, FormatListsJoinTheStreams) {
    Orbicle_Internal analysis;
    Add_Stream(analysis, StreamKind::General, {});
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Text_Format_List"), u"");
    Add_Stream(analysis, StreamKind::Text, {});
    Add_Stream(analysis, StreamKind::Text, {{u"Format", u"SRT"}, {u"CodecID/Hint", u"SubRip"}});
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Text_Format_List"), u" / SRT");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Text_Format_WithHint_List"), u" / SRT (SubRip)");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Text_Codec_List"), u" / SRT");
    analysis.Streams[orbicle::Index_Of(StreamKind::Text)][1].Get_Item_Growing(Row_Of(StreamKind::Text, u"Format")) =
        u"";
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Text_Format_List"), u"");
}

TEST(Orbicle_Internal, FormatStringFallsBackToFormat) {
    Orbicle_Internal analysis;
    Add_Stream(analysis, StreamKind::Video, {{u"Format", u"DV"}, {u"Format/String", u""}});
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"Format/String"), u"DV");
}

TEST(Orbicle_Internal, ExtraFieldsAnswerTheirColumns) {
    Orbicle_Internal analysis;
    Add_Stream(analysis, StreamKind::Video, {});
    vosk::WideStringList row;
    row.push_back(u"Errors_Stats_Begin");
    row.push_back(u"0 0");
    analysis.Stream_Extras[orbicle::Index_Of(StreamKind::Video)][0].push_back(row);
    const std::uint64_t defined = Global_Config::Instance().Get_Field_Definitions(StreamKind::Video)->size();
    EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::Video, 0), defined + 1);
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"Errors_Stats_Begin"), u"0 0");
    EXPECT_EQ(analysis.Get_Field_By_Index(StreamKind::Video, 0, defined), u"0 0");
    EXPECT_EQ(analysis.Get_Field_By_Index(StreamKind::Video, 0, defined, InfoColumn::Group), u"");
}

// An import reads every field of a stream in one pass: the values are those of the reads one by one, the
// presented ones too (the counts, the format text, the highest format, the layouts in the 2018 naming).
TEST(Orbicle_Internal, VisitedValuesAreTheValuesReadOneByOne) {
    for (const bool presented : {false, true}) {
        Orbicle_Internal analysis;
        analysis.Config.Set_File_HighestFormat(presented);
        analysis.Config.Set_File_ChannelLayout(presented);
        Add_Stream(analysis, StreamKind::General, {{u"Format", u"MPEG-PS"}});
        Add_Stream(analysis, StreamKind::Video, {{u"Format", u"MPEG Video"}, {u"Format/String", u""}});
        Add_Stream(analysis, StreamKind::Audio,
                   {{u"Format", u"DTS"},
                    {u"Format_Profile", u"Express"},
                    {u"ChannelLayout", u"FL FR FC LFE BL BR"},
                    {u"ChannelLayout_Original", u"FL FR"}});
        vosk::WideStringList extra;
        extra.push_back(u"BedChannelConfiguration");
        extra.push_back(u"FL FR");
        analysis.Stream_Extras[orbicle::Index_Of(StreamKind::Audio)][0].push_back(extra);
        vosk::WideStringList name_only;
        name_only.push_back(u"Without value");
        analysis.Stream_Extras[orbicle::Index_Of(StreamKind::Audio)][0].push_back(name_only);

        for (const StreamKind kind : {StreamKind::General, StreamKind::Video, StreamKind::Audio}) {
            const std::uint64_t fields = analysis.Get_Stream_Count(kind, 0);
            const std::uint64_t defined = orbicle::Field_Rows::Of(kind).Size();
            std::uint64_t visited = 0;
            EXPECT_TRUE(analysis.Visit_Field_Values(
                kind, 0, [&](std::uint64_t index, const vosk::WideString* name, const vosk::WideString& value) {
                    EXPECT_EQ(index, visited++);
                    EXPECT_EQ(name != nullptr, index >= defined);
                    if (name) {
                        EXPECT_EQ(*name, analysis.Get_Field_By_Index(kind, 0, index, InfoColumn::Name));
                    }
                    EXPECT_EQ(value, analysis.Get_Field_By_Index(kind, 0, index)) << index;
                }));
            EXPECT_EQ(visited, fields);
        }
        const std::uint64_t layout = Row_Of(StreamKind::Audio, u"ChannelLayout");
        EXPECT_EQ(analysis.Get_Field_By_Index(StreamKind::Audio, 0, layout),
                  presented ? u"L R C LFE Lb Rb" : u"FL FR FC LFE BL BR");
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"Format"), presented ? u"DTS LBR" : u"DTS");
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"Format/String"), u"MPEG Video");
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"AudioCount"), u"1");
        EXPECT_FALSE(analysis.Visit_Field_Values(StreamKind::Audio, 1, [](auto, auto, const auto&) {}));
    }
}

TEST(Orbicle_Internal, StreamKindFromFieldName) {
    EXPECT_EQ(orbicle::Get_StreamKind_From_Field_Name(u"VideoCount", 5), StreamKind::Video);
    EXPECT_EQ(orbicle::Get_StreamKind_From_Field_Name(u"Menu_Format_List", 12), StreamKind::Menu);
    EXPECT_EQ(orbicle::Get_StreamKind_From_Field_Name(u"Audio", 99), StreamKind::Audio);
    EXPECT_EQ(orbicle::Get_StreamKind_From_Field_Name(u"video", 0), StreamKind::None);
}

// ---- Side-car index ----

TEST(Orbicle_Internal, SideCarIndexListsSiblingCaptions) {
    Scratch_Folder folder;
    const vosk::WideString name = folder.Write("clip.mov", Pattern(10));
    folder.Write("clip.srt", Pattern(10));
    Orbicle_Internal analysis;
    const std::string index = analysis.Gather_Side_Car_Index(name);
    EXPECT_EQ(index, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                     "<indexFile xmlns=\"urn:digimetrics-xml-wrapper\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xsi:schemaLocation=\"urn:digimetrics-xml-wrapper DMSCLIP.XSD\">\r\n"
                     " <clip source=\"main\" file=\"clip.mov\" />\r\n"
                     " <clip file=\"clip.srt\" />\r\n"
                     "</indexFile>\r\n");
    // A source is not its own side-car; no sibling, no index.
    const vosk::WideString alone = folder.Write("solo.srt", Pattern(10));
    EXPECT_EQ(analysis.Gather_Side_Car_Index(alone), "");
}

TEST(Orbicle_Internal, SideCarIndexFindsDeliveryFiles) {
    Scratch_Folder folder;
    const vosk::WideString name = folder.Write("show_part1.mov", Pattern(10));
    const vosk::WideString audio = folder.Write("show_x_audio.mp4", Pattern(10));
    Orbicle_Internal analysis;
    const std::string index = analysis.Gather_Side_Car_Index(name);
    EXPECT_NE(index.find(" <clip file=\"" + audio.Encode_Utf8() + "\" />\r\n"), std::string::npos);
}

// Names holding XML markup characters are written as references, so that the index reads them back as written.
TEST(Orbicle_Internal, SideCarIndexEscapesNames) {
    Scratch_Folder folder;
    const vosk::WideString name = folder.Write("Tom & \"Jerry\" <1>.dv", Pattern(10));
    folder.Write("Tom & \"Jerry\" <1>.srt", Pattern(10));
    Orbicle_Internal analysis;
    const std::string index = analysis.Gather_Side_Car_Index(name);
    EXPECT_NE(index.find(" <clip source=\"main\" file=\"Tom &amp; &quot;Jerry&quot; &lt;1&gt;.dv\" />\r\n"),
              std::string::npos);
    EXPECT_NE(index.find(" <clip file=\"Tom &amp; &quot;Jerry&quot; &lt;1&gt;.srt\" />\r\n"), std::string::npos);
}

// The extensions files of these formats are commonly given are expected ones: no conformance warning.
TEST(Orbicle_Internal, CommonExtensionsOfTheFormatsAreExpected) {
    Scratch_Folder folder;
    struct Case {
        const char* Fixture;
        const char* Name;
        const char16_t* Format;
    };
    const Case cases[] = {{"still-64.avif", "still.avif", u"HEIF"},
                          {"vp9-opus.webm", "sound.weba", u"WebM"},
                          {"wav-bext.wav", "sound.bwf", u"Wave"},
                          {"wav-rf64.wav", "sound.rf64", u"Wave"},
                          {"avi2-pal-3.avi", "movie.divx", u"AVI"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const vosk::WideString name =
            folder.Write(c.Name, trelvox_test::Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/" + c.Fixture));
        Orbicle_Internal analysis;
        ASSERT_EQ(analysis.Open_File(name), 1u);
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format"), c.Format);
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileExtension_Invalid"), u"");
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"ConformanceWarnings"), u"");
    }
    // An extension of another format still is not.
    Orbicle_Internal other;
    ASSERT_EQ(other.Open_File(folder.Write(
                  "movie.weba", trelvox_test::Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/avi2-pal-3.avi"))),
              1u);
    EXPECT_EQ(other.Get_Field_By_Name(StreamKind::General, 0, u"FileExtension_Invalid"), u"avi divx");
}

} // namespace orbicle_internal_test
