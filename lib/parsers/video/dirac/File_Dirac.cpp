// Dirac parse info units, sequence header and base video formats (Dirac specification 2.2, sections 9 and 10, and
// annex C for the presets).
#include "parsers/video/dirac/File_Dirac.h"

#include "config/Analysis_Config.h"

#include <algorithm>

namespace orbicle {

namespace {

// Finds Dirac parse info units in a byte stream, reads the sequence header and counts pictures
// until enough is known to report one video stream. Find_Sync locks onto a sequence header
// confirmed by the unit after it, and Check_Sync then steps from unit to unit by their offsets,
// stopping at codes flagged in Parse_Codes_Wanted. Only the sequence header is flagged at first;
// parsing one flags pictures, end of sequence, auxiliary data and padding. Parse_Picture or
// Parse_End_Of_Sequence accepts the parser and asks to finish. Populate_Streams turns the values
// left by the last sequence header into fields.
constexpr std::uint32_t Parse_Info_Prefix = 0x42424344; // "BBCD"
// Prefix (4), parse code (1), next parse offset (4) and previous parse offset (4).
constexpr std::uint64_t Parse_Info_Size = 13;
constexpr std::uint32_t Smallest_Sync_Offset = 13;   // a sequence header taken as a synchronisation point: its size
// Upper bound on a plausible sequence header. Together with the lower bound it rejects a chance
// prefix without waiting for the far-off data that a wild offset would point to.
constexpr std::uint32_t Largest_Sync_Offset = 1024;

// Big-endian read. The caller must have checked that 4 bytes are there.
std::uint32_t Read_32(const std::uint8_t* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

bool Is_Prefix(const std::uint8_t* bytes) {
    return Read_32(bytes) == Parse_Info_Prefix;
}

// Defaults that a base video format index stands for. Chroma and Sampling use the same numbering
// as Chroma_Format and Source_Sampling, so they are copied over unchanged.
struct Base_Format {
    std::uint16_t Width, Height;
    std::int8_t Chroma, Sampling;
    std::uint32_t Rate_Numerator, Rate_Denominator;
    std::uint8_t Aspect_Numerator, Aspect_Denominator;
};

// The position is the base video format index, so the order of entries must not change. Index 7,
// for example, is 720x480, 4:2:2, interlaced, 30000/1001 frames per second with a 10/11 pixel
// aspect ratio.
constexpr Base_Format Base_Formats[] = {
    {640, 480, 2, 0, 24000, 1001, 1, 1},   {176, 120, 2, 0, 15000, 1001, 10, 11}, {176, 144, 2, 0, 25, 2, 12, 11},
    {352, 240, 2, 0, 15000, 1001, 10, 11}, {352, 288, 2, 0, 25, 2, 12, 11},      {704, 480, 2, 0, 15000, 1001, 10, 11},
    {704, 576, 2, 0, 25, 2, 12, 11},       {720, 480, 1, 1, 30000, 1001, 10, 11}, {720, 576, 1, 1, 25, 1, 12, 11},
    {1280, 720, 1, 0, 60000, 1001, 1, 1},  {1280, 720, 1, 0, 50, 1, 1, 1},       {1920, 1080, 1, 1, 30000, 1001, 1, 1},
    {1920, 1080, 1, 1, 25, 1, 1, 1},       {1920, 1080, 1, 0, 60000, 1001, 1, 1}, {1920, 1080, 1, 0, 50, 1, 1, 1},
    {2048, 1080, 0, 0, 24, 1, 1, 1},       {4096, 2160, 0, 0, 24, 1, 1, 1},       {3840, 2160, 0, 0, 60000, 1001, 1, 1},
    {3840, 2160, 0, 0, 50, 1, 1, 1},       {7680, 4320, 0, 0, 60000, 1001, 1, 1}, {7680, 4320, 0, 0, 50, 1, 1, 1},
};

// Index 0 announces a custom rate in the stream, so its entry is 0. An index past the table, 11 or
// more, also yields 0, which the rest of the code takes as unknown.
float Frame_Rate_Preset(std::uint32_t index) {
    static constexpr float Rates[] = {0,  24000.0F / 1001, 24, 25, 30000.0F / 1001, 30, 50, 60000.0F / 1001, 60,
                                      15000.0F / 1001, 12.5F};
    return index < sizeof Rates / sizeof Rates[0] ? Rates[index] : 0;
}

// Same scheme as the frame rates: 0 for the custom index and for any index above 6. Index 3 gives
// 12/11, about 1.091.
float Aspect_Ratio_Preset(std::uint32_t index) {
    static constexpr float Ratios[] = {0, 1, 10.0F / 11, 12.0F / 11, 40.0F / 33, 16.0F / 11, 4.0F / 3};
    return index < sizeof Ratios / sizeof Ratios[0] ? Ratios[index] : 0;
}

// A custom ratio with a zero term is unknown.
float Ratio(std::uint32_t numerator, std::uint32_t denominator) {
    return numerator != 0 && denominator != 0 ? static_cast<float>(numerator) / static_cast<float>(denominator) : 0;
}

// The signed 64-bit parameter takes both the -1 of an unknown Chroma_Format and any unsigned
// 32-bit value from the stream without wrapping; both end in the empty text unless they are 0 to
// 2.
const char* Chroma_Text(std::int64_t value) {
    return value == 0 ? "4:4:4" : value == 1 ? "4:2:2" : value == 2 ? "4:2:0" : "";
}

const char* Parse_Code_Name(std::uint8_t code) {
    switch (code) {
    case 0x00: return "Sequence header";
    case 0x08: return "Intra Non Reference Picture";
    case 0x09: return "Inter Non Reference Picture (1 picture)";
    case 0x0A: return "Inter Non Reference Picture (2 pictures)";
    case 0x0C: return "Intra Reference Picture";
    case 0x0D: return "Inter Reference Picture (1 picture)";
    case 0x0E: return "Inter Reference Picture (2 pictures)";
    case 0x10: return "End of Sequence";
    case 0x20: return "Auxiliary data";
    case 0x30: return "Padding data";
    case 0x48: return "Intra Non Reference Picture (no arithmetic coding)";
    case 0x4C: return "Intra Reference Picture (no arithmetic coding)";
    case 0xC8: return "Intra Non Reference Picture (low-delay)";
    case 0xCC: return "Reference Picture (low-delay)";
    default: return "Reserved";
    }
}

// Must list the same picture codes as Parse_Code_Name and the flags set at the end of
// Parse_Sequence_Header. A code missing here would be skipped as unknown data and not counted.
bool Is_Picture(std::uint8_t code) {
    switch (code) {
    case 0x08: case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x0E: case 0x48: case 0x4C: case 0xC8: case 0xCC:
        return true;
    default:
        return false;
    }
}

} // namespace

File_Dirac::File_Dirac() {
    Parser_Label = "Dirac";
    Must_Synchronise = true;
}

bool File_Dirac::Test_File_Header() {
    return Is_Not_Other_Container();
}

// Resets what a sequence header sets and flags code 0x00, so on a fresh table Check_Sync passes
// over everything before the first sequence header. The table needs exactly 256 entries because it
// is indexed by an unchecked byte.
void File_Dirac::Begin_Synced_Parsing() {
    Frame_Width = Frame_Height = 0;
    Clean_Width = Clean_Height = Clean_Left_Offset = Clean_Top_Offset = 0;
    Frame_Rate = Pixel_Aspect_Ratio = 0;
    Chroma_Format = Source_Sampling = -1;
    Parse_Codes_Wanted.resize(256, 0);
    Parse_Codes_Wanted[0x00] = 1;
}

// Moves Buffer_Cursor to the next confirmed sequence header and returns true. On false the cursor
// stays at the first byte that still matters, so the search can resume there once more data is
// buffered.
bool File_Dirac::Find_Sync() {
    const std::uint8_t* data = Buffer_Data;
    while (Buffer_Cursor <= Buffer_Length && Buffer_Length - Buffer_Cursor >= 5) {
        // The search ends 4 bytes before the buffer's end so that found[4], the parse code, can be
        // read for every hit.
        const std::uint8_t* found = std::find(data + Buffer_Cursor, data + Buffer_Length - 4, 'B');
        if (found == data + Buffer_Length - 4) {
            // No candidate, but the last 4 bytes were not searched and may hold the start of a
            // prefix. The loop after this one examines them.
            Buffer_Cursor = Buffer_Length - 4;
            break;
        }
        Buffer_Cursor = static_cast<std::uint64_t>(found - data);
        if (Is_Prefix(found) && found[4] == 0x00) {
            const std::uint64_t left = Buffer_Length - Buffer_Cursor;
            // The offset occupies bytes 5 to 8. The cursor stays on the candidate until they have
            // arrived.
            if (left <= 9) return false;
            // Distance from this prefix to the next one. With an offset of 20, the following unit
            // must start at byte 20 and repeat 20 in its bytes 29 to 32, so 33 bytes are needed to
            // confirm it.
            const std::uint32_t next = Read_32(found + 5);
            if (next >= Smallest_Sync_Offset && next <= Largest_Sync_Offset) {
                // The next unit's header confirms the size: its prefix and, 9 bytes on, its previous parse offset.
                if (left < static_cast<std::uint64_t>(next) + Parse_Info_Size) return false;
                if (Is_Prefix(found + next) && Read_32(found + next + 9) == next) return true;
            }
        }
        // Advances by one byte only, since a prefix may overlap a failed candidate: in "BBBCD" the
        // real one starts at the second B.
        ++Buffer_Cursor;
    }
    // Fewer than 5 bytes left: keep those that may begin a prefix.
    static constexpr std::uint8_t Prefix[4] = {'B', 'B', 'C', 'D'};
    // Compares the whole remainder with the beginning of the prefix and drops one byte per
    // mismatch. A tail of "xBBC" keeps "BBC", while "BBCx" is dropped entirely. At most 4 bytes
    // remain here, so the comparison stays inside Prefix.
    while (Buffer_Cursor < Buffer_Length &&
           !std::equal(data + Buffer_Cursor, data + Buffer_Length, Prefix))
        ++Buffer_Cursor;
    return false;
}

// Returns false when more data is needed and true when the cursor is at a unit to parse. A missing
// prefix at the starting position also returns true, but with In_Sync cleared, so that
// synchronisation is sought again.
bool File_Dirac::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    if (!Is_Prefix(Buffer_Data + Buffer_Cursor)) {
        In_Sync = false;
        return true;
    }
    // Passes over unwanted units without parsing them. Nine bytes are required because the offset
    // ends at byte 8.
    while (Buffer_Length - Buffer_Cursor > 8) {
        const std::uint8_t* unit = Buffer_Data + Buffer_Cursor;
        if (!Is_Prefix(unit)) {
            Mark_Data_Untrusted("Synchronization lost");
            return Find_Sync();
        }
        // The size test guards the lookup: Conclude_Streams may have released the table, and then
        // every unit is skipped by its offset.
        if (Parse_Codes_Wanted.size() == 256 && Parse_Codes_Wanted[unit[4]]) return true;
        const std::uint32_t next = Read_32(unit + 5);
        // Offsets this small would leave the cursor inside the current unit's own header, and 0
        // would keep the loop in place for ever.
        if (next <= 8) {
            Mark_Data_Untrusted("Synchronization lost");
            return Find_Sync();
        }
        // The cursor remains at this unit until it is buffered whole, so no position beyond the
        // buffer is ever stored.
        if (next > Buffer_Length - Buffer_Cursor) return false;
        Buffer_Cursor += next;
    }
    return false;
}

void File_Dirac::Read_Element_Header() {
    std::uint8_t code = 0;
    std::uint32_t next = 0;
    Skip_CharCode4("Parse Info Prefix");
    Read_UInt8(code, "Parse Code");
    Read_UInt32_BE(next, "Next Parse Offset");
    Skip_UInt32_BE("Previous Parse Offset");
    if (!Is_Element_Usable()) return;
    static const char Hex[] = "0123456789ABCDEF";
    // The code as two hexadecimal digits, 0x4C becoming "4C"; the third element ends the string.
    const char name[3] = {Hex[code >> 4], Hex[code & 0x0F], 0};
    Set_Header_Code_Named(code, name);
    // An end of sequence may give no offset; no unit is shorter than its own header.
    Set_Header_Size(std::max<std::uint64_t>(next, Parse_Info_Size));
}

void File_Dirac::Read_Element_Payload() {
    const auto code = static_cast<std::uint8_t>(Current_Element_Code);
    Label_Element(Parse_Code_Name(code));
    if (code == 0x00) {
        Parse_Sequence_Header();
    } else if (Is_Picture(code)) {
        Parse_Picture();
    } else if (code == 0x10) {
        Parse_End_Of_Sequence();
    } else if (code == 0x20 || code == 0x30) {
        Skip_Bytes(Getter_Bytes_Left(), Parse_Code_Name(code));
    } else {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    }
}

// Reads the header in bitstream order: the base format first fills in all defaults, then each
// flagged group overrides its part. Each field has to be consumed even when its value is not kept,
// because the codes have variable length and the next one starts where the last ended.
void File_Dirac::Parse_Sequence_Header() {
    std::uint32_t major = 0, base = 0, value = 0;
    Begin_BitReading();
    Read_InterleavedExpGolomb_Unsigned(major, "version major");
    Skip_InterleavedExpGolomb_Unsigned("version minor");
    Skip_InterleavedExpGolomb_Unsigned("profile");
    Skip_InterleavedExpGolomb_Unsigned("level");
    // The layout after the version fields is only read for major versions up to 2. Leaving here
    // sets no wanted flags, so without an earlier accepted header pictures go on being skipped.
    if (major > 2) {
        End_BitReading();
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    Read_InterleavedExpGolomb_Unsigned(base, "base video format");
    if (base < sizeof Base_Formats / sizeof Base_Formats[0]) {
        const Base_Format& preset = Base_Formats[base];
        Frame_Width = preset.Width;
        Frame_Height = preset.Height;
        Chroma_Format = preset.Chroma;
        Source_Sampling = preset.Sampling;
        Frame_Rate = static_cast<float>(preset.Rate_Numerator) / static_cast<float>(preset.Rate_Denominator);
        Pixel_Aspect_Ratio = static_cast<float>(preset.Aspect_Numerator) / static_cast<float>(preset.Aspect_Denominator);
    } else {
        // An index beyond the table clears whatever a previous sequence header left, so old values
        // are not mixed with the custom ones below.
        Frame_Width = Frame_Height = 0;
        Chroma_Format = Source_Sampling = -1;
        Frame_Rate = Pixel_Aspect_Ratio = 0;
    }
    bool flag = false;
    Read_Bit_Flag(flag, "custom dimensions flag");
    if (flag) {
        Read_InterleavedExpGolomb_Unsigned(Frame_Width, "frame width");
        Read_InterleavedExpGolomb_Unsigned(Frame_Height, "frame height");
    }
    Read_Bit_Flag(flag, "custom chroma format flag");
    if (flag) {
        Read_InterleavedExpGolomb_Unsigned(value, "chroma format");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Chroma_Text(value));
        // Values above 2 have no meaning here and become unknown instead of keeping the base
        // format's value.
        Chroma_Format = value <= 2 ? static_cast<std::int32_t>(value) : -1;
    }
    Read_Bit_Flag(flag, "custom scan format flag");
    if (flag) {
        Read_InterleavedExpGolomb_Unsigned(value, "source sampling");
        if (Trace_Active) Trace_FieldInfo_Add_Text(value == 0 ? "Progressive" : value == 1 ? "Interlaced" : "");
        Source_Sampling = value <= 1 ? static_cast<std::int32_t>(value) : -1;
    }
    Read_Bit_Flag(flag, "frame rate flag");
    if (flag) {
        Read_InterleavedExpGolomb_Unsigned(value, "index");
        if (Trace_Active) Trace_FieldInfo_Add_Float32(Frame_Rate_Preset(value));
        // Index 0 is followed by an explicit numerator and denominator, 24000 and 1001 giving
        // about 23.976. Other indexes carry no further data.
        if (value == 0) {
            std::uint32_t numerator = 0, denominator = 0;
            Read_InterleavedExpGolomb_Unsigned(numerator, "frame rate numer");
            Read_InterleavedExpGolomb_Unsigned(denominator, "frame rate denom");
            Frame_Rate = Ratio(numerator, denominator);
        } else {
            Frame_Rate = Frame_Rate_Preset(value);
        }
    }
    Read_Bit_Flag(flag, "pixel aspect ratio flag");
    if (flag) {
        Read_InterleavedExpGolomb_Unsigned(value, "index");
        if (Trace_Active) Trace_FieldInfo_Add_Float32(Aspect_Ratio_Preset(value));
        if (value == 0) {
            std::uint32_t numerator = 0, denominator = 0;
            Read_InterleavedExpGolomb_Unsigned(numerator, "pixel aspect ratio numer");
            Read_InterleavedExpGolomb_Unsigned(denominator, "pixel aspect ratio denom");
            Pixel_Aspect_Ratio = Ratio(numerator, denominator);
        } else {
            Pixel_Aspect_Ratio = Aspect_Ratio_Preset(value);
        }
    }
    Read_Bit_Flag(flag, "custom clean area flag");
    if (flag) {
        Read_InterleavedExpGolomb_Unsigned(Clean_Width, "clean width");
        Read_InterleavedExpGolomb_Unsigned(Clean_Height, "clean height");
        Read_InterleavedExpGolomb_Unsigned(Clean_Left_Offset, "clean left offset");
        Read_InterleavedExpGolomb_Unsigned(Clean_Top_Offset, "clean top offset");
    } else {
        // Without a custom clean area the whole frame counts as clean. This has to come after the
        // custom dimensions, which may have replaced the preset's size. Populate_Streams reports
        // the clean size, not the frame size.
        Clean_Width = Frame_Width;
        Clean_Height = Frame_Height;
    }
    Read_Bit_Flag(flag, "custom signal range flag");
    if (flag) {
        Read_InterleavedExpGolomb_Unsigned(value, "index");
        // Only index 0 is followed by explicit values; they are stepped over to reach the colour
        // specification.
        if (value == 0) {
            Skip_InterleavedExpGolomb_Unsigned("luma offset");
            Skip_InterleavedExpGolomb_Unsigned("luma excursion");
            Skip_InterleavedExpGolomb_Unsigned("chroma offset");
            Skip_InterleavedExpGolomb_Unsigned("chroma excursion");
        }
    }
    Read_Bit_Flag(flag, "custom colour spec flag");
    if (flag) {
        Read_InterleavedExpGolomb_Unsigned(value, "index");
        if (value == 0) {
            // The outer test is already decided, so flag can be reused for the three nested ones.
            Read_Bit_Flag(flag, "custom colour primaries flag");
            if (flag) Skip_InterleavedExpGolomb_Unsigned("custom colour primaries index");
            Read_Bit_Flag(flag, "colour matrix flag");
            if (flag) Skip_InterleavedExpGolomb_Unsigned("colour matrix index");
            Read_Bit_Flag(flag, "custom transfer function flag");
            if (flag) Skip_InterleavedExpGolomb_Unsigned("custom transfer function index");
        }
    }
    // Only shown in the trace. The scan type reported later comes from Source_Sampling.
    Read_InterleavedExpGolomb_Unsigned(value, "picture coding mode");
    if (Trace_Active) Trace_FieldInfo_Add_Text(value == 0 ? "PPF" : value == 1 ? "Interlaced" : "");
    End_BitReading();
    // Opens the way for the remaining known codes only after a header that was read without
    // trouble, so pictures are not counted against unusable parameters.
    if (Is_Element_Usable())
        for (const std::uint8_t code : {0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x0E, 0x10, 0x20, 0x30, 0x48, 0x4C, 0xC8, 0xCC})
            Parse_Codes_Wanted[code] = 1;
    Skip_Bytes(Getter_Bytes_Left(), "Data");
}

// Counts a picture without decoding it and finishes once Pictures_To_Parse is reached.
void File_Dirac::Parse_Picture() {
    Skip_Bytes(Getter_Bytes_Left(), "Data");
    if (!Is_Element_Usable()) return;
    // When the position computed here is the end of the source, no further picture can arrive. The
    // limit drops to the current count, so a limit of 10 with 3 pictures counted becomes 3, and
    // the test below succeeds once the count is 4.
    if (Source_Size != No_Value && Source_Offset + Buffer_Cursor + Element_Data_Size == Source_Size)
        Pictures_To_Parse = Frame_Count;
    if (Trace_Active && Trace_Level >= 1) Trace_ElementInfo_Add_UInt64(Frame_Count);
    ++Frame_Count;
    ++Frames_In_Block;
    // The stream test keeps a parser that already has its video stream from accepting and
    // finishing again with every further picture.
    if (Frame_Count >= Pictures_To_Parse && Count_Streams(StreamKind::Video) == 0) {
        Clear_Expected_Frames();
        Accept_Parser("Dirac");
        Request_Finish("Dirac");
    }
}

// An end of sequence finishes the parser even if fewer pictures than wanted were seen, unless the
// container's parser has set Ignore_Sequence_End.
void File_Dirac::Parse_End_Of_Sequence() {
    Label_Element("End of Sequence");
    if (Ignore_Sequence_End) return;
    Clear_Expected_Frames();
    Accept_Parser("Dirac");
    Request_Finish("Dirac");
}

// Writes only what is known: zero sizes, ratios and rates are left out, and unknown chroma or
// sampling gives an empty text.
void File_Dirac::Populate_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"Dirac");
    Fill_Field_By_Name(StreamKind::Video, 0, "Codec", u"Dirac");
    if (Clean_Width) Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Width", Clean_Width);
    if (Clean_Height) Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Height", Clean_Height);
    if (Pixel_Aspect_Ratio != 0) {
        Fill_Field_By_Name_Float32(StreamKind::Video, 0, "PixelAspectRatio", Pixel_Aspect_Ratio, 3, true);
        // Guards the division. For a clean area of 720x576 with pixels of 12/11 the result is 1.25
        // * 1.091, about 1.364.
        if (Clean_Height != 0)
            Fill_Field_By_Name_Float32(StreamKind::Video, 0, "DisplayAspectRatio",
                                       static_cast<float>(Clean_Width) / static_cast<float>(Clean_Height) *
                                           Pixel_Aspect_Ratio,
                                       3, true);
    }
    if (Frame_Rate != 0) Fill_Field_By_Name_Float32(StreamKind::Video, 0, "FrameRate", Frame_Rate, 3);
    Fill_Field_By_Name_Text(StreamKind::Video, 0, "ChromaSubsampling", Chroma_Text(Chroma_Format));
    Fill_Field_By_Name(StreamKind::Video, 0, "ScanType",
                       Source_Sampling == 0 ? u"Progressive" : Source_Sampling == 1 ? u"Interlaced" : u"");
    Fill_Field_By_Name(StreamKind::Video, 0, "Interlacement",
                       Source_Sampling == 0 ? u"PPF" : Source_Sampling == 1 ? u"Interlaced" : u"");
}

void File_Dirac::Conclude_Streams() {
    // The wanted table is dropped only when the configuration lists file names. Check_Sync
    // tolerates the empty table.
    if (Per_File_Config && !Per_File_Config->File_Names.empty()) {
        Parse_Codes_Wanted.clear();
        Parse_Codes_Wanted.shrink_to_fit();
    }
}

} // namespace orbicle
