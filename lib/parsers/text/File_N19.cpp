// EBU STL files: the GSI block, then TTI blocks drawn into the file's grid and sent as caption text events.
#include "parsers/text/File_N19.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint8_t N19_Parser_Identifier = 0xFC;
constexpr char16_t Text_Filler = 0x8F;
// Both codes are compared with decoded text, so they rely on the text readers passing 0x8A and
// 0x8F through unchanged.
constexpr char16_t Text_Line_Break = 0x8A;

bool Is_Stl_Digit(char c) {
    return c >= '0' && c <= '9';
}

// These codes are one below their nominal rate and stand for the rates divided by 1.001.
bool Is_Drop_Frame_Code(std::uint8_t code) {
    return code == 23 || code == 29 || code == 47 || code == 59;
}

// Two digits give their value, a space and a digit that digit, anything else 0.
std::uint8_t Two_Digit_Number(const std::string& text) {
    if (text.size() != 2) return 0;
    if (Is_Stl_Digit(text[0]) && Is_Stl_Digit(text[1])) return static_cast<std::uint8_t>((text[0] - '0') * 10 + text[1] - '0');
    if (text[0] == ' ' && Is_Stl_Digit(text[1])) return static_cast<std::uint8_t>(text[1] - '0');
    return 0;
}

struct Language_Row {
    const char* Code;
    const char16_t* Name;
};
// The codes are hexadecimal text in upper case. Those from 2C to 44 have no row, and some
// languages are given by name where the others have a short code.
constexpr Language_Row Languages[] = {
    {"01", u"sq"}, {"02", u"br"}, {"03", u"ca"}, {"04", u"hr"}, {"05", u"cy"}, {"06", u"cs"}, {"07", u"da"},
    {"08", u"de"}, {"09", u"en"}, {"0A", u"es"}, {"0B", u"eo"}, {"0C", u"et"}, {"0D", u"eu"}, {"0E", u"fo"},
    {"0F", u"fr"}, {"10", u"fy"}, {"11", u"ga"}, {"12", u"gd"}, {"13", u"gl"}, {"14", u"is"}, {"15", u"it"},
    {"16", u"Lappish"}, {"17", u"la"}, {"18", u"lv"}, {"19", u"lb"}, {"1A", u"lt"}, {"1B", u"hu"}, {"1C", u"mt"},
    {"1D", u"nl"}, {"1E", u"no"}, {"1F", u"oc"}, {"20", u"pl"}, {"21", u"pt"}, {"22", u"ro"}, {"23", u"Romansh"},
    {"24", u"sr"}, {"25", u"sk"}, {"26", u"sl"}, {"27", u"fi"}, {"28", u"sv"}, {"29", u"tr"}, {"2A", u"Flemish"},
    {"2B", u"wa"}, {"45", u"zu"}, {"46", u"vi"}, {"47", u"uz"}, {"48", u"ur"}, {"49", u"uk"}, {"4A", u"th"},
    {"4B", u"te"}, {"4C", u"tt"}, {"4D", u"ta"}, {"4E", u"Tadzhik"}, {"4F", u"sw"}, {"50", u"Sranan Tongo"},
    {"51", u"so"}, {"52", u"si"}, {"53", u"sn"}, {"54", u"sr"}, {"55", u"Ruthenian"}, {"56", u"ru"}, {"57", u"qu"},
    {"58", u"ps"}, {"59", u"Punjabi"}, {"5A", u"fa"}, {"5B", u"Papamiento"}, {"5C", u"or"}, {"5D", u"ne"},
    {"5E", u"nr"}, {"5F", u"mr"}, {"60", u"mo"}, {"61", u"ms"}, {"62", u"mg"}, {"63", u"mk"}, {"64", u"Laotian"},
    {"65", u"ko"}, {"66", u"km"}, {"67", u"kk"}, {"68", u"kn"}, {"69", u"ja"}, {"6A", u"id"}, {"6B", u"hi"},
    {"6C", u"he"}, {"6D", u"ha"}, {"6E", u"Gurani"}, {"6F", u"Gujurati"}, {"70", u"el"}, {"71", u"ka"},
    {"72", u"ff"}, {"73", u"Dari"}, {"74", u"Churash"}, {"75", u"zh"}, {"76", u"my"}, {"77", u"bg"}, {"78", u"bn"},
    {"79", u"be"}, {"7A", u"bm"}, {"7B", u"az"}, {"7C", u"as"}, {"7D", u"hy"}, {"7E", u"ar"}, {"7F", u"am"},
};

vosk::WideString Trimmed(vosk::WideString text) {
    text.Trim_Char(u' ');
    return text;
}

std::u16string Trim_Spaces(const std::u16string& text) {
    const std::size_t first = text.find_first_not_of(u' ');
    // A text of spaces only has no first character to keep, and the substring below would start at
    // an invalid position.
    if (first == std::u16string::npos) return {};
    const std::size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

} // namespace

double N19_Frame_Rate(std::uint8_t code) {
    // Code 29 gives 30 / 1.001, about 29.97; code 25 gives 25.
    if (Is_Drop_Frame_Code(code)) return (code + 1) / 1.001;
    return code;
}

vosk::WideString N19_Language_Name(const std::string& code) {
    // The match is exact, so a code in lower case, or one without a row, gives an empty name.
    for (const Language_Row& row : Languages)
        if (code == row.Code) return vosk::WideString(row.Name);
    return {};
}

vosk::WideString N19_Character_Set_Name(const std::string& code) {
    if (code.size() != 2 || !Is_Stl_Digit(code[0]) || !Is_Stl_Digit(code[1])) return {};
    if (code == "00") return u"ISO 6937-2";
    // Comparing as text works because both characters are known to be digits here. The last digit
    // is shifted onto the ISO part: "01" gives ISO 8859-5 and "03" gives ISO 8859-7.
    if (code >= "01" && code <= "04") {
        vosk::WideString name = u"ISO 8859-";
        name += static_cast<char16_t>(u'5' + (code[1] - '1'));
        return name;
    }
    // Other numbers are shown as written: "12" becomes "CCT 12".
    vosk::WideString name = u"CCT ";
    name += static_cast<char16_t>(code[0]);
    name += static_cast<char16_t>(code[1]);
    return name;
}

vosk::WideString N19_Date_Text(const std::string& d) {
    // The date is six digits: year, month, day. A text that fails the test, such as one of spaces,
    // gives an empty result.
    if (d.size() != 6 || !Is_Stl_Digit(d[0]) || !Is_Stl_Digit(d[1]) || (d[2] != '0' && d[2] != '1') || !Is_Stl_Digit(d[3]) ||
        d[4] < '0' || d[4] > '3' || !Is_Stl_Digit(d[5]))
        return {};
    // The century comes from the first digit of the year: "991231" becomes 1999-12-31 and "240305"
    // becomes 2024-03-05.
    std::string text = d[0] < '8' ? "20" : "19";
    text += d.substr(0, 2) + "-" + d.substr(2, 2) + "-" + d.substr(4, 2);
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

namespace {

vosk::Smpte_Timecode Make_Time_Code(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
                                    std::uint32_t frames, std::uint8_t code) {
    // Code 0 has no rate: its time codes count as code 99, so no frame maximum is all ones.
    if (code == 0) code = 99;
    // The fifth argument is the highest frame number. For these codes it is the code itself, as 29
    // counts frames 0 to 29; for the others it is one less, as 25 counts 0 to 24.
    if (Is_Drop_Frame_Code(code))
        return vosk::Smpte_Timecode::Construct_From_Fields(
            hours, minutes, seconds, frames, code,
            vosk::Smpte_Timecode::Flag_Drop_Frame | vosk::Smpte_Timecode::Flag_Fractional);
    return vosk::Smpte_Timecode::Construct_From_Fields(hours, minutes, seconds, frames, code - 1u, 0);
}

} // namespace

vosk::Smpte_Timecode N19_Timecode_From_Word(std::uint32_t word, std::uint8_t code) {
    // The word holds hours, minutes, seconds and frames, one byte each from the top: 0x0A000510 is
    // 10:00:05:16. Out-of-range minutes or seconds give a default time code.
    const std::uint32_t minutes = (word >> 16) & 0xFF;
    const std::uint32_t seconds = (word >> 8) & 0xFF;
    if (minutes >= 60 || seconds >= 61) return {};
    return Make_Time_Code(word >> 24, minutes, seconds, word & 0xFF, code);
}

vosk::Smpte_Timecode N19_Timecode_From_Text(const std::string& t, std::uint8_t code) {
    // The length and digit tests come first, because the characters are then indexed and turned
    // into numbers without further checks.
    if (t.size() != 8 || !std::all_of(t.begin(), t.end(), Is_Stl_Digit) || t[2] > '5' || t[4] > '6') return {};
    const auto pair = [&](std::size_t at) { return static_cast<std::uint32_t>((t[at] - '0') * 10 + t[at + 1] - '0'); };
    return Make_Time_Code(pair(0), pair(2), pair(4), pair(6), code);
}

File_N19::File_N19() {
    Parser_Label = "N19";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = N19_Parser_Identifier;
    Set_Trace_Layer(8);
}

File_N19::~File_N19() = default;

// Ties block time codes to the rate read from the GSI block, so it is meaningful only after
// Read_File_Header has set Frame_Rate_Code.
vosk::Smpte_Timecode File_N19::Time_Code(std::uint32_t word) const {
    return N19_Timecode_From_Word(word, Frame_Rate_Code);
}

// ---------------------------------------------------------------------------------------------------------------
// GSI block

bool File_N19::Test_File_Header() {
    // The minimum keeps the unsigned difference at 0 when the cursor lies past the end of the
    // buffer.
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    // The signature test reads up to byte 10, so 11 bytes are needed. False without a rejection
    // means that more data is awaited.
    if (held <= 10) return false;
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
    // The two bytes between the compared parts are the frame rate digits, which are not tested
    // here.
    if (std::memcmp(p + 3, "STL", 3) != 0 || std::memcmp(p + 8, ".01", 3) != 0) {
        Reject_Parser("N19");
        return false;
    }
    // The signature fits, but the header is read only once the whole GSI block is in the buffer.
    return held >= Gsi_Size;
}

void File_N19::Read_File_Header() {
    if (Getter_Bytes_Left() < Gsi_Size) {
        Reject_Parser("N19");
        return;
    }
    // Taken before the reads below move the position, since the offsets that follow count from the
    // start of the block.
    const std::uint8_t* gsi = Getter_Position();
    // Cuts a field out of the raw block. The offsets must agree with the reads below: the creation
    // date is at 224 because 16 bytes of codes, six texts of 32 and one of 16 come before it.
    const auto code = [&](std::size_t at, std::size_t size) { return std::string(reinterpret_cast<const char*>(gsi + at), size); };
    const std::string cpn = code(0, 3), dfc = code(3, 8), dsc = code(11, 1), cct = code(12, 2), lc = code(14, 2);
    const std::string cd = code(224, 6), rd = code(230, 6), rn = code(236, 2), tns = code(243, 5);
    const std::string mnc = code(251, 2), mnr = code(253, 2), tcs = code(255, 1), tcp = code(256, 8);
    const std::string co = code(274, 3);

    vosk::WideString opt, oet, tn, tcd, slr, pub, en, ecd;
    Push_Element_Named("General Subtitle Information");
    // These number variables are reused from field to field and their values are not used
    // afterwards; the code fields are evaluated from the strings cut out above.
    std::uint64_t number = 0;
    std::uint32_t number32 = 0;
    std::uint16_t number16 = 0;
    std::uint8_t number8 = 0;
    Read_CharCode3(number32, "CPN - Code Page Number");
    Read_CharCode8(number, "DFC - Disk Format Code");
    Read_CharCode1(number8, "DSC - Display Standard Code");
    Read_CharCode2(number16, "CCT - Character Code Table number");
    Read_CharCode2(number16, "LC - Language Code");
    Read_Text_Local(32, opt, "OPT - Original Programme Title");
    Read_Text_Local(32, oet, "OET - Original Episode Title");
    Skip_Text_Local(32, "TPT - Translated Programme");
    Skip_Text_Local(32, "TET - Translated Episode");
    Read_Text_Local(32, tn, "TN - Translator's Name");
    Read_Text_Local(32, tcd, "TCD - Translator's Contact Details");
    Read_Text_Local(16, slr, "SLR - Subtitle List Reference Code");
    Read_CharCode6(number, "CD - Creation Date");
    Read_CharCode6(number, "RD - Revision Date");
    Read_CharCode2(number16, "RN - Revision number");
    Read_CharCode5(number, "TNB - Total Number of Text and Timing Information (TTI) blocks");
    Read_CharCode5(number, "TNS - Total Number of Subtitles");
    Skip_Bytes(3, "TNG - Total Number of Subtitle Groups");
    Read_CharCode2(number16, "MNC - Maximum Number of Displayable Characters in any text row");
    Read_CharCode2(number16, "MNR - Maximum Number of Displayable Rows");
    Read_CharCode1(number8, "TCS - Time Code: Status");
    Read_CharCode8(number, "TCP - Time Code: Start-of-Programme");
    Read_CharCode8(number, "TCF - Time Code: First In-Cue");
    Skip_Bytes(1, "TND - Total Number of Disks");
    Skip_Bytes(1, "DSN - Disk Sequence Number");
    Read_CharCode3(number32, "CO - Country of Origin");
    Read_Text_Local(32, pub, "PUB - Publisher");
    Read_Text_Local(32, en, "EN - Editor's Name");
    Read_Text_Local(32, ecd, "ECD - Editor's Contact Details");
    Skip_Bytes(75, "Spare Bytes");
    Skip_Bytes(576, "UDA - User-Defined Area");
    Pop_Element();

    if (!Is_Element_Usable()) {
        Reject_Parser("N19");
        return;
    }
    // The rate is the two digits inside the format code: "STL25.01" gives 25. With anything but
    // digits there the code becomes 99.
    const bool stl = dfc.compare(0, 3, "STL") == 0 && Is_Stl_Digit(dfc[3]) && Is_Stl_Digit(dfc[4]) && dfc.compare(5, 3, ".01") == 0;
    Frame_Rate_Code = stl ? static_cast<std::uint8_t>((dfc[3] - '0') * 10 + dfc[4] - '0') : 99;
    Accept_Parser("N19");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"N19");
    Fill_Field_By_Name(StreamKind::General, 0, "Title", Trimmed(opt));
    // The episode title is added only when it differs from the programme title, so the same text
    // is not given twice.
    if (Trimmed(oet) != Trimmed(opt)) Fill_Field_By_Name(StreamKind::General, 0, "Title", Trimmed(oet));
    const auto digit_0_8 = [](char c) { return c >= '0' && c <= '8'; };
    if (rn != " 0" && rn != "00" && (rn[0] == ' ' || digit_0_8(rn[0])) && digit_0_8(rn[1])) {
        vosk::WideString revision;
        // A leading space or zero is left out: "03" and " 3" both give "3", while "12" stays "12".
        if (rn[0] != ' ' && rn[0] != '0') revision += static_cast<char16_t>(rn[0]);
        revision += static_cast<char16_t>(rn[1]);
        Fill_Field_By_Name(StreamKind::General, 0, "Revision", revision);
    }
    Fill_Field_By_Name(StreamKind::General, 0, "EncodedBy", Trimmed(tn));
    Fill_Field_By_Name(StreamKind::General, 0, "EncodedBy", Trimmed(tcd));
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", N19_Date_Text(cd));
    Fill_Field_By_Name(StreamKind::General, 0, "Tagged_Date", N19_Date_Text(rd));
    Fill_Field_By_Name(StreamKind::General, 0, "CatalogNumber", Trimmed(slr));
    // Letters are raised to upper case by hand. Other bytes go through an unsigned type, so a byte
    // of 0x80 or more is not sign-extended into a wrong character.
    vosk::WideString country;
    for (const char c : co)
        country += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<std::uint8_t>(c));
    Fill_Field_By_Name(StreamKind::General, 0, "Country", Trimmed(country));
    Fill_Field_By_Name(StreamKind::General, 0, "EditedBy", Trimmed(en));
    if (Trimmed(ecd) != Trimmed(en)) Fill_Field_By_Name(StreamKind::General, 0, "EditedBy", Trimmed(ecd));
    Fill_Field_By_Name(StreamKind::General, 0, "Publisher", Trimmed(pub));
    // Only a code page of three accepted digits is reported: "850" becomes "CP 850".
    if (digit_0_8(cpn[0]) && digit_0_8(cpn[1]) && digit_0_8(cpn[2])) {
        vosk::WideString set = u"CP ";
        for (const char c : cpn)
            set += static_cast<char16_t>(c);
        Fill_Field_By_Name(StreamKind::General, 0, "CharacterSet", set);
    }
    // The stream has to exist before the Text fields below can be filled.
    Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, 0, "Format", u"N19");
    // Code 0 has no rate, so neither a frame rate nor a start time is given for it.
    if (Frame_Rate_Code != 0) {
        Fill_Field_By_Name_Float(StreamKind::General, 0, "FrameRate", N19_Frame_Rate(Frame_Rate_Code), 3);
        Fill_Field_By_Name_Float(StreamKind::Text, 0, "FrameRate", N19_Frame_Rate(Frame_Rate_Code), 3);
        if (tcs == "1")
            Fill_Field_By_Name_Int64(StreamKind::General, 0, "Duration_Start",
                                     N19_Timecode_From_Text(tcp, Frame_Rate_Code).Get_Milliseconds());
    }
    // A field that cannot be read gives 0. It is then not reported, and the grid gets no columns
    // or, outside teletext, no rows.
    const std::uint8_t columns = Two_Digit_Number(mnc);
    const std::uint8_t rows = Two_Digit_Number(mnr);
    if (columns != 0) Fill_Field_By_Name_UInt8(StreamKind::Text, 0, "Width", columns);
    if (rows != 0) Fill_Field_By_Name_UInt8(StreamKind::Text, 0, "Height", rows);
    Fill_Field_By_Name(StreamKind::Text, 0, "Language", N19_Language_Name(lc));
    std::uint64_t subtitles = 0;
    // Reading stops at a space, and another character that is no digit voids the number: "00123"
    // gives 123, "12" followed by spaces gives 12, and "1A234" gives 0.
    for (const char c : tns) {
        if (c == ' ') break;
        if (!Is_Stl_Digit(c)) {
            subtitles = 0;
            break;
        }
        subtitles = subtitles * 10 + static_cast<std::uint64_t>(c - '0');
    }
    Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Events_Total", subtitles);
    Fill_Field_By_Name(StreamKind::Text, 0, "CharacterSet", N19_Character_Set_Name(cct));

    // These totals run over all TTI blocks, so they start afresh with each file header.
    First_Time_In = No_Time_Code;
    Last_Time_Out = No_Time_Code;
    Line_Count = 0;
    Line_Has_Text = false;
    Line_Count_Max = 0;
    Lines_Total = 0;
    // This number picks the text decoder for the blocks: "01" and " 1" both give 1. The value 255
    // stands for an unreadable field, which is then decoded as ISO 8859-1.
    if (Is_Stl_Digit(cct[0]) && Is_Stl_Digit(cct[1]))
        Character_Table = static_cast<std::uint8_t>((cct[0] - '0') * 10 + cct[1] - '0');
    else if (cct[0] == ' ' && cct[1] >= '1' && cct[1] <= '9')
        Character_Table = static_cast<std::uint8_t>(cct[1] - '0');
    else
        Character_Table = 255;

    Row_Count = rows;
    Column_Count = columns;
    // Tested against the row count of the file before that count is replaced by the 23 rows of a
    // teletext grid.
    Teletext = (dsc == "1" || dsc == "2") && Row_Count <= 22;
    if (Teletext) Row_Count = 23;
    // Sized after the teletext change, so that Row_Count always equals the number of grid rows.
    // The drawing code relies on that.
    Grid.assign(Row_Count, std::u16string(Column_Count, u' '));

    // Only a time code status of "1" goes on to the blocks. The streams have been described by
    // now, so the header alone is still reported.
    if (tcs != "1") Request_Finish();
}

// ---------------------------------------------------------------------------------------------------------------
// TTI blocks

void File_N19::Read_Element_Header() {
    // A TTI block carries no length of its own; its fields always add up to 128 bytes, 16 of them
    // before the text.
    Set_Header_Code_Named(0, "TTI");
    Set_Header_Size(Tti_Size);
}

// Handles one block in three steps: it counts the text lines, adds the cleaned text to the pending
// subtitle, and keeps the stream's times up to date. A subtitle can span several blocks, so the
// line state and Pending live in the object and survive from call to call.
void File_N19::Read_Element_Payload() {
    std::uint8_t ebn = 0, vp = 0, jc = 0;
    std::uint16_t number = 0;
    std::uint32_t tci = 0, tco = 0;
    Skip_UInt8("SGN - Subtitle Group Number");
    Read_UInt16_BE(number, "SN - Subtitle Number");
    Read_UInt8(ebn, "EBN - Extension Block Number");
    Skip_UInt8("CS - Cumulative Status");
    Read_UInt32_BE(tci, "TCI - Time Code In");
    if (Trace_Active) Trace_FieldInfo_Add_String(Time_Code(tci).Format_Text());
    Read_UInt32_BE(tco, "TCO - Time Code Out");
    if (Trace_Active) Trace_FieldInfo_Add_String(Time_Code(tco).Format_Text());
    Read_UInt8(vp, "VP - Vertical Position");
    Read_UInt8(jc, "JC - Justification Code");
    Skip_UInt8("CF - Comment Flag");
    vosk::WideString text;
    if (Character_Table == 0)
        Read_Text_ISO_6937(112, text, "TF - Text Field");
    else if (Character_Table == 1)
        Read_Text_ISO_8859_5(112, text, "TF - Text Field");
    else
        Read_Text_ISO_8859_1(112, text, "TF - Text Field");
    if (Teletext && vp != 0) --vp;

    // Unused bytes at the end of the text are filler and must go before the lines are counted.
    while (!text.empty() && text.back() == Text_Filler)
        text.pop_back();
    if (ebn <= 239 || ebn == 255) {
        for (const char16_t c : text) {
            // Any printable character, a space included, makes the line count. The flag outlives
            // the block, so a line split over two blocks is counted once.
            if ((c >= 0x20 && c <= 0x7E) || c > 0x9F) Line_Has_Text = true;
            // A break counts a line only if something stood on it. For "Hello", break, break,
            // "World", the first break counts one, the second none, and the last block adds the
            // line still open: two lines.
            if (c == Text_Line_Break && Line_Has_Text) {
                ++Line_Count;
                Line_Has_Text = false;
            }
        }
        // The last block closes the subtitle: its line count goes into the maximum and the total,
        // then starts again at 0.
        if (ebn == 255) {
            if (Line_Has_Text) ++Line_Count;
            Line_Has_Text = false;
            Line_Count_Max = std::max(Line_Count_Max, Line_Count);
            Lines_Total += Line_Count;
            Line_Count = 0;
        }
    }
    // Line breaks become CR LF, which Place_Lines splits at later, and the remaining control codes
    // are dropped.
    vosk::WideString cleaned;
    for (const char16_t c : text) {
        if (c == Text_Line_Break)
            cleaned += u"\r\n";
        else if (c >= 0x20 && (c < 0x7F || c > 0x9F))
            cleaned += c;
    }
    if (Trace_Active) Trace_ElementInfo_Add_WideString(cleaned);

    if (!Is_Element_Usable()) return;
    // A subtitle goes on over extension blocks (EBN 0 to 239) up to its last block (EBN 255); user data blocks
    // (EBN 240 to 254) carry no text of it.
    if (ebn <= 239 || ebn == 255) {
        // A subtitle has 241 blocks at most (EBN 0 to 239, then 255).
        if (Pending.Open && (Pending.Number != number || Pending.Blocks == 241)) Send_Subtitle();
        // The first block sets the time in, the position and the justification of the whole
        // subtitle. Later blocks add only text.
        if (!Pending.Open) {
            Pending.Open = true;
            Pending.Blocks = 0;
            Pending.Number = number;
            Pending.Time_In = tci;
            Pending.Vertical_Position = vp;
            Pending.Justification = jc;
            Pending.Text.clear();
        }
        ++Pending.Blocks;
        // Overwritten by each block, so the time out of the last one read counts.
        Pending.Time_Out = tco;
        Pending.Text += cleaned;
        if (ebn == 255) Send_Subtitle();
    }
    const vosk::Smpte_Timecode time_in = Time_Code(tci);

    // True for the first block only. Its time in becomes the start of the stream and the base for
    // the duration written at the end.
    if (First_Time_In == No_Time_Code) {
        First_Time_In = tci;
        Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Duration_Start", time_in.Get_Milliseconds());
        Fill_Field_By_Name_String(StreamKind::Text, 0, "TimeCode_FirstFrame", time_in.Format_Text());
        Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Delay", time_in.Get_Milliseconds());
        Fill_Field_By_Name(StreamKind::Text, 0, "Delay_Source", u"Container");
    }
    // The end of this block in the file. The block counts as the last when less than a full block
    // follows: in a file of 1408 bytes the third block ends at 1408. With an unknown size each
    // block is treated as the last, since another may not come.
    const std::uint64_t block_end = Source_Offset + Buffer_Cursor + Tti_Size;
    if (Source_Size == No_Value || Source_Size < block_end || Source_Size - block_end < Tti_Size) {
        // No further block can complete a subtitle left open at the end of the file, so it is sent
        // as it is.
        if (Pending.Open) Send_Subtitle();
        const vosk::Smpte_Timecode time_out = Time_Code(tco);
        vosk::Smpte_Timecode duration = time_out;
        // Runs from the time in of the first block to the time out of this one, with gaps between
        // subtitles included.
        duration.Subtract(Time_Code(First_Time_In));
        Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Duration", duration.Get_Milliseconds(), 10, true);
        Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Duration_End", time_out.Get_Milliseconds(), 10, true);
        // The time out is taken as the frame after the last one shown, so the last frame is one
        // step away from it.
        vosk::Smpte_Timecode last_frame = time_out;
        if (last_frame.Is_Negative())
            last_frame.Increment_Frame();
        else
            last_frame.Decrement_Frame();
        Fill_Field_By_Name_String(StreamKind::Text, 0, "TimeCode_LastFrame", last_frame.Format_Text(), true);
        Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Lines_Count", Lines_Total, 10, true);
        Fill_Field_By_Name_UInt16(StreamKind::Text, 0, "Lines_MaxCountPerEvent", Line_Count_Max, 10, true);
    } else {
        // A setting made for this file goes before the global one.
        const float parse_speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        // At low parse speed the blocks in between are skipped and only the last one is read, for
        // the end times. When exactly one block is left, it is next anyway and no jump is needed.
        if (parse_speed < 0.5F && Source_Size - block_end > Tti_Size) {
            // The blocks after the jump do not belong to the open subtitle, so it is sent first.
            if (Pending.Open) Send_Subtitle();
            Jump_From_End(Tti_Size, "N19");
        }
    }
}

// The subtitle of the blocks read, drawn into the grid and sent, after a clearing event when the screen was empty
// since the subtitle before.
void File_N19::Send_Subtitle() {
    Pending.Open = false;
    Frame_Number = Subtitles_Sent;
    // Blanked first, because the clearing event below sends this same grid and must show empty
    // rows.
    for (std::u16string& row : Grid)
        std::fill(row.begin(), row.end(), u' ');
    const vosk::Smpte_Timecode time_in = Time_Code(Pending.Time_In);
    if (Last_Time_Out != No_Time_Code) {
        const vosk::Smpte_Timecode last_out = Time_Code(Last_Time_Out);
        // Only a real gap is cleared: with a time out of 10:00:05:00 and a next time in of
        // 10:00:07:00, an empty caption covers the two seconds. Subtitles that touch or overlap
        // get none.
        if (time_in.Get_Milliseconds() > last_out.Get_Milliseconds())
            Send_Caption(vosk::WideString(), last_out, time_in);
    }
    // Has to follow the clearing event, or that event would already show the new text.
    Place_Lines(Pending.Text, Pending.Vertical_Position, Pending.Justification);
    Send_Caption(Pending.Text, time_in, Time_Code(Pending.Time_Out));
    ++Subtitles_Sent;
    // Kept for the next call, which needs it to find the gap between the two subtitles.
    Last_Time_Out = Pending.Time_Out;
}

// Splits the text at its line breaks and writes the lines into the grid, which the caller has
// blanked. Lines are cut or moved so that nothing lands outside Row_Count and Column_Count.
void File_N19::Place_Lines(const vosk::WideString& text, std::uint8_t vertical_position, std::uint8_t justification) {
    std::vector<std::u16string> lines;
    std::u16string current;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') {
            lines.push_back(current);
            current.clear();
            ++k;
        } else {
            current += text[k];
        }
    }
    // The last line has no break after it. An empty text therefore gives one empty line, not none.
    lines.push_back(current);
    const std::size_t rows = Row_Count, columns = Column_Count;
    std::size_t first_row = vertical_position;
    std::size_t count = lines.size();
    // Lines that would pass the bottom are moved up: two lines at row 22 of 23 start at row 21. If
    // there are more lines than rows, they start at the top and the surplus is left out.
    if (rows < count + first_row) {
        if (rows < count) {
            first_row = 0;
            count = rows;
        } else {
            first_row = rows - count;
        }
    }
    for (std::size_t k = 0; k < count && first_row + k < rows; ++k) {
        // Cut before trimming, so leading spaces count towards the width. The column subtractions
        // below rely on the line being no longer than the grid is wide.
        std::u16string line = lines[k].substr(0, columns);
        std::size_t column = 0;
        switch (justification) {
        // Code 0 keeps the line as written, with its leading spaces.
        case 0:
            break;
        case 1:
            line = Trim_Spaces(line);
            break;
        case 2:
            line = Trim_Spaces(line);
            // The free space is halved and rounded down: 11 characters in 40 columns start at
            // column 14. With code 3 they would start at 29.
            column = (columns - line.size()) / 2;
            break;
        case 3:
            line = Trim_Spaces(line);
            column = columns - line.size();
            break;
        default:
            // Lines with another justification code are not drawn, though the event still carries
            // their text in Content.
            continue;
        }
        std::u16string& row = Grid[first_row + k];
        for (std::size_t c = 0; c < line.size() && column + c < columns; ++c)
            if (line[c] >= 0x20) row[column + c] = line[c];
    }
}

void File_N19::Send_Caption(const vosk::WideString& text, const vosk::Smpte_Timecode& start,
                            const vosk::Smpte_Timecode& end) {
    // Without a receiver no record is built, while the file statistics are still gathered by the
    // caller.
    if (!Per_File_Config || !Per_File_Config->Has_Event_Callback()) return;
    vosk::Smpte_Timecode duration = end;
    duration.Subtract(start);
    // The record holds plain pointers into this list, the grid and the text. They are valid only
    // during the call that sends it, so a receiver must copy what it keeps.
    std::vector<const char16_t*> rows;
    for (const std::u16string& row : Grid)
        rows.push_back(row.c_str());
    Caption_Text_Event record;
    Init_Event_Record(&record, Event_Code_Caption, sizeof record);
    // Milliseconds become nanoseconds: 1500 ms is stored as 1500000000.
    record.Header.PTS = static_cast<std::uint64_t>(start.Get_Milliseconds() * 1000000);
    record.Header.DTS = record.Header.PTS;
    // Time code out before time code in: shown for no time.
    const std::int64_t milliseconds = duration.Get_Milliseconds();
    record.Header.Duration = milliseconds > 0 ? static_cast<std::uint64_t>(milliseconds) * 1000000 : 0;
    record.Content = text.c_str();
    record.Text_Flags = 0;
    record.Carriage_Code = 255;
    record.Service_Code = 255;
    record.Row_Count = Row_Count;
    record.Column_Count = Column_Count;
    // The grid can have no rows, and then a null pointer is passed in place of an empty list.
    record.Row_Values = rows.empty() ? nullptr : rows.data();
    record.Row_Attributes = nullptr;
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, &record, sizeof record,
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

// The position asked for is ignored: reading starts again at the first TTI block, just behind the
// GSI block.
std::int64_t File_N19::Seek_To(std::uint64_t, std::uint64_t, std::uint64_t) {
    // Forgetting the last time out and the open subtitle keeps the restart from sending a clearing
    // event, or joining text, across the jump.
    Last_Time_Out = No_Time_Code;
    Pending.Open = false;
    Jump_To_Offset(Gsi_Size);
    Resync_After_Jump();
    return 1;
}

} // namespace orbicle
