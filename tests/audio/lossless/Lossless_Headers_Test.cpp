// Monkey's Audio, ALS, LA, RK Audio and True Audio: headers of chosen fields, the fixture, tags around the audio,
// files that are not of the format and headers cut at every byte.
#include "core/Orbicle_Internal.h"
#include "parsers/audio/File_Als.h"
#include "parsers/audio/File_Ape.h"
#include "parsers/audio/File_La.h"
#include "parsers/audio/File_Rkau.h"
#include "parsers/audio/File_Tta.h"
#include "support/Lossless_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Tag_Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lossless_headers_test {

using orbicle::StreamKind;
namespace w = lossless_writer;
namespace m = mpega_writer;

constexpr StreamKind A = StreamKind::Audio;
// Tag fields such as Title and Cover are looked up here, and so is a container's own name, as for
// OpenMG; what describes the sound is under A.
constexpr StreamKind G = StreamKind::General;

using Fields = std::vector<std::pair<const char*, const char*>>;

// Adds no member to its base and just shortens the name. A run keeps its parser, fields and trace,
// so the tests make a new one for each input.
template <class Parser> struct Runner : trelvox_test::Container_Run<Parser> {};

// The audio after a header: bytes that are no tag.
const std::string Audio(1000, '\x5C');

// The first rejected header ends the test, since no field could be read from it. Durations are cut
// to whole milliseconds, not rounded: 295012 blocks at 44100 Hz are 6689.6 ms and the expected
// value is 6689.
TEST(Ape, Headers) {
    struct Case {
        const char* Title;
        w::Ape_Header Header;
        Fields Expected;
    };
    // Sets just the four fields that the cases vary. The rest keep the writer's defaults, which
    // the new-layout case reads back as 16 bits, 2 channels and 44100 Hz.
    const auto header = [](std::uint16_t version, std::uint16_t level, std::uint32_t frames, std::uint32_t last) {
        w::Ape_Header h;
        h.Version = version;
        h.Level = level;
        h.Total_Frames = frames;
        h.Final_Frame_Blocks = last;
        return h;
    };
    // Two frames: the first frame's blocks plus 100 give the duration, which tells the blocks per frame.
    w::Ape_Header macf = header(3990, 2000, 1, 44100);
    // Differs from the new-layout case in the identifier alone, so the Float profile can come from
    // nothing else; that other case checks that the profile is otherwise empty.
    macf.Identifier = "MACF";
    // Worked back from the durations at 44100 Hz: 3970 has 294912 blocks per frame (with 100 more,
    // 6689 ms), 3850 at level 4000 has 73728 (1674 ms) and 3850 at level 3000 has 9216 (211 ms).
    // Version and level both choose the size, so a change in either choice shows up here. The last
    // two cases have a single frame, whose 44100 blocks give 1000 ms.
    const Case cases[] = {
        {"3970, level 4000", header(3970, 4000, 2, 100), {{"Duration", "6689"}}},
        {"3850, level 4000", header(3850, 4000, 2, 100), {{"Duration", "1674"}}},
        {"3850, level 3000", header(3850, 3000, 2, 100), {{"Duration", "211"}, {"Encoded_Library_Settings", "High"}}},
        {"new layout",
         header(3990, 2000, 1, 44100),
         {{"Format", "Monkey's Audio"},
          {"Format_Version", "3.990"},
          {"Encoded_Library_Settings", "Normal"},
          {"Duration", "1000"},
          {"BitDepth", "16"},
          {"Channel(s)", "2"},
          {"SamplingRate", "44100"},
          {"Format_Profile", ""}}},
        {"float", macf, {{"Format_Profile", "Float"}}},
    };
    for (const Case& c : cases) {
        Runner<orbicle::File_Ape> run;
        run.Run(w::Ape_Bytes(c.Header) + Audio);
        ASSERT_TRUE(run.Parser.Is_Accepted()) << c.Title;
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name << "\n" << run.All_Fields();
    }
}

// The old layout skips the copy of the WAV header unless "no_wav_header" says there is none, then the seek table.
TEST(Ape, OldLayoutSkipsWavHeaderAndSeekTable) {
    for (const std::uint16_t flags : {0x00, 0x20}) {
        w::Ape_Header h;
        h.Version = 3950;
        h.Flags = flags;
        h.Seek_Elements = 3;
        // The skipped parts leave no field behind, so the checks below read the trace; it has to
        // be on before the run that fills it.
        trelvox_test::Trace_On trace;
        Runner<orbicle::File_Ape> run;
        run.Run(w::Ape_Bytes(h) + Audio);
        ASSERT_TRUE(run.Parser.Is_Accepted()) << flags;
        EXPECT_EQ(run.Field(A, "Duration"), "1000") << flags;
        // With 0x20 there is no WAV header and its trace entry must be absent; with 0x00 it must
        // occur exactly once.
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "RIFF header"), flags ? 0u : 1u) << run.Trace;
        // Three seek elements of four bytes each make the 12 bytes, with or without a WAV header
        // in front of the table.
        const std::string table = trelvox_test::Line_With(run.Trace, "Seek table");
        EXPECT_NE(table.find("12 bytes"), std::string::npos) << run.Trace;
    }
}

// Each header keeps the defaults and zeroes one field, so a failure points at that field. Finished
// is checked beside not accepted: the parser must have ended, not still wait for more data.
TEST(Ape, ZeroFieldsReject) {
    w::Ape_Header no_samples;
    // The default header has one frame, so an empty final frame leaves the file without samples.
    no_samples.Final_Frame_Blocks = 0;
    w::Ape_Header no_rate;
    no_rate.Rate = 0;
    w::Ape_Header no_channels;
    no_channels.Channels = 0;
    w::Ape_Header no_bits;
    no_bits.Bits = 0;
    for (const w::Ape_Header& h : {no_samples, no_rate, no_channels, no_bits}) {
        Runner<orbicle::File_Ape> run;
        run.Run(w::Ape_Bytes(h) + Audio);
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
}

// Ratio and bit rate count the file less its tags; a duration of 0 ms gives a bit rate of 0.
TEST(Ape, RatioAndBitRateWithoutTags) {
    // Tags stand at both ends, ID3v2 in front and APE and ID3v1 behind. The expected size is the
    // header and the audio alone, so a tag counted in by mistake would change all three values
    // below.
    const std::string file = m::Id3v2(90) + w::Ape_Bytes(w::Ape_Header{}) + Audio + m::Ape(40, true) + m::Id3v1("T");
    const std::uint64_t audio = w::Ape_Bytes(w::Ape_Header{}).size() + Audio.size();
    Runner<orbicle::File_Ape> run;
    run.Run(file);
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(audio)) << run.All_Fields();
    // The default header stands for one second of 16-bit stereo at 44100 Hz: 44100 * 2 * 2 =
    // 176400 bytes uncompressed.
    const float ratio = 176400.0F / static_cast<float>(audio);
    EXPECT_EQ(run.Field(A, "Compression_Ratio"), vosk::WideString().Format_Float32(ratio, 3).Encode_Utf8());
    // The audio lasts one second, so the bit rate is simply its bytes times 8.
    EXPECT_EQ(run.Field(A, "BitRate"), std::to_string(audio * 8));

    w::Ape_Header short_one;
    // Ten blocks at 44100 Hz last about 0.23 ms, which is cut to 0 and cannot serve as a divisor
    // for the bit rate.
    short_one.Final_Frame_Blocks = 10;
    Runner<orbicle::File_Ape> brief;
    brief.Run(w::Ape_Bytes(short_one) + Audio);
    EXPECT_EQ(brief.Field(A, "Duration"), "0");
    EXPECT_EQ(brief.Field(A, "BitRate"), "0");
}

TEST(Als, Headers) {
    Runner<orbicle::File_Als> mono;
    // The third argument of 0 comes back as one channel, and 48000 samples at 48000 Hz give the
    // 1000 ms.
    mono.Run(w::Als_Bytes(48000, 48000, 0, 1) + Audio);
    ASSERT_TRUE(mono.Parser.Is_Accepted());
    const Fields fields = {
        {"Format", "ALS"}, {"Channel(s)", "1"}, {"BitDepth", "16"}, {"Duration", "1000"}, {"SamplingRate", "48000"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(mono.Field(A, name), value) << name << "\n" << mono.All_Fields();
    // The header counts as part of the stream: 15 bytes of it and 1000 of audio make 1015.
    const std::uint64_t size = 15 + Audio.size();
    EXPECT_EQ(mono.Field(A, "StreamSize"), std::to_string(size));
    // 48000 samples of one channel at 2 bytes are 96000 bytes; divided by 1015 that is 94.581.
    EXPECT_EQ(mono.Field(A, "Compression_Ratio"),
              vosk::WideString().Format_Float32(96000.0F / static_cast<float>(size), 3).Encode_Utf8());

    // A rate of 0 neither accepts nor rejects: the file ends undecided.
    Runner<orbicle::File_Als> no_rate;
    no_rate.Run(w::Als_Bytes(0, 48000, 1, 1) + Audio);
    EXPECT_FALSE(no_rate.Parser.Is_Accepted());
    EXPECT_EQ(no_rate.Field(A, "Format"), "");
}

// Behind an ID3v2 tag the header is found; the tag, parsed before acceptance, is not merged.
TEST(Als, BehindId3v2) {
    Runner<orbicle::File_Als> run;
    run.Run(m::Id3v2(200) + w::Als_Bytes(44100, 44100, 1, 1) + Audio);
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(A, "Duration"), "1000");
    // The tag's bytes stay out of the stream size, which is the same as for a header at the very
    // start of a file.
    EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(15 + Audio.size()));
    EXPECT_EQ(run.Field(G, "Title"), "");
}

TEST(Tta, Fixture) {
    Runner<orbicle::File_Tta> run;
    run.Run(trelvox_test::Read_Fixture("tta.tta"));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    // The fixture's figures hang together: one second of 16-bit stereo at 44100 Hz is 176400
    // bytes, and 176400 / 22477 = 7.848. Another fixture would need both the size and the ratio
    // changed.
    const Fields fields = {{"Format", "TTA"},         {"Channel(s)", "2"},           {"BitDepth", "16"},
                           {"SamplingRate", "44100"}, {"Duration", "1000"},          {"BitRate_Mode", "VBR"},
                           {"StreamSize", "22477"},   {"Compression_Ratio", "7.848"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(run.Field(A, name), value) << name << "\n" << run.All_Fields();

    // From standard input the size is not known: no stream size of 0.
    Runner<orbicle::File_Tta> stream;
    // The duration needs nothing but the header and must survive; the stream size depends on the
    // file size and is left empty.
    stream.Run_Once(trelvox_test::Read_Fixture("tta.tta"));
    EXPECT_EQ(stream.Field(A, "Duration"), "1000");
    EXPECT_EQ(stream.Field(A, "StreamSize"), "") << stream.All_Fields();

    // The same file once more by its path through the whole library, so that the choice of the
    // parser is tested too and not just the parser.
    orbicle::Orbicle_Internal analysis;
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/tta.tta");
    ASSERT_EQ(analysis.Open_File(path), 1u);
    EXPECT_EQ(analysis.Get_Field_By_Name(A, 0, u"Format").Encode_Utf8(), "TTA");
}

// An APE tag larger than the reader's buffers (a cover picture) is read whole, however the file comes: its bytes were
// taken for the stream's, and its fields lost.
TEST(Tta, TagLargerThanTheBuffers) {
    namespace t = tag_writer;
    // The zero byte is added as a char, since inside a literal taken as a C string it would end
    // the text. The 100000 bytes behind it make the tag larger than a piece of 65536 bytes.
    const std::string cover = std::string("cover.jpg") + '\0' + std::string(100000, 'c');
    const std::string stream = w::Tta_Bytes(2, 16, 44100, 44100) + Audio;
    Runner<orbicle::File_Tta> plain;
    plain.Run(stream);
    // The size without a tag is the reference for the tagged file. It must not be empty, or the
    // comparison below could pass with both sizes missing.
    ASSERT_FALSE(plain.Field(A, "StreamSize").empty());
    const std::string file =
        stream + t::Ape_Tag({t::Ape_Item("Title", "Big"), t::Ape_Item("Cover Art (Front)", cover, 2)}, true);
    // The file has a little over 101000 bytes, so a piece of 262144 holds it whole, pieces of
    // 65536 split it in two and pieces of 4096 in about 25.
    for (const std::size_t chunk : {std::size_t{0x40000}, std::size_t{0x10000}, std::size_t{4096}}) {
        Runner<orbicle::File_Tta> run;
        run.Run(file, orbicle::No_Value, chunk);
        EXPECT_EQ(run.Field(G, "Title"), "Big") << chunk;
        EXPECT_EQ(run.Field(G, "Cover"), "Yes") << chunk;
        EXPECT_EQ(run.Field(A, "StreamSize"), plain.Field(A, "StreamSize")) << chunk;
    }
}

TEST(LaRkauTta, Headers) {
    struct Case {
        const char* Title;
        std::string File;
        int Parser; // 0 LA, 1 RKAU, 2 TTA
        bool Accepted;
        Fields Expected;
    };
    // In the stereo RKAU case, 176400 source bytes at 4 bytes per pair of samples are 44100 pairs,
    // one second. LA is given its samples over both channels, so 88200 of them are one second as
    // well. The rejected cases each have a zero in the bits, the rate or the channels, and expect
    // no fields.
    const Case cases[] = {
        {"TTA of 0 bits", w::Tta_Bytes(2, 0, 44100, 44100), 2, false, {}},
        {"TTA of rate 0", w::Tta_Bytes(2, 16, 0, 44100), 2, false, {}},
        {"RKAU, 2 channels",
         w::Rkau_Bytes('7', 4 * 44100, 44100, 2, 16, 0),
         1,
         true,
         {{"Format", "RK Audio"},
          {"Duration", "1000"},
          {"Encoded_Library", "1.07"},
          {"Compression_Mode", "Lossless"},
          {"BitRate_Mode", "VBR"}}},
        {"RKAU, 6 channels, lossy",
         w::Rkau_Bytes('7', 4 * 44100, 44100, 6, 24, 1),
         1,
         true,
         {{"Duration", "1000"}, {"Compression_Mode", "Lossy"}, {"Channel(s)", "6"}}},
        {"LA",
         w::La_Bytes(2, 44100, 16, 2 * 44100),
         0,
         true,
         {{"Format", "LA"}, {"Format_Version", "0.4"}, {"Duration", "1000"}, {"BitRate_Mode", ""}}},
        {"LA of 0 channels", w::La_Bytes(0, 44100, 16, 2 * 44100), 0, false, {}},
    };
    for (const Case& c : cases) {
        const std::string file = c.File + Audio;
        // The three runs are of different types, so there is a pointer for each and just the
        // chosen one is filled. They have to be declared out here and not in the branches: parser
        // points into the chosen run and is still read after the branches end.
        std::unique_ptr<trelvox_test::Container_Run<orbicle::File_La>> la;
        std::unique_ptr<trelvox_test::Container_Run<orbicle::File_Rkau>> rkau;
        std::unique_ptr<trelvox_test::Container_Run<orbicle::File_Tta>> tta;
        orbicle::File__Analyze* parser = nullptr;
        // Generic because the type of the run differs from case to case. It stores the parser
        // through the common base class, which lets the last check do without that type.
        const auto check = [&](auto& run) {
            run.Run(file);
            parser = &run.Parser;
            EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Title;
            for (const auto& [name, value] : c.Expected)
                EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name << "\n" << run.All_Fields();
        };
        if (c.Parser == 0) {
            la = std::make_unique<trelvox_test::Container_Run<orbicle::File_La>>();
            check(*la);
        } else if (c.Parser == 1) {
            rkau = std::make_unique<trelvox_test::Container_Run<orbicle::File_Rkau>>();
            check(*rkau);
        } else {
            tta = std::make_unique<trelvox_test::Container_Run<orbicle::File_Tta>>();
            check(*tta);
        }
        EXPECT_TRUE(parser->Is_Finished()) << c.Title;
    }
}

// The uncompressed sizes: LA counts samples of every channel times the sample size, RKAU its source bytes.
TEST(LaRkauTta, CompressionRatios) {
    Runner<orbicle::File_La> la;
    // The sample count already covers both channels: 88200 * 2 bytes = 176400. Multiplying by the
    // channels again would double the ratio.
    la.Run(w::La_Bytes(2, 44100, 16, 2 * 44100) + Audio);
    const std::uint64_t la_size = w::La_Bytes(2, 44100, 16, 2 * 44100).size() + Audio.size();
    EXPECT_EQ(la.Field(A, "Compression_Ratio"),
              vosk::WideString().Format_Float32(176400.0F / static_cast<float>(la_size), 3).Encode_Utf8());

    Runner<orbicle::File_Rkau> rkau;
    // The second argument is already a size in bytes, 4 * 44100 = 176400, so channels and sample
    // size do not enter. With 16 bytes of header the ratio is 176400 / 1016 = 173.622.
    rkau.Run(w::Rkau_Bytes('7', 4 * 44100, 44100, 2, 16, 0) + Audio);
    EXPECT_EQ(rkau.Field(A, "Compression_Ratio"),
              vosk::WideString().Format_Float32(176400.0F / static_cast<float>(16 + Audio.size()), 3).Encode_Utf8());
}

TEST(LaRkauTta, HeadersCutAtEveryByteEndCleanly) {
    const std::string files[] = {w::Ape_Bytes(w::Ape_Header{}), w::Als_Bytes(44100, 44100, 1, 1),
                                 w::La_Bytes(2, 44100, 16, 88200), w::Rkau_Bytes('7', 4000, 44100, 2, 16, 0),
                                 w::Tta_Bytes(2, 16, 44100, 44100)};
    // The cuts run from an empty file to one byte short of the header. Each goes to all five
    // parsers, which also shows that none of them accepts the beginning of another format.
    for (const std::string& file : files)
        for (std::size_t size = 0; size < file.size(); ++size) {
            const std::string cut = file.substr(0, size);
            Runner<orbicle::File_Ape> ape;
            ape.Run(cut);
            Runner<orbicle::File_Als> als;
            als.Run(cut);
            Runner<orbicle::File_La> la;
            la.Run(cut);
            Runner<orbicle::File_Rkau> rkau;
            rkau.Run(cut);
            Runner<orbicle::File_Tta> tta;
            tta.Run(cut);
            // One expectation covers five parsers, so a failure reports the size of the cut but
            // neither the parser nor the format.
            EXPECT_FALSE(ape.Parser.Is_Accepted() || als.Parser.Is_Accepted() || la.Parser.Is_Accepted() ||
                         rkau.Parser.Is_Accepted() || tta.Parser.Is_Accepted())
                << size;
        }
}

// An ID3v2 tag that declares 256 MiB before a header: the tag takes the rest of the file, nothing more is held.
TEST(LaRkauTta, ForgedTagSize) {
    // The four size bytes carry 7 bits each, so four times 7F is 2^28 - 1. The length of 10 is
    // passed because the zero bytes would otherwise end the literal.
    const std::string forged = std::string("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10) + std::string(100, '\0');
    Runner<orbicle::File_Tta> run;
    // The TTA header lies within the range that the tag claims, so it must not be accepted. Pieces
    // of 65536 bytes bring the file in five steps, so the tag has to be passed over across several
    // of them.
    run.Run(forged + w::Tta_Bytes(2, 16, 44100, 44100) + std::string(300000, '\x5C'), orbicle::No_Value, 0x10000);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_TRUE(run.Parser.Is_Finished());
}

// Each format is found by the registry's trials among all the others.
TEST(LaRkauTta, FoundByTheRegistry) {
    trelvox_test::Scratch_Folder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const std::string sv8 = "MPCK" + w::Mpc_Sv8_Packet("SH", w::Mpc_Sv8_Stream_Header(100, 1)) +
                            w::Mpc_Sv8_Packet("AP", std::string(200, '\x66'));
    // The rate argument is 16 times the rate less 6000, and 44100 - 6000 = 38100.
    const std::string tak =
        "tBaK" + w::Tak_Block(1, w::Tak_Stream_Info(44100, 16 * 38100, true, 1)) + w::Tak_Block(0, "");
    // Kind says in which stream the format name is looked up. It is Audio except for OpenMG, whose
    // container name is in General while its audio stream carries the name of the codec.
    const struct {
        const char* Name;
        std::string File;
        StreamKind Kind;
        const char* Format;
    } cases[] = {
        {"a.ape", w::Ape_Bytes(w::Ape_Header{}), A, "Monkey's Audio"},
        {"a.als", w::Als_Bytes(44100, 44100, 1, 1), A, "ALS"},
        {"a.mpc", w::Mpc_Sv7_Bytes(100, 10, 0, 115), A, "Musepack SV7"},
        {"b.mpc", sv8, A, "Musepack SV8"},
        {"a.tak", tak, A, "TAK"},
        {"a.la", w::La_Bytes(2, 44100, 16, 88200), A, "LA"},
        {"a.rka", w::Rkau_Bytes('7', 176400, 44100, 2, 16, 0), A, "RK Audio"},
        {"a.tta", w::Tta_Bytes(2, 16, 44100, 44100), A, "TTA"},
        {"a.oma", w::OpenMG_Bytes(1, false, 1, 2, 0x17F), G, "OpenMG"},
    };
    for (const auto& c : cases) {
        const std::string bytes = c.File + std::string(3000, '\x5C');
        const std::string path = scratch.Write(c.Name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        orbicle::Orbicle_Internal analysis;
        vosk::WideString name;
        name.Decode_Utf8(path);
        // Has to stop the test on failure: with no file open, the lookup below would have nothing
        // to read.
        ASSERT_EQ(analysis.Open_File(name), 1u) << c.Name;
        EXPECT_EQ(analysis.Get_Field_By_Name(c.Kind, 0, u"Format").Encode_Utf8(), c.Format) << c.Name;
    }
}

// An old-layout seek table of 2^32 - 1 entries is not waited for: the header is read from what the file holds.
TEST(Ape, HugeSeekTableIsNotWaitedFor) {
    w::Ape_Header h;
    h.Version = 3950;
    h.Flags = 0x20;
    std::string file = w::Ape_Bytes(h);
    // The count is overwritten in the finished bytes, which relies on it being the last field of
    // the header. At four bytes per entry, such a table would take almost 16 GiB.
    file.replace(file.size() - 4, 4, "\xFF\xFF\xFF\xFF");
    Runner<orbicle::File_Ape> run;
    run.Run(file + std::string(100000, '\x5C'), orbicle::No_Value, 0x1000);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    // The file is a little over 100000 bytes, so the bound is about twice its size and far below
    // what the table claims.
    EXPECT_LT(run.Bytes_Fed, 200000u);
}

} // namespace lossless_headers_test
