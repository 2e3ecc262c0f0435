// File_MpegTs: MPEG-2 transport streams (ISO/IEC 13818-1) of 188-byte packets, of 192-byte packets with a 4-byte
// prefix (BDAV, Blu-ray M2TS) and of 204-byte packets with 16 trailing bytes. It refuses the containers that the
// registry tries after it from their first bytes, synchronises on 16 packets in a row, follows the PAT and PMTs
// through File_Mpeg_Psi, parses only the packets something still wants (Check_Sync is the packet filter) and keeps
// the PCR statistics of every PCR PID. Each PES PID feeds a File_MpegPs of its own; the refresh pass turns the
// tables and those parsers' streams into the elementary streams, the programs as Menu streams, the duration and the
// overall bit rate. A long file is read in a window at its start and one before its end.
#pragma once

#include "framework/File__Duplicate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace orbicle {

struct MpegTs_Tables;
struct MpegTs_PidEntry;
struct MpegTs_ProgramEntry;

class File_MpegTs : public File__Duplicate {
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
    bool End_Window_Jumped = false;          // the parser jumped to the window before the end
    std::uint64_t Max_Scan_Ticks = No_Value; // 27 MHz units
    bool Force_Stream_Display = false;
    bool Force_Text_Stream_Display = false;
    bool Search_Start_Timestamps = true;
    double Vbr_Delta = 0;
    std::uint64_t Vbr_Occurrences = 4;
    bool Vbr_Give_Up = false;
    bool Trace_Time_Once = false;
    bool Time_Section_Seen = false;
    // The streams were concluded with the end of the source read: their time stamps span the whole stream.
    bool End_Timestamps_Read = false;

    // The packet being parsed.
    std::uint16_t Current_Pid = 0;
    std::uint8_t Scrambling = 0;
    bool Payload_Start = false;

    // Duplicate output (File_MpegTs_Duplicate.cpp): the "file_duplicate" values that concern this parser, and the
    // bytes written into a memory target since the last call (0 for an unknown target).
    bool Apply_Duplicate_Option(const vosk::WideString& value) override;
    void Apply_File_Options() override;
    std::uint64_t Get_Duplicate_Output_By_Index(std::uint64_t index) override;
    std::uint64_t Get_Duplicate_Output_By_Name(const vosk::WideString& target) override;

protected:
    bool Test_File_Header() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    void Declare_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Parse_Whole_Buffer() override;
    void Finish_Buffer() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    void Handle_Discontinuity() override;
    void Populate_Streams() override;
    void Refresh_Streams() override;
    void Conclude_Streams() override;

private:
    // File_MpegTs_Pcr.cpp
    void Parse_Adaptation_Field(std::uint64_t packet_offset);
    void Run_Pcr_Actions(std::uint64_t pcr, bool discontinuity, std::uint64_t packet_offset);
    void Update_Pcr_Statistics(std::uint64_t& pcr, bool discontinuity, std::uint64_t packet_offset);

    // File_MpegTs_Duplicate.cpp: the whole packet from its sync byte, to the targets that take the current PID.
    void Duplicate_Packet(const std::uint8_t* packet, std::uint64_t size);
    void Rebuild_Duplicate_Pid_Lists();
    void Conclude_Duplicates();

    // File_MpegTs_Private.cpp: length bytes of transport_private_data at the element position.
    void Parse_Transport_Private_Data(std::uint8_t length);
    void Parse_Encoder_Boundary_Point(std::uint64_t item_end, std::uint64_t end);

    // File_MpegTs_Filter.cpp
    bool Wants_Packet(const std::uint8_t* packet, std::uint64_t available);
    bool Section_Is_New(const std::uint8_t* packet, std::uint64_t available);
    void Apply_Time_Section_Rule();

    // File_MpegTs_Routing.cpp
    void Route_Pes_Payload();
    void Route_Section_Payload();
    void Remove_Obsolete_Streams();
    void After_Pes_Feed();
    void Give_Up_Pid(MpegTs_PidEntry& entry);

    // File_MpegTs_Window.cpp
    void Fill_At_Window_End();
    void Jump_After_Fill();
    bool Whole_File_In_Windows() const;
    std::uint64_t Bytes_Since_Sync() const;
    // The size of each window: "mpegts_maximumoffset", at most 16 MiB below parse speed 1.
    std::uint64_t Window_Maximum() const;
    // Below parse speed 1: every program has its PMT, every PES PID of the PMTs has started a PES packet and its
    // parser has filled (or the PID was given up), and every PCR PID has given its first PCR: the start window
    // has what it is read for.
    bool Pmt_Streams_Ready() const;
    // At the end: a PCR PID that gave no PCR in the end window is reported.
    void Report_End_Window_Without_Pcr();

    // File_MpegTs_Fill.cpp
    void Refresh_Programs();
    void Refresh_Elementary_Stream(std::uint16_t pid);
    // What the initial object descriptor of the PID's ES_ID adds to the stream made from its PES parser.
    void Import_Iod_Stream(const MpegTs_PidEntry& entry, StreamKind kind, std::uint64_t position);
    void Fill_Program_Menu(std::uint16_t program_number, MpegTs_ProgramEntry& program, bool show_all);
    // The overall bit rate the clock references give (bits per second), 0 when they give none.
    double Refresh_Pcr_Statistics();
    // General "Duration" from the time stamps of the longest stream, once the start and the end were read, and the
    // overall bit rate from it.
    void Refresh_Presentation_Duration(double clock_rate);

    // File_MpegTs_Epg.cpp
    void Refresh_EPG();
    void Fill_Program_EPG(MpegTs_ProgramEntry& program);
    std::uint64_t Program_Menu(std::uint16_t program_number, MpegTs_ProgramEntry& program);

    // File_MpegTs_Merge.cpp
    void Merge_Descriptor_Infos(MpegTs_PidEntry& entry, StreamKind kind, std::uint64_t position);
    // An AC-4 preselection key of the Infos as the name of the matching presentation of the stream.
    std::string Rename_Preselection(const MpegTs_PidEntry& entry, std::uint64_t position, const std::string& name,
                                    std::map<std::uint64_t, std::uint64_t>& ids);
    void Refresh_Captions(MpegTs_PidEntry& entry, StreamKind kind, std::uint64_t position);
    void Refresh_Sub_Streams(std::uint16_t pid, MpegTs_PidEntry& entry);
    void Copy_Sub_General_Field(MpegTs_PidEntry& entry, const char* name);
    // The sub-streams and the General fields of the sub-parser, last steps of the refresh of a PID.
    void Finish_Elementary_Stream(std::uint16_t pid, MpegTs_PidEntry& entry);

    void Prepare_No_Pat_Pmt_Pids(std::uint16_t first);
    float Analysis_Parse_Speed() const; // the analysis's "ParseSpeed", else the process-wide one
    void Mark_Updated(std::uint32_t reason) { Status_Word |= Status_Updated | reason; }

    bool Has_Payload = false;
    bool Truncation_Reported = false;
    bool Untraced_Packet = false; // a repeated time section is parsed with the trace off
};

} // namespace orbicle
