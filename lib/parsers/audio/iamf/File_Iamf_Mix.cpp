// IAMF parameter definitions, rendering configurations, mix presentation OBUs with their loudness data, and
// parameter block OBUs (the time-varying values of a defined parameter).
#include "parsers/audio/iamf/File_Iamf.h"

#include <string>

namespace orbicle {

namespace {

// The count must be the length of the array, as it is the only bound on the index. A value beyond
// it is shown as a number, so an unknown type still appears in the trace.
std::string Iamf_Number_Or_Name(std::uint64_t value, const char* const* names, std::uint64_t count) {
    return value < count ? names[value] : std::to_string(value);
}

std::string Iamf_Parameter_Type_Name(std::uint64_t type) {
    static const char* const names[] = {"MIX_GAIN", "DEMIXING",   "RECON_GAIN",  "POLAR",        "CART_8",
                                        "CART_16",  "DUAL_POLAR", "DUAL_CART_8", "DUAL_CART_16", "MOMENTARY_LOUDNESS"};
    return Iamf_Number_Or_Name(type, names, 10);
}

std::string Get_Iamf_Animation_Type_Name(std::uint64_t type) {
    static const char* const names[] = {"STEP", "LINEAR", "BEZIER", "INTER_LINEAR", "INTER_BEZIER"};
    return Iamf_Number_Or_Name(type, names, 5);
}

// The byte is a set of bits and not a number, so several names can result: 0x03 gives "TRUE_PEAK,
// ANCHORED_LOUDNESS" and 0x09 gives "TRUE_PEAK, MOMENTARY_LOUDNESS". Bits 5 to 7 add no name, and
// 0 gives an empty text.
std::string Build_Iamf_Loudness_Info_Type_Text(std::uint8_t info_type) {
    static const char* const names[] = {"TRUE_PEAK", "ANCHORED_LOUDNESS", "LIVE", "MOMENTARY_LOUDNESS",
                                        "LOUDNESS_RANGE"};
    std::string text;
    for (int bit = 0; bit < 5; ++bit)
        if (info_type & (1 << bit)) {
            if (!text.empty()) text += ", ";
            text += names[bit];
        }
    return text;
}

// The 16 bits are a signed number in steps of 1/256. 0x0180 is 384 and gives 1.5; 0xFF00 is -256
// and gives -1. The cast to a signed type has to come before the division, or negative gains would
// show as large positive ones.
std::string Iamf_Gain_Text(std::uint16_t value) {
    return std::to_string(static_cast<std::int16_t>(value) / 256.0) + " dB";
}

} // namespace

// Reads the part common to all parameter types, then the default values of the given type, and
// stores the timing under the parameter id. Audio elements, rendering configurations, mix gains
// and momentary loudness all come through here. Parse_Parameter_Block cannot read a block whose
// definition was not stored.
void File_Iamf::Parse_Param_Definition(std::uint64_t parameter_type) {
    Iamf_Param_Definition definition;
    definition.Parameter_Type = parameter_type;
    std::uint64_t parameter_id = 0;
    bool mode = false;
    Read_Leb128(parameter_id, "parameter_id");
    Skip_Leb128("parameter_rate");
    Begin_BitReading();
    Read_Bit_Flag(mode, "param_definition_mode");
    Skip_Bits_UInt8(7, "reserved_for_future_use");
    End_BitReading();
    // Mode 0 means that the timing follows here and holds for all blocks of the parameter. Mode 1
    // means that each block brings its own.
    definition.Param_Definition_Mode = mode;
    if (!mode) {
        Read_Leb128(definition.Duration, "duration");
        Read_Leb128(definition.Constant_Subblock_Duration, "constant_subblock_duration");
        // A constant duration of 0 means subblocks of differing length, listed one by one.
        // Otherwise Num_Subblocks stays 0 here and Parse_Parameter_Block works it out from the two
        // durations.
        if (definition.Constant_Subblock_Duration == 0) {
            Read_Leb128(definition.Num_Subblocks, "num_subblocks");
            // Each listed duration takes at least one byte, so a count above the element size is
            // impossible and is stopped before the loop.
            if (definition.Num_Subblocks > Element_Data_Size) {
                if (!Is_Accepted()) Reject_Parser("IAMF");
                return;
            }
            // The durations are read to reach the next field; only their number is kept.
            for (std::uint64_t i = 0; i < definition.Num_Subblocks && Is_Element_Usable(); ++i)
                Skip_Leb128("subblock_duration");
        }
    }

    // The default values have no size field of their own, so each case must read exactly its
    // type's bytes. A wrong width here would shift whatever follows in the OBU.
    switch (parameter_type) {
    case 0: {
        std::uint16_t gain = 0;
        Read_UInt16_BE(gain, "default_mix_gain");
        if (Trace_Active) Trace_FieldInfo_Add_String(Iamf_Gain_Text(gain));
        break;
    }
    // Two bytes: 3 + 5 bits, then 4 + 4 bits.
    case 1:
        Push_Element_Named("default_demixing_info_parameter_data");
        Begin_BitReading();
        Skip_Bits_UInt8(3, "dmixp_mode");
        Skip_Bits_UInt8(5, "reserved_for_future_use");
        Skip_Bits_UInt8(4, "default_w");
        Skip_Bits_UInt8(4, "reserved_for_future_use");
        End_BitReading();
        Pop_Element();
        break;
    case 3:
    case 6: {
        const bool dual = parameter_type == 6;
        Push_Element_Named(dual ? "dual_polar_param_definition" : "polar_param_definition");
        static const char* const single_names[] = {"default_azimuth", "default_elevation", "default_distance"};
        static const char* const dual_names[] = {"default_first_azimuth",    "default_first_elevation",
                                                 "default_first_distance",   "default_second_azimuth",
                                                 "default_second_elevation", "default_second_distance"};
        // The second three widths repeat the first three for the second position. 9 + 8 + 7 is 24
        // bits, so a single position takes 3 bytes and a dual one 6, and the reader is back on a
        // byte boundary at the end.
        static const std::uint8_t widths[] = {9, 8, 7, 9, 8, 7};
        Begin_BitReading();
        for (int i = 0; i < (dual ? 6 : 3); ++i)
            Skip_Bits_UInt16(widths[i], dual ? dual_names[i] : single_names[i]);
        End_BitReading();
        Pop_Element();
        break;
    }
    case 4:
    case 5:
    case 7:
    case 8: {
        // Types 4 and 5 hold one position and 7 and 8 hold two, while 5 and 8 use 16 bits per
        // coordinate instead of 8. The sizes are 3, 6, 6 and 12 bytes for types 4, 5, 7 and 8.
        const bool dual = parameter_type >= 7;
        const bool wide = parameter_type == 5 || parameter_type == 8;
        static const char* const element_names[] = {"cart8_param_definition", "cart16_param_definition",
                                                    "dual_cart8_param_definition", "dual_cart16_param_definition"};
        static const char* const single_names[] = {"default_x", "default_y", "default_z"};
        static const char* const dual_names[] = {"default_first_x",  "default_first_y",  "default_first_z",
                                                 "default_second_x", "default_second_y", "default_second_z"};
        // Two for dual plus one for wide gives the index: type 4 is 0, type 5 is 1, type 7 is 2
        // and type 8 is 3.
        Push_Element_Named(element_names[(dual ? 2 : 0) + (wide ? 1 : 0)]);
        for (int i = 0; i < (dual ? 6 : 3); ++i) {
            const char* name = dual ? dual_names[i] : single_names[i];
            if (wide)
                Skip_UInt16_BE(name);
            else
                Skip_UInt8(name);
        }
        Pop_Element();
        break;
    }
    // The packed fields fill two bytes (3 + 6 + 6 + 1 bits) and the bin counts follow, each a
    // LEB128 value.
    case 9: {
        Push_Element_Named("momentary_loudness_param_definition");
        std::uint8_t pairs_minus_one = 0;
        Begin_BitReading();
        Read_Bits_UInt8(3, pairs_minus_one, "num_bin_pairs_minus_one");
        Skip_Bits_UInt8(6, "bin_width_minus_one");
        Skip_Bits_UInt8(6, "first_bin_center");
        Skip_Bits_UInt8(1, "reserved_momentary_loudness");
        End_BitReading();
        // The field holds the number of pairs less one, so 0 stands for 2 counts and the largest
        // value, 7, for 16.
        for (int i = 0; i < 2 * (pairs_minus_one + 1) && Is_Element_Usable(); ++i)
            Skip_Leb128("count");
        Pop_Element();
        break;
    }
    // Type 2 ends up here: recon gain has no default values to read.
    default:
        break;
    }

    // Stored only if all fields could be read. Add_Id keeps the first definition of an id, so a
    // repeated descriptive OBU does not overwrite timing that a parameter block has written into
    // it.
    if (Is_Element_Usable())
        Add_Id(Param_Definitions, parameter_id, definition, "parameter_id", Param_Definitions_Refused);
}

// Reads one byte of rendering modes and then an optional extension with position parameters and a
// gain offset. Whatever the extension holds beyond the known fields is skipped by its size.
void File_Iamf::Parse_Rendering_Config() {
    static const char* const headphones_names[] = {"HEADPHONES_RENDERING_MODE_STEREO",
                                                   "HEADPHONES_RENDERING_MODE_BINAURAL_WORLD_LOCKED",
                                                   "HEADPHONES_RENDERING_MODE_BINAURAL_HEAD_LOCKED"};
    static const char* const filter_names[] = {"AMBIENT", "DIRECT", "REVERBERANT"};
    std::uint8_t headphones = 0, filter = 0;
    bool gain_offset = false;
    Begin_BitReading();
    Read_Bits_UInt8(2, headphones, "headphones_rendering_mode");
    if (Trace_Active) Trace_FieldInfo_Add_String(Iamf_Number_Or_Name(headphones, headphones_names, 3));
    // Only remembered here. The gain offset itself comes at the end of the extension, after the
    // parameters.
    Read_Bit_Flag(gain_offset, "element_gain_offset_flag");
    Read_Bits_UInt8(2, filter, "binaural_filter_profile");
    if (Trace_Active) Trace_FieldInfo_Add_String(Iamf_Number_Or_Name(filter, filter_names, 3));
    Skip_Bits_UInt8(3, "reserved_for_future_use");
    End_BitReading();
    std::uint64_t extension_size = 0;
    Read_Leb128(extension_size, "rendering_config_extension_size");
    // The parameter count and the gain offset are both inside the extension, so with size 0 there
    // is nothing more to read.
    if (extension_size == 0) return;
    // The extension size counts from here, after its own field. The remainder at the end is
    // measured from this position.
    const std::uint64_t start = Element_Read_Offset;
    std::uint64_t num_parameters = 0;
    Read_Leb128(num_parameters, "num_parameters");
    // Each parameter takes at least the byte of its type, so a larger count cannot be true.
    if (num_parameters > Element_Data_Size) {
        if (!Is_Accepted()) Reject_Parser("IAMF");
        return;
    }
    for (std::uint64_t i = 0; i < num_parameters && Is_Element_Usable(); ++i) {
        std::uint64_t type = 0;
        Read_Leb128(type, "param_definition_type");
        if (Trace_Active) Trace_FieldInfo_Add_String(Iamf_Parameter_Type_Name(type));
        // Only the position types 3 to 8 are parsed, and they have no size field. The others are
        // preceded by one and are skipped by it.
        if (type >= 3 && type <= 8) {
            Push_Element();
            Parse_Param_Definition(type);
            Pop_Element();
        } else {
            std::uint64_t size = 0;
            Read_Leb128(size, "param_definition_size");
            Skip_Bytes(size, "param_definition_bytes");
        }
    }
    if (gain_offset) {
        Push_Element_Named("element_gain_offset_config");
        std::uint8_t type = 0;
        Read_UInt8(type, "element_gain_offset_config_type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(type == 0 ? "VALUE" : type == 1 ? "RANGE" : "");
        // One value (2 bytes), or a default with its lowest and highest value (6 bytes). Other
        // types give their size first and are skipped.
        if (type == 0) {
            Skip_UInt16_BE("element_gain_offset");
        } else if (type == 1) {
            Skip_UInt16_BE("default_element_gain_offset");
            Skip_UInt16_BE("min_element_gain_offset");
            Skip_UInt16_BE("max_element_gain_offset");
        } else {
            std::uint64_t size = 0;
            Read_Leb128(size, "element_gain_offset_size");
            Skip_Bytes(size, "element_gain_offset_bytes");
        }
        Pop_Element();
    }
    // With an extension size of 10 and 6 bytes read, the last 4 are skipped, so the caller
    // continues at the element mix gain. The test for read < extension_size also keeps the
    // subtraction from wrapping.
    const std::uint64_t read = Element_Read_Offset - start;
    if (Is_Element_Usable() && read < extension_size)
        Skip_Bytes(extension_size - read, "rendering_config_extension_bytes");
}

// Reads five fixed bytes (the info type and two 16-bit levels), then the optional parts in the
// order of their bits. The parts for bits 0 and 1 have no size in front; those for higher bits
// share one.
void File_Iamf::Parse_Loudness_Info() {
    std::uint8_t info_type = 0;
    Read_UInt8(info_type, "info_type");
    if (Trace_Active) Trace_FieldInfo_Add_String(Build_Iamf_Loudness_Info_Type_Text(info_type));
    std::uint16_t value = 0;
    // The variable is reused for the peak below, so its text has to be added to the trace before
    // the next read.
    Read_UInt16_BE(value, "integrated_loudness");
    if (Trace_Active) Trace_FieldInfo_Add_String(Iamf_Gain_Text(value));
    Read_UInt16_BE(value, "digital_peak");
    if (Trace_Active) Trace_FieldInfo_Add_String(Iamf_Gain_Text(value));
    if (info_type & 0x01) {
        Push_Element_Named("true_peak");
        Skip_UInt16_BE("true_peak");
        Pop_Element();
    }
    if (info_type & 0x02) {
        Push_Element_Named("anchored_loudness");
        std::uint8_t anchors = 0;
        Read_UInt8(anchors, "num_anchored_loudness");
        // Each anchor takes 3 bytes. The usability check ends the loop at once if the data runs
        // out.
        for (std::uint8_t i = 0; i < anchors && Is_Element_Usable(); ++i) {
            Skip_UInt8("anchor_element");
            Skip_UInt16_BE("anchored_loudness");
        }
        Pop_Element();
    }
    // Up to 3, only bits 0 and 1 can be set, and no size field follows. From 4 on at least one
    // higher bit is set and the size is present.
    if (info_type <= 3) return;
    std::uint64_t size = 0;
    Read_Leb128(size, "info_type_size");
    const std::uint64_t start = Element_Read_Offset;
    if (info_type & 0x08) {
        Push_Element_Named("momentary_loudness");
        // Momentary loudness is a full parameter definition. Reading it with type 9 also stores
        // its id, so that later parameter blocks with this id are recognised.
        Parse_Param_Definition(9);
        Pop_Element();
    }
    // One byte, read after the momentary loudness when both bits are set. Swapping the two would
    // misread both.
    if (info_type & 0x10) {
        Begin_BitReading();
        Skip_Bits_UInt8(6, "loudness_range");
        Skip_Bits_UInt8(2, "reserved_loudness_range");
        End_BitReading();
    }
    // Skips what the two known parts did not use. With info type 0x10 and size 3, the loudness
    // range takes one byte and two are skipped. Bit 2 has no part of its own here, so bytes that
    // come with it fall under this skip as well.
    const std::uint64_t read = Element_Read_Offset - start;
    if (Is_Element_Usable() && read < size) Skip_Bytes(size - read, "info_type_bytes");
}

// Walks the nested lists of a mix presentation: labels, then per sub-mix the audio elements, the
// output gain and the loudness layouts, then tags and optional fields. The id goes into
// Mix_Presentation_Map at the end, and the gain and position definitions are stored on the way by
// Parse_Param_Definition.
void File_Iamf::Parse_Mix_Presentation() {
    std::uint64_t mix_presentation_id = 0, count_label = 0, num_sub_mixes = 0;
    Read_Leb128(mix_presentation_id, "mix_presentation_id");
    Read_Leb128(count_label, "count_label");
    // A declared count beyond the OBU ends it; one that only exceeds what is left is lowered to it.
    const auto too_large = [this](std::uint64_t count) {
        // The whole element size is the limit here, not the bytes left, so the test catches counts
        // that could not be true anywhere in the OBU.
        if (count <= Element_Data_Size) return false;
        if (!Is_Accepted()) Reject_Parser("IAMF");
        return true;
    };
    if (too_large(count_label)) return;
    // A label needs at least 2 bytes, the closing zero of its language and that of its annotation.
    // The lowered count is used again for each audio element below.
    Clamp_Count_To_Element(count_label, Getter_Bytes_Left(), 2, "count_label");
    vosk::WideString text;
    // All languages come first and all annotations after them, so the two loops cannot be merged.
    // The same text variable takes each in turn, as the labels serve the trace only.
    for (std::uint64_t i = 0; i < count_label && Is_Element_Usable(); ++i)
        Read_Nul_Text(text, "annotations_language");
    for (std::uint64_t i = 0; i < count_label && Is_Element_Usable(); ++i)
        Read_Nul_Text(text, "localized_presentation_annotations");
    Read_Leb128(num_sub_mixes, "num_sub_mixes");
    if (too_large(num_sub_mixes)) return;
    // Two bytes are the least a sub-mix can take, since it has at least its two counts.
    Clamp_Count_To_Element(num_sub_mixes, Getter_Bytes_Left(), 2, "num_sub_mixes");
    for (std::uint64_t sub_mix = 0; sub_mix < num_sub_mixes && Is_Element_Usable(); ++sub_mix) {
        std::uint64_t num_audio_elements = 0, num_layouts = 0;
        Read_Leb128(num_audio_elements, "num_audio_elements");
        if (too_large(num_audio_elements)) return;
        // An audio element holds at least one byte of id and one closing zero per label, which
        // gives count_label + 1.
        Clamp_Count_To_Element(num_audio_elements, Getter_Bytes_Left(), count_label + 1, "num_audio_elements");
        for (std::uint64_t element = 0; element < num_audio_elements && Is_Element_Usable(); ++element) {
            Skip_Leb128("audio_element_id");
            // The element annotations have no count of their own: there is one for each label of
            // the presentation.
            for (std::uint64_t i = 0; i < count_label && Is_Element_Usable(); ++i)
                Read_Nul_Text(text, "localized_element_annotations");
            Push_Element_Named("rendering_config");
            Parse_Rendering_Config();
            Pop_Element();
            Push_Element_Named("element_mix_gain");
            // Type 0 is the mix gain. Its definition is stored under its own id, separate from
            // that of the output gain below.
            Parse_Param_Definition(0);
            Pop_Element();
        }
        // One per sub-mix, after all of its audio elements.
        Push_Element_Named("output_mix_gain");
        Parse_Param_Definition(0);
        Pop_Element();
        Read_Leb128(num_layouts, "num_layouts");
        if (too_large(num_layouts)) return;
        // A layout takes at least 6 bytes: one for the layout itself, one for the info type and
        // two for each of the two levels.
        Clamp_Count_To_Element(num_layouts, Getter_Bytes_Left(), 6, "num_layouts");
        for (std::uint64_t layout = 0; layout < num_layouts && Is_Element_Usable(); ++layout) {
            Push_Element_Named("loudness_layout");
            std::uint8_t layout_type = 0;
            Begin_BitReading();
            Read_Bits_UInt8(2, layout_type, "layout_type");
            if (Trace_Active)
                Trace_FieldInfo_Add_Text(layout_type == 2   ? "LOUDSPEAKERS_SS_CONVENTION"
                                         : layout_type == 3 ? "BINAURAL"
                                                            : "RESERVED");
            // Both branches read 6 bits, which with the 2 bits of the type make one whole byte.
            if (layout_type == 2) {
                Skip_Bits_UInt8(4, "sound_system");
                Skip_Bits_UInt8(2, "reserved_for_future_use");
            } else {
                Skip_Bits_UInt8(6, "reserved_for_future_use");
            }
            End_BitReading();
            Pop_Element();
            Push_Element_Named("loudness");
            Parse_Loudness_Info();
            Pop_Element();
        }
    }

    // Tags are read if the header flag says that optional fields follow or if bytes are left.
    // Without the flag, a body that ends here simply has no tags.
    if (Is_Element_Usable() && (Optional_Fields_Flag || Element_Read_Offset < Element_Data_Size)) {
        Push_Element_Named("mix_presentation_tags");
        std::uint8_t num_tags = 0;
        // Unlike those of the metadata OBU, these tags do not become fields; they are only read
        // for the trace.
        Read_UInt8(num_tags, "num_tags");
        for (std::uint8_t i = 0; i < num_tags && Is_Element_Usable(); ++i) {
            Push_Element_Named("tag");
            Read_Nul_Text(text, "tag_name");
            Read_Nul_Text(text, "tag_value");
            Pop_Element();
        }
        Pop_Element();
        // Uses the flag saved by Read_Element_Header from this same OBU. The tags come before the
        // optional fields, so with the flag set the tag count has to be read even if it is 0.
        if (Optional_Fields_Flag) {
            Push_Element_Named("mix_presentation_optional_fields");
            std::uint64_t size = 0;
            Read_Leb128(size, "optional_fields_size");
            Skip_UInt8("preferred_loudspeaker_renderer");
            Skip_UInt8("preferred_binaural_renderer");
            // The size includes the two renderer bytes just read: size 5 leaves 3 more. Below 2
            // the subtraction would wrap.
            if (size < 2)
                Mark_Data_Untrusted("Size is wrong");
            else
                Skip_Bytes(size - 2, "optional_fields_remaining_bytes");
            Pop_Element();
        }
    }
    Check_Body_End();
    // Entered after the body check, so a damaged presentation is not counted in
    // NumberOfPresentations. The stored number of sub-mixes is the one after the clamp above.
    if (Is_Element_Usable())
        Add_Id(Mix_Presentation_Map, mix_presentation_id, num_sub_mixes, "mix_presentation_id",
               Mix_Presentation_Map_Refused);
}

// Reads the points of one animated value. The caller must have begun bit reading and must end it,
// because widths such as 9 or 7 bits do not end on a byte boundary. STEP with 9 bits takes 9,
// LINEAR 18, and BEZIER with 16 bits takes 3 * 16 + 8 = 56.
void File_Iamf::Parse_Animated_Values(std::uint64_t animation_type, std::uint8_t bits) {
    if (Trace_Active) Trace_FieldInfo_Add_String(Get_Iamf_Animation_Type_Name(animation_type));
    switch (animation_type) {
    case 0:
        Skip_Bits_UInt16(bits, "start_point_value");
        break;
    case 1:
        Skip_Bits_UInt16(bits, "start_point_value");
        Skip_Bits_UInt16(bits, "end_point_value");
        break;
    case 2:
        Skip_Bits_UInt16(bits, "start_point_value");
        Skip_Bits_UInt16(bits, "end_point_value");
        Skip_Bits_UInt16(bits, "control_point_value");
        Skip_Bits_UInt8(8, "control_point_relative_time");
        break;
    // The two INTER types carry no start point, which makes them shorter than LINEAR and BEZIER by
    // one value.
    case 3:
        Skip_Bits_UInt16(bits, "end_point_value");
        break;
    case 4:
        Skip_Bits_UInt16(bits, "end_point_value");
        Skip_Bits_UInt16(bits, "control_point_value");
        Skip_Bits_UInt8(8, "control_point_relative_time");
        break;
    // An unknown type reads no bits, as its length cannot be told.
    default:
        break;
    }
}

// The block gives only an id and its data, so how to read it depends on the stored definition: the
// type selects the fields and the timing gives the number of subblocks.
void File_Iamf::Parse_Parameter_Block() {
    std::uint64_t parameter_id = 0;
    Read_Leb128(parameter_id, "parameter_id");
    const auto found = Param_Definitions.find(parameter_id);
    // Without the definition neither the type nor the length of the data is known, so nothing
    // after the id can be read.
    if (found == Param_Definitions.end()) {
        Mark_Data_Untrusted("parameter_id is not found in any OBU_IA_Audio_Element or OBU_IA_Mix_Presentation");
        return;
    }
    // A reference into the map and not a copy: the timing read or computed below is stored in the
    // definition itself. In mode 1 it is read anew with each block, so an earlier block's values
    // are replaced.
    Iamf_Param_Definition& definition = found->second;
    if (definition.Param_Definition_Mode == 1) {
        Read_Leb128(definition.Duration, "duration");
        Read_Leb128(definition.Constant_Subblock_Duration, "constant_subblock_duration");
        if (definition.Constant_Subblock_Duration == 0) Read_Leb128(definition.Num_Subblocks, "num_subblocks");
    }
    // Rounds up, so that a shorter last subblock counts. Duration 960 with a constant of 240 gives
    // 4, and 1000 gives 4 plus 1 for the remaining 40. Using the remainder avoids adding to the
    // duration, which could overflow.
    if (definition.Constant_Subblock_Duration != 0)
        definition.Num_Subblocks = definition.Duration / definition.Constant_Subblock_Duration +
                                   (definition.Duration % definition.Constant_Subblock_Duration != 0 ? 1 : 0);
    // Bounds the loop below, since the durations come from the stream and their quotient can be
    // huge.
    if (definition.Num_Subblocks > Element_Data_Size) {
        if (!Is_Accepted()) Reject_Parser("IAMF");
        return;
    }
    // Durations are listed in the block only if it brings its own timing and that is not constant.
    // In mode 0 the list was already read with the definition.
    const bool own_durations = definition.Param_Definition_Mode == 1 && definition.Constant_Subblock_Duration == 0;
    for (std::uint64_t subblock = 0; subblock < definition.Num_Subblocks && Is_Element_Usable(); ++subblock) {
        if (own_durations) Skip_Leb128("subblock_duration");
        switch (definition.Parameter_Type) {
        // The animation type is a LEB128 value here, but a single byte for the position types
        // below. The gain values have 16 bits, as the default gain does.
        case 0: {
            Open_Frame_Element("mix_gain_parameter_data");
            std::uint64_t animation_type = 0;
            Read_Leb128(animation_type, "animation_type");
            Open_Frame_Element("param_data");
            Begin_BitReading();
            Parse_Animated_Values(animation_type, 16);
            End_BitReading();
            Close_Frame_Element();
            Close_Frame_Element();
            break;
        }
        case 1:
            Open_Frame_Element("demixing_info_parameter_data");
            Begin_BitReading();
            Skip_Bits_UInt8(3, "dmixp_mode");
            Skip_Bits_UInt8(5, "reserved_for_future_use");
            End_BitReading();
            Close_Frame_Element();
            break;
        // Recon gain depends on the layers of the latest channel-based audio element, which left
        // Layer_Count and Recon_Gain_Flags behind.
        case 2:
            Open_Frame_Element("recon_gain_info_parameter_data");
            for (std::size_t layer = 0; layer < Layer_Count && layer < Recon_Gain_Flags.size(); ++layer) {
                // A layer without the flag has no bytes in the block at all, so it is passed over
                // before its flags are read.
                if (!Recon_Gain_Flags[layer] || !Is_Element_Usable()) continue;
                std::uint64_t flags = 0;
                Read_Leb128(flags, "recon_gain_flags");
                // One gain byte follows for each of the 12 lowest bits that is set: flags 0x05
                // means 2 bytes.
                for (int bit = 0; bit < 12; ++bit)
                    if (flags & (std::uint64_t{1} << bit)) Skip_UInt8("recon_gain");
            }
            Close_Frame_Element();
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8: {
            static const char* const element_names[] = {"polar_parameter_data",      "cart8_parameter_data",
                                                        "cart16_parameter_data",     "dual_polar_parameter_data",
                                                        "dual_cart8_parameter_data", "dual_cart16_parameter_data"};
            static const char* const polar_names[] = {"first_azimuth",  "first_elevation",  "first_distance",
                                                      "second_azimuth", "second_elevation", "second_distance"};
            static const char* const cart_names[] = {"first_x",  "first_y",  "first_z",
                                                     "second_x", "second_y", "second_z"};
            static const char* const single_polar_names[] = {"azimuth", "elevation", "distance"};
            static const char* const single_cart_names[] = {"x", "y", "z"};
            static const std::uint8_t polar_widths[] = {9, 8, 7, 9, 8, 7};
            const std::uint64_t type = definition.Parameter_Type;
            const bool polar = type == 3 || type == 6;
            // Types 6, 7 and 8 hold two positions, so six values are read instead of three.
            const bool dual = type >= 6;
            // Used for the cartesian types only; the polar ones take a width per coordinate from
            // the table.
            const std::uint8_t cart_width = (type == 5 || type == 8) ? 16 : 8;
            // The table begins with type 3, hence the subtraction. The case labels keep the index
            // within 0 to 5.
            Open_Frame_Element(element_names[type - 3]);
            std::uint8_t animation_type = 0;
            Read_UInt8(animation_type, "animation_type");
            Begin_BitReading();
            // One animation type applies to every coordinate, and the values follow each other
            // without padding, so bit reading spans the whole loop. A single polar position with
            // STEP takes 9 + 8 + 7 = 24 bits; the same with LINEAR takes 48.
            for (int i = 0; i < (dual ? 6 : 3); ++i) {
                const char* name = polar ? (dual ? polar_names[i] : single_polar_names[i])
                                         : (dual ? cart_names[i] : single_cart_names[i]);
                Open_Frame_Element(name);
                Parse_Animated_Values(animation_type, polar ? polar_widths[i] : cart_width);
                Close_Frame_Element();
            }
            End_BitReading();
            Close_Frame_Element();
            break;
        }
        // One byte per subblock, 6 bits of loudness and 2 reserved.
        case 9:
            Open_Frame_Element("momentary_loudness_parameter_data");
            Begin_BitReading();
            Skip_Bits_UInt8(6, "momentary_loudness");
            Skip_Bits_UInt8(2, "reserved");
            End_BitReading();
            Close_Frame_Element();
            break;
        default: {
            std::uint64_t size = 0;
            Read_Leb128(size, "parameter_data_size");
            Skip_Bytes(size, "parameter_data_bytes");
            break;
        }
        }
    }
    // The subblocks must use up the body exactly. A definition that does not fit the data shows
    // here as bytes left over.
    Check_Body_End();
}

} // namespace orbicle
