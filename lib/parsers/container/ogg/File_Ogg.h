// File_Ogg: Ogg pages (and two packet framings of other containers) cut into the packets of their logical
// streams; File_Ogg_SubElement: the packets of one logical stream, whose first packet names the codec. File_Ogg.cpp
// reads the pages and decides how much of the file to read; File_Ogg_SubElement.cpp identifies the codecs, reads
// the OGM headers and the comments, and runs the codec parsers.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace orbicle {

class File_Ogg_SubElement : public File__Analyze {
public:
    File_Ogg_SubElement();
    ~File_Ogg_SubElement() override;

    void Populate_Streams() override;
    void Conclude_Streams() override;
    void Read_File_Header() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    StreamKind Stream_Kind = StreamKind::None;
    bool Is_Multiple_Streams = false; // set by the creator
    bool Parent_Is_Sub = false;       // set by the creator
    std::uint64_t Granule_Rate = 0;
    std::unique_ptr<File__Analyze> Codec_Parser;
    std::uint64_t Last_Buffer_Size = 0;
    bool Is_Identified = false;
    bool Has_Packet_Type_Byte = true;
    // The packet being gathered outgrew the largest element: its bytes are dropped up to its end.
    bool Dropping_Packet = false;

private:
    void Identify();
    void Read_Ogm_Video();
    void Read_Ogm_Audio();
    void Read_Ogm_Text();
    void Read_Skeleton_Head();
    void Read_Skeleton_Bone();
    void Frame_Step();
    void Comment_Step();
    void Merge_Codec_Streams();
    void Own_Stream(StreamKind kind, const char16_t* format);
};

struct Ogg_Logical_Stream {
    std::unique_ptr<File_Ogg_SubElement> Parser;
    StreamKind Stream_Kind = StreamKind::None;
    std::uint64_t Stream_Pos = No_Value;
    bool Is_Parsing = true;
    std::uint64_t Last_Granule_Position = 0;
    std::uint64_t Granule_Rate = 0;
    bool Ended = false; // its last page was read: its last granule position is its end
    // The packets that end on the pages read and their bytes, the first two apart (an Opus stream's headers), and
    // the bytes of the packet that goes on to the next page.
    std::uint64_t Packets = 0;
    std::uint64_t Packet_Bytes = 0;
    std::uint64_t Header_Bytes = 0;
    std::uint64_t Pending_Bytes = 0;
};

class File_Ogg : public File__Analyze {
public:
    File_Ogg();
    ~File_Ogg() override;

    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // Reading is cut short after this many bytes, then only the tail of the file is read.
    static constexpr std::uint64_t Head_Limit = 0x1000000; // 16 MiB
    static constexpr std::uint64_t Tail_Size = 0x40000;    // 256 KiB

    bool Length_Prefixed_Mode = false;
    bool Laced_Block_Mode = false;
    std::int32_t Streams_Left = 0;
    bool Stop_Decided = false;
    std::uint8_t First_Packet_Byte = 0;
    bool Continued_Packet = false;
    bool End_Of_Stream_Page = false;
    std::map<std::uint64_t, Ogg_Logical_Stream> Logical_Streams;
    // The serial numbers in the order of their first pages: the order of the streams in the file, which the
    // streams are listed in.
    std::vector<std::uint64_t> Page_Order;
    std::vector<std::uint64_t> Packet_Sizes;
    bool Last_Packet_Complete = true;
    // Laced-block mode: the first block (the codec headers) was cut; every later block is one packet.
    bool First_Block_Done = false;
    // The reading went on at the tail: the packets counted are not all the streams'.
    bool Tail_Jumped = false;

private:
    Ogg_Logical_Stream& Logical_Stream(std::uint64_t serial);
    void Read_Page_Header();
    void Read_Laced_Block_Header();
    void Decide_Stop();
    // An Opus stream of a file of sound alone of at most Head_Limit, not yet at its last page: its packets are
    // counted to its end (its header gives neither a rate nor a count).
    bool Counting_Opus_Packets() const;
    void Fill_Opus_Counts(const File_Ogg_SubElement& sub, const Ogg_Logical_Stream& stream);
    void Fill_Video_From_Granule(const File_Ogg_SubElement& sub, const Ogg_Logical_Stream& stream);
};

} // namespace orbicle
