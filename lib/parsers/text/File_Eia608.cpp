// CEA-608 line 21 captions (ANSI/CTA-608-E): byte pairs of 7 data bits and an odd parity bit. A first byte of
// 0x10-0x1F starts a control pair (preamble address, mid-row, miscellaneous, tab offset, special and extended
// characters), 0x01-0x0F an XDS pair (EIA-608 extended data services), 0x20 and above two standard characters.
#include "parsers/text/File_Eia608.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbicle {

namespace {

constexpr std::uint8_t Parser_Identifier = 0xF0;
constexpr std::uint8_t Stream_Id_Width = 1; // service numbers print as one hexadecimal digit
constexpr double Nanoseconds_Per_Millisecond = 1000000.0;

// Parser identifiers of the carriers, as the levels of the stream-id path give them.
constexpr std::uint8_t Carrier_DvDif = 3;
constexpr std::uint8_t Carrier_Mpeg4 = 9;
constexpr std::uint8_t Carrier_Mxf = 10;
constexpr std::uint8_t Carrier_Gxf = 7;
constexpr std::uint8_t Carrier_Lxf = 14;
constexpr std::uint8_t Carrier_Mpegv = 0x80;
constexpr std::uint8_t Carrier_Avc = 0x81;
constexpr std::uint8_t Carrier_Cdp = 0xF3;
constexpr std::uint8_t Carrier_Scc = 0xF8;

// Stream identifiers of the user-data kinds of MPEG video that carry line 21 pairs.
constexpr std::uint64_t User_Data_Atsc = 0x4741393400000003; // ATSC A/53 "GA94", type 3
constexpr std::uint64_t User_Data_Scte20 = 0x0000000300000000;
constexpr std::uint64_t User_Data_Dvd = 0x434301F800000000; // DVD "CC"

// The basic character set: ASCII but for ten codes.
char16_t Standard_Character(std::uint8_t code) {
    switch (code) {
    case 0x2A:
        return u'\u00E1'; // á
    case 0x5C:
        return u'\u00E9'; // é
    case 0x5E:
        return u'\u00ED'; // í
    case 0x5F:
        return u'\u00F3'; // ó
    case 0x60:
        return u'\u00FA'; // ú
    case 0x7B:
        return u'\u00E7'; // ç
    case 0x7C:
        return u'\u00F7'; // ÷
    case 0x7D:
        return u'\u00D1'; // Ñ
    case 0x7E:
        return u'\u00F1'; // ñ
    case 0x7F:
        return u'\u25A0'; // solid block
    default:
        return static_cast<char16_t>(code);
    }
}

// Special characters 0x11 0x30-0x3F; the transparent space is written as a space.
constexpr char16_t Special_Characters[16] = {
    u'\u00AE', u'\u00B0', u'\u00BD', u'\u00BF', u'\u2122', u'\u00A2', u'\u00A3', u'\u266A',
    u'\u00E0', u'\u0020', u'\u00E8', u'\u00E2', u'\u00EA', u'\u00EE', u'\u00F4', u'\u00FB',
};

// Extended set 1 (0x12 0x20-0x3F): Spanish, French, miscellaneous. Both single quotes are the apostrophe.
constexpr char16_t Extended_Characters_1[32] = {
    u'\u00C1', u'\u00C9', u'\u00D3', u'\u00DA', u'\u00DC', u'\u00FC', u'\u0027', u'\u00A1',
    u'\u002A', u'\u0027', u'\u2014', u'\u00A9', u'\u2120', u'\u2022', u'\u201C', u'\u201D',
    u'\u00C0', u'\u00C2', u'\u00C7', u'\u00C8', u'\u00CA', u'\u00CB', u'\u00EB', u'\u00CE',
    u'\u00CF', u'\u00EF', u'\u00D4', u'\u00D9', u'\u00F9', u'\u00DB', u'\u00AB', u'\u00BB',
};

// Extended set 2 (0x13 0x20-0x3F): Portuguese, German, Danish; the box corners and the vertical bar as the
// bracket pieces that draw them.
constexpr char16_t Extended_Characters_2[32] = {
    u'\u00C3', u'\u00E3', u'\u00CD', u'\u00CC', u'\u00EC', u'\u00D2', u'\u00F2', u'\u00D5',
    u'\u00F5', u'\u007B', u'\u007D', u'\u005C', u'\u005E', u'\u005F', u'\u007C', u'\u007E',
    u'\u00C4', u'\u00E4', u'\u00D6', u'\u00F6', u'\u00DF', u'\u00A5', u'\u00A4', u'\u23D0',
    u'\u00C5', u'\u00E5', u'\u00D8', u'\u00F8', u'\u23A1', u'\u23A4', u'\u23A3', u'\u23A6',
};

// Rows of the preamble address codes by the low three bits of the first byte (the second byte's bit 5 adds one).
constexpr std::uint8_t Preamble_Rows[8] = {10, 0, 2, 11, 13, 4, 6, 8};

void Clear_Screen(Eia608_Screen& screen) {
    for (auto& row : screen)
        row.fill(Eia608_Cell{});
}

bool Row_Has_Content(const std::array<Eia608_Cell, Eia608_Columns>& row) {
    return std::any_of(row.begin(), row.end(), [](const Eia608_Cell& cell) { return cell.Character != 0; });
}

std::uint64_t Cells_In_Use(const std::array<Eia608_Cell, Eia608_Columns>& row) {
    // Runs over the whole screen for every caption: four cells a load where the processor allows, a cell being in
    // use when its character, the low 16 bits of its 32, is not 0.
#if defined(__SSE2__)
    static_assert(sizeof(Eia608_Cell) == 4 && offsetof(Eia608_Cell, Character) == 0 && Eia608_Columns % 4 == 0);
    const __m128i characters = _mm_set1_epi32(0xFFFF);
    __m128i empty = _mm_setzero_si128(); // per lane, the empty cells seen (each comparison adds -1 or 0)
    for (std::size_t i = 0; i < Eia608_Columns; i += 4) {
        const __m128i cells =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.data() + i)), characters);
        empty = _mm_sub_epi32(empty, _mm_cmpeq_epi32(cells, _mm_setzero_si128()));
    }
    empty = _mm_add_epi32(empty, _mm_srli_si128(empty, 8));
    empty = _mm_add_epi32(empty, _mm_srli_si128(empty, 4));
    return Eia608_Columns - static_cast<std::uint64_t>(_mm_cvtsi128_si32(empty));
#else
    unsigned cells = 0;
    for (const Eia608_Cell& cell : row)
        cells += cell.Character != 0;
    return cells;
#endif
}

// Non-empty rows and, per row, non-empty cells raise the line maxima; answers the number of non-empty rows.
std::uint64_t Update_Line_Maxima(Eia608_Service& service) {
    std::uint64_t rows = 0;
    for (const auto& row : service.Displayed) {
        const std::uint64_t cells = Cells_In_Use(row);
        if (cells == 0) continue;
        ++rows;
        service.Lines_MaxCharacterCount = std::max(service.Lines_MaxCharacterCount, cells);
    }
    service.Lines_MaxCountPerEvent = std::max(service.Lines_MaxCountPerEvent, rows);
    return rows;
}

vosk::WideString Ascii(const char* text) {
    vosk::WideString wide;
    for (; *text; ++text)
        wide.push_back(static_cast<char16_t>(*text));
    return wide;
}

} // namespace

File_Eia608::File_Eia608() {
    Parser_Label = "EIA-608";
    Stream_Id_Widths[0] = Stream_Id_Width;
    Stream_Id_Formats[0] = Parser_Identifier;
    Needs_Time_Stamps = true;
}

File_Eia608::~File_Eia608() = default;

float File_Eia608::Parse_Speed_Setting() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// ---------------------------------------------------------------------------------------------------------------
// Input

void File_Eia608::Start_Input(std::uint64_t) {
    // A carrier that starts the decoder again (the DV parser does at every pack) copies its own path over the
    // first level, where the decoder's identifier width and parser byte were: its own level keeps them.
    if (Stream_Id_Count >= 1 && Stream_Id_Count <= Stream_Id_Capacity) {
        Stream_Id_Widths[Stream_Id_Count - 1] = Stream_Id_Width;
        Stream_Id_Formats[Stream_Id_Count - 1] = Parser_Identifier;
    }
    if (!Is_Sub_Parser) {
        if (Timing_Current.PTS == No_Value) Timing_Current.PTS = 0;
        if (Timing_Current.DTS == No_Value) Timing_Current.DTS = 0;
    }
    if (Per_File_Config) {
        const Analysis_Config& config = *Per_File_Config;
        if (Frame_Number == No_Value) Frame_Number = config.Get_File_Demux_FirstFrameNumber();
        const double rate = config.Get_File_Demux_Rate();
        if (Timing_Current.Duration == No_Value && rate > 0)
            Timing_Current.Duration = static_cast<std::uint64_t>(std::llround(1e9 / rate));
        if (Timing_Current.DTS == No_Value) Timing_Current.DTS = config.Get_File_Demux_FirstDts();
    }
    if (Carriage_Code == 255) Derive_Carriage_Code();
}

// How the pairs reached the decoder, from the parsers of the levels above its own in the stream-id path. Later
// rows of the table win over earlier ones. The user data that the MPEG video parser (two levels above) hands to its
// caption carrier are named by the carrier's level, the one above: a level holds the code it was fed under.
void File_Eia608::Derive_Carriage_Code() {
    const std::uint64_t n = std::min<std::uint64_t>(Stream_Id_Count, Stream_Id_Capacity);
    const auto parser_above = [&](std::uint64_t k) -> int { return k + 1 <= n ? Stream_Id_Formats[n - 1 - k] : -1; };
    const auto id_above = [&](std::uint64_t k) { return k + 1 <= n ? Stream_Ids[n - 1 - k] : No_Value; };
    std::uint8_t code = 255;
    if (parser_above(2) == Carrier_Mpegv) {
        if (id_above(1) == User_Data_Atsc) code = 0;
        if (id_above(1) == User_Data_Scte20) code = 1;
        if (id_above(1) == User_Data_Dvd) code = 2;
    }
    const int three_above = parser_above(3);
    if ((three_above == Carrier_Gxf || three_above == Carrier_Lxf || three_above == Carrier_Mxf) &&
        parser_above(1) == Carrier_Cdp)
        code = 3;
    if (parser_above(2) == Carrier_Avc) code = 4;
    if (parser_above(1) == Carrier_DvDif) code = 5;
    if (parser_above(2) == Carrier_Mpeg4 && parser_above(1) == Carrier_Cdp) code = 6;
    if (parser_above(1) == Carrier_Scc) code = 10;
    if (parser_above(2) == Carrier_Mpeg4 && parser_above(1) == Carrier_Mpeg4) code = 14;
    Carriage_Code = code;
}

// A byte left over from an odd-sized buffer waits for the byte that completes its pair.
void File_Eia608::Read_Element_Header() {
    Mark_Element_Waiting();
}

void File_Eia608::Parse_Whole_Buffer() {
    Timing_Current.PTS = Timing_Current.DTS;
    if (Frame_Count == 0) First_Time_Stamp = Timing_Current.DTS;
    if (!Is_Accepted()) Accept_Parser("EIA-608");

    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    Pair_Seen_In_Buffer = held >= 2;
    while (held - Element_Read_Offset >= 2) {
        std::uint8_t c1 = 0, c2 = 0;
        Read_UInt8(c1, "cc_data");
        Read_UInt8(c2, "cc_data");
        Decode_Pair(c1 & 0x7F, c2 & 0x7F);
    }
}

// One pair, parity bits removed. A pair that cannot be used (a character for a service that is absent or not
// active, the transmitted repetition of a control pair) is dropped and decoding goes on with the next pair.
void File_Eia608::Decode_Pair(std::uint8_t c1, std::uint8_t c2) {
    if (Last_Control_Pair[0] != 0) {
        const bool repetition = c1 == Last_Control_Pair[0] && c2 == Last_Control_Pair[1];
        Last_Control_Pair[0] = Last_Control_Pair[1] = 0;
        if (repetition) {
            Eia608_Service* service = Current_Service();
            if (service && service->Command_Time_Pending && Timing_Current.DTS != No_Value) {
                service->Time_Last_Command = static_cast<double>(Timing_Current.DTS) / Nanoseconds_Per_Millisecond;
                service->Command_Time_Pending = false;
            }
            return;
        }
    }
    for (const std::unique_ptr<Eia608_Service>& service : Services)
        if (service) service->Command_Time_Pending = false;

    if ((c1 >= 0x01 && c1 <= 0x0F) || (Xds_Current != -1 && c1 >= 0x20)) {
        Xds_Pair(c1, c2);
    } else if (c1 >= 0x20) {
        if (!Active_Service()) return;
        Put_Char(Standard_Character(c1));
        if (c2 >= 0x20) Put_Char(Standard_Character(c2));
    } else if (c1 >= 0x10) {
        Control_Pair(c1, c2);
    }
}

Eia608_Service* File_Eia608::Current_Service() {
    const std::size_t slot = static_cast<std::size_t>(Text_Mode) * 2 + Data_Channel;
    return slot < Services.size() ? Services[slot].get() : nullptr;
}

Eia608_Service* File_Eia608::Active_Service() {
    Eia608_Service* service = Current_Service();
    return service && service->Active ? service : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Control codes

void File_Eia608::Control_Pair(std::uint8_t c1, std::uint8_t c2) {
    Data_Channel = (c1 >> 3) & 1;
    std::uint8_t f = c1 & ~0x08;
    const bool miscellaneous_range = c2 >= 0x20 && c2 <= 0x2F;
    if (Field_Number == 255 && miscellaneous_range) {
        if (f == 0x14) Field_Number = 0;
        if (f == 0x15) Field_Number = 1;
    }
    if (f == 0x15 && miscellaneous_range) f = 0x14; // the miscellaneous codes of field 2

    if (c2 >= 0x40) {
        Preamble_Address_Code(f, c2);
    } else if (f == 0x11 && c2 >= 0x20) {
        Mid_Row_Or_Special(c2);
    } else if ((f == 0x12 || f == 0x13) && c2 >= 0x20) {
        Extended_Character(f, c2);
    } else if (f == 0x14 && miscellaneous_range) {
        Miscellaneous_Control(c2);
    } else if (f == 0x17 && c2 >= 0x21 && c2 <= 0x23) {
        if (Eia608_Service* service = Active_Service())
            service->Cursor_X = std::min<std::uint64_t>(service->Cursor_X + (c2 & 3), Eia608_Columns - 1);
    }
    Last_Control_Pair[0] = c1;
    Last_Control_Pair[1] = c2;
}

void File_Eia608::Preamble_Address_Code(std::uint8_t f, std::uint8_t c2) {
    Eia608_Service* service = Active_Service();
    if (!service) return;
    service->Cursor_X = 0;
    if (Text_Mode == 0) {
        const std::uint64_t row = Preamble_Rows[f & 7] + ((c2 >> 5) & 1);
        if (service->Painted && !service->Loading && service->RollUp_Rows == 0 && row != service->Cursor_Y) {
            ++service->Count_PaintOn;
            service->Painted = false;
            Count_First_Type(*service, 2);
        }
        service->Cursor_Y = std::min<std::uint64_t>(row, Eia608_Rows - 1);
    }
    if (c2 & 0x10) {
        service->Cursor_X = ((c2 >> 1) & 7) * 4; // indent
        service->Attribute = 0;
    } else {
        service->Attribute = (c2 & 0x0E) == 0x0E ? 0x20 : (c2 >> 1) & 7;
    }
    if (c2 & 1) service->Attribute |= 0x10;
}

void File_Eia608::Mid_Row_Or_Special(std::uint8_t c2) {
    Eia608_Service* service = Active_Service();
    if (!service) return;
    if (c2 >= 0x30) {
        Put_Char(Special_Characters[c2 - 0x30]);
        return;
    }
    // Mid-row codes take no cell.
    if (c2 <= 0x2D)
        service->Attribute = (c2 >> 1) & 7;
    else
        service->Attribute |= 0x20;
    if (c2 & 1) service->Attribute |= 0x10;
}

// An extended character replaces the standard character sent before it as a fallback.
void File_Eia608::Extended_Character(std::uint8_t f, std::uint8_t c2) {
    Eia608_Service* service = Active_Service();
    if (!service || c2 > 0x3F) return;
    if (service->Cursor_X > 0) --service->Cursor_X;
    Put_Char(f == 0x12 ? Extended_Characters_1[c2 - 0x20] : Extended_Characters_2[c2 - 0x20]);
}

void File_Eia608::Miscellaneous_Control(std::uint8_t c2) {
    // The codes that select a service create it and make it active.
    switch (c2) {
    case 0x20: // RCL
    case 0x25: // RU2
    case 0x26: // RU3
    case 0x27: // RU4
    case 0x29: // RDC
    case 0x2A: // TR
    case 0x2B: // RTD
    case 0x2C: // EDM
    {
        Xds_Current = -1;
        Text_Mode = (c2 == 0x2A || c2 == 0x2B) ? 1 : 0;
        const std::size_t slot = static_cast<std::size_t>(Text_Mode) * 2 + Data_Channel;
        if (Services.size() <= slot) Services.resize(slot + 1);
        if (!Services[slot]) {
            Services[slot] = std::make_unique<Eia608_Service>();
            if (Text_Mode == 0) Services[slot]->Non_Displayed = std::make_unique<Eia608_Screen>();
        }
        Eia608_Service& service = *Services[slot];
        service.Active = true;
        if (!Discontinuity_Seen && Timing_Current.DTS != No_Value &&
            service.Time_First_Command == Eia608_Service::Unknown_Time)
            service.Time_First_Command = static_cast<double>(Timing_Current.DTS) / Nanoseconds_Per_Millisecond;
        break;
    }
    case 0x2F: // EOC
        Text_Mode = 0;
        break;
    default:
        break;
    }

    Eia608_Service* service = Active_Service();
    if (!service) return;
    Eia608_Screen* loading_memory = service->Loading ? service->Non_Displayed.get() : nullptr;
    Eia608_Screen& target = loading_memory ? *loading_memory : service->Displayed;
    switch (c2) {
    case 0x20: // RCL: resume caption loading
        Text_Mode = 0;
        service->RollUp_Rows = 0;
        service->Loading = service->Non_Displayed != nullptr;
        break;
    case 0x21: // BS: backspace
        if (service->Cursor_X > 0) --service->Cursor_X;
        target[service->Cursor_Y][std::min<std::uint64_t>(service->Cursor_X, Eia608_Columns - 1)].Character = 0;
        if (!service->Loading) Send_Screen_Event();
        break;
    case 0x22: // reserved: a carriage return
    case 0x2D: // CR
        Carriage_Return(*service);
        break;
    case 0x24: // DER: delete to end of row
        for (std::uint64_t x = service->Cursor_X; x < Eia608_Columns; ++x)
            target[service->Cursor_Y][x].Character = 0;
        if (!service->Loading) Send_Screen_Event();
        break;
    case 0x25: // RU2 to RU4: roll-up captions
    case 0x26:
    case 0x27:
        service->Loading = false;
        service->RollUp_Rows = c2 - 0x23u;
        break;
    case 0x29: // RDC: resume direct captioning
        service->RollUp_Rows = 0;
        service->Loading = false;
        service->Painted = false;
        break;
    case 0x2A: // TR: text restart
        Text_Mode = 1;
        service->RollUp_Rows = 15;
        service->Cursor_Y = Eia608_Rows - 1;
        service->Attribute = 0;
        Carriage_Return(*service);
        break;
    case 0x2B: // RTD: resume text display
        Text_Mode = 1;
        break;
    case 0x2C: // EDM: erase displayed memory
    {
        bool shown = false;
        for (const auto& row : service->Displayed)
            shown = shown || Row_Has_Content(row);
        Clear_Screen(service->Displayed);
        if (shown) Send_Screen_Event();
        if (service->Painted) {
            ++service->Count_PaintOn;
            service->Painted = false;
            Count_First_Type(*service, 2);
        }
        break;
    }
    case 0x2E: // ENM: erase non-displayed memory
        if (service->Non_Displayed) Clear_Screen(*service->Non_Displayed);
        break;
    case 0x2F: // EOC: end of caption, the memories are exchanged
        if (service->Non_Displayed) {
            // Whole screens copied at once rather than swapped cell by cell: this runs for every pop-on caption.
            const Eia608_Screen shown = service->Displayed;
            service->Displayed = *service->Non_Displayed;
            *service->Non_Displayed = shown;
        }
        // The rows shown are counted in the same pass that raises the maxima.
        service->Lines_Count += Update_Line_Maxima(*service);
        Send_Screen_Event();
        ++service->Count_PopOn;
        service->Active = false;
        Count_First_Type(*service, 0);
        break;
    default: // 0x23, 0x28: nothing
        break;
    }

    if (Timing_Current.DTS != No_Value) {
        const std::uint64_t end =
            Timing_Current.Duration != No_Value ? Timing_Current.DTS + Timing_Current.Duration : Timing_Current.DTS;
        service->Command_Time_Pending = true;
        service->Time_Last_Command = static_cast<double>(end) / Nanoseconds_Per_Millisecond;
    }
}

// The rows of a roll-up window move up by one inside Displayed and the cursor row is emptied. The window's rows
// are counted in signed arithmetic: those above the top row do not exist and are skipped.
void File_Eia608::Carriage_Return(Eia608_Service& service) {
    const auto cursor_row = static_cast<std::int64_t>(service.Cursor_Y);
    const auto window = static_cast<std::int64_t>(std::min<std::uint64_t>(service.RollUp_Rows, Eia608_Rows));
    for (std::int64_t j = 1; j < window; ++j) {
        const std::int64_t row = cursor_row - window + j;
        if (row >= 0 && row + 1 < static_cast<std::int64_t>(Eia608_Rows))
            service.Displayed[static_cast<std::size_t>(row)] = service.Displayed[static_cast<std::size_t>(row + 1)];
    }
    service.Displayed[service.Cursor_Y].fill(Eia608_Cell{});
    if (!service.Loading) Send_Screen_Event();
    service.Cursor_X = 0;
    if (service.RollUp_Rows != 0 && service.Painted) {
        ++service.Count_RollUp;
        Count_First_Type(service, 1);
    }
}

void File_Eia608::Count_First_Type(Eia608_Service& service, std::uint8_t type) {
    if (Discontinuity_Seen || service.First_Type != 255) return;
    service.First_Type = type;
    service.First_Type_Frame = Frame_Number != No_Value ? static_cast<std::int64_t>(Frame_Number) : -1;
}

// ---------------------------------------------------------------------------------------------------------------
// Characters and screen events

void File_Eia608::Put_Char(char16_t character) {
    Eia608_Service* service = Active_Service();
    if (!service) return;
    if (!service->Loading) service->Painted = true;
    if (service->Cursor_X >= Eia608_Columns) service->Cursor_X = Eia608_Columns - 1; // overwrites the last column
    const Eia608_Cell cell{character, service->Attribute};
    if (service->Loading && service->Non_Displayed) {
        (*service->Non_Displayed)[service->Cursor_Y][service->Cursor_X] = cell;
    } else {
        // Only this row's cells, and the rows in use when this row was empty, can reach a new maximum.
        auto& row = service->Displayed[service->Cursor_Y];
        const bool new_line = !Row_Has_Content(row);
        if (new_line) ++service->Lines_Count;
        row[service->Cursor_X] = cell;
        if (new_line)
            Update_Line_Maxima(*service);
        else
            service->Lines_MaxCharacterCount = std::max(service->Lines_MaxCharacterCount, Cells_In_Use(row));
    }
    ++service->Cursor_X;
    if (Text_Mode == 1 || !service->Loading) Send_Screen_Event();
    Anything_Written = true;
}

void File_Eia608::Send_Screen_Event() {
    Eia608_Service* service = Active_Service();
    if (!service) return;
    if (Timing_Current.DTS != No_Value) {
        const auto now = static_cast<double>(Timing_Current.DTS) / Nanoseconds_Per_Millisecond;
        if (!Discontinuity_Seen && service->Time_First_Display == Eia608_Service::Unknown_Time)
            service->Time_First_Display = now;
        service->Time_Last_Display = now;
    }
    if (!Per_File_Config || !Per_File_Config->Has_Event_Callback()) return;

    auto record = std::make_unique<Eia608_Screen_Event>();
    Init_Event_Record(record.get(), Event_Code_Cea608_Caption, sizeof(Eia608_Screen_Event));
    const std::uint8_t service_number = static_cast<std::uint8_t>(1 + Data_Channel + 2 * Text_Mode);
    record->Field_Number = Field_Number == 255 ? 0 : static_cast<std::uint8_t>(Field_Number + 1);
    record->Carriage_Code = Carriage_Code;
    record->Service_Number = service_number;
    const std::uint64_t depth = record->Header.Stream_Id_Depth;
    if (depth >= 1 && depth <= Event_Stream_Id_Levels) record->Header.Stream_Ids[depth - 1] = service_number;
    for (std::size_t y = 0; y < Eia608_Rows; ++y)
        for (std::size_t x = 0; x < Eia608_Columns; ++x) {
            record->Screen_Characters[y][x] = service->Displayed[y][x].Character;
            record->Screen_Attributes[y][x] = service->Displayed[y][x].Attribute;
        }
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, record.get(), sizeof(Eia608_Screen_Event),
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

// ---------------------------------------------------------------------------------------------------------------
// XDS

void File_Eia608::Xds_Pair(std::uint8_t c1, std::uint8_t c2) {
    if (c1 >= 0x02 && c1 <= 0x0E && c1 % 2 == 0) { // Continue
        const std::uint16_t key = static_cast<std::uint16_t>((c1 - 1) << 8 | c2);
        const auto found = Xds_Packets.find(key);
        const bool live = found != Xds_Packets.end() && found->second.size() >= 2 && found->second[0] == c1 - 1 &&
                          found->second[1] == c2;
        Xds_Current = live ? key : -1;
        return;
    }
    if (c1 <= 0x0D && c1 % 2 == 1) { // Start: a packet of the same start code and type begins again
        const std::uint16_t key = static_cast<std::uint16_t>(c1 << 8 | c2);
        Xds_Packets[key].clear();
        Xds_Current = key;
    }

    const auto found =
        Xds_Current == -1 ? Xds_Packets.end() : Xds_Packets.find(static_cast<std::uint16_t>(Xds_Current));
    if (found == Xds_Packets.end()) {
        Xds_Current = -1;
    } else {
        Xds_Packet& packet = found->second;
        packet.push_back(c1);
        packet.push_back(c2);
        if (c1 == 0x0F) {
            if (packet.size() >= 4) Xds_Dispatch(packet);
            Xds_Packets.erase(found);
            Xds_Current = -1;
        } else if (packet.size() > Xds_Packet_Maximum) {
            packet.clear();
        }
    }
    Text_Mode = 0;
}

void File_Eia608::Xds_Dispatch(const Xds_Packet& packet) {
    // Without start code, type, end code and checksum; zero bytes pad an odd-length text.
    vosk::WideString text;
    if (packet.size() >= 5)
        for (std::size_t i = 2; i + 2 < packet.size(); ++i)
            if (packet[i] != 0) text.push_back(Standard_Character(packet[i]));

    if (packet[0] == 0x01 && packet[1] == 0x03) { // Program Name
        if (Trace_Active) Trace_ElementInfo_Add_WideString(u"Program Name=" + text);
        if (!text.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title", text);
    } else if (packet[0] == 0x01 && packet[1] == 0x05) {
        Xds_Content_Advisory(packet);
    } else if (packet[0] == 0x05 && packet[1] == 0x01) { // Network Name
        if (Trace_Active) Trace_ElementInfo_Add_WideString(u"Network Name=" + text);
    }
}

void File_Eia608::Xds_Content_Advisory(const Xds_Packet& packet) {
    if (packet.size() != 6) return;
    const std::uint8_t d1 = packet[2];
    const std::uint8_t d2 = packet[3];
    const char* rating = nullptr;
    std::string flags;
    switch ((d1 >> 3) & 3) {
    case 1: { // U.S. TV parental guidelines
        static constexpr const char* Tv_Ratings[8] = {"None",  "TV-Y",  "TV-Y7", "TV-G",
                                                      "TV-PG", "TV-14", "TV-MA", "None"};
        rating = Tv_Ratings[d2 & 7];
        if (d1 & 0x20) flags += 'D';
        if (d2 & 0x08) flags += 'L';
        if (d2 & 0x10) flags += 'S';
        if (d2 & 0x20) flags += (d2 & 7) == 2 ? "FV" : "V";
        break;
    }
    case 3: // Canadian
        if (d2 & 0x08) {
            rating = "(Reserved)";
        } else if (d1 & 0x20) { // French
            static constexpr const char* French[8] = {"E", "G", "8+", "13+", "16+", "18+", nullptr, nullptr};
            rating = French[d2 & 7];
        } else { // English
            static constexpr const char* English[8] = {"E", "C", "C8+", "G", "PG", "14+", "18+", nullptr};
            rating = English[d2 & 7];
        }
        break;
    default: { // MPA
        static constexpr const char* Mpa[8] = {"N/A", "G", "PG", "PG-13", "R", "NC-17", "X", nullptr};
        rating = Mpa[d1 & 7];
        break;
    }
    }
    Clear_Field_By_Name(StreamKind::General, 0, "LawRating");
    if (!rating) return;
    std::string value = rating;
    if (!flags.empty()) value += " (" + flags + ")";
    Fill_Field_By_Name(StreamKind::General, 0, "LawRating", Ascii(value.c_str()), true);
}

// ---------------------------------------------------------------------------------------------------------------
// Frames, discontinuities and streams

void File_Eia608::Finish_Buffer() {
    // The end of the input parses what is held once more: no pair, no frame.
    if (!Pair_Seen_In_Buffer) return;
    Pair_Seen_In_Buffer = false;
    ++Frame_Count;
    ++Frames_In_Block;
    if (Frame_Number != No_Value) ++Frame_Number;
    Frame_Timing& t = Timing_Current;
    if (t.Duration != No_Value) {
        if (t.DTS != No_Value) t.DTS += t.Duration;
        if (t.PTS != No_Value) t.PTS += t.Duration;
        Last_Time_Stamp = t.PTS != No_Value ? t.PTS : 0;
    } else {
        Last_Time_Stamp = t.PTS != No_Value ? t.PTS : 0;
        t.PTS = t.DTS = No_Value;
    }
    if (!Is_Filled() && Frame_Count >= 1024 && Parse_Speed_Setting() < 1) Run_Fill();
}

// A jump in the carrier: what is on the screens no longer follows from the pairs to come.
void File_Eia608::Handle_Discontinuity() {
    Read_Partly = true;
    // A container's finishing that resets its track, not read to its end: the captions go on as they were.
    if (Per_File_Config && Per_File_Config->Finishing_Reset) return;
    Last_Time_Stamp = 0;
    for (const std::unique_ptr<Eia608_Service>& service : Services) {
        if (!service) continue;
        Clear_Screen(service->Displayed);
        if (service->Non_Displayed) Clear_Screen(*service->Non_Displayed);
        service->Active = false;
        service->Time_Last_Display = Eia608_Service::Unknown_Time;
        service->Time_Last_Command = Eia608_Service::Unknown_Time;
        service->Command_Time_Pending = false;
    }
    Xds_Packets.clear();
    Xds_Current = -1;
    Discontinuity_Seen = true;
    Text_Mode = 0;
    Data_Channel = 0;
}

void File_Eia608::Populate_Streams() {
    const Display_Captions_Mode mode =
        Per_File_Config ? Per_File_Config->Get_File_DisplayCaptions() : Display_Captions_Mode::Command;
    if (mode == Display_Captions_Mode::Stream && Services.size() < 2) Services.resize(2);

    const bool field_described = Caption_Services_Declared && Field_Number != 255 &&
                                 Caption_Services_Declared->Line21_Languages.count(Field_Number) != 0;
    if (!Anything_Written && field_described) {
        // The carrier announces captions in this field: the first caption service is described even when empty.
        Text_Mode = 0;
        Data_Channel = 0;
        const std::uint8_t saved[2] = {Last_Control_Pair[0], Last_Control_Pair[1]};
        Miscellaneous_Control(0x20);
        Last_Control_Pair[0] = saved[0];
        Last_Control_Pair[1] = saved[1];
    }

    Stream_Slots.clear();
    for (std::size_t slot = 0; slot < Services.size() && slot < Service_Slots; ++slot) {
        const Eia608_Service* service = Services[slot].get();
        if (!service && mode != Display_Captions_Mode::Stream) continue;
        const bool content = service && service->Count_PopOn + service->Count_RollUp + service->Count_PaintOn != 0;
        if (!content && mode == Display_Captions_Mode::Content) continue;

        const std::uint64_t position = Create_Stream(StreamKind::Text);
        Stream_Slots.push_back(slot);
        Fill_Field_By_Name(StreamKind::Text, position, "Format", u"EIA-608");
        Fill_Field_By_Name(StreamKind::Text, position, "StreamSize", u"0");
        Fill_Field_By_Name(StreamKind::Text, position, "BitRate_Mode", u"CBR");
        if (Field_Number != 255) {
            vosk::WideString id = slot < 2 ? u"CC" : u"T";
            id.push_back(static_cast<char16_t>(u'0' + Field_Number * 2 + (slot & 1) + 1));
            Fill_Field_By_Name(StreamKind::Text, position, "ID", id);
            Fill_Field_By_Name(StreamKind::Text, position, "CaptionServiceName", id);
            Set_Field_Options(StreamKind::Text, position, "CaptionServiceName", "N NT");
        }
        if (Parse_Speed_Setting() >= 1) {
            Fill_Field_By_Name(StreamKind::Text, position, "CaptionServiceContent_IsPresent", content ? u"Yes" : u"No");
            Set_Field_Options(StreamKind::Text, position, "CaptionServiceContent_IsPresent", "N NT");
        }
        if (Caption_Services_Declared) {
            Fill_Field_By_Name(StreamKind::Text, position, "CaptionServiceDescriptor_IsPresent",
                               field_described ? u"Yes" : u"No");
            Set_Field_Options(StreamKind::Text, position, "CaptionServiceDescriptor_IsPresent", "N NT");
            if (field_described && slot == 0 &&
                Query_Field_By_Name_Ref(StreamKind::Text, position, "Language").empty()) {
                vosk::WideString language;
                language.Decode_Utf8(Caption_Services_Declared->Line21_Languages.at(Field_Number));
                Fill_Field_By_Name(StreamKind::Text, position, "Language", language);
            }
        }
        if (!content) {
            Fill_Field_By_Name(StreamKind::Text, position, "InternalDetectionKind", service ? u"Command" : u"Stream");
            Set_Field_Options(StreamKind::Text, position, "InternalDetectionKind", "N NT");
        }
    }
}

void File_Eia608::Conclude_Streams() {
    if (Last_Time_Stamp != No_Value && First_Time_Stamp != No_Value && Last_Time_Stamp > First_Time_Stamp) {
        const auto milliseconds = static_cast<std::uint64_t>(
            std::llround(static_cast<double>(Last_Time_Stamp - First_Time_Stamp) / Nanoseconds_Per_Millisecond));
        Fill_Field_By_Name(StreamKind::General, 0, "Duration", vosk::Make_WideString_Int64u(milliseconds), true);
    }
    const vosk::WideString duration = Query_Field_By_Name(StreamKind::General, 0, "Duration");
    const std::uint64_t streams = Count_Streams(StreamKind::Text);
    const auto fill_time = [&](std::uint64_t position, const char* name, double value) {
        if (value != Eia608_Service::Unknown_Time)
            Fill_Field_By_Name_Float(StreamKind::Text, position, name, value, 3, true);
    };
    for (std::size_t n = 0; n < Stream_Slots.size() && n < streams; ++n) {
        const std::size_t slot = Stream_Slots[n];
        if (!duration.empty()) Fill_Field_By_Name(StreamKind::Text, n, "Duration", duration, true);
        Eia608_Service* service = slot < Services.size() ? Services[slot].get() : nullptr;
        if (!service) continue;
        // The end of a stream read in part is not the stream's end.
        if (!Read_Partly && service->Time_First_Display != Eia608_Service::Unknown_Time &&
            service->Time_Last_Display != Eia608_Service::Unknown_Time)
            Fill_Field_By_Name_Float(StreamKind::Text, n, "Duration_Start2End",
                                     service->Time_Last_Display - service->Time_First_Display, 3, true);
        fill_time(n, "Duration_Start_Command", service->Time_First_Command);
        fill_time(n, "Duration_Start", service->Time_First_Display);
        if (!Read_Partly) {
            fill_time(n, "Duration_End", service->Time_Last_Display);
            fill_time(n, "Duration_End_Command", service->Time_Last_Command);
        }
        if (service->First_Type_Frame >= 0)
            Fill_Field_By_Name_Int64(StreamKind::Text, n, "FirstDisplay_Delay_Frames", service->First_Type_Frame, 10,
                                     true);
        static constexpr const char16_t* Type_Names[3] = {u"PopOn", u"RollUp", u"PaintOn"};
        if (service->First_Type < 3)
            Fill_Field_By_Name(StreamKind::Text, n, "FirstDisplay_Type", Type_Names[service->First_Type], true);

        if (Read_Partly) continue;
        if (service->Count_PopOn)
            Fill_Field_By_Name_UInt64(StreamKind::Text, n, "Events_PopOn", service->Count_PopOn, 10, true);
        if (service->Count_RollUp)
            Fill_Field_By_Name_UInt64(StreamKind::Text, n, "Events_RollUp", service->Count_RollUp, 10, true);
        if (service->Painted) {
            ++service->Count_PaintOn;
            service->Painted = false;
        }
        if (service->Count_PaintOn)
            Fill_Field_By_Name_UInt64(StreamKind::Text, n, "Events_PaintOn", service->Count_PaintOn, 10, true);
        const std::uint64_t total = service->Count_PopOn + service->Count_RollUp + service->Count_PaintOn;
        Fill_Field_By_Name_UInt64(StreamKind::Text, n, "Events_Total", total, 10, true);
        if (total == 0) continue;
        Fill_Field_By_Name_UInt64(StreamKind::Text, n, "Lines_Count", service->Lines_Count, 10, true);
        if (service->Lines_Count == 0) continue;
        Fill_Field_By_Name_UInt64(StreamKind::Text, n, "Lines_MaxCountPerEvent", service->Lines_MaxCountPerEvent, 10,
                                  true);
        Fill_Field_By_Name_UInt64(StreamKind::Text, n, "Lines_MaxCharacterCount", service->Lines_MaxCharacterCount, 10,
                                  true);
    }
}

} // namespace orbicle
