// Scan windows: a window at the start of the file, the fill once every announced stream has what it needs (or the
// window is read), a jump to a window before the end (through one in the middle when captions are expected), and
// the framework passes that hand the work to the refresh steps. Seeking and what a jump resets.
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

constexpr std::uint64_t Two_Seconds = 54000000; // 27 MHz units

// When the two windows meet, the file is read whole from the start.
void Apply_Overlap_Rule(std::uint64_t& begin_limit, std::uint64_t& end_size, std::uint64_t file_size) {
    if (file_size == No_Value) return;
    if (begin_limit == No_Value || end_size == No_Value) {
        begin_limit = file_size;
        end_size = 0;
        return;
    }
    if (begin_limit + end_size > file_size) {
        end_size = 0;
        begin_limit = file_size;
    } else if (begin_limit + end_size == file_size) {
        begin_limit = file_size - end_size;
    }
}

} // namespace

std::uint64_t File_MpegTs::Bytes_Since_Sync() const {
    const std::uint64_t read = Bytes_Consumed_Total + std::min(Buffer_Cursor, Buffer_Length);
    return read > Bytes_Before_First_Sync ? read - Bytes_Before_First_Sync : 0;
}

bool File_MpegTs::Whole_File_In_Windows() const {
    return Source_Size != No_Value && End_Size == 0 && Begin_Limit >= Source_Size;
}

std::uint64_t File_MpegTs::Window_Maximum() const {
    const auto maximum = static_cast<std::uint64_t>(Global_Config::Instance().Get_MpegTs_MaximumOffset());
    return Analysis_Parse_Speed() < 1 ? std::min(maximum, Mpeg_Window_Below_Full_Speed) : maximum;
}

bool File_MpegTs::Pmt_Streams_Ready() const {
    MpegTs_Tables& tables = *Tables; // the PID table makes no entry for a PID that Has() denies
    if (No_Pat_Pmt || !tables.Transport_Stream_Id_Known || Analysis_Parse_Speed() >= 1) return false;
    const auto stream = tables.Transport_Streams.find(tables.Transport_Stream_Id);
    if (stream == tables.Transport_Streams.end() || stream->second.Programs_Awaiting_Pmt != 0) return false;
    for (std::size_t pid = tables.Pids.Next_Made(0); pid < MpegTs_Tables::Pid_Count;
         pid = tables.Pids.Next_Made(pid + 1)) {
        const MpegTs_PidEntry& entry = *tables.Pids[pid];
        if (entry.Carries_Pcr && entry.First_Pcr == No_Value) return false;
        if (entry.Pid_Kind != 1 || entry.Program_Numbers.empty() || entry.Given_Up) continue;
        // A PID given up before it had a parser (a stream type nothing reads, scrambled packets) waits no more.
        if (!entry.Parser) {
            if (entry.Wants_Section_Start) return false;
            continue;
        }
        if (!entry.Parser->Is_Filled() && !entry.Parser->Is_Finished()) return false;
    }
    return true;
}

void File_MpegTs::Declare_Streams() {
    const char16_t* format = Prefix_Size != 0 ? u"BDAV" : Suffix_Size != 0 ? u"MPEG-TS 188+16" : u"MPEG-TS";
    Fill_Field_By_Name(StreamKind::General, 0, "Format", vosk::WideString(format));
    if (No_Pat_Pmt) Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", vosk::WideString(u"No PAT/PMT"));
    // Packet-by-packet delivery is the parser's decision, taken here rather than at the framework's acceptance.
    if (!Is_Sub_Parser && Per_File_Config && Per_File_Config->Get_File_NextPacket() &&
        Per_File_Config->Has_Event_Callback())
        Per_File_Config->Packet_Ready = true;

    // A run of numbered files that continue this one (segments of a recording, "name1.ts", "name2.ts" ...) is read
    // as one stream, their sizes and names counted; fewer than 24 are recordings of their own.
    if (!Is_Sub_Parser && Per_File_Config && !Per_File_Config->Get_File_IsReferenced()) {
        Per_File_Config->Set_File_IgnoreSequenceFileSize(false);
        Per_File_Config->Set_File_IgnoreSequenceFilesCount(false);
        Detect_File_Sequence(24, vosk::WideString(), true);
    }

    const std::uint64_t maximum = Window_Maximum();
    const std::uint64_t first = First_Sync_Offset != No_Value ? First_Sync_Offset : 0;
    Begin_Limit = maximum == No_Value ? No_Value : first + maximum;
    End_Size = maximum;
    Apply_Overlap_Rule(Begin_Limit, End_Size, Source_Size);
}

void File_MpegTs::Parse_Whole_Buffer() {
    if (!Is_Sub_Parser && Per_File_Config && Source_Size != No_Value && Source_Size != 0) {
        const double read = static_cast<double>(Bytes_Consumed_Total);
        float progress = 0;
        if (Analysis_Parse_Speed() >= 1) {
            progress = static_cast<float>(read / static_cast<double>(Source_Size));
        } else {
            const double windows = static_cast<double>(Begin_Limit) + static_cast<double>(End_Size);
            progress = read > windows ? 0.99F : static_cast<float>(read / windows);
        }
        Per_File_Config->Set_Read_Progress(progress);
    }
    // The PES parser of the last packet goes on with what it holds when it stopped after a demux event.
    if (Tables && Tables->Pids.Has(Current_Pid)) {
        MpegTs_PidEntry& entry = *Tables->Pids[Current_Pid];
        auto* pes = entry.Pid_Kind == 1 ? dynamic_cast<File_MpegPs*>(entry.Parser.get()) : nullptr;
        if (pes && pes->Demux_Resume_Table != 255) {
            Feed_Sub_Parser(pes, Buffer_Data ? Buffer_Data + Buffer_Cursor : nullptr, 0);
            After_Pes_Feed();
        }
    }
}

void File_MpegTs::Finish_Buffer() {
    if (!Tables) return;
    const std::uint64_t since_sync = Bytes_Since_Sync();
    if (!Is_Accepted()) {
        if (Begin_Limit != No_Value && since_sync >= Begin_Limit / 4) Reject_Parser("MPEG-TS");
        return;
    }
    const std::uint64_t buffer_end = Source_Offset + Buffer_Length;
    if (!Is_Filled()) {
        bool done = false;
        if (Tables->Pes_Pids_Pending == 0) {
            if (No_Pat_Pmt) {
                done = true;
            } else if (Tables->Transport_Stream_Id_Known) {
                const auto found = Tables->Transport_Streams.find(Tables->Transport_Stream_Id);
                done = found != Tables->Transport_Streams.end() && found->second.Programs_Awaiting_Pmt == 0;
            }
        }
        const bool window_read = since_sync >= Begin_Limit && Analysis_Parse_Speed() < 1;
        if (done || window_read || (Source_Size != No_Value && buffer_end >= Source_Size) || Pmt_Streams_Ready())
            Fill_At_Window_End();
        if (Is_Finished() || Goto_Offset != No_Value) return;
    }
    if (Middle_Jump_End != No_Value && buffer_end >= Middle_Jump_End) {
        Middle_Jump_End = No_Value;
        End_Window_Jumped = true;
        Jump_From_End(End_Size);
        Resync_After_Jump();
    }
}

void File_MpegTs::Fill_At_Window_End() {
    MpegTs_Tables& tables = *Tables;
    const bool stop_after_filled = Per_File_Config && Per_File_Config->Get_File_StopSubStreamAfterFilled();
    for (const std::uint16_t pid : tables.Pes_Pids) {
        MpegTs_PidEntry& entry = *tables.Pids[pid];
        if (entry.Parser) {
            Run_Fill_Of(entry.Parser.get());
            entry.Parser->Status_Word &= ~File__Analyze::Status_Updated;
            entry.Needs_Refresh = true;
        }
        if (tables.Transport_Stream_Id_Known)
            for (const std::uint16_t number : entry.Program_Numbers)
                tables.Current_Transport_Stream().Programs[number].Update_Delayed = true;
        if (stop_after_filled) {
            entry.Wants_Section_Start = false;
            entry.Wants_Continuation = false;
            entry.Update_Any_Wanted();
        }
    }
    tables.Pes_Pids_Pending = 0;
    Run_Fill("MPEG-TS");
    Mark_Updated(0x80000);
    Jump_After_Fill();
}

void File_MpegTs::Jump_After_Fill() {
    const float speed = Analysis_Parse_Speed();
    const std::uint64_t maximum = Window_Maximum();
    if (!(Bytes_Since_Sync() >= Begin_Limit && speed < 1)) {
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        const std::uint64_t skipped = std::min(Bytes_Before_First_Sync, position);
        Begin_Limit = End_Size = position - skipped;
        if (speed < 0.5F) {
            for (std::size_t pid = Tables->Pids.Next_Made(0); pid < MpegTs_Tables::Pid_Count;
                 pid = Tables->Pids.Next_Made(pid + 1)) {
                const MpegTs_PidEntry& entry = *Tables->Pids[pid];
                if (entry.Pid_Kind != 1 || entry.First_Pcr == No_Value || entry.Last_Pcr == No_Value ||
                    entry.Last_Pcr <= entry.First_Pcr || entry.Last_Pcr - entry.First_Pcr >= Two_Seconds)
                    continue;
                const std::uint64_t scale = Two_Seconds / (entry.Last_Pcr - entry.First_Pcr);
                End_Size = End_Size != 0 && scale > maximum / End_Size ? maximum : std::min(End_Size * scale, maximum);
                break;
            }
        }
        Apply_Overlap_Rule(Begin_Limit, End_Size, Source_Size);
    }

    if (speed >= 1 || Source_Size == No_Value || Middle_Jump_End != No_Value || End_Size == 0) return;
    if (Per_File_Config) {
        if (!Per_File_Config->Get_File_IsSeekable()) return;
        if (Per_File_Config->Get_File_IgnoreSequenceFileSize() &&
            Per_File_Config->File_Names_Pos >= Per_File_Config->File_Names.size())
            return;
    }
    const std::uint64_t buffer_end = Source_Offset + Buffer_Length;
    if (End_Size > Source_Size || buffer_end >= Source_Size - End_Size) return;
    // Captions are expected when a DTVCC transport started and no caption service descriptor declared the
    // services, or when SCTE 20 captions started: a window in the middle of the file is read first.
    Search_Start_Timestamps = false;
    const std::uint64_t half = Source_Size / 2;
    const bool captions_expected =
        Per_File_Config && ((Per_File_Config->Dtvcc_Transport_Exists && !Per_File_Config->Caption_Descriptor_Seen) ||
                            Per_File_Config->Scte20_Captions_Exist);
    if (captions_expected && half >= Begin_Limit && buffer_end < half - Begin_Limit &&
        Begin_Limit + half < Source_Size - End_Size) {
        Middle_Jump_End = Begin_Limit + half;
        Jump_To_Offset(half - Begin_Limit);
        Resync_After_Jump();
        return;
    }
    End_Window_Jumped = true;
    Jump_From_End(End_Size);
    Resync_After_Jump();
}

std::int64_t File_MpegTs::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    if (Per_File_Config) Per_File_Config->Demux_Event_Sent = false;
    if (method == 2 || method == 3) return -2;
    if (method > 1 || Source_Size == No_Value) return -1;
    const std::uint64_t offset =
        method == 0 ? value : static_cast<std::uint64_t>(static_cast<double>(value) * Source_Size / 10000);
    Jump_To_Offset(offset);
    Resync_After_Jump();
    return 1;
}

void File_MpegTs::Handle_Discontinuity() {
    if (!Tables) return;
    const bool to_start = Goto_Offset == 0 || Source_Offset == 0;
    for (std::size_t pid = Tables->Pids.Next_Made(0); pid < MpegTs_Tables::Pid_Count;
         pid = Tables->Pids.Next_Made(pid + 1)) {
        MpegTs_PidEntry& entry = *Tables->Pids[pid];
        entry.Wants_First_Pcr = false;
        entry.Last_Pcr = entry.Last_Pcr_Offset = No_Value;
        entry.Pcr_Updated = false;
        if (entry.First_Pcr != No_Value) entry.Wants_Last_Pcr = true;
        if (entry.Parser) {
            entry.Wants_Parser_Timestamps_Start = false;
            if (entry.Pid_Kind == 1 && static_cast<File_MpegPs*>(entry.Parser.get())->Has_Timestamps)
                entry.Wants_Parser_Timestamps_End = true;
            if (to_start) entry.Parser->Frame_Number = 0;
            entry.Parser->Resync_After_Jump();
        }
        entry.Update_Any_Wanted();
    }
    Tables->End_Time_Text.clear();
    Clear_Field_By_Name(StreamKind::General, 0, "Duration");
    Clear_Field_By_Name(StreamKind::General, 0, "Duration_End");
    for (std::uint64_t menu = 0; menu < Count_Streams(StreamKind::Menu); ++menu)
        Clear_Field_By_Name(StreamKind::Menu, menu, "Duration");
}

void File_MpegTs::Populate_Streams() {
    Mark_Updated(0x100000);
}

void File_MpegTs::Refresh_Streams() {
    if (!Tables) return;
    if (Status_Word & 0x80000) Refresh_Programs();
    if (Status_Word & 0x40000) Refresh_EPG();
    if (Status_Word & 0x10000) {
        const double clock_rate = Refresh_Pcr_Statistics();
        if (End_Timestamps_Read) Refresh_Presentation_Duration(clock_rate);
    }
    if (Status_Word & 0x20000) {
        Fill_Field_By_Name(StreamKind::General, 0, "Duration_End", Tables->End_Time_Text, true);
        Tables->End_Time_Changed = false;
    }
    if (!Is_Sub_Parser && Per_File_Config && Per_File_Config->File_Names.empty() && Analysis_Parse_Speed() >= 1) {
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        const std::uint64_t size =
            Source_Size != No_Value && position >= Source_Size ? Source_Size : Bytes_Consumed_Total;
        Fill_Field_By_Name(StreamKind::General, 0, "FileSize", vosk::Make_WideString_Int64u(size), true);
    }
}

void File_MpegTs::Report_End_Window_Without_Pcr() {
    if (!End_Window_Jumped || Is_Sub_Parser) return;
    End_Window_Jumped = false; // once
    for (const auto& [pid, programs] : Tables->Pcr_Pids) {
        if (!Tables->Pids.Has(pid)) continue;
        const MpegTs_PidEntry& entry = *Tables->Pids[pid];
        if (entry.First_Pcr == No_Value || entry.Last_Pcr != No_Value) continue;
        Add_Conformance_Message(Make_Conformance_Field_Name("MPEG-TS", "GeneralCompliance"),
                                "No PCR of PID " + std::to_string(pid) + " in the last " + std::to_string(End_Size) +
                                    " bytes read, no duration from the PCR",
                                1);
    }
}

void File_MpegTs::Conclude_Streams() {
    if (!Tables) return;
    End_Timestamps_Read = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    Report_End_Window_Without_Pcr();
    const bool one_at_a_time = Per_File_Config && Per_File_Config->Packet_Ready;
    for (std::size_t pid = Tables->Pids.Next_Made(0); pid < MpegTs_Tables::Pid_Count;
         pid = Tables->Pids.Next_Made(pid + 1)) {
        File__Analyze* parser = Tables->Pids[pid]->Parser.get();
        if (!parser || parser->Is_Finished()) continue;
        const std::uint64_t saved = Source_Size;
        Source_Size = Source_Offset + Buffer_Cursor;
        Feed_Sub_Parser(parser, nullptr, 0);
        Source_Size = saved;
        Finish_Sub_Parser(parser);
        if (Tables->Pids[pid]->Pid_Kind == 1) {
            // The finished parser's streams, and the Menus they complete, are taken in the last refresh.
            Tables->Pids[pid]->Needs_Refresh = true;
            Mark_Updated(0x80000 | 0x10000);
        }
        if (one_at_a_time) return;
    }
    Conclude_Duplicates();
}

} // namespace orbicle
