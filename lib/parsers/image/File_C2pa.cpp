/*
 * Walks a tree of JUMBF boxes and shows it with the C2PA names of its parts. Read_Element_Header
 * sizes a box and, when a description box comes first inside it, reads that too, so that a
 * superbox is named by its content type. Read_Element_Payload then uses the depth and the codes of
 * the enclosing boxes to decide what the box is, and leaves plain content to Parse_Content_Box.
 * Box_Label and Manifest_Label carry labels from the headers down to embedded files met later,
 * which relies on boxes being visited in file order.
 */
#include "parsers/image/File_C2pa.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Superboxes whose content type is an ISO type UUID get this mark above their four type characters as code.
constexpr std::uint64_t Iso_Type_Mark = 0x100000000;
// The fixed part of an ISO type UUID (ISO/IEC 19566-5): the type characters, then 0011-0010-8000-00AA00389B71.
constexpr std::uint8_t Iso_Type_Suffix[12] = {0x00, 0x11, 0x00, 0x10, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Boxes down to this level are read here; deeper ones are left to the element walk.
constexpr std::uint64_t Deepest_Read_Level = 5;
// Four bytes of size and four of type.
constexpr std::uint64_t Box_Header_Size = 8;

// The mark sets bit 32: "c2pa" is 0x63327061, so this code is 0x163327061. A plain box of type
// "c2pa" has a 32-bit code and cannot be taken for the superbox.
constexpr std::uint64_t Code_Manifest_Store = Iso_Type_Mark + Four_CC("c2pa");
constexpr std::uint64_t Code_Manifest = Iso_Type_Mark + Four_CC("c2ma");
constexpr std::uint64_t Code_Assertion_Store = Iso_Type_Mark + Four_CC("c2as");
constexpr std::uint64_t Code_Claim = Iso_Type_Mark + Four_CC("c2cl");
constexpr std::uint64_t Code_Claim_Signature = Iso_Type_Mark + Four_CC("c2cs");

std::uint32_t Be32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

} // namespace

vosk::WideString Make_WideString_Code4(std::uint32_t code) {
    vosk::WideString text;
    text.Format_Code4(code);
    return text;
}

File_C2pa::File_C2pa() {
    Parser_Label = "C2PA";
    // Content boxes check that they are whole themselves; a box spread over several blocks of a creator keeps its
    // end as the blocks arrive.
    Payload_Must_Be_Whole = false;
    Keeps_Parent_Offsets = true;
}

void File_C2pa::Declare_Streams() {
    // As a sub-parser it leaves the Format field of General untouched.
    if (!Is_Sub_Parser) Fill_Field_By_Name(StreamKind::General, 0, "Format", u"C2PA");
}

void File_C2pa::Read_File_Header() {
    // A sub-parser is accepted at once. A stand-alone input is accepted only when
    // Read_Element_Payload meets a manifest store at the top level.
    if (Is_Sub_Parser) Accept_Parser();
}

void File_C2pa::Read_Element_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held < Box_Header_Size) {
        Mark_Element_Waiting();
        return;
    }
    std::uint32_t size32 = 0, type = 0;
    Read_UInt32_BE(size32, "Size");
    Read_CharCode4(type, "Name");
    std::uint64_t size = size32;
    // A size of 1 is an escape: the real size is in the 8 bytes after the type, which makes the
    // header 16 bytes long.
    if (size32 == 1) {
        if (held < Box_Header_Size + 8) {
            Mark_Element_Waiting();
            return;
        }
        Read_UInt64_BE(size, "Size (Extended)");
    }
    // The bytes consumed so far, 8 or 16. The size of a box counts its header, so a smaller size
    // cannot be a real one.
    const std::uint64_t header = Element_Read_Offset;
    const std::uint64_t box_start = Source_Offset + Buffer_Cursor;
    if (size < header) {
        // 0 (and sizes too small for the header): the box runs to the end of the input.
        if (Source_Size != No_Value && Source_Size > box_start)
            size = Source_Size - box_start;
        else
            size = held;
        // From here on size is at least header, so the subtraction of header below cannot wrap.
        if (size < header) size = header;
    }

    bool superbox = false;
    if (size >= 16 && held >= header + Box_Header_Size) {
        const std::uint8_t* next = Buffer_Data + Buffer_Cursor + header;
        const std::uint32_t description_size = Be32(next);
        // 24 is the box header (8) plus the UUID (16); a description box must go beyond that
        // because the toggles byte follows. It must also fit into what its parent has left after
        // the header.
        superbox = Be32(next + 4) == Four_CC("jumd") && description_size > 24 && description_size <= size - header;
        if (superbox && held - header < description_size) {
            // The description box is read whole.
            Mark_Element_Waiting();
            return;
        }
        if (superbox) {
            // Cleared first, so that a superbox without a label does not keep that of the box
            // before it.
            Box_Label.clear();
            const std::uint8_t* uuid = next + 8;
            const std::uint32_t content_type = Be32(uuid);
            Read_Description_Box(description_size);
            if (!Is_Element_Usable()) return;
            if (Trace_Active && Trace_Level >= 1 && !Box_Label.empty()) {
                vosk::WideString label;
                label.Decode_Utf8(Box_Label);
                Add_Header_Level_Info(label);
            }
            // In an ISO type UUID the first four bytes are the content type and the other twelve
            // are fixed. Any other UUID is shown in full, and the box keeps its own type as code.
            if (std::memcmp(uuid + 4, Iso_Type_Suffix, sizeof Iso_Type_Suffix) == 0) {
                Set_Header_Code_Named_Wide(Iso_Type_Mark + content_type,
                                           u"JUMBF Box - ISO - " + Make_WideString_Code4(content_type));
            } else {
                vosk::WideString text;
                text.Format_Uuid(vosk::Read_UInt128_BE(uuid));
                Set_Header_Code_Named_Wide(type, u"JUMBF Box - " + text);
            }
        }
    }
    if (!superbox) Set_Header_Code_Named_Wide(type, Make_WideString_Code4(type));
    Set_Header_Size(size);
}

void File_C2pa::Read_Description_Box(std::uint64_t description_size) {
    // Fixed before the first read: the optional fields are measured against this end, and the
    // closing skip lands exactly on it, whatever the toggles announced.
    const std::uint64_t end = Element_Read_Offset + description_size;
    Push_Element_Named("JUMBF Description Box");
    std::uint8_t toggles = 0;
    Skip_UInt32_BE("Size");
    Skip_CharCode4("Name");
    Skip_Uuid("UUID");
    Read_UInt8(toggles, "Toggles");
    if (Trace_Active) {
        Skip_Flag_Bit(toggles, 4, "Private field present");
        Skip_Flag_Bit(toggles, 3, "Signature present");
        Skip_Flag_Bit(toggles, 2, "ID present");
        Skip_Flag_Bit(toggles, 1, "Label present");
        Skip_Flag_Bit(toggles, 0, "Requestable");
    }
    const auto left = [&] { return end > Element_Read_Offset ? end - Element_Read_Offset : 0; };
    if (toggles & 0x02) {
        const std::uint64_t room = left();
        const std::uint64_t length = Count_Bytes_Before_Nul(room);
        Read_Bytes_AsString(length, Box_Label, "Label");
        // A length shorter than the room means that a NUL stopped the count, and it is consumed
        // here. A label without one takes all the room.
        if (length < room) Skip_UInt8("zero");
    }
    // The optional parts follow in a fixed order. One that no longer fits is not read, and its
    // bytes go to the final "(Unknown)" skip.
    if ((toggles & 0x04) && left() >= 4) Skip_UInt32_BE("ID");
    if ((toggles & 0x08) && left() >= 32) Skip_Bytes(32, "Signature");
    if ((toggles & 0x10) && left() >= Box_Header_Size) {
        Push_Element_Named("JUMBF Private Box");
        std::uint32_t private_size = 0, private_type = 0;
        Read_UInt32_BE(private_size, "Size");
        Read_CharCode4(private_type, "Name");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(Make_WideString_Code4(private_type));
        if (private_size > Box_Header_Size) {
            const std::uint64_t payload = private_size - Box_Header_Size;
            // The private box states its own size; the skip is cut at the end of the description
            // box so that it cannot run into the next box.
            Skip_Bytes(payload < left() ? payload : left(), "(Unknown)");
        }
        Pop_Element();
    }
    if (left() > 0) Skip_Bytes(left(), "(Unknown)");
    Pop_Element();
}

void File_C2pa::Read_Element_Payload() {
    // Depth 1 is the store, 2 a manifest, 3 its assertion store, claim or signature; assertions
    // and their content lie below.
    const std::uint64_t level = Element_Depth;
    if (level == 0 || level > Deepest_Read_Level) return;
    Mark_Element_As_Container();
    const std::uint64_t code = Current_Element_Code;
    // A tree with another root is shown without C2PA names, and C2PA_Present is not filled for it.
    if (Read_Level_Code(1) != Code_Manifest_Store) {
        Parse_Content_Box();
        return;
    }
    if (level == 1) {
        Accept_Parser();
        Fill_Field_By_Name(StreamKind::General, 0, "C2PA_Present", u"Yes");
    } else if (level == 2) {
        if (code == Code_Manifest) {
            Label_Element("C2PA Manifest");
            // Box_Label still holds the label read with this manifest's header. It is copied now
            // because the superboxes inside the manifest overwrite it.
            Manifest_Label = Box_Label;
        } else {
            Parse_Content_Box();
        }
    } else if (level == 3 && Read_Level_Code(2) == Code_Manifest) {
        if (code == Code_Assertion_Store)
            Label_Element("C2PA Assertion Store");
        else if (code == Code_Claim)
            Label_Element("C2PA Claim");
        else if (code == Code_Claim_Signature)
            Label_Element("C2PA Claim Signature");
        else
            Parse_Content_Box();
    } else {
        Parse_Content_Box();
    }
}

// Returns true when the caller must return without consuming anything, because the box is not
// complete yet.
bool File_C2pa::Wait_For_Whole_Box() {
    if (Is_Element_Complete()) return false;
    Mark_Element_Waiting();
    return true;
}

void File_C2pa::Parse_Content_Box() {
    // What of the box lies in the buffer (all of it for the content boxes, which wait until they are whole).
    const std::uint64_t end = std::min(Get_Element_End_In_Buffer(), Element_Data_Size);
    const auto rest = [&] { return end > Element_Read_Offset ? end - Element_Read_Offset : 0; };
    switch (Current_Element_Code) {
    case Four_CC("json"):
        if (Wait_For_Whole_Box()) return;
        Label_Element("JSON Content");
        Skip_Text_UTF8(rest(), "Data");
        return;
    case Four_CC("cbor"):
        if (Wait_For_Whole_Box()) return;
        Label_Element("CBOR Content");
        Skip_Bytes(rest(), "Data");
        return;
    case Four_CC("bfdb"): {
        if (Wait_For_Whole_Box()) return;
        Label_Element("Embedded File Content Description");
        Skip_UInt8("Toggles");
        vosk::WideString text;
        Read_Text_UTF8(rest(), text, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
        return;
    }
    case Four_CC("bidb"):
        if (Wait_For_Whole_Box()) return;
        Parse_Embedded_File();
        return;
    case Four_CC("jumb"):
        return; // its boxes follow
    default:
        // A superbox of an ISO content type met here (JSON and CBOR assertions) is passed over whole.
        Skip_Bytes(rest(), "Data");
        return;
    }
}

void File_C2pa::Parse_Embedded_File() {
    Label_Element("Embedded File Content");
    vosk::WideString description;
    // Content boxes have no description box, so Box_Label is still that of the superbox around
    // them. A manifest "m1" and a superbox "thumb" give "m1 / thumb".
    description.Decode_Utf8(Manifest_Label + " / " + Box_Label);
    Parse_Attached_Picture("C2PA", description, vosk::WideString(), vosk::WideString(), false);
}

} // namespace orbicle
