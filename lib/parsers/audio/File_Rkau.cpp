// RK Audio: the header after "RKA" and the version digit.
#include "parsers/audio/File_Rkau.h"

#include "parsers/shared/Tag_Parsers.h"

#include <cstring>

namespace orbicle {

namespace {

// The duration counts 4 bytes per sample frame of the source, whatever the header says of it.
constexpr std::uint64_t Rkau_Bytes_Per_Frame = 4;

} // namespace

File_Rkau::File_Rkau() {
    Parser_Label = "RKAU";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_Rkau::~File_Rkau() = default;

// Hands the whole buffer to the tag mix-in, which looks for tags there; the audio header is read
// separately by Read_File_Header.
void File_Rkau::Parse_Whole_Buffer() {
    Parse_Tags_In_Buffer();
}

void File_Rkau::Conclude_Streams() {
    Conclude_Compression_Ratio(*this, *this, *this);
    Fill_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode", vosk::WideString(u"VBR"));
}

// Leading tags must be passed first, so that the cursor stands on the signature. Unfinished tags
// or fewer than 3 bytes return false without a rejection, which leaves the test open for a later
// call; a wrong signature rejects the parser.
bool File_Rkau::Test_File_Header() {
    if (!Parse_Tags()) return false;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 3) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "RKA", 3) == 0) return true;
    Reject("RKAU");
    return false;
}

// Reads the fixed header and fills the audio stream from it. Nothing is accepted until the rate
// and the duration have proved usable.
void File_Rkau::Read_File_Header() {
    vosk::WideString version;
    std::uint32_t source_bytes = 0, rate = 0;
    std::uint8_t channels = 0, bits = 0, quality = 0, flags = 0;
    Skip_Text_Local(3, "Signature");
    Read_Text_Local(1, version, "Version");
    Read_UInt32_LE(source_bytes, "SourceBytes");
    Read_UInt32_LE(rate, "SampleRate");
    Read_UInt8(channels, "Channels");
    Read_UInt8(bits, "BitsPerSample");
    Read_UInt8(quality, "Quality");
    Read_UInt8(flags, "Flags");
    Skip_Flag_Bit(flags, 0, "JointStereo");
    Skip_Flag_Bit(flags, 1, "Streaming");
    Skip_Flag_Bit(flags, 2, "VRQLossyMode");
    if (!Is_Element_Usable()) {
        // A header cut by the end of the file: only the end tags are left to look for.
        if (!Awaits_More_Data()) Finish_And_Search_Tags("RKAU");
        return;
    }
    // The rate divides just below, so zero has to leave here.
    if (rate == 0) return;
    // Widened to 64 bits before the multiplication, which would overflow 32. Example: 1764000
    // source bytes at 44100 Hz give 1764000 * 1000 / 4 / 44100 = 10000 ms.
    Stream_Duration_Ms = static_cast<std::uint64_t>(source_bytes) * 1000 / Rkau_Bytes_Per_Frame / rate;
    if (Stream_Duration_Ms == 0) return;
    Uncompressed_Bytes = source_bytes;
    if (Uncompressed_Bytes == 0) return;

    const StreamKind A = StreamKind::Audio;
    Accept("RKAU");
    Prepare_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"RK Audio"));
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"Rkau"));
    vosk::WideString library = u"1.0";
    // The version character completes the text: '7' gives "1.07".
    library += version;
    Fill_Field_By_Name(A, 0, "Encoded_Library", library);
    // A quality of zero means lossless; other values are reported as lossy.
    Fill_Field_By_Name(A, 0, "Compression_Mode", vosk::WideString(quality != 0 ? u"Lossy" : u"Lossless"));
    Fill_Field_By_Name_UInt8(A, 0, "BitDepth", bits);
    Fill_Field_By_Name_UInt8(A, 0, "Channel(s)", channels);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate);
    Fill_Field_By_Name_UInt64(A, 0, "Duration", Stream_Duration_Ms);
    Finish_And_Search_Tags("RKAU");
}

} // namespace orbicle
