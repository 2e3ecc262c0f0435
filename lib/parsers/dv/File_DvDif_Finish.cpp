// DV stream description and finishing: the fields of the General, Video, Audio and Text streams from the state
// gathered from the DIF blocks and packs, then the recording date, the durations and the end-of-stream summary of
// the error analysis.
#include "parsers/dv/File_DvDif.h"

#include "config/Analysis_Config.h"

#include <algorithm>

namespace orbicle {

namespace {

// Generic field numbers of the definition tables.
constexpr std::int32_t Generic_Duration = 26;
constexpr std::int32_t Generic_FrameRate = 52;

// Video blocks carry 134 of the 150 blocks of a DIF sequence, and 76 of their 80 bytes (IEC 61834-2).
constexpr double Video_Share = 134.0 / 150.0 * 76.0 / 80.0;

struct Nominal_Rate {
    double Low, High; // container estimate, inclusive: the encoded rate plus or minus 2 percent
    std::uint64_t Video_BitRate;
    std::uint64_t Encoded_BitRate;
};
constexpr Nominal_Rate Nominal_Rates[] = {
    {28224000, 29376000, 24441600, 28800000},    // 25 Mbit/s
    {56448000, 58752000, 48883200, 57600000},    // 50 Mbit/s
    {112896000, 117504000, 97766400, 115200000}, // 100 Mbit/s
};

bool Balanced_Channels(std::uint16_t count0, std::uint16_t count1) {
    if (!count0 && !count1) return false;
    const int difference = count0 > count1 ? count0 - count1 : count1 - count0;
    return 2 * difference < count0 + count1 || count1 > count0;
}

} // namespace

// 50 Mbit/s and above: two channels. While the analysis runs, the per-frame flag restarts with every frame, so the
// frames already reported and the frame in progress are asked too.
bool File_DvDif::Stream_Two_Channels() const {
    return Dif.Two_Channels_Seen || Dif.Two_Channels_In_Stream ||
           (Analysis.Is_Enabled() &&
            Balanced_Channels(Analysis.State.Channel0_Block_Count, Analysis.State.Channel1_Block_Count));
}

bool File_DvDif::Stream_FSP_Zero() const {
    return Dif.FSP_Zero_Seen || Dif.FSP_Zero_In_Stream;
}

void File_DvDif::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DV", true);
    const std::uint64_t v = Create_Stream(StreamKind::Video);
    constexpr StreamKind Video = StreamKind::Video;

    const bool is_50 = Dif.System_Is_50;
    Fill_Field_By_Name(Video, v, "Format", u"DV");
    Fill_Field_By_Name(Video, v, "Codec", u"DV");
    Fill_Field_By_Name(Video, v, "Standard", is_50 ? u"PAL" : u"NTSC");
    Fill_Field_By_Name(Video, v, "BitDepth", u"8");

    // Frame size by signal type (IEC 61834-4 VAUX STYPE; SMPTE 370M for the high-definition types).
    std::uint32_t width = 0, height = 0;
    bool high_definition = false;
    unsigned rate_factor = 1;
    switch (Dif.Video_STYPE) {
    case 0:
    case 4:
        width = 720;
        height = is_50 ? 576 : 480;
        break;
    case 20:
        width = is_50 ? 1440 : 1280;
        height = 1080;
        high_definition = true;
        break;
    case 21:
        width = is_50 ? 1440 : 1280;
        height = 1035;
        high_definition = true;
        break;
    case 24:
        width = 960;
        height = 720;
        high_definition = true;
        rate_factor = 2;
        break;
    default:
        break;
    }
    if (width) {
        Fill_Field_By_Name_UInt32(Video, v, "Width", width);
        Fill_Field_By_Name_UInt32(Video, v, "Height", height);
    }

    Fill_Field_Float(Video, v, Get_Generic_Field_Index(Video, Generic_FrameRate), (is_50 ? 25.0 : 29.97) * rate_factor,
                     3);
    Fill_Field_By_Name(Video, v, "FrameRate_Mode", u"CFR");

    const bool two_channels = Stream_Two_Channels();
    const bool fsp_zero = Stream_FSP_Zero();
    const bool rate_100 = two_channels && fsp_zero;

    if (Video_Control_Seen) {
        if (rate_100) {
            // SMPTE 370M: FS set means the first field is field 1.
            if (Dif.Video_STYPE == 20 || Dif.Video_STYPE == 21) {
                Fill_Field_By_Name(Video, v, "ScanType", u"Interlaced");
                Fill_Field_By_Name(Video, v, "ScanOrder",
                                   FF ? (FS ? u"TFF" : u"BFF") : (FS ? u"Top field only" : u"Bottom field only"));
                Fill_Field_By_Name(Video, v, "Interlacement", u"Interlaced");
            } else if (Dif.Video_STYPE == 24) {
                Fill_Field_By_Name(Video, v, "ScanType", u"Progressive");
                Fill_Field_By_Name(Video, v, "Interlacement", u"Progressive");
            }
        } else if (!IL) {
            Fill_Field_By_Name(Video, v, "ScanType", u"Progressive");
            Fill_Field_By_Name(Video, v, "Interlacement", u"PFF");
        } else {
            // IEC 61834-4 and SMPTE 314M: FS set means the first field is the bottom one.
            Fill_Field_By_Name(Video, v, "ScanType", u"Interlaced");
            Fill_Field_By_Name(Video, v, "ScanOrder",
                               FF ? (FS ? u"BFF" : u"TFF") : (FS ? u"Bottom field only" : u"Top field only"));
            Fill_Field_By_Name(Video, v, "Interlacement", u"Interlaced");
        }
        double aspect = 0;
        switch (Dif.DISP) {
        case 0:
        case 4:
            aspect = 4.0 / 3.0;
            break;
        case 1:
        case 2:
            aspect = 16.0 / 9.0;
            break;
        case 7: // depends on the subcode application ID
            aspect = Dif.AP3 == 0 ? 16.0 / 9.0 : Dif.AP3 == 7 ? 4.0 / 3.0 : 0;
            break;
        default:
            break;
        }
        if (aspect != 0) Fill_Field_By_Name_Float(Video, v, "DisplayAspectRatio", aspect, 3, true);
    }

    Fill_Field_By_Name(Video, v, "ColorSpace", u"YUV");
    if (two_channels)
        Fill_Field_By_Name(Video, v, "ChromaSubsampling", u"4:2:2");
    else if (Dif.Video_STYPE == 0)
        // IEC 61834 (APT 0) samples 625/50 at 4:2:0; SMPTE 314M and every 525/60 stream at 4:1:1.
        Fill_Field_By_Name(Video, v, "ChromaSubsampling", !is_50 || Dif.APT != 0 ? u"4:1:1" : u"4:2:0");

    if (Bytes_Per_Frame && high_definition && !Is_Sub_Parser) {
        // SMPTE 370M: a 1080-line frame is four channels of DIF sequences, a 720-line frame two at twice the rate;
        // every frame of a stream has the same size. A container gives its own rates to the parsers it makes.
        const double channels = Dif.Video_STYPE == 24 ? 2 : 4;
        const double rate =
            static_cast<double>(Bytes_Per_Frame) * channels * (Dif.DSF ? 25.0 : 30000.0 / 1001.0) * rate_factor * 8;
        Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate", rate, 0);
        Fill_Field_By_Name_Float(Video, v, "BitRate", rate * Video_Share, 0);
    }
    if (Bytes_Per_Frame && !high_definition) {
        double rate = static_cast<double>(Bytes_Per_Frame) * (Dif.DSF ? 25.0 : 30000.0 / 1001.0) * 8;
        if (rate_100)
            rate *= 4;
        else if (two_channels)
            rate *= 2;
        if (rate != 0) {
            if (!Is_Sub_Parser)
                Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate", rate, 0);
            else
                Fill_Field_By_Name_Float(Video, v, "BitRate_Encoded", rate, 0);
            Fill_Field_By_Name_Float(Video, v, rate_100 ? "BitRate_Maximum" : "BitRate", rate * Video_Share, 0);
        }
    }

    const bool audio_disabled = Per_File_Config && Per_File_Config->Get_File_DvDif_DisableAudioIfIsInContainer();
    if (!audio_disabled) {
        for (const std::map<std::string, vosk::WideString>& description : Audio_Descriptions) {
            const std::uint64_t a = Create_Stream(StreamKind::Audio);
            for (const auto& [name, value] : description)
                Fill_Field_By_Name(StreamKind::Audio, a, name.c_str(), value, true);
            if (Is_Sub_Parser) Fill_Field_By_Name(StreamKind::Audio, a, "BitRate_Encoded", u"0");
        }
    }

    if (Container_Bit_Rate_Estimate != 0 && Query_Field_By_Name_Ref(Video, v, "BitRate").empty()) {
        for (const Nominal_Rate& nominal : Nominal_Rates)
            if (Container_Bit_Rate_Estimate >= nominal.Low && Container_Bit_Rate_Estimate <= nominal.High) {
                Fill_Field_By_Name(Video, v, "BitRate", vosk::Make_WideString_Int64u(nominal.Video_BitRate));
                Fill_Field_By_Name(Video, v, "BitRate_Encoded", vosk::Make_WideString_Int64u(nominal.Encoded_BitRate));
                break;
            }
    }

    Fill_Field_By_Name(Video, v, "Encoded_Library_Settings", Camera_Settings);

    // Commercial names (SMPTE 314M DVCPRO, DVCPRO 50; SMPTE 370M DVCPRO HD; DVCAM: locked audio in 4:2:0).
    const char16_t* commercial = nullptr;
    bool dvcpro_hd = false;
    if (two_channels || high_definition) {
        if (!fsp_zero && !high_definition) {
            commercial = u"DVCPRO 50";
        } else {
            commercial = u"DVCPRO HD";
            dvcpro_hd = true;
            Clear_Field_By_Name(Video, v, "BitDepth");
        }
    } else {
        const vosk::WideString standard = Query_Field_By_Name(Video, v, "Standard");
        const vosk::WideString chroma = Query_Field_By_Name(Video, v, "ChromaSubsampling");
        if (Locked_Mode && standard == u"PAL" && chroma == u"4:2:0")
            commercial = u"DVCAM";
        else if (Locked_Mode || (standard == u"PAL" && chroma == u"4:1:1"))
            commercial = u"DVCPRO";
    }
    if (commercial) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", commercial);
        Fill_Field_By_Name(Video, v, "Format_Commercial_IfAny", commercial);
    }
    if (!dvcpro_hd) Fill_Field_By_Name(Video, v, "BitRate_Mode", u"CBR");

    // Time code of the first frame (subcode pack 0x13); 720p counts frames at the doubled rate.
    First_Timecode.Set_Frame_Max(is_50 ? 24 : 29);
    if (rate_factor == 2) {
        First_Timecode.Set_Frames(First_Timecode.Frames() * 2);
        First_Timecode.Set_Frame_Max(is_50 ? 49 : 59);
    }
    if (First_Timecode.Is_Known_Value()) {
        vosk::WideString text;
        text.Decode_Utf8(First_Timecode.Format_Text());
        const vosk::WideString milliseconds = vosk::Make_WideString_Int64u(
            static_cast<std::uint64_t>(std::max<std::int64_t>(First_Timecode.Get_Milliseconds(), 0)));
        Fill_Field_By_Name(Video, v, "Delay", milliseconds);
        if (text.size() == 11) Fill_Field_By_Name(Video, v, "Delay_DropFrame", text[8] == u';' ? u"Yes" : u"No");
        Fill_Field_By_Name(Video, v, "Delay_Source", u"Stream");
        Fill_Field_By_Name(Video, v, "TimeCode_FirstFrame", text);
        Fill_Field_By_Name(Video, v, "TimeCode_Source", u"Subcode time code");
        const std::uint64_t audio_count = Count_Streams(StreamKind::Audio);
        for (std::uint64_t a = 0; a < audio_count; ++a) {
            Fill_Field_By_Name(StreamKind::Audio, a, "Delay", milliseconds);
            Fill_Field_By_Name(StreamKind::Audio, a, "Delay_Source", u"Stream");
        }
    }
}

// Closed captions of the VAUX packs. They are described at the end, not when the stream is: with full parsing the
// decoders go on receiving pairs after that, and their statistics cover every frame read.
void File_DvDif::Import_Captions() {
    if (Captions_Imported) return;
    Captions_Imported = true;
    for (const std::unique_ptr<File__Analyze>& parser : Caption_Parsers) {
        if (!parser || !parser->Is_Accepted()) continue;
        Finish_Sub_Parser(parser.get());
        const std::uint64_t texts = parser->Count_Streams(StreamKind::Text);
        for (std::uint64_t t = 0; t < texts; ++t) {
            const std::uint64_t position = Create_Stream(StreamKind::Text);
            Import_Stream(*parser, StreamKind::Text, t, position);
            Fill_Field_By_Name(StreamKind::Text, position, "ID", parser->Query_Field_By_Name(StreamKind::Text, t, "ID"),
                               true);
        }
        // Extended data services: the programme's title and rating.
        for (const char* name : {"Title", "LawRating"}) {
            const vosk::WideString& value = parser->Query_Field_By_Name_Ref(StreamKind::General, 0, name);
            if (!value.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, name).empty())
                Fill_Field_By_Name(StreamKind::General, 0, name, value);
        }
    }
}

void File_DvDif::Conclude_Streams() {
    Import_Captions();
    // Recording date and time of the first frame. 1 January (19)70 at midnight is the value of writers that have
    // no date to give, not a recording date.
    const bool default_date = (Recorded_Date_Word & 0x003F1FFF) == 0x00010170 &&
                              (Recorded_Time_Word & 0x007F7F3F) == 0; // seconds, minutes and hours all zero
    if (Recorded_Date_Word != 0 && !default_date) {
        vosk::WideString text = Format_Recording_Date_Text(Recorded_Date_Word);
        if (!text.empty()) {
            const vosk::WideString time = Format_Recording_Time_Text(Recorded_Time_Word, Dif.DSF);
            if (Recorded_Time_Word != 0 && !time.empty()) {
                text.push_back(u' ');
                text += time;
            }
            if (Count_Streams(StreamKind::General) == 0) Create_Stream(StreamKind::General);
            // Replacing: a parser finished again after a container's jump gives the same first frame's date.
            Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date", text, true);
        }
    }

    // Durations from the constant bit rate.
    const double overall = Query_Field_By_Name_Ref(StreamKind::General, 0, "OverallBitRate").Parse_Float64();
    if (overall != 0 && Source_Size != 0 && Source_Size != No_Value) {
        const double duration = static_cast<double>(Source_Size) / overall * 8 * 1000;
        if (duration != 0)
            for (const StreamKind kind : {StreamKind::General, StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                          StreamKind::Other, StreamKind::Image, StreamKind::Menu}) {
                const std::uint64_t index = Get_Generic_Field_Index(kind, Generic_Duration);
                const std::uint64_t count = Count_Streams(kind);
                // A stream that has its own duration keeps it (the closed captions' decoder gives one).
                for (std::uint64_t position = 0; position < count; ++position)
                    if (Query_Field_By_Index_Ref(kind, position, index).empty())
                        Fill_Field_Float(kind, position, index, duration, 0);
            }
    }

    const bool whole_frames = Per_File_Config && Per_File_Config->Get_File_FrameIsAlwaysComplete();
    if (Container_Pack_Code == 0 && Per_File_Config && Per_File_Config->Get_File_DvDif_Analysis() && !whole_frames) {
        Status_Word |= Status_Finished;
        Restore_Scan_Header_State();
        Analysis.Summarize_Errors();
        // The element loop stops counting frames once the stream is described, while the analysis has seen every
        // frame: its count is the stream's (the completion takes it as the frame count of a file without audio).
        if (Analysis.State.Analysis_Frame_Number && !Is_Sub_Parser)
            Frame_Count = Frame_Number = Analysis.State.Analysis_Frame_Number;
    }
}

} // namespace orbicle
