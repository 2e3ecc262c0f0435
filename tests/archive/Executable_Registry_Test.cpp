// The executable parsers through the registry: each short name creates its class, and a file opened by the library
// reaches its parser by the file reader's trials (after DV's, which none of these files passes).
#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"
#include "parsers/archive/File_Elf.h"
#include "parsers/archive/File_MachO.h"
#include "parsers/archive/File_Mz.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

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

} // namespace executable_registry_test
