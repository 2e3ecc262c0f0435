// ARIB STD-B24 captions: PES data packets, data groups (caption management, caption statements) and the 8-bit
// caption text; ARIB STD-B37: the ancillary packets that carry the same data in 188-byte transport packets.
#include "parsers/text/File_AribStdB24B37.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/text/Arib_Jis_Table.h"

#include <algorithm>

namespace orbicle {

namespace {

// The constructor stores this in Stream_Id_Formats[0]; the two constants below are only compared
// against, when Send_Statement looks at the formats of the enclosing levels.
constexpr std::uint8_t Arib_Parser_Identifier = 0xF9;
constexpr std::uint8_t Arib_Mxf_Parser_Identifier = 10;
constexpr std::uint8_t Arib_MpegTs_Parser_Identifier = 1;
constexpr std::uint64_t Ts_Packet_Size = 188;
// Write_Character expands a macro only while its depth is below this value. Text of a data unit
// runs at depth 0 and the bytes of a macro at depth 1, so a 0x170 character met inside a macro is
// traced as unknown instead of recursing.
constexpr unsigned Macro_Depth_Limit = 1; // a default macro holds no macro call; one level is all there is

// Shared by the CCIS header, the B37 packet header and the Format_Profile field of the streams.
// Unlisted values give an empty string, never null, so callers pass the result on without a test.
const char* Arib_Format_Identifier_Name(std::uint8_t value) {
    switch (value) {
    case 0:
        return "Analog";
    case 1:
        return "HD side panel";
    case 2:
        return "SD (4:3)";
    case 3:
        return "SD wide side panel";
    case 4:
        return "Mobile closed caption";
    default:
        return "";
    }
}

const char* Arib_Data_Identifier_Name(std::uint8_t value) {
    static const char* const names[8] = {"Exchange format data (closed caption data label)",
                                         "Exchange format data (program management information)",
                                         "Exchange format data (page information 1)",
                                         "Exchange format data (page information 2)",
                                         "Short form data (closed caption management data)",
                                         "Short form data (closed caption text data)",
                                         "Undefined",
                                         "Dummy data"};
    // The mask keeps the index within the eight names whatever the caller passes.
    return names[value & 7];
}

// Id 0 is the management group and ids 1 to 8 are the statements of languages 1 to 8.
// Read_B37_Packet also uses these names for its 3-bit language identifier, which reaches 7 at
// most.
const char* Arib_Data_Group_Name(std::uint8_t id) {
    static const char* const names[9] = {
        "Caption management",      "Caption statement (1st)", "Caption statement (2nd)",
        "Caption statement (3rd)", "Caption statement (4th)", "Caption statement (5th)",
        "Caption statement (6th)", "Caption statement (7th)", "Caption statement (8th)"};
    return id <= 8 ? names[id] : "Unknown";
}

const char* Arib_Tmd_Name(std::uint8_t value) {
    switch (value) {
    case 0:
        return "Free";
    case 1:
        return "Real time";
    case 2:
        return "Offset time";
    default:
        return "";
    }
}

// Naming a unit here does not mean it is decoded: Read_Caption_Statement decodes 0x20 and passes
// over the contents of the other kinds.
const char* Arib_Data_Unit_Name(std::uint8_t parameter) {
    switch (parameter) {
    case 0x20:
        return "Texts";
    case 0x28:
        return "Geometric graphics";
    case 0x2C:
        return "Synthesized sound";
    case 0x30:
        return "1 byte DRCS";
    case 0x31:
        return "2 byte DRCS";
    case 0x34:
        return "color map";
    case 0x35:
        return "Bit map";
    default:
        return "";
    }
}

// Unlike the name functions above, this one returns null for an unlisted final byte, so the caller
// has to test the result before tracing it.
const char* Arib_Csi_Name(std::uint8_t delimiter) {
    switch (delimiter) {
    case 'B':
        return "GSM - Character deformation";
    case 'S':
        return "SWF - Set Writing Format";
    case 'T':
        return "CCC - Composite Character Composition";
    case 'V':
        return "SDF - Set Display Format";
    case 'W':
        return "SSM - Character composition dot designation";
    case 'X':
        return "SHS - Set Horizontal Spacing";
    case 'Y':
        return "SVS - Set Vertical Spacing";
    case '[':
        return "PLD - Partially Line Down";
    case '\\':
        return "PLU - Partialyl Line Up";
    case ']':
        return "GAA - Colouring block";
    case '_':
        return "SDF - Set Display Position";
    case 'a':
        return "ACPS - Active Coordinate Position Set";
    case 'b':
        return "TCC - Switching control";
    case 'c':
        return "ORN - Ornament Control";
    case 'd':
        return "MDF - Font";
    case 'e':
        return "CFS - Character Font Set";
    case 'f':
        return "XCS - External Character Set";
    case 'g':
        return "SCR - Scroll designation";
    case 'h':
        return "PRA - Built-in sound replay";
    case 'i':
        return "ACS - Alternative Character Set";
    case 'n':
        return "RCS - Raster Colour command";
    case 'o':
        return "SCS - Skip Character Set";
    default:
        return nullptr;
    }
}

// The default macros 0x60-0x6F (ARIB STD-B24 volume 1 part 2, table 7-20).
struct Arib_Macro {
    // Number of bytes in use. The longest macro has 19; the rest of the array is zero filled, and
    // those zeros would be decoded as NUL controls if the array length were used instead.
    std::uint8_t Size;
    std::uint8_t Bytes[20];
};
// Indexed by the character minus 0x60. These are ordinary escape sequences run through
// Decode_Span. The first one reads: 1B 24 42 puts set 0x42 in G0, 1B 29 4A puts 0x4A in G1, 1B 2A
// 30 puts 0x30 in G2, 1B 2B 20 70 puts 0x170 (the macros) in G3, 0F selects G0 for the left half
// and 1B 7D selects G2 for the right half.
constexpr Arib_Macro Arib_Default_Macros[16] = {
    {16, {0x1B, 0x24, 0x42, 0x1B, 0x29, 0x4A, 0x1B, 0x2A, 0x30, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {16, {0x1B, 0x24, 0x42, 0x1B, 0x29, 0x31, 0x1B, 0x2A, 0x30, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {17, {0x1B, 0x24, 0x42, 0x1B, 0x29, 0x20, 0x41, 0x1B, 0x2A, 0x30, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {16, {0x1B, 0x28, 0x32, 0x1B, 0x29, 0x34, 0x1B, 0x2A, 0x35, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {16, {0x1B, 0x28, 0x32, 0x1B, 0x29, 0x33, 0x1B, 0x2A, 0x35, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {17, {0x1B, 0x28, 0x32, 0x1B, 0x29, 0x20, 0x41, 0x1B, 0x2A, 0x35, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {19,
     {0x1B, 0x28, 0x20, 0x41, 0x1B, 0x29, 0x20, 0x42, 0x1B, 0x2A, 0x20, 0x43, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B,
      0x7D}},
    {19,
     {0x1B, 0x28, 0x20, 0x44, 0x1B, 0x29, 0x20, 0x45, 0x1B, 0x2A, 0x20, 0x46, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B,
      0x7D}},
    {19,
     {0x1B, 0x28, 0x20, 0x47, 0x1B, 0x29, 0x20, 0x48, 0x1B, 0x2A, 0x20, 0x49, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B,
      0x7D}},
    {19,
     {0x1B, 0x28, 0x20, 0x4A, 0x1B, 0x29, 0x20, 0x4B, 0x1B, 0x2A, 0x20, 0x4C, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B,
      0x7D}},
    {19,
     {0x1B, 0x28, 0x20, 0x4D, 0x1B, 0x29, 0x20, 0x4E, 0x1B, 0x2A, 0x20, 0x4F, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B,
      0x7D}},
    {17, {0x1B, 0x24, 0x42, 0x1B, 0x29, 0x20, 0x42, 0x1B, 0x2A, 0x30, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {17, {0x1B, 0x24, 0x42, 0x1B, 0x29, 0x20, 0x43, 0x1B, 0x2A, 0x30, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {17, {0x1B, 0x24, 0x42, 0x1B, 0x29, 0x20, 0x44, 0x1B, 0x2A, 0x30, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {16, {0x1B, 0x28, 0x31, 0x1B, 0x29, 0x30, 0x1B, 0x2A, 0x4A, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
    {17, {0x1B, 0x28, 0x4A, 0x1B, 0x29, 0x32, 0x1B, 0x2A, 0x20, 0x41, 0x1B, 0x2B, 0x20, 0x70, 0x0F, 0x1B, 0x7D}},
};

// Symbols of the hiragana and katakana sets at 0x77-0x7E, as JIS X 0208 codes.
constexpr std::uint16_t Arib_Hiragana_Symbols[8] = {0x2135, 0x2136, 0x213C, 0x2123, 0x2156, 0x2157, 0x2122, 0x2126};
// Indexed by the character minus 0x77, like the table above; the first four entries differ and the
// last four are the same.
constexpr std::uint16_t Arib_Katakana_Symbols[8] = {0x2129, 0x212A, 0x2133, 0x2121, 0x2156, 0x2157, 0x2122, 0x2126};

struct Arib_Control_Entry {
    std::uint8_t Code;
    const char* Name;
    std::uint8_t Parameters; // 0, 1 or 2; 3: P1, and P2 when P1 is 0x20
};
// 0x1B and 0x9B are absent because Read_Control_Code hands them to their own readers before it
// searches here. A wrong parameter count would make the following parameter bytes come out as
// caption text, or swallow text as parameters.
constexpr Arib_Control_Entry Arib_Control_Codes[] = {
    {0x00, "NUL - Empty", 0},
    {0x07, "BEL - Bell", 0},
    {0x08, "APB - Active position backward", 0},
    {0x09, "APF - Active position forwards", 0},
    {0x0A, "APD - Active position down", 0},
    {0x0B, "APU - Active position up", 0},
    {0x0C, "CS - Clear Screen", 0},
    {0x0D, "APR - Line return at operation position", 0},
    {0x0E, "LS1 - Locking shift 1", 0},
    {0x0F, "LS0 - Locking shift 0", 0},
    {0x16, "PAPF - Move forwards at specified operation position", 1},
    {0x18, "CAN - Cancel", 0},
    {0x19, "SS2 - Single shift 2", 0},
    {0x1C, "APS - Specify operation position", 2},
    {0x1D, "SS3 - Single shift 3", 0},
    {0x1E, "RS - Record separator", 0},
    {0x1F, "US - Unit separator", 0},
    {0x8B, "SZX - Specified size", 1},
    {0x90, "COL - Color specification", 3},
    {0x91, "FLC - Flashing control", 1},
    {0x92, "CDC - Conceal Display Controls", 3},
    {0x93, "POL - Pattern polarity", 1},
    {0x94, "WMM - Modification of write mode", 1},
    {0x95, "MACRO - Macro specification", 1},
    {0x97, "HLC - Enclosure control", 1},
    {0x98, "RPC - Character repeat", 1},
    {0x99, "SPL - End of underline and mosaic separation", 0},
    {0x9A, "STL - Start of underline and mosaic separation", 0},
    {0x9D, "TIME - Time", 2},
};

// Returns a pointer to static data, or null for a code that is not known. The ranges 0x80-0x87 and
// 0x88-0x8A share one entry each, so the Code of the result may differ from the code asked for;
// the caller traces its own value.
const Arib_Control_Entry* Find_Arib_Control(std::uint8_t code) {
    static const Arib_Control_Entry foreground{0x80, "xxF - foreground", 0};
    static const Arib_Control_Entry size{0x88, "xxZ - size", 0};
    if (code >= 0x80 && code <= 0x87) return &foreground;
    if (code >= 0x88 && code <= 0x8A) return &size;
    for (const Arib_Control_Entry& entry : Arib_Control_Codes)
        if (entry.Code == code) return &entry;
    return nullptr;
}

} // namespace

// CRC-16 with polynomial 0x1021, start value 0, most significant bit first and no final inversion.
// With these settings, running over data followed by its own CRC gives 0, which is how groups are
// checked: the single byte 01 gives 0x1021, and the bytes 01 10 21 give 0.
std::uint16_t Arib_Crc16(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0;
    for (std::size_t k = 0; k < size; ++k) {
        // The byte enters at the top of the register, and the cast drops what a left shift pushes
        // beyond 16 bits.
        crc = static_cast<std::uint16_t>(crc ^ (data[k] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

File_AribStdB24B37::File_AribStdB24B37() {
    Parser_Label = "AribStdB24B37";
    Stream_Id_Widths[0] = 2;
    Stream_Id_Formats[0] = Arib_Parser_Identifier;
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
    Blocks_Are_Whole = true; // every block is a whole PES payload or ancillary packet
}

File_AribStdB24B37::~File_AribStdB24B37() = default;

void File_AribStdB24B37::Handle_Discontinuity() {
    // Only the nested transport stream parser has to find its place again. The languages and their
    // code set state are kept, so statements after the jump can be decoded without a new caption
    // management group.
    if (Nested_Ts) Nested_Ts->Resync_After_Jump();
}

// ---------------------------------------------------------------------------------------------------------------
// Blocks

void File_AribStdB24B37::Parse_Whole_Buffer() {
    // An empty block is left alone, so it neither counts as a CCIS header nor marks anything as
    // cut short.
    if (Getter_Bytes_Left() == 0) return;
    // In this mode the block is one ancillary packet and holds no data group at the outer level.
    // Moving the offset to the end keeps the element loop from reading leftover bytes as a group
    // header.
    if (B37_Packet_Mode) {
        Read_B37_Packet();
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    // While the flag is set, a whole block is taken as the CCIS header and nothing in it is parsed
    // as caption data. Read_Ccis_Header clears the flag only on success, so after a failed header
    // the next block is tried as one.
    if (Ccis_Header_Pending) {
        Read_Ccis_Header();
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    // A PES payload starts with two identifier bytes and a byte whose low four bits give the
    // length of the private data. With a length of 3, six bytes are consumed here and the data
    // groups that follow go through Read_Element_Header and Read_Element_Payload.
    std::uint8_t header_length = 0;
    Skip_UInt8("Data_identifier");
    Skip_UInt8("Private_stream_id");
    Begin_BitReading();
    Skip_Bits_UInt8(4, "reserved");
    Read_Bits_UInt8(4, header_length, "PES_data_packet_header_length");
    End_BitReading();
    // The length is limited to what the block holds, so a cut block ends here without reading past
    // its end.
    if (header_length)
        Skip_Bytes(std::min<std::uint64_t>(header_length, Getter_Bytes_Left()), "PES_data_private_data_byte");
}

void File_AribStdB24B37::Read_Ccis_Header() {
    std::uint32_t code = 0;
    Read_CharCode4(code, "CCIS_code");
    // A code of all ones means there is no header in this block. The flag stays set and the
    // conversion type stays as it was.
    if (code == 0xFFFFFFFF) {
        Skip_Bytes(Getter_Bytes_Left(), "?");
        return;
    }
    // Values go into locals first. The members change only after the whole 16 bytes (4 + 1 + 1 + 2
    // + 8) were read, so a cut header leaves no half-updated state.
    std::uint8_t conversion = 0, drcs = 0;
    Read_UInt8(conversion, "Caption_conversion_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Arib_Format_Identifier_Name(conversion));
    Begin_BitReading();
    Read_Bits_UInt8(2, drcs, "DRCS_conversion_type");
    if (Trace_Active) {
        static const char* const names[4] = {"DRCS conversion mode A", "DRCS conversion mode B", "Mobile DRCS",
                                             "DRCS conversion not possible"};
        Trace_FieldInfo_Add_Text(names[drcs & 3]);
    }
    Skip_Bits_UInt8(6, "reserved");
    End_BitReading();
    Skip_UInt16_BE("reserved");
    Skip_UInt64_BE("reserved");
    if (!Is_Element_Usable()) return;
    // Decode_Span depends on this value: type 4 replaces the designated code sets by fixed ones.
    // Populate_Streams also reports it as the format profile.
    Caption_Conversion_Type = conversion;
    Ccis_Header_Pending = false;
}

void File_AribStdB24B37::Read_B37_Packet() {
    // Acceptance comes with the first packet in this mode, since the caption management group that
    // triggers it otherwise is seen by a parser inside the nested transport stream and not by this
    // one.
    if (!Is_Accepted()) Accept_Parser();
    std::uint8_t format = 0, data_identifier = 0, language = 0;
    // The header is 32 bits, four bytes. With the 245 bytes of the body and the 6 bytes of ECC a
    // full packet is 255 bytes long.
    Begin_BitReading();
    Skip_Bit_Flag("Error correction");
    Skip_Bits_UInt8(3, "Undefined");
    Skip_Bits_UInt8(4, "Continuity Index");
    Skip_Bits_UInt8(8, "Undefined");
    Skip_Bit_Flag("Undefined");
    Skip_Bit_Flag("Start packet flag");
    Skip_Bit_Flag("End packet flag");
    Skip_Bit_Flag("Send mode");
    Read_Bits_UInt8(4, format, "Format identifier");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Arib_Format_Identifier_Name(format));
    Skip_Bits_UInt8(2, "Undefined");
    Read_Bits_UInt8(3, data_identifier, "Closed caption data identifier");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Arib_Data_Identifier_Name(data_identifier));
    Read_Bits_UInt8(3, language, "Language identifier");
    // Data identifier 0 gets no language name in the trace; the field is still read.
    if (Trace_Active && data_identifier != 0) Trace_FieldInfo_Add_Text(Arib_Data_Group_Name(language));
    End_BitReading();
    if (!Is_Element_Usable()) return;

    if (data_identifier == 7) {
        // The body of a packet is 245 bytes whatever it holds; the minimum handles a packet that
        // ends early.
        Skip_Bytes(std::min<std::uint64_t>(245, Getter_Bytes_Left()), "Dummy");
    } else if (data_identifier <= 3) {
        Skip_Bytes(std::min<std::uint64_t>(245, Getter_Bytes_Left()), "Exchange format data, not supported");
    } else {
        Push_Element_Named("Short form data");
        std::uint8_t length = 0, data_length = 0;
        Read_UInt8(length, "LEN");
        Push_Element_Named("display timing");
        Skip_UInt8("Label (01)");
        Begin_BitReading();
        Skip_Bits_UInt8(6, "Undefined");
        Skip_Bits_UInt8(2, "Data-type identifier");
        Skip_Bits_UInt8(6, "Undefined");
        Skip_Bits_UInt8(2, "Timing-type identifier");
        Skip_Bits_UInt8(6, "Undefined");
        Skip_Bits_UInt8(2, "Timing-direction identifier");
        End_BitReading();
        Skip_UInt40_BE("Display timing value");
        Pop_Element();
        Push_Element_Named("closed caption data");
        Skip_UInt8("Label (3A)");
        Read_UInt8(data_length, "Data Length");
        // The size test comes before the first byte is looked at, so the pointer is only read when
        // 188 bytes are there.
        if (Is_Element_Usable() && Getter_Bytes_Left() >= Ts_Packet_Size && Getter_Position()[0] != 0x47) {
            // Not a transport packet (no sync byte): the nested parser, which takes every block as one aligned
            // packet, is not given it.
            Skip_Bytes(Ts_Packet_Size, "Unknown");
        } else if (Is_Element_Usable() && Getter_Bytes_Left() >= Ts_Packet_Size) {
            // The parser is made on the first transport packet and kept for the following ones,
            // because each ancillary packet carries a single 188-byte packet and the PES data is
            // spread over several. The factory may return null; the bytes are then passed over.
            if (!Nested_Ts) {
                Nested_Ts = Make_Embedded_MpegTs_Parser();
                if (Nested_Ts) Start_Sub_Parser(Nested_Ts.get());
            }
            if (Nested_Ts) {
                // Frame number and time stamps are handed over before the packet is fed, so the
                // nested parser works with the times of this ancillary packet. Without a PTS the
                // DTS is used for both.
                Nested_Ts->Frame_Number = Frame_Number;
                Nested_Ts->Timing_Pending.DTS = Timing_Current.DTS;
                Nested_Ts->Timing_Pending.PTS =
                    Timing_Current.PTS != No_Value ? Timing_Current.PTS : Timing_Current.DTS;
                Nested_Ts->Timing_Pending.Duration = Timing_Current.Duration;
                Feed_Sub_Parser(Nested_Ts.get(), Getter_Position(), Ts_Packet_Size);
            }
            // Feeding works on a pointer and does not move this parser's own offset, so the packet
            // is stepped over here, also when no nested parser exists.
            Element_Read_Offset += Ts_Packet_Size;
            // 192 is the 188-byte packet plus two CRC words of two bytes each. For another length
            // above 188 the surplus is skipped as unknown: 190 skips two bytes.
            if (data_length == 192) {
                Skip_UInt16_BE("Group-A CRC");
                Skip_UInt16_BE("Group-B CRC");
            } else if (data_length > Ts_Packet_Size) {
                Skip_Bytes(std::min<std::uint64_t>(data_length - Ts_Packet_Size, Getter_Bytes_Left()), "Unknown");
            }
        } else {
            Mark_Data_Untrusted("Size is wrong");
        }
        Pop_Element();
        if (Is_Element_Usable()) {
            if (length > 203) Skip_Bytes(std::min<std::uint64_t>(length - 204u, Getter_Bytes_Left()), "User Data");
            if (length < 244) Skip_Bytes(std::min<std::uint64_t>(244u - length, Getter_Bytes_Left()), "Unused");
        }
        Pop_Element();
    }
    // The last six bytes are the ECC, so whatever is left before them is skipped first. If six or
    // fewer remain, all of them are traced as ECC.
    const std::uint64_t left = Getter_Bytes_Left();
    if (left > 6) Skip_Bytes(left - 6, "Format data");
    Skip_Bytes(std::min<std::uint64_t>(6, Getter_Bytes_Left()), "ECC");
}

// ---------------------------------------------------------------------------------------------------------------
// Data groups

void File_AribStdB24B37::Read_Element_Header() {
    // The header is five bytes, with the first split into 1, 5 and 2 bits: 0x84 is update part 1,
    // id 1, version 0.
    std::uint8_t id = 0;
    std::uint16_t size = 0;
    Begin_BitReading();
    Skip_Bit_Flag("data_group_id (update part)");
    Read_Bits_UInt8(5, id, "data_group_id");
    Skip_Bits_UInt8(2, "data_group_version");
    End_BitReading();
    Skip_UInt8("data_group_link_number");
    Skip_UInt8("last_data_group_link_number");
    Read_UInt16_BE(size, "data_group_size");
    // Kept for Read_Element_Payload, which picks the reader of the group by it.
    Data_Group_Id = id;
    // The CRC covers the whole group, its header and its CRC included; bytes missing make it fail.
    const std::uint64_t total = 7 + std::uint64_t(size);
    // The five header bytes were already read, so the start is moved back over them; the minimum
    // keeps it from going before the element when fewer were read. The same amount is added to the
    // bytes held, to compare like with like. A group of size 10 needs 5 + 10 + 2 = 17 bytes.
    const std::uint8_t* start = Getter_Position() - std::min<std::uint64_t>(Element_Read_Offset, 5);
    const std::uint64_t held = Getter_Bytes_Left() + std::min<std::uint64_t>(Element_Read_Offset, 5);
    // 0x10000 does not fit in 16 bits, so it can never be a computed CRC. It makes an incomplete
    // group fail the zero test in Read_Element_Payload.
    Crc_Of_Element = held >= total ? Arib_Crc16(start, static_cast<std::size_t>(total)) : 0x10000;
    Set_Header_Code_Named(id, Arib_Data_Group_Name(id));
    Set_Header_Size(total);
}

void File_AribStdB24B37::Read_Element_Payload() {
    // A correct group gives 0, since its own CRC is part of the bytes summed. Nothing of a failing
    // group is decoded, so damaged data cannot change the languages or the code set state.
    if (Crc_Of_Element != 0) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        Mark_Data_Untrusted("CRC error");
        return;
    }
    const std::uint64_t saved_size = Element_Data_Size;
    // Cannot wrap: a zero CRC requires a group held completely, whose payload has at least the two
    // CRC bytes.
    const std::uint64_t data_end = Element_Data_Size - 2;
    // The element is made shorter while the readers run, so the number of bytes left excludes the
    // CRC. Read_Caption_Statement relies on this when it compares its loop length with what
    // remains.
    Element_Data_Size = data_end;
    const std::uint8_t id = Data_Group_Id;
    if (id == 0) {
        Read_Caption_Management(data_end);
    } else if (id <= 8) {
        // The languages come from caption management. Until one was read, a statement has no code
        // set state to be decoded with and is passed over without being counted as an error.
        if (Languages.empty()) {
            Skip_Bytes(Getter_Bytes_Left(), "Waiting for caption_management");
        } else if (id > Languages.size()) {
            Skip_Bytes(Getter_Bytes_Left(), "Unknown service");
            Mark_Data_Untrusted("Invalid service number");
        } else {
            // Group id 1 belongs to Languages[0]. The upper bound was tested just above, and id 0
            // was taken by the management branch.
            Arib_Caption_Language& language = Languages[id - 1u];
            language.Text.clear();
            // The text decoding methods write through this pointer. It is valid only for the
            // length of one statement, because Read_Caption_Management resizes the vector and can
            // move its entries; hence the reset to null right after.
            Current = &language;
            Read_Caption_Statement(data_end, id);
            Current = nullptr;
            // The text belongs to one statement only. The code sets and shifts in the same record
            // stay and apply to the language's next statement.
            language.Text.clear();
        }
    } else {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    }
    // Whatever the reader left unread is stepped over, so the CRC is read from its proper place.
    // The full size must be restored before that, as the CRC lies outside the shortened element.
    if (Element_Read_Offset < data_end) Element_Read_Offset = data_end;
    Element_Data_Size = saved_size;
    const bool usable = Is_Element_Usable();
    if (usable) Skip_UInt16_BE("CRC_16");
    // Ends the element exactly, also when the data was not usable and the CRC was not read.
    Element_Read_Offset = Element_Data_Size;
}

void File_AribStdB24B37::Read_Caption_Management(std::uint64_t end) {
    std::uint8_t tmd = 0, count = 0;
    Begin_BitReading();
    Read_Bits_UInt8(2, tmd, "TMD");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Arib_Tmd_Name(tmd));
    Skip_Bits_UInt8(6, "Reserved");
    // Only the offset time mode carries a time here: 36 bits and 4 reserved bits, five bytes in
    // all.
    if (tmd == 2) {
        Skip_Bits_UInt64(36, "OTM");
        Skip_Bits_UInt8(4, "Reserved");
    }
    End_BitReading();
    Read_UInt8(count, "num_languages");
    // Leaving before the resize keeps the languages of the previous management group when this one
    // is cut short.
    if (!Is_Element_Usable()) return;
    Languages.resize(count); // records past the count go, the others keep their state
    // A count beyond the records the data holds (a byte, where a service has at most 8 languages) declares no
    // language for the records that are not there: the languages end with the last whole record.
    std::uint8_t whole = 0;
    // For example, with a count of 3 and data that ends inside the third record, the loop leaves
    // after two complete ones, whole is 2 and the vector is cut back to two languages.
    for (std::uint8_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("language");
        std::uint8_t dmf = 0;
        std::string code;
        Begin_BitReading();
        Skip_Bits_UInt8(3, "language_tag");
        Skip_Bits_UInt8(1, "Reserved");
        Read_Bits_UInt8(2, dmf, "DMF (reception)");
        if (Trace_Active) {
            static const char* const names[4] = {
                "Automatic display when received", "Non-displayed automatically when received",
                "Selectable display when received",
                "Automatic display/non-display under specific condition when received"};
            Trace_FieldInfo_Add_Text(names[dmf & 3]);
        }
        std::uint8_t recording = 0;
        Read_Bits_UInt8(2, recording, "DMF (recording)");
        if (Trace_Active) {
            static const char* const names[4] = {"Automatic display when recording and playback",
                                                 "Non- displayed automatically when recording and playback",
                                                 "Selectable display when recording and playback", ""};
            Trace_FieldInfo_Add_Text(names[recording & 3]);
        }
        End_BitReading();
        // The extra byte exists only for reception mode 3, display under a specific condition.
        // Reading it in other modes would shift the language code by one byte.
        if (dmf == 3) Skip_UInt8("DC");
        Read_Bytes_AsString(3, code, "ISO_639_language_code");
        std::uint8_t format = 0, tcs = 0;
        Begin_BitReading();
        Read_Bits_UInt8(4, format, "Format");
        if (Trace_Active) {
            static const char* const names[13] = {
                "Horizontal writing in standard density", "Vertical writing in standard density",
                "Horizontal writing in high density",     "Vertical writing in high density",
                "Horizontal writing of Western language", "Horizontal writing in 1920 x 1080",
                "Vertical writing in 1920 x 1080",        "Horizontal writing in 960 x 540",
                "Vertical writing in 960 x 540",          "Horizontal writing in 1280 x 720",
                "Vertical writing in 1280 x 720",         "Horizontal writing in 720 x 480",
                "Vertical writing in 720 x 480"};
            if (format < 13) Trace_FieldInfo_Add_Text(names[format]);
        }
        Read_Bits_UInt8(2, tcs, "TCS");
        if (Trace_Active) Trace_FieldInfo_Add_Text(tcs == 0 ? "8-bit character codes" : tcs == 1 ? "UCS" : "");
        std::uint8_t rollup = 0;
        Read_Bits_UInt8(2, rollup, "rollup_mode");
        if (Trace_Active) Trace_FieldInfo_Add_Text(rollup == 0 ? "Non-roll up" : rollup == 1 ? "Roll up" : "");
        End_BitReading();
        const bool read = Is_Element_Usable();
        if (read) {
            // Counted only after the last field was read, so a partly read record is never kept
            // and its values never reach Languages.
            whole = k + 1;
            Arib_Caption_Language& language = Languages[k];
            language.ISO_639_Language_Code = code;
            // Western statements use the alphanumeric set in every G set.
            if (code == "por") {
                // This runs with each management group and so replaces code sets set by escape
                // sequences since the last one; for other languages they stay. The width of 2 for
                // G0 has no effect while 0x4A is there, since Write_Character takes one byte for
                // that set.
                language.G = {0x4A, 0x4A, 0x4A, 0x4A};
                language.G_Width = {2, 1, 1, 1};
            }
        }
        Pop_Element();
        if (!read) break;
    }
    // Must come after the loop, since the loop writes to Languages[k] and needs room for the
    // announced count.
    Languages.resize(whole);
    std::uint32_t loop_length = 0;
    Read_UInt24_BE(loop_length, "data_unit_loop_length");
    if (Is_Element_Usable())
        Skip_Bytes(std::min<std::uint64_t>(loop_length, end - std::min(end, Element_Read_Offset)), "data_unit");
    // A group with a correct CRC and a management structure read to its end is what identifies the
    // format. Statements alone never get the parser accepted.
    if (Is_Element_Usable() && !Is_Accepted()) Accept_Parser();
}

void File_AribStdB24B37::Read_Caption_Statement(std::uint64_t end, std::uint8_t data_group_id) {
    std::uint8_t tmd = 0;
    Begin_BitReading();
    Read_Bits_UInt8(2, tmd, "TMD");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Arib_Tmd_Name(tmd));
    Skip_Bits_UInt8(6, "Reserved");
    if (tmd == 2) {
        Skip_Bits_UInt64(36, "STM");
        Skip_Bits_UInt8(4, "Reserved");
    }
    End_BitReading();
    std::uint32_t loop_length = 0;
    Read_UInt24_BE(loop_length, "data_unit_loop_length");
    // A return before the end of this method sends no event, so a statement whose structure is
    // wrong produces no caption at all.
    if (!Is_Element_Usable()) return;
    // The units have to fill the rest of the group exactly. A loop length that is smaller or
    // larger drops the whole statement.
    if (loop_length != Getter_Bytes_Left()) {
        Skip_Bytes(Getter_Bytes_Left(), "Problem");
        return;
    }
    while (Element_Read_Offset < end && Is_Element_Usable()) {
        Push_Element_Named("data_unit");
        std::uint8_t separator = 0;
        Read_UInt8(separator, "unit_separator");
        // Each unit starts with 0x1F. Any other byte is consumed alone and the next one is tried,
        // so the loop always moves forward and picks up again at the next separator.
        if (separator == 0x1F) {
            std::uint8_t parameter = 0;
            std::uint32_t size = 0;
            Read_UInt8(parameter, "data_unit_parameter");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Arib_Data_Unit_Name(parameter));
            Read_UInt24_BE(size, "data_unit_size");
            // Tested before unit_end is used, so a unit can never reach past the group's data.
            // Unlike a character cut by the unit's end, this gives up the whole statement.
            if (!Is_Element_Usable() || size > Getter_Bytes_Left()) {
                Mark_Data_Untrusted("Invalid caption unit size");
                Pop_Element();
                return;
            }
            const std::uint64_t unit_end = Element_Read_Offset + size;
            if (parameter == 0x20) {
                Decode_Data_Unit_Text(unit_end);
                // A unit whose decoding ended early (a character cut by the unit's end) leaves the statement
                // usable: the rest of the unit is passed over and the text decoded so far is kept.
                Element_Stack[Element_Depth].Untrusted = false;
                Element_Read_Offset = unit_end;
            } else {
                // Graphics, DRCS and the other kinds are passed over by their size, so the text
                // units after them are still decoded.
                Skip_Bytes(size, "(Not implemented)");
            }
        }
        Pop_Element();
    }
    if (!Is_Element_Usable()) return;
    // All text units of the statement were appended to the same string, so there is one event per
    // statement, not per unit. It is sent even when the text came out empty.
    Send_Statement(data_group_id, Current->Text);
}

void File_AribStdB24B37::Send_Statement(std::uint8_t data_group_id, const vosk::WideString& text) {
    // 255 means not yet known. The value is worked out from the position in the parser chain and
    // then kept; if the result is still 255, the next statement tries again.
    if (Detection_Kind == 255) {
        bool in_mxf_ts = false;
        // The lower bound keeps self - 5 from wrapping and the upper bound keeps self inside the
        // id arrays. With six levels self is 5, and the formats at levels 0 and 3 are compared.
        if (Stream_Id_Count >= 6 && Stream_Id_Count <= Stream_Id_Capacity) {
            const std::uint64_t self = Stream_Id_Count - 1;
            in_mxf_ts = Stream_Id_Formats[self - 5] == Arib_Mxf_Parser_Identifier &&
                        Stream_Id_Formats[self - 2] == Arib_MpegTs_Parser_Identifier;
        }
        Detection_Kind = in_mxf_ts ? (Ccis_Carrier ? 9 : 8) : (Ccis_Carrier ? 7 : 255);
    }
    Frame_Number = Frame_Count;
    if (Per_File_Config && Per_File_Config->Has_Event_Callback()) {
        Caption_Text_Event record;
        Init_Event_Record(&record, Event_Code_Caption, sizeof record);
        // Points into the string of the caller, which Read_Element_Payload clears once the
        // statement is done, so the pointer holds only for the duration of the call.
        record.Content = text.c_str();
        record.Text_Flags = 0;
        record.Carriage_Code = Detection_Kind;
        record.Service_Code = data_group_id;
        Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, &record, sizeof record,
                                    Is_Sub_Parser ? Sub_Source_Name : Source_Name);
    }
    // Each statement counts as one frame, whether or not an event callback is set.
    ++Frame_Count;
    ++Frame_Number;
}

// ---------------------------------------------------------------------------------------------------------------
// Caption text

void File_AribStdB24B37::Decode_Data_Unit_Text(std::uint64_t end) {
    // Without a language there is nowhere to write the text; this test is what lets the decoding
    // methods below use Current without checking it again. An empty unit is left here too.
    if (!Current || end <= Element_Read_Offset) return;
    Push_Element_Named("data_unit_data");
    // The span starts at the current offset and is limited to the bytes really there. The true
    // flag marks it as part of the element, so that Advance moves the element's offset along with
    // it.
    Code_Span span{Getter_Position(),
                   static_cast<std::size_t>(std::min(end - Element_Read_Offset, Getter_Bytes_Left())), 0, true,
                   Element_Read_Offset};
    // The result is not needed: whether decoding ended early or not, the caller moves to the end
    // of the unit and keeps the text so far.
    Decode_Span(span, 0);
    Pop_Element();
}

void File_AribStdB24B37::Advance(Code_Span& span, std::size_t count) {
    // Clamped to the end, so the position never exceeds the size and subtractions of the two
    // cannot wrap.
    span.Pos = std::min(span.Size, span.Pos + count);
    // Bytes of a macro come from a constant table and not from the file, so reading them must not
    // move the element's offset; it stays just behind the macro call.
    if (span.In_Unit) Element_Read_Offset = span.Unit_Start + span.Pos;
}

bool File_AribStdB24B37::Take_Parameter(Code_Span& span, std::uint8_t& out, const char* name) {
    // A control sequence cut by the end of its span marks the data, which stops the loop in
    // Decode_Span. The output is left unchanged in that case.
    if (span.Pos >= span.Size) {
        Mark_Data_Untrusted("Size is wrong");
        return false;
    }
    out = span.Data[span.Pos];
    if (Trace_Active) Trace_Field_Add_UInt8(name, out);
    Advance(span, 1);
    return true;
}

// Sorts bytes by range: 0x00-0x1F and 0x80-0x9F are controls, 0x21-0x7E a character of the left
// set (GL), 0xA1-0xFE one of the right set (GR). Returns false when the rest of the span cannot be
// decoded; a false result from a macro ends the surrounding text as well.
bool File_AribStdB24B37::Decode_Span(Code_Span& span, unsigned depth) {
    Arib_Caption_Language& state = *Current;
    while (span.Pos < span.Size && Is_Element_Usable()) {
        const std::uint8_t b = span.Data[span.Pos];
        // Zero when the current byte is the last one. That zero is never decoded as half of a
        // two-byte character, because Write_Character first checks that enough bytes remain.
        const std::uint8_t next = span.Pos + 1 < span.Size ? span.Data[span.Pos + 1] : 0;
        if (b <= 0x1F || (b >= 0x80 && b <= 0x9F)) {
            if (!Read_Control_Code(span, depth)) return false;
        } else if (b == 0x20 || b == 0x7F || b == 0xA0 || b == 0xFF) {
            if (Trace_Active) Trace_Field_Add_UInt8("Character", b);
            Append_Character(b);
            Advance(span, 1);
        } else if (b >= 0xA1) {
            // The top bit only selects the half and is removed before the lookup. With set 0x42 in
            // the right half, A4 A2 becomes 24 22, the JIS code of a hiragana letter.
            const std::uint8_t g = state.GR & 3;
            const std::uint16_t code_set = Caption_Conversion_Type == 4 ? 0x42 : state.G[g];
            if (!Write_Character(span, code_set, g, b & 0x7F, next & 0x7F, depth)) return false;
        } else {
            // A single shift (2 or 3, with 0 for none) takes precedence over the locked left set
            // for one character and is cleared right after it, even if writing it failed.
            const std::uint8_t g = state.Single_Shift ? state.Single_Shift : (state.GL & 3);
            // Conversion type 4 ignores the designated sets. 0x100 matches no case in
            // Write_Character, so left-half characters take its unsupported path, while the right
            // half is read as 0x42.
            const std::uint16_t code_set = Caption_Conversion_Type == 4 ? 0x100 : state.G[g];
            const bool written = Write_Character(span, code_set, g, b, next, depth);
            state.Single_Shift = 0;
            if (!written) return false;
        }
    }
    return Is_Element_Usable();
}

bool File_AribStdB24B37::Read_Control_Code(Code_Span& span, unsigned depth) {
    Arib_Caption_Language& state = *Current;
    const std::uint8_t code = span.Data[span.Pos];
    if (code == 0x1B) return Read_Escape(span);
    if (code == 0x9B) return Read_Extended_Control(span);
    const Arib_Control_Entry* entry = Find_Arib_Control(code);
    // Without an entry the number of parameters is not known, so there is no telling where text
    // would resume. The rest of the span is dropped, and false ends the decoding without marking
    // the data as bad.
    if (!entry) {
        if (Trace_Active) Trace_Field_Add_UInt8("control_code", code);
        const std::size_t rest = span.Size - span.Pos;
        if (Trace_Active) Trace_Field_Add_String("Unknown", "(" + std::to_string(rest) + " bytes)");
        Advance(span, rest);
        return false;
    }
    Push_Element_Named(entry->Name);
    if (Trace_Active) Trace_Field_Add_UInt8("control_code", code);
    Advance(span, 1);
    bool complete = true;
    std::uint8_t p1 = 0, p2 = 0;
    if (entry->Parameters >= 1) complete = Take_Parameter(span, p1, "P1");
    // Kind 3 has a second parameter only after 0x20: 90 41 is two bytes long, 90 20 44 is three.
    if (complete && (entry->Parameters == 2 || (entry->Parameters == 3 && p1 == 0x20)))
        complete = Take_Parameter(span, p2, "P2");
    Pop_Element();
    if (!complete) return false;
    // Only the shifts change the decoding state. The other controls are traced and consumed with
    // their parameters; a line return or a clear screen adds nothing to the caption text.
    switch (code) {
    case 0x0E:
        state.GL = 1;
        break;
    case 0x0F:
        state.GL = 0;
        break;
    case 0x19:
        state.Single_Shift = 2;
        break;
    case 0x1D:
        state.Single_Shift = 3;
        break;
    default:
        break;
    }
    static_cast<void>(depth);
    return true;
}

// Handles code set designations (which set sits in G0 to G3) and the locking shifts that an escape
// expresses. State is written only after the last parameter was read, so a cut sequence changes
// nothing.
bool File_AribStdB24B37::Read_Escape(Code_Span& span) {
    Arib_Caption_Language& state = *Current;
    Push_Element_Named("ESC - Escape");
    if (Trace_Active) Trace_Field_Add_UInt8("control_code", 0x1B);
    Advance(span, 1);
    std::uint8_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    bool complete = Take_Parameter(span, p1, "P1");
    if (complete) {
        // 0x24 announces a two-byte set. If 0x28 to 0x2B follows, it names G0 to G3; otherwise
        // that byte is itself the set and goes to G0, so 1B 24 42 puts 0x42 in G0.
        if (p1 == 0x24) {
            complete = Take_Parameter(span, p2, "P2");
            if (complete && p2 >= 0x28 && p2 <= 0x2B) {
                complete = Take_Parameter(span, p3, "P3");
                const std::uint8_t g = static_cast<std::uint8_t>(p2 - 0x28);
                if (complete && p3 == 0x20) {
                    complete = Take_Parameter(span, p4, "P4");
                    if (complete) {
                        // A set written with the 0x20 prefix gets 0x100 added, which keeps it
                        // apart from a plain set with the same final byte: 20 42 is stored as
                        // 0x142 and 42 as 0x42.
                        state.G[g] = static_cast<std::uint16_t>(p4 + 0x100);
                        state.G_Width[g] = 2;
                    }
                } else if (complete) {
                    state.G[g] = p3;
                    state.G_Width[g] = 2;
                }
            } else if (complete) {
                state.G[0] = p2;
                state.G_Width[0] = 2;
            }
        } else if (p1 >= 0x28 && p1 <= 0x2B) {
            // One-byte sets, where P1 names the G set directly: 1B 29 4A puts 0x4A in G1, and 1B
            // 2B 20 70 puts 0x170 in G3.
            const std::uint8_t g = static_cast<std::uint8_t>(p1 - 0x28);
            complete = Take_Parameter(span, p2, "P2");
            if (complete && p2 == 0x20) {
                complete = Take_Parameter(span, p3, "P3");
                if (complete) {
                    state.G[g] = static_cast<std::uint16_t>(p3 + 0x100);
                    state.G_Width[g] = 1;
                }
            } else if (complete) {
                state.G[g] = p2;
                state.G_Width[g] = 1;
            }
        } else if (p1 == 0x6E) {
            state.GL = 2;
        } else if (p1 == 0x6F) {
            state.GL = 3;
        } else if (p1 == 0x7E) {
            state.GR = 1;
        } else if (p1 == 0x7D) {
            state.GR = 2;
        } else if (p1 == 0x7C) {
            state.GR = 3;
        }
    }
    Pop_Element();
    return complete;
}

bool File_AribStdB24B37::Read_Extended_Control(Code_Span& span) {
    Push_Element_Named("CSI - Extended Control Codes");
    if (Trace_Active) Trace_Field_Add_UInt8("control_code", 0x9B);
    Advance(span, 1);
    std::size_t at = span.Pos;
    std::uint32_t value = 0;
    // Looks for the final byte, 0x40 to 0x7F, without moving the span yet. In 9B 37 20 53 the scan
    // passes 37 and 20 and stops at 53, the letter S, which names the function.
    while (at < span.Size && (span.Data[at] < 0x40 || span.Data[at] > 0x7F)) {
        const std::uint8_t c = span.Data[at];
        if (c == ';')
            value = 0;
        else if (c >= '0' && c <= '9')
            value = value * 10 + static_cast<std::uint32_t>(c - '0'); // unsigned: wraps on silly input
        ++at;
    }
    static_cast<void>(value);
    if (at < span.Size) {
        const std::uint8_t delimiter = span.Data[at];
        if (Trace_Active) {
            Trace_Field_Add_String("Values",
                                   std::string(reinterpret_cast<const char*>(span.Data + span.Pos), at - span.Pos));
            Trace_Field_Add_UInt8("Delimiter", delimiter);
            if (const char* name = Arib_Csi_Name(delimiter)) Trace_ElementInfo_Add_Text(name);
        }
        // Steps over the values and the final byte together. The sequence is only traced; it
        // affects neither the code sets nor the text.
        Advance(span, at + 1 - span.Pos);
    }
    // Without a final byte the scanned bytes are read again as text.
    Pop_Element();
    return true;
}

bool File_AribStdB24B37::Write_Character(Code_Span& span, std::uint16_t code_set, std::uint8_t g, std::uint8_t c1,
                                         std::uint8_t c2, unsigned depth) {
    Arib_Caption_Language& state = *Current;
    // The width recorded at designation is the default; for the sets listed below the width is
    // fixed, whatever the escape sequence or the preset said. Sets that are not supported rely on
    // the recorded width to be skipped correctly.
    std::size_t needed = state.G_Width[g & 3];
    switch (code_set) {
    case 0x30:
    case 0x31:
    case 0x36:
    case 0x37:
    case 0x38:
    case 0x4A:
    case 0x170:
        needed = 1;
        break;
    case 0x42:
        needed = 2;
        break;
    default:
        break;
    }
    // Checked before any byte is consumed, so half a character is never written. It also covers
    // the case where c2 is only the zero that Decode_Span puts in place of a missing byte.
    if (span.Size - span.Pos < needed) {
        Mark_Data_Untrusted("Truncated caption character");
        return false;
    }
    switch (code_set) {
    case 0x30:
    case 0x37:
        // One-byte hiragana map to row 0x24 of JIS X 0208 with the byte as the cell: 0x22 becomes
        // 0x2422. The end of the set differs, so 0x77 to 0x7E go through the symbol table; 0x77
        // gives 0x2135.
        if (c1 >= 0x77 && c1 <= 0x7E) {
            const std::uint16_t jis = Arib_Hiragana_Symbols[c1 - 0x77];
            Append_Jis_Character(static_cast<std::uint8_t>(jis >> 8), static_cast<std::uint8_t>(jis));
        } else if (c1 >= 0x74 && c1 <= 0x76) {
            if (Trace_Active) Trace_Field_Add_String("Character", "(Unsupported)");
        } else {
            Append_Jis_Character(0x24, c1);
        }
        Advance(span, 1);
        return true;
    case 0x31:
    case 0x38:
        // Same scheme with row 0x25 and the katakana symbols. There is no gap here: 0x74 to 0x76
        // are looked up like the letters.
        if (c1 >= 0x77 && c1 <= 0x7E) {
            const std::uint16_t jis = Arib_Katakana_Symbols[c1 - 0x77];
            Append_Jis_Character(static_cast<std::uint8_t>(jis >> 8), static_cast<std::uint8_t>(jis));
        } else {
            Append_Jis_Character(0x25, c1);
        }
        Advance(span, 1);
        return true;
    case 0x36:
    case 0x4A:
        if (Trace_Active) Trace_Field_Add_UInt8("Character", c1);
        // The byte is used directly as the character's code, without a table.
        Append_Character(c1);
        Advance(span, 1);
        return true;
    case 0x42: {
        const std::uint16_t code = static_cast<std::uint16_t>(c1 * 256 + c2);
        // Codes up to 0x7426 go to the JIS table. Above that only a few symbols have a
        // replacement: 0x7C21 to 0x7C24 become 0x232A to 0x232D, so 0x7C23 gives 0x232C, and three
        // codes become U+266B. The others add no text, but their two bytes are still consumed.
        if (code <= 0x7426)
            Append_Jis_Character(c1, c2);
        else if (code >= 0x7C21 && code <= 0x7C24)
            Append_Jis_Character(0x23, static_cast<std::uint8_t>(0x2A + (code - 0x7C21)));
        else if (code == 0x7D6F)
            Append_Jis_Character(0x28, 0x6E);
        else if (code == 0x7D78 || code == 0x7D79)
            Append_Character(0x266B, " (not exact)");
        else if (code == 0x7D7A)
            Append_Character(0x266B);
        else if (Trace_Active)
            Trace_Field_Add_String("Character", "(Unsupported)");
        Advance(span, 2);
        return true;
    }
    case 0x170: {
        Push_Element_Named("Default Macro");
        if (Trace_Active) Trace_Field_Add_UInt8("control_code", c1);
        // The call byte is consumed before the macro runs, so the outer span resumes behind it.
        Advance(span, 1);
        if (c1 >= 0x60 && c1 <= 0x6F && depth < Macro_Depth_Limit) {
            const Arib_Macro& macro = Arib_Default_Macros[c1 - 0x60];
            // The false flag tells Advance that these bytes are not in the element. The macro
            // works on the same language state, which is its whole purpose: the sets and shifts it
            // leaves behind apply to the text after the call.
            Code_Span inner{macro.Bytes, macro.Size, 0, false, 0};
            const bool done = Decode_Span(inner, depth + 1);
            Pop_Element();
            return done;
        }
        if (Trace_Active) Trace_ElementInfo_Add_Text("Unknown");
        Pop_Element();
        return true;
    }
    default:
        if (Trace_Active) Trace_Field_Add_String("Character (unsupported)", "(" + std::to_string(needed) + " bytes)");
        // Keeps the following characters aligned. Nothing is added to the text, so an unsupported
        // set leaves a gap instead of wrong letters.
        Advance(span, needed);
        return true;
    }
}

void File_AribStdB24B37::Append_Jis_Character(std::uint8_t row, std::uint8_t cell, const char* note) {
    if (cell < 0x20) return;
    // Both values must lie in 0x21 to 0x7E, which keeps the two table indexes within 0 to 93. Code
    // 0x2422 reads entry [3][1]. Values outside are dropped silently.
    if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return;
    const char16_t unit = Arib_Jis_Table[row - 0x21][cell - 0x21];
    if (unit == 0) return; // no mapping in the code page: nothing is written
    Append_Character(unit, note);
}

void File_AribStdB24B37::Append_Character(char16_t unit, const char* note) {
    if (Trace_Active) {
        std::string text = vosk::WideString(1, unit).Encode_Utf8();
        // The note is for the trace only; the caption text gets the bare character.
        if (note) text += note;
        Trace_Field_Add_String("Character", text);
    }
    Current->Text.push_back(unit);
}

// ---------------------------------------------------------------------------------------------------------------
// Streams

void File_AribStdB24B37::Populate_Streams() {
    // One text stream per language of the last caption management group, none if no such group was
    // read. The ID is k + 1, the same number as the data group id of the language's statements and
    // the service code of their events.
    for (std::size_t k = 0; k < Languages.size(); ++k) {
        const std::uint64_t position = Create_Stream(StreamKind::Text);
        // Creation failed; the remaining languages get no stream either.
        if (position == No_Value) break;
        Fill_Field_By_Name_UInt64(StreamKind::Text, position, "ID", k + 1);
        Fill_Field_By_Name(StreamKind::Text, position, "Format", u"ARIB STD B24/B37");
        if (Ccis_Carrier) {
            Fill_Field_By_Name(StreamKind::Text, position, "MuxingMode", u"CCIS");
            Fill_Field_By_Name_Text(StreamKind::Text, position, "Format_Profile",
                                    Arib_Format_Identifier_Name(Caption_Conversion_Type));
        }
        Fill_Field_By_Name(StreamKind::Text, position, "StreamSize", u"0");
        Fill_Field_By_Name(StreamKind::Text, position, "BitRate_Mode", u"CBR");
        Fill_Field_By_Name_String(StreamKind::Text, position, "Language", Languages[k].ISO_639_Language_Code);
    }
}

void File_AribStdB24B37::Conclude_Streams() {
    // Only B37 packets create a nested parser, so for the other carriers there is nothing to do
    // here.
    if (!Nested_Ts) return;
    // The nested parser has to finish first, so that the streams it fills at its end are there to
    // be imported.
    Finish_Sub_Parser(Nested_Ts.get());
    Import_All_Streams(*Nested_Ts);
}

} // namespace orbicle
