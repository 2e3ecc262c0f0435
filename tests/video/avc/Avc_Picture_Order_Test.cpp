// AVC picture order: the GOP structure and the field order read from the pictures in display order, pictures shown
// before the first one, field pairs counted once, the parse speed's fill at a regular GOP, and the order counts of
// pic_order_cnt_type 1, which give no presentation times.
#include "Avc_Test_Support.h"

namespace avc_picture_order_test {

using namespace avc_test_support;

namespace {

constexpr std::uint32_t I = 7, P = 5, B = 6;

// GOPs of 12 pictures, shown I B B P B B P B B P B B and coded I P B B P B B ..., lsb steps of 2, then an I picture.
std::string Gop_Stream(const Avc_Sets& sets, int gops) {
    std::string stream = sets.Units();
    std::uint32_t frame_num = 0;
    const auto picture = [&](std::uint32_t type, std::uint32_t shown, bool idr = false) {
        const bool reference = type != B;
        stream += Picture(sets, type, frame_num % 16, 2 * shown, idr, reference ? 2 : 0);
        if (reference) ++frame_num;
    };
    picture(I, 0, true);
    for (int g = 0; g < gops; ++g) {
        const std::uint32_t base = 12 * g;
        for (const std::uint32_t anchor : {3u, 6u, 9u}) {
            picture(P, base + anchor);
            picture(B, base + anchor - 2);
            picture(B, base + anchor - 1);
        }
        picture(I, base + 12);
        picture(B, base + 10);
        picture(B, base + 11);
    }
    return stream;
}

Avc_Sets Timed_Sets() {
    Avc_Sets sets;
    aw::Vui vui;
    vui.timing = true;
    sets.Sps.vui = vui;
    return sets;
}

TEST(AvcPictureOrder, RegularGopsGiveTheirStructure) {
    const Avc_Sets sets = Timed_Sets();
    Avc_Run run;
    run.Run(Padded(Gop_Stream(sets, 5)));
    EXPECT_EQ(run.Video("Format_Settings_GOP"), "M=3, N=12");
    EXPECT_EQ(run.Video("ScanType"), "Progressive");
    EXPECT_EQ(run.Video("FrameRate"), "25.000");
    EXPECT_EQ(run.Parser.Frame_Count, 61u);

    // At the default parse speed the stream is filled at the first P picture after four regular GOPs.
    Avc_Run quick(0.5F);
    quick.Run(Padded(Gop_Stream(sets, 5)));
    EXPECT_EQ(quick.Video("Format_Settings_GOP"), "M=3, N=12");
    EXPECT_LT(quick.Parser.Frame_Count, 61u);
    EXPECT_GT(quick.Parser.Frame_Count, 48u);
}

TEST(AvcPictureOrder, PictureShownBeforeTheFirstOne) {
    const Avc_Sets sets = Timed_Sets();
    // I (lsb 4), P (lsb 10), then a B picture whose lsb 254 is an order count of -2: shown before the I picture,
    // six order counts (three frames) before it.
    const std::string block =
        sets.Units() + Picture(sets, I, 0, 4) + Picture(sets, P, 1, 10) + Picture(sets, B, 2, 254, false, 0);
    trelvox_test::Trace_On trace;
    Avc_Run run;
    run.Parser.Is_Sub_Parser = true;
    run.Parser.Blocks_Are_Whole = true;
    run.Parser.Open_Input(orbicle::No_Value);
    run.Parser.Timing_Current.DTS = 1000000000;
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    run.Parser.Finalize_Input();
    EXPECT_NE(run.Trace.find("Offset of 6"), std::string::npos);
    EXPECT_EQ(run.Parser.First_PTS, 1000000000u - 6 * 40000000u / 2);
    EXPECT_EQ(run.Parser.Frame_Count, 3u);
}

TEST(AvcPictureOrder, TopFirstFieldPairs) {
    Avc_Sets sets = Timed_Sets();
    sets.Sps.frame_mbs_only = false;
    sets.Sps.pic_height_in_map_units_minus1 = 33;
    std::string stream = sets.Units();
    for (std::uint32_t pair = 0; pair < 6; ++pair)
        for (const bool bottom : {false, true}) {
            aw::Slice field;
            field.nal_unit_type = pair == 0 && !bottom ? 5 : 1;
            field.nal_ref_idc = 2;
            field.slice_type = pair == 0 ? I : P;
            field.frame_num = pair;
            field.field_pic = true;
            field.bottom_field = bottom;
            field.pic_order_cnt_lsb = 2 * pair + (bottom ? 1 : 0);
            stream += aw::Annex_B({field.Unit(sets.Sps, sets.Pps)});
        }
    Avc_Run run;
    run.Run(Padded(stream));
    EXPECT_EQ(run.Video("ScanOrder"), "TFF");
    EXPECT_EQ(run.Video("ScanType"), "Interlaced");
    EXPECT_EQ(run.Video("ScanType_StoreMethod"), "SeparatedFields");
    EXPECT_EQ(run.Video("Height"), "1088");
    EXPECT_EQ(run.Parser.Frame_Count, 6u);
    EXPECT_EQ(run.Parser.Field_Count, 12u);
}

// Frame pictures and field pairs in turn, an I picture every 10 frames: the default parse speed fills after the 8th
// and counts the rest by its start codes, pairing fields as the head does (a second field of the other parity,
// wherever a block ends). Every count is the one of the stream parsed whole.
TEST(AvcPictureOrder, FieldPairsAfterTheHeadCountedOnce) {
    Avc_Sets sets = Timed_Sets();
    sets.Sps.frame_mbs_only = false;
    sets.Sps.pic_height_in_map_units_minus1 = 33;
    std::string stream = sets.Units();
    constexpr std::uint32_t frames = 300;
    for (std::uint32_t k = 0; k < frames; ++k) {
        const bool intra = k % 10 == 0;
        for (const bool bottom : {false, true}) {
            aw::Slice picture;
            picture.nal_unit_type = k == 0 && !bottom ? 5 : 1;
            picture.nal_ref_idc = 2;
            picture.slice_type = intra ? I : P;
            picture.frame_num = k % 16;
            picture.field_pic = k % 3 != 0;
            picture.bottom_field = picture.field_pic && bottom;
            picture.pic_order_cnt_lsb = (2 * k + (bottom ? 1 : 0)) % 256;
            stream += aw::Annex_B({picture.Unit(sets.Sps, sets.Pps)});
            if (!picture.field_pic) break;
        }
    }
    for (const float speed : {1.0F, 0.5F})
        for (const std::size_t chunk : {std::size_t{0x40000}, std::size_t{7}}) {
            SCOPED_TRACE(std::to_string(speed) + " " + std::to_string(chunk));
            Avc_Run run(speed);
            run.Run(Padded(stream), orbicle::No_Value, chunk);
            EXPECT_EQ(run.Parser.Frame_Count < frames, speed < 1); // the head parsed, the rest counted
            EXPECT_EQ(run.Video("FrameCount"), "300");
            EXPECT_EQ(run.Video("Duration"), "12000");
        }
}

TEST(AvcPictureOrder, OrderCountType1GivesNoPresentationTimesAndNoSeek) {
    Avc_Sets sets = Timed_Sets();
    sets.Sps.pic_order_cnt_type = 1;
    sets.Sps.num_ref_frames_in_pic_order_cnt_cycle = 1;
    std::string stream = sets.Units() + Picture(sets, I, 0, 0, true);
    for (std::uint32_t k = 1; k < 5; ++k)
        stream += Picture(sets, P, k, 0);
    trelvox_test::Trace_On trace;
    Avc_Run run;
    const std::string source = Padded(stream);
    run.Open(source);
    run.Feed_From(0);
    EXPECT_EQ(run.Parser.Frame_Count, 5u);
    EXPECT_EQ(run.Parser.Temporal_Unit, 32u); // the slots exist, but no picture is placed in them
    for (const auto& slot : run.Parser.Temporal_References)
        EXPECT_EQ(slot, nullptr);
    run.Parser.Request_Seek(0, 0, 0);
    run.Parser.Finalize_Input();
    EXPECT_NE(run.Trace.find("Not supported"), std::string::npos);
}

// A frame-only stream of pic_order_cnt_type 2 (x264's streams without B pictures): a frame lasts two ticks as in
// any other stream, so ten frames at time_scale 50 last 400 ms. Without fixed_frame_rate_flag (x264 never sets it)
// the timing still gives the rate: the flag alone does not make the rate variable.
TEST(AvcPictureOrder, FrameOnlyOrderCountType2FramesLastTwoTicks) {
    Avc_Sets sets = Timed_Sets();
    sets.Sps.pic_order_cnt_type = 2;
    sets.Sps.vui->fixed_frame_rate = false;
    std::string stream = sets.Units() + Picture(sets, I, 0, 0, true);
    for (std::uint32_t k = 1; k < 10; ++k)
        stream += Picture(sets, P, k, 0);
    Avc_Run run;
    run.Run(Padded(stream));
    EXPECT_EQ(run.Parser.Frame_Count, 10u);
    EXPECT_EQ(run.Video("Duration"), "400");
    EXPECT_EQ(run.Video("FrameRate"), "25.000");
    EXPECT_EQ(run.Video("FrameRate_Mode"), "");
}

// Filler data is passed over without being read; a stream that ends with it (x264's constant bit rate) is read
// to its end all the same: the duration and the frame count are known.
TEST(AvcPictureOrder, StreamEndingWithFillerDataIsReadToItsEnd) {
    const Avc_Sets sets = Timed_Sets();
    std::string stream = sets.Units() + Picture(sets, I, 0, 0, true);
    for (std::uint32_t k = 1; k < 4; ++k)
        stream += aw::Annex_B({aw::Filler(300)}) + Picture(sets, P, k, 2 * k);
    stream += aw::Annex_B({aw::Filler(3000)});
    Avc_Run run;
    run.Run(Padded(stream));
    EXPECT_EQ(run.Parser.Frame_Count, 4u);
    EXPECT_EQ(run.Video("Duration"), "160");
    EXPECT_EQ(run.Video("FrameCount"), "4");
}

TEST(AvcPictureOrder, SliceTypeOutOfRangeIsSkipped) {
    const Avc_Sets sets = Timed_Sets();
    trelvox_test::Trace_On trace;
    Avc_Run run;
    run.Run(Padded(sets.Units() + Picture(sets, I, 0, 0, true) + Picture(sets, 12, 1, 2)));
    EXPECT_EQ(run.Parser.Frame_Count, 1u);
}

} // namespace

} // namespace avc_picture_order_test
