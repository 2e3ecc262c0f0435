// File_Mpeg4 on where a track's media lie (alias records and the Avid path atom of the data reference), on the
// small media information headers of time-code and hint tracks, and on the Avid atoms of a video sample entry.
#include "Mpeg4_Test_Support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mpeg4_dataref_test {

using namespace mpeg4_test;
using namespace trelvox_test;

namespace {

std::string Box_Trace(const std::string& trace) {
    return trace.substr(0, trace.find("Second pass"));
}

struct Alias_Item {
    std::uint16_t Type;
    std::string Data;
};

// A Mac OS alias record of version 2: the volume "Disk", the file name, then tagged items and the end item. The
// record size is the record's own unless given.
std::string Alias_Record(const std::string& file, const std::vector<Alias_Item>& items,
                         std::optional<std::uint16_t> record_size = std::nullopt) {
    std::string tail = U16(0) + std::string(1, '\4') + "Disk" + std::string(23, '\0'); // kind, volume
    tail += U32(0) + U16(0) + U16(0) + U32(0);                                         // date, fs, drive, parent
    tail += std::string(1, static_cast<char>(file.size())) + file;
    tail += std::string(99 - std::min<std::size_t>(file.size(), 99), '\0');
    for (const Alias_Item& item : items) {
        tail += U16(item.Type) + U16(static_cast<std::uint16_t>(item.Data.size())) + item.Data;
        if (item.Data.size() % 2) tail += '\0';
    }
    tail += U16(0xFFFF) + U16(0);
    const auto size = static_cast<std::uint16_t>(8 + tail.size());
    return U32(0) + U16(record_size.value_or(size)) + U16(2) + tail;
}

std::string Alis(const std::string& record, std::uint32_t flags = 0) {
    return Full_Box("alis", 0, flags, record);
}

std::string Utf16_Item(const std::u16string& text) {
    std::string data = U16(static_cast<std::uint16_t>(text.size()));
    for (const char16_t unit : text)
        data += U16(static_cast<std::uint16_t>(unit));
    return data;
}

// The Avid path atom, in minf > code > sean.
std::string Avid_Path(const std::string& path) {
    const std::string unknown = U32(0) + U32(0) + U32(0);
    return Box("code", unknown + Box("sean", unknown + Box("RU*A", unknown + path)));
}

// The video track's data information replaced by references, and boxes added to its media information.
std::string Movie_With_References(const std::vector<std::string>& references, const std::string& minf_boxes = {}) {
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), Ntsc_Dv_Movie_Options());
    std::string entries;
    for (const std::string& reference : references)
        entries += reference;
    Replace_Box(movie, "moov/trak/mdia/minf/dinf",
                Box("dinf", Full_Box("dref", 0, 0, U32(static_cast<std::uint32_t>(references.size())) + entries)) +
                    minf_boxes);
    return movie;
}

} // namespace

TEST(Mpeg4DataReferences, AliasRecordsAndThePathAtomNameTheMediaFile) {
    const std::string name_70(70, 'n');
    struct Case {
        const char* Name;
        std::vector<std::string> References;
        std::string Minf_Boxes;
        const char* Expected;
        std::vector<const char*> Trace_Texts = {};
    };
    const Case cases[] = {
        {"folder and file", {Alis(Alias_Record("clip.mov", {{0, "media"}}))}, {}, "media/clip.mov"},
        {"file alone", {Alis(Alias_Record("clip.mov", {{2, "Disk:clip.mov"}}))}, {}, "clip.mov"},
        {"a second alias leaves the first",
         {Alis(Alias_Record("clip.mov", {{0, "media"}})), Alis(Alias_Record("other.mov", {}))},
         {},
         "media/clip.mov"},
        {"the path atom replaces it",
         {Alis(Alias_Record("clip.mov", {{0, "media"}}))},
         Avid_Path("avid/clip.mxf"),
         "avid/clip.mxf"},
        {"internal", {Alis(Alias_Record("clip.mov", {{0, "media"}}), 1)}, {}, ""},
        {"Unicode file name",
         {Alis(Alias_Record("clip.mov", {{14, Utf16_Item(u"d\u00e9j\u00e0.mov")}}))},
         {},
         "d\u00e9j\u00e0.mov"},
        {"Unicode item of a wrong count", {Alis(Alias_Record("clip.mov", {{14, U16(9) + "ab"}}))}, {}, "clip.mov"},
        {"name of 70 bytes",
         {Alis(Alias_Record(name_70, {}))},
         {},
         "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
         {"file name string padding (hack)", "file type name"}},
        {"odd item size", {Alis(Alias_Record("clip.mov", {{3, "abc"}, {0, "dir"}}))}, {}, "dir/clip.mov"},
        {"record size beyond the box", {Alis(Alias_Record("clip.mov", {{0, "media"}}, 0xFFFF))}, {}, "media/clip.mov"},
        {"item past the record",
         {Alis(Alias_Record("clip.mov", {{0, "media"}}).substr(0, 160) + U16(0) + U16(900))},
         {},
         "",
         {"Size is wrong"}},
        {"record of version 3",
         {Alis([] {
             std::string record = Alias_Record("clip.mov", {{0, "media"}});
             Patch(record, 6, U16(3));
             return record;
         }())},
         {},
         "",
         {"unknown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Trace_On trace;
        Mpeg4_Run run;
        run.Run(Movie_With_References(c.References, c.Minf_Boxes));
        ASSERT_EQ(run.Parser.Tracks.count(1), 1u);
        EXPECT_EQ(run.Parser.Tracks[1].External_File_Name.Encode_Utf8(), c.Expected);
        const std::string boxes = Box_Trace(run.Trace);
        for (const char* text : c.Trace_Texts)
            EXPECT_NE(boxes.find(text), std::string::npos) << text;
        if (std::string(c.Name) == "name of 70 bytes") {
            EXPECT_EQ(boxes.find("file number"), std::string::npos);
            EXPECT_EQ(boxes.find("file created mac local date"), std::string::npos);
        }
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    }
}

// The other references are read for the trace.
TEST(Mpeg4DataReferences, LocationNameAndResourceEntries) {
    const Trace_On trace;
    Mpeg4_Run run;
    run.Run(Movie_With_References({Full_Box("url ", 0, 0, "http://example.invalid/a.mov"),
                                   Full_Box("urn ", 0, 0, std::string("urn:x") + '\0' + "loc"), Box("rsrc", U32(7))}));
    const std::string boxes = Box_Trace(run.Trace);
    for (const char* text : {"Data Reference", "Data Location", "Data Name", "Resource alias", "example.invalid"})
        EXPECT_NE(boxes.find(text), std::string::npos) << text;
    EXPECT_EQ(run.Parser.Tracks[1].External_File_Name.Encode_Utf8(), "");
    EXPECT_EQ(run.Frames_Analysed(), 1u);
}

// The time-code media information: its visibility flag reaches the video's delay settings, and a text size of
// 16.16 is recognised by the font name that ends the box.
TEST(Mpeg4SmallAtoms, TimeCodeMediaInformation) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Timecode = Timecode_Track{};
    const std::string movie = Make_Dv_Movie(Ntsc_Frames(2), options);
    const std::string tcmi_path = "moov/trak[1]/mdia/minf/gmhd/tmcd/tcmi";
    {
        std::string visible = movie;
        Patch(visible, Payload_Of(visible, tcmi_path) + 3, std::string(1, '\1'));
        Mpeg4_Run run;
        run.Run(visible);
        EXPECT_EQ(run.Field(StreamKind::Video, "Delay_Settings"), "DropFrame=No / 24HourMax=No / IsVisual=Yes");
    }
    std::string wide_size = movie;
    const std::string body = U16(0) + U16(0) + U32(0x000C0000) + std::string(12, '\0') + "\x06" + "Lucida";
    Replace_Box(wide_size, tcmi_path, Full_Box("tcmi", 0, 0, body));
    const Trace_On trace;
    Mpeg4_Run run;
    run.Run(wide_size);
    const std::string boxes = Box_Trace(run.Trace);
    EXPECT_NE(boxes.find("Lucida"), std::string::npos);
    EXPECT_EQ(boxes.find("Size is wrong"), std::string::npos);
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay_Settings"), "DropFrame=No / 24HourMax=No / IsVisual=No");
}

// A hint media header makes the track's Other stream when nothing made one before, and no second stream in a track
// whose handler made one already.
TEST(Mpeg4SmallAtoms, HintHeaderMakesAStreamOnlyWhenNoneIsThere) {
    const std::string hmhd = Full_Box("hmhd", 0, 0, U16(1) + U16(1) + U32(1) + U32(1) + U32(0));
    const std::string extra = Full_Box("hint", 0, 0, U16(1) + U16(1) + U32(1) + U32(1) + U32(0)) +
                              Full_Box("gmin", 0, 0, std::string(12, '\0'));
    std::string video = Make_Dv_Movie(Ntsc_Frames(1), Ntsc_Dv_Movie_Options());
    std::string hint = video;
    Insert_After(video, "moov/trak/mdia/minf/stbl", hmhd + extra);
    // The handler of an unknown type and the hint header in place of the video media header.
    Patch(hint, Payload_Of(hint, "moov/trak/mdia/hdlr") + 8, "zzzz");
    Replace_Box(hint, "moov/trak/mdia/minf/vmhd", hmhd);
    {
        Mpeg4_Run run;
        run.Run(video);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 0u);
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
    Mpeg4_Run run;
    run.Run(hint);
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_EQ(run.Field(StreamKind::Other, "Type"), "Hint");
    EXPECT_EQ(run.Parser.Tracks[1].Stream_Kind, StreamKind::Other);
}

// The Avid resolution atom's field count sets the scan type over what the entry said before; other counts change
// nothing. The alpha atom reads only the types its box holds.
TEST(Mpeg4SmallAtoms, AvidAtomsOfTheVideoEntry) {
    const auto ares = [](std::uint32_t fields) {
        return Box("ARES", std::string("ARES0001") + U32(0) + U32(720) + U32(240) + U32(fields) + U32(0) + U32(0) +
                               U32(0) + U32(0) + U32(0) + U32(0) + std::string(64, ' '));
    };
    const std::string progressive = Box("fiel", std::string(1, '\1') + std::string(1, '\0'));
    struct Case {
        std::uint32_t Fields;
        const char* Scan_Type;
    };
    for (const Case& c :
         {Case{2, "Interlaced"}, Case{0, "Progressive"}, Case{3, "Progressive"}, Case{1, "Progressive"}}) {
        SCOPED_TRACE(c.Fields);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Sample_Entry_Code = "zzzz";
        options.Sample_Entry_Boxes = progressive + ares(c.Fields) +
                                     Box("ACLR", std::string("ACLR0001") + U32(1) + U32(0)) +
                                     Box("AORD", std::string("AORD0001") + std::string(20, '\0')) +
                                     Box("APRG", std::string("APRG0001") + U32(1) + U32(0));
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(Ntsc_Frames(1), options));
        EXPECT_EQ(run.Field(StreamKind::Video, "ScanType"), c.Scan_Type);
    }

    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Sample_Entry_Boxes = Box("AALP", std::string("AALP0001") + U32(5) + "abcdefgh");
    const Trace_On trace;
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Ntsc_Frames(1), options));
    EXPECT_EQ(Count_Of(Box_Trace(run.Trace), "Encoding type"), 2u);
    EXPECT_NE(run.All_Fields().find("Number_of_types: Value 5 is bigger than what the element can contain 2"),
              std::string::npos);
    EXPECT_EQ(run.Frames_Analysed(), 1u);
}

} // namespace mpeg4_dataref_test
