// Image items of HEIF and AVIF files: the item list, locations, data and references, the property associations
// and the properties, and the finishing that turns items into Image streams and folds grid tiles into their grid.
#include "Mpeg4_Test_Support.h"

#include "support/Hevc_Writer.h"
#include "support/Tiff_Writer.h"

#include <map>
#include <set>
#include <utility>

namespace mpeg4_test {
namespace mpeg4_items_test {
namespace {

using trelvox_test::Box;
using trelvox_test::Full_Box;

std::string U8(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

std::string Infe(std::uint16_t id, const std::string& type, std::uint16_t protection = 0) {
    return Full_Box("infe", 2, 0, U16(id) + U16(protection) + type + "name" + std::string(1, '\0'));
}

std::string Iinf(const std::string& entries, std::uint16_t count) {
    return Full_Box("iinf", 0, 0, U16(count) + entries);
}

struct Extent {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
};

struct Location {
    std::uint16_t Id = 0;
    std::uint8_t Method = 0;
    std::vector<Extent> Extents;
};

// Version 1: 4-byte offsets and lengths, no base offset, no index.
std::string Iloc(const std::vector<Location>& items) {
    std::string body = U8(0x44) + U8(0x00) + U16(static_cast<std::uint16_t>(items.size()));
    for (const Location& item : items) {
        body += U16(item.Id) + U16(item.Method) + U16(0) + U16(static_cast<std::uint16_t>(item.Extents.size()));
        for (const Extent& extent : item.Extents)
            body += U32(extent.Offset) + U32(extent.Length);
    }
    return Full_Box("iloc", 1, 0, body);
}

std::string Reference(const std::string& type, std::uint16_t from, const std::vector<std::uint16_t>& to) {
    std::string body = U16(from) + U16(static_cast<std::uint16_t>(to.size()));
    for (const std::uint16_t id : to)
        body += U16(id);
    return Box(type, body);
}

// Property numbers (from 1) per item, in the given item order.
std::string Ipma(const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& entries) {
    std::string body = U32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [id, properties] : entries) {
        body += U16(id) + U8(static_cast<std::uint8_t>(properties.size()));
        for (const std::uint8_t p : properties)
            body += U8(p);
    }
    return Full_Box("ipma", 0, 0, body);
}

std::string Ispe(std::uint32_t width, std::uint32_t height, std::uint8_t version = 0) {
    return Full_Box("ispe", version, 0, U32(width) + U32(height));
}

std::string Pixi(const std::vector<std::uint8_t>& depths) {
    std::string body = U8(static_cast<std::uint8_t>(depths.size()));
    for (const std::uint8_t depth : depths)
        body += U8(depth);
    return Full_Box("pixi", 0, 0, body);
}

std::string Hdlr() {
    return Full_Box("hdlr", 0, 0, U32(0) + "pict" + std::string(13, '\0'));
}

// An image file: ftyp "heic" / "mif1", then a top-level "meta" of the given boxes, then "mdat" with the data.
std::string Heif(const std::string& meta_boxes, const std::string& data = std::string(64, 'x')) {
    return Box("ftyp", std::string("heic") + U32(0) + "mif1heic") + Full_Box("meta", 0, 0, Hdlr() + meta_boxes) +
           Box("mdat", data);
}

// Offset of the media data's first byte in a file made by Heif.
std::size_t Data_Offset(const std::string& file) {
    return Payload_Of(file, "mdat");
}

std::string Image_Fields(Mpeg4_Run& run) {
    std::string out;
    for (std::uint64_t k = 0; k < run.Parser.Count_Streams(StreamKind::Image); ++k)
        out += "[" + run.Field(StreamKind::Image, "ID", k) + "]";
    return out;
}

// A grid (item 1, primary) of four tiles (items 2 to 5) whose bytes lie in the media data, each tile 100 bytes, the
// grid 8; extra references and items can be added.
std::string Grid_File(const std::string& extra_infe = "", std::uint16_t extra_count = 0,
                      const std::string& extra_iref = "", const std::vector<std::uint16_t>& tiles = {2, 3, 4, 5}) {
    std::string infe = Infe(1, "grid");
    for (std::uint16_t id = 2; id <= 5; ++id)
        infe += Infe(id, "hvc1");
    std::vector<Location> locations = {{1, 0, {{0, 8}}}};
    for (std::uint16_t id = 2; id <= 5; ++id)
        locations.push_back({id, 0, {{8U + 100U * (id - 2U), 100}}});
    const std::string pasp = Box("pasp", U32(1) + U32(1));
    const std::string ipco = Box("ipco", Ispe(128, 128) + Ispe(64, 64) + Pixi({8, 8, 8}) + pasp);
    const std::string ipma = Ipma({{1, {1, 4}}, {2, {2, 3, 4}}, {3, {2, 3, 4}}, {4, {2, 3}}, {5, {2, 3}}});
    const std::string head = Full_Box("pitm", 0, 0, U16(1)) + Iinf(infe + extra_infe, 5 + extra_count) +
                             Full_Box("iref", 0, 0, Reference("dimg", 1, tiles) + extra_iref) +
                             Box("iprp", ipco + ipma);
    // The offsets are relative to the file: they are set once the layout is known.
    std::string file = Heif(head + Iloc(locations), std::string(408, 'd'));
    const std::size_t base = Data_Offset(file);
    for (Location& location : locations)
        for (Extent& extent : location.Extents)
            extent.Offset += static_cast<std::uint32_t>(base);
    Replace_Box(file, "meta", Full_Box("meta", 0, 0, Hdlr() + head + Iloc(locations)));
    return file;
}

// Bits written most significant first, padded with zeros to a byte.
class Bit_Writer {
public:
    void Put(std::uint32_t value, int bits) {
        for (int k = bits - 1; k >= 0; --k) {
            if (Count % 8 == 0) Bytes.push_back('\0');
            if ((value >> k) & 1) Bytes.back() = static_cast<char>(Bytes.back() | (0x80 >> (Count % 8)));
            ++Count;
        }
    }
    std::string Bytes;

private:
    std::size_t Count = 0;
};

struct Mini_Options {
    std::uint32_t Orientation = 1;
    bool Gain_Map = false;
    std::uint32_t Declared_Data = 10; // main item data bytes announced
};

// An 8 x 4 AV1 image, 8-bit 4:2:0, default colour, a 4-byte av1C and 10 bytes of data; with a gain map (no gain
// map image), its tone-map item too.
std::string Mini_File(const Mini_Options& options) {
    Bit_Writer bits;
    bits.Put(0, 2);                        // version
    bits.Put(0, 5);                        // codec types, float, full range, alpha, explicit cicp
    bits.Put(options.Gain_Map ? 1 : 0, 1); // hdr
    bits.Put(0, 3);                        // icc, exif, xmp
    bits.Put(1, 2);                        // 4:2:0
    bits.Put(options.Orientation - 1, 3);
    bits.Put(0, 1); // small dimensions
    bits.Put(7, 7); // width 8
    bits.Put(3, 7); // height 4
    bits.Put(0, 2); // chroma centring
    bits.Put(0, 1); // 8-bit
    if (options.Gain_Map) {
        bits.Put(1, 1); // gain map
        bits.Put(3, 7); // gain map 4 x 2
        bits.Put(1, 7);
        bits.Put(2, 8); // matrix
        bits.Put(0, 1); // full range
        bits.Put(0, 2); // 4:0:0
        bits.Put(0, 2); // float, high bit depth
        bits.Put(0, 2); // tmap icc, tmap explicit cicp
        bits.Put(0, 6); // main HDR properties
        bits.Put(0, 6); // tone-mapped HDR properties
        bits.Put(0, 1); // large metadata
    }
    bits.Put(0, 2); // large codec config, large item data
    if (options.Gain_Map) {
        bits.Put(0, 10); // gain map metadata size
        bits.Put(0, 15); // gain map item data size
    }
    bits.Put(4, 3); // codec config size
    bits.Put(options.Declared_Data - 1, 15);
    const std::string av1c = std::string("\x81\x00\x0C\x00", 4);
    return Box("ftyp", std::string("mif3") + "avif") + Box("mini", bits.Bytes + av1c + std::string(10, '\0'));
}

TEST(Mpeg4Items, ExifItemDescribesThePicture) {
    // An "hvc1" picture (item 1) and its Exif item (item 2: header length, identifier, then the TIFF block).
    tiff_writer::Block tiff(false);
    tiff.First_Directory(tiff.Directory({tiff_writer::Block::Ascii(0x0110, "Phone"), tiff.Short(0x0112, {6})}));
    const std::string exif = U32(6) + std::string("Exif\0\0", 6) + tiff.Bytes;
    std::vector<Location> locations = {{1, 0, {{0, 100}}}, {2, 0, {{100, static_cast<std::uint32_t>(exif.size())}}}};
    const std::string head = Full_Box("pitm", 0, 0, U16(1)) + Iinf(Infe(1, "hvc1") + Infe(2, "Exif"), 2) +
                             Full_Box("iref", 0, 0, Reference("cdsc", 2, {1})) +
                             Box("iprp", Box("ipco", Ispe(64, 48)) + Ipma({{1, {1}}}));
    std::string file = Heif(head + Iloc(locations), std::string(100, 'd') + exif);
    const std::size_t base = Data_Offset(file);
    for (Location& location : locations)
        for (Extent& extent : location.Extents)
            extent.Offset += static_cast<std::uint32_t>(base);
    Replace_Box(file, "meta", Full_Box("meta", 0, 0, Hdlr() + head + Iloc(locations)));
    Mpeg4_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Hardware_Model"), "Phone") << run.All_Fields();
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Image, "Rotation"), "90") << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "64");
}

TEST(Mpeg4Items, AvifStillImage) {
    Mpeg4_Run run;
    run.Run(Read_Fixture("still-64.avif"));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "HEIF");
    EXPECT_EQ(run.Field(StreamKind::General, "CodecID"), "avif");
    EXPECT_EQ(run.Field(StreamKind::General, "CodecID_Compatible"), "avif/mif1/miaf/MA1A");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u);
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "64");
    EXPECT_EQ(run.Field(StreamKind::Image, "Height"), "64");
    EXPECT_EQ(run.Field(StreamKind::Image, "BitDepth"), "8");
    EXPECT_EQ(run.Field(StreamKind::Image, "CodecID"), "av01");
    EXPECT_EQ(run.Field(StreamKind::Image, "ID"), "1");
    EXPECT_EQ(run.Field(StreamKind::Image, "StreamSize"), "345");
}

// The tiles that only make the grid fold into it; a tile that is also a thumbnail's master keeps its stream; a
// grid whose first tile is no item is not folded.
TEST(Mpeg4Items, GridFoldsItsTiles) {
    {
        const Trace_On trace;
        Mpeg4_Run run;
        run.Run(Grid_File());
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u) << run.All_Fields();
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
        EXPECT_EQ(run.Field(StreamKind::Image, "ID"), "1");
        EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "HEVC");
        EXPECT_EQ(run.Field(StreamKind::Image, "CodecID"), "hvc1");
        EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "128");
        EXPECT_EQ(run.Field(StreamKind::Image, "BitDepth"), "8");
        EXPECT_EQ(run.Field(StreamKind::Image, "MuxingMode"), "Grid");
        EXPECT_EQ(run.Field(StreamKind::Image, "Format_Settings_SliceCount"), "4");
        EXPECT_EQ(run.Field(StreamKind::Image, "StreamSize"), "408");
        EXPECT_EQ(run.Field(StreamKind::Image, "Derived from"), "");
        // The tiles after the first get no properties.
        EXPECT_EQ(run.Parser.Excluded_Items, (std::set<std::uint32_t>{3, 4, 5}));
        // The aspect ratio of items 1, 2 and 3 is read for the two that are not excluded.
        EXPECT_EQ(Count_Of(run.Trace, "hSpacing"), 2u);
    }
    {
        Mpeg4_Run run;
        run.Run(Grid_File(Infe(6, "hvc1"), 1, Reference("thmb", 6, {3})));
        EXPECT_EQ(Image_Fields(run), "[1][3][6]") << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Image, "Derived from"), "2,3,4,5") << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Image, "Type", 2), "Thumbnail");
        EXPECT_EQ(run.Field(StreamKind::Image, "Thumbnail for", 2), "3");
        EXPECT_EQ(run.Field(StreamKind::Image, "Thumbnail", 1), "6");
    }
    {
        Mpeg4_Run run;
        run.Run(Grid_File("", 0, "", {9, 2, 3}));
        EXPECT_EQ(Image_Fields(run), "[1][2][3][4][5]") << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Image, "MuxingMode"), "");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
    }
}

// A property container met before its associations is kept and read from the copy once they come; met after
// them, it is read at once. Each property goes to its items in association order.
TEST(Mpeg4Items, PropertiesWaitForTheirAssociations) {
    const std::string infe = Infe(1, "hvc1") + Infe(2, "hvc1") + Infe(3, "hvc1");
    // Property 1 is of an unread version and still counts: property 2 is the rotation.
    const std::string ipco = Box("ipco", Ispe(1, 1, 1) + Box("irot", U8(1)) + Ispe(320, 240));
    const std::string ipma = Ipma({{3, {2, 3}}, {1, {3}}, {2, {3}}});
    for (const bool associations_first : {false, true}) {
        SCOPED_TRACE(associations_first);
        const Trace_On trace;
        Mpeg4_Run run;
        const std::string file = Heif(Iinf(infe, 3) + Box("iprp", associations_first ? ipma + ipco : ipco + ipma));
        run.Open(file);
        run.Feed_From(0);
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 3u);
        EXPECT_EQ(run.Field(StreamKind::Video, "ID", 0), "3");
        EXPECT_EQ(run.Field(StreamKind::Video, "ID", 1), "1");
        EXPECT_EQ(run.Field(StreamKind::Video, "ID", 2), "2");
        EXPECT_EQ(run.Field(StreamKind::Video, "Rotation", 0), "-90");
        EXPECT_EQ(run.Field(StreamKind::Video, "Rotation", 1), "");
        for (std::uint64_t k = 0; k < 3; ++k)
            EXPECT_EQ(run.Field(StreamKind::Video, "Width", k), "320");
        EXPECT_TRUE(run.Parser.Ipco_Saved_Payload.empty());
        run.Parser.Finalize_Input();
        EXPECT_EQ(run.Trace.find("(Waiting, need ipma atom)") != std::string::npos, !associations_first);
        EXPECT_EQ(run.Trace.find("Item Property Container (parsing)") != std::string::npos, !associations_first);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 3u);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
    }
}

TEST(Mpeg4Items, PropertyEffects) {
    struct Case {
        const char* Name;
        std::string Property;
        std::map<std::string, std::string> Expected;
    };
    const std::string alpha = "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
    const Case cases[] = {
        {"irot 1", Box("irot", U8(1)), {{"Rotation", "-90"}, {"Rotation/String", "-90\u00B0"}}},
        {"irot 0", Box("irot", U8(0)), {{"Rotation", "0"}, {"Rotation/String", ""}}},
        {"pixi 8 8 8", Pixi({8, 8, 8}), {{"BitDepth", "8"}}},
        {"pixi 10 8 8", Pixi({10, 8, 8}), {{"BitDepth", ""}}},
        {"imir 1", Box("imir", U8(1)), {{"Mirror", "Horizontal"}}},
        {"imir 0", Box("imir", U8(0)), {{"Mirror", "Vertical"}}},
        {"auxC alpha", Full_Box("auxC", 0, 0, alpha + std::string(1, '\0')), {{"Type", "Alpha"}}},
        {"auxC other", Full_Box("auxC", 0, 0, "urn:x"), {{"Type", "urn:x"}}},
        {"huge ispe", Ispe(0xFFFFFFFF, 0), {{"Width", "4294967295"}, {"Height", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mpeg4_Run run;
        run.Run(Heif(Iinf(Infe(1, "av01"), 1) + Box("iprp", Box("ipco", c.Property) + Ipma({{1, {1}}}))));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u);
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(StreamKind::Image, name.c_str()), value) << name;
    }

    // Two extents for one item: the last replaces the first.
    {
        Mpeg4_Run run;
        run.Run(Heif(Iinf(Infe(1, "av01"), 1) +
                     Box("iprp", Box("ipco", Ispe(8, 6) + Ispe(320, 240)) + Ipma({{1, {1, 2}}}))));
        EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "320");
        EXPECT_EQ(run.Field(StreamKind::Image, "Height"), "240");
    }

    // A protected grid: its format name and the encryption flag.
    Mpeg4_Run run;
    run.Run(Heif(Iinf(Infe(1, "grid", 1), 1) + Box("iprp", Box("ipco", Ispe(8, 8)) + Ipma({{1, {1}}}))));
    EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "Grid");
    EXPECT_EQ(run.Field(StreamKind::Image, "Encrypted"), "Yes");
}

// Item data met before the locations is kept and read at the end of the locations; extents beyond the data are
// not fed; field widths above 8 bytes abandon the box.
TEST(Mpeg4Items, ItemDataAndLocations) {
    {
        const Trace_On trace;
        Mpeg4_Run run;
        const std::string idat = Box("idat", "0123456789");
        run.Run(Heif(Iinf(Infe(6, "Exif") + Infe(7, "hvc1"), 2) + idat + Iloc({{6, 1, {{2, 4}}}, {7, 1, {{8, 100}}}})));
        EXPECT_NE(run.Trace.find("(Waiting, need iloc atom)"), std::string::npos);
        EXPECT_TRUE(run.Parser.Idat_Saved_Payload.empty());
        EXPECT_TRUE(run.Parser.Idat_Extents.empty());
        EXPECT_EQ(run.Parser.Tracks[6].Stream_Size, 4u);
        EXPECT_EQ(run.Parser.Tracks[7].Stream_Size, 100u);
    }
    {
        Mpeg4_Run run;
        std::string iloc = Iloc({{1, 0, {{0, 4}}}});
        iloc[12] = static_cast<char>(0x94); // offset_size 9
        run.Run(Heif(Iinf(Infe(1, "hvc1"), 1) + iloc));
        EXPECT_TRUE(run.Parser.Tracks[1].Chunk_Offsets.empty());
        EXPECT_EQ(run.Parser.Tracks[1].Stream_Size, 0u);
    }
    {
        // More items and extents than the box holds: clamped, with the message.
        Mpeg4_Run run;
        std::string iloc = Iloc({{1, 0, {{0, 4}}}});
        iloc[14] = '\x7F';
        run.Run(Heif(Iinf(Infe(1, "hvc1"), 1) + iloc));
        EXPECT_NE(run.All_Fields().find("item_count"), std::string::npos) << run.All_Fields();
        EXPECT_EQ(run.Parser.Tracks[1].Chunk_Offsets.size(), 1u);
    }
}

TEST(Mpeg4Items, InvalidOffsetSizeIsTraced) {
    const Trace_On trace;
    Mpeg4_Run run;
    std::string iloc = Iloc({{1, 0, {{0, 4}}}});
    iloc[12] = static_cast<char>(0x94);
    run.Run(Heif(iloc));
    EXPECT_NE(run.Trace.find("Invalid offset_size"), std::string::npos);
}

// References: both relation lists, duplicates included; an item deriving from itself ends like any other.
TEST(Mpeg4Items, References) {
    Mpeg4_Run run;
    const std::string iref = Full_Box("iref", 0, 0,
                                      Reference("cdsc", 2, {1}) + Reference("cdsc", 2, {1}) +
                                          Reference("dimg", 3, {3}) + Reference("zzzz", 1, {3}));
    run.Run(Heif(Iinf(Infe(1, "hvc1") + Infe(3, "grid"), 2) + iref));
    const auto& one = run.Parser.Tracks[1].References_By_Name;
    EXPECT_EQ(one.at("Describes"), (std::vector<std::uint32_t>{2, 2}));
    EXPECT_EQ(one.at("Reference for"), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(run.Parser.Tracks[2].References_By_Name.at("Describes for"), (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(run.Parser.Tracks[3].Derived_From_Items, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 2u);
}

TEST(Mpeg4Items, MinimizedImage) {
    {
        Mpeg4_Run run;
        const std::string file = Mini_File({});
        run.Open(file);
        run.Feed_From(0);
        ASSERT_TRUE(run.Parser.Tracks[1].Colour_Description);
        EXPECT_EQ((*run.Parser.Tracks[1].Colour_Description)[0], 1);
        EXPECT_EQ((*run.Parser.Tracks[1].Colour_Description)[1], 13);
        EXPECT_EQ((*run.Parser.Tracks[1].Colour_Description)[2], 6);
        run.Parser.Finalize_Input();
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u) << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "8");
        EXPECT_EQ(run.Field(StreamKind::Image, "Height"), "4");
        EXPECT_EQ(run.Field(StreamKind::Image, "BitDepth"), "8");
        EXPECT_EQ(run.Field(StreamKind::Image, "CodecID"), "av01");
        EXPECT_EQ(run.Field(StreamKind::Image, "StreamSize"), "10");
    }
    struct Case {
        std::uint32_t Orientation;
        const char* Rotation;
        const char* Mirror;
    };
    for (const Case& c : {Case{6, "-270", ""}, Case{5, "-90", "Vertical"}}) {
        SCOPED_TRACE(c.Orientation);
        Mpeg4_Run run;
        run.Run(Mini_File({c.Orientation}));
        EXPECT_EQ(run.Field(StreamKind::Image, "Rotation"), c.Rotation);
        EXPECT_EQ(run.Field(StreamKind::Image, "Mirror"), c.Mirror);
    }
    {
        // The tone map of a turned image has the turned size.
        Mpeg4_Run run;
        run.Run(Mini_File({6, true}));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 2u) << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Image, "Width", 1), "4");
        EXPECT_EQ(run.Field(StreamKind::Image, "Height", 1), "8");
        EXPECT_EQ(run.Field(StreamKind::Image, "Format", 1), "ISO 21496-1 Gain map metadata");
    }
    {
        // Chunk sizes beyond the box: nothing is made of it.
        const Trace_On trace;
        Mpeg4_Run run;
        run.Run(Mini_File({1, false, 11}));
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 0u);
        EXPECT_NE(run.Trace.find("Chunk sizes"), std::string::npos);
    }
}

// An image item whose "hvcC" property makes the HEVC parser: its fields go to the item's Image stream.
TEST(Mpeg4Items, HevcItemPropertyDescribesTheImage) {
    const hevc_writer::Vps vps;
    const hevc_writer::Sps sps;
    const hevc_writer::Pps pps;
    const std::string hvcc = hevc_writer::Hvcc({{32, {vps.Unit()}}, {33, {sps.Unit()}}, {34, {pps.Unit()}}});
    Mpeg4_Run run;
    run.Run(Heif(Iinf(Infe(1, "hvc1"), 1) + Box("iprp", Box("ipco", Box("hvcC", hvcc)) + Ipma({{1, {1}}}))));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "1920");
    EXPECT_EQ(run.Field(StreamKind::Image, "Height"), "1080");
    EXPECT_EQ(run.Field(StreamKind::Image, "Format_Profile"), "Main@L4@Main");
    EXPECT_EQ(run.Field(StreamKind::Image, "ChromaSubsampling"), "4:2:0");
}

} // namespace
} // namespace mpeg4_items_test
} // namespace mpeg4_test
