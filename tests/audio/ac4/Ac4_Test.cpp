// The AC-4 parser: its bit readers and value texts, synchronisation and CRC, the table of contents with its
// presentations and substream groups, the presentation summary, the stream fields, the bounds on counts and
// indices read from the stream, the creators (registry, SMPTE ST 337, transport streams) and damaged input.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/ac4/Ac4_Tables.h"
#include "parsers/audio/ac4/File_Ac4.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "support/Ac4_Writer.h"
#include "support/Box_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/St337_Writer.h"
#include "support/Ts_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ac4_test {

namespace {

using ac4_writer::Bytes;
using ac4_writer::Content;
using ac4_writer::Group;
using ac4_writer::Presentation;
using ac4_writer::Substream;
using ac4_writer::Toc;
using orbicle::File_Ac4;
using orbicle::StreamKind;

// Option names, option values, field names and paths reach the library core as its own wide
// strings, so the tests write plain UTF-8 text and convert it here.
vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// The parser over one element held in a buffer of its own, with the bit reader attached, for the readers.
class Reader_Parser : public File_Ac4 {
public:
    // Load writes flags into Element_Stack[Element_Depth], so an element is pushed before a test
    // can load its first bytes.
    Reader_Parser() { Push_Element(); }
    void Load(const Bytes& element) {
        // Buffer_Data points into Held, so the bytes must stay in this member for as long as the
        // parser reads. The 64 zero bytes are counted in Buffer_Length but not in
        // Element_Data_Size: the element ends before the buffer does, and a reader is held to the
        // element's end rather than the buffer's.
        Held = element;
        Held.resize(element.size() + 64, 0);
        Buffer_Data = Held.data();
        Buffer_Length = Held.size();
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Element_Data_Size = element.size();
        Element_Stack[Element_Depth].Extent_Complete = true;
        // Cleared on each load, so that a true Untrusted() afterwards was set by the reader under
        // test.
        Element_Stack[Element_Depth].Untrusted = false;
        // The bit window opens last, once the buffer, the read offset and the element size are in
        // place.
        Begin_BitReading();
    }
    // The element alone, for the readers that open their own bit window.
    void Load_Bytes(const Bytes& element) {
        // Load leaves a bit window open. It is closed here and the offset put back to 0, so a
        // reader that opens its own window starts at the first byte of the element.
        Load(element);
        End_BitReading();
        Element_Read_Offset = 0;
    }
    std::size_t Depth() const { return Element_Depth; }
    bool Untrusted() const { return Element_Stack[Element_Depth].Untrusted; }
    // The bits consumed are the window's total less what remains. After Load(Bits("01 1 10 0"))
    // the window has 8 bits, and a reader that takes the six written digits leaves 2, giving 6.
    std::uint64_t Bits_Read() const { return Bit_Reader.Bits_Total - Bit_Reader.Bits_Remaining; }
    Bytes Held;
};

// A File_Ac4 fed like a file reader feeds it, with an analysis of its own.
struct Ac4_Run {
    // Takes ownership of a parser made elsewhere, for instance one with a preset frame count or
    // one in DSI mode; without one it makes a plain File_Ac4.
    explicit Ac4_Run(float parse_speed = 1.0F, std::unique_ptr<File_Ac4> made = nullptr)
        : Parser(made ? std::move(made) : std::make_unique<File_Ac4>()) {
        // Global_Config is a single instance shared by the tests of the process, so its defaults
        // are restored before each run; otherwise options set by an earlier test would still
        // apply.
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Config.Set_File_ParseSpeed(parse_speed);
        Parser->Attach_Analysis(&Config, &Trace);
    }
    // Announces the whole size, hands over the bytes in chunks, then finalises. With chunk 97, 250
    // bytes arrive as 97, 97 and 56. Feeding stops once the parser reports that it is finished,
    // but Finalize_Input is still called, also for empty input, where the loop does not run at
    // all. The chunk must be above 0 or the position would not advance.
    void Feed(const Bytes& bytes, std::size_t chunk = 0x10000) {
        Parser->Open_Input(bytes.size());
        for (std::size_t at = 0; at < bytes.size() && !Parser->Is_Finished(); at += chunk)
            Parser->Feed_Buffer(bytes.data() + at, std::min(chunk, bytes.size() - at));
        Parser->Finalize_Input();
    }
    // Reads from audio stream 0. Tests compare with an empty text where they expect no value to
    // have been set.
    std::string Audio(const std::string& name) {
        return Parser->Query_Field_By_Name(StreamKind::Audio, 0, name.c_str()).Encode_Utf8();
    }
    std::string General(const char* name) {
        return Parser->Query_Field_By_Name(StreamKind::General, 0, name).Encode_Utf8();
    }
    // Attach_Analysis gets the addresses of Config and Trace. They are declared before Parser, so
    // they are built before it and destroyed after it, and the parser does not outlive what it
    // points to.
    orbicle::Analysis_Config Config;
    std::string Trace;
    std::unique_ptr<File_Ac4> Parser;
};

// An analysis through the library core, of bytes in memory or of a file.
struct Analysis {
    explicit Analysis(const std::vector<std::pair<std::string, std::string>>& options = {}) {
        // Options go in before any input is opened, in the order given.
        for (const auto& [key, value] : options)
            Core.Set_Option(Wide(key), Wide(value));
    }
    // Uses the same 64 KiB chunks as Ac4_Run::Feed, but goes through the core's buffer interface,
    // so the format has to be recognised rather than being given by the choice of parser. The last
    // chunk is cut to what is left, and empty input still gets its start and finish calls.
    void Open_Bytes(const Bytes& bytes) {
        Core.Start_Buffer_Feed(bytes.size());
        for (std::size_t at = 0; at < bytes.size(); at += 0x10000)
            Core.Feed_Buffer(bytes.data() + at, std::min<std::size_t>(0x10000, bytes.size() - at));
        Core.Finish_Buffer_Feed();
    }
    std::string Field(StreamKind kind, const std::string& name, std::uint64_t position = 0) {
        return Core.Get_Field_By_Name(kind, position, Wide(name)).Encode_Utf8();
    }
    orbicle::Orbicle_Internal Core;
};

// Turns a text of binary digits into bytes, the first digit written first. Characters other than 0
// and 1 are skipped, so spaces can separate the fields. Align completes the last byte: the six
// digits of "01 1 10 0" give one byte.
Bytes Bits(const std::string& text) {
    bit_writer::Bit_Writer w;
    for (const char c : text)
        if (c == '0' || c == '1') w.Put(c == '1' ? 1 : 0, 1);
    w.Align();
    return w.Data;
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A single channel-coded group of the channel mode, in a presentation of version 2.
Toc Channel_Toc(int channel_mode, int presentation_version = 1) {
    // Relies on a default Toc already having one presentation and one group with one substream;
    // the lines below change those entries and add none.
    Toc toc;
    toc.Presentations[0].Version = presentation_version;
    toc.Groups[0].Substreams[0].Channel_Mode = channel_mode;
    return toc;
}

// The parser after one I-frame of the table of contents (state and fields), filled after that frame.
std::unique_ptr<Ac4_Run> Parse_One(const Toc& toc, bool crc = false) {
    // The creator returns a pointer to the base class. Its ownership is released and taken over as
    // File_Ac4, which holds because the creator is known to make that type. The argument 1 makes
    // the parser fill its fields after one frame. The run is returned by pointer, so the Config
    // and Trace it attached to the parser keep their addresses.
    auto run = std::make_unique<Ac4_Run>(
        1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
    run->Feed(ac4_writer::Frame(toc, crc));
    return run;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Readers and texts

TEST(Ac4, ReadersAndValueTexts) {
    {
        trelvox_test::Trace_On trace;
        Reader_Parser parser;
        parser.Load(Bits("01 1 10 0"));
        std::uint32_t value = 0;
        // In variable_bits(2) each pair of bits is followed by a flag telling whether more come.
        // 01 gives 1 and the flag 1 continues: (1 + 1) << 2 = 8. Then 10 adds 2 and the flag 0
        // ends it: 10, after 2 + 1 + 2 + 1 = 6 bits.
        parser.Read_Variable_Bits(2, value, "v");
        EXPECT_EQ(value, 10u);
        EXPECT_EQ(parser.Bits_Read(), 6u);
    }
    {
        Reader_Parser parser;
        parser.Load(Bits("11 000000"));
        static const std::uint16_t table[] = {2, 1, 0x0, 1, 0x2}; // 0 and 10
        std::uint8_t index = 0;
        // The input starts with 11, which matches neither code of the table. The reader must give
        // up with index 255 and mark the element untrusted, rather than search on or return a
        // valid index.
        parser.Read_Huffman_Index(table, index, "code");
        EXPECT_EQ(index, 255);
        EXPECT_TRUE(parser.Untrusted());
    }
    {
        Reader_Parser parser;
        parser.Load(Bits("11111111"));
        orbicle::Ac4_Presentation presentation;
        // Read_Gain_Code stores its result in a downmix configuration of the current presentation,
        // so one must exist and Current_Presentation must point to its owner before the call.
        presentation.Cdmx_Configs.emplace_back();
        parser.Current_Presentation = &presentation;
        // With 0 as first argument no bit is consumed, although eight ones are waiting. The tool
        // is still recorded, with code 7, which is the code for a gain of minus infinity; the
        // second argument comes back as Tool.
        parser.Read_Gain_Code(0, 3, "gain");
        EXPECT_EQ(parser.Bits_Read(), 0u);
        ASSERT_EQ(presentation.Cdmx_Configs[0].Tools.size(), 1u);
        EXPECT_EQ(presentation.Cdmx_Configs[0].Tools[0].gain_code, 7);
        EXPECT_EQ(presentation.Cdmx_Configs[0].Tools[0].Tool, 3);
    }
    // A code with a name gives the name, and one without gives its number as text, so an unknown
    // value remains visible in the report. Entry 0 of the DRC profiles gives an empty text
    // instead.
    EXPECT_EQ(File_Ac4::Value_Name(orbicle::Ac4_Content_Classifier_Names, 8), "Associate");
    EXPECT_EQ(File_Ac4::Value_Name(orbicle::Ac4_Content_Classifier_Names, 9), "9");
    EXPECT_EQ(File_Ac4::Value_Name(orbicle::Ac4_Loudness_Practice_Names, 5), "5");
    EXPECT_EQ(File_Ac4::Value_Name(orbicle::Ac4_Drc_Profile_Names, 0), "");
    // The last argument is added to the code in the fallback text: code 8 has no entry in the
    // table, and with an offset of 1 it is reported as "Index 9".
    const std::pair<int, const char*> gains[] = {{0, "3.0"}, {2, "0.0"}, {7, "-inf"}, {8, "Index 9"}};
    for (const auto& [code, text] : gains)
        EXPECT_EQ(File_Ac4::Gain_Table_Text(orbicle::Ac4_Downmix_Gains, code, 1), text) << code;
    // The steps are not uniform. Codes 3 and 4 are 1.5 dB apart, yet code 6 gives -12 dB where
    // equal steps of 1.5 dB would give -9 dB, so the gain cannot be computed as code times -1.5.
    EXPECT_FLOAT_EQ(File_Ac4::Cdmx_Gain_Db(3), -4.5F);
    EXPECT_FLOAT_EQ(File_Ac4::Cdmx_Gain_Db(4), -6.0F);
    EXPECT_FLOAT_EQ(File_Ac4::Cdmx_Gain_Db(6), -12.0F);
    // Code 4 means five objects, and the LFE adds one: 5 + 1 = 6. Code 5 has no object count, and
    // 255 reports that.
    EXPECT_EQ(File_Ac4::Object_Count(4, 1), 6);
    EXPECT_EQ(File_Ac4::Object_Count(5, 0), 255);
    // The names come in speaker order and not in bit order: bit 14 is Lw and bit 8 is Tfl, yet Lw
    // is written first. The second argument, 4, is the number of bits set in this mask.
    EXPECT_EQ(
        orbicle::Build_Ac4_Channel_Positions_Text((1u << 0) | (1u << 1) | (1u << 8) | (1u << 14), 4).Encode_Utf8(),
        "L R Lw Tfl");
    // Mono has no position bit of its own here: an empty mask with one channel reads as "M".
    EXPECT_EQ(orbicle::Build_Ac4_Channel_Positions_Text(0, 1).Encode_Utf8(), "M");
    // The mask decides the text. 0xFF holds bits 0 to 7 and gives 7.1; clearing bit 3, the LFE,
    // gives 0xF7 and 7.0. Bits 14 and 15 count as front channels, so 0xC03F is 5/2/0.1, while bits
    // 10 and 11 make 0xC3F 3/2/2.1. 0x10008 has two LFE channels and no main one, hence 0.2.
    const std::pair<std::uint32_t, const char*> modes[] = {
        {0xFF, "7.1 3/4/0.1"}, {0xF7, "7.0 3/4/0"},     {0x3F, "5.1"},          {0x33FF, "7.1.4"},
        {0x10008, "0.2"},      {0xC03F, "7.1 5/2/0.1"}, {0xC3F, "7.1 3/2/2.1"}, {0, "Mono"}};
    for (const auto& [mask, text] : modes)
        EXPECT_EQ(orbicle::Build_Ac4_Channel_Mode_Text(mask), text) << std::hex << mask;
    // 0xFFF7 has 15 bits set and bit 3, the LFE, clear. Four of them are top channels, which
    // leaves eleven main ones, more than a single decimal digit can show.
    EXPECT_EQ(orbicle::Build_Ac4_Channel_Mode_Text(0xFFF7), "B.0.4"); // eleven main channels: a letter
    // The private code is matched as a whole and with its case: neither capitals nor a fourth
    // letter may select the special name.
    EXPECT_EQ(orbicle::Get_Ac4_Language_Name("qaa"), "Original version");
    EXPECT_NE(orbicle::Get_Ac4_Language_Name("QAA"), "Original version");
    EXPECT_NE(orbicle::Get_Ac4_Language_Name("qaaa"), "Original version");
    // Content kinds come as an optional, so a real language such as "eng" gives no value at all
    // and the caller can go on to treat it as a language. A code with a letter too many is refused
    // as well.
    EXPECT_EQ(orbicle::Get_Ac4_Content_Kind_Name("qad").value_or(""), "audio description, decoder mix");
    EXPECT_FALSE(orbicle::Get_Ac4_Content_Kind_Name("eng").has_value());
    EXPECT_FALSE(orbicle::Get_Ac4_Content_Kind_Name("qadx").has_value());
    // Merging can give a mode that neither side has. Mode 4 is 5.1 and mode 9 is 7.0 without an
    // LFE, so holding the channels of both needs mode 10, which is mode 9 with an LFE.
    EXPECT_EQ(File_Ac4::Merge_Channel_Modes(4, 9), 10);
    EXPECT_EQ(File_Ac4::Merge_Channel_Modes(15, 2), 15);
    // 255 stands for no channel mode. It gives way to whatever it is merged with and remains only
    // when both sides are 255.
    EXPECT_EQ(File_Ac4::Merge_Channel_Modes(255, 255), 255);
    EXPECT_EQ(File_Ac4::Merge_Channel_Modes(255, 4), 4);
    // 0x33FF has bits 0 to 9 plus bits 12 and 13 set: 10 + 2 = 12 channels, the 7.1.4 of the table
    // above.
    EXPECT_EQ(orbicle::Count_Channels(0x33FF), 12);
}

TEST(Ac4, VariableBitsWidthIsTraced) {
    trelvox_test::Trace_On trace;
    Ac4_Run run;
    Toc toc;
    toc.Presentations[0].Id = 10; // variable_bits(2) of 01 1 10 0
    run.Feed(ac4_writer::Stream(toc, 4, 1, false));
    // The trace must show the width really consumed. The value 10 takes two rounds of 2 + 1 bits,
    // so the line has to say 6 bits and not the nominal 2.
    EXPECT_NE(trelvox_test::Line_With(run.Trace, " presentation_id:").find("(6 bits)"), std::string::npos) << run.Trace;
}

// ---------------------------------------------------------------------------------------------------------------
// Framing

TEST(Ac4, SynchronisationAndCrc) {
    const Bytes frame = ac4_writer::Frame(Toc{}, false);
    {
        // One valid frame, then garbage: not a place to synchronise.
        Bytes bytes = frame;
        // The bytes after the frame hold no second sync word to confirm the first. Find_Sync must
        // refuse the place and also move the cursor on, since a cursor left at 0 would offer the
        // same candidate again.
        bytes.resize(bytes.size() + 64, 0x33);
        File_Ac4 parser;
        parser.Buffer_Data = bytes.data();
        parser.Buffer_Length = bytes.size();
        parser.Buffer_Cursor = 0;
        EXPECT_FALSE(parser.Find_Sync());
        EXPECT_GT(parser.Buffer_Cursor, 0u);
    }
    {
        // Several frames back to back confirm each other, so the first one is accepted and the
        // cursor stays on it.
        Bytes bytes = Concat({frame, frame, frame, frame});
        File_Ac4 parser;
        parser.Buffer_Data = bytes.data();
        parser.Buffer_Length = bytes.size();
        EXPECT_TRUE(parser.Find_Sync());
        EXPECT_EQ(parser.Buffer_Cursor, 0u);
    }
    {
        // frame_size 0xFFFF: the 24-bit size follows, the header is 7 bytes.
        const Bytes raw = ac4_writer::Write_Toc(Toc{});
        const Bytes extended = ac4_writer::Syncframe(raw, true, true);
        File_Ac4 parser;
        parser.Buffer_Data = extended.data();
        parser.Buffer_Length = extended.size();
        EXPECT_TRUE(parser.Check_Sync());
        EXPECT_TRUE(parser.In_Sync);
        // The whole frame is counted: the 7-byte extended header, the payload and the 2-byte CRC
        // that comes with sync word 0xAC41.
        EXPECT_EQ(parser.Frame_Size, raw.size() + 7 + 2);
        EXPECT_EQ(parser.Sync_Word, 0xAC41);
    }
    {
        // A flipped bit fails the CRC of 0xAC41; 0xAC40 is never checked.
        for (const bool crc : {true, false}) {
            Bytes bytes = ac4_writer::Frame(Toc{}, crc);
            // The plain header takes four bytes, two of sync word and two of size, so byte 6 lies
            // in the payload. The frame's length and its sync word stay intact, and nothing but
            // the CRC can reveal the change.
            bytes[6] ^= 0x04;
            File_Ac4 parser;
            parser.Buffer_Data = bytes.data();
            parser.Buffer_Length = bytes.size();
            // The return value tells that enough bytes were there to decide, and In_Sync holds the
            // decision. A failed CRC therefore gives true with In_Sync false, while too few bytes
            // give false, as in the last block of this test.
            EXPECT_TRUE(parser.Check_Sync());
            EXPECT_EQ(parser.In_Sync, !crc);
        }
    }
    {
        // Four bytes or fewer after a candidate: more data, the bytes kept.
        const Bytes tail = {0x00, 0x00, 0xAC, 0x40, 0x00, 0x10};
        File_Ac4 parser;
        parser.Buffer_Data = tail.data();
        parser.Buffer_Length = tail.size();
        EXPECT_FALSE(parser.Find_Sync());
        // The two zero bytes are passed over and the cursor stops on the sync word, so the
        // candidate is still in the buffer when more bytes arrive.
        EXPECT_EQ(parser.Buffer_Cursor, 2u);
        parser.Buffer_Cursor = 2;
        EXPECT_FALSE(parser.Check_Sync());
    }
}

TEST(Ac4, FillComesAfterTheFramesTheParseSpeedChooses) {
    // Preset is the argument of the creator. With 0 the parse speed decides: 0.5 waits for 128
    // frames and 0.2 for 2. A preset of 1 wins over the speed of 1.0 and fills after a single
    // frame.
    struct Case {
        float Speed;
        std::uint64_t Preset;
        std::uint64_t Fill_After;
    };
    for (const Case c : {Case{0.5F, 0, 128}, Case{0.2F, 0, 2}, Case{1.0F, 1, 1}}) {
        Ac4_Run run(c.Speed,
                    std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(c.Preset).release())));
        const Bytes stream = ac4_writer::Stream(Toc{}, c.Fill_After + 8, 1, true);
        run.Parser->Open_Input(stream.size());
        // The frames are all written from the same Toc and have the same length, so dividing by
        // their number gives the size of one, and the stream can be cut exactly at a frame
        // boundary.
        const std::size_t frame = stream.size() / (c.Fill_After + 8);
        if (c.Fill_After > 1) {
            // All frames but the deciding one are fed, and nothing may be filled yet. For a count
            // of 1 this part would be empty, so it is left out. Finalize_Input is not called in
            // this test, so the filling comes from the frame count and not from the end of the
            // input.
            run.Parser->Feed_Buffer(stream.data(), frame * (c.Fill_After - 1));
            EXPECT_FALSE(run.Parser->Is_Filled()) << c.Speed;
        }
        run.Parser->Feed_Buffer(stream.data() + frame * (c.Fill_After - 1), stream.size() - frame * (c.Fill_After - 1));
        EXPECT_TRUE(run.Parser->Is_Filled()) << c.Speed;
        EXPECT_EQ(run.Parser->Frames_Before_Fill, c.Fill_After);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Table of contents

TEST(Ac4, TableOfContentsValues) {
    {
        Toc toc;
        toc.Frame_Rate_Index = 0;
        toc.Payload_Base = 32; // payload_base_minus1 31, variable_bits(3) 0
        toc.Program_Id = 4660;
        // Cut to 16 bits, 72680 would become 72680 - 65536 = 7144, so finding the whole number in
        // the trace shows that the size was kept.
        toc.Substream_Sizes = {100, 1000 + 70 * 1024}; // 72680: kept whole, not cut to 16 bits
        trelvox_test::Trace_On trace;
        auto run = Parse_One(toc);
        EXPECT_NE(run->Trace.find("72680"), std::string::npos);
        // The payload base area passes the frame's payload: no substream is read.
        EXPECT_TRUE(run->Parser->Substream_States.empty());
        EXPECT_TRUE(run->Parser->Substream_Sizes.empty());
        EXPECT_EQ(run->Audio("FrameRate"), "23.976");
        EXPECT_NEAR(orbicle::Get_Ac4_Frame_Rate(1, 0), 24000.0 / 1001, 1e-12);
        EXPECT_EQ(run->Parser->Payload_Base, 32u);
        // The program identifier is reported twice, for the file as a whole and for the audio
        // stream.
        EXPECT_EQ(run->General("UniqueID"), "4660");
        EXPECT_EQ(run->Audio("UniqueID"), "4660");
    }
    {
        // n_skip_bytes 3 + (1 << 5): the presentation after the skipped bytes is read in place.
        Toc toc;
        toc.Presentations[0].Config = 7;
        toc.Presentations[0].Skip_Bytes = 35;
        toc.Presentations[0].Substream_Index = 2;
        auto run = Parse_One(toc);
        ASSERT_EQ(run->Parser->Presentations.size(), 1u);
        // The index is written after the skipped bytes. Had the skip been wrong by even one bit,
        // this field would be read from the wrong place and would hardly come out as 2.
        EXPECT_EQ(run->Parser->Presentations[0].Substream_Index, 2);
        EXPECT_TRUE(run->Parser->Is_Filled());
    }
    {
        Toc toc;
        toc.Presentations = {Presentation{}, Presentation{}};
        toc.Presentations[0].Groups = {0};
        // Groups are counted up to the highest index that a presentation names. The two
        // presentations name groups 0 and 3, which makes four groups, and groups 1 and 2 are read
        // although no presentation uses them.
        toc.Presentations[1].Groups = {3};
        toc.Groups = {Group{}, Group{}, Group{}, Group{}};
        // Each group gets a channel mode equal to its index, so a group stored in the wrong place
        // would show.
        for (int g = 0; g < 4; ++g)
            toc.Groups[g].Substreams[0].Channel_Mode = g;
        auto run = Parse_One(toc);
        ASSERT_EQ(run->Parser->Groups.size(), 4u);
        EXPECT_EQ(run->Parser->Groups[3].Substreams[0].channel_mode, 3);
        EXPECT_EQ(run->Audio("NumberOfGroups"), "4");
        // The plain field holds the position counted from 0, and the one ending in /String shows
        // it to a reader counted from 1: 3 and 4.
        EXPECT_EQ(run->Audio("Presentation1 LinkedTo_Group_Pos"), "3");
        EXPECT_EQ(run->Audio("Presentation1 LinkedTo_Group_Pos/String"), "4");
    }
}

TEST(Ac4, DescriptionComesFromTheFirstIFrame) {
    Ac4_Run run(1.0F);
    Toc toc;
    Bytes stream;
    // Frames 0 to 2 are not I-frames and are stereo, frames 3 to 5 are I-frames and 5.1. A mode of
    // 4 at the end can therefore only come from an I-frame.
    for (int k = 0; k < 6; ++k) {
        toc.Iframe = k >= 3;
        toc.Groups[0].Substreams[0].Channel_Mode = k >= 3 ? 4 : 1;
        const Bytes frame = ac4_writer::Frame(toc, false);
        stream.insert(stream.end(), frame.begin(), frame.end());
        if (k == 2) {
            // Before the first I-frame there is no presentation.
            File_Ac4 probe;
            probe.Open_Input(stream.size());
            probe.Feed_Buffer(stream.data(), stream.size());
            EXPECT_TRUE(probe.Presentations.empty());
            EXPECT_EQ(probe.IFrame_Last, orbicle::No_Value);
        }
    }
    run.Feed(stream);
    ASSERT_EQ(run.Parser->Presentations.size(), 1u);
    EXPECT_EQ(run.Parser->Presentations[0].Channel_Mode, 4);

    // A later frame is read only while a substream of a fractional rate is being collected.
    File_Ac4 parser;
    parser.Open_Input(orbicle::No_Value);
    Toc first;
    const Bytes iframe = ac4_writer::Frame(first, false);
    Toc later = first;
    later.Iframe = false;
    later.Groups[0].Substreams[0].Channel_Mode = 0;
    const Bytes other = ac4_writer::Frame(later, false);
    const Bytes four = Concat({iframe, iframe, iframe, iframe});
    parser.Feed_Buffer(four.data(), four.size());
    // The state is set by hand to look as if one part of a substream had already been collected,
    // which makes the parser read the next frame although it is no I-frame. operator[] adds an
    // entry that does not exist yet; entry 5 is idle and must survive.
    parser.Substream_States[0].Collected_Frames = 1;
    parser.Substream_States[5].Collected_Frames = 0;
    const Bytes more = Concat({other, iframe, iframe, iframe});
    parser.Feed_Buffer(more.data(), more.size());
    // The frame was read (its group is mono) and the I-frame's description put back.
    EXPECT_EQ(parser.Groups[0].Substreams[0].channel_mode, 1);
    EXPECT_TRUE(parser.Presentations_Saved.empty());
    EXPECT_EQ(parser.Substream_States.count(5), 1u);
}

// ---------------------------------------------------------------------------------------------------------------
// Groups and summary

TEST(Ac4, SubstreamGroupsAndSummary) {
    {
        Toc toc;
        // In bitstream version 0 a presentation holds its substreams directly and there are no
        // coded groups. The parser builds a group from them, so that later steps can work with
        // groups for each version.
        toc.Bitstream_Version = 0;
        toc.Presentations[0].Substreams[0].Channel_Mode = 1; // bit string 10
        // The last byte of the language is not ASCII and is replaced by a question mark, so "en"
        // followed by 0xE9 is stored as "en?".
        toc.Presentations[0].Contents[0] = Content{0, std::string("en\xE9", 3)};
        auto run = Parse_One(toc);
        ASSERT_EQ(run->Parser->Groups.size(), 1u);
        EXPECT_EQ(run->Parser->Groups[0].Substreams[0].channel_mode, 1);
        EXPECT_EQ(run->Parser->Groups[0].Language, "en?");
        EXPECT_EQ(run->Audio("Presentation0 LinkedTo_Substream_Pos"), "0");
    }
    {
        // Immersive stereo only under a presentation of version 2.
        for (const int version : {2, 1}) {
            Toc toc = Channel_Toc(9, version);
            toc.Groups[0].Substreams[0].Index = 2;
            auto run = Parse_One(toc);
            const orbicle::Ac4_Substream_Info& s = run->Parser->Groups[0].Substreams[0];
            EXPECT_EQ(s.channel_mode, version == 2 ? 1 : 9);
            EXPECT_EQ(s.Immersive_Stereo, version == 2 ? 4 : 255);
            // add_ch_base follows the coded channel mode: the fields after it are read in place.
            EXPECT_EQ(s.Substream_Index, 2);
        }
    }
    {
        auto run = Parse_One(Channel_Toc(12));
        // The core mode is set on the substream and carried up to the presentation that uses it:
        // mode 12, which is 7.1.4, has core mode 6, which is 7.1.
        EXPECT_EQ(run->Parser->Groups[0].Substreams[0].Channel_Mode_Core, 6);
        EXPECT_EQ(run->Parser->Presentations[0].Channel_Mode, 12);
        EXPECT_EQ(run->Parser->Presentations[0].Channel_Mode_Core, 6);
    }
    {
        Toc toc;
        toc.Bitstream_Version = 0;
        toc.Frame_Rate_Index = 1;
        toc.Multiplier = 2;
        toc.Presentations[0].Substreams[0].Index = 1;
        auto run = Parse_One(toc);
        // With a multiplier of 2 one coded description stands for two substreams at consecutive
        // indices. The description names index 1, so the parser makes two groups, for substreams 1
        // and 2, each holding one of them.
        ASSERT_EQ(run->Parser->Groups.size(), 2u);
        EXPECT_EQ(run->Parser->Groups[0].Substreams[0].Substream_Index, 1);
        EXPECT_EQ(run->Parser->Groups[1].Substreams[0].Substream_Index, 2);
        EXPECT_EQ(run->Parser->Frame_Rate_Factor, 2);
    }
    {
        // Beds: code 1 (L R C) with b_lfe gives LFE too; code 3 holds the LFE, which sets b_lfe.
        Toc toc;
        toc.Groups[0].Channel_Coded = false;
        Substream ajoc;
        ajoc.Kind = Substream::Ajoc;
        ajoc.Lfe = true;
        ajoc.Static_Dmx = false;
        ajoc.Bed_Code = 1;
        Substream object;
        object.Kind = Substream::Obj;
        object.Bed_Code = 3;
        object.Index = 1;
        toc.Groups[0].Substreams = {ajoc, object};
        auto run = Parse_One(toc);
        const auto& subs = run->Parser->Groups[0].Substreams;
        ASSERT_EQ(subs.size(), 2u);
        // L, R and C are bits 0 to 2, which is 0x7, and the LFE flag adds bit 3: 0x7 | 0x8 = 0xF.
        EXPECT_EQ(subs[0].Bed_Channel_Mask, 0xFu);
        EXPECT_EQ(subs[1].Bed_Channel_Mask, 0xC3Fu);
        // Here the direction is reversed: the flag was not set for this substream, but its bed
        // mask 0xC3F contains bit 3, so the parser derives b_lfe from the mask.
        EXPECT_EQ(subs[1].b_lfe, 1);
        // An object substream without a static A-JOC downmix: no channel mode, no core.
        EXPECT_EQ(run->Parser->Presentations[0].Channel_Mode, 255);
        EXPECT_EQ(run->Parser->Presentations[0].Channel_Mode_Core, 255);
        EXPECT_EQ(run->Audio("Presentation0 ChannelMode"), "Object Audio");
    }
    {
        Toc toc;
        toc.Groups[0].Channel_Coded = false;
        Substream ajoc;
        ajoc.Kind = Substream::Ajoc;
        ajoc.Lfe = true;
        toc.Groups[0].Substreams = {ajoc};
        auto run = Parse_One(toc);
        // The same kind of substream with Static_Dmx left at its default and an LFE now has a core
        // of mode 4, which is 5.1, and the presentation takes it over.
        EXPECT_EQ(run->Parser->Groups[0].Substreams[0].Channel_Mode_Core, 4);
        EXPECT_EQ(run->Parser->Presentations[0].Channel_Mode_Core, 4);
    }
    {
        Toc toc;
        toc.Presentations[0].Config = 5;
        toc.Presentations[0].Groups = {0, 1, 2};
        toc.Groups = {Group{}, Group{}, Group{}};
        toc.Groups[0].Content_Type = Content{0, "en"};
        toc.Groups[1].Content_Type = Content{0, "fr"};
        toc.Groups[2].Content_Type = Content{5, "de"};
        toc.Groups[1].Substreams[0].Channel_Mode = 9;
        toc.Groups[0].Substreams[0].Channel_Mode = 4;
        auto run = Parse_One(toc);
        // The languages of the first two groups are joined in group order. That of the third
        // group, whose classifier is 5, is left out, although its substream still counts among the
        // three audio substreams below.
        EXPECT_EQ(run->Parser->Presentations[0].Languages, "en / fr");
        // The groups have modes 4, 9 and the default stereo. Merging 4 with 9 gives 10, and stereo
        // adds nothing to that.
        EXPECT_EQ(run->Parser->Presentations[0].Channel_Mode, 10);
        EXPECT_EQ(run->Parser->Presentations[0].N_Audio_Substreams, 3);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Stream fields

TEST(Ac4, StreamFields) {
    {
        Toc toc = Channel_Toc(4);
        toc.Presentations[0].Mdcompat = 2;
        toc.Presentations[0].Id = 5;
        toc.Presentations[0].Substream_Index = 1;
        toc.Groups[0].Content_Type = Content{0, "eng"};
        auto run = Parse_One(toc);
        // The expected name is asked from the library itself, so the test does not depend on the
        // wording of the language table. The check at the end of the block makes sure that it is a
        // name and not just the code returned unchanged.
        const std::string english = orbicle::Get_Ac4_Language_Name("eng");
        const std::pair<const char*, std::string> expected[] = {
            {"Format", "AC-4"},
            {"Format_Commercial_IfAny", "Dolby AC-4"},
            {"Format_Version", "Version 2"},
            {"bitstream_version", "2"},
            {"SamplingRate", "48000"},
            {"NumberOfPresentations", "1"},
            {"BitstreamLevel", "3"},
            {"Presentation0", "5.1 Main (" + english + ")"},
            {"Presentation0 Pos", "0"},
            {"Presentation0 Index", "1"},
            {"Presentation0 PresentationID", "5"},
            {"Presentation0 PresentationLevel", "2"},
            {"Presentation0 ChannelMode", "5.1"},
            {"Presentation0 Language", "eng"},
            {"Presentation0 Language/String", english},
            {"Presentation0 LinkedTo_Group_Pos", "0"},
            {"Presentation0 LinkedTo_Group_Pos/String", "1"},
            {"Presentation0 PresentationConfig", ""},
        };
        for (const auto& [name, value] : expected)
            EXPECT_EQ(run->Audio(name), value) << name;
        EXPECT_EQ(run->General("Format"), "AC-4");
        EXPECT_NE(english, "eng");
    }
    {
        // Configurations 1 and 0 with a language.
        struct Case {
            int Config;
            std::vector<int> Groups;
            const char* Value; // %s: the language name
            const char* Content;
        };
        const Case cases[] = {{1, {0, 1}, "5.1 Main (%) + Dialogue Enhancement", ""},
                              {0, {0, 1}, "5.1 Music and Effects + Dialogue (%)", ""}};
        for (const Case& c : cases) {
            Toc toc = Channel_Toc(4);
            toc.Presentations[0].Config = c.Config;
            toc.Presentations[0].Groups = c.Groups;
            toc.Groups = {Group{}, Group{}};
            toc.Groups[0].Substreams[0].Channel_Mode = 4;
            toc.Groups[0].Content_Type = Content{c.Config == 0 ? 1 : 0, "eng"};
            toc.Groups[1].Substreams[0].Channel_Mode = 0;
            auto run = Parse_One(toc);
            std::string value = c.Value;
            // The single % in the expected text is replaced by the language name. Each case must
            // contain one: without it find returns npos and replace throws.
            value.replace(value.find('%'), 1, orbicle::Get_Ac4_Language_Name("eng"));
            EXPECT_EQ(run->Audio("Presentation0"), value) << c.Config;
            EXPECT_EQ(run->Audio("Presentation0 PresentationConfig_ContentClassifier"), c.Content) << c.Config;
        }
    }
    {
        Toc toc = Channel_Toc(12);
        // Mode 12 alone is 7.1.4. With one pair of top channels instead of two, the text shows the
        // channels actually present, 7.1.2.
        toc.Groups[0].Substreams[0].Top = 1;
        EXPECT_EQ(Parse_One(toc)->Audio("Presentation0 ChannelMode"), "7.1.2");
        EXPECT_EQ(Parse_One(Channel_Toc(14))->Audio("Presentation0 ChannelMode"), "9.1.4 (scr)");
        EXPECT_EQ(Parse_One(Channel_Toc(9, 2))->Audio("Presentation0 ChannelMode"), "Immersive Stereo");
    }
    {
        Toc toc;
        toc.Presentations.clear();
        toc.Groups.clear();
        toc.Bitstream_Version = 0;
        auto run = Parse_One(toc);
        // A stream without presentations leaves the count empty rather than reporting 0, while the
        // level is still given.
        EXPECT_EQ(run->Audio("NumberOfPresentations"), "");
        EXPECT_EQ(run->Audio("BitstreamLevel"), "7");
    }
    {
        Toc toc;
        toc.Presentations.assign(65, Presentation{});
        auto run = Parse_One(toc);
        EXPECT_EQ(run->Audio("NumberOfPresentations"), "65");
        EXPECT_EQ(run->Audio("BitstreamLevel"), "7");
    }
    {
        struct Case {
            std::vector<int> Intervals;
            int Frame_Rate_Index;
            const char* Text;
        };
        // Equal intervals give one number. 23, 24, 23 at 23.976 frames per second is one I-frame
        // per second as closely as whole frames allow, so the rate itself is shown. 10 and 11 fit
        // no such rule and are both listed.
        const Case cases[] = {{{24, 24, 24}, 1, "24"}, {{23, 24, 23}, 0, "23.976"}, {{10, 11}, 0, "10/11"}};
        for (const Case& c : cases) {
            Ac4_Run run(1.0F);
            Toc toc;
            toc.Frame_Rate_Index = c.Frame_Rate_Index;
            Bytes stream;
            std::vector<bool> iframes = {true};
            for (const int interval : c.Intervals) {
                // An interval counts from one I-frame to the next, so 24 means 23 plain frames and
                // then an I-frame. With the I-frame at the start, three intervals of 24 make 1 + 3
                // * 24 = 73 frames.
                iframes.insert(iframes.end(), static_cast<std::size_t>(interval - 1), false);
                iframes.push_back(true);
            }
            for (const bool iframe : iframes) {
                toc.Iframe = iframe;
                const Bytes frame = ac4_writer::Frame(toc, false);
                stream.insert(stream.end(), frame.begin(), frame.end());
            }
            run.Feed(stream);
            EXPECT_EQ(run.Audio("IFrameInterval"), c.Text) << c.Text;
            if (std::string(c.Text) == "24") {
                EXPECT_EQ(run.Audio("IFrameInterval/String"), "24 frames");
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Counts and indices read from the stream

TEST(Ac4, CountsAreBoundedByTheFrame) {
    {
        Toc toc;
        toc.Presentation_Count = 5000000; // claimed; a few presentations follow
        auto run = Parse_One(toc);
        // The loop over presentations must end with the data and not with the claimed count;
        // otherwise a few bytes of input would ask for five million entries. The exact number read
        // is left open, and the message tells that the count did not fit.
        EXPECT_LT(run->Parser->Presentations.size(), 64u);
        EXPECT_NE(trelvox_test::All_Fields(*run->Parser).find("is bigger than what the element can contain"),
                  std::string::npos)
            << trelvox_test::All_Fields(*run->Parser);
    }
    {
        // group_index extended beyond 254: the table of contents is not trusted and the frame does not count.
        trelvox_test::Trace_On trace;
        Toc toc;
        toc.Presentations[0].Groups = {300};
        auto run = Parse_One(toc);
        EXPECT_NE(run->Trace.find("group_index not valid"), std::string::npos);
        ASSERT_EQ(run->Parser->Presentations.size(), 1u);
        EXPECT_TRUE(run->Parser->Presentations[0].Group_Indices.empty());
    }
    {
        // A presentation naming a group that does not exist.
        File_Ac4 parser;
        std::vector<orbicle::Ac4_Presentation> presentations(1);
        presentations[0].Group_Indices = {7, 200};
        const std::vector<orbicle::Ac4_Group> groups(2);
        // Called directly on lists made by hand, so the summary's own handling of indices is
        // exercised apart from the checks made while reading. With two groups, indices 7 and 200
        // are both passed over and no substream is counted.
        parser.Summarize_Presentations(presentations, groups, false);
        EXPECT_EQ(presentations[0].N_Audio_Substreams, 0);
    }
    {
        // Many I-frames at changing intervals: the interval bookkeeping keeps a few values.
        Ac4_Run run(1.0F);
        Bytes stream;
        Toc toc;
        const Bytes iframe = ac4_writer::Frame(toc, false);
        toc.Iframe = false;
        const Bytes other = ac4_writer::Frame(toc, false);
        for (int k = 0; k < 3000; ++k) {
            stream.insert(stream.end(), iframe.begin(), iframe.end());
            // k % 7 runs from 0 to 6, so the distance between I-frames cycles through 1 to 7 over
            // 3000 I-frames.
            for (int j = 0; j < k % 7; ++j)
                stream.insert(stream.end(), other.begin(), other.end());
        }
        run.Feed(stream);
        // The list may go one entry above its limit, which is enough to know that the intervals
        // vary too much. Past that the field is left empty, and the memory used does not grow with
        // the length of the file.
        EXPECT_LE(run.Parser->IFrame_Intervals.size(), File_Ac4::IFrame_Interval_Limit + 1);
        EXPECT_EQ(run.Audio("IFrameInterval"), "");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Creators

TEST(Ac4, RawFileThroughTheRegistry) {
    const Bytes stream = ac4_writer::Stream(Channel_Toc(4), 40, 8, true);
    trelvox_test::Scratch_Folder scratch;
    const std::string path = scratch.Write("stream.ac4", stream);
    for (const bool forced : {false, true}) {
        // Both branches spell out the vector type because the conditional operator needs operands
        // of a common type, and a bare braced list has none.
        Analysis analysis(forced ? std::vector<std::pair<std::string, std::string>>{{"File_ForceParser", "Ac4"}}
                                 : std::vector<std::pair<std::string, std::string>>{});
        // Open_File returns 0 when it could not open the file; going on would only compare empty
        // fields.
        ASSERT_NE(analysis.Core.Open_File(Wide(path)), 0u);
        EXPECT_EQ(analysis.Field(StreamKind::General, "Format"), "AC-4") << forced;
        EXPECT_EQ(analysis.Field(StreamKind::Audio, "Presentation0"), "5.1 Main") << forced;
        EXPECT_EQ(analysis.Field(StreamKind::Audio, "IFrameInterval"), "8") << forced;
    }
    // One valid frame before garbage is not AC-4.
    Bytes one = ac4_writer::Frame(Toc{}, false);
    one.resize(4096, 0x33);
    Analysis analysis;
    analysis.Open_Bytes(one);
    EXPECT_NE(analysis.Field(StreamKind::General, "Format"), "AC-4");
}

TEST(Ac4, BurstsOfSmpteSt337) {
    Bytes file;
    // The frame carries its CRC, and it is the same in each of the six bursts, so the fields must
    // come from the frame once the carrier has been unwrapped.
    const Bytes frame = ac4_writer::Frame(Channel_Toc(4), true);
    for (int k = 0; k < 6; ++k) {
        const Bytes burst = st337_writer::Burst16(24, frame, 8192);
        file.insert(file.end(), burst.begin(), burst.end());
    }
    Analysis analysis;
    analysis.Open_Bytes(file);
    EXPECT_EQ(analysis.Field(StreamKind::Audio, "Format"), "AC-4") << analysis.Field(StreamKind::General, "Format");
    EXPECT_EQ(analysis.Field(StreamKind::Audio, "Presentation0"), "5.1 Main");
}

TEST(Ac4, TransportStreamWithTheAc4Descriptor) {
    Toc toc = Channel_Toc(4);
    toc.Presentations = {Presentation{}, Presentation{}};
    // The identifiers 3 and 5 differ from the positions 0 and 1, so a value matched to a
    // presentation by position instead of by identifier, or the other way round, would end up in
    // the wrong field.
    toc.Presentations[0].Id = 3;
    toc.Presentations[1].Id = 5;
    toc.Presentations[1].Substream_Index = 1;
    const Bytes stream = ac4_writer::Stream(toc, 400, 4, false);
    // The lengths 2 and 7 are given explicitly because the bytes include zeros, at which a string
    // made from a plain literal would end.
    const std::string descriptors = ts_writer::Descriptor(0x7F, std::string("\x15\x00", 2)) +
                                    ts_writer::Descriptor(0x7F, std::string("\x19\x10\x00\x00\x2B\x04\x02", 7));
    ts_writer::Writer ts;
    // The usual chain of a transport stream: the PAT on PID 0 points program 1 to PID 0x1000, and
    // the PMT found there lists the stream on PID 0x100 with stream type 0x06. That type says only
    // private data, so the descriptors must tell that it is AC-4.
    ts.Sections(0, ts_writer::Long_Section(0x00, 1, 0, ts_writer::Pat_Body({{1, 0x1000}})));
    ts.Sections(0x1000, ts_writer::Long_Section(0x02, 1, 0, ts_writer::Pmt_Body(0x100, {{0x06, 0x100, descriptors}})));
    // The stream is cut every 1000 bytes without regard to frame boundaries, so frames run across
    // PES packets and the parser has to join them again.
    for (std::size_t at = 0; at < stream.size(); at += 1000) {
        const std::string payload(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                  stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + 1000)));
        ts.Pes(0x100, ts_writer::Pes_Packet(0xBD, payload, 90000 + at), at == 0 ? 0 : ~std::uint64_t(0));
    }
    const Bytes bytes(ts.Bytes.begin(), ts.Bytes.end());
    Analysis analysis;
    analysis.Open_Bytes(bytes);
    EXPECT_EQ(analysis.Field(StreamKind::Audio, "Format"), "AC-4");
    EXPECT_EQ(analysis.Field(StreamKind::Audio, "Presentation1 PresentationID"), "5");
    EXPECT_EQ(analysis.Field(StreamKind::Audio, "Presentation0 PresentationID"), "3");
    // The table of contents written above sets no such value, so the rendering indication comes
    // from the descriptors and has to reach the second presentation.
    EXPECT_EQ(analysis.Field(StreamKind::Audio, "Presentation1 AudioRenderingIndication"), "3-dimensional");
}

TEST(Ac4, Mp4TrackReadsItsRecordThenRawFrames) {
    std::unique_ptr<orbicle::File__Analyze> made = orbicle::Make_Dolby_Box_Parser(0x64616334); // "dac4"
    auto* parser = dynamic_cast<File_Ac4*>(made.get());
    ASSERT_NE(parser, nullptr);
    EXPECT_TRUE(parser->Dsi_Mode);
    // The frames of an MP4 track are delimited by their samples and carry no sync word, so a
    // parser that searched for one would not find any.
    EXPECT_FALSE(parser->Must_Synchronise);
    parser->Is_Sub_Parser = true;
    parser->Open_Input(orbicle::No_Value);
    const Bytes record = ac4_writer::Dsi({ac4_writer::Dsi_Presentation{}});
    // The first buffer must be the record: it is read in DSI mode, and reading it switches the
    // mode off, so the buffers after it are taken as frames.
    parser->Feed_Buffer(record.data(), record.size());
    EXPECT_FALSE(parser->Dsi_Mode);
    EXPECT_TRUE(parser->Is_Accepted());
    ASSERT_EQ(parser->Presentations_Dsi.size(), 1u);
    // Write_Toc gives the raw frame without the sync header and CRC that Frame adds, as a sample
    // of the track holds it.
    const Bytes raw = ac4_writer::Write_Toc(Channel_Toc(4));
    for (int k = 0; k < 2; ++k)
        parser->Feed_Buffer(raw.data(), raw.size());
    ASSERT_EQ(parser->Presentations.size(), 1u);
    EXPECT_EQ(parser->Presentations[0].Channel_Mode, 4);
}

// ---------------------------------------------------------------------------------------------------------------
// Decoder-specific information

namespace {

// A parser made for an MP4 track's "dac4" box.
std::unique_ptr<File_Ac4> Dsi_Parser() {
    std::unique_ptr<orbicle::File__Analyze> made = orbicle::Make_Dolby_Box_Parser(0x64616334);
    made->Is_Sub_Parser = true;
    // The cast is unchecked; the test above establishes with dynamic_cast that this creator makes
    // a File_Ac4.
    return std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(made.release()));
}

} // namespace

TEST(Ac4, DsiPresentationsAndGroups) {
    using ac4_writer::Dsi_Presentation;
    EXPECT_EQ(File_Ac4::Dsi_Channel_Positions(0x1), 0x3u);
    // A bit of the DSI mask can stand for a pair of speakers. Bit 0 is L and R, which become
    // position bits 0 and 1, so 0x3. Bit 6 is the LFE, position bit 3, so 0x41 gives 0x3 | 0x8 =
    // 0xB.
    EXPECT_EQ(File_Ac4::Dsi_Channel_Positions(0x41), 0xBu);
    {
        // pres_bytes 255 with add_pres_bytes 10: the first presentation holds 265 bytes, the second follows them.
        Dsi_Presentation first;
        first.Extra_Bytes = 0;
        // The body is measured with no extra bytes, then padded so that its real length equals the
        // 265 it declares. The subtraction is unsigned, so the body must not be longer than that.
        const std::size_t body = ac4_writer::Presentation_V1_Dsi(first).size();
        first.Extra_Bytes = 265 - body;
        first.Pres_Bytes = 265;
        Dsi_Presentation second;
        second.Channel_Mode = 12;
        second.Back = 1;
        second.Top_Pairs = 2;
        second.Config = 1;
        second.Groups = {ac4_writer::Dsi_Group{}, ac4_writer::Dsi_Group{}};
        second.Groups[1].Channel_Coded = false;
        second.Groups[1].Ajoc = true;
        second.Groups[1].Classifier = 4;
        second.Groups[1].Language = "fr";
        trelvox_test::Trace_On trace;
        Ac4_Run run(1.0F, Dsi_Parser());
        run.Feed(ac4_writer::Dsi({first, second}));
        File_Ac4& parser = *run.Parser;
        const std::string& text = run.Trace;
        EXPECT_FALSE(parser.Dsi_Mode);
        EXPECT_TRUE(parser.Is_Accepted());
        ASSERT_EQ(parser.Presentations_Dsi.size(), 2u);
        EXPECT_EQ(parser.Presentations_Dsi[0].presentation_config, 255); // 31: one group
        EXPECT_EQ(parser.Presentations_Dsi[0].Group_Indices, (std::vector<std::uint64_t>{0}));
        const orbicle::Ac4_Presentation& p = parser.Presentations_Dsi[1];
        EXPECT_EQ(p.presentation_config, 1);
        EXPECT_EQ(p.Channel_Mode, 12);
        EXPECT_EQ(p.b_4_back_channels_present, 1);
        EXPECT_EQ(p.Top_Channel_Pairs, 2);
        EXPECT_EQ(p.N_Audio_Substreams, 2);
        // Groups of all presentations share one list: the first presentation adds one and the
        // second adds two. Entry 2 is therefore the second group of the second presentation.
        ASSERT_EQ(parser.Groups_Dsi.size(), 3u);
        const orbicle::Ac4_Group& g = parser.Groups_Dsi[2];
        EXPECT_EQ(g.content_classifier, 4);
        EXPECT_EQ(g.Language, "fr");
        ASSERT_EQ(g.Substreams.size(), 1u);
        EXPECT_EQ(g.Substreams[0].b_ajoc, 1);
        EXPECT_EQ(g.Substreams[0].n_fullband_dmx_signals, 5);
        EXPECT_EQ(g.Substreams[0].n_fullband_upmix_signals, 15);
        // The bytes by which the first presentation was padded are passed over under this name,
        // and the second presentation starts after them.
        EXPECT_NE(text.find("skip_area"), std::string::npos);
    }
    {
        // A name of 300 bytes, then two targets; a filter; a version-0 presentation skipped whole.
        Dsi_Presentation named;
        named.Alternative_Name_Len = 300;
        named.Filter_Bytes = 3;
        Dsi_Presentation old;
        old.Version = 0;
        trelvox_test::Trace_On trace;
        Ac4_Run run(1.0F, Dsi_Parser());
        run.Feed(ac4_writer::Dsi({named, old}));
        EXPECT_TRUE(run.Parser->Is_Accepted());
        ASSERT_EQ(run.Parser->Presentations_Dsi.size(), 2u);
        EXPECT_EQ(run.Parser->Presentations_Dsi[0].b_alternative, 1);
        // The number of targets follows the 300-byte name, so a correct 2 shows that the whole
        // name was consumed.
        EXPECT_NE(trelvox_test::Line_With(run.Trace, " n_targets:").find(" 2 (0x02)"), std::string::npos) << run.Trace;
        // Only the part of the trace before the first frame belongs to the record. If no frame was
        // traced, find returns npos and substr keeps the whole text, so the checks below still
        // work.
        const std::string dsi = run.Trace.substr(0, run.Trace.find("raw_ac4_frame"));
        EXPECT_EQ(dsi.find("Size is wrong"), std::string::npos);
        EXPECT_NE(dsi.find("skip_area:                            (4 bytes)"), std::string::npos);
    }
    // Unknown versions: the box is passed over, the parser stays in DSI mode and is not accepted.
    for (const auto& [dsi_version, bitstream_version] : {std::pair{2, 2}, std::pair{1, 3}}) {
        Reader_Parser parser;
        parser.Load_Bytes(ac4_writer::Dsi({Dsi_Presentation{}}, dsi_version, bitstream_version));
        parser.Dsi_Mode = true;
        // The depth is compared before and after, since leaving early for an unknown version must
        // still close each element that was opened.
        const std::size_t depth = parser.Depth();
        parser.ac4_dsi();
        EXPECT_EQ(parser.Depth(), depth);
        EXPECT_TRUE(parser.Dsi_Mode);
        EXPECT_FALSE(parser.Is_Accepted());
        EXPECT_TRUE(parser.Presentations_Dsi.empty());
    }
    {
        // Byte counts that pass the box end with a message.
        Dsi_Presentation big;
        big.Pres_Bytes = 5000;
        Reader_Parser parser;
        parser.Load_Bytes(ac4_writer::Dsi({big, big}));
        parser.ac4_dsi();
        EXPECT_FALSE(parser.Is_Accepted());
        EXPECT_FALSE(parser.Dsi_Mode);
        EXPECT_LE(parser.Presentations_Dsi.size(), 2u);
    }
}

// When none of the frames is an I-frame, the description has to come from the record in the sample
// entry. Once I-frames are there, their table of contents takes precedence. The two sources
// disagree on purpose, so the result tells which one was used.
TEST(Ac4, Mp4TrackDescribedFromItsDsiOrItsFrames) {
    ac4_writer::Dsi_Presentation dsi;
    dsi.Channel_Mode = 4;
    dsi.Mask = 0x7;
    const std::string record = [](const Bytes& b) { return std::string(b.begin(), b.end()); }(ac4_writer::Dsi({dsi}));
    for (const bool iframes : {false, true}) {
        Toc toc = Channel_Toc(1);
        toc.Iframe = iframes;
        const Bytes raw = ac4_writer::Write_Toc(toc);
        trelvox_test::Mp4_Audio_Movie_Options options;
        options.Sample_Entry_Code = "ac-4";
        options.Sample_Entry_Boxes = trelvox_test::Box("dac4", record);
        options.Samples.assign(4, std::string(raw.begin(), raw.end()));
        trelvox_test::Container_Run<orbicle::File_Mpeg4> run;
        run.Run(trelvox_test::Make_Mp4_Audio_Movie(options));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "AC-4") << iframes << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Audio, "NumberOfPresentations"), "1") << iframes;
        // The DSI says 5.1; the frames' table of contents says stereo.
        EXPECT_EQ(run.Field(StreamKind::Audio, "Presentation0"), iframes ? "Stereo Main" : "5.1 Main") << iframes;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Substreams and their metadata

namespace {

// A version-2 stream of one presentation whose substream 0 is the presentation substream and substream 1 the
// audio substream of its one group.
// One audio substream (index 0) and a presentation of version 0, which has no presentation substream.
Toc Single_Toc(int channel_mode) {
    Toc toc = Channel_Toc(channel_mode, 0);
    return toc;
}

Toc Payload_Toc(int channel_mode) {
    Toc toc = Channel_Toc(channel_mode);
    // The indices must agree with the order in which Parse_Payload joins the bytes: the
    // presentation substream first, as index 0, then the audio substream, as index 1.
    toc.Groups[0].Substreams[0].Index = 1;
    toc.Presentations[0].Substream_Index = 0;
    toc.Presentations[0].Pres_Ndot = true;
    return toc;
}

std::unique_ptr<Ac4_Run> Parse_Payload(Toc toc, const Bytes& presentation, const Bytes& audio, int frames = 1) {
    // The sizes come from the real bytes, so the parser cuts the payload exactly between the two
    // substreams. The Toc is taken by value, and the caller's copy keeps its own sizes.
    toc.Substream_Sizes = {static_cast<long long>(presentation.size()), static_cast<long long>(audio.size())};
    const Bytes frame = ac4_writer::Frame_With_Payload(toc, Concat({presentation, audio}));
    Bytes stream;
    for (int k = 0; k < frames; ++k)
        stream = Concat({stream, frame});
    auto run = std::make_unique<Ac4_Run>(
        1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
    run->Feed(stream);
    return run;
}

std::vector<int> Curve_Row(int row) {
    // A row of the profile table holds 13 values. Writing one back as a coded curve lets a test
    // check that the parser recognises the profile and names it instead of calling it custom.
    return std::vector<int>(orbicle::Ac4_Drc_Profile_Curves[row], orbicle::Ac4_Drc_Profile_Curves[row] + 13);
}

// A DRC mode: a curve, a repeat of another mode (repeat_id >= 0), the default profile, or gains.
ac4_writer::Drc_Mode Mode(int id, int repeat_id = -1, bool default_profile = false, std::vector<int> curve = {}) {
    ac4_writer::Drc_Mode mode;
    mode.Mode_Id = id;
    mode.Repeat_Id = repeat_id;
    mode.Default_Profile = default_profile;
    mode.Curve = std::move(curve);
    return mode;
}

} // namespace

TEST(Ac4, PresentationLoudnessDrcAndDownmixFields) {
    ac4_writer::Presentation_Body body;
    body.Channel_Mode = 4;
    body.Lfe = true;
    body.Further = true;
    body.Loud.Loud_Prac_Type = 2;
    // The coded value is an offset in tenths: (824 - 1024) / 10 = -20.0. The loudness range below
    // has no offset: 105 / 10 = 10.5.
    body.Loud.Loudspchgat = 824;
    body.Loud.Lra = 105;
    body.Drc_Info.Present = true;
    body.Drc_Info.Eac3_Profile = 1;
    // Mode 0 has the curve of row 2 and is recognised as "Film light"; mode 2 repeats it and gets
    // the same name. Row 0 has no profile name, so mode 1 is "Custom". Mode 3 has no curve, repeat
    // or default and carries gains.
    body.Drc_Info.Modes = {Mode(0, -1, false, Curve_Row(2)), Mode(1, -1, false, Curve_Row(0)), Mode(2, 0), Mode(3)};
    body.Drc_Info.Modes[3].Version = 2;
    // The gain set declares more bits than its gains use. The remainder is passed over and appears
    // in the trace as drc2_bits, which the end of this block checks.
    body.Drc_Info.Modes[3].Gainset_Size = 20;
    body.Loro_Centre = 2;
    body.Loro_Surround = 7;
    // The gain in dB is 10 less the code: 10 gives 0 here, and 31 gives -21 in the second part of
    // the test.
    body.Lfe_Mixgain = 10;
    body.Preferred = 1;
    trelvox_test::Trace_On trace;
    auto run = Parse_Payload(Payload_Toc(4), ac4_writer::Presentation_Substream(body), ac4_writer::Audio_Substream({}));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Presentation0 Loudness", "Yes"},
        {"Presentation0 Loudness IntegratedLoudness_Speech", "-20.0"},
        {"Presentation0 Loudness IntegratedLoudness_Speech/String", "-20.0 LKFS"},
        {"Presentation0 Loudness AudioLoudnessStandard", "EBU R128"},
        {"Presentation0 Loudness DialogueCorrected", "No"},
        {"Presentation0 Loudness Loudness_Range", "10.5"},
        {"Presentation0 Loudness Loudness_Range/String", "10.5 LU (EBU Tech 3342 v1)"},
        {"Presentation0 Loudness Loudness_Range_Type", "EBU Tech 3342 v1"},
        {"Presentation0 DynamicRangeControl", "Yes"},
        {"Presentation0 DynamicRangeControl Eac3DrcProfile", "Film standard"},
        {"Presentation0 DynamicRangeControl HomeTheaterAvr", "Film light"},
        {"Presentation0 DynamicRangeControl FlatPanelTv", "Custom"},
        {"Presentation0 DynamicRangeControl PortableSpeakers", "Film light"},
        {"Presentation0 DynamicRangeControl PortableHeadphones", "DRC gains"},
        {"Presentation0 Downmix", "Yes"},
        {"Presentation0 Downmix LoRoCenterMixGain", "0.0"},
        {"Presentation0 Downmix LoRoCenterMixGain/String", "0.0 dB"},
        {"Presentation0 Downmix LoRoSurroundMixGain", "-inf"},
        {"Presentation0 Downmix LfeMixGain", "0"},
        {"Presentation0 Downmix PreferredDownmix", "LoRo"},
        {"Presentation0 DialogueNormalization", "-4.00"},
        {"NOK", ""},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run->Audio(name), value) << name;
    EXPECT_NE(run->Trace.find("drc2_bits"), std::string::npos);

    // Only max_loudmntry: no loudness block; lfe_mixgain 31 is -21 dB.
    body = {};
    body.Channel_Mode = 4;
    body.Lfe = true;
    body.Further = true;
    body.Loud.Max_Loudmntry = 900;
    body.Loro_Centre = 0;
    body.Lfe_Mixgain = 31;
    run = Parse_Payload(Payload_Toc(4), ac4_writer::Presentation_Substream(body), ac4_writer::Audio_Substream({}));
    EXPECT_EQ(run->Audio("Presentation0 Loudness"), "");
    EXPECT_EQ(run->Audio("Presentation0 Downmix LfeMixGain"), "-21");
}

TEST(Ac4, CustomDownmixConfigurations) {
    // One downmix and one field expected from it. Class -1 writes no configuration. In Config, the
    // first number is the output configuration and the pairs are values with their widths in bits:
    // {1, 1} is a flag that selects top to front, and {2, 3} is gain code 2 in three bits, which
    // is -3.0 dB. The direction not selected is reported as -inf.
    struct Case {
        int Mode, Back, Top, Class;
        ac4_writer::Cdmx_Config Config;
        std::string Field, Value;
    };
    const std::vector<Case> cases = {
        // 7.1.4 with one top pair, no 4 back channels: class 5, a 1-bit out_ch_config, 0 reads tool_t2_to_f_s.
        {12,
         0,
         1,
         5,
         {0, {{1, 1}, {2, 3}}},
         "Presentation0 Downmix CustomDownmixTargets 5.1ch TopFrontToFront",
         "-3.0"},
        {12, 0, 1, 5, {0, {{1, 1}, {2, 3}}}, "Presentation0 Downmix CustomDownmixTargets 5.1ch TopFrontToSide", "-inf"},
        // One top pair with 4 back channels: class 4, configuration 3 reads tool_t2_to_f_s_b.
        {12,
         1,
         1,
         4,
         {3, {{1, 1}, {2, 3}}},
         "Presentation0 Downmix CustomDownmixTargets 7.1ch TopFrontToFront",
         "-3.0"},
        {12, 1, 1, 4, {3, {{1, 1}, {2, 3}}}, "Presentation0 Downmix CustomDownmixTargets 7.1ch", "Yes"},
        // Two top pairs, 4 back channels: class 1, configuration 2 reads tool_b4_to_b2.
        {12, 1, 3, 1, {2, {{4, 3}}}, "Presentation0 Downmix CustomDownmixTargets 5.1.4ch Back4ToBack2", "-6.0"},
        // 9.1.4 without 4 back channels: no configuration, but the stereo coefficients.
        {14, 0, 3, -1, {}, "Presentation0 Downmix CustomDownmixTargets", ""},
        {14, 0, 3, -1, {}, "Presentation0 Downmix LoRoCenterMixGain", "1.5"},
    };
    for (const Case& c : cases) {
        Toc toc = Payload_Toc(c.Mode);
        // The parser works out from the mode, the back channels and the top pairs which downmix
        // fields follow, so the Toc must match the class the body is written with; otherwise the
        // fields would be read at the wrong bits. Top is a code: 1 gives one pair, 3 gives two.
        toc.Groups[0].Substreams[0].Back = c.Back;
        toc.Groups[0].Substreams[0].Top = c.Top;
        ac4_writer::Presentation_Body body;
        body.Channel_Mode = c.Mode;
        body.Lfe = true;
        body.Class = c.Class;
        if (c.Class >= 0) body.Cdmx = {c.Config};
        body.Loro_Centre = 1;
        auto run = Parse_Payload(toc, ac4_writer::Presentation_Substream(body), ac4_writer::Audio_Substream({}));
        EXPECT_EQ(run->Audio(c.Field), c.Value) << c.Field;
        // NOK names the metadata blocks whose declared size did not match what was read. Empty
        // means that the fields were read in place to the end.
        EXPECT_EQ(run->Audio("NOK"), "") << c.Field;
    }
}

TEST(Ac4, CustomDownmixStaysInItsPresentation) {
    Toc toc = Payload_Toc(12);
    toc.Groups[0].Substreams[0].Back = 0;
    toc.Groups[0].Substreams[0].Top = 1;
    toc.Presentations.push_back(toc.Presentations[0]);
    // Both presentations use the same group and audio substream, but each has a presentation
    // substream of its own, at indices 0 and 2. The payload below is joined in that order, with
    // the audio between them.
    toc.Presentations[1].Substream_Index = 2;
    ac4_writer::Presentation_Body first;
    first.Channel_Mode = 12;
    first.Lfe = true;
    first.Class = 5;
    ac4_writer::Presentation_Body second = first;
    second.Cdmx = {{0, {{0, 1}, {1, 3}}}}; // tool_t2_to_f_s: top to side at code 1
    const Bytes p0 = ac4_writer::Presentation_Substream(first);
    const Bytes audio = ac4_writer::Audio_Substream({});
    const Bytes p1 = ac4_writer::Presentation_Substream(second);
    toc.Substream_Sizes = {static_cast<long long>(p0.size()), static_cast<long long>(audio.size()),
                           static_cast<long long>(p1.size())};
    Ac4_Run run(1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
    run.Feed(ac4_writer::Frame_With_Payload(toc, Concat({p0, audio, p1})));
    // The first presentation carries no configuration while the second has one, so neither may
    // take over what was read for the other. For the second, flag 0 selects top to side and code 1
    // gives -1.5 dB.
    EXPECT_EQ(run.Audio("Presentation0 Downmix CustomDownmixTargets"), "");
    EXPECT_EQ(run.Audio("Presentation1 Downmix CustomDownmixTargets"), "Yes");
    EXPECT_EQ(run.Audio("Presentation1 Downmix CustomDownmixTargets 5.1ch TopFrontToSide"), "-1.5");
    EXPECT_EQ(run.Audio("NOK"), "");
}

TEST(Ac4, SubstreamLayer) {
    const Bytes audio = ac4_writer::Audio_Substream({});
    {
        // A payload base area: a name, then zeros or other bytes.
        for (const bool zeros : {true, false}) {
            Toc toc = Single_Toc(1);
            // The declared base must equal the length of the area, eight bytes, because the first
            // substream starts right after it.
            toc.Payload_Base = 8;
            toc.Substream_Sizes = {static_cast<long long>(audio.size())};
            Bytes base = {'E', 'n', 'c', 0, 0, 0, 0, 0};
            // The name ends at the zero at index 3. Index 5 lies in the rest, so a single value
            // there turns it from filling into unknown data, while the name is still found.
            if (!zeros) base[5] = 9;
            trelvox_test::Trace_On trace;
            Ac4_Run run(1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
            run.Feed(ac4_writer::Frame_With_Payload(toc, Concat({base, audio})));
            EXPECT_NE(run.Trace.find("Library name (guessed)"), std::string::npos);
            EXPECT_NE(run.Trace.find("Enc"), std::string::npos);
            EXPECT_EQ(run.Trace.find("fill_area") != std::string::npos, zeros);
            EXPECT_EQ(run.Trace.find("Unknown") != std::string::npos, !zeros);
            EXPECT_EQ(run.Parser->Substream_States.size(), 1u);
        }
    }
    {
        // One substream without a size covers the rest; (100 + 32768) bytes of audio data; trailing bits.
        ac4_writer::Audio_Body body;
        // The size does not fit in 15 bits, since 32768 is 1 << 15, so the extension of the size
        // field has to be read and added as well.
        body.Audio_Size = 100 + 32768;
        body.Trailing_Bits = 4;
        for (const unsigned trailing : {0u, 4u}) {
            body.Trailing_Value = trailing;
            Toc toc = Single_Toc(1);
            trelvox_test::Trace_On trace;
            Ac4_Run run(1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
            const Bytes bytes = ac4_writer::Audio_Substream(body);
            toc.Substream_Sizes = {static_cast<long long>(bytes.size())};
            run.Feed(ac4_writer::Frame_With_Payload(toc, bytes));
            EXPECT_NE(run.Trace.find("audio_data_chan"), std::string::npos);
            EXPECT_NE(run.Trace.find(trailing == 0 ? "byte_align" : "?"), std::string::npos);
            EXPECT_EQ(run.Audio("Substream0"), "Stereo");
            EXPECT_EQ(run.Audio("NOK"), "");
            EXPECT_EQ(run.Trace.find("Size is wrong"), std::string::npos);
            (void)trailing;
        }
    }
    {
        // Sizes that do not fit, or a count above the sizes given: no substream is read.
        for (const std::vector<long long>& sizes : {std::vector<long long>{1000}, std::vector<long long>{4, 70000}}) {
            Toc toc = Single_Toc(1);
            toc.Substream_Sizes = sizes;
            trelvox_test::Trace_On trace;
            Ac4_Run run(1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
            run.Feed(ac4_writer::Frame_With_Payload(toc, audio));
            EXPECT_NE(run.Trace.find("Invalid substream size"), std::string::npos);
            // One bad size makes the positions of the substreams unreliable, so none is read, not
            // even the first one of the second case, whose own size of 4 would fit.
            EXPECT_TRUE(run.Parser->Substream_States.empty());
        }
    }
    {
        // A substream of more than 65,535 bytes is cut at its whole size.
        ac4_writer::Audio_Body body;
        // Cut to 16 bits, 70000 would become 4464, and the next substream would be looked for in
        // the middle of this one.
        body.Audio_Size = 70000;
        const Bytes big = ac4_writer::Audio_Substream(body);
        Toc toc = Single_Toc(1);
        toc.Groups[0].Substreams[0].Index = 0;
        toc.Presentations[0].Substream_Index = 2;
        toc.Substream_Sizes = {static_cast<long long>(big.size()), static_cast<long long>(audio.size()), 0};
        trelvox_test::Trace_On trace;
        Ac4_Run run(1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
        run.Feed(ac4_writer::Frame_With_Payload(toc, Concat({big, audio})));
        EXPECT_EQ(run.Trace.find("Invalid substream"), std::string::npos);
        EXPECT_NE(run.Trace.find("ac4_substream_data"), std::string::npos);
        EXPECT_EQ(run.Parser->Substream_States.size(), 1u);
    }
}

TEST(Ac4, FractionalRatesAreCollectedOverFrames) {
    for (const int fraction : {2, 4}) {
        Toc toc = Single_Toc(1);
        toc.Frame_Rate_Index = 10; // 100 frames per second
        toc.Presentations[0].Fraction = fraction;
        const Bytes whole = ac4_writer::Audio_Substream({});
        // The substream's bytes are cut over the frames; the last frame completes them.
        std::vector<Bytes> parts(static_cast<std::size_t>(fraction));
        // Byte k goes to frame k, and what is left goes to the last one. With a fraction of 4, the
        // first three frames carry one byte each and the fourth the rest, so no frame before the
        // last can be parsed by itself.
        for (std::size_t k = 0; k < whole.size(); ++k)
            parts[std::min<std::size_t>(k, parts.size() - 1)].push_back(whole[k]);
        Bytes stream;
        for (int k = 0; k < fraction; ++k) {
            // Only the first part travels in an I-frame, so the later frames have to be read for
            // their bytes although they do not replace the description.
            toc.Iframe = k == 0;
            toc.Substream_Sizes = {static_cast<long long>(parts[static_cast<std::size_t>(k)].size())};
            stream = Concat({stream, ac4_writer::Frame_With_Payload(toc, parts[static_cast<std::size_t>(k)])});
        }
        trelvox_test::Trace_On trace;
        Ac4_Run run(1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(
                              orbicle::Make_Ac4_Parser(static_cast<std::uint64_t>(fraction)).release())));
        run.Feed(stream);
        std::size_t buffered = 0;
        for (std::size_t at = run.Trace.find("Data (buffered)"); at != std::string::npos;
             at = run.Trace.find("Data (buffered)", at + 1))
            ++buffered;
        // Each frame but the last just stores its part: one for a fraction of 2, three for a
        // fraction of 4. The last one completes the substream and is parsed at once.
        EXPECT_EQ(buffered, static_cast<std::size_t>(fraction - 1)) << fraction;
        ASSERT_EQ(run.Parser->Substream_States.size(), 1u);
        const orbicle::Ac4_Substream_State& state = run.Parser->Substream_States.begin()->second;
        // The buffer and the counter must both be back at their start; leftovers would be put in
        // front of the next substream.
        EXPECT_TRUE(state.Collected.empty()) << fraction;
        EXPECT_EQ(state.Collected_Frames, 0) << fraction;
        EXPECT_NE(run.Trace.find("tools_metadata_size"), std::string::npos) << fraction;
        EXPECT_EQ(run.Audio("NOK"), "") << fraction;
    }
}

TEST(Ac4, SubstreamMetadata) {
    {
        // b_alternative without a name; additional data with dolby_atmos_indicator.
        Toc toc = Payload_Toc(1);
        // The flag has to be set in the table of contents and in the body alike, since the parser
        // learns from the first whether the second contains the fields.
        toc.Presentations[0].Alternative = true;
        ac4_writer::Presentation_Body body;
        body.Alternative = true;
        body.Add_Data_First = 1;
        trelvox_test::Trace_On trace;
        auto run = Parse_Payload(toc, ac4_writer::Presentation_Substream(body), ac4_writer::Audio_Substream({}));
        EXPECT_EQ(run->Parser->Presentations[0].dolby_atmos_indicator, 1);
        EXPECT_EQ(run->Audio("Presentation0 DolbyAtmos"), "Yes");
        EXPECT_EQ(run->Trace.find("presentation_name"), std::string::npos);
        EXPECT_NE(run->Trace.find("n_targets_minus1"), std::string::npos);
        EXPECT_EQ(run->Audio("NOK"), "");
    }
    {
        // Declared DRC and tools sizes that differ from the data.
        ac4_writer::Presentation_Body body;
        body.Drc_Size = 3;
        ac4_writer::Audio_Body audio;
        auto run =
            Parse_Payload(Payload_Toc(1), ac4_writer::Presentation_Substream(body), ac4_writer::Audio_Substream(audio));
        // The mismatch is reported by the name of the block concerned, and each of these runs has
        // exactly one, so the names cannot be mixed up.
        EXPECT_EQ(run->Audio("NOK"), "drc_metadata");
        audio.Tools_Size = 5;
        run = Parse_Payload(Payload_Toc(1), ac4_writer::Presentation_Substream({}), ac4_writer::Audio_Substream(audio));
        EXPECT_EQ(run->Audio("NOK"), "tools_metadata");
        // A 7.0 presentation substream with 3 bits left where its loudness corrections begin (45 bits read).
        body = {};
        body.Channel_Mode = 5;
        body.Further = true;
        body.Loro_Centre = 2;
        Bytes short_tail = ac4_writer::Presentation_Substream(body);
        // Six bytes are 48 bits, and 48 - 45 leaves the 3. What was read before the data ran out
        // is kept, which the centre mix gain shows.
        short_tail.resize(6);
        run = Parse_Payload(Payload_Toc(5), short_tail, ac4_writer::Audio_Substream({}));
        EXPECT_EQ(run->Audio("NOK"), "presentation_substream");
        EXPECT_EQ(run->Audio("Presentation0 Downmix LoRoCenterMixGain"), "0.0");
    }
    {
        // drc_gainset_size below what drc_gains read skips nothing; one far past the data ends with a message.
        for (const int size : {3, 64 * 1000}) {
            ac4_writer::Presentation_Body body;
            body.Drc_Info.Present = true;
            body.Drc_Info.Modes = {Mode(0)};
            body.Drc_Info.Modes[0].Version = 1;
            body.Drc_Info.Modes[0].Gainset_Size = size;
            Bytes bytes = ac4_writer::Presentation_Substream(body);
            // Twelve bytes are 96 bits, far fewer than the 64000 that the gain set claims, so the
            // skip has to be stopped at the end of the data.
            if (size > 3) bytes.resize(12);
            trelvox_test::Trace_On trace;
            auto run = Parse_Payload(Payload_Toc(1), bytes, ac4_writer::Audio_Substream({}));
            EXPECT_EQ(run->Trace.find("drc2_bits") != std::string::npos, false) << size;
            EXPECT_EQ(run->Trace.find("Size is wrong") != std::string::npos, size > 3) << size;
            // The result is not compared: producing all fields must simply work after a message as
            // well.
            trelvox_test::All_Fields(*run->Parser);
        }
    }
    {
        // prgmbndy_bit never 1.
        ac4_writer::Loudness loudness;
        loudness.Prgmbndy = true;
        // The zeros of this field are counted until a 1 arrives. Here none does, so the reader
        // needs a limit of its own and must report the field instead of counting on through the
        // data.
        loudness.Prgmbndy_Zeros = -1;
        bit_writer::Bit_Writer w;
        w.Flag(false); // b_additional_data
        w.Put(16, 7);  // dialnorm_bits
        w.Flag(true);  // b_further_loudness_info
        ac4_writer::Further_Loudness(w, loudness, true, true);
        w.Align();
        trelvox_test::Trace_On trace;
        auto run = Parse_Payload(Payload_Toc(1), w.Data, ac4_writer::Audio_Substream({}));
        EXPECT_NE(run->Trace.find("prgmbndy_bit not valid"), std::string::npos);
    }
    {
        // b_dialog of sus_ver 1 comes from its bit, its maximum gain gives the dialogue enhancement fields.
        ac4_writer::Audio_Body audio;
        audio.Dialog = 1;
        audio.Dialog_Max_Gain = 2;
        auto run =
            Parse_Payload(Payload_Toc(1), ac4_writer::Presentation_Substream({}), ac4_writer::Audio_Substream(audio));
        EXPECT_EQ(run->Audio("Substream0 DialogueEnhancement"), "Yes");
        // The gain rises in steps of 3 dB starting from 3: code 2 gives (2 + 1) * 3 = 9. Codes 1
        // and 0 in later tests give 6 and 3.
        EXPECT_EQ(run->Audio("Substream0 DialogueEnhancement MaxGain"), "9");
        EXPECT_EQ(run->Audio("Substream0 DialogueEnhancement MaxGain/String"), "9 dB");
        audio.Dialog = -1;
        run = Parse_Payload(Payload_Toc(1), ac4_writer::Presentation_Substream({}), ac4_writer::Audio_Substream(audio));
        EXPECT_EQ(run->Audio("Substream0 DialogueEnhancement"), "");
    }
    {
        // Bitstream version 0 (sus_ver 0): a dialogue group sets b_dialog without its bit; DRC of the substream;
        // dialogue-enhancement parameter codes are passed over within the declared tools size.
        Toc toc;
        toc.Bitstream_Version = 0;
        toc.Presentations[0].Contents = {Content{4, ""}};
        ac4_writer::Audio_Body audio;
        audio.Sus_Ver = false;
        audio.Associated = true;
        audio.Dialog = 1;
        audio.Dialog_Max_Gain = 1;
        audio.Drc_Info.Present = true;
        audio.Drc_Info.Modes = {Mode(0, -1, true)};
        audio.De_Channel_Config = 7;
        Bytes bytes = ac4_writer::Audio_Substream(audio);
        // Room for the parameter codes the tools size covers.
        audio.Tools_Size = -1;
        toc.Substream_Sizes = {static_cast<long long>(bytes.size())};
        trelvox_test::Trace_On trace;
        Ac4_Run run(1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
        run.Feed(ac4_writer::Frame_With_Payload(toc, bytes));
        EXPECT_EQ(run.Audio("Substream0 DialogueEnhancement MaxGain"), "6");
        EXPECT_EQ(run.Audio("Substream0 dialnorm"), "-5.00");
        EXPECT_EQ(run.Audio("NOK"), "");
        ASSERT_EQ(run.Parser->Substream_States.size(), 1u);
        EXPECT_EQ(run.Parser->Substream_States.begin()->second.Drc.Modes.size(), 1u);
        EXPECT_EQ(run.Parser->Substream_States.begin()->second.de_channel_config, 7);
        // The parser does build a group internally for this version, but the stream has none
        // coded, so no group is reported.
        EXPECT_EQ(run.Audio("NumberOfGroups"), "");
        EXPECT_EQ(run.Audio("Group0"), "");
    }
}

TEST(Ac4, GroupAndSubstreamFields) {
    {
        // Group 0 "Main" for one presentation and "Music and Effects" for another; group 1 dialogue enhancement.
        Toc toc = Channel_Toc(1);
        Presentation main_de;
        main_de.Config = 1;
        main_de.Groups = {0, 1};
        Presentation me;
        me.Config = 0;
        me.Groups = {0, 2};
        toc.Presentations = {main_de, me};
        toc.Groups = {Group{}, Group{}, Group{}};
        toc.Groups[1].Substreams[0].Index = 1;
        toc.Groups[2].Substreams[0].Index = 2;
        toc.Groups[2].Content_Type = Content{4, "qad"};
        auto run = Parse_One(toc);
        // The role of a group comes from the presentation that uses it: first in configuration 1
        // it is the main audio, first in configuration 0 music and effects. Both roles are listed,
        // in the order of the presentations.
        EXPECT_EQ(run->Audio("Group0"), "Main / Music and Effects");
        EXPECT_EQ(run->Audio("Group1"), "Dialogue Enhancement");
        EXPECT_EQ(run->Audio("Group2"), "Dialogue (audio description, decoder mix)");
        // "qad" is a content kind and not a language, so it goes into the description of the group
        // and the language field stays empty.
        EXPECT_EQ(run->Audio("Group2 Language"), "");
        EXPECT_EQ(run->Audio("Group1 LinkedTo_Substream_Pos"), "1");
    }
    struct Case {
        Substream Description;
        bool Channel_Coded;
        std::string Field, Value;
    };
    Substream top;
    top.Channel_Mode = 12;
    top.Back = 1;
    top.Top = 1;
    Substream objects;
    objects.Kind = Substream::Obj;
    objects.N_Objects_Code = 2;
    objects.Dynamic = true;
    objects.Lfe = true;
    // The same substream with an object code that has no count: the raw codes are shown and the
    // number of objects is left empty. With code 2 the count is 2 objects plus the LFE, 3 in all,
    // written "2.1".
    Substream reserved = objects;
    reserved.N_Objects_Code = 5;
    Substream ajoc;
    ajoc.Kind = Substream::Ajoc;
    ajoc.Lfe = true;
    ajoc.Static_Dmx = true;
    const std::vector<Case> cases = {
        {top, true, "Substream0 ChannelLayout", "L R C LFE Ls Rs Lb Rb Tfl Tfr"},
        {objects, false, "Substream0", "2.1 objects"},
        {objects, false, "Substream0 NumberOfObjects", "3"},
        {reserved, false, "Substream0", "n_objects_code=5 b_lfe=1"},
        {reserved, false, "Substream0 NumberOfObjects", ""},
        {ajoc, false, "Substream0", "A-JOC 1.1 (5.1 channel core)"},
    };
    for (const Case& c : cases) {
        Toc toc = Single_Toc(1);
        toc.Groups[0].Channel_Coded = c.Channel_Coded;
        toc.Groups[0].Substreams = {c.Description};
        toc.Substream_Sizes = {4};
        auto run = std::make_unique<Ac4_Run>(
            1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
        ac4_writer::Audio_Body body;
        const Bytes bytes = ac4_writer::Audio_Substream(body);
        toc.Substream_Sizes = {static_cast<long long>(bytes.size())};
        run->Feed(ac4_writer::Frame_With_Payload(toc, bytes));
        EXPECT_EQ(run->Audio(c.Field), c.Value) << c.Field;
    }
}

TEST(Ac4, SmpteSt337AndTransportStreamsWithSubstreams) {
    ac4_writer::Presentation_Body body;
    body.Channel_Mode = 4;
    body.Lfe = true;
    body.Further = true;
    body.Loud.Loudspchgat = 824;
    body.Drc_Info.Present = true;
    body.Drc_Info.Modes = {Mode(0, -1, true)};
    body.Drc_Info.Eac3_Profile = 2;
    body.Loro_Centre = 2;
    ac4_writer::Audio_Body audio_body;
    audio_body.Dialog = 1;
    audio_body.Dialog_Max_Gain = 0;
    const Bytes presentation = ac4_writer::Presentation_Substream(body);
    const Bytes audio = ac4_writer::Audio_Substream(audio_body);
    Toc toc = Payload_Toc(4);
    toc.Substream_Sizes = {static_cast<long long>(presentation.size()), static_cast<long long>(audio.size())};
    // Both carriers are held to the same expected values, so a difference between them points to
    // the carrier and not to the AC-4 data. The label tells in a failure which one it was.
    const auto check = [](Analysis& analysis, const char* what) {
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Format", "AC-4"},
            {"Presentation0 Loudness IntegratedLoudness_Speech", "-20.0"},
            {"Presentation0 DynamicRangeControl HomeTheaterAvr", "Film light"},
            {"Presentation0 Downmix LoRoCenterMixGain", "0.0"},
            {"Group0", "Main"},
            {"Substream0", "5.1"},
            {"Substream0 DialogueEnhancement MaxGain", "3"},
        };
        for (const auto& [name, value] : expected)
            EXPECT_EQ(analysis.Field(StreamKind::Audio, name), value) << what << ' ' << name;
    };
    {
        Bytes file;
        const Bytes frame = ac4_writer::Frame_With_Payload(toc, Concat({presentation, audio}), true);
        for (int k = 0; k < 6; ++k)
            file = Concat({file, st337_writer::Burst16(24, frame, 8192)});
        Analysis analysis;
        analysis.Open_Bytes(file);
        check(analysis, "SMPTE ST 337");
    }
    {
        Bytes stream;
        for (int k = 0; k < 200; ++k) {
            // An I-frame comes every fourth frame, but each frame carries both substreams.
            toc.Iframe = k % 4 == 0;
            stream = Concat({stream, ac4_writer::Frame_With_Payload(toc, Concat({presentation, audio}))});
        }
        const std::string descriptors = ts_writer::Descriptor(0x7F, std::string("\x15\x00", 2));
        ts_writer::Writer ts;
        ts.Sections(0, ts_writer::Long_Section(0x00, 1, 0, ts_writer::Pat_Body({{1, 0x1000}})));
        ts.Sections(0x1000,
                    ts_writer::Long_Section(0x02, 1, 0, ts_writer::Pmt_Body(0x100, {{0x06, 0x100, descriptors}})));
        for (std::size_t at = 0; at < stream.size(); at += 1000) {
            const std::string payload(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                      stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + 1000)));
            ts.Pes(0x100, ts_writer::Pes_Packet(0xBD, payload, 90000 + at), at == 0 ? 0 : ~std::uint64_t(0));
        }
        Analysis analysis;
        analysis.Open_Bytes(Bytes(ts.Bytes.begin(), ts.Bytes.end()));
        check(analysis, "transport stream");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Damaged input

TEST(Ac4, DamagedInputEndsWithAMessage) {
    // The seed is fixed and the sequence of mt19937 is laid down by the C++ standard, so each run
    // works on the same inputs and a failure can be repeated.
    std::mt19937 random(7);
    const Bytes good = ac4_writer::Stream(Channel_Toc(12), 6, 1, true);
    std::vector<Bytes> inputs;
    for (int k = 0; k < 20; ++k) {
        Bytes bytes = good;
        // Overwrites up to eight bytes at random places; two draws may hit the same place or write
        // the value already there.
        for (int j = 0; j < 8; ++j)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        inputs.push_back(bytes);
        // Cuts the undamaged stream at a length from 0 to one byte less than the whole, so the
        // input can end inside a header, a payload or a CRC, or be empty.
        inputs.push_back(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(random() % good.size())));
    }
    // Frame sizes of 0 and 0xFFFFFF.
    inputs.push_back(
        Concat({Bytes{0xAC, 0x40, 0x00, 0x00}, Bytes{0xAC, 0x40, 0x00, 0x00}, Bytes{0xAC, 0x40, 0x00, 0x00},
                Bytes{0xAC, 0x40, 0x00, 0x00}, Bytes{0xAC, 0x40, 0x00, 0x00}}));
    inputs.push_back(Concat({Bytes{0xAC, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(100, 0)}));
    for (const Bytes& input : inputs) {
        Ac4_Run run;
        // Chunks of 97 bytes are not aligned with the frames, so damage is also met while a frame
        // is only partly in the buffer.
        run.Feed(input, 97);
        trelvox_test::All_Fields(*run.Parser);
    }
    {
        // Presentation configurations, element counts and skip lengths at their limits.
        Toc toc;
        toc.Presentations[0].Config = 7;
        toc.Presentations[0].Skip_Bytes = 1000; // more than the frame holds once cut
        Bytes raw = ac4_writer::Write_Toc(toc);
        // The cut is made before the sync header and CRC are added, so the frame itself is valid.
        // The skip length is the first thing that does not fit, and it must be refused before the
        // parser moves on by it.
        raw.resize(40);
        trelvox_test::Trace_On trace;
        Ac4_Run run(1.0F, std::unique_ptr<File_Ac4>(static_cast<File_Ac4*>(orbicle::Make_Ac4_Parser(1).release())));
        run.Feed(ac4_writer::Syncframe(raw, true));
        EXPECT_NE(run.Trace.find("n_skip_bytes not valid"), std::string::npos);
    }
    {
        // Embedded presentations of bitstream version 1, nested deeper than 4 levels: the inner ones are skipped.
        bit_writer::Bit_Writer w;
        w.Put(1, 2);  // bitstream_version
        w.Put(0, 10); // sequence_counter
        w.Flag(false);
        w.Put(1, 1);
        w.Put(1, 4);
        w.Flag(true);  // b_iframe_global
        w.Flag(true);  // b_single_presentation
        w.Flag(false); // b_payload_base
        // ac4_presentation_info: presentation_config 7, then nested ac4_presentation_v1_info with configuration 7.
        w.Flag(false);
        w.Put(7, 3);
        w.Put(0, 3);   // variable_bits(2) 0
        w.Flag(false); // presentation_version 0
        w.Put(0, 3);   // mdcompat
        w.Flag(false); // b_presentation_id
        w.Flag(false); // b_multiplier
        w.Put(0, 10);  // emdf_info
        w.Flag(false); // b_hsf_ext
        // Each round writes a skip length and again configuration 7, which opens one more nested
        // presentation; eight rounds go well past the limit of 4.
        for (int level = 0; level < 8; ++level) {
            w.Put(31, 5); // n_skip_bytes
            w.Flag(false);
            w.Flag(false); // b_single_substream_group
            w.Put(7, 3);
            w.Put(0, 3); // variable_bits(2) 0
        }
        // Zero bits after the innermost header give the fields something to read, so it is the
        // depth limit and not the end of the data that stops the nesting.
        w.Put(0, 400);
        Ac4_Run run;
        run.Feed(Concat({ac4_writer::Syncframe(w.Data, false), ac4_writer::Syncframe(w.Data, false),
                         ac4_writer::Syncframe(w.Data, false), ac4_writer::Syncframe(w.Data, false)}));
        // The depth counter has to be back at 0 after the frames. If leaving a level early did not
        // lower it, later presentations would start closer to the limit and be skipped wrongly.
        EXPECT_EQ(run.Parser->Ext_Info_Depth, 0u);
    }
}

} // namespace ac4_test
