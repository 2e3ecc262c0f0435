/*
 * Reads TIFF-structured image metadata from a block handed over by another parser, from a file
 * held whole, or from a file read by jumps, and turns it into stream fields. A walk over the bytes
 * stores values as text under their directory kind and tag; Conclude_Streams then makes the
 * fields, so one tag can draw on another directory. Two waiting lists keyed by TIFF offset drive
 * the walk: directories, and values too large for their entry. Byte order and Offset_Base, which
 * turns a TIFF offset into a position in the held bytes, must be settled before it starts. Maker
 * notes go to a second File_Exif, and embedded packets and thumbnails to parsers of their own.
 */
#include "parsers/image/File_Exif.h"

#include "framework/Nested_Analysis.h"
#include "framework/Stream_Limits.h"
#include "parsers/image/Exif_Names.h"
#include "parsers/image/File_Icc.h"
#include "parsers/image/File_Iim.h"
#include "parsers/image/File_Jpeg.h"
#include "parsers/image/File_Psd.h"
#include "parsers/image/File_Xmp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

namespace orbicle {

namespace {

// A block read as a file is held whole; larger ones are not taken for Exif.
constexpr std::uint64_t Exif_Maximum_Block_Size = 0x4000000; // 64 MiB
// Entries above this count make a directory unreadable (only its count is read).
constexpr std::uint16_t Exif_Maximum_Entries = 256;
// Numeric values kept per entry; the rest is skipped.
constexpr std::uint32_t Exif_Maximum_Numbers = 16;
// Numeric entries of this many components or more are skipped whole.
constexpr std::uint32_t Exif_Maximum_Components = 1000;
// A file read by jumps holds at most this much of one value or thumbnail; a longer one is read as far as held.
constexpr std::uint64_t Exif_Maximum_Held_Value = 0x800000; // 8 MiB
// Pages of a TIFF file read along its next-directory chain: with IFD0, as many as a source has Image streams.
constexpr std::size_t Exif_Maximum_Pages = Max_Streams_Per_Kind - 1;

// The types that may carry text or a whole embedded block: BYTE, ASCII, UNDEFINED and UTF-8.
// Parse_Entry_Value exempts them from the component limit, because an XMP packet or a maker note
// easily has more than 1000 components and would otherwise be skipped as a long number array.
bool Is_Text_Type(std::uint16_t type) {
    return type == 1 || type == 2 || type == 7 || type == 129;
}

// Decodes UTF-8; false (and nothing decoded) when the bytes are not valid UTF-8.
bool Decode_Valid_Utf8(const std::uint8_t* bytes, std::uint64_t size, vosk::WideString& out) {
    // The ASCII case of Parse_Entry_Value stores the text without looking at the result, so each
    // failing path has to leave it empty rather than half decoded.
    out.clear();
    std::uint64_t k = 0;
    while (k < size) {
        const std::uint8_t lead = bytes[k];
        std::uint32_t code = 0;
        unsigned extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) {
            // The leads 0xC0 and 0xC1 are shut out by the condition: they could only spell values
            // below 0x80, which UTF-8 requires in one byte. That is why two-byte codes need no
            // further range check below.
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            extra = 3;
        } else {
            out.clear();
            return false;
        }
        // Written as a subtraction from the size so that nothing can wrap: k is below size here,
        // so size - k - 1 is the exact number of bytes after the lead. A sequence cut off by the
        // end of the value makes the whole text invalid.
        if (extra > size - k - 1) {
            out.clear();
            return false;
        }
        for (unsigned e = 1; e <= extra; ++e) {
            const std::uint8_t next = bytes[k + e];
            if ((next & 0xC0) != 0x80) {
                out.clear();
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        // Rejects codes written in more bytes than they need, UTF-16 surrogates written as UTF-8,
        // and codes above U+10FFFF. The surrogate test matters for the output, where such a code
        // would pass for half of a pair.
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) {
            out.clear();
            return false;
        }
        // Codes outside the basic plane become a surrogate pair. U+1F600 less 0x10000 is 0xF600;
        // its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        k += 1 + extra;
    }
    return true;
}

vosk::WideString Exif_Wide(const std::string& text) {
    return vosk::WideString().Decode_Utf8(text);
}

// strtod reads the number at the start of the text and ignores what follows it. A text without a
// number gives 0, the same as a real zero, so a caller that must tell the two apart has to test
// the text itself, as the f-number case does.
double To_Number(const vosk::WideString& text) {
    const std::string bytes = text.Encode_Utf8();
    return bytes.empty() ? 0.0 : std::strtod(bytes.c_str(), nullptr);
}

// The code a value names: 0 (no code) for a value that no 32-bit code holds, or no number.
std::uint32_t To_Code(double number) {
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined. NaN fails both comparisons and gives 0 as well; a fraction is cut, so 2.9
    // gives 2.
    return number >= 0 && number <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(number) : 0;
}

// snprintf stops at the size of the buffer, so an extremely large value is cut to 63 characters
// instead of running over.
std::string Format_Decimals(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Strip_Trailing_Zeros(std::string text) {
    // Without this test the loop would eat the zeros of a whole number and turn "100" into "1".
    // With a point present, "0.500000" becomes "0.5", and "2.000000" becomes "2." and then "2".
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// "0232" gives "2.32"; other lengths stay as they are.
vosk::WideString Version_Text(const vosk::WideStringList& list) {
    vosk::WideString text = list.size() == 1 ? list[0] : list.Join_Text();
    if (text.size() != 4) return text;
    text.insert(2, u".");
    // Just one leading zero goes, so a digit is left before the point: "0100" becomes "01.00" and
    // then "1.00", while "0010" becomes "0.10".
    if (text[0] == u'0') text.erase(0, 1);
    return text;
}

// Four values joined with ".", else the list.
vosk::WideString Dotted_Version(const vosk::WideStringList& list) {
    if (list.size() != 4) return list.size() == 1 ? list[0] : list.Join_Text();
    return list[0] + u"." + list[1] + u"." + list[2] + u"." + list[3];
}

} // namespace

// The attribute packs several values: the top three bits are flags, bits 24 to 26 the image
// format, where 0 stands for JPEG, and the low 24 bits the image type. 0x20030000 gives
// "Representative Image, JPEG, Baseline MP Primary Image".
vosk::WideString Build_Mp_Entry_Attribute_Text(std::uint32_t attribute) {
    std::string text;
    if (attribute & 0x80000000u) text += "Dependent Parent Image, ";
    if (attribute & 0x40000000u) text += "Dependent Child Image, ";
    if (attribute & 0x20000000u) text += "Representative Image, ";
    if (((attribute >> 24) & 7) == 0) text += "JPEG, ";
    switch (attribute & 0xFFFFFF) {
    case 0x010001:
        text += "Large Thumbnail, Class 1, VGA equivalent";
        break;
    case 0x010002:
        text += "Large Thumbnail, Class 2, Full HD equivalent";
        break;
    case 0x020001:
        text += "Multi-Frame Image, Panorama";
        break;
    case 0x020002:
        text += "Multi-Frame Image, Disparity";
        break;
    case 0x020003:
        text += "Multi-Frame Image, Multi-Angle";
        break;
    case 0x030000:
        text += "Baseline MP Primary Image";
        break;
    case 0x050000:
        text += "Gain map";
        break;
    default:
        break;
    }
    return Exif_Wide(text);
}

// The flags and the format are masked off first, so a primary image has the same name whether or
// not it is also marked as representative. A type of 0 has no name, and a type outside the list is
// shown as a code made from the whole attribute, flags included.
vosk::WideString Get_Mp_Image_Type_Name(const Mp_Entry& entry) {
    switch (entry.Attribute & 0xFFFFFF) {
    case 0:
        return vosk::WideString();
    case 0x010001:
    case 0x010002:
        return u"Thumbnail";
    case 0x020001:
        return u"Panorama";
    case 0x020002:
        return u"Disparity";
    case 0x020003:
        return u"Multi-Angle";
    case 0x030000:
        return u"Primary";
    case 0x050000:
        return u"Gain map";
    default:
        return vosk::WideString().Format_Code4(entry.Attribute);
    }
}

File_Exif::File_Exif() {
    Parser_Label = "Exif";
}

File_Exif::~File_Exif() = default;

// Directory counts, tags, offsets and numbers are read through this reader and its 32-bit twin, so
// Little_Endian has to be right before the first use. A TIFF header sets it; for a maker note
// without one the parent passes its own order on, which the Apple and Canon branches then replace.
void File_Exif::Read_Number_16(std::uint16_t& value, const char* name) {
    if (Little_Endian)
        Read_UInt16_LE(value, name);
    else
        Read_UInt16_BE(value, name);
}

void File_Exif::Read_Number_32(std::uint32_t& value, const char* name) {
    if (Little_Endian)
        Read_UInt32_LE(value, name);
    else
        Read_UInt32_BE(value, name);
}

// Entry point with three ways of working. A file read by jumps goes to Parse_By_Jumps and may come
// back here several times; another file waits until it is held whole; a sub-parser takes what it
// was given as the complete block, since Run_Sub_Parser feeds everything in one call.
void File_Exif::Parse_Whole_Buffer() {
    if (Is_Finished()) return;
    if (Read_By_Jumps && !Is_Sub_Parser) {
        Parse_By_Jumps();
        return;
    }
    // The cursor is capped at the buffer length so that the subtraction cannot wrap into a huge
    // size.
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    if (!Is_Sub_Parser) {
        // Read as a file, the block is held whole first.
        if ((Source_Size != No_Value && Source_Size > Exif_Maximum_Block_Size) || held > Exif_Maximum_Block_Size) {
            Reject_Parser("Exif");
            return;
        }
        if (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size) {
            Mark_Element_Waiting();
            return;
        }
    }
    // Block_Size counts from Buffer_Cursor, as Element_Read_Offset does, so the two can be
    // compared directly in the bounds checks that follow.
    Block_Size = held;
    if (Read_Header()) Walk();
    // The walk goes from offset to offset and may stop anywhere in the block, so its last position
    // says nothing about what was consumed. The whole block is marked as read instead.
    Element_Read_Offset = held;
    if (!Is_Finished()) Request_Finish();
}

// Settles byte order, Offset_Base and Kind and puts the first directory into the queue. A
// rejection happens before a stream is created, so a block that turns out not to be Exif leaves no
// empty image behind.
bool File_Exif::Read_Header() {
    if (Header_Length_First) {
        if (Block_Size < 4) {
            Reject_Parser("Exif");
            return false;
        }
        std::uint32_t length = 0;
        Read_UInt32_BE(length, "Exif header length");
        // Checked before the identifier is compared: with the length known to fit, the six bytes
        // read through the pointer lie inside the block. The subtraction cannot wrap, because at
        // least four bytes were required above.
        if (length > Block_Size - 4) {
            Reject_Parser("Exif");
            return false;
        }
        const std::uint8_t* identifier = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
        Skip_Bytes(length, "Identifier");
        // The identifier may be missing altogether; otherwise it must be six bytes long, of which
        // the first five are compared.
        if (length != 0 && (length != 6 || std::memcmp(identifier, "Exif\0", 5) != 0)) {
            Reject_Parser("Exif");
            return false;
        }
        // TIFF offsets count from the byte after the identifier. With a length of 6 the base is
        // 10, so a directory at TIFF offset 8 lies at byte 18 of the block.
        Offset_Base = static_cast<std::int64_t>(length) + 4;
    }
    bool tiff_header = true;
    if (Maker_Note_Mode) {
        const std::uint8_t dialect = Recognise_Maker_Note();
        if (dialect == 0) return false; // not a dialect this reader knows: skipped whole
        // Just the Nikon dialect carries a TIFF header of its own. It starts after the identifier,
        // the version and two more bytes, 6 + 2 + 2 = 10, and the offsets of that note count from
        // there. The other dialects have already queued their directory and set their base.
        tiff_header = dialect == 2;
        if (tiff_header) Offset_Base = 10;
    } else if (Mp_Entries) {
        Kind = Exif_Kind_Mpf;
    }
    if (tiff_header) {
        if (Block_Size - Element_Read_Offset < 8) {
            Reject_Parser("Exif");
            return false;
        }
        // Read big-endian whatever the block's order, since this is the value that decides it:
        // "II*\0" then reads as 0x49492A00 and "MM\0*" as 0x4D4D002A. The directory offset after
        // it is already read in the order found here.
        std::uint32_t alignment = 0;
        Read_UInt32_BE(alignment, "Alignment");
        if (alignment == 0x49492A00)
            Little_Endian = true;
        else if (alignment == 0x4D4D002A)
            Little_Endian = false;
        else {
            Reject_Parser("Exif");
            return false;
        }
        Queue_Directory(Kind);
    }
    // Queue_Directory adds nothing for an offset that is 0, below 8 or outside the data, so an
    // empty queue means the header named no usable directory. Walk takes the first element without
    // a test and depends on this check.
    if (Directory_Queue.empty() || Directory_Queue.begin()->first == 0xFFFFFFFF) {
        Reject_Parser("Exif");
        return false;
    }
    Accept_Parser("Exif");
    // The first Image stream stands for the main image. Thumbnails are added during the walk and
    // so come after it, which lets rotation and colour information be written to index 0 later.
    Create_Stream(StreamKind::Image);
    return true;
}

// 0: unknown (skipped), 1: Apple, Sony or Canon (directory queued), 2: Nikon (a TIFF header follows).
std::uint8_t File_Exif::Recognise_Maker_Note() {
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const std::uint64_t size = Block_Size;
    // Each comparison in this method is preceded by a size test, so a short note falls through to
    // the unknown case rather than being read past its end.
    if (size >= 10 && std::memcmp(bytes, "Apple iOS\0", 10) == 0) {
        Skip_Text_ISO_8859_1(10, "Identifier");
        Skip_Bytes(2, "(Unknown)");
        if (size < 16 || std::memcmp(bytes + 12, "MM", 2) != 0) {
            Reject_Parser("Exif");
            return 0;
        }
        Skip_Text_ISO_8859_1(2, "Alignment");
        Little_Endian = false;
        Kind = Exif_Kind_Apple;
        // The directory follows directly after the identifier, two unknown bytes and the
        // byte-order mark: 10 + 2 + 2 = 14.
        Directory_Queue[14] = Kind;
        return 1;
    }
    if (size >= 6 && std::memcmp(bytes, "Nikon\0", 6) == 0) {
        Skip_Text_ISO_8859_1(6, "Identifier");
        Skip_UInt16_BE("Version");
        Skip_Bytes(2, "(Unknown)");
        Kind = Exif_Kind_Nikon;
        return 2;
    }
    if (size >= 12 && (std::memcmp(bytes, "SONY DSC \0", 10) == 0 || std::memcmp(bytes, "SONY CAM \0", 10) == 0 ||
                       std::memcmp(bytes, "SONY MOBILE\0", 12) == 0)) {
        Skip_Text_ISO_8859_1(12, "Identifier");
        Kind = Exif_Kind_Sony;
        // Offsets in this dialect count from the parent's TIFF header, not from the note, so the
        // base is minus the note's own offset. For a note at 900 the directory is queued at 912,
        // and -900 + 912 gives position 12, just after the identifier. The byte order is the one
        // taken over from the parent.
        Offset_Base = -static_cast<std::int64_t>(Maker_Note_Position);
        Directory_Queue[Maker_Note_Position + 12] = Kind;
        return 1;
    }
    if (size >= 8) {
        // This dialect has no identifier at the front and is known by its last eight bytes: a
        // byte-order mark and the TIFF offset that the note's offsets are relative to. The footer
        // is therefore read before anything else, by moving the position there and back.
        const std::uint8_t* footer = bytes + size - 8;
        const bool little = std::memcmp(footer, "II*\0", 4) == 0 && size >= 27;
        const bool big = std::memcmp(footer, "MM\0*", 4) == 0;
        if (little || big) {
            Little_Endian = little;
            Element_Read_Offset = size - 8;
            Push_Element_Named("Footer");
            Skip_Bytes(4, "Alignment");
            std::uint32_t offset = 0;
            Read_Number_32(offset, "Makernote offset");
            Pop_Element();
            Element_Read_Offset = 0;
            Kind = Exif_Kind_Canon;
            // The offset from the footer serves both as the base, negated, and as the key of the
            // directory, so the directory lands at position 0, the first byte of the note. The
            // values resolve against the offset the footer states and not against
            // Maker_Note_Position.
            Offset_Base = -static_cast<std::int64_t>(offset);
            Directory_Queue[offset] = Kind;
            return 1;
        }
    }
    // Returning 0 makes Read_Header stop before the parser is accepted, and Parse_Maker_Note then
    // imports nothing from it.
    Skip_Bytes(size, "Data");
    return 0;
}

// Reads a directory offset at the current position and queues it when it can be followed. The four
// bytes are consumed in every case, also for Exif_Kind_None, so the caller's position stays in
// step with the directory's layout.
void File_Exif::Queue_Directory(std::uint8_t kind) {
    std::uint32_t offset = 0;
    Read_Number_32(offset, "IFD offset");
    // A file read by jumps whose directory lies past its end is cut short.
    if (Read_By_Jumps && !Is_Sub_Parser && offset >= 8 && static_cast<std::int64_t>(offset) > Offset_Room())
        Expected_Size = std::max<std::uint64_t>(Expected_Size, offset + 2ULL);
    // Offsets below 8 would point into the TIFF header itself. They and offsets beyond the data
    // are treated like 0, the normal end of a chain.
    if (offset != 0 && (offset < 8 || static_cast<std::int64_t>(offset) > Offset_Room())) offset = 0;
    if (offset == 0 || kind == Exif_Kind_None) return;
    // A directory is read once: a pointer back to one already read is not followed (loops end). A pointer to one
    // still waiting only changes the kind it is read with.
    if (Directories_Read.count(offset)) {
        if (kind == Exif_Kind_Page)
            Report_Parse_Error("TIFF next-directory chain returns to the directory at offset " +
                               std::to_string(offset) + ", the chain ends there");
        return;
    }
    // Bounds a long or invented chain of pages. Page_Values grows by one for each page read, and
    // IFD0 is not in it, hence the + 1 in the message.
    if (kind == Exif_Kind_Page && Page_Values.size() >= Exif_Maximum_Pages) {
        Report_Parse_Error("TIFF has more than " + std::to_string(Exif_Maximum_Pages + 1) +
                           " pages, the rest are not read");
        return;
    }
    Directory_Queue[offset] = kind;
}

// Starts the walk at the lowest queued offset. It sets up the same state that an interrupted walk
// leaves behind, so Continue_Walk can serve both the start and a later resumption.
void File_Exif::Walk() {
    auto first = Directory_Queue.begin();
    Walk_Directory = first->first;
    Kind = first->second;
    Directory_Queue.erase(first);
    At_Directory = true;
    Walk_Target = Walk_Directory;
    Continue_Walk();
}

// Places the reading position at a TIFF offset. When the offset is not in the held bytes of a file read by jumps,
// the walk stops there and asks for it (Jump_Wanted); an offset outside the data ends the walk.
bool File_Exif::Move_To(std::uint32_t offset) {
    // Recorded before the checks because it is needed when they fail: Parse_By_Jumps passes it on
    // as the place to jump to, and Continue_Walk retries it on the next pass.
    Walk_Target = offset;
    const std::int64_t position = Offset_Base + static_cast<std::int64_t>(offset);
    if (Read_By_Jumps && !Is_Sub_Parser) {
        if (Source_Size != No_Value && offset >= Source_Size) return false;
        // With a base of -5000 and 1000 bytes held, offset 5200 is position 200 and can be read,
        // while 4096 lies before the held bytes and 6000 just after them, so both ask for a jump.
        // In a block the end itself is accepted, and what is read there is empty.
        if (position < 0 || static_cast<std::uint64_t>(position) >= Block_Size) {
            Jump_Wanted = true;
            return false;
        }
    } else if (position < 0 || static_cast<std::uint64_t>(position) > Block_Size) {
        return false;
    }
    Element_Read_Offset = static_cast<std::uint64_t>(position);
    return true;
}

// The loop of the walk: read the element at the position, then choose and move to the next one. It
// may return halfway in a file read by jumps, with Walk_Ended still false; the members then
// describe the element to be read next, so nothing is lost between passes.
void File_Exif::Continue_Walk() {
    Jump_Wanted = false;
    // On a resumed pass the held bytes have changed and Offset_Base with them, so the target is
    // turned into a position anew.
    if (!Move_To(Walk_Target)) {
        if (!Jump_Wanted) Walk_Ended = true;
        return;
    }
    while (!Walk_Ended && Is_Element_Usable()) {
        // Leaves without ending the walk: the element is not complete in the buffer, and the next
        // pass starts with the same one.
        if (Read_By_Jumps && !Is_Sub_Parser && !Holds_Next_Element(Element_Read_Offset)) return;
        // Waiting values come before everything else because they are stored under the current
        // Kind. If another directory were begun first, Kind would change and they would be filed
        // under the wrong one.
        if (!Pending_Values.empty()) {
            if (!Read_Pending_Value()) break;
        } else if (Kind == Exif_Kind_Thumbnail || Kind == Exif_Kind_Nikon_Preview_Image) {
            Parse_Thumbnail();
        } else if (Kind == Exif_Kind_Canon && Canon_Footer) {
            Read_Canon_Footer();
            break;
        } else if (At_Directory) {
            // Set so that the loop goes round once more when the values of this directory are
            // done, to read the footer that closes the note.
            if (Kind == Exif_Kind_Canon) Canon_Footer = true;
            Read_Directory(Walk_Directory);
        }
        At_Directory = false;

        // The values of a directory are read before the next directory, both in increasing offset order.
        std::uint64_t value = 0;
        if (!Pending_Values.empty()) {
            if (!Move_To(Pending_Values.begin()->first)) {
                if (Jump_Wanted) return;
                // Values wait in increasing offset order. The first one that cannot be reached
                // ends the walk, and those still waiting are dropped with it.
                Pending_Values.clear();
                break;
            }
        } else if (!Directory_Queue.empty()) {
            auto next = Directory_Queue.begin();
            Walk_Directory = next->first;
            Kind = next->second;
            Directory_Queue.erase(next);
            // Kind, Walk_Directory and this flag are set before the move. If the move asks for a
            // jump, the next pass finds them in place and reads the directory right away.
            At_Directory = true;
            if (!Move_To(Walk_Directory)) {
                if (Jump_Wanted) return;
                break;
            }
        } else if (Kind != Exif_Kind_Thumbnail && !Thumbnail_Read &&
                   Holds_Single_Value(Thumbnail_Directory(), 0x0201, value)) {
            // Comes after the directories are exhausted, since tag 0x0201, the image's offset, and
            // the tags for its length and compression must have been read. The flag is set before
            // the move, so a thumbnail with an unusable offset is not tried a second time.
            Thumbnail_Read = true;
            Kind = Exif_Kind_Thumbnail;
            if (value > 0xFFFFFFFFu || !Move_To(static_cast<std::uint32_t>(value))) {
                if (Jump_Wanted) return;
                break;
            }
        } else if (Kind == Exif_Kind_Nikon_Preview_Image) {
            break;
        } else if (!Preview_Read && Holds_Single_Value(Exif_Kind_Nikon_Preview, 0x0201, value)) {
            // The Nikon preview works like the thumbnail, with its offset and length taken from
            // the preview directory inside the maker note. It is the last thing read: once its
            // kind is current, the branch above ends the loop.
            Preview_Read = true;
            Kind = Exif_Kind_Nikon_Preview_Image;
            if (value > 0xFFFFFFFFu || !Move_To(static_cast<std::uint32_t>(value))) {
                if (Jump_Wanted) return;
                break;
            }
        } else if (!Canon_Footer || Kind != Exif_Kind_Canon) {
            // Nothing is left to read. Only a Canon note gets past this test, for one more round
            // that reads its footer.
            break;
        }
    }
    // Reached when the walk is over for good. The returns above bypass it on purpose, since they
    // wait for more data or for a jump.
    Walk_Ended = true;
    Pending_Values.clear();
}

// A file read by jumps: the element at the position must be held whole (up to a ceiling) before it is read. When
// it is not and the file goes on, the held bytes from the element on wait for more.
bool File_Exif::Holds_Next_Element(std::uint64_t position) {
    // Works out how many bytes the next element takes: for a value its type size times its count,
    // for an image its length tag, for a directory its entries. A directory of 10 entries needs 2
    // + 120 + 4 = 126 bytes.
    const std::uint64_t held = Block_Size - position;
    std::uint64_t needed = 2;
    if (!Pending_Values.empty()) {
        const Exif_Entry& entry = Pending_Values.begin()->second;
        needed = static_cast<std::uint64_t>(Get_Exif_Type_Size(entry.Type)) * entry.Count;
    } else if (Kind == Exif_Kind_Thumbnail || Kind == Exif_Kind_Nikon_Preview_Image) {
        std::uint64_t length = 0;
        const Tag_Values* image =
            Kind == Exif_Kind_Thumbnail ? Thumbnail_Directory() : Directory_Of(Exif_Kind_Nikon_Preview);
        needed = Holds_Single_Value(image, 0x0202, length) ? length : held;
        // The image is read from the held bytes up to its length.
        if (needed <= held) Block_Size = position + needed;
    } else if (held >= 2) {
        // Peeks at the count without moving the position, as Read_Directory will read it again. A
        // count above the limit leaves the need at two bytes, because the entries of such a
        // directory are not read.
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor + position;
        const std::uint16_t count = Little_Endian ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8)
                                                  : static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
        if (count <= Exif_Maximum_Entries) needed = 2 + 12ULL * count + 4;
    }
    needed = std::min(needed, Exif_Maximum_Held_Value);
    const bool more_to_come = Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size;
    if (held >= needed || !more_to_come) return true;
    // The cursor moves up to the element so that the bytes before it need not be kept while more
    // arrive. The positions change with it, which does no harm: Walk_Target holds a TIFF offset,
    // and the next pass computes the base from the new cursor.
    Buffer_Cursor += position;
    Element_Read_Offset = 0;
    Mark_Element_Waiting();
    return false;
}

// TIFF offsets a pointer may name: those inside the block, or inside the file read by jumps.
std::int64_t File_Exif::Offset_Room() const {
    if (Read_By_Jumps && !Is_Sub_Parser)
        return Source_Size == No_Value ? std::int64_t(0xFFFFFFFF) : static_cast<std::int64_t>(Source_Size);
    // Turns the block's end into a TIFF offset. A block of 1000 bytes with a base of 10 has room
    // up to 990; a 500-byte note with a base of -900 has room up to 1400.
    return static_cast<std::int64_t>(Block_Size) - Offset_Base;
}

// One pass of a file read by jumps: the header once, then the walk from the element it stopped at. Offsets count
// from the file's start, so the base is minus the file position of the held bytes.
void File_Exif::Parse_By_Jumps() {
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    Block_Size = held;
    // Recomputed on each pass because the held bytes move through the file. With the held bytes
    // starting at file position 5000 the base is -5000, and TIFF offset 5200 is found at position
    // 200.
    Offset_Base = -static_cast<std::int64_t>(Source_Offset + Buffer_Cursor);
    if (!Header_Read) {
        // The header needs eight bytes. Fewer are waited for only while the file can still deliver
        // more; at the end of the file Read_Header sees them and rejects the file.
        if (held < 8 && (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size)) {
            Mark_Element_Waiting();
            return;
        }
        if (!Read_Header()) return;
        Header_Read = true;
        Walk();
    } else if (!Walk_Ended) {
        Continue_Walk();
    }
    // Must come before the held bytes are marked as read: the element that is waiting for the rest
    // of its bytes begins among them.
    if (Awaits_More_Data()) return;
    // The held bytes are done with: a reader that cannot go back does not pile them up while it reads on.
    Element_Read_Offset = held;
    if (Jump_Wanted && !Walk_Ended) {
        Jump_To_Offset(Walk_Target, Parser_Label.c_str());
        return;
    }
    // Nothing after the directories and their values is needed.
    Request_Finish();
    if (!Is_Finished()) Jump_From_End(0);
}

bool File_Exif::Read_Pending_Value() {
    auto first = Pending_Values.begin();
    const std::uint32_t offset = first->first;
    // A copy, since the map entry is erased before the value is parsed and the count may be
    // lowered below.
    Exif_Entry entry = first->second;
    const std::uint8_t size = Get_Exif_Type_Size(entry.Type);
    std::uint64_t value_size = static_cast<std::uint64_t>(size) * entry.Count;
    // Two values must not overlap. When this one would run into the next, either the next one's
    // offset is wrong or this one's size is, and the third value helps to decide between them.
    if (Pending_Values.size() >= 2) {
        auto second = std::next(first);
        const std::uint64_t distance = second->first - offset;
        if (value_size > distance) {
            bool moved = false;
            if (Pending_Values.size() >= 3) {
                // A shifted middle value moves to follow this one when the sizes add up to the third offset.
                const auto third = std::next(second);
                const std::uint64_t second_size =
                    static_cast<std::uint64_t>(Get_Exif_Type_Size(second->second.Type)) * second->second.Count;
                // With this value at 100 taking 20 bytes, the next at 110 taking 30 and the third
                // at 150, the sizes add up to exactly 150 - 100. The middle value is then moved to
                // 120 and both are read whole.
                if (value_size + second_size == static_cast<std::uint64_t>(third->first - offset)) {
                    const Exif_Entry shifted = second->second;
                    Pending_Values.erase(second);
                    Pending_Values[static_cast<std::uint32_t>(offset + value_size)] = shifted;
                    moved = true;
                }
            }
            if (!moved) {
                // Otherwise the value ends where the next one starts. Eight SHORT values at 100
                // with the next value at 110 keep 10 bytes and a count of 5.
                value_size = distance;
                entry.Count = size ? static_cast<std::uint32_t>(distance / size) : 0;
            }
        }
    }
    Pending_Values.erase(offset);

    const std::uint64_t position = Element_Read_Offset;
    const std::uint64_t available = Block_Size - position;
    Push_Element_Named_Wide(Get_Exif_Tag_Name(Kind, entry.Tag));
    // Cut once more to the bytes that are there, so a value running past the end of the data gives
    // the components it still has. Kind is unchanged since the directory was read, so the value is
    // stored there.
    Parse_Entry_Value(entry, std::min(value_size, available));
    Pop_Element();
    return true;
}

void File_Exif::Read_Directory(std::uint32_t offset) {
    // Noted before the entries are read, so that a pointer in this directory to itself is already
    // recognised as a loop.
    Directories_Read.insert(offset);
    const std::uint64_t start = Element_Read_Offset;
    if (Block_Size - start < 2) {
        Walk_Ended = true;
        return;
    }
    std::uint16_t count = 0;
    {
        // The count is looked at in the raw bytes first, because the size of the directory, and
        // whether the next-directory offset belongs to it, must be known before its element is
        // opened and the count is read properly.
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor + start;
        count = Little_Endian ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8)
                              : static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    }
    std::uint64_t size = 2;
    if (count <= Exif_Maximum_Entries) {
        size = 2 + 12ULL * count;
        // The Sony maker note's directory is taken to end with its last entry, without a
        // next-directory offset.
        if (Kind != Exif_Kind_Sony) {
            size += 4;
            if (Block_Size - start >= size) {
                // Some writers end a directory without its next-directory offset: a most significant byte that is
                // not 0 there is taken for the next data.
                const std::uint8_t* next = Buffer_Data + Buffer_Cursor + start + size - 4;
                // In a whole file read by jumps, an offset that lies in the file is one (files above 16 MiB).
                const std::uint32_t value =
                    Little_Endian ? static_cast<std::uint32_t>(next[0] | next[1] << 8 | next[2] << 16 | next[3] << 24)
                                  : static_cast<std::uint32_t>(next[0] << 24 | next[1] << 16 | next[2] << 8 | next[3]);
                const bool in_file = Read_By_Jumps && !Is_Sub_Parser && value < Offset_Room();
                if ((Little_Endian ? next[3] : next[0]) != 0 && !in_file) size -= 4;
            }
        }
    }
    const std::uint64_t end = start + std::min(size, Block_Size - start);

    // Pages share one kind, so each gets a fresh set of values here; Current_Values then returns
    // the newest set. Leaving this out would make a page overwrite the one before it.
    if (Kind == Exif_Kind_Page) Page_Values.emplace_back();
    Push_Element_Named("IFD");
    if (Trace_Active) {
        vosk::WideString name(Get_Exif_Directory_Name(Kind));
        // IFD0 is page 1 and not in Page_Values, so the first directory of this kind is shown as
        // page 2.
        if (Kind == Exif_Kind_Page) name += u" " + vosk::Make_WideString_Int64u(Page_Values.size() + 1);
        Trace_ElementInfo_Add_WideString(name);
    }
    Read_Number_16(count, "NrOfDirectories");
    // A later directory of the same kind, such as the next one in a chain of MPF directories,
    // replaces the values of the earlier one instead of mixing with them.
    Current_Values().clear();
    if (count <= Exif_Maximum_Entries) {
        // An entry takes 12 bytes: tag 2, type 2, count 4, and 4 for the value or its offset.
        // Stopping when fewer than 12 are left keeps the 4 bytes of the next-directory offset out
        // of the loop.
        while (end - Element_Read_Offset >= 12 && Is_Element_Usable())
            Parse_Directory_Entry(start, end);
        if (end - Element_Read_Offset >= 4) {
            // What the next directory is depends on the current one: IFD0 leads to IFD1 and that
            // to IFD2, or, in a file of pages, each leads to another page. For the remaining kinds
            // the offset is read but not followed.
            std::uint8_t next_kind = Exif_Kind_None;
            if (Chain_Of_Pages && (Kind == Exif_Kind_Ifd0 || Kind == Exif_Kind_Page))
                next_kind = Exif_Kind_Page;
            else if (Kind == Exif_Kind_Ifd0)
                next_kind = Exif_Kind_Ifd1;
            else if (Kind == Exif_Kind_Ifd1)
                next_kind = Exif_Kind_Ifd2;
            else if (Kind == Exif_Kind_Mpf)
                next_kind = Exif_Kind_Mpf;
            Queue_Directory(next_kind);
        }
    }
    Pop_Element();
}

void File_Exif::Parse_Directory_Entry(std::uint64_t directory_start, std::uint64_t directory_end) {
    Push_Element();
    Exif_Entry entry;
    Read_Number_16(entry.Tag, "TagID");
    const vosk::WideString name = Get_Exif_Tag_Name(Kind, entry.Tag);
    if (Trace_Active) Trace_FieldInfo_Add_WideString(name);
    Read_Number_16(entry.Type, "Data type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Exif_Type_Name(entry.Type));
    Read_Number_32(entry.Count, "Number of components");
    if (Trace_Active) Label_Element_Wide(name);

    // 64-bit: a count that would wrap the size in 32 bits is an out-of-line value, not a small one.
    const std::uint64_t value_size = static_cast<std::uint64_t>(Get_Exif_Type_Size(entry.Type)) * entry.Count;
    // Up to four bytes are stored in the entry itself, more than that elsewhere. Two SHORT values
    // make 4 and sit in the entry; one RATIONAL makes 8, so the entry holds its offset and the
    // value waits in Pending_Values.
    if (value_size > 4) {
        std::uint32_t offset = 0;
        Read_Number_32(offset, "IFD offset");
        // The directory's bounds are turned from block positions into TIFF offsets to compare them
        // with the value's offset. A value said to lie within the directory would be read from the
        // entries themselves, so it is dropped, as is one with offset 0.
        const std::int64_t start = static_cast<std::int64_t>(directory_start) - Offset_Base;
        const std::int64_t end = static_cast<std::int64_t>(directory_end) - Offset_Base;
        const bool inside = static_cast<std::int64_t>(offset) >= start && static_cast<std::int64_t>(offset) < end;
        if (offset != 0 && !inside) Pending_Values[offset] = entry;
        // Keeps the furthest end that a value claims, whether or not the value is read, so that a
        // file shorter than its own directories state can be noticed.
        Expected_Size = std::max(Expected_Size, offset + value_size);
    } else if (Kind == Exif_Kind_Ifd0 && entry.Tag == 0x8769) {
        // A pointer tag has this meaning just in the directory it belongs to, hence the test of
        // Kind along with the tag. The same number elsewhere is stored as an ordinary value.
        Queue_Directory(Exif_Kind_Exif);
    } else if (Kind == Exif_Kind_Ifd0 && entry.Tag == 0x8825) {
        Queue_Directory(Exif_Kind_Gps);
    } else if (Kind == Exif_Kind_Exif && entry.Tag == 0xA005) {
        Queue_Directory(Exif_Kind_Interoperability);
    } else if (Kind == Exif_Kind_Nikon && entry.Tag == 0x0011) {
        Queue_Directory(Exif_Kind_Nikon_Preview);
    } else {
        const std::uint64_t start = Element_Read_Offset;
        Parse_Entry_Value(entry, value_size);
        // The value field is four bytes wide however little of it is used. A single SHORT uses 2
        // and leaves 2 to skip; without this the next entry would be read from the wrong place.
        const std::uint64_t used = Element_Read_Offset - start;
        if (used < 4) Skip_Bytes(4 - used, "Padding");
    }
    Pop_Element();
}

// Stores one value under the current Kind and tag, or hands it to a sub-parser, and leaves the
// position at the end of the value whatever the branch consumed. The list exists afterwards even
// if nothing was put into it, so code that uses it must be ready for an empty one.
void File_Exif::Parse_Entry_Value(Exif_Entry entry, std::uint64_t available) {
    const std::uint64_t start = Element_Read_Offset;
    const std::uint8_t size = Get_Exif_Type_Size(entry.Type);
    const std::uint64_t end = start + std::min(available, Block_Size - start);
    const std::uint64_t length = end - start;
    vosk::WideStringList& list = Current_Values()[entry.Tag];
    // When a directory repeats a tag, the value parsed last replaces the earlier one.
    list.clear();
    list.Set_Separator(0, u" /");
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor + start;
    // Compares numbers, not names: a kind constant placed at or below Exif_Kind_Ifd2 would take
    // part in the handling of embedded packets below.
    const bool ifd_kind = Kind <= Exif_Kind_Ifd2;

    // Long numeric tables, such as the strip offsets of a large image, are passed over here and
    // leave an empty list for their tag.
    if (!Is_Text_Type(entry.Type) && entry.Count >= Exif_Maximum_Components) {
        Skip_Bytes(length, "Data");
        return;
    }
    // The components present when the value runs past the data.
    const std::uint64_t present = size ? std::min<std::uint64_t>(entry.Count, length / size) : 0;
    switch (entry.Type) {
    case 1: // BYTE
        if (ifd_kind && entry.Tag >= 0x9C9B && entry.Tag <= 0x9C9F) {
            // Windows Explorer texts are UTF-16 little-endian whatever the block's byte order.
            vosk::WideString text;
            Read_Text_UTF16LE(length, text, "Data");
            const std::size_t zero = text.find(u'\0');
            if (zero != vosk::WideString::npos) text.resize(zero);
            list.push_back(text);
        } else if (ifd_kind && entry.Tag == 0x02BC) {
            Parse_Xmp_Packet(end);
        } else if (ifd_kind && entry.Tag == 0x8649) {
            Parse_Photoshop_Resources(end);
        } else if (entry.Count >= 1 && entry.Count <= 16) {
            // Runs over the components that are present, not over the stated count. A longer BYTE
            // array without a meaning of its own keeps an empty list, and its bytes are skipped at
            // the end of the method.
            for (std::uint64_t k = 0; k < present; ++k) {
                std::uint8_t value = 0;
                Read_UInt8(value, "Data");
                if (Trace_Active) {
                    Trace_FieldInfo_Add_String(std::to_string(value));
                    if (Kind == Exif_Kind_Gps && entry.Tag == 0x0005)
                        Trace_FieldInfo_Add_String(Get_Exif_Value_Trace_Text(Kind, entry.Tag, value));
                }
                list.push_back(vosk::WideString().Format_Int8u(value));
            }
        }
        break;
    case 2: { // ASCII
        // The value is read twice for two uses. The ISO 8859-1 reading moves the position and
        // serves the trace, where any byte can be shown; the stored text is decoded from the raw
        // bytes as UTF-8 up to the first zero. Bytes that are not valid UTF-8 store an empty text.
        vosk::WideString shown;
        Read_Text_ISO_8859_1(length, shown, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(shown);
        const std::uint8_t* zero = static_cast<const std::uint8_t*>(std::memchr(bytes, 0, length));
        vosk::WideString text;
        Decode_Valid_Utf8(bytes, zero ? static_cast<std::uint64_t>(zero - bytes) : length, text);
        list.push_back(text);
        break;
    }
    case 3:
    case 4:
    case 8:
    case 9:
    case 13:
        // IPTC-IIM records are written as LONG (or IFD) values.
        if (ifd_kind && entry.Tag == 0x83BB && (entry.Type == 4 || entry.Type == 13))
            Parse_Iim_Records(end);
        else
            Parse_Numbers(entry, list, end);
        break;
    case 5:
    case 10:
        Parse_Rationals(entry, list, end);
        break;
    case 7: // UNDEFINED
        if ((Kind == Exif_Kind_Exif && entry.Tag == 0x9286) ||
            (Kind == Exif_Kind_Gps && (entry.Tag == 0x001B || entry.Tag == 0x001C))) {
            Parse_Character_Code_Text(list, end);
        } else if ((Kind == Exif_Kind_Exif && (entry.Tag == 0x9000 || entry.Tag == 0xA000)) ||
                   (Kind == Exif_Kind_Interoperability && entry.Tag == 0x0002) ||
                   (Kind == Exif_Kind_Mpf && entry.Tag == 0xB000)) {
            vosk::WideString text;
            Read_Text_UTF8(length, text, "Data");
            if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
            list.push_back(text);
        } else if (ifd_kind && entry.Tag == 0x02BC) {
            Parse_Xmp_Packet(end);
        } else if (ifd_kind && entry.Tag == 0x8649) {
            Parse_Photoshop_Resources(end);
        } else if (ifd_kind && entry.Tag == 0x8773) {
            Parse_Icc_Profile(end);
        } else if (Kind == Exif_Kind_Exif && entry.Tag == 0x927C && entry.Count > 4) {
            // A note needs more than four components, so that its bytes lie at an offset of their
            // own and not inside the directory entry.
            Parse_Maker_Note(end);
        } else if (Kind == Exif_Kind_Mpf && entry.Tag == 0xB002) {
            Parse_Mp_Entries(end);
        } else if (Kind == Exif_Kind_Mpf && entry.Tag == 0xB003) {
            Parse_Mp_Unique_Ids(list, end);
        }
        break;
    case 129: { // UTF-8
        vosk::WideString text;
        Read_Text_UTF8(length, text, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
        list.push_back(text);
        break;
    }
    default:
        break;
    }
    // Brings the position to the exact end of the value, from either side. The next entry, or the
    // footer after the last value, is read from here.
    if (Element_Read_Offset > end) Element_Read_Offset = end;
    if (Element_Read_Offset < end && Is_Element_Usable()) Skip_Bytes(end - Element_Read_Offset, "(Unknown)");
}

// Handles the types 3, 4, 8, 9 and 13, which TIFF defines as two or four bytes wide, so one test
// of the size picks the reader. At most 16 numbers are kept and the rest of the array is passed
// over in one step.
void File_Exif::Parse_Numbers(const Exif_Entry& entry, vosk::WideStringList& list, std::uint64_t end) {
    const std::uint8_t size = Get_Exif_Type_Size(entry.Type);
    const std::uint64_t present = std::min<std::uint64_t>(entry.Count, (end - Element_Read_Offset) / size);
    const std::uint64_t kept = std::min<std::uint64_t>(present, Exif_Maximum_Numbers);
    const bool sub_ifds = Kind == Exif_Kind_Ifd0 && entry.Tag == 0x014A;
    for (std::uint64_t k = 0; k < kept; ++k) {
        if (sub_ifds) {
            // The first three sub-directories get consecutive kinds, Exif_Kind_Sub_Ifd and the two
            // numbers after it, which must therefore stay reserved. They are queued and not stored
            // as numbers, so the list of this tag stays empty.
            if (k < 3)
                Queue_Directory(static_cast<std::uint8_t>(Exif_Kind_Sub_Ifd + k));
            else
                Skip_Bytes(size, "IFD Offset");
            continue;
        }
        std::int64_t number = 0;
        if (size == 2) {
            std::uint16_t value = 0;
            Read_Number_16(value, "Data");
            // The 64-bit number holds both the full unsigned range and negative values. The bytes
            // 0xFFFE give 65534 as type 3 and -2 as type 8; type 9 does the same for 32 bits.
            number = entry.Type == 8 ? static_cast<std::int16_t>(value) : value;
        } else {
            std::uint32_t value = 0;
            Read_Number_32(value, entry.Type == 13 ? "IFD Offset" : "Data");
            number = entry.Type == 9 ? static_cast<std::int32_t>(value) : static_cast<std::int64_t>(value);
        }
        const std::string text = std::to_string(number);
        if (Trace_Active) {
            Trace_FieldInfo_Add_String(text);
            const std::string explained =
                Get_Exif_Value_Trace_Text(Kind, entry.Tag, static_cast<std::uint32_t>(number));
            if (!explained.empty()) Trace_FieldInfo_Add_String(explained);
        }
        list.push_back(Exif_Wide(text));
    }
    if (present > kept) Skip_Bytes((present - kept) * size, "(Not parsed)");
}

void File_Exif::Parse_Rationals(const Exif_Entry& entry, vosk::WideStringList& list, std::uint64_t end) {
    const std::uint64_t present = std::min<std::uint64_t>(entry.Count, (end - Element_Read_Offset) / 8);
    const std::uint64_t kept = std::min<std::uint64_t>(present, Exif_Maximum_Numbers);
    const bool is_signed = entry.Type == 10;
    for (std::uint64_t k = 0; k < kept; ++k) {
        std::uint32_t numerator = 0, denominator = 0;
        Read_Number_32(numerator, "Numerator");
        Read_Number_32(denominator, "Denominator");
        if (denominator == 0 || (is_signed && static_cast<std::int32_t>(denominator) == 0)) {
            // A zero denominator leaves an empty text instead of no entry, so later components
            // keep their places. A GPS position with one bad part still has three, and callers
            // that need a number test for the empty text.
            list.push_back(vosk::WideString());
            continue;
        }
        double value = 0;
        // Get_Rational_Decimals is given the magnitudes of the two parts. They are negated in 64
        // bits because the smallest 32-bit value, -2147483648, has no positive counterpart in 32
        // bits.
        std::uint64_t n = numerator, d = denominator;
        if (is_signed) {
            const std::int64_t sn = static_cast<std::int32_t>(numerator), sd = static_cast<std::int32_t>(denominator);
            value = static_cast<double>(sn) / static_cast<double>(sd);
            n = static_cast<std::uint64_t>(sn < 0 ? -sn : sn);
            d = static_cast<std::uint64_t>(sd < 0 ? -sd : sd);
        } else {
            value = static_cast<double>(numerator) / denominator;
        }
        const std::string text = Format_Decimals(value, Get_Rational_Decimals(n, d));
        if (Trace_Active) Trace_ElementInfo_Add_String(text);
        list.push_back(Exif_Wide(text));
    }
    if (present > kept) Skip_Bytes((present - kept) * 8, "(Not parsed)");
}

void File_Exif::Parse_Character_Code_Text(vosk::WideStringList& list, std::uint64_t end) {
    // Too short for the eight-byte character code in front of the text: nothing is stored, and
    // Parse_Entry_Value skips the bytes.
    if (end - Element_Read_Offset < 8) return;
    const std::uint8_t* code = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    Skip_Bytes(8, "Character Code");
    const std::uint64_t length = end - Element_Read_Offset;
    const std::uint8_t* bytes = code + 8;
    vosk::WideString text;
    if (std::memcmp(code, "\0\0\0\0\0\0\0\0", 8) == 0 || std::memcmp(code, "ASCII\0\0\0", 8) == 0) {
        Read_Text_ISO_8859_1(length, text, "Value");
    } else if (std::memcmp(code, "JIS\0\0\0\0\0", 8) == 0) {
        Skip_Bytes(length, "(Unsupported Character Code)");
    } else if (std::memcmp(code, "UNICODE\0", 8) == 0) {
        // Many writers put UTF-8 there; it is taken when it decodes to enough characters.
        vosk::WideString utf8;
        if (length != 0 && Decode_Valid_Utf8(bytes, length, utf8) && utf8.size() >= (length - 1) / 4) {
            text = utf8;
            Skip_Text_UTF8(length, "Value");
        } else if (Little_Endian) {
            Read_Text_UTF16LE(length, text, "Value");
        } else {
            Read_Text_UTF16BE(length, text, "Value");
        }
    } else {
        Skip_Bytes(length, "(Unknown Character Code)");
    }
    const std::size_t zero = text.find(u'\0');
    if (zero != vosk::WideString::npos) text.resize(zero);
    // An empty comment adds no entry at all, so Fill_Exif_Field later finds nothing to write for
    // it.
    if (!text.empty()) {
        list.push_back(text);
        if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
    }
}

// Looks up without creating, unlike Current_Values. A null result means no value was stored for
// that kind, and Find_Value accepts the null pointer, so the two can be chained without a test
// between them.
const File_Exif::Tag_Values* File_Exif::Directory_Of(std::uint8_t kind) const {
    const auto directory = Directory_Values.find(kind);
    return directory == Directory_Values.end() ? nullptr : &directory->second;
}

// The place where the value being read is stored, created on first use. Pages are kept apart
// because they share one kind and would overwrite each other in Directory_Values.
File_Exif::Tag_Values& File_Exif::Current_Values() {
    if (Kind != Exif_Kind_Page) return Directory_Values[Kind];
    if (Page_Values.empty()) Page_Values.emplace_back();
    return Page_Values.back();
}

// IFD1 of an Exif block; the second directory of a TIFF file when it is a reduced-resolution image (else a page).
const File_Exif::Tag_Values* File_Exif::Thumbnail_Directory() const {
    if (!Chain_Of_Pages) return Directory_Of(Exif_Kind_Ifd1);
    return !Page_Values.empty() && Is_Reduced_Resolution(Page_Values.front()) ? &Page_Values.front() : nullptr;
}

const vosk::WideStringList* File_Exif::Find_Value(const Tag_Values* directory, std::uint16_t tag) {
    if (!directory) return nullptr;
    const auto value = directory->find(tag);
    return value == directory->end() ? nullptr : &value->second;
}

const vosk::WideStringList* File_Exif::Find_Value(std::uint8_t kind, std::uint16_t tag) const {
    return Find_Value(Directory_Of(kind), tag);
}

bool File_Exif::Is_Reduced_Resolution(const Tag_Values& directory) {
    std::uint64_t type = 0;
    // Tag 0x00FE is a set of flags of which the lowest bit marks a reduced-resolution image, so 1
    // and 5 both count. Without the tag the image is taken as full size.
    return Holds_Single_Value(&directory, 0x00FE, type) && (type & 1);
}

bool File_Exif::Holds_Single_Value(std::uint8_t kind, std::uint16_t tag, std::uint64_t& value) const {
    return Holds_Single_Value(Directory_Of(kind), tag, value);
}

// Succeeds when the tag has exactly one value that fits in 32 bits; otherwise the caller's
// variable is left as it was. The negated comparison also turns NaN away. A text without a number
// counts as 0.
bool File_Exif::Holds_Single_Value(const Tag_Values* directory, std::uint16_t tag, std::uint64_t& value) {
    const vosk::WideStringList* list = Find_Value(directory, tag);
    if (!list || list->size() != 1) return false;
    const double number = To_Number((*list)[0]);
    if (!(number >= 0) || number > 0xFFFFFFFFu) return false;
    value = static_cast<std::uint64_t>(std::llround(number));
    return true;
}

// Steps over the footer where the last value ended. Its offset was already used by
// Recognise_Maker_Note, so nothing is stored here, and a note with fewer than eight bytes left is
// simply done.
void File_Exif::Read_Canon_Footer() {
    if (Block_Size - Element_Read_Offset < 8) return;
    Push_Element_Named("Footer");
    Skip_Bytes(4, "Alignment");
    Skip_Bytes(4, "Makernote offset");
    Pop_Element();
}

namespace {

// Runs a sub-parser over the bytes from the reading position to end, as their only input.
void Run_Sub_Parser(File__Analyze& parent, File__Analyze& sub, std::uint64_t end) {
    // The size is announced, the bytes are fed in one call and the sub-parser is finished, in this
    // order. The parent then goes on at the end of the range, however much of it the sub-parser
    // read.
    const std::uint64_t size = end - parent.Element_Read_Offset;
    parent.Start_Sub_Parser_With_Size(&sub, size);
    parent.Feed_Sub_Parser(&sub, parent.Buffer_Data + parent.Buffer_Cursor + parent.Element_Read_Offset, size);
    parent.Finish_Sub_Parser(&sub);
    parent.Element_Read_Offset = end;
}

} // namespace

void File_Exif::Parse_Maker_Note(std::uint64_t end) {
    std::uint64_t start = Element_Read_Offset;
    // Some cameras point the value just after their "SONY DSC " identifier.
    if (start > 12 && std::memcmp(Buffer_Data + Buffer_Cursor + start - 12, "SONY DSC \0", 10) == 0) start -= 12;
    Element_Read_Offset = start;
    File_Exif note;
    note.Maker_Note_Mode = true;
    // Needed for the Sony dialect, which has neither a byte-order mark nor a TIFF header and is
    // read in the parent's order.
    note.Little_Endian = Little_Endian;
    // The maker note's offsets count from the parent's TIFF offset 0.
    note.Maker_Note_Position = static_cast<std::uint32_t>(static_cast<std::int64_t>(start) - Offset_Base);
    Push_Element_Named("Maker note");
    Run_Sub_Parser(*this, note, end);
    Pop_Element();
    if (!note.Is_Accepted()) return;
    Import_Stream(note, StreamKind::General, 0, 0);
    // Images are matched by index: the note's image 0 adds to the main image, and a preview found
    // in the note becomes image 1. The note is read during the walk, before the thumbnail, so
    // Parse_Thumbnail later adds its stream after these.
    for (std::uint64_t k = 0; k < note.Count_Streams(StreamKind::Image); ++k)
        Import_Stream(note, StreamKind::Image, k, k);
}

namespace {

// Thumbnails of another compression being read by the probe-all parser, on this thread: such a thumbnail that is
// itself a TIFF with such a thumbnail would have every format tried on it again at each level, so only the outermost
// is probed.
thread_local int Probed_Thumbnail_Depth = 0;

} // namespace

void File_Exif::Parse_Thumbnail() {
    const bool preview = Kind == Exif_Kind_Nikon_Preview_Image;
    // Created before the image is parsed, so the thumbnail is reported even if its content is not
    // understood. What the sub-parser finds is imported into this same position.
    const std::uint64_t position = Create_Stream(StreamKind::Image);
    Fill_Field_By_Name(StreamKind::Image, position, "Type", u"Thumbnail");
    Fill_Field_By_Name(StreamKind::Image, position, "MuxingMode", preview ? u"Exif / Nikon Makernote" : u"Exif");
    std::uint64_t compression = 0;
    const Tag_Values* image = preview ? Directory_Of(Exif_Kind_Nikon_Preview) : Thumbnail_Directory();
    // The compression codes 6 and 7 both stand for JPEG, the old and the current way of storing it
    // in TIFF. Those go straight to the JPEG parser; other images are probed, or skipped when a
    // probed thumbnail is already being read.
    const bool jpeg = Holds_Single_Value(image, 0x0103, compression) && (compression == 6 || compression == 7);
    std::unique_ptr<File__Analyze> sub;
    if (jpeg)
        sub = std::make_unique<File_Jpeg>();
    else if (Probed_Thumbnail_Depth == 0)
        sub = Make_Probe_All_Parser();
    Push_Element_Named(preview ? "Nikon Makernote Preview Image" : "Thumbnail");
    if (sub) {
        // Raises the depth only for a probed image and holds it while the sub-parser runs, so that
        // a TIFF inside the thumbnail sees it and skips its own. JPEG thumbnails do not count.
        std::optional<Nesting_Level> probed;
        if (!jpeg) probed.emplace(Probed_Thumbnail_Depth);
        Run_Sub_Parser(*this, *sub, Block_Size);
        if (sub->Count_Streams(StreamKind::Image) != 0) Import_Stream(*sub, StreamKind::Image, 0, position);
    } else {
        Skip_Bytes(Block_Size - Element_Read_Offset, "Data");
    }
    Pop_Element();
}

void File_Exif::Parse_Mp_Entries(std::uint64_t end) {
    std::uint64_t count = 0;
    // The number of images comes from tag 0xB001, a single number stored in its directory entry,
    // so it is known by the time this larger value is read from its offset. Without it the entries
    // are not read.
    if (!Holds_Single_Value(Exif_Kind_Mpf, 0xB001, count)) return;
    // An entry takes 16 bytes, 4 + 4 + 4 + 2 + 2. The stated count is held against the bytes left,
    // so that a count larger than the value does not drive the loop.
    Clamp_Count_To_Element(count, end - Element_Read_Offset, 16, "MP Entry");
    for (std::uint64_t k = 1; k <= count; ++k) {
        Push_Element_Named_Wide(Exif_Wide("MP Entry " + std::to_string(k)));
        Mp_Entry entry;
        Read_Number_32(entry.Attribute, "Individual image Attribute");
        if (Trace_Active) Trace_FieldInfo_Add_WideString(Build_Mp_Entry_Attribute_Text(entry.Attribute));
        Read_Number_32(entry.Image_Size, "Individual image Size");
        Read_Number_32(entry.Data_Offset, "Individual image Data Offset");
        Read_Number_16(entry.Dependent_Image_1, "Dependent image 1 Entry No.");
        Read_Number_16(entry.Dependent_Image_2, "Dependent image 2 Entry No.");
        Pop_Element();
        // Mp_Entries belongs to whoever started this parser and also tells Read_Header to treat
        // the first directory as MPF. When it is null the entries are read for the trace alone.
        if (Mp_Entries) Mp_Entries->push_back(entry);
    }
}

void File_Exif::Parse_Mp_Unique_Ids(vosk::WideStringList& list, std::uint64_t end) {
    std::uint64_t count = 0;
    if (!Holds_Single_Value(Exif_Kind_Mpf, 0xB001, count)) return;
    Clamp_Count_To_Element(count, end - Element_Read_Offset, 33, "Individual Image Unique ID");
    for (std::uint64_t k = 0; k < count; ++k) {
        vosk::WideString text;
        Read_Text_ISO_8859_1(33, text, "Individual Image Unique ID");
        const std::size_t zero = text.find(u'\0');
        if (zero != vosk::WideString::npos) text.resize(zero);
        if (Trace_Active) Trace_FieldInfo_Add_WideString(text);
        list.push_back(text);
    }
}

// Embedded packets like this one are imported at the moment their value is read, during the walk.
// The fields made from plain tags come later, in Conclude_Streams.
void File_Exif::Parse_Xmp_Packet(std::uint64_t end) {
    File_Xmp xmp;
    Run_Sub_Parser(*this, xmp, end);
    if (xmp.Is_Accepted()) Import_Stream(xmp, StreamKind::General, 0, 0);
}

void File_Exif::Parse_Photoshop_Resources(std::uint64_t end) {
    File_Psd psd;
    psd.Section_State = File_Psd::Section_Resources; // bare image-resource blocks
    Run_Sub_Parser(*this, psd, end);
    Import_Stream(psd, StreamKind::General, 0, 0);
}

void File_Exif::Parse_Iim_Records(std::uint64_t end) {
    File_Iim iim;
    Run_Sub_Parser(*this, iim, end);
    Import_Stream(iim, StreamKind::General, 0, 0);
}

void File_Exif::Parse_Icc_Profile(std::uint64_t end) {
    auto icc = std::make_unique<File_Icc>();
    icc->Stream_Kind = StreamKind::Image;
    icc->No_ColorSpace = true;
    Run_Sub_Parser(*this, *icc, end);
    // The parser is kept and not imported here; Conclude_Streams does that after the tags were
    // turned into fields. A second profile replaces the first.
    Icc_Parser = std::move(icc);
}

// ---------------------------------------------------------------------------------------------------------------
// Fields

void File_Exif::Fill_Exif_Field(vosk::WideString value, const vosk::WideStringList& list, const char* name,
                                const vosk::WideString& unit) {
    // A given value wins, and an empty one falls back to the stored list. Callers rely on this for
    // codes without a name: a white balance of 2 passes an empty text and is written as "2".
    if (value.empty()) value = list.size() == 1 ? list[0] : list.Join_Text();
    if (value.empty() || !name || !*name) return;
    // The same text may come from two tags, for example a title from 0x010D and again from 0x9C9B.
    // It is written once.
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, name) == value) return;
    Fill_Field_By_Name(StreamKind::General, 0, name, value);
    if (unit.empty()) return;
    Set_Field_Options(StreamKind::General, 0, name, "N NF");
    // A unit that starts with a space is appended to the value, so "50" with " mm" shows "50 mm".
    // Any other unit is the complete display text, such as "1/200 s" for a stored 0.005.
    const std::string text_name = std::string(name) + "/String";
    Fill_Field_By_Name(StreamKind::General, 0, text_name.c_str(),
                       unit[0] == u' ' ? vosk::WideString(value + unit) : unit);
}

vosk::WideString File_Exif::Build_Exif_Date_Text(const vosk::WideStringList& date, std::uint16_t sub_second_tag,
                                                 std::uint16_t offset_tag) const {
    // Joins three tags into one text: "2021:05:03 10:20:30" with the sub-seconds "25" and the
    // offset "+02:00" gives "2021:05:03 10:20:30.25+02:00". The last two are looked up in the Exif
    // directory even when the date itself comes from IFD0; a missing one is left out.
    vosk::WideString text = date.size() == 1 ? date[0] : date.Join_Text();
    if (const vosk::WideStringList* sub_second = Find_Value(Exif_Kind_Exif, sub_second_tag))
        text += u"." + (sub_second->size() == 1 ? (*sub_second)[0] : sub_second->Join_Text());
    if (const vosk::WideStringList* offset = Find_Value(Exif_Kind_Exif, offset_tag))
        text += offset->size() == 1 ? (*offset)[0] : offset->Join_Text();
    return text;
}

// Must run after the walk, because several fields combine tags that may be read in a different
// order. The order of filling is set by the list of kinds, not by the file. Kinds outside it, such
// as IFD1, serve other methods and give no fields here.
void File_Exif::Conclude_Streams() {
    static const std::uint8_t Filled_Kinds[] = {
        Exif_Kind_Ifd0,  Exif_Kind_Exif,  Exif_Kind_Gps,  Exif_Kind_Interoperability,
        Exif_Kind_Apple, Exif_Kind_Nikon, Exif_Kind_Sony, Exif_Kind_Mpf};
    for (const std::uint8_t kind : Filled_Kinds) {
        const auto directory = Directory_Values.find(kind);
        if (directory == Directory_Values.end()) continue;
        for (const auto& [tag, list] : directory->second) {
            switch (kind) {
            case Exif_Kind_Ifd0:
                Fill_Ifd0(tag, list);
                break;
            case Exif_Kind_Exif:
                Fill_Exif_Directory(tag, list);
                break;
            case Exif_Kind_Gps:
                Fill_Gps(tag, list);
                break;
            case Exif_Kind_Interoperability:
                if (tag == 0x0002) {
                    Fill_Exif_Field(Version_Text(list), list, "InteropVersion");
                    Set_Field_Options(StreamKind::General, 0, "InteropVersion", "N NF");
                }
                break;
            default:
                Fill_Maker_Note(kind, tag, list);
                break;
            }
        }
    }
    // Image 0 is the main image created in Read_Header, which is where the profile's description
    // belongs. A profile that was not accepted or gave no image adds nothing.
    if (Icc_Parser && Icc_Parser->Is_Accepted() && Icc_Parser->Count_Streams(StreamKind::Image) != 0 &&
        Count_Streams(StreamKind::Image) != 0)
        Import_Stream(*Icc_Parser, StreamKind::Image, 0, 0);
}

void File_Exif::Fill_Ifd0(std::uint16_t tag, const vosk::WideStringList& list) {
    const char* name = nullptr;
    switch (tag) {
    case 0x010D:
        name = "Title";
        break;
    case 0x010E:
        name = "Description";
        break;
    case 0x010F:
        name = "Encoded_Hardware_CompanyName";
        break;
    case 0x0110:
        name = "Encoded_Hardware_Model";
        break;
    case 0x0131:
        name = "Encoded_Application";
        break;
    case 0x8298:
        name = "Copyright";
        break;
    case 0x9C9B:
        name = "Title";
        break;
    case 0x9C9C:
        name = "Comment";
        break;
    case 0x9C9D:
        name = "Performer";
        break;
    case 0x9C9E:
        name = "Keywords";
        break;
    case 0x9C9F:
        name = "Subject";
        break;
    case 0x0132:
        Fill_Exif_Field(Build_Exif_Date_Text(list, 0x9290, 0x9010), list, "Encoded_Date");
        return;
    case 0x9216:
    case 0xC612:
    case 0xC613: {
        const char* version = tag == 0x9216 ? "TIFFEPVersion" : tag == 0xC612 ? "DNGVersion" : "DNGBackwardVersion";
        Fill_Exif_Field(Dotted_Version(list), list, version);
        Set_Field_Options(StreamKind::General, 0, version, "N NT");
        return;
    }
    case 0x0112: {
        if (list.empty() || Count_Streams(StreamKind::Image) == 0) return;
        const double number = To_Number(list[0]);
        const std::uint16_t value = number >= 0 && number <= 0xFFFF ? static_cast<std::uint16_t>(number) : 0;
        // Both tables are indexed by the orientation less 1. Orientation 6 gives a rotation of 90
        // without mirroring, 5 the same rotation mirrored, and 2 mirroring alone. Values outside 1
        // to 8 return before the tables are used.
        static const std::uint16_t Rotations[8] = {0, 0, 180, 180, 90, 90, 270, 270};
        static const bool Mirrored[8] = {false, true, false, true, true, false, true, false};
        if (value < 1 || value > 8) return;
        const std::uint16_t rotation = Rotations[value - 1];
        Fill_Field_By_Name_UInt16(StreamKind::Image, 0, "Rotation", rotation);
        if (rotation)
            Fill_Field_By_Name(StreamKind::Image, 0, "Rotation/String",
                               Exif_Wide(std::to_string(rotation) + "\xC2\xB0"));
        if (Mirrored[value - 1]) Fill_Field_By_Name(StreamKind::Image, 0, "Mirror", u"Vertical");
        return;
    }
    default:
        return;
    }
    Fill_Exif_Field(vosk::WideString(), list, name);
}

void File_Exif::Fill_Exif_Directory(std::uint16_t tag, const vosk::WideStringList& list) {
    // The first component as a number and as a code. An empty list gives 0 for both, so the cases
    // where 0 has a meaning test the list first.
    const double number = list.empty() ? 0.0 : To_Number(list[0]);
    const std::uint32_t integer = To_Code(number);
    switch (tag) {
    case 0x829A: {
        std::string display;
        // Short times are shown as a fraction: 0.005 gives "1/200". The limit is slightly above
        // 0.25 so that a quarter second still becomes "1/4"; 0.5 is shown as "0.5".
        if (number > 0 && number < 0.25001)
            display = "1/" + std::to_string(std::llround(1 / number));
        else
            display = Strip_Trailing_Zeros(Format_Decimals(number, 6));
        Fill_Exif_Field(vosk::WideString(), list, "ShutterSpeed_Time", Exif_Wide(display + " s"));
        break;
    }
    case 0x829D:
        if (!list.empty() && !list[0].empty())
            Fill_Exif_Field(Exif_Wide(Format_Decimals(number, 1)), list, "IrisFNumber");
        break;
    case 0x8822:
        Fill_Exif_Field(Exif_Wide(Get_Exif_Exposure_Program_Name(integer)), list, "AutoExposureMode");
        break;
    case 0x8827:
        if (number != 0) Fill_Exif_Field(vosk::WideString(), list, "ISOSensitivity");
        break;
    case 0x8830: {
        // The code says which of three more precise tags holds the sensitivity. It replaces the
        // value from 0x8827, which as a SHORT cannot exceed 65535; clearing the field first keeps
        // the two from standing side by side. If the named tag is absent, the earlier value stays.
        std::uint16_t source = 0;
        if (integer == 2 || integer == 6)
            source = 0x8832;
        else if (integer == 3)
            source = 0x8833;
        else if (integer == 1 || integer == 4 || integer == 5 || integer == 7)
            source = 0x8831;
        const vosk::WideStringList* value = source ? Find_Value(Exif_Kind_Exif, source) : nullptr;
        if (value) {
            Clear_Field_By_Name(StreamKind::General, 0, "ISOSensitivity");
            Fill_Exif_Field(vosk::WideString(), *value, "ISOSensitivity");
        }
        break;
    }
    case 0x9000:
    case 0xA000: {
        const char* name = tag == 0x9000 ? "ExifVersion" : "FlashpixVersion";
        Fill_Exif_Field(Version_Text(list), list, name);
        Set_Field_Options(StreamKind::General, 0, name, "N NF");
        break;
    }
    case 0x9003:
        Fill_Exif_Field(Build_Exif_Date_Text(list, 0x9291, 0x9011), list, "Recorded_Date");
        break;
    case 0x9004:
        Fill_Exif_Field(Build_Exif_Date_Text(list, 0x9292, 0x9012), list, "Mastered_Date");
        break;
    case 0x9204:
        if (!list.empty() && !list[0].empty())
            Fill_Exif_Field(number > 0 ? vosk::WideString(u"+" + list[0]) : list[0], list, "ExposureBiasValue");
        break;
    case 0x9209:
        if (!list.empty()) Fill_Exif_Field(Exif_Wide(Build_Exif_Flash_Text(integer & 0xFF)), list, "Flash");
        break;
    case 0x920A:
        Fill_Exif_Field(vosk::WideString(), list, "LensZoomActualFocalLength", u" mm");
        break;
    case 0x9286:
        Fill_Exif_Field(vosk::WideString(), list, "Comment");
        break;
    case 0xA403:
        if (!list.empty())
            Fill_Exif_Field(integer == 0   ? u"Auto"
                            : integer == 1 ? u"Manual"
                                           : vosk::WideString(),
                            list, "AutoWhiteBalanceMode");
        break;
    case 0xA405:
        // Exif writes 0 here when the equivalent focal length is unknown, so that is not reported
        // as a length.
        if (number != 0) Fill_Exif_Field(vosk::WideString(), list, "LensZoom35mmStillCameraEquivalent", u" mm");
        break;
    case 0xA433:
        Fill_Exif_Field(vosk::WideString(), list, "LensMake");
        break;
    case 0xA434:
        Fill_Exif_Field(vosk::WideString(), list, "LensModel");
        break;
    case 0xA436:
        Fill_Exif_Field(vosk::WideString(), list, "Title");
        break;
    default:
        break;
    }
}

void File_Exif::Fill_Gps(std::uint16_t tag, const vosk::WideStringList& list) {
    if (tag == 0x0000) {
        Fill_Exif_Field(Dotted_Version(list), list, "ExifGPSVersion");
        Set_Field_Options(StreamKind::General, 0, "ExifGPSVersion", "N NT");
        return;
    }
    // The latitude tag stands for the whole position: longitude, the references and the altitude
    // are looked up from here and get no field of their own.
    if (tag != 0x0002) return;
    const vosk::WideStringList* latitude_reference = Find_Value(Exif_Kind_Gps, 0x0001);
    const vosk::WideStringList* longitude = Find_Value(Exif_Kind_Gps, 0x0004);
    const vosk::WideStringList* longitude_reference = Find_Value(Exif_Kind_Gps, 0x0003);
    const bool complete = list.size() == 3 && longitude && longitude->size() == 3 && latitude_reference &&
                          !latitude_reference->empty() && !(*latitude_reference)[0].empty() && longitude_reference &&
                          !longitude_reference->empty() && !(*longitude_reference)[0].empty();
    // Without both references and three parts for each coordinate no readable position can be
    // built, so the latitude parts alone are written.
    if (!complete) {
        Fill_Exif_Field(list.Join_Text(), list, "Recorded_Location");
        return;
    }
    // Degrees 48, minutes 51 and seconds 29.5 with reference N give 48°51'29.5"N. Zero seconds are
    // left out when the minutes carry a fraction: 48, 51.5 and 0 give 48°51.5'N.
    auto coordinate = [](const vosk::WideStringList& values, const vosk::WideString& reference) {
        vosk::WideString text = values[0] + u"\u00B0";
        if (!(values[1] == u"0" && values[0].find(u'.') != vosk::WideString::npos)) text += values[1] + u"'";
        if (!(values[2] == u"0" && values[1].find(u'.') != vosk::WideString::npos)) text += values[2] + u"\"";
        return text + reference;
    };
    vosk::WideString text =
        coordinate(list, (*latitude_reference)[0]) + u" " + coordinate(*longitude, (*longitude_reference)[0]);
    if (const vosk::WideStringList* altitude = Find_Value(Exif_Kind_Gps, 0x0006); altitude && !altitude->empty()) {
        const vosk::WideStringList* reference = Find_Value(Exif_Kind_Gps, 0x0005);
        text += u" ";
        // The altitude is stored without a sign. References 1 and 3 mean below the reference
        // level, so 35 with reference 1 is written as "-35m".
        if (reference && !reference->empty() && ((*reference)[0] == u"1" || (*reference)[0] == u"3")) text += u"-";
        text += (*altitude)[0] + u"m";
    }
    Fill_Exif_Field(text, list, "Recorded_Location");
}

void File_Exif::Fill_Maker_Note(std::uint8_t kind, std::uint16_t tag, const vosk::WideStringList& list) {
    const std::uint32_t integer = To_Code(list.empty() ? 0.0 : To_Number(list[0]));
    if (kind == Exif_Kind_Apple) {
        if (tag == 0x002D) Fill_Exif_Field(vosk::WideString(), list, "ColorTemperature", u" K");
        if (tag == 0x002E && !list.empty())
            Fill_Exif_Field(Exif_Wide(Get_Exif_Value_Trace_Text(Exif_Kind_Apple, 0x002E, integer)), list, "CameraType");
    } else if (kind == Exif_Kind_Nikon) {
        if (tag == 0x0004) {
            vosk::WideString text = list.size() == 1 ? list[0] : list.Join_Text();
            // The text comes padded with spaces, which would otherwise become part of the field:
            // "FINE   " gives "FINE".
            while (!text.empty() && text.back() == u' ')
                text.pop_back();
            Fill_Exif_Field(text, list, "Quality");
        } else if (tag == 0x001E && !list.empty() && Count_Streams(StreamKind::Image) != 0) {
            // The colour-space code is split into two image fields. Code 4 names the primaries
            // alone, and a code outside the list leaves both fields untouched.
            const char16_t* primaries = integer == 1   ? u"BT.709"
                                        : integer == 2 ? u"Adobe RGB"
                                        : integer == 4 ? u"BT.2020"
                                                       : u"";
            const char16_t* transfer = integer == 1 ? u"sRGB/sYCC" : integer == 2 ? u"Adobe RGB" : u"";
            if (*primaries) Fill_Field_By_Name(StreamKind::Image, 0, "colour_primaries", vosk::WideString(primaries));
            if (*transfer)
                Fill_Field_By_Name(StreamKind::Image, 0, "transfer_characteristics", vosk::WideString(transfer));
        } else if (tag == 0x0022 && !list.empty()) {
            Fill_Exif_Field(Exif_Wide(Get_Exif_Level_Name(integer)), list, "Active_D-Lighting");
        }
    } else if (kind == Exif_Kind_Sony && !list.empty()) {
        if (tag == 0x0102) Fill_Exif_Field(Exif_Wide(Get_Exif_Sony_Quality_Name(integer)), list, "Quality");
        if (tag == 0x0115)
            Fill_Exif_Field(Exif_Wide(Get_Exif_Sony_White_Balance_Name(integer)), list, "AutoWhiteBalanceMode");
    }
}

} // namespace orbicle
