// The attribute records of the information file's header (video, audio, sub-picture, karaoke channel assignment) and
// the BCD playback times of program chains and cells.
#include "parsers/package/dvdv/File_Dvdv.h"

#include <array>
#include <string>

namespace orbicle {

namespace {

using vosk::WideString;

// The tables below hold narrow UTF-8 text while the stream fields take WideString. An empty table
// entry comes out as an empty value and is passed on as such.
WideString Utf8(const char* text) {
    WideString value;
    value.Decode_Utf8(text);
    return value;
}

WideString Record_Number(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

// Video, by coding mode (2 bits).
constexpr std::array<const char*, 4> Video_Codec_Traces = {"MPEG-1V", "MPEG-2V", "", ""};
// Shares its index with Video_Codec_Traces and Video_Versions, so the three tables must stay
// aligned. Codes 2 and 3 have empty entries, which keeps every 2-bit code inside the table.
constexpr std::array<const char*, 4> Video_Formats = {"MPEG Video", "MPEG Video", "", ""};
constexpr std::array<const char*, 4> Video_Versions = {"Version 1", "Version 2", "", ""};
constexpr std::array<const char*, 4> Video_Standards = {"NTSC", "PAL", "", ""};
// Indexed by the 3-bit resolution code. A width of 0 marks a code without a known picture size,
// and the Width field is then left out.
constexpr std::array<std::uint32_t, 8> Video_Widths = {720, 704, 352, 352, 0, 0, 0, 0};
// Only the first four resolution codes have a height, and the last of them is the half-height
// picture: with Video_Widths, code 3 gives 352x240 here and 352x288 in the PAL table.
constexpr std::array<std::uint32_t, 4> Ntsc_Heights = {480, 480, 480, 240};
constexpr std::array<std::uint32_t, 4> Pal_Heights = {576, 576, 576, 288};
// A ratio of 0 marks the codes for which no display aspect ratio is filled.
constexpr std::array<float, 4> Aspect_Ratios = {1.333F, 0, 0, 1.778F};

// The resolution code has three bits but the height tables have four entries, so the range test
// has to come before the lookup. Standard 1 with resolution 3 gives 288; resolution 5, or a
// standard of 2 or 3, gives 0 for an unknown height.
std::uint32_t Video_Height(std::uint32_t standard, std::uint32_t resolution) {
    if (resolution >= 4) return 0;
    return standard == 0 ? Ntsc_Heights[resolution] : standard == 1 ? Pal_Heights[resolution] : 0;
}

// A result of 0 tells Read_Video_Attributes to leave the FrameRate field out; this happens for
// standards 2 and 3.
float Video_Frame_Rate(std::uint32_t standard) {
    return standard == 0 ? 29.97F : standard == 1 ? 25.0F : 0;
}

// Audio, by coding mode (3 bits).
constexpr std::array<const char*, 8> Audio_Formats = {"AC-3", "", "MPEG Audio", "MPEG Audio", "PCM", "", "DTS", "SDDS"};
// Runs parallel to Audio_Formats: codes 2 and 3 are both "MPEG Audio" there, and only this table
// tells Version 1 from Version 2.
constexpr std::array<const char*, 8> Audio_Profiles = {"", "", "Version 1", "Version 2", "", "", "", ""};
constexpr std::array<const char*, 8> Audio_Codecs = {"AC3", "",    "MPEG-1A", "MPEG-2A", "LPCM (Big Endian)",
                                                     "",    "DTS", "SDDS"};
constexpr std::array<const char*, 4> Audio_Application_Modes = {"", "Karaoke", "Surround", ""};
constexpr std::array<const char*, 4> Audio_Resolutions = {"16", "20", "24", "DRC"};
// The code that selects an entry is a whole byte in the record, so it has to be tested against 8
// before it is used as an index.
constexpr std::array<const char*, 8> Audio_Language_Extensions = {
    "", "", "For visually impaired", "Director's comments", "Director's comments", "", "", ""};
// The karaoke channel assignment, as the AC-3 audio coding modes name their channels.
constexpr std::array<const char*, 8> Karaoke_Positions = {"Dual mono",
                                                          "Front: C",
                                                          "Front: L R",
                                                          "Front: L C R",
                                                          "Front: L R,   Back: C",
                                                          "Front: L C R, Back: C",
                                                          "Front: L R,   Side: L R",
                                                          "Front: L C R, Side: L R"};
// Same index as Karaoke_Positions, so both tables must change together: code 5 is "Front: L C R,
// Back: C" there and "3/1/0" here.
constexpr std::array<const char*, 8> Karaoke_Positions_Short = {"1+1",   "1/0/0", "2/0/0", "3/0/0",
                                                                "2/1/0", "3/1/0", "2/2/0", "3/2/0"};

// Sampling rate by code: 48 kHz and 96 kHz; the other codes are not defined.
std::uint32_t Audio_Sampling_Rate(std::uint32_t code) {
    return code == 0 ? 48000 : code == 1 ? 96000 : 0;
}

// Has 16 entries while the code is a full byte; the users test for a value below 16 first.
constexpr std::array<const char*, 16> Subpicture_Language_Extensions = {"",
                                                                        "Normal",
                                                                        "Large",
                                                                        "Children",
                                                                        "",
                                                                        "",
                                                                        "Large",
                                                                        "Children",
                                                                        "",
                                                                        "Forced",
                                                                        "",
                                                                        "",
                                                                        "",
                                                                        "Director comments",
                                                                        "Director comments large",
                                                                        "Director comments children"};

// The language code: text up to its first zero byte; none when it does not begin with an ASCII character; the
// withdrawn code "iw" is "he".
WideString Language_Of(const std::string& bytes) {
    // When there is no zero byte, find gives npos and substr keeps all of the bytes. The three
    // bytes 'e', 'n', 0 give "en".
    const std::string text = bytes.substr(0, bytes.find('\0'));
    // The empty test guards text[0]. The cast matters where char is signed: a byte of 0x80 or more
    // would be negative there and pass the test against 127.
    if (text.empty() || static_cast<unsigned char>(text[0]) > 127) return WideString();
    if (text == "iw") return u"he";
    return Utf8(text.c_str());
}

// Returns the three bytes as read, with their zero padding; only the trace text is cut here. The
// cut for the Language field is made by Language_Of, after the rest of the record has been read.
std::string Language_Text(File__Analyze& parser) {
    std::string bytes;
    parser.Read_Bytes_AsString(3, bytes, "Language code");
    if (parser.Trace_Active) parser.Trace_FieldInfo_Add_String(bytes.substr(0, bytes.find('\0')));
    return bytes;
}

} // namespace

// The record is two bytes, read as one run of 16 bits. The bytes 0x4F 0x00 split into coding 1,
// standard 0, aspect 3, both automatic flags set and zeros after them: MPEG-2, NTSC, 1.778,
// 720x480, VBR, camera.
void File_Dvdv::Read_Video_Attributes() {
    std::uint32_t coding = 0, standard = 0, aspect = 0, resolution = 0, rate_mode = 0;
    Begin_BitReading();
    Read_Bits_UInt32(2, coding, "Coding mode");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Video_Codec_Traces[coding & 3]);
    Read_Bits_UInt32(2, standard, "Standard");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Video_Standards[standard & 3]);
    Read_Bits_UInt32(2, aspect, "Aspect ratio");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(Aspect_Ratios[aspect & 3]);
    bool pan_scan = false, letterbox = false, letterboxed = false, film = false;
    Read_Bit_Flag(pan_scan, "Automatic Pan/Scan");
    // The two automatic display flags are inverted: a set bit means "No". The Letterboxed flag
    // further down reads the ordinary way round.
    if (Trace_Active) Trace_FieldInfo_Add_Text(pan_scan ? "No" : "Yes");
    Read_Bit_Flag(letterbox, "Automatic Letterbox");
    if (Trace_Active) Trace_FieldInfo_Add_Text(letterbox ? "No" : "Yes");
    Skip_Bit_Flag("CC for line 21 field 1 in GOP (NTSC only)");
    Skip_Bit_Flag("CC for line 21 field 2 in GOP (NTSC only)");
    Read_Bits_UInt32(3, resolution, "Resolution");
    // Width and height are worked out before the trace, as both the trace text and the fields
    // below use them. The height also depends on the standard read earlier.
    const std::uint32_t width = Video_Widths[resolution & 7];
    const std::uint32_t height = Video_Height(standard, resolution);
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(width) + "x" + std::to_string(height));
    Read_Bit_Flag(letterboxed, "Letterboxed");
    if (Trace_Active) Trace_FieldInfo_Add_Text(letterboxed ? "Yes" : "No");
    Read_Bits_UInt32(1, rate_mode, "Bitrate mode");
    if (Trace_Active) Trace_FieldInfo_Add_Text(rate_mode ? "CBR" : "VBR");
    Read_Bit_Flag(film, "Camera/Film");
    if (Trace_Active) Trace_FieldInfo_Add_Text(film ? "Film" : "Camera");
    End_BitReading();
    // The test stands after the last read, so the read position has moved past the record even
    // when no stream is wanted. A record that left the element unusable makes no stream.
    if (!Streams_Allowed || !Is_Element_Usable()) return;

    const std::uint64_t position = Create_Stream(StreamKind::Video);
    if (position == No_Value) return;
    const StreamKind video = StreamKind::Video;
    Fill_Field_By_Name(video, position, "Format", Utf8(Video_Formats[coding & 3]));
    Fill_Field_By_Name(video, position, "Format_Version", Utf8(Video_Versions[coding & 3]));
    Fill_Field_By_Name(video, position, "Codec", Utf8(Video_Codec_Traces[coding & 3]));
    // Zero stands for an undefined code in the width, height, aspect ratio and frame rate lookups.
    // Such a field stays unset, so that no false 0 is shown for the stream.
    if (width) Fill_Field_By_Name(video, position, "Width", Record_Number(width));
    if (height) Fill_Field_By_Name(video, position, "Height", Record_Number(height));
    if (Aspect_Ratios[aspect & 3] != 0)
        Fill_Field_By_Name_Float32(video, position, "DisplayAspectRatio", Aspect_Ratios[aspect & 3], 3, true);
    if (const float rate = Video_Frame_Rate(standard); rate != 0)
        Fill_Field_By_Name_Float32(video, position, "FrameRate", rate, 3);
    Fill_Field_By_Name(video, position, "BitRate_Mode", rate_mode ? u"CBR" : u"VBR");
    // The record carries no stream number, so the identifier is fixed: 0xE0, decimal 224, is the
    // first video stream number of an MPEG program stream.
    Fill_Field_By_Name(video, position, "ID", u"224", true);
    Fill_Field_By_Name(video, position, "ID/String", u"224 (0xE0)", true);
}

// The record takes eight bytes whatever its content: two of bit fields, three of language, one of
// language extension, one skipped, and one whose layout depends on the application mode. The
// leading bytes 0x04 0x05 give AC-3, a two-letter language type, no application mode, 48 kHz and 6
// channels.
void File_Dvdv::Read_Audio_Attributes() {
    std::uint32_t coding = 0, language_type = 0, application = 0, resolution = 0, sampling = 0, channels = 0;
    Begin_BitReading();
    Read_Bits_UInt32(3, coding, "Coding mode");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Audio_Codecs[coding & 7]);
    bool extension_present = false;
    Read_Bit_Flag(extension_present, "Multichannel extension present");
    if (Trace_Active) Trace_FieldInfo_Add_Text(extension_present ? "Yes" : "No");
    Read_Bits_UInt32(2, language_type, "Language type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(language_type == 1 ? "2CC" : "Unknown");
    Read_Bits_UInt32(2, application, "Application mode");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Audio_Application_Modes[application & 3]);
    Read_Bits_UInt32(2, resolution, "Resolution");
    if (Trace_Active) {
        if (coding == 2 || coding == 3) Trace_FieldInfo_Add_Text(Audio_Resolutions[resolution & 3]);
        if (coding == 4) Trace_FieldInfo_Add_Text(application ? "DRC" : "No DRC");
    }
    Read_Bits_UInt32(2, sampling, "Sampling rate");
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(Audio_Sampling_Rate(sampling));
    Read_Bits_UInt32(4, channels, "Channels");
    // The stored number is one less than the number of channels, so 5 stands for 6. The same
    // addition is made for the Channel(s) field below.
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(channels + 1) + " channels");
    End_BitReading();
    const std::string language = Language_Text(*this);
    std::uint8_t extension = 0;
    Read_UInt8(extension, "Language extension");
    if (Trace_Active && extension < 8) Trace_FieldInfo_Add_Text(Audio_Language_Extensions[extension]);
    Skip_UInt8("Unknown");
    std::uint32_t karaoke_channels = 0;
    // Each of the three branches uses up exactly one byte (1+3+2+1+1 bits, 4+1+3 bits, or a plain
    // byte). A branch of another length would shift everything read after this record.
    if (application == 1) {
        Begin_BitReading();
        Skip_Bit_Flag("Zero");
        Read_Bits_UInt32(3, karaoke_channels, "Channels");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Karaoke_Positions[karaoke_channels & 7]);
        Skip_Bits_UInt8(2, "Version");
        bool intro = false, duet = false;
        Read_Bit_Flag(intro, "MC intro present");
        if (Trace_Active) Trace_FieldInfo_Add_Text(intro ? "Yes" : "No");
        Read_Bit_Flag(duet, "Duet");
        if (Trace_Active) Trace_FieldInfo_Add_Text(duet ? "Duet" : "Solo");
        End_BitReading();
    } else if (application == 2) {
        Begin_BitReading();
        Skip_Bits_UInt8(4, "Reserved");
        bool surround = false;
        Read_Bit_Flag(surround, "Suitable for Dolby surround decoding");
        if (Trace_Active) Trace_FieldInfo_Add_Text(surround ? "Yes" : "No");
        Skip_Bits_UInt8(3, "Reserved");
        End_BitReading();
    } else {
        Skip_UInt8("Reserved");
    }
    if (!Streams_Allowed || !Is_Element_Usable()) return;

    // The position matters beyond this method: Read_Program_Chain takes audio control i of a chain
    // to describe Audio stream i. Streams therefore have to be made in the order of the records.
    const std::uint64_t position = Create_Stream(StreamKind::Audio);
    if (position == No_Value) return;
    const StreamKind audio = StreamKind::Audio;
    // Read_Program_Chain compares this text with "AC-3", "DTS" and "PCM" to choose the base of the
    // sub-stream number. Changing the spelling in Audio_Formats without changing it there would
    // give wrong identifiers.
    Fill_Field_By_Name(audio, position, "Format", Utf8(Audio_Formats[coding & 7]));
    Fill_Field_By_Name(audio, position, "Format_Profile", Utf8(Audio_Profiles[coding & 7]));
    Fill_Field_By_Name(audio, position, "Codec", Utf8(Audio_Codecs[coding & 7]));
    // A sampling code above 1 gives 0, and the field is then left out.
    if (const std::uint32_t rate = Audio_Sampling_Rate(sampling))
        Fill_Field_By_Name(audio, position, "SamplingRate", Record_Number(rate));
    Fill_Field_By_Name(audio, position, "Channel(s)", Record_Number(channels + 1));
    if (coding == 3) Fill_Field_By_Name(audio, position, "BitDepth", Utf8(Audio_Resolutions[resolution & 3]));
    if (coding == 4 && application != 0) Fill_Field_By_Name(audio, position, "BitDepth", u"DRC");
    // Open_Video_Object reads this value back before it takes over the video object's streams, and
    // afterwards puts it into the stream at the same position.
    Fill_Field_By_Name(audio, position, "Language", Language_Of(language));
    if (extension < 8) Fill_Field_By_Name(audio, position, "Language_More", Utf8(Audio_Language_Extensions[extension]));
    // Both conditions are needed. The channel code stays 0 when no karaoke byte was read, and
    // entry 0 is "Dual mono", so an ordinary stream would otherwise get that layout. The position
    // names are those of AC-3, which is coding 0.
    if (coding == 0 && application == 1) {
        Fill_Field_By_Name(audio, position, "ChannelPositions", Utf8(Karaoke_Positions[karaoke_channels & 7]));
        Fill_Field_By_Name(audio, position, "ChannelPositions/String2",
                           Utf8(Karaoke_Positions_Short[karaoke_channels & 7]));
    }
}

// The record takes six bytes: one of bit fields, one reserved, three of language and one of
// language extension. The bytes 01 00 65 6E 00 00 give coding 0, a two-letter language type and
// "en", hence an RLE stream with a bit depth of 2.
void File_Dvdv::Read_Subpicture_Attributes() {
    std::uint32_t coding = 0, language_type = 0;
    Begin_BitReading();
    Read_Bits_UInt32(3, coding, "Coding mode");
    if (Trace_Active) Trace_FieldInfo_Add_Text(coding == 0 ? "2-bit RLE" : "");
    Skip_Bits_UInt8(3, "Reserved");
    Read_Bits_UInt32(2, language_type, "Language type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(language_type == 1 ? "2CC" : "Unknown");
    End_BitReading();
    Skip_UInt8("Reserved");
    const std::string language = Language_Text(*this);
    std::uint8_t extension = 0;
    Read_UInt8(extension, "Language extension");
    if (Trace_Active && extension < 16) Trace_FieldInfo_Add_Text(Subpicture_Language_Extensions[extension]);
    if (!Streams_Allowed || !Is_Element_Usable()) return;

    // As with audio, the position is the index by which Read_Program_Chain finds the stream for
    // sub-picture control i.
    const std::uint64_t position = Create_Stream(StreamKind::Text);
    if (position == No_Value) return;
    const StreamKind text = StreamKind::Text;
    // Another coding leaves these three fields unset, but the stream exists all the same, so the
    // streams after it keep their positions.
    if (coding == 0) {
        Fill_Field_By_Name(text, position, "Format", u"RLE");
        Fill_Field_By_Name(text, position, "BitDepth", u"2");
        Fill_Field_By_Name(text, position, "Codec", u"2-bit RLE");
    }
    Fill_Field_By_Name(text, position, "Language", Language_Of(language));
    if (extension < 16)
        Fill_Field_By_Name(text, position, "Language_More", Utf8(Subpicture_Language_Extensions[extension]));
}

// The block is 24 bytes long: one byte for each of five channels, then 19 skipped. It goes to the
// trace only; no stream field is filled and no value is kept.
void File_Dvdv::Read_Multichannel_Extension() {
    // The first two rows use only their last column, because the first two channel bytes hold a
    // single flag in the lowest bit.
    static constexpr const char* Channel_Bits[5][4] = {{"", "", "", "ACH0 Guide Melody exists"},
                                                       {"", "", "", "ACH1 Guide Melody exists"},
                                                       {"ACH2 Guide Vocal 1 exists", "ACH2 Guide Vocal 2 exists",
                                                        "ACH2 Guide Melody 1 exists", "ACH2 Guide Melody 2 exists"},
                                                       {"ACH3 Guide Vocal 1 exists", "ACH3 Guide Vocal 2 exists",
                                                        "ACH3 Guide Melody A exists", "ACH3 Sound Effect A exists"},
                                                       {"ACH4 Guide Vocal 1 exists", "ACH4 Guide Vocal 2 exists",
                                                        "ACH4 Guide Melody B exists", "ACH4 Sound Effect B exists"}};
    static constexpr const char* Channel_Names[5] = {"ACH0", "ACH1", "ACH2", "ACH3", "ACH4"};
    for (int channel = 0; channel < 5; ++channel) {
        Push_Element_Named(Channel_Names[channel]);
        Begin_BitReading();
        // Both layouts add up to eight bits: seven reserved and one flag, or four reserved and
        // four flags.
        if (channel < 2) {
            Skip_Bits_UInt8(7, "Reserved");
            Skip_Bit_Flag(Channel_Bits[channel][3]);
        } else {
            Skip_Bits_UInt8(4, "Reserved");
            for (int bit = 0; bit < 4; ++bit)
                Skip_Bit_Flag(Channel_Bits[channel][bit]);
        }
        End_BitReading();
        Pop_Element();
    }
    Skip_Bytes(19, "Unknown");
}

// Reads four bytes and returns a time that stays unset when a digit or the rate code is invalid.
// The bytes 01 23 45 D2 give 1:23:45 and frame 12 at 30 frames per second: the top two bits of D2
// are rate code 3, and the other six are the BCD digits 1 and 2.
vosk::Smpte_Timecode File_Dvdv::Read_Playback_Time(const char* name) {
    Push_Element_Named(name);
    std::uint8_t hours = 0, minutes = 0, seconds = 0;
    std::uint32_t rate_code = 0, frames = 0;
    Read_UInt8(hours, "Hours (BCD)");
    Read_UInt8(minutes, "Minutes (BCD)");
    Read_UInt8(seconds, "Seconds (BCD)");
    Begin_BitReading();
    Read_Bits_UInt32(2, rate_code, "Frame rate");
    // Codes 0 and 2 give a rate of 0, which also serves as the mark for "no usable time" in the
    // test further down.
    const std::uint32_t rate = rate_code == 1 ? 25 : rate_code == 3 ? 30 : 0;
    if (Trace_Active && rate) Trace_FieldInfo_Add_String(std::to_string(rate) + " fps");
    Read_Bits_UInt32(6, frames, "Frames (BCD)");
    End_BitReading();

    // Two decimal digits per byte; the frames' tens take two bits.
    const auto digits = [](std::uint32_t tens, std::uint32_t units, bool& valid) {
        // The flag is combined with its earlier value, so one bad digit in any of the four fields
        // rejects the whole time. A byte of 0x1A has a units digit of 10 and is refused.
        valid = valid && tens < 10 && units < 10;
        return tens * 10 + units;
    };
    bool valid = true;
    const std::uint32_t h = digits(hours >> 4, hours & 0xF, valid);
    const std::uint32_t m = digits(minutes >> 4, minutes & 0xF, valid);
    const std::uint32_t s = digits(seconds >> 4, seconds & 0xF, valid);
    // Only two bits are left for the tens, so the largest frame number that can be stored is 39.
    const std::uint32_t f = digits((frames >> 4) & 3, frames & 0xF, valid);
    vosk::Smpte_Timecode time;
    if (valid && rate) {
        // The timecode takes the highest frame number, not the rate: 29 for 30 frames per second,
        // 24 for 25. Read_Program_Chain adds the 1 back when it works out the rate.
        time = vosk::Smpte_Timecode::Construct_From_Fields(h, m, s, f, rate - 1, 0);
        if (Trace_Active) Trace_ElementInfo_Add_String(time.Format_Text());
    }
    Pop_Element();
    return time;
}

} // namespace orbicle
