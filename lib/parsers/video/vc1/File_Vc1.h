// File_Vc1: the parser of VC-1 video (SMPTE ST 421): advanced-profile elementary streams of 00 00 01 start codes,
// as a raw file or as the video track of a container, and the 4-byte simple/main-profile sequence header that ASF
// hands over for a WMV3 stream.
//
// It reads the sequence and entry-point headers and the picture header of each frame (frame coding mode, picture
// type, field flags), counts and times the frames, detects 2:3 and 2:2:2:2:2:2:2:2:2:2:2:3 pulldown from the field
// flags in display order, and describes one Video stream. A table of 256 start codes says which elements are wanted;
// the others are passed over by the start-code search alone.
//
// Files: File_Vc1.cpp (start codes, synchronisation, element framing, demux framing, sequence and entry-point
// headers), File_Vc1_Frame.cpp (frame header, timing, pulldown, stream fill and duration).
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace orbicle {

class File_Vc1 : public File__Analyze {
public:
    File_Vc1();
    ~File_Vc1() override;

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

    // ---- Set by a creator before the first byte ----
    std::uint64_t Frame_Limit = 0; // frames parsed before the fill; 0: chosen at acceptance
    bool Wmv3_Mode = false;        // ASF "WMV3": the buffer is the 4-byte simple/main sequence header

    // ---- Frame statistics ----
    std::uint64_t Top_Field_First_Count = 0;
    std::uint64_t Bottom_Field_First_Count = 0;
    std::vector<std::uint64_t> Frame_Coding_Mode_Counts; // progressive frame, interlaced frame, two fields, unused
    std::uint64_t Reference_Frames = 0;                  // I and P frames since the last discontinuity, up to 2

    // ---- Sequence header ----
    std::vector<std::uint32_t> Hrd_Buffer_Sizes; // bytes per leaky bucket
    std::uint16_t Max_Coded_Width = 0;
    std::uint16_t Max_Coded_Height = 0;
    std::uint16_t Framerateexp = 0;
    std::uint8_t Frameratenr = 0;
    std::uint8_t Frameratedr = 0;
    std::uint8_t Profile = 255; // 255: no sequence header
    std::uint8_t Level = 255;
    std::uint8_t Colordiff_Format = 1;
    std::uint8_t Aspect_Ratio = 0;
    std::uint8_t Aspect_Horiz_Size = 0;
    std::uint8_t Aspect_Vert_Size = 0;
    std::uint8_t Hrd_Num_Leaky_Buckets = 0;
    bool Interlace = false;
    bool Tfcntrflag = false;
    bool Framerate_Flag = false;
    bool Framerateind = false;
    bool Hrd_Param_Flag = false;
    bool Finterpflag = false;
    bool Psf = false;
    bool Pulldown = false;
    bool Panscan_Flag = false;
    bool Entry_Point_Seen = false;
    double Frame_Rate = 0; // frames per second from the sequence header; 0: none

    // ---- Pulldown ----
    // Field flags (tff, rff) in display order, keyed by a running counter.
    std::map<std::uint16_t, std::pair<bool, bool>> Pulldown_History;
    std::uint16_t Pulldown_Counter = 0;
    // Flags of the last I or P frame and the B frames after it, in decoding order.
    std::vector<std::pair<bool, bool>> Pulldown_Pending;

    // ---- Presentation span (ns) ----
    std::uint64_t Last_PTS = No_Value;

    // ---- Start codes still wanted (non-zero: parse) ----
    std::vector<std::uint8_t> Start_Codes_Wanted = std::vector<std::uint8_t>(256, 0);

    // ---- Element framing ----
    std::uint8_t Start_Code = 0;
    std::uint64_t End_Search_Element = No_Value; // source position of the element whose end is searched
    std::uint64_t End_Search_Position = 0;       // source position where that search goes on
    bool Demux_In_Frame = true;

private:
    bool Find_Element_End(std::uint64_t& size);
    bool Check_Trailing_Zeros();
    void Parse_Sequence_Header();
    void Parse_Entry_Point_Header();
    void Parse_Frame_Header();
    void Send_Frame_Event(std::uint8_t picture_type);
};

// SMPTE ST 421 FRAMERATENR: 1 24000, 2 25000, 3 30000, 4 50000, 5 60000, 6 48000, 7 72000, otherwise 0.
std::uint32_t Get_Vc1_Frame_Rate_Numerator(std::uint8_t frameratenr);

} // namespace orbicle
