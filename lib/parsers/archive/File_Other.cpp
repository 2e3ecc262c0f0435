/*
 * Names a file's format from fixed signature bytes and decodes nothing further, apart from one
 * version byte for Shorten. Parse_Whole_Buffer waits for 16 bytes, then tries its tests in a fixed
 * order, and the first to set a name wins: Cheetah, the main table, the UTF-16 script line, RIFF
 * with AMV, the late table. With no name the parser is rejected. A General result fills only the
 * Format field and claims the rest of the source; another kind also creates one stream that
 * carries the format.
 */
#include "parsers/archive/File_Other.h"

#include "parsers/archive/Whole_File_Skip.h"

#include <cstring>
#include <string>
#include <string_view>

namespace orbicle {

namespace {

// No decision is taken on fewer bytes.
constexpr std::uint64_t Bytes_Needed = 16;

struct Other_Row {
    std::uint64_t Offset;
    // Built from sv literals, so embedded zeros count: ".sd\x00"sv is four bytes long, where a
    // plain C string would end after three.
    std::string_view Bytes; // the bytes at the offset; the row needs the buffer to hold them
    const char* Name;
    StreamKind Kind; // General: the file's format; another kind: one stream of that kind
};

using namespace std::string_view_literals;

constexpr StreamKind G = StreamKind::General;

// First row that matches decides. The rows that need more than a comparison (Cheetah, SSA) are tested in code.
constexpr Other_Row Other_Rows[] = {
    {0, "Lambda"sv, "Lambda", StreamKind::Text},
    {0, "\xC5\xC6\xCB\xC3"sv, "RISC OS Chunk data", G},
    {0, "\x11\x00\x00\xEF"sv, "RISC OS AIF executable", G},
    {0, "Draw"sv, "RISC OS Draw", G},
    {0, "FONT"sv, "RISC OS Font", G},
    {0, "Maestro\x0D"sv, "RISC OS music file", G},
    {0, "FC14"sv, "Amiga Future Composer", G},
    {0, "SMOD"sv, "Amiga Future Composer", G},
    {0, "AON4"sv, "Amiga Art Of Noise", G},
    {1, "MUGICIAN"sv, "Amiga Mugician", G},
    {58, "SIDMON I"sv, "Amiga Sidmon", G},
    {0, "Synth4.0"sv, "Amiga Synthesis", G},
    {0, "ARP."sv, "Amiga Holy Noise", G},
    {0, "BeEp"sv, "Amiga JamCracker", G},
    {0, "COSO"sv, "Amiga Hippel-COSO", G},
    {0, "LSX"sv, "Amiga LZX", G},
    {0, "MOVI"sv, "Silicon Graphics movie", G},
    {10, "Vivo"sv, "Vivo", G},
    {1, "VRML"sv, "VRML", G},
    {0, "HVQM4"sv, "GameCube Movie", G},
    {0, "KW-DIRAC"sv, "Dirac", StreamKind::Video},
    {0, "ustar"sv, "Tar archive", G},
    // Microsoft Cabinet Format: the header's signature "MSCF" at offset 0.
    {0, "MSCF"sv, "MS Cabinet", G},
    {0, ".snd"sv, "SUN Audio", G},
    {0, ".sd\x00"sv, "DEC Audio", G},
    {0, "MThd"sv, "MIDI", G},
    {0, "CTMF"sv, "CMF", G},
    {0, "SBI"sv, "SoundBlaster", G},
    {0, "EMOD"sv, "Ext. MOD", G},
    {0, "BLENDER"sv, "Blender", G},
    {0, "AC10"sv, "AutoCAD", G},
    {0, "\x1F\x9D"sv, "Compress", G},
    {0, "\x1F\x8B"sv, "GZip", G},
    {0, "\x1F\x1E"sv, "Huffman", G},
    // bzip2 names its block size with a digit from 1 to 9 after "BZh" (tested in code); other "BZ" files are the
    // older format.
    {0, "BZh"sv, "BZip2", G},
    {0, "BZ"sv, "BZip1", G},
    {0, "NES"sv, "NES ROM", G},
    {260, "\xCE\xED\x66\x66"sv, "GameBoy", G},
    {256, "SEGA"sv, "MegaDrive", G},
    {640, "EAGN"sv, "SupeMegaDrive", G},
    {640, "EAMG"sv, "SupeMegaDrive", G},
    {0, "\x21\x06\x80\x28"sv, "Dreamcast", G},
    {0, "LCDi"sv, "Dreamcast", G},
    {0, "\x37\x80\x40\x12"sv, "Nintendo64", G},
    {0, "PS-X EXE"sv, "Playstation", G},
    {0, "XBEH"sv, "X-Box", G},
    {0, "XIP0"sv, "X-Box", G},
    {0, "XTF0"sv, "X-Box", G},
    {0, "\x80\x08"sv, "Lynx", G},
    {0, "1\n\r00:"sv, "SRT", StreamKind::Text},
};

// After the SRT row.
constexpr Other_Row Late_Rows[] = {
    {0, "\x41\x4D\x56\x97"sv, "MTV", G},
    {0, "Z\0W\0F\0"sv, "ZWF", StreamKind::Audio},
    {0, "ajkg"sv, "Shorten", StreamKind::Audio},
    {0, "PLVF"sv, "PlayLater Video", G},
};

// Expects at least 4 readable bytes at data, because the BZip2 case reads data[3] after a
// three-byte match; the caller's 16-byte minimum provides them.
bool Matches(const std::uint8_t* data, std::uint64_t size, const Other_Row& row) {
    // The offset is compared first so that the unsigned subtraction can't wrap. With 300 bytes,
    // the row at 260 has 40 left and is compared; the rows at 640 fail here.
    if (size < row.Offset || size - row.Offset < row.Bytes.size()) return false;
    if (std::memcmp(data + row.Offset, row.Bytes.data(), row.Bytes.size()) != 0) return false;
    // "BZh9" passes; "BZh0" fails here and falls to the next row, "BZ", which names it BZip1.
    if (std::string_view(row.Name) == "BZip2") return data[3] >= '1' && data[3] <= '9';
    return true;
}

// A UTF-16 little-endian "[Script Info]" line, without or with its byte-order mark.
bool Is_Ssa(const std::uint8_t* data, std::uint64_t size) {
    // Each character takes two bytes, low byte first, so character n lies at 2n: 'S' is character
    // 1, 'o' is 11 and ']' is 12, hence 2, 22 and 24.
    const auto at = [&](std::uint64_t first) {
        return data[first] == '[' && data[first + 2] == 'S' && data[first + 22] == 'o' && data[first + 24] == ']';
    };
    // The last byte read is first + 24, which calls for 25 bytes at 0 and 27 after a two-byte
    // mark.
    return (size >= 25 && at(0)) || (size >= 27 && at(2));
}

} // namespace

void File_Other::Parse_Whole_Buffer() {
    if (Consume_When_Accepted(*this)) return;
    const std::uint64_t size = Buffer_Length - Buffer_Cursor;
    if (size < Bytes_Needed) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor;
    const char* name = nullptr;
    StreamKind kind = G;
    // Decides whether Accept_Parser receives the name or a null pointer; it matters only for kinds
    // other than General.
    bool named_parser = true;
    if (data[0] == 0xEA && data[1] == 0x22 && data[2] <= 3) {
        name = "Cheetah";
        kind = StreamKind::Text;
        named_parser = false;
    } else if (Matches(data, size, Other_Rows[0])) {
        name = Other_Rows[0].Name;
        kind = Other_Rows[0].Kind;
        named_parser = false;
    }
    // There is no break: the !name test keeps the first match, so row order is significant.
    for (const Other_Row& row : Other_Rows)
        if (!name && Matches(data, size, row)) {
            name = row.Name;
            kind = row.Kind;
        }
    if (!name && Is_Ssa(data, size)) {
        name = "SSA";
        kind = StreamKind::Text;
    }
    // The kind stays General from its initial value, so only the name is set.
    if (!name && size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "AMV ", 4) == 0) name = "AMV";
    for (const Other_Row& row : Late_Rows)
        if (!name && Matches(data, size, row)) {
            name = row.Name;
            kind = row.Kind;
        }
    if (!name) {
        Reject_Parser();
        return;
    }
    if (kind == G) {
        Accept_Parser();
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        // Tested before subtracting, so an unknown or too small source size can't give a wrapped
        // length; the buffered size is used instead. A source of 1000 bytes at position 0 gives
        // 1000.
        if (Source_Size != No_Value && Source_Size >= position)
            Element_Read_Offset = Source_Size - position;
        else
            Element_Read_Offset = size;
        vosk::WideString format;
        format.Decode_Utf8(name);
        Fill_Field_By_Name(G, 0, "Format", format);
        Request_Finish();
        return;
    }
    Accept_Parser(named_parser ? name : nullptr);
    // The byte right after the four-byte "ajkg" signature, within the 16 already required.
    if (std::string_view(name) == "Shorten") Fill_Field_By_Name_UInt8(G, 0, "Format_Version", data[4]);
    const std::uint64_t position = Create_Stream(kind);
    vosk::WideString format;
    format.Decode_Utf8(name);
    Fill_Field_By_Name(kind, position, "Format", format);
    Request_Finish();
}

} // namespace orbicle
