// Transport-stream duplicate output: the selection orders of a target, the packets it keeps, and the PAT and PMTs
// it rebuilds (ISO/IEC 13818-1 2.4.4). Every offset read from a packet or a collected section is checked against
// the bytes held before it is used; a section that does not fit, or fails its CRC_32, produces nothing.
#include "parsers/container/mpegsys/MpegTs_Duplicate.h"

#include "Crc32.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

// Reduces a transport stream to the selected programs. Orders fill the selection sets and mark
// stored tables for rebuilding; Write_Packet then forwards, rebuilds or drops each packet by the
// flags of its PID. A PAT rebuild clears those flags, marks the PMT PIDs of the selected programs
// and requests their PMTs; a PMT rebuild marks the elementary PIDs to forward, so elementary
// packets pass only after both. Both rebuilds begin with Read_Table_Section, which leaves the
// input section in the Section_ members, and end in Finish_Section, which writes the packets.
constexpr std::uint64_t Table_Header = 8;   // table_id up to last_section_number
// Five header bytes and four of CRC_32: at section_length 9 the CRC_32 directly follows the header
// and the table has no entries.
constexpr std::uint16_t Minimum_Length = 9; // the header after section_length, and CRC_32

bool Duplicate_Starts_With(const vosk::WideString& text, const char16_t* prefix, std::size_t length) {
    return text.size() >= length && text.compare(0, length, prefix) == 0;
}

std::uint16_t Number_After(const vosk::WideString& order, std::size_t prefix_length) {
    return vosk::WideString(order.substr(prefix_length)).Parse_Int16u();
}

std::uint8_t Next_Counter(std::uint8_t counter) {
    return static_cast<std::uint8_t>((counter + 1) & 0x0F);
}

} // namespace

MpegTs_Duplicate_Target::MpegTs_Duplicate_Target(const vosk::WideString& target)
    : Pmt_Pid_Flags(Pid_Count), Forward_Flags(Pid_Count), Pid_Program(Pid_Count), Flagged(Pid_Count) {
    Writer.Parse_Target(target);
}

// Flagged mirrors the membership of Flagged_Pids, so a PID flagged several times is still listed
// once.
void MpegTs_Duplicate_Target::Note_Flagged(std::uint16_t pid) {
    if (Flagged[pid]) return;
    Flagged[pid] = 1;
    Flagged_Pids.push_back(pid);
}

// Marking one output is enough: when it is rebuilt, Rebuild_Pat makes the other PAT outputs stale
// too. Before the first PAT there is nothing to mark, and a new Rebuilt_Section starts with
// Rebuild set.
void MpegTs_Duplicate_Target::Mark_First_Pat() {
    if (!Pat_Outputs.empty()) Pat_Outputs.begin()->second.Rebuild = 1;
}

void MpegTs_Duplicate_Target::Configure(const vosk::WideString& order, bool remove) {
    static constexpr char16_t Program[] = u"program_number=";
    static constexpr char16_t Pmt_Pid[] = u"program_map_PID=";
    static constexpr char16_t Es_Pid[] = u"elementary_PID=";
    // The subtraction leaves out the terminating null: 16 array elements give a prefix of 15
    // characters.
    static constexpr std::size_t Program_Length = sizeof Program / sizeof Program[0] - 1;
    static constexpr std::size_t Pmt_Pid_Length = sizeof Pmt_Pid / sizeof Pmt_Pid[0] - 1;
    static constexpr std::size_t Es_Pid_Length = sizeof Es_Pid / sizeof Es_Pid[0] - 1;
    if (Duplicate_Starts_With(order, Program, Program_Length)) {
        Select_Program(Number_After(order, Program_Length), remove);
    } else if (Duplicate_Starts_With(order, Pmt_Pid, Pmt_Pid_Length)) {
        const std::uint16_t pid = Number_After(order, Pmt_Pid_Length);
        if (remove)
            Selected_Pmt_Pids.erase(pid);
        else
            Selected_Pmt_Pids.insert(pid);
        // The PAT decides which programs are kept: it is rebuilt as for a program_number order.
        Mark_First_Pat();
    } else if (Duplicate_Starts_With(order, Es_Pid, Es_Pid_Length)) {
        const std::uint16_t pid = Number_After(order, Es_Pid_Length);
        if (remove)
            Selected_Elementary_Pids.erase(pid);
        else
            Selected_Elementary_Pids.insert(pid);
        // The parsed number can reach 65535, beyond the 8192 elements of Pid_Program.
        if (pid < Pid_Count) {
            auto found = Pmt_Outputs.find(Pid_Program[pid]);
            if (found != Pmt_Outputs.end()) found->second.Rebuild = 1;
        }
    } else {
        Select_Program(order.Parse_Int16u(), remove);
    }
}

// An order first cancels its opposite: adding 5 while 5 is excluded only lifts the exclusion, and
// a second add puts 5 in Selected_Programs. Removal works the same way round.
void MpegTs_Duplicate_Target::Select_Program(std::uint16_t program_number, bool remove) {
    if (!remove) {
        if (Excluded_Programs.erase(program_number) == 0) Selected_Programs.insert(program_number);
    } else if (Selected_Programs.erase(program_number) == 0) {
        Excluded_Programs.insert(program_number);
    }
    Mark_First_Pat();
}

// Either selection is enough on its own. Rebuild_Pat and Rebuild_Pmt both ask here, so the PAT and
// the PMTs follow the same choice.
bool MpegTs_Duplicate_Target::Is_Program_Selected(std::uint16_t program_number, std::uint16_t program_map_pid) const {
    return Selected_Programs.count(program_number) != 0 || Selected_Pmt_Pids.count(program_map_pid) != 0;
}

void MpegTs_Duplicate_Target::Write(const std::uint8_t* data, std::uint64_t size) {
    if (!Writer.Write(data, size)) Open_Failure = true;
}

// Forwarding is tested first, so a PID marked to forward is copied unchanged even if it is also
// marked as a PMT PID. A nonzero PID with neither flag is dropped.
bool MpegTs_Duplicate_Target::Write_Packet(std::uint16_t pid, const std::uint8_t* packet, std::uint64_t size) {
    if (pid >= Pid_Count) return false;
    if (Forward_Flags[pid]) {
        Write(packet, size);
        return false;
    }
    if (Pmt_Pid_Flags[pid]) return Rebuild_Pmt(pid, packet, size);
    if (pid == 0) return Rebuild_Pat(pid, packet, size);
    return false;
}

// Has three outcomes: a new or marked section, once complete, is prepared in its output and
// returned for the caller to add entries; an unchanged one is written again from the stored copy;
// otherwise the packet is only collected or ignored. The last two return null.
Rebuilt_Section* MpegTs_Duplicate_Target::Read_Table_Section(std::map<std::uint16_t, Rebuilt_Section>& outputs,
                                                             std::uint8_t table_id, std::uint16_t pid,
                                                             const std::uint8_t* packet, std::uint64_t size) {
    if (!packet || size <= 3) return nullptr;
    // A longer buffer is cut to 188 bytes, so that what follows the packet is not taken for
    // payload.
    size = std::min(size, Ts_Packet);
    const bool unit_start = (packet[1] & 0x40) != 0;
    const std::uint8_t* data = packet;
    std::uint64_t data_size = size;
    auto partial = Partial_Sections.find(pid);
    if (unit_start && partial != Partial_Sections.end()) {
        // A new section starts: what was collected of the one before is given up.
        Partial_Sections.erase(partial);
        partial = Partial_Sections.end();
    }
    if (!unit_start) {
        if (partial == Partial_Sections.end()) return nullptr;
        std::vector<std::uint8_t>& bytes = partial->second.Bytes;
        // The inner minimum keeps the unsigned subtraction from wrapping if more than Capacity is
        // already held.
        if (size - 4 > partial->second.Capacity - std::min<std::uint64_t>(bytes.size(), partial->second.Capacity))
            return nullptr;
        bytes.insert(bytes.end(), packet + 4, packet + size);
        // From here the offsets count from the start of the first packet, whether the section came
        // in one packet or in several.
        data = bytes.data();
        data_size = bytes.size();
    }

    std::uint64_t offset = 4;
    // The adaptation field has a length byte and that many bytes: a length of 7 moves the offset
    // from 4 to 12, where pointer_field is read.
    if (data[3] & 0x20) {
        if (data_size < 5) return nullptr;
        offset += std::uint64_t(data[4]) + 1;
    }
    if (offset >= data_size) return nullptr;
    offset += std::uint64_t(data[offset]) + 1; // pointer_field
    if (offset > data_size || data_size - offset < Table_Header) return nullptr;
    if (data[offset] != table_id) return nullptr;
    const auto section_length = static_cast<std::uint16_t>((data[offset + 1] & 0x0F) << 8 | data[offset + 2]);
    if (section_length < Minimum_Length) return nullptr;
    // section_length counts from the byte after itself and includes CRC_32. With the table at 5
    // and a length of 13, CRC_32 is at 17 and one PAT entry fills 13 to 16.
    const std::uint64_t crc_offset = offset + 3 + section_length - 4;
    // The table_id_extension: transport_stream_id in a PAT, program_number in a PMT.
    const auto key = static_cast<std::uint16_t>(data[offset + 3] << 8 | data[offset + 4]);
    const auto input_version = static_cast<std::uint8_t>((data[offset + 5] >> 1) & 0x1F);
    const bool complete = crc_offset + 4 <= data_size;

    Rebuilt_Section& output = outputs[key];
    bool counter_from_input = false;
    if (complete) {
        // The first complete section seeds the output's own numbering, which then runs
        // independently of the input. The version is still raised below, so input version 3 goes
        // out as 4.
        if (output.Output_Version == 255) output.Output_Version = input_version;
        if (output.Continuity_Counter == 255) {
            output.Continuity_Counter = data[3] & 0x0F;
            counter_from_input = true;
        }
    }
    // Rebuild forces this path when only the selection changed and the input version is the same.
    if (input_version != output.Last_Input_Version || output.Rebuild) {
        if (!complete) {
            if (unit_start) {
                Partial_Section& started = Partial_Sections[pid];
                // Leaves room for the packet that completes the section. With CRC_32 at 404 the
                // limit is 592: packets bring the bytes to 188, 372 and 556, which covers the 408
                // needed, and a fourth would be refused.
                started.Capacity = crc_offset + Ts_Packet;
                started.Bytes.assign(packet, packet + size);
            }
            return nullptr;
        }
        // The CRC run over a section including its own CRC_32 gives 0 when the section is intact.
        if (vosk::Crc32_Mpeg2(data + offset, static_cast<std::size_t>(crc_offset + 4 - offset)) != 0) {
            Partial_Sections.erase(pid);
            return nullptr;
        }
        // The version moves only for a section that passed its CRC: a corrupt copy does not hide the sound one.
        output.Output_Version = static_cast<std::uint8_t>((output.Output_Version + 1) & 0x1F);
        output.Last_Input_Version = input_version;
        output.Rebuild = 0;

        // Allows for a 4-byte header in each further packet and for padding the last one: 556
        // collected bytes give 556 + 8 + 188 = 752.
        const std::uint64_t capacity = data_size + 4 * (data_size / Ts_Packet) + Ts_Packet;
        if (output.Data.size() < capacity) output.Data.resize(capacity);
        std::memcpy(output.Data.data(), data, offset + Table_Header);
        output.Write_Offset = offset + Table_Header;
        output.Table_Id_Offset = offset;
        output.Crc_Offset = crc_offset;
        output.Data_Size = capacity;
        // The mask 0xC1 keeps the reserved bits and current_next_indicator around the five version
        // bits: 0xC3 with output version 4 becomes 0xC9.
        output.Data[offset + 5] =
            static_cast<std::uint8_t>((output.Data[offset + 5] & 0xC1) | (output.Output_Version << 1));
        // The first packet of a rebuilt section follows the counter of the one written before it.
        if (!counter_from_input) output.Continuity_Counter = Next_Counter(output.Continuity_Counter);
        output.Data[3] = static_cast<std::uint8_t>((output.Data[3] & 0xF0) | output.Continuity_Counter);
        // The copy starts at the same byte as data, so the offsets stored beside it index it
        // directly.
        Section_Copy.assign(data, data + crc_offset + 4);
        Section_Table_Id_Offset = offset;
        Section_Crc_Offset = crc_offset;
        Section_Key = key;
        return &output;
    }
    // An unchanged section gets here at its first packet, even when incomplete. It is thus written
    // once, and its later packets find nothing collected and return early. Data is empty for a
    // program that is not selected.
    if (output.Data.empty() || output.Data_Size == 0) return nullptr;
    // The same section again: the rebuilt copy is written again, its packets counted on.
    for (std::uint64_t at = 0; at + Ts_Packet <= output.Data_Size; at += Ts_Packet) {
        // Each output packet needs its own step: a copy last sent with counters 6 and 7 goes out
        // with 8 and 9.
        output.Continuity_Counter = Next_Counter(output.Continuity_Counter);
        output.Data[at + 3] = static_cast<std::uint8_t>((output.Data[at + 3] & 0xF0) | output.Continuity_Counter);
    }
    Partial_Sections.erase(pid);
    Write(output.Data.data(), output.Data_Size);
    return nullptr;
}

bool MpegTs_Duplicate_Target::Rebuild_Pat(std::uint16_t pid, const std::uint8_t* packet, std::uint64_t size) {
    Rebuilt_Section* output = Read_Table_Section(Pat_Outputs, 0x00, pid, packet, size);
    if (!output) return false;
    // Every flag set is at a PID of Flagged_Pids.
    for (const std::uint16_t flagged : Flagged_Pids) {
        // Clearing the forward flags stops the elementary packets until the PMTs are rebuilt and
        // set them again.
        Pmt_Pid_Flags[flagged] = 0;
        Forward_Flags[flagged] = 0;
        Flagged[flagged] = 0;
    }
    Flagged_Pids.clear();
    const std::uint8_t* section = Section_Copy.data();
    // Each entry is a 16-bit program_number and a 13-bit PID in four bytes; a shorter remainder
    // before CRC_32 is ignored.
    for (std::uint64_t at = Section_Table_Id_Offset + Table_Header; at + 4 <= Section_Crc_Offset; at += 4) {
        const auto number = static_cast<std::uint16_t>(section[at] << 8 | section[at + 1]);
        const auto map_pid = static_cast<std::uint16_t>((section[at + 2] & 0x1F) << 8 | section[at + 3]);
        if (!Is_Program_Selected(number, map_pid)) continue;
        Pmt_Pid_Flags[map_pid] = 1;
        Note_Flagged(map_pid);
        std::memcpy(output->Data.data() + output->Write_Offset, section + at, 4);
        output->Write_Offset += 4;
        // The PMT must be read again even if its version did not change, because its forward flags
        // were just cleared.
        Pmt_Outputs[number].Rebuild = 1;
    }
    const std::uint16_t key = Section_Key;
    Finish_Section(*output, pid);
    // Their flags were cleared as well. 255 cannot equal a 5-bit version, so their next PAT is
    // rebuilt instead of repeated.
    for (auto& [stream_id, other] : Pat_Outputs)
        if (stream_id != key) other.Last_Input_Version = 255;
    return true;
}

bool MpegTs_Duplicate_Target::Rebuild_Pmt(std::uint16_t pid, const std::uint8_t* packet, std::uint64_t size) {
    Rebuilt_Section* output = Read_Table_Section(Pmt_Outputs, 0x02, pid, packet, size);
    if (!output) return false;
    const std::uint16_t program_number = Section_Key;
    // A PMT PID can carry several programs, or an order may have deselected this one since the
    // last PAT rebuild. Emptying Data keeps repeats of the section from being written.
    if (!Is_Program_Selected(program_number, pid)) {
        output->Data.clear();
        output->Data_Size = 0;
        return false;
    }
    const std::uint8_t* section = Section_Copy.data();
    std::uint64_t at = Section_Table_Id_Offset + Table_Header;
    const std::uint64_t room = output->Data.size() - 4; // CRC_32 after the entries
    if (Section_Crc_Offset - at < 4) return false;
    // PCR_PID and program_info_length take four bytes, then come the descriptors: a length of 6
    // copies 10 bytes.
    const std::uint64_t program_info = 4 + ((section[at + 2] & 0x0F) << 8 | section[at + 3]);
    if (program_info > Section_Crc_Offset - at || program_info > room - output->Write_Offset) return false;
    std::memcpy(output->Data.data() + output->Write_Offset, section + at, program_info);
    output->Write_Offset += program_info;
    at += program_info;
    while (at < Section_Crc_Offset) {
        if (Section_Crc_Offset - at < 5) return false;
        // stream_type, PID and ES_info_length take five bytes before the descriptors, so an
        // ES_info_length of 3 makes an entry of 8.
        const std::uint64_t entry = 5 + ((section[at + 3] & 0x0F) << 8 | section[at + 4]);
        if (entry > Section_Crc_Offset - at || entry > room - output->Write_Offset) return false;
        const auto es_pid = static_cast<std::uint16_t>((section[at + 1] & 0x1F) << 8 | section[at + 2]);
        // An empty elementary selection means that the whole program is taken.
        if (!Selected_Elementary_Pids.empty() && Selected_Elementary_Pids.count(es_pid) == 0) {
            Forward_Flags[es_pid] = 0;
        } else {
            Forward_Flags[es_pid] = 1;
            Note_Flagged(es_pid);
            // Lets a later elementary_PID order find the PMT to rebuild.
            Pid_Program[es_pid] = program_number;
            std::memcpy(output->Data.data() + output->Write_Offset, section + at, entry);
            output->Write_Offset += entry;
        }
        at += entry;
    }
    Finish_Section(*output, pid);
    return true;
}

// The order of steps matters: the length is set before the CRC that covers it, and the CRC is
// computed before packet headers are inserted, since they lie within the section's bytes but are
// not part of it.
void MpegTs_Duplicate_Target::Finish_Section(Rebuilt_Section& output, std::uint16_t pid) {
    output.Crc_Offset = output.Write_Offset;
    if (output.Data.size() < output.Write_Offset + 4) return;
    std::uint8_t* data = output.Data.data();
    const std::uint64_t table_id = output.Table_Id_Offset;
    // The bytes after the length field plus CRC_32: a table at 5 with CRC_32 at 17 gives 13.
    const std::uint64_t section_length = output.Crc_Offset - table_id + 1;
    data[table_id + 1] = static_cast<std::uint8_t>((data[table_id + 1] & 0xF0) | ((section_length >> 8) & 0x0F));
    data[table_id + 2] = static_cast<std::uint8_t>(section_length & 0xFF);
    const std::uint32_t crc =
        vosk::Crc32_Mpeg2(data + table_id, static_cast<std::size_t>(output.Crc_Offset - table_id));
    for (int k = 0; k < 4; ++k)
        data[output.Crc_Offset + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    std::uint64_t end = output.Crc_Offset + 4;

    // A section longer than one packet goes on in packets of its own header, without payload_unit_start and
    // without adaptation field.
    std::uint8_t header[4];
    std::memcpy(header, data, 4);
    header[1] &= static_cast<std::uint8_t>(~0x40);
    header[3] = static_cast<std::uint8_t>((header[3] & 0xC0) | 0x10);
    // Each pass shifts the tail by four bytes and puts a header in the gap. With an end of 300,
    // 112 bytes move from 188 to 192, the end becomes 304, and the next boundary, 376, stops the
    // loop.
    for (std::uint64_t boundary = Ts_Packet; boundary < end; boundary += Ts_Packet) {
        if (output.Data.size() < end + 4) {
            output.Data.resize(end + 4 + Ts_Packet);
            data = output.Data.data();
        }
        std::memmove(data + boundary + 4, data + boundary, end - boundary);
        output.Continuity_Counter = Next_Counter(output.Continuity_Counter);
        std::memcpy(data + boundary, header, 4);
        data[boundary + 3] = static_cast<std::uint8_t>((header[3] & 0xF0) | output.Continuity_Counter);
        end += 4;
        output.Write_Offset += 4;
        output.Crc_Offset += 4;
    }
    // Rounds up to whole packets, 304 to 376, and the rest is filled with 0xFF stuffing.
    // Read_Table_Section relies on this multiple when it renumbers a repeat.
    const std::uint64_t total = (end + Ts_Packet - 1) / Ts_Packet * Ts_Packet;
    if (output.Data.size() < total) {
        output.Data.resize(total);
        data = output.Data.data();
    }
    std::fill(data + end, data + total, std::uint8_t(0xFF));
    output.Data_Size = total;
    Write(data, total);
    Partial_Sections.erase(pid);
}

} // namespace orbicle
