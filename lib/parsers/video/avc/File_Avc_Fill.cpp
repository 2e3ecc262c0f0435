// AVC stream fields: the Video stream from the first sequence parameter set and what the slices and SEI messages
// collected (sizes of ITU-T H.264 7.4.2.1.1, frame rate and colour of the VUI, HRD bit rates, profile, scan type and
// order, GOP, encoder), the captions' Text streams at the end, and the duplicate output's last frame.
#include "parsers/video/avc/File_Avc.h"

#include "config/Analysis_Config.h"
#include "config/Piece_Sequence.h"
#include "parsers/shared/Colour_Names.h"
#include "parsers/shared/Frame_Rate_Fraction.h"
#include "parsers/video/Nal_Framing.h"
#include "parsers/video/avc/Avc_Profile_Names.h"
#include "parsers/video/avc/Avc_Stream_Texts.h"

#include <cmath>
#include <numeric>
#include <string>

namespace orbicle {

namespace {

constexpr StreamKind Avc_Video = StreamKind::Video;

// Gives the names and texts built as UTF-8 std::string the wide form that the field calls take;
// ASCII literals skip it by being written as u"..." directly.
vosk::WideString Avc_Text(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

// Puts the entries of both HRDs in one list, NAL before VCL, and reduces them to what the overload
// below needs: the first entry's mode and rate, and whether every other entry agrees with them.
// Either pointer may be null, as a VUI need not carry both HRDs.
void Fill_Hrd_BitRate(File__Analyze& parser, std::uint64_t position, const Avc_Hrd_Parameters* nal,
                      const Avc_Hrd_Parameters* vcl) {
    // Points into the SchedSel containers of the two HRDs, so these must stay unchanged until the
    // function returns.
    std::vector<const Avc_Hrd_SchedSel*> entries;
    for (const Avc_Hrd_Parameters* hrd : {nal, vcl})
        if (hrd)
            for (const Avc_Hrd_SchedSel& entry : hrd->SchedSel)
                entries.push_back(&entry);
    // The buffer sizes are written before the modes are compared, so they are kept even when the
    // entries disagree and no bit rate follows.
    for (const Avc_Hrd_SchedSel* entry : entries)
        parser.Fill_Field_By_Name_UInt64(Avc_Video, position, "BufferSize", entry->cpb_size);
    // The comparisons below and the final call use front(), which needs at least one entry.
    if (entries.empty()) return;
    bool same_mode = true, same_rate = true;
    for (const Avc_Hrd_SchedSel* entry : entries) {
        same_mode = same_mode && entry->cbr_flag == entries.front()->cbr_flag;
        same_rate = same_rate && entry->bit_rate == entries.front()->bit_rate;
    }
    Fill_Hrd_BitRate(parser, position, entries.front()->cbr_flag, true, same_mode, entries.front()->bit_rate,
                     same_rate);
}

// Writes a mode only when all entries share it, and a rate only when they share that too. Two VBR
// entries of 8000000 and 10000000 give BitRate_Mode VBR and no BitRate_Maximum; two CBR entries of
// 5000000 give CBR and BitRate_Nominal 5000000. Entries of mixed modes write nothing.
void Fill_Hrd_BitRate(File__Analyze& parser, std::uint64_t position, bool first_cbr, bool any, bool same_mode,
                      std::uint64_t first_rate, bool same_rate) {
    if (!any || !same_mode) return;
    parser.Fill_Field_By_Name(Avc_Video, position, "BitRate_Mode", first_cbr ? u"CBR" : u"VBR");
    if (same_rate)
        parser.Fill_Field_By_Name_UInt64(Avc_Video, position, first_cbr ? "BitRate_Nominal" : "BitRate_Maximum",
                                         first_rate);
}

// Goes through the sets in identifier order. The first one present fills the stream and sets
// Format, which makes Populate_Streams_From_Sps return at once for the later ones. Subset sets
// come second because Fill_Multiview_Profile puts its profile in front of the one the base set has
// written.
void File_Avc::Populate_Streams() {
    for (std::size_t id = 0; id < Sps_Store.size(); ++id)
        if (Sps_Store[id]) Populate_Streams_From_Sps(*Sps_Store[id], id);
    for (std::size_t id = 0; id < Subset_Sps_Store.size(); ++id) {
        if (!Subset_Sps_Store[id]) continue;
        const Avc_Seq_Parameter_Set& sps = *Subset_Sps_Store[id];
        // Without a base set store the subset set describes the whole stream; otherwise it adds
        // only its profile and the view count.
        if (Sps_Store.empty())
            Populate_Streams_From_Sps(sps, id);
        else
            Fill_Multiview_Profile(sps);
        // num_views_minus1 of 1 gives 2 views. Each subset set replaces the count, so the last one
        // present decides.
        Fill_Field_By_Name_UInt32(Avc_Video, 0, "MultiView_Count", sps.num_views_minus1 + 1u, 10, true);
    }
    if (Count_Streams(Avc_Video) != 0 && Earliest_Timecode.Is_Valid())
        Fill_Field_By_Name(Avc_Video, 0, "TimeCode_FirstFrame", Avc_Text(Earliest_Timecode.Format_Text()), true);
}

// position_in_store must be the index of sps in its store: the search for a picture parameter set
// below compares it with seq_parameter_set_id. A stream that exists without a Format is filled
// rather than joined by a second one.
void File_Avc::Populate_Streams_From_Sps(const Avc_Seq_Parameter_Set& sps, std::uint64_t position_in_store) {
    if (Count_Streams(Avc_Video) != 0 && !Query_Field_By_Name_Ref(Avc_Video, 0, "Format").empty()) return;
    if (Count_Streams(Avc_Video) == 0) Create_Stream(Avc_Video);
    // Without replace, a value goes in after those the field already holds, which is how
    // Format_Settings collects several entries; pass true where the new value must stand alone.
    const auto fill = [this](const char* name, const vosk::WideString& value, bool replace = false) {
        Fill_Field_By_Name(Avc_Video, 0, name, value, replace);
    };
    fill("Format", u"AVC");
    fill("Codec", u"AVC");

    // Sizes (ITU-T H.264 7.4.2.1.1). A crop that would leave nothing is not applied to that dimension.
    std::uint8_t chroma = sps.Chroma_Array_Type();
    // Keeps the index inside the two four-entry tables below; an out-of-range value is cropped in
    // units of one luma sample, as for 0.
    if (chroma > 3) chroma = 0;
    static constexpr std::uint64_t Crop_Unit_X[4] = {1, 2, 2, 1};
    static constexpr std::uint64_t Crop_Unit_Y[4] = {1, 2, 1, 1};
    // With frame_mbs_only_flag clear, a map unit covers two macroblock rows of the frame, so both
    // the height and the vertical crop count double. Progressive 4:2:0 with 68 map units and a
    // bottom crop of 4: 16 * 68 = 1088, less 4 * 2 = 8, gives 1080. With the flag clear, 34 map
    // units and a bottom crop of 2: 16 * 2 * 34 = 1088, less 2 * 2 * 2 = 8, gives 1080 again.
    const std::uint64_t field_factor = sps.frame_mbs_only_flag ? 1 : 2;
    // The cast comes before the addition and the multiplication, so that large coded values are
    // computed in 64 bits.
    const std::uint64_t stored_width = 16 * (static_cast<std::uint64_t>(sps.pic_width_in_mbs_minus1) + 1);
    const std::uint64_t stored_height =
        16 * field_factor * (static_cast<std::uint64_t>(sps.pic_height_in_map_units_minus1) + 1);
    const std::uint64_t crop_x =
        (static_cast<std::uint64_t>(sps.frame_crop_left_offset) + sps.frame_crop_right_offset) * Crop_Unit_X[chroma];
    const std::uint64_t crop_y =
        (static_cast<std::uint64_t>(sps.frame_crop_top_offset) + sps.frame_crop_bottom_offset) * Crop_Unit_Y[chroma] *
        field_factor;
    // The strict comparison also protects the unsigned subtraction below, which would wrap if the
    // crop exceeded the stored size.
    const bool cropped_x = crop_x != 0 && crop_x < stored_width;
    const bool cropped_y = crop_y != 0 && crop_y < stored_height;
    const std::uint64_t width = cropped_x ? stored_width - crop_x : stored_width;
    const std::uint64_t height = cropped_y ? stored_height - crop_y : stored_height;

    // Stays 0 without usable VUI timing, which also rules out the bit rate computed from the frame
    // size further down.
    float frame_rate = 0;
    bool pulldown = false;
    if (const Avc_Vui_Parameters* vui = sps.Vui.get()) {
        // The VUI timing gives the rate whether or not fixed_frame_rate_flag is set: encoders (x264 among them)
        // clear the flag on constant-rate streams, and a varying rate shows in the time stamps, not in the flag.
        if (vui->Has(Avc_Vui_Parameters::Timing_Info_Present) && vui->time_scale != 0 && vui->num_units_in_tick != 0) {
            // A tick is normally a field's time, hence two to a frame: time_scale 60000 and
            // num_units_in_tick 1001 give 60000 / 1001 / 2 = 29.970. A Frame_Repeat_Factor of 2
            // halves that, since each picture is then shown twice.
            const std::uint64_t ticks = Ticks_Per_Frame(sps) == 1 ? 1 : 2;
            frame_rate = static_cast<float>(vui->time_scale) / static_cast<float>(vui->num_units_in_tick) /
                         static_cast<float>(ticks) / static_cast<float>(Frame_Repeat_Factor);
            Fill_Field_By_Name_Float(Avc_Video, 0, "FrameRate", frame_rate, 3);
            // The same rate as a fraction, 60000 over 2002 in the example above. ticks is 64 bits
            // wide, so the product is too.
            Fill_Frame_Rate_Fraction(*this, Avc_Video, 0, vui->time_scale,
                                     vui->num_units_in_tick * ticks * Frame_Repeat_Factor);
            // Must follow the plain rate, because it replaces FrameRate when the pictures have
            // unequal display times. It takes the timing without Frame_Repeat_Factor, as it weighs
            // the repeats itself from the picture counts.
            pulldown = Fill_Pulldown_Frame_Rate(vui->time_scale, vui->num_units_in_tick * ticks);
        }
        // A zero in either term gives no usable ratio and would divide by zero. For 1440x1080 with
        // a sample ratio of 4:3, the pixel ratio is 1.333 and the display ratio 1440 * 1.333 /
        // 1080 = 1.778.
        if (vui->sar_width != 0 && vui->sar_height != 0) {
            const double ratio = static_cast<double>(vui->sar_width) / vui->sar_height;
            Fill_Field_By_Name_Float(Avc_Video, 0, "PixelAspectRatio", ratio, 3, true);
            if (width != 0 && height != 0)
                Fill_Field_By_Name_Float(Avc_Video, 0, "DisplayAspectRatio",
                                         static_cast<double>(width) * ratio / static_cast<double>(height), 3, true);
        }
        // -1 stands for a location that is not known. The bottom field's type is added only when
        // it differs from the top's, so equal types appear once.
        if (vui->chroma_sample_loc_type_top_field != -1) {
            fill("ChromaSubsampling_Position",
                 Avc_Text("Type " + std::to_string(vui->chroma_sample_loc_type_top_field)));
            if (vui->chroma_sample_loc_type_bottom_field != -1 &&
                vui->chroma_sample_loc_type_bottom_field != vui->chroma_sample_loc_type_top_field)
                fill("ChromaSubsampling_Position",
                     Avc_Text("Type " + std::to_string(vui->chroma_sample_loc_type_bottom_field)));
        }
        // 2 is the code for unspecified. This value is written before the VUI's own transfer
        // characteristics, so it comes first in the field.
        if (Preferred_Transfer_Characteristics != 2)
            fill("transfer_characteristics",
                 Avc_Text(Get_Transfer_Characteristics_Name(Preferred_Transfer_Characteristics)));
        if (vui->Has(Avc_Vui_Parameters::Video_Signal_Type_Present)) {
            static constexpr const char* Video_Formats[8] = {"Component", "PAL", "NTSC",     "SECAM",
                                                             "MAC",       "",    "Reserved", "Reserved"};
            // The mask keeps the index within the eight entries.
            fill("Standard", Avc_Text(Video_Formats[vui->video_format & 7]));
            fill("colour_range", vui->Has(Avc_Vui_Parameters::Video_Full_Range) ? u"Full" : u"Limited");
            if (vui->Has(Avc_Vui_Parameters::Colour_Description_Present)) {
                fill("colour_description_present", u"Yes");
                fill("colour_primaries", Avc_Text(Get_Colour_Primaries_Name(vui->colour_primaries)));
                fill("transfer_characteristics",
                     Avc_Text(Get_Transfer_Characteristics_Name(vui->transfer_characteristics)));
                fill("matrix_coefficients", Avc_Text(Get_Matrix_Coefficients_Name(vui->matrix_coefficients)));
                // An unspecified matrix says nothing of the colour space; ColorSpace then stays
                // empty here and is chosen from chroma_format_idc further down.
                if (vui->matrix_coefficients != 2)
                    fill("ColorSpace", Avc_Text(Get_Colour_Space_From_Matrix(vui->matrix_coefficients)), true);
            }
        }
        Fill_Hrd_BitRate(*this, 0, vui->Nal_Hrd.get(), vui->Vcl_Hrd.get());
    }

    const vosk::WideString profile =
        Avc_Text(Build_Avc_Profile_Level_Text(sps.profile_idc, sps.level_idc, sps.Constraint_Flags));
    fill("Format_Profile", profile);
    fill("Codec_Profile", profile);

    Fill_Field_By_Name_UInt64(Avc_Video, 0, "Width", width);
    Fill_Field_By_Name_UInt64(Avc_Video, 0, "Height", height);
    if (cropped_x && (sps.frame_crop_left_offset != 0 || sps.frame_crop_right_offset != 0))
        Fill_Field_By_Name_UInt64(Avc_Video, 0, "Stored_Width", stored_width);
    // Written only when a crop was applied, so a 1080-line picture stored in 1088 lines reports
    // both heights, and an uncropped one only Height.
    if (cropped_y && (sps.frame_crop_top_offset != 0 || sps.frame_crop_bottom_offset != 0))
        Fill_Field_By_Name_UInt64(Avc_Video, 0, "Stored_Height", stored_height);

    if (Frame_Repeat_Factor == 2 || Frame_Repeat_Factor == 3) {
        const char16_t* mode = Frame_Repeat_Factor == 2 ? u"Frame doubling" : u"Frame tripling";
        fill("Format_Settings_FrameMode", mode);
        fill("Format_Settings", mode);
    }

    // Scan type: from the coding of the pictures, and the picture timing of the first picture.
    if (sps.mb_adaptive_frame_field_flag && Frame_Pictures != 0) {
        fill("ScanType", u"MBAFF");
        fill("Interlacement", u"MBAFF");
    } else if (sps.frame_mbs_only_flag || (Frame_Pictures != 0 && Field_Pictures == 0)) {
        if (sps.First_Pic_Struct == 3 || sps.First_Pic_Struct == 4) {
            fill("ScanType", u"Interlaced");
            fill("Interlacement", sps.First_Pic_Struct == 3 ? u"TFF" : u"BFF");
            fill("Format_Settings_PictureStructure", u"Frame");
            fill("ScanType_StoreMethod", u"InterleavedFields");
        } else {
            fill("ScanType", u"Progressive");
            fill("Interlacement", u"PPF");
        }
    } else if (Field_Pictures != 0) {
        fill("ScanType", u"Interlaced");
        fill("Interlacement", u"Interlaced");
    }

    // types is a copy, so the pictures still held in the slots can be added for this report
    // without changing Picture_Type_Text. parities serves the scan order, types the GOP.
    std::string parities, types = Picture_Type_Text;
    Build_Order_Texts(parities, types, sps.frame_mbs_only_flag, 0, Used_Slot_End());
    const std::string scan_order = Build_Scan_Order_Text(parities);
    // The order found in the pictures themselves takes precedence over the first pic_struct. In
    // the fallback, 1 and 3 start with the top field, 2 and 4 with the bottom one; 1 and 2 are
    // single fields, 3 and 4 both fields of a frame.
    if (!scan_order.empty()) {
        fill("ScanOrder", Avc_Text(scan_order));
        fill("Interlacement", Avc_Text(scan_order), true);
        fill("ScanType_StoreMethod", u"SeparatedFields", true);
    } else if (sps.First_Pic_Struct >= 1 && sps.First_Pic_Struct <= 4) {
        fill("ScanOrder", sps.First_Pic_Struct == 1 || sps.First_Pic_Struct == 3 ? u"TFF" : u"BFF");
        fill("ScanType_StoreMethod", sps.First_Pic_Struct <= 2 ? u"SeparatedFields" : u"InterleavedFields", true);
    }
    // Comes after all other scan fields, since it replaces them: the fields shown are interlaced,
    // but the pictures under the pulldown are whole frames.
    if (pulldown) {
        fill("ScanOrder", u"2:3 Pulldown", true);
        fill("ScanType", u"Progressive", true);
        fill("Interlacement", u"PPF", true);
    }
    // A piece of a sequence (a playlist's time line) may hold too few GOPs to tell its structure alone: the merge
    // of the pieces takes the GOP they agree on.
    const std::string gop = Build_Gop_Text(types, Per_File_Config && Per_File_Config->Piece_Sequence ? 1 : 4);
    if (!gop.empty()) fill("Format_Settings_GOP", Avc_Text(gop));

    // An intra-only stream whose frames all have one size has a constant bit rate.
    if (Query_Field_By_Name_Ref(Avc_Video, 0, "BitRate").empty() && gop == "N=1" && frame_rate > 0 &&
        Frame_Size_Counts.size() == 1) {
        const double bit_rate = static_cast<double>(Frame_Size_Counts.begin()->first) * frame_rate * 8;
        Fill_Field_By_Name_Float(Avc_Video, 0, "BitRate", bit_rate, 0);
        fill("BitRate_Mode", u"CBR", true);
    }

    if (!Library_Text.empty()) {
        for (const StreamKind kind : {StreamKind::General, Avc_Video}) {
            Fill_Field_By_Name(kind, 0, "Encoded_Library", Library_Text);
            if (!Library_Name.empty()) Fill_Field_By_Name(kind, 0, "Encoded_Library_Name", Library_Name);
            if (!Library_Version.empty()) Fill_Field_By_Name(kind, 0, "Encoded_Library_Version", Library_Version);
            if (!Library_Settings.empty()) Fill_Field_By_Name(kind, 0, "Encoded_Library_Settings", Library_Settings);
        }
    }
    // The HRD's nominal rate, written earlier, takes precedence over this text.
    if (!Nominal_Bit_Rate_Text.empty() && Query_Field_By_Name_Ref(Avc_Video, 0, "BitRate_Nominal").empty())
        fill("BitRate_Nominal", Avc_Text(Nominal_Bit_Rate_Text));
    if (!Container_Profile_Text.empty()) fill("MuxingMode", Container_Profile_Text);

    // The first picture parameter set that refers to this sequence parameter set decides the
    // entropy coding; if none does, the CABAC fields stay unset.
    for (const auto& pps : Pps_Store) {
        if (!pps || pps->seq_parameter_set_id != position_in_store) continue;
        if (pps->entropy_coding_mode_flag) {
            fill("Format_Settings", u"CABAC");
            fill("Format_Settings_CABAC", u"Yes");
            fill("Codec_Settings", u"CABAC");
            fill("Codec_Settings_CABAC", u"Yes");
        } else {
            fill("Format_Settings_CABAC", u"No");
            fill("Codec_Settings_CABAC", u"No");
        }
        break;
    }
    if (sps.max_num_ref_frames != 0) {
        const vosk::WideString count = vosk::Make_WideString_Int64u(sps.max_num_ref_frames);
        fill("Format_Settings", count + u" Ref Frames");
        fill("Codec_Settings", count + u" Ref Frames");
        fill("Format_Settings_RefFrames", count);
        fill("Codec_Settings_RefFrames", count);
    }

    // 4:4:4 gets no colour space here, because it can carry RGB as well as YUV and only the matrix
    // coefficients tell them apart.
    if (Query_Field_By_Name_Ref(Avc_Video, 0, "ColorSpace").empty()) {
        if (sps.chroma_format_idc == 0)
            fill("ColorSpace", u"Y");
        else if (sps.chroma_format_idc == 1 || sps.chroma_format_idc == 2)
            fill("ColorSpace", u"YUV");
    }
    if (sps.chroma_format_idc >= 1 && sps.chroma_format_idc <= 3) {
        static constexpr const char16_t* Subsamplings[4] = {u"", u"4:2:0", u"4:2:2", u"4:4:4"};
        fill("ChromaSubsampling", Subsamplings[sps.chroma_format_idc]);
    }
    // Luma and chroma of different depths have no single value, so nothing is written; 2 in both
    // gives 10 bits.
    if (sps.bit_depth_luma_minus8 == sps.bit_depth_chroma_minus8)
        Fill_Field_By_Name_UInt32(Avc_Video, 0, "BitDepth", sps.bit_depth_luma_minus8 + 8u);

    // Slice_Count can be above the maximum recorded so far, so the larger one is taken. A single
    // slice per picture is not reported.
    const std::uint64_t slices = std::max(Slice_Count_Maximum, Slice_Count);
    if (slices > 1) Fill_Field_By_Name_UInt64(Avc_Video, 0, "Format_Settings_SliceCount", slices);

    // An HDR_Format already present stays, the mastering display values replace a differing one,
    // and other fields go in after what is there. current is compared before fill changes the
    // field it refers to.
    for (const auto& [name, value] : Hdr_Field_Map) {
        if (value.empty()) continue;
        const vosk::WideString& current = Query_Field_By_Name_Ref(Avc_Video, 0, name.c_str());
        if (name == "HDR_Format") {
            if (current.empty()) fill(name.c_str(), value);
        } else if (name == "MasteringDisplay_ColorPrimaries" || name == "MasteringDisplay_Luminance") {
            if (current != value) fill(name.c_str(), value, true);
        } else {
            fill(name.c_str(), value);
        }
    }
    if (!MaxCLL_Text.empty()) fill("MaxCLL", MaxCLL_Text);
    if (!MaxFALL_Text.empty()) fill("MaxFALL", MaxFALL_Text);
}

// Pictures shown for three fields (pic_struct 5 and 6, soft pulldown), or some repeated (7 and 8) and others not: the
// rate is that of the pictures, the picture timing's the original one. Pictures of two and three fields in turn are 2:3
// pulldown, whose rate is four fifths of the original one (24000/1001 of 30000/1001), as MPEG-2 video's
// repeat_first_field gives. True for 2:3 pulldown.
bool File_Avc::Fill_Pulldown_Frame_Rate(std::uint64_t time_scale, std::uint64_t ticks_per_frame) {
    // Groups the pictures by display time: pic_struct 0, 3 and 4 last two fields, 5 and 6 three, 7
    // four and 8 six. Single fields, 1 and 2, are not counted.
    const std::uint64_t two = Pic_Struct_Counts[0] + Pic_Struct_Counts[3] + Pic_Struct_Counts[4];
    const std::uint64_t three = Pic_Struct_Counts[5] + Pic_Struct_Counts[6];
    // Pictures all shown alike are the picture timing's rate, divided by the repeat of doubled or tripled frames.
    const int kinds = (two != 0) + (three != 0) + (Pic_Struct_Counts[7] != 0) + (Pic_Struct_Counts[8] != 0);
    // Returning here leaves the FrameRate written by the caller. Past this point at least one
    // picture is counted, so the divisor fields below is not 0.
    if (three == 0 && kinds < 2) return false;
    const std::uint64_t pictures = two + three + Pic_Struct_Counts[7] + Pic_Struct_Counts[8];
    const std::uint64_t fields = 2 * two + 3 * three + 4 * Pic_Struct_Counts[7] + 6 * Pic_Struct_Counts[8];
    // Both terms must be nonzero, which the caller's check of the VUI timing ensures. Dividing by
    // the common divisor turns 60000 over 2002 into 30000 over 1001.
    const auto fill_rate = [this](const char* name, std::uint64_t numerator, std::uint64_t denominator) {
        const std::uint64_t divisor = std::gcd(numerator, denominator);
        numerator /= divisor;
        denominator /= divisor;
        const std::string base(name);
        Fill_Field_By_Name_Float(Avc_Video, 0, name, static_cast<double>(numerator) / static_cast<double>(denominator),
                                 3, true);
        Fill_Field_By_Name_UInt64(Avc_Video, 0, (base + "_Num").c_str(), numerator, 10, true);
        Fill_Field_By_Name_UInt64(Avc_Video, 0, (base + "_Den").c_str(), denominator, 10, true);
    };
    fill_rate("FrameRate_Original", time_scale, ticks_per_frame);
    // In decoding order a window of the stream may hold one picture of either kind more than the cadence.
    const bool cadence_2_3 = Pic_Struct_Counts[7] == 0 && Pic_Struct_Counts[8] == 0 && two >= 2 &&
                             (two > three ? two - three : three - two) <= 2;
    // Uses the exact four fifths rather than the counted average, which an incomplete cadence
    // would distort: 12 pictures of two fields and 11 of three give 46 / 57 = 0.807 instead of
    // 0.8. Without the cadence the average is used: ten pictures of three fields each give 20 / 30
    // of the original rate.
    if (cadence_2_3)
        fill_rate("FrameRate", time_scale * 4, ticks_per_frame * 5);
    else
        fill_rate("FrameRate", time_scale * 2 * pictures, ticks_per_frame * fields);
    return cadence_2_3;
}

// The multiview profile first, the base view's after it.
void File_Avc::Fill_Multiview_Profile(const Avc_Seq_Parameter_Set& sps) {
    // The stream may not exist yet, as this path does not go through Populate_Streams_From_Sps.
    if (Count_Streams(Avc_Video) == 0) Create_Stream(Avc_Video);
    // Held as an object of its own, because the next call replaces the field and the old text is
    // put back after it.
    const vosk::WideString previous = Query_Field_By_Name(Avc_Video, 0, "Format_Profile");
    Fill_Field_By_Name(Avc_Video, 0, "Format_Profile",
                       Avc_Text(Build_Avc_Profile_Level_Text(sps.profile_idc, sps.level_idc, sps.Constraint_Flags)),
                       true);
    if (!previous.empty()) Fill_Field_By_Name(Avc_Video, 0, "Format_Profile", previous);
}

// Ends the open picture statistics first, then the duplicate output, and then writes what only the
// end of the stream can tell. Duration comes from time stamps for a sub-parser or a stream read to
// its end, or from a frame count when the tail was only counted; otherwise none is written here.
void File_Avc::Conclude_Streams() {
    Close_Picture_Statistics();
    Duplicate_Output.Finish(Duplicate_Timing());

    // The duration: from the first picture's decoding time to the end of the last picture, which does not depend
    // on how far the presentation times run ahead of the decoding times (B pictures referring to B pictures); from
    // the presentation times when decoding times are not known.
    if (Count_Streams(Avc_Video) != 0 && (Is_Sub_Parser || (Source_Size != No_Value && Last_Unit_End == Source_Size))) {
        // The strict comparisons keep the unsigned differences from wrapping, and a span left at 0
        // writes no Duration. Spans are in nanoseconds and are rounded to milliseconds: 41708333
        // gives 42.
        std::uint64_t span = 0;
        if (First_DTS != No_Value && Last_DTS_End != No_Value && Last_DTS_End > First_DTS)
            span = Last_DTS_End - First_DTS;
        else if (First_PTS != No_Value && Last_PTS > First_PTS)
            span = Last_PTS - First_PTS;
        if (span != 0) Fill_Field_By_Name_UInt64(Avc_Video, 0, "Duration", (span + 500000) / 1000000, 10, true);
    } else if (Counting_Tail && Count_Streams(Avc_Video) != 0) {
        // The head parsed and the rest counted: the frames of the whole stream, at the head's frame rate (its
        // fraction where it has one).
        const std::uint64_t frames = Frame_Count + Tail_Frames;
        // 1000 frames in the head and 500 counted after it, at 30000/1001, give 1500 * 1000 * 1001
        // / 30000 = 50050 ms. The fraction is preferred because FrameRate is filled with three
        // decimals only.
        Fill_Field_By_Name_UInt64(Avc_Video, 0, "FrameCount", frames, 10, true);
        const double numerator = Query_Field_By_Name_Ref(Avc_Video, 0, "FrameRate_Num").Parse_Float64();
        const double denominator = Query_Field_By_Name_Ref(Avc_Video, 0, "FrameRate_Den").Parse_Float64();
        const double rate = numerator > 0 && denominator > 0
                                ? numerator / denominator
                                : Query_Field_By_Name_Ref(Avc_Video, 0, "FrameRate").Parse_Float64();
        if (rate > 0)
            Fill_Field_By_Name_Float(Avc_Video, 0, "Duration", static_cast<double>(frames) * 1000 / rate, 0, true);
    }

    // Captions still waiting to be put in order must be passed on before the caption parser is
    // finished below.
    Flush_Reordered_Captions();
    if (Caption_Parser && Caption_Parser->Is_Accepted()) {
        // Removes Text streams from an earlier fill, which the import would otherwise duplicate.
        Clear_Streams_Of_Kind(StreamKind::Text);
        // A stream of its own whose end was not read: its captions were read in part (a container tells its
        // track parsers itself).
        if (!Is_Sub_Parser && (Source_Size == No_Value || Last_Unit_End < Source_Size))
            Reset_For_Finishing(*Caption_Parser);
        // The parser must be finished before the import, so that the streams taken over include
        // what finishing it writes.
        Finish_Sub_Parser(Caption_Parser.get());
        Import_All_Streams(*Caption_Parser);
        // A rating from the captions replaces the present one, while a title is taken only where
        // there is none.
        const vosk::WideString law_rating = Caption_Parser->Query_Field_By_Name(StreamKind::General, 0, "LawRating");
        if (!law_rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", law_rating, true);
        const vosk::WideString title = Caption_Parser->Query_Field_By_Name(StreamKind::General, 0, "Title");
        if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
        const bool read_to_end = Source_Size != No_Value && Last_Unit_End == Source_Size;
        // Names the carriage in front of each caption stream's own muxing mode. For a stream of
        // its own not read to the end, Duration is removed, as it would cover only the captions
        // read; a sub-parser keeps it.
        for (std::uint64_t k = 0; k < Count_Streams(StreamKind::Text); ++k) {
            const vosk::WideString muxing = Query_Field_By_Name(StreamKind::Text, k, "MuxingMode");
            Fill_Field_By_Name(StreamKind::Text, k, "MuxingMode", u"SCTE 128 / " + muxing, true);
            if (!Is_Sub_Parser && !read_to_end) Clear_Field_By_Name(StreamKind::Text, k, "Duration");
        }
    }
}

} // namespace orbicle
