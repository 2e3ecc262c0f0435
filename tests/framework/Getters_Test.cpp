// The getters of File__Analyze over fixed buffers: values, advance, trace fields and the failure paths.
#include "Framework_Test_Parsers.h"
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"
#include "framework/Vlc_Table.h"

#include "Byte_Order.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace getters_test {

namespace {

using orbicle::TraceNode;
using orbicle::TraceValue;
using Bytes = std::vector<std::uint8_t>;

// Exposes the getters over one element held in a buffer of its own: the element's bytes, then `spare` bytes
// of buffer after it (64 or more make a failure mark the element untrusted instead of waiting for data).
class Getter_Parser : public orbicle::File__Analyze {
public:
    // Buffer_Data points into this vector, so it has to stay unchanged while the getters read;
    // Load replaces the bytes and the pointer together.
    Bytes Held;

    // Opens the element level whose end, flags and trace node Load and the accessors below work
    // on.
    Getter_Parser() { Push_Element(); }

    // Starts a new element at offset 0 with both failure flags cleared. The trace is left alone:
    // fields from an earlier Load stay in Fields(), which several tests use to compare two reads
    // by index. The bit reader is not touched either, so a bit window has to be opened again after
    // loading.
    void Load(const Bytes& element, std::size_t spare = 0) {
        Held = element;
        Held.resize(element.size() + spare, 0);
        Buffer_Data = Held.data();
        Buffer_Length = Held.size();
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Element_Data_Size = element.size();
        // The end is a position in the source, not in the buffer, so a test that sets
        // Source_Offset has to do so before calling Load. With an offset of 1000 and 10 bytes, the
        // element ends at 1010.
        Element_Stack[Element_Depth].End_Offset = Source_Offset + element.size();
        Element_Stack[Element_Depth].Untrusted = false;
        Element_Stack[Element_Depth].Waiting = false;
    }

    const orbicle::Element_Level& Level() const { return Element_Stack[Element_Depth]; }
    const std::vector<TraceNode*>& Fields() const { return Element_Stack[Element_Depth].Trace_Node->SubNodes; }
    const TraceNode* Last_Field() const { return Fields().empty() ? nullptr : Fields().back(); }
    // Returns the first field with this title, or null when there is none. Error fields are found
    // this way too, since a failure is traced as a field such as "Size is wrong".
    const TraceNode* Find_Field(const std::string& title) const {
        for (const TraceNode* field : Fields())
            if (field->Title == title) return field;
        return nullptr;
    }
};

// Parsers built in these tests trace at level 1 in the text format.
class Getters : public ::testing::Test {
protected:
    // The configuration is shared by the whole process, so the current values are saved before
    // they are replaced. Tests build their parsers after this has run.
    void SetUp() override {
        orbicle::Global_Config& global = orbicle::Global_Config::Instance();
        Saved_Level = global.Get_Trace_Level();
        Saved_Layers = global.Get_Trace_Modificators();
        Saved_Format = global.Get_Trace_Format();
        global.Set_Trace_Level(1.0f);
        // With all 32 layer bits set, no layer choice hides a field; the test of the trace
        // conditions narrows the layers on its own parser instead.
        global.Set_Trace_Modificators(0xFFFFFFFFu);
        global.Set_Trace_Format(TraceNode::Format_Text);
    }
    // Also undoes a change made inside a test body, such as the switch to the XML format in the
    // flag test.
    void TearDown() override {
        orbicle::Global_Config& global = orbicle::Global_Config::Instance();
        global.Set_Trace_Level(Saved_Level);
        global.Set_Trace_Modificators(Saved_Layers);
        global.Set_Trace_Format(Saved_Format);
    }
    float Saved_Level = 0;
    std::uint32_t Saved_Layers = 0;
    std::int32_t Saved_Format = 0;
};

// Bytes from a text of 0 and 1 (other characters ignored), the last byte padded with `pad` bits.
Bytes Bits(const std::string& text, bool pad = false) {
    // The first character becomes the top bit of the first byte. "010" gives 0x40 without padding
    // and 0x5F with it.
    Bytes bytes;
    int used = 0;
    for (char c : text) {
        if (c != '0' && c != '1') continue;
        // A new zero byte starts with each eighth digit, so spaces in the text neither shift the
        // bits nor add bytes.
        if (used % 8 == 0) bytes.push_back(0);
        bytes.back() |= static_cast<std::uint8_t>((c == '1') << (7 - used % 8));
        ++used;
    }
    // Fills the rest of the last byte with ones, so a getter that runs past the code meets a 1
    // instead of more zeros. A full last byte gets nothing.
    if (pad)
        for (; used % 8 != 0; ++used)
            bytes.back() |= static_cast<std::uint8_t>(1 << (7 - used % 8));
    return bytes;
}

std::string Utf8(const vosk::WideString& text) {
    return text.Encode_Utf8();
}

// ---- Byte-stream integers ----

TEST_F(Getters, IntegersDecodeInTheirByteOrderAndAdvance) {
    // Sixteen different bytes, so a wrong order or a wrong width shows up in the value.
    const Bytes bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                         0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
    // Each case widens its result to 64 bits so that one table can hold getters of different
    // output types.
    struct Case {
        const char* Name;
        std::uint64_t Expected;
        std::uint64_t Advance;
        std::uint64_t (*Read)(Getter_Parser&);
    };
    // 66051 is 0x010203 and 197121 is 0x030201, the same three bytes read from either end. The
    // LEBE getters take the little-endian copy and then step over the big-endian one, so 16 bits
    // advance by 4 bytes and 32 bits by 8. Peeks advance by nothing.
    const Case cases[] = {
        {"UInt8", 0x01, 1,
         [](Getter_Parser& p) {
             std::uint8_t v;
             p.Read_UInt8(v, "v");
             return std::uint64_t(v);
         }},
        {"UInt16_BE", 0x0102, 2,
         [](Getter_Parser& p) {
             std::uint16_t v;
             p.Read_UInt16_BE(v, "v");
             return std::uint64_t(v);
         }},
        {"UInt24_BE", 66051, 3,
         [](Getter_Parser& p) {
             std::uint32_t v;
             p.Read_UInt24_BE(v, "v");
             return std::uint64_t(v);
         }},
        {"UInt32_BE", 0x01020304, 4,
         [](Getter_Parser& p) {
             std::uint32_t v;
             p.Read_UInt32_BE(v, "v");
             return std::uint64_t(v);
         }},
        {"UInt40_BE", 0x0102030405, 5,
         [](Getter_Parser& p) {
             std::uint64_t v;
             p.Read_UInt40_BE(v, "v");
             return v;
         }},
        {"UInt48_BE", 0x010203040506, 6,
         [](Getter_Parser& p) {
             std::uint64_t v;
             p.Read_UInt48_BE(v, "v");
             return v;
         }},
        {"UInt56_BE", 0x01020304050607, 7,
         [](Getter_Parser& p) {
             std::uint64_t v;
             p.Read_UInt56_BE(v, "v");
             return v;
         }},
        {"UInt64_BE", 0x0102030405060708, 8,
         [](Getter_Parser& p) {
             std::uint64_t v;
             p.Read_UInt64_BE(v, "v");
             return v;
         }},
        {"UInt16_LE", 0x0201, 2,
         [](Getter_Parser& p) {
             std::uint16_t v;
             p.Read_UInt16_LE(v, "v");
             return std::uint64_t(v);
         }},
        {"UInt24_LE", 197121, 3,
         [](Getter_Parser& p) {
             std::uint32_t v;
             p.Read_UInt24_LE(v, "v");
             return std::uint64_t(v);
         }},
        {"UInt32_LE", 0x04030201, 4,
         [](Getter_Parser& p) {
             std::uint32_t v;
             p.Read_UInt32_LE(v, "v");
             return std::uint64_t(v);
         }},
        {"UInt64_LE", 0x0807060504030201, 8,
         [](Getter_Parser& p) {
             std::uint64_t v;
             p.Read_UInt64_LE(v, "v");
             return v;
         }},
        {"UInt16_LEBE", 0x0201, 4,
         [](Getter_Parser& p) {
             std::uint16_t v;
             p.Read_UInt16_LEBE(v, "v");
             return std::uint64_t(v);
         }},
        {"UInt32_LEBE", 0x04030201, 8,
         [](Getter_Parser& p) {
             std::uint32_t v;
             p.Read_UInt32_LEBE(v, "v");
             return std::uint64_t(v);
         }},
        {"Peek_UInt24_BE", 66051, 0,
         [](Getter_Parser& p) {
             std::uint32_t v;
             p.Peek_UInt24_BE(v);
             return std::uint64_t(v);
         }},
        {"Peek_UInt32_LE", 0x04030201, 0,
         [](Getter_Parser& p) {
             std::uint32_t v;
             p.Peek_UInt32_LE(v);
             return std::uint64_t(v);
         }},
        {"Skip_UInt48_LE", 0, 6,
         [](Getter_Parser& p) {
             p.Skip_UInt48_LE("v");
             return std::uint64_t(0);
         }},
    };
    for (const Case& c : cases) {
        Getter_Parser parser;
        // A fresh parser for each case keeps the offset check independent of the case before it.
        parser.Load(bytes);
        EXPECT_EQ(c.Read(parser), c.Expected) << c.Name;
        EXPECT_EQ(parser.Element_Read_Offset, c.Advance) << c.Name;
        EXPECT_FALSE(parser.Level().Untrusted) << c.Name;
    }
}

TEST_F(Getters, BothByteOrderCopyIsNotCompared) {
    Getter_Parser parser;
    // The little-endian half 02 01 gives 0x0102, which is 258. The big-endian half is zero and
    // disagrees, yet the value stands and all four bytes are consumed.
    parser.Load({0x02, 0x01, 0x00, 0x00});
    std::uint16_t value = 0;
    parser.Read_UInt16_LEBE(value, "v");
    EXPECT_EQ(value, 258);
    EXPECT_EQ(parser.Element_Read_Offset, 4u);
}

TEST_F(Getters, Integers128TakeTheirHalvesInByteOrder) {
    Bytes bytes;
    for (std::uint8_t i = 0; i < 16; ++i)
        bytes.push_back(i);
    Getter_Parser parser;
    parser.Load(bytes);
    // The two orders differ in the halves as well as within them: big-endian fills High from the
    // first eight bytes, little-endian fills Low from them.
    vosk::Unsigned128 value;
    parser.Read_UInt128_BE(value, "be");
    EXPECT_EQ(value.High, 0x0001020304050607u);
    EXPECT_EQ(value.Low, 0x08090A0B0C0D0E0Fu);
    parser.Load(bytes);
    parser.Read_UInt128_LE(value, "le");
    EXPECT_EQ(value.Low, 0x0706050403020100u);
    EXPECT_EQ(value.High, 0x0F0E0D0C0B0A0908u);
    EXPECT_EQ(parser.Element_Read_Offset, 16u);
    EXPECT_EQ(parser.Last_Field()->Content.Kind, TraceValue::Kind_UInt128);
}

TEST_F(Getters, TraceFieldCarriesTitleValuePositionAndWidth) {
    Getter_Parser parser;
    // Set before Load, which adds it into the element's end. It also makes source positions differ
    // from buffer offsets, so the position check below can tell them apart.
    parser.Source_Offset = 1000;
    parser.Load({0xAA, 0x01, 0x02, 0x03, 0x01, 0x02, 0x03, 0x01, 0x02, 0x03});
    parser.Skip_UInt8("lead");
    std::uint32_t value = 0;
    parser.Read_UInt24_BE(value, "be");
    parser.Read_UInt24_LE(value, "le");
    parser.Skip_UInt24_LE("skipped");

    ASSERT_EQ(parser.Fields().size(), 4u);
    const TraceNode* be = parser.Fields()[1];
    EXPECT_EQ(be->Title, "be");
    EXPECT_EQ(be->Content.Kind, TraceValue::Kind_UInt32);
    EXPECT_EQ(be->Content.Payload.UInt64, 66051u);
    EXPECT_EQ(be->Content.Width, 24);
    // One lead byte was skipped, so the field starts at 1000 + 1. The getter reports where the
    // value began, not the offset after it.
    EXPECT_EQ(be->Position, 1001u); // the field's first byte
    EXPECT_EQ(be->Length, 0u);
    // The traced width depends on the getter: the little-endian read carries 255, while the
    // big-endian read and the little-endian skip of the same size carry 24.
    EXPECT_EQ(parser.Fields()[2]->Content.Width, 255);
    EXPECT_EQ(parser.Fields()[2]->Content.Payload.UInt64, 197121u);
    EXPECT_EQ(parser.Fields()[3]->Content.Width, 24);
    // Index of the last of the four fields, counted from zero.
    EXPECT_EQ(parser.Element_Stack[parser.Element_Depth].Trace_Node->LastSubNodeIndex, 3);
}

TEST_F(Getters, NoFieldWithoutTraceConditionsButTheValueIsRead) {
    const Bytes bytes = {0x12, 0x34};
    struct Case {
        const char* Name;
        void (*Set)(Getter_Parser&);
    };
    // Each case breaks one condition for tracing and leaves the others met. Mask 2 and bits 1
    // share no bit, so that parser has no layer to trace in.
    const Case cases[] = {
        {"tracing off", [](Getter_Parser& p) { p.Trace_Active = false; }},
        {"level 0", [](Getter_Parser& p) { p.Trace_Level = 0; }},
        {"no common layer", [](Getter_Parser& p) { p.Trace_Layer_Mask = 2, p.Trace_Layer_Bits = 1; }},
        {"untrusted element", [](Getter_Parser& p) { p.Element_Stack[p.Element_Depth].Untrusted = true; }},
    };
    for (const Case& c : cases) {
        Getter_Parser parser;
        parser.Load(bytes);
        c.Set(parser);
        std::uint16_t value = 0;
        parser.Read_UInt16_BE(value, "v");
        // The value arrives in the untrusted case too: with bytes still in the element, the flag
        // stops the tracing and not the read.
        EXPECT_EQ(value, 0x1234) << c.Name;
        parser.Skip_UInt8("s"); // fails: nothing left
        EXPECT_TRUE(parser.Fields().empty()) << c.Name;
    }
}

TEST_F(Getters, PastTheElementEndWithBufferLeftMarksTheElementUntrusted) {
    Getter_Parser parser;
    // Three bytes of element and 64 bytes behind them: more data could not make the four-byte read
    // fit, so the failure is final instead of a wait.
    parser.Load({0x01, 0x02, 0x03}, 64);
    std::uint16_t first = 0;
    parser.Read_UInt16_BE(first, "first");
    // Starts at 7 so that the zero checked below is known to come from the failing getter.
    std::uint32_t value = 7;
    parser.Read_UInt32_BE(value, "second");
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(parser.Level().Untrusted);
    // The failure moves the offset to the element's end, past the one byte that was left. That is
    // why the later one-byte read finds nothing either.
    EXPECT_EQ(parser.Element_Read_Offset, parser.Element_Data_Size);
    const TraceNode* error = parser.Last_Field();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Title, "Size is wrong");
    EXPECT_EQ(error->Content.Kind, TraceValue::Kind_Int32);

    // Later getters fail at once and trace nothing more.
    std::uint8_t byte = 9;
    parser.Read_UInt8(byte, "third");
    EXPECT_EQ(byte, 0);
    // The fields are "first" and the error; "third" adds none.
    EXPECT_EQ(parser.Fields().size(), 2u);
}

TEST_F(Getters, ReadingExactlyTheRestSucceedsAndTheNextFails) {
    Getter_Parser parser;
    parser.Load({0x01, 0x02, 0x03, 0x04}, 80);
    std::uint32_t value = 0;
    // Four bytes from a four-byte element: using up the element exactly is no failure.
    parser.Read_UInt32_LE(value, "all");
    EXPECT_EQ(parser.Element_Read_Offset, parser.Element_Data_Size);
    EXPECT_FALSE(parser.Level().Untrusted);
    std::uint8_t byte = 1;
    // A peek is checked like a read. It consumes nothing when it succeeds, but here it marks the
    // element untrusted.
    parser.Peek_UInt8(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_TRUE(parser.Level().Untrusted);

    // An offset beyond the element fails whatever the size.
    parser.Load({0x01, 0x02, 0x03, 0x04}, 80);
    // Offset 5 in a 4-byte element. A check that subtracted the offset from the size in unsigned
    // arithmetic would wrap to a huge remainder and let the read through.
    parser.Element_Read_Offset = 5;
    parser.Read_UInt8(byte, "beyond");
    EXPECT_TRUE(parser.Level().Untrusted);
}

TEST_F(Getters, NearTheBufferEndAFailureOnlyWaitsForData) {
    Getter_Parser parser;
    // With no spare bytes the failure may only mean that the rest has not arrived. The offset
    // stays at 0 and no error is traced, so the same read can be tried again once there is more
    // data.
    parser.Load({0x01, 0x02, 0x03});
    std::uint32_t value = 5;
    parser.Read_UInt32_BE(value, "v");
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(parser.Level().Waiting);
    EXPECT_FALSE(parser.Level().Untrusted);
    EXPECT_EQ(parser.Element_Read_Offset, 0u);
    EXPECT_TRUE(parser.Fields().empty());
}

TEST_F(Getters, AnElementLargerThanTheHeldBytesIsReadOnlyWithinThem) {
    // The element claims 100 bytes; the buffer holds 2 (an exact allocation, so a read past it is caught).
    Getter_Parser parser;
    parser.Load({0xAB, 0xCD});
    // Changed after Load, which would otherwise set both the size and the end from the two bytes
    // given.
    parser.Element_Data_Size = 100;
    parser.Element_Stack[parser.Element_Depth].End_Offset = 100;
    std::uint64_t value = 1;
    parser.Read_UInt64_BE(value, "v");
    EXPECT_EQ(value, 0u);
    std::string text = "x";
    parser.Read_Bytes_AsString(3, text, "t");
    EXPECT_TRUE(text.empty());
    // The earlier failures only waited and left the offset at 0, so both held bytes are still
    // ahead. The count stops at them, not at the limit of 50 or the claimed size of 100.
    EXPECT_EQ(parser.Count_Bytes_Before_Nul(50), 2u);
    parser.Begin_BitReading();
    // Two held bytes make a 16-bit window, although the element claims 800 bits.
    EXPECT_EQ(parser.Bit_Reader.Bits_Remaining, 16u);
    parser.End_BitReading();
}

// ---- Floating point, fixed point, GUID and character codes ----

TEST_F(Getters, HalfPrecisionFloats) {
    // 0x3C00 is 1, and one more in the fraction adds 1/1024. A zero exponent field gives 0
    // whatever the fraction and sign. The largest exponent field, 31, is scaled like the others: 2
    // to the power 31 - 15 is 65536.
    const struct {
        Bytes In;
        float Expected;
    } cases[] = {
        {{0x3C, 0x00}, 1.0f}, {{0xC0, 0x00}, -2.0f}, {{0x3C, 0x01}, 1.0f + 1.0f / 1024},
        {{0x00, 0x01}, 0.0f}, {{0x80, 0x01}, 0.0f},  {{0x7C, 0x00}, 65536.0f},
    };
    for (const auto& c : cases) {
        Getter_Parser parser;
        parser.Load(c.In);
        float value = -1;
        parser.Read_Float16_BE(value, "f");
        EXPECT_EQ(value, c.Expected) << int(c.In[0]) << " " << int(c.In[1]);
        // Needed beside the equality check, because -0.0 compares equal to 0.0. The input 0x8001
        // has its sign bit set and would show the difference.
        EXPECT_FALSE(std::signbit(value) && value == 0) << "zero is +0";
        EXPECT_EQ(parser.Element_Read_Offset, 2u);
    }
}

TEST_F(Getters, FixedPointNumbersHaveATwosComplementIntegerPart) {
    // The top Integer_Bits bits are the signed whole part and the rest is a fraction added to it.
    // With 16 bits, FFFF.8000 is -1 + 0.5 = -0.5. With 2 bits, the leading 11 of 0xC0 is -1. With
    // none, 0x80000000 is half of the range, 0.5.
    const struct {
        std::uint8_t Integer_Bits;
        Bytes In;
        float Expected;
    } cases[] = {
        {16, {0x00, 0x01, 0x80, 0x00}, 1.5f}, {16, {0xFF, 0xFF, 0x80, 0x00}, -0.5f},
        {2, {0x40, 0x00, 0x00, 0x00}, 1.0f},  {2, {0xC0, 0x00, 0x00, 0x00}, -1.0f},
        {0, {0x80, 0x00, 0x00, 0x00}, 0.5f},
    };
    for (const auto& c : cases) {
        Getter_Parser parser;
        parser.Load(c.In);
        float value = 0;
        parser.Read_FixedPoint32_BE(c.Integer_Bits, value, "read");
        EXPECT_EQ(value, c.Expected);
        parser.Load(c.In);
        parser.Skip_FixedPoint32_BE(c.Integer_Bits, "skip");
        EXPECT_EQ(parser.Element_Read_Offset, 4u);
        // Loading again kept the first field, so index 1 is the one from the skip. It has to carry
        // the same value as the read.
        ASSERT_EQ(parser.Fields().size(), 2u);
        EXPECT_EQ(parser.Fields()[1]->Content.Payload.Float32, c.Expected);
        EXPECT_EQ(parser.Fields()[1]->Position, 0u);
    }
}

TEST_F(Getters, WiderFloats) {
    Getter_Parser parser;
    // Three numbers in 10 + 8 + 4 bytes. In the first, the exponent 0x400E is 16383 + 15 and the
    // mantissa starts with 0xAC44, which is 44100. The last is 0x3FC00000 stored low byte first,
    // 1.5.
    parser.Load({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F});
    double rate = 0;
    parser.Read_Float80_BE(rate, "rate");
    EXPECT_EQ(rate, 44100.0);
    EXPECT_EQ(parser.Last_Field()->Content.Kind, TraceValue::Kind_Float80);
    double wide = 0;
    parser.Read_Float64_BE(wide, "wide");
    EXPECT_EQ(wide, 1.5);
    float narrow = 0;
    parser.Read_Float32_LE(narrow, "narrow");
    EXPECT_EQ(narrow, 1.5f);
    EXPECT_EQ(parser.Element_Read_Offset, 22u);
}

TEST_F(Getters, GuidAndUuidStoreTheSameValueAndDifferInTheirText) {
    Bytes bytes;
    for (std::uint8_t i = 0; i < 16; ++i)
        bytes.push_back(i);
    Getter_Parser parser;
    parser.Load(bytes);
    vosk::Unsigned128 guid;
    parser.Read_Guid(guid, "guid");
    parser.Load(bytes);
    vosk::Unsigned128 uuid;
    parser.Read_Uuid(uuid, "uuid");
    // The stored number is the same for both; the byte swaps of the first three groups exist in
    // the traced GUID text alone. Code comparing identifiers can therefore use either getter.
    EXPECT_TRUE(guid.Is_Equal(uuid));
    EXPECT_EQ(guid.High, 0x0001020304050607u);
    ASSERT_EQ(parser.Fields().size(), 2u);
    EXPECT_TRUE(parser.Fields()[0]->Content.Equals_String("03020100-0504-0706-0809-0A0B0C0D0E0F"));
    EXPECT_TRUE(parser.Fields()[1]->Content.Equals_String("00010203-0405-0607-0809-0A0B0C0D0E0F"));
}

TEST_F(Getters, CharacterCodesAreNumbersTracedAsTheirBytes) {
    Getter_Parser parser;
    parser.Load({'f', 't', 'y', 'p', 'a', 0x00, 0xE9});
    std::uint32_t code = 0;
    parser.Read_CharCode4(code, "type");
    EXPECT_EQ(code, 0x66747970u);
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String("ftyp"));
    parser.Skip_CharCode3("odd");
    // The length is given because the text holds a zero, where a plain literal would end. The byte
    // 0xE9 is taken as Latin-1 and becomes two bytes in UTF-8.
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String(std::string("a\0\xC3\xA9", 4))); // zero kept, é

    // Two bytes for a three-byte code, with nothing behind them: the code is cleared and the
    // offset stays.
    parser.Load({'a', 'b'});
    parser.Read_CharCode3(code, "short");
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(parser.Element_Read_Offset, 0u);
}

TEST_F(Getters, TwelveByteCharacterCode) {
    Getter_Parser parser;
    // The first four bytes go to High and the other eight to Low.
    parser.Load({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2});
    vosk::Unsigned128 code;
    parser.Read_CharCode12(code, "code");
    EXPECT_EQ(code.High, 1u);
    EXPECT_EQ(code.Low, 2u);
}

// ---- Bit windows and bit getters ----

TEST_F(Getters, BitsAreReadOrPeekedMostSignificantFirst) {
    Getter_Parser parser;
    // 0xA0 is 1010 0000, so the first three bits are 101, which is 5. The peek leaves all eight
    // bits in the window and the read leaves five.
    parser.Load({0xA0});
    parser.Begin_BitReading();
    std::uint8_t value = 0;
    parser.Peek_Bits_UInt8(3, value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(parser.Bit_Reader.Bits_Remaining, 8u);
    parser.Read_Bits_UInt8(3, value, "three");
    EXPECT_EQ(value, 5);
    EXPECT_EQ(parser.Bit_Reader.Bits_Remaining, 5u);
    const TraceNode* field = parser.Last_Field();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Content.Width, 3);
    ASSERT_EQ(field->InfoList.size(), 1u);
    EXPECT_TRUE(field->InfoList[0]->Content.Equals_String("(3 bits)"));
    parser.End_BitReading();
    // Five bits were unread, but closing the window moves on by whole bytes.
    EXPECT_EQ(parser.Element_Read_Offset, 1u);
}

TEST_F(Getters, EndingAWindowConsumesEveryByteTouched) {
    // Bits skipped against bytes consumed: 9 bits reach into the second byte, so they cost 2 bytes
    // just as 16 do. An untouched window costs none.
    const struct {
        std::uint64_t Bits;
        std::uint64_t Advance;
    } cases[] = {{0, 0}, {9, 2}, {12, 2}, {16, 2}};
    for (const auto& c : cases) {
        // A 3-byte element of which 2 bytes are held: a 16-bit window.
        Getter_Parser parser;
        parser.Load({0x12, 0x34});
        // Raised after Load so that the element is larger than the data; the window is still made
        // from the two held bytes.
        parser.Element_Data_Size = 3;
        parser.Begin_BitReading();
        EXPECT_EQ(parser.Bit_Reader.Bits_Remaining, 16u);
        parser.Skip_Bits(c.Bits, "bits");
        parser.End_BitReading();
        EXPECT_EQ(parser.Element_Read_Offset, c.Advance) << c.Bits;
        EXPECT_EQ(parser.Bit_Reader_Start_Bits, 0u);
    }
}

TEST_F(Getters, WideBitReadsAndTheirTracePositions) {
    Getter_Parser parser;
    parser.Load({0xAB, 0x01, 0x02, 0x03, 0x04, 0xFF});
    parser.Begin_BitReading();
    std::uint64_t value = 0;
    parser.Read_Bits_UInt64(40, value, "forty");
    // The forty bits are the first five bytes. The flag is then the top bit of 0xFF, and the seven
    // bits after it make 0x7F.
    EXPECT_EQ(value, 0xAB01020304u);
    bool flag = false;
    parser.Read_Bit_Flag(flag, "flag");
    EXPECT_TRUE(flag);
    parser.Skip_Bits_UInt8(7, "rest");
    ASSERT_EQ(parser.Fields().size(), 3u);
    EXPECT_EQ(parser.Fields()[0]->Position, 0u); // a field of width N points at its first byte
    EXPECT_EQ(parser.Fields()[1]->Position, 5u);
    EXPECT_EQ(parser.Fields()[1]->Content.Kind, TraceValue::Kind_Bool);
    EXPECT_EQ(parser.Fields()[2]->Content.Payload.UInt64, 0x7Fu);
    // Natural width: the byte reached.
    parser.Trace_Field_Add_UInt8("natural", 1);
    EXPECT_EQ(parser.Last_Field()->Position, 6u);
    parser.End_BitReading();
    EXPECT_EQ(parser.Element_Read_Offset, 6u);
}

TEST_F(Getters, LongBitSkipsAreTracedAsData) {
    Getter_Parser parser;
    // 13 bytes hold 104 bits, so a skip of 100 fits and leaves 4.
    parser.Load(Bytes(13, 0x55), 80);
    parser.Begin_BitReading();
    parser.Skip_Bits(100, "long");
    EXPECT_EQ(parser.Bit_Reader.Bits_Remaining, 4u);
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String("(Data)"));
    EXPECT_EQ(parser.Last_Field()->Position, 0u); // traced before the bits are skipped
    parser.End_BitReading();

    parser.Load(Bytes(13, 0x55), 80);
    parser.Begin_BitReading();
    parser.Skip_Bits(5, "five");
    parser.Skip_Bits(100, "fails"); // 99 bits left
    // With 80 bytes behind the element this failure is final. It empties the window, so closing it
    // consumes all 13 bytes and not just the byte that the first skip touched.
    EXPECT_NE(parser.Find_Field("Size is wrong"), nullptr);
    EXPECT_TRUE(parser.Level().Untrusted);
    EXPECT_EQ(parser.Bit_Reader.Bits_Remaining, 0u);
    parser.End_BitReading();
    EXPECT_EQ(parser.Element_Read_Offset, 13u);
}

TEST_F(Getters, BitGettersWithoutAWindowFail) {
    Getter_Parser parser;
    parser.Load({0xFF}, 80);
    std::uint32_t value = 3;
    // Begin_BitReading was not called, so the reader has no bits to give. The result is cleared,
    // and with spare bytes in the buffer the element becomes untrusted.
    parser.Read_Bits_UInt32(1, value, "v");
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(parser.Level().Untrusted);
}

TEST_F(Getters, MarkBits) {
    {
        Getter_Parser parser;
        parser.Load({0x80}, 80);
        parser.Begin_BitReading();
        // 0x80 starts with a 1 and then a 0, so both marks are right. A right mark leaves no trace
        // field.
        parser.Skip_MarkBit_1();
        EXPECT_TRUE(parser.Fields().empty());
        parser.Skip_MarkBit_0();
        EXPECT_TRUE(parser.Fields().empty());
        EXPECT_FALSE(parser.Level().Untrusted);
    }
    {
        Getter_Parser parser;
        parser.Load({0x00}, 80);
        parser.Begin_BitReading();
        // The bit is 0 where 1 is expected. The trace gets the bit under its expected value as
        // title, then the error, and the element is no longer trusted.
        parser.Skip_MarkBit_1();
        ASSERT_EQ(parser.Fields().size(), 2u);
        EXPECT_EQ(parser.Fields()[0]->Title, "1");
        EXPECT_EQ(parser.Fields()[0]->Content.Kind, TraceValue::Kind_Bool);
        EXPECT_EQ(parser.Fields()[0]->Content.Payload.UInt64, 0u);
        EXPECT_EQ(parser.Fields()[1]->Title, "Mark bit is wrong");
        EXPECT_TRUE(parser.Level().Untrusted);
    }
    {
        Getter_Parser parser;
        parser.Load({0x80}, 80);
        parser.Begin_BitReading();
        // The tolerant form traces the wrong bit with a warning attached to it and adds no error
        // field, so reading can go on.
        parser.Skip_MarkBit_0_WarnOnly();
        ASSERT_EQ(parser.Fields().size(), 1u);
        EXPECT_EQ(parser.Fields()[0]->Title, "0");
        ASSERT_EQ(parser.Fields()[0]->InfoList.size(), 1u);
        EXPECT_TRUE(parser.Fields()[0]->InfoList[0]->Content.Equals_String("Warning: should be 0"));
        EXPECT_FALSE(parser.Level().Untrusted);
    }
}

TEST_F(Getters, LeastSignificantFirstBits) {
    Getter_Parser parser;
    // Bits are taken from the low end of each byte. The low three of 0xA0 are 0, the upper five
    // are 0xA0 >> 3 = 0x14, and the flag is the lowest bit of the second byte.
    parser.Load({0xA0, 0x01});
    parser.Begin_BitReading_LE();
    std::uint8_t low = 9;
    parser.Read_BitsLE_UInt8(3, low, "low");
    EXPECT_EQ(low, 0);
    ASSERT_EQ(parser.Last_Field()->InfoList.size(), 1u);
    EXPECT_TRUE(parser.Last_Field()->InfoList[0]->Content.Equals_String("(3 bits)"));
    std::uint16_t high = 0;
    parser.Read_BitsLE_UInt16(5, high, "high");
    EXPECT_EQ(high, 0x14);
    bool flag = false;
    parser.Read_BitLE_Flag(flag, "flag");
    EXPECT_TRUE(flag);
    parser.End_BitReading_LE();
    EXPECT_EQ(parser.Element_Read_Offset, 2u);
}

TEST_F(Getters, FlagsOfAValueAreTracedInALevelOfTheirOwn) {
    Getter_Parser parser;
    // An empty element is enough: these getters take their bits from the value passed in and read
    // no bytes.
    parser.Load({});
    bool flag = false;
    // 68 modulo 64 is 4, and 0x10 has just bit 4 set.
    parser.Read_Flag_Bit(0x10, 68, flag, "bit 4"); // the index is taken modulo 64
    EXPECT_TRUE(flag);
    ASSERT_EQ(parser.Fields().size(), 1u);
    const TraceNode* level = parser.Fields()[0];
    EXPECT_TRUE(level->Title.empty());
    ASSERT_EQ(level->SubNodes.size(), 1u);
    EXPECT_EQ(level->SubNodes[0]->Title, "bit 4");

    // Switched after the parser was built. The loop below accepts one nested field, "bit 4" from
    // the text format, so the two reads made under XML must not nest theirs.
    orbicle::Global_Config::Instance().Set_Trace_Format(TraceNode::Format_Xml);
    parser.Read_Flag_Bit(0x10, 3, flag, "bit 3");
    EXPECT_FALSE(flag);
    std::uint8_t low = 0;
    // Keeps the low eight bits of the value: 0x1234 becomes 0x34.
    parser.Read_Flag_Value_UInt8(0x1234, low, "low");
    EXPECT_EQ(low, 0x34);
    for (const TraceNode* node : parser.Fields())
        EXPECT_TRUE(node->SubNodes.size() <= 1 && (node->SubNodes.empty() || node->SubNodes[0]->Title == "bit 4"));
}

TEST(MsbBitReader, PeekSkipAndWideReads) {
    const std::uint8_t bytes[] = {0xF0, 0x0F, 0xAA};
    vosk::Msb_Bit_Reader reader;
    reader.Attach(bytes, 1);
    // Asking for more bits than are left spoils the reader even for a peek: it answers 0, raises
    // Underrun and drops the eight bits it still had.
    EXPECT_EQ(reader.Peek_Bits(9), 0u);
    EXPECT_TRUE(reader.Underrun);
    EXPECT_EQ(reader.Bits_Remaining, 0u);

    // Attaching again gives a full window after an underrun, so one reader can serve many buffers.
    reader.Attach(bytes, 3);
    reader.Skip_Bits(4);
    EXPECT_EQ(reader.Peek_Bits(8), 0x00u);
    // Together with the four bits before, 13 of 24 are gone. The rest is 111 from 0x0F followed by
    // 0xAA, which is 0x7AA.
    reader.Skip_Bits(9);
    EXPECT_EQ(reader.Bits_Remaining, 11u);
    EXPECT_EQ(reader.Read_Up_To_16_Bits(11), 0x7AAu);
    EXPECT_EQ(reader.Read_Up_To_64_Bits(1), 0u);
    EXPECT_TRUE(reader.Underrun);

    reader.Attach(bytes, 3);
    // More than 64 bits is refused without consuming any, unlike a request that runs past the end;
    // the next read still gets all 24 bits.
    EXPECT_EQ(reader.Read_Up_To_64_Bits(65), 0u);
    EXPECT_EQ(reader.Bits_Remaining, 24u);
    EXPECT_EQ(reader.Read_Up_To_64_Bits(24), 0xF00FAAu);
}

// ---- Variable-length numbers and codes ----

TEST_F(Getters, EbmlIntegers) {
    // The position of the first 1 bit tells the length, and that bit is removed from the value.
    // 0x40 0x02 has it in second place: two bytes, value 2. 0xFF is one byte with seven value
    // bits, 127. 0x01 announces eight bytes and leaves 56 value bits.
    const struct {
        Bytes In;
        std::uint64_t Expected;
        std::uint64_t Length;
    } cases[] = {
        {{0x81}, 1, 1},
        {{0x40, 0x02}, 2, 2},
        {{0xFF}, 127, 1},
        {{0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, 0x01020304050607u, 8},
    };
    for (const auto& c : cases) {
        Getter_Parser parser;
        parser.Load(c.In);
        std::uint64_t value = 0;
        parser.Read_EbmlInteger_UInt64(value, "v");
        EXPECT_EQ(value, c.Expected);
        EXPECT_EQ(parser.Element_Read_Offset, c.Length);
        // Each byte adds seven value bits, since the length marker takes one bit per byte.
        EXPECT_EQ(parser.Last_Field()->Content.Width, 7 * c.Length);
    }

    Getter_Parser parser;
    // A first byte of zero has no marker bit, so no length can be told from it. This has an error
    // title of its own, different from a number cut short.
    parser.Load({0x00, 0x00}, 80);
    std::uint64_t value = 5;
    parser.Read_EbmlInteger_UInt64(value, "v");
    EXPECT_EQ(value, 0u);
    EXPECT_NE(parser.Find_Field("EBML integer parsing error"), nullptr);

    parser.Load({0x40}, 80); // two bytes announced, one in the element
    parser.Read_EbmlInteger_UInt64(value, "v");
    EXPECT_NE(parser.Find_Field("Size is wrong"), nullptr);
}

// The unsigned value is shifted down by 2^(7n-1) - 1 for n bytes. One byte: 0xBF holds 63, and 63
// - 63 = 0, while 0x80 holds 0 and gives -63. Two bytes: 0x5FFF holds 8191, and 8191 - 8191 = 0.
TEST_F(Getters, SignedEbmlIntegers) {
    const struct {
        Bytes In;
        std::int64_t Expected;
    } cases[] = {
        {{0xBF}, 0},
        {{0x80}, -63},
        {{0x5F, 0xFF}, 0},
        {{0x10, 0x00, 0x00, 0x00}, -((std::int64_t(1) << 27) - 1)},
    };
    for (const auto& c : cases) {
        Getter_Parser parser;
        parser.Load(c.In);
        std::int64_t value = 1;
        parser.Read_EbmlInteger_Int64(value, "v");
        EXPECT_EQ(value, c.Expected);
        EXPECT_EQ(parser.Last_Field()->Content.Kind, TraceValue::Kind_Int64);
        EXPECT_EQ(parser.Last_Field()->Content.Width, 255);
    }
}

TEST_F(Getters, VariableSizeValues) {
    Getter_Parser parser;
    // Each byte gives seven bits, high ones first, and a set top bit says that another follows.
    // 0x81 0x00 is 1 * 128 + 0 = 128; 0x7F stands alone as 127.
    parser.Load({0x81, 0x00, 0x7F});
    std::uint64_t value = 0;
    parser.Read_VariableSize_UInt64(value, "v");
    EXPECT_EQ(value, 128u);
    EXPECT_EQ(parser.Element_Read_Offset, 2u);
    EXPECT_EQ(parser.Last_Field()->Position, 0u);
    parser.Read_VariableSize_UInt64(value, "v");
    EXPECT_EQ(value, 127u);

    // Too long: refused after nine bytes are consumed.
    Bytes too_long(9, 0x80);
    // The tenth byte would end the number, so the refusal comes from the length and not from
    // missing data.
    too_long.push_back(0x00);
    parser.Load(too_long, 80);
    parser.Read_VariableSize_UInt64(value, "v");
    EXPECT_EQ(value, 0u);
    EXPECT_NE(parser.Find_Field("Variable Size Value parsing error"), nullptr);
    EXPECT_TRUE(parser.Level().Untrusted);

    // Cut by the end of the element.
    parser.Load({0x80}, 80);
    value = 3;
    // The one byte announces another that the element does not have. Skipping decodes the number
    // as well, so it meets the same error.
    parser.Skip_VariableSize_UInt64("v");
    EXPECT_NE(parser.Find_Field("Variable Size Value parsing error"), nullptr);
}

TEST_F(Getters, ExpGolombCodes) {
    // Count the zeros, read that many bits after the 1, and subtract one: 00100 is 4 - 1 = 3. The
    // signed form takes odd codes as positive and even ones as negative: 1, 2, 3, 4 become 1, -1,
    // 2, -2.
    const struct {
        const char* In;
        std::uint32_t Unsigned;
        std::int32_t Signed;
        std::uint64_t Bits;
    } cases[] = {
        {"1", 0, 0, 1}, {"010", 1, 1, 3}, {"011", 2, -1, 3}, {"00100", 3, 2, 5}, {"00101", 4, -2, 5},
    };
    for (const auto& c : cases) {
        Getter_Parser parser;
        // Padded with ones, so the bits after the code cannot pass for further leading zeros.
        parser.Load(Bits(c.In, true));
        parser.Begin_BitReading();
        std::uint32_t code = 99;
        parser.Read_ExpGolomb_Unsigned(code, "ue");
        EXPECT_EQ(code, c.Unsigned) << c.In;
        EXPECT_EQ(parser.Bit_Reader.Bits_Total - parser.Bit_Reader.Bits_Remaining, c.Bits) << c.In;
        // The traced width is one less than the bits consumed: 4 for the five-bit code 00100.
        EXPECT_EQ(parser.Last_Field()->Content.Width, c.Bits - 1);
        parser.End_BitReading();

        parser.Load(Bits(c.In, true));
        parser.Begin_BitReading();
        std::int32_t value = 99;
        parser.Read_ExpGolomb_Signed(value, "se");
        EXPECT_EQ(value, c.Signed) << c.In;
        parser.End_BitReading();
    }
}

TEST_F(Getters, ExpGolombCodesOfMoreThan32LeadingZeros) {
    // 33 zeros, the 1 and 33 more bits: 67 bits in all, one zero more than a 32-bit result can
    // take.
    const std::string code = std::string(33, '0') + "1" + std::string(33, '0');
    Getter_Parser parser;
    parser.Load(Bits(code), 80);
    parser.Begin_BitReading();
    std::uint32_t value = 1;
    parser.Read_ExpGolomb_Unsigned(value, "ue");
    EXPECT_EQ(value, 0u);
    EXPECT_NE(parser.Find_Field("(Problem)"), nullptr);
    parser.End_BitReading();

    parser.Load(Bits(code), 80);
    parser.Trace_Active = false;
    parser.Begin_BitReading();
    // With tracing off the skip steps over the whole code, all 67 bits, and does not fail. The
    // read above has to give a value and reports the problem.
    parser.Skip_ExpGolomb_Unsigned("ue");
    EXPECT_EQ(parser.Bit_Reader.Bits_Total - parser.Bit_Reader.Bits_Remaining, 67u);
    EXPECT_FALSE(parser.Level().Untrusted);
    parser.End_BitReading();
}

TEST_F(Getters, InterleavedExpGolombCodes) {
    const struct {
        // Flag and data bits alternate: a 0 says that one data bit follows, and a 1 ends the code.
        // The data bits go behind a leading 1 and one is subtracted. 011 has the data bit 1, so
        // binary 11 - 1 = 2; 00001 has two zeros, so binary 100 - 1 = 3.
        const char* In;
        std::uint32_t Expected;
    } cases[] = {{"1", 0}, {"001", 1}, {"011", 2}, {"00001", 3}};
    for (const auto& c : cases) {
        Getter_Parser parser;
        parser.Load(Bits(c.In, true));
        parser.Begin_BitReading();
        std::uint32_t value = 9;
        parser.Read_InterleavedExpGolomb_Unsigned(value, "v");
        EXPECT_EQ(value, c.Expected) << c.In;
    }
    Getter_Parser parser;
    parser.Load(Bits("11111110"), 80);
    parser.Begin_BitReading();
    // Leaves a single 0, which promises a data bit that the element no longer has.
    parser.Skip_Bits(7, "ones");
    std::uint32_t value = 9;
    parser.Read_InterleavedExpGolomb_Unsigned(value, "v");
    EXPECT_EQ(value, 0u);
    EXPECT_NE(parser.Find_Field("(Problem)"), nullptr);
}

TEST_F(Getters, VariableLengthCodeTables) {
    // The first number is the code's value and the second is how many bits it is longer than the
    // entry before. These three are therefore 1, 01 and 001. The last entry ends the list, and its
    // index, 3, is also the answer for "no code".
    static const orbicle::Vlc_Code codes[] = {
        {1, 1, {}}, {1, 1, {}}, {1, 1, {}}, {0, orbicle::Vlc_Code::End_Of_Codes, {}}};
    orbicle::Vlc_Table table;
    table.Codes = codes;
    table.Lookup_Bits = 3;
    // Called after the codes and Lookup_Bits are set, as both tables are made from them.
    table.Build_Lookup();
    // One entry for each 3-bit pattern. Short codes fill all patterns that start with them: 1
    // takes the last four, 01 takes 010 and 011, and 001 has one. 000 matches nothing and gets
    // index 3 with length 255.
    const std::uint8_t expected_index[8] = {3, 2, 1, 1, 0, 0, 0, 0};
    const std::uint8_t expected_length[8] = {255, 3, 2, 2, 1, 1, 1, 1};
    for (int pattern = 0; pattern < 8; ++pattern) {
        EXPECT_EQ(table.Index_Of_Pattern[pattern], expected_index[pattern]) << pattern;
        EXPECT_EQ(table.Length_Of_Pattern[pattern], expected_length[pattern]) << pattern;
    }

    // 01, 1, 001: then three zeros, no code.
    Getter_Parser parser;
    parser.Load(Bits("01 1 001 000 1000000"), 80);
    parser.Begin_BitReading();
    std::uint64_t index = 9;
    parser.Read_Vlc(table, index, "c");
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String("01 (2 bits)"));
    parser.Read_Vlc(table, index, "c");
    EXPECT_EQ(index, 0u);
    parser.Read_Vlc(table, index, "c");
    EXPECT_EQ(index, 2u);
    // The window held 16 bits, and codes of 2, 1 and 3 bits were taken. The lookup uses 3 bits at
    // a time but consumes the length of the code it found.
    EXPECT_EQ(parser.Bit_Reader.Bits_Remaining, 10u);
    parser.Read_Vlc(table, index, "c");
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(parser.Bit_Reader.Bits_Remaining, 0u); // untrusted: the window is emptied
    EXPECT_NE(parser.Find_Field("Variable Length Code error"), nullptr);

    // Within the last Lookup_Bits bits the codes are walked one by one.
    parser.Load(Bits("000000 01"));
    // After the skip two bits are left, fewer than the three that a lookup needs. The code 01
    // still fits and has to be found.
    parser.Begin_BitReading();
    parser.Skip_Bits(6, "skip");
    parser.Read_Vlc(table, index, "c");
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String("01 (2 bits)"));
}

TEST_F(Getters, VariableLengthCodeLookupAgreesWithTheWalkAtEveryBitPosition) {
    // Codes of 1 to 9 bits; the lookup takes its pattern from the bytes ahead when four are left and peeks near
    // the end: either way it must find the code the walk finds, and consume as many bits.
    static const orbicle::Vlc_Code codes[] = {{1, 1, {}},
                                              {1, 1, {}},
                                              {1, 1, {}},
                                              {1, 2, {}},
                                              {1, 2, {}},
                                              {0, 2, {}},
                                              {0, orbicle::Vlc_Code::End_Of_Codes, {}}};
    orbicle::Vlc_Table table;
    table.Codes = codes;
    table.Lookup_Bits = 9;
    table.Build_Lookup();
    const Bytes bytes = {0x9D, 0x21, 0x04, 0x6B, 0x00, 0x80, 0x3A, 0x40};
    // The bound keeps a full lookup pattern ahead: 64 bits and a 9-bit pattern give the starts 0
    // to 55. That covers each bit offset within a byte and both ways of fetching the pattern.
    for (std::uint64_t start = 0; start + table.Lookup_Bits <= bytes.size() * 8; ++start) {
        Getter_Parser looked_up;
        looked_up.Load(bytes);
        looked_up.Begin_BitReading();
        looked_up.Skip_Bits(start, "skip");
        // A second parser, because both ways have to start at the same bit and each consumes its
        // own window.
        Getter_Parser walked;
        walked.Load(bytes);
        walked.Begin_BitReading();
        walked.Skip_Bits(start, "skip");
        std::uint64_t index = 99, expected = 99;
        looked_up.Read_Vlc(table, index, "c");
        walked.Read_Vlc_BitByBit(codes, expected, "c");
        EXPECT_EQ(index, expected) << start;
        // 6 is the index of the end entry. The bits left are not compared here, since the two ways
        // stop at different places when no code fits.
        if (expected == 6) continue; // no code: both report the error, the walk having read what it tried
        EXPECT_EQ(looked_up.Bit_Reader.Bits_Remaining, walked.Bit_Reader.Bits_Remaining) << start;
    }
}

// ---- Texts and byte runs ----

TEST_F(Getters, TextDecoders) {
    using Reader = void (Getter_Parser::*)(std::uint64_t, vosk::WideString&, const char*);
    // Zeros differ by decoder: UTF-8 and Mac OS Roman stop at one, 8859-5 and 8859-9 leave it out
    // and go on. In ISO 6937 the accent comes before its letter: with e it makes one character,
    // with 1 it follows as a combining mark, with b the result is a single zero character, and at
    // the end of the text it is dropped.
    const struct {
        const char* Name;
        Reader Read;
        Bytes In;
        std::u16string Expected;
    } cases[] = {
        {"UTF-8 ends at a zero", &Getter_Parser::Read_Text_UTF8, {'a', 0, 'b'}, u"a"},
        {"8859-5 drops zeros", &Getter_Parser::Read_Text_ISO_8859_5, {'a', 0, 'b', 0xB0, 0xF0}, u"ab\u0410\u2116"},
        {"8859-9", &Getter_Parser::Read_Text_ISO_8859_9, {0xD0, 0xE9, 0, 0xFD}, u"\u011E\u00E9\u0131"},
        {"Mac OS Roman", &Getter_Parser::Read_Text_MacRoman, {0x80, 0xDB, 0xF0, 0, 'x'}, u"\u00C4\u20AC\uF8FF"},
        {"6937 acute e", &Getter_Parser::Read_Text_ISO_6937, {0xC2, 'e'}, u"\u00E9"},
        {"6937 no composition", &Getter_Parser::Read_Text_ISO_6937, {0xC2, 'b'}, std::u16string(1, u'\0')},
        {"6937 not a letter", &Getter_Parser::Read_Text_ISO_6937, {0xC2, '1'}, u"1\u0301"},
        {"6937 diacritic last", &Getter_Parser::Read_Text_ISO_6937, {'a', 0xC2}, u"a"},
        {"6937 ring", &Getter_Parser::Read_Text_ISO_6937, {0xCA, 'A'}, u"\u00C5"},
        {"6937 own code", &Getter_Parser::Read_Text_ISO_6937, {0xA4}, u"\u00A4"},
        {"6937 single", &Getter_Parser::Read_Text_ISO_6937, {0xD4, 0xC9, 0xE8, 0}, u"\u2122\u0141"},
        {"Latin-1", &Getter_Parser::Read_Text_ISO_8859_1, {'c', 0xE9}, u"c\u00E9"},
        {"UTF-16 BE", &Getter_Parser::Read_Text_UTF16BE, {0x00, 'h', 0x20, 0xAC}, u"h\u20AC"},
        {"UTF-16 LE", &Getter_Parser::Read_Text_UTF16LE, {'h', 0x00, 0xAC, 0x20}, u"h\u20AC"},
        {"UTF-16 with mark", &Getter_Parser::Read_Text_UTF16, {0xFE, 0xFF, 0x00, 'z'}, u"z"},
    };
    for (const auto& c : cases) {
        Getter_Parser parser;
        parser.Load(c.In);
        // Starts with other text, so the comparison shows that a getter replaces the string and
        // does not append to it.
        vosk::WideString text = u"old";
        (parser.*c.Read)(c.In.size(), text, "t");
        EXPECT_EQ(std::u16string(text), c.Expected) << c.Name;
        // The size given is consumed in full even when the text ends early: "a", zero, "b" yields
        // one character and moves on by three bytes.
        EXPECT_EQ(parser.Element_Read_Offset, c.In.size()) << c.Name;
    }
}

TEST_F(Getters, EmptyAndFailingTexts) {
    Getter_Parser parser;
    parser.Load({'a', 'b'});
    vosk::WideString text = u"old";
    // A size of 0 is no failure: the string is cleared and no field is traced.
    parser.Read_Text_UTF8(0, text, "none");
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(parser.Fields().empty());
    // Three bytes are asked of two with nothing behind them, so the offset stays and the peek
    // after it can still read both.
    parser.Read_Text_UTF8(3, text, "too long");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(parser.Element_Read_Offset, 0u);
    parser.Peek_Text_UTF8(2, text);
    EXPECT_EQ(Utf8(text), "ab");
    EXPECT_EQ(parser.Element_Read_Offset, 0u);
    parser.Skip_Text_UTF8(2, "skipped");
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String("ab"));
    EXPECT_EQ(parser.Element_Read_Offset, 2u);
}

// Code-page text from files reads the same under every locale: UTF-8 when the bytes are valid UTF-8, else
// Windows-1252 (its unassigned bytes replaced).
TEST_F(Getters, LocalTextsAreUtf8OrWindows1252) {
    // Copied into a string, because later setlocale calls may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        // A locale that is not installed is passed over, which keeps the test usable on any
        // machine.
        if (!std::setlocale(LC_ALL, locale)) continue;
        Getter_Parser parser;
        vosk::WideString text;
        // 0xE9 would start a three-byte UTF-8 sequence, but "b" cannot continue it. The text is
        // therefore not valid UTF-8 and is read as Windows-1252. The next case, 0xC3 0xA9, is
        // valid and gives the same letter.
        parser.Load({'a', 0xE9, 'b'});
        parser.Read_Text_Local(3, text, "t");
        EXPECT_EQ(std::u16string(text), u"a\u00E9b") << locale;
        parser.Load({'a', 0xC3, 0xA9});
        parser.Read_Text_Local(3, text, "t");
        EXPECT_EQ(std::u16string(text), u"a\u00E9") << locale;
        parser.Load({0x80, 0x93, 0x94, 0x81});
        parser.Read_Text_Local(4, text, "t");
        EXPECT_EQ(std::u16string(text), u"\u20AC\u201C\u201D\uFFFD") << locale;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(Getters, ByteRuns) {
    Getter_Parser parser;
    parser.Load({'a', 0, 0xE9, 0x0A, 0xFF});
    std::string raw;
    parser.Peek_Bytes_AsString(3, raw);
    // Raw bytes keep zeros and high values. The expected string needs its length for the same
    // reason: the literal alone would end after "a".
    EXPECT_EQ(raw, std::string("a\0\xE9", 3));
    EXPECT_EQ(parser.Element_Read_Offset, 0u);
    parser.Read_Bytes_AsString(3, raw, "raw");
    EXPECT_EQ(raw, std::string("a\0\xE9", 3));
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String("a")); // traced as Latin-1 text, which ends at the zero
    parser.Skip_Bytes_AsHex(2, "hex");
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String("0AFF"));
    EXPECT_EQ(parser.Element_Read_Offset, 5u);

    parser.Load({'a', 'b', 0, 'c', 'd', 'e'});
    EXPECT_EQ(parser.Count_Bytes_Before_Nul(10), 2u);
    // From offset 3 there is no zero up to the end, so the count is the three bytes left, or the
    // limit when that is smaller. An offset beyond the element gives 0.
    parser.Element_Read_Offset = 3;
    EXPECT_EQ(parser.Count_Bytes_Before_Nul(10), 3u);
    EXPECT_EQ(parser.Count_Bytes_Before_Nul(1), 1u);
    parser.Element_Read_Offset = 7;
    EXPECT_EQ(parser.Count_Bytes_Before_Nul(10), 0u);
}

TEST_F(Getters, SkippingToTheElementEndNeedsNoHeldBytes) {
    // A 10-byte element of which 4 bytes are held.
    Getter_Parser parser;
    parser.Load({1, 2, 3, 4}, 80);
    // Load set the data size to 4; moving the end to 10 makes the rest of the element lie outside
    // the data.
    parser.Element_Stack[parser.Element_Depth].End_Offset = 10;
    parser.Skip_Bytes(1, "one");
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String("(1 bytes)"));
    // 1 + 9 lands exactly on the end at 10. That lets a parser leave a large element without
    // having its bytes in the buffer.
    parser.Skip_Bytes(9, "rest");
    EXPECT_EQ(parser.Element_Read_Offset, 10u);
    EXPECT_FALSE(parser.Level().Untrusted);

    parser.Load({1, 2, 3, 4}, 80);
    parser.Element_Stack[parser.Element_Depth].End_Offset = 11;
    // Ends at 10 where the element ends at 11, so the skip needs bytes like any other getter, and
    // the element has only 4.
    parser.Skip_Bytes(10, "not the end");
    EXPECT_TRUE(parser.Level().Untrusted);
    EXPECT_NE(parser.Find_Field("Size is wrong"), nullptr);
}

TEST_F(Getters, PascalTexts) {
    Getter_Parser parser;
    // The first byte is the text's length. Length and text are consumed together, 1 + 3 bytes, and
    // traced as one field placed at the length byte.
    parser.Load({3, 'a', 'b', 'c'});
    parser.Skip_PascalText_Local("name");
    EXPECT_EQ(parser.Element_Read_Offset, 4u);
    EXPECT_TRUE(parser.Last_Field()->Content.Equals_String("abc"));
    EXPECT_EQ(parser.Last_Field()->Position, 0u);

    // The length byte asks for three characters and two are left in the element.
    parser.Load({3, 'a', 'b'}, 80);
    parser.Skip_PascalText_Local("name");
    EXPECT_TRUE(parser.Level().Untrusted);
}

TEST_F(Getters, TheRestOfAnElementGoesToASubParser) {
    Getter_Parser parser;
    parser.Load({1, 2, 3, 4, 5});
    framework_test::Collecting_Parser sub;
    // The sub-parser is started before it is fed. It appends each buffer to Bytes, so that vector
    // shows exactly what was handed on.
    parser.Start_Sub_Parser(&sub);
    std::uint8_t first = 0;
    parser.Read_UInt8(first, "first");
    parser.Feed_Element_Rest_To_Sub_Parser(&sub);
    EXPECT_EQ(sub.Bytes, (Bytes{2, 3, 4, 5}));
    EXPECT_EQ(parser.Element_Read_Offset, 5u);

    // Nothing is left to feed; an offset beyond the element comes back to its end.
    parser.Feed_Element_Rest_To_Sub_Parser(&sub);
    EXPECT_EQ(sub.Bytes.size(), 4u);
    // 9 lies beyond the 5-byte element. The rest counts as empty, and the offset is brought back
    // to the end instead of being left outside.
    parser.Element_Read_Offset = 9;
    parser.Feed_Element_Rest_To_Sub_Parser(&sub);
    EXPECT_EQ(parser.Element_Read_Offset, 5u);
    EXPECT_EQ(sub.Bytes.size(), 4u);
}

// ---- Information items ----

TEST_F(Getters, FieldInformationGoesToTheLastFieldOrTheElement) {
    Getter_Parser parser;
    parser.Load({7, 8});
    // No field has been traced yet, so the information is attached to the element's own node;
    // after a read it goes to the newest field.
    parser.Trace_FieldInfo_Add_UInt32(1);
    ASSERT_EQ(parser.Element_Stack[parser.Element_Depth].Trace_Node->InfoList.size(), 1u);
    std::uint8_t value = 0;
    parser.Read_UInt8(value, "v");
    parser.Trace_FieldInfo_Add_Int16(-2, "unit");
    ASSERT_EQ(parser.Last_Field()->InfoList.size(), 1u);
    EXPECT_EQ(parser.Last_Field()->InfoList[0]->Label, "unit");
    EXPECT_EQ(parser.Last_Field()->InfoList[0]->Content.Kind, TraceValue::Kind_Int16);

    // Below the needed trace level, and later in an untrusted element, the call is dropped without
    // a sign: the field keeps its one item.
    parser.Trace_Level = 0.7f;
    parser.Trace_FieldInfo_Add_Float32(1.5f);
    EXPECT_EQ(parser.Last_Field()->InfoList.size(), 1u);
    parser.Trace_Level = 1.0f;
    parser.Element_Stack[parser.Element_Depth].Untrusted = true;
    parser.Trace_FieldInfo_Add_UInt8(3);
    EXPECT_EQ(parser.Last_Field()->InfoList.size(), 1u);
}

TEST_F(Getters, ElementInformationNeedsLevelOne) {
    Getter_Parser parser;
    parser.Load({7});
    TraceNode* element = parser.Element_Stack[parser.Element_Depth].Trace_Node;
    std::uint8_t value = 0;
    parser.Read_UInt8(value, "v");
    parser.Trace_Level = 0.9f;
    // 0.9 is just too low. At 1.0 the item goes to the element although a field has been read,
    // which is the difference from field information.
    parser.Trace_ElementInfo_Add_UInt8(1);
    EXPECT_TRUE(element->InfoList.empty());
    parser.Trace_Level = 1.0f;
    parser.Trace_ElementInfo_Add_UInt8(1);
    EXPECT_EQ(element->InfoList.size(), 1u);
    EXPECT_TRUE(parser.Last_Field()->InfoList.empty());

    parser.Trace_ElementInfo_Add_Text("OK");
    EXPECT_FALSE(element->ContainsError);
    // The text itself can mark the element as wrong: "NOK" does and "OK" does not.
    parser.Trace_ElementInfo_Add_Text("NOK");
    EXPECT_TRUE(element->ContainsError);
    // Cleared by hand so that the next check proves that the label "Error" sets the mark too,
    // whatever the text says.
    element->ContainsError = false;
    parser.Trace_ElementInfo_Add_Text("bad value", "Error");
    EXPECT_TRUE(element->ContainsError);
    // One number and three texts; the call made at level 0.9 left nothing behind.
    EXPECT_EQ(element->InfoList.size(), 4u);
}

TEST(GetterTexts, DecimalAndHexadecimal) {
    // The hexadecimal part uses capitals and no leading zeros, so zero is written 0x0.
    EXPECT_EQ(Utf8(orbicle::File__Analyze::Format_UInt8_DecimalHex(255)), "255 (0xFF)");
    EXPECT_EQ(Utf8(orbicle::File__Analyze::Format_UInt16_DecimalHex(0)), "0 (0x0)");
    EXPECT_EQ(Utf8(orbicle::File__Analyze::Format_UInt64_DecimalHex(0x1234567890ull)), "78187493520 (0x1234567890)");
}

} // namespace

} // namespace getters_test
