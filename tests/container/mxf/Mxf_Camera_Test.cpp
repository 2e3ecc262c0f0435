// Camera metadata of File_Mxf: the camera maker's user-defined acquisition set and its lens record, the JSON
// reader of camera documents, the camera-maker sets (binary camera header, looks, clip sets, descriptive sets) and
// the Other streams the finishing makes of them.
#include "Mxf_Test_Support.h"
#include "support/Klv_Writer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mxf_camera_test {

namespace {

using klv_writer::Be16;
using klv_writer::Be32;
using klv_writer::Local_Item;
using orbicle::Camera_Json_Pairs;
using orbicle::File_Mxf;
using orbicle::Mxf_Handler;
using orbicle::StreamKind;

// Walk_User places its sets under this key. The other two belong to the camera-maker tests, which
// pass them to Walk directly together with a handler.
const klv_writer::Key User_Key = klv_writer::Key_From_Hex("060E2B34025301010C0201017F010000");
const klv_writer::Key Camera_Metadata_Key = klv_writer::Key_From_Hex("060E2B34021301010F01040201010100");
const klv_writer::Key Clip_Key = klv_writer::Key_From_Hex("060E2B34021301010E1701020A000000");

// The explicit length of 16 matters: the literal holds zero bytes, and without the length the
// string would end after its first three.
const std::string Recognised_Identifier("\x96\x69\x08\x00\x46\x78\x03\x1C\x20\x50\x00\x00\xF0\xC0\x11\x81", 16);

std::string Byte(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

// Low byte first, so 0x1234 becomes 34 12. The camera header is built from these little-endian
// helpers, while the items of local sets use Be16 and Be32.
std::string Le16(std::uint16_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

std::string Le32(std::uint32_t value) {
    return Le16(static_cast<std::uint16_t>(value)) + Le16(static_cast<std::uint16_t>(value >> 16));
}

// The high half is the same for each label, so a test names an item by its low half alone. The
// labels go into Primer_Map, which ties a local tag such as 0x8001 to its meaning.
vosk::Unsigned128 Label(std::uint64_t low) {
    return {.Low = low, .High = 0x060E2B34010101FFULL};
}

// The 14 words of a lens record: each pair of 6-bit halves behind its "01" marks.
std::string Word(std::uint16_t high_bits, std::uint16_t low_bits) {
    // The first argument becomes the first byte on the wire. The marks are not added here; each
    // caller has to OR them into both halves.
    return Be16(static_cast<std::uint16_t>(high_bits << 8 | low_bits));
}
// Splits a 24-bit number into four 6-bit groups, highest first; bits above 24 are dropped. For
// 1234 the groups are 0, 0, 19 and 18 (19 * 64 + 18), giving the bytes 40 40 53 52.
std::string Distance(std::uint32_t d) {
    return Word(0x40 | (d >> 18 & 0x3F), 0x40 | (d >> 12 & 0x3F)) + Word(0x40 | (d >> 6 & 0x3F), 0x40 | (d & 0x3F));
}
// Builds a full record of 41 bytes: "C", 28 bytes of words, "S", nine characters of serial number
// and the line end. The tests that cut a record count on this layout. Focus, pupil and scale vary
// by case, the other quantities are fixed.
std::string Lens_Record(std::uint32_t focus, bool minus, std::uint16_t pupil, std::uint8_t scale_integer,
                        std::uint8_t scale_fraction) {
    std::string words = Distance(focus);
    words += Word(0x40 | 2, 0x40 | 8); // aperture 2 * 64 + 8 = 136
    // This word carries 0x80 marks and a 7-bit high half, so the eighth bit of the integer moves
    // to bit 6 of the low half. For 128 the bytes are 80 C0; for 28 and fraction 3 they are 9C 83.
    // The fraction must stay below 64 or it would run into that bit.
    words += Word(0x80 | (scale_integer & 0x7F), 0x80 | (scale_integer >> 7) << 6 | scale_fraction);
    words += Word(0x40 | 0, 0x40 | 35); // focal length 35
    // Three more distances at positions 4 to 6 of the lens runs. The last has all 24 bits set,
    // which is read back as "Infinite".
    words += Distance(5000) + Distance(1000) + Distance(0xFFFFFF);
    words += Word(0x40 | 1, 0x40 | 0); // field of view 64
    // Bit 0x20 of the high half is the sign, which leaves five bits there for the pupil and 11 in
    // all. A value above 2047 would spill into the sign. For 57 the bytes are 40 79, and 60 79
    // with the minus.
    words += Word(0x40 | (minus ? 0x20 : 0) | (pupil >> 6), 0x40 | (pupil & 0x3F));
    words += Word(0x40 | 0, 0x40 | 10); // zoom 10
    return "C" + words + "S" + "SN1234567" + "\r\n";
}

// Holds one parser with its own configuration and element bytes. State such as the recognised
// maker, the runs and the primer lasts from one Walk to the next, so a test that needs a clean
// start makes a new Bench.
class Bench {
public:
    Bench() {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(0x100000);
    }

    void Walk(const klv_writer::Key& key, std::string value, Mxf_Handler handler) {
        // The bytes move into the bench because the parameter ends with this call, while the
        // parser stays in use afterwards. A later push_back may relocate the strings, so addresses
        // of earlier values must not be relied on.
        Values.push_back(std::move(value));
        mxf_test::Place_Element(Parser, key, Values.back(), 0x1000);
        Parser.Walk_Local_Set(handler);
    }
    // Serialises tag and value pairs first. Tests whose items are built with Ber_Item use the
    // overload above, as they already have the finished bytes.
    void Walk(const klv_writer::Key& key, const std::vector<Local_Item>& items, Mxf_Handler handler) {
        Walk(key, klv_writer::Local_Set_Value(items), handler);
    }
    void Walk_User(const std::vector<Local_Item>& items) {
        Walk(User_Key, items, &File_Mxf::Parse_UserDefinedAcquisitionMetadata_Tags);
    }

    // Writes each run as value, "x" and count, separated by spaces. "4096x2160x2" therefore means
    // the value "4096x2160" seen in two consecutive frames.
    std::string Runs(const std::vector<orbicle::Mxf_Value_Run>& runs) const {
        std::string text;
        for (const orbicle::Mxf_Value_Run& run : runs) {
            if (!text.empty()) text += ' ';
            text += run.Value + "x" + std::to_string(run.Count);
        }
        return text.empty() ? "(none)" : text;
    }
    // A tag with no entry and a tag with an empty list both give "(none)", so a test cannot tell
    // them apart.
    std::string Runs(std::uint16_t tag) const {
        const auto found = Parser.AcquisitionMetadata_Runs.find(tag);
        return found == Parser.AcquisitionMetadata_Runs.end() ? "(none)" : Runs(found->second);
    }
    // The index follows the order of the record: 0 focus, 1 aperture, 2 scale, 3 focal length, 4
    // to 6 the further distances, 7 field of view, 8 pupil, 9 zoom, 10 serial number. It is not
    // checked against the size of the container.
    std::string Lens(std::size_t index) const { return Runs(Parser.AcquisitionMetadata_Lens_Runs[index]); }
    // "(none)" marks a property that was not stored, which keeps it distinct from one stored with
    // an empty text.
    std::string Property(const std::string& name) const {
        const auto found = Parser.Arri_Properties.find(name);
        return found == Parser.Arri_Properties.end() ? "(none)" : found->second.Encode_Utf8();
    }
    // Joins the pairs in stored order, so a comparison with this text also checks the order in
    // which they were added.
    std::string Extra() const {
        std::string text;
        for (const auto& [name, value] : Parser.Arri_Extra_Properties)
            text += name + "=" + value.Encode_Utf8() + ";";
        return text;
    }
    std::string Field(const char* name, std::uint64_t stream = 0) {
        return Parser.Query_Field_By_Name(StreamKind::Other, stream, name).Encode_Utf8();
    }

    // Must stay declared before Parser, which is given its address: members are destroyed in
    // reverse order, so the configuration outlives the parser.
    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    std::vector<std::string> Values;
};

// Shows whatever pairs were delivered, even from a broken document, so that a test can see how
// much of it survives an error.
std::string Pairs(const std::string& json) {
    Camera_Json_Pairs pairs;
    orbicle::CameraJson_Parse(json, pairs);
    std::string text;
    for (const auto& [name, value] : pairs)
        text += "(" + name + "," + value.Encode_Utf8() + ")";
    return text;
}

} // namespace

// ---- User-defined acquisition metadata ----

TEST(MxfCameraUserSet, OnlyTheRecognisedMakerIsDecoded) {
    std::string other = Recognised_Identifier;
    // One changed byte out of 16 is enough for the maker not to be recognised, and the item that
    // follows is then left undecoded.
    other[11] = 1;
    Bench bench;
    bench.Walk_User({{0xE000, other}, {0xE101, Be32(4096) + Be32(2160)}});
    EXPECT_FALSE(bench.Parser.AcquisitionMetadata_Udam_Recognised);
    EXPECT_EQ(bench.Runs(0xE101), "(none)");

    // Two sets with equal values must extend one run to a count of 2 instead of adding a second
    // run.
    for (int frame = 0; frame < 2; ++frame)
        bench.Walk_User({{0xE000, Recognised_Identifier}, {0xE101, Be32(4096) + Be32(2160)}});
    EXPECT_EQ(bench.Runs(0xE101), "4096x2160x2");
    // Once recognised, later sets are decoded whatever their identifier.
    bench.Walk_User({{0xE000, other}, {0xE102, Be32(16) + Be32(9)}, {0x3C0A, std::string(16, '\5')}});
    EXPECT_EQ(bench.Runs(0xE102), "16x9x1");
    EXPECT_EQ(bench.Parser.Current_InstanceUID.High, 0x0505050505050505ULL);
}

TEST(MxfCameraUserSet, ItemTexts) {
    // The first eight bytes are filler, yet the curve is still named, so the name must come from
    // the last eight.
    const std::string curve = std::string(8, '\6') + "\x0E\x06\x04\x01\x01\x01\x05\x08";
    // Known codes become texts and unknown ones fall back to their number. 0x0104 is shown in
    // hexadecimal as "104" (decimal would be 260), whereas 64 and 7 appear in decimal. The
    // trailing "x1" of each expected text is the run count.
    const struct {
        std::uint16_t Tag;
        std::string Value;
        const char* Expected;
    } cases[] = {
        {0xE103, Be16(0x0103), "F65 RAW High Frame Rate Mode released in July 2012x1"},
        {0xE103, Be16(0x0104), "104x1"},
        {0xE104, Byte(3), "Onx1"},
        {0xE105, Be16(64), "64x1"},
        {0xE109, "Rec709", "Rec709x1"},
        {0xE10B, curve, "S-Log2x1"},
        {0xE203, Byte(1), "inx1"},
        {0xE203, Byte(7), "7x1"},
        {0xE101, Be32(1), "(none)"}, // the height is missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        // A fresh bench per case, since several cases share a tag and their values would otherwise
        // collect in the same list of runs.
        Bench bench;
        bench.Walk_User({{0xE000, Recognised_Identifier}, {c.Tag, c.Value}});
        EXPECT_EQ(bench.Runs(c.Tag), c.Expected);
    }
}

TEST(MxfCameraUserSet, LensRecord) {
    // The unit item stands before the record because it decides the scaling: with inches 1234 and
    // 57 are tenths and give 123.4 and 5.7, with millimetres they stay whole. The cuts probe the
    // borders: 30 bytes end right after the "S", and 27 bytes lack the last of the 14 words.
    // Neither may deliver even the quantities that are still complete.
    const struct {
        const char* Name;
        std::vector<Local_Item> Items;
        const char* Focus;
        const char* Pupil;
        const char* Scale;
    } cases[] = {
        {"inches",
         {{0xE203, Byte(1)}, {0xE201, Lens_Record(1234, false, 57, 28, 3)}},
         "123.4x1",
         "5.7x1",
         "T 2.80 + 3/10x1"},
        {"millimetres",
         {{0xE203, Byte(0)}, {0xE201, Lens_Record(1234, true, 57, 128, 0)}},
         "1234x1",
         "-57x1",
         "T 12.80 + 0/10x1"},
        {"no unit yet", {{0xE201, Lens_Record(0xFFFFFF, false, 0, 28, 3)}}, "Infinitex1", "0x1", "T 2.80 + 3/10x1"},
        {"too short", {{0xE201, std::string(26, '\x40')}}, "(none)", "(none)", "(none)"},
        {"cut in the serial number",
         {{0xE201, Lens_Record(1, false, 1, 1, 1).substr(0, 30)}},
         "(none)",
         "(none)",
         "(none)"},
        {"cut in the words", {{0xE201, Lens_Record(1, false, 1, 1, 1).substr(0, 27)}}, "(none)", "(none)", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        // The identifier goes first, so that the maker is already recognised when the lens items
        // are reached.
        std::vector<Local_Item> items = {{0xE000, Recognised_Identifier}};
        items.insert(items.end(), c.Items.begin(), c.Items.end());
        bench.Walk_User(items);
        EXPECT_EQ(bench.Lens(0), c.Focus);
        EXPECT_EQ(bench.Lens(8), c.Pupil);
        EXPECT_EQ(bench.Lens(2), c.Scale);
        // These quantities are the same in each complete record, and their divisors differ:
        // aperture 136 is in hundredths (1.36), field of view 64 in tenths (6.4) and zoom 10 in
        // thousandths (0.010).
        if (std::string(c.Focus) != "(none)") {
            EXPECT_EQ(bench.Lens(1), "1.36x1");
            EXPECT_EQ(bench.Lens(3), "35x1");
            EXPECT_EQ(bench.Lens(6), "Infinitex1");
            EXPECT_EQ(bench.Lens(7), "6.4x1");
            EXPECT_EQ(bench.Lens(9), "0.010x1");
            EXPECT_EQ(bench.Lens(10), "SN1234567x1");
        }
    }
}

TEST(MxfCameraUserSet, LensQuantitiesBecomeFieldsWithTheirUnit) {
    Bench bench;
    bench.Walk_User(
        {{0xE000, Recognised_Identifier}, {0xE203, Byte(0)}, {0xE201, Lens_Record(1500, false, 57, 28, 3)}});
    // The walk just collects runs. This call turns them into the fields of one Other stream, so it
    // has to come after the sets and before any field is queried.
    bench.Parser.Finish_Acquisition_Metadata();
    ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_EQ(bench.Field("FocusDistance_FirstFrame"), "1500");
    EXPECT_EQ(bench.Field("FocusDistance_FirstFrame/String"), "1500 mm");
    EXPECT_EQ(bench.Field("EffectiveFocaleLength_FirstFrame/String"), "35 mm");
    EXPECT_EQ(bench.Field("CookeProtocol_CalibrationType_Values"), "mm");
    EXPECT_EQ(bench.Field("LensSerialNumber_FrameCounts"), "1");
}

// ---- Camera JSON ----

TEST(MxfCameraJson, DocumentsBecomePairs) {
    // These two sit on either side of the nesting bound: 16 open arrays are accepted, and the 17th
    // makes the reader refuse the document.
    const std::string deep16 = std::string(16, '[') + "1" + std::string(16, ']');
    const std::string deep17 = std::string(17, '[') + "1" + std::string(17, ']');
    // The names show the rules: the first letter is raised, nested names are joined with "_",
    // array elements use their index, and an object with "key" and "value" is named by the part of
    // the key after the dot. A null gives no pair, a trailing comma is tolerated, and a text ends
    // at an escaped zero character.
    const struct {
        std::string Json;
        const char* Expected;
    } cases[] = {
        {R"({"model":"X1","lens":{"focus":2.5,"iris":null}})", "(Model,X1)(Lens_Focus,2.5)"},
        {R"({"items":[{"key":"Lens.FocalLength","value":"35"}]})", "(FocalLength,35)"},
        {R"({"a":true,"b":false})", "(A,Yes)(B,No)"},
        {"[1, 2,]", "(_0,1)(_1,2)"},
        {R"({"a":1,"b":})", ""},            // a syntax error drops the pairs of the unclosed object
        {"[1,,2]", "(_0,1)(_1,)"},          // an array keeps what it delivered
        {R"([{"a":1},{"b":2)", "(_0_A,1)"}, // the completed object stays
        {deep16, "(_0_0_0_0_0_0_0_0_0_0_0_0_0_0_0_0,1)"},
        {deep17, ""},
        {R"(["\u00e9","\ud83d\ude00"])", "(_0,\xC3\xA9)(_1,\xF0\x9F\x98\x80)"},
        {R"(["a\u0000b"])", "(_0,a)"},
        {R"(["\ud83d\u0041"])", ""},
        {R"({"9x":{"y":1}})", "(9x_Y,1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        EXPECT_EQ(Pairs(c.Json), c.Expected);
    }
}

TEST(MxfCameraJson, StringEscapesAndLengthBound) {
    std::string text;
    const char* at = nullptr;
    // Half of a surrogate pair with no further escape behind it is accepted and written as its own
    // three bytes. The table above has the contrasting case, where another escape follows that is
    // not the second half, and the string is refused.
    const std::string lone = R"("\ud83d")";
    // Reading starts on the opening quote. The documents are named variables because the pointers
    // refer to their storage during the call.
    at = lone.data();
    ASSERT_TRUE(orbicle::CameraJson_Read_String(at, lone.data() + lone.size(), text));
    EXPECT_EQ(text, "\xED\xA0\xBD");
    const std::string lone_x = R"("\ud83dx")";
    at = lone_x.data();
    ASSERT_TRUE(orbicle::CameraJson_Read_String(at, lone_x.data() + lone_x.size(), text));
    EXPECT_EQ(text, "\xED\xA0\xBDx");
    // The range ends right after the backslash, so the escape has no character left to read and
    // the string must be refused.
    const std::string cut = R"("abc\)";
    at = cut.data();
    EXPECT_FALSE(orbicle::CameraJson_Read_String(at, cut.data() + cut.size(), text));

    // 1024 characters are the longest text kept. One more drops that value but not the document:
    // parsing goes on and the next element still counts as index 1.
    EXPECT_EQ(Pairs("[\"" + std::string(1024, 'a') + "\"]"), "(_0," + std::string(1024, 'a') + ")");
    EXPECT_EQ(Pairs("[\"" + std::string(1025, 'a') + "\",2]"), "(_1,2)");
}

// ---- Camera-maker sets ----

namespace {

// A camera header of 4096 bytes with the given fields at their offsets.
std::string Camera_Header(const std::vector<std::pair<std::size_t, std::string>>& fields) {
    // Fields that a test does not set read as all ones. The expectations depend on this filler: as
    // a float it is not a number, so such a property must be absent.
    std::string header(4096, '\xFF');
    header.replace(0, 8, "ARRI\x12\x34\x56\x78");
    // Each replacement has the length of the bytes it overwrites, so the header keeps its 4096
    // bytes as long as offset plus length stays within them. Where fields overlap, the later one
    // wins.
    for (const auto& [offset, bytes] : fields)
        header.replace(offset, bytes.size(), bytes);
    return header;
}

// Writes tag, BER length and value. The results can be joined with + into the value of a set.
std::string Ber_Item(std::uint16_t tag, const std::string& value) {
    return Be16(tag) + klv_writer::Ber(value.size()) + value;
}

} // namespace

TEST(MxfCameraMaker, CameraHeaderFields) {
    // The block has a fixed 256 bytes, padded with zeros. Of its three entries just "a:1" yields a
    // pair: "b" has no colon and "c:" has no value.
    std::string user_info(256, '\0');
    user_info.replace(0, 8, "a:1;b;c:");
    // The name is padded to 32 bytes (4 + 28), so that left, top, width and height land at their
    // fixed places behind it.
    std::string frame_line =
        Le32(1) + std::string("Main") + std::string(28, '\0') + Le16(10) + Le16(20) + Le16(1900) + Le16(1000);
    // Two fields hold the same 0xFFFF but differ in type: the width is then absent, while the left
    // edge is stored as 0. The shutter time 20000 is in microseconds, and 1000000 / 20000 gives
    // "1/50". The metric switch at 884 decides the name under which the focus limit at 964
    // appears.
    const std::string header = Camera_Header({
        {60, Le16(0xFFFF)}, // AcquisitionRect_Width, type 1
        {76, Le16(0xFFFF)}, // AcquisitionRect_Left, type 2
        {116, Le32(800)},   // ExposureIndex
        {200, Le32(4)},     // ImageReversal flags
        {372, "2ALA"},      // CameraId, most significant byte first: "ALA2"
        {396, Le32(20000)}, // ShutterSpeed_Time_FirstFrame
        {400, Le32(0)},     // ShutterSpeed_Angle_FirstFrame: nothing
        {884, Le32(1)},     // metric
        {964, Le16(300)},   // LensLimitsFocus_Min
        {1432, user_info},
        {2192, frame_line},
        {2528, Byte(1)},
        {256, Le32(0x3FC00000)}, // CdlSlope_R 1.5; the other floats are all ones, not numbers
    });
    Bench bench;
    bench.Parser.Product_Is_Alexa_Mini = true;
    // A dynamic tag has no meaning until the primer maps it, so this entry must be there before
    // the walk.
    bench.Parser.Primer_Map[0x8001] = Label(0x0F01040101010100);
    bench.Walk(Camera_Metadata_Key, Ber_Item(0x8001, header), &File_Mxf::Parse_ArriCameraMetadata_Tag);
    EXPECT_EQ(bench.Property("ShutterSpeed_Time_FirstFrame"), "1/50");
    EXPECT_EQ(bench.Property("ShutterSpeed_Angle_FirstFrame"), "(none)");
    EXPECT_EQ(bench.Property("AcquisitionRect_Width"), "(none)");
    EXPECT_EQ(bench.Property("AcquisitionRect_Left"), "0");
    EXPECT_EQ(bench.Property("ExposureIndex"), "800");
    EXPECT_EQ(bench.Property("ImageReversal_Horizontal"), "Yes");
    EXPECT_EQ(bench.Property("ImageReversal_Vertical"), "No");
    EXPECT_EQ(bench.Property("TemporalProcessingApplied"), "Yes");
    EXPECT_EQ(bench.Property("CdlSlope_R"), "1.500000");
    EXPECT_EQ(bench.Property("CdlSlope_G"), "(none)"); // not a number
    EXPECT_EQ(bench.Property("WhiteBalanceTint_FirstFrame"), "(none)");
    // The extra pairs are expected in the order of their offsets in the header: 372, 964, 1432 and
    // 2192.
    EXPECT_EQ(bench.Extra(), "CameraId=ALA2;LensLimitsFocusMetric_Min=300;a=1;"
                             "FramelineRect_0_FramelineRectName=Main;FramelineRect_0_FramelineRectUsage=master;"
                             "FramelineRect_0_Left=10;FramelineRect_0_Top=20;FramelineRect_0_Width=1900;"
                             "FramelineRect_0_Height=1000;");

    // A header cut anywhere, or without its signature, is passed over.
    for (const std::size_t size : {std::size_t(8), std::size_t(4095)}) {
        Bench cut;
        cut.Parser.Primer_Map[0x8001] = Label(0x0F01040101010100);
        cut.Walk(Camera_Metadata_Key, Ber_Item(0x8001, header.substr(0, size)),
                 &File_Mxf::Parse_ArriCameraMetadata_Tag);
        EXPECT_TRUE(cut.Parser.Arri_Properties.empty());
    }
}

TEST(MxfCameraMaker, LooksKeepTheirFirstElement) {
    // The leading 24 counts itself as well: 4 + 4 + 2 + 2 + 4 + 4 + 4. "extra" lies behind that
    // length and must not add a pair.
    const auto look = [](std::uint32_t scaling) {
        return Be32(24) + "LOOK" + Be16(1) + Be16(0) + Be32(scaling) + Be32(0x3F800000) + Be32(0) + "extra";
    };
    Bench bench;
    bench.Parser.Primer_Map[0x8002] = Label(0x0F01050203010102);
    bench.Walk(Camera_Metadata_Key, Ber_Item(0x8002, look(1024)), &File_Mxf::Parse_ArriCameraMetadata_Tag);
    // The same look arrives again with another scaling, as it would in a later set. The stored
    // 1024 must stay and no second look may appear.
    bench.Walk(Camera_Metadata_Key, Ber_Item(0x8002, look(2048)), &File_Mxf::Parse_ArriCameraMetadata_Tag);
    ASSERT_EQ(bench.Parser.Arri_Looks.size(), 1u);
    const auto& pairs = bench.Parser.Arri_Looks.at(2);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].second.Encode_Utf8(), "arrimxf_llk_3d_lut_master");
    EXPECT_EQ(pairs[1].second.Encode_Utf8(), "1024");
    EXPECT_EQ(pairs[2].second.Encode_Utf8(), "1.00000000");
}

TEST(MxfCameraMaker, ClipSets) {
    Bench bench;
    auto& primer = bench.Parser.Primer_Map;
    primer[0x8001] = Label(0x0E1701020A060000); // CdlSlope
    primer[0x8002] = Label(0x0E17010202030000); // BurstDenoise
    primer[0x8003] = Label(0x0E17010201070000); // parameter tables
    primer[0x8004] = Label(0x0E17010212010000); // Name
    primer[0x8005] = Label(0x0E170102FF010000); // not a clip-set item
    primer[0x8006] = Label(0x0E17010201010000); // ImageProcessingModel
    const std::string table(16, '\7');
    // A batch starts with its item count and item size: 3 and 4 announce the 12 bytes of three
    // floats, which become the R, G and B properties. The last batch announces the same 12 bytes
    // but carries four, so it must leave the earlier slope values as they were.
    const std::string items =
        Ber_Item(0x3C0A, std::string(16, '\2')) +
        Ber_Item(0x8001, Be32(3) + Be32(4) + Be32(0x3F800000) + Be32(0x40000000) + Be32(0x3F000000)) +
        Ber_Item(0x8002, Byte(0)) + Ber_Item(0x8003, Be32(2) + Be32(16) + table + table) +
        Ber_Item(0x8004, std::string("\0L\0U\0T", 6)) + Ber_Item(0x8005, "xx") +
        Ber_Item(0x8006, klv_writer::Be64(0x060E2B34040101FFULL) + klv_writer::Be64(0x0E17010201030000ULL)) +
        Ber_Item(0x8001, Be32(3) + Be32(4) + Be32(0)); // a batch that lies about its items
    bench.Walk(Clip_Key, items, &File_Mxf::Parse_ArriClipSet_Tag);
    EXPECT_EQ(bench.Property("CdlSlope_R"), "1.000000");
    EXPECT_EQ(bench.Property("CdlSlope_G"), "2.000000");
    EXPECT_EQ(bench.Property("CdlSlope_B"), "0.500000");
    EXPECT_EQ(bench.Property("CdlSlope"), "(none)");
    EXPECT_EQ(bench.Property("BurstDenoise"), "No");
    EXPECT_EQ(bench.Property("ImageProcessingModel"), "ImageProcessingGen3");
    // The batch of two references leaves a single entry in the container, not one per reference.
    EXPECT_EQ(bench.Parser.Arri_Parameter_Tables.size(), 1u);
    ASSERT_EQ(bench.Parser.Arri_Named_Object_Order.size(), 1u);
    EXPECT_EQ(bench.Parser.Arri_Named_Objects.begin()->second.Name.Encode_Utf8(), "LUT");

    // The set keys of the maker's private family: a colour-space set is walked, an unknown one declined.
    const struct {
        const char* Key;
        bool Walked;
    } keys[] = {{"060E2B34025301010E17010209000000", true}, {"060E2B34025301010E1701020B000000", false}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Key);
        Bench walk;
        walk.Parser.Primer_Map[0x8001] = Label(0x0E17010209010000); // ScalingFactor
        // The element is placed by hand instead of through Walk, because here the dispatcher has
        // to choose the handler from the key. Both cases carry the same items, so the outcome
        // depends on the key alone.
        walk.Values.push_back(klv_writer::Local_Set_Value({{0x3C0A, std::string(16, '\3')}, {0x8001, Be32(4096)}}));
        mxf_test::Place_Element(walk.Parser, klv_writer::Key_From_Hex(k.Key), walk.Values.back(), 0x1000);
        EXPECT_EQ(walk.Parser.Dispatch_ARRI_DM_Set(), k.Walked);
        EXPECT_EQ(walk.Parser.Arri_ColorSpace_Properties.size(), k.Walked ? 1u : 0u);
    }
}

TEST(MxfCameraMaker, DescriptiveSetsKeepTheirDocuments) {
    Bench bench;
    bench.Parser.Primer_Map[0x8001] = Label(0x0E17010210010000);
    bench.Parser.Primer_Map[0x8002] = Label(0x0E17010210020000);
    bench.Parser.Primer_Map[0x8003] = Label(0x0E17010210030000);
    const klv_writer::Key set_key = klv_writer::Key_From_Hex("060E2B34025301010E17010210000000");
    // The instance identifier comes last on purpose: name, type and document are read before it
    // and must still end up in the set it names. The explicit lengths 8 and 32 are needed because
    // each character is two bytes with a leading zero.
    bench.Walk(set_key,
               {{0x8001, std::string("\0L\0e\0n\0s", 8)},
                {0x8002, std::string("\0a\0p\0p\0l\0i\0c\0a\0t\0i\0o\0n\0/\0j\0s\0o\0n", 32)},
                {0x8003, "{\"a\":1}"},
                {0x3C0A, std::string(16, '\4')}},
               &File_Mxf::Parse_ArriDmSet_Tag);
    ASSERT_EQ(bench.Parser.Arri_Dm_Set_Order.size(), 1u);
    const orbicle::Mxf_Arri_Dm_Set& set = bench.Parser.Arri_Dm_Sets.at(bench.Parser.Arri_Dm_Set_Order[0]);
    EXPECT_EQ(set.Name.Encode_Utf8(), "Lens");
    EXPECT_EQ(set.MimeType.Encode_Utf8(), "application/json");
    EXPECT_EQ(set.Json, "{\"a\":1}");
}

// ---- Camera metadata finishing ----

namespace {

// Puts a document straight into the parser's state, without walking a set. The id must differ
// within a test: a repeated one would overwrite the earlier document and list it twice in the
// order.
void Add_Json(File_Mxf& parser, std::uint8_t id, const char* name, const std::string& json,
              const char16_t* mime = u"application/json") {
    const vosk::Unsigned128 uid{id, id};
    orbicle::Mxf_Arri_Dm_Set& set = parser.Arri_Dm_Sets[uid];
    set.Name.Decode_Utf8(name);
    set.MimeType = mime;
    set.Json = json;
    parser.Arri_Dm_Set_Order.push_back(uid);
}

} // namespace

TEST(MxfCameraFinish, OneOtherStreamInOrderOfPrecedence) {
    Bench bench;
    File_Mxf& parser = bench.Parser;
    Add_Json(parser, 1, "Slate Info", R"({"scene":"12"})");
    // Two documents share a name and their properties, so those of the second get the suffix "_1".
    // The ratio "4/3" is worked out to 1.33, while "2/0" cannot be divided and stays as text.
    Add_Json(parser, 2, "Lens Device", R"({"lensSqueezeFactor":"4/3","model":"A"})");
    Add_Json(parser, 3, "Lens Device", R"({"lensSqueezeFactor":"2/0","model":"B"})");
    // The name with a control character and the empty name must both be dropped, without costing
    // the valid ExposureIndex beside them.
    Add_Json(parser, 4, "Other", R"({"bad\u0001key":1,"":2,"ExposureIndex":"1600"})");
    Add_Json(parser, 5, "Camera Device", R"({"x":1})", u"text/plain");
    parser.Arri_Properties.emplace("ExposureIndex", u"800");
    parser.Arri_Properties.emplace("SensorName", u"S35");
    parser.Arri_Extra_Properties.emplace_back("CameraId", u"ALA2");
    // Runs once everything is in place, since it merges the JSON documents, the header properties
    // and the extra pairs into one stream.
    parser.Finish_Camera_Metadata();
    ASSERT_EQ(parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_EQ(bench.Field("Format"), "ARRI Camera Metadata");
    EXPECT_EQ(bench.Field("LensSqueezeFactor"), "1.33");
    EXPECT_EQ(bench.Field("LensSqueezeFactor_1"), "2/0");
    EXPECT_EQ(bench.Field("Model_1"), "B");
    EXPECT_EQ(bench.Field("ExposureIndex"), "1600"); // the JSON value comes first
    EXPECT_EQ(bench.Field("SensorName"), "S35");
    EXPECT_EQ(bench.Field("CameraId"), "ALA2");
    EXPECT_EQ(bench.Field("X"), "");
    EXPECT_EQ(bench.Field("Bad\x01key"), "");

    // A document of another type yields no pairs, and with nothing else to show no stream may be
    // created, not even one with just a format name.
    Bench none;
    Add_Json(none.Parser, 1, "Camera Device", "[]", u"text/xml");
    none.Parser.Finish_Camera_Metadata();
    EXPECT_EQ(none.Parser.Count_Streams(StreamKind::Other), 0u);
}

} // namespace mxf_camera_test
