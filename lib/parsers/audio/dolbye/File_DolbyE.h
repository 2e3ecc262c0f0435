// File_DolbyE: Dolby E, the coded multichannel audio that travels as data in the sample words of an AES3 pair at
// 48 kHz (words of 16, 20 or 24 bits, one frame per video frame period; SMPTE RDD 32): synchronisation, the
// de-keying of keyed segments, the segments of each frame, the guard bands around a frame within its period, and
// one Audio stream per program.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/audio/dolbye/DolbyE_Programs.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orbicle {

// Restores the escaped values of a Dolby ED2 guard band: every occurrence of the 12-bit escape code, at a byte or a
// nibble boundary of bytes, stands for the 12-bit value 0x078 (which would look like the start of a sync word).
// Tests the bytes as given and writes the restored ones into restored; false, restored empty, when none occurs.
bool Restore_Ed2_Escape_Codes(const std::uint8_t* bytes, std::size_t size, std::uint16_t escape_code,
                              std::vector<std::uint8_t>& restored);

class File_DolbyE : public File__Analyze {
public:
    // Bytes searched for the first sync word, and for the next one that ends a raw frame.
    static constexpr std::uint64_t Sync_Search_Bytes = 0x10000;
    // Characters held of a program description that has not ended yet.
    static constexpr std::size_t Description_Max = 255;
    // Frames read before the fill when program descriptions are being sent (one character a frame).
    static constexpr std::uint64_t Description_Frames = 67;

    File_DolbyE();
    ~File_DolbyE() override;

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // ---- Set and read by the SMPTE ST 337 creator ----
    // Bytes of the packed word stream between the start of the video frame period and this frame's burst preamble.
    std::uint64_t GuardBand_Before = 0;
    // Bytes from the end of this frame to the start of the next period, in whole word pairs.
    std::uint64_t GuardBand_After = 0;

    // ---- Stream state ----
    struct Program_Description {
        std::string Title;
        std::string Pending_Text;
    };
    std::uint64_t Time_Code_Delay = No_Value; // milliseconds of the first valid time code
    std::uint16_t channel_subsegment_size[8] = {};
    std::uint8_t program_config = 0;
    std::uint8_t metadata_extension_segment_size = 0;
    std::uint8_t meter_segment_size = 0;
    std::uint8_t frame_rate_code = 0;
    std::uint8_t Bit_Depth = 0;
    bool Key_Present = false;
    std::map<std::uint64_t, std::uint64_t> Frame_Size_Counts;
    std::map<std::uint16_t, std::uint64_t> Channel_Subsegment_Size_Counts[8];
    std::uint64_t GuardBand_Before_First = 0;
    std::uint64_t GuardBand_After_First = 0;
    std::vector<Program_Description> Program_Descriptions;
    // ---- Dolby ED2 state, as the last payloads left it ----
    // Bytes of description packets collected at most (a longer collection starts again).
    static constexpr std::size_t Mgi_Desc_Packet_Max = 65536;
    struct Ed2_Position_Block {
        std::uint8_t X = 0, Y = 0, Z_Sign = 0, Z = 0; // X 255: no position
        std::uint8_t Gain = 0;                        // 127 none, 128 minus infinity, else signed dB
        std::uint8_t Render_Mode = 0;                 // 255 none
    };
    struct Ed2_Target {
        std::uint32_t target_devices_mask = 0;
        std::vector<std::int32_t> Md_Indexes; // per dynamic object, then per bed instance; -1 not active
    };
    struct Mgi_Preset {
        std::uint32_t default_target_device_config = 0;
        std::vector<Ed2_Target> Targets;
    };
    struct Mgi_Object {
        std::uint8_t sound_category = 0;
        std::vector<Ed2_Position_Block> Alternatives;
    };
    struct Substream_Entry {
        std::uint8_t substream_id = 0;
        std::uint32_t channel_index = 0;
    };
    std::uint32_t Ed2_Evo_Frame_Size = 0; // the size of the element that held the first evolution frame
    std::uint8_t Oamd_Object_Count = 0;
    std::vector<bool> Oamd_Bed_Object_Flags; // per object position: a bed or spatial-format channel
    std::vector<std::uint32_t> Oamd_Beds;    // bed channel masks
    std::int32_t Mgi_Desc_Packet_Last = -1;
    std::vector<std::uint8_t> Mgi_Desc_Packet_Bytes;
    std::vector<std::vector<Ed2_Position_Block>> Oamd_Objects; // per object, one block per info block
    std::vector<Mgi_Object> Mgi_Objects;
    std::vector<std::vector<std::uint8_t>> Mgi_Beds; // per bed instance, a gain code per alternative
    std::vector<Mgi_Preset> Mgi_Presets;
    std::vector<std::string> Mgi_Preset_Descriptions;
    std::vector<Substream_Entry> Mgi_Substream_Mapping;

    // Frame rate of frame_rate_code (0: unknown), and whether it is 50 fps or above.
    double Frame_Rate() const;
    static double Frame_Rate_Of(std::uint8_t code);
    bool Is_High_Rate() const;

private:
    // Sync word test at p (3 bytes readable) for the given word width; sets the key bit when it holds.
    static bool Test_Sync(const std::uint8_t* p, std::uint8_t bit_depth, bool& key);
    // XORs count + 1 words of the keyed copy from the bit reader's position with the key.
    void Apply_Key(std::uint32_t key, std::uint64_t count);
    // Reads a segment key when keyed; false when the segment's words do not all fit in the frame.
    bool Read_Key(const char* name, std::uint64_t words, bool check_first);
    bool Words_Fit(std::uint64_t words) const;
    void Add_Description_Character(std::size_t program, std::uint8_t value);
    void Guard_Band_Step();
    void Fill_Program_Common(std::uint64_t position);

    // Dolby ED2: the guard band with data after the segments, its evolution frame and payload layer.
    void guard_band_with_data();
    void evo_frame();
    void payload_config();
    void object_audio_metadata_payload();
    void program_assignment();
    void object_element();
    void object_info_block(std::size_t object, std::size_t block);
    void object_basic_info(std::uint8_t mode, std::size_t block);
    void object_render_info(std::uint8_t mode, std::size_t block);
    void mgi_payload();
    void Parse_Preset_Descriptions(std::size_t presets);
    void Fill_Ed2();
    void Read_Variable_Bits(std::uint8_t n, std::uint32_t& out, const char* name);
    void Read_Variable_Bits_Max(std::uint8_t n, std::uint8_t max_groups, std::uint32_t& out, const char* name);
    void Skip_Variable_Bits(std::uint8_t n, const char* name);

    // Segments.
    void metadata_segment();
    void audio_segment(bool extension);
    void metadata_extension_segment();
    void meter_segment();
    void ac3_metadata_subsegment(bool extended);

    std::vector<std::uint8_t> Keyed_Frame_Copy;
    std::uint64_t Start_PTS = No_Value;
};

} // namespace orbicle
