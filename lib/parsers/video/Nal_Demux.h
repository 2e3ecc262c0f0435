// Demux frames of the NAL unit video formats (AVC, HEVC): where an access unit of a byte stream ends, the size
// fields of length-prefixed frames (ISO/IEC 14496-15), their rewriting as an Annex B byte stream behind the kept
// parameter sets, the hand-over of such a rewritten frame in place of the input, and the first bits of a slice
// header read straight from the stream. The parsers say what their unit types mean; the walk is the same.
#pragma once

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"

#include <cstdint>
#include <vector>

namespace orbicle {

// How a unit takes part in the search of the end of an access unit.
struct Nal_Demux_Role {
    bool Marks_Picture = false;      // the access unit has a picture from this unit on
    bool Ends_After_Picture = false; // the unit starts the next access unit once a picture was seen
};

// What a format tells the frame-end search.
struct Nal_Demux_Syntax {
    std::uint64_t Unit_Bytes = 5; // bytes from the start code on that classifying a unit reads
    std::uint8_t (*Type)(const std::uint8_t* header) = nullptr;
    Nal_Demux_Role (*Role)(const std::uint8_t* header) = nullptr;
    // A unit that continues a picture (or fills): at the cursor, no search is made.
    bool (*Continues)(const std::uint8_t* header) = nullptr;
    std::uint8_t Delimiter_Type = 0;     // access unit delimiter
    std::uint8_t Random_Access_Type = 0; // the first unit (after a delimiter) of a random access point
};

// The end of the access unit at the parser's cursor in an Annex B buffer, and whether it is a random access point;
// frame_end No_Value when the unit there continues a picture. The search goes on from the parser's frame-check
// offset when it stopped there before; picture_seen is kept across calls. False: more data is needed. The type
// functions read the first byte of a unit's header only.
bool Find_Nal_Frame_End(File__Analyze& parser, const Nal_Demux_Syntax& syntax, bool& picture_seen,
                        std::uint64_t& frame_end, bool& random_access);

// The same for a length-prefixed block that a container hands whole: the frame is the block (false while more of it
// may come); a random access point when its first unit (after a delimiter) is of the random access type.
bool Find_Sized_Frame_End(File__Analyze& parser, const Nal_Demux_Syntax& syntax, std::uint8_t length_size_minus_one,
                          std::uint64_t& frame_end, bool& random_access);

// Sends the frame up to the frame-check offset with its random-access flag when send is set, else drops it. A
// top-level parser's presentation time is not known during the send; one_frame_back lowers the frame number of the
// event by one (a frame of field pictures whose second field is still to come).
void Send_Nal_Frame(File__Analyze& parser, bool send, bool random_access, bool one_frame_back);

// The header of the unit after the start code at the cursor (3 or 4 bytes); null when none is held with
// unit_bytes bytes from the start code on.
const std::uint8_t* Nal_Header_At_Cursor(const File__Analyze& parser, std::uint64_t unit_bytes);

// One unit of a length-prefixed block: where its bytes are in the buffer, size field excluded.
struct Nal_Sized_Unit {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
};

// The units of data[begin, end) behind size fields of width bytes (1 to 4), big-endian. A unit whose size passes
// the end is cut at it. With rest_rule, a unit announced below 2 bytes, or after which the next size field would
// not fit, runs to the end of the block as well.
void Split_Length_Prefixed_Units(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end, unsigned width,
                                 bool rest_rule, std::vector<Nal_Sized_Unit>& units);

// Appends the units as Annex B: each behind 00 00 01.
void Append_Annex_B_Units(const std::uint8_t* data, const std::vector<Nal_Sized_Unit>& units,
                          std::vector<std::uint8_t>& out);

// A throw-away parser of the owner's kind and framing, read at parse speed 1 over the owner's buffer from its
// cursor on: true when it accepts the stream from these bytes.
template <class Nal_Parser> bool Probe_Nal_Frame_Accepts(const Nal_Parser& owner) {
    // In packet-by-packet delivery an event of this call waits for the caller: no probe before it is taken.
    if (owner.Per_File_Config && owner.Per_File_Config->Demux_Event_Sent) return false;
    Analysis_Config config;
    config.Set_File_ParseSpeed(1.0F);
    Nal_Parser probe;
    probe.Attach_Analysis(&config, nullptr);
    probe.Is_Sub_Parser = true;
    probe.Blocks_Are_Whole = true;
    probe.Must_Synchronise = owner.Must_Synchronise;
    probe.Config_Record_Next = owner.Config_Record_Next;
    probe.Length_Prefixed_Nal = owner.Length_Prefixed_Nal;
    probe.Length_Prefixed_After_Record = owner.Length_Prefixed_After_Record;
    probe.Open_Input(No_Value);
    probe.Length_Size_Minus_One = owner.Length_Size_Minus_One;
    probe.Feed_Buffer(owner.Buffer_Data + owner.Buffer_Cursor, owner.Buffer_Length - owner.Buffer_Cursor);
    return probe.Is_Accepted();
}

// The frame at the parser's cursor, as it is in the input (Annex B, or a whole length-prefixed block): its end is
// found and hand_over(random_access) sends or drops it; before acceptance only once a probe accepts the stream.
// False: more data is needed, or the frame is not to be sent yet.
template <class Nal_Parser, class Hand_Over>
bool Demux_Nal_Frame(Nal_Parser& parser, const Nal_Demux_Syntax& syntax, bool& picture_seen, Hand_Over&& hand_over) {
    std::uint64_t frame_end = 0;
    bool random_access = false;
    if (parser.Config_Record_Next || parser.Length_Prefixed_Nal) {
        if (!Find_Sized_Frame_End(parser, syntax, parser.Length_Size_Minus_One, frame_end, random_access)) return false;
    } else if (!Find_Nal_Frame_End(parser, syntax, picture_seen, frame_end, random_access)) {
        return false;
    }
    if (frame_end == No_Value) return true; // a continuation of the frame already handed over
    parser.Frame_Check_Offset = static_cast<std::int64_t>(frame_end);
    if (!parser.Is_Accepted() && !Probe_Nal_Frame_Accepts(parser)) {
        parser.Frame_Check_Offset = static_cast<std::int64_t>(parser.Buffer_Length);
        return false;
    }
    hand_over(random_access);
    return true;
}

// A length-prefixed block rewritten as frame: before acceptance only once a probe accepts the stream (false
// otherwise). The frame stands for the parser's buffer while hand_over runs (buffer offset 0, the frame check at
// its end); then the buffer comes back and the next frame check starts at original_end of the buffer.
template <class Nal_Parser, class Hand_Over>
bool Hand_Over_Rewritten_Frame(Nal_Parser& parser, const std::vector<std::uint8_t>& frame, std::uint64_t original_end,
                               Hand_Over&& hand_over) {
    if (!parser.Is_Accepted() && !Probe_Nal_Frame_Accepts(parser)) {
        parser.Frame_Check_Offset = static_cast<std::int64_t>(parser.Buffer_Length);
        return false;
    }
    const std::uint8_t* saved_data = parser.Buffer_Data;
    const std::uint64_t saved_length = parser.Buffer_Length, saved_cursor = parser.Buffer_Cursor;
    const std::uint64_t saved_offset_map = parser.Offset_Map_Index;
    parser.Buffer_Data = frame.data();
    parser.Buffer_Length = frame.size();
    parser.Buffer_Cursor = 0;
    parser.Frame_Check_Offset = static_cast<std::int64_t>(frame.size());
    hand_over();
    parser.Buffer_Data = saved_data;
    parser.Buffer_Length = saved_length;
    parser.Buffer_Cursor = saved_cursor;
    parser.Offset_Map_Index = saved_offset_map;
    parser.Frame_Check_From = parser.Bytes_Consumed_Total + original_end;
    parser.Frame_Check_Offset = 0;
    return true;
}

// The length-prefixed frame at the parser's cursor (size fields of width bytes) rewritten as Annex B into out and
// handed over in place of the input: decides(unit, size, key_frame) is asked of each unit until it answers true
// (key_frame then tells whether it is a key frame), a key frame gets append_sets(out) first, hand_over(key_frame)
// sends it. A block without units answers no_units; otherwise as Hand_Over_Rewritten_Frame.
template <class Nal_Parser, class Decides, class Append_Sets, class Hand_Over>
bool Transcode_Nal_Frame(Nal_Parser& parser, unsigned width, bool rest_rule, bool no_units,
                         std::vector<std::uint8_t>& out, Decides&& decides, Append_Sets&& append_sets,
                         Hand_Over&& hand_over) {
    std::vector<Nal_Sized_Unit> units;
    Split_Length_Prefixed_Units(parser.Buffer_Data, parser.Buffer_Cursor, parser.Buffer_Length, width, rest_rule,
                                units);
    if (units.empty()) return no_units;
    std::uint64_t output_size = 0;
    bool decided = false, key_frame = false;
    for (const Nal_Sized_Unit& unit : units) {
        output_size += 3 + unit.Size;
        if (!decided) decided = decides(parser.Buffer_Data + unit.Offset, unit.Size, key_frame);
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(output_size + 100));
    if (key_frame) append_sets(out);
    Append_Annex_B_Units(parser.Buffer_Data, units, out);
    return Hand_Over_Rewritten_Frame(parser, out, units.back().Offset + units.back().Size,
                                     [&hand_over, key_frame] { hand_over(key_frame); });
}

// Appends the kept Annex B copies (member Raw) of a store's parameter sets, in store order.
template <class Store> void Append_Kept_Parameter_Sets(const Store& store, std::vector<std::uint8_t>& out) {
    for (const auto& record : store)
        if (record) out.insert(out.end(), record->Raw.begin(), record->Raw.end());
}

// The bits of a slice header's first bytes as they are in the stream (emulation prevention is not removed: the
// few values read come before any 00 00 03 an encoder could write).
class Nal_Header_Bits {
public:
    Nal_Header_Bits(const std::uint8_t* data, std::uint64_t size) : Data(data), Size(size) {}
    bool Read_Bits(unsigned count, std::uint32_t& value);
    bool Read_Ue(std::uint32_t& value); // Exp-Golomb ue(v)

private:
    const std::uint8_t* Data;
    std::uint64_t Size;
    std::uint64_t Position = 0;
};

} // namespace orbicle
