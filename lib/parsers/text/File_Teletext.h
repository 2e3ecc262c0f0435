// File_Teletext: EBU teletext packets.
//
// Raw form: lines of 45 bytes (clock run-in 0x55 0x55, framing code 0x27, a Hamming 8/4 packet address and 40 data
// bytes; packet 0 is a page header whose 8 Hamming bytes give the page number, the sub-code and the control bits
// C4 to C14). DVB form: each buffer is one PES data field whose data units of id 3 carry a line with the bits of
// every byte reversed; those lines go to an inner parser. Every page seen keeps 26 rows of 40 characters; a page
// changed by its rows is sent as one caption text event when the next page header arrives. At the end every page
// becomes a stream (subtitle pages Text, other pages Other), or, when the carrier described its pages, one stream
// per described page.
#pragma once

#include "framework/File__Analyze.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace orbicle {

struct Teletext_Page {
    static constexpr std::size_t Row_Count = 26;
    static constexpr std::size_t Column_Count = 40;

    Teletext_Page();

    std::array<std::array<char16_t, Column_Count>, Row_Count> Rows;
    bool Subtitle = false; // a page header of this page had C6
};

class File_Teletext : public File__Analyze {
public:
    // Control flags of the last page header.
    static constexpr std::uint16_t Flag_Erase_Page = 0x10;           // C4
    static constexpr std::uint16_t Flag_Newsflash = 0x20;            // C5
    static constexpr std::uint16_t Flag_Subtitle = 0x40;             // C6
    static constexpr std::uint16_t Flag_Suppress_Header = 0x80;      // C7
    static constexpr std::uint16_t Flag_Update_Indicator = 0x100;    // C8
    static constexpr std::uint16_t Flag_Interrupted_Sequence = 0x200; // C9
    static constexpr std::uint16_t Flag_Inhibit_Display = 0x400;     // C10
    static constexpr std::uint16_t Flag_Magazine_Serial = 0x800;     // C11
    static constexpr std::uint8_t No_Page = 255;

    File_Teletext();
    ~File_Teletext() override;

    // ---- Set by the creator ----
    bool Dvb_Form = false; // each buffer is one PES data field

    // ---- State, readable by the tests ----
    // Keyed by magazine x 256 + page number: at most 8 x 256 pages.
    std::map<std::uint16_t, Teletext_Page> Pages;
    std::unique_ptr<File_Teletext> Inner;
    std::uint8_t Magazine = 0;       // 1 to 8 (magazine 0 is 8)
    std::uint8_t Packet_Number = 0;  // 0 to 31
    std::uint8_t Page_Number = No_Page;
    std::uint16_t Sub_Code = 0x3F7F;
    std::uint16_t Control_Flags = 0;
    std::uint8_t National_Subset = 0; // C12 x 4 + C13 x 2 + C14
    std::uint16_t Pending_Page = 0;   // 0: none

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    std::uint16_t Page_Key() const { return static_cast<std::uint16_t>(Magazine * 256 + Page_Number); }
    void Send_Page(std::uint16_t key);
    void Parse_Data_Field();
};

// The character a teletext byte (parity removed) shows in a national option subset.
char16_t Teletext_Character(std::uint8_t byte, std::uint8_t subset);

} // namespace orbicle
