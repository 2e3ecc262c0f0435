// The payloads of AAC fill elements (ISO/IEC 14496-3 4.4.2.7): fill data, data elements, dynamic range information,
// spatial audio ancillary data and SBR extension data, which is walked to its last codeword with its parametric
// stereo and enhanced-SBR extensions. The first SBR or parametric-stereo payload of a stream that did not signal
// them in its configuration makes the description HE-AAC or HE-AACv2 (implicit signalling).
#include "parsers/audio/aac/File_Aac.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/audio/Audio_Object_Types.h"
#include "parsers/audio/Channel_Configuration.h"
#include "parsers/audio/aac/Sbr_Huffman.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

// The 4-bit extension_type values that extension_payload acts on; a value outside this list is
// skipped up to the end of the payload.
constexpr std::uint8_t Aac_Ext_Fill_Data = 1;
constexpr std::uint8_t Aac_Ext_Data_Element = 2;
constexpr std::uint8_t Aac_Ext_Dynamic_Range = 11;
constexpr std::uint8_t Aac_Ext_Sac_Data = 12;
constexpr std::uint8_t Aac_Ext_Sbr_Data = 13;
constexpr std::uint8_t Aac_Ext_Sbr_Data_Crc = 14;

// Three of the four values of the 2-bit bs_frame_class. The remaining value, 3, takes the default
// branch of sbr_grid, where both borders are variable.
constexpr std::uint8_t Sbr_Fixfix = 0;
constexpr std::uint8_t Sbr_Fixvar = 1;
constexpr std::uint8_t Sbr_Varfix = 2;

// Values of the 2-bit bs_extension_id. With 0 or 1, sbr_extended_data skips the rest of the
// extension as unknown.
constexpr std::uint8_t Sbr_Extension_Ps = 2;
constexpr std::uint8_t Sbr_Extension_Esbr = 3;

// ceil(log2(count + 1)) for the envelope counts of a grid (1 to 8).
std::uint8_t Sbr_Pointer_Bits(std::uint8_t envelopes) {
    // Counts up until 2^bits can hold envelopes + 1 distinct values. 1 envelope gives 1 bit, 3
    // give 2 (4 values fit exactly) and 4 give 3. sbr_grid uses the result as a field width, so an
    // error of one bit here shifts every later field of the payload.
    std::uint8_t bits = 0;
    while ((1U << bits) < static_cast<unsigned>(envelopes) + 1)
        ++bits;
    return bits;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Fill element payloads

void File_Aac::extension_payload(std::uint64_t end_bits, std::uint8_t previous_id) {
    // Positions in these methods are expressed as bits left, which falls as data is read. end_bits
    // is the value Bits_Left() must have when the payload is finished, so "Bits_Left() > end_bits"
    // means that payload bits remain. With 100 bits left and end_bits at 60, the payload still has
    // 40 bits.
    Push_Element_Named("extension_payload");
    std::uint8_t extension_type = 0;
    Read_Bits_UInt8(4, extension_type, "extension_type");
    switch (extension_type) {
    case Aac_Ext_Fill_Data:
        Skip_Bits_UInt8(4, "fill_nibble");
        if (Trace_Active) Trace_FieldInfo_Add_Text("must be 0000");
        if (Bits_Left() > end_bits) {
            Push_Element_Named("fill_byte");
            // Only whole bytes are taken here; a remainder shorter than a byte falls to the
            // padding step after the switch.
            while (Bits_Left() > end_bits && Bits_Left() >= 8) {
                Skip_Bits_UInt8(8, "fill_byte[i]");
                if (Trace_Active) Trace_FieldInfo_Add_Text("must be 10100101");
            }
            Pop_Element();
        }
        break;
    case Aac_Ext_Data_Element: {
        std::uint8_t version = 0;
        Read_Bits_UInt8(4, version, "data_element_version");
        // The layout is only known for version 0. For another version the padding step below
        // consumes the body.
        if (version != 0) break;
        std::uint16_t length = 0;
        std::uint8_t part = 255;
        // The length is a chain of bytes that continues as long as a part equals 255. Parts 255
        // and 10 give 265 bytes, while a first part of 10 ends the chain at once. Starting part at
        // 255 forces the first read, and the usability test ends the loop when the data runs out.
        while (part == 255 && Is_Element_Usable()) {
            Read_Bits_UInt8(8, part, "dataElementLengthPart");
            length = static_cast<std::uint16_t>(length + part);
        }
        Skip_Bits(std::uint64_t(length) * 8, "data_element_byte[i]");
        break;
    }
    case Aac_Ext_Dynamic_Range:
        dynamic_range_info(end_bits);
        break;
    case Aac_Ext_Sac_Data:
        Push_Element_Named("sac_extension_data");
        Skip_Bits_UInt8(2, "ancType");
        Skip_Bit_Flag("ancStart");
        Skip_Bit_Flag("ancStop");
        Push_Element_Named("ancDataSegmentByte");
        while (Bits_Left() > end_bits && Bits_Left() >= 8)
            Skip_Bits_UInt8(8, "ancDataSegmentByte[i]");
        Pop_Element();
        Pop_Element();
        break;
    case Aac_Ext_Sbr_Data:
    case Aac_Ext_Sbr_Data_Crc:
        // Both SBR types share one syntax; the CRC variant only puts a 10-bit checksum in front,
        // which the last argument announces.
        sbr_extension_data(end_bits, previous_id, extension_type == Aac_Ext_Sbr_Data_Crc);
        break;
    default:
        if (Bits_Left() > end_bits) Skip_Bits(Bits_Left() - end_bits, "other_bits");
        break;
    }
    Pop_Element();
    // Whatever a branch left unread is consumed here, so the branches may stop early. After this
    // step Bits_Left() can differ from end_bits only by being smaller, which means that a branch
    // read beyond its payload. The position of the next payload is then unknown, so the rest is
    // dropped and the data marked untrusted.
    if (Bits_Left() > end_bits) Skip_Bits(Bits_Left() - end_bits, "padding");
    if (Bits_Left() != end_bits) {
        Skip_Rest("Wrong size");
        Mark_Data_Untrusted("Wrong size");
    }
}

// Walks fields whose presence depends on flags. Only the excluded-channel loop looks at end_bits;
// the other fields are read without a bound, and extension_payload detects an overrun by its final
// comparison.
void File_Aac::dynamic_range_info(std::uint64_t end_bits) {
    Push_Element_Named("dynamic_range_info");
    bool present = false;
    Read_Bit_Flag(present, "pce_tag_present");
    if (present) {
        Skip_Bits_UInt8(4, "pce_ instance_tag");
        Skip_Bits_UInt8(4, "drc_tag_reserved_bits");
    }
    Read_Bit_Flag(present, "excluded_chns_present");
    if (present) {
        // The excluded channels: 7 mask bits and a continuation bit, as long as that bit is set.
        Push_Element_Named("excluded_channels");
        bool more = true;
        while (more && Is_Element_Usable() && Bits_Left() > end_bits) {
            Skip_Bits_UInt8(7, "exclude_mask[i]");
            Read_Bit_Flag(more, "additional_excluded_chns[n]");
        }
        Pop_Element();
    }
    // Without drc_bands_present there is one band and no drc_band_top, but its sign and control
    // byte still follows at the end.
    std::uint8_t bands = 1;
    Read_Bit_Flag(present, "drc_bands_present");
    if (present) {
        std::uint8_t drc_band_incr = 0;
        Read_Bits_UInt8(4, drc_band_incr, "drc_band_incr");
        Skip_Bits_UInt8(4, "drc_interpolation_scheme");
        // The field holds the number of additional bands, so the count runs from 1 to 16. A value
        // of 3 gives 4 bands: four drc_band_top bytes here and four sign/control bytes in the last
        // loop.
        bands = static_cast<std::uint8_t>(drc_band_incr + 1);
        for (std::uint8_t i = 0; i < bands; ++i)
            Skip_Bits_UInt8(8, "drc_band_top[i]");
    }
    Read_Bit_Flag(present, "prog_ref_level_present");
    if (present) {
        Skip_Bits_UInt8(7, "prog_ref_level");
        Skip_Bit_Flag("prog_ref_level_reserved_bits");
    }
    for (std::uint8_t i = 0; i < bands; ++i) {
        Skip_Bit_Flag("dyn_rng_sgn[i]");
        Skip_Bits_UInt8(7, "dyn_rng_ctl[i]");
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// SBR

void File_Aac::Fill_SBR_Implicit() {
    // A filled Format_Settings_SBR means that SBR is already described, by the configuration or by
    // an earlier payload. The return makes this method run its updates once and keeps it from
    // replacing explicit signalling.
    if (!Infos["Format_Settings_SBR"].empty()) return;
    Set_Info("Format_Profile", "HE-AAC");
    // The core rate is copied before SamplingRate is overwritten below, because the legacy display
    // still needs it.
    vosk::WideString core_rate = Infos["SamplingRate"];
    // The text rate and Stream_Clock_Rate complete each other: an empty text is built from the
    // clock, and a zero clock is parsed from the text.
    if (core_rate.empty() && Stream_Clock_Rate != 0)
        core_rate.Decode_Utf8(std::to_string(Stream_Clock_Rate));
    else if (Stream_Clock_Rate == 0)
        for (const char16_t c : core_rate) {
            // Parsing stops at the first character that is not a digit, so "24000 / 48000" yields
            // 24000. The size test comes before the multiplication, so the value stays far below
            // the 64-bit limit however long the text is.
            if (c < u'0' || c > u'9' || Stream_Clock_Rate > 0xFFFFFFFF) break;
            Stream_Clock_Rate = Stream_Clock_Rate * 10 + static_cast<std::uint64_t>(c - u'0');
        }
    Set_Info("SamplingRate", std::to_string(Sbr_Output_Rate()));
    // The legacy form lists both layers, with the SBR output rate first and the core rate after
    // the slash.
    if (Global_Config::Instance().Get_LegacyStreamDisplay()) {
        Infos["Format_Profile"] += u" / LC";
        Infos["SamplingRate"] += u" / ";
        Infos["SamplingRate"] += core_rate;
    }
    Set_Info("Format_Settings", "Implicit");
    Set_Info("Format_Settings_SBR", "Yes (Implicit)");
    Set_Info("Codec", Get_Audio_Object_Type_Codec_Name(AudioObjectType) + std::string("-SBR"));
    // Raises the number of frames to examine to at least 32 and leaves a larger value alone.
    // sbr_extension_data may assign a different value later in the same payload.
    if (Frames_To_Fill < 32) Frames_To_Fill = 32;
}

void File_Aac::sbr_extension_data(std::uint64_t end_bits, std::uint8_t previous_id, bool crc_flag) {
    // Headers are kept per syntactic element and outlive the frame, because a payload may omit its
    // header and rely on the last one sent. The vector has to grow before the reference to the
    // slot is taken, as a resize would invalidate it.
    if (Sbr_Headers.size() <= Block_Element_Index) Sbr_Headers.resize(Block_Element_Index + 1);
    if (Is_Element_Usable()) Fill_SBR_Implicit();

    Push_Element_Named("sbr_extension_data");
    if (crc_flag) Skip_Bits_UInt16(10, "bs_sbr_crc_bits");
    bool bs_header_flag = false;
    Read_Bit_Flag(bs_header_flag, "bs_header_flag");
    std::unique_ptr<Sbr_Header>& slot = Sbr_Headers[Block_Element_Index];
    if (bs_header_flag) {
        // An index of 255 stands for an extension rate that has not been set. It is then taken as
        // twice the core rate, for example 48000 for a 24000 core; a rate already set is kept.
        if (Asc_ExtensionSamplingFrequencyIndex == 255) {
            ExtensionSamplingFrequency = static_cast<std::uint32_t>(2 * Stream_Clock_Rate);
            Asc_ExtensionSamplingFrequencyIndex = Get_Sampling_Frequency_Index(ExtensionSamplingFrequency, false);
        }
        // A new header replaces the old one as a whole, so no field or derived table of the
        // previous header survives. The slot owns the object and Current_Sbr_Header only points to
        // it.
        slot = std::make_unique<Sbr_Header>();
        Current_Sbr_Header = slot.get();
        sbr_header();
        // Without valid frequency tables the band counts that drive the parsing are not available.
        // The slot is emptied and the pointer cleared with it, since it would otherwise dangle.
        // Payloads of this element are then skipped until a usable header arrives.
        if (!Current_Sbr_Header->Derive_Frequency_Tables(static_cast<std::uint32_t>(2 * Stream_Clock_Rate), false)) {
            slot.reset();
            Current_Sbr_Header = nullptr;
        }
    } else {
        // This stays null until a header has been accepted for this element, in which case the
        // whole body goes to bs_fill_bits below.
        Current_Sbr_Header = slot.get();
    }

    if (Current_Sbr_Header) {
        // The per-channel resolution restarts from the header value for each payload, because
        // sbr_grid may clear it for a single-envelope frame. Without this reset, that exception
        // would leak into the following frames.
        Current_Sbr_Header->amp_res_ch[0] = Current_Sbr_Header->bs_amp_res;
        Current_Sbr_Header->amp_res_ch[1] = Current_Sbr_Header->bs_amp_res;
        Push_Element_Named("sbr_data");
        // previous_id is the id of the element that the fill element follows: 0 for a single
        // channel, 1 for a channel pair. After another element no SBR data is read and the bits
        // are skipped.
        if (previous_id == 0)
            sbr_single_channel_element(end_bits);
        else if (previous_id == 1)
            sbr_channel_pair_element(end_bits);
        Pop_Element();
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        // At low parse speed, analysis may stop soon after the first parsed SBR payload: after the
        // current frame, but not before 9 frames. This is an assignment, so it can also lower the
        // 32 set by Fill_SBR_Implicit.
        if (Is_Element_Usable() && speed < 0.3F) Frames_To_Fill = std::max<std::uint64_t>(Frame_Count + 1, 9);
    }
    if (Bits_Left() > end_bits) Skip_Bits(Bits_Left() - end_bits, "bs_fill_bits");
    Pop_Element();
}

void File_Aac::sbr_single_channel_element(std::uint64_t end_bits) {
    Push_Element_Named("sbr_single_channel_element");
    bool flag = false;
    Read_Bit_Flag(flag, "bs_data_extra");
    if (flag) Skip_Bits_UInt8(4, "bs_reserved");
    // The order is fixed by the bitstream and by dependencies. sbr_grid sets the envelope and
    // noise counts that sbr_dtdf loops over, and sbr_dtdf stores the direction flags that
    // sbr_envelope and sbr_noise use to choose their tables.
    sbr_grid(0);
    sbr_dtdf(0);
    sbr_invf(0);
    sbr_envelope(0, false);
    sbr_noise(0, false);
    Read_Bit_Flag(flag, "bs_add_harmonic_flag[0]");
    if (flag) sbr_sinusoidal_coding(0);
    Read_Bit_Flag(flag, "bs_extended_data[0]");
    if (flag) sbr_extended_data(end_bits);
    Pop_Element();
}

void File_Aac::sbr_channel_pair_element(std::uint64_t end_bits) {
    Sbr_Header& h = *Current_Sbr_Header;
    Push_Element_Named("sbr_channel_pair_element");
    bool flag = false, coupling = false;
    Read_Bit_Flag(flag, "bs_data_extra");
    if (flag) {
        Skip_Bits_UInt8(4, "bs_reserved");
        Skip_Bits_UInt8(4, "bs_reserved");
    }
    Read_Bit_Flag(coupling, "bs_coupling");
    sbr_grid(0);
    // With coupling, the second channel sends no grid of its own, so the first one's is copied.
    // This has to follow sbr_grid(0), which may have changed amp_res_ch[0]. Without the copy,
    // channel 1 would be parsed with the counts of an earlier frame.
    if (coupling) {
        h.bs_num_env[1] = h.bs_num_env[0];
        h.bs_num_noise[1] = h.bs_num_noise[0];
        h.amp_res_ch[1] = h.amp_res_ch[0];
        for (std::uint8_t env = 0; env < 8; ++env)
            h.bs_freq_res[1][env] = h.bs_freq_res[0][env];
    } else {
        sbr_grid(1);
    }
    // Direction flags are sent for both channels even with coupling, whereas the inverse filtering
    // modes of channel 1 are omitted.
    sbr_dtdf(0);
    sbr_dtdf(1);
    sbr_invf(0);
    if (!coupling) sbr_invf(1);
    // Coupling also changes the order of the data: envelope and noise of channel 0, then both for
    // channel 1. Uncoupled pairs send both envelopes first, then both noise parts.
    if (coupling) {
        sbr_envelope(0, true);
        sbr_noise(0, true);
        sbr_envelope(1, true);
        sbr_noise(1, true);
    } else {
        sbr_envelope(0, false);
        sbr_envelope(1, false);
        sbr_noise(0, false);
        sbr_noise(1, false);
    }
    Read_Bit_Flag(flag, "bs_add_harmonic_flag[0]");
    if (flag) sbr_sinusoidal_coding(0);
    Read_Bit_Flag(flag, "bs_add_harmonic_flag[1]");
    if (flag) sbr_sinusoidal_coding(1);
    Read_Bit_Flag(flag, "bs_extended_data");
    if (flag) sbr_extended_data(end_bits);
    Pop_Element();
}

void File_Aac::sbr_extended_data(std::uint64_t end_bits) {
    std::uint8_t size4 = 0;
    Read_Bits_UInt8(4, size4, "bs_extension_size");
    // The size is in bytes, and 15 is an escape that adds a second field. 15 followed by 20 gives
    // 35 bytes; the largest size is 15 + 255 = 270.
    std::uint16_t size = size4;
    if (size4 == 15) {
        std::uint8_t esc_count = 0;
        Read_Bits_UInt8(8, esc_count, "bs_esc_count");
        size = static_cast<std::uint16_t>(size + esc_count);
    }
    const std::uint64_t bits = std::uint64_t(size) * 8;
    const std::uint64_t left = Bits_Left() > end_bits ? Bits_Left() - end_bits : 0;
    // An extension larger than what remains of the payload is not parsed; the remaining bits are
    // consumed and marked as an error in the trace.
    if (left < bits) {
        if (left != 0) Skip_Bits(left, "(Error)");
        return;
    }
    // The end of the extension, again expressed as bits left. With 100 bits left and a size of 6
    // bytes, it ends at 52.
    const std::uint64_t extension_end = Bits_Left() - bits;
    // At least 8 bits must remain for another extension to start; a shorter remainder is fill,
    // skipped after the loop.
    while (Bits_Left() > extension_end + 7 && Is_Element_Usable()) {
        std::uint8_t id = 0;
        Read_Bits_UInt8(2, id, "bs_extension_id");
        if (id == Sbr_Extension_Ps)
            ps_data(extension_end);
        else if (id == Sbr_Extension_Esbr)
            esbr_data(extension_end);
        else if (Bits_Left() > extension_end)
            Skip_Bits(Bits_Left() - extension_end, "(unknown)");
    }
    if (Bits_Left() > extension_end) Skip_Bits(Bits_Left() - extension_end, "bs_fill_bits");
}

// Reads how the frame is divided in time. Of the grid, the envelope count, the frequency
// resolution of each envelope and the noise count are kept, because they determine how many
// codewords follow; borders and the pointer are skipped.
void File_Aac::sbr_grid(std::uint8_t ch) {
    Sbr_Header& h = *Current_Sbr_Header;
    Push_Element_Named("sbr_grid");
    std::uint8_t frame_class = 0, tmp = 0;
    Read_Bits_UInt8(2, frame_class, "bs_frame_class");
    switch (frame_class) {
    case Sbr_Fixfix:
        Read_Bits_UInt8(2, tmp, "tmp");
        // The 2-bit field is an exponent, giving 1, 2, 4 or 8 envelopes.
        h.bs_num_env[ch] = static_cast<std::uint8_t>(1 << tmp);
        // A single envelope in this class uses the fine 1.5 dB steps whatever the header says.
        // sbr_envelope then selects other tables and a wider start value.
        if (h.bs_num_env[ch] == 1) h.amp_res_ch[ch] = 0;
        Read_Bits_UInt8(1, h.bs_freq_res[ch][0], "bs_freq_res[ch][0]");
        // One resolution bit is sent for the whole frame and copied to the other envelopes.
        for (std::uint8_t env = 1; env < h.bs_num_env[ch]; ++env)
            h.bs_freq_res[ch][env] = h.bs_freq_res[ch][0];
        break;
    case Sbr_Fixvar:
    case Sbr_Varfix: {
        std::uint8_t num_rel = 0;
        const bool fixvar = frame_class == Sbr_Fixvar;
        Skip_Bits_UInt8(2, fixvar ? "bs_var_bord_1[ch]" : "bs_var_bord_0[ch]");
        Read_Bits_UInt8(2, num_rel, fixvar ? "bs_num_rel_1[ch]" : "bs_num_rel_0[ch]");
        h.bs_num_env[ch] = static_cast<std::uint8_t>(num_rel + 1);
        // Each relative border takes 2 bits and adds one envelope to the first, so this class has
        // 1 to 4 envelopes.
        for (std::uint8_t rel = 0; rel < num_rel; ++rel)
            Skip_Bits_UInt8(2, "tmp");
        Skip_Bits_UInt8(Sbr_Pointer_Bits(h.bs_num_env[ch]), "bs_pointer[ch]");
        Push_Element_Named("bs_freq_res[ch]");
        for (std::uint8_t env = 0; env < h.bs_num_env[ch]; ++env) {
            // FIXVAR sends the resolutions from the last envelope to the first: with 3 envelopes
            // the bits go to indexes 2, 1, 0. VARFIX sends them in ascending order.
            const std::uint8_t at = fixvar ? static_cast<std::uint8_t>(h.bs_num_env[ch] - 1 - env) : env;
            Read_Bits_UInt8(1, h.bs_freq_res[ch][at], "bs_freq_res[ch][env]");
        }
        Pop_Element();
        break;
    }
    default: { // VARVAR
        std::uint8_t num_rel_0 = 0, num_rel_1 = 0;
        Skip_Bits_UInt8(2, "bs_var_bord_0[ch]");
        Skip_Bits_UInt8(2, "bs_var_bord_1[ch]");
        Read_Bits_UInt8(2, num_rel_0, "bs_num_rel_0[ch]");
        Read_Bits_UInt8(2, num_rel_1, "bs_num_rel_1[ch]");
        // Borders relative to both ends add up, giving 1 to 7 envelopes, within the 8 entries per
        // channel that the coupling copy uses.
        h.bs_num_env[ch] = static_cast<std::uint8_t>(num_rel_0 + num_rel_1 + 1);
        for (std::uint8_t rel = 0; rel < num_rel_0 + num_rel_1; ++rel)
            Skip_Bits_UInt8(2, "tmp");
        Skip_Bits_UInt8(Sbr_Pointer_Bits(h.bs_num_env[ch]), "bs_pointer[ch]");
        Push_Element_Named("bs_freq_res[ch]");
        for (std::uint8_t env = 0; env < h.bs_num_env[ch]; ++env)
            Read_Bits_UInt8(1, h.bs_freq_res[ch][env], "bs_freq_res[ch][env]");
        Pop_Element();
        break;
    }
    }
    // There are never more than two noise floors, and a single envelope has just one.
    h.bs_num_noise[ch] = h.bs_num_env[ch] > 1 ? 2 : 1;
    Pop_Element();
}

// A flag of 1 means that values are coded as differences in time, 0 as differences across
// frequency. The flags are stored because the data they describe comes later.
void File_Aac::sbr_dtdf(std::uint8_t ch) {
    Sbr_Header& h = *Current_Sbr_Header;
    Push_Element_Named("sbr_dtdf");
    for (std::uint8_t env = 0; env < h.bs_num_env[ch]; ++env)
        Read_Bits_UInt8(1, h.bs_df_env[ch][env], "bs_df_env[ch][env]");
    for (std::uint8_t noise = 0; noise < h.bs_num_noise[ch]; ++noise)
        Read_Bits_UInt8(1, h.bs_df_noise[ch][noise], "bs_df_noise[ch][noise]");
    Pop_Element();
}

// The channel does not matter here: both channels of a pair share one header and therefore the
// same number of noise bands, each with a 2-bit mode.
void File_Aac::sbr_invf(std::uint8_t) {
    Push_Element_Named("sbr_invf");
    for (std::uint8_t n = 0; n < Current_Sbr_Header->num_noise_bands; ++n)
        Skip_Bits_UInt8(2, "bs_invf_mode[ch][n]");
    Pop_Element();
}

void File_Aac::sbr_sinusoidal_coding(std::uint8_t) {
    Push_Element_Named("sbr_sinusoidal_coding");
    // One bit per band of the high-resolution table, whatever resolution the envelopes use, so
    // they can be skipped in one step.
    Skip_Bits(Current_Sbr_Header->num_env_bands[1], "bs_add_harmonic[ch][n]");
    Pop_Element();
}

// One codeword of an SBR Huffman table, read bit by bit.
std::uint64_t File_Aac::Sbr_Envelope_Codeword(std::uint8_t table, const char* name) {
    // The trace state is remembered so that the pop matches the push even if Trace_Active changes
    // while the codeword is read.
    const bool level = Trace_Active;
    if (level) Push_Element_Named(name);
    const Sbr_Huffman::Tree& tree = Sbr_Huffman::Get_Tree(static_cast<Sbr_Huffman::Table_Id>(table));
    std::int32_t node = 0;
    std::uint64_t bits = 0;
    // Each bit selects one of the two links of the current node. A link of 0 or more is the index
    // of the next node and a negative one ends the codeword. The decoded value is not used; the
    // walk serves to find where the codeword ends, and its length is returned.
    while (node >= 0) {
        bool bit = false;
        Read_Bit_Flag(bit, "bit");
        // After a failed read the bit is meaningless, so the walk stops before following it.
        if (!Is_Element_Usable()) break;
        ++bits;
        node = tree.Nodes[static_cast<std::size_t>(node)].Next[bit ? 1 : 0];
        if (node == 0) { // no codeword of a complete table leads there
            Mark_Data_Untrusted("Error");
            break;
        }
    }
    if (level) Pop_Element();
    return bits;
}

void File_Aac::sbr_envelope(std::uint8_t ch, bool coupling) {
    Sbr_Header& h = *Current_Sbr_Header;
    Push_Element_Named("sbr_envelope");
    // In a coupled pair, channel 1 carries the balance between the channels instead of a level,
    // and has its own tables and start widths.
    const bool balance = coupling && ch == 1;
    const bool fine = h.amp_res_ch[ch] == 0; // 1.5 dB steps
    using namespace Sbr_Huffman;
    const Table_Id time_table =
        balance ? (fine ? T_Env_Bal_1_5dB : T_Env_Bal_3_0dB) : (fine ? T_Env_1_5dB : T_Env_3_0dB);
    const Table_Id frequency_table =
        balance ? (fine ? F_Env_Bal_1_5dB : F_Env_Bal_3_0dB) : (fine ? F_Env_1_5dB : F_Env_3_0dB);
    // The start value loses one bit with the coarse steps and one more for balance: 7 or 6 bits
    // for a level, 6 or 5 for a balance.
    const std::uint8_t start_bits = balance ? (fine ? 6 : 5) : (fine ? 7 : 6);
    for (std::uint8_t env = 0; env < h.bs_num_env[ch] && Is_Element_Usable(); ++env) {
        const std::uint8_t bands = h.num_env_bands[h.bs_freq_res[ch][env] ? 1 : 0];
        std::uint8_t band = 0;
        // Coding across frequency needs an absolute value for the first band, so the codewords
        // begin at band 1. For 10 bands that is one start value and 9 codewords; coding in time
        // gives 10 codewords and no start value.
        if (!h.bs_df_env[ch][env]) {
            Skip_Bits_UInt8(start_bits, balance ? "bs_env_start_value_balance" : "bs_env_start_value_level");
            band = 1;
        }
        const Table_Id table = h.bs_df_env[ch][env] ? time_table : frequency_table;
        for (; band < bands && Is_Element_Usable(); ++band)
            Sbr_Envelope_Codeword(table, "bs_data_env[ch][env][band]");
    }
    Pop_Element();
}

void File_Aac::sbr_noise(std::uint8_t ch, bool coupling) {
    Sbr_Header& h = *Current_Sbr_Header;
    Push_Element_Named("sbr_noise");
    const bool balance = coupling && ch == 1;
    using namespace Sbr_Huffman;
    for (std::uint8_t noise = 0; noise < h.bs_num_noise[ch] && Is_Element_Usable(); ++noise) {
        std::uint8_t band = 0;
        // Noise does not depend on amp_res_ch: it has 3.0 dB tables and a 5-bit start value. Only
        // the time direction has tables of its own; across frequency the 3.0 dB envelope tables
        // are reused.
        Table_Id table = balance ? T_Noise_Bal_3_0dB : T_Noise_3_0dB;
        if (!h.bs_df_noise[ch][noise]) {
            Skip_Bits_UInt8(5, balance ? "bs_noise_start_value_balance" : "bs_noise_start_value_level");
            band = 1;
            table = balance ? F_Env_Bal_3_0dB : F_Env_3_0dB;
        }
        for (; band < h.num_noise_bands && Is_Element_Usable(); ++band)
            Sbr_Envelope_Codeword(table, "bs_data_noise[ch][noise][band]");
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// SBR extensions: enhanced SBR and parametric stereo

void File_Aac::esbr_data(std::uint64_t end_bits) {
    // The content is skipped and only its presence is reported. The usability test follows the
    // skip, so a truncated payload does not change the profile, and a profile that already names
    // eSBR is left as it is.
    if (Bits_Left() > end_bits) Skip_Bits(Bits_Left() - end_bits, "(not implemented)");
    if (!Is_Element_Usable()) return;
    if (Infos["Format_Profile"].find(u"eSBR") == vosk::WideString::npos) Set_Info("Format_Profile", "HE-AAC+eSBR");
}

void File_Aac::ps_data(std::uint64_t end_bits) {
    // Like the SBR headers, these are kept per element, so a payload without a header uses the
    // last one received. A reference to the slot is valid only after the resize.
    if (Ps_Headers.size() <= Block_Element_Index) Ps_Headers.resize(Block_Element_Index + 1);
    std::unique_ptr<Ps_Header>& slot = Ps_Headers[Block_Element_Index];
    Push_Element_Named("ps_data");
    bool enable_ps_header = false;
    Read_Bit_Flag(enable_ps_header, "enable_ps_header");
    if (enable_ps_header) {
        slot = std::make_unique<Ps_Header>();
        Current_Ps_Header = slot.get();
        Ps_Header& h = *Current_Ps_Header;
        Read_Bit_Flag(h.enable_iid, "enable_iid");
        // A mode is present only if its tool is enabled; otherwise the field keeps the value that
        // the new Ps_Header started with.
        if (h.enable_iid) Read_Bits_UInt8(3, h.iid_mode, "iid_mode");
        Read_Bit_Flag(h.enable_icc, "enable_icc");
        if (h.enable_icc) Read_Bits_UInt8(3, h.icc_mode, "icc_mode");
        Read_Bit_Flag(h.enable_ext, "enable_ext");
    } else {
        Current_Ps_Header = slot.get();
    }
    // Until a first header has arrived the data cannot be interpreted. It is skipped, and
    // parametric stereo is not reported yet.
    if (!Current_Ps_Header) {
        if (Bits_Left() > end_bits) Skip_Bits(Bits_Left() - end_bits, "(Waiting for header)");
        Pop_Element();
        return;
    }
    if (Bits_Left() > end_bits) Skip_Bits(Bits_Left() - end_bits, "Data");
    Pop_Element();
    // Reported only after the payload was consumed without error, and only if neither the
    // configuration nor an earlier payload has filled the setting.
    if (Is_Element_Usable() && Infos["Format_Settings_PS"].empty()) Fill_PS("Implicit");
}

} // namespace orbicle
