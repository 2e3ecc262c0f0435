// SMPTE ST 12 time-code words: the three input forms are brought to the GXF word layout, then decoded alike.
#include "parsers/container/gxf/File_Gxf_TimeCode.h"

#include "config/Analysis_Config.h"

#include "Smpte_Timecode.h"

#include <cmath>

namespace orbicle {

// Decodes time-code words into a text and a millisecond count and keeps the first ones.
// Parse_Whole_Buffer chooses the input form from the caller's flags, so these and the frame-rate
// code must be set before data arrives. It puts the bytes in order for Read_Word, which keeps the
// results and passes the digits to Dump_Word when a report store is configured. Populate_Streams
// describes the streams from the kept values. The rates returned here are rounded decimals, and a
// caller has to test for 0 before dividing.
double Get_Gxf_Frame_Rate(std::uint32_t code) {
    switch (code) {
    case 1:
        return 60;
    case 2:
        return 59.94;
    case 3:
        return 50;
    case 4:
        return 30;
    case 5:
        return 29.97;
    case 6:
        return 25;
    case 7:
        return 24;
    case 8:
        return 23.976;
    default:
        return 0;
    }
}

File_Gxf_TimeCode::File_Gxf_TimeCode() {
    Parser_Label = "Time code";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 7;
    Demux_Level_Mask = 2;
}

void File_Gxf_TimeCode::Parse_Whole_Buffer() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if (held == 0) return;

    if (Atc_Form || Raw_Word_Form) {
        const std::uint64_t needed = Atc_Form ? 16 : 8;
        if (held < needed) {
            Push_Element_Named("TimeCode");
            Mark_Data_Untrusted("Size is wrong");
            Pop_Element();
            // Clears the mark on the enclosing element, so that a short payload is noted in the
            // trace without leaving that element marked.
            Element_Stack[Element_Depth].Untrusted = false;
            Element_Read_Offset = held;
            return;
        }
        std::uint8_t word[8];
        if (Raw_Word_Form) {
            // Reverses the eight bytes, since the input has the hours first. Input 01 00 00 00 00
            // 00 00 05 puts 05 in word[0] and 01 in word[7], which reads as 10:00:00:05.
            for (int k = 0; k < 8; ++k)
                word[k] = bytes[7 - k];
        } else {
            // Unit 2k+1 carries the low nibble of GXF byte k, unit 2k+2 its binary group; bit 3 of each unit is
            // one distributed binary bit, DBB1 in units 1-8 and DBB2 in units 9-16.
            std::uint8_t dbb1 = 0;
            std::uint8_t dbb2 = 0;
            for (int k = 0; k < 8; ++k) {
                // The upper nibble of a unit holds the data: units 0x50 and 0x20 give byte 0x25,
                // that is frame units 5 and binary group 2.
                word[k] = static_cast<std::uint8_t>((bytes[2 * k] >> 4) | (bytes[2 * k + 1] & 0xF0));
                dbb1 = static_cast<std::uint8_t>(dbb1 | ((bytes[k] >> 3) & 1) << k);
                dbb2 = static_cast<std::uint8_t>(dbb2 | ((bytes[8 + k] >> 3) & 1) << k);
            }
            static const char* const Payload_Types[3] = {"ATC_LTC", "ATC_VITC1", "ATC_VITC2"};
            // The first unit supplies the lowest bit, so bit 3 set in that unit alone gives 1,
            // "ATC_VITC1". Values from 3 up give an empty type.
            Atc_Payload_Type = dbb1 < 3 ? Payload_Types[dbb1] : "";
            if (Trace_Level >= 1) {
                Trace_ElementInfo_Add_String("PayloadType=" + Atc_Payload_Type);
                Trace_ElementInfo_Add_String("VitcLineSelect=" + std::to_string(dbb2 & 0x1F));
            }
        }
        Read_Word(word);
        // Read_Word advances by at most 8 bytes, half of an ancillary payload, so the end is set
        // explicitly.
        Element_Read_Offset = needed;
    } else {
        // The bit map is found by its fixed place in the block, so any other size is skipped
        // undecoded.
        if (held != Gxf_Block_Size) {
            Skip_Bytes(held, "Data");
            return;
        }
        // Flag i is bit i mod 8 of byte 4032 + i / 8.
        const std::uint8_t* validity = bytes + Gxf_Words_Per_Block * 8;
        // The bit map lies behind the words but is traced first, hence the jump to 4032 and back.
        // Its 63 bytes hold 504 bits, and one pad byte completes the 4096.
        if (Trace_Active) {
            Element_Read_Offset = Gxf_Words_Per_Block * 8;
            Push_Element_Named("Validity");
            Skip_Bytes(63, "Bit");
            Skip_UInt8("Pad");
            Pop_Element();
            Element_Read_Offset = 0;
        }
        for (std::uint32_t i = 0; i < Gxf_Words_Per_Block; ++i) {
            // A clear bit marks a word without a usable time code. Word 10, for example, is
            // governed by bit 2 of byte 4033.
            if (!((validity[i / 8] >> (i % 8)) & 1)) {
                if (Trace_Active) {
                    Element_Read_Offset = i * 8;
                    Skip_Bytes(8, "Junk");
                }
                continue;
            }
            // Read_Word decodes through the pointer but traces at the read offset, so both must
            // name the same word.
            Element_Read_Offset = i * 8;
            Read_Word(bytes + i * 8);
        }
        Element_Read_Offset = Gxf_Block_Size;
    }

    // Acceptance waits for a first value, and the filled test keeps later buffers from filling
    // again.
    if (Is_Element_Usable() && !Is_Filled() && First_Milliseconds != -1) {
        Accept_Parser();
        Run_Fill();
    }
}

// Digits are binary-coded decimals, one per byte, and the masks strip the flags and binary groups
// that share those bytes. With word[0] = 0x04 and word[1] = 0x05, the frame is 14 and bit 2 of
// word[1] signals drop-frame.
void File_Gxf_TimeCode::Read_Word(const std::uint8_t word[8]) {
    const std::uint32_t frames_units = word[0] & 0x0F;
    const std::uint32_t frames_tens = word[1] & 0x03;
    const bool drop_frame = (word[1] >> 2) & 1;
    const std::uint32_t seconds_units = word[2] & 0x0F;
    const std::uint32_t seconds_tens = word[3] & 0x07;
    const std::uint32_t minutes_units = word[4] & 0x0F;
    const std::uint32_t minutes_tens = word[5] & 0x07;
    const std::uint32_t hours_units = word[6] & 0x0F;
    const std::uint32_t hours_tens = word[7] & 0x03;

    // The text is kept for the first word and shown in the trace: built only for those.
    std::string text;
    if (First_Text.empty() || Trace_Level != 0)
        for (const std::uint32_t digit : {hours_tens, hours_units, 0xFFu, minutes_tens, minutes_units, 0xFFu,
                                          seconds_tens, seconds_units, 0xFEu, frames_tens, frames_units})
            text += digit == 0xFF ? ':' : digit == 0xFE ? (drop_frame ? ';' : ':') : static_cast<char>('0' + digit);
    if (First_Text.empty()) First_Text = text;

    // At 50 or 60 frames a second, the time code counts frame pairs.
    std::int64_t frame_part = 0;
    const double rate = Get_Gxf_Frame_Rate(Frame_Rate_Code);
    if (rate != 0) {
        // Rounding gives the nominal count, 30 for 29.97. Frame 14 at code 6 is 14 * 1000 / 25 =
        // 560 ms, and at code 3 (50) the halved rate gives the same 560.
        const auto per_second = static_cast<std::int64_t>(std::llround(rate > 30 ? rate / 2 : rate));
        frame_part = static_cast<std::int64_t>(frames_tens * 10 + frames_units) * 1000 / per_second;
    }
    const std::int64_t milliseconds =
        static_cast<std::int64_t>(hours_tens * 36000 + hours_units * 3600 + minutes_tens * 600 + minutes_units * 60 +
                                  seconds_tens * 10 + seconds_units) *
            1000 +
        frame_part;

    Push_Element_Named("TimeCode");
    Skip_Bytes(Getter_Bytes_Left() < 8 ? Getter_Bytes_Left() : 8, "Word");
    if (Trace_Level != 0) Trace_ElementInfo_Add_String(text);
    // Taken before the pop, while the word's own element is still the current one.
    const bool usable = Is_Element_Usable();
    Pop_Element();
    if (!usable) return;
    if (First_Milliseconds == -1) First_Milliseconds = milliseconds;
    if (Per_File_Config && Per_File_Config->TimeCode_Report_Store)
        Dump_Word(hours_tens * 10 + hours_units, minutes_tens * 10 + minutes_units, seconds_tens * 10 + seconds_units,
                  frames_tens * 10 + frames_units, drop_frame);
}

// Uses the configuration and its store without a check; Read_Word tests both before the call.
void File_Gxf_TimeCode::Dump_Word(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
                                  std::uint32_t frames, bool drop_frame) {
    auto& store = *Per_File_Config->TimeCode_Report_Store;
    // The number is fixed at the first value and reused, so later words join the same record. With
    // two records already stored, it is "3".
    if (Dump_Id.empty()) Dump_Id = std::to_string(store.size() + 1);
    Timecode_Stream_Record& record = store[Dump_Id];
    if (record.Content_Text.empty()) {
        record.Attribute_Text += " id=\"" + Dump_Id + "\" format=\"SMPTE ST12-1\"";
        record.Frame_Maximum = 99;
    }

    // The frames counter has just wrapped: the previous value was the last frame of a second.
    vosk::Smpte_Timecode& last = record.Last_Timecode;
    // 99 means that the highest frame number is still unknown. A step from 24 to 0 sets it to 24,
    // and updating the last value too lets its successor roll over to the next second. The limit
    // of 2 allows for drop-frame counting, where a minute can begin at frame 2.
    if (record.Frame_Maximum == 99 && frames <= 2 && last.Is_Valid() && last.Frames() >= 2) {
        record.Frame_Maximum = last.Frames();
        last.Set_Frame_Max(last.Frames());
    }

    const vosk::Smpte_Timecode current = vosk::Smpte_Timecode::Construct_From_Fields(
        hours, minutes, seconds, frames, record.Frame_Maximum, drop_frame ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0);
    record.Content_Text += "    <tc v=\"" + current.Format_Text() + "\"";
    if (last.Is_Valid() && last.Frame_Max() != 0) {
        vosk::Smpte_Timecode next = last;
        next.Set_Frame_Count_Signed(last.Get_Frame_Count() + 1);
        if (current.Is_Known_Value() && next.Is_Known_Value()) {
            // Frames are compared as fractions of a second by cross-multiplication, since the two
            // values may have different maxima: frame 12 of 25 and frame 24 of 50 match, as 50 *
            // 12 = 25 * 24.
            const bool differ = current.Hours() != next.Hours() || current.Minutes() != next.Minutes() ||
                                current.Seconds() != next.Seconds() ||
                                static_cast<std::uint64_t>(next.Frame_Max() + 1ULL) * current.Frames() !=
                                    static_cast<std::uint64_t>(current.Frame_Max() + 1ULL) * next.Frames();
            if (differ) record.Content_Text += " nc=\"1\"";
        }
    }
    // Must follow the comparison, which needs the preceding value.
    last = current;
    record.Content_Text += "/>\n";
    ++record.Frame_Count;
}

void File_Gxf_TimeCode::Populate_Streams() {
    Create_Stream(StreamKind::Other);
    Fill_Field_By_Name_String(StreamKind::Other, 0, "Format", Format_Name);
    Fill_Field_By_Name_String(StreamKind::Other, 0, "TimeCode_FirstFrame", First_Text);
    if (Other_Stream_Only) return;

    // Stays null when there is no full text, and the drop-frame field is then left out.
    const char* drop_frame = First_Text.size() == 11 ? (First_Text[8] == ';' ? "Yes" : "No") : nullptr;
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
        const std::uint64_t position = Create_Stream(kind);
        Fill_Field_By_Name_Int64(kind, position, "Delay", First_Milliseconds);
        if (drop_frame) Fill_Field_By_Name_String(kind, position, "Delay_DropFrame", drop_frame);
        Fill_Field_By_Name(kind, position, "Delay_Source", u"Container");
        Fill_Field_By_Name_String(kind, position, "TimeCode_FirstFrame", First_Text);
    }
}

} // namespace orbicle
