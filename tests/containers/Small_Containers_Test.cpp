// The small containers: PMP, WTV, DPG and SKM headers built here, SWF from ffmpeg's file (plain and recompressed)
// and from movie headers and tags built here.
#include "parsers/container/File_Dpg.h"
#include "parsers/container/File_Nut.h"
#include "parsers/container/File_Pmp.h"
#include "parsers/container/File_Skm.h"
#include "parsers/container/File_Swf.h"
#include "parsers/container/File_Wtv.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace small_containers_test {

using orbicle::No_Value;
using orbicle::StreamKind;
using trelvox_test::Container_Run;
using trelvox_test::Read_Fixture;

namespace {

// Emits the low byte first whatever the host's byte order: 0x1800 becomes 00 18 00 00.
std::string Le32(std::uint32_t value) {
    std::string out;
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

// Low byte first, as in Le32: 0x0C80 becomes 80 0C.
std::string Le16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Writes 4 signature bytes, the version and eleven more 32-bit values, 52 bytes in all. The values
// are positional, so adding or moving one shifts every later field. The tests read rate_den 2997
// back as 29.970, that is, in hundredths.
std::string Pmp_Header(std::uint32_t version, std::uint32_t video_format, std::uint32_t rate_den,
                       const char* signature = "pmpm") {
    std::string out = signature + Le32(version);
    for (const std::uint32_t value : {video_format, 25u, 320u, 240u, 1u, rate_den, 1u, 0u, 2u, 0u, 44100u})
        out += Le32(value);
    return out;
}

// Four signature bytes and eight 32-bit values make 36 bytes, so offset 36 is the first one
// outside the header. The 24 and the 32000 are fixed and come back in the test as frame count and
// sampling rate.
std::string Dpg_Header(std::uint32_t rate, std::uint32_t zero, std::uint32_t audio_offset, std::uint32_t audio_size,
                       std::uint32_t video_offset, std::uint32_t video_size) {
    return "DPG0" + Le32(24) + Le32(rate) + Le32(32000) + Le32(zero) + Le32(audio_offset) + Le32(audio_size) +
           Le32(video_offset) + Le32(video_size);
}

} // namespace

TEST(SmallContainers, Pmp) {
    {
        Container_Run<orbicle::File_Pmp> run;
        run.Run(Pmp_Header(1, 0, 2997));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "PMP");
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "MPEG-4 Visual");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "29.970");
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "320");
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "44100");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "2");
    }
    {
        // With version 2 the file is still recognised as PMP, but nothing after the version is
        // turned into streams.
        Container_Run<orbicle::File_Pmp> run;
        run.Run(Pmp_Header(2, 0, 2997));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "PMP");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0u);
    }
    {
        // A video format with no known name still gives a stream, only with an empty Format. The
        // ASSERT on the count keeps that empty answer from passing because there is no stream at
        // all.
        Container_Run<orbicle::File_Pmp> run;
        run.Run(Pmp_Header(1, 2, 2500));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "");
    }
    Container_Run<orbicle::File_Pmp> other;
    // Differs from the accepted signature only in the case of its last letter.
    other.Run(Pmp_Header(1, 0, 2500, "pmpM"));
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

TEST(SmallContainers, Wtv) {
    Container_Run<orbicle::File_Wtv> run;
    run.Run(Read_Fixture("mpeg2-mp2.wtv"));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "WTV");
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Menu})
        EXPECT_EQ(run.Parser.Count_Streams(kind), 0u);
    std::string other = Read_Fixture("mpeg2-mp2.wtv");
    other[15] = 0;
    Container_Run<orbicle::File_Wtv> rejected;
    rejected.Run(other);
    EXPECT_FALSE(rejected.Parser.Is_Accepted());
}

// DPG headers: the frame rate's fraction is dropped; ranges inside the header, past the end or wrapping in 32 bits
// are refused; with an unknown size the end is not checked.
TEST(SmallContainers, Dpg) {
    // With the 36-byte header the file has 236 bytes, so a range of 100 bytes at 136 ends exactly
    // at the end of the file and must still be accepted.
    const std::string body(200, '\0');
    struct Row {
        std::string Header;
        bool Known_Size;
        bool Accepted;
        const char* Frame_Rate;
    };
    // Rates are in 1/256 frames: 0x1800 is 24 × 256, and 0x1D80 is 29.5 × 256, reported as 29.000.
    // Offset 20 lies inside the 36-byte header. The range 136 + 1000 ends at 1136, beyond the 236
    // bytes, and appears twice: refused with a known size, accepted without.
    const Row rows[] = {
        {Dpg_Header(0x1800, 0, 36, 100, 136, 100), true, true, "24.000"},
        {Dpg_Header(0x1D80, 0, 36, 100, 136, 100), true, true, "29.000"},
        {Dpg_Header(0x1800, 1, 36, 100, 136, 100), true, false, ""},
        {Dpg_Header(0x1800, 0, 20, 100, 136, 100), true, false, ""},
        {Dpg_Header(0x1800, 0, 36, 100, 136, 1000), true, false, ""},
        {Dpg_Header(0x1800, 0, 0xFFFFFF00u, 0x200, 136, 100), true, false, ""},
        {Dpg_Header(0x1800, 0, 36, 100, 136, 1000), false, true, "24.000"},
    };
    for (const Row& row : rows) {
        Container_Run<orbicle::File_Dpg> run;
        const std::string file = row.Header + body;
        if (row.Known_Size)
            run.Run(file);
        else
            run.Run_Once(file);
        // The row's index, for the failure messages; this works because row is a reference into
        // the array and not a copy.
        const auto k = &row - rows;
        EXPECT_EQ(run.Parser.Is_Accepted(), row.Accepted) << k;
        // A refused file has no fields to compare, so the empty Frame_Rate of those rows is not
        // used.
        if (!row.Accepted) continue;
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "DPG") << k;
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), row.Frame_Rate) << k;
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "24") << k;
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "32000") << k;
    }
}

TEST(SmallContainers, Skm) {
    {
        Container_Run<orbicle::File_Skm> run;
        // The explicit length 4 is needed: built from the literal alone, the string would end at
        // its first zero byte and be empty.
        run.Run(std::string("DMSKM") + std::string("\x00\x00\x01\x00", 4));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "SKM");
    }
    {
        // The last four bytes alone are a tag of type 0 with an empty body.
        const trelvox_test::Trace_On trace;
        Container_Run<orbicle::File_Skm> run;
        const std::string file = std::string("DMSKM") + std::string("\x00\x00\x01\x00", 4);
        run.Run(file, file.size());
        EXPECT_NE(run.Trace.find("PreviousTagSize"), std::string::npos) << run.Trace;
        EXPECT_EQ(run.Trace.find("BodyLength"), std::string::npos);
    }
    // Four bytes of a longer file: the header test waits.
    const std::string four = "DMSK";
    Container_Run<orbicle::File_Skm> waiting;
    // Announces 100 bytes but feeds four, one short of the five letters "DMSKM". The parser may
    // neither accept nor give up on a prefix that still matches.
    waiting.Open(four, 100);
    waiting.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(four.data()), four.size());
    EXPECT_FALSE(waiting.Parser.Is_Accepted());
    EXPECT_FALSE(waiting.Parser.Is_Finished());
}

namespace {

// A plain movie header (version, RECT of Nbits 15, frame rate bytes, frame count) followed by the tags.
std::string Swf_File(std::uint8_t version, const std::string& rate, std::uint16_t frames, const std::string& tags) {
    // Nbits 15, Xmin 0, Xmax 11000, Ymin 0, Ymax 8000: 5 + 4 × 15 bits in 9 bytes.
    std::string bits;
    // Appends the value's lowest count bits, highest first, as characters: put(15, 5) adds
    // "01111".
    const auto put = [&bits](std::uint32_t value, int count) {
        for (int k = count - 1; k >= 0; --k)
            bits += ((value >> k) & 1) ? '1' : '0';
    };
    put(15, 5);
    // The sizes are in twentieths of a pixel: 11000 / 20 = 550 and 8000 / 20 = 400, as the tests
    // expect. Both are below 16384, so the top bit of the signed 15-bit fields stays 0.
    for (const std::uint32_t value : {0u, 11000u, 0u, 8000u})
        put(value, 15);
    // Fills the 65 bits used up to 72; without this the last group of the loop below would hold
    // one bit and give a wrong byte.
    bits.resize(72, '0');
    std::string rect;
    for (std::size_t k = 0; k < bits.size(); k += 8)
        rect += static_cast<char>(std::stoi(bits.substr(k, 8), nullptr, 2));
    const std::string body = rect + rate + Le16(frames) + tags;
    // The length field counts the whole file: 3 signature bytes, 1 version byte and the 4 bytes of
    // the length itself, hence the 8.
    return "FWS" + std::string(1, static_cast<char>(version)) + Le32(static_cast<std::uint32_t>(8 + body.size())) +
           body;
}

// The tag code sits above a 6-bit length. A length of 63 is the mark of the long form, so bodies
// of 63 bytes or more carry their size in 32 bits after it. Code 60 with a 10-byte body gives 60 ×
// 64 + 10 = 0x0F0A, written 0A 0F. The code has 10 bits, so it must stay below 1024.
std::string Swf_Tag(std::uint16_t code, const std::string& body) {
    if (body.size() < 63) return Le16(static_cast<std::uint16_t>(code << 6 | body.size())) + body;
    return Le16(static_cast<std::uint16_t>(code << 6 | 63)) + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

// Turns a plain movie into its zlib form. The first 8 bytes stay uncompressed, and the version and
// length are copied unchanged, so the length still tells the size of the unpacked file.
std::string Compressed(const std::string& swf) {
    const std::string body = swf.substr(8);
    // Room for the worst case; compress() then overwrites size with the bytes really written, and
    // the resize below cuts off the rest.
    uLongf size = compressBound(body.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.data()), body.size());
    packed.resize(size);
    return "CWS" + swf.substr(3, 5) + packed;
}

// Gives one comparable line for a run. An empty field leaves just its semicolon, so positions stay
// fixed; an expected text ending in ";;" means that BitDepth is empty.
std::string Swf_Fields(Container_Run<orbicle::File_Swf>& run) {
    std::string text = run.Field(StreamKind::General, "Format") + ';';
    for (const char* name : {"Width", "Height", "FrameRate", "FrameCount"})
        text += run.Field(StreamKind::Video, name) + ';';
    for (const char* name : {"Format", "Format_Version", "Format_Profile", "Codec", "BitDepth"})
        text += run.Field(StreamKind::Audio, name) + ';';
    return text;
}

} // namespace

TEST(SmallContainers, SwfFromFfmpeg) {
    const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    const std::string plain = Read_Fixture("flv-mp3.swf");
    Container_Run<orbicle::File_Swf> run;
    run.Run(plain);
    const std::string fields = Swf_Fields(run);
    EXPECT_EQ(fields, "ShockWave;320;240;25.000;25;MPEG Audio;Version 1;Layer 3;MPEG-1L3;;");
    Container_Run<orbicle::File_Swf> packed;
    packed.Run(Compressed(plain));
    // Compared with the plain file's fields, so unpacking must not change anything that is
    // reported.
    EXPECT_EQ(Swf_Fields(packed), fields);
}

TEST(SmallContainers, SwfHeadersAndTags) {
    {
        Container_Run<orbicle::File_Swf> run;
        // The rate is 8.8 fixed point with the fraction byte first: 80 0C is 12 + 128/256 =
        // 12.500. The frame count of 0 must come out as an empty field, not as "0".
        run.Run(Swf_File(8, Le16(0x0C80), 0, ""));
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "12.500");
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "550");
        EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "400");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "");
    }
    {
        // Sound-stream header without samples; video streams of codec 7 and 200.
        const std::string head = std::string("\x0F\x2F", 2) + Le16(0);
        // Ten bytes, the first two being the ID that the test reads back and the last one the
        // codec. The literal needs its length of 2, as it begins with a zero byte.
        const std::string video7 = Le16(1) + Le16(10) + Le16(64) + Le16(48) + std::string("\x00\x07", 2);
        const std::string video200 = Le16(2) + Le16(10) + Le16(64) + Le16(48) + std::string("\x00\xC8", 2);
        Container_Run<orbicle::File_Swf> run;
        run.Run(Swf_File(6, std::string("\x00\x18", 2), 5,
                         Swf_Tag(18, head) + Swf_Tag(60, video7) + Swf_Tag(60, video200) + Swf_Tag(0, "")));
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "24.000");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0u);
        // The movie header gives the video stream at position 0, and the two definitions add
        // positions 1 and 2 in file order. Codec 7 is named AVC; codec 200 keeps its stream with
        // an empty Format.
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 3u);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format", 1), "AVC");
        EXPECT_EQ(run.Field(StreamKind::Video, "ID", 2), "2");
        EXPECT_EQ(run.Field(StreamKind::Video, "Format", 2), "");
    }
    {
        // The 1024th tag ends the parse: the video definition after it is not read.
        std::string tags;
        for (int k = 0; k < 1023; ++k)
            tags += Swf_Tag(1, "");
        // This is tag number 1024, after the 1023 empty ones: it is still read itself. Changing
        // the loop count above would move the limit onto another tag.
        tags += Swf_Tag(60, Le16(1) + Le16(10) + Le16(64) + Le16(48) + std::string("\x00\x07", 2));
        Container_Run<orbicle::File_Swf> run(0.5F);
        run.Run(Swf_File(6, std::string("\x00\x18", 2), 5, tags + Swf_Tag(60, Le16(2) + std::string(8, '\0'))));
        // One stream from the movie header and one from tag 1024; a third would mean that parsing
        // went on.
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 2u);
    }
}

TEST(SmallContainers, SwfCompressedBodies) {
    const std::string plain = Read_Fixture("flv-mp3.swf");
    std::string short_length = Compressed(plain);
    // Bytes 4 to 7 hold the unpacked length. A value of 7 is less than the 8 bytes of the header
    // alone, so no body could fit.
    short_length.replace(4, 4, Le32(7));
    Container_Run<orbicle::File_Swf> invalid;
    invalid.Run(short_length);
    EXPECT_FALSE(invalid.Parser.Is_Accepted());
    std::string not_zlib = Compressed(plain);
    // The zlib stream begins at byte 8. Its first byte must have 8 in the low four bits for
    // deflate, and 0x12 has 2; the pair 0x1234 is not a multiple of 31 either, so the zlib header
    // check fails.
    not_zlib[8] = 0x12;
    not_zlib[9] = 0x34;
    Container_Run<orbicle::File_Swf> broken;
    broken.Run(not_zlib);
    EXPECT_FALSE(broken.Parser.Is_Accepted());
    // A length beyond what the body can hold is refused before anything is allocated.
    std::string huge = Compressed(plain);
    // Claims almost 4 GiB for the body of a small fixture.
    huge.replace(4, 4, Le32(0xFFFFFFFFu));
    Container_Run<orbicle::File_Swf> refused;
    refused.Run(huge);
    EXPECT_FALSE(refused.Parser.Is_Accepted());
}

namespace {

// The zero byte is part of the 25-byte identifier and has to be appended as a character, since a
// literal's own terminator is not copied.
const std::string Nut_Id = std::string("nut/multimedia container") + '\0';

// Writes groups of 7 bits, highest group first, with the top bit set on all but the last byte.
// 5000 = 39 × 128 + 8 becomes A7 08, and 0 still gives one byte.
std::string Nut_Variable(std::uint64_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while (value >>= 7)
        out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

// A packet: startcode, forward_ptr, a header checksum when forward_ptr is above 4096, payload, checksum.
std::string Nut_Packet(const std::string& startcode, const std::string& payload) {
    // Counts the payload and the checksum after it, but not the optional header checksum, so a
    // payload of 4092 bytes gives exactly 4096 and no header checksum.
    const std::uint64_t forward = payload.size() + 4;
    return startcode + Nut_Variable(forward) + (forward > 4096 ? std::string(4, '\0') : "") + payload +
           std::string(4, '\0');
}

const std::string Nut_Main("\x4E\x4D\x7A\x56\x1F\x5F\x04\xAD", 8);

} // namespace

TEST(SmallContainers, NutFromFfmpeg) {
    // The assertions on run.Trace need tracing switched on before the run starts.
    const trelvox_test::Trace_On trace;
    Container_Run<orbicle::File_Nut> run;
    run.Run(Read_Fixture("mpeg4-mp2.nut"));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Nut");
    // No streams are reported for this format; what was read of the headers and frames shows only
    // in the trace.
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio})
        EXPECT_EQ(run.Parser.Count_Streams(kind), 0u);
    for (const char* name :
         {"main", "time_base_count", "tmp_fields", "stream", "fourcc", "codec_specific_data", "Frame"})
        EXPECT_NE(run.Trace.find(name), std::string::npos) << name;
    EXPECT_EQ(run.Trace.find("frame codes not valid"), std::string::npos);
}

TEST(SmallContainers, NutHeaders) {
    Container_Run<orbicle::File_Nut> other;
    // Keeps the 24 letters but replaces the closing zero byte, which alone must make the
    // identifier fail.
    other.Run(Nut_Id.substr(0, 24) + "x" + std::string(100, '\0'));
    EXPECT_FALSE(other.Parser.Is_Accepted());

    const trelvox_test::Trace_On trace;
    // Groups of tmp_fields 4 and tmp_size 1 define no code.
    std::string main = std::string("\x03\x02\x10\x01\x01\x19", 6);
    for (int k = 0; k < 3; ++k)
        main += std::string("\x00\x04\x00\x00\x00\x01", 6);
    Container_Run<orbicle::File_Nut> run;
    run.Run(Nut_Id + Nut_Packet(Nut_Main, main));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Nut");
    EXPECT_NE(run.Trace.find("count not valid"), std::string::npos);

    // Single-code groups need 255 of them: code 'N' is never defined.
    std::string table = std::string("\x03\x02\x10\x01\x01\x19", 6);
    // A one-byte code has 256 values; without 'N' 255 remain, one for each group.
    for (int k = 0; k < 255; ++k)
        table += std::string("\x00\x04\x00\x00\x00\x00", 6);
    Container_Run<orbicle::File_Nut> complete;
    complete.Run(Nut_Id + Nut_Packet(Nut_Main, table));
    // The short search text covers both messages, the one about counts and the one about frame
    // codes.
    EXPECT_EQ(complete.Trace.find("not valid"), std::string::npos);
    Container_Run<orbicle::File_Nut> short_table;
    // Six bytes are exactly one group, so 254 codes are defined and one is left open, while the
    // packet itself stays well formed.
    short_table.Run(Nut_Id + Nut_Packet(Nut_Main, table.substr(0, table.size() - 6)));
    EXPECT_NE(short_table.Trace.find("frame codes not valid"), std::string::npos);

    // forward_ptr 5000 has a header checksum, 4096 none.
    for (const std::size_t forward : {std::size_t(5000), std::size_t(4096)}) {
        Container_Run<orbicle::File_Nut> packet;
        packet.Run(Nut_Id +
                   Nut_Packet(std::string("\x4E\x49\xAB\x68\xB5\x96\xBA\x78", 8), std::string(forward - 4, '\0')));
        // One comparison checks presence for 5000 and absence for 4096.
        EXPECT_EQ(packet.Trace.find("header_checksum") != std::string::npos, forward > 4096) << forward;
        // Expected for both sizes: the packet is recognised with and without the extra checksum.
        EXPECT_NE(packet.Trace.find("info"), std::string::npos);
    }
}

} // namespace small_containers_test
