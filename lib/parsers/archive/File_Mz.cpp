// MZ/PE: the DOS header, the PE/COFF headers (Microsoft PE and COFF specification), then the areas visited by
// jumps: ".rdata" (to place the debug directory), the debug directory, ".rsrc", ".sbat" and ".dep-v0".
#include "parsers/archive/File_Mz.h"

#include "Byte_Order.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orbicle {

namespace {

constexpr StreamKind Mz_General = StreamKind::General;
// An "lfanew" beyond this is not waited for: no reader buffer holds more.
constexpr std::uint64_t Mz_Lfanew_Maximum = 16 * 1024 * 1024;
// The resource walk: levels, directory entries and data entries read per file.
constexpr std::uint8_t Mz_Resource_Depth_Maximum = 8;
// The error texts in Count_Resource_Entry spell out 65536 and 4096, so they have to change
// together with these two limits.
constexpr std::uint32_t Mz_Resource_Entries_Maximum = 65536;
constexpr std::uint32_t Mz_Resource_Data_Entries_Maximum = 4096;
// StringFileInfo blocks nested inside one another are not followed deeper than this.
constexpr std::uint8_t Mz_Version_Nesting_Maximum = 16;
// An area is waited for up to this many bytes; beyond, what the buffer holds is read.
constexpr std::uint64_t Mz_Area_Hold_Maximum = 16 * 1024 * 1024;
// The Cargo Auditable inflation, for the trace only.
constexpr std::uint64_t Mz_Inflate_First = 16 * 1024 * 1024;
constexpr std::uint64_t Mz_Inflate_Maximum = 64 * 1024 * 1024;

// The codes start at 1 because a Current_Area of 0 stands for the headers. ".rdata" has to be
// visited before the debug directory: that visit gives the directory its file offset, and
// Goto_Next_Area drops an area whose offset is still 0.
constexpr std::uint8_t Mz_Area_Rdata = 1;
constexpr std::uint8_t Mz_Area_Debug = 2;
constexpr std::uint8_t Mz_Area_Rsrc = 3;
constexpr std::uint8_t Mz_Area_Sbat = 4;
constexpr std::uint8_t Mz_Area_Dep = 5;

// Section names as the 8-byte Name field holds them, read big-endian.
constexpr std::uint64_t Mz_Name_Rdata = 0x2E72646174610000ULL; // ".rdata"
constexpr std::uint64_t Mz_Name_Rsrc = 0x2E72737263000000ULL;  // ".rsrc"
constexpr std::uint64_t Mz_Name_Sbat = 0x2E73626174000000ULL;  // ".sbat"
constexpr std::uint64_t Mz_Name_Dep = 0x2E6465702D763000ULL;   // ".dep-v0"

struct Mz_Machine_Row {
    std::uint16_t Value;
    const char* Name;
};

// Value 0 has an empty name, so a program without PE headers, whose machine stays 0, does not get
// "0x0000" as its profile.
constexpr Mz_Machine_Row Mz_Machines[] = {
    {0x0000, ""},
    {0x014C, "Intel i386"},
    {0x014D, "Intel i860"},
    {0x0162, "MIPS R3000"},
    {0x0166, "MIPS R4000"},
    {0x0168, "MIPS R10000"},
    {0x0169, "MIPS WCE v2"},
    {0x0183, "DEC Alpha"},
    {0x0184, "DEC Alpha AXP"},
    {0x01A2, "Hitachi SH3"},
    {0x01A3, "Hitachi SH3 DSP"},
    {0x01A6, "Hitachi SH4"},
    {0x01A8, "Hitachi SH5"},
    {0x01C0, "ARM"},
    {0x01C2, "ARM Thumb"},
    {0x01C4, "ARM Thumb-2"},
    {0x01D3, "Matsushita AM33"},
    {0x01F0, "Power PC"},
    {0x01F1, "Power PC with FP"},
    {0x0200, "Intel IA64"},
    {0x0266, "MIPS16"},
    {0x0284, "DEC Alpha 64"},
    {0x0366, "MIPS with FPU"},
    {0x0466, "MIPS16 with FPU"},
    {0x0EBC, "EFI"},
    {0x5032, "RISC-V 32-bit"},
    {0x5064, "RISC-V 64-bit"},
    {0x5128, "RISC-V 128-bit"},
    {0x6232, "LoongArch 32-bit"},
    {0x6264, "LoongArch 64-bit"},
    {0x8664, "AMD x86-64"},
    {0x9041, "Mitsubishi M32R"},
    {0xAA64, "ARM64"},
    {0xA641, "ARM64EC"},
    {0xA64E, "ARM64X"},
};

// Indexed by the Subsystem value; the empty entries at 4, 6 and 15 keep the later names in place.
// Read_Headers tests for a value below 17 before it uses the table.
constexpr const char* Mz_Subsystem_Names[17] = {"Unknown",
                                                "Native",
                                                "Windows GUI",
                                                "Windows CUI",
                                                "",
                                                "OS2 CUI",
                                                "",
                                                "POSIX CUI",
                                                "Native Windows",
                                                "Windows CE GUI",
                                                "EFI Application",
                                                "EFI Boot Service Driver",
                                                "EFI Runtime Driver",
                                                "EFI ROM",
                                                "XBOX",
                                                "",
                                                "Windows Boot Application"};

constexpr const char* Mz_Data_Directory_Names[16] = {"Export Table",
                                                     "Import Table",
                                                     "Resource Table",
                                                     "Exception Table",
                                                     "Certificate Table",
                                                     "Base Relocation Table",
                                                     "Debug",
                                                     "Architecture",
                                                     "Global Ptr",
                                                     "TLS Table",
                                                     "Load Config Table",
                                                     "Bound Import",
                                                     "Import Address Table",
                                                     "Delay Import Descriptor",
                                                     "CLR Runtime Header",
                                                     "Reserved"};

constexpr const char* Mz_Dll_Characteristics_Names[16] = {
    "ProcessInit",  "ProcessTerm",     "ThreadInit",         "ThreadTerm",           "",       "High Entropy VA",
    "Dynamic Base", "Force Integrity", "NX Compat",          "No Isolation",         "No SEH", "No Bind",
    "AppContainer", "WDM Drive",       "Control Flow Guard", "Terminal Server Aware"};

struct Mz_Version_Key {
    const char16_t* Key;
    const char* Field;
};

constexpr Mz_Version_Key Mz_Version_Keys[] = {
    {u"CompanyName", "Software_CompanyName"}, {u"FileDescription", "Software_Description"},
    {u"FileVersion", "Software_Version"},     {u"LegalCopyright", "Copyright"},
    {u"ProductName", "Software_Name"},        {u"ProductVersion", "Software_Version"},
};

void Mz_Append_Name(std::string& text, const char* name) {
    if (!text.empty()) text += ", ";
    text += name;
}

std::string Mz_Version_Text(std::uint16_t major, std::uint16_t minor) {
    return std::to_string(major) + '.' + std::to_string(minor);
}

// UTF-16 text ends at its first zero unit.
void Mz_Cut_At_Zero(vosk::WideString& text) {
    const std::size_t zero = text.find(u'\0');
    if (zero != std::u16string::npos) text.resize(zero);
}

} // namespace

std::string Get_Pe_Machine_Name(std::uint16_t machine) {
    for (const Mz_Machine_Row& row : Mz_Machines)
        if (row.Value == machine) return row.Name;
    vosk::WideString hex;
    hex.Format_Hex4(machine);
    return "0x" + hex.Encode_Utf8();
}

// Bit n selects entry n of the name table: 0x8160 has bits 5, 6, 8 and 15 set and gives "High
// Entropy VA, Dynamic Base, NX Compat, Terminal Server Aware".
std::string Build_Pe_DllCharacteristics_Text(std::uint16_t flags) {
    std::string text;
    for (unsigned bit = 0; bit < 16; ++bit)
        if (flags & (1U << bit)) Mz_Append_Name(text, Mz_Dll_Characteristics_Names[bit]);
    return text;
}

File_Mz::File_Mz() {
    Parser_Label = "MZ";
}

bool File_Mz::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < 2) return false;
    if (Buffer_Data[Buffer_Cursor] == 'M' && Buffer_Data[Buffer_Cursor + 1] == 'Z') return true;
    Reject_Parser("MZ");
    return false;
}

// Runs as a small state machine over several buffers: the headers first (Current_Area 0), then one
// area per jump, then nothing more once Done is set. An area ends by being erased from Areas and
// by the call of Goto_Next_Area, which sets the state for the next buffer.
void File_Mz::Parse_Whole_Buffer() {
    if (Done) {
        Element_Read_Offset = Buffer_Length - Buffer_Cursor;
        return;
    }
    if (Current_Area == 0) {
        // Read_Headers goes through the headers in one pass and fills the fields at its end, so it
        // is not started until Headers_Held says that the buffer has all that can be had.
        if (!Headers_Held()) {
            Mark_Element_Waiting();
            return;
        }
        Read_Headers();
        return;
    }

    // The buffer begins at the area's first byte. The area is waited for as far as the file and the limit allow;
    // after that, what the buffer holds is all that is read, and a read past it is untrusted, not waited for.
    const Area area = Areas[Current_Area];
    const std::uint64_t start = Source_Offset + Buffer_Cursor;
    // The smallest of the area's size, 16 MiB and the rest of the file: an area said to be 20480
    // bytes long that starts 1000 bytes before the end of the file waits for 1000. With an unknown
    // file size it is 0, and the area is read from what is there.
    const std::uint64_t wanted =
        Source_Size == No_Value
            ? 0
            : std::min({std::uint64_t(area.Size), Mz_Area_Hold_Maximum, Source_Size > start ? Source_Size - start : 0});
    if (Buffer_Length - Buffer_Cursor < wanted) {
        Mark_Element_Waiting();
        return;
    }
    Element_Stack[Element_Depth].Extent_Complete = true;

    switch (Current_Area) {
    case Mz_Area_Rdata: {
        // Turns the debug directory's virtual address into a file offset: with ".rdata" at address
        // 0x2000 and file offset 0x600, a directory at 0x2010 lies at 0x610. A directory outside
        // ".rdata" keeps offset 0 and is dropped by Goto_Next_Area.
        const auto debug = Areas.find(Mz_Area_Debug);
        if (debug != Areas.end()) {
            // The debug directory may begin at the section's first byte (lld-link puts it there).
            const std::uint64_t va = debug->second.Virtual_Address;
            if (va >= area.Virtual_Address && va - area.Virtual_Address < area.Size) {
                const std::uint64_t offset = std::uint64_t(area.File_Offset) + (va - area.Virtual_Address);
                if (offset <= 0xFFFFFFFFU) debug->second.File_Offset = static_cast<std::uint32_t>(offset);
            }
        }
        break;
    }
    case Mz_Area_Debug:
        Read_Debug_Directory();
        break;
    case Mz_Area_Rsrc:
        Read_Resource_Directory(0);
        break;
    case Mz_Area_Sbat: {
        const std::uint64_t held = Buffer_Length - Buffer_Cursor;
        vosk::WideString text;
        Read_Text_UTF8(std::min<std::uint64_t>(area.Size, held), text, "SBAT");
        Fill_Field_By_Name(Mz_General, 0, "SBAT", text);
        break;
    }
    case Mz_Area_Dep:
        Read_Cargo_Auditable();
        break;
    default:
        break;
    }
    Element_Read_Offset = std::min(Element_Read_Offset, Buffer_Length - Buffer_Cursor);
    // Goto_Next_Area takes the first entry left, so an area that stayed in the map would be jumped
    // to again without end.
    Areas.erase(Current_Area);
    Goto_Next_Area();
}

// Checks in three steps, as each size is known only from the bytes before it: 64 bytes for the DOS
// header, lfanew + 24 for the PE signature and COFF header, then the optional header and 40 bytes
// per section. With lfanew 128, an optional header of 240 bytes and 5 sections, 128 + 24 + 240 +
// 200 = 592 bytes are wanted.
bool File_Mz::Headers_Held() const {
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // Headers further than this are read from what the buffer holds.
    constexpr std::uint64_t Headers_Hold_Maximum = 0x100000;
    const std::uint64_t start = Source_Offset + Buffer_Cursor;
    const std::uint64_t left = Source_Size == No_Value ? No_Value : Source_Size > start ? Source_Size - start : 0;
    // True also when the file ends before that size, or when the size is over 1 MiB. So true does
    // not mean that the bytes are there, and the steps below compare held again before they touch
    // them.
    const auto held_up_to = [&](std::uint64_t size) {
        return held >= std::min(size, left) || size > Headers_Hold_Maximum;
    };
    if (!held_up_to(64)) return false;
    if (held < 64) return true;
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    const std::uint64_t lfanew = vosk::Read_UInt32_LE(b + 60);
    // An lfanew past the file leaves a DOS program, read at once.
    if (left != No_Value && (left < 4 || lfanew > left - 4)) return true;
    if (!held_up_to(lfanew + 24)) return false;
    if (held < lfanew + 24 || std::memcmp(b + lfanew, "PE\0\0", 4) != 0) return true;
    const std::uint64_t sections = vosk::Read_UInt16_LE(b + lfanew + 6);
    const std::uint64_t optional_size = vosk::Read_UInt16_LE(b + lfanew + 20);
    return held_up_to(lfanew + 24 + optional_size + sections * 40);
}

void File_Mz::Read_Headers() {
    std::uint32_t lfanew = 0;
    Push_Element_Named("MZ");
    Skip_CharCode2("magic");
    // These 19 fields of 2 bytes, the magic and the 10 words of res2 make 2 + 38 + 20 = 60 bytes,
    // so lfanew is read at offset 60, the place Headers_Held takes it from.
    for (const char* name : {"cblp", "cp", "crlc", "cparhdr", "minalloc", "maxalloc", "ss", "sp", "csum", "ip", "cs",
                             "lsarlc", "ovno", "res", "res", "res", "res", "oemid", "oeminfo"})
        Skip_UInt16_LE(name);
    for (int k = 0; k < 10; ++k)
        Skip_UInt16_LE("res2");
    Read_UInt32_LE(lfanew, "lfanew");
    // An lfanew past the file, or past what a buffer can hold, leaves a DOS program: nothing is waited for.
    bool dos_only = lfanew > Mz_Lfanew_Maximum;
    if (Source_Size != No_Value && (Source_Size < 4 || lfanew > Source_Size - 4)) dos_only = true;
    if (!dos_only && lfanew > Element_Read_Offset) Skip_Bytes(lfanew - Element_Read_Offset, "MZ data");
    Pop_Element();
    // An lfanew below 64 puts the PE header inside the DOS header just read, so the read offset
    // goes back to it. This comes after Pop_Element, when the "MZ" element is closed.
    if (!dos_only && lfanew < Element_Read_Offset && Is_Element_Usable()) Element_Read_Offset = lfanew;

    std::uint16_t machine = 0, sections = 0, optional_size = 0, characteristics = 0, magic = 0;
    std::uint16_t subsystem_major = 0, subsystem_minor = 0, subsystem = 0, dll_characteristics = 0;
    std::uint32_t time_stamp = 0;
    std::uint8_t linker_major = 0, linker_minor = 0;
    std::uint32_t signature = 0;
    // The peek leaves the signature in place for the "PE" element to read. Read big-endian, the
    // characters "PE" and two zero bytes give 0x50450000; with dos_only set the value stays 0, and
    // the whole PE block is passed over.
    if (!dos_only && Is_Element_Usable()) Peek_UInt32_BE(signature);
    if (signature == 0x50450000 && Is_Element_Usable()) {
        Push_Element_Named("PE");
        Skip_CharCode4("Signature");
        Push_Element_Named("COFF File Header");
        Read_UInt16_LE(machine, "Machine");
        if (Trace_Active) Trace_FieldInfo_Add_String(Get_Pe_Machine_Name(machine));
        Read_UInt16_LE(sections, "NumberOfSections");
        Read_UInt32_LE(time_stamp, "TimeDateStamp");
        if (Trace_Active) {
            vosk::WideString date;
            date.Format_Date_Seconds1970_Int32u(time_stamp);
            Trace_FieldInfo_Add_WideString(date);
        }
        Skip_UInt32_LE("PointerToSymbolTable");
        Skip_UInt32_LE("NumberOfSymbols");
        Read_UInt16_LE(optional_size, "SizeOfOptionalHeader");
        Read_UInt16_LE(characteristics, "Characteristics");
        Pop_Element();

        if (optional_size >= 20) {
            Push_Element_Named("Optional Header");
            Read_UInt16_LE(magic, "Magic");
            if (Trace_Active)
                Trace_FieldInfo_Add_Text(magic == 0x10B   ? "PE32"
                                         : magic == 0x20B ? "PE32+"
                                         : magic == 0x107 ? "ROM"
                                                          : "");
            Read_UInt8(linker_major, "MajorLinkerVersion");
            Read_UInt8(linker_minor, "MinorLinkerVersion");
            for (const char* name : {"SizeOfCode", "SizeOfInitializedData", "SizeOfUninitializedData",
                                     "AddressOfEntryPoint", "BaseOfCode"})
                Skip_UInt32_LE(name);
            if (magic == 0x10B) Skip_UInt32_LE("BaseOfData");
            if (optional_size > 24) {
                // PE32 has BaseOfData and ImageBase of 4 bytes each, PE32+ one ImageBase of 8, so
                // SectionAlignment lies 32 bytes into the optional header in both. The magic has
                // to be known before these fields are read.
                if (magic == 0x10B) Skip_UInt32_LE("ImageBase");
                if (magic == 0x20B) Skip_UInt64_LE("ImageBase");
                Skip_UInt32_LE("SectionAlignment");
                Skip_UInt32_LE("FileAlignment");
                for (const char* name : {"MajorOperatingSystemVersion", "MinorOperatingSystemVersion",
                                         "MajorImageVersion", "MinorImageVersion"})
                    Skip_UInt16_LE(name);
                Read_UInt16_LE(subsystem_major, "MajorSubsystemVersion");
                Read_UInt16_LE(subsystem_minor, "MinorSubsystemVersion");
                for (const char* name : {"Win32VersionValue", "SizeOfImage", "SizeOfHeaders", "CheckSum"})
                    Skip_UInt32_LE(name);
                Read_UInt16_LE(subsystem, "Subsystem");
                if (Trace_Active && subsystem < 17) Trace_FieldInfo_Add_Text(Mz_Subsystem_Names[subsystem]);
                Read_UInt16_LE(dll_characteristics, "DllCharacteristics");
                if (Trace_Active) Trace_FieldInfo_Add_String(Build_Pe_DllCharacteristics_Text(dll_characteristics));
                for (const char* name :
                     {"SizeOfStackReserve", "SizeOfStackCommit", "SizeOfHeapReserve", "SizeOfHeapCommit"}) {
                    if (magic == 0x10B) Skip_UInt32_LE(name);
                    if (magic == 0x20B) Skip_UInt64_LE(name);
                }
                Skip_UInt32_LE("LoaderFlags");
                std::uint32_t directory_count32 = 0;
                Read_UInt32_LE(directory_count32, "NumberOfRvaAndSizes");
                std::uint64_t directory_count = directory_count32;
                // The count comes from the file and may be any 32-bit number, so it is limited by
                // the bytes left, at 8 per entry, before the loop. Entries past the sixteenth are
                // still read, but without a name in the trace.
                Clamp_Count_To_Element(directory_count, Getter_Bytes_Left(), 8, "NumberOfRvaAndSizes");
                for (std::uint64_t index = 0; index < directory_count; ++index) {
                    std::uint32_t address = 0, size = 0;
                    Push_Element_Named("Data Directory");
                    if (Trace_Active && index < 16) Trace_ElementInfo_Add_Text(Mz_Data_Directory_Names[index]);
                    Read_UInt32_LE(address, "VirtualAddress");
                    Read_UInt32_LE(size, "Size");
                    Pop_Element();
                    // Entry 6 is the debug directory. It is given as a virtual address, so its
                    // file offset is 0 until the visit to ".rdata".
                    if (index == 6 && Is_Element_Usable()) Areas.emplace(Mz_Area_Debug, Area{address, size, 0});
                }
            }
            Pop_Element();
        }

        if (optional_size > 24) {
            std::uint64_t count = sections;
            Clamp_Count_To_Element(count, Getter_Bytes_Left(), 40, "NumberOfSections");
            for (std::uint64_t index = 0; index < count; ++index) {
                std::uint64_t name = 0;
                std::uint32_t virtual_size = 0, virtual_address = 0, raw_offset = 0;
                Push_Element_Named("Section Header");
                Read_CharCode8(name, "Name");
                if (Trace_Active) {
                    vosk::WideString high, low;
                    high.Format_Code4(static_cast<std::uint32_t>(name >> 32));
                    low.Format_Code4(static_cast<std::uint32_t>(name));
                    Trace_ElementInfo_Add_WideString(high + low);
                }
                Read_UInt32_LE(virtual_size, "VirtualSize");
                Read_UInt32_LE(virtual_address, "VirtualAddress");
                Skip_UInt32_LE("SizeOfRawData");
                Read_UInt32_LE(raw_offset, "PointerToRawData");
                Skip_UInt32_LE("PointerToRelocations");
                Skip_UInt32_LE("PointerToLinenumbers");
                Skip_UInt16_LE("NumberOfRelocations");
                Skip_UInt16_LE("NumberOfLinenumbers");
                Skip_UInt32_LE("Characteristics");
                Pop_Element();
                if (!Is_Element_Usable()) continue;
                // VirtualSize serves as the area's length; SizeOfRawData is rounded up to the file
                // alignment and so may count padding.
                const Area area{virtual_address, virtual_size, raw_offset};
                if (name == Mz_Name_Rdata) Areas.emplace(Mz_Area_Rdata, area);
                if (name == Mz_Name_Rsrc) Areas.emplace(Mz_Area_Rsrc, area);
                if (name == Mz_Name_Sbat) Areas.emplace(Mz_Area_Sbat, area);
                if (name == Mz_Name_Dep) Areas.emplace(Mz_Area_Dep, area);
            }
        }
        Pop_Element();
    }
    // Nothing has been accepted or filled yet at this point. The areas gathered so far are dropped
    // too, as emplace would keep their old values on a new pass.
    if (!Is_Element_Usable()) {
        Areas.clear();
        return;
    }

    Accept_Parser("MZ");
    Fill_Field_By_Name(Mz_General, 0, "Format", u"MZ");
    // The DLL bit is tested first because a DLL normally has the executable bit 0x0002 set too.
    if (characteristics & 0x2000)
        Fill_Field_By_Name(Mz_General, 0, "Format_Profile", u"DLL");
    else if (characteristics & 0x0002)
        Fill_Field_By_Name(Mz_General, 0, "Format_Profile", u"Executable");
    Fill_Field_By_Name_String(Mz_General, 0, "Format_Profile", Get_Pe_Machine_Name(machine));
    if (time_stamp != 0) {
        vosk::WideString date;
        date.Format_Date_Seconds1970_Int32u(time_stamp);
        if (date.compare(0, 4, u"UTC ") == 0) date.erase(0, 4);
        if (!date.empty()) date += u" UTC";
        Fill_Field_By_Name(Mz_General, 0, "Encoded_Date", date);
    }
    if (linker_major != 0)
        Fill_Field_By_Name_String(Mz_General, 0, "Linker_Version", Mz_Version_Text(linker_major, linker_minor));
    if (subsystem < 17) Fill_Field_By_Name_Text(Mz_General, 0, "Subsystem_Name", Mz_Subsystem_Names[subsystem]);
    if (subsystem_major != 0)
        Fill_Field_By_Name_String(Mz_General, 0, "Subsystem_Version",
                                  Mz_Version_Text(subsystem_major, subsystem_minor));
    Fill_Field_By_Name_String(Mz_General, 0, "Format_Settings", Build_Pe_DllCharacteristics_Text(dll_characteristics));
    Goto_Next_Area();
}

// Offset 0 means that the area has no place in the file, as with a debug directory outside
// ".rdata" or a section without raw data; such entries are thrown away until one can be jumped to.
// Current_Area is set before the jump because Parse_Whole_Buffer picks the reader by it when the
// next buffer comes.
void File_Mz::Goto_Next_Area() {
    while (!Areas.empty()) {
        const auto first = Areas.begin();
        if (first->second.File_Offset != 0) {
            Current_Area = first->first;
            Jump_To_Offset(first->second.File_Offset);
            return;
        }
        Areas.erase(first);
    }
    Done = true;
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    Request_Finish("MZ");
    // Nothing after the areas is read, even when the whole file is asked for.
    if (!Is_Finished() && Source_Size != No_Value) Jump_To_Offset(Source_Size);
}

// The position counts from the buffer's start, which for an area is its first byte. When false
// comes back the read offset is left as it was, and the resource walk goes on with its next entry.
bool File_Mz::Move_To_Position(std::uint64_t position) {
    if (position >= Buffer_Length - Buffer_Cursor) {
        if (Trace_Active) Trace_Field_Add_UInt64("Position outside the buffer, not read", position);
        return false;
    }
    Element_Read_Offset = position;
    return true;
}

// Takes an offset counted from the start of the file. With the buffer starting at 0x3000, 0x30A0
// becomes position 0xA0, while 0x2FFF is refused, since the subtraction would wrap to a huge
// number.
bool File_Mz::Move_To_File_Offset(std::uint64_t offset) {
    const std::uint64_t start = Source_Offset + Buffer_Cursor;
    if (offset < start) {
        if (Trace_Active) Trace_Field_Add_UInt64("Offset before the buffer, not read", offset);
        return false;
    }
    return Move_To_Position(offset - start);
}

// Aligns on the file offset, not on the start of the block. At 1002 the remainder is 2 and 2 bytes
// are skipped; at 1004 it is 0, and the outer % 4 turns the resulting 4 into 0.
void File_Mz::Skip_Padding_To_4() {
    const std::uint64_t at = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t padding = (4 - at % 4) % 4;
    if (padding != 0) Skip_Bytes(std::min(padding, Getter_Bytes_Left()), "Padding");
}

void File_Mz::Read_Debug_Directory() {
    const std::uint64_t end = Element_Read_Offset + Areas[Mz_Area_Debug].Size;
    std::uint32_t extended_offset = 0;
    // An entry takes 28 bytes, so a directory of 84 bytes has three, and a remainder under 28 is
    // left alone. The pointer of a type 20 entry is only noted here and followed after the loop,
    // because a move inside it would lose the place in the table.
    while (end - Element_Read_Offset >= 28 && Is_Element_Usable()) {
        std::uint32_t type = 0, raw_offset = 0;
        Push_Element_Named("Image Debug Directory");
        Skip_UInt32_LE("Characteristics");
        Skip_UInt32_LE("TimeDateStamp");
        Skip_UInt16_LE("MajorVersion");
        Skip_UInt16_LE("MinorVersion");
        Read_UInt32_LE(type, "Type");
        Skip_UInt32_LE("SizeOfData");
        Skip_UInt32_LE("AddressOfRawData");
        Read_UInt32_LE(raw_offset, "PointerToRawData");
        Pop_Element();
        if (type == 20 && Is_Element_Usable()) extended_offset = raw_offset;
    }
    if (extended_offset == 0 || !Move_To_File_Offset(extended_offset)) return;
    std::uint16_t extended = 0;
    Read_UInt16_LE(extended, "ExtendedDllCharacteristics");
    if (!Is_Element_Usable() || extended == 0) return;
    // Read_Headers has filled Format_Settings by now; its text is read back and the new names are
    // put after it, so the first flags are kept.
    std::string text = Query_Field_By_Name_Ref(Mz_General, 0, "Format_Settings").Encode_Utf8();
    if (extended & 0x0001) Mz_Append_Name(text, "CET compatible");
    if (extended & 0x0040) Mz_Append_Name(text, "Forward CFI compatible");
    Fill_Field_By_Name_String(Mz_General, 0, "Format_Settings", text, true);
}

// Asked before an entry is read. Directory entries and data entries have separate counters, but
// either limit stops the whole walk: Resource_Walk_Stopped stays set, so later calls return false
// at once and the error is reported a single time.
bool File_Mz::Count_Resource_Entry(bool data_entry) {
    if (Resource_Walk_Stopped) return false;
    const bool over = data_entry ? Resource_Data_Entries_Read >= Mz_Resource_Data_Entries_Maximum
                                 : Resource_Entries_Read >= Mz_Resource_Entries_Maximum;
    if (over) {
        Resource_Walk_Stopped = true;
        Report_Parse_Error(data_entry ? "Resource data entry count is over 4096, the rest is ignored"
                                      : "Resource entry count is over 65536, the rest is ignored");
        return false;
    }
    ++(data_entry ? Resource_Data_Entries_Read : Resource_Entries_Read);
    return true;
}

// Type and name travel down the tree through Resource_Types and Resource_Names, keyed by offset:
// an entry stores them for its target, and the directory or data entry at that offset looks them
// up. An ID of 16 at the root marks its subdirectory with type 16; the entries below, with IDs
// such as 1 and 1033, pass on 16 and not their own ID, so the data entry ends with 16.
void File_Mz::Read_Resource_Directory(std::uint8_t depth) {
    const std::uint32_t offset = static_cast<std::uint32_t>(Element_Read_Offset);
    const auto named = Resource_Names.find(offset);
    const bool has_name = named != Resource_Names.end();
    const vosk::WideString name = has_name ? named->second : vosk::WideString();
    const auto typed = Resource_Types.find(offset);
    const bool has_type = typed != Resource_Types.end();
    const std::uint32_t type = has_type ? typed->second : 0;

    std::uint16_t named_count = 0, id_count = 0;
    Push_Element_Named("Resource Directory Table");
    Skip_UInt32_LE("Characteristics");
    Skip_UInt32_LE("TimeDateStamp");
    Skip_UInt16_LE("MajorVersion");
    Skip_UInt16_LE("MinorVersion");
    Read_UInt16_LE(named_count, "NumberOfNamedEntries");
    Read_UInt16_LE(id_count, "NumberOfIdEntries");
    Pop_Element();

    std::vector<std::uint32_t> directories, data_entries;
    const std::uint32_t total = std::uint32_t(named_count) + id_count;
    for (std::uint32_t index = 0; index < total && Is_Element_Usable(); ++index) {
        if (!Count_Resource_Entry(false)) break;
        const bool is_named = index < named_count;
        std::uint32_t name_or_id = 0, target = 0;
        Push_Element_Named("Resource Directory Entry");
        Read_UInt32_LE(name_or_id, is_named ? "NameOffset" : "Id");
        Read_UInt32_LE(target, "OffsetToDirectory");
        Pop_Element();
        if (!Is_Element_Usable()) break;
        // The top bit tells a subdirectory from a data entry, and the other 31 bits are the offset
        // from the start of the section: 0x80000120 is a directory at 0x120, 0x450 a data entry at
        // 0x450.
        const std::uint32_t target_offset = target & 0x7FFFFFFF;
        (target & 0x80000000 ? directories : data_entries).push_back(target_offset);
        if (is_named) {
            vosk::WideString string;
            if (name_or_id & 0x80000000) {
                // The string lies elsewhere in the section, so the read offset is saved and then
                // restored for the next entry. Length counts UTF-16 units of two bytes. A string
                // that cannot be reached, or that runs past the buffer, leaves an empty name for
                // the target.
                const std::uint64_t back = Element_Read_Offset;
                if (Move_To_Position(name_or_id & 0x7FFFFFFF)) {
                    std::uint16_t length = 0;
                    Push_Element_Named("Resource Directory String");
                    Read_UInt16_LE(length, "Length");
                    if (std::uint64_t(length) * 2 <= Getter_Bytes_Left())
                        Read_Text_UTF16LE(std::uint64_t(length) * 2, string, "Unicode String");
                    else if (Trace_Active)
                        Trace_Field_Add_UInt16("Length beyond the buffer, not read", length);
                    Pop_Element();
                }
                Element_Read_Offset = back;
            }
            Resource_Names.emplace(target_offset, string);
        } else {
            if (has_name) Resource_Names.emplace(target_offset, name);
            Resource_Types.emplace(target_offset, has_type ? type : name_or_id);
        }
    }

    for (const std::uint32_t directory : directories) {
        if (Resource_Walk_Stopped) return;
        // Bounds the recursion: a directory offset already entered from here is skipped, so a tree
        // that points back into itself comes to an end, and levels beyond 8 are left out.
        if (depth >= Mz_Resource_Depth_Maximum || Visited_Directories.count(directory)) continue;
        Visited_Directories.insert(directory);
        if (!Move_To_Position(directory)) continue;
        Read_Resource_Directory(static_cast<std::uint8_t>(depth + 1));
    }

    const Area& section = Areas[Mz_Area_Rsrc];
    for (const std::uint32_t entry : data_entries) {
        if (Resource_Walk_Stopped || !Count_Resource_Entry(true)) return;
        if (!Move_To_Position(entry)) continue;
        const auto entry_name = Resource_Names.find(entry);
        const auto entry_type = Resource_Types.find(entry);
        std::uint32_t data_address = 0;
        Push_Element_Named("Resource Data Entry");
        Read_UInt32_LE(data_address, "OffsetToData");
        Skip_UInt32_LE("Size");
        Skip_UInt32_LE("CodePage");
        Skip_UInt32_LE("Reserved");
        Pop_Element();
        if (!Is_Element_Usable()) return;
        // Offset 0 of the section is the root directory: data there is not data.
        const std::uint64_t va = section.Virtual_Address;
        if (!(va < data_address && data_address - va < section.Size)) continue;
        // OffsetToData is a virtual address, unlike the offsets in the directories: with the
        // section at address 0x5000 and file offset 0x3000, 0x50A0 leads to file offset 0x30A0.
        const std::uint64_t data_offset = std::uint64_t(section.File_Offset) + (data_address - va);
        if (entry_name != Resource_Names.end() && entry_name->second == u"BOOTMGRSECURITYVERSIONNUMBER") {
            if (!Move_To_File_Offset(data_offset)) continue;
            std::uint16_t minor = 0, major = 0;
            Push_Element_Named("BOOTMGRSECURITYVERSIONNUMBER");
            // The minor number comes first: the bytes 01 00 02 00 give "2.1".
            Read_UInt16_LE(minor, "MinorVersion");
            Read_UInt16_LE(major, "MajorVersion");
            if (Is_Element_Usable())
                Fill_Field_By_Name_String(Mz_General, 0, "BootMgrSecurity_Version", Mz_Version_Text(major, minor));
            Pop_Element();
        } else if (entry_type != Resource_Types.end() && entry_type->second == 16) {
            if (!Move_To_File_Offset(data_offset)) continue;
            vosk::WideString key;
            Push_Element_Named("VS_VERSIONINFO");
            Skip_UInt16_LE("wLength");
            Skip_UInt16_LE("wValueLength");
            Skip_UInt16_LE("wType");
            // "VS_VERSION_INFO" has 15 characters and a closing zero, which makes 16 units or 32
            // bytes. The cut at the zero lets the comparison below hold, as the text read may
            // still include it.
            Read_Text_UTF16LE(32, key, "szKey");
            Mz_Cut_At_Zero(key);
            if (key == u"VS_VERSION_INFO" && Is_Element_Usable()) {
                Skip_Padding_To_4();
                Push_Element_Named("VS_FIXEDFILEINFO");
                for (const char* field : {"dwSignature", "dwStrucVersion", "dwFileVersionMS", "dwFileVersionLS",
                                          "dwProductVersionMS", "dwProductVersionLS", "dwFileFlagsMask", "dwFileFlags",
                                          "dwFileOS", "dwFileType", "dwFileSubtype", "dwFileDateMS", "dwFileDateLS"})
                    Skip_UInt32_LE(field);
                Pop_Element();
                Skip_Padding_To_4();
                Push_Element();
                // The nesting count starts afresh for each version resource. Level 0 reads one
                // block, the first after the fixed part, and goes deeper only if its key is
                // "StringFileInfo".
                Version_Nesting = 0;
                Read_Version_Block(0);
                Pop_Element();
            }
            Pop_Element();
        }
    }
}

// Follows the nesting of a version resource by calling itself: level 0 expects "StringFileInfo",
// level 1 a string table, whose key has 8 characters, and level 2 one key with its value. A key
// that does not fit at level 0 or 1 ends the call with the rest of the block unread.
void File_Mz::Read_Version_Block(std::uint8_t level) {
    const std::uint64_t start = Element_Read_Offset;
    std::uint16_t length = 0, value_length = 0;
    Read_UInt16_LE(length, "wLength");
    Read_UInt16_LE(value_length, "wValueLength");
    Skip_UInt16_LE("wType");
    if (!Is_Element_Usable()) return;

    // The key runs to its zero unit, within 128 bytes and the buffer.
    const std::uint64_t look = std::min<std::uint64_t>(128, Getter_Bytes_Left()) & ~std::uint64_t(1);
    const std::uint8_t* bytes = Getter_Position();
    std::uint64_t key_size = 0;
    // The limit is even, so the second byte of each pair is inside the range too. The loop stops
    // at a pair of zero bytes, and the key is read without it; the zero unit is stepped over
    // afterwards.
    while (key_size < look && (bytes[key_size] | bytes[key_size + 1]) != 0)
        key_size += 2;
    vosk::WideString key;
    Read_Text_UTF16LE(key_size, key, "szKey");
    if (Getter_Bytes_Left() >= 2) Element_Read_Offset += 2;
    Skip_Padding_To_4();

    vosk::WideString value;
    if (key == u"StringFileInfo") {
        Label_Element_Wide(key);
        if (Version_Nesting >= Mz_Version_Nesting_Maximum) {
            Report_Parse_Error("StringFileInfo nesting is over 16, the rest is ignored");
            return;
        }
        ++Version_Nesting;
        Push_Element_Named("StringTable");
        Read_Version_Block(1);
        Pop_Element();
    } else if (key.size() == 8 && level == 1) {
        // A string's own wLength is not used to find the next one: the loop goes on from where the
        // last read stopped. A pass reads at least the 6 bytes of lengths and type, or leaves the
        // element unusable, so the loop ends whatever values the file holds.
        while (Element_Read_Offset + 6 < start + length && Is_Element_Usable()) {
            Push_Element_Named("String");
            Read_Version_Block(2);
            Pop_Element();
        }
    } else if (level == 2) {
        // The value length is taken as UTF-16 units, so 8 stands for 16 bytes; what follows the
        // first zero is cut off.
        Read_Text_UTF16LE(std::uint64_t(value_length) * 2, value, "Value");
        Mz_Cut_At_Zero(value);
    } else {
        return;
    }
    Skip_Padding_To_4();

    if (level != 2 || !Is_Element_Usable()) return;
    for (const Mz_Version_Key& row : Mz_Version_Keys)
        if (key == row.Key) {
            Fill_Field_By_Name(Mz_General, 0, row.Field, value);
            return;
        }
    const std::string field = key.Encode_Utf8();
    if (!field.empty()) Fill_Field_By_Name(Mz_General, 0, field.c_str(), value);
}

// The data are inflated only to be shown in the trace; the field at the end is filled even when
// the trace is off or the inflation fails.
void File_Mz::Read_Cargo_Auditable() {
    const std::uint64_t size = std::min<std::uint64_t>(Areas[Mz_Area_Dep].Size, Getter_Bytes_Left());
    if (Trace_Active && size != 0) {
        z_stream stream{};
        if (inflateInit(&stream) == Z_OK) {
            // Deflate cannot expand data by much more than 1032 to 1, so size * 1024 + 1024 suits
            // small inputs: 10 bytes get a buffer of 11264. From 16 KiB of input on, the 16 MiB
            // limit takes over.
            std::vector<std::uint8_t> output(static_cast<std::size_t>(std::min(Mz_Inflate_First, size * 1024 + 1024)));
            stream.next_in = const_cast<Bytef*>(Getter_Position());
            stream.avail_in = static_cast<uInt>(std::min<std::uint64_t>(size, 0xFFFFFFFFU));
            std::uint64_t produced = 0;
            for (;;) {
                stream.next_out = output.data() + produced;
                stream.avail_out = static_cast<uInt>(output.size() - produced);
                const int result = inflate(&stream, Z_NO_FLUSH);
                produced = output.size() - stream.avail_out;
                // Goes on only when the output is full and zlib still reports Z_OK; room left in
                // the output means that the input has run out. What was produced up to an error or
                // the 64 MiB limit is still shown.
                if (result != Z_OK || stream.avail_out != 0 || produced >= Mz_Inflate_Maximum) break;
                output.resize(static_cast<std::size_t>(std::min(produced * 4, Mz_Inflate_Maximum)));
            }
            inflateEnd(&stream);
            vosk::WideString text;
            text.Decode_Utf8_Range(reinterpret_cast<const char*>(output.data()), 0, static_cast<std::size_t>(produced));
            Trace_Field_Add_WideString("Cargo Auditable JSON Data", text);
        }
    }
    // Inflation reads through a pointer and does not move the read offset, so the area is stepped
    // over here, traced or not.
    Element_Read_Offset += size;
    Fill_Field_By_Name(Mz_General, 0, "CargoAuditable_Present", u"Yes");
}

} // namespace orbicle
