/*
 * Drives event records from Send_Event to a registered callback and checks what arrives: shifted
 * frame numbers and times, records held per parser, captions held back, file names, and the dump
 * files written when no callback is set. The callback and its user handle travel as numbers inside
 * a registration text, so the callbacks here turn the 64-bit handle back into the object that
 * collects results. Pointers in a record may be dead once delivery returns, so Record_Event copies
 * what they designate and the tests inspect those copies. The fixture's Config is shared with its
 * Sender, and a change to a Config field takes effect at the next delivery. Captions aside, a null
 * parser means delivery at once, while a parser address makes the record wait for
 * Flush_Pending_Events.
 */
#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Event_Sender.h"
#include "config/Global_Config.h"

#include "WideString.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orbicle {
namespace event_sender_test {
namespace {

using vosk::WideString;

// What the test callback keeps of one record: its bytes and the texts or data its pointers designated.
struct Received {
    // The record exactly as delivered. Pointer fields inside these bytes may be compared after
    // delivery but not followed.
    std::vector<unsigned char> Bytes;
    std::string Text;    // DV frame error text, or the demux data
    std::u16string Wide; // caption text
    // Copies the code out instead of casting the pointer, since a byte buffer promises neither
    // alignment nor the right type. Bytes must hold at least a full code.
    Event_Code Code() const {
        Event_Code code;
        std::memcpy(&code, Bytes.data(), sizeof code);
        return code;
    }
    // Valid just for records that start with the common head. The 24-byte DV frame record is
    // shorter than that head, so use Code() for it.
    Event_Record_Header Header() const {
        Event_Record_Header header;
        std::memcpy(&header, Bytes.data(), sizeof header);
        return header;
    }
};

// Two lists kept in step: Addresses[i] is where the record copied into Events[i] lay during
// delivery. The address lets a test prove that a record was handed over without a copy.
struct Recorder {
    std::vector<Received> Events;
    std::vector<const unsigned char*> Addresses;
};

void Record_Event(const unsigned char* record, std::uint64_t size, std::uint64_t user_handle) {
    // The handle is the Recorder's own address, written as a number by Registration_For. The
    // Recorder must therefore stay in place and alive as long as records can be delivered.
    auto* recorder = reinterpret_cast<Recorder*>(static_cast<std::uintptr_t>(user_handle));
    Received received;
    received.Bytes.assign(record, record + size);
    Event_Code code;
    std::memcpy(&code, record, sizeof code);
    if (code == Event_Code_DvDif_Frame) {
        const char* text;
        // The DV record is read as raw bytes: the pointer is fetched from its fixed offset, and
        // its text is copied now because the producer or sender may release it afterwards.
        std::memcpy(&text, record + DvDif_Frame_Error_Text_Offset, sizeof text);
        if (text) received.Text = text;
    } else if ((code & 0xFFFFFF) == (Event_Code_Demux & 0xFFFFFF) && size == Event_Size_Demux) {
        // The mask in this branch drops the top byte of the code, so a demux record matches
        // whichever parser number it carries; Send_Demux puts a stream format there.
        Demux_Event_Record demux;
        std::memcpy(&demux, record, sizeof demux);
        // The data has a length and no terminator, so it is taken by Data_Size and may contain
        // zero bytes.
        if (demux.Data) received.Text.assign(reinterpret_cast<const char*>(demux.Data), demux.Data_Size);
    } else if (code == Event_Code_Caption && size == Event_Size_Caption) {
        Caption_Text_Event caption;
        std::memcpy(&caption, record, sizeof caption);
        if (caption.Content) received.Wide = caption.Content;
        // Rows are not read as terminated texts: exactly Column_Count characters of the first row
        // are appended. Content "hello" and row "ab" with two columns give "helloab".
        if (caption.Row_Values && caption.Row_Count)
            received.Wide += std::u16string(caption.Row_Values[0], caption.Column_Count);
    }
    recorder->Events.push_back(std::move(received));
    recorder->Addresses.push_back(record);
}

// Builds the text that Set_Event_Callback parses, naming Record_Event as the callback and the
// given recorder as its handle. The recorder is referred to by address, not copied.
WideString Registration_For(Recorder& recorder) {
    WideString text(u"CallBack=memory://");
    text += vosk::Make_WideString_Int64u(reinterpret_cast<std::uintptr_t>(&Record_Event));
    text += u";UserHandler=memory://";
    text += vosk::Make_WideString_Int64u(reinterpret_cast<std::uintptr_t>(&recorder));
    return text;
}

// A record with a common head, as a parser prepares it: zeroed, then code, size, path and timing.
template <class Record = Event_Record_Header>
Record Make_Record(Event_Code code, std::uint64_t frame = 0, std::uint64_t pts = Event_Value_Unknown) {
    Record record;
    // Zeroing the whole record leaves payload pointers null and counts 0, so a test sets just the
    // payload fields it needs.
    std::memset(&record, 0, sizeof record);
    // This view requires that Record begins with the common head, which rules out Dv_Frame_Record.
    auto& header = reinterpret_cast<Event_Record_Header&>(record);
    header.Code = code;
    header.Record_Size = sizeof record;
    header.Frame_Number = frame;
    // Zero would be a real frame number or time and would be shifted by the offsets; the unknown
    // value is what marks a field as not set.
    header.Frame_Number_Further = Event_Value_Unknown;
    header.PCR = Event_Value_Unknown;
    header.PTS = pts;
    // PTS and DTS start out equal, so a test can expect the same result from both after a shift.
    header.DTS = pts;
    header.Duration = Event_Value_Unknown;
    return record;
}

// Describes one nesting level per list position, outermost first. The depth comes from ids alone,
// so the three lists must have the same length, and no more than the record's 16 levels.
void Set_Path(Event_Record_Header& header, std::initializer_list<std::uint64_t> ids,
              std::initializer_list<std::uint8_t> widths, std::initializer_list<std::uint8_t> formats) {
    header.Stream_Id_Depth = ids.size();
    std::copy(ids.begin(), ids.end(), header.Stream_Ids);
    std::copy(widths.begin(), widths.end(), header.Stream_Id_Widths);
    std::copy(formats.begin(), formats.end(), header.Stream_Id_Formats);
}

// The 24-byte DV frame record: code, frame fields, then the error text pointer.
struct Dv_Frame_Record {
    std::uint32_t Code = Event_Code_DvDif_Frame;
    // Distinct non-zero bytes make any change to the frame fields show up in a byte comparison.
    std::uint8_t Fields[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const char* Error_Text = nullptr;
};
// 4 + 12 + 8 bytes, which puts the pointer at offset 16. This holds only with 8-byte pointers.
static_assert(sizeof(Dv_Frame_Record) == Event_Size_DvDif_Frame);

class EventSenderTest : public ::testing::Test {
protected:
    // Must be declared before Sender, which is constructed from it; members are initialised in
    // declaration order.
    Analysis_Config Config;
    Event_Sender Sender{Config};
    Recorder Received_Events;

    // An empty answer means the text was accepted. A failed ASSERT here returns from this helper
    // only, so the calling test would go on running.
    void Register() { ASSERT_EQ(Sender.Set_Event_Callback(Registration_For(Received_Events)), u""); }
    std::vector<Received>& Events() { return Received_Events.Events; }
};

TEST(EventRecords, CodeFieldsAndGeneralHeader) {
    // The parser takes the top byte, the id the two middle bytes and the version the low byte: 3,
    // 0xB001 and 1 make 0x03B00101.
    EXPECT_EQ(Make_Event_Code(3, 0xB001, 1), Event_Code_DvDif_Frame_Counts);
    EXPECT_EQ(Event_Parser_Of(Event_Code_DvDif_Frame), 3);
    EXPECT_EQ(Event_Id_Of(Event_Code_File_Start), 0x7001);
    EXPECT_EQ(Event_Version_Of(Event_Code_Demux), 4);

    Log_Event_Record log;
    std::memset(&log, 0, sizeof log);
    Init_General_Event_Header(&log, Event_Code_Log, sizeof log);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&log);
    // Little-endian code and size at their fixed offsets, depth 0, everything else of the head 0xFF.
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[2], 0x0F);
    // 352 is 0x160, so the low byte 0x60 comes first and 0x01 follows.
    EXPECT_EQ(bytes[8], 352 & 0xFF);
    EXPECT_EQ(bytes[9], 352 >> 8);
    EXPECT_EQ(log.Header.Stream_Id_Depth, 0u);
    EXPECT_EQ(log.Header.Reserved, 0xFFFFFFFFu);
    EXPECT_EQ(log.Header.PTS, Event_Value_Unknown);
    // The record was zeroed before the call, so 0xFF here shows that the fill reaches as far as
    // byte 311, while the zero in Kind shows that it stops before the payload.
    EXPECT_EQ(bytes[311], 0xFF);
    EXPECT_EQ(log.Kind, 0); // the payload is left to the writer
}

TEST(EventCallbackText, ParsesAndFormats) {
    struct Case {
        const char16_t* Value;
        const char16_t* Answer;
        // The text formatted from callback and handle after parsing, which shows what each input
        // changed and what it left alone.
        const char16_t* Read_Back;
    };
    // A part that is missing keeps its previous value, a number that cannot be read becomes 0, and
    // an empty text clears both. The shorter name UserHandle is accepted but written back as
    // UserHandler. Names are case-sensitive, and one unknown name refuses the whole text, even
    // when a valid CallBack stands before it.
    const Case cases[] = {
        {u"CallBack=memory://123;UserHandler=memory://456", u"", u"CallBack=memory://123;UserHandler=memory://456"},
        {u"CallBack=memory://123;UserHandle=memory://456", u"", u"CallBack=memory://123;UserHandler=memory://456"},
        {u"UserHandler=memory://9", u"", u"CallBack=memory://7;UserHandler=memory://9"},
        {u"CallBack=memory://abc", u"", u"CallBack=memory://0;UserHandler=memory://8"},
        {u"", u"", u"CallBack=memory://0;UserHandler=memory://0"},
        // A refused value changes nothing.
        {u"CallBack=memory://123;Foo=1", u"Problem during Event_CallBackFunction value parsing",
         u"CallBack=memory://7;UserHandler=memory://8"},
        {u"callback=memory://123", u"Problem during Event_CallBackFunction value parsing",
         u"CallBack=memory://7;UserHandler=memory://8"},
    };
    for (const Case& c : cases) {
        // 7 and 8 are marker values that no input uses, so a value left untouched can be told from
        // one set to 0. This address is never called.
        Event_Callback_Function callback = reinterpret_cast<Event_Callback_Function>(std::uintptr_t(7));
        std::uint64_t handle = 8;
        EXPECT_EQ(Parse_Event_Callback_Text(WideString(c.Value), callback, handle), c.Answer)
            << WideString(c.Value).Encode_Utf8();
        EXPECT_EQ(Format_Event_Callback_Text(callback, handle), c.Read_Back) << WideString(c.Value).Encode_Utf8();
    }
}

TEST(EventCallbackText, AnalysisConfigKeepsOldCallbackOnBadValue) {
    Analysis_Config config;
    EXPECT_EQ(config.Get_Event_Callback_Text(), u"CallBack=memory://0;UserHandler=memory://0");
    EXPECT_FALSE(config.Has_Event_Callback());
    EXPECT_EQ(config.Set_Event_Callback(u"CallBack=memory://123;UserHandler=memory://456"), u"");
    EXPECT_EQ(config.Get_Event_Callback_Text(), u"CallBack=memory://123;UserHandler=memory://456");
    EXPECT_TRUE(config.Has_Event_Callback());
    // The refused text starts with a valid address 5. The following check proves that this part is
    // not stored before the rest has been parsed.
    EXPECT_EQ(config.Set_Event_Callback(u"CallBack=memory://5;Foo=1"),
              u"Problem during Event_CallBackFunction value parsing");
    EXPECT_EQ(config.Get_Event_Callback_Text(), u"CallBack=memory://123;UserHandler=memory://456");

    // This holder accepts the same text, with either spelling of the handle's name, and exposes
    // the parsed pair as plain fields.
    Shared_Event_Callback shared;
    EXPECT_EQ(shared.Set_Event_Callback(u"CallBack=memory://1;UserHandle=memory://2"), u"");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(shared.Callback), 1u);
    EXPECT_EQ(shared.User_Handle, 2u);
}

TEST_F(EventSenderTest, DeliversDirectlyWithoutCopy) {
    Register();
    Dv_Frame_Record frame;
    frame.Error_Text = "STA";
    // These settings would shift a record that has the common head. They are set so that a wrongly
    // applied shift would alter the DV record's bytes and fail the comparison below.
    Config.Event_Frame_Offset = 100;
    Config.Event_Time_Offset = 5;
    Config.Edit_Range_Start = 10;
    Config.Edit_Range_Rate = 25;
    Sender.Send_Event(nullptr, &frame, sizeof frame, u"a.dv");
    ASSERT_EQ(Events().size(), 1u);
    // The 24-byte DV record has no common head: unchanged, and handed over as it lies.
    EXPECT_EQ(Received_Events.Addresses[0], reinterpret_cast<const unsigned char*>(&frame));
    EXPECT_EQ(std::memcmp(Events()[0].Bytes.data(), &frame, sizeof frame), 0);
    EXPECT_EQ(Events()[0].Text, "STA");

    // Records too small to hold a code, or none at all, are ignored.
    Sender.Send_Event(nullptr, &frame, 3, u"a.dv");
    Sender.Send_Event(nullptr, nullptr, 24, u"a.dv");
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(EventSenderTest, ShiftsFrameNumbersAndTimes) {
    Register();
    struct Case {
        // The unknown value means that a setting is absent, which differs from 0. In the last case
        // the offset 0 counts as present, so the start time is subtracted: 40 ms + 0 - 50 ms would
        // be negative and becomes 0.
        std::uint64_t Frame_Offset, Time_Offset, Start_Time, Remove;
        double Rate;
        std::uint64_t Frame, Pts;
        std::uint64_t Expected_Frame, Expected_Pts;
    };
    constexpr std::uint64_t None = Event_Value_Unknown;
    constexpr std::uint64_t Ms = 1000000;
    // The results stop at 0 for frames as well: frame 4 with 10 frames removed gives 0, and 300 ms
    // less 400 ms gives 0. With an offset and a start time, 40 ms + 5 ms - 10 ms gives 35 ms.
    const Case cases[] = {
        // 10 frames removed at 25 frames per second: 400 ms.
        {None, None, None, 10, 25.0, 4, 300 * Ms, 0, 0},
        {None, None, None, 10, 25.0, 30, 1600 * Ms, 20, 1200 * Ms},
        // Without a rate only the frame number moves.
        {None, None, None, 10, 0.0, 30, 1600 * Ms, 20, 1600 * Ms},
        // Unknown values stay unknown.
        {7, 5 * Ms, None, 10, 25.0, None, None, None, None},
        {7, None, None, 0, 0.0, 3, 40 * Ms, 10, 40 * Ms},
        {None, 5 * Ms, None, 0, 0.0, 3, 40 * Ms, 3, 45 * Ms},
        // The start time is subtracted only together with an added offset.
        {None, 5 * Ms, 10 * Ms, 0, 0.0, 3, 40 * Ms, 3, 35 * Ms},
        {None, None, 10 * Ms, 0, 0.0, 3, 40 * Ms, 3, 40 * Ms},
        // A time before the start becomes 0, not a wrapped-round huge time.
        {None, 0, 50 * Ms, 0, 0.0, 3, 40 * Ms, 3, 0},
    };
    for (const Case& c : cases) {
        Config.Event_Frame_Offset = c.Frame_Offset;
        Config.Event_Time_Offset = c.Time_Offset;
        Config.Event_Start_Time = c.Start_Time;
        Config.Edit_Range_Start = c.Remove;
        Config.Edit_Range_Rate = c.Rate;
        // A fresh record for each case keeps a shift from one case out of the next.
        auto record = Make_Record(Event_Code_Goto_Request, c.Frame, c.Pts);
        Sender.Send_Event(nullptr, &record, sizeof record, u"a.mxf");
        ASSERT_FALSE(Events().empty());
        const Event_Record_Header header = Events().back().Header();
        EXPECT_EQ(header.Frame_Number, c.Expected_Frame) << "case frame " << c.Frame;
        EXPECT_EQ(header.PTS, c.Expected_Pts) << "case frame " << c.Frame;
        EXPECT_EQ(header.DTS, c.Expected_Pts) << "case frame " << c.Frame;
        // The second frame number was never known, so it must stay unknown even in the cases that
        // add 7 to the first.
        EXPECT_EQ(header.Frame_Number_Further, None);
    }
}

TEST_F(EventSenderTest, HeldRecordsWaitForFlushAndKeepTheirOrder) {
    Register();
    // A parser is only an identity to the sender here, so the addresses of two integers are enough
    // to stand for two parsers.
    int parser_a = 0, parser_b = 0;
    char text1[] = "first";
    Dv_Frame_Record frame;
    frame.Error_Text = text1;
    Sender.Send_Event(&parser_a, &frame, sizeof frame, u"a.dv");
    // The producer reuses its memory at once: the held record keeps its own copy of the text.
    std::strcpy(text1, "XXXXX");
    auto counts = Make_Record(Event_Code_File_End, 2);
    Sender.Send_Event(&parser_a, &counts, sizeof counts, u"a.dv");
    auto other = Make_Record(Event_Code_Goto_Request, 9);
    Sender.Send_Event(&parser_b, &other, sizeof other, u"b.dv");
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Sender.Has_Pending_Events(&parser_a));

    Config.Event_Frame_Offset = 100; // applied when the held records are finally sent
    Sender.Flush_Pending_Events(&parser_a);
    // Two records, not three: the flush of parser_a leaves the record of parser_b waiting,
    // although it was queued in the same sender.
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[0].Code(), Event_Code_DvDif_Frame);
    EXPECT_EQ(Events()[0].Text, "first");
    EXPECT_EQ(Events()[1].Code(), Event_Code_File_End);
    // Frame 2 plus the offset of 100. The offset was set after the record was queued, so the shift
    // happens on delivery and not on queuing.
    EXPECT_EQ(Events()[1].Header().Frame_Number, 102u);
    EXPECT_FALSE(Sender.Has_Pending_Events(&parser_a));
    // Flushing a parser with nothing left is allowed and must not deliver its records a second
    // time.
    Sender.Flush_Pending_Events(&parser_a);
    EXPECT_EQ(Events().size(), 2u);

    // A rejected parser's records are discarded and never delivered.
    Sender.Discard_Pending_Events(&parser_b);
    Sender.Flush_Pending_Events(&parser_b);
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(EventSenderTest, HeldDemuxRecordOwnsItsData) {
    Register();
    int parser = 0;
    unsigned char data[] = "payload";
    std::uint64_t sources[] = {1000, 5000};
    std::uint64_t buffers[] = {0, 100};
    auto demux = Make_Record<Demux_Event_Record>(Event_Code_Demux);
    demux.Data = data;
    // Seven bytes leave out the terminating zero of the array, so the receiver has to go by the
    // size.
    demux.Data_Size = 7;
    // One count covers both offset arrays, so each must have at least this many entries when the
    // record is queued.
    demux.Offset_Count = 2;
    demux.Source_Offsets = sources;
    demux.Buffer_Offsets = buffers;
    Sender.Send_Event(&parser, &demux, sizeof demux, u"a.ts");
    // Overwriting the producer's memory before the flush proves that the data was copied when the
    // record was queued.
    std::memset(data, 'X', 7);
    sources[1] = 0;
    Sender.Flush_Pending_Events(&parser);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].Text, "payload");
    Demux_Event_Record received;
    std::memcpy(&received, Events()[0].Bytes.data(), sizeof received);
    // The copies lived until the delivery returned, then were released.
    EXPECT_NE(received.Source_Offsets, sources);
}

// With next-packet mode on, the queue demux, request, demux, end is delivered in three portions:
// the first demux record, then the request with the second demux record, then the end. A demux
// record closes a portion, and the stop flag must be cleared before the next one can start.
TEST_F(EventSenderTest, NextPacketFlushStopsAfterEachDemuxRecord) {
    Register();
    Config.Set_File_NextPacket(true);
    int parser = 0;
    const Event_Code codes[] = {Event_Code_Demux, Event_Code_Goto_Request, Event_Code_Demux, Event_Code_File_End};
    for (Event_Code code : codes) {
        // The larger demux type serves as storage for all four codes. The size passed to
        // Send_Event decides how much counts, so for the other codes only the common head is sent.
        auto record = Make_Record<Demux_Event_Record>(code);
        Sender.Send_Event(&parser, &record, code == Event_Code_Demux ? Event_Size_Demux : sizeof(Event_Record_Header),
                          u"a.ts");
    }
    Sender.Flush_Pending_Events(&parser);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_TRUE(Sender.Get_Flush_Stopped_Early());
    // The remembered parser tells the caller whose queue still has records after an early stop.
    EXPECT_EQ(Sender.Get_Parser_With_Events_Left(), &parser);
    // Until the packet loop clears the flag, a flush only remembers the parser.
    Sender.Flush_Pending_Events(&parser);
    EXPECT_EQ(Events().size(), 1u);
    Sender.Set_Flush_Stopped_Early(false);
    Sender.Flush_Pending_Events(&parser);
    ASSERT_EQ(Events().size(), 3u);
    EXPECT_EQ(Events()[1].Code(), Event_Code_Goto_Request);
    EXPECT_EQ(Events()[2].Code(), Event_Code_Demux);
    // The second demux record has set the flag again; without this line the last record would stay
    // queued.
    Sender.Set_Flush_Stopped_Early(false);
    Sender.Flush_Pending_Events(&parser);
    ASSERT_EQ(Events().size(), 4u);
    EXPECT_FALSE(Sender.Has_Pending_Events(&parser));
}

// A caption record inside an MPEG program stream carried in a transport stream.
Caption_Text_Event Make_Caption(std::uint64_t pts, const char16_t* text, const char16_t* const* rows) {
    auto caption = Make_Record<Caption_Text_Event>(Event_Code_Caption, 0, pts);
    Set_Path(caption.Header, {0x200, 0xBD}, {4, 2}, {Stream_Format_MpegTs, Stream_Format_MpegPs});
    caption.Content = text;
    caption.Row_Count = rows ? 1 : 0;
    caption.Column_Count = 2;
    caption.Row_Values = rows;
    return caption;
}

// Shares the outer transport stream format with Make_Caption but has other stream ids, so a
// caption is released by video of the transport stream and not by a record of its own path.
Event_Record_Header Make_Video(std::uint64_t pts) {
    auto video = Make_Record(Event_Code_Video_Frame, 0, pts);
    Set_Path(video, {0x100, 0xE0}, {4, 2}, {Stream_Format_MpegTs, Stream_Format_MpegPs});
    return video;
}

TEST_F(EventSenderTest, CaptionsWaitForTheFirstVideoOfTheTransportStream) {
    Register();
    constexpr std::uint64_t Second = 1000000000;
    char16_t text[] = u"hello";
    char16_t row[] = u"ab";
    const char16_t* rows[] = {row};
    auto caption = Make_Caption(12 * Second, text, rows);
    // The parser is null, yet the caption is not delivered: without a video time there is nothing
    // to measure it against.
    Sender.Send_Event(nullptr, &caption, sizeof caption, u"a.ts");
    EXPECT_TRUE(Events().empty());
    // Overwrites five characters and leaves the terminator in place, as copy() does not write one.
    // The held caption must show neither this change nor the one to the row.
    std::u16string(u"XXXXX").copy(text, 5);
    row[0] = u'Z';

    // A video record without a time does not release the caption yet.
    auto untimed = Make_Video(Event_Value_Unknown);
    Sender.Send_Event(nullptr, &untimed, sizeof untimed, u"a.ts");
    // The one event is the untimed video record itself, which is not delayed by the caption still
    // waiting.
    ASSERT_EQ(Events().size(), 1u);
    auto video = Make_Video(10 * Second);
    Sender.Send_Event(nullptr, &video, sizeof video, u"a.ts");
    // The waiting caption is delivered before the video record that releases it, so the order is
    // untimed video, caption, video.
    ASSERT_EQ(Events().size(), 3u);
    EXPECT_EQ(Events()[1].Code(), Event_Code_Caption);
    EXPECT_EQ(Events()[1].Wide, u"helloab");
    EXPECT_EQ(Events()[1].Header().PTS, 12 * Second);
    EXPECT_EQ(Events()[2].Code(), Event_Code_Video_Frame);

    // With the reference known, captions go straight through; one far ahead is brought back.
    struct Case {
        std::uint64_t Pts, Expected;
    };
    // The reference is 10 s. A caption at 15 s is near enough to pass unchanged, and one at 80 s
    // is set to the reference itself. The last has 55555555555555 added on top of 15 s; that
    // amount is taken off again, so it ends at 15 s and not at 10 s.
    const Case cases[] = {
        {15 * Second, 15 * Second},
        {80 * Second, 10 * Second},
        {10 * Second + 55555555555555ULL + 5 * Second, 15 * Second},
    };
    for (const Case& c : cases) {
        auto later = Make_Caption(c.Pts, u"x", nullptr);
        Sender.Send_Event(nullptr, &later, sizeof later, u"a.ts");
        ASSERT_FALSE(Events().empty());
        EXPECT_EQ(Events().back().Code(), Event_Code_Caption);
        EXPECT_EQ(Events().back().Header().PTS, c.Expected);
        EXPECT_EQ(Events().back().Header().DTS, c.Expected);
    }
}

TEST_F(EventSenderTest, ReferencedAnalysisDoesNotHoldCaptions) {
    Register();
    // With this setting a caption goes out at once, without any video record to release it.
    Config.Set_File_IsReferenced(true);
    auto caption = Make_Caption(5, u"x", nullptr);
    Sender.Send_Event(nullptr, &caption, sizeof caption, u"a.ts");
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(EventSenderTest, HeldCaptionIsShiftedOnce) {
    Register();
    Config.Event_Frame_Offset = 100;
    auto caption = Make_Caption(5, u"x", nullptr);
    caption.Header.Frame_Number = 1;
    Sender.Send_Event(nullptr, &caption, sizeof caption, u"a.ts");
    auto video = Make_Video(5);
    Sender.Send_Event(nullptr, &video, sizeof video, u"a.ts");
    ASSERT_EQ(Events().size(), 2u);
    // 1 + 100. A shift applied both when the caption is held and when it is released would give
    // 201.
    EXPECT_EQ(Events()[0].Header().Frame_Number, 101u);
}

TEST_F(EventSenderTest, FileNameEvents) {
    Register();
    Sender.Send_File_Change_Event(u"/media/tapes/clip.dv");
    Sender.Send_File_Change_Event(u"/media/tapes/clip.dv", u"/media");
    Sender.Send_Missing_Reference_Event(u"gone.mxf");
    ASSERT_EQ(Events().size(), 3u);
    // The pointers are valid only during delivery; the test callback kept the record bytes, so check the layout
    // through codes and null fields, and the texts through a callback that reads them at once.
    EXPECT_EQ(Events()[0].Code(), Event_Code_File_Change);
    EXPECT_EQ(Events()[0].Header().Record_Size, 344u);
    EXPECT_EQ(Events()[0].Header().Stream_Id_Depth, 0u);
    EXPECT_EQ(Events()[0].Header().Frame_Number, Event_Value_Unknown);
    EXPECT_EQ(Events()[2].Code(), Event_Code_File_Missing);
    File_Name_Event_Record missing;
    std::memcpy(&missing, Events()[2].Bytes.data(), sizeof missing);
    // Comparing with null does not follow the pointer, so this is valid after delivery. A missing
    // reference has no full name to report.
    EXPECT_EQ(missing.Full_Name_Utf8, nullptr);
    EXPECT_EQ(missing.Full_Name_Wide, nullptr);
}

// Collects one line per event: short name in UTF-8, short name from the wide text, and full name,
// separated by bars. A difference between the two encodings is thus visible in a single
// comparison.
struct Name_Catcher {
    std::vector<std::string> Names;
};
void Catch_Names(const unsigned char* record, std::uint64_t, std::uint64_t handle) {
    File_Name_Event_Record names;
    std::memcpy(&names, record, sizeof names);
    auto* catcher = reinterpret_cast<Name_Catcher*>(static_cast<std::uintptr_t>(handle));
    // The texts are read during delivery, while their pointers are valid. Short names must be
    // present; a null full name is written as "(null)", since building a string from null is not
    // allowed.
    catcher->Names.push_back(std::string(names.Short_Name_Utf8) + "|" +
                             WideString(names.Short_Name_Wide).Encode_Utf8() + "|" +
                             (names.Full_Name_Utf8 ? names.Full_Name_Utf8 : "(null)"));
}

TEST_F(EventSenderTest, FileNameEventTexts) {
    Name_Catcher catcher;
    // Registration_For always names Record_Event, so the text for this other callback is put
    // together here.
    WideString registration(u"CallBack=memory://");
    registration += vosk::Make_WideString_Int64u(reinterpret_cast<std::uintptr_t>(&Catch_Names));
    registration += u";UserHandler=memory://";
    registration += vosk::Make_WideString_Int64u(reinterpret_cast<std::uintptr_t>(&catcher));
    ASSERT_EQ(Sender.Set_Event_Callback(registration), u"");
    Sender.Send_File_Change_Event(u"/media/tapes/clip.dv");
    Sender.Send_File_Missing_Event(u"/media/tapes/clip.dv", u"/media");
    Sender.Send_File_Change_Event(u"/media/README");
    Sender.Send_Missing_Reference_Event(u"gone.mxf");
    // Without a base folder the short name is the last part of the path. With "/media" as base,
    // the remainder "tapes/clip.dv" is kept.
    const std::vector<std::string> expected = {
        "clip.dv|clip.dv|/media/tapes/clip.dv",
        "tapes/clip.dv|tapes/clip.dv|/media/tapes/clip.dv",
        "README|README|/media/README",
        "gone.mxf|gone.mxf|(null)",
    };
    EXPECT_EQ(catcher.Names, expected);
}

TEST(DemuxDumpFileName, BuiltFromNumbersAndSourceName) {
    struct Case {
        std::vector<std::uint64_t> Ids;
        std::vector<std::uint8_t> Widths;
        const char16_t* Expected;
    };
    // Each level adds a dot and its number. Widths 2 and 4 give that many hex digits, padded or
    // cut to the low ones: 0x1E1 becomes 01E1 or E1. Width 0 gives "raw", width 17 writes the
    // number as four characters, and width 200 yields no more than the 16 digits of a 64-bit
    // value. A path without levels ends in "demux".
    const Case cases[] = {
        {{0x1E1, 0xE0}, {4, 2}, u"a.ts.01E1.E0"},
        {{0x1E1}, {2}, u"a.ts.E1"},
        {{}, {}, u"a.ts.demux"},
        {{5}, {0}, u"a.ts.raw"},
        {{0x61766331}, {17}, u"a.ts.avc1"},
        {{0xFFFFFFFFFFFFFFFFULL}, {200}, u"a.ts.FFFFFFFFFFFFFFFF"},
        // Codes whose characters could name another folder are written as numbers.
        {{0x2F2E2E2F}, {17}, u"a.ts.0x2F2E2E2F"},
        {{0x2E2E0000}, {17}, u"a.ts.0x2E2E0000"},
        {{0x41422F43}, {17}, u"a.ts.0x41422F43"},
    };
    for (const Case& c : cases) {
        auto record = Make_Record<Demux_Event_Record>(Event_Code_Demux);
        record.Header.Stream_Id_Depth = c.Ids.size();
        std::copy(c.Ids.begin(), c.Ids.end(), record.Header.Stream_Ids);
        std::copy(c.Widths.begin(), c.Widths.end(), record.Header.Stream_Id_Widths);
        EXPECT_EQ(Make_Demux_Dump_File_Name(reinterpret_cast<const unsigned char*>(&record), u"a.ts"), c.Expected)
            << WideString(c.Expected).Encode_Utf8();
    }
    // A depth beyond the 16 levels of the record reads no further than they go.
    auto deep = Make_Record<Demux_Event_Record>(Event_Code_Demux);
    deep.Header.Stream_Id_Depth = 1000;
    // One character for "s", then ".raw" for each of the 16 levels, whose widths are 0: 1 + 16 * 4
    // = 65.
    EXPECT_EQ(Make_Demux_Dump_File_Name(reinterpret_cast<const unsigned char*>(&deep), u"s").size(), 1u + 16 * 4);
}

// Registers no callback by itself, which is the condition for dump files. Each test gets its own
// folder, and the process-wide demux setting is put back afterwards so that other tests do not
// inherit it.
class DemuxDumpTest : public EventSenderTest {
protected:
    std::filesystem::path Folder;
    std::uint8_t Saved_Demux = 0;

    void SetUp() override {
        // A folder of this test process alone: tests run as parallel processes, in which the fixture may well
        // have the same address.
        std::string pattern = (std::filesystem::temp_directory_path() / "event-sender-XXXXXX").string();
        // mkdtemp creates the folder and replaces the X characters inside pattern, so pattern
        // holds the real name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
        Saved_Demux = Global_Config::Instance().Get_Demux();
        Global_Config::Instance().Set_Demux(Global_Config::Demux_All);
    }
    void TearDown() override {
        Global_Config::Instance().Set_Demux(Saved_Demux);
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ignored;
        // Folder stays empty if SetUp could not create it, and then there is nothing to remove.
        if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
    }
    // Only the name is used, as the beginning of the dump file's name. No file "a.ts" is created,
    // so the folder contains nothing but dumps.
    WideString Source() const {
        WideString name;
        name.Decode_Utf8((Folder / "a.ts").string());
        return name;
    }
    void Send_Demux(const char* data, const WideString& source) {
        // The shift binds tighter than the bitwise or, so the format lands in the top byte and the
        // id and version below stay those of a demux record.
        auto record = Make_Record<Demux_Event_Record>(Event_Code_Demux | Stream_Format_MpegPs << 24);
        // These ids and widths produce the ending ".01E1.E0" that the dump test looks for.
        Set_Path(record.Header, {0x1E1, 0xE0}, {4, 2}, {Stream_Format_MpegTs, Stream_Format_MpegPs});
        record.Data = reinterpret_cast<const std::uint8_t*>(data);
        record.Data_Size = std::strlen(data);
        Sender.Send_Event(nullptr, &record, sizeof record, source);
    }
    static std::string Read_File(const std::filesystem::path& path) {
        return trelvox_test::Read_File_Bytes(path.string());
    }
};

TEST_F(DemuxDumpTest, WithoutCallbackDemuxDataIsAppendedToItsFile) {
    Send_Demux("abc", Source());
    Send_Demux("def", Source());
    const auto dump = Folder / "a.ts.01E1.E0";
    EXPECT_EQ(Read_File(dump), "abcdef");
    // Without a source name the data is dropped; other records never make files.
    Send_Demux("ghi", WideString());
    auto other = Make_Record(Event_Code_Goto_Request);
    Sender.Send_Event(nullptr, &other, sizeof other, Source());
    // Counts the folder's entries: the single dump file, with nothing added by the nameless data
    // or the other record.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder), {}), 1);
    EXPECT_EQ(Read_File(dump), "abcdef");
}

TEST_F(DemuxDumpTest, NoDumpWhenDemuxIsOffOrACallbackTakesIt) {
    // No callback is registered yet, so the demux setting alone must prevent the file.
    Global_Config::Instance().Set_Demux(0);
    Send_Demux("abc", Source());
    EXPECT_TRUE(std::filesystem::is_empty(Folder));
    Global_Config::Instance().Set_Demux(Global_Config::Demux_All);
    // Demux is on again from here, so the absence of a file now comes from the callback, which
    // receives the data instead.
    Register();
    Send_Demux("abc", Source());
    EXPECT_TRUE(std::filesystem::is_empty(Folder));
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].Text, "abc");
}

} // namespace
} // namespace event_sender_test
} // namespace orbicle
