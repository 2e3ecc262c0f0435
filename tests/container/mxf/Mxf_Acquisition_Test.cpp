// Acquisition metadata of File_Mxf: the lens and camera unit sets walked on a value built in memory, the runs of
// equal values they record, and those runs as fields of the first Other stream.
#include "Mxf_Test_Support.h"
#include "support/Klv_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mxf_acquisition_test {

namespace {

using klv_writer::Be16;
using klv_writer::Be32;
using klv_writer::Be64;
using klv_writer::Local_Item;
using orbicle::File_Mxf;
using orbicle::Mxf_Handler;
using orbicle::StreamKind;

// The two keys differ in one byte, the fourth from the end: 01 for the lens unit, 02 for the
// camera unit.
const klv_writer::Key Lens_Key = klv_writer::Key_From_Hex("060E2B34025301010C02010101010000");
const klv_writer::Key Camera_Key = klv_writer::Key_From_Hex("060E2B34025301010C02010102010000");

std::string Byte(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

class Bench {
public:
    Bench() {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(0x100000);
    }

    void Walk(const klv_writer::Key& key, const std::vector<Local_Item>& items, Mxf_Handler handler) {
        // Kept in a member so that the bytes outlive this statement and still exist while the set
        // is walked. Each call walks one set, and a tag in it adds one value to that tag's runs.
        Values.push_back(klv_writer::Local_Set_Value(items));
        mxf_test::Place_Element(Parser, key, Values.back(), 0x1000);
        Parser.Walk_Local_Set(handler);
    }

    // The runs of a tag as "value×count value×count".
    std::string Runs(std::uint16_t tag) const {
        const auto found = Parser.AcquisitionMetadata_Runs.find(tag);
        // Kept apart from an empty value that was recorded, which reads "x1".
        if (found == Parser.AcquisitionMetadata_Runs.end()) return "(none)";
        std::string text;
        for (const orbicle::Mxf_Value_Run& run : found->second) {
            if (!text.empty()) text += ' ';
            text += run.Value + "x" + std::to_string(run.Count);
        }
        return text;
    }

    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    std::vector<std::string> Values;
};

} // namespace

// Only neighbours join a run: the last 0x8000 equals the first two but follows a 0x4000, so it
// opens a run of its own.
TEST(MxfAcquisition, LensValuesRecordRunsOfEqualValues) {
    Bench bench;
    for (std::uint16_t value : {0x8000, 0x8000, 0x4000, 0x8000})
        bench.Walk(Lens_Key, {{0x8000, Be16(value)}}, &File_Mxf::Parse_LensUnitAcquisitionMetadata);
    EXPECT_EQ(bench.Runs(0x8000), "16.000000x2 64.000000x1 16.000000x1");
}

// Tag 8000h follows 2^(8 * (1 - v / 65536)): 0x8000 gives 2^4 = 16, and 0 gives 256. Distances
// hold a signed power of ten in the top four bits and a 12-bit number below: 0x1005 is 5 * 10 =
// 50, and 0xE019 is 25 / 100 = 0.25. Tag 8004h is scaled by 1000 on top: 0xD3E8 is 1000 / 1000 *
// 1000. Tags 8009h and 800Bh are percentages of 65536.
TEST(MxfAcquisition, LensValueTexts) {
    const struct {
        std::uint16_t Tag;
        std::string Value;
        const char* Expected;
    } cases[] = {
        {0x8000, Be16(0), "256.000000x1"},
        {0x8008, Be16(0xFFFF), "1.000085x1"},
        {0x8001, Be16(0x0000), "0.000x1"},
        {0x8001, Be16(0x1005), "50.000x1"},
        {0x8002, Be16(0xF00A), "1.000x1"},
        {0x8002, Be16(0xE019), "0.250x1"},
        {0x8002, Byte(1), "(none)"}, // a distance needs its two bytes
        {0x8004, Be16(0xD3E8), "1000.000x1"},
        {0x8003, Byte(2), "Onx1"},
        {0x8003, Byte(0), "Offx1"},
        {0x8006, Be16(150), "150x1"},
        {0x8007, "", "x1"},
        {0x8007, "Zoom", "Zoomx1"},
        {0x8009, Be16(0x8000) + Byte(7), "50.0000x1"}, // the third byte is passed over
        {0x800B, Be16(0xFFFF), "99.9985x1"},
        {0x800A, Byte(1), "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Tag) + " " + c.Expected);
        Bench bench;
        bench.Walk(Lens_Key, {{c.Tag, c.Value}, {0x3C0A, std::string(16, '\1')}},
                   &File_Mxf::Parse_LensUnitAcquisitionMetadata);
        EXPECT_EQ(bench.Runs(c.Tag), c.Expected);
        // The InstanceUID is in the same set but is no acquisition value, so it must leave no run.
        EXPECT_EQ(bench.Runs(0x3C0A), "(none)");
    }
}

// Scaled numbers are divided before they are written: 23760 / 1000 = 23.760, 10800 / 60 = 180.0,
// 600 / 100 = 6.00, 35 / 10 = 3.5. A rate with denominator 0 gives 0.000 instead of a division. A
// code without a name is written as its number, as 7 is for tag 8107h, while 255 has a meaning per
// tag: "Undefined" there, an empty text for 8116h.
TEST(MxfAcquisition, CameraValueTexts) {
    const std::string exposure = Be64(0x060E2B340401010BULL) + Be64(0x0510010101030000ULL);
    // Tags 8117h and 8118h hold a batch: a 32-bit count, a 32-bit item size, then the items. 8117h
    // wants 10 items of 2 bytes, and 8118h wants 9 of 8. Another count is refused even when the
    // bytes match it, as with 8 * 8 = 64, and so is a header that promises more than follows.
    const struct {
        std::uint16_t Tag;
        std::string Value;
        const char* Expected;
    } cases[] = {
        {0x8100, exposure, "Gain Priority Autox1"},
        {0x8102, Byte(4), "Color Compensation 5600 Kx1"},
        {0x8103, Be16(1), "Clearx1"},
        {0x8103, Be16(4), "1/4x1"},
        {0x8104, Be16(23760), "23.760x1"},
        {0x8106, Be32(24000) + Be32(1001), "23.976x1"},
        {0x8106, Be32(25) + Be32(0), "0.000x1"},
        {0x8107, Byte(255), "Undefinedx1"},
        {0x8107, Byte(7), "7x1"},
        {0x8108, Be32(10800), "180.0x1"},
        {0x8109, Be32(2) + Be32(96), "2/96x1"},
        {0x810A, Be16(600), "6.00x1"},
        {0x810D, Byte(3), "One Pushx1"},
        {0x810F, Be16(35), "3.5x1"},
        {0x8116, Byte(255), "x1"},
        {0x8116, Byte(4), "4x1"},
        {0x8117, Be32(10) + Be32(2) + std::string(20, '\0'),
         "sR=0.0 sG=0.0 sB=0.0 oR=0.0 oG=0.0 oB=0.0 pR=0.0 pG=0.0 pB=0.0 sat=0.0x1"},
        {0x8117, Be32(9) + Be32(2) + std::string(18, '\0'), "(none)"},
        {0x8117, Be32(10) + Be32(2) + std::string(4, '\0'), "(none)"}, // the batch header lies
        {0x8118, Be32(0) + Be32(8), "(none)"},
        {0x8118, Be32(8) + Be32(8) + std::string(64, '\0'), "(none)"},
        {0x8106, Be32(25), "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Tag) + " " + c.Expected);
        Bench bench;
        bench.Walk(Camera_Key, {{c.Tag, c.Value}}, &File_Mxf::Parse_CameraUnitAcquisitionMetadata_Tag);
        EXPECT_EQ(bench.Runs(c.Tag), c.Expected);
    }
}

TEST(MxfAcquisition, ColourMatrixQuotients) {
    std::string matrix = Be32(9) + Be32(8);
    // Nine fractions, each a 32-bit numerator and denominator. i % 4 is 0 for 0, 4 and 8, the
    // diagonal of a 3 x 3 matrix, which makes RR, GG and BB 1 and the rest 0.
    for (int i = 0; i < 9; ++i)
        matrix += Be32(i % 4 == 0 ? 1 : 0) + Be32(1);
    Bench bench;
    bench.Walk(Camera_Key, {{0x8118, matrix}}, &File_Mxf::Parse_CameraUnitAcquisitionMetadata_Tag);
    EXPECT_EQ(bench.Runs(0x8118), "RR=1.000 GR=0.000 BR=0.000 RG=0.000 GG=1.000 BG=0.000 RB=0.000 GB=0.000 BB=1.000x1");
}

// Values and frame counts are two parallel lists joined by " / ", so the n-th count belongs to the
// n-th value, and the first frame's value is that of the first run. An Other stream that exists
// already is filled further and keeps its own fields.
TEST(MxfAcquisitionFinish, RunsBecomeFieldsOfTheFirstOtherStream) {
    const struct {
        const char* Name;
        bool Time_Code_Stream;
    } cases[] = {{"new stream", false}, {"time-code stream", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        File_Mxf& parser = bench.Parser;
        if (c.Time_Code_Stream) {
            parser.Create_Stream(StreamKind::Other);
            parser.Fill_Field_By_Name(StreamKind::Other, 0, "Type", u"Time code");
        }
        parser.AcquisitionMetadata_Runs[0x8001] = {{"2.500", 10}, {"3.000", 5}};
        // With no maker recognised, the tag in hexadecimal serves as the field's name.
        parser.AcquisitionMetadata_Runs[0xE101] = {{"4096x2160", 2}};
        parser.Finish_Acquisition_Metadata();
        ASSERT_EQ(parser.Count_Streams(StreamKind::Other), 1u);
        const auto field = [&parser](const char* name) {
            return parser.Query_Field_By_Name(StreamKind::Other, 0, name).Encode_Utf8();
        };
        EXPECT_EQ(field("FocusPositionFromImagePlane_FirstFrame"), "2.500");
        EXPECT_EQ(field("FocusPositionFromImagePlane_Values"), "2.500 / 3.000");
        EXPECT_EQ(field("FocusPositionFromImagePlane_FrameCounts"), "10 / 5");
        EXPECT_EQ(field("E101_FirstFrame"), "4096x2160"); // the maker was not recognised
        if (c.Time_Code_Stream) {
            EXPECT_EQ(field("Type"), "Time code");
        }
    }

    // Without runs no stream may be created, or files without acquisition data would show an empty
    // one.
    Bench none;
    none.Parser.Finish_Acquisition_Metadata();
    EXPECT_EQ(none.Parser.Count_Streams(StreamKind::Other), 0u);
}

} // namespace mxf_acquisition_test
