// AVC parameter sets: what is validated, stored and filled, one table of writer rows; HRD bit rates, scaling lists,
// slice groups, two sets and MVC subset sets.
#include "Avc_Test_Support.h"

#include <functional>

namespace avc_parameter_sets_test {

using namespace avc_test_support;

namespace {

// A stream of a first valid set, then the set made by the row, then a PPS and an IDR picture of the first set.
struct Run_Result {
    // The values are copied out because the Avc_Run they come from is destroyed when Run_Sets
    // returns.
    std::string Trace;
    std::string Fields;
    std::string Profile, Width, Ref_Frames;
    std::uint64_t Frames = 0;
    std::size_t Sps_Count = 0;
};

// The slice is written with sets.Sps and sets.Pps whatever the units hold, so the units need a set
// that this slice can be read with. The PPS is added here, after the units, and callers pass only
// sequence parameter sets. The trace is switched on before the run so that it catches the parser's
// messages.
Run_Result Run_Sets(const std::vector<std::string>& units, const Avc_Sets& sets) {
    trelvox_test::Trace_On trace;
    Avc_Run run;
    std::vector<std::string> all = units;
    aw::Slice slice;
    all.push_back(sets.Pps.Unit());
    all.push_back(slice.Unit(sets.Sps, sets.Pps));
    run.Run(Padded(aw::Annex_B(all)));
    Run_Result result;
    result.Trace = run.Trace;
    result.Fields = run.All_Fields();
    result.Profile = run.Video("Format_Profile");
    result.Width = run.Video("Width");
    result.Ref_Frames = run.Video("Format_Settings_RefFrames");
    result.Frames = run.Parser.Frame_Count;
    // The store can have empty slots, so its size alone would not tell how many sets it holds.
    for (const auto& sps : run.Parser.Sps_Store)
        result.Sps_Count += sps != nullptr;
    return result;
}

TEST(AvcParameterSets, InvalidSetsAreRefusedAndTheEarlierOneStays) {
    struct Row {
        const char* Name;
        std::function<void(aw::Sps&)> Change;
        const char* Message;
    };
    // The numeric rows go one past what the standard allows: ids end at 31, order types at 2, the
    // two width fields at 12 and the cycle at 255.
    const Row rows[] = {
        {"id 32", [](aw::Sps& s) { s.id = 32; }, "seq_parameter_set_id not valid"},
        {"order type 3", [](aw::Sps& s) { s.pic_order_cnt_type = 3; }, "pic_order_cnt_type not supported"},
        {"frame_num width", [](aw::Sps& s) { s.log2_max_frame_num_minus4 = 13; },
         "log2_max_frame_num_minus4 not valid"},
        {"lsb width", [](aw::Sps& s) { s.log2_max_pic_order_cnt_lsb_minus4 = 13; },
         "log2_max_pic_order_cnt_lsb_minus4 not valid"},
        {"cycle",
         [](aw::Sps& s) {
             // The cycle length is only present in a set of order type 1, so both fields have to
             // change for the check to be reached.
             s.pic_order_cnt_type = 1;
             s.num_ref_frames_in_pic_order_cnt_cycle = 256;
         },
         "num_ref_frames_in_pic_order_cnt_cycle too high"},
        {"trailer", [](aw::Sps& s) { s.Trailer = "\x55"; }, "Should be NULL byte"},
    };
    for (const Row& row : rows) {
        Avc_Sets sets;
        aw::Sps bad = sets.Sps;
        // Two marks that are valid in themselves. If the bad set were stored, the stream would
        // show 9 reference frames and a width of 40 * 16 = 640 instead of 4 and 1920.
        bad.max_num_ref_frames = 9;
        bad.pic_width_in_mbs_minus1 = 39;
        row.Change(bad);
        const Run_Result result = Run_Sets({sets.Sps.Unit(), bad.Unit()}, sets);
        EXPECT_NE(result.Trace.find(row.Message), std::string::npos) << row.Name;
        EXPECT_EQ(result.Width, "1920") << row.Name;
        EXPECT_EQ(result.Ref_Frames, "4") << row.Name;
        // The picture still counts, so the first set remains usable after the refusal.
        EXPECT_EQ(result.Frames, 1u) << row.Name;
    }
}

TEST(AvcParameterSets, RepeatedSetReplacesTheStoredOne) {
    Avc_Sets sets;
    aw::Sps second = sets.Sps;
    // A copy keeps the id, so this set takes the slot of the first one: the reference frames go
    // from 4 to 2 and the count stays at 1.
    second.max_num_ref_frames = 2;
    const Run_Result result = Run_Sets({sets.Sps.Unit(), second.Unit()}, sets);
    EXPECT_EQ(result.Ref_Frames, "2");
    EXPECT_EQ(result.Sps_Count, 1u);
}

TEST(AvcParameterSets, EncoderTrailerIsNotAnError) {
    Avc_Sets sets;
    aw::Sps trailer = sets.Sps;
    // Byte 0x98 after the set is accepted, while 0x55 in the table above is reported.
    trailer.Trailer = "\x98";
    const Run_Result result = Run_Sets({trailer.Unit()}, sets);
    EXPECT_EQ(result.Trace.find("Should be NULL byte"), std::string::npos);
    EXPECT_EQ(result.Profile, "High@L4");
}

TEST(AvcParameterSets, HrdBitRates) {
    struct Case {
        std::uint8_t Scale;
        std::uint32_t Value;
        bool Cbr;
        const char* Mode;
        const char* Maximum;
    };
    // The rate is (value + 1) << (6 + scale). The first row gives 64 and is ignored, with no mode
    // filled. The second gives 128 and is kept as a maximum. The third gives 15625 * 64 = 1000000,
    // which as a constant rate leaves the maximum empty.
    for (const Case& c :
         {Case{0, 0, false, "", ""}, Case{1, 0, false, "VBR", "128"}, Case{0, 15624, true, "CBR", ""}}) {
        Avc_Sets sets;
        aw::Vui vui;
        vui.timing = true;
        aw::Hrd hrd;
        hrd.bit_rate_scale = c.Scale;
        hrd.Entries[0].bit_rate_value_minus1 = c.Value;
        hrd.Entries[0].cbr_flag = c.Cbr;
        vui.Nal_Hrd = hrd;
        // The VUI has to be in place before Units() is called, since that writes the set out.
        sets.Sps.vui = vui;
        Avc_Run run;
        run.Run(Padded(sets.Units() + Picture(sets, 7, 0, 0, true)));
        EXPECT_EQ(run.Video("BitRate_Mode"), c.Mode) << int(c.Scale);
        EXPECT_EQ(run.Video("BitRate_Maximum"), c.Maximum) << int(c.Scale);
        if (c.Cbr) {
            // A short stream's nominal rate becomes its bit rate in the completion.
            const std::string nominal = run.Video("BitRate_Nominal");
            EXPECT_EQ(nominal.empty() ? run.Video("BitRate") : nominal, "1000000");
            EXPECT_EQ(run.Video("BufferSize"), "16");
        }
    }
}

TEST(AvcParameterSets, ScalingListsAndSliceGroups) {
    for (const std::uint32_t chroma : {1u, 3u}) {
        Avc_Sets sets;
        sets.Sps.scaling_matrix = true;
        sets.Sps.chroma_format_idc = chroma;
        const Run_Result result = Run_Sets({sets.Sps.Unit()}, sets);
        // There are six 4x4 lists and two 8x8 lists, or six of each for 4:4:4, which is
        // chroma_format_idc 3.
        EXPECT_EQ(trelvox_test::Count_Of(result.Trace, "seq_scaling_list_present_flag"), chroma == 3 ? 12u : 8u);
        EXPECT_EQ(result.Frames, 1u);
    }

    // Slice group map type 6 with as many map units as the picture has: refused.
    Avc_Sets sets;
    sets.Sps.pic_width_in_mbs_minus1 = 1;
    sets.Sps.pic_height_in_map_units_minus1 = 1;
    aw::Pps groups = sets.Pps;
    groups.num_slice_groups_minus1 = 1;
    groups.slice_group_map_type = 6;
    // The field is a count minus one, so 4 announces five map units, while the picture has 2 * 2 =
    // 4. The highest value that fits is 3.
    groups.pic_size_in_map_units_minus1 = 4;
    trelvox_test::Trace_On trace;
    Avc_Run run;
    run.Run(Padded(aw::Annex_B({sets.Sps.Unit(), groups.Unit()})));
    EXPECT_NE(run.Trace.find("pic_size_in_map_units_minus1 too high"), std::string::npos);
    // The refused PPS doesn't even leave an empty slot behind.
    EXPECT_TRUE(run.Parser.Pps_Store.empty());
}

TEST(AvcParameterSets, OnlyTheFirstSetFillsTheStream) {
    Avc_Sets sets;
    aw::Sps second = sets.Sps;
    second.id = 1;
    second.pic_width_in_mbs_minus1 = 39;
    second.profile_idc = 77;
    // The set with id 1 comes first in the stream and would give 640 and another profile. The
    // fields follow the set the picture is written with, so order of arrival doesn't decide.
    const Run_Result result = Run_Sets({second.Unit(), sets.Sps.Unit()}, sets);
    EXPECT_EQ(result.Width, "1920");
    EXPECT_EQ(result.Profile, "High@L4");
}

TEST(AvcParameterSets, MultiviewStream) {
    Avc_Sets sets;
    // The subset set keeps the id of the base set. Both profiles appear in the text below, so
    // neither has replaced the other.
    aw::Sps subset = sets.Sps;
    subset.profile_idc = 128;
    subset.num_views_minus1 = 1;
    aw::Pps second_pps = sets.Pps;
    second_pps.id = 1;
    aw::Slice base;
    aw::Slice view;
    // Unit type 20 is a slice of a further view. It names PPS 1, so it is read with other
    // parameters than the base slice.
    view.nal_unit_type = 20;
    view.nal_ref_idc = 2;
    view.slice_type = 5;
    view.pps_id = 1;
    trelvox_test::Trace_On trace;
    Avc_Run run;
    run.Run(Padded(aw::Annex_B({sets.Sps.Unit(), subset.Subset_Unit(), sets.Pps.Unit(), second_pps.Unit(),
                                base.Unit(sets.Sps, sets.Pps), view.Unit(subset, second_pps)})));
    EXPECT_EQ(run.Video("Format_Profile"), "Stereo High@L4 / High@L4");
    EXPECT_EQ(run.Video("MultiView_Count"), "2");
    EXPECT_EQ(run.Parser.Frame_Count, 1u); // the second view is not a picture of its own
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "slice_layer_extension"), 1u);
}

} // namespace

} // namespace avc_parameter_sets_test
