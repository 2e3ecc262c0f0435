// AVC bad input: cut, bit-flipped and shuffled units of an encoded stream, oversized Exp-Golomb values and huge
// counts end without crash, hang or over-read (the sanitizer build checks the reads), each refused set with its
// message; the stores and the temporal slots stay within their bounds.
#include "Avc_Test_Support.h"

#include <algorithm>
#include <random>

namespace avc_bad_input_test {

using namespace avc_test_support;

namespace {

// The first bytes of the encoded stream (its sets, SEI and first pictures).
std::string Stream_Start(std::size_t size) {
    const std::string bytes = trelvox_test::Read_Fixture("avc-1080p.h264");
    return bytes.substr(0, std::min(size, bytes.size()));
}

// What any run must leave: stores and slots within their bounds.
void Expect_Bounded(const orbicle::File_Avc& parser) {
    EXPECT_LE(parser.Sps_Store.size(), orbicle::File_Avc::Sps_Store_Capacity);
    EXPECT_LE(parser.Subset_Sps_Store.size(), orbicle::File_Avc::Sps_Store_Capacity);
    EXPECT_LE(parser.Pps_Store.size(), orbicle::File_Avc::Pps_Store_Capacity);
    EXPECT_LE(parser.Temporal_References.size(), orbicle::File_Avc::Temporal_Slots_Maximum);
}

// The units of an Annex B stream, each with its start code.
std::vector<std::string> Units_Of(const std::string& stream) {
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k + 3 <= stream.size(); ++k)
        if (stream[k] == 0 && stream[k + 1] == 0 && stream[k + 2] == 1) starts.push_back(k);
    std::vector<std::string> units;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
        units.push_back(stream.substr(starts[k], end - starts[k]));
    }
    return units;
}

TEST(AvcBadInput, CutStreamsEnd) {
    const std::string stream = Stream_Start(32768);
    ASSERT_GT(stream.size(), 4096u);
    for (std::size_t size = 1; size < stream.size(); size += 509) {
        Avc_Run run;
        run.Run(Padded(stream.substr(0, size)));
        Expect_Bounded(run.Parser);
    }
    // Each unit cut short, as a container's block would bring it.
    for (const std::string& unit : Units_Of(stream)) {
        for (std::size_t size : {unit.size() / 3, unit.size() / 2, unit.size() - 1}) {
            Avc_Run run;
            run.Parser.Is_Sub_Parser = true;
            run.Parser.Blocks_Are_Whole = true;
            run.Parser.Open_Input(orbicle::No_Value);
            const std::string block = unit.substr(0, size);
            run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
            run.Parser.Finalize_Input();
            Expect_Bounded(run.Parser);
        }
    }
}

TEST(AvcBadInput, CutSetIsRefusedWithItsMessage) {
    Avc_Sets sets;
    sets.Sps.vui = aw::Vui{};
    const std::string sps = sets.Sps.Unit();
    trelvox_test::Trace_On trace;
    Avc_Run run;
    aw::Slice slice;
    // The set cut in its VUI, then the picture parameter set and a picture that need it.
    run.Run(Padded(aw::Annex_B({sps.substr(0, sps.size() - 4), sets.Pps.Unit(), slice.Unit(sets.Sps, sets.Pps)})));
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "Size is wrong"), 1u) << run.Trace;
    EXPECT_EQ(run.Parser.Sps_Store.size(), 0u);
    EXPECT_EQ(run.Parser.Frame_Count, 0u);
}

TEST(AvcBadInput, FlippedBitsEnd) {
    const std::string stream = Stream_Start(16384);
    std::mt19937 random(75);
    for (int trial = 0; trial < 150; ++trial) {
        std::string bytes = stream;
        const int flips = 1 + trial % 16;
        for (int k = 0; k < flips; ++k) {
            const std::size_t at = random() % bytes.size();
            bytes[at] = static_cast<char>(bytes[at] ^ (1u << (random() % 8)));
        }
        Avc_Run run;
        run.Run(Padded(bytes));
        Expect_Bounded(run.Parser);
    }
}

TEST(AvcBadInput, ShuffledUnitsEnd) {
    std::vector<std::string> units = Units_Of(Stream_Start(65536));
    ASSERT_GT(units.size(), 8u);
    std::mt19937 random(1075);
    for (int trial = 0; trial < 20; ++trial) {
        std::shuffle(units.begin(), units.end(), random);
        std::string bytes;
        for (const std::string& unit : units)
            bytes += unit;
        Avc_Run run;
        run.Run(Padded(bytes));
        Expect_Bounded(run.Parser);
    }
}

// A baseline set whose pic_width_in_mbs_minus1 has more leading zeros than a code of 32 bits can have.
TEST(AvcBadInput, OversizedExpGolombValueRefusesTheSet) {
    aw::Bit_Writer bits;
    bits.Put(66, 8); // profile_idc
    bits.Put(0, 8);  // constraint flags
    bits.Put(30, 8); // level_idc
    bits.Ue(0);      // seq_parameter_set_id
    bits.Ue(0);      // log2_max_frame_num_minus4
    bits.Ue(0);      // pic_order_cnt_type
    bits.Ue(4);      // log2_max_pic_order_cnt_lsb_minus4
    bits.Ue(1);      // max_num_ref_frames
    bits.Flag(false);
    bits.Put(0, 40); // 40 leading zeros
    bits.Put(1, 1);
    bits.Put(0, 40);
    bits.Ue(67);
    bits.Flag(true);
    bits.Flag(true);
    bits.Flag(false);
    bits.Flag(false);
    bits.Trailing();
    const std::string sps = aw::Nal(3, 7, aw::Bytes_Of(bits));
    Avc_Sets sets;
    sets.Sps.profile_idc = 66;
    aw::Slice slice;
    trelvox_test::Trace_On trace;
    Avc_Run run;
    run.Run(Padded(aw::Annex_B({sps, sets.Pps.Unit(), slice.Unit(sets.Sps, sets.Pps)})));
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "(Problem)"), 1u) << run.Trace;
    EXPECT_EQ(run.Parser.Sps_Store.size(), 0u);
    EXPECT_EQ(run.Parser.Frame_Count, 0u);
}

// Huge counts: an SEI payload size larger than the unit, a slice group count past its limit, identifiers past
// the stores' capacities.
TEST(AvcBadInput, HugeCountsAreRefused) {
    Avc_Sets sets;
    aw::Slice slice;
    {
        std::string payload_size(200, '\xFF'); // 51000 bytes and more
        const std::string sei = aw::Nal(0, 6, std::string(1, '\x05') + payload_size + "\x10" + "abc" + "\x80");
        trelvox_test::Trace_On trace;
        Avc_Run run;
        run.Run(Padded(aw::Annex_B({sets.Sps.Unit(), sets.Pps.Unit(), sei, slice.Unit(sets.Sps, sets.Pps)})));
        EXPECT_GE(trelvox_test::Count_Of(run.Trace, "Wrong size"), 1u);
        EXPECT_EQ(run.Parser.Frame_Count, 1u);
    }
    {
        aw::Pps pps = sets.Pps;
        pps.num_slice_groups_minus1 = 1000000;
        trelvox_test::Trace_On trace;
        Avc_Run run;
        run.Run(Padded(aw::Annex_B({sets.Sps.Unit(), pps.Unit(), slice.Unit(sets.Sps, sets.Pps)})));
        EXPECT_GE(trelvox_test::Count_Of(run.Trace, "num_slice_groups_minus1 too high"), 1u);
        EXPECT_EQ(run.Parser.Pps_Store.size(), 0u);
    }
    {
        // Every picture parameter set identifier and more: 256 stored at most, the others refused.
        std::vector<std::string> units{sets.Sps.Unit()};
        for (std::uint32_t id = 0; id < 300; ++id) {
            aw::Pps pps = sets.Pps;
            pps.id = id;
            units.push_back(pps.Unit());
        }
        units.push_back(slice.Unit(sets.Sps, sets.Pps));
        trelvox_test::Trace_On trace;
        Avc_Run run;
        run.Run(Padded(aw::Annex_B(units)));
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "pic_parameter_set_id not valid"), 44u);
        EXPECT_EQ(run.Parser.Pps_Store.size(), 256u);
        Expect_Bounded(run.Parser);
    }
}

// The widest frame numbers and order counts the syntax allows: the temporal slots stay within 4 x 131072.
TEST(AvcBadInput, WidestOrderCountsKeepTheSlotsBounded) {
    Avc_Sets sets;
    sets.Sps.log2_max_frame_num_minus4 = 12;
    sets.Sps.log2_max_pic_order_cnt_lsb_minus4 = 12;
    sets.Sps.max_num_ref_frames = 16;
    std::vector<std::string> units{sets.Sps.Unit(), sets.Pps.Unit()};
    for (std::uint32_t k = 0; k < 6; ++k) {
        aw::Slice s;
        s.nal_unit_type = k == 0 ? 5 : 1;
        s.slice_type = k == 0 ? 7 : 5;
        s.frame_num = k;
        s.pic_order_cnt_lsb = (k * 60000) % 65536;
        units.push_back(s.Unit(sets.Sps, sets.Pps));
    }
    Avc_Run run;
    run.Run(Padded(aw::Annex_B(units)));
    EXPECT_EQ(run.Parser.Frame_Count, 6u);
    Expect_Bounded(run.Parser);
}

} // namespace

} // namespace avc_bad_input_test
