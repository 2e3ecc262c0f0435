// Names and texts of File_Mxf: the short names of labels (operational patterns, containers and their wrapping,
// codings with their profiles and versions, colour primaries, coding equations, channel assignments), the texts
// of coded values, the readers of raw property values and the printable-text reader.
#include "Mxf_Test_Support.h"
#include "framework/Trace_Node.h"
#include "support/Klv_Writer.h"

namespace mxf_names_test {

namespace {

using orbicle::File_Mxf;
using Namer = vosk::WideString (*)(const vosk::Unsigned128&);

// A label written "06.0E.2B.34. ..." (16 bytes, byte 0 first).
vosk::Unsigned128 Label(const std::string& text) {
    // Byte 0 ends up as the most significant byte of High and byte 8 as that of Low. Eight shifts
    // by 8 bits fill each half completely, so no bit of the starting value is left in either.
    vosk::Unsigned128 label;
    for (std::size_t i = 0; i < 16; ++i) {
        // A byte takes three characters, two hexadecimal digits and a dot, so byte i starts at i *
        // 3: byte 5 is read from characters 15 and 16. A text shorter than 16 bytes, or one with
        // other separators, breaks this fixed stepping.
        const std::uint64_t byte = std::stoul(text.substr(i * 3, 2), nullptr, 16);
        if (i < 8)
            label.High = label.High << 8 | byte;
        else
            label.Low = label.Low << 8 | byte;
    }
    return label;
}

// One row of the table below: a naming function, a label in the form Label() reads, and the UTF-8
// text expected for it. An empty Expected means that the function has no name for the label.
struct Label_Case {
    // Printed when a row fails; it has no part in the comparison.
    const char* Function;
    Namer Name_Of;
    const char* Label;
    const char* Expected;
};

// Fills the first two fields of a row from one identifier, so the printed name and the function
// called cannot come apart. It expands to two initialisers and therefore works just at the start
// of a row.
#define NAMER(f) #f, orbicle::f

// Many rows come in near-identical pairs that show which bytes a function compares. In the first
// two container rows byte 13 changes from 02 to 03 and the name is lost; in the third, byte 6
// changes from 01 to 02 and it is lost too. When a function's table grows, add the nearest label
// that must stay without a name as well.
const Label_Case Label_Cases[] = {
    // Essence containers: prefix and bytes 8-13 compared.
    {NAMER(Get_Mxf_Container_Label_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.41.01", "DV"},
    {NAMER(Get_Mxf_Container_Label_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.03.41.01", ""},
    {NAMER(Get_Mxf_Container_Label_Name), "06.0E.2B.34.04.01.02.01.0D.01.03.01.02.02.41.01", ""},
    {NAMER(Get_Mxf_Container_Label_Name), "06.0E.2B.34.04.01.01.0D.0D.01.03.01.02.25.01.00", "MGA"},
    {NAMER(Get_Mxf_Container_Label_Name), "06.0E.2B.34.04.01.01.0D.0E.21.02.07.00.00.00.00", "Cinegy Daniel2"},
    {NAMER(Get_Mxf_Container_Label_Name), "06.0E.2B.34.04.01.01.0D.0E.21.05.07.00.00.00.00", "Cinegy"},
    // Wrapping: the low half alone; the mapping kind chooses the byte read.
    {NAMER(Get_Mxf_Wrapping_Name), "00.00.00.00.00.00.00.00.0D.01.03.01.02.02.41.02", "Clip"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.41.01", "Frame"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.41.04", ""},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.01.00", "Frame (BWF)"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.09.00", "Custom (AES)"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.04.60.07", "Custom: Closed GOP"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.0C.03.00", "?"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.13.01.01", "Clip"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.13.01.02", "Frame"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.13.02.01", ""},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.01.05.7F", "Frame (D-10)"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.05.7F.03", "Line"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.22.01.00", ""},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0E.09.06.07.01.01.01.03", "Frame"},
    {NAMER(Get_Mxf_Wrapping_Name), "06.0E.2B.34.04.01.01.01.0E.09.06.07.01.01.01.04", ""},
    // Operational patterns: bytes 12 and 13 alone.
    {NAMER(Get_Mxf_OP_Label_Name), "06.0E.2B.34.04.01.01.01.0D.01.02.01.10.05.00.00", "OP-Atom"},
    {NAMER(Get_Mxf_OP_Label_Name), "06.0E.2B.34.04.01.01.01.0D.01.02.01.01.04.00.00", ""},
    {NAMER(Get_Mxf_OP_Label_Name), "00.00.00.00.00.00.00.00.00.00.00.00.02.03.00.00", "OP-2c"},
    // Codings: prefix (byte 7 ignored) and bytes 8-14.
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.0A.04.01.02.02.01.3F.00.00", "AVC"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.01.02.02.01.3F.00.00", "AVC"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.0A.04.01.02.02.01.40.00.00", ""},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.0A.04.01.02.02.01.05.00.00", ""},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.01.01.01.0A.04.01.02.02.01.3F.00.00", ""},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.02.02.01.7F.00.00.00", "PCM"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.02.02.01.02.00.00.00", ""},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.01.02.02.02.01.01.00", "DV"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.01.02.02.02.01.02.00", "DV"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.01.02.02.02.02.01.00", "DV"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.01.02.02.02.02.02.00", "DV"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.01.02.02.02.02.03.00", "DV"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.01.02.02.02.02.04.00", "DV"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.01.02.02.01.11.00.00", "MPEG Video"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.01.04.02.02.02.03.02.1C.00", "Dolby E"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.0D.0E.21.01.01.07.00.00.00", "Cinegy Daniel2"},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.0D.0E.21.01.02.07.00.00.00", ""},
    {NAMER(Get_Mxf_Coding_Label_Name), "06.0E.2B.34.04.01.01.0D.0E.21.03.01.07.00.00.00", "Cinegy"},
    // Profiles and versions of codings: bytes 0-7 not compared.
    {NAMER(Get_Mxf_Coding_Profile_Name), "00.00.00.00.00.00.00.00.04.01.02.02.03.06.04.09", "422 HQ"},
    {NAMER(Get_Mxf_Coding_Profile_Name), "06.0E.2B.34.04.01.01.0D.0E.21.01.01.01.07.25.00", "M1"},
    {NAMER(Get_Mxf_Coding_Profile_Name), "06.0E.2B.34.04.01.01.0D.0E.21.01.01.01.07.55.00", ""},
    // The MPEG-4 Visual studio profiles show their profile-and-level code until their names are in the library.
    {NAMER(Get_Mxf_Coding_Profile_Name), "06.0E.2B.34.04.01.01.0A.0D.01.02.02.01.20.10.05", "Simple Studio@L5"},
    {NAMER(Get_Mxf_Coding_Profile_Name), "06.0E.2B.34.04.01.01.0A.0D.01.02.02.01.20.10.02", "Simple Studio@L2"},
    {NAMER(Get_Mxf_Coding_Profile_Name), "06.0E.2B.34.04.01.01.0A.0D.01.02.02.01.20.10.07", ""},
    {NAMER(Get_Mxf_Coding_Version_Name), "06.0E.2B.34.04.01.01.01.04.02.02.02.04.03.02.00", "Version 4"},
    {NAMER(Get_Mxf_Coding_Version_Name), "06.0E.2B.34.04.01.01.01.FF.01.02.02.01.11.00.00", "Version 1"},
    {NAMER(Get_Mxf_Coding_Version_Name), "06.0E.2B.34.04.01.01.01.04.01.02.01.01.11.00.00", ""},
    // Colour primaries and coding equations: byte 13 alone.
    {NAMER(Get_Mxf_Primaries_Label_Name), "00.00.00.00.00.00.00.00.00.00.00.00.00.02.00.00", "BT.601 PAL"},
    {NAMER(Get_Mxf_Primaries_Label_Name), "06.0E.2B.34.04.01.01.06.04.01.01.01.03.05.00.00", "XYZ"},
    {NAMER(Get_Mxf_Primaries_Label_Name), "06.0E.2B.34.04.01.01.0D.04.01.01.01.03.08.00.00", "XYZ"},
    {NAMER(Get_Mxf_Primaries_Label_Name), "06.0E.2B.34.04.01.01.0D.04.01.01.01.03.09.00.00", ""},
    {NAMER(Get_Mxf_CodingEquations_Label_Name), "FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.02.FF.FF", "BT.709"},
    {NAMER(Get_Mxf_CodingEquations_Label_Name), "06.0E.2B.34.04.01.01.01.04.01.01.01.02.00.00.00", ""},
    // Channel assignments: the prefix, or bytes 8-11 whatever bytes 0-7 hold.
    {NAMER(Get_Mxf_ChannelAssignment_Label_Name), "06.0E.2B.34.04.01.01.0D.04.02.02.10.03.01.02.00",
     "L R C LFE Ls Rs Cs X HI VI-N"},
    {NAMER(Get_Mxf_ChannelAssignment_Label_Name), "00.00.00.00.00.00.00.00.04.02.02.10.03.01.02.00",
     "L R C LFE Ls Rs Cs X HI VI-N"},
    {NAMER(Get_Mxf_ChannelAssignment_Label_Name), "06.0E.2B.34.04.01.01.0D.04.02.02.10.03.01.04.00", ""},
    {NAMER(Get_Mxf_ChannelAssignment_Label_Name), "00.00.00.00.00.00.00.00.04.02.02.11.03.01.02.00", ""},
};

#undef NAMER

// All naming functions share one signature, so one loop covers them. EXPECT_EQ lets the remaining
// rows run after a failure, and the message gives the function and the label, since the line
// number is the same for every row.
TEST(MxfNames, LabelNamesFollowTheirTables) {
    for (const Label_Case& c : Label_Cases)
        EXPECT_EQ(c.Name_Of(Label(c.Label)).Encode_Utf8(), c.Expected) << c.Function << " " << c.Label;
}

// Ties the naming tables to the labels klv_writer produces: if either side changes a byte, this
// fails here, before tests that parse whole written files have to be searched for the reason.
TEST(MxfNames, WriterLabelsGetTheirShortNames) {
    EXPECT_EQ(orbicle::Get_Mxf_OP_Label_Name(mxf_test::Label_Of(klv_writer::OP1a_Label())).Encode_Utf8(), "OP-1a");
    const vosk::Unsigned128 dv = mxf_test::Label_Of(klv_writer::Dv_Container_Label());
    EXPECT_EQ(orbicle::Get_Mxf_Container_Label_Name(dv).Encode_Utf8(), "DV");
}

TEST(MxfNames, ContentPackageRates) {
    // The lowest bit selects the 1001 divisor and the bits above it the base rate: 06h is rate
    // code 3 without the bit, so "30", and 07h is the same code with it, so "30000/1001". Code 12
    // (18h, 19h) is the highest named here, and 1Ah, code 13, is unknown. Higher bits are not
    // masked off: the low six bits of 43h equal 3, which would be code 1 with the divisor, yet the
    // answer is "unknown".
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x06, "30"},      {0x07, "30000/1001"}, {0x02, "24"},      {0x18, "120"},       {0x19, "120000/1001"},
        {0x1A, "unknown"}, {0x00, "unknown"},    {0x01, "unknown"}, {0xFFFF, "unknown"}, {0x43, "unknown"},
    };
    for (const auto& [rate, expected] : cases)
        EXPECT_EQ(orbicle::Get_Mxf_CP_Rate_Name(rate), expected) << rate;
}

// The two fallbacks differ: a status outside 1 to 4 is shown as its number, while a kind without a
// name gives the word "Unknown".
TEST(MxfNames, PartitionAndVersionTexts) {
    EXPECT_EQ(orbicle::Get_Mxf_Partition_Status_Name(4), "Closed Complete");
    EXPECT_EQ(orbicle::Get_Mxf_Partition_Status_Name(0), "0");
    EXPECT_EQ(orbicle::Get_Mxf_Partition_Status_Name(5), "5");
    EXPECT_EQ(orbicle::Get_Mxf_Partition_Kind_Name(4), "Footer");
    EXPECT_EQ(orbicle::Get_Mxf_Partition_Kind_Name(1), "Unknown");

    using Words = std::pair<std::string, std::string>;
    // The status is taken from the partition key itself, so a complete key is built around each
    // value. The first argument, the partition kind, stays at 2 throughout.
    const auto words = [](std::uint8_t status) {
        return orbicle::Get_Mxf_Partition_Status_Words(mxf_test::Label_Of(klv_writer::Partition_Key(2, status)));
    };
    EXPECT_EQ(words(1), Words("Open", "Incomplete"));
    EXPECT_EQ(words(4), Words("Closed", "Complete"));
    // Outside 1 to 4 both words are empty, unlike the status name above, which falls back to the
    // number.
    EXPECT_EQ(words(0), Words());
    EXPECT_EQ(words(5), Words());

    // Statuses 2 and 4 are the closed ones and 1 and 3 the open ones, so the test cannot be a
    // comparison with a threshold: 2 is closed although the larger 3 is not.
    orbicle::Mxf_Partition partition;
    partition.PartitionStatus = 2;
    EXPECT_TRUE(orbicle::Is_Mxf_Partition_Closed(partition));
    partition.PartitionStatus = 3;
    EXPECT_FALSE(orbicle::Is_Mxf_Partition_Closed(partition));

    // The second number becomes a letter counted from 1 for "a", so 3 gives "c". This text has no
    // hyphen, while the label names in the table above are written "OP-2c".
    EXPECT_EQ(orbicle::Build_Mxf_OP_Text(2, 3), "OP2c");
    EXPECT_EQ(orbicle::Build_Mxf_OP_Text(1, 1), "OP1a");
    // Upper-case digits without leading zeros, but at least one digit for zero. The third value
    // has its top bit set and uses all 64 bits, so a signed or 32-bit step on the way would show.
    EXPECT_EQ(orbicle::Build_Hex_Offset_Text(0), "0x0");
    EXPECT_EQ(orbicle::Build_Hex_Offset_Text(65536), "0x10000");
    EXPECT_EQ(orbicle::Build_Hex_Offset_Text(0xFEDCBA9876543210), "0xFEDCBA9876543210");
    EXPECT_EQ(orbicle::Build_Version_Text(1, 3), "1.3");
    // Versions 1.1 and 1.2 share a key and count as the same version, while 1.3 has its own. The
    // sharing is confined to major version 1: 2.1 and 2.2 stay apart.
    EXPECT_EQ(orbicle::Mxf_Version_Key(1, 1), orbicle::Mxf_Version_Key(1, 2));
    EXPECT_NE(orbicle::Mxf_Version_Key(1, 2), orbicle::Mxf_Version_Key(1, 3));
    EXPECT_NE(orbicle::Mxf_Version_Key(2, 1), orbicle::Mxf_Version_Key(2, 2));
    // A set kind is its register name, else its key in hexadecimal.
    EXPECT_EQ(orbicle::Get_Mxf_Set_Kind_Text(0x0D01010101012F00), "Preface");
    // The fallback drops the leading zero of the key: 0D... is printed as 0xD..., 15 digits
    // instead of 16.
    EXPECT_EQ(orbicle::Get_Mxf_Set_Kind_Text(0x0D01010101017700), "0xD01010101017700");
}

// A batch header (item count, item length) and its items.
std::string Batch(std::uint32_t count, std::uint32_t length, const std::string& items) {
    // Count and length are written as given and not checked against the items, which lets the
    // tests build headers that contradict the bytes behind them.
    return klv_writer::Be32(count) + klv_writer::Be32(length) + items;
}

TEST(MxfNames, RawValueReaders) {
    // Three identifiers, filled with 01h, 02h and 03h, so that a half read from the wrong place
    // shows at once in its value.
    std::string uids;
    for (char fill = 1; fill <= 3; ++fill)
        uids += std::string(16, fill);
    // The header announces one item, but 40 bytes follow: 16 + 16 + 8.
    const std::string value = Batch(1, 16, uids.substr(0, 40)); // two whole items and a partial one
    const std::vector<vosk::Unsigned128> batch = orbicle::Read_Mxf_Uid_Batch(&value);
    // This reader goes by the bytes present and not by the announced count: 40 / 16 gives two
    // items, and the last 8 bytes are dropped. ASSERT is needed because batch[1] is read next.
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[1].High, 0x0202020202020202u);
    EXPECT_EQ(batch[1].Low, 0x0202020202020202u);
    EXPECT_TRUE(orbicle::Read_Mxf_Uid_Batch(nullptr).empty());
    // An item length other than 16 makes the whole batch unreadable, even though 24 bytes would
    // hold one identifier.
    const std::string wrong_length = Batch(2, 12, uids.substr(0, 24));
    EXPECT_TRUE(orbicle::Read_Mxf_Uid_Batch(&wrong_length).empty());

    // The list starts with three entries to show that the reader replaces its content and does not
    // append to it.
    std::vector<vosk::Unsigned128> references{{}, {}, {}};
    orbicle::Read_Mxf_Uid_References(&value, true, references);
    // Here the announced count does limit the result: the same value that gave two identifiers
    // above gives one.
    EXPECT_EQ(references.size(), 1u);
    // A count far above the data is cut to what is there, 48 / 16 = 3, so the count alone must
    // never decide how much is reserved or read.
    const std::string huge_count = Batch(0xFFFFFFFF, 16, uids);
    orbicle::Read_Mxf_Uid_References(&huge_count, true, references);
    EXPECT_EQ(references.size(), 3u);
    // Bytes 16 to 31, the identifier filled with 02h, without a batch header.
    const std::string single = uids.substr(16, 16);
    orbicle::Read_Mxf_Uid_References(&single, false, references);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].Low, 0x0202020202020202u);
    // With false the value must be a single bare identifier. This one is 8 + 40 = 48 bytes long,
    // so it is refused, and the reference left by the call before is cleared.
    orbicle::Read_Mxf_Uid_References(&value, false, references);
    EXPECT_TRUE(references.empty());

    vosk::Unsigned128 uid;
    EXPECT_TRUE(orbicle::Read_Mxf_Uid_Value(&single, uid));
    // A single identifier has to be exactly 16 bytes; a longer value is not read by its first 16.
    EXPECT_FALSE(orbicle::Read_Mxf_Uid_Value(&value, uid));

    // The old entry has to disappear on success, and after a failure the list has to be empty.
    std::vector<std::string> items{"old"};
    const std::string pairs = Batch(3, 2, "abcdef");
    EXPECT_TRUE(orbicle::Read_Mxf_Batch_Items(&pairs, 2, items));
    EXPECT_EQ(items, (std::vector<std::string>{"ab", "cd", "ef"}));
    // Three items of two bytes need 6 bytes and 5 are there. The result is all or nothing: "ab"
    // and "cd" are not handed out, unlike in the identifier reader, which keeps the whole items.
    const std::string short_pairs = Batch(3, 2, "abcde");
    EXPECT_FALSE(orbicle::Read_Mxf_Batch_Items(&short_pairs, 2, items));
    EXPECT_TRUE(items.empty());
    // With a length of zero any count fits into no bytes at all, since 0xFFFFFFFF * 0 = 0. A size
    // check alone would accept this header and go on to make four thousand million empty items, so
    // zero is refused even when the caller asks for that length.
    const std::string empty_items = Batch(0xFFFFFFFF, 0, "");
    EXPECT_FALSE(orbicle::Read_Mxf_Batch_Items(&empty_items, 0, items));
    EXPECT_TRUE(items.empty());
}

TEST(MxfNames, TagOrUlLookup) {
    constexpr std::uint64_t Ul_Low = 0x0401060601100000;
    // One map holds both kinds of key: the two-byte local tag, or the low half of the property's
    // label when the tag was assigned dynamically.
    orbicle::Mxf_Set_Items items{{Ul_Low, "dynamic"}};
    ASSERT_NE(orbicle::Find_Mxf_Tag_Or_UL_Value(items, 0x8001, Ul_Low), nullptr);
    EXPECT_EQ(*orbicle::Find_Mxf_Tag_Or_UL_Value(items, 0x8001, Ul_Low), "dynamic");
    // With both keys present the local tag wins and the label is just the fallback. Swapping the
    // two lookups would turn this result into "dynamic".
    items[0x8001] = "static";
    EXPECT_EQ(*orbicle::Find_Mxf_Tag_Or_UL_Value(items, 0x8001, Ul_Low), "static");
    EXPECT_EQ(orbicle::Find_Mxf_Property_Value(items, 0x3C0A), nullptr);
}

// A parser with trace whose current element is the value; Read_Printable_Text is run over count bytes.
struct Printable_Bench {
    // The callers pass temporaries that end with the constructor call, so the element is placed
    // over the member copy. The parser needs its configuration and an open input before the
    // element can be placed.
    explicit Printable_Bench(const std::string& bytes) : Value(bytes) {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(0x10000);
        mxf_test::Place_Element(Parser, klv_writer::Set_Key(0x2F), Value, 0x100);
    }

    // Titles and texts of the fields traced under the element.
    std::vector<std::pair<std::string, bool>> Fields(const char* expected_text) const {
        std::vector<std::pair<std::string, bool>> fields;
        // The fields hang under the bottom element of the stack, where the constructor placed the
        // value. The second half of each pair is no text but the result of comparing the content
        // with expected_text, so one call checks all fields against the same text.
        for (const orbicle::TraceNode* node : Parser.Element_Stack[0].Trace_Node->SubNodes)
            fields.emplace_back(node->Title, node->Content.Equals_String(expected_text));
        return fields;
    }

    // The order of the members matters: they are built from the top and destroyed from the bottom,
    // so tracing is on before the parser exists, and Config, whose address the parser is given,
    // outlives it.
    mxf_test::Trace_On Trace;
    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    std::string Value;
};

TEST(MxfNames, PrintableTextStopsAtTheFirstUnprintableByte) {
    {
        // The explicit length keeps the zero bytes; built from the literal alone, the string would
        // end after "AB".
        Printable_Bench bench(std::string("AB\0\0\0\0\0\0", 8));
        EXPECT_EQ(bench.Parser.Read_Printable_Text(8, "Name").Encode_Utf8(), "AB");
        // The offset moves over all 8 bytes asked for and not just the 2 of the text, so the next
        // field is read from the right place.
        EXPECT_EQ(bench.Parser.Element_Read_Offset, 8u);
        using Field = std::pair<std::string, bool>;
        // The remainder is traced as a field of its own: 8 - 2 = 6 bytes of padding.
        const auto fields = bench.Fields("(6 bytes)");
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[0].first, "Name");
        EXPECT_EQ(fields[1], Field("Padding", true));
    }
    {
        Printable_Bench bench(std::string(8, '\0'));
        EXPECT_EQ(bench.Parser.Read_Printable_Text(8, "Name").Encode_Utf8(), "");
        const auto fields = bench.Fields("(8 bytes)");
        // Without any printable byte there is no empty "Name" field, just the padding over the
        // full count.
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].first, "Padding");
        EXPECT_TRUE(fields[0].second);
    }
    {
        // UTF-8 text stops at FFh; the run counts at most count bytes.
        Printable_Bench bench("\xC3\xA9t\xC3\xA9\xFF"
                              "abc");
        // Five bytes give three characters, because each é takes two. The literal above is split
        // since "abc" are hexadecimal digits and would otherwise be taken into the \xFF escape.
        EXPECT_EQ(bench.Parser.Read_Printable_Text(9, "Name"), u"\u00E9t\u00E9");
        Printable_Bench shorter("ABCDEF");
        EXPECT_EQ(shorter.Parser.Read_Printable_Text(3, "Name").Encode_Utf8(), "ABC");
        EXPECT_EQ(shorter.Parser.Element_Read_Offset, 3u);
    }
}

TEST(MxfNames, PrintableTextNeverReadsPastTheElement) {
    Printable_Bench bench("ABCD");
    // The text that is there is still returned when the count runs past the element's 4 bytes. The
    // overrun shows in the element no longer being usable, so callers have to look at that and not
    // at the text.
    EXPECT_EQ(bench.Parser.Read_Printable_Text(100, "Name").Encode_Utf8(), "ABCD");
    EXPECT_LE(bench.Parser.Element_Read_Offset, 4u);
    EXPECT_FALSE(bench.Parser.Is_Element_Usable());
}

} // namespace

namespace {

TEST(MxfNamesTransfer, RegisteredPrivateAndUnknownLabels) {
    // Three outcomes: a name, an empty text for one particular label, and for the rest the value
    // as 16 hexadecimal digits with leading zeros kept. The function takes the low half alone, so
    // bytes 0 to 7 of a label cannot affect it.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0x0401010101020000, "BT.709"},
        {0x04010101010A0000, "PQ"},
        {0x04010101010D0000, "sRGB/sYCC"},
        {0x04010101010E0000, "04010101010E0000"},
        {0x0E06040101010501, "S-Log"},
        {0x0E06040101010104, ""},
        {0x0E06040101010508, "0E06040101010508"},
        {0x0E06040101010600, "0E06040101010600"},
    };
    for (const auto& [low, name] : cases)
        EXPECT_EQ(orbicle::Get_Mxf_Transfer_Label_Name(low), name) << std::hex << low;
}

} // namespace

// The flag decides for E101h, which has a name with it and is shown as a number without it, while
// 8000h is named either way. The numeric fallback is not padded: 00FFh gives "FF".
TEST(MxfAcquisitionNames, FieldNamesWithAndWithoutTheMakerFlag) {
    const struct {
        std::uint16_t Tag;
        bool Maker;
        const char* Expected;
    } cases[] = {
        {0xE101, true, "EffectiveMarkerCoverage"},
        {0xE101, false, "E101"},
        {0xE203, true, "CookeProtocol_CalibrationType"},
        {0xE201, true, "E201"}, // decoded where it is read
        {0x8000, true, "IrisFNumber"},
        {0x8000, false, "IrisFNumber"},
        {0x8118, false, "ColorMatrix"},
        {0x1234, false, "1234"},
        {0x00FF, true, "FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Get_Acquisition_Field_Name(c.Tag, c.Maker), c.Expected) << std::hex << c.Tag;
}

TEST(MxfAcquisitionNames, EnumeratedValueTexts) {
    using orbicle::Get_Acquisition_ExposureMode_Name;
    using orbicle::Get_Acquisition_Gamma_Name;
    // Bytes 1-8 play no part.
    EXPECT_EQ(Get_Acquisition_ExposureMode_Name(Label("06.0E.2B.34.04.01.01.0B.05.10.01.01.01.03.00.00")),
              "Gain Priority Auto");
    EXPECT_EQ(Get_Acquisition_ExposureMode_Name(Label("00.00.00.00.00.00.00.00.05.10.01.01.01.01.00.00")), "Manual");
    // Byte 15 counts: with 01 there instead of 00 the name is gone, and the low half is shown as
    // 16 hexadecimal digits.
    EXPECT_EQ(Get_Acquisition_ExposureMode_Name(Label("06.0E.2B.34.04.01.01.0B.05.10.01.01.01.03.00.01")),
              "0510010101030001");
    // The low half is 0E06040101010508h, which Get_Mxf_Transfer_Label_Name shows as a number in
    // the test above. The two functions name different sets of labels, so a name added to one does
    // not appear in the other.
    EXPECT_EQ(Get_Acquisition_Gamma_Name(Label("06.0E.2B.34.04.01.01.0D.0E.06.04.01.01.01.05.08")), "S-Log2");
    EXPECT_EQ(Get_Acquisition_Gamma_Name(Label("06.0E.2B.34.04.01.01.0D.00.00.00.00.00.00.00.01")), "0000000000000001");

    // 255 gives an empty text, whereas other values without a name, such as 4, are shown as
    // decimal numbers.
    EXPECT_EQ(orbicle::Get_Acquisition_GammaForCDL_Name(255), "");
    EXPECT_EQ(orbicle::Get_Acquisition_GammaForCDL_Name(3), "Cine-Log");
    EXPECT_EQ(orbicle::Get_Acquisition_GammaForCDL_Name(4), "4");
    EXPECT_EQ(orbicle::Get_Acquisition_ColorCorrectionFilter_Name(4), "Color Compensation 5600 K");
    EXPECT_EQ(orbicle::Get_Acquisition_ColorCorrectionFilter_Name(5), "5");
    EXPECT_EQ(orbicle::Get_Acquisition_AutoFocusArea_Name(4), "Single Spot Sensing Auto");
    EXPECT_EQ(orbicle::Get_Acquisition_AutoFocusArea_Name(200), "200");
}

} // namespace mxf_names_test
