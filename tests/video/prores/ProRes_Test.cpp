// ProRes: the ffmpeg fixtures through the MP4 sample entry and as a raw frame, frames and "ACLR" atoms of the writer
// through the parser as a container feeds it, and the profile-name lookups.
#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/prores/File_ProRes.h"
#include "support/Parser_Run.h"
#include "support/ProRes_Writer.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <string>

namespace prores_test {

using orbicle::StreamKind;
namespace pw = prores_writer;

namespace {

// Decode_Utf8 fills the object it is called on, so the conversion needs a named local and can't be
// a single expression at the call sites.
vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// The fixture is opened in the constructor, so a Library_Run is ready to be asked as soon as it is
// declared. It covers the whole route, from the file through the container to the fields, where
// the feeds below drive the ProRes parser alone.
struct Library_Run {
    explicit Library_Run(const std::string& name) { List.Open(Wide(std::string(TRELVOX_FIXTURES) + "/" + name)); }
    // Answers come in the order of the names asked for, and a field without a value still shows as
    // "name=;". An expected text therefore also pins which fields stay empty.
    std::string Fields(std::initializer_list<const char*> names) {
        std::string text;
        for (const char* name : names)
            text += std::string(name) + '=' + List.Get_Field(0, StreamKind::Video, 0, Wide(name)).Encode_Utf8() + ';';
        return text;
    }
    orbicle::AnalysisList List;
};

// Gives the same "name=value;" form as Library_Run::Fields, but from a parser fed directly.
std::string Fields_Of(sub_parser_feed::Sub_Parser_Feed& feed, std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + feed.Field(StreamKind::Video, name) + ';';
    return text;
}

// The order has to match the name list of the test that uses it. The last two entries are
// deliberate expectations: the colour description is present while colour_primaries and ColorSpace
// have no value.
constexpr const char* Hq_Fields = "Format=ProRes;Format_Version=Version 0;Width=352;Height=288;Encoded_Library=Lavc;"
                                  "ChromaSubsampling=4:2:2;ScanType=Progressive;colour_description_present=Yes;"
                                  "colour_primaries=;ColorSpace=;";

} // namespace

TEST(ProResFiles, OneFrameAndThroughTheSampleEntry) {
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_ProRes_Parser());
    feed.Frame(trelvox_test::Read_Fixture("prores-hq.frame"));
    feed.Finish();
    EXPECT_EQ(Fields_Of(feed, {"Format", "Format_Version", "Width", "Height", "Encoded_Library", "ChromaSubsampling",
                               "ScanType", "colour_description_present", "colour_primaries", "ColorSpace"}),
              Hq_Fields);

    // Format_Profile is asked for only on the container route; the expectation for the bare frame
    // above does not name it.
    Library_Run mov("prores-hq-2.mov");
    EXPECT_EQ(mov.Fields({"Format_Version", "Encoded_Library", "Format_Profile", "Width", "ChromaSubsampling"}),
              "Format_Version=Version 0;Encoded_Library=Lavc;Format_Profile=422 HQ;Width=352;ChromaSubsampling=4:2:2;");
    Library_Run committed("prores.mov");
    EXPECT_EQ(committed.Fields({"Format", "Format_Version", "Encoded_Library", "Format_Profile"}),
              "Format=ProRes;Format_Version=Version 0;Encoded_Library=Lavc;Format_Profile=422 HQ;");
}

// Matroska's CodecPrivate holds the QuickTime code of the profile: the track reads as a QuickTime one does.
TEST(ProResFiles, MatroskaCodecPrivateGivesTheProfile) {
    Library_Run mkv("prores-hq-2.mkv");
    // ColorSpace reads YUV for this track, while the bare frame fed without a container leaves it
    // empty.
    EXPECT_EQ(mkv.Fields({"Format", "Format_Profile", "BitDepth", "ColorSpace", "ChromaSubsampling"}),
              "Format=ProRes;Format_Profile=422 HQ;BitDepth=10;ColorSpace=YUV;ChromaSubsampling=4:2:2;");
}

// ffmpeg's ProRes encoder writes the code of 422 HQ ("apch") over 4:4:4 frames: the profile is the code's, the chroma
// subsampling the frame header's, in QuickTime and in Matroska alike.
TEST(ProResFiles, FrameHeaderGivesTheChromaSubsamplingOverTheCode) {
    // One expected text serves both containers, so a difference between them fails the test, and
    // the fixture name tells which one broke.
    for (const char* fixture : {"prores-hq-444.mov", "prores-hq-444.mkv"}) {
        Library_Run run(fixture);
        EXPECT_EQ(run.Fields({"Format_Profile", "ChromaSubsampling", "BitDepth"}),
                  "Format_Profile=422 HQ;ChromaSubsampling=4:4:4;BitDepth=10;")
            << fixture;
    }
}

TEST(ProResFiles, AlphaAndBt709) {
    Library_Run run("prores-4444a-709.mov");
    EXPECT_EQ(run.Fields({"ChromaSubsampling", "colour_primaries", "transfer_characteristics", "matrix_coefficients",
                          "ColorSpace"}),
              "ChromaSubsampling=4:4:4;colour_primaries=BT.709;transfer_characteristics=BT.709;"
              "matrix_coefficients=BT.709;ColorSpace=YUVA;");
}

TEST(ProResFrames, HeaderTable) {
    // Expected holds five values, each closed by a semicolon, so a frame that fills nothing reads
    // ";;;;;".
    struct Row {
        const char* Case;
        pw::Frame Frame;
        const char* Expected; // Width;ScanType;ScanOrder;Encoded_Library;ColorSpace;
        bool Accepted;
    };
    // Two matrices of 64 bytes are the 128 bytes between 148 and 20. The size field keeps its 148
    // while the matrices are left out, and this mismatch is what gets the frame refused with no
    // field filled.
    pw::Frame no_matrices;
    no_matrices.Luma_Matrix = no_matrices.Chroma_Matrix = false; // the header is then 20 bytes, not 148
    // An unlisted scan type is no reason to refuse the frame: ScanType and ScanOrder stay empty
    // and the rest is filled.
    pw::Frame type3;
    type3.Frame_Type = 3;
    pw::Frame tff;
    tff.Frame_Type = 1;
    pw::Frame header_41;
    header_41.Picture_Header_Size = 0x41;
    pw::Frame appl;
    appl.Creator = "appl";
    pw::Frame control;
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01abc"
    // would be read as one escape. The four bytes 01 61 62 63 are then reported as 0x01616263,
    // since the first is not printable.
    control.Creator = std::string("\x01") + "abc";
    pw::Frame apple;
    // This code is translated to a name, whereas "appl" above is passed through as it stands.
    apple.Creator = "apl0";
    pw::Frame raw;
    raw.Name = "prrf";
    raw.Header_Size = 20;
    pw::Frame zero_codes;
    zero_codes.Primaries = zero_codes.Transfer = zero_codes.Matrix = 0;
    zero_codes.Alpha = 1;
    // Counterpart of zero_codes: with the colour codes at 0, the alpha channel brings out YUVA
    // even at 4:2:2, and 4:4:4 without alpha leaves ColorSpace empty.
    pw::Frame zero_444;
    zero_444.Primaries = zero_444.Transfer = zero_444.Matrix = 0;
    zero_444.Chroma = 3;
    pw::Frame matrix2;
    matrix2.Primaries = 1;
    const Row rows[] = {
        {"HQ", pw::Frame(), "352;Progressive;;Lavc;;", true},
        {"hdrSize 148 without matrices", no_matrices, ";;;;;", false},
        {"frame type 3", type3, "352;;;Lavc;;", true},
        {"top field first", tff, "352;Interlaced;TFF;Lavc;;", true},
        {"pic_hdr_size 0x41", header_41, "352;Progressive;;Lavc;;", true},
        {"creator appl", appl, "352;Progressive;;appl;;", true},
        {"creator with a control character", control, "352;Progressive;;0x01616263;;", true},
        {"creator apl0", apple, "352;Progressive;;Apple;;", true},
        {"RAW frame", raw, "352;Progressive;;Lavc;;", true},
        {"codes 0, 4:2:2 with alpha", zero_codes, "352;Progressive;;Lavc;YUVA;", true},
        {"codes 0, 4:4:4", zero_444, "352;Progressive;;Lavc;;", true},
        {"colorMatrix 2", matrix2, "352;Progressive;;Lavc;;", true},
    };
    for (const Row& row : rows) {
        // Each row gets a new parser, so no field or acceptance carries over from the row before.
        // The fields are read without Finish, which means one frame has to be enough to fill them.
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_ProRes_Parser());
        feed.Frame(pw::Write(row.Frame));
        const std::string got = feed.Field(StreamKind::Video, "Width") + ';' +
                                feed.Field(StreamKind::Video, "ScanType") + ';' +
                                feed.Field(StreamKind::Video, "ScanOrder") + ';' +
                                feed.Field(StreamKind::Video, "Encoded_Library") + ';' +
                                feed.Field(StreamKind::Video, "ColorSpace") + ';';
        EXPECT_EQ(got, row.Expected) << row.Case;
        EXPECT_EQ(feed.Sub->Is_Accepted(), row.Accepted) << row.Case;
    }
    // The table has no colour columns, so the matrix2 frame is fed again to show that the
    // primaries are reported even when the matrix code gives no text.
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_ProRes_Parser());
    feed.Frame(pw::Write(matrix2));
    EXPECT_EQ(Fields_Of(feed, {"colour_primaries", "matrix_coefficients"}),
              "colour_primaries=BT.709;matrix_coefficients=;");
}

TEST(ProResFrames, PictureHeaderSizesAndTails) {
    const trelvox_test::Trace_On trace;
    // The parser as a top-level parser of one frame, for its trace.
    const auto run_frame = [](const pw::Frame& frame, bool& accepted, bool& finished) {
        trelvox_test::Container_Run<orbicle::File_ProRes> run;
        const std::string bytes = pw::Write(frame);
        run.Open(bytes);
        run.Feed_From(0);
        // Both states are taken before Finalize_Input, so they tell what the frame alone did. The
        // trace is returned after it and includes whatever finishing adds.
        accepted = run.Parser.Is_Accepted();
        finished = run.Parser.Is_Finished();
        run.Parser.Finalize_Input();
        return run.Trace;
    };
    // Each run_frame call overwrites both flags, so they have to be checked before the next call.
    bool accepted = false, finished = false;
    pw::Frame plain;
    // An empty answer means that no trace line holds the word: the picture header is used up
    // exactly by its fields.
    EXPECT_EQ(trelvox_test::Line_With(run_frame(plain, accepted, finished), "Unknown"), "");
    EXPECT_TRUE(accepted);
    // 0x41: the header ends 9 bytes on, one byte after the fields read.
    pw::Frame odd;
    odd.Picture_Header_Size = 0x41;
    EXPECT_NE(trelvox_test::Line_With(run_frame(odd, accepted, finished), "Unknown"), "");
    EXPECT_TRUE(accepted);
    pw::Frame small;
    // The size counts bits: 0x38 is 56 bits or 7 bytes, one short of the 8 bytes of fields, while
    // 0x41 is 65 bits and rounds up to 9.
    small.Picture_Header_Size = 0x38;
    run_frame(small, accepted, finished);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(finished); // neither accepted nor rejected by the frame itself
    pw::Frame zeros;
    zeros.Tail = std::string(5, '\0');
    EXPECT_NE(run_frame(zeros, accepted, finished).find("Zeroes"), std::string::npos);
    pw::Frame tail;
    // The length is passed because the text starts with a zero byte; without it the string would
    // be empty and the frame would have no tail. A single nonzero byte is enough to turn the tail
    // from "Zeroes" into "Unknown".
    tail.Tail = std::string("\0\0\x01\0", 4);
    const std::string unknown_tail = run_frame(tail, accepted, finished);
    EXPECT_EQ(unknown_tail.find("Zeroes"), std::string::npos);
    EXPECT_NE(unknown_tail.find("Unknown"), std::string::npos);
}

TEST(ProResFrames, ShortFramesRejectTheParser) {
    const std::string frame = pw::Write(pw::Frame());
    // The cuts fall at different depths: nothing at all, inside the 8 bytes of size and name,
    // twice inside the 148-byte frame header that ends at byte 156, and past the 8-byte picture
    // header that ends at 164.
    for (const std::size_t size : {0UL, 6UL, 20UL, 100UL, 170UL}) {
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_ProRes_Parser());
        feed.Frame(frame.substr(0, size));
        EXPECT_FALSE(feed.Sub->Is_Accepted()) << size;
    }
}

TEST(ProResConfiguration, ColourRangeAtom) {
    {
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_ProRes_Parser());
        // The record goes in before the frame, as a container would deliver it; a range of 2 reads
        // as Full.
        feed.Config_Record(pw::Aclr(24, 2));
        feed.Frame(pw::Write(pw::Frame()));
        EXPECT_EQ(feed.Field(StreamKind::Video, "colour_range"), "Full");
    }
    {
        const trelvox_test::Trace_On trace;
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_ProRes_Parser());
        // The two atoms carry different ranges so the result shows which one was used: Full would
        // mean the 28-byte atom was read, Limited means parsing resumed correctly at the second.
        feed.Config_Record(pw::Aclr(28, 2) + pw::Aclr(24, 1));
        feed.Frame(pw::Write(pw::Frame()));
        // The atom of 28 bytes is skipped (16 bytes after its names); the next one is read.
        EXPECT_EQ(feed.Field(StreamKind::Video, "colour_range"), "Limited");
    }
    {
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_ProRes_Parser());
        feed.Config_Record("\x00\x01");
        feed.Frame(pw::Write(pw::Frame()));
        EXPECT_EQ(feed.Field(StreamKind::Video, "colour_range"), "");
        EXPECT_TRUE(feed.Sub->Is_Accepted());
    }
}

TEST(ProResProfiles, NamesAndIndexes) {
    EXPECT_EQ(orbicle::Get_ProRes_Profile_Index("4444 XQ"), 6U);
    // The lookup is exact in case and in trailing spaces. A name it does not know gives 0, which
    // is also the index of "422 Proxy", so a caller can't tell the two apart by the result.
    EXPECT_EQ(orbicle::Get_ProRes_Profile_Index("4444 xq"), 0U);
    EXPECT_EQ(orbicle::Get_ProRes_Profile_Index("422"), 3U);
    EXPECT_EQ(orbicle::Get_ProRes_Profile_Index("422 "), 0U);
    EXPECT_STREQ(orbicle::Get_ProRes_Profile_Name(7), "RAW HQ");
    EXPECT_STREQ(orbicle::Get_ProRes_Profile_Name(0), "422 Proxy");
}

} // namespace prores_test
