// The audio file formats of one header or a few chunks through the registry: each short name creates its class,
// and the file reader's trials give each file to its parser (all of them come after the DV parser's trial).
#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"
#include "parsers/audio/File_Amr.h"
#include "parsers/audio/File_Aptx100.h"
#include "parsers/audio/File_Au.h"
#include "parsers/audio/File_Caf.h"
#include "parsers/audio/File_Dsdiff.h"
#include "parsers/audio/File_Dsf.h"
#include "parsers/audio/File_TwinVQ.h"
#include "parsers/audio/tracker/File_ExtendedModule.h"
#include "parsers/audio/tracker/File_ImpulseTracker.h"
#include "parsers/audio/tracker/File_Midi.h"
#include "parsers/audio/tracker/File_Module.h"
#include "parsers/audio/tracker/File_ScreamTracker3.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio_file_registry_test {

using orbicle::StreamKind;

// The cast looks at the object's real class, so a name bound to the wrong parser fails. Casting a
// null pointer gives null, so an empty result from the registry counts as false too.
template <class Parser> bool Creates(const char16_t* name) {
    const std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Create_Parser_By_Name(name);
    return dynamic_cast<Parser*>(parser.get()) != nullptr;
}

// Several short names differ from the class they stand for, such as "It", "Mod", "S3m" and "Xm",
// so the pairs are spelled out and not derived.
TEST(AudioFileRegistry, NamesCreateTheirClasses) {
    EXPECT_TRUE(Creates<orbicle::File_Amr>(u"Amr"));
    EXPECT_TRUE(Creates<orbicle::File_Amv>(u"Amv"));
    EXPECT_TRUE(Creates<orbicle::File_Aptx100>(u"Aptx100"));
    EXPECT_TRUE(Creates<orbicle::File_Au>(u"Au"));
    EXPECT_TRUE(Creates<orbicle::File_Caf>(u"Caf"));
    EXPECT_TRUE(Creates<orbicle::File_Dsf>(u"Dsf"));
    EXPECT_TRUE(Creates<orbicle::File_Dsdiff>(u"Dsdiff"));
    EXPECT_TRUE(Creates<orbicle::File_ImpulseTracker>(u"It"));
    EXPECT_TRUE(Creates<orbicle::File_Midi>(u"Midi"));
    EXPECT_TRUE(Creates<orbicle::File_Module>(u"Mod"));
    EXPECT_TRUE(Creates<orbicle::File_ScreamTracker3>(u"S3m"));
    EXPECT_TRUE(Creates<orbicle::File_TwinVQ>(u"TwinVQ"));
    EXPECT_TRUE(Creates<orbicle::File_ExtendedModule>(u"Xm"));
}

// Lowest byte first: Le(3, 2) is 03 00. At most 8 bytes may be asked for, as a shift by 64 or more
// is undefined.
std::string Le(std::uint64_t value, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

// Highest byte first: Be(8, 4) is 00 00 00 08. The same limit of 8 bytes holds.
std::string Be(std::uint64_t value, int bytes) {
    std::string out;
    for (int k = bytes - 1; k >= 0; --k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

TEST(AudioFileRegistry, TrialsChooseEachFormat) {
    // DSF sizes include the chunk's own 12 bytes of type and size: 12 and the 40 bytes of values
    // make 52.
    const std::string dsf_fmt = "fmt " + Le(52, 8) + Le(1, 4) + Le(0, 4) + Le(2, 4) + Le(2, 4) + Le(2822400, 4) +
                                Le(1, 4) + Le(0, 8) + Le(4096, 4) + Le(0, 4);
    // The first chunk is 4 + 8 + 8 + 8 = 28 bytes, and its second number is the whole file: 28 +
    // 52 + 12 = 92. The data chunk's 12 covers only its own header, as no samples follow.
    const std::string dsf = "DSD " + Le(28, 8) + Le(28 + 52 + 12, 8) + Le(0, 8) + dsf_fmt + "data" + Le(12, 8);
    // "DSD " stands at offset 12 here but at offset 0 in the DSF file, so the two trials have to
    // look at different places. The explicit length keeps the zero bytes, which would otherwise
    // end the literal.
    const std::string dsdiff = "FRM8" + Be(16, 8) + "DSD " + "FVER" + Be(4, 8) + std::string("\x01\x05\x00\x00", 4);
    // Text fields are filled up with zeros to fixed widths: 60 for the title (7 + 53), 8 for the
    // language (5 + 3) and 7 for the studio (6 + 1). The disc byte and four 16-bit values bring it
    // to 84 bytes, and the two times added next to 92.
    std::string aptx = std::string("Feature") + std::string(53, '\0') + "*ENGL" + std::string(3, '\0') + "Studio" +
                       '\0' + '\x01' + Le(0, 2) + Le(3, 2) + Le(1, 2) + Le(5, 2);
    aptx += std::string("\x00\x10\x00\x00\x50\x00\x30\x01", 8);
    const std::string twin = "TWIN" + std::string("97012000") + Be(8, 4) + "DATA" + Be(0, 4);
    // The signature "M.K." sits at offset 1080, so the parser needs that much of the file before
    // it can decide.
    std::string mod = std::string(1080, '\0') + "M.K." + std::string(100, '\0');
    // "SCRM" has to land at offset 44: 28 + 1 + 15.
    std::string s3m = std::string(28, 'a') + "\x1A" + std::string(15, '\0') + "SCRM" + std::string(100, '\0');
    // The 17 characters of the signature and 20 of name put the 0x1A byte at offset 37.
    std::string xm = "Extended Module: " + std::string(20, ' ') + "\x1A" + std::string(300, '\0');
    std::string it = "IMPM" + std::string(300, '\0');
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Format;
    };
    const Case cases[] = {
        {"a.dsf", dsf, "DSF"},
        {"a.dff", dsdiff, "DSDIFF"},
        {"a.caf", trelvox_test::Read_Fixture("caf-alac.caf"), "CAF"},
        {"a.amr", "#!AMR\n" + std::string(32, '\x3C'), "AMR"},
        {"a.au", trelvox_test::Read_Fixture("au-pcm-head.au"), "AU"},
        {"a.aptx", aptx + std::string(100, '\0'), "APT-X100"},
        {"a.vqf", twin, "TwinVQ"},
        {"a.it", it, "Impulse Tracker"},
        {"a.mod", mod, "Module"},
        {"a.s3m", s3m, "Scream Tracker 3"},
        {"a.xm", xm, "Extended Module"},
    };
    // Declared outside the loop so that one folder serves all cases; their file names differ, so
    // none overwrites another.
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    for (const Case& c : cases) {
        // Built from the iterators, so zero bytes inside the content are written too.
        const std::string path = folder.Write(c.Name, std::vector<std::uint8_t>(c.Bytes.begin(), c.Bytes.end()));
        vosk::WideString name;
        name.Decode_Utf8(path);
        orbicle::Orbicle_Internal analysis;
        ASSERT_EQ(analysis.Open_File(name), 1u) << c.Name;
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(), c.Format) << c.Name;
    }
}

} // namespace audio_file_registry_test
