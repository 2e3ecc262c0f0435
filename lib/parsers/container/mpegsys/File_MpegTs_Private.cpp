// The transport_private_data of an adaptation field, read as a list of tagged items in the SCTE 128 layout (tag,
// length, data). Only a list whose items fit the private data exactly is read item by item; the CableLabs Encoder
// Boundary Point (registered item "EBP0", OC-SP-EBP) gives the acquisition time of the PID's stream.
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include <cstdio>

namespace orbicle {

namespace {

constexpr std::uint32_t Ebp_Identifier = 0x45425030;       // "EBP0"
constexpr std::uint32_t Ntp_To_Unix_Seconds = 2085978496u; // 2^32 - 2208988800: adds 1970 - 1900 modulo 2^32

const char* Private_Item_Name(std::uint8_t tag) {
    switch (tag) {
    case 0x00:
        return "Forbidden";
    case 0x01:
        return "Used by DVB";
    case 0x02:
        return "AU_Information";
    case 0xDF:
        return "Registered";
    case 0xFF:
        return "Reserved";
    default:
        return tag >= 0xE0 ? "User private" : "Reserved";
    }
}

// Every item inside the data, and every registered item long enough for its format identifier.
bool Is_Coherent(const std::uint8_t* data, std::uint64_t size) {
    std::uint64_t pos = 0;
    while (size - pos >= 2) {
        const std::uint8_t tag = data[pos];
        const std::uint8_t length = data[pos + 1];
        pos += 2;
        if (length > size - pos || (tag == 0xDF && length < 4)) return false;
        pos += length;
    }
    return pos == size;
}

// Nine decimals of a 32-bit binary fraction of a second.
std::string Fraction_Digits(std::uint32_t fraction) {
    char text[16];
    std::snprintf(text, sizeof text, "%.9f", fraction / 4294967296.0);
    const char* point = text;
    while (*point && *point != '.')
        ++point;
    return *point ? std::string(point + 1) : std::string("000000000");
}

vosk::WideString Ntp_Time_Text(std::uint32_t seconds, std::uint32_t fraction) {
    vosk::WideString date;
    date.Format_Date_Seconds1970_Int32u(seconds + Ntp_To_Unix_Seconds);
    if (date.compare(0, 4, u"UTC ") == 0) date.erase(0, 4);
    date += u".";
    vosk::WideString digits;
    digits.Decode_Utf8(Fraction_Digits(fraction));
    date += digits;
    date += u" UTC";
    return date;
}

} // namespace

void File_MpegTs::Parse_Transport_Private_Data(std::uint8_t length) {
    const std::uint64_t start = Element_Read_Offset;
    if (length > Getter_Bytes_Left() || !Is_Coherent(Getter_Position(), length)) {
        Skip_Bytes(length, "transport_private_data");
        return;
    }
    const std::uint64_t end = start + length;
    while (end - Element_Read_Offset >= 2 && Is_Element_Usable()) {
        const std::uint8_t tag = Getter_Position()[0];
        const char* name = Private_Item_Name(tag);
        std::uint8_t item_length = 0;
        Push_Element_Named(name);
        Skip_UInt8("tag");
        if (Trace_Active) Trace_FieldInfo_Add_Text(name);
        Read_UInt8(item_length, "length");
        if (tag != 0xDF) {
            if (item_length != 0) Skip_Bytes(item_length, "data");
            Pop_Element();
            continue;
        }
        std::uint32_t identifier = 0;
        Read_CharCode4(identifier, "format identifier");
        if (identifier != Ebp_Identifier) {
            if (item_length > 4) Skip_Bytes(item_length - 4u, "data");
            Pop_Element();
            continue;
        }
        if (Trace_Active) Trace_ElementInfo_Add_Text("CableLabs - Encoder Boundary Point");
        Parse_Encoder_Boundary_Point(start + 2 + item_length, end);
        Pop_Element();
    }
}

// The EBP fields of OC-SP-EBP; item_end is where the item ends, end where the private data ends.
void File_MpegTs::Parse_Encoder_Boundary_Point(std::uint64_t item_end, std::uint64_t end) {
    bool sap = false, grouping = false, time = false, extension = false, partitions = false;
    Begin_BitReading();
    Skip_Bit_Flag("EBP_fragment_flag");
    Skip_Bit_Flag("EBP_segment_flag");
    Read_Bit_Flag(sap, "EBP_SAP_flag");
    Read_Bit_Flag(grouping, "EBP_grouping_flag");
    Read_Bit_Flag(time, "EBP_time_flag");
    Skip_Bit_Flag("EBP_concealment_flag");
    Skip_Bit_Flag("Reserved");
    Read_Bit_Flag(extension, "EBP_extension_flag");
    if (extension) {
        Read_Bit_Flag(partitions, "EBP_ext_partition_flag");
        Skip_Bits_UInt8(7, "reserved");
    }
    if (sap) {
        Skip_Bits_UInt8(3, "EBP_SAP_type");
        Skip_Bits_UInt8(5, "reserved");
    }
    End_BitReading();
    if (grouping) {
        bool more = true;
        while (more && Element_Read_Offset < item_end && Is_Element_Usable()) {
            Begin_BitReading();
            Read_Bit_Flag(more, "EBP_grouping_ext_flag");
            Skip_Bits_UInt8(7, "EBP_grouping_id");
            End_BitReading();
        }
    }
    if (time) {
        std::uint32_t seconds = 0, fraction = 0;
        Push_Element_Named("EBP_acquisition_time");
        Read_UInt32_BE(seconds, "Seconds");
        Read_UInt32_BE(fraction, "Fraction");
        const vosk::WideString text = Ntp_Time_Text(seconds, fraction);
        if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
        Pop_Element();
        MpegTs_PidEntry& entry = *Tables->Pids[Current_Pid];
        if (Is_Element_Usable() && !entry.Ebp_Time_Stored) {
            entry.Infos["EBP_AcquisitionTime"] = text;
            entry.Ebp_Time_Stored = true;
        }
    }
    if (partitions) Skip_UInt64_BE("EBP_ext_partitions");
    // What follows the fields, up to the end of the private data, is not read as further items.
    if (Element_Read_Offset < end) Skip_Bytes(end - Element_Read_Offset, "EBP_reserved_bytes");
}

} // namespace orbicle
