// File_N19: EBU STL subtitle files (EBU Tech 3264).
//
// A 1024-byte General Subtitle Information block (code page, disk format with the frame rate, display standard,
// character table, language, titles, dates, grid size, time code status) and 128-byte Text and Timing Information
// blocks (time codes in and out, vertical position, justification, 112 bytes of text). Each subtitle, the text of
// its blocks joined (extension blocks up to the last one), is drawn into a grid of the file's size and sent as a
// caption text event, after a clearing event when it begins after the previous subtitle ended. With a ParseSpeed
// below 0.5 only the first and the last block are read.
#pragma once

#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"
#include "WideString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbicle {

class File_N19 : public File__Analyze {
public:
    static constexpr std::uint32_t No_Time_Code = 0xFFFFFFFF;
    static constexpr std::uint64_t Gsi_Size = 1024;
    static constexpr std::uint64_t Tti_Size = 128;

    File_N19();
    ~File_N19() override;

    // ---- State, readable by the tests ----
    std::uint8_t Frame_Rate_Code = 99;
    std::uint8_t Character_Table = 255; // 0 ISO 6937, 1 ISO 8859-5, other ISO 8859-1
    std::uint32_t First_Time_In = No_Time_Code;
    std::uint32_t Last_Time_Out = No_Time_Code;
    std::uint16_t Line_Count = 0;
    bool Line_Has_Text = false;
    std::uint16_t Line_Count_Max = 0;
    std::uint64_t Lines_Total = 0;
    std::uint64_t Subtitles_Sent = 0;
    std::uint8_t Row_Count = 0;    // at most 99 (two digits), 23 for teletext
    std::uint8_t Column_Count = 0; // at most 99
    bool Teletext = false;
    // Row_Count rows of Column_Count characters and a final 0.
    std::vector<std::u16string> Grid;
    // The subtitle whose blocks are being read: its number, the time codes, position and justification of its
    // first block, the time code out of its last, and the text of every block.
    struct Pending_Subtitle {
        bool Open = false;
        std::uint16_t Blocks = 0;
        std::uint16_t Number = 0;
        std::uint32_t Time_In = No_Time_Code;
        std::uint32_t Time_Out = No_Time_Code;
        std::uint8_t Vertical_Position = 0;
        std::uint8_t Justification = 0;
        vosk::WideString Text;
    };
    Pending_Subtitle Pending;

    // ---- Overrides ----
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    vosk::Smpte_Timecode Time_Code(std::uint32_t word) const;
    void Send_Subtitle();
    void Send_Caption(const vosk::WideString& text, const vosk::Smpte_Timecode& start,
                      const vosk::Smpte_Timecode& end);
    void Place_Lines(const vosk::WideString& text, std::uint8_t vertical_position, std::uint8_t justification);
};

// The frame rate of a disk format code: F, or (F + 1) / 1.001 for 23, 29, 47 and 59.
double N19_Frame_Rate(std::uint8_t code);
// The language of an LC code (two characters, upper-case hexadecimal); empty when not in the table.
vosk::WideString N19_Language_Name(const std::string& code);
// The character set of a CCT code; empty when the code is not two digits.
vosk::WideString N19_Character_Set_Name(const std::string& code);
// A YYMMDD date as YYYY-MM-DD; empty when it is not a date.
vosk::WideString N19_Date_Text(const std::string& yymmdd);
// Time codes at a frame-rate code: a TCI/TCO word (one binary byte each for hours, minutes, seconds and frames) and
// a TCP text (HHMMSSFF); not valid when out of range. Code 0 counts as 99.
vosk::Smpte_Timecode N19_Timecode_From_Word(std::uint32_t word, std::uint8_t code);
vosk::Smpte_Timecode N19_Timecode_From_Text(const std::string& hhmmssff, std::uint8_t code);

} // namespace orbicle
