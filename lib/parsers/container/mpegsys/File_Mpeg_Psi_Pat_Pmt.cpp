// Program association and program map tables (ISO/IEC 13818-1 2.4.4.3 and 2.4.4.8) and the bookkeeping that keeps
// the programs and elementary streams of the shared tables consistent as they come and go.
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"

#include "config/Analysis_Config.h"
#include "framework/Nested_Analysis.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

#include "Os_Directory.h"
#include "WideStringList.h"

#include <algorithm>
#include <bitset>
#include <vector>

namespace orbicle {

namespace {

// Turns PAT and PMT sections into the shared tables: a PAT fills or empties the list of programs,
// a PMT gives one program its elementary streams and PCR PID. The methods pass their subject
// through members, so program_number, and elementary_PID where a PID is concerned, must be set
// before a helper is called. Programs and PIDs refer to each other, through Elementary_Pids or
// Pmt_Pid on one side and Program_Numbers on the other, and both sides change together. Streams
// that leave are queued in Streams_To_Remove before their PID entry is reset.
constexpr std::uint32_t Registration_Cuei = 0x43554549;     // "CUEI", SCTE 35
constexpr std::uint32_t Pmt_Registration_Hdmv = 0x48444D56; // "HDMV", Blu-ray
// Playlists a stereoscopic partner lookup opens at most.
constexpr std::size_t Maximum_Playlists = 2000;

template <typename T> void Erase_Value(std::vector<T>& list, T value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

template <typename T> bool Contains(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// No_Value means that counting has not begun, so neither it nor zero is decremented, which would
// wrap or corrupt the sentinel. An entry marked Given_Up is left out of the countdown. The entry
// is read here, so the call comes before Reset_Pid.
void Count_Down_Pending(MpegTs_Tables& tables, const MpegTs_PidEntry& entry) {
    if (tables.Pes_Pids_Pending != 0 && tables.Pes_Pids_Pending != No_Value && !entry.Given_Up)
        --tables.Pes_Pids_Pending;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// PAT

void File_Mpeg_Psi::Parse_PAT() {
    MpegTs_Tables& tables = *Tables;
    if (!tables.Transport_Stream_Id_Known || tables.Transport_Stream_Id != table_id_extension) {
        // Another transport stream: the programs of the previous one leave.
        if (tables.Transport_Stream_Id_Known) {
            // The removal runs while Transport_Stream_Id still names the old stream, because
            // Remove_Program looks the program up in the current transport stream. The first
            // program is fetched afresh on each turn since Remove_Program erases it from the map,
            // which is also what ends the loop.
            auto previous = tables.Transport_Streams.find(tables.Transport_Stream_Id);
            if (previous != tables.Transport_Streams.end())
                while (!previous->second.Programs.empty()) {
                    program_number = previous->second.Programs.begin()->first;
                    Remove_Program();
                }
        }
        tables.Transport_Stream_Id = table_id_extension;
        tables.Transport_Stream_Id_Known = true;
    }
    MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
    // The sentinel becomes a real zero here, so that Add_Program can increment it.
    if (stream.Programs_Awaiting_Pmt == No_Value) stream.Programs_Awaiting_Pmt = 0;
    // A PAT of several sections lists its programs section by section: the order starts again with the first
    // section, and only a PAT of one section tells which programs are gone.
    if (section_number == 0) stream.Program_Order.clear();
    // Holds the programs known before this section. Each one listed below is struck off, and what
    // is left over is gone: with 1, 2 and 3 known and a section listing 1 and 3, program 2 remains
    // and is removed.
    std::vector<std::uint16_t> previous_programs;
    for (const auto& program : stream.Programs)
        previous_programs.push_back(program.first);

    // The section bookkeeping of other transport streams is forgotten.
    if (tables.Pids.size() == MpegTs_Tables::Pid_Count && tables.Pids[0]->Has_Slot(0x00)) {
        auto& extensions = tables.Pids[0]->Slot(0x00).Extensions;
        for (auto it = extensions.begin(); it != extensions.end();)
            it = it->first != table_id_extension ? extensions.erase(it) : std::next(it);
    }

    // An entry takes 4 bytes: 16 bits of program_number, 3 reserved bits and 13 bits of PID. Both
    // values land in members, where Add_Program picks them up.
    while (Element_Read_Offset < Element_Data_Size) {
        Push_Element_Named("program");
        Read_UInt16_BE(program_number, "program_number");
        Begin_BitReading();
        Skip_Bits_UInt8(3, "reserved");
        Read_Bits_UInt16(13, elementary_PID, program_number ? "program_map_PID" : "network_PID");
        End_BitReading();
        if (Trace_Active && Trace_Level >= 1.0F) {
            vosk::WideString pid;
            pid.Format_Hex4(elementary_PID);
            Trace_ElementInfo_Add_WideString(pid);
        }
        const bool usable = Is_Element_Usable();
        Pop_Element();
        // PID 0 belongs to the PAT itself and is refused as a target. A program the configuration
        // does not select is not struck off either, so it is removed below if it was known.
        if (usable && elementary_PID != 0 &&
            (!Per_File_Config || Per_File_Config->Is_Stream_Id_Selected(program_number))) {
            Add_Program();
            Erase_Value(previous_programs, program_number);
        }
    }

    // A section that could not be read to its end proves nothing about missing programs, so the
    // known ones then stay.
    if (Is_Element_Usable() && last_section_number == 0)
        for (const std::uint16_t gone : previous_programs) {
            program_number = gone;
            Remove_Program();
        }
    if (stream.Programs_Awaiting_Pmt > 1 && stream.Programs_Awaiting_Pmt != No_Value && Per_File_Config)
        Per_File_Config->Event_Release_Flag = 1;
}

// Registers program_number on elementary_PID. Number 0 stands for the network PID: it sets up the
// PID but gets no program entry, which is why the program limit does not apply to it.
void File_Mpeg_Psi::Add_Program() {
    MpegTs_Tables& tables = *Tables;
    if (tables.Pids.size() != MpegTs_Tables::Pid_Count) tables.Fill_Pids();
    MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
    const std::uint16_t pid = elementary_PID;

    // The limit stops new programs only; one already known can still be updated when the table is
    // full. The return comes before the PID entry is touched, so a refused program leaves no trace
    // there.
    auto program = stream.Programs.find(program_number);
    if (program_number != 0 && program == stream.Programs.end() &&
        stream.Programs.size() >= MpegTs_Tables::Maximum_Programs) {
        tables.Program_Limit_Hit = true;
        return;
    }

    MpegTs_PidEntry& entry = *tables.Pids[pid];
    // Kind 2 marks a PID that carries sections, kind 1 one that carries PES packets. Slots are
    // reset only when the kind changes, so a repeated PAT does not discard the section state of a
    // PID already in use.
    if (entry.Pid_Kind != 2) {
        entry.Wants_Section_Start = true;
        entry.Update_Any_Wanted();
        entry.Pid_Kind = 2;
        entry.Reset_Slots();
        if (program_number != 0) entry.Slot(0x02);
    }
    if (tables.Duplicates_Pid(pid)) entry.Duplicate_This_Pid = true;

    if (program_number != 0) {
        // A program listed again by a new PAT version is not awaited a second time; one that only the service
        // description named so far (it may come first) is awaited now.
        if (program == stream.Programs.end()) {
            // The earlier lookup returned end(), so the iterator is replaced by the one for the
            // new entry before it is used below.
            program = stream.Programs.emplace(program_number, MpegTs_ProgramEntry()).first;
            ++stream.Programs_Awaiting_Pmt;
        } else if (!program->second.Shown && program->second.Pmt_Pid == 0) {
            ++stream.Programs_Awaiting_Pmt;
        }
        program->second.Pmt_Pid = pid;
        stream.Program_Order.push_back(program_number);
        if (!Contains(entry.Program_Numbers, program_number)) entry.Program_Numbers.push_back(program_number);
        Section_Version_Table& slot = entry.Slot(0x02);
        // Several programs may share one PMT PID, and a PMT carries its program number as
        // table_id_extension. Each listed program therefore gets its own extension, and one
        // already present is kept, so its version state survives a repeated PAT.
        if (slot.Extensions.find(program_number) == slot.Extensions.end()) {
            slot.Accept_Any_Extension = false;
            slot.Extensions[program_number] = Section_Version_Table::Extension();
        }
        return;
    }

    // The network PID carries every table but the PAT and the PMT.
    if (!entry.Has_Slot(0x00)) {
        std::bitset<256> tables_but_pat_pmt;
        tables_but_pat_pmt.set();
        tables_but_pat_pmt.reset(0x00);
        tables_but_pat_pmt.reset(0x02);
        entry.Preset_Slots_For(tables_but_pat_pmt);
    }
}

// Only records which stream has to leave; the entry itself is unchanged. Callers reset the PID
// afterwards, because Stream_Kind and Stream_Position are needed here. An entry without a stream
// adds nothing to the queue but may still count down the pending PIDs.
void File_Mpeg_Psi::Queue_Stream_Removal(MpegTs_PidEntry& entry) {
    if (entry.Stream_Kind != StreamKind::None && entry.Stream_Position != No_Value &&
        static_cast<std::size_t>(entry.Stream_Kind) < Tables->Streams_To_Remove.size())
        Tables->Streams_To_Remove[static_cast<std::size_t>(entry.Stream_Kind)].push_back(entry.Stream_Position);
    Count_Down_Pending(*Tables, entry);
}

// Undoes what Add_Program and Parse_PMT recorded for program_number, and does nothing for an
// unknown number. The map entry is erased last because the steps before it work through a
// reference into it.
void File_Mpeg_Psi::Remove_Program() {
    MpegTs_Tables& tables = *Tables;
    MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
    auto found = stream.Programs.find(program_number);
    if (found == stream.Programs.end()) return;
    MpegTs_ProgramEntry& program = found->second;

    for (const std::uint16_t pid : program.Elementary_Pids) {
        if (pid >= tables.Pids.size()) continue;
        MpegTs_PidEntry& entry = *tables.Pids[pid];
        Erase_Value(entry.Program_Numbers, program_number);
        // A PID shared by several programs stays until the last one lets go. If programs 1 and 2
        // both list a PID, removing 1 only drops its number, and removing 2 queues the stream and
        // resets the entry.
        if (!entry.Program_Numbers.empty()) continue;
        Queue_Stream_Removal(entry);
        tables.Reset_Pid(pid);
    }
    // Pcr_Pids counts how many programs use each PCR PID. The key disappears with its last user,
    // and a Pcr_Pid of 0 means this program was never counted.
    if (program.Pcr_Pid != 0) {
        auto pcr = tables.Pcr_Pids.find(program.Pcr_Pid);
        if (pcr != tables.Pcr_Pids.end() && --pcr->second == 0) tables.Pcr_Pids.erase(pcr);
    }
    if (program.Menu_Position != No_Value) {
        tables.Streams_To_Remove[static_cast<std::size_t>(StreamKind::Menu)].push_back(program.Menu_Position);
        program.Menu_Position = No_Value;
    }
    // The PID keeps its kind, since other programs may have their PMT on it; only this program's
    // number and section extension go.
    if (program.Pmt_Pid != 0 && program.Pmt_Pid < tables.Pids.size()) {
        MpegTs_PidEntry& pmt = *tables.Pids[program.Pmt_Pid];
        Erase_Value(pmt.Program_Numbers, program_number);
        if (pmt.Has_Slot(0x02)) pmt.Slot(0x02).Extensions.erase(program_number);
    }
    // A program that leaves before its PMT came is no longer awaited (one that no PAT listed never was).
    if (!program.Shown && program.Pmt_Pid != 0 && stream.Programs_Awaiting_Pmt != 0 &&
        stream.Programs_Awaiting_Pmt != No_Value)
        --stream.Programs_Awaiting_Pmt;
    stream.Programs.erase(found);
}

// ---------------------------------------------------------------------------------------------------------------
// PMT

void File_Mpeg_Psi::Parse_PMT() {
    MpegTs_Tables& tables = *Tables;
    if (tables.Pids.size() != MpegTs_Tables::Pid_Count) tables.Fill_Pids();
    MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
    // A PMT can arrive for a program that no PAT has listed, and the lookup below would then
    // create its entry. The limit is checked first so that such sections cannot grow the map
    // beyond it.
    if (stream.Programs.find(table_id_extension) == stream.Programs.end() &&
        stream.Programs.size() >= MpegTs_Tables::Maximum_Programs) {
        tables.Program_Limit_Hit = true;
        Skip_Rest("Data");
        return;
    }
    MpegTs_ProgramEntry& program = stream.Programs[table_id_extension];
    // Shown makes the countdown happen once per program. With three programs awaited, the first
    // PMT of one brings the count to 2, and later versions of that PMT leave it there.
    if (!program.Shown && stream.Programs_Awaiting_Pmt != 0 && stream.Programs_Awaiting_Pmt != No_Value) {
        --stream.Programs_Awaiting_Pmt;
        program.Shown = true;
    }
    // A copy, because declaring and removing streams changes Elementary_Pids while this list is
    // worked through.
    std::vector<std::uint16_t> previous_streams = program.Elementary_Pids;

    std::uint16_t pcr_pid = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(3, "reserved");
    Read_Bits_UInt16(13, pcr_pid, "PCR_PID");
    Skip_Bits_UInt8(4, "reserved");
    Read_Bits_UInt16(12, Descriptors_Length, "program_info_length");
    End_BitReading();
    // Set before any descriptor is parsed: descriptor code has no arguments and finds its program
    // through these members.
    transport_stream_id = tables.Transport_Stream_Id;
    program_number = table_id_extension;
    In_Program_Loop = true;
    if (Descriptors_Length != 0) Parse_Descriptors();
    In_Program_Loop = false;

    const bool targeted = !Per_File_Config || Per_File_Config->Get_File_Bdmv_ParseTargetedFile();
    while (Element_Read_Offset < Element_Data_Size) {
        Push_Element();
        Read_UInt8(stream_type, "stream_type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Stream_Type_Info(stream_type, program.Registration));
        Begin_BitReading();
        Skip_Bits_UInt8(3, "reserved");
        Read_Bits_UInt16(13, elementary_PID, "elementary_PID");
        Skip_Bits_UInt8(4, "reserved");
        Read_Bits_UInt16(12, Descriptors_Length, "ES_info_length");
        End_BitReading();
        if (Is_Element_Usable()) {
            // The lookup cuts 27 characters off the path, hence the minimum length. When it finds
            // a partner it changes elementary_PID and stream_type, so the steps below then work on
            // the partner.
            if (stream_type == 0x20 && targeted && Source_Name.size() >= 27) Find_Stereoscopic_Partner(pcr_pid);
            if (elementary_PID != 0) {
                Declare_Elementary_Stream(pcr_pid);
                Erase_Value(previous_streams, elementary_PID);
            }
        }
        In_ES_Loop = true;
        if (Descriptors_Length != 0) Parse_Descriptors();
        In_ES_Loop = false;
        vosk::WideString name;
        name.Format_Hex4(elementary_PID);
        Pop_Element_Retitled(name);
    }

    if (!Is_Element_Usable()) return;
    // Streams missing from the new PMT are dropped only in real-time mode; otherwise they stay in
    // the tables. With PIDs 256 and 257 known and only 256 listed, 257 is removed.
    if (Per_File_Config && Per_File_Config->Get_File_MpegTs_RealTime()) {
        for (const std::uint16_t gone : previous_streams) {
            elementary_PID = gone;
            Remove_Elementary_Stream();
        }
        program.Update_Pmt_Removal = true;
    }
    // A PCR_PID of 0x1FFF says that the program has no PCR.
    if (pcr_pid != 0x1FFF) {
        MpegTs_PidEntry& entry = *tables.Pids[pcr_pid];
        entry.Carries_Pcr = true;
        // Counted once per program, whatever the number of PMT versions.
        if (program.Pcr_Pid != pcr_pid || tables.Pcr_Pids.find(pcr_pid) == tables.Pcr_Pids.end()) {
            // A program that moves its PCR gives up its count on the old PID before it is counted
            // on the new one. Pcr_Pid is overwritten only after this comparison, since it is what
            // names the old PID.
            if (program.Pcr_Pid != pcr_pid && program.Pcr_Pid != 0) {
                auto old = tables.Pcr_Pids.find(program.Pcr_Pid);
                if (old != tables.Pcr_Pids.end() && --old->second == 0) tables.Pcr_Pids.erase(old);
            }
            ++tables.Pcr_Pids[pcr_pid];
        }
        program.Pcr_Pid = pcr_pid;
        if (entry.First_Pcr == No_Value) {
            entry.Wants_First_Pcr = true;
            entry.Update_Any_Wanted();
        }
        // A PCR that travels inside a PES or section PID leaves that PID's label alone; only a PID
        // without a kind is labelled as PCR.
        if (entry.Pid_Kind == 0) entry.Kind_Text = u"PCR";
    }
    // The count reaches zero when the last awaited program has shown its PMT. The sentinel does
    // not pass this test.
    if (stream.Programs_Awaiting_Pmt == 0) Enable_Service_Information_Pids(tables);
    // Section_Start includes the pointer_field byte itself, so one is subtracted: a section
    // starting at offset 5 had a pointer_field of 4. Zero is excluded, as the subtraction would
    // wrap.
    if (Section_Start != 0) {
        vosk::WideString pointer;
        pointer.Format_Int64u(Section_Start - 1);
        program.Infos_2["pointer_field"] = pointer;
        program.Infos_Options["pointer_field"] = u"N NT";
    }
    vosk::WideString length;
    length.Format_Int16u(section_length);
    program.Infos_2["section_length"] = length;
    program.Infos_Options["section_length"] = u"N NT";
}

// Links elementary_PID to program_number and sets the PID up on first sight. A repeated PMT with
// the same type changes nothing, and a PID already used for sections is left as it is.
void File_Mpeg_Psi::Declare_Elementary_Stream(std::uint16_t pcr_pid) {
    MpegTs_Tables& tables = *Tables;
    MpegTs_ProgramEntry& program = tables.Current_Transport_Stream().Programs[program_number];
    const std::uint16_t pid = elementary_PID;
    if (tables.Pids[pid]->Pid_Kind == 2) return;

    // A stream whose type changes is a new stream: its entry is reset, not patched.
    if (tables.Pids[pid]->Stream_Type != 0xFF && tables.Pids[pid]->Stream_Type != stream_type) {
        Count_Down_Pending(tables, *tables.Pids[pid]);
        tables.Reset_Pid(pid);
    }
    if (tables.Pids[pid]->Pid_Kind != 1) {
        tables.Reset_Pid(pid);
        // The entry is fetched after the reset and filled from scratch.
        MpegTs_PidEntry& entry = *tables.Pids[pid];
        if (tables.Pes_Pids_Pending == No_Value) tables.Pes_Pids_Pending = 0;
        ++tables.Pes_Pids_Pending;
        // Type 0x86 is a private value that means splice information only under the CUEI
        // registration; without it the PID is treated as PES.
        if (stream_type == 0x86 && program.Registration == Registration_Cuei) {
            // SCTE 35 splice information: sections, not PES packets.
            program.Unknown_Format = true;
            entry.Pid_Kind = 2;
            entry.Slot(0xFC);
            // An existing object is kept, so segmentation states already gathered are not lost.
            // Its presence is also what lets the segmentation descriptor store anything for this
            // program.
            if (!program.Splice) {
                program.Splice = std::make_unique<Splice_Segmentations>();
                program.Splice->Pid = pid;
            }
            entry.Kind_Text = u"PSI";
        } else {
            entry.Pid_Kind = 1;
            vosk::WideString codec;
            codec.Format_Int8u(stream_type);
            entry.Infos["CodecID"] = codec;
            entry.Kind_Text = u"PES";
        }
        entry.Stream_Type = stream_type;
        entry.Pcr_Pid = pcr_pid;
        entry.Wants_Section_Start = true;
        entry.Wants_First_Pcr = true;
        entry.Duplicate_This_Pid = tables.Duplicates_Pid(pid);
        entry.Update_Any_Wanted();
    }
    MpegTs_PidEntry& entry = *tables.Pids[pid];
    // A second program on the same PID gets past this test and is added to both lists, without a
    // new setup or a second pending count.
    if (Contains(entry.Program_Numbers, program_number)) return;
    program.Elementary_Pids.push_back(pid);
    entry.Program_Numbers.push_back(program_number);
    if (Force_Stream_Display || (program.Registration == Pmt_Registration_Hdmv && entry.Stream_Type == 0x90))
        tables.Pes_Pids.insert(pid);
}

// Takes elementary_PID away from program_number alone. The stream is queued and the PID reset only
// when no other program still lists it.
void File_Mpeg_Psi::Remove_Elementary_Stream() {
    MpegTs_Tables& tables = *Tables;
    MpegTs_ProgramEntry& program = tables.Current_Transport_Stream().Programs[program_number];
    const std::uint16_t pid = elementary_PID;
    Erase_Value(program.Elementary_Pids, pid);
    MpegTs_PidEntry& entry = *tables.Pids[pid];
    Erase_Value(entry.Program_Numbers, program_number);
    if (!entry.Program_Numbers.empty()) return;
    Queue_Stream_Removal(entry);
    tables.Reset_Pid(pid);
    tables.Pes_Pids.erase(pid);
}

// ---------------------------------------------------------------------------------------------------------------
// Stereoscopic partner (stream_type 0x20, an MVC sub-bitstream): the playlists of the disc name the base view's
// PID beside this one. Only the disc's own playlists are opened, and only for a file at its place on the disc.

void File_Mpeg_Psi::Find_Stereoscopic_Partner(std::uint16_t pcr_pid) {
    MpegTs_Tables& tables = *Tables;
    // The PID is remembered before the search begins, so the costly lookup is tried once per PID
    // even when it finds nothing.
    if (!Is_Ssif_Stream_Path(Source_Name) || !tables.Stereoscopic_Lookups.insert(elementary_PID).second) return;
    // The 27 characters are the length of BDMV/STREAM/SSIF/ (17) plus a name such as 00001.ssif
    // (10). What is left keeps its trailing separator, so the playlist folder can be appended
    // directly.
    const vosk::WideString root = Source_Name.substr(0, Source_Name.size() - 27);
    vosk::WideStringList playlists = vosk::Os_Directory::List_File_Names(root + u"BDMV/PLAYLIST/*.mpls", 1);
    std::uint16_t partner = 0;
    std::size_t opened = 0;
    for (const vosk::WideString& playlist : playlists) {
        if (++opened > Maximum_Playlists) break;
        std::unique_ptr<Nested_Analysis> analysis = Make_Nested_Analysis();
        if (!analysis) return;
        // Parse_PMT consults this same option before it starts a lookup. Switching it off keeps
        // the nested analysis from searching the playlists again for each stream it opens.
        analysis->Options().Set_File_Bdmv_ParseTargetedFile(false);
        if (analysis->Open_File(playlist) == 0) continue;
        if (analysis->Get_Field_By_Name(StreamKind::General, 0, u"VideoCount") != u"1") continue;
        const vosk::WideString id = analysis->Get_Field_By_Name(StreamKind::Video, 0, u"ID");
        const std::size_t separator = id.find(u" / ");
        // The first number of the ID must be this PID. For PID 4114, an ID of "4114 / 4113" has
        // its separator at 4, so the partner is read from position 7 and is 4113.
        if (vosk::WideString(id.substr(0, separator)).Parse_Int16u() != elementary_PID) continue;
        // Exactly two numbers are accepted; with one or with three, partner stays 0.
        if (separator != vosk::WideString::npos && id.find(u" / ", separator + 3) == vosk::WideString::npos)
            partner = vosk::WideString(id.substr(separator + 3)).Parse_Int16u();
        // The first playlist whose ID begins with this PID settles the search, even if it yields
        // no partner.
        break;
    }
    if (partner == 0 || partner >= tables.Pids.size()) return;

    MpegTs_ProgramEntry& program = tables.Current_Transport_Stream().Programs[program_number];
    tables.Pids[elementary_PID]->Partner_Pid = partner;
    tables.Pids[partner]->Partner_Pid = elementary_PID;
    // From here on the members describe the partner, as an AVC stream (0x1B), and the caller
    // continues with them.
    elementary_PID = partner;
    stream_type = 0x1B;
    MpegTs_PidEntry& entry = *tables.Pids[partner];
    if (!Contains(entry.Program_Numbers, program_number)) {
        program.Elementary_Pids.push_back(partner);
        entry.Program_Numbers.push_back(program_number);
        entry.Registration = program.Registration;
    }
    // Mirrors the setup for a new PES stream. Declare_Elementary_Stream, called next, then finds a
    // matching kind, type and program link, so the partner is not counted as pending twice.
    if (entry.Pid_Kind != 1) {
        if (tables.Pes_Pids_Pending == No_Value) tables.Pes_Pids_Pending = 0;
        ++tables.Pes_Pids_Pending;
        entry.Pid_Kind = 1;
        entry.Stream_Type = 0x1B;
        entry.Wants_Section_Start = true;
        entry.Wants_First_Pcr = true;
        entry.Update_Any_Wanted();
        entry.Pcr_Pid = pcr_pid;
        entry.Kind_Text = u"PES";
    }
}

} // namespace orbicle
