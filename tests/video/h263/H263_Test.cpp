// H.263 on ffmpeg's streams and on pictures of the H.263 writer: acceptance after the pictures a parse speed asks for,
// buffers of any size, PLUSPTYPE with custom formats and pixel aspect ratios, temporal order and synchronisation.
#include "core/Orbicle_Internal.h"
#include "parsers/video/h263/File_H263.h"
#include "support/H263_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace h263_test {

using orbicle::StreamKind;
using H263_Run = trelvox_test::Container_Run<orbicle::File_H263>;
namespace hw = h263_writer;

namespace {

// Sets nothing but the temporal reference, so the format and the other header fields are the
// writer's defaults. The reference is an 8-bit clock count, which is why the cases below may run
// from 250 on to 4.
hw::Picture Qcif(std::uint8_t temporal_reference) {
    hw::Picture p;
    p.Temporal_Reference = temporal_reference;
    return p;
}

// Source format 7 is the value that announces PLUSPTYPE in H.263. With ufep 1 the header carries
// the format itself; with 0 it leaves it out and the parser has to know it from an earlier
// picture.
hw::Picture Plus(std::uint8_t temporal_reference, std::uint8_t ufep) {
    hw::Picture p;
    p.Temporal_Reference = temporal_reference;
    p.Source_Format = 7;
    p.Ufep = ufep;
    return p;
}

std::string Stream(const std::vector<hw::Picture>& pictures) {
    std::string stream;
    for (const hw::Picture& p : pictures)
        stream += hw::Picture_Header(p);
    return stream;
}

} // namespace

TEST(H263, QcifStreamIsAcceptedAfterEightPictures) {
    const trelvox_test::Legacy_On legacy; // "Codec"
    const std::string stream = trelvox_test::Read_Fixture("h263-qcif-10.h263");
    // The result must not depend on how the input is cut: buffers of 7 bytes split picture
    // headers, those of 0x40000 bytes hold many pictures.
    for (const std::size_t chunk : {std::size_t(7), std::size_t(1000), std::size_t(0x40000)}) {
        H263_Run run(0.5F);
        run.Run(stream, orbicle::No_Value, chunk);
        ASSERT_TRUE(run.Parser.Is_Accepted()) << chunk;
        EXPECT_EQ(run.Parser.Frame_Count, 8U) << chunk;
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "H.263") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Video, "Codec"), "H.263") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "176") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "144") << chunk;
        // QCIF has pixels of 12:11, and 12 / 11 = 1.0909, shown as 1.091.
        EXPECT_EQ(run.Field(StreamKind::Video, "PixelAspectRatio"), "1.091") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), "YUV") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Video, "ChromaSubsampling"), "4:2:0") << chunk;
        EXPECT_EQ(run.Field(StreamKind::Video, "BitDepth"), "8") << chunk;
    }
}

// ffmpeg at 3 pictures per second: temporal references step by 10 on the 29.97 Hz clock. Raw and in 3GP (where the
// sample entry alone described the track) the stream is recognised with its size.
TEST(H263, LowRateStreamRawAndIn3gp) {
    H263_Run run(0.5F);
    run.Run(trelvox_test::Read_Fixture("h263-3fps.h263"));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Count, 8U);
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "176");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "144");

    orbicle::Orbicle_Internal library;
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/h263-3fps.3gp");
    ASSERT_NE(library.Open_File(path), 0U);
    const auto video = [&library](const char16_t* name) {
        return library.Get_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8();
    };
    EXPECT_EQ(video(u"Format"), "H.263");
    EXPECT_EQ(video(u"Width"), "176");
    EXPECT_EQ(video(u"Height"), "144");
    EXPECT_EQ(video(u"FrameRate"), "3.000");
    EXPECT_EQ(video(u"FrameCount"), "9");
}

TEST(H263, PlusPtypeCustomFormat) {
    H263_Run run(0.5F);
    run.Run(trelvox_test::Read_Fixture("h263p-320x240-10.h263"));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "320");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "240");
    EXPECT_EQ(run.Field(StreamKind::Video, "PixelAspectRatio"), "1.000");
}

// The step between two temporal references is taken modulo 256 and passes from 1 to 127. From 250
// to 4 it is 10; from 10 to 5 it is 251, which is out of order, as are 0 and 128. A picture out of
// order sets the count to 0 and does not become the base: in 10, 5, 4, 14 the count restarts at 4
// and ends at 2, whereas with 5 as base 4 would fail too.
TEST(H263, PictureOrderAndFormats) {
    hw::Picture epar = Plus(0, 1);
    // Code 15 means that the ratio follows as an explicit width and height, here 16:15.
    epar.Par_Code = 15;
    epar.Par_Width = 16;
    epar.Par_Height = 15;
    const struct {
        const char* Name;
        std::vector<hw::Picture> Pictures;
        std::uint64_t Counted;
        const char* Message;
    } cases[] = {
        {"10 then 5", {Qcif(10), Qcif(5)}, 0, "Out of Order"},
        {"10 then 19", {Qcif(10), Qcif(19)}, 2, nullptr},
        {"steps of 10 across the wrap", {Qcif(240), Qcif(250), Qcif(4), Qcif(14)}, 4, nullptr},
        {"a step of 127", {Qcif(0), Qcif(127)}, 2, nullptr},
        {"a step of 128", {Qcif(0), Qcif(128)}, 0, "Out of Order"},
        {"10 then 10", {Qcif(10), Qcif(10)}, 0, "Out of Order"},
        {"a new base after a picture out of order", {Qcif(10), Qcif(5), Qcif(4), Qcif(14)}, 2, "Out of Order"},
        {"UFEP 2", {Qcif(0), Plus(1, 2)}, 1, nullptr},
        {"UFEP 0 after UFEP 1", {Plus(0, 1), Plus(1, 0)}, 2, nullptr},
        {"first UFEP 0", {Plus(0, 0)}, 0, "Source_Format"},
        {"EPAR", {epar, Plus(1, 0)}, 2, nullptr},
    };
    for (const auto& c : cases) {
        const trelvox_test::Trace_On trace;
        H263_Run run(1.0F);
        run.Run(Stream(c.Pictures));
        EXPECT_EQ(run.Parser.Frame_Count, c.Counted) << c.Name;
        // A null message leaves only the count checked; it does not claim that the trace is empty.
        if (c.Message) {
            EXPECT_NE(run.Trace.find(c.Message), std::string::npos) << c.Name;
        }
    }
}

TEST(H263, FieldsOfCustomPictures) {
    hw::Picture epar = Plus(0, 1);
    epar.Par_Code = 15;
    epar.Par_Width = 16;
    epar.Par_Height = 15;
    H263_Run run(0.1F); // two pictures
    // The second picture has ufep 0 and brings no format, so the fields checked below rest on the
    // first one. 16 / 15 = 1.0667 gives 1.067.
    run.Run(Stream({epar, Plus(1, 0)}));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::Video, "PixelAspectRatio"), "1.067");
    // The test sets no size: 320 is the writer's default for a custom format and changes with it.
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "320");
}

TEST(H263, FirstPictureAfterADiscontinuityPasses) {
    // Config and trace are handed over by address, so they are declared before the parser and
    // destroyed after it.
    orbicle::Analysis_Config config;
    std::string trace;
    orbicle::File_H263 parser;
    parser.Attach_Analysis(&config, &trace);
    parser.Blocks_Are_Whole = true;
    parser.Open_Input(orbicle::No_Value);
    // From 10 to 200 the step is 190, which would be out of order in one continuous stream. Both
    // pictures count because the discontinuity between them drops the old base.
    for (const std::uint8_t temporal_reference : {10, 200}) {
        const std::string picture = hw::Picture_Header(Qcif(temporal_reference));
        parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size());
        parser.Handle_Discontinuity();
    }
    EXPECT_EQ(parser.Frame_Count, 2U);
}

TEST(H263, SyncIssueResetsTheCount) {
    const trelvox_test::Trace_On trace;
    H263_Run run(1.0F);
    // The length of 7 is needed because the literal contains zero bytes. Two pictures are counted,
    // the loss of synchronisation clears them, and the last header brings the count to 1 instead
    // of 3.
    run.Run(Stream({Qcif(0), Qcif(1)}) + std::string("\0\0\x80\x02\x00\x00\x11", 7) + hw::Picture_Header(Qcif(2)));
    EXPECT_NE(run.Trace.find("Sync issue"), std::string::npos);
    EXPECT_EQ(run.Parser.Frame_Count, 1U);
}

TEST(H263, FourBytesNeverStartAPicture) {
    H263_Run run(1.0F);
    // The 22-bit start code, the 8-bit temporal reference and the first two bits of PTYPE fill
    // these 32 bits exactly, so the header breaks off inside PTYPE and nothing may be counted.
    run.Run(std::string("\0\0\x80\x02", 4));
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Count, 0U);
}

} // namespace h263_test
