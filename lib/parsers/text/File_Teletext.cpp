// EBU teletext: raw 45-byte lines or DVB PES data fields; pages of 26 x 40 characters, sent when closed.
#include "parsers/text/File_Teletext.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "framework/Sub_Stream_Map.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint8_t Teletext_Parser_Identifier = 0xF7;
constexpr std::uint8_t Teletext_Carrier_Sdp = 0xFD;
constexpr std::uint8_t Teletext_Stream_Id_Width = 2;
constexpr std::uint8_t Carriage_Sdp = 12;
constexpr std::uint8_t Carriage_Other = 14;
// A raw line is 2 clock run-in bytes, 1 framing code, 2 address bytes and 40 data bytes: 45 in
// all. The form without run-in, which DVB units carry, is the 43 left.
constexpr std::uint64_t Line_Size_Synced = 45;
constexpr std::uint64_t Line_Size = 43;
constexpr std::uint8_t Dvb_Unit_Teletext = 3;
// Counts the field/line byte in front of the line: 1 + 43 = 44. Units of another length are
// skipped.
constexpr std::uint8_t Dvb_Unit_Length = 44;

// The 4 data bits of a Hamming 8/4 byte (bits 1, 3, 5 and 7); the protection bits are not checked.
std::uint8_t Hamming_Nibble(std::uint8_t byte) {
    // Packs the four data bits into bits 0 to 3. For example 0x8A has bits 1, 3 and 7 set and
    // gives 1 + 2 + 8 = 11.
    return static_cast<std::uint8_t>(((byte >> 1) & 1) | ((byte >> 2) & 2) | ((byte >> 3) & 4) | ((byte >> 4) & 8));
}

// Swaps the nibbles, then the bit pairs, then neighbouring bits: 0x27 becomes 0x72, 0xD8 and at
// last 0xE4.
std::uint8_t Reverse_Bits(std::uint8_t byte) {
    byte = static_cast<std::uint8_t>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
    byte = static_cast<std::uint8_t>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
    byte = static_cast<std::uint8_t>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
    return byte;
}

// Substitutions of the national option subsets 0 (English), 4 (French) and 5 (Portuguese/Spanish).
struct Subset_Row {
    std::uint8_t Byte;
    char16_t English, French, Spanish;
};
// Holds just the codes that differ from the plain 7-bit character in some column. Byte is used as
// an index into 128 entries, so it must stay below 0x80.
constexpr Subset_Row Subset_Rows[] = {
    {0x23, 0x00A3, 0x00E9, 0x00E7}, {0x24, 0x0024, 0x00EF, 0x0024}, {0x40, 0x0040, 0x00E0, 0x00A1},
    {0x5B, 0x2190, 0x00EB, 0x00E1}, {0x5C, 0x00BD, 0x00EA, 0x00E9}, {0x5D, 0x2192, 0x00F9, 0x00ED},
    {0x5E, 0x2191, 0x00EE, 0x00F3}, {0x5F, 0x0023, 0x0023, 0x00FA}, {0x60, 0x002D, 0x00E8, 0x00BF},
    {0x7B, 0x00BC, 0x00E2, 0x00FC}, {0x7C, 0x007C, 0x00F4, 0x00F1}, {0x7D, 0x00BE, 0x00FB, 0x00E8},
    {0x7E, 0x00F7, 0x00E7, 0x00E0},
};

// Indexed by how far a flag is shifted from Flag_Erase_Page, so the order must follow the flag
// bits.
const char* const Flag_Names[] = {"Erase Page",       "Newsflash",           "Subtitle",
                                  "Suppress Header",  "Update Indicator",    "Interrupted Sequence",
                                  "Inhibit Display",  "Magazine Serial"};

vosk::WideString Element_Title(std::uint16_t key, std::uint16_t sub_code) {
    vosk::WideString title = vosk::Make_WideString_Int64u(key, 16);
    title += u":";
    title.Format_Hex4(sub_code);
    return title;
}

// The characters of the three national subsets for each 7-bit byte, from the rows above: one look-up a character.
struct Subset_Table {
    char16_t Characters[3][128];
};

// Runs at compile time. Each column first maps a code to itself, with a space below 0x20, and the
// substitutions then overwrite single entries, so the two steps cannot change places.
constexpr Subset_Table Make_Subset_Table() {
    Subset_Table table{};
    for (int column = 0; column < 3; ++column)
        for (int byte = 0; byte < 128; ++byte)
            table.Characters[column][byte] = static_cast<char16_t>(byte < 0x20 ? u' ' : byte);
    for (const Subset_Row& row : Subset_Rows) {
        table.Characters[0][row.Byte] = row.English;
        table.Characters[1][row.Byte] = row.French;
        table.Characters[2][row.Byte] = row.Spanish;
    }
    return table;
}

constexpr Subset_Table Subset_Characters = Make_Subset_Table();

} // namespace

// Drops the top bit before the look-up, so 0xA3 in subset 0 becomes 0x23 and yields 0x00A3.
// Control codes still take a cell, as a space, which keeps the columns aligned. A subset without a
// table column falls back to the 7-bit code itself.
char16_t Teletext_Character(std::uint8_t byte, std::uint8_t subset) {
    byte &= 0x7F;
    if (byte < 0x20) return u' ';
    if (subset == 0) return Subset_Characters.Characters[0][byte];
    if (subset == 4) return Subset_Characters.Characters[1][byte];
    if (subset == 5) return Subset_Characters.Characters[2][byte];
    return byte;
}

// Blank cells are spaces rather than zeros: the erase loops compare with a space to tell whether a
// page had anything on it.
Teletext_Page::Teletext_Page() {
    for (auto& row : Rows)
        row.fill(u' ');
}

File_Teletext::File_Teletext() {
    Parser_Label = "Teletext";
    Stream_Id_Widths[0] = Teletext_Stream_Id_Width;
    Stream_Id_Formats[0] = Teletext_Parser_Identifier;
    // The raw form is the default. Parse_Whole_Buffer switches this off for DVB, and
    // Parse_Data_Field does so for Inner; the flag also decides between 45-byte and 43-byte lines.
    Must_Synchronise = true;
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
    Set_Trace_Layer(8);
}

File_Teletext::~File_Teletext() = default;

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation (raw form)

bool File_Teletext::Find_Sync() {
    static constexpr std::uint8_t Sync[3] = {0x55, 0x55, 0x27};
    const std::uint8_t* begin = Buffer_Data + std::min(Buffer_Cursor, Buffer_Length);
    const std::uint8_t* end = Buffer_Data + Buffer_Length;
    const std::uint8_t* found = std::search(begin, end, Sync, Sync + 3);
    if (found != end) {
        if (found == Buffer_Data) return true;
        // Lines carry no other framing: a stream found in the middle of a buffer is not a line stream.
        Reject_Parser("Teletext");
        Buffer_Cursor = Buffer_Length;
        return false;
    }
    // Keep the longest tail that may begin a synchronisation word.
    std::uint64_t keep = 0;
    const std::uint64_t left = static_cast<std::uint64_t>(end - begin);
    // A buffer ending in 0x55 0x55 keeps 2 bytes and one ending in a single 0x55 keeps 1, as the
    // rest of the word may still arrive. The tests on left prevent reads before begin.
    if (left >= 2 && end[-2] == 0x55 && end[-1] == 0x55)
        keep = 2;
    else if (left >= 1 && end[-1] == 0x55)
        keep = 1;
    Buffer_Cursor = Buffer_Length - keep;
    return false;
}

// False means that fewer than 3 bytes are there and nothing was decided. A mismatch still returns
// true, and the loss is reported through In_Sync. The cursor is compared first because the
// unsigned subtraction would wrap if it lay past the end.
bool File_Teletext::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 3) return false;
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
    if (p[0] != 0x55 || p[1] != 0x55 || p[2] != 0x27) In_Sync = false;
    return true;
}

void File_Teletext::Begin_Synced_Parsing() {
    Accept_Parser("Teletext");
}

// ---------------------------------------------------------------------------------------------------------------
// DVB data fields

void File_Teletext::Parse_Whole_Buffer() {
    // Raw lines take the synchronised path through Read_Element_Header and Read_Element_Payload
    // instead.
    if (!Dvb_Form) return;
    // Each buffer is one whole data field: a unit that runs past it is cut, not waited for.
    Blocks_Are_Whole = true;
    if (!Is_Accepted()) {
        Accept_Parser("Teletext");
        Must_Synchronise = false;
    }
    Parse_Data_Field();
    // Consumes the whole field even when Parse_Data_Field stopped early at a truncated unit.
    Element_Read_Offset = Element_Data_Size;
}

// Walks the units of a data field (id, length, then length bytes) and turns each teletext unit
// into a 43-byte line for Inner. Inner does the page decoding and keeps the pages, so this
// object's own Pages play no part in the DVB form.
void File_Teletext::Parse_Data_Field() {
    if (Getter_Bytes_Left() == 0) return;
    Skip_UInt8("data_identifier");
    while (Getter_Bytes_Left() != 0) {
        std::uint8_t id = 0, length = 0;
        Read_UInt8(id, "data_unit_id");
        Read_UInt8(length, "data_unit_length");
        if (!Is_Element_Usable() || Getter_Bytes_Left() < length) {
            Mark_Data_Untrusted("Truncated teletext unit");
            return;
        }
        // An empty unit has no field/line byte either. Going on would consume the next unit's id
        // and make length - 1u wrap around.
        if (length == 0) continue;
        Skip_UInt8("field/line");
        if (id != Dvb_Unit_Teletext || length != Dvb_Unit_Length) {
            Skip_Bytes(length - 1u, "Data");
            continue;
        }
        std::uint8_t line[Line_Size];
        const std::uint8_t* source = Getter_Position();
        // DVB units carry each byte with its bits in the opposite order to the raw form. After the
        // reversal the same Hamming and character code serves both.
        for (std::size_t k = 0; k < Line_Size; ++k)
            line[k] = Reverse_Bits(source[k]);
        // Created at the first teletext unit and kept for the following fields, since a page is
        // built up over many lines. It gets lines without run-in bytes, so it must not look for
        // synchronisation.
        if (!Inner) {
            Inner = std::make_unique<File_Teletext>();
            Inner->Must_Synchronise = false;
            const std::uint64_t saved = Current_Element_Code;
            Current_Element_Code = Dvb_Unit_Teletext;
            Start_Sub_Parser(Inner.get());
            Current_Element_Code = saved;
            Inner->Accept_Parser();
        }
        Inner->Sub_Streams_Declared = Sub_Streams_Declared;
        const std::uint64_t saved = Current_Element_Code;
        // The unit id stands in as the element code while the demux events and Inner run, and the
        // caller's code is put back afterwards.
        Current_Element_Code = Dvb_Unit_Teletext;
        static constexpr std::uint8_t Clock_Run_In[2] = {0x55, 0x55};
        // The demux output gets the two run-in bytes that the unit lacks, so 2 + 43 bytes make a
        // full 45-byte raw line. Inner is fed the 43 bytes alone.
        Emit_Demux_Event(Clock_Run_In, sizeof Clock_Run_In);
        Emit_Demux_Event(line, sizeof line);
        Inner->Frame_Number = Frame_Number;
        // Must be set before the line is fed: a header line can make Inner send a page, and
        // Send_Page takes its time from here.
        Inner->Timing_Current = Timing_Current;
        Feed_Sub_Parser(Inner.get(), line, sizeof line);
        Current_Element_Code = saved;
        // Getter_Position did not advance the reading, so the line is stepped over here. With the
        // field/line byte this makes up the 44 bytes of the unit.
        Element_Read_Offset += Line_Size;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Lines

void File_Teletext::Read_Element_Header() {
    const std::uint64_t size = Must_Synchronise ? Line_Size_Synced : Line_Size;
    if (Getter_Bytes_Left() < size) {
        Mark_Element_Waiting();
        return;
    }
    if (Must_Synchronise) Skip_UInt16_BE("Clock run-in");
    Skip_UInt8("Framing code");

    const std::uint8_t* address = Getter_Position();
    const std::uint8_t first = Hamming_Nibble(address[0]);
    const std::uint8_t second = Hamming_Nibble(address[1]);
    // The low 3 bits of the first nibble are the magazine, with 0 standing for 8. Its top bit is
    // the lowest bit of the packet number and the second nibble gives the other four. Nibbles 0xA
    // and 2 give magazine 2, packet 1 + 4 = 5.
    Magazine = first & 7;
    if (Magazine == 0) Magazine = 8;
    Packet_Number = static_cast<std::uint8_t>((first >> 3) | (second << 1));
    Skip_Bytes(2, "Packet address");
    if (Trace_Active) {
        Trace_FieldInfo_Add_String("Magazine " + std::to_string(Magazine));
        Trace_FieldInfo_Add_String("Packet " + std::to_string(Packet_Number));
    }

    if (Packet_Number == 0) {
        const std::uint8_t* h = Getter_Position();
        std::uint8_t n[8];
        for (std::size_t k = 0; k < 8; ++k)
            n[k] = Hamming_Nibble(h[k]);
        // The page number is two hexadecimal digits, low digit first: nibbles 8 and 1 give 0x18.
        Page_Number = static_cast<std::uint8_t>(n[0] | n[1] << 4);
        // The sub-code has 4, 3, 4 and 2 bits, placed at bits 0, 4, 8 and 12, so it is at most
        // 0x3F7F. The bits masked out of n[3] and n[5] are control flags, read below.
        Sub_Code = static_cast<std::uint16_t>((n[5] & 3) << 12 | n[4] << 8 | (n[3] & 7) << 4 | n[2]);
        Control_Flags = 0;
        if (n[3] & 8) Control_Flags |= Flag_Erase_Page;
        if (n[5] & 4) Control_Flags |= Flag_Newsflash;
        if (n[5] & 8) Control_Flags |= Flag_Subtitle;
        if (n[6] & 1) Control_Flags |= Flag_Suppress_Header;
        if (n[6] & 2) Control_Flags |= Flag_Update_Indicator;
        if (n[6] & 4) Control_Flags |= Flag_Interrupted_Sequence;
        if (n[6] & 8) Control_Flags |= Flag_Inhibit_Display;
        if (n[7] & 1) Control_Flags |= Flag_Magazine_Serial;
        // The three subset bits come highest first, so their order is turned round: n[7] = 0xA has
        // bits 1 and 3 set and gives 4 + 1 = 5.
        National_Subset = static_cast<std::uint8_t>(((n[7] >> 1) & 1) * 4 + ((n[7] >> 2) & 1) * 2 + ((n[7] >> 3) & 1));
        Skip_Bytes(8, "Page header");
        if (Trace_Active) {
            Trace_FieldInfo_Add_WideString(Element_Title(Page_Key(), Sub_Code));
            for (std::size_t bit = 0; bit < 8; ++bit)
                if (Control_Flags & (Flag_Erase_Page << bit)) Trace_FieldInfo_Add_Text(Flag_Names[bit]);
        }
    }

    Set_Header_Code_Named(Packet_Number, "Packet");
    Set_Header_Size(size);

    if (Packet_Number != 0) return;
    // A new header closes the page that changed before it. It has to be sent before the erase
    // below, which may blank that very page. Pages repeated without a change leave Pending_Page at
    // 0 and produce no event.
    if (Pending_Page != 0) {
        Send_Page(Pending_Page);
        Pending_Page = 0;
    }
    if (Page_Number == No_Page) return;
    const std::uint16_t key = Page_Key();
    // Set once and not cleared by later headers: one header with the flag is enough for
    // Conclude_Streams to make the page a Text stream.
    if (Control_Flags & Flag_Subtitle) Pages[key].Subtitle = true;
    if (Control_Flags & Flag_Erase_Page) {
        bool changed = false;
        for (auto& row : Pages[key].Rows)
            for (char16_t& c : row)
                if (c != u' ') {
                    c = u' ';
                    changed = true;
                }
        // Erasing visible text counts as a change, so if no new rows follow, the blank page goes
        // out at the next header. Erasing an already blank page sends nothing.
        if (changed) Pending_Page = key;
    }
}

void File_Teletext::Read_Element_Payload() {
    // Of the 40 bytes after the address, a header packet has already spent 8 on page number,
    // sub-code and flags.
    const std::uint64_t data_size = Packet_Number == 0 ? 32 : 40;
    if (Page_Number == No_Page) {
        Skip_Bytes(data_size, "Junk");
        Label_Element("Skip");
        return;
    }
    // Packets from Row_Count up have no row on the page. This test also keeps the index into Rows
    // within range.
    if (Packet_Number >= Teletext_Page::Row_Count) {
        Skip_Bytes(40, "Special commands");
        return;
    }
    const std::uint16_t key = Page_Key();
    Teletext_Page& page = Pages[key];
    auto& row = page.Rows[Packet_Number];
    // A suppressed header row is still decoded but not stored, so it neither alters the page nor
    // marks it as changed.
    const bool stored = !(Packet_Number == 0 && (Control_Flags & Flag_Suppress_Header));
    const std::uint8_t* data = Getter_Position();
    // The loop below reads through a raw pointer, without the getters' own checks, so the size
    // must be tested first.
    if (Getter_Bytes_Left() < data_size) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    // Text is right-aligned in the row: 32 header bytes fill columns 8 to 39, with data[0] in
    // column 8, while 40 bytes start at column 0.
    for (std::size_t column = Teletext_Page::Column_Count - data_size; column < Teletext_Page::Column_Count; ++column) {
        const char16_t c = Teletext_Character(data[column - (Teletext_Page::Column_Count - data_size)],
                                              National_Subset);
        // Only a real difference marks the page for sending, so a page transmitted over and over
        // gives one event per change.
        if (c != row[column] && stored) {
            row[column] = c;
            Pending_Page = key;
        }
    }
    Skip_Bytes(data_size, "Data bytes");
    if (Trace_Active) {
        Label_Element_Wide(Element_Title(key, Sub_Code)); // the title is made for the trace only
        vosk::WideString text;
        for (char16_t c : row)
            text += c;
        Trace_ElementInfo_Add_WideString(text);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Events and streams

void File_Teletext::Send_Page(std::uint16_t key) {
    if (!Per_File_Config || !Per_File_Config->Has_Event_Callback()) return;
    const auto page = Pages.find(key);
    if (page == Pages.end()) return;
    vosk::WideString content;
    const char16_t* rows[Teletext_Page::Row_Count];
    for (std::size_t r = 0; r < Teletext_Page::Row_Count; ++r) {
        // Separators go between rows, not after the last: 26 rows of 40 characters and 25 CR LF
        // pairs make 1090 characters.
        if (r != 0) content += u"\r\n";
        for (char16_t c : page->second.Rows[r])
            content += c;
        rows[r] = page->second.Rows[r].data();
    }
    Caption_Text_Event record;
    Init_Event_Record(&record, Event_Code_Caption, sizeof record);
    const std::uint64_t depth = Stream_Id_Count;
    // The page key takes the last identifier level, the parser's own. Both bounds are needed:
    // depth 0 would wrap the index, and a depth above the capacity would run past the array.
    if (depth >= 1 && depth <= Stream_Id_Capacity) record.Header.Stream_Ids[depth - 1] = key;
    // The decoding time is preferred. When neither time is known, the event carries No_Value.
    const std::uint64_t time = Timing_Current.DTS != No_Value ? Timing_Current.DTS : Timing_Current.PTS;
    record.Header.PTS = time;
    record.Header.DTS = time;
    record.Header.Duration = No_Value;
    record.Content = content.c_str();
    record.Text_Flags = 0;
    // Looks one level up, at the format of the carrier, which exists only from depth 2 on.
    const bool from_sdp = depth >= 2 && depth <= Stream_Id_Capacity && Stream_Id_Formats[depth - 2] == Teletext_Carrier_Sdp;
    record.Carriage_Code = from_sdp ? Carriage_Sdp : Carriage_Other;
    record.Service_Code = 255;
    record.Row_Count = Teletext_Page::Row_Count;
    record.Column_Count = Teletext_Page::Column_Count;
    record.Row_Values = rows;
    record.Row_Attributes = nullptr;
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, &record, sizeof record,
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

// Picks one of three sources, in this order: the streams of Inner (DVB form), the streams declared
// from outside, or the pages actually met. Inner goes through the same choice itself with its own
// copy of the declarations.
void File_Teletext::Conclude_Streams() {
    if (Inner) {
        // Inner has to be finished before its streams are counted, because it creates them when it
        // concludes.
        if (!Inner->Is_Finished()) Finish_Sub_Parser(Inner.get());
        for (int k = static_cast<int>(StreamKind::Video); k <= static_cast<int>(StreamKind::Menu); ++k) {
            const auto kind = static_cast<StreamKind>(k);
            for (std::uint64_t position = 0; position < Inner->Count_Streams(kind); ++position)
                Import_Stream(*Inner, kind, position, Create_Stream(kind));
        }
        return;
    }
    if (Sub_Streams_Declared && !Sub_Streams_Declared->empty()) {
        for (const auto& [number, described] : *Sub_Streams_Declared) {
            const auto format = described.Infos.find("Format");
            // A declared stream counts as Text unless its format is exactly "Teletext"; one
            // without a format is Text too.
            const StreamKind kind =
                format != described.Infos.end() && format->second == u"Teletext" ? StreamKind::Other : StreamKind::Text;
            const std::uint64_t position = Create_Stream(kind);
            Fill_Field_By_Name(kind, position, "ID", vosk::Make_WideString_Int64u(number), true);
            Fill_Field_By_Name(kind, position, "ID/String", vosk::Make_WideString_Int64u(number), true);
            // Copies only into fields that are still empty, so the ID written above is not
            // replaced by a declared one.
            for (const auto& [name, value] : described.Infos)
                if (Query_Field_By_Name(kind, position, name.c_str()).empty())
                    Fill_Field_By_Name(kind, position, name.c_str(), value);
        }
        return;
    }
    for (const auto& [key, page] : Pages) {
        const StreamKind kind = page.Subtitle ? StreamKind::Text : StreamKind::Other;
        const std::uint64_t position = Create_Stream(kind);
        Fill_Field_By_Name(kind, position, "ID", vosk::Make_WideString_Int64u(key, 16), true);
        Fill_Field_By_Name(kind, position, "Format", page.Subtitle ? u"Teletext Subtitle" : u"Teletext", true);
    }
}

// Blanks the stored pages after a jump so that old rows do not mix with new ones. A page that
// showed something is sent at once in its blank state, which tells the receiver that its text is
// gone; pages already blank stay silent.
void File_Teletext::Handle_Discontinuity() {
    for (auto& [key, page] : Pages) {
        bool changed = false;
        for (auto& row : page.Rows)
            for (char16_t& c : row)
                if (c != u' ') {
                    c = u' ';
                    changed = true;
                }
        if (changed) Send_Page(key);
    }
    // Text waiting from before the jump has just been erased, so there is nothing left to send at
    // the next header.
    Pending_Page = 0;
    // In the DVB form the pages are held by Inner, so the jump has to be passed on to it.
    if (Inner) Inner->Resync_After_Jump();
}

} // namespace orbicle
