// Metadata-guided audio (SMPTE ST 2127-1): frames of sections; S-ADM payloads (SMPTE ST 2127-10, Tag 0x12) are
// handed, inflated when gzip-compressed, to one ADM parser.
#include "File_Mga.h"

#include "Adm_Gzip.h"
#include "File_Adm.h"
#include "File_Iab.h"

#include <string>
#include <vector>

namespace orbicle {

namespace {

// Splits the buffer into frames and walks the sections of each one, sending S-ADM documents to a
// single File_Adm and passing over the rest. Read_Element_Header adds up the section lengths to
// size the frame and stores the section count as the element code, which Read_Element_Payload then
// uses as its loop bound. Each nested level narrows Element_Data_Size to its own end and the outer
// level restores it, so a bad length stays confined to its section. Adm_Parser lives across
// frames, and Conclude_Streams takes its result.
constexpr std::uint64_t Section_Header_Size = 6;
constexpr std::uint64_t Tag_Sadm = 0x12;
// Marks a failed BER read. As the largest 64-bit number it also exceeds the bytes left, so an
// unreadable length fails the same test as one that is too long.
constexpr std::uint64_t Invalid_Ber = ~std::uint64_t{0};

std::uint32_t Read_Be32(const std::uint8_t* p) {
    // The bytes are widened before shifting, because a plain byte promotes to int and a first byte
    // of 0x80 or more would reach the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

} // namespace

File_Mga::File_Mga() {
    Parser_Label = "MGA";
    Set_Trace_Layer(8);
    Value_Origin = 1;
}

// Defined here, where File_Adm is a complete type; the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
File_Mga::~File_Mga() = default;

void File_Mga::Declare_Streams() {
    if (!Count_Streams(StreamKind::Audio)) Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"MGA");
}

// The ADM parser is finished before its stream is imported, so what it fills at its end is
// included. Without any S-ADM payload there is no parser and the stream keeps only its own fields.
void File_Mga::Conclude_Streams() {
    if (!Adm_Parser) return;
    Finish_Sub_Parser(Adm_Parser.get());
    Import_Stream(*Adm_Parser, StreamKind::Audio, 0, 0);
}

void File_Mga::Read_Element_Header() {
    if (!Is_Accepted()) Accept_Parser("MGA");
    std::uint8_t count = 0;
    Read_UInt8(count, "Section Count");
    if (!Is_Element_Usable()) return;
    const std::uint8_t* frame = Buffer_Data + Buffer_Cursor;
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // Starts at 1 for the count byte. Two sections of 10 and 20 bytes give 1 + 16 + 26 = 43. The
    // sum is 64-bit, so 255 lengths of 32 bits cannot overflow it.
    std::uint64_t o = 1;
    for (std::uint8_t i = 0; i < count; ++i) {
        // The first test keeps the subtraction from wrapping once a length has carried the offset
        // past the held bytes.
        if (o > held || held - o < Section_Header_Size) {
            // A container hands whole frames: lengths that run past one end with it (the payload reports them).
            if (Blocks_Are_Whole) {
                o = held;
                break;
            }
            Mark_Element_Waiting();
            return;
        }
        // The length follows the index and identifier bytes, hence the offset of 2 within the
        // section header.
        const std::uint64_t length = Read_Be32(frame + o + 2);
        o += Section_Header_Size + length;
    }
    if (Blocks_Are_Whole && o > held) o = held;
    Set_Header_Size(o);
    Set_Header_Code_Named(count, "MGA Frame");
}

void File_Mga::Read_Element_Payload() {
    const std::uint64_t count = Current_Element_Code;
    for (std::uint64_t i = 0; i < count; ++i) {
        Push_Element_Named("Section");
        if (Element_Data_Size - Element_Read_Offset < Section_Header_Size) {
            Mark_Data_Untrusted("Truncated section header");
            Pop_Element();
            return;
        }
        Push_Element_Named("Header");
        std::uint8_t identifier = 0;
        std::uint32_t length = 0;
        Skip_UInt8("Index");
        Read_UInt8(identifier, "Identifier");
        Read_UInt32_BE(length, "Length");
        Pop_Element();
        if (const char* name = Get_Mga_Section_Name(identifier))
            Trace_ElementInfo_Add_Text(name);
        else
            Trace_ElementInfo_Add_String(identifier == 255 ? std::string("Fill") : std::to_string(identifier));
        // Checked before section_end is computed, so the end of a section never lies beyond the
        // frame.
        if (!Is_Element_Usable() || length > Element_Data_Size - Element_Read_Offset) {
            Mark_Data_Untrusted("Invalid section length");
            Pop_Element();
            return;
        }
        const std::uint64_t saved_size = Element_Data_Size;
        const std::uint64_t section_end = Element_Read_Offset + length;
        // Payload readers see the section end as the end of the data; the frame's own size comes
        // back before the next section.
        Element_Data_Size = section_end;
        if (identifier == 0) Skip_Bytes(length, "PCM data");
        if (identifier == 2) Read_Audio_Metadata_Payload(section_end);
        // A payload judged invalid ends here; the next section is read.
        Element_Stack[Element_Depth].Untrusted = false;
        // Also consumes whole sections whose identifier is neither 0 nor 2, as well as what a
        // metadata payload left unread.
        if (Element_Read_Offset < section_end) Skip_Bytes(section_end - Element_Read_Offset, "(Unknown)");
        Element_Read_Offset = section_end;
        Element_Data_Size = saved_size;
        Pop_Element();
    }
    // A frame that broke off above has already returned, so only frames walked to their end count
    // towards the limit.
    if (!Is_Element_Usable()) return;
    ++Frame_Count;
    if (Frame_Count >= Frame_Count_Limit) {
        if (!Is_Filled()) Run_Fill();
        Request_Finish();
    }
}

// Short form: a first byte below 0x80 is the value. Long form: the low bits give the number of
// big-endian bytes that follow, so 82 01 2C gives 300. More than eight bytes would not fit 64 bits
// and is refused. The value stays Invalid_Ber if a read fails midway.
void File_Mga::Read_Ber_Value(std::uint64_t& value, const char* name) {
    value = Invalid_Ber;
    std::uint8_t first = 0;
    Read_UInt8(first, name);
    if (!Is_Element_Usable()) return;
    if (first < 0x80) {
        value = first;
        return;
    }
    if (first == 0x80 || first > 0x88) return;
    std::uint64_t number = 0;
    for (std::uint8_t i = 0; i < first - 0x80; ++i) {
        std::uint8_t byte = 0;
        Read_UInt8(byte, name);
        if (!Is_Element_Usable()) return;
        number = (number << 8) | byte;
    }
    value = number;
}

void File_Mga::Read_Audio_Metadata_Payload(std::uint64_t section_end) {
    Push_Element_Named("Audio Metadata Payload");
    Push_Element_Named("Header");
    std::uint64_t tag = 0, length = 0;
    Read_Ber_Value(tag, "Tag");
    Read_Ber_Value(length, "Length");
    Pop_Element();
    // The min keeps the difference at zero instead of wrapping if the offset has passed the
    // section end.
    const std::uint64_t left = section_end - std::min(Element_Read_Offset, section_end);
    // The minimum of 2 for S-ADM covers the version and format bytes that Read_Sadm_Payload
    // subtracts from the length.
    if (!Is_Element_Usable() || tag == Invalid_Ber || length > left || (tag == Tag_Sadm && length < 2)) {
        Mark_Data_Untrusted("Invalid metadata length");
        Pop_Element();
        return;
    }
    const std::uint64_t value_end = Element_Read_Offset + length;
    Element_Data_Size = value_end;
    if (tag == Tag_Sadm)
        Read_Sadm_Payload(length);
    else
        Label_Element_Wide(vosk::Make_WideString_Int64u(tag, 10));
    if (Is_Element_Usable() && Element_Read_Offset < value_end)
        Skip_Bytes(value_end - Element_Read_Offset, "(Unknown)");
    Element_Data_Size = section_end;
    Pop_Element();
}

void File_Mga::Read_Sadm_Payload(std::uint64_t length) {
    Push_Element_Named("Serial Audio Definition Model Metadata Payload");
    Push_Element_Named("Header");
    std::uint8_t format = 0;
    Skip_UInt8("Version");
    Read_UInt8(format, "Format");
    Pop_Element();
    const std::uint64_t n = length - 2;
    // Only formats 0 (plain) and 1 (gzip) are handled; for others the caller skips the remaining
    // bytes.
    if (!Is_Element_Usable() || format >= 2) {
        Pop_Element();
        return;
    }
    if (format == 1 && n > 0xFFFFFFFFu) {
        Mark_Data_Untrusted("Metadata is too large");
        Pop_Element();
        return;
    }
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    std::vector<std::uint8_t> inflated;
    if (format == 1) inflated = Inflate_Adm_Gzip(data, static_cast<std::size_t>(n));
    // Created on first need and reused for later frames. An empty plain document does not create
    // it, whereas a gzip payload does whatever its inflated size.
    if (!Adm_Parser && (format == 1 || n != 0)) {
        Adm_Parser = std::make_unique<File_Adm>();
        Adm_Parser->Muxing_Mode = "SMPTE ST 2127-1 / SMPTE ST 2109 / SMPTE ST 2127-10";
        Start_Sub_Parser(Adm_Parser.get());
    }
    if (Adm_Parser) {
        if (format == 1)
            Feed_Sub_Parser(Adm_Parser.get(), inflated.data(), inflated.size());
        else
            Feed_Sub_Parser(Adm_Parser.get(), data, n);
    }
    Pop_Element();
}

} // namespace orbicle
