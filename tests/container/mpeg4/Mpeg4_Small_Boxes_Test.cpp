// File_Mpeg4 on the small boxes of the file and movie levels that the dispatcher reads itself: trace-only boxes,
// the compressed movie header and its limits, the movie's metadata box in its two forms, the colour table, the
// vendor boxes that end the parsing, and the item boxes of a top-level metadata box.
#include "Mpeg4_Test_Support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mpeg4_small_boxes_test {

using namespace mpeg4_test;
using namespace trelvox_test;

namespace {

std::string Box_Trace(const std::string& trace) {
    return trace.substr(0, trace.find("Second pass"));
}

std::string Movie_With_Top_Boxes(const std::string& boxes) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Extra_Top_Level_Boxes_Before = boxes;
    return Make_Dv_Movie(Ntsc_Frames(1), options);
}

std::string Movie_With_Moov_Boxes(const std::string& boxes) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Extra_Moov_Boxes = boxes;
    return Make_Dv_Movie(Ntsc_Frames(1), options);
}

} // namespace

// Boxes read for the trace only: each gets its label and its fields, and the movie around them is read as usual.
TEST(Mpeg4SmallBoxes, TraceOnlyBoxesAreLabelledAndRead) {
    struct Case {
        const char* Name;
        std::string Boxes;
        bool In_Moov;
        std::vector<const char*> Expected; // trace texts, each once at least
    };
    const std::string cases_ctab_entry = U16(0) + U16(1) + U16(2) + U16(3);
    const Case cases[] = {
        {"bloc", Full_Box("bloc", 0, 0, std::string(1024, 'b')), false, {"Base Location", "purchaseLocation"}},
        {"bloc v1", Full_Box("bloc", 1, 0, "x"), false, {"Base Location", "(Unknown)"}},
        {"pdin",
         Full_Box("pdin", 0, 0, U32(1000) + U32(2) + U32(3000) + U32(1)),
         false,
         {"Progressive Download Information", "Initial Delay"}},
        {"pnot", Box("pnot", U32(0xBC191380) + U16(0) + "PICT" + U16(1)), false, {"Preview", "Atom index"}},
        {"PICT", Box("PICT", "abcd"), false, {"QuickDraw picture"}},
        {"RDVS", Box("RDVS", "abcd"), false, {"Video S?"}},
        {"ainf", Full_Box("ainf", 0, 0, "cfhdAPID-TEXT"), true, {"Asset Information", "profile_version", "APID"}},
        {"ctab", Box("ctab", U32(0) + U16(0x8000) + U16(0) + cases_ctab_entry), true, {"Color Table", "Blue"}},
        {"iods", Full_Box("iods", 1, 0, "abc"), true, {"Initial object descriptor", "(Unknown)"}},
        {"wide", Box("wide", "12345678"), false, {"Wide", "Free"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Trace_On trace;
        Mpeg4_Run run;
        run.Run(c.In_Moov ? Movie_With_Moov_Boxes(c.Boxes) : Movie_With_Top_Boxes(c.Boxes));
        const std::string boxes = Box_Trace(run.Trace);
        for (const char* text : c.Expected)
            EXPECT_NE(boxes.find(text), std::string::npos) << text;
        EXPECT_EQ(Count_Of(boxes, "Size is wrong"), 0u);
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
}

// The colour table's size is its last index: size 0 reads one entry, and a size beyond the box is clamped.
TEST(Mpeg4SmallBoxes, ColourTableSizeIsTheLastIndex) {
    const std::string entry = U16(0) + U16(1) + U16(2) + U16(3);
    {
        const Trace_On trace;
        Mpeg4_Run run;
        run.Run(Movie_With_Moov_Boxes(Box("ctab", U32(0) + U16(0) + U16(0) + entry)));
        EXPECT_EQ(Count_Of(Box_Trace(run.Trace), "Red"), 1u);
    }
    Mpeg4_Run run;
    run.Run(Movie_With_Moov_Boxes(Box("ctab", U32(0) + U16(0) + U16(500) + entry + entry)));
    EXPECT_NE(run.All_Fields().find("Color table size: Value 500 is bigger than what the element can contain 2"),
              std::string::npos);
    EXPECT_EQ(run.Frames_Analysed(), 1u);
}

// The movie's metadata box: version and flags first (ISO) when its first child's code stands at offset 8, none
// (QuickTime) when it stands at offset 4; its XML children are dumps only under their own handler type.
TEST(Mpeg4SmallBoxes, MovieMetadataFormsAndXml) {
    const std::string hdlr = Full_Box("hdlr", 0, 0, U32(0) + "mdta" + std::string(12, '\0') + std::string(1, '\0'));
    const std::string xml = Full_Box("xml ", 0, 0, "<a/>");
    struct Case {
        const char* Name;
        std::string Payload;
        bool Version_Read;
    };
    const Case cases[] = {
        {"ISO", U32(0) + hdlr + xml, true},
        {"QuickTime", hdlr + xml, false},
        {"ISO of version 1", std::string(1, '\1') + std::string(3, '\0') + hdlr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Trace_On trace;
        Mpeg4_Run run;
        run.Parser.Meta_Handler_Type = 0x12345678;
        run.Run(Movie_With_Moov_Boxes(Box("meta", c.Payload)));
        const std::string boxes = Box_Trace(run.Trace);
        // The box's own fields, before its first child (33 bytes, read or skipped).
        const std::size_t meta = boxes.find("Metadata");
        const std::string own = boxes.substr(meta, boxes.find("(33 bytes)", meta) - meta);
        EXPECT_EQ(Line_With(own, "Version:").empty(), !c.Version_Read);
        // A box that is read resets the handler type, which its "hdlr" child then gives ("mdta").
        EXPECT_EQ(run.Parser.Meta_Handler_Type, c.Version_Read && c.Payload[0] == 1 ? 0x12345678u : 0x6D647461u);
        if (c.Payload[0] != 1) {
            EXPECT_NE(boxes.find("Bad meta type"), std::string::npos);
        }
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
}

// A compressed movie header: refused when its payload cannot hold what it announces, or when another compressor
// made it; a compressed header inside one is inflated, one more level is not.
TEST(Mpeg4SmallBoxes, CompressedHeaderLimits) {
    const std::string dv = Ntsc_Frames(2);
    const Dv_Movie plain = Build_Dv_Movie(dv, Ntsc_Dv_Movie_Options());
    const std::string moov = plain.Bytes.substr(plain.Layout.Moov_Offset, plain.Layout.Moov_Size);
    const std::string two_levels = Compress_Moov(Compress_Moov(moov));
    std::string other_compressor = Compress_Moov(moov);
    other_compressor.replace(other_compressor.find("zlib"), 4, "lzss");
    struct Case {
        const char* Name;
        std::string Moov;
        bool Read;
        bool Inflated;
        const char* Trace_Text;
    };
    const Case cases[] = {
        {"two levels", two_levels, true, true, "Will be parsed"},
        {"three levels", Compress_Moov(two_levels), false, true, "Problem during the decompression"},
        {"10 bytes announcing 20,000",
         Box("moov", Box("cmov", Box("dcom", "zlib") + Box("cmvd", U32(20000) + std::string(6, 'x')))), false, false,
         "Problem during the decompression"},
        {"another compressor", other_compressor, false, false, "Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Trace_On trace;
        std::string movie = plain.Bytes;
        movie.replace(plain.Layout.Moov_Offset, plain.Layout.Moov_Size, c.Moov);
        Mpeg4_Run run;
        run.Run(movie);
        EXPECT_NE(run.Trace.find(c.Trace_Text), std::string::npos);
        EXPECT_EQ(run.Frames_Analysed(), c.Read ? 2u : 0u);
        // Each inflated header says so, the refused third level too.
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Settings").empty(), !c.Inflated);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), c.Read ? 1u : 0u);
        EXPECT_EQ(run.Parser.Cmvd_Depth, 0u);
        EXPECT_EQ(run.Parser.Cmvd_Bytes_Held, 0u);
    }
}

// The RED vendor boxes ask the parsing to end: with a parse speed below 1 the movie after them is not read.
TEST(Mpeg4SmallBoxes, RedBoxesAskToFinish) {
    for (const std::string& red :
         {Box("REDA", "abcd"), Box("REDV", U32(1) + U32(2) + U32(3) + U32(4) + "R3D " + U32(5) + "rest")}) {
        SCOPED_TRACE(red.substr(4, 4));
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Moov_First = true;
        options.Extra_Top_Level_Boxes_Before = red;
        const std::string movie = Make_Dv_Movie(Ntsc_Frames(1), options);
        Mpeg4_Run quick(0.5F);
        quick.Run(movie);
        EXPECT_TRUE(quick.Parser.Is_Finished());
        EXPECT_EQ(quick.Parser.Count_Streams(StreamKind::Video), 0u);
        Mpeg4_Run full;
        full.Run(movie);
        EXPECT_EQ(full.Frames_Analysed(), 1u);
    }
}

// The item boxes of a top-level metadata box: the primary item in its two widths, the reference box's version,
// groups clamped to their box, and a property container met before its associations kept for them.
TEST(Mpeg4SmallBoxes, TopLevelMetadataItems) {
    const std::string hdlr = Full_Box("hdlr", 0, 0, U32(0) + "pict" + std::string(13, '\0'));
    const std::string ipco_payload = Box("lsel", U16(1)) + Full_Box("rloc", 0, 0, U32(2) + U32(3));
    const std::string meta = Full_Box("meta", 0, 0,
                                      hdlr + Full_Box("pitm", 1, 0, U32(0x12345678)) + Full_Box("iref", 1, 0, "") +
                                          Box("grpl", Full_Box("altr", 0, 0, U32(7) + U32(100) + U32(1) + U32(2))) +
                                          Box("iprp", Box("ipco", ipco_payload)));
    const Trace_On trace;
    Mpeg4_Run run;
    run.Parser.Tracks[5].Enabled = true;
    // After the movie: its sample description box would set the reference version again.
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Extra_Top_Level_Boxes_After = meta;
    run.Run(Make_Dv_Movie(Ntsc_Frames(1), options));
    EXPECT_EQ(run.Parser.Primary_Item_ID, 0x12345678u);
    EXPECT_FALSE(run.Parser.Tracks[5].Enabled);
    EXPECT_TRUE(run.Parser.Iref_Seen);
    EXPECT_EQ(run.Parser.Stsd_Iref_Version, 1u);
    EXPECT_NE(run.All_Fields().find("num_entities_in_group: Value 100 is bigger than what the element can contain 2"),
              std::string::npos);
    EXPECT_NE(run.Trace.find("Alternative To Each Other"), std::string::npos);
    EXPECT_EQ(run.Parser.Ipco_Saved_Payload, std::vector<std::uint8_t>(ipco_payload.begin(), ipco_payload.end()));
    EXPECT_EQ(run.Parser.Property_Index, ipco_payload.size());
    EXPECT_NE(run.Trace.find("(Waiting, need ipma atom)"), std::string::npos);
    EXPECT_EQ(run.Frames_Analysed(), 1u);

    // Version 0: a 16-bit primary item; a reference box of version 2 is not read.
    Mpeg4_Run other;
    other.Run(
        Movie_With_Top_Boxes(Full_Box("meta", 0, 0, Full_Box("pitm", 0, 0, U16(9)) + Full_Box("iref", 2, 0, U32(0)))));
    EXPECT_EQ(other.Parser.Primary_Item_ID, 9u);
    EXPECT_FALSE(other.Parser.Iref_Seen);
}

// Boxes whose last field is cut short end with "Size is wrong" and let the movie be read: a list read while bytes
// remain stops at the cut field.
TEST(Mpeg4SmallBoxes, ListsCutInTheirLastFieldEnd) {
    struct Case {
        const char* Name;
        std::string Box;
        const char* After; // path of the box it follows
    };
    const Case cases[] = {
        {"pdin", Full_Box("pdin", 0, 0, U32(1000) + U32(2) + "abc"), "moov"},
        {"tref dpnd", Box("tref", Box("dpnd", U32(2) + "ab")), "moov/trak/tkhd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Trace_On trace;
        std::string movie = Make_Dv_Movie(Ntsc_Frames(1), Ntsc_Dv_Movie_Options());
        Insert_After(movie, c.After, c.Box);
        Mpeg4_Run run;
        run.Run(movie);
        EXPECT_NE(Box_Trace(run.Trace).find("Size is wrong"), std::string::npos);
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
}

} // namespace mpeg4_small_boxes_test
