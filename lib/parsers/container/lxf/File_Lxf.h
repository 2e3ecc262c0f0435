// File_Lxf: LXF files, a run of packets that each open with the signature "LEITCH" 00 00 and a little-endian
// header: a header packet describes the clip, video packets carry one picture (a metadata block, a block of
// vertical-blanking lines and the coded picture), audio packets the samples of every track for the same period.
// Each picture block goes to its candidate parsers (File_DvDif first) until one accepts the stream; a time seek
// uses an index of packet offsets that a second analysis of the same file builds.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace orbicle {

// One stream position: the candidate parsers of a video block kind or of an audio track.
struct Lxf_Stream_Slot {
    Lxf_Stream_Slot() = default;
    Lxf_Stream_Slot(Lxf_Stream_Slot&&) = default;
    Lxf_Stream_Slot& operator=(Lxf_Stream_Slot&&) = default;
    Lxf_Stream_Slot(const Lxf_Stream_Slot&) = delete;
    Lxf_Stream_Slot& operator=(const Lxf_Stream_Slot&) = delete;

    std::vector<std::unique_ptr<File__Analyze>> Parsers;
    std::uint64_t Overhead_Per_Frame = No_Value;
    std::uint8_t Format_Code = 255;
    bool Settled = false; // the only remaining parser has filled its streams
};

struct Lxf_Index_Entry {
    std::uint64_t TimeStamp = No_Value;
    std::uint64_t End = No_Value; // TimeStamp + Duration
    std::uint64_t Duration = No_Value;
    std::uint64_t Reserved = No_Value;
    std::uint8_t Picture_Type = 255; // 255: audio packet or the end of the file
};

class File_Lxf : public File__Analyze {
public:
    File_Lxf();
    ~File_Lxf() override;

    // ---- Framework operations ----
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    static constexpr std::uint64_t Maximum_Header_Size = 0x10000; // 64 KiB
    // The element code of a header of an unknown version (codes 0 to 2 are the packet types).
    static constexpr std::uint64_t Code_Unknown_Header = 0xFFFFFFFF;

    // ---- State ----
    std::vector<Lxf_Stream_Slot> Video_Slots; // 0 metadata, 1 vertical blanking, 2 picture
    std::vector<Lxf_Stream_Slot> Audio_Slots;
    std::uint64_t First_Video_TimeStamp = No_Value;
    std::uint64_t Last_Video_End = No_Value;
    std::uint64_t Video_Duration = No_Value;
    std::uint64_t First_Audio_TimeStamp = No_Value;
    std::uint64_t Last_Audio_End = No_Value;
    std::uint64_t Audio_Duration = No_Value;
    std::uint64_t First_Audio_Duration = No_Value;
    std::unique_ptr<File__Analyze> Ancillary_Parser; // held in slot 1; this is the MPEG video candidates' view
    bool Skip_Payloads = false;
    std::int64_t Unsettled_Streams = 0;
    std::uint64_t Overhead_Bytes = 0;
    std::vector<std::uint64_t> Header_Block_Sizes;
    std::vector<std::uint64_t> Audio_Track_Sizes;
    std::uint64_t Audio_Track_Pos = No_Value;
    std::vector<std::uint64_t> Video_Block_Sizes;
    std::uint64_t Video_Block_Pos = No_Value;
    std::uint8_t Sample_Size = 0;
    std::uint32_t Version = 0;
    std::uint64_t* Buffer_Size_Hint = nullptr;
    File__Analyze* Resume_Parser = nullptr;
    std::map<std::uint64_t, Lxf_Index_Entry> Seek_Index; // by file offset of a packet
    std::uint64_t Bisection_Divisor = 0;
    std::uint64_t Seek_Target = No_Value;
    double Frame_Rate = 0;
    double Time_Base = 720000.0;
    bool Seek_Index_Built = false;
    std::uint64_t Last_Audio_Offset = No_Value;
    Lxf_Index_Entry Last_Audio_Entry;
    std::uint64_t Picture_Count = 0;

private:
    void Parse_Disk_Segment(std::uint64_t size);
    void Parse_Extended_Fields(std::uint64_t size);
    void Parse_Vbi_Block();
    void Parse_Video_Block();
    void Parse_Audio_Track(std::uint64_t track);
    void Merge_Sub_Parser_Streams(File__Analyze& parser, StreamKind kind, std::uint64_t position,
                                  std::uint8_t format_code);
    // Keeps one parser once a candidate accepted; drops candidates that finished without accepting.
    static void Prune_Candidates(Lxf_Stream_Slot& slot, std::size_t& index);
    void Settle(Lxf_Stream_Slot& slot);
    void After_Picture();
    bool Build_Seek_Index();
    std::int64_t Seek_Time(std::uint64_t value);
    float Current_Parse_Speed() const;
    // True when the packet's blocks still to read are not all of size 0.
    bool Blocks_Pending() const;
};

} // namespace orbicle
