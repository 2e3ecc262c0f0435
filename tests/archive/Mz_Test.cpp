// MZ/PE: the fixtures linked here (an executable with a version resource, a DLL, a CET-compatible executable, one
// with ".sbat" and ".dep-v0"), and images written here for the header forms, the debug directory, the resource
// walk and its bounds.
#include "parsers/archive/File_Mz.h"
#include "support/Exe_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mz_test {

using orbicle::StreamKind;
using trelvox_test::Le16;
using trelvox_test::Le32;
using trelvox_test::Pe_Image;
using trelvox_test::Pe_Section;
using trelvox_test::Put_At;

constexpr StreamKind G = StreamKind::General;

struct Mz_Run : trelvox_test::Container_Run<orbicle::File_Mz> {};

std::string Fields_Of(const std::string& bytes) {
    Mz_Run run;
    run.Run(bytes);
    return run.All_Fields();
}

TEST(Mz, ExecutableWithVersionResource) {
    Mz_Run run;
    run.Run(trelvox_test::Read_Fixture("pe-x86_64.exe"));
    EXPECT_EQ(run.Field(G, "Format"), "MZ");
    EXPECT_EQ(run.Field(G, "Format_Profile"), "Executable / AMD x86-64");
    EXPECT_EQ(run.Field(G, "Encoded_Date"), "2003-04-05 12:30:45 UTC");
    EXPECT_EQ(run.Field(G, "Linker_Version"), "14.0");
    EXPECT_EQ(run.Field(G, "Subsystem_Name"), "Windows CUI");
    EXPECT_EQ(run.Field(G, "Subsystem_Version"), "6.0");
    EXPECT_EQ(run.Field(G, "Format_Settings"), "High Entropy VA, Dynamic Base, NX Compat, Terminal Server Aware");
    EXPECT_EQ(run.Field(G, "Software_Version"), "1.2.3.4 / 1.2");
    EXPECT_EQ(run.Field(G, "InternalName"), "tiny");
}

TEST(Mz, DllProfileComesFirst) {
    Mz_Run run;
    run.Run(trelvox_test::Read_Fixture("pe-x86_64.dll"));
    EXPECT_EQ(run.Field(G, "Format_Profile"), "DLL / AMD x86-64");
    EXPECT_EQ(run.Field(G, "Format_Settings"), "High Entropy VA, Dynamic Base, NX Compat");
    EXPECT_EQ(run.Field(G, "Subsystem_Name"), "Windows GUI");
}

// lld-link puts the debug directory at the first byte of ".rdata": it is read there.
TEST(Mz, DebugDirectoryAtTheStartOfRdata) {
    Mz_Run run;
    run.Run(trelvox_test::Read_Fixture("pe-cet.exe"));
    EXPECT_EQ(run.Field(G, "Format_Settings"),
              "High Entropy VA, Dynamic Base, NX Compat, Terminal Server Aware, CET compatible");
}

TEST(Mz, SbatAndCargoAuditable) {
    const std::string file = trelvox_test::Read_Fixture("pe-sbat.exe");
    {
        Mz_Run run;
        run.Run(file);
        EXPECT_EQ(run.Field(G, "SBAT"), "sbat,1,SBAT Version,sbat,1,sbat.md");
        EXPECT_EQ(run.Field(G, "CargoAuditable_Present"), "Yes");
        EXPECT_EQ(run.Trace.find("Cargo Auditable JSON Data"), std::string::npos);
    }
    {
        trelvox_test::Trace_On trace;
        Mz_Run run;
        run.Run(file);
        EXPECT_NE(trelvox_test::Line_With(run.Trace, "Cargo Auditable JSON Data").find("{\"packages\":[]}"),
                  std::string::npos)
            << run.Trace;
    }
    {
        // A broken zlib stream: the inflation stops, the presence is still told.
        std::string broken = file;
        const std::size_t at = broken.find(std::string("\x78\x9C", 2));
        ASSERT_NE(at, std::string::npos);
        broken[at + 2] = '\xFF';
        broken[at + 3] = '\xFF';
        trelvox_test::Trace_On trace;
        Mz_Run run;
        run.Run(broken);
        EXPECT_EQ(run.Field(G, "CargoAuditable_Present"), "Yes");
    }
}

// ---- Built images ----

// A ".rsrc" section at RVA 0x3000, file offset 0x600: root, type 16, name 1, language 0x409, data entry, then the
// version data.
Pe_Section Version_Section(const std::string& version) {
    std::string rsrc = trelvox_test::Rsrc_Directory(0, 1) + trelvox_test::Rsrc_Entry(16, 0x18, true);
    rsrc += trelvox_test::Rsrc_Directory(0, 1) + trelvox_test::Rsrc_Entry(1, 0x30, true);
    rsrc += trelvox_test::Rsrc_Directory(0, 1) + trelvox_test::Rsrc_Entry(0x409, 0x48, false);
    rsrc += trelvox_test::Rsrc_Data_Entry(0x3000 + 0x58, static_cast<std::uint32_t>(version.size()));
    rsrc.resize(0x58, '\0');
    rsrc += version;
    return Pe_Section{".rsrc", 0x3000, static_cast<std::uint32_t>(rsrc.size()), 0x600, rsrc};
}

std::string String_File_Info(const std::u16string& key, const std::u16string& value) {
    using trelvox_test::Version_Block;
    return Version_Block(u"StringFileInfo", nullptr,
                         {Version_Block(u"040904B0", nullptr, {trelvox_test::Version_String(key, value)})});
}

TEST(Mz, HeaderForms) {
    struct Case {
        const char* Name;
        Pe_Image Image;
        std::vector<std::pair<const char*, const char*>> Fields;
        std::vector<const char*> Absent;
    };
    Pe_Image rom;
    rom.Magic = 0x107;
    rom.Optional_Size = 224;
    rom.Subsystem = 10;
    Pe_Image short_optional;
    short_optional.Optional_Size = 22;
    short_optional.Sections = {Version_Section(trelvox_test::Version_Info({String_File_Info(u"Comments", u"x")}))};
    Pe_Image odd;
    odd.Machine = 0x1234;
    odd.Dll_Characteristics = 0x0011;
    odd.Time_Stamp = 0;
    Pe_Image pe32;
    pe32.Magic = 0x10B;
    pe32.Optional_Size = 224;
    pe32.Machine = 0x014C;
    pe32.Linker_Minor = 36;
    const std::vector<Case> cases = {
        {"rom", rom, {{"Subsystem_Name", "EFI Application"}, {"Format_Profile", "Executable / AMD x86-64"}}, {}},
        {"short optional header", short_optional, {{"Subsystem_Name", "Unknown"}}, {"Comments", "Subsystem_Version"}},
        {"odd values",
         odd,
         {{"Format_Profile", "Executable / 0x1234"}, {"Format_Settings", "ProcessInit, "}},
         {"Encoded_Date"}},
        {"PE32",
         pe32,
         {{"Format_Profile", "Executable / Intel i386"},
          {"Linker_Version", "14.36"},
          {"Subsystem_Name", "Windows CUI"}},
         {}},
    };
    for (const Case& c : cases) {
        trelvox_test::Trace_On trace;
        Mz_Run run;
        run.Run(c.Image.Build());
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(run.Field(G, name), value) << c.Name << ": " << name;
        for (const char* name : c.Absent)
            EXPECT_EQ(run.Field(G, name), "") << c.Name << ": " << name;
        if (c.Image.Magic == 0x107) {
            EXPECT_EQ(run.Trace.find("ImageBase"), std::string::npos);
            EXPECT_EQ(run.Trace.find("SizeOfStackReserve"), std::string::npos);
        }
    }
}

TEST(Mz, DosProgramFinishesAtOnce) {
    // No "PE" at lfanew; then an lfanew one beyond the file: nothing is waited for.
    std::string dos(64, '\0');
    dos[0] = 'M';
    dos[1] = 'Z';
    dos += std::string(4000, 'D');
    for (const std::uint32_t lfanew : {64U, static_cast<std::uint32_t>(dos.size() + 1), 0x7FFFFFFFU}) {
        std::string file = dos;
        Put_At(file, 60, Le32(lfanew));
        Mz_Run run;
        run.Open(file);
        run.Feed_From(0, 1024);
        EXPECT_TRUE(run.Parser.Is_Finished()) << lfanew;
        EXPECT_EQ(run.Buffers, 1U) << lfanew;
        EXPECT_EQ(run.Field(G, "Format"), "MZ");
        EXPECT_EQ(run.Field(G, "Format_Profile"), "");
        EXPECT_EQ(run.Field(G, "Subsystem_Name"), "Unknown");
    }
}

TEST(Mz, LfanewInsideTheDosHeader) {
    // The PE header at 32 overlaps the DOS header; its SizeOfCode field holds the lfanew.
    Pe_Image image;
    std::string file = image.Build();
    file.erase(32, 32);
    Put_At(file, 60, Le32(32));
    EXPECT_NE(Fields_Of(file).find("Format_Profile: Executable / AMD x86-64"), std::string::npos);
}

TEST(Mz, Buffers) {
    const std::string file = Pe_Image().Build();
    Mz_Run one;
    one.Open(file);
    one.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(file.data()), 1);
    EXPECT_FALSE(one.Parser.Is_Finished());
    EXPECT_FALSE(one.Parser.Is_Accepted());
    Mz_Run swapped;
    swapped.Run(std::string("ZM") + std::string(100, '\0'));
    EXPECT_FALSE(swapped.Parser.Is_Accepted());
    EXPECT_TRUE(swapped.Parser.Is_Finished());
    // Headers given a few bytes at a time are waited for whole: no count is cut to a part of them.
    for (const char* fixture : {"pe-x86_64.exe", "pe-x86_64.dll", "pe-sbat.exe", "pe-cet.exe"}) {
        SCOPED_TRACE(fixture);
        const std::string bytes = trelvox_test::Read_Fixture(fixture);
        Mz_Run small;
        small.Run(bytes, orbicle::No_Value, 188);
        EXPECT_EQ(small.All_Fields(), Fields_Of(bytes));
    }
}

// A debug directory at RVA address in a section; its one entry of Type 20 points at the record.
Pe_Image Debug_Image(const char* section_name, std::uint32_t record_pointer) {
    Pe_Image image;
    image.Dll_Characteristics = 0x0160;
    image.Debug_Address = 0x2010;
    image.Debug_Size = 28;
    std::string bytes(16, '\0');
    bytes += Le32(0) + Le32(0) + Le16(0) + Le16(0) + Le32(20) + Le32(4) + Le32(0x2030) + Le32(record_pointer);
    bytes.resize(0x30, '\0');
    bytes += Le32(0x41);
    image.Sections = {Pe_Section{section_name, 0x2000, 0x40, 0x400, bytes}};
    return image;
}

TEST(Mz, ExtendedDllCharacteristics) {
    {
        Mz_Run run;
        run.Run(Debug_Image(".rdata", 0x430).Build());
        EXPECT_EQ(run.Field(G, "Format_Settings"),
                  "High Entropy VA, Dynamic Base, NX Compat, CET compatible, Forward CFI compatible");
    }
    // In ".text", never visited; a record before the buffer of the directory, not read.
    for (const Pe_Image& image : {Debug_Image(".text", 0x430), Debug_Image(".rdata", 1)}) {
        Mz_Run run;
        run.Run(image.Build());
        EXPECT_EQ(run.Field(G, "Format_Settings"), "High Entropy VA, Dynamic Base, NX Compat");
    }
}

TEST(Mz, VersionResourceForms) {
    using trelvox_test::Version_Block;
    const std::string first = trelvox_test::Version_Info({String_File_Info(u"InternalName", u"first")});
    const std::string second = trelvox_test::Version_Info({String_File_Info(u"InternalName", u"second")});
    Pe_Image two;
    two.Sections = {Version_Section(first), Version_Section(second)};
    two.Sections[1].Virtual_Address = 0x5000;
    two.Sections[1].File_Offset = 0x1000;
    Mz_Run run;
    run.Run(two.Build());
    EXPECT_EQ(run.Field(G, "InternalName"), "first");

    // VarFileInfo first: no string is read.
    Pe_Image var_first;
    var_first.Sections = {Version_Section(trelvox_test::Version_Info(
        {Version_Block(u"VarFileInfo", nullptr, {}), String_File_Info(u"InternalName", u"x")}))};
    EXPECT_EQ(Fields_Of(var_first.Build()).find("InternalName"), std::string::npos);

    // Data at the section's first byte is the root directory, not data.
    Pe_Section at_root = Version_Section(first);
    Put_At(at_root.Bytes, 0x48, Le32(0x3000));
    Pe_Image root;
    root.Sections = {at_root};
    EXPECT_EQ(Fields_Of(root.Build()).find("InternalName"), std::string::npos);
}

// StringFileInfo blocks inside one another are followed 16 deep, with one message.
TEST(Mz, VersionNestingIsBounded) {
    std::string nested = String_File_Info(u"InternalName", u"deep");
    for (int k = 0; k < 40; ++k)
        nested = trelvox_test::Version_Block(u"StringFileInfo", nullptr, {nested});
    Pe_Image image;
    image.Sections = {Version_Section(trelvox_test::Version_Info({nested}))};
    const std::string fields = Fields_Of(image.Build());
    EXPECT_EQ(trelvox_test::Count_Of(fields, "nesting is over 16"), 1U) << fields;
    EXPECT_EQ(fields.find("deep"), std::string::npos);
}

// ---- Bounds of the resource walk ----

std::size_t Directories_Walked(const std::string& rsrc) {
    Pe_Image image;
    image.Sections = {Pe_Section{".rsrc", 0x3000, static_cast<std::uint32_t>(rsrc.size()), 0x600, rsrc}};
    trelvox_test::Trace_On trace;
    Mz_Run run;
    run.Run(image.Build());
    return trelvox_test::Count_Of(run.Trace, "Resource Directory Table");
}

TEST(Mz, ResourceWalkEnds) {
    using trelvox_test::Rsrc_Directory;
    using trelvox_test::Rsrc_Entry;
    // The root names itself: walked twice (its own offset is not marked before its first walk).
    EXPECT_EQ(Directories_Walked(Rsrc_Directory(0, 1) + Rsrc_Entry(1, 0, true)), 2U);
    // Two subdirectories naming each other: each once.
    const std::string pair = Rsrc_Directory(0, 1) + Rsrc_Entry(1, 0x18, true) + Rsrc_Directory(0, 1) +
                             Rsrc_Entry(1, 0x30, true) + Rsrc_Directory(0, 1) + Rsrc_Entry(1, 0x18, true);
    EXPECT_EQ(Directories_Walked(pair), 3U);
    // A chain of 20 directories: the walk stops at depth 8.
    std::string chain;
    for (std::uint32_t k = 0; k < 20; ++k)
        chain += Rsrc_Directory(0, 1) + Rsrc_Entry(1, (k + 1) * 0x18, true);
    EXPECT_EQ(Directories_Walked(chain), 9U);
}

TEST(Mz, ResourceEntryBudget) {
    // 65,535 named and 65,535 ID entries, all naming data entries: the walk stops at the budget, with one message.
    std::string rsrc = trelvox_test::Rsrc_Directory(0xFFFF, 0xFFFF);
    const std::string entry = trelvox_test::Rsrc_Entry(0, 0x10, false);
    for (std::uint32_t k = 0; k < 2U * 0xFFFF; ++k)
        rsrc += entry;
    Pe_Image image;
    image.Sections = {Pe_Section{".rsrc", 0x3000, static_cast<std::uint32_t>(rsrc.size()), 0x600, rsrc}};
    const std::string fields = Fields_Of(image.Build());
    EXPECT_EQ(trelvox_test::Count_Of(fields, "over 65536"), 1U) << fields;
}

TEST(Mz, Texts) {
    EXPECT_EQ(orbicle::Get_Pe_Machine_Name(0xAA64), "ARM64");
    EXPECT_EQ(orbicle::Get_Pe_Machine_Name(0), "");
    EXPECT_EQ(orbicle::Get_Pe_Machine_Name(0x00AB), "0x00AB");
    EXPECT_EQ(orbicle::Build_Pe_DllCharacteristics_Text(0x8160),
              "High Entropy VA, Dynamic Base, NX Compat, Terminal Server Aware");
    EXPECT_EQ(orbicle::Build_Pe_DllCharacteristics_Text(0), "");
}

// Damaged headers: cut at every byte of the headers, and counts, sizes and offsets of all ones. Nothing may crash,
// hang or read outside the buffers (the sanitizer tree checks the last).
TEST(Mz, DamagedInput) {
    const std::string file = trelvox_test::Read_Fixture("pe-sbat.exe");
    for (std::size_t cut = 0; cut < 0x400; ++cut) {
        Mz_Run run;
        run.Run(file.substr(0, cut));
        EXPECT_EQ(run.Field(G, "Format"), run.Parser.Is_Accepted() ? "MZ" : "") << cut;
    }
    Pe_Image huge = Debug_Image(".rdata", 0xFFFFFFFF);
    huge.Debug_Size = 0xFFFFFFFF;
    huge.Sections.push_back(
        Pe_Section{".rsrc", 0xFFFFFF00, 0xFFFFFFFF, 0x800, trelvox_test::Rsrc_Directory(0xFFFF, 0xFFFF)});
    huge.Sections.push_back(Pe_Section{".sbat", 0x4000, 0xFFFFFFFF, 0x900, "sbat"});
    huge.Sections.push_back(Pe_Section{".dep-v0", 0x5000, 0xFFFFFFFF, 0xA00, std::string("\x78\x9C\xFF", 3)});
    {
        trelvox_test::Trace_On trace;
        Mz_Run run;
        run.Run(huge.Build());
        EXPECT_EQ(run.Field(G, "SBAT"), "sbat");
        EXPECT_EQ(run.Field(G, "CargoAuditable_Present"), "Yes");
    }
    {
        // NumberOfRvaAndSizes of all ones: the directories take what the buffer holds, no section is left.
        std::string image = huge.Build();
        Put_At(image, 64 + 24 + 108, Le32(0xFFFFFFFF));
        Mz_Run run;
        run.Run(image);
        EXPECT_EQ(run.Field(G, "Format"), "MZ");
        EXPECT_EQ(run.Field(G, "SBAT"), "");
    }

    // Resource entries whose targets and names point anywhere.
    std::string rsrc = trelvox_test::Rsrc_Directory(2, 2);
    for (const std::uint32_t target : {0x7FFFFFFFU, 0x12U, 0x10U, 0xFFFFFFFFU})
        rsrc += trelvox_test::Rsrc_Entry(0x80000000U | target, target, (target & 1) != 0);
    Pe_Image anywhere;
    anywhere.Sections = {Pe_Section{".rsrc", 0x3000, static_cast<std::uint32_t>(rsrc.size()), 0x600, rsrc}};
    Mz_Run walk;
    walk.Run(anywhere.Build());
    EXPECT_EQ(walk.Field(G, "Format"), "MZ");
}

} // namespace mz_test
