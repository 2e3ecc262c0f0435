// Musepack SV8: the packets of the stream up to the first audio packet.
#include "parsers/audio/File_MpcSv8.h"

#include "parsers/shared/Tag_Parsers.h"

#include <cstring>

namespace orbicle {

namespace {

// Steps through the packets that follow the "MPCK" magic, each with a two-letter key and a size of
// variable length. Read_File_Header accepts the file and creates the audio stream before any
// packet is read, so the packet handlers can fill it directly. Read_Element_Header frames each
// packet and Read_Element_Payload switches on its key; the stream header packet supplies rate,
// length and bit rate. The first audio packet ends the walk and starts the search for tags.
constexpr std::uint16_t MpcSv8_Sampling_Rates[4] = {44100, 48000, 37800, 32000};

// Puts the first letter in the high byte, the order Read_Element_Header relies on to split the key
// again: 'A', 'P' gives 0x4150. The casts to unsigned keep a negative char from spreading its sign
// bits over the key.
constexpr std::uint16_t MpcSv8_Key(char first, char second) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(first) << 8 | static_cast<std::uint8_t>(second));
}

constexpr std::uint16_t MpcSv8_Audio_Packet = MpcSv8_Key('A', 'P');
constexpr std::uint16_t MpcSv8_Chapter_Tag = MpcSv8_Key('C', 'T');
constexpr std::uint16_t MpcSv8_Encoder_Info = MpcSv8_Key('E', 'I');
constexpr std::uint16_t MpcSv8_Replay_Gain = MpcSv8_Key('R', 'G');
constexpr std::uint16_t MpcSv8_Stream_End = MpcSv8_Key('S', 'E');
constexpr std::uint16_t MpcSv8_Stream_Header = MpcSv8_Key('S', 'H');
constexpr std::uint16_t MpcSv8_Seek_Table_Offset = MpcSv8_Key('S', 'O');
constexpr std::uint16_t MpcSv8_Seek_Table = MpcSv8_Key('S', 'T');

// A replay gain in dB: the signed value in thousandths.
vosk::WideString MpcSv8_Gain_Text(std::uint16_t value) {
    vosk::WideString text;
    // Read as signed before scaling: 1500 gives "1.50 dB", while 64536 is -1000 and gives "-1.00
    // dB".
    text.Format_Float32(static_cast<std::int16_t>(value) / 1000.0F, 2);
    text += u" dB";
    return text;
}

} // namespace

File_MpcSv8::File_MpcSv8() {
    Parser_Label = "MpcSv8";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_MpcSv8::~File_MpcSv8() = default;

void File_MpcSv8::Parse_Whole_Buffer() {
    Parse_Tags_In_Buffer();
}

void File_MpcSv8::Conclude_Streams() {
    Fill_Stream_Sizes();
}

// Fewer than 4 bytes return false without a Reject, leaving the decision open; a different magic
// rejects.
bool File_MpcSv8::Test_File_Header() {
    if (Buffer_Length < 4) return false;
    if (std::memcmp(Buffer_Data, "MPCK", 4) == 0) return true;
    Reject("Musepack SV8");
    return false;
}

void File_MpcSv8::Read_File_Header() {
    Skip_CharCode4("Magic Number");
    if (!Is_Element_Usable()) return;
    const StreamKind A = StreamKind::Audio;
    Accept("MpcSv8");
    Prepare_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"Musepack SV8"));
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"SV8"));
}

// Runs the tag parser ahead of a packet header, so that tag bytes are not taken for a key and a
// size. A packet is read only when no tag is still in progress.
bool File_MpcSv8::Test_Element_Header() {
    return Parse_Tags() && !Is_Tag_Active();
}

void File_MpcSv8::Read_Element_Header() {
    std::uint16_t key = 0;
    std::uint64_t size = 0;
    Read_CharCode2(key, "Key");
    Read_VariableSize_UInt64(size, "Size");
    // The key's two letters, high byte first, with a closing zero to make a C string for the
    // trace.
    const char name[3] = {static_cast<char>(key >> 8), static_cast<char>(key & 0xFF), 0};
    Set_Header_Code_Named(key, name);
    if (!Is_Element_Usable()) return;
    // The size counts the header; an audio packet is passed as its header alone, the parse ending there.
    Set_Header_Size(key == MpcSv8_Audio_Packet ? Element_Read_Offset : size);
}

void File_MpcSv8::Read_Element_Payload() {
    const auto info = [this](const char* text) {
        if (Trace_Active && Trace_Level >= 1.0F) Trace_ElementInfo_Add_Text(text);
    };
    // Skips what the packet still holds and does nothing at its end; the comparison also keeps the
    // unsigned difference from wrapping.
    const auto skip_rest = [this](const char* name) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, name);
    };
    switch (Current_Element_Code) {
    case MpcSv8_Audio_Packet:
        info("Audio Packet");
        // No later packet is needed: the fields come from packets ahead of the audio, so the
        // parser goes straight to the tags.
        Finish_And_Search_Tags("MpcSv8");
        break;
    case MpcSv8_Stream_Header:
        info("Stream Header");
        Read_Stream_Header();
        break;
    case MpcSv8_Encoder_Info:
        info("Encoder Info");
        Begin_BitReading();
        // Seven bits and one bit fill a whole byte, so the version bytes after it are aligned.
        Skip_Bits_UInt8(7, "Quality");
        Skip_Bits_UInt8(1, "PNS");
        End_BitReading();
        Skip_UInt8("Major version");
        Skip_UInt8("Minor version");
        Skip_UInt8("Build");
        break;
    case MpcSv8_Replay_Gain: {
        info("Replay Gain");
        std::uint16_t title = 0, album = 0;
        Skip_UInt8("Version");
        Read_UInt16_LE(title, "Title gain");
        if (Trace_Active) Trace_FieldInfo_Add_WideString(MpcSv8_Gain_Text(title));
        Skip_UInt16_LE("Title peak");
        Read_UInt16_LE(album, "Album gain");
        if (Trace_Active) Trace_FieldInfo_Add_WideString(MpcSv8_Gain_Text(album));
        Skip_UInt16_LE("Album peak");
        break;
    }
    case MpcSv8_Seek_Table_Offset:
        info("Seek Table Offset");
        Skip_VariableSize_UInt64("Offset");
        break;
    case MpcSv8_Chapter_Tag:
        info("Chapter-Tag");
        skip_rest("Data");
        break;
    case MpcSv8_Stream_End:
        info("Stream End");
        skip_rest("Data");
        break;
    case MpcSv8_Seek_Table:
        info("Seek Table");
        skip_rest("Data");
        break;
    // A packet with an unlisted key is passed over by its size, and the walk goes on with the next
    // one.
    default:
        skip_rest("Data");
        break;
    }
}

// The sample count and the silence have variable lengths, so the later fields have no fixed offset
// and must be reached by reading in order.
void File_MpcSv8::Read_Stream_Header() {
    std::uint64_t samples = 0;
    std::uint8_t frequency = 0;
    Skip_UInt32_BE("CRC32");
    Skip_UInt8("Version");
    Read_VariableSize_UInt64(samples, "Sample count");
    Skip_VariableSize_UInt64("Beginning silence");
    Begin_BitReading();
    Read_Bits_UInt8(3, frequency, "Sample frequency");
    // Three bits can hold 0 to 7 but the table has 4 rates, so 4 to 7 must be stopped before the
    // lookup. Bit reading is closed on this path as well.
    if (frequency >= 4) {
        Mark_Data_Untrusted("Invalid sample frequency");
        End_BitReading();
        return;
    }
    const std::uint16_t rate = MpcSv8_Sampling_Rates[frequency];
    Trace_FieldInfo_Add_UInt16(rate);
    // With the 3 bits of the frequency, these fields make 16 bits and end on a byte boundary.
    Skip_Bits_UInt8(5, "Max used bands");
    Skip_Bits_UInt8(4, "Channel count");
    Skip_Bits_UInt8(1, "Mid side stereo used");
    Skip_Bits_UInt8(3, "Audio block frames");
    End_BitReading();
    if (!Is_Element_Usable()) return;

    const StreamKind A = StreamKind::Audio;
    Fill_Field_By_Name_UInt16(A, 0, "SamplingRate", rate);
    // A count of 0 leaves out length and bit rate, and it would be a divisor below; the sampling
    // rate is still given.
    if (samples != 0) {
        Fill_Field_By_Name_UInt64(A, 0, "SamplingCount", samples);
        // The count may use all 64 bits, so the product is formed in 128 bits. 441000 samples at
        // 44100 Hz give 10000 ms.
        Fill_Field_By_Name_UInt64(A, 0, "Duration",
                                  static_cast<std::uint64_t>(static_cast<unsigned __int128>(samples) * 1000 / rate));
        // The rate is an average over the whole file, headers and tags included: 200000 bytes for
        // 441000 samples at 44100 Hz give 160000 bit/s.
        if (Source_Size != No_Value)
            Fill_Field_By_Name_UInt64(
                A, 0, "BitRate",
                static_cast<std::uint64_t>(static_cast<unsigned __int128>(rate) * Source_Size * 8 / samples));
    }
    Fill_Field_By_Name_UInt8(A, 0, "BitDepth", 16);
}

} // namespace orbicle
