// The information file's header sector (identifier, type, version, the sector pointers, the attribute blocks), the
// map of the sectors where its tables start, and the tables read one sector run at a time.
#include "parsers/package/dvdv/File_Dvdv.h"

#include <algorithm>
#include <array>
#include <string>

namespace orbicle {

namespace {

using vosk::WideString;

// The header's table pointers count sectors of this size from the start of the file, and so do the
// indexes of Sector_Kinds.
constexpr std::uint64_t Sector_Size = 2048;
constexpr std::uint64_t Identifier_Dvd_Video = 0x445644564944454FULL; // "DVDVIDEO"
constexpr std::uint32_t Type_Manager = 0x2D564D47;                    // "-VMG"
constexpr std::uint32_t Type_Title_Set = 0x2D565453;                  // "-VTS"
// Versions above this carry tables of another layout.
constexpr std::uint16_t Maximum_Version = 0x1F;

// The names of the table kinds 1 to 15: those of the title set, then those of the manager.
constexpr std::array<const char*, 16> Table_Names = {"",
                                                     "Table of Titles and Chapters",
                                                     "Title Program Chain table",
                                                     "Menu Program Chain table",
                                                     "Time map",
                                                     "Menu cell address table",
                                                     "Menu VOBU address map",
                                                     "Title set cell address table",
                                                     "Title set VOBU address map",
                                                     "table of titles",
                                                     "Menu Program Chain table",
                                                     "Parental Management masks",
                                                     "copies of VTS audio/sub-picture attributes",
                                                     "text data",
                                                     "menu cell address table",
                                                     "menu VOBU address map"};

// Takes the number of a last sector, counted from zero, and shows the size up to its end: 15 gives
// 16 * 2048 = 32768 bytes. The sum is made in 64 bits, so 0xFFFFFFFF does not wrap to zero.
void Add_Bytes_Info(File__Analyze& parser, std::uint32_t sector) {
    if (parser.Trace_Active)
        parser.Trace_FieldInfo_Add_String(std::to_string((std::uint64_t(sector) + 1) * Sector_Size) + " bytes");
}

// The version is two four-bit digits in the low byte: 0x11 is shown as 1.1 and 0x10 as 1.0. The
// high byte is not shown.
void Add_Version_Info(File__Analyze& parser, std::uint16_t version) {
    if (parser.Trace_Active)
        parser.Trace_FieldInfo_Add_String(std::to_string((version >> 4) & 0xF) + "." + std::to_string(version & 0xF));
}

} // namespace

File_Dvdv::File_Dvdv() {
    Parser_Label = "DVD Video";
}

// Waits until a whole sector, or the end of a shorter file, is in the buffer, then checks the
// identifier and passes on to the reader for the type. That reader also builds the sector map on
// which the later elements depend.
void File_Dvdv::Read_File_Header() {
    // The header sector is read once, whole (or the whole of a shorter file): its records make streams.
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    // An unknown source size never counts as held, so such a source has to deliver a full sector
    // before it is read.
    const bool file_held = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    if (held < Sector_Size && !file_held) {
        // Eight bytes are enough to refuse another format without waiting for the rest of the
        // sector. With fewer than eight, nothing is decided yet.
        if (held >= 8 && std::string_view(reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor), 8) !=
                             std::string_view("DVDVIDEO", 8)) {
            Reject_Parser("DVD Video");
            return;
        }
        Mark_Element_Waiting();
        return;
    }
    if (file_held) Element_Stack[Element_Depth].Extent_Complete = true;

    std::uint64_t identifier = 0;
    std::uint32_t type = 0;
    Read_CharCode8(identifier, "Identifier");
    Read_CharCode4(type, "Type");
    // This comes before the comparison, so an identifier that could not be read is not judged as a
    // wrong one.
    if (!Is_Element_Usable()) return;
    if (identifier != Identifier_Dvd_Video) {
        Reject_Parser("DVD Video");
        return;
    }
    Accept_Parser("DVD Video");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DVD Video");
    // Any other type is still accepted as DVD Video, but no sector map is built for it, so the
    // next call of Read_Element_Payload finishes the parsing.
    if (type == Type_Manager) Read_Vmg_Header();
    if (type == Type_Title_Set) Read_Vts_Header();
}

// The fields are read by position. The identifier and type took 12 bytes and the fields of this
// header take 244, so the menu attributes start at byte 256. A changed width here would shift
// every field after it.
void File_Dvdv::Read_Vmg_Header() {
    if (Trace_Active) Trace_ElementInfo_Add_Text("DVD Video - VMG");
    Push_Element_Named("Header");
    std::uint32_t last_set = 0, last_sector = 0;
    std::uint16_t version = 0;
    Read_UInt32_BE(last_set, "Last sector of VMG set (last sector of BUP)");
    Add_Bytes_Info(*this, last_set);
    Skip_Bytes(12, "Unknown");
    Read_UInt32_BE(last_sector, "last sector of IFO");
    Read_UInt16_BE(version, "version number");
    Add_Version_Info(*this, version);
    Skip_UInt32_BE("VMG category");
    Skip_UInt16_BE("number of volumes");
    Skip_UInt16_BE("volume number");
    Skip_UInt8("side ID");
    Skip_Bytes(19, "Unknown");
    Skip_UInt16_BE("number of title sets");
    Skip_Text_Local(32, "Provider ID");
    Skip_UInt64_BE("VMG POS");
    Skip_Bytes(24, "Unknown");
    Skip_UInt32_BE("end byte address of VMGI_MAT");
    Skip_UInt32_BE("start address of FP_PGC (First Play program chain)");
    Skip_Bytes(56, "Unknown");
    Skip_UInt32_BE("start sector of Menu VOB");
    std::uint32_t pointers[7] = {};
    static constexpr const char* Pointer_Names[7] = {
        "sector pointer to TT_SRPT (table of titles)",
        "sector pointer to VMGM_PGCI_UT (Menu Program Chain table)",
        "sector pointer to VMG_PTL_MAIT (Parental Management masks)",
        "sector pointer to VMG_VTS_ATRT (copies of VTS audio/sub-picture attributes)",
        "sector pointer to VMG_TXTDT_MG (text data)",
        "sector pointer to VMGM_C_ADT (menu cell address table)",
        "sector pointer to VMGM_VOBU_ADMAP (menu VOBU address map)"};
    // The order of the pointers fixes the table kinds: Build_Sector_Map gives pointer i the kind 9
    // + i, so the fourth one, the attribute copies, becomes kind 12.
    for (std::size_t i = 0; i < 7; ++i)
        Read_UInt32_BE(pointers[i], Pointer_Names[i]);
    Skip_Bytes(32, "Unknown");
    Pop_Element();

    // The menus' attributes are the ones that describe the manager, so streams are allowed before
    // they are read; Read_Vts_Header does so after its menus.
    Streams_Allowed = true;
    Push_Element_Named("VMGM (VMG for Menu)");
    Read_Menu_Attributes(true);
    Pop_Element();
    Skip_To_Sector_End();
    // A header that could not be read to its end gets neither a profile nor a sector map, as its
    // pointers may be incomplete.
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"Menu");
    Build_Sector_Map(last_sector, version, true, pointers, 7, 9);
}

// Like the manager's header, this one brings the menu attributes to byte 256: 12 bytes of
// identifier and type, then 244 bytes of fields. The attributes of the title set follow those of
// the menus.
void File_Dvdv::Read_Vts_Header() {
    if (Trace_Active) Trace_ElementInfo_Add_Text("DVD Video - VTS (Video Title Set)");
    Push_Element_Named("Header");
    std::uint32_t last_set = 0, last_sector = 0, category = 0, menu_vob = 0, title_vob = 0;
    std::uint16_t version = 0;
    Read_UInt32_BE(last_set, "Last sector of Title set (last sector of BUP)");
    Add_Bytes_Info(*this, last_set);
    Skip_Bytes(12, "Unknown");
    Read_UInt32_BE(last_sector, "last sector of IFO");
    Read_UInt16_BE(version, "version number");
    Add_Version_Info(*this, version);
    Read_UInt32_BE(category, "VTS category");
    if (Trace_Active && category < 2) Trace_FieldInfo_Add_Text(category == 0 ? "Normal" : "Karaoke");
    Skip_Bytes(90, "Unknown");
    Skip_UInt32_BE("end byte address of VTS_MAT");
    Skip_Bytes(60, "Unknown");
    Read_UInt32_BE(menu_vob, "start sector of Menu VOB");
    Add_Bytes_Info(*this, menu_vob);
    Read_UInt32_BE(title_vob, "start sector of Title Vob");
    Add_Bytes_Info(*this, title_vob);
    std::uint32_t pointers[8] = {};
    static constexpr const char* Pointer_Names[8] = {"sector pointer to VTS_PTT_SRPT (Table of Titles and Chapters)",
                                                     "sector pointer to VTS_PGCI (Title Program Chain table)",
                                                     "sector pointer to VTSM_PGCI_UT (Menu Program Chain table)",
                                                     "sector pointer to VTS_TMAPTI (Time map)",
                                                     "sector pointer to VTSM_C_ADT (Menu cell address table)",
                                                     "sector pointer to VTSM_VOBU_ADMAP(menu VOBU address map)",
                                                     "sector pointer to VTS_C_ADT (Title set cell address table)",
                                                     "sector pointer to VTS_VOBU_ADMAP (Title set VOBU address map)"};
    // Pointer i gets the kind 1 + i in Build_Sector_Map, so this order has to agree with
    // Table_Names and with the switch of Read_Element_Payload.
    for (std::size_t i = 0; i < 8; ++i)
        Read_UInt32_BE(pointers[i], Pointer_Names[i]);
    Skip_Bytes(24, "Unknown");
    Pop_Element();

    // The menus' attributes make no streams of a title set.
    Push_Element_Named("VTSM (VTS for Menu, Vob 0)");
    Read_Menu_Attributes(false);
    Pop_Element();

    Streams_Allowed = true;
    Push_Element_Named("VTS (VTS for movie, Vob 1-9)");
    Push_Element_Named("Video streams");
    if (Trace_Active) Trace_ElementInfo_Add_Text("1 streams");
    Push_Element_Named("Video");
    Read_Video_Attributes();
    Pop_Element();
    Pop_Element();
    Push_Element_Named("Audio streams");
    std::uint16_t audio = 0;
    Read_UInt16_BE(audio, "number of audio streams in VMGM_VOBS");
    if (Trace_Active) Trace_ElementInfo_Add_String(std::to_string(audio) + " streams");
    // The block has eight slots whatever the count says. With 2 streams, two are read and six
    // skipped as reserved; with a count of 10, eight are read. Read_Audio_Attributes has to use up
    // the eight bytes of a slot, or the fields that follow are read at the wrong place.
    for (std::uint16_t i = 0; i < 8; ++i) {
        if (i < audio) {
            Push_Element_Named("Audio");
            Read_Audio_Attributes();
            Pop_Element();
        } else {
            Skip_Bytes(8, "Reserved for Audio");
        }
    }
    Pop_Element();
    Skip_Bytes(16, "Unknown");
    Push_Element_Named("Text streams");
    std::uint16_t texts = 0;
    Read_UInt16_BE(texts, "number of subpicture streams in VMGM_VOBS");
    if (Trace_Active) Trace_ElementInfo_Add_String(std::to_string(texts) + " streams");
    // These are 32 slots of six bytes, 192 bytes in all, and a larger count does not lengthen the
    // block.
    for (std::uint16_t i = 0; i < 32; ++i) {
        if (i < texts) {
            Push_Element_Named("Text");
            Read_Subpicture_Attributes();
            Pop_Element();
        } else {
            Skip_Bytes(6, "Reserved for Text");
        }
    }
    Pop_Element();
    Skip_Bytes(2, "Unknown");
    Push_Element_Named("MultiChannel Info");
    if (Trace_Active) Trace_ElementInfo_Add_String(std::to_string(audio) + " streams");
    // The extension slots run parallel to the audio slots, so the audio count read above decides
    // how many are used. The block is 8 * 24 = 192 bytes long in any case.
    for (std::uint16_t i = 0; i < 8; ++i) {
        if (i < audio) {
            Push_Element_Named("MultiChannel");
            Read_Multichannel_Extension();
            Pop_Element();
        } else {
            Skip_Bytes(24, "Reserved for multichannel extension");
        }
    }
    Pop_Element();
    Pop_Element();
    Skip_To_Sector_End();
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"Program");
    Build_Sector_Map(last_sector, version, false, pointers, 8, 1);
}

// The tables start on sector boundaries, so the rest of the header sector is used up here; the
// next element then begins at sector 1. Nothing is skipped when the reading position is already at
// or past the boundary.
void File_Dvdv::Skip_To_Sector_End() {
    if (Element_Read_Offset < Sector_Size) Skip_Bytes(Sector_Size - Element_Read_Offset, "Junk");
}

// Shared by both headers: manager changes the field names and not the layout. Whether the
// attributes make streams depends on Streams_Allowed, which the caller sets. After the video
// attributes the block takes 254 bytes: 2 + 64 + 16 for audio and 2 + 6 + 164 for subpictures.
void File_Dvdv::Read_Menu_Attributes(bool manager) {
    Push_Element_Named("Video streams");
    if (Trace_Active) Trace_ElementInfo_Add_Text("1 streams");
    Push_Element_Named("Video");
    Read_Video_Attributes();
    Pop_Element();
    Pop_Element();

    Push_Element_Named("Audio streams");
    std::uint16_t audio = 0;
    Read_UInt16_BE(audio, manager ? "number of audio streams in VMGM_VOBS" : "number of audio streams in VTSM_VOBS");
    if (Trace_Active) Trace_ElementInfo_Add_String(std::to_string(audio) + " streams");
    for (std::uint16_t i = 0; i < 8; ++i) {
        if (i < audio) {
            Push_Element_Named("Audio");
            Read_Audio_Attributes();
            Pop_Element();
        } else {
            Skip_Bytes(8, "Reserved for Audio");
        }
    }
    Skip_Bytes(16, "Unknown");
    Pop_Element();

    Push_Element_Named("Text streams");
    std::uint16_t texts = 0;
    Read_UInt16_BE(texts,
                   manager ? "number of subpicture streams in VMGM_VOBS" : "number of subpicture streams in VTSM_VOBS");
    if (Trace_Active) Trace_ElementInfo_Add_String(std::to_string(texts) + " streams");
    // The menu block has a single subpicture slot, so a count of 5 still reads one record of
    // attributes.
    if (texts != 0) {
        Push_Element_Named("Text");
        Read_Subpicture_Attributes();
        Pop_Element();
    } else {
        Skip_Bytes(6, "Reserved for Text");
    }
    Skip_Bytes(164, "Unknown");
    Pop_Element();
}

// Makes one entry per sector, holding the kind of the table that starts there or 0 where none
// does. Read_Element_Header cuts the file into runs by it and Read_Element_Payload picks the
// reader by it. When this returns early the map stays empty, and the next payload ends the
// parsing.
void File_Dvdv::Build_Sector_Map(std::uint32_t last_sector, std::uint16_t version, bool manager,
                                 const std::uint32_t* pointers, std::size_t count, std::uint32_t first_kind) {
    if (version > Maximum_Version) return;
    const bool sized = Source_Size != No_Value;
    const std::uint64_t whole_sectors = sized ? Source_Size / Sector_Size : 0;
    std::uint64_t last = last_sector;
    // The manager gets no map if its last sector is not known to lie in the file, while a title
    // set gets a shortened one. In a file of 20480 bytes, which is 10 whole sectors, a last sector
    // of 12 leaves the manager without a map and makes the title set's last sector 9.
    if (manager) {
        if (!sized || last_sector == 0xFFFFFFFF || last >= whole_sectors) return;
    } else if (sized) {
        // The map holds at most the file's whole sectors.
        if (last_sector == 0xFFFFFFFF || last + 1 > whole_sectors) last = whole_sectors ? whole_sectors - 1 : 0;
    } else if (last >= Maximum_Unsized_Sectors) {
        last = Maximum_Unsized_Sectors - 1;
    }
    Sector_Kinds.assign(static_cast<std::size_t>(last + 1), 0);
    // A pointer past the map is ignored, and of two pointers to one sector the later one stays. A
    // pointer of zero marks sector 0, the header sector, which has been read by then.
    for (std::size_t i = 0; i < count; ++i)
        if (pointers[i] <= last) Sector_Kinds[pointers[i]] = first_kind + static_cast<std::uint32_t>(i);
}

// An element is a run: the current sector and the ones after it that start no table. With tables
// at sectors 1 and 4, the run from sector 1 is 3 * 2048 = 6144 bytes. The last run goes to the end
// of the map.
void File_Dvdv::Read_Element_Header() {
    const std::uint64_t sector = (Source_Offset + Buffer_Cursor) / Sector_Size;
    std::uint64_t size = Sector_Size;
    if (sector < Sector_Kinds.size()) {
        std::uint64_t next = sector + 1;
        while (next < Sector_Kinds.size() && Sector_Kinds[next] == 0)
            ++next;
        size = (next - sector) * Sector_Size;
    } else if (Source_Size != No_Value && Source_Size > Source_Offset + Buffer_Cursor) {
        size = std::min(size, Source_Size - Source_Offset - Buffer_Cursor);
    }
    Set_Header_Size(size);
}

// The end address is that of the last byte of the table, counted from the table's start, so the
// loops go on while it is greater than or equal to the reading position. It is held to the
// element: in a run of 2048 bytes, 5000 becomes 2047.
std::uint32_t File_Dvdv::Read_End_Address() {
    std::uint32_t end = 0;
    Read_UInt32_BE(end, "End address");
    if (Element_Data_Size != 0 && end > Element_Data_Size - 1) end = static_cast<std::uint32_t>(Element_Data_Size - 1);
    return end;
}

// Works out the sector in the same way as Read_Element_Header, so both look at the same map entry.
void File_Dvdv::Read_Element_Payload() {
    const std::uint64_t sector = (Source_Offset + Buffer_Cursor) / Sector_Size;
    // The tables all lie within the map, so the first element past it ends the parsing. An empty
    // map leads here at once.
    if (sector >= Sector_Kinds.size()) {
        Accept_Parser("DVD Video");
        Request_Finish("DVD Video");
        return;
    }
    const std::uint32_t kind = Sector_Kinds[sector];
    // A run that starts no table gets neither a label nor a reader.
    if (kind == 0) return;
    if (kind < Table_Names.size()) Label_Element(Table_Names[kind]);
    switch (kind) {
    case 1:
        Read_Title_Chapter_Table();
        break;
    case 2:
        Read_Title_Pgci_Table();
        break;
    case 3:
        Read_Menu_Pgci_Unit_Table();
        break;
    case 4:
        Read_Time_Map_Table();
        break;
    case 5:
    case 7:
        Read_Cell_Address_Table();
        break;
    case 6:
        Read_Vobu_Address_Map(true);
        break;
    case 8:
        Read_Vobu_Address_Map(false);
        break;
    case 12:
        Read_Title_Set_Attribute_Table();
        break;
    // Kinds 9, 10, 11, 13, 14 and 15, tables of the manager, get their label above and are not
    // read further.
    default:
        break;
    }
}

// Reads the first search entry, then the program chains one after another up to the end address.
// The number of chains is shown and does not steer the loop.
void File_Dvdv::Read_Title_Pgci_Table() {
    Push_Element_Named("Header");
    Skip_UInt16_BE("Number of Program Chains");
    Skip_UInt16_BE("Reserved");
    const std::uint32_t end = Read_End_Address();
    Push_Element_Named("PGC category");
    Begin_BitReading();
    Skip_Bit_Flag("entry PGC");
    Skip_Bits_UInt8(7, "title number");
    End_BitReading();
    Skip_UInt8("Unknown");
    Skip_UInt16_BE("parental management mask");
    Pop_Element();
    std::uint32_t offset = 0;
    Read_UInt32_BE(offset, "offset to VTS_PGC - relative to VTS_PGCI");
    // Sixteen bytes have been read by now, so an offset of 16 means that the first chain follows
    // directly. An offset of 32 skips 16 bytes, the room of two more entries of eight bytes each.
    if (offset != 16) Skip_Bytes(std::uint64_t(offset) - 16, "Unknown");
    Pop_Element();
    while (end >= Element_Read_Offset && Is_Element_Usable()) {
        const std::uint64_t before = Element_Read_Offset;
        Read_Program_Chain(true);
        // A chain that used up no bytes would be read again at the same place without end, so the
        // loop stops there.
        if (Element_Read_Offset == before) break;
    }
}

// Reads the first language entry and then the units in sequence, each with its own header and
// program chains. Here the counts steer the loops, so they are limited by the bytes that are left.
void File_Dvdv::Read_Menu_Pgci_Unit_Table() {
    Push_Element_Named("Header");
    std::uint16_t units = 0;
    Read_UInt16_BE(units, "Number of Language Units");
    Skip_UInt16_BE("Reserved");
    Skip_UInt32_BE("End address");
    Skip_CharCode3("Language");
    std::uint8_t flags = 0;
    Read_UInt8(flags, "Menu existence flags");
    if (Trace_Active) {
        // Bits 3 to 7 name the menus that exist: 0x88 has bits 3 and 7 set and shows PTT and root.
        // The order is the reverse of Menu_Names below, where 3 is root and 7 is PTT.
        static constexpr const char* Flag_Names[8] = {"", "", "", "PTT", "angle", "audio", "sub-picture", "root"};
        for (int bit = 3; bit < 8; ++bit)
            if (flags & (1 << bit)) Trace_FieldInfo_Add_Text(Flag_Names[bit]);
    }
    std::uint32_t offset = 0;
    Read_UInt32_BE(offset, "Offset to VTSM_LU relative to VTSM_PGCI_UT");
    if (offset != 16) Skip_Bytes(std::uint64_t(offset) - 16, "Unknown");
    Pop_Element();
    std::uint64_t count = units;
    const std::uint64_t left = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    // Sixteen bytes is the size of a unit's header as read below (2 + 2 + 4 + 4 + 4), so a unit
    // cannot take less.
    Clamp_Count_To_Element(count, left, 16, "LU_Count");
    for (std::uint64_t unit = 0; unit < count && Is_Element_Usable(); ++unit) {
        Push_Element_Named("Language Unit");
        Push_Element_Named("Header");
        std::uint16_t chains = 0;
        Read_UInt16_BE(chains, "Number of Program Chains");
        Skip_UInt16_BE("Reserved");
        Skip_UInt32_BE("end address (last byte of last PGC in this LU) relative to VTSM_LU");
        Push_Element_Named("PGC category");
        bool entry = false;
        Begin_BitReading();
        Read_Bit_Flag(entry, "Entry PGC");
        Skip_Bits_UInt8(3, "Unknown");
        // Both branches take four bits, which with the flag and the three bits before them make up
        // one byte.
        if (entry) {
            std::uint32_t menu_type = 0;
            Read_Bits_UInt32(4, menu_type, "menu type");
            if (Trace_Active) {
                static constexpr const char* Menu_Names[8] = {
                    "", "", "", "root", "sub-picture", "audio", "angle", "PTT (chapter)"};
                // Four bits can hold up to 15 and the table has eight names, so the larger values
                // are shown without one.
                if (menu_type < 8) Trace_FieldInfo_Add_Text(Menu_Names[menu_type]);
            }
        } else {
            Skip_Bits_UInt8(4, "Reserved");
        }
        End_BitReading();
        Skip_UInt8("Unknown");
        Skip_UInt16_BE("parental management mask");
        Pop_Element();
        std::uint32_t chain_offset = 0;
        Read_UInt32_BE(chain_offset, "offset to VTSM_PGC relative to VTSM_LU");
        if (chain_offset != 16) Skip_Bytes(std::uint64_t(chain_offset) - 16, "Unknown");
        Pop_Element();
        std::uint64_t chain_count = chains;
        const std::uint64_t rest =
            Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
        Clamp_Count_To_Element(chain_count, rest, 236, "PGC_Count");
        for (std::uint64_t c = 0; c < chain_count && Is_Element_Usable(); ++c)
            Read_Program_Chain(false);
        Pop_Element();
    }
}

// Reads the time maps in sequence up to the end address; each is a header of four bytes followed
// by four bytes per entry.
void File_Dvdv::Read_Time_Map_Table() {
    Push_Element_Named("Header");
    Skip_UInt16_BE("Number of program chains");
    Skip_UInt16_BE("Reserved");
    const std::uint32_t end = Read_End_Address();
    std::uint32_t offset = 0;
    Read_UInt32_BE(offset, "Offset to VTS_TMAP 1");
    // The first offset ends at byte 12. With three maps, two more offsets of four bytes follow it,
    // the first map starts at 20, and 8 bytes are skipped.
    if (offset != 12) Skip_Bytes(std::uint64_t(offset) - 12, "Unknown");
    Pop_Element();
    while (end >= Element_Read_Offset && Is_Element_Usable()) {
        const std::uint64_t before = Element_Read_Offset;
        Push_Element_Named("Time Map");
        Skip_UInt8("Time unit (seconds)");
        Skip_UInt8("Unknown");
        std::uint16_t entries = 0;
        Read_UInt16_BE(entries, "Number of entries in map");
        for (std::uint16_t i = 0; i < entries && Is_Element_Usable(); ++i) {
            Push_Element_Named("Sector Offset");
            std::uint32_t sector = 0;
            Begin_BitReading();
            // The top bit is a flag and not part of the sector number; the two reads together take
            // the four bytes of an entry.
            Skip_Bit_Flag("discontinuous with previous");
            Read_Bits_UInt32(31, sector, "Sector offset within VOBS of nearest VOBU");
            End_BitReading();
            if (Trace_Active) Trace_ElementInfo_Add_UInt32(sector);
            Pop_Element();
        }
        Pop_Element();
        if (Element_Read_Offset == before) break;
    }
}

// Entries of 12 bytes follow a header of 8, and the end address decides how many are read, not the
// number of cells. Ten cells end at byte 8 + 120 - 1 = 127: the last entry starts at 116, and at
// 128 the loop stops.
void File_Dvdv::Read_Cell_Address_Table() {
    Push_Element_Named("Header");
    Skip_UInt16_BE("Number of cells");
    Skip_UInt16_BE("Reserved");
    const std::uint32_t end = Read_End_Address();
    Pop_Element();
    while (end >= Element_Read_Offset && Is_Element_Usable()) {
        Push_Element_Named("Entry");
        Skip_UInt16_BE("VOBidn");
        Skip_UInt8("CELLidn");
        Skip_UInt8("Unknown");
        Skip_UInt32_BE("Starting sector within VOB");
        Skip_UInt32_BE("Ending sector within VOB");
        Pop_Element();
    }
}

// The menu map is read up to its end address. The title set map, with bounded false, is read to
// the end of the element in whole numbers of four bytes, so it also shows what follows the table
// in its last sector.
void File_Dvdv::Read_Vobu_Address_Map(bool bounded) {
    Push_Element_Named("Header");
    const std::uint32_t end = Read_End_Address();
    Pop_Element();
    while (Is_Element_Usable() && (bounded ? end >= Element_Read_Offset : Element_Read_Offset + 4 <= Element_Data_Size))
        Skip_UInt32_BE("Starting sector within VOB of first VOBU");
}

// Reads the attribute copies of the title sets one after another: each record gives its own end
// address, then the category, then the attributes, which are skipped as one block.
void File_Dvdv::Read_Title_Set_Attribute_Table() {
    Push_Element_Named("Header");
    Skip_UInt32_BE("Number of title sets");
    const std::uint32_t end = Read_End_Address();
    std::uint32_t offset = 0;
    Read_UInt32_BE(offset, "Offset to VTSM_LU relative to VTSM_PGCI_UT");
    if (offset != 12) Skip_Bytes(std::uint64_t(offset) - 12, "Unknown");
    Pop_Element();
    while (end >= Element_Read_Offset && Is_Element_Usable()) {
        Push_Element_Named("VTS_ATRT");
        Push_Element_Named("Header");
        std::uint32_t record_end = 0;
        Read_UInt32_BE(record_end, "End address");
        Pop_Element();
        Push_Element_Named("Copy of VTS Category");
        Skip_UInt32_BE("VTS Category");
        Pop_Element();
        Push_Element_Named("Copy of VTS attributes");
        // The end address counts from the start of the record, and its first 8 bytes, the address
        // itself and the category, have been read. An end address of 775 means 776 bytes, of which
        // 768 are left.
        Skip_Bytes(std::uint64_t(record_end) + 1 - 8, "VTS attributes");
        Pop_Element();
        Pop_Element();
    }
}

// Reads the chapters of the titles as one list: the offsets of the titles after the first fall
// into the skipped extra data, so the trace shows no border between titles.
void File_Dvdv::Read_Title_Chapter_Table() {
    Push_Element_Named("Header");
    Skip_UInt16_BE("Count of elements");
    Skip_UInt16_BE("Unknown");
    std::uint32_t end = 0;
    Read_UInt32_BE(end, "End address");
    Pop_Element();
    Push_Element_Named("Extra data");
    std::uint32_t first = 0;
    Read_UInt32_BE(first, "Offset of first element");
    if (first != Element_Read_Offset) Skip_Bytes(std::uint64_t(first) - Element_Read_Offset, "Extra data (Unknown)");
    Pop_Element();
    // The sum is made in 64 bits, so an end address of 0xFFFFFFFF does not wrap to zero. The
    // address is not held to the element here, which is why the loop also checks the element's
    // size. With a first offset of 20 and an end address of 31, chapters are read at 20, 24 and
    // 28.
    const std::uint64_t table_end = std::uint64_t(end) + 1;
    while (Element_Read_Offset < table_end && Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Push_Element_Named("Chapter");
        std::uint16_t chain = 0, program = 0;
        Read_UInt16_BE(chain, "Program Chain (PGCN)");
        Read_UInt16_BE(program, "Program (PGN)");
        if (Trace_Active) {
            Trace_ElementInfo_Add_UInt16(chain);
            Trace_ElementInfo_Add_UInt16(program);
        }
        Pop_Element();
    }
}

} // namespace orbicle
