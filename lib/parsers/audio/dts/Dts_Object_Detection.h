// Detectors of object-based DTS audio metadata (DTS:X, IMAX Enhanced) over the bytes of a frame. They only look:
// nothing is consumed or traced. All bit reading is most significant bit first.
#pragma once

#include <cstdint>
#include <vector>

namespace orbicle {

// A reader of n bits (n at most 32) from a byte range; reading past the end clears Ok and gives 0.
struct Dts_Bit_Reader {
    const std::uint8_t* Data = nullptr;
    std::uint64_t Length_Bits = 0;
    std::uint64_t Position = 0;
    bool Ok = true;
    std::uint32_t Read_Bits(unsigned n);
    void Skip_Bits(std::uint64_t n);
    std::uint64_t Remaining() const { return Position <= Length_Bits ? Length_Bits - Position : 0; }
};

struct Dts_Substream_Layout {
    bool Static_Fields = false;
    unsigned Asset_Size_Bits = 16;
    std::uint32_t Header_Size = 0;
    std::uint32_t Frame_Size = 0;
    std::uint32_t Frame_Duration = 0;
    unsigned Asset_Count = 1;
    bool Mix_Metadata = false;
    unsigned Mix_Out_Configs = 0;
    unsigned Mix_Out_Channels[4] = {};
    std::uint32_t Asset_Sizes[8] = {};
    std::uint64_t Descriptor_Positions[8] = {}; // bit positions in the frame
};

struct Dts_Asset_Layout {
    std::uint32_t Descriptor_Size = 0;
    unsigned Total_Channels = 0;
    bool One_To_One = false, Embedded_Stereo = false, Embedded_Six = false, Speaker_Mask_Enabled = false;
    std::uint32_t Speaker_Mask = 0;
    unsigned Coding_Mode = 0;
    std::uint32_t Core_Extension_Mask = 0;
    std::uint32_t Component_Sizes[5] = {}; // components 0x010, 0x020, 0x040, 0x080, 0x100
    std::uint32_t Component_Offsets[5] = {};
    std::uint32_t Lossless_Size = 0;
    std::uint32_t Lossless_Offset = 0;
    bool Extra_A = false, Extra_B = false;
    std::uint32_t Extra_Offset = 0;
    std::vector<std::uint8_t> Chunk_Sizes_A;
    std::vector<std::uint8_t> Chunk_Types_B;
    std::vector<std::uint16_t> Chunk_Sizes_B;
};

// The one block from start that ends, before the bytes 03 34 38 8C 4F 00, with its own valid CRC-16.
bool Find_Crc_Closed_Block(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t start,
                           std::uint64_t& block_length);
bool Read_Object_Count(const std::uint8_t* bytes, std::uint64_t length, unsigned layout_type, unsigned& count);
// 4 when the marker at position opens metadata of four extra height channels, else 0.
unsigned Check_Object_Marker(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t position,
                             std::uint32_t marker);
bool Test_Frame_Code_At(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t bit_position);
bool Read_Bits_At(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t bit_position, unsigned count,
                  std::uint32_t& value);
bool Check_Metadata_Packet(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t position);
unsigned Scan_Substream_Objects(const std::uint8_t* frame, std::uint64_t size, unsigned& extra_channels);
bool Parse_Substream_Layout(const std::uint8_t* frame, std::uint64_t size, Dts_Substream_Layout& layout);
bool Parse_Asset_Layout(const std::uint8_t* frame, std::uint64_t size, const Dts_Substream_Layout& layout,
                        unsigned asset, Dts_Asset_Layout& out);
unsigned Count_Extra_Channels(const std::uint8_t* frame, std::uint64_t size, std::uint64_t position,
                              std::uint32_t speaker_mask);

} // namespace orbicle
