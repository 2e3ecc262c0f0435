// JPEG application and comment segments: ICC chunks, comments, the Adobe transform, APP0 names, Motion JPEG field
// information, Extended XMP and JUMBF reassembly, gain-map metadata, Photoshop thumbnails and XMP container
// directories, each inserted into ffmpeg's 64x48 image; none of them changes the image's size.
#include "parsers/image/File_Jpeg.h"

#include "core/AnalysisList.h"
#include "parsers/image/File_GainMap.h"
#include "support/Jpeg_Builder.h"
#include "support/Jumbf_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace jpeg_segments_test {

using jpeg_builder::Insert_After_Soi;
using jpeg_builder::Segment;
using orbicle::File_Jpeg;
using orbicle::StreamKind;
using Jpeg_Run = trelvox_test::Container_Run<File_Jpeg>;

namespace {

// List and field calls take wide strings, so UTF-8 paths and field names pass through here;
// results go back through Encode_Utf8 before they are compared.
vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Image() {
    return trelvox_test::Read_Fixture("j420.jpg");
}

// The attributes land inside the opening tag of the one rdf:Description and the children between
// its tags. Either may be empty: an empty attribute string only leaves a space before the bracket.
std::string Packet(const std::string& attributes, const std::string& children) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description " +
           attributes + ">" + children + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

} // namespace

TEST(JpegSegments, IccChunksThroughTheList) {
    const std::string profile = trelvox_test::Read_Fixture("gray.icc");
    // Bytes 0-69, 70-139 and the rest. The fixture has to hold at least 140 bytes, or the last
    // substr throws; joined in order, the three pieces give back the whole profile.
    const std::string first = profile.substr(0, 70), second = profile.substr(70, 70), third = profile.substr(140);
    const struct {
        std::vector<std::string> Segments;
        const char* Icc_Primaries;
    } cases[] = {
        {{jpeg_builder::Icc_App2(1, 3, first), jpeg_builder::Icc_App2(2, 3, second),
          jpeg_builder::Icc_App2(3, 3, third)},
         "Gray"},
        {{jpeg_builder::Icc_App2(2, 3, second), jpeg_builder::Icc_App2(3, 3, third)}, ""},
    };
    trelvox_test::Scratch_Folder folder;
    int k = 0;
    // The first case delivers chunks 1 to 3 of 3 and yields a description. The second starts at
    // chunk 2, so the profile has no beginning and the description must stay empty while the image
    // itself is still described.
    for (const auto& c : cases) {
        const std::string bytes = Insert_After_Soi(Image(), c.Segments);
        const std::string path =
            folder.Write("icc" + std::to_string(k++) + ".jpg", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        orbicle::AnalysisList list;
        // A fatal assertion, because the lookups below all address entry 0 of the list.
        ASSERT_EQ(list.Open(W(path)), 1u);
        EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("colour_primaries_ICC_Description")).Encode_Utf8(),
                  c.Icc_Primaries);
        // The frame header decides the colour space.
        EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("ColorSpace_ICC")).Encode_Utf8(), "");
        EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("ColorSpace")).Encode_Utf8(), "YUV");
        EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("StreamSize")).Encode_Utf8(), "1416");
        EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("Format")).Encode_Utf8(), "JPEG");
    }
    const trelvox_test::Trace_On trace;
    Jpeg_Run run;
    // The incomplete set once more, now for its trace: both chunks that did arrive are still
    // reported, one partial entry for each of the two segments.
    run.Run(Insert_After_Soi(Image(), cases[1].Segments));
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "ICC profile (partial)"), 2u) << run.Trace;
}

TEST(JpegSegments, Comments) {
    // A comment ends up in one field or the other, never in both. "AVID 1:1" becomes the company
    // name and leaves Comment empty, "AVI" is too short for that and stays text, and the two UTF-8
    // bytes of the accented letter come back unchanged.
    const struct {
        const char* Comment;
        const char* Company;
        const char* Text;
    } cases[] = {{"AVID 1:1", "Avid", ""}, {"made here \xC3\xA9", "", "made here \xC3\xA9"}, {"AVI", "", "AVI"}};
    for (const auto& c : cases) {
        Jpeg_Run run;
        run.Run(Insert_After_Soi(Image(), {Segment(0xFE, c.Comment)}));
        EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Application_CompanyName"), c.Company) << c.Comment;
        EXPECT_EQ(run.Field(StreamKind::General, "Comment"), c.Text) << c.Comment;
    }
}

// The Adobe transform decides the colour space of frames with three or four components.
TEST(JpegSegments, AdobeTransform) {
    // Builds the smallest stream the cases need: 8 bits, 16 lines of 16 samples, one component per
    // character of ids, then a scan header, two bytes of entropy data and the end marker.
    const auto frame = [](const std::string& ids) {
        std::string sof{8, 0, 16, 0, 16, static_cast<char>(ids.size())};
        // The braces make a list of three characters, so the trailing zero byte is kept; 0x11
        // gives each component sampling factors of 1 by 1.
        for (char id : ids)
            sof += std::string{id, 0x11, 0};
        return std::string("\xFF\xD8", 2) + Segment(0xC0, sof) + Segment(0xDA, std::string{1, 1, 0, 0, 63, 0}) +
               std::string("\x12\x34\xFF\xD9", 4);
    };
    const struct {
        std::uint8_t Version;
        std::uint8_t Transform;
        std::string Ids;
        const char* Colour_Space;
    } cases[] = {
        {100, 0, "CMYK", "CMYK"},
        {100, 0, "\x01\x02\x03", "YUV"},
        {100, 2, "\x01\x02\x03\x04", "YUVK"},
        {101, 2, "\x01\x02\x03\x04", "YUVA"},
    };
    // Component ids still count beside the transform: with transform 0, the letters CMYK give CMYK
    // but the ids 1, 2, 3 give YUV. Transform 2 turns four numbered components into YUVK, yet the
    // same frame with version 101 comes out as YUVA.
    for (const auto& c : cases) {
        Jpeg_Run run;
        run.Run(Insert_After_Soi(frame(c.Ids), {jpeg_builder::Adobe_App14(c.Version, c.Transform)}));
        EXPECT_EQ(run.Field(StreamKind::Image, "ColorSpace"), c.Colour_Space) << c.Ids.size();
        // Only version 100 has its transform taken over; for 101 the member must still read 0xFF,
        // which is what keeps the last case from becoming YUVK.
        EXPECT_EQ(run.Parser.Adobe_Transform, c.Version == 100 ? c.Transform : 0xFF);
    }
}

TEST(JpegSegments, App0Names) {
    const trelvox_test::Trace_On trace;
    Jpeg_Run run;
    // The explicit length 6 keeps the zero byte after JFFF. "ext" has to stay a separate literal,
    // because its e is a hexadecimal digit and would be drawn into the \x10 escape.
    run.Run(Insert_After_Soi(Image(), {Segment(0xE0, std::string("JFFF\0\x10", 6) + "ext"), Segment(0xE0, "ABCDxyz"),
                                       Segment(0xE7, "other")}));
    EXPECT_NE(run.Trace.find("extension_code"), std::string::npos) << run.Trace;
    EXPECT_NE(run.Trace.find("extension_data"), std::string::npos);
    EXPECT_NE(run.Trace.find("Unknown"), std::string::npos);
    EXPECT_NE(run.Trace.find("Xthumbail"), std::string::npos); // ffmpeg's own JFIF segment
}

// The field information of Motion JPEG (AVI1), fed by a container one frame per buffer.
TEST(JpegSegments, MotionJpegFields) {
    const trelvox_test::Legacy_On legacy; // "Interlacement" is a legacy field
    const std::string image = Image();
    // The stream kind is set before the parser is moved into the feed, so the results appear under
    // Video. One call hands over one buffer, and Finish comes before any field is read.
    const auto run = [](const std::string& frame) {
        auto parser = std::make_unique<File_Jpeg>();
        parser->Image_StreamKind = StreamKind::Video;
        auto feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::move(parser));
        feed->Frame(frame);
        feed->Finish();
        return feed;
    };
    {
        // The byte after AVI1 is the polarity: 2 here means the bottom field comes first, 1 in the
        // next block marks a field of a pair.
        const auto feed = run(Insert_After_Soi(image, {Segment(0xE0, std::string("AVI1\x02", 5))}));
        EXPECT_EQ(feed->Field(StreamKind::Video, "Interlacement"), "BFF");
        EXPECT_EQ(feed->Field(StreamKind::Video, "ScanType"), "Interlaced");
        EXPECT_EQ(feed->Field(StreamKind::Video, "ScanOrder"), "BFF");
    }
    {
        const std::string field = Insert_After_Soi(image, {Segment(0xE0, std::string("AVI1\x01", 5))});
        // Two codestreams in one buffer are two fields of one picture: the height doubles from 48
        // to 96, while the frame count stays at 1.
        const auto feed = run(field + field);
        EXPECT_EQ(feed->Field(StreamKind::Video, "Height"), "96");
        EXPECT_EQ(feed->Sub->Frame_Count, 1u);
    }
    {
        // Polarity 0 with the two sizes framing two codestreams.
        const std::size_t segment_size = 2 + 2 + 14;
        // The size covers the whole field including the segment that states it: 2 bytes of marker,
        // 2 of length and 14 of payload (4 for AVI1, 2 zero bytes, two sizes of 4), so 18 more
        // than the image. The assertion below guards this sum.
        const auto size = static_cast<std::uint32_t>(image.size() + segment_size);
        const std::string app0 =
            Segment(0xE0, "AVI1" + std::string(2, '\0') + jpeg_builder::Be32(size) + jpeg_builder::Be32(size));
        const std::string field = Insert_After_Soi(image, {app0});
        ASSERT_EQ(field.size(), size);
        const auto feed = run(field + field);
        EXPECT_EQ(feed->Field(StreamKind::Video, "ScanType"), "Interlaced");
        EXPECT_EQ(feed->Field(StreamKind::Video, "Height"), "96");
    }
}

TEST(JpegSegments, ExtendedXmpReassembly) {
    const trelvox_test::Trace_On trace;
    std::string packet = Packet("", "<dc:title><rdf:Alt><rdf:li>Far</rdf:li></rdf:Alt></dc:title>");
    // The padding pushes the title beyond byte 140000, into the last chunk, which starts at
    // 130000. The title can therefore be found only if all three chunks are joined.
    packet.insert(packet.find("<dc:title>"), std::string(140000, ' '));
    const auto size = static_cast<std::uint32_t>(packet.size());
    const std::string guid(32, 'A');
    // Covers the bytes from "from" up to but not including "to". Each chunk repeats the same
    // identifier and full size; 65000 bytes leave room for the header within a segment's 16-bit
    // length.
    const auto chunk = [&](std::uint32_t from, std::uint32_t to) {
        return jpeg_builder::Extended_Xmp_App1(guid, size, from, packet.substr(from, to - from));
    };
    {
        Jpeg_Run run;
        run.Run(Insert_After_Soi(Image(), {chunk(0, 65000), chunk(65000, 130000), chunk(130000, size)}));
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Far");
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "XMP metadata"), 3u);
    }
    {
        Jpeg_Run run;
        // Chunks are not sorted. The one at 65000 comes before any start, and after the chunk at 0
        // the next offset is 130000 where 65000 is due, so both gaps are traced and no title
        // results.
        run.Run(Insert_After_Soi(Image(), {chunk(65000, 130000), chunk(0, 65000), chunk(130000, size)}));
        EXPECT_NE(run.Trace.find("(Missing start of content)"), std::string::npos);
        EXPECT_NE(run.Trace.find("(Missing intermediate content)"), std::string::npos);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "");
    }
    {
        // A full length of 4 GiB that never arrives: held, never read, no more memory than the chunks.
        Jpeg_Run run;
        run.Run(
            Insert_After_Soi(Image(), {jpeg_builder::Extended_Xmp_App1(guid, 0xFFFFFFFF, 0, packet.substr(0, 60000))}));
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "");
        EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "64");
    }
}

TEST(JpegSegments, C2paInApp11Packets) {
    const trelvox_test::Trace_On trace;
    const std::string store = jumbf_writer::Manifest_Store();
    {
        Jpeg_Run run;
        // A third of the size plus one is enough to cover the store in three pieces: 1000 bytes
        // would split into 334, 334 and 332.
        run.Run(Insert_After_Soi(Image(), jumbf_writer::App11_Segments(store, 1, store.size() / 3 + 1)));
        EXPECT_EQ(run.Field(StreamKind::General, "C2PA_Present"), "Yes") << run.Trace;
        for (const char* name : {"C2PA Manifest", "C2PA Claim", "C2PA Claim Signature", "C2PA Assertion Store"})
            EXPECT_NE(run.Trace.find(name), std::string::npos) << name;
    }
    {
        std::vector<std::string> segments = jumbf_writer::App11_Segments(store, 7, store.size() / 3 + 1);
        // Without its first piece the store cannot begin, so the remaining ones must not be taken
        // for a manifest.
        segments.erase(segments.begin());
        Jpeg_Run run;
        run.Run(Insert_After_Soi(Image(), segments));
        EXPECT_NE(run.Trace.find("(Missing start of content)"), std::string::npos);
        EXPECT_EQ(run.Field(StreamKind::General, "C2PA_Present"), "");
    }
}

TEST(JpegSegments, GainMapMetadata) {
    Jpeg_Run run;
    run.Run(Insert_After_Soi(Image(), {jpeg_builder::Gain_Map_App2(jpeg_builder::Gain_Map_Metadata(true))}));
    EXPECT_EQ(run.Field(StreamKind::Image, "GainMap_Max"), "4 / 4 / 4");
    EXPECT_EQ(run.Field(StreamKind::Image, "GainMap_AlternateHeadroom"), "2");
    EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "JPEG");
    // The metadata adds its fields to the image that carries it and opens no second Image stream.
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u);
    ASSERT_TRUE(run.Parser.GainMap_Metadata_Record);
    EXPECT_EQ(run.Parser.GainMap_Metadata_Record->is_multichannel, 1);
}

TEST(JpegSegments, PhotoshopThumbnail) {
    const std::string thumbnail = Image();
    Jpeg_Run run;
    run.Run(Insert_After_Soi(Image(),
                             {jpeg_builder::Photoshop_App13(jpeg_builder::Thumbnail_Resource(thumbnail, 64, 48))}));
    // The main image keeps index 0 and the thumbnail follows as a stream of its own, so the count
    // is asserted before index 1 is read.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 2u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Format", 0), "JPEG");
    EXPECT_EQ(run.Field(StreamKind::Image, "Type", 1), "Thumbnail");
    EXPECT_EQ(run.Field(StreamKind::Image, "Format", 1), "JPEG");
}

TEST(JpegSegments, XmpPacketRecords) {
    const std::string directory =
        "<Container:Directory><rdf:Seq><rdf:li><Container:Item Item:Semantic=\"Primary\" Item:Mime=\"image/jpeg\"/>"
        "</rdf:li><rdf:li><Container:Item Item:Semantic=\"GainMap\" Item:Mime=\"image/jpeg\" Item:Length=\"500\"/>"
        "</rdf:li><rdf:li><Container:Item Item:Semantic=\"Depth\" Item:Mime=\"image/png\" Item:Length=\"70\"/>"
        "</rdf:li></rdf:Seq></Container:Directory>";
    Jpeg_Run run;
    run.Run(Insert_After_Soi(
        Image(), {jpeg_builder::Xmp_App1(Packet("hdrgm:GainMapMax=\"2.5\" xmp:CreatorTool=\"tool\"", directory))}));
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Application"), "tool");
    ASSERT_TRUE(run.Parser.Gm_Data_Record);
    EXPECT_FLOAT_EQ(run.Parser.Gm_Data_Record->GainMapMax[0], 2.5F);
    // The packet gives one GainMapMax and no gamma at all, so this value is the default.
    EXPECT_FLOAT_EQ(run.Parser.Gm_Data_Record->Gamma[1], 1.0F);
    EXPECT_EQ(run.Parser.Primary_Item_Semantic, "Primary");
    // The primary item is kept apart, which leaves two of the three. They are indexed by offset,
    // the sum of the lengths before them: GainMap at 0, Depth at 500 because the gain map's length
    // is 500.
    ASSERT_EQ(run.Parser.GContainer_Items.size(), 2u);
    EXPECT_EQ(run.Parser.GContainer_Items[0].Xmp_Semantic, "GainMap");
    EXPECT_EQ(run.Parser.GContainer_Items[0].Xmp_Source, "GContainer XMP");
    EXPECT_EQ(run.Parser.GContainer_Items[500].Mime, "image/png");
}

// Thumbnails of Photoshop resources that hold images with thumbnails, 30 deep: the nesting stops, nothing hangs.
TEST(JpegSegments, NestedPhotoshopThumbnails) {
    std::string image = Image();
    // Each round wraps the previous result in a fresh copy of the fixture, so the last image built
    // is the outermost. At 1434 bytes a copy, the 30 copies inside the outer segment take about
    // 43000 bytes, within the 65535 a segment length can state.
    for (int level = 0; level < 30; ++level)
        image = Insert_After_Soi(Image(),
                                 {jpeg_builder::Photoshop_App13(jpeg_builder::Thumbnail_Resource(image, 64, 48))});
    Jpeg_Run run;
    run.Run(image);
    EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "JPEG");
    EXPECT_EQ(run.Field(StreamKind::Image, "Type", 1), "Thumbnail");
    // Following every level would give 31 images. The bound only proves that descent ends early
    // and does not fix the depth at which it does.
    EXPECT_LT(run.Parser.Count_Streams(StreamKind::Image), 30u);
}

} // namespace jpeg_segments_test
