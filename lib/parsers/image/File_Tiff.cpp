/*
 * Checks the TIFF header and, once the directories have been collected, turns them into Image
 * streams and tests whether the file is complete. Conclude_Streams settles the format name, gives
 * IFD0 the first Image stream and the Sub IFDs and pages the next ones, and hands each directory
 * to Fill_Image_Directory. After the File_Exif conclusion, Check_Strips compares the furthest
 * known data with the file size. The directories are shared state that must be complete before
 * this starts.
 */
#include "parsers/image/File_Tiff.h"

#include "parsers/image/Exif_Names.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace orbicle {

namespace {

// Directory values are kept as decimal text; a text that is not a number gives 0.
double Value_Number(const vosk::WideString& text) {
    const std::string bytes = text.Encode_Utf8();
    if (bytes.empty()) return 0;
    const double value = std::strtod(bytes.c_str(), nullptr);
    return std::isfinite(value) ? value : 0;
}

// Negative values give 0, 2.5 rounds to 3, and values of 2^64 or above are held at the largest
// integer.
std::uint64_t Value_Integer(const vosk::WideString& text) {
    const double value = Value_Number(text);
    if (!(value >= 0)) return 0;
    if (value >= 18446744073709551615.0) return 0xFFFFFFFFFFFFFFFFu;
    return static_cast<std::uint64_t>(std::llround(value));
}

vosk::WideString List_Text(const vosk::WideStringList& list) {
    return list.size() == 1 ? list[0] : list.Join_Text();
}

} // namespace

// The result is never null: the empty string means no alpha channel, and the caller tests its
// first character.
const char* Get_Tiff_Extra_Samples_Name(std::uint32_t value) {
    // TIFF 6.0, ExtraSamples: 1 associated alpha, 2 unassociated alpha; both are an alpha channel.
    return value == 1 || value == 2 ? "A" : "";
}

File_Tiff::File_Tiff() {
    Parser_Label = "TIFF";
    Read_By_Jumps = true;
    Chain_Of_Pages = true;
}

// The byte-order mark and a first directory offset that lies in the file.
bool File_Tiff::Test_File_Header() {
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const bool little = held >= 4 && bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 0x2A && bytes[3] == 0;
    const bool big = held >= 4 && bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 0x2A;
    if (held >= 4 && !little && !big) {
        Reject_Parser("TIFF");
        return false;
    }
    if (held < 8) return false;
    // Each byte order needs its own assembly: 08 00 00 00 after "II" and 00 00 00 08 after "MM"
    // both give offset 8.
    const std::uint32_t offset =
        little ? static_cast<std::uint32_t>(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24)
               : static_cast<std::uint32_t>(bytes[4] << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7]);
    // A directory needs at least its 2-byte count inside the file.
    if (offset < 8 || (Source_Size != No_Value && (Source_Size < 2 || offset > Source_Size - 2))) {
        Reject_Parser("TIFF");
        return false;
    }
    return true;
}

void File_Tiff::Conclude_Streams() {
    // Has to come before the TIFF default, which is written only while the format is still empty.
    if (Find_Value(Exif_Kind_Ifd0, 0xC612)) Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DNG");
    if (Query_Field_By_Name(StreamKind::General, 0, "Format").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"TIFF");
    // IFD0 is written to position 0 below, so a stream must exist even if the walk made none.
    if (Count_Streams(StreamKind::Image) == 0) Create_Stream(StreamKind::Image);
    Fill_Image_Directory(Directory_Of(Exif_Kind_Ifd0), 0);
    // The Sub IFDs of IFD0, then the pages in chain order, come right after IFD0, before the thumbnails made
    // during the walk. A reduced-resolution copy in the chain is not a page.
    std::vector<const Tag_Values*> images;
    for (const std::uint8_t kind : {Exif_Kind_Sub_Ifd, Exif_Kind_Sub_Ifd_2, Exif_Kind_Sub_Ifd_3})
        if (const Tag_Values* directory = Directory_Of(kind); directory && !directory->empty())
            images.push_back(directory);
    for (const Tag_Values& page : Page_Values)
        if (!page.empty() && !Is_Reduced_Resolution(page)) images.push_back(&page);
    // Position 0 belongs to IFD0. With one Sub IFD and two pages the new streams take 1, 2 and 3.
    std::uint64_t next_position = 1;
    for (const Tag_Values* directory : images) {
        const std::uint64_t position = Create_Stream(StreamKind::Image, next_position++);
        // No stream could be made at this position, so the remaining directories are left out.
        if (position == No_Value) break;
        Fill_Image_Directory(directory, position);
    }
    File_Exif::Conclude_Streams();
    Check_Strips();
}

// Fills one Image stream from one directory. The order matters inside: the density text reads back
// the density fields, and the alpha suffix extends the colour space set earlier.
void File_Tiff::Fill_Image_Directory(const Tag_Values* directory, std::uint64_t position) {
    const StreamKind image = StreamKind::Image;
    const vosk::WideString endianness = Little_Endian ? u"Little" : u"Big";
    Fill_Field_By_Name(image, position, "Format_Settings", endianness);
    Fill_Field_By_Name(image, position, "Format_Settings_Endianness", endianness);

    // Gives the first value of a tag, or null if the tag is missing or has no values. The pointer
    // leads into the directory itself, so nothing is copied.
    const auto first = [directory](std::uint16_t tag) -> const vosk::WideString* {
        const vosk::WideStringList* list = Find_Value(directory, tag);
        return list && !list->empty() ? &(*list)[0] : nullptr;
    };
    // Only the lowest bit counts: 1 and 3 mark a thumbnail, 2 does not.
    if (const vosk::WideString* value = first(0x00FE); value && (Value_Integer(*value) & 1))
        Fill_Field_By_Name(image, position, "Type", u"Thumbnail");
    if (const vosk::WideString* value = first(0x0100)) Fill_Field_By_Name(image, position, "Width", *value);
    if (const vosk::WideString* value = first(0x0101)) Fill_Field_By_Name(image, position, "Height", *value);
    if (const vosk::WideStringList* list = Find_Value(directory, 0x0102); list && !list->empty()) {
        // Works on a copy because equal depths are cut to one: 8, 8, 8 gives "8", while 5, 6, 5
        // keeps all three values.
        vosk::WideStringList depths = *list;
        bool same = true;
        for (const vosk::WideString& depth : depths)
            same = same && depth == depths[0];
        if (same) depths.resize(1);
        Fill_Field_By_Name(image, position, "BitDepth", List_Text(depths));
    }
    if (const vosk::WideString* value = first(0x0103)) {
        const std::uint64_t code = Value_Integer(*value);
        vosk::WideString name;
        // The clamp keeps a code above 32 bits from wrapping round to a small one that has a name.
        name.Decode_Utf8(
            Get_Tiff_Compression_Name(static_cast<std::uint32_t>(std::min<std::uint64_t>(code, 0xFFFFFFFFu))));
        Fill_Field_By_Name(image, position, "Format", name);
        Fill_Field_By_Name(image, position, "Codec", name);
        // Codes whose data is restored exactly, the general-purpose compressors (Deflate, LZMA2, Zstd) among them.
        static const std::uint64_t Lossless_Codes[] = {1, 2, 3, 5, 8, 32773, 32946, 34925, 34926, 50000};
        // A code outside the list gets no compression mode at all, rather than being called lossy.
        if (std::find(std::begin(Lossless_Codes), std::end(Lossless_Codes), code) != std::end(Lossless_Codes))
            Fill_Field_By_Name(image, position, "Compression_Mode", u"Lossless");
    }
    if (const vosk::WideString* value = first(0x0106)) {
        static const char16_t* const Color_Spaces[] = {u"Y",    u"Y",   u"RGB", u"RGB",   u"A",
                                                       u"CMYK", u"YUV", u"",    u"CIELAB"};
        const std::uint64_t code = Value_Integer(*value);
        // The index is checked first, then the entry: code 5 gives CMYK, while 7 has an empty
        // entry and 9 lies past the table, so both leave the field unset.
        if (code < std::size(Color_Spaces) && *Color_Spaces[code])
            Fill_Field_By_Name(image, position, "ColorSpace", vosk::WideString(Color_Spaces[code]));
    }
    const vosk::WideString* x = first(0x011A);
    const vosk::WideString* y = first(0x011B);
    if (x) {
        Fill_Field_By_Name(image, position, "Density_X", *x);
        Set_Field_Options(image, position, "Density_X", "N NT");
    }
    if (y) {
        Fill_Field_By_Name(image, position, "Density_Y", *y);
        Set_Field_Options(image, position, "Density_Y", "N NT");
    }
    // Code 2 gives dpi and 3 dpcm, other non-zero codes are shown as their number, and 0 leaves
    // the unit empty, which also suppresses the density text. A missing tag counts as dpi, but
    // only if a density is present.
    vosk::WideString unit;
    if (const vosk::WideString* value = first(0x0128)) {
        const std::uint64_t code = Value_Integer(*value);
        if (code == 2)
            unit = u"dpi";
        else if (code == 3)
            unit = u"dpcm";
        else if (code != 0)
            unit = *value;
    } else if (x || y) {
        unit = u"dpi";
    }
    if (!unit.empty()) {
        Fill_Field_By_Name(image, position, "Density_Unit", unit);
        Set_Field_Options(image, position, "Density_Unit", "N NT");
    }
    if ((x || y) && !unit.empty()) {
        const vosk::WideString density_x = Query_Field_By_Name(image, position, "Density_X");
        const vosk::WideString density_y = Query_Field_By_Name(image, position, "Density_Y");
        // 300 and 300 give "300 dpi", 300 and 150 give "300x150 dpi", and a lone vertical 72 gives
        // "?x72 dpi".
        vosk::WideString text = density_x.empty() ? vosk::WideString(u"?") : density_x;
        if (density_x != density_y) text += u"x" + (density_y.empty() ? vosk::WideString(u"?") : density_y);
        Fill_Field_By_Name(image, position, "Density/String", text + u" " + unit);
    }
    // Skipped for DNG. The value is taken from IFD0 whichever directory is being filled, so every
    // pass writes the same text.
    if (Query_Field_By_Name(StreamKind::General, 0, "Format") == u"TIFF") {
        if (const vosk::WideStringList* software = Find_Value(Exif_Kind_Ifd0, 0x0131); software && !software->empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application_Name", List_Text(*software), true);
    }
    if (const vosk::WideString* value = first(0x0152)) {
        const char* suffix = Get_Tiff_Extra_Samples_Name(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(Value_Integer(*value), 0xFFFFFFFFu)));
        if (*suffix) {
            // Needs the colour space already filled: "RGB" with extra sample 1 or 2 becomes
            // "RGBA". The text written contains the earlier value in full.
            vosk::WideString color_space = Query_Field_By_Name(image, position, "ColorSpace");
            color_space += vosk::WideString().Decode_Utf8(suffix);
            Fill_Field_By_Name(image, position, "ColorSpace", color_space, true);
        }
    }
}

// The file must reach past the last strip of every page (and every value and directory stored out of line).
void File_Tiff::Check_Strips() {
    // Without a known size there is nothing to compare with, and a sub-parser leaves the check
    // out.
    if (Source_Size == No_Value || Is_Sub_Parser) return;
    std::uint64_t expected = Expected_Size;
    // Raises the running end across directories. With 500 expected, offsets 1000 and 2000 and
    // counts 1000 and 700, the last strip wins and the end becomes 2700; a file of 2500 bytes is
    // then reported as truncated.
    const auto extend = [&expected](const Tag_Values* directory) {
        std::size_t last = 0;
        bool found = false;
        if (const vosk::WideStringList* offsets = Find_Value(directory, 0x0111)) {
            for (std::size_t k = 0; k < offsets->size(); ++k) {
                const std::uint64_t offset = Value_Integer((*offsets)[k]);
                if (offset > expected) {
                    expected = offset;
                    last = k;
                    found = true;
                }
            }
        }
        // No strip starts beyond what is already expected, so this directory does not change the
        // end.
        if (!found) return;
        const vosk::WideStringList* counts = Find_Value(directory, 0x0117);
        // Without a matching byte count, the strip's offset alone remains the expected end.
        if (!counts || last >= counts->size()) return;
        const std::uint64_t count = Value_Integer((*counts)[last]);
        // Saturates instead of wrapping, because a wrapped sum would be small and hide the
        // truncation.
        expected = count > 0xFFFFFFFFFFFFFFFFu - expected ? 0xFFFFFFFFFFFFFFFFu : expected + count;
    };
    extend(Directory_Of(Exif_Kind_Ifd0));
    for (const Tag_Values& page : Page_Values)
        extend(&page);
    if (expected > Source_Size) Report_Truncated_File(expected, false, "TIFF");
}

} // namespace orbicle
