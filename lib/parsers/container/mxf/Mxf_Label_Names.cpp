// The name tables of labels and values: operational patterns, essence containers and their wrapping, essence
// codings with their profiles and versions, colour primaries, coding equations and channel assignments. These are
// the short names the traces and stream fields show; the register names come from Get_Mxf_UL_Name.
//
// Each table compares the label's bytes 8-15 (the low half) under a mask; the first row that matches gives the
// name. A row with an empty name ends the search without a name (it carves a value out of a later, wider row).
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/video/Mpeg4v_Profile_Names.h"

#include <iterator>
#include <span>

namespace orbicle {

namespace {

// Bytes 8-15 compared under Mask.
struct Label_Pattern {
    // Must be zero wherever Mask is zero, or the pattern can never match. Bytes() builds both
    // together and keeps this rule.
    std::uint64_t Value = 0;
    std::uint64_t Mask = 0;
    constexpr bool Matches(std::uint64_t low) const { return (low & Mask) == Value; }
};

// Called from the consteval Bytes(), so reaching the throw makes the table fail to compile.
// Lower-case letters are refused too, which leaves "x" free as the mark of an open digit.
constexpr std::uint8_t Hex_Digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    throw "not a hexadecimal digit"; // rejected at compile time
}

// Bytes 8-15 written as "0D.01.03.01.02.02.xx.xx": two upper-case hexadecimal digits a byte, x for a digit that
// is not compared.
consteval Label_Pattern Bytes(const char (&text)[24]) {
    // The parameter type fixes the length: 16 digits, 7 dots and the closing NUL make 24
    // characters, so a pattern that is a digit short does not compile. "04.01.02.02.01.3x.xx.xx"
    // becomes the value 0x0401020201300000 with the mask 0xFFFFFFFFFFF00000.
    Label_Pattern pattern;
    for (unsigned i = 0; i < 16; ++i) {
        // Each byte takes three characters, two digits and a dot. Digit 5 is the second one of
        // byte 2 and is found at 5 / 2 * 3 + 1 = 7.
        const char c = text[i / 2 * 3 + i % 2];
        // Checked once a byte, at its second digit. The last byte is left out since the NUL
        // follows it, not a dot.
        if (i % 2 == 1 && i / 2 < 7 && text[i / 2 * 3 + 2] != '.') throw "bytes are separated by dots";
        // Both shifts come before the test for "x", so that an open digit still takes its four
        // bits, as zeros, in the value and in the mask.
        pattern.Value <<= 4;
        pattern.Mask <<= 4;
        if (c == 'x') continue;
        pattern.Value |= Hex_Digit(c);
        pattern.Mask |= 0xF;
    }
    return pattern;
}

// The names are string literals, so rows and the pointers Find_Name returns stay valid for the
// whole run.
struct Label_Row {
    Label_Pattern Pattern;
    const char* Name;
};

const char* Find_Name(std::span<const Label_Row> rows, std::uint64_t low) {
    for (const Label_Row& row : rows)
        if (row.Pattern.Matches(low)) return row.Name;
    return "";
}

// Bytes 0-6 of the SMPTE labels register (byte 7, the version, is not compared).
constexpr std::uint64_t Labels_Prefix = 0x060E2B34040101;

bool Has_Labels_Prefix(const vosk::Unsigned128& label) {
    // The shift drops byte 7, so labels of any register version pass.
    return label.High >> 8 == Labels_Prefix;
}

// The tables hold plain C strings while the public functions return wide strings; an empty name
// becomes an empty result.
vosk::WideString Label_Wide(const char* text) {
    vosk::WideString out;
    out.Decode_Utf8(text);
    return out;
}

// Operational patterns (SMPTE ST 378, ST 391, ST 392, ST 393, ST 407, ST 408, ST 390): byte 12 the item
// complexity, byte 13 the package complexity.
constexpr Label_Row OP_Names[] = {
    {Bytes("xx.xx.xx.xx.01.01.xx.xx"), "OP-1a"}, {Bytes("xx.xx.xx.xx.01.02.xx.xx"), "OP-1b"},
    {Bytes("xx.xx.xx.xx.01.03.xx.xx"), "OP-1c"}, {Bytes("xx.xx.xx.xx.02.01.xx.xx"), "OP-2a"},
    {Bytes("xx.xx.xx.xx.02.02.xx.xx"), "OP-2b"}, {Bytes("xx.xx.xx.xx.02.03.xx.xx"), "OP-2c"},
    {Bytes("xx.xx.xx.xx.03.01.xx.xx"), "OP-3a"}, {Bytes("xx.xx.xx.xx.03.02.xx.xx"), "OP-3b"},
    {Bytes("xx.xx.xx.xx.03.03.xx.xx"), "OP-3c"}, {Bytes("xx.xx.xx.xx.10.xx.xx.xx"), "OP-Atom"},
};

// Essence containers: the generic container mappings (SMPTE ST 379-2, byte 13 the mapping kind) and containers of
// organisations.
constexpr Label_Row Container_Names[] = {
    {Bytes("0D.01.03.01.02.01.xx.xx"), "D-10"},
    {Bytes("0D.01.03.01.02.02.xx.xx"), "DV"},
    {Bytes("0D.01.03.01.02.04.xx.xx"), "MPEG ES mappings with Stream ID"},
    {Bytes("0D.01.03.01.02.05.xx.xx"), "Uncompressed pictures"},
    {Bytes("0D.01.03.01.02.06.xx.xx"), "PCM"},
    {Bytes("0D.01.03.01.02.0A.xx.xx"), "A-law"},
    {Bytes("0D.01.03.01.02.0C.xx.xx"), "JPEG 2000"},
    {Bytes("0D.01.03.01.02.10.xx.xx"), "AVC"},
    {Bytes("0D.01.03.01.02.11.xx.xx"), "VC-3"},
    {Bytes("0D.01.03.01.02.13.xx.xx"), "Timed Text"},
    {Bytes("0D.01.03.01.02.16.xx.xx"), "AAC (ADIF)"},
    {Bytes("0D.01.03.01.02.17.xx.xx"), "AAC (ADTS)"},
    {Bytes("0D.01.03.01.02.18.xx.xx"), "AAC (LATM/LOAS)"},
    {Bytes("0D.01.03.01.02.1C.xx.xx"), "ProRes"},
    {Bytes("0D.01.03.01.02.1D.xx.xx"), "IAB"},
    {Bytes("0D.01.03.01.02.23.xx.xx"), "FFV1"},
    {Bytes("0D.01.03.01.02.25.xx.xx"), "MGA"},
    {Bytes("0E.04.03.01.02.06.xx.xx"), "VC-3"},
    {Bytes("0E.06.0D.03.02.01.01.xx"), "Sony RAW?"},
    {Bytes("0E.21.02.xx.xx.xx.xx.xx"), "Cinegy Daniel2"},
    {Bytes("0E.21.xx.xx.xx.xx.xx.xx"), "Cinegy"},
};

// Essence codings: pictures (bytes 8-10 04.01.02), sounds (04.02.02) and codings of organisations (byte 8 0E).
// Byte 15 is never compared.
constexpr Label_Row Coding_Names[] = {
    {Bytes("04.01.02.01.01.xx.xx.xx"), "YUV"},
    {Bytes("04.01.02.01.02.01.01.xx"), "ARRIRAW"},
    {Bytes("04.01.02.01.02.01.02.xx"), "ARRIRAW HDE"},
    {Bytes("04.01.02.02.01.00.xx.xx"), "MPEG Video"},
    {Bytes("04.01.02.02.01.01.xx.xx"), "MPEG Video"},
    {Bytes("04.01.02.02.01.02.xx.xx"), "MPEG Video"},
    {Bytes("04.01.02.02.01.03.xx.xx"), "MPEG Video"},
    {Bytes("04.01.02.02.01.04.xx.xx"), "MPEG Video"},
    {Bytes("04.01.02.02.01.11.xx.xx"), "MPEG Video"},
    {Bytes("04.01.02.02.01.20.xx.xx"), "MPEG-4 Visual"},
    {Bytes("04.01.02.02.01.3x.xx.xx"), "AVC"},
    {Bytes("04.01.02.02.02.xx.xx.xx"), "DV"},
    {Bytes("04.01.02.02.03.01.xx.xx"), "JPEG 2000"},
    {Bytes("04.01.02.02.03.06.xx.xx"), "ProRes"},
    {Bytes("04.01.02.02.03.09.xx.xx"), "FFV1"},
    {Bytes("04.01.02.02.71.xx.xx.xx"), "VC-3"},
    {Bytes("04.02.02.01.00.xx.xx.xx"), "PCM"},
    {Bytes("04.02.02.01.01.xx.xx.xx"), "PCM"},
    {Bytes("04.02.02.01.7E.xx.xx.xx"), "PCM"},
    {Bytes("04.02.02.01.7F.xx.xx.xx"), "PCM"},
    {Bytes("04.02.02.02.03.01.01.xx"), "A-law"},
    {Bytes("04.02.02.02.03.01.10.xx"), "DV Audio"},
    {Bytes("04.02.02.02.03.02.01.xx"), "AC-3"},
    {Bytes("04.02.02.02.03.02.04.xx"), "MPEG-1 Audio Layer 1"},
    {Bytes("04.02.02.02.03.02.05.xx"), "MPEG-1 Audio Layer 2 or 3"},
    {Bytes("04.02.02.02.03.02.06.xx"), "MPEG-2 Audio Layer 1"},
    {Bytes("04.02.02.02.03.02.1C.xx"), "Dolby E"},
    {Bytes("04.02.02.02.03.03.01.xx"), "AAC version 2"},
    {Bytes("04.02.02.02.03.04.01.xx"), "MPEG-4 Speech Profile"},
    {Bytes("04.02.02.02.03.04.02.xx"), "MPEG-4 Synthesis Profile"},
    {Bytes("04.02.02.02.03.04.03.xx"), "MPEG-4 Scalable Profile"},
    {Bytes("04.02.02.02.03.04.04.xx"), "MPEG-4 Main Profile"},
    {Bytes("04.02.02.02.03.04.05.xx"), "MPEG-4 High Quality Audio Profile"},
    {Bytes("04.02.02.02.03.04.06.xx"), "MPEG-4 Low Delay Audio Profile"},
    {Bytes("04.02.02.02.03.04.07.xx"), "MPEG-4 Natural Audio Profile"},
    {Bytes("04.02.02.02.03.04.08.xx"), "MPEG-4 Mobile Audio Internetworking Profile"},
    {Bytes("04.02.02.02.04.03.01.xx"), "Low Complexity Profile MPEG-2 AAC"},
    {Bytes("04.02.02.02.04.03.02.xx"), "Low Complexity Profile MPEG-2 AAC LC+SBR"},
    {Bytes("04.02.02.02.04.04.01.xx"), "MPEG-4 AAC Profile"},
    {Bytes("04.02.02.02.04.04.02.xx"), "MPEG-4 High Efficiency AAC Profile"},
    {Bytes("04.02.02.02.04.04.03.xx"), "MPEG-4 High Efficiency AAC v2 Profile"},
    {Bytes("0E.04.02.01.02.04.xx.xx"), "VC-3"},
    {Bytes("0E.06.04.01.02.04.02.xx"), "Sony RAW SQ"},
    {Bytes("0E.09.06.04.xx.xx.xx.xx"), "IAB"},
    {Bytes("0E.21.01.01.xx.xx.xx.xx"), "Cinegy Daniel2"},
    {Bytes("0E.21.01.xx.xx.xx.xx.xx"), ""},
    {Bytes("0E.21.xx.xx.xx.xx.xx.xx"), "Cinegy"},
};

// Profiles of the codings: ProRes (SMPTE RDD 36) and Cinegy Daniel2. The MPEG-4 Visual studio profiles are
// named apart (Mpeg4v_Studio_Profile_Name).
constexpr Label_Row Coding_Profile_Names[] = {
    {Bytes("04.01.02.02.03.06.01.xx"), "422 Proxy"}, {Bytes("04.01.02.02.03.06.02.xx"), "422 LT"},
    {Bytes("04.01.02.02.03.06.03.xx"), "422"},       {Bytes("04.01.02.02.03.06.04.xx"), "422 HQ"},
    {Bytes("04.01.02.02.03.06.05.xx"), "4444"},      {Bytes("04.01.02.02.03.06.06.xx"), "4444 XQ"},
    {Bytes("0E.21.01.01.01.xx.1x.xx"), "M0"},        {Bytes("0E.21.01.01.01.xx.2x.xx"), "M1"},
    {Bytes("0E.21.01.01.01.xx.3x.xx"), "M2"},        {Bytes("0E.21.01.01.01.xx.4x.xx"), "M3"},
};

// Versions of the codings (MPEG video and MPEG audio families). Bytes 8 and 15 are not compared.
constexpr Label_Row Coding_Version_Names[] = {
    {Bytes("xx.01.02.02.01.01.xx.xx"), "Version 2"}, {Bytes("xx.01.02.02.01.02.xx.xx"), "Version 2"},
    {Bytes("xx.01.02.02.01.03.xx.xx"), "Version 2"}, {Bytes("xx.01.02.02.01.04.xx.xx"), "Version 2"},
    {Bytes("xx.01.02.02.01.11.xx.xx"), "Version 1"}, {Bytes("xx.02.02.02.03.02.04.xx"), "Version 1"},
    {Bytes("xx.02.02.02.03.02.05.xx"), "Version 1"}, {Bytes("xx.02.02.02.03.02.06.xx"), "Version 2"},
    {Bytes("xx.02.02.02.04.03.01.xx"), "Version 4"}, {Bytes("xx.02.02.02.04.03.02.xx"), "Version 4"},
    {Bytes("xx.02.02.02.04.04.01.xx"), "Version 4"}, {Bytes("xx.02.02.02.04.04.02.xx"), "Version 4"},
    {Bytes("xx.02.02.02.04.04.03.xx"), "Version 4"},
};

// Colour primaries and coding equations (SMPTE labels register, byte 13 alone).
constexpr Label_Row Primaries_Names[] = {
    {Bytes("xx.xx.xx.xx.xx.01.xx.xx"), "BT.601 NTSC"}, {Bytes("xx.xx.xx.xx.xx.02.xx.xx"), "BT.601 PAL"},
    {Bytes("xx.xx.xx.xx.xx.03.xx.xx"), "BT.709"},      {Bytes("xx.xx.xx.xx.xx.04.xx.xx"), "BT.2020"},
    {Bytes("xx.xx.xx.xx.xx.05.xx.xx"), "XYZ"},         {Bytes("xx.xx.xx.xx.xx.06.xx.xx"), "Display P3"},
    {Bytes("xx.xx.xx.xx.xx.07.xx.xx"), "ACES"},        {Bytes("xx.xx.xx.xx.xx.08.xx.xx"), "XYZ"},
};

// One byte decides, and the same byte has another meaning in the table above: 02 is "BT.709" here
// and "BT.601 PAL" for primaries. The table cannot notice a label of the wrong kind, so each label
// has to go to the function for its own item.
constexpr Label_Row CodingEquations_Names[] = {
    {Bytes("xx.xx.xx.xx.xx.01.xx.xx"), "BT.601"},     {Bytes("xx.xx.xx.xx.xx.02.xx.xx"), "BT.709"},
    {Bytes("xx.xx.xx.xx.xx.03.xx.xx"), "SMPTE 240M"}, {Bytes("xx.xx.xx.xx.xx.04.xx.xx"), "YCgCo"},
    {Bytes("xx.xx.xx.xx.xx.05.xx.xx"), "Identity"},   {Bytes("xx.xx.xx.xx.xx.06.xx.xx"), "BT.2020 non-constant"},
};

// Channel assignments of the sound descriptors (byte 14 chooses).
constexpr Label_Row ChannelAssignment_Names[] = {
    {Bytes("xx.xx.xx.xx.03.01.01.xx"), "L R C LFE Ls Rs HI VI-N"},
    {Bytes("xx.xx.xx.xx.03.01.02.xx"), "L R C LFE Ls Rs Cs X HI VI-N"},
    {Bytes("xx.xx.xx.xx.03.01.03.xx"), "L R C LFE Ls Rs Lrs Rrs HI VI-N"},
};
// Bytes 8-11 of a channel-assignment label taken whatever its bytes 0-7 hold.
constexpr std::uint64_t ChannelAssignment_Designator = 0x04020210;

// Wrapping names by the value of the byte (or the two bytes) that gives the wrapping.
struct Wrapping_Value {
    // Wide enough for bytes 14 and 15 together. A rule that reads one byte leaves the upper half
    // zero, so the one-byte tables are written as 0x01, 0x02 and so on.
    std::uint16_t Value;
    const char* Name;
};

// The value 3 is listed, as "?", and so differs from an unlisted value, which gives an empty name.
constexpr Wrapping_Value Frame_Clip_Unknown[] = {{0x01, "Frame"}, {0x02, "Clip"}, {0x03, "?"}};
constexpr Wrapping_Value Mpeg_Es_Wrappings[] = {
    {0x01, "Frame"},
    {0x02, "Clip"},
    {0x03, "Custom: Stripe"},
    {0x04, "Custom: PES"},
    {0x05, "Custom: Fixed Audio Size"},
    {0x06, "Custom: Splice"},
    {0x07, "Custom: Closed GOP"},
    {0x08, "Custom: Slave"},
};
constexpr Wrapping_Value Picture_Wrappings[] = {{0x01, "Frame"}, {0x02, "Clip"}, {0x03, "Line"}};
// Compared with byte 14. The numbers 5 to 7 are not listed and give an empty name.
constexpr Wrapping_Value Pcm_Wrappings[] = {
    {0x01, "Frame (BWF)"}, {0x02, "Clip (BWF)"},   {0x03, "Frame (AES)"},
    {0x04, "Clip (AES)"},  {0x08, "Custom (BWF)"}, {0x09, "Custom (AES)"},
};
constexpr Wrapping_Value Frame_Clip_Custom[] = {{0x01, "Frame"}, {0x02, "Clip"}, {0x03, "Custom"}};
constexpr Wrapping_Value Frame_Only[] = {{0x01, "Frame"}};
// Both bytes must match. Mind the order: in the last byte 1 is clip and 2 is frame, the reverse of
// the one-byte tables above.
constexpr Wrapping_Value Clip_Frame_Pairs[] = {{0x0101, "Clip"}, {0x0102, "Frame"}};
// Mappings whose wrapping is fixed: the one name, whatever the label's last bytes hold.
constexpr Wrapping_Value Fixed_Frame[] = {{0, "Frame"}};
// The 0 is never compared, because a rule with the source None takes the first name directly.
constexpr Wrapping_Value Fixed_D10_Frame[] = {{0, "Frame (D-10)"}};

// Says where in the label a mapping keeps its wrapping. The mappings differ in this, so reading
// the wrong byte would give a wrong name or none.
enum class Wrapping_Byte : std::uint8_t {
    None,       // the name is fixed
    Byte_14,    // label byte 14
    Byte_15,    // label byte 15
    Bytes_14_15 // bytes 14 and 15 as one big-endian number
};

// Names refers to one of the constant arrays above and does not own it. It must hold at least one
// entry when Source is None, since the lookup then takes the front without a test.
struct Wrapping_Rule {
    Label_Pattern Pattern;
    Wrapping_Byte Source;
    std::span<const Wrapping_Value> Names;
};

using W = Wrapping_Byte;

// The generic container mappings (byte 13 the mapping kind, SMPTE ST 379-2 and the mapping documents of each
// kind), then containers of organisations.
constexpr Wrapping_Rule Wrapping_Rules[] = {
    {Bytes("0D.01.03.01.02.01.xx.xx"), W::None, Fixed_D10_Frame},
    {Bytes("0D.01.03.01.02.02.xx.xx"), W::Byte_15, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.03.xx.xx"), W::None, Fixed_Frame},
    {Bytes("0D.01.03.01.02.0D.xx.xx"), W::None, Fixed_Frame},
    {Bytes("0D.01.03.01.02.0E.xx.xx"), W::None, Fixed_Frame},
    {Bytes("0D.01.03.01.02.04.xx.xx"), W::Byte_15, Mpeg_Es_Wrappings},
    {Bytes("0D.01.03.01.02.07.xx.xx"), W::Byte_15, Mpeg_Es_Wrappings},
    {Bytes("0D.01.03.01.02.08.xx.xx"), W::Byte_15, Mpeg_Es_Wrappings},
    {Bytes("0D.01.03.01.02.09.xx.xx"), W::Byte_15, Mpeg_Es_Wrappings},
    {Bytes("0D.01.03.01.02.0F.xx.xx"), W::Byte_15, Mpeg_Es_Wrappings},
    {Bytes("0D.01.03.01.02.10.xx.xx"), W::Byte_15, Mpeg_Es_Wrappings},
    {Bytes("0D.01.03.01.02.1F.xx.xx"), W::Byte_15, Mpeg_Es_Wrappings},
    {Bytes("0D.01.03.01.02.20.xx.xx"), W::Byte_15, Mpeg_Es_Wrappings},
    {Bytes("0D.01.03.01.02.05.xx.xx"), W::Byte_15, Picture_Wrappings},
    {Bytes("0D.01.03.01.02.06.xx.xx"), W::Byte_14, Pcm_Wrappings},
    {Bytes("0D.01.03.01.02.0A.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.0B.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.0C.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.11.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.12.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.14.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.15.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.19.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.1E.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.23.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0D.01.03.01.02.16.xx.xx"), W::Byte_14, Frame_Clip_Custom},
    {Bytes("0D.01.03.01.02.17.xx.xx"), W::Byte_14, Frame_Clip_Custom},
    {Bytes("0D.01.03.01.02.18.xx.xx"), W::Byte_14, Frame_Clip_Custom},
    {Bytes("0D.01.03.01.02.1B.xx.xx"), W::Byte_14, Frame_Clip_Custom},
    {Bytes("0D.01.03.01.02.21.xx.xx"), W::Byte_14, Frame_Clip_Custom},
    {Bytes("0D.01.03.01.02.1A.xx.xx"), W::Byte_14, Frame_Only},
    {Bytes("0D.01.03.01.02.1C.xx.xx"), W::Byte_14, Frame_Only},
    {Bytes("0D.01.03.01.02.25.xx.xx"), W::Byte_14, Frame_Only},
    {Bytes("0D.01.03.01.02.13.xx.xx"), W::Bytes_14_15, Clip_Frame_Pairs},
    {Bytes("0D.01.03.01.02.1D.xx.xx"), W::Bytes_14_15, Clip_Frame_Pairs},
    {Bytes("0E.04.03.01.02.06.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0E.06.0D.03.02.01.xx.xx"), W::Byte_14, Frame_Clip_Unknown},
    {Bytes("0E.09.06.07.01.01.01.03"), W::None, Fixed_Frame},
};

// Works in two steps: the mapping's rule is found by the pattern, then the byte that rule points
// to is looked up in the rule's own names. No two patterns in the table cover the same label, so
// the order of the rules does not affect the result.
const char* Find_Wrapping_Name(std::uint64_t low) {
    for (const Wrapping_Rule& rule : Wrapping_Rules) {
        if (!rule.Pattern.Matches(low)) continue;
        std::uint16_t value = 0;
        switch (rule.Source) {
        case W::None:
            return rule.Names.front().Name;
        case W::Byte_14:
            // For 0x0D01030102060200 the rule is the PCM one and byte 14 is 2, which gives "Clip
            // (BWF)".
            value = static_cast<std::uint16_t>(low >> 8 & 0xFF);
            break;
        case W::Byte_15:
            // For 0x0D01030102046001 byte 15 is 1, which gives "Frame"; the 0x60 in byte 14 plays
            // no part.
            value = static_cast<std::uint16_t>(low & 0xFF);
            break;
        case W::Bytes_14_15:
            // For 0x0D01030102130101 the pair is 0x0101, which gives "Clip".
            value = static_cast<std::uint16_t>(low & 0xFFFF);
            break;
        }
        for (const Wrapping_Value& name : rule.Names)
            if (name.Value == value) return name.Name;
        // The mapping is known but its wrapping value is not listed. The search ends here without
        // trying further rules.
        return "";
    }
    return "";
}

// Bytes 8-14 of the MPEG-4 Visual studio profile labels (SMPTE labels register); byte 15 gives the level.
constexpr std::uint64_t Mpeg4v_Studio_Designator = 0x0D010202012010;

// The MPEG-4 Visual profile-and-level name of a studio profile label, or empty for another label.
vosk::WideString Mpeg4v_Studio_Profile_Name(std::uint64_t low) {
    // The shift drops byte 15, the level, so the seven bytes before it must all match.
    if (low >> 8 != Mpeg4v_Studio_Designator) return {};
    const std::uint8_t level = static_cast<std::uint8_t>(low);
    std::uint8_t code = 0;
    // The profile-and-level codes are not consecutive, hence two bases: levels 1 to 4 become 0xE1
    // to 0xE4, while 5 and 6 become 0xEB and 0xEC. Level 0 and levels from 7 up give an empty
    // name.
    if (level >= 1 && level <= 4)
        code = static_cast<std::uint8_t>(0xE0 + level); // Simple Studio@L1 to @L4
    else if (level == 5 || level == 6)
        code = static_cast<std::uint8_t>(0xE6 + level); // Simple Studio@L5 and @L6
    else
        return {};
    // The text comes from the table shared with the MPEG-4 Visual parser's names; here the level
    // is just turned into the code that table is asked for.
    return Label_Wide(Get_Mpeg4v_Profile_Level_Name(code));
}

} // namespace

vosk::WideString Get_Mxf_OP_Label_Name(const vosk::Unsigned128& label) {
    // The register prefix is not tested, and the rows look at bytes 12 and 13 alone (byte 12 alone
    // for OP-Atom). The low half 0x0D01020101010900 has 01 and 01 there and gives "OP-1a".
    return Label_Wide(Find_Name(OP_Names, label.Low));
}

vosk::WideString Get_Mxf_Container_Label_Name(const vosk::Unsigned128& label) {
    // The rows compare the low half alone, so the high half has to be checked here. A key that is
    // not in the labels register would otherwise get a container name by a chance match.
    if (!Has_Labels_Prefix(label)) return {};
    return Label_Wide(Find_Name(Container_Names, label.Low));
}

vosk::WideString Get_Mxf_Coding_Label_Name(const vosk::Unsigned128& label) {
    // Same guard as for containers: without it a key of another register with an equal low half
    // would be named as a coding.
    if (!Has_Labels_Prefix(label)) return {};
    return Label_Wide(Find_Name(Coding_Names, label.Low));
}

// Independent of Get_Mxf_Container_Label_Name: the prefix is not tested, and the rules cover
// mappings that the container table does not name, such as 0D.01.03.01.02.07. A wrapping can
// therefore come back for a label whose container name is empty.
vosk::WideString Get_Mxf_Wrapping_Name(const vosk::Unsigned128& label) {
    return Label_Wide(Find_Wrapping_Name(label.Low));
}

vosk::WideString Get_Mxf_ChannelAssignment_Label_Name(const vosk::Unsigned128& label) {
    if (!Has_Labels_Prefix(label) && label.Low >> 32 != ChannelAssignment_Designator) return {};
    return Label_Wide(Find_Name(ChannelAssignment_Names, label.Low));
}

// The high half is not looked at, and of the low half byte 13 alone counts, so the caller has to
// know that the label is a coding equations one.
vosk::WideString Get_Mxf_CodingEquations_Label_Name(const vosk::Unsigned128& label) {
    return Label_Wide(Find_Name(CodingEquations_Names, label.Low));
}

// Takes primaries labels on the same terms. Two values, 05 and 08, share the name "XYZ", so the
// name cannot be turned back into the label.
vosk::WideString Get_Mxf_Primaries_Label_Name(const vosk::Unsigned128& label) {
    return Label_Wide(Find_Name(Primaries_Names, label.Low));
}

vosk::WideString Get_Mxf_Coding_Profile_Name(const vosk::Unsigned128& label) {
    // Studio labels start with 0D and the rows of the profile table with 04 or 0E, so at most one
    // of the two lookups can give a name. A studio label with an unlisted level ends up empty from
    // both.
    vosk::WideString studio = Mpeg4v_Studio_Profile_Name(label.Low);
    if (!studio.empty()) return studio;
    return Label_Wide(Find_Name(Coding_Profile_Names, label.Low));
}

vosk::WideString Get_Mxf_Coding_Version_Name(const vosk::Unsigned128& label) {
    // A coding without a row, such as AVC, gives an empty version. The high half is not tested, so
    // the label should already be known to be a coding.
    return Label_Wide(Find_Name(Coding_Version_Names, label.Low));
}

// Transfer characteristics: the registered ones by byte 13, and a camera maker's private curves by group (byte
// 14) and entry (byte 15).
std::string Get_Mxf_Transfer_Label_Name(std::uint64_t low) {
    // The position is the code: byte 13 minus 1 is the index, so entries may be added at the end
    // but not moved or removed. The tenth, "PQ", belongs to byte 13 = 0x0A.
    static constexpr const char* Registered[] = {"BT.601", "BT.709",     "SMPTE 240M", "SMPTE 274M", "BT.1361",
                                                 "Linear", "SMPTE 428M", "xvYCC",      "BT.2020",    "PQ",
                                                 "HLG",    "Gamma 2.6",  "sRGB/sYCC"};
    // The groups are indexed by byte 15 minus 1 in the same way. The empty strings hold the places
    // of entries 4 and 5; those give an empty name, not the hexadecimal text used for unknown
    // labels.
    static constexpr const char* Group_1[] = {"DVW-709 Like",  "E10/E30STD for J EK", "E10/E30STD for UC", "",       "",
                                              "BBC Initial50", "SD CamCorder STD",    "BVW-400 Like",      "Ikegami"};
    static constexpr const char* Group_2[] = {"HG3250G36", "HG4600G30", "HG3259G40", "HG4609G33",
                                              "HG8000G36", "HG8000G30", "HG8009G40", "HG8009G33"};
    static constexpr const char* Group_3[] = {
        "CINE1 of EX1/EX3",     "CINE2 of EX1/EX3",     "CINE3 of EX1/EX3",
        "CINE4 of EX1/EX3",     "Kodak 5248 film like", "Kodak 5245 film like",
        "Kodak 5293 film like", "Kodak 5296 film like", "Average of Film of MSW-900"};
    static constexpr const char* Group_4[] = {"User defined curve1", "User defined curve2", "User defined curve3",
                                              "User defined curve4", "User defined curve5", "User defined curve6",
                                              "User defined curve7", "User defined curve8"};
    // Entry 5 is a placeholder too and keeps "Cine-Log" at 6 and "ASC-CDL" at 7.
    static constexpr const char* Group_5[] = {"S-Log", "FS-Log", "R709 180%", "R709 800%", "", "Cine-Log", "ASC-CDL"};
    // The groups have different lengths (9, 8, 9, 8 and 7), so each pointer carries its own count
    // for the bounds test below.
    struct Group {
        const char* const* Names;
        std::size_t Count;
    };
    // Byte 14 minus 1 is the index here, so the order of the groups is part of the coding.
    static constexpr Group Groups[] = {{Group_1, std::size(Group_1)},
                                       {Group_2, std::size(Group_2)},
                                       {Group_3, std::size(Group_3)},
                                       {Group_4, std::size(Group_4)},
                                       {Group_5, std::size(Group_5)}};

    const unsigned byte13 = static_cast<unsigned>(low >> 16 & 0xFF);
    const unsigned byte14 = static_cast<unsigned>(low >> 8 & 0xFF);
    const unsigned byte15 = static_cast<unsigned>(low & 0xFF);
    // The shift by 24 leaves bytes 8 to 12. For 0x04010101010A0000 byte 13 is 10, which gives
    // Registered[9], "PQ"; bytes 14 and 15 are not compared. The lower bound matters because 0
    // minus 1 would wrap to a huge unsigned index.
    if ((low >> 24) == 0x0401010101 && byte13 >= 1 && byte13 <= std::size(Registered)) return Registered[byte13 - 1];
    // The shift by 16 leaves bytes 8 to 13. Byte 14 must be tested before byte 15, because the
    // limit for byte 15 is read from Groups at an index made from byte 14. For 0x0E06040101010501
    // the group is 5 and the entry 1, which gives "S-Log".
    if ((low >> 16) == 0x0E0604010101 && byte14 >= 1 && byte14 <= std::size(Groups) && byte15 >= 1 &&
        byte15 <= Groups[byte14 - 1].Count)
        return Groups[byte14 - 1].Names[byte15 - 1];
    static constexpr char Digits[] = "0123456789ABCDEF";
    // Unlike the other lookups here, an unknown label does not come back empty: the caller gets
    // its low half as 16 upper-case digits with leading zeros and no dots, so the value can still
    // be identified.
    std::string text(16, '0');
    // Goes from the highest four bits down: the shift is 60 for the first digit and 0 for the
    // last.
    for (unsigned i = 0; i < 16; ++i)
        text[i] = Digits[low >> (60 - 4 * i) & 0xF];
    return text;
}

} // namespace orbicle
