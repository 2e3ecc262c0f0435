// File_Aac: MPEG-2 and MPEG-4 AAC audio in every transport form: ADTS and ADIF files and streams, LOAS
// AudioSyncStreams carrying LATM AudioMuxElements, an AudioSpecificConfig followed by raw access units (MP4,
// Matroska, FLV ...), and the HE-AAC wave format extension of RIFF and ASF. The containers set Mode (and a few
// other members) before the first buffer; the registry leaves Mode_Unknown, and the parser then finds ADTS, LOAS
// or an ADIF header on its own. ID3, APE and Lyrics tags around ADTS and ADIF files are read by the tags part.
#pragma once

#include "framework/File__Tags_Helper.h"
#include "parsers/audio/aac/File_Usac.h"
#include "parsers/audio/aac/Sbr_Header.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

class File_Aac : public File_Usac, public File__Tags_Helper {
public:
    enum Aac_Mode : std::uint8_t {
        Mode_Unknown = 0,
        Mode_AudioSpecificConfig = 1, // the first buffer is an AudioSpecificConfig, the next ones access units
        Mode_Payload = 2,             // each buffer is one raw access unit
        Mode_ADIF = 3,
        Mode_ADTS = 4,
        Mode_LATM = 5,
        Mode_HEAACWAVEINFO = 6, // the first buffer starts with the HE-AAC wave format extension
    };

    // A top-level parser that has not synchronised within this many bytes is not AAC.
    static constexpr std::uint64_t Sync_Search_Bytes = 0x10000;

    File_Aac();
    ~File_Aac() override;

    // ---- Set by the creator before the first buffer ----
    Aac_Mode Mode = Mode_Unknown;
    std::uint64_t Frames_To_Fill = 0;         // frames parsed before the fill; 0: chosen from the parse speed
    std::uint16_t Container_SamplingRate = 0; // MP4 AudioSampleEntry samplerate, for the cross-check
    bool No_Channel_Fields = false;           // the channel fields do not come from channelConfiguration
    bool Mux_Config_Present = true;           // LATM: each AudioMuxElement carries useSameStreamMux

    // The Audio description of a known configuration (sampling_frequency 0: unknown; object_type 255: keep the
    // current one and take the SBR and PS signalling from the description).
    void Fill_Audio_Config(std::int64_t sampling_frequency, std::uint8_t object_type, bool explicit_sbr,
                           bool explicit_ps, bool sbr_present, bool ps_present);
    // The HE-AACv2 description; word: how parametric stereo was signalled ("Explicit", "NBC", "Implicit").
    void Fill_PS(const char* word);
    // The output rate of SBR: the extension rate of the configuration, else twice the core rate.
    std::uint64_t Sbr_Output_Rate() const;

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    void Refresh_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

    // ---- Syntax ----
    // end_bits: the bits that remain in the reader where the configuration ends; -1 when unknown.
    void Parse_AudioSpecificConfig(std::int64_t end_bits);
    void Parse_GetAudioObjectType(std::uint8_t& type, const char* name);
    void Parse_ErrorProtectionSpecificConfig();
    // The configuration of the object type (AudioObjectType) that follows the channel configuration.
    void Parse_Specific_Config(std::int64_t end_bits);
    void GASpecificConfig();
    void ELDSpecificConfig();
    void ALSSpecificConfig();
    void CelpSpecificConfig();
    void ErrorResilientCelpSpecificConfig();
    void HvxcSpecificConfig();
    void ErrorResilientHvxcSpecificConfig();
    void ErHVXCconfig();
    void ParametricSpecificConfig();
    void SSCSpecificConfig();
    void MPEG_1_2_SpecificConfig();
    void DSTSpecificConfig();
    void SLSSpecificConfig();
    void TTSSpecificConfig();
    // An SBR header, read into Current_Sbr_Header (into a scratch record when there is none).
    void sbr_header();
    // A program configuration: the channel elements, their positions and the comment (ADIF header,
    // GASpecificConfig with channelConfiguration 0, or an element of a raw data block).
    void program_config_element();
    // One access unit; end_bits as above, -1 for the end of the element.
    void payload(std::int64_t end_bits);
    // One raw data block of general audio, walked to its last codeword.
    void raw_data_block();
    void ics_info();
    void individual_channel_stream(bool common_window_flag, bool scale_flag);
    void section_data();
    void scale_factor_data();
    void spectral_data();
    void coupling_channel_element();
    void ltp_data();
    // One spectral codeword of the codebook with its sign bits and escapes.
    void hcod(std::uint8_t codebook, const char* name);
    // The two decoding forms of the spectral codebooks: count (4 or 2) values into values.
    void hcod_2step(std::uint8_t codebook, std::int8_t values[4], std::uint8_t count);
    void hcod_tree(std::uint8_t codebook, std::int8_t values[4], std::uint8_t count);
    // One scale-factor codeword.
    void hcod_sf(const char* name);
    // The payload of a fill element; end_bits: the bits that remain behind it; previous_id: the element before.
    void extension_payload(std::uint64_t end_bits, std::uint8_t previous_id);
    void dynamic_range_info(std::uint64_t end_bits);
    void sbr_extension_data(std::uint64_t end_bits, std::uint8_t previous_id, bool crc_flag);
    void sbr_single_channel_element(std::uint64_t end_bits);
    void sbr_channel_pair_element(std::uint64_t end_bits);
    void sbr_grid(std::uint8_t ch);
    void sbr_dtdf(std::uint8_t ch);
    void sbr_invf(std::uint8_t ch);
    void sbr_envelope(std::uint8_t ch, bool coupling);
    void sbr_noise(std::uint8_t ch, bool coupling);
    void sbr_sinusoidal_coding(std::uint8_t ch);
    void sbr_extended_data(std::uint64_t end_bits);
    void esbr_data(std::uint64_t end_bits);
    void ps_data(std::uint64_t end_bits);
    // HE-AAC signalled by the first SBR payload of a stream.
    void Fill_SBR_Implicit();
    void Parse_adts_frame();
    void Parse_adts_fixed_header();
    void Parse_adif_header();
    void Parse_AudioMuxElement();
    void Parse_StreamMuxConfig();
    bool Parse_PayloadLengthInfo();
    std::uint32_t Parse_LatmGetValue();

    // ---- State ----
    std::uint8_t AudioObjectType = 255;
    std::uint8_t ExtensionAudioObjectType = 255;
    std::uint32_t ExtensionSamplingFrequency = 0xFFFFFFFF;
    std::uint16_t Frame_Length = 1024; // samples per frame
    std::uint64_t Frame_Size_Min = No_Value;
    std::uint64_t Frame_Size_Max = 0;
    std::uint64_t Access_Unit_Size_Min = No_Value; // raw access units, one a buffer
    std::uint64_t Access_Unit_Size_Max = 0;
    bool Adts_Vbr = false;
    std::uint64_t Frame_Bytes_Total = 0;
    // A frame read ended at the end of the file: every frame of a top-level stream was counted.
    bool Read_To_End = false;
    std::int32_t Macroblocks_Parse = 0;
    std::uint64_t Adts_Channel_Count = 0;
    // Channel streams completed in the raw data block being read (the last one, once parsing ended).
    std::uint64_t Decoded_Channel_Count = 0;
    // A usable block carried gain control data.
    bool Gain_Control_Present = false;

    // ---- Raw data block state ----
    std::uint8_t common_window = 0;
    std::uint8_t window_sequence = 0;
    std::uint8_t scale_factor_grouping = 0;
    std::uint8_t window_group_length[8] = {};
    std::uint8_t num_swb = 0;
    std::uint16_t sect_sfb_offset[8][64] = {};
    std::uint8_t sfb_cb[8][64] = {};
    std::uint8_t num_sec[8] = {};
    std::uint8_t sect_cb[8][64] = {};
    std::uint8_t sect_start[8][64] = {};
    std::uint8_t sect_end[8][64] = {};
    // Audio elements (SCE, CPE, CCE, LFE) finished in the current block: the slot of the SBR and PS headers.
    std::uint64_t Block_Element_Index = 0;
    bool Gain_Control_In_Block = false;
    // What the section data of the current block held: whether a channel stream of it has a noise section.
    struct {
        std::uint64_t Channel_Streams = 0;
        std::uint64_t Noise_Streams = 0;
    } Section_Codebook_Record;
    // The configuration names an object type this parser cannot read: frames are still counted, the payloads
    // skipped, and no field is derived from the frame count.
    bool Not_Parseable = false;
    bool Adif_Blocks = false; // the raw data blocks after an ADIF header: no block has a length, none is a frame

    // The LATM stream configuration, kept from one StreamMuxConfig to the next.
    struct Latm_Stream_Config {
        bool audioMuxVersion = false;
        bool audioMuxVersionA = false;
        bool allStreamsSameTimeFraming = false;
        std::uint8_t numSubFrames = 0;
        std::uint8_t numProgram = 0;
        std::uint8_t numLayer[16] = {};
        std::uint8_t streamCnt = 0;
        std::uint8_t streamID[16][8] = {};
        std::uint8_t progSIndx[128] = {};
        std::uint8_t laySIndx[128] = {};
        std::uint8_t frameLengthType[128] = {};
        std::uint16_t frameLength[128] = {};
        std::uint32_t MuxSlotLengthBytes[128] = {};
        std::uint8_t numChunk = 0;
        std::uint8_t progCIndx[16] = {};
        std::uint8_t layCIndx[16] = {};
        std::uint32_t otherDataLenBits = 0;
    } Latm;

    // SBR header records: one per audio element slot of a block; the one the current element uses.
    std::vector<std::unique_ptr<Sbr_Header>> Sbr_Headers;
    Sbr_Header* Current_Sbr_Header = nullptr;
    // Parametric stereo header records, kept as the SBR ones.
    std::vector<std::unique_ptr<Ps_Header>> Ps_Headers;
    Ps_Header* Current_Ps_Header = nullptr;

    // Fields kept until the fill: General, Audio, and the Audio fields an AudioSpecificConfig gave.
    std::map<std::string, vosk::WideString> Infos_General;
    std::map<std::string, vosk::WideString> Infos;
    std::map<std::string, vosk::WideString> Infos_AudioSpecificConfig;

private:
    bool Find_Sync_Adts();
    bool Find_Sync_Latm();
    std::uint64_t Search_End() const;
    void Parse_Payload_Buffer();
    void Parse_HeAacWaveInfo();
    void Parse_Config_Buffer();
    void Consume_Whole_Buffer();
    void Pop_Buffer_Element();
    void Skip_Not_Implemented(std::int64_t end_bits);
    void Celp_Config(const char* name, const char* header_name, bool error_resilient);
    void Count_Frame(std::uint64_t samples);
    void Finish_Frames();
    float Aac_Parse_Speed() const;
    bool Ends_At_File_End(std::uint64_t buffer_position) const;
    std::uint64_t Bits_Left() const { return Bit_Reader.Bits_Remaining; }
    void Set_Info(const char* name, const std::string& value);
    void Set_Info_General(const char* name, const std::string& value);
    bool Audio_Errors_Empty();
    bool Blocks_Walked() const;
    bool Hcod_From_Window(std::uint8_t codebook);
    void Skip_Rest(const char* name);
    std::uint64_t Sbr_Envelope_Codeword(std::uint8_t table, const char* name);

    bool Adts_Protection_Absent = true;
    std::uint8_t Adts_Num_Raw_Data_Blocks = 0;
    std::uint64_t Latm_Element_Size = 0;
};

} // namespace orbicle
