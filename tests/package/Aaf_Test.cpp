// AAF files: the compound-file walk (header FAT list, DIFAT, MiniFAT, directory, mini and regular streams, sector
// shifts, loops, large and sparse files), the property sets and their locators, and the referenced files they name
// (resolved inside the AAF file's folder, missing and refused names).
#include "parsers/package/aaf/File_Aaf.h"
#include "refs/Refs_Test_Support.h"
#include "support/Cfb_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace aaf_test {

using orbicle::StreamKind;
using refs_test::Analyse;
using trelvox_test::Cfb_Writer;
using trelvox_test::Count_Of;

namespace {

using Properties = std::vector<std::pair<std::uint16_t, std::string>>;

// Builds a stream whose property set holds one locator per name, in the order given. The default
// name "Props" matters to HostileValuesEndWithoutHarm, which finds the directory entry by
// searching for that name in UTF-16.
Cfb_Writer::Stream Locators(const std::vector<std::string>& names, const std::u16string& stream = u"Props") {
    Properties properties;
    for (const std::string& name : names)
        properties.push_back(Cfb_Writer::Locator(name));
    return {stream, Cfb_Writer::Property_Set(properties)};
}

// Runs the AAF parser over bytes or a file and exposes what it left behind; the tests compare
// References() with the locators they wrote.
struct Aaf_Run : trelvox_test::Container_Run<orbicle::File_Aaf> {
    // The names of the references, in order, as the file wrote them.
    std::vector<std::string> References() const {
        std::vector<std::string> names;
        // The resolver may be null, as a parser that refused its input need not have one, and the
        // result is then an empty list. BadShiftsAndOtherFilesAreRejected calls this on refused
        // files.
        if (Parser.Resolver)
            for (const auto& source : Parser.Resolver->Sources)
                names.push_back(source->Source_Text.Encode_Utf8());
        return names;
    }
};

} // namespace

TEST(Aaf, CompoundFileCases) {
    // Declared before the loop and alive to the end of the test, because the counts in In_Trace
    // are taken from the trace text of the runs.
    trelvox_test::Trace_On trace;
    using Names = std::vector<std::string>;
    // Setup changes a new writer, and In_Trace gives how often a text must occur in the trace. A
    // count of 0 means the text must be absent, which shows that a path was not taken.
    const struct {
        const char* Name;
        std::function<void(Cfb_Writer&)> Setup;
        Names Expected;                                            // references found
        std::vector<std::pair<const char*, std::size_t>> In_Trace; // texts and their counts
    } cases[] = {
        {"two streams in directory order, two locators in index order",
         [](Cfb_Writer& w) {
             w.Streams = {Locators({"a.dv", "b.dv"}, u"One"), Locators({"c.dv"}, u"Two")};
         },
         {"a.dv", "b.dv", "c.dv"},
         {{"unused sectsFat", 1}, {"PropType", 4}}},
        {"csectFat 200 reads 109 FAT sectors",
         [](Cfb_Writer& w) {
             // The header has room for 109 FAT sector numbers, so a declared 200 is cut to 109 and
             // no unused remainder is left.
             w.Csect_Fat_Override = 200;
             w.Streams = {Locators({"a.dv"})};
         },
         {},
         {{"unused sectsFat", 0}, {" sectFat:", 109}}},
        {"csectFat 3 reads 3 and skips the rest",
         [](Cfb_Writer& w) {
             // Three of the 109 header slots are used, which leaves 106 * 4 = 424 bytes to skip,
             // the size looked for in the trace.
             w.Csect_Fat_Override = 3;
             w.Streams = {Locators({"a.dv"})};
         },
         {},
         {{"unused sectsFat", 1}, {" sectFat:", 3}, {"(424 bytes)", 1}}},
        {"FAT of 120 sectors through the DIFAT, locator beyond 7 MB",
         [](Cfb_Writer& w) {
             // A 512-byte FAT sector describes 128 sectors, so the filler alone needs 15200 / 128,
             // rounded up to 119 FAT sectors. That is more than the header's 109 slots, so the
             // rest must come through the DIFAT.
             w.Filler_Sectors = 15200;
             w.Streams = {Locators({"far.dv"})};
         },
         {"far.dv"},
         {{"Next DIFAT sector", 1}, {"DIFAT chain not valid", 0}}},
        {"DIFAT chain that loops",
         [](Cfb_Writer& w) {
             w.Filler_Sectors = 15200;
             w.Difat_Loop = true;
             // The count is above the 120 FAT sectors that exist, so the count alone does not end
             // the walk before the loop matters. The locator must still be found, with a single
             // message.
             w.Csect_Fat_Override = 200;
             w.Streams = {Locators({"far.dv"})};
         },
         {"far.dv"},
         {{"DIFAT chain not valid", 1}}},
        {"4096-byte sectors read 64-bit sizes",
         [](Cfb_Writer& w) {
             w.Sector_Shift = 12;
             w.Streams = {Locators({"a.dv"})};
         },
         {"a.dv"},
         {{"PropType", 0}}},
        {"directory chain looping to its first sector",
         [](Cfb_Writer& w) {
             w.Directory_Loop = true;
             // Two sectors at least, so the chain has a second sector that can lead back to the
             // first.
             w.Directory_Sectors_Minimum = 2;
             w.Streams = {Locators({"a.dv"})};
         },
         {"a.dv"},
         {{"FAT chain not valid", 1}}},
        {"root mini chain that loops",
         [](Cfb_Writer& w) {
             w.Root_Chain_Loop = true;
             w.Streams = {Locators({"a.dv"})};
         },
         {"a.dv"},
         {{"MiniFAT root chain not valid", 1}}},
        {"file without MiniFAT",
         [](Cfb_Writer& w) {
             // With a cutoff of 0 no stream is small enough for mini sectors, so all data lies in
             // regular sectors and the trace never mentions a MiniFAT.
             w.Mini_Cutoff = 0;
             w.Streams = {Locators({"a.dv"})};
         },
         {"a.dv"},
         {{"MiniFAT", 0}}},
        {"4000-byte stream of 63 mini sectors",
         [](Cfb_Writer& w) {
             Cfb_Writer::Stream s = Locators({"a.dv"});
             // The zeros follow the property set and leave the locator intact. 4000 bytes take
             // 62.5 mini sectors of 64 bytes, hence the 63 pieces expected.
             s.Data.resize(4000, '\0');
             w.Streams = {s};
         },
         {"a.dv"},
         {{"Stream data", 63}}},
        {"200-byte stream assembled, one-sector stream in place",
         [](Cfb_Writer& w) {
             Cfb_Writer::Stream s = Locators({"assembled.dv"});
             // 200 bytes need four mini sectors (3 * 64 = 192, plus 8), which are the four pieces
             // counted; the small stream adds none.
             s.Data.resize(200, '\0');
             w.Streams = {s, Locators({"x.dv"}, u"Small")};
         },
         {"assembled.dv", "x.dv"},
         {{"Stream data", 4}}},
        {"first stream of 20 MiB is not parsed, the next one is",
         [](Cfb_Writer& w) {
             Cfb_Writer::Stream big = Locators({"big.dv"}, u"Big");
             // Just the declared size is large, the data stays small: the limit is applied to the
             // declaration, and the walk goes on to the next stream.
             big.Declared_Size = 20 * 1024 * 1024;
             w.Streams = {big, Locators({"next.dv"})};
         },
         {"next.dv"},
         {{"Too large, not parsed", 1}}},
        {"unknown key skipped by its size",
         [](Cfb_Writer& w) {
             // The ten bytes of the unknown property must be stepped over exactly, or the locator
             // after it would be read from the wrong place.
             w.Streams = {{u"Props", Cfb_Writer::Property_Set(
                                         {{0x1234, std::string(10, 'u')}, Cfb_Writer::Locator("after.dv")})}};
         },
         {"after.dv"},
         {{"Unknown:", 1}}},
        {"stream before the root entry gets no sector, the next one is read",
         [](Cfb_Writer& w) {
             w.Directory_First = true;
             w.Streams = {Locators({"lost.dv"}), Locators({"big.dv"}, u"Big")};
             // At 5000 bytes this stream is above the usual mini cutoff of 4096 and lies in
             // regular sectors, so it does not depend on the root entry as the short one does.
             w.Streams[1].Data.resize(5000, '\0');
         },
         {"big.dv"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new writer per case keeps the overrides of one case out of the next.
        Cfb_Writer writer;
        c.Setup(writer);
        Aaf_Run run;
        run.Run(writer.Bytes());
        // Damaged chains do not change the format: the file is still reported as AAF.
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "AAF");
        EXPECT_EQ(run.References(), c.Expected);
        for (const auto& [text, count] : c.In_Trace)
            EXPECT_EQ(Count_Of(run.Trace, text), count) << text;
    }
}

TEST(Aaf, BadShiftsAndOtherFilesAreRejected) {
    Cfb_Writer writer;
    writer.Streams = {Locators({"a.dv"})};
    const std::string good = writer.Bytes();
    std::string shift32 = good, mini_above = good, other_class = good;
    // Byte 30 is the low byte of the sector shift. A shift of 32 is as wide as a 32-bit integer,
    // so it must be refused before it is used.
    shift32[30] = 32;
    // Byte 32 is the mini sector shift. 10 would make mini sectors of 1024 bytes, larger than the
    // 512-byte sectors that hold them.
    mini_above[32] = 10;
    // The class identifier starts at byte 8; one flipped bit makes it that of another kind of
    // compound file.
    other_class[8] ^= 1;
    for (const std::string* bytes : {&shift32, &mini_above, &other_class}) {
        Aaf_Run run;
        run.Run(*bytes);
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_TRUE(run.References().empty());
    }
    // A DV file is refused after its first 24 bytes.
    const std::string dv = trelvox_test::Read_Fixture("pal-clean-10.dv");
    Aaf_Run run;
    run.Open(dv);
    // 24 bytes cover the 8-byte signature and the 16-byte class identifier, which is enough to
    // decide.
    run.Feed_From(0, 24);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Bytes_Fed, 24u);
}

// The FAT held as runs answers every entry as a plain table would, whatever the mix of chains written in order,
// free sectors and scattered values.
TEST(Aaf, SectorTableAnswersEveryEntry) {
    std::vector<std::uint32_t> plain;
    orbicle::Aaf_Sector_Table table;
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps at 2^32, so the sequence is the same in each run and a failure can
    // be repeated.
    const auto next_random = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int block = 0; block < 400; ++block) {
        // Kind 0 gives scattered values, kind 1 a chain written in order, and 2 and 3 repeat one
        // value. A block has 1 to 9 entries.
        const std::uint32_t kind = next_random() % 4, length = 1 + next_random() % 9;
        // 0xFFFFFFFE is the end-of-chain mark. In a kind 1 block that starts from it, the stored
        // values are 0xFFFFFFFF, 0, 1 and so on, so a run also has to continue across the wrap.
        std::uint32_t value = next_random() % 3 == 0 ? 0xFFFFFFFEu : next_random() % 1000;
        for (std::uint32_t k = 0; k < length; ++k) {
            if (kind == 0) value = next_random();
            if (kind == 1) value = value + 1;
            plain.push_back(value);
            table.push_back(value);
        }
    }
    ASSERT_EQ(table.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(table[i], plain[i]) << i;
}

// Offsets of sectors beyond 4 GiB are not cut to 32 bits.
TEST(Aaf, LocatorBeyondFourGibOfASparseFileIsRead) {
    trelvox_test::Scratch_Folder folder;
    Cfb_Writer writer;
    writer.Sector_Shift = 12;
    // 2^20 sectors of 4096 bytes are exactly 4 GiB; 16 more put the locator's data past that
    // point.
    writer.Filler_Sectors = (std::uint64_t(1) << 20) + 16;
    writer.Streams = {Locators({"far.dv"})};
    const std::string path = folder.Path + "/sparse.aaf";
    writer.Write(path);
    // Without a file larger than 4 GiB the test would pass even if offsets were cut to 32 bits.
    ASSERT_GT(std::filesystem::file_size(path), std::uint64_t(1) << 32);
    Aaf_Run run;
    run.Run_File(path);
    EXPECT_EQ(run.References(), std::vector<std::string>{"far.dv"});
}

TEST(Aaf, HostileValuesEndWithoutHarm) {
    Cfb_Writer writer;
    // The two 0xFF bytes declare 65535 properties in a stream of just 64 bytes.
    writer.Streams = {{u"Props", std::string("\x4C\x20\xFF\xFF", 4) + std::string(60, '\x01')}};
    std::string many_properties = writer.Bytes();
    writer.Streams = {Locators({"a.dv"})};
    const std::string good = writer.Bytes();
    // Each copy gets one kind of damage, so a hang or crash points to one field.
    std::string fat_anywhere = good, huge_size = good, huge_fat_count = good;
    // The FAT's entries point anywhere.
    for (std::size_t k = 0; k < 128; ++k)
        fat_anywhere[512 + 4 * k + 1] = static_cast<char>(0x7F - k);
    // The stream entry's size: 2^64 - 1 cannot be held in 32 bits; all ones in the 32-bit form.
    const std::size_t directory = good.find(std::string("P\0r\0o\0p\0s\0", 10));
    // The name is at the start of a directory entry, so the position found is that of the entry.
    // The search text contains zero bytes and needs its explicit length.
    ASSERT_NE(directory, std::string::npos);
    // The size is at byte 120 of the 128-byte entry; these four bytes are its low half.
    for (int k = 0; k < 4; ++k)
        huge_size[directory + 120 + k] = '\xFF';
    // Bytes 44 to 47 hold the number of FAT sectors, which becomes 2^32 - 1.
    for (int k = 0; k < 4; ++k)
        huge_fat_count[44 + k] = '\xFF';
    // In the 64-bit form of 4096-byte sectors: 2^64 - 1.
    writer.Sector_Shift = 12;
    std::string huge_size_64 = writer.Bytes();
    // Searched again because larger sectors move the directory.
    const std::size_t directory_64 = huge_size_64.find(std::string("P\0r\0o\0p\0s\0", 10));
    ASSERT_NE(directory_64, std::string::npos);
    for (int k = 0; k < 8; ++k)
        huge_size_64[directory_64 + 120 + k] = '\xFF';
    for (const std::string* bytes : {&many_properties, &fat_anywhere, &huge_size, &huge_fat_count, &huge_size_64}) {
        Aaf_Run run;
        run.Run(*bytes);
        // Reaching the end is all that is asked here; what was read from such bytes is left open.
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
}

TEST(Aaf, LocatorsResolveInsideTheAafFolder) {
    trelvox_test::Scratch_Folder folder;
    // The one file that exists lies beside the AAF file, not in the folder its locator names, so
    // it can be found by its last name alone.
    std::filesystem::copy_file(refs_test::Fixtures + "/pal-damaged-25.dv", folder.Path + "/pal-damaged-25.dv");
    Cfb_Writer writer;
    writer.Streams = {Locators({"file:///Volumes/Media/pal-damaged-25.dv", "file:///Volumes/Media/missing.dv",
                                "/etc/hostname", "http://127.0.0.1:9/x.dv"})};
    refs_test::Write_File(folder.Path + "/edit.aaf", writer.Bytes());
    auto run = Analyse(folder.Path + "/edit.aaf");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "AAF");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    // A file URL is reported as a plain path, while the http address keeps its full form.
    const auto missing = run->Events.Names(orbicle::Event_Code_File_Missing);
    EXPECT_EQ(missing,
              (std::vector<std::string>{"/Volumes/Media/missing.dv", "/etc/hostname", "http://127.0.0.1:9/x.dv"}));
    const std::string messages = run->Field(StreamKind::General, 0, "ConformanceWarnings References");
    // Three names are missing but the scope text occurs twice, so being absent and being out of
    // scope are reported apart.
    EXPECT_EQ(Count_Of(messages, "File_References_Scope"), 2u) << messages;
}

} // namespace aaf_test
