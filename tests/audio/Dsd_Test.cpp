// DSF and DSDIFF: chunk trees written here (no tool of ours writes them): rates and their DSD names, channel
// layouts, start times, comments, DST frame information, truncated and damaged trees.
#include "parsers/audio/File_Dsdiff.h"
#include "parsers/audio/File_Dsf.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dsd_test {

using orbicle::StreamKind;

constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;

// A run holds its parser, trace and byte count as members, so the loops below build a new one for
// each input and no state carries over from one case to the next.
struct Dsf_Run : trelvox_test::Container_Run<orbicle::File_Dsf> {};
struct Dsdiff_Run : trelvox_test::Container_Run<orbicle::File_Dsdiff> {};

// Low byte first, the order of DSF numbers: Le(4096, 4) gives 00 10 00 00. Bits above the
// requested width are dropped, and the width must not exceed 8, as the shift would otherwise reach
// the 64 bits of the value.
std::string Le(std::uint64_t value, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

// High byte first, for DSDIFF and ID3v2 numbers: Be(75, 4) gives 00 00 00 4B. The same limit of 8
// bytes holds.
std::string Be(std::uint64_t value, int bytes) {
    std::string out;
    for (int k = bytes - 1; k >= 0; --k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

// ---- DSF ----

struct Dsf_Options {
    // The defaults describe a valid stereo file at 2822400 Hz. A test changes only the members it
    // is about, so a new default here changes the expected values of every test that leaves it
    // alone.
    std::uint32_t Rate = 64 * 44100;
    std::uint32_t Channel_Type = 2;
    std::uint32_t Channels = 2;
    std::uint32_t Bits = 1;
    std::uint64_t Data_Bytes = 64;
    std::string Metadata;              // written after the data, its offset in the "DSD " chunk
    std::int64_t Total_Size_Delta = 0; // the "Total file size" against the real size
};

// A DSF chunk size counts its own header, 4 bytes of name and 8 of size: 64 bytes of data are
// written with a size of 76. Dsdiff_Chunk below counts the payload alone.
std::string Dsf_Chunk(const std::string& name, const std::string& payload) {
    return name + Le(12 + payload.size(), 8) + payload;
}

// The parts have fixed sizes the tests rely on for their offsets: 28 bytes of "DSD " chunk, 52 of
// "fmt " (12 + 40), 12 of "data" header, so the samples start at byte 92. The sample count is that
// of two channels: 64 bytes are 512 bits, 256 for each channel.
std::string Dsf_File(const Dsf_Options& o) {
    const std::string fmt =
        Dsf_Chunk("fmt ", Le(1, 4) + Le(0, 4) + Le(o.Channel_Type, 4) + Le(o.Channels, 4) + Le(o.Rate, 4) +
                              Le(o.Bits, 4) + Le(o.Data_Bytes * 8 / 2, 8) + Le(4096, 4) + Le(0, 4));
    const std::string data = Dsf_Chunk("data", std::string(o.Data_Bytes, '\x69'));
    // The 28 stands for the "DSD " chunk, which is put together only in the return statement
    // because it has to hold this total. With the default 64 data bytes and no metadata the sum is
    // 28 + 52 + 76 = 156.
    const std::uint64_t size = 28 + fmt.size() + data.size() + o.Metadata.size();
    // Zero says that there is no metadata; otherwise the offset is counted from the start of the
    // file, 156 with the default data.
    const std::uint64_t metadata = o.Metadata.empty() ? 0 : 28 + fmt.size() + data.size();
    // A negative delta is converted to unsigned and wraps, so the sum still comes out right: 156
    // with a delta of -1 is written as 155.
    return Dsf_Chunk("DSD ", Le(size + o.Total_Size_Delta, 8) + Le(metadata, 8)) + fmt + data + o.Metadata;
}

// An ID3v2.3 tag with one TIT2 frame.
std::string Id3v2_Tag(const std::string& title) {
    // The frame size counts the text encoding byte and the title but not the frame's own 10 header
    // bytes: "Tune" has a size of 5 in a frame of 15 bytes.
    const std::string frame = "TIT2" + Be(title.size() + 1, 4) + std::string(2, '\0') + '\0' + title;
    // ID3v2 stores the tag size in four 7-bit bytes. The plain big-endian number is the same only
    // up to 127, so titles must stay within 116 characters; the test with a large tag overwrites
    // this field. The explicit length of 3 keeps the zero bytes of the literal.
    return "ID3" + std::string("\x03\x00\x00", 3) + Be(frame.size(), 4) + frame;
}

TEST(Dsf, RatesAndTheirNames) {
    struct Case {
        std::uint32_t Rate;
        const char* Name;
    };
    // The name follows the multiple and not the exact rate: 64 * 48000 is DSD64 as well. The last
    // rate, 45158400 Hz, has no name, and the field must stay empty while the sampling rate is
    // still reported.
    const Case cases[] = {{64 * 44100, "DSD64"},   {128 * 44100, "DSD128"}, {256 * 44100, "DSD256"},
                          {512 * 44100, "DSD512"}, {64 * 48000, "DSD64"},   {1024 * 44100, ""}};
    for (const Case& c : cases) {
        Dsf_Options o;
        o.Rate = c.Rate;
        Dsf_Run run;
        run.Run(Dsf_File(o));
        EXPECT_EQ(run.Field(A, "Format_Commercial_IfAny"), c.Name) << c.Rate;
        EXPECT_EQ(run.Field(A, "SamplingRate"), std::to_string(c.Rate));
        EXPECT_EQ(run.Field(A, "Format"), "DSD");
        EXPECT_EQ(run.Field(G, "Format"), "DSF");
        EXPECT_EQ(run.Field(G, "Format_Version"), "Version 1");
        EXPECT_EQ(run.Field(A, "StreamSize"), "64");
        // The total size written by Dsf_File is the real one here, so nothing may be flagged.
        EXPECT_EQ(run.Field(G, "Truncated"), "");
    }
}

// One bit a sample and channel: the padding of the last block (here 3000 samples of each channel's 4096 bytes)
// is not in the bit rate, nor in the duration.
TEST(Dsf, BitRateIsTheSamples) {
    Dsf_Options o;
    // One block of 4096 bytes for each of the two channels, room for 32768 samples a channel.
    o.Data_Bytes = 2 * 4096;
    Dsf_Run run;
    std::string file = Dsf_File(o);
    // The sample count of the format chunk (at byte 28 + 12 + 24): fewer samples than the blocks hold.
    const std::string samples = Le(4096 * 8 - 3000, 8);
    // Eight bytes replace eight, so the chunk sizes and the total file size stay valid and only
    // the sample count differs from what the blocks hold.
    file.replace(28 + 12 + 24, 8, samples);
    run.Run(file);
    // The expected value is rate times channels, 5644800. Dividing the 65536 stored bits by the
    // duration would give about 6.2 Mbit/s, with the padding counted.
    EXPECT_EQ(run.Field(A, "BitRate"), std::to_string(64 * 44100 * 2));
    EXPECT_EQ(run.Field(A, "SamplingCount"), std::to_string(4096 * 8 - 3000));
    // The stream size, unlike the bit rate, keeps the padding: these are the bytes stored in the
    // chunk.
    EXPECT_EQ(run.Field(A, "StreamSize"), "8192");
    // 29768 samples at 2822400 Hz: 10.5 ms (the padded data would last 11.6 ms).
    EXPECT_EQ(run.Field(A, "Duration"), "11");
}

TEST(Dsf, ChannelTypesAndBitOrder) {
    struct Case {
        std::uint32_t Channel_Type;
        std::uint32_t Bits;
        const char* Positions;
        const char* Layout;
        const char* Endianness;
    };
    // The channel count stays 2 in each case, so the expected positions can come only from the
    // channel type. A type without a known layout, 9, is shown as its number. Bits of 1 give
    // "Little", 8 give "Big", and another value, 4, leaves both settings fields empty.
    const Case cases[] = {{9, 1, "9", "9", "Little"},
                          {4, 8, "Front: L C R, LFE", "L R C LFE", "Big"},
                          {7, 1, "Front: L C R, Side: L R, LFE", "L R C Ls Rs LFE", "Little"},
                          {1, 4, "Front: C", "M", ""}};
    for (const Case& c : cases) {
        Dsf_Options o;
        o.Channel_Type = c.Channel_Type;
        o.Bits = c.Bits;
        Dsf_Run run;
        run.Run(Dsf_File(o));
        EXPECT_EQ(run.Field(A, "ChannelPositions"), c.Positions) << c.Channel_Type;
        EXPECT_EQ(run.Field(A, "ChannelLayout"), c.Layout) << c.Channel_Type;
        EXPECT_EQ(run.Field(A, "Format_Settings_Endianness"), c.Endianness) << c.Bits;
        EXPECT_EQ(run.Field(A, "Format_Settings"), c.Endianness) << c.Bits;
    }
}

TEST(Dsf, TotalFileSizeOtherThanTheRealOne) {
    // A declared size differing in either direction, by as little as one byte, sets "Truncated".
    // "IsTruncated" stays empty because no chunk runs past the end of the data; the next test
    // covers that case.
    for (const std::int64_t delta : {-1, 1, 1000}) {
        Dsf_Options o;
        o.Total_Size_Delta = delta;
        Dsf_Run run;
        run.Run(Dsf_File(o));
        EXPECT_EQ(run.Field(G, "Truncated"), "Yes") << delta;
        EXPECT_EQ(run.Field(G, "IsTruncated"), "") << delta;
    }
}

TEST(Dsf, ChunkPastTheEndIsCutThere) {
    Dsf_Options o;
    o.Data_Bytes = 1000;
    // The whole file would be 1092 bytes. The cut at 200 falls inside the samples, after all the
    // headers.
    const std::string file = Dsf_File(o).substr(0, 200);
    Dsf_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(G, "IsTruncated"), "Yes");
    // The bytes really present are expected, 108, and not the 1000 that the chunk declares.
    EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(200 - 28 - 52 - 12));
    const std::string fields = run.All_Fields();
    EXPECT_NE(fields.find("DSF"), std::string::npos) << fields;
    EXPECT_NE(fields.find("File size is less than expected size"), std::string::npos) << fields;
}

TEST(Dsf, MetadataChunkGoesToTheTagHelper) {
    Dsf_Options o;
    o.Metadata = Id3v2_Tag("Tune");
    Dsf_Run run;
    run.Run(Dsf_File(o));
    EXPECT_TRUE(run.Parser.Is_Accepted());
    // The helper must take the tag to its last byte: 10 of header and 15 of frame.
    EXPECT_EQ(run.Parser.Parsed_Tags_Bytes, o.Metadata.size());
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Unknown"), 0u) << run.Trace;
    EXPECT_EQ(run.Field(A, "Format_Commercial_IfAny"), "DSD64");
}

TEST(Dsf, MetadataChunkOfMoreThan16MiBIsFedInPieces) {
    Dsf_Options o;
    o.Metadata = Id3v2_Tag("Tune");
    // 16 MiB and 256 bytes, just over the limit in the test's name. In 7-bit groups this is 08 00
    // 02 00: 8 * 2^21 + 2 * 128 = 16777472.
    const std::uint32_t size = 0x1000100; // in the ID3v2 tag's 7-bit bytes
    o.Metadata.replace(6, 4,
                       std::string{static_cast<char>((size >> 21) & 0x7F), static_cast<char>((size >> 14) & 0x7F),
                                   static_cast<char>((size >> 7) & 0x7F), static_cast<char>(size & 0x7F)});
    // The tag size leaves out the 10-byte tag header, hence the addition. The zeros after the one
    // frame are ID3v2 padding. Resizing has to come before Dsf_File, which takes the total size
    // from the metadata's length.
    o.Metadata.resize(size + 10, '\0');
    Dsf_Run run;
    run.Run(Dsf_File(o), orbicle::No_Value, 0x100000);
    EXPECT_EQ(run.Parser.Parsed_Tags_Bytes, o.Metadata.size());
    EXPECT_EQ(run.Field(A, "Format_Commercial_IfAny"), "DSD64");
}

TEST(Dsf, LargeSampleDataIsSkippedNotRead) {
    Dsf_Options o;
    o.Data_Bytes = 0;
    std::string file = Dsf_File(o);
    const std::uint64_t data_bytes = std::uint64_t{1} << 30;
    // Byte 84 is the size field of the "data" chunk, after the two chunks before it and its name.
    // The chunk now claims 1 GiB although the string ends right after its header, at 92 bytes.
    file.replace(28 + 52 + 4, 8, Le(12 + data_bytes, 8));
    file.replace(12, 8, Le(file.size() + data_bytes, 8)); // "Total file size"
    const trelvox_test::Trace_On trace;
    Dsf_Run run;
    // The run is told the full size, so the parser sees a file of over 1 GiB of which only the
    // headers exist in memory. Stepping over the samples is what lets it finish.
    run.Run(file, file.size() + data_bytes, 4096);
    // Less than 64 KiB may be fed, against the 1 GiB declared.
    EXPECT_LT(run.Bytes_Fed, 0x10000u);
    EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(data_bytes)) << run.Trace;
    EXPECT_EQ(run.Field(G, "Truncated"), "");
}

TEST(Dsf, CutAtEveryByteAndEverySize) {
    Dsf_Options o;
    o.Metadata = Id3v2_Tag("Tune");
    const std::string file = Dsf_File(o);
    // No field is checked in this loop: each run only has to return. Size 0 and the whole file are
    // both included, and the small piece size makes headers and numbers straddle two pieces.
    for (std::size_t size = 0; size <= file.size(); ++size) {
        Dsf_Run run;
        run.Run(file.substr(0, size), orbicle::No_Value, 7);
    }
    // Each chunk size in turn: 0, 1, the largest values.
    for (const std::size_t at : {std::size_t{4}, std::size_t{28 + 4}, std::size_t{28 + 52 + 4}}) {
        // 0 and 1 are smaller than the 12-byte header that a DSF size includes, so subtracting the
        // header would wrap. The largest value less 11 wraps to exactly 0 once 12 is added, and
        // 2^63 is negative when taken as signed.
        for (const std::uint64_t size :
             {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}, ~std::uint64_t{0} - 11, std::uint64_t{1} << 63}) {
            std::string damaged = file;
            damaged.replace(at, 8, Le(size, 8));
            Dsf_Run run;
            run.Run(damaged);
            EXPECT_TRUE(run.Parser.Is_Finished());
        }
    }
}

// ---- DSDIFF ----

std::string Dsdiff_Chunk(const std::string& name, const std::string& payload) {
    // The size counts the payload only, neither the 12-byte header nor the pad byte: "abc" is
    // written with size 3 and takes 16 bytes.
    std::string chunk = name + Be(payload.size(), 8) + payload;
    // Chunks start at even offsets, so an odd payload is followed by a zero byte outside its size.
    if (payload.size() % 2) chunk += '\0';
    return chunk;
}

std::string Dsdiff_Form(const std::string& content) {
    // The 4 added to the size is the form type "DSD ", which belongs to the payload. The content
    // needs no padding as long as it is made of chunks from Dsdiff_Chunk, whose lengths are even.
    return "FRM8" + Be(4 + content.size(), 8) + "DSD " + content;
}

std::string Dsdiff_Prop(const std::string& content) {
    return Dsdiff_Chunk("PROP", "SND " + content);
}

// The count is taken from the list, so it agrees with the identifiers as long as each has 4
// characters. Tests that need a wrong count or a cut identifier build the chunk by hand.
std::string Chnl(const std::vector<std::string>& ids) {
    std::string payload = Be(ids.size(), 2);
    for (const std::string& id : ids)
        payload += id;
    return Dsdiff_Chunk("CHNL", payload);
}

std::string Abss(std::uint16_t hours, std::uint8_t minutes, std::uint8_t seconds, std::uint32_t samples) {
    return Dsdiff_Chunk("ABSS", Be(hours, 2) + Be(minutes, 1) + Be(seconds, 1) + Be(samples, 4));
}

// Fourteen fixed bytes come before the text. An odd text gets a pad byte that its length does not
// count, so that the next comment starts at an even offset: "Lab" has length 3 and makes a comment
// of 18 bytes.
std::string Comment(std::uint16_t type, std::uint16_t ref, const std::string& text) {
    std::string comment =
        Be(2024, 2) + std::string("\x01\x02\x03\x04", 4) + Be(type, 2) + Be(ref, 2) + Be(text.size(), 4) + text;
    if (text.size() % 2) comment += '\0';
    return comment;
}

const std::string Fver = Dsdiff_Chunk("FVER", std::string("\x01\x05\x00\x00", 4));

TEST(Dsdiff, ChannelLayouts) {
    struct Case {
        std::vector<std::string> Ids;
        std::string Extra;
        const char* Positions;
        const char* Counts;
        const char* Layout;
    };
    // One unknown identifier, "XY Z", empties the positions and counts, while the layout keeps it
    // without its space. An LSCO value that disagrees with CHNL adds a second layout after " / ":
    // 4 gives 3/2.1, and 7, having no layout, gives its number. Values 2 and 0xFFFF add nothing to
    // the stereo list.
    const Case cases[] = {
        {{"SLFT", "SRGT"}, Dsdiff_Chunk("LSCO", Be(0, 2)), "Front: L R", "2", "L R"},
        {{"MLFT", "MRGT", "C   ", "LFE ", "LS  ", "RS  "},
         "",
         "Front: L C R, Side: L R, LFE",
         "3/2.1",
         "L R C LFE Ls Rs"},
        {{"XY Z", "SLFT", "SRGT"}, "", "", "", "XYZ L R"},
        {{"SLFT", "SRGT"},
         Dsdiff_Chunk("LSCO", Be(4, 2)),
         "Front: L R / Front: L C R, Side: L R, LFE",
         "2 / 3/2.1",
         "L R / L R C LFE Ls Rs"},
        {{"SLFT", "SRGT"}, Dsdiff_Chunk("LSCO", Be(2, 2)), "Front: L R", "2", "L R"},
        {{"SLFT", "SRGT"}, Dsdiff_Chunk("LSCO", Be(7, 2)), "Front: L R / 7", "2", "L R / 7"},
        {{"SLFT", "SRGT"}, Dsdiff_Chunk("LSCO", Be(0xFFFF, 2)), "Front: L R", "2", "L R"},
    };
    for (const Case& c : cases) {
        Dsdiff_Run run;
        run.Run(Dsdiff_Form(Fver + Dsdiff_Prop(Chnl(c.Ids) + c.Extra)));
        EXPECT_EQ(run.Field(A, "ChannelPositions"), c.Positions) << c.Layout;
        EXPECT_EQ(run.Field(A, "ChannelPositions/String2"), c.Counts) << c.Layout;
        EXPECT_EQ(run.Field(A, "ChannelLayout"), c.Layout);
        // The channel count follows the CHNL list alone, even where LSCO names another layout.
        EXPECT_EQ(run.Field(A, "Channel(s)"), std::to_string(c.Ids.size()));
        EXPECT_EQ(run.Field(G, "Format_Version"), "Version 1.5.0.0");
    }
}

TEST(Dsdiff, ChannelListsBeyondTheirChunk) {
    const trelvox_test::Trace_On trace;
    // numChannels larger than the list: the list read is what the chunk holds; a partial identifier fills
    // nothing.
    Dsdiff_Run more;
    more.Run(Dsdiff_Form(Dsdiff_Prop(Dsdiff_Chunk("CHNL", Be(100, 2) + "SLFTSRGT"))));
    EXPECT_EQ(more.Field(A, "ChannelLayout"), "L R");
    Dsdiff_Run partial;
    // The payload is 9 bytes, so Dsdiff_Chunk appends a zero. That pad byte lies outside the chunk
    // and must not complete "SRG" to a fourth character. The valid "SLFT" before it is not
    // reported by itself either.
    partial.Run(Dsdiff_Form(Dsdiff_Prop(Dsdiff_Chunk("CHNL", Be(2, 2) + "SLFTSRG"))));
    EXPECT_EQ(partial.Field(A, "ChannelLayout"), "");
    EXPECT_EQ(partial.Field(A, "Channel(s)"), "");
    EXPECT_NE(partial.Trace.find("chID not valid"), std::string::npos);
}

TEST(Dsdiff, AbsoluteStartTime) {
    struct Case {
        std::uint16_t Hours;
        std::uint32_t Samples;
        const char* Text;
    };
    // Samples are padded to two digits but never cut, 7 becoming "07" and 123456 staying whole,
    // and hours are not wrapped at 24.
    const Case cases[] = {{1, 7, "01:02:03:07"}, {1, 123456, "01:02:03:123456"}, {123, 0, "123:02:03:00"}};
    for (const Case& c : cases) {
        Dsdiff_Run run;
        run.Run(Dsdiff_Form(Dsdiff_Prop(Abss(c.Hours, 2, 3, c.Samples))));
        EXPECT_EQ(run.Field(A, "TimeCode_FirstFrame"), c.Text);
    }
}

TEST(Dsdiff, DsdDurationAndName) {
    const std::uint32_t rate = 64 * 44100;
    // The compression name has its length in front, 14 for "not compressed". The closing zero is
    // part of the payload and brings it to 20 bytes, so Dsdiff_Chunk adds no pad of its own.
    const std::string props = Dsdiff_Chunk("FS  ", Be(rate, 4)) + Chnl({"SLFT", "SRGT"}) +
                              Dsdiff_Chunk("CMPR", "DSD " + std::string("\x0E", 1) + "not compressed" + '\0');
    Dsdiff_Run run;
    // A quarter of the rate in bytes is one second of stereo: 705600 bytes are 5644800 bits,
    // 2822400 for each channel.
    run.Run(Dsdiff_Form(Fver + Dsdiff_Prop(props) + Dsdiff_Chunk("DSD ", std::string(rate / 4, '\x55'))));
    EXPECT_EQ(run.Field(A, "Format"), "DSD");
    EXPECT_EQ(run.Field(A, "Duration"), "1000.000");
    EXPECT_EQ(run.Field(A, "Format_Commercial_IfAny"), "DSD64");
    EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(rate / 4));
    EXPECT_EQ(run.Field(A, "Format_Settings_Endianness"), "Big");
}

TEST(Dsdiff, CommentsAndEditedMasterTexts) {
    // The type picks the field: 3 goes to EncodedBy, 1 to Comment with its channel number, 2 and 7
    // to OriginalSourceForm. Type 7 has no text of its own and is shown with its two numbers. The
    // two source entries are joined in file order although a channel comment stands between them.
    const std::string comments =
        Be(4, 2) + Comment(3, 1, "Lab") + Comment(7, 2, "Tape") + Comment(1, 2, "Left") + Comment(2, 1, "Reel");
    // The zero after "Abc" is inside the chunk size, so the title has to end by its own count of 3
    // and not at the end of the chunk.
    const std::string diin = Dsdiff_Chunk("DITI", Be(3, 4) + "Abc" + '\0') + Dsdiff_Chunk("DIAR", Be(2, 4) + "Me");
    Dsdiff_Run run;
    run.Run(Dsdiff_Form(Dsdiff_Chunk("COMT", comments) + Dsdiff_Chunk("DIIN", diin)));
    EXPECT_EQ(run.Field(G, "EncodedBy"), "Lab");
    EXPECT_EQ(run.Field(G, "OriginalSourceForm"), "7, 2, Tape / Analogue recording, Reel");
    EXPECT_EQ(run.Field(G, "Comment"), "Channel 2: Left");
    EXPECT_EQ(run.Field(G, "Title"), "Abc");
    EXPECT_EQ(run.Field(G, "Performer"), "Me");
}

TEST(Dsdiff, CommentCountBeyondTheChunkIsClamped) {
    Dsdiff_Run run;
    // Fifty comments are announced and one is there. It must still be read, and the wrong count
    // must be reported among the fields.
    run.Run(Dsdiff_Form(Dsdiff_Chunk("COMT", Be(50, 2) + Comment(3, 1, "Lab"))));
    EXPECT_EQ(run.Field(G, "EncodedBy"), "Lab");
    const std::string fields = run.All_Fields();
    EXPECT_NE(fields.find("numComments"), std::string::npos) << fields;
}

TEST(Dsdiff, ChunksAreHeldWholeOnlyUpTo16MiB) {
    // Comments of 16 MiB and two bytes are passed over with a message; the chunk after them is read.
    const trelvox_test::Trace_On trace;
    // A valid comment stands at the front, so an empty EncodedBy below means that the chunk was
    // not parsed, not that it had nothing to give.
    std::string comments = Be(1, 2) + Comment(3, 1, "Lab");
    comments.resize(0x1000002, '\0');
    Dsdiff_Run run;
    run.Run(Dsdiff_Form(Dsdiff_Chunk("COMT", comments) + Fver), orbicle::No_Value, 0x100000);
    EXPECT_NE(run.Trace.find("Block is too big"), std::string::npos);
    EXPECT_EQ(run.Field(G, "EncodedBy"), "");
    EXPECT_EQ(run.Field(G, "Format_Version"), "Version 1.5.0.0");
}

TEST(Dsdiff, OddChunkIsFollowedByItsPadByte) {
    const trelvox_test::Trace_On trace;
    Dsdiff_Run run;
    // If the pad byte after "abc" were not stepped over, the next identifier would be read one
    // byte early and the sampling rate would be lost.
    run.Run(Dsdiff_Form(Dsdiff_Prop(Dsdiff_Chunk("ODD ", "abc") + Dsdiff_Chunk("FS  ", Be(2822400, 4)))));
    EXPECT_EQ(run.Field(A, "SamplingRate"), "2822400");
    EXPECT_NE(run.Trace.find("pad"), std::string::npos);
}

TEST(Dsdiff, DstFrameInformation) {
    struct Case {
        std::uint16_t Rate;
        const char* Frame_Rate;
        const char* Duration;
    };
    // 75 frames at 75 a second last 1000 ms. A rate of 0 cannot be divided by: frame rate and
    // duration stay empty, while the frame count is still given.
    const Case cases[] = {{75, "75", "1000.000"}, {0, "", ""}};
    for (const Case& c : cases) {
        // Only two frames are written although FRTE announces 75, so the expected count of 75 can
        // come only from FRTE.
        const std::string dst = Dsdiff_Chunk("FRTE", Be(75, 4) + Be(c.Rate, 2)) +
                                Dsdiff_Chunk("DSTF", std::string(100, '\x11')) +
                                Dsdiff_Chunk("DSTF", std::string(100, '\x22'));
        const trelvox_test::Trace_On trace;
        Dsdiff_Run run;
        run.Run(Dsdiff_Form(Dsdiff_Prop(Dsdiff_Chunk("CMPR", "DST " + std::string(1, '\0') + '\0')) +
                            Dsdiff_Chunk("DST ", dst) + Fver));
        EXPECT_EQ(run.Field(A, "Format"), "DST") << run.Trace;
        EXPECT_EQ(run.Field(A, "FrameRate"), c.Frame_Rate);
        EXPECT_EQ(run.Field(A, "FrameCount"), "75");
        EXPECT_EQ(run.Field(A, "Duration"), c.Duration);
        // The whole content of the "DST " chunk counts, with the headers of its inner chunks: 18 +
        // 112 + 112 = 242 bytes.
        EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(dst.size()));
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "DSTsoundData"), 0u);
        // The chunk after the DST sound data is read.
        EXPECT_EQ(run.Field(G, "Format_Version"), "Version 1.5.0.0");
    }
}

TEST(Dsdiff, OtherFormsAndSignatures) {
    Dsdiff_Run other;
    // The container is well formed but its form type is "DST " and not "DSD ". It is accepted, yet
    // the version chunk inside must not be read.
    other.Run("FRM8" + Be(4 + Fver.size(), 8) + "DST " + Fver);
    EXPECT_TRUE(other.Parser.Is_Accepted());
    EXPECT_EQ(other.Field(G, "Format_Version"), "");
    Dsdiff_Run not_dsdiff;
    not_dsdiff.Run("FORM" + std::string(60, '\0'));
    EXPECT_FALSE(not_dsdiff.Parser.Is_Accepted());
}

TEST(Dsdiff, TruncatedAndDamagedTrees) {
    const std::string props = Dsdiff_Chunk("FS  ", Be(2822400, 4)) + Chnl({"SLFT", "SRGT"}) + Abss(1, 2, 3, 4) +
                              Dsdiff_Chunk("LSCO", Be(0, 2));
    const std::string file =
        Dsdiff_Form(Fver + Dsdiff_Prop(props) + Dsdiff_Chunk("COMT", Be(1, 2) + Comment(0, 0, "x")) +
                    Dsdiff_Chunk("DSD ", std::string(64, '\x55')));
    {
        Dsdiff_Run run;
        // The cut takes the last 10 of the 64 sound bytes, so every chunk before them is complete.
        run.Run(file.substr(0, file.size() - 10));
        EXPECT_EQ(run.Field(G, "IsTruncated"), "Yes");
        EXPECT_NE(run.All_Fields().find("DSDIFF"), std::string::npos);
    }
    for (std::size_t size = 0; size <= file.size(); ++size) {
        Dsdiff_Run run;
        run.Run(file.substr(0, size), orbicle::No_Value, 5);
    }
    // Every chunk size field in turn holds each of the extreme values.
    for (std::size_t at = 4; at + 8 <= file.size(); ++at) {
        // Size fields are found by the name in the 4 bytes before them. "DSD " also matches the
        // form type at byte 12, where the eight bytes overwritten are the name "FVER" and the
        // first half of its size. Chunks with other names are passed over.
        if (file.compare(at - 4, 4, "FRM8") != 0 && file.compare(at - 4, 4, "PROP") != 0 &&
            file.compare(at - 4, 4, "CHNL") != 0 && file.compare(at - 4, 4, "COMT") != 0 &&
            file.compare(at - 4, 4, "DSD ") != 0 && file.compare(at - 4, 4, "ABSS") != 0)
            continue;
        // The fourth value, 2^64 - 13, is odd: with the 12-byte header and the pad byte added, it
        // wraps to exactly 0.
        for (const std::uint64_t size :
             {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}, ~std::uint64_t{0} - 12, std::uint64_t{1} << 63}) {
            std::string damaged = file;
            damaged.replace(at, 8, Be(size, 8));
            Dsdiff_Run run;
            run.Run(damaged);
            EXPECT_TRUE(run.Parser.Is_Finished());
        }
    }
}

} // namespace dsd_test
