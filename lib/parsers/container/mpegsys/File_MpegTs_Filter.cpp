// The packet filter: while synchronised, every packet is looked at in place and skipped unless something wants it
// (a section not yet met, a PES start, a continuation, a timestamp); PCRs of skipped packets are sampled. It also
// finds the loss of synchronisation and the end of the data.
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

#include <algorithm>

namespace orbicle {

namespace {

constexpr std::uint64_t Filter_Ts_Packet = 188;

// The PCR of a packet whose adaptation field carries one (27 MHz units), No_Value otherwise.
std::uint64_t Packet_Pcr(const std::uint8_t* p, std::uint64_t available) {
    // An adaptation_field_length above 183 is no adaptation field that a PCR could be read from.
    if (!(p[3] & 0x20) || available < 12 || p[4] < 7 || p[4] > 183 || !(p[5] & 0x10)) return No_Value;
    const std::uint64_t base = std::uint64_t(p[6]) << 25 | std::uint64_t(p[7]) << 17 | std::uint64_t(p[8]) << 9 |
                               std::uint64_t(p[9]) << 1 | std::uint64_t(p[10] >> 7);
    const std::uint64_t extension = std::uint64_t(p[10] & 0x01) << 8 | p[11];
    return base * 300 + extension;
}

} // namespace

bool File_MpegTs::Check_Sync() {
    if (Untraced_Packet) {
        Untraced_Packet = false;
        Trace_Layer_Bits = 0xFFFFFFFFu;
        Set_Trace_Layer();
    }
    while (Buffer_Cursor <= Buffer_Length) {
        const std::uint64_t left = Buffer_Length - Buffer_Cursor;
        if (left < Packet_Size) {
            const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
            if (!at_end || left == 0) return false;
            if (!Truncation_Reported) {
                // The last packet is cut: its trailing bytes are the ones that lack.
                Truncation_Reported = true;
                Report_Truncated_File(Source_Offset + Buffer_Cursor + Packet_Size, true, "MPEG-TS");
                const std::uint64_t missing = Packet_Size - left;
                Suffix_Size = missing >= Suffix_Size ? 0 : Suffix_Size - missing;
            }
            if (left < Prefix_Size + 4) return false;
        }
        const std::uint8_t* packet = Buffer_Data + Buffer_Cursor + Prefix_Size;
        if (packet[0] != 0x47) {
            // The bytes skipped until here were packets, read in sync.
            if (!Is_Sub_Parser) Last_Sync_Position = Buffer_Cursor + Bytes_Consumed_Total;
            // The message is about the stream, not a frame.
            Frame_Count = No_Value;
            Frame_Number = No_Value;
            Report_Sync_Loss("MPEG-TS", 0, false);
            Frame_Count = 0;
            return true;
        }
        const std::uint64_t available = std::min(left - Prefix_Size, Filter_Ts_Packet);
        if (Wants_Packet(packet, available)) return true;
        if (Tables->Pids[Current_Pid]->Duplicate_This_Pid) Duplicate_Packet(packet, available);
        Buffer_Cursor += std::min(Packet_Size, left);
    }
    return false;
}

bool File_MpegTs::Wants_Packet(const std::uint8_t* packet, std::uint64_t available) {
    Current_Pid = static_cast<std::uint16_t>((packet[1] & 0x1F) << 8 | packet[2]);
    MpegTs_PidEntry& entry = *Tables->Pids[Current_Pid];
    if (!entry.Any_Wanted) {
        // Null packets and the PIDs that nothing asks for.
        return false;
    }
    Payload_Start = (packet[1] & 0x40) != 0;
    if (Payload_Start && entry.Wants_Section_Start) {
        if (entry.Pid_Kind != 2 || Section_Is_New(packet, available)) return true;
    }
    if (entry.Wants_Continuation || entry.Wants_Parser_Timestamps_Start || entry.Wants_Parser_Timestamps_End)
        return true;
    if (entry.Wants_First_Pcr || entry.Wants_Last_Pcr) {
        const std::uint64_t pcr = Packet_Pcr(packet, available);
        if (pcr != No_Value) Run_Pcr_Actions(pcr, (packet[5] & 0x80) != 0, Source_Offset + Buffer_Cursor);
    }
    return false;
}

// Whether a section start must be parsed: a section not yet met, a new version, a short section, or one whose header
// the packet does not hold (the section layer sorts that out).
bool File_MpegTs::Section_Is_New(const std::uint8_t* packet, std::uint64_t available) {
    std::uint64_t at = 4;
    if (packet[3] & 0x20) at += 1 + std::uint64_t(packet[4]);
    if (at >= available) return true;
    at += 1 + std::uint64_t(packet[at]); // pointer_field
    if (at >= available) return true;
    const std::uint8_t table_id = packet[at];
    MpegTs_PidEntry& entry = *Tables->Pids[Current_Pid];
    if (Trace_Active) entry.Kind_Text.Decode_Utf8(Get_Table_Id_Name(table_id));
    if (table_id == 0xCD) {
        Apply_Time_Section_Rule();
        return true;
    }
    if (!entry.Has_Slot(table_id)) return false;
    if (at + 1 >= available || !(packet[at + 1] & 0x80)) {
        if (table_id == 0x70) Apply_Time_Section_Rule();
        return true;
    }
    if (at + 8 > available) return true;
    const auto extension = static_cast<std::uint16_t>(packet[at + 3] << 8 | packet[at + 4]);
    const auto version = static_cast<std::uint8_t>((packet[at + 5] >> 1) & 0x1F);
    const std::uint8_t section = packet[at + 6];
    Section_Version_Table& slot = entry.Slot(table_id); // a preset slot is made at its first section
    auto found = slot.Extensions.find(extension);
    if (found == slot.Extensions.end()) {
        if (!slot.Accept_Any_Extension) return false;
        Section_Version_Table::Extension& added = slot.Extensions[extension];
        added.Version = version;
        added.Sections.set(section);
        return true;
    }
    Section_Version_Table::Extension& known = found->second;
    if (known.Version != version) {
        // A new version is parsed, also when only the first time section is traced.
        known.Version = version;
        known.Sections.reset();
        known.Sections.set(section);
        return true;
    }
    if (!known.Sections.test(section)) {
        known.Sections.set(section);
        return true;
    }
    // A repetition. A PMT that comes round again while another program's PMT is still missing: the service
    // information is looked for meanwhile.
    if (table_id == 0x02 && Tables->Transport_Stream_Id_Known) {
        const std::uint64_t awaiting = Tables->Current_Transport_Stream().Programs_Awaiting_Pmt;
        if (awaiting != 0 && awaiting != No_Value) Enable_Service_Information_Pids(*Tables);
    }
    return false;
}

void File_MpegTs::Apply_Time_Section_Rule() {
    if (!Trace_Time_Once) return;
    if (!Time_Section_Seen) {
        Time_Section_Seen = true;
        return;
    }
    // Later time sections are parsed without tracing; the next packet is traced again.
    Trace_Layer_Bits = 0;
    Set_Trace_Layer();
    Untraced_Packet = true;
}

} // namespace orbicle
