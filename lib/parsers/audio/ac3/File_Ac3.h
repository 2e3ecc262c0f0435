// File_Ac3: Dolby AC-3 (ATSC A/52) and E-AC-3 (ETSI TS 102 366) syncframes, Dolby TrueHD and MLP access units, in
// big-endian or byte-swapped (16-bit little-endian) form, each syncframe optionally behind a 16-byte time stamp;
// the dac3, dec3 and dmlp records of MP4 tracks; the EMDF container with the joint object coding header and the
// object audio metadata of Dolby Atmos streams.
#pragma once

#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"

#include <cstdint>
#include <map>
#include <vector>

namespace orbicle {

class File_Ac3 : public File__Analyze {
public:
    // 8 groups (one per independent substream) of 9 slots: the independent substream, then its dependent ones.
    static constexpr std::size_t Slot_Count = 72;

    File_Ac3();
    ~File_Ac3() override;

    // ---- Set by the creator before the first buffer ----
    std::uint64_t Frames_To_Fill = 0; // frames parsed before the fill; 0: chosen from the parse speed
    bool Dac3_Pending = false;        // the first buffer is a dac3 record
    bool Dec3_Pending = false;        // the first buffer is a dec3 record
    bool Dmlp_Pending = false;        // the configuration record is a dmlp record
    bool Delay_From_Stream = false;   // bytes before the first syncframe give a delay (WAVE)

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Parse_Config_Record() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

    // ---- State read by the fill and by tests ----
    std::uint8_t Joc_Object_Count = 0;
    std::map<std::uint8_t, std::uint64_t> Joc_Object_Count_Stats; // object count -> JOC headers seen with it
    std::uint8_t Joc_Ext_Config = 0;
    std::uint8_t First_Dialnorm = 0, First_Compr = 0, First_Dynrng = 0;
    bool First_Compre = false, First_Dynrnge = false;
    std::vector<std::uint8_t> Addbsi;
    std::uint64_t Ac3_Frame_Count = 0;
    std::uint64_t Eac3_Frame_Count = 0;
    std::vector<std::uint64_t> Dialnorm_Histogram; // 32 entries once used
    std::vector<std::uint64_t> Compr_Histogram;    // 256 entries once used
    std::vector<std::uint64_t> Dynrng_Histogram;   // 256 entries once used
    std::map<std::uint8_t, std::uint64_t> Fscod_Counts, Frmsizecod_Counts;
    std::uint32_t Bed_Channel_Mask = 0xFFFFFFFFu;
    std::uint16_t Slot_Chanmap[Slot_Count] = {};
    std::uint16_t Slot_Frame_Bytes[Slot_Count] = {};
    std::uint8_t Slot_Bsmod[Slot_Count] = {};
    std::uint8_t Slot_Acmod[Slot_Count];
    std::uint8_t Slot_Cmixlev[Slot_Count];
    std::uint8_t Slot_Surmixlev[Slot_Count];
    std::uint8_t Slot_Mixlevel[Slot_Count] = {};
    std::uint8_t Slot_Roomtyp[Slot_Count];
    std::uint8_t Slot_Dsurmod[Slot_Count] = {};
    std::uint8_t Slot_Dmixmod[Slot_Count];
    std::uint8_t Slot_Ltrtcmixlev[Slot_Count] = {};
    std::uint8_t Slot_Ltrtsurmixlev[Slot_Count] = {};
    std::uint8_t Slot_Lorocmixlev[Slot_Count] = {};
    std::uint8_t Slot_Lorosurmixlev[Slot_Count] = {};
    std::uint8_t Slot_Adconvtyp[Slot_Count] = {};
    bool Slot_Lfeon[Slot_Count] = {};
    bool Slot_Chanmape[Slot_Count] = {};
    std::uint16_t Peak_Data_Rate = 0;
    std::uint16_t Channel_Assignment_8ch = 0;
    std::uint16_t Major_Sync_Flags = 0;
    std::uint8_t Dynamic_Object_Count = 255;
    std::uint8_t Fscod = 0, Fscod2 = 0, Frmsizecod = 0, Bsid = 0;
    std::uint8_t Bsid_Max = 255;
    std::uint8_t Numblkscod = 255;
    std::uint8_t Dsurexmod = 0;
    std::uint8_t Dheadphonmod = 0;
    std::uint8_t Hd_Format_Sync = 0; // 0xBA TrueHD, 0xBB MLP
    std::uint8_t Hd_Substreams = 0;
    std::uint8_t Hd_Rate_1 = 0, Hd_Rate_2 = 0;
    std::uint8_t Hd_Channels_6ch = 0;
    std::uint8_t Hd_Resolution_1 = 0, Hd_Resolution_2 = 0;
    std::uint8_t Independent_Substream_Id = 0;
    std::uint8_t Dependent_Frame_Count = 0;
    std::uint8_t Joc_Complexity_Config = 255;
    std::uint8_t Joc_Complexity_Stream = 255;
    bool Config_Seen = false;
    bool Hd_Seen = false;
    bool Hd_16ch_Present = false;
    bool Core_Seen = false;
    bool Hd_Follow = false;
    bool Dynrng_Seen = false;
    bool Timestamp_Present = false;
    bool Timestamp_Next = false;
    bool Timestamp_Just_Parsed = false;
    bool Big_Endian = true;
    bool Ignore_Crc_Read = false, Ignore_Crc = false;
    vosk::Smpte_Timecode First_Timecode;
    std::uint16_t First_Timestamp_Sample = 0;
    bool First_Timecode_Set = false; // a time stamp with a frame rate was met
    std::uint64_t Timestamp_Count = 0;
    std::uint64_t Nested_Crc_Checks = 0; // nested analyses run for the CRC bypass (at most one)

private:
    float Parse_Speed_Value() const;

    // Frame search and sizes (File_Ac3.cpp).
    bool Test_Frame(std::uint64_t offset);
    std::uint64_t Get_Frame_Size(std::uint64_t offset, bool& more_needed);
    bool Check_Crc(const std::uint8_t* frame, std::uint64_t size, std::uint8_t bsid);
    bool Crc_Bypass();
    bool Swap_Copy(std::uint64_t offset, std::uint64_t size);
    void Parse_Frames();
    void Parse_Timestamp();
    void Parse_Dac3();
    void Parse_Dec3();
    void Count_Frame(std::uint32_t rate, std::uint64_t samples);

    // Syncframes and EMDF (File_Ac3_Syncframe.cpp).
    void Parse_Syncframe();
    void Scan_Emdf(const std::uint8_t* frame, std::uint64_t frame_bytes);
    bool Check_Emdf_Container(vosk::Msb_Bit_Reader reader) const;
    void Parse_Emdf_Container();
    void Parse_Emdf_Payload_Config();
    void Parse_Program_Assignment();
    void Read_Variable_Bits(std::uint8_t n, std::uint32_t& out, const char* name);
    void Skip_Variable_Bits(std::uint8_t n, const char* name);

    // TrueHD and MLP (File_Ac3_Hd.cpp).
    void Parse_Hd_Access_Unit();
    void Parse_Format_Info();

    // Fill (File_Ac3_Fill.cpp).
    bool Joc_Detected() const;
    void Fill_Eac3_Programmes_Duration();
    void Fill_Eac3_Group(std::uint8_t group);
    void Fill_Core_Values();
    void Fill_Timestamp_Fields();

    // Byte-swapped copy of the frame at Swap_Position (source offset); empty when none.
    std::vector<std::uint8_t> Swap_Buffer;
    std::uint64_t Swap_Position = No_Value;
    // Values of the syncframe being parsed, kept for its bookkeeping.
    std::uint64_t Emdf_Position = No_Value; // bits left in the syncframe at the EMDF sync word
    std::uint64_t Emdf_End = 0;
    std::uint64_t First_Frame_PTS = No_Value;
    std::uint64_t Stream_End_Offset = 0; // source offset of the end of the last element
};

} // namespace orbicle
