// Descriptors that describe a coded stream or its segmentation: AVC, HEVC and VVC video with their timing
// descriptors, Dolby Vision, the ISO/IEC 13818-1 extension descriptor (MPEG-H 3D audio, JPEG XS), the encoder
// boundary point, the ARIB broadcaster descriptors, ATSC redistribution control, the DVB stream identifier and the
// SCTE 35 avail descriptor. What they learn goes into the Infos of the elementary stream's PID.
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"

#include "parsers/shared/Colour_Names.h"
#include "parsers/audio/Channel_Configuration.h"
#include "parsers/audio/mpegh/Mpegh3da_Profile_Names.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/video/avc/Avc_Profile_Names.h"
#include "parsers/video/hevc/Hevc_Profile_Names.h"

#include <iterator>

namespace orbicle {

namespace {

// The name functions return narrow strings while the Infos hold wide ones. Text passes through
// here as UTF-8 on its way into an Infos entry.
vosk::WideString Codecs_Wide(const std::string& text) {
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

vosk::WideString Decimal(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

// Indexed by extension_descriptor_tag, 0 to 20, so the order must not change.
// Parse_Extension_Descriptor takes its bound from the array size, and a name appended here is
// picked up without another edit.
constexpr const char* Extension_Names[] = {"Reserved",
                                           "Forbidden",
                                           "ODUpdate",
                                           "HEVC_timing_and_HRD",
                                           "af_extensions",
                                           "HEVC_operation_point",
                                           "HEVC_hierarchy_extension",
                                           "Green_extension",
                                           "MPEG-H_3dAudio",
                                           "MPEG-H_3dAudio_config",
                                           "MPEG-H_3dAudio_scene",
                                           "MPEG-H_3dAudio_text_label",
                                           "MPEG-H_3dAudio_multi-stream",
                                           "MPEG-H_3dAudio_drc_loudness",
                                           "MPEG-H_3dAudio_command",
                                           "Quality_extension",
                                           "Virtual_segmentation",
                                           "timed_metadata_extension_descriptor",
                                           "HEVC_tile_substream_descriptor",
                                           "HEVC_subregion_descriptor",
                                           "JXS_video_descriptor"};

} // namespace

// hdr_wcg_idc selects one of three tables and video_properties_tag, counted from 1, selects the
// row. With 2 and 3 the row is {9, 16, 14, false}: primaries 9, transfer 16, matrix 14, limited
// range. A pair without a row leaves infos untouched.
void Fill_Vvc_Colour_Description(std::map<std::string, vosk::WideString>& infos, std::uint8_t hdr_wcg_idc,
                                 std::uint8_t video_properties_tag) {
    struct Row {
        std::uint8_t Primaries, Transfer, Matrix;
        bool Full;
    };
    static constexpr Row Sdr[] = {
        {1, 1, 1, false}, {1, 1, 0, false}, {6, 6, 6, false}, {5, 6, 5, false}, {1, 1, 0, true}};
    static constexpr Row Wcg[] = {{9, 14, 9, false}, {9, 14, 0, false}, {9, 14, 0, true}, {12, 1, 6, true}};
    static constexpr Row Hdr[] = {
        {9, 16, 9, false}, {9, 18, 9, false}, {9, 16, 14, false}, {9, 16, 0, false}, {9, 18, 0, false}};
    const Row* rows = nullptr;
    std::size_t count = 0;
    switch (hdr_wcg_idc) {
    case 0:
        rows = Sdr;
        count = std::size(Sdr);
        break;
    case 1:
        rows = Wcg;
        count = std::size(Wcg);
        break;
    case 2:
        rows = Hdr;
        count = std::size(Hdr);
        break;
    default:
        return;
    }
    // Tag 0 has no row, and the tables differ in length: tag 5 is valid for Sdr and Hdr but is
    // rejected for Wcg, which has four rows. The test also protects the subtraction below from
    // going under zero.
    if (video_properties_tag == 0 || video_properties_tag > count) return;
    const Row& row = rows[video_properties_tag - 1];
    infos["colour_description_present"] = u"Yes";
    infos["colour_primaries"] = Codecs_Wide(Get_Colour_Primaries_Name(row.Primaries));
    infos["transfer_characteristics"] = Codecs_Wide(Get_Transfer_Characteristics_Name(row.Transfer));
    infos["matrix_coefficients"] = Codecs_Wide(Get_Matrix_Coefficients_Name(row.Matrix));
    infos["ColorSpace"] = Codecs_Wide(Get_Colour_Space_From_Matrix(row.Matrix));
    infos["colour_range"] = row.Full ? u"Full" : u"Limited";
}

// Code 0 gives an empty string, which the caller takes as having no profile to store. A code that
// is not listed comes back as its decimal number, so 0x1234 gives "4660".
std::string Get_Jxs_Profile_Name(std::uint16_t ppih) {
    struct Entry {
        std::uint16_t Code;
        const char* Name;
    };
    static constexpr Entry Names[] = {
        {0x1500, "Light 422.10"}, {0x1A00, "Light 444.12"}, {0x2500, "Light-Subline 422.10"}, {0x3240, "Main 420.12"},
        {0x3540, "Main 422.10"},  {0x3A40, "Main 444.12"},  {0x3E40, "Main 4444.12"},         {0x4A40, "High 444.12"},
        {0x4E40, "High 4444.12"}, {0x6EC0, "MLS.12"},       {0x9300, "LightBayer"},           {0xB340, "MainBayer"},
        {0xC340, "HighBayer"}};
    if (ppih == 0) return {};
    for (const Entry& entry : Names)
        if (entry.Code == ppih) return entry.Name;
    return std::to_string(ppih);
}

// The high byte of plev is the level and the low byte the sublevel. 0x2010 gives
// "4k-1.Sublev12bpp", or "bayer8k-1.Sublev12bpp" for a Bayer profile. A level of 0 gives an empty
// string whatever the sublevel is.
std::string Get_Jxs_Level_Name(std::uint16_t plev, bool bayer) {
    struct Entry {
        std::uint8_t Code;
        const char* Name;
        const char* Bayer;
    };
    static constexpr Entry Levels[] = {
        {0x04, "1k-1", "bayer2k-1"},  {0x10, "2k-1", "bayer4k-1"},  {0x20, "4k-1", "bayer8k-1"},
        {0x24, "4k-2", "bayer8k-2"},  {0x28, "4k-3", "bayer8k-3"},  {0x30, "8k-1", "bayer16k-1"},
        {0x34, "8k-2", "bayer16k-2"}, {0x38, "8k-3", "bayer16k-3"}, {0x40, "10k-1", "bayer20k-1"}};
    const auto level = static_cast<std::uint8_t>(plev >> 8);
    const auto sublevel = static_cast<std::uint8_t>(plev);
    if (level == 0) return {};
    // The number stands in for the name until a row matches, so an unlisted level 5 stays "5".
    std::string text = std::to_string(level);
    for (const Entry& entry : Levels)
        if (entry.Code == level) text = bayer ? entry.Bayer : entry.Name;
    // Sublevel 0 adds nothing, not even the dot. One without a name is appended as a number.
    if (sublevel == 0) return text;
    text += '.';
    switch (sublevel) {
    case 3:
        return text + "Sublev2bpp";
    case 4:
        return text + "Sublev3bpp";
    case 8:
        return text + "Sublev6bpp";
    case 12:
        return text + "Sublev9bpp";
    case 16:
        return text + "Sublev12bpp";
    case 128:
        return text + "Full";
    default:
        return text + std::to_string(sublevel);
    }
}

// The tests run from the special table to the general ones: SCTE 35 first, then the two tags
// shared between families, then the tags that belong to MPEG tables alone. A false result is given
// before a byte is consumed, so the next parser in Read_Element_Payload starts at the beginning of
// the payload.
bool File_Mpeg_Descriptors::Parse_Codec_Descriptor(std::uint8_t tag) {
    if (!Tables) return false;
    // Table 0xFC has its own tag numbering and lies outside the three family ranges. It is settled
    // here completely, so its small tags cannot be taken for MPEG ones.
    if (table_id == 0xFC) {
        if (tag == 0x02) {
            Parse_Segmentation_Descriptor();
            return true;
        }
        if (tag != 0x00) return false;
        Skip_CharCode4("identifier (\"CUEI\")");
        Skip_UInt32_BE("provider_avail_id");
        return true;
    }
    const bool mpeg = table_id >= 0x01 && table_id <= 0x3F;
    const bool dvb = table_id >= 0x40 && table_id <= 0x7F;
    const bool atsc = table_id >= 0xC0 && table_id <= 0xDF;
    // This tag and 0x52 below are handled ahead of the switch because they also occur outside MPEG
    // tables. Past the next return they would be lost for ATSC and DVB tables.
    if (tag == 0xAA && (mpeg || atsc)) {
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "rc_information");
        return true;
    }
    if (tag == 0x52 && (mpeg || dvb)) {
        Skip_UInt8("component_tag");
        return true;
    }
    if (!mpeg) return false;
    switch (tag) {
    case 0x28:
        Parse_AVC_Video_Descriptor();
        return true;
    case 0x2A:
        Parse_AVC_Timing_And_HRD_Descriptor();
        return true;
    case 0x38:
        Parse_HEVC_Video_Descriptor();
        return true;
    case 0x39:
        Parse_VVC_Video_Descriptor();
        return true;
    case 0x3F:
        Parse_Extension_Descriptor();
        return true;
    case 0xB0:
        Parse_DolbyVision_Configuration(true, &Tables->Pids[elementary_PID]->Infos);
        return true;
    case 0xE9:
        Parse_EBP_Descriptor();
        return true;
    case 0xFD:
        Parse_ARIB_Data_Component_Descriptor();
        return true;
    case 0xC1:
        Begin_BitReading();
        Skip_Bits_UInt8(2, "digital_recording_control_data");
        Skip_Bit_Flag("maximum_bit_rate_flag ");
        Skip_Bit_Flag("component_control_flag ");
        Skip_Bits_UInt8(2, "copy_control_type");
        End_BitReading();
        // The loop ends at the end of the payload or at the first failed read, whichever comes
        // first.
        while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable())
            Skip_UInt8("(ToDo)");
        return true;
    case 0xDE:
        Begin_BitReading();
        Skip_Bit_Flag("reserved_future_use");
        Skip_Bit_Flag("copy_restriction_mode");
        Skip_Bit_Flag("image_constraint_token");
        Skip_Bit_Flag("retention_mode");
        Skip_Bits_UInt8(3, "retention_state");
        Skip_Bit_Flag("encryption_mode");
        End_BitReading();
        while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable())
            Skip_UInt8("reserved_future_use");
        return true;
    // The payload of these two tags is passed over whole. Returning true still marks them as
    // handled, so the remaining parsers are not asked.
    case 0xC8:
    case 0xFC:
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "?");
        return true;
    default:
        return false;
    }
}

// The profile and the level are each traced with the other set to 0, because they are read at
// different places. The stored name is built at the end from both, together with the constraint
// flags.
void File_Mpeg_Descriptors::Parse_AVC_Video_Descriptor() {
    std::uint8_t profile_idc = 0, flags = 0, level_idc = 0;
    Read_UInt8(profile_idc, "profile_idc");
    if (Trace_Active) Trace_FieldInfo_Add_String(Build_Avc_Profile_Level_Text(profile_idc, 0, 0));
    Read_UInt8(flags, "constraint_sett_flags");
    static constexpr const char* Flag_Names[] = {
        "constraint_sett0_flag", "constraint_sett1_flag", "constraint_sett2_flag", "constraint_sett3_flag",
        "constraint_sett4_flag", "constraint_sett5_flag", "constraint_sett6_flag", "constraint_sett7_flag"};
    // The flags were read as one byte because the profile name needs them together; here they are
    // split for the trace alone. Flag 0 is the highest bit, so a byte of 0x40 sets
    // constraint_sett1_flag (7 - 1 = 6).
    if (Trace_Active && Is_Element_Usable())
        for (std::uint8_t bit = 0; bit < 8; ++bit)
            Skip_Flag_Bit(flags, static_cast<std::uint8_t>(7 - bit), Flag_Names[bit]);
    Read_UInt8(level_idc, "level_idc");
    if (Trace_Active) Trace_FieldInfo_Add_String(Build_Avc_Profile_Level_Text(0, level_idc, 0));
    Begin_BitReading();
    Skip_Bit_Flag("AVC_still_present");
    Skip_Bit_Flag("AVC_24_hour_picture_flag");
    Skip_Bits_UInt8(6, "reserved");
    End_BitReading();
    // When In_Pmt_Es_Loop says no, the fields have been traced and nothing is stored.
    if (!In_Pmt_Es_Loop()) return;
    auto& infos = Tables->Pids[elementary_PID]->Infos;
    infos["Format"] = u"AVC";
    infos["Format_Profile"] = Codecs_Wide(Build_Avc_Profile_Level_Text(profile_idc, level_idc, flags));
}

// Nothing is kept from this descriptor, but its flags still have to be followed, since they decide
// how many bits come next. It takes 2 bytes without timing information, 7 with the 90 kHz clock
// and 15 when N and K are given.
void File_Mpeg_Descriptors::Parse_AVC_Timing_And_HRD_Descriptor() {
    bool picture_and_timing = false;
    Begin_BitReading();
    Skip_Bit_Flag("hrd_management_valid_flag");
    Skip_Bits_UInt8(6, "reserved");
    Read_Bit_Flag(picture_and_timing, "picture_and_timing_info_present");
    if (picture_and_timing) {
        Push_Element_Named("picture_and_timing_info_present");
        bool clock_90khz = false;
        Read_Bit_Flag(clock_90khz, "90kHz_flag");
        Skip_Bits_UInt8(7, "reserved");
        // N and K are present just when the 90 kHz flag is clear, so skipping them unconditionally
        // would misread all that follows.
        if (!clock_90khz) {
            Skip_Bits_UInt32(32, "N");
            Skip_Bits_UInt32(32, "K");
        }
        Skip_Bits_UInt32(32, "num_units_in_tick");
        Pop_Element();
    }
    Skip_Bit_Flag("fixed_frame_rate_flag");
    Skip_Bit_Flag("temporal_poc_flag");
    Skip_Bit_Flag("picture_to_display_conversion_flag");
    Skip_Bits_UInt8(5, "reserved");
    End_BitReading();
}

// The fixed part is 13 bytes, and a temporal layer subset adds 2 more. Everything is read in one
// bit run, and the text is built afterwards from the profile, tier and level if the run succeeded.
void File_Mpeg_Descriptors::Parse_HEVC_Video_Descriptor() {
    std::uint8_t profile_space = 0, profile_idc = 0, level_idc = 0;
    bool tier = false, temporal_subset = false;
    Begin_BitReading();
    Read_Bits_UInt8(2, profile_space, "profile_space");
    Read_Bit_Flag(tier, "tier_flag");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Hevc_Tier_Name(tier));
    Read_Bits_UInt8(5, profile_idc, "profile_idc");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Hevc_Profile_Name(profile_idc));
    Skip_Bits_UInt32(32, "profile_compatibility_flags");
    Skip_Bit_Flag("progressive_source_flag");
    Skip_Bit_Flag("interlaced_source_flag");
    Skip_Bit_Flag("non_packed_constraint_flag");
    Skip_Bit_Flag("frame_only_constraint_flag");
    Skip_Bits(44, "reserved");
    Read_Bits_UInt8(8, level_idc, "level_idc");
    Read_Bit_Flag(temporal_subset, "temporal_layer_subset_flag");
    Skip_Bit_Flag("HEVC_still_present_flag");
    Skip_Bit_Flag("HEVC_24hr_picture_present_flag");
    Skip_Bit_Flag("sub_pic_hrd_params_not_present_flag");
    Skip_Bits_UInt8(4, "reserved");
    if (temporal_subset) {
        Skip_Bits_UInt8(3, "temporal_id_min");
        Skip_Bits_UInt8(5, "reserved");
        Skip_Bits_UInt8(3, "temporal_id_max");
        Skip_Bits_UInt8(5, "reserved");
    }
    End_BitReading();
    if (!Is_Element_Usable()) return;
    vosk::WideString text;
    // With another profile_space the profile and level numbers are not interpreted, and the text
    // stays empty. Profile and level are each left out when 0, so a level alone starts directly
    // with "L".
    if (profile_space == 0) {
        if (profile_idc != 0) text = Codecs_Wide(Get_Hevc_Profile_Name(profile_idc));
        if (level_idc != 0) {
            if (profile_idc != 0) text += u"@";
            text += u"L";
            vosk::WideString level;
            // level_idc is thirty times the level: 120 gives "4" and 123 gives "4.1". The
            // remainder by 10 decides whether a decimal is needed, since whole levels are
            // multiples of 30.
            level.Format_Float64(level_idc / 30.0, level_idc % 10 != 0 ? 1 : 0);
            text += level;
            text += u"@";
            text += Codecs_Wide(Get_Hevc_Tier_Name(tier));
        }
    }
    Tables->Pids[elementary_PID]->Infos["Format_Profile"] = text;
}

// The layout is not the HEVC one: the profile comes before the tier, and a variable list of
// sub-profiles precedes the source flags. Values are stored after the whole bit run has been read
// successfully.
void File_Mpeg_Descriptors::Parse_VVC_Video_Descriptor() {
    std::uint8_t profile_idc = 0, sub_profiles = 0, level_idc = 0, hdr_wcg_idc = 0, properties_tag = 0;
    bool tier = false, temporal_subset = false;
    Begin_BitReading();
    Read_Bits_UInt8(7, profile_idc, "profile_idc");
    if (Trace_Active) Trace_FieldInfo_Add_String(Get_Vvc_Profile_Name(profile_idc));
    Read_Bit_Flag(tier, "tier_flag");
    if (Trace_Active) Trace_FieldInfo_Add_Text(tier ? "High" : "Main");
    Read_Bits_UInt8(8, sub_profiles, "num_sub_profiles");
    // num_sub_profiles can announce up to 255 entries of 4 bytes, more than a descriptor can hold,
    // so the loop also stops when the element runs out.
    for (std::uint8_t i = 0; i < sub_profiles && Is_Element_Usable(); ++i)
        Skip_Bits_UInt32(32, "sub_profile_idc");
    Skip_Bit_Flag("progressive_source_flag");
    Skip_Bit_Flag("interlaced_source_flag");
    Skip_Bit_Flag("non_packed_constraint_flag");
    Skip_Bit_Flag("frame_only_constraint_flag");
    Skip_Bits_UInt8(4, "reserved");
    Read_Bits_UInt8(8, level_idc, "level_idc");
    if (Trace_Active) Trace_FieldInfo_Add_String(Get_Vvc_Level_Text(level_idc));
    Read_Bit_Flag(temporal_subset, "temporal_layer_subset_flag");
    Skip_Bit_Flag("VVC_still_present_flag");
    Skip_Bit_Flag("VVC_24hr_picture_present_flag");
    Skip_Bits_UInt8(5, "reserved");
    Read_Bits_UInt8(2, hdr_wcg_idc, "HDR_WCG_idc");
    Skip_Bits_UInt8(2, "reserved");
    Read_Bits_UInt8(4, properties_tag, "video_properties_tag");
    // Here the reserved bits come before each temporal id. In the HEVC descriptor they come after
    // it, so the two blocks cannot share code as they stand.
    if (temporal_subset) {
        Skip_Bits_UInt8(5, "reserved");
        Skip_Bits_UInt8(3, "temporal_id_min");
        Skip_Bits_UInt8(5, "reserved");
        Skip_Bits_UInt8(3, "temporal_id_max");
    }
    End_BitReading();
    if (!Is_Element_Usable()) return;
    auto& infos = Tables->Pids[elementary_PID]->Infos;
    infos["Format_Profile"] = Codecs_Wide(Build_Vvc_Profile_Level_Text(profile_idc, level_idc, tier));
    Fill_Vvc_Colour_Description(infos, hdr_wcg_idc, properties_tag);
}

// Called for extension tag 3, after the extension tag byte has been read. N and K are read here,
// not skipped, because the trace shows the clock rate they give.
void File_Mpeg_Descriptors::Parse_HEVC_Timing_And_HRD_Descriptor() {
    bool picture_and_timing = false;
    Begin_BitReading();
    Skip_Bit_Flag("hrd_management_valid_flag");
    Skip_Bit_Flag("target_schedule_idx_not_present_flag");
    Skip_Bits_UInt8(5, "target_schedule_idx");
    Read_Bit_Flag(picture_and_timing, "picture_and_timing_info_present_flag");
    if (picture_and_timing) {
        bool clock_90khz = false;
        Read_Bit_Flag(clock_90khz, "90kHz_flag");
        Skip_Bits_UInt8(7, "reserved");
        if (!clock_90khz) {
            Push_Element_Named("frequency");
            std::uint32_t n = 0, k = 0;
            Read_Bits_UInt32(32, n, "N");
            Read_Bits_UInt32(32, k, "K");
            // K comes from the stream and can be 0, in which case no rate is shown.
            if (Trace_Active && k != 0) {
                vosk::WideString info;
                // The rate is N / K of 27 MHz: N = 1 and K = 300 give 90000 Hz. The cast comes
                // first because the product in 32 bits would wrap from N = 160 on.
                info.Format_Float64(static_cast<double>(n) * 27000000 / k, 0);
                info += u" Hz";
                Trace_ElementInfo_Add_WideString(info);
            }
            Pop_Element();
        }
        Skip_Bits_UInt32(32, "num_units_in_tick");
    }
    End_BitReading();
}

// A second dispatch on the first payload byte. Tags 3, 8 and 20 are decoded; the others keep their
// name and their data is passed over. What a decoder leaves unread is skipped by
// Read_Element_Payload.
void File_Mpeg_Descriptors::Parse_Extension_Descriptor() {
    std::uint8_t extension = 0;
    Read_UInt8(extension, "extension_descriptor_tag");
    if (extension < std::size(Extension_Names)) {
        Label_Element(Extension_Names[extension]);
    } else if (Trace_Active) {
        Trace_ElementInfo_Add_Text("Unknown");
    }
    switch (extension) {
    case 3:
        Parse_HEVC_Timing_And_HRD_Descriptor();
        break;
    case 8:
        Parse_MPEGH_3D_Audio_Descriptor();
        break;
    case 20:
        Parse_JPEG_XS_Video_Descriptor();
        break;
    default:
        // The payload may end right after the extension tag, and then there is nothing to skip.
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        break;
    }
}

// One byte of profile and level is followed by 16 bits that end in the channel layout. All of them
// are traced first, then stored if the descriptor belongs to an elementary stream.
void File_Mpeg_Descriptors::Parse_MPEGH_3D_Audio_Descriptor() {
    std::uint8_t indication = 0, layout = 0;
    Read_UInt8(indication, "mpegh3daProfileLevelIndication");
    if (Trace_Active) Trace_FieldInfo_Add_String(Get_Mpegh3da_Profile_Level_Name(indication));
    Begin_BitReading();
    Skip_Bit_Flag("interactivityEnabled");
    Skip_Bits_UInt16(9, "reserved");
    Read_Bits_UInt8(6, layout, "referenceChannelLayout");
    if (Trace_Active) Trace_FieldInfo_Add_String(Get_Channel_Layout_From_Configuration(layout, false, false));
    End_BitReading();
    if (!Is_Element_Usable() || !In_ES_Loop) return;
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    // The descriptor itself establishes that the stream is audio, so the kind is recorded along
    // with the format.
    entry.Stream_Kind_From_Descriptor = StreamKind::Audio;
    entry.Infos["Format"] = u"MPEG-H 3D Audio";
    if (indication != 0) entry.Infos["Format_Profile"] = Codecs_Wide(Get_Mpegh3da_Profile_Level_Name(indication));
    const std::uint8_t channels = Get_Channel_Count_From_Configuration(layout);
    // A layout without a channel count ends the work here: format and profile are kept, and no
    // channel entries are written.
    if (channels == 0) return;
    entry.Infos["Channel(s)"] = Decimal(channels);
    entry.Infos["ChannelPositions"] = Codecs_Wide(Get_Channel_Positions_From_Table(layout));
    entry.Infos["ChannelPositions/String2"] = Codecs_Wide(Get_Channel_Positions2_From_Table(layout));
    entry.Infos["ChannelLayout"] = Codecs_Wide(Get_Channel_Layout_From_Configuration(layout, true, false));
    entry.Infos["ChannelMode"] = Codecs_Wide(Get_Channel_Summary_From_Configuration(layout, true));
}

// The fixed fields are read into locals and stored near the end, once all reads have succeeded, so
// a descriptor that is cut short leaves no partial set of values. The mastering display block is
// optional and comes last in the payload.
void File_Mpeg_Descriptors::Parse_JPEG_XS_Video_Descriptor() {
    std::uint8_t version = 0;
    Read_UInt8(version, "descriptor_version");
    // The layout below belongs to version 0. Any other version is passed over without being
    // interpreted.
    if (version != 0) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Unknown)");
        return;
    }
    std::uint16_t width = 0, height = 0, numerator = 0, ppih = 0, plev = 0;
    std::uint32_t brat = 0, buffer = 0;
    std::uint8_t interlace = 0, denominator = 0, bit_depth = 0, sampling = 0, primaries = 0, transfer = 0, matrix = 0;
    bool valid = false, full_range = false, mdm = false;
    Read_UInt16_BE(width, "horizontal_size");
    Read_UInt16_BE(height, "vertical_size");
    Read_UInt32_BE(brat, "brat");
    Push_Element_Named("frat");
    Begin_BitReading();
    Read_Bits_UInt8(2, interlace, "Interlace_Mode");
    Read_Bits_UInt8(6, denominator, "Framerate_Denominator");
    Skip_Bits_UInt8(8, "Framerate_Reserved");
    Read_Bits_UInt16(16, numerator, "Framerate_Numerator");
    End_BitReading();
    Pop_Element();
    Push_Element_Named("schar");
    Begin_BitReading();
    Read_Bit_Flag(valid, "Valid_Flag");
    Skip_Bits_UInt8(7, "Sample_Reserved");
    Read_Bits_UInt8(4, bit_depth, "Sample_Bitdepth");
    Read_Bits_UInt8(4, sampling, "Sampling_Structure");
    End_BitReading();
    Pop_Element();
    Read_UInt16_BE(ppih, "Ppih");
    Read_UInt16_BE(plev, "Plev");
    Read_UInt32_BE(buffer, "max_buffer_size");
    Skip_UInt8("buffer_model_type");
    Read_UInt8(primaries, "colour_primaries");
    Read_UInt8(transfer, "transfer_characteristics");
    Read_UInt8(matrix, "matrix_coefficients");
    Begin_BitReading();
    Read_Bit_Flag(full_range, "video_full_range_flag");
    Skip_Bits_UInt8(7, "reserved");
    Skip_Bit_Flag("still_mode");
    Read_Bit_Flag(mdm, "mdm_flag");
    Skip_Bits_UInt8(6, "zero_bits");
    End_BitReading();
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    auto& infos = entry.Infos;
    // The flag announces data that follows the fixed fields. The two readers fill locals, and the
    // second usability test keeps their results out of infos if either of them ran short.
    if (mdm && Is_Element_Usable()) {
        vosk::WideString display_primaries, luminance, max_cll, max_fall;
        Parse_Mastering_Display_Colour_Volume(display_primaries, luminance, false);
        Parse_Content_Light_Level(max_cll, max_fall, 1);
        if (Is_Element_Usable() && In_ES_Loop) {
            infos["MasteringDisplay_ColorPrimaries"] = display_primaries;
            infos["MasteringDisplay_Luminance"] = luminance;
            infos["MaxCLL"] = max_cll;
            infos["MaxFALL"] = max_fall;
        }
    }
    if (!Is_Element_Usable() || !In_ES_Loop) return;
    entry.Stream_Kind_From_Descriptor = StreamKind::Video;
    infos["Format"] = u"JPEG-XS";
    infos["Width"] = Decimal(width);
    infos["Height"] = Decimal(height);
    // The field counts millions of bits per second. The product needs 64 bits, since a value of
    // 4295 already exceeds the 32-bit range.
    if (brat != 0) infos["BitRate_Maximum"] = Decimal(std::uint64_t(brat) * 1000000);
    // Denominator code 1 stands for 1 and code 2 for 1.001: a numerator of 60 with code 2 is
    // stored as 60000/1001. With any other code, or a numerator of 0, no frame rate is stored.
    if (numerator != 0 && denominator == 1) {
        infos["FrameRate_Num"] = Decimal(numerator);
        infos["FrameRate_Den"] = u"1";
    } else if (numerator != 0 && denominator == 2) {
        infos["FrameRate_Num"] = Decimal(std::uint64_t(numerator) * 1000);
        infos["FrameRate_Den"] = u"1001";
    }
    // 0 is progressive, 1 interlaced with the top field first and 2 with the bottom field first. 3
    // leaves both entries unset.
    if (interlace != 3) {
        infos["ScanType"] = interlace == 0 ? u"Progressive" : u"Interlaced";
        if (interlace != 0) infos["ScanOrder"] = interlace == 1 ? u"TFF" : u"BFF";
    }
    // The field holds the depth minus one, so 9 means 10 bits. It is used just when Valid_Flag is
    // set.
    if (valid) infos["BitDepth"] = Decimal(bit_depth + 1U);
    // Both arrays are indexed by the sampling code and must stay seven long to match this test. A
    // null subsampling means that no ChromaSubsampling entry is written for that code.
    if (sampling < 7) {
        static constexpr const char16_t* Spaces[] = {u"YUV", u"YUV", u"RGB", u"YUV", u"YUVA", u"YUVA", u"RGBA"};
        static constexpr const char16_t* Subsamplings[] = {u"4:2:2", nullptr, nullptr, u"4:2:0",
                                                           u"4:2:2", nullptr, nullptr};
        infos["ColorSpace"] = Spaces[sampling];
        if (Subsamplings[sampling]) infos["ChromaSubsampling"] = Subsamplings[sampling];
    }
    std::string profile = Get_Jxs_Profile_Name(ppih);
    if (!profile.empty()) {
        // The profile name decides which column of level names applies. Code 0x9300 with a plev of
        // 0x1003 gives "LightBayer@bayer4k-1.Sublev2bpp".
        const bool bayer = profile.size() >= 5 && profile.find("Bayer") != std::string::npos;
        const std::string level = Get_Jxs_Level_Name(plev, bayer);
        if (!level.empty()) profile += "@" + level;
        infos["Format_Profile"] = Codecs_Wide(profile);
    }
    if (buffer != 0) infos["BufferSize"] = Decimal(std::uint64_t(buffer) * 1000000);
    infos["colour_description_present"] = u"Yes";
    infos["colour_primaries"] = Codecs_Wide(Get_Colour_Primaries_Name(primaries));
    infos["transfer_characteristics"] = Codecs_Wide(Get_Transfer_Characteristics_Name(transfer));
    infos["matrix_coefficients"] = Codecs_Wide(Get_Matrix_Coefficients_Name(matrix));
    infos["colour_range"] = full_range ? u"Full" : u"Limited";
}

// One bit run covers the header and all partitions. The distance has a width set by the header, so
// the header must be read before any partition.
void File_Mpeg_Descriptors::Parse_EBP_Descriptor() {
    if (Element_Read_Offset >= Element_Data_Size) return;
    std::uint8_t partitions = 0, width_minus_1 = 0;
    // Without a timescale the distance counts whole seconds and is one byte wide; these starting
    // values express that.
    std::uint32_t ticks_per_second = 1;
    bool timescale = false;
    Begin_BitReading();
    Read_Bits_UInt8(5, partitions, "num_partitions");
    Read_Bit_Flag(timescale, "timescale_flag");
    Skip_Bits_UInt8(2, "reserved");
    if (timescale) {
        Read_Bits_UInt32(21, ticks_per_second, "ticks_per_second");
        Read_Bits_UInt8(3, width_minus_1, "EBP_distance_width_minus_1");
    }
    bool has_distance = false;
    std::uint64_t distance = 0;
    for (std::uint8_t i = 0; i < partitions && Is_Element_Usable(); ++i) {
        Push_Element_Named("partition");
        bool explicit_data = false, representation = false;
        Read_Bit_Flag(explicit_data, "EBP_data_explicit_flag");
        Read_Bit_Flag(representation, "representation_id_flag");
        Skip_Bits_UInt8(5, "partition_id");
        if (explicit_data) {
            bool boundary = false;
            Read_Bit_Flag(boundary, "boundary_flag");
            // The width code runs from 0 to 7, which gives distances of 8 to 64 bits; code 3 gives
            // 32.
            Read_Bits_UInt64(static_cast<std::uint8_t>(8 * (width_minus_1 + 1)), distance, "EBP_distance");
            has_distance = true;
            if (boundary) {
                Skip_Bits_UInt8(3, "SAP_type_max");
                Skip_Bits_UInt8(4, "reserved");
            } else {
                Skip_Bits_UInt8(7, "reserved");
            }
            Skip_Bit_Flag("acquisition_time_flag");
        } else {
            Skip_Bit_Flag("reserved");
            Skip_Bits_UInt16(13, "EBP_PID");
            Skip_Bits_UInt8(3, "reserved");
        }
        if (representation) Skip_Bits_UInt64(64, "representation_id");
        Pop_Element();
        // Leaves the loop without returning, so that End_BitReading below still closes the bit
        // run.
        if (!Is_Element_Usable()) break;
        auto& infos = Tables->Pids[elementary_PID]->Infos;
        // The entries belong to the stream and not to a partition, so each partition overwrites
        // the mode and the last one read remains.
        infos["EBP_Mode"] = explicit_data ? u"Explicit" : u"Implicit";
        if (!has_distance) continue;
        // At one tick per second the distance is written as a whole number. Otherwise it is
        // converted to seconds with three decimals: 1500 ticks at 1000 per second give 1.500.
        if (ticks_per_second == 1) {
            infos["EBP_Distance"] = Decimal(distance);
        } else {
            vosk::WideString text;
            // A ticks_per_second of 0 is taken as 1: the division would have no meaning.
            text.Format_Float64(static_cast<double>(distance) / (ticks_per_second ? ticks_per_second : 1), 3);
            infos["EBP_Distance"] = text;
        }
    }
    End_BitReading();
}

// Reads the component id, then steps over the rest byte by byte. The id is the one value that is
// used afterwards.
void File_Mpeg_Descriptors::Parse_ARIB_Data_Component_Descriptor() {
    std::uint16_t component = 0;
    Read_UInt16_BE(component, "data_component_id");
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable())
        Skip_UInt8("?");
    // Just id 8 sets a format. Other ids are visible in the trace and leave the Infos as they
    // were.
    if (component == 8 && In_Pmt_Es_Loop()) Tables->Pids[elementary_PID]->Infos["Format"] = u"ARIB STD B24/B37";
}

} // namespace orbicle
