// MPEG video user data (ISO/IEC 13818-2 6.2.2.2.2): ATSC A/53 cc_data and bar data ("GA94", ATSC A/53 Part 4
// 6.2.3), DVD-Video captions (43 43 01 F8), SCTE 20 captions, DTG1 active format description (ETSI TS 101 154
// Annex B) and encoder signatures; the ancillary data a container carries beside the video; the table of picture
// slots in which caption payloads wait to be handed over in presentation order; the caption streams.
#include "parsers/video/mpegv/File_Mpegv.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

// Sorts each user_data payload by its leading bytes and passes it to a caption parser, an aspect
// parser or the encoder text reader. DVD captions are fed at once. cc_data and SCTE 20 payloads
// wait in Temporal_References, at Temporal_References_Offset + Temporal_Reference, until no gap is
// left up to the end of the table, and are then released slot by slot. Each of the two kinds has
// its own reorder position, but both share the byte budget Caption_Bytes_Held. The picture's slot
// must exist before its user data is parsed. Refresh_Streams copies the caption results into this
// parser's streams, and Finish_Caption_Parsers closes the parsers and imports the aspect results.
constexpr std::uint64_t Mpegv_Code_Dvd_Captions = 0x434301F800000000ULL;
constexpr std::uint64_t Mpegv_Code_A53_Captions = 0x4741393400000003ULL;
constexpr std::uint64_t Mpegv_Code_Scte20 = 0x0000000300000000ULL;
constexpr std::uint8_t Mpegv_Caption_Demux_Level = 8;
// How far a reorder position may stay behind the current picture before it moves forward.
constexpr std::uint64_t Mpegv_Reorder_Lag = 8;

// The bytes that may begin an encoder text (in a run of four) and that may follow inside it.
bool Mpegv_Text_First(std::uint8_t c) {
    // Space and 0x29 are missing here but accepted by Mpegv_Text_Next, so a text cannot begin with
    // a blank or a closing parenthesis yet may hold one from its second byte on.
    return c == 0x22 || c == 0x27 || c == 0x28 || (c >= 0x30 && c <= 0x3F) || (c >= 0x41 && c <= 0x7D);
}
bool Mpegv_Text_Next(std::uint8_t c) {
    return Mpegv_Text_First(c) || c == 0x20 || c == 0x29;
}
// Wider than the two tests above: once four bytes have qualified as text, the run goes on through
// line breaks and all punctuation from 0x20 to 0x3F, such as the dots and hyphens of version
// numbers.
bool Mpegv_Text_Extends(std::uint8_t c) {
    return c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x3F) || (c >= 0x41 && c <= 0x7D);
}

bool Mpegv_Begins_With(const vosk::WideString& text, const char16_t* prefix) {
    const std::size_t n = std::char_traits<char16_t>::length(prefix);
    return text.size() >= n && text.compare(0, n, prefix) == 0;
}

// Feeds a caption or AFD parser under a demux level of its own for the demux events of the payload.
class Mpegv_Demux_Level {
public:
    // The old mask is saved before it is replaced, and the destructor puts it back however the
    // scope is left. Callers open a small block around Emit_Demux_Event so that the changed level
    // is gone again before the payload is parsed.
    Mpegv_Demux_Level(File__Analyze& parser, std::uint8_t level) : Parser(parser), Saved(parser.Demux_Level_Mask) {
        Parser.Demux_Level_Mask = level;
    }
    ~Mpegv_Demux_Level() { Parser.Demux_Level_Mask = Saved; }
    Mpegv_Demux_Level(const Mpegv_Demux_Level&) = delete;
    Mpegv_Demux_Level& operator=(const Mpegv_Demux_Level&) = delete;

private:
    File__Analyze& Parser;
    std::uint8_t Saved;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Helpers

void File_Mpegv::Set_Captions_Found() {
    // The cc_data and SCTE 20 paths get here before they know whether the payload can be kept, so
    // captions count as seen even when the payload itself is then dropped.
    Caption_Data_Seen = true;
    Fill_Byte_Limit = No_Value;
}

// The display aspect ratio for MPEG-2, the pixel aspect ratio for MPEG-1, of aspect_ratio_information.
double File_Mpegv::Caption_Aspect_Ratio() const {
    return Mpeg_Version == 1 ? Get_Mpegv_Pixel_Aspect_Ratio(Aspect_Ratio_Information)
                             : Get_Mpegv_Display_Aspect_Ratio(Aspect_Ratio_Information);
}

// A caption parser fed the payload of a slot of the table: captions are decoded when their picture is shown, so the
// display-order clock gives them the decoding time and the frame number of the slot's place in display order, from
// the first picture after a start or a jump on, one frame for each slot. A slot past the table is the current
// picture's (captions in coded order), with its own time stamps.
void File_Mpegv::Feed_Caption_Parser(File__Analyze& parser, std::uint64_t index, const std::uint8_t* data,
                                     std::uint64_t size, bool with_offsets) {
    std::uint64_t frame_number = Frame_Number;
    // A parser that does not use container timing gets no time stamps and keeps the current
    // picture's frame number, even for a payload that waited in the table.
    if (parser.Uses_Container_Timing) {
        parser.Timing_Current.PCR = Timing_Current.PCR;
        if (index >= Temporal_References.size()) {
            parser.Timing_Current.PTS = Timing_Current.PTS;
            parser.Timing_Current.DTS = Timing_Current.DTS;
        } else {
            // Dropped_Slots makes the place independent of trimming. With 100 slots dropped, index
            // 5 and Caption_Clock_Slot 102, the place is 105 and the slot is shown 3 frames after
            // the clock's start, so its time is Caption_Clock + 3 * Frame_Duration.
            const std::uint64_t place = Dropped_Slots + index;
            // A slot that lies before the clock's start has no known time. Without this test the
            // unsigned subtraction would wrap to a huge count; with it, both the time and the
            // frame number become No_Value.
            const std::uint64_t shown = place >= Caption_Clock_Slot ? place - Caption_Clock_Slot : No_Value;
            const std::uint64_t time = Caption_Clock == No_Value || shown == No_Value || Frame_Duration == 0
                                           ? No_Value
                                           : Caption_Clock + shown * Frame_Duration;
            parser.Timing_Current.PTS = time;
            parser.Timing_Current.DTS = time;
            frame_number =
                Caption_Clock_Frame == No_Value || shown == No_Value ? No_Value : Caption_Clock_Frame + shown;
        }
    }
    const std::uint64_t picture_frame_number = Frame_Number;
    // During the feed this object's own Frame_Number also carries the slot's number. It is put
    // back afterwards, because the current picture is usually a different one from the picture
    // whose captions are handed over.
    Frame_Number = frame_number;
    parser.Frame_Number = frame_number;
    Feed_Sub_Parser(&parser, data, size, with_offsets);
    Frame_Number = picture_frame_number;
}

// Returns the slot at an index of the table, making it on first use, or null when the index is out
// of bounds. Each entry is allocated on its own, so a returned pointer survives later growth of
// the table, but not a trim or clear that removes its slot.
Temporal_Reference_Entry* File_Mpegv::Get_Temporal_Reference_Entry(std::uint64_t index) {
    // The table never holds more slots than its bound plus one group of pictures' temporal_reference range.
    if (index >= Temporal_References_Limit + 1024) return nullptr;
    // Growing the table leaves the slots in between null. Code that walks the table has to test
    // for that, and the reordering treats a null slot as a picture that has not arrived yet.
    if (index >= Temporal_References.size()) Temporal_References.resize(index + 1);
    std::unique_ptr<Temporal_Reference_Entry>& slot = Temporal_References[index];
    if (!slot) slot = std::make_unique<Temporal_Reference_Entry>();
    return slot.get();
}

// Begins a new run of temporal references behind all existing slots, then drops the older half of
// a table that has reached its limit. Payloads still waiting in the dropped half are lost without
// being handed over.
void File_Mpegv::Trim_Temporal_Reference_Entries() {
    Last_Temporal_Reference = 0xFFFF;
    Gop_Largest_Temporal_Reference = 0;
    Largest_PTS_In_Current_Gop = false;
    // With 12 slots in the table the offset becomes 12, so a picture with temporal_reference 0 now
    // lands in slot 12 and cannot collide with an earlier slot 0.
    Temporal_References_Offset = Temporal_References.size();
    if (Temporal_References.size() < Temporal_References_Limit) return;
    constexpr std::uint64_t Dropped = Temporal_References_Limit / 2;
    for (std::uint64_t k = 0; k < Dropped; ++k)
        if (const auto& entry = Temporal_References[k]) {
            // Payloads already handed over were emptied and subtract nothing here; only bytes
            // still waiting are given back to the budget. The minimum keeps the unsigned counter
            // from wrapping below zero.
            Caption_Bytes_Held -= std::min<std::uint64_t>(Caption_Bytes_Held, entry->A53_Payload.size());
            for (const auto& payload : entry->Scte20_Payloads)
                Caption_Bytes_Held -= std::min<std::uint64_t>(Caption_Bytes_Held, payload.size());
        }
    Temporal_References.erase(Temporal_References.begin(),
                              Temporal_References.begin() + static_cast<std::ptrdiff_t>(Dropped));
    // Every index into the table shrinks by the number of erased slots, and this counter grows by
    // the same number, so their sum stays the same and the caption clock keeps its reference. If
    // 200 slots go, index 230 becomes 30 and the sum is still 230.
    Dropped_Slots += Dropped;
    Temporal_References_Offset -= std::min(Temporal_References_Offset, Dropped);
    // A position inside the erased part becomes 0, the first slot that remains; one beyond it
    // keeps pointing at the same slot.
    A53_Reorder_Position -= std::min(A53_Reorder_Position, Dropped);
    Scte20_Reorder_Position -= std::min(Scte20_Reorder_Position, Dropped);
}

// Empties the table without handing over what waits in it. Places count from zero again, so the
// clock tied to the old places is marked as not set, and the byte count can simply be zeroed
// because all payloads are destroyed.
void File_Mpegv::Clear_Temporal_Reference_Entries() {
    Temporal_References.clear();
    Dropped_Slots = 0;
    Caption_Clock_Set = false;
    Temporal_References_Offset = 0;
    A53_Reorder_Position = 0;
    Scte20_Reorder_Position = 0;
    Caption_Bytes_Held = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// User data

void File_Mpegv::Parse_User_Data() {
    Label_Element("user_data_start");
    const std::uint64_t size = Getter_Bytes_Left();
    // The identifiers are four bytes long, so a shorter payload cannot carry one and can only be
    // tried as text.
    if (size <= 3) {
        Parse_User_Data_Text();
        return;
    }
    std::uint32_t identifier = 0;
    // The identifier is only peeked at: the DTG1, SCTE 20 and text branches start reading from the
    // first byte themselves.
    Peek_UInt32_BE(identifier);
    if (identifier == 0x434301F8) {
        Skip_UInt32_BE("identifier");
        if (Trace_Active) Trace_ElementInfo_Add_Text("DVD Captions");
        Current_Element_Code = Mpegv_Code_Dvd_Captions;
        // The parser is made once, with the aspect ratio known at that moment. If none can be
        // made, the flag still prevents another attempt, and later payloads are emitted for demux
        // and passed over.
        if (!Dvd_Captions_Present) {
            Dvd_Captions_Present = true;
            Set_Captions_Found();
            Caption_Parsers[Slot_Dvd] = Make_DtvccTransport_Parser(2, Caption_Aspect_Ratio());
            if (Caption_Parsers[Slot_Dvd]) Start_Sub_Parser(Caption_Parsers[Slot_Dvd].get());
        }
        {
            const Mpegv_Demux_Level level(*this, Mpegv_Caption_Demux_Level);
            Emit_Demux_Event(Getter_Position(), Getter_Bytes_Left(), 0);
        }
        // The table size is an index past the last slot, which makes Feed_Caption_Parser use the
        // current picture's own time stamps. These captions do not go through the reordering.
        if (File__Analyze* parser = Caption_Parsers[Slot_Dvd].get())
            Feed_Caption_Parser(*parser, Temporal_References.size(), Getter_Position(), Getter_Bytes_Left(), true);
        // The rest of the payload counts as read whether or not there was a parser to take it.
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    if (identifier == 0x44544731) { // "DTG1"
        Parse_User_Data_Afd();
        return;
    }
    if (identifier == 0x47413934) { // "GA94"
        Skip_UInt32_BE("GA94_identifier");
        std::uint8_t type = 0;
        Read_UInt8(type, "user_data_type_code");
        if (type == 3) {
            Parse_User_Data_Dtvcc();
        } else if (type == 6) {
            if (Trace_Active) Trace_ElementInfo_Add_Text("Bar Data");
            // 255 is the same value that Parse_User_Data_Afd passes when the frame fits neither of
            // its two shapes.
            if (!A53_Bar_Data_Parser) A53_Bar_Data_Parser = Make_AfdBarData_Parser(2, 255);
            if (File__Analyze* parser = A53_Bar_Data_Parser.get()) {
                Start_Sub_Parser(parser);
                Feed_Sub_Parser(parser, Getter_Position(), Getter_Bytes_Left());
            }
            Element_Read_Offset = Element_Data_Size;
        } else if (Getter_Bytes_Left() != 0) {
            Skip_Bytes(Getter_Bytes_Left(), "GA94_reserved_user_data");
        }
        return;
    }
    // Only the first byte marks SCTE 20 data, so this test comes after the four-byte identifiers.
    // Everything left over is searched for an encoder text.
    std::uint8_t first = 0;
    Peek_UInt8(first);
    if (first == 0x03)
        Parse_User_Data_Scte20();
    else
        Parse_User_Data_Text();
}

// ATSC A/53 cc_data: kept in the picture's slot until every slot up to the last picture holds its payload, then
// handed over in presentation order.
void File_Mpegv::Parse_User_Data_Dtvcc() {
    A53_Captions_Present = true;
    Set_Captions_Found();
    if (Trace_Active) Trace_ElementInfo_Add_Text("DTVCC Transport");
    // The slot is looked up and not created here; without one the payload is not stored.
    const std::uint64_t index = Temporal_References_Offset + Temporal_Reference;
    if (index >= Temporal_References.size() || !Temporal_References[index]) return;
    Temporal_Reference_Entry& entry = *Temporal_References[index];

    const std::uint64_t size = Getter_Bytes_Left();
    if (index < A53_Reorder_Position) {
        // Its slot was handed over already: nothing would hand this payload over.
        Skip_Bytes(size, "CC data");
        return;
    }
    if (Caption_Bytes_Held + size > Caption_Bytes_Limit) {
        Skip_Bytes(size, "CC data");
        if (Trace_Active) Trace_ElementInfo_Add_Text("Caption data dropped: too much waiting for reordering");
        // This slot will stay without a payload, so the wait for a gapless table could never end
        // at it. Moving the position past it lets later pictures be handed over.
        A53_Reorder_Position = std::max(A53_Reorder_Position, index + 1);
        return;
    }
    // A second payload for the same picture, arriving before the slot is released, is appended to
    // the first, and both are later fed as one block.
    entry.A53_Payload.insert(entry.A53_Payload.end(), Getter_Position(), Getter_Position() + size);
    Caption_Bytes_Held += size;
    Skip_Bytes(size, "CC data");

    // A slot that never gets its payload would hold the queue: past the lag, the position moves to the first slot
    // of the run of slots with payloads that ends at this picture.
    const auto holds = [this](std::uint64_t slot) {
        const auto& e = Temporal_References[slot];
        return e && e->Has_Picture_Header && (!e->A53_Payload.empty() || e->A53_Released);
    };
    // With the position at 10, a picture in slot 18 still waits, while one in slot 19 triggers the
    // move because 10 + 8 is less than 19.
    if (A53_Reorder_Position + Mpegv_Reorder_Lag < index) {
        // If slots 17 and 18 hold payloads and 16 does not, a picture in slot 19 moves the
        // position to 17. The walk may also cross released slots and end before the old position,
        // which is harmless because Release_A53_Captions skips those.
        std::uint64_t slot = index;
        while (slot > 0 && holds(slot - 1))
            --slot;
        // The payloads left behind will never be handed over.
        for (std::uint64_t dropped = A53_Reorder_Position; dropped < slot; ++dropped)
            if (auto& e = Temporal_References[dropped]) {
                Caption_Bytes_Held -= std::min<std::uint64_t>(Caption_Bytes_Held, e->A53_Payload.size());
                e->A53_Payload.clear();
                e->A53_Payload.shrink_to_fit();
            }
        A53_Reorder_Position = slot;
    }
    // Pictures arrive in coded order. If temporal references 2, 0, 1 arrive in a fresh table, slot
    // 2 waits for 0 and 1, slot 0 still waits for 1, and with slot 1 the table has no gap, so 0,
    // 1, 2 are handed over in that order.
    for (std::uint64_t slot = A53_Reorder_Position; slot < Temporal_References.size(); ++slot)
        if (!holds(slot)) return;
    Release_A53_Captions(A53_Reorder_Position);
}

// Hands over every unreleased slot from the given one to the end of the table. All these slots
// must be non-null, as they are dereferenced without a test; Parse_User_Data_Dtvcc makes sure of
// it first.
void File_Mpegv::Release_A53_Captions(std::uint64_t from) {
    const std::uint64_t saved_code = Current_Element_Code;
    for (std::uint64_t slot = from; slot < Temporal_References.size(); ++slot) {
        Temporal_Reference_Entry& entry = *Temporal_References[slot];
        // A position that moved back can cover slots handed over earlier; their captions must not
        // be fed twice.
        if (entry.A53_Released) continue;
        Push_Element_Named("Reordered DTVCC Transport");
        Current_Element_Code = Mpegv_Code_A53_Captions;
        if (!Caption_Parsers[Slot_A53]) {
            Caption_Parsers[Slot_A53] = Make_DtvccTransport_Parser(1, Caption_Aspect_Ratio());
            if (Caption_Parsers[Slot_A53]) Start_Sub_Parser(Caption_Parsers[Slot_A53].get());
        }
        File__Analyze* parser = Caption_Parsers[Slot_A53].get();
        {
            const Mpegv_Demux_Level level(*this, Mpegv_Caption_Demux_Level);
            Emit_Demux_Event(entry.A53_Payload.data(), entry.A53_Payload.size(), 0);
        }
        if (parser) {
            parser->Caption_Services_Declared = Caption_Services_Declared;
            // Passed on again for each slot, since the parser was created with the ratio known at
            // the first release and the sequence may have changed since.
            Set_Caption_Aspect_Ratio(*parser, Caption_Aspect_Ratio());
            Feed_Caption_Parser(*parser, slot, entry.A53_Payload.data(), entry.A53_Payload.size(), false);
        }
        Caption_Bytes_Held -= std::min<std::uint64_t>(Caption_Bytes_Held, entry.A53_Payload.size());
        // Clearing alone would keep the capacity, so the shrink asks for the memory back too. The
        // bytes are subtracted from the budget first, while the size is still known.
        entry.A53_Payload.clear();
        entry.A53_Payload.shrink_to_fit();
        // Set even when no parser could be made, so the slot does not block the queue or come up
        // for release again.
        entry.A53_Released = true;
        Pop_Element();
    }
    Current_Element_Code = saved_code;
    A53_Reorder_Position = Temporal_References.size();
}

// SCTE 20 captions: like cc_data, with one payload per field; a frame picture of an interlaced sequence waits for
// as many payloads as the first picture gave.
void File_Mpegv::Parse_User_Data_Scte20() {
    Skip_UInt8("identifier");
    Scte20_Present = true;
    Set_Captions_Found();
    if (Trace_Active) Trace_ElementInfo_Add_Text("SCTE 20");
    const std::uint64_t index = Temporal_References_Offset + Temporal_Reference;
    if (index >= Temporal_References.size() || !Temporal_References[index]) return;
    Temporal_Reference_Entry& entry = *Temporal_References[index];

    const std::uint64_t size = Getter_Bytes_Left();
    // With the position at 6, slot 5 may still take a payload if it already has one, as this can
    // be the second field of the picture just handed over. Slot 5 without a payload, and any slot
    // before it, is too late.
    if (Scte20_Reorder_Position > index + 1 ||
        (Scte20_Reorder_Position == index + 1 && entry.Scte20_Payloads.empty())) {
        Skip_Bytes(size, "SCTE 20 data");
        return;
    }
    if (Caption_Bytes_Held + size > Caption_Bytes_Limit) {
        Skip_Bytes(size, "SCTE 20 data");
        if (Trace_Active) Trace_ElementInfo_Add_Text("Caption data dropped: too much waiting for reordering");
        Scte20_Reorder_Position = std::max(Scte20_Reorder_Position, index + 1);
        return;
    }
    // Unlike cc_data, payloads are kept apart, one for each field. Scte20_Parsed runs parallel to
    // this list, so both must always grow together.
    entry.Scte20_Payloads.emplace_back(Getter_Position(), Getter_Position() + size);
    entry.Scte20_Parsed.push_back(false);
    Caption_Bytes_Held += size;
    // A second payload of a picture already handed over: the picture is visited again.
    const std::size_t count = entry.Scte20_Payloads.size();
    // Stepping back by one slot makes the checks below and the release include this picture again.
    // Its first payload is marked as parsed and is not repeated.
    if (count >= 2 && entry.Scte20_Parsed[count - 2] && Scte20_Reorder_Position == index + 1)
        Scte20_Reorder_Position = index;
    Skip_Bytes(size, "SCTE 20 data");

    // No released flag is needed here: a payload that was handed over is emptied but keeps its
    // place in the list, so the list stays non-empty and the slot still counts as filled.
    const auto holds = [this](std::uint64_t slot) {
        const auto& e = Temporal_References[slot];
        return e && e->Has_Picture_Header && !e->Scte20_Payloads.empty();
    };
    if (Scte20_Reorder_Position + Mpegv_Reorder_Lag < index) {
        std::uint64_t slot = index;
        while (slot > 0 && holds(slot - 1))
            --slot;
        for (std::uint64_t dropped = Scte20_Reorder_Position; dropped < slot; ++dropped)
            if (auto& e = Temporal_References[dropped])
                for (std::size_t k = 0; k < e->Scte20_Payloads.size(); ++k)
                    if (!e->Scte20_Parsed[k]) {
                        // Only payloads not yet parsed still count in the budget. Marking them as
                        // parsed keeps the release from feeding the emptied ones.
                        Caption_Bytes_Held -= std::min<std::uint64_t>(Caption_Bytes_Held, e->Scte20_Payloads[k].size());
                        e->Scte20_Payloads[k].clear();
                        e->Scte20_Payloads[k].shrink_to_fit();
                        e->Scte20_Parsed[k] = true;
                    }
        Scte20_Reorder_Position = slot;
    }
    std::size_t expected = 0;
    for (std::uint64_t slot = Scte20_Reorder_Position; slot < Temporal_References.size(); ++slot) {
        if (!holds(slot)) return;
        const Temporal_Reference_Entry& e = *Temporal_References[slot];
        // The first slot in the waiting range sets the number of payloads. If it has two, an
        // interlaced frame picture with only one holds back the whole range until its second
        // arrives; field pictures and progressive frames are exempt.
        if (expected == 0) expected = e.Scte20_Payloads.size();
        if (!Progressive_Sequence && e.Picture_Structure == 3 && !e.Progressive_Frame &&
            e.Scte20_Payloads.size() != expected)
            return;
    }
    Release_Scte20_Captions(Scte20_Reorder_Position);
}

// Feeds the unparsed payloads of every slot from the given one to the end of the table. As with
// cc_data, the caller must have checked that no slot in that range is null.
void File_Mpegv::Release_Scte20_Captions(std::uint64_t from) {
    const std::uint64_t saved_code = Current_Element_Code;
    for (std::uint64_t slot = from; slot < Temporal_References.size(); ++slot) {
        Temporal_Reference_Entry& entry = *Temporal_References[slot];
        Push_Element_Named("Reordered SCTE 20");
        Current_Element_Code = Mpegv_Code_Scte20;
        if (!Caption_Parsers[Slot_Scte20]) {
            Caption_Parsers[Slot_Scte20] = Make_Scte20_Parser();
            if (Caption_Parsers[Slot_Scte20]) Start_Sub_Parser(Caption_Parsers[Slot_Scte20].get());
        }
        File__Analyze* parser = Caption_Parsers[Slot_Scte20].get();
        if (parser) {
            // The picture flags come from the slot, because the current picture's header describes
            // the picture decoded last and not the one being handed over. Only
            // Progressive_Sequence is taken from the current state.
            Scte20_Picture_Flags flags;
            flags.Picture_Structure = entry.Picture_Structure;
            flags.Progressive_Sequence = Progressive_Sequence;
            flags.Progressive_Frame = entry.Progressive_Frame;
            flags.Top_Field_First = entry.Top_Field_First;
            flags.Repeat_First_Field = entry.Repeat_First_Field;
            Set_Scte20_Picture(*parser, flags);
        }
        for (std::size_t k = 0; k < entry.Scte20_Payloads.size(); ++k) {
            // A picture visited again for its second field skips the first one here.
            if (entry.Scte20_Parsed[k]) continue;
            std::vector<std::uint8_t>& payload = entry.Scte20_Payloads[k];
            {
                const Mpegv_Demux_Level level(*this, Mpegv_Caption_Demux_Level);
                Emit_Demux_Event(payload.data(), payload.size(), 0);
            }
            if (parser) Feed_Caption_Parser(*parser, slot, payload.data(), payload.size(), false);
            Caption_Bytes_Held -= std::min<std::uint64_t>(Caption_Bytes_Held, payload.size());
            payload.clear();
            payload.shrink_to_fit();
            entry.Scte20_Parsed[k] = true;
        }
        Pop_Element();
    }
    Current_Element_Code = saved_code;
    Scte20_Reorder_Position = Temporal_References.size();
}

// DTG1 active format description: the parser is told whether the frame is 4:3 or 16:9.
void File_Mpegv::Parse_User_Data_Afd() {
    Skip_UInt32_BE("identifier");
    if (Trace_Active) Trace_ElementInfo_Add_Text("Active Format Description");
    // The shape is worked out only once, when the parser is created from the first such payload.
    if (!Dtg1_Afd_Parser) {
        // The extension holds the bits above the 12-bit size value: extension 1 with value 904
        // gives 4096 + 904 = 5000.
        const double width = Horizontal_Size_Extension * 4096.0 + Horizontal_Size_Value;
        const double height = Vertical_Size_Extension * 4096.0 + Vertical_Size_Value;
        double ratio = 0;
        if (Mpeg_Version == 2) {
            const double code_ratio = Get_Mpegv_Display_Aspect_Ratio(Aspect_Ratio_Information);
            // Code 1 stands for square samples, so the shape follows from the frame size alone:
            // 1920 by 1080 gives about 1.78.
            if (Aspect_Ratio_Information == 1) {
                ratio = height != 0 ? width / height : 0;
            } else if (Aspect_Ratio_Information != 0) {
                // The coded ratio describes the display area, which can be smaller than the frame,
                // so it is scaled to the full frame. For 720 by 576 with a display area of 704 by
                // 576 and a ratio of 4/3, this gives 1.25 * 1.333 / 1.222, about 1.364.
                if (Display_Horizontal_Size != 0 && Display_Vertical_Size != 0 && height != 0)
                    ratio = width / height * code_ratio /
                            (static_cast<double>(Display_Horizontal_Size) / Display_Vertical_Size);
                else
                    ratio = code_ratio;
            }
        } else {
            const double pixel_ratio = Get_Mpegv_Pixel_Aspect_Ratio(Aspect_Ratio_Information);
            // The MPEG-1 value is pixel height over width, so the frame ratio is divided by it:
            // 352 by 288 with 0.9157 gives 1.222 / 0.9157, about 1.335, which counts as 4:3.
            if (height != 0 && pixel_ratio != 0) ratio = width / height / pixel_ratio;
        }
        // Each range spans five percent to either side of its ratio: 4/3 gives 1.267 to 1.4 and
        // 16/9 gives 1.689 to 1.867. A ratio outside both, including the 0 of an unknown size,
        // stays at 255.
        std::uint8_t shape = 255;
        if (ratio >= 1.2666666666666666 && ratio < 1.4)
            shape = 0;
        else if (ratio >= 1.6888888888888887 && ratio < 1.8666666666666667)
            shape = 1;
        Dtg1_Afd_Parser = Make_AfdBarData_Parser(1, shape);
        if (Dtg1_Afd_Parser) Start_Sub_Parser(Dtg1_Afd_Parser.get());
    }
    if (File__Analyze* parser = Dtg1_Afd_Parser.get()) Feed_Sub_Parser(parser, Getter_Position(), Getter_Bytes_Left());
    Element_Read_Offset = Element_Data_Size;
}

// Encoder signatures: the first run of text in the user data.
void File_Mpegv::Parse_User_Data_Text() {
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t size = Getter_Bytes_Left();
    std::uint64_t start = 0;
    bool found = false;
    // The size test comes first because size - 4 would wrap around for fewer than four bytes and
    // the loop would read past the end.
    for (; size >= 4 && start <= size - 4; ++start)
        if (Mpegv_Text_First(bytes[start]) && Mpegv_Text_Next(bytes[start + 1]) && Mpegv_Text_Next(bytes[start + 2]) &&
            Mpegv_Text_Next(bytes[start + 3])) {
            found = true;
            break;
        }
    if (!found) {
        if (size != 0) Skip_Bytes(size, "junk");
        return;
    }
    // The four bytes already matched also pass Mpegv_Text_Extends, so the text is at least four
    // bytes long.
    std::uint64_t end = start;
    while (end < size && Mpegv_Text_Extends(bytes[end]))
        ++end;
    if (start != 0) Skip_Bytes(start, "junk");
    vosk::WideString text;
    Read_Text_UTF8(end - start, text, "data");

    // Encoders put bytes before their name.
    while (text.size() > 3 && text.compare(1, 3, u"enc") == 0)
        text.erase(0, 1);
    while (text.size() > 5 && text.compare(3, 3, u"MPE") == 0)
        text.erase(0, 1);
    // Leading zero digits are removed as well: "00abc" becomes "abc". A text of nothing but zeros
    // becomes empty and is discarded below.
    std::size_t zeros = 0;
    while (zeros < text.size() && text[zeros] == u'0')
        ++zeros;
    text.erase(0, zeros);

    // Consume_Trailing_Zeros() is called first so that it runs even when no text is left. Unless
    // it succeeds, the library fields stay unchanged.
    if (!Consume_Trailing_Zeros() || text.empty()) return;
    // Some encoders send their build number as a separate text, with "build" at the start or after
    // one other character. It is joined to the text before it, so "X 1.0" followed by "build 7"
    // becomes "X 1.0 build 7".
    const std::size_t build = text.find(u"build");
    if (text.size() >= 5 && (build == 0 || build == 1)) {
        Library_Text += u" ";
        Library_Text += text;
    } else {
        Library_Text = text;
    }

    if (text.size() >= 17 && Mpegv_Begins_With(text, u"Created with Nero")) {
        Library_Name = u"Ahead Nero";
        return;
    }
    // The name and version are taken from the joined text, so a build number that came separately
    // ends up in the version where the pattern takes the rest of the text.
    const vosk::WideString& library = Library_Text;
    // The length passed has to equal that of the prefix just matched, for example 24 for "encoded
    // by avi2mpg1 ver ".
    const auto rest_after = [&library](std::size_t length) { return vosk::WideString(library.substr(length)); };
    // Gives the text from the start position up to the marker, or an empty text when the marker is
    // absent.
    const auto between = [&library](std::size_t begin, const char16_t* end_marker) {
        const std::size_t end_at = library.find(end_marker, begin);
        return end_at == vosk::WideString::npos ? vosk::WideString()
                                                : vosk::WideString(library.substr(begin, end_at - begin));
    };
    if (Mpegv_Begins_With(library, u"encoded by avi2mpg1 ver ")) {
        Library_Name = u"avi2mpg1";
        Library_Version = rest_after(24);
    } else if (Mpegv_Begins_With(library, u"encoded by TMPGEnc (ver. ")) {
        Library_Name = u"TMPGEnc";
        Library_Version = between(25, u")");
    } else if (Mpegv_Begins_With(library, u"encoded by TMPGEnc 4.0 XPress Version. ")) {
        Library_Name = u"TMPGEnc XPress";
        Library_Version = rest_after(39);
    } else if (Mpegv_Begins_With(library, u"encoded by TMPGEnc MPEG Editor ")) {
        Library_Name = u"TMPGEnc MPEG Editor";
        const std::size_t at = library.find(u"Version. ");
        Library_Version = at == vosk::WideString::npos ? vosk::WideString() : vosk::WideString(library.substr(at + 9));
    } else if (Mpegv_Begins_With(library, u"encoded by TMPGEnc ")) {
        // This prefix also begins two of the longer patterns above, so it has to be tested after
        // them; otherwise their product names would end up in the version.
        Library_Name = u"TMPGEnc";
        Library_Version = rest_after(19);
    } else if (Mpegv_Begins_With(library, u"MPEG Encoder v")) {
        Library_Name = u"MPEG Encoder by Tavernsol";
        Library_Version = between(14, u" by");
    } else {
        Library_Name = library;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Ancillary data that the container carries beside the video, once per picture

void File_Mpegv::Parse_Ancillary_Data() {
    Ancillary_Captions_Present = true;
    Set_Captions_Found();
    Push_Element_Named("CDP");
    // The slot pointer itself must be set. A parser already in the slot is used as it is, and one
    // is created only when the slot is empty.
    if (!*Ancillary_Slot) {
        *Ancillary_Slot = Make_Ancillary_Parser();
        if (*Ancillary_Slot) Start_Sub_Parser(Ancillary_Slot->get());
    }
    File__Analyze* ancillary = Ancillary_Slot->get();
    Ancillary_Picture_Feed* feed = Get_Ancillary_Picture_Feed(ancillary);
    if (ancillary) {
        if (feed) {
            feed->Set_Aspect_Ratio(Caption_Aspect_Ratio());
            feed->Set_Frame_Rate(Working_Frame_Rate);
        }
        if (ancillary->Uses_Container_Timing) ancillary->Timing_Current.DTS = Timing_Current.DTS;
        // The size is zero, so no bytes of the current element are passed. The ratio, frame rate
        // and time stamp must be set before this call for them to apply to it.
        if (ancillary->Is_Accepted()) Feed_Sub_Parser(ancillary, Getter_Position(), 0);
    }
    Pop_Element();

    if (!feed || !feed->Has_Afd_Block()) return;
    Push_Element_Named("Active Format Description & Bar Data");
    if (!Ancillary_Afd_Parser) {
        Ancillary_Afd_Parser = Make_AfdBarData_Parser(3, 255);
        if (Ancillary_Afd_Parser) Start_Sub_Parser(Ancillary_Afd_Parser.get());
    }
    std::vector<std::uint8_t> block;
    // Take_Afd_Block comes first in the condition, so it is called even when the parser is missing
    // or has finished.
    if (feed->Take_Afd_Block(block) && Ancillary_Afd_Parser && !Ancillary_Afd_Parser->Is_Finished()) {
        if (Ancillary_Afd_Parser->Uses_Container_Timing) Ancillary_Afd_Parser->Timing_Current.DTS = Timing_Current.DTS;
        Feed_Sub_Parser(Ancillary_Afd_Parser.get(), block.data(), block.size(), false);
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Caption and AFD streams

void File_Mpegv::Refresh_Streams() {
    for (std::size_t slot = 0; slot < Slot_Count; ++slot) {
        File__Analyze* parser = Caption_Parsers[slot].get();
        if (!parser || !parser->Is_Updated()) continue;
        Run_Update_Of(parser);
        const std::uint64_t texts = parser->Count_Streams(StreamKind::Text);
        for (std::uint64_t j = 0; j < texts; ++j) {
            const std::uint64_t k = Caption_First_Text[slot] + j;
            // Read before the import, which can overwrite the field with the caption parser's own
            // value.
            const vosk::WideString remembered = Query_Field_By_Name(StreamKind::Text, k, "MuxingMode");
            bool created = false;
            const vosk::WideString& id = parser->Query_Field_By_Name_Ref(StreamKind::Text, j, "ID");
            // A different ID means that the position belongs to another slot's stream, so a new
            // stream has to be created there first.
            if (k >= Count_Streams(StreamKind::Text) || id != Query_Field_By_Name_Ref(StreamKind::Text, k, "ID")) {
                if (Create_Stream(StreamKind::Text, std::min(k, Count_Streams(StreamKind::Text))) == No_Value) break;
                created = true;
                // If slot 0 starts at 0 and slot 1 at 1, a second stream of slot 0 is created at
                // position 1, and slot 1 then has to start at 2 to keep finding its own streams.
                for (std::size_t later = slot + 1; later < Slot_Count; ++later)
                    ++Caption_First_Text[later];
            }
            Import_Stream(*parser, StreamKind::Text, j, k);
            const vosk::WideString& rating = parser->Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating");
            if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
            const vosk::WideString& title = parser->Query_Field_By_Name_Ref(StreamKind::General, 0, "Title");
            // The title is filled only while it is still empty, so the first parser that supplies
            // one wins; the rating has no such test.
            if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
                Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
            // The prefix is added only when the stream is created. Later rounds put the remembered
            // value back, so the prefix is neither lost to the import nor added twice.
            if (created && slot == Slot_A53) {
                vosk::WideString muxing = u"A/53 / ";
                muxing += Query_Field_By_Name_Ref(StreamKind::Text, k, "MuxingMode");
                Fill_Field_By_Name(StreamKind::Text, k, "MuxingMode", muxing, true);
            } else if (!created) {
                Fill_Field_By_Name(StreamKind::Text, k, "MuxingMode", remembered, true);
            }
        }
    }
}

// All three aspect parsers describe the same picture, so their results go into video stream 0. A
// parser without a video stream has nothing to add and is passed over.
void File_Mpegv::Import_Afd_Streams() {
    for (File__Analyze* parser : {Dtg1_Afd_Parser.get(), A53_Bar_Data_Parser.get(), Ancillary_Afd_Parser.get()}) {
        if (!parser || parser->Count_Streams(StreamKind::Video) == 0) continue;
        Import_Stream(*parser, StreamKind::Video, 0, 0);
    }
    if (File__Analyze* parser = A53_Bar_Data_Parser.get()) {
        const vosk::WideString& rating = parser->Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating");
        if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
        const vosk::WideString& title = parser->Query_Field_By_Name_Ref(StreamKind::General, 0, "Title");
        if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
    }
}

// Parsers that never accepted their data or have already finished are left alone. The aspect
// results are imported last, so that whatever finishing adds to them is included; text streams are
// copied by Refresh_Streams instead.
void File_Mpegv::Finish_Caption_Parsers() {
    for (auto& parser : Caption_Parsers)
        if (parser && parser->Is_Accepted() && !parser->Is_Finished()) Finish_Sub_Parser(parser.get());
    for (File__Analyze* parser : {Dtg1_Afd_Parser.get(), A53_Bar_Data_Parser.get(), Ancillary_Afd_Parser.get()})
        if (parser && parser->Is_Accepted() && !parser->Is_Finished()) Finish_Sub_Parser(parser);
    Import_Afd_Streams();
}

} // namespace orbicle
