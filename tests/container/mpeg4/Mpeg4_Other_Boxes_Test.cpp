// Files that share the box syntax without being ordinary movies (JPEG 2000, RED, Final Cut captions, QTCA), the
// boxes beside the movie (segment index, content credentials), and the protection, stereoscopic and spherical
// boxes of a video sample entry.
#include "Mpeg4_Test_Support.h"

#include "parsers/container/mpeg4/Mpeg4_Image_Names.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <map>

namespace mpeg4_test {
namespace mpeg4_other_boxes_test {
namespace {

using trelvox_test::Box;
using trelvox_test::Dv_Movie_Options;
using trelvox_test::Full_Box;
using trelvox_test::Make_Dv_Movie;
using trelvox_test::Ntsc_Dv_Movie_Options;

std::string U8(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

std::string Jp2(const std::string& jp2h_children) {
    return Box("jP  ", "\r\n\x87\n") + Box("ftyp", std::string("jp2 ") + U32(0) + "jp2 ") + Box("jp2h", jp2h_children);
}

std::string Ihdr(std::uint32_t height, std::uint32_t width, std::uint8_t bits) {
    return Box("ihdr", U32(height) + U32(width) + U16(3) + U8(bits) + U8(7) + U8(0) + U8(0));
}

// A DV movie whose video sample entry carries the given boxes.
std::string Movie_With_Entry_Boxes(const std::string& boxes) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Sample_Entry_Boxes = boxes;
    return Make_Dv_Movie(Ntsc_Frames(1), options);
}

std::string Raw_Deflate(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string Float_Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

TEST(Mpeg4OtherBoxes, Jpeg2000File) {
    Mpeg4_Run run;
    run.Run(Read_Fixture("still-64x48.jp2"));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "JPEG 2000");
    EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "JPEG 2000");
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "64");
    EXPECT_EQ(run.Field(StreamKind::Image, "Height"), "48");
    EXPECT_EQ(run.Field(StreamKind::Image, "BitDepth"), "8");
    EXPECT_EQ(run.Field(StreamKind::Image, "ColorSpace"), "RGB");

    struct Case {
        const char* Name;
        std::string Children;
        std::map<std::string, std::string> Expected;
    };
    const Case cases[] = {
        {"bits 7", Ihdr(480, 640, 7), {{"Width", "640"}, {"Height", "480"}, {"BitDepth", "8"}}},
        {"bits 255", Ihdr(480, 640, 255), {{"Width", "640"}, {"BitDepth", ""}}},
        {"short profile",
         Ihdr(4, 4, 7) + Box("colr", U8(2) + U8(0) + U8(0) + std::string(100, 'p')),
         {{"ColorSpace", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Trace_On trace;
        Mpeg4_Run one;
        one.Run(Jp2(c.Children));
        ASSERT_EQ(one.Parser.Count_Streams(StreamKind::Image), 1u);
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(one.Field(StreamKind::Image, name.c_str()), value) << name;
        if (std::string(c.Name) == "short profile") {
            EXPECT_NE(one.Trace.find("ICC profile"), std::string::npos);
        }
    }
}

// Each sample of a Motion JPEG 2000 track is a JPEG 2000 file whose header repeats the first one's: read whole, the
// track keeps one width, height, bit depth and colour space.
TEST(Mpeg4OtherBoxes, Jpeg2000TrackSamplesRepeatTheirHeader) {
    for (const float speed : {0.5F, 1.0F}) {
        SCOPED_TRACE(speed);
        Mpeg4_Run run(speed);
        run.Run(Read_Fixture("j2k-3.mov"));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u) << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "32");
        EXPECT_EQ(run.Field(StreamKind::Video, "Width_Original"), "");
        EXPECT_EQ(run.Field(StreamKind::Video, "BitDepth"), "8");
        EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), "");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "3");
    }
}

TEST(Mpeg4OtherBoxes, RedHeaderEndsTheParse) {
    Mpeg4_Run run;
    run.Run(Box("RED2", std::string(32, 'r')) + Box("mdat", std::string(100, 'x')));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "R3D");
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "Version 2");
    EXPECT_TRUE(run.Parser.Is_Finished());
}

// Each byte pair of a caption box is fed to its channel's parser with one frame period of CEA-608 (1001/30000 s),
// or with its share of the sample's duration when that is shorter; a last odd byte is not fed. Both channels end as
// Text streams.
TEST(Mpeg4OtherBoxes, FinalCutCaptionBoxes) {
    Mpeg4_Run run;
    const std::string pairs = std::string("\x94\x20\x94\x20\xC1\xC2", 6);
    const std::string file = Box("cdat", pairs) + Box("cdat", pairs.substr(0, 5)) + Box("cdt2", pairs);
    run.Open(file);
    run.Parser.Timing_Current.DTS = 1000;
    run.Parser.Timing_Current.Duration = 3000;
    run.Feed_From(0);
    ASSERT_EQ(run.Parser.Tracks.size(), 2u);
    ASSERT_EQ(run.Parser.Tracks[1].Parsers.size(), 1u);
    ASSERT_EQ(run.Parser.Tracks[2].Parsers.size(), 1u);
    EXPECT_EQ(run.Parser.Tracks[1].Parsers.front()->Timing_Current.Duration, 1500u);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Final Cut EIA-608");
    run.Parser.Finalize_Input();
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 0), "608-1");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 1), "608-2");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode", 1), "Final Cut");

    Mpeg4_Run held; // a sample held for a second: its pairs at its start, a frame apart
    held.Open(Box("cdat", pairs));
    held.Parser.Timing_Current.DTS = 1000;
    held.Parser.Timing_Current.Duration = 1000000000;
    held.Feed_From(0);
    ASSERT_EQ(held.Parser.Tracks[1].Parsers.size(), 1u);
    EXPECT_EQ(held.Parser.Tracks[1].Parsers.front()->Timing_Current.Duration, 33366667u);
}

TEST(Mpeg4OtherBoxes, SegmentIndexPackageAndCredentials) {
    {
        // Two references declared, one held.
        const std::string sidx =
            Full_Box("sidx", 0, 0,
                     U32(1) + U32(1000) + U32(0) + U32(0) + U16(0) + U16(2) + U32(100) + U32(1000) + U32(0x90000000));
        Mpeg4_Run run;
        run.Run(Box("ftyp", std::string("iso6") + U32(0) + "iso6") + sidx);
        EXPECT_NE(run.All_Fields().find("reference_counts"), std::string::npos) << run.All_Fields();
    }
    {
        Mpeg4_Run run;
        run.Run(Box("pckg", "data"));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "MPEG-4");
        EXPECT_EQ(run.Field(StreamKind::General, "CodecID"), "QTCA");
    }
    {
        // A manifest box with nothing after its header: read up to its end, nothing merged from a parser that has
        // no data.
        const std::array<std::uint8_t, 16> c2pa = {0xD8, 0xFE, 0xC3, 0xD6, 0x1B, 0x0E, 0x48, 0x3C,
                                                   0x92, 0x97, 0x58, 0x28, 0x87, 0x7E, 0xC4, 0x81};
        const Trace_On trace;
        Mpeg4_Run run;
        run.Run(Movie_With_Entry_Boxes("") +
                trelvox_test::Uuid_Box(c2pa, U32(0) + "manifest" + std::string(1, '\0') + U8(0) + U64(0)));
        EXPECT_NE(run.Trace.find("C2PA"), std::string::npos);
        EXPECT_NE(run.Trace.find("box_purpose"), std::string::npos);
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
}

TEST(Mpeg4OtherBoxes, ProtectionBoxes) {
    // An encrypted entry: the original format names the codec; an unknown one only adds its code.
    struct Case {
        const char* Name;
        std::string Code;
        const char* Format;
    };
    // Without a row the format is left to the completion, which shows the codec identifiers.
    const Case cases[] = {{"known code", "avc1", "AVC"}, {"unknown code", "zzzz", "encv / zzzz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Sample_Entry_Code = "encv";
        options.Sample_Entry_Boxes = Box("sinf", Box("frma", c.Code));
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(Ntsc_Frames(1), options));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), c.Format) << run.All_Fields();
        EXPECT_NE(run.Field(StreamKind::Video, "CodecID").find(c.Code), std::string::npos);
    }
    const Trace_On trace;
    Mpeg4_Run run;
    run.Run(Movie_With_Entry_Boxes(
        Box("sinf", Full_Box("imif", 1, 0, "abcd") + Full_Box("schm", 0, 1, "cenc" + U32(0x10000) + "urn:x"))));
    EXPECT_NE(run.Trace.find("(Unknown)"), std::string::npos);
    EXPECT_NE(run.Trace.find("scheme_uri"), std::string::npos);
}

TEST(Mpeg4OtherBoxes, StereoAndSphericalBoxes) {
    struct Case {
        const char* Name;
        std::string Boxes;
        std::map<std::string, std::string> Expected;
    };
    const std::string half = U32(0x80000000);
    const Case cases[] = {
        {"st3d 2",
         Full_Box("st3d", 0, 0, U8(2)),
         {{"MultiView_Count", "2"}, {"MultiView_Layout", "Side by Side (left eye first)"}}},
        {"st3d 7", Full_Box("st3d", 0, 0, U8(7)), {{"MultiView_Layout", "7"}}},
        {"st3d 0", Full_Box("st3d", 0, 0, U8(0)), {{"MultiView_Count", ""}}},
        {"equi",
         Box("sv3d", Box("proj", Full_Box("equi", 0, 0, half + half + half + half))),
         {{"Spatial", "Yes"},
          {"Spatial Format", "Spherical Video 2"},
          {"Spatial ProjectionType", "Equirectangular"},
          {"Spatial Equirectangular bounds_top", "0.500"},
          {"Spatial Equirectangular bounds_right", "0.500"}}},
        {"cbmp",
         Box("sv3d", Box("proj", Full_Box("cbmp", 0, 0, U32(1) + U32(2)))),
         {{"Spatial ProjectionType", "Cubemap"}, {"Spatial Cubemap Layout", "1"}, {"Spatial Cubemap Padding", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mpeg4_Run run;
        run.Run(Movie_With_Entry_Boxes(c.Boxes));
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(StreamKind::Video, name.c_str()), value) << name << "\n" << run.All_Fields();
    }
}

// A mesh of one coordinate (1-bit deltas): the first vertex takes index 0 five times; the second moves x below 0,
// which stays invalid. Deflated, the same mesh is read by a nested parser.
TEST(Mpeg4OtherBoxes, MeshProjection) {
    // Vertex 1: five deltas 0 (bits 00000); vertex 2: x delta 1 (zigzag -1), others 0 (bits 10000); padding.
    const std::string mesh = Box("mesh", U32(1) + Float_Bits(0.5F) + U32(2) + U8(0x04) + U8(0x00) + U32(1) + U8(0) +
                                             U8(0) + U32(2) + U8(0x20));
    const std::string expected_values = "x 0.500000 y 0.500000 z 0.500000 u 0.500000 v 0.500000 y 0.500000 z "
                                        "0.500000 u 0.500000 v 0.500000";
    for (const bool deflated : {false, true}) {
        SCOPED_TRACE(deflated);
        const std::string mshp = deflated ? Full_Box("mshp", 0, 0, U32(0) + "dfl8" + Raw_Deflate(mesh))
                                          : Full_Box("mshp", 0, 0, U32(0) + "raw " + mesh);
        Mpeg4_Run run;
        run.Run(Movie_With_Entry_Boxes(Box("sv3d", Box("proj", mshp))));
        EXPECT_EQ(run.Field(StreamKind::Video, "Spatial Mesh Encoding"), deflated ? "dfl8" : "raw ");
        EXPECT_EQ(run.Field(StreamKind::Video, "Spatial Mesh Vertex_Count"), "2") << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Video, "Spatial Mesh Vertex_Values"), expected_values);
        EXPECT_EQ(run.Field(StreamKind::Video, "Spatial Mesh Vertex_List_IndexType"), "Triangles");
        EXPECT_EQ(run.Field(StreamKind::Video, "Spatial Mesh Vertex_List_Indices"), "0 1");
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
    {
        // Inflated bytes count with the compressed movie headers' against one bound: with almost all of it taken,
        // the mesh is not read.
        Mpeg4_Run run;
        run.Parser.Cmvd_Bytes_Held = orbicle::File_Mpeg4::Inflated_Bytes_Maximum - 1000;
        run.Run(Movie_With_Entry_Boxes(
            Box("sv3d", Box("proj", Full_Box("mshp", 0, 0, U32(0) + "dfl8" + Raw_Deflate(mesh))))));
        EXPECT_EQ(run.Field(StreamKind::Video, "Spatial Mesh Encoding"), "dfl8");
        EXPECT_EQ(run.Field(StreamKind::Video, "Spatial Mesh Vertex_Count"), "");
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
    // A stream that is no deflate data: nothing read from it.
    Mpeg4_Run run;
    run.Run(Movie_With_Entry_Boxes(Box("sv3d", Box("proj", Full_Box("mshp", 0, 0, U32(0) + "dfl8" + "\xFF\xFF")))));
    EXPECT_EQ(run.Field(StreamKind::Video, "Spatial Mesh Vertex_Count"), "");
    EXPECT_EQ(run.Frames_Analysed(), 1u);
}

TEST(Mpeg4OtherBoxes, ProjectionAndAuxiliaryNames) {
    EXPECT_EQ(orbicle::Get_Projection_Type_Name(1), "Equirectangular");
    EXPECT_EQ(orbicle::Get_Projection_Type_Name(4), "4");
    // Only the low 8 bits count.
    EXPECT_EQ(orbicle::Get_Projection_Type_Name(257), "Equirectangular");
    EXPECT_EQ(orbicle::Get_Projection_Type_Name(258), "Cubemap");
    EXPECT_STREQ(orbicle::Get_Auxiliary_Type_Name("urn:mpeg:hevc:2015:auxid:2"), "Depth");
    EXPECT_EQ(orbicle::Get_Auxiliary_Type_Name(std::string("urn:mpeg:hevc:2015:auxid:1\0", 27)), nullptr);
    EXPECT_EQ(orbicle::Get_Auxiliary_Type_Name("URN:mpeg:hevc:2015:auxid:1"), nullptr);
}

namespace mpeg4_rtmd_movie {

// The unity matrix of a movie or track header.
std::string Matrix() {
    return U32(0x10000) + U32(0) + U32(0) + U32(0) + U32(0x10000) + U32(0) + U32(0) + U32(0) + U32(0x40000000);
}

// A movie of one timed-metadata track ("meta" handler) whose sample entry has the code given, one sample per frame
// at 25 per second, the samples in the media data box right after "ftyp".
std::string Metadata_Movie(const std::string& code, const std::vector<std::string>& samples) {
    const std::string ftyp = Box("ftyp", std::string("qt  ") + U32(0) + "qt  ");
    std::string data;
    for (const std::string& sample : samples)
        data += sample;
    const std::string mdat = Box("mdat", data);
    const auto count = static_cast<std::uint32_t>(samples.size());
    std::string sizes;
    for (const std::string& sample : samples)
        sizes += U32(static_cast<std::uint32_t>(sample.size()));
    std::string hdlr = std::string("mhlr") + "meta" + std::string(12, '\0');
    trelvox_test::Put_Pascal(hdlr, "Timed Metadata Media Handler");
    const std::string stbl =
        Box("stbl", Full_Box("stsd", 0, 0, U32(1) + Box(code, std::string(6, '\0') + U16(1))) +
                        Full_Box("stts", 0, 0, U32(1) + U32(count) + U32(1)) +
                        Full_Box("stsc", 0, 0, U32(1) + U32(1) + U32(count) + U32(1)) +
                        Full_Box("stsz", 0, 0, U32(0) + U32(count) + sizes) +
                        Full_Box("stco", 0, 0, U32(1) + U32(static_cast<std::uint32_t>(ftyp.size() + 8))));
    const std::string minf =
        Box("minf", Full_Box("nmhd", 0, 0, "") +
                        Box("dinf", Full_Box("dref", 0, 0, U32(1) + Full_Box("alis", 0, 1, ""))) + stbl);
    const std::string mdia =
        Box("mdia", Full_Box("mdhd", 0, 0, U32(0) + U32(0) + U32(25) + U32(count) + U16(0) + U16(0)) +
                        Full_Box("hdlr", 0, 0, hdlr) + minf);
    const std::string tkhd = Full_Box("tkhd", 0, 3,
                                      U32(0) + U32(0) + U32(1) + U32(0) + U32(count * 24) + std::string(8, '\0') +
                                          U16(0) + U16(0) + U16(0) + U16(0) + Matrix() + U32(0) + U32(0));
    const std::string mvhd = Full_Box("mvhd", 0, 0,
                                      U32(0) + U32(0) + U32(600) + U32(count * 24) + U32(0x10000) + U16(0x100) +
                                          std::string(10, '\0') + Matrix() + std::string(24, '\0') + U32(2));
    return ftyp + mdat + Box("moov", mvhd + Box("trak", tkhd + mdia));
}

// A real-time metadata sample: a header (its first word is its size), then the lens unit acquisition-metadata set
// (SMPTE RDD 18) with the iris F-number and the lens attributes, then padding.
std::string Rtmd_Sample(std::uint16_t iris) {
    std::string set_items = U16(0x8000) + U16(2) + U16(iris) + U16(0x8007) + U16(6) + "Zoom 1";
    const std::string key("\x06\x0E\x2B\x34\x02\x53\x01\x01\x0C\x02\x01\x01\x01\x01\x00\x00", 16);
    std::string sample = U16(0x1C) + std::string(26, '\x01');
    sample += key + U8(0x83) + U8(0) + U16(static_cast<std::uint16_t>(set_items.size())) + set_items;
    return sample + std::string(64, '\0');
}

} // namespace mpeg4_rtmd_movie

// A Sony real-time metadata track: its samples go to the MXF parser, whose acquisition metadata become fields of the
// track's Other stream (runs of the values frame by frame).
TEST(Mpeg4OtherBoxes, RealTimeMetadataTrackIsReadAsAcquisitionMetadata) {
    using namespace mpeg4_rtmd_movie;
    const std::string movie =
        Metadata_Movie("rtmd", {Rtmd_Sample(0x8000), Rtmd_Sample(0x8000), Rtmd_Sample(0x4000), Rtmd_Sample(0x4000)});
    Mpeg4_Run run;
    run.Run(movie);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Other, "CodecID"), "rtmd");
    EXPECT_EQ(run.Field(StreamKind::Other, "IrisFNumber_FirstFrame"), "16.000000") << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Other, "IrisFNumber_Values"), "16.000000 / 64.000000");
    EXPECT_EQ(run.Field(StreamKind::Other, "IrisFNumber_FrameCounts"), "2 / 2");
    EXPECT_EQ(run.Field(StreamKind::Other, "LensAttributes_FirstFrame"), "Zoom 1");

    // A set announcing more bytes than its sample holds ends with its sample: the next samples are read.
    std::string cut = Rtmd_Sample(0x2000);
    cut[28 + 16 + 1] = '\x10';
    Mpeg4_Run cut_run;
    cut_run.Run(Metadata_Movie("rtmd", {cut, Rtmd_Sample(0x8000), Rtmd_Sample(0x8000)}));
    EXPECT_EQ(cut_run.Field(StreamKind::Other, "IrisFNumber_Values"), "16.000000") << cut_run.All_Fields();
    EXPECT_EQ(cut_run.Field(StreamKind::Other, "IrisFNumber_FrameCounts"), "2");

    // Another timed-metadata code gets no parser.
    Mpeg4_Run other;
    other.Run(Metadata_Movie("xyzw", {Rtmd_Sample(0x8000)}));
    EXPECT_EQ(other.Field(StreamKind::Other, "IrisFNumber_FirstFrame"), "");
}

} // namespace
} // namespace mpeg4_other_boxes_test
} // namespace mpeg4_test
