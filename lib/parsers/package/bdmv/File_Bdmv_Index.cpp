// The index ("INDX": first playback, top menu and titles, each an HDMV movie object or a BD-J object, and the AVCHD
// index extension of its extension data) and the movie objects ("MOBJ" with their navigation commands). Both are
// read into the trace only.
#include "parsers/package/bdmv/File_Bdmv.h"

#include <map>

namespace orbicle {

namespace {

constexpr std::uint32_t Index_Extension_Type = 0x49444558; // "IDEX"

// The value comes from two bits, so 0 and 3 are possible too and give an empty text.
const char* Object_Type_Name(std::uint32_t type) {
    return type == 1 ? "HDMV" : type == 2 ? "BD-J" : "";
}

const char* Title_Search_Name(std::uint32_t value) {
    switch (value) {
    case 0:
        return "Permitted";
    case 1:
        return "Prohibited1";
    case 2:
        return "Prohibited2";
    default:
        return "";
    }
}

// The same two words apply to both object types, but from different value ranges. Object type 1
// with playback type 1 is "Interactive", while object type 1 with playback type 2 fits neither
// range and gives an empty text.
const char* Index_Playback_Type_Name(std::uint8_t object_type, std::uint32_t playback_type) {
    // HDMV objects use 0 and 1, BD-J objects 2 and 3.
    if (object_type == 1 && playback_type < 2) return playback_type == 0 ? "Movie" : "Interactive";
    if (object_type == 2 && playback_type >= 2) return playback_type == 2 ? "Movie" : "Interactive";
    return "";
}

} // namespace

// Two fixed objects come first, then a counted list of titles. Each has a 32-bit head followed by
// the body that Read_Index_Object reads; the head of a title gives two of the otherwise reserved
// bits to title_search, hence 28 reserved bits there instead of 30.
void File_Bdmv::Read_Indexes() {
    for (const char* name : {"FirstPlayback", "TopMenu"}) {
        Push_Element_Named(name);
        std::uint32_t type = 0;
        Begin_BitReading();
        Read_Bits_UInt32(2, type, "object_type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Object_Type_Name(type));
        Skip_Bits_UInt32(30, "reserved");
        End_BitReading();
        // The body does not repeat its object type, so the two bits from the head are passed on to
        // choose its layout.
        Read_Index_Object(static_cast<std::uint8_t>(type));
        Pop_Element();
    }
    std::uint16_t titles = 0;
    Read_UInt16_BE(titles, "number_of_Titles");
    for (std::uint16_t i = 0; i < titles && Is_Element_Usable(); ++i) {
        Push_Element_Named("Title");
        std::uint32_t type = 0, search = 0;
        Begin_BitReading();
        Read_Bits_UInt32(2, type, "object_type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Object_Type_Name(type));
        Read_Bits_UInt32(2, search, "title_search");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Title_Search_Name(search));
        Skip_Bits_UInt32(28, "reserved");
        End_BitReading();
        Read_Index_Object(static_cast<std::uint8_t>(type));
        Pop_Element();
    }
}

// Each branch consumes 8 bytes in total, which keeps the next object aligned: 2 for the playback
// type with its reserved bits, then 6 as 2 + 4 for type 1, 5 + 1 for type 2, or 6 skipped for
// another type. A change to one branch has to keep that sum.
void File_Bdmv::Read_Index_Object(std::uint8_t object_type) {
    std::uint32_t playback_type = 0;
    Begin_BitReading();
    Read_Bits_UInt32(2, playback_type, "playback_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Index_Playback_Type_Name(object_type, playback_type));
    Skip_Bits_UInt16(14, "reserved");
    End_BitReading();
    if (object_type == 1) {
        std::uint16_t reference = 0;
        Read_UInt16_BE(reference, "id_ref");
        if (Trace_Active) Trace_ElementInfo_Add_UInt16(reference);
        Skip_UInt32_BE("reserved");
    } else if (object_type == 2) {
        vosk::WideString reference;
        Read_Text_Local(5, reference, "id_ref");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(reference);
        Skip_UInt8("reserved");
    } else {
        Skip_Bytes(6, "unknown");
    }
}

// Must be called right after the 4-byte length of the section was read, since the base is the
// position minus 4. The table is read completely first and the blocks afterwards, in ascending
// order of address.
void File_Bdmv::Read_Index_ExtensionData() {
    // Block addresses count from the section's length field.
    const std::uint64_t base = Position() - 4;
    Skip_UInt32_BE("data_block_start_adress");
    Skip_Bytes(3, "reserved");
    std::uint8_t entries = 0;
    Read_UInt8(entries, "number_of_ext_data_entries");
    // Start address, still relative to the base, to length. The two ids of an entry are not kept:
    // the type indicator at the start of the block decides how it is read.
    std::map<std::uint32_t, std::uint32_t> blocks;
    for (std::uint8_t i = 0; i < entries && Is_Element_Usable(); ++i) {
        Push_Element_Named("ext_data_entry");
        std::uint32_t start = 0, length = 0;
        Skip_UInt16_BE("ID1 (AVCHD)");
        Skip_UInt16_BE("ID2 (Version)");
        Read_UInt32_BE(start, "ext_data_start_adress");
        Read_UInt32_BE(length, "ext_data_length");
        Pop_Element();
        if (Is_Element_Usable()) blocks[start] = length;
    }

    for (const auto& [start, length] : blocks) {
        // A block that begins before the current position has been passed already and is left out.
        if (base + start < Position() || !Is_Element_Usable()) continue;
        Skip_To(base + start, "Unknown");
        // Opened without a name because the name depends on the type indicator; either branch
        // below labels it.
        Push_Element();
        // Computed before the type indicator is read, so the length includes those 4 bytes. That
        // is why the unknown branch skips the length minus 4.
        const std::uint64_t end = Position() + length;
        std::uint32_t type = 0;
        Read_CharCode4(type, "type_indicator");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Code4(type));
        if (type == Index_Extension_Type) {
            Read_IndexExtension();
        } else {
            Label_Element("Unknown");
            // With a length below 4 the unsigned subtraction would wrap to a huge count, so
            // nothing is skipped then.
            if (length >= 4) Skip_Bytes(length - 4, "Unknown");
        }
        Skip_To(end, "Unknown");
        Pop_Element();
    }
}

// Expects the type indicator to have just been read: the start is that indicator's position, and
// both table addresses count from it. The fixed head takes 40 bytes from there (4 + 4 + 4 + 4 +
// 24), so the application information begins at 40.
void File_Bdmv::Read_IndexExtension() {
    Label_Element("IndexExtension");
    const std::uint64_t start = Position() - 4;
    Skip_UInt32_BE("reserved");
    std::uint32_t playlists = 0, makers = 0;
    Read_UInt32_BE(playlists, "TableOfPlayLists_start_adress");
    Read_UInt32_BE(makers, "MakersPrivateData_start_adress");
    Skip_Bytes(24, "reserved");

    Push_Element_Named("UIAppInfoAVCHD");
    // The length is not used: the fields below have fixed sizes that add up to 310 bytes, this
    // field included.
    Skip_UInt32_BE("length");
    Skip_UInt16_BE("maker_ID");
    Skip_UInt16_BE("maker_model_code");
    Skip_Bytes(32, "maker_private_area");
    Begin_BitReading();
    Skip_Bits_UInt16(15, "reserved");
    Skip_Bit_Flag("AVCHD_write_protect_flag");
    End_BitReading();
    Skip_UInt16_BE("ref_to_menu_thumbail_index");
    Skip_UInt8("time_zone");
    Skip_Bytes(7, "record_time_and_date");
    Skip_UInt8("reserved");
    Skip_UInt8("AVCHD_character_set");
    std::uint8_t name_length = 0;
    Read_UInt8(name_length, "AVCHD_name_length");
    Skip_Text_Local(name_length, "AVCHD_name");
    // The name has a fixed room of 255 bytes, of which the first name_length are text. A name of
    // 12 leaves 243 to skip; the length is one byte, so the difference cannot fall below zero.
    Skip_Bytes(255u - name_length, "AVCHD_name (junk)");
    Pop_Element();

    Push_Element_Named("additional data");
    std::uint32_t additional = 0;
    Read_UInt32_BE(additional, "length2");
    Skip_Bytes(additional, "reserved");
    Pop_Element();

    // An address of 0 stands for a table that is absent; the same holds for the maker data below.
    if (playlists != 0) {
        Skip_To(start + playlists, "Unknown");
        Push_Element_Named("TableOfPlayLists");
        std::uint32_t length = 0;
        Read_UInt32_BE(length, "length");
        Skip_Bytes(length, "unknown");
        Pop_Element();
    }
    if (makers != 0) {
        Skip_To(start + makers, "Unknown");
        Push_Element_Named("MakersPrivateData");
        const std::uint64_t length_position = Position();
        std::uint32_t length = 0, data_start = 0;
        Read_UInt32_BE(length, "length");
        Read_UInt32_BE(data_start, "datablock_start_adress");
        Skip_Bytes(24, "reserved");
        std::uint8_t entries = 0;
        Read_UInt8(entries, "number_of_maker_entries");
        // Each entry is 12 bytes. Its own address and length are only traced, not followed.
        for (std::uint8_t i = 0; i < entries && Is_Element_Usable(); ++i) {
            Push_Element_Named("maker_entry");
            Skip_UInt16_BE("maker_ID");
            Skip_UInt16_BE("maker_model_code");
            Skip_UInt32_BE("mpd_start_adress");
            Skip_UInt32_BE("mpd_length");
            Pop_Element();
        }
        if (data_start != 0) {
            Skip_To(length_position + data_start - 4, "Unknown");
            Skip_Bytes(std::uint64_t(length) - data_start, "Unknown");
        }
        Pop_Element();
    }
}

// Objects are nested lists: each has a 2-byte group of flags, a command count and then its
// commands. Both counts come from the file and are limited before their loop starts.
void File_Bdmv::Read_MovieObjects() {
    Skip_UInt32_BE("reserved");
    std::uint16_t declared = 0;
    Read_UInt16_BE(declared, "number_of_mobj");
    // The bytes left count to the end of the file (a section does not bound its reader).
    std::uint64_t objects = declared;
    // 4 bytes is the smallest object: 16 bits of flags and a 16-bit command count of zero. With 20
    // bytes left there is room for at most 5 objects, whatever number was declared.
    Clamp_Count_To_Element(objects, Bytes_Left(), 4, "number_of_mobj");
    for (std::uint64_t i = 0; i < objects && Is_Element_Usable(); ++i) {
        Push_Element_Named("mobj");
        bool resume = false, menu_call = false, title_search = false;
        Begin_BitReading();
        Read_Bit_Flag(resume, "resume");
        if (Trace_Active) Trace_FieldInfo_Add_Text(resume ? "suspend" : "discard");
        Read_Bit_Flag(menu_call, "menu_call");
        if (Trace_Active) Trace_FieldInfo_Add_Text(menu_call ? "enable" : "disable");
        Read_Bit_Flag(title_search, "title_search");
        if (Trace_Active) Trace_FieldInfo_Add_Text(title_search ? "enable" : "disable");
        Skip_Bits_UInt16(13, "reserved");
        End_BitReading();
        std::uint16_t declared_commands = 0;
        Read_UInt16_BE(declared_commands, "number_of_navigation_commands");
        std::uint64_t commands = declared_commands;
        // A command is three 32-bit values, 12 bytes, so 30 bytes left hold 2 whole commands.
        Clamp_Count_To_Element(commands, Bytes_Left(), 12, "number_of_navigation_commands");
        for (std::uint64_t j = 0; j < commands && Is_Element_Usable(); ++j) {
            Push_Element_Named("navigation_command");
            Skip_UInt32_BE("opcode");
            Skip_UInt32_BE("destination");
            Skip_UInt32_BE("source");
            Pop_Element();
        }
        Pop_Element();
    }
}

} // namespace orbicle
