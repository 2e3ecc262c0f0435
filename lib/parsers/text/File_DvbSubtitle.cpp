/*
 * Splits DVB subtitle data into segments and gathers the position, size and depth of each region.
 * Find_Sync and Check_Sync share Expect_Pes_Header with Read_Element_Header: an end marker sets
 * it, and the two-byte header that follows clears it. Page and region composition segments each
 * fill part of the same record, kept by stream, page and region id. End markers count frames, and
 * once the limit is passed the records are written out as one Text stream and parsing finishes.
 */
#include "parsers/text/File_DvbSubtitle.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <string>

namespace orbicle {

namespace {

constexpr std::uint8_t DvbSubtitle_Parser_Identifier = 0xF6;
constexpr std::uint8_t Segment_Sync = 0x0F;
constexpr std::uint8_t End_Marker = 0xFF;

} // namespace

File_DvbSubtitle::File_DvbSubtitle() {
    Parser_Label = "DVB Subtitle";
    Stream_Id_Formats[0] = DvbSubtitle_Parser_Identifier;
    Set_Trace_Layer(8);
    Uses_Container_Timing = true;
    Value_Origin = 1;
    Frame_Count_Counts_Frames = true;
    Must_Synchronise = true;
}

File_DvbSubtitle::~File_DvbSubtitle() = default;

float File_DvbSubtitle::Parse_Speed_Setting() const {
    // A setting made for this file takes precedence over the global one.
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

void File_DvbSubtitle::Handle_Discontinuity() {
    File_Header_Pending = true;
    In_Sync = false;
}

// Moves the cursor to the next plausible start and returns false when the buffer holds none. With
// a header expected it looks for 0x20 0x00 and a sync byte, and leaves the cursor on the 0x20,
// because Check_Sync is what consumes the header.
bool File_DvbSubtitle::Find_Sync() {
    if (Buffer_Cursor > Buffer_Length) return false;
    if (Expect_Pes_Header) {
        while (Buffer_Length - Buffer_Cursor >= 3) {
            const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
            if (p[0] == 0x20 && p[1] == 0x00 && p[2] == Segment_Sync) break;
            ++Buffer_Cursor;
        }
        // Up to two bytes stay unread here, so a three-byte pattern split between two buffers can
        // still be found.
        if (Buffer_Length - Buffer_Cursor < 3) return false;
        if (!Is_Accepted()) Accept_Parser("DVB Subtitle");
    } else {
        // Inside a data field a single sync or end marker byte is enough. This weaker match does
        // not accept the parser; only the three-byte pattern above does.
        while (Buffer_Cursor < Buffer_Length && Buffer_Data[Buffer_Cursor] != Segment_Sync &&
               Buffer_Data[Buffer_Cursor] != End_Marker)
            ++Buffer_Cursor;
        if (Buffer_Cursor >= Buffer_Length) return false;
    }
    In_Sync = true;
    // Set once, on the first synchronisation. Since Read_Element_Payload tests for more than the
    // limit, the streams are filled at the 33rd end marker, or at the 3rd with a lower parse
    // speed.
    if (Frame_Limit == 0) Frame_Limit = Parse_Speed_Setting() >= 0.3F ? 32 : 2;
    return true;
}

// A false result means that more bytes are needed. A true result means that the check could be
// made, and its outcome is in In_Sync, which is cleared on a mismatch.
bool File_DvbSubtitle::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length) return false;
    if (Expect_Pes_Header) {
        if (Buffer_Length - Buffer_Cursor < 2) return false;
        const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
        if (p[0] != 0x20 || p[1] != 0x00) {
            In_Sync = false;
            return true;
        }
        Current_Subtitle_Stream_Id = p[1];
        // The header is stepped over so that the next element begins on the segment's sync byte.
        // Clearing the flag makes this happen once per data field; the byte that follows is then
        // checked in the same call.
        Buffer_Cursor += 2;
        Expect_Pes_Header = false;
    }
    if (Buffer_Cursor >= Buffer_Length) return false;
    const std::uint8_t byte = Buffer_Data[Buffer_Cursor];
    if (byte != Segment_Sync && byte != End_Marker) In_Sync = false;
    return true;
}

void File_DvbSubtitle::Read_Element_Header() {
    std::uint8_t sync = 0;
    Read_UInt8(sync, "sync_byte");
    // The end marker is an element of one byte with no type or length. It makes the next
    // synchronisation check require a new header.
    if (sync == End_Marker) {
        Expect_Pes_Header = true;
        Set_Header_Code_Named(End_Marker, "end of PES data field marker");
        Set_Header_Size(1);
        return;
    }
    std::uint8_t segment_type = 0;
    std::uint16_t segment_length = 0;
    Read_UInt8(segment_type, "segment_type");
    Read_UInt16_BE(Current_Page_Id, "page_id");
    Read_UInt16_BE(segment_length, "segment_length");
    if (!Is_Element_Usable()) return;
    Set_Header_Code(segment_type);
    // The size covers the whole element: sync byte, type, two bytes of page id and two of length
    // make 6, so a segment_length of 10 gives 16 bytes.
    Set_Header_Size(6 + static_cast<std::uint64_t>(segment_length));
}

// Only the two composition segments contribute to the result; the other known types are labelled
// and skipped. Types outside the listed ranges, such as 0x15 to 0x3F and 0xF0 to 0xFE, are skipped
// as unknown.
void File_DvbSubtitle::Read_Element_Payload() {
    const std::uint64_t code = Current_Element_Code;
    const auto skip_named = [this](const char* name) {
        Label_Element(name);
        Skip_Bytes(Getter_Bytes_Left(), "Data");
    };
    if (code == 0x10) {
        Page_Composition();
    } else if (code == 0x11) {
        Region_Composition();
    } else if (code == 0x12) {
        skip_named("CLUT definition segment");
    } else if (code == 0x13) {
        skip_named("object data segment");
    } else if (code == 0x14) {
        skip_named("display definition segment");
    } else if (code >= 0x40 && code <= 0x7F) {
        skip_named("reserved for future use");
    } else if (code == 0x80) {
        skip_named("end of display set segment");
    } else if (code >= 0x81 && code <= 0xEF) {
        skip_named("private data");
    } else if (code == End_Marker) {
        ++Frame_Count;
        // The fill runs once, as later markers find the parser already filled.
        if (!Is_Filled() && Frame_Count > Frame_Limit) {
            Run_Fill();
            Request_Finish();
        }
    } else if (Getter_Bytes_Left() != 0) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    }
}

void File_DvbSubtitle::Page_Composition() {
    Label_Element("page composition segment");
    Skip_UInt8("page_time_out");
    Begin_BitReading();
    Skip_Bits_UInt8(4, "page_version_number");
    Skip_Bits_UInt8(2, "page_state");
    Skip_Bits_UInt8(2, "reserved");
    End_BitReading();
    // Two fixed bytes come first, then six bytes per region until the segment ends, so a 14-byte
    // payload lists two regions.
    while (Getter_Bytes_Left() != 0 && Is_Element_Usable()) {
        Push_Element_Named("Region");
        std::uint8_t region_id = 0;
        std::uint16_t horizontal = 0;
        std::uint16_t vertical = 0;
        Read_UInt8(region_id, "region_id");
        Skip_UInt8("reserved");
        Read_UInt16_BE(horizontal, "region_horizontal_address");
        Read_UInt16_BE(vertical, "region_vertical_address");
        Pop_Element();
        if (!Is_Element_Usable()) break;
        // The lookup creates the record if the region is new, so it comes after the usability
        // check: an entry cut short leaves no record. A region listed again gets its latest
        // address, while the size from its region composition segment is untouched.
        Dvb_Region& region = Dvb_Subtitle_Streams[Current_Subtitle_Stream_Id][Current_Page_Id][region_id];
        region.Horizontal_Address = horizontal;
        region.Vertical_Address = vertical;
        region.Seen_In_Page = true;
    }
}

void File_DvbSubtitle::Region_Composition() {
    Label_Element("region composition segment");
    std::uint8_t region_id = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t depth = 0;
    Read_UInt8(region_id, "region_id");
    Begin_BitReading();
    Skip_Bits_UInt8(4, "region_version_number");
    Skip_Bit_Flag("region_fill_flag");
    Skip_Bits_UInt8(3, "reserved");
    End_BitReading();
    Read_UInt16_BE(width, "region_width");
    Read_UInt16_BE(height, "region_height");
    Begin_BitReading();
    Skip_Bits_UInt8(3, "region_level_of_compatibility");
    Read_Bits_UInt8(3, depth, "region_depth");
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(Depth_Bits(depth)) + " bits");
    Skip_Bits_UInt8(2, "reserved");
    End_BitReading();
    Skip_UInt8("CLUT_id");
    Skip_UInt8("region_8-bit_pixel_code");
    Begin_BitReading();
    Skip_Bits_UInt8(4, "region_4-bit_pixel-code");
    Skip_Bits_UInt8(2, "region_2-bit_pixel-code");
    Skip_Bits_UInt8(2, "reserved");
    End_BitReading();
    // An object takes 6 bytes, or 8 for types 1 and 2, which add two pixel codes. Objects are read
    // only to walk through the segment; nothing from them is stored.
    while (Getter_Bytes_Left() != 0 && Is_Element_Usable()) {
        Push_Element_Named("Object");
        std::uint8_t object_type = 0;
        Skip_UInt16_BE("object_id");
        Begin_BitReading();
        Read_Bits_UInt8(2, object_type, "object_type");
        Skip_Bits_UInt8(2, "object_provider_flag");
        Skip_Bits_UInt16(12, "object_horizontal_position");
        Skip_Bits_UInt8(4, "reserved");
        Skip_Bits_UInt16(12, "object_vertical_position");
        End_BitReading();
        if (object_type == 1 || object_type == 2) {
            Skip_UInt8("foreground_pixel_code");
            Skip_UInt8("background_pixel_code");
        }
        Pop_Element();
    }
    if (!Is_Element_Usable()) return;
    // Stored only after the whole segment, objects included, has been read, so a damaged segment
    // does not alter what an earlier one recorded. The page id comes from this segment's own
    // header.
    Dvb_Region& region = Dvb_Subtitle_Streams[Current_Subtitle_Stream_Id][Current_Page_Id][region_id];
    region.Width = width;
    region.Height = height;
    region.Depth_Code = depth;
    region.Seen_In_Region = true;
}

// Looks for the end marker by jumping from segment to segment using their lengths, so a 0xFF byte
// inside segment data is not mistaken for one.
bool File_DvbSubtitle::Is_Frame_Complete() {
    if (Buffer_Cursor > Buffer_Length) return false;
    std::uint64_t position = Buffer_Cursor;
    // Resumes where the previous call stopped, unless the cursor has since reached or passed that
    // point; then the scan starts at the cursor.
    if (Frame_Check_Offset > static_cast<std::int64_t>(Buffer_Cursor))
        position = static_cast<std::uint64_t>(Frame_Check_Offset);
    for (;;) {
        if (position >= Buffer_Length) break;
        if (Buffer_Data[position] == End_Marker) {
            Frame_Check_Offset = static_cast<std::int64_t>(position + 1);
            Flush_Demux_Data(true);
            return true;
        }
        // The length is in the fifth and sixth bytes, so all six must be present. Length bytes
        // 0x01 0x02 give 258, and the scan advances by 264. An incomplete segment leaves the
        // position at its start, and the next call tries it again from there.
        if (Buffer_Length - position < 6) break;
        const std::uint64_t length =
            static_cast<std::uint64_t>(Buffer_Data[position + 4]) << 8 | Buffer_Data[position + 5];
        if (Buffer_Length - position < 6 + length) break;
        position += 6 + length;
    }
    Frame_Check_Offset = static_cast<std::int64_t>(position);
    return false;
}

// All regions go into one Text stream, in map order by stream, page and region id. A region seen
// in only one of the two segment types still fills every name, with empty strings for the unseen
// part, so that default values are not reported as if they had been read.
void File_DvbSubtitle::Populate_Streams() {
    const std::uint64_t position = Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, position, "Format", u"DVB Subtitle");
    const auto fill = [this, position](const char* name, const std::string& value) {
        Fill_Field_By_Name_String(StreamKind::Text, position, name, value);
        Set_Field_Options(StreamKind::Text, position, name, "N NI");
    };
    for (const auto& stream : Dvb_Subtitle_Streams)
        for (const auto& page : stream.second)
            for (const auto& entry : page.second) {
                const Dvb_Region& region = entry.second;
                fill("subtitle_stream_id", std::to_string(stream.first));
                fill("page_id", std::to_string(page.first));
                fill("region_id", std::to_string(entry.first));
                fill("region_horizontal_address",
                     region.Seen_In_Page ? std::to_string(region.Horizontal_Address) : std::string());
                fill("region_vertical_address",
                     region.Seen_In_Page ? std::to_string(region.Vertical_Address) : std::string());
                fill("region_width", region.Seen_In_Region ? std::to_string(region.Width) : std::string());
                fill("region_height", region.Seen_In_Region ? std::to_string(region.Height) : std::string());
                fill("region_depth",
                     region.Seen_In_Region ? std::to_string(Depth_Bits(region.Depth_Code)) : std::string());
            }
}

} // namespace orbicle
