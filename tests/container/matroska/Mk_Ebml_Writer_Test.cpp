// The EBML writer of the tests: the forms of its numbers and elements, its lacing layouts, and its DV wrapping, read
// back with its own walk and set against the wrapping of a common muxer (the ffmpeg fixtures).
#include "Ebml_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mk_ebml_writer_test {

namespace {

using namespace std::string_literals;
namespace ew = ebml_writer;

// Bytes come out as two uppercase digits each with a space between, so "\xA3\x20" gives "A3 20";
// an empty string gives an empty text, with no space at either end.
std::string Hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned because a plain char may be signed: 0xA3 would then shift to a
    // negative number and index before the table.
    for (unsigned char byte : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

TEST(MkEbmlWriter, VariableSizeIntegersTakeTheirForms) {
    struct Case {
        std::string Bytes;
        std::string Expected;
    };
    // Signed numbers are stored with a bias of half the range. In one byte it is 63, so -1 becomes
    // 62, or BE with the marker bit. 64 does not fit there and takes two bytes with a bias of
    // 8191: 8255 is 0x203F, or 60 3F with the marker. An explicit last argument forces the length
    // of the size field, as in 20 00 02 for a size of 2 in three bytes.
    const std::vector<Case> cases = {
        {ew::Vint(0), "80"},
        {ew::Vint(126), "FE"},
        {ew::Vint(127), "40 7F"}, // 0xFF would be the open size
        {ew::Vint(1, 8), "01 00 00 00 00 00 00 01"},
        {ew::Vint(0, 8), "01 00 00 00 00 00 00 00"},
        {ew::Open_Size(1), "FF"},
        {ew::Open_Size(8), "01 FF FF FF FF FF FF FF"},
        {ew::Vint_Signed(0), "BF"},
        {ew::Vint_Signed(-1), "BE"},
        {ew::Vint_Signed(64), "60 3F"},
        {ew::Id(ew::id::Segment), "18 53 80 67"},
        {ew::Element(ew::id::SimpleBlock, "ab", 3), "A3 20 00 02 61 62"},
        {ew::Open_Element(ew::id::Cluster, "", 1), "1F 43 B6 75 FF"},
        {ew::Uint(ew::id::TrackNumber, 0), "D7 81 00"},
        {ew::Uint(ew::id::TimecodeScale, 1000000), "2A D7 B1 83 0F 42 40"},
        {ew::Void(2), "EC 80"},
        {ew::Void(129), "EC 40 7E " + Hex(std::string(126, '\0'))},
        {ew::Segment_Of_Size_Zero(""), "18 53 80 67 01 00 00 00 00 00 00 00"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(Hex(item.Bytes), item.Expected);
    // The argument of Void is the size of the whole element. 129 is the edge: one ID byte and a
    // one-byte size would leave 127 bytes, a size that one byte cannot state, so the size takes
    // two bytes and the payload is 126.
    EXPECT_EQ(ew::Void(129).size(), 129U);
    // A forced length is not widened silently: 127 in one byte would read as the open size, so the
    // call throws.
    EXPECT_THROW(ew::Vint(127, 1), std::invalid_argument);
    EXPECT_THROW(ew::Id(0x1A), std::invalid_argument); // no marker for one byte
}

TEST(MkEbmlWriter, Crc32IsTheOneOfZlibAndCanBeDamaged) {
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits. The element stores
    // it with the low byte first, hence 26 39 F4 CB after the ID and the size.
    EXPECT_EQ(ew::Crc32("123456789"), 0xCBF43926U);
    EXPECT_EQ(Hex(ew::Crc32_Element("123456789")), "BF 84 26 39 F4 CB");
    // The second argument names a bit of the value to flip: bit 0 turns the first stored byte from
    // 26 into 27.
    EXPECT_EQ(Hex(ew::Crc32_Element("123456789", 0)), "BF 84 27 39 F4 CB");
    const std::string good = ew::Master_With_Crc32(ew::id::Info, ew::Uint(ew::id::TimecodeScale, 1000000));
    const std::string bad = ew::Master_With_Crc32(ew::id::Info, ew::Uint(ew::id::TimecodeScale, 1000000), 0, 31);
    EXPECT_TRUE(ew::Crc32_All_Correct(good));
    // The damaged element shows that the checker can fail. Without it, a checker that accepted
    // everything would also satisfy the DV tests below.
    EXPECT_FALSE(ew::Crc32_All_Correct(bad));
}

TEST(MkEbmlWriter, LacingLayouts) {
    // The sizes reach the multi-byte forms: 300 passes 255 for Xiph lacing and 126 for a one-byte
    // EBML size. The last size, 5, appears in no header, since a reader gets it from what remains
    // of the block.
    const std::vector<std::string> frames = {std::string(300, 'a'), std::string(2, 'b'), std::string(5, 'c')};
    struct Case {
        ew::Lacing_Kind Lacing;
        std::vector<std::string> Frames;
        const char* Header; // flags byte and lacing part
    };
    // After the flags comes the number of frames less one, so 02 means three. Fixed lacing stores
    // nothing more. In the EBML row 300 is 41 2C, and -298 + 8191 = 7893 = 0x1ED5 gives 5E D5 with
    // the marker.
    const std::vector<Case> cases = {
        {ew::Lacing_Kind::None, {"xy"}, "80"},
        {ew::Lacing_Kind::Xiph, frames, "82 02 FF 2D 02"},    // 300 = 255 + 45
        {ew::Lacing_Kind::Ebml, frames, "86 02 41 2C 5E D5"}, // 300, then 2 - 300 = -298 in two bytes
        {ew::Lacing_Kind::Fixed, {"abc", "def", "ghi"}, "84 02"},
    };
    for (const Case& item : cases) {
        ew::Block_Layout block;
        block.Track = 2;
        block.Timecode = -2;
        block.Lacing = item.Lacing;
        block.Frames = item.Frames;
        const std::string payload = ew::Block_Payload(block);
        std::string all_frames;
        for (const std::string& frame : item.Frames)
            all_frames += frame;
        // The frames close the payload, so taking their total length off its end leaves the
        // header, whatever the lacing.
        const std::string header = payload.substr(0, payload.size() - all_frames.size());
        // 82 is track 2 as a variable-size integer, and FF FE is the timecode -2 as a signed
        // 16-bit number, high byte first.
        EXPECT_EQ(Hex(header), "82 FF FE " + std::string(item.Header));
        EXPECT_EQ(payload.substr(header.size()), all_frames);
    }
    // A Block (inside a BlockGroup) has no key-frame bit; BlockDuration follows it.
    ew::Block_Layout block;
    block.Frames = {"z"};
    // The sizes nest: the Block holds 5 bytes (track 1, timecode 0, flags 00, "z"), and the group
    // holds 2 + 5 for it and 3 for the duration, 40 = 0x28, which makes 10, or 8A.
    EXPECT_EQ(Hex(ew::Block_Group(block, 40)), "A0 8A A1 85 81 00 00 00 7A 9B 81 28");
    block.Lacing = ew::Lacing_Kind::Fixed;
    block.Frames = {"ab", "c"};
    // Fixed lacing stores no sizes, so a reader divides the data evenly; frames of 2 and 1 bytes
    // could not be told apart and are refused.
    EXPECT_THROW(ew::Block_Payload(block), std::invalid_argument);
}

TEST(MkEbmlWriter, RecordsHaveTheirSizes) {
    EXPECT_EQ(ew::Bitmap_Info_Header(720, 576, "dvsd").size(), 40U);
    // The fields are little-endian: header size 40, width 0x02D0 = 720, height 0x0240 = 576, one
    // plane, 24 bits, then the four letters of the codec.
    EXPECT_EQ(Hex(ew::Bitmap_Info_Header(720, 576, "dvsd").substr(0, 20)),
              "28 00 00 00 D0 02 00 00 40 02 00 00 01 00 18 00 64 76 73 64");
    // The derived fields must agree with the others: 2 channels of 16 bits make a block of 4
    // bytes, and 48000 * 4 = 192000 = 0x2EE00 bytes a second. The closing zero says that no extra
    // bytes follow.
    EXPECT_EQ(Hex(ew::Wave_Format_Pcm(2, 48000, 16)), "01 00 02 00 80 BB 00 00 00 EE 02 00 04 00 10 00 00 00");
    const std::string extensible = ew::Wave_Format_Extensible(6, 48000, 24, 0x3F, 20, ew::Sub_Format_Guid(3));
    EXPECT_EQ(extensible.size(), 40U);
    // From offset 16 come the extension's size, 22 (18 + 22 = 40 bytes in all), 20 valid bits out
    // of the 24 stored, the mask of six channels and the start of the GUID.
    EXPECT_EQ(Hex(extensible.substr(16, 10)), "16 00 14 00 3F 00 00 00 03 00");
    // Header stripping: ContentCompAlgo 3 and the stripped bytes.
    EXPECT_EQ(Hex(ew::Content_Compression(3, "\x1F\x07"s)),
              "6D 80 9B 62 40 98 50 31 81 00 50 32 81 01 50 33 81 00 50 34 89 42 54 81 03 42 55 82 1F 07");
    // The s suffix keeps the zero byte; as a plain literal the text would end there and lose the
    // 3F.
    EXPECT_EQ(ew::Strip_Header("\x1F\x07\x00\x3F"s, 2), "\x00\x3F"s);
    EXPECT_EQ(Hex(ew::Block_Addition_Mapping(4, "dvcC", "\x01"s)),
              "41 E4 8F 41 F0 81 04 41 E7 84 64 76 63 43 41 ED 81 01");
    // A date takes eight bytes even when it is zero, unlike the one-byte zero of Uint above.
    EXPECT_EQ(Hex(ew::Date_Utc(0)), "44 61 88 00 00 00 00 00 00 00 00");
    EXPECT_EQ(ew::Segment_Uid().size(), 19U);
}

TEST(MkEbmlWriter, LargeAttachmentIsDeclaredNotHeld) {
    const std::uint64_t data_size = 17 * 1024 * 1024;
    const std::string head = ew::Attachment_Head("big.bin", "application/octet-stream", data_size);
    const std::string small = ew::Attachment("big.bin", "application/octet-stream", "abc");
    // The same layout as a held attachment, the sizes grown by the data.
    const auto attachments = ew::Find(small, ew::id::Attachments);
    ASSERT_EQ(attachments.size(), 1U);
    EXPECT_EQ(attachments[0].End(), small.size());
    EXPECT_EQ(ew::Find(small, ew::id::FileData).at(0).End(), small.size());
    // The head stops right after the size of FileData, so the caller can supply the 17 MiB
    // separately. The last six bytes are a two-byte ID and a four-byte size, as 17825792 is too
    // large for three bytes.
    EXPECT_EQ(head.substr(head.size() - 6), ew::Id(ew::id::FileData) + ew::Vint(data_size));
}

TEST(MkEbmlWriter, DvFileWalksCleanly) {
    const std::vector<std::string> frames = trelvox_test::Dv_Frames("ffmpeg-pal-3.dv", 3, trelvox_test::Pal_Frame);
    struct Case {
        const char* Name;
        ew::Dv_Matroska_Options Options;
    };
    // The first case keeps the default options; the others each change what they name.
    std::vector<Case> cases(4);
    cases[0].Name = "as muxed";
    cases[1].Name = "tracks after the clusters";
    cases[1].Options.Tracks_After_Clusters = true;
    cases[2].Name = "two frames per cluster, junk";
    cases[2].Options.Frames_Per_Cluster = 2;
    cases[2].Options.Between_Clusters = ew::Junk(3);
    cases[3].Name = "open clusters, no CRC-32";
    cases[3].Options.Open_Clusters = true;
    cases[3].Options.Crc32 = false;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.Name);
        const std::string file = ew::Dv_Matroska(frames, item.Options);
        const std::vector<ew::Element_Location> all = ew::Walk(file);
        // The checks after this one use back(), which is undefined on an empty vector, so an empty
        // walk has to stop the test here.
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back().End(), file.size());
        EXPECT_TRUE(ew::Crc32_All_Correct(file));
        const auto blocks = ew::Find(file, ew::id::SimpleBlock);
        ASSERT_EQ(blocks.size(), 3U);
        // The 4 bytes skipped are the block header: one for the track number, two for the timecode
        // and one for the flags. What is left must be the DV frame unchanged.
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(file.substr(blocks[k].Payload_Offset() + 4, blocks[k].Size - 4), frames[k]);
        // Every child of the Segment but the Void starts with a CRC-32 when asked.
        for (std::size_t k = 0; k + 1 < all.size(); ++k)
            if (all[k].Level == 1 && all[k].Id != ew::id::Void && all[k].Id != ew::id::EbmlVersion &&
                all[k].Id != ew::id::EbmlReadVersion && all[k].Id != ew::id::EbmlMaxIdLength &&
                all[k].Id != ew::id::EbmlMaxSizeLength && all[k].Id != ew::id::DocType &&
                all[k].Id != ew::id::DocTypeVersion && all[k].Id != ew::id::DocTypeReadVersion) {
                // The walk lists a parent right before its first child, so the next entry shows
                // how the element starts. The IDs excluded above belong to the EBML header, whose
                // children are at level 1 too. Comparing with the option also checks that no
                // CRC-32 appears when it is off.
                EXPECT_EQ(all[k + 1].Id == ew::id::Crc32, item.Options.Crc32) << std::hex << all[k].Id;
            }
        // The SeekHead points at the Tracks element.
        const auto seeks = ew::Find(file, ew::id::SeekPosition);
        const auto segment = ew::Find(file, ew::id::Segment).at(0);
        const auto tracks = ew::Find(file, ew::id::Tracks).at(0);
        ASSERT_EQ(seeks.size(), 3U);
        std::uint64_t position = 0;
        // SeekPosition is read as eight bytes, high byte first. The cast keeps bytes from 0x80 up
        // from being sign-extended over the bits already gathered.
        for (unsigned b = 0; b < 8; ++b)
            position = position << 8 | static_cast<unsigned char>(file[seeks[1].Payload_Offset() + b]);
        // Seek positions count from the first byte of the Segment's payload, not from the start of
        // the file. The case with Tracks after the clusters shows that the position follows the
        // element.
        EXPECT_EQ(segment.Payload_Offset() + position, tracks.Offset);
    }
}

// The writer wraps the frames as the muxer of the fixture did: the same CodecPrivate, DefaultDuration and
// SimpleBlock payloads, and CRC-32 values that hold in both.
TEST(MkEbmlWriter, DvFileMatchesTheMuxersBlocks) {
    struct Case {
        const char* Dv;
        const char* Mkv;
        std::uint32_t Frame_Size;
        std::uint64_t Default_Duration;
        std::uint32_t Height;
    };
    // The durations are in nanoseconds: 1/25 s is 40000000, and 1001/30000 s is 33366666.67, cut
    // to a whole number.
    for (const Case& item : {Case{"ffmpeg-pal-3.dv", "ffmpeg-pal-3.mkv", trelvox_test::Pal_Frame, 40000000, 576},
                             Case{"ffmpeg-ntsc-3.dv", "ffmpeg-ntsc-3.mkv", trelvox_test::Ntsc_Frame, 33366666, 480}}) {
        SCOPED_TRACE(item.Mkv);
        const std::string muxed = trelvox_test::Read_Fixture(item.Mkv);
        ew::Dv_Matroska_Options options;
        options.Default_Duration = item.Default_Duration;
        options.Height = item.Height;
        const std::string written = ew::Dv_Matroska(trelvox_test::Dv_Frames(item.Dv, 3, item.Frame_Size), options);
        EXPECT_TRUE(ew::Crc32_All_Correct(muxed));
        for (std::uint32_t element :
             {ew::id::CodecPrivate, ew::id::DefaultDuration, ew::id::SimpleBlock, ew::id::Timecode, ew::id::CodecId}) {
            const auto in_muxed = ew::Find(muxed, element);
            const auto in_written = ew::Find(written, element);
            // The loop indexes both lists by the same k, so their lengths must agree before it
            // runs.
            ASSERT_EQ(in_muxed.size(), in_written.size()) << std::hex << element;
            // Payloads are compared rather than whole elements or offsets, so the two files may
            // place elements or write sizes differently. For a SimpleBlock this covers the track
            // number, timecode and flags as well as the frame.
            for (std::size_t k = 0; k < in_muxed.size(); ++k)
                EXPECT_EQ(muxed.substr(in_muxed[k].Payload_Offset(), in_muxed[k].Size),
                          written.substr(in_written[k].Payload_Offset(), in_written[k].Size))
                    << std::hex << element << " #" << k;
        }
    }
}

} // namespace

} // namespace mk_ebml_writer_test
