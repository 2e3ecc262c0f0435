// File_Gxf: GXF files (SMPTE 360M), a flat run of packets of a 16-byte header and a payload. The map packet
// describes the material and its tracks and creates one parser per track from its media type (File_DvDif for
// DV, File_Gxf_TimeCode for time code ...); every media packet hands its payload to the parsers of its track with
// a decoding time computed from its field number; the field locator table and the UMF data (File_Umf) give the
// seek points. File_Gxf.cpp reads the packets, File_Gxf_Finish.cpp turns the tracks into streams at the end.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

class File_Umf;

// One track of the map, by track ID (low 6 bits).
struct Gxf_Track {
    Gxf_Track() = default;
    Gxf_Track(Gxf_Track&&) = default;
    Gxf_Track& operator=(Gxf_Track&&) = default;
    Gxf_Track(const Gxf_Track&) = delete;
    Gxf_Track& operator=(const Gxf_Track&) = delete;

    bool Feeding = false; // the track has parsers that must receive its media packets
    std::vector<std::unique_ptr<File__Analyze>> Parsers;
    std::int64_t Audio_First_Offset = 0; // ns added to the audio times after the first, partial, audio packet
    std::uint32_t Frame_Rate_Code = 0xFFFFFFFF;
    std::uint32_t Lines_Code = 0xFFFFFFFF;
    std::uint32_t Fields_Per_Frame = 0xFFFFFFFF;
    std::uint8_t Media_Type = 255; // low 7 bits of the map's media type; 255: none
    std::uint8_t Track_Id = 255;
    bool Is_Pair_Member = false; // an audio track with a channel-grouping parser
    bool Reports_Streams = true; // false for the first track of a channel pair
    vosk::WideString Media_File_Name;
    std::map<std::string, vosk::WideString> Infos; // fixed audio properties of the media type
    bool Demux_Pending = false;
};

struct Gxf_TimeCode_Start {
    std::int64_t Milliseconds = -1; // -1: unknown
    std::string Text;               // HH:MM:SS:FF from the map, empty when none
};

struct Gxf_Seek_Point {
    std::uint64_t Field_Number = 0;
    std::uint32_t Offset_KiB = 0;
};

// Names and stream kinds of the media types (low 7 bits) and names of the map tags; empty or None when unknown.
const char* Get_Gxf_Media_Type_Name(std::uint8_t type);
StreamKind Get_Gxf_Media_Type_Stream_Kind(std::uint8_t type);
const char* Get_Gxf_Tag_Name(std::uint8_t tag);

class File_Gxf : public File__Analyze {
public:
    File_Gxf();
    ~File_Gxf() override;

    // ---- Framework operations ----
    void Handle_Discontinuity() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    void Finish_Buffer() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Check_Quick_Parse_Progress() override;

    // ---- Packet types ----
    static constexpr std::uint8_t Packet_Map = 0xBC;
    static constexpr std::uint8_t Packet_Media = 0xBF;
    static constexpr std::uint8_t Packet_End_Of_Stream = 0xFB;
    static constexpr std::uint8_t Packet_Field_Locator_Table = 0xFC;
    static constexpr std::uint8_t Packet_Umf = 0xFD;
    static constexpr std::uint64_t Header_Size_Bytes = 16;
    static constexpr std::uint64_t Track_Count = 64;

    // ---- State ----
    std::vector<Gxf_Track> Tracks; // exactly 64 records once accepted
    std::map<std::uint8_t, Gxf_TimeCode_Start> TimeCode_Starts;
    std::vector<std::uint32_t> Flt_Offsets;
    std::vector<Gxf_Seek_Point> Seek_Points;
    std::unique_ptr<File_Umf> Umf_Parser;
    std::unique_ptr<File__Analyze> Ancillary_Parser; // shared by the ancillary-data track and the MPEG video parsers
    File__Analyze* Ancillary_Parser_View = nullptr;  // Ancillary_Parser.get(), for the RIFF parser's slot
    std::uint32_t First_Field = 0;
    std::uint32_t Last_Field = 0;
    std::uint32_t Estimated_Size_KiB = 0;
    std::uint32_t Fields_Per_Frame = 1; // of the material: 1 or 2
    bool First_Field_Known = false;
    bool Last_Field_Known = false;
    bool Estimated_Size_Known = false;
    std::uint8_t Fill_Countdown = 0;
    std::uint8_t Ancillary_Track_Id = 255;
    std::uint8_t Audio_Track_Count = 0;
    std::uint8_t Current_Track_Id = 0;
    bool Media_Pause_Done = false;
    std::uint32_t Fields_Per_Flt_Entry = 0xFFFFFFFF;
    bool Key_Point_Seen = false;
    std::uint64_t Quick_Jump_Threshold = 0x1000000;
    std::uint64_t Quick_End_Threshold = No_Value;

    // The DTS of the last media packet (ns, all ones: unknown); what its track's parsers received.
    std::uint64_t Media_Dts = No_Value;

    // ---- Finishing (File_Gxf_Finish.cpp) ----
    void Conclude_Track(std::uint64_t track_index, Gxf_Track& track);
    // The start of one time-code track: its parser's first time code, else the map's (from_map set). False when
    // neither is known.
    bool TimeCode_Start_Of(std::uint8_t id, std::int64_t& milliseconds, std::string& text, bool& from_map) const;
    // The time-code offset of the file: the first time-code track (by ID) whose start is known. False when none is.
    bool Find_TimeCode_Offset(std::int64_t& milliseconds, std::string& text, bool& from_map) const;

private:
    void Parse_Map_Packet();
    void Read_Track_Description(std::uint8_t& last_video_rate, std::uint32_t& last_video_fields);
    void Create_Track_Parser(std::uint8_t media_type, std::uint8_t track_id);
    void Parse_Media_Packet();
    void Parse_Flt_Packet();
    void Parse_Umf_Packet();
    void Jump_Or_Finish();
    float Current_Parse_Speed() const;
    // The frame rate of a record's code; 0 when unknown.
    double Track_Rate(const Gxf_Track& track) const;
    // Offset of the time code, in ns, for the media times: 0 when none is known.
    std::uint64_t Media_Time_Offset() const;
};

} // namespace orbicle
