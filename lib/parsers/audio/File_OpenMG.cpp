// OpenMG: the "EA3" audio header.
#include "parsers/audio/File_OpenMG.h"

#include "parsers/shared/Tag_Parsers.h"

#include <cstring>
#include <string>

namespace orbicle {

namespace {

constexpr std::uint64_t OpenMG_Unknown_Bytes = 26;

const char* OpenMG_Codec_Name(std::uint8_t coded_id) {
    switch (coded_id) {
    case 0:
    case 1:
        return "Atrac3";
    case 3:
        return "MPEG Audio";
    case 4:
        return "PCM";
    case 5:
        return "WMA";
    default:
        return "";
    }
}

struct OpenMG_Channels {
    const char* Positions;
    const char* Layout;
};

constexpr OpenMG_Channels OpenMG_Channel_Table[8] = {
    {"", ""},
    {"Front: C", "C"},
    {"Front: L R", "L R"},
    {"Front: L R, Side: C", "L R S"},
    {"Front: L R, Back: L R", "L R BL BR"},
    {"Front: L C R, Side: L R, LFE", "L R C SL SR LFE"},
    {"Front: L C R, Side: L R, Back: C, LFE", "L R C SL SR BC LFE"},
    {"Front: L C R, Side: L R, Back: L R, LFE", "L R C SL SR BL BR LFE"}};

std::uint8_t OpenMG_Channel_Count(std::uint8_t code) {
    return static_cast<std::uint8_t>(code + (code > 4 ? 1 : 0));
}

} // namespace

File_OpenMG::File_OpenMG() {
    Parser_Label = "OpenMG";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
    Set_Trace_Layer(8);
    // The values are left with the container's origin: a stream's origin would make the finishing take every byte
    // read, the header included, for the stream size, and give one to a source of unknown size.
}

File_OpenMG::~File_OpenMG() = default;

std::uint32_t File_OpenMG::Get_Sampling_Rate(std::uint8_t code) {
    static constexpr std::uint32_t rates[8] = {32000, 44100, 44800, 88200, 96000, 0, 0, 0};
    return rates[code & 7];
}

void File_OpenMG::Parse_Whole_Buffer() {
    // Only the header is read.
    if (Source_Size != No_Value && Source_Size > Source_Offset + Buffer_Cursor && Trace_Active)
        Trace_Field_Add_String("Data", "(" + std::to_string(Source_Size - Source_Offset - Buffer_Cursor) + " bytes)");
    Request_Finish();
}

void File_OpenMG::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", vosk::WideString(u"OpenMG"));
    Prepare_Stream(StreamKind::Audio);
    Merge_Tag_Streams();
}

void File_OpenMG::Conclude_Streams() {
    Fill_Stream_Sizes();
}

bool File_OpenMG::Test_File_Header() {
    if (!Parse_Tags()) return false;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 3) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "EA3", 3) == 0) return true;
    Reject(nullptr);
    return false;
}

void File_OpenMG::Read_File_Header() {
    std::uint16_t size = 0, frame_size = 0;
    std::uint8_t coded_id = 0, rate_code = 0, channel_code = 0;
    bool joint_stereo = false;
    Skip_CharCode3("Code");
    Skip_UInt8("Flags");
    Read_UInt16_BE(size, "Size");
    Skip_Bytes(OpenMG_Unknown_Bytes, "Unknown");
    Read_UInt8(coded_id, "Coded ID");
    Trace_FieldInfo_Add_Text(OpenMG_Codec_Name(coded_id));
    if (coded_id <= 1) {
        Begin_BitReading();
        Skip_Bits_UInt8(7, "Unknown");
        Read_Bit_Flag(joint_stereo, "Joint Stereo");
        Read_Bits_UInt8(3, rate_code, "Sampling Rate");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(Get_Sampling_Rate(rate_code));
        Read_Bits_UInt8(3, channel_code, "Channels");
        if (Trace_Active) Trace_FieldInfo_Add_UInt8(OpenMG_Channel_Count(channel_code));
        Read_Bits_UInt16(10, frame_size, "Frame size");
        End_BitReading();
    }
    if (size > Element_Read_Offset) Skip_Bytes(size - Element_Read_Offset, "Unknown");
    if (!Is_Element_Usable() || Is_Accepted()) return;

    const StreamKind A = StreamKind::Audio;
    Accept(nullptr);
    Fill_Field_By_Name_Text(A, 0, "Format", OpenMG_Codec_Name(coded_id));
    Fill_Field_By_Name_Text(A, 0, "Encryption", coded_id == 1 ? "SDMI" : "");
    std::uint64_t stream_size = No_Value;
    const std::uint64_t header_end = Source_Offset + Buffer_Cursor + size;
    if (Source_Size != No_Value && Source_Size >= header_end) {
        stream_size = Source_Size - header_end;
        Fill_Field_By_Name_UInt64(A, 0, "StreamSize", stream_size);
    }
    if (coded_id > 1) return;

    const OpenMG_Channels& channels = OpenMG_Channel_Table[channel_code & 7];
    Fill_Field_By_Name_UInt8(A, 0, "Channel(s)", OpenMG_Channel_Count(channel_code));
    Fill_Field_By_Name_Text(A, 0, "ChannelPositions", channels.Positions);
    Fill_Field_By_Name_Text(A, 0, "ChannelLayout", channels.Layout);
    if (channel_code == 1 && joint_stereo)
        Fill_Field_By_Name(A, 0, "Format_Settings_Mode", vosk::WideString(u"Joint Stereo"));
    const std::uint32_t rate = Get_Sampling_Rate(rate_code);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate);
    const auto frame_bytes = static_cast<std::uint16_t>((frame_size + (coded_id == 1 ? 1 : 0)) * 8);
    const std::uint32_t bit_rate = (static_cast<std::uint32_t>(frame_bytes) * rate) >> 8;
    Fill_Field_By_Name_UInt32(A, 0, "BitRate", bit_rate);
    if (stream_size != No_Value && bit_rate != 0)
        Fill_Field_By_Name_UInt64(A, 0, "Duration", stream_size * 8000 / bit_rate);
}

} // namespace orbicle
