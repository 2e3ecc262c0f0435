// The test KLV writer: BER lengths of every form, keys equal to those written out byte by byte, partition packs of
// the size their fields make, packs of a common muxer's file written again byte for byte from their own fields,
// DV files whose elements, partitions, byte counts and random index pack agree with one another, item values of every
// form, tag ULs equal to a common muxer's primer, and DV files with header metadata whose primer, references and
// default values hold.
#include "support/Klv_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mxf_klv_writer_test {

using namespace klv_writer;

namespace {

// Gives uppercase hex pairs with one space between them and none at either end; empty input gives
// an empty string. The cast to an unsigned byte comes before the shift because char may be signed:
// "\x80" would otherwise give a negative index into digits instead of 8.
std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[static_cast<std::uint8_t>(c) >> 4];
        out += digits[static_cast<std::uint8_t>(c) & 0x0F];
    }
    return out;
}

// Reads an unsigned big-endian number by shifting in one byte at a time: 02 32 80 gives 0x023280,
// which is 144000. At most 8 bytes fit in the result. Nothing checks the range, so the caller must
// make sure that at + bytes stays within data.
std::uint64_t Get_Be(std::string_view data, std::uint64_t at, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = value << 8 | static_cast<std::uint8_t>(data[static_cast<std::size_t>(at) + i]);
    return value;
}

// The result is a view into the caller's bytes, not a copy, so the file string has to outlive it.
std::string_view Value_Of(std::string_view file, const Element_Location& element) {
    return file.substr(static_cast<std::size_t>(element.Value_Offset()), static_cast<std::size_t>(element.Value_Size));
}

// Partition pack fields read back from a value (the essence container labels are not read).
Partition_Fields Read_Partition(std::string_view value) {
    // The integer fields fill bytes 0 to 63 without padding and the operational pattern label
    // follows at 64, so the value must hold at least 80 bytes. Essence_Containers stays empty; a
    // caller that needs the labels reads them from offset 88, after the batch header at 80.
    Partition_Fields fields;
    fields.Major = static_cast<std::uint16_t>(Get_Be(value, 0, 2));
    fields.Minor = static_cast<std::uint16_t>(Get_Be(value, 2, 2));
    fields.KAGSize = static_cast<std::uint32_t>(Get_Be(value, 4, 4));
    fields.This_Partition = Get_Be(value, 8, 8);
    fields.Previous_Partition = Get_Be(value, 16, 8);
    fields.Footer_Partition = Get_Be(value, 24, 8);
    fields.Header_Byte_Count = Get_Be(value, 32, 8);
    fields.Index_Byte_Count = Get_Be(value, 40, 8);
    fields.Index_SID = static_cast<std::uint32_t>(Get_Be(value, 48, 4));
    fields.Body_Offset = Get_Be(value, 52, 8);
    fields.Body_SID = static_cast<std::uint32_t>(Get_Be(value, 60, 4));
    for (std::size_t i = 0; i < 16; ++i)
        fields.Operational_Pattern[i] = static_cast<std::uint8_t>(value[64 + i]);
    return fields;
}

TEST(MxfKlvWriter, BerLengthsOfEveryForm) {
    struct Case {
        std::uint64_t Length;
        unsigned Bytes; // 99: the shortest form through Ber
        const char* Expected;
    };
    // Bytes is the number of length bytes after the first one, and 0 asks for the short form. In
    // the long form the first byte is 0x80 plus that number, so 144000 in 3 bytes is 83 02 32 80
    // and in 4 bytes is 84 00 02 32 80. The 9-byte case goes past the width of a 64-bit length,
    // and the extra byte is a leading zero.
    const Case cases[] = {
        {0, 99, "00"},
        {0x7F, 99, "7F"},
        {0x80, 99, "81 80"},
        {0xFF, 99, "81 FF"},
        {0x100, 99, "82 01 00"},
        {144000, 99, "83 02 32 80"},
        {0x0102030405060708, 99, "88 01 02 03 04 05 06 07 08"},
        {0x7F, 0, "7F"},
        {5, 1, "81 05"},
        {144000, 3, "83 02 32 80"},
        {144000, 4, "84 00 02 32 80"},
        {5, 8, "88 00 00 00 00 00 00 00 05"},
        {5, 9, "89 00 00 00 00 00 00 00 00 05"},
    };
    for (const Case& c : cases) {
        const std::string ber = c.Bytes == 99 ? Ber(c.Length) : Ber_Long(c.Length, c.Bytes);
        EXPECT_EQ(Hex(ber), c.Expected) << c.Length << " in " << c.Bytes << " bytes";
    }
    // Each call asks for a length that its form cannot hold: 0x80 needs more than the 7 bits of
    // the short form, 0x100 needs two bytes, and a count of 128 does not fit in the low 7 bits of
    // the first byte.
    EXPECT_THROW(Ber_Long(0x80, 0), std::invalid_argument);
    EXPECT_THROW(Ber_Long(0x100, 1), std::invalid_argument);
    EXPECT_THROW(Ber_Long(1, 128), std::invalid_argument);

    // The third argument of Klv is the count of length bytes after the first, so the length field
    // takes 4 bytes and the whole item 16 + 4 + 2 = 22.
    EXPECT_EQ(Klv(Fill_Key(), "ab", 3).size(), 16u + 4 + 2);
    // Klv_Raw_Length places the given length bytes as they are, without checking them against the
    // value. That lets other tests build lengths that Ber would not produce.
    EXPECT_EQ(Hex(Klv_Raw_Length(Fill_Key(), "\x80", "xy").substr(16)), "80 78 79");
}

TEST(MxfKlvWriter, KeysAreTheBytesWrittenOut) {
    struct Case {
        Key Written;
        const char* Hex_Text;
    };
    // The arguments land at fixed places in the 16 bytes. Counting from 0, Partition_Key fills
    // bytes 13 and 14, Essence_Key the last four, and Dv_Container_Label the last two. Set_Key
    // fills byte 14, then byte 15 and byte 5 when they are given, as the 3B, 01, 13 row shows.
    const Case cases[] = {
        {Partition_Key(2, 4), "06.0E.2B.34.02.05.01.01.0D.01.02.01.01.02.04.00"},
        {Partition_Key(4, 1), "06.0E.2B.34.02.05.01.01.0D.01.02.01.01.04.01.00"},
        {Primer_Key(), "06.0E.2B.34.02.05.01.01.0D.01.02.01.01.05.01.00"},
        {Random_Index_Pack_Key(), "06.0E.2B.34.02.05.01.01.0D.01.02.01.01.11.01.00"},
        {Index_Segment_Key(), "06.0E.2B.34.02.53.01.01.0D.01.02.01.01.10.01.00"},
        {Fill_Key(), "06 0E 2B 34 01 01 01 02 03 01 02 10 01 00 00 00"},
        {Set_Key(0x28), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.28.00"},
        {Set_Key(0x3B, 0x01, 0x13), "06.0E.2B.34.02.13.01.01.0D.01.01.01.01.01.3B.01"},
        {Essence_Key(0x18, 0x01, 0x01, 0x00), "06.0E.2B.34.01.02.01.01.0D.01.03.01.18.01.01.00"},
        {Essence_Key(0x18, 0x01, 0x02, 0x01), "06.0E.2B.34.01.02.01.01.0D.01.03.01.18.01.02.01"},
        {System_Item_Key(), "06.0E.2B.34.02.05.01.01.0D.01.03.01.04.01.01.00"},
        {OP1a_Label(), "06.0E.2B.34.04.01.01.01.0D.01.02.01.01.01.09.00"},
        {Dv_Container_Label(), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.02.01"},
        {Dv_Container_Label(0x50, 0x01), "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.50.01"},
        {Dv_Coding_Label(), "06.0E.2B.34.04.01.01.01.04.01.02.02.02.02.01.02"},
        {Dv_Coding_Label(0x01, 0x02, 0x00), "06.0E.2B.34.04.01.01.01.04.01.02.02.02.01.02.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Written, Key_From_Hex(c.Hex_Text)) << c.Hex_Text;
    // The table above trusts Key_From_Hex to read its expected side, so the parser is checked here
    // against plain Hex output. It takes lower case digits, and groups split by spaces as well as
    // by dots.
    EXPECT_EQ(Hex(Bytes(Key_From_Hex("060e2b34 02050101 0d010201 01020400"))),
              "06 0E 2B 34 02 05 01 01 0D 01 02 01 01 02 04 00");
    // A key must be exactly 16 bytes of hex digits: 4 bytes, 17 bytes and a G in the last place
    // are each refused.
    EXPECT_THROW(Key_From_Hex("06.0E.2B.34"), std::invalid_argument);
    EXPECT_THROW(Key_From_Hex("06.0E.2B.34.02.05.01.01.0D.01.02.01.01.02.04.00.00"), std::invalid_argument);
    EXPECT_THROW(Key_From_Hex("06.0E.2B.34.02.05.01.01.0D.01.02.01.01.02.04.0G"), std::invalid_argument);
}

TEST(MxfKlvWriter, PartitionPackSizeFollowsItsContainers) {
    // 88 value bytes of fixed fields and batch header, 16 per label; the BER length grows past 127.
    struct Case {
        std::size_t Labels;
        std::size_t Size;
    };
    // Two labels make 88 + 32 = 120 value bytes, which a single length byte can still carry. Three
    // make 88 + 48 = 136, which needs 81 88, so the overhead grows from 17 to 18 bytes.
    for (const Case c : {Case{0, 16 + 1 + 88}, Case{2, 16 + 1 + 88 + 32}, Case{3, 16 + 2 + 88 + 48}}) {
        Partition_Fields fields;
        fields.KAGSize = 512;
        // All eight bytes of this number differ, so a swapped order or a field shifted by a byte
        // cannot read back as the same value.
        fields.This_Partition = 0x1122334455667788;
        fields.Footer_Partition = 465920;
        fields.Header_Byte_Count = 5632;
        fields.Index_SID = 2;
        fields.Body_SID = 1;
        fields.Operational_Pattern = OP1a_Label();
        fields.Essence_Containers.assign(c.Labels, Dv_Container_Label());
        const std::string pack = Partition_Pack(3, 2, fields);
        ASSERT_EQ(pack.size(), c.Size) << c.Labels << " labels";
        const auto elements = Elements(pack);
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(elements[0].Key_Bytes, Partition_Key(3, 2));
        const std::string_view value = Value_Of(pack, elements[0]);
        const Partition_Fields read = Read_Partition(value);
        // The version was not set above, so 1 and 3 are what a pack carries by default.
        EXPECT_EQ(read.Major, 1);
        EXPECT_EQ(read.Minor, 3);
        EXPECT_EQ(read.KAGSize, 512u);
        EXPECT_EQ(read.This_Partition, 0x1122334455667788u);
        EXPECT_EQ(read.Footer_Partition, 465920u);
        EXPECT_EQ(read.Header_Byte_Count, 5632u);
        EXPECT_EQ(read.Index_SID, 2u);
        EXPECT_EQ(read.Body_SID, 1u);
        EXPECT_EQ(read.Operational_Pattern, OP1a_Label());
        // The batch header is a 4-byte count followed by the 4-byte size of one label. The size
        // stays 16 even when the count is 0.
        EXPECT_EQ(Get_Be(value, 80, 4), c.Labels);
        EXPECT_EQ(Get_Be(value, 84, 4), 16u);
    }
}

TEST(MxfKlvWriter, LocalSetsInEveryTagAndLengthForm) {
    // The explicit length 4 is needed because the value starts with zero bytes; built from the
    // bare literal, the string would end at the first of them and be empty.
    const std::vector<Local_Item> items{{0x3F06, std::string("\0\0\0\x02", 4)}, {0x05, "abc"}};
    // With no further arguments, tags and lengths take two bytes each. The later arguments are the
    // tag size and the length size, and a length size of 0 selects BER, which is why 0x80 bytes
    // are announced as 81 80.
    EXPECT_EQ(Hex(Local_Set_Value(items)), "3F 06 00 04 00 00 00 02 00 05 00 03 61 62 63");
    EXPECT_EQ(Hex(Local_Set_Value({{0x05, "abc"}}, 1, 4)), "05 00 00 00 03 61 62 63");
    EXPECT_EQ(Hex(Local_Set_Value({{0x05, std::string(0x80, 'x')}}, 1, 0)).substr(0, 8), "05 81 80");
    // A value that does not fit its field throws instead of being cut: tag 0x3F06 needs two bytes
    // where one is allowed, and 0x10000 bytes is one more than a two-byte length can state.
    EXPECT_THROW(Local_Set_Value(items, 1, 2), std::invalid_argument);
    EXPECT_THROW(Local_Set_Value({{1, std::string(0x10000, 'x')}}, 2, 2), std::invalid_argument);

    const std::string segment = Index_Segment(25, 1, 3, 152000);
    const auto elements = Elements(segment);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].Key_Bytes, Index_Segment_Key());
    // The tags in order with their value sizes, then the edit rate, duration and byte count.
    const std::string_view value = Value_Of(segment, elements[0]);
    std::string tags;
    // Each step passes the 2-byte tag, the 2-byte length and the value. The loop condition keeps
    // the 4 header bytes that are read inside the segment.
    for (std::uint64_t at = 0; at + 4 <= value.size(); at += 4 + Get_Be(value, at + 2, 2))
        tags += Hex(value.substr(static_cast<std::size_t>(at), 4)) + "; ";
    EXPECT_EQ(tags, "3C 0A 00 10; 3F 0B 00 08; 3F 0C 00 08; 3F 0D 00 08; 3F 05 00 04; 3F 06 00 04; 3F 07 00 04; ");
    // The offsets follow from the item order checked above. The first item takes 4 + 16 = 20
    // bytes, so the edit rate value starts at 24; the start position item ends at 44, the duration
    // value starts at 48, and the byte count value at 60. Reordering or adding items in the
    // segment moves all of these.
    EXPECT_EQ(Hex(value.substr(24, 8)), "00 00 00 19 00 00 00 01");
    EXPECT_EQ(Get_Be(value, 48, 8), 3u);
    EXPECT_EQ(Get_Be(value, 60, 4), 152000u);
}

// The primer, the partition packs and the random index pack of a common muxer's file, written again from the
// fields read in it: the writer puts every byte where that muxer does (its partition packs use a 4-byte BER
// length, so their values are compared).
TEST(MxfKlvWriter, MuxerPacksWrittenAgainByteForByte) {
    const std::string file = trelvox_test::Read_Fixture("mxf-dv25-pal-3.mxf");
    const auto elements = Elements(file);
    ASSERT_FALSE(elements.empty());
    // The element walk stops at the first thing that does not fit, so reaching the exact end of
    // the file shows that nothing was skipped before the comparisons below.
    EXPECT_EQ(elements.back().End(), file.size());

    // Filled with body SID and offset as the walk meets each partition pack. The random index pack
    // is rebuilt from this list, so it has to come after the partitions in the file.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> partitions;
    unsigned packs = 0;
    for (const Element_Location& element : elements) {
        const std::string_view value = Value_Of(file, element);
        const Key& key = element.Key_Bytes;
        const std::uint8_t kind = key[13];
        // Rebuilding the key from its own bytes 13 and 14 checks that all the other bytes are
        // those of a partition pack. The limit to kinds 2 and 4 leaves the primer (5) and the
        // random index pack (0x11) to the branches below, as their keys share the same prefix.
        if (key == Partition_Key(kind, key[14]) && (kind == 2 || kind == 4)) {
            Partition_Fields fields = Read_Partition(value);
            // The labels start after the 80 fixed bytes and the 8-byte batch header.
            for (std::uint64_t at = 88; at + 16 <= value.size(); at += 16)
                fields.Essence_Containers.push_back(Key_From_Hex(Hex(value.substr(static_cast<std::size_t>(at), 16))));
            const std::string again = Partition_Pack(kind, key[14], fields);
            // 18 is the 16-byte key plus a two-byte BER length, which the writer uses for values
            // of 128 to 255 bytes. That means 3 to 10 labels; with fewer, the length would be one
            // byte and the cut would fall one byte into the value.
            EXPECT_EQ(Hex(again.substr(18)), Hex(value)) << "partition pack at " << element.Offset;
            partitions.emplace_back(fields.Body_SID, element.Offset);
            ++packs;
        } else if (key == Primer_Key()) {
            std::vector<std::pair<std::uint16_t, Key>> entries;
            // A primer value is an 8-byte batch header and then entries of 18 bytes, a 2-byte tag
            // and its 16-byte UL.
            for (std::uint64_t at = 8; at + 18 <= value.size(); at += 18)
                entries.emplace_back(static_cast<std::uint16_t>(Get_Be(value, at, 2)),
                                     Key_From_Hex(Hex(value.substr(static_cast<std::size_t>(at) + 2, 16))));
            EXPECT_EQ(entries.size(), Get_Be(value, 0, 4));
            // Unlike the partition packs, the primer is compared with its key and length field
            // included, so the length form has to match too.
            EXPECT_TRUE(Primer_Pack(entries) == file.substr(static_cast<std::size_t>(element.Offset),
                                                            static_cast<std::size_t>(element.End() - element.Offset)));
            ++packs;
        } else if (key == Random_Index_Pack_Key()) {
            // The comparison runs to the end of the file, which holds only when the random index
            // pack is the last element.
            EXPECT_EQ(Hex(Random_Index_Pack(partitions)), Hex(file.substr(static_cast<std::size_t>(element.Offset))));
            ++packs;
        }
    }
    // The count keeps the test from passing when the walk recognises none of the packs and so
    // compares nothing.
    EXPECT_EQ(packs, 4u);
}

TEST(MxfKlvWriter, DvFileLayoutAddsUp) {
    // The sizes need one, two and three BER length bytes after the first (130 gives 81 82, 1000
    // gives 82 03 E8), and the fill bytes differ so that frames in the wrong order are noticed.
    const std::vector<std::string> frames{std::string(1000, '\x1F'), std::string(130, '\x2E'),
                                          std::string(144000, '\x3D')};
    struct Case {
        const char* Name;
        Dv_File_Options Options;
    };
    std::vector<Case> cases;
    cases.push_back({"default", {}});
    // A fill item cannot be shorter than 17 bytes, its key and one length byte, so a smaller gap
    // has to run on to a later grid line. With shortest lengths the total also jumps from 16 + 1 +
    // 127 = 144 to 16 + 2 + 128 = 146. The grids lie next to these limits.
    for (const std::uint32_t kag : {2u, 17u, 18u, 146u, 147u, 512u}) {
        Dv_File_Options options;
        options.KAGSize = kag;
        cases.push_back({"kag", options});
    }
    Dv_File_Options options;
    options.Fill_Between = 200;
    options.Element_Type = 0x01;
    cases.push_back({"fill between, element type 1", options});
    // The reset to defaults keeps the settings of one case out of the next.
    options = {};
    options.Primer = false;
    options.KAGSize = 512;
    cases.push_back({"no primer, kag 512", options});
    options = {};
    options.Footer = false;
    options.Header_Status = 1;
    cases.push_back({"open incomplete, no footer", options});
    options = {};
    options.Random_Index_Pack = false;
    cases.push_back({"no random index pack", options});

    for (const Case& c : cases) {
        const Dv_File_Options& o = c.Options;
        SCOPED_TRACE(std::string(c.Name) + ", KAG " + std::to_string(o.KAGSize));
        const std::string file = Dv_File(frames, o);
        const auto elements = Elements(file);
        ASSERT_FALSE(elements.empty());
        // This has to hold before anything else is checked, because the offsets used below come
        // from the same walk.
        ASSERT_EQ(elements.back().End(), file.size()) << "the elements do not fill the file";

        ASSERT_EQ(elements[0].Key_Bytes, Partition_Key(2, o.Header_Status));
        const Partition_Fields header = Read_Partition(Value_Of(file, elements[0]));
        EXPECT_EQ(header.KAGSize, o.KAGSize);
        EXPECT_EQ(header.This_Partition, 0u);
        EXPECT_EQ(header.Body_SID, 1u);
        EXPECT_EQ(header.Operational_Pattern, OP1a_Label());

        std::vector<std::string_view> essence;
        std::uint64_t first_essence = 0;
        // Zero stands for no footer found. It cannot be mistaken for a real offset, as the header
        // partition occupies offset 0.
        std::uint64_t footer = 0;
        std::uint64_t primers = 0;
        std::uint64_t fills = 0;
        std::string_view rip;
        for (const Element_Location& element : elements) {
            if (element.Key_Bytes == Essence_Key(0x18, 0x01, o.Element_Type, 0x01)) {
                if (essence.empty()) first_essence = element.Offset;
                essence.push_back(Value_Of(file, element));
            } else if (element.Key_Bytes == Partition_Key(4, 4)) {
                footer = element.Offset;
                const Partition_Fields read = Read_Partition(Value_Of(file, element));
                // A footer partition names its own offset twice, as this partition and as the
                // footer. Its previous partition is 0 because the header is the only partition
                // before it, and it repeats no header metadata.
                EXPECT_EQ(read.This_Partition, element.Offset);
                EXPECT_EQ(read.Footer_Partition, element.Offset);
                EXPECT_EQ(read.Previous_Partition, 0u);
                EXPECT_EQ(read.Header_Byte_Count, 0u);
            } else if (element.Key_Bytes == Primer_Key()) {
                ++primers;
                // The primer follows the header pack directly. Grid fill therefore belongs after
                // the metadata and never between these two.
                EXPECT_EQ(element.Offset, elements[0].End());
            } else if (element.Key_Bytes == Fill_Key()) {
                ++fills;
            } else if (element.Key_Bytes == Random_Index_Pack_Key()) {
                rip = Value_Of(file, element);
                // The last 4 bytes of the pack hold its whole size, key and length field included,
                // so that a reader can find its start from the end of the file. Equality with the
                // rest of the file also shows that it comes last.
                EXPECT_EQ(Get_Be(rip, rip.size() - 4, 4), file.size() - element.Offset);
            }
        }
        ASSERT_EQ(essence.size(), frames.size());
        for (std::size_t k = 0; k < frames.size(); ++k)
            EXPECT_TRUE(essence[k] == frames[k]) << "frame " << k;
        EXPECT_EQ(primers, o.Primer ? 1u : 0u);
        if (o.Fill_Between) {
            // At least one fill per frame is expected, not an exact number, because grid alignment
            // can add more.
            EXPECT_GE(fills, frames.size());
        }

        // Header metadata: the bytes between the header pack and the first element of the body, fill included.
        const std::uint64_t metadata =
            first_essence - elements[0].End() - (o.Fill_Between ? 16 + 2 + o.Fill_Between : 0);
        // When Fill_Between is set, the fill item ahead of the first frame is taken out of the
        // distance: 16 + 2 + 200 = 218 bytes. The 2 is right only for fills of 128 to 255 bytes.
        // Without a primer the header states 0, even if grid fill follows the pack.
        EXPECT_EQ(header.Header_Byte_Count, o.Primer ? metadata : 0u);
        if (o.KAGSize > 1) {
            // The metadata with its fill must end on a grid line. The footer check also holds in
            // the case without a footer, where the offset is 0.
            EXPECT_EQ((elements[0].End() + metadata) % o.KAGSize, 0u);
            EXPECT_EQ(footer % o.KAGSize, 0u);
        }

        EXPECT_EQ(footer != 0, o.Footer);
        // Without a footer both sides are 0, so an open header has to state 0.
        EXPECT_EQ(header.Footer_Partition, footer);
        EXPECT_EQ(rip.empty(), !o.Random_Index_Pack);
        if (!rip.empty()) {
            // Each entry takes 12 bytes, a 4-byte body SID and an 8-byte offset, and the 4-byte
            // total size follows. With a footer that gives 2 * 12 + 4 = 28. The footer carries no
            // essence, so its entry has SID 0.
            const std::size_t entries = o.Footer ? 2 : 1;
            ASSERT_EQ(rip.size(), 12 * entries + 4);
            EXPECT_EQ(Get_Be(rip, 0, 4), 1u);
            EXPECT_EQ(Get_Be(rip, 4, 8), 0u);
            if (o.Footer) {
                EXPECT_EQ(Get_Be(rip, 12, 4), 0u);
                EXPECT_EQ(Get_Be(rip, 16, 8), footer);
            }
        }
    }
}

TEST(MxfKlvWriter, ElementWalkStopsAtWhatDoesNotFit) {
    const std::string two = Fill_Item(3) + Klv(Fill_Key(), "abcd", 8);
    const auto elements = Elements(two);
    ASSERT_EQ(elements.size(), 2u);
    // The first item is 16 + 1 + 3 = 20 bytes long. The second has a length field of 1 + 8 = 9
    // bytes, so its value starts at 20 + 16 + 9 = 45.
    EXPECT_EQ(elements[1].Offset, 20u);
    EXPECT_EQ(elements[1].Length_Size, 9u);
    EXPECT_EQ(elements[1].Value_Offset(), 45u);
    // With one byte missing, the second element is dropped whole, not returned with a shortened
    // value, and the first is kept.
    EXPECT_EQ(Elements(two.substr(0, two.size() - 1)).size(), 1u);
    // 0x80 states no length at all, and 0x89 announces nine length bytes, which is refused even
    // though all nine are zero. In the last case the length is the largest 64-bit number; adding
    // it to an offset would wrap round to a small end that seems to fit.
    EXPECT_TRUE(Elements(Klv_Raw_Length(Fill_Key(), "\x80", "abc")).empty());
    EXPECT_TRUE(Elements(Klv_Raw_Length(Fill_Key(), "\x89", std::string(9, '\0'))).empty());
    EXPECT_TRUE(Elements(Klv_Raw_Length(Fill_Key(), "\x88\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "")).empty());
}

} // namespace

namespace {

// The local items of a 02.53.01 set value, in order.
std::vector<Local_Item> Items_Of(std::string_view value) {
    std::vector<Local_Item> items;
    // The position never passes the size of the value, because each item is checked before it is
    // stepped over. The unsigned subtractions here and in the size check therefore cannot wrap.
    for (std::uint64_t at = 0; value.size() - at >= 4;) {
        const std::uint64_t size = Get_Be(value, at + 2, 2);
        // An item longer than what is left ends the walk without an error, and the items before it
        // are returned. A caller that needs the whole set to be readable must add up the sizes
        // itself.
        if (size > value.size() - at - 4) break;
        // The value is copied, so the items stay usable after the file string is gone.
        items.push_back({static_cast<std::uint16_t>(Get_Be(value, at, 2)),
                         std::string(value.substr(static_cast<std::size_t>(at + 4), static_cast<std::size_t>(size)))});
        at += 4 + size;
    }
    return items;
}

bool Is_Metadata_Set(const Key& key) {
    // Byte 13 is what keeps index table segments out: they also have 02.53 in bytes 4 and 5, but
    // 0x10 there. Partition packs and the primer already fail on byte 5, which is 0x05. Byte 14,
    // the kind of set, is left open.
    return key[4] == 0x02 && key[5] == 0x53 && key[8] == 0x0D && key[12] == 0x01 && key[13] == 0x01;
}

// The primer entries of a file (tag, UL), in their order.
std::vector<std::pair<std::uint16_t, Key>> Primer_Of(const std::string& file) {
    std::vector<std::pair<std::uint16_t, Key>> entries;
    for (const Element_Location& element : Elements(file)) {
        if (element.Key_Bytes != Primer_Key()) continue;
        const std::string_view value = Value_Of(file, element);
        for (std::uint64_t at = 8; at + 18 <= value.size(); at += 18)
            entries.emplace_back(static_cast<std::uint16_t>(Get_Be(value, at, 2)),
                                 Key_From_Hex(Hex(value.substr(static_cast<std::size_t>(at) + 2, 16))));
    }
    return entries;
}

// The value of a tag among the items; empty when absent.
std::string Item_Value(const std::vector<Local_Item>& items, std::uint16_t local_tag) {
    // The first match wins, and an item with an empty value looks the same as a missing one.
    for (const Local_Item& item : items)
        if (item.Tag == local_tag) return item.Value;
    return {};
}

} // namespace

TEST(MxfKlvWriter, TagUlsAreThoseOfTheMuxerPrimer) {
    std::size_t compared = 0;
    // The fixture string lives only until Primer_Of returns, which is enough because the entries
    // hold copies of the tags and ULs.
    for (const auto& [local_tag, ul] : Primer_Of(trelvox_test::Read_Fixture("mxf-dv25-pal-3.mxf"))) {
        if (local_tag >= 0x8000) continue; // dynamic tags: the file's own
        EXPECT_EQ(Tag_Ul(local_tag), ul) << std::hex << local_tag;
        ++compared;
    }
    // Guards against a primer that was not found or was cut short, with which the loop would
    // compare little or nothing and still pass.
    EXPECT_GT(compared, 90u);
    // Tags the muxer does not write, from the registers.
    EXPECT_EQ(Tag_Ul(tag::TrackName), Key_From_Hex("06.0E.2B.34.01.01.01.02.01.07.01.02.01.00.00.00"));
    EXPECT_EQ(Tag_Ul(tag::PrimaryPackage), Key_From_Hex("06.0E.2B.34.01.01.01.04.06.01.01.04.01.08.00.00"));
    EXPECT_EQ(Tag_Ul(tag::ActiveFormatDescriptor), Key_From_Hex("06.0E.2B.34.01.01.01.05.04.01.03.02.09.00.00.00"));
    // Tag_Ul has no answer for a tag it does not know, nor for the dynamic range from 0x8000,
    // where each file gives its own meaning. It throws instead of returning an empty key.
    EXPECT_THROW(Tag_Ul(0x7FFF), std::invalid_argument);
    EXPECT_THROW(Tag_Ul(0x8000), std::invalid_argument);

    struct Case {
        Key Written;
        const char* Hex_Text;
    };
    const Case keys[] = {
        {Preface_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.2F.00"},
        {Identification_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.30.00"},
        {ContentStorage_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.18.00"},
        {EssenceContainerData_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.23.00"},
        {MaterialPackage_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.36.00"},
        {SourcePackage_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.37.00"},
        {TimelineTrack_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.3B.00"},
        {Sequence_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.0F.00"},
        {SourceClip_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.11.00"},
        {TimecodeComponent_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.14.00"},
        {PictureDescriptor_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.27.00"},
        {CDCIDescriptor_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.28.00"},
        {MultipleDescriptor_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.44.00"},
        {AES3Descriptor_Key(), "06.0E.2B.34.02.53.01.01.0D.01.01.01.01.01.47.00"},
        {Timecode_Data_Definition(), "06.0E.2B.34.04.01.01.01.01.03.02.01.01.00.00.00"},
        {Picture_Data_Definition(), "06.0E.2B.34.04.01.01.01.01.03.02.02.01.00.00.00"},
        {Sound_Data_Definition(), "06.0E.2B.34.04.01.01.01.01.03.02.02.02.00.00.00"},
        {Sub_Descriptors_Ul(), "06.0E.2B.34.01.01.01.09.06.01.01.04.06.10.00.00"},
    };
    for (const Case& c : keys)
        EXPECT_EQ(c.Written, Key_From_Hex(c.Hex_Text)) << c.Hex_Text;
}

TEST(MxfKlvWriter, ItemValuesOfEveryForm) {
    struct Case {
        Local_Item Item;
        std::uint16_t Tag;
        const char* Expected;
    };
    const Case cases[] = {
        {Item_U8(tag::FrameLayout, 1), 0x320C, "01"},
        {Item_U16(tag::RoundedTimecodeBase, 25), 0x1502, "00 19"},
        {Item_U32(tag::TrackNumber, 0x18010100), 0x4804, "18 01 01 00"},
        {Item_U64(tag::StartTimecode, 900000), 0x1501, "00 00 00 00 00 0D BB A0"},
        {Item_Rational(tag::AspectRatio, 4, 3), 0x320E, "00 00 00 04 00 00 00 03"},
        {Item_Text(tag::CompanyName, "FFmpeg", true), 0x3C01, "00 46 00 46 00 6D 00 70 00 65 00 67 00 00"},
        // Two bytes, three bytes and a surrogate pair.
        {Item_Text(tag::TrackName, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA5"), 0x4802, "00 E9 20 AC D8 3C DF A5"},
        {Item_Line_Map(tag::VideoLineMap, 23, 335), 0x320D, "00 00 00 02 00 00 00 04 00 00 00 17 00 00 01 4F"},
        {Item_Uids(tag::DMSchemes, {}), 0x3B0B, "00 00 00 00 00 00 00 10"},
        {{tag::ProductVersion, Product_Version(1, 2, 3, 4, 5)}, 0x3C03, "00 01 00 02 00 03 00 04 00 05"},
        {{tag::ModificationDate, Timestamp(2003, 6, 20, 12, 34, 56, 500)}, 0x3C06, "07 D3 06 14 0C 22 38 7D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Item.Tag, c.Tag);
        EXPECT_EQ(Hex(c.Item.Value), c.Expected) << std::hex << c.Tag;
    }
    // The lead byte promises a second byte that is missing, so the text is refused as broken
    // UTF-8.
    EXPECT_THROW(Utf16_Be("\xC3"), std::invalid_argument);

    const Local_Item uids = Item_Uids(tag::Packages, {Uid(1), Uid(2)});
    // A batch of two is the 8-byte header plus 2 * 16 bytes, with the UIDs in the order given.
    ASSERT_EQ(uids.Value.size(), 8u + 32);
    EXPECT_EQ(Hex(uids.Value.substr(0, 8)), "00 00 00 02 00 00 00 10");
    EXPECT_TRUE(uids.Value.substr(8, 16) == Bytes(Uid(1)));
    EXPECT_TRUE(uids.Value.substr(24) == Bytes(Uid(2)));
    EXPECT_NE(Uid(1), Uid(2));

    const Local_Item umid = Item_Umid(tag::PackageUID, Make_Umid(7));
    // The first 16 bytes are a fixed prefix and the other 16 are the Uid of the same number, so
    // packages with different numbers get different UMIDs.
    ASSERT_EQ(umid.Value.size(), 32u);
    EXPECT_EQ(Hex(umid.Value.substr(0, 16)), "06 0A 2B 34 01 01 01 05 01 01 0D 20 13 00 00 00");
    EXPECT_TRUE(umid.Value.substr(16) == Bytes(Uid(7)));
    EXPECT_EQ(Item_Umid(tag::SourcePackageID, Zero_Umid()).Value, std::string(32, '\0'));

    // The InstanceUID comes first.
    const std::string set = Metadata_Set(TimecodeComponent_Key(), Uid(9), {Item_U16(tag::RoundedTimecodeBase, 30)});
    const auto elements = Elements(set);
    ASSERT_EQ(elements.size(), 1u);
    const auto items = Items_Of(Value_Of(set, elements[0]));
    // One item was passed in and two come out: Metadata_Set adds the InstanceUID itself, and a
    // caller must not add another.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Tag, tag::InstanceUID);
    EXPECT_TRUE(items[0].Value == Bytes(Uid(9)));
    EXPECT_EQ(items[1].Tag, tag::RoundedTimecodeBase);
}

// The whole file with header metadata: its elements fill it, its primer lists exactly the tags its sets use, the
// header byte count covers primer and sets, every strong reference lands on a set of the file, and the chain from
// the preface reaches the essence's track number.
TEST(MxfKlvWriter, MetadataFileWalksCleanlyAndItsPrimerListsEveryTag) {
    const std::vector<std::string> frames(3, std::string(1000, '\x1F'));
    for (const std::uint32_t kag : {1u, 512u}) {
        for (const bool timecode : {true, false}) {
            SCOPED_TRACE("KAG " + std::to_string(kag) + (timecode ? ", time code" : ", no time code"));
            Dv_Metadata_Options metadata;
            metadata.Timecode_Tracks = timecode;
            metadata.Picture_Track_Name = "Picture";
            metadata.Active_Format = 9;
            // Tag 0x8001 is dynamic, so its UL has to be supplied through Dynamic_Tags as well.
            // Tag_Ul knows no dynamic tags, and the primer could not list this one otherwise.
            metadata.Extra_Descriptor_Items = {{0x8001, Uid_Batch({Uid(99)})}};
            Dv_File_Options options;
            options.KAGSize = kag;
            options.Dynamic_Tags = {{0x8001, Sub_Descriptors_Ul()}};
            const std::string file = Dv_Metadata_File(frames, metadata, options);
            const auto elements = Elements(file);
            ASSERT_FALSE(elements.empty());
            ASSERT_EQ(elements.back().End(), file.size());

            std::map<std::uint16_t, std::size_t> used;
            std::map<Key, std::vector<Local_Item>> by_uid;
            std::vector<Key> set_keys;
            std::uint64_t primer_offset = 0;
            std::uint64_t first_essence = 0;
            for (const Element_Location& element : elements) {
                if (element.Key_Bytes == Primer_Key()) primer_offset = element.Offset;
                // Zero means not yet seen, which is unambiguous because offset 0 belongs to the
                // header partition pack. Only the first frame's offset is kept.
                if (element.Key_Bytes == Essence_Key(0x18, 0x01, 0x02, 0x01) && first_essence == 0)
                    first_essence = element.Offset;
                if (!Is_Metadata_Set(element.Key_Bytes)) continue;
                set_keys.push_back(element.Key_Bytes);
                const auto items = Items_Of(Value_Of(file, element));
                // Items_Of stops quietly at an item that does not fit. Comparing 4 bytes of header
                // plus the value of each item with the size of the set shows whether it got to the
                // end.
                std::uint64_t walked = 0;
                for (const Local_Item& item : items) {
                    ++used[item.Tag];
                    walked += 4 + item.Value.size();
                }
                EXPECT_EQ(walked, element.Value_Size) << "set at " << element.Offset;
                ASSERT_FALSE(items.empty());
                ASSERT_EQ(items[0].Tag, tag::InstanceUID);
                Key uid{};
                std::copy(items[0].Value.begin(), items[0].Value.end(), uid.begin());
                // emplace reports false when the UID is already present and keeps the earlier set,
                // so a repeated UID would also hide the later set from the reference checks.
                EXPECT_TRUE(by_uid.emplace(uid, items).second) << "InstanceUID used twice";
            }
            // Leaving out time code removes a track, a sequence and a component from each of the
            // two packages: 2 * 3 = 6 sets, from 19 down to 13.
            EXPECT_EQ(set_keys.size(), timecode ? 19u : 13u);
            EXPECT_EQ(set_keys.front(), Preface_Key());
            EXPECT_EQ(set_keys.back(), CDCIDescriptor_Key());

            const auto primer = Primer_Of(file);
            // Equal counts, together with the check that each listed tag is used, make the two
            // lists the same as long as the primer lists no tag twice.
            ASSERT_EQ(primer.size(), used.size());
            for (const auto& [local_tag, ul] : primer) {
                EXPECT_EQ(used.count(local_tag), 1u) << std::hex << local_tag;
                EXPECT_EQ(ul, local_tag == 0x8001 ? Sub_Descriptors_Ul() : Tag_Ul(local_tag)) << std::hex << local_tag;
            }

            ASSERT_EQ(elements[0].Key_Bytes, Partition_Key(2, 4));
            const Partition_Fields header = Read_Partition(Value_Of(file, elements[0]));
            EXPECT_EQ(primer_offset, elements[0].End());
            // The count starts at the primer, not at the end of the sets, and runs to the first
            // essence element, so any grid fill in between is included.
            EXPECT_EQ(header.Header_Byte_Count, first_essence - primer_offset);
            if (kag > 1) {
                EXPECT_EQ(first_essence % kag, 0u);
            }

            // Strong references: Preface -> Content Storage -> packages -> tracks -> sequences -> components, and
            // the source package's descriptor.
            const auto uid_of = [](const std::string& value, std::size_t at) {
                // Takes the 16 bytes of a UID at a given offset. The value must reach at least 16
                // bytes past it, as nothing is checked here.
                Key uid{};
                std::copy_n(value.begin() + static_cast<std::ptrdiff_t>(at), 16, uid.begin());
                return uid;
            };
            const auto batch = [&uid_of](const std::string& value) {
                // Reads a batch of UIDs after its 8-byte header and checks the stated count
                // against the number that is really there.
                std::vector<Key> uids;
                for (std::size_t at = 8; at + 16 <= value.size(); at += 16)
                    uids.push_back(uid_of(value, at));
                EXPECT_EQ(uids.size(), Get_Be(value, 0, 4));
                return uids;
            };
            // From here on at() does the reference check: a UID that no set carries makes it
            // throw, which fails the test.
            const auto& preface = by_uid.at(Uid(dv_metadata::Preface));
            EXPECT_TRUE(Item_Value(preface, tag::OperationalPattern) == Bytes(OP1a_Label()));
            EXPECT_TRUE(Item_Value(preface, tag::PrimaryPackage) == Bytes(Uid(dv_metadata::MaterialPackage)));
            for (const Key& identification : batch(Item_Value(preface, tag::Identifications)))
                EXPECT_EQ(by_uid.count(identification), 1u);
            const auto& storage = by_uid.at(uid_of(Item_Value(preface, tag::ContentStorage), 0));
            const auto packages = batch(Item_Value(storage, tag::Packages));
            ASSERT_EQ(packages.size(), 2u);
            std::size_t tracks = 0;
            std::uint32_t source_track_number = 0;
            for (const Key& package_uid : packages) {
                const auto& package = by_uid.at(package_uid);
                for (const Key& track_uid : batch(Item_Value(package, tag::Tracks))) {
                    const auto& track = by_uid.at(track_uid);
                    ++tracks;
                    const auto& sequence = by_uid.at(uid_of(Item_Value(track, tag::Sequence), 0));
                    for (const Key& component : batch(Item_Value(sequence, tag::StructuralComponents))) {
                        const auto& items = by_uid.at(component);
                        // Every component of both packages, time code or picture, must last the 3
                        // frames that were written.
                        EXPECT_EQ(Get_Be(Item_Value(items, tag::Duration), 0, 8), 3u);
                        // Only a time-code component has a start, so the item's presence tells the
                        // two kinds apart. Time code sits on track 1.
                        if (!Item_Value(items, tag::StartTimecode).empty()) {
                            EXPECT_EQ(Get_Be(Item_Value(items, tag::StartTimecode), 0, 8), 900000u);
                            EXPECT_EQ(Get_Be(Item_Value(track, tag::TrackID), 0, 4), 1u);
                        }
                    }
                    // The picture track has ID 2 in both runs, so leaving out the time-code track
                    // must not renumber it. If no such track is found, the number stays 0 and the
                    // check after the loops fails.
                    if (package_uid == Uid(dv_metadata::SourcePackage) &&
                        Get_Be(Item_Value(track, tag::TrackID), 0, 4) == 2)
                        source_track_number =
                            static_cast<std::uint32_t>(Get_Be(Item_Value(track, tag::TrackNumber), 0, 4));
                }
            }
            EXPECT_EQ(tracks, timecode ? 4u : 2u);
            EXPECT_EQ(source_track_number, 0x18010201u); // the essence key's last four bytes
            const auto& source = by_uid.at(Uid(dv_metadata::SourcePackage));
            const auto& descriptor = by_uid.at(uid_of(Item_Value(source, tag::Descriptor), 0));
            // The descriptor is tied to the essence through the ID of the picture track in the
            // source package, the same track 2 whose number was read above.
            EXPECT_EQ(Get_Be(Item_Value(descriptor, tag::LinkedTrackID), 0, 4), 2u);
            EXPECT_EQ(Hex(Item_Value(descriptor, tag::ActiveFormatDescriptor)), "09");
            // The material package's clip finds its source by UMID, not by InstanceUID, so both
            // values must be the same 32 bytes.
            EXPECT_TRUE(Item_Value(by_uid.at(Uid(dv_metadata::Material_SourceClip)), tag::SourcePackageID) ==
                        Item_Value(source, tag::PackageUID));
        }
    }
}

// The values the writer puts in the time-code components and the CDCI descriptor by default are those the muxer
// wrote in tests/fixtures/mxf-dv25-tc-3.mxf, byte for byte.
TEST(MxfKlvWriter, DefaultMetadataValuesAreTheMuxers) {
    // Groups the sets of a file by key and keeps file order within each group. The comparison
    // below pairs sets by position, so both files must write sets of one kind in the same order.
    const auto sets_of = [](const std::string& file) {
        std::map<Key, std::vector<std::vector<Local_Item>>> sets;
        for (const Element_Location& element : Elements(file))
            if (Is_Metadata_Set(element.Key_Bytes))
                sets[element.Key_Bytes].push_back(Items_Of(Value_Of(file, element)));
        return sets;
    };
    auto muxer = sets_of(trelvox_test::Read_Fixture("mxf-dv25-tc-3.mxf"));
    // The three frames matter because Duration is among the compared values. Their content does
    // not, as only metadata sets are collected.
    auto written = sets_of(Dv_Metadata_File(std::vector<std::string>(3, std::string(144000, '\0'))));
    struct Case {
        Key Set;
        std::vector<std::uint16_t> Tags;
    };
    // Only values that do not depend on the single file are listed. UIDs and the references made
    // from them are left out, since those differ between writers.
    const Case cases[] = {
        {TimecodeComponent_Key(),
         {tag::DataDefinition, tag::Duration, tag::StartTimecode, tag::RoundedTimecodeBase, tag::DropFrame}},
        {CDCIDescriptor_Key(),
         {tag::LinkedTrackID, tag::SampleRate, tag::EssenceContainer, tag::PictureEssenceCoding, tag::StoredWidth,
          tag::StoredHeight, tag::SampledWidth, tag::SampledHeight, tag::DisplayWidth, tag::DisplayHeight,
          tag::FrameLayout, tag::VideoLineMap, tag::AspectRatio, tag::ComponentDepth, tag::HorizontalSubsampling,
          tag::VerticalSubsampling, tag::BlackRefLevel, tag::WhiteRefLevel, tag::ColorRange}},
        {Sequence_Key(), {tag::DataDefinition, tag::Duration}},
        {TimelineTrack_Key(), {tag::TrackID, tag::EditRate, tag::Origin}},
    };
    for (const Case& c : cases) {
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(muxer[c.Set].size(), written[c.Set].size()) << Hex(Bytes(c.Set));
        for (std::size_t k = 0; k < muxer[c.Set].size(); ++k)
            for (const std::uint16_t local_tag : c.Tags) {
                // A tag missing on one side reads as an empty string and fails against the other
                // side's bytes.
                EXPECT_EQ(Hex(Item_Value(written[c.Set][k], local_tag)), Hex(Item_Value(muxer[c.Set][k], local_tag)))
                    << "set " << Hex(Bytes(c.Set)) << " number " << k << " tag " << std::hex << local_tag;
            }
    }
}

} // namespace mxf_klv_writer_test
