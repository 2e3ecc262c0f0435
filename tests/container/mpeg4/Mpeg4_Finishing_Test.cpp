// What the finishing makes of a movie's tables and descriptions: the file type, the sound description and its PCM
// parsers, track timing, frame counts and sizes, track relations and the commercial names.
#include "Mpeg4_Test_Support.h"

#include "parsers/audio/File_ChannelSplitting.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/audio/aac/File_Aac.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"

#include <typeinfo>

namespace mpeg4_finishing_test {

namespace {

using namespace mpeg4_test;
using trelvox_test::Box;
using trelvox_test::Dv_Movie_Options;
using trelvox_test::Ftyp_Box;
using trelvox_test::Make_Dv_Movie;
using trelvox_test::Pcm_Audio_Track;

// ---- File type ----

TEST(Mpeg4FileType, BrandsGiveFormatProfileAndCodecText) {
    // Format, Profile and Compatible are compared exactly, so an empty string states that the
    // field has to stay empty, not that it goes unchecked.
    struct Case {
        Ftyp_Box Ftyp;
        const char* Format;
        const char* Profile;
        const char* Codec_String;
        const char* Compatible;
    };
    // The minor version is read by its hexadecimal digits and shown for "qt  " alone: 0x20050300
    // becomes "2005.03" and 0x200, which is 0000 02 00, becomes "0000.02", while "mp42" with the
    // same 0x200 shows no version. In the "mif3" row the four bytes of the minor version count as
    // a brand of their own and come first in the compatible list, hence "avif/mif1" from a box
    // that lists "mif1" alone.
    const Case cases[] = {
        {{"qt  ", 0x200, {"qt  "}}, "MPEG-4", "QuickTime", "qt   0000.02 (qt  )", "qt  "},
        {{"mp42", 0x200, {"mp42"}}, "MPEG-4", "Base Media / Version 2", "mp42 (mp42)", "mp42"},
        {{"isom", 512, {"isom", "iso2", "avc1", "mp41"}},
         "MPEG-4",
         "Base Media",
         "isom (isom/iso2/avc1/mp41)",
         "isom/iso2/avc1/mp41"},
        {{"qt  ", 0x20050300, {"qt  "}}, "MPEG-4", "QuickTime", "qt   2005.03 (qt  )", "qt  "},
        {{"mif3", 0x61766966, {"mif1"}}, "HEIF", "", "mif3 (avif/mif1)", "avif/mif1"},
        {{"abcd", 0, {}}, "abcd", "", "abcd", ""},
        // The base format's own brands and those built on it are MPEG-4 files without a profile of the table; so
        // is a maker's brand that declares itself compatible with the base format.
        {{"iso6", 512, {"iso6", "cmfc", "mp41"}}, "MPEG-4", "", "iso6 (iso6/cmfc/mp41)", "iso6/cmfc/mp41"},
        {{"iso9", 0, {}}, "MPEG-4", "", "iso9", ""},
        {{"iso2", 0, {}}, "MPEG-4", "Base Media", "iso2", ""},
        {{"cmf2", 0, {}}, "MPEG-4", "", "cmf2", ""},
        {{"dash", 0, {"iso6", "mp41"}}, "MPEG-4", "", "dash (iso6/mp41)", "iso6/mp41"},
        {{"msdh", 0, {"msdh", "msix"}}, "MPEG-4", "", "msdh (msdh/msix)", "msdh/msix"},
        {{"nvr1", 0, {}}, "MPEG-4", "", "nvr1", ""},
        {{"abcd", 0, {"abcd", "isom"}}, "MPEG-4", "", "abcd (abcd/isom)", "abcd/isom"},
        {{"abcd", 0, {"iso8"}}, "MPEG-4", "", "abcd (iso8)", "iso8"},
        {{"abcd", 0, {"mp42"}}, "MPEG-4", "", "abcd (mp42)", "mp42"},
        // "iso1" and "iso:" are no editions of the base format, nor is a compatible "avc1" alone.
        {{"abcd", 0, {"iso1", "iso:", "avc1"}}, "abcd", "", "abcd (iso1/iso:/avc1)", "iso1/iso:/avc1"},
    };
    // Each row gets its own movie and its own parser, so no brand text can carry over from the row
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ftyp.Major_Brand);
        Dv_Movie_Options options;
        options.Ftyp = c.Ftyp;
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(Pal_Frames(1), options));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), c.Format);
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Profile"), c.Profile);
        EXPECT_EQ(run.Field(StreamKind::General, "CodecID/String"), c.Codec_String);
        EXPECT_EQ(run.Field(StreamKind::General, "CodecID_Compatible"), c.Compatible);
    }
}

// ffmpeg's CMAF movie (-movflags +cmaf: major brand "iso6") and its -brand option ("dash", Sony's "XAVC"): MPEG-4
// files named by their brand in "CodecID" only.
TEST(Mpeg4FileType, FfmpegBrandsAreMpeg4Files) {
    const struct {
        const char* Fixture;
        const char* Brand;
    } cases[] = {{"mp4-cmaf.mp4", "iso6"}, {"mp4-brand-dash.mp4", "dash"}, {"mp4-brand-xavc.mp4", "XAVC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        Mpeg4_Run run;
        run.Run(Read_Fixture(c.Fixture));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "MPEG-4");
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Profile"), "");
        EXPECT_EQ(run.Field(StreamKind::General, "CodecID"), c.Brand);
        // The video format shows that the tracks are still parsed under a brand that has no
        // profile.
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "AVC");
    }
}

TEST(Mpeg4FileType, FfmpegMovieAndSecondFileType) {
    Mpeg4_Run run;
    run.Run(Read_Fixture("ffmpeg-pal-3.mov"));
    EXPECT_EQ(run.Field(StreamKind::General, "CodecID_Version"), "0000.02");
    EXPECT_EQ(run.Field(StreamKind::General, "CodecID/String"), "qt   0000.02 (qt  )");

    // Stays alive to the end of the test and so covers the whole second run, whose trace text is
    // searched below.
    const Trace_On trace;
    Dv_Movie_Options options;
    // A second file type box with major brand "mp42", minor version 0 and one compatible brand,
    // placed among the boxes before the media.
    options.Extra_Top_Level_Boxes_Before = Box("ftyp", "mp42" + U32(0) + "mp42");
    Mpeg4_Run second;
    second.Run(Make_Dv_Movie(Pal_Frames(1), options));
    EXPECT_NE(second.Trace.find("Duplicate ftyp"), std::string::npos);
    // An accepted second box would give "Base Media / Version 2", the profile of "mp42" in the
    // table above. "QuickTime" shows that the first box stands and the duplicate is reported
    // without being used.
    EXPECT_EQ(second.Field(StreamKind::General, "Format_Profile"), "QuickTime");
}

// The encoder vendor of a 3GPP H.263 configuration ("FFMP" in ffmpeg's files) by its maker's name.
TEST(Mpeg4FileType, ThreeGppEncoderVendorIsNamed) {
    Mpeg4_Run run;
    run.Run(Read_Fixture("h263.3gp"));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "H.263");
    EXPECT_EQ(run.Field(StreamKind::Video, "Encoded_Library_Name"), "FFMpeg");
    EXPECT_EQ(run.Field(StreamKind::Video, "Encoded_Library/String"), "FFMpeg");
}

// ---- Sound descriptions ----

// A QuickTime sound description of version 0, 1 or 2 (fields from "Number of channels" on) as a "stsd" box.
std::string Sound_Stsd(const std::string& code, const std::string& fields) {
    // The full box starts with an entry count of 1. The entry itself opens with six reserved zero
    // bytes and a data reference index of 1, so the fields that follow must begin at the version
    // number.
    return trelvox_test::Full_Box("stsd", 0, 0, U32(1) + Box(code, std::string(6, '\0') + U16(1) + fields));
}

// The rate is a 16.16 fixed-point number: its whole part goes into the first 16 bits and its
// fraction is 0. A rate above 65535 therefore cannot be written here.
std::string Version_0(std::uint16_t channels, std::uint16_t bits, std::uint16_t rate) {
    return U16(0) + U16(0) + "appl" + U16(channels) + U16(bits) + U16(0) + U16(0) + U16(rate) + U16(0);
}

// The 16-bit sample size and the 48000 Hz rate are fixed; the real width has to come from the code
// and the four numbers added at the end. One sample per packet makes a packet the same as a frame,
// which is why bytes_per_frame is written twice: 2 channels of 3 bytes give 6 and 6, then 3 bytes
// per sample.
std::string Version_1(std::uint16_t channels, std::uint32_t bytes_per_frame, std::uint32_t bytes_per_sample) {
    return U16(1) + U16(0) + "appl" + U16(channels) + U16(16) + U16(0) + U16(0) + U16(48000) + U16(0) + U32(1) +
           U32(bytes_per_frame) + U32(bytes_per_frame) + U32(bytes_per_sample);
}

// The fields shared with the older versions hold constants (3 channels, 16 bits) that differ from
// the real ones in the 24-bit stereo rows, so a parser that read those would fail the test. The
// true values follow: the rate as a 64-bit floating-point number, then channels, bits and flags.
// The bytes per packet are derived: 24 / 8 * 2 = 6.
std::string Version_2(std::uint32_t channels, std::uint32_t bits, std::uint32_t flags) {
    return U16(2) + U16(0) + "appl" + U16(3) + U16(16) + U16(0xFFFE) + U16(0) + U32(0x10000) + U32(72) +
           U64(0x40E7700000000000) /* 48000.0 */ + U32(channels) + U32(0x7F000000) + U32(bits) + U32(flags) +
           U32(bits / 8 * channels) + U32(1);
}

// A movie whose second track (PCM) has the given sample description, read up to the end of its movie box.
struct Sound_Entry_Run {
    // The movie box has to come before the media: feeding stops at its end, so no sample reaches
    // the track's parsers and the list of candidates is still as the description made it. The box
    // is replaced before the input is opened and its end is looked up afterwards, since the new
    // description may differ in length. Index 1 in the path counts from 0 and names the second
    // track, which the tests look up by its ID, 2.
    explicit Sound_Entry_Run(const std::string& stsd) {
        Dv_Movie_Options options;
        options.Moov_First = true;
        options.Audio = Pcm_Audio_Track{};
        Movie = Make_Dv_Movie(Pal_Frames(1), options);
        Replace_Box(Movie, "moov/trak[1]/mdia/minf/stbl/stsd", stsd);
        Run.Open(Movie);
        Run.Feed_From(0, Box_At(Movie, "moov").End());
    }
    std::string Movie;
    Mpeg4_Run Run;
};

TEST(Mpeg4SoundEntry, ParsersAndFields) {
    struct Case {
        const char* Name;
        std::string Code;
        std::string Fields;
        // In the order in which the track holds them. An empty list states that the track has no
        // parser at all.
        std::vector<const std::type_info*> Parsers;
        const char* Channels;
        const char* Bit_Depth;
        const char* Rate;
        // 'B' and 'L' are big and little endian, 'S' and 'F' signed and floating point; 0 means
        // that the description set nothing. They are compared when parsers are expected.
        char Endianness, Sign; // of the PCM parser
    };
    using orbicle::File_ChannelSplitting;
    using orbicle::File_Pcm;
    using orbicle::File_SmpteSt0337;
    // The objects that typeid refers to live until the program ends, so pointers to them can be
    // kept in the table. The comparison below dereferences them, because equality is defined on
    // the objects and not on their addresses.
    const auto* burst = &typeid(File_SmpteSt0337);
    const auto* split = &typeid(File_ChannelSplitting);
    const auto* pcm = &typeid(File_Pcm);
    // At 48 kHz the PCM rows expect three candidates, at 44.1 kHz the PCM parser alone. In version
    // 2 the flags decide the sample format: 0x0E and 0x0C differ by the bit 0x02, which turns 'L'
    // into 'B', and the bit 0x01 gives 'F'. Both "in24" rows expect 24 bits, so storing a sample
    // in 4 bytes does not widen it.
    const Case cases[] = {
        {"v0 twos stereo 48 kHz", "twos", Version_0(2, 16, 48000), {burst, split, pcm}, "2", "16", "48000", 0, 'S'},
        {"v0 twos stereo 44.1 kHz", "twos", Version_0(2, 16, 44100), {pcm}, "2", "16", "44100", 0, 'S'},
        {"v1 in24, 3 bytes a sample", "in24", Version_1(2, 6, 3), {burst, split, pcm}, "2", "24", "48000", 0, 'S'},
        {"v1 in24, 4 bytes a sample", "in24", Version_1(2, 6, 4), {burst, split, pcm}, "2", "24", "48000", 0, 'S'},
        {"v2 lpcm big signed", "lpcm", Version_2(2, 24, 0x0E), {burst, split, pcm}, "2", "24", "48000", 'B', 'S'},
        {"v2 lpcm little signed", "lpcm", Version_2(2, 24, 0x0C), {burst, split, pcm}, "2", "24", "48000", 'L', 'S'},
        {"v2 lpcm float", "lpcm", Version_2(2, 32, 1), {burst, split, pcm}, "2", "32", "48000", 0, 'F'},
        // The AMR parser's 13 bits of narrow-band speech come before the entry's 16.
        {"samr is 8 kHz mono", "samr", Version_0(2, 16, 44100), {}, "1", "13", "8000", 0, 0},
        {"a version above 2 is skipped", "twos", U16(3) + std::string(30, '\0'), {}, "", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Sound_Entry_Run read(Sound_Stsd(c.Code, c.Fields));
        Mpeg4_Run& run = read.Run;
        // at() throws when the movie gave no track 2, whereas operator[] would quietly add an
        // empty one and hide the failure.
        const orbicle::Mpeg4_Track& track = run.Parser.Tracks.at(2);
        // The sizes have to agree before the loop, which indexes both lists with the same number.
        ASSERT_EQ(track.Parsers.size(), c.Parsers.size());
        for (std::size_t i = 0; i < c.Parsers.size(); ++i) {
            // The reference is to the base class, and typeid then yields the type of the object
            // behind it. The match is exact: a class derived from the expected one would fail.
            const orbicle::File__Analyze& parser = *track.Parsers[i];
            EXPECT_EQ(typeid(parser), *c.Parsers[i]) << i;
        }
        if (!c.Parsers.empty()) {
            EXPECT_EQ(track.Demux_Flags, 4u);
            // PCM is the last candidate in each of the non-empty lists. The cast to a reference
            // throws if another parser stands there.
            const auto& last = dynamic_cast<const File_Pcm&>(*track.Parsers.back());
            EXPECT_EQ(last.Endianness_Code, c.Endianness);
            EXPECT_EQ(last.Sign_Code, c.Sign);
        }
        // The stream number comes from the track, so the checks hold whatever other sound streams
        // the movie has.
        const std::uint64_t a = track.Stream_Pos;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)", a), c.Channels);
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth", a), c.Bit_Depth);
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate", a), c.Rate);
    }
}

// A QuickTime "mp4a" description of version 1 or 2 makes an AAC parser of raw access units, LC at the entry's
// rate until a decoder configuration says more; version 0 waits for the configuration.
TEST(Mpeg4SoundEntry, AacOfAVersion1Or2Description) {
    for (const auto& [fields, made] : {std::pair{Version_1(2, 0, 2), true}, std::pair{Version_2(2, 16, 0), true},
                                       std::pair{Version_0(2, 16, 48000), false}}) {
        Sound_Entry_Run read(Sound_Stsd("mp4a", fields));
        const orbicle::Mpeg4_Track& track = read.Run.Parser.Tracks.at(2);
        if (!made) {
            // A parser of another kind is accepted here; what must not exist yet is an AAC parser
            // in first place.
            EXPECT_TRUE(track.Parsers.empty() ||
                        dynamic_cast<const orbicle::File_Aac*>(track.Parsers.front().get()) == nullptr);
            continue;
        }
        ASSERT_FALSE(track.Parsers.empty());
        const auto* aac = dynamic_cast<const orbicle::File_Aac*>(track.Parsers.front().get());
        ASSERT_NE(aac, nullptr);
        EXPECT_EQ(aac->Mode, orbicle::File_Aac::Mode_Payload);
        EXPECT_TRUE(aac->Blocks_Are_Whole);
        // Audio object type 2 is AAC LC. The rate checked next is the 48000 of the description,
        // which version 1 writes as fixed point and version 2 as floating point.
        EXPECT_EQ(aac->AudioObjectType, 2);
        EXPECT_EQ(aac->Stream_Clock_Rate, 48000u);
    }
}

// The children of a QuickTime "wave" box, and the WAVE format block after an "owma" description.
TEST(Mpeg4SoundEntry, WaveChildrenAndFormatBlock) {
    // The length is given because the code contains a zero byte: built from the literal alone, the
    // string would end after "ms".
    const std::string ms_0011("ms\x00\x11", 4);
    // A WAVE format block: tag, channels, rate, bytes a second, block alignment, bits, extra size (little-endian).
    const auto format_block = [](std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                 std::uint32_t bytes_per_second, std::uint16_t bits, const std::string& extra) {
        std::string block;
        // Each value is paired with its width in bytes and written lowest byte first: 44100 is
        // 0xAC44 and becomes 44 AC 00 00. The extra size is taken from the string itself, so the
        // two cannot disagree.
        for (const auto& [value, size] :
             std::initializer_list<std::pair<std::uint32_t, int>>{{tag, 2},
                                                                  {channels, 2},
                                                                  {rate, 4},
                                                                  {bytes_per_second, 4},
                                                                  {4, 2},
                                                                  {bits, 2},
                                                                  {static_cast<std::uint32_t>(extra.size()), 2}})
            for (int i = 0; i < size; ++i)
                block += static_cast<char>((value >> (8 * i)) & 0xFF);
        return block + extra;
    };
    struct Case {
        const char* Name;
        std::string Code;
        std::string Rest; // after the version 0 description
        // Pairs of field name and expected text. An empty list leaves just the parser check below.
        std::vector<std::pair<const char*, const char*>> Fields;
        char Pcm_Endianness; // of the track's last parser when it is PCM
    };
    // Byte rates are reported in bits: 16000 * 8 = 128000. WAVE tags appear as hexadecimal without
    // leading zeros, so 0x0055 becomes "55" and replaces the codec identifier, while for "owma"
    // the tag is added after the code. The "owma" block follows the description directly, with no
    // "wave" box around it.
    const Case cases[] = {
        {"a WAVE block counting 5 channels for 5.1",
         ms_0011,
         Box("wave", Box(ms_0011, format_block(0x11, 5, 32000, 16000, 4, std::string(2, '\0')))),
         {{"Channel(s)", "6"}, {"SamplingRate", "32000"}, {"BitRate_Nominal", "128000"}},
         0},
        {"data format of a WAVE tag",
         "twos",
         Box("wave", Box("frma", "ms" + U16(0x55))),
         {{"CodecID", "55"}, {"Format", "MPEG Audio"}},
         0},
        {"data format mp4a keeps the codec identifier",
         "twos",
         Box("wave", Box("frma", "mp4a")),
         {{"CodecID", "twos"}, {"Format", "PCM"}},
         0},
        {"little-endian PCM", "twos", Box("wave", Box("enda", U16(1))), {}, 'L'},
        {"AMR encoder",
         "samr",
         Box("wave", Box("samr", "appl" + std::string(1, '\x02') + std::string(4, '\0')) + Box("srcq", U32(64)) +
                         Box("acbf", U32(1))),
         {{"Encoded_Library_Name", "Apple"},
          {"Encoded_Library_Version", "2"},
          {"Encoded_Library/String", "Apple Revision 2"}},
         0},
        {"owma format block",
         "owma",
         format_block(0x161, 2, 44100, 16000, 16, U32(0x800) + U16(0) + U32(0)),
         {{"CodecID", "owma / 161"}, {"Format", "WMA"}, {"BitRate", "128000"}, {"BitDepth", "16"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first row states 5 channels in the description as well, so the expected 6 cannot
        // have come from there. The 48000 Hz matter for the "enda" row: at that rate "twos" gets
        // the chain of three parsers that the check below indexes.
        Sound_Entry_Run read(Sound_Stsd(c.Code, Version_0(c.Code == ms_0011 ? 5 : 2, 16, 48000) + c.Rest));
        Mpeg4_Run& run = read.Run;
        const orbicle::Mpeg4_Track& track = run.Parser.Tracks.at(2);
        for (const auto& [field, value] : c.Fields)
            EXPECT_EQ(run.Field(StreamKind::Audio, field, track.Stream_Pos), value) << field;
        if (c.Pcm_Endianness != 0) {
            ASSERT_FALSE(track.Parsers.empty());
            // The byte order has to reach the candidates one by one, since each holds its own
            // setting and the list is narrowed later.
            for (const auto& parser : track.Parsers) {
                if (const auto* pcm = dynamic_cast<const orbicle::File_Pcm*>(parser.get())) {
                    EXPECT_EQ(pcm->Endianness_Code, c.Pcm_Endianness);
                }
            }
            // Position 1 is the channel splitting in the chain of burst, splitting and PCM parsers
            // that ParsersAndFields checks.
            const auto* splitting = dynamic_cast<const orbicle::File_ChannelSplitting*>(track.Parsers[1].get());
            ASSERT_NE(splitting, nullptr);
            EXPECT_EQ(splitting->Endianness_Code, c.Pcm_Endianness);
        }
    }
}

TEST(Mpeg4SoundEntry, SixChannel24BitMovie) {
    // ffmpeg writes the movie box last: the channel splitting finds no bursts in the samples, PCM stays.
    const std::string movie = Read_Fixture("pcm24-6ch.mov");
    Mpeg4_Run whole;
    whole.Run(movie);
    const auto& parsers = whole.Parser.Tracks.begin()->second.Parsers;
    // Unlike the tests that stop at the movie box, this one reads the samples too, so the
    // candidates have already been narrowed to the one that stays.
    ASSERT_EQ(parsers.size(), 1u);
    EXPECT_NE(dynamic_cast<const orbicle::File_Pcm*>(parsers[0].get()), nullptr);
    EXPECT_EQ(whole.Field(StreamKind::Audio, "Channel(s)"), "6");
    EXPECT_EQ(whole.Field(StreamKind::Audio, "BitDepth"), "24");
    EXPECT_EQ(whole.Field(StreamKind::Audio, "SamplingRate"), "48000");
    EXPECT_EQ(whole.Field(StreamKind::Audio, "FrameCount"), ""); // PCM is counted in samples
}

// Long PCM chunks: the PCM parser describes the stream after 3 of them instead of 16.
TEST(Mpeg4SoundEntry, LongPcmChunksAreFewToFill) {
    struct Case {
        std::uint32_t Chunk_Samples;
        std::uint32_t Sample_Rate;
        std::uint64_t Frames_To_Fill;
    };
    // The limit is a quarter of a second: 12000 / 48000 = 0.25 s is long, one sample less is not.
    // The last row lasts even longer, 12000 / 44100 = 0.27 s, and keeps 16, so the length counts
    // only where the PCM parser ends a chain.
    const Case cases[] = {
        {1920, 48000, 16}, {11999, 48000, 16}, {12000, 48000, 3},
        {48000, 48000, 3}, {12000, 44100, 16}, // PCM parser alone, no chain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Chunk_Samples) + " samples at " + std::to_string(c.Sample_Rate));
        Dv_Movie_Options options;
        options.Moov_First = true;
        Pcm_Audio_Track audio;
        audio.Chunk_Samples = {c.Chunk_Samples};
        audio.Sample_Rate = c.Sample_Rate;
        options.Audio = audio;
        const std::string movie = Make_Dv_Movie(Pal_Frames(1), options);
        // The movie box read, the media-data plan made: the sound's parser candidates are all still there.
        Mpeg4_Run run;
        run.Open(movie);
        run.Feed_From(0, Box_At(movie, "moov").End());
        // The return value is not needed. The call is made for its work on the tracks, and has to
        // come before Frames_To_Fill is read.
        run.Parser.Needs_Second_Pass();
        const orbicle::Mpeg4_Track& track = run.Parser.Tracks.at(2);
        ASSERT_FALSE(track.Parsers.empty());
        // With the list known not to be empty, this demands at least two parsers at 48 kHz and
        // exactly one at 44.1 kHz.
        EXPECT_EQ(track.Parsers.size() >= 2, c.Sample_Rate == 48000);
        const auto& pcm = dynamic_cast<const orbicle::File_Pcm&>(*track.Parsers.back());
        EXPECT_EQ(pcm.Frames_To_Fill, c.Frames_To_Fill);
    }
}

// ---- Track timing ----

TEST(Mpeg4TrackTiming, FfmpegMoviesGiveDurationCountRateAndSize) {
    Mpeg4_Run run;
    run.Run(Read_Fixture("ntsc-clean-10.mov"));
    // Ten samples of 1001 ticks at 30000 a second last 333.67 ms, rounded to 334; the rate is
    // 30000 / 1001 = 29.970.
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "334");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "10");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "29.970");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate_Mode"), "CFR");
    // The DV samples hold the sound too: the video's size is its bit rate's share (24417183 b/s for 334 ms), as in
    // the raw DV file of the same frames.
    EXPECT_EQ(run.Field(StreamKind::Video, "StreamSize"), "1019417");

    Mpeg4_Run variable;
    variable.Run(Read_Fixture("ntsc-clean-10-stts.mov"));
    // One sample of a different length is enough for "VFR". At a time scale of 30000, 1002 ticks
    // give 29.940 and 1001 give 29.970; nine of the latter and one of the former average 300000 /
    // 10011 = 29.967.
    EXPECT_EQ(variable.Field(StreamKind::Video, "FrameRate_Mode"), "VFR");
    EXPECT_EQ(variable.Field(StreamKind::Video, "FrameRate_Minimum"), "29.940");
    EXPECT_EQ(variable.Field(StreamKind::Video, "FrameRate_Maximum"), "29.970");
    EXPECT_EQ(variable.Field(StreamKind::Video, "FrameRate"), "29.967");
}

TEST(Mpeg4TrackTiming, TrackReadWholeKeepsTheFramesItPresents) {
    // The sample tables say what a track presents. ffmpeg's AAC tracks start with priming samples that an edit
    // list leaves out; an AV1 parser is given the configuration OBUs as well as the samples; a PNG parser skips
    // the image data of each picture. Parsers that read every sample at full speed must not change the figures.
    struct Case {
        const char* Fixture;
        StreamKind Kind;
        const char* Frames;
        const char* Size;
    };
    const Case cases[] = {{"h264-aac.mp4", StreamKind::Audio, "6", "2038"},
                          {"aac.m4a", StreamKind::Audio, "47", "16028"},
                          {"av1.mp4", StreamKind::Video, "3", "650"},
                          {"png.mov", StreamKind::Video, "3", "1436"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        // The argument is the parse speed. The same file is read at 0.5 and at 1.0, and the faster
        // pass over the data serves as the reference for the complete one.
        Mpeg4_Run quick(0.5F);
        quick.Run(Read_Fixture(c.Fixture));
        Mpeg4_Run full(1.0F);
        full.Run(Read_Fixture(c.Fixture));
        EXPECT_EQ(full.Field(c.Kind, "FrameCount"), c.Frames);
        EXPECT_EQ(full.Field(c.Kind, "StreamSize"), c.Size);
        // The frame count and size were compared with fixed figures above, so equality here pins
        // them for both speeds. Duration and bit rate are held to agreement between the two runs.
        for (const char* name : {"FrameCount", "StreamSize", "Duration", "BitRate"})
            EXPECT_EQ(full.Field(c.Kind, name), quick.Field(c.Kind, name)) << name;
    }
}

TEST(Mpeg4TrackTiming, LoneFirstSampleEditDelayAndBitRateMode) {
    {
        Dv_Movie_Options options = trelvox_test::Ntsc_Dv_Movie_Options();
        // The first sample lasts 2002 ticks and the others 1001. The field gives the excess and
        // not the whole length: 1001 / 30000 s is 33 ms, whereas 2002 ticks would be 66.
        options.Stts = {{1, 2002}, {2, 1001}};
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(Ntsc_Frames(3), options));
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration_FirstFrame"), "33");
    }
    // From here on no file is read: the track's tables are filled by hand and the finishing
    // methods called directly. The configuration and trace are declared before the parser that
    // keeps using them, so they are destroyed after it.
    orbicle::Analysis_Config config;
    std::string trace;
    orbicle::File_Mpeg4 parser;
    parser.Attach_Analysis(&config, &trace);
    parser.Open_Input(No_Value);
    // Track header durations and edit lengths count in this scale, sample times in the track's
    // own. The 1000 used for both below is thus one second.
    parser.Movie_Time_Scale = 1000;
    // Makes track 1 and its sound stream together, as the finishing writes its results to the
    // stream at Stream_Pos. The reference it returns is valid until Tracks is cleared.
    const auto audio_track = [&parser]() -> orbicle::Mpeg4_Track& {
        orbicle::Mpeg4_Track& track = parser.Tracks[1];
        track.Stream_Kind = StreamKind::Audio;
        track.Stream_Pos = parser.Create_Stream(StreamKind::Audio);
        return track;
    };
    {
        // The media starts at tick 1024 of 44100 and lasts longer than the track header says.
        orbicle::Mpeg4_Track& track = audio_track();
        track.Media_Time_Scale = 44100;
        track.Tkhd_Duration = 1000;
        track.Stts_Entries = {{100, 1024}};
        // The totals must agree with the entries, because no table is parsed here to compute them:
        // 100 * 1024 = 102400 ticks, or 2.3 s against the 1 s of the track header.
        track.Stts_Duration = 102400;
        track.Stts_Sample_Count = 100;
        track.Stts_Min_Duration = track.Stts_Max_Duration = 1024;
        // One edit of 1000 movie ticks that starts at media tick 1024, at rate 1.0 in 16.16 fixed
        // point. The skipped start gives the delay: 1024 / 44100 s is 23.2 ms, reported as -23.
        track.Edit_List = {{1000, 1024, 0x10000}};
        parser.Complete_Track_Timing(track);
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Audio, track.Stream_Pos, "Source_Delay").Encode_Utf8(), "-23");
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Audio, track.Stream_Pos, "Source_Delay_Source").Encode_Utf8(),
                  "Container");
    }
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "one size 2 % larger" : "sizes within 1 %");
        // Drops the stream and track of the previous step, which in the first round are those of
        // the edit list. Without this the track would keep its old tables and sizes.
        parser.Remove_Stream(StreamKind::Audio, 0);
        parser.Tracks.clear();
        orbicle::Mpeg4_Track& track = audio_track();
        // The largest of the close sizes, 1009, is 0.9 % above the smallest and still counts as
        // constant; 1020 is 2 % above it and makes the rate variable.
        track.Sample_Sizes_All = {1000, 1005, 1009, larger ? 1020u : 1001u};
        parser.Complete_Bit_Rate_Mode(track);
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Audio, track.Stream_Pos, "BitRate_Mode").Encode_Utf8(),
                  larger ? "VBR" : "CBR");
    }
}

// ---- Relations and names ----

TEST(Mpeg4TrackRelations, DefaultFromExclusionAndFallbacks) {
    orbicle::Analysis_Config config;
    std::string trace;
    orbicle::File_Mpeg4 parser;
    parser.Attach_Analysis(&config, &trace);
    parser.Open_Input(No_Value);
    // Streams are created in the order of the IDs, so a track's stream number is its ID less one:
    // stream 0 below belongs to track 1 and stream 3 to track 4.
    for (const std::uint32_t id : {1u, 2u, 3u, 4u}) {
        orbicle::Mpeg4_Track& track = parser.Tracks[id];
        track.Stream_Kind = StreamKind::Audio;
        track.Stream_Pos = parser.Create_Stream(StreamKind::Audio);
    }
    parser.Tracks[1].Excluded = true;
    parser.Tracks[2].Enabled = parser.Tracks[3].Enabled = true;
    // Track 4 is neither excluded nor enabled here, and its text comes from the tracks it falls
    // back to. The numbers in that text are track IDs, not stream numbers.
    parser.Tracks[4].Ref_Fall_To = {2, 3};
    // Runs after all four tracks are set up, so that the flags of tracks 2 and 3 are in place when
    // track 4 refers to them.
    for (auto& [id, track] : parser.Tracks)
        parser.Complete_Track_Relations(track);
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Audio, 0, "Default").Encode_Utf8(), "Excluded");
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Audio, 3, "Default").Encode_Utf8(), "Inherited From: 2 ,3");
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Audio, 3, "Fallback To").Encode_Utf8(), "2,3");
}

TEST(Mpeg4CommercialNames, DvcproHdRateAndXdcamNames) {
    struct Case {
        const char* Name;
        std::vector<std::pair<const char*, const char16_t*>> Video;
        // An empty rate skips the three bit rate checks of the row. The commercial name is
        // compared in each row, and an empty one states that none is given.
        const char* Rate;
        const char* Maximum;
        const char* Commercial;
    };
    // A DVCPRO HD rate above the maximum is lowered to it, from 115000000 to 100000000; the
    // maximum is then cleared and the mode set to "CBR". The XDCAM name needs its nominal rate
    // exactly: 34999999 already gives no name.
    const Case cases[] = {
        {"DVCPRO HD above its maximum",
         {{"Format", u"DV"},
          {"Format_Commercial", u"DVCPRO HD"},
          {"BitRate", u"115000000"},
          {"BitRate_Maximum", u"100000000"}},
         "100000000",
         "",
         ""},
        {"long-GOP 4:2:0 at 35 Mb/s",
         {{"Format", u"MPEG Video"}, {"ChromaSubsampling", u"4:2:0"}, {"BitRate_Nominal", u"35000000"}},
         "",
         "",
         "XDCAM EX 35"},
        {"one bit less",
         {{"Format", u"MPEG Video"}, {"ChromaSubsampling", u"4:2:0"}, {"BitRate_Nominal", u"34999999"}},
         "",
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        orbicle::Analysis_Config config;
        std::string trace;
        orbicle::File_Mpeg4 parser;
        parser.Attach_Analysis(&config, &trace);
        parser.Open_Input(No_Value);
        // The name found for the video is written to the general stream, so both streams have to
        // exist before the names are completed.
        parser.Create_Stream(StreamKind::General);
        parser.Create_Stream(StreamKind::Video);
        for (const auto& [name, value] : c.Video)
            parser.Fill_Field_By_Name(StreamKind::Video, 0, name, value);
        parser.Complete_Commercial_Names();
        const auto video = [&parser](const char* name) {
            return parser.Query_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8();
        };
        // Tests the first character, which is the terminating zero when the text is empty.
        if (*c.Rate) {
            EXPECT_EQ(video("BitRate"), c.Rate);
            EXPECT_EQ(video("BitRate_Maximum"), c.Maximum);
            EXPECT_EQ(video("BitRate_Mode"), "CBR");
        }
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny").Encode_Utf8(),
                  c.Commercial);
    }
}

} // namespace

} // namespace mpeg4_finishing_test
