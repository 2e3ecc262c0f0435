// File_MachO: Mach-O files, single-architecture (32 or 64 bits, either byte order) and universal. A universal file
// is walked slice by slice, one "arch" element and one Other stream each. Load commands are not read.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <string>

namespace orbicle {

// The name of a Mach-O or universal magic (the first 4 bytes read big-endian); empty for any other value.
std::string Get_MachO_Magic_Name(std::uint32_t magic);
// "ARM64" for 0x0100000C; "0x" and eight upper-case hexadecimal digits for a CPU the table lacks.
std::string Get_MachO_CpuType_Name(std::uint32_t cputype);
// "Relocatable object" for 1; "0x" and eight upper-case hexadecimal digits for a type the table lacks.
std::string Get_MachO_FileType_Name(std::uint32_t filetype);
// The alignment 2^exponent as text: "8 B", "4 KiB", "16 KiB", "1 MiB"; "2^95" from 90 on.
std::string Build_Alignment_Text(std::uint32_t exponent);

class File_MachO : public File__Analyze {
public:
    struct Slice {
        std::uint64_t Size = 0;
        std::uint32_t Cputype = 0;
        std::uint32_t Align = 0;
    };

    File_MachO();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    std::map<std::uint64_t, Slice> Slices;
    std::map<std::uint64_t, Slice>::iterator Current_Slice = Slices.end();
};

} // namespace orbicle
