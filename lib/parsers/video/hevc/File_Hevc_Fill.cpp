// HEVC stream fields: the Video stream from the parameter sets (sizes after the conformance window, profile text,
// scan type and order, chroma, bit depth, colour description, frame rate, aspect ratio, HRD bit rates), the encoder
// identification and the HDR metadata of the SEI messages; at the end the Dolby Vision summary and the Text streams
// of the captions.
#include "parsers/video/hevc/File_Hevc.h"

#include "config/Global_Config.h"
#include "parsers/shared/Colour_Names.h"
#include "parsers/shared/Frame_Rate_Fraction.h"
#include "parsers/video/Nal_Framing.h"
#include "parsers/video/avc/Avc_Stream_Texts.h"
#include "parsers/video/hevc/Hevc_Profile_Names.h"

#include <cmath>
#include <string>

namespace orbicle {

namespace {

constexpr StreamKind Hevc_Video = StreamKind::Video;

// Fill_Hdr_Fields indexes this table directly with the key of Hdr_Field_Map, so the order of the
// names must follow the numeric values of those keys. A key of 6 or more would read past the end,
// so a new HDR field needs its name added here at the matching place.
constexpr const char* Hevc_Hdr_Field_Names[6] = {"HDR_Format",
                                                 "HDR_Format_Version",
                                                 "HDR_Format_Settings",
                                                 "HDR_Format_Compatibility",
                                                 "MasteringDisplay_ColorPrimaries",
                                                 "MasteringDisplay_Luminance"};

vosk::WideString Hevc_Text(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// True for the pictures that hold a single field: 1 and 2 are a lone top or bottom field, 9 to 12
// a field paired with the previous or the next one. Values 3 to 6 give false although they are
// interlaced, because there both fields sit in one coded frame and the coded height is already the
// full height.
bool Hevc_Field_Pic_Struct(std::uint8_t pic_struct) {
    return pic_struct == 1 || pic_struct == 2 || (pic_struct >= 9 && pic_struct <= 12);
}

} // namespace

// Monochrome (0) and values above 3, such as the 255 stored for a multilayer extension set, give
// an empty string rather than null, so callers can append the result or test its first character
// without a null check.
const char* Get_Hevc_Chroma_Format_Name(std::uint8_t chroma_format_idc) {
    switch (chroma_format_idc) {
    case 1:
        return "4:2:0";
    case 2:
        return "4:2:2";
    case 3:
        return "4:4:4";
    default:
        return "";
    }
}

// Gives field_coding separately from interlaced because they answer different questions: the first
// says that a coded picture is half a frame, which doubles the height and halves the frame rate
// and the frame count; the second only describes the content. Both interlaced and progressive may
// stay false, and then no scan type is filled.
Hevc_Scan_Info Derive_Hevc_Scan_Info(const Hevc_Seq_Parameter_Set& sps) {
    Hevc_Scan_Info info;
    info.pic_struct = sps.Pic_Struct;
    info.source_scan_type = sps.Source_Scan_Type;
    info.field_coding =
        (sps.Vui && sps.Vui->Has(Hevc_Vui_Parameters::Field_Seq)) || Hevc_Field_Pic_Struct(sps.Pic_Struct);
    const Hevc_Profile_Tier_Level& ptl = sps.Profile_Tier_Level;
    // A pic_struct of 0 to 12 settles the matter, and the weaker hints below are not consulted. 0,
    // 7 and 8 are whole frames shown once, twice or three times, hence progressive; the others
    // name fields. Thus pic_struct 3 gives interlaced even if the profile flags claim a
    // progressive source.
    if (info.pic_struct <= 12) {
        info.interlaced = !(info.pic_struct == 0 || info.pic_struct == 7 || info.pic_struct == 8);
        info.progressive = !info.interlaced;
        return info;
    }
    // Without a usable pic_struct, one sign of interlacing is enough. The profile flags count only
    // when they contradict each other: 0 and 1 mean interlaced, 1 and 0 progressive, while 0/0 and
    // 1/1 say nothing and leave the decision to source_scan_type.
    info.interlaced = info.field_coding || info.source_scan_type == 0 ||
                      (ptl.general_progressive_source_flag == 0 && ptl.general_interlaced_source_flag == 1);
    if (!info.interlaced)
        info.progressive = info.source_scan_type == 1 ||
                           (ptl.general_progressive_source_flag == 1 && ptl.general_interlaced_source_flag == 0);
    return info;
}

void File_Hevc::Populate_Streams() {
    // An FLV-fed parser only registers its parameter sets: the container describes the stream.
    if (Config_Record_Flv) return;
    if (Count_Streams(Hevc_Video) == 0) Create_Stream(Hevc_Video);
    Fill_Field_By_Name(Hevc_Video, 0, "Format", u"HEVC");
    Fill_Field_By_Name(Hevc_Video, 0, "Codec", u"HEVC");

    // The video parameter sets come before the sequence sets because Fill_Profile_Text keeps the
    // first profile text it finds outside the legacy display. A stream with several profiles is
    // thus named after the last one in its list, not after the base layer profile that the
    // sequence set would give.
    for (const auto& vps : Video_Parameter_Sets) {
        if (!vps || vps->Profiles.size() < 2) continue;
        Fill_Profile_Text(vps->Profiles.back());
        if (!vps->View_Ids.empty()) {
            std::uint32_t views = 0;
            // An id of 0xFFFF is left out of the count: the ids 0, 1 and 0xFFFF give a
            // MultiView_Count of 2.
            for (const std::uint16_t id : vps->View_Ids)
                if (id != 0xFFFF) ++views;
            Fill_Field_By_Name_UInt32(Hevc_Video, 0, "MultiView_Count", views);
        }
    }
    for (const auto& sps : Seq_Parameter_Sets)
        if (sps) Populate_Streams_From_Sps(*sps);

    for (const StreamKind kind : {StreamKind::General, Hevc_Video}) {
        if (!Encoded_Library_Text.empty()) Fill_Field_By_Name(kind, 0, "Encoded_Library", Encoded_Library_Text);
        if (!Encoded_Library_Name_Text.empty())
            Fill_Field_By_Name(kind, 0, "Encoded_Library_Name", Encoded_Library_Name_Text);
        if (!Encoded_Library_Version_Text.empty())
            Fill_Field_By_Name(kind, 0, "Encoded_Library_Version", Encoded_Library_Version_Text);
        if (!Encoded_Library_Settings_Text.empty())
            Fill_Field_By_Name(kind, 0, "Encoded_Library_Settings", Encoded_Library_Settings_Text);
    }

    Fill_Hdr_Fields();
    if (!EtsiTS103433_Text.empty()) {
        Fill_Field_By_Name(Hevc_Video, 0, "EtsiTS103433", EtsiTS103433_Text);
        Set_Field_Options(Hevc_Video, 0, "EtsiTS103433", "N NTN");
    }
    if (!MaxCLL_Text.empty()) Fill_Field_By_Name(Hevc_Video, 0, "MaxCLL", MaxCLL_Text);
    if (!MaxFALL_Text.empty()) Fill_Field_By_Name(Hevc_Video, 0, "MaxFALL", MaxFALL_Text);
    // -1 means that no VUI carried a chroma location. The bottom field is listed only if it
    // differs from the top one, so the usual pair 0 and 0 gives a single "Type 0", while 0 and 2
    // give "Type 0" and "Type 2".
    if (Chroma_Loc_Top != -1) {
        Fill_Field_By_Name(Hevc_Video, 0, "ChromaSubsampling_Position",
                           Hevc_Text("Type " + std::to_string(Chroma_Loc_Top)));
        if (Chroma_Loc_Bottom != -1 && Chroma_Loc_Bottom != Chroma_Loc_Top)
            Fill_Field_By_Name(Hevc_Video, 0, "ChromaSubsampling_Position",
                               Hevc_Text("Type " + std::to_string(Chroma_Loc_Bottom)));
    }
    if (Ambient_Illuminance != 0 && !Ambient_Illuminance_Text.empty()) {
        Fill_Field_By_Name_Float(Hevc_Video, 0, "AmbientViewingEnvironment_Illuminance", Ambient_Illuminance, 3);
        Set_Field_Options(Hevc_Video, 0, "AmbientViewingEnvironment_Illuminance", "N NF");
        Fill_Field_By_Name(Hevc_Video, 0, "AmbientViewingEnvironment_Illuminance/String", Ambient_Illuminance_Text);
    }
    if (!Ambient_Chromaticity_Text.empty())
        Fill_Field_By_Name(Hevc_Video, 0, "AmbientViewingEnvironment_Chromaticity", Ambient_Chromaticity_Text);
}

// Handles base layer sets alone. Sets of the other layers may hold the placeholders 255 and
// 0xFFFFFFFF written by Parse_Seq_Parameter_Set for values they inherit, and these must not reach
// the size or bit depth fields.
void File_Hevc::Populate_Streams_From_Sps(const Hevc_Seq_Parameter_Set& sps) {
    if (sps.nuh_layer_id != 0) return;
    const auto fill = [this](const char* name, const vosk::WideString& value, bool replace = false) {
        Fill_Field_By_Name(Hevc_Video, 0, name, value, replace);
    };
    const Hevc_Scan_Info scan = Derive_Hevc_Scan_Info(sps);

    // Sizes after the conformance window (ITU-T H.265 7.4.3.2.1), in luma samples.
    static constexpr std::uint64_t Sub_Width[4] = {1, 2, 2, 1};
    static constexpr std::uint64_t Sub_Height[4] = {1, 2, 1, 1};
    // The window offsets count chroma samples, so the factor depends on the subsampling. With
    // separate colour planes each plane is coded like a monochrome picture, so the factor is 1
    // whatever chroma_format_idc says. The mask keeps the index inside the two tables of four.
    const std::uint8_t chroma = sps.separate_colour_plane_flag ? 0 : sps.chroma_format_idc & 3;
    // Widening to 64 bits before the addition keeps two large 32-bit offsets from wrapping to a
    // small, plausible crop.
    const std::uint64_t crop_x =
        (static_cast<std::uint64_t>(sps.conf_win_left_offset) + sps.conf_win_right_offset) * Sub_Width[chroma];
    const std::uint64_t crop_y =
        (static_cast<std::uint64_t>(sps.conf_win_top_offset) + sps.conf_win_bottom_offset) * Sub_Height[chroma];
    // A window that would leave nothing is not applied to that dimension: the coded size is shown.
    const std::uint64_t field_factor = scan.field_coding ? 2 : 1;
    // The strict comparison also protects the unsigned subtractions below, which would otherwise
    // wrap to a huge size. For 4:2:0, a coded height of 1088 with a bottom offset of 4 gives
    // crop_y = 4 * 2 = 8 and a height of 1080; Stored_Height then keeps the 1088.
    const bool cropped_x = crop_x != 0 && crop_x < sps.pic_width_in_luma_samples;
    const bool cropped_y = crop_y != 0 && crop_y < sps.pic_height_in_luma_samples;
    const std::uint64_t width = sps.pic_width_in_luma_samples - (cropped_x ? crop_x : 0);
    // With field coding the set describes one field, so the height is doubled after the crop: a
    // coded 544 less a crop of 4 gives 540, shown as 1080.
    const std::uint64_t height = (sps.pic_height_in_luma_samples - (cropped_y ? crop_y : 0)) * field_factor;

    Fill_Profile_Text(sps.Profile_Tier_Level);
    Fill_Field_By_Name_UInt64(Hevc_Video, 0, "Width", width);
    Fill_Field_By_Name_UInt64(Hevc_Video, 0, "Height", height);
    if (cropped_x) Fill_Field_By_Name_UInt64(Hevc_Video, 0, "Stored_Width", sps.pic_width_in_luma_samples);
    if (cropped_y)
        Fill_Field_By_Name_UInt64(Hevc_Video, 0, "Stored_Height",
                                  static_cast<std::uint64_t>(sps.pic_height_in_luma_samples) * field_factor);

    // Scan type, from the first picture timing of the set, else from the coding and the profile flags.
    const auto scan_fields = [&fill](const char16_t* store, const char16_t* order, const char16_t* interlacement) {
        fill("ScanType", u"Interlaced");
        if (store) fill("ScanType_StoreMethod", store);
        if (order) fill("ScanOrder", order);
        fill("Interlacement", interlacement);
    };
    switch (scan.pic_struct) {
    case 1:
    case 2: {
        // A lone field does not tell which of the two came first in the frame, so the order comes
        // from the parity noted for the first field of the set. With neither 1 nor 2 there,
        // ScanOrder is left out and Interlacement falls back to the plain "Interlaced".
        const char16_t* order = sps.First_Field_Parity == 1 ? u"TFF" : sps.First_Field_Parity == 2 ? u"BFF" : nullptr;
        scan_fields(u"SeparatedFields", order, order ? order : u"Interlaced");
        break;
    }
    case 3:
    case 5:
        scan_fields(u"InterleavedFields", u"TFF", u"TFF");
        fill("Format_Settings_PictureStructure", u"Frame");
        break;
    case 4:
    case 6:
        scan_fields(u"InterleavedFields", u"BFF", u"BFF");
        fill("Format_Settings_PictureStructure", u"Frame");
        break;
    // The order follows from the pairing, not from the parity of the field itself. 9 is a top
    // field paired with the previous bottom field and 12 a bottom field paired with the next top
    // field, so the bottom field comes first in both; 10 and 11 are the mirror case.
    case 9:
    case 12:
        scan_fields(u"SeparatedFields", u"BFF", u"BFF");
        break;
    case 10:
    case 11:
        scan_fields(u"SeparatedFields", u"TFF", u"TFF");
        break;
    case 0:
    case 7:
    case 8:
        fill("ScanType", u"Progressive");
        fill("Interlacement", u"PPF");
        break;
    default:
        if (scan.interlaced) {
            scan_fields(scan.field_coding ? u"SeparatedFields" : nullptr, nullptr, u"Interlaced");
        } else if (scan.progressive) {
            fill("ScanType", u"Progressive");
            fill("Interlacement", u"PPF");
        }
        break;
    }

    // 4:4:4 is left open here because it can carry RGB as well as YUV. The matrix coefficients of
    // the VUI, when given, decide further down and replace whatever was filled here.
    if (sps.chroma_format_idc == 0)
        fill("ColorSpace", u"Y");
    else if (sps.chroma_format_idc == 1 || sps.chroma_format_idc == 2)
        fill("ColorSpace", u"YUV");
    const char* subsampling = Get_Hevc_Chroma_Format_Name(sps.chroma_format_idc);
    if (*subsampling) fill("ChromaSubsampling", Hevc_Text(subsampling));
    // There is a single field for the depth, so nothing is written when luma and chroma differ,
    // such as 10 bits with 8.
    if (sps.bit_depth_luma_minus8 == sps.bit_depth_chroma_minus8)
        Fill_Field_By_Name_UInt32(Hevc_Video, 0, "BitDepth", sps.bit_depth_luma_minus8 + 8u);

    // The preferred transfer characteristics of the SEI come before those of the VUI.
    if (Preferred_Transfer_Characteristics != 2)
        fill("transfer_characteristics",
             Hevc_Text(Get_Transfer_Characteristics_Name(Preferred_Transfer_Characteristics)));

    const Hevc_Vui_Parameters* vui = sps.Vui.get();
    if (!vui) return;
    // Both values are divisors, here or in the fraction, so a zero in either leaves the rate out.
    // In field coding the tick rate counts fields: 60000 / 1001 / 2 gives 29.970, and the fraction
    // gets the same halving by doubling its denominator to 2002.
    if (vui->num_units_in_tick != 0 && vui->time_scale != 0) {
        Fill_Field_By_Name_Float(
            Hevc_Video, 0, "FrameRate",
            static_cast<double>(vui->time_scale) / vui->num_units_in_tick / static_cast<double>(field_factor), 3);
        Fill_Frame_Rate_Fraction(*this, Hevc_Video, 0, vui->time_scale, vui->num_units_in_tick * field_factor);
    }
    // A zero side means that no usable ratio was read, and the display ratio is then left out as
    // well. It is taken from the cropped size: 1440 by 1080 with samples of 4:3 gives 1440 * 1.333
    // / 1080 = 1.778.
    if (vui->sar_width != 0 && vui->sar_height != 0) {
        const float ratio = static_cast<float>(vui->sar_width) / static_cast<float>(vui->sar_height);
        Fill_Field_By_Name_Float(Hevc_Video, 0, "PixelAspectRatio", ratio, 3, true);
        if (width != 0 && height != 0)
            Fill_Field_By_Name_Float(Hevc_Video, 0, "DisplayAspectRatio",
                                     static_cast<double>(width) * ratio / static_cast<double>(height), 3, true);
    }
    if (vui->Has(Hevc_Vui_Parameters::Video_Signal_Type_Present)) {
        static constexpr const char* Video_Formats[8] = {"Component", "PAL", "NTSC",     "SECAM",
                                                         "MAC",       "",    "Reserved", "Reserved"};
        fill("Standard", Hevc_Text(Video_Formats[vui->video_format & 7]));
        fill("colour_range", vui->Has(Hevc_Vui_Parameters::Video_Full_Range) ? u"Full" : u"Limited");
        if (vui->Has(Hevc_Vui_Parameters::Colour_Description_Present)) {
            fill("colour_description_present", u"Yes");
            fill("colour_primaries", Hevc_Text(Get_Colour_Primaries_Name(vui->colour_primaries)));
            fill("transfer_characteristics",
                 Hevc_Text(Get_Transfer_Characteristics_Name(vui->transfer_characteristics)));
            fill("matrix_coefficients", Hevc_Text(Get_Matrix_Coefficients_Name(vui->matrix_coefficients)));
            // The matrix says more than the chroma format does, so its colour space replaces the
            // earlier value; an unspecified matrix (2) leaves that value alone.
            if (vui->matrix_coefficients != 2)
                fill("ColorSpace", Hevc_Text(Get_Colour_Space_From_Matrix(vui->matrix_coefficients)), true);
        }
    }

    // HRD: the buffer of every entry, and the bit rate when the entries agree.
    const Hevc_Hrd_SchedSel* first = nullptr;
    bool same_mode = true, same_rate = true;
    for (const auto* list : {vui->Nal_Hrd.get(), vui->Vcl_Hrd.get()}) {
        if (!list) continue;
        for (const Hevc_Hrd_SchedSel& entry : *list) {
            if (entry.cpb_size != 0xFFFFFFFFu) Fill_Field_By_Name_UInt64(Hevc_Video, 0, "BufferSize", entry.cpb_size);
            if (!first) {
                first = &entry;
                continue;
            }
            same_mode = same_mode && entry.cbr_flag == first->cbr_flag;
            same_rate = same_rate && entry.bit_rate == first->bit_rate;
        }
    }
    Fill_Hrd_BitRate(*this, 0, first && first->cbr_flag, first != nullptr, same_mode, first ? first->bit_rate : 0,
                     same_rate);
}

void File_Hevc::Fill_Profile_Text(const Hevc_Profile_Tier_Level& ptl) {
    // Outside the legacy display the first non-empty profile text wins, so later parameter sets do
    // not add to it. The legacy display lets each call through.
    const bool legacy = Global_Config::Instance().Get_LegacyStreamDisplay();
    if (!legacy && Count_Streams(Hevc_Video) != 0 && !Query_Field_By_Name_Ref(Hevc_Video, 0, "Format_Profile").empty())
        return;
    std::string text;
    // A profile space other than 0 gives the other codes a meaning not known here, so the text
    // stays empty. That also covers the 255 stored for multilayer extension sets.
    if (ptl.general_profile_space == 0) {
        // Profile 4 covers the whole family of format range extensions, so its name is put
        // together from the constraint flags. They are nested, a 4:2:0 stream normally setting the
        // 4:2:2 flag as well, hence the tests run from the narrowest limit to the widest. The bit
        // depth below is chosen in the same way, 10 before 12 before 14.
        if (ptl.general_profile_idc == 4) {
            if (ptl.general_max_monochrome_constraint_flag) {
                text = "Monochrome";
            } else {
                text = "Main ";
                text += Get_Hevc_Chroma_Format_Name(ptl.general_max_420chroma_constraint_flag   ? 1
                                                    : ptl.general_max_422chroma_constraint_flag ? 2
                                                                                                : 3);
            }
            if (ptl.general_intra_constraint_flag && ptl.general_one_picture_only_constraint_flag)
                text += " Still Picture";
            else if (ptl.general_intra_constraint_flag)
                text += " Intra";
        } else if (ptl.general_profile_idc != 0) {
            text = Get_Hevc_Profile_Name(ptl.general_profile_idc);
        }
        if ((ptl.general_profile_idc == 4 || ptl.general_profile_idc == 6 || ptl.general_profile_idc == 7) &&
            !ptl.general_max_8bit_constraint_flag)
            text += ptl.general_max_10bit_constraint_flag   ? " 10"
                    : ptl.general_max_12bit_constraint_flag ? " 12"
                    : ptl.general_max_14bit_constraint_flag ? " 14"
                                                            : " 16";
        // level_idc is thirty times the level. 93 gives 93 / 30 = 3, then 93 % 10 is not 0 and (93
        // / 3) % 10 = 1, hence "L3.1"; 120 is a multiple of ten and gives plain "L4". The
        // separator before the L is needed only if a profile name precedes it.
        if (ptl.general_level_idc != 0) {
            if (ptl.general_profile_idc != 0) text += '@';
            text += 'L';
            text += std::to_string(ptl.general_level_idc / 30);
            if (ptl.general_level_idc % 10 != 0) {
                text += '.';
                text += std::to_string((ptl.general_level_idc / 3) % 10);
            }
            text += '@';
            text += Get_Hevc_Tier_Name(ptl.general_tier_flag);
        }
    }
    if (Count_Streams(Hevc_Video) == 0) Create_Stream(Hevc_Video);
    Fill_Field_By_Name(Hevc_Video, 0, "Format_Profile", Hevc_Text(text));
    Fill_Field_By_Name(Hevc_Video, 0, "Codec_Profile", Hevc_Text(text));
}

// Each HDR field lists the values of the sources that name a format, in the order of the sources; a mastering
// display value all of them agree on is given once. The static metadata (SMPTE ST 2086) is listed only alone.
void File_Hevc::Fill_Hdr_Fields() {
    // The format row decides which sources count: one without a format name is ignored in the
    // other fields too, even if it has values there. Without this row, or with no name in it,
    // nothing is filled.
    const auto format = Hdr_Field_Map.find(Hevc_Hdr_Format);
    if (format == Hdr_Field_Map.end()) return;
    const bool legacy = Global_Config::Instance().Get_LegacyStreamDisplay();
    std::vector<std::uint8_t> present;
    for (std::uint8_t kind = 0; kind < 5; ++kind)
        if (!format->second[kind].empty()) present.push_back(kind);
    if (present.empty()) return;
    for (const auto& [field, values] : Hdr_Field_Map) {
        const char* name = Hevc_Hdr_Field_Names[field];
        // The fields after the compatibility one are the mastering display values. Sources with an
        // empty value do not break the agreement, and if all are empty nothing is written. As soon
        // as two differ, the field is joined like the others below.
        if (field > Hevc_Hdr_Format_Compatibility) {
            const vosk::WideString* agreed = nullptr;
            bool agree = true;
            for (const std::uint8_t kind : present) {
                if (values[kind].empty()) continue;
                if (!agreed)
                    agreed = &values[kind];
                else if (*agreed != values[kind])
                    agree = false;
            }
            if (agree) {
                if (agreed) Fill_Field_By_Name(Hevc_Video, 0, name, *agreed);
                continue;
            }
        }
        vosk::WideString joined;
        bool listed = false, has_text = false;
        for (const std::uint8_t kind : present) {
            // Tested against the front of the list, so this source is still written when it is the
            // first one that names a format.
            if (kind == Hevc_Hdr_St2086 && kind != present.front() && !legacy) continue;
            // The separator depends on the position and not on the text, so an empty value still
            // holds its place: with a version for the second source only, the text is " / 1.0", in
            // step with the two names in HDR_Format. has_text keeps a row of bare separators from
            // being written.
            if (listed) joined += u" / ";
            joined += values[kind];
            listed = true;
            has_text = has_text || !values[kind].empty();
        }
        if (has_text) Fill_Field_By_Name(Hevc_Video, 0, name, joined);
    }
}

void File_Hevc::Conclude_Streams() {
    Fill_DolbyVision_Metadata(DolbyVision_Metadata, 0);
    // The first set in the store speaks for the whole stream; a later set with another coding does
    // not change the count.
    bool field_coding = false;
    for (const auto& sps : Seq_Parameter_Sets)
        if (sps) {
            field_coding = Derive_Hevc_Scan_Info(*sps).field_coding;
            break;
        }
    // A stream read to its end counts its pictures; coded as fields (field_seq_flag), two make a frame.
    if (!Is_Sub_Parser && Count_Streams(Hevc_Video) != 0 && Source_Size != No_Value &&
        Source_Offset + Buffer_Cursor >= Source_Size && !Jumped_Forward && !Counting_Tail && Frame_Count != 0 &&
        field_coding)
        Fill_Field_By_Name_UInt64(Hevc_Video, 0, "FrameCount", Frame_Count / 2, 10, true);
    // The head parsed and the rest counted: the pictures of the whole stream, two fields a frame (the completion
    // times them at the frame rate, as a stream parsed whole).
    if (Counting_Tail && Count_Streams(Hevc_Video) != 0)
        Fill_Field_By_Name_UInt64(Hevc_Video, 0, "FrameCount", (Frame_Count + Tail_Pictures) / (field_coding ? 2 : 1),
                                  10, true);
    // Captions arrive in decoding order and wait to be put in display order. What is still held
    // back has to reach the caption parser before it is finished, or the last captions would be
    // lost; 255 means that no sequence set has been tied to them.
    if (Captions_Present && Caption_Sps_Id != 255) Feed_Reordered_Captions(Caption_Sps_Id, true);
    if (!Caption_Parser || !Caption_Parser->Is_Accepted()) return;
    // The Text streams are rebuilt from the caption parser. Clearing them first keeps repeated
    // calls from adding the same streams again and from putting the "SCTE 128 / " prefix below
    // twice on one stream.
    Clear_Streams_Of_Kind(StreamKind::Text);
    Finish_Sub_Parser(Caption_Parser.get());
    Import_All_Streams(*Caption_Parser);
    const vosk::WideString law_rating = Caption_Parser->Query_Field_By_Name(StreamKind::General, 0, "LawRating");
    // The rating from the captions replaces the one in the General stream, whereas the title gives
    // way to one already there.
    if (!law_rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", law_rating, true);
    const vosk::WideString title = Caption_Parser->Query_Field_By_Name(StreamKind::General, 0, "Title");
    if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
    const bool read_to_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    for (std::uint64_t k = 0; k < Count_Streams(StreamKind::Text); ++k) {
        const vosk::WideString muxing = Query_Field_By_Name(StreamKind::Text, k, "MuxingMode");
        Fill_Field_By_Name(StreamKind::Text, k, "MuxingMode", u"SCTE 128 / " + muxing, true);
        // When reading stopped early, the captions seen cover just a part of the stream, and their
        // duration would pass for that of the whole.
        if (!Is_Sub_Parser && !read_to_end) Clear_Field_By_Name(StreamKind::Text, k, "Duration");
    }
}

} // namespace orbicle
