// Mach-O: the header of a single-architecture file, or the universal ("fat") header and one element per slice
// (Apple's mach-o/loader.h and mach-o/fat.h layouts).
#include "parsers/archive/File_MachO.h"

namespace orbicle {

namespace {

// The magics are compared as the first 4 bytes read big-endian, whatever the file's own byte
// order. A little-endian 64-bit file begins with the bytes CF FA ED FE and so matches 0xCFFAEDFE,
// the byte-swapped form of 0xFEEDFACF.
constexpr std::uint32_t MachO_Universal_32 = 0xCAFEBABE;
constexpr std::uint32_t MachO_Universal_64 = 0xCAFEBABF;
constexpr std::uint32_t MachO_32_BE = 0xFEEDFACE;
constexpr std::uint32_t MachO_64_BE = 0xFEEDFACF;
constexpr std::uint32_t MachO_32_LE = 0xCEFAEDFE;
constexpr std::uint32_t MachO_64_LE = 0xCFFAEDFE;
// Universal entries kept as slices; later ones are traced only.
constexpr std::size_t MachO_Slices_Maximum = 1024;
// Keeps 2^align within 64 bits: Read_Element_Payload shifts a 64-bit 1 by this exponent, and a
// shift by 64 or more is undefined in C++.
constexpr std::uint32_t MachO_Align_Limit = 64;

bool MachO_Is_Single(std::uint32_t magic) {
    return magic == MachO_32_BE || magic == MachO_64_BE || magic == MachO_32_LE || magic == MachO_64_LE;
}

bool MachO_Is_Universal(std::uint32_t magic) {
    return magic == MachO_Universal_32 || magic == MachO_Universal_64;
}

std::string MachO_Hex8(std::uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

} // namespace

std::string Get_MachO_Magic_Name(std::uint32_t magic) {
    switch (magic) {
    case MachO_Universal_32:
        return "Universal 32-bit";
    case MachO_Universal_64:
        return "Universal 64-bit";
    case MachO_32_BE:
        return "32-bit BE";
    case MachO_64_BE:
        return "64-bit BE";
    case MachO_32_LE:
        return "32-bit LE";
    case MachO_64_LE:
        return "64-bit LE";
    default:
        return {};
    }
}

// The 64-bit types are the 32-bit ones with 0x01000000 added: 7 (i386) becomes 0x01000007
// (x86-64), 12 (ARM) becomes 0x0100000C and 18 (PowerPC) becomes 0x01000012.
std::string Get_MachO_CpuType_Name(std::uint32_t cputype) {
    switch (cputype) {
    case 1:
        return "VAX";
    case 2:
        return "ROMP";
    case 4:
        return "NS32032";
    case 5:
        return "NS32332";
    case 6:
        return "MC680x0";
    case 7:
        return "Intel i386";
    case 8:
        return "MIPS";
    case 9:
        return "NS32352";
    case 11:
        return "HP-PA";
    case 12:
        return "ARM";
    case 13:
        return "MC88000";
    case 14:
        return "SPARC";
    case 15:
        return "Intel i860 (big-endian)";
    case 16:
        return "Intel i860 (little-endian)";
    case 17:
        return "RS/6000";
    case 18:
        return "PowerPC";
    case 0x01000007:
        return "AMD x86-64";
    case 0x0100000C:
        return "ARM64";
    case 0x01000012:
        return "PowerPC 64-bit";
    default:
        return MachO_Hex8(cputype);
    }
}

std::string Get_MachO_FileType_Name(std::uint32_t filetype) {
    switch (filetype) {
    case 1:
        return "Relocatable object";
    case 2:
        return "Demand paged executable";
    case 3:
        return "Shared library";
    case 4:
        return "Core";
    case 5:
        return "Preloaded executable";
    case 6:
        return "Dynamically bound shared library";
    case 7:
        return "Dynamic link editor";
    case 8:
        return "Dynamically bound bundle";
    case 9:
        return "Shared library stub for static linking only";
    case 10:
        return "Companion file with only debug sections";
    case 11:
        return "x86_64 kexts";
    default:
        return MachO_Hex8(filetype);
    }
}

// The tens of the exponent choose the prefix and the units the number: 26 gives 1 << 6 = 64 and
// "KMGTPEZY"[1] = 'M', so "64 MiB". The table reader calls this before it checks the exponent, so
// any 32-bit value can arrive; the limit at 90 keeps the index within the eight letters.
std::string Build_Alignment_Text(std::uint32_t exponent) {
    if (exponent < 10) return std::to_string(1U << exponent) + " B";
    if (exponent < 90) return std::to_string(1U << (exponent % 10)) + ' ' + "KMGTPEZY"[exponent / 10 - 1] + "iB";
    return "2^" + std::to_string(exponent);
}

File_MachO::File_MachO() {
    Parser_Label = "Mach-O";
}

bool File_MachO::Test_File_Header() {
    if (Source_Size != No_Value && Source_Size <= 31) {
        Reject_Parser();
        return false;
    }
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const std::uint32_t magic =
        std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    if (MachO_Is_Single(magic) || MachO_Is_Universal(magic)) {
        Payload_Must_Be_Whole = false;
        return true;
    }
    Reject_Parser();
    return false;
}

// The header at file offset 0 belongs to no element, so it goes straight to Read_Element_Payload,
// the same method that later reads the slices. At any other offset nothing is done here, and the
// element methods take over.
void File_MachO::Parse_Whole_Buffer() {
    if (Source_Offset + Buffer_Cursor == 0) Read_Element_Payload();
}

// Brings the position to the next slice, or to the end of the file once Current_Slice has run out.
// After a slice of 1000 bytes at 4096, with the next one at 8192, the position 5096 leaves a gap
// of 3096 bytes, skipped as padding if the buffer holds it and jumped over otherwise. A slice that
// overlaps the one before it is reached by a jump back.
bool File_MachO::Test_Element_Header() {
    const std::uint64_t target = Current_Slice != Slices.end() ? Current_Slice->first : Source_Size;
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    if (target == No_Value || position == target) return true;
    if (position > target) {
        Jump_To_Offset(target);
        return false;
    }
    const std::uint64_t gap = target - position;
    if (gap > Getter_Bytes_Left()) {
        // The padding runs past the buffer: the next buffer begins at the target.
        Jump_To_Offset(target);
        return false;
    }
    Skip_Bytes(gap, "Padding");
    return true;
}

// A slice has no header of its own around it, so no bytes are read here: the element's size is the
// one the universal table gave.
void File_MachO::Read_Element_Header() {
    Set_Header_Code_Named(0, "arch");
    Set_Header_Size(Current_Slice != Slices.end() ? Current_Slice->second.Size : Source_Size);
}

// Reads either the header at the start of the file or one slice, told apart by at_start. The first
// fills Slices and sets Current_Slice to its first entry; a later call describes the current slice
// and moves the iterator on.
void File_MachO::Read_Element_Payload() {
    const bool at_start = Source_Offset + Buffer_Cursor == 0;
    std::uint32_t magic = 0, cputype = 0, filetype = 0;
    // The header can be read more than once, since a table that ends past the buffer is read again
    // from the start. Entries left from an earlier pass would fail the duplicate-offset check
    // below and get the file rejected.
    if (at_start) {
        Slices.clear();
        Current_Slice = Slices.end();
    }
    Read_UInt32_BE(magic, "magic");
    if (Trace_Active) {
        Trace_FieldInfo_Add_String(Get_MachO_Magic_Name(magic));
        Trace_ElementInfo_Add_String(Get_MachO_Magic_Name(magic));
    }

    if (MachO_Is_Single(magic)) {
        const bool big = magic == MachO_32_BE || magic == MachO_64_BE;
        const bool wide = magic == MachO_64_BE || magic == MachO_64_LE;
        auto read = [&](std::uint32_t& out, const char* name) {
            if (big)
                Read_UInt32_BE(out, name);
            else
                Read_UInt32_LE(out, name);
        };
        read(cputype, "cputype");
        if (Trace_Active) {
            Trace_FieldInfo_Add_String(Get_MachO_CpuType_Name(cputype));
            Trace_ElementInfo_Add_String(Get_MachO_CpuType_Name(cputype));
        }
        std::uint32_t skipped = 0;
        read(skipped, "cpusubtype");
        read(filetype, "filetype");
        read(skipped, "ncmds");
        read(skipped, "sizeofcmds");
        read(skipped, "flags");
        if (wide) read(skipped, "reserved");
        if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "(Not parsed)");
    } else if (MachO_Is_Universal(magic) && !at_start) {
        // A universal file inside a slice is not described; the walk goes on with the next slice.
        if (Current_Slice != Slices.end()) ++Current_Slice;
        return;
    } else if (MachO_Is_Universal(magic)) {
        const bool wide = magic == MachO_Universal_64;
        std::uint32_t count = 0;
        Read_UInt32_BE(count, "nfat_arch");
        if (!Is_Element_Usable()) return;
        const std::uint64_t file_size = Source_Size;
        // An upper limit for the entry count, drawn from the file's size, so that a count out of
        // proportion to the file is rejected before the loop begins. A count of 0 is rejected with
        // it.
        const std::uint64_t bound =
            file_size == No_Value ? No_Value : (file_size < 4 ? 0 : (file_size - 4) / (wide ? 24 : 12));
        if (count == 0 || count > bound) {
            Reject_Parser();
            return;
        }
        bool limit_reported = false;
        Push_Element_Named("nfat_arch_entries");
        for (std::uint32_t index = 0; index < count; ++index) {
            std::uint32_t entry_cputype = 0, align = 0, offset32 = 0, size32 = 0;
            std::uint64_t offset = 0, size = 0;
            Push_Element_Named("arch");
            Read_UInt32_BE(entry_cputype, "cputype");
            if (Trace_Active) {
                Trace_FieldInfo_Add_String(Get_MachO_CpuType_Name(entry_cputype));
                Trace_ElementInfo_Add_String(Get_MachO_CpuType_Name(entry_cputype));
            }
            Skip_UInt32_BE("cpusubtype");
            if (wide) {
                Read_UInt64_BE(offset, "offset");
                Read_UInt64_BE(size, "size");
            } else {
                Read_UInt32_BE(offset32, "offset");
                Read_UInt32_BE(size32, "size");
                offset = offset32;
                size = size32;
            }
            Read_UInt32_BE(align, "align");
            if (Trace_Active) Trace_FieldInfo_Add_String(Build_Alignment_Text(align));
            if (wide) Skip_UInt32_BE("reserved");
            if (!Is_Element_Usable()) {
                // The buffer ended inside the table: wait for more (or give up at the end of the data).
                Pop_Element();
                Pop_Element();
                Slices.clear();
                return;
            }
            // A slice lies after the header and its table: one at the file's start would read the table again,
            // and its slices again, for ever.
            const std::uint64_t table_end = 8 + std::uint64_t{count} * (wide ? 32 : 20);
            // With 2 entries in a 32-bit table, table_end is 8 + 2 * 20 = 48, the lowest offset
            // accepted. The size is compared with file_size - offset, after offset <= file_size
            // has ruled out a wrapped result, because offset + size could overflow with 64-bit
            // fields. Two entries with the same offset are refused, as the offset is the key of
            // Slices.
            const bool valid = align < MachO_Align_Limit && size >= (wide ? 32U : 28U) && offset >= table_end &&
                               (file_size == No_Value || (offset <= file_size && size <= file_size - offset)) &&
                               Slices.find(offset) == Slices.end();
            if (!valid) {
                // Both open elements, the entry and the table, are closed before leaving, and the
                // slices gathered so far are dropped, so that one bad entry leaves none to walk.
                Reject_Parser();
                Pop_Element();
                Pop_Element();
                Slices.clear();
                return;
            }
            if (Slices.size() < MachO_Slices_Maximum) {
                Slices.emplace(offset, Slice{size, entry_cputype, align});
            } else if (!limit_reported) {
                limit_reported = true;
                Report_Parse_Error("Universal entry count is over 1024, the rest is ignored");
            }
            Pop_Element();
        }
        Pop_Element();
        Mark_Element_As_Container();
    }

    // Leaves before the iterator moves, so a slice whose header is not complete is read again as
    // the same slice.
    if (Awaits_More_Data()) return;
    if (Is_Element_Usable()) {
        Accept_Parser();
        constexpr StreamKind G = StreamKind::General;
        if (Slices.empty()) {
            Fill_Field_By_Name(G, 0, "Format", u"Mach-O");
            Fill_Field_By_Name_String(G, 0, "Format_Profile", Get_MachO_FileType_Name(filetype));
            Fill_Field_By_Name_String(G, 0, "Format_Profile", Get_MachO_CpuType_Name(cputype));
            Request_Finish();
            if (!Is_Finished() && Source_Size != No_Value) Jump_To_Offset(Source_Size);
        } else if (!at_start && Current_Slice != Slices.end()) {
            {
                constexpr StreamKind O = StreamKind::Other;
                // The CPU is taken from the universal table's entry and the file type from the
                // header just read in the slice, since the table has no file type.
                const Slice& slice = Current_Slice->second;
                const std::uint64_t stream = Create_Stream(O);
                Fill_Field_By_Name(O, stream, "Type", u"Binary");
                Fill_Field_By_Name(O, stream, "Format", u"Mach-O");
                Fill_Field_By_Name_String(O, stream, "Format_Profile", Get_MachO_FileType_Name(filetype));
                Fill_Field_By_Name_String(O, stream, "Format_Profile", Get_MachO_CpuType_Name(slice.Cputype));
                Fill_Field_By_Name_UInt64(O, stream, "StreamSize", slice.Size);
                // Align has passed the check against 64, so the shift is defined; 14 gives 16384
                // here and "16 KiB" below.
                Fill_Field_By_Name_UInt64(O, stream, "Alignment", std::uint64_t(1) << slice.Align);
                Set_Field_Options(O, stream, "Alignment", "N NIY");
                Fill_Field_By_Name_String(O, stream, "Alignment/String", Build_Alignment_Text(slice.Align));
                Set_Field_Options(O, stream, "Alignment/String", "Y NTN");
            }
        } else if (at_start) {
            Fill_Field_By_Name(G, 0, "Format", u"Mach-O Universal");
        }
    }
    if (Slices.empty()) return;
    // After the last slice the iterator equals end(), which Test_Element_Header takes as a target
    // at the end of the file. Slices is ordered by offset, so the walk goes by position in the
    // file, whatever the order of the table's entries.
    if (at_start)
        Current_Slice = Slices.begin();
    else if (Current_Slice != Slices.end())
        ++Current_Slice;
}

} // namespace orbicle
