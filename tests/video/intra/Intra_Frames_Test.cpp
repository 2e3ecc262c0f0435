// Canopus HQ, Fraps, Lagarith and AIC frames of our own: the header fields each describes and the frames each
// refuses.
#include "parsers/video/File_Theora.h"
#include "parsers/video/intra/File_Aic.h"
#include "parsers/video/intra/File_Canopus.h"
#include "parsers/video/intra/File_CineForm.h"
#include "parsers/video/intra/File_Fraps.h"
#include "parsers/video/intra/File_HuffYuv.h"
#include "parsers/video/intra/File_Lagarith.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace intra_frames_test {

using orbicle::StreamKind;

namespace {

// Least significant byte first, whatever the host's byte order: Le32(24) gives 18 00 00 00.
std::string Le32(std::uint32_t v) {
    std::string s;
    for (int k = 0; k < 4; ++k)
        s += static_cast<char>((v >> (8 * k)) & 0xFF);
    return s;
}

// Writes the low `bytes` bytes of v, most significant first: Be(640, 2) gives 02 80. Higher bits
// are dropped silently, and `bytes` may be at most 8, since a shift by 64 or more is undefined.
std::string Be(std::uint64_t v, int bytes) {
    std::string s;
    for (int k = bytes - 1; k >= 0; --k)
        s += static_cast<char>((v >> (8 * k)) & 0xFF);
    return s;
}

// What one frame led to. Fields holds "name=value;" for each requested name, in the order
// requested, so a field left empty still shows up in the comparison.
struct Outcome {
    bool Accepted = false;
    std::string Fields;
};

// Hands the parser over to a feed at parse speed 0.5, sends it the one frame and returns its state
// as text. `names` must list the fields in the order of the expected strings.
Outcome Feed_Frame(std::unique_ptr<orbicle::File__Analyze> parser, const std::string& frame,
                   std::initializer_list<const char*> names) {
    sub_parser_feed::Sub_Parser_Feed feed(std::move(parser), 0.5F);
    feed.Frame(frame);
    feed.Finish();
    Outcome o;
    // Read after Finish, so that whatever a parser fills in only at its end is counted too.
    o.Accepted = feed.Sub->Is_Accepted();
    for (const char* name : names)
        o.Fields += std::string(name) + '=' + feed.Field(StreamKind::Video, name) + ';';
    return o;
}

// `size` is written as given and never computed, which lets a case lie about it. An honest value
// counts the bytes after the tag and the size itself: 16 for the four words, 24 with an empty FIEL
// (8 more), 28 with a FIEL of 4 bytes.
std::string Canopus_Info(std::uint32_t size, std::uint32_t par_x, std::uint32_t par_y, const std::string& subs = {}) {
    return "INFO" + Le32(size) + Le32(0) + Le32(0) + Le32(par_x) + Le32(par_y) + subs;
}

// Builds 24 bytes: 2 + 4 + 8 for the sizes in pixels + 2 + 1 + 1 + 3 + 3. `size` is only what the
// header claims, so a case that appends data has to raise it by hand, as 24 + 6 = 30 does.
std::string Aic_Header(std::uint16_t sync, std::uint32_t size, std::uint8_t info) {
    // `info` goes into the upper four bits of its byte: 3 becomes 0x30. Values above 15 would lose
    // their top bits.
    return Be(sync, 2) + Be(size, 4) + Be(640, 2) + Be(480, 2) + Be(640, 2) + Be(480, 2) + Be(0, 2) +
           static_cast<char>(info << 4) + Be(0, 1) + Be(0, 3) + Be(0, 3);
}

} // namespace

// The ratio is par_x / par_y, 4 / 3 giving 1.333. Format stays empty even when the frame is
// accepted, and a refused INFO leaves no ratio behind.
TEST(Canopus, InformationAtom) {
    const std::initializer_list<const char*> names = {"Format", "PixelAspectRatio", "ScanType", "ScanOrder"};
    const struct {
        const char* Name;
        std::string Frame;
        bool Accepted;
        const char* Fields;
    } cases[] = {
        {"PAR 4 by 3", Canopus_Info(16, 4, 3), true, "Format=;PixelAspectRatio=1.333;ScanType=;ScanOrder=;"},
        {"FIEL of size 0", Canopus_Info(24, 1, 1, "FIEL" + Le32(0)), true,
         "Format=;PixelAspectRatio=1.000;ScanType=;ScanOrder=;"},
        {"field order 0", Canopus_Info(28, 1, 1, "FIEL" + Le32(4) + Le32(0)), true,
         "Format=;PixelAspectRatio=1.000;ScanType=Interlaced;ScanOrder=TFF;"},
        {"field order 2", Canopus_Info(28, 1, 1, "FIEL" + Le32(4) + Le32(2)), true,
         "Format=;PixelAspectRatio=1.000;ScanType=Progressive;ScanOrder=;"},
        {"INFO below 16 bytes", Canopus_Info(12, 4, 3), false, "Format=;PixelAspectRatio=;ScanType=;ScanOrder=;"},
        {"INFO past the frame", Canopus_Info(400, 4, 3), false, "Format=;PixelAspectRatio=;ScanType=;ScanOrder=;"},
    };
    for (const auto& c : cases) {
        // Eight bytes follow the atom in each case, so INFO is not the end of the frame. A frame
        // without FIEL is then 32 bytes long, far short of the claimed 400.
        const Outcome o = Feed_Frame(std::make_unique<orbicle::File_Canopus>(), c.Frame + "UVC\x07" + Le32(9), names);
        EXPECT_EQ(o.Accepted, c.Accepted) << c.Name;
        EXPECT_EQ(o.Fields, c.Fields) << c.Name;
    }
}

// The first byte selects the version and the fourth carries the flags. With flag 0x40 the header
// takes 8 bytes instead of 4, which is why 6 bytes are refused there.
TEST(Fraps, VersionsAndFlags) {
    const std::initializer_list<const char*> names = {"Format", "ColorSpace", "ChromaSubsampling", "BitDepth"};
    // The literals with zero bytes are built with an explicit length; without it the string would
    // stop at the first zero and the frame would be cut short.
    const struct {
        const char* Name;
        std::string Frame;
        bool Accepted;
        const char* Fields;
    } cases[] = {
        {"version 0", std::string("\0\0\0\0", 4) + std::string(16, 'x'), true,
         "Format=Fraps;ColorSpace=YUV;ChromaSubsampling=4:2:0;BitDepth=8;"},
        {"version 1", std::string("\x01\0\0\0", 4) + std::string(16, 'x'), true,
         "Format=Fraps;ColorSpace=RGB;ChromaSubsampling=;BitDepth=8;"},
        {"version 2 of 8 bytes", std::string("\x02\0\0\0abcd", 8), true,
         "Format=Fraps;ColorSpace=YUV;ChromaSubsampling=;BitDepth=8;"},
        {"version 2 with planes", std::string("\x02\0\0\0", 4) + "FPSx" + Le32(0) + Le32(8) + Le32(16) + "data", true,
         "Format=Fraps;ColorSpace=YUV;ChromaSubsampling=;BitDepth=8;"},
        {"flags 0x40: planes after 4 more bytes",
         std::string("\x04\0\0\x40", 4) + Le32(0) + "FPSx" + Le32(0) + Le32(8) + Le32(16), true,
         "Format=Fraps;ColorSpace=YUV;ChromaSubsampling=;BitDepth=8;"},
        {"flags 0x40, too short", std::string("\x04\0\0\x40\0\0", 6), false,
         "Format=;ColorSpace=;ChromaSubsampling=;BitDepth=;"},
        {"version 3", std::string("\x03\0\0\0", 4) + std::string(16, 'x'), false,
         "Format=;ColorSpace=;ChromaSubsampling=;BitDepth=;"},
    };
    for (const auto& c : cases) {
        const Outcome o = Feed_Frame(std::make_unique<orbicle::File_Fraps>(), c.Frame, names);
        EXPECT_EQ(o.Accepted, c.Accepted) << c.Name;
        EXPECT_EQ(o.Fields, c.Fields) << c.Name;
    }
}

// A type without a known colour layout, such as 1 or 12, is still accepted: only Format is filled.
// Bit depth is expected for the two YUV types alone.
TEST(Lagarith, FrameTypes) {
    const std::initializer_list<const char*> names = {"Format", "ColorSpace", "ChromaSubsampling", "BitDepth"};
    const struct {
        std::uint8_t Type;
        const char* Fields;
    } cases[] = {
        {1, "Format=Lagarith;ColorSpace=;ChromaSubsampling=;BitDepth=;"},
        {3, "Format=Lagarith;ColorSpace=YUV;ChromaSubsampling=4:2:2;BitDepth=8;"},
        {5, "Format=Lagarith;ColorSpace=Y;ChromaSubsampling=;BitDepth=;"},
        {8, "Format=Lagarith;ColorSpace=RGBA;ChromaSubsampling=;BitDepth=;"},
        {10, "Format=Lagarith;ColorSpace=YUV;ChromaSubsampling=4:2:0;BitDepth=8;"},
        {12, "Format=Lagarith;ColorSpace=;ChromaSubsampling=;BitDepth=;"},
    };
    for (const auto& c : cases) {
        // The type byte and nine filler bytes make a 10-byte frame. The cast to char makes the + a
        // string concatenation.
        const Outcome o = Feed_Frame(std::make_unique<orbicle::File_Lagarith>(),
                                     static_cast<char>(c.Type) + std::string(9, 'x'), names);
        // The cast to int prints the type as a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_TRUE(o.Accepted) << int(c.Type);
        EXPECT_EQ(o.Fields, c.Fields) << int(c.Type);
    }
}

// The claimed size must equal the length of the frame: 24 with 24 bytes and 30 with 30 pass, 28
// with 24 does not. Information 0 and 3 give a scan type, while 1 and 2 leave it empty without
// refusing the frame.
TEST(Aic, FrameHeader) {
    const std::initializer_list<const char*> names = {"Format", "Width", "Height", "BitDepth", "ScanType"};
    const struct {
        const char* Name;
        std::string Frame;
        bool Accepted;
        const char* Fields;
    } cases[] = {
        {"24-byte frame", Aic_Header(0x0116, 24, 0), true,
         "Format=AIC;Width=640;Height=480;BitDepth=8;ScanType=Progressive;"},
        {"information 3", Aic_Header(0x0116, 30, 3) + "abcdef", true,
         "Format=AIC;Width=640;Height=480;BitDepth=8;ScanType=Interlaced;"},
        {"information 1", Aic_Header(0x0116, 24, 1), true, "Format=AIC;Width=640;Height=480;BitDepth=8;ScanType=;"},
        {"information 2", Aic_Header(0x0116, 24, 2), true, "Format=AIC;Width=640;Height=480;BitDepth=8;ScanType=;"},
        {"wrong sync", Aic_Header(0x0117, 24, 0), false, "Format=;Width=;Height=;BitDepth=;ScanType=;"},
        {"size other than the buffer", Aic_Header(0x0116, 28, 0), false, "Format=;Width=;Height=;BitDepth=;ScanType=;"},
        {"too short", Aic_Header(0x0116, 24, 0).substr(0, 20), false, "Format=;Width=;Height=;BitDepth=;ScanType=;"},
    };
    for (const auto& c : cases) {
        const Outcome o = Feed_Frame(std::make_unique<orbicle::File_Aic>(), c.Frame, names);
        EXPECT_EQ(o.Accepted, c.Accepted) << c.Name;
        EXPECT_EQ(o.Fields, c.Fields) << c.Name;
    }
}

// Random bytes, and frames cut short, in frames of every size up to 64 bytes: every parser ends without a crash or a
// read past the frame (the sanitizer tree checks the reads).
TEST(IntraFrames, DamagedFramesEnd) {
    // Factories rather than parsers, because each feed takes ownership of the one it gets.
    const std::function<std::unique_ptr<orbicle::File__Analyze>()> makers[] = {
        [] { return std::make_unique<orbicle::File_HuffYuv>(); },
        [] { return std::make_unique<orbicle::File_CineForm>(); },
        [] { return std::make_unique<orbicle::File_Canopus>(); },
        [] { return std::make_unique<orbicle::File_Fraps>(); },
        [] { return std::make_unique<orbicle::File_Lagarith>(); },
        [] { return std::make_unique<orbicle::File_Aic>(); },
        [] { return std::make_unique<orbicle::File_Theora>(); },
    };
    // The fixed seed gives the same bytes on every run and platform, so a failure can be repeated.
    std::mt19937 random(77);
    const std::string canopus = Canopus_Info(28, 1, 1, "FIEL" + Le32(4) + Le32(0));
    const std::string aic = Aic_Header(0x0116, 24, 3);
    for (const auto& make : makers) {
        // One parser takes all 195 frames (65 sizes, three frames each), so state left by a
        // damaged frame is carried into the next.
        sub_parser_feed::Sub_Parser_Feed feed(make());
        // Sent before the first frame, to parsers of every kind. The length is explicit because
        // the first byte is zero.
        feed.Config_Record(std::string("\x00\x71", 2));
        // Size 0 is included: the parsers must also cope with an empty frame.
        for (std::size_t size = 0; size <= 64; ++size) {
            std::string frame(size, '\0');
            for (char& c : frame)
                c = static_cast<char>(random());
            feed.Frame(frame);
            // Prefixes of valid headers get further into a parser than noise does. Canopus is 36
            // bytes and AIC 24, so every cut is tried, and larger sizes repeat the whole header.
            feed.Frame(canopus.substr(0, std::min(size, canopus.size())));
            feed.Frame(aic.substr(0, std::min(size, aic.size())));
        }
        feed.Finish();
        // Only the end is checked: whether a damaged frame was accepted, or which fields it
        // filled, is left open.
        EXPECT_TRUE(feed.Sub->Is_Finished());
    }
}

} // namespace intra_frames_test
