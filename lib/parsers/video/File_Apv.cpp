// APV: the element levels (raw access unit, access unit, primitive bitstream units, tiles), frame headers, access
// unit information, metadata, the configuration record, and the stream fill.
#include "parsers/video/File_Apv.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Colour_Names.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// These codes mark elements at the fourth level only. Code 1 is also the pbu_type of a primary
// frame one level up, so Read_Element_Payload looks at the depth before it looks at the code.
constexpr std::uint64_t Apv_Tile_Code = 1;
constexpr std::uint64_t Apv_Filler_Code = 2;
// Columns and rows are each held to 20, so a frame has at most 400 tiles and their product fits
// easily in 32 bits.
constexpr std::uint32_t Apv_Max_Tile_Columns = 20;
constexpr std::uint32_t Apv_Max_Tile_Rows = 20;

// Gives null for a type without a name; Read_Element_Header then shows the type as a decimal
// number instead.
const char* Apv_Pbu_Name(std::uint8_t pbu_type) {
    switch (pbu_type) {
    case 1:
        return "primary frame";
    case 2:
        return "non-primary frame";
    case 25:
        return "preview frame";
    case 26:
        return "depth frame";
    case 27:
        return "alpha frame";
    case 65:
        return "access unit information";
    case 66:
        return "metadata";
    case 67:
        return "filler";
    default:
        return nullptr;
    }
}

// Values 3 and 4 share a text because alpha does not change the chroma sampling; Apv_Colour_Space
// is what tells them apart. An unknown value is shown as its number, so 1 gives "1".
std::string Apv_Subsampling(std::uint8_t chroma_format_idc) {
    switch (chroma_format_idc) {
    case 0:
        return "4:0:0";
    case 2:
        return "4:2:2";
    case 3:
    case 4:
        return "4:4:4";
    default:
        return std::to_string(chroma_format_idc);
    }
}

std::string Apv_Colour_Space(std::uint8_t chroma_format_idc) {
    switch (chroma_format_idc) {
    case 0:
    case 2:
    case 3:
        return "YUV";
    case 4:
        return "YUVA";
    default:
        return std::to_string(chroma_format_idc);
    }
}

// The level is stored as thirty times its number: 120 gives "4.0" and 123 gives "4.1". The largest
// byte, 255, gives "8.5", so the 16-character buffer is ample.
std::string Apv_Level_Text(std::uint8_t level_idc) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", level_idc / 30.0);
    return text;
}

vosk::WideString Apv_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// These types carry a frame header followed by tiles. Read_Element_Payload sends them all to
// Parse_Frame, so a type added here must have that layout.
bool Apv_Is_Frame(std::uint8_t pbu_type) {
    return pbu_type == 1 || pbu_type == 2 || (pbu_type >= 25 && pbu_type <= 27);
}

} // namespace

std::string Get_Apv_Profile_Name(std::uint8_t profile_idc) {
    switch (profile_idc) {
    case 33:
        return "422-10";
    case 44:
        return "422-12";
    case 55:
        return "444-10";
    case 66:
        return "444-12";
    case 77:
        return "4444-10";
    case 88:
        return "4444-12";
    case 99:
        return "400-10";
    default:
        return std::to_string(profile_idc);
    }
}

// A result of 0 makes Parse_Frame_Header stop before the matrices and tiles, whose layout depends
// on the count. The largest result, 4, is also the length of data_sizes in Parse_Tile, so the two
// must grow together.
std::uint8_t Get_Apv_Component_Count(std::uint8_t chroma_format_idc) {
    switch (chroma_format_idc) {
    case 0:
        return 1;
    case 2:
    case 3:
        return 3;
    case 4:
        return 4;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Life cycle and stream fill

File_Apv::File_Apv() {
    Parser_Label = "APV";
    Value_Origin = 1;
    Blocks_Are_Whole = false;
}

File_Apv::~File_Apv() = default;

// Turns Frame_Info into stream fields, whichever of the frame header, access unit information or
// configuration record wrote it last. The HDR values are left to Conclude_Streams, because
// metadata units may still arrive after this point.
void File_Apv::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"APV");
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"APV");
    const Apv_Frame_Info& info = Frame_Info;
    Fill_Field_By_Name(StreamKind::Video, 0, "Format_Profile",
                       Apv_Wide(Get_Apv_Profile_Name(info.profile_idc) + "@" + Apv_Level_Text(info.level_idc)));
    Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "band_idc", info.band_idc);
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Width", info.frame_width);
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Height", info.frame_height);
    Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", Apv_Wide(Apv_Colour_Space(info.chroma_format_idc)));
    Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", Apv_Wide(Apv_Subsampling(info.chroma_format_idc)));
    // The coded depth is 8 less than the real one: a stored 2 is reported as 10 bits.
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "BitDepth", info.bit_depth_minus8 + 8U);
    // Without this test, the default zeros of a stream that has no colour description would be
    // reported as if they had been coded.
    if (info.colour_description_present) {
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_primaries",
                           Apv_Wide(Get_Colour_Primaries_Name(info.colour_primaries)));
        Fill_Field_By_Name(StreamKind::Video, 0, "transfer_characteristics",
                           Apv_Wide(Get_Transfer_Characteristics_Name(info.transfer_characteristics)));
        Fill_Field_By_Name(StreamKind::Video, 0, "matrix_coefficients",
                           Apv_Wide(Get_Matrix_Coefficients_Name(info.matrix_coefficients)));
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_range", info.full_range ? u"Full" : u"Limited");
    }
}

void File_Apv::Conclude_Streams() {
    Merge_Hdr_Table(*this, Hdr_Table);
    // The light level texts stay empty until a metadata payload of type 6 sets them, so a stream
    // without one gets neither field.
    if (!MaxCLL_Text.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "MaxCLL", MaxCLL_Text);
    if (!MaxFALL_Text.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "MaxFALL", MaxFALL_Text);
}

// ---------------------------------------------------------------------------------------------------------------
// Element levels

bool File_Apv::Test_File_Header() {
    if (Is_Sub_Parser) return true;
    // Bytes from the cursor on; the comparison keeps the unsigned subtraction from wrapping when
    // the cursor is past the end of the buffer.
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // The signature lies behind the 4-byte au_size, so 8 bytes are needed to decide. With fewer,
    // the method returns false without rejecting the parser.
    if (held < 8) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor + 4, "aPv1", 4) == 0) return true;
    Reject_Parser("APV");
    return false;
}

// Reads the header that fits the current nesting level, then sets the element's size and code.
// Set_Header_Size takes the size counted from the element's first byte, which is why a size field
// that does not count itself gets 4 added.
void File_Apv::Read_Element_Header() {
    switch (Header_Level) {
    case 1:
        Read_UInt32_BE(Access_Unit_Size, "au_size");
        if (!Is_Element_Usable()) return;
        Payload_Must_Be_Whole = false;
        // Widened to 64 bits before the addition: in 32 bits, an au_size of 0xFFFFFFFF plus 4
        // would wrap round to 3.
        Set_Header_Size(4 + std::uint64_t{Access_Unit_Size});
        Set_Header_Code_Named(0, "raw_bitstream_access_unit");
        return;
    case 2: {
        std::uint32_t signature = 0;
        Read_CharCode4(signature, "signature");
        if (!Is_Element_Usable()) return;
        // In a raw file a wrong signature rejects the whole parser; as a sub-parser, only the data
        // is marked as untrusted and the parser stays.
        if (signature != 0x61507631) { // "aPv1"
            Mark_Data_Untrusted("signature");
            if (!Is_Sub_Parser) Reject_Parser("APV");
            return;
        }
        Payload_Must_Be_Whole = false;
        // The signature is part of au_size, so nothing is added here. The value was stored by
        // level 1, so that level must have been read first.
        Set_Header_Size(Access_Unit_Size);
        Set_Header_Code_Named(0, "access_unit");
        return;
    }
    case 3: {
        std::uint32_t pbu_size = 0;
        std::uint8_t pbu_type = 0;
        Read_UInt32_BE(pbu_size, "pbu_size");
        Push_Element_Named("pbu_header");
        Read_UInt8(pbu_type, "pbu_type");
        Skip_UInt16_BE("group_id");
        Skip_UInt8("reserved_zero_8bits");
        Pop_Element();
        if (!Is_Element_Usable()) return;
        // Access unit information, metadata and filler are parsed in one go up to their end, and
        // Skip_Filler looks straight at the bytes. Frames do not ask for this, since their tiles
        // are read as elements of their own.
        Payload_Must_Be_Whole = pbu_type == 65 || pbu_type == 66 || pbu_type == 67;
        // pbu_size counts the 4 bytes of pbu_header that were just read, but not its own 4 bytes.
        Set_Header_Size(4 + std::uint64_t{pbu_size});
        if (const char* name = Apv_Pbu_Name(pbu_type))
            Set_Header_Code_Named(pbu_type, name);
        else
            Set_Header_Code_Named(pbu_type, std::to_string(pbu_type).c_str());
        return;
    }
    default: {
        std::uint32_t tile_size = 0;
        Read_UInt32_BE(tile_size, "tile_size");
        if (!Is_Element_Usable()) return;
        Payload_Must_Be_Whole = true;
        Set_Header_Size(4 + std::uint64_t{tile_size});
        // The last frame header says how many tiles follow. With a tile_count of 6, indexes 0 to 5
        // are tiles, and what comes after them in the frame is filler.
        if (Tile_Index < Frame_Info.tile_count)
            Set_Header_Code_Named(Apv_Tile_Code, "tile");
        else
            Set_Header_Code_Named(Apv_Filler_Code, "filler");
        return;
    }
    }
}

// Levels 1 and 2 only hold other elements, level 3 is chosen by pbu_type, and level 4 holds the
// tiles of the frame that Parse_Frame opened as a container.
void File_Apv::Read_Element_Payload() {
    if (Element_Depth <= 2) {
        Mark_Element_As_Container();
        return;
    }
    if (Element_Depth >= 4) {
        if (Current_Element_Code == Apv_Tile_Code)
            Parse_Tile();
        else
            Skip_Bytes(Getter_Bytes_Left(), "filler");
        return;
    }
    // The code was set from an 8-bit pbu_type in Read_Element_Header, so the cast loses nothing.
    const auto pbu_type = static_cast<std::uint8_t>(Current_Element_Code);
    if (Apv_Is_Frame(pbu_type)) {
        Parse_Frame();
    } else if (pbu_type == 65) {
        Parse_Access_Unit_Information();
    } else if (pbu_type == 66) {
        Parse_Metadata();
    } else if (pbu_type == 67) {
        Skip_Filler();
    } else {
        Skip_Bytes(Getter_Bytes_Left(), "(Unknown)");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Frames and tiles

void File_Apv::Read_Frame_Info(Apv_Frame_Info& info) {
    // Parse_Frame_Header and Parse_Access_Unit_Information both read this 12-byte block: two whole
    // bytes, then 80 bits. It leaves the colour and tile fields of info untouched.
    Push_Element_Named("frame_info");
    Read_UInt8(info.profile_idc, "profile_idc");
    if (Trace_Active) Trace_FieldInfo_Add_String(Get_Apv_Profile_Name(info.profile_idc));
    Read_UInt8(info.level_idc, "level_idc");
    if (Trace_Active) Trace_FieldInfo_Add_String(Apv_Level_Text(info.level_idc));
    Begin_BitReading();
    Read_Bits_UInt8(3, info.band_idc, "band_idc");
    Skip_Bits_UInt8(5, "reserved_zero_5bits");
    Read_Bits_UInt32(24, info.frame_width, "frame_width");
    Read_Bits_UInt32(24, info.frame_height, "frame_height");
    Read_Bits_UInt8(4, info.chroma_format_idc, "chroma_format_idc");
    if (Trace_Active) Trace_FieldInfo_Add_String(Apv_Subsampling(info.chroma_format_idc));
    Read_Bits_UInt8(4, info.bit_depth_minus8, "bit_depth_minus8");
    Skip_Bits_UInt8(8, "capture_time_distance");
    Skip_Bits_UInt8(8, "reserved_zero_8bits");
    End_BitReading();
    // Derived here rather than by the callers, so that a frame header knows how many matrices to
    // skip right after this block.
    info.component_count = Get_Apv_Component_Count(info.chroma_format_idc);
    Pop_Element();
}

void File_Apv::Skip_Byte_Alignment() {
    // Skips zero bits up to the next whole byte and must run between Begin_BitReading and
    // End_BitReading. The usability test ends the loop when a read has failed and the remaining
    // bit count may no longer move.
    while (Is_Element_Usable() && Bit_Reader.Bits_Remaining % 8 != 0)
        Skip_MarkBit_0();
}

void File_Apv::Parse_Frame_Header(Apv_Frame_Info& info) {
    Push_Element_Named("frame_header");
    Read_Frame_Info(info);
    Skip_UInt8("reserved_zero_8bits");
    Begin_BitReading();
    bool colour_description = false;
    Read_Bit_Flag(colour_description, "color_description_present_flag");
    info.colour_description_present = colour_description;
    if (colour_description) {
        Push_Element_Named("color_description");
        Read_Bits_UInt8(8, info.colour_primaries, "color_primaries");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(info.colour_primaries));
        Read_Bits_UInt8(8, info.transfer_characteristics, "transfer_characteristics");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(info.transfer_characteristics));
        Read_Bits_UInt8(8, info.matrix_coefficients, "matrix_coefficients");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(info.matrix_coefficients));
        // This single bit leaves the reader off a byte boundary, so the fields after it are read
        // as bits too, even those of 8 or 32 bits, until Skip_Byte_Alignment.
        Read_Bit_Flag(info.full_range, "full_range_flag");
        Pop_Element();
    }
    info.tile_count = 0;
    // An unknown chroma format gives no component count, so the length of the matrices cannot be
    // known. The rest of the header is then left unread and tile_count stays 0, which makes level
    // 4 treat the remainder as filler.
    if (info.component_count != 0) {
        bool use_q_matrix = false;
        Read_Bit_Flag(use_q_matrix, "use_q_matrix");
        if (use_q_matrix) {
            Push_Element_Named("quantization_matrix");
            // One 8 by 8 matrix of bytes for each component: 192 bytes for three components, 256
            // for four. The values are not kept.
            for (std::uint8_t c = 0; c < info.component_count && Is_Element_Usable(); ++c)
                for (int k = 0; k < 64; ++k)
                    Skip_Bits_UInt8(8, "q_matrix");
            Pop_Element();
        }
        Push_Element_Named("tile_info");
        std::uint32_t tile_width_in_mbs = 0, tile_height_in_mbs = 0;
        Read_Bits_UInt32(20, tile_width_in_mbs, "tile_width_in_mbs");
        Read_Bits_UInt32(20, tile_height_in_mbs, "tile_height_in_mbs");
        if (Is_Element_Usable()) {
            // Besides keeping the smallest tile size, this test keeps zero out of the two
            // divisions below.
            if (tile_width_in_mbs < 16 || tile_height_in_mbs < 8) {
                Mark_Data_Untrusted("Tile width or height is too small");
            } else {
                // Both steps round up, so a partly covered block or tile counts as a whole one.
                // For 3840x2160 with tiles of 16 by 8 macroblocks: 240 by 135 macroblocks, 15
                // columns, (135 + 7) / 8 = 17 rows, hence 255 tiles.
                const std::uint64_t width_in_mbs = (std::uint64_t{info.frame_width} + 15) / 16;
                const std::uint64_t height_in_mbs = (std::uint64_t{info.frame_height} + 15) / 16;
                const std::uint64_t columns = (width_in_mbs + tile_width_in_mbs - 1) / tile_width_in_mbs;
                const std::uint64_t rows = (height_in_mbs + tile_height_in_mbs - 1) / tile_height_in_mbs;
                if (columns > Apv_Max_Tile_Columns || rows > Apv_Max_Tile_Rows) {
                    Mark_Data_Untrusted("Tiles exceed the maximum allowed number");
                } else {
                    info.tile_count = static_cast<std::uint32_t>(columns * rows);
                    bool tile_size_present_in_fh_flag = false;
                    Read_Bit_Flag(tile_size_present_in_fh_flag, "tile_size_present_in_fh_flag");
                    // The sizes in the frame header are passed over, because each tile element
                    // brings its own tile_size and that is the one used to walk the tiles.
                    if (tile_size_present_in_fh_flag)
                        for (std::uint32_t t = 0; t < info.tile_count && Is_Element_Usable(); ++t)
                            Skip_Bits_UInt32(32, "tile_size_in_fh");
                }
            }
        }
        Pop_Element();
        Skip_Bits_UInt8(8, "reserved_zero_8bits");
        Skip_Byte_Alignment();
    }
    End_BitReading();
    Pop_Element();
}

// Reads the header into a local copy, makes it current, then leaves the rest of the payload to be
// walked as tiles. Acceptance comes before the fill, and both wait for a header that could be
// read.
void File_Apv::Parse_Frame() {
    Apv_Frame_Info info;
    Parse_Frame_Header(info);
    if (!Is_Element_Usable()) return;
    // Set only after the header has proved readable, so a broken one leaves the earlier values in
    // place. The tiles that follow depend on its component_count and tile_count, and on Tile_Index
    // starting again at 0.
    Frame_Info = info;
    Tile_Index = 0;
    if (!Is_Accepted()) Accept_Parser("APV");
    Mark_Element_As_Container();
    // Frame_Count is raised at the end of the method, so it is still 0 in the first frame and the
    // condition first holds in the second.
    if (!Is_Filled() && Frame_Count >= 1) {
        Run_Fill("APV");
        const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed()
                                            : Global_Config::Instance().Get_ParseSpeed();
        // Below full parse speed the reading ends here; at 1.0 it goes on, so later metadata can
        // still reach the HDR fields.
        if (speed < 1.0F) Request_Finish("APV");
    }
    ++Frame_Count;
}

// Checks that the tile header has the size it claims, then steps over the data of each component
// by the sizes read from that header.
void File_Apv::Parse_Tile() {
    const std::uint8_t components = Frame_Info.component_count;
    if (components == 0) {
        Skip_Bytes(Getter_Bytes_Left(), "(Unknown)");
        return;
    }
    std::uint32_t data_sizes[4] = {};
    Push_Element_Named("tile_header");
    // tile_header_size counts its own two bytes, so the start is taken before it is read. The
    // header has 5 bytes plus 5 for each component: 20 bytes for three components, 25 for four.
    const std::uint64_t start = Element_Read_Offset;
    std::uint16_t tile_header_size = 0;
    Read_UInt16_BE(tile_header_size, "tile_header_size");
    Skip_UInt16_BE("tile_index");
    for (std::uint8_t c = 0; c < components; ++c)
        Read_UInt32_BE(data_sizes[c], "tile_data_size");
    for (std::uint8_t c = 0; c < components; ++c)
        Skip_UInt8("tile_qp");
    Skip_UInt8("reserved_zero_8bits");
    if (Is_Element_Usable() && start + tile_header_size != Element_Read_Offset)
        Mark_Data_Untrusted("Size is wrong (tile_header_size)");
    Pop_Element();
    // A wrong header size marks the data as untrusted, which stops this loop before it uses sizes
    // that may have been read from the wrong place.
    for (std::uint8_t c = 0; c < components && Is_Element_Usable(); ++c)
        Skip_Bytes(data_sizes[c], "tile_data");
    if (Is_Element_Usable()) Skip_Bytes(Getter_Bytes_Left(), "tile_dummy_byte");
    // Counted even when the tile was broken, so the elements after it keep their place and the
    // change from tiles to filler stays at the right index.
    ++Tile_Index;
}

// ---------------------------------------------------------------------------------------------------------------
// Access unit information, filler, metadata

void File_Apv::Skip_Filler() {
    // Measures the run of 0xFF bytes by looking ahead, then skips it as one field. It stops at the
    // first other byte, and callers that expect nothing more test what is left themselves.
    std::uint64_t count = 0;
    const std::uint64_t left = Getter_Bytes_Left();
    const std::uint8_t* bytes = Getter_Position();
    while (count < left && bytes[count] == 0xFF)
        ++count;
    // Leaves no empty filler element in the trace when there is no run.
    if (count == 0) return;
    Push_Element_Named("filler");
    Skip_Bytes(count, "ff_byte");
    Pop_Element();
}

void File_Apv::Parse_Access_Unit_Information() {
    Push_Element_Named("au_info");
    std::uint16_t num_frames = 0;
    // The same object is filled again for each listed frame, so after the loop it holds the values
    // of the last entry read.
    Apv_Frame_Info info;
    bool any = false;
    Read_UInt16_BE(num_frames, "num_frames");
    for (std::uint16_t f = 0; f < num_frames && Is_Element_Usable(); ++f) {
        Skip_UInt8("pbu_type");
        Skip_UInt16_BE("group_id");
        Skip_UInt8("reserved_zero_8bits");
        Read_Frame_Info(info);
        any = true;
    }
    Skip_UInt8("reserved_zero_8bits");
    Skip_Filler();
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    Pop_Element();
    // An error in the unit or an empty frame list leaves Frame_Info as it was and does not accept
    // the parser.
    if (!Is_Element_Usable() || !any) return;
    // This unit brings neither a colour description nor a tile layout; a frame header has to
    // supply them later.
    info.colour_description_present = false;
    info.tile_count = 0;
    Frame_Info = info;
    if (!Is_Accepted()) Accept_Parser("APV");
}

void File_Apv::Parse_Metadata() {
    Push_Element_Named("metadata");
    // Element_Data_Size is narrowed twice below, first to the metadata and then to each payload,
    // so that Getter_Bytes_Left counts only what belongs to the current part. Each former end is
    // saved and must be put back before reading goes on.
    const std::uint64_t pbu_end = Element_Data_Size;
    std::uint32_t metadata_size = 0;
    Read_UInt32_BE(metadata_size, "metadata_size");
    if (metadata_size > Getter_Bytes_Left())
        Mark_Data_Untrusted("Size is wrong (metadata_size)");
    else
        Element_Data_Size = Element_Read_Offset + metadata_size;

    // ff_byte runs, then the last byte: the sum.
    auto read_sum = [this](const char* name) {
        // The bytes FF FF 0A give 255 + 255 + 10 = 520, and FF 00 gives 255: a byte below FF is
        // needed to end the number. The test for bytes left comes before the look at the next
        // byte, so the run cannot be followed past the end.
        std::uint64_t value = 0;
        while (Is_Element_Usable() && Getter_Bytes_Left() != 0 && *Getter_Position() == 0xFF) {
            Skip_UInt8("ff_byte");
            value += 255;
        }
        std::uint8_t last = 0;
        Read_UInt8(last, name);
        return value + last;
    };
    while (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) {
        const std::uint64_t payload_type = read_sum("metadata_payload_type");
        const std::uint64_t payload_size = read_sum("metadata_payload_size");
        if (!Is_Element_Usable()) break;
        Push_Element_Named("metadata_payload");
        const std::uint64_t metadata_end = Element_Data_Size;
        // A payload that claims more than the metadata holds is marked instead of narrowed, and
        // the test below then skips its parsing.
        if (payload_size > Getter_Bytes_Left())
            Mark_Data_Untrusted("Size is wrong (payloadSize)");
        else
            Element_Data_Size = Element_Read_Offset + payload_size;
        if (Is_Element_Usable()) {
            switch (payload_type) {
            case 4:
                // Nothing is read from this payload here; its bytes are passed over after the
                // switch as "(Not parsed)".
                Push_Element_Named("metadata_itu_t_t35");
                Pop_Element();
                break;
            case 5: {
                Push_Element_Named("metadata_mdcv");
                vosk::WideString& format = Hdr_Slot(Hdr_Table, "HDR_Format", Hdr_Slot_St2086);
                // Only the first payload of this type sets the format names; the mastering display
                // values are parsed for each one.
                if (format.empty()) {
                    format = u"SMPTE ST 2086";
                    Hdr_Slot(Hdr_Table, "HDR_Format_Compatibility", Hdr_Slot_St2086) = u"HDR10";
                }
                Parse_Mastering_Display_Colour_Volume(
                    Hdr_Slot(Hdr_Table, "MasteringDisplay_ColorPrimaries", Hdr_Slot_St2086),
                    Hdr_Slot(Hdr_Table, "MasteringDisplay_Luminance", Hdr_Slot_St2086), false);
                Pop_Element();
                break;
            }
            case 6:
                Push_Element_Named("metadata_cll");
                Parse_Content_Light_Level(MaxCLL_Text, MaxFALL_Text, 1);
                Pop_Element();
                break;
            case 10:
                Push_Element_Named("metadata_filler");
                Skip_Filler();
                Pop_Element();
                break;
            case 170:
                Push_Element_Named("metadata_user_defined");
                Skip_Bytes(16, "uuid");
                if (Is_Element_Usable()) Skip_Bytes(Getter_Bytes_Left(), "user_defined_data_payload");
                Pop_Element();
                break;
            default:
                Push_Element_Named("metadata_undefined");
                Skip_Bytes(Getter_Bytes_Left(), "undefined_metadata_payload_byte");
                Pop_Element();
                break;
            }
        }
        // Moves to the end of the payload whatever its case has read, so the next payload type is
        // read from the right place.
        if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "(Not parsed)");
        // Gives back the end of the metadata for the next turn of the loop, after an error as
        // well.
        Element_Data_Size = metadata_end;
        Pop_Element();
    }
    // Back to the end of the whole unit: between the end of metadata_size and here only 0xFF
    // filler may remain.
    Element_Data_Size = pbu_end;
    if (Is_Element_Usable()) {
        Skip_Filler();
        if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Configuration record (apvC)

void File_Apv::Parse_Config_Record() {
    // The fields resemble those of Read_Frame_Info but are laid out differently: width and height
    // take 32 bits instead of 24, and band_idc has a whole byte. A frame_info takes 14 bytes, or
    // 18 with a colour description.
    Push_Element_Named("APVDecoderConfigurationRecord");
    std::uint8_t entries = 0;
    Apv_Frame_Info first;
    bool first_read = false;
    Skip_UInt8("configurationVersion");
    Read_UInt8(entries, "number_of_configuration_entry");
    for (std::uint8_t e = 0; e < entries && Is_Element_Usable(); ++e) {
        Push_Element_Named("configuration_entry");
        std::uint8_t frame_infos = 0;
        Skip_UInt8("pbu_type");
        Read_UInt8(frame_infos, "number_of_frame_info");
        for (std::uint8_t f = 0; f < frame_infos && Is_Element_Usable(); ++f) {
            Apv_Frame_Info info;
            Push_Element_Named("frame_info");
            bool colour_description = false;
            Begin_BitReading();
            Skip_Bits_UInt8(6, "reserved_zero_6bits");
            Read_Bit_Flag(colour_description, "color_description_present_flag");
            Skip_Bit_Flag("capture_time_distance_ignored");
            End_BitReading();
            info.colour_description_present = colour_description;
            Read_UInt8(info.profile_idc, "profile_idc");
            if (Trace_Active) Trace_FieldInfo_Add_String(Get_Apv_Profile_Name(info.profile_idc));
            Read_UInt8(info.level_idc, "level_idc");
            if (Trace_Active) Trace_FieldInfo_Add_String(Apv_Level_Text(info.level_idc));
            Read_UInt8(info.band_idc, "band_idc");
            Read_UInt32_BE(info.frame_width, "frame_width");
            Read_UInt32_BE(info.frame_height, "frame_height");
            Begin_BitReading();
            Read_Bits_UInt8(4, info.chroma_format_idc, "chroma_format_idc");
            if (Trace_Active) Trace_FieldInfo_Add_String(Apv_Subsampling(info.chroma_format_idc));
            Read_Bits_UInt8(4, info.bit_depth_minus8, "bit_depth_minus8");
            End_BitReading();
            Skip_UInt8("capture_time_distance");
            if (colour_description) {
                Read_UInt8(info.colour_primaries, "color_primaries");
                if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(info.colour_primaries));
                Read_UInt8(info.transfer_characteristics, "transfer_characteristics");
                if (Trace_Active)
                    Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(info.transfer_characteristics));
                Read_UInt8(info.matrix_coefficients, "matrix_coefficients");
                if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(info.matrix_coefficients));
                Begin_BitReading();
                Read_Bit_Flag(info.full_range, "full_range_flag");
                Skip_Bits_UInt8(7, "reserved_zero_7bits");
                End_BitReading();
            }
            info.component_count = Get_Apv_Component_Count(info.chroma_format_idc);
            Pop_Element();
            // Only the first frame_info of the first entry describes the stream; the others are
            // read for the trace and to check the record's size.
            if (e == 0 && f == 0 && Is_Element_Usable()) {
                first = info;
                first_read = true;
            }
        }
        Pop_Element();
    }
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    const bool usable = Is_Element_Usable();
    Pop_Element();
    // A record with an error is dropped as a whole: Frame_Info keeps its values and the parser is
    // not accepted from here.
    if (!usable) return;
    if (first_read) {
        // The record says nothing about tiles. With both counts at 0, no element is taken for a
        // tile until a frame header has set them.
        first.component_count = 0;
        first.tile_count = 0;
        Frame_Info = first;
    }
    Accept_Parser("APV");
}

} // namespace orbicle
