// The minimized image box ("mini", ISO/IEC 23008-12 amendment for low-overhead image files): a bit-packed header
// that stands for a whole item structure, followed by its chunks back to back. The same item records as a full
// "meta" box are rebuilt with fixed IDs: 1 main image, 2 alpha plane, 3 tone map, 4 gain map image, 6 Exif, 7 XMP.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Global_Config.h"
#include "parsers/shared/Hdr_Metadata.h"
#include "parsers/shared/Stream_Parsers.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <array>
#include <string>

namespace orbicle {

namespace {

using vosk::Four_CC;

// These IDs are used as keys of Tracks and as values of Track_ID_Current, so the records built
// below are found again when the chunks are fed.
constexpr std::uint32_t Main_Item = 1;
constexpr std::uint32_t Alpha_Item = 2;
constexpr std::uint32_t Tone_Map_Item = 3;
constexpr std::uint32_t Gain_Map_Item = 4;
constexpr std::uint32_t Exif_Item = 6;
constexpr std::uint32_t Xmp_Item = 7;

// Rotation is in degrees and 0 or negative in the table below; a null Mirror means no mirroring.
// The table index is the orientation minus 1, so orientation 6 picks entry 5, which is -270
// without a mirror.
struct Orientation {
    std::int32_t Rotation; // 0: none
    const char16_t* Mirror;
};

// Orientations 1 to 8 as the Exif tag numbers them.
constexpr Orientation Orientations[] = {{0, nullptr},       {0, u"Horizontal"}, {-180, nullptr},     {0, u"Vertical"},
                                        {-90, u"Vertical"}, {-270, nullptr},    {-270, u"Vertical"}, {-90, nullptr}};

// Indexed by the two-bit chroma value, so the four entries cover whatever those bits can hold.
constexpr const char* Chroma_Names[] = {"4:0:0", "4:2:0", "4:2:2", "4:4:4"};

} // namespace

// Returns the depth in bits per sample for the main image or, with the prefix "gainmap_", for the
// gain map. The prefix changes the trace names alone, not the bits read.
std::uint8_t File_Mpeg4::Read_Mini_Bit_Depth(bool is_float, const char* prefix) {
    const std::string p = prefix;
    if (is_float) {
        std::uint8_t log2 = 0;
        Read_Bits_UInt8(2, log2, (p + "bit_depth_log2_minus4").c_str());
        // The two bits hold the base 2 logarithm less 4: 0 gives 16, 1 gives 32 and 3 gives 128,
        // which still fits the returned byte.
        return static_cast<std::uint8_t>(1U << (log2 + 4));
    }
    bool high = false;
    Read_Bit_Flag(high, (p + "high_bit_depth_flag").c_str());
    // A clear flag means 8 bits, and no depth field follows it. Reading three more bits here would
    // shift the fields after it.
    if (!high) return 8;
    std::uint8_t minus9 = 0;
    Read_Bits_UInt8(3, minus9, (p + "bit_depth_minus9").c_str());
    // Three bits plus 9 cover the depths 9 to 16; a stored 1 gives 10.
    return static_cast<std::uint8_t>(minus9 + 9);
}

// The value goes back to the caller as well as into the trace, because Read_Mini_Chroma_Centring
// needs it to know which flags follow.
void File_Mpeg4::Read_Mini_Chroma(std::uint8_t& chroma, const char* prefix) {
    const std::string p = prefix;
    Read_Bits_UInt8(2, chroma, (p + "chroma_subsampling").c_str());
    Trace_FieldInfo_Add_Text(Chroma_Names[chroma & 3]);
}

// The flags exist only along subsampled directions: 4:2:0 (1) has both, 4:2:2 (2) has the
// horizontal one, 4:0:0 and 4:4:4 have none. A chroma value other than the one read from the
// header would misalign the bit fields after it.
void File_Mpeg4::Read_Mini_Chroma_Centring(std::uint8_t chroma, const char* prefix) {
    const std::string p = prefix;
    if (chroma == 1 || chroma == 2) Skip_Bit_Flag((p + "chroma_is_horizontally_centered").c_str());
    if (chroma == 1) Skip_Bit_Flag((p + "chroma_is_vertically_centered").c_str());
}

// Six presence flags come first, then the payloads of the set flags in the same order. Light level
// and mastering display become texts for Fill_Mini_Hdr; the other four are skipped, yet with their
// exact widths, since this method runs a second time on the bits that follow when there is a gain
// map.
void File_Mpeg4::Parse_Mini_Hdr_Properties(Mini_Hdr_Texts& texts) {
    bool clli = false, mdcv = false, cclv = false, amve = false, reve = false, ndwt = false;
    Read_Bit_Flag(clli, "clli_flag");
    Read_Bit_Flag(mdcv, "mdcv_flag");
    Read_Bit_Flag(cclv, "cclv_flag");
    Read_Bit_Flag(amve, "amve_flag");
    Read_Bit_Flag(reve, "reve_flag");
    Read_Bit_Flag(ndwt, "ndwt_flag");
    if (clli) {
        Push_Element_Named("Content Light Level");
        std::uint16_t max_cll = 0, max_fall = 0;
        Read_Bits_UInt16(16, max_cll, "max_content_light_level");
        Read_Bits_UInt16(16, max_fall, "max_pic_average_light_level");
        // A level of 0 leaves its text empty, so the caller can tell a missing value from a real
        // one.
        if (max_cll != 0) texts.Max_Cll = vosk::Make_WideString_Int64u(max_cll) + u" cd/m2";
        if (max_fall != 0) texts.Max_Fall = vosk::Make_WideString_Int64u(max_fall) + u" cd/m2";
        Pop_Element();
    }
    if (mdcv) {
        Push_Element_Named("Mastering Display Colour Volume");
        Mastering_Display_Values values;
        // The x values land on even and the y values on odd indices: the second primary (c = 1)
        // fills entries 2 and 3.
        for (std::size_t c = 0; c < 3; ++c) {
            Read_Bits_UInt16(16, values.primaries[c * 2], "display_primaries_x");
            Read_Bits_UInt16(16, values.primaries[c * 2 + 1], "display_primaries_y");
        }
        Read_Bits_UInt16(16, values.white_x, "white_point_x");
        Read_Bits_UInt16(16, values.white_y, "white_point_y");
        Read_Bits_UInt32(32, values.max_luminance, "max_display_mastering_luminance");
        Read_Bits_UInt32(32, values.min_luminance, "min_display_mastering_luminance");
        Format_Mastering_Display_Text(texts.Primaries, texts.Luminance, values, false);
        Pop_Element();
    }
    if (cclv) {
        Push_Element_Named("Content Colour Volume");
        // Two reserved bits, four presence flags and two more reserved bits make up one byte; the
        // values after it are there only for the flags set in it.
        Skip_Bit_Flag("reserved");
        Skip_Bit_Flag("reserved");
        bool primaries = false, min = false, max = false, avg = false;
        Read_Bit_Flag(primaries, "ccv_primaries_present_flag");
        Read_Bit_Flag(min, "ccv_min_luminance_value_present_flag");
        Read_Bit_Flag(max, "ccv_max_luminance_value_present_flag");
        Read_Bit_Flag(avg, "ccv_avg_luminance_value_present_flag");
        Skip_Bits_UInt8(2, "reserved");
        if (primaries) {
            for (int c = 0; c < 3; ++c) {
                Skip_Bits_UInt32(32, "ccv_primaries_x");
                Skip_Bits_UInt32(32, "ccv_primaries_y");
            }
        }
        if (min) Skip_Bits_UInt32(32, "ccv_min_luminance_value");
        if (max) Skip_Bits_UInt32(32, "ccv_max_luminance_value");
        if (avg) Skip_Bits_UInt32(32, "ccv_avg_luminance_value");
        Pop_Element();
    }
    if (amve) {
        Push_Element_Named("Ambient Viewing Environment");
        Skip_Bits_UInt32(32, "ambient_illuminance");
        Skip_Bits_UInt16(16, "ambient_light_x");
        Skip_Bits_UInt16(16, "ambient_light_y");
        Pop_Element();
    }
    if (reve) {
        Push_Element_Named("Reference Viewing Environment");
        Skip_Bits_UInt32(32, "surround_luminance");
        Skip_Bits_UInt16(16, "surround_light_x");
        Skip_Bits_UInt16(16, "surround_light_y");
        Skip_Bits_UInt32(32, "periphery_luminance");
        Skip_Bits_UInt16(16, "periphery_light_x");
        Skip_Bits_UInt16(16, "periphery_light_y");
        Pop_Element();
    }
    if (ndwt) {
        Push_Element_Named("Nominal Diffuse White");
        Skip_Bits_UInt32(32, "diffuse_white_luminance");
        Pop_Element();
    }
}

// Writes to the video stream at Last_Stream_Position, so the item's stream must be selected before
// the call. Box_mini does this for the main image and again for the tone map.
void File_Mpeg4::Fill_Mini_Hdr(const Mini_Hdr_Texts& texts) {
    const std::uint64_t position = Last_Stream_Position;
    // One of the two mastering display texts is enough for the HDR format entry. The light levels
    // below do not depend on it and are filled without that entry too.
    if (!texts.Primaries.empty() || !texts.Luminance.empty()) {
        Fill_Hdr_Format_Entry(*this, StreamKind::Video, position, u"SMPTE ST 2086",
                              {{"HDR_Format_Compatibility", u"HDR10"}});
        Fill_Field_By_Name(StreamKind::Video, position, "MasteringDisplay_ColorPrimaries", texts.Primaries);
        Fill_Field_By_Name(StreamKind::Video, position, "MasteringDisplay_Luminance", texts.Luminance);
    }
    Fill_Field_By_Name(StreamKind::Video, position, "MaxCLL", texts.Max_Cll);
    Fill_Field_By_Name(StreamKind::Video, position, "MaxFALL", texts.Max_Fall);
}

// Works in three steps: the bit-packed header goes into h and the chunk sizes, the item records
// with their streams and parsers are built from h, then the chunks are handed to those parsers.
// The records must exist before the chunk loop, because Feed_Item_Parsers looks the parsers up by
// item ID.
void File_Mpeg4::Box_mini() {
    Label_Element("Minimized Image");
    Mini_Header h;
    Begin_BitReading();
    std::uint8_t version = 0;
    Read_Bits_UInt8(2, version, "version");
    // The layout below holds for version 0. For another one, bit reading is ended first and the
    // rest of the box is skipped as bytes.
    if (version != 0) {
        End_BitReading();
        Skip_Box_Rest("Unknown");
        return;
    }
    Push_Element_Named("Flags");
    Read_Bit_Flag(h.Explicit_Codec_Types, "explicit_codec_types_flag");
    Read_Bit_Flag(h.Float, "float_flag");
    Read_Bit_Flag(h.Full_Range, "full_range_flag");
    Read_Bit_Flag(h.Alpha, "alpha_flag");
    Read_Bit_Flag(h.Explicit_Cicp, "explicit_cicp_flag");
    Read_Bit_Flag(h.Hdr, "hdr_flag");
    Read_Bit_Flag(h.Icc, "icc_flag");
    Read_Bit_Flag(h.Exif, "exif_flag");
    Read_Bit_Flag(h.Xmp, "xmp_flag");
    Read_Mini_Chroma(h.Chroma, "");
    Read_Bits_UInt8(3, h.Orientation, "orientation_minus1");
    // Stored as the value less 1, so the three bits 0 to 7 become the Exif numbers 1 to 8.
    ++h.Orientation;
    Pop_Element();
    Push_Element_Named("Spatial extents");
    bool large = false;
    Read_Bit_Flag(large, "large_dimensions_flag");
    // The extents are stored less 1: 7 bits reach 128 pixels and 15 bits reach 32768. The gain map
    // extents further down use the same width and have no flag of their own.
    const std::uint8_t dimension_bits = large ? 15 : 7;
    Read_Bits_UInt32(dimension_bits, h.Width, "width_minus1");
    Read_Bits_UInt32(dimension_bits, h.Height, "height_minus1");
    ++h.Width;
    ++h.Height;
    // The centring flags come after the extents although the chroma value was read among the flags
    // above, hence the detour through h.Chroma.
    Read_Mini_Chroma_Centring(h.Chroma, "");
    Pop_Element();
    Push_Element_Named("Pixel information");
    h.Bit_Depth = Read_Mini_Bit_Depth(h.Float, "");
    if (h.Alpha) Read_Bit_Flag(h.Alpha_Premultiplied, "alpha_is_premultiplied");
    Pop_Element();
    // Starting values for when the header carries no explicit code points. With an ICC profile,
    // primaries and transfer are 2, the CICP code for unspecified, as the profile describes the
    // colours; the matrix depends on whether there is chroma at all.
    h.Colour = {static_cast<std::uint8_t>(h.Icc ? 2 : 1), static_cast<std::uint8_t>(h.Icc ? 2 : 13),
                static_cast<std::uint8_t>(h.Chroma != 0 ? 6 : 2)};
    // Explicit code points replace the starting values. A monochrome image has no matrix field in
    // the bits, so its matrix is set to 2 rather than read.
    if (h.Explicit_Cicp) {
        Push_Element_Named("Colour properties");
        Read_Bits_UInt8(8, h.Colour[0], "colour_primaries");
        Read_Bits_UInt8(8, h.Colour[1], "transfer_characteristics");
        if (h.Chroma != 0)
            Read_Bits_UInt8(8, h.Colour[2], "matrix_coefficients");
        else
            h.Colour[2] = 2;
        Pop_Element();
    }
    // Without explicit types, h keeps the values its Mini_Header was made with. They choose the
    // stream's codec in describe and the configuration reader in Parse_Mini_Codec_Config.
    if (h.Explicit_Codec_Types) {
        Read_Bits_UInt32(32, h.Infe_Type, "infe_type");
        Read_Bits_UInt32(32, h.Codec_Config_Type, "codec_config_type");
    }
    Mini_Hdr_Texts main_hdr, tone_mapped_hdr;
    if (h.Hdr) {
        Push_Element_Named("High dynamic range properties");
        // The gain map flag is nested in the HDR part, so an image without the HDR flag leaves
        // h.Gain_Map as Mini_Header set it.
        Read_Bit_Flag(h.Gain_Map, "gainmap_flag");
        if (h.Gain_Map) {
            Read_Bits_UInt32(dimension_bits, h.Gain_Map_Width, "gainmap_width_minus1");
            Read_Bits_UInt32(dimension_bits, h.Gain_Map_Height, "gainmap_height_minus1");
            ++h.Gain_Map_Width;
            ++h.Gain_Map_Height;
            Read_Bits_UInt8(8, h.Gain_Map_Matrix, "gainmap_matrix_coefficients");
            Read_Bit_Flag(h.Gain_Map_Full_Range, "gainmap_full_range_flag");
            // The gain map's chroma is kept just long enough to tell how many centring flags
            // follow.
            std::uint8_t chroma = 0;
            Read_Mini_Chroma(chroma, "gainmap_");
            Read_Mini_Chroma_Centring(chroma, "gainmap_");
            bool is_float = false;
            Read_Bit_Flag(is_float, "gainmap_float_flag");
            h.Gain_Map_Bit_Depth = Read_Mini_Bit_Depth(is_float, "gainmap_");
            Read_Bit_Flag(h.Tmap_Icc, "tmap_icc_flag");
            Read_Bit_Flag(h.Tmap_Explicit_Cicp, "tmap_explicit_cicp_flag");
            if (h.Tmap_Explicit_Cicp) {
                Read_Bits_UInt8(8, h.Tmap_Colour[0], "tmap_colour_primaries");
                Read_Bits_UInt8(8, h.Tmap_Colour[1], "tmap_transfer_characteristics");
                Read_Bits_UInt8(8, h.Tmap_Colour[2], "tmap_matrix_coefficients");
                Read_Bit_Flag(h.Tmap_Full_Range, "tmap_full_range_flag");
            }
        }
        // The main image's properties come first. A second set, for the tone mapped result, is in
        // the bits only when there is a gain map.
        Parse_Mini_Hdr_Properties(main_hdr);
        if (h.Gain_Map) {
            Push_Element_Named("Tone mapped image");
            Parse_Mini_Hdr_Properties(tone_mapped_hdr);
            Pop_Element();
        }
        Pop_Element();
    }

    // Chunk sizes, in their order in the box.
    enum Chunk : std::size_t {
        // The enumerators index both sizes and Chunk_Names, and the chunk loop walks them in this
        // order. The configurations stand before the item data, so an item's parsers are set up
        // before its data reaches them.
        Main_Codec_Config,
        Alpha_Codec_Config,
        Gain_Map_Codec_Config,
        Icc_Data,
        Tmap_Icc_Data,
        Gain_Map_Metadata,
        Alpha_Data,
        Gain_Map_Data,
        Main_Data,
        Exif_Data,
        Xmp_Data,
        Chunk_Count
    };
    // Must stay parallel to the enumeration: entry c names chunk c in the trace.
    static constexpr const char* Chunk_Names[Chunk_Count] = {"main_item_codec_config",
                                                             "alpha_item_codec_config",
                                                             "gainmap_item_codec_config",
                                                             "icc_data",
                                                             "tmap_icc_data",
                                                             "gainmap_metadata",
                                                             "alpha_item_data",
                                                             "gainmap_item_data",
                                                             "main_item_data",
                                                             "exif_data",
                                                             "xmp_data"};
    // Starts at zero, so a chunk whose size is not read adds nothing to the total and is passed
    // over by the chunk loop.
    std::array<std::uint64_t, Chunk_Count> sizes{};
    Push_Element_Named("Chunk sizes");
    bool large_metadata = false, large_codec_config = false, large_item_data = false;
    // This flag takes a bit only when something measured with it can be present; the two flags
    // after it are read in every case.
    if (h.Icc || h.Exif || h.Xmp || h.Gain_Map) Read_Bit_Flag(large_metadata, "large_metadata_flag");
    Read_Bit_Flag(large_codec_config, "large_codec_config_flag");
    Read_Bit_Flag(large_item_data, "large_item_data_flag");
    // The widths bound the chunks: metadata of 10 or 20 bits, configurations of at most 7 or 4095
    // bytes, item data of 15 or 28 bits. A size stored less 1 reaches one byte more, so 10 bits
    // allow an ICC profile of 1024 bytes.
    const std::uint8_t metadata_bits = large_metadata ? 20 : 10;
    const std::uint8_t codec_bits = large_codec_config ? 12 : 3;
    const std::uint8_t data_bits = large_item_data ? 28 : 15;
    // The last argument undoes the "minus1" of a field: 1 for chunks that cannot be empty, 0 for
    // those that can. A stored 499 with 1 gives 500 bytes.
    const auto read_size = [this, &sizes](Chunk chunk, std::uint8_t bits, const char* name, std::uint32_t plus) {
        std::uint32_t value = 0;
        Read_Bits_UInt32(bits, value, name);
        sizes[chunk] = std::uint64_t{value} + plus;
    };
    // The sizes are read in header order, which differs from the chunk order: the main data size
    // comes before the alpha sizes, while the alpha data stands before the main data.
    if (h.Icc) read_size(Icc_Data, metadata_bits, "icc_data_size_minus1", 1);
    if (h.Tmap_Icc) read_size(Tmap_Icc_Data, metadata_bits, "tmap_icc_data_size_minus1", 1);
    if (h.Gain_Map) {
        read_size(Gain_Map_Metadata, metadata_bits, "gainmap_metadata_size", 0);
        read_size(Gain_Map_Data, data_bits, "gainmap_item_data_size", 0);
        // An item without data has no configuration size field. With data and a configuration size
        // of 0, the item shares the main image's configuration, see the chunk loop.
        if (sizes[Gain_Map_Data] != 0)
            read_size(Gain_Map_Codec_Config, codec_bits, "gainmap_item_codec_config_size", 0);
    }
    read_size(Main_Codec_Config, codec_bits, "main_item_codec_config_size", 0);
    read_size(Main_Data, data_bits, "main_item_data_size_minus1", 1);
    if (h.Alpha) {
        read_size(Alpha_Data, data_bits, "alpha_item_data_size", 0);
        if (sizes[Alpha_Data] != 0) read_size(Alpha_Codec_Config, codec_bits, "alpha_item_codec_config_size", 0);
    }
    // Stays false without Exif and XMP, as the flag is then not in the bits. When it is set, no
    // metadata parsers are made below and the two chunks are just skipped.
    bool compressed = false;
    if (h.Exif || h.Xmp) {
        Read_Bit_Flag(compressed, "exif_xmp_compressed_flag");
        if (h.Exif) read_size(Exif_Data, metadata_bits, "exif_data_size_minus1", 1);
        if (h.Xmp) read_size(Xmp_Data, metadata_bits, "xmp_data_size_minus1", 1);
    }
    Pop_Element();
    End_BitReading();

    std::uint64_t total = 0;
    for (const std::uint64_t size : sizes)
        total += size;
    // If the header ran past its bytes, the sizes cannot be relied on and no records are built
    // from them.
    if (!Is_Element_Usable()) {
        Skip_Box_Rest("Data");
        return;
    }
    // The first test keeps the unsigned subtraction from wrapping. The chunks must fill the rest
    // of the box exactly: with 1000 bytes in the box and 40 read, the sizes must add up to 960.
    // The chunk loop depends on this and does not check its bounds again.
    if (Element_Read_Offset > Element_Data_Size || total != Element_Data_Size - Element_Read_Offset) {
        Mark_Data_Untrusted("Chunk sizes");
        Skip_Box_Rest("Unknown");
        return;
    }

    Primary_Item_ID = 1;
    // Makes the item the current track and selects its stream, so that Last_Stream_Position points
    // to it for the fills after the call. Each item must therefore be filled before the next one
    // is described.
    const auto describe = [this, &h](std::uint32_t id) {
        Track_ID_Current = id;
        Mpeg4_Track& item = Track(id);
        item.Item_Type = h.Infe_Type;
        // A new stream takes its codec from the item type when it is made.
        const bool existed = item.Stream_Kind == StreamKind::Video;
        Select_Item_Stream();
        if (existed)
            Apply_CodecID_Table(vosk::WideString().Format_Code4(h.Infe_Type), StreamKind::Video, Last_Stream_Position,
                                Global_Config::Container_Mpeg4);
    };
    // Records a relation at both ends, so it can be followed from either item.
    const auto relate = [this](std::uint32_t from, const char* from_name, std::uint32_t to, const char* to_name) {
        Track(from).References_By_Name[from_name].push_back(to);
        Track(to).References_By_Name[to_name].push_back(from);
    };
    const auto fill_size = [this](std::uint32_t width, std::uint32_t height) {
        Fill_Field_By_Name_UInt32(StreamKind::Video, Last_Stream_Position, "Width", width, 10, true);
        Fill_Field_By_Name_UInt32(StreamKind::Video, Last_Stream_Position, "Height", height, 10, true);
    };

    describe(Main_Item);
    fill_size(h.Width, h.Height);
    Fill_Field_By_Name_UInt8(StreamKind::Video, Last_Stream_Position, "BitDepth", h.Bit_Depth);
    // The order is primaries, transfer, matrix, a constant 1, and 1 or 0 for full or limited
    // range. The tone map and gain map descriptions below use the same layout.
    Track(Main_Item).Colour_Description = std::array<std::uint8_t, 5>{h.Colour[0], h.Colour[1], h.Colour[2], 1,
                                                                      h.Full_Range ? std::uint8_t{1} : std::uint8_t{0}};
    // The mask keeps the index within the eight entries.
    const Orientation& orientation = Orientations[(h.Orientation - 1) & 7];
    // An unrotated image gets no rotation field at all; otherwise both the number and a text with
    // the degree sign are filled, such as -90 and "-90°".
    if (orientation.Rotation != 0) {
        Fill_Field_By_Name_Int32(StreamKind::Video, Last_Stream_Position, "Rotation", orientation.Rotation);
        vosk::WideString text = vosk::Make_WideString_Int32s(orientation.Rotation);
        text += u"\u00B0";
        Fill_Field_By_Name(StreamKind::Video, Last_Stream_Position, "Rotation/String", text);
    }
    if (orientation.Mirror) Fill_Field_By_Name(StreamKind::Video, Last_Stream_Position, "Mirror", orientation.Mirror);
    Fill_Mini_Hdr(main_hdr);

    // The header has no extents or depth for the alpha plane, so it takes those of the main image.
    if (h.Alpha) {
        describe(Alpha_Item);
        fill_size(h.Width, h.Height);
        Fill_Field_By_Name_UInt8(StreamKind::Video, Last_Stream_Position, "BitDepth", h.Bit_Depth);
        Track(Alpha_Item).Item_Infos["Type"] = u"Alpha";
        relate(Alpha_Item, "Auxiliary for", Main_Item, "Auxiliary");
        if (h.Alpha_Premultiplied) relate(Main_Item, "Reference for", Alpha_Item, "Reference");
    }
    if (h.Gain_Map) {
        // Set up by hand instead of through describe, which would give this item the image type
        // from the header rather than "tmap".
        Track_ID_Current = Tone_Map_Item;
        Mpeg4_Track& tone_map = Track(Tone_Map_Item);
        tone_map.Item_Type = Four_CC("tmap");
        Select_Item_Stream();
        Fill_Field_By_Name(StreamKind::Video, Last_Stream_Position, "Format", u"ISO 21496-1 Gain map metadata");
        // Orientations 5 to 8 turn the image by 90 or 270 degrees, so the tone mapped result has
        // its sides exchanged: a stored 4000 x 3000 with orientation 6 becomes 3000 x 4000. The
        // main item keeps its stored extents.
        if (h.Orientation >= 5)
            fill_size(h.Height, h.Width);
        else
            fill_size(h.Width, h.Height);
        // With an ICC profile and no explicit code points, the colour description is left unset
        // here, and the profile chunk is the source of the colours.
        if (h.Tmap_Explicit_Cicp || !h.Tmap_Icc)
            tone_map.Colour_Description =
                std::array<std::uint8_t, 5>{h.Tmap_Colour[0], h.Tmap_Colour[1], h.Tmap_Colour[2], 1,
                                            h.Tmap_Full_Range ? std::uint8_t{1} : std::uint8_t{0}};
        Fill_Mini_Hdr(tone_mapped_hdr);
        // The tone map derives from the main image and, if it has data, from the gain map image.
        // An empty gain map gets no relation, as no item is described for it either.
        for (const std::uint32_t source : {Main_Item, Gain_Map_Item}) {
            if (source == Gain_Map_Item && sizes[Gain_Map_Data] == 0) continue;
            relate(Tone_Map_Item, "Derived from", source, "Derived");
            Track(Tone_Map_Item).Derived_From_Items.push_back(source);
        }
        // The parser is started through a plain pointer, then its ownership moves to the track,
        // where Feed_Item_Parsers finds it for the metadata chunk.
        if (std::unique_ptr<File__Analyze> gain_map = Make_GainMap_Parser(false)) {
            Start_Sub_Parser(gain_map.get());
            Track(Tone_Map_Item).Parsers.push_back(std::move(gain_map));
        }
        if (sizes[Gain_Map_Data] != 0) {
            describe(Gain_Map_Item);
            fill_size(h.Gain_Map_Width, h.Gain_Map_Height);
            Fill_Field_By_Name_UInt8(StreamKind::Video, Last_Stream_Position, "BitDepth", h.Gain_Map_Bit_Depth, 10,
                                     true);
            Mpeg4_Track& gain_map_item = Track(Gain_Map_Item);
            // A description that the record already has takes precedence over the header's matrix
            // and range.
            if (!gain_map_item.Colour_Description)
                gain_map_item.Colour_Description = std::array<std::uint8_t, 5>{
                    2, 2, h.Gain_Map_Matrix, 1, h.Gain_Map_Full_Range ? std::uint8_t{1} : std::uint8_t{0}};
        }
    }
    if (!compressed) {
        // The current track must be set first, since Start_Metadata_Item is handed only the
        // parser.
        if (h.Exif) {
            Track_ID_Current = Exif_Item;
            Start_Metadata_Item(Make_Exif_Parser(false));
            relate(Exif_Item, "Describes for", Main_Item, "Describes");
        }
        if (h.Xmp) {
            Track_ID_Current = Xmp_Item;
            Start_Metadata_Item(Make_Xmp_Parser());
            relate(Xmp_Item, "Describes for", Main_Item, "Describes");
        }
    }

    // The chunks: each read as an element of its own that starts at the chunk.
    const bool media_data_wanted = Media_Data_Wanted;
    // Element_Data_Size is narrowed to each chunk in turn, so the size of the box is kept here to
    // be put back.
    const std::uint64_t box_size = Element_Data_Size;
    for (std::size_t c = 0; c < Chunk_Count; ++c) {
        if (sizes[c] == 0) continue;
        // Both positions count from the start of the box. They are taken before the cursor moves:
        // a chunk of 100 bytes at 40 ends at 140, is read with offsets 0 to 100, and reading
        // resumes at 140.
        const std::uint64_t chunk_end = Element_Read_Offset + sizes[c];
        const std::uint64_t chunk_start = Element_Read_Offset;
        Push_Element_Named(Chunk_Names[c]);
        // The chunk is the element: its readers see it from offset 0.
        Buffer_Cursor += chunk_start;
        Element_Read_Offset = 0;
        Element_Data_Size = sizes[c];
        const std::uint64_t saved_end = Element_Stack[Element_Depth].End_Offset;
        // End offsets are absolute positions. Buffer_Cursor already stands at the chunk here, so
        // adding the chunk's size gives its end.
        Element_Stack[Element_Depth].End_Offset = Source_Offset + Buffer_Cursor + sizes[c];
        switch (c) {
        case Main_Codec_Config:
            Parse_Mini_Codec_Config(Main_Item, h.Codec_Config_Type);
            // The alpha plane and the gain map read the main configuration again when they have
            // data but no configuration of their own. This works because Parse_Mini_Codec_Config
            // goes back to offset 0 on entry.
            if (sizes[Alpha_Data] != 0 && sizes[Alpha_Codec_Config] == 0)
                Parse_Mini_Codec_Config(Alpha_Item, h.Codec_Config_Type);
            if (sizes[Gain_Map_Data] != 0 && sizes[Gain_Map_Codec_Config] == 0)
                Parse_Mini_Codec_Config(Gain_Map_Item, h.Codec_Config_Type);
            break;
        case Alpha_Codec_Config:
            Parse_Mini_Codec_Config(Alpha_Item, h.Codec_Config_Type);
            break;
        case Gain_Map_Codec_Config:
            Parse_Mini_Codec_Config(Gain_Map_Item, h.Codec_Config_Type);
            break;
        case Icc_Data:
        case Tmap_Icc_Data:
            // Read_Colour_Profile takes no item, so the current track and stream decide whether
            // the profile belongs to the main image or to the tone mapped result.
            Track_ID_Current = c == Icc_Data ? Main_Item : Tone_Map_Item;
            Select_Item_Stream();
            Read_Colour_Profile();
            break;
        case Gain_Map_Metadata:
            Feed_Item_Parsers(Tone_Map_Item);
            break;
        case Alpha_Data:
            Feed_Item_Parsers(Alpha_Item);
            break;
        case Gain_Map_Data:
            Feed_Item_Parsers(Gain_Map_Item);
            break;
        case Main_Data:
            Feed_Item_Parsers(Main_Item);
            break;
        case Exif_Data:
            Feed_Item_Parsers(Exif_Item);
            break;
        case Xmp_Data:
            Feed_Item_Parsers(Xmp_Item);
            break;
        default:
            break;
        }
        // Takes what the reader left over, or the whole chunk if nothing read it. This must come
        // before the size and offsets of the box are restored.
        Skip_Box_Rest("Data");
        // The level is still the chunk's own, so its end is restored before Pop_Element, and the
        // cursor, size and offset are back in box terms by the time the level closes.
        Element_Stack[Element_Depth].End_Offset = saved_end;
        Buffer_Cursor -= chunk_start;
        Element_Data_Size = box_size;
        Element_Read_Offset = chunk_end;
        Pop_Element();
    }
    // Puts back the value from before the loop, whatever the chunk readers did to it.
    Media_Data_Wanted = media_data_wanted;

    if (!Is_Element_Usable()) return;
    const std::pair<std::uint32_t, Chunk> stored[] = {{Main_Item, Main_Data},
                                                      {Alpha_Item, Alpha_Data},
                                                      {Tone_Map_Item, Gain_Map_Metadata},
                                                      {Gain_Map_Item, Gain_Map_Data}};
    // Only the item data, or the metadata of the tone map, counts as stream size; configurations,
    // profiles, Exif and XMP are left out. The lookup by find adds no record for an item that does
    // not exist.
    for (const auto& [id, chunk] : stored)
        if (const auto found = Tracks.find(id); found != Tracks.end()) found->second.Stream_Size += sizes[chunk];
}

// Runs the reader of an ordinary configuration box on the current chunk for the given item. The
// element code is replaced meanwhile, so the reader sees the code of the box it expects, and is
// restored at the end. A configuration type not listed here is skipped.
void File_Mpeg4::Parse_Mini_Codec_Config(std::uint32_t item, std::uint32_t code) {
    Track_ID_Current = item;
    Element_Read_Offset = 0;
    Select_Item_Stream();
    const std::uint64_t saved_code = Current_Element_Code;
    Current_Element_Code = code;
    Stsd_Entry_Index = 0;
    if (code == Four_CC("av1C")) {
        Box_av1C();
    } else if (code == Four_CC("av2C")) {
        Box_av2C();
    } else if (code == Four_CC("avcC")) {
        Box_avcC();
    } else if (code == Four_CC("hvcC")) {
        Box_stsd_xxxx_hvcC();
        // For HEVC the item's parsers are finished at once, and Feed_Item_Parsers later passes
        // over those that report being finished.
        for (const std::unique_ptr<File__Analyze>& parser : Track(item).Parsers)
            Finish_Sub_Parser(parser.get());
    } else {
        Skip_Box_Rest("Codec configuration");
    }
    Current_Element_Code = saved_code;
}

// Hands the current chunk to the item's parsers. It relies on the chunk loop having moved
// Buffer_Cursor to the chunk and set Element_Data_Size to its length. An item without a record,
// such as compressed Exif, returns with nothing read, and the caller skips the bytes.
void File_Mpeg4::Feed_Item_Parsers(std::uint32_t item) {
    const auto found = Tracks.find(item);
    if (found == Tracks.end()) return;
    const std::uint8_t* chunk = Buffer_Data + Buffer_Cursor;
    for (const std::unique_ptr<File__Analyze>& parser : found->second.Parsers) {
        if (parser->Is_Finished()) continue;
        Feed_Sub_Parser(parser.get(), chunk, Element_Data_Size);
        // One chunk holds all of the item's data, so the parser is finished right after this
        // single feed.
        Start_And_Finish_Sub_Parser(parser.get());
    }
    Element_Read_Offset = Element_Data_Size;
}

} // namespace orbicle
