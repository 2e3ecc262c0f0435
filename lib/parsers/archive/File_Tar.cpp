#include "parsers/archive/File_Tar.h"

#include "Decimal_Text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace orbicle {

namespace {

constexpr std::uint64_t Block_Size = 512;
constexpr std::uint64_t End_Blocks_Size = 1024;
// Extended headers (pax records, GNU long names) are read whole only up to this size.
constexpr std::uint64_t Maximum_Extended_Size = 0x100000;

bool Is_Octal(std::uint8_t byte) {
    return byte >= '0' && byte <= '7';
}

// The size of a member: octal digits up to the first 0 or space; anything else (the base-256 form) is 0.
std::uint64_t Octal_Size(const std::uint8_t* field) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < 12; ++k) {
        if (field[k] == 0 || field[k] == ' ') break;
        if (!Is_Octal(field[k]) || value > (~std::uint64_t(0) >> 3)) return 0;
        value = value * 8 + (field[k] - '0');
    }
    return value;
}

std::string Text_Of(const std::uint8_t* bytes, std::size_t size) {
    std::size_t length = 0;
    while (length < size && bytes[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

const std::string* Key_In(const std::map<std::string, std::string>& first,
                          const std::map<std::string, std::string>& second, const char* key) {
    auto found = first.find(key);
    if (found != first.end()) return &found->second;
    found = second.find(key);
    return found != second.end() ? &found->second : nullptr;
}

} // namespace

File_Tar::File_Tar() {
    Parser_Label = "Tar";
}

void File_Tar::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"TAR");
}

bool File_Tar::Checksum_Matches(const std::uint8_t* header) {
    // The field: octal digits between leading and trailing 0 and space bytes.
    std::size_t first = 148, last = 156;
    while (first < last && (header[first] == 0 || header[first] == ' '))
        ++first;
    while (last > first && (header[last - 1] == 0 || header[last - 1] == ' '))
        --last;
    if (first == last) return false;
    std::uint64_t stored = 0;
    for (std::size_t k = first; k < last; ++k) {
        if (!Is_Octal(header[k])) return false;
        stored = stored * 8 + (header[k] - '0');
    }
    std::uint64_t unsigned_sum = 8 * ' ';
    std::int64_t signed_sum = 8 * ' ';
    for (std::size_t k = 0; k < Block_Size; ++k) {
        if (k >= 148 && k < 156) continue;
        unsigned_sum += header[k];
        signed_sum += static_cast<std::int8_t>(header[k]);
    }
    return stored == unsigned_sum || static_cast<std::int64_t>(stored) == signed_sum;
}

void File_Tar::Read_Element_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    Skip_Oversized = false;
    Payload_Must_Be_Whole = true;
    // A size in whole blocks (the last one padded), at most the largest multiple of a block.
    const auto blocks_of = [](std::uint64_t size) {
        return size > ~std::uint64_t(0) - (Block_Size - 1) ? ~std::uint64_t(0) - (Block_Size - 1)
                                                           : (size + Block_Size - 1) / Block_Size * Block_Size;
    };
    switch (State) {
    case Tar_State::Header: {
        const std::uint64_t look = std::min(held, End_Blocks_Size);
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        const bool all_zero = std::all_of(bytes, bytes + look, [](std::uint8_t b) { return b == 0; });
        if (!all_zero) {
            Set_Header_Code_Named(0, "Header");
            Set_Header_Size(Block_Size);
            return;
        }
        const std::uint64_t end = Source_Offset + Buffer_Length;
        if (look < End_Blocks_Size && (Source_Size == No_Value || end < Source_Size)) {
            Mark_Element_Waiting();
            return;
        }
        State = Tar_State::End_Of_Archive;
        Set_Header_Code_Named(0, "End of archive");
        Set_Header_Size(look);
        return;
    }
    case Tar_State::Payload: {
        const std::uint64_t rounded = blocks_of(Remaining_Size);
        if (Remaining_Size > Maximum_Extended_Size) {
            Report_Parse_Error("Extended header of " + std::to_string(Remaining_Size) + " bytes is over " +
                               std::to_string(Maximum_Extended_Size) + " bytes, skipped");
            State = Tar_State::Header;
            Remaining_Size = 0;
            Skip_Oversized = true;
            Set_Header_Code_Named(0, "Data");
        } else {
            Set_Header_Code_Named(0, "Payload");
        }
        Set_Header_Size(rounded);
        return;
    }
    case Tar_State::Data:
        Set_Header_Code_Named(0, "Data");
        if (Trace_Active) {
            // The trace shows the data block by block.
            Set_Header_Size(Block_Size);
        } else {
            // Untraced, a member's data is passed over by its size: one element, jumped over where it is not held.
            Payload_Must_Be_Whole = false;
            Set_Header_Size(blocks_of(Remaining_Size));
        }
        return;
    case Tar_State::End_Of_Archive:
        Set_Header_Code_Named(0, "End of archive");
        Set_Header_Size(0);
        return;
    }
}

void File_Tar::Read_Element_Payload() {
    if (Skip_Oversized) {
        Skip_Oversized = false;
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    switch (State) {
    case Tar_State::Header:
        Header();
        return;
    case Tar_State::Payload:
        Extended_Payload();
        return;
    case Tar_State::Data: {
        if (!Trace_Active) {
            Remaining_Size = 0;
            State = Tar_State::Header;
            Request_Finish();
            return;
        }
        const std::uint64_t size = std::min(Remaining_Size, Block_Size);
        Skip_Bytes(size, "File data");
        Remaining_Size -= size;
        if (Remaining_Size == 0) State = Tar_State::Header;
        if (size < Block_Size) Skip_Bytes(Block_Size - size, "Padding");
        Request_Finish();
        return;
    }
    case Tar_State::End_Of_Archive:
        if (Getter_Bytes_Left()) Skip_Bytes(Getter_Bytes_Left(), "End of archive block");
        Request_Finish();
        return;
    }
}

void File_Tar::Header_Failed(const char* reason) {
    if (!Is_Accepted()) {
        Reject_Parser();
        return;
    }
    // Inside an accepted archive the block is passed over and the next one read as a header.
    Report_Parse_Error(std::string("Header not valid: ") + reason);
    State = Tar_State::Header;
    Remaining_Size = 0;
}

void File_Tar::Header() {
    if (Getter_Bytes_Left() < Block_Size) {
        Header_Failed("shorter than a block");
        return;
    }
    const std::uint8_t* h = Getter_Position();
    bool ustar = false;
    if (std::memcmp(h + 257, "ustar", 5) == 0) {
        const auto version_byte = [](std::uint8_t b) { return b == '0' || b == 0 || b == ' '; };
        if ((h[262] != 0 && h[262] != ' ') || !version_byte(h[263]) || !version_byte(h[264])) {
            Header_Failed("magic");
            return;
        }
        ustar = true;
    } else if (!std::all_of(h + 257, h + 265, [](std::uint8_t b) { return b == 0; })) {
        Header_Failed("magic");
        return;
    }
    const std::uint8_t type = h[156];
    if (type == 0 || (type >= '0' && type <= '7')) {
        State = Tar_State::Data;
    } else if (ustar && (type == 'K' || type == 'L' || type == 'g' || type == 'x')) {
        State = Tar_State::Payload;
    } else {
        Header_Failed("type");
        return;
    }
    Type_Flag = type;
    if (h[0] == 0 && !(ustar && (type == 'x' || type == 'g'))) {
        Header_Failed("empty name");
        return;
    }
    // Bytes 100 to 155 are octal numbers; a size in the base-256 form (high bit of its first byte) is allowed.
    const bool base256_size = (h[124] & 0x80) != 0;
    for (std::size_t k = 100; k < 156; ++k) {
        if (base256_size && k >= 124 && k < 136) continue;
        if (!Is_Octal(h[k]) && h[k] != 0 && h[k] != ' ') {
            Header_Failed("numeric field");
            return;
        }
    }
    if (!Checksum_Matches(h)) {
        Header_Failed("checksum");
        return;
    }
    Remaining_Size = Octal_Size(h + 124);

    vosk::WideString text;
    Skip_Text_UTF8(100, "File name");
    Skip_Text_UTF8(8, "File mode");
    Skip_Text_UTF8(8, "Owner's numeric user ID");
    Skip_Text_UTF8(8, "Group's numeric user ID");
    Skip_Text_UTF8(12, "File size in bytes");
    if (Trace_Active) Trace_FieldInfo_Add_UInt64(Remaining_Size);
    Skip_Text_UTF8(12, "Last modification time");
    Skip_Text_UTF8(8, "Checksum");
    Skip_Bytes(1, "Link indicator");
    Skip_Text_UTF8(100, "Name of linked file");
    Skip_Text_ISO_8859_1(6, "Magic");
    Skip_Text_ISO_8859_1(2, "Version");
    Skip_Text_UTF8(32, "Owner user name");
    Skip_Text_UTF8(32, "Owner group name");
    Skip_Text_UTF8(8, "Device major number");
    Skip_Text_UTF8(8, "Device minor number");
    Skip_Text_UTF8(155, "Prefix");
    Skip_Bytes(12, "Padding");
    if (!Is_Element_Usable()) return;
    Accept_Parser();

    const std::string prefix = Text_Of(h + 345, 155);
    std::string path = prefix.empty() ? Text_Of(h, 100) : prefix + "/" + Text_Of(h, 100);
    std::string link = Text_Of(h + 157, 100);
    if (const std::string* value = Key_In(File_Keys, Global_Keys, "path")) path = *value;
    if (const std::string* value = Key_In(File_Keys, Global_Keys, "linkpath")) link = *value;
    std::uint64_t pax_size = 0;
    if (const std::string* value = Key_In(File_Keys, Global_Keys, "size");
        value && vosk::Read_Decimal(std::string_view(*value), pax_size))
        Remaining_Size = pax_size;
    if (!Long_Name.empty()) path = Long_Name;
    if (!Long_Link_Name.empty()) link = Long_Link_Name;
    File_Keys.clear();
    Long_Name.clear();
    Long_Link_Name.clear();
    if (State == Tar_State::Data && Trace_Active) {
        text.Decode_Utf8(path);
        Trace_ElementInfo_Add_WideString(text);
        if (!link.empty()) {
            text.Decode_Utf8(link);
            Trace_ElementInfo_Add_WideString(text);
        }
    }
    if (Remaining_Size == 0) State = Tar_State::Header;
}

void File_Tar::Extended_Payload() {
    State = Tar_State::Header;
    const std::uint64_t size = std::min(Remaining_Size, Getter_Bytes_Left());
    Remaining_Size = 0;
    if (Type_Flag == 'L' || Type_Flag == 'K') {
        std::string value(reinterpret_cast<const char*>(Getter_Position()), static_cast<std::size_t>(size));
        Skip_Text_UTF8(size, "Data");
        if (Getter_Bytes_Left()) Skip_Bytes(Getter_Bytes_Left(), "Padding");
        while (!value.empty() && value.back() == 0)
            value.pop_back();
        (Type_Flag == 'L' ? Long_Name : Long_Link_Name) = value;
        return;
    }
    Pax_Records(size);
    if (Getter_Bytes_Left()) Skip_Bytes(Getter_Bytes_Left(), "Padding");
}

// Records "length key=value\n", the length counting the whole record.
void File_Tar::Pax_Records(std::uint64_t size) {
    std::map<std::string, std::string>& keys = Type_Flag == 'g' ? Global_Keys : File_Keys;
    const std::uint64_t area_end = Element_Read_Offset + size;
    while (Element_Read_Offset < area_end) {
        const std::uint8_t* record = Getter_Position();
        const std::uint64_t left = area_end - Element_Read_Offset;
        std::uint64_t digits = 0, length = 0;
        while (digits < left && record[digits] >= '0' && record[digits] <= '9' && length < left) {
            length = length * 10 + (record[digits] - '0');
            ++digits;
        }
        if (digits == 0 || digits >= left || record[digits] != ' ' || length < digits + 4 || length > left) {
            Skip_Bytes(left, "(Malformed)");
            return;
        }
        Push_Element_Named("Tag");
        Skip_Text_ISO_8859_1(digits, "Size");
        Skip_Text_ISO_8859_1(1, "Separator");
        const std::uint8_t* content = record + digits + 1;
        std::uint64_t content_size = length - digits - 1;
        const bool line_feed = content[content_size - 1] == '\n';
        if (line_feed) --content_size;
        const void* equal = std::memchr(content, '=', static_cast<std::size_t>(content_size));
        if (!equal) {
            Skip_Bytes(content_size, "(Malformed)");
        } else {
            const std::uint64_t key_size =
                static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(equal) - content);
            const std::string key(reinterpret_cast<const char*>(content), static_cast<std::size_t>(key_size));
            const std::string value(reinterpret_cast<const char*>(content) + key_size + 1,
                                    static_cast<std::size_t>(content_size - key_size - 1));
            Skip_Text_UTF8(key_size, "Key");
            Skip_Text_ISO_8859_1(1, "Separator");
            Skip_Text_UTF8(content_size - key_size - 1, "Value");
            if (!key.empty()) keys[key] = value;
        }
        if (line_feed) Skip_Text_ISO_8859_1(1, "Separator");
        Pop_Element();
    }
}

} // namespace orbicle
