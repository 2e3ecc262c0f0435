// Blu-ray LPCM header: channel assignment, sampling frequency and bits per sample, and the Audio fields.
#include "parsers/audio/lpcm/File_Pcm_M2ts.h"

#include <string>

namespace orbicle {

namespace {

struct M2ts_Assignment {
    std::uint8_t Channels;
    const char16_t* Positions;
    const char16_t* Positions_2;
    const char16_t* Layout;
};

// By channel assignment; 0, 2 and 12-15 give no channel count.
constexpr M2ts_Assignment M2ts_Assignments[16] = {
    {0, u"", u"", u""},
    {1, u"Front: C", u"1/0/0.0", u"M"},
    {0, u"", u"", u""},
    {2, u"Front: L R", u"2/0/0.0", u"L R"},
    {3, u"Front: L C R", u"3/0/0.0", u"L R C"},
    {3, u"Front: L R, LFE", u"2/0/0.1", u"L R LFE"},
    {4, u"Front: L C R, LFE", u"3/0/0.1", u"L C R LFE"},
    {4, u"Front: L R, Side: L R", u"2/2/0.0", u"L R Ls Rs"},
    {5, u"Front: L C R, Side: L R", u"3/2/0.0", u"L R C Ls Rs"},
    {6, u"Front: L C R, Side: L R, LFE", u"3/2/0.1", u"L R C Ls Rs LFE"},
    {7, u"Front: L C R, Side: L R, Back: L R", u"3/2/2.0", u"L R C Ls Rs Lrs Rrs"},
    {8, u"Front: L C R, Side: L R, Back: L R, LFE", u"3/2/2.1", u"L R C Ls Rs Lrs Rrs LFE"},
    {0, u"", u"", u""},
    {0, u"", u"", u""},
    {0, u"", u"", u""},
    {0, u"", u"", u""},
};

std::uint32_t M2ts_Sampling_Rate(std::uint8_t code) {
    return code == 1 ? 48000 : code == 4 ? 96000 : code == 5 ? 192000 : 0;
}

constexpr std::uint8_t M2ts_Bit_Depths[4] = {0, 16, 20, 24};

} // namespace

File_Pcm_M2ts::File_Pcm_M2ts() {
    Parser_Label = "PCM M2TS";
    Demux_Level_Mask = 1;
    Uses_Container_Timing = true;
    Blocks_Are_Whole = true;
}

void File_Pcm_M2ts::Parse_Whole_Buffer() {
    const std::uint64_t size = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (size == 0) return;
    std::uint16_t payload_size = 0;
    Read_UInt16_BE(payload_size, "audio_data_payload_size");
    Begin_BitReading();
    Read_Bits_UInt8(4, Channel_Assignment, "channel_assignment");
    if (Trace_Active && M2ts_Assignments[Channel_Assignment].Channels != 0)
        Trace_FieldInfo_Add_String(std::to_string(M2ts_Assignments[Channel_Assignment].Channels) + " channel(s)");
    Read_Bits_UInt8(4, Sampling_Code, "sampling_frequency");
    if (Trace_Active && M2ts_Sampling_Rate(Sampling_Code) != 0)
        Trace_FieldInfo_Add_String(std::to_string(M2ts_Sampling_Rate(Sampling_Code)) + " Hz");
    Read_Bits_UInt8(2, Bits_Code, "bits_per_sample");
    if (Trace_Active && M2ts_Bit_Depths[Bits_Code] != 0)
        Trace_FieldInfo_Add_String(std::to_string(M2ts_Bit_Depths[Bits_Code]) + " bits");
    Skip_Bit_Flag("start_flag");
    Skip_Bits_UInt8(5, "reserved");
    End_BitReading();
    Skip_Bytes(payload_size, "audio_data_payload");
    if (Is_Element_Usable() && Element_Read_Offset != size) Mark_Data_Untrusted("Size is wrong");
    Element_Read_Offset = size;

    if (Is_Element_Usable() && !Is_Accepted()) {
        Accept_Parser();
        Request_Finish();
    }
}

void File_Pcm_M2ts::Populate_Streams() {
    constexpr StreamKind Audio = StreamKind::Audio;
    Create_Stream(Audio);
    Fill_Field_By_Name(Audio, 0, "Format", u"PCM");
    Fill_Field_By_Name(Audio, 0, "Codec", u"PCM");
    Fill_Field_By_Name(Audio, 0, "Codec/Family", u"PCM");
    Fill_Field_By_Name(Audio, 0, "MuxingMode", u"Blu-ray");
    Fill_Field_By_Name(Audio, 0, "BitRate_Mode", u"CBR");

    const M2ts_Assignment& assignment = M2ts_Assignments[Channel_Assignment & 15];
    const std::uint32_t rate = M2ts_Sampling_Rate(Sampling_Code);
    const std::uint32_t bits = M2ts_Bit_Depths[Bits_Code & 3];
    if (assignment.Channels != 0) {
        if (rate != 0) Fill_Field_By_Name_UInt32(Audio, 0, "SamplingRate", rate);
        if (bits != 0) Fill_Field_By_Name_UInt32(Audio, 0, "BitDepth", bits);
        Fill_Field_By_Name_UInt32(Audio, 0, "Channel(s)", assignment.Channels);
        Fill_Field_By_Name(Audio, 0, "ChannelPositions", assignment.Positions);
        Fill_Field_By_Name(Audio, 0, "ChannelPositions/String2", assignment.Positions_2);
        Fill_Field_By_Name(Audio, 0, "ChannelLayout", assignment.Layout);
        if (rate != 0 && bits != 0) {
            // An odd number of channels is stored with one more, silent.
            if (assignment.Channels % 2 == 1)
                Fill_Field_By_Name_UInt64(Audio, 0, "BitRate_Encoded",
                                          std::uint64_t{assignment.Channels + 1u} * bits * rate);
            Fill_Field_By_Name_UInt64(Audio, 0, "BitRate", std::uint64_t{bits} * rate * assignment.Channels);
        }
    }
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
