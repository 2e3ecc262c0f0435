// ELF: the identification and the header's type, machine and version (System V ABI, ELF header).
#include "parsers/archive/File_Elf.h"

#include <cstring>

namespace orbicle {

namespace {

// Pairs a machine number from the ELF header with the name reported for it.
struct Elf_Name_Row {
    std::uint16_t Value;
    const char* Name;
};

// Searched from the start by value, so the order of the rows has no effect on the result as long
// as each value appears once. The numbering has gaps, such as 6 and 11 to 14, and a number without
// a row is reported in decimal.
constexpr Elf_Name_Row Elf_Machines[] = {
    {1, "AT&T WE 32100"},
    {2, "SUN SPARC"},
    {3, "Intel i386"},
    {4, "Motorola m68k"},
    {5, "Motorola m88k"},
    {7, "Intel i860"},
    {8, "MIPS R3000"},
    {9, "IBM System/370"},
    {10, "MIPS R3000"},
    {15, "HPPA"},
    {17, "Fujitsu VPP500"},
    {18, "Sun v8plus"},
    {19, "Intel i960"},
    {20, "PowerPC"},
    {21, "PowerPC 64-bit"},
    {22, "IBM S390"},
    {36, "NEC V800"},
    {37, "Fujitsu FR20"},
    {38, "TRW RH-32"},
    {39, "Motorola RCE"},
    {40, "ARM"},
    {41, "DEC Alpha"},
    {42, "Hitachi SH"},
    {43, "SPARC v9 64-bit"},
    {44, "Siemens Tricore"},
    {45, "Argonaut RISC Core"},
    {46, "Hitachi H8/300"},
    {47, "Hitachi H8/300H"},
    {48, "Hitachi H8S"},
    {49, "Hitachi H8/500"},
    {50, "Intel IA64"},
    {51, "Stanford MIPS-X"},
    {52, "Motorola Coldfire"},
    {53, "Motorola M68HC12"},
    {54, "Fujitsu MMA"},
    {55, "Siemens PCP"},
    {56, "Sony nCPU"},
    {57, "Denso NDR1"},
    {58, "Motorola Start*Core"},
    {59, "Toyota ME16"},
    {60, "STMicroelectronic ST100"},
    {61, "Advanced Logic Corp. Tinyj"},
    {62, "AMD x86-64"},
    {63, "Sony DSP"},
    {66, "Siemens FX66"},
    {67, "STMicroelectronics ST9+"},
    {68, "STmicroelectronics ST7"},
    {69, "Motorola MC68HC16"},
    {70, "Motorola MC68HC11"},
    {71, "Motorola MC68HC08"},
    {72, "Motorola MC68HC05"},
    {73, "Silicon Graphics SVx"},
    {74, "STMicroelectronics ST19"},
    {75, "DEC VAX"},
    {76, "Axis Communications 32-bit"},
    {77, "Infineon Technologies 32-bit"},
    {78, "Element 14 64-bit"},
    {79, "LSI Logic 16-bit"},
    {80, "MMIX educational 64-bit processor"},
    {81, "Harvard University machine-independent"},
    {82, "SiTera Prism"},
    {83, "Atmel AVR 8-bit"},
    {84, "Fujitsu FR30"},
    {85, "Mitsubishi D10V"},
    {86, "Mitsubishi D30V"},
    {87, "NEC v850"},
    {88, "Mitsubishi M32R"},
    {89, "Matsushita MN10300"},
    {90, "Matsushita MN10200"},
    {91, "picoJava"},
    {92, "OpenRISC 32-bit"},
    {93, "ARC Cores Tangent-A5"},
    {94, "Tensilica Xtensa"},
    {183, "ARM64"},
    {243, "RISC-V"},
};

// Serves the trace only; the name isn't filled into any field. An unlisted value gives an empty
// text rather than its number, unlike the type and machine names.
const char* Elf_OsAbi_Name(std::uint8_t osabi) {
    switch (osabi) {
    case 0:
        return "UNIX System V ABI";
    case 1:
        return "HP-UX";
    case 2:
        return "NetBSD";
    case 3:
        return "Linux";
    case 6:
        return "Sun Solaris";
    case 7:
        return "IBM AIX";
    case 8:
        return "SGI Irix";
    case 9:
        return "FreeBSD";
    case 10:
        return "Compaq TRU64 UNIX";
    case 11:
        return "Novell Modesto";
    case 12:
        return "OpenBSD";
    case 97:
        return "ARM";
    case 255:
        return "Standalone";
    default:
        return "";
    }
}

// Start values that mean "not read". They stay in place when the data encoding byte is neither 1
// nor 2, and the later steps test for them to leave out the version check and the profile fields.
// A header that really holds 0xFFFF as type or machine is treated as absent too.
constexpr std::uint16_t Elf_Absent_16 = 0xFFFF;
constexpr std::uint32_t Elf_Absent_32 = 0xFFFFFFFF;

} // namespace

// Types outside 1 to 4 come back as decimal text, so 0 gives "0" and 0xFE00 gives "65024"; the
// result is never empty.
std::string Get_Elf_Type_Name(std::uint16_t type) {
    switch (type) {
    case 1:
        return "Relocatable";
    case 2:
        return "Executable";
    case 3:
        return "Shared object";
    case 4:
        return "Core";
    default:
        return std::to_string(type);
    }
}

// Returns the first matching row, or the number itself as text: 62 gives "AMD x86-64", 6 gives
// "6".
std::string Get_Elf_Machine_Name(std::uint16_t machine) {
    for (const Elf_Name_Row& row : Elf_Machines)
        if (row.Value == machine) return row.Name;
    return std::to_string(machine);
}

File_Elf::File_Elf() {
    Parser_Label = "ELF";
}

bool File_Elf::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the E of "ELF" would become part of \x7F.
    if (std::memcmp(Buffer_Data + Buffer_Cursor,
                    "\x7F"
                    "ELF",
                    4) == 0)
        return true;
    Reject_Parser("ELF");
    return false;
}

void File_Elf::Parse_Whole_Buffer() {
    if (Is_Accepted()) {
        // Once the file is accepted, later buffers are consumed whole, so the header fields are
        // not read a second time from unrelated data.
        Element_Read_Offset = Buffer_Length - Buffer_Cursor;
        return;
    }
    std::uint16_t type = Elf_Absent_16, machine = Elf_Absent_16;
    std::uint32_t version = Elf_Absent_32;
    std::uint8_t elf_class = 0, data = 0, ident_version = 0, osabi = 0, abi_version = 0;
    // The identification takes 16 bytes: 4 of magic, 5 single-byte fields and 7 reserved. Type,
    // machine and version follow at offsets 16, 18 and 20, so these reads must keep their order
    // and sizes.
    Skip_CharCode4("magic");
    Read_UInt8(elf_class, "class");
    Read_UInt8(data, "data");
    Read_UInt8(ident_version, "version");
    Read_UInt8(osabi, "osabi");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Elf_OsAbi_Name(osabi));
    Read_UInt8(abi_version, "abiversion");
    Skip_Bytes(7, "reserved");
    // This byte gives the byte order of the multi-byte fields after the identification: 1 is
    // little-endian, 2 is big-endian. The machine bytes 3E 00 read as 62 (x86-64) in
    // little-endian, but would read as 15872 in big-endian.
    if (data == 1) {
        Read_UInt16_LE(type, "type");
        if (Trace_Active) Trace_FieldInfo_Add_String(Get_Elf_Type_Name(type));
        Read_UInt16_LE(machine, "machine");
        if (Trace_Active) Trace_FieldInfo_Add_String(Get_Elf_Machine_Name(machine));
        Read_UInt32_LE(version, "version");
    } else if (data == 2) {
        Read_UInt16_BE(type, "type");
        if (Trace_Active) Trace_FieldInfo_Add_String(Get_Elf_Type_Name(type));
        Read_UInt16_BE(machine, "machine");
        if (Trace_Active) Trace_FieldInfo_Add_String(Get_Elf_Machine_Name(machine));
        Read_UInt32_BE(version, "version");
    }
    // Must come before the accept and the fills, so that nothing is reported from reads that left
    // the element unusable.
    if (!Is_Element_Usable()) return;
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Data");

    // The version is stored twice, as one byte in the identification and as 32 bits in the header,
    // and both must agree: 1 and 1 pass, 1 and 2 reject the file. When the byte order was unknown,
    // the second one was never read and the check is skipped.
    if (version != Elf_Absent_32 && version != ident_version) {
        Reject_Parser("ELF");
        return;
    }
    Accept_Parser("ELF");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ELF");
    if (type != Elf_Absent_16)
        Fill_Field_By_Name_String(StreamKind::General, 0, "Format_Profile", Get_Elf_Type_Name(type));
    if (machine != Elf_Absent_16) {
        std::string name = Get_Elf_Machine_Name(machine);
        // Machine 243 covers both register widths, so the class byte decides the suffix: class 2
        // gives "RISC-V 64-bit". Any other class leaves the plain name.
        if (machine == 243 && elf_class == 1) name += " 32-bit";
        if (machine == 243 && elf_class == 2) name += " 64-bit";
        Fill_Field_By_Name_String(StreamKind::General, 0, "Format_Profile", name);
    }
    Request_Finish("ELF");
    // Nothing after the header is read, even when the whole file is asked for.
    if (!Is_Finished() && Source_Size != No_Value) Jump_To_Offset(Source_Size);
}

} // namespace orbicle
