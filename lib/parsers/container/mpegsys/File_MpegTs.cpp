// Transport-stream parser: variants, the refusal of other containers, synchronisation on 16 packets, the packet
// header and the hand-over of each packet's payload (ISO/IEC 13818-1 2.4.3).
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint8_t Sync_Byte = 0x47;
constexpr std::uint64_t Sync_Packets = 16; // packets in a row that make a synchronisation
constexpr std::uint64_t Ts_Packet = 188;

} // namespace

File_MpegTs::File_MpegTs() {
    Parser_Label = "MpegTs";
    Stream_Id_Widths[0] = 4;
    Stream_Id_Formats[0] = 1;
    Demux_Level_Mask = 4;
    Must_Synchronise = true;
    Error_Budget_Multiplier = 2;
    Accept_Without_Pause = true;
    const Global_Config& global = Global_Config::Instance();
    Begin_Limit = End_Size = static_cast<std::uint64_t>(global.Get_MpegTs_MaximumOffset());
    Force_Stream_Display = global.Get_MpegTs_ForceStreamDisplay();
    Force_Text_Stream_Display = global.Get_MpegTs_ForceTextStreamDisplay();
}

// The tables go first, with every PID's sub-parser.
File_MpegTs::~File_MpegTs() {
    Tables.reset();
}

bool File_MpegTs::Test_File_Header() {
    if (Buffer_Length < 8) return false;
    const std::uint8_t* b = Buffer_Data;
    static constexpr const char* Box_Types[] = {"ftyp", "free", "mdat", "moov", "skip", "wide"};
    bool other = std::memcmp(b, "DLG V1.0", 8) == 0;                                 // DLG
    other = other || std::memcmp(b, "RIFF", 4) == 0;                                 // AVI, WAV
    other = other || (b[0] == 0x06 && b[1] == 0x0E && b[2] == 0x2B && b[3] == 0x34); // MXF (SMPTE UL)
    for (const char* type : Box_Types)
        other = other || std::memcmp(b + 4, type, 4) == 0; // QuickTime, MP4
    if (other) {
        // Refused before any synchronisation: these files may hold 0x47 bytes anywhere.
        Reject_Parser("MPEG-TS");
        return false;
    }
    Packet_Size = Ts_Packet + Prefix_Size + Suffix_Size;
    Apply_File_Options();
    return true;
}

bool File_MpegTs::Find_Sync() {
    if (Embedded_Mode) {
        // The carrier hands packets over aligned: bytes before the next sync byte are passed over, so a block that
        // is not a packet cannot be looked at again and again.
        const std::uint64_t start = std::min(Buffer_Cursor, Buffer_Length);
        const auto* hit = static_cast<const std::uint8_t*>(
            std::memchr(Buffer_Data + start, Sync_Byte, static_cast<std::size_t>(Buffer_Length - start)));
        Buffer_Cursor = hit ? static_cast<std::uint64_t>(hit - Buffer_Data) : Buffer_Length;
        return hit != nullptr;
    }
    const std::uint64_t span = Sync_Packets * Packet_Size;
    while (Buffer_Cursor <= Buffer_Length && Buffer_Length - Buffer_Cursor >= span) {
        // Candidates are the positions that leave room for 16 packets.
        const std::uint64_t last = Buffer_Length - span;
        const std::uint8_t* from = Buffer_Data + Buffer_Cursor + Prefix_Size;
        const auto* hit = static_cast<const std::uint8_t*>(
            std::memchr(from, Sync_Byte, static_cast<std::size_t>(last - Buffer_Cursor + 1)));
        if (!hit) {
            Buffer_Cursor = last + 1;
            return false;
        }
        const auto candidate = static_cast<std::uint64_t>(hit - Buffer_Data) - Prefix_Size;
        std::uint64_t packet = 1;
        while (packet < Sync_Packets && Buffer_Data[candidate + packet * Packet_Size + Prefix_Size] == Sync_Byte)
            ++packet;
        if (packet == Sync_Packets) {
            Buffer_Cursor = candidate;
            return true;
        }
        Buffer_Cursor = candidate + 1;
    }
    return false;
}

void File_MpegTs::Begin_Synced_Parsing() {
    const Global_Config& global = Global_Config::Instance();
    const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : global.Get_ParseSpeed();
    const std::int64_t scan = global.Get_MpegTs_MaximumScanDuration();
    Max_Scan_Ticks = speed >= 0.8F || scan < 0 ? No_Value : static_cast<std::uint64_t>(scan) * 27 / 1000;

    Tables = std::make_unique<MpegTs_Tables>();
    Tables->Fill_Pids();
    Prepare_Section_Pid(*Tables->Pids[0x0000], 0x00); // PAT
    Prepare_Section_Pid(*Tables->Pids[0x0001], 0x01); // CAT
    // The service description may come before the program association (ffmpeg writes it first) and, in a stream of
    // high bit rate, next come round only after the part that a quick parse reads: it is read wherever it is.
    Prepare_Section_Pid(*Tables->Pids[0x0011], 0x42); // SDT
    for (const std::uint16_t pid : {std::uint16_t(0x0002), std::uint16_t(0x0003)}) {
        MpegTs_PidEntry& entry = *Tables->Pids[pid];
        entry.Pid_Kind = 2;
        entry.Table_Slots.resize(256);
        entry.Wants_Section_Start = true;
        entry.Update_Any_Wanted();
    }

    Trace_Time_Once = global.Get_Trace_TimeSection_OnlyFirstOccurrence();
    Time_Section_Seen = false;
    Vbr_Delta = global.Get_MpegTs_VbrDetection_Delta();
    const std::int64_t occurrences = global.Get_MpegTs_VbrDetection_Occurrences();
    Vbr_Occurrences = occurrences > 0 ? static_cast<std::uint64_t>(occurrences) : 0;
    Vbr_Give_Up = global.Get_MpegTs_VbrDetection_GiveUp();

    if (Embedded_Mode) {
        Stream_Id_Widths[0] = 0;
        Prepare_No_Pat_Pmt_Pids(0x0000);
    } else if (No_Pat_Pmt) {
        Prepare_No_Pat_Pmt_Pids(0x0020);
    }
    Apply_File_Options();
}

float File_MpegTs::Analysis_Parse_Speed() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

void File_MpegTs::Prepare_No_Pat_Pmt_Pids(std::uint16_t first) {
    Tables->Pes_Pids_Pending = No_Value;
    // PID 0x1FFF (null packets) is never wanted.
    Tables->Fill_Pids(first, Trace_Level != 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Packets

void File_MpegTs::Read_Element_Header() {
    const std::uint64_t packet_offset = Source_Offset + Buffer_Cursor;
    const std::uint64_t size = std::min(Packet_Size, Element_Data_Size);
    if (size < Prefix_Size + 4) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor + Prefix_Size;
    Current_Pid = static_cast<std::uint16_t>((b[1] & 0x1F) << 8 | b[2]);
    Payload_Start = (b[1] & 0x40) != 0;
    Scrambling = b[3] >> 6;
    const bool adaptation = (b[3] & 0x20) != 0;
    Has_Payload = (b[3] & 0x10) != 0;
    if (Trace_Active) {
        if (Prefix_Size != 0) Skip_UInt32_BE("BDAV");
        Begin_BitReading();
        Skip_Bits_UInt8(8, "sync_byte");
        Skip_Bit_Flag("transport_error_indicator");
        Skip_Bit_Flag("payload_unit_start_indicator");
        Skip_Bit_Flag("transport_priority");
        Skip_Bits_UInt16(13, "pid");
        Skip_Bits_UInt8(2, "transport_scrambling_control");
        Skip_Bit_Flag("adaptation_field_control (adaptation)");
        Skip_Bit_Flag("adaptation_field_control (payload)");
        Skip_Bits_UInt8(4, "continuity_counter");
        End_BitReading();
    } else {
        Element_Read_Offset = Prefix_Size + 4;
    }
    // The element's name is only shown in a trace: not made for every packet otherwise.
    vosk::WideString name;
    if (Trace_Level != 0) {
        vosk::WideString hex;
        hex.Format_Hex4(Current_Pid);
        name = u"0x";
        name += hex;
    }
    Set_Header_Code_Named_Wide(Current_Pid, name);
    MpegTs_PidEntry& entry = *Tables->Pids[Current_Pid];
    if (entry.Duplicate_This_Pid) Duplicate_Packet(b, std::min(size - Prefix_Size, Ts_Packet));
    if (Trace_Active && !entry.Kind_Text.empty()) Trace_ElementInfo_Add_WideString(entry.Kind_Text);
    Set_Header_Size(size);

    if (adaptation) Parse_Adaptation_Field(packet_offset);
    if (!Has_Payload) {
        const std::uint64_t end = std::min(size, Prefix_Size + Ts_Packet);
        if (Element_Read_Offset < end) Skip_Bytes(end - Element_Read_Offset, "Junk");
    } else if (Scrambling != 0) {
        ++entry.Scrambled_Packets;
    }
}

void File_MpegTs::Read_Element_Payload() {
    ++Frame_Count;
    const std::uint64_t packet_rest = Element_Data_Size;
    const std::uint64_t payload_end = packet_rest > Suffix_Size ? packet_rest - Suffix_Size : 0;
    if (Has_Payload && Element_Read_Offset < payload_end) {
        const MpegTs_PidEntry& entry = *Tables->Pids[Current_Pid];
        Element_Data_Size = payload_end;
        if (entry.Wants_Section_Start || entry.Wants_Continuation || entry.Wants_Parser_Timestamps_Start ||
            entry.Wants_Parser_Timestamps_End) {
            if (entry.Pid_Kind == 1)
                Route_Pes_Payload();
            else if (entry.Pid_Kind == 2)
                Route_Section_Payload();
        }
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
        Element_Data_Size = packet_rest;
    }
    if (Element_Read_Offset < payload_end) Element_Read_Offset = payload_end;
    if (Element_Read_Offset < packet_rest) Skip_Bytes(packet_rest - Element_Read_Offset, "TSP");
}

} // namespace orbicle
