// MpegTs_Duplicate_Target: one output of the transport-stream duplicate. It keeps the packets of the selected
// programs' elementary streams unchanged and rebuilds the PAT and the PMTs so that they list only what was
// selected, with their own version numbers, section lengths, CRC_32 and continuity counters.
#pragma once

#include "framework/File__Duplicate.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace orbicle {

// A rebuilt PAT or PMT: the output packets and the bookkeeping of its versions.
struct Rebuilt_Section {
    std::vector<std::uint8_t> Data;
    std::uint64_t Write_Offset = 0;
    std::uint64_t Table_Id_Offset = 0;
    std::uint64_t Crc_Offset = 0;
    std::uint64_t Data_Size = 0;
    std::uint8_t Continuity_Counter = 255; // 255: not known yet
    std::uint8_t Output_Version = 255;
    std::uint8_t Last_Input_Version = 255;
    std::uint8_t Rebuild = 1;
};

class MpegTs_Duplicate_Target {
public:
    static constexpr std::size_t Pid_Count = 8192;
    static constexpr std::uint64_t Ts_Packet = 188;

    explicit MpegTs_Duplicate_Target(const vosk::WideString& target);

    // "program_number=N", "program_map_PID=N", "elementary_PID=N" or a bare program number.
    void Configure(const vosk::WideString& order, bool remove);
    void Select_Program(std::uint16_t program_number, bool remove);
    bool Is_Program_Selected(std::uint16_t program_number, std::uint16_t program_map_pid) const;
    // True when a PAT or a PMT was rebuilt (the PIDs that the target takes may have changed).
    bool Write_Packet(std::uint16_t pid, const std::uint8_t* packet, std::uint64_t size);

    Duplicate_Output_Writer Writer;
    std::set<std::uint16_t> Selected_Programs;
    std::set<std::uint16_t> Selected_Pmt_Pids;
    std::set<std::uint16_t> Selected_Elementary_Pids;
    std::set<std::uint16_t> Excluded_Programs;
    std::vector<std::uint8_t> Pmt_Pid_Flags;
    std::vector<std::uint8_t> Forward_Flags;
    // The PIDs whose flags were set since the last PAT rebuild, each once: the PIDs the target may take, so that
    // neither a rebuild of the lists nor a new PAT goes through all 8192.
    std::vector<std::uint16_t> Flagged_Pids;
    std::vector<std::uint16_t> Pid_Program;
    std::map<std::uint16_t, Rebuilt_Section> Pat_Outputs; // by transport_stream_id
    std::map<std::uint16_t, Rebuilt_Section> Pmt_Outputs; // by program_number
    bool Open_Failure = false;                            // a file output could not be opened
    bool Open_Failure_Reported = false;

private:
    struct Partial_Section {
        std::vector<std::uint8_t> Bytes; // the first packet whole, then the payloads of the packets that follow
        std::uint64_t Capacity = 0;
    };

    // The output to rebuild from the section that this packet completes, null when there is nothing to rebuild
    // (the section state then describes nothing).
    Rebuilt_Section* Read_Table_Section(std::map<std::uint16_t, Rebuilt_Section>& outputs, std::uint8_t table_id,
                                        std::uint16_t pid, const std::uint8_t* packet, std::uint64_t size);
    bool Rebuild_Pat(std::uint16_t pid, const std::uint8_t* packet, std::uint64_t size);
    bool Rebuild_Pmt(std::uint16_t pid, const std::uint8_t* packet, std::uint64_t size);
    void Finish_Section(Rebuilt_Section& output, std::uint16_t pid);
    void Write(const std::uint8_t* data, std::uint64_t size);
    void Mark_First_Pat();
    void Note_Flagged(std::uint16_t pid);

    std::map<std::uint16_t, Partial_Section> Partial_Sections;
    std::vector<std::uint8_t> Flagged; // by PID: in Flagged_Pids
    // The section being read.
    std::vector<std::uint8_t> Section_Copy; // the section data, kept while a rebuild reads it
    std::uint64_t Section_Table_Id_Offset = 0;
    std::uint64_t Section_Crc_Offset = 0;
    std::uint16_t Section_Key = 0;
};

} // namespace orbicle
