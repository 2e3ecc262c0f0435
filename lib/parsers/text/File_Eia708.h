// File_Eia708: the decoder of CEA-708 (DTVCC) closed captions, fed as the byte pairs its carrier extracts.
//
// The carrier (the DTVCC transport of video user data, caption distribution packets) sets the pair's cc_type before
// each two-byte block. The decoder reassembles the DTVCC packets, splits them into service blocks and runs each
// block through the command interpreter of its caption service, which keeps the service's eight windows and its
// display grid. Each visible change sends a window event and a display event; at the end every caption service is
// described as a Text stream "EIA-708" with its event and line statistics.
#pragma once

#include "config/Event_Records.h"
#include "framework/Caption_Service_Map.h"
#include "framework/File__Analyze.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

inline constexpr std::size_t Eia708_Grid_Rows = 15;
inline constexpr std::size_t Eia708_Max_Columns = 64; // the widest grid an event row can hold
inline constexpr std::size_t Eia708_Window_Count = 8;
inline constexpr std::size_t Eia708_Max_Services = 64; // service numbers 1 to 63

// One character cell. A blank cell is a space with attribute 0.
struct Eia708_Cell {
    char16_t Character = u' '; // a UTF-16 code unit
    std::uint8_t Attribute = 0;
};

using Eia708_Row = std::vector<Eia708_Cell>;

// One window of a service, made by DefineWindow.
struct Eia708_Window {
    bool Visible = false;
    std::uint8_t Row_Count = 1;    // 1 to 15
    std::uint8_t Column_Count = 1; // 1 to 64
    std::vector<Eia708_Row> Rows;  // Row_Count rows of Column_Count cells
    std::uint8_t Anchor_Column = 0;
    std::uint8_t Anchor_Row = 0;
    std::uint8_t Pen_Column = 0; // at most Column_Count
    std::uint8_t Pen_Row = 0;    // below Row_Count
};

// One caption service: its windows and its display grid.
struct Eia708_Service {
    std::array<std::unique_ptr<Eia708_Window>, Eia708_Window_Count> Windows;
    std::vector<Eia708_Row> Grid;      // 15 rows of the grid width
    std::uint8_t Current_Window = 255; // 255: none
    bool Content = false;              // a character was written into a current window
    std::uint64_t Lines_Total = 0;
    std::uint64_t Lines_MaxCountPerEvent = 0;
    std::uint64_t Lines_MaxCharacterCount = 0;
    std::uint64_t Events_Total = 0;
};

// The display event (code Event_Code_Cea708_Caption): the display grid of one service.
struct Eia708_Display_Event {
    Event_Record_Header Header; // the last stream-id level carries Service_Number
    std::uint8_t Detection_Kind;
    std::uint8_t Service_Number;
    char16_t Rows[Eia708_Grid_Rows][Eia708_Max_Columns + 1]; // the grid row, then a 0 at the grid width
    std::uint8_t Attributes[Eia708_Grid_Rows][Eia708_Max_Columns];
};
static_assert(sizeof(Eia708_Display_Event) == Event_Size_Cea708_Caption);
static_assert(offsetof(Eia708_Display_Event, Detection_Kind) == 312);
static_assert(offsetof(Eia708_Display_Event, Rows) == 314);
static_assert(offsetof(Eia708_Display_Event, Attributes) == 2264);

// The window event (code Event_Code_Cea708_Caption_Text): the current window of one service.
struct Eia708_Window_Event {
    Event_Record_Header Header;
    std::uint8_t Detection_Kind;
    std::uint8_t Service_Number;
    std::uint8_t Window_Number;
    std::uint8_t Reserved1;
    char16_t Rows[Eia708_Grid_Rows][33]; // the first 32 characters of the window row, then a 0
    std::uint8_t Attributes[Eia708_Grid_Rows][32];
    std::uint8_t Reserved2[6];
};
static_assert(sizeof(Eia708_Window_Event) == Event_Size_Cea708_Caption_Text);
static_assert(offsetof(Eia708_Window_Event, Rows) == 316);
static_assert(offsetof(Eia708_Window_Event, Attributes) == 1306);

class File_Eia708 : public File__Analyze {
public:
    File_Eia708();
    ~File_Eia708() override;

    // ---- Set by the carrier before each block ----
    std::uint8_t Cc_Type = 255; // 2 packet data, 3 packet start, 4 discard the unfinished packet
    // The display aspect ratio of the video; the grid is 24 columns per unit of it, at most 64 (32 for a value
    // that is not a positive finite number).
    double Aspect_Ratio = static_cast<double>(4.0F / 3.0F);

    // ---- State, readable by the carrier and the tests ----
    std::uint8_t Detection_Kind = 255; // how the pairs reached the decoder (the carriers' table); 255 unknown
    // Indexed by service number; entry 0 is never used.
    std::vector<std::unique_ptr<Eia708_Service>> Services;
    std::size_t Grid_Width() const { return Grid_Columns; }

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;

    // ---- Command interpreter (File_Eia708_Commands.cpp) ----
    // Runs one service block; a size of 0 only makes the service record.
    void Read_Service_Block(std::uint8_t service_number, const std::uint8_t* block, std::size_t size);

private:
    void Derive_Detection_Kind();
    void Follow_Aspect_Ratio();
    void Read_Packet();
    Eia708_Service& Make_Service(std::uint8_t service_number);
    float Parse_Speed_Setting() const;

    // Commands.
    Eia708_Window* Current_Window();
    void Write_Character(char16_t character);
    void Backspace();
    void Form_Feed();
    void Carriage_Return();
    void Horizontal_Carriage_Return();
    void Window_Bitmap_Command(std::uint8_t code, std::uint8_t bitmap);
    void Define_Window(std::uint8_t number, const std::uint8_t* parameters);
    void Set_Pen_Location(std::uint8_t row, std::uint8_t column);
    void Copy_Window_To_Grid(const Eia708_Window& window);
    void Blank_Window_In_Grid(const Eia708_Window& window);
    void Set_Grid_Cell(const Eia708_Window& window, std::size_t row, std::size_t column, const Eia708_Cell& cell);
    void Send_Events();
    void Send_Display_Event(std::uint8_t kind);
    void Send_Window_Event();

    std::size_t Grid_Columns = 32;
    std::uint8_t Current_Service_Number = 255; // 255: none
    std::vector<std::uint8_t> Packet;          // the DTVCC packet being assembled (at most 128 bytes)
    bool Synchronised = false;                 // a packet start was seen
    bool Read_Partly = false;                  // not every packet reached the decoder: no totals
};

} // namespace orbicle
