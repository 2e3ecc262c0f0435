// AMR, AU, AMV and APT-X100: the AU fixtures' fields, and headers written here (no tool of ours writes AMR or
// APT-X100): frame types and bit rates, sample formats and durations, reel headers and their checks.
#include "parsers/audio/File_Amr.h"
#include "parsers/audio/File_Aptx100.h"
#include "parsers/audio/File_Au.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace audio_headers_test {

using orbicle::StreamKind;

constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;

// A run holds its own parser, so the tests make a new one for each input and nothing carries over
// between cases.
struct Amr_Run : trelvox_test::Container_Run<orbicle::File_Amr> {};
struct Au_Run : trelvox_test::Container_Run<orbicle::File_Au> {};
struct Amv_Run : trelvox_test::Container_Run<orbicle::File_Amv> {};
struct Aptx100_Run : trelvox_test::Container_Run<orbicle::File_Aptx100> {};

// The casts keep the low 8 bits of each shifted value, so 24 becomes 00 00 00 18.
std::string Be32(std::uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
}

// Lowest byte first: 4321 is 0x10E1 and is written as E1 10.
std::string Le16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// ---- AMR ----

// A frame of the type: its header byte (frame quality set) and the rest of its bytes.
std::string Amr_Frame(std::uint8_t type) {
    // Whole frame lengths by type, header byte included: type 7 takes 32 bytes, type 8 takes 9,
    // and types 12 to 15 are a header byte alone. The type indexes the table unchecked, so it must
    // stay below 16.
    static constexpr std::uint16_t sizes[16] = {13, 14, 16, 18, 20, 21, 27, 32, 9, 9, 9, 9, 1, 1, 1, 1};
    // The type sits above the lowest three bits: type 7 gives 0x3C, followed by 31 filler bytes.
    // For a size of 1 the filler is empty.
    return static_cast<char>(type << 3 | 0x04) + std::string(sizes[type] - 1, '\x5A');
}

std::string Amr_Frames(const std::vector<std::uint8_t>& types) {
    std::string frames;
    for (const std::uint8_t type : types)
        frames += Amr_Frame(type);
    return frames;
}

// The General stream size expected is the length of the signature line alone: 6 for "#!AMR\n", 9,
// 12 and 15 for the longer ones. The frames are not counted in it.
TEST(Amr, FilesOfEachForm) {
    struct Case {
        const char* Title;
        std::string File;
        std::vector<std::pair<const char*, const char*>> Audio;
        const char* Stream_Size;
    };
    // 32 frames are as many as the parser reads, as the frame count test below shows. At 32 bytes
    // each 20 ms, type 7 runs at 32 x 8 x 50 = 12800 bit/s, and 32 frames last 640 ms.
    const std::vector<std::uint8_t> cbr(32, 7);
    std::vector<std::uint8_t> mixed(32, 7);
    // One frame of another type among 32 is enough to take away the constant rate, and with it the
    // bit rate mode and the duration.
    mixed[5] = 8;
    // Empty expected values are checks as well: they require the field to be unfilled. The
    // multichannel files carry four zero bytes after the signature, for which two channels are
    // expected.
    const Case cases[] = {
        {"narrow band, constant",
         "#!AMR\n" + Amr_Frames(cbr),
         {{"BitRate", "12800"},
          {"BitRate_Mode", "CBR"},
          {"Duration", "640.000"},
          {"Format_Profile", "Narrow band"},
          {"SamplingRate", "8000"},
          {"BitDepth", "13"},
          {"Channel(s)", "1"}},
         "6"},
        {"narrow band, mixed",
         "#!AMR\n" + Amr_Frames(mixed),
         {{"BitRate", ""}, {"BitRate_Mode", ""}, {"Duration", ""}},
         "6"},
        {"wide band",
         "#!AMR-WB\n" + Amr_Frames(cbr),
         {{"Format_Profile", "Wide band"},
          {"Codec", "sawb"},
          {"SamplingRate", "16000"},
          {"BitDepth", "14"},
          {"BitRate", ""}},
         "9"},
        {"multichannel", "#!AMR_MC1.0\n" + std::string(4, '\0'), {{"Channel(s)", "2"}, {"BitRate", ""}}, "12"},
        {"wide band multichannel", "#!AMR-WB_MC1.0\n" + std::string(4, '\0'), {{"Channel(s)", "2"}}, "15"},
    };
    // Needed for the "Codec" value of the wide band case.
    const trelvox_test::Legacy_On legacy;
    for (const Case& c : cases) {
        Amr_Run run;
        run.Run(c.File);
        EXPECT_EQ(run.Field(A, "Format"), "AMR") << c.Title;
        // The list may hold only the fields that matter to a case; the dump of all fields is
        // printed when one differs.
        for (const auto& [name, value] : c.Audio)
            EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name << "\n" << run.All_Fields();
        EXPECT_EQ(run.Field(G, "StreamSize"), c.Stream_Size) << c.Title;
    }
}

// With no bytes at all, the container's code has to supply format, profile and codec, and the
// parser has to finish. The stream size stays empty because no signature was read.
TEST(Amr, ContainerTrackFromItsCodeAlone) {
    struct Case {
        const char16_t* Code;
        const char* Profile;
        const char* Codec;
    };
    const trelvox_test::Legacy_On legacy;
    for (const Case& c : {Case{u"sawb", "Wide band", "sawb"}, Case{u"samr", "Narrow band", "samr"}}) {
        Amr_Run run;
        // Set before the run, since an empty input offers no later point at which the code could
        // take effect.
        run.Parser.Container_CodecId = c.Code;
        run.Run("");
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Field(A, "Format"), "AMR");
        EXPECT_EQ(run.Field(A, "Format_Profile"), c.Profile);
        EXPECT_EQ(run.Field(A, "Codec"), c.Codec);
        EXPECT_EQ(run.Field(A, "Channel(s)"), "1");
        EXPECT_EQ(run.Field(A, "SamplingRate"), ""); // the container's
        EXPECT_EQ(run.Field(G, "StreamSize"), "");
    }
}

// Wide band frames are left unread even though the file has them, so the count stays 0. For narrow
// band the limit shows: of 40 frames given, 32 are read.
TEST(Amr, FramesAreReadOnlyInSingleChannelNarrowBand) {
    Amr_Run wide;
    wide.Run("#!AMR-WB\n" + Amr_Frames({7, 7, 7}));
    EXPECT_EQ(wide.Parser.Frames_Parsed, 0u);
    Amr_Run narrow;
    narrow.Run("#!AMR\n" + Amr_Frames(std::vector<std::uint8_t>(40, 7)));
    EXPECT_EQ(narrow.Parser.Frames_Parsed, 32u);
}

// Type 12 stops the reading after three frames, and the two valid frames behind it are not
// counted. The profile comes from the signature and survives the early end.
TEST(Amr, NoFrameTypeEndsTheParse) {
    Amr_Run run;
    run.Run("#!AMR\n" + Amr_Frames({7, 7, 7, 12, 8, 8}));
    EXPECT_EQ(run.Parser.Frames_Parsed, 3u);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Field(A, "Format_Profile"), "Narrow band");
}

TEST(Amr, OtherInputIsRejected) {
    // "#!AMX" shares its first four characters with the real signature, so a comparison of only
    // the start would let it through.
    for (const std::string& file : {std::string("#!AMX\n"), std::string("RIFF....WAVE")}) {
        Amr_Run run;
        run.Run(file);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << file;
    }
    const std::string file = "#!AMR-WB_MC1.0\n" + Amr_Frames({7, 7});
    // Runs on every prefix, from the empty file to the whole one. There is no expectation on the
    // result: the loop passes when each run returns, wherever the signature, the channel bytes or
    // a frame is cut.
    for (std::size_t size = 0; size <= file.size(); ++size) {
        Amr_Run run;
        run.Run(file.substr(0, size), orbicle::No_Value, 3);
    }
}

// ---- AU and AMV ----

std::string Au_Header(std::uint32_t data_start, std::uint32_t data_size, std::uint32_t format, std::uint32_t rate,
                      std::uint32_t channels, const std::string& annotation = {}) {
    // Six values of 4 bytes make the fixed part 24 bytes long, the smallest data start that leaves
    // no room for an annotation.
    std::string header = ".snd" + Be32(data_start) + Be32(data_size) + Be32(format) + Be32(rate) + Be32(channels);
    header += annotation;
    // Zeros fill the gap up to the data: with a start of 40 and "Hello", 24 + 5 = 29 bytes are
    // followed by 11 zeros. A header already past data_start is left as it is, which also keeps
    // the subtraction from wrapping.
    if (header.size() < data_start) header += std::string(data_start - header.size(), '\0');
    return header;
}

// The size passed to the run is stated by the case, not taken from the fixture's length. One
// second of 16-bit mono at 44100 Hz is 88200 bytes, and one second of 8-bit mu-law is 44100, hence
// 1000 ms for both.
TEST(Au, Fixtures) {
    struct Case {
        const char* Name;
        std::uint64_t Size;
        std::vector<std::pair<const char*, const char*>> Audio;
    };
    const Case cases[] = {
        {"au-pcm-head.au",
         88232,
         {{"Format", "PCM"},
          {"CodecID", "16-bit signed linear"},
          {"BitDepth", "16"},
          {"SamplingRate", "44100"},
          {"Channel(s)", "1"},
          {"Duration", "1000"},
          {"StreamSize", "88200"},
          {"BitRate_Mode", "CBR"}}},
        {"au-ulaw-head.au",
         44132,
         {{"Format", "G.711"},
          {"Format_Profile", "U-law"},
          {"CodecID", "8-bit mu-law"},
          {"BitDepth", "8"},
          {"Duration", "1000"},
          {"StreamSize", "44100"}}},
    };
    for (const Case& c : cases) {
        Au_Run run;
        run.Run(trelvox_test::Read_Fixture(c.Name), c.Size);
        EXPECT_EQ(run.Field(G, "Format"), "AU") << c.Name;
        for (const auto& [name, value] : c.Audio)
            EXPECT_EQ(run.Field(A, name), value) << c.Name << " " << name << "\n" << run.All_Fields();
    }
}

// The laws are G.711 as in the other containers; a sample of a known width gives the bit depth and the duration.
TEST(Au, SampleFormats) {
    struct Case {
        std::uint32_t Format;
        const char* Family;
        const char* Profile;
        const char* Name;
        const char* Bit_Depth;
        const char* Duration;
    };
    // The durations follow from 8000 bytes at 8000 Hz in two channels. With 8 bits that is 16000
    // bytes a second and 500 ms; 24 bits give 166.7, shown as 167; 32 bits give 125. ADPCM has no
    // fixed sample width here, so depth and duration stay empty. Codes without a name leave all
    // five format fields empty, yet the channels, rate and stream size are still expected.
    const Case cases[] = {
        {23, "ADPCM", "", "G.721 ADPCM", "", ""},
        {1, "G.711", "U-law", "8-bit mu-law", "8", "500"},
        {27, "G.711", "A-law", "8-bit a-law", "8", "500"},
        {2, "PCM", "", "8-bit signed linear", "8", "500"},
        {4, "PCM", "", "24-bit signed linear", "24", "167"},
        {6, "PCM", "", "floating-point", "32", "125"},
        {7, "PCM", "", "double precision float", "64", "62"},
        {13, "PCM", "", "24-bit fixed-point", "24", "167"},
        {9, "", "", "", "", ""},
        {15, "", "", "", "", ""},
        {16, "", "", "", "", ""},
        {28, "", "", "", "", ""},
        {0xFFFFFFFF, "", "", "", "", ""},
        {5, "PCM", "", "32-bit signed linear", "32", "125"},
    };
    const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    for (const Case& c : cases) {
        Au_Run run;
        // All ones in the size field means that the size is unknown, so the 8000 bytes of the
        // stream come from the file size less the data start of 24.
        run.Run(Au_Header(24, 0xFFFFFFFF, c.Format, 8000, 2), 24 + 8000);
        EXPECT_EQ(run.Field(A, "Format"), c.Family) << c.Format;
        EXPECT_EQ(run.Field(A, "Format_Profile"), c.Profile) << c.Format;
        EXPECT_EQ(run.Field(A, "BitDepth"), c.Bit_Depth) << c.Format;
        EXPECT_EQ(run.Field(A, "CodecID"), c.Name) << c.Format;
        EXPECT_EQ(run.Field(A, "Codec"), c.Name) << c.Format;
        EXPECT_EQ(run.Field(A, "Duration"), c.Duration) << c.Format;
        EXPECT_EQ(run.Field(A, "Channel(s)"), "2") << c.Format;
        EXPECT_EQ(run.Field(A, "SamplingRate"), "8000") << c.Format;
        EXPECT_EQ(run.Field(A, "StreamSize"), "8000") << c.Format;
    }
}

TEST(Au, AnnotationAndDataStart) {
    Au_Run annotated;
    // The file size agrees with the header: 40 + 100 = 140. The comment read back must not carry
    // the zeros that pad the annotation.
    annotated.Run(Au_Header(40, 100, 2, 8000, 1, "Hello"), 140);
    EXPECT_EQ(annotated.Field(G, "Comment"), "Hello");
    EXPECT_EQ(annotated.Field(A, "StreamSize"), "100");
    // A data_start beyond the file: the data size is the header's, never the file size less the offset.
    Au_Run beyond;
    // The start is patched after the header is built; passing 100000 to Au_Header would pad the
    // file to that length and the start would no longer lie beyond it. The header's 16000 bytes at
    // 8000 Hz and 2 bytes a sample give 1000 ms.
    beyond.Run(Au_Header(24, 16000, 3, 8000, 1).replace(4, 4, Be32(100000)));
    EXPECT_EQ(beyond.Field(A, "Duration"), "1000");
    EXPECT_EQ(beyond.Field(A, "StreamSize"), "");
    EXPECT_EQ(beyond.Field(G, "Comment"), "");
    // An annotation is read up to 64 KiB.
    Au_Run long_annotation;
    long_annotation.Run(Au_Header(24 + 70000, 0, 2, 8000, 1, std::string(70000, 'a')));
    // 70000 characters are cut to 65536 rather than dropped.
    EXPECT_EQ(long_annotation.Field(G, "Comment").size(), 0x10000u);
    // Of unknown size in a source of unknown size: no duration.
    Au_Run streamed;
    streamed.Run_Once(Au_Header(24, 0xFFFFFFFF, 3, 8000, 1) + std::string(100, '\0'));
    EXPECT_TRUE(streamed.Parser.Is_Accepted());
    EXPECT_EQ(streamed.Field(A, "Duration"), "");
}

TEST(Au, OtherInputAndAmv) {
    Au_Run other;
    other.Run("snd." + std::string(40, '\0'));
    EXPECT_FALSE(other.Parser.Is_Accepted());
    // Both inputs must finish the AMV parser unaccepted, the one with "AMV " in its RIFF header
    // included. The explicit length of 16 keeps the zero bytes of the size field in the string.
    for (const std::string& file :
         {std::string("RIFF\x10\0\0\0AMV LIST", 16), std::string(".snd") + std::string(28, '\0')}) {
        Amv_Run amv;
        amv.Run(file);
        EXPECT_TRUE(amv.Parser.Is_Finished());
        EXPECT_FALSE(amv.Parser.Is_Accepted());
    }
    // 24 + 6 bytes fill the header exactly to its data start of 30, so the prefixes cut the fixed
    // values, the annotation and the 8 data bytes in turn, with no padding between.
    const std::string file = Au_Header(30, 8, 3, 8000, 1, "Notes!") + std::string(8, '\0');
    for (std::size_t size = 0; size <= file.size(); ++size) {
        Au_Run run;
        run.Run(file.substr(0, size), orbicle::No_Value, 5);
    }
}

// ---- APT-X100 ----

struct Aptx100_Options {
    // The defaults describe a valid reel. A test changes only the members it is about, so a
    // rejection or a changed field can be traced to that one difference.
    std::string Title = "Feature";
    std::string Language = "*ENGL";
    std::string Studio = "Studio";
    std::uint8_t Disc = 1;
    // Reel, Serial and Code are written in this order after a 16-bit zero. The tests show Serial
    // and Code selecting the commercial name, and an unknown Code rejecting the header.
    std::uint16_t Reel = 3;
    std::uint16_t Serial = 4321;
    std::uint16_t Code = 5;
    std::uint8_t Start[4] = {0x00, 0x10, 0x00, 0x00}; // hundredths, seconds, minutes, hours (BCD)
    std::uint8_t End[4] = {0x50, 0x00, 0x30, 0x01};
};

// Cuts text that is too long and fills short text with zeros, so the fields after it keep their
// offsets. Zeros inside the text are kept, which the phantom string case depends on.
std::string Field_Of(const std::string& text, std::size_t size) {
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    return field;
}

// The header is 92 bytes: 60 + 8 + 7 for the texts, 1 for the disc, 8 for four 16-bit values and 4
// for each time. The order of the appends is the file layout.
std::string Aptx100_Header(const Aptx100_Options& o) {
    std::string header = Field_Of(o.Title, 60) + Field_Of(o.Language, 8) + Field_Of(o.Studio, 7);
    header += static_cast<char>(o.Disc);
    header += Le16(0) + Le16(o.Reel) + Le16(o.Serial) + Le16(o.Code);
    for (const std::uint8_t byte : o.Start)
        header += static_cast<char>(byte);
    for (const std::uint8_t byte : o.End)
        header += static_cast<char>(byte);
    return header;
}

TEST(Aptx100, Headers) {
    struct Case {
        const char* Title;
        // A plain function pointer is enough because the lambdas capture nothing; one that
        // captures would not convert.
        void (*Change)(Aptx100_Options&);
        std::vector<std::pair<const char*, const char*>> Audio;
        std::vector<std::pair<const char*, const char*>> General;
    };
    // In the first case the end, 01:30:00.50, is 5400.5 s and the start 10 s, so the duration is
    // 5390500 ms. The last frame's time is one hundredth before the end. Further down, serial 1357
    // selects 70 mm and 60001 the ES form, disc 129 reads as part 2, and the studio "none" leaves
    // its field empty. A seconds byte of 0x72 less 0x60 is 0x12, read as 12 seconds.
    const Case cases[] = {
        {"35 mm",
         [](Aptx100_Options&) {},
         {{"Format_Commercial_IfAny", "DTS 35 mm"},
          {"Channel(s)", "6"},
          {"ChannelLayout", "L LS C RS R SW"},
          {"Language", "en"},
          {"BitRate", "882000"},
          {"SamplingRate", "44100"},
          {"Duration", "5390500"},
          {"TimeCode_FirstFrame", "00:00:10.00"},
          {"TimeCode_LastFrame", "01:30:00.49"},
          {"StreamSize", "1000"}},
         {{"Format", "APT-X100"},
          {"Title", "Feature"},
          {"Movie", "Feature"},
          {"ProductionStudio", "Studio"},
          {"Part/Position", "1"},
          {"Reel/Position", "3"},
          {"CatalogNumber", "4321"}}},
        {"70 mm by its serial and language",
         [](Aptx100_Options& o) { o.Serial = 1357, o.Language = "*ENG"; },
         // "ENG" (no entry of the reel table) is an ISO 639-2 code, which the field keeps in its ISO 639-1 form.
         {{"Format_Commercial_IfAny", "DTS 70 mm"}, {"Language", "en"}},
         {}},
        {"ES",
         [](Aptx100_Options& o) { o.Serial = 60001, o.Language = "*YUG"; },
         {{"Format_Commercial_IfAny", "DTS-ES 35 mm"},
          {"Channel(s)", "7"},
          {"ChannelLayout", "L LS C RS R SW BS"},
          {"Format_Settings", "ES Matrix"},
          {"Language", "-YU"}},
         {}},
        {"stereo, second disc, no studio",
         [](Aptx100_Options& o) { o.Code = 2, o.Disc = 129, o.Studio = "none", o.Language = "*XYZ"; },
         {{"Format_Commercial_IfAny", "DTS Stereo"},
          {"Channel(s)", "4"},
          {"Format_Settings", "4:2:4 Matrix"},
          {"Language", "xyz"}},
         {{"ProductionStudio", ""}, {"Part/Position", "2"}}},
        {"seconds carrying 0x60",
         [](Aptx100_Options& o) { o.Start[1] = 0x72; },
         {{"TimeCode_FirstFrame", "00:00:12.00"}},
         {}},
        {"title with a phantom string",
         [](Aptx100_Options& o) { o.Title = std::string("Main\0\0Other", 11); },
         {},
         {{"Title", "Main"}, {"Movie", "Main"}}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a change does not leak into the next one.
        Aptx100_Options o;
        c.Change(o);
        Aptx100_Run run;
        // The 1000 bytes behind the header are what the first case expects as stream size: the 92
        // header bytes are not part of it.
        run.Run(Aptx100_Header(o) + std::string(1000, '\0'));
        ASSERT_TRUE(run.Parser.Is_Accepted()) << c.Title;
        for (const auto& [name, value] : c.Audio)
            EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name;
        for (const auto& [name, value] : c.General)
            EXPECT_EQ(run.Field(G, name), value) << c.Title << " " << name;
    }
}

TEST(Aptx100, InvalidHeadersAreRejected) {
    // Each change breaks one check on a header that is otherwise valid: an unknown code, a control
    // character in the title, a disc value other than those used above, a digit above 9 in the BCD
    // hundredths, and hour 24. The last one gives an end of 00:00:00.50 against a start of
    // 00:00:10.00.
    void (*changes[])(Aptx100_Options&) = {
        [](Aptx100_Options& o) { o.Code = 7; },
        [](Aptx100_Options& o) { o.Title = "Bad\x07title"; },
        [](Aptx100_Options& o) { o.Disc = 2; },
        [](Aptx100_Options& o) { o.Start[0] = 0xA0; },
        [](Aptx100_Options& o) { o.End[3] = 0x24; },
        [](Aptx100_Options& o) { o.End[3] = 0x00, o.End[2] = 0x00; }, // the end before the start
    };
    for (const auto change : changes) {
        Aptx100_Options o;
        change(o);
        Aptx100_Run run;
        run.Run(Aptx100_Header(o) + std::string(10, '\0'));
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
    // One byte short of the 92 that a header needs, with contents that would otherwise be
    // accepted.
    Aptx100_Run short_file;
    short_file.Run(Aptx100_Header(Aptx100_Options{}).substr(0, 91));
    EXPECT_FALSE(short_file.Parser.Is_Accepted());
}

} // namespace audio_headers_test
