// User data of the movie and of its tracks: Nero chapters ("chpl"), the 3GPP classification, keywords, location
// and rating boxes (3GPP TS 26.244), a first-recording date, an IMDb identifier, a camera model and a thumbnail,
// and the small text items of every origin (QuickTime text lists of several languages, 3GPP texts with a
// language, plain strings), the track characteristics ("tagc") and the DASH role of a track ("kind").
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "Byte_Order.h"
#include "config/Global_Config.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Track_ID_Current is compared with this value to tell the movie's user data from a track's.
// Store_Udta_Text and Box_udta_xxxx both depend on the test, and any other value is used as the
// key of a track.
constexpr std::uint32_t All_Tracks = 0xFFFFFFFF;
// A QuickTime text list holds one entry per language: more than this is not a text list.
constexpr std::uint64_t Text_List_Entries_Maximum = 256;
// Zero bytes after an entry that are taken as padding.
constexpr std::uint64_t Text_List_Padding_Maximum = 255;

// The UUID of the box that carries an IMDb identifier in a user-data "meta".
constexpr std::array<std::uint8_t, 16> Imdb_Uuid = {0x7C, 0x92, 0xA0, 0xDB, 0x24, 0x9B, 0x5C, 0xA3,
                                                    0x90, 0x08, 0x07, 0x80, 0x2D, 0x90, 0x31, 0x19};

// Code goes to the "ServiceKind" field and Name to "ServiceKind/String", so the two must describe
// the same service.
struct Service_Kind {
    std::string_view Code;
    std::string_view Name;
};

// DASH roles (ISO/IEC 23009-1, "urn:mpeg:dash:role:2011") as service kinds.
constexpr std::string_view Dash_Role_Scheme = "urn:mpeg:dash:role:2011";
// Value is compared with the role text of the box exactly, so case matters.
struct Dash_Role {
    std::string_view Value;
    Service_Kind Kind;
};
// A role that is not listed, such as "main", is still reported, but as the raw "scheme:value"
// text. "forced-subtitle" is left out on purpose of this lookup because Read_Udta_Kind turns it
// into the "Forced" field. Values must stay distinct, as the lookup does not stop at the first
// match.
constexpr Dash_Role Dash_Roles[] = {
    {"alternate", {"Alternate", "Alternate"}},
    {"caption", {"HI", "Hearing Impaired"}},
    {"commentary", {"C", "Commentary"}},
    {"description", {"VI", "Visually Impaired"}},
    {"dub", {"Dubbed", "Dubbed"}},
    {"subtitle", {"Translation", "Translation"}},
    {"supplementary", {"Supplementary", "Supplementary"}},
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Text helpers

void File_Mpeg4::Read_Text_With_Bom(std::uint64_t count, vosk::WideString& out, const char* name) {
    // Stays 0 when fewer than two bytes are left, which selects UTF-8.
    std::uint16_t mark = 0;
    if (Getter_Bytes_Left() >= 2) Peek_UInt16_BE(mark);
    // The mark was only peeked at, so it is still part of the bytes to read and count must include
    // it. A keyword of size 6 in UTF-16 is the 2-byte mark plus two characters.
    if (mark == 0xFEFF)
        Read_Text_UTF16(count, out, name);
    else
        Read_Text_UTF8(count, out, name);
}

// Skips one NUL-terminated text, including its terminator, so that the cursor stands on the next
// field of the box. The encoding is judged for each text separately, since a UTF-16 text ends with
// two zero bytes and a UTF-8 text with one.
void File_Mpeg4::Skip_Loci_Text(const char* name) {
    const std::uint64_t left = Getter_Bytes_Left();
    std::uint16_t mark = 0;
    if (left >= 2) Peek_UInt16_BE(mark);
    if (mark != 0xFEFF) {
        // The min covers a text that runs to the end of the box without a terminator: there is
        // then no extra byte to skip.
        const std::uint64_t length = Count_Bytes_Before_Nul(left);
        Skip_Text_UTF8(std::min(left, length + 1), name);
        return;
    }
    // The scan reads the buffer directly and does not move the cursor; the skip at the end does.
    const std::uint8_t* const bytes = Getter_Position();
    // Starts behind the byte order mark and advances by whole 16-bit units, so a zero byte inside
    // a character is not taken for the end. For FE FF 00 41 00 00 the length goes from 2 to 4,
    // stops at the zero pair, and 6 bytes are skipped. Since left is at least 2 here, the
    // subtraction cannot wrap.
    std::uint64_t length = 2;
    while (left - length >= 2 && (bytes[length] != 0 || bytes[length + 1] != 0))
        length += 2;
    Skip_Text_UTF16BE(std::min(left, length + 2), name);
}

// ---------------------------------------------------------------------------------------------------------------
// Movie user-data boxes

void File_Mpeg4::Box_chpl() {
    Label_Element("Chapters");
    // The menu stream is created before the version is checked, so a box rejected below still
    // leaves an empty menu.
    const std::uint64_t menu = Create_Stream(StreamKind::Menu);
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    Skip_UInt32_BE("(Unknown)");
    // The count is not used: the loop below runs until the box's bytes are consumed.
    Skip_UInt8("Chapter Count");
    // Written before the first chapter, with its counterpart after the last one, so that the two
    // positions enclose the chapter fields. Adding other fields to the menu between them would
    // make those look like chapters.
    Fill_Field_By_Name_UInt64(StreamKind::Menu, menu, "Chapters_Pos_Begin", Count_Streams(StreamKind::Menu, menu), 10,
                              true);
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        std::uint64_t time = 0;
        // Version 1 stores 64-bit times, version 0 stores 32-bit ones; both end up in the same
        // 64-bit variable.
        if (version == 1) {
            Read_UInt64_BE(time, "Time");
        } else {
            std::uint32_t short_time = 0;
            Read_UInt32_BE(short_time, "Time");
            time = short_time;
        }
        std::uint8_t size = 0;
        Read_UInt8(size, "Text size");
        vosk::WideString text;
        // The text is peeked at only when it lies wholly inside the box. A larger size goes to the
        // skip in the other branch, which overruns the element and makes it unusable.
        if (size <= Getter_Bytes_Left()) {
            Peek_Text_UTF8(size, text);
            // An empty result for the peek means that the bytes are not valid UTF-8, or that the
            // size is 0; they are then read as ISO 8859-1. Otherwise the text is already held and
            // only the cursor has to move.
            if (text.empty()) {
                Read_Text_ISO_8859_1(size, text, "Value");
            } else {
                Skip_Text_UTF8(size, "Value");
            }
        } else {
            Skip_Text_UTF8(size, "Value");
        }
        // Leaves before a chapter with an incomplete time or text is stored. Chapters already
        // stored stay, and the end position is still written after the loop.
        if (!Is_Element_Usable()) break;
        // Times are in 100 ns units.
        const vosk::WideString start = vosk::WideString().Format_Duration_Int64u(time / 10000);
        Fill_Field_By_Name(StreamKind::Menu, menu, start.Encode_Utf8().c_str(), text);
    }
    Fill_Field_By_Name_UInt64(StreamKind::Menu, menu, "Chapters_Pos_End", Count_Streams(StreamKind::Menu, menu), 10,
                              true);
}

void File_Mpeg4::Box_clsf() {
    Label_Element("Classification");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint16_t table = 0;
    Skip_CharCode4("ClassificationEntity");
    Read_CharCode2(table, "ClassificationTable");
    Skip_UInt16_BE("Language");
    vosk::WideString text;
    Read_Text_With_Bom(Getter_Bytes_Left(), text, "ClassificationInfo");
    // Both fields wait for this check, so a box that ends too early yields neither a table without
    // its text nor the reverse.
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name(StreamKind::General, 0, "Classification", vosk::WideString().Format_Code4(table));
    Fill_Field_By_Name(StreamKind::General, 0, "Classification_Reason", text);
}

void File_Mpeg4::Box_date() {
    Label_Element("First recording date");
    std::string bytes;
    Read_Bytes_AsString(Getter_Bytes_Left(), bytes, "Date");
    if (!Is_Element_Usable()) return;
    vosk::WideString text;
    text.Decode_Utf8(bytes);
    Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date", text);
}

void File_Mpeg4::Box_kywd() {
    // 3GPP keywords are a run of length-prefixed texts; other writers put one plain text in a box of this code.
    const std::uint64_t size = Getter_Bytes_Left();
    // A look at the raw bytes decides the form before anything is consumed, so whichever branch
    // follows reads the box from its beginning.
    const std::uint8_t* const payload = Getter_Position();
    bool structured = size > 3;
    if (structured) {
        std::uint64_t position = 2;
        for (std::uint8_t count = payload[2]; count != 0 && structured; --count) {
            if (position == size) {
                structured = false;
                break;
            }
            const std::uint8_t length = payload[position++];
            if (size - position < length)
                structured = false;
            else
                position += length;
        }
    }
    if (!structured) {
        Label_Element("Keywords");
        vosk::WideString text;
        Read_Text_UTF8(size, text, "Data");
        if (Is_Element_Usable()) Fill_Field_By_Name(StreamKind::General, 0, "Keywords", text);
        return;
    }
    Label_Element("Keywords");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt16_BE("Language");
    std::uint8_t count = 0;
    Read_UInt8(count, "KeywordCnt");
    // The usability test ends the loop as soon as a size runs past the box, whatever the count
    // still promises. Each keyword is filled separately under the same field name.
    for (std::uint8_t i = 0; i < count && Is_Element_Usable(); ++i) {
        std::uint8_t length = 0;
        Read_UInt8(length, "KeywordSize");
        vosk::WideString text;
        Read_Text_With_Bom(length, text, "KeywordInfo");
        if (Is_Element_Usable()) Fill_Field_By_Name(StreamKind::General, 0, "Keywords", text);
    }
}

void File_Mpeg4::Box_loci() {
    Label_Element("Location Information");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt16_BE("Language");
    Skip_Loci_Text("LocationString");
    Skip_UInt8("Role");
    // The box stores longitude before latitude, each as 16.16 fixed point; the output text below
    // needs the opposite order.
    float longitude = 0, latitude = 0, altitude = 0;
    Read_FixedPoint32_BE(16, longitude, "Longitude");
    Read_FixedPoint32_BE(16, latitude, "Latitude");
    Read_FixedPoint32_BE(16, altitude, "Altitude");
    Skip_Loci_Text("Body");
    Skip_Loci_Text("Notes");
    if (!Is_Element_Usable()) return;
    // ISO 6709: latitude, longitude, altitude, then "/".
    const std::string text = fmt::format("{:+010.6f}{:+011.6f}{:+.3f}/", latitude, longitude, altitude);
    Fill_Field_By_Name_String(StreamKind::General, 0, "Recorded_Location", text);
}

// Accepts the payload in stages: the UUID, then the "imdb" code, then type 1. A mismatch at any
// stage skips what remains and stores nothing.
void File_Mpeg4::Box_meta_uuid() {
    if (Uuid_Current != Imdb_Uuid) {
        Skip_Box_Rest("Unknown");
        return;
    }
    std::uint32_t code = 0, type = 0;
    Read_CharCode4(code, "4CC");
    if (code != Four_CC("imdb")) {
        Skip_Box_Rest("Unknown");
        return;
    }
    Read_UInt32_BE(type, "Type");
    if (type != 1) {
        Skip_Box_Rest("Unknown");
        return;
    }
    // Starts non-zero so that a payload with fewer than four bytes left is read as text at once.
    // Four zero bytes before the text are optional: they are peeked at and skipped only if
    // present.
    std::uint32_t zeroes = 1;
    if (Getter_Bytes_Left() >= 4) Peek_UInt32_BE(zeroes);
    if (zeroes == 0) Skip_UInt32_BE("Zeroes?");
    vosk::WideString value;
    Read_Text_UTF8(Getter_Bytes_Left(), value, "Value");
    if (Is_Element_Usable()) Fill_Field_By_Name(StreamKind::General, 0, "IMDb", value);
}

void File_Mpeg4::Box_rtng() {
    Label_Element("Rating");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t criteria = 0;
    Skip_CharCode4("RatingEntity");
    Read_CharCode4(criteria, "RatingCriteria");
    Skip_UInt16_BE("Language");
    vosk::WideString text;
    Read_Text_With_Bom(Getter_Bytes_Left(), text, "RatingInfo");
    // As for the classification, the code and its text are stored together or not at all.
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name(StreamKind::General, 0, "LawRating", vosk::WideString().Format_Code4(criteria));
    Fill_Field_By_Name(StreamKind::General, 0, "LawRating_Reason", text);
}

void File_Mpeg4::Box_mdln() {
    Label_Element("Model Number");
    std::string bytes;
    Read_Bytes_AsString(Getter_Bytes_Left(), bytes, "Value");
    if (!Is_Element_Usable()) return;
    vosk::WideString model;
    model.Decode_Utf8(bytes);
    // The company name is a constant; the box supplies only the model.
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Hardware_CompanyName", u"Samsung");
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Hardware_Model", model);
}

void File_Mpeg4::Box_udta_thmb() {
    Label_Element("Thumbnail");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_CharCode4("Format");
    // The picture parser takes over at the cursor, directly behind the format code, so it must not
    // start if the header was cut short.
    if (!Is_Element_Usable()) return;
    Parse_Attached_Picture("moov-udta-thmb", u"Thumbnail", {}, {}, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Text items of the movie's and the tracks' user data

void File_Mpeg4::Store_Udta_Text(const std::string& name, const vosk::WideString& value) {
    // At movie level the first non-empty value of a name wins and later boxes of that name are
    // ignored. At track level values accumulate instead.
    if (Track_ID_Current == All_Tracks) {
        if (Query_Field_By_Name_Ref(StreamKind::General, 0, name.c_str()).empty())
            Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value);
        return;
    }
    if (value.empty()) return;
    // Track characteristics arrive here as ordinary texts, but they need translating and merging,
    // so they are not joined like the rest.
    if (name == "ServiceKind") {
        Apply_Track_Characteristic(value.Encode_Utf8());
        return;
    }
    // These three names are dropped for tracks only; at movie level they have already been stored
    // above.
    if (name == "Omud" || name == "_SGI" || name == "hway") return;
    // Kept with the track rather than filled into a stream. Two boxes with "A" and "B" under one
    // name give "A / B".
    vosk::WideString& stored = Track(Track_ID_Current).Item_Infos[name];
    if (!stored.empty()) stored += u" / ";
    stored += value;
}

// Reads a list whose entries have a 4-byte header, either a 32-bit size or a 16-bit size and a
// language. The first non-empty text is kept and later ones are only stepped over. Nothing is
// stored until the whole list has been accepted, so each early return below also discards a text
// already decoded.
void File_Mpeg4::Read_Udta_Text_List(const std::string& name) {
    Label_Element("Text");
    const std::uint64_t size = Getter_Bytes_Left();
    if (size < 4) {
        Skip_Box_Rest("Unknown");
        return;
    }
    const std::uint8_t* const payload = Getter_Position();
    const std::uint32_t first32 = vosk::Read_UInt32_BE(payload);
    const std::uint16_t first16 = vosk::Read_UInt16_BE(payload);
    bool sizes_32 = false;
    // The header form is guessed from the first entry, and the 32-bit reading is tried first. In 9
    // bytes, 00 00 00 05 "Hello" fits as a 32-bit size of 5. With 00 05 15 C7 "Hello" the 32-bit
    // value is 333255, far above the 5 bytes available, so the 16-bit size of 5 is used. A
    // non-zero 16-bit size makes the 32-bit value at least 65536, so smaller boxes cannot be
    // confused.
    if (first32 != 0 && first32 <= size - 4)
        sizes_32 = true;
    else if (first16 == 0 || first16 > size - 4) {
        Skip_Box_Rest("Unknown");
        return;
    }

    vosk::WideString value;
    std::uint64_t entries = 0;
    // Five bytes are the shortest entry with content: the header and one byte of text.
    while (Getter_Bytes_Left() >= 5 && Is_Element_Usable()) {
        // Bounds the work on binary data that happens to look like a long run of tiny entries.
        if (++entries > Text_List_Entries_Maximum) {
            Skip_Box_Rest("Unknown");
            return;
        }
        std::uint64_t length = 0;
        if (sizes_32) {
            std::uint32_t entry_size = 0;
            Read_UInt32_BE(entry_size, "Size");
            length = entry_size;
        } else {
            std::uint16_t entry_size = 0, language = 0;
            Read_UInt16_BE(entry_size, "Size");
            if (entry_size == 0) {
                Skip_Box_Rest("Unknown");
                return;
            }
            Read_UInt16_BE(language, "Language");
            Trace_FieldInfo_Add_WideString(Language_Code_Text(language));
            length = entry_size;
        }
        if (length > Getter_Bytes_Left()) {
            Skip_Bytes(length, "Value"); // leaves the element unusable
            break;
        }
        const std::uint8_t* const bytes = Getter_Position();
        // Three decodings are tried in turn, each only if the one before left the value empty:
        // UTF-16BE, UTF-8, then one character per byte.
        if (value.empty() && length != 0) {
            // A leading zero byte counts as UTF-16 as well, since a basic Latin letter without a
            // byte order mark starts that way: 00 41 is "A".
            if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || bytes[0] == 0))
                value.Decode_Utf16BE_Range(bytes, 0, length);
            if (value.empty()) value.Decode_Utf8_Range(reinterpret_cast<const char*>(bytes), 0, length);
            // A single byte that is not valid UTF-8 is not given this last chance and leaves the
            // value empty.
            if (value.empty() && length > 1) {
                vosk::WideString latin;
                for (std::uint64_t i = 0; i < length; ++i)
                    latin += static_cast<char16_t>(bytes[i]);
                value = latin;
            }
            // Terminators counted in the entry's size are removed first, otherwise the
            // control-character test below would reject the text.
            while (!value.empty() && value.back() == 0)
                value.pop_back();
            for (std::size_t i = 0; i < value.size() && i < length; ++i) {
                const std::uint8_t byte = bytes[i];
                // In plain ASCII text, a control byte such as 0x01 shows that this is not a text
                // list, and the whole box is dropped. Tab, carriage return and line feed are
                // allowed.
                if ((value[i] & 0xFF) < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') {
                    Skip_Box_Rest("Unknown");
                    return;
                }
            }
        }
        // The decoding above read through a pointer without consuming anything; this moves the
        // cursor past the text.
        Skip_Text_UTF8(length, "Value");

        // Zero bytes after the entry: padding, unless there are too many of them.
        const std::uint64_t left = Getter_Bytes_Left();
        const std::uint8_t* const after = Getter_Position();
        // One byte more than the maximum is enough to see a run that is too long. With 10 zero
        // bytes left, all 10 are examined and skipped; with 300 left, 256 zeros suffice to reject
        // the box. If nothing is left, the test holds for the empty range and zero bytes are
        // skipped.
        const std::uint64_t looked = std::min<std::uint64_t>(left, Text_List_Padding_Maximum + 1);
        if (std::all_of(after, after + looked, [](std::uint8_t b) { return b == 0; })) {
            if (left > Text_List_Padding_Maximum) {
                Skip_Box_Rest("Unknown");
                return;
            }
            Skip_Bytes(left, "Padding");
        }
    }
    // After a normal end of the loop these are one to four bytes, too few for an entry, and not
    // all zero, since zeros were consumed as padding.
    if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    if (Is_Element_Usable() && !value.empty()) Store_Udta_Text(name, value);
}

// Translates one characteristic into a service kind and appends it to those the track already has.
// The code and name lists grow together, so their parts correspond by position:
// "public.accessibility.describes-video" and then "public.translation" on an audio track give "VI
// / Dubbed" and "Visually Impaired / Dubbed".
void File_Mpeg4::Apply_Track_Characteristic(const std::string& value) {
    Mpeg4_Track& track = Track(Track_ID_Current);
    // Both references create their entries if absent; the empty ones are removed again further
    // down.
    vosk::WideString& kinds = track.Item_Infos["ServiceKind"];
    vosk::WideString& names = track.Item_Infos["ServiceKind/String"];
    // "Supplementary" is a weak value that gives way to a more specific one, and for the same
    // reason it is only set below when no other kind is present.
    if (kinds == u"Supplementary") {
        kinds.clear();
        names.clear();
    }
    // The same characteristic means help for blind listeners on an audio track and for deaf
    // viewers on other kinds, hence the different codes.
    const bool audio = Last_Stream_Kind == StreamKind::Audio;
    std::string code, name;
    if (value == "public.auxiliary-content") {
        if (kinds.empty()) code = name = "Supplementary";
    } else if (value == "public.accessibility.describes-music-and-sound") {
        code = audio ? "VI-ME" : "HI-ME";
        name = audio ? "Visually Impaired - Music and Effects" : "Hearing Impaired - Music and Effects";
    } else if (value == "public.accessibility.describes-video") {
        code = "VI";
        name = "Visually Impaired";
    } else if (value == "public.easy-to-read") {
        code = "EasyReader";
        name = "Easy reader";
    } else if (value == "public.subtitles.forced-only") {
        // This one is a property of the stream, not a service kind: code stays empty and the lists
        // get no new part. The query avoids filling "Yes" twice.
        if (Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, "Forced") != u"Yes")
            Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Forced", u"Yes");
    } else if (value == "public.accessibility.transcribes-spoken-dialog") {
        code = audio ? "VI-D" : "HI-D";
        name = audio ? "Visually Impaired - Dialogue" : "Hearing Impaired - Dialogue";
    } else if (value == "public.main-program-content") {
        code = "CM";
        name = "Complete Main";
    } else if (value == "public.translation") {
        code = name = audio ? "Dubbed" : "Translation";
    } else {
        // An unknown characteristic is reported as it stands, both as code and as name.
        code = name = value;
    }
    if (!code.empty()) {
        if (!kinds.empty()) {
            kinds += u" / ";
            names += u" / ";
        }
        kinds += vosk::WideString().Decode_Utf8(code);
        names += vosk::WideString().Decode_Utf8(name);
    }
    // Erasing ends the life of the referenced entry, so kinds must not be used after this line,
    // nor names after the next.
    if (kinds.empty()) track.Item_Infos.erase("ServiceKind");
    if (names.empty()) track.Item_Infos.erase("ServiceKind/String");

    // At higher verbosity the raw characteristic is also recorded, in a field named after the code
    // one level up, the box's code and the value, such as "udta_tagc_public.translation".
    if (Global_Config::Instance().Get_Verbosity() >= 1.0F && Last_Stream_Kind != StreamKind::None) {
        std::string field = vosk::WideString()
                                .Format_Code4(static_cast<std::uint32_t>(Read_Level_Code(Element_Depth - 1)))
                                .Encode_Utf8();
        field += '_';
        field += vosk::WideString().Format_Code4(static_cast<std::uint32_t>(Current_Element_Code)).Encode_Utf8();
        field += '_';
        field += value;
        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, field.c_str(), u"Yes");
        Set_Field_Options(Last_Stream_Kind, Last_Stream_Position, field.c_str(), "N NTY");
    }
}

void File_Mpeg4::Read_Udta_Kind() {
    Label_Element("Text");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::string scheme, value;
    // Reads up to the NUL but not the NUL itself, which is skipped separately. It may be missing
    // when the text reaches the end of the box, hence the test for remaining bytes.
    Read_Bytes_AsString(Count_Bytes_Before_Nul(Getter_Bytes_Left()), scheme, "namespace");
    if (Getter_Bytes_Left()) Skip_UInt8("zero");
    Read_Bytes_AsString(Count_Bytes_Before_Nul(Getter_Bytes_Left()), value, "value");
    if (Getter_Bytes_Left()) Skip_UInt8("zero");
    if (Is_Element_Usable()) {
        // The default for schemes and roles without a translation. The DASH role "caption"
        // replaces it by "HI" and "Hearing Impaired", while "main" stays
        // "urn:mpeg:dash:role:2011:main".
        std::string code = scheme + ':' + value, name = code;
        bool forced = false;
        if (scheme == Dash_Role_Scheme) {
            if (value == "forced-subtitle") forced = true;
            for (const Dash_Role& role : Dash_Roles)
                if (role.Value == value) {
                    code = role.Kind.Code;
                    name = role.Kind.Name;
                }
        }
        if (forced) {
            if (Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, "Forced") != u"Yes")
                Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Forced", u"Yes");
        } else {
            // Filled directly into the last stream, unlike the kinds of
            // Apply_Track_Characteristic, which gather in the track's Item_Infos.
            Fill_Field_By_Name_String(Last_Stream_Kind, Last_Stream_Position, "ServiceKind", code);
            Fill_Field_By_Name_String(Last_Stream_Kind, Last_Stream_Position, "ServiceKind/String", name);
        }
    }
    // Consumes anything that follows the two texts.
    Skip_Box_Rest("Unknown");
}

void File_Mpeg4::Box_udta_xxxx() {
    std::string name;
    // The box code yields both the field name and the layout of the payload, which selects the
    // branch below.
    std::uint8_t form = Map_Ilst_Code_Name(name, static_cast<std::uint32_t>(Current_Element_Code));
    Trace_ElementInfo_Add_String(name);
    const bool track_level = Track_ID_Current != All_Tracks;
    // In a track, text lists and 3GPP texts are read as plain text: the entire payload is one
    // UTF-8 string, with neither sizes nor language codes.
    if (track_level && (form == 1 || form == 2)) form = 3;
    switch (form) {
    case 1:
        Read_Udta_Text_List(name);
        return;
    case 2: {
        Label_Element("Text");
        std::uint8_t version = 0;
        std::uint32_t flags = 0;
        if (!Read_Version_Flags(version, flags, 0)) return;
        vosk::WideString value;
        while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
            std::uint16_t language = 0;
            Read_UInt16_BE(language, "Language");
            Trace_FieldInfo_Add_WideString(Language_Code_Text(language));
            // The text takes all remaining bytes, so one language code and one text normally make
            // up the box and the loop ends after a single pass.
            Read_Text_With_Bom(Getter_Bytes_Left(), value, "Value");
        }
        if (Is_Element_Usable()) Store_Udta_Text(name, value);
        return;
    }
    case 3: {
        // Only the movie-level form has a version and flags in front; reading them in a track
        // would swallow the first four characters.
        if (!track_level) {
            Label_Element("Text");
            std::uint8_t version = 0;
            std::uint32_t flags = 0;
            if (!Read_Version_Flags(version, flags, 0)) return;
        }
        vosk::WideString value;
        // An empty payload leaves the value empty, which Store_Udta_Text ignores for a track.
        if (Element_Read_Offset < Element_Data_Size) Read_Text_UTF8(Getter_Bytes_Left(), value, "Value");
        if (Is_Element_Usable()) Store_Udta_Text(name, value);
        return;
    }
    case 5:
        // Of the binary items, only the one mapped to "ServiceKind" has a known layout.
        if (name != "ServiceKind") {
            Label_Element("Binary");
            Skip_Box_Rest("Unknown");
            return;
        }
        Read_Udta_Kind();
        return;
    default:
        Label_Element("Unknown");
        return;
    }
}

} // namespace orbicle
