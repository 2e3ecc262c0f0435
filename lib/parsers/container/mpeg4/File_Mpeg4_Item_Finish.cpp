// Image items at the finishing (ISO/IEC 23008-12 6.6.2.3 for grids): the working Video stream of each item becomes
// an Image stream, and the tiles of a grid image that nothing else uses fold into the grid's stream, so that a grid
// of many coded tiles is shown as one image with the first tile's codec fields.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "framework/Field_Rows.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Rows from which an item's fields are copied into its Image stream ("ID" onwards), and from which a first tile's
// fields complete its grid's.
constexpr std::uint64_t Item_Copy_First_Row = 10;
constexpr std::uint64_t Grid_Copy_First_Row = 22;

// Fields of the first tile that describe the tile rather than the whole grid.
constexpr std::string_view Grid_Skip_Names[] = {"Width",
                                                "Height",
                                                "Format_Settings_SliceCount",
                                                "Stored_",
                                                "Sampled_",
                                                "PixelAspectRatio_CleanAperture",
                                                "DisplayAspectRatio",
                                                "Active_",
                                                "Rotation",
                                                "Mirror",
                                                "StreamSize",
                                                "Default"};

// Name, value and options are held as copies, so a list of these no longer depends on the source
// stream while other streams are created and filled from it.
struct Named_Field {
    std::string Name;
    vosk::WideString Value;
    std::string Options; // extra fields only
};

// The non-empty fields of a stream from a table row on: table fields, then extra fields.
std::vector<Named_Field> Fields_From_Row(File__Analyze& parser, StreamKind kind, std::uint64_t position,
                                         std::uint64_t first_row) {
    std::vector<Named_Field> fields;
    const Field_Rows& rows = Field_Rows::Of(kind);
    for (std::uint64_t row = first_row; row < rows.Size(); ++row) {
        const vosk::WideString& value = parser.Query_Field_By_Index_Ref(kind, position, row);
        // Table fields carry no options, so Fill_Named_Field sets none for them.
        if (!value.empty()) fields.push_back({rows.Name(row), value, {}});
    }
    const std::size_t k = Index_Of(kind);
    // The extra fields may be absent altogether, or their list for this kind may be shorter than
    // the stream count, so both are tested before indexing.
    if (parser.Stream_Extra_Fields && position < (*parser.Stream_Extra_Fields)[k].size()) {
        for (const vosk::WideStringList& extra : (*parser.Stream_Extra_Fields)[k][position]) {
            // Entry 0 is the name, entry 1 the value and entry 3 the options. A list of two or
            // three entries is still taken, with empty options.
            if (extra.size() < 2 || extra[0].empty() || extra[1].empty()) continue;
            fields.push_back({extra[0].Encode_Utf8(), extra[1], extra.size() > 3 ? extra[3].Encode_Utf8() : ""});
        }
    }
    return fields;
}

// The value goes in first and the options follow under the same name. With replace false the
// options are still set, so a caller that must keep an existing field has to test for it first, as
// Complete_Grid_Images does.
void Fill_Named_Field(File__Analyze& parser, StreamKind kind, std::uint64_t position, const Named_Field& field,
                      bool replace) {
    parser.Fill_Field_By_Name(kind, position, field.Name.c_str(), field.Value, replace);
    if (!field.Options.empty()) parser.Set_Field_Options(kind, position, field.Name.c_str(), field.Options.c_str());
}

// Removing a stream moves the later ones down by one, so the highest position goes first. With 5,
// 2, 5 the list becomes 2, 5, and 5 is removed before 2; the other way round, the old stream 5
// would already sit at 4. The list is taken by value, so the caller's own stays unsorted.
void Remove_Streams_Highest_First(File__Analyze& parser, StreamKind kind, std::vector<std::uint64_t> positions) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        if (*it < parser.Count_Streams(kind)) parser.Remove_Stream(kind, *it);
}

} // namespace

// Fills three sets. For a grid built from items 1 to 4 that nothing else uses, the hidden tiles
// are 1, 2, 3 and 4, and the skipped ones are 2, 3 and 4, because tile 1 still needs a stream to
// lend its codec fields.
void File_Mpeg4::Find_Hidden_Tiles(Grid_Tile_Sets& sets) const {
    const auto is_item = [this](std::uint32_t id) {
        const auto found = Tracks.find(id);
        return found != Tracks.end() && found->second.Is_Item;
    };
    std::set<std::uint32_t> used_elsewhere;
    for (const auto& [id, record] : Tracks) {
        // A grid without tiles, or whose first tile is not a known item, counts as an ordinary
        // user of its sources, so those tiles stay visible.
        if (record.Item_Type == Four_CC("grid") && record.Is_Item && !record.Derived_From_Items.empty() &&
            is_item(record.Derived_From_Items.front()))
            sets.Grids.insert(id);
        else
            used_elsewhere.insert(record.Derived_From_Items.begin(), record.Derived_From_Items.end());
    }
    // This has to wait until the loop above has seen every record, since a later record may use a
    // tile of an earlier grid.
    for (const std::uint32_t grid : sets.Grids) {
        for (const std::uint32_t tile : Tracks.at(grid).Derived_From_Items) {
            if (!is_item(tile) || tile == Primary_Item_ID || used_elsewhere.count(tile) != 0) continue;
            // A tile must hold exactly one named reference to be hidden; one with further kinds of
            // reference keeps its own stream.
            if (Tracks.at(tile).References_By_Name.size() == 1) sets.Hidden_Tiles.insert(tile);
        }
    }
    // Skipped tiles get no Video stream at all. The first tile of each grid is taken out again
    // because Complete_Grid_Images reads its Image stream.
    sets.Skipped_Tiles = sets.Hidden_Tiles;
    for (const std::uint32_t grid : sets.Grids)
        sets.Skipped_Tiles.erase(Tracks.at(grid).Derived_From_Items.front());
}

void File_Mpeg4::Prepare_Item_Streams(const Grid_Tile_Sets& sets) {
    for (auto& [id, record] : Tracks) {
        if (!record.Is_Item || record.Stream_Kind == StreamKind::Video || sets.Skipped_Tiles.count(id) != 0) continue;
        // Create_Item_Stream works on the current track ID, which stays at the last item handled.
        Track_ID_Current = id;
        Create_Item_Stream();
    }
}

// Moves one item from Video to Image. The Video stream is queued and not removed here, because
// removing it would shift the positions that items still to be converted hold in Stream_Pos.
void File_Mpeg4::Make_Item_Image_Stream(std::uint32_t id, Mpeg4_Track& item,
                                        std::map<std::uint32_t, std::uint64_t>& image_positions,
                                        std::vector<std::uint64_t>& video_to_remove) {
    // Items without a Video stream, skipped tiles among them, get no entry in image_positions, and
    // Complete_Grid_Images relies on that.
    if (item.Stream_Kind != StreamKind::Video || item.Stream_Pos >= Count_Streams(StreamKind::Video)) return;
    const std::uint64_t video = item.Stream_Pos;
    video_to_remove.push_back(video);
    const std::uint64_t image = Create_Stream(StreamKind::Image);
    image_positions[id] = image;
    // Filled before the copy below, which replaces, so a StreamSize among the copied fields would
    // win over this one.
    if (item.Stream_Size != 0)
        Fill_Field_By_Name(StreamKind::Image, image, "StreamSize", vosk::Make_WideString_Int64u(item.Stream_Size),
                           true);
    for (const Named_Field& field : Fields_From_Row(*this, StreamKind::Video, video, Item_Copy_First_Row)) {
        if (field.Name == "Sampled_Width" || field.Name == "Sampled_Height" || field.Name == "FrameRate") continue;
        Fill_Named_Field(*this, StreamKind::Image, image, field, true);
    }
    // With the record now pointing at the Image stream, a second call for this item returns at the
    // kind test.
    item.Stream_Kind = StreamKind::Image;
    item.Stream_Pos = image;
}

void File_Mpeg4::Complete_Grid_Images(const std::map<std::uint32_t, std::uint64_t>& image_positions,
                                      const Grid_Tile_Sets& sets) {
    std::vector<std::uint64_t> to_remove;
    for (const std::uint32_t grid_id : sets.Grids) {
        const Mpeg4_Track& grid = Tracks.at(grid_id);
        const std::uint32_t first_id = grid.Derived_From_Items.front();
        const auto grid_image = image_positions.find(grid_id);
        const auto first_image = image_positions.find(first_id);
        // A grid is left as it is when it or its first tile has no Image stream.
        if (grid_image == image_positions.end() || first_image == image_positions.end()) continue;
        const std::uint64_t ig = grid_image->second;
        const std::uint64_t it = first_image->second;
        const Mpeg4_Track& first = Tracks.at(first_id);

        const vosk::WideString format = Query_Field_By_Name(StreamKind::Image, it, "Format");
        // Format replaces what the grid holds, for instance a format derived from its own item
        // type; the fields in the loop below fill gaps only.
        if (!format.empty()) Fill_Field_By_Name(StreamKind::Image, ig, "Format", format, true);
        for (const Named_Field& field : Fields_From_Row(*this, StreamKind::Image, it, Grid_Copy_First_Row)) {
            // Fields named after the first tile's references describe that tile's relations to
            // other items, not the grid's.
            if (first.References_By_Name.count(field.Name) != 0) continue;
            const bool skipped =
                std::any_of(std::begin(Grid_Skip_Names), std::end(Grid_Skip_Names), [&field](std::string_view prefix) {
                    // Names are matched by prefix, so Stored_ covers Stored_Width and
                    // Stored_Height. A name shorter than the prefix does not match.
                    return std::string_view(field.Name).substr(0, prefix.size()) == prefix;
                });
            if (skipped || !Query_Field_By_Name(StreamKind::Image, ig, field.Name.c_str()).empty()) continue;
            Fill_Named_Field(*this, StreamKind::Image, ig, field, false);
        }
        Fill_Field_By_Name(StreamKind::Image, ig, "MuxingMode", u"Grid");
        // Counts the tile entries with repeats: a grid listing 1, 1, 2 has a count of 3, while the
        // size below adds items 1 and 2 once.
        Fill_Field_By_Name(StreamKind::Image, ig, "Format_Settings_SliceCount",
                           vosk::Make_WideString_Int64u(grid.Derived_From_Items.size()));

        // The sum starts with the grid item's own bytes: 8 bytes with tiles of 1000 and 1200 give
        // 2208.
        std::uint64_t size = grid.Stream_Size;
        bool all_hidden = true;
        const std::set<std::uint32_t> tiles(grid.Derived_From_Items.begin(), grid.Derived_From_Items.end());
        for (const std::uint32_t tile_id : tiles) {
            const auto tile = Tracks.find(tile_id);
            if (tile == Tracks.end() || !tile->second.Is_Item) {
                all_hidden = false;
                continue;
            }
            size += tile->second.Stream_Size;
            if (sets.Hidden_Tiles.count(tile_id) == 0) {
                all_hidden = false;
            } else if (const auto image = image_positions.find(tile_id); image != image_positions.end()) {
                // Positions are collected for all grids and removed after the loop, since
                // image_positions would no longer match otherwise. A tile shared by two grids can
                // be queued twice; the removal drops duplicates.
                to_remove.push_back(image->second);
            }
        }
        Fill_Field_By_Name(StreamKind::Image, ig, "StreamSize", vosk::Make_WideString_Int64u(size), true);
        // Once every tile is folded in, the field would point at items that are no longer shown,
        // so it is emptied.
        if (all_hidden) Fill_Field_By_Name(StreamKind::Image, ig, "Derived from", vosk::WideString(), true);
    }
    Remove_Streams_Highest_First(*this, StreamKind::Image, to_remove);
}

// Takes the list gathered by Make_Item_Image_Stream, and so has to run after the last item is
// converted.
void File_Mpeg4::Remove_Item_Video_Streams(const std::vector<std::uint64_t>& positions) {
    Remove_Streams_Highest_First(*this, StreamKind::Video, positions);
}

} // namespace orbicle
