// FFV1: the ffmpeg fixtures through the built containers (Matroska, AVI), configuration records and frames of the
// writer through the parser as a container feeds it, the slice checks, sample decoding, and the repair of a single
// flipped bit into the analysis's ".Fixed" copy.
#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/ffv1/File_Ffv1.h"
#include "support/Ffv1_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ffv1_test {

using orbicle::StreamKind;
namespace fw = ffv1_writer;

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Analyses a file through the library's public list, as an application would, so the container
// parser and the FFV1 parser work together. The options are set before Open because opening the
// file is what runs the analysis.
struct Library_Run {
    explicit Library_Run(const std::string& path, std::initializer_list<std::pair<const char*, const char*>> options = {}) {
        for (const auto& [name, value] : options)
            List.Set_Option(Wide(name), Wide(value));
        List.Open(Wide(path));
    }
    // Reads the first stream of the kind in the single opened file. A field that was not filled
    // comes back as an empty string, which the tests use to check that something is absent.
    std::string Get(StreamKind kind, const char* field) { return List.Get_Field(0, kind, 0, Wide(field)).Encode_Utf8(); }
    // Joins the fields as "name=value;" in the order given, with a semicolon after the last one
    // too. Expected texts must follow the same order and ending.
    std::string Fields(std::initializer_list<const char*> names) {
        std::string text;
        for (const char* name : names)
            text += std::string(name) + '=' + Get(StreamKind::Video, name) + ';';
        return text;
    }
    orbicle::AnalysisList List;
};

std::string Fixture_Path(const std::string& name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a comparison with a fixture fails instead of throwing.
std::string Read_File(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The parser fed as a container feeds it: the record (if any), then the frames.
struct Feed_Run {
    // The order matters: the decode option has to be in place before any data arrives, and the
    // record must come before the frames that depend on it. An empty record stands for a version 1
    // stream, which takes its parameters from its key frame. By default samples are not decoded.
    Feed_Run(std::uint32_t width, std::uint32_t height, const std::string& record, const std::vector<std::string>& frames,
             float speed = 1.0F, int decode = 0)
        : Feed(orbicle::Make_Ffv1_Parser(width, height), speed) {
        Feed.Config.Set_File_Macroblocks_Parse(decode);
        if (!record.empty()) Feed.Config_Record(record);
        Feed.Frames(frames);
        Feed.Finish();
    }
    // The cast relies on Make_Ffv1_Parser having created the sub-parser held by Feed. It gives the
    // tests access to state that is not exported as a field, such as Frame_Count and Slices.
    orbicle::File_Ffv1& Parser() { return static_cast<orbicle::File_Ffv1&>(*Feed.Sub); }
    std::string Video(const char* name) { return Feed.Field(StreamKind::Video, name); }
    std::string Fields() { return trelvox_test::All_Fields(*Feed.Sub); }
    sub_parser_feed::Sub_Parser_Feed Feed;
};

// A record alone (no frame).
struct Record_Run {
    // Shows what the record alone yields. Finish is called without any frame, so a field that is
    // filled here cannot come from a slice header.
    explicit Record_Run(const std::string& record, std::uint32_t width = 352, std::uint32_t height = 288)
        : Feed(orbicle::Make_Ffv1_Parser(width, height)) {
        Feed.Config_Record(record);
        Feed.Finish();
    }
    std::string Video(const char* name) { return Feed.Field(StreamKind::Video, name); }
    std::string Fields() { return trelvox_test::All_Fields(*Feed.Sub); }
    orbicle::File_Ffv1& Parser() { return static_cast<orbicle::File_Ffv1&>(*Feed.Sub); }
    sub_parser_feed::Sub_Parser_Feed Feed;
};

// The conformance lines of a field dump.
std::string Conformance_Lines(const std::string& fields) {
    std::string lines;
    std::size_t at = 0;
    while (at < fields.size()) {
        const std::size_t end = fields.find('\n', at);
        const std::string line = fields.substr(at, end - at);
        if (line.starts_with("Conformance")) lines += line + '\n';
        // Adding 1 to npos would wrap to 0 and start the scan again without end, so a last line
        // without a newline jumps to the end of the text instead.
        at = end == std::string::npos ? fields.size() : end + 1;
    }
    return lines;
}

// The frames of an AVI's video stream: every "00dc" chunk, in file order.
std::vector<std::string> Avi_Frames(const std::string& avi) {
    std::vector<std::string> frames;
    // When there is no index the result is npos, and the comparison in the loop then holds for
    // every position found.
    const std::size_t index = avi.find("idx1"); // its entries name the chunks again
    for (std::size_t at = avi.find("00dc"); at != std::string::npos && at < index; at = avi.find("00dc", at + 4)) {
        // The chunk name and size take 8 bytes, and they must lie within the file before the size
        // is read. This also keeps the subtraction below from going negative.
        if (at + 8 > avi.size()) break;
        // The size is stored with its lowest byte first. Each char goes through an unsigned type
        // so that bytes from 0x80 up do not spread their sign, and the top byte is widened first
        // because shifting it by 24 could overflow an int.
        const std::uint32_t size = static_cast<std::uint8_t>(avi[at + 4]) | (static_cast<std::uint8_t>(avi[at + 5]) << 8) |
                                   (static_cast<std::uint8_t>(avi[at + 6]) << 16) |
                                   (static_cast<std::uint32_t>(static_cast<std::uint8_t>(avi[at + 7])) << 24);
        // Empty chunks and sizes that run past the file are not taken as frames; the search then
        // goes on behind the name.
        if (size == 0 || size > avi.size() - at - 8) continue;
        frames.push_back(avi.substr(at + 8, size));
    }
    return frames;
}

// The configuration record of an AVI: the bytes after the 40-byte bitmap header of its video "strf".
std::string Avi_Record(const std::string& avi) {
    const std::size_t at = avi.find("strf");
    const std::uint32_t size = static_cast<std::uint8_t>(avi[at + 4]) | (static_cast<std::uint8_t>(avi[at + 5]) << 8);
    return avi.substr(at + 8 + 40, size - 40);
}

// Shared by the Matroska and the AVI fixture. The coder type is left out because it is the one
// listed property in which they differ. The order has to match V3_Fields.
constexpr const char* Expected_V3 = "Format=FFV1;Format_Version=Version 3.4;BitDepth=8;ColorSpace=YUV;"
                                    "ChromaSubsampling=4:2:0;MaxSlicesCount=4;Format_Settings_SliceCount=4;"
                                    "ErrorDetectionType=Per slice;Format_Settings_GOP=N=1;BitRate_Mode=VBR;"
                                    "ScanType=Progressive;";

std::string V3_Fields(Library_Run& run) {
    return run.Fields({"Format", "Format_Version", "BitDepth", "ColorSpace", "ChromaSubsampling", "MaxSlicesCount",
                       "Format_Settings_SliceCount", "ErrorDetectionType", "Format_Settings_GOP", "BitRate_Mode",
                       "ScanType"});
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Fixtures through the containers

TEST(Ffv1Files, VersionThreeThroughMatroskaAndAvi) {
    struct Row {
        const char* Name;
        const char* Coder;
    };
    // Every file is analysed with sample decoding off and on. The fields must be the same both
    // times, and decoding must not bring up errors in an undamaged file.
    for (const Row row : {Row{"ffv1-v3-range.mkv", "Range Coder"}, Row{"ffv1-v3-rice.avi", "Golomb Rice"}}) {
        for (const char* decode : {"0", "1"}) {
            Library_Run run(Fixture_Path(row.Name), {{"File_Macroblocks_Parse", decode}});
            EXPECT_EQ(V3_Fields(run), Expected_V3) << row.Name << " decode " << decode;
            EXPECT_EQ(run.Get(StreamKind::Video, "coder_type"), row.Coder) << row.Name;
            EXPECT_EQ(run.Get(StreamKind::Video, "ConformanceErrors"), "") << row.Name << " decode " << decode;
        }
    }
}

TEST(Ffv1Files, VersionOneParametersFromTheKeyFrame) {
    Library_Run run(Fixture_Path("ffv1-v1-range.avi"));
    EXPECT_EQ(run.Fields({"Format", "Format_Version", "coder_type", "BitDepth", "ColorSpace", "ChromaSubsampling"}),
              "Format=FFV1;Format_Version=Version 1;coder_type=Range Coder;BitDepth=8;ColorSpace=YUV;"
              "ChromaSubsampling=4:2:0;");
    EXPECT_EQ(run.Get(StreamKind::Video, "ConformanceErrors"), "");
}

TEST(Ffv1Files, EverySliceDecodesToItsFooter) {
    // With sample decoding the coded data of every slice ends exactly where its footer begins: no junk, no overrun,
    // every grid position decoded.
    for (const char* name : {"ffv1-v3-rice.avi", "ffv1-v3-rice-gray.avi"}) {
        const std::string avi = trelvox_test::Read_Fixture(name);
        const std::vector<std::string> frames = Avi_Frames(avi);
        // Also guards the helper: if the AVI walk found too few or too many chunks, the checks
        // below would say little about the parser.
        ASSERT_EQ(frames.size(), 2U) << name;
        // The picture size comes from the caller, as it is not taken from the record. It is 352 by
        // 288 for the colour fixture and 64 by 48 for the grey one.
        Feed_Run run(name == std::string("ffv1-v3-rice.avi") ? 352 : 64, name == std::string("ffv1-v3-rice.avi") ? 288 : 48,
                     Avi_Record(avi), frames, 1.0F, 1);
        EXPECT_EQ(Conformance_Lines(run.Fields()), "") << name;
        EXPECT_EQ(run.Parser().Frame_Count, 2U) << name;
        // An absence of messages would also be the result if nothing had been decoded, so the
        // decoded lines are checked as well.
        for (const orbicle::Ffv1_Slice& slice : run.Parser().Slices)
            EXPECT_FALSE(slice.Sample_Lines.empty()) << name;
    }
}

TEST(Ffv1Files, ParseSpeedBelowOneParsesTheFirstFrameOnly) {
    const std::string avi = trelvox_test::Read_Fixture("ffv1-v3-rice.avi");
    // At a speed of 0.5 the parser declares itself finished after one frame, although a second one
    // is fed. At 1.0 the same input gives two.
    Feed_Run quick(352, 288, Avi_Record(avi), Avi_Frames(avi), 0.5F);
    EXPECT_EQ(quick.Parser().Frame_Count, 1U);
    EXPECT_TRUE(quick.Parser().Is_Finished());
    Feed_Run full(352, 288, Avi_Record(avi), Avi_Frames(avi), 1.0F);
    EXPECT_EQ(full.Parser().Frame_Count, 2U);
}

// ---------------------------------------------------------------------------------------------------------------
// Configuration records and parameters

TEST(Ffv1Records, ParameterTable) {
    // Each row changes one property of the writer's default parameters, or feeds raw bytes, and
    // names one field and at most one message that should result.
    struct Row {
        const char* Case;
        std::string Record;
        std::uint32_t Width;
        const char* Field;    // a Video field, or null
        const char* Value;    // its value
        const char* Message;  // a part of the only conformance line, or null for none
    };
    fw::Parameters v1;
    v1.Version = 1;
    fw::Parameters micro2;
    micro2.Micro_Version = 2;
    // A coded depth of 0 is read as 8 bits and is not an error.
    fw::Parameters depth0;
    depth0.Bits = 0;
    fw::Parameters slices;
    // Five slices across. With a picture 4 wide there are more slices than pixels and the record
    // is refused. With width 0, meaning unknown, that comparison cannot be made and the count of 5
    // is kept.
    slices.H_Slices_Minus1 = 4;
    fw::Parameters runs_128;
    // The runs of a quantization table may add up to 128 at most: 64 + 32 + 32 is just accepted,
    // and 64 + 32 + 33 = 129 in the next set is refused.
    runs_128.Runs = {64, 32, 32};
    fw::Parameters runs_129;
    runs_129.Runs = {64, 32, 33};
    fw::Parameters grey_alpha;
    grey_alpha.Chroma_Planes = false;
    grey_alpha.Alpha = true;
    fw::Parameters alpha_420;
    alpha_420.Alpha = true;
    fw::Parameters rgb;
    rgb.Colorspace = 1;
    fw::Parameters coder3;
    coder3.Coder_Type = 3;
    // Some errors leave the parameters usable and some do not. A micro version of 2 is reported
    // but still shown as "Version 3.2", while a bad coder type, slice count or quantization table
    // leaves its field empty.
    const Row rows[] = {
        {"three bytes", "\x01\x02\x03", 352, "Format", "", "END"},
        {"version 1", fw::Config_Record(v1), 352, "Format_Version", "Version 1", "version"},
        {"micro 2", fw::Config_Record(micro2), 352, "Format_Version", "Version 3.2", "micro_version"},
        {"depth 0", fw::Config_Record(depth0), 352, "BitDepth", "8", nullptr},
        {"slices wider", fw::Config_Record(slices), 4, "BitDepth", "", "num_h_slices"},
        {"slices unknown width", fw::Config_Record(slices), 0, "Format_Settings_SliceCount", "5", nullptr},
        {"runs of 128", fw::Config_Record(runs_128), 352, "BitDepth", "8", nullptr},
        {"runs of 129", fw::Config_Record(runs_129), 352, "BitDepth", "", "QuantizationTable"},
        {"grey and alpha", fw::Config_Record(grey_alpha), 352, "ColorSpace", "YA", nullptr},
        {"4:2:0 and alpha", fw::Config_Record(alpha_420), 352, "ChromaSubsampling", "4:2:0:4", nullptr},
        {"RGB", fw::Config_Record(rgb), 352, "ColorSpace", "RGB", nullptr},
        {"coder 3", fw::Config_Record(coder3), 352, "coder_type", "", "coder_type"},
    };
    for (const Row& row : rows) {
        Record_Run run(row.Record, row.Width, 288);
        EXPECT_EQ(run.Video(row.Field), row.Value) << row.Case;
        const std::string lines = Conformance_Lines(run.Fields());
        // There are three outcomes: no message at all, a record so broken that no stream was
        // created, or a stream carrying the message.
        if (!row.Message) {
            EXPECT_EQ(lines, "") << row.Case;
        } else if (!run.Parser().Is_Accepted()) {
            // Without a stream the message has no field to go to; nothing else happened.
            EXPECT_EQ(run.Feed.Sub->Count_Streams(StreamKind::Video), 0U) << row.Case;
        } else {
            EXPECT_NE(lines.find(row.Message), std::string::npos) << row.Case << ": " << lines;
            // The count of exactly 1 makes sure that a single bad value does not set off further
            // errors in what is read after it.
            EXPECT_NE(lines.find("ConformanceErrors: 1\n"), std::string::npos) << row.Case << ": " << lines;
        }
    }
    // Without chroma planes there is nothing to subsample, so the field stays empty instead of
    // taking a value from the alpha plane.
    Record_Run grey(fw::Config_Record(grey_alpha));
    EXPECT_EQ(grey.Video("ChromaSubsampling"), "");
}

TEST(Ffv1Records, BadParityIsReportedAndTheParametersKept) {
    std::string record = fw::Config_Record(fw::Parameters());
    // The last byte belongs to the parity at the end of the record, so the coded parameters
    // themselves are intact and BitDepth can still be read.
    record.back() = static_cast<char>(record.back() ^ 1);
    Record_Run run(record);
    EXPECT_EQ(run.Video("BitDepth"), "8");
    EXPECT_NE(Conformance_Lines(run.Fields()).find("configuration_record_crc_parity"), std::string::npos);
}

TEST(Ffv1Records, TooManySlicesAreRefusedAndLeaveTheParametersUnread) {
    fw::Parameters p;
    // 300 by 300 makes 90,000 slices. In a picture of 4000 by 4000 each would still be about 13
    // pixels wide, so it is their total and not the picture size that gets them refused, before
    // the slice list is allocated.
    p.H_Slices_Minus1 = 299;
    p.V_Slices_Minus1 = 299;
    Record_Run run(fw::Config_Record(p), 4000, 4000);
    EXPECT_FALSE(run.Parser().Parameters_Read);
    EXPECT_TRUE(run.Parser().Slices.empty());
    EXPECT_EQ(run.Video("BitDepth"), "");
    EXPECT_NE(Conformance_Lines(run.Fields()).find("num_h_slices"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------
// Frames and slices of the writer

namespace {

// Two slices side by side. The frames built for this record put one slice at x = 0 and the other
// at x = 1.
fw::Parameters Two_Slices() {
    fw::Parameters p;
    p.H_Slices_Minus1 = 1;
    return p;
}

// The default argument is a lambda called on the spot, since a header with X = 1 cannot be written
// as a plain value here. Tests pass their own second header to put one fault into an otherwise
// sound frame.
std::string Two_Slice_Frame(const fw::Slice_Header& second = [] {
    fw::Slice_Header h;
    h.X = 1;
    return h;
}()) {
    fw::Slice_Header first;
    // The flags of Slice_V3 are: first slice of the frame, intra, then the header, then whether
    // the footer has error status and parity. Only the first slice of a frame is written with the
    // first flag set.
    return fw::Slice_V3(true, true, first, true) + fw::Slice_V3(false, true, second, true);
}

} // namespace

TEST(Ffv1Frames, SoundFramesAreCountedWithoutMessages) {
    Feed_Run run(64, 48, fw::Config_Record(Two_Slices()), {Two_Slice_Frame(), Two_Slice_Frame()});
    EXPECT_EQ(run.Parser().Frame_Count, 2U);
    EXPECT_EQ(run.Video("ScanType"), "Progressive");
    EXPECT_EQ(run.Video("PixelAspectRatio"), "");
    EXPECT_EQ(Conformance_Lines(run.Fields()), "");
}

TEST(Ffv1Frames, SliceTable) {
    struct Row {
        const char* Case;
        std::string Frame;
        const char* Message; // part of the conformance lines; null: none
    };
    fw::Slice_Header outside;
    outside.X = 2; // equal to num_h_slices
    fw::Slice_Header sar;
    sar.X = 1;
    sar.Sar_Num = 4;
    sar.Sar_Den = 0;
    fw::Slice_Header structure;
    structure.X = 1;
    structure.Picture_Structure = 4;
    fw::Slice_Header table;
    table.X = 1;
    table.Quant_Table_Index = {1, 0};
    std::string bad_parity = Two_Slice_Frame();
    // The byte is changed after the parity was written, so the parity no longer fits the slice.
    // The other rows have their fault coded before the parity is computed and stay free of a
    // parity error.
    bad_parity[1] = static_cast<char>(bad_parity[1] ^ 0x01); // in the coded header of the first slice
    fw::Slice_Header right;
    right.X = 1;
    const Row rows[] = {
        {"slice_x outside", fw::Slice_V3(true, true, fw::Slice_Header(), true) + fw::Slice_V3(false, true, outside, true),
         "slice_xywh"},
        {"sar_den 0", Two_Slice_Frame(sar), "sar_den"},
        {"picture_structure", Two_Slice_Frame(structure), "picture_structure"},
        {"quant_table_index", Two_Slice_Frame(table), "quant_table_index"},
        {"error status", fw::Slice_V3(true, true, fw::Slice_Header(), true) + fw::Slice_V3(false, true, right, true, "", 1),
         "error_status"},
        {"parity", bad_parity, "slice_crc_parity"},
        {"junk", fw::Slice_V3(true, true, fw::Slice_Header(), true, std::string(3, '\x55')) +
                     fw::Slice_V3(false, true, right, true),
         nullptr}, // junk is seen only by decoding
        {"not intra", fw::Slice_V3(true, false, fw::Slice_Header(), true) + fw::Slice_V3(false, true, right, true),
         "ISNOTINTRA"},
    };
    for (const Row& row : rows) {
        // Sample decoding is off, so these messages come from slice headers and footers alone.
        Feed_Run run(64, 48, fw::Config_Record(Two_Slices()), {row.Frame});
        const std::string lines = Conformance_Lines(run.Fields());
        if (row.Message)
            EXPECT_NE(lines.find(row.Message), std::string::npos) << row.Case << ": " << lines;
        else
            EXPECT_EQ(lines, "") << row.Case;
        // A damaged frame is still a frame: the count must not depend on what was wrong in it.
        EXPECT_EQ(run.Parser().Frame_Count, 1U) << row.Case;
    }
}

// With the second slice at x = 2, position 1 of the grid stays undecoded. The wrong position is
// already reported, so the missing one must not be reported again as a frame-end error. Decoding
// is switched on because that check belongs to it.
TEST(Ffv1Frames, SlicePositionOutsideTheGridSkipsTheFrameEndCheck) {
    fw::Slice_Header outside;
    outside.X = 2;
    const std::string frame =
        fw::Slice_V3(true, true, fw::Slice_Header(), true) + fw::Slice_V3(false, true, outside, true);
    Feed_Run run(64, 48, fw::Config_Record(Two_Slices()), {frame}, 1.0F, 1);
    const std::string lines = Conformance_Lines(run.Fields());
    EXPECT_NE(lines.find("slice_xywh"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("FRAME END"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("FRAME-END"), std::string::npos) << lines;
}

TEST(Ffv1Frames, SampleAspectRatioIsFilledFromTheFirstFrame) {
    // Both slices carry 4:3, so they agree with each other, and 4 / 3 is shown with three decimals
    // as 1.333.
    fw::Slice_Header first;
    first.Sar_Num = 4;
    first.Sar_Den = 3;
    fw::Slice_Header second = first;
    second.X = 1;
    const std::string frame = fw::Slice_V3(true, true, first, true) + fw::Slice_V3(false, true, second, true);
    Feed_Run run(64, 48, fw::Config_Record(Two_Slices()), {frame});
    EXPECT_EQ(run.Video("PixelAspectRatio"), "1.333");
}

TEST(Ffv1Frames, LastSliceSizePastTheFrameIsAnInvalidFooterAndStillCounted) {
    // The footer takes 8 bytes: 3 for the size, 1 for the status and 4 for the parity. Writing
    // 0x7F at size() - 8 changes the highest size byte and claims more than 8 million bytes.
    std::string frame = Two_Slice_Frame();
    // The size field of the last slice (3 bytes before error status and parity).
    frame[frame.size() - 8] = '\x7F';
    // A sound frame follows the damaged one, so a count of 2 shows that the parser carried on
    // after it.
    Feed_Run run(64, 48, fw::Config_Record(Two_Slices()), {frame, Two_Slice_Frame()});
    EXPECT_EQ(run.Parser().Frame_Count, 2U);
    EXPECT_EQ(run.Video("Format"), "FFV1");
}

TEST(Ffv1Frames, FramesBeforeARecordWithUnreadParametersAreOnlyCounted) {
    fw::Parameters bad;
    bad.Coder_Type = 3;
    // Without a coder type the slice headers cannot be read, so ScanType stays empty although the
    // frames themselves are sound.
    Feed_Run run(64, 48, fw::Config_Record(bad), {Two_Slice_Frame(), Two_Slice_Frame()});
    EXPECT_EQ(run.Parser().Frame_Count, 2U);
    EXPECT_EQ(run.Video("ScanType"), "");
}

// ---------------------------------------------------------------------------------------------------------------
// Sample decoding

TEST(Ffv1Samples, SliceCutShortIsReportedAndDecodedNoFurther) {
    // The writer's slices hold a header and no samples: decoding them runs past their end, and stops there for
    // both coders, whatever the picture's size (in slices of 32,768 by 65,536 samples a Golomb reader that went on
    // reading zeros took hours).
    struct Row {
        std::uint32_t Coder, Width, Height;
    };
    // Coder 1 is the range coder and 0 is Golomb Rice. Each runs at a small size and at a huge
    // one, where the time taken must depend on the coded bytes and not on the number of samples.
    for (const Row row : {Row{1, 64, 48}, Row{0, 64, 48}, Row{1, 65536, 65536}, Row{0, 65536, 65536}}) {
        fw::Parameters p = Two_Slices();
        p.Coder_Type = row.Coder;
        Feed_Run run(row.Width, row.Height, fw::Config_Record(p), {Two_Slice_Frame()}, 1.0F, 1);
        const std::string lines = Conformance_Lines(run.Fields());
        EXPECT_NE(lines.find("SliceContent"), std::string::npos) << row.Coder << ' ' << row.Width << '\n' << lines;
        // The same frame with decoding off gives no message, so the error above comes from the
        // samples and not from the slice structure.
        Feed_Run off(row.Width, row.Height, fw::Config_Record(p), {Two_Slice_Frame()});
        EXPECT_EQ(Conformance_Lines(off.Fields()), "") << row.Coder << ' ' << row.Width;
    }
}

TEST(Ffv1Samples, VersionOneFooterIsFoundByDecoding) {
    // After the decoded samples: exactly 5 bytes are an error status and a parity; 4 or 6 bytes are junk.
    fw::Parameters p;
    p.Version = 1;
    struct Row {
        std::size_t Extra;
        const char* Detection;
        bool Junk;
    };
    for (const Row row : {Row{5, "Per slice", false}, Row{4, "", true}, Row{6, "", true}}) {
        // Yields the coded key frame with nothing behind it, so the bytes added next start exactly
        // where the decoded samples end.
        const std::string coded = fw::Key_Frame_V1(p, 4, 2, std::string());
        std::string frame = coded;
        // Adding the character '\0' appends one status byte of value 0, and With_Parity then adds
        // 4 bytes, which makes the 5 that form a footer.
        if (row.Extra == 5)
            frame = fw::With_Parity(coded + '\0');
        else
            frame += std::string(row.Extra, '\x11');
        Feed_Run run(4, 2, std::string(), {frame}, 1.0F, 1);
        EXPECT_EQ(run.Video("Format_Version"), "Version 1") << row.Extra;
        EXPECT_EQ(run.Video("ErrorDetectionType"), row.Detection) << row.Extra;
        const std::string lines = Conformance_Lines(run.Fields());
        EXPECT_EQ(lines.find("JUNK") != std::string::npos, row.Junk) << row.Extra << ": " << lines;
        EXPECT_EQ(lines.find("SliceContent"), std::string::npos) << row.Extra << ": " << lines;
        EXPECT_EQ(lines.find("slice_crc_parity"), std::string::npos) << row.Extra << ": " << lines;
    }
    // With sample decoding off the slice runs to the frame's end: no footer is looked for.
    Feed_Run off(4, 2, std::string(), {fw::Key_Frame_V1(p, 4, 2, std::string(6, '\x11'))});
    EXPECT_EQ(Conformance_Lines(off.Fields()), "");
}

TEST(Ffv1Samples, PlaneWidthsAndSampleBits) {
    struct Row {
        const char* Case;
        std::uint32_t Colorspace;
        std::uint32_t Width;
        std::uint32_t Line_Width; // of the plane decoded last
        std::uint32_t Sample_Bits;
    };
    // At 4:2:0 the chroma width is rounded up, so 7 pixels give 4 samples. RGB planes keep the
    // full 7, and their samples need 9 bits, one more than the 8-bit source, because colour
    // differences are coded.
    const Row rows[] = {
        {"4:2:0, 7 pixels wide", 0, 7, 4, 8},
        {"RGB, 8-bit samples", 1, 7, 7, 9},
    };
    for (const Row& row : rows) {
        fw::Parameters p;
        p.Colorspace = row.Colorspace;
        // Must agree with the last argument of Slice_V3 below: no error detection in the record,
        // no status and parity in the slice footer.
        p.Ec = 0;
        fw::Slice_Header header;
        header.Quant_Table_Index = {0, 0};
        const std::string frame = fw::Slice_V3(true, true, header, false);
        Feed_Run run(row.Width, 2, fw::Config_Record(p), {frame}, 1.0F, 1);
        ASSERT_EQ(run.Parser().Slices.size(), 1U) << row.Case;
        EXPECT_FALSE(run.Parser().Slices[0].Sample_Lines.empty()) << row.Case;
        // The parser keeps the width of the plane it worked on last, so after the run this is a
        // chroma plane for 4:2:0.
        EXPECT_EQ(run.Parser().Slice_Width, row.Line_Width) << row.Case;
        EXPECT_EQ(run.Parser().Sample_Bits, row.Sample_Bits) << row.Case;
    }
}

TEST(Ffv1Samples, SlicesOfAnUnknownFrameSizeAreNotDecoded) {
    // A width and height of 0 mean that the size is unknown. Slice sizes cannot be derived from
    // it, so samples are left alone even with decoding on, and no cut-short slice is reported.
    Feed_Run run(0, 0, fw::Config_Record(Two_Slices()), {Two_Slice_Frame()}, 1.0F, 1);
    for (const orbicle::Ffv1_Slice& slice : run.Parser().Slices)
        EXPECT_TRUE(slice.Sample_Lines.empty());
    EXPECT_EQ(Conformance_Lines(run.Fields()).find("SliceContent"), std::string::npos);
}

TEST(Ffv1Samples, RandomFramesEndInMessages) {
    // Random bytes as frames after sound records of both coders, with sample decoding: every frame is counted and
    // the parser ends; damage shows as conformance messages.
    std::mt19937 random(77);
    // The value 2 is not a coder of its own here: it selects the range coder with 16-bit samples
    // in place of 8.
    for (const std::uint32_t coder : {0u, 1u, 2u}) {
        fw::Parameters p = Two_Slices();
        p.Coder_Type = coder == 2 ? 1 : coder;
        p.Bits = coder == 2 ? 16 : 8;
        std::vector<std::string> frames;
        for (int k = 0; k < 40; ++k) {
            // 1 to 300 bytes, so a frame is never empty but is often shorter than a slice footer
            // would need.
            std::string frame(1 + random() % 300, '\0');
            for (char& c : frame)
                c = static_cast<char>(random());
            frames.push_back(frame);
        }
        Feed_Run run(64, 48, fw::Config_Record(p), frames, 1.0F, 1);
        EXPECT_EQ(run.Parser().Frame_Count, frames.size()) << coder;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// CRC repair

TEST(Ffv1Repair, SingleBitSearchFindsTheBitThatTryingEveryBitFinds) {
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round) {
        // 1 to 60 random bytes, to which the parity adds 4. The search therefore covers between 40
        // and 512 bits, parity included.
        std::string slice(1 + random() % 60, '\0');
        for (char& c : slice)
            c = static_cast<char>(random());
        slice = fw::With_Parity(slice);
        // Two flips may hit the same bit and cancel out, and three may leave just one. The
        // expected result is therefore worked out by trial and not taken from this number.
        const std::uint64_t flips = round % 4; // 0, 1, 2 or 3 flipped bits
        for (std::uint64_t f = 0; f < flips; ++f) {
            const std::uint64_t bit = random() % (slice.size() * 8);
            slice[bit / 8] = static_cast<char>(slice[bit / 8] ^ (1 << (bit % 8)));
        }
        // The specified trial: every bit in turn.
        std::uint64_t expected = ~0ull;
        unsigned matches = 0;
        for (std::uint64_t bit = 0; bit < slice.size() * 8; ++bit) {
            std::string copy = slice;
            copy[bit / 8] = static_cast<char>(copy[bit / 8] ^ (1 << (bit % 8)));
            // The CRC over data and parity together is 0 for an intact slice, so a flip that
            // brings it to 0 is a possible repair.
            if (fw::Crc(copy) == 0) {
                expected = bit;
                ++matches;
            }
        }
        // The value with all bits set means "no repair". It covers no match, as with an undamaged
        // slice, and also several matches, where the right bit cannot be told.
        if (matches != 1) expected = ~0ull;
        // Bits are numbered from the lowest bit of the first byte: bit 19 is bit 3 of byte 2. The
        // trial above uses the same numbering.
        EXPECT_EQ(orbicle::Find_Single_Bit_Crc_Fix(reinterpret_cast<const std::uint8_t*>(slice.data()), slice.size()),
                  expected)
            << "round " << round;
    }
}

namespace {

// A copy of the AVI fixture in a scratch folder, with bits flipped.
std::string Damaged_Copy(const trelvox_test::Scratch_Folder& folder, std::initializer_list<std::pair<std::size_t, int>> flips) {
    std::string bytes = trelvox_test::Read_Fixture("ffv1-v3-rice.avi");
    for (const auto& [byte, bit] : flips)
        bytes[byte] = static_cast<char>(bytes[byte] ^ (1 << bit));
    return folder.Write("damaged.avi", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace

TEST(Ffv1Repair, OneFlippedBitIsRepairedIntoTheFixedCopy) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string path = Damaged_Copy(folder, {{6000, 3}});
    {
        // Without the option the damage is reported but no copy is written. The inner scope closes
        // this run before the file is opened again.
        Library_Run plain(path);
        EXPECT_NE(plain.Get(StreamKind::Video, "ConformanceErrors"), "");
        EXPECT_FALSE(std::filesystem::exists(path + ".Fixed"));
    }
    Library_Run run(path, {{"File_TryToFix", "1"}});
    ASSERT_TRUE(std::filesystem::exists(path + ".Fixed"));
    // Compared with EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(Read_File(path + ".Fixed") == trelvox_test::Read_Fixture("ffv1-v3-rice.avi"));
}

TEST(Ffv1Repair, MatroskaAndTheSliceRepairShareOneCopy) {
    // A bit flipped in the first slice of the first frame (file bytes 698 to 1495), inside a Cluster with a CRC-32:
    // whichever of the two repairs comes first makes the copy, and the copy is the file as written.
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::string bytes = trelvox_test::Read_Fixture("ffv1-v3-range.mkv");
    bytes[1000] = static_cast<char>(bytes[1000] ^ 0x04);
    const std::string path = folder.Write("damaged.mkv", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    Library_Run run(path, {{"File_TryToFix", "1"}});
    // The repair goes into the copy; the analysed file itself is still reported as damaged.
    EXPECT_NE(run.Get(StreamKind::Video, "ConformanceErrors"), "");
    ASSERT_TRUE(std::filesystem::exists(path + ".Fixed"));
    EXPECT_TRUE(Read_File(path + ".Fixed") == trelvox_test::Read_Fixture("ffv1-v3-range.mkv"));
}

TEST(Ffv1Repair, TwoFlippedBitsWriteNothing) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // Both flips have to lie in the same slice. On its own the flip at byte 6000 is repairable, as
    // the test with one flip shows.
    const std::string path = Damaged_Copy(folder, {{6000, 3}, {6100, 5}});
    Library_Run run(path, {{"File_TryToFix", "1"}});
    EXPECT_NE(run.Get(StreamKind::Video, "ConformanceErrors"), "");
    EXPECT_FALSE(std::filesystem::exists(path + ".Fixed"));
}

TEST(Ffv1Repair, AnExistingFixedFileIsLeftUntouched) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string path = Damaged_Copy(folder, {{6000, 3}});
    // The content differs from both the damaged and the repaired file, so any write to it, whole
    // or partial, would be noticed.
    folder.Write("damaged.avi.Fixed", {'k', 'e', 'p', 't'});
    Library_Run run(path, {{"File_TryToFix", "1"}});
    EXPECT_EQ(Read_File(path + ".Fixed"), "kept");
}

TEST(Ffv1Repair, TraceSaysFixedOrNotFixed) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string path = Damaged_Copy(folder, {{6000, 3}});
    const std::string avi = Read_File(path);
    const std::vector<std::string> frames = Avi_Frames(avi);
    const std::string record = Avi_Record(avi);
    // Finds the file offset of the frame's first byte by searching for its content. The repair
    // needs this offset to place the corrected bit in the copy.
    const std::size_t first_frame = avi.find(frames[0]);
    const trelvox_test::Trace_On trace;
    // The parser as a top-level parser, for its trace: the record, then the first frame at a file offset.
    const auto repair_run = [&](std::uint64_t position) {
        trelvox_test::Container_Run<orbicle::File_Ffv1> run;
        run.Config.Set_File_TryToFix(true);
        // The repair makes its copy from this file, so the parser needs the name although its
        // input is fed from memory.
        run.Config.File_Names.push_back(Wide(path));
        run.Parser.Picture_Width = 352;
        run.Parser.Picture_Height = 288;
        run.Open(frames[0], avi.size());
        // The parser's buffer is pointed at the record by hand, with both cursors at 0, because
        // Parse_Config_Record reads from the current buffer. A container parser would normally
        // hand the record over.
        run.Parser.Buffer_Data = reinterpret_cast<const std::uint8_t*>(record.data());
        run.Parser.Buffer_Length = run.Parser.Element_Data_Size = record.size();
        run.Parser.Buffer_Cursor = run.Parser.Element_Read_Offset = 0;
        run.Parser.Parse_Config_Record();
        // Takes the record out of the parser again, so that the frame fed next starts with an
        // empty buffer and does not continue behind it.
        run.Parser.Buffer_Data = nullptr;
        run.Parser.Buffer_Length = run.Parser.Element_Data_Size = run.Parser.Element_Read_Offset = 0;
        // Has to be set before the frame is fed, as the repair uses it to turn a place in the
        // slice into a place in the file.
        run.Parser.Set_Source_Offset(position);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(frames[0].data()), frames[0].size());
        run.Parser.Finalize_Input();
        return run.Trace;
    };
    // At its file offset: repaired.
    const std::string fixed = repair_run(first_frame);
    EXPECT_NE(fixed.find("Fixed"), std::string::npos);
    EXPECT_EQ(fixed.find("Not fixed"), std::string::npos);
    EXPECT_TRUE(Read_File(path + ".Fixed") == trelvox_test::Read_Fixture("ffv1-v3-rice.avi"));
    // An existing copy is left untouched by the repair, so the one from the first run has to go
    // before the second can show whether it writes a file.
    std::filesystem::remove(path + ".Fixed");
    // Handed over from bytes that are not at their file offset: nothing is written.
    const std::string shifted = repair_run(first_frame + 7);
    EXPECT_NE(shifted.find("Not fixed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".Fixed"));
}

} // namespace ffv1_test
