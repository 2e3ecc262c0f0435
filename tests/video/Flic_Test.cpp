// FLIC files of our own: the FLI and FLC headers, rates and durations, aspect ratio, bit depth, refused types and
// short files.
#include "parsers/video/File_Flic.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>

namespace flic_test {

using orbicle::StreamKind;

namespace {

// Holds the header values that the cases vary. Flic_Header() writes them out as bytes and Fields()
// parses the result. The defaults describe an FLC file that is accepted, so a case sets only what
// it changes.
struct Header {
    std::uint16_t Type = 0xAF12;
    std::uint16_t Frames = 250;
    std::uint16_t Bits = 8;
    // Milliseconds per frame for FLC: 1000 / 40 gives 25.000 frames per second, and 250 frames of
    // 40 ms last 10000 ms.
    std::uint32_t Delay = 40;
    // The FLC cases expect this pair back as the display aspect ratio itself: 1:1 gives 1.000,
    // although the picture is 320x200.
    std::uint16_t Aspect_X = 1;
    std::uint16_t Aspect_Y = 1;
};

// Writes the least significant byte first. Bytes past the eighth are zero because a 64-bit value
// must not be shifted by 64 or more; the 16-byte Le(0, 16) relies on it.
std::string Le(std::uint64_t v, int bytes) {
    std::string s;
    for (int k = 0; k < bytes; ++k)
        s += static_cast<char>(k < 8 ? (v >> (8 * k)) & 0xFF : 0);
    return s;
}

std::string Flic_Header(const Header& h) {
    // The declared file size, 128 + 1000, must stay equal to what is built below: the padded
    // header plus the filler.
    std::string bytes = Le(128 + 1000, 4) + Le(h.Type, 2) + Le(h.Frames, 2) + Le(320, 2) + Le(200, 2) + Le(h.Bits, 2) +
                        Le(3, 2) + Le(h.Delay, 4) + Le(0, 2) + Le(0, 16);
    // The fields so far take 38 bytes, so the aspect pair lands at offsets 38 and 40. Adding or
    // resizing a field above would move it.
    bytes += Le(h.Aspect_X, 2) + Le(h.Aspect_Y, 2);
    bytes += std::string(128 - bytes.size(), '\0');
    return bytes + std::string(1000, '\x5A');
}

// Parses the file and lists each field as name=value. A field left unfilled shows as an empty
// value, so an expected string also checks what must be absent.
std::string Fields(const std::string& file, bool* accepted = nullptr) {
    const trelvox_test::Legacy_On legacy; // "Codec"
    trelvox_test::Container_Run<orbicle::File_Flic> run(1.0F);
    run.Run(file);
    if (accepted) *accepted = run.Parser.Is_Accepted();
    std::string text = "General=" + run.Field(StreamKind::General, "Format") + ';';
    for (const char* name :
         {"Format", "Codec", "FrameRate", "Duration", "DisplayAspectRatio", "BitDepth", "FrameCount", "Width"})
        text += std::string(name) + '=' + run.Field(StreamKind::Video, name) + ';';
    return text;
}

} // namespace

TEST(Flic, Headers) {
    Header fli;
    fli.Type = 0xAF11;
    // FLI counts its delay in 1/70 s: 70 / 5 gives 14.000 frames per second, and 100 * 5 / 70 s
    // rounds to 7143 ms.
    fli.Delay = 5;
    fli.Frames = 100;
    Header bits_24;
    bits_24.Bits = 24;
    // The expected depth is per colour channel for 24 bits (24 / 3 = 8) and 15 bits (15 / 3 = 5),
    // while 16 is reported unchanged.
    Header bits_15;
    bits_15.Bits = 15;
    Header bits_16;
    bits_16.Bits = 16;
    // A zero delay gives no rate to divide by, so the rate and duration stay empty while the frame
    // count is still reported.
    Header no_delay;
    no_delay.Delay = 0;
    const struct {
        const char* Name;
        Header Values;
        const char* Expected;
    } cases[] = {
        {"FLC",
         {},
         "General=FLIC;Format=FLC;Codec=FLC;FrameRate=25.000;Duration=10000;DisplayAspectRatio=1.000;"
         "BitDepth=8;FrameCount=250;Width=320;"},
        // No aspect ratio in an FLI header: the completion's ratio of the picture size.
        {"FLI", fli,
         "General=FLIC;Format=FLI;Codec=FLI;FrameRate=14.000;Duration=7143;DisplayAspectRatio=1.600;BitDepth=8;"
         "FrameCount=100;Width=320;"},
        {"24 bits", bits_24,
         "General=FLIC;Format=FLC;Codec=FLC;FrameRate=25.000;Duration=10000;"
         "DisplayAspectRatio=1.000;BitDepth=8;FrameCount=250;Width=320;"},
        {"15 bits", bits_15,
         "General=FLIC;Format=FLC;Codec=FLC;FrameRate=25.000;Duration=10000;"
         "DisplayAspectRatio=1.000;BitDepth=5;FrameCount=250;Width=320;"},
        {"16 bits", bits_16,
         "General=FLIC;Format=FLC;Codec=FLC;FrameRate=25.000;Duration=10000;"
         "DisplayAspectRatio=1.000;BitDepth=16;FrameCount=250;Width=320;"},
        {"delay 0", no_delay,
         "General=FLIC;Format=FLC;Codec=FLC;FrameRate=;Duration=;DisplayAspectRatio=1.000;"
         "BitDepth=8;FrameCount=250;Width=320;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fields(Flic_Header(c.Values)), c.Expected) << c.Name;
}

TEST(Flic, RefusedTypeAndShortFile) {
    Header other;
    other.Type = 0xAF13;
    // Starts as true so that the first EXPECT_FALSE passes only if Fields() has stored the
    // parser's answer.
    bool accepted = true;
    const char* nothing =
        "General=;Format=;Codec=;FrameRate=;Duration=;DisplayAspectRatio=;BitDepth=;FrameCount=;Width=;";
    EXPECT_EQ(Fields(Flic_Header(other), &accepted), nothing);
    EXPECT_FALSE(accepted);
    // 100 bytes end inside the 128-byte header, so a valid type alone must not get the file
    // accepted.
    EXPECT_EQ(Fields(Flic_Header({}).substr(0, 100), &accepted), nothing);
    EXPECT_FALSE(accepted);
}

} // namespace flic_test
