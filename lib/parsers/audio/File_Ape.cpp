// Monkey's Audio: the file header of the layout before version 3.98 and of the descriptor layout from 3.98 on.
#include "parsers/audio/File_Ape.h"

#include "parsers/shared/Tag_Parsers.h"

#include <cstring>

namespace orbicle {

namespace {

// Reads one of two header layouts into a common set of variables, then derives length, duration
// and uncompressed size from them in one shared path. The version comes right after the identifier
// and selects the layout, so both must be read before anything else. Test_File_Header looks for
// the mark only after Parse_Tags has succeeded, at the cursor this leaves. Read_File_Header
// accepts the file only when the values make sense, and calls the tag search last, with all fields
// filled.
constexpr std::uint16_t Ape_Descriptor_Layout_Version = 3980;
constexpr std::uint32_t Ape_Float_Identifier = 0x4D414346; // "MACF"
constexpr std::uint16_t Ape_Flag_8_Bit = 0x01;
constexpr std::uint16_t Ape_Flag_24_Bit = 0x08;
constexpr std::uint16_t Ape_Flag_No_Wav_Header = 0x20;
constexpr std::uint64_t Ape_Wav_Header_Size = 44;

// Matches exact levels only. Another level gives an empty text rather than null, as the callers
// pass the result on without a test.
const char* Ape_Compression_Level_Name(std::uint16_t level) {
    switch (level) {
    case 1000:
        return "Fast";
    case 2000:
        return "Normal";
    case 3000:
        return "High";
    case 4000:
        return "Extra-high";
    case 5000:
        return "Insane";
    default:
        return "";
    }
}

// Blocks per frame of the old layout, which does not store them: they grew with the encoder versions.
std::uint32_t Ape_Old_Blocks_Per_Frame(std::uint16_t version, std::uint16_t level) {
    // The tests run from the newest version down, and each relies on the ones before having
    // failed. Version 3850 gives 73728 at level 4000 but 9216 at level 2000.
    if (version >= 3950) return 294912;
    if (version >= 3900) return 73728;
    if (version >= 3800 && level == 4000) return 73728;
    return 9216;
}

} // namespace

// The object is parser and tag mix-in at once, so the mix-in gets the object itself as its host,
// along with the function that makes the tag parsers.
File_Ape::File_Ape() {
    Parser_Label = "APE";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_Ape::~File_Ape() = default;

void File_Ape::Parse_Whole_Buffer() {
    Parse_Tags_In_Buffer();
}

void File_Ape::Conclude_Streams() {
    Conclude_Ape_Compression(*this, *this, *this);
}

bool File_Ape::Test_File_Header() {
    if (!Parse_Tags()) return false;
    // The cursor is compared with the length first, because the unsigned subtraction would wrap if
    // the cursor lay past the end.
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    const std::uint8_t* at = Buffer_Data + Buffer_Cursor;
    if (std::memcmp(at, "MAC", 3) == 0 && (at[3] == ' ' || at[3] == 'F')) return true;
    Reject("APE");
    return false;
}

void File_Ape::Read_File_Header() {
    std::uint32_t identifier = 0, blocks_per_frame = 0, final_frame_blocks = 0, total_frames = 0, rate = 0;
    std::uint16_t version = 0, level = 0, flags = 0, bits = 0, channels = 0;
    Read_CharCode4(identifier, "Identifier");
    Read_UInt16_LE(version, "Version");
    if (version >= Ape_Descriptor_Layout_Version) {
        // These fields are not used, but each must be passed over at its exact width, or the
        // values after them would be read from the wrong place.
        Skip_UInt16_LE("Version_High");
        Skip_UInt32_LE("DescriptorBytes");
        Skip_UInt32_LE("HeaderBytes");
        Skip_UInt32_LE("SeekTableBytes");
        Skip_UInt32_LE("WavHeaderDataBytes");
        Skip_UInt32_LE("APEFrameDataBytes");
        Skip_UInt32_LE("APEFrameDataBytesHigh");
        Skip_UInt32_LE("WavTerminatingDataBytes");
        Skip_UInt128_LE("FileMD5");
        Read_UInt16_LE(level, "CompressionLevel");
        Trace_FieldInfo_Add_Text(Ape_Compression_Level_Name(level));
        Read_UInt16_LE(flags, "FormatFlags");
        Read_UInt32_LE(blocks_per_frame, "BlocksPerFrame");
        Read_UInt32_LE(final_frame_blocks, "FinalFrameBlocks");
        Read_UInt32_LE(total_frames, "TotalFrames");
        Read_UInt16_LE(bits, "BitsPerSample");
        Read_UInt16_LE(channels, "Channels");
        Read_UInt32_LE(rate, "SampleRate");
    } else {
        std::uint32_t seek_elements = 0;
        Read_UInt16_LE(level, "CompressionLevel");
        Trace_FieldInfo_Add_Text(Ape_Compression_Level_Name(level));
        Read_UInt16_LE(flags, "FormatFlags");
        Read_UInt16_LE(channels, "Channels");
        Read_UInt32_LE(rate, "SampleRate");
        Skip_UInt32_LE("WavHeaderDataBytes");
        Skip_UInt32_LE("WavTerminatingBytes");
        Read_UInt32_LE(total_frames, "TotalFrames");
        Read_UInt32_LE(final_frame_blocks, "FinalFrameSamples");
        Skip_UInt32_LE("PeakLevel");
        Read_UInt32_LE(seek_elements, "SeekElements");
        // The flag says that no WAV header is stored; without it, 44 bytes stand between the fixed
        // fields and the seek table.
        if (!(flags & Ape_Flag_No_Wav_Header)) Skip_Bytes(Ape_Wav_Header_Size, "RIFF header");
        // The seek table is only passed over: a table larger than the bytes at hand is not waited for, so that a
        // forged count does not hold the whole file in memory.
        const std::uint64_t table = 4 * static_cast<std::uint64_t>(seek_elements);
        // Taken after the WAV header is skipped, so that it counts only the bytes available to the
        // table.
        const std::uint64_t held = Getter_Bytes_Left();
        if (Is_Element_Usable()) Skip_Bytes(table < held ? table : held, "Seek table");
        // This layout has no sample size field, so the flags decide, the 8-bit flag first: 0x01
        // gives 8, 0x28 gives 24, and 0x20 gives 16.
        bits = (flags & Ape_Flag_8_Bit) ? 8 : (flags & Ape_Flag_24_Bit) ? 24 : 16;
        blocks_per_frame = Ape_Old_Blocks_Per_Frame(version, level);
    }
    if (!Is_Element_Usable()) return;

    // All frames but the last are full. With 10 frames of 73728 blocks and 1000 blocks in the
    // last, the length is 9 * 73728 + 1000 = 664552.
    const std::uint32_t samples = (total_frames - 1) * blocks_per_frame + final_frame_blocks;
    // The rate is a divisor below, and a zero in any of the others would leave an empty stream, so
    // the file is rejected before it is accepted.
    if (samples == 0 || rate == 0 || channels == 0 || bits == 0) {
        Reject("APE");
        return;
    }
    Accept("APE");
    Merge_Tag_Streams();
    Stream_Duration_Ms = static_cast<std::uint64_t>(samples) * 1000 / rate;
    // For 664552 samples of 16 bits in 2 channels this gives 2 * 2 * 664552 = 2658208 bytes.
    Uncompressed_Bytes = static_cast<std::uint64_t>(bits / 8) * channels * samples;

    const StreamKind A = StreamKind::Audio;
    Prepare_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"Monkey's Audio"));
    // Version 3990 is shown as 3.99, for the file as a whole and again for the audio stream.
    Fill_Field_By_Name_Float32(StreamKind::General, 0, "Format_Version", version / 1000.0F, 3);
    Fill_Field_By_Name_Float32(A, 0, "Format_Version", version / 1000.0F, 3);
    if (identifier == Ape_Float_Identifier) Fill_Field_By_Name(A, 0, "Format_Profile", vosk::WideString(u"Float"));
    Fill_Field_By_Name_Text(A, 0, "Encoded_Library_Settings", Ape_Compression_Level_Name(level));
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"APE"));
    Fill_Field_By_Name_UInt16(A, 0, "BitDepth", bits);
    Fill_Field_By_Name_UInt16(A, 0, "Channel(s)", channels);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate);
    Fill_Field_By_Name_UInt64(A, 0, "Duration", Stream_Duration_Ms);
    Finish_And_Search_Tags("APE");
}

} // namespace orbicle
