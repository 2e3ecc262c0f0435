// MPEG video picture accounting and timing: each picture is registered at its header (event, frame numbers, GOP
// pattern), counted by kind at its picture coding extension, and counted and timed at its first slice; the GOP time
// codes give the time code of the first displayed frame and a frame count; the fill is decided here.
#include "parsers/video/mpegv/File_Mpegv.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"

#include <cmath>

namespace orbicle {

namespace {

// The GOP pattern texts kept: letters per pattern and distinct patterns (a longer or further one is counted apart).
constexpr std::size_t Mpegv_Gop_Pattern_Letters = 8192;
constexpr std::size_t Mpegv_Gop_Pattern_Kinds = 64;
constexpr std::uint64_t Mpegv_One_Second = 1000000000;

} // namespace

void File_Mpegv::Send_Picture_Event() {
    if (!Per_File_Config) return;
    Video_Frame_Event_Record record;
    Init_Event_Record(&record, Event_Code_Video_Frame, sizeof record);
    record.Field_Count = Field_Count;
    record.Slice_Info = 0;
    switch (Picture_Coding_Type) {
    case 1:
        record.Picture_Type = 0;
        break;
    case 2:
        record.Picture_Type = 1;
        break;
    case 3:
        record.Picture_Type = 2;
        break;
    default:
        record.Picture_Type = 0xFF;
        break;
    }
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, &record, sizeof record,
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

// The presentation time of the first slot of the current picture's group (temporal_reference 0), from the times
// the carrier gave this picture: its presentation time less the pictures shown before it (a picture of an open group
// follows the B pictures shown first). A carrier of decoding times only (or one whose presentation time is the
// decoding time, which tells nothing more) times the group's first slot at this picture's decoding time: the
// pictures of the group shown before this one are decoded after it.
std::uint64_t File_Mpegv::Group_Start_Presentation_Time() const {
    const std::uint64_t pts = Timing_Current.PTS, dts = Timing_Current.DTS;
    if (pts != No_Value && pts != dts) {
        const std::uint64_t before = Temporal_Reference * Frame_Duration;
        if (pts >= before) return pts - before;
    }
    return dts != No_Value ? dts : pts;
}

// The end of a usable picture header.
void File_Mpegv::Register_Picture() {
    const bool is_i = Picture_Coding_Type == 1;
    if (is_i) I_Frame_Number = Frame_Number;
    First_Slice_Handled = false;
    Header_PTS = Timing_Current.PTS;

    Send_Picture_Event();

    if (is_i || Picture_Coding_Type == 4) First_I_Picture_Seen = true;
    if (I_Frame_Number != No_Value) Presentation_Frame_Number = I_Frame_Number + Temporal_Reference;

    Progressive_Frame = true;
    Picture_Structure = 3;
    if (Macroblocks_Parse) {
        F_Code = {};
        Frame_Pred_Frame_Dct = Concealment_Motion_Vectors = Intra_Vlc_Format = false;
        Spatial_Temporal_Weight_Code_Table_Index = 0;
    }
    if (Temporal_Reference_Entry* entry = Get_Temporal_Reference_Entry(Temporal_References_Offset + Temporal_Reference))
        entry->Has_Picture_Header = true;
    if (!Caption_Clock_Set) {
        Caption_Clock_Set = true;
        Caption_Clock = Group_Start_Presentation_Time();
        Caption_Clock_Frame = Frame_Number;
        Caption_Clock_Slot = Dropped_Slots + Temporal_References_Offset;
        if (Caption_Origin_Time == No_Value) {
            if (Caption_Clock_Frame == No_Value) Caption_Clock_Frame = 0;
            Caption_Origin_Time = Caption_Clock;
            Caption_Origin_Frame = Caption_Clock_Frame;
        } else if (Caption_Clock_Frame == No_Value && Caption_Origin_Frame != No_Value && Caption_Clock != No_Value &&
                   Caption_Clock >= Caption_Origin_Time && Frame_Duration > 0) {
            const auto frame = static_cast<std::uint64_t>(Frame_Duration);
            Caption_Clock_Frame = Caption_Origin_Frame + (Caption_Clock - Caption_Origin_Time + frame / 2) / frame;
        }
    }

    // GOP pattern, in decoding order from an I picture, once per frame (not for the second field of a pair).
    if (!Field_Pair_Toggle) {
        if (is_i) {
            if (!Gop_Pattern.empty()) {
                const auto known = Gop_Pattern_Counts.find(Gop_Pattern);
                if (known != Gop_Pattern_Counts.end())
                    ++known->second;
                else if (Gop_Pattern_Counts.size() < Mpegv_Gop_Pattern_Kinds)
                    Gop_Pattern_Counts.emplace(Gop_Pattern, 1);
                else
                    ++Gop_Pattern_Others;
            }
            if (Variable_Gop_Give_Up && Gop_Pattern_Counts.size() + (Gop_Pattern_Others != 0) > 1) {
                std::uint64_t most = 0, total = Gop_Pattern_Others;
                for (const auto& [pattern, count] : Gop_Pattern_Counts) {
                    most = std::max(most, count);
                    total += count;
                }
                if (total - most >= Variable_Gop_Occurrences && Per_File_Config)
                    Per_File_Config->Set_File_ParseSpeed(0);
            }
            Gop_Pattern = "I";
        } else if (!Gop_Pattern.empty() && Gop_Pattern.size() < Mpegv_Gop_Pattern_Letters) {
            if (Picture_Coding_Type == 2)
                Gop_Pattern += 'P';
            else if (Picture_Coding_Type == 3)
                Gop_Pattern += 'B';
            else if (Picture_Coding_Type == 4)
                Gop_Pattern += 'D';
        }
        if (is_i && Previous_Picture_Coding_Type == 1) Last_Temporal_Reference = 0xFFFF;
    }

    for (std::size_t code = 0x01; code <= 0xAF; ++code)
        Wanted[code] |= Want_Payload;
}

// The end of a usable picture coding extension: counts per picture kind and the flags of the picture's slot.
void File_Mpegv::Count_Picture_Coding_Extension() {
    const auto fill_entry = [this] {
        Temporal_Reference_Entry* entry = Get_Temporal_Reference_Entry(Temporal_References_Offset + Temporal_Reference);
        if (!entry) return;
        entry->Picture_Coding_Type = Picture_Coding_Type;
        entry->Picture_Structure = Picture_Structure;
        entry->Progressive_Frame = Progressive_Frame;
        entry->Top_Field_First = Top_Field_First;
        entry->Repeat_First_Field = Repeat_First_Field;
        entry->Has_Picture_Coding_Extension = true;
    };
    if (Progressive_Frame) {
        ++Progressive_Frame_Count;
        ++(Top_Field_First ? Top_Field_First_Count : Bottom_Field_First_Count);
        ++Frame_Picture_Count;
        if (Picture_Structure == 3) fill_entry();
    } else if (Picture_Structure == 3) {
        ++(Top_Field_First ? Top_Field_First_Count : Bottom_Field_First_Count);
        ++Frame_Picture_Count;
        Field_Pair_Toggle = false;
        fill_entry();
    } else {
        if (!Field_Pair_Toggle) ++(Picture_Structure == 1 ? Top_Field_First_Count : Bottom_Field_First_Count);
        ++Field_Picture_Count;
        Field_Pair_Toggle = !Field_Pair_Toggle;
    }
}

// A usable group of pictures whose time codes are usable.
void File_Mpegv::Handle_Gop_Time_Code(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds,
                                      std::uint8_t pictures, bool drop_frame, bool closed_gop, bool broken_link) {
    const std::uint64_t seconds_of_day = std::uint64_t(hours) * 3600 + std::uint64_t(minutes) * 60 + seconds;
    if (Gop_Time_Code_Seconds == 0 && Gop_Time_Code_Pictures == 0 && seconds_of_day == 0 && pictures == 0) {
        // Every group carries 00:00:00:00: the encoder wrote no time code.
        Gop_Time_Codes_Unusable = true;
        Last_Time_Code_Seconds = No_Value;
        Last_Time_Code_Pictures = 0xFF;
        Time_Code_First_Frame.clear();
        return;
    }
    const std::uint64_t time_code = seconds_of_day * 256 + pictures;
    if (Previous_Gop_Time_Code != No_Value && time_code <= Previous_Gop_Time_Code) Gop_Time_Codes_Restarted = true;
    Previous_Gop_Time_Code = time_code;
    Gop_Time_Code_Seconds = seconds_of_day;
    Gop_Time_Code_Pictures = pictures;
    Gop_Time_Code_Valid = true;
    if (!First_Gop_Seen) {
        First_Gop_Seen = true;
        First_Gop_Drop_Frame = drop_frame;
        First_Gop_Closed = closed_gop;
        First_Gop_Broken_Link = broken_link;
        char text[12];
        const auto two = [&text](int at, std::uint8_t value) {
            text[at] = static_cast<char>('0' + value / 10 % 10);
            text[at + 1] = static_cast<char>('0' + value % 10);
        };
        two(0, hours);
        text[2] = ':';
        two(3, minutes);
        text[5] = ':';
        two(6, seconds);
        text[8] = drop_frame ? ';' : ':';
        two(9, pictures);
        text[11] = 0;
        Time_Code_First_Frame = text;
        Closed_Gop_Count = Open_Gop_Count = 0;
    }
    ++(closed_gop ? Closed_Gop_Count : Open_Gop_Count);
    Wanted[0xB8] &= static_cast<std::uint8_t>(~Want_First_Time_Stamp);
    Wanted[0x00] |= Want_Last_Time_Stamp;
}

// ---------------------------------------------------------------------------------------------------------------
// Slices

void File_Mpegv::Parse_Slice() {
    if (!Is_Accepted() && !Check_Frame_Order()) return;
    Label_Element("slice_start");
    const bool macroblocks = Macroblocks_Parse && Mpeg_Version == 2;
    if (macroblocks) {
        Parse_Slice_Macroblocks();
    } else if (Element_Read_Offset < Element_Data_Size) {
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
    }
    if (!Consume_Trailing_Zeros()) return;
    // Before the accounting, which may accept the parser (and so close this element's trace node).
    if (macroblocks && Trace_Active)
        Trace_ElementInfo_Add_String(std::to_string(Macroblock_Counter == No_Value ? 0 : Macroblock_Counter + 1) +
                                     " macroblocks");
    if (!First_Slice_Handled) Account_First_Slice();
}

// What the first slice of a picture says: counts, times, time codes, the fill and the quick-parse jump.
void File_Mpegv::Account_First_Slice() {
    First_Slice_Handled = true;
    const bool is_i = Picture_Coding_Type == 1;
    const bool is_p = Picture_Coding_Type == 2;
    const bool field_picture = Picture_Structure != 3;
    const std::uint64_t d0 = !Progressive_Sequence && field_picture ? Frame_Duration / 2 : Frame_Duration;
    Second_Field = false;
    // A time stamp that the container gave after this picture's header came with a packet in which this picture
    // did not begin: it is the one of a later picture (ISO/IEC 13818-1 2.4.3.7), kept for it.
    std::uint64_t later_pts = No_Value;
    if (Timing_Current.PTS != Header_PTS) {
        later_pts = Timing_Current.PTS;
        Timing_Current.PTS = Header_PTS;
    }

    // Time codes of the GOP header, moved to this picture.
    if (!Gop_Time_Codes_Unusable && Gop_Time_Code_Seconds != No_Value) {
        const auto picture = static_cast<std::uint8_t>(Gop_Time_Code_Pictures + Temporal_Reference);
        const auto here = static_cast<double>(Gop_Time_Code_Seconds) * Working_Frame_Rate + Gop_Time_Code_Pictures +
                          Temporal_Reference;
        if (First_Gop_Seen &&
            (Earliest_Time_Code_Seconds == No_Value ||
             (Pictures_Counted < 16 && here < static_cast<double>(Earliest_Time_Code_Seconds) * Working_Frame_Rate +
                                                  Earliest_Time_Code_Pictures))) {
            Earliest_Time_Code_Seconds = Gop_Time_Code_Seconds;
            Earliest_Time_Code_Pictures = picture;
        }
        if (Gop_Time_Code_Seconds < Earliest_Time_Code_Seconds ||
            (Gop_Time_Code_Seconds == Earliest_Time_Code_Seconds && picture < Earliest_Time_Code_Pictures)) {
            // Time codes that go backwards are not the ones of this stream's frames.
            Gop_Time_Codes_Unusable = true;
            Last_Time_Code_Seconds = No_Value;
            Last_Time_Code_Pictures = 0xFF;
        } else if (is_i || is_p) {
            Last_Time_Code_Seconds = Gop_Time_Code_Seconds;
            Last_Time_Code_Pictures = picture;
        }
    }

    // The second field of a pair (same temporal_reference) takes the frame count back.
    if (Temporal_Reference == Last_Temporal_Reference) {
        if (Pictures_Counted != 0) --Pictures_Counted;
        if (Frame_Count != 0) --Frame_Count;
        if (Frames_In_Block != 0) --Frames_In_Block;
        if (First_I_Picture_Seen && Frame_Number != No_Value && Frame_Number != 0) --Frame_Number;
        if (!Progressive_Sequence && Picture_Coding_Type != 3) {
            Second_Field = true;
        } else {
            if (Timing_Current.PTS != No_Value) Timing_Current.PTS -= std::min(d0, Timing_Current.PTS);
            if (Timing_Current.DTS != No_Value) Timing_Current.DTS -= std::min(d0, Timing_Current.DTS);
        }
    } else {
        Last_Temporal_Reference = Temporal_Reference;
        Gop_Largest_Temporal_Reference = std::max(Gop_Largest_Temporal_Reference, Temporal_Reference);
    }

    if (is_i) {
        I_Temporal_Reference = Temporal_Reference;
        I_Presentation_Time = Timing_Current.PTS;
        ++I_Picture_Count;
    }
    if (I_Presentation_Time != No_Value) {
        // Unsigned arithmetic: a picture shown before its I picture gets an earlier time.
        Timing_Current.PTS = I_Presentation_Time +
                             (std::uint64_t(Temporal_Reference) - I_Temporal_Reference) * Frame_Duration +
                             (Second_Field ? d0 : 0);
        if ((First_PTS == No_Value && is_i) ||
            (I_Picture_Count < 2 && Gop_Time_Code_Valid && First_Gop_Closed && Timing_Current.PTS < First_PTS))
            First_PTS = Timing_Current.PTS;
    }

    if (Trace_Active) {
        Trace_ElementInfo_Add_String("Frame (decoding order) " + std::to_string(Pictures_Counted));
        if (I_Frame_Number != No_Value)
            Trace_ElementInfo_Add_String("Frame (presentation order) " +
                                         std::to_string(I_Frame_Number + Temporal_Reference));
        Trace_ElementInfo_Add_String(std::string("picture_coding_type ") +
                                     Get_Mpegv_Picture_Coding_Type_Name(Picture_Coding_Type));
        Trace_ElementInfo_Add_String("temporal_reference " + std::to_string(Temporal_Reference));
        if (Timing_Current.PTS != No_Value)
            Trace_ElementInfo_Add_String("PTS " + std::to_string((Timing_Current.PTS + 500000) / 1000000));
        if (Timing_Current.DTS != No_Value)
            Trace_ElementInfo_Add_String("DTS " + std::to_string((Timing_Current.DTS + 500000) / 1000000));
        if (Last_Time_Code_Seconds != No_Value) {
            double milliseconds = static_cast<double>(Last_Time_Code_Seconds) * 1000;
            if (Working_Frame_Rate != 0)
                milliseconds += (Gop_Time_Code_Pictures + Temporal_Reference) * 1000 / Working_Frame_Rate;
            vosk::WideString text = u"time_code ";
            text += vosk::WideString().Format_Duration_Int64u(static_cast<std::uint64_t>(std::llround(milliseconds)));
            Trace_ElementInfo_Add_WideString(std::move(text));
        }
    }

    if (Ancillary_Slot) Parse_Ancillary_Data();

    if (!Caption_Data_Seen && Source_Size != No_Value &&
        Source_Offset + Buffer_Cursor + Element_Data_Size == Source_Size)
        Frames_Before_Fill = Pictures_Counted;

    if (!Gop_Time_Codes_Unusable && Last_Time_Code_Seconds != No_Value && (is_i || is_p)) {
        std::uint8_t step = 1;
        if (Progressive_Sequence && Repeat_First_Field) step = Top_Field_First ? 3 : 2;
        Last_Time_Code_Pictures = static_cast<std::uint8_t>(Last_Time_Code_Pictures + step);
    }

    ++Pictures_Counted;
    ++Frame_Count;
    ++Frames_In_Block;
    if (First_I_Picture_Seen && Frame_Number != No_Value) ++Frame_Number;
    if (!Progressive_Sequence && field_picture) {
        ++Field_Count;
        ++Fields_In_Block;
    }
    if (Picture_Coding_Type == 3) ++B_Picture_Count;

    std::uint64_t d = d0;
    if (Repeat_First_Field) {
        if (!Progressive_Sequence)
            d += Frame_Duration / 2;
        else
            d += Top_Field_First ? 2 * Frame_Duration : Frame_Duration;
    }
    if (Timing_Current.DTS != No_Value) {
        Timing_Current.DTS += d;
        Largest_DTS = Timing_Current.DTS;
    }
    if (Timing_Current.PTS != No_Value) {
        const std::uint64_t t = Timing_Current.PTS + d;
        if (Largest_PTS == No_Value || t > Largest_PTS ||
            (Largest_PTS > Mpegv_One_Second && t <= Largest_PTS - Mpegv_One_Second)) {
            Largest_PTS = t;
            Largest_PTS_Temporal_Reference = Temporal_Reference;
            Largest_PTS_In_Current_Gop = true;
        }
        Timing_Current.PTS = Low_Delay ? t : No_Value;
    }
    if (later_pts != No_Value) Timing_Current.PTS = later_pts;
    // The pictures of the group that holds the largest time stamp and come after it in presentation order.
    if (Largest_PTS_In_Current_Gop) Largest_Temporal_Reference = Gop_Largest_Temporal_Reference;

    if (!Is_Accepted()) Expect_Codes({0x00, 0xB3, 0xB8}, false);
    if (!Macroblocks_Parse)
        for (std::size_t code = 0x01; code <= 0xAF; ++code)
            Wanted[code] = 0;
    if (!Is_Accepted()) Accept_Parser("MPEG Video");

    if (!Caption_Data_Seen && I_Picture_Count >= 8) Frames_Before_Fill = Pictures_Counted;

    if (!Is_Filled() && Pictures_Counted >= Frames_Before_Fill) {
        Fill_Offset = Source_Offset + Buffer_Cursor + Element_Data_Size;
        Fill_Pictures = Pictures_Counted;
        Run_Fill("MPEG Video");
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        if (Source_Size == No_Value) {
            Left_Before_End = !Is_Sub_Parser && !Must_Continue && speed < 1;
            Request_Finish("MPEG Video");
        } else if (!Is_Sub_Parser && speed < 1) {
            const std::uint64_t end = Source_Offset + Buffer_Length;
            if (end < Source_Size && Tail_Window < Source_Size && (end + Tail_Window) < Source_Size / 2) {
                Jump_To_Tail_Window();
                return;
            }
        }
    }

    if (Demux_Unpacketize && !Macroblocks_Parse && Frame_Check_Offset > 0) {
        const auto demux_end = static_cast<std::uint64_t>(Frame_Check_Offset);
        if (demux_end > Buffer_Cursor + Element_Data_Size && demux_end <= Buffer_Length)
            Element_Read_Offset = demux_end - Buffer_Cursor;
    }

    if (is_i && !Sequence_Header_Seen && !Init_Data_Out_Of_Band) {
        ++I_Pictures_Without_Init_Data;
        if (Init_Data_Not_Repeated_Give_Up && I_Pictures_Without_Init_Data >= Init_Data_Not_Repeated_Occurrences &&
            Per_File_Config)
            Per_File_Config->Set_File_ParseSpeed(0);
    }
    Sequence_Header_Seen = false;
    Sequence_Extension_Seen = false;
}

} // namespace orbicle
