// VP9 uncompressed header (VP9 bitstream specification, section 6.2) and the configurations of MP4 ("vpcC", VP
// Codec ISO Media File Format Binding) and Matroska (the CodecPrivate feature list of the WebM VP9 binding).
#include "parsers/video/vpx/File_Vp9.h"

#include "parsers/shared/Colour_Names.h"

#include <string>

namespace orbicle {

namespace {

// Turns VP9 frames and track configurations into fields of video stream 0. A frame's header is
// read bit by bit up to its size, with lambdas for the sync code, colour and size parts that key
// and intra-only frames share; the first counted frame fills the fields and asks to finish. A
// configuration goes to Parse_Record or Parse_Features by Config_Is_Record, which has to be set
// before it is parsed. Frame headers and configurations number the chroma subsampling differently,
// so each has its own text table.
const char* Vp9_Colour_Space_Name(std::uint8_t color_space) {
    static constexpr const char* Names[8] = {"Unknown", "BT.601", "BT.709", "SMPTE 170", "SMPTE 240", "BT.2020",
                                             "Reserved", "sRGB"};
    return Names[color_space & 7];
}

const char16_t* Vp9_Subsampling_Text(unsigned index) {
    // subsampling_x x 2 + subsampling_y; 4:4:4 is the reading of 0, 0 in the profiles that code it.
    static constexpr const char16_t* Texts[4] = {u"4:4:4", u"4:4:0", u"4:2:2", u"4:2:0"};
    return Texts[index & 3];
}

const char16_t* Vp9_Config_Subsampling_Text(unsigned value) {
    // vpcC chromaSubsampling: 0 4:2:0 vertical, 1 4:2:0 colocated, 2 4:2:2, 3 4:4:4.
    static constexpr const char16_t* Texts[4] = {u"4:2:0", u"4:2:0", u"4:2:2", u"4:4:4"};
    return Texts[value & 3];
}

// The level is stored as ten times its number: 41 gives "4.1" and 10 gives "1.0".
std::string Level_Text(std::uint8_t level) {
    return std::to_string(level / 10) + '.' + std::to_string(level % 10);
}

vosk::WideString Wide(const char* text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

// Codes 0 and 6, unknown and reserved, both give 2, the H.273 code for unspecified. The frame
// parser relies on 0 coming from code 7 alone, because it tests for 0 to take the RGB path.
std::uint8_t Get_Vp9_Matrix_Code(std::uint8_t color_space) {
    static constexpr std::uint8_t Codes[8] = {2, 5, 1, 6, 7, 9, 2, 0};
    return Codes[color_space & 7];
}

File_Vp9::File_Vp9() {
    Parser_Label = "VP9";
    Set_Trace_Layer(8);
    Value_Origin = 1;
    Blocks_Are_Whole = true; // one frame per buffer
}

void File_Vp9::Declare_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"VP9");
}

// Reads the header in bitstream order, keeps what it finds in locals, and fills fields after the
// bit reader is closed. The locals start at the values of a profile 0 stream, which codes no bit
// depth and no subsampling.
void File_Vp9::Parse_Whole_Buffer() {
    if (Getter_Bytes_Left() == 0) return;
    if (!Is_Accepted()) Accept_Parser();
    Push_Element_Named("uncompressed_header");
    Begin_BitReading();
    std::uint8_t marker = 0;
    Read_Bits_UInt8(2, marker, "FRAME_MARKER (0b10)");
    if (marker != 2) Mark_Data_Untrusted("FRAME_MARKER is wrong");
    bool version = false, high = false;
    Read_Bit_Flag(version, "version");
    Read_Bit_Flag(high, "high");
    // The low bit of the profile comes first in the stream: version 1 and high 0 is profile 1,
    // version 0 and high 1 is profile 2.
    const std::uint8_t profile = static_cast<std::uint8_t>((high ? 2 : 0) + (version ? 1 : 0));
    // A buffer with counted false is consumed but neither fills fields nor ends the parse, so the
    // next buffer gets its turn.
    bool counted = true, key_or_intra = false, size_read = false;
    // These defaults, 8 bits, BT.601 and 4:2:0, stand for an intra-only frame of profile 0, which
    // carries no colour part of its own.
    std::uint8_t bit_depth = 8, color_space = 1, subsampling = 3;
    bool full_range = false;
    std::uint16_t width = 0, height = 0;
    if (profile == 3) {
        bool reserved = false;
        Read_Bit_Flag(reserved, "RESERVED_ZERO");
        if (reserved) counted = false;
    }
    bool show_existing = false;
    if (counted) Read_Bit_Flag(show_existing, "show_existing_frame");
    // Such a buffer just names an already decoded frame to display; no size or colour follows, so
    // there is nothing to describe the stream with.
    if (counted && show_existing) {
        Skip_Bits_UInt8(3, "index_of_frame_to_show");
        counted = false;
    }
    const auto sync_code = [&] {
        std::uint32_t code = 0;
        Read_Bits_UInt32(24, code, "SYNC_CODE (0x498342)");
        if (code != 0x498342) Mark_Data_Untrusted("SYNC_CODE is wrong");
    };
    const auto colour_config = [&] {
        Push_Element_Named("bitdepth_colorspace_sampling");
        // Profiles 0 and 1 are 8 bits by definition and have no depth bit; profiles 2 and 3 choose
        // between 10 and 12.
        if (profile >= 2) {
            bool twelve = false;
            Read_Bit_Flag(twelve, "bit_depth_flag");
            bit_depth = twelve ? 12 : 10;
            if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(bit_depth) + " bits");
        }
        Read_Bits_UInt8(3, color_space, "colorspace");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Vp9_Colour_Space_Name(color_space));
        // Code 7 is the RGB case. It has neither a range bit nor subsampling bits, just one
        // reserved bit, and its samples are 4:4:4, index 0 of the text table.
        if (Get_Vp9_Matrix_Code(color_space) != 0) {
            Read_Bit_Flag(full_range, "yuv_range_flag");
            if (profile == 1 || profile == 3) {
                bool x = false, y = false;
                Read_Bit_Flag(x, "subsampling_x");
                Read_Bit_Flag(y, "subsampling_y");
                Skip_Bit_Flag("reserved");
                // Packed as the index of Vp9_Subsampling_Text: x 1 and y 0 is 2, "4:2:2"; x 1 and
                // y 1 is 3, "4:2:0".
                subsampling = static_cast<std::uint8_t>((x ? 2 : 0) + (y ? 1 : 0));
            } else {
                subsampling = 3;
            }
        } else {
            Skip_Bit_Flag("reserved");
            subsampling = 0;
        }
        Pop_Element();
    };
    const auto frame_size = [&] {
        Push_Element_Named("frame_size");
        Read_Bits_UInt16(16, width, "width_minus_one");
        Read_Bits_UInt16(16, height, "height_minus_one");
        bool scaling = false;
        Read_Bit_Flag(scaling, "has_scaling");
        if (scaling) {
            Read_Bits_UInt16(16, width, "render_width_minus_one");
            Read_Bits_UInt16(16, height, "render_height_minus_one");
        }
        size_read = true;
        Pop_Element();
    };
    if (counted) {
        bool inter = false, show_frame = false, error_resilient = false, intra_only = false;
        Read_Bit_Flag(inter, "frame_type");
        Read_Bit_Flag(show_frame, "show_frame");
        Read_Bit_Flag(error_resilient, "error_resilient_mode");
        if (!inter) {
            key_or_intra = true;
            sync_code();
            colour_config();
            frame_size();
        } else {
            // The bit exists just for hidden frames; on a shown inter frame it is absent and
            // intra_only stays false.
            if (!show_frame) Read_Bit_Flag(intra_only, "intra_only");
            if (!error_resilient) Skip_Bits_UInt8(2, "reset_frame_context");
            // Other inter frames take their size and colour from reference frames, so reading
            // stops here and nothing is filled from them.
            if (intra_only) {
                key_or_intra = true;
                sync_code();
                if (profile > 0) colour_config();
                Skip_Bits_UInt8(8, "refresh_frame_flags");
                frame_size();
            }
        }
    }
    // The rest of the header and the compressed data are passed over in one step, so the whole
    // buffer is consumed whichever branch was taken.
    if (Has_More_Bits()) Skip_Bits(Bit_Reader.Bits_Remaining, "(Not parsed)");
    End_BitReading();
    Pop_Element();
    Element_Read_Offset = Element_Data_Size;
    if (!counted) return;
    if (Is_Element_Usable() && Frame_Count == 0) {
        // For a plain inter frame the locals still hold their defaults, which must not be reported
        // as if they had been read.
        if (key_or_intra) {
            const std::uint8_t matrix = Get_Vp9_Matrix_Code(color_space);
            Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "Format_Profile", profile, 10, true);
            Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", bit_depth, 10, true);
            Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", Wide(Get_Colour_Space_From_Matrix(matrix)));
            Fill_Field_By_Name(StreamKind::Video, 0, "matrix_coefficients", Wide(Get_Matrix_Coefficients_Name(matrix)),
                               true);
            // RGB has no range bit and no chroma planes to subsample, so these two fields stay out
            // for it.
            if (matrix != 0) {
                Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", Vp9_Subsampling_Text(subsampling), true);
                Fill_Field_By_Name(StreamKind::Video, 0, "colour_range", full_range ? u"Full" : u"Limited", true);
            }
        }
        if (size_read) {
            // The stream stores the size minus one. The addition is done in unsigned int, so a
            // stored 65535 gives 65536, where 16 bits would wrap to 0.
            Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Width", width + 1u);
            Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Height", height + 1u);
        }
    }
    ++Frame_Count;
    Request_Finish();
}

// Accepts the parser first, because both readers fill video stream 0, the one Declare_Streams
// creates.
void File_Vp9::Parse_Config_Record() {
    if (!Is_Accepted()) Accept_Parser();
    if (Config_Is_Record)
        Parse_Record();
    else
        Parse_Features();
}

// Reads the record from the profile byte on. Fields are filled at the end and just when the whole
// record was usable, so a damaged one leaves no partial description.
void File_Vp9::Parse_Record() {
    Push_Element_Named("VPCodecConfigurationRecord");
    std::uint8_t profile = 0, level = 0, bit_depth = 0, subsampling = 0, primaries = 0, transfer = 0, matrix = 0;
    bool full_range = false;
    Read_UInt8(profile, "profile");
    Read_UInt8(level, "level");
    if (Trace_Active) Trace_FieldInfo_Add_String(Level_Text(level));
    Begin_BitReading();
    Read_Bits_UInt8(4, bit_depth, "bitDepth");
    Read_Bits_UInt8(3, subsampling, "chromaSubsampling");
    // Three bits reach 7 but four values are known. Vp9_Config_Subsampling_Text masks its index,
    // so without this test a 4 would be shown as "4:2:0".
    if (subsampling >= 4) {
        // The early exit closes the bit reader and the element, as the normal path does, and
        // consumes the rest.
        End_BitReading();
        Mark_Data_Untrusted("Invalid chroma subsampling");
        Pop_Element();
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    Read_Bit_Flag(full_range, "videoFullRangeFlag");
    End_BitReading();
    Read_UInt8(primaries, "colourPrimaries");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(primaries));
    Read_UInt8(transfer, "transferCharacteristics");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(transfer));
    Read_UInt8(matrix, "matrixCoefficients");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(matrix));
    std::uint16_t init_size = 0;
    Read_UInt16_BE(init_size, "codecInitializationDataSize");
    Skip_Bytes(init_size, "codecInitializationData");
    // The record has to end with its initialization data. With a size of 0 it is 8 bytes long:
    // profile, level, the packed byte, three colour bytes and two size bytes; a ninth byte is an
    // error.
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (Is_Element_Usable()) {
        Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "Format_Profile", profile);
        Fill_Field_By_Name_String(StreamKind::Video, 0, "Format_Level", Level_Text(level));
        Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", bit_depth);
        Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", Vp9_Config_Subsampling_Text(subsampling));
        // Values 0 and 1 are both 4:2:0 and differ in the chroma position alone, given as "Type 0"
        // or "Type 1".
        if (subsampling <= 1)
            Fill_Field_By_Name_String(StreamKind::Video, 0, "ChromaSubsampling_Position",
                                      "Type " + std::to_string(subsampling));
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_range", full_range ? u"Full" : u"Limited");
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_primaries", Wide(Get_Colour_Primaries_Name(primaries)));
        Fill_Field_By_Name(StreamKind::Video, 0, "transfer_characteristics",
                           Wide(Get_Transfer_Characteristics_Name(transfer)));
        Fill_Field_By_Name(StreamKind::Video, 0, "matrix_coefficients", Wide(Get_Matrix_Coefficients_Name(matrix)));
    }
    Pop_Element();
    Element_Read_Offset = Element_Data_Size;
}

// Walks entries of an ID byte, a size byte and that many bytes of value: 01 01 02 is profile 2.
// The loop also tests usability, so it stops at the first entry that cannot be read.
void File_Vp9::Parse_Features() {
    static constexpr const char* Names[5] = {nullptr, "Profile", "Level", "Bit Depth", "Chroma Subsampling"};
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Push_Element_Named("Feature");
        std::uint8_t id = 0, size = 0;
        Push_Element_Named("Header");
        Read_UInt8(id, "ID");
        Read_UInt8(size, "Size");
        Pop_Element();
        // The known features are one byte long. A known ID with another size goes to the unknown
        // branch, and the lower bound keeps Names[0], a null pointer, from being used.
        if (id >= 1 && id <= 4 && size == 1) {
            Label_Element(Names[id]);
            std::uint8_t value = 0;
            Read_UInt8(value, "Value");
            if (Is_Element_Usable()) {
                switch (id) {
                case 1:
                    Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "Format_Profile", value);
                    break;
                case 2:
                    Fill_Field_By_Name_String(StreamKind::Video, 0, "Format_Level", Level_Text(value));
                    break;
                case 3:
                    Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", value);
                    break;
                default:
                    // The default case is ID 4. A value of 4 or more is left out, since the table
                    // lookup would fold it onto a valid one.
                    if (value < 4)
                        Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", Vp9_Config_Subsampling_Text(value));
                    if (value <= 1)
                        Fill_Field_By_Name_String(StreamKind::Video, 0, "ChromaSubsampling_Position",
                                                  "Type " + std::to_string(value));
                    break;
                }
            }
        } else {
            // An entry that is not understood is labelled with its number and passed over by its
            // size, so the entries after it are still read.
            Label_Element(std::to_string(id).c_str());
            Skip_Bytes(size, "Unknown");
        }
        Pop_Element();
    }
    Element_Read_Offset = Element_Data_Size;
}

} // namespace orbicle
