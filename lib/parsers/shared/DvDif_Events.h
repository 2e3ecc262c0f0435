// The three records that the DV error analysis sends for every analysed frame, in this order: the stream
// description, the per-frame counters and the compact per-frame status. The DAT parser sends the first two for
// every DAT frame, with item lists of its own. Plain records in native (little-endian)
// byte order, zero-filled before their fields are set; pointers are 8 bytes wide and valid only during the
// callback that receives them.
#pragma once

#include "config/Event_Records.h"

#include <cstddef>
#include <cstdint>

namespace orbicle {

// Bits of the time code word (offset 4 of DvDif_Frame_Event).
inline constexpr std::uint32_t DvDif_Timecode_None = 0x07FFFF3F;
inline constexpr std::uint32_t DvDif_Timecode_Drop_Frame = 0x80;
inline constexpr std::uint32_t DvDif_Timecode_Not_Consecutive = 1u << 30;
inline constexpr std::uint32_t DvDif_Timecode_Repeated = 1u << 31;

// Bits of the recorded date/time word (offset 8): year in bits 17-23 (127 none), seconds of the day in bits 0-16
// (0x1FFFF none).
inline constexpr std::uint32_t DvDif_Date_None = 0xFE0000;
inline constexpr std::uint32_t DvDif_Time_None = 0x1FFFF;
inline constexpr std::uint32_t DvDif_Date_Time_Not_Consecutive = 1u << 30;
inline constexpr std::uint32_t DvDif_Recording_Start = 1u << 29;
inline constexpr std::uint32_t DvDif_Recording_End = 1u << 28;

// The month/day/frames word (offset 12): month << 12 | day << 7 | frames (7 bits). No date: 0xFF00 in place of
// month and day; no frames: 127.
inline constexpr unsigned DvDif_Month_Shift = 12;
inline constexpr unsigned DvDif_Day_Shift = 7;
inline constexpr std::uint16_t DvDif_Month_Day_None = 0xFF00;
inline constexpr std::uint16_t DvDif_Frames_None = 0x7F;
// The second layout (offset 376 of the counts record): month << 12 | day << 6 | frames (6 bits).
inline constexpr unsigned DvDif_Day_Shift_2 = 6;
inline constexpr std::uint16_t DvDif_Month_Day_None_2 = 0xF7C0;
inline constexpr std::uint16_t DvDif_Frames_None_2 = 0x3F;

// Bits of the arbitrary-bit byte (offset 14).
inline constexpr std::uint8_t DvDif_Arb_Present = 0x10;
inline constexpr std::uint8_t DvDif_Arb_Not_Consecutive = 0x40;
inline constexpr std::uint8_t DvDif_Arb_Repeated = 0x80;

// Bits of the flags word (offset 372 of the counts record).
inline constexpr std::uint32_t DvDif_Flag_No_Subcode_Pack = 1u << 0;
inline constexpr std::uint32_t DvDif_Flag_No_Vaux_Pack = 1u << 1;
inline constexpr std::uint32_t DvDif_Flag_No_Aaux_Pack = 1u << 2;
inline constexpr std::uint32_t DvDif_Flag_Full_Frame_Sta = 1u << 3;
inline constexpr std::uint32_t DvDif_Flag_Audio_Threshold = 1u << 4;
inline constexpr std::uint32_t DvDif_Flag_Vaux_Source_Missing = 1u << 5;
inline constexpr std::uint32_t DvDif_Flag_Aaux_Source_Missing = 1u << 6;

// Bits of the direction flags (offset 404 of the counts record).
inline constexpr std::uint32_t DvDif_Direction_Date_Time_Back = 1u << 0;
inline constexpr std::uint32_t DvDif_Direction_Timecode_Back = 1u << 1;
inline constexpr std::uint32_t DvDif_Direction_Arb_Below = 1u << 2;

// Item types of the extra-data block (offset 408 of the counts record).
inline constexpr std::uint8_t DvDif_Extra_Audio_Values = 1;
inline constexpr std::uint8_t DvDif_Extra_Speed_Bytes = 2;

// Item types of the DAT parser's item lists (a 64-bit byte count, then items of an 8-bit value length, an 8-bit type
// and the value): in the stream record (offset 368) the emphasis code (1 byte) and the program number (16 bits,
// little-endian); in the counts record (offset 408) one time code per subcode slot (the time code word, a 32-bit
// zero, the kind: 0 program, 1 absolute, 2 running time).
inline constexpr std::uint8_t Dat_Item_Emphasis = 1;
inline constexpr std::uint8_t Dat_Item_Program_Number = 2;
inline constexpr std::uint8_t Dat_Item_Time_Code = 3;

// DvDif_Frame_Event: the compact per-frame status, without the common head.
struct DvDif_Frame_Event {
    Event_Code Code;                       // Event_Code_DvDif_Frame
    std::uint32_t Timecode_Word;           // seconds of the day << 8 | frames, drop frame bit 7, R bit 31, N bit 30
    std::uint32_t Recorded_Date_Time_Word; // year << 17 | seconds of the day, N bit 30, S bit 29, E bit 28
    std::uint16_t Month_Day_Frames;        // month << 12 | day << 7 | frames
    std::uint8_t Arbitrary_Bits;           // value in bits 0-3, present bit 4, N bit 6, R bit 7
    std::uint8_t Level;                    // 3, 5, 9 or 10
    const char* Error_Text;                // zero-terminated, local code page (ASCII), or null
};
static_assert(sizeof(DvDif_Frame_Event) == Event_Size_DvDif_Frame);
static_assert(offsetof(DvDif_Frame_Event, Code) == 0);
static_assert(offsetof(DvDif_Frame_Event, Timecode_Word) == 4);
static_assert(offsetof(DvDif_Frame_Event, Recorded_Date_Time_Word) == 8);
static_assert(offsetof(DvDif_Frame_Event, Month_Day_Frames) == 12);
static_assert(offsetof(DvDif_Frame_Event, Arbitrary_Bits) == 14);
static_assert(offsetof(DvDif_Frame_Event, Level) == 15);
static_assert(offsetof(DvDif_Frame_Event, Error_Text) == DvDif_Frame_Error_Text_Offset);

// DvDif_Frame_Counts_Event: everything the analysis knows about one frame. The head's stream offset is the file
// offset of the frame's header block and its frame number the analysis frame number.
struct DvDif_Frame_Counts_Event {
    Event_Record_Header Header;
    std::uint32_t Timecode_Word;
    std::uint32_t Recorded_Date_Time_Word;
    std::uint16_t Month_Day_Frames;
    std::uint8_t Arbitrary_Bits;
    std::uint8_t Level;
    std::uint8_t Reserved1[4];
    const char* Error_Text;
    std::uint64_t Sta_Table_Size;       // 256, or 0 when the frame had no counted video block
    const std::uint64_t* Sta_Table;     // concealed video blocks per (DIF sequence x 16 + STA)
    std::uint64_t Audio_Table_Size;     // 16, or 0 when the frame had no erroneous audio block
    const std::uint64_t* Audio_Table;   // erroneous audio blocks per DIF sequence, both channels summed
    std::uint32_t Caption_Parity_Error; // 1 when a caption byte of even parity was seen
    std::uint32_t Flags;                // DvDif_Flag_*
    std::uint16_t Month_Day_Frames_2;   // month << 12 | day << 6 | frames (6 bits)
    std::uint8_t Reserved2[6];
    std::uint64_t Blocks_Per_Frame;   // entries of Block_Status
    const std::uint8_t* Block_Status; // per block position: 0 not seen, 1 clean, 2 error
    std::uint32_t Track_Word;         // absolute track number of the frame and its flags
    std::uint32_t Direction_Flags;    // DvDif_Direction_*
    const std::uint8_t* Extra_Data;   // null, or a 64-bit byte count followed by that many bytes of items
};
static_assert(sizeof(DvDif_Frame_Counts_Event) == Event_Size_DvDif_Frame_Counts);
static_assert(offsetof(DvDif_Frame_Counts_Event, Timecode_Word) == 312);
static_assert(offsetof(DvDif_Frame_Counts_Event, Recorded_Date_Time_Word) == 316);
static_assert(offsetof(DvDif_Frame_Counts_Event, Month_Day_Frames) == 320);
static_assert(offsetof(DvDif_Frame_Counts_Event, Arbitrary_Bits) == 322);
static_assert(offsetof(DvDif_Frame_Counts_Event, Level) == 323);
static_assert(offsetof(DvDif_Frame_Counts_Event, Reserved1) == 324);
static_assert(offsetof(DvDif_Frame_Counts_Event, Error_Text) == DvDif_Frame_Counts_Text_Offset);
static_assert(offsetof(DvDif_Frame_Counts_Event, Sta_Table_Size) == 336);
static_assert(offsetof(DvDif_Frame_Counts_Event, Sta_Table) == 344);
static_assert(offsetof(DvDif_Frame_Counts_Event, Audio_Table_Size) == 352);
static_assert(offsetof(DvDif_Frame_Counts_Event, Audio_Table) == 360);
static_assert(offsetof(DvDif_Frame_Counts_Event, Caption_Parity_Error) == 368);
static_assert(offsetof(DvDif_Frame_Counts_Event, Flags) == 372);
static_assert(offsetof(DvDif_Frame_Counts_Event, Month_Day_Frames_2) == 376);
static_assert(offsetof(DvDif_Frame_Counts_Event, Reserved2) == 378);
static_assert(offsetof(DvDif_Frame_Counts_Event, Blocks_Per_Frame) == 384);
static_assert(offsetof(DvDif_Frame_Counts_Event, Block_Status) == 392);
static_assert(offsetof(DvDif_Frame_Counts_Event, Track_Word) == 400);
static_assert(offsetof(DvDif_Frame_Counts_Event, Direction_Flags) == 404);
static_assert(offsetof(DvDif_Frame_Counts_Event, Extra_Data) == DvDif_Frame_Counts_Block_Offset);

// DvDif_Stream_Info_Event: what the stream is, sent with every frame.
struct DvDif_Stream_Info_Event {
    Event_Record_Header Header;
    std::uint32_t Width;
    std::uint32_t Height;
    std::int32_t Chroma_Subsampling; // -1 none, 0 4:1:1, 1 4:2:0, 2 4:2:2
    std::int32_t Reserved1;          // always -1
    std::uint32_t Aspect_Ratio_Numerator;
    std::uint32_t Aspect_Ratio_Denominator;
    std::uint32_t Frame_Rate_Numerator;
    std::uint32_t Frame_Rate_Denominator;
    std::uint32_t Audio_Sampling_Rate;
    std::uint32_t Audio_Rate_Present;
    std::uint32_t Audio_Channels;
    std::uint32_t Audio_Bits_Per_Sample;
    std::uint32_t Closed_Captions; // 1 when a closed-caption pack was seen since the previous record
    std::uint8_t Reserved2[12];
};
static_assert(sizeof(DvDif_Stream_Info_Event) == Event_Size_DvDif_Stream_Info);
static_assert(offsetof(DvDif_Stream_Info_Event, Width) == 312);
static_assert(offsetof(DvDif_Stream_Info_Event, Height) == 316);
static_assert(offsetof(DvDif_Stream_Info_Event, Chroma_Subsampling) == 320);
static_assert(offsetof(DvDif_Stream_Info_Event, Reserved1) == 324);
static_assert(offsetof(DvDif_Stream_Info_Event, Aspect_Ratio_Numerator) == 328);
static_assert(offsetof(DvDif_Stream_Info_Event, Aspect_Ratio_Denominator) == 332);
static_assert(offsetof(DvDif_Stream_Info_Event, Frame_Rate_Numerator) == 336);
static_assert(offsetof(DvDif_Stream_Info_Event, Frame_Rate_Denominator) == 340);
static_assert(offsetof(DvDif_Stream_Info_Event, Audio_Sampling_Rate) == 344);
static_assert(offsetof(DvDif_Stream_Info_Event, Audio_Rate_Present) == 348);
static_assert(offsetof(DvDif_Stream_Info_Event, Audio_Channels) == 352);
static_assert(offsetof(DvDif_Stream_Info_Event, Audio_Bits_Per_Sample) == 356);
static_assert(offsetof(DvDif_Stream_Info_Event, Closed_Captions) == 360);
static_assert(offsetof(DvDif_Stream_Info_Event, Reserved2) == 364);
// The event sender treats offset 368 of this record as an optional block pointer; the DV analysis leaves it null.
static_assert(offsetof(DvDif_Stream_Info_Event, Reserved2) + 4 == DvDif_Stream_Info_Block_Offset);

} // namespace orbicle
