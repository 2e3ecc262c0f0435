/*
 * Works through the icon front to back in one pass over a single buffer. A fixed header comes
 * first, and its pointer words serve only as flags saying which optional blocks follow; their
 * values are not used as offsets. Because of that, the blocks must be consumed in exactly the
 * order in which they are stored, since each one starts where the previous read stopped. Sizes
 * collected on the way become Image streams after the last block, and the search for an IFF FORM
 * begins at the cursor position reached by then.
 */
#include "parsers/image/File_AmigaIcon.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint16_t Amiga_Magic = 0xE310;
// The sum of the fields read in Parse_Whole_Buffer: 4 bytes of magic and version, 44 of gadget, 30
// from do_Type to do_StackSize.
constexpr std::uint64_t DiskObject_Size = 78;
constexpr std::uint64_t DrawerData_Size = 56;
// Five 16-bit words, a 32-bit pointer, two single bytes and another 32-bit pointer, as read by
// Read_Image_Structure.
constexpr std::uint64_t Image_Structure_Size = 20;
// An icon is read from one buffer; a larger file is read as far as this.
constexpr std::uint64_t Largest_Held_Icon = File__Analyze::Default_Maximum_Element_Size;

// Types without a name here, such as 6, give an empty text, not a null pointer, so the result can
// go straight into a WideString.
const char16_t* Kind_Name(std::uint8_t kind) {
    switch (kind) {
    case 1:
        return u"Disk";
    case 2:
        return u"Drawer";
    case 3:
        return u"Tool";
    case 4:
        return u"Project";
    case 5:
        return u"Garbage";
    case 7:
        return u"Kick";
    case 8:
        return u"AppIcon";
    default:
        return u"";
    }
}

} // namespace

File_AmigaIcon::File_AmigaIcon() {
    Parser_Label = "Amiga Icon";
}

bool File_AmigaIcon::Test_File_Header() {
    // The comparison keeps the unsigned subtraction from wrapping when the cursor is at or past
    // the end of the buffer.
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Too few bytes is not a mismatch: the method returns without Reject_Parser, unlike the wrong
    // magic below.
    if (held < 4) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if ((bytes[0] << 8 | bytes[1]) != Amiga_Magic) {
        Reject_Parser("Amiga Icon");
        return false;
    }
    return true;
}

void File_AmigaIcon::Parse_Whole_Buffer() {
    if (Is_Filled()) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    // Stays false while the source size is unknown; then only the size limit in the next test can
    // let parsing begin.
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    // Nothing below can resume in the middle of a block, so no field is read until the whole icon,
    // or the largest amount that is held, is in the buffer.
    if (!at_end && Getter_Bytes_Left() < Largest_Held_Icon) {
        Mark_Element_Waiting();
        return;
    }

    // Zero means that a block is absent, so a pointer that could not be read announces nothing.
    std::uint32_t normal_image = 0, selected_image = 0, user_data = 0, default_tool = 0, tool_types = 0;
    std::uint32_t drawer = 0, tool_window = 0;
    std::uint8_t kind = 0;
    Push_Element_Named("DiskObject header");
    Skip_UInt16_BE("Magic");
    Skip_UInt16_BE("Version");
    Push_Element_Named("Gadget");
    Skip_UInt32_BE("ga_Next");
    Skip_UInt16_BE("ga_LeftEdge");
    Skip_UInt16_BE("ga_TopEdge");
    Skip_UInt16_BE("ga_Width");
    Skip_UInt16_BE("ga_Height");
    Skip_UInt16_BE("ga_Flags");
    Skip_UInt16_BE("ga_Activation");
    Skip_UInt16_BE("ga_GadgetType");
    Read_UInt32_BE(normal_image, "ga_GadgetRender");
    Read_UInt32_BE(selected_image, "ga_SelectRender");
    Skip_UInt32_BE("ga_GadgetText");
    Skip_UInt32_BE("ga_MutualExclude");
    Skip_UInt32_BE("ga_SpecialInfo");
    Skip_UInt16_BE("ga_GadgetID");
    Read_UInt32_BE(user_data, "ga_UserData");
    Pop_Element();
    Read_UInt8(kind, "do_Type");
    Skip_UInt8("do_Pad");
    Read_UInt32_BE(default_tool, "do_DefaultTool");
    Read_UInt32_BE(tool_types, "do_ToolTypes");
    Skip_UInt32_BE("do_CurrentX");
    Skip_UInt32_BE("do_CurrentY");
    Read_UInt32_BE(drawer, "do_DrawerData");
    Read_UInt32_BE(tool_window, "do_ToolWindow");
    Skip_UInt32_BE("do_StackSize");
    // Both conditions are taken before the element is closed. The offset must have reached 78,
    // which shows that every header field above was really consumed.
    const bool usable = Is_Element_Usable() && Element_Read_Offset == DiskObject_Size;
    Pop_Element();
    if (!usable) {
        // A header that is cut short ends the parse before Accept_Parser, so no format is
        // reported.
        Request_Finish("Amiga Icon");
        return;
    }
    // Acceptance waits for the complete header, because Test_File_Header has compared no more than
    // the two magic bytes.
    Accept_Parser("Amiga Icon");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Amiga Icon");
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", vosk::WideString(Kind_Name(kind)));

    // The cast keeps the lowest byte of ga_UserData: 0x00000101 gives revision 1. A revision other
    // than 0 announces the DrawerData2 block at the end.
    const std::uint8_t revision = static_cast<std::uint8_t>(user_data);
    if (drawer && Getter_Bytes_Left() >= DrawerData_Size) {
        Push_Element_Named("DrawerData");
        Skip_Bytes(DrawerData_Size, "DrawerData");
        Pop_Element();
    }
    Picture classic;
    // If the image is absent, classic keeps its zero sizes and no stream is created for it below.
    if (normal_image && Getter_Bytes_Left() >= Image_Structure_Size) classic = Read_Image_Structure("Classic image");
    // The returned size is dropped on purpose of position alone: the call moves the cursor past
    // the second image so that the default tool is found.
    if (selected_image && Getter_Bytes_Left() >= Image_Structure_Size) Read_Image_Structure("Classic image (selected)");
    if (default_tool && Getter_Bytes_Left() >= 4) Read_Text_Block("DefaultTool");
    bool new_icon = false;
    Picture new_icon_size;
    if (tool_types && Getter_Bytes_Left() >= 4) Read_Tool_Types(new_icon, new_icon_size);
    if (tool_window && Getter_Bytes_Left() >= 4) Read_Text_Block("ToolWindow");
    // These six bytes are stored after the tool window, far from the first drawer block, so they
    // cannot be read together with it.
    if (drawer && revision != 0 && Getter_Bytes_Left() >= 6) {
        Push_Element_Named("DrawerData2");
        Skip_UInt32_BE("dd_Flags");
        Skip_UInt16_BE("dd_ViewModes");
        Pop_Element();
    }

    if (normal_image && classic.Width && classic.Height) {
        const std::uint64_t image = Create_Stream(StreamKind::Image);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Width", classic.Width);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Height", classic.Height);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "BitDepth", classic.Depth);
        Fill_Field_By_Name(StreamKind::Image, image, "Format", u"Raw");
        Fill_Field_By_Name(StreamKind::Image, image, "Format_Profile", u"Classic");
        Fill_Field_By_Name(StreamKind::Image, image, "ColorSpace", u"RGB");
    }
    // new_icon can be set while the size is still zero, when the IM1= entry is too short or its
    // size bytes are out of range; no stream is made then.
    if (new_icon && new_icon_size.Width && new_icon_size.Height) {
        const std::uint64_t image = Create_Stream(StreamKind::Image);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Width", new_icon_size.Width);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Height", new_icon_size.Height);
        Fill_Field_By_Name(StreamKind::Image, image, "Format", u"Raw");
        Fill_Field_By_Name(StreamKind::Image, image, "Format_Profile", u"NewIcon");
        Fill_Field_By_Name(StreamKind::Image, image, "ColorSpace", u"RGB");
    }
    // Called after the two older forms, which fixes the stream order: classic, NewIcon, GlowIcon,
    // ARGB.
    Read_Glow_Icon();
    Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    Request_Finish("Amiga Icon");
    // What follows is not read, at any parse speed.
    if (!Is_Finished() && Source_Size != No_Value) Jump_From_End(0);
}

// Reads the 20-byte structure and then passes over the bitmap stored directly behind it. The sizes
// are returned even if the plane data are not skipped.
File_AmigaIcon::Picture File_AmigaIcon::Read_Image_Structure(const char* name) {
    Picture picture;
    Push_Element_Named(name);
    Skip_UInt16_BE("im_LeftEdge");
    Skip_UInt16_BE("im_TopEdge");
    Read_UInt16_BE(picture.Width, "im_Width");
    Read_UInt16_BE(picture.Height, "im_Height");
    Read_UInt16_BE(picture.Depth, "im_Depth");
    Skip_UInt32_BE("im_ImageData");
    Skip_UInt8("im_PlanePick");
    Skip_UInt8("im_PlaneOnOff");
    Skip_UInt32_BE("im_Next");
    // Outside these ranges no plane size is computed and the cursor stays right behind the
    // structure. For a width of 50, a height of 20 and a depth of 2, a row takes (50 + 15) / 16 =
    // 4 words, so the planes take 4 * 2 * 20 * 2 = 320 bytes.
    if (picture.Width && picture.Height && picture.Depth >= 1 && picture.Depth <= 8) {
        // Each plane is a bitmap of 16-bit words per row.
        const std::uint64_t planes =
            static_cast<std::uint64_t>((picture.Width + 15) / 16) * picture.Depth * picture.Height * 2;
        if (Getter_Bytes_Left() >= planes) Skip_Bytes(planes, "Plane data");
    }
    Pop_Element();
    return picture;
}

// Consumes a 32-bit length and that many bytes; the text itself is not stored in a field. A length
// larger than what is left uses up the whole buffer, so the size checks in Parse_Whole_Buffer then
// pass over the remaining blocks.
void File_AmigaIcon::Read_Text_Block(const char* name) {
    std::uint32_t length = 0;
    Push_Element_Named(name);
    Read_UInt32_BE(length, "Length");
    if (length <= Getter_Bytes_Left())
        Skip_Bytes(length, "Text");
    else
        Skip_Bytes(Getter_Bytes_Left(), "(Problem)");
    Pop_Element();
}

void File_AmigaIcon::Read_Tool_Types(bool& new_icon, Picture& new_icon_size) {
    std::uint32_t count = 0;
    Push_Element_Named("ToolTypes");
    Read_UInt32_BE(count, "Count");
    // The smallest count with an entry is 8, and this also keeps the subtraction below from going
    // under zero.
    if (count >= 8) {
        // The count is in bytes: 4 per entry, and 4 more.
        const std::uint64_t entries = std::min<std::uint64_t>(count / 4 - 1, Getter_Bytes_Left() / 4);
        bool looked = false;
        for (std::uint64_t k = 0; k < entries && Getter_Bytes_Left() >= 4; ++k) {
            std::uint32_t length = 0;
            Read_UInt32_BE(length, "Length");
            if (length > Getter_Bytes_Left()) break;
            const std::uint8_t* text = Getter_Position();
            // The length test comes first so that memcmp stays inside the entry. The text is
            // examined in place and is consumed only by the Skip_Bytes at the end of the loop
            // body.
            if (!looked && length > 4 && std::memcmp(text, "IM1=", 4) == 0) {
                // Later IM1= entries are still skipped over but can no longer change the size.
                looked = true;
                new_icon = true;
                // The NewIcon header follows IM1=: a transparency byte, then width and height offset by 0x21.
                if (length >= 9 && text[5] >= 0x21 && text[6] >= 0x21) {
                    // text[4] is the transparency byte, so width is at index 5 and height at 6. A
                    // byte of 0x45 gives 0x45 - 0x21 = 36.
                    new_icon_size.Width = static_cast<std::uint16_t>(text[5] - 0x21);
                    new_icon_size.Height = static_cast<std::uint16_t>(text[6] - 0x21);
                }
            }
            Skip_Bytes(length, "ToolType");
        }
    }
    Pop_Element();
}

// Searches the rest of the buffer for an ICON form, walks its chunks while noting what they say,
// and creates streams only after the walk. FACE supplies the size for both the IMAG and the ARGB
// stream.
void File_AmigaIcon::Read_Glow_Icon() {
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t left = Getter_Bytes_Left();
    std::uint64_t match = 0;
    bool found = false;
    // Checking left >= 12 first keeps left - 12 from wrapping. The last position tried is the one
    // where the 12 bytes of FORM, size and ICON still fit.
    for (; left >= 12 && match <= left - 12; ++match)
        if (std::memcmp(bytes + match, "FORM", 4) == 0 && std::memcmp(bytes + match + 8, "ICON", 4) == 0) {
            found = true;
            break;
        }
    if (!found) return;
    if (match) Skip_Bytes(match, "Padding");

    std::uint32_t form_size = 0;
    Push_Element_Named("FORM ICON");
    Skip_CharCode4("FORM");
    Read_UInt32_BE(form_size, "Size");
    Skip_CharCode4("ICON");
    const std::uint64_t area_start = Element_Read_Offset;
    // The form size includes the 4 bytes of ICON already read, so a size of 100 leaves 96 bytes of
    // chunks. The result is also limited to the bytes held.
    const std::uint64_t area = std::min<std::uint64_t>(form_size >= 4 ? form_size - 4 : 0, Getter_Bytes_Left());
    std::uint16_t width = 0, height = 0;
    std::uint8_t image_format = 0, depth = 0;
    bool imag = false, argb = false;
    for (;;) {
        const std::uint64_t used = Element_Read_Offset - area_start;
        // The used part cannot exceed the area: a chunk head is read only if 8 bytes remain, and a
        // body is skipped only if it fits in room.
        if (area - used < 8) break;
        std::uint32_t name = 0, size = 0;
        Read_CharCode4(name, "Chunk name");
        Read_UInt32_BE(size, "Chunk size");
        const std::uint64_t room = area - (Element_Read_Offset - area_start);
        const std::uint8_t* chunk = Getter_Position();
        if (name == vosk::Four_CC("FACE") && size >= 4 && room >= 4) {
            // FACE stores each dimension less one, so a byte of 45 means 46 pixels.
            width = static_cast<std::uint16_t>(chunk[0] + 1);
            height = static_cast<std::uint16_t>(chunk[1] + 1);
        } else if (name == vosk::Four_CC("IMAG") && !imag && size >= 10 && room >= 6) {
            // The first IMAG that is long enough decides format and depth; the condition's room of
            // 6 bytes covers the read of chunk[5].
            imag = true;
            image_format = chunk[3];
            depth = chunk[5];
        } else if (name == vosk::Four_CC("ARGB")) {
            argb = true;
        }
        // The flags above are already set at this point, so the chunk that ends the walk still
        // counts.
        if (size == 0 || size == 0xFFFFFFFF) break;
        // IFF chunks are padded to an even length: a size of 7 occupies 8 bytes.
        const std::uint64_t padded = static_cast<std::uint64_t>(size) + (size & 1);
        if (padded > room) break;
        Skip_Bytes(padded, "Chunk data");
    }
    Pop_Element();

    // Tested after the loop, so FACE and IMAG may come in either order.
    if (imag && width && height) {
        const std::uint64_t image = Create_Stream(StreamKind::Image);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Width", width);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Height", height);
        Fill_Field_By_Name_UInt8(StreamKind::Image, image, "BitDepth", depth);
        Fill_Field_By_Name(StreamKind::Image, image, "Format", image_format == 1 ? u"RLE" : u"Raw");
        Fill_Field_By_Name(StreamKind::Image, image, "Format_Profile", u"GlowIcon");
        Fill_Field_By_Name(StreamKind::Image, image, "ColorSpace", u"RGB");
    }
    if (argb && width && height) {
        const std::uint64_t image = Create_Stream(StreamKind::Image);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Width", width);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Height", height);
        Fill_Field_By_Name_UInt8(StreamKind::Image, image, "BitDepth", 32);
        Fill_Field_By_Name(StreamKind::Image, image, "Format", u"Raw");
        Fill_Field_By_Name(StreamKind::Image, image, "Format_Profile", u"ARGB");
        Fill_Field_By_Name(StreamKind::Image, image, "ColorSpace", u"RGBA");
    }
}

} // namespace orbicle
