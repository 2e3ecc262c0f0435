// Codec identifier fields of container tracks: the container's own code for a track's codec (a QuickTime or
// AVI four-character code, a Matroska "V_..." or "A_..." text, a RealMedia code) is kept in CodecID, and the
// codec table of the container family gives the format and the fields that describe it. The parser that later
// reads the track's payload may refine or replace them.
#include "config/Global_Config.h"
#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"

namespace orbicle {

namespace {

// Columns of a container codec table row (column 0 is the identifier itself).
enum Codec_Column : std::size_t {
    Column_Format = 1,
    Column_Hint = 2,
    Column_Info = 3,
    Column_Url = 4,
    Column_Profile = 5,
    Column_Version = 6,
    Column_ColorSpace = 7,
    Column_ChromaSubsampling = 8,
    Column_BitDepth = 9,
    Column_Compression_Mode = 10,
};

} // namespace

void File__Analyze::Apply_CodecID_Table(const vosk::WideString& identifier, StreamKind kind, std::uint64_t position,
                                        std::size_t family, StreamKind lookup_kind) {
    if (Index_Of(kind) >= StreamKind_Count) return;
    const vosk::WideString code = identifier; // the identifier may be a value of the table filled below
    const Field_Rows& rows = Field_Rows::Of(kind);
    Fill_Field(kind, position, rows[Known_Field::CodecID], code, false);

    Global_Config& config = Global_Config::Instance();
    const StreamKind table_kind = lookup_kind == StreamKind::None ? kind : lookup_kind;
    const auto column = [&](Codec_Column c) {
        return vosk::WideString(config.Get_Codec_Info_By_Container(table_kind, family, code, c));
    };

    const vosk::WideString format = column(Column_Format);
    if (!format.empty()) Fill_Field(kind, position, rows[Known_Field::Format], format, true);

    // Each is written whatever the table says: an empty cell empties the field (a kind without the field gets
    // nothing).
    Fill_Field(kind, position, rows.Find("CodecID/Info"), column(Column_Info), true);
    Fill_Field_By_Name(kind, position, "CodecID/Hint", column(Column_Hint), true);
    Fill_Field(kind, position, rows.Find("CodecID/Url"), column(Column_Url), true);
    Fill_Field(kind, position, rows.Find("Format_Version"), column(Column_Version), true);
    Fill_Field(kind, position, rows[Known_Field::Format_Profile], column(Column_Profile), true);
    Fill_Field(kind, position, rows.Find("ColorSpace"), column(Column_ColorSpace), true);
    Fill_Field(kind, position, rows[Known_Field::ChromaSubsampling], column(Column_ChromaSubsampling), true);

    // What the track's own data may already have told is kept.
    const std::uint64_t bit_depth_row = rows[Known_Field::BitDepth];
    const vosk::WideString bit_depth = column(Column_BitDepth);
    if (!bit_depth.empty() && Query_Field_By_Index_Ref(kind, position, bit_depth_row).empty())
        Fill_Field(kind, position, bit_depth_row, bit_depth, false);
    const std::uint64_t compression_row = rows[Known_Field::Compression_Mode];
    if (Query_Field_By_Index_Ref(kind, position, compression_row).empty())
        Fill_Field(kind, position, compression_row, column(Column_Compression_Mode), false);

    // "v210" is 10-bit 4:2:2 whatever the table knows of it (when the table said so, once is enough). Only a video
    // stream takes it: another kind's stream must not leave a value waiting for a video stream that does not exist.
    if ((code == u"v210" || code == u"V210") && kind == StreamKind::Video &&
        Query_Field_By_Index_Ref(kind, position, bit_depth_row) != u"10")
        Fill_Field(StreamKind::Video, position, bit_depth_row, u"10", false);
}

} // namespace orbicle
