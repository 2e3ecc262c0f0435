// LA: the header after "LA0" and the version digits, with the WAV format fields of the source.
#include "parsers/audio/File_La.h"

#include "parsers/shared/Tag_Parsers.h"

#include <cstring>
#include <string>

namespace orbicle {

// Recognises an LA file behind optional leading tags, reads its fixed little-endian header and
// describes the audio from that alone. Test_File_Header moves past the tags and checks the
// signature, then Read_File_Header derives the duration and the uncompressed size, fills the
// streams and goes on to search for tags. Both derived values are kept in members, where they
// remain for the compression ratio worked out in Conclude_Streams.
File_La::File_La() {
    Parser_Label = "LA";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_La::~File_La() = default;

void File_La::Parse_Whole_Buffer() {
    Parse_Tags_In_Buffer();
}

void File_La::Conclude_Streams() {
    Conclude_Compression_Ratio(*this, *this, *this);
}

// Unfinished tags or fewer than 3 bytes return false without a Reject; a wrong signature alone
// rejects. The first comparison keeps the unsigned subtraction from wrapping.
bool File_La::Test_File_Header() {
    if (!Parse_Tags()) return false;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 3) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "LA0", 3) == 0) return true;
    Reject("LA");
    return false;
}

void File_La::Read_File_Header() {
    vosk::WideString major, minor;
    std::uint32_t rate = 0, samples = 0;
    std::uint16_t channels = 0, bits = 0;
    // Two bytes are skipped, not the three that were tested: the "0" is also the major version
    // digit. "LA04" thus gives version "0.4".
    Skip_Text_Local(2, "signature");
    Read_Text_Local(1, major, "major_version");
    Read_Text_Local(1, minor, "minor_version");
    Skip_UInt32_LE("uncompressed_size");
    Skip_UInt32_LE("chunk");
    Skip_UInt32_LE("fmt_size");
    Skip_UInt32_LE("fmt_chunk");
    Skip_UInt32_LE("fmt_size");
    Skip_UInt16_LE("raw_format");
    Read_UInt16_LE(channels, "channels");
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(channels) + " channel(s)");
    Read_UInt32_LE(rate, "sample_rate");
    Skip_UInt32_LE("bytes_per_second");
    Skip_UInt16_LE("bytes_per_sample");
    Read_UInt16_LE(bits, "bits_per_sample");
    Read_UInt32_LE(samples, "samples");
    Skip_UInt8("flags");
    Skip_UInt32_LE("crc");
    // The rate and the channel count are divisors below, so zero in either ends the reading before
    // the file is accepted.
    if (!Is_Element_Usable() || rate == 0 || channels == 0) return;

    // "samples" counts the samples of every channel.
    Stream_Duration_Ms = static_cast<std::uint64_t>(samples / channels) * 1000 / rate;
    // 882000 samples in 2 channels at 44100 Hz are 441000 per channel, or 10000 ms. A result of 0,
    // from no samples or less than a millisecond, leaves the file unaccepted.
    if (Stream_Duration_Ms == 0) return;
    // No factor for the channels, as the count already covers them: 882000 samples of 16 bits are
    // 1764000 bytes.
    Uncompressed_Bytes = static_cast<std::uint64_t>(samples) * bits / 8;
    if (Uncompressed_Bytes == 0) return;

    const StreamKind A = StreamKind::Audio;
    Accept("LA");
    vosk::WideString version = major;
    version += u".";
    version += minor;
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", version);
    Prepare_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"LA"));
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"LA"));
    Fill_Field_By_Name(A, 0, "Format_Version", version);
    Fill_Field_By_Name_UInt16(A, 0, "BitDepth", bits);
    Fill_Field_By_Name_UInt16(A, 0, "Channel(s)", channels);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate);
    Fill_Field_By_Name_UInt64(A, 0, "Duration", Stream_Duration_Ms);
    Finish_And_Search_Tags("LA");
}

} // namespace orbicle
