/*
 * Checks how the analyzer turns parts of its buffer into demux event records and hands them to a
 * registered callback. The fixture registers a capture object with the configuration, attaches an
 * accepted parser and points it at a patterned buffer. A test then sets parser fields directly,
 * triggers an emit or a flush, and compares the copied records with the expected offsets, codes
 * and times. The demux level is process-wide, so the fixture saves it and puts it back. The tests
 * outside the fixture use a bare parser.
 */
#include "Framework_Test_Parsers.h"
#include "support/Demux_Capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace demux_events_test {

namespace {

using framework_test::Analysis;
using framework_test::Event_Log;
using orbicle::Demux_Event_Record;
using orbicle::Event_Record_Header;
using orbicle::File__Analyze;
using orbicle::Global_Config;
using orbicle::No_Value;

// What a demux record carries, read during its delivery (its pointers are valid only then).
struct Demux_Capture {
    // Record is a byte copy, so its inner pointers must not be followed once the callback has
    // returned; tests read the vectors instead. Source_Pointer is kept for comparing addresses
    // only.
    struct Event {
        Demux_Event_Record Record;
        std::vector<std::uint8_t> Data;
        std::vector<std::uint64_t> Sources, Buffers;
        std::vector<std::uint8_t> Raw;
        const std::uint64_t* Source_Pointer;
    };
    std::vector<Event> Events;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        // The size tells this record from other kinds: another length is passed over, and the
        // memcpy below copies exactly this many bytes.
        if (size != sizeof(Demux_Event_Record)) return;
        auto* capture = reinterpret_cast<Demux_Capture*>(handle);
        Event event;
        std::memcpy(&event.Record, record, sizeof event.Record);
        const Demux_Event_Record& r = event.Record;
        if (r.Data) event.Data.assign(r.Data, r.Data + r.Data_Size);
        if (r.Source_Offsets) event.Sources.assign(r.Source_Offsets, r.Source_Offsets + r.Offset_Count);
        if (r.Buffer_Offsets) event.Buffers.assign(r.Buffer_Offsets, r.Buffer_Offsets + r.Offset_Count);
        if (r.Raw_Data) event.Raw.assign(r.Raw_Data, r.Raw_Data + r.Raw_Size);
        event.Source_Pointer = r.Source_Offsets;
        capture->Events.push_back(std::move(event));
    }

    // The object's own address goes in as the handle that Receive casts back, so the capture must
    // not move or die while the configuration can still send events.
    void Register(orbicle::Analysis_Config& config) {
        trelvox_test::Register_Event_Callback(config, &Demux_Capture::Receive, this);
    }
};

// An accepted parser holding a buffer, with demux output on at every level.
class DemuxEvents : public ::testing::Test {
protected:
    // The callback is registered and the parser attached before acceptance. Acceptance matters
    // because events of an unaccepted parser are held back, which would leave Capture empty in the
    // tests.
    void SetUp() override {
        Saved_Demux = Global_Config::Instance().Get_Demux();
        Global_Config::Instance().Set_Demux(7);
        Capture.Register(Config);
        Parser = std::make_unique<File__Analyze>();
        Parser->Attach_Analysis(&Config, nullptr);
        Parser->Open_Input(100000);
        Parser->Accept_Parser("Test");
        for (std::size_t i = 0; i < Bytes.size(); ++i)
            Bytes[i] = static_cast<std::uint8_t>(i);
        Parser->Buffer_Data = Bytes.data();
        Parser->Buffer_Length = Bytes.size();
    }
    void TearDown() override { Global_Config::Instance().Set_Demux(Saved_Demux); }

    std::uint8_t Saved_Demux = 0;
    orbicle::Analysis_Config Config;
    Demux_Capture Capture;
    std::unique_ptr<File__Analyze> Parser;
    // After SetUp each byte holds its index modulo 256, so the first byte of a payload shows where
    // it was cut from the buffer.
    std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(400);
};

TEST(EventRecord, UnknownDtsIsReplacedByPts) {
    File__Analyze parser;
    parser.Source_Offset = 1000;
    parser.Buffer_Cursor = 20;
    parser.Element_Read_Offset = 3;
    parser.Frame_Number = 9;
    parser.Timing_Current.PTS = 4000;
    Event_Record_Header head;
    // Starting from 0xFF makes the zero in Reserved proof that the initializer wrote it.
    std::memset(&head, 0xFF, sizeof head);
    parser.Init_Event_Record(&head, 0x00700400, sizeof head);
    EXPECT_EQ(head.Reserved, 0u);
    EXPECT_EQ(head.Record_Size, sizeof head);
    // Source offset, buffer cursor and read offset within the element add up: 1000 + 20 + 3.
    EXPECT_EQ(head.Stream_Offset, 1023u);
    EXPECT_EQ(head.Frame_Number, 9u);
    EXPECT_EQ(head.PTS, 4000u); // +208
    EXPECT_EQ(head.DTS, 4000u); // +216
    EXPECT_EQ(offsetof(Event_Record_Header, PTS), 208u);
    EXPECT_EQ(offsetof(Event_Record_Header, DTS), 216u);
}

TEST_F(DemuxEvents, LevelMaskSelectsWhichParsersSend) {
    // The global level and the parser's mask must share a bit: 1 & 2 is 0, so nothing is sent,
    // while 7 & 2 is 2 and lets the second parser through.
    Global_Config::Instance().Set_Demux(1);
    File__Analyze container;
    container.Demux_Level_Mask = 2;
    container.Attach_Analysis(&Config, nullptr);
    container.Accept_Parser("Container");
    container.Emit_Demux_Event(Bytes.data(), 4);
    EXPECT_TRUE(Capture.Events.empty());

    Global_Config::Instance().Set_Demux(7);
    File__Analyze again;
    again.Demux_Level_Mask = 2;
    again.Attach_Analysis(&Config, nullptr);
    again.Accept_Parser("Container");
    again.Emit_Demux_Event(Bytes.data(), 4, 2);
    ASSERT_EQ(Capture.Events.size(), 1u);
    EXPECT_EQ(Capture.Events[0].Record.Content_Type, 2);
    EXPECT_EQ(Capture.Events[0].Data, std::vector<std::uint8_t>({0, 1, 2, 3}));
}

TEST_F(DemuxEvents, CodeCarriesFormatOfDeepestLevel) {
    Parser->Stream_Id_Count = 2;
    Parser->Stream_Id_Formats[0] = 1;
    Parser->Stream_Id_Formats[1] = 2;
    Parser->Stream_Ids[0] = 0x100;
    Parser->Current_Element_Code = 0xE0;
    Parser->Emit_Demux_Event(Bytes.data(), 8);
    Parser->Stream_Id_Count = 0;
    Parser->Emit_Demux_Event(Bytes.data(), 8);
    ASSERT_EQ(Capture.Events.size(), 2u);
    // The top byte is the format at index count - 1, here Stream_Id_Formats[1] = 2. With a count
    // of 0 there is no level to take it from and the byte is 0.
    EXPECT_EQ(Capture.Events[0].Record.Header.Code, 0x02AF0004u);
    EXPECT_EQ(Capture.Events[0].Record.Header.Stream_Ids[0], 0x100u);
    EXPECT_EQ(Capture.Events[0].Record.Header.Stream_Ids[1], 0xE0u); // the element being sent
    EXPECT_EQ(Parser->Stream_Ids[1], No_Value);                      // and forgotten afterwards
    EXPECT_EQ(Capture.Events[1].Record.Header.Code, 0x00AF0004u);
}

TEST_F(DemuxEvents, OffsetTablesAreRebasedOnTheReadPoint) {
    Parser->Offset_Map_Buffer = {0, 100, 200};
    Parser->Offset_Map_Source = {1000, 5000, 9000};
    Parser->Emit_Demux_Event(Bytes.data(), 10);
    Parser->Buffer_Cursor = 150;
    Parser->Emit_Demux_Event(Bytes.data() + 150, 10);
    ASSERT_EQ(Capture.Events.size(), 2u);
    // At the start of the buffer the parser's own tables are passed.
    EXPECT_EQ(Capture.Events[0].Source_Pointer, Parser->Offset_Map_Source.data());
    EXPECT_EQ(Capture.Events[0].Sources, std::vector<std::uint64_t>({1000, 5000, 9000}));
    // At cursor 150 the entry for buffer offset 100 is the last one at or before the read point,
    // so the entry for 0 drops out. Its source becomes 5000 + 50 and its buffer offset 0; the next
    // entry keeps source 9000 and moves to 200 - 150 = 50.
    EXPECT_EQ(Capture.Events[1].Record.Offset_Count, 2u);
    EXPECT_EQ(Capture.Events[1].Sources, std::vector<std::uint64_t>({5050, 9000}));
    EXPECT_EQ(Capture.Events[1].Buffers, std::vector<std::uint64_t>({0, 50}));
    EXPECT_EQ(Parser->Offset_Map_Source, std::vector<std::uint64_t>({1000, 5000, 9000})); // left as they were
}

TEST_F(DemuxEvents, PairedOffsetTablesAreRebasedByHalfTheReadPoint) {
    Parser->Offset_Map_Buffer = {0, 0, 100, 100};
    Parser->Offset_Map_Source = {1000, 2000, 5000, 6000};
    Parser->Buffer_Cursor = 300;
    Parser->Emit_Demux_Event(Bytes.data() + 300, 10);
    ASSERT_EQ(Capture.Events.size(), 1u);
    // Each buffer offset occurs twice here, so the read point counts as 300 / 2 = 150. The pair at
    // 100 is then 50 behind it, and both of its sources move on by 50.
    EXPECT_EQ(Capture.Events[0].Sources, std::vector<std::uint64_t>({5050, 6050}));
    EXPECT_EQ(Capture.Events[0].Buffers, std::vector<std::uint64_t>({0, 0}));
}

TEST_F(DemuxEvents, RawPayloadFollowsTheSizeRatio) {
    Parser->Buffer_Length = 100;
    Parser->Sub_Copy_Size = 200;
    Parser->Sub_Copy_Buffer = std::make_unique<std::uint8_t[]>(200);
    for (int i = 0; i < 200; ++i)
        Parser->Sub_Copy_Buffer[i] = static_cast<std::uint8_t>(i);
    Parser->Buffer_Cursor = 10;
    Parser->Element_Data_Size = 30;
    Parser->Emit_Demux_Event(Bytes.data() + 10, 30);
    ASSERT_EQ(Capture.Events.size(), 1u);
    // The second buffer is twice as long as the main one (200 to 100), so 30 bytes at offset 10
    // correspond to 60 bytes at offset 20.
    ASSERT_EQ(Capture.Events[0].Raw.size(), 60u);
    EXPECT_EQ(Capture.Events[0].Raw.front(), 20);
}

TEST_F(DemuxEvents, FlushSendsTheFrameOneLevelUp) {
    Parser->Stream_Id_Count = 2;
    Parser->Stream_Ids[0] = 0x44;
    Parser->Stream_Id_Formats[0] = 1;
    Parser->Stream_Id_Formats[1] = 3;
    Parser->Bytes_Consumed_Total = 5000;
    Parser->Buffer_Cursor = 16;
    Parser->Frame_Check_Offset = 116;
    // The flush sends the bytes from the cursor to Frame_Check_Offset, 116 - 16 = 100. The depth
    // is 1 only for the record; the parser's count of 2 is back afterwards.
    Parser->Flush_Demux_Data(true);
    ASSERT_EQ(Capture.Events.size(), 1u);
    const Demux_Event_Record& record = Capture.Events[0].Record;
    EXPECT_EQ(record.Header.Code, 0x01AF0004u);
    EXPECT_EQ(record.Header.Stream_Id_Depth, 1u);
    EXPECT_EQ(record.Header.Stream_Ids[0], 0x44u);
    EXPECT_EQ(record.Frame_Flag, 1u);
    EXPECT_EQ(record.Data_Size, 100u);
    EXPECT_EQ(Capture.Events[0].Data.front(), 16);
    EXPECT_EQ(Parser->Stream_Id_Count, 2u);
    EXPECT_EQ(Parser->Stream_Ids[0], 0x44u);
    // The next check starts at an absolute position, 5000 + 116, and the offset relative to the
    // buffer starts over.
    EXPECT_EQ(Parser->Frame_Check_From, 5116u);
    EXPECT_EQ(Parser->Frame_Check_Offset, 0);

    Parser->Frame_Check_Offset = 50;
    // Dropping moves the check position in the same way, 5000 + 50, but sends nothing.
    Parser->Drop_Demux_Data();
    EXPECT_EQ(Capture.Events.size(), 1u);
    EXPECT_EQ(Parser->Frame_Check_From, 5050u);
}

TEST_F(DemuxEvents, WholeBufferIsSentAsOneTimedFrame) {
    std::uint64_t missing = 0;
    Config.Set_File_Buffer_Size_Hint_Pointer(&missing);
    Parser->Source_Size = 1000;
    EXPECT_FALSE(Parser->Demux_Whole_Buffer_As_Frame());
    // The source has 1000 bytes and the buffer 400, so the call refuses and reports the 600 still
    // needed through the hint pointer.
    EXPECT_EQ(missing, 600u);
    EXPECT_TRUE(Capture.Events.empty());

    Parser->Source_Size = Bytes.size();
    Parser->Frame_Number = 2;
    EXPECT_TRUE(Parser->Demux_Whole_Buffer_As_Frame());
    ASSERT_EQ(Capture.Events.size(), 1u);
    const Demux_Event_Record& record = Capture.Events[0].Record;
    EXPECT_EQ(record.Header.PTS, 83333333u); // 2 / 24 s
    EXPECT_EQ(record.Header.DTS, 83333333u);
    // Times are in nanoseconds, rounded to nearest: 1/24 s is 41666666.67 and goes up, while 2/24
    // s is 83333333.33 and goes down.
    EXPECT_EQ(record.Header.Duration, 41666667u);
    EXPECT_EQ(record.Data_Size, Bytes.size());
    EXPECT_EQ(record.Frame_Flag, 1u);
    // The hint points at a local variable, and Config outlives this test body.
    Config.Set_File_Buffer_Size_Hint_Pointer(nullptr);
}

TEST_F(DemuxEvents, EventsOfUnacceptedParserWaitForAcceptance) {
    File__Analyze candidate;
    candidate.Attach_Analysis(&Config, nullptr);
    candidate.Emit_Demux_Event(Bytes.data(), 4);
    EXPECT_TRUE(Capture.Events.empty());
    // Acceptance releases the event that was held back, without another emit call.
    candidate.Accept_Parser("Late");
    EXPECT_EQ(Capture.Events.size(), 1u);
}

TEST(TraceDetails, ClearEmptiesTheTraceText) {
    std::string trace = "old trace";
    File__Analyze parser;
    parser.Trace_Output = &trace;
    parser.Clear_Trace_Details();
    EXPECT_TRUE(trace.empty());
}

} // namespace

} // namespace demux_events_test
