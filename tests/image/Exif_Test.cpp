// Exif/TIFF blocks fed as a sub-parser (as the JPEG, PNG and HEIF parsers hand them over): the directory walk, the
// value texts it keeps, the fields of the filling step, the value and name texts, and damaged blocks.
#include "parsers/image/Exif_Names.h"
#include "parsers/image/File_Exif.h"

#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Tiff_Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace exif_test {

using orbicle::File_Exif;
using orbicle::StreamKind;
using tiff_writer::Block;

namespace {

// Feeds the whole block and finishes inside the constructor, so a test can read fields, kept
// values and the accepted state as soon as the object exists. With item_form set, the block starts
// with a four-byte header length before the TIFF header.
struct Exif_Feed {
    explicit Exif_Feed(const std::string& block, bool item_form = false)
        : Feed(std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::make_unique<File_Exif>())) {
        // The flag decides how the first bytes are read, so it has to be set before Frame hands
        // them over.
        Exif().Header_Length_First = item_form;
        Feed->Frame(block);
        Feed->Finish();
    }
    // The cast holds because the constructor above puts a File_Exif into Sub.
    File_Exif& Exif() { return static_cast<File_Exif&>(*Feed->Sub); }
    std::string Field(StreamKind kind, const char* name) { return Feed->Field(kind, name); }
    // The kept texts of a tag, joined by "|"; "-" when the tag was not kept.
    std::string Kept(std::uint8_t kind, std::uint16_t tag) {
        // Kinds are the numbers the directories are filed under: 0 for IFD0, 5 for IFD1, 6 for
        // Exif, 7 for GPS. Lookup uses find rather than operator[], so asking for a missing
        // directory or tag adds nothing that a later Has_Directory would report.
        const auto directory = Exif().Directory_Values.find(kind);
        if (directory == Exif().Directory_Values.end()) return "-";
        const auto value = directory->second.find(tag);
        if (value == directory->second.end()) return "-";
        std::string text;
        // A tag kept without items and a tag kept with one empty item both give "", unlike the "-"
        // of an absent tag. Two items of which the second is empty give a text that ends in "|".
        for (std::size_t k = 0; k < value->second.size(); ++k)
            text += (k ? "|" : "") + value->second[k].Encode_Utf8();
        return text;
    }
    bool Has_Directory(std::uint8_t kind) { return Exif().Directory_Values.count(kind) != 0; }

    // Owns the feed, which in turn holds the parser that Exif() refers to, so references from
    // Exif() end with this object.
    std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed;
};

// A block whose IFD0 holds the entries (and an Exif directory with the Exif entries, a GPS directory with the GPS
// entries, when given).
std::string Block_Of(bool little, std::vector<tiff_writer::Entry> ifd0,
                     const std::vector<tiff_writer::Entry>& exif = {},
                     const std::vector<tiff_writer::Entry>& gps = {}) {
    // The byte order given here covers the directories and the two pointers, but the entries
    // arrive already encoded. Callers therefore have to build them with a Block of the same order.
    Block b(little);
    // Sub-directories first, then IFD0 pointing at them.
    std::uint32_t exif_at = 0, gps_at = 0;
    // An empty list writes no directory and leaves the offset at 0. That can stand for "none"
    // because the TIFF header occupies offset 0.
    if (!exif.empty()) exif_at = b.Directory(exif);
    if (!gps.empty()) gps_at = b.Directory(gps);
    if (exif_at) ifd0.push_back(b.Long(0x8769, {exif_at}));
    if (gps_at) ifd0.push_back(b.Long(0x8825, {gps_at}));
    // TIFF wants the entries of a directory in ascending tag order, and the two pointers were just
    // appended at the end. An IFD0 holding 0xC612, for example, would otherwise have 0x8769 behind
    // it.
    std::sort(ifd0.begin(), ifd0.end(), [](const auto& a, const auto& c) { return a.Tag < c.Tag; });
    b.First_Directory(b.Directory(ifd0));
    return b.Bytes;
}

// Widens each character with a zero high byte, which is right for ASCII input alone. No terminator
// is added, so a caller that wants one appends two zero bytes.
std::string Utf16le(const std::string& ascii) {
    std::string out;
    for (const char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

} // namespace

// The decimals are not the fewest digits that would be exact: 1/250 is 0.004, yet six are
// expected, and the kept text below is "0.004000" accordingly.
TEST(Exif, RationalDecimals) {
    const struct {
        std::uint32_t N, D;
        int Decimals;
    } cases[] = {{28, 10, 1}, {1, 100, 2}, {72, 1, 0}, {1, 250, 6}, {10, 3, 3}, {100, 3, 2}, {7, 1000, 3}, {123, 7, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Get_Rational_Decimals(c.N, c.D), c.Decimals) << c.N << "/" << c.D;

    // The same ratios go through a real directory here, to show that the kept texts use the
    // decimals checked above. The last entry holds two rationals, so the zero denominator is its
    // second item.
    Block b(true);
    b.First_Directory(b.Directory({b.Rational(0x011A, {{28, 10}}), b.Rational(0x011B, {{1, 100}}),
                                   b.Rational(0x011C, {{72, 1}}), b.Rational(0x011D, {{1, 250}, {0, 0}})}));
    Exif_Feed feed(b.Bytes);
    EXPECT_EQ(feed.Kept(0, 0x011A), "2.8");
    EXPECT_EQ(feed.Kept(0, 0x011B), "0.01");
    EXPECT_EQ(feed.Kept(0, 0x011C), "72");
    // A zero denominator keeps an empty item.
    EXPECT_EQ(feed.Kept(0, 0x011D), "0.004000|");
}

TEST(Exif, TagAndTypeNames) {
    // Names depend on the directory kind as well as the tag: 0x0112 has a name in kind 0 but not
    // in kind 6. A tag without a name becomes four upper-case hex digits with leading zeros, hence
    // "0112" and "ABCD".
    EXPECT_EQ(orbicle::Get_Exif_Tag_Name(0, 0x0112).Encode_Utf8(), "Orientation");
    EXPECT_EQ(orbicle::Get_Exif_Tag_Name(6, 0x829A).Encode_Utf8(), "Exposure time");
    EXPECT_EQ(orbicle::Get_Exif_Tag_Name(7, 0x0002).Encode_Utf8(), "Latitude");
    EXPECT_EQ(orbicle::Get_Exif_Tag_Name(14, 0xB000).Encode_Utf8(), "MP Format Version Number");
    EXPECT_EQ(orbicle::Get_Exif_Tag_Name(6, 0x0112).Encode_Utf8(), "0112");
    EXPECT_EQ(orbicle::Get_Exif_Tag_Name(15, 0xabcd).Encode_Utf8(), "ABCD");
    // A rational (type 5) is two 32-bit numbers, so 8 bytes. Size 0 marks a type that is not
    // known, such as 14.
    EXPECT_EQ(orbicle::Get_Exif_Type_Size(5), 8);
    EXPECT_EQ(orbicle::Get_Exif_Type_Size(129), 1);
    EXPECT_EQ(orbicle::Get_Exif_Type_Size(14), 0);
    EXPECT_STREQ(orbicle::Get_Tiff_Compression_Name(32773), "PackBits");
    EXPECT_STREQ(orbicle::Get_Tiff_Compression_Name(99), "JPEG");
    EXPECT_STREQ(orbicle::Get_Tiff_Compression_Name(52546), "JPEG XL");
    EXPECT_STREQ(orbicle::Get_Tiff_Compression_Name(11), "");
    // The value text also depends on the directory: compression 6 is named in IFD1 (kind 5) and
    // gets no text in the Exif directory (kind 6).
    EXPECT_EQ(orbicle::Get_Exif_Value_Trace_Text(5, 0x0103, 6), "JPEG");
    EXPECT_EQ(orbicle::Get_Exif_Value_Trace_Text(6, 0x0103, 6), "");
    // The flash value is a bit field: bit 0 is fired, bits 1-2 the return light, bits 3-4 the
    // mode, bit 5 no flash function, bit 6 red-eye reduction. 0x19 is 1 + 0x18, so fired in mode 3
    // (auto). 0x5F adds both return bits and bit 6. 0x20 leaves mode 0, "Unknown", with bit 0
    // clear.
    EXPECT_EQ(orbicle::Build_Exif_Flash_Text(0x19), "Auto, Fired");
    EXPECT_EQ(orbicle::Build_Exif_Flash_Text(0x5F), "Auto, Fired, Red-eye reduction, Return detected");
    EXPECT_EQ(orbicle::Build_Exif_Flash_Text(0x20), "Unknown, Did not fire, No flash function");
}

TEST(Exif, Recognition) {
    const std::string good = Block_Of(true, {Block(true).Short(0x0112, {1})});
    // The byte strings hold NULs, so each literal is given with its length; without it the text
    // would stop at the first NUL. In the item form the big-endian length counts the bytes before
    // the TIFF header: 6 for "Exif" and two NULs, or 0 when the header follows at once. The right
    // letters with a length of 4 are still refused.
    const struct {
        const char* Name;
        std::string Bytes;
        bool Item_Form;
        bool Accepted;
    } cases[] = {
        {"little-endian", good, false, true},
        {"big-endian", Block_Of(false, {Block(false).Short(0x0112, {1})}), false, true},
        {"MM then 00 2B", std::string("MM\0+", 4) + std::string(12, '\0'), false, false},
        {"no directory", std::string("II*\0", 4) + std::string(4, '\0'), false, false},
        {"item with identifier", std::string("\0\0\0\6Exif\0\0", 10) + good, true, true},
        {"item without identifier", std::string(4, '\0') + good, true, true},
        {"item with a bad identifier", std::string("\0\0\0\6Exit\0\0", 10) + good, true, false},
        {"item with a header length of 4", std::string("\0\0\0\4Exif", 8) + good, true, false},
    };
    for (const auto& c : cases) {
        Exif_Feed feed(c.Bytes, c.Item_Form);
        EXPECT_EQ(feed.Exif().Is_Accepted(), c.Accepted) << c.Name;
    }
}

TEST(Exif, BlockReadAsAFileInSmallBuffers) {
    Block b(false);
    b.First_Directory(b.Directory({Block::Ascii(0x010E, "A description of some length"), b.Short(0x0112, {8})}));
    trelvox_test::Container_Run<File_Exif> run;
    // Sixteen bytes at a time are fewer than the two directory entries (24 bytes) or the
    // description, so both have to be put together across buffers before they can be read.
    run.Run(b.Bytes, orbicle::No_Value, 16);
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::General, 0, "Description").Encode_Utf8(),
              "A description of some length");
    EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::Image, 0, "Rotation").Encode_Utf8(), "270");
}

TEST(Exif, DirectoryWalk) {
    // An IFD0 without a next-directory offset, followed by data whose first (most significant) byte is not 0: no
    // IFD1 is read. The same block with an offset reads IFD1.
    for (const bool little : {true, false}) {
        for (const bool has_next : {false, true}) {
            Block b(little);
            // With nullopt the directory ends right after its entries, whereas 0 writes a
            // next-directory field that is patched below.
            const std::uint32_t ifd0 =
                b.Directory({b.Short(0x0112, {6})}, has_next ? std::optional<std::uint32_t>(0) : std::nullopt);
            b.First_Directory(ifd0);
            if (has_next) {
                // Next_Field follows the directory written last, so it is saved before the next
                // Directory call, which would move it on to IFD1.
                const std::uint32_t next_field = b.Next_Field;
                b.Patch_U32(next_field, b.Directory({b.Short(0x0103, {6})}));
            } else {
                // One entry makes the directory 2 + 12 = 14 bytes long, so these bytes lie exactly
                // where a next offset would be. In either byte order they read as 0x12000000, far
                // beyond the block, and must be taken for data.
                b.Place(ifd0 + 14, little ? std::string("\0\0\0\x12", 4) : std::string("\x12\0\0\0", 4));
            }
            Exif_Feed feed(b.Bytes);
            EXPECT_EQ(feed.Kept(0, 0x0112), "6");
            EXPECT_EQ(feed.Has_Directory(5), has_next) << little;
        }
    }
}

TEST(Exif, OverlappingValues) {
    // Two values where the first runs into the second: it is cut at the second.
    {
        // The first text takes 11 bytes with its terminator, so it would run from 100 to 111, over
        // the second one at 104. The cut leaves 104 - 100 = 4 bytes, "ABCD". Both offsets are set
        // by hand, and the shared bytes are then placed once.
        Block b(true);
        auto first = Block::Ascii(0x010E, "ABCDEFGHIJ");
        first.Offset = 100;
        auto second = Block::Ascii(0x0131, "KLMNOPQ");
        second.Offset = 104;
        b.First_Directory(b.Directory({first, second}));
        b.Place(100, "ABCDKLMNOPQ" + std::string(1, '\0'));
        Exif_Feed feed(b.Bytes);
        EXPECT_EQ(feed.Kept(0, 0x010E), "ABCD");
        EXPECT_EQ(feed.Kept(0, 0x0131), "KLMNOPQ");
    }
    // Three values, the middle one shifted back by a writer: it moves to follow the first, the sizes adding up to
    // the third offset.
    {
        // 100 + 8 = 108 and 108 + 6 = 114, which is the third offset, so the middle value has to
        // start at 108. Taken at its stated 104 it would begin with "EFG" from the first text, and
        // the first would be cut to "ABCD".
        Block b(false);
        auto first = Block::Ascii(0x010E, "ABCDEFG"); // 8 bytes at 100
        first.Offset = 100;
        auto middle = Block::Ascii(0x010F, "HIJKL"); // 6 bytes, said to be at 104, really at 108
        middle.Offset = 104;
        auto third = Block::Ascii(0x0110, "MNOPQ"); // at 114
        third.Offset = 114;
        b.First_Directory(b.Directory({first, middle, third}));
        b.Place(100, std::string("ABCDEFG\0HIJKL\0MNOPQ\0", 20));
        Exif_Feed feed(b.Bytes);
        EXPECT_EQ(feed.Kept(0, 0x010E), "ABCDEFG");
        EXPECT_EQ(feed.Kept(0, 0x010F), "HIJKL");
        EXPECT_EQ(feed.Kept(0, 0x0110), "MNOPQ");
    }
}

TEST(Exif, ValueInsideItsDirectory) {
    Block b(true);
    auto inside = Block::Ascii(0x010E, "ABCDEFGHIJ");
    // The directory starts at 8, and its entries follow the two-byte count at 10.
    inside.Offset = 10; // the directory's own entries
    b.First_Directory(b.Directory({inside, b.Short(0x0112, {3})}));
    Exif_Feed feed(b.Bytes);
    // The value is dropped without a trace in the kept values, and the walk goes on to the entry
    // after it.
    EXPECT_EQ(feed.Kept(0, 0x010E), "-");
    EXPECT_EQ(feed.Kept(0, 0x0112), "3");
    // 21 is the refused value's offset 10 plus its 11 bytes, terminator included.
    EXPECT_EQ(feed.Exif().Expected_Size, 21u);
}

TEST(Exif, ValueForms) {
    // The numbers differ, so the check below shows that the first sixteen are the ones kept, and
    // in order.
    std::vector<std::uint16_t> twenty;
    for (std::uint16_t k = 1; k <= 20; ++k)
        twenty.push_back(k);
    // Big-endian, so that the little-endian UTF-16 text among the entries cannot come out right
    // merely by following the block's byte order.
    Block b(false);
    b.First_Directory(b.Directory({
        b.Short(0x0111, twenty),
        Block::Ascii(0x0131, "Writer"),
        Block::Bytes_Of(0x9C9B, 1, Utf16le("Sunset") + std::string(2, '\0')),
        b.Long(0x0201, {-5 & 0xFFFFFFFFu}, 9),
        Block::Bytes_Of(0x0002, 7, "abcdef"),
        Block::Bytes_Of(0x02BD, 129, "caf\xC3\xA9"),
        Block::Ascii(0x013B, "bad \xC3 text"),
    }));
    Exif_Feed feed(b.Bytes);
    // 16 of the 20 values are kept, the rest skipped; the values after them are still found.
    EXPECT_EQ(feed.Kept(0, 0x0111), "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16");
    EXPECT_EQ(feed.Kept(0, 0x0131), "Writer");
    // Windows Explorer texts are UTF-16 little-endian even in a big-endian block.
    EXPECT_EQ(feed.Kept(0, 0x9C9B), "Sunset");
    // The entry stores 0xFFFFFFFB under type 9, the signed 32-bit type, so it has to come back as
    // a negative number rather than 4294967291.
    EXPECT_EQ(feed.Kept(0, 0x0201), "-5");
    // Undefined bytes of an ordinary tag are not read.
    EXPECT_EQ(feed.Kept(0, 0x0002), "");
    // Type 129 is UTF-8 text, and its two-byte character is kept unchanged.
    EXPECT_EQ(feed.Kept(0, 0x02BD), "caf\xC3\xA9");
    // Text that is not valid UTF-8 keeps an empty item.
    EXPECT_EQ(feed.Kept(0, 0x013B), "");
    EXPECT_EQ(feed.Field(StreamKind::General, "Title"), "Sunset");
    EXPECT_EQ(feed.Field(StreamKind::General, "Encoded_Application"), "Writer");
}

// Photoshop image resources and IPTC-IIM records carried in IFD0 go to their own parsers: a URL resource fills
// "URL", the IIM datasets are named in the trace; IPTC written as BYTE values stays a plain value.
TEST(Exif, PhotoshopAndIptcBlocks) {
    const trelvox_test::Trace_On trace;
    const std::string url = "http://example.org/x";
    // An image resource is the signature, a two-byte id (0x040B), an empty name padded to two
    // bytes and a four-byte big-endian size. The text has fewer than 128 characters, so the last
    // size byte is enough to hold its length.
    const std::string resource =
        std::string("8BIM\x04\x0B\0\0", 8) + std::string{0, 0, 0, static_cast<char>(url.size())} + url;
    // Each dataset is 0x1C, a record number, a dataset number and a two-byte length. Record 2
    // dataset 25 is a keyword of 5 bytes. Record 1 dataset 90 names the character set, and the
    // escape sequence ESC % G stands for UTF-8.
    const std::string iim =
        std::string("\x1C\x02\x19\0\x05", 5) + "skies" + std::string("\x1C\x01\x5A\0\x03\x1B\x25\x47", 8);
    // The datasets are 10 + 8 = 18 bytes, so two zero bytes fill them up to 20, or five LONG
    // values. The outer remainder avoids adding four bytes to a size that already divides by 4.
    std::string iim_padded = iim + std::string((4 - iim.size() % 4) % 4, '\0');
    for (const bool little : {true, false}) {
        Block b(little);
        // The entry has type LONG, but its bytes are set directly. Passing them as numbers would
        // store them in the block's byte order and scramble the datasets in a little-endian block.
        tiff_writer::Entry iptc = b.Long(0x83BB, {});
        iptc.Count = static_cast<std::uint32_t>(iim_padded.size() / 4);
        iptc.Value = iim_padded;
        b.First_Directory(b.Directory({iptc, Block::Bytes_Of(0x8649, 7, resource)}));
        trelvox_test::Container_Run<File_Exif> run;
        run.Run(b.Bytes);
        ASSERT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::General, "URL"), url) << little;
        EXPECT_NE(run.Trace.find("Application Record - Keywords"), std::string::npos) << run.Trace;
        EXPECT_NE(run.Trace.find("UTF-8"), std::string::npos);
    }
    Block b(true);
    // The same datasets under type 1 instead of LONG. The missing keyword name in the trace shows
    // that the IIM parser was not called.
    b.First_Directory(b.Directory({Block::Bytes_Of(0x83BB, 1, iim)}));
    trelvox_test::Container_Run<File_Exif> run;
    run.Run(b.Bytes);
    EXPECT_EQ(run.Trace.find("Application Record - Keywords"), std::string::npos);
}

TEST(Exif, SkippedValuesAreTraced) {
    const trelvox_test::Trace_On trace;
    std::vector<std::uint16_t> twenty(20, 7);
    Block b(true);
    // Sixteen of the twenty SHORT values are kept, which leaves 4 x 2 = 8 bytes to skip. The
    // second entry is 1000 x 4 = 4000 bytes.
    b.First_Directory(b.Directory({b.Short(0x0111, twenty), b.Long(0x0117, std::vector<std::uint32_t>(1000, 1))}));
    trelvox_test::Container_Run<File_Exif> run;
    run.Run(b.Bytes);
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_NE(trelvox_test::Line_With(run.Trace, "(Not parsed)").find("8 bytes"), std::string::npos) << run.Trace;
    EXPECT_NE(run.Trace.find("Strip byte counts"), std::string::npos);
    // 1000 numbers or more are skipped whole.
    const std::size_t value = run.Trace.find("Strip byte counts (4000 bytes)");
    ASSERT_NE(value, std::string::npos) << run.Trace;
    // The search starts behind the heading just found, so that a "Data:" line of an earlier value
    // cannot satisfy the check.
    EXPECT_NE(trelvox_test::Line_With(run.Trace.substr(value + 1), "Data:").find("(4000 bytes)"), std::string::npos);
    // The tag itself stays in the directory with an empty list; at() would throw if it had been
    // left out.
    EXPECT_EQ(run.Parser.Directory_Values.at(0).at(0x0117).size(), 0u);
}

// Two pointers name one offset, and the directory is filed once, under the kind of the later
// pointer. Kind 6 therefore has no entry at all, not even an empty one.
TEST(Exif, DirectoryQueuedTwiceKeepsSecondKind) {
    Block b(true);
    const std::uint32_t shared = b.Directory({b.Short(0x0001, {7})});
    b.First_Directory(b.Directory({b.Long(0x8769, {shared}), b.Long(0x8825, {shared})}));
    Exif_Feed feed(b.Bytes);
    EXPECT_FALSE(feed.Has_Directory(6));
    EXPECT_EQ(feed.Kept(7, 0x0001), "7");
}

TEST(Exif, Fields) {
    // Used just to encode numbers. Its little-endian order has to match the true passed to
    // Block_Of in the cases below.
    Block le(true);
    const auto ascii = [](std::uint16_t tag, const std::string& text) { return Block::Ascii(tag, text); };
    // Some values depend on others. Sensitivity type 2 selects tag 0x8832, so 400 wins over the
    // 100 in 0x8827; without a type, 0x8827 is used. The recorded date joins three tags: the date,
    // the fraction "45" and the offset "+02:00". An altitude reference of 1 turns 35 into -35m. An
    // exposure program without a name, such as 12, keeps its number as text.
    const struct {
        const char* Name;
        std::string Bytes;
        // Expected fields by name; an empty expected text means that the field must stay unfilled,
        // as with the rotation for orientation 9.
        std::vector<std::pair<const char*, const char*>> General;
        std::vector<std::pair<const char*, const char*>> Image;
    } cases[] = {
        {"orientation 1",
         Block_Of(true, {le.Short(0x0112, {1})}),
         {},
         {{"Rotation", "0"}, {"Rotation/String", ""}, {"Mirror", ""}}},
        {"orientation 6",
         Block_Of(true, {le.Short(0x0112, {6})}),
         {},
         {{"Rotation", "90"}, {"Rotation/String", "90\xC2\xB0"}, {"Mirror", ""}}},
        {"orientation 2", Block_Of(true, {le.Short(0x0112, {2})}), {}, {{"Rotation", "0"}, {"Mirror", "Vertical"}}},
        {"orientation 9", Block_Of(true, {le.Short(0x0112, {9})}), {}, {{"Rotation", ""}}},
        {"exposure 1/250",
         Block_Of(true, {}, {le.Rational(0x829A, {{1, 250}})}),
         {{"ShutterSpeed_Time/String", "1/250 s"}},
         {}},
        {"exposure 2", Block_Of(true, {}, {le.Rational(0x829A, {{2, 1}})}), {{"ShutterSpeed_Time/String", "2 s"}}, {}},
        {"exposure 1/2",
         Block_Of(true, {}, {le.Rational(0x829A, {{1, 2}})}),
         {{"ShutterSpeed_Time/String", "0.5 s"}},
         {}},
        {"exposure program 12", Block_Of(true, {}, {le.Short(0x8822, {12})}), {{"AutoExposureMode", "12"}}, {}},
        {"exposure program 2", Block_Of(true, {}, {le.Short(0x8822, {2})}), {{"AutoExposureMode", "Program AE"}}, {}},
        {"sensitivity type",
         Block_Of(true, {}, {le.Short(0x8827, {100}), le.Short(0x8830, {2}), le.Long(0x8832, {400})}),
         {{"ISOSensitivity", "400"}},
         {}},
        {"sensitivity without type", Block_Of(true, {}, {le.Short(0x8827, {100})}), {{"ISOSensitivity", "100"}}, {}},
        {"recorded date",
         Block_Of(true, {}, {ascii(0x9003, "2020:01:02 03:04:05"), ascii(0x9011, "+02:00"), ascii(0x9291, "45")}),
         {{"Recorded_Date", "2020-01-02 03:04:05.45+02:00"}},
         {}},
        {"exif version", Block_Of(true, {}, {Block::Bytes_Of(0x9000, 7, "0232")}), {{"ExifVersion", "2.32"}}, {}},
        {"DNG version",
         Block_Of(true, {Block::Bytes_Of(0xC612, 1, std::string("\1\4\0\0", 4))}),
         {{"DNGVersion", "1.4.0.0"}},
         {}},
        {"F number", Block_Of(true, {}, {le.Rational(0x829D, {{28, 10}})}), {{"IrisFNumber", "2.8"}}, {}},
        {"focal length",
         Block_Of(true, {}, {le.Rational(0x920A, {{50, 1}})}),
         {{"LensZoomActualFocalLength", "50"}, {"LensZoomActualFocalLength/String", "50 mm"}},
         {}},
        {"exposure bias",
         Block_Of(true, {}, {le.Rational(0x9204, {{1, 3}}, 10)}),
         {{"ExposureBiasValue", "+0.3333"}},
         {}},
        {"flash", Block_Of(true, {}, {le.Short(0x9209, {0x10})}), {{"Flash", "Off, Did not fire"}}, {}},
        {"white balance", Block_Of(true, {}, {le.Short(0xA403, {1})}), {{"AutoWhiteBalanceMode", "Manual"}}, {}},
        {"camera",
         Block_Of(true, {ascii(0x010F, "Maker"), ascii(0x0110, "Model")}),
         {{"Encoded_Hardware_CompanyName", "Maker"}, {"Encoded_Hardware_Model", "Model"}},
         {}},
        {"GPS without altitude",
         Block_Of(true, {}, {},
                  {ascii(0x0001, "N"), le.Rational(0x0002, {{48, 1}, {51, 1}, {2951, 100}}), ascii(0x0003, "E"),
                   le.Rational(0x0004, {{2, 1}, {17, 1}, {4010, 100}})}),
         {{"Recorded_Location", "48\xC2\xB0"
                                "51'29.51\"N 2\xC2\xB0"
                                "17'40.10\"E"}},
         {}},
        {"GPS with altitude below sea level",
         Block_Of(true, {}, {},
                  {ascii(0x0001, "N"), le.Rational(0x0002, {{48, 1}, {51, 1}, {2951, 100}}), ascii(0x0003, "E"),
                   le.Rational(0x0004, {{2, 1}, {17, 1}, {4010, 100}}),
                   Block::Bytes_Of(0x0005, 1, std::string(1, '\1')), le.Rational(0x0006, {{35, 1}})}),
         {{"Recorded_Location", "48\xC2\xB0"
                                "51'29.51\"N 2\xC2\xB0"
                                "17'40.10\"E -35m"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new feed for each case keeps the fields of one block from showing up in the checks of
        // the next.
        Exif_Feed feed(c.Bytes);
        ASSERT_TRUE(feed.Exif().Is_Accepted());
        for (const auto& [name, value] : c.General)
            EXPECT_EQ(feed.Field(StreamKind::General, name), value) << name;
        for (const auto& [name, value] : c.Image)
            EXPECT_EQ(feed.Field(StreamKind::Image, name), value) << name;
    }
}

TEST(Exif, Location) {
    Block le(true);
    // The latitude has degrees and minutes but no seconds, while the longitude is complete.
    const std::string latitude_only_two =
        Block_Of(true, {}, {},
                 {Block::Ascii(0x0001, "N"), le.Rational(0x0002, {{48, 1}, {51, 1}}), Block::Ascii(0x0003, "E"),
                  le.Rational(0x0004, {{2, 1}, {17, 1}, {4010, 100}})});
    Exif_Feed two(latitude_only_two);
    // Without three latitude items no degree text is built. The field falls back to the latitude's
    // items joined by " /", with neither the N nor the longitude.
    EXPECT_EQ(two.Field(StreamKind::General, "Recorded_Location"), "48 /51");

    // A date of several items is their joined text.
    File_Exif exif;
    // The parser was never fed and holds no value under the two tags passed below, so no fraction
    // and no offset can be added to the joined text.
    vosk::WideStringList list;
    list.Set_Separator(0, u" /");
    list.push_back(u"1");
    list.push_back(u"2");
    EXPECT_EQ(exif.Build_Exif_Date_Text(list, 0x9291, 0x9011).Encode_Utf8(), "1 /2");
}

TEST(Exif, Thumbnail) {
    const std::string jpeg = trelvox_test::Read_Fixture("j420.jpg");
    for (const std::uint16_t compression : {6, 1}) {
        SCOPED_TRACE(compression);
        Block b(true);
        const std::uint32_t ifd0 = b.Directory({b.Short(0x0112, {6})});
        b.First_Directory(ifd0);
        // Saved now, because writing IFD1 moves Next_Field away from IFD0.
        const std::uint32_t ifd0_next = b.Next_Field;
        // The thumbnail offset is written as 0 since its place is not known until this directory
        // exists. No length entry is given, so the data can only be bounded by the end of the
        // block.
        const std::uint32_t ifd1 = b.Directory({b.Short(0x0103, {compression}), b.Long(0x0201, {0})});
        b.Patch_U32(ifd0_next, ifd1);
        // The field lies behind the count (2), the first entry (12) and the second entry's tag,
        // type and count (8). The block's size is the offset at which the JPEG will start, so it
        // has to be taken before the bytes are appended.
        b.Patch_U32(ifd1 + 2 + 12 + 8, static_cast<std::uint32_t>(b.Bytes.size()));
        b.Bytes += jpeg;
        Exif_Feed feed(b.Bytes);
        // Stream 0 is the picture that IFD0 describes and stream 1 the thumbnail. The rotation
        // from IFD0 belongs to stream 0.
        ASSERT_EQ(feed.Exif().Count_Streams(StreamKind::Image), 2u);
        EXPECT_EQ(feed.Feed->Field(StreamKind::Image, "Rotation", 0), "90");
        EXPECT_EQ(feed.Feed->Field(StreamKind::Image, "Type", 1), "Thumbnail");
        EXPECT_EQ(feed.Feed->Field(StreamKind::Image, "MuxingMode", 1), "Exif");
        // Format and size come from reading the embedded JPEG, which is expected for compression
        // 6. With compression 1 the stream still has to exist, but these fields are not checked.
        if (compression == 6) {
            EXPECT_EQ(feed.Feed->Field(StreamKind::Image, "Format", 1), "JPEG");
            EXPECT_EQ(feed.Feed->Field(StreamKind::Image, "Width", 1), "64");
            EXPECT_EQ(feed.Feed->Field(StreamKind::Image, "Height", 1), "48");
        }
    }
}

TEST(Exif, UserComment) {
    // The first eight bytes of the value name the character code and the rest is the text.
    // "UNICODE" may hold UTF-8 or UTF-16, here in the block's big-endian order: the pair D83D DE00
    // is U+1F600, or F0 9F 98 80 in UTF-8. Under "ASCII" the byte E9 is read as Latin-1 and
    // becomes C3 A9. JIS and unknown codes leave the comment empty.
    const struct {
        const char* Name;
        std::string Value;
        const char* Comment;
    } cases[] = {
        {"UNICODE holding UTF-8", std::string("UNICODE\0", 8) + "caf\xC3\xA9 au lait", "caf\xC3\xA9 au lait"},
        {"UNICODE holding UTF-16", std::string("UNICODE\0", 8) + std::string("\0H\0i\xD8\x3D\xDE\x00", 8),
         "Hi\xF0\x9F\x98\x80"},
        {"ASCII", std::string("ASCII\0\0\0", 8) + "caf\xE9", "caf\xC3\xA9"},
        {"undefined code", std::string(8, '\0') + "plain", "plain"},
        {"JIS", std::string("JIS\0\0\0\0\0", 8) + "\x1B$B", ""},
        {"other code", std::string("OTHER\0\0\0", 8) + "text", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Exif_Feed feed(Block_Of(false, {}, {Block::Bytes_Of(0x9286, 7, c.Value)}));
        EXPECT_EQ(feed.Field(StreamKind::General, "Comment"), c.Comment);
    }
}

namespace {

// A maker-note directory of (tag, type, 4-byte value) entries in the byte order, without a next offset.
std::string Note_Directory(const Block& b, const std::vector<tiff_writer::Entry>& entries) {
    // Values are written into the entries, so none may exceed 4 bytes; a longer one would wrap the
    // unsigned padding count and make std::string throw. The entries have to be built in the byte
    // order of b as well. A caller that needs a next offset appends its four bytes.
    std::string out = b.U16(static_cast<std::uint16_t>(entries.size()));
    for (const auto& e : entries)
        out += b.U16(e.Tag) + b.U16(e.Type) + b.U32(e.Count) + e.Value + std::string(4 - e.Value.size(), '\0');
    return out;
}

// An Exif block whose Exif directory holds the maker note (out of line, after the directory).
std::string Block_With_Maker_Note(bool little, const std::string& note, std::uint32_t* note_offset = nullptr) {
    Block b(little);
    const std::uint32_t exif = b.Directory({Block::Bytes_Of(0x927C, 7, note)});
    // The note follows the count (2), the single entry (12) and the next offset (4). This holds
    // for notes longer than 4 bytes, since shorter values fit into the entry itself.
    if (note_offset) *note_offset = exif + 2 + 12 + 4;
    b.First_Directory(b.Directory({b.Long(0x8769, {exif})}));
    return b.Bytes;
}

} // namespace

TEST(Exif, MakerNotes) {
    const Block be(false), le(true);
    // Apple: identifier, 2 bytes, "MM", then a big-endian directory at 14.
    const std::string apple =
        std::string("Apple iOS\0\0\1MM", 14) + Note_Directory(be, {be.Short(0x002E, {1})}) + std::string(4, '\0');
    // Nikon: identifier, version, 2 bytes, then a TIFF header whose offsets count from it.
    Block nikon_tiff(true);
    nikon_tiff.First_Directory(nikon_tiff.Directory({nikon_tiff.Short(0x001E, {2}), nikon_tiff.Short(0x0022, {5})}));
    // Ten bytes precede the inner TIFF header, and the offsets inside count from that header, not
    // from the block. The inner part is little-endian in a big-endian block.
    const std::string nikon = std::string("Nikon\0\2\x10\0\0", 10) + nikon_tiff.Bytes;
    // Unknown dialect.
    const std::string other = "PENTAX maker note of no known form";
    // The last case expects empty fields: an unknown note must fill nothing and must not cost the
    // block its acceptance.
    const struct {
        const char* Name;
        std::string Block;
        std::vector<std::pair<const char*, const char*>> General;
        std::vector<std::pair<const char*, const char*>> Image;
    } cases[] = {
        {"Apple", Block_With_Maker_Note(true, apple), {{"CameraType", "Back Normal"}}, {}},
        {"Nikon",
         Block_With_Maker_Note(false, nikon),
         {{"Active_D-Lighting", "High"}},
         {{"colour_primaries", "Adobe RGB"}, {"transfer_characteristics", "Adobe RGB"}}},
        {"other",
         Block_With_Maker_Note(true, other),
         {{"CameraType", ""}, {"Quality", ""}},
         {{"colour_primaries", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Exif_Feed feed(c.Block);
        ASSERT_TRUE(feed.Exif().Is_Accepted());
        for (const auto& [name, value] : c.General)
            EXPECT_EQ(feed.Field(StreamKind::General, name), value) << name;
        for (const auto& [name, value] : c.Image)
            EXPECT_EQ(feed.Field(StreamKind::Image, name), value) << name;
    }
}

TEST(Exif, SonyMakerNoteBehindItsIdentifier) {
    // The entry points just after "SONY DSC " and 3 zero bytes; the directory's offsets count from the block.
    Block b(true);
    const std::uint32_t exif_at = 8;
    // 8 + 2 + 12 + 4 = 26 is the end of the one-entry IFD0 at 8, so the note sits between IFD0 and
    // the Exif directory, which is placed at 108.
    const std::uint32_t note_at = exif_at + 2 + 12 + 4;
    const std::string directory = Note_Directory(b, {b.Long(0x0102, {2}), b.Long(0x0115, {0x20})});
    auto note = Block::Bytes_Of(0x927C, 7, directory);
    note.Offset = note_at + 12;
    b.First_Directory(b.Directory({b.Long(0x8769, {exif_at + 100})}));
    // The Exif directory is written by hand because its value offset must be 26 + 12 = 38, past
    // the identifier. The parser can then recognise the note only by looking at the bytes in front
    // of the value.
    b.Place(exif_at + 100, b.U16(1) + b.U16(0x927C) + b.U16(7) + b.U32(static_cast<std::uint32_t>(directory.size())) +
                               b.U32(note_at + 12) + b.U32(0));
    // The identifier takes 12 bytes, so the directory starts at exactly the offset that the entry
    // names.
    b.Place(note_at, std::string("SONY DSC \0\0\0", 12) + directory);
    Exif_Feed feed(b.Bytes);
    EXPECT_EQ(feed.Field(StreamKind::General, "Quality"), "Fine");
    EXPECT_EQ(feed.Field(StreamKind::General, "AutoWhiteBalanceMode"), "Cloudy");
}

TEST(Exif, CanonMakerNoteOffsetsFromItsFooter) {
    const trelvox_test::Trace_On trace;
    // The note was at offset 5000 of its original file; its value offset counts from there.
    const Block le(true);
    const std::string model = "Canon EOS 5D";
    // One entry whose text of 12 characters and a terminator is said to be at 5018. The 18 bytes
    // are the note's own count, entry and next offset.
    std::string note = le.U16(1) + le.U16(0x0006) + le.U16(2) + le.U32(static_cast<std::uint32_t>(model.size() + 1)) +
                       le.U32(5000 + 18) + le.U32(0);
    note += model + std::string(1, '\0') + std::string(3, '\0');
    // The last eight bytes are a TIFF-like footer that holds the old position of the note.
    // Subtracting it gives 5018 - 5000 = 18, the place of the text within the note; without it the
    // offset would point far beyond this small block.
    note += std::string("II*\0", 4) + le.U32(5000);
    // Read as a file, for the trace.
    trelvox_test::Container_Run<File_Exif> run;
    run.Run(Block_With_Maker_Note(true, note));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_NE(run.Trace.find("Canon Image Type"), std::string::npos) << run.Trace;
    EXPECT_NE(run.Trace.find(model), std::string::npos);
    EXPECT_NE(run.Trace.find("Footer"), std::string::npos);
}

TEST(Exif, MultiPictureIndex) {
    const trelvox_test::Trace_On trace;
    // An entry takes 16 bytes, so 32 bytes hold two. A count of 4294967295 has to be limited to
    // what the value holds, and a missing count gives no entries although the bytes are there.
    const struct {
        const char* Name;
        std::uint32_t Count;
        std::size_t Entry_Bytes;
        std::size_t Entries;
    } cases[] = {{"two entries", 2, 32, 2}, {"count beyond the value", 4294967295u, 32, 2}, {"no count", 0, 32, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Block b(true);
        // The fields of an entry are attribute, image size, data offset and two 16-bit numbers of
        // dependent images.
        std::string entries = b.U32(0x20030000) + b.U32(3000) + b.U32(0) + b.U16(0) + b.U16(0) + b.U32(0x050000) +
                              b.U32(500) + b.U32(3000) + b.U16(0) + b.U16(0);
        entries.resize(c.Entry_Bytes, '\0');
        std::vector<tiff_writer::Entry> fields = {Block::Bytes_Of(0xB000, 7, "0100")};
        if (c.Count) fields.push_back(b.Long(0xB001, {c.Count}));
        fields.push_back(Block::Bytes_Of(0xB002, 7, entries));
        const std::uint32_t directory = b.Directory(fields);
        b.First_Directory(directory);
        // The next offset leads back to the directory just read, so the walk has to stop there
        // instead of listing the entries again.
        b.Patch_U32(b.Next_Field, directory); // the attribute directory names the index itself
        std::vector<orbicle::Mp_Entry> list;
        trelvox_test::Container_Run<File_Exif> run;
        // The parser fills a list owned by the test, so the pointer has to be set before Run. The
        // list is declared ahead of the run and therefore outlives the parser.
        run.Parser.Mp_Entries = &list;
        run.Run(b.Bytes);
        ASSERT_EQ(list.size(), c.Entries);
        if (c.Entries == 2) {
            EXPECT_EQ(list[0].Attribute, 0x20030000u);
            EXPECT_EQ(list[1].Image_Size, 500u);
            EXPECT_EQ(list[1].Data_Offset, 3000u);
            EXPECT_NE(run.Trace.find("MP Entry 2"), std::string::npos);
            EXPECT_EQ(orbicle::Get_Mp_Image_Type_Name(list[0]).Encode_Utf8(), "Primary");
            EXPECT_EQ(orbicle::Get_Mp_Image_Type_Name(list[1]).Encode_Utf8(), "Gain map");
        }
    }
    // 0xA0000000 sets bits 31 and 29, the parent and representative flags; bits 24-26 are zero,
    // which means JPEG; the low 24 bits, 0x030000, are the image type. In the next value the
    // format bits are 1, so "JPEG" is absent.
    EXPECT_EQ(orbicle::Build_Mp_Entry_Attribute_Text(0xA0030000).Encode_Utf8(),
              "Dependent Parent Image, Representative Image, JPEG, Baseline MP Primary Image");
    EXPECT_EQ(orbicle::Build_Mp_Entry_Attribute_Text(0x01010002).Encode_Utf8(),
              "Large Thumbnail, Class 2, Full HD equivalent");
    orbicle::Mp_Entry other;
    // The four bytes spell ASCII letters and are given as the name. 0x02000000 further down holds
    // no printable byte and gives an empty name.
    other.Attribute = 0x41424344;
    EXPECT_EQ(orbicle::Get_Mp_Image_Type_Name(other).Encode_Utf8(), "ABCD");
    other.Attribute = 0x02000000;
    EXPECT_EQ(orbicle::Get_Mp_Image_Type_Name(other).Encode_Utf8(), "");
}

TEST(Exif, ThumbnailsNestedDeep) {
    // A thumbnail holding an Exif block holding a thumbnail ... 100 levels: the reader ends.
    std::string block;
    // Built from the inside out: each turn puts a new outer block in front of what exists. The
    // inner blocks need no change, because their offsets count from their own headers.
    for (int level = 0; level < 100; ++level) {
        Block b(true);
        b.First_Directory(b.Directory({b.Short(0x0112, {1})}));
        const std::uint32_t next = b.Next_Field;
        const std::uint32_t ifd1 = b.Directory({b.Short(0x0103, {1}), b.Long(0x0201, {0})});
        b.Patch_U32(next, ifd1);
        // The offset is the end of this block alone, which is where the earlier blocks start once
        // they are joined on.
        b.Patch_U32(ifd1 + 2 + 12 + 8, static_cast<std::uint32_t>(b.Bytes.size()));
        block = b.Bytes + block;
    }
    Exif_Feed feed(block);
    EXPECT_TRUE(feed.Exif().Is_Accepted());
}

TEST(Exif, DamagedBlocks) {
    // Directories that point at themselves or at each other, huge entry counts, and random blocks end.
    {
        Block b(true);
        const std::uint32_t ifd0 = b.Directory({b.Short(0x0112, {1})});
        b.First_Directory(ifd0);
        // The next offset of IFD0 names IFD0 itself. It must not be read a second time as IFD1,
        // hence no kind 5 below.
        b.Patch_U32(b.Next_Field, ifd0);
        Exif_Feed feed(b.Bytes);
        EXPECT_TRUE(feed.Exif().Is_Accepted());
        EXPECT_FALSE(feed.Has_Directory(5));
    }
    {
        Block b(false);
        const std::uint32_t exif = b.Directory({b.Long(0xA005, {0})});
        const std::uint32_t ifd0 = b.Directory({b.Long(0x8769, {exif})});
        b.First_Directory(ifd0);
        // The value field of the only entry lies behind the count (2) and the entry's tag, type
        // and count (8). It can be filled only now, since IFD0 was written after the Exif
        // directory.
        b.Patch_U32(exif + 2 + 8, ifd0); // the Interoperability pointer back to IFD0
        b.Patch_U32(b.Next_Field, exif);
        Exif_Feed feed(b.Bytes);
        EXPECT_TRUE(feed.Exif().Is_Accepted());
    }
    {
        Block b(true);
        b.First_Directory(8);
        // 65535 entries would need 786420 bytes, but 64 follow. The directory is still filed under
        // kind 0, so at(0) finds it, with no value kept.
        b.Place(8, b.U16(65535) + std::string(64, '\x01'));
        Exif_Feed feed(b.Bytes);
        EXPECT_TRUE(feed.Exif().Is_Accepted());
        EXPECT_EQ(feed.Exif().Directory_Values.at(0).size(), 0u);
    }
    {
        // A count whose size would wrap to 4 bytes in 32 bits is an out-of-line value (beyond the block here), not a
        // value held in the entry.
        Block b(true);
        tiff_writer::Entry wrapping = b.Long(0x0100, {100});
        // 0x40000001 values of 4 bytes are 0x100000004 bytes, which is 4 in 32-bit arithmetic. The
        // size has to be worked out in a wider type, or the entry's own 4 bytes would pass for the
        // value.
        wrapping.Count = 0x40000001;
        b.First_Directory(b.Directory({wrapping, b.Short(0x0112, {3})}));
        Exif_Feed feed(b.Bytes);
        EXPECT_EQ(feed.Kept(0, 0x0100), "-");
        EXPECT_EQ(feed.Kept(0, 0x0112), "3");
    }
    // With a fixed seed mt19937 gives the same numbers on each run, so a failing round can be
    // repeated.
    std::mt19937 random(106);
    const std::string seed = Block_Of(true, {Block::Ascii(0x010E, "Description text"), Block(true).Short(0x0112, {6})},
                                      {Block(true).Rational(0x829A, {{1, 250}})});
    for (int round = 0; round < 300; ++round) {
        std::string bytes = seed;
        // Four bytes are overwritten, from offset 8 on. The header stays intact, so the damage
        // reaches the directories and values instead of ending at recognition.
        for (int k = 0; k < 4; ++k)
            bytes[8 + random() % (bytes.size() - 8)] = static_cast<char>(random());
        // The new length lies between 8 and the full size, both included, so a block may end right
        // after its header or stay whole.
        bytes.resize(8 + random() % (bytes.size() - 7));
        // Acceptance is not checked, as the damage may go either way. A round passes when reading
        // the block and querying a field both come to an end.
        Exif_Feed feed(bytes);
        (void)feed.Field(StreamKind::General, "Description");
    }
}

} // namespace exif_test
