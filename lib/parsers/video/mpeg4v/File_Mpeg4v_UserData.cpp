// MPEG-4 Visual user data: the encoder's name and build (DivX and XviD build strings with their version tables) and
// the key/value block of network cameras.
#include "parsers/video/mpeg4v/File_Mpeg4v.h"

#include "config/Global_Config.h"

#include "WideStringTable.h"

#include <cstring>
#include <string>

namespace orbicle {

namespace {

// Reads one user data element and turns it into either camera key/value pairs or encoder library
// fields. A block whose size and first bytes match the camera signature goes to the camera method;
// the rest is searched for a run of encoder text, with the bytes around it skipped as junk. That
// text replaces Library, or extends it when it begins with "build", so elements depend on the
// order they arrive in. DivX and XviD strings are then broken into name, version and date with
// help from the configured tables.
constexpr std::uint64_t Mpeg4v_Camera_Block_Min = 120;
constexpr std::uint64_t Mpeg4v_Camera_Block_Max = 140;
constexpr char Mpeg4v_Camera_Signature[] = "CamTim: ";

// A character that may begin an encoder text (first: the first of the four).
bool Mpeg4v_Is_Text_Start_Char(std::uint8_t c, bool first) {
    if (c == ' ' || c == ')') return !first;
    return c == '"' || c == '\'' || c == '(' || (c >= 0x30 && c <= 0x3F) || (c >= 0x41 && c <= 0x7D);
}

// Wider than the start test, as it also takes line breaks and punctuation such as '.' and '-'.
// Both leave out '@' and '~', so either one ends a run.
bool Mpeg4v_Is_Text_Char(std::uint8_t c) {
    return c == '\r' || c == '\n' || (c >= 0x20 && c <= 0x3F) || (c >= 0x41 && c <= 0x7D);
}

vosk::WideString Mpeg4v_Wide(const std::string& bytes) {
    vosk::WideString text;
    text.Decode_Utf8(bytes);
    return text;
}

} // namespace

void File_Mpeg4v::Parse_User_Data() {
    Label_Element("user_data_start");
    const std::uint64_t size = Getter_Bytes_Left();
    const std::uint8_t* payload = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    // Drops the terminating zero, leaving 8 bytes to compare; the size test comes first, so the
    // comparison stays within the element.
    const std::size_t signature_size = sizeof Mpeg4v_Camera_Signature - 1;
    if (size >= Mpeg4v_Camera_Block_Min && size <= Mpeg4v_Camera_Block_Max &&
        std::memcmp(payload, Mpeg4v_Camera_Signature, signature_size) == 0) {
        Parse_Camera_User_Data();
        return;
    }

    std::uint64_t start = 0;
    // Four suitable characters in a row are needed, so 00 01 "DivX" gives start 2. Below four
    // bytes the loop never runs and everything is junk.
    for (; start + 4 <= size; ++start) {
        bool text = true;
        for (std::uint64_t k = 0; k < 4 && text; ++k)
            text = Mpeg4v_Is_Text_Start_Char(payload[start + k], k == 0);
        if (text) break;
    }
    if (start + 4 > size) {
        Skip_Bytes(size, "junk");
        return;
    }
    std::uint64_t end = start + 4;
    while (end < size && Mpeg4v_Is_Text_Char(payload[end]))
        ++end;
    if (start != 0) Skip_Bytes(start, "junk");
    if (Trace_Active) {
        vosk::WideString shown;
        Read_Text_ISO_8859_1(end - start, shown, "data");
    } else {
        Skip_Bytes(end - start, "data");
    }
    if (end < size) Skip_Bytes(size - end, "junk");

    // payload was taken before the reads above moved the offset, so start and end still index from
    // it.
    std::string text(reinterpret_cast<const char*>(payload + start), static_cast<std::size_t>(end - start));
    // Drops a stray character before "enc": "xenc12" becomes "enc12".
    while (text.size() > 3 && text.compare(1, 3, "enc") == 0)
        text.erase(0, 1);
    while (text.size() >= 6 && text.compare(3, 3, "MPE") == 0)
        text.erase(0, 1);
    if (!Is_Element_Usable() || text.size() < 4) return;

    // A separate "build" text continues the Library left by an earlier element, and the prefix
    // tests below then see the joined string.
    if (text.size() >= 5 && text.compare(0, 5, "build") == 0) {
        Library += u' ';
        Library += Mpeg4v_Wide(text);
    } else {
        Library = Mpeg4v_Wide(text);
    }

    Global_Config& config = Global_Config::Instance();
    if (Library.starts_with(u"DivX50")) {
        Library_Name = u"DivX";
        vosk::WideString key;
        const std::size_t build = Library.find(u"Build");
        // The key is looked for in three ways, each tried only while it is empty:
        // "DivX503Build1393" and "DivX503b1393p" both give "1393", and without a 'p' it runs from
        // the 'b' to the end.
        if (build != vosk::WideString::npos) key = Library.substr(build + 5);
        const std::size_t b = Library.find(u'b');
        if (key.empty() && b != vosk::WideString::npos) {
            const std::size_t p = Library.find(u'p', b + 1);
            if (p != vosk::WideString::npos) key = Library.substr(b + 1, p - b - 1);
        }
        if (key.empty() && b != vosk::WideString::npos) key = Library.substr(b + 1);
        Library_Version = config.Get_Encoder_Library_Info(0, key, 1);
        // A build the table does not know keeps its raw key as the version; the date has no such
        // fallback.
        if (Library_Version.empty()) Library_Version = key;
        Library_Date = config.Get_Encoder_Library_Info(0, key, 2);
    }
    if (Library.starts_with(u"XviD")) {
        Library_Name = u"XviD";
        const std::size_t build = Library.find(u"build=");
        if (build == vosk::WideString::npos) {
            vosk::WideString key = Library.substr(4);
            const std::size_t c = key.find(u'C');
            // The 'C' goes before the zeros are trimmed, since it may stand in front of them:
            // "C0046" becomes "0046", then "46".
            if (c != vosk::WideString::npos) key.erase(c, 1);
            key.Trim_Char_Left(u'0');
            Library_Version = config.Get_Encoder_Library_Info(1, key, 1);
            if (Library_Version.empty()) Library_Version = key;
            Library_Date = config.Get_Encoder_Library_Info(1, key, 2);
        } else {
            Library_Version = Library.substr(4);
            const std::size_t marker = Library.find(u" build=");
            if (marker != vosk::WideString::npos) {
                vosk::WideString date = Library.substr(marker + 7);
                // A build date written YYYYxMMxDD.
                if (date.size() == 10) {
                    // Only the length is checked before this: "2006x11x01" becomes "2006-11-01
                    // UTC", and other lengths leave Library_Date as it was.
                    date[4] = u'-';
                    date[7] = u'-';
                    Library_Date = date + u" UTC";
                }
            }
        }
    }
}

void File_Mpeg4v::Parse_Camera_User_Data() {
    if (Trace_Active) Trace_ElementInfo_Add_Text("Sony SNC");
    const std::uint64_t size = Getter_Bytes_Left();
    // Only the first camera block counts.
    if (!Camera_Values.empty()) {
        Skip_Bytes(size, "Value");
        return;
    }
    vosk::WideString text;
    Read_Text_UTF8(size, text, "Value");
    if (!Is_Element_Usable()) return;
    vosk::WideStringTable lines;
    lines.Set_Separator(0, u"\r\n");
    lines.Set_Separator(1, u": ");
    lines.Split_Text(text);
    // Lines that do not split into exactly a key and a value are dropped, including one whose
    // value itself contains ": ".
    for (const vosk::WideStringList& line : lines)
        if (line.size() == 2) Camera_Values.Get_Cell_By_Key(line[0], 0, 1) = line[1];
}

} // namespace orbicle
