// HDR metadata: the mastering display, light level, SMPTE ST 2094-40 and ambient viewing readers on byte arrays
// (through a parser that calls them as the carriers will), the PQ and luminance texts, the colour names, and the
// HDR format steps of the Video and Image completion on streams filled by hand.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"
#include "parsers/shared/Colour_Names.h"
#include "parsers/shared/Hdr_Metadata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace hdr_metadata_test {

namespace {

using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;
using vosk::WideString;

constexpr StreamKind Video = StreamKind::Video;
constexpr StreamKind Image = StreamKind::Image;

// Holds one element and calls the readers on it. `spare` bytes after the element make a short read mark the
// element untrusted instead of waiting for more data.
class Reader_Parser : public orbicle::File__Analyze {
public:
    // Owns the bytes that Buffer_Data points into. Resizing or reassigning it outside Load would
    // leave the parser reading freed memory, so a new element has to go through Load.
    Bytes Held;

    // Load writes the element bounds and flags directly onto the stack entry at Element_Depth, so
    // an element is pushed before the first Load.
    Reader_Parser() { Push_Element(); }

    // Starts a fresh element on the same parser. It can be called repeatedly: the read offset
    // returns to 0 and both state flags are cleared, so an earlier short read does not colour the
    // next one. The element size is taken from the argument, not from Held, which is longer by
    // `spare`. A 24-byte record gives an 88-byte buffer around a 24-byte element.
    void Load(const Bytes& element, std::size_t spare = 64) {
        Held = element;
        // The spare bytes are 0xFF, not zero, so a reader that strays past the element picks up
        // large values instead of plausible zeros.
        Held.resize(element.size() + spare, 0xFF);
        Buffer_Data = Held.data();
        Buffer_Length = Held.size();
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Element_Data_Size = element.size();
        // End_Offset is an absolute position in the source, while Element_Data_Size is relative.
        // Both must describe the same end.
        Element_Stack[Element_Depth].End_Offset = Source_Offset + element.size();
        Element_Stack[Element_Depth].Untrusted = false;
        Element_Stack[Element_Depth].Waiting = false;
    }
    // Position relative to the start of the element. The tests compare it with the element size to
    // prove that a reader neither stopped early nor ran into the spare bytes.
    std::uint64_t Read_Offset() const { return Element_Read_Offset; }
};

// Appends the low 16 bits, high byte first, and drops anything above them. 13250 is 0x33C2 and
// becomes the bytes 33 C2.
void Put16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}
// Writes the upper half first, so the four bytes are big-endian too. Put16 would discard the high
// bits by itself; the mask only makes the split explicit.
void Put32(Bytes& bytes, std::uint32_t value) {
    Put16(bytes, value >> 16);
    Put16(bytes, value & 0xFFFF);
}

// A mastering display record: three primaries in carrier order, white point, maximum then minimum luminance.
Bytes Mastering_Record(std::initializer_list<std::uint32_t> chromaticities, std::uint32_t max, std::uint32_t min) {
    // Eight chromaticity values of two bytes and two luminances of four bytes make the 24 bytes
    // that the tests expect the reader to consume. The list length is not checked, so a caller
    // passing fewer values gets a shorter record.
    Bytes bytes;
    for (std::uint32_t value : chromaticities)
        Put16(bytes, value);
    Put32(bytes, max);
    Put32(bytes, min);
    return bytes;
}

// Most significant bit first.
class Bit_Writer {
public:
    Bytes Data;
    // Writes the lowest `bits` bits of the value and silently drops higher ones. Put(5, 3) on an
    // empty writer gives the bits 101 and thus the byte 0xA0. A new zero byte is added only when
    // the previous one is full, so the unused tail of the last byte stays zero.
    void Put(std::uint64_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            if (Used % 8 == 0) Data.push_back(0);
            if ((value >> i) & 1) Data.back() |= static_cast<std::uint8_t>(0x80 >> (Used % 8));
            ++Used;
        }
    }

private:
    // Counts bits, not bytes. Its remainder by 8 is the place of the next bit in the last byte, so
    // it must advance once for each bit written.
    std::size_t Used = 0;
};

// The defaults describe a payload that the reader accepts as HDR10+ compatible with tone mapping.
// Tests change as little as possible from this base, so a rejection can be traced to that change.
// Altering a default shifts the expectations of many cases at once.
struct St2094_Shape {
    unsigned Windows = 1;
    std::uint32_t Targeted_Maximum = 0;
    bool Targeted_Peak = false;
    std::uint32_t Maxscl = 40000;
    std::vector<std::uint32_t> Percentages = {1, 5, 10, 25, 50, 75, 90, 95, 99};
    std::uint32_t Percentile = 100000;
    bool Tone_Mapping = true;
    unsigned Anchors = 9;
    bool Saturation = false;
};

// An ST 2094-40 payload from application_version on.
Bytes St2094_Payload(const St2094_Shape& shape, std::uint8_t version = 1) {
    Bit_Writer bits;
    // The fields follow without byte alignment, so a wrong width here moves each later field. With
    // the defaults the sum is 457 bits, which fill 58 bytes with seven bits of zero padding.
    bits.Put(version, 8);
    bits.Put(shape.Windows, 2);
    // Starts at 1 because the first window carries no geometry of its own. Each further window
    // adds 6 x 16 + 8 + 3 x 16 + 1 = 153 bits.
    for (unsigned w = 1; w < shape.Windows; ++w) {
        for (int i = 0; i < 6; ++i)
            bits.Put(100, 16);
        bits.Put(0, 8);
        for (int i = 0; i < 3; ++i)
            bits.Put(100, 16);
        bits.Put(0, 1);
    }
    bits.Put(shape.Targeted_Maximum, 27);
    bits.Put(shape.Targeted_Peak, 1);
    // The table is written at the largest size its two 5-bit dimensions can state, 31 by 31. With
    // 4 bits a cell that is 3844 bits, which makes the reader walk far through the payload before
    // the fields that follow.
    if (shape.Targeted_Peak) {
        bits.Put(31, 5);
        bits.Put(31, 5);
        for (int i = 0; i < 31 * 31; ++i)
            bits.Put(15, 4);
    }
    for (unsigned w = 0; w < shape.Windows; ++w) {
        for (int i = 0; i < 3; ++i)
            bits.Put(shape.Maxscl, 17);
        bits.Put(1000, 17);
        // The count has 4 bits, so a shape may hold at most 15 percentages. Sixteen would be
        // written as 0 while the entries still followed, and the rest of the payload would be out
        // of step.
        bits.Put(shape.Percentages.size(), 4);
        for (std::uint32_t percentage : shape.Percentages) {
            bits.Put(percentage, 7);
            bits.Put(shape.Percentile, 17);
        }
        bits.Put(0, 10);
    }
    bits.Put(0, 1); // mastering display actual peak luminance
    // A second pass over the windows, because the tone mapping data of the windows comes after the
    // light statistics of all of them and after the peak luminance flag. Merging the two loops
    // would produce another layout for more than one window.
    for (unsigned w = 0; w < shape.Windows; ++w) {
        bits.Put(shape.Tone_Mapping, 1);
        if (shape.Tone_Mapping) {
            bits.Put(2048, 12);
            bits.Put(2048, 12);
            // A 4-bit count, so 15 anchors is the most a shape can ask for.
            bits.Put(shape.Anchors, 4);
            for (unsigned i = 0; i < shape.Anchors; ++i)
                bits.Put(512, 10);
        }
    }
    bits.Put(shape.Saturation, 1);
    if (shape.Saturation) bits.Put(8, 6);
    return bits.Data;
}

// ---------------------------------------------------------------------------------------------------------------
// Mastering display and light levels

TEST(HdrMetadata, MasteringDisplayTexts) {
    // Runs the reader on whole records and compares both texts. Chromaticities count in steps of
    // 0.00002 and luminances in steps of 0.0001 cd/m2, so 13250 is 0.265, 10000000 is 1000 cd/m2
    // and 50 is 0.0050 cd/m2. The alternate form uses other scales: 17367 / 65536 is 0.265, 256000
    // / 256 is 1000 and 82 / 16384 is 0.0050.
    struct Case {
        const char* What;
        Bytes Record;
        bool Alternate;
        const char16_t* Primaries;
        const char16_t* Luminance;
    };
    // The cases pin how closely a record must match a known set. The BT.2020 row has primaries 24
    // or 25 steps off (8475 against 8500) and a white point 2 steps off, and is still named. A
    // white x of 15638 against 15635 is 3 steps off and falls back to written coordinates. An
    // absent value, all bits set, empties only its own text: a bad chromaticity leaves the
    // luminance in place, and the other way round. Green, blue, red and red, green, blue orders
    // give the same name.
    const Case cases[] = {
        {"G B R order", Mastering_Record({13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450}, 10000000, 50), false,
         u"Display P3", u"min: 0.0050 cd/m2, max: 1000 cd/m2"},
        {"R G B order", Mastering_Record({34000, 16000, 13250, 34500, 7500, 3000, 15635, 16450}, 10000000, 50), false,
         u"Display P3", u"min: 0.0050 cd/m2, max: 1000 cd/m2"},
        {"BT.2020 near the edges", Mastering_Record({8475, 39874, 6526, 2324, 35424, 14576, 15633, 16452}, 1, 1), false,
         u"BT.2020", u"min: 0.0001 cd/m2, max: 0.0001 cd/m2"},
        {"DCI P3 white", Mastering_Record({13250, 34500, 7500, 3000, 34000, 16000, 15700, 17550}, 40000000, 0), false,
         u"DCI P3", u"min: 0.0000 cd/m2, max: 4000 cd/m2"},
        {"white x three steps above",
         Mastering_Record({13250, 34500, 7500, 3000, 34000, 16000, 15638, 16450}, 10000000, 50), false,
         u"R: x=0.680000 y=0.320000, G: x=0.265000 y=0.690000, B: x=0.150000 y=0.060000, White point: x=0.312760 "
         u"y=0.329000",
         u"min: 0.0050 cd/m2, max: 1000 cd/m2"},
        {"fraction kept", Mastering_Record({15000, 30000, 7500, 3000, 32000, 16500, 15635, 16450}, 10005000, 50), false,
         u"BT.709", u"min: 0.0050 cd/m2, max: 1000.5000 cd/m2"},
        {"not single precision", Mastering_Record({15000, 30000, 7500, 3000, 32000, 16500, 15635, 16450}, 10000001, 0),
         false, u"BT.709", u"min: 0.0000 cd/m2, max: 1000.0001 cd/m2"},
        // AV1 units: 0.265 x 65536 = 17367 ...; 1000 cd/m2 x 256 and 0.005 x 16384.
        {"alternate units", Mastering_Record({17367, 45220, 9830, 3932, 44564, 20972, 20493, 21561}, 256000, 82), true,
         u"Display P3", u"min: 0.0050 cd/m2, max: 1000 cd/m2"},
        {"absent chromaticity",
         Mastering_Record({13250, 34500, 0xFFFF, 3000, 34000, 16000, 15635, 16450}, 10000000, 50), false, u"",
         u"min: 0.0050 cd/m2, max: 1000 cd/m2"},
        {"absent luminance",
         Mastering_Record({13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450}, 10000000, 0xFFFFFFFFu), false,
         u"Display P3", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Reader_Parser parser;
        parser.Load(c.Record);
        WideString primaries, luminance;
        parser.Parse_Mastering_Display_Colour_Volume(primaries, luminance, c.Alternate);
        EXPECT_TRUE(parser.Is_Element_Usable());
        // The record is consumed in full even when one of its texts comes out empty, so a caller
        // can go on reading after it.
        EXPECT_EQ(parser.Read_Offset(), 24u);
        EXPECT_EQ(primaries, c.Primaries);
        EXPECT_EQ(luminance, c.Luminance);
    }
}

// Two reasons for no output. Primaries that already hold a text block the whole record, so the
// luminance stays empty as well and texts from two sources are never mixed. A record that ends
// early gives no partial result.
TEST(HdrMetadata, MasteringDisplayFormatsNothingWhenPrimariesAreSetOrTheRecordIsCut) {
    const Bytes record = Mastering_Record({13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450}, 10000000, 50);
    Reader_Parser parser;
    parser.Load(record);
    WideString primaries = u"BT.709", luminance;
    parser.Parse_Mastering_Display_Colour_Volume(primaries, luminance, false);
    EXPECT_EQ(primaries, u"BT.709");
    EXPECT_EQ(luminance, u"");

    // 22 bytes end in the middle of the minimum luminance, which occupies bytes 20 to 23. The
    // chromaticities are complete by then, yet no primaries text may appear.
    parser.Load(Bytes(record.begin(), record.begin() + 22));
    // Needed so that an empty result comes from the short record and not from the rule that
    // existing primaries block the reader.
    primaries.clear();
    parser.Parse_Mastering_Display_Colour_Volume(primaries, luminance, false);
    EXPECT_FALSE(parser.Is_Element_Usable());
    EXPECT_EQ(primaries, u"");
    EXPECT_EQ(luminance, u"");
    EXPECT_LE(parser.Read_Offset(), 22u);
}

// The last argument is the divisor and also goes with the field width: 10000 reads two 32-bit
// values, 1 reads two 16-bit values. 10000000 / 10000 gives 1000.
TEST(HdrMetadata, ContentLightLevels) {
    Reader_Parser parser;
    Bytes wide;
    Put32(wide, 10000000);
    Put32(wide, 4000000);
    parser.Load(wide);
    WideString maxcll, maxfall;
    parser.Parse_Content_Light_Level(maxcll, maxfall, 10000);
    // Whole candelas per square metre, as the 16-bit form gives them.
    EXPECT_EQ(maxcll, u"1000");
    EXPECT_EQ(maxfall, u"400");

    Bytes narrow;
    Put16(narrow, 0);
    Put16(narrow, 400);
    parser.Load(narrow);
    // A level of 0 means no value, so the earlier text must survive. An empty string here could
    // not tell untouched from cleared.
    maxcll = u"kept";
    maxfall.clear();
    parser.Parse_Content_Light_Level(maxcll, maxfall, 1);
    EXPECT_EQ(maxcll, u"kept");
    EXPECT_EQ(maxfall, u"400");
    EXPECT_EQ(parser.Read_Offset(), 4u);
}

// ---------------------------------------------------------------------------------------------------------------
// PQ and luminance texts

TEST(HdrMetadata, PqCodesAndLuminanceTexts) {
    // Luminances outside the range are clamped: 0 and below give code 0, 10000 cd/m2 and above
    // give 4095, the top of 12 bits.
    EXPECT_EQ(orbicle::Convert_Luminance_To_Pq12(0), 0);
    EXPECT_EQ(orbicle::Convert_Luminance_To_Pq12(-1), 0);
    EXPECT_EQ(orbicle::Convert_Luminance_To_Pq12(10000), 4095);
    EXPECT_EQ(orbicle::Convert_Luminance_To_Pq12(12000), 4095);
    EXPECT_EQ(orbicle::Convert_Luminance_To_Pq12(100), 2081);

    // For these codes both modes must return the round nominal luminance, not the raw result of
    // the curve. Code 2081 has to come back as 100 and code 62 as 0.005.
    const std::pair<std::uint16_t, double> codes[] = {{2081, 100}, {3079, 1000}, {62, 0.005}, {0, 0}, {4095, 10000}};
    for (const auto& [code, luminance] : codes)
        for (bool exact : {false, true}) {
            SCOPED_TRACE(code);
            EXPECT_DOUBLE_EQ(orbicle::Convert_Pq12_To_Luminance(code, exact), luminance);
        }
    // Every code converts back to itself in the exact mode, and within one step otherwise.
    for (std::uint16_t code = 1; code <= 4095; code += 7) {
        // The step of 7 samples 585 codes, from 1 to 4089. Code 0 is left to the table above.
        EXPECT_EQ(orbicle::Convert_Luminance_To_Pq12(orbicle::Convert_Pq12_To_Luminance(code, true)), code);
        EXPECT_NEAR(orbicle::Convert_Luminance_To_Pq12(orbicle::Convert_Pq12_To_Luminance(code, false)), code, 1);
    }

    // Whole numbers carry no decimals, and a fraction loses its trailing zeros. The combined text
    // below differs: there the minimum has four decimals.
    EXPECT_EQ(orbicle::Format_Luminance_Value(1000), u"1000");
    EXPECT_EQ(orbicle::Format_Luminance_Value(0.005), u"0.005");
    EXPECT_EQ(orbicle::Format_Luminance_Value(48.25), u"48.25");
    EXPECT_EQ(orbicle::Format_Luminance_Value(2.00001), u"2.");
    EXPECT_EQ(orbicle::Build_Mastering_Luminance_Text(0.0001, 4000), u"min: 0.0001 cd/m2, max: 4000 cd/m2");
}

// Covers the two ways a block can state its primaries. Without explicit values the index is looked
// up, and an unknown index such as 200 is printed as a number so that it is not lost.
TEST(HdrMetadata, DolbyVisionPrimariesAndProfileNames) {
    orbicle::DolbyVision_Source_Primaries block;
    block.source_primary_index = 2;
    EXPECT_EQ(orbicle::Build_DolbyVision_Primaries_Text(block), u"BT.2020");
    block.source_primary_index = 7;
    EXPECT_EQ(orbicle::Build_DolbyVision_Primaries_Text(block), u"S-Gamut");
    block.source_primary_index = 200;
    EXPECT_EQ(orbicle::Build_DolbyVision_Primaries_Text(block), u"Index 200");

    // Display P3 in steps of 1/32767: red 0.68, 0.32; green 0.265, 0.69; blue 0.15, 0.06; white 0.3127, 0.329.
    block.has_explicit_primaries = true;
    // The index is still 200 from the step above, so the result also shows that explicit values
    // take precedence over it. The order is red, green, blue, white, with x before y.
    block.values = {22282, 10485, 8683, 22609, 4915, 1966, 10246, 10780};
    EXPECT_EQ(orbicle::Build_DolbyVision_Primaries_Text(block), u"Display P3");
    block.values[5] = -5; // blue y below 0 counts as 0, which no known set has
    // The coordinates land on steps of 0.00002 before they are printed. 22282 / 32767 is 0.680013,
    // or 34000.67 steps, which rounds to 34001 and gives 0.680020. White y, 10780 / 32767, is
    // 16449.46 steps and becomes 0.328980.
    EXPECT_EQ(orbicle::Build_DolbyVision_Primaries_Text(block),
              u"R: x=0.680020 y=0.319980, G: x=0.265000 y=0.690000, B: x=0.150000 y=0.000000, White point: x=0.312700 "
              u"y=0.328980");

    // Profiles without a known prefix are written as plain numbers, 12 and 100 here. The text
    // starts as "x" to show that the function appends and does not overwrite.
    const std::pair<std::uint8_t, const char16_t*> profiles[] = {{8, u"dvhe"}, {10, u"dav1"}, {9, u"dvav"},
                                                                 {12, u"12"},  {5, u"dvhe"},  {100, u"100"}};
    for (const auto& [profile, name] : profiles) {
        WideString text = u"x";
        orbicle::Append_DolbyVision_Codec_Prefix(text, profile);
        EXPECT_EQ(text, WideString(u"x") + name);
    }
}

TEST(HdrMetadata, ColourNames) {
    // One code is looked up in five unrelated tables, so a row is not one colour system: code 8 is
    // a film primary set, a linear transfer and a YCgCo matrix.
    struct Row {
        std::uint64_t Code;
        const char* Primaries;
        const char* Transfer;
        const char* Matrix;
        const char* Space;
        const char* Mpegv;
    };
    // An empty text stands for a code without a name in that table. The rows 257 and 256 + 9 give
    // the names of 1 and 9, since only the low eight bits of the code count. Codes 13 and 15 have
    // a matrix name but no colour space, so the space can't be derived from the presence of a
    // matrix name.
    const Row rows[] = {
        {0, "", "", "Identity", "RGB", ""},
        {1, "BT.709", "BT.709", "BT.709", "YUV", ""},
        {2, "", "", "", "", ""},
        {4, "BT.470 System M", "BT.470 System M", "FCC 73.682", "YUV", ""},
        {5, "BT.601 PAL", "BT.470 System B/G", "BT.470 System B/G", "YUV", ""},
        {6, "BT.601 NTSC", "BT.601", "BT.601", "YUV", ""},
        {7, "SMPTE 240M", "SMPTE 240M", "SMPTE 240M", "YUV", ""},
        {8, "Generic film", "Linear", "YCgCo", "YUV", ""},
        {9, "BT.2020", "Logarithmic (100:1)", "BT.2020 non-constant", "YUV", ""},
        {10, "XYZ", "Logarithmic (316.22777:1)", "BT.2020 constant", "YUV", ""},
        {11, "DCI P3", "xvYCC", "Y'D'zD'x", "YUV", ""},
        {12, "Display P3", "BT.1361", "Chromaticity-derived non-constant", "YUV", ""},
        {13, "", "sRGB/sYCC", "Chromaticity-derived constant", "", ""},
        {14, "", "BT.2020 (10-bit)", "ICtCp", "YUV", ""},
        {15, "", "BT.2020 (12-bit)", "IPT-PQ-C2", "", ""},
        {16, "", "PQ", "", "", ""},
        {17, "", "SMPTE 428M", "", "", ""},
        {18, "", "HLG", "", "", ""},
        {19, "", "", "", "", ""},
        {22, "EBU Tech 3213", "", "", "", ""},
        {23, "", "", "", "", ""},
        {0x80, "", "", "", "", ""},
        {0x82, "", "", "", "", "4:2:2@High"},
        {0x85, "", "", "", "", "4:2:2@Main"},
        {0x8A, "", "", "", "", "Multi-view@High"},
        {0x8B, "", "", "", "", "Multi-view@High-1440"},
        {0x8D, "", "", "", "", "Multi-view@Main"},
        {0x8E, "", "", "", "", "Multi-view@Low"},
        {257, "BT.709", "BT.709", "BT.709", "YUV", ""},
        {256 + 9, "BT.2020", "Logarithmic (100:1)", "BT.2020 non-constant", "YUV", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Code);
        // The comparison is by content, and a null pointer does not equal an empty string. The
        // lookups must therefore return "" for an unknown code.
        EXPECT_STREQ(orbicle::Get_Colour_Primaries_Name(row.Code), row.Primaries);
        EXPECT_STREQ(orbicle::Get_Transfer_Characteristics_Name(row.Code), row.Transfer);
        EXPECT_STREQ(orbicle::Get_Matrix_Coefficients_Name(row.Code), row.Matrix);
        EXPECT_STREQ(orbicle::Get_Colour_Space_From_Matrix(row.Code), row.Space);
        EXPECT_STREQ(orbicle::Get_Mpegv_Extended_Profile_Level_Name(row.Code), row.Mpegv);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// SMPTE ST 2094-40

TEST(HdrMetadata, St2094ProfilesOfHdr10Plus) {
    // The two flags are separate results. Tone mapping is reported as found even when the payload
    // is not compatible, as the ten-anchor case shows.
    struct Case {
        const char* What;
        St2094_Shape Shape;
        bool Compatible;
        bool Tone_Mapping;
    };
    // The untouched defaults: one window, a targeted maximum of 0 and tone mapping with nine
    // anchors.
    St2094_Shape profile_b;
    St2094_Shape profile_a;
    profile_a.Tone_Mapping = false;
    // Built on profile A, because the point is a targeted maximum of 1000 without tone mapping.
    // Neither the maximum nor the absent tone mapping can be judged alone.
    St2094_Shape targeted = profile_a;
    targeted.Targeted_Maximum = 1000;
    St2094_Shape two_windows;
    two_windows.Windows = 2;
    St2094_Shape bright;
    bright.Maxscl = 100001;
    St2094_Shape at_98;
    at_98.Percentages.back() = 98;
    St2094_Shape anchors;
    anchors.Anchors = 10;
    St2094_Shape saturation;
    saturation.Saturation = true;
    St2094_Shape peak;
    peak.Targeted_Peak = true;
    // Combines the peak table with the highest counts the reader meets here: three windows, 15
    // percentages and 15 anchors. That is 6063 bits or 758 bytes, the longest payload of the set.
    St2094_Shape three_windows = peak;
    three_windows.Windows = 3;
    three_windows.Anchors = 15;
    three_windows.Percentages.assign(15, 99);
    const Case cases[] = {
        {"profile B", profile_b, true, true},
        {"profile A", profile_a, true, false},
        {"targeted display without tone mapping", targeted, false, false},
        {"two windows", two_windows, false, true},
        {"maxscl 100001", bright, false, true},
        {"percentages ending at 98", at_98, false, true},
        {"ten anchors", anchors, false, true},
        {"saturation mapping", saturation, false, true},
        {"peak luminance table", peak, false, true},
        {"three windows, maximal counts", three_windows, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Bytes payload = St2094_Payload(c.Shape);
        Reader_Parser parser;
        parser.Load(payload);
        std::uint8_t version = 0;
        bool compatible = false, tone_mapping = false;
        parser.Parse_St2094_App4_Metadata(version, compatible, tone_mapping);
        EXPECT_TRUE(parser.Is_Element_Usable());
        // The bits end inside the last byte, so the reader has to count the partly used byte as
        // consumed.
        EXPECT_EQ(parser.Read_Offset(), payload.size());
        EXPECT_EQ(version, 1);
        EXPECT_EQ(compatible, c.Compatible);
        EXPECT_EQ(tone_mapping, c.Tone_Mapping);

        // Cut anywhere, the payload is never compatible and the reader stays inside it.
        for (std::size_t size = 1; size < payload.size(); size += 3) {
            parser.Load(Bytes(payload.begin(), payload.begin() + size));
            // Cleared before each call because the whole payload may just have set it to true.
            // Otherwise a reader that returns early and leaves its outputs alone would look as if
            // it had accepted the shortened payload.
            compatible = false;
            parser.Parse_St2094_App4_Metadata(version, compatible, tone_mapping);
            EXPECT_FALSE(compatible);
            EXPECT_LE(parser.Read_Offset(), size);
        }
    }
}

// A payload with another application version has an unknown layout, so the reader takes the
// version byte and stops. That is not an error: the element stays usable and the caller can skip
// the rest.
TEST(HdrMetadata, St2094LaterVersionsReadOnlyTheirVersion) {
    Reader_Parser parser;
    parser.Load(St2094_Payload({}, 2));
    std::uint8_t version = 0;
    bool compatible = false, tone_mapping = false;
    parser.Parse_St2094_App4_Metadata(version, compatible, tone_mapping);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(parser.Read_Offset(), 1u);
    EXPECT_FALSE(compatible);
    EXPECT_TRUE(parser.Is_Element_Usable());
}

// ---------------------------------------------------------------------------------------------------------------
// Ambient viewing and the 8-bit count clamp

TEST(HdrMetadata, AmbientViewingRecord) {
    struct Case {
        std::uint32_t Illuminance;
        std::uint16_t X, Y;
        const char16_t* Chromaticity;
    };
    // The illuminance counts in steps of 0.0001 lux, so 3140000 is 314. The white point is named
    // when it matches D65 or D93. With x at 15638, three steps from 15635, it is written as
    // coordinates: 15638 x 0.00002 = 0.31276.
    const Case cases[] = {{3140000, 15635, 16450, u"D65"},
                          {3140000, 14157, 14853, u"D93"},
                          {3140000, 15638, 16450, u"x=0.31276, y=0.32900"}};
    for (const Case& c : cases) {
        Bytes record;
        Put32(record, c.Illuminance);
        Put16(record, c.X);
        Put16(record, c.Y);
        Reader_Parser parser;
        parser.Load(record);
        double lux = 0;
        WideString lux_text, chromaticity;
        EXPECT_TRUE(parser.Read_Ambient_Viewing_Record(lux, lux_text, chromaticity));
        EXPECT_DOUBLE_EQ(lux, 314);
        EXPECT_EQ(lux_text, u"314.0000 lux");
        EXPECT_EQ(chromaticity, c.Chromaticity);
    }

    // Ten bytes: the record does not fill its element; six bytes: it does not fit. Outputs stay as they were.
    for (std::size_t size : {10u, 6u}) {
        Bytes record(size, 0x10);
        Reader_Parser parser;
        parser.Load(record);
        // The start values are ones the reader could not produce from this input, so any write
        // before the size check would show.
        double lux = -1;
        WideString lux_text = u"kept", chromaticity = u"kept";
        EXPECT_FALSE(parser.Read_Ambient_Viewing_Record(lux, lux_text, chromaticity));
        EXPECT_FALSE(parser.Is_Element_Usable());
        EXPECT_EQ(lux, -1);
        EXPECT_EQ(lux_text, u"kept");
        EXPECT_EQ(chromaticity, u"kept");
    }
}

// The narrow form must give the same limit as the 64-bit form. 50 bytes with 4 bytes an entry hold
// 12 whole entries, so 200 becomes 12, while 10 fits and is left unchanged.
TEST(HdrMetadata, EightBitCountClampReportsAsTheWideForm) {
    // Declared before the parsers, and so destroyed after them, because both are given its
    // address.
    orbicle::Analysis_Config config;
    Reader_Parser narrow, wide;
    narrow.Attach_Analysis(&config, nullptr);
    wide.Attach_Analysis(&config, nullptr);
    std::uint8_t count = 200;
    narrow.Clamp_Count_To_Element_8(count, 50, 4, "entries");
    std::uint64_t wide_count = 200;
    wide.Clamp_Count_To_Element(wide_count, 50, 4, "entries");
    EXPECT_EQ(count, 12);
    EXPECT_EQ(wide_count, 12u);
    count = 10;
    narrow.Clamp_Count_To_Element_8(count, 50, 4, "entries");
    EXPECT_EQ(count, 10);
}

// ---------------------------------------------------------------------------------------------------------------
// Bad input

TEST(HdrMetadata, ReadersStayInsideRandomAndExtremeElements) {
    // The constant seed makes the generator yield the same bytes on each run, so a failing round
    // can be repeated.
    std::mt19937 random(57);
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 0 to 39, which includes the empty element and many that end inside a
        // record.
        Bytes element(random() % 40);
        const bool extreme = round % 3 == 0;
        for (std::uint8_t& byte : element)
            byte = extreme ? 0xFF : static_cast<std::uint8_t>(random());
        if (!element.empty() && round % 2) element[0] = 1; // an ST 2094-40 version that is read further
        // Each reader gets the same bytes on a parser of its own, so none starts from the offset
        // or flags another left behind.
        for (int reader = 0; reader < 5; ++reader) {
            Reader_Parser parser;
            parser.Load(element);
            WideString a, b;
            double lux = 0;
            std::uint8_t version = 0;
            bool compatible = false, tone_mapping = false;
            switch (reader) {
            // Both cases run the mastering display reader, once for each set of units.
            case 0:
            case 1:
                parser.Parse_Mastering_Display_Colour_Volume(a, b, reader == 1);
                break;
            case 2:
                // Odd rounds read the 16-bit form, even rounds the 32-bit form.
                parser.Parse_Content_Light_Level(a, b, round % 2 ? 1 : 10000);
                break;
            case 3:
                parser.Read_Ambient_Viewing_Record(lux, a, b);
                break;
            default:
                parser.Parse_St2094_App4_Metadata(version, compatible, tone_mapping);
                break;
            }
            EXPECT_LE(parser.Read_Offset(), element.size());
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// HDR format steps of the completion

using Fields = std::initializer_list<std::pair<const char*, const char16_t*>>;

// Builds streams field by field and runs the completion steps on them without parsing any data.
// Each Add makes a new stream on the same parser, and the returned position is what ties later
// fills, steps and queries to it.
class HdrFormat : public ::testing::Test {
protected:
    HdrFormat() { Parser.Attach_Analysis(&Config, nullptr); }

    std::uint64_t Add(StreamKind kind, Fields fields) {
        const std::uint64_t position = Parser.Create_Stream(kind);
        for (const auto& [name, value] : fields)
            Parser.Fill_Field_By_Name(kind, position, name, value, true);
        return position;
    }
    std::u16string Get(StreamKind kind, std::uint64_t position, const char* name) {
        return Parser.Query_Field_By_Name(kind, position, name);
    }
    // The order matters. The level step may add a level and a compatibility, the HDR10 check may
    // then remove a compatibility, and the text is composed last from what is left. Composing
    // before the check would print "HDR10 compatible" for a stream that loses that claim.
    void Run_Video(std::uint64_t position) {
        orbicle::Complete_DolbyVision_Level(Parser, position);
        orbicle::Remove_DolbyVision_Duplicates(Parser, position);
        orbicle::Check_HDR10_Compatibility(Parser, Video, position);
        orbicle::Compose_HDR_Format_String(Parser, Video, position);
    }

    // Must stay ahead of Parser: the constructor hands its address to Parser, and members are
    // destroyed in reverse order.
    orbicle::Analysis_Config Config;
    Reader_Parser Parser;
};

// Colour fields that support an HDR10 claim. They are shared by the video and image tests, so the
// bit depth is what decides there.
constexpr std::pair<const char*, const char16_t*> Hdr10_Colour[] = {{"colour_primaries", u"BT.2020"},
                                                                    {"transfer_characteristics", u"PQ"},
                                                                    {"MasteringDisplay_ColorPrimaries", u"BT.2020"}};

// The HDR fields are parallel lists joined by " / ", one entry for each format, and an entry may
// be empty as in "1.0 / ". With 10 bits the HDR10 claim holds and turns profile 8 into "Profile
// 8.1". With 8 bits both claims go, the compatibility field ends up empty and the text says
// "Profile 8". Profile "dvhe.08" and level "06" are joined to "dvhe.08.06".
TEST_F(HdrFormat, DolbyVisionWithHdr10Text) {
    for (const char16_t* bit_depth : {u"10", u"8"}) {
        const std::uint64_t v = Add(Video, {{"HDR_Format", u"Dolby Vision / SMPTE ST 2086"},
                                            {"HDR_Format_Version", u"1.0 / "},
                                            {"HDR_Format_Profile", u"dvhe.08 / "},
                                            {"HDR_Format_Level", u"06 / "},
                                            {"HDR_Format_Settings", u"BL+RPU / "},
                                            {"HDR_Format_Compatibility", u"HDR10 / HDR10"},
                                            {"BitDepth", bit_depth}});
        for (const auto& [name, value] : Hdr10_Colour)
            Parser.Fill_Field_By_Name(Video, v, name, value, true);
        Run_Video(v);
        // One side is a string object, so this compares characters and not pointers.
        if (bit_depth == std::u16string(u"10")) {
            EXPECT_EQ(Get(Video, v, "HDR_Format/String"),
                      u"Dolby Vision, Version 1.0, Profile 8.1, dvhe.08.06, "
                      u"BL+RPU, HDR10 compatible / SMPTE ST 2086, HDR10 compatible");
            EXPECT_EQ(Get(Video, v, "HDR_Format_Commercial"), u"HDR10 / HDR10");
            EXPECT_EQ(Get(Video, v, "HDR_Format_Compatibility"), u"HDR10 / HDR10");
        } else {
            EXPECT_EQ(Get(Video, v, "HDR_Format_Compatibility"), u"");
            EXPECT_EQ(Get(Video, v, "HDR_Format/String"),
                      u"Dolby Vision, Version 1.0, Profile 8, dvhe.08.06, BL+RPU / SMPTE ST 2086");
        }
    }
}

// The transfer is HLG, so the HDR10+ Profile A entry becomes HLG+ and the plain HDR10 entry is
// emptied. The separator stays in "HLG+ / " to keep the entries in line with the formats. For an
// entry without compatibility the commercial name falls back to the format name.
TEST_F(HdrFormat, Hdr10PlusProfileAOnHlgBecomesHlgPlus) {
    const std::uint64_t v = Add(Video, {{"HDR_Format", u"SMPTE ST 2094 App 4 / SMPTE ST 2086"},
                                        {"HDR_Format_Compatibility", u"HDR10+ Profile A / HDR10"},
                                        {"transfer_characteristics", u"HLG"}});
    Run_Video(v);
    EXPECT_EQ(Get(Video, v, "HDR_Format_Compatibility"), u"HLG+ / ");
    EXPECT_EQ(Get(Video, v, "HDR_Format/String"), u"SMPTE ST 2094 App 4, HLG+ compatible / SMPTE ST 2086");
    EXPECT_EQ(Get(Video, v, "HDR_Format_Commercial"), u"HLG+ / SMPTE ST 2086");
}

// The level follows from pixels per second: 3840 x 2160 x 60 is about 498 million and gives 09, at
// 24 fps about 199 million and gives 06. A resampled enhancement layer counts with both dimensions
// doubled, so 1920 x 1080 at 24 fps also reaches 06. Without an enhancement layer in the settings
// the same picture stays at 03. A version that is already set suppresses the level, and a rate
// beyond the highest level gives none.
TEST_F(HdrFormat, DolbyVisionLevelAndCompatibilityDerivations) {
    struct Case {
        const char* What;
        const char16_t* Profile;
        const char16_t* Version;
        const char16_t* Width;
        const char16_t* Height;
        const char16_t* Rate;
        const char16_t* Settings;
        const char16_t* Resampling;
        const char16_t* Transfer;
        const char16_t* Level;
        const char16_t* Compatibility;
    };
    const Case cases[] = {
        {"60 fps UHD", u"dvhe.08", u"", u"3840", u"2160", u"60", u"", u"", u"PQ", u"09", u"HDR10"},
        {"24 fps UHD", u"dvhe.08", u"", u"3840", u"2160", u"24", u"", u"", u"HLG", u"06", u"HLG"},
        {"resampled enhancement layer", u"dvhe.08", u"", u"1920", u"1080", u"24", u"EL+RPU", u"Yes", u"BT.709", u"06",
         u"SDR"},
        {"base layer not resampled", u"dvhe.08", u"", u"1920", u"1080", u"24", u"BL+RPU", u"Yes", u"", u"03", u""},
        {"profile 5", u"dvhe.05", u"", u"", u"", u"", u"", u"", u"PQ", u"", u""},
        {"profile 9", u"dvav.09", u"", u"", u"", u"", u"", u"", u"", u"", u"SDR"},
        {"profile 7 with PQ", u"dvhe.07", u"", u"", u"", u"", u"", u"", u"PQ", u"", u"Blu-ray"},
        {"profile 7 without PQ", u"dvhe.07", u"", u"", u"", u"", u"", u"", u"HLG", u"", u""},
        {"version: profile 9", u"dvav.09", u"1.0", u"3840", u"2160", u"60", u"", u"", u"", u"", u""},
        {"version: profile 8", u"dvhe.08", u"1.0", u"3840", u"2160", u"60", u"", u"", u"PQ", u"", u"HDR10"},
        {"too fast for any level", u"dvhe.08", u"", u"7680", u"4320", u"240", u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Dolby Vision is the second format here, so the step has to find its entry and write
        // there, not into the first. The temporary strings behind c_str() live until this whole
        // statement ends, which covers the call to Add.
        const std::uint64_t v = Add(Video, {{"HDR_Format", u"SMPTE ST 2086 / Dolby Vision"},
                                            {"HDR_Format_Profile", (std::u16string(u" / ") + c.Profile).c_str()},
                                            {"HDR_Format_Version", (std::u16string(u" / ") + c.Version).c_str()},
                                            {"HDR_Format_Settings", (std::u16string(u" / ") + c.Settings).c_str()},
                                            {"Width", c.Width},
                                            {"Height", c.Height},
                                            {"FrameRate", c.Rate},
                                            {"transfer_characteristics", c.Transfer},
                                            {"DolbyVision EL_SpatialResamplingFilter", c.Resampling}});
        // Runs alone, without the rest of Run_Video, so the derived compatibility is seen before
        // the HDR10 check could remove it.
        orbicle::Complete_DolbyVision_Level(Parser, v);
        const std::u16string level = Get(Video, v, "HDR_Format_Level");
        const std::u16string compatibility = Get(Video, v, "HDR_Format_Compatibility");
        // When nothing is derived the field stays entirely empty, with no lone separator.
        // Otherwise the empty first entry is kept, as in " / 06".
        EXPECT_EQ(level, *c.Level ? u" / " + std::u16string(c.Level) : u"");
        EXPECT_EQ(compatibility, *c.Compatibility ? u" / " + std::u16string(c.Compatibility) : u"");
    }
}

// The same format occurs twice, so the compression has to be taken by position and not by format
// name.
TEST_F(HdrFormat, CompressionTexts) {
    const std::uint64_t v = Add(Video, {{"HDR_Format", u"Dolby Vision / Dolby Vision"},
                                        {"HDR_Format_Profile", u"dvhe.05 / dvhe.05"},
                                        {"HDR_Format_Compression", u"Limited / None"}});
    Run_Video(v);
    EXPECT_EQ(Get(Video, v, "HDR_Format/String"), u"Dolby Vision, dvhe.05, limited metadata compression / Dolby "
                                                  u"Vision, Profile 5, dvhe.05, no metadata compression");
}

// Dolby Vision fields are removed when they say the same as the stream itself. The primaries and
// the HDR10 luminance are equal and go, while the differing 4000 cd/m2 luminance stays. Ratios are
// compared with a tolerance: 1.778 counts as 1.7777, and its "/String" companion goes with it.
TEST_F(HdrFormat, DolbyVisionFieldsThatRepeatTheStream) {
    const std::uint64_t v =
        Add(Video, {{"MasteringDisplay_ColorPrimaries", u"Display P3"},
                    {"MasteringDisplay_Luminance", u"min: 0.0050 cd/m2, max: 1000 cd/m2"},
                    {"DisplayAspectRatio", u"1.7777"},
                    {"DolbyVision MasteringDisplay_ColorPrimaries", u"Display P3"},
                    {"DolbyVision MasteringDisplay_Luminance", u"min: 0.0001 cd/m2, max: 4000 cd/m2"},
                    {"DolbyVision MasteringDisplay_Luminance_HDR10", u"min: 0.0050 cd/m2, max: 1000 cd/m2"},
                    {"DolbyVision Active_DisplayAspectRatio", u"1.778"},
                    {"DolbyVision Active_DisplayAspectRatio/String", u"16:9"}});
    // A list of ratios is kept whole although its first entry matches the stream, because the
    // second one, 2.000, is new information.
    const std::uint64_t w =
        Add(Video, {{"DisplayAspectRatio", u"1.7777"}, {"DolbyVision Active_DisplayAspectRatio", u"1.778 / 2.000"}});
    orbicle::Remove_DolbyVision_Duplicates(Parser, v);
    orbicle::Remove_DolbyVision_Duplicates(Parser, w);
    EXPECT_EQ(Get(Video, v, "DolbyVision MasteringDisplay_ColorPrimaries"), u"");
    EXPECT_EQ(Get(Video, v, "DolbyVision MasteringDisplay_Luminance"), u"min: 0.0001 cd/m2, max: 4000 cd/m2");
    EXPECT_EQ(Get(Video, v, "DolbyVision MasteringDisplay_Luminance_HDR10"), u"");
    EXPECT_EQ(Get(Video, v, "DolbyVision Active_DisplayAspectRatio"), u"");
    EXPECT_EQ(Get(Video, v, "DolbyVision Active_DisplayAspectRatio/String"), u"");
    EXPECT_EQ(Get(Video, w, "DolbyVision Active_DisplayAspectRatio"), u"1.778 / 2.000");
}

TEST_F(HdrFormat, ImageHdr10Check) {
    const std::uint64_t eight =
        Add(Image, {{"HDR_Format", u"SMPTE ST 2086"}, {"HDR_Format_Compatibility", u"HDR10"}, {"BitDepth", u"8"}});
    // Has no bit depth, unlike the stream above with 8. An unknown depth does not refute the HDR10
    // claim, a depth of 8 does.
    const std::uint64_t kept =
        Add(Image,
            {{"HDR_Format", u"SMPTE ST 2086"}, {"HDR_Format_Profile", u"A"}, {"HDR_Format_Compatibility", u"HDR10"}});
    for (const auto& [name, value] : Hdr10_Colour) {
        Parser.Fill_Field_By_Name(Image, eight, name, value, true);
        Parser.Fill_Field_By_Name(Image, kept, name, value, true);
    }
    for (std::uint64_t position : {eight, kept}) {
        orbicle::Check_HDR10_Compatibility(Parser, Image, position);
        orbicle::Compose_HDR_Format_String(Parser, Image, position);
    }
    EXPECT_EQ(Get(Image, eight, "HDR_Format_Compatibility"), u"");
    EXPECT_EQ(Get(Image, kept, "HDR_Format_Compatibility"), u"HDR10");
    // The profile is printed as it stands, "A", without the "Profile" wording and codec parts that
    // Dolby Vision entries receive.
    EXPECT_EQ(Get(Image, kept, "HDR_Format/String"), u"SMPTE ST 2086, A, HDR10 compatible");
}

} // namespace

} // namespace hdr_metadata_test
