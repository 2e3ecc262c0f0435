// Event records: the binary records that the library hands to the embedding program's callback.
//
// A record begins with a 32-bit event code; most records (those of 312 bytes or more, except the 24-byte DV frame
// record) then carry the common head below, followed by the payload of their event. The layout crosses the
// library's boundary and is fixed: integers little-endian at fixed offsets, pointers 8 bytes wide, "wide" texts
// as 16-bit code units. All ones in a 64-bit field means "unknown". The layouts are checked at compile time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orbicle {

static_assert(std::endian::native == std::endian::little, "event records are little-endian");
static_assert(sizeof(void*) == 8, "event records hold 8-byte pointers");

// Event code: parser identifier in bits 31-24 (0 for the library's general events, else the format code of the
// parser that defines the event, 3 for DV), event identifier in bits 23-8, record layout version in bits 7-0.
using Event_Code = std::uint32_t;

constexpr Event_Code Make_Event_Code(std::uint8_t parser, std::uint16_t event, std::uint8_t version) {
    return static_cast<Event_Code>(parser) << 24 | static_cast<Event_Code>(event) << 8 | version;
}
constexpr std::uint8_t Event_Parser_Of(Event_Code code) {
    return static_cast<std::uint8_t>(code >> 24);
}
constexpr std::uint16_t Event_Id_Of(Event_Code code) {
    return static_cast<std::uint16_t>(code >> 8);
}
constexpr std::uint8_t Event_Version_Of(Event_Code code) {
    return static_cast<std::uint8_t>(code);
}

// The receiver of the records: (record, record size in bytes, user handle). Called synchronously, from inside the
// library call that produced the event; the record and what its pointers designate live only during the call.
using Event_Callback_Function = void (*)(const unsigned char* record, std::uint64_t size, std::uint64_t user_handle);

// "Unknown" in the 64-bit fields of a record.
inline constexpr std::uint64_t Event_Value_Unknown = ~std::uint64_t(0);

// ---- Event codes and the sizes of their records ----
inline constexpr Event_Code Event_Code_Log = 0x000F0000; // a log message
inline constexpr std::uint64_t Event_Size_Log = 352;
inline constexpr Event_Code Event_Code_File_Missing = 0x001F0100; // a file of a sequence or a reference is missing
inline constexpr std::uint64_t Event_Size_File_Missing = 344;
inline constexpr Event_Code Event_Code_File_Start = 0x00700100; // a source starts
inline constexpr std::uint64_t Event_Size_File_Start = 336;
inline constexpr Event_Code Event_Code_File_End = 0x00700200; // parsing of a source ends
inline constexpr std::uint64_t Event_Size_File_End = 344;
inline constexpr Event_Code Event_Code_Parser_Selected = 0x00700300; // a top-level parser accepted the source
inline constexpr std::uint64_t Event_Size_Parser_Selected = 328;
inline constexpr Event_Code Event_Code_Goto_Request = 0x00700400; // head only; the stream offset is the target
inline constexpr std::uint64_t Event_Size_Goto_Request = 312;
inline constexpr Event_Code Event_Code_Start_At_Offset = 0x00700500; // head only; the stream offset is the start
inline constexpr std::uint64_t Event_Size_Start_At_Offset = 312;
inline constexpr Event_Code Event_Code_File_Change = 0x00700600; // the next file of a sequence or a reference opens
inline constexpr std::uint64_t Event_Size_File_Change = 344;
inline constexpr Event_Code Event_Code_Reference_Event = 0x00700700; // head only, from the referenced-files helper
inline constexpr std::uint64_t Event_Size_Reference_Event = 312;
inline constexpr Event_Code Event_Code_Growing_Wait_Begin = 0x00700800; // waiting for a growing file begins
inline constexpr std::uint64_t Event_Size_Growing_Wait_Begin = 320;
inline constexpr Event_Code Event_Code_Growing_Wait_End = 0x00700900; // waiting for a growing file ends
inline constexpr std::uint64_t Event_Size_Growing_Wait_End = 336;
// Demux data; bits 31-24 carry the format code of the deepest stream-id level when the depth is not 0.
inline constexpr Event_Code Event_Code_Demux = 0x00AF0004;
inline constexpr std::uint64_t Event_Size_Demux = 384;
inline constexpr Event_Code Event_Code_Caption = 0x00AF0100; // caption text and character grid
inline constexpr std::uint64_t Event_Size_Caption = 352;
inline constexpr Event_Code Event_Code_Transfer = 0x00AF0200; // URL reader transfer
inline constexpr std::uint64_t Event_Size_Transfer = 328;
inline constexpr Event_Code Event_Code_Attachment = 0x00AF0400; // Matroska attachment
inline constexpr std::uint64_t Event_Size_Attachment = 360;
inline constexpr Event_Code Event_Code_Video_Frame = 0x01780100; // MPEG-4 Visual, AVC, MPEG video, VC-1
inline constexpr std::uint64_t Event_Size_Video_Frame = 344;
inline constexpr Event_Code Event_Code_DvDif_Frame = 0x03B00100; // one DV frame; no common head
inline constexpr std::uint64_t Event_Size_DvDif_Frame = 24;
inline constexpr Event_Code Event_Code_DvDif_Frame_Counts = 0x03B00101; // per-frame counters
inline constexpr std::uint64_t Event_Size_DvDif_Frame_Counts = 416;
inline constexpr Event_Code Event_Code_DvDif_Stream_Info = 0x03B00200; // stream description
inline constexpr std::uint64_t Event_Size_DvDif_Stream_Info = 376;
inline constexpr Event_Code Event_Code_Cea608_Caption = 0xF0A00000;
inline constexpr std::uint64_t Event_Size_Cea608_Caption = 1792;
inline constexpr Event_Code Event_Code_Cea708_Caption = 0xF2A00000;
inline constexpr std::uint64_t Event_Size_Cea708_Caption = 3224;
inline constexpr Event_Code Event_Code_Cea708_Caption_Text = 0xF2A00100;
inline constexpr std::uint64_t Event_Size_Cea708_Caption_Text = 1792;

// Event identifiers (bits 23-8) that the sender tells apart whatever the parser byte.
inline constexpr std::uint16_t Event_Id_Demux = 0xAF00;
inline constexpr std::uint16_t Event_Id_Caption = 0xAF01;
inline constexpr std::uint16_t Event_Id_DvDif_Frame = 0xB001;
inline constexpr std::uint16_t Event_Id_DvDif_Stream_Info = 0xB002;

// ---- The common head ----
inline constexpr std::size_t Event_Stream_Id_Levels = 16;
// Values of Stream_Id_Widths beside 1 to 16 hexadecimal digits.
inline constexpr std::uint8_t Stream_Id_Width_None = 0;
inline constexpr std::uint8_t Stream_Id_Width_Code4 = 17; // the id is a four-character code
// Values of Stream_Id_Formats that the sender tests.
inline constexpr std::uint8_t Stream_Format_MpegTs = 1;
inline constexpr std::uint8_t Stream_Format_MpegPs = 2;
inline constexpr std::uint8_t Stream_Format_DvDif = 3;

struct Event_Record_Header {
    Event_Code Code;
    std::uint32_t Reserved;                                 // zero, or all ones in records pre-filled with 0xFF
    std::uint64_t Record_Size;                              // the same value as the callback's size argument
    std::uint64_t Stream_Id_Depth;                          // valid levels in the three arrays (0 to 16)
    std::uint64_t Stream_Ids[Event_Stream_Id_Levels];       // level 0 (the outermost parser) first
    std::uint8_t Stream_Id_Widths[Event_Stream_Id_Levels];  // hexadecimal digits in demux file names, or 17
    std::uint8_t Stream_Id_Formats[Event_Stream_Id_Levels]; // parser format code of each level
    std::uint64_t Stream_Offset;                            // source position of the producer's read point
    std::uint64_t Frame_Number;                             // counted from the start of the source
    std::uint64_t PCR;                                      // nanoseconds
    std::uint64_t PTS;                                      // nanoseconds
    std::uint64_t DTS;                                      // nanoseconds; the PTS when the DTS is unknown
    std::uint64_t Duration;                                 // nanoseconds
    std::uint64_t Frame_Number_Further;                     // shifted like Frame_Number; no writer sets it
    std::uint8_t Reserved_Tail[72];
};

static_assert(sizeof(Event_Record_Header) == 312);
static_assert(offsetof(Event_Record_Header, Code) == 0);
static_assert(offsetof(Event_Record_Header, Reserved) == 4);
static_assert(offsetof(Event_Record_Header, Record_Size) == 8);
static_assert(offsetof(Event_Record_Header, Stream_Id_Depth) == 16);
static_assert(offsetof(Event_Record_Header, Stream_Ids) == 24);
static_assert(offsetof(Event_Record_Header, Stream_Id_Widths) == 152);
static_assert(offsetof(Event_Record_Header, Stream_Id_Formats) == 168);
static_assert(offsetof(Event_Record_Header, Stream_Offset) == 184);
static_assert(offsetof(Event_Record_Header, Frame_Number) == 192);
static_assert(offsetof(Event_Record_Header, PCR) == 200);
static_assert(offsetof(Event_Record_Header, PTS) == 208);
static_assert(offsetof(Event_Record_Header, DTS) == 216);
static_assert(offsetof(Event_Record_Header, Duration) == 224);
static_assert(offsetof(Event_Record_Header, Frame_Number_Further) == 232);
static_assert(offsetof(Event_Record_Header, Reserved_Tail) == 240);

// The head of the general events that the configuration and the readers send: 312 bytes of 0xFF, then the code,
// the size and a stream-id depth of 0. The record must hold at least 312 bytes.
inline void Init_General_Event_Header(void* record, Event_Code code, std::uint64_t size) {
    auto* bytes = static_cast<unsigned char*>(record);
    const std::uint64_t depth = 0;
    std::memset(bytes, 0xFF, sizeof(Event_Record_Header));
    std::memcpy(bytes + offsetof(Event_Record_Header, Code), &code, sizeof code);
    std::memcpy(bytes + offsetof(Event_Record_Header, Record_Size), &size, sizeof size);
    std::memcpy(bytes + offsetof(Event_Record_Header, Stream_Id_Depth), &depth, sizeof depth);
}

// ---- Records of the general events ----

// Log_Event (0x000F0000).
struct Log_Event_Record {
    Event_Record_Header Header;
    std::uint8_t Kind;          // 0xC0 from every writer
    std::uint8_t Severity;      // 0xFF from every writer
    std::uint16_t Reserved1;    // all ones
    std::uint32_t Message_Code; // 0, or the reader's own code (0xF0F00101 "File read error", ...)
    std::uint32_t Reserved2;    // all ones
    std::uint8_t Reserved3[12]; // ignored by receivers
    const char16_t* Message_Wide;
    const char* Message_Local; // in the local character set
};
static_assert(sizeof(Log_Event_Record) == Event_Size_Log);
static_assert(offsetof(Log_Event_Record, Kind) == 312);
static_assert(offsetof(Log_Event_Record, Severity) == 313);
static_assert(offsetof(Log_Event_Record, Reserved1) == 314);
static_assert(offsetof(Log_Event_Record, Message_Code) == 316);
static_assert(offsetof(Log_Event_Record, Reserved2) == 320);
static_assert(offsetof(Log_Event_Record, Message_Wide) == 336);
static_assert(offsetof(Log_Event_Record, Message_Local) == 344);

// File_Change_Event (0x00700600) and File_Missing_Event (0x001F0100); texts null-terminated.
struct File_Name_Event_Record {
    Event_Record_Header Header;
    const char* Short_Name_Utf8;
    const char16_t* Short_Name_Wide;
    const char* Full_Name_Utf8;     // null in a missing-reference event
    const char16_t* Full_Name_Wide; // null in a missing-reference event
};
static_assert(sizeof(File_Name_Event_Record) == Event_Size_File_Change);
static_assert(sizeof(File_Name_Event_Record) == Event_Size_File_Missing);
static_assert(offsetof(File_Name_Event_Record, Short_Name_Utf8) == 312);
static_assert(offsetof(File_Name_Event_Record, Short_Name_Wide) == 320);
static_assert(offsetof(File_Name_Event_Record, Full_Name_Utf8) == 328);
static_assert(offsetof(File_Name_Event_Record, Full_Name_Wide) == 336);

// Growing-file wait begins (0x00700800).
struct Growing_Wait_Begin_Record {
    Event_Record_Header Header;
    double Delay_Seconds; // the configured delay
};
static_assert(sizeof(Growing_Wait_Begin_Record) == Event_Size_Growing_Wait_Begin);
static_assert(offsetof(Growing_Wait_Begin_Record, Delay_Seconds) == 312);

// Growing-file wait ends (0x00700900).
struct Growing_Wait_End_Record {
    Event_Record_Header Header;
    double Delay_Seconds;
    double Waited_Seconds;
    std::uint8_t Timed_Out; // 1 when the wait ran out
    std::uint8_t Reserved[7];
};
static_assert(sizeof(Growing_Wait_End_Record) == Event_Size_Growing_Wait_End);
static_assert(offsetof(Growing_Wait_End_Record, Delay_Seconds) == 312);
static_assert(offsetof(Growing_Wait_End_Record, Waited_Seconds) == 320);
static_assert(offsetof(Growing_Wait_End_Record, Timed_Out) == 328);

// Demux_Event (0x00AF0004 with the parser byte of the deepest level): one block of demultiplexed data.
struct Demux_Event_Record {
    Event_Record_Header Header;
    std::uint8_t Content_Type; // 0 stream data, 1 MPEG-PS specific, 2 decoder initialisation data
    std::uint8_t Reserved[7];
    std::uint64_t Data_Size;
    const std::uint8_t* Data;
    std::uint64_t Frame_Flag;            // 1 when the block ends a frame
    std::uint64_t Offset_Count;          // entries in each of the two tables
    const std::uint64_t* Source_Offsets; // source position of each piece, or null
    const std::uint64_t* Buffer_Offsets; // position of each piece in the parser's buffer, or null
    std::uint64_t Raw_Size;              // bytes the data was made from, 0 when none are held
    const std::uint8_t* Raw_Data;        // those bytes, or null
};
static_assert(sizeof(Demux_Event_Record) == Event_Size_Demux);
static_assert(offsetof(Demux_Event_Record, Content_Type) == 312);
static_assert(offsetof(Demux_Event_Record, Data_Size) == 320);
static_assert(offsetof(Demux_Event_Record, Data) == 328);
static_assert(offsetof(Demux_Event_Record, Frame_Flag) == 336);
static_assert(offsetof(Demux_Event_Record, Offset_Count) == 344);
static_assert(offsetof(Demux_Event_Record, Source_Offsets) == 352);
static_assert(offsetof(Demux_Event_Record, Buffer_Offsets) == 360);
static_assert(offsetof(Demux_Event_Record, Raw_Size) == 368);
static_assert(offsetof(Demux_Event_Record, Raw_Data) == 376);

// Caption text event (0x00AF0100): what a text-caption parser (teletext, EBU STL, SubRip/WebVTT, TTML, ARIB) shows
// and when. The text and the grid belong to the sender and live only during the call; the event sender copies them
// when it holds a record back.
struct Caption_Text_Event {
    Event_Record_Header Header;
    const char16_t* Content;    // null-terminated, lines joined by CR LF; empty (never null) when the screen clears
    std::uint8_t Text_Flags;    // 1: a WebVTT cue
    std::uint8_t Carriage_Code; // how the caption stream reached its parser; 255 not given
    std::uint8_t Service_Code;  // low byte of the element code (TTML, ARIB); 255 not given
    std::uint8_t Reserved1;
    std::uint32_t Row_Count;    // 0: no grid
    std::uint32_t Column_Count; // 0: no grid
    std::uint32_t Reserved2;
    const char16_t* const* Row_Values;         // Row_Count rows of Column_Count units; null: no grid
    const std::uint8_t* const* Row_Attributes; // Row_Count rows of Column_Count bytes; null from every sender
};
static_assert(sizeof(Caption_Text_Event) == Event_Size_Caption);
static_assert(offsetof(Caption_Text_Event, Content) == 312);
static_assert(offsetof(Caption_Text_Event, Text_Flags) == 320);
static_assert(offsetof(Caption_Text_Event, Carriage_Code) == 321);
static_assert(offsetof(Caption_Text_Event, Service_Code) == 322);
static_assert(offsetof(Caption_Text_Event, Row_Count) == 324);
static_assert(offsetof(Caption_Text_Event, Column_Count) == 328);
static_assert(offsetof(Caption_Text_Event, Row_Values) == 336);
static_assert(offsetof(Caption_Text_Event, Row_Attributes) == 344);

// Video_Frame_Event (0x01780100): one record per picture of the video parsers (MPEG video, MPEG-4 Visual, VC-1, AVC).
struct Video_Frame_Event_Record {
    Event_Record_Header Header;
    std::uint64_t Field_Count; // the parser's count of fields so far
    std::uint64_t Slice_Info;  // AVC: first_mb_in_slice (all ones when the slice header is not usable); others 0
    std::uint8_t Picture_Type; // AVC: the slice-type class 0, 1, 2 or 255; others: 0 I, 1 P, 2 B, 0xFF other
    std::uint8_t Reserved1[7]; // zero
    std::uint64_t Reserved2;   // zero
};
static_assert(sizeof(Video_Frame_Event_Record) == Event_Size_Video_Frame);
static_assert(offsetof(Video_Frame_Event_Record, Field_Count) == 312);
static_assert(offsetof(Video_Frame_Event_Record, Slice_Info) == 320);
static_assert(offsetof(Video_Frame_Event_Record, Picture_Type) == 328);
static_assert(offsetof(Video_Frame_Event_Record, Reserved2) == 336);

// Pointer fields of the DV analysis records that the sender copies when it holds one back (the records themselves
// belong to the DV analysis). Each block designated at a "block" offset begins with its length in bytes, 64-bit.
inline constexpr std::size_t DvDif_Frame_Error_Text_Offset = 16;    // 24-byte frame record: byte string
inline constexpr std::size_t DvDif_Frame_Counts_Text_Offset = 328;  // 416-byte counts record: byte string
inline constexpr std::size_t DvDif_Frame_Counts_Block_Offset = 408; // 416-byte counts record: block
inline constexpr std::size_t DvDif_Stream_Info_Block_Offset = 368;  // 376-byte stream record: block

} // namespace orbicle
