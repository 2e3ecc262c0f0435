// File_Iab: the Immersive Audio Bitstream (SMPTE ST 2098-2) as carried in MXF, one wrapped IA frame per essence
// element. The first frame's header (version, sampling rate, bit depth, frame rate) and its bed, bed remap, object
// and PCM elements are read; the beds (with their channel identifiers) and objects of the last completed frame are
// kept for an ADM-style summary that the container asks for at its finishing.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <vector>

namespace orbicle {

// The channel identifiers of one Bed Definition in bitstream order; an Object Definition has none.
struct Iab_Element_Record {
    std::vector<std::uint32_t> Channel_IDs;
};

// The speaker name of an IAB channel identifier; empty for an identifier outside the table.
const char* Get_Iab_Channel_Name(std::uint32_t id);
// The name of an MGA section identifier (0 to 3); null otherwise.
const char* Get_Mga_Section_Name(std::uint32_t identifier);

class File_Iab : public File__Analyze {
public:
    // One IA frame records at most this many Bed and Object Definitions, and as many channel identifiers in all;
    // further definitions are read and traced, not recorded.
    static constexpr std::size_t Maximum_Records = 4096;
    static constexpr std::size_t Maximum_Channel_IDs = 4096;

    File_Iab();

    // The last completed frame in the words of the audio definition model, into Audio stream 0.
    void Fill_Adm_Summary();

    std::uint64_t Frame_Count_Limit = 1;
    std::uint8_t Iab_Version = 0;
    std::uint8_t SampleRate_Code = 0xFF;
    std::uint8_t BitDepth_Code = 0xFF;
    std::uint8_t FrameRate_Code = 255;
    std::vector<Iab_Element_Record> Last_Frame_Elements;
    std::vector<Iab_Element_Record> Frame_Elements;

    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;

private:
    void Read_Frame_Header();
    void Read_Bed_Definition();
    void Read_Bed_Remap();
    void Read_Object_Definition();
    void Read_Plex8(std::uint64_t& value, const char* name);
    // The bit form: n bits, escaped to 2n while all ones, up to 32 bits.
    void Read_Plex(std::uint8_t bits, std::uint32_t& value, const char* name);
    void Read_Audio_Description();
    std::uint8_t Pan_SubBlock_Count() const;
    bool Add_Record();

    std::size_t Channel_IDs_Recorded = 0;
};

} // namespace orbicle
