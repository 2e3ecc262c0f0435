// Dolby E segments (SMPTE RDD 32): the metadata segment with its time code, program descriptions and AC-3 metadata
// subsegments, the audio and audio extension segments, the metadata extension segment and the meter segment. All
// are read in words of the stream's width; a keyed segment is de-keyed before it is read.
#include "parsers/audio/ac3/Ac3_Helpers.h"
#include "parsers/audio/dolbye/File_DolbyE.h"

#include <cmath>
#include <cstdio>

namespace orbicle {

namespace {

std::string Format_Float(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

void File_DolbyE::Add_Description_Character(std::size_t program, std::uint8_t value) {
    if (value == 0) {
        if (program < Program_Descriptions.size()) Program_Descriptions[program] = Program_Description();
        return;
    }
    if (Program_Descriptions.size() < program + 1) Program_Descriptions.resize(program + 1);
    Program_Description& description = Program_Descriptions[program];
    if (value == 0x02) {
        description.Pending_Text.assign(1, '\x02');
    } else if (value == 0x03) {
        if (!description.Pending_Text.empty() && description.Pending_Text[0] == '\x02')
            description.Title = description.Pending_Text.substr(1);
        else
            description.Title.clear();
        description.Pending_Text.clear();
    } else if (value >= 0x20 && value <= 0x7E) {
        // A text that never ends is not held beyond Description_Max characters: collection waits for the next
        // start code.
        if (description.Pending_Text.size() >= Description_Max)
            description.Pending_Text.clear();
        else
            description.Pending_Text += static_cast<char>(value);
    }
}

void File_DolbyE::metadata_segment() {
    Push_Element_Named("metadata_segment");
    if (Key_Present) {
        std::uint32_t key = 0;
        Read_Bits_UInt32(Bit_Depth, key, "metadata_key");
        // The segment size lies in the keyed word after the key.
        std::uint16_t head = 0;
        if (Bit_Reader.Bits_Remaining >= 16) Peek_Bits_UInt16(16, head);
        const std::uint16_t size = ((head ^ (key >> (Bit_Depth - 16))) >> 2) & 0x3FF;
        if (!Words_Fit(size)) {
            Pop_Element();
            return;
        }
        Apply_Key(key, size);
    }
    const std::uint64_t start_remaining = Bit_Reader.Bits_Remaining;
    std::uint16_t size = 0;
    Skip_Bits_UInt8(4, "metadata_revision_id");
    Read_Bits_UInt16(10, size, "metadata_segment_size");
    const std::uint64_t payload_bits = std::uint64_t{size} * Bit_Depth;
    const std::uint64_t end_remaining = start_remaining > payload_bits ? start_remaining - payload_bits : 0;

    Read_Bits_UInt8(6, program_config, "program_config");
    if (Trace_Active) Trace_FieldInfo_Add_String(Get_DolbyE_Config_Positions(program_config));
    std::uint8_t original_frame_rate_code = 0;
    Read_Bits_UInt8(4, frame_rate_code, "frame_rate_code");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(Frame_Rate()), " fps");
    Read_Bits_UInt8(4, original_frame_rate_code, "original_frame_rate_code");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(Frame_Rate_Of(original_frame_rate_code)), " fps");
    Skip_Bits_UInt16(16, "frame_count");

    Push_Element_Named("SMPTE_time_code");
    std::uint8_t h1 = 0, h2 = 0, m1 = 0, m2 = 0, s1 = 0, s2 = 0, f1 = 0, f2 = 0;
    Skip_Bits_UInt8(4, "BG8");
    Skip_Bits_UInt8(4, "BG7");
    Skip_Bits_UInt8(1, "BGF2 / Field Phase");
    Skip_Bits_UInt8(1, "BGF1");
    Read_Bits_UInt8(2, h1, "Hours (Tens)");
    Read_Bits_UInt8(4, h2, "Hours (Units)");
    Skip_Bits_UInt8(4, "BG6");
    Skip_Bits_UInt8(4, "BG5");
    Skip_Bits_UInt8(1, "BGF0 / BGF2");
    Read_Bits_UInt8(3, m1, "Minutes (Tens)");
    Read_Bits_UInt8(4, m2, "Minutes (Units)");
    Skip_Bits_UInt8(4, "BG4");
    Skip_Bits_UInt8(4, "BG3");
    Skip_Bits_UInt8(1, "FP - Field Phase / BGF0");
    Read_Bits_UInt8(3, s1, "Seconds (Tens)");
    Read_Bits_UInt8(4, s2, "Seconds (Units)");
    Skip_Bits_UInt8(4, "BG2");
    Skip_Bits_UInt8(4, "BG1");
    Skip_Bits_UInt8(1, "CF - Color fame");
    Skip_Bits_UInt8(1, "DP - Drop frame");
    Read_Bits_UInt8(2, f1, "Frames (Tens)");
    Read_Bits_UInt8(4, f2, "Frames (Units)");
    if (h1 < 3) {
        const double rate = Frame_Rate();
        const std::uint64_t frames = f1 * 10u + f2;
        const std::uint64_t milliseconds =
            ((h1 * 10u + h2) * 3600u + (m1 * 10u + m2) * 60u + s1 * 10u + s2) * std::uint64_t{1000} +
            (rate != 0 ? static_cast<std::uint64_t>(std::llround(static_cast<double>(frames) * 1000 / rate)) : 0);
        if (Trace_Active) Trace_ElementInfo_Add_Milliseconds(milliseconds);
        if (Time_Code_Delay == No_Value) Time_Code_Delay = milliseconds;
    }
    Pop_Element();

    bool evolution_data_exists = false;
    Read_Bit_Flag(evolution_data_exists, "evolution_data_exists");
    Skip_Bits_UInt8(7, "metadata_reserved_bits");
    const std::uint8_t channels = Get_DolbyE_Config_Channel_Count(program_config);
    const std::uint8_t programs = Get_DolbyE_Program_Count(program_config);
    for (std::uint8_t c = 0; c < channels; ++c) {
        Read_Bits_UInt16(10, channel_subsegment_size[c], "channel_subsegment_size");
        ++Channel_Subsegment_Size_Counts[c][channel_subsegment_size[c]];
    }
    if (!Is_High_Rate())
        Read_Bits_UInt8(8, metadata_extension_segment_size, "metadata_extension_segment_size");
    else
        metadata_extension_segment_size = 0;
    Read_Bits_UInt8(8, meter_segment_size, "meter_segment_size");
    for (std::uint8_t i = 0; i < programs; ++i) {
        Push_Element_Named("per program");
        std::uint8_t description_text = 0;
        Read_Bits_UInt8(8, description_text, "description_text");
        Skip_Bits_UInt8(2, "bandwidth_id");
        Pop_Element();
        Add_Description_Character(i, description_text);
    }
    for (std::uint8_t c = 0; c < channels; ++c) {
        Push_Element_Named("per channel");
        Skip_Bits_UInt8(4, "revision_id");
        Skip_Bits_UInt8(1, "bitpool_type");
        Skip_Bits_UInt16(10, "begin_gain");
        Skip_Bits_UInt16(10, "end_gain");
        Pop_Element();
    }

    // Each pass reads at least 4 bits, and reading stops when the bits run out.
    while (Bit_Reader.Bits_Remaining > end_remaining && Is_Element_Usable()) {
        Push_Element_Named("metadata_subsegment");
        std::uint8_t id = 0;
        Read_Bits_UInt8(4, id, "metadata_subsegment_id");
        if (id == 0) {
            Pop_Element();
            break;
        }
        std::uint16_t length = 0;
        Read_Bits_UInt16(12, length, "metadata_subsegment_length");
        const std::uint64_t before = Bit_Reader.Bits_Remaining;
        if (id == 1 || id == 2)
            ac3_metadata_subsegment(id == 1);
        else
            Skip_Bits(length, "metadata_subsegment (unknown)");
        const std::uint64_t used = before - Bit_Reader.Bits_Remaining;
        if (used < length) Skip_Bits(length - used, "unknown");
        Pop_Element();
    }
    if (evolution_data_exists) {
        while (Bit_Reader.Bits_Remaining > end_remaining && Is_Element_Usable()) {
            Push_Element_Named("evolution_data_segment");
            std::uint8_t id = 0;
            Read_Bits_UInt8(4, id, "evolution_data_segment_id");
            if (Trace_Active && id <= 1)
                Trace_FieldInfo_Add_Text(id == 0 ? "End" : "intelligent_loudness_evolution_data_segment");
            if (id == 0) {
                Pop_Element();
                break;
            }
            std::uint16_t length = 0;
            Read_Bits_UInt16(12, length, "evolution_data_segment_length");
            const std::uint64_t before = Bit_Reader.Bits_Remaining;
            if (id == 1) {
                Push_Element_Named("intelligent_loudness_evolution_data_segment");
                for (std::uint8_t i = 0; i < programs; ++i) {
                    Push_Element_Named("per program");
                    Skip_Bits_UInt8(4, "loudness_reg_type");
                    Skip_Bits_UInt8(1, "dialogue_corrected");
                    Skip_Bits_UInt8(1, "loudness_corr_type");
                    Pop_Element();
                }
                Pop_Element();
            } else {
                Skip_Bits(length, "evolution_data_segment (unknown)");
            }
            const std::uint64_t used = before - Bit_Reader.Bits_Remaining;
            if (used < length) Skip_Bits(length - used, "unknown");
            Pop_Element();
        }
    }
    if (Bit_Reader.Bits_Remaining > end_remaining)
        Skip_Bits(Bit_Reader.Bits_Remaining - end_remaining, "reserved_metadata_bits");
    Skip_Bits_UInt32(Bit_Depth, "metadata_crc");
    Pop_Element();
}

void File_DolbyE::audio_segment(bool extension) {
    Push_Element_Named(extension ? "audio_extension_segment" : "audio_segment");
    const std::uint8_t channels = Get_DolbyE_Config_Channel_Count(program_config);
    const std::uint8_t half = channels / 2;
    for (std::uint8_t h = 0; h < 2; ++h) {
        const std::uint8_t first = h == 0 ? 0 : half;
        const std::uint8_t last = h == 0 ? half : channels;
        std::uint64_t words = 0;
        for (std::uint8_t c = first; c < last; ++c)
            words += channel_subsegment_size[c];
        const char* key_name = extension ? (h == 0 ? "audio_extension_subsegment0_key" : "audio_extension_subsegment1_key")
                                         : (h == 0 ? "audio_subsegment0_key" : "audio_subsegment1_key");
        if (!Read_Key(key_name, words, true)) break;
        for (std::uint8_t c = first; c < last; ++c) {
            if (Trace_Active) {
                Push_Element_Named(("Channel " + std::to_string(c)).c_str());
                Trace_ElementInfo_Add_String(std::to_string(channel_subsegment_size[c]) + " words");
            }
            Skip_Bits(std::uint64_t{channel_subsegment_size[c]} * Bit_Depth, "channel_subsegment");
            if (Trace_Active) Pop_Element();
        }
        const char* crc_name = extension ? (h == 0 ? "audio_extension_subsegment0_crc" : "audio_extension_subsegment1_crc")
                                         : (h == 0 ? "audio_subsegment0_crc" : "audio_subsegment1_crc");
        Skip_Bits_UInt32(Bit_Depth, crc_name);
    }
    Pop_Element();
}

void File_DolbyE::metadata_extension_segment() {
    Push_Element_Named("metadata_extension_segment");
    if (!Read_Key("metadata_extension_segment_key", metadata_extension_segment_size, true)) {
        Pop_Element();
        return;
    }
    if (metadata_extension_segment_size != 0) {
        const std::uint64_t payload_bits = std::uint64_t{metadata_extension_segment_size} * Bit_Depth;
        const std::uint64_t end_remaining =
            Bit_Reader.Bits_Remaining > payload_bits ? Bit_Reader.Bits_Remaining - payload_bits : 0;
        while (Bit_Reader.Bits_Remaining > end_remaining && Is_Element_Usable()) {
            Push_Element_Named("metadata_extension_subsegment");
            std::uint8_t id = 0;
            Read_Bits_UInt8(4, id, "metadata_extension_subsegment_id");
            if (id == 0) {
                Pop_Element();
                break;
            }
            std::uint16_t length = 0;
            Read_Bits_UInt16(12, length, "metadata_extension_subsegment_length");
            Skip_Bits(length, "metadata_extension_subsegment (unknown)");
            Pop_Element();
        }
        if (Bit_Reader.Bits_Remaining > end_remaining)
            Skip_Bits(Bit_Reader.Bits_Remaining - end_remaining, "reserved_metadata_extension_bits");
    }
    Skip_Bits_UInt32(Bit_Depth, "metadata_extension_crc");
    Pop_Element();
}

void File_DolbyE::meter_segment() {
    Push_Element_Named("meter_segment");
    if (!Read_Key("meter_segment_key", meter_segment_size, true)) {
        Pop_Element();
        return;
    }
    const std::uint64_t payload_bits = std::uint64_t{meter_segment_size} * Bit_Depth;
    const std::uint64_t end_remaining =
        Bit_Reader.Bits_Remaining > payload_bits ? Bit_Reader.Bits_Remaining - payload_bits : 0;
    const std::uint8_t channels = Get_DolbyE_Config_Channel_Count(program_config);
    for (std::uint8_t c = 0; c < channels; ++c)
        Skip_Bits_UInt16(10, "peak_meter");
    for (std::uint8_t c = 0; c < channels; ++c)
        Skip_Bits_UInt16(10, "rms_meter");
    if (Bit_Reader.Bits_Remaining > end_remaining)
        Skip_Bits(Bit_Reader.Bits_Remaining - end_remaining, "reserved_meter_bits");
    Skip_Bits_UInt32(Bit_Depth, "meter_crc");
    Pop_Element();
}

// AC-3 metadata of each program (the values an encoder would use for a later AC-3 coding of the program), filled
// from the stream's first frame.
void File_DolbyE::ac3_metadata_subsegment(bool extended) {
    const std::uint8_t programs = Get_DolbyE_Program_Count(program_config);
    for (std::uint8_t program = 0; program < programs; ++program) {
        Push_Element_Named("per program");
        std::uint8_t datarate = 0, bsmod = 0, acmod = 0, cmixlev = 0, surmixlev = 0, dsurmod = 0, dialnorm = 0;
        std::uint8_t mixlevel = 0, roomtyp = 0, dmixmod = 0, dsurexmod = 0, dheadphonmod = 0, compr1 = 0;
        std::uint8_t dynrng[4] = {};
        std::uint8_t mixlevels[4] = {};
        bool lfeon = false, audprodie = false, xbsi1e = false, xbsi2e = false, adconvtyp = false, compre = false;
        bool dynrnge = false;
        bool filters[6] = {};
        Read_Bits_UInt8(5, datarate, "ac3_datarate");
        if (Trace_Active && datarate < 19)
            Trace_FieldInfo_Add_UInt16(Get_Ac3_Nominal_Bit_Rate(static_cast<std::uint8_t>(datarate * 2)), " kbps");
        Read_Bits_UInt8(3, bsmod, "ac3_bsmod");
        if (Trace_Active) {
            std::uint8_t next_acmod = 0;
            Peek_Bits_UInt8(3, next_acmod);
            Trace_FieldInfo_Add_Text(Get_Ac3_Service_Kind_Name(bsmod, next_acmod));
        }
        Read_Bits_UInt8(3, acmod, "ac3_acmod");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Ac3_Channel_Layout(acmod, false));
        Read_Bits_UInt8(2, cmixlev, "ac3_cmixlev");
        if (Trace_Active && cmixlev <= 2) Trace_FieldInfo_Add_String(Format_Float(-3 - 1.5 * cmixlev, 1), " dB");
        Read_Bits_UInt8(2, surmixlev, "ac3_surmixlev");
        const std::string surmixlev_text = surmixlev == 2 ? "-inf" : std::to_string(-3 - 3 * surmixlev);
        if (Trace_Active && surmixlev <= 2) Trace_FieldInfo_Add_String(surmixlev_text, " dB");
        Read_Bits_UInt8(2, dsurmod, "ac3_dsurmod");
        if (Trace_Active && dsurmod != 0) Trace_FieldInfo_Add_Text("Dolby Surround");
        Read_Bit_Flag(lfeon, "ac3_lfeon");
        if (Trace_Active && lfeon) Trace_FieldInfo_Add_Text("LFE");
        Read_Bits_UInt8(5, dialnorm, "ac3_dialnorm");
        const int dialnorm_db = dialnorm == 0 ? -31 : -dialnorm;
        if (Trace_Active) Trace_FieldInfo_Add_Int32(dialnorm_db, " dB");
        Skip_Bits_UInt8(1, "ac3_langcode");
        Skip_Bits_UInt8(8, "ac3_langcod");
        Read_Bit_Flag(audprodie, "ac3_audprodie");
        Read_Bits_UInt8(5, mixlevel, "ac3_mixlevel");
        if (Trace_Active && audprodie) Trace_FieldInfo_Add_Int32(mixlevel + 80, " dB");
        Read_Bits_UInt8(2, roomtyp, "ac3_roomtyp");
        if (Trace_Active && audprodie && roomtyp != 0) Trace_FieldInfo_Add_Text(Get_Ac3_Roomtyp_Text(roomtyp));
        Skip_Bits_UInt8(1, "ac3_copyrightb");
        Skip_Bits_UInt8(1, "ac3_origbs");
        if (extended) {
            static const char* const Mix_Names[4] = {"ac3_ltrtcmixlev", "ac3_ltrtsurmixlev", "ac3_lorocmixlev",
                                                     "ac3_lorosurmixlev"};
            Read_Bit_Flag(xbsi1e, "ac3_xbsi1e");
            Read_Bits_UInt8(2, dmixmod, "ac3_dmixmod");
            for (int k = 0; k < 4; ++k) {
                Read_Bits_UInt8(3, mixlevels[k], Mix_Names[k]);
                if (Trace_Active && xbsi1e) Trace_FieldInfo_Add_String(Build_Mix_Level_Text(mixlevels[k], 3.0F, 1.5F), " dB");
            }
            Read_Bit_Flag(xbsi2e, "ac3_xbsi2e");
            Read_Bits_UInt8(2, dsurexmod, "ac3_dsurexmod");
            if (Trace_Active && dsurexmod >= 2)
                Trace_FieldInfo_Add_Text(dsurexmod == 2 ? "Dolby Surround EX" : "Dolby Pro Logic IIz");
            Read_Bits_UInt8(2, dheadphonmod, "ac3_dheadphonmod");
            if (Trace_Active && dheadphonmod != 0) Trace_FieldInfo_Add_Text("Dolby Headphone");
            Read_Bit_Flag(adconvtyp, "ac3_adconvtyp");
            if (Trace_Active && adconvtyp && xbsi2e) Trace_FieldInfo_Add_Text("HDCD");
            Skip_Bits_UInt8(8, "ac3_xbsi2");
            Skip_Bits_UInt8(1, "ac3_encinfo");
        } else {
            Skip_Bits_UInt8(1, "ac3_timecode1e");
            Skip_Bits_UInt16(14, "ac3_timecode1");
            Skip_Bits_UInt8(1, "ac3_timecode2e");
            Skip_Bits_UInt16(14, "ac3_timecode2");
        }
        static const char* const Filter_Names[6] = {"ac3_hpfon",   "ac3_bwlpfon",  "ac3_lfelpfon",
                                                    "ac3_sur90on", "ac3_suratton", "ac3_rfpremphon"};
        for (int k = 0; k < 6; ++k)
            Read_Bit_Flag(filters[k], Filter_Names[k]);
        Read_Bit_Flag(compre, "ac3_compre");
        Read_Bits_UInt8(8, compr1, "ac3_compr1");
        if (Trace_Active && compre) Trace_FieldInfo_Add_String(Format_Float(Get_Ac3_Compr_Gain(compr1), 2), " dB");
        Read_Bit_Flag(dynrnge, "ac3_dynrnge");
        static const char* const Dynrng_Names[4] = {"ac3_dynrng1", "ac3_dynrng2", "ac3_dynrng3", "ac3_dynrng4"};
        for (int k = 0; k < 4; ++k) {
            Read_Bits_UInt8(8, dynrng[k], Dynrng_Names[k]);
            if (Trace_Active && dynrnge) Trace_FieldInfo_Add_String(Format_Float(Get_Ac3_Dynrng_Gain(dynrng[k]), 2), " dB");
        }
        Pop_Element();
        if (!Is_Element_Usable() || Frame_Count != 0) continue;

        // Fill of the program's Audio stream.
        const StreamKind audio = StreamKind::Audio;
        while (Count_Streams(audio) <= program)
            Create_Stream(audio);
        Fill_Field_By_Name(audio, program, "AC3_Metadata", u"Yes");
        if (datarate < 19) {
            const std::uint16_t kbps = Get_Ac3_Nominal_Bit_Rate(static_cast<std::uint8_t>(datarate * 2));
            Fill_Field_By_Name_UInt32(audio, program, "AC3_Metadata BitRate", kbps * 1000u);
            Set_Field_Options(audio, program, "AC3_Metadata BitRate", "N NTY");
            Fill_Field_By_Name_String(audio, program, "AC3_Metadata BitRate/String", std::to_string(kbps) + " kbps");
            Set_Field_Options(audio, program, "AC3_Metadata BitRate/String", "Y NTN");
        }
        Fill_Field_By_Name_Text(audio, program, "AC3_Metadata ServiceKind", Get_Ac3_Service_Kind(bsmod, acmod));
        Set_Field_Options(audio, program, "AC3_Metadata ServiceKind", "N NTY");
        Fill_Field_By_Name_Text(audio, program, "AC3_Metadata ServiceKind/String",
                                Get_Ac3_Service_Kind_Name(bsmod, acmod));
        Set_Field_Options(audio, program, "AC3_Metadata ServiceKind/String", "Y NTN");
        Fill_Field_By_Name_Text(audio, program, "AC3_Metadata ChannelLayout", Get_Ac3_Channel_Layout(acmod, lfeon));
        if (dsurmod == 2) Fill_Field_By_Name(audio, program, "Format_Settings", u"Dolby Surround");
        if (dsurexmod == 2) Fill_Field_By_Name(audio, program, "Format_Settings", u"Dolby Surround EX");
        if (dsurexmod == 3) Fill_Field_By_Name(audio, program, "Format_Settings", u"Dolby Pro Logic IIz");
        if (dheadphonmod == 2) Fill_Field_By_Name(audio, program, "Format_Settings", u"Dolby Headphone");
        const auto fill_pair = [&](const char* name, const std::string& value, const char* options) {
            Fill_Field_By_Name_String(audio, program, name, value);
            Set_Field_Options(audio, program, name, options);
            const std::string companion = std::string(name) + "/String";
            Fill_Field_By_Name_String(audio, program, companion.c_str(), value + " dB");
            Set_Field_Options(audio, program, companion.c_str(), "Y NTN");
        };
        fill_pair("AC3_Metadata dialnorm", std::to_string(dialnorm_db), "N NT");
        if (compre) {
            fill_pair("AC3_Metadata compr", Format_Float(Get_Ac3_Compr_Gain(compr1), 2), "N NT");
        } else if (compr1 != 0) {
            Fill_Field_By_Name_String(audio, program, "AC3_Metadata comprprof", Get_Drc_Profile_Name(compr1));
            Set_Field_Options(audio, program, "AC3_Metadata comprprof", "Y NT");
        }
        if (dynrnge) {
            fill_pair("AC3_Metadata dynrng", Format_Float(Get_Ac3_Dynrng_Gain(dynrng[0]), 2), "N NT");
        } else if (dynrng[0] != 0) {
            Fill_Field_By_Name_String(audio, program, "AC3_Metadata dynrngprof", Get_Drc_Profile_Name(dynrng[0]));
            Set_Field_Options(audio, program, "AC3_Metadata dynrngprof", "Y NT");
        }
        if (cmixlev <= 2) fill_pair("AC3_Metadata cmixlev", Format_Float(-3 - 1.5 * cmixlev, 1), "N NT");
        if (surmixlev <= 2) {
            // Both the value and its companion carry the unit.
            Fill_Field_By_Name_String(audio, program, "AC3_Metadata surmixlev", surmixlev_text + " dB");
            Set_Field_Options(audio, program, "AC3_Metadata surmixlev", "N NT");
            Fill_Field_By_Name_String(audio, program, "AC3_Metadata surmixlev/String", surmixlev_text + " dB");
            Set_Field_Options(audio, program, "AC3_Metadata surmixlev/String", "Y NTN");
        }
        if (audprodie) {
            fill_pair("AC3_Metadata mixlevel", std::to_string(mixlevel + 80), "N NT");
            if (roomtyp != 0) {
                Fill_Field_By_Name_Text(audio, program, "AC3_Metadata roomtyp", Get_Ac3_Roomtyp_Text(roomtyp));
                Set_Field_Options(audio, program, "AC3_Metadata roomtyp", "Y NTY");
            }
        }
        if (extended && xbsi1e) {
            if (dmixmod != 0) {
                Fill_Field_By_Name_Text(audio, program, "AC3_Metadata dmixmod", Get_Ac3_Dmixmod_Text(dmixmod));
                Set_Field_Options(audio, program, "AC3_Metadata dmixmod", "Y NTY");
            }
            static const char* const Mix_Fields[4] = {"AC3_Metadata ltrtcmixlev", "AC3_Metadata ltrtsurmixlev",
                                                      "AC3_Metadata lorocmixlev", "AC3_Metadata lorosurmixlev"};
            for (int k = 0; k < 4; ++k)
                Fill_Mix_Level_Field(*this, program, mixlevels[k], 3.0F, 1.5F, Mix_Fields[k]);
        }
        if (extended && xbsi2e && adconvtyp) {
            Fill_Field_By_Name(audio, program, "AC3_Metadata adconvtyp", u"HDCD");
            Set_Field_Options(audio, program, "AC3_Metadata adconvtyp", "Y NTY");
        }
        static const char* const Filter_Fields[6] = {"AC3_Metadata hpfon",   "AC3_Metadata bwlpfon",
                                                     "AC3_Metadata lfelpfon", "AC3_Metadata sur90on",
                                                     "AC3_Metadata suratton", "AC3_Metadata rfpremphon"};
        for (int k = 0; k < 6; ++k)
            Fill_Field_By_Name(audio, program, Filter_Fields[k], filters[k] ? u"Yes" : u"No");
    }
    for (std::uint8_t program = 0; program < programs; ++program) {
        Push_Element_Named("per program");
        bool addbsie = false;
        Read_Bit_Flag(addbsie, "ac3_addbsie");
        if (addbsie) {
            std::uint8_t addbsil = 0;
            Read_Bits_UInt8(6, addbsil, "ac3_addbsil");
            for (int k = 0; k <= addbsil; ++k)
                Skip_Bits_UInt8(8, "ac3_addbsi[x]");
        }
        Pop_Element();
    }
}

} // namespace orbicle
