// DVD-Video LPCM header: bit depth, frequency and channel count, the demux output and the Audio fields.
#include "parsers/audio/lpcm/File_Pcm_Vob.h"

#include "config/Analysis_Config.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

constexpr std::uint8_t Vob_Bit_Depths[4] = {16, 20, 24, 0};
constexpr std::uint32_t Vob_Sampling_Rates[4] = {48000, 32000, 0, 0};

} // namespace

File_Pcm_Vob::File_Pcm_Vob() {
    Parser_Label = "PCM VOB";
    Demux_Level_Mask = 1;
    Uses_Container_Timing = true;
    Blocks_Are_Whole = true;
}

void File_Pcm_Vob::Parse_Whole_Buffer() {
    const std::uint64_t size = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (size == 0) return;
    if (size < 6) {
        Mark_Data_Untrusted("Truncated PCM header");
        Element_Read_Offset = size;
        return;
    }
    Skip_UInt8("Frame number");
    Skip_UInt16_BE("Bytes to skip (+1?)");
    Skip_UInt8("Unknown");
    Begin_BitReading();
    Read_Bits_UInt8(2, Bit_Depth_Code, "Bit depth");
    if (Trace_Active && Vob_Bit_Depths[Bit_Depth_Code] != 0)
        Trace_FieldInfo_Add_String(std::to_string(Vob_Bit_Depths[Bit_Depth_Code]) + " bits");
    Read_Bits_UInt8(2, Frequency_Code, "Frequency");
    if (Trace_Active && Vob_Sampling_Rates[Frequency_Code] != 0)
        Trace_FieldInfo_Add_String(std::to_string(Vob_Sampling_Rates[Frequency_Code]) + " Hz");
    Skip_Bit_Flag("Unknown");
    Read_Bits_UInt8(3, Channels_Minus_1, "Number of channels (minus 1)");
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(Channels_Minus_1 + 1) + " channel(s)");
    End_BitReading();
    Skip_UInt8("Start code");

    const std::uint8_t* audio = Buffer_Data + Buffer_Cursor + 6;
    const std::uint64_t audio_size = size - 6;
    const std::uint32_t rate = Vob_Sampling_Rates[Frequency_Code];
    Timing_Current.PTS = Timing_Current.DTS;
    // The packet's samples last its bytes over the bit rate, so that the packets after the last time stamp count.
    const std::uint64_t bits_per_second =
        std::uint64_t{rate} * (Channels_Minus_1 + 1u) * Vob_Bit_Depths[Bit_Depth_Code & 3];
    Timing_Current.Duration =
        bits_per_second == 0
            ? No_Value
            : static_cast<std::uint64_t>(static_cast<unsigned __int128>(audio_size) * 8000000000u / bits_per_second);
    Current_Element_Code = No_Value;
    Demux_Frame_Flag = 1;
    if (Per_File_Config && Per_File_Config->Get_File_Demux_Pcm_20bitTo16bit() && Bit_Depth_Code == 1) {
        // Each group of two samples per channel holds the upper 16 bits of every sample, then their low nibbles.
        const std::uint64_t channels = Channels_Minus_1 + 1u;
        const std::uint64_t group = 5 * channels;
        const std::uint64_t kept = 4 * channels;
        Repacked.resize(static_cast<std::size_t>(audio_size / group * kept));
        std::uint8_t* out = Repacked.data();
        for (std::uint64_t at = 0; audio_size - at >= group; at += group, out += kept)
            std::copy(audio + at, audio + at + kept, out);
        Emit_Demux_Event(Repacked.data(), Repacked.size(), 0);
    } else {
        Emit_Demux_Event(audio, audio_size, 0);
    }
    Skip_Bytes(audio_size, "Data");

    if (Is_Element_Usable()) {
        ++Frame_Count;
        if (Frame_Number != No_Value) ++Frame_Number;
        if (Timing_Current.Duration != No_Value) {
            for (std::uint64_t* time : {&Timing_Current.DTS, &Timing_Current.PTS})
                if (*time != No_Value) *time += Timing_Current.Duration;
        } else {
            Timing_Current.DTS = Timing_Current.PTS = No_Value;
        }
        if (!Is_Accepted()) {
            Accept_Parser();
            Run_Fill();
        }
    }
}

void File_Pcm_Vob::Populate_Streams() {
    constexpr StreamKind Audio = StreamKind::Audio;
    const std::uint32_t channels = Channels_Minus_1 + 1u;
    const std::uint32_t bits = Vob_Bit_Depths[Bit_Depth_Code & 3];
    const std::uint32_t rate = Vob_Sampling_Rates[Frequency_Code & 3];
    Create_Stream(Audio);
    Fill_Field_By_Name(Audio, 0, "Format", u"PCM");
    Fill_Field_By_Name(Audio, 0, "Codec", u"PCM");
    Fill_Field_By_Name(Audio, 0, "Codec/Family", u"PCM");
    Fill_Field_By_Name(Audio, 0, "BitRate_Mode", u"CBR");
    Fill_Field_By_Name_UInt32(Audio, 0, "BitDepth", bits);
    Fill_Field_By_Name_UInt32(Audio, 0, "SamplingRate", rate);
    Fill_Field_By_Name_UInt32(Audio, 0, "Channel(s)", channels);
    // The header gives only a count: the layout is known for mono and stereo alone.
    if (channels == 1) {
        Fill_Field_By_Name(Audio, 0, "ChannelPositions", u"Front: C");
        Fill_Field_By_Name(Audio, 0, "ChannelPositions/String2", u"1/0/0.0");
        Fill_Field_By_Name(Audio, 0, "ChannelLayout", u"M");
    } else if (channels == 2) {
        Fill_Field_By_Name(Audio, 0, "ChannelPositions", u"Front: L R");
        Fill_Field_By_Name(Audio, 0, "ChannelPositions/String2", u"2/0/0.0");
        Fill_Field_By_Name(Audio, 0, "ChannelLayout", u"L R");
    }
    Fill_Field_By_Name_UInt64(Audio, 0, "BitRate", std::uint64_t{channels} * rate * bits);
    Fill_Field_By_Name(Audio, 0, "Format_Settings", u"Big");
    Fill_Field_By_Name(Audio, 0, "Format_Settings_Endianness", u"Big");
    Fill_Field_By_Name(Audio, 0, "Codec_Settings", u"Big");
    Fill_Field_By_Name(Audio, 0, "Codec_Settings_Endianness", u"Big");
    Fill_Field_By_Name(Audio, 0, "Format_Settings", u"Signed");
    Fill_Field_By_Name(Audio, 0, "Format_Settings_Sign", u"Signed");
    Fill_Field_By_Name(Audio, 0, "Codec_Settings", u"Signed");
    Fill_Field_By_Name(Audio, 0, "Codec_Settings_Sign", u"Signed");
}

} // namespace orbicle
