// File_Wvpk: WavPack: the blocks of a WavPack file ("wvpk", version 4) and the frames of a Matroska WavPack track.
// From the first blocks it describes the Audio stream (version, bit depth, channels and their positions, rate,
// lossless or lossy, DSD, the encoder's settings, the MD5 of the raw audio); in a large file it then reads the
// last blocks only, for the duration, the stream size and the compression ratio. Tags around the blocks go to the
// tag mix-in.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_Wvpk : public File__Analyze, public File__Tags_Helper {
public:
    File_Wvpk();
    ~File_Wvpk() override;

    // Set by the creator before the first buffer: the first buffer is the track's codec private data (the
    // version), every later one a Matroska frame of one or more blocks without their block headers' first fields.
    bool From_Matroska = false;

    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    // One block of the element; false when the element is not usable any more.
    bool Read_Block(bool first_of_frame);
    void Read_Sub_Blocks(std::uint64_t end);
    void Read_Channel_Info(std::uint32_t size);
    void Read_Encoder_Info(std::uint32_t size);
    void Read_Md5();
    void Fill_Audio_Stream();
    // Whether the element ends the blocks: at the end of the file, or where a tag begins.
    bool Element_Ends_Blocks() const;
    std::uint32_t Table_Rate() const;

    bool Codec_Private_Parsed = false;
    std::uint64_t Fill_Threshold = 2;
    std::uint16_t Version = 0;
    std::uint64_t Total_Samples = 0xFFFFFFFF; // all ones: unknown
    std::uint64_t First_Block_Index = 0;
    std::uint64_t Last_Block_Index = 0;
    std::uint32_t Last_Block_Samples = 0;
    bool Resolution0 = false;
    bool Resolution1 = false;
    bool Mono = false;
    bool Hybrid = false;
    bool Joint_Stereo = false;
    bool Cross_Decorrelation = false;
    bool Dsd = false;
    bool Correction_Seen = false;
    std::uint8_t Rate_Index = 0xFF;
    std::uint8_t Dsd_Rate_Shift = 0;
    std::uint16_t Channel_Count = 0; // 0: not given
    std::uint32_t Explicit_Rate = 0; // 0: not given
    std::uint32_t Channel_Mask = 0;
    std::string Encoder_Settings;
};

} // namespace orbicle
