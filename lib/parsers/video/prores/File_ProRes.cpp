// ProRes frame header, picture headers and slice index tables (SMPTE RDD 36), and the "ACLR" configuration atom.
#include "parsers/video/prores/File_ProRes.h"

#include "parsers/shared/Colour_Names.h"

#include <vector>

namespace orbicle {

namespace {

// Reads a buffer holding one ProRes frame and, separately, the configuration atoms that may
// describe it. Parse_Whole_Buffer reads the frame header, walks the pictures and their slices to
// check that the sizes fit, and fills the stream fields from the first consistent frame only.
// Parse_Config_Record goes through the atoms and takes the colour range from "ACLR". The small
// functions in between turn header codes into display text, with an empty string for most unknown
// values.
constexpr std::uint32_t Code_icpf = 0x69637066; // a ProRes frame
constexpr std::uint32_t Code_prrf = 0x70727266; // a ProRes RAW frame
constexpr std::uint32_t Code_ACLR = 0x41434C52;

// The order matters: both profile functions derive their numbers from the position in this array.
constexpr const char* Profile_Names[8] = {"422 Proxy", "422 LT", "422", "422 HQ", "4444", "4444 XQ", "RAW", "RAW HQ"};

// Only 2 and 3 have a text; other values, including the 0 left for a RAW frame, give an empty
// string.
const char16_t* Chroma_Text(std::uint8_t factor) {
    return factor == 2 ? u"4:2:2" : factor == 3 ? u"4:4:4" : u"";
}

const char16_t* Scan_Type_Text(std::uint8_t frame_type) {
    return frame_type == 0 ? u"Progressive" : (frame_type == 1 || frame_type == 2) ? u"Interlaced" : u"";
}

// Progressive frames have no field order, so 0 gives an empty string just as unknown types do.
const char16_t* Scan_Order_Text(std::uint8_t frame_type) {
    return frame_type == 1 ? u"TFF" : frame_type == 2 ? u"BFF" : u"";
}

vosk::WideString Wide(const char* text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

vosk::WideString Creator_Name(std::uint32_t code) {
    switch (code) {
    case 0x616A6130: return u"AJA Kona Hardware";             // "aja0"
    case 0x61706C30: return u"Apple";                         // "apl0"
    case 0x61727269: return u"Arnold & Richter Cine Technik"; // "arri"
    // An unlisted creator is still reported, by its four-character code.
    default: return vosk::WideString().Format_Code4(code);
    }
}

} // namespace

unsigned Get_ProRes_Profile_Index(const std::string& name) {
    // Positions are returned from 1, so that 0 can mean no match: "422 Proxy" gives 1 and "RAW HQ"
    // gives 8. The comparison is exact, case included.
    for (unsigned i = 0; i < 8; ++i)
        if (name == Profile_Names[i]) return i + 1;
    return 0;
}

const char* Get_ProRes_Profile_Name(unsigned index) {
    // Takes a position counted from 0; 8 and above give an empty string instead of reading past
    // the array.
    return index < 8 ? Profile_Names[index] : "";
}

File_ProRes::File_ProRes() {
    Parser_Label = "ProRes";
    Value_Origin = 1;
    Blocks_Are_Whole = true; // one frame per buffer
}

void File_ProRes::Populate_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"ProRes");
}

void File_ProRes::Parse_Whole_Buffer() {
    std::uint32_t name = 0, creator = 0;
    std::uint16_t header_size = 0, version = 0, width = 0, height = 0;
    // Everything starts at 0 because a RAW frame skips the branch that reads these, yet they are
    // used for the fields at the end.
    std::uint8_t chroma = 0, frame_type = 0, primaries = 0, transfer = 0, matrix = 0, alpha = 0;
    Push_Element_Named("Header");
    Skip_UInt32_BE("Size");
    Read_CharCode4(name, "Name");
    Pop_Element();
    Push_Element_Named("Frame header");
    Read_UInt16_BE(header_size, "hdrSize");
    Read_UInt16_BE(version, "version");
    Read_CharCode4(creator, "creatorID");
    Read_UInt16_BE(width, "frameWidth");
    Read_UInt16_BE(height, "frameHeight");
    // Only this frame type has the layout below; for RAW the rest of the header is skipped unread.
    if (name == Code_icpf) {
        bool luma_matrix = false, chroma_matrix = false;
        Begin_BitReading();
        Read_Bits_UInt8(2, chroma, "chrominance factor");
        if (Trace_Active) Trace_FieldInfo_Add_Text(vosk::WideString(Chroma_Text(chroma)).Encode_Utf8().c_str());
        Skip_Bits_UInt8(2, "reserved");
        Read_Bits_UInt8(2, frame_type, "frame type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(vosk::WideString(Scan_Type_Text(frame_type)).Encode_Utf8().c_str());
        Skip_Bits_UInt8(2, "reserved");
        End_BitReading();
        Skip_UInt8("reserved");
        Read_UInt8(primaries, "primaries");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(primaries));
        Read_UInt8(transfer, "transf_func");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(transfer));
        Read_UInt8(matrix, "colorMatrix");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(matrix));
        Begin_BitReading();
        Skip_Bits_UInt8(4, "src_pix_fmt");
        Read_Bits_UInt8(4, alpha, "alpha_info");
        End_BitReading();
        Skip_UInt8("reserved");
        Begin_BitReading();
        Skip_Bits_UInt8(6, "reserved");
        Read_Bit_Flag(luma_matrix, "custom luma quant matrix present");
        Read_Bit_Flag(chroma_matrix, "custom chroma quant matrix present");
        End_BitReading();
        // Each matrix is present only if its flag is set, and takes 64 bytes, one per coefficient
        // of an 8x8 block.
        if (luma_matrix) Skip_Bytes(64, "QMatLuma");
        if (chroma_matrix) Skip_Bytes(64, "QMatChroma");
    } else if (header_size > 20) {
        Skip_Bytes(header_size - 20u, "Unknown");
    }
    Pop_Element();

    // The header size excludes the 8 bytes of size and name. Without matrices the fields take 20
    // bytes, so reading must stop at 28; with both, 148 and 156. Measured here because the
    // pictures move the offset on.
    const bool consistent = name != Code_icpf || Element_Read_Offset == static_cast<std::uint64_t>(header_size) + 8;
    if (name == Code_icpf) {
        // An interlaced frame holds two pictures, one per field.
        const unsigned pictures = frame_type == 0 ? 1 : 2;
        for (unsigned picture = 0; picture < pictures && Is_Element_Usable(); ++picture) {
            Push_Element_Named("Picture layout");
            Push_Element_Named("Picture header");
            const std::uint64_t start = Element_Read_Offset;
            std::uint8_t picture_header_size = 0;
            Read_UInt8(picture_header_size, "pic_hdr_size");
            // The size is in bits. The four fields of the picture header take 8 bytes, so less
            // than 64 cannot be right. Both open elements are closed before leaving.
            if (picture_header_size < 64) {
                Mark_Data_Untrusted("pic_hdr_size");
                Pop_Element();
                Pop_Element();
                Element_Read_Offset = Element_Data_Size;
                return;
            }
            // Converts bits to bytes, rounding up: 64 gives 8, 65 gives 9.
            const std::uint64_t header_end = start + (picture_header_size >> 3) + ((picture_header_size & 7) ? 1 : 0);
            std::uint32_t data_size = 0;
            Read_UInt32_BE(data_size, "pic_data_size");
            // The data size counts from the start of the picture header, so it cannot be below
            // those 8 bytes. The usable test keeps a failed read from being reported as a bad
            // size.
            if (Is_Element_Usable() && data_size < 8) {
                Mark_Data_Untrusted("pic_data_size");
                Pop_Element();
                Pop_Element();
                Element_Read_Offset = Element_Data_Size;
                return;
            }
            const std::uint64_t picture_end = start + data_size;
            std::uint16_t total_slices = 0;
            Read_UInt16_BE(total_slices, "total_slices");
            Begin_BitReading();
            Skip_Bits_UInt8(4, "slice_width_factor");
            Skip_Bits_UInt8(4, "slice_height_factor");
            End_BitReading();
            // A longer header than the known fields is skipped, so that the slice table is read
            // from its right place.
            if (header_end > Element_Read_Offset) Skip_Bytes(header_end - Element_Read_Offset, "Unknown");
            Pop_Element();
            Push_Element_Named("Slice index table");
            std::vector<std::uint16_t> slice_sizes;
            // Each entry takes two bytes: no more can be listed than the frame holds.
            slice_sizes.reserve(std::min<std::uint64_t>(total_slices, Getter_Bytes_Left() / 2));
            // All sizes come first and the slices follow in the same order, hence the list and the
            // second loop. Reading stops at the first failure, whatever the count claims.
            for (std::uint16_t s = 0; s < total_slices && Is_Element_Usable(); ++s) {
                std::uint16_t size = 0;
                Read_UInt16_BE(size, "slice_size");
                slice_sizes.push_back(size);
            }
            for (std::size_t s = 0; s < slice_sizes.size() && Is_Element_Usable(); ++s)
                Skip_Bytes(slice_sizes[s], "slice data");
            // Moves to the declared end of the picture, where the second field would begin;
            // nothing is skipped if the slices already reach it.
            if (Is_Element_Usable() && picture_end > Element_Read_Offset)
                Skip_Bytes(picture_end - Element_Read_Offset, "Unknown");
            Pop_Element();
            Pop_Element();
        }
    }
    if (Is_Element_Usable()) {
        const std::uint64_t left = Getter_Bytes_Left();
        const std::uint8_t* rest = Getter_Position();
        // Stays true for an empty rest; the scan stops at the first byte that is not 0.
        bool zeroes = true;
        for (std::uint64_t i = 0; i < left && zeroes; ++i)
            zeroes = rest[i] == 0;
        Skip_Bytes(left, zeroes ? "Zeroes" : "Unknown");
    }
    Element_Read_Offset = Element_Data_Size;
    // A broken frame rejects the parser only before acceptance; a later one leaves the earlier
    // result alone.
    if (!Is_Element_Usable()) {
        if (!Is_Accepted()) Reject_Parser();
        return;
    }
    // A header of unexpected length or name neither accepts nor rejects. Once accepted, further
    // frames are walked but fill nothing.
    if (!consistent || (name != Code_icpf && name != Code_prrf) || Is_Accepted()) return;

    Accept_Parser();
    Run_Fill();
    Fill_Field_By_Name_String(StreamKind::Video, 0, "Format_Version", "Version " + std::to_string(version));
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", width);
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", height);
    Fill_Field_By_Name(StreamKind::Video, 0, "Encoded_Library", Creator_Name(creator));
    Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", Chroma_Text(chroma));
    Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", Scan_Type_Text(frame_type));
    Fill_Field_By_Name(StreamKind::Video, 0, "ScanOrder", Scan_Order_Text(frame_type));
    Fill_Field_By_Name(StreamKind::Video, 0, "colour_description_present", u"Yes");
    // All three at 0 means the frame gives no colour description, so no names are written.
    if (primaries != 0 || transfer != 0 || matrix != 0) {
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_primaries", Wide(Get_Colour_Primaries_Name(primaries)));
        Fill_Field_By_Name(StreamKind::Video, 0, "transfer_characteristics",
                           Wide(Get_Transfer_Characteristics_Name(transfer)));
        Fill_Field_By_Name(StreamKind::Video, 0, "matrix_coefficients", Wide(Get_Matrix_Coefficients_Name(matrix)));
        // 2 is the code for an unspecified matrix, from which no colour space can be derived.
        if (matrix != 2) {
            std::string space = Get_Colour_Space_From_Matrix(matrix);
            if (alpha != 0) space += 'A';
            Fill_Field_By_Name_String(StreamKind::Video, 0, "ColorSpace", space, true);
        }
    } else if (chroma == 2) {
        Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", alpha != 0 ? u"YUVA" : u"YUV", true);
    }
    Request_Finish();
}

void File_ProRes::Parse_Config_Record() {
    // Each round reads at least the 8 header bytes, so the loop moves on even when an atom states
    // a size of 0.
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Push_Element_Named("Atom");
        std::uint32_t size = 0, name = 0;
        Push_Element_Named("Header");
        Read_CharCode4(size, "Size");
        Read_CharCode4(name, "Name");
        Pop_Element();
        if (Trace_Active) Label_Element_Wide(vosk::WideString().Format_Code4(name));
        if (name == Code_ACLR) {
            std::uint32_t second = 0;
            Read_CharCode4(second, "Name");
            // 24 is the exact sum of the layout: 8 for the header, 4 for the repeated name, 4 of
            // text, 3 reserved, 1 for the range and 4 reserved. Any other form is skipped from
            // byte 12 on.
            if (second == Code_ACLR && size == 24) {
                std::uint8_t range = 0;
                Skip_CharCode4("Text?");
                Skip_UInt24_BE("Reserved");
                Read_UInt8(range, "Range");
                // Without this test a truncated atom would be reported with the initial range 0.
                if (Is_Element_Usable())
                    Fill_Field_By_Name(StreamKind::Video, 0, "colour_range", Wide(Get_Colour_Range_Name(range)));
                Skip_UInt32_BE("Reserved");
            } else if (size > 12) {
                Skip_Bytes(size - 12u, "Unknown");
            }
        } else if (size > 8) {
            Skip_Bytes(size - 8u, "Unknown");
        }
        Pop_Element();
    }
    Element_Read_Offset = Element_Data_Size;
}

} // namespace orbicle
