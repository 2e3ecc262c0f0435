// The header-metadata sets that describe the content: Preface and Identification, Content Storage, packages,
// tracks, sequences, source clips and time-code components. Most sets are walked directly on a parser whose current
// element is a value built in memory; one small file goes through the whole parser.
#include "Mxf_Test_Support.h"
#include "support/Klv_Writer.h"

#include <cmath>

namespace mxf_packages_test {

namespace {

using klv_writer::Be16;
using klv_writer::Be32;
using klv_writer::Be64;
using klv_writer::Key;
using klv_writer::Local_Item;
using klv_writer::Local_Set_Value;
using orbicle::File_Mxf;
using orbicle::Mxf_Handler;
using orbicle::StreamKind;

// The byte that Set_Key turns into the full key of a set. In the bench tests the handler is passed
// separately, so the constant and the handler of each Walk call have to be matched by hand; in the
// whole-file test the parser has only the key to go by.
constexpr std::uint8_t Preface_Key = 0x2F;
constexpr std::uint8_t Identification_Key = 0x30;
constexpr std::uint8_t ContentStorage_Key = 0x18;
constexpr std::uint8_t MaterialPackage_Key = 0x36;
constexpr std::uint8_t SourcePackage_Key = 0x37;
constexpr std::uint8_t TimelineTrack_Key = 0x3B;
constexpr std::uint8_t Sequence_Key = 0x0F;
constexpr std::uint8_t SourceClip_Key = 0x11;
constexpr std::uint8_t Timecode_Key = 0x14;

// The sixteen equal bytes a set carries for an InstanceUID or a reference. Uid gives the same
// value as the parser's 128-bit type, so a test writes Uid_Bytes(0x42) into a set and looks the
// record up with Uid(0x42).
std::string Uid_Bytes(std::uint8_t fill) {
    return std::string(16, static_cast<char>(fill));
}

// Multiplying by 0x01 repeated eight times copies the byte into each place of the half: 0x42 gives
// 0x4242424242424242. No carry can occur, since a byte times one still fits its place. With all
// bytes equal, the value does not depend on byte order, so these tests say nothing about how the
// two halves are read.
vosk::Unsigned128 Uid(std::uint8_t fill) {
    const std::uint64_t half = 0x0101010101010101ULL * fill;
    return {half, half};
}

// Big-endian UTF-16 without a terminator: "Ab" becomes 00 41 00 62. Each char becomes one code
// unit with a zero high byte, so the input has to be ASCII; the bytes of a longer UTF-8 sequence
// would turn into separate characters.
std::string Utf16(std::string_view ascii) {
    std::string bytes;
    for (char c : ascii) {
        // A char is appended here, not a string literal: += "\0" would append nothing, because the
        // literal ends at its first zero.
        bytes += '\0';
        bytes += c;
    }
    return bytes;
}

// A batch is a count, an item size and then the items: {0x21, 0x22} gives count 2, size 16 and 32
// bytes of items. The count comes from the list and so always agrees with the items; tests that
// need a wrong or zero count call klv_writer::Batch themselves.
std::string Uid_Batch(std::initializer_list<std::uint8_t> fills) {
    std::string items;
    for (std::uint8_t fill : fills)
        items += Uid_Bytes(fill);
    return klv_writer::Batch(static_cast<std::uint32_t>(fills.size()), 16, items);
}

// Five 16-bit numbers, ten bytes in all. The shorter form, with the last number on one byte, is
// put together by hand where it is tested.
std::string Version(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint16_t e) {
    return Be16(a) + Be16(b) + Be16(c) + Be16(d) + Be16(e);
}

// A parser with an analysis of its own whose current element is a set value placed at a file offset, as the
// payload dispatch hands it, walked with one set handler.
class Set_Bench {
public:
    // The configuration is attached before the input is opened because Open_Input reads options
    // from it. The size of 0x100000 leaves room for the offsets used below, the highest of which
    // is 0x9000.
    Set_Bench() {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(0x100000);
    }

    // Items are laid out in the order given, which lets a test place the InstanceUID first, last
    // or in between. Several calls on one bench add to the same parser records, as when a file
    // repeats its header metadata; key_offset tells the copies apart.
    void Walk(std::uint8_t set, Mxf_Handler handler, const std::vector<Local_Item>& items,
              std::uint64_t key_offset = 0x1000) {
        // A deque leaves its elements where they are when it grows at the end. In a vector, growth
        // could move the strings, and pointers into the values of earlier walks would dangle.
        Values.push_back(Local_Set_Value(items));
        mxf_test::Place_Element(Parser, klv_writer::Set_Key(set), Values.back(), key_offset);
        // Without this reset, items that come before the 0x3C0A item would be read while the
        // identifier of the previous walk's set is still current.
        Parser.Current_InstanceUID = vosk::Unsigned128(); // as the payload dispatch does for every element
        Parser.Walk_Local_Set(handler);
    }

    // Declared before Parser and therefore destroyed after it, since the parser is given the
    // address of this object.
    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    std::deque<std::string> Values; // kept alive while the parser may point into them
};

// ---- Preface and Identification ----

TEST(MxfPackages, PrefaceValuesBeforeItsInstanceUidEndUnderItsRecord) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    // The InstanceUID comes last, so the four other items are read while the parser does not yet
    // know which record they belong to.
    bench.Walk(Preface_Key, &File_Mxf::Parse_Preface,
               {{0x3B03, Uid_Bytes(0x11)},
                {0x3B02, "\x07\xE3\x01\x05\x09\x03\x07\x0A"},
                {0x3B06, Uid_Batch({0x21, 0x22})},
                {0x3B08, Uid_Bytes(0x31)},
                {0x3C0A, Uid_Bytes(0x42)}});
    // The size is checked before operator[] is used, because operator[] adds a record for a key
    // that is missing.
    ASSERT_EQ(parser.Prefaces.size(), 1u);
    EXPECT_TRUE(parser.Preface_InstanceUID.Is_Equal(Uid(0x42)));
    const orbicle::Mxf_Preface& preface = parser.Prefaces[Uid(0x42)];
    EXPECT_TRUE(preface.ContentStorage.Is_Equal(Uid(0x11)));
    EXPECT_TRUE(preface.PrimaryPackage.Is_Equal(Uid(0x31)));
    // The value is a 16-bit year (07 E3 is 2019), one byte each for month, day, hour, minute and
    // second, and a last byte in units of 4 ms: 0A is 10, hence .040.
    EXPECT_EQ(preface.LastModifiedDate.Encode_Utf8(), "2019-01-05 09:03:07.040");
    ASSERT_EQ(preface.Identifications.size(), 2u);
    EXPECT_TRUE(preface.Identifications[1].Is_Equal(Uid(0x22)));

    // The InstanceUID first: the values go straight to the record. A Preface without a PrimaryPackage tag keeps
    // the unset value.
    bench.Walk(Preface_Key, &File_Mxf::Parse_Preface, {{0x3C0A, Uid_Bytes(0x43)}, {0x3B03, Uid_Bytes(0x12)}});
    EXPECT_TRUE(parser.Prefaces[Uid(0x43)].ContentStorage.Is_Equal(Uid(0x12)));
    EXPECT_TRUE(parser.Prefaces[Uid(0x43)].PrimaryPackage.Is_Equal(orbicle::Mxf_Label_Unset));
    // The second Preface gets a record of its own and leaves the first one as it was.
    EXPECT_TRUE(parser.Prefaces[Uid(0x42)].ContentStorage.Is_Equal(Uid(0x11)));
    // The values of the first walk were read before their InstanceUID; once it is known, nothing
    // may remain under the zero key. count is used because operator[] would create the very record
    // being looked for.
    EXPECT_EQ(parser.Prefaces.count(vosk::Unsigned128()), 0u);
}

TEST(MxfPackages, IdentificationTextsAndVersions) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    bench.Walk(Identification_Key, &File_Mxf::Parse_Identification,
               {{0x3C01, Utf16("Maker")},
                {0x3C02, Utf16("Maker Tool")},
                {0x3C03, Version(0, 9, 2, 1, 4)},
                {0x3C04, Utf16("0.9.2")},
                {0x3C07, Be16(1) + Be16(2) + Be16(3) + Be16(4) + "\x05"}, // nine bytes: the release on one byte
                {0x3C08, Utf16("Linux")},
                {0x3C0A, Uid_Bytes(0x51)}});
    ASSERT_EQ(parser.Identifications.size(), 1u);
    const orbicle::Mxf_Identification& id = parser.Identifications[Uid(0x51)];
    EXPECT_EQ(id.CompanyName.Encode_Utf8(), "Maker");
    EXPECT_EQ(id.ProductName.Encode_Utf8(), "Maker Tool");
    // A leading zero is an ordinary number here; only a version that is zero throughout is
    // dropped, as the next walk shows.
    EXPECT_EQ(id.ProductVersion.Encode_Utf8(), "0.9.2.1.4");
    EXPECT_EQ(id.VersionString.Encode_Utf8(), "0.9.2");
    EXPECT_EQ(id.Platform.Encode_Utf8(), "Linux");
    EXPECT_EQ(id.ToolkitVersion.Encode_Utf8(), "1.2.3.4.5");
    EXPECT_FALSE(parser.Product_Is_Alexa_Mini);

    // A version of ten zero bytes says nothing (the finishing then shows the VersionString), a platform that is
    // "Unknown" neither; with a trailing space it is a name.
    bench.Walk(Identification_Key, &File_Mxf::Parse_Identification,
               {{0x3C0A, Uid_Bytes(0x52)},
                {0x3C03, std::string(10, '\0')},
                {0x3C04, Utf16("2.0")},
                {0x3C08, Utf16("Unknown")}});
    bench.Walk(Identification_Key, &File_Mxf::Parse_Identification,
               {{0x3C0A, Uid_Bytes(0x53)}, {0x3C08, Utf16("Unknown ")}});
    EXPECT_EQ(parser.Identifications[Uid(0x52)].ProductVersion.Encode_Utf8(), "");
    EXPECT_EQ(parser.Identifications[Uid(0x52)].VersionString.Encode_Utf8(), "2.0");
    EXPECT_EQ(parser.Identifications[Uid(0x52)].Platform.Encode_Utf8(), "");
    EXPECT_EQ(parser.Identifications[Uid(0x53)].Platform.Encode_Utf8(), "Unknown ");
}

TEST(MxfPackages, OnlyTheExactCameraProductNamesSetTheCameraFlag) {
    // The refused names differ from the accepted ones by a trailing space, by case, by one more
    // character and by a missing word, so a prefix match or a match that ignores case would fail
    // here.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"ALEXA Mini", true},  {"ALEXA Mini LF", true},   {"ALEXA Mini ", false},
        {"alexa mini", false}, {"ALEXA Mini LF2", false}, {"ALEXA", false},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        // A new parser for each name, so that a flag set by one row cannot show up in the next.
        Set_Bench bench;
        bench.Walk(Identification_Key, &File_Mxf::Parse_Identification,
                   {{0x3C0A, Uid_Bytes(0x51)}, {0x3C02, Utf16(name)}});
        EXPECT_EQ(bench.Parser.Product_Is_Alexa_Mini, expected);
        // The product name is stored as written whether or not it sets the flag.
        EXPECT_EQ(bench.Parser.Identifications[Uid(0x51)].ProductName.Encode_Utf8(), name);
    }
}

// ---- Content Storage and packages ----

TEST(MxfPackages, ContentStorageReadAgainKeepsTheLastPackageList) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    bench.Walk(ContentStorage_Key, &File_Mxf::Parse_ContentStorage,
               {{0x3C0A, Uid_Bytes(0x61)}, {0x1901, Uid_Batch({0x71, 0x72})}});
    bench.Walk(ContentStorage_Key, &File_Mxf::Parse_ContentStorage,
               {{0x3C0A, Uid_Bytes(0x61)}, {0x1901, Uid_Batch({0x73})}}, 0x8000);
    // The second batch replaces the first: 0x71 and 0x72 are gone and only 0x73 is left. The track
    // list of a package behaves differently and grows with each reading.
    ASSERT_EQ(parser.ContentStorages[Uid(0x61)].Packages.size(), 1u);
    EXPECT_TRUE(parser.ContentStorages[Uid(0x61)].Packages[0].Is_Equal(Uid(0x73)));

    // A count of 0 empties the list; a batch whose items do not fit is refused, and the list stays empty.
    bench.Walk(ContentStorage_Key, &File_Mxf::Parse_ContentStorage,
               {{0x3C0A, Uid_Bytes(0x61)}, {0x1901, klv_writer::Batch(0, 16, "")}});
    EXPECT_TRUE(parser.ContentStorages[Uid(0x61)].Packages.empty());
    // The batch announces 1000000 items of 16 bytes, 16000000 bytes in all, and holds one. If the
    // reader took what is there, 0x74 would appear in the list; the batch is refused as a whole.
    bench.Walk(ContentStorage_Key, &File_Mxf::Parse_ContentStorage,
               {{0x3C0A, Uid_Bytes(0x61)}, {0x1901, klv_writer::Batch(1000000, 16, Uid_Bytes(0x74))}});
    EXPECT_TRUE(parser.ContentStorages[Uid(0x61)].Packages.empty());
}

TEST(MxfPackages, SourcePackageIsMarkedAndListsItsTracksAgainWhenRepeated) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    // A package identifier of 32 bytes. The first sixteen (0x06) are expected in PackageUID_Low
    // and the last sixteen (0x77) in PackageUID_High; the different fills would reveal swapped
    // halves.
    const std::string umid = std::string(16, '\x06') + Uid_Bytes(0x77);
    const std::vector<Local_Item> items = {
        {0x4401, umid}, {0x4403, Uid_Batch({0x81, 0x82})}, {0x4701, Uid_Bytes(0x91)}, {0x3C0A, Uid_Bytes(0x71)}};
    bench.Walk(SourcePackage_Key, &File_Mxf::Parse_SourcePackage, items);
    bench.Walk(MaterialPackage_Key, &File_Mxf::Parse_MaterialPackage,
               {{0x3C0A, Uid_Bytes(0x72)}, {0x4403, Uid_Batch({0x83})}});
    // The repetition has its InstanceUID first and carries only a track list, so it adds to the
    // record already there instead of taking its place.
    bench.Walk(SourcePackage_Key, &File_Mxf::Parse_SourcePackage,
               {{0x3C0A, Uid_Bytes(0x71)}, {0x4403, Uid_Batch({0x81})}}, 0x8000);

    const orbicle::Mxf_Package& source = parser.Packages[Uid(0x71)];
    EXPECT_TRUE(source.IsSourcePackage);
    // The descriptor was given only in the first reading and survives the repetition, which has no
    // 0x4701 item.
    EXPECT_TRUE(source.Descriptor.Is_Equal(Uid(0x91)));
    EXPECT_TRUE(source.PackageUID_High.Is_Equal(Uid(0x77)));
    EXPECT_TRUE(source.PackageUID_Low.Is_Equal(Uid(0x06)));
    // Two tracks from the first reading and one from the repetition make three. 0x81 is listed
    // twice, so code that goes through Tracks must cope with duplicates.
    EXPECT_EQ(source.Tracks.size(), 3u);
    EXPECT_FALSE(parser.Packages[Uid(0x72)].IsSourcePackage);
    EXPECT_EQ(parser.Packages.count(vosk::Unsigned128()), 0u);
}

// ---- Tracks ----

TEST(MxfPackages, EditRateAndFractionalFlag) {
    struct Case {
        std::uint32_t Numerator;
        std::uint32_t Denominator;
        double Rate;
        bool Fractional;
    };
    // The flag follows the quotient, not the denominator: 50/2 is exactly 25 and is not
    // fractional, while 30000/1001 is about 29.97 and is. A denominator of 0 gives a rate of 0
    // without a division.
    const std::vector<Case> cases = {
        {30000, 1001, 30000.0 / 1001, true}, {25, 1, 25, false}, {50, 2, 25, false}, {0, 0, 0, false}, {1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Numerator) + "/" + std::to_string(c.Denominator));
        Set_Bench bench;
        bench.Walk(TimelineTrack_Key, &File_Mxf::Parse_TimelineTrack,
                   {{0x3C0A, Uid_Bytes(0x20)}, {0x4B01, Be32(c.Numerator) + Be32(c.Denominator)}});
        EXPECT_DOUBLE_EQ(bench.Parser.Tracks[Uid(0x20)].EditRate, c.Rate);
        EXPECT_EQ(bench.Parser.Has_Fractional_EditRate, c.Fractional);
    }
}

TEST(MxfPackages, TrackNumberLookUpAndTheGenericTrackRules) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    // The track of the greater InstanceUID is read first: the answer follows the key order, not the reading order.
    bench.Walk(TimelineTrack_Key, &File_Mxf::Parse_TimelineTrack,
               {{0x3C0A, Uid_Bytes(0x30)}, {0x4801, Be32(3)}, {0x4804, Be32(0x15010500)}});
    bench.Walk(TimelineTrack_Key, &File_Mxf::Parse_TimelineTrack,
               {{0x3C0A, Uid_Bytes(0x20)},
                {0x4801, Be32(2)},
                {0x4801, Be32(9)},
                {0x4804, Be32(0x15010500)},
                {0x4804, Be32(0)}});
    // Both tracks carry the number 0x15010500. The answer is TrackID 3, from InstanceUID 0x30, so
    // the last match in key order wins even though that track was read first.
    EXPECT_EQ(parser.Find_TrackID_By_TrackNumber(0x15010500), 3u);
    // 0xFFFFFFFF is the answer when no track has the number, so callers have to test for it before
    // using the result as a TrackID.
    EXPECT_EQ(parser.Find_TrackID_By_TrackNumber(0x15010600), 0xFFFFFFFFu);
    // The first TrackID wins; a TrackNumber of 0 does not replace a known one.
    EXPECT_EQ(parser.Tracks[Uid(0x20)].TrackID, 2u);
    EXPECT_EQ(parser.Tracks[Uid(0x20)].TrackNumber, 0x15010500u);
    EXPECT_TRUE(parser.TrackNumber_Seen);

    // A track without a TrackNumber item matches no essence number, 0 included.
    bench.Walk(TimelineTrack_Key, &File_Mxf::Parse_TimelineTrack, {{0x3C0A, Uid_Bytes(0x10)}, {0x4801, Be32(1)}});
    EXPECT_EQ(parser.Find_TrackID_By_TrackNumber(0), 0xFFFFFFFFu);
}

TEST(MxfPackages, TrackRepeatedWithItsInstanceUidLastTakesTheRepetitionsValues) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    bench.Walk(TimelineTrack_Key, &File_Mxf::Parse_TimelineTrack,
               {{0x3C0A, Uid_Bytes(0x20)},
                {0x4801, Be32(1)},
                {0x4802, Utf16("Video")},
                {0x4803, Uid_Bytes(0xA1)},
                {0x4804, Be32(0x15010500)},
                {0x4B01, Be32(25) + Be32(1)},
                {0x4B02, Be64(10)}});
    // With the InstanceUID last, the items are gathered apart from the known track, and the
    // gathered record then takes its place as a whole. The rule that the first TrackID wins holds
    // within one record, so here TrackID 2 does replace 1.
    bench.Walk(TimelineTrack_Key, &File_Mxf::Parse_TimelineTrack,
               {{0x4801, Be32(2)},
                {0x4803, Uid_Bytes(0xA2)},
                {0x4804, Be32(0x15010600)},
                {0x4B01, Be32(50) + Be32(1)},
                {0x3C0A, Uid_Bytes(0x20)}},
               0x8000);
    ASSERT_EQ(parser.Tracks.size(), 1u);
    const orbicle::Mxf_Track& track = parser.Tracks[Uid(0x20)];
    EXPECT_EQ(track.TrackID, 2u);
    EXPECT_EQ(track.TrackNumber, 0x15010600u);
    EXPECT_TRUE(track.Sequence.Is_Equal(Uid(0xA2)));
    EXPECT_EQ(track.EditRate, 50.0);
    // Origin and TrackName were 10 and "Video" in the first reading. The repetition leaves them
    // out, so they fall back to their unset values instead of being carried over.
    EXPECT_EQ(track.Origin, 0);
    EXPECT_TRUE(track.TrackName.empty());
}

// ---- Sequences and source clips ----

TEST(MxfPackages, SequenceKeepsTheLastBatchAndSourceClipTheFirstSourceTrackId) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    bench.Walk(Sequence_Key, &File_Mxf::Parse_Sequence,
               {{0x3C0A, Uid_Bytes(0xB0)}, {0x1001, Uid_Batch({0xB1, 0xB2})}, {0x0202, Be64(100)}});
    bench.Walk(Sequence_Key, &File_Mxf::Parse_Sequence, {{0x3C0A, Uid_Bytes(0xB0)}, {0x1001, Uid_Batch({0xB3})}},
               0x8000);
    ASSERT_EQ(parser.Components[Uid(0xB0)].StructuralComponents.size(), 1u);
    EXPECT_TRUE(parser.Components[Uid(0xB0)].StructuralComponents[0].Is_Equal(Uid(0xB3)));
    // The second reading has no 0x0202 item and puts its InstanceUID first, so the duration of the
    // first reading stays while the batch is replaced.
    EXPECT_EQ(parser.Components[Uid(0xB0)].Duration, 100);

    const std::string umid_a = std::string(16, '\x06') + Uid_Bytes(0xC1);
    const std::string umid_b = std::string(16, '\x06') + Uid_Bytes(0xC2);
    // Items: InstanceUID at value offset 0 (4 + 16 bytes), the first SourceTrackID value at 20 + 4.
    bench.Walk(SourceClip_Key, &File_Mxf::Parse_SourceClip,
               {{0x3C0A, Uid_Bytes(0xB1)},
                {0x1102, Be32(2)},
                {0x1101, umid_a},
                {0x1102, Be32(5)},
                {0x1101, umid_b},
                {0x1201, Be64(0)}},
               0x2000);
    const orbicle::Mxf_Component& clip = parser.Components[Uid(0xB1)];
    EXPECT_EQ(clip.SourceTrackID, 2u);
    // The position is that of the item's value in the file: 0x2000 for the key, 20 bytes of key
    // and length, then 24 bytes into the value, which gives 0x202C. It belongs to the
    // SourceTrackID that was kept, not to the later one with value 5.
    EXPECT_EQ(clip.SourceTrackID_FileOffset, 0x2000 + 20 + 24);
    // The two repeated items follow opposite rules: the last package identifier wins, while the
    // first SourceTrackID does.
    EXPECT_TRUE(clip.SourcePackageID_High.Is_Equal(Uid(0xC2)));
    EXPECT_TRUE(clip.SourcePackageID_Low.Is_Equal(Uid(0x06)));
}

// ---- Time-code components ----

TEST(MxfPackages, ReferenceTimeCodeDoesNotDependOnTheTagOrder) {
    // Each of the three tags comes first once and last once, so the reference has to be worked out
    // whichever item completes it. The InstanceUID stays in front in all three orders.
    const std::vector<std::vector<std::uint16_t>> orders = {
        {0x1502, 0x1501, 0x1503}, {0x1501, 0x1503, 0x1502}, {0x1503, 0x1502, 0x1501}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.front());
        Set_Bench bench;
        auto& parser = bench.Parser;
        std::vector<Local_Item> items = {{0x3C0A, Uid_Bytes(0xD1)}};
        // The item lengths differ by tag: eight bytes for the start frame 0x1501, two for the base
        // 0x1502 and one for the drop-frame flag 0x1503.
        for (std::uint16_t tag : order)
            items.push_back({tag, tag == 0x1501 ? Be64(90) : tag == 0x1502 ? Be16(30) : std::string("\x01")});
        bench.Walk(Timecode_Key, &File_Mxf::Parse_TimecodeComponent, items, 0x3000);

        EXPECT_TRUE(parser.TimeCode_Reference.Is_Set());
        EXPECT_EQ(parser.TimeCode_Reference.StartTimecode, 90);
        EXPECT_EQ(parser.TimeCode_Reference.RoundedTimecodeBase, 30);
        EXPECT_TRUE(parser.TimeCode_Reference.DropFrame);
        EXPECT_TRUE(parser.TimeCode_Reference.InstanceUID.Is_Equal(Uid(0xD1)));
        // 90 frames at a base of 30 are 3 seconds; the drop-frame flag brings in the factor
        // 1001/1000, giving 3.003.
        EXPECT_NEAR(parser.TimeCode_Reference_Seconds, 3.003, 1e-9);
        // The same time in nanoseconds. It goes to the parser's current timing and also to the
        // configuration, where it is the start time of events.
        EXPECT_EQ(parser.Timing_Current.DTS, 3003000000u);
        EXPECT_EQ(bench.Config.Event_Start_Time, 3003000000u);

        const orbicle::Mxf_Timecode& component = parser.Components[Uid(0xD1)].Timecode;
        EXPECT_EQ(component.StartTimecode, 90);
        EXPECT_EQ(component.RoundedTimecodeBase, 30);
        EXPECT_TRUE(component.DropFrame);
        const auto& occurrences = parser.TimeCodes[Uid(0xD1)].Occurrences;
        ASSERT_EQ(occurrences.size(), 1u);
        // The place noted is the start of the set's value, 0x3000 plus 20 bytes of key and length,
        // and not that of the StartTimecode item. It is therefore the same for all three orders.
        EXPECT_EQ(occurrences[0], std::make_pair(std::int64_t(0x3000 + 20), std::int64_t(90)));
    }
}

TEST(MxfPackages, EachTimecodeComponentStartsTheReferenceAgain) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    bench.Walk(Timecode_Key, &File_Mxf::Parse_TimecodeComponent,
               {{0x3C0A, Uid_Bytes(0xD1)}, {0x1501, Be64(90)}, {0x1502, Be16(30)}});
    EXPECT_NEAR(parser.TimeCode_Reference_Seconds, 3.0, 1e-9); // no DropFrame item: no 1001/1000

    // A base of 0 gives no reference time code and nothing is divided by it.
    bench.Walk(Timecode_Key, &File_Mxf::Parse_TimecodeComponent,
               {{0x3C0A, Uid_Bytes(0xD2)}, {0x1501, Be64(90)}, {0x1502, Be16(0)}, {0x1503, std::string("\x01")}});
    // The reference of the first component does not live on: the second one starts from unset
    // values, and the seconds and the DTS return to 0 with it.
    EXPECT_FALSE(parser.TimeCode_Reference.Is_Set());
    EXPECT_EQ(parser.TimeCode_Reference_Seconds, 0.0);
    EXPECT_EQ(parser.Timing_Current.DTS, 0u);
    EXPECT_EQ(parser.Components[Uid(0xD2)].Timecode.RoundedTimecodeBase, 0);
    EXPECT_EQ(parser.Components[Uid(0xD2)].Timecode.Get_Seconds(0, false), 0.0);

    // The same set read again (the footer) adds a second place to its list; a StartTimecode of all ones is kept
    // in the component but gives no reference.
    bench.Walk(Timecode_Key, &File_Mxf::Parse_TimecodeComponent,
               {{0x3C0A, Uid_Bytes(0xD1)}, {0x1502, Be16(30)}, {0x1501, Be64(~std::uint64_t(0))}}, 0x9000);
    EXPECT_EQ(parser.TimeCodes[Uid(0xD1)].Occurrences.size(), 2u);
    // The start frame is a signed 64-bit number, so all ones read as -1. The component takes this
    // value over the 90 of its first reading.
    EXPECT_EQ(parser.Components[Uid(0xD1)].Timecode.StartTimecode, -1);
    EXPECT_FALSE(parser.TimeCode_Reference.Is_Set());
    EXPECT_EQ(parser.TimeCode_Reference_Seconds, 0.0);
}

TEST(MxfPackages, TimecodeSeconds) {
    orbicle::Mxf_Timecode timecode;
    EXPECT_FALSE(timecode.Is_Set());
    timecode.StartTimecode = 90;
    // A start frame alone is not enough: the time code counts as set only once the base is known
    // too.
    EXPECT_FALSE(timecode.Is_Set());
    timecode.RoundedTimecodeBase = 25;
    EXPECT_TRUE(timecode.Is_Set());
    // The first argument is a number of frames added to the start: (90 + 10) / 25 is 4 seconds.
    EXPECT_DOUBLE_EQ(timecode.Get_Seconds(10, false), 4.0);
    // The second argument alone applies the factor 1001/1000, here with DropFrame still false: 4 *
    // 1.001 is 4.004.
    EXPECT_NEAR(timecode.Get_Seconds(10, true), 4.004, 1e-9);
    // Drop-frame: 00:01:00;02 is frame 1800 of the count at 30000/1001.
    timecode.RoundedTimecodeBase = 30;
    timecode.DropFrame = true;
    timecode.StartTimecode = 1800;
    // The result is 60.06 seconds. The factor is applied once although both the argument and
    // DropFrame ask for it. Drop-frame counting skips labels and not frames, so the frame count
    // needs no other correction.
    EXPECT_NEAR(timecode.Get_Seconds(0, true), 1800 * 1.001 / 30, 1e-6);
}

TEST(MxfPackages, MaterialPackageTimeCodeOptionIsReadAtInputStart) {
    orbicle::Analysis_Config config;
    config.Set_File_Mxf_TimeCodeFromMaterialPackage(true);
    File_Mxf parser;
    parser.Attach_Analysis(&config, nullptr);
    parser.Open_Input(1000);
    EXPECT_TRUE(parser.Timecode_From_MaterialPackage);
    config.Set_File_Mxf_TimeCodeFromMaterialPackage(false);
    // The option is taken over when an input is opened, so a change to the configuration needs
    // another Open_Input to reach the parser.
    parser.Open_Input(1000);
    EXPECT_FALSE(parser.Timecode_From_MaterialPackage);
}

// ---- A whole file ----

// Header metadata in the header partition, and again in the footer: the Content Storage with another package list,
// the track with its InstanceUID last.
TEST(MxfPackages, HeaderMetadataOfAWholeFile) {
    // Switched on before the run is made, because the last checks of this test count lines of its
    // trace.
    mxf_test::Trace_On trace;
    // The Preface 0x01 refers to the Content Storage 0x02, the primary package 0x03 and the
    // Identification 0x05; the storage lists packages 0x03 and 0x04, and package 0x03 lists track
    // 0x06. No set refers to the time-code component 0x07, which still supplies the reference time
    // code.
    const std::string sets_header =
        klv_writer::Local_Set(klv_writer::Set_Key(Preface_Key), {{0x3C0A, Uid_Bytes(0x01)},
                                                                 {0x3B03, Uid_Bytes(0x02)},
                                                                 {0x3B08, Uid_Bytes(0x03)},
                                                                 {0x3B06, Uid_Batch({0x05})}}) +
        klv_writer::Local_Set(klv_writer::Set_Key(Identification_Key),
                              {{0x3C0A, Uid_Bytes(0x05)}, {0x3C02, Utf16("ALEXA Mini LF")}}) +
        klv_writer::Local_Set(klv_writer::Set_Key(ContentStorage_Key),
                              {{0x3C0A, Uid_Bytes(0x02)}, {0x1901, Uid_Batch({0x03, 0x04})}}) +
        klv_writer::Local_Set(klv_writer::Set_Key(MaterialPackage_Key),
                              {{0x3C0A, Uid_Bytes(0x03)}, {0x4402, Utf16("Clip")}, {0x4403, Uid_Batch({0x06})}}) +
        klv_writer::Local_Set(klv_writer::Set_Key(SourcePackage_Key),
                              {{0x3C0A, Uid_Bytes(0x04)}, {0x4402, Utf16("Tape")}}) +
        klv_writer::Local_Set(klv_writer::Set_Key(TimelineTrack_Key), {{0x3C0A, Uid_Bytes(0x06)},
                                                                       {0x4801, Be32(1)},
                                                                       {0x4802, Utf16("Timecode")},
                                                                       {0x4B01, Be32(30000) + Be32(1001)}}) +
        klv_writer::Local_Set(klv_writer::Set_Key(Timecode_Key),
                              {{0x3C0A, Uid_Bytes(0x07)}, {0x1502, Be16(30)}, {0x1501, Be64(90)}});
    const std::string sets_footer =
        klv_writer::Local_Set(klv_writer::Set_Key(ContentStorage_Key),
                              {{0x3C0A, Uid_Bytes(0x02)}, {0x1901, Uid_Batch({0x04})}}) +
        klv_writer::Local_Set(klv_writer::Set_Key(TimelineTrack_Key),
                              {{0x4801, Be32(2)}, {0x4B01, Be32(25) + Be32(1)}, {0x3C0A, Uid_Bytes(0x06)}});
    // The primer has no entries, and the tags used here are recognised all the same.
    const std::string primer = klv_writer::Primer_Pack({});

    klv_writer::Partition_Fields header;
    // The count covers the primer and the sets but not the partition pack itself, since the parser
    // measures the header metadata from the end of the pack.
    header.Header_Byte_Count = primer.size() + sets_header.size();
    std::string file = klv_writer::Partition_Pack(2, 4, header) + primer + sets_header;
    klv_writer::Partition_Fields footer;
    // Taken before the footer is appended, so that the size of the file so far is the offset at
    // which the footer begins.
    footer.This_Partition = file.size();
    footer.Header_Byte_Count = primer.size() + sets_footer.size();
    file += klv_writer::Partition_Pack(4, 4, footer) + primer + sets_footer;

    mxf_test::Mxf_Run run(1.0F);
    run.Run(file);
    auto& parser = run.Parser;
    EXPECT_TRUE(parser.Preface_InstanceUID.Is_Equal(Uid(0x01)));
    EXPECT_TRUE(parser.Product_Is_Alexa_Mini);
    // The list of the footer replaced the one of the header, which also had 0x03.
    ASSERT_EQ(parser.ContentStorages[Uid(0x02)].Packages.size(), 1u);
    EXPECT_TRUE(parser.ContentStorages[Uid(0x02)].Packages[0].Is_Equal(Uid(0x04)));
    const orbicle::Mxf_Track& track = parser.Tracks[Uid(0x06)];
    EXPECT_EQ(track.TrackID, 2u);
    EXPECT_EQ(track.EditRate, 25.0);
    EXPECT_TRUE(track.TrackName.empty());
    EXPECT_TRUE(parser.Has_Fractional_EditRate); // set by the header's track, never cleared
    // 90 / 30 without a drop-frame item. The header's track at 30000/1001 does not bring in the
    // factor 1001/1000; that depends on the component's own flag.
    EXPECT_NEAR(parser.TimeCode_Reference_Seconds, 3.0, 1e-9);
    // Both names appear although the footer's storage lists only 0x04: a shorter list does not
    // remove a package already read.
    EXPECT_EQ(run.Field(StreamKind::General, "PackageName"), "Clip / Tape");

    // The marks of the sets reachable from the Preface.
    EXPECT_EQ(mxf_test::Count_Of(run.Trace, "Valid from Preface"), 2u);
    EXPECT_NE(mxf_test::Line_With(run.Trace, "Primary package"), "");
    // Only package 0x04 is marked, as the marks follow the list that was read last; the header's
    // list would have given two.
    EXPECT_EQ(mxf_test::Count_Of(run.Trace, "Valid from Content storage"), 1u);
    EXPECT_EQ(mxf_test::Count_Of(run.Trace, "Valid from Package"), 2u);
}

} // namespace

} // namespace mxf_packages_test
