// CEA-708 (DTVCC) captions: packets, services, events and streams. A DTVCC packet begins with a cc_type 3 pair;
// its first byte holds a 2-bit sequence number and a 6-bit size code (the packet is twice the code long in bytes,
// 128 bytes for code 0). The packet holds service blocks, each with a 3-bit service number (7: an extended number
// follows), a 5-bit size and the commands of that caption service (File_Eia708_Commands.cpp).
#include "parsers/text/File_Eia708.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace orbicle {

namespace {

constexpr std::uint8_t Eia708_Parser_Identifier = 0xF2;
constexpr std::uint8_t Eia708_Stream_Id_Width = 2; // service numbers up to 63 print as two hexadecimal digits
constexpr std::size_t Eia708_Default_Columns = 32;

// Parser identifiers of the carriers, as the levels of the stream-id path give them.
constexpr int Eia708_Carrier_DvDif = 3;
constexpr int Eia708_Carrier_Gxf = 7;
constexpr int Eia708_Carrier_Mpeg4 = 9;
constexpr int Eia708_Carrier_Mxf = 10;
constexpr int Eia708_Carrier_Lxf = 14;
constexpr int Eia708_Carrier_Mpegv = 0x80;
constexpr int Eia708_Carrier_Avc = 0x81;
constexpr int Eia708_Carrier_Cdp = 0xF3;
constexpr int Eia708_Carrier_Scc = 0xF8;

// Stream identifiers under which MPEG video feeds its caption carriers.
constexpr std::uint64_t Eia708_User_Data_Atsc = 0x4741393400000003; // "GA94", type 3
constexpr std::uint64_t Eia708_User_Data_Scte20 = 0x0000000300000000;
constexpr std::uint64_t Eia708_User_Data_Dvd = 0x434301F800000000;

// Columns of the display grid for a display aspect ratio: 24 per unit of it, at most what an event row holds. A
// value that is not a positive finite number, or too small for one column, gives the 4:3 width.
std::size_t Eia708_Columns_For(double aspect_ratio) {
    if (!std::isfinite(aspect_ratio) || aspect_ratio <= 0) return Eia708_Default_Columns;
    const double columns = aspect_ratio * 24;
    if (columns >= static_cast<double>(Eia708_Max_Columns)) return Eia708_Max_Columns;
    if (columns < 1) return Eia708_Default_Columns;
    return static_cast<std::size_t>(columns);
}

bool Eia708_Is_Written(const Eia708_Cell& cell) {
    return cell.Character != u' ' && cell.Character != 0;
}

} // namespace

File_Eia708::File_Eia708() {
    Parser_Label = "EIA-708";
    Stream_Id_Widths[0] = Eia708_Stream_Id_Width;
    Stream_Id_Formats[0] = Eia708_Parser_Identifier;
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
}

File_Eia708::~File_Eia708() = default;

float File_Eia708::Parse_Speed_Setting() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// ---------------------------------------------------------------------------------------------------------------
// Input

void File_Eia708::Start_Input(std::uint64_t) {
    if (Stream_Id_Count >= 1 && Stream_Id_Count <= Stream_Id_Capacity) {
        Stream_Id_Widths[Stream_Id_Count - 1] = Eia708_Stream_Id_Width;
        Stream_Id_Formats[Stream_Id_Count - 1] = Eia708_Parser_Identifier;
    }
    if (Detection_Kind == 255) Derive_Detection_Kind();
    Follow_Aspect_Ratio();
}

// How the pairs reached the decoder, from the parsers of the levels above its own (parent: the carrier,
// grandparent: the parser that created the carrier) and the identifier under which the carrier is fed. Later rows
// win over earlier ones.
void File_Eia708::Derive_Detection_Kind() {
    const std::uint64_t n = std::min<std::uint64_t>(Stream_Id_Count, Stream_Id_Capacity);
    const auto parser_above = [&](std::uint64_t k) -> int { return k + 1 <= n ? Stream_Id_Formats[n - 1 - k] : -1; };
    const auto id_above = [&](std::uint64_t k) { return k + 1 <= n ? Stream_Ids[n - 1 - k] : No_Value; };
    std::uint8_t kind = 255;
    if (parser_above(2) == Eia708_Carrier_Mpegv) {
        if (id_above(1) == Eia708_User_Data_Atsc) kind = 0;
        if (id_above(1) == Eia708_User_Data_Scte20) kind = 1;
        if (id_above(1) == Eia708_User_Data_Dvd) kind = 2;
    }
    const int three_above = parser_above(3);
    if (parser_above(1) == Eia708_Carrier_Cdp &&
        (three_above == Eia708_Carrier_Gxf || three_above == Eia708_Carrier_Mxf || three_above == Eia708_Carrier_Lxf))
        kind = 3;
    if (parser_above(2) == Eia708_Carrier_Avc) kind = 4;
    if (parser_above(1) == Eia708_Carrier_DvDif) kind = 5;
    if (parser_above(1) == Eia708_Carrier_Cdp && parser_above(2) == Eia708_Carrier_Mpeg4) kind = 6;
    if (parser_above(1) == Eia708_Carrier_Scc) kind = 7;
    Detection_Kind = kind;
}

// The grids follow the aspect ratio the carrier gives: a new width keeps the cells that still fit.
void File_Eia708::Follow_Aspect_Ratio() {
    const std::size_t columns = Eia708_Columns_For(Aspect_Ratio);
    if (columns == Grid_Columns) return;
    Grid_Columns = columns;
    for (const std::unique_ptr<Eia708_Service>& service : Services)
        if (service)
            for (Eia708_Row& row : service->Grid)
                row.resize(Grid_Columns);
}

// One block of bytes of one cc_type. Before the first packet start (as a sub-parser) the bytes are dropped; the
// discard marker drops an unfinished packet.
void File_Eia708::Parse_Whole_Buffer() {
    Timing_Current.PTS = Timing_Current.DTS;
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    Element_Read_Offset = held; // every byte is taken here
    Follow_Aspect_Ratio();

    if (Cc_Type == 4) {
        Packet.clear();
        return;
    }
    if (!Synchronised) {
        if (Is_Sub_Parser && Cc_Type != 3) return;
        Synchronised = true;
    }
    if (!Is_Accepted()) Accept_Parser("EIA-708");
    if (held == 0) return;

    for (std::uint64_t i = 0; i < held; ++i) {
        Packet.push_back(bytes[i]);
        const std::uint8_t size_code = Packet[0] & 0x3F;
        const std::size_t packet_size = size_code == 0 ? 128 : static_cast<std::size_t>(size_code) * 2;
        if (Packet.size() >= packet_size) {
            Read_Packet();
            Packet.clear();
        }
    }
    ++Frame_Count;
}

// A whole packet: its service blocks one after the other. A block that runs past the packet's end is cut there.
void File_Eia708::Read_Packet() {
    const std::size_t size = Packet.size();
    std::size_t position = 1; // after sequence_number and packet_size_code
    while (position < size) {
        const std::uint8_t header = Packet[position++];
        std::uint8_t service_number = header >> 5;
        const std::uint8_t block_size = header & 0x1F;
        if (service_number == 7) {
            if (position >= size) break;
            const std::uint8_t extended = Packet[position++];
            if ((extended & 0xC0) != 0 && Trace_Active) Trace_Parser_Info("Mark bit is wrong");
            service_number = extended & 0x3F;
        }
        if (service_number == 0) continue; // a null block header
        const std::size_t available = std::min<std::size_t>(block_size, size - position);
        Read_Service_Block(service_number, Packet.data() + position, available);
        position += available;
    }
}

Eia708_Service& File_Eia708::Make_Service(std::uint8_t service_number) {
    if (Services.size() <= service_number) Services.resize(static_cast<std::size_t>(service_number) + 1);
    std::unique_ptr<Eia708_Service>& slot = Services[service_number];
    if (!slot) {
        slot = std::make_unique<Eia708_Service>();
        slot->Grid.assign(Eia708_Grid_Rows, Eia708_Row(Grid_Columns));
    }
    return *slot;
}

// After a jump the screens no longer follow from the data to come: everything is blanked and shown once.
void File_Eia708::Handle_Discontinuity() {
    Read_Partly = true;
    // A container's finishing that resets its track, not read to its end: the captions go on as they were.
    if (Per_File_Config && Per_File_Config->Finishing_Reset) return;
    Packet.clear();
    for (const std::unique_ptr<Eia708_Service>& service : Services) {
        if (!service) continue;
        for (const std::unique_ptr<Eia708_Window>& window : service->Windows)
            if (window)
                for (Eia708_Row& row : window->Rows)
                    std::fill(row.begin(), row.end(), Eia708_Cell());
        for (Eia708_Row& row : service->Grid)
            std::fill(row.begin(), row.end(), Eia708_Cell());
    }
    const std::uint8_t saved = Current_Service_Number;
    for (std::size_t number = 1; number < Services.size(); ++number)
        if (Services[number]) {
            Current_Service_Number = static_cast<std::uint8_t>(number);
            Send_Display_Event(1);
        }
    Current_Service_Number = saved;
}

// ---------------------------------------------------------------------------------------------------------------
// Events

// Kind 0 after a command (counted), 1 after the blanking of a jump.
void File_Eia708::Send_Display_Event(std::uint8_t kind) {
    if (Current_Service_Number >= Services.size() || !Services[Current_Service_Number]) return;
    Eia708_Service& service = *Services[Current_Service_Number];
    if (kind == 0) {
        ++service.Events_Total;
        std::uint64_t rows = 0;
        for (const Eia708_Row& row : service.Grid) {
            const auto cells = static_cast<std::uint64_t>(std::count_if(row.begin(), row.end(), Eia708_Is_Written));
            if (cells == 0) continue;
            ++rows;
            service.Lines_MaxCharacterCount = std::max(service.Lines_MaxCharacterCount, cells);
        }
        service.Lines_Total += rows;
        service.Lines_MaxCountPerEvent = std::max(service.Lines_MaxCountPerEvent, rows);
    }
    if (!Per_File_Config || !Per_File_Config->Has_Event_Callback()) return;

    auto record = std::make_unique<Eia708_Display_Event>();
    Init_Event_Record(record.get(), Event_Code_Cea708_Caption, sizeof(Eia708_Display_Event));
    const std::uint64_t depth = record->Header.Stream_Id_Depth;
    if (depth >= 1 && depth <= Event_Stream_Id_Levels) record->Header.Stream_Ids[depth - 1] = Current_Service_Number;
    record->Detection_Kind = Detection_Kind;
    record->Service_Number = Current_Service_Number;
    for (std::size_t y = 0; y < Eia708_Grid_Rows && y < service.Grid.size(); ++y) {
        const Eia708_Row& row = service.Grid[y];
        const std::size_t width = std::min(row.size(), Eia708_Max_Columns);
        for (std::size_t x = 0; x < width; ++x) {
            record->Rows[y][x] = row[x].Character;
            record->Attributes[y][x] = row[x].Attribute;
        }
        record->Rows[y][width] = 0;
    }
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, record.get(), sizeof(Eia708_Display_Event),
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

void File_Eia708::Send_Window_Event() {
    if (Current_Service_Number >= Services.size() || !Services[Current_Service_Number]) return;
    const Eia708_Service& service = *Services[Current_Service_Number];
    const Eia708_Window* window =
        service.Current_Window < Eia708_Window_Count ? service.Windows[service.Current_Window].get() : nullptr;
    if (!window || !Per_File_Config || !Per_File_Config->Has_Event_Callback()) return;

    auto record = std::make_unique<Eia708_Window_Event>();
    Init_Event_Record(record.get(), Event_Code_Cea708_Caption_Text, sizeof(Eia708_Window_Event));
    record->Detection_Kind = Detection_Kind;
    record->Service_Number = Current_Service_Number;
    record->Window_Number = service.Current_Window;
    for (std::size_t y = 0; y < Eia708_Grid_Rows; ++y) {
        if (y >= window->Rows.size()) {
            record->Rows[y][0] = 0;
            continue;
        }
        const Eia708_Row& row = window->Rows[y];
        const std::size_t width = std::min<std::size_t>(row.size(), 32);
        for (std::size_t x = 0; x < width; ++x) {
            record->Rows[y][x] = row[x].Character;
            record->Attributes[y][x] = row[x].Attribute;
        }
        record->Rows[y][width] = 0;
    }
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, record.get(), sizeof(Eia708_Window_Event),
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

// ---------------------------------------------------------------------------------------------------------------
// Streams

void File_Eia708::Populate_Streams() {
    const Display_Captions_Mode mode =
        Per_File_Config ? Per_File_Config->Get_File_DisplayCaptions() : Display_Captions_Mode::Command;
    if (mode == Display_Captions_Mode::Stream && Services.size() < 2) Services.resize(2);
    const Caption_Service_Map* declared = Caption_Services_Declared;
    if (declared)
        for (const auto& [number, entry] : declared->Dtvcc_Services)
            if (number >= 1 && number < Eia708_Max_Services && (number >= Services.size() || !Services[number]))
                Read_Service_Block(number, nullptr, 0);

    for (std::size_t number = 1; number < Services.size(); ++number) {
        const Eia708_Service* service = Services[number].get();
        if (!service && mode != Display_Captions_Mode::Stream) continue;
        const bool content = service && service->Content;
        if (!content && mode == Display_Captions_Mode::Content) continue;

        const std::uint64_t position = Create_Stream(StreamKind::Text);
        const vosk::WideString id = vosk::Make_WideString_Int64u(number);
        Fill_Field_By_Name(StreamKind::Text, position, "ID", id);
        Fill_Field_By_Name(StreamKind::Text, position, "CaptionServiceName", id);
        Set_Field_Options(StreamKind::Text, position, "CaptionServiceName", "N NT");
        Fill_Field_By_Name(StreamKind::Text, position, "Format", u"EIA-708");
        Fill_Field_By_Name(StreamKind::Text, position, "StreamSize", u"0");
        Fill_Field_By_Name(StreamKind::Text, position, "BitRate_Mode", u"CBR");
        if (Parse_Speed_Setting() >= 1) {
            Fill_Field_By_Name(StreamKind::Text, position, "CaptionServiceContent_IsPresent", content ? u"Yes" : u"No");
            Set_Field_Options(StreamKind::Text, position, "CaptionServiceContent_IsPresent", "N NT");
        }
        if (declared) {
            const auto entry = declared->Dtvcc_Services.find(static_cast<std::uint8_t>(number));
            const bool described = entry != declared->Dtvcc_Services.end();
            if (described) {
                vosk::WideString language;
                language.Decode_Utf8(entry->second.Language.c_str());
                if (!language.empty()) Fill_Field_By_Name(StreamKind::Text, position, "Language", language);
                if (entry->second.Flags & 1)
                    Fill_Field_By_Name_Float(StreamKind::Text, position, "DisplayAspectRatio",
                                             (entry->second.Flags & 2) ? 16.0 / 9.0 : 4.0 / 3.0, 3);
            }
            Fill_Field_By_Name(StreamKind::Text, position, "CaptionServiceDescriptor_IsPresent",
                               described ? u"Yes" : u"No");
            Set_Field_Options(StreamKind::Text, position, "CaptionServiceDescriptor_IsPresent", "N NT");
        }
        if (!content) {
            Fill_Field_By_Name(StreamKind::Text, position, "InternalDetectionKind", service ? u"Command" : u"Stream");
            Set_Field_Options(StreamKind::Text, position, "InternalDetectionKind", "N NT");
        }
    }
}

void File_Eia708::Conclude_Streams() {
    const std::uint64_t streams = Count_Streams(StreamKind::Text);
    for (std::size_t number = 1; number < Services.size(); ++number) {
        const Eia708_Service* service = Services[number].get();
        if (!service || !service->Content || Read_Partly) continue;
        for (std::uint64_t position = 0; position < streams; ++position) {
            if (Query_Field_By_Name_Ref(StreamKind::Text, position, "ID").Parse_Int32u(10, 0) != number) continue;
            Fill_Field_By_Name_UInt64(StreamKind::Text, position, "Events_Total", service->Events_Total, 10, true);
            if (service->Events_Total != 0) {
                Fill_Field_By_Name_UInt64(StreamKind::Text, position, "Lines_Count", service->Lines_Total, 10, true);
                if (service->Lines_Total != 0) {
                    Fill_Field_By_Name_UInt64(StreamKind::Text, position, "Lines_MaxCountPerEvent",
                                              service->Lines_MaxCountPerEvent, 10, true);
                    Fill_Field_By_Name_UInt64(StreamKind::Text, position, "Lines_MaxCharacterCount",
                                              service->Lines_MaxCharacterCount, 10, true);
                }
            }
            break;
        }
    }
}

} // namespace orbicle
