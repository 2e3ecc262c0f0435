// MPEG video stream fill and finish: the Video stream from the stored header values and picture counts, the
// start-code table for the rest of the parse, and at the end the frame count and duration, the GOP structure and
// the repeated-init-data verdict.
#include "parsers/video/mpegv/File_Mpegv.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Colour_Names.h"

#include "Smpte_Timecode.h"

#include <cmath>

namespace orbicle {

namespace {

// The first frame rate fill and the pulldown corrections in Fill_Scan_Type both find their field
// through this index, so a correction lands on the value that was filled before it.
constexpr std::int32_t Mpegv_Generic_FrameRate = 52;

// An absent field reads as 0. In Fill_Hdv_Name this lets a stream without a stated bit rate pass
// the upper limits instead of failing them.
std::uint64_t Mpegv_Field_Number(const vosk::WideString& text) {
    return text.empty() ? 0 : text.Parse_Int64u();
}

// Milliseconds: whole ones without decimals, others with three.
std::uint8_t Mpegv_Millisecond_Decimals(double value) {
    return value == std::floor(value) ? 0 : 3;
}

} // namespace

void File_Mpegv::Declare_Streams() {
    Create_Stream(StreamKind::Video);
}

// What captions still need after the fill.
void File_Mpegv::Want_Caption_Elements() {
    // Clearing the whole entry drops the time stamp bits as well as the payload bit, so slices are
    // left to the start-code search. With the macroblock trace on, their entries stay as they
    // were.
    if (!Macroblocks_Parse)
        for (std::size_t code = 0x01; code <= 0xAF; ++code)
            Wanted[code] = 0;
    Wanted[0xB8] |= Want_Last_Time_Stamp;
    if (Is_Sub_Parser) {
        Wanted[0xB3] |= Want_Last_Time_Stamp;
        Wanted[0x00] |= Want_Last_Time_Stamp;
    }
    // Changes the payload bit alone, so the time stamp bits set just above survive when a payload
    // is no longer wanted. The cast is needed because ~ works on a promoted int.
    const auto want = [this](std::uint8_t code, bool on) {
        if (on)
            Wanted[code] |= Want_Payload;
        else
            Wanted[code] &= static_cast<std::uint8_t>(~Want_Payload);
    };
    // Captions wait in the temporal-reference table for presentation order, and that order comes
    // from the picture header, so it must still be parsed while such captions are present.
    want(0x00, A53_Captions_Present || Ancillary_Captions_Present);
    want(0xB2, A53_Captions_Present || Dvd_Captions_Present || Scte20_Present);
    want(0xB3, A53_Captions_Present || Ancillary_Captions_Present);
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    // Has to follow the want() calls, which may just have cleared these bits: at full parse speed
    // the payloads are read whether or not captions were found. 0xB5 gets its payload bit here
    // alone; the calls above leave it untouched.
    if (speed >= 1)
        for (const std::uint8_t code : {std::uint8_t(0x00), std::uint8_t(0xB2), std::uint8_t(0xB3), std::uint8_t(0xB5)})
            Wanted[code] |= Want_Payload;
}

// Works from the state gathered up to the moment of the fill. Order matters in places: the frame
// rate goes in before Fill_Scan_Type may correct it, the chroma ColorSpace before the matrix may
// replace it, and Fill_Hdv_Name comes last because it reads finished fields back.
void File_Mpegv::Populate_Streams() {
    const auto video = [this](const char* name, const char* value, bool replace = false) {
        Fill_Field_By_Name_Text(StreamKind::Video, 0, name, value, No_Value, true, replace);
    };

    // Mpeg_Version stays 1 until an extension start code is parsed, so the version written here
    // depends on an extension having been met before the fill.
    if (Mpeg_Version == 2) {
        Fill_Field_By_Name_Text(StreamKind::General, 0, "Format_Version", "Version 2");
        video("Format", "MPEG Video");
        video("Format_Version", "Version 2");
        video("Format_Commercial", "MPEG-2 Video");
        video("Codec", "MPEG-2V");
        video("Codec/String", "MPEG-2 Video", true);
    } else {
        Fill_Field_By_Name_Text(StreamKind::General, 0, "Format_Version", "Version 1");
        video("Format", "MPEG Video");
        video("Format_Version", "Version 1");
        video("Format_Commercial", "MPEG-1 Video");
        video("Codec", "MPEG-1V");
        video("Codec/String", "MPEG-1 Video", true);
    }

    // The extension carries the bits above the 12-bit header value. An extension of 1 with a value
    // of 3584 gives 4096 + 3584 = 7680.
    const std::uint64_t width = std::uint64_t(Horizontal_Size_Extension) * 4096 + Horizontal_Size_Value;
    const std::uint64_t height = std::uint64_t(Vertical_Size_Extension) * 4096 + Vertical_Size_Value;
    Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Width", width);
    Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Height", height);

    // Values 1 and 2 also settle the colour space as YUV. Value 3 does not, which leaves
    // ColorSpace to the matrix coefficients further down.
    if (Chroma_Format < 4) {
        video("ChromaSubsampling", Get_Mpegv_Chroma_Format_Name(Chroma_Format));
        if (Chroma_Format == 1 || Chroma_Format == 2) video("ColorSpace", "YUV");
    }
    Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", 8);

    // Aspect ratio: ISO/IEC 13818-2 6.3.3, with the display size of the sequence display extension.
    if (Mpeg_Version == 2) {
        const double code_ratio = Get_Mpegv_Display_Aspect_Ratio(Aspect_Ratio_Information);
        // Code 1 means square samples, so it sets the pixel ratio and not a display ratio. Code 0
        // writes neither.
        if (Aspect_Ratio_Information == 1) {
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "PixelAspectRatio", 1.0, 3, true);
        } else if (Aspect_Ratio_Information != 0) {
            if (Display_Horizontal_Size != 0 && Display_Vertical_Size != 0) {
                // The coded ratio applies to the display area, so it is rescaled to the full coded
                // picture. For 720x576 with a 540x576 display area and 4:3: 1.25 * 1.333 / 0.9375
                // = 1.778. The zero checks guard the division by height and skip codes that have
                // no ratio.
                if (height != 0 && code_ratio != 0)
                    Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio",
                                             static_cast<double>(width) / height * code_ratio /
                                                 (static_cast<double>(Display_Horizontal_Size) / Display_Vertical_Size),
                                             3, true);
            } else if (code_ratio != 0) {
                Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio", code_ratio, 3, true);
            }
        }
    } else {
        // The MPEG-1 table gives the height of a pel relative to its width, hence the division. A
        // 352x288 picture with 0.9157 gives 1.222 / 0.9157 = 1.335.
        const double pixel_ratio = Get_Mpegv_Pixel_Aspect_Ratio(Aspect_Ratio_Information);
        if (height != 0 && pixel_ratio != 0)
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio",
                                     static_cast<double>(width) / height / pixel_ratio, 3, true);
    }

    const double code_rate = Get_Mpegv_Frame_Rate(Frame_Rate_Code);
    // The extension fields are stored minus one, so their default of zero leaves the rate
    // unchanged. A base rate of 30 with N=3 and D=4 gives 30 * 4 / 5 = 24. A code without a rate
    // fills nothing.
    if (code_rate != 0)
        Fill_Field_Float(StreamKind::Video, 0, Get_Generic_Field_Index(StreamKind::Video, Mpegv_Generic_FrameRate),
                         code_rate * (Frame_Rate_Extension_N + 1) / (Frame_Rate_Extension_D + 1), 3);

    // A vbv_delay of all ones marks variable bit rate; in MPEG-1 so does an 18-bit bit rate field
    // of all ones.
    video("BitRate_Mode",
          Vbv_Delay == 0xFFFF || (Mpeg_Version == 1 && First_Bit_Rate_Value == 0x3FFFF) ? "VBR" : "CBR");
    // The rate is in units of 400 bit/s, with the extension above the 18-bit value: 62500 gives
    // 25,000,000 bit/s, and an extension of 1 adds 262144 units. All ones without an extension is
    // skipped, since it states no real rate.
    if (Bit_Rate_Constant && (Bit_Rate_Extension != 0 || First_Bit_Rate_Value != 0x3FFFF))
        Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "BitRate_Maximum",
                                  400 * (std::uint64_t(Bit_Rate_Extension) * 262144 + First_Bit_Rate_Value));

    Fill_Scan_Type();

    if (!Profile_Escape) {
        // The initial 0xFF of Profile and Level fails these bounds, so a stream without a sequence
        // extension, MPEG-1 included, gets no profile text.
        if (Profile < 8 && Level < 16) {
            const std::string text = std::string(Get_Mpegv_Profile_Name(Profile)) + '@' + Get_Mpegv_Level_Name(Level);
            video("Format_Profile", text.c_str());
            video("Codec_Profile", text.c_str());
        }
    } else {
        video("Format_Profile", Get_Mpegv_Extended_Profile_Level_Name(Profile_And_Level));
        video("Codec_Profile", Get_Mpegv_Extended_Profile_Level_Name(Profile_And_Level));
    }

    video("Standard", Get_Mpegv_Video_Format_Name(Video_Format));

    if (Colour_Description) {
        video("colour_description_present", "Yes");
        video("colour_primaries", Get_Colour_Primaries_Name(Colour_Primaries));
        video("transfer_characteristics", Get_Transfer_Characteristics_Name(Transfer_Characteristics));
        video("matrix_coefficients", Get_Matrix_Coefficients_Name(Matrix_Coefficients));
        // Matrix value 2 means unspecified and says nothing about the colour space, so the value
        // derived from the chroma format is kept. Other values replace it.
        if (Matrix_Coefficients != 2) video("ColorSpace", Get_Colour_Space_From_Matrix(Matrix_Coefficients), true);
    }

    if (Load_Intra_Matrix || Load_Non_Intra_Matrix) {
        video("Format_Settings", "CustomMatrix");
        video("Format_Settings_Matrix", "Custom");
        video("Format_Settings_Matrix_Data", Intra_Matrix_Text.c_str());
        video("Format_Settings_Matrix_Data", Non_Intra_Matrix_Text.c_str());
        video("Codec_Settings", "CustomMatrix");
        video("Codec_Settings_Matrix", "Custom");
    } else {
        video("Format_Settings_Matrix", "Default");
        video("Codec_Settings_Matrix", "Default");
    }

    // Texts of seven characters or fewer are not reported as an encoder. Longer ones go to both
    // the Video and the General stream.
    if (Library_Text.size() > 7) {
        for (const StreamKind kind : {StreamKind::Video, StreamKind::General}) {
            Fill_Field_By_Name(kind, 0, "Encoded_Library", Library_Text);
            Fill_Field_By_Name(kind, 0, "Encoded_Library_Name", Library_Name);
            Fill_Field_By_Name(kind, 0, "Encoded_Library_Version", Library_Version);
        }
    }

    Fill_Time_Code();

    // Reflects the B pictures counted by the time of the fill, so the number of pictures parsed
    // before it affects the answer.
    if (B_Picture_Count != 0) {
        video("Format_Settings", "BVOP");
        video("Format_Settings_BVOP", "Yes");
    } else {
        video("Format_Settings_BVOP", "No");
    }

    // The size is in units of 2048 bytes, with the extension above the 10-bit value. A value of
    // 112 without an extension gives 229,376 bytes.
    Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "BufferSize",
                              (std::uint64_t(Vbv_Buffer_Size_Extension) * 1024 + Vbv_Buffer_Size_Value) * 2048);

    if (!Is_Accepted()) Expect_Codes({0x00, 0xB8}, false);
    Want_Caption_Elements();
    Import_Afd_Streams();

    // 0xFF means that no picture coding extension supplied a precision. The codes 0 to 3 stand for
    // 8 to 11 bits, hence the added 8.
    if (Intra_Dc_Precision != 0xFF) {
        Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "intra_dc_precision", std::uint8_t(Intra_Dc_Precision + 8));
        Set_Field_Options(StreamKind::Video, 0, "intra_dc_precision", "N NT");
    }
    Fill_Hdv_Name();
}

// Scan type and order from the counts per picture kind, and the pulldown pattern of the picture flags.
void File_Mpegv::Fill_Scan_Type() {
    const auto video = [this](const char* name, const char* value, bool replace = false) {
        Fill_Field_By_Name_Text(StreamKind::Video, 0, name, value, No_Value, true, replace);
    };
    if (Mpeg_Version == 1) {
        video("ScanType", "Progressive");
        video("Interlacement", "PPF");
        return;
    }
    const std::uint64_t frames = Pictures_Counted;
    const std::uint64_t progressive = Progressive_Frame_Count;
    // A scan type is stated when no picture or every picture is progressive, with a progressive
    // count one ahead also accepted. A mix, such as 4 of 10, leaves the fields unset and also
    // skips the pulldown search below.
    if (frames == 0 || !(progressive == 0 || progressive == frames || progressive == frames + 1)) return;
    // True when exactly one field order was seen. The order text picked next is meaningful under
    // this condition alone: with no counts at all it would read BFF.
    const bool one_order = (Top_Field_First_Count != 0) != (Bottom_Field_First_Count != 0);
    const char* order = Top_Field_First_Count != 0 ? "TFF" : "BFF";
    // Interlaced needs both a sequence not flagged progressive and no progressive picture. A
    // progressive sequence flag wins even when no picture was counted as progressive.
    if (!Progressive_Sequence && progressive == 0) {
        video("ScanType", "Interlaced");
        if (one_order) {
            video("ScanOrder", order);
            video("Interlacement", order);
        } else {
            video("Interlacement", "Interlaced");
        }
        if ((Field_Picture_Count != 0) != (Frame_Picture_Count != 0))
            video("Format_Settings_PictureStructure", Field_Picture_Count != 0 ? "Field" : "Frame");
    } else {
        video("ScanType", "Progressive");
        video("Interlacement", "PPF");
        if (!Progressive_Sequence && one_order) video("ScanOrder", order);
    }

    std::string flags;
    // Writes two characters per picture in table order: the first field, then the number of fields
    // shown. Top field first with a repeated field gives T3. Empty slots and pictures without a
    // coding extension are passed over, so neighbours in the text need not be neighbours in the
    // table.
    for (const auto& entry : Temporal_References)
        if (entry && entry->Has_Picture_Coding_Extension) {
            flags += entry->Top_Field_First ? 'T' : 'B';
            flags += entry->Repeat_First_Field ? '3' : '2';
        }
    if (flags.find('3') == std::string::npos) return;
    const double rate = Working_Frame_Rate;
    const std::uint64_t rate_index = Get_Generic_Field_Index(StreamKind::Video, Mpegv_Generic_FrameRate);
    // Eight pictures are needed, two full rounds of a cycle that may start on either field. Each
    // four pictures show 2+3+2+3 = 10 fields, five frames' worth, so the film rate is 24/30 of the
    // coded one: 29.970 becomes 23.976.
    if (flags.size() >= 16 &&
        (flags.find("T2T3B2B3T2T3B2B3") != std::string::npos || flags.find("B2B3T2T3B2B3T2T3") != std::string::npos)) {
        video("ScanOrder", "2:3 Pulldown", true);
        Fill_Field_Float(StreamKind::Video, 0, rate_index, rate * 24 / 30, 3, true);
        video("ScanType", "Progressive", true);
        video("Interlacement", "PPF", true);
    }
    // Twelve pictures show 25 fields, so the 24 pictures matched here fill 25 frames and 25
    // becomes 24. The factor applies to Working_Frame_Rate and not to the filled field, so it
    // cannot compound with the correction above.
    if (flags.size() >= 48 && (flags.find("T2T2T2T2T2T2T2T2T2T2T2T3B2B2B2B2B2B2B2B2B2B2B2B3") != std::string::npos ||
                               flags.find("B2B2B2B2B2B2B2B2B2B2B2B3T2T2T2T2T2T2T2T2T2T2T2T3") != std::string::npos)) {
        video("ScanOrder", "2:2:2:2:2:2:2:2:2:2:2:3 Pulldown", true);
        Fill_Field_Float(StreamKind::Video, 0, rate_index, rate * 24 / 25, 3, true);
        video("ScanType", "Progressive", true);
        video("Interlacement", "PPF", true);
    }
}

void File_Mpegv::Fill_Time_Code() {
    if (!First_Gop_Seen || Gop_Time_Codes_Unusable || Earliest_Time_Code_Seconds == No_Value) return;
    const auto video = [this](const char* name, const char* value) {
        Fill_Field_By_Name_Text(StreamKind::Video, 0, name, value);
    };
    double delay = static_cast<double>(Earliest_Time_Code_Seconds) * 1000;
    // 10:00:00 and picture 12 at 25 per second give 36,000,000 + 480 ms. Without a frame rate the
    // picture part is left out, and the delay is exact to the second.
    if (Working_Frame_Rate != 0) delay += Earliest_Time_Code_Pictures * 1000 / Working_Frame_Rate;
    Fill_Field_By_Name_Float(StreamKind::Video, 0, "Delay", delay, Mpegv_Millisecond_Decimals(delay));
    video("Delay_Settings", First_Gop_Drop_Frame ? "drop_frame_flag=1" : "drop_frame_flag=0");
    video("Delay_Settings", First_Gop_Closed ? "closed_gop=1" : "closed_gop=0");
    video("Delay_Settings", First_Gop_Broken_Link ? "broken_link=1" : "broken_link=0");
    video("Delay_Source", "Stream");
    video("Delay_DropFrame", First_Gop_Drop_Frame ? "Yes" : "No");
    // Three groups or fewer are too few for a verdict. One closed group at the very start followed
    // by open ones still counts as open, with the first noted apart; other mixes write nothing.
    if (Closed_Gop_Count + Open_Gop_Count > 3) {
        if (Open_Gop_Count == 0) {
            video("Gop_OpenClosed", "Closed");
        } else if (Closed_Gop_Count == 0) {
            video("Gop_OpenClosed", "Open");
        } else if (Closed_Gop_Count == 1 && First_Gop_Closed) {
            video("Gop_OpenClosed", "Open");
            video("Gop_OpenClosed_FirstFrame", "Closed");
        }
    }
    video("TimeCode_FirstFrame", Time_Code_First_Frame.c_str());
    if (Is_Sub_Parser) video("TimeCode_Source", "Group of pictures header");
}

// The commercial names of HDV, read back from the fields just filled.
void File_Mpegv::Fill_Hdv_Name() {
    const auto field = [this](const char* name) { return Query_Field_By_Name(StreamKind::Video, 0, name); };
    // These are exact text comparisons, so they rely on the three decimals used when the ratio and
    // the rate were filled. Changing that precision in Populate_Streams would stop the names from
    // matching.
    if (field("Format_Version") != u"Version 2" || field("DisplayAspectRatio") != u"1.778" ||
        field("BitDepth") != u"8" || field("ChromaSubsampling") != u"4:2:0")
        return;
    const vosk::WideString width = field("Width"), height = field("Height"), scan = field("ScanType");
    const vosk::WideString rate = field("FrameRate"), profile = field("Format_Profile");
    const std::uint64_t bit_rate = Mpegv_Field_Number(field("BitRate"));
    const std::uint64_t maximum = Mpegv_Field_Number(field("BitRate_Maximum"));
    const auto rate_in = [&rate](std::initializer_list<const char16_t*> rates) {
        for (const char16_t* r : rates)
            if (rate == r) return true;
        return false;
    };
    const char* name = nullptr;
    if (width == u"1280" && height == u"720" && scan == u"Progressive" &&
        rate_in({u"60.000", u"59.940", u"30.000", u"29.970", u"24.000", u"23.976", u"50.000", u"25.000"}) &&
        (profile == u"Main@High" || profile == u"Main@High 1440") && bit_rate <= 19999999 && maximum <= 19999999) {
        name = "HDV 720p";
    } else if (width == u"1440" && height == u"1080" && profile == u"Main@High 1440" && bit_rate <= 26999999 &&
               maximum <= 26999999) {
        // Scan type and rate are the values after any pulldown correction. A 1440x1080 stream
        // coded at 29.970 with 2:3 pulldown therefore arrives here as Progressive at 23.976 and is
        // named HDV 1080p.
        if (scan == u"Interlaced" && rate_in({u"30.000", u"29.970", u"50.000", u"25.000"}))
            name = "HDV 1080i";
        else if (scan == u"Progressive" && rate_in({u"30.000", u"29.970", u"24.000", u"23.976", u"50.000", u"25.000"}))
            name = "HDV 1080p";
    }
    if (name) Fill_Field_By_Name_Text(StreamKind::Video, 0, "Format_Commercial_IfAny", name);
}

void File_Mpegv::Conclude_Streams() {
    const std::uint64_t d0 = !Progressive_Sequence && Picture_Structure != 3 ? Frame_Duration / 2 : Frame_Duration;
    // The branches are in order of preference and the first whose condition holds is used alone:
    // time stamps, then the frame number, then the estimate for restarted time codes, then the
    // distance between the first and last time code.
    if (Left_Before_End) {
        // Neither the time stamps, the pictures nor the time codes read so far reach the end of the stream.
    } else if (First_PTS != No_Value && Largest_PTS != No_Value && First_PTS < Largest_PTS) {
        std::uint64_t largest = Largest_PTS;
        // The largest time stamp ends its picture; the pictures of its group shown after it (their time stamps not
        // known) end one frame duration each later.
        if (Largest_PTS_Temporal_Reference < Largest_Temporal_Reference)
            largest += std::uint64_t(Largest_Temporal_Reference - Largest_PTS_Temporal_Reference) * d0;
        // Adding half a millisecond rounds the nanoseconds to the nearest millisecond. The
        // condition First_PTS < Largest_PTS keeps the unsigned subtraction from wrapping. With 40
        // ms frame pictures, a stamp at temporal reference 9 in a group reaching 11 adds 80 ms
        // first.
        Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Duration", (largest - First_PTS + 500000) / 1000000, 10, true);
    } else if (Frame_Number != No_Value) {
        Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "FrameCount", Frame_Number, 10, true);
        if (Working_Frame_Rate != 0) {
            const double duration = static_cast<double>(Frame_Number) / Working_Frame_Rate * 1000;
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "Duration", duration, Mpegv_Millisecond_Decimals(duration),
                                     true);
        }
    } else if (Gop_Time_Codes_Restarted && !Gop_Time_Codes_Unusable && !Is_Sub_Parser && Working_Frame_Rate != 0) {
        // Joined clips: the pictures counted when every one was read, else the size at the head's bit rate.
        double duration = 0;
        if (!Jumped_Forward) {
            Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "FrameCount", Frame_Count, 10, true);
            duration = static_cast<double>(Frame_Count) / Working_Frame_Rate * 1000;
        } else if (Source_Size != No_Value && Fill_Offset != 0 && Fill_Pictures != 0) {
            // Scales the pictures of the head by size. If the fill came after 1 MB and 50
            // pictures, a 100 MB source at 25 per second gives 100 * 50 / 25 = 200 seconds.
            // Without these figures the duration stays 0 and nothing is filled.
            duration = static_cast<double>(Source_Size) / static_cast<double>(Fill_Offset) *
                       static_cast<double>(Fill_Pictures) / Working_Frame_Rate * 1000;
        }
        if (duration > 0)
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "Duration", duration, Mpegv_Millisecond_Decimals(duration),
                                     true);
    } else if (!Gop_Time_Codes_Unusable && Last_Time_Code_Seconds != No_Value &&
               Earliest_Time_Code_Seconds != No_Value && Working_Frame_Rate != 0) {
        // Time codes number pictures by the whole rate, so 29.97 is rounded up to 30. A last
        // picture number beyond the second is carried over: 62 becomes two more seconds and
        // picture 2.
        const auto r = static_cast<std::uint64_t>(std::ceil(Working_Frame_Rate));
        std::uint64_t last_seconds = Last_Time_Code_Seconds;
        std::uint64_t last_pictures = Last_Time_Code_Pictures;
        if (last_pictures >= r) {
            last_seconds += last_pictures / r;
            last_pictures %= r;
        }
        // Without a valid GOP time code to supply the flag, a fractional rate is taken as
        // drop-frame. The choice changes the count: ten minutes hold 17982 pictures in drop-frame
        // and 18000 otherwise.
        const bool drop_frame =
            Gop_Time_Code_Valid ? First_Gop_Drop_Frame : Working_Frame_Rate != std::floor(Working_Frame_Rate);
        // Hours are capped at 255 so that the cast to eight bits cannot wrap to a small, plausible
        // value. The highest picture number allowed is one below the rounded rate.
        const auto make = [r, drop_frame](std::uint64_t seconds, std::uint64_t pictures) {
            return vosk::Smpte_Timecode::Construct_From_Fields(
                static_cast<std::uint8_t>(std::min<std::uint64_t>(seconds / 3600, 255)),
                static_cast<std::uint8_t>(seconds / 60 % 60), static_cast<std::uint8_t>(seconds % 60),
                static_cast<std::uint32_t>(pictures), static_cast<std::uint32_t>(r - 1),
                drop_frame ? vosk::Smpte_Timecode::Flag_Drop_Frame : std::uint8_t(0));
        };
        const vosk::Smpte_Timecode first = make(Earliest_Time_Code_Seconds, Earliest_Time_Code_Pictures);
        const vosk::Smpte_Timecode last = make(last_seconds, last_pictures);
        if (first.Is_Valid() && last.Is_Valid()) {
            const std::int64_t frames =
                static_cast<std::int64_t>(last.Get_Frame_Count()) - static_cast<std::int64_t>(first.Get_Frame_Count());
            if (frames != 0) {
                Fill_Field_By_Name_Int64(StreamKind::Video, 0, "FrameCount", frames, 10, true);
                const double duration = static_cast<double>(frames) / Working_Frame_Rate * 1000;
                Fill_Field_By_Name_Float(StreamKind::Video, 0, "Duration", duration,
                                         Mpegv_Millisecond_Decimals(duration), true);
            }
        }
    }

    // GOP structure: the most frequent pattern, unless too many groups deviate from it.
    std::uint64_t total = Gop_Pattern_Others;
    // The total starts from the groups whose patterns were not kept individually, so these count
    // as deviating from the most frequent one.
    for (const auto& [pattern, count] : Gop_Pattern_Counts)
        total += count;
    if (total != 0) {
        const std::string* most = nullptr;
        std::uint64_t most_count = 0;
        // On equal counts the pattern that comes first in the map's sorted order stays, which
        // makes the result repeatable.
        for (const auto& [pattern, count] : Gop_Pattern_Counts)
            if (count > most_count) {
                most = &pattern;
                most_count = count;
            }
        // With 20 groups and the default limit of 4, two deviating groups still give a fixed
        // structure and four give Variable. Dividing by 2.0 keeps the half: 2 of 5 is below 2.5
        // and passes, while integer division would reject it.
        const std::uint64_t others = total - most_count;
        // Fewer than four groups: too few to call the structure variable.
        if (most && (total < 4 || (others < total / 2.0 && others < Variable_Gop_Occurrences))) {
            // M is the distance between reference pictures, one more than the longest run of B.
            // Twelve letters with runs of two give "M=3, N=12"; a pattern without B gives N alone.
            std::size_t longest = 0, run = 0;
            for (const char letter : *most) {
                run = letter == 'B' ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            std::string text;
            if (longest + 1 >= 2) text = "M=" + std::to_string(longest + 1) + ", ";
            text += "N=" + std::to_string(most->size());
            Fill_Field_By_Name_Text(StreamKind::Video, 0, "Format_Settings_GOP", text.c_str(), No_Value, true, true);
        } else {
            Fill_Field_By_Name_Text(StreamKind::Video, 0, "Format_Settings_GOP", "Variable", No_Value, true, true);
        }
    }

    if (!Init_Data_Out_Of_Band && Init_Data_Not_Repeated_Occurrences != No_Value)
        Fill_Field_By_Name_Text(StreamKind::Video, 0, "InitDataRepeated",
                                I_Pictures_Without_Init_Data < Init_Data_Not_Repeated_Occurrences ? "Yes" : "No",
                                No_Value, true, true);

    Finish_Caption_Parsers();
}

} // namespace orbicle
