/*
 * Checks how a parser hands parts of its input to a sub-parser. Start_Sub_Parser has to come
 * first: it gives the child the shared configuration and its place in the stream id path.
 * Feed_Sub_Parser then passes blocks on with their position in the source, and finishing or
 * adopting the trace comes last. Carrier drives a child from its element payloads, and
 * Recording_Parser notes what reaches the end of such a chain. Other tests take a plain
 * File__Analyze as the parent and set its state by hand, so that one call can be looked at alone.
 */
#include "Framework_Test_Parsers.h"

#include "framework/Trace_Node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sub_parser_test {

namespace {

using framework_test::Collecting_Parser;
using framework_test::Tlv_Bytes;
using framework_test::Tlv_Parser;
using orbicle::Analysis_Config;
using orbicle::Demux_Event_Record;
using orbicle::File__Analyze;
using orbicle::Global_Config;
using orbicle::No_Value;

// A tag-length-value container that hands every payload to one sub-parser, started at its first element.
class Carrier : public Tlv_Parser {
public:
    std::unique_ptr<File__Analyze> Sub;
    // Handed to the child with each payload. At 1.0 the payload counts as the source bytes
    // themselves; the test that sets 2.0 expects the child to keep a raw copy.
    double Ratio = 1.0;
    bool Started = false;

    void Read_Element_Payload() override {
        // Starting waits for the first payload because the child takes its configuration and the
        // id of the current element from the parent, and neither is set when the parser is
        // constructed.
        if (!Started) {
            Start_Sub_Parser(Sub.get());
            Started = true;
        }
        Feed_Sub_Parser(Sub.get(), Buffer_Data + Buffer_Cursor, Element_Data_Size, true, Ratio);
    }
};

// Records, for each payload, where the framework says it came from.
class Recording_Parser : public Collecting_Parser {
public:
    struct Block {
        std::uint64_t Source_Offset;
        // Parallel lists: the byte at Map_Buffer[n] in the buffer comes from Map_Source[n] in the
        // source. A payload at source offset 2 that is parsed in place gives 0 and 2.
        std::vector<std::uint64_t> Map_Source, Map_Buffer;
        std::string Raw_Copy;
        std::uint64_t Deepest_Id;
    };
    std::vector<Block> Blocks;
    bool Emit = false;

    void Read_Element_Payload() override {
        Collecting_Parser::Read_Element_Payload();
        // Everything is copied now, because the parser's own fields change with the next block.
        // The last id in the path is that of the parent's element which carries this block.
        Block block{Source_Offset, Offset_Map_Source, Offset_Map_Buffer, {}, Stream_Ids[Stream_Id_Count - 1]};
        if (Sub_Copy_Buffer) block.Raw_Copy.assign(reinterpret_cast<const char*>(Sub_Copy_Buffer.get()), Sub_Copy_Size);
        Blocks.push_back(std::move(block));
        // Sent while the element is still being read, so that the cursor and size describe its
        // payload.
        if (Emit) Emit_Demux_Event(Buffer_Data + Buffer_Cursor, Element_Data_Size);
    }
};

std::vector<std::uint8_t> Bytes_Of(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(SubParsers, NestedSubParsersCarryTheWholeStreamIdPath) {
    Analysis_Config config; // first, so that the configuration's first reset does not undo the setting below
    // The demux setting is shared by the whole process, so the former value is put back at the end
    // of the test.
    const std::uint8_t saved_demux = Global_Config::Instance().Get_Demux();
    Global_Config::Instance().Set_Demux(7);

    framework_test::Event_Log log;
    log.Register(config);

    Carrier top;
    // Each level gets a different format, so the event shows whether the three arrive in order
    // from the outermost parser inwards.
    top.Stream_Id_Formats[0] = 1;
    top.Source_Name = u"tape.bin";
    auto middle = std::make_unique<Carrier>();
    middle->Stream_Id_Formats[0] = 2;
    auto inner = std::make_unique<Recording_Parser>();
    inner->Stream_Id_Formats[0] = 3;
    inner->Emit = true;
    // Plain references are taken before the pointers are moved into the Sub members; the objects
    // themselves stay in place, so the references hold as long as top does.
    Recording_Parser& innermost = *inner;
    middle->Sub = std::move(inner);
    Carrier& second = *middle;
    top.Sub = std::move(middle);

    const std::vector<std::uint8_t> inner_bytes = Tlv_Bytes({{0x22, "xyz"}});
    // The outer element wraps the inner one: 0x21, 5, 0x22, 3, then xyz, seven bytes in all.
    const std::vector<std::uint8_t> bytes = Tlv_Bytes({{0x21, std::string(inner_bytes.begin(), inner_bytes.end())}});
    top.Attach_Analysis(&config, nullptr);
    top.Open_Input(bytes.size());
    top.Feed_Buffer(bytes.data(), bytes.size());

    EXPECT_EQ(innermost.Bytes, Bytes_Of("xyz"));
    // Each level adds one id to the path it gets from its parent.
    EXPECT_EQ(second.Stream_Id_Count, 2u);
    ASSERT_EQ(innermost.Stream_Id_Count, 3u);
    EXPECT_EQ(innermost.Stream_Ids[1], 0x21u);
    ASSERT_EQ(innermost.Blocks.size(), 1u);
    EXPECT_EQ(innermost.Blocks[0].Deepest_Id, 0x22u);
    EXPECT_TRUE(innermost.Is_Sub_Parser);
    EXPECT_EQ(innermost.Sub_Source_Name, u"tape.bin");
    // Compared by address: all levels share the one configuration object.
    EXPECT_EQ(innermost.Per_File_Config, &config);

    const framework_test::Event_Log::Event* event = log.Find(0x03AF0004);
    ASSERT_NE(event, nullptr);
    Demux_Event_Record record;
    // Copied instead of cast, since a byte buffer need not be aligned for the record.
    std::memcpy(&record, event->Bytes.data(), sizeof record);
    EXPECT_EQ(record.Header.Stream_Id_Depth, 3u);
    EXPECT_EQ(record.Header.Stream_Ids[0], 0u);
    EXPECT_EQ(record.Header.Stream_Ids[1], 0x21u);
    EXPECT_EQ(record.Header.Stream_Ids[2], 0u); // the deepest id names the element sent
    EXPECT_EQ(record.Header.Stream_Id_Formats[0], 1);
    EXPECT_EQ(record.Header.Stream_Id_Formats[1], 2);
    EXPECT_EQ(record.Header.Stream_Id_Formats[2], 3);
    EXPECT_EQ(record.Data_Size, 3u);
    // Offset of "xyz" in the top source: two headers of two bytes before it.
    EXPECT_EQ(record.Header.Stream_Offset, 4u);

    Global_Config::Instance().Set_Demux(saved_demux);
}

TEST(SubParsers, WholeBlocksAreParsedInPlaceWithTheirSourcePositions) {
    framework_test::Analysis<Carrier> analysis;
    Carrier& top = analysis.Subject;
    top.Sub = std::make_unique<Recording_Parser>();
    auto& sub = static_cast<Recording_Parser&>(*top.Sub);
    sub.Blocks_Are_Whole = true;
    // The source is 1, 4, abcd, 2, 3, efg. The payloads therefore start at 2 and at 2 + 4 + 2 = 8.
    const std::vector<std::uint8_t> bytes = Tlv_Bytes({{1, "abcd"}, {2, "efg"}});
    top.Open_Input(bytes.size());
    top.Feed_Buffer(bytes.data(), bytes.size());

    EXPECT_EQ(sub.Bytes, Bytes_Of("abcdefg"));
    ASSERT_EQ(sub.Blocks.size(), 2u);
    EXPECT_EQ(sub.Blocks[0].Source_Offset, 2u);
    EXPECT_EQ(sub.Blocks[0].Map_Source, std::vector<std::uint64_t>({2}));
    EXPECT_EQ(sub.Blocks[0].Map_Buffer, std::vector<std::uint64_t>({0}));
    EXPECT_EQ(sub.Blocks[1].Source_Offset, 8u);
    EXPECT_EQ(sub.Blocks[1].Map_Source, std::vector<std::uint64_t>({8}));
    // A size ratio of 1: the block is the payload itself, no copy is kept.
    EXPECT_FALSE(sub.Sub_Copy_Buffer);
    EXPECT_EQ(sub.Sub_Copy_Size, 0u);
    // The child is told the size of the whole input, 11 bytes, not that of one payload.
    EXPECT_EQ(sub.Source_Size, bytes.size());
}

TEST(SubParsers, TransformedBlocksKeepTheRawPayload) {
    framework_test::Analysis<Carrier> analysis;
    Carrier& top = analysis.Subject;
    top.Ratio = 2.0;
    top.Sub = std::make_unique<Recording_Parser>();
    auto& sub = static_cast<Recording_Parser&>(*top.Sub);
    const std::vector<std::uint8_t> bytes = Tlv_Bytes({{1, "abcd"}, {2, "efg"}});
    top.Open_Input(bytes.size());
    top.Feed_Buffer(bytes.data(), bytes.size());
    ASSERT_EQ(sub.Blocks.size(), 2u);
    EXPECT_EQ(sub.Blocks[0].Raw_Copy, "abcd");
    // The raw copy is replaced with each block; it does not build up to abcdefg.
    EXPECT_EQ(sub.Blocks[1].Raw_Copy, "efg");
}

TEST(SubParsers, KeptTailIsJoinedWithTheNextBlockAndKeepsItsTiming) {
    framework_test::Analysis<File__Analyze> analysis;
    File__Analyze& top = analysis.Subject;
    top.Open_Input(1000);
    top.Accept_Parser("Top");
    Tlv_Parser sub;
    top.Start_Sub_Parser(&sub);

    top.Source_Offset = 100;
    top.Frame_Number = 7;
    sub.Timing_Pending.PTS = sub.Timing_Pending.DTS = 100;
    // Tag 1, length 2 and ab make a whole element. The final 3 is a tag still without its length,
    // so it stays in the sub-parser's buffer.
    const std::vector<std::uint8_t> first = {1, 2, 'a', 'b', 3};
    top.Feed_Sub_Parser(&sub, first.data(), first.size());
    ASSERT_EQ(sub.Elements.size(), 1u);
    EXPECT_EQ(sub.Buffer_Length, 1u); // the start of the next element
    // The time stays pending while the block's last element is incomplete, and becomes current
    // when the next block completes it.
    EXPECT_EQ(sub.Timing_Pending.DTS, 100u);
    EXPECT_EQ(sub.Timing_Current.DTS, No_Value);
    EXPECT_EQ(sub.Frame_Number, 7u);

    // The second block begins where the first ended, at 100 + 5.
    top.Source_Offset = 105;
    const std::vector<std::uint8_t> second = {1, 'c'};
    top.Feed_Sub_Parser(&sub, second.data(), second.size());
    ASSERT_EQ(sub.Elements.size(), 2u);
    // The kept 3 joined with 1 and c: tag 3, length 1.
    EXPECT_EQ(sub.Elements[1], (Tlv_Parser::Element{3, {'c'}}));
    EXPECT_EQ(sub.Timing_Current.DTS, 100u);
    // 105 plus the two new bytes; the byte kept from the first block is not counted again.
    EXPECT_EQ(sub.Source_Offset, 107u);
}

TEST(SubParsers, ConfigurationRecordIsHandedOverOrSkipped) {
    framework_test::Analysis<File__Analyze> analysis;
    File__Analyze& top = analysis.Subject;
    top.Open_Input(1000);
    top.Accept_Parser("Top");
    std::vector<std::uint8_t> bytes(30);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>('A' + i);
    // Nothing is fed to the parent: these fields place it at the start of a 30-byte element. Each
    // byte is A plus its index, so the letters received tell the offsets they came from.
    top.Buffer_Data = bytes.data();
    top.Buffer_Length = bytes.size();
    top.Element_Data_Size = bytes.size();

    // Without a sub-parser the record is still stepped over, so the parent reads on behind it.
    top.Feed_Config_Record_To_Sub_Parser(nullptr, 5);
    EXPECT_EQ(top.Element_Read_Offset, 5u);

    Collecting_Parser sub;
    top.Start_Sub_Parser(&sub);
    top.Feed_Config_Record_To_Sub_Parser(&sub, 10);
    // Ten bytes from offset 5, which is the letter F.
    EXPECT_EQ(sub.Bytes, Bytes_Of("FGHIJKLMNO"));
    EXPECT_EQ(top.Element_Read_Offset, 15u);
    EXPECT_EQ(sub.Buffer_Data, nullptr); // nothing points into the parent's buffer

    // A record size read from the input never reaches past the element.
    top.Feed_Config_Record_To_Sub_Parser(&sub, 1000);
    // Only 15 bytes are left after offset 15, so the 1000 asked for become 15: 10 + 15 = 25
    // collected, and the offset stops at 30.
    EXPECT_EQ(sub.Bytes.size(), 25u);
    EXPECT_EQ(top.Element_Read_Offset, 30u);
}

TEST(SubParsers, TraceOfSubParserIsAdoptedOrItsElementHidden) {
    Global_Config& global = Global_Config::Instance();
    global.Reset_To_Defaults(false);
    const float saved_level = global.Get_Trace_Level();
    // Raised only while the three parsers are constructed, which is when they get the trace nodes
    // used below, then put back for other tests.
    global.Set_Trace_Level(1.0f);
    File__Analyze top;
    File__Analyze quiet;
    File__Analyze talkative;
    global.Set_Trace_Level(saved_level);
    top.Trace_Active = true;
    // The sub-parser runs inside an element of the parent: that element's node is the one hidden or given the
    // sub-parser's trace (the root, which holds the whole trace, is never hidden).
    top.Push_Element_Named("Element");
    orbicle::TraceNode* element = top.Element_Stack[top.Element_Depth].Trace_Node;
    ASSERT_NE(element, nullptr);

    // This sub-parser's root has no title, so there is nothing to adopt and the element is hidden.
    top.Adopt_Sub_Parser_Trace_If_Any(&quiet);
    EXPECT_TRUE(element->Suppressed);

    // Reset by hand, so that the next check shows the effect of its own call.
    element->Suppressed = false;
    talkative.Element_Stack[0].Trace_Node->Title = "Sub";
    top.Adopt_Sub_Parser_Trace_If_Any(&talkative);
    EXPECT_FALSE(element->Suppressed);
    ASSERT_EQ(element->SubNodes.size(), 1u);
    EXPECT_EQ(element->SubNodes[0]->Title, "Sub");
    // The trace is moved, not copied; the sub-parser keeps a root node, now blank.
    EXPECT_TRUE(talkative.Element_Stack[0].Trace_Node->Title.empty());

    top.Trace_Hide_Sub_Parsers = true;
    talkative.Element_Stack[0].Trace_Node->Title = "Sub";
    top.Adopt_Sub_Parser_Trace_If_Any(&talkative);
    EXPECT_TRUE(element->Suppressed);
    // With the hiding flag set even an existing trace is not adopted, so the count stays at the
    // one node from before.
    EXPECT_EQ(element->SubNodes.size(), 1u);
}

TEST(SubParsers, StartAndFinishLeavesTheParentsEndOfInputAlone) {
    framework_test::Analysis<File__Analyze> analysis;
    File__Analyze& top = analysis.Subject;
    std::string trace;
    top.Trace_Output = &trace;
    top.Open_Input(1000);
    EXPECT_EQ(top.Start_And_Finish_Sub_Parser(nullptr), 0u);

    Collecting_Parser sub;
    const std::uint32_t status = top.Start_And_Finish_Sub_Parser(&sub);
    EXPECT_NE(status & File__Analyze::Status_Finished, 0u);
    // The parent and the sub-parser share this configuration, so a finished sub-parser must not
    // mark the whole input as done.
    EXPECT_FALSE(analysis.Config.Finalize_Input_Done);
    EXPECT_TRUE(trace.empty());
    // The child writes to the parent's trace string, yet finishing it alone puts nothing there.
    EXPECT_EQ(sub.Trace_Output, &trace);
}

// A parent whose element runs to the end of the file reads on after a sub-parser finished inside it (a GIF's XMP
// packet is followed by its trailer and the rest of the file).
TEST(SubParsers, FinishAtTheEndOfTheFileLeavesTheParentsElementWhole) {
    framework_test::Analysis<File__Analyze> analysis;
    File__Analyze& top = analysis.Subject;
    std::vector<std::uint8_t> bytes(40, 'x');
    top.Open_Input(bytes.size());
    top.Accept_Parser("Top");
    top.Buffer_Data = bytes.data();
    top.Buffer_Length = bytes.size();
    top.Element_Data_Size = bytes.size();
    // The sub-parser gets bytes 10 to 14, and the 25 bytes behind them are still the parent's to
    // read.
    top.Element_Read_Offset = 10;

    Collecting_Parser sub;
    top.Start_Sub_Parser(&sub);
    top.Feed_Sub_Parser(&sub, bytes.data() + 10, 5);
    top.Finish_Sub_Parser(&sub);
    EXPECT_NE(sub.Status_Word & File__Analyze::Status_Finished, 0u);
    EXPECT_EQ(top.Element_Data_Size, bytes.size());
    // Neither feeding nor finishing moves the parent's read offset; stepping over the bytes is
    // left to the parent.
    EXPECT_EQ(top.Element_Read_Offset, 10u);
}

TEST(SubParsers, TooDeepNestingLeavesTheSubParserUnprepared) {
    framework_test::Analysis<File__Analyze> analysis;
    File__Analyze& top = analysis.Subject;
    // Set directly instead of nesting that many parsers. Starting a child adds one id, giving 15,
    // and a further level is refused.
    top.Stream_Id_Count = 14;
    Collecting_Parser deepest;
    top.Start_Sub_Parser(&deepest);
    EXPECT_EQ(deepest.Stream_Id_Count, 15u);
    EXPECT_EQ(deepest.Per_File_Config, &analysis.Config);

    deepest.Current_Element_Code = 1;
    Collecting_Parser beyond;
    deepest.Start_Sub_Parser(&beyond);
    EXPECT_EQ(beyond.Per_File_Config, nullptr);
    // A refused sub-parser counts as finished without being accepted, and bytes fed to it
    // afterwards are dropped.
    EXPECT_TRUE(beyond.Is_Finished());
    EXPECT_FALSE(beyond.Is_Accepted());
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    deepest.Feed_Sub_Parser(&beyond, bytes.data(), bytes.size());
    EXPECT_TRUE(beyond.Bytes.empty());
}

} // namespace

} // namespace sub_parser_test
