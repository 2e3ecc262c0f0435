// File_Elf: ELF object files, executables, shared objects and core dumps, described by their identification and
// the first fields of their header (type, machine, version). Sections and code are not read.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>

namespace orbicle {

// "Executable" for 2; the decimal number for a type the table lacks.
std::string Get_Elf_Type_Name(std::uint16_t type);
// "AMD x86-64" for 62; the decimal number for a machine the table lacks.
std::string Get_Elf_Machine_Name(std::uint16_t machine);

class File_Elf : public File__Analyze {
public:
    File_Elf();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
