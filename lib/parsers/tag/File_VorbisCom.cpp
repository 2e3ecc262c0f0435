/*
 * Reads a Vorbis comment block: a vendor string, a count, then "KEY=value" texts, each behind its
 * length. Simple values fill a field at once, through two lookup tables or a chain of special
 * keys. Two sorts wait: cover parts gather in Covers until the counted comments are done, and the
 * names of artists, performers, ensembles and album artists stay in lists until Populate_Streams
 * can compare them. Three stream kind members decide where shared keys land. Base64 pictures are
 * parsed by pointing the framework's buffer at the decoded bytes for a while.
 */
#include "parsers/tag/File_VorbisCom.h"

#include "Base64.h"
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"
#include "parsers/shared/Wave_Speaker_Masks.h"
#include "parsers/tag/File_Id3v2.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

// Keys kept as General fields of their upper-case name, hidden from the plain report.
const char* const Hidden_Keys[] = {"BUYCDURL",
                                   "MUSICBRAINZ_ALBUMID",
                                   "MUSICBRAINZ_ALBUMARTISTID",
                                   "MUSICBRAINZ_ARTISTID",
                                   "MUSICBRAINZ_TRACKID",
                                   "MUSICBRAINZ_DISCID",
                                   "NULL",
                                   "REPLAYGAIN_REFERENCE_LOUDNESS"};

// The stream a table entry fills. kind_of in Read_Comment maps Common, Track and Specific to the
// matching stream kind members; General and Audio are fixed kinds.
enum class Target : std::uint8_t { Common, Track, Specific, General, Audio };

// Key has to be in upper case, since it is compared whole with the upper-cased key of the comment.
// The table is searched before the special keys in Read_Comment, so an entry added here for one of
// those would take it over.
struct Plain_Key {
    const char* Key;
    Target Where;
    const char* Field;
};

// Comments whose value fills one field as it is.
const Plain_Key Plain_Keys[] = {
    {"ALBUM", Target::Common, "Album"},
    {"ALBUM_COMMENT", Target::Common, "Comment"},
    {"COMMENT", Target::Common, "Comment"},
    {"COMMENTS", Target::Common, "Comment"},
    {"TRACK_COMMENT", Target::Track, "Comment"},
    {"ARRANGER", Target::Common, "Arranger"},
    {"AUTHOR", Target::Common, "WrittenBy"},
    {"CLASS", Target::Common, "ContentType"},
    {"CODINGHISTORY", Target::Common, "Encoded_Library_Settings"},
    {"ENCODER_OPTIONS", Target::Specific, "Encoded_Library_Settings"},
    {"COMPOSER", Target::Common, "Composer"},
    {"CONDUCTOR", Target::Common, "Conductor"},
    {"CONTACT", Target::Common, "Publisher"},
    {"PUBLISHER", Target::Common, "Publisher"},
    {"COPYRIGHT", Target::Common, "Copyright"},
    {"DESCRIPTION", Target::Common, "Description"},
    {"TRACKNUMBER", Target::Track, "Track/Position"},
    {"ENCODEDBY", Target::Common, "EncodedBy"},
    {"ENCODED-BY", Target::Common, "EncodedBy"},
    {"ENCODER", Target::Common, "Encoded_Application"},
    {"ENCODED_USING", Target::Common, "Encoded_Application"},
    {"ENCODER_URL", Target::Common, "Encoded_Application/Url"},
    {"GENRE", Target::Common, "Genre"},
    {"ISRC", Target::Track, "ISRC"},
    {"LABEL", Target::Common, "Label"},
    {"LICENCE", Target::Common, "TermsOfUse"},
    {"LICENSE", Target::Common, "TermsOfUse"},
    {"LYRICS", Target::Common, "Lyrics"},
    {"LYRICIST", Target::Common, "Lyricist"},
    {"LOCATION", Target::Common, "Recorded/Location"},
    {"MUSICBRAINZ_SORTNAME", Target::Common, "Performer/Sort"},
    {"ORGANIZATION", Target::Common, "Producer"},
    {"ORIGINATOR", Target::Common, "Producer"},
    {"RATING", Target::Track, "Rating"},
    {"REFERENCE", Target::Common, "Producer_Reference"},
    {"TITLE", Target::Common, "Title"},
    {"VERSION", Target::Common, "Track_More"},
    {"BPM", Target::Common, "BPM"},
};

// Like Plain_Key, for values that are numbers: the text is parsed as floating point and filled
// with the given decimals, two for gains and six for peaks.
struct Gain_Key {
    const char* Key;
    Target Where;
    const char* Field;
    std::uint8_t Decimals;
};

const Gain_Key Gain_Keys[] = {
    {"LWING_GAIN", Target::Track, "ReplayGain_Gain", 2},
    {"REPLAYGAIN_ALBUM_GAIN", Target::Common, "Album_ReplayGain_Gain", 2},
    {"REPLAYGAIN_ALBUM_PEAK", Target::Common, "Album_ReplayGain_Peak", 6},
    {"REPLAYGAIN_TRACK_GAIN", Target::Specific, "ReplayGain_Gain", 2},
    {"REPLAYGAIN_TRACK_PEAK", Target::Specific, "ReplayGain_Peak", 6},
};

bool Key_Starts_With(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool Contains(const vosk::WideString& text, const char16_t* part) {
    return text.find(part) != vosk::WideString::npos;
}

vosk::WideString Wide(const std::string& utf8) {
    vosk::WideString text;
    text.Decode_Utf8(utf8);
    return text;
}

} // namespace

// Runs handler with the framework's readers pointed at other bytes, as if these were the whole
// buffer and one whole element, then puts the five saved values back, so the outer comment goes on
// at its old offset. The bytes are not copied and must live until handler returns. An early return
// inside handler still reaches the restore; an exception would not, so handler must not throw.
template <typename Handler> void File_VorbisCom::Parse_Bytes(const std::string& bytes, Handler handler) {
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length, saved_cursor = Buffer_Cursor, saved_read = Element_Read_Offset,
                        saved_size = Element_Data_Size;
    Buffer_Data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    Buffer_Length = Element_Data_Size = bytes.size();
    Buffer_Cursor = Element_Read_Offset = 0;
    handler();
    Buffer_Data = saved_data;
    Buffer_Length = saved_length;
    Buffer_Cursor = saved_cursor;
    Element_Read_Offset = saved_read;
    Element_Data_Size = saved_size;
}

// ---------------------------------------------------------------------------------------------------------------
// Block header

void File_VorbisCom::Read_File_Header() {
    std::uint32_t vendor_length = 0;
    vosk::WideString vendor;
    Read_UInt32_LE(vendor_length, "vendor_length");
    Read_Text_UTF8(vendor_length, vendor, "vendor_string");
    Read_UInt32_LE(Remaining_Comments, "user_comment_list_length");
    if (!Is_Element_Usable()) return;

    Accept_Parser("VorbisCom");
    // The fills go to stream 0 of a kind, so a kind without a stream gets one here, and one that
    // exists already is shared.
    if (Count_Streams(StreamKind::General) == 0) Create_Stream(StreamKind::General);
    if (Specific_Stream_Kind != StreamKind::General && Specific_Stream_Kind != StreamKind::None &&
        Count_Streams(Specific_Stream_Kind) == 0)
        Create_Stream(Specific_Stream_Kind);
    if (Multiple_Stream_Kind != StreamKind::General && Multiple_Stream_Kind != StreamKind::None &&
        Multiple_Stream_Kind != Specific_Stream_Kind && Count_Streams(Multiple_Stream_Kind) == 0)
        Create_Stream(Multiple_Stream_Kind);
    Read_Vendor(vendor);
}

// Derives name, version and date from the vendor string. The encoder table is asked first; when it
// gives no version, the text is taken apart by a closing date, a known name or the " I " marker.
// The tests on library names come last and override a name cut out before; for a vendor found in
// the table they are the one source of a name.
void File_VorbisCom::Read_Vendor(vosk::WideString vendor) {
    if (Specific_Stream_Kind != StreamKind::Audio && completion::Starts_With(vendor, u"Xiph.Org libVorbis"))
        vendor.clear();

    // The lookup key loses its semicolons; vendor keeps them for Encoded_Library and for tests
    // such as "AO; aoTuV" below.
    vosk::WideString key = vendor;
    key.erase(std::remove(key.begin(), key.end(), u';'), key.end());
    Global_Config& global = Global_Config::Instance();
    vosk::WideString name, version = global.Get_Encoder_Library_Info(3, key, 1),
                           date = global.Get_Encoder_Library_Info(3, key, 2);
    if (version.empty()) {
        const std::size_t marker = vendor.find(u" I ");
        if (marker == vosk::WideString::npos) {
            vosk::WideString tail;
            // Eight digits, a separator and one character of name make the minimum of 10. "Enc 1.2
            // 20070917" gives the date 20070917 and leaves "Enc 1.2"; the digit after the first
            // space marks a version, so name becomes "Enc" and version "1.2". Without such a digit
            // the name stays whole and the date serves as version further down.
            if (vendor.size() >= 10) tail.assign(vendor, vendor.size() - 8, 8);
            if (vendor.size() >= 10 && tail.Parse_Int64u() > 20000000) {
                date = tail;
                name.assign(vendor, 0, vendor.size() - 9);
                const std::size_t space = name.find(u' ');
                if (space != vosk::WideString::npos && name.size() - space > 2 && name[space + 1] >= u'0' &&
                    name[space + 1] <= u'9') {
                    version.assign(name, space + 1);
                    name.resize(space);
                }
            } else if (Contains(vendor, u"aoTuV ")) {
                name = u"aoTuV";
                version = vendor.Extract_Between(u"aoTuV ", u"[");
                date = vendor.Extract_Between(u"[", u"]");
            } else if (Contains(vendor, u"Lancer ")) {
                name = u"Lancer";
                date = vendor.Extract_Between(u"[", u"]");
            }
        } else {
            // In "Xiph.Org libTheora I 20081020 3 2 1" the part after the three-character marker
            // is "20081020 3 2 1": what starts at offset 9 becomes the version "3.2.1", and the
            // date is cut to its eight digits.
            name.assign(vendor, 0, marker);
            date.assign(vendor, marker + 3);
            if (date.size() > 9) {
                version.assign(date, 9);
                if (version.find(u'(') == vosk::WideString::npos) {
                    std::replace(version.begin(), version.end(), u' ', u'.');
                    date.resize(8);
                }
            }
        }
        // The version borrows the date before the dashes go in, so it keeps the form 20020717
        // while the date becomes 2002-07-17. The later dash is inserted first, so that offset 4
        // still counts plain digits.
        if (version.empty()) version = date;
        if (date.size() == 8) {
            date.insert(6, 1, u'-');
            date.insert(4, 1, u'-');
        }
    }
    if (vendor.size() > 6 && Contains(vendor, u"libFLAC")) name = u"libFLAC";
    if (vendor.size() > 10 && Contains(vendor, u"libVorbis I")) name = u"libVorbis";
    if (vendor.size() > 10 && Contains(vendor, u"libTheora I")) name = u"libTheora";
    if (vendor.size() > 8 && completion::Starts_With(vendor, u"AO; aoTuV")) name = u"aoTuV";
    if (vendor.size() > 9 && completion::Starts_With(vendor, u"BS; Lancer")) name = u"Lancer";

    const StreamKind kind = Specific_Stream_Kind == StreamKind::None ? StreamKind::General : Specific_Stream_Kind;
    Fill_Field_By_Name(kind, 0, "Encoded_Library", vendor);
    Fill_Field_By_Name(kind, 0, "Encoded_Library_Name", name);
    Fill_Field_By_Name(kind, 0, "Encoded_Library_Version", version);
    Fill_Field_By_Name(kind, 0, "Encoded_Library_Date", date);
}

// ---------------------------------------------------------------------------------------------------------------
// Comments

void File_VorbisCom::Read_Element_Header() {
    std::uint32_t length = 0;
    Read_UInt32_LE(length, "length");
    if (!Is_Element_Usable()) return;
    // A comment longer than what is left of the block ends the block.
    if (length > Getter_Bytes_Left()) {
        // With a length of 500 and 120 bytes left, the element becomes 124 bytes, its length field
        // included, and reaches the end of the block. Block_Ended tells the payload step to skip
        // it and finish.
        Add_Conformance_Message("GeneralCompliance", "Comment length is over the block, the rest is ignored", 1);
        Block_Ended = true;
        Set_Header_Code_Named(0, "Size is wrong");
        Set_Header_Size(4 + Getter_Bytes_Left());
        return;
    }
    Set_Header_Code(0);
    // The length counts the text alone, so its own 4 bytes are added, in 64 bits because a length
    // near the 32-bit limit would wrap.
    Set_Header_Size(4 + static_cast<std::uint64_t>(length));
}

void File_VorbisCom::Read_Element_Payload() {
    if (Block_Ended) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        Request_Finish("VorbisCom");
        return;
    }
    // A count of 0 stays 0 instead of wrapping to 4294967295, so the test at the end still
    // finishes.
    if (Remaining_Comments != 0) --Remaining_Comments;

    vosk::WideString text;
    const std::uint64_t size = Getter_Bytes_Left();
    Read_Text_UTF8(size, text, "comment");
    // An empty text from a payload with bytes in it is taken as a failed UTF-8 read. The offset
    // goes back to the start so that the second read gets the same bytes.
    if (size != 0 && text.empty()) {
        // Not UTF-8: read as ISO 8859-1.
        Element_Read_Offset = 0;
        Read_Text_ISO_8859_1(size, text, "comment");
    }
    Label_Element_Wide(text);
    if (Is_Element_Usable()) {
        // The first '=' splits the comment, so a value can hold more of them: "A=B=C" gives key A
        // and value "B=C". A comment without one fills nothing but still counts.
        const std::size_t equal = text.find(u'=');
        if (equal != vosk::WideString::npos) {
            const vosk::WideString written_key(text.substr(0, equal));
            vosk::WideString key = written_key;
            key.Convert_To_Upper();
            Read_Comment(key, written_key, vosk::WideString(text.substr(equal + 1)));
        }
    }
    // The count ends the block, whatever bytes follow. Covers wait until now because the picture,
    // MIME type and picture type of one cover come in separate comments, in no fixed order.
    if (Remaining_Comments == 0) {
        Emit_Covers();
        Request_Finish("VorbisCom");
    }
}

// Sends one value to its field or list. The order matters: a "number/count" pair is split first,
// then come the two tables with exact keys, the special keys, the prefixes COVERART and CHAPTER,
// and last the General field for an unknown key. key_text must already be in upper case;
// written_key goes along for that last case.
void File_VorbisCom::Read_Comment(const vosk::WideString& key_text, const vosk::WideString& written_key,
                                  const vosk::WideString& value) {
    if (key_text.empty()) return;
    const std::string key = key_text.Encode_Utf8();
    // Taggers write the number and the count in one comment, "3/9", as ID3v2 does: each part goes where its own key
    // would put it.
    if (key == "TRACKNUMBER" || key == "DISCNUMBER") {
        // "3/9" under TRACKNUMBER makes two calls, "3" under the same key and "9" under
        // TRACKTOTAL; an empty part, as in "/9", makes none. The recursion ends because the first
        // part holds no slash and the total keys are not split.
        const std::size_t slash = value.find(u'/');
        if (slash != vosk::WideString::npos) {
            const vosk::WideString position(value.substr(0, slash)), total(value.substr(slash + 1));
            if (!position.empty()) Read_Comment(key_text, written_key, position);
            if (!total.empty()) Read_Comment(key == "TRACKNUMBER" ? u"TRACKTOTAL" : u"DISCTOTAL", written_key, total);
            return;
        }
    }
    const StreamKind G = StreamKind::General, A = StreamKind::Audio;
    const auto kind_of = [this](Target where) {
        switch (where) {
        case Target::Common:
            return Common_Stream_Kind;
        case Target::Track:
            return Multiple_Stream_Kind;
        case Target::Specific:
            return Specific_Stream_Kind;
        case Target::Audio:
            return StreamKind::Audio;
        case Target::General:
            break;
        }
        return StreamKind::General;
    };
    const StreamKind common = Common_Stream_Kind, track = Multiple_Stream_Kind, specific = Specific_Stream_Kind;

    for (const Plain_Key& entry : Plain_Keys) {
        if (key != entry.Key) continue;
        Fill_Field_By_Name(kind_of(entry.Where), 0, entry.Field, value);
        return;
    }
    for (const Gain_Key& entry : Gain_Keys) {
        if (key != entry.Key) continue;
        Fill_Field_By_Name_Float(kind_of(entry.Where), 0, entry.Field, value.Parse_Float64(), entry.Decimals);
        return;
    }

    const auto position_fill = [this, common](const char* field, const vosk::WideString& text) {
        if (Query_Field_By_Name_Ref(common, 0, field) != text) Fill_Field_By_Name(StreamKind::General, 0, field, text);
    };
    if (key == "ADDED_TIMESTAMP" || key == "FIRST_PLAYED_TIMESTAMP" || key == "LAST_PLAYED_TIMESTAMP") {
        vosk::WideString date;
        // The formatter takes milliseconds, so the divisors bring two units down to them:
        // ADDED_TIMESTAMP is divided as microseconds, the played times as 100-nanosecond ticks,
        // where 10000000 ticks give 1000 ms.
        date.Format_Date_Milliseconds1601(value.Parse_Int64u() / (key == "ADDED_TIMESTAMP" ? 1000 : 10000));
        if (key == "ADDED_TIMESTAMP")
            Fill_Field_By_Name(common, 0, "Added_Date", date);
        else if (key == "FIRST_PLAYED_TIMESTAMP")
            Fill_Field_By_Name(common, 0, "Played_First_Date", date);
        else
            Fill_Field_By_Name(track, 0, "Played_Last_Date", date);
    } else if (key == "PLAY_COUNT") {
        Fill_Field_By_Name_UInt64(track, 0, "Played_Count", value.Parse_Int64u());
    } else if (key == "ALBUM ARTIST" || key == "ALBUMARTIST") {
        // This key and the next three may repeat, so their values pile up in lists;
        // Populate_Streams picks the fields once the lists can be compared.
        Album_Artists.push_back(value);
    } else if (key == "ARTIST") {
        Artists.push_back(value);
    } else if (key == "PERFORMER") {
        Performers.push_back(value);
    } else if (key == "ENSEMBLE") {
        Ensembles.push_back(value);
    } else if (key == "BWFVERSION") {
        Fill_Field_By_Name(G, 0, "bext_Present", u"Yes");
        Set_Field_Options(G, 0, "bext_Present", "N NT");
        Fill_Field_By_Name(G, 0, "bext_Version", value);
        Set_Field_Options(G, 0, "bext_Version", "N NIY");
    } else if (key == "DATE") {
        Fill_Field_By_Name(common, 0, "Recorded_Date", value, true);
    } else if (key == "YEAR") {
        // YEAR shares its field with DATE. The same text, 2004 after 2004, is skipped; 2004 after
        // 2004-05-01 differs and is filled too.
        if (Query_Field_By_Name_Ref(common, 0, "Recorded_Date") != value)
            Fill_Field_By_Name(common, 0, "Recorded_Date", value);
    } else if (key == "DISC") {
        const std::size_t slash = value.find(u'/');
        if (slash != vosk::WideString::npos) {
            position_fill("Part/Position_Total", vosk::WideString(value.substr(slash + 1)));
            position_fill("Part/Position", vosk::WideString(value.substr(0, slash)));
        } else {
            position_fill("Part/Position", value);
        }
    } else if (key == "DISCNUMBER") {
        if (Query_Field_By_Name_Ref(common, 0, "Part/Position") != value)
            Fill_Field_By_Name(common, 0, "Part/Position", value, true);
    } else if (key == "DISCTOTAL" || key == "TOTALDISCS") {
        if (Query_Field_By_Name_Ref(common, 0, "Part/Position_Total") != value)
            Fill_Field_By_Name(common, 0, "Part/Position_Total", value);
    } else if (key == "DISCSUBTITLE") {
        Fill_Field_By_Name(common, 0, "Part", value, true);
    } else if (key == "TRACKTOTAL") {
        if (Query_Field_By_Name_Ref(common, 0, "Track/Position_Total") != value)
            Fill_Field_By_Name(track, 0, "Track/Position_Total", value);
    } else if (key == "TOTALTRACKS") {
        if (Query_Field_By_Name_Ref(common, 0, "Track/Position_Total") != value)
            Fill_Field_By_Name(common, 0, "Track/Position_Total", value);
    } else if (key == "LANGUAGE") {
        // A value starting with "Director" goes to the additional language field. Otherwise text
        // in brackets wins: "English [en]" gives "en", and a value without brackets is filled
        // whole.
        if (completion::Starts_With(value, u"Director")) {
            Fill_Field_By_Name(specific, 0, "Language_More", value);
        } else {
            const vosk::WideString inner = value.Extract_Between(u"[", u"]");
            Fill_Field_By_Name(specific, 0, "Language", inner.empty() ? value : inner);
        }
    } else if (key == "UMID") {
        vosk::WideStringList items;
        items.Set_Separator(0, u",");
        items.Split_Text(value);
        // Lists of another length are ignored. The digits are joined in list order, and a result
        // of nothing but zeros counts as no identifier and is not filled.
        if (items.size() != 32 && items.size() != 64) return;
        vosk::WideString digits;
        for (const vosk::WideString& item : items) {
            vosk::WideString hex;
            hex.Format_Hex4(static_cast<std::uint16_t>(item.Parse_Int64u()));
            digits += hex;
        }
        if (digits.find_first_not_of(u'0') != vosk::WideString::npos)
            Fill_Field_By_Name(common, 0, "UMID", u"0x" + digits);
    } else if (key == "WAVEFORMATEXTENSIBLE_CHANNEL_MASK") {
        // Takes "0x" and one to seven hex digits, so four bits per digit fit the 32-bit mask.
        // "0x3F" gives 3, then 3 * 16 + 15 = 63, the six speakers of 5.1. A character that is no
        // hex digit ends the number, and the digits before it count.
        if (value.size() < 3 || value.size() > 9 || value[0] != u'0' || (value[1] != u'x' && value[1] != u'X')) return;
        std::uint32_t mask = 0;
        for (std::size_t i = 2; i < value.size(); ++i) {
            const char16_t c = value[i];
            std::uint32_t digit = 0;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                break;
            mask = mask << 4 | digit;
        }
        Fill_Field_By_Name(A, 0, "ChannelPositions", Wide(Build_ChannelPositions_FromMask(mask)));
        Fill_Field_By_Name(A, 0, "ChannelPositions/String2", Wide(Build_ChannelPositions2_FromMask(mask)));
        Fill_Field_By_Name(A, 0, "ChannelLayout", Wide(Build_ChannelLayout_FromMask(mask)));
    } else if (key == "VALID_BITS") {
        if (value.Parse_Int64u() != 0) Fill_Field_By_Name(A, 0, "BitDepth_Detected", value);
    } else if (key == "HDCD") {
        if (value != u"0") Fill_Field_By_Name(A, 0, "HDCD", u"Yes");
    } else if (key == "DATE-EXT" || key == "TIME" || key == "TIMEREFHIGH" || key == "TIMEREFLOW") {
        // Recognised; they fill nothing.
    } else if (key == "METADATA_BLOCK_PICTURE") {
        Read_Picture_Block(value);
    } else if (Key_Starts_With(key, "COVERART")) {
        // A key with this prefix that fits no branch of Read_Cover is dropped; it does not become
        // a General field as other unknown keys do.
        Read_Cover(key, value);
    } else if (Key_Starts_With(key, "CHAPTER")) {
        Read_Chapter(key, value);
    } else {
        for (const char* hidden : Hidden_Keys) {
            if (key != hidden) continue;
            Fill_Field_By_Name(G, 0, key.c_str(), value);
            Set_Field_Options(G, 0, key.c_str(), "N NTY");
            return;
        }
        // Other keys keep the case they were written in.
        Fill_Field_By_Name(G, 0, written_key.Encode_Utf8().c_str(), value);
    }
}

// Unpacks a FLAC picture block from Base64. Its numbers are big-endian, unlike the lengths of the
// comment block around it. A data size beyond the decoded bytes ends the handler before a picture
// is parsed.
void File_VorbisCom::Read_Picture_Block(const vosk::WideString& value) {
    const std::string bytes = vosk::Decode_Base64(value.Encode_Utf8());
    Parse_Bytes(bytes, [this]() {
        std::uint32_t type = 0, mime_size = 0, description_size = 0, data_size = 0;
        vosk::WideString mime, description;
        Read_UInt32_BE(type, "Picture type");
        // Types from 256 up are shown as numbers: cut to eight bits, 259 would pass for type 3.
        const std::string type_name =
            type < 256 ? Get_Id3v2_PictureType_Name(static_cast<std::uint8_t>(type)) : std::to_string(type);
        if (Trace_Level >= 1) Trace_FieldInfo_Add_Text(type_name.c_str());
        Read_UInt32_BE(mime_size, "MIME type size");
        Read_Text_UTF8(mime_size, mime, "MIME type");
        Read_UInt32_BE(description_size, "Description size");
        Read_Text_UTF8(description_size, description, "Description");
        Skip_UInt32_BE("Width");
        Skip_UInt32_BE("Height");
        Skip_UInt32_BE("Color depth");
        Skip_UInt32_BE("Number of colors used");
        Read_UInt32_BE(data_size, "Data size");
        if (!Is_Element_Usable() || data_size > Getter_Bytes_Left()) return;
        const std::uint64_t saved_size = Element_Data_Size;
        // Ends the element where the picture ends. With 100 decoded bytes, the picture at offset
        // 60 and a data_size of 30, the end moves to 90; once it is back at 100, bytes behind the
        // picture can be skipped as unknown.
        Element_Data_Size = Element_Read_Offset + data_size;
        Parse_Attached_Picture("FLAC Picture", description, Wide(type_name), mime, true);
        Element_Data_Size = saved_size;
        if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "(Unknown)");
    });
}

// Gathers the parts of a cover under what follows the key's fixed name: COVERART1, COVERARTMIME1
// and COVERARTTYPE1 meet in record "1", keys without a suffix in the record with the empty name.
// The first part to arrive creates the record; a repeated key overwrites its part.
void File_VorbisCom::Read_Cover(const std::string& key, const vosk::WideString& value) {
    const auto record = [this, &key](std::size_t from) -> Cover_Record& {
        return Covers[Wide(key.size() > from ? key.substr(from) : std::string())];
    };
    if (Key_Starts_With(key, "COVERARTMIME")) {
        record(12).Mime = value;
    } else if (Key_Starts_With(key, "COVERARTFILELINK")) {
        record(16).File_Link = value;
    } else if (Key_Starts_With(key, "COVERARTTYPE")) {
        record(12).Type = Wide(Get_Id3v2_PictureType_Name(static_cast<std::uint8_t>(value.Parse_Int64u())));
    } else if (key == "COVERART" || (key.size() > 8 && key[8] >= '0' && key[8] <= '9')) {
        record(8).Picture = vosk::Decode_Base64(value.Encode_Utf8());
    }
}

// Turns the gathered records into covers. A picture wins over a link, and a record with neither,
// such as a lone MIME type, fills nothing. Clearing at the end keeps a later call from emitting
// them again.
void File_VorbisCom::Emit_Covers() {
    const StreamKind G = StreamKind::General;
    for (const auto& entry : Covers) {
        const Cover_Record& cover = entry.second;
        if (!cover.Picture.empty()) {
            Parse_Bytes(cover.Picture, [this, &cover]() {
                Parse_Attached_Picture("CoverArt", vosk::WideString(), cover.Type, cover.Mime, true);
            });
        } else if (!cover.File_Link.empty()) {
            // A link is a value only: no file is looked for.
            Fill_Field_By_Name(G, 0, "Cover", u"Yes");
            Fill_Field_By_Name(G, 0, "Cover_Description", cover.File_Link);
            Fill_Field_By_Name(G, 0, "Cover_Mime", cover.Mime);
            // A translation equal to the term counts as none; the bare type name is filled then,
            // without the "Type_" prefix.
            const vosk::WideString term = u"Type_" + cover.Type;
            const vosk::WideString translated = Global_Config::Instance().Translate(term);
            Fill_Field_By_Name(G, 0, "Cover_Type", translated == term ? cover.Type : translated);
            Fill_Field_By_Name(G, 0, "Cover_Data", u"file://" + cover.File_Link);
        }
    }
    Covers.clear();
}

void File_VorbisCom::Read_Chapter(const std::string& key, const vosk::WideString& value) {
    const StreamKind M = StreamKind::Menu;
    // The first chapter comment creates the menu and notes where the chapters begin. The end is
    // set again after each chapter comment, since a name can add a field.
    if (Count_Streams(M) == 0) {
        Create_Stream(M);
        Fill_Field_By_Name_UInt64(M, 0, "Chapters_Pos_Begin", Count_Streams(M, 0), 10, true);
    }
    if (key.find("NAME") == std::string::npos) {
        // The key starts with the seven letters of CHAPTER, so substr(7) stays in range. The time
        // fills nothing until a name comes: CHAPTER01=00:00:05.000, then CHAPTER01NAME=Intro, give
        // a field named 00:00:05.000 with the value Intro. A name before the first time is
        // dropped.
        Chapter_Number = Wide(key.substr(7));
        Chapter_Time = value;
    } else if (!Chapter_Time.empty()) {
        // A name goes with the latest chapter time, whatever its number; it is kept as written.
        Fill_Field_By_Name(M, 0, Chapter_Time.Encode_Utf8().c_str(), value);
    }
    Fill_Field_By_Name_UInt64(M, 0, "Chapters_Pos_End", Count_Streams(M, 0), 10, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Streams

void File_VorbisCom::Populate_Streams() {
    const StreamKind common = Common_Stream_Kind;
    // No stream is created here, so without one of the common kind the names are dropped.
    if (Count_Streams(common) == 0) return;
    for (vosk::WideStringList* list : {&Performers, &Artists, &Ensembles, &Album_Artists})
        list->Set_Separator(0, u" / ");
    if (!Performers.empty()) Fill_Field_By_Name(common, 0, "Performer", Performers.Join_Text());
    if (!Artists.empty() && !Artists.Is_Equal(Performers))
        Fill_Field_By_Name(common, 0, Performers.empty() ? "Performer" : "Composer", Artists.Join_Text());
    if (!Ensembles.empty() && !Ensembles.Is_Equal(Artists) && !Ensembles.Is_Equal(Performers))
        Fill_Field_By_Name(common, 0, "Accompaniment", Ensembles.Join_Text());
    if (!Album_Artists.empty())
        Fill_Field_By_Name(common, 0,
                           Performers.Is_Equal(Artists) || Performers.empty() ? "Album/Performer" : "Album/Composer",
                           Album_Artists.Join_Text());
}

} // namespace orbicle
