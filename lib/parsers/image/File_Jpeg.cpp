/*
 * Walks the marker segments of JPEG images and JPEG 2000 codestreams, describes the image from its
 * frame header and hands embedded metadata to other parsers. Each segment is one element: the
 * header method reads marker and length, the payload method dispatches on the marker. A scan
 * header switches to entropy-coded data, which form one element up to the end marker. Application
 * segments leave sub-parsers and lists of further images in members, which are merged into the
 * streams when an image is completed. The image's byte count builds up on the way, with -1 for
 * unknown. A file parser then jumps forward to each further image.
 */
#include "parsers/image/File_Jpeg.h"

#include "config/Analysis_Config.h"
#include "framework/Nested_Analysis.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/image/File_C2pa.h"
#include "parsers/image/File_Exif.h"
#include "parsers/image/File_GainMap.h"
#include "parsers/image/File_Icc.h"
#include "parsers/image/File_Psd.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace orbicle {

namespace {

// The largest buffer the parser takes: one whole frame, or one whole image file of a sequence.
constexpr std::uint64_t Jpeg_Maximum_Buffer = 0x4000000;

// The identifiers of XMP packets and Extended XMP chunks in APP1 (Adobe XMP, storage in JPEG files),
// with their terminating NUL.
constexpr char Xmp_Signature[] = "http://ns.adobe.com/xap/1.0/";
constexpr char Extended_Xmp_Signature[] = "http://ns.adobe.com/xmp/extension/";
// ISO 21496-1 gain-map metadata in APP2.
constexpr char Gain_Map_Signature[] = "urn:iso:std:iso:ts:21496:-1";

constexpr std::uint16_t Marker_SOI = 0xFFD8;
constexpr std::uint16_t Marker_EOI = 0xFFD9;

// Markers without a length field (T.81 table B.1): TEM, the reserved FF30-FF3F, SOC, SOD, RSTn, SOI and EOI.
bool Has_No_Length(std::uint16_t marker) {
    // For these the element is just the two marker bytes; reading a length would swallow the
    // beginning of the next marker or of the data.
    return marker == 0xFF01 || (marker >= 0xFF30 && marker <= 0xFF3F) || marker == 0xFF4F || marker == 0xFF93 ||
           (marker >= 0xFFD0 && marker <= 0xFFD9);
}

// The caller must make sure that two bytes are there.
std::uint16_t Read_Be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// The bytes of the current segment after the read position (held bytes only).
std::uint64_t Segment_Rest(const File__Analyze& parser) {
    // The smaller of the segment's size and the held bytes limits the result: a segment of 100
    // bytes of which 60 are held and 10 are read leaves 50. Past the end the result is 0 rather
    // than a wrapped difference.
    const std::uint64_t held =
        parser.Buffer_Length > parser.Buffer_Cursor ? parser.Buffer_Length - parser.Buffer_Cursor : 0;
    const std::uint64_t end = std::min(parser.Element_Data_Size, held);
    return end > parser.Element_Read_Offset ? end - parser.Element_Read_Offset : 0;
}

// The segment holds the bytes at the given distance from the read position.
bool Segment_Has_At(const File__Analyze& parser, std::uint64_t distance, const char* text, std::size_t count) {
    // The distance is checked before it is subtracted, so the difference cannot wrap. The count is
    // explicit and the comparison is bytewise, so a signature can be matched together with its
    // terminating NUL.
    const std::uint64_t rest = Segment_Rest(parser);
    return rest >= distance && rest - distance >= count &&
           std::memcmp(parser.Buffer_Data + parser.Buffer_Cursor + parser.Element_Read_Offset + distance, text,
                       count) == 0;
}

// Uses the low four bits only, so callers may pass a shifted marker unmasked: 0xFFD8 >> 4 gives
// 'D'.
char Hex_Digit(unsigned value) {
    return "0123456789ABCDEF"[value & 0x0F];
}

// Short name and description of a marker handled generically or by the frame and scan handlers; null when the
// marker is not one of T.81's.
struct Marker_Names {
    std::string Short;
    std::string Description;
};

// False also for the application, comment and JPGn markers, which Read_Element_Payload tells apart
// afterwards. 0xFFC2, for instance, gives "SOF2" and "Progressive DCT (Huffman)".
bool Get_Marker_Names(std::uint16_t marker, Marker_Names& names) {
    static const char* const Sof_Descriptions[16] = {
        "Baseline DCT (Huffman)",
        "Extended sequential DCT (Huffman)",
        "Progressive DCT (Huffman)",
        "Lossless (sequential) (Huffman)",
        "Define Huffman Tables",
        "Differential sequential DCT (Huffman)",
        "Differential progressive DCT (Huffman)",
        "Differential lossless (sequential) (Huffman)",
        "Reserved for JPEG extensions",
        "Extended sequential DCT (Arithmetic)",
        "Progressive DCT (Arithmetic)",
        "Lossless (sequential) (Arithmetic)",
        "Define Arithmetic Coding",
        "Differential sequential DCT (Arithmetic)",
        "Differential progressive DCT (Arithmetic)",
        "Differential lossless (sequential) (Arithmetic)",
    };
    const unsigned low = marker & 0x0F;
    if (marker >= 0xFFC0 && marker <= 0xFFCF) {
        // Three markers in the middle of the SOF range are not frame headers and need names of
        // their own; the table is still indexed by the low digit for all sixteen.
        if (marker == 0xFFC4)
            names.Short = "DHT";
        else if (marker == 0xFFC8)
            names.Short = "JPG";
        else if (marker == 0xFFCC)
            names.Short = "DAC";
        else
            names.Short = std::string("SOF") + Hex_Digit(low);
        names.Description = Sof_Descriptions[low];
        return true;
    }
    if (marker >= 0xFFD0 && marker <= 0xFFD7) {
        names.Short = std::string("RST") + Hex_Digit(low);
        names.Description = "Restart Interval Termination " + std::to_string(low);
        return true;
    }
    if (marker >= 0xFF30 && marker <= 0xFF3F) {
        names.Short = std::string("RE3") + Hex_Digit(low);
        names.Description = "Reserved";
        return true;
    }
    switch (marker) {
    case 0xFF01:
        names = {"TEM", "TEM"};
        return true;
    case Marker_SOI:
        names = {"SOI", "Start Of Image"};
        return true;
    case Marker_EOI:
        names = {"EOI", "End Of Image"};
        return true;
    case 0xFFDA:
        names = {"SOS", "Start Of Scan"};
        return true;
    case 0xFFDB:
        names = {"DQT", "Define Quantization Tables"};
        return true;
    case 0xFFDC:
        names = {"DNL", "Define Number of Lines"};
        return true;
    case 0xFFDD:
        names = {"DRI", "Define Restart Interval"};
        return true;
    case 0xFFDE:
        names = {"DHP", "Define Hierarchical Progression"};
        return true;
    case 0xFFDF:
        names = {"EXP", "Expand Reference Components"};
        return true;
    default:
        return false;
    }
}

// One component of the frame header. Their order in the vector matters: the subsampling test takes
// the first as luma, the next two as chroma and a fourth as an extra plane.
struct Component {
    std::uint8_t Id;
    std::uint8_t H;
    std::uint8_t V;
};

// Colour space from the component identifiers, the JFIF and Adobe segments seen (empty: none).
const char16_t* Jpeg_Colour_Space(const std::vector<Component>& components, bool jfif, std::uint8_t adobe) {
    const std::size_t count = components.size();
    // A transform of 1 or 2 settles the matter alone, even to "none" when the number of components
    // does not fit. Other values, including 0xFF for no Adobe segment, go on to the identifiers.
    if (adobe == 1) return count == 3 ? u"YUV" : nullptr;
    if (adobe == 2) return count == 4 ? u"YUVK" : nullptr;
    // Counts how often each identifier occurs. The letter tests below ask for exact counts, so a
    // frame that repeats 'R' does not pass as RGB.
    std::uint8_t histogram[256] = {};
    for (const Component& component : components)
        if (histogram[component.Id] < 255) ++histogram[component.Id];
    const auto seen = [&histogram](char id) { return histogram[static_cast<unsigned char>(id)]; };
    // True when the identifiers run upwards from the given number without a gap: 1, 2, 3 passes
    // for 1, while 1, 2, 4 does not.
    const auto ids_are = [&components](std::uint8_t first) {
        for (std::size_t k = 0; k < components.size(); ++k)
            if (components[k].Id != first + k) return false;
        return true;
    };
    // Chroma is written either as two components 'C' or as 'C' and 'c'.
    const bool chroma_pair = seen('C') == 2 || (seen('C') == 1 && seen('c') == 1);
    switch (count) {
    case 1:
        return u"Y";
    case 2:
        return u"YA";
    case 3:
        // The tests go from explicit letters to numbering to the absence of any hint, so their
        // order decides. Identifiers 1, 2, 3 give YUV; 'R', 'G', 'B' give RGB unless a JFIF
        // segment was seen, which makes them YUV; 5, 6, 7 without JFIF or Adobe segment end as
        // RGB.
        if (!jfif && seen('R') == 1 && seen('G') == 1 && seen('B') == 1) return u"RGB";
        if (seen('Y') == 1 && chroma_pair) return u"YUV";
        if (jfif || adobe == 0) return u"YUV";
        if (ids_are(0) || ids_are(1)) return u"YUV";
        if (adobe == 0xFF) return u"RGB";
        return nullptr;
    case 4:
        // The same order as for three components: the letters come first, then JFIF, then the
        // numbering, and CMYK only after these have failed.
        if (!jfif && seen('R') == 1 && seen('G') == 1 && seen('B') == 1 && seen('A') == 1) return u"RGBA";
        if (seen('Y') == 1 && seen('A') == 1 && chroma_pair) return u"YUVA";
        if (jfif) return u"YUVA";
        if (ids_are(0) || ids_are(1)) return u"YUVA";
        if ((seen('C') == 1 && seen('M') == 1 && seen('Y') == 1 && seen('K') == 1) || adobe == 0 || adobe == 0xFF)
            return u"CMYK";
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace

// Defaulted here, after the sub-parsers' headers, because destroying an object through a
// unique_ptr needs its complete type.
File_Jpeg::~File_Jpeg() = default;

File_Jpeg::File_Jpeg() {
    Parser_Label = "JPEG";
    Stream_Id_Formats[0] = 0xC0;
    Set_Trace_Layer(8);
    Value_Origin = 1;
    Frame_Count_Counts_Frames = true;
    // Switched off by Visit_Next_Image while an image of another format is read as one element,
    // and on again by Parse_Secondary_Image.
    Must_Synchronise = true;
}

// With an unknown source size the answer is false, so a search that depends on it keeps waiting
// for data.
bool File_Jpeg::Input_Ended() const {
    return Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
}

bool File_Jpeg::Test_File_Header() {
    // Three bytes are the first marker and the FF that must begin the next one. With fewer,
    // nothing is rejected yet.
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 3) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // A JPEG 2000 codestream begins with SOC (FF4F) and the SIZ marker.
    const std::uint16_t first = Read_Be16(bytes);
    // Containers may hand over JPEG 2000 frames written as whole JP2 files; synchronisation finds their codestream.
    if (Is_Sub_Parser && Is_Jp2_Signature_Box(bytes, Buffer_Length - Buffer_Cursor)) return true;
    if ((first != Marker_SOI && first != 0xFF4F) || bytes[2] != 0xFF) {
        Reject_Parser("JPEG");
        return false;
    }
    return true;
}

bool File_Jpeg::Find_Sync() {
    // In a frame written as a whole JP2 file, FF bytes inside the boxes before the codestream
    // could pass for markers, so the boxes are passed over first.
    if (Is_Sub_Parser) Buffer_Cursor = Skip_Jp2_Boxes();
    // FF 00 is a stuffed byte of entropy-coded data, not a marker.
    while (Buffer_Cursor < Buffer_Length) {
        const void* found = std::memchr(Buffer_Data + Buffer_Cursor, 0xFF, Buffer_Length - Buffer_Cursor);
        if (!found) {
            // Without an FF in the rest, all of it is given up, so that the next call does not
            // search the same bytes again.
            Buffer_Cursor = Buffer_Length;
            break;
        }
        Buffer_Cursor = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - Buffer_Data);
        // An FF as the last held byte stays at the cursor: only the byte after it tells a marker
        // from a stuffed byte.
        if (Buffer_Length - Buffer_Cursor < 2) return false;
        if (Buffer_Data[Buffer_Cursor + 1] != 0x00) {
            In_Sync = true;
            return true;
        }
        ++Buffer_Cursor;
    }
    return false;
}

bool File_Jpeg::Check_Sync() {
    // Entropy-coded data need not begin with FF, so the marker test below would wrongly report a
    // loss of synchronisation.
    if (In_Entropy_Data) return true;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 2) return false;
    // The result and the flag say different things: false asks for more data, while true means
    // that the question is decided and In_Sync holds the answer.
    if (Buffer_Data[Buffer_Cursor] != 0xFF) In_Sync = false;
    return true;
}

// Clears what belongs to a single image, so that the JFIF or Adobe segment of one image does not
// influence the colour space of the next. 0xFF marks a missing Adobe segment because 0 is a
// transform value that a segment can carry.
void File_Jpeg::Begin_Synced_Parsing() {
    Jfif_Present = false;
    In_Entropy_Data = false;
    Comment_Filled = false;
    Codestream_Size = 0;
    Adobe_Transform = 0xFF;
}

std::int64_t File_Jpeg::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_In_File_Sequence(method, value);
}

void File_Jpeg::Declare_Streams() {
    if (Is_Sub_Parser) {
        Create_Stream(Image_StreamKind);
    } else {
        Detect_File_Sequence(24, vosk::WideString(), false);
        // Several files, or a file that another one refers to, are frames of a video. The kind has
        // to be settled before the stream is created, since the later fills and imports all go by
        // Image_StreamKind. For several files the number of files is the frame count.
        const std::uint64_t files = Per_File_Config ? Per_File_Config->File_Names.size() : 0;
        if (files > 1 || (Per_File_Config && Per_File_Config->Get_File_IsReferenced()))
            Image_StreamKind = StreamKind::Video;
        if (Count_Streams(Image_StreamKind) == 0) Create_Stream(Image_StreamKind);
        if (files > 1) Fill_Field_By_Name_UInt64(Image_StreamKind, 0, "FrameCount", files, 10, true);
    }
    // The same limit caps the element that Read_Element_Header makes of a secondary image.
    Maximum_Element_Size = Jpeg_Maximum_Buffer;
}

void File_Jpeg::Conclude_Streams() {
    // Container-directory items without a Multi-Picture index are not visited: their bytes are not the image's.
    if (Codestream_Size != -1)
        for (const auto& item : GContainer_Items) {
            // The lengths of the listed images are taken off the count, which ran to the end of
            // the file: 5000 bytes with items of 1200 and 300 leave 3500. Comparing before
            // subtracting keeps the count from going negative by accident and being mistaken for
            // the unknown mark.
            if (item.second.Length > static_cast<std::uint64_t>(Codestream_Size)) {
                Codestream_Size = -1; // the directory lists more bytes than the image has
                break;
            }
            Codestream_Size -= static_cast<std::int64_t>(item.second.Length);
        }
    // Must come before the streams below are created: the metadata import writes to the last
    // stream of the kind, which has to be the image just read.
    Complete_Image();
    for (const auto& item : GContainer_Items) {
        const auto stream = Create_Secondary_Image_Stream(item.second);
        Fill_Field_By_Name_UInt64(stream.first, stream.second, "StreamSize", item.second.Length);
    }
}

void File_Jpeg::Complete_Image() {
    // 0 means that nothing was counted or that the size is already filled, -1 that it is unknown;
    // neither is shown.
    if (Codestream_Size != 0 && Codestream_Size != -1) {
        const auto size = static_cast<std::uint64_t>(Codestream_Size);
        const std::uint64_t file_size = Source_Size;
        if (Image_StreamKind == StreamKind::Video && !Is_Sub_Parser) {
            if (file_size != No_Value && Per_File_Config && Per_File_Config->File_Sizes.size() > 1 &&
                size <= file_size) {
                // The bytes that are not the image's are known for the one file that was read, and
                // the same amount is assumed for each file. Ten files of 1,000,000 bytes in total
                // with 200 bytes left out give 1,000,000 - 10 * 200 = 998,000. The comparison with
                // the average file size keeps the product from exceeding the total.
                const std::uint64_t files = Per_File_Config->File_Sizes.size();
                const std::uint64_t left_out = file_size - size;
                if (left_out <= file_size / files)
                    Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "StreamSize", file_size - files * left_out, 10,
                                              true);
            }
        } else if (Image_StreamKind == StreamKind::Image && (Is_Sub_Parser || file_size != No_Value) &&
                   Count_Streams(StreamKind::Image) > Current_Image_StreamPos) {
            Fill_Field_By_Name_UInt64(StreamKind::Image, Current_Image_StreamPos, "StreamSize", size, 10, true);
            // Conclude_Streams calls this method again after the last image; the zero keeps the
            // size from being filled a second time.
            Codestream_Size = 0;
            // One image of a file: its size leaves out its application segments, comments and the images after
            // it. Several images read one after the other were each counted to the end of the file.
            if (!Is_Sub_Parser && Frame_Count <= 1) Stream_Size_Counted = true;
        }
    }
    Import_Metadata_Parsers();
}

void File_Jpeg::Import_Metadata_Parsers() {
    // Every parser is dropped or its map cleared once it has been merged, so a second call finds
    // nothing to do and the metadata of one image cannot end up in the next.
    const StreamKind kind = Image_StreamKind;
    const std::uint64_t count = Count_Streams(kind);
    // The newest stream is the image being completed. Callers must therefore complete an image
    // before they create a stream for another one.
    const std::uint64_t current = count ? count - 1 : 0;
    // General describes the file, so only the first image may contribute to it from its metadata.
    const bool first_image = Current_Image_StreamPos == 0;
    // Exif and Photoshop blocks describe the image and may carry thumbnails, each a stream of its own.
    const auto import_described = [&](File__Analyze& parser, bool more_info) {
        if (first_image) Import_Stream(parser, StreamKind::General, 0, 0);
        Import_Stream(parser, kind, 0, current, true);
        // Stream 0 of the sub-parser describes this image and was merged above. The others are
        // appended: the position is the count taken just before, which is the index of a stream
        // that does not exist yet.
        for (std::uint64_t k = 1; k < parser.Count_Streams(kind); ++k) {
            const std::uint64_t position = Count_Streams(kind);
            Import_Stream(parser, kind, k, position);
            // Only images after the first are named as the carrier of a thumbnail. Positions count
            // from 0 and the text from 1, so position 1 reads "Image #2".
            if (more_info && Current_Image_StreamPos != 0)
                Fill_Field_By_Name(kind, position, "MuxingMode_MoreInfo",
                                   u"Muxed in Image #" + vosk::Make_WideString_Int64u(Current_Image_StreamPos + 1));
        }
    };
    if (Exif_Parser) {
        import_described(*Exif_Parser, true);
        Exif_Parser.reset();
    }
    if (Psd_Parser) {
        import_described(*Psd_Parser, false);
        Psd_Parser.reset();
    }
    if (Icc_Parser) {
        Import_Stream(*Icc_Parser, kind, 0, current, true);
        Icc_Parser.reset();
    }
    if (GainMap_Parser) {
        // The gain-map parser may end without a stream, and then there is nothing to merge.
        if (GainMap_Parser->Count_Streams(kind) != 0) Import_Stream(*GainMap_Parser, kind, 0, current, true);
        GainMap_Parser.reset();
    }
    // Extended XMP and JUMBF arrive in pieces over several segments, so their parsers can only be
    // finished now that no segment of this image can follow.
    const auto import_reassembled = [&](File__Analyze& parser) {
        parser.Run_Finishing();
        if (first_image) Import_Stream(parser, StreamKind::General, 0, 0, true);
        Import_All_Streams(parser);
    };
    for (auto& entry : Extended_Xmp_Parsers)
        import_reassembled(*entry.second.Parser);
    Extended_Xmp_Parsers.clear();
    for (auto& entry : Jumbf_Parsers) {
        // Hands over boxes that are still held, either because they give no plain size or because
        // some of their packets never came. For a box already handed over the call returns at
        // once.
        Feed_Jumbf_Box(entry.second);
        import_reassembled(*entry.second.Parser);
    }
    Jumbf_Parsers.clear();
}

void File_Jpeg::Handle_Discontinuity() {
    In_Entropy_Data = false;
    // After a gap the counted bytes no longer add up. The -1 stays through the following segments,
    // as each place that adds to the count tests for it.
    Codestream_Size = -1;
    Set_Frame_From_Sequence_Offset();
}

void File_Jpeg::Parse_Whole_Buffer() {
    // A stream already described is not parsed again at full parse speed: each further frame is only counted.
    if (!Is_Sub_Parser || !Is_Filled() || !Per_File_Config || Per_File_Config->Get_File_ParseSpeed() < 1) return;
    // Only a buffer with known frame borders can be counted without being parsed.
    if (Buffer_Cursor >= Buffer_Length || !(Blocks_Are_Whole || Frame_Layout == 0xFF)) return;
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // Is_Frame_Complete has marked the end of the current field or frame beyond the cursor: just
    // that part is passed over, and what remains is left for the next call.
    if (Frame_Check_Offset > static_cast<std::int64_t>(Buffer_Cursor)) {
        const std::uint64_t until =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(Frame_Check_Offset), Buffer_Length);
        Skip_Bytes(until - Buffer_Cursor, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt64(Frame_Count, "Frame");
        if (Interlaced) {
            // Two fields make one frame. The first field, with an even count before it, returns
            // early; the second falls through to the frame counters below.
            const bool odd_before = Field_Count % 2 != 0;
            ++Field_Count;
            ++Fields_In_Block;
            if (!odd_before) return;
        }
    } else if (Frame_Check_Active == 0) {
        // Without a frame check nothing has split the buffer, so all of it is one frame, which for
        // interlaced video means two fields at once.
        Skip_Bytes(held, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt64(Frame_Count, "Frame");
        if (Interlaced) {
            Field_Count += 2;
            Fields_In_Block += 2;
        }
    } else {
        return;
    }
    ++Frame_Count;
    ++Frames_In_Block;
    if (Frame_Number != No_Value) ++Frame_Number;
}

void File_Jpeg::Read_Element_Header() {
    // Three kinds of element are told apart here: a whole secondary image, the entropy-coded data
    // of a scan, and a marker segment. The payload method tests the same two members in the same
    // order.
    if (Secondary_Image_Being_Parsed != 0) {
        // One element spans the whole image: its recorded length, or the rest of the file.
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        const std::uint64_t rest = Source_Size != No_Value && Source_Size > position ? Source_Size - position : 0;
        const auto found = Secondary_Images.find(Secondary_Image_Being_Parsed);
        std::uint64_t length = found != Secondary_Images.end() ? found->second.Length : 0;
        // A length that is missing or runs past the end of the file is replaced by what the file
        // still has.
        if (length == 0 || length > rest) length = rest;
        // An image larger than the biggest element is handed over as far as that element goes.
        length = std::min(length, Maximum_Element_Size);
        Set_Header_Code_Named(0, "Secondary image");
        Set_Header_Size(length);
        return;
    }
    if (In_Entropy_Data) {
        // The entropy-coded data run up to the next EOI; FF bytes inside them are stuffed (FF 00) or restart
        // markers, so the scan looks at every FF and checks the byte after it.
        const std::uint64_t element = Source_Offset + Buffer_Cursor;
        std::uint64_t from = Buffer_Cursor;
        // Continues a search that ran out of data instead of scanning the element from its start
        // again. The position is kept relative to the source because the buffer's contents move
        // between calls, and it counts only for the element it was noted for.
        if (Entropy_Search_Element == element && Entropy_Search_Position > element &&
            Entropy_Search_Position - Source_Offset <= Buffer_Length)
            from = Entropy_Search_Position - Source_Offset;
        // The end of the field or frame is already known and lies just behind an end marker.
        // Starting two bytes before it finds that FF D9 at once; starting exactly there would miss
        // it.
        if (Frame_Check_Offset > static_cast<std::int64_t>(Buffer_Cursor) + 2 &&
            static_cast<std::uint64_t>(Frame_Check_Offset) <= Buffer_Length)
            from = std::max(from, static_cast<std::uint64_t>(Frame_Check_Offset) - 2);
        std::uint64_t end = No_Value;
        while (from < Buffer_Length) {
            const void* found = std::memchr(Buffer_Data + from, 0xFF, Buffer_Length - from);
            if (!found) {
                from = Buffer_Length;
                break;
            }
            from = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - Buffer_Data);
            // The FF is not passed, so the noted position makes the next call look at it again
            // together with its successor.
            if (from + 1 >= Buffer_Length) break; // the next buffer tells what follows this FF
            if (Buffer_Data[from + 1] == 0xD9) {
                end = from;
                break;
            }
            // Stuffed bytes, restart markers and the headers of further scans are all passed over,
            // so the later scans of a progressive image stay in this one element.
            ++from;
        }
        if (end == No_Value) {
            // A file parser waits for more data until the source ends. A sub-parser does not wait:
            // its data end with the buffer, even without an end marker.
            if (!Is_Sub_Parser && !Input_Ended()) {
                Entropy_Search_Element = element;
                Entropy_Search_Position = Source_Offset + from;
                Mark_Element_Waiting();
                return;
            }
            end = Buffer_Length;
        }
        // The search is over; a stale position must not be applied to another element.
        Entropy_Search_Element = No_Value;
        Set_Header_Code_Named(0, "Data");
        // The end marker is left out of the element and is read next as a segment of its own.
        Set_Header_Size(end - Buffer_Cursor);
        return;
    }

    std::uint16_t marker = 0;
    std::uint16_t length = 0;
    Read_UInt16_BE(marker, "Marker");
    if (!Has_No_Length(marker)) Read_UInt16_BE(length, "Fl - Frame header length");
    if (!Is_Element_Usable()) {
        Mark_Element_Waiting();
        return;
    }
    // The four hexadecimal digits of the marker, as in "FFDA", with a terminating zero.
    const char name[5] = {Hex_Digit(marker >> 12), Hex_Digit(marker >> 8), Hex_Digit(marker >> 4), Hex_Digit(marker),
                          0};
    Set_Header_Code_Named(marker, name);
    // The length field counts itself but not the marker: a length of 17 makes an element of 19
    // bytes. For markers without a length the 0 leaves the two marker bytes.
    Set_Header_Size(static_cast<std::uint64_t>(length) + 2);
    // A new image begins. Visit_Next_Image has created its stream just before jumping here, so the
    // last stream is the right one; without any stream the position is 0.
    if (marker == Marker_SOI) Current_Image_StreamPos = Last_Stream_Position == No_Value ? 0 : Last_Stream_Position;
}

// Common end of the segments that belong to the image's size. A quantization table segment with a
// length of 67 has 4 header and 65 data bytes and adds 69. The other segments must not come
// through here.
void File_Jpeg::Skip_Segment_Data() {
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    // The end marker closes the entropy-coded data, which were counted up to the end of the data with their scan.
    if (Codestream_Size != -1 && Current_Element_Code != Marker_EOI)
        Codestream_Size += static_cast<std::int64_t>(Header_Size + Element_Data_Size);
}

void File_Jpeg::Read_Element_Payload() {
    if (Secondary_Image_Being_Parsed != 0) {
        Parse_Secondary_Image();
        return;
    }
    if (In_Entropy_Data) {
        Skip_Bytes(Element_Data_Size, "Data");
        // The element ended before the end marker, so marker segments are expected again.
        In_Entropy_Data = false;
        return;
    }
    const auto marker = static_cast<std::uint16_t>(Current_Element_Code);
    // The JPEG 2000 handler is asked first and returns true when it has dealt with the marker. The
    // names and cases below are those of plain JPEG.
    if (Read_Codestream_Payload(marker)) return;
    Marker_Names names;
    if (Get_Marker_Names(marker, names)) {
        if (Trace_Active) {
            Trace_ElementInfo_Add_String(names.Short);
            Trace_ElementInfo_Add_String(names.Description);
        }
        // FFC4, FFC8 and FFCC lie in the SOF range but carry no frame header; they are skipped and
        // counted like the other table segments.
        if (marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFC8 && marker != 0xFFCC)
            Parse_SOF(static_cast<std::uint8_t>(marker & 0x0F));
        else if (marker == 0xFFDA)
            Parse_SOS();
        else
            Skip_Segment_Data();
        return;
    }
    if (marker >= 0xFFE0 && marker <= 0xFFEF) {
        // Application segments are not counted in the image's size.
        if (Trace_Active) {
            Trace_ElementInfo_Add_String(std::string("APP") + Hex_Digit(marker));
            Trace_ElementInfo_Add_String("Application-specific marker " + std::to_string(marker & 0x0F));
        }
        switch (marker) {
        case 0xFFE0:
            Parse_APP0();
            break;
        case 0xFFE1:
            Parse_APP1();
            break;
        case 0xFFE2:
            Parse_APP2();
            break;
        case 0xFFEB:
            Parse_APP11();
            break;
        case 0xFFED:
            Parse_APP13();
            break;
        case 0xFFEE:
            Parse_APP14();
            break;
        default:
            Skip_Bytes(Element_Data_Size, "Data");
            break;
        }
        return;
    }
    if (marker >= 0xFFF0 && marker <= 0xFFFD) {
        if (Trace_Active) {
            Trace_ElementInfo_Add_String(std::string("JPG") + Hex_Digit(marker));
            Trace_ElementInfo_Add_String("JPG");
        }
        Skip_Bytes(Element_Data_Size, "Data");
        return;
    }
    if (marker == 0xFFFE) {
        Parse_COM();
        return;
    }
    if (marker == 0xFF44) {
        if (Trace_Active) {
            Trace_ElementInfo_Add_String("RE44");
            Trace_ElementInfo_Add_String("Reserved");
        }
        return;
    }
    if (Trace_Active) Trace_ElementInfo_Add_String("Reserved");
    Skip_Bytes(Element_Data_Size, "Data");
    // What an unknown marker stands for cannot be assigned to the image or left out of it, so the
    // size is given up.
    Codestream_Size = -1;
}

void File_Jpeg::Parse_SOF(std::uint8_t process) {
    std::uint16_t lines = 0, samples = 0;
    std::uint8_t precision = 0, count = 0;
    Read_UInt8(precision, "P - Sample precision");
    Read_UInt16_BE(lines, "Y - Number of lines");
    Read_UInt16_BE(samples, "X - Number of samples per line");
    Read_UInt8(count, "Nf - Number of image components in frame");
    std::vector<Component> components;
    // The count comes from the file, so the loop also stops as soon as the segment runs out of
    // bytes.
    for (std::uint8_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Component");
        std::uint8_t id = 0, h = 0, v = 0;
        Read_UInt8(id, "Ci - Component identifier");
        // An identifier above the number of components is hardly a running number, so it is also
        // shown as a character: 82 appears as "R".
        if (Trace_Active && id > count) Trace_FieldInfo_Add_String(std::string(1, static_cast<char>(id)));
        Begin_BitReading();
        Read_Bits_UInt8(4, h, "Hi - Horizontal sampling factor");
        Read_Bits_UInt8(4, v, "Vi - Vertical sampling factor");
        End_BitReading();
        Skip_UInt8("Tqi - Quantization table destination selector");
        Pop_Element();
        components.push_back({id, h, v});
    }
    // Bytes left after the last component mean that the count and the segment length disagree. The
    // element is then no longer usable, and nothing is filled from it.
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");

    // Only the first file of a sequence describes the stream. The field count rises with each
    // scan, so an odd count means that this is the header of a frame's second field, which would
    // only repeat the first.
    const bool first_file = !Per_File_Config || Per_File_Config->File_Names_Pos <= 1;
    if (Is_Element_Usable() && first_file && Field_Count % 2 == 0) {
        Accept_Parser("JPEG");
        Run_Fill("JPEG");
        if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Format").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Format", u"JPEG");
        const StreamKind kind = Image_StreamKind;
        if (Count_Streams(kind) == 0) Create_Stream(kind);
        std::uint64_t position = Current_Image_StreamPos;
        // The position may point past the streams that exist, so it is drawn back to the last one;
        // one was created above if there was none.
        if (position >= Count_Streams(kind)) position = Count_Streams(kind) - 1;
        Fill_Field_By_Name(kind, position, "Format", u"JPEG", true);
        Fill_Field_By_Name(kind, position, "Codec", u"JPEG", true);
        if (kind == StreamKind::Image) Fill_Field_By_Name(kind, position, "Codec/String", u"JPEG", true);
        if (kind == StreamKind::Video) Fill_Field_By_Name(kind, position, "InternetMediaType", u"video/JPEG", true);
        // Every image of a stream of images fills these again: the values replace, they do not add up.
        Fill_Field_By_Name_UInt8(kind, position, "BitDepth", precision, 10, true);
        // The frame header of an interlaced image counts the lines of one field: 288 lines give a
        // height of 576.
        Fill_Field_By_Name_UInt32(kind, position, "Height", Interlaced ? 2U * lines : lines, 10, true);
        Fill_Field_By_Name_UInt16(kind, position, "Width", samples, 10, true);
        // The lossless processes are SOF3, SOF7, SOFB and SOFF, whose low two bits are both set.
        if ((process & 3) == 3) Fill_Field_By_Name(kind, position, "Compression_Mode", u"Lossless", true);

        // Unlike the values above, a colour space already filled is kept. The JFIF and Adobe
        // segments have an effect only when they come before the frame header.
        if (Query_Field_By_Name_Ref(kind, position, "ColorSpace").empty())
            if (const char16_t* space = Jpeg_Colour_Space(components, Jfif_Present, Adobe_Transform))
                Fill_Field_By_Name(kind, position, "ColorSpace", space);

        // The subsampling is the luma's factors over the chroma's (ITU-T T.81, A.1.1): encoders write 4:2:2 as
        // 2x1 over 1x1 or as 2x2 over 1x2, and 4:4:4 as 1x1 over 1x1 or as 1x2 over 1x2.
        const bool same_chroma = (count == 3 || count == 4) && components.size() == count && components[1].H != 0 &&
                                 components[1].V != 0 && components[2].H == components[1].H &&
                                 components[2].V == components[1].V;
        // Only whole ratios have a name. Factors of 2x2 over 1x1 give h = 2 and v = 2, which is
        // 4:2:0. The zero factors excluded above would make these divisions undefined.
        if (same_chroma && components[0].H % components[1].H == 0 && components[0].V % components[1].V == 0) {
            const std::uint8_t h = static_cast<std::uint8_t>(components[0].H / components[1].H);
            const std::uint8_t v = static_cast<std::uint8_t>(components[0].V / components[1].V);
            std::u16string text;
            if (h == 1 && v == 1) {
                // Equal factors mean 4:4:4 only where there is chroma; for RGB or CMYK the field
                // stays empty. The prefix test also takes YUVA and YUVK.
                if (Query_Field_By_Name_Ref(kind, position, "ColorSpace").rfind(u"YUV", 0) == 0) text = u"4:4:4";
            } else if (h == 2 && v == 1) {
                text = u"4:2:2";
            } else if (h == 2 && v == 2) {
                text = u"4:2:0";
            } else if (h == 4 && v == 1) {
                text = u"4:1:1";
            } else if (h == 4 && v == 2) {
                text = u"4:1:0";
            }
            if (!text.empty() && Query_Field_By_Name_Ref(kind, position, "ChromaSubsampling").empty()) {
                // A fourth component sampled differently from the luma has no place in the usual
                // notation and is marked, as in "4:2:0:?".
                if (count == 4 && (components[3].H != components[0].H || components[3].V != components[0].V))
                    text += u":?";
                Fill_Field_By_Name(kind, position, "ChromaSubsampling", vosk::WideString(text));
            }
        }
    }
    // Runs for every frame header, described or not, so that its bytes are counted in the image's
    // size.
    Skip_Segment_Data();
}

void File_Jpeg::Parse_SOS() {
    std::uint8_t count = 0;
    Read_UInt8(count, "Number of image components in scan");
    for (std::uint8_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Skip_UInt8("Scan component selector");
        Skip_UInt8("Entropy coding table destination selector");
    }
    Skip_UInt8("Start of spectral or predictor selection");
    Skip_UInt8("End of spectral selection");
    Skip_UInt8("Successive approximation bit position");
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    // After a damaged scan header the parser stays with marker segments: neither the size nor the
    // frame count changes.
    if (!Is_Element_Usable()) return;

    // Makes the next element the scan's data. Further scans of the same image are swallowed by
    // that element, so this method does its counting once per image.
    In_Entropy_Data = true;
    if (Codestream_Size != -1) {
        // Everything from this segment's marker to the end of the data belongs to the image.
        const std::uint64_t start = Source_Offset + Buffer_Cursor - Header_Size;
        std::uint64_t end = Source_Offset + Buffer_Length;
        // A file parser counts to the end of the file, even if other images follow;
        // Visit_Next_Image and Conclude_Streams take those off again. A sub-parser counts to the
        // end of its buffer.
        if (!Is_Sub_Parser) end = Source_Size;
        if (end == No_Value || end < start)
            Codestream_Size = -1;
        else
            Codestream_Size += static_cast<std::int64_t>(end - start);
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");

    if (!Interlaced) {
        ++Frame_Count;
        ++Frames_In_Block;
        if (Frame_Number != No_Value) ++Frame_Number;
    } else {
        // The scan of the first field only raises the field counters; the one of the second field
        // completes the frame.
        const bool odd_before = Field_Count % 2 != 0;
        ++Field_Count;
        ++Fields_In_Block;
        if (odd_before) {
            ++Frame_Count;
            ++Frames_In_Block;
            if (Frame_Number != No_Value) ++Frame_Number;
        }
    }
    // The order matters: a jump to a further image has to win over the request to finish, or the
    // images after the first would never be read.
    if (Visit_Next_Image()) return;
    // The description is complete once the scan begins, so below full parse speed the
    // entropy-coded data are not needed.
    if (Per_File_Config && Per_File_Config->Get_File_ParseSpeed() < 1) Request_Finish("JPEG");
}

// Finds where the frame or field at the cursor ends and passes it to the demultiplexer. It reads
// the raw buffer only and leaves the parsing position alone; the end is remembered for
// Parse_Whole_Buffer and for the search in the entropy-coded data.
bool File_Jpeg::Is_Frame_Complete() {
    if (!Is_Sub_Parser) {
        if (!Is_Accepted()) {
            Accept_Parser("JPEG");
            if (Per_File_Config && Per_File_Config->Demux_Event_Sent) return false;
        }
        // In a sequence each file is one frame, so no border has to be looked for.
        if (Per_File_Config && Per_File_Config->File_Names.size() > 1) return Demux_Whole_Buffer_As_Frame();
    }
    std::uint64_t frame_end = Buffer_Length;
    // Needed for the first field only: the second one ends with the buffer, which is the default.
    // The segments have to be walked because an embedded thumbnail in one of them can contain an
    // end marker of its own.
    if (Interlaced && Buffer_Cursor == 0) {
        // The first field ends after its EOI: walk the marker segments up to the scan, then look for FF D9.
        std::uint64_t position = 0;
        bool scan_found = false;
        while (Buffer_Length - position >= 2 && Buffer_Data[position] == 0xFF) {
            const std::uint16_t marker = Read_Be16(Buffer_Data + position);
            // In a JPEG 2000 codestream the coded data begin after this marker, which has no
            // length to step over.
            if (marker == 0xFF93) {
                position += 2;
                scan_found = true;
                break;
            }
            if (Has_No_Length(marker)) {
                position += 2;
                continue;
            }
            if (Buffer_Length - position < 4) break;
            position += 2 + static_cast<std::uint64_t>(Read_Be16(Buffer_Data + position + 2));
            if (marker == 0xFFDA) {
                scan_found = true;
                break;
            }
        }
        if (scan_found) {
            for (; position + 1 < Buffer_Length; ++position)
                if (Buffer_Data[position] == 0xFF && Buffer_Data[position + 1] == 0xD9) {
                    frame_end = position + 2;
                    break;
                }
        }
    }
    if (Interlaced) {
        // The container's rate counts frames, but fields are handed over: 25 becomes 50, and each
        // field lasts 1e9 / 50 = 20,000,000 ns. The field count of 0 makes sure that the rate is
        // doubled only at the start, and a buffer that holds just one field leaves it alone.
        if (Field_Count == 0 && FrameRate != 0 && frame_end < Buffer_Length) FrameRate *= 2;
        if (FrameRate != 0) Timing_Current.Duration = static_cast<std::uint64_t>(std::llround(1e9 / FrameRate));
    }
    Frame_Check_Offset = static_cast<std::int64_t>(frame_end);
    Flush_Demux_Data(true);
    // The second field starts when the first one ends, so the time moves on by one field.
    if (Interlaced && Timing_Current.PTS != No_Value && Timing_Current.Duration != No_Value)
        Timing_Current.PTS += Timing_Current.Duration;
    return true;
}

void File_Jpeg::Parse_APP0() {
    std::uint32_t name = 0;
    Read_CharCode4(name, "Name");
    switch (name) {
    case vosk::Four_CC("AVI1"):
        Parse_APP0_AVI1();
        return;
    case vosk::Four_CC("JFFF"):
        if (Trace_Active) Trace_ElementInfo_Add_Text("JFFF");
        Skip_UInt8("Zero");
        Skip_UInt8("extension_code");
        Skip_Bytes(Segment_Rest(*this), "extension_data");
        return;
    case vosk::Four_CC("JFIF"): {
        if (Trace_Active) Trace_ElementInfo_Add_Text("JFIF");
        std::uint8_t width = 0, height = 0;
        Skip_UInt8("Zero");
        Skip_UInt16_BE("Version");
        Skip_UInt8("Unit");
        Skip_UInt16_BE("Xdensity");
        Skip_UInt16_BE("Ydensity");
        Read_UInt8(width, "Xthumbail");
        Read_UInt8(height, "Ythumbail");
        // The thumbnail is uncompressed, with three bytes per pixel: 16 by 16 takes 768 bytes.
        // Either dimension at 0 means that there is none.
        if (width && height) Skip_Bytes(3ULL * width * height, "RGB Thumbail");
        // Read by Parse_SOF when it chooses the colour space.
        Jfif_Present = true;
        return;
    }
    default:
        Skip_Bytes(Segment_Rest(*this), "Unknown");
        return;
    }
}

void File_Jpeg::Parse_APP0_AVI1() {
    if (Trace_Active) Trace_ElementInfo_Add_Text("AVI1");
    std::uint8_t polarity = 0;
    Read_UInt8(polarity, "Polarity");
    bool two_fields = false;
    // The name, polarity and reserved byte take 6 bytes and the two sizes 8, hence 14. Shorter
    // segments carry the polarity only.
    if (Element_Data_Size >= 14) {
        std::uint32_t field_size = 0, field_size_less_padding = 0;
        Skip_UInt8("Reserved");
        Read_UInt32_BE(field_size, "FieldSize");
        Read_UInt32_BE(field_size_less_padding, "FieldSizeLessPadding");
        // The container's buffer (the whole frame) holds two codestreams: the first ends at FieldSizeLessPadding,
        // the second begins at FieldSize.
        const std::uint64_t size = Buffer_Length;
        const std::uint64_t end = field_size_less_padding, second = field_size;
        // The sizes are believed only if the buffer bears them out: an end marker right before the
        // first size and a start marker at the second. With 19998 and 20000 these are the bytes at
        // 19996 and at 20000. The range checks come first, so no byte outside the buffer is read.
        if (Is_Sub_Parser && polarity == 0 && second != 0 && second != size && end >= 2 && end <= size &&
            Read_Be16(Buffer_Data + end - 2) == Marker_EOI && second + 1 < size &&
            Read_Be16(Buffer_Data + second) == Marker_SOI)
            two_fields = true;
    }
    Skip_Bytes(Segment_Rest(*this), "Unknown");
    // The scan type is settled before the first field or frame is counted; the segment of a later
    // one must not fill the fields again.
    if (!Is_Element_Usable() || Frame_Count != 0 || Field_Count != 0) return;
    Accept_Parser("JPEG");
    const std::uint64_t position = Last_Stream_Position == No_Value ? 0 : Last_Stream_Position;
    constexpr StreamKind V = StreamKind::Video;
    // Two codestreams in a buffer prove interlacing but not which field comes first, so no scan
    // order is filled. Without them a polarity of 0 means progressive, 1 top field first and 2
    // bottom field first; other values fill nothing.
    if (two_fields) {
        Fill_Field_By_Name(V, position, "ScanType", u"Interlaced");
        Interlaced = true;
    } else if (polarity == 0) {
        Fill_Field_By_Name(V, position, "Interlacement", u"PPF");
        Fill_Field_By_Name(V, position, "ScanType", u"Progressive");
    } else if (polarity == 1 || polarity == 2) {
        const char16_t* order = polarity == 1 ? u"TFF" : u"BFF";
        Fill_Field_By_Name(V, position, "Interlacement", order);
        Fill_Field_By_Name(V, position, "ScanType", u"Interlaced");
        Fill_Field_By_Name(V, position, "ScanOrder", order);
        Interlaced = true;
    }
}

void File_Jpeg::Parse_APP1() {
    const std::uint64_t rest = Segment_Rest(*this);
    // The sizeof of a signature includes its NUL, which is compared and skipped along with the
    // text. The size test guarantees that all of it is in the segment.
    if (rest > sizeof Xmp_Signature - 1 && Segment_Has_At(*this, 0, Xmp_Signature, sizeof Xmp_Signature)) {
        Skip_Text_ISO_8859_1(sizeof Xmp_Signature, "Name");
        Parse_APP1_XMP();
    } else if (rest > sizeof Extended_Xmp_Signature - 1 &&
               Segment_Has_At(*this, 0, Extended_Xmp_Signature, sizeof Extended_Xmp_Signature)) {
        Skip_Text_ISO_8859_1(sizeof Extended_Xmp_Signature, "Name");
        Parse_APP1_Extended_XMP();
    } else if (rest >= 6 && Segment_Has_At(*this, 0, "Exif", 5)) {
        // "Exif" and its NUL are compared, but six bytes are skipped: the sixth is padding and its
        // value does not matter.
        Skip_Text_ISO_8859_1(6, "Name");
        Accept_Parser("JPEG");
        if (Trace_Active) Trace_ElementInfo_Add_Text("Exif");
        std::unique_ptr<File__Analyze> exif = Make_Exif_Parser(false);
        if (!exif) {
            Skip_Bytes(Segment_Rest(*this), "Data");
            return;
        }
        Start_Sub_Parser(exif.get());
        if (exif->Is_Finished()) {
            // Refused before any byte: images inside images are nested too deep (thumbnails of thumbnails).
            if (Trace_Active) Trace_ElementInfo_Add_Text("Not analysed, images nested too deep");
            Skip_Bytes(Segment_Rest(*this), "Data");
            return;
        }
        Feed_Element_Rest_To_Sub_Parser(exif.get());
        Start_And_Finish_Sub_Parser(exif.get());
        Exif_Parser = std::move(exif); // the last Exif segment is the one described
    } else {
        Skip_Bytes(rest, "(Unknown)");
    }
}

void File_Jpeg::Parse_APP1_XMP() {
    Accept_Parser("JPEG");
    if (Trace_Active) Trace_ElementInfo_Add_Text("XMP");
    // Each packet gets a fresh record, so values from an earlier packet do not mix with this
    // one's.
    Gm_Data_Record = std::make_shared<gm_data>();
    std::vector<Xmp_Container_Item> items;
    File_Xmp xmp;
    xmp.Gain_Map_Values = Gm_Data_Record.get();
    xmp.Container_Items = &items;
    Start_Sub_Parser(&xmp);
    Feed_Element_Rest_To_Sub_Parser(&xmp);
    Start_And_Finish_Sub_Parser(&xmp);
    // The list is a local variable: the parser must not keep its address once the items have been
    // collected.
    xmp.Container_Items = nullptr;
    Enter_Container_Items(items, "GContainer XMP");
    Import_Stream(xmp, StreamKind::General, 0, 0);
}

void File_Jpeg::Parse_APP1_Extended_XMP() {
    Accept_Parser("JPEG");
    if (Trace_Active) Trace_ElementInfo_Add_Text("Extended XMP");
    std::string guid;
    std::uint32_t full_length = 0, offset = 0;
    Read_Bytes_AsString(32, guid, "GUID");
    Read_UInt32_BE(full_length, "Full length");
    Read_UInt32_BE(offset, "Chunk offset");
    if (!Is_Element_Usable()) return;
    // The GUID ties the chunks of one packet together, so several packets can be collected side by
    // side.
    auto found = Extended_Xmp_Parsers.find(guid);
    if (found == Extended_Xmp_Parsers.end()) {
        // A packet can only begin with the chunk at offset 0; without it the later chunks are of
        // no use and no parser is created.
        if (offset != 0) {
            Skip_Bytes(Segment_Rest(*this), "(Missing start of content)");
            return;
        }
        Extended_Xmp_State state;
        state.Parser = std::make_unique<File_Xmp>();
        Start_Sub_Parser(state.Parser.get());
        found = Extended_Xmp_Parsers.emplace(guid, std::move(state)).first;
    }
    Extended_Xmp_State& state = found->second;
    // Chunks must follow each other without a gap: after a first one of 65,000 bytes the next has
    // to say 65,000. A chunk that does not fit leaves the count as it is, so the packet goes on
    // only if the expected chunk still comes.
    if (offset != state.Received) {
        Skip_Bytes(Segment_Rest(*this), "(Missing intermediate content)");
        return;
    }
    const std::uint64_t rest = Segment_Rest(*this);
    // A count past 32 bits can no longer match a chunk offset: the packet is then complete or never will be.
    const std::uint64_t received = std::min<std::uint64_t>(std::uint64_t{state.Received} + rest, 0xFFFFFFFF);
    state.Received = static_cast<std::uint32_t>(received);
    File_Xmp& xmp = *state.Parser;
    std::vector<Xmp_Container_Item> items;
    // The parser holds back until the announced length has arrived, since a chunk border can fall
    // anywhere in the XML.
    xmp.Hold_For_More_Data = state.Received < full_length;
    xmp.Packet_Traced_By_Creator = true;
    xmp.Container_Items = &items;
    const std::uint64_t before = Element_Read_Offset;
    Feed_Element_Rest_To_Sub_Parser(&xmp);
    // The parser outlives this call in the map, the list does not; the pointer has to go before
    // the method returns.
    xmp.Container_Items = nullptr;
    Enter_Container_Items(items, "GContainer Extended XMP");
    // The chunk was consumed by the sub-parser. Going back to the noted position lets the same
    // bytes be shown as text in this segment's trace as well.
    Element_Read_Offset = before;
    Unsuppress_Element();
    Skip_Text_UTF8(rest, "XMP metadata");
}

void File_Jpeg::Enter_Container_Items(const std::vector<Xmp_Container_Item>& items, const char* source) {
    if (items.empty()) return;
    // The first item is the image that holds the directory, so it gives a semantic but no entry.
    Primary_Item_Semantic = items.front().Semantic;
    std::uint64_t offset = 0;
    for (std::size_t k = 1; k < items.size(); ++k) {
        const Xmp_Container_Item& item = items[k];
        // The key is the distance from the end of the primary image. Items of 1000 and 500 bytes
        // without padding get the keys 0 and 1000; Visit_Next_Image turns them into file
        // positions.
        Secondary_Image_Info& image = GContainer_Items[offset];
        image.Xmp_Semantic = item.Semantic;
        image.Xmp_Source = source;
        image.Mime = item.Mime;
        image.Length = item.Length;
        image.Padding = item.Padding;
        offset += std::uint64_t{item.Length} + item.Padding;
    }
}

void File_Jpeg::Parse_APP2() {
    const std::uint64_t rest = Segment_Rest(*this);
    const std::uint64_t length = Count_Bytes_Before_Nul(rest);
    // Without a NUL inside the segment there is no signature to go by.
    if (length >= rest) {
        Skip_Bytes(rest, "(Unknown)");
        return;
    }
    const std::string signature(reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor + Element_Read_Offset),
                                static_cast<std::size_t>(length));
    Skip_Text_Local(length + 1, "Signature");
    if (signature == "ICC_PROFILE") {
        if (Trace_Active) Trace_ElementInfo_Add_Text("ICC profile");
        std::uint8_t position = 0, count = 0;
        Read_UInt8(position, "Chunk position");
        Read_UInt8(count, "Chunk max");
        Push_Element_Named("ICC profile");
        // The first chunk starts a new profile and replaces one that was begun earlier. The parser
        // lives in a member because a large profile is spread over several segments.
        if (position == 1) {
            Accept_Parser("JPEG");
            Icc_Parser = std::make_unique<File_Icc>();
            Icc_Parser->Stream_Kind = Image_StreamKind;
            Start_Sub_Parser(Icc_Parser.get());
        }
        if (Icc_Parser) {
            Icc_Parser->Chunk_Count = count;
            Icc_Parser->No_ColorSpace = true; // the colour space is the frame header's
            Feed_Element_Rest_To_Sub_Parser(Icc_Parser.get());
            // The last chunk closes the profile. For chunk 1 of 1 the same segment opens, feeds
            // and finishes the parser.
            if (count == position) Start_And_Finish_Sub_Parser(Icc_Parser.get());
        } else {
            // The first chunk, with the profile's header, was not seen, so this one cannot be
            // read.
            Skip_Bytes(Segment_Rest(*this), "ICC profile (partial)");
        }
        Pop_Element();
    } else if (signature == Gain_Map_Signature) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("ISO 21496-1 Gain map metadata for image conversion");
        GainMap_Parser = std::make_unique<File_GainMap>();
        // The record belongs to this parser, and the sub-parser only gets a plain pointer to it;
        // the record has to stay alive as long as the sub-parser uses it.
        GainMap_Metadata_Record = std::make_shared<GainMap_metadata>();
        GainMap_Parser->Metadata_Record = GainMap_Metadata_Record.get();
        GainMap_Parser->Has_Version_Byte = false;
        GainMap_Parser->Stream_Kind = Image_StreamKind;
        Start_Sub_Parser(GainMap_Parser.get());
        Feed_Element_Rest_To_Sub_Parser(GainMap_Parser.get());
        Start_And_Finish_Sub_Parser(GainMap_Parser.get());
    } else if (signature == "MPF") {
        Parse_APP2_MPF();
    } else {
        if (Trace_Active && Trace_Level >= 1) Trace_ElementInfo_Add_String(signature);
        Skip_Bytes(Segment_Rest(*this), "(Unknown)");
    }
}

void File_Jpeg::Parse_APP11() {
    std::uint16_t name = 0;
    Read_CharCode2(name, "Name");
    if (name != 0x4A50) { // "JP"
        Skip_Bytes(Segment_Rest(*this), "Unknown");
        return;
    }
    Accept_Parser("JPEG");
    if (Trace_Active) Trace_ElementInfo_Add_Text("JPEG XT");
    std::uint16_t instance = 0;
    std::uint32_t sequence = 0;
    Read_UInt16_BE(instance, "Box Instance");
    Read_UInt32_BE(sequence, "Packet Sequence Number");
    if (!Is_Element_Usable()) return;
    // A box starts with its 4-byte size, so the type is looked for 4 bytes on. Continuation
    // packets repeat size and type and pass the same test.
    if (Segment_Rest(*this) >= 8 && Segment_Has_At(*this, 4, "jumb", 4)) {
        Parse_APP11_JUMBF(instance, sequence);
        return;
    }
    Skip_Bytes(Segment_Rest(*this), "Unknown");
}

void File_Jpeg::Parse_APP11_JUMBF(std::uint16_t box_instance, std::uint32_t sequence) {
    auto found = Jumbf_Parsers.find(box_instance);
    if (found == Jumbf_Parsers.end()) {
        // The first packet seen may be numbered 0 or 1; a higher number means that the start of
        // the box was missed.
        if (sequence > 1) {
            Skip_Bytes(Segment_Rest(*this), "(Missing start of content)");
            return;
        }
        std::uint32_t box_size = 0;
        // Only a look ahead: the size field has to stay in the collected bytes, because the box
        // parser reads the box from its header.
        Peek_UInt32_BE(box_size);
        Jumbf_State state;
        state.Parser = std::make_unique<File_C2pa>();
        state.Sequence = sequence;
        state.Box_Size = box_size >= 8 ? box_size : 0; // 0 and 1: the box runs on or has a larger size
        found = Jumbf_Parsers.emplace(box_instance, std::move(state)).first;
    } else {
        // Packets are joined in order only. After a gap the stored number stays, so the packets
        // that follow are skipped too.
        if (sequence != found->second.Sequence + 1) {
            Skip_Bytes(Segment_Rest(*this), "(Missing intermediate content)");
            return;
        }
        found->second.Sequence = sequence;
        // These 8 bytes repeat the box header and would otherwise end up in the middle of the
        // joined box.
        Skip_UInt32_BE("Total size repeated?");
        Skip_CharCode4("jumb repeated?");
    }
    // The packets are joined (no more bytes than the segments hold) and the box is handed over whole, so that the
    // box tree is read as one input whatever the packet boundaries cut.
    Jumbf_State& state = found->second;
    const std::uint64_t rest = Segment_Rest(*this);
    state.Bytes.append(reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor + Element_Read_Offset),
                       static_cast<std::size_t>(rest));
    Skip_Bytes(rest, "JUMBF box (part)");
    // A box of 100,000 bytes is handed over with the packet that completes it. One without a
    // stated size waits for Import_Metadata_Parsers, as only the end of the image shows that no
    // packet follows.
    if (state.Box_Size != 0 && state.Bytes.size() >= state.Box_Size) {
        Feed_Jumbf_Box(state);
        Unsuppress_Element();
    }
}

void File_Jpeg::Feed_Jumbf_Box(Jumbf_State& state) {
    // Makes the method harmless to repeat: after the first hand-over the bytes are gone, so the
    // final call from Import_Metadata_Parsers does nothing for that box.
    if (!state.Parser || state.Parser->Is_Finished() || state.Bytes.empty()) return;
    Start_Sub_Parser_With_Size(state.Parser.get(), state.Bytes.size());
    // Traced after the whole box is read: the box tree shows under the segment that completed it.
    const bool traced = Trace_Active;
    Trace_Active = false;
    Feed_Sub_Parser(state.Parser.get(), reinterpret_cast<const std::uint8_t*>(state.Bytes.data()), state.Bytes.size(),
                    false);
    Trace_Active = traced;
    state.Parser->Run_Finishing();
    if (Trace_Active) Adopt_Sub_Parser_Trace(state.Parser.get());
    // The joined copy can be large and is not needed after the read, so its memory is given back
    // early.
    state.Bytes.clear();
    state.Bytes.shrink_to_fit();
}

void File_Jpeg::Parse_APP13() {
    static constexpr char Photoshop_Name[] = "Photoshop 3.0";
    if (!Segment_Has_At(*this, 0, Photoshop_Name, sizeof Photoshop_Name)) {
        Skip_Bytes(Segment_Rest(*this), "(Unknown)");
        return;
    }
    if (Trace_Active) Trace_ElementInfo_Add_Text("Photoshop");
    Skip_Text_ISO_8859_1(sizeof Photoshop_Name, "Name");
    auto psd = std::make_unique<File_Psd>();
    // The segment has the resource blocks without the header of a Photoshop file, so the parser is
    // set to start at that section.
    psd->Section_State = File_Psd::Section_Resources;
    Start_Sub_Parser(psd.get());
    Feed_Element_Rest_To_Sub_Parser(psd.get());
    // Bare resource blocks never accept the parser by themselves: it is finished as it is, not rejected.
    Finish_Sub_Parser(psd.get());
    // A later Photoshop segment replaces the earlier one, as with Exif.
    Psd_Parser = std::move(psd);
}

void File_Jpeg::Parse_APP14() {
    std::uint64_t name = 0;
    Read_CharCode6(name, "Name");
    if (name != 0x41646F626500ULL) { // "Adobe" and its NUL
        Skip_Bytes(Segment_Rest(*this), "Unknown");
        return;
    }
    if (Trace_Active) Trace_ElementInfo_Add_Text("Adobe");
    std::uint8_t version = 0;
    Read_UInt8(version, "Version");
    // The fields below are read for version 100 only; another version leaves the transform as it
    // was.
    if (version != 100) {
        Skip_Bytes(Segment_Rest(*this), "unknown");
        return;
    }
    std::uint8_t transform = 0;
    Skip_UInt16_BE("flags0");
    Skip_UInt16_BE("flags1");
    Read_UInt8(transform, "transform");
    // Taken only when the whole segment could be read. A cut segment would otherwise leave 0,
    // which Jpeg_Colour_Space treats differently from a missing Adobe segment.
    if (Is_Element_Usable()) Adobe_Transform = transform;
}

void File_Jpeg::Parse_COM() {
    if (Trace_Active) {
        Trace_ElementInfo_Add_String("COM");
        Trace_ElementInfo_Add_String("Comment");
    }
    std::string comment;
    Read_Bytes_AsString(Segment_Rest(*this), comment, "Comment");
    StreamKind kind = StreamKind::General;
    std::uint64_t position = 0;
    // Inside a container the comment belongs to the stream being described; in a file of its own
    // it goes to General.
    if (Is_Sub_Parser && Last_Stream_Kind != StreamKind::None && Last_Stream_Position != No_Value) {
        kind = Last_Stream_Kind;
        position = Last_Stream_Position;
    }
    // Such a comment identifies the writing application by its first four characters and is not
    // shown as a comment.
    if (comment.size() >= 4 && comment.compare(0, 4, "AVID") == 0) {
        Fill_Field_By_Name(kind, position, "Encoded_Application_CompanyName", u"Avid");
    } else {
        vosk::WideString text;
        text.Decode_Utf8(comment);
        Fill_Field_By_Name(kind, position, "Comment", text);
    }
}

namespace {

vosk::WideString Jpeg_Wide(const std::string& text) {
    return vosk::WideString().Decode_Utf8(text);
}

// Null for the kinds without a name here; the caller then leaves out its note.
const char* Stream_Kind_Name(StreamKind kind) {
    switch (kind) {
    case StreamKind::Video:
        return "Video";
    case StreamKind::Audio:
        return "Audio";
    case StreamKind::Text:
        return "Text";
    case StreamKind::Other:
        return "Other";
    case StreamKind::Image:
        return "Image";
    default:
        return nullptr;
    }
}

} // namespace

void File_Jpeg::Parse_APP2_MPF() {
    if (Trace_Active) Trace_ElementInfo_Add_Text("Multi-Picture Format");
    // The offsets of the index count from the start of its TIFF-structured data, right here.
    const std::uint64_t base = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    std::vector<Mp_Entry> entries;
    File_Exif index;
    index.Mp_Entries = &entries;
    Push_Element_Named("Multi-Picture Format");
    Start_Sub_Parser(&index);
    Feed_Element_Rest_To_Sub_Parser(&index);
    Start_And_Finish_Sub_Parser(&index);
    Pop_Element();

    // The images an entry depends on get that entry's image as their parent.
    std::vector<std::uint64_t> parents(entries.size(), 0);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Mp_Entry& entry = entries[k];
        // An offset of 0 marks the image that holds the index. It stays 0 here and is not turned
        // into a position.
        const std::uint64_t offset = entry.Data_Offset != 0 ? base + entry.Data_Offset : 0;
        // Dependent images are numbered from 1, with 0 for none, hence the - 1 for the index. A
        // parent already entered is kept, so the first entry that names an image wins.
        for (const std::uint16_t dependent : {entry.Dependent_Image_1, entry.Dependent_Image_2})
            if (dependent != 0 && dependent <= entries.size() && parents[dependent - 1] == 0)
                parents[dependent - 1] = offset;
        const vosk::WideString type = Get_Mp_Image_Type_Name(entry);
        if (entry.Data_Offset != 0) {
            // The key is the position in the file. An image found through several index segments
            // therefore has one entry, and the visit goes from front to back.
            Secondary_Image_Info& image = Secondary_Images[offset];
            image.Mpf_Type = type.Encode_Utf8();
            image.Mpf_Source = "MPF";
            image.Length = entry.Image_Size;
            image.Parent_StreamPos = Current_Image_StreamPos;
            if (parents[k] != 0) image.Parent_Offset = parents[k];
        } else if (Current_Image_StreamPos == 0 && !type.empty()) {
            // The entry of the image that holds the index.
            Fill_Field_By_Name(Image_StreamKind, 0, "Type", type);
        }
    }
    // Kept for Visit_Next_Image, which needs a fixed point from which to count the container
    // directory's items. With fewer than two entries there is no such point.
    if (entries.size() >= 2) Mpf_Second_Image_Offset = base + entries[1].Data_Offset;
    Import_Stream(index, StreamKind::General, 0, 0);
}

bool File_Jpeg::Visit_Next_Image() {
    if (Mpf_Second_Image_Offset != 0) {
        // The container directory counts its items from the end of the primary image, where the MPF index puts its
        // second image.
        if (!Primary_Item_Semantic.empty() && Primary_Item_Semantic != "Primary")
            Fill_Field_By_Name(Image_StreamKind, Current_Image_StreamPos, "Type", Jpeg_Wide(Primary_Item_Semantic));
        // Both directories describe the same images, so the items are merged into the index's
        // entries by position: an item with key 1000 and a second image at 50,000 meet at 51,000.
        // Only names and MIME type are taken over; the length stays the index's.
        for (const auto& item : GContainer_Items) {
            // The sum would go beyond the largest position; the keys ascend, so the later items
            // would too.
            if (item.first > No_Value - Mpf_Second_Image_Offset) break;
            Secondary_Image_Info& image = Secondary_Images[item.first + Mpf_Second_Image_Offset];
            image.Xmp_Semantic = item.second.Xmp_Semantic;
            image.Xmp_Source = item.second.Xmp_Source;
            image.Mime = item.second.Mime;
        }
        // The merge is done once. Emptying the directory also keeps Conclude_Streams from creating
        // streams for images that are visited here.
        Mpf_Second_Image_Offset = 0;
        Primary_Item_Semantic.clear();
        GContainer_Items.clear();
    }
    // Only a file parser can jump; a parser that has not described an image yet has nothing to end.
    if (Is_Sub_Parser || !Is_Accepted()) return false;

    // Images are visited forward only: one that begins in what was already read is dropped, so that a loop of
    // offsets cannot bring the parser back.
    const std::uint64_t here = Source_Offset + Buffer_Cursor + Element_Data_Size;
    auto next = Secondary_Images.begin();
    for (; next != Secondary_Images.end(); ++next) {
        // Images read or dropped on an earlier visit stay in the map for their parent links and
        // are passed over.
        if (next->second.Handled) continue;
        if (next->first >= here) break;
        next->second.Handled = true;
        if (Trace_Active) Trace_Banner_Add("Secondary image before the current position, not read");
    }
    if (next == Secondary_Images.end()) return false;
    const std::uint64_t offset = next->first;
    Secondary_Image_Info& image = next->second;
    image.Handled = true;

    // The bytes from the secondary image on are not the current image's.
    if (Codestream_Size != -1 && Source_Size != No_Value && offset < Source_Size) {
        // The scan was counted to the end of the file. With a file of 10,000 bytes, a count of
        // 9,800 and the next image at 6,000, the excluded 4,000 leave 5,800.
        const std::uint64_t excluded = Source_Size - offset;
        if (excluded > static_cast<std::uint64_t>(Codestream_Size))
            Codestream_Size = -1;
        else
            Codestream_Size -= static_cast<std::int64_t>(excluded);
    }
    // Before the new stream is created, as the metadata would otherwise go to the next image.
    Complete_Image();

    // A JPEG, or an image without a stated type, is read by this parser from its start marker on.
    // Its stream is created now so that the marker finds it as the last one.
    if (image.Mime.empty() || image.Mime == "image/jpeg") {
        Must_Synchronise = true;
        Secondary_Image_Being_Parsed = 0;
        const auto stream = Create_Secondary_Image_Stream(image);
        // Images that depend on this one knew it only by its file position; from here on they can
        // name its stream.
        for (auto& other : Secondary_Images)
            if (other.second.Parent_Offset == offset) other.second.Parent_StreamPos = stream.second;
        if (image.Parent_StreamPos != 0)
            Fill_Field_By_Name(stream.first, stream.second, "MuxingMode_MoreInfo",
                               u"Muxed in Image #" + vosk::Make_WideString_Int64u(image.Parent_StreamPos + 1));
    } else {
        // Other formats have no JPEG markers to look for, so the image is taken as one element and
        // passed on whole.
        Must_Synchronise = false;
        Secondary_Image_Being_Parsed = offset;
    }
    Current_Image_StreamPos = 0;
    In_Entropy_Data = false;
    In_Sync = false;
    // The flags above must be reset before reading resumes: the bytes at the new position follow
    // neither the old scan nor the old synchronisation.
    Jump_To_Offset(offset);
    return true;
}

void File_Jpeg::Parse_Secondary_Image() {
    const std::uint64_t offset = Secondary_Image_Being_Parsed;
    // Cleared first, so that what is read next is not taken for the same image again.
    Secondary_Image_Being_Parsed = 0;
    Must_Synchronise = true;
    const Secondary_Image_Info image = Secondary_Images[offset];
    if (Trace_Active) {
        if (!image.Mime.empty()) Label_Element(image.Mime.c_str());
        for (const std::string* text : {&image.Mpf_Source, &image.Xmp_Source, &image.Mpf_Type, &image.Xmp_Semantic})
            if (!text->empty()) Trace_ElementInfo_Add_String(*text);
    }

    const std::string& mime = image.Mime;
    std::unique_ptr<File__Analyze> sub;
    // These four types share one container format, so its parser is created directly; for other
    // types the content has to be probed.
    if (mime == "image/heic" || mime == "image/avif" || mime == "video/mp4" || mime == "video/quicktime")
        sub = Make_Mpeg4_Parser();
    else
        sub = Make_Probe_All_Parser();
    bool described = false;
    if (sub) {
        Start_Sub_Parser_With_Size(sub.get(), Element_Data_Size);
        Feed_Sub_Parser(sub.get(), Buffer_Data + Buffer_Cursor, Element_Data_Size);
        // The sub-parser was given the bytes directly, so this element's own read position has to
        // be moved to the end by hand.
        Element_Read_Offset = Element_Data_Size;
        Start_And_Finish_Sub_Parser(sub.get());
        Unsuppress_Element();

        const vosk::WideString sub_format = sub->Query_Field_By_Name(StreamKind::General, 0, "Format");
        StreamKind first_kind = StreamKind::None;
        std::uint64_t first_position = 0;
        // The first stream found, in this order of kinds, stands for the whole image: the parent
        // links and the notes on the other streams refer to it.
        for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other,
                                      StreamKind::Image, StreamKind::Menu}) {
            for (std::uint64_t k = 0; k < sub->Count_Streams(kind); ++k) {
                const std::uint64_t position = Create_Stream(kind);
                // The index and the container directory may both name a type and a source; each
                // that is not empty is filled, before the sub-parser's own values are merged.
                for (const auto& value :
                     {std::make_pair("Type", image.Mpf_Type), std::make_pair("Type", image.Xmp_Semantic),
                      std::make_pair("MuxingMode", image.Mpf_Source), std::make_pair("MuxingMode", image.Xmp_Source)})
                    if (!value.second.empty()) Fill_Field_By_Name(kind, position, value.first, Jpeg_Wide(value.second));
                if (!sub_format.empty()) Fill_Field_By_Name(kind, position, "MuxingMode", sub_format);
                Import_Stream(*sub, kind, k, position, true);
                if (!described) {
                    described = true;
                    first_kind = kind;
                    first_position = position;
                    for (auto& other : Secondary_Images)
                        if (other.second.Parent_Offset == offset) other.second.Parent_StreamPos = position;
                    if (image.Parent_StreamPos != 0)
                        Fill_Field_By_Name(kind, position, "MuxingMode_MoreInfo",
                                           u"Muxed in Image #" +
                                               vosk::Make_WideString_Int64u(image.Parent_StreamPos + 1));
                } else if (const char* name = Stream_Kind_Name(first_kind)) {
                    // Further streams name the first one as their carrier, for example "Muxed in
                    // Video #1".
                    Fill_Field_By_Name(
                        kind, position, "MuxingMode_MoreInfo",
                        Jpeg_Wide(std::string("Muxed in ") + name + " #" + std::to_string(first_position + 1)));
                }
            }
        }
    } else {
        Element_Read_Offset = Element_Data_Size;
    }
    // Nothing could be read from the image, so the directories' entries alone give it a stream.
    if (!described) Create_Secondary_Image_Stream(image);
    sub.reset();
    // What follows an image read by another parser is not read again as that image: the file ends here.
    Run_Finishing("JPEG");
}

// Describes an image from its directory entry alone. "image/heic" becomes format HEVC with HEIF as
// muxing mode. An empty type is taken for an image without a known format, and a type that is
// neither image nor video keeps its whole text as the format of an Other stream.
std::pair<StreamKind, std::uint64_t> File_Jpeg::Create_Secondary_Image_Stream(const Secondary_Image_Info& image) {
    const std::string& mime = image.Mime;
    StreamKind kind = StreamKind::Other;
    std::string format = mime, container;
    if (mime.empty() || mime.rfind("image/", 0) == 0) {
        kind = StreamKind::Image;
        format = mime.empty() ? std::string() : mime.substr(6);
        if (format == "jpeg") {
            format = "JPEG";
        } else if (format == "heic") {
            format = "HEVC";
            container = "HEIF";
        } else if (format == "avif") {
            format = "AV1";
            container = "HEIF";
        }
    } else if (mime.rfind("video/", 0) == 0) {
        kind = StreamKind::Video;
        format = mime.substr(6);
        if (format == "mp4") {
            // These types name the container but not the codec, so the format stays empty and only
            // the muxing mode is filled.
            format.clear();
            container = "MPEG-4";
        } else if (format == "quicktime") {
            format.clear();
            container = "QuickTime";
        }
    }
    const std::uint64_t position = Create_Stream(kind);
    for (const auto& value :
         {std::make_pair("Format", format), std::make_pair("Type", image.Mpf_Type),
          std::make_pair("Type", image.Xmp_Semantic), std::make_pair("MuxingMode", image.Mpf_Source),
          std::make_pair("MuxingMode", image.Xmp_Source), std::make_pair("MuxingMode", container)})
        if (!value.second.empty()) Fill_Field_By_Name(kind, position, value.first, Jpeg_Wide(value.second));
    return {kind, position};
}

} // namespace orbicle
