// File_Gxf_TimeCode: SMPTE ST 12 time codes handed over by other parsers, in one of three forms: the 4096-byte
// blocks of a GXF time-code track (504 words and their validity bit map), single 8-byte words in big-endian bit
// order (Matroska, VBI lines), or the 16 units of an SMPTE ST 12-2 ancillary time-code packet. It keeps the first
// usable value, lists every value in the library's time-code XML output when that output is on, and describes the
// time code as an Other stream (and, for the GXF form, as the delay of a Video and an Audio stream).
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>

namespace orbicle {

// The frame rate of a GXF frame-rate code (1 = 60 ... 8 = 23.976); 0 for an unknown code.
double Get_Gxf_Frame_Rate(std::uint32_t code);

class File_Gxf_TimeCode : public File__Analyze {
public:
    File_Gxf_TimeCode();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;

    // ---- Settings of the caller ----
    std::uint32_t Frame_Rate_Code = 0xFFFFFFFF; // GXF code; unknown: the frame part of the milliseconds is 0
    std::uint32_t Fields_Per_Frame = 0xFFFFFFFF;
    bool Atc_Form = false;          // one SMPTE ST 12-2 payload of 16 units
    bool Raw_Word_Form = false;     // one 8-byte word, big-endian bit order
    bool Other_Stream_Only = false; // only the Other stream is described
    std::string Format_Name;        // "Format" of the Other stream
    std::string Dump_Id;            // identifier in the time-code XML output; empty: numbered at the first value

    // ---- Results ----
    std::int64_t First_Milliseconds = -1; // -1: no usable time code yet
    std::string First_Text;               // HH:MM:SS:FF, ";" before the frames for drop-frame counting
    std::string Atc_Payload_Type;         // of the last ancillary payload: "ATC_LTC", "ATC_VITC1", "ATC_VITC2" or ""

    static constexpr std::uint64_t Gxf_Block_Size = 4096;
    static constexpr std::uint32_t Gxf_Words_Per_Block = 504;

private:
    // One word in the GXF layout (the 64-bit ST 12 word, little-endian bytes): decoded, traced, kept and dumped.
    void Read_Word(const std::uint8_t word[8]);
    void Dump_Word(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds, std::uint32_t frames,
                   bool drop_frame);
};

} // namespace orbicle
