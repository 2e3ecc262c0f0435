// File_Dts: DTS audio (ETSI TS 102 114): core frames in 16-bit or 14-bit words of either byte order, DTS-HD
// extension substream frames, raw, in a DTS-HD file or handed over by a container. The frames are found and
// measured, converted to 16-bit big-endian form when needed, counted and timed; the core and substream headers
// are read, the extensions they carry (XCh, X96, XXCH, XBR, XLL, LBR) found, and object-based audio metadata is
// detected. The stream is described by one value per layer found.
#pragma once

#include "parsers/audio/dts/File_Dts_Common.h"

#include "WideStringList.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orbicle {

class File_Dts : public File_Dts_Common {
public:
    // Presence_Flags bits.
    static constexpr std::uint32_t Has_Core = 0x0001;
    static constexpr std::uint32_t Has_Core_Xxch = 0x0002;
    static constexpr std::uint32_t Has_Core_X96 = 0x0004;
    static constexpr std::uint32_t Has_Core_Xch = 0x0008;
    static constexpr std::uint32_t Has_Xbr = 0x0020;
    static constexpr std::uint32_t Has_Xxch = 0x0040;
    static constexpr std::uint32_t Has_X96 = 0x0080;
    static constexpr std::uint32_t Has_Lbr = 0x0100;
    static constexpr std::uint32_t Has_Xll = 0x0200;
    static constexpr std::uint32_t Has_Xch = 0x1000;
    static constexpr std::uint32_t Has_Objects = 0x2000;
    static constexpr std::uint32_t Has_Imax = 0x4000;

    File_Dts();
    ~File_Dts() override;

    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

    // CRC-16 of the n bytes at the element position, which end with their own CRC: 0 when valid, the remainder
    // otherwise, 1 when the bytes are not all in the element.
    std::uint16_t Check_Crc16(std::uint64_t n) const;
    // Bit rate of the core (and of the substream when with_substream), in bits per second; 0 when unknown.
    double Get_Bit_Rate(bool with_substream) const;

    // ---- Stream state ----
    std::vector<std::uint32_t> Asset_Sizes;
    std::uint32_t Measured_Frame_Size = 0;
    std::uint32_t ExtSS_Fsize = 0;
    std::uint16_t Core_Frame_Size = 0;
    std::uint16_t Core_Sample_Blocks = 0;
    std::uint16_t Speaker_Activity_Mask = 0xFFFF;
    std::uint8_t Core_Core_AMODE = 0xFF;
    std::uint8_t Core_Sampling_Frequency = 0xFF;
    std::uint8_t Core_Bit_Rate_Code = 0xFF;
    std::uint8_t Core_Core_LFF = 0xFF;
    std::uint8_t Core_Pcm_Resolution = 0xFF;
    std::uint8_t Core_Extension_Audio_Id = 0xFF;
    std::uint8_t Asset_Bit_Resolution = 0xFF;
    std::uint8_t Lossless_Bit_Resolution = 0xFF;
    std::uint8_t Asset_Max_Sample_Rate = 0xFF;
    std::uint8_t Lossless_Freq_Index = 0xFF;
    std::uint8_t Asset_Total_Channels = 0xFF;
    std::uint8_t ExtSS_Frame_Duration = 0xFF;
    std::uint8_t Dynamic_Object_Count = 0;
    std::uint8_t Object_Bed_Extra_Channels = 0;
    std::uint8_t Core_XCh_AMODE = 0;
    bool Object_Scan_Done = false;
    bool Core_Aux_Data = false;
    bool Core_Extended_Coding = false;
    bool Word_16_Bit = false;
    bool Big_Endian = false;
    bool Core_Es = false;
    bool Core_Seen = false;
    bool One_To_One_Map = false;
    std::uint32_t Presence_Flags = 0;
    std::array<vosk::WideStringList, 12> Layer_Values;

    // The frame of stream_size bytes at frame, in the stream's packing, converted into Swap_Buffer as 16-bit
    // big-endian words (for a 14-bit stream, the 14 * stream_size / 16 bytes of its payload). The block is kept
    // and reused for every frame.
    void Convert_Frame(const std::uint8_t* frame, std::uint64_t stream_size);
    std::vector<std::uint8_t> Swap_Buffer;

private:
    // Frame search and conversion (File_Dts.cpp).
    bool Test_Sync_At_Offset();
    void Count_Frame();
    void Accept_After_Core();
    void Accept_After_Extensions();

    // Frame headers (File_Dts_Headers.cpp).
    void Parse_Core_Header();
    bool Parse_Substream_Header();

    // Frame payload and extensions (File_Dts_Extensions.cpp).
    void Parse_Core_Payload();
    void Parse_Extensions();
    void Skip_To_Next_Sync(bool known_data);
    void Skip_Padding();
    void Parse_Unknown_Extension();
    void Parse_Xbr();
    void Parse_Xll();
    void Parse_Xxch();
    void Skip_Rest_Unknown();

    // Object-metadata detection (Dts_Object_Detection.cpp).
    void Scan_Object_Markers(const std::uint8_t* frame, std::uint64_t size);
    void Scan_Substream_For_Objects(const std::uint8_t* frame, std::uint64_t size);

    // Fill (File_Dts_Fill.cpp).
    void Fill_Core_Values(bool doubled_rate);
    void Fill_Es_Values();
    void Fill_Asset_Values();

    bool Substream_Frame = false; // the frame being parsed is an extension substream frame
    bool In_Substream_Asset = false;
    bool Frame_Handled = true; // false: the substream header failed, the frame is not counted
};

} // namespace orbicle
