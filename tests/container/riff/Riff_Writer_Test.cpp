// The test RIFF writer: AVI files whose sizes add up and whose indexes find their chunks through the layout
// options, the type-1 format made of the first frame's packs, a common muxer's DV AVI files written again byte for
// byte from their own chunks, and the WAVE-family chunks.
#include "support/Dv_Writer.h"
#include "support/Riff_Writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace riff_writer_test {

using namespace riff_writer;

namespace {

// Assembles the value from the last byte down to the first, so the bytes 78 56 34 12 give
// 0x12345678. There is no bounds check: the caller must know that four bytes are present at the
// offset.
uint32_t Get_Le32(std::string_view data, uint64_t at) {
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<uint8_t>(data[static_cast<size_t>(at) + i]);
    return value;
}

uint64_t Get_Le64(std::string_view data, uint64_t at) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return uint64_t(Get_Le32(data, at + 4)) << 32 | Get_Le32(data, at);
}

std::vector<std::string> Dv_Frames(trelvox_test::Dv_System system, size_t count) {
    trelvox_test::Dv_Stream_Options options;
    options.System = system;
    const trelvox_test::Dv_Writer writer(options);
    const std::vector<uint8_t> dv = writer.Make_Stream({}, count);
    // The view over dv lasts only for this call; the frames come back as strings that own their
    // bytes.
    return Split_Frames(std::string_view(reinterpret_cast<const char*>(dv.data()), dv.size()), writer.Frame_Size());
}

// The chunks of [begin, end) fill it exactly, lists included, read here on their own (not through Find_Chunks).
testing::AssertionResult Fills(std::string_view file, uint64_t begin, uint64_t end, bool pad) {
    while (begin < end) {
        // Besides reporting a cut header, this keeps the unsigned end - begin - 8 below from
        // wrapping round.
        if (end - begin < 8) return testing::AssertionFailure() << "a partial chunk header at " << begin;
        const std::string_view id = file.substr(static_cast<size_t>(begin), 4);
        const uint32_t size = Get_Le32(file, begin + 4);
        if (size > end - begin - 8)
            return testing::AssertionFailure() << "chunk " << id << " at " << begin << " overflows";
        if (id == "RIFF" || id == "LIST") {
            if (size < 4) return testing::AssertionFailure() << "list at " << begin << " without a type";
            // A list's children start after its id, size and type (12 bytes) and end where its
            // size says, before any pad byte of its own. A list of size 4 therefore gives an empty
            // range, which passes.
            auto inner = Fills(file, begin + 12, begin + 8 + size, pad);
            if (!inner) return inner;
        }
        // With padding, a chunk of 3 bytes advances 12 just as one of 4 does; without it, the step
        // is 11.
        begin += 8 + size + (pad ? size % 2 : 0);
    }
    // Sizes were checked against end, so only the pad byte of the last chunk can carry begin
    // beyond it.
    if (begin != end) return testing::AssertionFailure() << "a pad byte runs past " << end;
    return testing::AssertionSuccess();
}

// Returns a view into the file's bytes, which must outlive it. When there are not enough chunks
// with this id the view is empty, so callers check its size or compare its content.
std::string_view Payload(std::string_view file, std::string_view id, size_t index = 0) {
    const auto found = Find_Chunks(file, id);
    if (found.size() <= index) return {};
    return file.substr(static_cast<size_t>(found[index].Payload_Offset()), found[index].Size);
}

struct Avi_Case {
    const char* Name;
    Avi_Options Options;
    trelvox_test::Dv_System System = trelvox_test::Dv_System::System_625_50;
};

std::vector<Avi_Case> Avi_Cases() {
    std::vector<Avi_Case> cases;
    // Each case starts with PCM audio on, and the edit runs afterwards so that it can turn the
    // audio off again, as "type 1" does.
    auto add = [&](const char* name, auto edit) {
        Avi_Case c{name, {}};
        c.Options.Pcm_Audio = true;
        edit(c);
        cases.push_back(c);
    };
    add("default", [](Avi_Case&) {});
    add("ntsc", [](Avi_Case& c) { c.System = trelvox_test::Dv_System::System_525_60; });
    add("absolute idx1", [](Avi_Case& c) { c.Options.Idx1 = Avi_Layout::Index::Absolute; });
    // The two options go together here: the idx1 length check expects one entry for each rec list
    // as well as one for each chunk.
    add("rec lists", [](Avi_Case& c) {
        c.Options.Rec_Lists = true;
        c.Options.Idx1_Rec_Entries = true;
    });
    add("odd junk, padded", [](Avi_Case& c) { c.Options.Junk_Between_Chunks = 3; });
    // Without pad bytes an odd-sized chunk leaves the next one at an odd offset. The test hands
    // the same flag to Fills so that both step alike.
    add("odd junk, no pad", [](Avi_Case& c) {
        c.Options.Junk_Between_Chunks = 3;
        c.Options.Pad_Odd_Chunks = false;
    });
    add("not interleaved", [](Avi_Case& c) { c.Options.Interleaved = false; });
    add("dropped frame", [](Avi_Case&) {}); // frame 1 emptied below
    add("type 1", [](Avi_Case& c) {
        c.Options.Type = Avi_Dv_Type::Type_1;
        c.Options.Pcm_Audio = false;
    });
    add("type 1, 72 bytes", [](Avi_Case& c) { c.Options.Type = Avi_Dv_Type::Type_1_72; });
    // Adds ten streams numbered 2 to 11, which takes the chunk ids into two-digit stream numbers.
    // Each has one chunk of as many bytes as its number, so odd and even sizes both occur and no
    // two are equal.
    add("twelve streams", [](Avi_Case& c) {
        for (unsigned s = 2; s < 12; ++s) {
            Avi_Stream extra;
            extra.Type = s == 11 ? "auds" : "vids";
            extra.Chunk_Type = s == 11 ? "wb" : "dc";
            extra.Chunks = {std::string(s, 'x')};
            c.Options.Extra_Streams.push_back(extra);
        }
    });
    return cases;
}

TEST(RiffWriter, AviSizesAddUpAndIdx1FindsEveryChunk) {
    for (const auto& c : Avi_Cases()) {
        SCOPED_TRACE(c.Name);
        auto frames = Dv_Frames(c.System, 3);
        // The frame is emptied, not erased, so three entries remain and the later frames keep
        // their numbers. It must happen before the next two calls, so that the expected streams
        // and the file are made from the same frames.
        if (std::string_view(c.Name) == "dropped frame") frames[1].clear();
        const auto streams = Dv_Avi_Streams(frames, c.Options);
        const Avi_File avi = Build_Avi_File(frames, c.Options);
        const std::string& file = avi.Bytes;

        EXPECT_TRUE(Fills(file, 0, file.size(), c.Options.Pad_Odd_Chunks));
        // The size field of the form leaves out its own id and size, 8 bytes.
        EXPECT_EQ(Get_Le32(file, 4), file.size() - 8);
        EXPECT_EQ(Find_Chunks(file, "strl").size(), streams.size());
        EXPECT_EQ(Get_Le32(Payload(file, "avih"), 24), streams.size());

        // Every chunk where the map says, and idx1 finding each one with its size.
        size_t chunks = 0;
        // Stream and chunk numbers index the map and the expected streams alike. The running count
        // takes in empty chunks too, as these also need an index entry.
        for (size_t s = 0; s < streams.size(); ++s)
            for (size_t j = 0; j < streams[s].Chunks.size(); ++j, ++chunks) {
                const uint64_t at = avi.Map.Chunk_Offsets[s][j];
                EXPECT_EQ(file.substr(at, 4), Stream_Chunk_Id(unsigned(s), streams[s].Chunk_Type));
                EXPECT_EQ(Get_Le32(file, at + 4), streams[s].Chunks[j].size());
            }
        const std::string_view idx1 = Payload(file, "idx1");
        const size_t rec_lists = Find_Chunks(file, "rec ").size();
        // Each idx1 entry takes 16 bytes: id, flags, offset at 8 and size at 12. This is an
        // assertion because the loop below reads whole entries.
        ASSERT_EQ(idx1.size(), 16 * (chunks + rec_lists));
        // Absolute offsets count from the start of the file; the others are added to the first
        // movi offset in the map.
        const uint64_t base = c.Options.Idx1 == Avi_Layout::Index::Absolute ? 0 : avi.Map.Movi_Offsets[0];
        for (size_t i = 0; i < idx1.size(); i += 16) {
            const uint64_t at = base + Get_Le32(idx1, i + 8);
            const std::string_view id = idx1.substr(i, 4);
            // A rec entry carries the list type as its id, while the file has LIST there and the
            // type 8 bytes on. The size sits at offset 4 in both kinds, so one check after the
            // branch serves them.
            if (id == "rec ") {
                EXPECT_EQ(file.substr(at, 4), "LIST");
                EXPECT_EQ(file.substr(at + 8, 4), "rec ");
            } else {
                EXPECT_EQ(file.substr(at, 4), id);
            }
            EXPECT_EQ(Get_Le32(file, at + 4), Get_Le32(idx1, i + 12));
        }
    }
}

TEST(RiffWriter, DamagedIdx1PointsWhereAsked) {
    const auto frames = Dv_Frames(trelvox_test::Dv_System::System_625_50, 4);
    Avi_Options options;
    const Avi_File clean = Build_Avi_File(frames, options);
    options.Idx1_Backwards = true;
    options.Idx1_Into_Middle = true;
    options.Idx1_Past_End = true;
    const Avi_File damaged = Build_Avi_File(frames, options);
    // The damage may change the values of index entries but not the layout, so both files have to
    // be equally long.
    ASSERT_EQ(damaged.Bytes.size(), clean.Bytes.size());

    const std::string_view idx1 = Payload(damaged.Bytes, "idx1");
    // Four frames and no PCM audio give four entries. Written backwards, entry 0 stands for chunk
    // 3, entry 1 for chunk 2 and entry 3 for chunk 0, so each check below looks at a different
    // entry.
    ASSERT_EQ(idx1.size(), 4 * 16u);
    const uint64_t base = damaged.Map.Movi_Offsets[0];
    const auto& chunk = damaged.Map.Chunk_Offsets[0];
    EXPECT_EQ(base + Get_Le32(idx1, 8), chunk[3]);          // backwards: the last chunk first
    EXPECT_GT(base + Get_Le32(idx1, 16 + 8), chunk[2] + 8); // into the middle of chunk 2
    // Together with the line above, this places the offset strictly inside the payload of chunk 2,
    // past its first byte and before its end.
    EXPECT_LT(base + Get_Le32(idx1, 16 + 8), chunk[2] + 8 + frames[2].size());
    EXPECT_GT(base + Get_Le32(idx1, 48 + 8), damaged.Bytes.size()); // past the end
}

TEST(RiffWriter, OpenDmlIndexesFindEveryChunkAcrossForms) {
    const auto frames = Dv_Frames(trelvox_test::Dv_System::System_625_50, 5);
    Avi_Options options;
    options.Pcm_Audio = true;
    options.Open_Dml = true;
    // Five frames at two to a form make forms of 2, 2 and 1 frames, hence the three forms and
    // three indx entries expected below.
    options.Frames_Per_Form = 2;
    options.Idx1 = Avi_Layout::Index::None;
    const auto streams = Dv_Avi_Streams(frames, options);
    const Avi_File avi = Build_Avi_File(frames, options);
    const std::string& file = avi.Bytes;

    EXPECT_TRUE(Fills(file, 0, file.size(), true));
    const auto forms = Find_Chunks(file, "RIFF");
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0].Type, "AVI ");
    EXPECT_EQ(forms[1].Type, "AVIX");
    EXPECT_EQ(forms[2].Type, "AVIX");
    EXPECT_EQ(Get_Le32(Payload(file, "avih"), 16), 2u); // TotalFrames: the first form's
    EXPECT_EQ(Get_Le32(Payload(file, "dmlh"), 0), 5u);  // GrandFrames: all
    EXPECT_TRUE(Find_Chunks(file, "idx1").empty());

    for (unsigned s = 0; s < streams.size(); ++s) {
        SCOPED_TRACE(s);
        // The indx chunks come in stream order, one for each stream, so the stream number selects
        // the right one.
        const std::string_view indx = Payload(file, "indx", s);
        const std::string id = Stream_Chunk_Id(s, streams[s].Chunk_Type);
        EXPECT_EQ(indx.substr(8, 4), id);
        const uint32_t entries = Get_Le32(indx, 4);
        ASSERT_EQ(entries, 3u);
        // After a 24-byte header come entries of 16 bytes: a 64-bit file offset, a 32-bit size and
        // a 32-bit duration. Entry 1 thus starts at 40.
        ASSERT_EQ(indx.size(), 24 + 16 * entries);
        std::vector<uint64_t> found;
        uint64_t duration = 0;
        for (uint32_t e = 0; e < entries; ++e) {
            const uint64_t ix = Get_Le64(indx, 24 + 16 * e);
            EXPECT_EQ(file.substr(ix, 4), "ix" + id.substr(0, 2));
            // The indx entry counts the whole ix chunk with its header, while the chunk's own size
            // field leaves out those 8 bytes.
            EXPECT_EQ(Get_Le32(indx, 24 + 16 * e + 8), 8 + Get_Le32(file, ix + 4));
            duration += Get_Le32(indx, 24 + 16 * e + 12);
            // The view is made before substr is called; substr on the string itself would return a
            // temporary, and the view would dangle.
            const std::string_view standard = std::string_view(file).substr(ix + 8, Get_Le32(file, ix + 4));
            const uint64_t base_offset = Get_Le64(standard, 12);
            for (uint32_t k = 0; k < Get_Le32(standard, 4); ++k) {
                // Standard index entries point at the chunk's data, so 8 is taken off to get back
                // to its header.
                const uint64_t at = base_offset + Get_Le32(standard, 24 + 8 * k) - 8;
                EXPECT_EQ(file.substr(at, 4), id);
                // The size is compared whole, so the top bit, with which OpenDML marks a frame
                // that is not a key frame, has to be clear.
                EXPECT_EQ(Get_Le32(file, at + 4), Get_Le32(standard, 24 + 8 * k + 4));
                found.push_back(at);
            }
        }
        // Comparing whole vectors also proves the order and that no chunk is missing or listed
        // twice over the three forms.
        EXPECT_EQ(found, avi.Map.Chunk_Offsets[s]);
        EXPECT_EQ(duration, Get_Le32(Payload(file, "strh", s), 32)); // the strh Length
    }
}

TEST(RiffWriter, Type1FormatHoldsTheFirstFramesPacks) {
    trelvox_test::Dv_Stream_Options dv;
    const trelvox_test::Dv_Writer writer(dv);
    const auto frames = Dv_Frames(dv.System, 2);
    // The packs where IEC 61834-4 puts them in even DIF sequences: AAUX source and control in audio blocks 3
    // and 4, VAUX source and control at VAUX positions 39 and 40 (block 2, packs 9 and 10).
    auto pack = [&](trelvox_test::Dv_Section section, uint8_t dseq, uint8_t dbn, unsigned k) {
        // A DIF block is 80 bytes: a 3-byte ID, then packs of 5 bytes. Pack 9 of a VAUX block
        // starts at 3 + 45 = 48, and with 15 packs to a block, position 39 is 2 * 15 + 9.
        const size_t at = writer.Block_Index(section, {0, dseq, dbn}) * 80 + 3 + 5 * k;
        return frames[0].substr(at, 5);
    };
    using trelvox_test::Dv_Section;
    const std::string packs[] = {pack(Dv_Section::Audio, 0, 3, 0), pack(Dv_Section::Audio, 0, 4, 0),
                                 pack(Dv_Section::Audio, 6, 3, 0), pack(Dv_Section::Audio, 6, 4, 0),
                                 pack(Dv_Section::Vaux, 0, 2, 9),  pack(Dv_Section::Vaux, 0, 2, 10)};
    const uint8_t types[] = {0x50, 0x51, 0x50, 0x51, 0x60, 0x61};
    // Checks the header bytes first, so that a wrong block position fails here and not as a
    // puzzling mismatch in the format.
    for (size_t i = 0; i < 6; ++i)
        ASSERT_EQ(uint8_t(packs[i][0]), types[i]);
    // If the two were equal, a format with the audio pairs swapped could still pass.
    ASSERT_NE(packs[0], packs[2]); // the second pair is told apart by its audio mode

    for (auto type : {Avi_Dv_Type::Type_1, Avi_Dv_Type::Type_1_72}) {
        Avi_Options options;
        options.Type = type;
        const std::string file = Build_Avi(frames, options);
        const std::string_view strf = Payload(file, "strf");
        // The longer format puts a 40-byte BITMAPINFOHEADER before the same 32 bytes, 72 in all.
        const size_t skip = type == Avi_Dv_Type::Type_1_72 ? 40 : 0;
        ASSERT_EQ(strf.size(), skip + 32);
        if (skip) {
            EXPECT_EQ(strf.substr(16, 4), "dvsd"); // BITMAPINFOHEADER compression
        }
        // The format keeps the four data bytes of each pack and drops its header byte, so pack 2
        // lands at skip + 8.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(strf.substr(skip + 4 * i, 4), packs[i].substr(1)) << i;
        // Six packs of 4 bytes fill 24 of the 32; the remaining 8 must be zero.
        EXPECT_EQ(strf.substr(skip + 24), std::string(8, '\0'));
        EXPECT_EQ(Payload(file, "strh").substr(0, 8), "iavsdvsd");
        EXPECT_EQ(Find_Chunks(file, "00__").size(), 2u);
    }
}

// A common muxer's type-2 files (tests/fixtures/README) made again from their own chunks: the stream headers,
// formats, movi list and idx1 come out byte for byte.
TEST(RiffWriter, DvAviMatchesACommonMuxer) {
    for (const char* name : {"avi2-pal-3.avi", "avi2-pal-damaged-13.avi"}) {
        SCOPED_TRACE(name);
        const std::string fixture = Read_File(std::string(TRELVOX_FIXTURES) + "/" + name);
        Avi_Options options;
        options.Vprp = true;
        std::vector<std::string> frames;
        for (const auto& c : Find_Chunks(fixture, "00dc"))
            frames.push_back(fixture.substr(c.Payload_Offset(), c.Size));
        for (const auto& c : Find_Chunks(fixture, "01wb"))
            options.Pcm_Chunks.push_back(fixture.substr(c.Payload_Offset(), c.Size));
        // Has to follow the loop above: audio is turned on only if the fixture yielded audio
        // chunks.
        options.Pcm_Audio = !options.Pcm_Chunks.empty();
        // These two guards keep the comparison from passing on nothing, since the loop below runs
        // only over chunks that the fixture has.
        ASSERT_FALSE(frames.empty());
        ASSERT_FALSE(Payload(fixture, "idx1").empty());
        const std::string file = Build_Avi(frames, options);

        for (const char* id : {"strh", "strf", "movi", "idx1"})
            for (size_t i = 0; i < Find_Chunks(fixture, id).size(); ++i)
                EXPECT_EQ(Payload(file, id, i), Payload(fixture, id, i)) << id << " " << i;
        if (!options.Pcm_Audio) {
            EXPECT_EQ(Payload(file, "vprp"), Payload(fixture, "vprp"));
        }
    }
}

TEST(RiffWriter, WaveFamilyChunksHaveTheirLayouts) {
    // 4800 sample frames of 4 bytes, stereo at 16 bits, which agrees with the format and the count
    // passed to Build_Rf64.
    const std::string samples(4800 * 4, '\x11');
    const std::string fmt = Chunk("fmt ", Wave_Format_Extensible(2, 48000, 24, 0x3));
    EXPECT_EQ(fmt.size(), 8 + 40u);
    // The read starts at the bits per sample, 2 bytes before cbSize, so the shift keeps the upper
    // half. 16 + 2 + 22 bytes make the 40 above.
    EXPECT_EQ(Get_Le32(fmt, 8 + 14) >> 16, 22u); // cbSize
    EXPECT_EQ(Get_Le32(fmt, 8 + 20), 0x3u);      // dwChannelMask

    const std::string wave = Build_Wave({fmt, Data_Chunk(samples)});
    EXPECT_TRUE(Fills(wave, 0, wave.size(), true));

    // RF64: sizes in ds64, 0xFFFFFFFF in the form and data headers.
    for (const char* form : {"RF64", "BW64"}) {
        const std::string file = Build_Rf64({Chunk("fmt ", Wave_Format_Pcm(2, 48000, 16))}, samples, 4800, form);
        EXPECT_EQ(file.substr(0, 4), form);
        EXPECT_EQ(Get_Le32(file, 4), 0xFFFFFFFFu);
        EXPECT_EQ(file.substr(12, 4), "ds64");
        // The ds64 payload starts at 20 with three 64-bit values: form size, data size and sample
        // count, at 20, 28 and 36.
        EXPECT_EQ(Get_Le64(file, 20), file.size() - 8);
        EXPECT_EQ(Get_Le64(file, 28), samples.size());
        EXPECT_EQ(Get_Le64(file, 36), 4800u);
        // Data is the last chunk and its 19200 bytes need no pad, so its header is found by
        // counting back from the end.
        const size_t data = file.size() - samples.size() - 8;
        EXPECT_EQ(file.substr(data, 8), "data" + Le32(0xFFFFFFFF));
    }
    // The last argument sets the table's count field, at 8 + 24, apart from the real table: it
    // reads 99 while the chunk has room for just one 12-byte entry.
    const std::string ds64 = Ds64_Chunk(1, 2, 3, {{"axml", 5}}, 99);
    EXPECT_EQ(ds64.size(), 8 + 24 + 4 + 12u);
    EXPECT_EQ(Get_Le32(ds64, 32), 99u);

    Bext bext;
    bext.Version = 2;
    bext.Loudness_Value = -2300;
    bext.Umid = Make_Umid(true);
    bext.Coding_History = "A=PCM\r\n";
    const std::string chunk = Bext_Chunk(bext);
    // The fixed part of bext is 602 bytes; with 7 bytes of history the size is 609. The offsets
    // read below depend on it.
    ASSERT_EQ(Get_Le32(chunk, 4), 602 + bext.Coding_History.size());
    EXPECT_EQ(uint8_t(chunk[8 + 348 + 12]), 0x33);                          // UMID length byte
    // -2300 is stored in two's complement as 63236 in 16 bits. The mask removes the field after
    // it, and the casts keep the expected value from being sign-extended to 32 bits.
    EXPECT_EQ(Get_Le32(chunk, 8 + 412) & 0xFFFF, uint16_t(int16_t(-2300))); // LoudnessValue
    EXPECT_EQ(std::string_view(chunk).substr(8 + 602, bext.Coding_History.size()), bext.Coding_History);
    // The length byte counts what follows the first 13 bytes: 0x13 is 19, a basic UMID of 32
    // bytes, and 0x33 is 51, an extended one of 64. Byte 40 lies past the basic form and must be
    // zero.
    EXPECT_EQ(Make_Umid(false)[12], 0x13);
    EXPECT_EQ(Make_Umid(false)[40], 0);

    const std::string chna = Chna_Chunk({{1, "ATU_00000001"}, {2, "ATU_00000002"}});
    EXPECT_EQ(chna.size(), 8 + 4 + 2 * 40u);
    // The second UID is at 54: 8 for the chunk header, 4 for the counts, 40 for the first entry
    // and 2 for the track index.
    EXPECT_EQ(std::string_view(chna).substr(8 + 4 + 40 + 2, 12), "ATU_00000002");

    // bxml: version, then a gzip stream that zlib inflates back to the XML.
    const std::string xml = "<ebuCoreMain>" + std::string(1000, ' ') + "</ebuCoreMain>";
    const std::string bxml = Bxml_Chunk(xml);
    // The version is 16 bits wide, so the mask drops the first two bytes of the gzip stream, which
    // starts at 10.
    EXPECT_EQ(Get_Le32(bxml, 8) & 0xFFFF, 1u);
    z_stream z{};
    // 31 is the largest window, 15, plus 16, which makes zlib accept a gzip wrapper only.
    ASSERT_EQ(inflateInit2(&z, 31), Z_OK);
    // The 16 spare bytes let output longer than the XML show up as a difference.
    std::string inflated(xml.size() + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bxml.data() + 10));
    z.avail_in = static_cast<uInt>(bxml.size() - 10);
    z.next_out = reinterpret_cast<Bytef*>(inflated.data());
    z.avail_out = static_cast<uInt>(inflated.size());
    // One call with Z_FINISH must decode everything; Z_STREAM_END also means that the gzip
    // checksum and length matched. Bytes after the stream, such as a pad byte, are left unread.
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflated.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(inflated, xml);
}

} // namespace

} // namespace riff_writer_test
