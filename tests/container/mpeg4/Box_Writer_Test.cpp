// The test box writer: box headers, movies whose boxes add up and whose sample tables find the DV frames through
// every layout option, and ffmpeg's QuickTime fixtures written again byte for byte from their DV with ffmpeg's
// settings (a second, independent writer agreeing on every field).
#include "support/Box_Writer.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace box_writer_test {

using namespace trelvox_test;

namespace {

std::string Read_Fixture(const std::string& name) {
    return Read_File_Bytes(std::string(TRELVOX_FIXTURES) + "/" + name);
}

// Expected payloads are joined from these strings. They go through the writer's own Put_U32, so
// their byte order is only as good as the check on Put_U32 in the first test.
std::string U32(uint32_t value) {
    std::string out;
    Put_U32(out, value);
    return out;
}

// The uint8_t casts keep a byte of 0x80 or more from being sign-extended where char is signed. The
// result is already 32 bits wide, so Get_U32 can shift it left by 16 without overflow. The caller
// must know that both bytes exist, as operator[] does not check.
uint32_t Get_U16(std::string_view data, size_t at) {
    return uint32_t(uint8_t(data[at])) << 8 | uint8_t(data[at + 1]);
}

// Big-endian, high half first: the bytes 00 00 03 E8 give 0x0000 << 16 | 0x03E8 = 1000.
uint32_t Get_U32(std::string_view data, size_t at) {
    return Get_U16(data, at) << 16 | Get_U16(data, at + 2);
}

uint64_t Get_U64(std::string_view data, size_t at) {
    return uint64_t(Get_U32(data, at)) << 32 | Get_U32(data, at + 4);
}

// A box tree read here on its own terms (not through Find_Box): children of the plain containers.
struct Node {
    std::string Code;
    size_t Offset = 0; // in the buffer it was read from
    // A view, not a copy, so the buffer must outlive the node. It starts after the header, whether
    // that is 8 or 16 bytes long.
    std::string_view Payload;
    std::vector<Node> Children;

    // The index counts from zero and only among children with this code: index-- runs only after
    // the code has matched. Child("trak", 1) turns 1 into 0 at the first trak and returns the
    // second. The pointer leads into Children and is null when there are too few matches.
    const Node* Child(std::string_view code, size_t index = 0) const {
        for (const auto& child : Children)
            if (child.Code == code && index-- == 0) return &child;
        return nullptr;
    }
};

// Codes in file order, so comparing the list with an expected one checks presence, order and the
// lack of extra boxes at once.
std::vector<std::string> Codes(const std::vector<Node>& nodes) {
    std::vector<std::string> codes;
    for (const auto& node : nodes)
        codes.push_back(node.Code);
    return codes;
}

// Only boxes whose payload is nothing but child boxes belong here. stsd and dref also hold
// entries, but after a version and a count, so they stay leaves and the tests read their payloads
// by offset. Adding one of them would make Read_Boxes take the version field for a box size.
bool Is_Container(std::string_view code) {
    for (std::string_view c : {"moov", "trak", "mdia", "minf", "stbl", "dinf", "edts", "tref", "gmhd", "cmov", "udta"})
        if (code == c) return true;
    return false;
}

// The boxes of data[begin, end); false unless their sizes fill it exactly, all the way down.
bool Read_Boxes(std::string_view data, size_t begin, size_t end, std::vector<Node>& out) {
    while (begin < end) {
        // One to seven bytes left over cannot hold a box header, so trailing bytes in a container
        // count as a failure.
        if (end - begin < 8) return false;
        uint64_t size = Get_U32(data, begin);
        size_t header = 8;
        // A size field of 1 means that the real size is the 64-bit number after the code. An mdat
        // with one payload byte then has the size 16 + 1 = 17 and a payload that begins at 16.
        if (size == 1) {
            if (end - begin < 16) return false;
            size = Get_U64(data, begin + 8);
            header = 16;
        }
        // This also refuses a size field of 0, the "to the end of the file" form, and guarantees
        // that begin moves on by at least 8 in each round, so the loop ends.
        if (size < header || size > end - begin) return false;
        Node node{std::string(data.substr(begin + 4, 4)), begin, data.substr(begin + header, size - header), {}};
        if (Is_Container(node.Code) && !Read_Boxes(data, begin + header, begin + size, node.Children)) return false;
        out.push_back(std::move(node));
        begin += size;
    }
    return true;
}

// A movie's top-level boxes and its moov, inflated from cmov when compressed.
struct Movie_Tree {
    // The nodes view the bytes given to the constructor, which must outlive the tree.
    std::vector<Node> Top;
    std::string Inflated;
    std::vector<Node> Inflated_Top;
    // Points into Top or, for a compressed header, into Inflated_Top. It may be used only when
    // Error is empty, which is why the tests assert that first.
    const Node* Moov = nullptr;
    // Must stay the last member. Its initializer runs Read, which fills the members above; if it
    // were declared before them, their own initialization would come later and reset what Read had
    // stored, Moov included.
    std::string Error;

    explicit Movie_Tree(std::string_view bytes) : Error(Read(bytes)) {}
    Movie_Tree(const Movie_Tree&) = delete; // the nodes point into Inflated

    // Tracks count from zero here, while the track IDs written in the file start at 1.
    const Node* Trak(size_t index) const { return Moov->Child("trak", index); }

private:
    std::string Read(std::string_view bytes) {
        if (!Read_Boxes(bytes, 0, bytes.size(), Top)) return "top-level sizes do not add up";
        // The pointer is taken only once Top is complete, as a later push_back could move the
        // nodes. With several moov boxes the last one wins.
        for (const auto& box : Top)
            if (box.Code == "moov") Moov = &box;
        if (!Moov) return "no moov";
        const Node* cmov = Moov->Child("cmov");
        if (!cmov) return "";
        const Node* dcom = cmov->Child("dcom");
        const Node* cmvd = cmov->Child("cmvd");
        if (!dcom || dcom->Payload != "zlib" || !cmvd) return "cmov without dcom zlib and cmvd";
        // cmvd begins with the inflated size in 32 bits, followed by the zlib stream. uncompress
        // takes size as the room available and sets it to the bytes written: a stream that is too
        // long fails by its return code, and one that is too short is caught by comparing size
        // with the buffer.
        uLongf size = Get_U32(cmvd->Payload, 0);
        Inflated.resize(size);
        const auto packed = cmvd->Payload.substr(4);
        if (uncompress(reinterpret_cast<Bytef*>(Inflated.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())) != Z_OK ||
            size != Inflated.size())
            return "cmvd does not inflate to its size";
        // Offsets of these nodes count from the start of Inflated, but the chunk offsets stored in
        // their tables still count from the start of the movie file. Samples must therefore be cut
        // from the file's bytes, even for a compressed header.
        if (!Read_Boxes(Inflated, 0, Inflated.size(), Inflated_Top) ||
            Codes(Inflated_Top) != std::vector<std::string>{"moov"})
            return "the inflated header is not one moov";
        Moov = &Inflated_Top[0];
        return "";
    }
};

// Null when any box on the way down is absent, so one test of the result covers the whole path.
const Node* Stbl(const Node& trak) {
    const Node* mdia = trak.Child("mdia");
    const Node* minf = mdia ? mdia->Child("minf") : nullptr;
    return minf ? minf->Child("stbl") : nullptr;
}

// Full box fields start 4 bytes into the payload.
std::vector<std::array<uint32_t, 3>> Stsc_Entries(const Node& stbl) {
    // Each entry is first chunk, samples per chunk and sample description index. The count is at
    // payload offset 4 and entry i at 8 + 12 * i, so the second entry starts at 20.
    std::vector<std::array<uint32_t, 3>> entries;
    const auto p = stbl.Child("stsc")->Payload;
    for (uint32_t i = 0; i < Get_U32(p, 4); ++i)
        entries.push_back({Get_U32(p, 8 + 12 * i), Get_U32(p, 12 + 12 * i), Get_U32(p, 16 + 12 * i)});
    return entries;
}

// Brings both table forms to 64 bits, so callers need not know which one the movie uses. With
// neither box the list is empty.
std::vector<uint64_t> Chunk_Offsets(const Node& stbl) {
    std::vector<uint64_t> offsets;
    if (const Node* stco = stbl.Child("stco"))
        for (uint32_t i = 0; i < Get_U32(stco->Payload, 4); ++i)
            offsets.push_back(Get_U32(stco->Payload, 8 + 4 * i));
    if (const Node* co64 = stbl.Child("co64"))
        for (uint32_t i = 0; i < Get_U32(co64->Payload, 4); ++i)
            offsets.push_back(Get_U64(co64->Payload, 8 + 8 * i));
    return offsets;
}

struct Sample {
    uint64_t Offset;
    uint32_t Size;
    bool operator==(const Sample&) const = default;
};

// Every sample of a track, through stsc, stsz and the chunk offsets.
std::vector<Sample> Samples_Of(const Node& trak) {
    const Node& stbl = *Stbl(trak);
    const auto stsz = stbl.Child("stsz")->Payload;
    // A constant size other than 0 holds for all samples and no list follows. With 0, the size of
    // sample i is at 12 + 4 * i.
    const uint32_t constant = Get_U32(stsz, 4), count = Get_U32(stsz, 8);
    const auto stsc = Stsc_Entries(stbl);
    const auto chunks = Chunk_Offsets(stbl);
    std::vector<Sample> samples;
    for (size_t chunk = 0, entry = 0; chunk < chunks.size(); ++chunk) {
        // stsc counts chunks from 1 and chunk counts from 0, hence the + 1. An entry holds until
        // the first chunk of the next one. With {1, 4, 1} and {3, 2, 1}, chunks 0 and 1 hold four
        // samples each, and chunk 2 is number 3, so it moves on to the second entry with two: ten
        // samples in all.
        while (entry + 1 < stsc.size() && stsc[entry + 1][0] <= chunk + 1)
            ++entry;
        // Only the start of a chunk is stored. Samples lie back to back inside it, so each one's
        // offset is the chunk's plus the sizes before it.
        uint64_t at = chunks[chunk];
        // The stsz count limits the total, so a last chunk that stsc describes as fuller than it
        // is adds no samples that do not exist.
        for (uint32_t i = 0; i < stsc[entry][1] && samples.size() < count; ++i) {
            const uint32_t size = constant ? constant : Get_U32(stsz, 12 + 4 * samples.size());
            samples.push_back({at, size});
            at += size;
        }
    }
    return samples;
}

std::string Sample_Bytes(std::string_view file, const std::vector<Sample>& samples) {
    std::string bytes;
    // substr throws when an offset lies beyond the file and cuts off a size that runs over its
    // end. A wrong table thus shows up as an exception or as bytes that differ.
    for (const auto& s : samples)
        bytes.append(file.substr(s.Offset, s.Size));
    return bytes;
}

// Where two files first differ, as a box path of the expected one, for a readable failure.
std::string First_Difference(const std::string& made, const std::string& expected) {
    size_t at = 0;
    while (at < made.size() && at < expected.size() && made[at] == expected[at])
        ++at;
    if (at == made.size() && at == expected.size()) return "";
    std::vector<Node> top;
    Read_Boxes(expected, 0, expected.size(), top);
    std::string path;
    for (const std::vector<Node>* level = &top; level;) {
        const std::vector<Node>* inner = nullptr;
        // Goes down one level per round, into the box whose range, header included, holds the
        // position. Siblings do not overlap, so at most one matches. A difference in a size field
        // or code ends the path at that box, and a position past the end of the expected file
        // leaves the path empty.
        for (const auto& node : *level)
            if (at >= node.Offset && at < size_t(node.Payload.data() - expected.data()) + node.Payload.size()) {
                path += "/" + node.Code;
                inner = node.Children.empty() ? nullptr : &node.Children;
            }
        level = inner;
    }
    return "sizes " + std::to_string(made.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at) + " in " + path;
}

TEST(Box_Writer, Writes_Box_Headers_Big_Endian) {
    std::string numbers;
    Put_U8(numbers, 0x01);
    Put_U16(numbers, 0x0203);
    Put_U24(numbers, 0xFF040506); // the low 24 bits
    Put_U32(numbers, 0x0708090A);
    Put_U64(numbers, 0x0B0C0D0E0F101112);
    // The field width includes the length byte: width 5 gives 02 'D' 'V' 00 00, and width 4 leaves
    // room for only three characters, "cut".
    std::string pascal;
    Put_Pascal(pascal, "DV", 5);
    Put_Pascal(pascal, "cut to fit", 4);

    const std::array<uint8_t, 16> uuid = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Expected strings with zero bytes need their explicit length, or they would end at the first
    // zero. Literals are split after some hex escapes because an escape takes in every hex digit
    // that follows: "\x02DV" would start with the single escape \x02D. The sizes count the header:
    // 8 + 2 = 0x0A for the plain box, 16 + 1 = 0x11 for the 64-bit one, 8 + 16 + 1 = 0x19 for the
    // uuid box.
    const struct {
        const char* What;
        std::string Made, Expected;
    } cases[] = {
        {"numbers", numbers, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12"},
        {"pascal", pascal,
         std::string("\x02"
                     "DV\0\0"
                     "\x03"
                     "cut",
                     9)},
        {"box", Box("dvc ", "ab"),
         std::string("\0\0\0\x0A"
                     "dvc ab",
                     10)},
        {"box64", Box64("mdat", "x"),
         std::string("\0\0\0\x01"
                     "mdat\0\0\0\0\0\0\0\x11"
                     "x",
                     17)},
        {"full box", Full_Box("url ", 0, 1, ""),
         std::string("\0\0\0\x0C"
                     "url \0\0\0\x01",
                     12)},
        {"full box v1", Full_Box("tkhd", 1, 0x123456, "z"),
         std::string("\0\0\0\x0D"
                     "tkhd\x01\x12\x34\x56z",
                     13)},
        {"uuid", Uuid_Box(uuid, "p"),
         std::string("\0\0\0\x19"
                     "uuid",
                     8) +
             std::string(uuid.begin(), uuid.end()) + "p"},
        {"code", Box_Code(0x6D6F6F76), "moov"},
        {"code value", U32(Box_Code_Value("\xA9nam")), "\xA9nam"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Made, c.Expected) << c.What;

    // A box code is exactly four characters; one too few and one too many are both refused.
    EXPECT_THROW(Box("dvc", ""), std::invalid_argument);
    EXPECT_THROW(Full_Box("mdata", 0, 0, ""), std::invalid_argument);

    // Find_Box: indexed paths, 64-bit and to-the-end sizes, and nothing past a damaged size.
    const std::string tkhd = Box("tkhd", "x");
    // The first trak holds the single byte "a", which is not a box, so the search has to step over
    // it by size. The mdat at the end has the size 0, meaning that it reaches to the end of the
    // file.
    const std::string file = Box("moov", Box("trak", "a") + Box("trak", tkhd)) + Box64("wide", "") +
                             std::string("\0\0\0\0"
                                         "mdat"
                                         "rest",
                                         12);
    // Path indexes count from zero, so this is the second trak.
    const auto found = Find_Box(file, "moov/trak[1]/tkhd");
    ASSERT_TRUE(found);
    EXPECT_EQ(file.substr(found->Offset, found->Size), tkhd);
    EXPECT_EQ(found->Payload_Offset(), found->Offset + 8);
    const auto wide = Find_Box(file, "wide");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->Header_Size, 16u);
    const auto mdat = Find_Box(file, "mdat");
    ASSERT_TRUE(mdat);
    EXPECT_EQ(mdat->End(), file.size());
    EXPECT_FALSE(Find_Box(file, "moov/trak[2]"));
    // Every step of a path looks among direct children only; the tkhd is one level further down,
    // in a trak.
    EXPECT_FALSE(Find_Box(file, "moov/tkhd"));
    std::string damaged = file;
    // This is the low byte of the moov size: 8 + 9 + 17 = 34 becomes 127, while the whole file has
    // 62 bytes. The mdat itself is intact, but it can be reached only by stepping over moov.
    damaged[3] = 0x7F; // moov longer than the file
    EXPECT_FALSE(Find_Box(damaged, "mdat"));
}

TEST(Box_Writer, Default_Movie_Holds_The_Dv_Frames_In_A_QuickTime_Layout) {
    const std::string dv = Read_Fixture("pal-damaged-25.dv");
    ASSERT_EQ(dv.size(), 25u * 144000);
    const Dv_Movie movie = Build_Dv_Movie(dv);
    const Movie_Tree tree(movie.Bytes);
    // ASSERT rather than EXPECT, because everything below follows pointers that are valid only for
    // a tree without an error.
    ASSERT_EQ(tree.Error, "");

    using Codes_List = std::vector<std::string>;
    EXPECT_EQ(Codes(tree.Top), (Codes_List{"ftyp", "wide", "mdat", "moov"}));
    EXPECT_EQ(tree.Top[0].Payload, std::string("qt  \0\0\x02\0qt  ", 12));
    EXPECT_EQ(Codes(tree.Moov->Children), (Codes_List{"mvhd", "trak"}));
    const Node& trak = *tree.Trak(0);
    EXPECT_EQ(Codes(trak.Children), (Codes_List{"tkhd", "mdia"}));
    const Node& mdia = *trak.Child("mdia");
    EXPECT_EQ(Codes(mdia.Children), (Codes_List{"mdhd", "hdlr", "minf"}));
    const Node& minf = *mdia.Child("minf");
    EXPECT_EQ(Codes(minf.Children), (Codes_List{"vmhd", "hdlr", "dinf", "stbl"}));
    const Node& stbl = *minf.Child("stbl");
    EXPECT_EQ(Codes(stbl.Children), (Codes_List{"stsd", "stts", "stsc", "stsz", "stco"}));

    // Headers: movie time scale 1000, 25 samples of 512 at 12800 make one second.
    const auto mvhd = tree.Moov->Child("mvhd")->Payload;
    EXPECT_EQ(Get_U32(mvhd, 12), 1000u);
    EXPECT_EQ(Get_U32(mvhd, 16), 1000u);
    EXPECT_EQ(Get_U32(mvhd, 96), 2u); // next track ID
    const auto tkhd = trak.Child("tkhd")->Payload;
    EXPECT_EQ(Get_U32(tkhd, 0), 3u); // version 0, enabled and in movie
    EXPECT_EQ(Get_U32(tkhd, 12), 1u);
    // The track duration is in the movie's time scale: 25 * 512 = 12800 ticks at 12800 a second is
    // one second, or 1000 units. The media header below gives the same second as 12800 of its own
    // units.
    EXPECT_EQ(Get_U32(tkhd, 20), 1000u);
    // Width and height are 16.16 fixed point, so whole pixels sit in the upper 16 bits.
    EXPECT_EQ(Get_U32(tkhd, 76), 720u << 16);
    EXPECT_EQ(Get_U32(tkhd, 80), 576u << 16);
    const auto mdhd = mdia.Child("mdhd")->Payload;
    EXPECT_EQ(Get_U32(mdhd, 12), 12800u);
    EXPECT_EQ(Get_U32(mdhd, 16), 12800u);
    EXPECT_EQ(mdia.Child("hdlr")->Payload.substr(4, 8), "mhlrvide");
    EXPECT_EQ(minf.Child("hdlr")->Payload.substr(4, 8), "dhlralis");
    // Version and flags, one entry, then a 12-byte "alis" entry whose flag 1 says that the media
    // data is in this same file.
    EXPECT_EQ(minf.Child("dinf")->Child("dref")->Payload, std::string("\0\0\0\0\0\0\0\x01\0\0\0\x0C"
                                                                      "alis\0\0\0\x01",
                                                                      20));

    // Image description: 86 bytes, data reference 1, 720 x 576 at 72 dpi, Pascal name, depth 24, no color table.
    const auto stsd = stbl.Child("stsd")->Payload;
    EXPECT_EQ(Get_U32(stsd, 4), 1u);
    // The entry follows the version and the entry count, four bytes each. The offsets below count
    // from the entry's own size field.
    const auto entry = stsd.substr(8);
    ASSERT_EQ(entry.size(), 86u);
    EXPECT_EQ(Get_U32(entry, 0), 86u);
    EXPECT_EQ(entry.substr(4, 4), "dvcp");
    EXPECT_EQ(Get_U16(entry, 14), 1u);
    EXPECT_EQ(entry.substr(20, 4), "appl");
    EXPECT_EQ(Get_U16(entry, 32), 720u);
    EXPECT_EQ(Get_U16(entry, 34), 576u);
    EXPECT_EQ(Get_U32(entry, 36), 72u << 16);
    EXPECT_EQ(Get_U32(entry, 40), 72u << 16);
    EXPECT_EQ(Get_U16(entry, 48), 1u);
    // The length byte 0x0F stands for the 15 characters of the name. The name field runs from 50
    // to 82, where the depth follows.
    EXPECT_EQ(entry.substr(50, 16), "\x0F"
                                    "DV/DVCPRO - PAL");
    EXPECT_EQ(Get_U16(entry, 82), 24u);
    EXPECT_EQ(Get_U16(entry, 84), 0xFFFFu);

    // One entry covers all frames: 0x19 = 25 samples of 0x200 = 512 ticks.
    EXPECT_EQ(stbl.Child("stts")->Payload, std::string("\0\0\0\0\0\0\0\x01\0\0\0\x19\0\0\x02\0", 16));
    EXPECT_EQ(Stsc_Entries(stbl), (std::vector<std::array<uint32_t, 3>>{{1, 1, 1}}));
    const auto samples = Samples_Of(trak);
    ASSERT_EQ(samples.size(), 25u);
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].Size, 144000u);
        EXPECT_EQ(samples[i].Offset, movie.Layout.Sample_Offsets[i]);
        // EXPECT_TRUE over == keeps a failure short; EXPECT_EQ would print both 144000-byte
        // frames.
        EXPECT_TRUE(std::string_view(movie.Bytes).substr(samples[i].Offset, 144000) ==
                    std::string_view(dv).substr(i * 144000, 144000))
            << "frame " << i;
    }
    EXPECT_EQ(Chunk_Offsets(stbl), movie.Layout.Chunk_Offsets);
    EXPECT_EQ(movie.Layout.Moov_Offset, tree.Moov->Offset);
    EXPECT_EQ(movie.Layout.Mdat_Offset, tree.Top[2].Offset);
}

// Every layout option over the same ten 525/60 frames: the boxes add up, the video samples read through the
// written tables are the DV bytes in order at the offsets the layout tells, plus what each option is for.
TEST(Box_Writer, Layout_Options_Keep_The_Samples_Where_The_Tables_Say) {
    const std::string dv = Read_Fixture("ntsc-clean-10.dv");
    ASSERT_EQ(dv.size(), 10u * 120000);
    using Codes_List = std::vector<std::string>;
    using Stsc_List = std::vector<std::array<uint32_t, 3>>;
    // One row is one change to the NTSC options and what it must lead to. Set runs on fresh
    // options, so rows do not affect each other. Check may be left empty, and it gets the options
    // as they were used for the build.
    struct Case {
        const char* Name;
        std::function<void(Dv_Movie_Options&)> Set;
        Codes_List Top;  // empty: not checked
        Codes_List Stbl; // of the video track
        Stsc_List Stsc;
        std::function<void(const Movie_Tree&, const Dv_Movie&, const Dv_Movie_Options&)> Check = {};
    };
    const Case cases[] = {
        {"moov first, chunks of 4, co64",
         [](auto& o) {
             o.Moov_First = true;
             // Ten frames in chunks of four make 4 + 4 + 2, so stsc needs a second entry from
             // chunk 3 on: {1, 4, 1}, {3, 2, 1}.
             o.Samples_Per_Chunk = 4;
             o.Use_Co64 = true;
         },
         {"ftyp", "moov", "wide", "mdat"},
         {"stsd", "stts", "stsc", "stsz", "co64"},
         {{1, 4, 1}, {3, 2, 1}}},
        {"no ftyp, stts first, listed sizes, own stts and durations, version 1 headers",
         [](auto& o) {
             o.Ftyp.reset();
             o.Stts_Before_Stsd = true;
             o.Sample_Sizes_Listed = true;
             // The counts must cover the ten frames: 4 + 1 + 5.
             o.Stts = {{4, 1001}, {1, 1002}, {5, 1001}};
             // Neither 7 nor 9 could come from the time table, whose sum is 4 * 1001 + 1002 + 5 *
             // 1001 = 10011 ticks. Finding them in the headers shows that given durations replace
             // the computed ones.
             o.Tkhd_Duration = 7;
             o.Mdhd_Duration = 9;
             o.Version_1_Headers = true;
         },
         {"wide", "mdat", "moov"},
         {"stts", "stsd", "stsc", "stsz", "stco"},
         {{1, 1, 1}},
         [](const Movie_Tree& tree, const Dv_Movie&, const Dv_Movie_Options&) {
             const Node& trak = *tree.Trak(0);
             const auto stsz = Stbl(trak)->Child("stsz")->Payload;
             // A constant size of 0 announces the list, here with ten 32-bit sizes after the 12
             // bytes of fixed fields.
             EXPECT_EQ(Get_U32(stsz, 4), 0u);
             EXPECT_EQ(stsz.size(), 12u + 10 * 4);
             EXPECT_EQ(Stbl(trak)->Child("stts")->Payload.substr(4),
                       U32(3) + U32(4) + U32(1001) + U32(1) + U32(1002) + U32(5) + U32(1001));
             const auto tkhd = trak.Child("tkhd")->Payload;
             const auto mdhd = trak.Child("mdia")->Child("mdhd")->Payload;
             const auto mvhd = tree.Moov->Child("mvhd")->Payload;
             EXPECT_EQ(tkhd[0], 1);
             // Version 1 widens creation time, modification time and duration to 64 bits, so later
             // fields move: the track duration goes from 20 to 28, the media time scale from 12 to
             // 20 and the media duration from 16 to 24.
             EXPECT_EQ(Get_U64(tkhd, 28), 7u);
             EXPECT_EQ(mdhd[0], 1);
             EXPECT_EQ(Get_U32(mdhd, 20), 30000u);
             EXPECT_EQ(Get_U64(mdhd, 24), 9u);
             EXPECT_EQ(mvhd[0], 1);
             EXPECT_EQ(Get_U64(mvhd, 24), 7u); // the longest track
         }},
        {"uneven sample sizes",
         [](auto& o) {
             // The last two sizes differ from the frame size, but the sum is still 8 * 120000 +
             // 100000 + 140000 = 1200000, all of the DV. The samples joined together must
             // therefore still equal the input, though the last boundary is no longer a frame
             // boundary.
             o.Sample_Sizes = {120000, 120000, 120000, 120000, 120000, 120000, 120000, 120000, 100000, 140000};
         },
         {"ftyp", "wide", "mdat", "moov"},
         {"stsd", "stts", "stsc", "stsz", "stco"},
         {{1, 1, 1}}},
        {"interleaved audio, time code",
         [](auto& o) {
             // Ten frames make the chunks 3 + 3 + 3 + 1. The audio chunks follow the same split: 3
             // * 1601 = 4803 samples, and 1601 in the last.
             o.Samples_Per_Chunk = 3;
             o.Audio = Pcm_Audio_Track{};
             o.Audio->Bytes_Per_Video_Frame = 6404; // 1601 stereo samples
             o.Timecode = Timecode_Track{1, {}, {}, 30, 1078920};
         },
         {"ftyp", "wide", "mdat", "moov"},
         {"stsd", "stts", "stsc", "stsz", "stco"},
         {{1, 3, 1}, {4, 1, 1}},
         [](const Movie_Tree& tree, const Dv_Movie& movie, const Dv_Movie_Options&) {
             // An ASSERT that fails in here leaves only this lambda; the loop over the cases goes
             // on.
             ASSERT_EQ(Codes(tree.Moov->Children), (Codes_List{"mvhd", "trak", "trak", "trak"}));
             EXPECT_EQ(Get_U32(tree.Moov->Child("mvhd")->Payload, 96), 4u);
             // The handler subtype sits at payload offset 8, after the version and the component
             // type.
             for (size_t i = 0; i < 3; ++i)
                 EXPECT_EQ(tree.Trak(i)->Child("mdia")->Child("hdlr")->Payload.substr(8, 4),
                           (std::array<const char*, 3>{"vide", "soun", "tmcd"}[i]));
             // The video track names its time-code track by track ID, not by position: the third
             // track has ID 3.
             EXPECT_EQ(tree.Trak(0)->Child("tref")->Child("tmcd")->Payload, U32(3));
             // Each audio chunk right after its video chunk, of 1601 samples a video frame.
             const auto audio = Samples_Of(*tree.Trak(1));
             ASSERT_EQ(audio.size(), 10u * 1601);
             EXPECT_EQ(Stsc_Entries(*Stbl(*tree.Trak(1))), (Stsc_List{{1, 4803, 1}, {4, 1601, 1}}));
             const auto audio_chunks = Chunk_Offsets(*Stbl(*tree.Trak(1)));
             ASSERT_EQ(audio_chunks, movie.Layout.Audio_Chunk_Offsets);
             for (size_t i = 0; i < 4; ++i)
                 EXPECT_EQ(audio_chunks[i], movie.Layout.Chunk_Offsets[i] + (i < 3 ? 3 : 1) * 120000) << i;
             // The time-code sample: its frame count, first in mdat.
             const auto tc = Samples_Of(*tree.Trak(2));
             ASSERT_EQ(tc.size(), 1u);
             EXPECT_EQ(tc[0].Offset, movie.Layout.Timecode_Sample_Offset);
             // The mdat header takes 8 bytes, so the time-code sample comes before the first video
             // chunk.
             EXPECT_EQ(tc[0].Offset, movie.Layout.Mdat_Offset + 8);
             EXPECT_EQ(Get_U32(movie.Bytes, tc[0].Offset), 1078920u);
             const auto entry = Stbl(*tree.Trak(2))->Child("stsd")->Payload.substr(8);
             EXPECT_EQ(entry.substr(4, 4), "tmcd");
             // Flags 1, time scale 30000, frame duration 1001, then the frames per second as one
             // byte, 0x1E = 30.
             EXPECT_EQ(entry.substr(20, 13), U32(1) + U32(30000) + U32(1001) + "\x1E");
         }},
        {"audio after the video",
         [](auto& o) {
             o.Samples_Per_Chunk = 5;
             o.Audio = Pcm_Audio_Track{};
             o.Audio->Interleaved = false;
         },
         {"ftyp", "wide", "mdat", "moov"},
         {"stsd", "stts", "stsc", "stsz", "stco"},
         {{1, 5, 1}},
         [](const Movie_Tree& tree, const Dv_Movie& movie, const Dv_Movie_Options&) {
             const auto audio_chunks = Chunk_Offsets(*Stbl(*tree.Trak(1)));
             // Two video chunks of five frames each: the first audio chunk starts where the second
             // video chunk ends, and the next one lies five frames' worth of audio further on, at
             // 7680 bytes a frame.
             EXPECT_EQ(audio_chunks, (std::vector<uint64_t>{movie.Layout.Chunk_Offsets[1] + 5 * 120000,
                                                            movie.Layout.Chunk_Offsets[1] + 5 * 120000 + 5 * 7680}));
             // Volume is 8.8 fixed point, so 0x100 is 1.0, full volume.
             EXPECT_EQ(Get_U16(tree.Trak(1)->Child("tkhd")->Payload, 36), 0x100u); // volume
         }},
        {"compressed header first",
         [](auto& o) { o.Compressed_Header = o.Moov_First = true; },
         {},
         {"stsd", "stts", "stsc", "stsz", "stco"},
         {{1, 1, 1}},
         [](const Movie_Tree& tree, const Dv_Movie& movie, const Dv_Movie_Options&) {
             EXPECT_EQ(tree.Top[1].Code, "moov");
             EXPECT_EQ(Codes(tree.Top[1].Children), (Codes_List{"cmov"}));
             EXPECT_EQ(Codes(tree.Top[1].Children[0].Children), (Codes_List{"dcom", "cmvd"}));
             // The layout reports the moov as it lies in the file, that is the compressed box with
             // its 8-byte header, not the inflated one.
             EXPECT_EQ(movie.Layout.Moov_Size, 8 + tree.Top[1].Payload.size());
             EXPECT_EQ(tree.Top.back().Code, "mdat");
         }},
        {"compressed header after mdat",
         [](auto& o) { o.Compressed_Header = true; },
         {"ftyp", "wide", "mdat", "moov"},
         {"stsd", "stts", "stsc", "stsz", "stco"},
         {{1, 1, 1}},
         [&dv](const Movie_Tree& tree, const Dv_Movie&, Dv_Movie_Options options) {
             // Inflated, the header is the one written without compression.
             options.Compressed_Header = false;
             const Dv_Movie plain = Build_Dv_Movie(dv, options);
             // The comparison works only because moov comes after mdat. The chunk offsets then do
             // not depend on the header's size, so both builds store the same numbers; with the
             // header first, the compressed one would shift the media data. moov is also the last
             // box, so the rest of the plain file is exactly that box.
             EXPECT_TRUE(tree.Inflated == std::string_view(plain.Bytes).substr(plain.Layout.Moov_Offset));
         }},
        {"64-bit mdat, edit list, extra boxes",
         [](auto& o) {
             o.Mdat_64 = true;
             // A media time of -1 marks an empty edit, so the track starts with a gap of 100
             // units. It is stored as 0xFFFFFFFF. The rate 0x10000 is 1.0 in 16.16 fixed point.
             o.Video_Edit_List = {{100, -1, 0x10000}, {234, 0, 0x10000}};
             o.Extra_Top_Level_Boxes_Before = Box("free", "x");
             o.Extra_Top_Level_Boxes_After = Box("skip", "");
             o.Extra_Moov_Boxes = Box("udta", Box("\xA9"
                                                  "day",
                                                  "2003"));
             o.Extra_Track_Boxes = Uuid_Box({}, "track");
             o.Extra_Stbl_Boxes = Box("zzzz", "damaged");
         },
         {"ftyp", "free", "mdat", "moov", "skip"},
         {"stsd", "stts", "stsc", "stsz", "stco", "zzzz"},
         {{1, 1, 1}},
         [](const Movie_Tree& tree, const Dv_Movie& movie, const Dv_Movie_Options&) {
             // The size field holds the marker 1, and the real size, which includes the 16-byte
             // header, follows the code. This layout has no wide box before mdat.
             EXPECT_EQ(Get_U32(movie.Bytes, movie.Layout.Mdat_Offset), 1u);
             EXPECT_EQ(Get_U64(movie.Bytes, movie.Layout.Mdat_Offset + 8), movie.Layout.Mdat_Size);
             EXPECT_EQ(Codes(tree.Moov->Children), (Codes_List{"mvhd", "trak", "udta"}));
             const Node& trak = *tree.Trak(0);
             EXPECT_EQ(Codes(trak.Children), (Codes_List{"tkhd", "edts", "mdia", "uuid"}));
             EXPECT_EQ(trak.Child("edts")->Child("elst")->Payload,
                       U32(0) + U32(2) + U32(100) + U32(0xFFFFFFFF) + U32(0x10000) + U32(234) + U32(0) + U32(0x10000));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        c.Set(options);
        const Dv_Movie movie = Build_Dv_Movie(dv, options);
        const Movie_Tree tree(movie.Bytes);
        // Unlike the EXPECTs, a failure here ends the whole test, including the cases not yet run.
        ASSERT_EQ(tree.Error, "");
        if (!c.Top.empty()) {
            EXPECT_EQ(Codes(tree.Top), c.Top);
        }
        const Node* stbl = Stbl(*tree.Trak(0));
        ASSERT_TRUE(stbl);
        EXPECT_EQ(Codes(stbl->Children), c.Stbl);
        EXPECT_EQ(Stsc_Entries(*stbl), c.Stsc);

        const auto samples = Samples_Of(*tree.Trak(0));
        std::vector<uint64_t> offsets;
        for (size_t i = 0; i < samples.size(); ++i) {
            offsets.push_back(samples[i].Offset);
            EXPECT_EQ(samples[i].Size, options.Sample_Sizes.empty() ? 120000 : options.Sample_Sizes[i]);
        }
        // Compares the lists as a whole, so a track with too few samples fails here although the
        // loop above would accept it.
        EXPECT_EQ(offsets, movie.Layout.Sample_Offsets);
        EXPECT_EQ(Chunk_Offsets(*stbl), movie.Layout.Chunk_Offsets);
        EXPECT_TRUE(Sample_Bytes(movie.Bytes, samples) == dv);
        if (c.Check) c.Check(tree, movie, options);
    }
}

TEST(Box_Writer, Refuses_Options_That_Do_Not_Describe_The_Dv) {
    // Three frames of 1000 bytes under the options set below. The zeros are not real DV, so each
    // case is about sizes and codes alone.
    const std::string dv(3 * 1000, '\0');
    const std::function<void(Dv_Movie_Options&)> cases[] = {
        [](auto& o) { o.Frame_Size = 999; },
        [](auto& o) {
            // Two sizes add up to 2000 of the 3000 bytes.
            o.Sample_Sizes = {1000, 1000};
        },
        [](auto& o) { o.Samples_Per_Chunk = 0; },
        [](auto& o) { o.Sample_Entry_Code = "dvc"; },
        [](auto& o) { o.Ftyp->Compatible_Brands = {"qt"}; },
        [](auto& o) {
            o.Audio = Pcm_Audio_Track{};
            // A stereo sample takes 4 bytes, as 6404 bytes make 1601 of them above, so 6 bytes are
            // not a whole number of samples.
            o.Audio->Bytes_Per_Video_Frame = 6;
        },
        [](auto& o) {
            o.Audio = Pcm_Audio_Track{};
            o.Audio->Data = "short";
        },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Dv_Movie_Options options;
        // Set before the case runs, so that the first case can replace it with 999, which does not
        // divide 3000.
        options.Frame_Size = 1000;
        cases[i](options);
        EXPECT_THROW(Make_Dv_Movie(dv, options), std::invalid_argument) << "case " << i;
    }
}

// ffmpeg's QuickTime fixtures (tests/fixtures/README) written again from their DV: the writer with ffmpeg's
// settings gives the same file byte for byte. ffmpeg fills chunks up to 1 MiB, writes its own vendor, no
// compressor name when bit-exact, "url " data references, an edit list per track, a pixel aspect ratio box and,
// for a stream copied from raw DV, a time-code track with the DV time code. Its track aperture box ("tapt") is
// not modelled: it is taken from the fixture.
TEST(Box_Writer, Writes_Ffmpeg_Movies_Byte_For_Byte) {
    struct Case {
        const char* Movie;
        const char* Dv;
        bool Ntsc;
        uint32_t Frame_Size;
        const char* Code;
        std::optional<Timecode_Track> Timecode; // Number_Of_Frames from the system
        std::function<void(Dv_Movie_Options&)> Adjust = {};
    };
    // Flag 1 is drop-frame counting, which skips two numbers in every minute but each tenth. One
    // hour has 30 * 3600 - 2 * 54 = 107892 numbers and ten hours have 1078920.
    const Timecode_Track zero{}, drop_01{1, {}, {}, 0, 107892}, drop_10{1, {}, {}, 0, 1078920};
    const Case cases[] = {
        {"ffmpeg-pal-3.mov", "ffmpeg-pal-3.dv", false, 144000, "dvcp", zero},
        {"ffmpeg-ntsc-3.mov", "ffmpeg-ntsc-3.dv", true, 120000, "dvc ", zero},
        {"ffmpeg-dv50-3.mov", "ffmpeg-dv50-3.dv", false, 288000, "dv5p", zero},
        {"dv50-ntsc-4.mov", "dv50-ntsc-4.dv", true, 240000, "dv5n", drop_01},
        {"ntsc-clean-10.mov", "ntsc-clean-10.dv", true, 120000, "dvc ", drop_10},
        {"ntsc-clean-10-stts.mov", "ntsc-clean-10.dv", true, 120000, "dvc ", drop_10,
         [](Dv_Movie_Options& o) {
             // The frames are the same ten as in the row above; only their durations differ, with
             // 4 + 1 + 5 samples in three entries.
             o.Stts = {{4, 1001}, {1, 1002}, {5, 1001}};
             o.Timecode->Handler_Name = "VideoHandler"; // ffmpeg keeps the source stream's handler name
         }},
        {"ffmpeg-pal-3-mp42.mov", "ffmpeg-pal-3.dv", false, 144000, "dvcp", zero,
         [](Dv_Movie_Options& o) {
             o.Ftyp = Ftyp_Box{"mp42", 0x200, {"mp42"}};
         }},
        {"ntsc-pcm-6.mov", "ntsc-pcm-6.dv", true, 120000, "dvc ", std::nullopt,
         [](Dv_Movie_Options& o) {
             o.Compressor_Name = "Lavc dvvideo";
             o.Sample_Entry_Boxes = Box("fiel", std::string("\x01\x00", 2)) + Box("pasp", U32(1) + U32(1));
             o.Samples_Per_Chunk = 1;
             o.Audio = Pcm_Audio_Track{};
             // The audio chunks are uneven, so their lengths are listed instead of following from
             // a fixed number of bytes per frame. They add up to 9600 samples.
             o.Audio->Chunk_Samples = {2048, 2048, 1024, 2048, 1024, 1408};
             o.Audio->Sample_Entry_Boxes = Full_Box("chan", 0, 0, U32(0x650002) + U32(0) + U32(0)); // stereo
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Movie);
        const std::string expected = Read_Fixture(c.Movie);
        const std::string dv = Read_Fixture(c.Dv);
        ASSERT_FALSE(expected.empty());
        ASSERT_FALSE(dv.empty());
        const Movie_Tree fixture(expected);
        ASSERT_EQ(fixture.Error, "");

        Dv_Movie_Options o = c.Ntsc ? Ntsc_Dv_Movie_Options() : Dv_Movie_Options{};
        o.Frame_Size = c.Frame_Size;
        o.Sample_Entry_Code = c.Code;
        // Whole frames that fit into 1 MiB = 1048576 bytes: 7 of 144000, 8 of 120000, 4 of 240000
        // and 3 of 288000. The ten-frame NTSC movie is thus split into chunks of 8 and 2.
        o.Samples_Per_Chunk = (1u << 20) / c.Frame_Size;
        o.Vendor = "FFMP";
        o.Compressor_Name = "";
        // These ratios bring both frame sizes to 4:3: 720 * 8 / 9 = 640 by 480, and 720 * 16 / 15
        // = 768 by 576.
        o.Sample_Entry_Boxes = Box("pasp", c.Ntsc ? U32(8) + U32(9) : U32(16) + U32(15));
        o.Data_Reference_Code = "url ";
        o.Edit_Lists = true;
        o.Timecode = c.Timecode;
        // The nominal whole rate, 30 also for 30000/1001. The cases leave it at 0 because it
        // depends on the system, which only Ntsc tells.
        if (o.Timecode) o.Timecode->Number_Of_Frames = c.Ntsc ? 30 : 25;
        if (const auto tapt = Find_Box(expected, "moov/trak/tapt"))
            o.Extra_Track_Boxes = expected.substr(tapt->Offset, tapt->Size);
        // Runs after the common settings so that a case can replace them, as the PCM one does with
        // its chunk size. The time code has to be in place by then, since one case changes its
        // handler name through the optional.
        if (c.Adjust) c.Adjust(o);
        // The audio payload is ffmpeg's tone, not the writer's concern: taken from the fixture's audio samples.
        if (o.Audio) o.Audio->Data = Sample_Bytes(expected, Samples_Of(*fixture.Trak(1)));

        const std::string made = Make_Dv_Movie(dv, o);
        // Compared with "" so that a failure names the box and the offset instead of printing two
        // whole movies.
        EXPECT_EQ(First_Difference(made, expected), "");
    }
}

} // namespace

} // namespace box_writer_test
