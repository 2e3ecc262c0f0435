// True Audio: the 22-byte "TTA1" header.
#include "parsers/audio/File_Tta.h"

#include "parsers/shared/Tag_Parsers.h"

#include <cstring>

namespace orbicle {

File_Tta::File_Tta() {
    Parser_Label = "TTA";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_Tta::~File_Tta() = default;

void File_Tta::Parse_Whole_Buffer() {
    Parse_Tags_In_Buffer();
}

void File_Tta::Conclude_Streams() {
    // The object is passed three times, once for each of its bases: the analyzer, the tag helper
    // and the uncompressed size helper.
    Conclude_Compression_Ratio(*this, *this, *this);
    Fill_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode", vosk::WideString(u"VBR"));
}

// The signature is looked for after any leading tags. Too few bytes return false without
// rejecting, so the test can be repeated.
bool File_Tta::Test_File_Header() {
    if (!Parse_Tags()) return false;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "TTA1", 4) == 0) return true;
    Reject("TTA");
    return false;
}

void File_Tta::Read_File_Header() {
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t rate = 0, length = 0;
    Skip_CharCode4("Signature");
    Skip_UInt16_LE("AudioFormat");
    Read_UInt16_LE(channels, "NumChannels");
    Read_UInt16_LE(bits, "BitsPerSample");
    Read_UInt32_LE(rate, "SampleRate");
    Read_UInt32_LE(length, "DataLength");
    Skip_UInt32_LE("CRC32");
    if (!Is_Element_Usable()) {
        // A header cut by the end of the file: only the end tags are left to look for.
        if (!Awaits_More_Data()) Finish_And_Search_Tags("TTA");
        return;
    }
    // Guards the division below; the parser returns without having accepted the file.
    if (rate == 0) return;
    // DataLength counts samples per channel: 441000 at 44100 Hz give 10000 ms.
    Stream_Duration_Ms = static_cast<std::uint64_t>(length) * 1000 / rate;
    if (Stream_Duration_Ms == 0) return;
    // Multiplied in 64 bits, then shifted from bits to bytes: 441000 * (16 * 2) >> 3 = 1764000.
    // Only the low bytes of depth and channel count enter, so the result is zero when either low
    // byte is zero.
    Uncompressed_Bytes = static_cast<std::uint64_t>(length) * ((bits & 0xFFu) * (channels & 0xFFu)) >> 3;
    if (Uncompressed_Bytes == 0) return;

    const StreamKind A = StreamKind::Audio;
    Accept("TTA");
    Prepare_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"TTA"));
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"TTA "));
    Fill_Field_By_Name_UInt16(A, 0, "BitDepth", bits);
    Fill_Field_By_Name_UInt16(A, 0, "Channel(s)", channels);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate);
    Fill_Field_By_Name_UInt64(A, 0, "Duration", Stream_Duration_Ms);
    Finish_And_Search_Tags("TTA");
}

} // namespace orbicle
