// HEVC parameter sets: the VPS with its multi-layer extension, the SPS with its VUI and HRD, the PPS; the limits
// past which a unit stores nothing and leaves the earlier record, and the configuration records that carry them.
#include "Hevc_Test_Support.h"

#include <functional>

namespace hevc_parameter_sets_test {

using namespace hevc_test_support;

namespace {

// The sets fed as length-prefixed units of a sub-parser, then more units.
struct Sets_Run : Hevc_Run {
    // Plays a container that supplies no configuration record: nothing in the stream then states
    // the width of the length prefixes, so it has to be set here.
    Sets_Run() {
        Parser.Is_Sub_Parser = true;
        Parser.Blocks_Are_Whole = true;
        Parser.Must_Synchronise = false;
        Parser.Length_Prefixed_Nal = true;
        // The prefix width is this plus one, 4 bytes. It must agree with what hw::Length_Prefixed
        // writes when no size is passed, or the unit boundaries are misread.
        Parser.Length_Size_Minus_One = 3;
        Parser.Open_Input(orbicle::No_Value);
    }
    // The units of one call travel as a single block. Further calls may follow until
    // Finalize_Input, which the tests call themselves before checking the stored sets.
    void Feed(const std::vector<std::string>& units) {
        const std::string block = hw::Length_Prefixed(units);
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    }
};

} // namespace

// Each unit past a limit stores nothing: the record stored before under its identifier stays.
TEST(HevcParameterSets, UnitsPastTheLimitsLeaveTheEarlierRecord) {
    struct Row {
        const char* name;
        // The sets come in by value, so a row can edit them without touching the valid copy held
        // by the loop.
        std::function<std::string(Hevc_Sets)> unit;
    };
    // Besides the bad value, SPS rows carry width 640 and VPS rows level_idc 93 as markers. The
    // valid sets hold 1920 and 120, so a bad unit that was stored would show in the checks below.
    // The PPS row has no marker; there the check is that the list still holds one record.
    const Row rows[] = {
        {"chroma_format_idc 4",
         [](Hevc_Sets s) {
             // HEVC defines 0 to 3, so 4 is the first value without a chroma format.
             s.Sps.chroma_format_idc = 4;
             s.Sps.width = 640;
             return s.Sps.Unit();
         }},
        {"bit_depth_luma_minus8 7",
         [](Hevc_Sets s) {
             // 7 stands for 15 bits per sample.
             s.Sps.bit_depth_luma_minus8 = 7;
             s.Sps.width = 640;
             return s.Sps.Unit();
         }},
        {"num_short_term_ref_pic_sets 65",
         [](Hevc_Sets s) {
             // HEVC allows up to 64 of these sets in an SPS; 65 is the first count past that.
             s.Sps.num_short_term_ref_pic_sets = 65;
             s.Sps.width = 640;
             return s.Sps.Unit();
         }},
        {"num_negative_pics 17",
         [](Hevc_Sets s) {
             // One more than the 16 pictures that the largest HEVC decoded picture buffer holds.
             s.Sps.num_negative_pics = 17;
             s.Sps.width = 640;
             return s.Sps.Unit();
         }},
        {"cpb_cnt_minus1 32",
         [](Hevc_Sets s) {
             hw::Vui vui;
             vui.Nal_Hrd = hw::Hrd();
             // Stands for 33 entries where HEVC allows 32. The limit is met inside the HRD, inside
             // the VUI, and the whole SPS must still be dropped.
             vui.Nal_Hrd->cpb_cnt_minus1 = 32;
             s.Sps.vui = vui;
             s.Sps.width = 640;
             return s.Sps.Unit();
         }},
        {"pps_pic_parameter_set_id 64",
         [](Hevc_Sets s) {
             // PPS identifiers run from 0 to 63.
             s.Pps.id = 64;
             return s.Pps.Unit();
         }},
        {"vps_max_sub_layers_minus1 7",
         [](Hevc_Sets s) {
             // The field is three bits wide, so 7 can be written, but it stands for 8 sub-layers
             // and HEVC stops at 7.
             s.Vps.max_sub_layers_minus1 = 7;
             s.Vps.Profile.level_idc = 93;
             return s.Vps.Unit();
         }},
        {"vps_num_layer_sets_minus1 1024",
         [](Hevc_Sets s) {
             // Stands for 1025 layer sets; HEVC allows 1024.
             s.Vps.num_layer_sets_minus1 = 1024;
             s.Vps.Profile.level_idc = 93;
             return s.Vps.Unit();
         }},
        {"vps_time_scale 0",
         [](Hevc_Sets s) {
             // The time scale is part of a VPS only when timing information is announced, so
             // without this flag the zero would not be in the unit.
             s.Vps.timing = true;
             s.Vps.time_scale = 0;
             s.Vps.Profile.level_idc = 93;
             return s.Vps.Unit();
         }},
        {"dimension_id_len_minus1 6",
         [](Hevc_Sets s) {
             // A second view brings in the multi-layer extension, where this length is coded; 6
             // stands for identifiers of 7 bits.
             s.Vps.views = 2;
             s.Vps.dimension_id_len_minus1 = 6;
             s.Vps.Profile.level_idc = 93;
             return s.Vps.Unit();
         }},
        {"splitting_flag",
         [](Hevc_Sets s) {
             s.Vps.views = 2;
             s.Vps.splitting = true;
             s.Vps.Profile.level_idc = 93;
             return s.Vps.Unit();
         }},
    };
    for (const Row& row : rows) {
        // Sets and parser are new for every row, so a record or error from one row cannot hide the
        // result of the next.
        Hevc_Sets sets;
        Sets_Run run;
        // The valid sets go in first: the test is about what survives a bad unit, so there has to
        // be a stored record to lose.
        run.Feed(sets.Units());
        const std::uint64_t errors = run.Parser.Error_Count;
        run.Feed({row.unit(sets)});
        run.Parser.Finalize_Input();
        // The sizes are asserted, not just expected, because the checks after them index element
        // 0.
        ASSERT_EQ(run.Parser.Video_Parameter_Sets.size(), 1u) << row.name;
        ASSERT_EQ(run.Parser.Seq_Parameter_Sets.size(), 1u) << row.name;
        ASSERT_EQ(run.Parser.Pic_Parameter_Sets.size(), 1u) << row.name;
        // level_idc is 30 times the level: 120 is level 4, and the marker 93 is level 3.1.
        EXPECT_EQ(run.Parser.Video_Parameter_Sets[0]->Profiles[0].general_level_idc, 120u) << row.name;
        EXPECT_EQ(run.Parser.Seq_Parameter_Sets[0]->pic_width_in_luma_samples, 1920u) << row.name;
        // An equal count passes too, so a row may be dropped without adding an error.
        EXPECT_GE(run.Parser.Error_Count, errors) << row.name;
    }
}

// Counterpart of the limits test: the same marker values in valid units do replace the records.
// This shows that the values kept there are due to the limits and not to a rule that the first
// record wins.
TEST(HevcParameterSets, ValidReplacementIsStored) {
    Hevc_Sets sets;
    Sets_Run run;
    run.Feed(sets.Units());
    sets.Sps.width = 640;
    sets.Vps.Profile.level_idc = 93;
    run.Feed({sets.Vps.Unit(), sets.Sps.Unit()});
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Parser.Video_Parameter_Sets[0]->Profiles[0].general_level_idc, 93u);
    EXPECT_EQ(run.Parser.Seq_Parameter_Sets[0]->pic_width_in_luma_samples, 640u);
    EXPECT_EQ(run.Parser.Error_Count, 0u);
}

// The rate is (bit_rate_value_minus1 + 1) * 64 at scale 0: 15624 gives 15625 * 64 = 1000000 bit/s,
// while 0 would give a meaningless 64.
TEST(HevcParameterSets, HrdBitRates) {
    for (const std::uint32_t value : {0u, 15624u}) {
        Hevc_Sets sets;
        hw::Vui vui;
        vui.Nal_Hrd = hw::Hrd();
        vui.Nal_Hrd->bit_rate_value_minus1 = value;
        // Set for both values, so a raised CBR flag does not save the placeholder entry from being
        // dropped.
        vui.Nal_Hrd->cbr = true;
        sets.Sps.vui = vui;
        Sets_Run run;
        run.Feed(sets.Units());
        run.Parser.Finalize_Input();
        ASSERT_EQ(run.Parser.Seq_Parameter_Sets.size(), 1u);
        const orbicle::Hevc_Vui_Parameters& stored = *run.Parser.Seq_Parameter_Sets[0]->Vui;
        // The common HRD part is kept in both cases, even when the entry list is dropped.
        ASSERT_TRUE(stored.Hrd_Common);
        if (value == 0) {
            // A single all-zero entry is a placeholder: no bit rate.
            EXPECT_FALSE(stored.Nal_Hrd);
        } else {
            ASSERT_TRUE(stored.Nal_Hrd);
            ASSERT_EQ(stored.Nal_Hrd->size(), 1u);
            EXPECT_EQ(stored.Nal_Hrd->front().bit_rate, 1000000u);
            EXPECT_EQ(stored.Nal_Hrd->front().cbr_flag, 1u);
        }
        // Only a NAL HRD is written, so its entries must not turn up as VCL ones.
        EXPECT_FALSE(stored.Vcl_Hrd);
    }
}

TEST(HevcParameterSets, MultiviewVps) {
    {
        Hevc_Sets sets;
        sets.Vps.views = 2;
        // Stands for two layer sets.
        sets.Vps.num_layer_sets_minus1 = 1;
        sets.Vps.Second_Profile.level_idc = 123;
        Sets_Run run;
        run.Feed(sets.Units());
        run.Parser.Finalize_Input();
        ASSERT_EQ(run.Parser.Video_Parameter_Sets.size(), 1u);
        const orbicle::Hevc_Video_Parameter_Set& vps = *run.Parser.Video_Parameter_Sets[0];
        ASSERT_EQ(vps.Profiles.size(), 2u);
        EXPECT_EQ(vps.Profiles[1].general_level_idc, 123u);
        // Only a level is stored for the second profile entry; its profile stays 0.
        EXPECT_EQ(vps.Profiles[1].general_profile_idc, 0u);
        // The table has 64 entries however few views there are. The two views fill entries 0 and
        // 1, and 0xFFFF marks an entry without a view.
        ASSERT_EQ(vps.View_Ids.size(), 64u);
        EXPECT_EQ(vps.View_Ids[0], 1u);
        EXPECT_EQ(vps.View_Ids[1], 2u);
        EXPECT_EQ(vps.View_Ids[2], 0xFFFFu);
    }
    {
        Hevc_Sets sets;
        sets.Vps.views = 2;
        // With a length of 0 no view identifiers are coded. The VPS is still stored, and its table
        // is empty rather than filled with 0xFFFF.
        sets.Vps.view_id_len = 0;
        Sets_Run run;
        run.Feed(sets.Units());
        run.Parser.Finalize_Input();
        ASSERT_EQ(run.Parser.Video_Parameter_Sets.size(), 1u);
        EXPECT_TRUE(run.Parser.Video_Parameter_Sets[0]->View_Ids.empty());
    }
}

// The slices of a second layer are not pictures of the stream.
TEST(HevcParameterSets, SlicesOfLayerOneAreNotCounted) {
    Hevc_Sets sets;
    Sets_Run run;
    run.Feed(sets.Units());
    // Each block holds the same picture twice, in layer 0 and in layer 1. Three blocks therefore
    // carry six slices, and counting the second layer would give 6 instead of 3.
    for (std::uint32_t k = 0; k < 3; ++k)
        run.Feed({Picture_Unit(sets, k == 0, k), Picture_Unit(sets, k == 0, k, 1)});
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Parser.Frame_Count, 3u);
}

TEST(HevcParameterSets, MissingStopBitCountsAnErrorButStores) {
    Hevc_Sets sets;
    // Leaves out the bits that close the SPS payload. The VPS and PPS stay well formed, so the
    // single error counted below belongs to the SPS.
    sets.Sps.trailing = false;
    Sets_Run run;
    run.Feed(sets.Units());
    run.Parser.Finalize_Input();
    ASSERT_EQ(run.Parser.Seq_Parameter_Sets.size(), 1u);
    EXPECT_EQ(run.Parser.Error_Count, 1u);
}

// ---- Configuration records ----

TEST(HevcConfigRecord, HvccCarriesTheSetsAndAccepts) {
    Hevc_Sets sets;
    trelvox_test::Trace_On trace;
    Hvcc_Run run;
    // One SEI message of type 5 with a 2-byte payload, AA BB, closed by the stop bit in 0x80.
    const std::string sei = hw::Nal(39, std::string("\x05\x02\xAA\xBB\x80", 5));
    // The last argument is the record's length size minus one: 1 announces 2-byte prefixes, which
    // the picture fed below has to use.
    run.Feed(hw::Hvcc({{32, {sets.Vps.Unit()}}, {33, {sets.Sps.Unit()}}, {34, {sets.Pps.Unit()}}, {39, {sei}}}, 1));
    // The record alone is enough for acceptance, before a picture arrives.
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Count, 0u);
    EXPECT_EQ(run.Parser.Length_Size_Minus_One, 1u);
    EXPECT_EQ(run.Parser.Pic_Parameter_Sets.size(), 1u);
    // The parser clears this flag once it has read the record, so the next block is taken as
    // units.
    EXPECT_FALSE(run.Parser.Config_Record_Next);
    run.Feed(hw::Length_Prefixed({Picture_Unit(sets, true)}, 2));
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Parser.Frame_Count, 1u);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "sei message header"), 1u);
}

// A record from Matroska or FLV that begins 01 00 00 00 FF is in the older layout; any other is an "hvcC".
TEST(HevcConfigRecord, OlderLayoutOfMatroskaAndFlv) {
    Hevc_Sets sets;
    for (const bool flv : {false, true}) {
        Hvcc_Run run;
        (flv ? run.Parser.Config_Record_Flv : run.Parser.Config_Record_Matroska) = true;
        run.Feed(hw::Legacy_Record({sets.Vps.Unit()}, {sets.Sps.Unit()}, {sets.Pps.Unit()}, flv));
        EXPECT_TRUE(run.Parser.Is_Accepted()) << flv;
        EXPECT_EQ(run.Parser.Length_Size_Minus_One, 3u) << flv;
        ASSERT_EQ(run.Parser.Seq_Parameter_Sets.size(), 1u) << flv;
        // FLV's sets are only registered: no size is read from them.
        EXPECT_EQ(run.Parser.Seq_Parameter_Sets[0]->pic_width_in_luma_samples, flv ? 0u : 1920u) << flv;
        EXPECT_EQ(run.Parser.Pic_Parameter_Sets.size(), 1u) << flv;
    }
    // The Matroska flag only permits the older layout. Given an "hvcC", the parser clears the flag
    // and reads the sets in full, width included.
    Hvcc_Run run;
    run.Parser.Config_Record_Matroska = true;
    run.Feed(hw::Hvcc({{32, {sets.Vps.Unit()}}, {33, {sets.Sps.Unit()}}, {34, {sets.Pps.Unit()}}}));
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_FALSE(run.Parser.Config_Record_Matroska);
    ASSERT_EQ(run.Parser.Seq_Parameter_Sets.size(), 1u);
    EXPECT_EQ(run.Parser.Seq_Parameter_Sets[0]->pic_width_in_luma_samples, 1920u);
}

// The sets of an "lhvC" record do not replace those of the "hvcC"; its VPS does.
TEST(HevcConfigRecord, LayeredRecordKeepsTheStoredSets) {
    Hevc_Sets sets;
    Hvcc_Run run;
    run.Feed(hw::Hvcc({{32, {sets.Vps.Unit()}}, {33, {sets.Sps.Unit()}}, {34, {sets.Pps.Unit()}}}));
    // The identifiers stay those of the first record; only the values differ, so either record
    // could end up in the same place.
    Hevc_Sets layer = sets;
    layer.Vps.Profile.level_idc = 93;
    layer.Sps.width = 640;
    layer.Pps.output_flag_present = true;
    // Reading the first record lowered this flag, so it is raised again for the second block to be
    // read as a record.
    run.Parser.Config_Record_Next = true;
    run.Parser.Config_Record_Layered = true;
    run.Feed(hw::Hvcc({{32, {layer.Vps.Unit()}}, {33, {layer.Sps.Unit()}}, {34, {layer.Pps.Unit()}}}, 3, true));
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Parser.Video_Parameter_Sets[0]->Profiles[0].general_level_idc, 93u);
    EXPECT_EQ(run.Parser.Seq_Parameter_Sets[0]->pic_width_in_luma_samples, 1920u);
    EXPECT_EQ(run.Parser.Pic_Parameter_Sets[0]->output_flag_present_flag, 0u);
}

TEST(HevcConfigRecord, BadUnitLengthsAndHeaders) {
    Hevc_Sets sets;
    {
        // A length of 1 ends its array; the next arrays are read.
        trelvox_test::Trace_On trace;
        Hvcc_Run run;
        // The length 1 is too short for the two-byte NAL unit header. The array sits between the
        // VPS and the SPS, so the later arrays show whether reading went on.
        hw::Record_Array bad{39, {""}, 1};
        run.Feed(hw::Hvcc({{32, {sets.Vps.Unit()}}, bad, {33, {sets.Sps.Unit()}}, {34, {sets.Pps.Unit()}}}));
        run.Parser.Finalize_Input();
        EXPECT_GE(trelvox_test::Count_Of(run.Trace, "Size is wrong"), 1u);
        EXPECT_EQ(run.Parser.Seq_Parameter_Sets.size(), 1u);
        EXPECT_EQ(run.Parser.Pic_Parameter_Sets.size(), 1u);
    }
    {
        trelvox_test::Trace_On trace;
        Hvcc_Run run;
        // The zero for nuh_temporal_id_plus1 is a value HEVC forbids.
        const std::string vps = hw::Nal(32, sets.Vps.Rbsp(), 0, 0);
        run.Feed(hw::Hvcc({{32, {vps}}, {33, {sets.Sps.Unit()}}}));
        run.Parser.Finalize_Input();
        EXPECT_GE(trelvox_test::Count_Of(run.Trace, "nuh_temporal_id_plus1 is invalid"), 1u);
        // The unit is read all the same.
        EXPECT_EQ(run.Parser.Seq_Parameter_Sets.size(), 1u);
    }
    {
        // A record cut short is not accepted.
        Hvcc_Run run;
        const std::string record = hw::Hvcc({{32, {sets.Vps.Unit()}}});
        // The fixed part of an "hvcC" takes 23 bytes up to and including the array count, so 20
        // bytes end before any array.
        run.Feed(record.substr(0, 20));
        EXPECT_FALSE(run.Parser.Is_Accepted());
        // The flag is lowered after a failed record as well.
        EXPECT_FALSE(run.Parser.Config_Record_Next);
    }
}

} // namespace hevc_parameter_sets_test
