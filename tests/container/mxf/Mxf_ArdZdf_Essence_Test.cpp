// The ARD_ZDF profile checks of the essence: the video bitstream (the video parser's fields and the AVC
// statistics), the picture descriptor, its colour labels and AVC sub-descriptor, the sound descriptors and AES3
// channel status, ANC data, and the checks after the track walk.
#include "Mxf_ArdZdf_Test_Support.h"
#include "Mxf_Test_Support.h"
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/video/avc/Avc_Picture_Statistics.h"

#include <algorithm>
#include <functional>

namespace mxf_ardzdf_essence_test {

namespace {

using namespace mxf_ardzdf_support;
using orbicle::Avc_Picture_Statistics;
using orbicle::Mxf_ArdZdf_Run;
using orbicle::Mxf_TrackKindEntry;

// Indices of the profiles as the run's constructor takes them. The a profiles of the HDF kinds are
// two apart; the sound key test passes index 1 directly for a b profile.
constexpr std::size_t HDF_01a = 0, HDF_02a = 2, HDF_03a = 4, SDF_01 = 6, SDF_02 = 7, XDF_01 = 8, XDF_02 = 9;

using Texts = std::vector<std::string>;

// Keeps the order of the findings and drops their track IDs, so comparing the result with a list
// also checks the order.
Texts Texts_Of(const Mxf_ArdZdf_Run& run) {
    Texts out;
    for (const auto& [text, id] : run.List.Items)
        out.push_back(text);
    return out;
}

// Compares whole texts, so a finding with another actual or expected value does not count.
bool Has(const Texts& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---- Video bitstream ----

// The bitstream group over a picture essence whose parser has these video fields.
Texts Bitstream_Texts(std::size_t profile, const Video_Fields& fields, std::string* transfer_name = nullptr) {
    Mxf_ArdZdf_Run run(profile, false);
    std::map<std::uint32_t, orbicle::Mxf_Essence> essences;
    // The essence is stored under the element key that the profile itself expects, which lets the
    // check find it whatever the profile.
    orbicle::Mxf_Essence& essence = essences[run.Picture_Element_Key];
    essence.TrackID = 2;
    essence.Parsers.push_back(std::make_unique<Video_Stand_In>(fields));
    orbicle::Check_Mxf_ArdZdf_Video_Bitstream(run, essences);
    // Hands out the transfer name that the check leaves in the run. The picture descriptor check
    // compares its own label with that name later.
    if (transfer_name) *transfer_name = run.Bitstream_Transfer_Name;
    // Findings on the bitstream carry the TrackID of the essence, 2 here.
    for (const auto& [text, id] : run.List.Items)
        EXPECT_EQ(id, "2") << text;
    // The check must clear the current ID when it is done, or later findings that belong to no
    // track would be listed under this one.
    EXPECT_TRUE(run.List.Current_Id.empty());
    return Texts_Of(run);
}

// Takes the fields by value, so the caller's list stays as it is and calls can be nested. The
// first field of that name is replaced; a name not found is added at the end.
Video_Fields With(Video_Fields fields, const char* name, const std::string& value) {
    for (auto& field : fields)
        if (std::string(field.first) == name) {
            field.second = value;
            return fields;
        }
    fields.emplace_back(name, value);
    return fields;
}

TEST(MxfArdZdfEssence, VideoBitstreamFields) {
    // Fields that meet SDF_01 as they stand. The height is 608, not 576, and the last case below
    // changes just that.
    const Video_Fields d10 = {{"Format", "MPEG Video"},
                              {"Format_Version", "Version 2"},
                              {"Format_Profile", "4:2:2@Main"},
                              {"Width", "720"},
                              {"Height", "608"},
                              {"FrameRate", "25.000"},
                              {"ScanType", "Interlaced"},
                              {"ScanOrder", "TFF"},
                              {"ChromaSubsampling", "4:2:2"},
                              {"BitDepth", "8"},
                              {"Format_Settings_GOP", "N=1"}};
    // Expected holds all findings in the order in which they are reported, and an empty list means
    // that the fields meet the profile. The HDF-02 fields checked as HDF_01a show how an absent
    // field is reported, as "actual none". HDF_02a takes both MBAFF, which the base fields have,
    // and Interlaced as ScanType.
    const struct {
        std::size_t Profile;
        Video_Fields Fields;
        Texts Expected;
    } cases[] = {
        {HDF_02a, Hdf02_Video(), {}},
        {HDF_02a, With(Hdf02_Video(), "ScanType", "Interlaced"), {}},
        {HDF_02a,
         With(Hdf02_Video(), "ScanOrder", "BFF"),
         {"Video bitstream field ScanOrder is wrong (actual BFF, expected TFF or none)"}},
        {HDF_01a,
         Hdf02_Video(),
         {"Video bitstream field Format is wrong (actual AVC, expected MPEG Video)",
          "Video bitstream field Format_Version is wrong (actual none, expected Version 2)",
          "Video bitstream field Format_Profile is wrong (actual High 4:2:2 Intra@L4.1, expected 4:2:2@High)",
          "Video bitstream field ScanType is wrong (actual MBAFF, expected Interlaced)",
          "Video bitstream field ScanOrder is wrong (actual none, expected TFF)",
          "Video bitstream field BitDepth is wrong (actual 10, expected 8)"}},
        {SDF_01, d10, {}},
        {SDF_01, With(d10, "Height", "576"), {"Video bitstream field Height is wrong (actual 576, expected 608)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bitstream_Texts(c.Profile, c.Fields), c.Expected) << c.Profile;

    // No picture essence, or one without a video stream.
    Mxf_ArdZdf_Run run(HDF_02a, false);
    // With an empty essence map the check reports the missing stream and goes no further, so no
    // field is reported as missing.
    orbicle::Check_Mxf_ArdZdf_Video_Bitstream(run, {});
    EXPECT_EQ(Texts_Of(run), Texts{"Video stream is missing"});
}

TEST(MxfArdZdfEssence, VideoBitstreamColourOfXdf02) {
    // Meets XDF_02 with a coherent HLG and BT.2020 description. The second call below changes two
    // fields to get a mixed one.
    const Video_Fields uhd = {{"Format", "AVC"},
                              {"Format_Profile", "High 4:2:2 Intra@L5.2"},
                              {"Width", "3840"},
                              {"Height", "2160"},
                              {"PixelAspectRatio", "1.000"},
                              {"FrameRate", "50.000"},
                              {"ScanType", "Progressive"},
                              {"ChromaSubsampling", "4:2:2"},
                              {"BitDepth", "10"},
                              {"colour_range", "Limited"},
                              {"Format_Settings_CABAC", "No"},
                              {"Format_Settings_SliceCount", "8"},
                              {"colour_primaries", "BT.2020"},
                              {"transfer_characteristics", "HLG"},
                              {"matrix_coefficients", "BT.2020 non-constant"}};
    std::string transfer;
    EXPECT_TRUE(Bitstream_Texts(XDF_02, uhd, &transfer).empty());
    EXPECT_EQ(transfer, "HLG");
    // Transfer and primaries would fit HDR, but the BT.709 matrix does not, so the three values
    // are reported together in one finding and not field by field.
    EXPECT_EQ(Bitstream_Texts(XDF_02,
                              With(With(uhd, "transfer_characteristics", "PQ"), "matrix_coefficients", "BT.709"),
                              &transfer),
              Texts{"Video bitstream colour description is not HDR (HLG or PQ) with BT.2020 or SDR with BT.709 (actual "
                    "BT.2020, PQ, BT.709)"});
    // The variable held "HLG" from the first call, so the empty text shows that no transfer name
    // is kept from a description that does not fit together.
    EXPECT_EQ(transfer, "");
}

// AVC statistics that meet the kind.
Avc_Picture_Statistics Statistics_Meeting(std::size_t profile) {
    // The tests change single fields of this base, so a finding can be traced to the change.
    Avc_Picture_Statistics s;
    s.Pictures = s.I_Pictures = s.Idr_Pictures = 3;
    s.First_Picture_Type = 'I';
    s.Max_Gop_Size = 1;
    // The offset of the first slice depends on the kind: 5632 for HDF_03a, 9728 otherwise. Equal
    // minimum and maximum mean that it is the same in all pictures.
    s.First_Slice_Offset_Minimum = s.First_Slice_Offset_Maximum = profile == HDF_03a ? 5632 : 9728;
    s.Slice_Count_Minimum = s.Slice_Count_Maximum = profile == XDF_02 ? 8 : 4;
    // These fields are bit sets of the values seen in the stream: bit n is set when the value n
    // occurred. So 1 means that just the value 0 was seen, 2 just the value 1, 3 both 0 and 1, and
    // 0 that there was no value at all.
    s.Log2_Max_Frame_Num_Minus4 = s.Seq_Scaling_Matrix_Present_Flag = s.Chroma_Loc_Info_Present_Flag = 1;
    // XDF_01 expects the value 1, which is bit 1 and so the number 2. The other kinds get the
    // value 0, which is bit 0 and so the number 1.
    s.Log2_Max_Pic_Order_Cnt_Lsb_Minus4 = profile == XDF_01 ? 2 : 1;
    s.Transform_8x8_Mode_Flag = 2;
    return s;
}

TEST(MxfArdZdfEssence, AvcStatistics) {
    // Each case changes statistics that meet its profile. Resetting them to their defaults gives
    // the start finding alone, because without a picture there is nothing else to judge. The slice
    // offset has a tolerance of one byte: for HDF_03a a maximum of 5633 is accepted and 5634 is
    // not.
    const struct {
        std::size_t Profile;
        std::function<void(Avc_Picture_Statistics&)> Change;
        // The size of the picture elements in bytes. HDF_02a expects 568832 and HDF_03a 284672;
        // No_Value is reported as a size that is not constant. The SDF and XDF cases pass 0 and
        // get no finding about it.
        std::uint64_t Element_Size;
        Texts Expected;
    } cases[] = {
        {HDF_02a, [](Avc_Picture_Statistics&) {}, 568832, {}},
        {HDF_02a,
         [](Avc_Picture_Statistics& s) { s = Avc_Picture_Statistics(); },
         568832,
         {"Video stream does not start with an I picture (actual no picture)"}},
        {SDF_02,
         [](Avc_Picture_Statistics& s) { s.First_Picture_Type = 'P'; },
         0,
         {"Video stream does not start with an I picture (actual P)"}},
        {HDF_03a, [](Avc_Picture_Statistics& s) { s.First_Slice_Offset_Maximum = 5633; }, 284672, {}},
        {HDF_03a,
         [](Avc_Picture_Statistics& s) { s.First_Slice_Offset_Maximum = 5634; },
         284672,
         {"Video slices do not start 5632 bytes after the access unit delimiter (actual 5632 to 5634)"}},
        {HDF_02a,
         [](Avc_Picture_Statistics& s) {
             s.Max_Gop_Size = 2;
             s.I_Pictures_Without_Pps = 1;
             s.Pictures_Without_Aud = 1;
             s.Sps_Changes = 1;
             // Bits 0 and 1 are set, so both values occurred. The finding lists them as "0 and 1"
             // although 0 alone would be right.
             s.Chroma_Loc_Info_Present_Flag = 3;
         },
         orbicle::No_Value,
         {"Video picture is not I", "Video SPS or PPS is missing in a picture",
          "Video frame size is not constant (expected 568832)", "Video access unit delimiter is missing in a picture",
          "Video SPS or PPS is not the same in all pictures",
          "Video bitstream field chroma_loc_info_present_flag is wrong (actual 0 and 1, expected 0)"}},
        {HDF_03a,
         [](Avc_Picture_Statistics&) {},
         568832,
         {"Video frame size is wrong (actual 568832, expected 284672)"}},
        {XDF_02,
         [](Avc_Picture_Statistics& s) {
             // The maximum stays 8, so the finding gives the range "4 to 8": one deviating picture
             // is enough.
             s.Slice_Count_Minimum = 4;
             s.Idr_Pictures = 2;
         },
         0,
         {"Video slice count is wrong (actual 4 to 8, expected 8)", "Video picture is not IDR"}},
        {XDF_01, [](Avc_Picture_Statistics& s) { s.Max_Gop_Size = 24; }, 0, {}},
        {XDF_01,
         [](Avc_Picture_Statistics& s) {
             s.Log2_Max_Pic_Order_Cnt_Lsb_Minus4 = 5; // 0 and 2
             // The two counters are set together and give separate findings, one for the parameter
             // sets and one for the buffering period.
             s.I_Pictures_Without_Sps = s.I_Pictures_Without_Buffering_Period = 1;
             s.I_Pictures_Without_Recovery_Point = s.Pictures_Without_Pic_Timing = s.Klv_Sei_Count = 1;
             // One above the limit; the case before this one shows that 24 is still accepted.
             s.Max_Gop_Size = 25;
             s.Max_Consecutive_B_Pictures = 3;
             // No bit is set, so the finding says "actual none".
             s.Transform_8x8_Mode_Flag = 0;
         },
         0,
         {"Video SPS or PPS is missing in an I picture", "Video buffering_period SEI is missing in an I picture",
          "Video recovery_point SEI is missing in an I picture", "Video pic_timing SEI is missing in a picture",
          "Video user_data_unregistered SEI contains KLV data",
          "Video GOP size is wrong (actual 25, expected 24 or less)",
          "Video consecutive B picture count is wrong (actual 3, expected 2 or less)",
          "Video bitstream field log2_max_pic_order_cnt_lsb_minus4 is wrong (actual 0 and 2, expected 1)",
          "Video bitstream field transform_8x8_mode_flag is wrong (actual none, expected 1)"}},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that no change leaks into the next one.
        Avc_Picture_Statistics statistics = Statistics_Meeting(c.Profile);
        c.Change(statistics);
        Mxf_ArdZdf_Run run(c.Profile, false);
        orbicle::Check_Mxf_ArdZdf_Avc_Statistics(run, statistics, c.Element_Size);
        EXPECT_EQ(Texts_Of(run), c.Expected) << c.Profile;
    }
}

// ---- Picture descriptor ----

// The picture track's findings: an entry of that track number, the descriptor's items, an AVC sub-descriptor.
Texts Picture_Texts(std::size_t profile, const Mxf_Set_Items& items, const Mxf_Set_Items* avc = nullptr,
                    std::uint32_t track_number = 0, const std::string& bitstream_transfer = "") {
    Mxf_ArdZdf_Run run(profile, false);
    // Must be set before the check, which compares the transfer label of the descriptor with it.
    // An empty name leaves that comparison out.
    run.Bitstream_Transfer_Name = bitstream_transfer;
    Mxf_TrackKindEntry entry;
    entry.Kind = 'V';
    // A track number of 0 stands for the element key that the profile expects, so the key gives no
    // finding unless a test passes another one.
    entry.TrackNumber = track_number ? track_number : run.Picture_Element_Key;
    EXPECT_FALSE(orbicle::Check_Mxf_ArdZdf_Picture_Track(run, entry, items, avc));
    // The check records the container duration (item 0x3002) for the checks after the walk, and
    // records nothing if the item is absent. This is verified here for each profile that the tests
    // use.
    EXPECT_EQ(run.Video_Container_Duration ? *run.Video_Container_Duration : std::string("none"),
              items.count(0x3002) ? items.at(0x3002) : std::string("none"));
    return Texts_Of(run);
}

TEST(MxfArdZdfEssence, PictureDescriptorItems) {
    const Mxf_Set_Items avc = Hdf02_Avc_Sub_Descriptor();
    // The unchanged items meet HDF_02a, so with that profile a finding below comes from the edit.
    EXPECT_TRUE(Picture_Texts(HDF_02a, Hdf02_Picture(), &avc).empty());

    using Change = std::function<void(Mxf_Set_Items&)>;
    // Some rows leave the items unchanged and use another profile: the HDF-02 items then lack what
    // that profile asks for or differ from it. For example, HDF_03a expects the line map {26, 0}
    // where the items have {21, 584}.
    const struct {
        std::size_t Profile;
        Change Edit;
        std::string Expected; // among the findings; empty: no finding at all
    } cases[] = {
        // A coding label whose version byte differs is the same label.
        {HDF_02a, [](Mxf_Set_Items& i) { i[0x3201] = Label(0x01, 0x0401020201323102); }, ""},
        {HDF_02a, [](Mxf_Set_Items& i) { i[0x320C] = U(1, 4); }, "Frame Layout is wrong (actual 1, expected 1)"},
        {HDF_02a, [](Mxf_Set_Items& i) { i.erase(0x3218); },
         "Active Format Descriptor is missing (expected 0x04 or 0x24 or 0x44 or 0x4C)"},
        {HDF_02a, [](Mxf_Set_Items& i) { i[0x3218] = U(0x50, 1); },
         "Active Format Descriptor is wrong (actual 0x50, expected 0x04 or 0x24 or 0x44 or 0x4C)"},
        {HDF_01a, [](Mxf_Set_Items& i) { i[0x320E] = Make_Mxf_Rational(4, 3); },
         "Aspect Ratio is wrong (actual 4/3, expected 16/9)"},
        {HDF_01a, [](Mxf_Set_Items& i) { i[0x3209] = U(1440, 4); },
         "Display Width is wrong (actual 1440, expected 1920)"},
        {HDF_01a, [](Mxf_Set_Items&) {}, "MPEG Profile And Level is missing (expected 0x82)"},
        {HDF_03a, [](Mxf_Set_Items& i) { i.erase(0x320B); }, "Display Y Offset is missing (expected 0)"},
        {HDF_03a, [](Mxf_Set_Items&) {}, "Video Line Map is wrong (actual {21, 584}, expected {26, 0})"},
        {SDF_02, [](Mxf_Set_Items& i) { i.erase(0x3002); }, "Video Container Duration is missing"},
        {SDF_01, [](Mxf_Set_Items&) {}, "Display Y Offset is wrong (actual 0, expected 16)"},
        {XDF_01, [](Mxf_Set_Items&) {}, "Color Primaries is missing (expected 060E2B34.04010106.04010101.03030000)"},
    };
    for (const auto& c : cases) {
        Mxf_Set_Items items = Hdf02_Picture();
        c.Edit(items);
        // Under another profile the HDF-02 items can give several findings, so a row asks just
        // whether the expected one is among them.
        const Texts texts = Picture_Texts(c.Profile, items, &avc);
        if (c.Expected.empty())
            EXPECT_TRUE(texts.empty()) << c.Profile << " " << (texts.empty() ? "" : texts[0]);
        else
            EXPECT_TRUE(Has(texts, c.Expected)) << c.Profile << " " << c.Expected;
    }

    // Items optional in the XDF kinds, and no container duration asked for there; required in HDF-03.
    Mxf_Set_Items items = Hdf02_Picture();
    // The five items are removed together. The XDF kinds must then report none of them by name,
    // while other findings on these HDF-02 items are allowed.
    for (const std::uint64_t key : {0x3206, 0x320B, 0x3213, 0x3308, 0x3002})
        items.erase(key);
    for (const std::size_t profile : {XDF_01, XDF_02})
        for (const std::string& text : Picture_Texts(profile, items, &avc))
            for (const char* name : {"Sampled X Offset", "Display Y Offset", "Image Start Offset",
                                     "Vertical Subsampling", "Video Container Duration"})
                EXPECT_EQ(text.find(name), std::string::npos) << profile << " " << text;
    EXPECT_TRUE(Has(Picture_Texts(HDF_03a, items, &avc), "Display Y Offset is missing (expected 0)"));

    // A wrong element key does not stop the descriptor checks.
    const Texts wrong_key = Picture_Texts(XDF_01, Hdf02_Picture(), &avc, 0x15010501);
    // More than one finding proves that the check went on after the wrong key, and the key finding
    // must come first.
    ASSERT_GT(wrong_key.size(), 1u);
    EXPECT_EQ(wrong_key[0], "Picture Element Key is wrong (actual 15010501, expected 15010500)");
}

TEST(MxfArdZdfEssence, ColourCoherenceOfXdf02) {
    // This run checks nothing; it supplies the colour labels that the profile run holds.
    Mxf_ArdZdf_Run labels(XDF_02, false);
    // Replaces the three colour items of the HDF-02 descriptor, in the order transfer
    // characteristic, primaries and coding equations.
    const auto picture = [&](const std::string& transfer, const std::string& primaries, const std::string& equations) {
        Mxf_Set_Items items = Hdf02_Picture();
        items[0x3210] = transfer;
        items[0x3219] = primaries;
        items[0x321A] = equations;
        return items;
    };
    const Mxf_Set_Items avc = Hdf02_Avc_Sub_Descriptor();
    // The common start of the expected findings. The actual values follow in the same order as in
    // the text.
    const std::string coherence = "Transfer Characteristic, Color Primaries and Coding Equations are not HDR (HLG or "
                                  "PQ) with BT.2020 or SDR with BT.709 (actual ";
    // The HDF-02 items also differ from XDF_02 in matters other than colour, so just the findings
    // of the two colour checks are kept: the coherence of the three labels and the match with the
    // bitstream.
    const auto colour_texts = [&](const Mxf_Set_Items& items, const std::string& bitstream) {
        Texts out;
        for (const std::string& text : Picture_Texts(XDF_02, items, &avc, 0, bitstream))
            if (text.find("are not HDR") != std::string::npos || text.find("bitstream one") != std::string::npos)
                out.push_back(text);
        return out;
    };
    EXPECT_TRUE(
        colour_texts(picture(labels.Transfer_Hlg, labels.Primaries_Bt2020, labels.Equations_Bt2020), "HLG").empty());
    // The empty bitstream name leaves the second check out, so the wrong coding equations are the
    // one cause of this finding.
    EXPECT_EQ(colour_texts(picture(labels.Transfer_Hlg, labels.Primaries_Bt2020, labels.Equations_Bt709), ""),
              Texts{coherence + "HLG, BT.2020, BT.709)"});
    // A label without a known name is printed in full, while the known ones around it appear by
    // name.
    EXPECT_EQ(colour_texts(picture(labels.Transfer_Bt709, Label(0x01, 0x0401010103010000), labels.Equations_Bt709), ""),
              Texts{coherence + "BT.709, 060E2B34.04010101.04010101.03010000, BT.709)"});
    // The three labels fit together here, so just the comparison with the bitstream fails.
    EXPECT_EQ(colour_texts(picture(labels.Transfer_Hlg, labels.Primaries_Bt2020, labels.Equations_Bt2020), "PQ"),
              Texts{"Transfer Characteristic is not the video bitstream one (actual HLG, expected PQ)"});
    // An unknown transfer characteristic skips both.
    EXPECT_TRUE(
        colour_texts(picture(labels.Transfer_Bt470, labels.Primaries_Bt709, labels.Equations_Bt2020), "PQ").empty());
}

TEST(MxfArdZdfEssence, AvcSubDescriptor) {
    // Sets the byte of the label that tells the AVC items apart: 0x0E gives 0x04010606010E0000.
    // These items are keyed by the 64-bit value, not by a 2-byte local tag as in the picture
    // descriptor.
    const auto avc_item = [](std::uint64_t number) { return 0x0401060601000000 | number << 16; };
    Mxf_Set_Items xdf01_picture = Hdf02_Picture();
    Mxf_Set_Items xdf01 = {
        {avc_item(0x04), U(1, 1)},        {avc_item(0x08), U(24, 2)},   {avc_item(0x09), U(2, 2)},
        {avc_item(0x0B), U(49999872, 4)}, {avc_item(0x0A), U(122, 1)},  {avc_item(0x0C), U(0, 1)},
        {avc_item(0x0D), U(42, 1)},       {avc_item(0x0E), U(2, 1)},    {avc_item(0x0F), U(2, 1)},
        {avc_item(0x10), U(0x30, 1)},     {avc_item(0x11), U(0x20, 1)},
    };
    // The picture items stay those of HDF-02 and give findings of their own under the XDF
    // profiles, so the texts are filtered by their start "AVC ".
    const auto avc_texts = [&](std::size_t profile, const Mxf_Set_Items* avc) {
        Texts out;
        for (const std::string& text : Picture_Texts(profile, xdf01_picture, avc))
            if (text.find("AVC ") == 0) out.push_back(text);
        return out;
    };
    EXPECT_TRUE(avc_texts(XDF_01, &xdf01).empty());
    // The base value 2 was accepted above. The expected text names 1 or 2, so 0 lies just below
    // the range.
    xdf01[avc_item(0x0E)] = U(0, 1);
    EXPECT_EQ(avc_texts(XDF_01, &xdf01), Texts{"AVC Decoding Delay is wrong (actual 0, expected 1 or 2)"});
    // A null pointer stands for a picture descriptor without the sub-descriptor, which XDF_02
    // reports in one finding and not once per item.
    EXPECT_EQ(avc_texts(XDF_02, nullptr), Texts{"AVC Sub Descriptor is missing"});

    // The HD intra kinds check both bitrates by range.
    Mxf_Set_Items hdf = Hdf02_Avc_Sub_Descriptor();
    hdf.erase(avc_item(0x0B));
    // One below the lower limit of 110000000. With the maximum bitrate removed just above, the
    // case covers both a missing value and one out of range.
    hdf[avc_item(0x14)] = U(109999999, 4);
    hdf[avc_item(0x0C)] = U(0, 1);
    EXPECT_EQ(avc_texts(HDF_03a, &hdf),
              (Texts{"AVC Profile Constraint is wrong (actual 0x00, expected 0x10)",
                     "AVC Maximum Bitrate is missing (expected 110000000 to 115000000)",
                     "AVC Average Bitrate is wrong (actual 109999999, expected 110000000 to 115000000)"}));
    // Neither check in the other kinds.
    EXPECT_TRUE(avc_texts(HDF_01a, nullptr).empty());
    // The same sub-descriptor gave three findings for HDF_03a; SDF_02 does not look at it.
    EXPECT_TRUE(avc_texts(SDF_02, &hdf).empty());
}

// ---- Sound ----

// The findings of sound tracks walked in order, each with its track number and descriptor items.
Texts Sound_Texts(std::size_t profile, const std::vector<std::pair<std::uint32_t, Mxf_Set_Items>>& tracks,
                  Mxf_ArdZdf_Run* out = nullptr) {
    Mxf_ArdZdf_Run run(profile, false);
    // One 'A' per track. The number of sound tracks in this text is what the count byte of the
    // element keys is checked against, so it must match the list.
    run.Source_Kinds = "TV" + std::string(tracks.size(), 'A');
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Mxf_TrackKindEntry entry;
        entry.Kind = 'A';
        entry.TrackNumber = tracks[i].first;
        // The sound tracks follow the tracks T and V, so the first one has ID 3. The check stores
        // this ID with the duration of the track.
        run.List.Current_Id = std::to_string(i + 3);
        // All tracks go through the same run, because the check of the element numbers needs the
        // number of the track before.
        EXPECT_FALSE(orbicle::Check_Mxf_ArdZdf_Sound_Track(run, entry, tracks[i].second));
    }
    // The texts must be taken before the run is moved out below.
    const Texts texts = Texts_Of(run);
    if (out) *out = std::move(run);
    return texts;
}

// Gives all tracks the same items and builds their keys from the count and the element number.
// Four numbers with 2 among them give 0x16000300 | 4 << 16 | 2 = 0x16040302.
std::vector<std::pair<std::uint32_t, Mxf_Set_Items>> Sound_Tracks(const std::vector<std::uint8_t>& numbers,
                                                                  const Mxf_Set_Items& items = Hdf02_Sound()) {
    std::vector<std::pair<std::uint32_t, Mxf_Set_Items>> out;
    for (const std::uint8_t number : numbers)
        out.emplace_back(0x16000300 | std::uint32_t(numbers.size()) << 16 | number, items);
    return out;
}

TEST(MxfArdZdfEssence, SoundElementKeys) {
    Mxf_ArdZdf_Run run(HDF_01a, false);
    EXPECT_TRUE(Sound_Texts(HDF_01a, Sound_Tracks({1, 2, 3, 4, 5, 6, 7, 8}), &run).empty());
    EXPECT_EQ(run.Audio_Durations.size(), 8u);
    // The run keeps the last element number, which the next track would have to exceed.
    EXPECT_EQ(run.Previous_Sound_Element_Number, 8);
    // The count byte is the file's own track count, so the b profile accepts the keys too.
    EXPECT_TRUE(Sound_Texts(1, Sound_Tracks({1, 2, 3, 4, 5, 6, 7, 8})).empty());

    // The numbers 1 and 3 rise, 2 falls back and is reported, and 4 is accepted again, so one swap
    // gives one finding.
    const Texts order = Sound_Texts(HDF_01a, Sound_Tracks({1, 3, 2, 4}));
    EXPECT_EQ(order, Texts{"Sound Element Key is wrong (actual 16040302, expected 160403xx with increasing element "
                           "numbers)"});
    // SDF_01 expects a fixed key without a count or element number. The empty items give further
    // findings, so just the first one is compared.
    EXPECT_EQ(Sound_Texts(SDF_01, {{0x16010301, {}}})[0],
              "Sound Element Key is wrong (actual 16010301, expected 06011000)");
}

TEST(MxfArdZdfEssence, SoundDescriptorItems) {
    Mxf_Set_Items rate = Hdf02_Sound();
    rate[0x3001] = Make_Mxf_Rational(25, 1);
    // The comparison is with the full list: apart from the rate, the HDF-02 sound items meet
    // XDF_01 too.
    EXPECT_EQ(Sound_Texts(XDF_01, Sound_Tracks({1}, rate)),
              Texts{"Audio Sample Rate is wrong (actual 25/1, expected 48000/1)"});
    // SD: 16 bits, no block align or byte rate asked for, no channel status rule; D-10 sound at the frame rate.
    Mxf_Set_Items sd = Hdf02_Sound();
    sd[0x3D01] = U(16, 4);
    sd.erase(0x3D0A);
    sd.erase(0x3D09);
    sd.erase(0x3D10);
    EXPECT_TRUE(Sound_Texts(SDF_02, Sound_Tracks({1}, sd)).empty());
    Mxf_ArdZdf_Run run(SDF_01, false);
    // With the D-10 key the items are judged by the SDF_01 rules, which want the frame rate as
    // sample rate and eight channels in one track, so the mono items at 48000/1 fail in both.
    const Texts d10 = Sound_Texts(SDF_01, {{0x06011000, sd}}, &run);
    EXPECT_TRUE(Has(d10, "Audio Sample Rate is wrong (actual 48000/1, expected 25/1)"));
    EXPECT_TRUE(Has(d10, "Channel Count is wrong (actual 1, expected 8)"));
    ASSERT_EQ(run.Audio_Durations.size(), 1u);
    // The duration is recorded under the track ID even though the track has findings.
    EXPECT_EQ(run.Audio_Durations[0].first, "3");
    EXPECT_NE(run.Audio_Durations[0].second, nullptr);
    // The XDF kinds record no duration.
    Sound_Texts(XDF_02, Sound_Tracks({1}), &run);
    EXPECT_TRUE(run.Audio_Durations.empty());
}

TEST(MxfArdZdfEssence, ChannelStatusAgainstCoding) {
    const std::string pcm = Label(0x0A, 0x0402020101000000), undefined = Label(0x01, 0x040202017F000000),
                      dolby_e = Label(0x01, 0x04020202031C0000);
    // A channel status block of 24 bytes with three of them set and the rest zero. With 0x85, 4
    // and 0x60 the findings print it as 85000400, four zero groups and 00000060.
    const auto block = [](std::uint8_t first, std::uint8_t third, std::uint8_t last) {
        std::string out(24, '\0');
        out[0] = static_cast<char>(first);
        out[2] = static_cast<char>(third);
        out[23] = static_cast<char>(last);
        return Batch_Of(out);
    };
    // The first block is accepted with the undefined coding and refused with Dolby E; the second
    // is accepted with Dolby E and refused with PCM. The minimum block goes with mode 1.
    const std::string fixed_pcm = block(0x85, 4, 0x60), non_audio = block(0x83, 4, 0x39), minimum = Fixed_Minimum();
    const std::string status_message = "Fixed Channel Status Data is not the expected one for the Channel Status "
                                       "Mode and the Sound Essence Coding (actual Channel Status Mode ";
    // What counts is the combination of mode, block and coding, so the same block is right in one
    // row and wrong in another. If the mode is absent, that is the single finding, whether or not
    // the block is there.
    const struct {
        std::size_t Profile;
        std::uint8_t Mode; // 0: absent
        std::string Fixed; // empty: absent
        std::string Coding;
        std::string Expected; // empty: accepted
    } cases[] = {
        {HDF_02a, 2, fixed_pcm, dolby_e,
         status_message + "{2} and Fixed Channel Status Data {85000400.00000000.00000000.00000000.00000000.00000060})"},
        {HDF_02a, 2, fixed_pcm, undefined, ""},
        {HDF_02a, 2, non_audio, dolby_e, ""},
        {HDF_02a, 2, non_audio, pcm,
         status_message + "{2} and Fixed Channel Status Data "
                          "{83000400.00000000.00000000.00000000.00000000.00000039})"},
        {HDF_03a, 1, minimum, pcm, ""},
        {HDF_03a, 1, fixed_pcm, pcm,
         status_message + "{1} and Fixed Channel Status Data "
                          "{85000400.00000000.00000000.00000000.00000000.00000060})"},
        {HDF_01a, 0, minimum, pcm, "Channel Status Mode is missing"},
        {HDF_01a, 0, "", pcm, "Channel Status Mode is missing"},
        {HDF_01a, 1, "", pcm, "Fixed Channel Status Data is missing"},
    };
    for (const auto& c : cases) {
        Mxf_Set_Items items = Hdf02_Sound();
        items[0x3D06] = c.Coding;
        // Both items are removed first, so that an absent one in the table is really absent and
        // not left over from the base items.
        items.erase(0x3D10);
        items.erase(0x3D11);
        if (c.Mode) items[0x3D10] = Batch_Of(U(c.Mode, 1));
        if (!c.Fixed.empty()) items[0x3D11] = c.Fixed;
        // Compares the full list, so a row must give exactly its one finding, or none.
        EXPECT_EQ(Sound_Texts(c.Profile, Sound_Tracks({1}, items)), c.Expected.empty() ? Texts{} : Texts{c.Expected})
            << c.Profile << " " << int(c.Mode);
    }
}

// ---- ANC data and the checks after the walk ----

TEST(MxfArdZdfEssence, AncDataTrack) {
    const Mxf_Set_Items anc = {{0x3004, Make_Mxf_UL(0x060E2B340401010D, 0x0D010301020E0000)},
                               {0x3001, Make_Mxf_Rational(50, 1)}};
    // A negative size stands for elements whose sizes gave no constant value: both -2 and -1 lead
    // to the same finding, while 1000 gives none.
    const auto texts = [&](std::uint32_t number, std::int64_t size) {
        Mxf_ArdZdf_Run run(XDF_02, false);
        Mxf_TrackKindEntry entry;
        entry.Kind = 'D';
        entry.TrackNumber = number;
        EXPECT_FALSE(orbicle::Check_Mxf_ArdZdf_Anc_Track(run, entry, anc, size));
        return Texts_Of(run);
    };
    EXPECT_TRUE(texts(0x17010201, 1000).empty());
    EXPECT_EQ(texts(0x17010201, -2), Texts{"ANC Data Element size is not constant"});
    // The wrong key does not stop the size check, so both findings appear, the key first.
    EXPECT_EQ(texts(0x17010202, -1), (Texts{"ANC Data Element Key is wrong (actual 17010202, expected 17010201)",
                                            "ANC Data Element size is not constant"}));
}

TEST(MxfArdZdfEssence, ChecksAfterTheWalk) {
    // The run keeps pointers to the durations, so these strings must live as long as the runs
    // below.
    const std::string d250 = U(250, 8), d249 = U(249, 8);
    const std::vector<std::uint32_t> order = {0x15010500, 0x16020301, 0x16020302};
    using Items = std::vector<std::pair<std::string, std::string>>;
    // The first row shows that an audio track without a duration is passed over. In the second
    // there is no video duration to compare with, so neither the audio duration 249 nor the index
    // duration 240 is reported, just the two findings on the order.
    const struct {
        std::vector<std::uint32_t> Essence_Order;
        bool Varies, Private_Metadata;
        const std::string* Video;
        std::vector<const std::string*> Audio;
        // Each duration is judged by itself: from 240 and 250 just 240 is reported, and the
        // expected text shows that 0 would be accepted too.
        std::set<std::uint64_t> Index_Durations;
        Items Expected;
    } cases[] = {
        {order, false, false, &d250, {&d250, nullptr}, {250}, {}},
        {{0x15010500, 0x16020302, 0x16020301},
         true,
         false,
         nullptr,
         {&d249},
         {240},
         {{"Essence Elements are not in the order of Source Package tracks", ""},
          {"Essence Elements are not in the same order in all content packages", ""}}},
        {order,
         false,
         true,
         &d250,
         {&d250, &d249},
         {240, 250},
         {{"Audio Container Duration is not the video one (actual 249, expected 250)", "4"},
          {"Index Duration is wrong (actual 240, expected 0 or 250)", ""},
          {"Private metadata is present", ""}}},
    };
    for (const auto& c : cases) {
        Mxf_ArdZdf_Run run(HDF_01a, false);
        // The order of the source package tracks, against which the order of the essence elements
        // is compared.
        run.Walked_TrackNumbers = order;
        run.Video_Container_Duration = c.Video;
        // IDs start at 3 as in the track walk, so the second duration of the last row, 249, is
        // reported under ID 4.
        for (std::size_t i = 0; i < c.Audio.size(); ++i)
            run.Audio_Durations.emplace_back(std::to_string(i + 3), c.Audio[i]);
        run.Index_Durations = c.Index_Durations;
        orbicle::Mxf_ArdZdf_Essence_Facts facts;
        facts.Essence_Order = &c.Essence_Order;
        facts.Order_Varies = c.Varies;
        facts.Private_Metadata = c.Private_Metadata;
        EXPECT_FALSE(orbicle::Check_Mxf_ArdZdf_Essence_Closing(run, facts));
        // Compares the IDs too: the audio finding names its track, and the findings on the whole
        // file have an empty ID.
        EXPECT_EQ(run.List.Items, c.Expected);
    }
}

// A file of two ANC data elements of 1000 and 1004 bytes and a set with an item of a private label: what the
// parser keeps for the checks after the walk.
TEST(MxfArdZdfEssence, AncSizesAndPrivateItemsOfAParsedFile) {
    namespace kw = klv_writer;
    // The set below refers to this label by the local tag 0x8001, and the primer pack translates
    // the tag. Without the primer entry the parser could not tell which label the item has.
    const kw::Key private_label = kw::Key_From_Hex("06.0E.2B.34.01.01.01.01.0E.10.01.01.01.00.00.00");
    const std::string primer =
        kw::Primer_Pack({{kw::tag::InstanceUID, kw::Tag_Ul(kw::tag::InstanceUID)}, {0x8001, private_label}});
    const std::string set = kw::Metadata_Set(kw::Identification_Key(), kw::Uid(5), {{0x8001, "x"}});
    kw::Partition_Fields fields;
    fields.Body_SID = 1;
    fields.KAGSize = 1;
    fields.Operational_Pattern = kw::OP1a_Label();
    // Covers the primer and the set, which stand between the partition pack and the first element.
    fields.Header_Byte_Count = primer.size() + set.size();
    // Both elements have the same key and differ just in size. With 19 bytes before each value,
    // 981 gives 1000 and 985 gives 1004.
    const kw::Key anc = kw::Essence_Key(0x17, 0x01, 0x02, 0x01);
    // A 16-byte key and a 3-byte length before each value.
    const std::string file = kw::Partition_Pack(2, 4, fields) + primer + set + kw::Klv(anc, std::string(981, '\0')) +
                             kw::Klv(anc, std::string(985, '\0'));
    mxf_test::Mxf_Run parsed;
    parsed.Run(file);
    // Two elements of different sizes leave -2 in the parser, the value that the ANC track check
    // reports as not constant.
    EXPECT_EQ(parsed.Parser.Anc_Element_Size, -2);
    // The key occurs twice in the file but is listed once.
    EXPECT_EQ(parsed.Parser.Essence_Order, std::vector<std::uint32_t>{0x17010201});

    Mxf_ArdZdf_Run run(XDF_02, false);
    Mxf_TrackKindEntry entry;
    entry.TrackNumber = 0x17010201;
    // The empty items give findings of their own between the two of interest, so just the first
    // and the last finding are compared below.
    orbicle::Check_Mxf_ArdZdf_Anc_Track(run, entry, {}, parsed.Parser.Anc_Element_Size);
    // Equals the order found in the file, so the order of the elements gives no finding here.
    run.Walked_TrackNumbers = {0x17010201};
    orbicle::Mxf_ArdZdf_Essence_Facts facts;
    // The facts point into the parser, so the parsed run must outlive the closing check.
    facts.Essence_Order = &parsed.Parser.Essence_Order;
    facts.Order_Varies = parsed.Parser.Content_Package_Items_Vary;
    facts.Private_Metadata = parsed.Parser.Private_Metadata_Present;
    orbicle::Check_Mxf_ArdZdf_Essence_Closing(run, facts);
    const Texts texts = Texts_Of(run);
    // Stops the test here, because reading the first and last entry of an empty list would be
    // undefined.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "ANC Data Element size is not constant");
    EXPECT_EQ(texts.back(), "Private metadata is present");
}

} // namespace

} // namespace mxf_ardzdf_essence_test
