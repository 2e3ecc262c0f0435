// Musepack SV7: the 25-byte stream header after "MP+".
#include "parsers/audio/File_Mpc.h"

#include "parsers/shared/Tag_Parsers.h"

#include <cstring>

namespace orbicle {

namespace {

// Describes a Musepack SV7 file from its fixed header, without decoding a frame. Test_File_Header
// steps over leading tags and checks signature and version; Read_File_Header then reads the fields
// in their stored order and derives duration and bit rate from the frame count. The file is
// accepted only after the whole header has proved readable, and the search for further tags comes
// last. The tables here are indexed by the raw bit fields of the header, so their order must not
// change.
constexpr std::uint16_t Mpc_Sampling_Rates[4] = {44100, 48000, 37800, 32000};
constexpr std::uint32_t Mpc_Samples_Per_Frame = 1152;
// The header's bits, which the bit rate leaves out.
constexpr std::uint64_t Mpc_Header_Bits = 200;

// Indexed by the 4-bit "Profile" value; values without a name keep their slots so that the later
// names stay at their own index.
constexpr const char* Mpc_Profile_Names[16] = {"no profile",
                                               "Unstable/Experimental",
                                               "",
                                               "",
                                               "",
                                               "Below Telephone (q=0)",
                                               "Below Telephone (q=1)",
                                               "Telephone (q=2)",
                                               "Thumb (q=3)",
                                               "Radio (q=4)",
                                               "Standard (q=5)",
                                               "Xtreme (q=6)",
                                               "Insane (q=7)",
                                               "BrainDead (q=8)",
                                               "Above BrainDead (q=9)",
                                               "Above BrainDead (q=10)"};

// The two bits of the index are independent: the high one means a loud start, the low one a loud
// end.
constexpr const char* Mpc_Link_Names[4] = {"Starts or ends with a very low level", "Ends loudly", "Starts loudly",
                                           "Starts loudly and ends loudly"};

// A replay gain in dB: the signed value in thousandths.
vosk::WideString Mpc_Gain_Text(std::uint16_t value) {
    vosk::WideString text;
    // The cast to a signed type must come before the division: 65036 becomes -500 and gives "-0.50
    // dB", not 65.04.
    text.Format_Float32(static_cast<std::int16_t>(value) / 1000.0F, 2);
    text += u" dB";
    return text;
}

} // namespace

File_Mpc::File_Mpc() {
    Parser_Label = "Musepack SV7";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_Mpc::~File_Mpc() = default;

void File_Mpc::Parse_Whole_Buffer() {
    Parse_Tags_In_Buffer();
}

void File_Mpc::Conclude_Streams() {
    Fill_Stream_Sizes();
}

// Leading tags must be passed first, since the signature is looked for at the cursor they leave.
// Incomplete data returns false without a Reject.
bool File_Mpc::Test_File_Header() {
    if (!Parse_Tags()) return false;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    const std::uint8_t* at = Buffer_Data + Buffer_Cursor;
    // Only the low half of the fourth byte is the version; the high half holds "PNS" and may vary,
    // so 0x07 and 0x17 both pass.
    if (std::memcmp(at, "MP+", 3) == 0 && (at[3] & 0x0F) == 7) return true;
    Reject("Musepack SV7");
    return false;
}

void File_Mpc::Read_File_Header() {
    std::uint32_t frame_count = 0;
    std::uint16_t title_gain = 0, album_gain = 0;
    std::uint8_t profile = 0, link = 0, frequency = 0, encoder = 0;
    Push_Element_Named("SV7 header");
    Skip_CharCode3("Signature");
    Begin_BitReading();
    Skip_Bits_UInt8(4, "PNS");
    Skip_Bits_UInt8(4, "Version");
    End_BitReading();
    Read_UInt32_LE(frame_count, "FrameCount");
    Skip_UInt16_LE("MaxLevel");
    // The six fields up to End_BitReading make exactly 16 bits, so the byte reads that follow
    // start on a boundary. A changed width would shift everything after it.
    Begin_BitReading();
    Read_Bits_UInt8(4, profile, "Profile");
    Trace_FieldInfo_Add_Text(Mpc_Profile_Names[profile & 15]);
    Read_Bits_UInt8(2, link, "Link");
    Trace_FieldInfo_Add_Text(Mpc_Link_Names[link & 3]);
    Read_Bits_UInt8(2, frequency, "SampleFreq");
    const std::uint16_t rate = Mpc_Sampling_Rates[frequency & 3];
    Trace_FieldInfo_Add_UInt16(rate);
    Skip_Bits_UInt8(1, "IntensityStereo");
    Skip_Bits_UInt8(1, "MidSideStereo");
    Skip_Bits_UInt8(6, "MaxBand");
    End_BitReading();
    Skip_UInt16_LE("TitlePeak");
    Read_UInt16_LE(title_gain, "TitleGain");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(Mpc_Gain_Text(title_gain));
    Skip_UInt16_LE("AlbumPeak");
    Read_UInt16_LE(album_gain, "AlbumGain");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(Mpc_Gain_Text(album_gain));
    // These fields add up to 32 bits, with the last frame's length split into 4 and 7 bits that
    // lie apart. The encoder version is the byte right after them.
    Begin_BitReading();
    Skip_Bits_UInt16(16, "unused");
    Skip_Bits_UInt8(4, "LastFrameLength (part 1)");
    Skip_Bits_UInt8(1, "FastSeekingSafe");
    Skip_Bits_UInt8(3, "unused");
    Skip_Bits_UInt8(1, "TrueGapless");
    Skip_Bits_UInt8(7, "LastFrameLength (part 2)");
    End_BitReading();
    Read_UInt8(encoder, "EncoderVersion");
    vosk::WideString version;
    // The version is stored in hundredths, and its last digit tells the kind of release: 120 gives
    // "1.20", 116 "1.16 Beta" and 115 "1.15 Alpha".
    version.Format_Float32(encoder / 100.0F, 2);
    if (encoder % 10 != 0) version += encoder % 2 ? u" Alpha" : u" Beta";
    Trace_FieldInfo_Add_WideString(version);
    // Taken while the header element is still open; the pop then runs on success and failure
    // alike, keeping push and pop paired.
    const bool usable = Is_Element_Usable();
    Pop_Element();
    if (!usable) return;

    const StreamKind A = StreamKind::Audio;
    Accept("Musepack SV7");
    Prepare_Stream(A);
    Fill_Field_By_Name_UInt16(A, 0, "SamplingRate", rate);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingCount", frame_count * Mpc_Samples_Per_Frame);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"Musepack SV7"));
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"SV7"));
    Fill_Field_By_Name_Text(A, 0, "Codec_Settings", Mpc_Profile_Names[profile & 15]);
    Fill_Field_By_Name(A, 0, "Encoded_Library", version);
    // Depth and channel count are fixed values here, not read from the header.
    Fill_Field_By_Name_UInt8(A, 0, "BitDepth", 16);
    Fill_Field_By_Name_UInt8(A, 0, "Channel(s)", 2);
    // 1152000 is 1152 samples times 1000 ms. The count is widened first, as the product soon
    // exceeds 32 bits: 1000 frames at 44100 Hz give 26122 ms.
    Fill_Field_By_Name_UInt64(A, 0, "Duration", static_cast<std::uint64_t>(frame_count) * 1152000 / rate);
    // The frame count is a divisor, and a file below 25 bytes would make the subtraction wrap. A
    // file of 500025 bytes with 1000 frames at 44100 Hz gives 153125 bit/s.
    if (frame_count != 0 && Source_Size != No_Value && Source_Size * 8 >= Mpc_Header_Bits)
        Fill_Field_By_Name_UInt64(A, 0, "BitRate",
                                  rate * (Source_Size * 8 - Mpc_Header_Bits) / frame_count / Mpc_Samples_Per_Frame);
    Finish_And_Search_Tags("Musepack SV7");
}

} // namespace orbicle
