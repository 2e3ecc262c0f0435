// APT-X100: the header checks, the channel layouts of the DTS cinema formats and the reel times.
#include "parsers/audio/File_Aptx100.h"

#include "Smpte_Timecode.h"

#include <algorithm>
#include <string_view>

namespace orbicle {

namespace {

// Recognises a reel by checking the contents of its fixed header, since there is no signature to
// compare, and fills the general and audio streams from it. The 92 bytes are 75 of text, 9 of
// numbers and 8 of BCD times. Read_File_Header does it all in one pass: it tests the raw text
// bytes, reads the fields in stored order, checks numbers and times, and accepts only then. The
// code and the serial choose the format name and the channel layout, and the language code is
// translated last.
constexpr std::uint64_t Aptx100_Header_Size = 92;
constexpr std::uint64_t Aptx100_Text_Bytes = 75; // title, language and studio
constexpr std::uint32_t Aptx100_Bit_Rate_Per_Code = 176400;

// Key is the code without its leading asterisk, and Language the text that replaces it. Both refer
// to string literals, which last as long as the program.
struct Aptx100_Language {
    std::u16string_view Key;
    const char16_t* Language;
};

// Language codes of the reel headers, sorted by key.
constexpr Aptx100_Language Aptx100_Languages[] = {
    {u"ARB", u"ar"},    {u"CAN", u"yue"},     {u"CRO", u"hr"},     {u"CZC", u"cs"},     {u"ENGL", u"en"},
    {u"FLM", u"nl-BE"}, {u"FRN", u"fr"},      {u"FRNC", u"fr-CA"}, {u"GERS", u"de-CH"}, {u"GRK", u"el"},
    {u"ITL", u"it"},    {u"JAP", u"ja"},      {u"PORB", u"pt-BR"}, {u"SLO", u"sl"},     {u"SLV", u"sk"},
    {u"SPNC", u"es"},   {u"SPNL", u"es-419"}, {u"SWD", u"sv"},     {u"TRK", u"tr"},     {u"VTN", u"vi"},
    {u"YUG", u"-YU"},
};

// Two BCD digits; 255 when a nibble is above 9.
std::uint8_t Aptx100_Bcd(std::uint8_t value) {
    // 0x59 gives 59 and 0x5A gives 255. As 255 exceeds every limit the caller applies, a bad digit
    // needs no test of its own there.
    if ((value >> 4) > 9 || (value & 0xF) > 9) return 255;
    return static_cast<std::uint8_t>((value >> 4) * 10 + (value & 0xF));
}

// The serials of the 70 mm prints among the reels of code 5.
bool Aptx100_Is_70mm(std::uint16_t serial, const vosk::WideString& language) {
    // Serial 1357 counts only together with the language, which is compared with its asterisk, so
    // this must be called before the asterisk is removed.
    return serial == 11131 || serial == 12030 || (serial >= 12075 && serial <= 20999) ||
           (serial == 1357 && language == u"*ENG");
}

} // namespace

File_Aptx100::File_Aptx100() {
    Parser_Label = "APT-X100";
}

// Returns the text before the first NUL but consumes the whole field, so that the next field
// starts in the right place. The remainder is passed over as runs of zeros and of leftover text in
// turn: ten letters in a 60-byte field leave 50 zeros, skipped in one round.
void File_Aptx100::Read_Aptx100_Text(std::uint64_t size, vosk::WideString& out, const char* name) {
    const std::uint64_t text = Count_Bytes_Before_Nul(size);
    Read_Text_ISO_8859_1(text, out, name);
    std::uint64_t left = size - text;
    while (left != 0) {
        // Fetched anew in each round, because the skips below move the position.
        const std::uint8_t* bytes = Getter_Position();
        std::uint64_t zeros = 0;
        while (zeros < left && bytes[zeros] == 0)
            ++zeros;
        if (zeros != 0) Skip_Bytes(zeros, "Zeroes");
        left -= zeros;
        const std::uint64_t phantom = Count_Bytes_Before_Nul(left);
        if (phantom != 0) Skip_Text_ISO_8859_1(phantom, "(Phantom string?)");
        left -= phantom;
        // A round that moved nothing would repeat for ever, so it ends the loop.
        if (zeros == 0 && phantom == 0) break;
    }
}

void File_Aptx100::Read_File_Header() {
    // A source known to be shorter than the header can never complete it, so it is rejected here
    // instead of being waited for.
    if (Source_Size != No_Value && Source_Size < Aptx100_Header_Size) {
        Reject_Parser();
        return;
    }
    if (Buffer_Length - Buffer_Cursor < Aptx100_Header_Size) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // Only NUL and the printable ASCII range 32 to 126 pass. The test works on the raw bytes, so
    // other data is turned away before any field is read.
    for (std::uint64_t k = 0; k < Aptx100_Text_Bytes; ++k)
        if (bytes[k] != 0 && (bytes[k] < 32 || bytes[k] > 126)) {
            Reject_Parser();
            return;
        }

    vosk::WideString title, language, studio;
    std::uint8_t disc = 0, times[8] = {};
    std::uint16_t zero = 0, reel = 0, serial = 0, code = 0;
    // The three sizes, 60 + 8 + 7, add up to the 75 bytes tested above and must stay in step with
    // that constant.
    Read_Aptx100_Text(60, title, "Title");
    Read_Aptx100_Text(8, language, "Language");
    Read_Aptx100_Text(7, studio, "Studio");
    Read_UInt8(disc, "Disc number");
    Read_UInt16_LE(zero, "0");
    Read_UInt16_LE(reel, "Reel number");
    Read_UInt16_LE(serial, "Serial");
    Read_UInt16_LE(code, "Channel count");
    static constexpr const char* Time_Names[8] = {
        "Start, deciseconds (BCD)", "Start, seconds (BCD)", "Start, minutes (BCD)", "Start, hours (BCD)",
        "End, deciseconds (BCD)",   "End, seconds (BCD)",   "End, minutes (BCD)",   "End, hours (BCD)"};
    for (int k = 0; k < 8; ++k)
        Read_UInt8(times[k], Time_Names[k]);
    if (!Is_Element_Usable()) return;

    // Hundredths, seconds, minutes and hours of the start, then of the end; seconds and minutes may carry 0x60.
    std::uint8_t values[8];
    for (int k = 0; k < 8; ++k) {
        std::uint8_t byte = times[k];
        // Positions 1 and 2 of each group of four are the seconds and minutes. A byte of 0x85
        // becomes 0x25 and so 25; left as it is, it would give 85 and fail the limit of 59.
        if ((k % 4 == 1 || k % 4 == 2) && byte > 0x60) byte = static_cast<std::uint8_t>(byte - 0x60);
        values[k] = Aptx100_Bcd(byte);
    }
    bool invalid = (disc != 0 && disc != 1 && disc != 129) || zero != 0 ||
                   !(code == 2 || code == 3 || code == 4 || code == 5 || code == 6 || code == 8);
    for (int k = 0; k < 8; k += 4)
        if (values[k] > 99 || values[k + 1] > 59 || values[k + 2] > 59 || values[k + 3] > 23) invalid = true;
    constexpr std::uint8_t flags = vosk::Smpte_Timecode::Flag_Fraction_Form;
    // The fields are passed from hours down to hundredths, the reverse of their stored order.
    const vosk::Smpte_Timecode start =
        vosk::Smpte_Timecode::Construct_From_Fields(values[3], values[2], values[1], values[0], 99, flags);
    const vosk::Smpte_Timecode end =
        vosk::Smpte_Timecode::Construct_From_Fields(values[7], values[6], values[5], values[4], 99, flags);
    // The start must lie before the end, so an accepted reel has a duration above zero.
    if (invalid || !start.Is_Valid() || !end.Is_Valid() || start.Get_Milliseconds() >= end.Get_Milliseconds()) {
        Reject_Parser();
        return;
    }
    // The last frame is one step before the end time. A copy is moved, because the duration below
    // needs the end itself.
    vosk::Smpte_Timecode last = end;
    last.Decrement_Frame();
    if (last.Is_Negative()) last.Increment_Frame();

    Accept_Parser();
    constexpr StreamKind G = StreamKind::General;
    constexpr StreamKind A = StreamKind::Audio;
    Fill_Field_By_Name(G, 0, "Format", u"APT-X100");
    Fill_Field_By_Name(G, 0, "Movie", title);
    Fill_Field_By_Name(G, 0, "Title", title);
    if (studio != u"none") Fill_Field_By_Name(G, 0, "ProductionStudio", studio);
    // The top bit tells the discs apart: 1 gives part 1 and 129 gives part 2, while 0 writes no
    // part.
    if (disc != 0) Fill_Field_By_Name_UInt8(G, 0, "Part/Position", static_cast<std::uint8_t>((disc >> 7) + 1));
    if (reel != 0) Fill_Field_By_Name_UInt16(G, 0, "Reel/Position", reel);
    if (serial != 0) Fill_Field_By_Name_UInt16(G, 0, "CatalogNumber", serial);

    Create_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", u"APT-X100");
    // The rate follows the stored code, not the channel count reported: code 2 gives 352800
    // although four channels are listed, and code 5 gives 882000.
    Fill_Field_By_Name_UInt32(A, 0, "BitRate", code * Aptx100_Bit_Rate_Per_Code);
    const char16_t* name = nullptr;
    const char16_t* settings = nullptr;
    const char16_t* layout = nullptr;
    std::uint8_t channels = 0;
    switch (code) {
    case 2:
        name = u"DTS Stereo", settings = u"4:2:4 Matrix", layout = u"L C R S", channels = 4;
        break;
    case 3:
    case 4:
        name = u"DTS Special Venue", channels = static_cast<std::uint8_t>(code);
        break;
    case 5:
        layout = u"L LS C RS R SW";
        channels = 6;
        // Serials from 60000 on add BS as a seventh channel. Below that the layout stays the same
        // and the serial decides only the name: 12030 gives the 70 mm one.
        if (serial >= 60000)
            name = u"DTS-ES 35 mm", settings = u"ES Matrix", layout = u"L LS C RS R SW BS", channels = 7;
        else
            name = Aptx100_Is_70mm(serial, language) ? u"DTS 70 mm" : u"DTS 35 mm";
        break;
    case 6:
        name = u"DTS 70 mm Special Venue", layout = u"L LC C RC R S", channels = 6;
        break;
    default:
        // Only code 8 gets here, as the check above has rejected every code without a case of its
        // own.
        name = u"DTS 70 mm Special Venue", layout = u"L LS C RS R SW LC RC", channels = 8;
        break;
    }
    Fill_Field_By_Name(G, 0, "Format_Commercial_IfAny", name);
    Fill_Field_By_Name(A, 0, "Format_Commercial_IfAny", name);
    // Settings and layout stay null where the code defines none, as for codes 3 and 4, and are
    // then not written.
    if (settings) Fill_Field_By_Name(A, 0, "Format_Settings", settings);
    Fill_Field_By_Name_UInt8(A, 0, "Channel(s)", channels);
    if (layout) Fill_Field_By_Name(A, 0, "ChannelLayout", layout);
    Fill_Field_By_Name(A, 0, "BitRate_Mode", u"CBR");
    Fill_Field_By_Name(A, 0, "SamplingRate", u"44100");
    Fill_Field_By_Name_Int64(A, 0, "Duration", end.Get_Milliseconds() - start.Get_Milliseconds());
    Fill_Field_By_Name_String(A, 0, "TimeCode_FirstFrame", start.Format_Text());
    Fill_Field_By_Name_String(A, 0, "TimeCode_LastFrame", last.Format_Text());

    // Only a code marked with an asterisk is looked up: "*FRNC" becomes "FRNC" and then "fr-CA".
    // An unlisted one is written without its asterisk, and unmarked text is written as read.
    if (!language.empty() && language[0] == u'*') {
        language.erase(0, 1);
        // The binary search relies on the order of the table, so an entry added out of order could
        // be missed.
        const auto found = std::lower_bound(std::begin(Aptx100_Languages), std::end(Aptx100_Languages), language,
                                            [](const Aptx100_Language& entry, const vosk::WideString& key) {
                                                return entry.Key < std::u16string_view(key);
                                            });
        // The search returns the first key not below the code, which need not be equal: "FRA"
        // would land on "FRN".
        if (found != std::end(Aptx100_Languages) && found->Key == std::u16string_view(language))
            language = found->Language;
    }
    Fill_Field_By_Name(A, 0, "Language", language);
    // A file that holds the header alone gets no stream size.
    if (Source_Size != No_Value && Source_Size > Aptx100_Header_Size)
        Fill_Field_By_Name_UInt64(A, 0, "StreamSize", Source_Size - Aptx100_Header_Size);
    Run_Finishing();
}

} // namespace orbicle
