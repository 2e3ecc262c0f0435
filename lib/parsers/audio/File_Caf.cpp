// CAF: the chunk walk and the chunks that describe the audio.
#include "parsers/audio/File_Caf.h"

#include "config/Global_Config.h"
#include "parsers/audio/Audio_Chunks.h"
#include "parsers/shared/Chan_Layout_Tag_Names.h"

#include "Byte_Order.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace orbicle {

namespace {

using vosk::Four_CC;

constexpr std::uint64_t Caf_Chunk_Header_Size = 12;
constexpr std::uint64_t Caf_Alac_Config_Size = 24;
constexpr std::uint64_t Caf_Chan_Box_Size = 24;
// The wrapped ALAC cookie: a 12-byte "frma" atom naming "alac", then the 12-byte header of an "alac" atom.
constexpr std::uint8_t Caf_Alac_Wrapper[16] = {0, 0, 0, 0x0C, 'f', 'r', 'm', 'a', 'a', 'l', 'a', 'c', 0, 0, 0, 0};
// A FLAC frame holds at most 65535 samples (its 16-bit block size): a packet of more is no packet.
constexpr std::uint32_t Caf_Flac_Largest_Block = 65535;

// The most frames one packet of the format can hold; 0 when the format sets no bound.
std::uint32_t Largest_Frames_Per_Packet(std::uint32_t format) {
    return format == Four_CC("flac") ? Caf_Flac_Largest_Block : 0;
}

} // namespace

File_Caf::File_Caf() {
    Parser_Label = "CAF";
    // Chunks are held whole only up to 16 MiB (Hold_Whole_Chunk); the audio data is skipped without being held.
    Payload_Must_Be_Whole = false;
}

bool File_Caf::Test_File_Header() {
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    if (held < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "caff", 4) != 0) {
        Reject_Parser();
        return false;
    }
    return held >= 8;
}

void File_Caf::Read_File_Header() {
    std::uint16_t version = 0;
    Skip_CharCode4("FileType");
    Read_UInt16_BE(version, "FileVersion");
    Skip_UInt16_BE("FileFlags");
    if (!Is_Element_Usable()) return;
    Accept_Parser();
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"CAF");
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Version",
                       vosk::WideString(u"Version ") + vosk::WideString().Format_Int64u(version));
    Create_Stream(StreamKind::Audio);
    if (version != 1) Run_Finishing();
}

void File_Caf::Read_Element_Header() {
    const std::uint64_t chunk_start = Source_Offset + Buffer_Cursor;
    std::uint32_t type = 0;
    std::uint64_t size = 0;
    Read_CharCode4(type, "ChunkType");
    Read_UInt64_BE(size, "ChunkSize");
    if (!Is_Element_Usable()) return;
    if (Source_Size != No_Value) {
        const std::uint64_t room =
            Source_Size > chunk_start + Caf_Chunk_Header_Size ? Source_Size - chunk_start - Caf_Chunk_Header_Size : 0;
        // All ones: an audio data chunk that runs to the end of the file (the format's rule for its last chunk).
        // Any other size past the end of the file is cut there.
        if (size > room) size = room;
    }
    Set_Header_Code_Named_Wide(type, vosk::WideString().Format_Code4(type));
    Set_Header_Size(size > No_Value - Caf_Chunk_Header_Size ? No_Value : Caf_Chunk_Header_Size + size);
}

void File_Caf::Read_Element_Payload() {
    const std::uint64_t code = Current_Element_Code;
    if (code == Four_CC("data")) {
        Label_Element("Audio Data");
        Read_Audio_Data();
        return;
    }
    switch (code) {
    case Four_CC("desc"):
        Label_Element("Audio Description");
        break;
    case Four_CC("free"):
        Label_Element("Free");
        break;
    case Four_CC("info"):
        Label_Element("Information");
        break;
    case Four_CC("kuki"):
        Label_Element("Magic Cookie");
        break;
    case Four_CC("pakt"):
        Label_Element("Packet Table");
        break;
    case Four_CC("uuid"):
        Label_Element("User-Defined Chunk");
        break;
    default:
        break;
    }
    if (!Hold_Whole_Chunk(*this)) return;
    switch (code) {
    case Four_CC("desc"):
        Read_Audio_Description();
        break;
    case Four_CC("free"):
        Skip_Bytes(Element_Data_Size, "Junk");
        break;
    case Four_CC("info"):
        Read_Information();
        break;
    case Four_CC("kuki"):
        Read_Magic_Cookie();
        break;
    case Four_CC("pakt"):
        Read_Packet_Table();
        break;
    case Four_CC("uuid"):
        Skip_Uuid("UUID");
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        break;
    default:
        Skip_Bytes(Element_Data_Size, "Data");
        break;
    }
}

void File_Caf::Read_Audio_Data() {
    constexpr StreamKind A = StreamKind::Audio;
    const std::uint64_t end = Element_Stack[Element_Depth].End_Offset;
    if (end == No_Value) {
        // A data chunk that runs to the end of a source of unknown size: nothing follows it.
        Skip_Bytes(Element_Data_Size, "Data");
        Run_Finishing();
        return;
    }
    const std::uint64_t size = Chunk_Payload_Size(*this);
    Skip_Bytes(size, "Data");
    const bool source_timing = !Query_Field_By_Name_Ref(A, 0, "Source_Duration").empty();
    Fill_Field_By_Name_UInt64(A, 0, source_timing ? "Source_StreamSize" : "StreamSize", size, 10, true);
    const std::uint64_t bit_rate = Query_Field_By_Name(A, 0, "BitRate").Parse_Int64u();
    if (bit_rate != 0 && size != 0 && !source_timing && Query_Field_By_Name_Ref(A, 0, "Duration").empty()) {
        // size x 8000 / bit rate without overflow.
        const std::uint64_t duration = size / bit_rate * 8000 + size % bit_rate * 8000 / bit_rate;
        Fill_Field_By_Name_UInt64(A, 0, "Duration", duration);
    }
}

void File_Caf::Read_Audio_Description() {
    double rate = 0;
    std::uint32_t format = 0, bytes_per_packet = 0, frames_per_packet = 0, channels = 0, bits = 0;
    Read_Float64_BE(rate, "SampleRate");
    Read_CharCode4(format, "FormatID");
    Skip_UInt32_BE("FormatFlags");
    Read_UInt32_BE(bytes_per_packet, "BytesPerPacket");
    Read_UInt32_BE(frames_per_packet, "FramesPerPacket");
    Read_UInt32_BE(channels, "ChannelsPerFrame");
    Read_UInt32_BE(bits, "BitsPerChannel");
    if (!Is_Element_Usable()) return;
    // Writers that fill the field from a signed frame size leave a negative one, or one larger than the format's
    // largest frame (ffmpeg's FLAC): no constant number of frames per packet.
    Format_Id = format;
    const std::uint32_t largest = Largest_Frames_Per_Packet(format);
    Frames_Per_Packet =
        static_cast<std::int32_t>(frames_per_packet) < 0 || (largest != 0 && frames_per_packet > largest)
            ? 0
            : frames_per_packet;
    if (!std::isfinite(rate) || rate < 0) rate = 0; // not a rate: nothing is derived from it
    constexpr StreamKind A = StreamKind::Audio;
    // Whole rates are written without decimals.
    const auto decimals = [](double value) -> std::uint8_t { return value == std::floor(value) ? 0 : 3; };
    if (rate != 0) Fill_Field_By_Name_Float(A, 0, "SamplingRate", rate, decimals(rate));
    Apply_CodecID_Table(vosk::WideString().Format_Code4(format), A, 0, Global_Config::Container_Mpeg4);
    if (channels != 0) Fill_Field_By_Name_UInt32(A, 0, "Channel(s)", channels);
    if (bits != 0) Fill_Field_By_Name_UInt32(A, 0, "BitDepth", bits);
    if (bytes_per_packet != 0 && rate != 0 && Frames_Per_Packet != 0) {
        const double bit_rate = bytes_per_packet * rate * 8 / Frames_Per_Packet;
        Fill_Field_By_Name_Float(A, 0, "BitRate", bit_rate, decimals(bit_rate));
    }
}

void File_Caf::Read_Information() {
    if (Element_Data_Size < 4) return;
    std::uint32_t entries = 0;
    Read_UInt32_BE(entries, "NumEntries");
    std::map<std::string, vosk::WideString> values;
    while (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) {
        vosk::WideString key, value;
        Read_Text_UTF8(Count_Bytes_Before_Nul(Element_Data_Size - Element_Read_Offset), key, "Key");
        Skip_UInt8("Zero");
        Read_Text_UTF8(Count_Bytes_Before_Nul(Element_Data_Size - Element_Read_Offset), value, "Value");
        if (Element_Read_Offset < Element_Data_Size) Skip_UInt8("Zero");
        if (!Is_Element_Usable()) break;
        values[key.Encode_Utf8()] = value;
    }
    // Keys that repeat, or entries missing, leave the count unmatched: nothing is trusted.
    if (values.size() != entries) return;
    for (const auto& [key, value] : values)
        if (!key.empty()) Fill_Field_By_Name(StreamKind::General, 0, key.c_str(), value);
}

void File_Caf::Read_Magic_Cookie() {
    if (Element_Data_Size >= 2 * Caf_Alac_Config_Size && std::memcmp(Getter_Position(), Caf_Alac_Wrapper, 12) == 0 &&
        std::memcmp(Getter_Position() + 16, "alac", 4) == 0) {
        // The wrapped form of the ALAC configuration that common muxers write.
        Push_Element_Named("frma");
        Skip_UInt32_BE("Size");
        Skip_CharCode4("Type");
        Skip_CharCode4("Format");
        Pop_Element();
        Push_Element_Named("alac");
        Skip_UInt32_BE("Size");
        Skip_CharCode4("Type");
        Skip_UInt32_BE("Version and flags");
        Pop_Element();
    }
    std::uint32_t average_bit_rate = 0, rate = 0, layout_tag = 0;
    std::uint8_t bit_depth = 0, channels = 0;
    Skip_UInt32_BE("frameLength");
    Skip_UInt8("compatibleVersion (0)");
    Read_UInt8(bit_depth, "bitDepth");
    Skip_UInt8("pb");
    Skip_UInt8("mb");
    Skip_UInt8("kb");
    Read_UInt8(channels, "numChannels");
    Skip_UInt16_BE("maxRun");
    Skip_UInt32_BE("maxFrameBytes");
    Read_UInt32_BE(average_bit_rate, "avgBitRate");
    Read_UInt32_BE(rate, "sampleRate");
    if (Is_Element_Usable() && Element_Data_Size - Element_Read_Offset >= Caf_Chan_Box_Size) {
        const std::uint8_t* box = Getter_Position();
        if (vosk::Read_UInt32_BE(box) > 23 && std::memcmp(box + 4, "chan", 4) == 0) {
            Push_Element_Named("chan");
            Skip_UInt32_BE("channelLayoutInfoSize");
            Skip_CharCode4("channelLayoutInfoID");
            Skip_UInt32_BE("versionFlags");
            Read_UInt32_BE(layout_tag, "channelLayoutTag");
            Skip_UInt32_BE("reserved1");
            Skip_UInt32_BE("reserved2");
            Pop_Element();
        }
    }
    if (Element_Read_Offset != Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;

    constexpr StreamKind A = StreamKind::Audio;
    if (bit_depth != 0) Fill_Field_By_Name_UInt8(A, 0, "BitDepth", bit_depth, 10, true);
    if (channels != 0) Fill_Field_By_Name_UInt8(A, 0, "Channel(s)", channels, 10, true);
    if (average_bit_rate != 0) Fill_Field_By_Name_UInt32(A, 0, "BitRate_Nominal", average_bit_rate, 10, true);
    if (rate != 0) Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate, 10, true);
    if (layout_tag >= 0x10001 && Last_Stream_Position != No_Value) {
        const std::uint16_t layout = static_cast<std::uint16_t>(layout_tag >> 16);
        Fill_Field_By_Name_Text(Last_Stream_Kind, Last_Stream_Position, "ChannelPositions",
                                Get_Chan_Layout_Tag_Positions(layout), No_Value, true, true);
        Fill_Field_By_Name_Text(Last_Stream_Kind, Last_Stream_Position, "ChannelLayout",
                                Get_Chan_Layout_Tag_Layout(layout), No_Value, true, true);
    }
}

void File_Caf::Read_Packet_Table() {
    std::uint64_t packets = 0, valid_frames = 0;
    std::uint32_t priming = 0, remainder = 0;
    Read_UInt64_BE(packets, "NumberPackets");
    Read_UInt64_BE(valid_frames, "NumberValidFrames");
    Read_UInt32_BE(priming, "PrimingFrames");
    Read_UInt32_BE(remainder, "RemainderFrames");
    Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Packet sizes");
    if (!Is_Element_Usable()) return;
    // The four counts are signed: a negative one (as some writers leave a count they did not know) is no count.
    const bool packets_known = static_cast<std::int64_t>(packets) >= 0;
    if (static_cast<std::int64_t>(valid_frames) < 0) valid_frames = 0;
    if (static_cast<std::int32_t>(priming) < 0) priming = 0;
    if (static_cast<std::int32_t>(remainder) < 0) remainder = 0;
    constexpr StreamKind A = StreamKind::Audio;
    if (packets_known) Fill_Field_By_Name_UInt64(A, 0, "FrameCount", packets, 10, true);
    const double rate = Query_Field_By_Name(A, 0, "SamplingRate").Parse_Float64();
    if (rate <= 0) return; // nothing is timed without a sampling rate
    // A constant number of frames per packet bounds the valid frames: more than the packets hold is no count.
    const bool per_packet = packets_known && Frames_Per_Packet != 0 && packets <= No_Value / Frames_Per_Packet;
    if (per_packet && valid_frames > packets * Frames_Per_Packet) valid_frames = 0;
    // Nor more than the packets can hold at the format's largest frame.
    const std::uint64_t largest = Largest_Frames_Per_Packet(Format_Id);
    if (largest != 0 && packets_known && packets <= No_Value / largest && valid_frames > packets * largest)
        valid_frames = 0;
    // A table that counts no valid frame (as some writers leave it) times nothing: the packets of a constant
    // number of frames do.
    if (valid_frames == 0 && per_packet) valid_frames = packets * Frames_Per_Packet;
    if (valid_frames != 0) {
        Fill_Field_By_Name_UInt64(A, 0, "SamplingCount", valid_frames, 10, true);
        Fill_Field_By_Name_Float(A, 0, "Duration", static_cast<double>(valid_frames) / rate * 1000, 0, true);
        if (priming != 0 && remainder != 0)
            Fill_Field_By_Name_Float(A, 0, "Source_Duration",
                                     (static_cast<double>(valid_frames) + priming + remainder) / rate * 1000, 0, true);
    }
    Fill_Field_By_Name_Float(A, 0, "Delay", priming / rate * 1000, 0, true);
}

} // namespace orbicle
