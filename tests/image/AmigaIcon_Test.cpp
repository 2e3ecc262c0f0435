// Amiga icons built in memory: classic images with their plane data, NewIcon tool types, GlowIcon FORM chunks,
// and headers whose pointers announce blocks that are not there.
#include "parsers/image/File_AmigaIcon.h"

#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace amigaicon_test {

using orbicle::StreamKind;
using Icon_Run = trelvox_test::Container_Run<orbicle::File_AmigaIcon>;

namespace {

// The brace list builds exactly two characters, zeros included; a string made from a plain
// character pointer would end at the first zero byte.
std::string Be16(std::uint16_t value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

std::string Be32(std::uint32_t value) {
    return Be16(static_cast<std::uint16_t>(value >> 16)) + Be16(static_cast<std::uint16_t>(value));
}

// Each flag only makes a pointer in the header non-zero. The block it announces has to be appended
// by the test, which makes it possible to announce blocks that do not exist.
struct Pointers {
    bool Normal = true;
    bool Selected = false;
    bool Default_Tool = false;
    bool Tool_Types = false;
    bool Drawer = false;
    bool Tool_Window = false;
};

// The 78-byte DiskObject of a tool icon (kind 3), revision 1, with the pointers given set.
std::string Disk_Object(const Pointers& p, std::uint8_t kind = 3) {
    // Values such as 0x1000 matter only for being non-zero: the tests append the blocks one after
    // another behind the header, not at those addresses.
    std::string header = Be16(0xE310) + Be16(1) + Be32(0) + Be16(0) + Be16(0) + Be16(48) + Be16(22) + Be16(0) +
                         Be16(0) + Be16(0) + Be32(p.Normal ? 0x1000 : 0) + Be32(p.Selected ? 0x2000 : 0) + Be32(0) +
                         Be32(0) + Be32(0) + Be16(0) + Be32(1);
    header += std::string{static_cast<char>(kind), 0};
    header += Be32(p.Default_Tool ? 0x3000 : 0) + Be32(p.Tool_Types ? 0x4000 : 0) + Be32(0) + Be32(0) +
              Be32(p.Drawer ? 0x5000 : 0) + Be32(p.Tool_Window ? 0x6000 : 0) + Be32(4096);
    return header;
}

// Makes 20 bytes. The 32-bit 1 stands where the pointer to the plane data belongs, so each
// structure built here announces plane data whether or not any follows.
std::string Image_Structure(std::uint16_t width, std::uint16_t height, std::uint16_t depth) {
    return Be16(0) + Be16(0) + Be16(width) + Be16(height) + Be16(depth) + Be32(1) + std::string{3, 0} + Be32(0);
}

// The size field leaves out the padding byte: "abc" is stored with size 3 but takes 4 + 4 + 3 + 1
// = 12 bytes.
std::string Chunk(const char* name, const std::string& data) {
    return std::string(name, 4) + Be32(static_cast<std::uint32_t>(data.size())) + data +
           (data.size() % 2 ? std::string(1, '\0') : std::string());
}

// FACE stores the sides less one, so 0x2F (47) is read back as 48. The FORM size counts the "ICON"
// type as well: 4 + 14 + 24 = 42 bytes.
std::string Glow_Icon() {
    const std::string body = "ICON" + Chunk("FACE", std::string{0x2F, 0x2F, 0, 0, 0, 0}) +
                             Chunk("IMAG", std::string{0, 0, 0, 1, 0, 8, 0, 0, 0, 0} + std::string(6, '\x77'));
    return "FORM" + Be32(static_cast<std::uint32_t>(body.size())) + body;
}

// Puts all checked fields into one string, so an extra, missing or reordered image fails the
// comparison too. A field that was not filled leaves an empty place, as in "32;16;;".
std::string Streams(Icon_Run& run) {
    std::string text = "General=" + run.Field(StreamKind::General, "Format") + ' ' +
                       run.Field(StreamKind::General, "Format_Profile") + ';';
    for (std::uint64_t k = 0; k < run.Parser.Count_Streams(StreamKind::Image); ++k) {
        text += '[';
        for (const char* name : {"Format_Profile", "Width", "Height", "BitDepth", "Format", "ColorSpace"})
            text += run.Field(StreamKind::Image, name, k) + ';';
        text += ']';
    }
    return text;
}

} // namespace

TEST(AmigaIcon, PictureForms) {
    Pointers classic_only;
    Pointers with_tool_types;
    with_tool_types.Tool_Types = true;
    Pointers none;
    none.Normal = false;
    // Tool types: a count in bytes (4 per entry and 4 more), then length-prefixed texts.
    const std::string new_icon = "IM1=" + std::string{'B', 0x41, 0x31, 'x', 'y'};
    // The count 12 is 4 x 2 + 4, so two entries follow. Their lengths include the closing zero: 6
    // for "HELLO" and 10 for the nine bytes of the picture text.
    const std::string tool_types = Be32(12) + Be32(6) + "HELLO" + '\0' + Be32(10) + new_icon + '\0';
    const std::string planes(264, '\x0F'); // 3 words x 2 planes x 22 rows x 2 bytes
    // The classic picture is reported from its structure alone. It appears with no plane data at
    // all, and also at depth 9, where 3 x 9 x 22 x 2 = 1188 bytes would be needed and 264 are
    // present.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Streams;
    } cases[] = {
        {"classic", Disk_Object(classic_only) + Image_Structure(48, 22, 2) + planes,
         "General=Amiga Icon Tool;[Classic;48;22;2;Raw;RGB;]"},
        {"classic without its plane data", Disk_Object(classic_only) + Image_Structure(48, 22, 2),
         "General=Amiga Icon Tool;[Classic;48;22;2;Raw;RGB;]"},
        {"depth 9", Disk_Object(classic_only) + Image_Structure(48, 22, 9) + planes,
         "General=Amiga Icon Tool;[Classic;48;22;9;Raw;RGB;]"},
        {"NewIcon", Disk_Object(with_tool_types) + Image_Structure(48, 22, 2) + planes + tool_types,
         "General=Amiga Icon Tool;[Classic;48;22;2;Raw;RGB;][NewIcon;32;16;;Raw;RGB;]"},
        {"GlowIcon after the classic one",
         Disk_Object(classic_only) + Image_Structure(48, 22, 2) + planes + Glow_Icon(),
         "General=Amiga Icon Tool;[Classic;48;22;2;Raw;RGB;][GlowIcon;48;48;8;RLE;RGB;]"},
        {"no picture, kind 6", Disk_Object(none, 6), "General=Amiga Icon ;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first size is larger than any of the icons; with the second, even the 78-byte header
        // is spread over several pieces. The result must not depend on where the data is split.
        for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(10)}) {
            Icon_Run run;
            run.Run(c.Bytes, orbicle::No_Value, chunk);
            EXPECT_TRUE(run.Parser.Is_Accepted());
            EXPECT_EQ(Streams(run), c.Streams);
        }
    }
}

TEST(AmigaIcon, PlaneDataIsSkipped) {
    const trelvox_test::Trace_On trace;
    Icon_Run run;
    run.Run(Disk_Object(Pointers()) + Image_Structure(48, 22, 2) + std::string(264, '\x0F'));
    EXPECT_NE(trelvox_test::Line_With(run.Trace, "Plane data").find("264 bytes"), std::string::npos) << run.Trace;
}

// Every pointer set, but no block after the header; texts and tool types longer than the data.
TEST(AmigaIcon, MissingBlocks) {
    Pointers all{true, true, true, true, true, true};
    const std::string header = Disk_Object(all);
    // The 56 zero bytes fill the place of the drawer block. The largest image asks for 8192 x
    // 65535 x 8 = 4294901760 bytes of planes, just under 2^32, and the later inputs hold lengths
    // such as 1000 and 0xFFFFFFF0 that go beyond the remaining data.
    for (const std::string& rest :
         {std::string(), Be32(0xFFFFFFFF), std::string(56, '\0') + Image_Structure(0xFFFF, 0xFFFF, 8),
          std::string(56, '\0') + Image_Structure(1, 1, 1) + std::string(4, '\0') + Image_Structure(1, 1, 1) +
              std::string(4, '\0') + Be32(1000) + "abc",
          std::string(56, '\0') + Image_Structure(1, 1, 1) + std::string(4, '\0') + Image_Structure(1, 1, 1) +
              std::string(4, '\0') + Be32(3) + "ab" + Be32(0xFFFFFFF0) + Be32(0xFFFFFFF0) + "x"}) {
        Icon_Run run;
        run.Run(header + rest);
        // The complete header is enough for acceptance, and the parser must still finish when the
        // announced blocks never come.
        EXPECT_TRUE(run.Parser.Is_Accepted()) << rest.size();
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
    Icon_Run cut;
    // One byte less than the full 78-byte header must prevent acceptance.
    cut.Run(header.substr(0, 77));
    EXPECT_FALSE(cut.Parser.Is_Accepted());
    Icon_Run other;
    // Only the second byte of the 0xE310 signature differs here; the rest of the header is intact.
    other.Run("\xE3\x11" + header.substr(2));
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

TEST(AmigaIcon, GlowIconChunkSizes) {
    // A FORM larger than the data, chunks of odd, zero and all-ones sizes, an ARGB chunk.
    const std::string face = Chunk("FACE", std::string{0x0F, 0x07, 0, 0});
    // The first FORM claims far more data than there is and its picture is still reported. The
    // other rows hold IMAG chunks that are empty, cut short or impossibly large, and these must
    // add no image.
    const struct {
        const char* Name;
        std::string Form;
        const char* Streams;
    } cases[] = {
        {"ARGB", "FORM" + Be32(0x7FFFFFFF) + "ICON" + face + Chunk("ARGB", "abc"),
         "General=Amiga Icon Tool;[ARGB;16;8;32;Raw;RGBA;]"},
        {"zero size", "FORM" + Be32(100) + "ICON" + face + "IMAG" + Be32(0) + "x", "General=Amiga Icon Tool;"},
        {"all ones", "FORM" + Be32(100) + "ICON" + face + "IMAG" + Be32(0xFFFFFFFF), "General=Amiga Icon Tool;"},
        {"short IMAG", "FORM" + Be32(100) + "ICON" + face + Chunk("IMAG", "abc"), "General=Amiga Icon Tool;"},
    };
    Pointers none;
    none.Normal = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Icon_Run run;
        // Three stray bytes separate the header from the FORM, so the ARGB row matches only if the
        // parser finds the FORM behind them.
        run.Run(Disk_Object(none) + "pad" + c.Form);
        EXPECT_EQ(Streams(run), c.Streams);
    }
}

} // namespace amigaicon_test
