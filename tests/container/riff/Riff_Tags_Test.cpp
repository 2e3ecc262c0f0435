// AIFF and AIFF-C chunks and the tag chunks of AVI and WAVE files: the ffmpeg fixtures, COMM fields and the PCM
// layout it gives, clamped comment counts, INFO items (odd sizes, genre order, dates, unlisted codes), and the other
// tag chunks built here (code pages, digests, Adobe time codes, JUNK signatures, Google metadata, the trailing tag
// block).
#include "Riff_Test_Support.h"
#include "support/Riff_Writer.h"
#include "support/Scratch_Folder.h"

#include "core/AnalysisList.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace riff_tags_test {

namespace {

using namespace riff_test;
namespace rw = riff_writer;

// Field names and paths go to AnalysisList as wide strings, so the UTF-8 literals of these tests
// are converted here first.
vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// An IEEE 754 80-bit extended number, big-endian, of a positive integer (0 gives all zeros).
std::string Extended(std::uint32_t value) {
    // Zero has no set bit for the loop below to stop at: the exponent would fall below 0 and the
    // shift by it would be undefined.
    if (value == 0) return std::string(10, '\0');
    int exponent = 31;
    // Steps down to the highest set bit: 44100 lies between 2^15 and 2^16, so the exponent ends at
    // 15.
    while (!(value >> exponent))
        --exponent;
    // The 80-bit format stores its leading 1 explicitly, so the highest set bit has to land on bit
    // 63. For 44100 (0xAC44) the shift is 48, the mantissa 0xAC44000000000000 and the biased
    // exponent 16383 + 15 = 0x400E.
    const std::uint64_t mantissa = static_cast<std::uint64_t>(value) << (63 - exponent);
    return rw::Be16(static_cast<std::uint16_t>(16383 + exponent)) +
           rw::Be32(static_cast<std::uint32_t>(mantissa >> 32)) + rw::Be32(static_cast<std::uint32_t>(mantissa));
}

// The size field leaves out the pad byte that brings an odd payload to an even length: "other" is
// written with size 5 but takes 8 + 5 + 1 = 14 bytes.
std::string Be_Chunk(const std::string& code, const std::string& payload) {
    std::string chunk = code + rw::Be32(static_cast<std::uint32_t>(payload.size())) + payload;
    if (payload.size() % 2) chunk += '\0';
    return chunk;
}

// The form size counts the four bytes of "AIFF" and the chunks, but not the eight bytes of "FORM"
// and the size itself.
std::string Aiff(const std::string& chunks) {
    return "FORM" + rw::Be32(static_cast<std::uint32_t>(chunks.size() + 4)) + "AIFF" + chunks;
}

// The payload is 2 + 4 + 2 + 10 = 18 bytes, in the order of the parameters. The sampling rate
// comes last and is the extended number.
std::string Comm(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, std::uint32_t rate) {
    return Be_Chunk("COMM", rw::Be16(channels) + rw::Be32(frames) + rw::Be16(bits) + Extended(rate));
}

std::string Info(const std::string& items) {
    return rw::List("LIST", "INFO", items);
}

} // namespace

TEST(RiffAiff, FfmpegFiles) {
    struct Case {
        const char* Fixture;
        std::vector<std::pair<const char*, const char*>> Audio;
    };
    const Case cases[] = {
        {"aiff-s16-2ch.aiff",
         {{"Format", "PCM"}, {"Channel(s)", "2"}, {"BitDepth", "16"}, {"SamplingRate", "44100"}, {"Duration", "500"}}},
        {"aifc-f32.aiff", {{"CodecID", "fl32"}, {"Format", "PCM"}, {"Channel(s)", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        Riff_Run run;
        run.Run(Read_Fixture(c.Fixture));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "AIFF");
        // Each fixture is held only to the fields listed for it, so a field absent from its list
        // is not checked at all.
        for (const auto& [name, value] : c.Audio)
            EXPECT_EQ(run.Field(StreamKind::Audio, name), value) << name;
    }
}

TEST(RiffAiff, SoundDataCountsTheSamplesWhetherReadWholeOrInPieces) {
    // The sound data chunk's offset and block size are not samples: a chunk held whole in the buffer counts as
    // many as one read in pieces, also when its header and those two fields come in different buffers.
    struct Case {
        const char* Fixture;
        const char* Samples;
        const char* Stream_Size;
    };
    // The two expected values agree through the frame size: 22050 frames of 2 x 16 bits make 88200
    // bytes, and 2205 frames of 2 x 32 bits make 17640. Counting the 8 bytes of offset and block
    // size as sound would add two 16-bit stereo frames.
    for (const Case& c : {Case{"aiff-s16-2ch.aiff", "22050", "88200"}, Case{"aifc-f32.aiff", "2205", "17640"},
                          Case{"id3-in-aiff.aiff", "2400", "9600"}}) {
        // The first size holds the sound data of each fixture whole, the second cuts the longer
        // ones. In buffers of 16 bytes, the chunk header and the two fields (8 + 8 bytes) fit
        // together only when a buffer starts exactly on the header.
        for (const std::size_t chunk : {std::size_t{0x40000}, std::size_t{4096}, std::size_t{16}}) {
            SCOPED_TRACE(std::string(c.Fixture) + " in buffers of " + std::to_string(chunk));
            Riff_Run run;
            run.Run(Read_Fixture(c.Fixture), orbicle::No_Value, chunk);
            EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingCount"), c.Samples);
            EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), c.Stream_Size);
        }
    }
}

TEST(RiffAiff, CommonChunkGivesPcmLayoutAndRateZeroNoDuration) {
    {
        Riff_Run run;
        // The sound data holds 400 bytes after its two fields, just 100 frames, while COMM
        // declares 22050. The 500 ms expected below can therefore only come from COMM: 22050 /
        // 44100 s.
        run.Run(Aiff(Comm(2, 22050, 16, 44100) + Be_Chunk("SSND", std::string(8 + 400, '\0'))));
        // 2 channels of 16 bits take 4 bytes a frame, and 4 x 44100 gives the 176400 bytes per
        // second.
        EXPECT_EQ(run.Parser.Block_Align, 4);
        EXPECT_EQ(run.Parser.Avg_Bytes_Per_Sec, 176400u);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "500");
    }
    {
        Riff_Run run;
        // With a rate of 0 there is nothing to divide the frames by, so duration and rate stay
        // empty, yet the channel count of the same chunk must still be filled.
        run.Run(Aiff(Comm(2, 22050, 16, 0)));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "");
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "2");
    }
}

// Written to a pipe, the form and the sound data keep a size of 0 and the common chunk 0 sample frames: the form
// and the data run to the end of the file.
TEST(RiffAiff, StreamedFormOfSizeZero) {
    // The 8 zero bytes are the offset and block size of the sound data. The 9600 bytes after them
    // are 4800 mono frames of 16 bits, 100 ms at 48 kHz.
    const std::string file = "FORM" + rw::Be32(0) + "AIFF" + Comm(1, 0, 16, 48000) + "SSND" + rw::Be32(0) +
                             std::string(8, '\0') + std::string(9600, '\x11');
    for (const std::size_t chunk : {std::size_t{0x40000}, std::size_t{1000}}) {
        Riff_Run run;
        run.Run(file, file.size(), chunk);
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "AIFF") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "1") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), "16") << chunk;
    }
    // Read as it comes from a pipe, of a size not known: the form runs to the end of what the source gives.
    Riff_Run stream;
    stream.Run_Once(file, 1000);
    EXPECT_EQ(stream.Field(StreamKind::Audio, "Format"), "PCM");
    EXPECT_EQ(stream.Field(StreamKind::Audio, "SamplingRate"), "48000");
    // The common chunk's 0 frames are the writer's placeholder: the sound data lasts 100 ms.
    const trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("pipe.aiff", std::vector<std::uint8_t>(file.begin(), file.end()));
    orbicle::AnalysisList list;
    // An assertion that ends the test, since the field read next needs the file to be in the list.
    ASSERT_EQ(list.Open(Wide(path)), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Audio, 0, Wide("Duration")).Encode_Utf8(), "100");
}

TEST(RiffAiff, CommentCountAboveChunkIsClampedAndTextChunksFill) {
    const std::string comment = rw::Be32(0) + rw::Be16(0) + rw::Be16(0) + rw::Be16(5) + "Hello";
    Riff_Run run;
    // The count says 40, but the chunk holds a single comment; a reader that trusted the count
    // would run past the end of the chunk. The payload is 17 bytes, so the chunks after it are
    // also found behind a pad byte.
    run.Run(Aiff(Comm(1, 0, 16, 8000) + Be_Chunk("COMT", rw::Be16(40) + comment) + Be_Chunk("NAME", "Take") +
                 Be_Chunk("(c) ", "Studio") + Be_Chunk("XXXX", "other")));
    EXPECT_EQ(run.Field(StreamKind::General, "Comment"), "Hello");
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Take");
    EXPECT_EQ(run.Field(StreamKind::General, "Copyright"), "Studio");
    // The clamp must not be silent: the fields have to name the count that was cut.
    EXPECT_NE(run.All_Fields().find("numComments"), std::string::npos) << run.All_Fields();
}

TEST(RiffInfo, FfmpegFiles) {
    {
        Riff_Run run;
        run.Run(Read_Fixture("wav-info.wav"));
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Tape 12");
        EXPECT_EQ(run.Field(StreamKind::General, "Comment"), "Transfer");
        EXPECT_EQ(run.Field(StreamKind::General, "Genre"), "Rock");
    }
    {
        Riff_Run run;
        run.Run(Read_Fixture("avi2-pal-damaged-13.avi"));
        EXPECT_EQ(run.Field(StreamKind::Video, "TimeCode_FirstFrame"), "10:00:00:00");
    }
}

TEST(RiffInfo, ItemsFillTheirFields) {
    const std::string samples(400, '\0');
    Riff_Run run;
    // IART comes last on purpose: the three items just before it have odd sizes (3, 19 and 3
    // bytes), so a wrong step over any of them would lose it.
    run.Run(rw::Build_Wave(
        {rw::Chunk("fmt ", rw::Wave_Format_Pcm(2, 48000, 16)), rw::Data_Chunk(samples),
         Info(rw::Chunk("IGNR", "Rock") + rw::Chunk("IGNR", "Pop") + rw::Chunk("ICRD", "2024-03-05T10:11:12") +
              rw::Chunk("IXYZ", "odd") + rw::Chunk("IART", std::string("Someone\0", 8)))}));
    // A repeated genre is put in front of the earlier one, the reverse of file order.
    EXPECT_EQ(run.Field(StreamKind::General, "Genre"), "Pop / Rock");
    EXPECT_EQ(run.Field(StreamKind::General, "Recorded_Date"), "2024-03-05 10:11:12");
    // An item code without a field of its own is kept under the code itself.
    EXPECT_EQ(run.Field(StreamKind::General, "IXYZ"), "odd");
    // The item is built with an explicit length of 8 to keep its final null, which must not show
    // in the value.
    EXPECT_EQ(run.Field(StreamKind::General, "Director"), "Someone");
}

TEST(RiffTags, OtherTagChunks) {
    // Two digests of 16 bytes, each with only its first byte set (0xAB, then 0x01). The expected
    // texts have that byte at the end, so the test pins down that a digest is printed in reverse
    // byte order.
    const std::string md5_bytes = [] {
        std::string bytes;
        for (int k = 0; k < 32; ++k)
            bytes += static_cast<char>(k == 0 ? 0xAB : k == 16 ? 0x01 : 0);
        return bytes;
    }();
    struct Case {
        const char* Name;
        std::string Chunks;
        std::function<void(Riff_Run&)> Check;
    };
    // Each case pairs the tag chunks to insert with the check for them. Several come as opposites,
    // one value accepted and one refused: the time code with a full stop is dropped, and a JUNK
    // text of 7 bytes names no library while one of 10 bytes does.
    const Case cases[] = {
        {"cset 932", rw::Chunk("cset", rw::Le16(932) + std::string(6, '\0')),
         [](Riff_Run& run) { EXPECT_EQ(run.Field(StreamKind::General, "CharacterSet"), "932"); }},
        {"cset 65001", rw::Chunk("CSET", rw::Le16(65001) + std::string(6, '\0')),
         [](Riff_Run& run) { EXPECT_EQ(run.Field(StreamKind::General, "CharacterSet"), "UTF-8"); }},
        {"MD5 of 32 bytes", rw::Chunk("MD5 ", md5_bytes),
         [](Riff_Run& run) {
             // The second digest is indexed below, so a wrong count has to stop here. The
             // assertion leaves only this lambda; the loop goes on with the other cases.
             ASSERT_EQ(run.Parser.Md5_List.size(), 2u);
             EXPECT_EQ(run.Field(StreamKind::Video, "MD5"), "000000000000000000000000000000AB");
             EXPECT_EQ(run.Parser.Md5_List[1].Encode_Utf8(), "00000000000000000000000000000001");
         }},
        {"tc_A of digits and colons", rw::List("LIST", "Tdat", rw::Chunk("tc_A", "01:02:03:04")),
         [](Riff_Run& run) { EXPECT_EQ(run.Parser.Adobe_Timecode_A.Encode_Utf8(), "01:02:03:04"); }},
        {"tc_A with a full stop", rw::List("LIST", "Tdat", rw::Chunk("tc_A", "01:02:03.04")),
         [](Riff_Run& run) { EXPECT_TRUE(run.Parser.Adobe_Timecode_A.empty()); }},
        {"JUNK of 7 bytes", rw::Chunk("JUNK", "Abcdefg"),
         [](Riff_Run& run) { EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Library"), ""); }},
        {"JUNK with a writer name", rw::Chunk("JUNK", "Writer 1.0"),
         [](Riff_Run& run) { EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Library"), "Writer 1.0"); }},
        {"JUNK odmldmlh", rw::Chunk("JUNK", "odmldmlh" + std::string(8, '\0')),
         [](Riff_Run& run) { EXPECT_EQ(run.Parser.Dmlh_Grand_Frames, 0u); }},
        {"GMET", rw::Chunk("GMET", "docid:12\ntitle:Tape: one\nother:x"),
         [](Riff_Run& run) {
             // A line is split at its first colon only, so the title keeps the colon inside it.
             EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Tape: one");
             EXPECT_EQ(run.Field(StreamKind::General, "UniqueID"), "12");
         }},
        {"Exif items", rw::List("LIST", "exif", rw::Chunk("emdl", "Camera") + rw::Chunk("eabc", "x")),
         [](Riff_Run& run) {
             EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Hardware_Name"), "Camera");
             EXPECT_EQ(run.Field(StreamKind::General, "eabc"), "x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        rw::Avi_Options options;
        // A frame count other than 0 gives the "JUNK odmldmlh" case its meaning: the 0 it expects
        // then shows that the count was dropped, not that there was none.
        options.Dmlh_Grand_Frames = 7;
        options.Extra_Before_Movi = c.Chunks;
        Riff_Run run;
        // One DV frame is enough to give the file the video stream that the MD5 case reads its
        // field from.
        run.Run(rw::Build_Avi(Dv_Frames("pal-damaged-25.dv", 1, Pal_Frame), options));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "AVI");
        c.Check(run);
    }
}

TEST(RiffTags, TrailingTagBlock) {
    const std::string wave =
        rw::Build_Wave({rw::Chunk("fmt ", rw::Wave_Format_Pcm(2, 48000, 16)), rw::Data_Chunk(std::string(400, '\0'))});
    // The length is given because the literal holds nulls, at which the plain constructor would
    // stop: 5 + 5 + 7 + 2 + 5 + 5 = 29.
    const std::string texts = std::string("Song\0Band\0Record\0x\0Rock\0Nice\0", 29);
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole);
        // The cut block ends inside its second text, with no closing null and no track number.
        std::string tag = whole ? texts + rw::Le32(3) : std::string("Song\0Band", 9);
        // The size counts the block with its own 4 bytes and the 4 of the marker: 33 + 8 = 41 for
        // the whole block, 9 + 8 = 17 for the cut one. The start of the block can thus be found
        // from the end of the file.
        tag += rw::Le32(static_cast<std::uint32_t>(tag.size() + 8)) + "W3DI";
        Riff_Run run;
        run.Run(wave + tag);
        // A cut block fills nothing, not even the first text, which is complete.
        EXPECT_EQ(run.Field(StreamKind::General, "Track"), whole ? "Song" : "");
        EXPECT_EQ(run.Field(StreamKind::General, "Performer"), whole ? "Band" : "");
        EXPECT_EQ(run.Field(StreamKind::General, "Track/Position"), whole ? "3" : "");
        // The block lies behind the RIFF form, so its bytes must not be added to the 400 of the
        // sound.
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "400");
    }
}

} // namespace riff_tags_test
