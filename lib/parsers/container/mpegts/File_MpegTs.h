// File_MpegTs: MPEG-2 transport streams (ISO/IEC 13818-1) of 188-byte packets, of 192-byte packets with a 4-byte
// prefix (BDAV, Blu-ray M2TS) and of 204-byte packets with 16 trailing bytes. It refuses the containers that the
// registry tries after it from their first bytes, synchronises on 16 packets in a row, follows the PAT and PMTs
// through File_Mpeg_Psi, parses only the packets something still wants (Check_Sync is the packet filter) and keeps
// the PCR statistics of every PCR PID.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>

namespace orbicle {

struct MpegTs_Tables;

class File_MpegTs : public File__Analyze {
public:
    File_MpegTs();
    ~File_MpegTs() override;

    // Set by the creator before the first byte.
    std::uint64_t Prefix_Size = 0; // 4 for BDAV
    std::uint64_t Suffix_Size = 0; // 16 for 204-byte packets; lowered at a truncated end
    bool Embedded_Mode = false;    // packets come aligned from a carrier, every PID is PES
    bool No_Pat_Pmt = false;       // every PID from 0x0020 to 0x1FFE is PES from the start

    std::unique_ptr<MpegTs_Tables> Tables; // created at the first synchronisation
    std::uint64_t Packet_Size = 188;
    std::uint64_t Begin_Limit = 0;
    std::uint64_t End_Size = 0;
    std::uint64_t Middle_Jump_End = No_Value;
    std::uint64_t Max_Scan_Ticks = No_Value; // 27 MHz units
    bool Force_Stream_Display = false;
    bool Force_Text_Stream_Display = false;
    bool Search_Start_Timestamps = true;
    double Vbr_Delta = 0;
    std::uint64_t Vbr_Occurrences = 4;
    bool Vbr_Give_Up = false;
    bool Trace_Time_Once = false;
    bool Time_Section_Seen = false;

    // The packet being parsed.
    std::uint16_t Current_Pid = 0;
    std::uint8_t Scrambling = 0;
    bool Payload_Start = false;

protected:
    bool Test_File_Header() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    void Declare_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    // File_MpegTs_Pcr.cpp
    void Parse_Adaptation_Field(std::uint64_t packet_offset);
    void Run_Pcr_Actions(std::uint64_t pcr, bool discontinuity, std::uint64_t packet_offset);
    void Update_Pcr_Statistics(std::uint64_t& pcr, bool discontinuity, std::uint64_t packet_offset);

    // File_MpegTs_Filter.cpp
    bool Wants_Packet(const std::uint8_t* packet, std::uint64_t available);
    bool Section_Is_New(const std::uint8_t* packet, std::uint64_t available);
    void Apply_Time_Section_Rule();

    // File_MpegTs_Routing.cpp
    void Route_Pes_Payload();
    void Route_Section_Payload();
    void Remove_Obsolete_Streams();

    void Prepare_No_Pat_Pmt_Pids(std::uint16_t first);
    void Mark_Updated(std::uint32_t reason) { Status_Word |= Status_Updated | reason; }

    bool Has_Payload = false;
    bool Truncation_Reported = false;
    bool Untraced_Packet = false; // a repeated time section is parsed with the trace off
};

} // namespace orbicle
