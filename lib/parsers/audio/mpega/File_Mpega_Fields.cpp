// MPEG audio: the fields of the Audio stream, at fill time from the first frames and at the end stream-wide.
#include "parsers/audio/mpega/File_Mpega.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/mpega/Mpega_Names.h"

#include <cmath>

namespace orbicle {

namespace {

// Bytes per frame for a bit rate of one bit per sample period.
std::uint32_t Mpega_Bit_Rate_Divisor(std::uint8_t version_id, std::uint8_t layer) {
    // The cases are the raw 2-bit layer codes, which run backwards: 3 is Layer I, 2 is Layer II, 1
    // is Layer III. Each result is the samples of a frame divided by 8: 384 gives 48, 1152 gives
    // 144, and the 576-sample Layer III frames of MPEG-2 and 2.5 give 72. The 0 for an invalid
    // code must be tested by callers before they divide.
    switch (layer) {
    case 3:
        return 48;
    case 2:
        return 144;
    case 1:
        return version_id == 3 ? 144 : 72;
    default:
        return 0;
    }
}

vosk::WideString Mpega_Text(const char* text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

// Bit_Rate and BitRate_Mode_Text outlive this call: without a VBR frame count, Conclude_Streams
// goes on from the values left here.
void File_Mpega::Populate_Streams() {
    Prepare_Stream(StreamKind::Audio);
    const StreamKind A = StreamKind::Audio;
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"MPEG Audio"), true);
    // Without a frame the header members hold no usable values, so only the format and the tags
    // are given. This return also keeps the later division by Frame_Count away from zero.
    if (Frame_Count == 0) {
        Merge_Tag_Streams();
        return;
    }
    // Two different bit rates among the counted frames are enough for VBR, but only when no VBR
    // header has supplied a frame count.
    if (Vbr_Frame_Count == 0 && Bit_Rates.size() >= 2) BitRate_Mode_Text = u"VBR";
    // A Xing (not Info) or VBRI frame count says the stream is of variable rate, whatever the first frames hold.
    if (Vbr_Frame_Count != 0 && !Info_Header) BitRate_Mode_Text = u"VBR";

    // Version_Id and Layer index the name tables directly, so the tables must stay in the order of
    // the header codes.
    Fill_Field_By_Name(A, 0, "Format_Version", Mpega_Text(Mpega_Version_Text[Version_Id]), true);
    Fill_Field_By_Name(A, 0, "Format_Profile", Mpega_Text(Mpega_Layer_Text[Layer]), true);
    if (Mode != 0) {
        Fill_Field_By_Name(A, 0, "Format_Settings", Mpega_Text(Mpega_Mode_Names[Mode]));
        Fill_Field_By_Name(A, 0, "Format_Settings_Mode", Mpega_Text(Mpega_Mode_Names[Mode]), true);
    }
    if (Mode_Extension != 0) {
        Fill_Field_By_Name(A, 0, "Format_Settings", Mpega_Text(Mpega_Mode_Extension_Names[Mode_Extension]));
        Fill_Field_By_Name(A, 0, "Format_Settings_ModeExtension",
                           Mpega_Text(Mpega_Mode_Extension_Names[Mode_Extension]), true);
    }
    if (Emphasis != 0) {
        Fill_Field_By_Name(A, 0, "Format_Settings", Mpega_Text(Mpega_Emphasis_Names[Emphasis]));
        Fill_Field_By_Name(A, 0, "Format_Settings_Emphasis", Mpega_Text(Mpega_Emphasis_Names[Emphasis]), true);
    }
    Fill_Field_By_Name(A, 0, "Codec",
                       Mpega_Text((std::string(Mpega_Version_Short[Version_Id]) + Mpega_Layer_Short[Layer]).c_str()));
    Fill_Field_By_Name(A, 0, "Codec/String",
                       Mpega_Text((std::string(Mpega_Version_Long[Version_Id]) + Mpega_Layer_Long[Layer]).c_str()),
                       true);
    const std::uint32_t sampling_rate = Mpega_Sampling_Rate(Version_Id, Sampling_Index);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", sampling_rate, 10, true);
    // Mode 3 is single channel; stereo, joint stereo and dual channel all carry two.
    Fill_Field_By_Name_UInt32(A, 0, "Channel(s)", Mode == 3 ? 1 : 2, 10, true);
    Fill_Field_By_Name(A, 0, "Codec_Profile", Mpega_Text(Mpega_Mode_Names[Mode]), true);

    // Any mode text other than VBR is replaced by CBR here, and the rate of the current header
    // stands for the whole stream. An Info header with a frame count skips this branch and gets
    // its rate in Conclude_Streams.
    if (Vbr_Frame_Count == 0 && BitRate_Mode_Text != u"VBR") {
        BitRate_Mode_Text = u"CBR";
        Bit_Rate = Mpega_Bit_Rate(Version_Id, Layer, Bitrate_Index) * 1000u;
        Fill_Field_By_Name_UInt32(StreamKind::General, 0, "OverallBitRate", Bit_Rate, 10, true);
        Fill_Field_By_Name_UInt32(A, 0, "BitRate", Bit_Rate, 10, true);
        // The delay is in milliseconds, bytes * 8 * 1000 / bit rate: 1600 bytes at 128000 bit/s
        // give 100. A lead of 10 bytes or fewer is ignored.
        if (Compute_Delay && Bytes_Before_First_Sync > 10 && Bit_Rate != 0) {
            Fill_Field_By_Name_UInt64(A, 0, "Delay", Bytes_Before_First_Sync * 8000 / Bit_Rate, 10, true);
            Fill_Field_By_Name(A, 0, "Delay_Source", vosk::WideString(u"Stream"), true);
        }
    }
    Fill_Field_By_Name(A, 0, "BitRate_Mode", BitRate_Mode_Text, true);
    Fill_Field_By_Name(A, 0, "BitRate_Minimum", BitRate_Minimum_Text, true);
    Fill_Field_By_Name(A, 0, "BitRate_Nominal", BitRate_Nominal_Text, true);

    // The risky estimate: the bytes read so far over the frames counted.
    const std::uint32_t divisor = Mpega_Bit_Rate_Divisor(Version_Id, Layer);
    if (!Is_Sub_Parser && Vbr_Frame_Count == 0 && Stream_Bytes == 0 && BitRate_Mode_Text == u"VBR" &&
        sampling_rate != 0 && divisor != 0 && Query_Field_By_Name(A, 0, "BitRate").empty() && Per_File_Config &&
        Per_File_Config->Get_File_RiskyBitRateEstimation()) {
        const std::uint64_t end = Last_Sync != No_Value ? Last_Sync : Source_Offset + Buffer_Cursor;
        // Multiplying first, in 64 bits, keeps the precision of the integer divisions: 44100 Hz,
        // 417000 bytes and 1000 frames with divisor 144 give 127706 bit/s.
        Fill_Field_By_Name_UInt64(A, 0, "BitRate", sampling_rate * end / Frame_Count / divisor, 10, true);
    }
    Merge_Tag_Streams();
}

void File_Mpega::Conclude_Streams() {
    const StreamKind A = StreamKind::Audio;
    const StreamKind G = StreamKind::General;
    const std::uint64_t held_end = Source_Offset + Buffer_Length;
    // Bytes still held after the last frame or sync belong to no complete frame; they are consumed
    // and reported as lost. With no frame found there is no sync to lose.
    if (Last_Sync != No_Value && Last_Sync < held_end && Frame_Count != 0) {
        const std::uint64_t count = held_end - Last_Sync;
        Buffer_Cursor = Buffer_Length;
        Report_Sync_Loss("MPEG-Audio", count, !Searching);
    }

    const std::uint64_t audio_end = Audio_End();
    // A size already set is kept. Otherwise the audio runs to the last sync, cut at the start of
    // any trailing tags, less the leading tags; the comparison stops the unsigned subtraction from
    // wrapping.
    if (!Is_Sub_Parser && Stream_Bytes == 0 && !(Source_Size == No_Value && Last_Sync == No_Value)) {
        std::uint64_t end = Last_Sync != No_Value ? Last_Sync : audio_end;
        if (audio_end != No_Value && end > audio_end) end = audio_end;
        Stream_Bytes = end > Leading_Tags_Bytes ? end - Leading_Tags_Bytes : 0;
    }
    // Tested again because frames parsed after the fill may have added a second rate.
    if (Vbr_Frame_Count == 0 && Bit_Rates.size() >= 2) BitRate_Mode_Text = u"VBR";

    const std::uint32_t sampling_rate = Mpega_Sampling_Rate(Version_Id, Sampling_Index);
    const std::uint16_t header_rate = Mpega_Bit_Rate(Version_Id, Layer, Bitrate_Index);
    const std::uint32_t divisor = Mpega_Bit_Rate_Divisor(Version_Id, Layer);
    const std::uint16_t samples_per_frame = Mpega_Samples_Per_Frame(Version_Id, Layer);
    const bool valid = sampling_rate != 0 && samples_per_frame != 0;
    if (Vbr_Frame_Count != 0) {
        // An Info header marks a constant rate, so the frame header is exact and no average is
        // needed.
        if (Info_Header && header_rate != 0) {
            Bit_Rate = header_rate * 1000u;
        } else if (divisor != 0) {
            std::uint64_t bytes = Stream_Bytes;
            if (bytes == 0 && audio_end != No_Value)
                bytes = audio_end > Leading_Tags_Bytes ? audio_end - Leading_Tags_Bytes : 0;
            // Average rate from bytes per frame: 4800000 bytes in 10000 frames at 48000 Hz,
            // divisor 144, give 160000 bit/s. The 4.0e9 limit keeps the conversion to 32 bits
            // defined; beyond it the rate counts as unknown.
            const float rate = static_cast<float>(sampling_rate) *
                               (static_cast<float>(bytes) / static_cast<float>(Vbr_Frame_Count)) /
                               static_cast<float>(divisor);
            Bit_Rate = rate >= 4.0e9F ? 0 : static_cast<std::uint32_t>(std::floor(rate + 0.5F));
        }
        BitRate_Mode_Text = Info_Header ? u"CBR" : u"VBR";
    }
    // The mode goes first: the rounding of a bit rate to a standard one leaves the average of a VBR stream alone.
    Fill_Field_By_Name(A, 0, "BitRate_Mode", BitRate_Mode_Text, true);
    if (Stream_Bytes != 0) {
        if (Bit_Rate != 0) {
            // A first duration in milliseconds from size and rate, filled again below once a frame
            // count is known.
            Fill_Field_By_Name_UInt64(G, 0, "Duration", Stream_Bytes * 8000 / Bit_Rate, 10, true);
            Fill_Field_By_Name_UInt32(G, 0, "OverallBitRate", Bit_Rate, 10, true);
            Fill_Field_By_Name_UInt32(A, 0, "BitRate", Bit_Rate, 10, true);
            if (Compute_Delay && Bytes_Before_First_Sync > 10) {
                Fill_Field_By_Name_UInt64(A, 0, "Delay", Bytes_Before_First_Sync * 8000 / Bit_Rate, 10, true);
                Fill_Field_By_Name(A, 0, "Delay_Source", vosk::WideString(u"Stream"), true);
            }
        }
        Fill_Field_By_Name_UInt64(A, 0, "StreamSize", Stream_Bytes, 10, true);
    }

    if (!Encoder_Name.empty()) {
        vosk::WideString name;
        name.Decode_Utf8(Encoder_Name);
        // An encoder name that does not decode as UTF-8 is taken as Latin-1 instead of being
        // dropped.
        if (name.empty()) name.Decode_Latin1(Encoder_Name.c_str());
        Fill_Field_By_Name(G, 0, "Encoded_Library", name, true);
        Fill_Field_By_Name(A, 0, "Encoded_Library", name, true);
        Fill_Field_By_Name(A, 0, "Encoded_Library_Settings", Encoder_Settings, true);
    }

    std::uint64_t frames = Vbr_Frame_Count;
    // Time stamps are in nanoseconds. The declared duration has to be compared before the next
    // fill puts the measured one in the same field. For CBR the span also gives the frame count:
    // 2.4 s of 24 ms frames are 100 frames.
    if (Timing_Current.PTS != No_Value && First_PTS != No_Value && Timing_Current.PTS > First_PTS) {
        const double span = static_cast<double>(Timing_Current.PTS - First_PTS);
        const double milliseconds = span / 1e6;
        const vosk::WideString& declared = Query_Field_By_Name_Ref(A, 0, "Duration");
        if (!declared.empty())
            Report_Duration_Shortfall(static_cast<std::uint64_t>(std::llround(milliseconds)), declared.Parse_Int64u(),
                                      "MPEG-Audio");
        Fill_Field_By_Name_Float(A, 0, "Duration", milliseconds, 0, true);
        if (Vbr_Frame_Count == 0 && Query_Field_By_Name_Ref(A, 0, "BitRate_Mode") == u"CBR" && valid)
            frames = static_cast<std::uint64_t>(
                std::llround(span / 1e9 / (static_cast<double>(samples_per_frame) / sampling_rate)));
    }
    bool frames_known = true;
    if (frames == 0 && Stream_Bytes != 0 && Query_Field_By_Name_Ref(A, 0, "BitRate_Mode") == u"CBR" && valid &&
        header_rate != 0) {
        // The length stays fractional, so that the padding bytes spread over the frames average
        // out in the division.
        const double length = static_cast<double>(header_rate) * Mpega_Coefficient(Version_Id, Layer) * 1000.0 /
                              sampling_rate * Mpega_Slot_Size(Layer);
        if (length != 0) frames = static_cast<std::uint64_t>(std::llround(static_cast<double>(Stream_Bytes) / length));
        // The frame that holds the Xing or Info header carries no audio and is not counted. The
        // zero test stops the decrement from wrapping.
        if (Xing_Seen) {
            if (frames == 0)
                frames_known = false;
            else
                --frames;
        }
    }
    if (frames_known && frames != 0) {
        const std::uint64_t samples = frames * samples_per_frame;
        std::uint64_t trimmed = samples;
        const std::uint64_t cut = static_cast<std::uint64_t>(Encoder_Delay) + Encoder_Padding;
        // Encoder delay and padding are cut from the samples, never below zero: 10000 frames of
        // 1152 less 1920 samples leave 11518080, which at 48000 Hz is 239960 ms.
        if (cut != 0) trimmed = cut > samples ? 0 : samples - cut;
        Fill_Field_By_Name_UInt64(A, 0, "FrameCount", frames, 10, true);
        Fill_Field_By_Name_UInt64(A, 0, "SamplingCount", trimmed, 10, true);
        if (valid) {
            const std::uint64_t duration = (trimmed * 1000 + sampling_rate / 2) / sampling_rate;
            Fill_Field_By_Name_UInt64(A, 0, "Duration", duration, 10, true);
            Fill_Field_By_Name_UInt64(G, 0, "Duration", duration, 10, true);
            // The source duration keeps the delay, the padding and the header frame, and is given
            // only when it differs from the trimmed one: in the same example 11521152 samples, or
            // 240024 ms.
            const std::uint64_t total = samples + (Xing_Seen ? samples_per_frame : 0);
            if (total != trimmed)
                Fill_Field_By_Name_UInt64(A, 0, "Source_Duration", (total * 1000 + sampling_rate / 2) / sampling_rate,
                                          10, true);
            if (Query_Field_By_Name_Ref(A, 0, "BitRate_Mode") == u"CBR" && Bit_Rate != 0)
                Fill_Field_By_Name_UInt32(G, 0, "OverallBitRate", Bit_Rate, 10, true);
            Fill_Field_By_Name_Float(A, 0, "FrameRate", static_cast<double>(sampling_rate) / samples_per_frame, 3,
                                     true);
        }
    }
    Fill_Stream_Sizes();
}

} // namespace orbicle
