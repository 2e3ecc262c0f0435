// The reader of the JSON documents that cameras store in text-based descriptive metadata (camera and lens device,
// recording medium, slate and frame-line descriptions): one pass with a cursor that flattens the document into
// (name, value) pairs. It accepts somewhat more than strict JSON (trailing commas, bare words) and stops at what
// it cannot read, keeping the pairs already delivered by arrays and scalars.
#include "parsers/container/mxf/File_Mxf.h"

#include <string>
#include <utility>

namespace orbicle {

namespace {

// Values nested deeper than this below the top-level value, and string values longer than this, are not read.
constexpr unsigned Json_Max_Depth = 16;
// Measured on the decoded bytes of a quoted string: 1024 are kept, 1025 drop the pair while
// parsing goes on. Bare words are not limited. Exceeding the depth limit, by contrast, ends the
// whole parse.
constexpr std::size_t Json_Max_String_Bytes = 1024;

using Cursor = const char*;

bool Is_Json_Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// May stop at end, so callers compare at with end before they read a character.
void Skip_Json_Space(Cursor& at, Cursor end) {
    while (at < end && Is_Json_Space(*at))
        ++at;
}

int Hex_Value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hexadecimal digits at at; false when fewer are left or one is not a digit.
bool Read_Hex4(Cursor at, Cursor end, std::uint32_t& unit) {
    // The length is checked first so that the loop can't read past the end. On failure unit may
    // hold a partial value, and the cursor is left for the caller to move.
    if (end - at < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = Hex_Value(at[i]);
        if (digit < 0) return false;
        unit = unit << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// Picks the shortest form for the code: E9h becomes the two bytes C3 A9, and 1F600h the four bytes
// F0 9F 98 80.
void Append_Utf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

vosk::WideString From_Utf8(const std::string& bytes) {
    vosk::WideString text;
    text.Decode_Utf8(bytes);
    return text;
}

// Declared ahead because arrays and objects call it for their contents while it calls them in
// turn.
bool CameraJson_Parse_Value(Cursor& at, Cursor end, const std::string& name, Camera_Json_Pairs& pairs, unsigned depth);

// Entered with the cursor on the opening bracket. Elements are named by position, so the array
// "Lenses" yields "Lenses_0", "Lenses_1" and so on. They go straight into the caller's list, so
// those read before a failure stay there.
bool Parse_Array(Cursor& at, Cursor end, const std::string& name, Camera_Json_Pairs& pairs, unsigned depth) {
    ++at;
    for (std::uint64_t index = 0;; ++index) {
        Skip_Json_Space(at, end);
        // Accepts both an empty array and a comma before the closing bracket.
        if (at < end && *at == ']') {
            ++at;
            return true;
        }
        if (!CameraJson_Parse_Value(at, end, name + '_' + std::to_string(index), pairs, depth + 1)) return false;
        Skip_Json_Space(at, end);
        if (at == end) return false;
        if (*at == ']') {
            ++at;
            return true;
        }
        if (*at != ',') return false;
        ++at;
    }
}

bool Parse_Object(Cursor& at, Cursor end, const std::string& name, Camera_Json_Pairs& pairs, unsigned depth) {
    ++at;
    // Members are gathered apart so that the key and value form can be recognised once the object
    // is complete. An object that fails midway therefore hands none of them on.
    Camera_Json_Pairs members;
    for (;;) {
        Skip_Json_Space(at, end);
        if (at < end && *at == '}') {
            ++at;
            break;
        }
        std::string key;
        if (!CameraJson_Read_String(at, end, key)) return false;
        Skip_Json_Space(at, end);
        if (at == end || *at != ':') return false;
        ++at;
        if (!CameraJson_Parse_Value(at, end, CameraJson_Child_Name(name, key), members, depth + 1)) return false;
        Skip_Json_Space(at, end);
        if (at == end) return false;
        if (*at == '}') {
            ++at;
            break;
        }
        if (*at != ',') return false;
        ++at;
    }
    // An object of a key and a value, inside a named container, is one pair named after the key's last component.
    if (members.size() == 2 && !name.empty() && members[0].first == name + "_Key" &&
        members[1].first == name + "_Value") {
        // The container's name is dropped: in "Items_0", a key of "camera.lens.iso" with the value
        // "800" becomes the single pair "Iso", "800". A key without a dot is used whole.
        const std::string key = members[0].second.Encode_Utf8();
        const std::size_t dot = key.rfind('.');
        pairs.emplace_back(CameraJson_Child_Name(std::string(), dot == std::string::npos ? key : key.substr(dot + 1)),
                           std::move(members[1].second));
        return true;
    }
    for (auto& member : members)
        pairs.push_back(std::move(member));
    return true;
}

bool CameraJson_Parse_Value(Cursor& at, Cursor end, const std::string& name, Camera_Json_Pairs& pairs, unsigned depth) {
    if (at == end) return false;
    Skip_Json_Space(at, end);
    // The top-level value has depth 0, so depth 16 is still read and 17 fails. The failure passes
    // up through every enclosing array and object.
    if (at == end || depth > Json_Max_Depth) return false;
    switch (*at) {
    case '"': {
        std::string text;
        if (!CameraJson_Read_String(at, end, text)) return false;
        // An escaped null character can occur in the text, which is cut there. The size test
        // applies to the length before the cut, and an overlong string still counts as read.
        if (text.size() <= Json_Max_String_Bytes) pairs.emplace_back(name, From_Utf8(text.substr(0, text.find('\0'))));
        return true;
    }
    case '[':
        return Parse_Array(at, end, name, pairs, depth);
    case '{':
        return Parse_Object(at, end, name, pairs, depth);
    default:
        break;
    }
    // Anything else is a bare word up to a delimiter or space. Numbers are kept as written, so
    // 1.50 stays "1.50".
    const Cursor start = at;
    while (at < end && *at != ',' && *at != '}' && *at != ']' && !Is_Json_Space(*at))
        ++at;
    const std::string token(start, at);
    if (token == "true") {
        pairs.emplace_back(name, vosk::WideString(u"Yes"));
    } else if (token == "false") {
        pairs.emplace_back(name, vosk::WideString(u"No"));
    } else if (token != "null") {
        pairs.emplace_back(name, From_Utf8(token));
        // An empty token means a delimiter stood where a value was expected. The cursor hasn't
        // moved, so parsing stops here.
        return !token.empty();
    }
    // A null adds no pair but is a success, so in an array the next element still gets the
    // following index.
    return true;
}

} // namespace

// On success the cursor is just past the closing quote. Bytes outside escapes are copied
// unchanged, so UTF-8 text passes through as it is.
bool CameraJson_Read_String(const char*& at, const char* end, std::string& text) {
    text.clear();
    if (at == end || *at != '"') return false;
    ++at;
    while (at < end) {
        const char c = *at++;
        if (c == '"') return true;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (at == end) return false;
        const char escape = *at++;
        switch (escape) {
        case 'b':
            text += '\b';
            break;
        case 'f':
            text += '\f';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case 'u': {
            std::uint32_t unit = 0;
            if (!Read_Hex4(at, end, unit)) return false;
            at += 4;
            // Characters above FFFFh are written as two escapes, and the second takes six more
            // bytes. D83Dh and DE00h give 10000h + 3Dh * 400h + 200h = 1F600h. A second escape
            // outside the low range fails the string.
            if (unit >= 0xD800 && unit <= 0xDBFF && end - at >= 6 && at[0] == '\\' && at[1] == 'u') {
                std::uint32_t low = 0;
                if (!Read_Hex4(at + 2, end, low) || low < 0xDC00 || low > 0xDFFF) return false;
                at += 6;
                unit = 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00);
            }
            Append_Utf8(text, unit);
            break;
        }
        default:
            // A quote, backslash or slash stands for itself, and so does an unknown escape letter.
            text += escape;
            break;
        }
    }
    return false;
}

std::string CameraJson_Child_Name(const std::string& prefix, const std::string& key) {
    std::string name = key;
    // Only a first letter from a to z is raised: "focalLength" under "Lens" gives
    // "Lens_FocalLength".
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return prefix.empty() ? name : prefix + '_' + name;
}

void CameraJson_Parse(const std::string& text, Camera_Json_Pairs& pairs) {
    const char* at = text.data();
    // The result is ignored because pairs delivered before a failure are still wanted. Text after
    // the top-level value isn't looked at, and a lone top-level scalar gets an empty name.
    CameraJson_Parse_Value(at, text.data() + text.size(), std::string(), pairs, 0);
}

} // namespace orbicle
