// Jumps, seeks and resynchronisation: a parser asks the reader to move through its pending target Goto_Offset,
// which the reader carries out between two blocks, and the parse state is reset for a stream picked up at an
// arbitrary place.
#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "framework/File__Analyze.h"

#include <fmt/format.h>

#include <cmath>

namespace orbicle {

namespace {

std::string Hex_Upper(std::uint64_t value) {
    return fmt::format("{:X}", value);
}

} // namespace

// The request is filtered in steps, and Goto_Offset is set only for an accepted parser that is not
// a sub-parser and is not bound to continue. The earlier exits can still have effects: a parser
// that is not accepted is rejected, and a target equal to the source size leads to the second pass
// or to finishing.
void File__Analyze::Jump_To_Offset(std::uint64_t offset, const char* label) {
    if (!(Status_Word & Status_Accepted)) {
        Reject_Parser();
        return;
    }
    Unsuppress_Element();
    if (Is_Sub_Parser && Parse_Speed() >= 1) return;
    // Noted before the test for the end of the source, so a jump to the very end counts as forward
    // too. With Source_Offset 1000 and Buffer_Cursor 200, a target of 1500 sets the flag and one
    // of 1100 does not.
    if (!Is_Sub_Parser && !Must_Continue && offset > Source_Offset + Buffer_Cursor) Jumped_Forward = true;
    if (Source_Size != No_Value && offset == Source_Size) {
        // The rest of the source is not needed.
        Start_Second_Pass();
        // Finishing runs only if the second pass left no target pending; otherwise the reader
        // still has a place to go to.
        if (Goto_Offset == No_Value) Run_Finishing();
        return;
    }
    if (Must_Continue) {
        if (label) Banner_At_Parent(label, ", wants to go to somewhere, but should continue parsing");
        return;
    }
    if (Is_Sub_Parser) {
        if (label) Banner_At_Parent(label, ", wants to go to somewhere, but is sub, waiting data");
        return;
    }
    if (label && Trace_Format != 2 && Trace_Format != 3)
        Banner_At_Parent(label, ", jumping to offset " + Hex_Upper(offset));
    Goto_Offset = offset;
    Event_Record_Header record;
    Init_Event_Record(&record, Event_Code_Goto_Request, sizeof record);
    record.Stream_Offset = offset;
    Send_Event(&record, sizeof record, nullptr);
}

void File__Analyze::Jump_To_Offset_Named(std::uint64_t offset, const std::string& label) {
    if (Must_Continue) {
        Banner_At_Parent(label, ", wants to go to somewhere, but should continue parsing");
        return;
    }
    if (Is_Sub_Parser) {
        Banner_At_Parent(label, ", wants to go to somewhere, but is sub, waiting data");
        return;
    }
    if (!label.empty()) Banner_At_Parent(label, ", jumping to offset " + Hex_Upper(offset));
    // Passed on without a label, because the banner was written above and would otherwise appear
    // twice.
    Jump_To_Offset(offset);
}

// Turns a distance from the end into an absolute offset: with a size of 1000, a distance of 100
// asks for offset 900, and a distance of 0 asks for the end itself. A distance larger than the
// source is refused and parsing goes on where it is.
void File__Analyze::Jump_From_End(std::uint64_t distance, const char* label) {
    if (Source_Size != No_Value && distance > Source_Size) {
        if (label) Banner_At_Parent(label, ", wants to go to somewhere, but not valid");
        return;
    }
    if (Source_Size != No_Value) {
        Jump_To_Offset(Source_Size - distance, label);
        return;
    }
    if (Per_File_Config && Per_File_Config->Get_File_IgnoreSequenceFileSize() && distance != 0 &&
        !Per_File_Config->File_Names.empty()) {
        // The jump goes to the last file of the sequence.
        Goto_Offset = Per_File_Config->File_Names.size() - 1;
        // Goto_Offset now holds a file index (99 for 100 files), not a byte position, so the
        // offsets tied to the current file are made unknown and the flag below tells how to read
        // the number.
        Source_Offset = No_Value;
        Per_File_Config->File_Current_Start_Offset = No_Value;
        Per_File_Config->Goto_Is_File_Index = true;
        return;
    }
    // With no known size and no list of files to jump in, the end cannot be located, so the parser
    // finishes with what it has.
    Run_Finishing();
}

// Method 0 takes a byte offset and method 1 a share of the source in ten-thousandths. The answer
// is 1 when the request was passed on, 2 when the value lies beyond the end, and -1 when the
// method is unknown or the size it needs is.
std::int64_t File__Analyze::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    switch (method) {
    case 0:
        Jump_To_Offset(value);
        break;
    case 1:
        // A fraction of a size that is not known names no place; one above the whole is beyond the end.
        if (Source_Size == No_Value) return -1;
        if (value > 10000) return 2;
        // The product is formed in 128 bits, as value times size can exceed 64 bits for a large
        // source. A value of 2500 on 4000 bytes gives offset 1000.
        Jump_To_Offset(static_cast<std::uint64_t>(static_cast<unsigned __int128>(value) * Source_Size / 10000));
        break;
    default:
        return -1;
    }
    Resync_After_Jump();
    return 1;
}

std::int64_t File__Analyze::Seek_In_File_Sequence(std::uint64_t method, std::uint64_t value) {
    if (!Per_File_Config) return -1;
    Analysis_Config& config = *Per_File_Config;
    const std::vector<std::uint64_t>& sizes = config.File_Sizes;
    std::uint64_t target = 0;
    switch (method) {
    case 0: {
        if (config.File_Size != No_Value && value >= config.File_Size) return 2;
        std::uint64_t end = 0;
        // Adds up whole files and stops at the one that reaches the value, so the target is a file
        // start and not the value itself: with three files of 100 bytes, 150 gives 100.
        for (const std::uint64_t size : sizes) {
            if (end + size >= value) break;
            end += size;
        }
        target = end;
        break;
    }
    case 1: {
        if (value >= 10000) return 2;
        // The share is taken of the number of files, not of the bytes: 2500 of 200 files is 50,
        // and the sizes of the first 50 files add up to the target.
        const auto files =
            static_cast<std::uint64_t>(static_cast<float>(sizes.size()) * static_cast<float>(value) / 10000.0f);
        for (std::uint64_t i = 0; i < files && i < sizes.size(); ++i)
            target += sizes[i];
        break;
    }
    case 2: {
        // Each file of a sequence is one frame at the demux rate (as the times of Set_Frame_From_Sequence_Offset
        // say), so a time names a file. Without a rate or a list of files the seek cannot move: it fails.
        const double rate = config.Get_File_Demux_Rate();
        // Written as a negated comparison so that a rate that is not a number fails as well.
        if (!(rate > 0) || config.File_Names.empty()) return -1;
        // The time is in nanoseconds: 2000000000 at a rate of 25 is frame 50, which method 3 then
        // takes as file index 50.
        const double frame = std::round(static_cast<double>(value) / 1000000000.0 * rate);
        if (!(frame < static_cast<double>(config.File_Names.size()))) return 2;
        return Seek_In_File_Sequence(3, static_cast<std::uint64_t>(frame));
    }
    case 3:
        if (value >= config.File_Names.size()) return 2;
        // With a size for each file, the index becomes a byte offset: sizes 10, 20, 30 and index 2
        // give 30. Otherwise the index itself is the target and the flag says so.
        if (sizes.size() == config.File_Names.size()) {
            for (std::uint64_t i = 0; i < value; ++i)
                target += sizes[i];
        } else {
            config.Goto_Is_File_Index = true;
            target = value;
        }
        break;
    default:
        return -1;
    }
    Jump_To_Offset(target);
    Resync_After_Jump();
    return 1;
}

std::int64_t File__Analyze::Request_Seek(std::uint64_t method, std::uint64_t value, std::uint64_t id) {
    // Cleared only when set (packet-by-packet mode): a seek of another thread leaves the reader's flag alone.
    if (Per_File_Config && Per_File_Config->Packet_Ready) Per_File_Config->Packet_Ready = false;
    const std::int64_t answer = Seek_To(method, value, id);
    // A pending target means that the buffered state describes the old place. The test looks at
    // Goto_Offset, not at the answer, because a request can be answered with 1 without setting a
    // target.
    if (Goto_Offset != No_Value) Reset_Buffer_State();
    return answer;
}

// Derives the frame number and the time from the target, so Goto_Offset must still hold it. With
// sizes known it is a byte offset: 250 in files of 100 bytes lies in file 2, which at a rate of 25
// starts at 80000000 ns. Otherwise Goto_Offset is already the file index.
void File__Analyze::Set_Frame_From_Sequence_Offset() {
    if (!Per_File_Config) return;
    const Analysis_Config& config = *Per_File_Config;
    std::uint64_t target = Goto_Offset;
    if (config.File_Sizes.size() == config.File_Names.size()) {
        std::uint64_t index = 0;
        while (index < config.File_Sizes.size() && target >= config.File_Sizes[index]) {
            target -= config.File_Sizes[index];
            ++index;
        }
        Frame_Number = index;
    } else {
        Frame_Number = target;
    }
    const double rate = config.Get_File_Demux_Rate();
    const std::uint64_t time =
        !Is_Sub_Parser && rate != 0
            ? static_cast<std::uint64_t>(std::llround(static_cast<double>(Frame_Number) * 1000000000.0 / rate))
            : No_Value;
    Timing_Current.PTS = Timing_Current.DTS = time;
}

// Raises Finishing_Reset around the reset of the sub-parser and then puts back the earlier value,
// so a nested call does not lower the flag while an outer one still needs it.
void File__Analyze::Reset_For_Finishing(File__Analyze& sub) {
    const bool outer = Per_File_Config && Per_File_Config->Finishing_Reset;
    if (Per_File_Config) Per_File_Config->Finishing_Reset = true;
    sub.Resync_After_Jump();
    if (Per_File_Config) Per_File_Config->Finishing_Reset = outer;
}

void File__Analyze::Resync_After_Jump() {
    Status_Word &= ~Status_Finished;
    if (Per_File_Config) Per_File_Config->Finalize_Input_Done = false;
    Timing_Current.Reset();
    Timing_Pending.Reset();
    Timing_Next.Reset();
    Packet_Stamp_Pts = Packet_Stamp_Dts = Packet_Stamp_At = No_Value;
    // The number prepared for the new place is used once. A caller that knows it must set
    // Pending_Frame_Number before this reset; otherwise the frame number becomes unknown.
    Frame_Number = Pending_Frame_Number;
    Pending_Frame_Number = No_Value;
    Frame_Check_From = Bytes_Consumed_Total;
    Frame_Check_Offset = 0;
    Passed_Element_From = No_Value;
    Demux_Restart_Flag = 1;
    if (Per_File_Config && Per_File_Config->Packet_Ready) Per_File_Config->Packet_Ready = false;

    // Tested before In_Sync is lowered below, so durations are cleared only if the parser was in
    // sync up to the jump.
    if (In_Sync) {
        // Durations measured before the jump no longer hold.
        for (const StreamKind kind : {StreamKind::General, StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                      StreamKind::Other, StreamKind::Image}) {
            const std::uint64_t count = Count_Streams(kind);
            for (std::uint64_t position = 0; position < count; ++position)
                Clear_Field_By_Name(kind, position, "Duration");
        }
    }

    // A parser that must synchronise and has not yet found its first sync point is still in its
    // initial search, so there is no sync to drop and no discontinuity to handle.
    if (!(Must_Synchronise && First_Sync_Offset == No_Value)) {
        In_Sync = false;
        Resync_Pending = true;
        Expected_Frames.clear();
        Handle_Discontinuity();
    }

    Reset_Buffer_State();

    // Back at the start, the time and frame number are known again. This has to come after the
    // resets above, which would overwrite both.
    if (Value_Origin == 1 && Goto_Offset == 0) {
        Timing_Current.DTS = 0;
        Frame_Number = 0;
    }
}

} // namespace orbicle
