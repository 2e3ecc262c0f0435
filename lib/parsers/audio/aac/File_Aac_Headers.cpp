// The AAC transport headers: ADTS frames and the ADIF header (ISO/IEC 13818-7 6.2, ISO/IEC 14496-3 1.A), and the
// LATM AudioMuxElement with its StreamMuxConfig (ISO/IEC 14496-3 1.7.3) carried in LOAS AudioSyncStreams.
#include "parsers/audio/aac/File_Aac.h"

#include "parsers/audio/Audio_Object_Types.h"
#include "parsers/audio/Channel_Configuration.h"

#include <string>

namespace orbicle {

namespace {

// ISO/IEC 14496-3 Table 1.18: sampling_frequency_index 0-12.
constexpr std::uint32_t Aac_Adts_Sampling_Frequencies[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                             22050, 16000, 12000, 11025, 8000,  7350};

std::uint32_t Aac_Adts_Sampling_Frequency(std::uint8_t index) {
    return index < 13 ? Aac_Adts_Sampling_Frequencies[index] : 0;
}

std::string Aac_Latm_Index_Name(const char* name) {
    return std::string(name) + "[streamID[prog][lay]]";
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// ADTS

void File_Aac::Parse_adts_fixed_header() {
    bool id = false;
    bool protection_absent = true;
    std::uint8_t profile = 0, sampling_index = 0, channels = 0;
    Push_Element_Named("adts_fixed_header");
    Skip_Bits_UInt16(12, "syncword");
    Read_Bit_Flag(id, "id");
    if (Trace_Active) Trace_FieldInfo_Add_Text(id ? "MPEG-2" : "MPEG-4");
    Skip_Bits_UInt8(2, "layer");
    Read_Bit_Flag(protection_absent, "protection_absent");
    Read_Bits_UInt8(2, profile, "profile_ObjectType");
    AudioObjectType = static_cast<std::uint8_t>(profile + 1);
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Audio_Object_Type_Codec_Name(AudioObjectType));
    Read_Bits_UInt8(4, sampling_index, "sampling_frequency_index");
    Asc_SamplingFrequencyIndex = sampling_index;
    Stream_Clock_Rate = Aac_Adts_Sampling_Frequency(sampling_index);
    if (Trace_Active && Stream_Clock_Rate != 0) Trace_FieldInfo_Add_String(std::to_string(Stream_Clock_Rate) + " Hz");
    Skip_Bit_Flag("private");
    Read_Bits_UInt8(3, channels, "channel_configuration");
    Asc_ChannelConfiguration = channels;
    Skip_Bit_Flag("original");
    Skip_Bit_Flag("home");
    Pop_Element();
    Adts_Protection_Absent = protection_absent;

    if (!Is_Element_Usable()) {
        Adts_Channel_Count = 0;
        return;
    }
    if (Infos.find("Format") != Infos.end()) return;
    Set_Info_General("Format", "ADTS");
    Set_Info("Format", "AAC");
    Set_Info("Format_Version", id ? "Version 2" : "Version 4");
    Set_Info("Format_Profile", Get_Audio_Object_Type_Profile_Name(AudioObjectType));
    Set_Info("CodecID", std::to_string(AudioObjectType));
    Set_Info("Codec", Get_Audio_Object_Type_Codec_Name(AudioObjectType));
    if (Stream_Clock_Rate != 0) Set_Info("SamplingRate", std::to_string(Stream_Clock_Rate));
    Set_Info("Channel(s)", Get_Channel_Count_Text_From_Configuration(channels));
    Set_Info("ChannelPositions", Get_Channel_Positions_From_Table(channels));
    Set_Info("ChannelPositions/String2", Get_Channel_Positions2_From_Table(channels));
    Set_Info("ChannelLayout", Get_Channel_Layout_From_Configuration(channels, false, false));
    if (Is_Sub_Parser) Set_Info("MuxingMode", "ADTS");
    Adts_Channel_Count = Get_Channel_Count_From_Configuration(channels);
}

void File_Aac::Parse_adts_frame() {
    Parse_adts_fixed_header();

    std::uint16_t frame_length = 0, buffer_fullness = 0;
    std::uint8_t blocks = 0;
    Push_Element_Named("adts_variable_header");
    Skip_Bit_Flag("copyright_id");
    Skip_Bit_Flag("copyright_id_start");
    Read_Bits_UInt16(13, frame_length, "aac_frame_length");
    Read_Bits_UInt16(11, buffer_fullness, "adts_buffer_fullness");
    if (Trace_Active) Trace_FieldInfo_Add_Text(buffer_fullness == 0x7FF ? "VBR" : "CBR");
    Read_Bits_UInt8(2, blocks, "num_raw_data_blocks");
    Pop_Element();
    Adts_Num_Raw_Data_Blocks = blocks;
    if (Is_Element_Usable()) {
        if (buffer_fullness == 0x7FF) Adts_Vbr = true;
        Frame_Bytes_Total += frame_length;
    }

    if (Payload_Encrypted) {
        Skip_Bits(Bits_Left(), "Encrypted data");
        Frames_To_Fill = 0;
        return;
    }

    if (blocks == 0) {
        if (!Adts_Protection_Absent) {
            Push_Element_Named("adts_error_check");
            Skip_Bits_UInt16(16, "crc_check");
            Pop_Element();
        }
        raw_data_block();
        return;
    }
    Push_Element_Named("adts_header_error_check");
    if (!Adts_Protection_Absent) {
        for (std::uint8_t i = 1; i <= blocks; ++i)
            Skip_Bits_UInt16(16, "raw_data_block_position(i)");
        Skip_Bits_UInt16(16, "crc_check");
    }
    Pop_Element();
    for (std::uint8_t i = 0; i <= blocks && Bits_Left() != 0; ++i) {
        raw_data_block();
        if (!Adts_Protection_Absent && Bits_Left() >= 16) {
            Push_Element_Named("adts_raw_data_block_error_check");
            Skip_Bits_UInt16(16, "crc_check");
            Pop_Element();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// ADIF

void File_Aac::Parse_adif_header() {
    Push_Element_Named("adif_header");
    Skip_CharCode4("adif_id");
    Begin_BitReading();
    bool copyright_present = false, bitstream_type = false;
    std::uint32_t bitrate = 0;
    std::uint8_t pce_count = 0;
    Read_Bit_Flag(copyright_present, "copyright_id_present");
    if (copyright_present) {
        Push_Element_Named("copyright_id_present");
        Skip_Bits_UInt32(32, "copyright_id");
        Skip_Bits_UInt32(32, "copyright_id");
        Skip_Bits_UInt8(8, "copyright_id");
        Pop_Element();
    }
    Skip_Bit_Flag("original_copy");
    Skip_Bit_Flag("home");
    Read_Bit_Flag(bitstream_type, "bitstream_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(bitstream_type ? "VBR" : "CBR");
    Read_Bits_UInt32(23, bitrate, "bitrate");
    Read_Bits_UInt8(4, pce_count, "num_program_config_elements");
    if (!bitstream_type) Skip_Bits_UInt32(20, "adif_buffer_fullness");
    for (unsigned i = 0; i <= pce_count && Is_Element_Usable(); ++i)
        program_config_element();
    End_BitReading();
    Pop_Element();

    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ADIF", true);
    Fill_Field_By_Name_UInt64(StreamKind::General, 0, "HeaderSize", Element_Read_Offset, 10, true);
    Fill_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Mode", bitstream_type ? u"VBR" : u"CBR", true);
    Set_Info_General("Format", "ADIF");
    for (std::uint64_t i = 0; i < Count_Streams(StreamKind::Audio); ++i)
        Fill_Field_By_Name(StreamKind::Audio, i, "MuxingMode", u"ADIF", true);
    Set_Info("MuxingMode", "ADIF");
    if (pce_count == 0) {
        Set_Info("BitRate_Mode", bitstream_type ? "VBR" : "CBR");
        if (bitrate != 0) Set_Info(bitstream_type ? "BitRate_Maximum" : "BitRate", std::to_string(bitrate));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// LATM

std::uint32_t File_Aac::Parse_LatmGetValue() {
    std::uint8_t bytes = 0;
    std::uint32_t value = 0;
    Push_Element_Named("LatmGetValue");
    Read_Bits_UInt8(2, bytes, "bytesForValue");
    for (unsigned i = 0; i <= bytes; ++i) {
        std::uint8_t part = 0;
        Read_Bits_UInt8(8, part, "valueTmp");
        value = value << 8 | part;
    }
    Pop_Element();
    return value;
}

void File_Aac::Parse_StreamMuxConfig() {
    Latm_Stream_Config& c = Latm;
    Push_Element_Named("StreamMuxConfig");
    Read_Bit_Flag(c.audioMuxVersion, "audioMuxVersion");
    c.audioMuxVersionA = false;
    if (c.audioMuxVersion) Read_Bit_Flag(c.audioMuxVersionA, "audioMuxVersionA");
    if (c.audioMuxVersionA) {
        Push_Element_Named("(not implemented)");
        Skip_Bits(Bits_Left(), "(not implemented)");
        Pop_Element();
        Pop_Element();
        return;
    }
    if (c.audioMuxVersion) {
        // taraBufferFullness and the value-coded lengths of version 1 are not read: the rest of the configuration
        // meets an exhausted reader and the element is not usable.
        Push_Element_Named("(not implemented)");
        Skip_Bits(Bits_Left(), "(not implemented)");
        Pop_Element();
    }
    c.streamCnt = 0;
    Read_Bit_Flag(c.allStreamsSameTimeFraming, "allStreamsSameTimeFraming");
    Read_Bits_UInt8(6, c.numSubFrames, "numSubFrames");
    Read_Bits_UInt8(4, c.numProgram, "numProgram");
    for (std::uint8_t prog = 0; prog <= c.numProgram && Is_Element_Usable(); ++prog) {
        Read_Bits_UInt8(3, c.numLayer[prog], "numLayer");
        for (std::uint8_t lay = 0; lay <= c.numLayer[prog] && Is_Element_Usable(); ++lay) {
            // 16 programs of 8 layers: streamCnt stays below 128.
            const std::uint8_t s = c.streamCnt;
            c.progSIndx[s] = prog;
            c.laySIndx[s] = lay;
            c.streamID[prog][lay] = s;
            ++c.streamCnt;
            bool use_same_config = false;
            if (prog != 0 || lay != 0) Read_Bit_Flag(use_same_config, "useSameConfig");
            if (!use_same_config) {
                if (c.audioMuxVersion) {
                    const std::uint32_t length = Parse_LatmGetValue();
                    const std::int64_t end = Bits_Left() > length ? static_cast<std::int64_t>(Bits_Left() - length) : 0;
                    Parse_AudioSpecificConfig(end);
                } else {
                    Parse_AudioSpecificConfig(-1);
                }
            }
            Read_Bits_UInt8(3, c.frameLengthType[s], Aac_Latm_Index_Name("frameLengthType").c_str());
            switch (c.frameLengthType[s]) {
            case 0:
                Skip_Bits_UInt8(8, Aac_Latm_Index_Name("latmBufferFullness").c_str());
                if (!c.allStreamsSameTimeFraming) {
                    Push_Element_Named("(not implemented)");
                    Skip_Bits(Bits_Left(), "(not implemented)");
                    Pop_Element();
                }
                break;
            case 1:
                Read_Bits_UInt16(9, c.frameLength[s], Aac_Latm_Index_Name("frameLength").c_str());
                break;
            case 3:
            case 4:
            case 5:
                Skip_Bits_UInt8(6, Aac_Latm_Index_Name("CELPframeLengthTableIndex").c_str());
                break;
            case 6:
            case 7:
                Skip_Bits_UInt8(1, Aac_Latm_Index_Name("HVXCframeLengthTableIndex").c_str());
                break;
            default:
                Push_Element_Named("(not implemented)");
                Skip_Bits(Bits_Left(), "(not implemented)");
                Pop_Element();
                break;
            }
        }
    }
    bool other_data = false;
    Read_Bit_Flag(other_data, "otherDataPresent");
    c.otherDataLenBits = 0;
    if (other_data) {
        if (c.audioMuxVersion) {
            c.otherDataLenBits = Parse_LatmGetValue();
        } else {
            bool escape = true;
            // At most four bytes of length: a longer run of escapes cannot fit in 32 bits.
            for (int count = 0; escape && count < 4 && Is_Element_Usable(); ++count) {
                std::uint8_t part = 0;
                Read_Bit_Flag(escape, "otherDataLenEsc");
                Read_Bits_UInt8(8, part, "otherDataLenTmp");
                c.otherDataLenBits = c.otherDataLenBits * 256 + part;
            }
        }
    }
    bool crc_present = false;
    Read_Bit_Flag(crc_present, "crcCheckPresent");
    if (crc_present) Skip_Bits_UInt8(8, "crcCheckSum");
    Pop_Element();
}

bool File_Aac::Parse_PayloadLengthInfo() {
    Latm_Stream_Config& c = Latm;
    Push_Element_Named("PayloadLengthInfo");
    const auto read_lengths = [this, &c](std::uint8_t s) {
        if (c.frameLengthType[s] == 0) {
            c.MuxSlotLengthBytes[s] = 0;
            std::uint8_t tmp = 255;
            while (tmp == 255 && Is_Element_Usable()) {
                Read_Bits_UInt8(8, tmp, "tmp");
                c.MuxSlotLengthBytes[s] += tmp;
            }
            if (Trace_Active) Trace_FieldInfo_Add_UInt32(c.MuxSlotLengthBytes[s], "MuxSlotLengthBytes");
        } else if (c.frameLengthType[s] == 3 || c.frameLengthType[s] == 5 || c.frameLengthType[s] == 7) {
            Skip_Bits_UInt8(2, Aac_Latm_Index_Name("MuxSlotLengthCoded").c_str());
        }
    };
    if (c.allStreamsSameTimeFraming) {
        for (std::uint8_t prog = 0; prog <= c.numProgram; ++prog)
            for (std::uint8_t lay = 0; lay <= c.numLayer[prog]; ++lay)
                read_lengths(c.streamID[prog][lay]);
    } else {
        Read_Bits_UInt8(4, c.numChunk, "numChunk");
        for (std::uint8_t chunk = 0; chunk <= c.numChunk && Is_Element_Usable(); ++chunk) {
            std::uint8_t index = 0;
            Read_Bits_UInt8(4, index, "streamIndx");
            if (index >= c.streamCnt) {
                Mark_Data_Untrusted("Invalid stream index");
                Skip_Bits(Bits_Left(), "Invalid data");
                Pop_Element();
                return false;
            }
            const std::uint8_t prog = c.progCIndx[chunk] = c.progSIndx[index];
            const std::uint8_t lay = c.layCIndx[chunk] = c.laySIndx[index];
            const std::uint8_t s = c.streamID[prog][lay];
            read_lengths(s);
            if (c.frameLengthType[s] == 0) Skip_Bit_Flag(Aac_Latm_Index_Name("AuEndFlag").c_str());
        }
    }
    Pop_Element();
    return true;
}

void File_Aac::Parse_AudioMuxElement() {
    Latm_Stream_Config& c = Latm;
    Push_Element_Named("AudioMuxElement");
    if (Mux_Config_Present) {
        bool same_mux = false;
        Read_Bit_Flag(same_mux, "useSameStreamMux");
        if (!same_mux) Parse_StreamMuxConfig();
    }
    if (Asc_SamplingFrequencyIndex == 0xFF) {
        Skip_Bits(Bits_Left(), "(Waiting for configuration)");
        Pop_Element();
        return;
    }
    if (c.audioMuxVersionA) {
        Push_Element_Named("(not implemented)");
        Skip_Bits(Bits_Left(), "(not implemented)");
        Pop_Element();
        Pop_Element();
        return;
    }
    for (unsigned sub_frame = 0; sub_frame <= c.numSubFrames && Is_Element_Usable(); ++sub_frame) {
        if (!Parse_PayloadLengthInfo()) break;
        Push_Element_Named("PayloadMux");
        const auto fixed_payload = [this, &c](std::uint8_t s) {
            Skip_Bits((std::uint64_t(c.frameLength[s]) + 20) * 8, Aac_Latm_Index_Name("payload").c_str());
        };
        if (c.allStreamsSameTimeFraming) {
            for (std::uint8_t prog = 0; prog <= c.numProgram && Is_Element_Usable(); ++prog)
                for (std::uint8_t lay = 0; lay <= c.numLayer[prog] && Is_Element_Usable(); ++lay) {
                    const std::uint8_t s = c.streamID[prog][lay];
                    if (c.frameLengthType[s] == 0) {
                        const std::uint64_t bits = std::uint64_t(c.MuxSlotLengthBytes[s]) * 8;
                        if (Payload_Encrypted) {
                            Skip_Bits(bits <= Bits_Left() ? bits : Bits_Left(),
                                      Aac_Latm_Index_Name("Encrypted payload").c_str());
                            Frames_To_Fill = 0;
                        } else {
                            // A slot longer than the element ends with the element.
                            payload(Bits_Left() > bits ? static_cast<std::int64_t>(Bits_Left() - bits) : 0);
                        }
                    } else if (c.frameLengthType[s] == 1) {
                        fixed_payload(s);
                    } else {
                        Push_Element_Named("(not implemented)");
                        Skip_Bits(Bits_Left(), "(not implemented)");
                        Pop_Element();
                    }
                }
        } else {
            for (std::uint8_t chunk = 0; chunk <= c.numChunk && Is_Element_Usable(); ++chunk) {
                const std::uint8_t s = c.streamID[c.progCIndx[chunk]][c.layCIndx[chunk]];
                if (c.frameLengthType[s] == 0) {
                    payload(-1);
                } else if (c.frameLengthType[s] == 1) {
                    fixed_payload(s);
                } else {
                    Push_Element_Named("not implemented");
                    Pop_Element();
                }
            }
        }
        Pop_Element();
    }
    if (c.otherDataLenBits != 0) Skip_Bits(c.otherDataLenBits, "otherData");
    if (Bits_Left() % 8 != 0) Skip_Bits(Bits_Left() % 8, "byte_alignment");
    Pop_Element();
}

} // namespace orbicle
