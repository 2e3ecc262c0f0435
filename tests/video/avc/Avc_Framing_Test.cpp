// AVC framing and parse flow: start codes and synchronisation, emulation prevention, length-prefixed units and the
// configuration record, the NAL types read once their parameter sets are known, and the decisions to accept, fill
// and finish.
#include "Avc_Test_Support.h"

#include <cstdio>

namespace avc_framing_test {

using namespace avc_test_support;

namespace {

// SPS, PPS, then an IDR picture and three P pictures.
std::string Short_Stream(const Avc_Sets& sets, bool long_start_codes = false) {
    std::vector<std::string> units{sets.Sps.Unit(), sets.Pps.Unit()};
    aw::Slice slice;
    units.push_back(slice.Unit(sets.Sps, sets.Pps));
    for (std::uint32_t k = 1; k < 4; ++k) {
        aw::Slice p;
        p.nal_unit_type = 1;
        p.nal_ref_idc = 2;
        p.slice_type = 5;
        p.frame_num = k;
        p.pic_order_cnt_lsb = 2 * k;
        units.push_back(p.Unit(sets.Sps, sets.Pps));
    }
    return aw::Annex_B(units, long_start_codes);
}

TEST(AvcFraming, RawStreamIsDescribed) {
    Avc_Sets sets;
    Avc_Run run;
    run.Run(Padded(Short_Stream(sets)));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.General("Format"), "AVC");
    EXPECT_EQ(run.Video("Format"), "AVC");
    EXPECT_EQ(run.Video("Format_Profile"), "High@L4");
    EXPECT_EQ(run.Video("Width"), "1920");
    EXPECT_EQ(run.Video("Height"), "1088");
    EXPECT_EQ(run.Parser.Frame_Count, 4u);
}

// Slices before the sets they need are passed over without parsing, unless undecodable frames are asked for.
TEST(AvcFraming, SlicesBeforeTheParameterSetsAreSkipped) {
    Avc_Sets sets;
    aw::Slice early;
    early.nal_unit_type = 1;
    early.slice_type = 5;
    const std::string stream = aw::Annex_B({early.Unit(sets.Sps, sets.Pps)}) + Short_Stream(sets);
    {
        trelvox_test::Trace_On trace;
        Avc_Run run;
        run.Run(Padded(stream));
        EXPECT_EQ(run.Parser.Frame_Count, 4u);
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "slice_layer_without_partitioning (non-IDR)"), 3u);
    }
    {
        Avc_Run run;
        run.Config.Set_File_ParseUndecodableFrames(true);
        run.Run(Padded(stream));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        // The first slice is read, but it cannot be placed without its parameter sets.
        EXPECT_EQ(run.Parser.Frame_Count, 4u);
    }
}

TEST(AvcFraming, FourByteStartCodes) {
    Avc_Sets sets;
    trelvox_test::Trace_On trace;
    Avc_Run run;
    run.Run(Padded(Short_Stream(sets, true)));
    EXPECT_EQ(run.Parser.Frame_Count, 4u);
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "zero_byte"), 5u);
    // The zero before the next start code is the next unit's: the SPS element ends before it.
    const std::string sps = aw::Annex_B({sets.Sps.Unit()}, true);
    const std::string line = trelvox_test::Line_With(run.Trace, "seq_parameter_set");
    EXPECT_NE(line.find("(" + std::to_string(sps.size()) + " bytes)"), std::string::npos) << line;
}

TEST(AvcFraming, TrailingZerosAndEmulationPrevention) {
    // profile_idc, the constraint flags and level_idc all 0: the set begins 00 00 00 and needs emulation prevention.
    Avc_Sets sets;
    sets.Sps.profile_idc = 0;
    sets.Sps.level_idc = 0;
    sets.Sps.pic_width_in_mbs_minus1 = 0;
    sets.Sps.pic_height_in_map_units_minus1 = 0;
    ASSERT_NE(aw::Escape(sets.Sps.Rbsp()), sets.Sps.Rbsp());
    const std::string sps = aw::Annex_B({sets.Sps.Unit() + std::string(6, '\0')});
    aw::Slice slice;
    const std::string stream = sps + aw::Annex_B({sets.Pps.Unit(), slice.Unit(sets.Sps, sets.Pps)});
    trelvox_test::Trace_On trace;
    Avc_Run run;
    run.Run(Padded(stream));
    EXPECT_EQ(run.Video("Width"), "16");
    EXPECT_EQ(run.Video("Height"), "16");
    EXPECT_EQ(run.Parser.Frame_Count, 1u);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Should be NULL byte"), 0u);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Size is wrong"), 0u);
    // The element after the set is where it is in the input (the removed byte counted), its start code taking the
    // last of the zeros behind the set.
    const std::string line = trelvox_test::Line_With(run.Trace, "pic_parameter_set");
    char offset[32];
    std::snprintf(offset, sizeof offset, "%03zX pic_parameter_set", sps.size() - 1);
    EXPECT_EQ(line.rfind(offset, 0), 0u) << line;
}

TEST(AvcFraming, LostSynchronisationIsTraced) {
    Avc_Sets sets;
    trelvox_test::Trace_On trace;
    Avc_Run run;
    run.Parser.Blocks_Are_Whole = true;
    run.Parser.Is_Sub_Parser = true;
    const std::string first = Short_Stream(sets);
    const std::string second = "\x12\x34\x56\x78" + Picture(sets, 5, 4, 8);
    run.Parser.Open_Input(orbicle::No_Value);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(second.data()), second.size());
    run.Parser.Finalize_Input();
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "AVC, Synchronization lost"), 1u);
    EXPECT_EQ(run.Parser.Frame_Count, 5u);
}

// A sub-parser in avcC form: the record, then length-prefixed units.
struct Avcc_Run : Avc_Run {
    Avcc_Run() {
        Parser.Is_Sub_Parser = true;
        Parser.Blocks_Are_Whole = true;
        Parser.Must_Synchronise = false;
        Parser.Config_Record_Next = true;
        Parser.Length_Prefixed_Nal = true;
        Parser.Open_Input(orbicle::No_Value);
    }
    void Feed(const std::string& block) {
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    }
};

TEST(AvcFraming, LengthPrefixedUnitsWithoutARecord) {
    Avc_Sets sets;
    trelvox_test::Trace_On trace;
    Avc_Run run;
    run.Parser.Is_Sub_Parser = true;
    run.Parser.Blocks_Are_Whole = true;
    run.Parser.Must_Synchronise = false;
    run.Parser.Length_Prefixed_Nal = true;
    run.Parser.Open_Input(orbicle::No_Value);
    const std::string block = aw::Length_Prefixed({sets.Sps.Unit(), sets.Pps.Unit()});
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    run.Parser.Finalize_Input();
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "No size of NALU defined"), 1u);
    EXPECT_FALSE(run.Parser.Is_Accepted());
}

TEST(AvcFraming, UnitLargerThanTheBlockIsReportedAndNotParsed) {
    Avc_Sets sets;
    Avcc_Run run;
    run.Feed(aw::Avcc({sets.Sps.Unit()}, {sets.Pps.Unit()}));
    aw::Slice slice;
    std::string frame = aw::Length_Prefixed({slice.Unit(sets.Sps, sets.Pps)});
    frame[3] = static_cast<char>(frame[3] + 100); // the size says 100 bytes more than the block holds
    run.Feed(frame);
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Parser.I_Picture_Count, 0u);
    EXPECT_EQ(trelvox_test::Count_Of(run.All_Fields(), "Bitstream parsing ran out of data"), 1u);
    EXPECT_NE(run.All_Fields().find("AVC"), std::string::npos);
}

TEST(AvcFraming, RecordProfileDifferentFromTheSetIsTheMuxingMode) {
    Avc_Sets sets;
    Avcc_Run run;
    run.Feed(aw::Avcc({sets.Sps.Unit()}, {sets.Pps.Unit()}, true, 3, 77, 30));
    aw::Slice slice;
    run.Feed(aw::Length_Prefixed({slice.Unit(sets.Sps, sets.Pps)}));
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Video("Format_Profile"), "High@L4");
    EXPECT_EQ(run.Video("MuxingMode"), "Container profile=Main@L3");
    EXPECT_EQ(run.Parser.Frame_Count, 1u);

    // Equal values: no text. Without the version byte (the MP4 form), read from the profile byte.
    Avcc_Run mp4;
    mp4.Parser.Length_Prefixed_Nal = false;
    mp4.Parser.Length_Prefixed_After_Record = true;
    mp4.Feed(aw::Avcc({sets.Sps.Unit()}, {sets.Pps.Unit()}, false));
    mp4.Feed(aw::Length_Prefixed({slice.Unit(sets.Sps, sets.Pps)}));
    mp4.Parser.Finalize_Input();
    EXPECT_EQ(mp4.Video("Format_Profile"), "High@L4");
    EXPECT_EQ(mp4.Video("MuxingMode"), "");
    EXPECT_EQ(mp4.Parser.Frame_Count, 1u);
}

TEST(AvcFraming, ParseSpeedDecidesWhenToFill) {
    Avc_Sets sets;
    std::string stream = sets.Units();
    for (std::uint32_t k = 0; k < 30; ++k)
        stream += Picture(sets, 7, 0, 0, true);
    stream = Padded(stream);
    for (const auto& [speed, frames] : {std::pair{0.2F, 2u}, std::pair{0.5F, 8u}, std::pair{1.0F, 30u}}) {
        Avc_Run run(speed);
        run.Run(stream);
        EXPECT_TRUE(run.Parser.Is_Filled()) << speed;
        EXPECT_EQ(run.Parser.Frame_Count, frames) << speed;
    }
    // A sub-parser fills after one picture and reads on: its container decides when to stop.
    Avc_Run sub(0.2F);
    sub.Parser.Is_Sub_Parser = true;
    sub.Open(stream);
    const std::string first = sets.Units() + Picture(sets, 7, 0, 0, true) + Picture(sets, 7, 0, 0, true);
    sub.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
    EXPECT_TRUE(sub.Parser.Is_Filled());
    EXPECT_FALSE(sub.Parser.Is_Finished());
    EXPECT_EQ(sub.Parser.Frame_Count, 1u);
}

} // namespace

} // namespace avc_framing_test
