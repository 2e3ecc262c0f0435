// File_DtsUhd: DTS-UHD elementary streams (ETSI TS 103 491). A frame begins with a sync word and a frame table of
// contents (FTOC) that carries the stream parameters, the audio presentations and the sizes of the metadata and
// audio chunks that follow it. The parser finds frames by their sync words and the CRC of their FTOC, reads the
// object metadata chunk to learn the channel layout of the first selectable presentation, its loudness and the
// IMAX Enhanced layouts, and describes one Audio stream.
#pragma once

#include "parsers/audio/dts/File_Dts_Common.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orbicle {

struct DtsUhd_Presentation {
    bool Selectable = false;
    std::uint64_t Explicit_Object_Mask = 0; // bit n: presentation n
};

struct DtsUhd_Audio_Chunk {
    bool Active = false;
    std::uint32_t Size = 0;
    std::uint32_t Id = 256; // 256: none
    std::uint32_t Index = 0;
};

struct DtsUhd_Md_Chunk {
    bool Crc_Flag = false;
    std::uint32_t Size = 0;
};

struct DtsUhd_Object {
    bool Seen = false;
    std::uint32_t Presentation_Index = 0;
    std::uint8_t Representation_Type = 0; // ObjRepresTypeIndex
    std::uint32_t Channel_Activity_Mask = 0;
};

struct DtsUhd_Object_Chunk {
    std::array<DtsUhd_Object, 257> Objects{}; // by object ID; 256 is the object of a full-channel-mix stream
    bool Loudness_Seen = false;
    bool Static_Metadata_Update = false;
    std::uint32_t Chunk_Id = 0;
    std::array<std::uint16_t, 256> Object_Ids{};
    std::uint32_t Num_Objects = 0;
    std::uint32_t Num_Static_Packets = 0; // NumStaticMDPackets + 1
    std::uint32_t Packets_Received = 0;
    std::uint32_t Packet_Size = 0; // StaticMDPacketByteSize + 3
    std::vector<std::uint8_t> Static_Metadata;
};

class File_DtsUhd : public File_Dts_Common {
public:
    // Static metadata of one chunk is held up to this size; more is refused.
    static constexpr std::uint32_t Static_Metadata_Limit = 65536;

    File_DtsUhd();
    ~File_DtsUhd() override;

    void Populate_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // ---- Stream state ----
    std::array<DtsUhd_Presentation, 256> Presentations{};
    std::uint32_t Speaker_Mask = 0;
    std::int32_t Stream_Major_Version = 0;
    std::uint32_t Large_Frame = 0;
    std::int32_t Samples_Per_Frame = 0;
    std::uint32_t Representation_Type = 0;
    bool Full_Channel_Mix = false;
    bool Interactive_Limits = false;
    bool Imax = false;
    bool Sync_Frame = false;
    std::uint32_t Chunk_Bytes = 0;
    std::uint32_t Clock_Rate = 0;
    std::uint32_t Ftoc_Size = 0;
    std::uint32_t Frame_Duration = 0;
    std::uint8_t Loudness_Index = 255;
    std::uint8_t Version_Byte = 0;
    std::uint32_t Presentation_Count = 0;
    std::uint32_t Sample_Rate = 0;
    std::uint32_t Frame_Size = 0;
    std::vector<DtsUhd_Object_Chunk> Object_Chunks;
    std::vector<DtsUhd_Audio_Chunk> Audio_Chunks;
    std::vector<DtsUhd_Md_Chunk> Md_Chunks;

private:
    enum class Check_Result { Pass, Fail, More_Data };
    Check_Result Check_Frame_Header(std::uint64_t offset);
    // false: more data is needed; true: the test was made, In_Sync holds the verdict (Header_Failed: a sync word
    // whose header does not check).
    bool Check_Frame_And_Measure(bool admit_non_sync);
    bool Header_Failed = false;

    void Read_Variable_Bits(const std::uint8_t (&widths)[4], std::uint32_t& value, const char* name);
    int Parse_Frame();
    int ExtractStreamParams();
    int ResolveAudPresParams();
    int ExtractChunkNaviData();
    void Update_Frame_Summary();

    void Parse_Object_Metadata_Chunk(std::uint32_t chunk_id);
    int ExtractObjectMetadata(DtsUhd_Object& object, bool first, std::uint32_t object_id);
    int ExtractMultiFrameDistribStaticMD(DtsUhd_Object_Chunk& chunk);
    int Parse_Loudness_Drc_Params(DtsUhd_Object_Chunk& chunk, bool partial);
    void ExtractLTLMParamSet(bool nominal);
};

// Loudness in LKFS of a LongTermLoudnessMeasureIndex (0 to 63).
double Get_DtsUhd_Loudness(std::uint8_t index);

} // namespace orbicle
