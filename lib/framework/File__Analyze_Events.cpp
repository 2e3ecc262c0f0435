// Event records of the parsers: the common head, and the demux output that hands blocks of stream data (frames,
// packet payloads, decoder initialisation data) to the embedding program.
#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orbicle {

// Builds event records and sends blocks of stream data out through them. Emit_Demux_Event fills
// the common head, adds the data, the offset tables and the raw bytes behind a transformed buffer,
// then hands the record to Send_Event. Flush_Demux_Data sends what lies between the cursor and the
// frame check offset, and Demux_Whole_Buffer_As_Frame uses it to send a whole file as one timed
// frame. The stream id arrays are copied into the head by their own size, so their capacity must
// equal the record's.
static_assert(File__Analyze::Stream_Id_Capacity == Event_Stream_Id_Levels);

namespace {

constexpr double Default_Demux_Rate = 24.0; // frames per second of a still image sent as a frame

std::uint64_t Round_To_UInt64(double value) {
    return static_cast<std::uint64_t>(vosk::Round_Float64_To_Int64(value, true));
}

} // namespace

void File__Analyze::Init_Event_Record(void* record, std::uint32_t code, std::uint64_t size) const {
    std::memset(record, 0, size);
    // A record too small for the head gets just its code, or stays zeroed if even that does not
    // fit.
    if (size < sizeof(Event_Record_Header)) {
        if (size >= sizeof code) std::memcpy(record, &code, sizeof code);
        return;
    }
    auto* head = static_cast<Event_Record_Header*>(record);
    head->Code = code;
    head->Record_Size = size;
    head->Stream_Id_Depth = Stream_Id_Count;
    std::memcpy(head->Stream_Ids, Stream_Ids, sizeof Stream_Ids);
    std::memcpy(head->Stream_Id_Widths, Stream_Id_Widths, sizeof Stream_Id_Widths);
    std::memcpy(head->Stream_Id_Formats, Stream_Id_Formats, sizeof Stream_Id_Formats);
    head->Stream_Offset = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    head->Frame_Number = Frame_Number;
    head->PCR = Timing_Current.PCR;
    head->PTS = Timing_Current.PTS;
    head->DTS = Timing_Current.DTS != No_Value ? Timing_Current.DTS : Timing_Current.PTS;
    head->Duration = Timing_Current.Duration;
}

void File__Analyze::Emit_Demux_Event(const std::uint8_t* data, std::uint64_t size, std::uint8_t content_type) {
    if ((Demux_Level_Mask & Demux_Option) == 0) return;
    const std::uint64_t depth = std::min<std::uint64_t>(Stream_Id_Count, Stream_Id_Capacity);
    // Set before Init_Event_Record copies the ids into the head; the slot goes back to No_Value
    // once the record is sent.
    if (depth != 0) Stream_Ids[depth - 1] = Current_Element_Code;

    Demux_Event_Record record;
    Init_Event_Record(&record, Event_Code_Demux, sizeof record);
    if (depth != 0) record.Header.Code |= static_cast<Event_Code>(Stream_Id_Formats[depth - 1]) << 24;
    record.Content_Type = content_type;
    record.Data_Size = size;
    record.Data = data;
    record.Frame_Flag = Demux_Frame_Flag ? 1 : 0;

    // The offset tables, rebased on the read point when it is not the start of the buffer.
    const std::size_t entries = std::min(Offset_Map_Source.size(), Offset_Map_Buffer.size());
    // Raw bytes for each buffer byte: 2000 raw bytes behind a buffer of 1000 give 2.0, so read
    // point 300 stands at raw byte 600.
    const double ratio = Sub_Copy_Size != 0 && Buffer_Length != 0
                             ? static_cast<double>(Sub_Copy_Size) / static_cast<double>(Buffer_Length)
                             : 1.0;
    const std::uint64_t read_point = Buffer_Cursor + Element_Read_Offset;
    // These hold the rebased copies. The record points into them, so those pointers last only
    // until this method returns.
    std::vector<std::uint64_t> sources, buffers;
    record.Offset_Count = entries;
    if (entries != 0 && read_point == 0) {
        record.Source_Offsets = Offset_Map_Source.data();
        record.Buffer_Offsets = Offset_Map_Buffer.data();
    } else if (entries != 0) {
        sources.assign(Offset_Map_Source.begin(), Offset_Map_Source.begin() + entries);
        buffers.assign(Offset_Map_Buffer.begin(), Offset_Map_Buffer.begin() + entries);
        std::size_t dropped = 0;
        if (entries % 2 == 0 && buffers[0] == buffers[1]) {
            // Two entries per piece.
            if (entries > 2)
                for (std::size_t i = 2; i + 1 < entries && buffers[i] < read_point; i += 2)
                    dropped += 2;
            sources.erase(sources.begin(), sources.begin() + dropped);
            buffers.erase(buffers.begin(), buffers.begin() + dropped);
            const std::uint64_t half = read_point / 2;
            sources[0] += half - buffers[0];
            sources[1] += half - buffers[1];
            buffers[0] = buffers[1] = 0;
            for (std::size_t i = 2; i < buffers.size(); ++i)
                buffers[i] -= half;
        } else {
            const double scaled = static_cast<double>(read_point) * ratio;
            // Keeps the last entry that starts before the read point. With ratio 1, read point
            // 150, buffer offsets 0, 100, 200 and sources 1000, 1100, 5000, one entry is dropped
            // and the rest become 0, 50 and 1150, 5000.
            for (std::size_t i = 1; i < entries && static_cast<double>(buffers[i]) < scaled; ++i)
                ++dropped;
            sources.erase(sources.begin(), sources.begin() + dropped);
            buffers.erase(buffers.begin(), buffers.begin() + dropped);
            const std::uint64_t start = Round_To_UInt64(scaled);
            sources[0] += start - buffers[0];
            buffers[0] = 0;
            for (std::size_t i = 1; i < buffers.size(); ++i)
                buffers[i] -= start;
        }
        record.Offset_Count = entries - dropped;
        record.Source_Offsets = sources.data();
        record.Buffer_Offsets = buffers.data();
    }

    // The raw bytes the data was made from, when this parser's buffer is a transformation of them.
    if (Sub_Copy_Size != 0 && Sub_Copy_Buffer) {
        const std::uint64_t left =
            Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
        // Both start and size are capped by the copy's size, so rounding can't carry the block
        // past its end.
        const std::uint64_t start = std::min(Round_To_UInt64(static_cast<double>(read_point) * ratio), Sub_Copy_Size);
        record.Raw_Size = std::min(Round_To_UInt64(static_cast<double>(left) * ratio), Sub_Copy_Size - start);
        record.Raw_Data = Sub_Copy_Buffer.get() + start;
    }

    // Records of a parser not yet accepted wait, under its key, until it is.
    Send_Event(&record, sizeof record, Is_Accepted() ? nullptr : this);

    if (depth != 0) Stream_Ids[depth - 1] = No_Value;
    if (Is_Accepted() && Per_File_Config && Per_File_Config->Get_File_NextPacket())
        Per_File_Config->Demux_Event_Sent = true;
}

void File__Analyze::Flush_Demux_Data(bool frame_flag) {
    Demux_Frame_Flag = frame_flag ? 1 : 0;
    // The frame is sent one stream-id level up: it is the stream of the parser's parent level.
    const std::uint64_t depth = std::min<std::uint64_t>(Stream_Id_Count, Stream_Id_Capacity);
    // Emit_Demux_Event writes Current_Element_Code into the innermost counted level and then
    // resets that slot. So the parent's id is loaded first, the count is lowered for the call, and
    // the id is put back afterwards.
    if (depth >= 2) Current_Element_Code = Stream_Ids[depth - 2];
    // Frame_Check_Offset is signed: zero or less gives an empty block, and one past the held bytes
    // is cut to them.
    const std::uint64_t end = Frame_Check_Offset > 0 ? std::min<std::uint64_t>(Frame_Check_Offset, Buffer_Length) : 0;
    const std::uint64_t size = end > Buffer_Cursor ? end - Buffer_Cursor : 0;
    if (depth != 0) --Stream_Id_Count;
    Emit_Demux_Event(Buffer_Data ? Buffer_Data + Buffer_Cursor : nullptr, size, 0);
    if (depth != 0) ++Stream_Id_Count;
    if (depth >= 2) Stream_Ids[depth - 2] = Current_Element_Code;
    Drop_Demux_Data();
}

void File__Analyze::Drop_Demux_Data() {
    // The absolute position must be taken before the offset is cleared.
    Frame_Check_From = Bytes_Consumed_Total + static_cast<std::uint64_t>(Frame_Check_Offset);
    Frame_Check_Offset = 0;
}

// Waits until the buffer holds the whole file: with 1,000,000 of 5,000,000 bytes held it asks for
// the missing 4,000,000 and returns false. A sub-parser, or a parser without a file configuration,
// doesn't wait, nor is there a wait when no size is known.
bool File__Analyze::Demux_Whole_Buffer_As_Frame() {
    if (!Is_Sub_Parser && Per_File_Config) {
        Analysis_Config& config = *Per_File_Config;
        // Size of the current file; without a known end, that of the source.
        std::uint64_t file_size = No_Value;
        if (config.File_Current_End_Offset != No_Value &&
            config.File_Current_End_Offset >= config.File_Current_Start_Offset)
            file_size = config.File_Current_End_Offset - config.File_Current_Start_Offset;
        else if (Source_Size != No_Value)
            file_size = Source_Size;
        if (file_size != No_Value && Buffer_Length < file_size) {
            if (std::uint64_t* hint = config.Get_File_Buffer_Size_Hint_Pointer()) *hint = file_size - Buffer_Length;
            return false;
        }
    }

    double rate = Per_File_Config ? Per_File_Config->Get_File_Demux_Rate() : 0;
    // Written this way so that a NaN rate also takes the default, as zero and negative ones do.
    if (!(rate > 0)) rate = Default_Demux_Rate;
    // Times are in nanoseconds: frame 48 at 24 frames per second gives 2,000,000,000. With no
    // frame number the times are unknown, but the duration is still set.
    if (Frame_Number != No_Value)
        Timing_Current.PTS = Timing_Current.DTS =
            Round_To_UInt64(static_cast<double>(Frame_Number) * 1000000000.0 / rate);
    else
        Timing_Current.PTS = Timing_Current.DTS = No_Value;
    Timing_Current.Duration = Round_To_UInt64(1e9 / rate);

    // With the frame check offset at the end of the buffer, the flush sends all that lies from the
    // cursor on.
    Frame_Check_Offset = static_cast<std::int64_t>(Buffer_Length);
    Flush_Demux_Data(true);
    return true;
}

void File__Analyze::Clear_Trace_Details() {
    if (Trace_Output) Trace_Output->clear();
    if (!Element_Stack.empty() && Element_Stack[0].Trace_Node) Element_Stack[0].Trace_Node->Clear_For_Reuse();
}

} // namespace orbicle
