// UMF data, little-endian: payload and material descriptions, track and media descriptions, user data records.
#include "parsers/container/gxf/File_Umf.h"

namespace orbicle {

// Walks a UMF block from front to back, naming its fields for the trace, and keeps Gop_Length from
// what it reads. Test_File_Header accepts the parser once enough data is held. Parse_Whole_Buffer
// then reads the two fixed descriptions, whose track and segment counts drive the repeated
// sections after them. The sections are taken in sequence: the offsets and sizes in the payload
// description are read but not used to jump. Read_Media_Description sets Gop_Length, so the last
// description that supplies a value decides it.
File_Umf::File_Umf() {
    Parser_Label = "UMF";
}

bool File_Umf::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Two bytes are needed to form the length below.
    if (held <= 1) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // The bytes are combined low byte first: 34 12 means 0x1234, so 4660 bytes must be held before
    // the parser is accepted.
    if (held < static_cast<std::uint64_t>(bytes[0] | bytes[1] << 8)) return false;
    Accept_Parser("UMF");
    return true;
}

// The order of the names in these tables is the order of the fields in the data, so moving an
// entry mislabels the values and can break the two indices picked out in the loop.
void File_Umf::Parse_Whole_Buffer() {
    static const char* const Payload_Fields[12] = {"Total length of the UMF data",
                                                   "Version of this file",
                                                   "Number of tracks in the material",
                                                   "Offset to track description section",
                                                   "Size of the track description section",
                                                   "Number of segments",
                                                   "Offset to media description section",
                                                   "Size of the media description section",
                                                   "Offset to the user data section",
                                                   "Size of the user data section",
                                                   "Reserved",
                                                   "Reserved"};
    static const char* const Material_Fields[11] = {"Attributes",
                                                    "Maximum length of the material in fields",
                                                    "Minimum length of the material in fields",
                                                    "Material mark in value in fields",
                                                    "Material mark out value in fields",
                                                    "Time code at mark in value",
                                                    "Time code at mark out value",
                                                    "last modified time (Most)",
                                                    "last modified time (Least)",
                                                    "creation time (Most)",
                                                    "creation time (Least)"};
    static const char* const Material_Counts[6] = {"Reserved",
                                                   "Reserved",
                                                   "Number of audio tracks",
                                                   "Number of time code tracks",
                                                   "Reserved",
                                                   "Number of MPEG-1, MPEG-2, and MPEG-2 HD video tracks"};

    std::uint32_t tracks = 0;
    std::uint32_t segments = 0;
    Push_Element_Named("Payload description");
    for (int k = 0; k < 12; ++k) {
        std::uint32_t value = 0;
        Read_UInt32_LE(value, Payload_Fields[k]);
        // Entries 2 and 5 of the table are the track and segment counts; the other values are read
        // just to advance and to be traced.
        if (k == 2) tracks = value;
        if (k == 5) segments = value;
    }
    Pop_Element();

    Push_Element_Named("Material description");
    // Eleven 32-bit fields come first, then six 16-bit ones. The split into two tables follows
    // that change of width.
    for (const char* name : Material_Fields)
        Skip_UInt32_LE(name);
    for (const char* name : Material_Counts)
        Skip_UInt16_LE(name);
    Pop_Element();

    // The loops end with the block, whatever the counts say.
    for (std::uint32_t k = 0; k < tracks && Getter_Bytes_Left() != 0 && Is_Element_Usable(); ++k) {
        Push_Element_Named("Track description");
        Skip_CharCode1("Track information - Track type");
        Skip_CharCode1("Track information - Track logical number");
        Skip_UInt16_LE("Number of segments on this track");
        Pop_Element();
    }
    for (std::uint32_t k = 0; k < segments && Getter_Bytes_Left() != 0 && Is_Element_Usable(); ++k)
        Read_Media_Description();
    // No count is kept for user data, so records are read until the block is used up.
    while (Getter_Bytes_Left() != 0 && Is_Element_Usable())
        Read_User_Data();
    // Moves to the end even if a loop stopped early, so the whole block counts as consumed.
    Element_Read_Offset = Element_Data_Size;
}

void File_Umf::Read_Media_Description() {
    Push_Element_Named("Media description");
    std::uint16_t length = 0;
    Read_UInt16_LE(length, "Length of this media description");
    // Taken after the two length bytes, which is why 2 is subtracted wherever the end of the
    // description is worked out from it.
    const std::uint64_t start = Element_Read_Offset;
    Skip_CharCode1("Track information - Track type");
    Skip_CharCode1("Track information - Track logical number");
    Skip_UInt16_LE("Media Sequence number");
    Skip_UInt16_LE("Reserved");
    Skip_UInt32_LE("Number of fields in segment");
    Skip_UInt32_LE("Reserved");
    Skip_UInt32_LE("Mark in value for the media file in fields");
    Skip_UInt32_LE("Mark out value for the media file in fields");
    Skip_Text_Local(88, "Source device media file name");
    std::uint32_t type = 0;
    Read_UInt32_LE(type, "Type of media track");
    Skip_UInt32_LE("Sampling rates for this track");
    Skip_UInt32_LE("Size of sample for audio and time codes");
    Skip_UInt32_LE("Reserved");
    // The type selects how the next 32 bytes are read. Each branch takes the same amount, for
    // instance eight 32-bit fields in the default case or two 64-bit and four 32-bit fields for
    // type 2, so the check of the length below works alike for all of them.
    switch (type) {
    case 4:
    case 7:
    case 9: {
        Skip_UInt32_LE("Color difference format");
        Skip_UInt32_LE("GoP structure");
        Skip_UInt32_LE("Frame/field structure");
        Skip_UInt32_LE("Target I-pictures per GoP");
        std::uint32_t p = 0;
        std::uint32_t b = 0;
        Read_UInt32_LE(p, "Target P-pictures per I-picture");
        Read_UInt32_LE(b, "Target B-pictures per P-picture or I-picture");
        Skip_UInt32_LE("MPEG video attributes");
        Skip_UInt32_LE("Reserved");
        // P = 4 and B = 2 give (2 + 1) * (4 + 1) = 15 pictures. Counts of 0x10000 or more are
        // treated as unknown, which also keeps the 64-bit product at or below 2^32. A description
        // that could not be read in full leaves the earlier value alone.
        if (Is_Element_Usable())
            Gop_Length = p >= 0x10000 || b >= 0x10000 ? No_Value : (std::uint64_t{b} + 1) * (std::uint64_t{p} + 1);
        break;
    }
    case 5:
    case 6:
        Skip_UInt32_LE("Attributes");
        for (int k = 0; k < 7; ++k)
            Skip_UInt32_LE("Reserved");
        // These types carry no group structure fields, and a length of 1 is recorded for them.
        // Types 2 and 3 and the default case leave Gop_Length as it was.
        if (Is_Element_Usable()) Gop_Length = 1;
        break;
    case 3:
        Skip_UInt32_LE("Time code attributes");
        for (int k = 0; k < 7; ++k)
            Skip_UInt32_LE("Reserved");
        break;
    case 2:
        Skip_UInt64_LE("Level at which to play this segment");
        Skip_UInt64_LE("Level at which to terminate this segment");
        Skip_UInt32_LE("Number of fields over which to ramp up");
        Skip_UInt32_LE("Number of fields over which to ramp down");
        Skip_UInt32_LE("Reserved");
        Skip_UInt32_LE("Reserved");
        break;
    default:
        for (int k = 0; k < 8; ++k)
            Skip_UInt32_LE("Reserved");
        break;
    }
    // The length counts its own two bytes.
    if (length >= 2 && Element_Read_Offset < start + length - 2) {
        const std::uint64_t rest = start + length - 2 - Element_Read_Offset;
        // Limited to the bytes at hand, since the length comes from the data and may point past
        // the end.
        Skip_Bytes(rest < Getter_Bytes_Left() ? rest : Getter_Bytes_Left(), "Unknown");
    }
    Pop_Element();
}

void File_Umf::Read_User_Data() {
    Push_Element_Named("User data");
    std::uint32_t length = 0;
    Read_UInt32_LE(length, "The length of this user data record");
    Skip_UInt32_LE("Position on the material time line");
    Skip_UInt16_LE("Track associated with the user data record");
    Skip_UInt16_LE("Media Sequence Numbe");
    Skip_UInt32_LE("User-defined key");
    const std::uint64_t left = Getter_Bytes_Left();
    // The 18 bytes are the 16 of the fields above plus the two closing bytes read below, so a
    // record length of 50 leaves 32 bytes of data. With a length under 19 the rest of the block is
    // taken as data, less those two bytes, or nothing if fewer than two remain.
    std::uint64_t data = length >= 19 ? length - 18 : (left >= 2 ? left - 2 : 0);
    // A length that reaches beyond the block is cut to what is left.
    if (data > left) data = left;
    Skip_Bytes(data, "User data");
    Skip_UInt8("NULL byte");
    Skip_UInt8("Reserved byte");
    Pop_Element();
}

} // namespace orbicle
