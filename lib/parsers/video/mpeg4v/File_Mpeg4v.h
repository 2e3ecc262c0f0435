// File_Mpeg4v: the parser of MPEG-4 Visual (ISO/IEC 14496-2) elementary streams, as a raw file or as the video
// track of a container.
//
// It finds the 00 00 01 start codes, reads the visual object sequence, the visual object, the video object layer
// (normal and studio syntax), the groups of VOPs and the VOP headers, counts and times the VOPs, takes the encoder
// name and camera values out of user data, and describes one Video stream. A table of 256 start codes says which
// elements are wanted; the others are passed over by the start-code search alone.
//
// Files: File_Mpeg4v.cpp (start codes, synchronisation, element framing, demux framing), File_Mpeg4v_Headers.cpp
// (visual object, video object layer, group of VOPs), File_Mpeg4v_Vop.cpp (VOP, statistics, timing, duration),
// File_Mpeg4v_UserData.cpp (encoder names, camera blocks), File_Mpeg4v_Fill.cpp (stream fill).
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace orbicle {

class File_Mpeg4v : public File__Analyze {
public:
    File_Mpeg4v();
    ~File_Mpeg4v() override;

    // Frames handed over without a preceding video object layer (MXF, SKM) are parsed: called right after the
    // parser is started.
    void Init_For_Frame_Input();

    // ---- Overrides ----
    void Handle_Discontinuity() override;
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
    std::uint64_t Frame_Limit = 0; // VOPs counted before the fill; 0: chosen at synchronisation

    // ---- Start codes still wanted (non-zero: parse) ----
    std::vector<std::uint8_t> Start_Codes_Wanted = std::vector<std::uint8_t>(256, 0);

    // ---- VOP statistics ----
    std::uint64_t I_Vop_Count = 0;
    std::uint64_t P_Vop_Run = 0;
    std::uint64_t B_Vop_Run = 0;
    std::uint64_t B_Vop_Run_Longest = 0;
    std::uint64_t S_Vop_Count = 0;
    std::uint64_t Not_Coded_Vop_Count = 0;
    std::uint64_t Top_Field_First_Count = 0;
    std::uint64_t Bottom_Field_First_Count = 0;
    std::uint64_t Most_Vops_In_Block = 0;

    // ---- Timing ----
    std::uint32_t Fixed_Vop_Time_Increment = 0;
    std::int32_t First_Time_Code = -1; // seconds of the first group of VOPs; -1: none
    std::int32_t Last_Time_Code = -1;
    bool Time_Codes_Restarted = false; // a group of VOPs came with a time code before an earlier one
    // VOP times, in units of 1 / vop_time_increment_resolution (ISO/IEC 14496-2 6.3.5): the time base is the
    // second of the last group of VOPs plus the modulo_time_base seconds of the I-, P- and S-VOPs since; a B-VOP
    // counts from the time base that its following reference VOP started from.
    std::uint64_t Vop_Time_Base = 0;
    std::uint64_t Vop_Reference_Time_Base = 0;
    bool Vop_Time_Base_Known = true;            // false after a jump, until the next group of VOPs
    bool Vop_Times_Reach_End = true;            // false after a jump, until a VOP is timed again
    std::uint64_t Previous_Vop_Time = No_Value; // in decoding order
    std::uint64_t First_Vop_Time = No_Value;    // the earliest
    std::uint64_t Last_Vop_Time = No_Value;     // the latest
    std::uint64_t Vop_Time_Step = 0; // the smallest step, either way, between VOPs in decoding order; 0: none yet
    // Decoding times (ns) from the container's time stamps: a packet's time stamp is the one of the first VOP that
    // begins in it (ISO/IEC 13818-1 2.4.3.7), and each VOP after it one frame step later. A VOP is parsed once the
    // next start code has come, often in the next packet: which stamp it counts from is told by where it began.
    std::uint64_t Stamp_Dts = No_Value;      // of the first VOP of the last stamped packet whose VOPs are parsed
    std::uint64_t Vops_Since_Stamp = 0;      // VOPs parsed from that one on
    std::uint64_t Next_Stamp_Dts = No_Value; // a stamp whose packet's first VOP is not parsed yet
    std::uint64_t Next_Stamp_From = 0;       // that packet begins at this count of bytes received or later
    std::uint64_t Left_Pts = No_Value;       // the times this parser left after its last VOP
    std::uint64_t Left_Dts = No_Value;
    std::uint64_t Held_End = 0; // the count of bytes received at the last VOP

    // ---- Headers ----
    std::uint32_t Bit_Rate = 0xFFFFFFFF;        // units of 400 bit/s; all ones: none
    std::uint32_t Vbv_Buffer_Size = 0xFFFFFFFF; // units of 16384 bits; all ones: none
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint16_t Vop_Time_Increment_Resolution = 0;
    std::uint8_t Visual_Object_Type = 0;
    std::uint8_t Time_Size = 0;
    std::uint8_t Verid = 1;
    std::uint8_t Profile_And_Level_Indication = 0;
    std::uint8_t No_Of_Sprite_Warping_Points = 0;
    std::uint8_t Aspect_Ratio_Info = 0;
    std::uint8_t Par_Width = 0;
    std::uint8_t Par_Height = 0;
    std::uint8_t Bits_Per_Pixel = 8;
    std::uint8_t Video_Object_Layer_Shape = 0;
    std::uint8_t Sprite_Enable = 0;
    std::uint8_t Estimation_Method = 0;
    std::uint8_t Chroma_Format = 0xFF;
    std::uint8_t Colour_Primaries = 0xFF;
    std::uint8_t Transfer_Characteristics = 0xFF;
    std::uint8_t Matrix_Coefficients = 0xFF;
    std::uint8_t Frame_Rate_Code = 0xFF; // studio syntax only
    bool Quarter_Sample = false;
    bool Low_Delay = false;
    bool Load_Intra_Quant_Mat = false;
    bool Load_Nonintra_Quant_Mat = false;
    bool Load_Intra_Quant_Mat_Grayscale = false;
    bool Load_Nonintra_Quant_Mat_Grayscale = false;
    bool Interlaced = false;
    bool Newpred_Enable = false;
    bool Reduced_Resolution_Vop_Enable = false;
    bool Scalability = false;
    bool Enhancement_Type = false;
    bool Complexity_Estimation_Disable = false;
    // The flags of define_vop_complexity_estimation_header, in the order of ISO/IEC 14496-2 6.2.3.
    enum Complexity_Flag {
        Ce_Opaque,
        Ce_Transparent,
        Ce_Intra_Cae,
        Ce_Inter_Cae,
        Ce_No_Update,
        Ce_Upsampling,
        Ce_Intra_Blocks,
        Ce_Inter_Blocks,
        Ce_Inter4v_Blocks,
        Ce_Not_Coded_Blocks,
        Ce_Dct_Coefs,
        Ce_Dct_Lines,
        Ce_Vlc_Symbols,
        Ce_Vlc_Bits,
        Ce_Apm,
        Ce_Npm,
        Ce_Interpolate_Mc_Q,
        Ce_Forw_Back_Mc_Q,
        Ce_Halfpel2,
        Ce_Halfpel4,
        Ce_Sadct,
        Ce_Quarterpel,
        Ce_Count
    };
    bool Complexity_Flags[Ce_Count] = {};
    bool Layer_Seen = false;
    bool Quant_Type = false;
    bool Data_Partitioned = false;
    bool Reversible_Vlc = false;
    bool Colour_Description = false;
    bool Rgb_Components = false;

    // ---- User data ----
    vosk::WideString Library;
    vosk::WideString Library_Name;
    vosk::WideString Library_Version;
    vosk::WideString Library_Date;
    vosk::WideString Intra_Matrix_Text;
    vosk::WideString Nonintra_Matrix_Text;
    vosk::WideStringTable Camera_Values; // rows of key and value

    // ---- Element framing ----
    std::uint64_t End_Search_Element = No_Value; // source position of the element whose end is searched
    std::uint64_t End_Search_Position = 0;       // source position where that search goes on
    bool Demux_In_Frame = true;

    // Helpers shared with the tests.
    static std::uint8_t Compute_Time_Size(std::uint16_t resolution); // 0 for a resolution of 0

private:
    // Core (File_Mpeg4v.cpp).
    void Expect_Codes(std::initializer_list<std::uint8_t> codes);
    void Expect_Range(std::uint8_t first, std::uint8_t last);
    void Want_Codes(std::uint8_t first, std::uint8_t last);
    bool Is_Studio_Profile() const;
    bool Find_Element_End(std::uint64_t& size);
    void Parse_Visual_Object_Sequence_Start();
    void Parse_Visual_Object_Sequence_End();
    void Parse_Video_Object_Start();
    // Headers (File_Mpeg4v_Headers.cpp).
    void Parse_Visual_Object();
    void Parse_Video_Object_Layer();
    void Parse_Video_Object_Layer_Studio();
    void Parse_Video_Object_Layer_Normal();
    void Parse_Vbv_Parameters();
    void Parse_Quant_Matrix(bool& load, vosk::WideString& text, const char* flag_name, const char* value_name);
    void Parse_Complexity_Estimation_Header();
    void Parse_Group_Of_Vop();
    // VOP (File_Mpeg4v_Vop.cpp).
    void Parse_Vop();
    void Parse_Vop_Studio(std::uint8_t& vop_coding_type, bool& vop_coded);
    void Parse_Vop_Normal(std::uint8_t& vop_coding_type, bool& vop_coded, std::uint32_t& modulo_count,
                          std::uint32_t& vop_time_increment);
    void Parse_Vop_Complexity_Estimation(std::uint8_t vop_coding_type);
    void Send_Vop_Event(std::uint8_t vop_coding_type);
    void Time_Vop(std::uint8_t vop_coding_type, std::uint32_t modulo_count, std::uint32_t vop_time_increment);
    void Reset_Vop_Times();
    // The step between two VOPs in units of vop_time_increment_resolution: the fixed one, else the smallest seen.
    std::uint64_t Vop_Frame_Step() const;
    std::uint64_t Time_After(std::uint64_t dts, std::uint64_t vops) const;
    void Take_Decoding_Time(std::uint64_t vop_start);
    void Leave_Decoding_Time();
    void Reset_Decoding_Times();
    std::uint64_t Count_Held_Vop_Starts() const;
    // Fill (File_Mpeg4v_Fill.cpp).
    void Fill_B_Vop_Run();
    // User data (File_Mpeg4v_UserData.cpp).
    void Parse_User_Data();
    void Parse_Camera_User_Data();
};

// The studio syntax's frame_rate_code (ISO/IEC 13818-2 Table 6-4); 0 for the codes without a rate.
double Get_Mpeg4v_Studio_Frame_Rate(std::uint8_t code);

} // namespace orbicle
