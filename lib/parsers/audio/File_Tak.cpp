// TAK: the metadata blocks, each a one-byte type and a 24-bit length.
#include "parsers/audio/File_Tak.h"

#include "parsers/shared/Stream_Parsers.h"
#include "parsers/shared/Tag_Parsers.h"

#include <cstring>
#include <string>

namespace orbicle {

namespace {

constexpr const char* Tak_Block_Names[6] = {"ENDOFMETADATA", "STREAMINFO",  "SEEKTABLE",
                                            "WAVEMETADATA",  "ENCODERINFO", "PADDING"};
// Indexed by the 2-bit sample size code; the 0 of code 3 means that no bit depth is reported.
constexpr std::uint8_t Tak_Bit_Depths[4] = {8, 16, 24, 0};
constexpr std::uint64_t Tak_Seekpoint_Size = 5;

} // namespace

File_Tak::File_Tak() {
    Parser_Label = "TAK";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_Tak::~File_Tak() = default;

void File_Tak::Parse_Whole_Buffer() {
    Parse_Tags_In_Buffer();
}

// Runs when the trailing tags have been measured, since their size has to come off the audio.
void File_Tak::Conclude_Streams() {
    // The comparisons keep both unsigned subtractions from wrapping. Example: a 1000000-byte file
    // with 128 bytes of trailing tags and audio from offset 5000 gives 994872 bytes.
    if (Audio_Start != No_Value && Source_Size != No_Value && Source_Size >= Trailing_Tags_Bytes &&
        Source_Size - Trailing_Tags_Bytes >= Audio_Start)
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "StreamSize", Source_Size - Trailing_Tags_Bytes - Audio_Start);
    Fill_Stream_Sizes();
}

// Tags before the audio are passed first, so the signature is compared at the cursor they leave.
// Too few bytes return false without rejecting, unlike a signature that differs.
bool File_Tak::Test_File_Header() {
    if (!Parse_Tags()) return false;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "tBaK", 4) == 0) return true;
    Reject("TAK");
    return false;
}

void File_Tak::Read_File_Header() {
    Skip_CharCode4("Signature");
}

// A block header is one type byte and a 3-byte length. With fewer than 4 bytes at hand the element
// is marked as waiting before anything is read.
void File_Tak::Read_Element_Header() {
    if (Getter_Bytes_Left() < 4) {
        Mark_Element_Waiting();
        return;
    }
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    Read_UInt8(type, "Block Type");
    Read_UInt24_LE(length, "Block Length");
    Set_Header_Code_Named_Wide(type, vosk::WideString().Format_Hex2(type));
    // The length field leaves out the header itself: a block of length 13 makes an element of 17
    // bytes.
    Set_Header_Size(4 + static_cast<std::uint64_t>(length));
}

// Dispatches on the block type. Type 0 ends the walk through the metadata; an unknown type is
// skipped by its length, so the blocks after it are still reached.
void File_Tak::Read_Element_Payload() {
    const std::uint64_t type = Current_Element_Code;
    // The comparison also keeps an unknown type from indexing past the six names.
    if (type < 6 && Trace_Active) Trace_ElementInfo_Add_Text(Tak_Block_Names[type]);
    switch (type) {
    case 0: {
        // The audio runs from here to the end tags, which are known once they have been searched.
        Fill_Field_By_Name_UInt8(StreamKind::General, 0, "StreamSize", 0, 10, true);
        // The cursor stands on the payload here, so adding the payload size gives the file offset
        // just after this block. Conclude_Streams measures the audio from it.
        Audio_Start = Source_Offset + Buffer_Cursor + Element_Data_Size;
        Finish_And_Search_Tags("TAK");
        break;
    }
    case 1:
        Read_Stream_Info();
        break;
    case 2:
        Read_Seek_Table();
        break;
    case 3:
        Read_Wave_Metadata();
        break;
    case 4:
        Read_Encoder_Info();
        break;
    default:
        if (Element_Read_Offset < Element_Data_Size)
            Skip_Bytes(Element_Data_Size - Element_Read_Offset, type == 5 ? "Padding" : "Data");
        break;
    }
}

// Reads the stream description and accepts the file. The fields do not follow byte boundaries: the
// sample count and the rate share bytes with neighbouring fields and are put together from parts.
void File_Tak::Read_Stream_Info() {
    std::uint8_t samples_low = 0, channels = 0, sample_size = 0;
    std::uint32_t samples_high = 0, rate_field = 0;
    Skip_UInt8("unknown");
    Begin_BitReading();
    Read_Bits_UInt8(2, samples_low, "num_samples (lo)");
    Skip_Bits_UInt8(3, "framesizecode");
    Skip_Bits_UInt8(2, "unknown");
    End_BitReading();
    Read_UInt32_LE(samples_high, "num_samples (hi)");
    // The two low bits come from the preceding bit field. Example: high 110250 and low 1 give
    // 110250 * 4 + 1 = 441001 samples; the cast keeps the product from overflowing 32 bits.
    const std::uint64_t samples = static_cast<std::uint64_t>(samples_high) * 4 | samples_low;
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(samples) + " samples");
    Read_UInt24_LE(rate_field, "samplerate");
    // The low 4 bits of the field are not part of the rate, which is stored as an offset from
    // 6000. Example: 609600 / 16 + 6000 = 44100 Hz.
    const std::uint32_t rate = rate_field / 16 + 6000;
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(rate) + " Hz");
    Begin_BitReading();
    Skip_Bits_UInt8(4, "unknown");
    Read_Bits_UInt8(1, channels, "channels");
    Trace_FieldInfo_Add_Text(channels ? "Stereo" : "Mono");
    Read_Bits_UInt8(2, sample_size, "samplesize");
    const std::uint8_t bit_depth = Tak_Bit_Depths[sample_size & 3];
    if (Trace_Active && bit_depth != 0) Trace_FieldInfo_Add_String(std::to_string(bit_depth) + " bits");
    Skip_Bits_UInt8(1, "unknown");
    End_BitReading();
    Skip_UInt24_LE("crc");
    // A zero field would still come out as 6000 Hz, so the raw field is tested and not the
    // computed rate.
    if (!Is_Element_Usable() || rate_field == 0) return;

    const StreamKind A = StreamKind::Audio;
    Accept("TAK");
    Prepare_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"TAK"));
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"TAK"));
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate);
    Fill_Field_By_Name_UInt8(A, 0, "Channel(s)", channels ? 2 : 1);
    if (bit_depth != 0) Fill_Field_By_Name_UInt8(A, 0, "BitDepth", bit_depth);
    // The rate is at least 6000, so this cannot divide by zero. 441001 samples at 44100 Hz give
    // 10000 ms, rounded down.
    Fill_Field_By_Name_UInt64(A, 0, "Duration", samples * 1000 / rate);
}

void File_Tak::Read_Seek_Table() {
    std::uint16_t count = 0;
    Read_UInt16_LE(count, "num_seekpoints");
    Skip_UInt8("unknown");
    Skip_UInt8("seek interval");
    // A count larger than the block holds is lowered to what it holds (and reported).
    std::uint64_t points = count;
    const std::uint64_t left = Getter_Bytes_Left();
    // The 3 bytes held back are the checksum after the points. Example: 53 bytes left hold (53 -
    // 3) / 5 = 10 points, and a larger count is lowered to that.
    Clamp_Count_To_Element(points, left > 3 ? left - 3 : 0, Tak_Seekpoint_Size, "num_seekpoints");
    Push_Element_Named("seekpoints");
    for (std::uint64_t k = 0; k < points; ++k)
        Skip_Bytes(Tak_Seekpoint_Size, "seekpoint");
    Pop_Element();
    Skip_UInt24_LE("crc");
}

void File_Tak::Read_Wave_Metadata() {
    std::uint32_t header_length = 0, footer_length = 0;
    Read_UInt24_LE(header_length, "HeaderLength");
    Read_UInt24_LE(footer_length, "FooterLength");
    // Both lengths must have been read before they are used to feed the sub-parser and to skip.
    if (!Is_Element_Usable()) return;
    // The header of the WAV file that was encoded is shown in the trace; nothing of it reaches the streams.
    std::unique_ptr<File__Analyze> riff = Make_Riff_Parser();
    if (riff) {
        Start_Sub_Parser(riff.get());
        // The sub-parser reads the header in place and does not move this parser's position, hence
        // the skip below. A header longer than the rest of the block is not fed.
        if (header_length <= Getter_Bytes_Left()) Feed_Sub_Parser(riff.get(), Getter_Position(), header_length);
    }
    Skip_Bytes(header_length, "Wave header");
    if (footer_length != 0) Skip_Bytes(footer_length, "Wave footer");
    Skip_UInt24_LE("crc");
}

// The version bytes are stored lowest part first: 3, 3, 2 reads as "2.3.3". The fields go to audio
// stream 0, which Read_Stream_Info prepares.
void File_Tak::Read_Encoder_Info() {
    std::uint8_t revision = 0, minor = 0, major = 0, preset_high = 0, preset_low = 0;
    Read_UInt8(revision, "Revision");
    Read_UInt8(minor, "Minor");
    Read_UInt8(major, "Major");
    Begin_BitReading();
    Read_Bits_UInt8(4, preset_high, "Preset (hi)");
    Read_Bits_UInt8(4, preset_low, "Preset (lo)");
    End_BitReading();
    if (!Is_Element_Usable()) return;

    const std::string version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
    std::string settings = "-p" + std::to_string(preset_low);
    // The high half of the preset byte is a variant of the preset. With a low half of 2, variant 0
    // gives "-p2", 1 gives "-p2e", 2 gives "-p2m" and 10 gives "-p2-A".
    if (preset_high == 1) {
        settings += 'e';
    } else if (preset_high == 2) {
        settings += 'm';
    } else if (preset_high >= 3) {
        settings += '-';
        settings += "0123456789ABCDEF"[preset_high & 15];
    }
    const StreamKind A = StreamKind::Audio;
    Fill_Field_By_Name(A, 0, "Encoded_Library", vosk::WideString(u"TAK"));
    Fill_Field_By_Name_String(A, 0, "Encoded_Library/String", "TAK " + version);
    Fill_Field_By_Name(A, 0, "Encoded_Library_Name", vosk::WideString(u"TAK"));
    Fill_Field_By_Name_String(A, 0, "Encoded_Library_Version", version);
    Fill_Field_By_Name_String(A, 0, "Encoded_Library_Settings", settings);
}

} // namespace orbicle
