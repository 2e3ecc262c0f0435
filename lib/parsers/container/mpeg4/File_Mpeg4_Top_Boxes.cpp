// Small boxes of the file and movie levels that carry nothing but trace fields or a flag: base location and
// progressive-download information (ISO/IEC 14496-12 8.1.3, 3GPP TS 26.244 "bloc"), the QuickTime preview and
// colour table, vendor boxes of RED and QuickDraw files, the asset information of CFF files, and the movie-level
// metadata box in its two forms (QuickTime metadata and the ISO full box) with its XML children.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <span>

namespace orbicle {

namespace {

using vosk::Four_CC;

struct Vendor_Box {
    std::uint32_t Code;
    const char* Label;
};

// Boxes of QuickDraw pictures and RED files whose payload is not described.
constexpr Vendor_Box Vendor_Boxes[] = {
    {Four_CC("PICT"), "QuickDraw picture"}, {Four_CC("RDAO"), "Audio O?"}, {Four_CC("RDAS"), "Audio S?"},
    {Four_CC("RDVO"), "Video O?"},          {Four_CC("RDVS"), "Video S?"}, {Four_CC("REOB"), "OB?"},
};

std::uint32_t Get_Code_At(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

} // namespace

void File_Mpeg4::Box_bloc() {
    Label_Element("Base Location");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_Bytes(256, "baseLocation");
    Skip_Bytes(256, "purchaseLocation");
    Skip_Bytes(512, "Reserved");
}

void File_Mpeg4::Box_pdin() {
    Label_Element("Progressive Download Information");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    while (Element_Read_Offset < Element_Data_Size) {
        Skip_UInt32_BE("Rate");
        Skip_UInt32_BE("Initial Delay");
    }
}

void File_Mpeg4::Box_pnot() {
    Label_Element("Preview");
    std::uint32_t date = 0;
    Read_UInt32_BE(date, "Modification date");
    vosk::WideString text;
    text.Format_Date_Seconds1904(date);
    Trace_FieldInfo_Add_WideString(std::move(text));
    Skip_UInt16_BE("Version number");
    Skip_CharCode4("Atom type");
    Skip_UInt16_BE("Atom index");
}

void File_Mpeg4::Box_vendor_data() {
    for (const Vendor_Box& box : Vendor_Boxes)
        if (box.Code == Current_Element_Code) Label_Element(box.Label);
    Skip_Box_Rest("Data");
}

void File_Mpeg4::Box_REDA() {
    Label_Element("RED Audio");
    Skip_Box_Rest("Data");
    Request_Finish();
}

void File_Mpeg4::Box_REDV() {
    Label_Element("RED Video");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_CharCode4("CodecID");
    Skip_UInt32_BE("Unknown");
    Skip_Box_Rest("Data");
    Request_Finish();
}

void File_Mpeg4::Box_ainf() {
    Label_Element("Asset Information");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_CharCode4("profile_version");
    Skip_Text_ISO_8859_1(Getter_Bytes_Left(), "APID");
}

void File_Mpeg4::Box_ctab() {
    Label_Element("Color Table");
    Skip_UInt32_BE("Color table seed");
    Skip_UInt16_BE("Color table flags");
    std::uint16_t size = 0;
    Read_UInt16_BE(size, "Color table size");
    std::uint64_t count = size;
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 8, "Color table size");
    // The size is the last index: a table of size 0 holds one colour.
    for (std::uint64_t k = 0; k <= count; ++k) {
        Skip_UInt16_BE("Zero");
        Skip_UInt16_BE("Red");
        Skip_UInt16_BE("Green");
        Skip_UInt16_BE("Blue");
    }
}

void File_Mpeg4::Box_moov_meta() {
    Label_Element("Metadata");
    if (Read_Meta_Form()) Meta_Handler_Type = 0;
}

bool File_Mpeg4::Read_Meta_Form() {
    // The QuickTime form holds its children at once; the ISO form has a version and flags first, so that its first
    // child's code stands at offset 8.
    const std::uint64_t payload_start = Source_Offset + Buffer_Cursor;
    const std::uint64_t end = Element_Stack[Element_Depth].End_Offset;
    const std::uint64_t size = end != No_Value && end > payload_start ? end - payload_start : Element_Data_Size;
    bool iso = false;
    if (size >= 12) {
        if (Getter_Bytes_Left() < 12) {
            Mark_Element_Waiting();
            return false;
        }
        const std::uint8_t* payload = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
        const std::uint32_t child_code = Get_Code_At(payload + 8);
        iso = Get_Code_At(payload + 4) <= size && (child_code == Four_CC("hdlr") || child_code == Four_CC("ilst") ||
                                                   child_code == Four_CC("keys") || child_code == Four_CC("uuid"));
    }
    if (iso) {
        std::uint8_t version = 0;
        std::uint32_t flags = 0;
        if (!Read_Version_Flags(version, flags, 0)) return false;
    }
    return true;
}

void File_Mpeg4::Box_meta_bxml() {
    Label_Element("Binary XML");
    Read_Meta_Xml(Four_CC("mp7b"), "Binary XML dump");
}

void File_Mpeg4::Box_meta_xml_() {
    Label_Element("XML");
    Read_Meta_Xml(Four_CC("mp7t"), "XML dump");
}

void File_Mpeg4::Read_Meta_Xml(std::uint32_t handler_type, const char* dump_name) {
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    if (Meta_Handler_Type == handler_type)
        Skip_Box_Rest(dump_name);
    else
        Mark_Data_Untrusted("Bad meta type");
}

} // namespace orbicle
