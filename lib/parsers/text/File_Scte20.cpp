// SCTE 20 caption data: a vbi_data_flag, a 5-bit count, then per pair its priority, its display field (1 to 3),
// its line offset and two caption bytes whose bits come least significant first.
#include "parsers/text/File_Scte20.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Eia608.h"

#include <string>

namespace orbicle {

namespace {

// Unpacks caption byte pairs from a bit-packed payload and routes them to one of two CEA-608
// decoders. Parse_Whole_Buffer reads the bits, Hand_On turns a pair's display field and the flags
// in Picture into a decoder slot, and Create_Decoder fills that slot when it is first needed.
// Picture has to describe the carrying picture before the payload is parsed, because a pair alone
// does not tell its line-21 field. Refresh_Streams and Conclude_Streams rebuild the Text streams
// from the decoders through Merge_Caption_Streams.
constexpr std::uint8_t Scte20_Parser_Identifier = 0xF5;
constexpr std::uint8_t Scte20_Stream_Id_Width = 1;

// Mirrors the byte: bit k moves to bit 7 - k. A wire byte 0x29 (0010 1001) becomes 0x94 (1001
// 0100).
std::uint8_t Scte20_Reverse_Bits(std::uint8_t byte) {
    std::uint8_t reversed = 0;
    for (int k = 0; k < 8; ++k)
        if (byte & (1u << k)) reversed = static_cast<std::uint8_t>(reversed | (0x80u >> k));
    return reversed;
}

std::string Scte20_Hex(std::uint8_t byte) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0xF];
}

// The number comes from a 2-bit read, so the default case stands for 3 alone.
const char* Scte20_Field_Name(std::uint8_t field_number) {
    switch (field_number) {
    case 0:
        return "Forbidden";
    case 1:
        return "1st display field";
    case 2:
        return "2nd display field";
    default:
        return "3rd display field";
    }
}

} // namespace

File_Scte20::File_Scte20() {
    Parser_Label = "SCTE 20";
    Stream_Id_Widths[0] = Scte20_Stream_Id_Width;
    Stream_Id_Formats[0] = Scte20_Parser_Identifier;
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
    // Both slots exist from here on but stay null until Create_Decoder fills them, so code that
    // walks them has to test the pointer first.
    Decoders.resize(2);
}

File_Scte20::~File_Scte20() = default;

void File_Scte20::Start_Input(std::uint64_t) {
    // Without a configuration Stream_Mode stays false, and the parser is accepted only once a pair
    // has been fed to a decoder.
    if (!Per_File_Config) return;
    Per_File_Config->Scte20_Captions_Exist = true;
    Stream_Mode = Per_File_Config->Get_File_DisplayCaptions() == Display_Captions_Mode::Stream;
}

void File_Scte20::Handle_Discontinuity() {
    for (const std::unique_ptr<File__Analyze>& decoder : Decoders)
        if (decoder) decoder->Resync_After_Jump();
}

void File_Scte20::Parse_Whole_Buffer() {
    if (Getter_Bytes_Left() == 0) return; // the end of the carrier's data
    Push_Element_Named("SCTE 20");
    bool vbi_data_flag = false;
    // The marker, six zero bits and the flag make up the first byte. A pair then takes 2 + 2 + 5 +
    // 8 + 8 + 1 = 26 bits, so pairs do not start on byte boundaries and the whole list is read in
    // one bit-reading run.
    Begin_BitReading();
    Skip_MarkBit_1_WarnOnly();
    for (int k = 0; k < 6; ++k)
        Skip_MarkBit_0_WarnOnly();
    Read_Bit_Flag(vbi_data_flag, "vbi_data_flag");
    if (vbi_data_flag) {
        std::uint8_t cc_count = 0;
        Read_Bits_UInt8(5, cc_count, "cc_count");
        for (std::uint8_t n = 0; n < cc_count; ++n) {
            Push_Element_Named("cc");
            std::uint8_t field_number = 0, wire_1 = 0, wire_2 = 0;
            Skip_Bits_UInt8(2, "cc_priority");
            Read_Bits_UInt8(2, field_number, "field_number");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Scte20_Field_Name(field_number));
            Skip_Bits_UInt8(5, "line_offset");
            Read_Bits_UInt8(8, wire_1, "cc_data_1");
            const std::uint8_t first = Scte20_Reverse_Bits(wire_1);
            if (Trace_Active) Trace_FieldInfo_Add_String(Scte20_Hex(first));
            Read_Bits_UInt8(8, wire_2, "cc_data_2");
            const std::uint8_t pair[2] = {first, Scte20_Reverse_Bits(wire_2)};
            if (Trace_Active) Trace_FieldInfo_Add_String(Scte20_Hex(pair[1]));
            Skip_MarkBit_1_WarnOnly();
            // Field number 0 is forbidden, and a picture structure of 0 or 255 gives no field to
            // map to. The pair's 26 bits are already consumed here, so dropping it leaves the next
            // pair aligned.
            if (field_number != 0 && Picture.Picture_Structure != 0 && Picture.Picture_Structure != 255 &&
                Is_Element_Usable())
                Hand_On(field_number, pair);
            Pop_Element();
        }
    }
    Skip_Bits_UInt8(4, "non_real_time_video_count");
    End_BitReading();
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "non_real_time_video + reserved");
    // In stream mode the parser is accepted even if no pair has come. Both decoders are then made
    // and accepted too, which lets Conclude_Streams merge them without any caption having been
    // seen.
    if (Is_Element_Usable() && !Is_Accepted() && Stream_Mode) {
        Accept_Parser("SCTE 20");
        for (std::size_t slot = 0; slot < Decoders.size(); ++slot) {
            Create_Decoder(slot);
            Decoders[slot]->Accept_Parser();
        }
    }
    Pop_Element();
    Element_Read_Offset = Element_Data_Size;
}

void File_Scte20::Create_Decoder(std::size_t slot) {
    // Calling this for a filled slot does nothing, so callers need not check and a decoder keeps
    // its state between payloads.
    if (Decoders[slot]) return;
    auto decoder = std::make_unique<File_Eia608>();
    decoder->Field_Number = static_cast<std::uint8_t>(slot);
    const std::uint64_t saved_code = Current_Element_Code;
    // The slot serves as element code while the sub-parser starts; the saved code goes back
    // afterwards because the caller's element is still open.
    Current_Element_Code = slot;
    Start_Sub_Parser(decoder.get());
    Current_Element_Code = saved_code;
    Decoders[slot] = std::move(decoder);
}

// The decoder of the line-21 field the pair belongs to: a progressive sequence has one field; a frame picture
// shows its fields in the order top_field_first gives; a field picture is its own field.
void File_Scte20::Hand_On(std::uint8_t field_number, const std::uint8_t (&pair)[2]) {
    std::size_t slot = 0;
    if (Picture.Progressive_Sequence) {
        slot = 0;
    } else if (Picture.Picture_Structure == 3) {
        // With the top field first, display field 2 is the bottom field (slot 1), while 1 and 3
        // are the top field (slot 0), 3 being the first field shown again. With the bottom field
        // first the two slots swap.
        if (Picture.Top_Field_First)
            slot = field_number == 2 ? 1 : 0;
        else
            slot = field_number == 2 ? 0 : 1;
    } else {
        // Structure 1 (top field) gives slot 0 and 2 (bottom field) gives slot 1. The subtraction
        // is unsigned, so a 0 would wrap to a huge value and be caught by the same test as values
        // above 3.
        slot = static_cast<std::size_t>(Picture.Picture_Structure) - 1;
        if (slot > 1) return; // not a picture_structure
    }
    Push_Element_Named("cc_data");
    Create_Decoder(slot);
    const std::uint64_t saved_code = Current_Element_Code;
    Current_Element_Code = slot;
    Emit_Demux_Event(pair, 2, 0);
    File__Analyze* decoder = Decoders[slot].get();
    if (!decoder->Is_Finished()) {
        if (decoder->Needs_Time_Stamps) {
            // The decoder has no container of its own to take times from, so it gets those of the
            // payload before the pair is fed.
            decoder->Timing_Current.PCR = Timing_Current.PCR;
            decoder->Timing_Current.PTS = Timing_Current.PTS;
            decoder->Timing_Current.DTS = Timing_Current.DTS;
        }
        Feed_Sub_Parser(decoder, pair, 2, false);
        if (!Is_Accepted()) Accept_Parser("SCTE 20");
    }
    Current_Element_Code = saved_code;
    Pop_Element();
}

void File_Scte20::Refresh_Streams() {
    // The streams are rebuilt from nothing at each refresh; without the clearing, a second refresh
    // would add the same captions again.
    Clear_Streams_Of_Kind(StreamKind::Text);
    for (std::size_t slot = 0; slot < Decoders.size(); ++slot) {
        File__Analyze* decoder = Decoders[slot].get();
        if (decoder && decoder->Is_Filled() && decoder->Count_Streams(StreamKind::Text) != 0)
            Merge_Caption_Streams(slot);
    }
}

void File_Scte20::Conclude_Streams() {
    Clear_Streams_Of_Kind(StreamKind::Text);
    for (std::size_t slot = 0; slot < Decoders.size(); ++slot) {
        File__Analyze* decoder = Decoders[slot].get();
        if (!decoder || !decoder->Is_Accepted()) continue;
        // The decoder is finished before the merge so that what it settles at its end is part of
        // the streams copied from it.
        if (!decoder->Is_Finished()) Finish_Sub_Parser(decoder);
        Merge_Caption_Streams(slot);
    }
}

void File_Scte20::Merge_Caption_Streams(std::size_t slot) {
    File__Analyze* decoder = Decoders[slot].get();
    if (!decoder) return;
    Run_Update_Of(decoder);
    const std::uint64_t count = decoder->Count_Streams(StreamKind::Text);
    for (std::uint64_t position = 0; position < count; ++position) {
        // The target index differs from position once an earlier slot has added streams: if slot 0
        // gave two, position 0 of slot 1 lands at 2.
        const std::uint64_t target = Create_Stream(StreamKind::Text);
        Import_Stream(*decoder, StreamKind::Text, position, target, true);
        Fill_Field_By_Name(StreamKind::Text, target, "MuxingMode", u"SCTE 20");
        Fill_Field_By_Name(StreamKind::Text, target, "ID",
                           decoder->Query_Field_By_Name_Ref(StreamKind::Text, position, "ID"), true);
    }
    const vosk::WideString& rating = decoder->Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating");
    if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
    const vosk::WideString& title = decoder->Query_Field_By_Name_Ref(StreamKind::General, 0, "Title");
    // The first title found stays: slots are merged in order, so one from slot 1 counts only when
    // General has none yet.
    if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
}

} // namespace orbicle
