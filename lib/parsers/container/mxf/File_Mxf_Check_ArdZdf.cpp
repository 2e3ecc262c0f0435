// The ARD_ZDF delivery profile check: the profile's kind and derived values, the order of the groups of checks and
// when a run stops.
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

namespace orbicle {

namespace {

// Frame size by kind.
constexpr std::uint32_t Kind_Width[] = {1920, 1920, 1280, 720, 720, 1920, 3840};
// Both tables are indexed directly by Kind and must keep the same order and length. The seven
// entries mean the low byte of a profile's Code has to stay within 0 to 6. Index 2, for example,
// gives 1280 x 720.
constexpr std::uint32_t Kind_Height[] = {1080, 1080, 720, 576, 576, 1080, 2160};

constexpr std::uint32_t Element_Key_Sdti_Picture = 0x05010100;
constexpr std::uint32_t Element_Key_Compound = 0x18010100;
constexpr std::uint32_t Element_Key_Picture = 0x15010500;

// The colour labels: 06.0E.2B.34.04.01.01.vv followed by 04.01.01.01.gg.nn.00.00.
std::string Colour_Label(std::uint8_t version, std::uint8_t group, std::uint8_t number) {
    // Both bytes are widened to 64 bits before the shift, so a high group value cannot overflow an
    // int. Version 0x0D, group 1 and number 0x0B give a low half of 0x04010101010B0000.
    return Make_ArdZdf_Label(version, 0x0401010100000000 | std::uint64_t(group) << 24 | std::uint64_t(number) << 16);
}

} // namespace

std::string Make_ArdZdf_Label(std::uint8_t version, std::uint64_t low) {
    // The version fills the empty last byte of the upper half: 0x0D gives 0x060E2B340401010D.
    return Make_Mxf_UL(0x060E2B3404010100 | version, low);
}

bool Is_ArdZdf_SD_Kind(std::uint8_t kind) {
    return kind == ArdZdf_SDF_01 || kind == ArdZdf_SDF_02;
}
bool Is_ArdZdf_XDF_Kind(std::uint8_t kind) {
    return kind == ArdZdf_XDF_01 || kind == ArdZdf_XDF_02;
}
bool Is_ArdZdf_HDF_Kind(std::uint8_t kind) {
    // This range test holds only while the HDF kinds have the lowest values, so a new kind must
    // not be numbered below ArdZdf_HDF_03.
    return kind <= ArdZdf_HDF_03;
}
bool Is_ArdZdf_Interlaced_Kind(std::uint8_t kind) {
    return kind == ArdZdf_HDF_01 || kind == ArdZdf_HDF_02 || Is_ArdZdf_SD_Kind(kind);
}
bool Is_ArdZdf_Long_Gop_Kind(std::uint8_t kind) {
    return kind == ArdZdf_HDF_01 || kind == ArdZdf_XDF_01;
}

// Group 1 holds transfer functions, group 2 equations and group 3 primaries. The version byte
// belongs to the label, so the same number under another version is a different string.
const std::string Mxf_ArdZdf_Run::Transfer_Hlg = Colour_Label(0x0D, 1, 0x0B);
const std::string Mxf_ArdZdf_Run::Transfer_Pq = Colour_Label(0x0D, 1, 0x0A);
const std::string Mxf_ArdZdf_Run::Transfer_Bt709 = Colour_Label(0x01, 1, 0x02);
const std::string Mxf_ArdZdf_Run::Transfer_Bt470 = Colour_Label(0x01, 1, 0x01);
const std::string Mxf_ArdZdf_Run::Primaries_Bt2020 = Colour_Label(0x0D, 3, 0x04);
const std::string Mxf_ArdZdf_Run::Primaries_Bt709 = Colour_Label(0x06, 3, 0x03);
const std::string Mxf_ArdZdf_Run::Equations_Bt2020 = Colour_Label(0x0D, 2, 0x06);
const std::string Mxf_ArdZdf_Run::Equations_Bt709 = Colour_Label(0x01, 2, 0x02);

// The index is used unchecked here; both callers in this file compare it with the table size
// first.
Mxf_ArdZdf_Run::Mxf_ArdZdf_Run(std::size_t profile_index, bool stop_at_first) {
    const std::uint32_t code = Mxf_Profile_Table[profile_index].Code;
    // The low byte of the code is the kind and the next byte the audio class: 0x0203 would give
    // kind 3 and class 2.
    Kind = static_cast<std::uint8_t>(code & 0xFF);
    Audio_Class = static_cast<std::uint8_t>(code >> 8);
    Frame_Rate = Kind == ArdZdf_HDF_03 || Is_ArdZdf_XDF_Kind(Kind) ? 50 : 25;
    Kag_Size = Kind == ArdZdf_HDF_02 || Kind == ArdZdf_HDF_03 || Kind == ArdZdf_SDF_02 ? 1 : 512;
    Width = Kind_Width[Kind];
    Height = Kind_Height[Kind];
    Picture_Element_Key = Kind == ArdZdf_SDF_01   ? Element_Key_Sdti_Picture
                          : Kind == ArdZdf_SDF_02 ? Element_Key_Compound
                                                  : Element_Key_Picture;
    Slice_Count = Kind == ArdZdf_XDF_02 ? 8 : 4;
    Max_Gop_Size = Kind == ArdZdf_HDF_01 ? 12 : 24;
    Max_Index_Segment_Duration = Kind == ArdZdf_HDF_01 ? 240 : 480;
    // Depends on Frame_Rate, so it has to come after that assignment.
    Content_Package_Rate = Frame_Rate == 50 ? 10 : 4;

    List.Flag = stop_at_first ? 1 : 0;
    Skip_Finding_Only_Checks = stop_at_first;
}

void File_Mxf::Run_Mxf_ArdZdf_Groups(Mxf_ArdZdf_Run& run, bool stop_at_first) {
    // The groups that never end a run by themselves end it here once a finding ends the run.
    const bool ends_at_finding = run.List.Flag != 0;
    // A run with stop_at_first leaves out the bitstream and index table groups entirely, so its
    // empty list says less than the empty list of a full run.
    if (!stop_at_first) {
        Check_Mxf_ArdZdf_Video_Bitstream(run, Essences);
        if (ends_at_finding && !run.List.Items.empty()) return;
    }
    if (Check_Mxf_ArdZdf_Partitions(run)) return;
    // Without a header partition the layout group is skipped and the run goes on.
    if (run.Header_Partition && Check_Mxf_ArdZdf_Partition_Layout(run)) return;
    if (!stop_at_first) {
        Check_Mxf_ArdZdf_Index_Tables(run);
        if (ends_at_finding && !run.List.Items.empty()) return;
    }
    if (Check_Mxf_ArdZdf_Header_Metadata(run)) return;
    if (Check_Mxf_ArdZdf_Track_Layout(run)) return;
    if (Check_Mxf_ArdZdf_Essence_Tracks(run)) return;
    Mxf_ArdZdf_Essence_Facts facts;
    facts.Essence_Order = &Essence_Order;
    facts.Order_Varies = Content_Package_Items_Vary;
    facts.Private_Metadata = Private_Metadata_Present;
    Check_Mxf_ArdZdf_Essence_Closing(run, facts);
}

std::optional<Conformance_Message_List> File_Mxf::Check_Mxf_ArdZdf_Profile(std::size_t index, bool stop_at_first) {
    if (index >= std::size(Mxf_Profile_Table)) return std::nullopt;
    Mxf_ArdZdf_Run run(index, stop_at_first);
    Run_Mxf_ArdZdf_Groups(run, stop_at_first);
    // A member of a local is not moved implicitly on return, so without std::move the list would
    // be copied.
    return std::move(run.List);
}

bool File_Mxf::Meets_Mxf_ArdZdf_Profile(std::size_t index) {
    if (index >= std::size(Mxf_Profile_Table)) return false;
    // Every check of a full run, but the first finding settles it: the findings after it are not composed.
    Mxf_ArdZdf_Run run(index, false);
    // Set after construction on purpose: passing true to the constructor would also set
    // Skip_Finding_Only_Checks, and some checks could then be left out of the verdict.
    run.List.Flag = 1;
    Run_Mxf_ArdZdf_Groups(run, false);
    return run.List.Items.empty();
}

} // namespace orbicle
