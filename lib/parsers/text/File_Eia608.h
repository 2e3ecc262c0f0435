// File_Eia608: the decoder of CEA-608 (line 21) closed captions of one field, fed as byte pairs with odd parity.
//
// Every carrier (the DV closed-caption pack, caption distribution packets, caption files, ancillary data...)
// creates one decoder per field and feeds it the pairs, usually one pair per buffer. The decoder keeps the screen
// of each caption and text service of its field (CC1/CC2 and T1/T2, or CC3/CC4 and T3/T4 in field 2), follows the
// control codes, assembles XDS packets, sends a screen event to the event callback each time a shown screen may
// have changed, and at the end describes the services found as Text streams "EIA-608" with their event and line
// statistics and their first and last times.
#pragma once

#include "config/Event_Records.h"
#include "framework/Caption_Service_Map.h"
#include "framework/File__Analyze.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

// One character cell of a caption screen. Attribute: bits 0-2 colour (0 white, 1 green, 2 blue, 3 cyan, 4 red,
// 5 yellow, 6 magenta), 0x10 underline, 0x20 italics.
struct Eia608_Cell {
    char16_t Character = 0; // a UTF-16 code unit; 0: empty
    std::uint8_t Attribute = 0;
};

inline constexpr std::size_t Eia608_Rows = 15;
inline constexpr std::size_t Eia608_Columns = 32;
using Eia608_Screen = std::array<std::array<Eia608_Cell, Eia608_Columns>, Eia608_Rows>;

// One caption (CC) or text (T) service of a field.
struct Eia608_Service {
    static constexpr double Unknown_Time = std::numeric_limits<double>::max();

    Eia608_Screen Displayed{};
    std::unique_ptr<Eia608_Screen> Non_Displayed; // the pop-on loading memory; caption services only
    bool Loading = false;                         // characters go to Non_Displayed
    std::uint64_t Cursor_X = 0;                   // 0 to 32 (32: past the last column)
    std::uint64_t Cursor_Y = Eia608_Rows - 1;
    std::uint8_t Attribute = 0;
    std::uint64_t RollUp_Rows = 0; // 0 not roll-up, 2 to 4 roll-up depth, 15 in text mode
    bool Active = false;           // characters are taken only while set
    std::uint64_t Count_PopOn = 0;
    std::uint64_t Count_RollUp = 0;
    std::uint64_t Count_PaintOn = 0;
    std::uint64_t Lines_Count = 0;
    std::uint64_t Lines_MaxCountPerEvent = 0;
    std::uint64_t Lines_MaxCharacterCount = 0;
    bool Painted = false;          // written to Displayed since the last paint-on event was counted
    std::uint8_t First_Type = 255; // 0 pop-on, 1 roll-up, 2 paint-on
    std::int64_t First_Type_Frame = -1;
    // Milliseconds, in 64 bits: late in a 33-bit PTS clock a 32-bit float has steps of 8 ms.
    double Time_First_Command = Unknown_Time;
    double Time_First_Display = Unknown_Time;
    double Time_Last_Display = Unknown_Time;
    double Time_Last_Command = Unknown_Time;
    bool Command_Time_Pending = false; // a control code just set Time_Last_Command; its repetition may refine it
};

// The screen event (code Event_Code_Cea608_Caption): the whole shown screen of one service.
struct Eia608_Screen_Event {
    Event_Record_Header Header;  // the last stream-id level carries Service_Number
    std::uint8_t Field_Number;   // 1 field 1, 2 field 2, 0 unknown
    std::uint8_t Carriage_Code;  // how the pairs reached the decoder; 255 unknown
    std::uint8_t Service_Number; // 1 CC1/CC3, 2 CC2/CC4, 3 T1/T3, 4 T2/T4
    std::uint8_t Reserved1;
    char16_t Screen_Characters[Eia608_Rows][Eia608_Columns + 1]; // each row ends with a 0
    std::uint8_t Screen_Attributes[Eia608_Rows][Eia608_Columns];
    std::uint8_t Reserved2[6];
};
static_assert(sizeof(Eia608_Screen_Event) == Event_Size_Cea608_Caption);
static_assert(offsetof(Eia608_Screen_Event, Field_Number) == 312);
static_assert(offsetof(Eia608_Screen_Event, Service_Number) == 314);
static_assert(offsetof(Eia608_Screen_Event, Screen_Characters) == 316);
static_assert(offsetof(Eia608_Screen_Event, Screen_Attributes) == 1306);

class File_Eia608 : public File__Analyze {
public:
    // At most four services per field: CC1, CC2, T1, T2 (CC3, CC4, T3, T4 in field 2).
    static constexpr std::size_t Service_Slots = 4;
    // The longest XDS packet kept; a longer one is emptied and collecting goes on.
    static constexpr std::size_t Xds_Packet_Maximum = 35;

    File_Eia608();
    ~File_Eia608() override;

    // ---- Set by the carrier before the first pair ----
    std::uint8_t Field_Number = 255;  // 0 field 1, 1 field 2, 255 unknown (then learned from the control codes)
    std::uint8_t Carriage_Code = 255; // how the pairs reach the decoder; derived from the stream-id path when 255

    // ---- State, readable by the carrier and the tests ----
    std::uint8_t Text_Mode = 0;    // 0 caption mode, 1 text mode
    std::uint8_t Data_Channel = 0; // 0 or 1
    // Index Text_Mode x 2 + Data_Channel; null until the service is first addressed.
    std::vector<std::unique_ptr<Eia608_Service>> Services;

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    void Finish_Buffer() override;
    void Read_Element_Header() override;

private:
    using Xds_Packet = std::vector<std::uint8_t>;

    Eia608_Service* Current_Service();
    Eia608_Service* Active_Service();
    void Decode_Pair(std::uint8_t c1, std::uint8_t c2);
    void Control_Pair(std::uint8_t c1, std::uint8_t c2);
    void Preamble_Address_Code(std::uint8_t f, std::uint8_t c2);
    void Mid_Row_Or_Special(std::uint8_t c2);
    void Extended_Character(std::uint8_t f, std::uint8_t c2);
    void Miscellaneous_Control(std::uint8_t c2);
    void Carriage_Return(Eia608_Service& service);
    void Put_Char(char16_t character);
    void Send_Screen_Event();
    void Count_First_Type(Eia608_Service& service, std::uint8_t type);
    void Xds_Pair(std::uint8_t c1, std::uint8_t c2);
    void Xds_Dispatch(const Xds_Packet& packet);
    void Xds_Content_Advisory(const Xds_Packet& packet);
    void Derive_Carriage_Code();
    float Parse_Speed_Setting() const;

    std::uint8_t Last_Control_Pair[2] = {0, 0}; // first byte 0: none
    bool Anything_Written = false;
    bool Discontinuity_Seen = false;
    // Not every pair of the carrier reached the decoder (a jump, or a container's finishing that resets a track it
    // did not read to its end): the totals and the end times describe a part of the stream only.
    bool Read_Partly = false;
    bool Pair_Seen_In_Buffer = false;
    // The packets being received, one per start code and type (start code << 8 | type); a packet emptied for its
    // length no longer starts with them and can never be continued or ended.
    std::map<std::uint16_t, Xds_Packet> Xds_Packets;
    std::int32_t Xds_Current = -1;             // key of the packet the data pairs go to, or -1
    std::uint64_t First_Time_Stamp = No_Value; // ns
    std::uint64_t Last_Time_Stamp = No_Value;  // ns
    std::vector<std::size_t> Stream_Slots;     // the service slot of each Text stream, in order
};

} // namespace orbicle
