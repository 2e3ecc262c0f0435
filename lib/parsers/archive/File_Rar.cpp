#include "parsers/archive/File_Rar.h"

#include "parsers/archive/Whole_File_Skip.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

constexpr std::uint64_t Base_Header_Size = 7;
// RAR 5.0 and later mark their archives "Rar!" 1A 07 01 00; their blocks (sizes in variable-length integers) are
// not walked.
constexpr std::uint64_t Rar5_Signature_Size = 8;

const char* Block_Name(std::uint8_t type) {
    static constexpr const char* Names[] = {"marker block",
                                            "archive header",
                                            "file header",
                                            "old style comment header",
                                            "old style authenticity information",
                                            "old style subblock",
                                            "old style recovery record",
                                            "old style authenticity informatio",
                                            "subblock",
                                            "end of file"};
    return type >= 0x72 && type <= 0x7B ? Names[type - 0x72] : "";
}

const char* Rar_Host_Name(std::uint8_t host) {
    static constexpr const char* Names[] = {"MS DOS", "OS/2", "Win32", "Unix", "Mac OS", "BeOS"};
    return host <= 5 ? Names[host] : "Unknown";
}

const char* Rar_Method_Name(std::uint8_t method) {
    static constexpr const char* Names[] = {"storing",          "fastest compression",
                                            "fast compression", "normal compression",
                                            "good compression", "best compression"};
    return method >= 0x30 && method <= 0x35 ? Names[method - 0x30] : "Unknown";
}

} // namespace

File_Rar::File_Rar() {
    Parser_Label = "RAR";
    // Block data is skipped without being held.
    Payload_Must_Be_Whole = false;
}

bool File_Rar::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held < Base_Header_Size) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if (std::memcmp(bytes, "Rar!\x1A\x07\x00", Base_Header_Size) == 0) return true;
    if (std::memcmp(bytes, "Rar!\x1A\x07\x01", Base_Header_Size) == 0) {
        if (held < Rar5_Signature_Size) return false;
        if (bytes[7] == 0) {
            Rar5 = true;
            return true;
        }
    }
    Reject_Parser("RAR");
    return false;
}

bool File_Rar::Test_Element_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (Rar5) return held >= Rar5_Signature_Size;
    if (held < Base_Header_Size) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const std::uint64_t head_size = std::uint64_t(bytes[5]) | std::uint64_t(bytes[6]) << 8;
    return held >= head_size;
}

void File_Rar::Stop_Walk(const std::string& reason) {
    Report_Parse_Error(reason);
    Run_Finishing();
}

void File_Rar::Read_Element_Header() {
    if (Rar5) {
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        Set_Header_Code_Named(0, "RAR 5 archive");
        Set_Header_Size(Source_Size != No_Value && Source_Size > position &&
                                Source_Size - position > Rar5_Signature_Size
                            ? Source_Size - position
                            : Rar5_Signature_Size);
        return;
    }
    Data_Size = 0;
    std::uint16_t head_size = 0;
    Skip_UInt16_LE("HEAD_CRC");
    Read_UInt8(Block_Type, "HEAD_TYPE");
    Read_UInt16_LE(Block_Flags, "HEAD_FLAGS");
    if (Block_Type == 0x73) {
        Skip_Flag_Bit(Block_Flags, 0, "Volume attribute (archive volume)");
        Skip_Flag_Bit(Block_Flags, 1, "Archive comment present");
        Skip_Flag_Bit(Block_Flags, 2, "Archive lock attribute");
        Skip_Flag_Bit(Block_Flags, 3, "Solid attribute (solid archive)");
        Skip_Flag_Bit(Block_Flags, 4, "New volume naming scheme");
        Skip_Flag_Bit(Block_Flags, 5, "Authenticity information present");
        Skip_Flag_Bit(Block_Flags, 6, "Recovery record present");
        Skip_Flag_Bit(Block_Flags, 7, "Block headers are encrypted");
        Skip_Flag_Bit(Block_Flags, 8, "First volume (set only by RAR 3.0 and later)");
    } else if (Block_Type == 0x74) {
        Skip_Flag_Bit(Block_Flags, 0, "file continued from previous volume");
        Skip_Flag_Bit(Block_Flags, 1, "file continued in next volume");
        Skip_Flag_Bit(Block_Flags, 2, "file encrypted with password");
        Skip_Flag_Bit(Block_Flags, 3, "file comment present");
        Skip_Flag_Bit(Block_Flags, 4, "information from previous files is used");
        Skip_Flag_Bit(Block_Flags, 8, "HIGH_PACK_SIZE and HIGH_UNP_SIZE fields");
        Skip_Flag_Bit(Block_Flags, 9, "FILE_NAME contains usual and encoded unicode");
        Skip_Flag_Bit(Block_Flags, 10, "SALT present");
        Skip_Flag_Bit(Block_Flags, 11, "Version flag.");
        Skip_Flag_Bit(Block_Flags, 12, "Extended time field present");
    }
    Skip_Flag_Bit(Block_Flags, 15, "ADD_SIZE present");
    Large_Size = (Block_Flags & 0x0100) != 0;
    Unicode_Name = (Block_Flags & 0x0200) != 0;
    Has_Salt = (Block_Flags & 0x0400) != 0;
    Extended_Time = (Block_Flags & 0x1000) != 0;
    Has_Add_Size = (Block_Flags & 0x8000) != 0;
    Read_UInt16_LE(head_size, "HEAD_SIZE");
    if (head_size < Base_Header_Size) {
        Stop_Walk("HEAD_SIZE " + std::to_string(head_size) + " is smaller than a block header");
        return;
    }
    // The header's fields are read inside HEAD_SIZE.
    Element_Data_Size = std::min<std::uint64_t>(Element_Data_Size, head_size);
    if (Block_Type == 0x73) {
        Skip_UInt16_LE("RESERVED_1");
        Skip_UInt32_LE("RESERVED_2");
    } else if (Block_Type == 0x74) {
        File_Header();
    } else if (Has_Add_Size) {
        std::uint32_t add_size = 0;
        Read_UInt32_LE(add_size, "ADD_SIZE");
        Data_Size = add_size;
    }
    if (!Is_Element_Usable() || Element_Read_Offset > head_size) {
        Stop_Walk("Fields of the block at offset " + std::to_string(Source_Offset + Buffer_Cursor) +
                  " run past its HEAD_SIZE " + std::to_string(head_size));
        return;
    }
    if (Element_Read_Offset < head_size) Skip_Bytes(head_size - Element_Read_Offset, "REST OF HEADER");
    Set_Header_Code_Named(Block_Type, Block_Name(Block_Type));
    const std::uint64_t size = Data_Size > ~std::uint64_t(0) - head_size ? ~std::uint64_t(0) : head_size + Data_Size;
    Set_Header_Size(size);
}

void File_Rar::File_Header() {
    std::uint32_t pack_size = 0, high_pack_size = 0;
    std::uint8_t host = 0, version = 0, method = 0;
    std::uint16_t name_size = 0;
    Read_UInt32_LE(pack_size, "PACK_SIZE");
    Skip_UInt32_LE("UNP_SIZE");
    Read_UInt8(host, "HOST_OS");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Rar_Host_Name(host));
    Skip_UInt32_LE("FILE_CRC");
    Skip_UInt32_LE("FTIME");
    Read_UInt8(version, "UNP_VER");
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(version / 10) + "." + std::to_string(version % 10));
    Read_UInt8(method, "METHOD");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Rar_Method_Name(method));
    Read_UInt16_LE(name_size, "NAME_SIZE");
    Skip_UInt32_LE("ATTR");
    if (Large_Size) {
        Read_UInt32_LE(high_pack_size, "HIGH_PACK_SIZE");
        Skip_UInt32_LE("HIGH_UNP_SIZE");
    }
    Data_Size = std::uint64_t(high_pack_size) << 32 | pack_size;
    if (!Unicode_Name) {
        Skip_Text_Local(name_size, "FILE_NAME");
    } else if (name_size > Getter_Bytes_Left()) {
        Skip_Bytes(Getter_Bytes_Left(), "Error");
        return;
    } else {
        const std::uint8_t* name = Getter_Position();
        const void* zero = std::memchr(name, 0, name_size);
        if (zero) {
            const std::uint64_t at = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - name);
            Skip_Text_Local(at, "FILE_NAME");
            Skip_UInt8("Zero");
            Skip_Text_UTF16LE(name_size - at - 1, "FILE_NAME");
        } else {
            Skip_Text_UTF8(name_size, "FILE_NAME");
        }
    }
    if (Has_Salt) Skip_UInt64_LE("SALT");
}

void File_Rar::Read_Element_Payload() {
    if (Rar5) {
        Skip_Bytes(Rar5_Signature_Size, "Signature");
        Accept_Parser("RAR");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"RAR");
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", u"Version 5");
        Skip_Rest_Of_File(*this);
        Request_Finish("RAR");
        return;
    }
    if (Block_Type == 0x72) {
        Accept_Parser("RAR");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"RAR");
    }
    // A block whose data runs past the end of the file ends the walk there.
    const std::uint64_t position = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    if (Source_Size != No_Value && (position > Source_Size || Data_Size > Source_Size - position)) {
        Stop_Walk("Data of " + std::to_string(Data_Size) + " bytes at offset " + std::to_string(position) +
                  " runs past the end of the file");
        return;
    }
    Skip_Bytes(Data_Size, "Data");
}

} // namespace orbicle
