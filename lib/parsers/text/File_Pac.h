// File_Pac: PAC subtitle files.
//
// A 20-byte signature (0x01 and nineteen 0x00), then packets: a 14-byte header (type, frame number, sub-type, start
// and end time codes as HHMM and SSFF, content length) and lines of text that begin with 0xFE, with 0x1F escapes
// for attributes, UTF-8 runs and 16-bit runs. An information packet ("LANG: RUS") selects a code page. The packet
// sequence is checked until the parser is sure of the format; the streams are described at the end (no events).
#pragma once

#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"
#include "WideString.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orbicle {

class File_Pac : public File__Analyze {
public:
    static constexpr std::uint8_t Code_Page_None = 0;
    static constexpr std::uint8_t Code_Page_Rus = 1;
    static constexpr std::uint8_t Code_Page_Grk = 2;

    File_Pac();
    ~File_Pac() override;

    // ---- State, readable by the tests ----
    std::uint64_t Special_Packets = 0; // information and FRAME packets
    std::uint64_t Text_Packets = 0;
    std::uint64_t Empty_Packets = 0;
    std::uint64_t Lines_Total = 0;
    std::uint64_t Lines_Max = 0;      // of one packet
    std::uint64_t Characters_Max = 0; // visible characters of one line
    std::uint64_t Ascii_Runs = 0, Byte_Runs = 0, Utf8_Runs = 0, Wide_Runs = 0;
    std::uint8_t Largest_Frame = 0;
    std::uint8_t Code_Page = Code_Page_None;
    std::uint64_t First_Frame = 0; // of the FRAME packet; 0 none
    vosk::Smpte_Timecode First_Start, Current_Start, Current_End, First_Displayed_Start, Last_Displayed_End,
        Frame_Time_Code;

    // ---- Overrides ----
    void Declare_Streams() override;
    void Conclude_Streams() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // Reads HHMM and SSFF (16-bit little-endian each) as a time code at frame maximum 99.
    vosk::Smpte_Timecode Pac_Read_Timecode(const char* name);

private:
    std::uint8_t Packet_Type = 0;
    std::uint16_t Packet_Frame = 0;
    std::uint16_t Content_Length = 0;
    vosk::Smpte_Timecode Packet_Start, Packet_End;

    void Read_Runs(std::vector<vosk::WideString>& lines, bool& line_marker_missing);
    bool Read_Information(std::vector<vosk::WideString>& lines);
};

// The table of a code page (Code_Page_Rus, Code_Page_Grk), indexed by character - 32; 0 leaves a character as it is.
const std::array<char16_t, 224>& Pac_Code_Page_Table(std::uint8_t code_page);
// Maps each character through the table; characters outside it stay.
void Pac_Map_Code_Page(vosk::WideString& text, const std::array<char16_t, 224>& table);

} // namespace orbicle
