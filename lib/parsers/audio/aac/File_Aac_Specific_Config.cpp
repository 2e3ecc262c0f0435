// The object-type specific parts of the MPEG-4 audio configuration (ISO/IEC 14496-3): the general-audio, low-delay,
// lossless and speech configurations, and the SBR header syntax they share with the fill elements.
#include "parsers/audio/aac/File_Aac.h"

#include "parsers/shared/Stream_Parsers.h"

#include <string>

namespace orbicle {

// Selects the parser by AudioObjectType. A type without a case, general audio included, is passed
// to Skip_Not_Implemented with end_bits, so GASpecificConfig is not reached from here. The called
// parsers do not receive end_bits and rely on the element's own limits.
void File_Aac::Parse_Specific_Config(std::int64_t end_bits) {
    switch (AudioObjectType) {
    case 8:
        CelpSpecificConfig();
        break;
    case 9:
        HvxcSpecificConfig();
        break;
    case 12:
        TTSSpecificConfig();
        break;
    case 24:
        ErrorResilientCelpSpecificConfig();
        break;
    case 25:
        ErrorResilientHvxcSpecificConfig();
        break;
    case 26:
    case 27:
        ParametricSpecificConfig();
        break;
    case 28:
        SSCSpecificConfig();
        break;
    case 32:
    case 33:
    case 34:
        MPEG_1_2_SpecificConfig();
        break;
    case 35:
        DSTSpecificConfig();
        break;
    case 36:
        // Object type 36 has 5 fill bits in front of its configuration. ALSSpecificConfig then
        // searches for its identifier, so it also copes with further bits before it.
        Skip_Bits_UInt8(5, "fillBits");
        ALSSpecificConfig();
        break;
    case 37:
    case 38:
        SLSSpecificConfig();
        break;
    case 39:
        ELDSpecificConfig();
        break;
    default:
        Skip_Not_Implemented(end_bits);
        break;
    }
}

void File_Aac::GASpecificConfig() {
    Push_Element_Named("GASpecificConfig");
    bool frame_length_flag = false, depends_on_core = false, extension = false;
    Read_Bit_Flag(frame_length_flag, "frameLengthFlag");
    // The flag selects the shorter of two frame lengths: 480 instead of 512 for object type 23,
    // 960 instead of 1024 for the others.
    Frame_Length = AudioObjectType == 23 ? (frame_length_flag ? 480 : 512) : (frame_length_flag ? 960 : 1024);
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(Frame_Length) + " bytes");
    Read_Bit_Flag(depends_on_core, "dependsOnCoreCoder");
    if (depends_on_core) Skip_Bits_UInt16(14, "coreCoderDelay");
    Read_Bit_Flag(extension, "extensionFlag");
    // Channel configuration 0 means that the layout is not one of the predefined ones, so a
    // program config element describing it is embedded at this point. Missing it would misalign
    // the fields that follow.
    if (Asc_ChannelConfiguration == 0) program_config_element();
    if (AudioObjectType == 6 || AudioObjectType == 20) Skip_Bits_UInt8(3, "layerNr");
    // The extension part depends on the object type: type 22 adds 16 bits and the types 17, 19, 20
    // and 23 add three resilience flags. extensionFlag3 follows for all types.
    if (extension) {
        if (AudioObjectType == 22) {
            Skip_Bits_UInt8(5, "numOfSubFrame");
            Skip_Bits_UInt16(11, "layer_length");
        }
        if (AudioObjectType == 17 || AudioObjectType == 19 || AudioObjectType == 20 || AudioObjectType == 23) {
            Skip_Bit_Flag("aacSectionDataResilienceFlag");
            Skip_Bit_Flag("aacScalefactorDataResilienceFlag");
            Skip_Bit_Flag("aacSpectralDataResilienceFlag");
        }
        bool extension3 = false;
        Read_Bit_Flag(extension3, "extensionFlag3");
        // The syntax behind this flag is not parsed. All remaining bits of the element are
        // consumed, so nothing after this configuration can be read from it.
        if (extension3 && Bits_Left() != 0) Skip_Bits(Bits_Left(), "Not implemented");
    }
    Pop_Element();
}

void File_Aac::ELDSpecificConfig() {
    Push_Element_Named("ELDSpecificConfig");
    Skip_Bit_Flag("frameLengthFlag");
    Skip_Bit_Flag("aacSectionDataResilienceFlag");
    Skip_Bit_Flag("aacScalefactorDataResilienceFlag");
    Skip_Bit_Flag("aacSpectralDataResilienceFlag");
    bool ld_sbr = false;
    Read_Bit_Flag(ld_sbr, "ldSbrPresentFlag");
    if (ld_sbr) {
        Skip_Bit_Flag("ldSbrSamplingRate");
        Skip_Bit_Flag("ldSbrCrcFlag");
        const unsigned configuration = Asc_ChannelConfiguration;
        // The number of SBR headers follows from the channel configuration, one for each group of
        // channels that is coded together: 1 for configurations 1 and 2, 2 for 3, 3 for 4 to 6,
        // and 4 for 7. Other values give no header.
        const unsigned headers = configuration == 1 || configuration == 2   ? 1
                                 : configuration == 3                       ? 2
                                 : configuration >= 4 && configuration <= 6 ? 3
                                 : configuration == 7                       ? 4
                                                                            : 0;
        // sbr_header writes to the object that Current_Sbr_Header points to. Here the headers are
        // read only to advance the position, so each goes to a local object that is discarded. The
        // pointer must be restored afterwards, or it would refer to an object that no longer
        // exists.
        Sbr_Header* const saved = Current_Sbr_Header;
        for (unsigned i = 0; i < headers && Is_Element_Usable(); ++i) {
            Sbr_Header scratch;
            Current_Sbr_Header = &scratch;
            sbr_header();
        }
        Current_Sbr_Header = saved;
    }
    // The extensions; their lengths are bounded by the bits left, so a length running past the configuration
    // ends the walk with a recorded message.
    while (Is_Element_Usable()) {
        std::uint8_t type = 0;
        Read_Bits_UInt8(4, type, "eldExtType");
        // Type 0 terminates the list and has no length field.
        if (type == 0 || !Is_Element_Usable()) break;
        std::uint8_t length = 0, add = 0;
        std::uint16_t add_add = 0;
        Read_Bits_UInt8(4, length, "eldExtLen");
        // The length in bytes grows in up to three steps. A 4-bit value of 15 adds an 8-bit field,
        // and if that is 255 a 16-bit field is added too: 15, 255 and 300 give 570 bytes. With a
        // first value below 15, add stays 0, so the third field is not read either.
        std::uint32_t bytes = length;
        if (length == 15) {
            Read_Bits_UInt8(8, add, "eldExtLenAdd");
            bytes += add;
        }
        if (add == 255) {
            Read_Bits_UInt16(16, add_add, "eldExtLenAddAdd");
            bytes += add_add;
        }
        if (!Is_Element_Usable()) break;
        // The product is computed in 64 bits and compared before skipping, so the message names
        // the length as the cause.
        if (std::uint64_t(bytes) * 8 > Bits_Left()) {
            Mark_Data_Untrusted("eldExtLen is larger than the configuration");
            break;
        }
        Skip_Bits(std::uint64_t(bytes) * 8, "other_byte");
    }
    Pop_Element();
}

void File_Aac::ALSSpecificConfig() {
    // The configuration begins at the "ALS" identifier; what precedes it is passed over bit by bit.
    while (Bits_Left() >= 32) {
        std::uint32_t value = 0;
        // The value is only peeked at, so on a match the identifier is still unread and is
        // consumed below as als_id. On a mismatch the search advances by one bit, because the
        // identifier need not lie on a byte boundary.
        Peek_Bits_UInt32(32, value);
        if (value == 0x414C5300) break;
        Skip_Bits(1, "Unknown");
    }
    // Fewer than 32 bits left means that the identifier was not found. The remainder is consumed
    // and the method returns without changing any stream information.
    if (Bits_Left() < 32) {
        if (Bits_Left() != 0) Skip_Bits(Bits_Left(), "Unknown");
        return;
    }
    Push_Element_Named("ALSSpecificConfig");
    std::uint32_t samp_freq = 0, samples = 0, header_size = 0, trailer_size = 0;
    std::uint16_t channels = 0, frame_length = 0;
    std::uint8_t file_type = 0, random_access = 0, ra_flag = 0;
    bool chan_config = false, chan_sort = false, crc_enabled = false, aux_data_enabled = false;
    Skip_Bits_UInt32(32, "als_id");
    Read_Bits_UInt32(32, samp_freq, "samp_freq");
    Read_Bits_UInt32(32, samples, "samples");
    Read_Bits_UInt16(16, channels, "channels");
    // The field holds the channel count minus one: 5 means 6 channels. The same offset explains
    // the + 1 in the chan_pos width and in the reported Channel(s).
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(channels + 1) + " channel(s)");
    Read_Bits_UInt8(3, file_type, "file_type");
    Skip_Bits_UInt8(3, "resolution");
    Skip_Bit_Flag("floating");
    Skip_Bit_Flag("msb_first");
    Read_Bits_UInt16(16, frame_length, "frame_length");
    Read_Bits_UInt8(8, random_access, "random_access");
    Read_Bits_UInt8(2, ra_flag, "ra_flag");
    Skip_Bit_Flag("adapt_order");
    Skip_Bits_UInt8(2, "coef_table");
    Skip_Bit_Flag("long_term_prediction");
    Skip_Bits_UInt16(10, "max_order");
    Skip_Bits_UInt8(2, "block_switching");
    Skip_Bit_Flag("bgmc_mode");
    Skip_Bit_Flag("sb_part");
    Skip_Bit_Flag("joint_stereo");
    Skip_Bit_Flag("mc_coding");
    Read_Bit_Flag(chan_config, "chan_config");
    Read_Bit_Flag(chan_sort, "chan_sort");
    Read_Bit_Flag(crc_enabled, "crc_enabled");
    Skip_Bit_Flag("RLSLMS");
    Skip_Bits_UInt8(5, "(reserved)");
    Read_Bit_Flag(aux_data_enabled, "aux_data_enabled");
    if (chan_config) Skip_Bits_UInt16(16, "chan_config_info");
    if (chan_sort) {
        std::uint8_t width = 0;
        // Finds the smallest width that can number all channels. A field of 5 (6 channels) gives 3
        // bits, and the loop below reads six entries, since it includes c == count. A field of 0
        // gives width 0, where the division by width must be avoided.
        while ((1u << width) < std::uint32_t(channels) + 1)
            ++width;
        std::uint64_t count = channels;
        if (width == 0)
            count = 0;
        else
            Clamp_Count_To_Element(count, Bits_Left() / width, 1, "chan_pos");
        channels = static_cast<std::uint16_t>(count);
        for (std::uint64_t c = 0; c <= count; ++c)
            Skip_Bits(width, "chan_pos[c]");
    }
    // The fields that follow start on a byte boundary. The alignment is derived from the bits
    // left, which relies on the element ending on one. It also matters for the RIFF parser below,
    // which is given a byte position.
    if (Bits_Left() % 8 != 0) Skip_Bits(Bits_Left() % 8, "byte_align");
    Read_Bits_UInt32(32, header_size, "header_size");
    Read_Bits_UInt32(32, trailer_size, "trailer_size");
    // The header size is checked before its bytes are handed to another parser. The 64-bit product
    // matters: a 32-bit size times 8 could wrap around and pass the comparison. On failure the
    // element opened above is closed before returning.
    if (!Is_Element_Usable() || std::uint64_t(header_size) * 8 > Bits_Left()) {
        Mark_Data_Untrusted("Invalid original header size");
        Pop_Element();
        return;
    }
    if (file_type == 1) {
        Push_Element_Named("orig_header");
        if (header_size != 0) {
            // For file type 1 the embedded original header is analysed by a RIFF parser that lives
            // only within this block. It receives header_size bytes starting at the current byte
            // of the bit reader. If no parser is available, the bytes are still skipped below.
            std::unique_ptr<File__Analyze> riff = Make_Riff_Parser();
            if (riff) {
                Start_Sub_Parser(riff.get());
                Feed_Sub_Parser(riff.get(), Bit_Reader.Next_Byte, header_size);
                Finish_Sub_Parser(riff.get());
            }
        }
        Skip_Bits(std::uint64_t(header_size) * 8, "orig_header[]");
        Pop_Element();
    } else {
        Skip_Bits(std::uint64_t(header_size) * 8, "orig_header[]");
    }
    Skip_Bits(std::uint64_t(trailer_size) * 8, "orig_trailer[]");
    if (crc_enabled) Skip_Bits_UInt32(32, "crc");
    if (ra_flag == 2 && random_access != 0) {
        // One entry per frame, with the last frame possibly incomplete. frame_length is stored
        // minus one, so 10000 samples with a field of 4095 give 9999 / 4096 + 1 = 3 frames.
        std::uint64_t frames = (std::uint64_t(samples) - 1) / (std::uint64_t(frame_length) + 1) + 1;
        // With no samples the subtraction above wraps around to a huge 64-bit value, so the result
        // is replaced by 0.
        if (samples == 0) frames = 0;
        // samples is taken from the data and may announce billions of entries. The number of
        // 32-bit values that still fit is passed as the limit for the loop.
        Clamp_Count_To_Element(frames, Bits_Left() / 32, 1, "ra_unit_size");
        for (std::uint64_t f = 0; f < frames; ++f)
            Skip_Bits_UInt32(32, "ra_unit_size[f]");
    }
    if (aux_data_enabled) {
        std::uint32_t aux_size = 0;
        Read_Bits_UInt32(32, aux_size, "aux_size");
        Skip_Bits(std::uint64_t(aux_size) * 8, "aux_data[]");
    }
    Pop_Element();
    // Nothing is published from a configuration that could not be read to its end.
    if (!Is_Element_Usable()) return;
    // The configuration may be parsed before an audio stream exists, so one is created for
    // Set_Info to fill.
    if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
    Set_Info("Channel(s)", std::to_string(std::uint32_t(channels) + 1));
    // From here on the values of the ALS header apply. The channel configuration returns to 0 and
    // the frequency index to 255, which stands for no table entry, and samp_freq becomes the clock
    // rate.
    Asc_ChannelConfiguration = 0;
    Asc_SamplingFrequencyIndex = 255;
    Stream_Clock_Rate = samp_freq;
}

// Used for SBR payloads and for the low-delay configuration. It only reads the fields; the
// frequency tables are derived by sbr_extension_data after the call.
void File_Aac::sbr_header() {
    Push_Element_Named("sbr_header");
    // Without a current header the fields go to a local object, so the same bits are consumed and
    // the values dropped.
    Sbr_Header scratch;
    Sbr_Header& h = Current_Sbr_Header ? *Current_Sbr_Header : scratch;
    bool extra_1 = false, extra_2 = false;
    Read_Bits_UInt8(1, h.bs_amp_res, "bs_amp_res");
    Read_Bits_UInt8(4, h.bs_start_freq, "bs_start_freq");
    Read_Bits_UInt8(4, h.bs_stop_freq, "bs_stop_freq");
    Read_Bits_UInt8(3, h.bs_xover_band, "bs_xover_band");
    Skip_Bits_UInt8(2, "bs_reserved");
    Read_Bit_Flag(extra_1, "bs_header_extra_1");
    Read_Bit_Flag(extra_2, "bs_header_extra_2");
    if (extra_1) {
        Read_Bits_UInt8(2, h.bs_freq_scale, "bs_freq_scale");
        Read_Bits_UInt8(1, h.bs_alter_scale, "bs_alter_scale");
        Read_Bits_UInt8(2, h.bs_noise_bands, "bs_noise_bands");
    } else {
        // These values apply when the optional group is absent. They are assigned explicitly, so a
        // header object that is read into again does not keep values from an earlier header.
        h.bs_freq_scale = 2;
        h.bs_alter_scale = 1;
        h.bs_noise_bands = 2;
    }
    if (extra_2) {
        // The limiter and smoothing settings do not influence the size of any field that is parsed
        // later, so they are not stored.
        Skip_Bits_UInt8(2, "bs_limiter_bands");
        Skip_Bits_UInt8(2, "bs_limiter_gains");
        Skip_Bit_Flag("bs_interpol_freq");
        Skip_Bit_Flag("bs_smoothing_mode");
    }
    Pop_Element();
}

// ---- Small configurations ----

void File_Aac::CelpSpecificConfig() {
    Celp_Config("CelpSpecificConfig", "CelpHeader", false);
}

void File_Aac::ErrorResilientCelpSpecificConfig() {
    Celp_Config("ErrorResilientCelpSpecificConfig", "ER_SC_CelpHeader", true);
}

// Shared by the plain and the error-resilient CELP configuration, which differ only in the trace
// names and in the additional SilenceCompression bit of the latter.
void File_Aac::Celp_Config(const char* name, const char* header_name, bool error_resilient) {
    Push_Element_Named(name);
    bool base_layer = false;
    Read_Bit_Flag(base_layer, "isBaseLayer");
    if (base_layer) {
        Push_Element_Named(header_name);
        bool excitation = false;
        Read_Bit_Flag(excitation, "ExcitationMode");
        Skip_Bit_Flag("SampleRateMode");
        Skip_Bit_Flag("FineRateControl");
        if (error_resilient) Skip_Bit_Flag("SilenceCompression");
        // The excitation mode decides the layout of the rest: 3 bits if set, otherwise 5 + 2 + 1 =
        // 8 bits.
        if (excitation) {
            Skip_Bits_UInt8(3, "RPE_Configuration");
        } else {
            Skip_Bits_UInt8(5, "MPE_Configuration");
            Skip_Bits_UInt8(2, "NumEnhLayers");
            Skip_Bit_Flag("BandwidthScalabilityMode");
        }
        Pop_Element();
    } else {
        bool bws_layer = false;
        Read_Bit_Flag(bws_layer, "isBWSLayer");
        // Both kinds of enhancement layer carry a 2-bit field, so only the name in the trace
        // depends on the flag.
        Skip_Bits_UInt8(2, bws_layer ? "BWS_configuration" : "CELP-BRS-id");
    }
    Pop_Element();
}

void File_Aac::HvxcSpecificConfig() {
    Push_Element_Named("HvxcSpecificConfig");
    bool base_layer = false;
    Read_Bit_Flag(base_layer, "isBaseLayer");
    // Other layers carry nothing beyond the isBaseLayer bit.
    if (base_layer) {
        Push_Element_Named("HVXCconfig");
        Skip_Bit_Flag("HVXCvarMode");
        Skip_Bits_UInt8(2, "HVXCrateMode");
        Skip_Bit_Flag("extensionFlag");
        Pop_Element();
    }
    Pop_Element();
}

void File_Aac::ErrorResilientHvxcSpecificConfig() {
    Push_Element_Named("ErrorResilientHvxcSpecificConfig");
    bool base_layer = false;
    Read_Bit_Flag(base_layer, "isBaseLayer");
    if (base_layer) ErHVXCconfig();
    Pop_Element();
}

// Also used by ParametricSpecificConfig. It differs from the block in HvxcSpecificConfig in that a
// set extensionFlag is followed by one more bit.
void File_Aac::ErHVXCconfig() {
    Push_Element_Named("ErHVXCconfig");
    bool extension = false;
    Skip_Bit_Flag("HVXCvarMode");
    Skip_Bits_UInt8(2, "HVXCrateMode");
    Read_Bit_Flag(extension, "extensionFlag");
    if (extension) Skip_Bit_Flag("var_ScalableFlag");
    Pop_Element();
}

void File_Aac::ParametricSpecificConfig() {
    Push_Element_Named("ParametricSpecificConfig");
    bool base_layer = false;
    Read_Bit_Flag(base_layer, "isBaseLayer");
    if (base_layer) {
        Push_Element_Named("PARAconfig");
        std::uint8_t mode = 0;
        Read_Bits_UInt8(2, mode, "PARAmode");
        // The two tests overlap on purpose: mode 0 has only the HVXC part, mode 1 only the HILN
        // part, and modes 2 and 3 have both, with HVXC first.
        if (mode != 1) ErHVXCconfig();
        if (mode != 0) {
            Push_Element_Named("HILNconfig");
            Skip_Bit_Flag("HILNquantMode");
            Skip_Bits_UInt8(8, "HILNmaxNumLine");
            Skip_Bits_UInt8(4, "HILNsampleRateCode");
            Skip_Bits_UInt16(12, "HILNframeLength");
            Skip_Bits_UInt8(2, "HILNcontMode");
            Pop_Element();
        }
        Skip_Bit_Flag("PARAextensionFlag");
        Pop_Element();
    } else {
        // An enhancement layer describes only HILN, with a quantiser mode present if the layer
        // flag is set.
        Push_Element_Named("HILNenexConfig");
        bool enhancement = false;
        Read_Bit_Flag(enhancement, "HILNenhaLayer");
        if (enhancement) Skip_Bits_UInt8(2, "HILNenhaQuantMode");
        Pop_Element();
    }
    Pop_Element();
}

void File_Aac::SSCSpecificConfig() {
    Push_Element_Named("SSCSpecificConfig");
    Skip_Bits_UInt8(2, "decoder_level");
    Skip_Bits_UInt8(4, "update_rate");
    Skip_Bits_UInt8(2, "synthesis_method");
    // The field is absent only for channel configuration 1, that is, for mono.
    if (Asc_ChannelConfiguration != 1) Skip_Bits_UInt8(2, "mode_ext");
    Pop_Element();
}

void File_Aac::MPEG_1_2_SpecificConfig() {
    Push_Element_Named("MPEG_1_2_SpecificConfig");
    Skip_Bit_Flag("extension");
    Pop_Element();
}

void File_Aac::DSTSpecificConfig() {
    // The fields add up to 16 bits; the channel number is only traced and does not change the
    // stream description.
    Push_Element_Named("DSTSpecificConfig");
    Skip_Bit_Flag("DSDDST_Coded");
    Skip_Bits_UInt16(14, "N_Channels");
    Skip_Bit_Flag("reserved");
    Pop_Element();
}

void File_Aac::SLSSpecificConfig() {
    Push_Element_Named("SLSSpecificConfig");
    Skip_Bits_UInt8(3, "pcmWordLength");
    Skip_Bit_Flag("aac_core_present");
    Skip_Bit_Flag("lle_main_stream");
    Skip_Bit_Flag("reserved_bit");
    Skip_Bits_UInt8(3, "frameLength");
    // As in GASpecificConfig, channel configuration 0 brings an embedded program config element,
    // here at the very end.
    if (Asc_ChannelConfiguration == 0) program_config_element();
    Pop_Element();
}

void File_Aac::TTSSpecificConfig() {
    Push_Element_Named("TTSSpecificConfig");
    Skip_Bits_UInt8(5, "TTS_Sequence_ID");
    Skip_Bits_UInt32(18, "Language_Code");
    // Seven one-bit flags, listed in bitstream order so that each bit gets the right name in the
    // trace. With the 5 and 18 bits before them, the configuration takes 30 bits.
    for (const char* name : {"Gender_Enable", "Age_Enable", "Speech_Rate_Enable", "Prosody_Enable", "Video_Enable",
                             "Lip_Shape_Enable", "Trick_Mode_Enable"})
        Skip_Bit_Flag(name);
    Pop_Element();
}

} // namespace orbicle
