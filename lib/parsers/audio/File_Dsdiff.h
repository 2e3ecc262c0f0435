// File_Dsdiff: DSDIFF files, DSD or DST-compressed audio in a tree of chunks with 64-bit sizes: the form "FRM8" of
// type "DSD " holding the format version, the properties (sampling rate, channels, compression, start time,
// loudspeaker configuration), the sound data, comments, the edited-master information and an ID3v2 tag.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_Dsdiff : public File__Analyze {
public:
    File_Dsdiff();

    bool Test_File_Header() override;
    void Declare_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Conclude_Streams() override;

    bool Chunk_Pad_Byte = false; // the chunk whose header was read last has an odd size: a pad byte follows it

private:
    void Dispatch_Chunk(std::uint64_t code, std::uint64_t parent);
    void Read_Format_Version();
    void Read_Comments();
    void Read_Id3v2();
    void Read_Channels();
    void Read_Compression_Type();
    void Read_Absolute_Start_Time();
    void Read_Loudspeaker_Configuration();
    void Read_Dst_Frame_Information();
    void Read_Edited_Master_Text(const char* name, const char* field);
    void Read_Marker();
    void Skip_Payload(const char* label, const char* name);
    void Jump_Past_Dst_Chunk();
    void Check_Exact_Size();

    bool Chunk_Is_Form = false; // the chunk whose header was read last is a form ("FRM8")
    bool Pad_Taken = false;     // the handler sees the payload of the current chunk without its pad byte
};

// The "ChannelLayout" item of a DSDIFF channel identifier ("SLFT" gives "L", "C   " gives "C" ...).
std::string Get_Dsdiff_ChannelId_Name(std::uint32_t id);
// The "ChannelPositions" text of a mask of the positions of the identifiers: bits 0 to 5 front left, front centre,
// front right, side left, side right, LFE ("Front: L C R, Side: L R, LFE").
std::string Build_Dsdiff_ChannelPositions_Text(std::uint8_t mask);
// The "ChannelPositions/String2" text of the front, side and LFE counts ("3/2.1", "2").
std::string Build_Dsdiff_ChannelCounts_Text(std::uint64_t front, std::uint64_t side, std::uint64_t lfe);

} // namespace orbicle
