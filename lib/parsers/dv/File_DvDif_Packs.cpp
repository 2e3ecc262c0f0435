// DV packs (IEC 61834-4): one pack type byte and four payload bytes (PC1-PC4), six per subcode block, fifteen per
// VAUX block and one per audio block. The pack parsers trace every field and keep the few values that describe
// the stream: system and signal type, aspect ratio and scan, the audio streams, the first time code, the first
// frame's recording date and time, the camera summary and the closed captions.
#include "parsers/dv/File_DvDif.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/dv/DvDif_Text.h"

namespace orbicle {

namespace {

// Nanoseconds of one frame: 1/25 s, or 1/29.97 s rounded to the nearest nanosecond.
constexpr std::uint64_t Frame_Duration_625_50 = 40000000;
constexpr std::uint64_t Frame_Duration_525_60 = 33366700;

// The array reference lets the compiler deduce N, so each table carries its own bound. A code past
// the end of a short table gives an empty string instead of an out-of-range read: ae mode 9 with
// the five ae mode names yields "".
template <std::size_t N> const char* Name_Of(const char* const (&names)[N], unsigned index) {
    return index < N ? names[index] : "";
}

// The raw field value is the index into each of these tables, so the order of the entries is the
// coding itself. Inserting or sorting entries would relabel streams. Empty strings hold the place
// of codes without a text, as codes 4 to 6 do in the aspect ratio table so that code 7 finds its
// entry.
constexpr const char* Stereo_Mode_Names[] = {"Multi-Stero", "Lumped"};
constexpr const char* Pair_Names[] = {"One pair of channels", "Independent channels"};
constexpr const char* Cgms_Names[] = {"Unrestricted", "Not used", "One generation only", "No copy"};
constexpr const char* Input_Type_Names[] = {"Analog", "Digital", "Reserved", "No information"};
constexpr const char* Compression_Names[] = {"Once", "Twice", "Three+", "No information"};
constexpr const char* Emphasis_Names[] = {"Enphasis off", "Enphasis on", "Reserved", "Reserved"};
constexpr const char* Aspect_Ratio_Names[] = {"4/3", "16/9", "16/9", "4/3",
                                              "",    "",     "",     "16/9 or 4/3 depends of ssyb AP3"};
constexpr const char* Ae_Mode_Names[] = {"full automatic", "gain priority mode", "shutter priority mode",
                                         "iris priority mode", "manual"};
constexpr const char* White_Balance_Mode_Names[] = {"automatic", "hold", "one push", "pre-set"};
constexpr const char* White_Balance_Names[] = {"candle",
                                               "incandescent lamp",
                                               "low color temperature; florescent lamp",
                                               "high color temperature; florescent lamp",
                                               "sunlight",
                                               "cloudy weather"};
constexpr const char* Focus_Mode_Names[] = {"auto focus", "manual focus"};

// These three tables have one entry for every value their 2- or 3-bit field can hold. Zero marks a
// code without a known meaning.
constexpr std::uint8_t Channels_Per_Block[4] = {1, 2, 0, 0};
// A zero here, or in the resolutions below, makes Pack_Audio_Source create no streams from that
// pack.
constexpr std::uint32_t Sampling_Rates[8] = {48000, 44100, 32000, 0, 0, 0, 0, 0};
constexpr std::uint8_t Resolutions[8] = {16, 12, 0, 0, 0, 0, 0, 0};

// Used for the trace only. The number of streams is decided separately in Pack_Audio_Source, so a
// new code has to be handled in both places.
const char* Audio_Stype_Name(std::uint8_t stype) {
    switch (stype) {
    case 0:
        return "2 channels";
    case 2:
        return "4 channels";
    case 3:
        return "8 channels";
    default:
        return "Unknown";
    }
}

using dvdif::Append_Ascii;

// Writes the last two decimal digits with a leading zero: 7 gives "07". Hundreds are dropped, so
// 480 gives "80", and a caller with a three-digit value must write the first digit itself.
void Append_Two_Digits(vosk::WideString& text, unsigned value) {
    text.push_back(static_cast<char16_t>(u'0' + value / 10 % 10));
    text.push_back(static_cast<char16_t>(u'0' + value % 10));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Text builders

vosk::WideString File_DvDif::Format_Recording_Date_Text(std::uint32_t word) {
    const unsigned day = (word >> 16) & 0x3F;  // BCD, tens in bits 5-4
    const unsigned month = (word >> 8) & 0x1F; // BCD, tens in bit 4
    const unsigned year = word & 0xFF;         // BCD
    vosk::WideString text;
    // The values are compared while still in BCD, which keeps numeric order once every digit is at
    // most 9. The digit tests are needed as well as the ranges: month 0x0A lies between 0x01 and
    // 0x12 and is refused only by its units digit. The tens of day and month need no test of their
    // own, because the upper limits bound them.
    if ((year >> 4) > 9 || (year & 0x0F) > 9 || (month & 0x0F) > 9 || (day & 0x0F) > 9 || month < 0x01 ||
        month > 0x12 || day < 0x01 || day > 0x31)
        return text;
    // Two-digit years: 95 to 99 are the 1990s, the others this century.
    Append_Ascii(text, year < 0x95 ? "20" : "19");
    Append_Two_Digits(text, (year >> 4) * 10 + (year & 0x0F));
    text.push_back(u'-');
    Append_Two_Digits(text, (month >> 4) * 10 + (month & 0x0F));
    text.push_back(u'-');
    Append_Two_Digits(text, (day >> 4) * 10 + (day & 0x0F));
    return text;
}

// Turns the payload word into "HH:MM:SS", with ".mmm" added when the frame number is usable, or
// into an empty string when the time is invalid. The masks remove the bits above each BCD value.
// frames_25 affects only the fraction, so a wrong rate cannot make a valid time invalid.
vosk::WideString File_DvDif::Format_Recording_Time_Text(std::uint32_t word, bool frames_25) {
    const unsigned frames = (word >> 24) & 0x3F;
    const unsigned seconds = (word >> 16) & 0x7F;
    const unsigned minutes = (word >> 8) & 0x7F;
    const unsigned hours = word & 0x3F;
    vosk::WideString text;
    // The frame field is left out of this test on purpose of the result: a frame value of 0x3F,
    // all ones, still leaves a valid time, only without the fraction.
    if ((hours & 0x0F) > 9 || (minutes & 0x0F) > 9 || (seconds & 0x0F) > 9 || hours >= 0x24 || minutes >= 0x60 ||
        seconds >= 0x60)
        return text;
    Append_Two_Digits(text, (hours >> 4) * 10 + (hours & 0x0F));
    text.push_back(u':');
    Append_Two_Digits(text, (minutes >> 4) * 10 + (minutes & 0x0F));
    text.push_back(u':');
    Append_Two_Digits(text, (seconds >> 4) * 10 + (seconds & 0x0F));
    const unsigned frame_count = (frames >> 4) * 10 + (frames & 0x0F);
    const unsigned rate = frames_25 ? 25 : 30;
    if ((frames & 0x0F) <= 9 && frame_count < rate) {
        // Adding half the rate rounds to the nearest millisecond. Frame 12 at 25 gives (12000 +
        // 12) / 25 = 480, frame 10 at 30 gives (10000 + 15) / 30 = 333. As frame_count is below
        // the rate, the largest result is 967 and three digits are enough.
        const unsigned milliseconds = (frame_count * 1000 + rate / 2) / rate;
        text.push_back(u'.');
        text.push_back(static_cast<char16_t>(u'0' + milliseconds / 100));
        Append_Two_Digits(text, milliseconds % 100);
    }
    return text;
}

// Looks up the white balance table, not the table of modes. Pack_Camera_1 passes the 5-bit white
// balance field here, and codes from 6 up give an empty string.
const char* File_DvDif::Name_White_Balance_Mode(std::uint8_t code) {
    return Name_Of(White_Balance_Names, code);
}

// ---------------------------------------------------------------------------------------------------------------
// Pack dispatch

void File_DvDif::Parse_Pack() {
    Push_Element();
    std::uint8_t type = Container_Pack_Code;
    // A nonzero Container_Pack_Code supplies the type from outside, and then the data starts
    // directly with the payload. Reading a type byte in that case would shift every field by one
    // byte.
    if (!Container_Pack_Code) Read_UInt8(type, "Pack Type");

    const char* name = nullptr;
    bool guarded = false;
    // This switch only chooses the name and the guard, and the second one calls the parser. A new
    // pack type needs an entry in both: without the first it is labelled by its hex code, without
    // the second its payload is skipped as unknown.
    switch (type) {
    case 0x13:
        name = "timecode";
        break;
    case 0x14:
        name = "binary_group";
        break;
    case 0x50:
        name = "audio_source";
        // TF1 switches off the four audio packs 0x50 to 0x53, and TF2 the four video packs 0x60 to
        // 0x63. The other types are parsed whatever these flags say.
        guarded = TF1;
        break;
    case 0x51:
        name = "audio_control";
        guarded = TF1;
        break;
    case 0x52:
        name = "audio_recdate";
        guarded = TF1;
        break;
    case 0x53:
        name = "audio_rectime";
        guarded = TF1;
        break;
    case 0x60:
        name = "video_source";
        guarded = TF2;
        break;
    case 0x61:
        name = "video_control";
        guarded = TF2;
        break;
    case 0x62:
        name = "video_recdate";
        guarded = TF2;
        break;
    case 0x63:
        name = "video_rectime";
        guarded = TF2;
        break;
    case 0x65:
        name = "closed_captions";
        break;
    case 0x70:
        name = "consumer_camera_1";
        break;
    case 0x71:
        name = "consumer_camera_2";
        break;
    default:
        break;
    }

    if (name) {
        Label_Element(name);
    } else if (Trace_Active) {
        // The hex label is built only while tracing, which spares the string work for each unnamed
        // pack otherwise.
        vosk::WideString hex;
        hex.Format_Hex2(type);
        Label_Element_Wide(hex);
    }

    // A guarded pack keeps its name in the trace, but none of its values reach the stream state.
    if (guarded) {
        Skip_Bytes(4, "Unused");
    } else {
        switch (type) {
        case 0x13:
            Pack_Timecode();
            break;
        case 0x14:
            Pack_Binary_Group();
            break;
        case 0x50:
            Pack_Audio_Source();
            break;
        case 0x51:
            Pack_Audio_Control();
            break;
        case 0x52:
            // The argument tells whether the pack may supply the kept recording date or time. The
            // audio variants pass false and are only traced.
            Pack_Recording_Date(false);
            break;
        case 0x53:
            Pack_Recording_Time(false);
            break;
        case 0x60:
            Pack_Video_Source();
            break;
        case 0x61:
            Pack_Video_Control();
            break;
        case 0x62:
            Pack_Recording_Date(true);
            break;
        case 0x63:
            Pack_Recording_Time(true);
            break;
        case 0x65:
            Pack_Closed_Captions();
            break;
        case 0x70:
            Pack_Camera_1();
            break;
        case 0x71:
            Pack_Camera_2();
            break;
        case 0xFF: // empty pack
            Skip_Bytes(4, "Unused");
            break;
        default:
            Skip_Bytes(4, "Unknown");
            break;
        }
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Subcode packs

void File_DvDif::Pack_Timecode() {
    // The flag bits mean different things in the two systems (SMPTE 12M); before a header block the system is not
    // known yet.
    const bool known = Header_Seen;
    // This has a meaning only when known is true, so the labels below test known first.
    const bool is_625 = Dif.DSF;
    // Stays false unless the system is known to be 525-60, as the same bit has another meaning in
    // 625-50.
    bool drop_frame = false;
    std::uint8_t frames_tens = 0, frames_units = 0, seconds_tens = 0, seconds_units = 0;
    std::uint8_t minutes_tens = 0, minutes_units = 0, hours_tens = 0, hours_units = 0;
    Begin_BitReading();
    Skip_Bit_Flag("CF - Color fame");
    if (!known)
        Skip_Bit_Flag("Arbitrary bit or DP");
    else if (is_625)
        Skip_Bit_Flag("Arbitrary bit");
    else
        Read_Bit_Flag(drop_frame, "DP - Drop frame");
    Read_Bits_UInt8(2, frames_tens, "Frames (Tens)");
    Read_Bits_UInt8(4, frames_units, "Frames (Units)");
    Skip_Bit_Flag(!known   ? "BGF0 or PC"
                  : is_625 ? "BGF0 - Binary group flag"
                           : "PC - Biphase mark polarity correction");
    Read_Bits_UInt8(3, seconds_tens, "Seconds (Tens)");
    Read_Bits_UInt8(4, seconds_units, "Seconds (Units)");
    Skip_Bit_Flag(!known ? "BGF2 or BGF0" : is_625 ? "BGF2 - Binary group flag" : "BGF0 - Binary group flag");
    Read_Bits_UInt8(3, minutes_tens, "Minutes (Tens)");
    Read_Bits_UInt8(4, minutes_units, "Minutes (Units)");
    Skip_Bit_Flag(!known   ? "PC or BGF1"
                  : is_625 ? "PC - Biphase mark polarity correction"
                           : "BGF1 - Binary group flag");
    Skip_Bit_Flag("BGF2 - Binary group flag");
    Read_Bits_UInt8(2, hours_tens, "Hours (Tens)");
    Read_Bits_UInt8(4, hours_units, "Hours (Units)");
    End_BitReading();
    // The fields are checked after the whole bit run, so digits from a truncated pack never become
    // the first time code.
    if (!Is_Element_Usable()) return;

    const unsigned hours = hours_tens * 10u + hours_units;
    const unsigned minutes = minutes_tens * 10u + minutes_units;
    const unsigned seconds = seconds_tens * 10u + seconds_units;
    // The largest values the fields can express are 3 * 10 + 15 = 45 hours and 7 * 10 + 15 = 85
    // minutes or seconds. The sum reaches 215 only when all three are at their maximum, so one
    // comparison is enough.
    if (hours + minutes + seconds == 45 + 85 + 85) return; // every digit bit set: no time code
    unsigned frames = frames_tens * 10u + frames_units;
    // 45 is again the value with all bits set, 3 * 10 + 15. An absent frame number, or one read
    // before the system is known, counts as frame 0, and the hours, minutes and seconds are still
    // used.
    if (!known || frames == 45) frames = 0;
    const vosk::Smpte_Timecode timecode = vosk::Smpte_Timecode::Construct_From_Fields(
        hours, minutes, seconds, frames, vosk::Smpte_Timecode::Frame_Max_Open,
        drop_frame ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0);
    if (Trace_Active) {
        // Written with the frame digits of the system (the value itself leaves the rate open).
        vosk::Smpte_Timecode shown = timecode;
        // The highest frame number, not the rate: 24 for 25 frames per second, 29 for 30. The
        // change is made on a copy so that First_Timecode keeps the open rate.
        shown.Set_Frame_Max(is_625 ? 24 : 29);
        vosk::WideString text;
        text.Decode_Utf8(shown.Format_Text());
        Trace_ElementInfo_Add_WideString(std::move(text));
    }
    // The first valid value wins, and later packs are only traced.
    if (!First_Timecode.Is_Valid()) First_Timecode = timecode;
}

void File_DvDif::Pack_Binary_Group() {
    std::uint32_t word = 0;
    // Peeking leaves the read position in place, so the four bytes are consumed once, either by
    // the skip or by the eight 4-bit fields.
    Peek_UInt32_BE(word);
    if (word == 0xFFFFFFFF) {
        Skip_Bytes(4, "All one");
        return;
    }
    // The even group of each pair comes first because bits are read from the top: the high half of
    // the first payload byte is group 2, the low half group 1.
    static constexpr const char* Groups[8] = {"Binary group 2", "Binary group 1", "Binary group 4", "Binary group 3",
                                              "Binary group 6", "Binary group 5", "Binary group 8", "Binary group 7"};
    Begin_BitReading();
    for (const char* group : Groups)
        Skip_Bits_UInt8(4, group);
    End_BitReading();
}

// ---------------------------------------------------------------------------------------------------------------
// AAUX packs

void File_DvDif::Pack_Audio_Source() {
    bool locked = false;
    std::uint8_t stereo_mode = 0, chn = 0, pair = 0, stype = 0, smp = 0, qu = 0;
    Begin_BitReading();
    Read_Bit_Flag(locked, "LF - Locked mode");
    Skip_Bit_Flag("Reserved");
    Skip_Bits_UInt8(6, "AF - Samples in this frame");
    Read_Bits_UInt8(1, stereo_mode, "SM - Stereo mode");
    Trace_FieldInfo_Add_Text(Name_Of(Stereo_Mode_Names, stereo_mode));
    Read_Bits_UInt8(2, chn, "CHN - Channels per block");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(vosk::Make_WideString_Int8u(Channels_Per_Block[chn & 3]));
    Read_Bits_UInt8(1, pair, "PA - Pair");
    Trace_FieldInfo_Add_Text(Name_Of(Pair_Names, pair));
    Skip_Bits_UInt8(4, "AM - Audio mode");
    Skip_Bit_Flag("Reserved");
    Skip_Bit_Flag("ML - Multi-language");
    Skip_Bit_Flag("50/60");
    Read_Bits_UInt8(5, stype, "STYPE - audio blocks per video frame");
    Trace_FieldInfo_Add_Text(Audio_Stype_Name(stype));
    Skip_Bit_Flag("EF - Emphasis off");
    Skip_Bit_Flag("TC - Time constant of emphasis");
    Read_Bits_UInt8(3, smp, "SMP - Sampling rate");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(vosk::Make_WideString_Int64u(Sampling_Rates[smp & 7]));
    Read_Bits_UInt8(3, qu, "QU - Resolution");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(vosk::Make_WideString_Int8u(Resolutions[qu & 7]));
    End_BitReading();

    Locked_Mode = locked;
    Audio_STYPE = stype;

    // The audio streams come from the first usable source pack whose rate and resolution are known.
    if (!Is_Element_Usable() || Container_Ignore_Audio || !Audio_Descriptions.empty()) return;
    const std::uint32_t rate = Sampling_Rates[smp & 7];
    const std::uint32_t depth = Resolutions[qu & 7];
    // Leaving the list empty here lets a later source pack with known codes still create the
    // streams.
    if (rate == 0 || depth == 0) return;
    std::size_t streams = 1;
    // Here qu 1 is 12 bits and smp 2 is 32000 Hz. Either condition alone gives two streams, while
    // a signal type of 3 overrides both afterwards.
    if (stype == 2 || (qu == 1 && smp == 2)) streams = 2; // four channels, or 12-bit 32 kHz (two stereo pairs)
    // SMPTE 370M: eight audio blocks of one channel each, a pair in every channel of DIF sequences.
    if (stype == 3) streams = 4;
    // Every stream is a stereo pair, so more channels mean more streams: four channels give two
    // streams and eight give four.
    const std::uint32_t channels = 2;
    // From here on the list is not empty, which is what stops later packs from filling it again.
    Audio_Descriptions.resize(streams);
    for (std::size_t i = 0; i < streams; ++i) {
        std::map<std::string, vosk::WideString>& description = Audio_Descriptions[i];
        // IDs count from 0 in the order of the pairs.
        description["ID"] = vosk::Make_WideString_Int64u(i);
        description["Format"] = u"PCM";
        description["Codec"] = u"PCM";
        description["BitRate_Mode"] = u"CBR";
        description["Channel(s)"] = vosk::Make_WideString_Int64u(channels);
        description["SamplingRate"] = vosk::Make_WideString_Int64u(rate);
        description["BitDepth"] = vosk::Make_WideString_Int64u(depth);
        description["Format_Settings"] = u"Big / Signed";
        description["Format_Settings_Endianness"] = u"Big";
        description["Format_Settings_Sign"] = u"Signed";
        // The rate of one pair, not of all streams together: 16 * 48000 * 2 = 1536000 bit/s, or 12
        // * 32000 * 2 = 768000 for 12-bit 32 kHz audio.
        description["BitRate"] = vosk::Make_WideString_Int64u(std::uint64_t(depth) * rate * channels);
    }
}

// Feeds the trace only and keeps nothing, which is why a single variable can serve for all four
// 2-bit fields in turn.
void File_DvDif::Pack_Audio_Control() {
    std::uint8_t value = 0;
    Begin_BitReading();
    Read_Bits_UInt8(2, value, "CGMS - Copy generation management system");
    Trace_FieldInfo_Add_Text(Name_Of(Cgms_Names, value));
    Read_Bits_UInt8(2, value, "ISR - Input type");
    Trace_FieldInfo_Add_Text(Name_Of(Input_Type_Names, value));
    Read_Bits_UInt8(2, value, "CMP - Compression times");
    Trace_FieldInfo_Add_Text(Name_Of(Compression_Names, value));
    Read_Bits_UInt8(2, value, "EFC - Emphasis");
    Trace_FieldInfo_Add_Text(Name_Of(Emphasis_Names, value));
    Skip_Bit_Flag("REC S Non-recording start point");
    Skip_Bit_Flag("REC E - Non-recording end point");
    Skip_Bit_Flag("FADE S - Recording mode");
    Skip_Bit_Flag("FADE E - Unknown");
    for (int i = 0; i < 4; ++i)
        Skip_Bit_Flag("Reserved");
    Skip_Bit_Flag("DRF - Direction");
    Skip_Bits_UInt8(7, "SPD - Speed");
    Skip_Bit_Flag("Reserved");
    Skip_Bits_UInt8(7, "GEN - Category");
    End_BitReading();
}

// ---------------------------------------------------------------------------------------------------------------
// Recording date and time (AAUX 0x52/0x53, VAUX and subcode 0x62/0x63)

void File_DvDif::Pack_Recording_Date(bool video) {
    std::uint32_t word = 0;
    // While tracing, the word is only peeked, since the bit fields below must read the same four
    // bytes again. Without a trace, the read consumes them at once and the function can return
    // early. Both ways end four bytes further on.
    if (Trace_Active)
        Peek_UInt32_BE(word);
    else
        Read_UInt32_BE(word, "Recording date");
    const vosk::WideString text = Format_Recording_Date_Text(word);
    // The first frame's date, from the VAUX pack; an invalid date is never kept.
    if (video && Is_Element_Usable() && Frame_Count == 1 && Recorded_Date_Word == 0 && !text.empty())
        Recorded_Date_Word = word;

    if (!Trace_Active) return;
    // An empty pack is skipped whole instead of being shown as fields. Neither value passes the
    // date check above, so neither can have been kept.
    if (word == 0 || word == 0xFFFFFFFF) {
        Skip_Bytes(4, "Junk");
        return;
    }
    Trace_ElementInfo_Add_WideString(text);
    Begin_BitReading();
    Skip_Bits_UInt8(8, "Time zone specific");
    Skip_Bit_Flag("1");
    Skip_Bit_Flag("1");
    Skip_Bits_UInt8(2, "Days (Tens)");
    Skip_Bits_UInt8(4, "Days (Units)");
    Skip_Bit_Flag("1");
    Skip_Bit_Flag("1");
    Skip_Bit_Flag("1");
    Skip_Bits_UInt8(1, "Month (Tens)");
    Skip_Bits_UInt8(4, "Month (Units)");
    Skip_Bits_UInt8(4, "Year (Tens)");
    Skip_Bits_UInt8(4, "Year (Units)");
    End_BitReading();
}

// Works like Pack_Recording_Date. Frame_Count becomes 1 only in Count_Video_Frame, so a time pack
// that precedes the first counted video source pack is traced but not kept.
void File_DvDif::Pack_Recording_Time(bool video) {
    std::uint32_t word = 0;
    if (Trace_Active)
        Peek_UInt32_BE(word);
    else
        Read_UInt32_BE(word, "Recording time");
    // Until a header block has been seen, the frame number is converted at 30 per second. Only the
    // displayed fraction depends on this, because the kept value is the raw word.
    const vosk::WideString text = Format_Recording_Time_Text(word, Header_Seen && Dif.DSF);
    if (video && Is_Element_Usable() && Frame_Count == 1 && Recorded_Time_Word == 0 && !text.empty())
        Recorded_Time_Word = word;

    if (!Trace_Active) return;
    if (word == 0 || word == 0xFFFFFFFF) {
        Skip_Bytes(4, "Junk");
        return;
    }
    Trace_ElementInfo_Add_WideString(text);
    Begin_BitReading();
    Skip_Bit_Flag("1");
    Skip_Bit_Flag("1");
    Skip_Bits_UInt8(2, "Frames (Tens)");
    Skip_Bits_UInt8(4, "Frames (Units)");
    Skip_Bit_Flag("1");
    Skip_Bits_UInt8(3, "Seconds (Tens)");
    Skip_Bits_UInt8(4, "Seconds (Units)");
    Skip_Bit_Flag("1");
    Skip_Bits_UInt8(3, "Minutes (Tens)");
    Skip_Bits_UInt8(4, "Minutes (Units)");
    Skip_Bit_Flag("1");
    Skip_Bit_Flag("1");
    Skip_Bits_UInt8(2, "Hours (Tens)");
    Skip_Bits_UInt8(4, "Hours (Units)");
    End_BitReading();
}

// ---------------------------------------------------------------------------------------------------------------
// VAUX packs

void File_DvDif::Pack_Video_Source() {
    bool is_50 = false;
    std::uint8_t stype = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(4, "TVCH (tens of units, 0-9)");
    Skip_Bits_UInt8(4, "TVCH (units, 0-9)");
    Skip_Bit_Flag("B/W - Black and White");
    Skip_Bit_Flag("EN - Color Frames is not valid");
    Skip_Bits_UInt8(2, "CLF - Color frames id");
    Skip_Bits_UInt8(4, "TVCH (hundreds of units, 0-9)");
    Skip_Bits_UInt8(2, "SRC");
    Read_Bit_Flag(is_50, "50/60 - System");
    Read_Bits_UInt8(5, stype, "STYPE - Signal type of video signal");
    Skip_Bits_UInt8(8, "TUN/VISC");
    End_BitReading();
    if (!Is_Element_Usable()) return;

    Dif.System_Is_50 = is_50;
    Dif.Video_STYPE = stype;
    Count_Video_Frame();
}

// Advances the frame count and the clock together. The source pack can occur many times in a
// frame, and Frame_Counted makes the repeats harmless. After this call the current timing is the
// start of the next frame, which Pack_Closed_Captions has to allow for.
void File_DvDif::Count_Video_Frame() {
    // One frame per DIF sequence 0 of the first channel.
    if (Dif.FSC || !Dif.FSP || Current_Dseq != 0 || Frame_Counted) return;
    Frame_Counted = true;
    ++Frame_Count;
    // No_Value marks an unknown position. It is left alone here and in the two times below,
    // because adding to it would turn it into a number that looks valid.
    if (Frame_Number != No_Value) ++Frame_Number;
    // The duration follows DSF, not the 50/60 flag that the source pack has just stored. With DSF
    // clear, a frame that starts at 33366700 ns moves the clock to 66733400.
    Timing_Current.Duration = Dif.DSF ? Frame_Duration_625_50 : Frame_Duration_525_60;
    if (Timing_Current.DTS != No_Value) Timing_Current.DTS += Timing_Current.Duration;
    if (Timing_Current.PTS != No_Value) Timing_Current.PTS += Timing_Current.Duration;
}

void File_DvDif::Pack_Video_Control() {
    std::uint8_t value = 0, disp = 0;
    bool ff = false, fs = false, il = false;
    Begin_BitReading();
    Read_Bits_UInt8(2, value, "CGMS - Copy generation management system");
    Trace_FieldInfo_Add_Text(Name_Of(Cgms_Names, value));
    Skip_Bits_UInt8(2, "ISR");
    Skip_Bits_UInt8(2, "CMP");
    Skip_Bits_UInt8(2, "SS");
    Skip_Bit_Flag("REC S");
    Skip_Bit_Flag("Reserved");
    Skip_Bits_UInt8(2, "REC M");
    Skip_Bit_Flag("Reserved");
    Read_Bits_UInt8(3, disp, "DISP - Aspect ratio");
    Trace_FieldInfo_Add_Text(Name_Of(Aspect_Ratio_Names, disp));
    Read_Bit_Flag(ff, "FF - Frame/Field");
    Read_Bit_Flag(fs, "FS - First/second field");
    Skip_Bit_Flag("FC - Frame Change");
    Read_Bit_Flag(il, "IL - Interlaced");
    Skip_Bit_Flag("SF");
    Skip_Bit_Flag("SC");
    Skip_Bits_UInt8(2, "BCS");
    Skip_Bit_Flag("Reserved");
    Skip_Bits_UInt8(7, "GEN - Category");
    End_BitReading();
    if (!Is_Element_Usable()) return;

    // The values are copied only after the pack proved complete, and each usable pack replaces
    // those of the one before. Video_Control_Seen then separates values that were read from
    // initial ones.
    Dif.DISP = disp;
    FF = ff;
    FS = fs;
    IL = il;
    Video_Control_Seen = true;
}

// Passes the two caption byte pairs to one parser each, with the time and number of the frame they
// belong to. The parsers are created at the first caption pack of any DIF sequence, and the list
// order ties field 0 to the first pair and field 1 to the second.
void File_DvDif::Pack_Closed_Captions() {
    if (Caption_Parsers.empty()) {
        // Line 21 fields 1 and 2 (EIA-608): PC1-PC2 and PC3-PC4.
        for (std::uint8_t field = 0; field < 2; ++field) {
            Caption_Parsers.push_back(Make_Eia608_Parser(field));
        }
        // Placed inside the branch that fills the empty list, so that the factor is not applied
        // again with each further caption pack.
        Frames_Before_Fill *= 10;
    }
    // One pair per field and frame: the pack of DIF sequence 0.
    if (Current_Dseq != 0) {
        Skip_Bytes(4, "Unused");
        return;
    }
    // The pairs belong to the frame being read: they take its start time and number, which the video source
    // pack of the same frame may already have moved on to the next frame.
    const bool moved_on = Frame_Counted && Timing_Current.Duration != No_Value;
    // A separate copy is adjusted, so the running clock stays as Count_Video_Frame left it.
    // Example at 25 frames per second: the frame starts at 40000000, its source pack moves the
    // clock to 80000000, and the captions get 40000000 again. A start smaller than one duration
    // becomes 0 instead of wrapping around.
    Frame_Timing frame_timing;
    frame_timing.Duration = Timing_Current.Duration;
    frame_timing.DTS = Timing_Current.DTS;
    if (moved_on && frame_timing.DTS != No_Value)
        frame_timing.DTS = frame_timing.DTS >= frame_timing.Duration ? frame_timing.DTS - frame_timing.Duration : 0;
    frame_timing.PTS = frame_timing.DTS;
    // The frame number is lowered only while the parsers run and put back after the loop. The test
    // for 0 prevents an unsigned wrap, and an unknown number is left unknown.
    const std::uint64_t frame_number = Frame_Number;
    if (Frame_Counted && Frame_Number != No_Value && Frame_Number != 0) --Frame_Number;
    for (const std::unique_ptr<File__Analyze>& parser : Caption_Parsers) {
        Start_Sub_Parser(parser.get());
        const std::uint64_t left =
            Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
        // A pair is passed on only when both bytes are present. With fewer left, the offset moves
        // to the end of the element, so the second parser gets nothing instead of half a pair.
        if (left >= 2) {
            if (frame_timing.DTS != No_Value) parser->Timing_Pending = frame_timing;
            Feed_Sub_Parser(parser.get(), Buffer_Data + Buffer_Cursor + Element_Read_Offset, 2, true, 1.0);
            // The sub-parser gets a direct pointer into the buffer, so this element's offset is
            // advanced by hand. That is also what leads the second parser to the third and fourth
            // payload bytes.
            Element_Read_Offset += 2;
        } else {
            Element_Read_Offset += left;
        }
    }
    Frame_Number = frame_number;
}

// ---------------------------------------------------------------------------------------------------------------
// Consumer camera packs

void File_DvDif::Pack_Camera_1() {
    std::uint8_t ae_mode = 0, wb_mode = 0, white_balance = 0, focus_mode = 0;
    Begin_BitReading();
    Skip_MarkBit_1_WarnOnly();
    Skip_MarkBit_1_WarnOnly();
    Skip_Bits_UInt8(6, "iris");
    Read_Bits_UInt8(4, ae_mode, "ae mode");
    Trace_FieldInfo_Add_Text(Name_Of(Ae_Mode_Names, ae_mode));
    Skip_Bits_UInt8(4, "agc(Automatic Gain Control)");
    Read_Bits_UInt8(3, wb_mode, "wb mode (white balance mode)");
    Trace_FieldInfo_Add_Text(Name_Of(White_Balance_Mode_Names, wb_mode));
    Read_Bits_UInt8(5, white_balance, "white balance");
    Trace_FieldInfo_Add_Text(Name_White_Balance_Mode(white_balance));
    Read_Bits_UInt8(1, focus_mode, "fcm (Focus mode)");
    Trace_FieldInfo_Add_Text(Name_Of(Focus_Mode_Names, focus_mode));
    Skip_Bits_UInt8(7, "focus (focal point)");
    End_BitReading();
    if (!Is_Element_Usable() || !Camera_Settings.empty()) return;

    // All ones (15, 31) in a 4- or 5-bit field means "no information" (IEC 61834-4).
    if (ae_mode < 15) {
        Append_Ascii(Camera_Settings, "ae mode=");
        Append_Ascii(Camera_Settings, Name_Of(Ae_Mode_Names, ae_mode));
        Append_Ascii(Camera_Settings, " / ");
    }
    // Example for codes 0, 0, 31 and 0: "ae mode=full automatic / wb mode=automatic / fcm=auto
    // focus". Each part before the last adds its own separator, so leaving one out does not leave
    // a stray slash.
    Append_Ascii(Camera_Settings, "wb mode=");
    Append_Ascii(Camera_Settings, Name_Of(White_Balance_Mode_Names, wb_mode));
    Append_Ascii(Camera_Settings, " / ");
    if (white_balance < 31) {
        Append_Ascii(Camera_Settings, "white balance=");
        Append_Ascii(Camera_Settings, Name_White_Balance_Mode(white_balance));
        Append_Ascii(Camera_Settings, " / ");
    }
    Append_Ascii(Camera_Settings, "fcm=");
    Append_Ascii(Camera_Settings, Name_Of(Focus_Mode_Names, focus_mode));
}

// Used for the trace only, no value is kept. All 32 bits are still read or skipped, so the
// following pack stays aligned.
void File_DvDif::Pack_Camera_2() {
    std::uint8_t zoom_units = 0, zoom_tenths = 0;
    Begin_BitReading();
    Skip_MarkBit_1_WarnOnly();
    Skip_MarkBit_1_WarnOnly();
    Skip_Bit_Flag("vpd");
    Skip_Bits_UInt8(5, "vertical panning speed");
    Skip_Bit_Flag("is");
    Skip_Bit_Flag("hpd");
    Skip_Bits_UInt8(6, "horizontal panning speed");
    Skip_Bits_UInt8(8, "focal length");
    Skip_Bit_Flag("e-zoom enable");
    Read_Bits_UInt8(3, zoom_units, "units of e-zoom");
    Read_Bits_UInt8(4, zoom_tenths, "1/10 of e-zoom");
    if (Trace_Active) {
        vosk::WideString text = u"zoom=";
        // Units and tenths are separate binary fields: 2 and 5 give 2.5. Dividing by 10.0 keeps
        // the fraction, which an integer division would drop.
        text += vosk::WideString().Format_Float64(zoom_units + zoom_tenths / 10.0, 2);
        Trace_FieldInfo_Add_WideString(std::move(text));
    }
    End_BitReading();
}

} // namespace orbicle
