// MPEG-4 ALS: the header of the stand-alone file form (ISO/IEC 14496-3, 11.2, ALSSpecificConfig), big-endian.
#include "parsers/audio/File_Als.h"

#include "parsers/shared/Tag_Parsers.h"

#include <cstring>
#include <string>

namespace orbicle {

// Once Parse_Tags has dealt with the tags in front, checks the four-byte mark at the cursor, reads
// the fixed header and fills one audio stream from it. The object serves as its own tag host.
// Read_File_Header keeps the duration and the uncompressed size in members, and starts the closing
// tag search only after the fields are filled.
File_Als::File_Als() {
    Parser_Label = "ALS";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_Als::~File_Als() = default;

void File_Als::Parse_Whole_Buffer() {
    Parse_Tags_In_Buffer();
}

void File_Als::Conclude_Streams() {
    Conclude_Compression_Ratio(*this, *this, *this);
}

bool File_Als::Test_File_Header() {
    if (!Parse_Tags()) return false;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "ALS\0", 4) == 0) return true;
    Reject("ALS");
    return false;
}

void File_Als::Read_File_Header() {
    std::uint32_t rate = 0, samples = 0;
    std::uint16_t channels_minus_1 = 0;
    std::uint8_t bits_code = 0;
    Skip_CharCode4("signature");
    Read_UInt32_BE(rate, "sample rate");
    Read_UInt32_BE(samples, "samples");
    Read_UInt16_BE(channels_minus_1, "channels-1");
    // Stored as one less than the count: 0 means 1 channel, and 65535 gives 65536, which needs
    // more than 16 bits.
    const std::uint32_t channels = channels_minus_1 + 1u;
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(channels) + " channel(s)");
    Begin_BitReading();
    Skip_Bits_UInt8(3, "file type");
    Read_Bits_UInt8(3, bits_code, "bits per sample");
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(bits_code * 8 + 8) + " bits");
    Skip_Bits_UInt8(1, "floating point");
    Skip_Bits_UInt8(1, "samples are big-endian");
    End_BitReading();
    if (!Is_Element_Usable() || rate == 0) return;

    Stream_Duration_Ms = static_cast<std::uint64_t>(samples) * 1000 / rate;
    // The division drops fractions: 441000 samples at 44100 Hz give 10000 ms, but 40 samples give
    // 0 and end the read before anything is accepted.
    if (Stream_Duration_Ms == 0) return;
    // Code 1 with 2 channels and 441000 samples gives 2 * 2 * 441000 = 1764000 bytes; 1ULL keeps
    // the product in 64 bits.
    Uncompressed_Bytes = (bits_code + 1ULL) * channels * samples;
    if (Uncompressed_Bytes == 0) return;

    const StreamKind A = StreamKind::Audio;
    Accept("ALS");
    Prepare_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"ALS"));
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"ALS"));
    Fill_Field_By_Name_UInt32(A, 0, "BitDepth", bits_code * 8u + 8u);
    Fill_Field_By_Name_UInt32(A, 0, "Channel(s)", channels);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate);
    Fill_Field_By_Name_UInt64(A, 0, "Duration", Stream_Duration_Ms);
    Finish_And_Search_Tags("ALS");
}

} // namespace orbicle
