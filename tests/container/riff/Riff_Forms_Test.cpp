// The small RIFF forms, on bytes built here: a CD track file, QCP, SMV, MIDI, a DivX menu, the ancillary-packet form.
#include "support/Parser_Run.h"
#include "support/Riff_Writer.h"

#include "parsers/container/riff/File_Riff.h"

#include <gtest/gtest.h>

#include <string>

namespace riff_forms_test {

using namespace trelvox_test;
using namespace riff_writer;
using orbicle::StreamKind;

namespace {

using Riff_Run = Container_Run<orbicle::File_Riff>;

// The low three bytes of a little-endian 32-bit value come first, so cutting after them gives the
// 24-bit form. A value above 0xFFFFFF would lose its top byte without notice.
std::string U24_Le(std::uint32_t value) {
    return Le32(value).substr(0, 3);
}

} // namespace

TEST(RiffForms, CdTrackOfThreeMinutes) {
    // The last two fields are times stored as frame, second, minute and a spare byte: 2 seconds
    // for the start, 3 minutes for the length. The explicit lengths keep the zero bytes, at which
    // a plain literal would end.
    const std::string format = Le16(1) + Le16(5) + Le32(1234) + Le32(0) + Le32(0) + std::string("\x00\x02\x00\x00", 4) +
                               std::string("\x00\x00\x03\x00", 4);
    const std::string file = List("RIFF", "CDDA", Chunk("fmt ", format));
    Riff_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "CDDA");
    // 3 minutes at 75 frames a second are 13500 frames, and 13500 x 2352 bytes are 31752000. The
    // small track file is reported with the size of the sound it stands for.
    EXPECT_EQ(run.Field(StreamKind::General, "FileSize"), std::to_string(file.size() + 31752000));
    EXPECT_EQ(run.Field(StreamKind::Audio, "FrameCount"), "13500");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "180000");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Delay"), "2000");
}

TEST(RiffForms, QcelpGuidVariant) {
    // The rate fields agree: 35 bytes for 160 samples at 8000 Hz are 280 bits every 20 ms, which
    // is 14000 bits a second.
    std::string format = std::string("\x01\x00", 2) + std::string("\x42\x6D\x7F\x5E\x15\xB1\xD0\x11", 8) +
                         std::string(8, '\0') + Le16(1) + std::string(80, '\0') + Le16(14000) + Le16(35) + Le16(160) +
                         Le16(8000) + Le16(16) + Le32(0) + std::string(20, '\0');
    Riff_Run run;
    run.Run(List("RIFF", "QLCM", Chunk("fmt ", format)));
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "QCELP");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "8000");
}

TEST(RiffForms, SmvVersionTwo) {
    std::string header = std::string("SMV0", 4) + "V2" + "SMV";
    // No blocks follow the header, so the results come from it alone. The seventh value is one
    // less than the frame count, 99 for 100, and the fifth leaves out 3 bytes of each block: 100 x
    // (4093 + 3) = 409600.
    for (const std::uint32_t value :
         {176U, 144U, 16U, 1U, 4093U, 15U, 99U, 1U, 0U, 15U, 0x010101U, 0x010101U, 0x010101U, 0x010101U})
        header += U24_Le(value);
    Riff_Run run;
    run.Run(header);
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "100");
    EXPECT_EQ(run.Field(StreamKind::Video, "StreamSize"), "409600");
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Profile"), "SMV v2");
}

// The JPEG frame of the first SMV block describes the Video stream.
TEST(RiffForms, SmvBlockFrame) {
    const std::string jpeg = trelvox_test::Read_Fixture("j420.jpg");
    // A block is a 3-byte length, the JPEG and padding. The 100 spare bytes cover the length and
    // leave 97 of padding, and the header gets the block size less 3.
    const std::uint32_t block = static_cast<std::uint32_t>(jpeg.size()) + 100;
    std::string header = std::string("SMV0", 4) + "V2" + "SMV";
    for (const std::uint32_t value :
         {64U, 48U, 16U, 1U, block - 3, 25U, 1U, 1U, 0U, 15U, 0x010101U, 0x010101U, 0x010101U, 0x010101U})
        header += U24_Le(value);
    std::string blocks;
    for (int k = 0; k < 2; ++k)
        blocks += U24_Le(static_cast<std::uint32_t>(jpeg.size())) + jpeg + std::string(block - 3 - jpeg.size(), '\0');
    Riff_Run run;
    run.Run(header + blocks);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "JPEG");
    EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), "YUV");
    EXPECT_EQ(run.Field(StreamKind::Video, "ChromaSubsampling"), "4:2:0");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "2");
}

// Each form gets a run of its own, so nothing found in one can count in the next.
TEST(RiffForms, MidiTrackMenuAndAncillaryForm) {
    {
        // MIDI chunk sizes are big-endian.
        Riff_Run run;
        run.Run("MThd" + Be32(6) + Be16(0) + Be16(1) + Be16(96) + "MTrk" + Be32(8) + std::string(8, '\0'));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "MIDI");
    }
    {
        Riff_Run run;
        // The menu chunk comes after the RIFF list and outside its size, so it is found only if
        // parsing goes on past the end of the AVI form.
        run.Run(List("RIFF", "AVI ", Chunk("JUNK", std::string(4, '\0'))) + Chunk("menu", std::string(16, '\0')));
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1U);
        EXPECT_EQ(run.Field(StreamKind::Menu, "Format"), "DivX Menu");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0U);
    }
    {
        // As a GXF ancillary-data track runs it: without an ancillary parser there is nothing to report.
        Riff_Run run;
        run.Run(List("RIFF", "rcrd", Chunk("desc", std::string(8, '\0'))));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Ancillary media packets");
        // The counts are unsigned, so a sum of zero means that both are zero.
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Text) + run.Parser.Count_Streams(StreamKind::Other), 0U);
    }
}

} // namespace riff_forms_test
