// The JPEG 2000 codestream markers of File_Jpeg (ISO/IEC 15444-1 Annex A, with the capability marker of ISO/IEC
// 15444-15): image and tile size, coding style, capabilities, comments and the start of the tile data.
#include "config/Analysis_Config.h"
#include "parsers/image/File_Jpeg.h"
#include "parsers/image/Jpeg2000_Profile_Names.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace orbicle {

namespace {

// One row of the marker table. Being listed is what makes Read_Codestream_Payload accept a marker,
// and the two texts go only to the trace.
struct Codestream_Marker {
    std::uint16_t Marker;
    const char* Short;
    const char* Description;
};

// ISO/IEC 15444-1 Table A.2, with CAP and CPF of ISO/IEC 15444-15 and the JPWL markers of ISO/IEC 15444-11.
constexpr Codestream_Marker Codestream_Markers[] = {
    {0xFF4F, "SOC", "Start of codestream"},
    {0xFF50, "CAP", "Extended capabilities"},
    {0xFF51, "SIZ", "Image and tile size"},
    {0xFF52, "COD", "Coding style default"},
    {0xFF53, "COC", "Coding style component"},
    {0xFF55, "TLM", "Tile-part lengths, main header"},
    {0xFF57, "PLM", "Packet length, main header"},
    {0xFF58, "PLT", "Packet length, tile-part header"},
    {0xFF59, "CPF", "Corresponding Profile"},
    {0xFF5C, "QCD", "Quantization default"},
    {0xFF5D, "QCC", "Quantization component "},
    {0xFF5E, "RGN", "Region-of-interest"},
    {0xFF5F, "POC", "Progression order change"},
    {0xFF60, "PPM", "Packed packet headers, main header"},
    {0xFF61, "PPT", "Packed packet headers, tile-part header"},
    {0xFF63, "CRG", "Component registration"},
    {0xFF64, "CME", "Comment and extension"},
    {0xFF65, "SEC", "Security"},
    {0xFF66, "EPB", "Error protection block"},
    {0xFF67, "ESD", "Error sensitivity descriptor"},
    {0xFF68, "EPC", "Error Protection Capability"},
    {0xFF69, "RED", "Residual error descriptor"},
    {0xFF90, "SOT", "Start of tile-part"},
    {0xFF91, "SOP", "Start of packet"},
    {0xFF92, "EPH", "End of packet header"},
    {0xFF93, "SOD", "Start of data"},
    {0xFF94, "ISEC", "In-codestream security"},
};

// Largest magnitude bit count of an HTJ2K codestream from the MAGB field (ISO/IEC 15444-15, A.3).
unsigned Codestream_Magb_To_Bmax(unsigned magb) {
    // MAGB is a five-bit field, so the four branches cover 0 to 31: 0 gives 8, 1 to 19 give 9 to
    // 27, 20 to 30 step by four from 31 to 71, and 31 gives 74.
    if (magb == 0) return 8;
    if (magb < 20) return magb + 8;
    if (magb < 31) return 4 * magb - 49;
    return 74;
}

// The chroma text of the component sampling factors: the vertical over horizontal ratios scaled so that the
// largest reaches 4, joined by ":" and padded to three entries.
std::string Codestream_Chroma_Text(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& sampling) {
    // Chroma sampled every second pixel both ways has the ratio 1 of full sampling; the factors tell 4:2:0.
    if (sampling.size() == 3 && sampling[0].first == 1 && sampling[0].second == 1 && sampling[1].first == 2 &&
        sampling[1].second == 2 && sampling[2].first == 2 && sampling[2].second == 2)
        return "4:2:0";
    // The ratios keep component order. Three components with factors 1x1, 2x1, 2x1 give 1, 0.5,
    // 0.5, whereas 1x1, 2x2, 2x2 would give 1, 1, 1 and read as 4:4:4, hence the special case
    // above.
    std::vector<float> ratios;
    unsigned maximum = 0;
    for (const auto& [x, y] : sampling) {
        // A zero horizontal factor would divide by zero, both in the float ratio and in the
        // integer division below. The component is dropped and the padding makes up the count.
        if (x == 0) continue;
        const float ratio = static_cast<float>(y) / static_cast<float>(x);
        ratios.push_back(ratio);
        if (ratio > static_cast<float>(maximum)) maximum = y / x;
    }
    // Doubling keeps the proportions: 1, 0.5, 0.5 with maximum 1 becomes 4, 2, 2 after two rounds,
    // giving "4:2:2". The test for zero stops a loop that could never reach 4, as when no
    // component was usable.
    while (maximum != 0 && maximum < 4) {
        for (float& ratio : ratios)
            ratio *= 2;
        maximum *= 2;
    }
    // A single full-sampled component thus reads "4:0:0". Four components are not cut and give
    // four entries.
    while (ratios.size() < 3)
        ratios.push_back(0);
    std::string text;
    for (const float ratio : ratios) {
        if (!text.empty()) text += ':';
        text += vosk::Make_WideString_Float32(ratio, 0).Encode_Utf8();
    }
    return text;
}

} // namespace

// The length is tested first, so a buffer shorter than the signature is never compared.
bool Is_Jp2_Signature_Box(const std::uint8_t* bytes, std::uint64_t size) {
    static constexpr std::uint8_t Signature[8] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
    return size >= 8 && std::memcmp(bytes, Signature, 8) == 0;
}

// The cursor itself is not moved. A frame without the signature, and a wrapped one in which no
// codestream box is reached, both return the cursor, so the caller cannot tell these cases apart
// from the result.
std::uint64_t File_Jpeg::Skip_Jp2_Boxes() {
    // A frame written as a whole JP2 file (ISO/IEC 15444-1 Annex I): the codestream is the payload of its "jp2c"
    // box. Boxes are passed over by their sizes; one that runs past the buffer ends the walk.
    std::uint64_t position = Buffer_Cursor;
    if (!Is_Jp2_Signature_Box(Buffer_Data + position, Buffer_Length - position)) return position;
    while (Buffer_Length - position >= 8) {
        const std::uint8_t* const box = Buffer_Data + position;
        const std::uint64_t size = static_cast<std::uint64_t>(box[0]) << 24 | static_cast<std::uint64_t>(box[1]) << 16 |
                                   static_cast<std::uint64_t>(box[2]) << 8 | box[3];
        // The type is tested before the size because the codestream box is entered, not passed
        // over: one that declares size 0 or runs past the buffer is still found. The 8 covers the
        // four length bytes and the four type bytes.
        if (std::memcmp(box + 4, "jp2c", 4) == 0) return position + 8;
        // A size below the 8-byte header would stall the walk or land inside the same header.
        // Comparing with the bytes left, rather than adding first, keeps the position within the
        // buffer, so the unsigned subtraction in the loop condition cannot wrap.
        if (size < 8 || size > Buffer_Length - position) break;
        position += size;
    }
    return Buffer_Cursor;
}

// Gives the stream index the marker parsers fill. It has a side effect: when no stream of the
// image kind exists yet, one is created.
std::uint64_t File_Jpeg::Codestream_Stream_Position() {
    const StreamKind kind = Image_StreamKind;
    if (Count_Streams(kind) == 0) Create_Stream(kind);
    std::uint64_t position = Current_Image_StreamPos;
    // The remembered index may lie beyond the streams that exist; the last one is used then.
    if (position >= Count_Streams(kind)) position = Count_Streams(kind) - 1;
    return position;
}

// Dispatches on the marker after the table lookup, so a marker added to the switch needs a table
// row as well or its case is never reached. Listed markers without a case of their own have their
// segment skipped.
bool File_Jpeg::Read_Codestream_Payload(std::uint16_t marker) {
    const auto found = std::find_if(std::begin(Codestream_Markers), std::end(Codestream_Markers),
                                    [marker](const Codestream_Marker& entry) { return entry.Marker == marker; });
    if (found == std::end(Codestream_Markers)) return false;
    if (Trace_Active) {
        Trace_ElementInfo_Add_String(found->Short);
        Trace_ElementInfo_Add_String(found->Description);
    }
    switch (marker) {
    case 0xFF50:
        Parse_CAP();
        break;
    case 0xFF51:
        Parse_SIZ();
        break;
    case 0xFF52:
        Parse_COD();
        break;
    case 0xFF5C:
        Skip_UInt8("Sqcd - Style");
        // The step sizes that follow the style byte vary in number, so the rest of the segment is
        // taken as one block, and nothing is skipped when the style byte was all there was.
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "QCD data");
        Skip_Segment_Data();
        break;
    case 0xFF64:
        Parse_CME();
        break;
    case 0xFF93:
        Parse_SOD();
        break;
    default:
        Skip_Segment_Data();
        break;
    }
    return true;
}

// Reads the main image header and, for the first codestream only, accepts the format and fills the
// stream. The fields are read in every codestream so that the cursor advances alike.
void File_Jpeg::Parse_SIZ() {
    std::uint16_t rsiz = 0, count = 0;
    std::uint32_t width = 0, height = 0;
    Read_UInt16_BE(rsiz, "Rsiz - Capability of the codestream");
    Read_UInt32_BE(width, "Xsiz - Image size X");
    Read_UInt32_BE(height, "Ysiz - Image size Y");
    Skip_UInt32_BE("XOsiz - Image offset X");
    Skip_UInt32_BE("YOsiz - Image offset Y");
    Skip_UInt32_BE("tileW - Size of tile W");
    Skip_UInt32_BE("tileH - Size of tile H");
    Skip_UInt32_BE("XTOsiz - Upper-left tile offset X");
    Skip_UInt32_BE("YTOsiz - Upper-left tile offset Y");
    Read_UInt16_BE(count, "Components and initialize related arrays");
    std::vector<std::uint8_t> depths;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sampling;
    // Three bytes a component: the loop ends with the segment, whatever Csiz says.
    for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Initialize related array");
        std::uint8_t depth = 0, x = 0, y = 0;
        Begin_BitReading();
        Skip_Bits_UInt8(1, "Signed");
        Read_Bits_UInt8(7, depth, "BitDepth");
        End_BitReading();
        if (Trace_Active) Trace_FieldInfo_Add_UInt64(depth + 1U);
        Read_UInt8(x, "compSubsX");
        Read_UInt8(y, "compSubsY");
        Pop_Element();
        // A component cut off by the end of the segment leaves zeros in these variables; leaving
        // here keeps them out of the depth and sampling lists.
        if (!Is_Element_Usable()) break;
        // Only depths that differ from the first are added, so one entry means all components
        // agree. Stored values 7, 7, 7 leave one entry, while 7, 9, 7 leave two.
        if (depths.empty() || depth != depths.front()) depths.push_back(depth);
        sampling.emplace_back(x, y);
    }
    // The fixed fields take 36 bytes and each component 3, so three components need exactly 45.
    // Bytes left over mean that the component count and the segment length disagree.
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");

    // Parse_SOD advances these counters, so the second field of a frame and later frames do not
    // fill the stream again.
    if (Is_Element_Usable() && Frame_Count == 0 && Field_Count == 0) {
        // A frame of two fields holds two codestreams: the second repeats the main header of the first.
        if (Is_Sub_Parser && !Interlaced && (Frame_Layout == 0 || Frame_Layout == 1)) {
            // The pattern runs from the start of the buffer to the end of this segment. The search
            // starts one byte later so that the pattern cannot match itself, and it needs data
            // after the segment to find a repeat. It must come before the height is filled and
            // before Parse_SOD counts fields, as both depend on the result.
            const std::uint64_t n = Buffer_Cursor + Element_Data_Size;
            if (n < Buffer_Length && n > 0) {
                const std::uint8_t* const begin = Buffer_Data + 1;
                const std::uint8_t* const end = Buffer_Data + Buffer_Length;
                const std::boyer_moore_horspool_searcher searcher(Buffer_Data, Buffer_Data + n);
                if (std::search(begin, end, searcher) != end) Interlaced = true;
            }
        }
        Accept_Parser("JPEG 2000");
        Run_Fill("JPEG 2000");
        // A container format already filled in the general stream is kept.
        if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Format").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Format", u"JPEG 2000");
        const StreamKind kind = Image_StreamKind;
        const std::uint64_t position = Codestream_Stream_Position();
        Fill_Field_By_Name(kind, position, "Format", u"JPEG 2000");
        Fill_Field_By_Name(kind, position, "Codec", u"JPEG 2000");
        Fill_Field_By_Name_String(kind, position, "Format_Profile", Get_Jpeg2000_Rsiz_Name(rsiz));
        if (kind == StreamKind::Image) Fill_Field_By_Name(kind, position, "Codec/String", u"JPEG 2000", true);
        Fill_Field_By_Name_UInt32(kind, position, "Width", width);
        // Each codestream of an interlaced frame carries one field, so the frame is twice as high:
        // 540 lines give 1080. The 64-bit factor keeps the doubling from overflowing 32 bits.
        Fill_Field_By_Name_UInt64(kind, position, "Height", Interlaced ? 2ULL * height : height);
        if (Interlaced) Fill_Field_By_Name(kind, position, "ScanType", u"Interlaced", true);
        // The header stores the depth minus one, so 11 means 12 bits. With mixed depths no single
        // value describes the image and the field stays empty.
        if (depths.size() == 1) Fill_Field_By_Name_UInt16(kind, position, "BitDepth", depths.front() + 1U);
        const std::string chroma = Codestream_Chroma_Text(sampling);
        Fill_Field_By_Name_String(kind, position, "ChromaSubsampling", chroma);
        const vosk::WideString& profile = Query_Field_By_Name_Ref(kind, position, "Format_Profile");
        // The colour space is inferred from the profile and the chroma text, not read from the
        // codestream. Digital cinema profiles imply XYZ even inside a container; the YUV and RGB
        // guesses are made only for standalone files. Other layouts, such as "4:0:0", get none.
        if (chroma == "4:4:4" && (profile == u"D-Cinema 2k" || profile == u"D-Cinema 4k"))
            Fill_Field_By_Name(kind, position, "ColorSpace", u"XYZ");
        else if (!Is_Sub_Parser && (chroma == "4:2:0" || chroma == "4:2:2"))
            Fill_Field_By_Name(kind, position, "ColorSpace", u"YUV");
        else if (!Is_Sub_Parser && chroma == "4:4:4")
            Fill_Field_By_Name(kind, position, "ColorSpace", u"RGB");
    }
    Skip_Segment_Data();
}

// Walks the default coding style to reach the wavelet transform, from which the compression mode
// is filled for the first frame.
void File_Jpeg::Parse_COD() {
    std::uint8_t style = 0, levels = 0, transform = 0, width = 0, height = 0;
    Read_UInt8(style, "Scod - Style");
    if (Trace_Active) {
        if (style & 1) Trace_FieldInfo_Add_String("Precinct used");
        if (style & 2) Trace_FieldInfo_Add_String("Use SOP (start of packet)");
        if (style & 4) Trace_FieldInfo_Add_String("Use EPH (end of packet header)");
    }
    Skip_UInt8("Progression order");
    Skip_UInt16_BE("Number of layers");
    Skip_UInt8("Multiple component transform");
    Read_UInt8(levels, "Number of decomposition levels");
    Read_UInt8(width, "Code-blocks dimensions X (2^(n+2))");
    // The stored exponent is offset by two, so 4 means 64 pixels. The limit of 30 keeps the shift
    // at 31 or less, within a 32-bit unsigned long.
    if (Trace_Active && width < 30) Trace_FieldInfo_Add_String(std::to_string(1UL << (width + 2)) + " pixels");
    Read_UInt8(height, "Code-blocks dimensions Y (2^(n+2))");
    if (Trace_Active && height < 30) Trace_FieldInfo_Add_String(std::to_string(1UL << (height + 2)) + " pixels");
    Skip_UInt8("Style of the code-block coding passes");
    Read_UInt8(transform, "Transform");
    // Precinct sizes are present only when this style bit is set: one byte for the LL band and one
    // for each decomposition level, so 5 levels take 6 bytes.
    if (style & 1) {
        Push_Element_Named("Precinct sizes");
        Begin_BitReading();
        Skip_Bits_UInt8(4, "LL sub-band height");
        Skip_Bits_UInt8(4, "LL sub-band width");
        End_BitReading();
        for (unsigned level = 0; level < levels && Is_Element_Usable(); ++level) {
            Push_Element_Named("Decomposition level");
            Begin_BitReading();
            Skip_Bits_UInt8(4, "decomposition level height");
            Skip_Bits_UInt8(4, "decomposition level width");
            End_BitReading();
            Pop_Element();
        }
        Pop_Element();
    }
    // ISO/IEC 15444-1, table A.20: 0 is the 9-7 irreversible wavelet, 1 the 5-3 reversible one. 2, the first
    // arbitrary kernel of ISO/IEC 15444-2, is reported lossy too; the later kernel numbers say nothing.
    if (Is_Element_Usable() && Frame_Count == 0 && Field_Count == 0 && transform <= 2) {
        const std::uint64_t position = Codestream_Stream_Position();
        Fill_Field_By_Name(Image_StreamKind, position, "Compression_Mode", transform == 1 ? u"Lossless" : u"Lossy",
                           true);
    }
    Skip_Segment_Data();
}

void File_Jpeg::Parse_CAP() {
    std::uint32_t parts = 0;
    Read_UInt32_BE(parts, "Pcap - Parts containing extended capabilities");
    // Each set bit is followed by one 16-bit field, in ascending order of part number. Walking
    // down from the highest bit, which stands for part 1, meets the fields in that order.
    for (int bit = 31; bit >= 0 && Is_Element_Usable(); --bit) {
        if (!(parts >> bit & 1)) continue;
        // Bit 31 gives part 1 and bit 17 gives part 15, the high-throughput block coder, so a Pcap
        // of 0x00020000 announces part 15 alone.
        const unsigned part = 32U - static_cast<unsigned>(bit);
        Push_Element_Named(("ISO/IEC 15444-" + std::to_string(part)).c_str());
        if (part == 15) {
            std::uint8_t irreversible = 0, magb = 0;
            // The bit reads add up to 16, the whole field of this part, so the next part starts
            // aligned.
            Begin_BitReading();
            Skip_Bits_UInt8(2, "HTONLY HTDECLARED MIXED");
            Skip_Bits_UInt8(1, "MULTIHT");
            Skip_Bits_UInt8(1, "RGN");
            Skip_Bits_UInt8(1, "HETEROGENEOUS");
            Skip_Bits_UInt8(5, "Reserved");
            Read_Bits_UInt8(1, irreversible, "HTIRV");
            Read_Bits_UInt8(5, magb, "MAGB");
            End_BitReading();
            if (Trace_Active) Trace_FieldInfo_Add_UInt64(Codestream_Magb_To_Bmax(magb), "Bmax");
            // Without this test a missing field would leave the flag at 0 and be reported as
            // lossless.
            if (Is_Element_Usable()) {
                const std::uint64_t position = Codestream_Stream_Position();
                Fill_Field_By_Name(Image_StreamKind, position, "Compression_Mode",
                                   irreversible ? u"Lossy" : u"Lossless", true);
            }
        } else {
            // The field of another part still has to be consumed, or the following parts would be
            // read two bytes too early.
            Skip_UInt16_BE("(Unknown)");
        }
        Pop_Element();
    }
    Skip_Segment_Data();
}

// Registration 1 marks text and 0 binary data. Text is stored as it is; anything else yields at
// most a placeholder.
void File_Jpeg::Parse_CME() {
    std::uint16_t registration = 0;
    Read_UInt16_BE(registration, "Registration");
    // Some writers mark their text comment as binary.
    if (registration != 1 && Element_Data_Size > 15 && Getter_Bytes_Left() >= 8 &&
        std::memcmp(Getter_Position(), "Created ", 8) == 0)
        registration = 1;
    // Inside a container the comment belongs to the image stream, since the general stream
    // describes the container; for a standalone file it goes to the general stream.
    const StreamKind kind = Is_Sub_Parser ? Image_StreamKind : StreamKind::General;
    const std::uint64_t position = Is_Sub_Parser ? Codestream_Stream_Position() : 0;
    // A segment too short for the registration field gives 0 here instead of a wrapped unsigned
    // difference.
    const std::uint64_t rest = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    if (registration == 1) {
        std::string text;
        Read_Bytes_AsString(rest, text, "Comment");
        if (Is_Element_Usable()) {
            const std::string present = Query_Field_By_Name_Ref(kind, position, "Comment").Encode_Utf8();
            // True when the new text begins with the comment already present, as when "Created by
            // A" is followed by "Created by A, v2". An empty field counts as a prefix too, and a
            // text shorter than the present one does not match.
            const bool extends = text.compare(0, present.size(), present) == 0;
            Fill_Field_By_Name_Text(kind, position, "Comment", text.data(), text.size(), true, extends);
        }
    } else {
        Skip_Bytes(rest, "Comment");
        // A placeholder is written only if no comment segment came before, so it does not add to a
        // text comment.
        if (!Comment_Filled && Is_Element_Usable())
            Fill_Field_By_Name(kind, position, "Comment", registration == 0 ? u"(Binary)" : u"(Unknown)");
    }
    Comment_Filled = true;
}

// Closes the header part of a codestream: counts the remaining bytes into the image size, then
// counts the field or frame. The field count it leaves behind is what stops Parse_SIZ and
// Parse_COD from filling again.
void File_Jpeg::Parse_SOD() {
    In_Entropy_Data = true;
    // An unknown size stays unknown; adding to -1 would turn it into a plausible but wrong number.
    if (Codestream_Size != -1) {
        // Everything from this marker to the end of the data belongs to the image.
        const std::uint64_t start = Source_Offset + Buffer_Cursor - Header_Size;
        std::uint64_t end = Source_Offset + Buffer_Length;
        // A sub-parser's image ends with its buffer, while a standalone file runs to the end of
        // the source, much of which may not be buffered yet. With a marker at 1000 and a source of
        // 5000 bytes, 4000 are added.
        if (!Is_Sub_Parser) end = Source_Size;
        // The source size may be unknown, and an end before the start would wrap the unsigned
        // difference.
        if (end == No_Value || end < start)
            Codestream_Size = -1;
        else
            Codestream_Size += static_cast<std::int64_t>(end - start);
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    if (Interlaced) {
        // The parity is taken before the increment: count 0 is a first field and returns with no
        // frame counted, count 1 is the second and completes the frame. Finishing early therefore
        // waits for both fields.
        const bool first_field = Field_Count % 2 == 0;
        ++Field_Count;
        ++Fields_In_Block;
        if (first_field) return;
    }
    ++Frame_Count;
    ++Frames_In_Block;
    // An unknown frame number must stay unknown, as incrementing the marker value would make it
    // look like a real one.
    if (Frame_Number != No_Value) ++Frame_Number;
    // Below full parse speed one complete frame is enough, since the stream fields are filled from
    // the first frame only.
    if (Per_File_Config && Per_File_Config->Get_File_ParseSpeed() < 1) Request_Finish("JPEG 2000");
}

} // namespace orbicle
