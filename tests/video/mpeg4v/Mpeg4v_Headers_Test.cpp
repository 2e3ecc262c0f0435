// MPEG-4 Visual headers and VOPs on streams of the start-code writer: the start-code dispatch, the visual object,
// the layer in both syntaxes, the groups of VOPs, the VOP timing and the duration from the time codes.
#include "Mpeg4v_Test_Support.h"

#include <gtest/gtest.h>

namespace mpeg4v_headers_test {

using namespace mpeg4v_test;
using orbicle::StreamKind;

namespace {

// VOPs of the layer's time resolution at the given increments (I, then P).
std::string Vops(std::initializer_list<std::uint32_t> increments, std::uint16_t resolution = 25) {
    std::string bytes;
    bool first = true;
    for (const std::uint32_t increment : increments) {
        m4w::Vop_Values v;
        v.Type = first ? 0 : 1;
        v.Increment = increment;
        v.Time_Bits = m4w::Time_Bits(resolution);
        bytes += m4w::Vop(v);
        first = false;
    }
    return bytes;
}

} // namespace

TEST(Mpeg4vHeaders, TimeSize) {
    const std::pair<std::uint16_t, std::uint8_t> cases[] = {{30000, 15}, {25, 5}, {32, 5}, {1, 1}, {0, 0}};
    for (const auto& [resolution, size] : cases)
        EXPECT_EQ(orbicle::File_Mpeg4v::Compute_Time_Size(resolution), size) << resolution;

    // A resolution of 0 makes the layer untrusted.
    const trelvox_test::Trace_On trace;
    m4w::Layer_Values layer;
    layer.Resolution = 0;
    Mpeg4v_Run run;
    run.Run(Padded(m4w::Headers(layer) + Vops({0, 0})));
    EXPECT_NE(run.Trace.find("time_size"), std::string::npos);
    EXPECT_FALSE(run.Parser.Layer_Seen);
}

TEST(Mpeg4vHeaders, LayerFields) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::initializer_list<const char*> Fields;
        std::string Expected;
    };
    m4w::Layer_Values vbv;
    vbv.Control = true;
    vbv.Vbv = true;
    vbv.First_Half_Bit_Rate = 1;
    vbv.First_Half_Vbv_Buffer_Size = 14; // 14 x 8 + 0 = 112 units
    m4w::Layer_Values matrix;
    matrix.Quant_Type = true;
    matrix.Intra_Matrix = {8, 17, 0};
    m4w::Layer_Values gmc;
    gmc.Verid = 2;
    gmc.Sprite_Enable = 2;
    gmc.Warping_Points = 3;
    m4w::Layer_Values every; // every optional group of the normal syntax
    every.Verid = 2;
    every.Aspect_Ratio_Info = 15;
    every.Par_Width = 16;
    every.Par_Height = 15;
    every.Control = true;
    every.Chroma = 1;
    every.Low_Delay = true;
    every.Fixed_Increment = 1;
    every.Width = 720;
    every.Height = 576;
    every.Interlaced = true;
    every.Bits_Per_Pixel = 10;
    every.Quant_Type = true;
    every.Nonintra_Matrix = std::vector<std::uint8_t>(64, 16);
    every.Quarter_Sample = true;
    every.Complexity_Estimation = true;
    every.Data_Partitioned = true;
    every.Reversible_Vlc = true;
    every.Newpred = true;
    every.Reduced_Resolution = true;
    every.Scalability = true;
    every.Enhancement_Type = true;
    m4w::Vop_Values interlaced;
    interlaced.Interlaced = true;
    interlaced.Data = std::string(64, '\x5A');
    m4w::Visual_Object_Values colour;
    colour.Signal_Type = true;
    colour.Colour = true;
    const Case cases[] = {
        {"vbv",
         m4w::Headers(vbv) + Vops({0, 1}),
         {"BitRate_Nominal", "BufferSize"},
         "BitRate_Nominal=13107200;BufferSize=229376;"}, // the header's rate is nominal, never the stream's
        {"custom matrix",
         m4w::Headers(matrix) + Vops({0, 1}),
         {"Format_Settings_Matrix", "Format_Settings"},
         "Format_Settings_Matrix=Custom;Format_Settings=BVOP / Custom Matrix;"},
        {"gmc",
         m4w::Headers(gmc) + Vops({0, 1}),
         {"Format_Settings", "Format_Settings_GMC"},
         "Format_Settings=BVOP / GMC3;Format_Settings_GMC=3;"},
        {"every group",
         m4w::Headers(every, 0xF3) + m4w::Vop(interlaced) + m4w::Vop(interlaced),
         {"Format_Profile", "Width", "Height", "PixelAspectRatio", "DisplayAspectRatio", "BitDepth", "FrameRate",
          "ScanType", "Format_Settings", "Format_Settings_Matrix", "data_partitioned", "reversible_vlc"},
         "Format_Profile=Advanced Simple@L3;Width=720;Height=576;PixelAspectRatio=1.067;DisplayAspectRatio=1.333;"
         "BitDepth=10;FrameRate=25.000;ScanType=Interlaced;Format_Settings=QPel / Custom Matrix;"
         "Format_Settings_Matrix=Custom;data_partitioned=Yes;reversible_vlc=Yes;"},
        {"colour",
         m4w::Headers({}, 0xF1, colour) + Vops({0, 1}),
         {"colour_description_present", "colour_primaries", "ColorSpace"},
         "colour_description_present=Yes;colour_primaries=BT.709;ColorSpace=YUV;"},
        {"no sequence start",
         m4w::Video_Object() + m4w::Video_Object_Layer() + Vops({0, 1}),
         {"Format", "Width", "Height", "Format_Profile"},
         "Format=MPEG-4 Visual;Width=176;Height=144;Format_Profile=;"},
    };
    for (const Case& c : cases) {
        Mpeg4v_Run run;
        run.Run(Padded(c.Bytes));
        EXPECT_TRUE(run.Parser.Is_Accepted()) << c.Name;
        EXPECT_EQ(Fields(run.Parser, StreamKind::Video, c.Fields), c.Expected) << c.Name;
    }

    // A 0 value ends the matrix: the last value fills the 64.
    std::string digits = "08";
    for (int k = 1; k < 64; ++k)
        digits += "11";
    Mpeg4v_Run run;
    run.Run(Padded(m4w::Headers(matrix) + Vops({0, 1})));
    EXPECT_EQ(run.Parser.Intra_Matrix_Text.Encode_Utf8(), digits);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Settings_Matrix_Data").substr(0, 128), digits);
}

// Damaged or unexpected headers: each leaves a message and keeps the state before it.
TEST(Mpeg4vHeaders, Checks) {
    const trelvox_test::Trace_On trace;
    m4w::Layer_Values wide_layer;
    wide_layer.Width = 176;
    wide_layer.Height = 10;
    m4w::Layer_Values tall_layer;
    tall_layer.Width = 10;
    tall_layer.Height = 176;
    m4w::Visual_Object_Values studio;
    studio.Studio = true;
    studio.Verid = 4;
    studio.Type = 2;
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Message;
        bool Layer_Seen;
    };
    const Case cases[] = {
        {"176x10", m4w::Headers(wide_layer) + Vops({0, 1}), "Problem with width and height!", false},
        {"10x176", m4w::Headers(tall_layer) + Vops({0, 1}), "Problem with width and height!", false},
        {"studio object of type 2", m4w::Headers({}, 0xE1, studio) + Vops({0, 1}), "Not in specs", false},
        {"profile 0", m4w::Headers({}, 0x00) + Vops({0, 1}), "profile_and_level_indication is wrong", true},
        {"reserved C6", m4w::Headers() + scw::Start_Code(0xC6) + Vops({0, 1}), "Unattended element!", true},
    };
    for (const Case& c : cases) {
        Mpeg4v_Run run;
        run.Run(Padded(c.Bytes));
        EXPECT_NE(run.Trace.find(c.Message), std::string::npos) << c.Name;
        EXPECT_EQ(run.Parser.Layer_Seen, c.Layer_Seen) << c.Name;
    }

    // Profile 0 marks nothing: the visual object after it is passed over (its type stays unknown).
    Mpeg4v_Run zero;
    zero.Run(Padded(m4w::Headers({}, 0x00) + Vops({0, 1})));
    EXPECT_EQ(zero.Parser.Visual_Object_Type, 0);
    EXPECT_EQ(zero.Trace.find("visual_object_start"), std::string::npos);

    // A slice start code after synchronisation is not wanted: it is passed over without a trace element.
    Mpeg4v_Run slice;
    slice.Run(Padded(m4w::Headers() + scw::Start_Code(0xB7) + "\x01\x02" + Vops({0, 1})));
    EXPECT_EQ(slice.Trace.find("slice_start"), std::string::npos);
    EXPECT_EQ(slice.Parser.Frame_Count, 2U);
}

// The studio syntax: the rate from its frame_rate_code, size, depth and chroma.
TEST(Mpeg4vHeaders, StudioLayer) {
    m4w::Visual_Object_Values object;
    object.Studio = true;
    object.Verid = 4;
    const std::string vop = scw::Start_Code(0xB6) + std::string(16, '\xFF');
    const std::string bytes = m4w::Visual_Object_Sequence(0xE2) + m4w::Visual_Object(object) + m4w::Video_Object() +
                              m4w::Studio_Video_Object_Layer() + vop + vop;
    Mpeg4v_Run run;
    run.Run(Padded(bytes));
    EXPECT_EQ(Fields(run.Parser, StreamKind::Video,
                     {"Format_Profile", "Width", "Height", "BitDepth", "ChromaSubsampling", "FrameRate", "ScanType"}),
              "Format_Profile=Simple Studio@L2;Width=1920;Height=1080;BitDepth=10;ChromaSubsampling=4:2:2;"
              "FrameRate=25.000;ScanType=Progressive;");
}

TEST(Mpeg4vHeaders, GroupOfVopAndTiming) {
    // Group of VOPs 1:2:3: the time base of the VOPs after it, whatever the visual object type (1 here).
    Mpeg4v_Run gov;
    gov.Run(Padded(m4w::Headers() + m4w::Group_Of_Vop(1, 2, 3) + Vops({0, 1})));
    EXPECT_EQ(gov.Parser.First_Time_Code, 3723);
    EXPECT_EQ(gov.Parser.First_Vop_Time, 3723U * 25);
    EXPECT_EQ(gov.Parser.Last_Vop_Time, 3723U * 25 + 1);

    // Resolution 30, increments 0, 1, 2, then a P-VOP one second later at 5: 35 units, 1166 ms.
    m4w::Layer_Values layer;
    layer.Resolution = 30;
    const std::string head = m4w::Video_Object() + m4w::Video_Object_Layer(layer);
    m4w::Vop_Values wrap;
    wrap.Type = 1;
    wrap.Modulo = 1;
    wrap.Increment = 5;
    wrap.Time_Bits = 5;
    Mpeg4v_Run wrapped;
    wrapped.Run(Padded(head + Vops({0, 1, 2}, 30) + m4w::Vop(wrap)));
    EXPECT_EQ(wrapped.Parser.First_Vop_Time, 0U);
    EXPECT_EQ(wrapped.Parser.Last_Vop_Time, 35U);
    EXPECT_EQ(wrapped.Parser.Vop_Time_Step, 1U);
    EXPECT_EQ(wrapped.Field(StreamKind::Video, "Duration"), "1200");

    // Groups at 00:00:10 and 00:01:10, VOPs at 0 and 960 ms, 25 frames per second: 60000 - 0 + 960 + 40.
    m4w::Layer_Values fixed;
    fixed.Fixed_Increment = 1;
    const std::string stream = m4w::Video_Object() + m4w::Video_Object_Layer(fixed) + m4w::Group_Of_Vop(0, 0, 10) +
                               Vops({0}) + m4w::Group_Of_Vop(0, 1, 10) + Vops({24});
    Mpeg4v_Run duration;
    duration.Run(Padded(stream));
    EXPECT_EQ(duration.Field(StreamKind::Video, "Duration"), "61000");

    // Time codes going backwards give no duration of their own (not a wrapped number): the frames' remains.
    const std::string backwards = m4w::Video_Object() + m4w::Video_Object_Layer(fixed) + m4w::Group_Of_Vop(0, 1, 10) +
                                  Vops({0}) + m4w::Group_Of_Vop(0, 0, 10) + Vops({24});
    Mpeg4v_Run reversed;
    reversed.Run(Padded(backwards));
    EXPECT_EQ(reversed.Field(StreamKind::Video, "Duration"), "80");
}

// Without a fixed VOP rate the rate is the smallest step between VOP times, and the duration runs from the earliest
// VOP to the end of the latest, B-VOPs shown between their references included; the groups' whole seconds give
// neither.
TEST(Mpeg4vHeaders, TimingFromVopIncrements) {
    struct Vop_Step {
        std::uint8_t Type;
        unsigned Modulo;
        std::uint32_t Increment;
    };
    struct Case {
        const char* Name;
        std::uint16_t Resolution;
        std::vector<Vop_Step> Vops;
        const char* Expected;
    };
    const Case cases[] = {
        // I P P ... at 25 units: 3 VOPs, 120 ms.
        {"25 fps", 25, {{0, 0, 0}, {1, 0, 1}, {1, 0, 2}}, "Duration=120;FrameRate=25.000;FrameRate_Num=25;"},
        // I P B B at 30000 units, steps of 1001: shown I B B P.
        {"B-VOPs",
         30000,
         {{0, 0, 0}, {1, 0, 3003}, {2, 0, 1001}, {2, 0, 2002}},
         "Duration=133;FrameRate=29.970;FrameRate_Num=30000;"},
        // A P-VOP past a second, then a B-VOP before it that counts from the base of its references (second 0).
        {"B-VOP across a second",
         25,
         {{0, 0, 22}, {1, 1, 0}, {2, 0, 23}, {2, 0, 24}},
         "Duration=160;FrameRate=25.000;FrameRate_Num=25;"},
    };
    for (const Case& c : cases) {
        m4w::Layer_Values layer;
        layer.Resolution = c.Resolution;
        std::string bytes = m4w::Visual_Object_Sequence(0xF5) + m4w::Visual_Object() + m4w::Video_Object() +
                            m4w::Video_Object_Layer(layer) + m4w::Group_Of_Vop(0, 0, 0);
        for (const Vop_Step& vop : c.Vops) {
            m4w::Vop_Values v;
            v.Type = vop.Type;
            v.Modulo = vop.Modulo;
            v.Increment = vop.Increment;
            v.Time_Bits = m4w::Time_Bits(c.Resolution);
            bytes += m4w::Vop(v);
        }
        Mpeg4v_Run run;
        run.Run(Padded(bytes));
        EXPECT_EQ(Fields(run.Parser, StreamKind::Video, {"Duration", "FrameRate", "FrameRate_Num"}), c.Expected)
            << c.Name;
    }
}

} // namespace mpeg4v_headers_test
