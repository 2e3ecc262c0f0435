// The MPEG-4 audio decoder configuration (AudioSpecificConfig, ISO/IEC 14496-3 1.6.2.1) with its SBR and PS
// signalling, the Audio description it gives, and the access-unit readers the configuration leads to.
#include "parsers/audio/aac/File_Aac.h"

#include "config/Global_Config.h"
#include "parsers/audio/Audio_Object_Types.h"
#include "parsers/audio/Channel_Configuration.h"

#include <string>

namespace orbicle {

namespace {

// ISO/IEC 14496-3 Table 1.18: samplingFrequencyIndex 0-12; 13 and 14 are reserved.
constexpr std::uint32_t Aac_Asc_Sampling_Frequencies[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                            22050, 16000, 12000, 11025, 8000,  7350};

// Gives 0 for an index without a table entry. Callers treat 0 as an unknown rate, and deal with
// the escape index 15 before they call.
std::uint32_t Aac_Asc_Sampling_Frequency(std::uint8_t index) {
    return index < 13 ? Aac_Asc_Sampling_Frequencies[index] : 0;
}

// Both sync words are compared with an 11-bit read, so they must stay below 0x800.
constexpr std::uint16_t Aac_Sync_Extension_Sbr = 0x2B7;
constexpr std::uint16_t Aac_Sync_Extension_Ps = 0x548;

// Types that share GASpecificConfig. Types 5 and 29 are not listed because
// Parse_AudioSpecificConfig replaces them with the core type that follows the extension frequency
// before it asks.
bool Aac_Is_General_Audio(std::uint8_t type) {
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

// Object types whose own configuration has a reader of its own (CELP, HVXC, TTS, the error-resilient speech
// coders, parametric, SSC, MPEG-1/2, DST, ALS, SLS, ELD).
bool Aac_Has_Specific_Config(std::uint8_t type) {
    // A type found neither here, nor among the general audio types, nor equal to 42 goes to
    // Skip_Not_Implemented and makes the stream not parseable. A new reader therefore needs its
    // type in this list as well as in Parse_Specific_Config.
    switch (type) {
    case 8:
    case 9:
    case 12:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
        return true;
    default:
        return false;
    }
}

// Decides whether epConfig follows the type's own configuration. Type 18 lies inside the numeric
// range but is left out on purpose of the two-part test, as are 28 to 38.
bool Aac_Is_Error_Resilient(std::uint8_t type) {
    return type == 17 || (type >= 19 && type <= 27) || type == 39;
}

} // namespace

// Five bits hold the types up to 30; the value 31 is an escape to six more bits. For example 31
// followed by 10 gives 32 + 10 = 42, the type that leads to Parse_UsacConfig. The escaped range is
// 32 to 95, so the result is never 31.
void File_Aac::Parse_GetAudioObjectType(std::uint8_t& type, const char* name) {
    Push_Element_Named(name);
    Read_Bits_UInt8(5, type, "audioObjectType");
    if (type == 31) {
        std::uint8_t extension = 0;
        Read_Bits_UInt8(6, extension, "audioObjectTypeExt");
        type = static_cast<std::uint8_t>(32 + extension);
    }
    if (Trace_Active) {
        Trace_FieldInfo_Add_Text(Get_Audio_Object_Type_Format_Name(type));
        Trace_FieldInfo_Add_Text(Get_Audio_Object_Type_Profile_Name(type));
    }
    Pop_Element();
}

// Positions are counted in bits that remain, not in bits read. With 50 bits left and end_bits 8,
// 42 are skipped; a negative end_bits skips to the end of the reader. Not_Parseable is set even
// when nothing was left to skip.
void File_Aac::Skip_Not_Implemented(std::int64_t end_bits) {
    Push_Element_Named("not implemented part");
    const std::uint64_t stop = end_bits < 0 ? 0 : static_cast<std::uint64_t>(end_bits);
    // The comparison also protects the unsigned subtraction, which would wrap to a huge count if
    // the reader were already past the stop.
    if (Bits_Left() > stop) Skip_Bits(Bits_Left() - stop, "(Not implemented)");
    Pop_Element();
    Not_Parseable = true;
}

// Reads the configuration into the members first and calls Fill_Audio_Config once at the end,
// because the core type, the rates and the SBR and PS flags can still change until the last
// extension is read.
void File_Aac::Parse_AudioSpecificConfig(std::int64_t end_bits) {
    Push_Element_Named("AudioSpecificConfig");
    Parse_GetAudioObjectType(AudioObjectType, "audioObjectType");
    // Set before types 5 and 29 give way to the core type below, so a configuration that starts
    // with 29 is noted as 29 here. A program configuration read later sets the field again from
    // AudioObjectType.
    Set_Info("CodecID", std::to_string(AudioObjectType));

    std::uint8_t index = 0;
    Read_Bits_UInt8(4, index, "samplingFrequencyIndex");
    Asc_SamplingFrequencyIndex = index;
    // Index 15 is the escape to a rate written out in 24 bits. The index is then looked up from
    // that rate, since later code also works from Asc_SamplingFrequencyIndex.
    if (index == 15) {
        std::uint32_t frequency = 0;
        Read_Bits_UInt32(24, frequency, "samplingFrequency");
        Stream_Clock_Rate = frequency;
        Asc_SamplingFrequencyIndex = Get_Sampling_Frequency_Index(frequency, false);
    } else {
        // The reserved indexes 13 and 14 give 0 here, which Fill_Audio_Config takes as unknown and
        // for which it sets no SamplingRate.
        Stream_Clock_Rate = Aac_Asc_Sampling_Frequency(index);
        if (Trace_Active && Stream_Clock_Rate != 0)
            Trace_FieldInfo_Add_String(std::to_string(Stream_Clock_Rate) + " Hz");
    }
    // The container's rate is compared with the core rate as coded, before any SBR extension rate
    // is known. A Container_SamplingRate of 0 means that the container gave none.
    if (ProfileMask != 0 && Container_SamplingRate != 0 && Container_SamplingRate != Stream_Clock_Rate)
        Add_Compliance_Message("Crosscheck AudioSampleEntry samplerate",
                               "MP4 AudioSampleEntry samplerate " + std::to_string(Container_SamplingRate) +
                                   " does not match MP4 AudioSpecificConfig samplingFrequency " +
                                   std::to_string(Stream_Clock_Rate),
                               0, 0);

    std::uint8_t channels = 0;
    Read_Bits_UInt8(4, channels, "channelConfiguration");
    Asc_ChannelConfiguration = channels;
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Channel_Positions_From_Table(channels));

    // The present flags say that the tool is used; the explicit flags say that a sync extension
    // behind the configuration signalled it. Types 5 and 29 set only the present flags, so they
    // are described as "NBC", not "Explicit".
    bool sbr_present = false, ps_present = false, explicit_sbr = false, explicit_ps = false;
    // Used by both ways of signalling SBR. Once it has run, Asc_ExtensionSamplingFrequencyIndex
    // normally differs from its unset value 255, and Sbr_Output_Rate uses the extension rate
    // instead of doubling the core rate. A reserved index leaves the extension rate at 0.
    const auto read_extension_frequency = [this] {
        std::uint8_t extension_index = 0;
        Read_Bits_UInt8(4, extension_index, "extensionSamplingFrequencyIndex");
        Asc_ExtensionSamplingFrequencyIndex = extension_index;
        if (extension_index == 15) {
            Read_Bits_UInt32(24, ExtensionSamplingFrequency, "extensionSamplingFrequency");
            Asc_ExtensionSamplingFrequencyIndex = Get_Sampling_Frequency_Index(ExtensionSamplingFrequency, false);
        } else {
            ExtensionSamplingFrequency = Aac_Asc_Sampling_Frequency(extension_index);
            if (Trace_Active && ExtensionSamplingFrequency != 0)
                Trace_FieldInfo_Add_String(std::to_string(ExtensionSamplingFrequency) + " Hz");
        }
    };
    // SBR signalled ahead of the core: the extension rate comes first, then the real core type,
    // which overwrites AudioObjectType. Type 5 with frequency index 6, extension index 3 and core
    // type 2 means a type 2 core at 24000 Hz with SBR output at 48000 Hz.
    if (AudioObjectType == 5 || AudioObjectType == 29) {
        ExtensionAudioObjectType = 5;
        sbr_present = true;
        ps_present = AudioObjectType == 29;
        read_extension_frequency();
        Parse_GetAudioObjectType(AudioObjectType, "audioObjectType");
        if (AudioObjectType == 22) Skip_Bits_UInt8(4, "extensionChannelConfiguration");
    } else {
        // Differs from 5, so the search for a sync extension at the end of the configuration stays
        // open.
        ExtensionAudioObjectType = 0;
    }

    if (AudioObjectType == 42) {
        Parse_UsacConfig(UINT64_MAX);
    } else if (Aac_Is_General_Audio(AudioObjectType)) {
        GASpecificConfig();
    } else if (Aac_Has_Specific_Config(AudioObjectType)) {
        Parse_Specific_Config(end_bits);
    } else {
        Skip_Not_Implemented(end_bits);
    }

    // epConfig directly follows the type's own configuration, so it can be read only if that one
    // was read through. After Skip_Not_Implemented the reader already stands at the end.
    if (Aac_Is_Error_Resilient(AudioObjectType) && !Not_Parseable && Is_Element_Usable()) {
        std::uint8_t ep_config = 0;
        Read_Bits_UInt8(2, ep_config, "epConfig");
        // Values 0 and 1 add nothing. Value 3 has the same protection configuration as 2, followed
        // by directMapping; when that flag is clear, what follows cannot be read here.
        if (ep_config == 2 || ep_config == 3) Parse_ErrorProtectionSpecificConfig();
        if (ep_config == 3) {
            bool direct_mapping = false;
            Read_Bit_Flag(direct_mapping, "directMapping");
            if (!direct_mapping) {
                // Not_Parseable leads to Request_Finish at the end of this method, so a LATM
                // stream is accepted before that happens.
                if (Mode == Mode_LATM) Accept_Parser();
                Skip_Not_Implemented(end_bits);
            }
        }
    }

    // Sixteen bits are the 11-bit sync word and a 5-bit object type. The search needs a known end:
    // with end_bits -1 it is left out, because bits that belong to what follows could be taken for
    // an extension. It is also left out when type 5 or 29 already announced SBR.
    if (ExtensionAudioObjectType != 5 && end_bits >= 0 && Bits_Left() >= static_cast<std::uint64_t>(end_bits) + 16) {
        std::uint16_t sync = 0;
        Read_Bits_UInt16(11, sync, "syncExtensionType");
        if (sync == Aac_Sync_Extension_Sbr) {
            // Set as soon as the sync word matches, whatever the flag behind it says. A type 5
            // extension with sbrPresentFlag 0 thus ends up as "No (Explicit)" instead of no SBR
            // field.
            explicit_sbr = true;
            Parse_GetAudioObjectType(ExtensionAudioObjectType, "extensionAudioObjectType");
            if (ExtensionAudioObjectType == 5) {
                Read_Bit_Flag(sbr_present, "sbrPresentFlag");
                if (sbr_present) {
                    read_extension_frequency();
                    // Twelve bits are the second 11-bit sync word and psPresentFlag. Parametric
                    // stereo is looked for only behind an SBR extension that is present, as it
                    // builds on SBR.
                    if (Bits_Left() >= static_cast<std::uint64_t>(end_bits) + 12) {
                        Read_Bits_UInt16(11, sync, "syncExtensionType");
                        if (sync == Aac_Sync_Extension_Ps) {
                            explicit_ps = true;
                            Read_Bit_Flag(ps_present, "psPresentFlag");
                        }
                    }
                }
            } else if (ExtensionAudioObjectType == 22) {
                // The channel configuration of type 22 follows in both cases; only the extension
                // frequency depends on the flag.
                Read_Bit_Flag(sbr_present, "sbrPresentFlag");
                if (sbr_present) read_extension_frequency();
                Skip_Bits_UInt8(4, "extensionChannelConfiguration");
            }
        }
    }
    Pop_Element();

    // Brings the reader to the end given by end_bits, so that the caller goes on from the right
    // bit whatever the configuration left unread.
    if (end_bits >= 0 && Bits_Left() > static_cast<std::uint64_t>(end_bits)) {
        const std::uint64_t left = Bits_Left() - static_cast<std::uint64_t>(end_bits);
        // Starts at 1 so that a rest of 8 bits or more, which is not peeked, is never called
        // padding. Three zero bits are "Padding"; three bits 010, or a whole zero byte, are
        // "Unknown".
        std::uint8_t value = 1;
        if (left < 8) Peek_Bits_UInt8(static_cast<std::uint8_t>(left), value);
        Skip_Bits(left, left < 8 && value == 0 ? "Padding" : "Unknown");
    }

    // AudioObjectType is the core type by now. The rate passed is the member itself, so the step
    // in Fill_Audio_Config that supplies a missing rate changes nothing on this path.
    Fill_Audio_Config(static_cast<std::int64_t>(Stream_Clock_Rate), AudioObjectType, explicit_sbr, explicit_ps,
                      sbr_present, ps_present);

    // Comes after the fill, so the description is in place although the payloads cannot be read.
    if (Not_Parseable) Request_Finish();
}

// No length is coded for this structure, so each conditional field must be consumed at its exact
// width; one wrong width would shift directMapping and the sync extensions that follow.
void File_Aac::Parse_ErrorProtectionSpecificConfig() {
    Push_Element_Named("ErrorProtectionSpecificConfig");
    std::uint8_t sets = 0, interleave_type = 0, concatenated = 0;
    Read_Bits_UInt8(8, sets, "number_of_predefined_set");
    Read_Bits_UInt8(2, interleave_type, "interleave_type");
    Skip_Bits_UInt8(3, "bit_stuffing");
    Read_Bits_UInt8(3, concatenated, "number_of_concatenated_frame");
    // The counts allow 255 sets of 63 classes, over 16000 rounds. The usability test in the loops
    // ends them early when the element is cut short.
    for (unsigned set = 0; set < sets && Is_Element_Usable(); ++set) {
        std::uint8_t classes = 0;
        Read_Bits_UInt8(6, classes, "number_of_class[i]");
        for (unsigned k = 0; k < classes && Is_Element_Usable(); ++k) {
            bool length_escape = false, rate_escape = false, crclen_escape = false;
            std::uint8_t fec_type = 0;
            Read_Bit_Flag(length_escape, "length_escape[i][j]");
            Read_Bit_Flag(rate_escape, "rate_escape[i][j]");
            Read_Bit_Flag(crclen_escape, "crclen_escape[i][j]");
            // Present unless number_of_concatenated_frame is 1. With that value, interleave_type
            // 0, fec_type 0 and no escapes, a class takes 3 + 2 + 1 + 1 + 16 + 5 + 5 = 33 bits.
            if (concatenated != 1) Skip_Bit_Flag("concatenate_flag[i][j]");
            Read_Bits_UInt8(2, fec_type, "fec_type[i][j]");
            if (fec_type == 0) Skip_Bit_Flag("termination_switch[i][j]");
            if (interleave_type == 2) Skip_Bits_UInt8(2, "interleave_switch[i][j]");
            Skip_Bit_Flag("class_optional");
            // The length escape swaps one field for another: 4 bits that give the width of a
            // length sent later, or the 16-bit length itself. The rate and CRC escapes below
            // simply drop their field.
            if (length_escape)
                Skip_Bits_UInt8(4, "number_of_bits_for_length[i][j]");
            else
                Skip_Bits_UInt16(16, "class_length[i][j]");
            if (!rate_escape) Skip_Bits_UInt8(fec_type ? 7 : 5, "class_rate[i][j]");
            if (!crclen_escape) Skip_Bits_UInt8(5, "class_crclen[i][j]");
        }
        bool reordered = false;
        Read_Bit_Flag(reordered, "class_reordered_output");
        // One 6-bit position for each class of this set, so the count read for the set is needed
        // again here.
        if (reordered)
            for (unsigned k = 0; k < classes && Is_Element_Usable(); ++k)
                Skip_Bits_UInt8(6, "class_output_order[i][j]");
    }
    bool header_protection = false;
    Read_Bit_Flag(header_protection, "header_protection");
    if (header_protection) {
        Skip_Bits_UInt8(5, "header_rate");
        Skip_Bits_UInt8(5, "header_crclen");
    }
    Pop_Element();
}

namespace {

// The rate of a program configuration's sampling_frequency_index: 0 for the reserved 13 and 14.
std::uint32_t Aac_Pce_Sampling_Frequency(std::uint8_t index) {
    if (index == 15) return 57600;
    return Aac_Asc_Sampling_Frequency(index);
}

// The three descriptions of a program configuration's channels.
struct Aac_Pce_Texts {
    // A single front element, then a front pair, a side pair and an LFE give Positions "Front: L C
    // R, Side: L R, LFE", Layout "C L R Ls Rs LFE" and Summary "3/2/0.1".
    std::string Positions;
    std::string Layout;
    std::string Summary;
};

// front, side and back count channels, while front_elements and lfe_elements count elements.
// Layout is built with a space behind each entry and keeps one entry per channel, in which "?"
// stands for a channel without a known position.
Aac_Pce_Texts Aac_Pce_Channel_Texts(unsigned front, unsigned front_elements, bool first_front_is_cpe, unsigned side,
                                    unsigned back, unsigned lfe_elements) {
    Aac_Pce_Texts t;
    const auto unknown = [&t](unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            t.Layout += "? ";
    };
    switch (front) {
    case 0:
        break;
    case 1:
        t.Positions = "Front: C";
        t.Layout = "C ";
        break;
    case 2:
        t.Positions = "Front: L R";
        t.Layout = "L R ";
        break;
    case 3:
        t.Positions = "Front: L C R";
        // Three channels in two elements can only be one single channel and one pair, so the kind
        // of the first element settles the order. Three single elements leave the order open and
        // give "? ? ?".
        if (front_elements == 2)
            t.Layout = first_front_is_cpe ? "L R C " : "C L R ";
        else
            unknown(3);
        break;
    case 5:
        t.Positions = "Front: L Lc C Rc R";
        // Five channels in three elements are two pairs and one single channel; the layout is
        // chosen by the kind of the first element. Another number of elements gives five unknown
        // entries.
        if (front_elements == 3)
            t.Layout = first_front_is_cpe ? "Lc Rc C L R " : "C Lc Rc L R ";
        else
            unknown(5);
        break;
    default:
        t.Positions = "Front:" + std::to_string(front);
        unknown(front);
        break;
    }
    switch (side) {
    case 0:
        break;
    case 1:
        t.Positions += ", Side: C";
        t.Layout += "Cs ";
        break;
    case 2:
        t.Positions += ", Side: L R";
        t.Layout += "Ls Rs ";
        break;
    case 3:
        t.Positions += ", Side: L C R";
        unknown(3);
        break;
    default:
        t.Positions += ", Side: " + std::to_string(side);
        unknown(side);
        break;
    }
    switch (back) {
    case 0:
        break;
    case 1:
        t.Positions += ", Back: C";
        t.Layout += "Cs ";
        break;
    case 2:
        t.Positions += ", Back: L R";
        t.Layout += "Lrs Rrs ";
        break;
    case 3:
        t.Positions += ", Back: L C R";
        t.Layout += "Lrs Rrs Cs ";
        break;
    default:
        t.Positions += ", Back: " + std::to_string(back);
        unknown(back);
        break;
    }
    switch (lfe_elements) {
    case 0:
        break;
    case 1:
        t.Positions += ", LFE";
        t.Layout += "LFE ";
        break;
    case 2:
        t.Positions += ", LFE LFE2";
        t.Layout += "LFE LFE2 ";
        break;
    default:
        // num_lfe_channel_elements has two bits, so from a program configuration only 3 gets here,
        // with the layout "LFE ? ?".
        t.Positions += ", LFE: " + std::to_string(lfe_elements);
        t.Layout += "LFE ";
        unknown(lfe_elements - 1);
        break;
    }
    // Drops the space behind the last entry. The test is needed because pop_back on an empty
    // string is undefined, and a configuration without channels leaves Layout empty.
    if (!t.Layout.empty()) t.Layout.pop_back();
    // The suffix tells only that there is an LFE, not how many: two of them also give ".1".
    t.Summary = std::to_string(front) + "/" + std::to_string(side) + "/" + std::to_string(back);
    if (lfe_elements != 0) t.Summary += ".1";
    return t;
}

} // namespace

// ISO/IEC 14496-3 4.4.1.1: the channel elements of a program and their positions.
void File_Aac::program_config_element() {
    // Reads into locals first; the members and Infos change only after the whole element has
    // proved usable and its rate and channel count plausible. Values that an earlier configuration
    // gave keep precedence over the ones coded here.
    Push_Element_Named("program_config_element");
    std::uint8_t object_type = 0, index = 0;
    std::uint8_t front_elements = 0, side_elements = 0, back_elements = 0, lfe_elements = 0, assoc = 0, cc = 0;
    Skip_Bits_UInt8(4, "element_instance_tag");
    Read_Bits_UInt8(2, object_type, "object_type");
    // The 2-bit object_type 0 to 3 stands for the audio object types 1 to 4, hence the + 1 here
    // and where AudioObjectType is set.
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Audio_Object_Type_Codec_Name(object_type + 1));
    Read_Bits_UInt8(4, index, "sampling_frequency_index");
    const std::uint32_t rate = Aac_Pce_Sampling_Frequency(index);
    if (Trace_Active && rate != 0) Trace_FieldInfo_Add_String(std::to_string(rate) + " Hz");
    Read_Bits_UInt8(4, front_elements, "num_front_channel_elements");
    Read_Bits_UInt8(4, side_elements, "num_side_channel_elements");
    Read_Bits_UInt8(4, back_elements, "num_back_channel_elements");
    Read_Bits_UInt8(2, lfe_elements, "num_lfe_channel_elements");
    Read_Bits_UInt8(3, assoc, "num_assoc_data_elements");
    Read_Bits_UInt8(4, cc, "num_valid_cc_elements");
    // The flag is peeked first so that an element is opened only when fields follow it. Either
    // branch then consumes the flag itself exactly once.
    const auto mixdown = [this](const char* name, const auto& fields) {
        std::uint8_t present = 0;
        Peek_Bits_UInt8(1, present);
        if (present == 0) {
            Skip_Bit_Flag(name);
            return;
        }
        Push_Element_Named(name);
        Skip_Bit_Flag(name);
        fields();
        Pop_Element();
    };
    mixdown("mono_mixdown_present", [this] { Skip_Bits_UInt8(4, "mono_mixdown_element_number"); });
    mixdown("stereo_mixdown_present", [this] { Skip_Bits_UInt8(4, "stereo_mixdown_element_number"); });
    mixdown("matrix_mixdown_idx_present", [this] {
        Skip_Bits_UInt8(2, "matrix_mixdown_idx");
        Skip_Bit_Flag("pseudo_surround_enable");
    });
    // A back element without side elements is read as the side one (the bits are the same).
    if (side_elements == 0 && (back_elements == 1 || back_elements == 2)) {
        // Must happen before the lists are read, as the side list comes first: with two back
        // elements the first is counted as side and the second as back. Two pairs thus give "Side:
        // L R, Back: L R". Three or more back elements are left as they are.
        side_elements = 1;
        --back_elements;
    }
    unsigned front = 0, side = 0, back = 0;
    bool first_front_is_cpe = false;
    // Turns elements into channels, two for a pair and one for a single element. Only the front
    // list asks for the kind of its first element, which the layout needs.
    const auto channel_elements = [&](unsigned count, const char* name, const char* is_cpe_name, const char* tag_name,
                                      unsigned& channels, bool* first_is_cpe) {
        for (unsigned i = 0; i < count; ++i) {
            Push_Element_Named(name);
            bool is_cpe = false;
            Read_Bit_Flag(is_cpe, is_cpe_name);
            Skip_Bits_UInt8(4, tag_name);
            Pop_Element();
            channels += is_cpe ? 2 : 1;
            if (i == 0 && first_is_cpe) *first_is_cpe = is_cpe;
        }
    };
    channel_elements(front_elements, "front_element", "front_element_is_cpe", "front_element_tag_select", front,
                     &first_front_is_cpe);
    channel_elements(side_elements, "side_element", "side_element_is_cpe", "side_element_tag_select", side, nullptr);
    channel_elements(back_elements, "back_element", "back_element_is_cpe", "back_element_tag_select", back, nullptr);
    // An LFE element has no pair flag, only its 4-bit tag, and counts as one channel below.
    for (unsigned i = 0; i < lfe_elements; ++i) {
        Push_Element_Named("lfe_element");
        Skip_Bits_UInt8(4, "lfe_element_tag_select");
        Pop_Element();
    }
    for (unsigned i = 0; i < assoc; ++i) {
        Push_Element_Named("assoc_data_element");
        Skip_Bits_UInt8(4, "assoc_data_element_tag_select");
        Pop_Element();
    }
    for (unsigned i = 0; i < cc; ++i) {
        Push_Element_Named("valid_cc_element");
        Skip_Bit_Flag("cc_element_is_ind_sw");
        Skip_Bits_UInt8(4, "valid_cc_element_tag_select");
        Pop_Element();
    }
    // The data ends on a byte boundary, so the bits left modulo 8 are the distance to the next
    // one: with 45 bits left, 5 are skipped.
    if (Bits_Left() % 8 != 0) Skip_Bits(Bits_Left() % 8, "byte_alignment");
    // At most 255 bytes. The copy below takes them straight from the buffer and not through the
    // reader, so their length is first compared with the bits left; a comment longer than that
    // stays empty.
    std::uint8_t comment_bytes = 0;
    Read_Bits_UInt8(8, comment_bytes, "comment_field_bytes");
    std::string comment;
    // The reader is byte-aligned here: the comment is the bytes ahead of it.
    if (Bits_Left() >= std::uint64_t(comment_bytes) * 8 && Bits_Left() % 8 == 0)
        comment.assign(reinterpret_cast<const char*>(Bit_Reader.Next_Byte), comment_bytes);
    Skip_Bits(std::uint64_t(comment_bytes) * 8, "comment_field_data");
    Pop_Element();
    if (!Is_Element_Usable()) return;

    // Associated data and coupling elements were read past but are not output channels, so they
    // are not counted.
    const unsigned channels = front + side + back + lfe_elements;
    // The element counts alone would allow 15 pairs in each of the three groups and 3 LFE, 93
    // channels, so a high total is taken as a sign of wrong data. The rest is skipped, since
    // nothing behind such an element can be relied on.
    if (rate == 0 || channels > 24) {
        Mark_Data_Untrusted("sampling frequency / channels");
        if (Bits_Left() != 0) Skip_Bits(Bits_Left(), "(Unknown frequency)");
        return;
    }
    // 255 means that no configuration gave the type yet. One read from an AudioSpecificConfig
    // stays, even if object_type here differs.
    if (AudioObjectType == 255) AudioObjectType = static_cast<std::uint8_t>(object_type + 1);
    if (Asc_SamplingFrequencyIndex == 255) {
        Asc_SamplingFrequencyIndex = index;
        if (Stream_Clock_Rate == 0) Stream_Clock_Rate = rate;
    }
    if (!comment.empty()) Set_Info_General("Comment", comment);
    Set_Info("CodecID", std::to_string(AudioObjectType));
    Set_Info("Format", "AAC");
    Set_Info("Format_Profile", Get_Audio_Object_Type_Profile_Name(AudioObjectType));
    Set_Info("Codec", Get_Audio_Object_Type_Codec_Name(AudioObjectType));
    // Taken from the member and not from index, so the rate of an earlier configuration wins over
    // a different one coded in this element.
    const std::uint32_t own_rate = Aac_Pce_Sampling_Frequency(Asc_SamplingFrequencyIndex);
    if (own_rate != 0) Set_Info("SamplingRate", std::to_string(own_rate));
    if (!No_Channel_Fields) {
        const Aac_Pce_Texts texts =
            Aac_Pce_Channel_Texts(front, front_elements, first_front_is_cpe, side, back, lfe_elements);
        Set_Info("Channel(s)", std::to_string(channels));
        Set_Info("ChannelPositions", texts.Positions);
        Set_Info("ChannelPositions/String2", texts.Summary);
        Set_Info("ChannelLayout", texts.Layout);
    }
    // Format_Profile, SamplingRate and Codec were just set to their core values, so when the SBR
    // field already has text, the SBR values are written over them again. The core rate is copied
    // first because the legacy display lists it second, as in "48000 / 24000".
    if (!Infos["Format_Settings_SBR"].empty()) {
        const vosk::WideString core_rate = Infos["SamplingRate"];
        Set_Info("Format_Profile", "HE-AAC");
        Set_Info("SamplingRate", std::to_string(Sbr_Output_Rate()));
        if (Global_Config::Instance().Get_LegacyStreamDisplay()) {
            Infos["Format_Profile"] += u" / LC";
            Infos["SamplingRate"] += u" / ";
            Infos["SamplingRate"] += core_rate;
        }
        Set_Info("Format_Settings", "NBC");
        Set_Info("Format_Settings_SBR", "Yes (NBC)");
        Set_Info("Codec", Get_Audio_Object_Type_Codec_Name(AudioObjectType) + std::string("-SBR"));
    }
    // Has to be last: Fill_PS reads back the channel, rate and settings fields written above and
    // extends them.
    if (!Infos["Format_Settings_PS"].empty()) Fill_PS("NBC");
}

// ---------------------------------------------------------------------------------------------------------------
// Audio description

// HE-AACv2: parametric stereo makes two channels of one; word says how it was signalled.
void File_Aac::Fill_PS(const char* word) {
    // Works on the fields already in Infos, so the core and SBR descriptions must be complete
    // before the call. The channel texts are copied here because they are overwritten just below,
    // and the legacy display still needs the one-channel values.
    const bool legacy_display = Global_Config::Instance().Get_LegacyStreamDisplay();
    const vosk::WideString channels = Infos["Channel(s)"];
    const vosk::WideString positions = Infos["ChannelPositions"];
    Set_Info("Format_Profile", "HE-AACv2");
    if (!No_Channel_Fields) {
        Set_Info("Channel(s)", "2");
        Set_Info("ChannelPositions", "Front: L R");
        Set_Info("ChannelPositions/String2", "2/0/0");
        Set_Info("ChannelLayout", "L R");
    }
    // The legacy display gives one value for each level of "HE-AACv2 / HE-AAC / LC". One channel
    // becomes "2 / 1 / 1", and a SamplingRate that SBR had made "48000 / 24000" becomes "48000 /
    // 48000 / 24000".
    if (legacy_display) {
        const vosk::WideString rate = Infos["SamplingRate"];
        Infos["Format_Profile"] += u" / HE-AAC / LC";
        if (!No_Channel_Fields) {
            for (int i = 0; i < 2; ++i) {
                Infos["Channel(s)"] += u" / ";
                Infos["Channel(s)"] += channels;
                Infos["ChannelPositions"] += u" / ";
                Infos["ChannelPositions"] += positions;
            }
        }
        const std::uint64_t sbr_rate = Sbr_Output_Rate();
        if (sbr_rate != 0) {
            Set_Info("SamplingRate", std::to_string(sbr_rate));
            Infos["SamplingRate"] += u" / ";
            Infos["SamplingRate"] += rate;
        }
    }
    const std::string settings = Infos["Format_Settings"].Encode_Utf8();
    // The word goes in front of the settings unless they already equal it: "NBC" stays "NBC" when
    // PS is signalled the same way, while "Implicit" over "NBC" gives "Implicit / NBC".
    if (settings != word) Set_Info("Format_Settings", settings.empty() ? std::string(word) : word + (" / " + settings));
    Set_Info("Format_Settings_PS", std::string("Yes (") + word + ")");
    Set_Info("Codec", Get_Audio_Object_Type_Codec_Name(AudioObjectType) + std::string("-SBR-PS"));
}

// The rate SBR gives: the extension rate when the configuration names one, else twice the core rate.
std::uint64_t File_Aac::Sbr_Output_Rate() const {
    // An index other than 255 means that the configuration named an extension rate; 0xFFFFFFFF is
    // the value of a rate not yet read and is returned as 0, unknown. Without an extension a 24000
    // Hz core gives 48000, and an unknown core rate gives 0.
    if (Asc_ExtensionSamplingFrequencyIndex != 255)
        return ExtensionSamplingFrequency == 0xFFFFFFFF ? 0 : ExtensionSamplingFrequency;
    return 2 * Stream_Clock_Rate;
}

// Builds the description in layers: core type and rate, channels, SBR, then PS. The order matters,
// since each later layer overwrites or extends fields that the earlier ones set.
void File_Aac::Fill_Audio_Config(std::int64_t sampling_frequency, std::uint8_t object_type, bool explicit_sbr,
                                 bool explicit_ps, bool sbr_present, bool ps_present) {
    // Only supplies a missing rate; one already read from the stream is not replaced.
    if (Stream_Clock_Rate == 0 && sampling_frequency > 0) {
        Stream_Clock_Rate = static_cast<std::uint64_t>(sampling_frequency);
        Asc_SamplingFrequencyIndex = Get_Sampling_Frequency_Index(sampling_frequency, false);
    }
    // With no type known from either side there is nothing to describe and the method returns, but
    // a rate stored just above is kept.
    if (object_type == 255) {
        if (AudioObjectType == 255) return;
        const auto sbr = Infos.find("Format_Settings_SBR");
        explicit_sbr = sbr != Infos.end();
        sbr_present = explicit_sbr && sbr->second.find(u"Yes") != vosk::WideString::npos;
        const auto ps = Infos.find("Format_Settings_PS");
        explicit_ps = ps != Infos.end();
        ps_present = explicit_ps && ps->second.find(u"Yes") != vosk::WideString::npos;
    } else {
        AudioObjectType = object_type;
    }
    if (Stream_Clock_Rate != 0) Set_Info("SamplingRate", std::to_string(Stream_Clock_Rate));
    Set_Info("Format", Get_Audio_Object_Type_Format_Name(AudioObjectType));
    Set_Info("Format_Profile", Get_Audio_Object_Type_Profile_Name(AudioObjectType));
    const std::string codec = Get_Audio_Object_Type_Codec_Name(AudioObjectType);
    Set_Info("Codec", codec);

    if (!No_Channel_Fields) {
        // 0 means that a program configuration describes the channels, and 255 that no
        // configuration was read. In both cases the channel fields already in Infos stay
        // untouched.
        if (Asc_ChannelConfiguration != 0 && Asc_ChannelConfiguration != 255) {
            Set_Info("Channel(s)", Get_Channel_Count_Text_From_Configuration(Asc_ChannelConfiguration));
            Set_Info("ChannelPositions", Get_Channel_Positions_From_Table(Asc_ChannelConfiguration));
            Set_Info("ChannelPositions/String2", Get_Channel_Positions2_From_Table(Asc_ChannelConfiguration));
            Set_Info("ChannelLayout", Get_Channel_Layout_From_Configuration(Asc_ChannelConfiguration, false, false));
        } else if (AudioObjectType == 42 && SavedConfig.Parse_Ok && SavedConfig.numOutChannels != 0) {
            // Only a count is set for type 42 here, without positions or layout.
            Set_Info("Channel(s)", std::to_string(SavedConfig.numOutChannels));
        }
    }

    const bool legacy_display = Global_Config::Instance().Get_LegacyStreamDisplay();
    if (sbr_present || !Infos["Format_Settings_SBR"].empty()) {
        Set_Info("Format_Profile", "HE-AAC");
        const std::uint64_t rate =
            Asc_ExtensionSamplingFrequencyIndex != 255 ? ExtensionSamplingFrequency : 2 * Stream_Clock_Rate;
        // A reserved extension index gives 0, and 0xFFFFFFFF is a rate never read. SamplingRate
        // then keeps the core rate, and the legacy texts get no second value.
        if (rate != 0 && rate != 0xFFFFFFFF) {
            const vosk::WideString previous = Infos["SamplingRate"];
            Set_Info("SamplingRate", std::to_string(rate));
            if (legacy_display) {
                Infos["Format_Profile"] += u" / LC";
                Infos["SamplingRate"] += u" / ";
                Infos["SamplingRate"] += previous;
            }
        }
        Set_Info("Format_Settings", explicit_sbr ? "Explicit" : "NBC");
        Set_Info("Format_Settings_SBR", explicit_sbr ? "Yes (Explicit)" : "Yes (NBC)");
        Set_Info("Codec", codec + "-SBR");
    } else if (explicit_sbr) {
        // Reached when the sync extension was found but SBR is not present: the stream states its
        // absence, which differs from saying nothing about SBR.
        Set_Info("Format_Settings_SBR", "No (Explicit)");
    }

    // Comes after the SBR step, because Fill_PS puts its word in front of the Format_Settings
    // written there and replaces the "-SBR" codec with "-SBR-PS".
    if (ps_present || !Infos["Format_Settings_PS"].empty()) {
        Fill_PS(explicit_ps ? "Explicit" : "NBC");
    } else if (explicit_ps) {
        Set_Info("Format_Settings_PS", "No (Explicit)");
    }
}

} // namespace orbicle
