// AS-11 Core, AS-11 Segmentation and UK DPP frameworks of File_Mxf: files of a header partition, a primer pack
// giving the elements dynamic tags, and the framework sets.
#include "Mxf_Test_Support.h"
#include "support/Klv_Writer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mxf_as11_test {

namespace {

using klv_writer::Be16;
using klv_writer::Be32;
using klv_writer::Be64;
using klv_writer::Key;
using klv_writer::Local_Item;
using klv_writer::Utf16_Be;
using orbicle::Mxf_AS11;

// The set key decides the record's Type: the tests below expect 1 for Core_Key, 2 for
// Segmentation_Key and 3 for UKDPP_Key.
const Key Core_Key = klv_writer::Key_From_Hex("060E2B34025301010D01070B01010100");
const Key Segmentation_Key = klv_writer::Key_From_Hex("060E2B34025301010D01070B02010100");
const Key UKDPP_Key = klv_writer::Key_From_Hex("060E2B34025301010D0C010101010000");

std::string Uid_Bytes(std::uint8_t fill) {
    return std::string(16, static_cast<char>(fill));
}

// The number made of the same bytes as Uid_Bytes(fill): the product repeats the byte without a
// carry, so Uid(2) has two halves of 0x0202020202020202. With all bytes equal, byte order cannot
// matter. Fill 0 would collide with the all-zero key that holds values read without an
// InstanceUID, so the records here use other fills.
vosk::Unsigned128 Uid(std::uint8_t fill) {
    const std::uint64_t half = 0x0101010101010101ULL * fill;
    return {half, half};
}

std::string Byte(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

// An element label 06.0E.2B.34.01.01.01.<version> with bytes 9-16 `low`.
Key Element(std::uint64_t low, std::uint8_t version = 0x0E) {
    Key key{};
    const std::uint64_t high = 0x060E2B3401010100ULL | version;
    for (int i = 0; i < 8; ++i) {
        // Most significant byte first: i = 0 shifts by 56 and stores 06, i = 7 shifts by 0 and
        // stores the version. The low half fills bytes 8 to 15 of the array in the same way.
        key[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        key[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    return key;
}

// The element number is the last byte of the label: Core(0x05) is 0x0D01070B01010105.
constexpr std::uint64_t Core(std::uint8_t nn) {
    return 0x0D01070B01010100ULL | nn;
}
// Here the number goes into the last byte but one, as the shift binds before the |: UKDPP(0x09) is
// 0x0D0C010101010900.
constexpr std::uint64_t UKDPP(std::uint8_t nn) {
    return 0x0D0C010101010000ULL | std::uint64_t(nn) << 8;
}

// One set after a primer giving tag 8000h + i to the i-th element label.
struct As11_File {
    std::vector<std::pair<std::uint16_t, Key>> Primer;
    std::vector<Local_Item> Items;

    void Add(std::uint64_t low, std::string value, std::uint8_t version = 0x0E) {
        // Taken from the primer's size before the entry is added, so the labels get 8000h, 8001h
        // and so on. An InstanceUID pushed straight into Items under 3C0Ah has no primer entry and
        // does not shift this count.
        const auto tag = static_cast<std::uint16_t>(0x8000 + Primer.size());
        Primer.emplace_back(tag, Element(low, version));
        Items.push_back({tag, std::move(value)});
    }

    std::string Bytes(const Key& set_key) const {
        // The primer goes ahead of the set because the set's items carry tags alone, and the
        // primer is what ties a tag to its label.
        return klv_writer::Partition_Pack(0x02, 0x04, {}) + klv_writer::Primer_Pack(Primer) +
               klv_writer::Local_Set(set_key, Items);
    }
};

} // namespace

// A value must reach its field whatever the label's version byte is, and whether the InstanceUID
// comes before or after it. In the last case the values are read while the record has no key yet,
// and must end up under Uid(1).
TEST(MxfAS11, CoreValuesAreKnownByTheirPrimerLabel) {
    const struct {
        const char* Name;
        std::uint8_t Version;
        bool InstanceUID_First;
    } cases[] = {
        {"version 0E", 0x0E, true}, {"version 01", 0x01, true}, {"values before the InstanceUID", 0x0E, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        As11_File file;
        if (c.InstanceUID_First) file.Items.push_back({0x3C0A, Uid_Bytes(1)});
        // The title's label alone takes the case's version; the three labels after it keep the
        // default 0E.
        file.Add(Core(0x01), Utf16_Be("Test"), c.Version);
        file.Add(Core(0x05), Byte(53));
        file.Add(Core(0x07), Byte(2));
        file.Add(Core(0x0A), Byte(1) + Byte(2));
        if (!c.InstanceUID_First) file.Items.push_back({0x3C0A, Uid_Bytes(1)});
        mxf_test::Mxf_Run run;
        run.Run(file.Bytes(Core_Key));
        // Checked first, as at() throws on a missing key and operator[] would insert an empty
        // record.
        ASSERT_EQ(run.Parser.AS11s.count(Uid(1)), 1u);
        const Mxf_AS11& record = run.Parser.AS11s.at(Uid(1));
        EXPECT_EQ(record.Type, 1u);
        EXPECT_EQ(record.SeriesTitle.Encode_Utf8(), "Test");
        EXPECT_EQ(record.AudioTrackLayout, 53); // kept without a name
        EXPECT_EQ(record.ClosedCaptionsPresent, 2);
        EXPECT_EQ(record.ShimVersionMajor, 1);
        EXPECT_EQ(record.ShimVersionMinor, 2);
        // No leftover may stay under the all-zero key, where values are held until the InstanceUID
        // is known. count() looks without inserting.
        EXPECT_EQ(run.Parser.AS11s.count(vosk::Unsigned128()), 0u);
    }
}

// The audio layouts are probed at both ends of their two groups: 0 and 25 for EBU R 48, 26 and 52
// for EBU R 123. An index shifted by one in the name table would show at the 25/26 border.
TEST(MxfAS11, ValueNamesInTheTrace) {
    const struct {
        std::uint64_t Low;
        std::string Value;
        const char* Expected;
    } cases[] = {
        {Core(0x05), Byte(0), "EBU R 48: 1a"},
        {Core(0x05), Byte(25), "EBU R 48: 11c"},
        {Core(0x05), Byte(26), "EBU R 123: 2a"},
        {Core(0x05), Byte(52), "EBU R 123: 16f"},
        {Core(0x07), Byte(2), "Yes"},
        {Core(0x08), Byte(1), "Translation"},
        {UKDPP(0x09), Be32(16) + Be32(9), "16:9"},
        {UKDPP(0x13), Byte(1), "EBU R 128"},
        {UKDPP(0x1A), Byte(1), "AD Mix"},
        {UKDPP(0x1E), Byte(2), "Signer only"},
    };
    const mxf_test::Trace_On trace;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        As11_File file;
        file.Items.push_back({0x3C0A, Uid_Bytes(1)});
        file.Add(c.Low, c.Value);
        mxf_test::Mxf_Run run;
        // The top 16 bits of the label's low half tell the frameworks apart: 0D0C for UK DPP
        // elements, 0D01 for Core ones. The set key must match the element's framework.
        run.Run(file.Bytes((c.Low >> 48) == 0x0D0C ? UKDPP_Key : Core_Key));
        EXPECT_NE(run.Trace.find(c.Expected), std::string::npos) << run.Trace;
    }
}

TEST(MxfAS11, SegmentationParts) {
    As11_File file;
    file.Add(0x0D01070B02010101ULL, Be16(1));
    file.Add(0x0D01070B02010102ULL, Be16(3));
    file.Items.push_back({0x3C0A, Uid_Bytes(2)});
    mxf_test::Mxf_Run run;
    run.Run(file.Bytes(Segmentation_Key));
    // operator[] inserts a default record when the key is absent, so it is the values checked next
    // that show the set was parsed, not the lookup itself.
    const Mxf_AS11& record = run.Parser.AS11s[Uid(2)];
    EXPECT_EQ(record.Type, 2u);
    EXPECT_EQ(record.PartNumber, 1);
    EXPECT_EQ(record.PartTotal, 3);

    // Without an InstanceUID the values stay under the all-zero key, with no type.
    As11_File anonymous;
    anonymous.Add(0x0D01070B02010101ULL, Be16(4));
    mxf_test::Mxf_Run second;
    second.Run(anonymous.Bytes(Segmentation_Key));
    EXPECT_EQ(second.Parser.AS11s[vosk::Unsigned128()].PartNumber, 4);
    EXPECT_EQ(second.Parser.AS11s[vosk::Unsigned128()].Type, 0u);
}

TEST(MxfAS11, UkDppValues) {
    As11_File file;
    file.Items.push_back({0x3C0A, Uid_Bytes(3)});
    file.Add(UKDPP(0x01), Utf16_Be("P1"));
    file.Add(UKDPP(0x04), Be16(2024));
    file.Add(UKDPP(0x09), Be32(16) + Be32(9));
    file.Add(UKDPP(0x0B), Byte(3));
    file.Add(UKDPP(0x0D), Byte(2));
    file.Add(UKDPP(0x11), Utf16_Be("zxx"));
    // A line-up start of 0 is a real value, not a sign of absence; the finishing test turns it
    // into a time code.
    file.Add(UKDPP(0x15), Be64(0));
    file.Add(UKDPP(0x20), Be64(0x0102030405060708ULL));
    file.Add(UKDPP(0x22), Byte(5));
    file.Add(UKDPP(0x24), Utf16_Be("a@b.c"));
    mxf_test::Mxf_Run run;
    run.Run(file.Bytes(UKDPP_Key));
    const Mxf_AS11& record = run.Parser.AS11s[Uid(3)];
    EXPECT_EQ(record.Type, 3u);
    EXPECT_EQ(record.ProductionNumber.Encode_Utf8(), "P1");
    EXPECT_EQ(record.CopyrightYear, 2024);
    EXPECT_EQ(record.PictureRatioNumerator, 16u);
    EXPECT_EQ(record.PictureRatioDenominator, 9u);
    EXPECT_EQ(record.ThreeDType, 3);
    EXPECT_EQ(record.FpaPass, 2);
    EXPECT_EQ(record.SecondaryAudioLanguage.Encode_Utf8(), "zxx");
    EXPECT_EQ(record.LineUpStart, 0u);
    EXPECT_EQ(record.CompletionDate, 0x0102030405060708ULL);
    EXPECT_EQ(record.ProgrammeHasText, 5);
    EXPECT_EQ(record.ContactEmail.Encode_Utf8(), "a@b.c");
}

// A value of the wrong length or range leaves its field at the unset mark, which is all ones in
// the field's width. The 7-byte ratio has a complete numerator of 16, yet the numerator stays
// unset too: the pair is kept whole or not at all. For the 3D type, 3 is accepted in the test
// above and 4 is refused here.
TEST(MxfAS11, ValuesThatDoNotFitAreNotKept) {
    const struct {
        const char* Name;
        std::uint64_t Low;
        std::string Value;
    } cases[] = {
        {"3D type without a name", UKDPP(0x0B), Byte(4)},
        {"picture ratio of 7 bytes", UKDPP(0x09), Be32(16) + std::string(3, '\0')},
        {"shim version of 1 byte", Core(0x0A), Byte(1)},
        {"empty copyright year", UKDPP(0x04), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        As11_File file;
        file.Items.push_back({0x3C0A, Uid_Bytes(4)});
        file.Add(c.Low, c.Value);
        mxf_test::Mxf_Run run;
        run.Run(file.Bytes((c.Low >> 48) == 0x0D0C ? UKDPP_Key : Core_Key));
        const Mxf_AS11& record = run.Parser.AS11s[Uid(4)];
        // All four fields are checked in each case, so a value that lands in another case's field
        // is noticed as well.
        EXPECT_EQ(record.ThreeDType, 0xFF);
        EXPECT_EQ(record.PictureRatioNumerator, 0xFFFFFFFFu);
        EXPECT_EQ(record.ShimVersionMajor, 0xFF);
        EXPECT_EQ(record.CopyrightYear, 0xFFFF);
    }
}

// ---- Finishing: the frameworks of a descriptive-metadata track as Other-stream fields ----

namespace {

using orbicle::StreamKind;

// Puts segments and framework records straight into the parser's maps, without reading a file, and
// then runs the finishing step on them. The number given to Framework as uid is the one to pass to
// Segment as framework; that is how a segment finds its record.
class Finish_Bench {
public:
    Finish_Bench() {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(0x1000);
    }

    // A DM segment (or a Filler when framework is 0) of the track's Sequence.
    void Segment(std::uint8_t uid, std::uint8_t framework, std::int64_t duration) {
        orbicle::Mxf_DMSegment& segment = Parser.DMSegments[Uid(uid)];
        if (framework) segment.DMFramework = Uid(framework);
        segment.IsFiller = framework == 0;
        segment.Duration = duration;
        // The order of the calls is the order on the timeline, since a part starts where the
        // segments before it end. Uid(0xF0) is the track's Sequence, the same key that Finish
        // passes on. Each segment needs its own uid: a repeated one would overwrite the earlier
        // segment and list it twice.
        Parser.Components[Uid(0xF0)].StructuralComponents.push_back(Uid(uid));
    }

    Mxf_AS11& Framework(std::uint8_t uid, std::uint32_t type) {
        Mxf_AS11& record = Parser.AS11s[Uid(uid)];
        record.Type = type;
        return record;
    }

    void Finish() {
        // Clears the trace of streams a test created beforehand, so that a kind other than None
        // afterwards means the finishing step itself made a stream. The 3 passed below comes back
        // as the stream's "ID".
        Parser.Last_Stream_Kind = StreamKind::None;
        Parser.Last_Stream_Position = orbicle::No_Value;
        orbicle::Fill_Mxf_AS11_Metadata(Parser, Uid(0xF0), 3);
    }

    std::string Other(const char* name) { return Parser.Query_Field_By_Name(StreamKind::Other, 0, name).Encode_Utf8(); }

    // Declared before Parser, so it is destroyed after it and the address handed over in the
    // constructor stays valid for the parser's whole life.
    orbicle::Analysis_Config Config;
    orbicle::File_Mxf Parser;
};

} // namespace

// A part reads "start + duration = end", at 25 frames per second here: 250 frames are 10 s and 500
// are 20 s. A material start of 25 * 36000 frames moves both parts by 10 hours. A filler of 100
// frames moves the second part to frame 350, or 14 s, but is left out of the total, which stays at
// 750 frames, or 30 s.
TEST(MxfAS11Finish, SegmentationPartsAsTimeCodes) {
    const struct {
        const char* Name;
        std::int64_t Material_Start; // -1: no material time code
        std::int64_t Filler;         // 0: none
        const char* Part1;
        const char* Part2;
    } cases[] = {
        {"no material time code", -1, 0, "00:00:00:00 + 00:00:10:00 = 00:00:10:00",
         "00:00:10:00 + 00:00:20:00 = 00:00:30:00"},
        {"material time code", 25 * 36000, 0, "10:00:00:00 + 00:00:10:00 = 10:00:10:00",
         "10:00:10:00 + 00:00:20:00 = 10:00:30:00"},
        {"filler", -1, 100, "00:00:00:00 + 00:00:10:00 = 00:00:10:00", "00:00:14:00 + 00:00:20:00 = 00:00:34:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Finish_Bench bench;
        if (c.Material_Start != -1) {
            bench.Parser.TimeCode_Material.StartTimecode = c.Material_Start;
            bench.Parser.TimeCode_Material.RoundedTimecodeBase = 25;
        }
        Mxf_AS11& first = bench.Framework(1, 2);
        first.PartNumber = 1;
        first.PartTotal = 2;
        Mxf_AS11& second = bench.Framework(2, 2);
        second.PartNumber = 2;
        second.PartTotal = 2;
        bench.Segment(0x11, 1, 250);
        if (c.Filler) bench.Segment(0x12, 0, c.Filler);
        bench.Segment(0x13, 2, 500);
        bench.Finish();
        ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Other), 1u);
        EXPECT_EQ(bench.Other("ID"), "3");
        EXPECT_EQ(bench.Other("Type"), "Metadata");
        EXPECT_EQ(bench.Other("Format"), "AS-11 Segmentation");
        EXPECT_EQ(bench.Other("PartTotal"), "2");
        // The field's name is the PartNumber of the framework, not the position of its segment.
        EXPECT_EQ(bench.Other("1"), c.Part1);
        EXPECT_EQ(bench.Other("2"), c.Part2);
        EXPECT_EQ(bench.Other("TotalProgrammeDuration"), "00:00:30:00");
    }
}

// Two frameworks on one track share a single Other stream, with their format names joined by " /
// ". Two audio streams are created because layout 3 has two channels to hand out.
TEST(MxfAS11Finish, CoreThenUkDppOnOneTrack) {
    Finish_Bench bench;
    bench.Parser.Create_Stream(StreamKind::Audio);
    bench.Parser.Create_Stream(StreamKind::Audio);
    bench.Parser.TimeCode_Material.StartTimecode = 25 * 36000;
    bench.Parser.TimeCode_Material.RoundedTimecodeBase = 25;
    Mxf_AS11& core = bench.Framework(1, 1);
    core.SeriesTitle = u"Series";
    core.AudioTrackLayout = 3; // EBU R 48: 2a
    core.ShimVersionMajor = 1;
    core.ShimVersionMinor = 2;
    core.ClosedCaptionsPresent = 2;
    Mxf_AS11& dpp = bench.Framework(2, 3);
    dpp.ThreeDType = 3;
    dpp.PictureRatioNumerator = 16;
    dpp.PictureRatioDenominator = 9;
    dpp.AudioLoudnessStandard = 1;
    dpp.SecondaryAudioLanguage = u"zxx";
    dpp.TertiaryAudioLanguage = u"eng";
    dpp.LineUpStart = 0;
    dpp.FpaPass = 2;
    dpp.AudioDescriptionType = 1;
    dpp.CompletionDate = 12345;
    // A duration of -1 is an unknown one; no TotalProgrammeDuration may come of it.
    bench.Segment(0x11, 1, -1);
    bench.Segment(0x12, 2, -1);
    bench.Finish();
    ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_EQ(bench.Other("Format"), "AS-11 Core / AS-11 UKDPP");
    EXPECT_EQ(bench.Other("SeriesTitle"), "Series");
    EXPECT_EQ(bench.Other("ShimVersion"), "1.2");
    EXPECT_EQ(bench.Other("AudioTrackLayout"), "EBU R 48: 2a");
    EXPECT_EQ(bench.Other("ClosedCaptionsPresent"), "");
    EXPECT_EQ(bench.Other("3DType"), "Right eye only");
    EXPECT_EQ(bench.Other("PictureRatio"), "16:9");
    EXPECT_EQ(bench.Other("AudioLoudnessStandard"), "EBU R 128");
    // "zxx" is the ISO 639-2 code for no linguistic content, so no language is reported, whereas
    // "eng" passes through.
    EXPECT_EQ(bench.Other("SecondaryAudioLanguage"), "");
    EXPECT_EQ(bench.Other("TertiaryAudioLanguage"), "eng");
    // LineUpStart counts from the material start: frame 0 plus 900000 frames at 25 per second
    // gives 10:00:00:00.
    EXPECT_EQ(bench.Other("LineUpStart"), "10:00:00:00");
    EXPECT_EQ(bench.Other("AudioDescriptionType"), "AD Mix");
    EXPECT_EQ(bench.Other("TotalProgrammeDuration"), "");
    const std::string fields = bench.Parser.Query_Field_By_Name(StreamKind::Other, 0, "CompletionDate").Encode_Utf8();
    EXPECT_EQ(fields, "");
    const struct {
        const char* Position;
        const char* Layout;
    } channels[] = {{"Front: L", "L"}, {"Front: R", "R"}};
    // Each audio stream carries one channel of the layout, in stream order: the first is left, the
    // second right. The layout's own name is the same on both.
    for (std::uint64_t i = 0; i < 2; ++i) {
        EXPECT_EQ(bench.Parser.Query_Field_By_Name(StreamKind::Audio, i, "ChannelPositions").Encode_Utf8(),
                  channels[i].Position);
        EXPECT_EQ(bench.Parser.Query_Field_By_Name(StreamKind::Audio, i, "ChannelLayout").Encode_Utf8(),
                  channels[i].Layout);
        EXPECT_EQ(bench.Parser.Query_Field_By_Name(StreamKind::Audio, i, "ChannelLayoutID").Encode_Utf8(),
                  "EBU R 48: 2a");
    }
}

TEST(MxfAS11Finish, LayoutWithTooFewAudioStreamsAndDropFrameRate) {
    Finish_Bench bench;
    bench.Parser.Create_Stream(StreamKind::Audio);
    const std::uint64_t video = bench.Parser.Create_Stream(StreamKind::Video);
    // No material time code is set in this test, so the rate comes from the video stream; 29.970
    // selects 30 drop frame, shown by the semicolon before the frames.
    bench.Parser.Fill_Field_By_Name(StreamKind::Video, video, "FrameRate", u"29.970");
    Mxf_AS11& core = bench.Framework(1, 1);
    core.AudioTrackLayout = 3;
    Mxf_AS11& part = bench.Framework(2, 2);
    part.PartNumber = 1;
    part.PartTotal = 1;
    // The unknown duration ahead of the part does not move it: the part still starts at
    // 00:00:00;00.
    bench.Segment(0x11, 1, -1);
    bench.Segment(0x12, 2, 1800);
    bench.Finish();
    EXPECT_EQ(bench.Other("AudioTrackLayout"), "EBU R 48: 2a");
    // Layout 3 needs two streams and there is one, so no channel is assigned at all, while the
    // Other stream still names the layout.
    EXPECT_EQ(bench.Parser.Query_Field_By_Name(StreamKind::Audio, 0, "ChannelPositions").Encode_Utf8(), "");
    // 1800 frames at 30 drop frame: one minute less the two frame numbers dropped.
    EXPECT_EQ(bench.Other("1"), "00:00:00;00 + 00:01:00;02 = 00:01:00;02");
}

TEST(MxfAS11Finish, TrackWithoutFrameworksGetsNoStream) {
    Finish_Bench bench;
    bench.Segment(0x11, 0, 100); // a Filler alone
    // Uid(9) has no entry among the AS-11 records, so the segment counts for nothing, like the
    // Filler.
    bench.Segment(0x12, 9, 100); // a framework that is not AS-11
    bench.Finish();
    EXPECT_EQ(bench.Parser.Count_Streams(StreamKind::Other), 0u);
    EXPECT_EQ(bench.Parser.Last_Stream_Kind, StreamKind::None);
}

} // namespace mxf_as11_test
