// ELF and Mach-O: the fixtures (a gcc executable's header, clang objects for arm64 and x86-64, their universal
// file) and headers written here for the names, the rejections and the slice walk.
#include "parsers/archive/File_Elf.h"
#include "parsers/archive/File_MachO.h"
#include "support/Exe_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace elf_macho_test {

using orbicle::StreamKind;
using trelvox_test::MachO_Entry;
using trelvox_test::Put_At;

// Feeds the ELF and Mach-O parsers with fixtures and with headers built in memory, then compares
// the fields and stream counts they leave behind. A case makes a new run object, hands it one byte
// string and reads back the parser's acceptance, its General fields and, for universal files, the
// Other streams that stand for slices. The hand-built tables break a rule on purpose, and the
// damaged input is a good file cut at growing lengths or a table whose counts and offsets cannot
// fit.
constexpr StreamKind G = StreamKind::General;
constexpr StreamKind O = StreamKind::Other;

struct Elf_Run : trelvox_test::Container_Run<orbicle::File_Elf> {};
struct MachO_Run : trelvox_test::Container_Run<orbicle::File_MachO> {};

TEST(Elf, Executable) {
    Elf_Run run;
    run.Run(trelvox_test::Read_Fixture("elf-exec"));
    EXPECT_EQ(run.Field(G, "Format"), "ELF");
    EXPECT_EQ(run.Field(G, "Format_Profile"), "Executable / AMD x86-64");
}

TEST(Elf, BuiltHeaders) {
    struct Case {
        std::string Bytes;
        bool Accepted;
        const char* Profile;
    };
    using trelvox_test::Elf_Header;
    // Machine 243 shows how the first argument picks the name: 2 gives "64-bit", 1 gives "32-bit"
    // and 3 gives no width. Numbers without a name are printed in decimal, so 0xFE00 becomes
    // 65024. A second argument of 0 still leaves the file accepted, but without a profile, while a
    // last argument of 2 rejects it.
    const std::vector<Case> cases = {
        {Elf_Header(2, 1, 1, 2, 243, 1), true, "Executable / RISC-V 64-bit"},
        {Elf_Header(1, 2, 1, 3, 243, 1), true, "Shared object / RISC-V 32-bit"},
        {Elf_Header(3, 1, 1, 1, 243, 1), true, "Relocatable / RISC-V"},
        {Elf_Header(2, 1, 1, 0xFE00, 300, 1), true, "65024 / 300"},
        {Elf_Header(2, 1, 1, 4, 80, 1), true, "Core / MMIX educational 64-bit processor"},
        {Elf_Header(2, 0, 1, 2, 62, 1), true, ""},
        {Elf_Header(2, 1, 1, 2, 62, 2), false, ""},
    };
    for (const Case& c : cases) {
        Elf_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Profile;
        // A rejected header must leave no field behind, so its format is compared with an empty
        // string.
        EXPECT_EQ(run.Field(G, "Format"), c.Accepted ? "ELF" : "");
        EXPECT_EQ(run.Field(G, "Format_Profile"), c.Profile);
    }
    // Cut inside the header: nothing is accepted.
    Elf_Run cut;
    cut.Run(trelvox_test::Elf_Header(2, 1, 1, 2, 62, 1).substr(0, 20));
    EXPECT_FALSE(cut.Parser.Is_Accepted());
}

TEST(MachO, ThinObject) {
    MachO_Run run;
    run.Run(trelvox_test::Read_Fixture("macho-arm64.o"));
    EXPECT_EQ(run.Field(G, "Format"), "Mach-O");
    EXPECT_EQ(run.Field(G, "Format_Profile"), "Relocatable object / ARM64");
}

TEST(MachO, UniversalObject) {
    trelvox_test::Trace_On trace;
    MachO_Run run;
    run.Run(trelvox_test::Read_Fixture("macho-universal.o"));
    EXPECT_EQ(run.Field(G, "Format"), "Mach-O Universal");
    // Stops the test here if a slice is missing, because the loop below reads both streams by
    // index.
    ASSERT_EQ(run.Parser.Count_Streams(O), 2U);
    const char* expected[2][4] = {{"Relocatable object / AMD x86-64", "608", "4096", "4 KiB"},
                                  {"Relocatable object / ARM64", "504", "16384", "16 KiB"}};
    for (std::uint64_t k = 0; k < 2; ++k) {
        EXPECT_EQ(run.Field(O, "Type", k), "Binary");
        EXPECT_EQ(run.Field(O, "Format", k), "Mach-O");
        EXPECT_EQ(run.Field(O, "Format_Profile", k), expected[k][0]);
        EXPECT_EQ(run.Field(O, "StreamSize", k), expected[k][1]);
        EXPECT_EQ(run.Field(O, "Alignment", k), expected[k][2]);
        EXPECT_EQ(run.Field(O, "Alignment/String", k), expected[k][3]);
    }
    // One gap lies between the table and the first slice at 4096. The other follows that slice's
    // end at 4096 + 608 = 4704, as the second slice is aligned to 16384.
    EXPECT_GE(trelvox_test::Count_Of(run.Trace, "Padding"), 2U);
}

TEST(MachO, Rules) {
    using trelvox_test::MachO_Thin;
    using trelvox_test::MachO_Universal;
    const std::string thin = MachO_Thin(0x0100000C, 1);
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Accepted;
        std::size_t Streams;
    };
    // An entry lists CPU type, offset, size and alignment as a power of two, so 12 means 4096. One
    // bad entry rejects the whole file, even when the entry before it is good. In the last case
    // the outer file stays accepted, but the slice that is itself universal adds no stream.
    const std::vector<Case> cases = {
        {"20 bytes", std::string("\xFE\xED\xFA\xCE", 4) + std::string(16, '\0'), false, 0},
        {"align 64", MachO_Universal({{0x0100000C, 4096, 80, 64}}, {thin}, 8192), false, 0},
        {"one offset twice", MachO_Universal({{7, 4096, 80, 12}, {12, 4096, 80, 12}}, {thin, thin}, 8192), false, 0},
        {"no entry", MachO_Universal({}, {}, 64), false, 0},
        // A slice at the file's start (or inside the table) would read the table again, for ever.
        {"slice at the start", MachO_Universal({{7, 4096, 80, 12}, {12, 0, 64, 3}}, {thin}, 8192), false, 0},
        {"slice in the table", MachO_Universal({{7, 4096, 80, 12}, {12, 16, 64, 3}}, {thin}, 8192), false, 0},
        {"universal slice",
         MachO_Universal({{7, 4096, 80, 12}, {12, 8192, 80, 12}}, {MachO_Universal({{7, 64, 32, 3}}, {}, 80), thin},
                         12288),
         true, 1},
    };
    for (const Case& c : cases) {
        MachO_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Name;
        EXPECT_EQ(run.Parser.Count_Streams(O), c.Streams) << c.Name;
    }

    MachO_Run names;
    names.Run(MachO_Universal({{10, 4096, 80, 3}}, {MachO_Thin(10, 12)}, 8192));
    // Numbers without a name are shown as eight hex digits, file type first: 12 is 0x0000000C and
    // 10 is 0x0000000A. The entry's exponent 3 gives the alignment 2^3 = 8.
    EXPECT_EQ(names.Field(O, "Format_Profile"), "0x0000000C / 0x0000000A");
    EXPECT_EQ(names.Field(O, "Alignment"), "8");
    EXPECT_EQ(names.Field(O, "Alignment/String"), "8 B");
}

TEST(MachO, SlicesHeldAreBounded) {
    // 2,000 valid entries: 1,024 slices and one message.
    std::vector<MachO_Entry> entries;
    // The offsets lie 64 bytes apart because a repeated offset would reject the table. The last
    // slice starts at 65536 + 1999 * 64 = 193472 and its 32 bytes end before the file does, at
    // 193536.
    for (std::uint32_t k = 0; k < 2000; ++k)
        entries.push_back({7, 65536 + k * 64, 32, 0});
    MachO_Run run;
    run.Run(trelvox_test::MachO_Universal(entries, {}, 65536 + 2000 * 64));
    EXPECT_EQ(run.Parser.Count_Streams(O), 1024U);
    // The 976 entries over the limit share a single message.
    EXPECT_EQ(trelvox_test::Count_Of(run.All_Fields(), "over 1024"), 1U);
}

TEST(MachO, Texts) {
    // The argument is an exponent: 12 is 2^12 = 4096 bytes, and 33 is 2^3 units of 2^30. The units
    // end at 2^80, so 89 gives 2^9 YiB, while 95 stays written as a power.
    EXPECT_EQ(orbicle::Build_Alignment_Text(12), "4 KiB");
    EXPECT_EQ(orbicle::Build_Alignment_Text(20), "1 MiB");
    EXPECT_EQ(orbicle::Build_Alignment_Text(33), "8 GiB");
    EXPECT_EQ(orbicle::Build_Alignment_Text(89), "512 YiB");
    EXPECT_EQ(orbicle::Build_Alignment_Text(95), "2^95");
    // These are the bytes of the 64-bit magic 0xFEEDFACF in reverse, as a little-endian file shows
    // them to a big-endian read.
    EXPECT_EQ(orbicle::Get_MachO_Magic_Name(0xCFFAEDFE), "64-bit LE");
    EXPECT_EQ(orbicle::Get_MachO_Magic_Name(0x12345678), "");
    EXPECT_EQ(orbicle::Get_MachO_CpuType_Name(0x01000007), "AMD x86-64");
    EXPECT_EQ(orbicle::Get_MachO_FileType_Name(2), "Demand paged executable");
}

// Damaged headers: cut at every byte of the universal header and of a slice's header, and nfat_arch at its bound
// and one above it, sizes and offsets of all ones.
TEST(MachO, DamagedInput) {
    const std::string file = trelvox_test::Read_Fixture("macho-universal.o");
    // The table of two entries ends at 8 + 2 * 20 = 48. Longer cuts keep the table whole, but its
    // slices lie past the end.
    for (std::size_t cut = 0; cut < 96; ++cut) {
        MachO_Run run;
        run.Run(file.substr(0, cut));
        EXPECT_EQ(run.Parser.Count_Streams(O), 0U) << cut;
    }
    for (std::size_t cut = 4096; cut < 4096 + 64; ++cut) {
        MachO_Run run;
        run.Run(file.substr(0, cut));
        EXPECT_FALSE(run.Parser.Is_Accepted()) << cut; // the x86-64 slice no longer fits the file
    }
    std::string bound = trelvox_test::Be32(0xCAFEBABE) + trelvox_test::Be32(0);
    bound.resize(4096, '\0');
    // The first count is 4092 / 12 = 341, the next 342, and the last is the largest the field can
    // hold. They are patched into the same buffer at byte 4, right after the magic.
    for (const std::uint32_t count : {(4096U - 4) / 12, (4096U - 4) / 12 + 1, 0xFFFFFFFFU}) {
        Put_At(bound, 4, trelvox_test::Be32(count));
        MachO_Run run;
        run.Run(bound);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << count;
    }
    MachO_Run ones;
    // Offset plus size is 0x1FFFFFFFE, which a 32-bit sum would wrap to 0xFFFFFFFE. The alignment
    // breaks its own rule too, since 64 is already refused.
    ones.Run(trelvox_test::MachO_Universal({{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}}, {}, 64));
    EXPECT_FALSE(ones.Parser.Is_Accepted());
    for (std::size_t cut = 0; cut < 64; ++cut) {
        Elf_Run run;
        run.Run(trelvox_test::Read_Fixture("elf-exec").substr(0, cut));
        // Acceptance starts at 24 bytes: 16 of identification, 2 of type, 2 of machine and 4 of
        // version. The rest of the header is not needed for it.
        EXPECT_EQ(run.Parser.Is_Accepted(), cut >= 24) << cut;
    }
}

} // namespace elf_macho_test
