/*
 * Walks the 16-bit tag and 16-bit value pairs of a frame, keeps the values that describe the
 * picture, and resolves them into stream fields. Explicit tags take precedence, then defaults
 * implied by the encoded format, then the row of the input format table. This ranking works
 * because 0 means "not known yet" and each later source fills only what is still 0. Only the first
 * accepted frame is described; later ones are walked and consumed.
 */
#include "parsers/video/intra/File_CineForm.h"

#include "WideString.h"

namespace orbicle {

namespace {

// The index is the tag number, so gaps need their null entries: removing one would shift the names
// after it. The size is repeated as 129 in CineForm_Tag_Name, and the two must change together.
constexpr const char* CineForm_Tag_Names[129] = {
    "Padding",
    "SampleType",
    "SampleIndexTable",
    "SampleIndexEntry",
    "BitstreamMarker",
    "VersionMajor",
    "VersionMinor",
    "VersionRevision",
    "VersionEdit",
    "SequenceFlags",
    "TransformType",
    "NumFrames",
    "NumChannels",
    "NumWavelets",
    "NumSubbands",
    "NumSpatial",
    "FirstWavelet",
    "ChannelByteSize",
    "GroupTrailer",
    "ImageType",
    "ImageWidth",
    "ImageHeight",
    "ImageFormat",
    "ImageIndex",
    "ImageTrailer",
    "LowpassSubband",
    "NumLevels",
    "LowpassWidth",
    "LowpassHeight",
    "MarginTop",
    "MarginBottom",
    "MarginLeft",
    "MarginRight",
    "PixelOffset",
    "Quantization",
    "PixelDepth",
    "LowpassTrailer",
    "WaveletType",
    "WaveletNumber",
    "WaveletLevel",
    "NumBands",
    "HighpassWidth",
    "HighpassHeight",
    "LowpassBorder",
    "HighpassBorder",
    "LowpassScale",
    "LowpassDivisor",
    "HighpassTrailer",
    "BandNum",
    "BandWidth",
    "BandHeight",
    "BandSubband",
    "BandEncoding",
    "BandQuantization",
    "BandScale",
    "BandHeader",
    "BandTrailer",
    "NumZeroValues",
    "NumZeroTrees",
    "NumPositives",
    "NumNegative",
    "ZeroNodes",
    "ChannelNumber",
    "InterlacedFlags",
    "ProtectionFlags",
    "PixtureAspectRatioX",
    "PixtureAspectRatioY",
    "SubBand",
    "SampleFlags",
    "FrameNumber",
    "Precision",
    "InputFormat",
    "BandCodingFlags",
    "InputColorspace",
    "PeakLevel",
    "PeakTableOffsetLow",
    "PeakTableOffsetHigh",
    "TagSampleEnd",
    "TagCount",
    "TagVersion",
    "QualityLow",
    "QualityHigh",
    "BandSecondPass",
    "PrescaleTable",
    "EncodedFormat",
    "DisplayHeight",
    "DisplayWidth",
    "DisplayOffsetX",
    "DisplayOffsetY",
    "ColorSpaceOld",
    "ColorSpaceOld3pt3",
    "EncodedChannels",
    "EncodedChannelNum",
    "EncodedChannelQuality",
    "Skip",
    "PresentationHeight",
    "PresentationWidth",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "BitsPerComponent",
    "MaxBitsPerComponent",
    nullptr,
    "ChannelWidth?",
    "ChannelHeight?",
    "PatternWidth",
    "PatternHeight",
    "ComponentsPerSample",
    "PrescaleShift/AlphaSampling",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "LayerCount",
    "LayerNumber",
    "LayerPattern",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "NOP",
};

const char16_t* CineForm_Colour_Model_Name(std::uint8_t model) {
    return model == 1 ? u"RGB" : model == 2 ? u"YUV" : model == 3 ? u"RGGB" : u"";
}

// The high digit is the pattern width and the low digit its height: 0x21 is 2 wide and 1 high,
// 4:2:2. Patterns without a case, such as 0x11, give an empty text.
const char16_t* CineForm_Pattern_Name(std::uint8_t pattern) {
    switch (pattern) {
    case 0x21:
        return u"4:2:2";
    case 0x22:
        return u"4:2:0";
    case 0x41:
        return u"4:1:1";
    case 0x44:
        return u"4:1:0";
    default:
        return u"";
    }
}

} // namespace

// Fallback properties by input format code. A 0 in a row leaves that property undetermined, as
// with the bit depth of code 100.
const CineForm_Input_Format CineForm_Input_Formats[29] = {
    {1, 2, 0x21, 3, 8},    {2, 2, 0x21, 3, 8},   {3, 2, 0x21, 3, 8},  {7, 1, 0, 3, 8},     {8, 1, 0, 3, 8},
    {9, 1, 0, 3, 8},       {10, 2, 0x21, 3, 10}, {16, 2, 0x22, 3, 8}, {17, 2, 0x22, 3, 8}, {30, 1, 0, 4, 16},
    {32, 1, 0, 4, 8},      {33, 2, 0x21, 3, 8},  {35, 2, 0, 4, 8},    {36, 2, 0, 4, 8},    {100, 3, 0, 4, 0},
    {101, 3, 0, 4, 8},     {102, 3, 0, 4, 10},   {103, 3, 0, 4, 10},  {104, 3, 0, 4, 16},  {105, 3, 0, 4, 12},
    {120, 1, 0, 3, 16},    {121, 1, 0, 4, 16},   {122, 1, 0, 3, 10},  {123, 1, 0, 3, 10},  {128, 1, 0, 3, 10},
    {129, 2, 0x21, 3, 10}, {130, 2, 0, 4, 16},   {131, 2, 0, 4, 10},  {132, 1, 0, 4, 16},
};

// Both a gap in the table and a number above it give null, and the caller then labels the element
// with the tag number instead.
const char* CineForm_Tag_Name(std::uint16_t tag) {
    return tag < 129 ? CineForm_Tag_Names[tag] : nullptr;
}

File_CineForm::File_CineForm() {
    Blocks_Are_Whole = true; // one frame per buffer
    Value_Origin = 1;
}

void File_CineForm::Populate_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"CineForm");
}

void File_CineForm::Parse_Whole_Buffer() {
    if (Element_Data_Size == 0) return;
    std::uint16_t width = 0, height = 0, aspect_x = 0, aspect_y = 0, bit_depth = 0, channels = 0, input_format = 0,
                  encoded_format = 0, pattern_width = 0, pattern_height = 0;
    // Starts at -1 since 0 is a valid flags value with a different meaning: it reports interlaced,
    // while a missing tag reports progressive.
    std::int32_t sample_flags = -1;
    // The channels that a SampleIndexTable lists hold coefficients, not tags: the walk stops where they begin.
    std::uint64_t walk_end = Element_Data_Size;
    // One tag and value pair takes 4 bytes, so a shorter remainder ends the walk.
    while (walk_end - Element_Read_Offset >= 4 && Is_Element_Usable()) {
        std::uint16_t tag = 0, value = 0;
        Push_Element();
        Read_UInt16_BE(tag, "Tag");
        Read_UInt16_BE(value, "Value");
        // Tags with the top bit set are stored negated: 0xFFEC becomes 20 and is then handled as
        // the image width.
        if (tag & 0x8000) tag = static_cast<std::uint16_t>(-tag);
        // This test comes before the 0x4000 one, so a tag with both bits set counts as large.
        if (tag & 0x2000) {
            Label_Element("Large");
            if (Trace_Active) Trace_ElementInfo_Add_UInt8(static_cast<std::uint8_t>(tag >> 8));
            // The low byte of the tag extends the value to a 24-bit count of 4-byte units: tag
            // 0x2001 with value 2 skips 65538 x 4 = 262152 bytes. Without the cast the
            // multiplication would run in 32 bits or less.
            Skip_Bytes((static_cast<std::uint64_t>(tag & 0xFF) << 16 | value) * 4, "Data");
        } else if (tag & 0x4000) {
            Label_Element("Small");
            if (Trace_Active) Trace_ElementInfo_Add_UInt16(tag);
            Skip_Bytes(static_cast<std::uint64_t>(value) * 4, "Data");
        } else {
            if (const char* name = CineForm_Tag_Name(tag))
                Label_Element(name);
            else
                Label_Element_Wide(vosk::Make_WideString_Int64u(tag));
            if (Trace_Active) Trace_ElementInfo_Add_UInt16(value);
            switch (tag) {
            // The value is the number of 32-bit sizes that follow. In a 10000-byte frame, sizes of
            // 4000, 2000 and 2000 add up to 8000, so the walk ends at offset 2000.
            case 2: {
                std::uint64_t sum = 0;
                for (std::uint16_t i = 0; i < value && Is_Element_Usable(); ++i) {
                    std::uint32_t size = 0;
                    Read_UInt32_BE(size, "Offset");
                    sum += size;
                }
                // A sum larger than the frame, or one that would place the end before the current
                // offset, is ignored. Otherwise the unsigned subtraction in the loop condition
                // would wrap around.
                if (Is_Element_Usable() && sum <= Element_Data_Size && Element_Data_Size - sum >= Element_Read_Offset)
                    walk_end = Element_Data_Size - sum;
                break;
            }
            case 12:
                channels = value;
                break;
            case 20:
                width = value;
                break;
            case 21:
                // Tag 21 only fills a gap while tag 85 overwrites, so the display height wins in
                // either order: 1088 here and 1080 there give 1080.
                if (height == 0) height = value;
                break;
            case 65:
                aspect_x = value;
                break;
            case 66:
                aspect_y = value;
                break;
            case 68:
                sample_flags = value;
                break;
            case 70:
                // Same ranking as for the height: tag 101 overwrites this precision wherever it
                // appears.
                if (bit_depth == 0) bit_depth = value;
                break;
            case 71:
                input_format = value;
                break;
            case 84:
                encoded_format = value;
                break;
            case 85:
                height = value;
                break;
            case 101:
                bit_depth = value;
                break;
            case 106:
                pattern_width = value;
                break;
            case 107:
                pattern_height = value;
                break;
            default:
                break;
            }
        }
        Pop_Element();
    }
    if (Is_Element_Usable() && walk_end < Element_Data_Size) Skip_Bytes(Element_Data_Size - walk_end, "Data");
    // A frame that could not be read in full ends the parsing without acceptance, so no fields are
    // filled from partial values.
    if (!Is_Element_Usable()) {
        Element_Read_Offset = Element_Data_Size;
        Request_Finish();
        return;
    }
    Element_Read_Offset = Element_Data_Size;
    if (Is_Accepted()) return;
    Accept_Parser("CineForm");

    if (width) Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", width);
    if (height) Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", height);
    Fill_Field_By_Name(StreamKind::Video, 0, "ScanType",
                       sample_flags < 0 || (sample_flags & 1) ? u"Progressive" : u"Interlaced");
    // Model numbers are those of CineForm_Colour_Model_Name, with 0 for unknown.
    std::uint8_t model = 0;
    switch (encoded_format) {
    case 1:
        model = 2;
        // Format 1 implies a 2 x 1 pattern, reported as 4:2:2, but only if neither pattern tag
        // gave a value.
        if (pattern_width == 0 && pattern_height == 0) {
            pattern_width = 2;
            pattern_height = 1;
        }
        if (bit_depth == 0) bit_depth = 10;
        break;
    case 2:
        model = 3;
        if (bit_depth == 0) bit_depth = 16;
        break;
    case 3:
        model = 1;
        if (bit_depth == 0) bit_depth = 12;
        break;
    case 4:
        model = 1;
        // Four channels here lead to the "A" appended below, giving "RGBA"; format 5 gives "YUVA"
        // the same way. Neither format implies a bit depth, so that is left to the tags or the
        // input format table.
        if (channels == 0) channels = 4;
        break;
    case 5:
        model = 2;
        if (channels == 0) channels = 4;
        break;
    default:
        break;
    }
    std::uint8_t pattern = 0;
    // Both sides must be at most 4, so each fits its own hexadecimal digit: 2 and 1 give 0x21.
    // Larger values leave the pattern at 0, open to the table.
    if (pattern_width <= 4 && pattern_height <= 4)
        pattern = static_cast<std::uint8_t>(pattern_width * 16 + pattern_height);
    if (input_format != 0)
        for (const CineForm_Input_Format& row : CineForm_Input_Formats)
            if (row.Code == input_format) {
                // With encoded format 3 and input format 120, the model stays 1 and the depth
                // stays 12 unless tagged, although the row says 16; only an unknown channel count
                // is taken from it, as 3.
                if (model == 0) model = row.Colour_Model;
                if (pattern == 0) pattern = row.Chroma_Pattern;
                if (channels == 0) channels = row.Channel_Count;
                if (bit_depth == 0) bit_depth = row.Bit_Depth;
                break;
            }
    vosk::WideString space = CineForm_Colour_Model_Name(model);
    // RGGB is excluded because its table rows also have four channels, and an unknown model
    // because it would leave a lone "A".
    if (channels == 4 && model != 3 && model != 0) space += u'A';
    Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", space);
    if (bit_depth) Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "BitDepth", bit_depth);
    Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", CineForm_Pattern_Name(pattern));
    // A zero on either side means the ratio is unknown, and skipping it also avoids dividing by
    // zero; 16 and 9 give about 1.778.
    if (aspect_x && aspect_y)
        Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio",
                                 static_cast<float>(aspect_x) / static_cast<float>(aspect_y), 3);
    Run_Fill("CineForm");
    Request_Finish("CineForm");
}

} // namespace orbicle
