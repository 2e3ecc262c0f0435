// A generic stream of chunk ID "dbmd": MXF reads it with the Dolby audio metadata parser and keeps that parser, whose
// Audio stream holds the Dolby Atmos metadata, for its finishing.
#include "Mxf_Test_Support.h"
#include "parsers/shared/Stream_Parsers.h"
#include "support/Klv_Writer.h"

#include <string>
#include <utility>
#include <vector>

namespace mxf_dbmd_test {

namespace {

using orbicle::File_Mxf;
using orbicle::StreamKind;

// The chunk: version 1.0.0.6, a Dolby Atmos metadata segment (tool "Renderer" 2.5.1, 25 fps), the end segment.
std::string Dbmd_Chunk() {
    // The pieces appended below add up to 32 + 64 + 15 + 28 + 29 = 168 bytes. Fields are found by
    // position, so a change to one piece must keep its width or everything after it shifts.
    std::string atmos(32, '\0');
    // The name is padded with NULs to a fixed 64 bytes, 8 + 56; a longer name needs less padding.
    atmos += std::string("Renderer") + std::string(56, '\0');
    // The explicit length keeps the count exact, as in the version literal below, whose embedded
    // NULs would otherwise end the string after one byte.
    atmos += std::string("\x02\x05\x01", 3) + std::string(12, '\0');
    atmos += std::string(1, '\x03') + std::string(1, '\xFF') + std::string(5, '\0') + std::string(21, '\0');
    atmos += std::string(1, '\0') + std::string(12, '\0') + std::string(1, '\x04') + std::string(15, '\0');
    // The version bytes run from lowest to highest, so 06 00 00 01 reads as 1.0.0.6. The segment
    // length is also low byte first: 168 gives A8 00. With the high byte fixed at zero, atmos must
    // stay below 256 bytes. That length leaves out the 5A byte that follows.
    return std::string("\x06\x00\x00\x01", 4) + std::string(1, '\x09') + std::string(1, static_cast<char>(atmos.size())) +
           std::string(1, '\0') + atmos + std::string(1, '\x5A') + std::string(1, '\0');
}

} // namespace

TEST(MxfDbmd, GenericStreamOfChunkDbmdIsKeptWithItsFields) {
    // Local tags from 0x8000 up are dynamic in MXF, so they mean nothing until the primer maps
    // them to full keys.
    const std::vector<std::pair<std::uint16_t, klv_writer::Key>> primer{
        {0x8000, klv_writer::Key_From_Hex("060E2B340101010E0402030801000000")},
        {0x8001, klv_writer::Key_From_Hex("060E2B340101010E0402030802000000")}};
    // The value 3 under tag 0x8000 matches the Body_SID of the generic partition below, which ties
    // the "dbmd" identifier to that stream.
    const std::string sets = klv_writer::Primer_Pack(primer) +
                             klv_writer::Local_Set(klv_writer::Set_Key(0x81, 0x0D), {{0x3C0A, std::string(16, '\x01')},
                                                                                     {0x8000, klv_writer::Be32(3)},
                                                                                     {0x8001, "dbmd"}});
    klv_writer::Partition_Fields header;
    // The count covers the primer pack as well as the set, and must be filled in before
    // Partition_Pack serializes the header.
    header.Header_Byte_Count = sets.size();
    klv_writer::Partition_Fields generic;
    generic.Body_SID = 3;
    const std::string file =
        klv_writer::Partition_Pack(0x02, 0x04, header) + sets + klv_writer::Partition_Pack(0x03, 0x11, generic) +
        klv_writer::Klv(klv_writer::Key_From_Hex("060E2B34010101050D01050900000000"), Dbmd_Chunk());
    trelvox_test::Container_Run<File_Mxf> run;
    run.Run(file);
    // A fatal assertion, because the next line dereferences the pointer.
    ASSERT_NE(run.Parser.Dolby_Metadata_Parser, nullptr);
    orbicle::File__Analyze& dbmd = *run.Parser.Dolby_Metadata_Parser;
    EXPECT_TRUE(orbicle::Has_DolbyAtmos_Segment(dbmd));
    // The expected text joins the name, without its NUL padding, to the three version bytes 02 05
    // 01.
    EXPECT_EQ(dbmd.Query_Field_By_Name(StreamKind::Audio, 0, "Dolby_Atmos_Metadata Encoded_Application").Encode_Utf8(),
              "Renderer, Version 2.5.1");
    EXPECT_EQ(dbmd.Query_Field_By_Name(StreamKind::Audio, 0, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate")
                  .Encode_Utf8(),
              "25.000");
}

} // namespace mxf_dbmd_test
