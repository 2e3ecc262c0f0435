// HEVC framing and parse flow: start codes and synchronisation, length-prefixed units, the NAL types read once their
// parameter sets are known, the error accounting that accepts or rejects the stream, and encoded streams read
// through the library.
#include "Hevc_Test_Support.h"

#include "core/Orbicle_Internal.h"
#include "support/Scratch_Folder.h"

namespace hevc_framing_test {

using namespace hevc_test_support;

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Bytes(const std::vector<std::string>& units, bool long_start_codes = false) {
    return hw::Annex_B(units, long_start_codes);
}

} // namespace

TEST(HevcFraming, RawStreamIsAcceptedAndCounted) {
    for (const bool long_start_codes : {false, true}) {
        Hevc_Sets sets;
        Hevc_Run run;
        run.Run(Padded(Bytes(Short_Units(sets), long_start_codes)));
        ASSERT_TRUE(run.Parser.Is_Accepted()) << long_start_codes;
        EXPECT_EQ(run.General("Format"), "HEVC");
        EXPECT_EQ(run.Parser.Frame_Count, 4u);
        EXPECT_EQ(run.Parser.Idr_Count, 1u);
        ASSERT_EQ(run.Parser.Seq_Parameter_Sets.size(), 1u);
        EXPECT_EQ(run.Parser.Seq_Parameter_Sets[0]->pic_width_in_luma_samples, 1920u);
    }
}

// Slices are passed over until a VPS, an SPS and a PPS are stored; the first picture counted follows the PPS.
TEST(HevcFraming, SlicesBeforeTheParameterSetsAreSkipped) {
    Hevc_Sets sets;
    trelvox_test::Trace_On trace;
    Hevc_Run run;
    std::vector<std::string> units{Picture_Unit(sets, true), Picture_Unit(sets, false, 1),
                                   sets.Vps.Unit(),          Picture_Unit(sets, false, 2),
                                   sets.Sps.Unit(),          Picture_Unit(sets, false, 3)};
    for (const std::string& unit : Short_Units(sets, 2))
        units.push_back(unit);
    run.Run(Padded(Bytes(units)));
    EXPECT_EQ(run.Parser.Frame_Count, 2u);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "slice_segment_layer"), 2u);
}

TEST(HevcFraming, SequenceParameterSetWithoutItsVpsIsNotStored) {
    Hevc_Sets sets;
    sets.Sps.vps_id = 3;
    trelvox_test::Trace_On trace;
    Hevc_Run run;
    run.Parser.Is_Sub_Parser = true;
    run.Parser.Must_Synchronise = false;
    run.Parser.Length_Prefixed_Nal = true;
    run.Parser.Length_Size_Minus_One = 3;
    run.Run(hw::Length_Prefixed(sets.Units()));
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "Data (video_parameter_set is missing)"), 1u);
    EXPECT_TRUE(run.Parser.Seq_Parameter_Sets.empty());
    EXPECT_TRUE(run.Parser.Pic_Parameter_Sets.empty());
}

// A badly muxed length-prefixed unit holding a start code: the part before it is one element, the rest up to the
// announced end another, and the next size field is read right after.
TEST(HevcFraming, StartCodeInsideLengthPrefixedUnit) {
    Hevc_Sets sets;
    Hvcc_Run run;
    run.Feed(hw::Hvcc({{32, {sets.Vps.Unit()}}, {33, {sets.Sps.Unit()}}, {34, {sets.Pps.Unit()}}}));
    const std::string idr = Picture_Unit(sets, true);
    const std::string inner = idr + std::string("\0\0\x01", 3) + Picture_Unit(sets, false, 1);
    run.Feed(hw::Length_Prefixed({inner, Picture_Unit(sets, false, 2)}));
    run.Parser.Finalize_Input();
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Count, 3u);
}

TEST(HevcFraming, LengthPrefixedUnitsBeforeAnyRecord) {
    Hevc_Sets sets;
    trelvox_test::Trace_On trace;
    Hevc_Run run;
    run.Parser.Is_Sub_Parser = true;
    run.Parser.Blocks_Are_Whole = true;
    run.Parser.Must_Synchronise = false;
    run.Parser.Length_Prefixed_Nal = true;
    run.Parser.Open_Input(orbicle::No_Value);
    const std::string block = hw::Length_Prefixed(Short_Units(sets));
    for (int k = 0; k < 3; ++k)
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    run.Parser.Finalize_Input();
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "No size of NALU defined"), 1u);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Count, 0u);
}

// At the first picture: at least as many errors as checks reject the stream; no check at all accepts it.
TEST(HevcFraming, FirstPictureDecidesByTheErrorCounts) {
    Hevc_Sets sets;
    {
        // SPS naming a VPS that was never sent count an error each, against the clean VPS, SPS and PPS.
        hw::Sps orphan = sets.Sps;
        orphan.vps_id = 5;
        Hevc_Run run;
        run.Run(Padded(Bytes({sets.Vps.Unit(), orphan.Unit(), orphan.Unit(), orphan.Unit(), sets.Sps.Unit(),
                              sets.Pps.Unit(), Picture_Unit(sets, true)})));
        EXPECT_EQ(run.Parser.Error_Count, 3u);
        EXPECT_EQ(run.Parser.Checked_Count, 6u);
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
    {
        Hevc_Run run;
        std::vector<std::string> units = Short_Units(sets, 1);
        run.Run(Padded(Bytes(units)));
        EXPECT_EQ(run.Parser.Error_Count, 0u);
        EXPECT_TRUE(run.Parser.Is_Accepted());
    }
    {
        // Parameter sets of FLV are only registered, which checks nothing: the first picture comes before any
        // check and is accepted.
        Hevc_Run run;
        run.Parser.Is_Sub_Parser = true;
        run.Parser.Blocks_Are_Whole = true;
        run.Parser.Must_Synchronise = false;
        run.Parser.Config_Record_Flv = true;
        run.Parser.Length_Prefixed_Nal = true;
        run.Parser.Length_Size_Minus_One = 3;
        run.Run(hw::Length_Prefixed(Short_Units(sets, 1)));
        EXPECT_EQ(run.Parser.Checked_Count, 0u);
        EXPECT_EQ(run.Parser.Frame_Count, 1u);
        EXPECT_TRUE(run.Parser.Is_Accepted());
    }
}

TEST(HevcFraming, UnspecifiedAndDolbyVisionTypes) {
    Hevc_Sets sets;
    trelvox_test::Trace_On trace;
    Hevc_Run run;
    // After the first picture: before it, two untrusted units in a small buffer end the trial.
    std::vector<std::string> units = Short_Units(sets, 1);
    for (const std::uint8_t type : {48, 55, 61, 62})
        units.push_back(hw::Nal(type, "\x10\x20\x30"));
    units.push_back(hw::Nal(63, hw::Nal(39, "\x01\x02\x00\x00\x80")));
    units.push_back(Picture_Unit(sets, false, 1));
    run.Run(Padded(Bytes(units)));
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Unspecified"), 4u);
    EXPECT_EQ(run.Parser.Frame_Count, 2u);
    EXPECT_EQ(run.Parser.DolbyVision_Metadata.el_nal_count, 1);
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "Dolby Vision Enhancement Layer (EL)"), 1u);
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "pic_timing"), 1u);
}

TEST(HevcFraming, EncodedStreamsThroughTheLibrary) {
    trelvox_test::Scratch_Folder folder;
    struct Row {
        const char* name;
        std::uint8_t profile_idc, level_idc, tier, chroma, luma_minus8;
        std::uint32_t width, height;
    };
    for (const Row& row :
         {Row{"hevc-1080p.hevc", 1, 120, 0, 1, 0, 1920, 1088}, Row{"hevc-hdr10.hevc", 2, 153, 1, 1, 2, 1280, 720},
          Row{"hevc-422i.hevc", 4, 60, 0, 2, 2, 320, 240}, Row{"hevc-tff.hevc", 1, 0, 0, 1, 0, 720, 288}}) {
        const std::string bytes = trelvox_test::Read_Fixture(row.name);
        // Without extension: the parser is found by the trials alone.
        const std::string path = folder.Write("clip", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        orbicle::Orbicle_Internal analysis;
        ASSERT_NE(analysis.Open_File(Wide(path)), 0u) << row.name;
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(), "HEVC") << row.name;

        Hevc_Run run(0.5F);
        run.Run(bytes);
        ASSERT_TRUE(run.Parser.Is_Accepted()) << row.name;
        ASSERT_FALSE(run.Parser.Seq_Parameter_Sets.empty());
        const orbicle::Hevc_Seq_Parameter_Set& sps = *run.Parser.Seq_Parameter_Sets[0];
        EXPECT_EQ(sps.Profile_Tier_Level.general_profile_idc, row.profile_idc) << row.name;
        if (row.level_idc != 0) {
            EXPECT_EQ(sps.Profile_Tier_Level.general_level_idc, row.level_idc) << row.name;
        }
        EXPECT_EQ(sps.Profile_Tier_Level.general_tier_flag, row.tier) << row.name;
        EXPECT_EQ(sps.chroma_format_idc, row.chroma) << row.name;
        EXPECT_EQ(sps.bit_depth_luma_minus8, row.luma_minus8) << row.name;
        EXPECT_EQ(sps.pic_width_in_luma_samples, row.width) << row.name;
        EXPECT_EQ(sps.pic_height_in_luma_samples, row.height) << row.name;
        ASSERT_TRUE(sps.Vui) << row.name;
        EXPECT_EQ(run.Parser.Error_Count, 0u) << row.name;
    }
}

TEST(HevcFraming, FixturesInDetail) {
    {
        // At a parse speed below 1 the stream is filled after 16 pictures and the reading stops.
        Hevc_Run run(0.5F);
        run.Run(trelvox_test::Read_Fixture("hevc-1080p.hevc"));
        EXPECT_TRUE(run.Parser.Is_Filled());
        EXPECT_EQ(run.Parser.Frame_Count, 16u);
        const orbicle::Hevc_Seq_Parameter_Set& sps = *run.Parser.Seq_Parameter_Sets[0];
        EXPECT_EQ(sps.conf_win_bottom_offset, 4u);
        EXPECT_EQ(sps.Vui->num_units_in_tick, 1u);
        EXPECT_EQ(sps.Vui->time_scale, 25u);
    }
    {
        Hevc_Run run(0.5F);
        run.Run(trelvox_test::Read_Fixture("hevc-hdr10.hevc"));
        const orbicle::Hevc_Vui_Parameters& vui = *run.Parser.Seq_Parameter_Sets[0]->Vui;
        EXPECT_EQ(vui.colour_primaries, 9u);
        EXPECT_EQ(vui.transfer_characteristics, 16u);
        EXPECT_EQ(vui.matrix_coefficients, 9u);
    }
    {
        Hevc_Run run(0.5F);
        run.Run(trelvox_test::Read_Fixture("hevc-422i.hevc"));
        const orbicle::Hevc_Profile_Tier_Level& ptl = run.Parser.Seq_Parameter_Sets[0]->Profile_Tier_Level;
        EXPECT_EQ(ptl.general_max_422chroma_constraint_flag, 1u);
        EXPECT_EQ(ptl.general_max_420chroma_constraint_flag, 0u);
        EXPECT_EQ(ptl.general_max_10bit_constraint_flag, 1u);
        EXPECT_EQ(ptl.general_max_8bit_constraint_flag, 0u);
        EXPECT_EQ(ptl.general_intra_constraint_flag, 1u);
    }
    {
        Hevc_Run run(0.5F);
        run.Run(trelvox_test::Read_Fixture("hevc-tff.hevc"));
        const orbicle::Hevc_Vui_Parameters& vui = *run.Parser.Seq_Parameter_Sets[0]->Vui;
        EXPECT_TRUE(vui.Has(orbicle::Hevc_Vui_Parameters::Field_Seq));
        EXPECT_EQ(vui.time_scale, 50u);
    }
}

} // namespace hevc_framing_test
