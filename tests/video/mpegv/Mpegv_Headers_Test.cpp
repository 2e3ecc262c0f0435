// The headers of MPEG video streams built by the start-code writer: aspect ratios, pulldown patterns, escaped
// profiles, quantiser matrices and scan types; the elements the parser refuses, the order it accepts, and the
// scalable extensions of ISO/IEC 13818-2.
#include "Mpegv_Test_Support.h"

#include <gtest/gtest.h>

namespace mpegv_headers_test {

using namespace mpegv_test;
using orbicle::StreamKind;

namespace {

// A stream of count I pictures of the given sequence, each with its coding extension and a slice.
std::string Stream_Of(const scw::Sequence& sequence, const scw::Sequence_Ext& extension,
                      const std::vector<scw::Coding_Ext>& pictures, const std::string& after_sequence = {}) {
    std::string bytes = scw::Sequence_Header(sequence) + scw::Sequence_Extension(extension) + after_sequence;
    bytes += scw::Group_Of_Pictures();
    std::uint16_t reference = 0;
    for (const scw::Coding_Ext& coding : pictures) {
        scw::Picture picture;
        picture.Temporal_Reference = reference++;
        picture.Type = reference == 1 ? 1 : 2;
        bytes += scw::Picture_Header(picture) + scw::Picture_Coding_Extension(coding) + scw::Slice();
    }
    return bytes;
}

std::string Video_Fields(const std::string& bytes, std::initializer_list<const char*> names, float parse_speed = 1.0F) {
    Mpegv_Run run(parse_speed);
    run.Run(Padded(bytes));
    return Fields(run.Parser, StreamKind::Video, names);
}

std::vector<std::uint8_t> Matrix(std::uint8_t first) {
    std::vector<std::uint8_t> values(64);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<std::uint8_t>(first + k);
    return values;
}

} // namespace

TEST(MpegvHeaders, WriterCases) {
    const trelvox_test::Legacy_On legacy;
    struct Case {
        const char* Name;
        std::string Bytes;
        std::initializer_list<const char*> Fields;
        std::string Expected;
    };
    scw::Sequence hd;
    hd.Width = 1920;
    hd.Height = 1080;
    scw::Display_Ext narrow;
    narrow.Width = 1440;
    narrow.Height = 1080;

    // 2:2:2:2:2:2:2:2:2:2:2:3 (PAL from film): eleven frames of two fields and one of three, each field order.
    std::vector<scw::Coding_Ext> pal_pulldown;
    for (int round = 0; round < 2; ++round)
        for (const bool top : {true, false})
            for (int k = 0; k < 12; ++k) {
                scw::Coding_Ext e;
                e.Top_Field_First = top;
                e.Repeat_First_Field = k == 11;
                pal_pulldown.push_back(e);
            }
    scw::Sequence_Ext interlaced;
    interlaced.Progressive = false;
    scw::Sequence_Ext escaped;
    escaped.Profile_Level = 0x85;
    scw::Sequence custom;
    custom.Intra_Matrix = Matrix(8);
    std::string first_matrix;
    for (std::uint8_t k = 8; k < 72; ++k) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        first_matrix += Digits[k >> 4];
        first_matrix += Digits[k & 15];
    }
    scw::Sequence other = custom;
    other.Intra_Matrix = Matrix(16);
    scw::Coding_Ext field_frame;
    field_frame.Progressive = false;
    field_frame.Top_Field_First = true;

    const Case cases[] = {
        {"display size",
         Stream_Of(hd, {}, {{}, {}}, scw::Sequence_Display_Extension(narrow)),
         {"DisplayAspectRatio"},
         "DisplayAspectRatio=2.370;"},
        {"2:2:2:2:2:2:2:2:2:2:2:3",
         Stream_Of({}, interlaced, pal_pulldown),
         {"ScanOrder", "FrameRate", "ScanType"},
         "ScanOrder=2:2:2:2:2:2:2:2:2:2:2:3 Pulldown;FrameRate=24.000;ScanType=Progressive;"},
        {"escaped profile", Stream_Of({}, escaped, {{}}), {"Format_Profile"}, "Format_Profile=4:2:2@Main;"},
        {"custom matrix",
         Stream_Of(custom, {}, {{}}) + scw::Sequence_Header(other) + scw::Sequence_Extension() + scw::Picture_Header() +
             scw::Picture_Coding_Extension() + scw::Slice(),
         {"Format_Settings_Matrix", "Format_Settings_Matrix_Data"},
         "Format_Settings_Matrix=Custom;Format_Settings_Matrix_Data=" + first_matrix + ";"},
        {"progressive and interlaced frames",
         Stream_Of({}, interlaced, {{}, field_frame, {}, field_frame}),
         {"ScanType", "ScanOrder", "Interlacement"},
         "ScanType=;ScanOrder=;Interlacement=;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Video_Fields(c.Bytes, c.Fields), c.Expected) << c.Name;
}

// System start codes, a GOP header of 3 bytes and non-zero bytes after a header: each is reported and changes
// nothing.
TEST(MpegvHeaders, RefusedElements) {
    const trelvox_test::Trace_On trace;
    std::string bytes = Stream_Of({}, {}, {{}, {}});
    bytes += scw::Start_Code(0xBA) + std::string(12, '\x44');
    bytes += scw::Start_Code(0xB8) + std::string("\x10\x00\x08", 3);
    bytes += scw::Group_Of_Pictures({11, 0, 0, 0, false, true, false}) + std::string("\x80", 1);
    bytes += scw::Picture_Header({2, 2}) + scw::Picture_Coding_Extension() + scw::Slice();
    Mpegv_Run run;
    run.Run(Padded(bytes));
    EXPECT_NE(run.Trace.find("Unattended element"), std::string::npos);
    EXPECT_NE(run.Trace.find("Truncated GOP header"), std::string::npos);
    EXPECT_NE(run.Trace.find("Size error"), std::string::npos);
    // The GOP header with a trailing byte gave no time code: the first one stays.
    EXPECT_EQ(run.Field(StreamKind::Video, "TimeCode_FirstFrame"), "00:00:00:00");
    EXPECT_EQ(run.Parser.Gop_Time_Code_Seconds, 0U);
    EXPECT_TRUE(run.Parser.Is_Accepted());
}

// A sequence end code before the fill finishes the parse, the fields filled.
TEST(MpegvHeaders, SequenceEndFinishesBeforeTheFill) {
    std::string bytes = Stream_Of({}, {}, {{}}) + scw::Sequence_End();
    for (int k = 0; k < 40; ++k)
        bytes += scw::Picture_Header({static_cast<std::uint16_t>(k + 1), 2}) + scw::Picture_Coding_Extension() +
                 scw::Slice();
    Mpegv_Run run(0.5F);
    run.Open(bytes);
    run.Feed_From(0);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Parser.Pictures_Counted, 1U);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), "Main@Main");
}

// Accepted only after a sequence header, a picture header and a slice, with or without a GOP between them.
TEST(MpegvHeaders, AcceptedOnlyInTheRightOrder) {
    const std::string sequence = scw::Sequence_Header() + scw::Sequence_Extension();
    const std::string picture = scw::Picture_Header() + scw::Picture_Coding_Extension();
    const std::string padding(800, '\x11'); // the file-header test waits for 768 bytes
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Accepted;
    };
    const Case cases[] = {
        {"picture and slice", picture + scw::Slice() + scw::Slice(2, padding), false},
        {"sequence and slice", sequence + scw::Slice() + scw::Slice(2, padding), false},
        {"sequence, picture, slice", sequence + picture + scw::Slice() + scw::Slice(2, padding), true},
        {"sequence, GOP, picture, slice",
         sequence + scw::Group_Of_Pictures() + picture + scw::Slice() + scw::Slice(2, padding), true},
    };
    for (const Case& c : cases) {
        Mpegv_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Name;
    }
}

// An extension start code at the end of a buffer, passed over unparsed, waits for its identifier byte.
TEST(MpegvHeaders, ExtensionAtTheBufferEndWaits) {
    const std::string first = scw::Start_Code(0x01) + std::string(900, '\x22') + scw::Start_Code(0xB5);
    const std::string second = scw::Sequence_Extension().substr(4) + scw::Start_Code(0x01) + "\x33";
    Mpegv_Run run;
    run.Parser.Attach_Analysis(&run.Config, &run.Trace);
    run.Parser.Open_Input(first.size() + second.size());
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
    EXPECT_FALSE(run.Parser.Sequence_Extension_Seen);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(second.data()), second.size());
    EXPECT_TRUE(run.Parser.Sequence_Extension_Seen);
}

// ISO/IEC 13818-2: identifier 5 is the sequence scalable extension (data partitioning makes slices carry
// priority_breakpoint), identifier 9 the picture spatial scalable extension with the weight-code table index.
TEST(MpegvHeaders, ScalableExtensions) {
    const trelvox_test::Trace_On trace;
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Extension(5, 0x0, 6);
    bytes += scw::Picture_Header() + scw::Picture_Coding_Extension() + scw::Picture_Spatial_Scalable_Extension(2);
    bytes += scw::Slice(1, std::string("\x10\x00", 2));
    Mpegv_Run run;
    run.Config.Set_File_Macroblocks_Parse(1);
    run.Run(Padded(bytes));
    EXPECT_TRUE(run.Parser.Scalable_Extension_Present);
    EXPECT_EQ(run.Parser.Spatial_Temporal_Weight_Code_Table_Index, 2);
    EXPECT_NE(run.Trace.find("Sequence Scalable"), std::string::npos);
    EXPECT_NE(run.Trace.find("Picture Spatial Scalable"), std::string::npos);
    EXPECT_NE(run.Trace.find("priority_breakpoint"), std::string::npos);

    // Another scalable mode leaves slices as they are.
    Mpegv_Run spatial;
    spatial.Run(Padded(scw::Sequence_Header() + scw::Sequence_Extension() + scw::Extension(5, 0x2 << 4, 6) +
                       scw::Picture_Header() + scw::Picture_Coding_Extension() + scw::Slice()));
    EXPECT_FALSE(spatial.Parser.Scalable_Extension_Present);
}

} // namespace mpegv_headers_test
