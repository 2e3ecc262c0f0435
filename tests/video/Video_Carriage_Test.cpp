// The video and metadata parsers of this folder reached through the containers: H.263 in 3GP, AVS in program
// streams, AVS3 in transport streams and Matroska, and an HDR Vivid document as MXF essence.
#include "parsers/shared/Colour_Names.h"
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "parsers/container/mpegsys/File_MpegTs.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "support/Avs_Writer.h"
#include "support/Box_Writer.h"
#include "support/Ebml_Writer.h"
#include "support/Klv_Writer.h"
#include "support/Parser_Run.h"
#include "support/Ts_Writer.h"

#include <gtest/gtest.h>

#include <string>

namespace video_carriage_test {

using orbicle::StreamKind;
namespace aw = avs_writer;

namespace {

// The sequence header is written once, in front, and every picture is a picture header with one
// slice. A parser that joined the stream later would find no sequence header to describe it from.
std::string Avs_Elementary(std::size_t pictures) {
    std::string stream = aw::Avs_Sequence_Header({});
    for (std::size_t k = 0; k < pictures; ++k)
        stream += aw::Avs_Picture_Header({}) + aw::Slice(0x01, 400);
    return stream;
}

std::string Avs3_Elementary(std::size_t pictures) {
    std::string stream = aw::Avs3_Sequence_Header({}) + aw::Avs3_Display_Extension(9, 16, 8);
    for (std::size_t k = 0; k < pictures; ++k)
        stream += aw::Avs3_Picture_Header({}) + aw::Slice(0x00, 400);
    return stream;
}

// The video is cut every 1000 bytes without regard to its start codes, so a header or slice may
// straddle two PES packets and the parser has to join them again. The last argument of the packets
// grows by 3600, which is 40 ms on the 90 kHz clock of MPEG systems.
std::string Program_Stream(const std::string& video) {
    std::string program = ts_writer::Pack_Header(0, 25200) + ts_writer::System_Header(0, 1, std::string("\xE0", 1));
    for (std::size_t at = 0, k = 0; at < video.size(); at += 1000, ++k)
        program += ts_writer::Pack_Header(k * 300, 25200) +
                   ts_writer::Pes_Packet(0xE0, video.substr(at, 1000), 90000 + k * 3600);
    // The explicit length is needed: the literal begins with zero bytes, and the one-argument
    // constructor would stop at the first of them and append nothing.
    return program + std::string("\x00\x00\x01\xB9", 4);
}

std::string Transport_Stream(const std::string& video, std::uint8_t stream_type, const std::string& descriptors) {
    using namespace ts_writer;
    Writer writer;
    // The tables come before the first PES packet and are written once. The PAT sends program 1 to
    // PID 0x100, and the PMT found there declares the video on PID 0x101, the PID used for the
    // packets below.
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{stream_type, 0x101, descriptors}})));
    // Packet k is stamped 90000 + k * 3600 in 90 kHz units, while the clock value is k * 3600 *
    // 300 in 27 MHz units. Both advance by 40 ms for each 2000 bytes.
    for (std::size_t at = 0, k = 0; at < video.size(); at += 2000, ++k)
        writer.Pes(0x101, Pes_Packet(0xE0, video.substr(at, 2000), 90000 + k * 3600), k * 3600 * 300);
    return writer.Bytes;
}

} // namespace

TEST(VideoCarriage, H263In3gp) {
    trelvox_test::Container_Run<orbicle::File_Mpeg4> run(1.0F);
    run.Run(trelvox_test::Read_Fixture("h263-qcif-10.3gp"));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "H.263");
    EXPECT_EQ(run.Field(StreamKind::Video, "ChromaSubsampling"), "4:2:0");
    EXPECT_EQ(run.Field(StreamKind::Video, "BitDepth"), "8");
    EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), "YUV");
}

// A video stream of a program stream without a known type is offered to the candidates of its probe list.
TEST(VideoCarriage, AvsInProgramStream) {
    const std::string avs = Avs_Elementary(40); // accepted at its 30th picture
    trelvox_test::Container_Run<orbicle::File_MpegPs> ps(1.0F);
    ps.Run(Program_Stream(avs));
    EXPECT_EQ(ps.Field(StreamKind::Video, "Format"), "AVS Video") << ps.All_Fields();
    EXPECT_EQ(ps.Field(StreamKind::Video, "Format_Profile"), "Base@4.2");
    EXPECT_EQ(ps.Field(StreamKind::Video, "Width"), "720");
}

TEST(VideoCarriage, Avs3InTransportStreamAndMatroska) {
    const std::string avs3 = Avs3_Elementary(12);
    trelvox_test::Container_Run<orbicle::File_MpegTs> ts(1.0F);
    // Stream type 0xD4 is in the user private range of MPEG-2 systems, so the registration
    // descriptor (tag 0x05) goes with it to name the format.
    ts.Run(Transport_Stream(avs3, 0xD4, ts_writer::Descriptor(0x05, "AVSV")));
    EXPECT_EQ(ts.Field(StreamKind::Video, "Format"), "AVS3 Video") << ts.All_Fields();
    EXPECT_EQ(ts.Field(StreamKind::Video, "Format_Profile"), "Main 10-bit@6.0.60");

    namespace ew = ebml_writer;
    ew::Track_Layout track;
    track.Codec_Id = "V_AVS3";
    track.Width = 1920;
    track.Height = 1080;
    std::string blocks;
    const std::string sequence = aw::Avs3_Sequence_Header({});
    // Only the first block holds the sequence header, and the test puts neither a bit depth nor
    // codec private data in the track. The block times run 0, 40, 80, 120, 160, inside the signed
    // 16 bits that Matroska gives a block.
    for (int k = 0; k < 5; ++k) {
        ew::Block_Layout block;
        block.Timecode = static_cast<std::int16_t>(k * 40);
        block.Frames = {(k == 0 ? sequence : std::string()) + aw::Avs3_Picture_Header({}) + aw::Slice(0x00, 200)};
        blocks += ew::Simple_Block(block);
    }
    const std::string file =
        ew::Ebml_Header() +
        ew::Segment(ew::Info({}) + ew::Element(ew::id::Tracks, ew::Track_Entry(track)) + ew::Cluster(0, blocks));
    trelvox_test::Container_Run<orbicle::File_Mk> mkv(1.0F);
    mkv.Run(file);
    EXPECT_EQ(mkv.Field(StreamKind::Video, "Format"), "AVS3 Video");
    EXPECT_EQ(mkv.Field(StreamKind::Video, "BitDepth"), "10") << mkv.All_Fields();
}

// The colour box of an "avs3" sample entry: matrix 8 is named as the common table's 9.
TEST(VideoCarriage, Avs3ColourBoxInMp4) {
    trelvox_test::Dv_Movie_Options options;
    options.Sample_Entry_Code = "avs3";
    // Four letters, three 16-bit big-endian values (9, 16, 8) and a last byte make 11 bytes. The
    // length must be given because the literal contains zeros.
    const std::string nclx = std::string("nclx\0\x09\0\x10\0\x08\0", 11);
    options.Sample_Entry_Boxes = trelvox_test::Box("colr", nclx);
    trelvox_test::Container_Run<orbicle::File_Mpeg4> run(1.0F);
    // The media data is all zeros and offers no sequence header, which leaves the colour box as
    // the source of the matrix.
    run.Run(trelvox_test::Make_Dv_Movie(std::string(144000 * 2, '\0'), options));
    EXPECT_EQ(run.Field(StreamKind::Video, "matrix_coefficients"), orbicle::Get_Matrix_Coefficients_Name(9))
        << run.All_Fields();
}

TEST(VideoCarriage, HdrVividDocumentAsMxfEssence) {
    std::string file = klv_writer::Dv_File({trelvox_test::Read_Fixture("hdrvivid/global-data.xml")});
    const std::string dv_key = klv_writer::Bytes(klv_writer::Essence_Key(0x18, 0x01, 0x02, 0x01));
    const std::string vivid_key =
        klv_writer::Bytes(klv_writer::Key_From_Hex("06.0E.2B.34.01.02.01.01.0E.23.06.07.01.01.01.01"));
    const std::size_t at = file.find(dv_key);
    // Without the key, find gives npos and the replace below would throw std::out_of_range; the
    // assertion ends the test first with a clear failure.
    ASSERT_NE(at, std::string::npos);
    // Exactly as many bytes are overwritten as are put in, 16 for the key above, so the KLV
    // lengths and offsets after it stay valid. Only the first DV key found is changed.
    file.replace(at, vivid_key.size(), vivid_key);
    trelvox_test::Container_Run<orbicle::File_Mxf> run(1.0F);
    run.Run(file);
    // The text of all fields is searched, which keeps the test independent of the stream kind that
    // holds them.
    EXPECT_NE(run.All_Fields().find("HDR_Format: HDR Vivid Metadata"), std::string::npos) << run.All_Fields();
    EXPECT_NE(run.All_Fields().find("HDR_Format_Version: 1.0"), std::string::npos);
}

} // namespace video_carriage_test
