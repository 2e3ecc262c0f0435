// Images after the primary image of a JPEG file: the Multi-Picture index and the XMP container directory that list
// them, JPEG images visited by jumping, videos appended as motion photos read by their own parser, and the Exif
// blocks (with thumbnails) of the images, all read through the list interface from files built around ffmpeg's
// images (j420.jpg, small.jpg) and clip (clip.mp4).
#include "parsers/image/File_Jpeg.h"

#include "core/AnalysisList.h"
#include "support/Jpeg_Builder.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Tiff_Writer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jpeg_secondary_test {

using jpeg_builder::Insert_After_Soi;
using jpeg_builder::Mp_Image;
using orbicle::StreamKind;
using Jpeg_Run = trelvox_test::Container_Run<orbicle::File_Jpeg>;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Primary() {
    return trelvox_test::Read_Fixture("j420.jpg");
}

std::string Small() {
    return trelvox_test::Read_Fixture("small.jpg");
}

std::uint32_t Size_Of(const std::string& bytes) {
    return static_cast<std::uint32_t>(bytes.size());
}

// An XMP packet whose container directory lists the items, each "semantic|mime|length".
std::string Directory_Packet(const std::vector<std::string>& items) {
    std::string directory = "<Container:Directory><rdf:Seq>";
    for (const std::string& item : items) {
        const std::size_t first = item.find('|'), second = item.find('|', first + 1);
        directory += "<rdf:li><Container:Item Item:Semantic=\"" + item.substr(0, first) + "\" Item:Mime=\"" +
                     item.substr(first + 1, second - first - 1) + "\"";
        if (second + 1 < item.size()) directory += " Item:Length=\"" + item.substr(second + 1) + "\"";
        directory += "/></rdf:li>";
    }
    directory += "</rdf:Seq></Container:Directory>";
    return jpeg_builder::Xmp_App1(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description>" +
        directory + "</rdf:Description></rdf:RDF></x:xmpmeta>");
}

// The primary image with an MPF index first after its SOI (and the other segments after it), then the images.
// The entries' offsets are absolute positions here, turned into offsets from the index.
std::string With_Index(std::vector<Mp_Image> entries, const std::vector<std::string>& segments,
                       const std::vector<std::string>& images) {
    for (Mp_Image& entry : entries)
        if (entry.Offset != 0) entry.Offset -= jpeg_builder::Mpf_Base_After_Soi;
    std::vector<std::string> all{jpeg_builder::Mpf_App2(entries)};
    all.insert(all.end(), segments.begin(), segments.end());
    std::string file = Insert_After_Soi(Primary(), all);
    for (const std::string& image : images)
        file += image;
    return file;
}

// The size of the primary image with the index and the segments, where the next image begins.
std::uint32_t Primary_Size(std::size_t entries, const std::vector<std::string>& segments = {}) {
    std::uint32_t size = Size_Of(Primary()) + Size_Of(jpeg_builder::Mpf_App2(std::vector<Mp_Image>(entries)));
    for (const std::string& segment : segments)
        size += Size_Of(segment);
    return size;
}

// Opens the bytes as a file through the list; the fields are read from it.
class File_Run {
public:
    explicit File_Run(const std::string& bytes, const char* parse_speed = nullptr) {
        const std::string path = Folder.Write("image" + std::to_string(Counter++) + ".jpg",
                                              std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        if (parse_speed) List.Set_Option(W("File_ParseSpeed"), W(parse_speed));
        Opened = List.Open(W(path));
    }
    std::string Field(StreamKind kind, std::uint64_t position, const char* name) {
        return List.Get_Field(0, kind, position, W(name)).Encode_Utf8();
    }
    std::uint64_t Count(StreamKind kind) { return List.Get_Stream_Count(0, kind); }

    trelvox_test::Scratch_Folder Folder;
    orbicle::AnalysisList List;
    std::uint64_t Opened = 0;
    static inline int Counter = 0;
};

} // namespace

TEST(JpegSecondary, MpfGainMap) {
    const std::uint32_t at = Primary_Size(2);
    const std::vector<Mp_Image> entries{{0x20030000, at, 0, 0, 0}, {0x00050000, Size_Of(Small()), at, 0, 0}};
    File_Run run(With_Index(entries, {}, {Small()}));
    ASSERT_EQ(run.Opened, 1u);
    ASSERT_EQ(run.Count(StreamKind::Image), 2u);
    EXPECT_EQ(run.Field(StreamKind::Image, 0, "Type"), "Primary");
    EXPECT_EQ(run.Field(StreamKind::Image, 0, "Width"), "64");
    // The primary image ends where the gain map begins; its application segments are not counted, also when the
    // whole file is read.
    EXPECT_EQ(run.Field(StreamKind::Image, 0, "StreamSize"), "1416");
    File_Run whole(With_Index(entries, {}, {Small()}), "1");
    EXPECT_EQ(whole.Field(StreamKind::Image, 0, "StreamSize"), "1416");
    EXPECT_EQ(whole.Field(StreamKind::Image, 1, "Type"), "Gain map");
    EXPECT_EQ(run.Field(StreamKind::Image, 1, "Format"), "JPEG");
    EXPECT_EQ(run.Field(StreamKind::Image, 1, "Type"), "Gain map");
    EXPECT_EQ(run.Field(StreamKind::Image, 1, "MuxingMode"), "MPF");
    EXPECT_EQ(run.Field(StreamKind::Image, 1, "Width"), "32");
    EXPECT_EQ(run.Field(StreamKind::Image, 1, "Height"), "24");
    EXPECT_EQ(run.Field(StreamKind::Image, 1, "MuxingMode_MoreInfo"), "");

    // The index is read by the Exif reader, inside the segment's trace; the gain map is read after a jump.
    const trelvox_test::Trace_On trace;
    Jpeg_Run traced;
    traced.Run(With_Index(entries, {}, {Small()}));
    EXPECT_NE(traced.Trace.find("Multi-Picture Format"), std::string::npos) << traced.Trace;
    EXPECT_NE(traced.Trace.find("MP Entry 2"), std::string::npos);
    EXPECT_EQ(trelvox_test::Count_Of(traced.Trace, "SOF0"), 2u);
}

// The container directory adds its semantic and source to the images the index lists; "Primary" adds nothing.
TEST(JpegSecondary, MpfWithContainerDirectory) {
    const std::string small = Small();
    const struct {
        const char* Primary_Semantic;
        const char* Primary_Type;
    } cases[] = {{"Primary", "Primary"}, {"Original", "Primary / Original"}};
    for (const auto& c : cases) {
        const std::string xmp = Directory_Packet(
            {std::string(c.Primary_Semantic) + "|image/jpeg|", "GainMap|image/jpeg|" + std::to_string(small.size())});
        const std::uint32_t at = Primary_Size(2, {xmp});
        const std::vector<Mp_Image> entries{{0x20030000, at, 0, 0, 0}, {0x00050000, Size_Of(small), at, 0, 0}};
        File_Run run(With_Index(entries, {xmp}, {small}));
        ASSERT_EQ(run.Count(StreamKind::Image), 2u) << c.Primary_Semantic;
        EXPECT_EQ(run.Field(StreamKind::Image, 0, "Type"), c.Primary_Type);
        EXPECT_EQ(run.Field(StreamKind::Image, 0, "StreamSize"), "1416");
        EXPECT_EQ(run.Field(StreamKind::Image, 1, "Type"), "Gain map / GainMap");
        EXPECT_EQ(run.Field(StreamKind::Image, 1, "MuxingMode"), "MPF / GContainer XMP");
        EXPECT_EQ(run.Field(StreamKind::Image, 1, "Format"), "JPEG");
    }
}

// A thumbnail that depends on the second image names that image's stream.
TEST(JpegSecondary, DependentThumbnail) {
    const std::string small = Small();
    const std::uint32_t second = Primary_Size(3), third = second + Size_Of(small);
    const std::vector<Mp_Image> entries{{0xA0030000, second, 0, 0, 0},
                                        {0x80020002, Size_Of(small), second, 3, 0},
                                        {0x40010001, Size_Of(small), third, 0, 0}};
    File_Run run(With_Index(entries, {}, {small, small}));
    ASSERT_EQ(run.Count(StreamKind::Image), 3u);
    EXPECT_EQ(run.Field(StreamKind::Image, 0, "Type"), "Primary");
    EXPECT_EQ(run.Field(StreamKind::Image, 1, "Type"), "Disparity");
    EXPECT_EQ(run.Field(StreamKind::Image, 1, "MuxingMode_MoreInfo"), "");
    EXPECT_EQ(run.Field(StreamKind::Image, 2, "Type"), "Thumbnail");
    EXPECT_EQ(run.Field(StreamKind::Image, 2, "MuxingMode_MoreInfo"), "Muxed in Image #2");
    EXPECT_EQ(run.Field(StreamKind::Image, 2, "Width"), "32");
}

// A motion photo: the directory lists a video appended after the primary image; without an index nothing is
// visited, the video is described from the directory and its bytes are not the primary image's.
TEST(JpegSecondary, MotionPhotoWithoutIndex) {
    const std::string clip = trelvox_test::Read_Fixture("clip.mp4");
    const std::string xmp =
        Directory_Packet({"Primary|image/jpeg|", "MotionPhoto|video/mp4|" + std::to_string(clip.size())});
    File_Run run(Insert_After_Soi(Primary(), {xmp}) + clip);
    ASSERT_EQ(run.Count(StreamKind::Video), 1u);
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format"), "");
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "MuxingMode"), "GContainer XMP / MPEG-4");
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "StreamSize"), std::to_string(clip.size()));
    EXPECT_EQ(run.Field(StreamKind::Image, 0, "StreamSize"), "1416");
    EXPECT_EQ(run.Count(StreamKind::Image), 1u);

    // A directory that lists more bytes than the image has leaves the image's size unknown, not wrapped around.
    const std::string lying = Directory_Packet({"Primary|image/jpeg|", "MotionPhoto|video/mp4|100000"});
    File_Run damaged(Insert_After_Soi(Primary(), {lying}) + clip);
    EXPECT_EQ(damaged.Field(StreamKind::Image, 0, "StreamSize"), "");
    EXPECT_EQ(damaged.Field(StreamKind::Video, 0, "StreamSize"), "100000");
}

// An index of two images and a third directory item: the video after the gain map is read by the MP4 parser, its
// streams name the first of them, and nothing after it is read, whatever the parse speed.
TEST(JpegSecondary, VideoAfterTheIndexedImages) {
    const std::string small = Small();
    const struct {
        const char* Fixture;
        const char* Mime;
        StreamKind First_Kind;
        const char* First_Format;
        StreamKind Later_Kind;
        const char* Later_More_Info;
    } cases[] = {
        {"clip.mp4", "video/quicktime", StreamKind::Video, "MPEG-4 Visual", StreamKind::None, ""},
        {"cover.m4a", "video/mp4", StreamKind::Audio, "AAC", StreamKind::Image, "Muxed in Audio #1"},
    };
    for (const auto& c : cases)
        for (const char* speed : {"0.5", "1"}) {
            const std::string video = trelvox_test::Read_Fixture(c.Fixture);
            const std::string xmp =
                Directory_Packet({"Primary|image/jpeg|", "GainMap|image/jpeg|" + std::to_string(small.size()),
                                  "MotionPhoto|" + std::string(c.Mime) + "|" + std::to_string(video.size())});
            const std::uint32_t at = Primary_Size(2, {xmp});
            const std::vector<Mp_Image> entries{{0x20030000, at, 0, 0, 0}, {0x00050000, Size_Of(small), at, 0, 0}};
            // A JPEG after the video is not read.
            File_Run run(With_Index(entries, {xmp}, {small, video, small}), speed);
            const std::string label = std::string(c.Fixture) + " at " + speed;
            ASSERT_EQ(run.Count(c.First_Kind), 1u) << label;
            EXPECT_EQ(run.Field(c.First_Kind, 0, "Format"), c.First_Format) << label;
            EXPECT_EQ(run.Field(c.First_Kind, 0, "Type"), "MotionPhoto") << label;
            EXPECT_EQ(run.Field(c.First_Kind, 0, "MuxingMode"), "GContainer XMP / MPEG-4") << label;
            EXPECT_EQ(run.Field(c.First_Kind, 0, "MuxingMode_MoreInfo"), "") << label;
            EXPECT_EQ(run.Field(StreamKind::Image, 1, "Type"), "Gain map / GainMap") << label;
            if (c.Later_Kind == StreamKind::Image) {
                ASSERT_EQ(run.Count(StreamKind::Image), 3u) << label;
                EXPECT_EQ(run.Field(StreamKind::Image, 2, "MuxingMode_MoreInfo"), c.Later_More_Info) << label;
                EXPECT_EQ(run.Field(StreamKind::Image, 2, "Format"), "JPEG") << label;
            } else {
                EXPECT_EQ(run.Count(StreamKind::Image), 2u) << label;
            }
        }
}

// Exif in a JPEG: orientation and exposure describe the image, the IFD1 thumbnail becomes an Image stream of its
// own; of two Exif segments the second is the one described.
TEST(JpegSecondary, ExifBlocks) {
    const std::string small = Small();
    const auto block = [&small](std::uint16_t orientation, bool thumbnail) {
        tiff_writer::Block b(false);
        const std::uint32_t exif = b.Directory({b.Rational(0x829A, {{1, 250}})});
        const std::uint32_t ifd0 = b.Directory({b.Short(0x0112, {orientation}), b.Long(0x8769, {exif})});
        b.First_Directory(ifd0);
        if (thumbnail) {
            const std::uint32_t next = b.Next_Field;
            const std::uint32_t ifd1 =
                b.Directory({b.Short(0x0103, {6}), b.Long(0x0201, {0}), b.Long(0x0202, {Size_Of(small)})});
            b.Patch_U32(next, ifd1);
            b.Patch_U32(ifd1 + 2 + 12 + 8, static_cast<std::uint32_t>(b.Bytes.size()));
            b.Bytes += small;
        }
        return jpeg_builder::Exif_App1(b.Bytes);
    };
    {
        File_Run run(Insert_After_Soi(Primary(), {block(6, true)}));
        EXPECT_EQ(run.Field(StreamKind::Image, 0, "Rotation"), "90");
        EXPECT_EQ(run.Field(StreamKind::General, 0, "ShutterSpeed_Time/String"), "1/250 s");
        EXPECT_EQ(run.Field(StreamKind::Image, 0, "StreamSize"), "1416");
        ASSERT_EQ(run.Count(StreamKind::Image), 2u);
        EXPECT_EQ(run.Field(StreamKind::Image, 1, "Type"), "Thumbnail");
        EXPECT_EQ(run.Field(StreamKind::Image, 1, "MuxingMode"), "Exif");
        EXPECT_EQ(run.Field(StreamKind::Image, 1, "Format"), "JPEG");
        EXPECT_EQ(run.Field(StreamKind::Image, 1, "Width"), "32");
        EXPECT_EQ(run.Field(StreamKind::Image, 1, "Height"), "24");
    }
    {
        File_Run run(Insert_After_Soi(Primary(), {block(6, true), block(3, false)}));
        EXPECT_EQ(run.Field(StreamKind::Image, 0, "Rotation"), "180");
        EXPECT_EQ(run.Count(StreamKind::Image), 1u);
    }
}

// Thumbnails holding Exif blocks holding thumbnails, 100 levels: the nesting stops once, with one message, and the
// outer image is described.
TEST(JpegSecondary, ThumbnailsNestedDeep) {
    const auto exif_with = [](const std::string& thumbnail) {
        tiff_writer::Block b(true);
        b.First_Directory(b.Directory({b.Short(0x0112, {1})}));
        const std::uint32_t next = b.Next_Field;
        const std::uint32_t ifd1 = b.Directory({b.Short(0x0103, {6}), b.Long(0x0201, {0})});
        b.Patch_U32(next, ifd1);
        b.Patch_U32(ifd1 + 2 + 12 + 8, static_cast<std::uint32_t>(b.Bytes.size()));
        return jpeg_builder::Exif_App1(b.Bytes + thumbnail);
    };
    std::string image("\xFF\xD8\xFF\xD9", 4);
    for (int level = 0; level < 100; ++level)
        image = Insert_After_Soi(std::string("\xFF\xD8\xFF\xD9", 4), {exif_with(image)});
    const trelvox_test::Trace_On trace;
    Jpeg_Run run;
    run.Run(Insert_After_Soi(Primary(), {exif_with(image)}));
    EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "JPEG");
    EXPECT_EQ(run.Field(StreamKind::Image, "Type", 1), "Thumbnail");
    EXPECT_LT(run.Parser.Count_Streams(StreamKind::Image), 16u);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "nested too deep"), 1u) << run.Trace;
}

// Offsets beyond the file, before the image that lists them or at the index itself, and an image count far above
// the entries present: the file is described and parsing ends.
TEST(JpegSecondary, DamagedIndexes) {
    const std::string small = Small();
    const std::uint32_t at = Primary_Size(2);
    const struct {
        const char* Label;
        std::vector<Mp_Image> Entries;
        std::uint32_t Number_Of_Images;
        std::uint64_t Images;
    } cases[] = {
        {"beyond the file", {{0x20030000, at, 0, 0, 0}, {0x00050000, 100, at + 100000, 0, 0}}, 0, 2},
        {"at the index",
         {{0x20030000, at, 0, 0, 0}, {0x00050000, 100, jpeg_builder::Mpf_Base_After_Soi + 4, 0, 0}},
         0,
         1},
        {"huge count", {{0x20030000, at, 0, 2, 2}, {0x00050000, Size_Of(small), at, 1, 1}}, 0xFFFFFFFF, 2},
    };
    for (const auto& c : cases) {
        std::vector<Mp_Image> entries = c.Entries;
        for (Mp_Image& entry : entries)
            if (entry.Offset != 0) entry.Offset -= jpeg_builder::Mpf_Base_After_Soi;
        const std::string file =
            Insert_After_Soi(Primary(), {jpeg_builder::Mpf_App2(entries, c.Number_Of_Images)}) + small;
        Jpeg_Run run;
        run.Run(file);
        EXPECT_TRUE(run.Parser.Is_Finished()) << c.Label;
        EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "JPEG") << c.Label;
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), c.Images) << c.Label;
    }
}

} // namespace jpeg_secondary_test
