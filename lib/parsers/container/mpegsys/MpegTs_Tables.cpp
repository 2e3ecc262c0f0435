// The shared transport-stream tables: creation, PID reset and the section-PID preparation.
#include "parsers/container/mpegsys/MpegTs_Tables.h"

namespace orbicle {

// Manages the records that the parsers share about PIDs and programs, making them as late as
// possible. The subscript operator of MpegTs_Pid_Table falls back to Make for a missing entry, and
// Slot likewise makes a section table when it is first asked for. An entry owns its parser, so
// destroying the entry ends the parser too; Reset_Pid therefore first moves a running parser to
// Retired_Parsers.
Section_Version_Table& MpegTs_PidEntry::Slot(std::uint8_t table_id) {
    if (Table_Slots.size() < 256) Table_Slots.resize(256);
    if (!Table_Slots[table_id]) Table_Slots[table_id] = std::make_unique<Section_Version_Table>();
    return *Table_Slots[table_id];
}

// Only marks are set here, and Has_Slot already answers true for them. A mark stays set after Slot
// has made the table.
void MpegTs_PidEntry::Preset_Slots_For(const std::bitset<256>& mask) {
    if (Table_Slots.size() < 256) Table_Slots.resize(256);
    for (std::size_t table_id = 0; table_id < 256; ++table_id)
        if (mask[table_id] && !Table_Slots[table_id]) Preset_Slots.set(table_id);
}

void MpegTs_PidEntry::Reset_Slots() {
    // Resizing alone would keep the existing tables; clearing first destroys them with their
    // recorded versions.
    Table_Slots.clear();
    Table_Slots.resize(256);
    Preset_Slots.reset();
}

MpegTs_Tables::MpegTs_Tables() : Streams_To_Remove(7) {}

// The PID entries (and the parsers they own) go first: a parser may still look at the maps while it ends.
MpegTs_Tables::~MpegTs_Tables() {
    Pids.clear();
}

std::unique_ptr<MpegTs_PidEntry>& MpegTs_Pid_Table::Make(std::size_t pid) {
    // A table sized for a program stream's ids can be asked for a PID that a descriptor names (a CA PID of 13
    // bits): it grows to hold it. Identifiers are 16 bits at most.
    pid &= 0xFFFF;
    // Asking for PID 8191 in a smaller table sets Count to 8192 and gives 64 blocks. Growth moves
    // only the block pointers, so references to existing entries stay valid.
    if (pid >= Count) {
        Count = pid + 1;
        Blocks.resize((Count + Block_Size - 1) / Block_Size);
    }
    std::unique_ptr<Slot_Block>& block = Blocks[pid / Block_Size];
    if (!block) block = std::make_unique<Slot_Block>();
    std::unique_ptr<MpegTs_PidEntry>& slot = (*block)[pid % Block_Size];
    if (!slot) {
        slot = std::make_unique<MpegTs_PidEntry>();
        // With the default Pes_From of 0x2000 no PID qualifies. The null-packet PID 0x1FFF is left
        // out in either case.
        if (pid >= Pes_From && pid < 0x1FFF) {
            slot->Pid_Kind = 1;
            slot->Wants_Section_Start = true;
            slot->Wants_First_Pcr = true;
            slot->Wants_Parser_Timestamps_Start = true;
            slot->Update_Any_Wanted();
            if (Pes_Kind_Text) slot->Kind_Text = u"PES";
        }
    }
    return slot;
}

// Slots are emptied one by one because an array destroys its elements in reverse order. Blocks and
// Count stay in place until the last entry is gone, so a lookup made by an ending parser still
// meets a valid table.
void MpegTs_Pid_Table::clear() {
    for (std::unique_ptr<Slot_Block>& block : Blocks)
        if (block)
            for (std::unique_ptr<MpegTs_PidEntry>& slot : *block)
                slot.reset();
    Blocks.clear();
    Count = 0;
}

void MpegTs_Pid_Table::Reset(std::size_t count, std::uint32_t pes_from, bool kind_text) {
    clear();
    Count = count;
    Blocks.resize((count + Block_Size - 1) / Block_Size);
    Pes_From = pes_from;
    Pes_Kind_Text = kind_text;
}

void MpegTs_Tables::Fill_Pids(std::uint32_t pes_from, bool kind_text) {
    Pids.Reset(Pid_Count, pes_from, kind_text);
}

void MpegTs_Tables::Reset_Pid(std::uint16_t pid) {
    if (pid >= Pids.size()) return;
    // The parser must leave the entry before the reset below, which would otherwise destroy it
    // while it runs.
    if (Running_Parser && Pids[pid]->Parser.get() == Running_Parser)
        Retired_Parsers.push_back(std::move(Pids[pid]->Parser));
    Pids[pid].reset();
    // The new entry has default fields, Pid_Kind 0 included, even for a PID that Make would start
    // as PES.
    Pids[pid] = std::make_unique<MpegTs_PidEntry>();
}

void Prepare_Section_Pid(MpegTs_PidEntry& entry, std::uint8_t table_id) {
    entry.Wants_Section_Start = true;
    entry.Update_Any_Wanted();
    entry.Pid_Kind = 2;
    entry.Table_Slots.resize(256);
    // Replaces an existing table for this table_id, so its recorded versions are forgotten; the
    // other slots keep theirs.
    entry.Table_Slots[table_id] = std::make_unique<Section_Version_Table>();
}

void Enable_Service_Information_Pids(MpegTs_Tables& tables) {
    struct Si_Pid {
        std::uint16_t Pid;
        std::uint8_t First_Table;
        std::uint8_t Other_First; // a range of further tables, empty when Other_Last < Other_First
        std::uint8_t Other_Last;
    };
    // PID 0x0012, for example, gets table 0x4E and the sixteen tables 0x50 to 0x5F; a range of 1
    // to 0 adds none.
    static constexpr Si_Pid Si_Pids[] = {
        {0x0010, 0x40, 1, 0},       {0x0011, 0x42, 1, 0},       {0x0012, 0x4E, 0x50, 0x5F},
        {0x0014, 0x70, 0x73, 0x73}, {0x1FFB, 0xC7, 0xCD, 0xCD},
    };
    // In a smaller table the subscript operator would grow it to reach these PIDs.
    if (tables.Pids.size() < MpegTs_Tables::Pid_Count) return;
    for (const Si_Pid& si : Si_Pids) {
        MpegTs_PidEntry& entry = *tables.Pids[si.Pid];
        if (entry.Pid_Kind != 0) continue;
        Prepare_Section_Pid(entry, si.First_Table);
        for (unsigned table = si.Other_First; table <= si.Other_Last; ++table)
            entry.Slot(static_cast<std::uint8_t>(table));
    }
}

namespace {

// Packs the characters with the first in the top byte, so "AC-3" gives 0x41432D33. It is constexpr
// because the results serve as case labels.
constexpr std::uint32_t Tables_Four_Cc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

} // namespace

StreamKind Get_Stream_Kind_Of_Registration(std::uint32_t format_identifier) {
    switch (format_identifier) {
    case Tables_Four_Cc("AC-3"):
    case Tables_Four_Cc("BSSD"):
    case Tables_Four_Cc("DTS1"):
    case Tables_Four_Cc("DTS2"):
    case Tables_Four_Cc("DTS3"):
    case Tables_Four_Cc("Opus"):
        return StreamKind::Audio;
    case Tables_Four_Cc("AVSV"):
    case Tables_Four_Cc("HEVC"):
    case Tables_Four_Cc("VC-1"):
        return StreamKind::Video;
    default:
        return StreamKind::None;
    }
}

MpegTs_ProgramEntry* MpegTs_Tables::Find_Or_Add_Program(std::uint16_t transport_stream_id,
                                                        std::uint16_t program_number) {
    MpegTs_TransportStreamEntry& stream = Transport_Streams[transport_stream_id];
    const auto found = stream.Programs.find(program_number);
    // Looking up first means that the limit refuses only new programs; known ones are still found
    // in a full stream. The pointer stays valid as programs are added, since map nodes do not
    // move.
    if (found != stream.Programs.end()) return &found->second;
    if (stream.Programs.size() >= Maximum_Programs) {
        Program_Limit_Hit = true;
        return nullptr;
    }
    return &stream.Programs[program_number];
}

} // namespace orbicle
