// The executable parsers through the registry: each short name creates its class, and a file opened by the library
// reaches its parser by the file reader's trials (after DV's, which none of these files passes).
#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"
#include "parsers/archive/File_Elf.h"
#include "parsers/archive/File_MachO.h"
#include "parsers/archive/File_Mz.h"
#include "support/Exe_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace executable_registry_test {

using orbicle::StreamKind;

template <class Parser> bool Creates(const char16_t* name) {
    const std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Create_Parser_By_Name(name);
    return dynamic_cast<Parser*>(parser.get()) != nullptr;
}

TEST(ExecutableRegistry, NamesCreateTheirClasses) {
    EXPECT_TRUE(Creates<orbicle::File_Mz>(u"Mz"));
    EXPECT_TRUE(Creates<orbicle::File_Elf>(u"Elf"));
    EXPECT_TRUE(Creates<orbicle::File_MachO>(u"MachO"));
}

TEST(ExecutableRegistry, FilesReachTheirParsers) {
    struct Case {
        const char* Fixture;
        const char* Format;
        const char* Profile;
        std::uint64_t Others;
    };
    const Case cases[] = {
        {"pe-x86_64.exe", "MZ", "Executable / AMD x86-64", 0},
        {"pe-x86_64.dll", "MZ", "DLL / AMD x86-64", 0},
        {"elf-exec", "ELF", "Executable / AMD x86-64", 0},
        {"macho-x86_64.o", "Mach-O", "Relocatable object / AMD x86-64", 0},
        {"macho-universal.o", "Mach-O Universal", "", 2},
    };
    for (const Case& c : cases) {
        vosk::WideString name;
        name.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + c.Fixture);
        orbicle::Orbicle_Internal analysis;
        ASSERT_EQ(analysis.Open_File(name), 1u) << c.Fixture;
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(), c.Format) << c.Fixture;
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format_Profile").Encode_Utf8(), c.Profile)
            << c.Fixture;
        EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::Other), c.Others) << c.Fixture;
    }
}

// The library's General "Format" and "Format_Profile" of bytes written to a scratch file.
std::pair<std::string, std::string> Format_Of(const std::string& bytes) {
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("input.bin", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    vosk::WideString name;
    name.Decode_Utf8(path);
    orbicle::Orbicle_Internal analysis;
    analysis.Open_File(name);
    return {analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(),
            analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format_Profile").Encode_Utf8()};
}

TEST(ExecutableRegistry, ExecutableHoldingMediaFilesStaysAnExecutable) {
    // A shared object of a few hundred KB whose data holds whole MXF and Matroska files past 64 KiB (as a program
    // that carries the MXF label register holds runs of keys): ELF, not the format of what it carries.
    struct Case {
        const char* Fixture;
        const char* Format;
    };
    for (const Case& c : {Case{"mxf-avc-10.mxf", "MXF"}, Case{"avc-bframes-pipe.mkv", "Matroska"}}) {
        const std::string media = trelvox_test::Read_Fixture(c.Fixture);
        std::string elf = trelvox_test::Elf_Header(2, 1, 1, 3, 62, 1);
        elf.resize(0x18000, '\x90');
        elf += media + std::string(0x20000, '\x90') + media;
        const auto [format, profile] = Format_Of(elf);
        EXPECT_EQ(format, "ELF") << c.Fixture;
        EXPECT_EQ(profile, "Shared object / AMD x86-64") << c.Fixture;

        // The file itself after leading bytes, up to 64 KiB of them (the longest MXF run-in): still found.
        for (const std::size_t run_in : {std::size_t(0), std::size_t(1000), std::size_t(0x10000)})
            EXPECT_EQ(Format_Of(std::string(run_in, '\x90') + media).first, c.Format) << c.Fixture << " " << run_in;
    }
}

} // namespace executable_registry_test
