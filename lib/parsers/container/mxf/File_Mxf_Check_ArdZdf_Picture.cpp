// The picture track checks of the ARD_ZDF profile check: the picture element key, the picture descriptor's items
// against the kind, the coherence of its colour labels (XDF-02) and its AVC sub-descriptor (the AVC kinds).
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <string>
#include <vector>

namespace orbicle {

namespace {

constexpr std::uint64_t Item_Transfer_Characteristic = 0x3210;
constexpr std::uint64_t Item_Color_Primaries = 0x3219;
constexpr std::uint64_t Item_Coding_Equations = 0x321A;

// Picture Essence Coding and essence container by kind (HDF-01 ... XDF-02).
struct Coding_Labels {
    // The two version bytes are kept apart from the labels because Make_ArdZdf_Label takes the
    // version and the low eight bytes as separate arguments.
    std::uint8_t Container_Version;
    std::uint64_t Container;
    std::uint8_t Coding_Version;
    std::uint64_t Coding;
};
// Indexed directly by run.Kind, like the other Kind_ tables below. The rows must stay in the
// numeric order of the kinds, and a new kind needs a row in each of these tables, or the lookup
// reads past the end.
constexpr Coding_Labels Kind_Coding[] = {
    {0x02, 0x0D01030102046001, 0x03, 0x0401020201040300}, // MPEG-2 422P@HL long GOP
    {0x0A, 0x0D01030102106001, 0x0A, 0x0401020201323102}, // AVC-Intra class 100, 1080i
    {0x0A, 0x0D01030102106001, 0x0A, 0x0401020201323109}, // AVC-Intra class 100, 720p
    {0x01, 0x0D01030102010101, 0x01, 0x0401020201020101}, // D-10 625-line 50 Mbit/s
    {0x01, 0x0D01030102025101, 0x01, 0x0401020202020400}, // DV-based 50 Mbit/s 625-line
    {0x0A, 0x0D01030102106001, 0x0D, 0x0401020201316001}, // AVC High 4:2:2 long GOP
    {0x0A, 0x0D01030102106001, 0x0A, 0x0401020201323001}, // AVC High 4:2:2 intra
};
// Sampled and stored heights, and the two lines of the video line map, by kind.
constexpr std::uint32_t Kind_Sampled_Height[] = {540, 540, 720, 304, 288, 1080, 2160};
// Multiples of 16, the height of a macroblock: 540 sampled lines are stored as 544, and 1080 as
// 1088. Heights such as 720 or 288 already fit and stay equal to the sampled ones.
constexpr std::uint32_t Kind_Stored_Height[] = {544, 544, 720, 304, 288, 1088, 2160};
// In the interlaced formats the heights above are per field and the map has one line for each
// field. The progressive ones have 0 as the second line.
constexpr std::uint32_t Kind_Line_Map[][2] = {{21, 584}, {21, 584}, {26, 0}, {7, 320}, {23, 335}, {42, 0}, {42, 0}};
// Signal Standard by kind: ITU-R BT.601 (1) for SD, SMPTE 274M (4), SMPTE 296M (5), none (0) for 2160 lines.
constexpr std::uint8_t Kind_Signal_Standard[] = {4, 4, 5, 1, 1, 4, 0};
constexpr std::uint8_t Afd_Values_Hd[] = {0x04, 0x24, 0x44, 0x4C};
// Contains the four HD values as well, so a value accepted for HD is also accepted for SD.
constexpr std::uint8_t Afd_Values_Sd[] = {0x00, 0x20, 0x40, 0x50, 0x04, 0x24, 0x44, 0x4C};
constexpr std::uint32_t Mpeg_Bit_Rate = 50000000;
constexpr std::uint8_t Mpeg_422_High_Level = 0x82;

// The AVC sub-descriptor items: the low eight bytes of their labels 04.01.06.06.01.xx.00.00.
constexpr std::uint64_t Avc_Item(std::uint8_t number) {
    // The number lands in the third byte from the right: 0x0E gives 0x04010606010E0000. The cast
    // comes before the shift so that the shift is done in 64 bits.
    return 0x0401060601000000 | std::uint64_t(number) << 16;
}
// In bits per second, both ends used for the maximum and for the average bitrate of HDF-02 and
// HDF-03. The XDF kinds have one exact maximum in Avc_Items instead.
constexpr std::uint32_t Avc_Bitrate_Minimum = 110000000, Avc_Bitrate_Maximum = 115000000;

// Builds the expected picture items for the run's kind: a common list first, then groups that
// depend on XDF, interlacing and MPEG-2. An entry has the item code, the name for messages, the
// accepted values as raw MXF bytes and a flag. The values must have the item's exact byte width,
// which is the second argument of Make_Mxf_UInt_BE.
std::vector<Mxf_ExpectedItem> Picture_Items(const Mxf_ArdZdf_Run& run) {
    const std::uint8_t kind = run.Kind;
    const bool sd = Is_ArdZdf_SD_Kind(kind);
    const bool xdf = Is_ArdZdf_XDF_Kind(kind);
    const bool interlaced = Is_ArdZdf_Interlaced_Kind(kind);
    // HDF-01 and the SD kinds are 8-bit, the rest 10-bit. This drives the reference levels, the
    // colour range and the component depth below, which have to agree with each other.
    const bool eight_bits = kind == ArdZdf_HDF_01 || sd;
    const Coding_Labels& coding = Kind_Coding[kind];
    const std::string width = Make_Mxf_UInt_BE(run.Width, 4);

    // Several values in one entry are alternatives, such as 16:9, 4:3 or 0:0 as the SD aspect
    // ratio. Interlaced kinds give the display height per field, so a run.Height of 1080 expects
    // 540. SDF-01 samples 304 lines and skips 16 with Display Y Offset, which leaves 288. The
    // colour range counts the chroma levels: 240 - 16 + 1 = 225 for 8 bits and 960 - 64 + 1 = 897
    // for 10 bits.
    std::vector<Mxf_ExpectedItem> items = {
        {0x3004, "Video Essence Container", {Make_ArdZdf_Label(coding.Container_Version, coding.Container)}, false},
        {0x3201, "Picture Essence Coding", {Make_ArdZdf_Label(coding.Coding_Version, coding.Coding)}, false},
        {0x3001, "Video Sample Rate", {Make_Mxf_Rational(run.Frame_Rate, 1)}, false},
        {0x320E, "Aspect Ratio",
         sd ? std::vector<std::string>{Make_Mxf_Rational(16, 9), Make_Mxf_Rational(4, 3), Make_Mxf_Rational(0, 0)}
            : std::vector<std::string>{Make_Mxf_Rational(16, 9)},
         false},
        {0x3215, "Signal Standard", {Make_Mxf_UInt_BE(Kind_Signal_Standard[kind], 1)}, false},
        {0x320C, "Frame Layout", {Make_Mxf_UInt_BE(interlaced ? 1 : 0, 1)}, false},
        {0x3209, "Display Width", {width}, false},
        {0x3208, "Display Height", {Make_Mxf_UInt_BE(interlaced ? run.Height / 2 : run.Height, 4)}, false},
        {0x3205, "Sampled Width", {width}, false},
        {0x3204, "Sampled Height", {Make_Mxf_UInt_BE(Kind_Sampled_Height[kind], 4)}, false},
        {0x3203, "Stored Width", {width}, false},
        {0x3202, "Stored Height", {Make_Mxf_UInt_BE(Kind_Stored_Height[kind], 4)}, false},
        {0x3206, "Sampled X Offset", {Make_Mxf_UInt_BE(0, 4)}, xdf},
        {0x3207, "Sampled Y Offset", {Make_Mxf_UInt_BE(0, 4)}, xdf},
        {0x320A, "Display X Offset", {Make_Mxf_UInt_BE(0, 4)}, xdf},
        {0x320B, "Display Y Offset", {Make_Mxf_UInt_BE(kind == ArdZdf_SDF_01 ? 16 : 0, 4)}, xdf},
        {0x320D, "Video Line Map", {Make_Mxf_UInt32_Batch({Kind_Line_Map[kind][0], Kind_Line_Map[kind][1]})}, false},
        {Item_Transfer_Characteristic, "Transfer Characteristic",
         sd                      ? std::vector<std::string>{run.Transfer_Bt470}
         : kind == ArdZdf_XDF_02 ? std::vector<std::string>{run.Transfer_Hlg, run.Transfer_Pq, run.Transfer_Bt709}
                                 : std::vector<std::string>{run.Transfer_Bt709},
         false},
        {0x3213, "Image Start Offset", {Make_Mxf_UInt_BE(0, 4)}, xdf},
        {0x3214, "Image End Offset", {Make_Mxf_UInt_BE(0, 4)}, xdf},
        {0x3303, "Color Siting", {Make_Mxf_UInt_BE(0, 1)}, false},
        {0x3304, "Black Ref Level", {Make_Mxf_UInt_BE(eight_bits ? 16 : 64, 4)}, false},
        {0x3305, "White Ref Level", {Make_Mxf_UInt_BE(eight_bits ? 235 : 940, 4)}, false},
        {0x3306, "Color Range", {Make_Mxf_UInt_BE(eight_bits ? 225 : 897, 4)}, false},
        {0x3302, "Horizontal Subsampling", {Make_Mxf_UInt_BE(2, 4)}, false},
        {0x3308, "Vertical Subsampling", {Make_Mxf_UInt_BE(1, 4)}, xdf},
        {0x3301, "Component Depth", {Make_Mxf_UInt_BE(eight_bits ? 8 : 10, 4)}, false},
    };

    // The colour primaries and coding equations are listed for the XDF kinds alone. XDF-02 takes
    // the BT.2020 or the BT.709 label for each item separately here; whether the combination fits
    // is left to Check_Colour_Coherence.
    if (xdf) {
        const bool both = kind == ArdZdf_XDF_02;
        items.push_back({Item_Color_Primaries, "Color Primaries",
                         both ? std::vector<std::string>{run.Primaries_Bt2020, run.Primaries_Bt709}
                              : std::vector<std::string>{run.Primaries_Bt709},
                         false});
        items.push_back({Item_Coding_Equations, "Coding Equations",
                         both ? std::vector<std::string>{run.Equations_Bt2020, run.Equations_Bt709}
                              : std::vector<std::string>{run.Equations_Bt709},
                         false});
    } else {
        std::vector<std::string> afd;
        if (sd)
            for (const std::uint8_t value : Afd_Values_Sd)
                afd.push_back(Make_Mxf_UInt_BE(value, 1));
        else
            for (const std::uint8_t value : Afd_Values_Hd)
                afd.push_back(Make_Mxf_UInt_BE(value, 1));
        // The value list is empty because no fixed duration can be given. The actual value is
        // picked up in Check_Mxf_ArdZdf_Picture_Track.
        items.push_back({Item_Container_Duration, "Video Container Duration", {}, false});
        items.push_back({0x3307, "Padding Bits", {Make_Mxf_UInt_BE(0, 2)}, false});
        items.push_back({0x3218, "Active Format Descriptor", afd, false});
    }

    // These items describe the second field or the field order, so they are left out for
    // progressive kinds.
    if (interlaced) {
        items.push_back({0x3212, "Field Dominance", {Make_Mxf_UInt_BE(1, 1)}, false});
        items.push_back({0x3216, "Stored F2 Offset", {Make_Mxf_UInt_BE(0, 4)}, false});
        items.push_back({0x3217, "Display F2 Offset", {Make_Mxf_UInt_BE(0, 4)}, false});
    }

    // HDF-01 is the MPEG-2 kind, so its codec items are expected in the picture descriptor itself.
    // The AVC kinds have theirs in a sub-descriptor, checked with Avc_Items. The maximum GOP size
    // comes from the run and not from a constant.
    if (kind == ArdZdf_HDF_01) {
        const std::vector<Mxf_ExpectedItem> mpeg = {
            {0x04010602010B0000, "MPEG Bit Rate", {Make_Mxf_UInt_BE(Mpeg_Bit_Rate, 4)}, false},
            {0x0401060201070000, "MPEG Identical GOP Indicator", {}, false},
            {0x0401060201080000, "MPEG Maximum GOP Size", {Make_Mxf_UInt_BE(run.Max_Gop_Size, 2)}, false},
            {0x0401060201090000, "MPEG Maximum B Picture Count", {Make_Mxf_UInt_BE(2, 2)}, false},
            {0x0401060201030000, "MPEG Constant B Picture Flag", {}, false},
            {0x0401060201040000, "MPEG Coded Content Scanning Kind", {Make_Mxf_UInt_BE(2, 1)}, false},
            {0x04010602010A0000, "MPEG Profile And Level", {Make_Mxf_UInt_BE(Mpeg_422_High_Level, 1)}, false},
            {0x0401060201020000, "MPEG Single Sequence Flag", {}, false},
            {0x0401060201060000, "MPEG Closed GOP Indicator", {}, false},
            {0x0401060201050000, "MPEG Low Delay Indicator", {Make_Mxf_UInt_BE(0, 1)}, false},
        };
        items.insert(items.end(), mpeg.begin(), mpeg.end());
    }
    return items;
}

// Meant for the four AVC kinds. Whatever is not HDF-02, HDF-03 or XDF-01 gets the XDF-02 values,
// so the caller has to filter out the other kinds first.
std::vector<Mxf_ExpectedItem> Avc_Items(std::uint8_t kind) {
    if (kind == ArdZdf_HDF_02 || kind == ArdZdf_HDF_03)
        return {
            {Avc_Item(0x0E), "AVC Decoding Delay", {Make_Mxf_UInt_BE(0, 1)}, false},
            {Avc_Item(0x04), "AVC Coded Content Kind", {}, false},
            {Avc_Item(0x07), "AVC Identical GOP Indicator", {Make_Mxf_UInt_BE(1, 1)}, false},
            {Avc_Item(0x08), "AVC Maximum GOP Size", {Make_Mxf_UInt_BE(1, 2)}, false},
            {Avc_Item(0x09), "AVC Maximum B Picture Count", {Make_Mxf_UInt_BE(0, 2)}, false},
            {Avc_Item(0x0A), "AVC Profile", {Make_Mxf_UInt_BE(122, 1)}, false},
            {Avc_Item(0x0C), "AVC Profile Constraint", {Make_Mxf_UInt_BE(0x10, 1)}, false},
            {Avc_Item(0x0D), "AVC Level", {Make_Mxf_UInt_BE(41, 1)}, false},
            {Avc_Item(0x10), "AVC Sequence Parameter Set Flag", {Make_Mxf_UInt_BE(0xA0, 1)}, false},
            {Avc_Item(0x11), "AVC Picture Parameter Set Flag", {Make_Mxf_UInt_BE(0xA0, 1)}, false},
        };
    // False means XDF-02, the intra kind: a GOP of 1 and no B pictures, against 24 and 2 for the
    // long GOP of XDF-01.
    const bool long_gop = kind == ArdZdf_XDF_01;
    // The decoding delay and the picture parameter set flag have two accepted values for long GOP,
    // but one for intra.
    return {
        {Avc_Item(0x04), "AVC Coded Content Kind", {Make_Mxf_UInt_BE(1, 1)}, false},
        {Avc_Item(0x08), "AVC Maximum GOP Size", {Make_Mxf_UInt_BE(long_gop ? 24 : 1, 2)}, false},
        {Avc_Item(0x09), "AVC Maximum B Picture Count", {Make_Mxf_UInt_BE(long_gop ? 2 : 0, 2)}, false},
        {Avc_Item(0x0B), "AVC Maximum Bitrate", {Make_Mxf_UInt_BE(long_gop ? 49999872 : 500121600, 4)}, false},
        {Avc_Item(0x0A), "AVC Profile", {Make_Mxf_UInt_BE(122, 1)}, false},
        {Avc_Item(0x0C), "AVC Profile Constraint", {Make_Mxf_UInt_BE(long_gop ? 0 : 0x10, 1)}, false},
        {Avc_Item(0x0D), "AVC Level", {Make_Mxf_UInt_BE(long_gop ? 42 : 52, 1)}, false},
        {Avc_Item(0x0E), "AVC Decoding Delay",
         long_gop ? std::vector<std::string>{Make_Mxf_UInt_BE(1, 1), Make_Mxf_UInt_BE(2, 1)}
                  : std::vector<std::string>{Make_Mxf_UInt_BE(0, 1)},
         false},
        {Avc_Item(0x0F), "AVC Maximum Ref Frames", {Make_Mxf_UInt_BE(long_gop ? 2 : 0, 1)}, false},
        {Avc_Item(0x10), "AVC Sequence Parameter Set Flag", {Make_Mxf_UInt_BE(long_gop ? 0x30 : 0x20, 1)}, false},
        {Avc_Item(0x11), "AVC Picture Parameter Set Flag",
         long_gop ? std::vector<std::string>{Make_Mxf_UInt_BE(0x30, 1), Make_Mxf_UInt_BE(0x20, 1)}
                  : std::vector<std::string>{Make_Mxf_UInt_BE(0x20, 1)},
         false},
    };
}

// The name of a label among two known ones, else its value text.
std::string Colour_Label_Text(const std::string& value, const std::string& bt2020, const std::string& bt709) {
    // Used just to build message text, so a label that is neither of the two still shows up
    // readably.
    if (Equal_Mxf_Values(value, bt2020)) return "BT.2020";
    if (Equal_Mxf_Values(value, bt709)) return "BT.709";
    return Format_Mxf_Value_Text(value);
}

// HDR with BT.2020 or SDR with BT.709 throughout, and the transfer characteristic of the bitstream.
bool Check_Colour_Coherence(Mxf_ArdZdf_Run& run, const Mxf_Set_Items& items) {
    // Looks at the three labels together, which the item list cannot do, as it accepts each of
    // them on its own.
    const std::string* transfer = Find_Mxf_Property_Value(items, Item_Transfer_Characteristic);
    // A transfer characteristic that is missing or unknown ends the check without a message. The
    // item list, which runs before, already covers that item, and without a known name there is
    // nothing to compare.
    if (!transfer) return false;
    std::string name;
    if (Equal_Mxf_Values(*transfer, run.Transfer_Hlg))
        name = "HLG";
    else if (Equal_Mxf_Values(*transfer, run.Transfer_Pq))
        name = "PQ";
    else if (Equal_Mxf_Values(*transfer, run.Transfer_Bt709))
        name = "BT.709";
    else
        return false;
    const std::string* primaries = Find_Mxf_Property_Value(items, Item_Color_Primaries);
    const std::string* equations = Find_Mxf_Property_Value(items, Item_Coding_Equations);
    if (!primaries || !equations) return false;
    // The transfer characteristic decides which pair is expected: BT.709 wants both BT.709 labels,
    // HLG and PQ want both BT.2020 labels.
    const bool sdr = name == "BT.709";
    // HLG with BT.709 primaries and BT.2020 equations is reported as "actual HLG, BT.709,
    // BT.2020". One wrong label of the two is enough, and both cases share a single message.
    if ((!Equal_Mxf_Values(*primaries, sdr ? run.Primaries_Bt709 : run.Primaries_Bt2020) ||
         !Equal_Mxf_Values(*equations, sdr ? run.Equations_Bt709 : run.Equations_Bt2020)) &&
        run.Add("Transfer Characteristic, Color Primaries and Coding Equations are not HDR (HLG or PQ) with BT.2020 "
                "or SDR with BT.709 (actual " +
                name + ", " + Colour_Label_Text(*primaries, run.Primaries_Bt2020, run.Primaries_Bt709) + ", " +
                Colour_Label_Text(*equations, run.Equations_Bt2020, run.Equations_Bt709) + ")"))
        return true;
    // An empty bitstream name means that there is nothing to compare with. The names are compared
    // as plain text, so Bitstream_Transfer_Name has to use the spellings assigned above: HLG, PQ
    // and BT.709.
    return !run.Bitstream_Transfer_Name.empty() && run.Bitstream_Transfer_Name != name &&
           run.Add("Transfer Characteristic is not the video bitstream one (actual " + name + ", expected " +
                   run.Bitstream_Transfer_Name + ")");
}

} // namespace

// Runs from the general to the specific: element key, descriptor items, colour labels, then the
// AVC sub-descriptor. A true result from one step skips the rest. The sub-descriptor may be null,
// which is reported just for the kinds that need one.
bool Check_Mxf_ArdZdf_Picture_Track(Mxf_ArdZdf_Run& run, const Mxf_TrackKindEntry& entry, const Mxf_Set_Items& items,
                                    const Mxf_Set_Items* avc_sub_descriptor) {
    if (entry.TrackNumber != run.Picture_Element_Key &&
        run.Add("Picture Element Key is wrong (actual " + Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(entry.TrackNumber, 4)) +
                ", expected " + Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(run.Picture_Element_Key, 4)) + ")"))
        return true;
    if (Check_Mxf_Items_Against_Expected(items, Picture_Items(run), run.List)) return true;
    // Stored as a pointer, so the property value has to outlive the run's later use of it. It is
    // null when the item is absent, and it is also looked up for the XDF kinds, whose item list
    // does not ask for it.
    run.Video_Container_Duration = Find_Mxf_Property_Value(items, Item_Container_Duration);

    if (run.Kind == ArdZdf_XDF_02 && Check_Colour_Coherence(run, items)) return true;
    // HDF-01 and the SD kinds are not AVC and end here, which also keeps them away from Avc_Items.
    if (run.Kind != ArdZdf_HDF_02 && run.Kind != ArdZdf_HDF_03 && !Is_ArdZdf_XDF_Kind(run.Kind)) return false;
    if (!avc_sub_descriptor) return run.Add("AVC Sub Descriptor is missing");
    if (Check_Mxf_Items_Against_Expected(*avc_sub_descriptor, Avc_Items(run.Kind), run.List)) return true;
    // The XDF kinds had their maximum bitrate compared with an exact value in Avc_Items, so the
    // range test is left to HDF-02 and HDF-03, whose list has no bitrate entry.
    if (Is_ArdZdf_XDF_Kind(run.Kind)) return false;
    return Check_Mxf_Item_In_Range(*avc_sub_descriptor, Avc_Item(0x0B), "AVC Maximum Bitrate", Avc_Bitrate_Minimum,
                                   Avc_Bitrate_Maximum, run.List) ||
           Check_Mxf_Item_In_Range(*avc_sub_descriptor, Avc_Item(0x14), "AVC Average Bitrate", Avc_Bitrate_Minimum,
                                   Avc_Bitrate_Maximum, run.List);
}

} // namespace orbicle
