// VC-1 frames: the picture header of the advanced profile (SMPTE ST 421 7.1.1: FCM, PTYPE or FPTYPE, TFCNTR, TFF
// and RFF), the decoding and presentation times, the field flags in display order for pulldown detection, fill and
// quick finish, the per-picture event, the stream fill and the duration.
#include "parsers/video/vc1/File_Vc1.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "framework/Vlc_Table.h"

#include <cmath>
#include <string>

namespace orbicle {

namespace {

constexpr std::uint64_t Vc1_One_Second = 1000000000;

// Picture types of the parser: 0 I, 1 P, 2 B, 3 BI, 4 skipped, 255 none.
constexpr std::uint8_t Vc1_Type_I = 0;
constexpr std::uint8_t Vc1_Type_P = 1;
constexpr std::uint8_t Vc1_Type_B = 2;
constexpr std::uint8_t Vc1_Type_BI = 3;
constexpr std::uint8_t Vc1_Type_Skipped = 4;
constexpr std::uint8_t Vc1_Type_None = 255;
// Indexed by the types 0 to 4 above, so the order must match them. Vc1_Type_None (255) must not be
// used as an index.
constexpr const char* Vc1_Type_Names[5] = {"I", "P", "B", "BI", "Skipped"};
constexpr const char* Vc1_Frame_Coding_Mode_Names[3] = {"Progressive frame", "Interlaced frame",
                                                        "Two interlaced fields"};

// PTYPE (SMPTE ST 421 Table 35): 0 P, 10 B, 110 I, 1110 BI, 1111 skipped; the code index gives the type below.
constexpr Vlc_Code Vc1_Ptype_Codes[] = {{0x0, 1, {}}, {0x2, 1, {}}, {0x6, 1, {}},
                                        {0xE, 1, {}}, {0xF, 0, {}}, {0, Vlc_Code::End_Of_Codes, {}}};
// Same order as the codes above, which is not the numeric order of the types: the bits 110 match
// the third code, index 2, and give I.
constexpr std::uint8_t Vc1_Ptype_Types[5] = {Vc1_Type_P, Vc1_Type_B, Vc1_Type_I, Vc1_Type_BI, Vc1_Type_Skipped};
// FPTYPE (SMPTE ST 421 Table 106): the types of the first and the second field.
constexpr std::uint8_t Vc1_Fptype_Types[8][2] = {
    {Vc1_Type_I, Vc1_Type_I}, {Vc1_Type_I, Vc1_Type_P},  {Vc1_Type_P, Vc1_Type_I},  {Vc1_Type_P, Vc1_Type_P},
    {Vc1_Type_B, Vc1_Type_B}, {Vc1_Type_B, Vc1_Type_BI}, {Vc1_Type_BI, Vc1_Type_B}, {Vc1_Type_BI, Vc1_Type_BI}};

// SMPTE ST 421 Table 7 (ASPECT_RATIO).
float Vc1_Pixel_Aspect_Ratio(std::uint8_t code, std::uint8_t horizontal, std::uint8_t vertical) {
    // Codes 0 and 14 give square pixels. Code 15 uses the two explicit sizes, and a vertical size
    // of 0 yields 1.0 instead of a division by zero. The 0 for larger codes makes Populate_Streams
    // leave the field out.
    static constexpr float Ratios[15] = {1.0F,       1.0F,       12.0F / 11, 10.0F / 11,  16.0F / 11,
                                         40.0F / 33, 24.0F / 11, 20.0F / 11, 32.0F / 11,  80.0F / 33,
                                         18.0F / 11, 15.0F / 11, 64.0F / 33, 160.0F / 99, 1.0F};
    if (code < 15) return Ratios[code];
    if (code == 15) return vertical != 0 ? static_cast<float>(horizontal) / vertical : 1.0F;
    return 0;
}

std::uint64_t Vc1_Frame_Duration(double frame_rate) {
    // In nanoseconds, rounded to the nearest: 25 fps gives 40000000 and 30000 / 1001 fps gives
    // 33366667. The rate must not be 0, which the callers test first.
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(Vc1_One_Second) / frame_rate));
}

} // namespace

void File_Vc1::Send_Frame_Event(std::uint8_t picture_type) {
    if (!Per_File_Config) return;
    Video_Frame_Event_Record record;
    Init_Event_Record(&record, Event_Code_Video_Frame, sizeof record);
    record.Field_Count = Field_Count;
    record.Slice_Info = 0;
    // The record has its own numbering, so the type cannot be copied: 3 is BI in this parser but a
    // skipped picture in the record. BI is reported as B, and a frame whose type was not read
    // becomes 0xFF.
    switch (picture_type) {
    case Vc1_Type_I:
        record.Picture_Type = 0;
        break;
    case Vc1_Type_P:
        record.Picture_Type = 1;
        break;
    case Vc1_Type_B:
    case Vc1_Type_BI:
        record.Picture_Type = 2;
        break;
    case Vc1_Type_Skipped:
        record.Picture_Type = 3;
        break;
    default:
        record.Picture_Type = 0xFF;
        break;
    }
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, &record, sizeof record,
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

// Only the advanced profile has its picture header read; for other profiles the frame is counted
// and timed without a type. The order matters: the type and field flags are read first, then the
// times and the pulldown queue are updated from them, and the fill comes last so that it includes
// this frame.
void File_Vc1::Parse_Frame_Header() {
    if (Trace_Active) {
        Trace_ElementInfo_Add_String("Frame " + std::to_string(Frame_Count));
        if (Frame_Rate != 0) {
            if (Timing_Current.PTS != No_Value)
                Trace_ElementInfo_Add_WideString(
                    u"PTS " + vosk::WideString().Format_Duration_Int64u(
                                  static_cast<std::uint64_t>(static_cast<double>(Frames_In_Block) * 1000 / Frame_Rate +
                                                             static_cast<double>(Timing_Current.PTS / 1000000))));
            if (Timing_Current.DTS != No_Value)
                Trace_ElementInfo_Add_WideString(
                    u"DTS " + vosk::WideString().Format_Duration_Int64u(Timing_Current.DTS / 1000000));
        }
    }
    // The last frame of a file fills the stream.
    if (Source_Size != No_Value && Source_Offset + Buffer_Cursor + Element_Data_Size == Source_Size)
        Frame_Limit = Frame_Count;

    // Raised only after the test above, so when that test has set Frame_Limit to the old count,
    // the fill condition further down is met by this very frame.
    ++Frame_Count;
    ++Frames_In_Block;
    if (Frame_Number != No_Value) ++Frame_Number;

    std::uint8_t picture_type = Vc1_Type_None;
    bool tff = false, rff = false, field_flags = false;
    if (Profile == 3) {
        Begin_BitReading();
        std::uint8_t mode = 0;
        // A progressive sequence has no coding mode bits and keeps mode 0. Otherwise the bit 0 is
        // a progressive frame, 10 an interlaced frame (mode 1) and 11 two fields (mode 2).
        if (Interlace) {
            bool fcm = false;
            Read_Bit_Flag(fcm, "fcm_1");
            if (fcm) {
                Read_Bit_Flag(fcm, "fcm_2");
                mode = fcm ? 2 : 1;
            }
        }
        if (Trace_Active) Trace_FieldInfo_Add_Text(Vc1_Frame_Coding_Mode_Names[mode]);
        if (Frame_Coding_Mode_Counts.size() < 4) Frame_Coding_Mode_Counts.resize(4, 0);
        ++Frame_Coding_Mode_Counts[mode];
        if (mode == 2) {
            std::uint8_t fptype = 0;
            Read_Bits_UInt8(3, fptype, "ptype");
            picture_type = Vc1_Fptype_Types[fptype & 7][0];
            if (Trace_Active) {
                Trace_FieldInfo_Add_Text(Vc1_Type_Names[Vc1_Fptype_Types[fptype & 7][0]]);
                Trace_FieldInfo_Add_Text(Vc1_Type_Names[Vc1_Fptype_Types[fptype & 7][1]]);
            }
        } else {
            std::uint64_t index = 0;
            Read_Vlc_BitByBit(Vc1_Ptype_Codes, index, "ptype");
            // An index outside the five codes falls back to entry 0, P, which keeps the table
            // access in range.
            picture_type = Vc1_Ptype_Types[index < 5 ? index : 0];
            if (Trace_Active) Trace_FieldInfo_Add_Text(Vc1_Type_Names[picture_type]);
        }
        if (picture_type != Vc1_Type_Skipped && Tfcntrflag) Skip_Bits_UInt8(8, "tfcntr - frame counter");
        // The same pulldown flag announces different fields: a 2-bit repeat count for progressive
        // content, or the top-field-first and repeat-field flags for interlaced content. Only the
        // second pair feeds the pulldown detection.
        if (!Interlace || Psf) {
            if (Pulldown) Skip_Bits_UInt8(2, "rptfrm - repeate frame");
        } else if (Pulldown) {
            Read_Bit_Flag(tff, "tff - top field first");
            Read_Bit_Flag(rff, "rff - repeat first field");
            // Flags read past the end of the element are not counted.
            field_flags = Is_Element_Usable();
        }
        End_BitReading();
    }
    const bool reference = picture_type == Vc1_Type_I || picture_type == Vc1_Type_P;
    if (Reference_Frames < 2 && reference) ++Reference_Frames;

    // Decoding time.
    if (Timing_Current.DTS != No_Value && Framerate_Flag && Frame_Rate != 0)
        Timing_Current.DTS += Vc1_Frame_Duration(Frame_Rate);

    // Presentation span.
    if (Timing_Current.PTS != No_Value) {
        if (picture_type == Vc1_Type_I && First_PTS == No_Value) First_PTS = Timing_Current.PTS;
        // The container's time belongs to the first frame of a block, so it is taken over only
        // there; later frames of the block are reached by adding durations.
        if (reference && Frames_In_Block < 2) Last_PTS = Timing_Current.PTS;
        // Last_PTS is moved to the end of the frame's display. At 25 fps, a first reference frame
        // at 1 s gives 1.04 s, and a second one in the same block gives 1.08 s. Without a
        // reference, a frame counts only from the second of its block on, once two references were
        // seen.
        if (Frame_Rate != 0 && Last_PTS != No_Value &&
            ((Framerate_Flag && reference) || (Frames_In_Block >= 2 && Reference_Frames >= 2)))
            Last_PTS += Vc1_Frame_Duration(Frame_Rate);
    }

    // Field flags in display order: an I or P frame is shown after the B frames that follow it in decoding order.
    if (field_flags) {
        if (tff)
            ++Top_Field_First_Count;
        else
            ++Bottom_Field_First_Count;
        // Tested before the queue is emptied, so one flush can take the history past 30 entries.
        // The longest pattern sought below needs 24.
        if (Pulldown_History.size() < 30) {
            // The queue holds a reference frame and then its B frames. For the decoding order I0
            // P3 B1 B2 P6, P3 releases I0, and P6 releases B1, B2 and then P3, which is the
            // display order. P6 itself waits in the queue.
            if (picture_type != Vc1_Type_B && picture_type != Vc1_Type_BI && !Pulldown_Pending.empty()) {
                for (std::size_t k = 1; k < Pulldown_Pending.size(); ++k)
                    Pulldown_History[++Pulldown_Counter] = Pulldown_Pending[k];
                Pulldown_History[++Pulldown_Counter] = Pulldown_Pending.front();
                Pulldown_Pending.clear();
            }
            Pulldown_Pending.emplace_back(tff, rff);
        }
    }

    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");

    // A damaged or misplaced frame neither triggers the fill nor sends an event, although it was
    // already counted above.
    if (Is_Element_Usable() && Check_Frame_Order()) {
        Clear_Expected_Frames();
        Add_Expected_Frame(0x0D);
        Add_Expected_Frame(0x0F);
        Start_Codes_Wanted[0x0D] = Start_Codes_Wanted[0x0F] = 1;
        if (!Is_Filled() && Frame_Count >= Frame_Limit) {
            Run_Fill("VC-1");
            const float speed =
                Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
            // A container track is not finished from here, and at full speed parsing goes on to
            // the end so that the counts and the duration cover the whole stream.
            if (!Is_Sub_Parser && speed < 1.0F) Request_Finish("VC-1");
        }
        Send_Frame_Event(picture_type);
    }

    // The next element is found by a new start-code search (the frame data follow its header).
    In_Sync = false;
}

void File_Vc1::Populate_Streams() {
    constexpr StreamKind V = StreamKind::Video;
    if (Count_Streams(V) == 0) Create_Stream(V);
    const float pixel_aspect_ratio = Vc1_Pixel_Aspect_Ratio(Aspect_Ratio, Aspect_Horiz_Size, Aspect_Vert_Size);

    std::string profile;
    if (Profile < 4) {
        static constexpr const char* Names[4] = {"Simple", "Main", "Complex", "Advanced"};
        profile = Names[Profile];
        // Gives for example "Advanced@L3"; the level exists only in the advanced-profile header.
        if (Profile == 3 && Level != 255) profile += "@L" + std::to_string(Level);
    }
    Fill_Field_By_Name_String(V, 0, "Format_Profile", profile);
    Fill_Field_By_Name_String(V, 0, "Codec_Profile", profile);
    Fill_Field_By_Name_Text(V, 0, "ColorSpace", "YUV");
    if (Colordiff_Format < 4) Fill_Field_By_Name_Text(V, 0, "ChromaSubsampling", Colordiff_Format == 1 ? "4:2:0" : "");
    // Zero means that no size was read, as for a WMV3 header. The stored value is half the size
    // minus one, so 959 and 539 give 1920 x 1080.
    if (Max_Coded_Width != 0 && Max_Coded_Height != 0) {
        Fill_Field_By_Name_UInt32(V, 0, "Width", 2U * Max_Coded_Width + 2);
        Fill_Field_By_Name_UInt32(V, 0, "Height", 2U * Max_Coded_Height + 2);
    }
    if (pixel_aspect_ratio != 0) Fill_Field_By_Name_Float32(V, 0, "PixelAspectRatio", pixel_aspect_ratio, 3, true);
    if (Frame_Rate != 0) Fill_Field_By_Name_Float(V, 0, "FrameRate", Frame_Rate, 3);

    // The counts can still be empty when no frame was parsed, and the indices below need the
    // entries to exist.
    if (Frame_Coding_Mode_Counts.size() < 4) Frame_Coding_Mode_Counts.resize(4, 0);
    const bool interlaced_frames = Frame_Coding_Mode_Counts[1] != 0 || Frame_Coding_Mode_Counts[2] != 0;
    const char* scan_type = "Progressive";
    const char* interlacement = "PPF";
    // The sequence flag only permits interlaced pictures; the frames decide. With the flag set but
    // only progressive frames counted, the stream stays Progressive, and with both kinds it is
    // Mixed.
    if (Interlace && interlaced_frames) {
        scan_type = interlacement = Frame_Coding_Mode_Counts[0] != 0 ? "Mixed" : "Interlaced";
    }
    Fill_Field_By_Name_Text(V, 0, "ScanType", scan_type);
    Fill_Field_By_Name_Text(V, 0, "Interlacement", interlacement);
    if (Frame_Count != 0 && Interlace)
        Fill_Field_By_Name_Text(V, 0, "ScanOrder", Bottom_Field_First_Count != 0 ? "BFF" : "TFF");

    // Pulldown from the field flags in display order.
    std::string flags;
    // Two characters per frame: the first field (T or B) and the number of fields shown (3 with a
    // repeated field, else 2). The map is ordered by its running key, so the text follows the
    // display order.
    for (const auto& [key, pair] : Pulldown_History) {
        flags += pair.first ? 'T' : 'B';
        flags += pair.second ? '3' : '2';
    }
    // Without any repeated field there is no pulldown, and the values filled above stay.
    if (flags.find('3') != std::string::npos) {
        const auto progressive = [&](const char* order, double ratio) {
            Fill_Field_By_Name_Text(V, 0, "ScanOrder", order, No_Value, true, true);
            // The coded rate includes the repeated fields, so it is scaled back to the film rate:
            // 29.97 x 24 / 30 = 23.976 fps, and 25 x 24 / 25 = 24 fps for the longer pattern.
            Fill_Field_By_Name_Float(V, 0, "FrameRate", Frame_Rate * ratio, 3, true);
            Fill_Field_By_Name_Text(V, 0, "ScanType", "Progressive", No_Value, true, true);
            Fill_Field_By_Name_Text(V, 0, "Interlacement", "PPF", No_Value, true, true);
        };
        // Two full cycles, 8 frames or 16 characters, must match, which makes a chance match
        // unlikely. The second form is the same cadence starting on a bottom field.
        if (flags.size() >= 16 && (flags.find("T2T3B2B3T2T3B2B3") != std::string::npos ||
                                   flags.find("B2B3T2T3B2B3T2T3") != std::string::npos))
            progressive("2:3 Pulldown", 24.0 / 30);
        if (flags.size() >= 48 &&
            (flags.find("T2T2T2T2T2T2T2T2T2T2T2T3B2B2B2B2B2B2B2B2B2B2B2B3") != std::string::npos ||
             flags.find("B2B2B2B2B2B2B2B2B2B2B2B3T2T2T2T2T2T2T2T2T2T2T2T3") != std::string::npos))
            progressive("2:2:2:2:2:2:2:2:2:2:2:3 Pulldown", 24.0 / 25);
    }

    for (const std::uint32_t size : Hrd_Buffer_Sizes)
        Fill_Field_By_Name_UInt32(V, 0, "BufferSize", size);
}

void File_Vc1::Conclude_Streams() {
    // Both ends must be known and in order; the times are unsigned, so a reversed span would wrap
    // to a huge duration.
    if (First_PTS == No_Value || Last_PTS == No_Value || First_PTS >= Last_PTS) return;
    // Nanoseconds are rounded to the nearest millisecond: a span of 1040600000 gives 1041.
    Fill_Field_By_Name_Int64(StreamKind::Video, 0, "Duration",
                             static_cast<std::int64_t>((Last_PTS - First_PTS + 500000) / 1000000));
}

} // namespace orbicle
