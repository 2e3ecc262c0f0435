// File_Mz: files that begin with the MS-DOS "MZ" signature, and the Windows Portable Executable image most of them
// carry: executable or DLL, machine, link time, linker and subsystem versions, DLL characteristics; then, by jumps
// to their file offsets, the extended DLL characteristics of the debug directory, the version and boot-manager
// resources, the ".sbat" text and the presence of Cargo Auditable dependency data. No code is decoded.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace orbicle {

// "AMD x86-64" for 0x8664; "0x" and four upper-case hexadecimal digits for a machine the table lacks.
std::string Get_Pe_Machine_Name(std::uint16_t machine);
// The names of the DllCharacteristics bits that are set, from bit 0, separated by ", ".
std::string Build_Pe_DllCharacteristics_Text(std::uint16_t flags);

class File_Mz : public File__Analyze {
public:
    struct Area {
        std::uint32_t Virtual_Address = 0;
        std::uint32_t Size = 0;
        std::uint32_t File_Offset = 0; // 0: not known yet
    };

    File_Mz();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;

private:
    // True when the DOS, PE and section headers are held whole, as far as the source and a bound allow; read in
    // one pass, they are waited for until then.
    bool Headers_Held() const;
    void Read_Headers();
    void Goto_Next_Area();
    void Read_Debug_Directory();
    void Read_Resource_Directory(std::uint8_t depth);
    void Read_Version_Block(std::uint8_t level);
    void Read_Cargo_Auditable();
    // Moves to the position of a file offset; false (and a trace note) when the buffer does not hold it.
    bool Move_To_File_Offset(std::uint64_t offset);
    bool Move_To_Position(std::uint64_t position);
    void Skip_Padding_To_4();
    bool Count_Resource_Entry(bool data_entry);

    std::uint8_t Current_Area = 0;
    bool Done = false;
    std::map<std::uint8_t, Area> Areas;
    std::map<std::uint32_t, vosk::WideString> Resource_Names;
    std::set<std::uint32_t> Visited_Directories;
    std::map<std::uint32_t, std::uint32_t> Resource_Types;
    std::uint32_t Resource_Entries_Read = 0;
    std::uint32_t Resource_Data_Entries_Read = 0;
    bool Resource_Walk_Stopped = false;
    std::uint8_t Version_Nesting = 0;
};

} // namespace orbicle
