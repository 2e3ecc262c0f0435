// AV1 metadata OBUs: content light levels, mastering display, scalability, ITU-T T.35 user data (Dolby Vision RPUs
// in EMDF containers, HDR10+, AOMedia film grain sets) and time codes.
#include "parsers/video/av1/File_Av1.h"

#include <string>

namespace orbicle {

namespace {

// Parse_Metadata is the entry: it reads a LEB128 type and hands the rest of the element to the
// reader for that type, or skips it whole when the type is not handled. HDR results land in
// Hdr_Table through Hdr_Slot, addressed by field name and HDR format, the scalability mode goes
// into Scalability_Modes, and the time code leaves nothing but trace output. The T.35 branch
// narrows by country, provider and oriented code before it enters the EMDF or HDR10+ reader.
// Bit-level reads need an open Begin_BitReading, which must be closed before byte-level reads
// resume. Is_Element_Usable carries the error state that the open-ended loops test in order to
// stop.
const char* Av1_Metadata_Type_Name(std::uint64_t metadata_type) {
    switch (metadata_type & 0xFF) {
    case 1:
        return "METADATA_TYPE_HDR_CLL";
    case 2:
        return "METADATA_TYPE_HDR_MDCV";
    case 3:
        return "METADATA_TYPE_SCALABILITY";
    case 4:
        return "METADATA_TYPE_ITUT_T35";
    case 5:
        return "METADATA_TYPE_TIMECODE";
    default:
        return "";
    }
}

// Codes 0 to 3 stand for 0, 8, 32 and 128 bits. The mask keeps the index inside the table whatever
// the caller passes.
std::uint32_t Av1_Protection_Length(std::uint8_t code) {
    static constexpr std::uint32_t Lengths[4] = {0, 8, 32, 128};
    return Lengths[code & 3];
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Dispatch

void File_Av1::Parse_Metadata() {
    std::uint64_t metadata_type = 0;
    Read_Leb128(metadata_type, "metadata_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Av1_Metadata_Type_Name(metadata_type));
    switch (metadata_type) {
    case 1:
        // The two text members are handed over as outputs, and the trailing bits are consumed
        // here, after the light level reader returns.
        Parse_Content_Light_Level(MaxCLL_Text, MaxFALL_Text, 1);
        Read_Trailing_Bits();
        break;
    case 2:
        Parse_Metadata_Hdr_Mdcv();
        break;
    case 3: {
        std::uint8_t scalability_mode_idc = 0;
        Read_UInt8(scalability_mode_idc, "scalability_mode_idc");
        // Mode 14 is the one value after which an explicit structure follows. For other modes the
        // trailing bits come straight after the mode byte.
        if (scalability_mode_idc == 14) Parse_Scalability_Structure();
        Read_Trailing_Bits();
        if (Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
        // The mode is recorded only once the structure and the trailing bits have been read, so an
        // element found damaged on the way adds nothing to the set.
        if (Is_Element_Usable()) Scalability_Modes.insert(scalability_mode_idc);
        break;
    }
    case 4:
        Parse_Metadata_Itut_T35();
        break;
    case 5:
        Parse_Metadata_Timecode();
        break;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    }
}

// Wrapper for callers that are at byte level. Code that already has bit reading open, such as
// Parse_Metadata_Timecode, calls Skip_Trailing_Bits directly so that it continues from the current
// bit.
void File_Av1::Read_Trailing_Bits() {
    Begin_BitReading();
    Skip_Trailing_Bits();
    End_BitReading();
}

// Expects a single 1 bit and then zeros up to the end of the element: a lone last byte of 0x80 is
// the mark and seven zeros. The usable test ends the loop as soon as the element is marked
// untrusted.
void File_Av1::Skip_Trailing_Bits() {
    Skip_MarkBit_1();
    while (Is_Element_Usable() && Bit_Reader.Bits_Remaining != 0)
        Skip_MarkBit_0();
}

void File_Av1::Parse_Metadata_Hdr_Mdcv() {
    // The reference points into Hdr_Table, so assigning to it fills the table itself. An already
    // filled format is left alone, and the compatibility text is written only together with it.
    vosk::WideString& format = Hdr_Slot(Hdr_Table, "HDR_Format", Hdr_Slot_St2086);
    if (format.empty()) {
        format = u"SMPTE ST 2086";
        Hdr_Slot(Hdr_Table, "HDR_Format_Compatibility", Hdr_Slot_St2086) = u"HDR10";
    }
    // Both slots are obtained within one call, so the reference from one Hdr_Slot call has to stay
    // valid across the other.
    Parse_Mastering_Display_Colour_Volume(Hdr_Slot(Hdr_Table, "MasteringDisplay_ColorPrimaries", Hdr_Slot_St2086),
                                          Hdr_Slot(Hdr_Table, "MasteringDisplay_Luminance", Hdr_Slot_St2086), true);
    Read_Trailing_Bits();
}

// ---------------------------------------------------------------------------------------------------------------
// Scalability and time code (traced only)

void File_Av1::Parse_Scalability_Structure() {
    Push_Element_Named("scalability_structure");
    std::uint8_t spatial_layers_cnt_minus_1 = 0;
    bool dimensions = false, descriptions = false, temporal_groups = false;
    Begin_BitReading();
    // The flags and counts add up to 2 + 1 + 1 + 1 + 3 = 8 bits, so bit reading closes on a byte
    // boundary and the arrays below can be read as whole bytes.
    Read_Bits_UInt8(2, spatial_layers_cnt_minus_1, "spatial_layers_cnt_minus_1");
    Read_Bit_Flag(dimensions, "spatial_layer_dimensions_present_flag");
    Read_Bit_Flag(descriptions, "spatial_layer_description_present_flag");
    Read_Bit_Flag(temporal_groups, "temporal_group_description_present_flag");
    Skip_Bits_UInt8(3, "scalability_structure_reserved_3bits");
    End_BitReading();
    if (dimensions) {
        Push_Element_Named("spatial_layer_dimensions");
        // The count is stored minus one, hence the inclusive bound: a stored 3 gives four layers,
        // and a stored 0 still gives one.
        for (std::uint8_t i = 0; i <= spatial_layers_cnt_minus_1; ++i) {
            Push_Element_Named("spatial_layer_dimensions");
            Skip_UInt16_BE("spatial_layer_max_width");
            Skip_UInt16_BE("spatial_layer_max_height");
            Pop_Element();
        }
        Pop_Element();
    }
    if (descriptions) {
        Push_Element_Named("spatial_layer_descriptions");
        for (std::uint8_t i = 0; i <= spatial_layers_cnt_minus_1; ++i) {
            Push_Element_Named("spatial_layer_description");
            Skip_UInt8("spatial_layer_ref_id[i]");
            Pop_Element();
        }
        Pop_Element();
    }
    if (temporal_groups) {
        Push_Element_Named("temporal_group_descriptions");
        std::uint8_t temporal_group_size = 0;
        Read_UInt8(temporal_group_size, "temporal_group_size");
        // The group size comes from a full byte and can reach 255, so the usable test cuts the
        // loop short when the data runs out. Each group is one byte of flags (3 + 1 + 1 + 3 bits)
        // followed by ref_cnt bytes, at most seven.
        for (std::uint8_t i = 0; i < temporal_group_size && Is_Element_Usable(); ++i) {
            Push_Element_Named("temporal_group_description");
            std::uint8_t ref_cnt = 0;
            Begin_BitReading();
            Skip_Bits_UInt8(3, "temporal_group_temporal_id");
            Skip_Bit_Flag("temporal_group_temporal_switching_up_point_flag");
            Skip_Bit_Flag("temporal_group_spatial_switching_up_point_flag");
            Read_Bits_UInt8(3, ref_cnt, "temporal_group_ref_cnt");
            End_BitReading();
            for (std::uint8_t j = 0; j < ref_cnt; ++j)
                Skip_UInt8("temporal_group_ref_pic_diff");
            Pop_Element();
        }
        Pop_Element();
    }
    Pop_Element();
}

void File_Av1::Parse_Metadata_Timecode() {
    bool full_timestamp_flag = false;
    std::uint8_t time_offset_length = 0;
    // One bit session spans the whole time code, because the fixed part up to n_frames takes 17
    // bits and nothing after it is byte aligned.
    Begin_BitReading();
    Skip_Bits_UInt8(5, "counting_type");
    Read_Bit_Flag(full_timestamp_flag, "full_timestamp_flag");
    Skip_Bit_Flag("discontinuity_flag");
    Skip_Bit_Flag("cnt_dropped_flag");
    Skip_Bits_UInt16(9, "n_frames");
    // A full timestamp holds all three units without further flags. Otherwise each unit is gated
    // by the one before it: minutes can be present only after seconds, and hours only after
    // minutes.
    if (full_timestamp_flag) {
        Skip_Bits_UInt8(6, "seconds_value");
        Skip_Bits_UInt8(6, "minutes_value");
        Skip_Bits_UInt8(5, "hours_value");
    } else {
        bool seconds_flag = false;
        Read_Bit_Flag(seconds_flag, "seconds_flag");
        if (seconds_flag) {
            Push_Element_Named("seconds_flag");
            bool minutes_flag = false;
            Skip_Bits_UInt8(6, "seconds_value");
            Read_Bit_Flag(minutes_flag, "minutes_flag");
            if (minutes_flag) {
                Push_Element_Named("minutes_flag");
                bool hours_flag = false;
                Skip_Bits_UInt8(6, "minutes_value");
                Read_Bit_Flag(hours_flag, "hours_flag");
                if (hours_flag) {
                    Push_Element_Named("hours_flag");
                    Skip_Bits_UInt8(5, "hours_value");
                    Pop_Element();
                }
                Pop_Element();
            }
            Pop_Element();
        }
    }
    Read_Bits_UInt8(5, time_offset_length, "time_offset_length");
    // The 5-bit length is the width in bits of the value that follows, so it is at most 31. A
    // length of 0 means that the value is absent.
    if (time_offset_length != 0) Skip_Bits_UInt32(time_offset_length, "time_offset_value");
    Skip_Trailing_Bits();
    End_BitReading();
}

// ---------------------------------------------------------------------------------------------------------------
// ITU-T T.35

void File_Av1::Parse_Metadata_Itut_T35() {
    std::uint8_t country_code = 0;
    Read_UInt8(country_code, "itu_t_t35_country_code");
    // 0xFF announces one more country byte. Neither that case nor a country other than 0xB5 is
    // interpreted further, and the remaining bytes are left unread here.
    if (country_code == 0xFF) {
        Skip_UInt8("itu_t_t35_country_code_extension_byte");
        return;
    }
    if (country_code != 0xB5) return;
    if (Trace_Active) Trace_FieldInfo_Add_Text("United States");
    std::uint16_t provider_code = 0;
    Read_UInt16_BE(provider_code, "itu_t_t35_terminal_provider_code");
    // The oriented code has a different width for each provider: 32 bits for 0x003B, 16 for 0x003C
    // and 8 for 0x5890. It therefore has to be read inside the case and cannot be moved in front
    // of the switch.
    switch (provider_code) {
    case 0x003B: {
        if (Trace_Active) Trace_FieldInfo_Add_Text("Dolby Laboratories, Inc.");
        std::uint32_t oriented_code = 0;
        Read_UInt32_BE(oriented_code, "itu_t_t35_terminal_provider_oriented_code");
        if (oriented_code == 0x800 && Is_Element_Usable()) Parse_Emdf_Container();
        break;
    }
    case 0x003C: {
        if (Trace_Active) Trace_FieldInfo_Add_Text("Samsung Electronics America");
        std::uint16_t oriented_code = 0;
        Read_UInt16_BE(oriented_code, "itu_t_t35_terminal_provider_oriented_code");
        // Both 1 and 3 lead to the application identifier, and only identifier 4 goes on to the
        // HDR10+ reader.
        if (oriented_code != 1 && oriented_code != 3) break;
        std::uint8_t application_identifier = 0;
        Read_UInt8(application_identifier, "application_identifier");
        if (application_identifier == 4 && Is_Element_Usable()) Parse_Hdr10Plus();
        break;
    }
    case 0x5890: {
        if (Trace_Active) Trace_FieldInfo_Add_Text("AOMedia");
        std::uint8_t oriented_code = 0;
        Read_UInt8(oriented_code, "itu_t_t35_terminal_provider_oriented_code");
        if (oriented_code != 1 || !Is_Element_Usable()) break;
        Trace_ElementInfo_Add_Text("AOMedia Film Grain Synthesis 1 (AFGS1)");
        Push_Element_Named("av1_film_grain_param_sets");
        bool afgs1_enable_flag = false;
        Begin_BitReading();
        Read_Bit_Flag(afgs1_enable_flag, "afgs1_enable_flag");
        // With the flag set, 1 + 4 + 3 bits fill exactly one byte, so the rest of the element can
        // be skipped as bytes once bit reading is closed. Each branch closes bit reading itself,
        // since the byte skip must come after it.
        if (afgs1_enable_flag) {
            Skip_Bits_UInt8(4, "reserved_4bits");
            Skip_Bits_UInt8(3, "num_film_grain_sets_minus1");
            End_BitReading();
            Skip_Bytes(Getter_Bytes_Left(), "(Not parsed)");
        } else {
            End_BitReading();
        }
        Pop_Element();
        break;
    }
    default:
        break;
    }
}

void File_Av1::Parse_Hdr10Plus() {
    Trace_ElementInfo_Add_Text("SMPTE ST 2094 App 4");
    std::uint8_t application_version = 0;
    bool compatible = false, tone_mapping_flag = false;
    // The metadata is parsed even when the slot is already filled, because its fields still have
    // to be read and traced. The three outputs are used only if the result is kept.
    Parse_St2094_App4_Metadata(application_version, compatible, tone_mapping_flag);
    vosk::WideString& format = Hdr_Slot(Hdr_Table, "HDR_Format", Hdr_Slot_St2094_App4);
    // The first usable metadata wins: later ones find the format filled and change neither version
    // nor profile.
    if (!Is_Element_Usable() || !format.empty()) return;
    format = u"SMPTE ST 2094 App 4";
    vosk::WideString version;
    // std::to_string promotes the byte to int, so version 1 becomes the digit "1" and not a
    // control character.
    version.Decode_Utf8(std::to_string(application_version));
    Hdr_Slot(Hdr_Table, "HDR_Format_Version", Hdr_Slot_St2094_App4) = version;
    if (compatible)
        Hdr_Slot(Hdr_Table, "HDR_Format_Compatibility", Hdr_Slot_St2094_App4) =
            tone_mapping_flag ? u"HDR10+ Profile B" : u"HDR10+ Profile A";
}

// ---------------------------------------------------------------------------------------------------------------
// EMDF (ETSI TS 102 366)

void File_Av1::Read_Variable_Bits(std::uint8_t n, std::uint32_t& value, const char* name) {
    // A value is made of groups of n bits, each followed by a flag that says whether another group
    // comes. Adding 1 << n at each step makes longer codes start where shorter ones end: with n =
    // 2, one group covers 0 to 3 and two groups cover 4 to 19. The bits 01 1 10 0 give 1, then (1
    // << 2) + 4 = 8, then 8 + 2 = 10, using 6 bits.
    value = 0;
    std::uint64_t bits_used = 0;
    for (;;) {
        // Group and flag are checked together before either is read, so a cut-off code never reads
        // past the end. The value then holds just the groups read so far, and callers must test
        // Is_Element_Usable before relying on it.
        if (Bit_Reader.Bits_Remaining < n + 1U) {
            Mark_Data_Untrusted("Variable length value not valid");
            break;
        }
        value += Bit_Reader.Read_Bits(n);
        const bool read_more = Bit_Reader.Read_Bits(1) != 0;
        bits_used += n + 1U;
        if (!read_more) break;
        value = (value << n) + (std::uint32_t{1} << n);
    }
    if (Trace_Active && Is_Element_Usable()) {
        // The width argument is a single byte, so longer codes are capped at 254 there, while the
        // text added next gives the exact count.
        Trace_Field_Add_UInt32(name, value, static_cast<std::uint8_t>(bits_used < 255 ? bits_used : 254));
        Trace_FieldInfo_Add_String("(" + std::to_string(bits_used) + " bits)");
    }
}

void File_Av1::Parse_Emdf_Container() {
    Trace_ElementInfo_Add_Text("Extensible Metadata Delivery Format (EMDF)");
    Begin_BitReading();
    Push_Element_Named("emdf_container");
    std::uint32_t emdf_version = 0, key_id = 0;
    Read_Bits_UInt32(2, emdf_version, "emdf_version");
    // The top value of the field is an escape: 3 means that a variable-length addition follows.
    // key_id and emdf_payload_id below use the same scheme with 7 and 31.
    if (emdf_version == 3) {
        std::uint32_t addition = 0;
        Read_Variable_Bits(2, addition, "emdf_version addition");
        emdf_version += addition;
    }
    // Only version 0 has a layout known here. For others all remaining bits are consumed, and the
    // element and bit reading are closed before leaving.
    if (emdf_version != 0) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "(Unparsed emdf_container data)");
        Pop_Element();
        End_BitReading();
        return;
    }
    Read_Bits_UInt32(3, key_id, "key_id");
    // The key is used for nothing but a trace label, yet the addition must be read to keep the
    // position right for the payloads.
    if (key_id == 7) {
        std::uint32_t addition = 0;
        Read_Variable_Bits(3, addition, "key_id addition");
        key_id += addition;
    }
    if (key_id == 6 && Trace_Active) Trace_FieldInfo_Add_Text("Ignore protection bits");

    while (Is_Element_Usable()) {
        Push_Element_Named("emdf_payload");
        std::uint32_t emdf_payload_id = 0;
        Read_Bits_UInt32(5, emdf_payload_id, "emdf_payload_id");
        // Identifier 256 exceeds 5 bits and arrives as 31 plus an addition of 225, coded as the
        // groups 6 and 1: (6 << 5) + 32 + 1 = 225.
        if (emdf_payload_id == 31) {
            std::uint32_t addition = 0;
            Read_Variable_Bits(5, addition, "emdf_payload_id addition");
            emdf_payload_id += addition;
        }
        if (emdf_payload_id == 256) Trace_ElementInfo_Add_Text("Dolby Vision Reference Processing Unit (RPU)");
        // Identifier 0 ends the payload list and leads on to the protection fields. It carries no
        // configuration or size, so the loop has to leave before those are read.
        if (emdf_payload_id == 0 || !Is_Element_Usable()) {
            Pop_Element();
            break;
        }

        Push_Element_Named("emdf_payload_config");
        bool smploffste = false, duratione = false, groupide = false, codecdatae = false;
        bool discard_unknown_payload = false, payload_frame_aligned = false;
        Read_Bit_Flag(smploffste, "smploffste");
        if (smploffste) {
            Push_Element_Named("smploffste");
            Skip_Bits_UInt16(11, "smploffst");
            Skip_Bit_Flag("reserved");
            Pop_Element();
        }
        Read_Bit_Flag(duratione, "duratione");
        if (duratione) {
            std::uint32_t duration = 0;
            Push_Element_Named("duratione");
            Read_Variable_Bits(11, duration, "duration");
            Pop_Element();
        }
        Read_Bit_Flag(groupide, "groupide");
        if (groupide) {
            std::uint32_t groupid = 0;
            Push_Element_Named("groupide");
            Read_Variable_Bits(2, groupid, "groupid");
            Pop_Element();
        }
        Read_Bit_Flag(codecdatae, "codecdatae");
        if (codecdatae) {
            Push_Element_Named("codecdatae");
            Skip_Bits_UInt8(8, "reserved");
            Pop_Element();
        }
        Read_Bit_Flag(discard_unknown_payload, "discard_unknown_payload");
        if (!discard_unknown_payload) {
            // payload_frame_aligned is present only without a sample offset and otherwise stays
            // false. The test that follows accepts either one as the condition for the priority
            // fields.
            if (!smploffste) {
                Read_Bit_Flag(payload_frame_aligned, "payload_frame_aligned");
                if (payload_frame_aligned) {
                    Skip_Bit_Flag("create_duplicate");
                    Skip_Bit_Flag("remove_duplicate");
                }
            }
            if (smploffste || payload_frame_aligned) {
                Skip_Bits_UInt8(5, "priority");
                Skip_Bits_UInt8(2, "proc_allowed");
            }
        }
        Pop_Element();

        std::uint32_t emdf_payload_size = 0;
        Read_Variable_Bits(8, emdf_payload_size, "emdf_payload_size");
        if (!Is_Element_Usable()) {
            Pop_Element();
            break;
        }
        // The size is in bytes. Comparing it with the remaining bits divided by 8 guarantees that
        // the subtraction for the payload end cannot wrap below zero.
        if (emdf_payload_size > Bit_Reader.Bits_Remaining / 8) {
            Mark_Data_Untrusted("emdf_payload_size is too large");
            Skip_Bits(Bit_Reader.Bits_Remaining, "(Problem)");
            Pop_Element();
            break;
        }

        Push_Element_Named("emdf_payload_bytes");
        // The end is expressed as the bits that must still remain after the payload. With 1000
        // bits left and a size of 100 bytes, it is 200. The size is widened to 64 bits before the
        // multiplication.
        const std::uint64_t end = Bit_Reader.Bits_Remaining - 8 * std::uint64_t{emdf_payload_size};
        if (emdf_payload_id == 256)
            Parse_DolbyVision_Rpu(DolbyVision_Metadata, end);
        else
            Skip_Bits(8 * std::uint64_t{emdf_payload_size}, "(Unknown)");
        // Fewer bits than the end means that the RPU reader ran past its payload. The start of the
        // next payload is then lost, so the rest of the container is dropped.
        if (Bit_Reader.Bits_Remaining < end) {
            Skip_Bits(Bit_Reader.Bits_Remaining, Bit_Reader.Bits_Remaining != 0
                                                     ? "(Problem during emdf_payload parsing)"
                                                     : "(Problem during emdf_payload parsing, going to end directly)");
            Pop_Element();
            Pop_Element();
            break;
        }
        // A reader that stopped early is moved to the declared end, so that the next identifier is
        // read from the right bit.
        if (Bit_Reader.Bits_Remaining > end) Skip_Bits(Bit_Reader.Bits_Remaining - end, "(Unparsed bits)");
        Pop_Element();
        Pop_Element();
    }

    if (Is_Element_Usable()) {
        Push_Element_Named("emdf_protection");
        std::uint8_t primary = 0, secondary = 0;
        Read_Bits_UInt8(2, primary, "protection_length_primary");
        Read_Bits_UInt8(2, secondary, "protection_length_secondary");
        // The primary field is skipped by its table length even when that is 0, while the
        // secondary one is touched only for a non-zero code. Code 2, for example, skips 32 bits.
        Skip_Bits(Av1_Protection_Length(primary), "protection_bits_primary");
        if (secondary != 0) Skip_Bits(Av1_Protection_Length(secondary), "protection_bits_secondary");
        Pop_Element();
    }
    Pop_Element();
    End_BitReading();
}

} // namespace orbicle
