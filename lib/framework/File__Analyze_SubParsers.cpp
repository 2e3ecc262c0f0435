// Sub-parser feeding: a container hands the payload of its elements to the parsers of the streams it carries.
// The framework prepares each sub-parser so that it shares the container's configuration and trace, knows its
// place in the stream-id path of events and reads positions in the container's source, then feeds it blocks and
// carries the container's timing, frame number and offset map along.
#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orbicle {

namespace {

// A parent with more entries would give its sub-parser a path longer than the events can carry.
constexpr std::uint64_t Stream_Id_Parent_Maximum = File__Analyze::Stream_Id_Capacity - 2;

// The configuration's pause flag, cleared while a sub-parser runs inside its parent's parse and set again
// afterwards when it was set: a sub-parser never pauses its parent's analysis.
class Pause_Suspended {
public:
    explicit Pause_Suspended(Analysis_Config* config) : Config(config) {
        // Written only when set (packet-by-packet mode): the reader reads it between buffers without the lock.
        if (Config && Config->Packet_Ready) {
            Was_Paused = true;
            Config->Packet_Ready = false;
        }
    }
    ~Pause_Suspended() {
        if (Config && Was_Paused) Config->Packet_Ready = true;
    }
    Pause_Suspended(const Pause_Suspended&) = delete;
    Pause_Suspended& operator=(const Pause_Suspended&) = delete;

private:
    Analysis_Config* Config;
    bool Was_Paused = false;
};

// The levels of the sub-parser that ended at its old source size end at the new one.
void Take_Source_Size(File__Analyze& sub, std::uint64_t size) {
    if (sub.Source_Size == size) return;
    for (std::uint64_t level = 0; level <= sub.Element_Depth && level < sub.Element_Stack.size(); ++level)
        if (sub.Element_Stack[level].End_Offset == sub.Source_Size) sub.Element_Stack[level].End_Offset = size;
    sub.Source_Size = size;
}

} // namespace

void File__Analyze::Start_Sub_Parser_With_Size(File__Analyze* sub, std::uint64_t size) {
    if (!sub) return;
    if (Stream_Id_Count < 1 || Stream_Id_Count > Stream_Id_Parent_Maximum) {
        // Nesting too deep for the stream-id path: the sub-parser is left unprepared and refuses its data.
        Trace_Banner_Add("Sub-parser not started: streams nested too deep");
        sub->Is_Sub_Parser = true;
        sub->Reject_Parser();
        return;
    }
    sub->Attach_Analysis(Per_File_Config, Trace_Output);
    if (Per_File_Config && Per_File_Config->Demux_Off) sub->Demux_Option = 0;

    // The parent's path, then the element that carries the sub-parser's stream, with the sub-parser's own
    // width and format.
    const std::uint64_t n = Stream_Id_Count;
    sub->Stream_Id_Widths[n] = sub->Stream_Id_Widths[0];
    sub->Stream_Id_Formats[n] = sub->Stream_Id_Formats[0];
    for (std::uint64_t i = 0; i < n; ++i) {
        sub->Stream_Ids[i] = Stream_Ids[i];
        sub->Stream_Id_Widths[i] = Stream_Id_Widths[i];
        sub->Stream_Id_Formats[i] = Stream_Id_Formats[i];
    }
    sub->Stream_Ids[n] = Current_Element_Code;
    sub->Stream_Id_Count = n + 1;

    sub->Is_Sub_Parser = true;
    sub->Sub_Source_Name = Is_Sub_Parser ? Sub_Source_Name : Source_Name;
    sub->Open_Input(size);
}

void File__Analyze::Start_Sub_Parser(File__Analyze* sub) {
    std::uint64_t size = Source_Size;
    if (size != No_Value) size = size > Element_Read_Offset ? size - Element_Read_Offset : 0;
    Start_Sub_Parser_With_Size(sub, size);
}

std::uint32_t File__Analyze::Start_And_Finish_Sub_Parser(File__Analyze* sub) {
    if (!sub) return 0;
    Start_Sub_Parser(sub);
    // The end of the sub-parser's input is not the end of the parent's: the once-per-input flag of the shared
    // configuration and the shared trace text stay the parent's.
    const bool finalized = Per_File_Config && Per_File_Config->Finalize_Input_Done;
    std::string* const trace_output = sub->Trace_Output;
    sub->Trace_Output = nullptr;
    if (Per_File_Config) Per_File_Config->Finalize_Input_Done = false;
    sub->Finalize_Input(false);
    if (Per_File_Config) Per_File_Config->Finalize_Input_Done = finalized;
    sub->Trace_Output = trace_output;
    return sub->Status_Word;
}

void File__Analyze::Feed_Sub_Parser(File__Analyze* sub, const std::uint8_t* data, std::uint64_t size, bool with_offsets,
                                    double ratio) {
    if (!sub) return;
    if (!data) size = 0;
    File__Analyze& s = *sub;
    s.Goto_Offset = No_Value; // the parent owns the source

    const std::uint64_t handed_at = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    if (s.Keeps_Parent_Offsets) {
        // The sub-parser's levels follow the parent's positions (modular arithmetic: the move may go back).
        const std::uint64_t move = handed_at - s.Source_Offset - s.Buffer_Length;
        for (std::uint64_t level = 0; level <= s.Element_Depth && level < s.Element_Stack.size(); ++level)
            if (s.Element_Stack[level].End_Offset != No_Value) s.Element_Stack[level].End_Offset += move;
    }
    s.Source_Offset = handed_at;
    Take_Source_Size(s, Source_Size);

    s.Element_Stack[0].Extent_Complete = Element_Stack[Element_Depth].Extent_Complete;
    s.Trace_Depth_Base = Trace_Depth_Base + Element_Depth;
    if (sub != this && s.Source_Offset >= s.Buffer_Length) s.Source_Offset -= s.Buffer_Length; // its held bytes
    s.Skip_Frame_Data = Skip_Frame_Data;
    s.Inherited_Flag_B = Inherited_Flag_B;

    // Where the handed bytes come from in the source.
    if (with_offsets && size != 0) {
        const std::uint64_t element_start = Buffer_Cursor > Header_Size ? Buffer_Cursor - Header_Size : 0;
        const std::uint64_t handed_start = Buffer_Cursor + Element_Read_Offset;
        const std::uint64_t new_bytes_at = s.Sub_Copy_Size != 0 ? s.Sub_Copy_Size : s.Buffer_Length;
        const std::size_t entries = std::min(Offset_Map_Source.size(), Offset_Map_Buffer.size());
        if (entries == 0) {
            // Untransformed bytes (ratio 1) lie where they were handed: no rounding call for each feed.
            const std::uint64_t scaled =
                ratio == 1.0 && handed_start < (std::uint64_t(1) << 53)
                    ? handed_start
                    : static_cast<std::uint64_t>(std::llround(static_cast<double>(handed_start) * ratio));
            s.Offset_Map_Source.push_back(Source_Offset + scaled);
            s.Offset_Map_Buffer.push_back(s.Buffer_Length);
        } else {
            const double scaled_start = static_cast<double>(element_start) * ratio;
            const auto carry = [&](std::size_t i) {
                const std::uint64_t source = Offset_Map_Source[i];
                const std::uint64_t buffer = Offset_Map_Buffer[i];
                if (static_cast<double>(buffer) > scaled_start) {
                    s.Offset_Map_Source.push_back(source);
                    s.Offset_Map_Buffer.push_back(new_bytes_at + buffer - handed_start);
                } else {
                    s.Offset_Map_Source.push_back(source + handed_start - buffer);
                    s.Offset_Map_Buffer.push_back(new_bytes_at);
                }
            };
            const bool continues_last =
                !s.Offset_Map_Source.empty() && !s.Offset_Map_Buffer.empty() &&
                s.Offset_Map_Source.back() - s.Offset_Map_Buffer.back() + s.Buffer_Length == Offset_Map_Source[0];
            if (Offset_Map_Buffer[0] >= element_start && !continues_last) carry(0);
            const std::uint64_t element_end = Buffer_Cursor + Element_Data_Size;
            for (std::size_t i = 1; i < entries; ++i)
                if (Offset_Map_Buffer[i] >= handed_start && Offset_Map_Buffer[i] < element_end) carry(i);
        }
    }

    // A transformed block: the raw payload is kept beside it for the demux output. With a ratio of 1 the
    // block is the payload itself and nothing is copied.
    if (ratio != 1.0 && Buffer_Data) {
        const std::uint64_t from = Buffer_Cursor + Element_Read_Offset;
        const std::uint64_t element_end = std::min(Buffer_Cursor + Element_Data_Size, Buffer_Length);
        const std::uint64_t count = element_end > from ? element_end - from : 0;
        if (count != 0) {
            const std::uint64_t needed = s.Sub_Copy_Size + count;
            if (needed > s.Sub_Copy_Capacity) {
                const std::uint64_t capacity = std::max(needed, s.Sub_Copy_Capacity * 2);
                auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
                if (s.Sub_Copy_Size) std::memcpy(bytes.get(), s.Sub_Copy_Buffer.get(), s.Sub_Copy_Size);
                s.Sub_Copy_Buffer = std::move(bytes);
                s.Sub_Copy_Capacity = capacity;
            }
            std::memcpy(s.Sub_Copy_Buffer.get() + s.Sub_Copy_Size, Buffer_Data + from, count);
            s.Sub_Copy_Size = needed;
        }
    }

    // The timing the parent supplied applies to the new data.
    const std::uint64_t new_data_end = s.Buffer_Cursor + size + s.Buffer_Length;
    if (s.Timing_Current.PTS != No_Value || s.Timing_Current.DTS != No_Value)
        s.Timing_Current.Applies_Until = new_data_end;
    else if (s.Timing_Pending.PTS != No_Value || s.Timing_Pending.DTS != No_Value)
        s.Timing_Pending.Applies_Until = new_data_end;
    bool timing_taken = false;
    if (s.Timing_Pending.DTS != No_Value) {
        s.Timing_Next = s.Timing_Current;
        s.Timing_Current = s.Timing_Pending;
        s.Timing_Pending.Reset();
        s.Frame_Count_Before = s.Frame_Count;
        s.Field_Count_Before = s.Field_Count;
        timing_taken = true;
    }
    if (Frame_Number != No_Value) s.Frame_Number = Frame_Number;

    {
        Pause_Suspended pause(Per_File_Config);
        s.Feed_Buffer(data, size);
    }

    if (s.Buffer_Length != 0 && timing_taken) {
        // Bytes kept for later: the timing stays with them until they are parsed.
        s.Timing_Pending = s.Timing_Current;
        s.Timing_Current = s.Timing_Next;
        s.Timing_Next.Reset();
    }

    if (size > 0) Adopt_Sub_Parser_Trace_If_Any(sub);
}

void File__Analyze::Stamp_Sub_Parser(File__Analyze& sub, std::uint64_t pts, std::uint64_t dts) {
    if (pts == No_Value && dts == No_Value) return;
    File__Analyze& s = sub;
    const bool running = s.Timing_Current.PTS != No_Value || s.Timing_Current.DTS != No_Value;
    if (s.Stamp_Starts_First_Frame && running && s.Buffer_Length != 0) {
        // A stamp no frame took yet (no element began after its packet's start) starts the held bytes after it.
        if (s.Packet_Stamp_At != No_Value) s.Take_Packet_Stamp();
        s.Packet_Stamp_Pts = pts;
        s.Packet_Stamp_Dts = dts;
        s.Packet_Stamp_At = s.Buffer_Length; // the new payload follows the held bytes
        return;
    }
    s.Packet_Stamp_At = No_Value;
    if (pts != No_Value) s.Timing_Current.PTS = pts;
    if (dts != No_Value) s.Timing_Current.DTS = dts;
}

void File__Analyze::Feed_Config_Record_To_Sub_Parser(File__Analyze* sub, std::uint64_t size) {
    const std::uint64_t element_end =
        std::min(Element_Data_Size, Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0);
    const std::uint64_t available = element_end > Element_Read_Offset ? element_end - Element_Read_Offset : 0;
    if (!sub) {
        Skip_Bytes(size, "Unknown");
        return;
    }
    if (size > available) {
        // A record size read from the input never reaches past the element.
        Mark_Data_Untrusted("Size is wrong");
        size = available;
    }
    File__Analyze& s = *sub;
    s.Goto_Offset = No_Value;
    s.Source_Offset = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    Take_Source_Size(s, Source_Size);
    s.Trace_Depth_Base = Trace_Depth_Base + Element_Depth;

    {
        Pause_Suspended pause(Per_File_Config);
        s.Buffer_Data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
        s.Buffer_Length = size;
        s.Element_Read_Offset = 0;
        s.Element_Data_Size = size;
        const std::uint64_t consumed_before = s.Bytes_Consumed_Total;
        s.Parse_Config_Record();
        // Read as if they began the stream, but they are the container's, not the stream's bytes.
        if (s.Bytes_Consumed_Total > consumed_before) s.Bytes_Not_In_Stream += s.Bytes_Consumed_Total - consumed_before;
        // Nothing may keep pointing into the parent's buffer; bytes the sub-parser kept stay its own.
        s.Buffer_Data = s.Saved_Bytes_Size != 0 ? s.Saved_Bytes.get() : nullptr;
        s.Buffer_Length = s.Saved_Bytes_Size;
        s.Element_Read_Offset = 0;
        s.Element_Data_Size = 0;
    }

    Element_Read_Offset += size;
    if (size > 0) Adopt_Sub_Parser_Trace_If_Any(sub);
}

void File__Analyze::Adopt_Sub_Parser_Trace_If_Any(File__Analyze* sub) {
    if (!sub || !Trace_Active) return;
    TraceNode* root = sub->Element_Stack[0].Trace_Node;
    TraceNode* innermost = sub->Element_Stack[sub->Element_Depth].Trace_Node;
    TraceNode* target = Element_Stack[Element_Depth].Trace_Node;
    if (!root || !innermost || !target) return;
    if ((root->Title.empty() && innermost->SubNodes.empty()) || Trace_Hide_Sub_Parsers) {
        Suppress_Element(); // nothing to show: the element's own node stays out of the trace
        return;
    }
    if (!root->Title.empty()) {
        sub->Close_All_Levels();
        innermost = sub->Element_Stack[sub->Element_Depth].Trace_Node;
        if (!innermost) return;
    }
    target->Append_SubNode(*innermost);
    innermost->Clear_For_Reuse();
}

} // namespace orbicle
