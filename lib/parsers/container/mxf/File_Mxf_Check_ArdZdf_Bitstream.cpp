// The video bitstream group of the ARD_ZDF profile check: the fields of the picture essence's video stream as its
// parser filled them, and the per-picture statistics of the AVC parser.
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"
#include "parsers/video/avc/Avc_Picture_Statistics.h"
#include "parsers/video/avc/Avc_Profile_Names.h"

#include <string>
#include <vector>

namespace orbicle {

namespace {

// AVC profile_idc of High 4:2:2, and constraint_set3_flag, which makes it the intra profile.
constexpr std::uint8_t Avc_High_422 = 122;
constexpr std::uint8_t Avc_Intra_Flag = 0x10;

// HD intra kinds: the distance from the access unit delimiter to the first slice, and the frame size, of the
// 1080-line and 720-line AVC-Intra class 100 streams.
constexpr std::uint64_t Slice_Start_1080 = 9728, Frame_Size_1080 = 568832;
constexpr std::uint64_t Slice_Start_720 = 5632, Frame_Size_720 = 284672;
// Equals the Max_Gop_Size that the run derives for this kind, but is defined separately, so a
// change to one does not reach the other.
constexpr std::uint64_t Xdf01_Max_Gop = 24;
constexpr std::uint64_t Xdf01_Max_B_Run = 2;

// One field and its accepted texts; matching any one of them is enough. Name is a bare pointer, so
// it must refer to text that outlives the row, as the string literals used here do.
struct Field_Row {
    const char* Name;
    std::vector<std::string> Expected;
};

// The fields the kind fixes, in the order they are tested.
std::vector<Field_Row> Expected_Fields(const Mxf_ArdZdf_Run& run) {
    const std::uint8_t kind = run.Kind;
    const bool mpeg = kind == ArdZdf_HDF_01 || kind == ArdZdf_SDF_01;
    const bool xdf = Is_ArdZdf_XDF_Kind(kind);
    std::vector<Field_Row> rows;
    // HDF_01 and SDF_01 are MPEG Video, SDF_02 is DV, and the remaining kinds are AVC. The rows
    // that follow depend on this split.
    rows.push_back({"Format", {mpeg ? "MPEG Video" : kind == ArdZdf_SDF_02 ? "DV" : "AVC"}});
    if (mpeg) {
        rows.push_back({"Format_Version", {"Version 2"}});
        rows.push_back({"Format_Profile", {kind == ArdZdf_HDF_01 ? "4:2:2@High" : "4:2:2@Main"}});
    }
    if (kind == ArdZdf_SDF_02) rows.push_back({"Format_Commercial_IfAny", {"DVCPRO 50"}});
    if (kind == ArdZdf_HDF_02 || kind == ArdZdf_HDF_03)
        rows.push_back({"Format_Profile", {Build_Avc_Profile_Level_Text(Avc_High_422, 41, Avc_Intra_Flag)}});
    if (kind == ArdZdf_XDF_01) rows.push_back({"Format_Profile", {Build_Avc_Profile_Level_Text(Avc_High_422, 42, 0)}});
    if (kind == ArdZdf_XDF_02)
        rows.push_back({"Format_Profile", {Build_Avc_Profile_Level_Text(Avc_High_422, 52, Avc_Intra_Flag)}});
    rows.push_back({"Width", {std::to_string(run.Width)}});
    // SDF_01 expects 608 coded lines, 32 more than the 576 in run.Height, so the run's height
    // cannot be used for this kind.
    rows.push_back({"Height", {std::to_string(kind == ArdZdf_SDF_01 ? 608 : run.Height)}});
    if (xdf) rows.push_back({"PixelAspectRatio", {"1.000"}});
    // Values are compared as text, so the three decimals matter: a rate of 25 has to read
    // "25.000".
    rows.push_back({"FrameRate", {std::to_string(run.Frame_Rate) + ".000"}});
    // HDF_02 is the one kind for which two scan types are accepted.
    if (kind == ArdZdf_HDF_02)
        rows.push_back({"ScanType", {"Interlaced", "MBAFF"}});
    else
        rows.push_back({"ScanType", {Is_ArdZdf_Interlaced_Kind(kind) ? "Interlaced" : "Progressive"}});
    // Progressive kinds get no ScanOrder row, so whatever that field holds is not tested for them.
    if (kind == ArdZdf_HDF_02)
        rows.push_back({"ScanOrder", {"TFF", ""}});
    else if (Is_ArdZdf_Interlaced_Kind(kind))
        rows.push_back({"ScanOrder", {kind == ArdZdf_SDF_02 ? "BFF" : "TFF"}});
    rows.push_back({"ChromaSubsampling", {"4:2:2"}});
    rows.push_back({"BitDepth", {kind == ArdZdf_HDF_01 || Is_ArdZdf_SD_Kind(kind) ? "8" : "10"}});
    if (kind == ArdZdf_SDF_01) rows.push_back({"Format_Settings_GOP", {"N=1"}});
    if (xdf) rows.push_back({"colour_range", {"Limited"}});
    // XDF_01 allows one colour description, so three independent rows are enough. XDF_02 allows
    // several combinations, which are tested together after the row loop.
    if (kind == ArdZdf_XDF_01)
        for (const char* name : {"colour_primaries", "transfer_characteristics", "matrix_coefficients"})
            rows.push_back({name, {"BT.709"}});
    if (xdf) {
        const bool intra = kind == ArdZdf_XDF_02;
        rows.push_back({"Format_Settings_CABAC", {intra ? "No" : "Yes"}});
        rows.push_back({"Format_Settings_RefFrames", {intra ? "" : "2"}});
        rows.push_back({"Format_Settings_SliceCount", {std::to_string(run.Slice_Count)}});
    }
    return rows;
}

// Reads video stream 0 only; the caller has already made sure that the parser has exactly one
// video stream.
std::string Field_Text(File__Analyze& parser, const char* name) {
    return parser.Query_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8();
}

// Bit n of the set stands for the value n. The test passes only if the expected value is the
// single one present: for expected 1 the set must be 2. A set of 3 (values 0 and 1) fails, and so
// does 0, where no value was recorded.
void Check_Value_Set(Mxf_ArdZdf_Run& run, const char* field, std::uint16_t set, unsigned expected) {
    if (set != (1u << expected))
        run.Add("Video bitstream field " + std::string(field) + " is wrong (actual " + Build_Bit_List_Text(set) +
                ", expected " + std::to_string(expected) + ")");
}

} // namespace

void Check_Mxf_ArdZdf_Video_Bitstream(Mxf_ArdZdf_Run& run, const std::map<std::uint32_t, Mxf_Essence>& essences) {
    const auto essence = essences.find(run.Picture_Element_Key);
    File__Analyze* parser = essence == essences.end() || essence->second.Parsers.size() != 1
                                ? nullptr
                                : essence->second.Parsers.front().get();
    // An absent essence, several parsers for it or a video stream count other than one all end the
    // group with this single finding, since none of the later checks would have a stream to read.
    if (!parser || parser->Count_Streams(StreamKind::Video) != 1) {
        run.Add("Video stream is missing");
        return;
    }
    const std::uint32_t track_id = essence->second.TrackID;
    // Current_Id holds the track id while this stream is checked, including during the statistics
    // checks. It is empty when the track id is unset.
    run.List.Current_Id = track_id == Unset_Id ? std::string() : std::to_string(track_id);

    for (const Field_Row& row : Expected_Fields(run)) {
        const std::string actual = Field_Text(*parser, row.Name);
        bool accepted = false;
        std::string expected;
        // The loop does not stop at a match because it also builds the message text, such as
        // "Interlaced or MBAFF".
        for (const std::string& value : row.Expected) {
            accepted = accepted || actual == value;
            if (!expected.empty()) expected += " or ";
            expected += Text_Or_None(value);
        }
        if (!accepted)
            run.Add("Video bitstream field " + std::string(row.Name) + " is wrong (actual " + Text_Or_None(actual) +
                    ", expected " + expected + ")");
    }

    // The three colour fields are judged as one set, so a mixture fails even if each value is
    // allowed somewhere: BT.2020 primaries with a BT.709 transfer is a finding. The transfer name
    // is stored in the run only when the whole set is accepted.
    if (run.Kind == ArdZdf_XDF_02) {
        const std::string primaries = Field_Text(*parser, "colour_primaries");
        const std::string transfer = Field_Text(*parser, "transfer_characteristics");
        const std::string matrix = Field_Text(*parser, "matrix_coefficients");
        const bool hdr =
            primaries == "BT.2020" && (transfer == "HLG" || transfer == "PQ") && matrix == "BT.2020 non-constant";
        const bool sdr = primaries == "BT.709" && transfer == "BT.709" && matrix == "BT.709";
        if (hdr || sdr)
            run.Bitstream_Transfer_Name = transfer;
        else
            run.Add("Video bitstream colour description is not HDR (HLG or PQ) with BT.2020 or SDR with BT.709 "
                    "(actual " +
                    Text_Or_None(primaries) + ", " + Text_Or_None(transfer) + ", " + Text_Or_None(matrix) + ")");
    }

    // When the parser has no AVC statistics the pointer is null and these checks are skipped
    // without a finding.
    if (const Avc_Picture_Statistics* statistics = Find_Avc_Picture_Statistics(*parser))
        Check_Mxf_ArdZdf_Avc_Statistics(run, *statistics, essence->second.Element_Size);
    // Cleared so that the track id does not carry over to the groups that run next.
    run.List.Current_Id.clear();
}

// Works on totals, minimums and maximums gathered over the stream, so a finding tells that some
// picture breaks a rule but not which one. An element_size of No_Value stands for a size that is
// not constant.
void Check_Mxf_ArdZdf_Avc_Statistics(Mxf_ArdZdf_Run& run, const Avc_Picture_Statistics& statistics,
                                     std::uint64_t element_size) {
    const Avc_Picture_Statistics& s = statistics;
    // The zero type is handled first because the next branch would otherwise put a NUL character
    // into the message.
    if (s.Pictures == 0 || s.First_Picture_Type == 0)
        run.Add("Video stream does not start with an I picture (actual no picture)");
    else if (s.First_Picture_Type != 'I')
        run.Add("Video stream does not start with an I picture (actual " + std::string(1, s.First_Picture_Type) + ")");

    // Comparing both ends of the range proves that the count never varied: with 4 expected, a
    // range of 4 to 8 fails although its minimum is right.
    const auto slice_count = [&](std::uint64_t expected) {
        if (s.Slice_Count_Minimum != expected || s.Slice_Count_Maximum != expected)
            run.Add("Video slice count is wrong (actual " +
                    Build_Range_Text(s.Slice_Count_Minimum, s.Slice_Count_Maximum) + ", expected " +
                    std::to_string(expected) + ")");
    };
    const bool parameter_sets_missing = s.I_Pictures_Without_Sps > 0 || s.I_Pictures_Without_Pps > 0;

    if (run.Kind == ArdZdf_HDF_02 || run.Kind == ArdZdf_HDF_03) {
        // Both HD intra kinds share this branch, and the height alone selects the slice offset and
        // frame size to expect.
        const bool lines_1080 = run.Height == 1080;
        const std::uint64_t slice_start = lines_1080 ? Slice_Start_1080 : Slice_Start_720;
        const std::uint64_t frame_size = lines_1080 ? Frame_Size_1080 : Frame_Size_720;
        if (s.Max_Gop_Size > 1) run.Add("Video picture is not I");
        if (parameter_sets_missing) run.Add("Video SPS or PPS is missing in a picture");
        // No_Value has to be caught before the comparison, or it would be reported as if it were a
        // real size.
        if (element_size == No_Value)
            run.Add("Video frame size is not constant (expected " + std::to_string(frame_size) + ")");
        else if (element_size != frame_size)
            run.Add("Video frame size is wrong (actual " + std::to_string(element_size) + ", expected " +
                    std::to_string(frame_size) + ")");
        // The offset is measured from the delimiter, so it is judged only if no picture lacks one.
        // One extra byte is tolerated: at 1080 lines, 9728 and 9729 pass while 9727 and 9730 fail.
        if (s.Pictures_Without_Aud > 0)
            run.Add("Video access unit delimiter is missing in a picture");
        else if (s.First_Slice_Offset_Minimum < slice_start || s.First_Slice_Offset_Maximum > slice_start + 1)
            run.Add("Video slices do not start " + std::to_string(slice_start) +
                    " bytes after the access unit delimiter (actual " +
                    Build_Range_Text(s.First_Slice_Offset_Minimum, s.First_Slice_Offset_Maximum) + ")");
        if (s.Sps_Changes > 0 || s.Pps_Changes > 0) run.Add("Video SPS or PPS is not the same in all pictures");
        // Only bit 1, the value 1, is a fault. Unlike Check_Value_Set this accepts an empty set,
        // so a stream in which the flag was never recorded passes: 0 and 1 pass, 2 and 3 fail.
        if (s.Chroma_Loc_Info_Present_Flag & 2)
            run.Add("Video bitstream field chroma_loc_info_present_flag is wrong (actual " +
                    Build_Bit_List_Text(s.Chroma_Loc_Info_Present_Flag) + ", expected 0)");
    } else if (run.Kind == ArdZdf_XDF_02) {
        slice_count(run.Slice_Count);
        // Equal counts mean that every picture is an IDR picture.
        if (s.Pictures != s.Idr_Pictures) run.Add("Video picture is not IDR");
        if (parameter_sets_missing) run.Add("Video SPS or PPS is missing in a picture");
    } else if (run.Kind == ArdZdf_XDF_01) {
        slice_count(run.Slice_Count);
        if (parameter_sets_missing) run.Add("Video SPS or PPS is missing in an I picture");
        if (s.I_Pictures_Without_Buffering_Period > 0) run.Add("Video buffering_period SEI is missing in an I picture");
        if (s.I_Pictures_Without_Recovery_Point > 0) run.Add("Video recovery_point SEI is missing in an I picture");
        if (s.Pictures_Without_Pic_Timing > 0) run.Add("Video pic_timing SEI is missing in a picture");
        if (s.Klv_Sei_Count > 0) run.Add("Video user_data_unregistered SEI contains KLV data");
        // This is an upper limit, so shorter GOPs pass: 24 is accepted and 25 is reported.
        if (s.Max_Gop_Size > Xdf01_Max_Gop)
            run.Add("Video GOP size is wrong (actual " + std::to_string(s.Max_Gop_Size) + ", expected " +
                    std::to_string(Xdf01_Max_Gop) + " or less)");
        if (s.Max_Consecutive_B_Pictures > Xdf01_Max_B_Run)
            run.Add("Video consecutive B picture count is wrong (actual " +
                    std::to_string(s.Max_Consecutive_B_Pictures) + ", expected " + std::to_string(Xdf01_Max_B_Run) +
                    " or less)");
    }

    if (Is_ArdZdf_XDF_Kind(run.Kind)) {
        // These four compare the sets of recorded values, so a parameter that changes within the
        // stream fails even if the expected value also occurs.
        Check_Value_Set(run, "seq_scaling_matrix_present_flag", s.Seq_Scaling_Matrix_Present_Flag, 0);
        Check_Value_Set(run, "log2_max_frame_num_minus4", s.Log2_Max_Frame_Num_Minus4, 0);
        // The coded value is the base-2 logarithm less 4: 1 for XDF_01 means 32 picture order
        // count steps before wrapping, and 0 for XDF_02 means 16.
        Check_Value_Set(run, "log2_max_pic_order_cnt_lsb_minus4", s.Log2_Max_Pic_Order_Cnt_Lsb_Minus4,
                        run.Kind == ArdZdf_XDF_01 ? 1 : 0);
        Check_Value_Set(run, "transform_8x8_mode_flag", s.Transform_8x8_Mode_Flag, 1);
    }
}

} // namespace orbicle
