#include "parsers/archive/File_Zip.h"

#include <cstring>
#include <string>

namespace orbicle {

namespace {

constexpr std::uint32_t Local_File_Signature = 0x04034B50;
constexpr std::uint32_t Central_Directory_Signature = 0x02014B50;
constexpr std::uint32_t Digital_Signature_Signature = 0x05054B50;
constexpr std::uint32_t End_Signature = 0x06054B50;
constexpr std::uint32_t Zip64_End_Signature = 0x06064B50;
constexpr std::uint32_t Zip64_Locator_Signature = 0x07064B50;
constexpr std::uint32_t Extra_Data_Signature = 0x08064B50;
constexpr std::uint64_t End_Record_Size = 22;
constexpr std::uint64_t Zip64_End_Fixed_Size = 44; // the size of a record without extensible data

const char* Zip_Host_Name(std::uint8_t host) {
    static constexpr const char* Names[20] = {"MS-DOS and OS/2 (FAT / VFAT / FAT32 file systems)",
                                              "Amiga",
                                              "OpenVMS",
                                              "UNIX",
                                              "VM/CMS",
                                              "Atari ST",
                                              "OS/2 H.P.F.S.",
                                              "Macintosh",
                                              "Z-System",
                                              "CP/M",
                                              "Windows NTFS",
                                              "MVS (OS/390 - Z/OS)",
                                              "VSE",
                                              "Acorn Risc",
                                              "VFAT",
                                              "alternate MVS",
                                              "BeOS",
                                              "Tandem",
                                              "OS/400",
                                              "OS/X (Darwin)"};
    return host < 20 ? Names[host] : "unused";
}

const char* Zip_Method_Name(std::uint16_t method) {
    static constexpr const char* Names[20] = {"stored (no compression)",
                                              "Shrunk",
                                              "Reduced with compression factor 1",
                                              "Reduced with compression factor 2",
                                              "Reduced with compression factor 3",
                                              "Reduced with compression factor 4",
                                              "Imploded",
                                              "Tokenizing compression algorithm",
                                              "Deflated",
                                              "Enhanced Deflating using Deflate64(tm)",
                                              "PKWARE Data Compression Library Imploding (old IBM TERSE)",
                                              "Reserved by PKWARE",
                                              "compressed using BZIP2 algorithm",
                                              "Reserved by PKWARE",
                                              "LZMA (EFS)",
                                              "Reserved by PKWARE",
                                              "Reserved by PKWARE",
                                              "Reserved by PKWARE",
                                              "File is compressed using IBM TERSE (new)",
                                              "IBM LZ77 z Architecture (PFS)"};
    if (method < 20) return Names[method];
    if (method == 97) return "WavPack compressed data";
    if (method == 98) return "PPMd version I, Rev 1";
    return nullptr;
}

} // namespace

File_Zip::File_Zip() {
    Parser_Label = "Zip";
}

bool File_Zip::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "PK\x03\x04", 4) != 0) {
        Reject_Parser("ZIP");
        return false;
    }
    Accept_Parser();
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ZIP");
    Signature = 0;
    Local_File_State = 0;
    End_Seen = false;
    // The end record without a comment is the last 22 bytes; a shorter file has nothing more to read.
    if (Source_Size != No_Value)
        Jump_To_Offset(Source_Size >= End_Record_Size ? Source_Size - End_Record_Size : Source_Size);
    return true;
}

void File_Zip::End_Walk() {
    Stop = true;
    Request_Finish();
    if (!Is_Finished() && Source_Size != No_Value) Jump_To_Offset(Source_Size);
}

// The record's bytes are held, or the pass stops: it waits for them when they can be in the file, else the walk
// ends with a message.
bool File_Zip::Has_Bytes(std::uint64_t size, const char* record) {
    const std::uint64_t position = Position();
    if (Source_Size != No_Value && (position > Source_Size || size > Source_Size - position)) {
        Report_Parse_Error(std::string(record) + " of " + std::to_string(size) + " bytes at offset " +
                           std::to_string(position) + " runs past the end of the file");
        End_Walk();
        return false;
    }
    if (Getter_Bytes_Left() >= size) return true;
    Stop = true;
    if (Element_Read_Offset == Pass_Start)
        Mark_Element_Waiting();
    else
        Jump_To_Offset(position);
    return false;
}

void File_Zip::Parse_Whole_Buffer() {
    Stop = false;
    Pass_Start = Element_Read_Offset;
    while (!Stop && !Is_Finished()) {
        if (Signature == 0) {
            if (Getter_Bytes_Left() < 4) {
                if (Source_Size != No_Value && Source_Size - Position() < 4) {
                    if (Getter_Bytes_Left()) Skip_Bytes(Getter_Bytes_Left(), "Data");
                    End_Walk();
                } else if (Element_Read_Offset == Pass_Start) {
                    Mark_Element_Waiting();
                } else {
                    Jump_To_Offset(Position());
                }
                return;
            }
            Peek_UInt32_LE(Signature);
        }
        if (!Read_Record()) return;
    }
}

bool File_Zip::Read_Record() {
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t left = Getter_Bytes_Left();
    const auto le16 = [&](std::uint64_t at) -> std::uint64_t {
        return at + 2 <= left ? std::uint64_t(bytes[at]) | std::uint64_t(bytes[at + 1]) << 8 : 0;
    };
    switch (Signature) {
    case End_Signature:
        if (!Has_Bytes(End_Record_Size, "End of central directory") ||
            !Has_Bytes(End_Record_Size + le16(20), "End of central directory"))
            return false;
        End_Of_Central_Directory();
        break;
    case Central_Directory_Signature:
        if (!Has_Bytes(46, "Central directory") || !Has_Bytes(46 + le16(28) + le16(30) + le16(32), "Central directory"))
            return false;
        Central_Directory();
        break;
    case Local_File_Signature:
        if (Local_File_State == 0 &&
            (!Has_Bytes(30, "local_file_header") || !Has_Bytes(30 + le16(26) + le16(28), "local_file_header")))
            return false;
        if (Local_File_State == 2 && Has_Data_Descriptor && !Has_Bytes(12, "data_descriptor")) return false;
        Local_File();
        break;
    case Zip64_End_Signature: {
        if (!Has_Bytes(12, "Zip64 End of central directory record")) return false;
        std::uint64_t size = 0;
        for (int k = 7; k >= 0; --k)
            size = size << 8 | bytes[4 + k];
        // The size counts the bytes after the first 12; it cannot be more than the file holds.
        const std::uint64_t position = Position();
        if (Source_Size != No_Value &&
            (position > Source_Size || Source_Size - position < 12 || size > Source_Size - position - 12)) {
            Report_Parse_Error("Zip64 End of central directory record of " + std::to_string(size) +
                               " bytes at offset " + std::to_string(position) + " runs past the end of the file");
            End_Walk();
            return false;
        }
        if (!Has_Bytes(12 + size, "Zip64 End of central directory record")) return false;
        Zip64_End_Of_Central_Directory();
        break;
    }
    case Zip64_Locator_Signature:
        if (!Has_Bytes(20, "Zip64 end of central directory locator")) return false;
        Zip64_Locator();
        break;
    case Extra_Data_Signature:
        if (!Has_Bytes(8, "archive_extra_data_record")) return false;
        Archive_Extra_Data();
        break;
    case Digital_Signature_Signature:
        if (!Has_Bytes(6, "digital_signature")) return false;
        Digital_Signature();
        break;
    default:
        End_Walk();
        return false;
    }
    if (!Is_Element_Usable()) {
        End_Walk();
        return false;
    }
    return !Stop;
}

void File_Zip::Version_Made_By(const char* name) {
    std::uint16_t version = 0;
    Read_UInt16_LE(version, name);
    if (Trace_Active) Trace_FieldInfo_Add_Text(Zip_Host_Name(static_cast<std::uint8_t>(version >> 8)));
}

void File_Zip::Flags(std::uint16_t& flags) {
    Read_UInt16_LE(flags, "general purpose bit flag");
    Skip_Flag_Bit(flags, 0, "encrypted file");
    Skip_Flag_Bit(flags, 1, "8K sliding dictionary");
    Skip_Flag_Bit(flags, 2, "3 Shannon-Fano trees");
    Skip_Flag_Bit(flags, 3, "data descriptor");
    Skip_Flag_Bit(flags, 4, "Reserved for use with method 8");
    Skip_Flag_Bit(flags, 5, "file is compressed patched data");
    Skip_Flag_Bit(flags, 6, "Strong encryption");
    Skip_Flag_Bit(flags, 11, "Language encoding flag (EFS)");
}

void File_Zip::Method() {
    std::uint16_t method = 0;
    Read_UInt16_LE(method, "compression method");
    const char* name = Zip_Method_Name(method);
    if (Trace_Active && name) Trace_FieldInfo_Add_Text(name);
}

void File_Zip::End_Of_Central_Directory() {
    Push_Element_Named("End of central directory");
    std::uint32_t offset = 0;
    std::uint16_t comment_length = 0;
    Skip_CharCode4("end of central dir signature");
    Skip_UInt16_LE("number of this disk");
    Skip_UInt16_LE("number of the disk");
    Skip_UInt16_LE("total number of entries on this disk");
    Skip_UInt16_LE("total number of entries");
    Skip_UInt32_LE("size of the central directory");
    Read_UInt32_LE(offset, "offset of start of central directory");
    Read_UInt16_LE(comment_length, "zip file comment length");
    Skip_Text_Local(comment_length, "zip file comment");
    Pop_Element();
    Signature = 0;
    if (End_Seen || !Is_Element_Usable()) return;
    End_Seen = true;
    if (offset == 0xFFFFFFFFu) {
        // The offset is in the Zip64 end record: no error, the walk ends here.
        End_Walk();
        return;
    }
    if (Source_Size != No_Value && offset >= Source_Size) {
        Report_Parse_Error("Offset of the central directory " + std::to_string(offset) + " is beyond the file");
        End_Walk();
        return;
    }
    Stop = true;
    Jump_To_Offset(offset);
}

void File_Zip::Central_Directory() {
    Push_Element_Named("Central directory");
    std::uint16_t flags = 0, name_length = 0, extra_length = 0, comment_length = 0;
    Skip_CharCode4("central file header signature");
    Version_Made_By("version made by");
    Skip_UInt16_LE("version needed to extract");
    Flags(flags);
    Method();
    Skip_UInt16_LE("last mod file time");
    Skip_UInt16_LE("last mod file date");
    Skip_UInt32_LE("crc-32");
    Skip_UInt32_LE("compressed size");
    Skip_UInt32_LE("uncompressed size");
    Read_UInt16_LE(name_length, "file name length");
    Read_UInt16_LE(extra_length, "extra field length");
    Read_UInt16_LE(comment_length, "file comment length");
    Skip_UInt16_LE("disk number start");
    Skip_UInt16_LE("internal file attributes");
    Skip_UInt32_LE("external file attributes");
    Skip_UInt32_LE("relative offset of local header");
    const bool utf8 = (flags & 0x0800) != 0;
    for (const auto& [length, name] : {std::pair<std::uint16_t, const char*>{name_length, "file name"},
                                       {extra_length, "extra field"},
                                       {comment_length, "file comment"}}) {
        if (utf8)
            Skip_Text_UTF8(length, name);
        else
            Skip_Text_Local(length, name);
    }
    Pop_Element();
    Signature = 0;
}

void File_Zip::Local_File() {
    if (Local_File_State == 0) {
        Push_Element_Named("local_file_header");
        std::uint16_t flags = 0, name_length = 0, extra_length = 0;
        Skip_CharCode4("Local file header signature");
        Skip_UInt16_LE("Version needed to extract");
        Flags(flags);
        Method();
        Skip_UInt16_LE("last mod file time");
        Skip_UInt16_LE("last mod file date");
        Skip_UInt32_LE("crc-32");
        Read_UInt32_LE(Compressed_Size, "compressed size");
        Skip_UInt32_LE("uncompressed size");
        Read_UInt16_LE(name_length, "file name lenth");
        Read_UInt16_LE(extra_length, "extra field length");
        if (flags & 0x0800) {
            Skip_Text_UTF8(name_length, "file name");
            Skip_Text_UTF8(extra_length, "extra field");
        } else {
            Skip_Text_Local(name_length, "file name");
            Skip_Text_Local(extra_length, "extra field");
        }
        Pop_Element();
        Has_Data_Descriptor = (flags & 0x0008) != 0;
        if (Is_Element_Usable()) {
            Accept_Parser("Zip");
            Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ZIP", true);
        }
        Local_File_State = 1;
        return;
    }
    if (Local_File_State == 1) {
        Local_File_State = 2;
        const std::uint64_t position = Position();
        if (Source_Size != No_Value && (position > Source_Size || Compressed_Size > Source_Size - position)) {
            Report_Parse_Error("File data of " + std::to_string(Compressed_Size) +
                               " bytes runs past the end of the file");
            End_Walk();
            return;
        }
        Push_Element_Named("file_data");
        if (Compressed_Size > Getter_Bytes_Left()) {
            Pop_Element();
            Stop = true;
            Jump_To_Offset(position + Compressed_Size);
            return;
        }
        Skip_Bytes(Compressed_Size, "File_data");
        Pop_Element();
        return;
    }
    if (Has_Data_Descriptor) {
        Push_Element_Named("data_descriptor");
        Skip_UInt32_LE("crc-32");
        Skip_UInt32_LE("compressed size");
        Skip_UInt32_LE("uncompressed size");
        Pop_Element();
    }
    Local_File_State = 0;
    Signature = 0;
}

void File_Zip::Zip64_End_Of_Central_Directory() {
    Push_Element_Named("Zip64 End of central directory record");
    std::uint64_t size = 0;
    Skip_CharCode4("Zip64 end of central dir signature");
    Read_UInt64_LE(size, "size of zip64 end of central directory record");
    Version_Made_By("version made by");
    Skip_UInt16_LE("version needed to extract");
    Skip_UInt32_LE("number of this disk");
    Skip_UInt32_LE("number of the disk");
    Skip_UInt64_LE("total number of entries on this disk");
    Skip_UInt64_LE("total number of entries");
    Skip_UInt64_LE("size of the central directory");
    Skip_UInt64_LE("offset of start of central directory");
    // A record smaller than its fixed fields has no extensible data.
    const std::uint64_t extensible = size > Zip64_End_Fixed_Size ? size - Zip64_End_Fixed_Size : 0;
    if (size < Zip64_End_Fixed_Size)
        Report_Parse_Error("Zip64 End of central directory record size " + std::to_string(size) +
                           " is smaller than its fields");
    Skip_Bytes(extensible, "zip64 extensible data sector");
    Pop_Element();
    Signature = 0;
}

void File_Zip::Zip64_Locator() {
    Push_Element_Named("Zip64 end of central directory locator");
    Skip_CharCode4("zip64 end of central dir locator signature");
    Skip_UInt32_LE("number of the disk");
    Skip_UInt64_LE("relative offset of the zip64 end of central directory record");
    Skip_UInt32_LE("total number of disks");
    Pop_Element();
    Signature = 0;
}

void File_Zip::Archive_Extra_Data() {
    Push_Element_Named("archive_extra_data_record");
    std::uint32_t length = 0;
    Skip_CharCode4("Archive extra data signature");
    Read_UInt32_LE(length, "extra field length");
    Skip_Bytes(length, "extra_field_data");
    Pop_Element();
    Signature = 0;
}

void File_Zip::Digital_Signature() {
    Push_Element_Named("digital_signature");
    std::uint16_t length = 0;
    Skip_CharCode4("Header signature");
    Read_UInt16_LE(length, "size of data");
    Skip_Bytes(length, "signature data");
    Pop_Element();
    Signature = 0;
}

} // namespace orbicle
