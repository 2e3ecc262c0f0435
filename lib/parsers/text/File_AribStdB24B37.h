// File_AribStdB24B37: Japanese digital-broadcast closed captions (ARIB STD-B24 caption data groups in PES data
// packets) and their ARIB STD-B37 carriage in ancillary data packets.
//
// Every data group is checked with its CRC-16. Caption management declares the caption languages; each caption
// statement is decoded (an ISO/IEC 2022-style code stream: G0-G3 code sets invoked into GL and GR, single shifts,
// control codes, escapes, CSI sequences and default macros) into the text of its language and sent as one caption
// text event. In the B37 form each block is one ancillary packet whose caption data is a 188-byte transport packet
// for a nested transport-stream parser, whose streams become this parser's.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

// One caption language and the code-set state of its statements, kept across statements.
struct Arib_Caption_Language {
    std::string ISO_639_Language_Code;                       // three characters as received
    std::array<std::uint16_t, 4> G{0x42, 0x4A, 0x30, 0x170}; // final byte of the designation, + 0x100 for DRCS
    std::array<std::uint8_t, 4> G_Width{2, 1, 1, 1};         // bytes per character of each G set
    std::uint8_t GL = 0;                                     // G set invoked into 0x21-0x7E
    std::uint8_t GR = 2;                                     // G set invoked into 0xA1-0xFE
    std::uint8_t Single_Shift = 0;                           // 0 none, else 2 or 3 for the next GL character
    vosk::WideString Text;                                   // of the statement being decoded
};

class File_AribStdB24B37 : public File__Analyze {
public:
    File_AribStdB24B37();
    ~File_AribStdB24B37() override;

    // ---- Set by the creator ----
    bool Ccis_Carrier = false;        // announced by a "CCIS" block in the PES header's private data
    bool Ccis_Header_Pending = false; // the next block fed is the 16-byte CCIS block
    bool B37_Packet_Mode = false;     // each block fed is one ARIB STD-B37 ancillary packet

    // ---- State, readable by the tests ----
    std::uint8_t Caption_Conversion_Type = 255; // from the CCIS block; 255 none
    std::uint8_t Detection_Kind = 255;          // 7 CCIS, 8 B37 in MXF, 9 both, 255 otherwise; set at the first event
    std::vector<Arib_Caption_Language> Languages;
    std::unique_ptr<File__Analyze> Nested_Ts; // B37 form only

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // Decodes a "Texts" data unit from the read position to end (an offset in the element) into the text of the
    // current statement's language.
    void Decode_Data_Unit_Text(std::uint64_t end);

private:
    // The bytes being decoded: the unit's own (Element_Read_Offset follows them) or a default macro's.
    struct Code_Span {
        const std::uint8_t* Data;
        std::size_t Size;
        std::size_t Pos;
        bool In_Unit;
        std::uint64_t Unit_Start; // element offset of Data[0] when In_Unit
    };

    void Read_B37_Packet();
    void Read_Ccis_Header();
    void Read_Caption_Management(std::uint64_t end);
    void Read_Caption_Statement(std::uint64_t end, std::uint8_t data_group_id);
    void Send_Statement(std::uint8_t data_group_id, const vosk::WideString& text);

    // The decoder; each answers false when decoding of the span must end.
    bool Decode_Span(Code_Span& span, unsigned depth);
    bool Read_Control_Code(Code_Span& span, unsigned depth);
    bool Read_Escape(Code_Span& span);
    bool Read_Extended_Control(Code_Span& span);
    bool Write_Character(Code_Span& span, std::uint16_t code_set, std::uint8_t g, std::uint8_t c1, std::uint8_t c2,
                         unsigned depth);
    void Append_Jis_Character(std::uint8_t row, std::uint8_t cell, const char* note = nullptr);
    void Append_Character(char16_t unit, const char* note = nullptr);
    void Advance(Code_Span& span, std::size_t count);
    bool Take_Parameter(Code_Span& span, std::uint8_t& out, const char* name);

    Arib_Caption_Language* Current = nullptr; // the language of the statement being decoded
    std::uint32_t Crc_Of_Element = 0;         // CRC-16 of the element read by the header step
    std::uint8_t Data_Group_Id = 0;
};

// CRC-16 with the polynomial 0x1021, initial value 0, most significant bit first, no final inversion (the CRC of
// ARIB data groups: 0 over a group and its CRC).
std::uint16_t Arib_Crc16(const std::uint8_t* data, std::size_t size);

} // namespace orbicle
