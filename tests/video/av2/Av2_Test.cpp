// AV2: the value readers on bit strings, and streams of the OBU writer through the parser: detection, sequence
// header fields, content interpretation, metadata OBUs, frame counting and the framings of the containers.
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/av2/File_Av2.h"
#include "support/Obu_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace av2_test {

using orbicle::StreamKind;
namespace ow = obu_writer;
using ow::Bytes;
using Av2_Run = trelvox_test::Container_Run<orbicle::File_Av2>;

namespace {

// Joins the named fields of the first Video stream into one string such as
// "Width=1920;BitDepth=10;". A field without a value gives "BitDepth=;", so one comparison also
// proves which fields stay empty. The order of the names must match that of the expected text.
std::string Field_List(orbicle::File__Analyze& parser, std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + parser.Query_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8() + ';';
    return text;
}

// Builds the smallest stream the tests run: an empty OBU of type 2, a sequence header of type 1,
// then the extra OBUs, then the tile groups. The extras sit before the first tile group, so
// whatever they describe is read after the sequence header but ahead of any frame.
Bytes Stream(const ow::Av2_Sequence& s, const std::vector<Bytes>& extra = {}, unsigned frames = 2) {
    Bytes out = ow::Join({ow::Av2_Obu(2, {}), ow::Av2_Obu(1, ow::Av2_Sequence_Header_Payload(s))});
    for (const Bytes& obu : extra)
        out = ow::Join({out, obu});
    for (unsigned k = 0; k < frames; ++k)
        out = ow::Join({out, ow::Av2_Tile_Group()});
    return out;
}

// Runs a whole byte string through a parser on construction, so a test can check fields, state and
// trace right after the declaration.
struct Raw_Run {
    explicit Raw_Run(const Bytes& bytes, float speed = 1.0F) : Run(speed) {
        // Must be set before the bytes are fed: the OBUs that Stream() joins carry their own
        // sizes, and nothing else separates one from the next.
        Run.Parser.Size_Prefixed_Obu = true;
        Text = ow::Text(bytes);
        Run.Run(Text);
    }
    // Declared before Run and so destroyed after it; the bytes outlive the parser that was fed
    // from them.
    std::string Text;
    Av2_Run Run;
};

// A parser holding the bits as its current element, a bit window open.
struct Bits_Parser {
    explicit Bits_Parser(const std::string& bits) {
        bit_writer::Bit_Writer writer;
        for (const char bit : bits)
            writer.Put(bit == '1', 1);
        // Kept as a member because the parser's buffer pointer refers to this storage for every
        // later read. A test must keep the whole object alive while it reads.
        Data = writer.Data;
        // Comes before the Extent_Complete line below, which marks the entry at the current depth,
        // the one pushed here.
        Parser.Push_Element();
        Parser.Blocks_Are_Whole = true;
        Parser.Buffer_Data = Data.data();
        Parser.Buffer_Length = Data.size();
        Parser.Element_Data_Size = Data.size();
        Parser.Element_Stack[Parser.Element_Depth].Extent_Complete = true;
        Parser.Begin_BitReading(); // the last byte is padded with 0 bits
    }
    std::vector<std::uint8_t> Data;
    orbicle::File_Av2 Parser;
};

// The ICC profile parser's stand-in: records the stream kind and the bytes it is given, describes a Video stream.
class Icc_Stub : public orbicle::File__Analyze {
public:
    // Static because Make hands each stub away to its caller. The test holds no stub, yet can
    // still read what was recorded after the run.
    static inline std::vector<StreamKind> Kinds;
    static inline std::vector<std::string> Fed;
    void Parse_Whole_Buffer() override {
        Fed.emplace_back(reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor), Buffer_Length - Buffer_Cursor);
        // Reports everything from the cursor to the end of the buffer as read, so no byte of the
        // profile is left over.
        Element_Read_Offset = Buffer_Length - Buffer_Cursor;
        // Accepts and creates the stream on the first call only; a second block would otherwise
        // add a second Video stream.
        if (!Is_Accepted()) {
            Accept_Parser("ICC");
            Create_Stream(StreamKind::Video);
            Fill_Field_By_Name_Text(StreamKind::Video, 0, "Title", "ICC stub");
        }
    }
    // Has the signature the maker hook expects. It records the kind asked for, then returns a
    // fresh stub owned by the caller.
    static std::unique_ptr<orbicle::File__Analyze> Make(StreamKind kind) {
        Kinds.push_back(kind);
        return std::make_unique<Icc_Stub>();
    }
};

} // namespace

TEST(Av2Values, Readers) {
    struct Case {
        const char* Bits;
        char Reader; // n: ns(5), u: uvlc, r: Rice(2)
        std::uint32_t Value;
        bool Usable;
    };
    const std::string zeros32(32, '0');
    const std::string ones32(32, '1');
    // The two unusable cases fill exactly one byte. With "11111111" that matters: a shorter run of
    // ones would be padded with a 0 bit, which would end the prefix and make the code look
    // complete.
    const std::vector<Case> cases = {
        {"00", 'n', 0, true},    {"01", 'n', 1, true},          {"10", 'n', 2, true},
        {"110", 'n', 3, true},   {"111", 'n', 4, true},         {"1", 'u', 0, true},
        {"010", 'u', 1, true},   {"00111", 'u', 6, true},       {"00000000", 'u', 0, false},
        {"11001", 'r', 9, true}, {"000", 'r', 0, true},         {"11111111", 'r', 0, false},
    };
    for (const Case& c : cases) {
        Bits_Parser p(c.Bits);
        // A start value that no case expects, so a reader that leaves its output untouched fails
        // the comparison.
        std::uint32_t value = 77;
        // ns(5) takes two bits, and a third only when they give 3. "10" is 2; "110" is 3 * 2 - 3 +
        // 0 = 3, and "111" is 4.
        if (c.Reader == 'n') p.Parser.Read_Ns(5, value, "v");
        // The zeros before the first 1 tell how many suffix bits follow. "00111" has two zeros and
        // the suffix 11, so the value is 3 + 4 - 1 = 6.
        if (c.Reader == 'u') p.Parser.Read_Uvlc(value, "v");
        // The ones before the first 0 count steps of 4, and two remainder bits follow. "11001" is
        // two ones, the 0, then 01: 2 * 4 + 1 = 9.
        if (c.Reader == 'r') p.Parser.Read_Rice(2, value, "v");
        EXPECT_EQ(p.Parser.Is_Element_Usable(), c.Usable) << c.Bits;
        // After a failed read only the refusal matters, so the value is not compared.
        if (c.Usable) {
            EXPECT_EQ(value, c.Value) << c.Bits;
        }
    }
    Bits_Parser uvlc(zeros32 + "1111");
    std::uint32_t value = 0;
    uvlc.Parser.Read_Uvlc(value, "v");
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // The 36 bits are padded to 40. With 8 left, the reader stopped right after the 32 zeros and
    // took neither the 1 nor the bits behind it.
    EXPECT_EQ(uvlc.Parser.Bit_Reader.Bits_Remaining, 8U); // no suffix bits
    Bits_Parser rice(ones32 + "000");
    rice.Parser.Read_Rice(2, value, "v");
    // A 0 does end this prefix, but 32 ones are already too many, so the code is refused although
    // no bits are lacking.
    EXPECT_FALSE(rice.Parser.Is_Element_Usable());
}

TEST(Av2Stream, DetectionAndProfile) {
    // A tile group ahead of any sequence header ends the parsing. The complete stream behind it
    // does not bring acceptance back.
    Raw_Run tile_first(ow::Join({ow::Av2_Tile_Group(), Stream({})}));
    EXPECT_TRUE(tile_first.Run.Parser.Is_Finished());
    EXPECT_FALSE(tile_first.Run.Parser.Is_Accepted());

    struct Case {
        const char* What;
        ow::Av2_Sequence Seq;
        const char* Expected;
    };
    ow::Av2_Sequence configurable;
    configurable.Profile = 31;
    configurable.Level = 31;
    ow::Av2_Sequence odd_depth;
    // Leaves BitDepth empty but keeps the other fields: an unknown depth does not refuse the
    // sequence header. The default sequence gives 10, and index 1 in the monochrome case gives 8.
    odd_depth.Bit_Depth_Idc = 2;
    odd_depth.Film_Grain = true;
    ow::Av2_Sequence layered;
    layered.Max_Mlayer = 3;
    layered.Mlayer_Dependencies = true;
    ow::Av2_Sequence mono;
    mono.Chroma = 1;
    mono.Bit_Depth_Idc = 1;
    ow::Av2_Sequence still;
    still.Single_Picture = true;
    const std::vector<Case> cases = {
        {"profile 1, level 7", {}, "Format_Profile=Main_420_10_IP1@5.1;Width=1920;BitDepth=10;ColorSpace=YUV;"
                                   "ChromaSubsampling=4:2:0;Format_Settings=;"},
        {"configurable", configurable, "Format_Profile=Configurable@Maximum parameters;Width=1920;BitDepth=10;"
                                       "ColorSpace=YUV;ChromaSubsampling=4:2:0;Format_Settings=;"},
        {"bit_depth_idc 2", odd_depth, "Format_Profile=Main_420_10_IP1@5.1;Width=1920;BitDepth=;ColorSpace=YUV;"
                                       "ChromaSubsampling=4:2:0;Format_Settings=Film Grain Synthesis;"},
        {"layers", layered, "Format_Profile=Main_420_10_IP1@5.1;Width=1920;BitDepth=10;ColorSpace=YUV;"
                            "ChromaSubsampling=4:2:0;Format_Settings=Scalable Video Coding;"},
        {"monochrome", mono, "Format_Profile=Main_420_10_IP1@5.1;Width=1920;BitDepth=8;ColorSpace=Y;"
                             "ChromaSubsampling=;Format_Settings=;"},
        {"single picture", still, "Format_Profile=Main_420_10_IP1@5.1;Width=1920;BitDepth=10;ColorSpace=YUV;"
                                  "ChromaSubsampling=4:2:0;Format_Settings=;"},
    };
    for (const Case& c : cases) {
        Raw_Run run(Stream(c.Seq));
        EXPECT_TRUE(run.Run.Parser.Is_Accepted()) << c.What;
        EXPECT_TRUE(run.Run.Parser.Sequence_Header_Seen) << c.What;
        EXPECT_EQ(Field_List(run.Run.Parser, {"Format_Profile", "Width", "BitDepth", "ColorSpace", "ChromaSubsampling",
                                              "Format_Settings"}),
                  c.Expected)
            << c.What;
    }
}

TEST(Av2Stream, ContentInterpretation) {
    struct Case {
        const char* What;
        ow::Content_Interpretation Ci;
        const char* Expected;
    };
    ow::Content_Interpretation pq;
    pq.Colour_Idc = 2;
    pq.Full_Range = true;
    ow::Content_Interpretation srgb;
    srgb.Colour_Idc = 4;
    ow::Content_Interpretation interlaced;
    interlaced.Scan_Type = 2;
    interlaced.Top = 0;
    interlaced.Bottom = 2;
    ow::Content_Interpretation timed;
    timed.Timing = true;
    // Copies the timed case, so the two differ only in the tick. A tick of 0 yields neither a
    // frame rate nor a frame rate mode, although timing is present.
    ow::Content_Interpretation no_tick = timed;
    no_tick.Tick = 0;
    const std::vector<Case> cases = {
        {"BT.2100 PQ", pq, "ColorSpace=YUV;colour_primaries=BT.2020;transfer_characteristics=PQ;colour_range=Full;"
                           "ChromaSubsampling_Position=;FrameRate=;FrameRate_Mode=;"},
        {"sRGB", srgb, "ColorSpace=RGB;colour_primaries=BT.709;transfer_characteristics=sRGB/sYCC;"
                       "colour_range=Limited;ChromaSubsampling_Position=;FrameRate=;FrameRate_Mode=;"},
        {"chroma positions", interlaced, "ColorSpace=YUV;colour_primaries=;transfer_characteristics=;colour_range=;"
                                         "ChromaSubsampling_Position=Type 0 / Type 2;FrameRate=;FrameRate_Mode=;"},
        {"timing", timed, "ColorSpace=YUV;colour_primaries=;transfer_characteristics=;colour_range=;"
                          "ChromaSubsampling_Position=;FrameRate=59.940;FrameRate_Mode=Constant;"},
        {"tick of 0", no_tick, "ColorSpace=YUV;colour_primaries=;transfer_characteristics=;colour_range=;"
                               "ChromaSubsampling_Position=;FrameRate=;FrameRate_Mode=;"},
    };
    for (const Case& c : cases) {
        Raw_Run run(Stream({}, {ow::Av2_Obu(24, ow::Content_Interpretation_Payload(c.Ci))}));
        EXPECT_EQ(Field_List(run.Run.Parser, {"ColorSpace", "colour_primaries", "transfer_characteristics",
                                              "colour_range", "ChromaSubsampling_Position", "FrameRate",
                                              "FrameRate_Mode"}),
                  c.Expected)
            << c.What;
    }
    // The default sequence header alone gives 4:2:0, as the profile test shows. The sRGB
    // description turns the stream into RGB and has to clear that value as well.
    Raw_Run srgb_run(Stream({}, {ow::Av2_Obu(24, ow::Content_Interpretation_Payload(srgb))}));
    EXPECT_EQ(Field_List(srgb_run.Run.Parser, {"ChromaSubsampling"}), "ChromaSubsampling=;");
}

TEST(Av2Stream, Metadata) {
    // Set before the runs because the check for "Size is wrong" searches the trace; without
    // tracing, the missing message would prove nothing.
    trelvox_test::Trace_On trace;
    // Two 16-bit numbers, high byte first: 0x03E8 is the MaxCLL of 1000 and 0x0190 the MaxFALL of
    // 400 expected below.
    const Bytes cll = {0x03, 0xE8, 0x01, 0x90};
    const Bytes mdcv = {0xAE, 0x14, 0x51, 0xEC, 0x43, 0xD7, 0xB0, 0xA4, 0x26, 0x66, 0x0F, 0x5C,
                        0x50, 0x0D, 0x54, 0x39, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x00, 0x00, 0x52};
    // A group of a cancelled unit, the light levels and the mastering display.
    const Bytes group = ow::Join({ow::Av2_Obu(9, ow::Metadata_Group_Payload({{1, cll, true}, {1, cll}, {2, mdcv}}, 2))});
    Raw_Run run(Stream({}, {group}));
    EXPECT_EQ(Field_List(run.Run.Parser, {"HDR_Format", "MasteringDisplay_Luminance", "MaxCLL", "MaxFALL"}),
              "HDR_Format=SMPTE ST 2086;MasteringDisplay_Luminance=min: 0.0050 cd/m2, max: 1000 cd/m2;MaxCLL=1000;"
              "MaxFALL=400;");

    // More units announced than bytes: rejected.
    Raw_Run huge(Stream({}, {ow::Av2_Obu(9, ow::Join({Bytes{0x00}, ow::Leb128(1000)}))}));
    // The sequence header in front of the bad group has not led to acceptance by itself, so the
    // whole stream can still be refused here.
    EXPECT_FALSE(huge.Run.Parser.Is_Accepted());
    EXPECT_TRUE(huge.Run.Parser.Is_Finished());

    // A short metadata OBU with one byte after its type: no payload, the byte is the trailing bits.
    Raw_Run short_one(Stream({}, {ow::Av2_Obu(8, {0x00, 0x01, 0x80})}));
    EXPECT_EQ(Field_List(short_one.Run.Parser, {"MaxCLL"}), "MaxCLL=;");
    // Had the lone 0x80 been taken as light levels, the read would have run past the OBU and left
    // this message.
    EXPECT_EQ(short_one.Run.Trace.find("Size is wrong"), std::string::npos);
    Raw_Run short_cll(Stream({}, {ow::Av2_Obu(8, ow::Join({Bytes{0x00, 0x01}, cll, Bytes{0x80}}))}));
    EXPECT_EQ(Field_List(short_cll.Run.Parser, {"MaxCLL"}), "MaxCLL=1000;");
}

TEST(Av2Stream, IccProfileHandedOver) {
    const Bytes icc = {'a', 'c', 's', 'p', 1, 2, 3};
    const Bytes unit = ow::Av2_Obu(9, ow::Metadata_Group_Payload({{7, icc}}, 0));
    orbicle::Set_Icc_Parser_Maker(&Icc_Stub::Make);
    Raw_Run run(Stream({}, {unit}));
    // Reset before the assertions: a failing ASSERT leaves the function at once and would keep the
    // stub installed for later tests. The plain run below also needs the hook empty.
    orbicle::Set_Icc_Parser_Maker(nullptr);
    ASSERT_EQ(Icc_Stub::Kinds.size(), 1U);
    EXPECT_EQ(Icc_Stub::Kinds[0], StreamKind::Video);
    ASSERT_EQ(Icc_Stub::Fed.size(), 1U);
    EXPECT_EQ(Icc_Stub::Fed[0], ow::Text(icc));
    // Title comes from the stub's own Video stream and ColorSpace from the AV2 headers, so the
    // profile's fields are merged into the existing stream without replacing it.
    EXPECT_EQ(Field_List(run.Run.Parser, {"Title", "ColorSpace"}), "Title=ICC stub;ColorSpace=YUV;");
    // Without an ICC parser the payload is passed over.
    Raw_Run plain(Stream({}, {unit}));
    EXPECT_EQ(Field_List(plain.Run.Parser, {"Title", "ColorSpace"}), "Title=;ColorSpace=YUV;");
}

TEST(Av2Stream, CountingAndFramings) {
    // The multistream decoder operation is read only while tracing; the fields are the same either way.
    const Bytes msdo = ow::Av2_Obu(20, {0x00, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x40});
    // Has to run before Trace_On is constructed, since tracing then stays on until the end of the
    // test.
    Raw_Run untraced(Stream({}, {msdo}));
    const std::string untraced_fields = Field_List(untraced.Run.Parser, {"Format_Profile", "Width", "ColorSpace"});
    trelvox_test::Trace_On trace;
    Raw_Run traced(Stream({}, {msdo}));
    EXPECT_NE(traced.Run.Trace.find("multistream_decoder_operation_obu"), std::string::npos);
    EXPECT_EQ(Field_List(traced.Run.Parser, {"Format_Profile", "Width", "ColorSpace"}), untraced_fields);
    EXPECT_EQ(untraced_fields, "Format_Profile=Main_420_10_IP1@5.1;Width=1920;ColorSpace=YUV;");

    // max_mlayer_id 3 with its dependencies: 2 + 3 + 4 map flags.
    ow::Av2_Sequence layered;
    layered.Max_Mlayer = 3;
    layered.Mlayer_Dependencies = true;
    // Tracing is still on from above, so each flag read leaves its name in the trace, where the
    // loop counts it.
    Raw_Run layers(Stream(layered));
    std::size_t maps = 0;
    for (std::size_t at = layers.Run.Trace.find("mlayer_dependency_map"); at != std::string::npos;
         at = layers.Run.Trace.find("mlayer_dependency_map", at + 1))
        ++maps;
    EXPECT_EQ(maps, 9U);

    // Only first tile groups count.
    const Bytes with_later = ow::Join({Stream({}, {}, 1), ow::Av2_Tile_Group(false), ow::Av2_Tile_Group(false)});
    // Three tile groups in all, but the two built with false continue the picture of the first, so
    // the count stays 1.
    Raw_Run counted(with_later);
    EXPECT_EQ(counted.Run.Parser.Frame_Count, 1U);

    // MP4 samples: one OBU per sample, no size.
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Av2_Parser(false));
    // The false leaves out the size field and matches the false given to Make_Av2_Parser; the
    // sample's length alone bounds the OBU. The sequence header and the tile group arrive in
    // separate samples, so the parser must keep its state from one to the next.
    feed.Frame(ow::Text(ow::Av2_Obu(1, ow::Av2_Sequence_Header_Payload({}), false)));
    feed.Frame(ow::Text(ow::Av2_Tile_Group(true, false)));
    feed.Finish();
    EXPECT_TRUE(feed.Sub->Is_Accepted());
    EXPECT_EQ(feed.Field(StreamKind::Video, "Format_Profile"), "Main_420_10_IP1@5.1");
}

} // namespace av2_test
