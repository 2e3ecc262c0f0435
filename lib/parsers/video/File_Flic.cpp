/*
 * Reads the fixed little-endian header of a FLI or FLC animation in one pass, checks its type, and
 * fills the general and video fields from it. The type decides how the reserved parts are laid out
 * and which unit the frame delay has. Fields are read into locals first, and nothing is filled
 * until the header has been read in full and its type is known. Parsing then ends without looking
 * at the frames.
 */
#include "parsers/video/File_Flic.h"

#include <cstdint>

namespace orbicle {

namespace {

constexpr std::uint16_t Flic_Type_Fli = 0xAF11;

// Apart from 0xAF11, the accepted types all take the FLC path below.
bool Is_Flic_Type(std::uint16_t type) {
    return type == Flic_Type_Fli || type == 0xAF12 || type == 0xAF30 || type == 0xAF31 || type == 0xAF44;
}

} // namespace

void File_Flic::Read_File_Header() {
    std::uint32_t delay = 0;
    std::uint16_t type = 0, frames = 0, width = 0, height = 0, bits = 0, aspect_x = 0, aspect_y = 0;
    Skip_UInt32_LE("Size of FLIC including this header");
    Read_UInt16_LE(type, "File type");
    Read_UInt16_LE(frames, "Number of frames in first segment");
    Read_UInt16_LE(width, "Width");
    Read_UInt16_LE(height, "Height");
    Read_UInt16_LE(bits, "Bits per pixel");
    Skip_UInt16_LE("Flags");
    Read_UInt32_LE(delay, "Delay between frames");
    // Both branches cover the same 22 bytes, so the fields after them start at the same offset.
    // For FLI the aspect values stay 0.
    if (type == Flic_Type_Fli) {
        Skip_Bytes(22, "Reserved");
    } else {
        Skip_UInt16_LE("Reserved");
        Skip_UInt32_LE("Date of Creation)");
        Skip_UInt32_LE("Serial number or compiler id");
        Skip_UInt32_LE("Date of FLIC update");
        Skip_UInt32_LE("Serial number");
        Read_UInt16_LE(aspect_x, "Width of square rectangle");
        Read_UInt16_LE(aspect_y, "Height of square rectangle");
    }
    Skip_UInt16_LE("EGI: flags for specific EGI extensions");
    Skip_UInt16_LE("EGI: key-image frequency");
    Skip_UInt16_LE("EGI: total number of frames (segments)");
    Skip_UInt32_LE("EGI: maximum chunk size (uncompressed)");
    Skip_UInt16_LE("EGI: max. number of regions in a CHK_REGION chunk");
    Skip_UInt16_LE("EGI: number of transparent levels");
    // Again equal lengths: 24 + 4 + 4 + 40 = 72 bytes, which brings either layout to 128.
    if (type == Flic_Type_Fli) {
        Skip_Bytes(72, "Reserved");
    } else {
        Skip_Bytes(24, "Reserved");
        Skip_UInt32_LE("Offset to frame 1");
        Skip_UInt32_LE("Offset to frame 2");
        Skip_Bytes(40, "Reserved");
    }
    // A header that could not be read in full neither accepts nor rejects the parser.
    if (!Is_Element_Usable()) return;
    if (!Is_Flic_Type(type)) {
        Reject_Parser("FLIC");
        return;
    }
    Accept_Parser("FLIC");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"FLIC");
    Create_Stream(StreamKind::Video);
    if (type == Flic_Type_Fli) {
        Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"FLI");
        Fill_Field_By_Name(StreamKind::Video, 0, "Codec", u"FLI");
        // The delay counts 1/70 s; the duration is rounded to the nearest millisecond.
        if (delay != 0) {
            // A delay of 5 gives 70 / 5 = 14 frames per second. The test above keeps zero out of
            // the division.
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", 70.0 / delay, 3);
            // Widened before multiplying: the largest frame count and delay stay well within 64
            // bits. With 10 frames and a delay of 1, (10000 + 35) / 70 gives 143 ms, where plain
            // division would give 142.
            const std::uint64_t product = static_cast<std::uint64_t>(frames) * delay * 1000;
            Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Duration", (product + 35) / 70);
        }
    } else {
        Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"FLC");
        Fill_Field_By_Name(StreamKind::Video, 0, "Codec", u"FLC");
        if (delay != 0) {
            // Here the delay is in milliseconds: 40 gives 25 frames per second, and 100 frames
            // last 4000 ms.
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", 1000.0 / delay, 3);
            Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Duration", static_cast<std::uint32_t>(frames * delay));
        }
        if (aspect_y != 0)
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio",
                                     static_cast<double>(aspect_x) / aspect_y, 3, true);
    }
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "FrameCount", frames);
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", width);
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", height);
    // A total that divides by three is taken as three channels, so 24 gives 8, while 8 and 16 are
    // kept as they are.
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "BitDepth",
                              static_cast<std::uint16_t>(bits % 3 == 0 ? bits / 3 : bits), 10, true);
    Request_Finish("FLIC");
    // The frames tell nothing more: at full parse speed too, the rest of the file is not read.
    if (!Is_Finished()) Jump_From_End(0);
}

} // namespace orbicle
