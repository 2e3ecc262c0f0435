// The DVB descriptors of ETSI EN 300 468 that describe elementary streams: teletext, subtitling, AC-3, enhanced
// AC-3, DTS, AAC and the extension descriptor with its supplementary audio, message, DTS Neural, AC-4 and audio
// preselection members; the local time offset descriptor of the time offset table; and the DVB text reader (annex A,
// character tables) that every DVB name and description goes through.
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"

#include "config/Global_Config.h"
#include "parsers/container/mpegsys/Dvb_Names.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

#include "Smpte_Timecode.h"

#include <iterator>

namespace orbicle {

namespace {

// Four ASCII characters packed with the first one in the top byte, so the value compares directly
// with a PID entry's Registration.
constexpr std::uint32_t Registration_Bssd = 0x42535344; // "BSSD"
// Three ASCII characters packed the same way into the low 24 bits, the form in which
// Parse_Message_Descriptor passes a language code to Read_Dvb_Text. The comparison is exact, so an
// upper-case code does not match.
constexpr std::uint32_t Language_Jpn = 0x6A706E;        // "jpn"

vosk::WideString Dvb_Wide(const char* text) {
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

vosk::WideString Dvb_Decimal(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

// Indexed directly by the selector byte of a DVB text. The 32 entries cover every value below
// 0x20, which is why Read_Dvb_Text needs no range check before the lookup. These names go to the
// trace and do not choose the decoder.
constexpr const char* Code_Page_Names[0x20] = {
    "reserved for future use",    "ISO/IEC 8859-5 (Cyrillic)",
    "ISO/IEC 8859-6 (Arabic)",    "ISO/IEC 8859-7 (Greek)",
    "ISO/IEC 8859-8 (Hebrew)",    "ISO/IEC 8859-9 (Latin)",
    "ISO/IEC 8859-10 (Latin)",    "ISO/IEC 8859-11 (Thai)",
    "ISO/IEC 8859-12 (Indian)",   "ISO/IEC 8859-13 (Latin)",
    "ISO/IEC 8859-14 (Celtic)",   "ISO/IEC 8859-15 (Latin)",
    "reserved for future use",    "reserved for future use",
    "reserved for future use",    "reserved for future use",
    "reserved for future use",    "ISO/IEC 10646-1 (Basic Multilingual Plane)",
    "KSC5601-1987 (Korean)",      "GB-2312-1980 (Simplified Chinese)",
    "Big5 (Traditional Chinese)", "UTF-8 (Basic Multilingual Plane)",
    "reserved for future use",    "reserved for future use",
    "reserved for future use",    "reserved for future use",
    "reserved for future use",    "reserved for future use",
    "reserved for future use",    "reserved for future use",
    "reserved for future use",    "reserved for future use"};

// "supplementary_audio_descriptor" and the others by descriptor_tag_extension; null for an unnamed one.
constexpr const char* Dvb_Extension_Names[] = {"image_icon_descriptor",
                                               "cpcm_delivery_signalling_descriptor",
                                               "CP_descriptor",
                                               "CP_identifier_descriptor",
                                               "T2_delivery_system_descriptor",
                                               "SH_delivery_system_descriptor",
                                               "supplementary_audio_descriptor",
                                               "network_change_notify_descriptor",
                                               "message_descriptor",
                                               "target_region_descriptor",
                                               "target_region_name_descriptor",
                                               "service_relocated_descriptor-",
                                               "XAIT_PID_descriptor",
                                               "C2_delivery_system_descriptor",
                                               "DTS-HD_descriptor",
                                               "DTS_Neural_descriptor",
                                               "video_depth_range_descriptor",
                                               "T2MI_descriptor",
                                               nullptr,
                                               "URI_linkage_descriptor",
                                               "CI_ancillary_data_descriptor",
                                               "AC-4_descriptor (see annex D)",
                                               "C2_bundle_delivery_system_descriptor",
                                               "S2X_satellite_delivery_system_descriptor",
                                               "protection_message_descriptor",
                                               "audio_preselection_descriptor",
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               "TTML_subtitling_descriptor",
                                               "DTS-UHD_descriptor "};

// Indexed by the 3-bit service_type, so all eight possible values have an entry.
constexpr const char* Service_Type_Notes[] = {"CM", "ME", "VI", "HI", "D", "C", "E", "VO"};
// Indexed by the 3-bit number_of_channels. Codes 1 to 3 all mean two channels, 4 and 5 give a
// lower bound instead of an exact count, and 6 and 7 give an empty text.
constexpr const char* Channel_Texts[] = {"1", "2", "2", "2", "3+", "6+", "", ""};

} // namespace

// Turns a 16-bit BCD hours and minutes value into "HH:MM:00". The high byte holds the hours and
// the low byte the minutes, so 0x0130 gives "01:30:00". The sign is not part of the value; callers
// take it from the polarity bit.
vosk::WideString Format_Bcd_Time_Offset(std::uint16_t offset) {
    vosk::WideString text;
    for (const std::uint8_t part : {static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset)}) {
        if (part < 0x0A) text += u"0";
        vosk::WideString digits;
        // Printing a BCD byte in base 16 yields its decimal digits: 0x30 is printed as "30", where
        // base 10 would give "48". A value below 0x0A prints as one digit, hence the zero added
        // above.
        digits.Format_Int32s(part, 16);
        text += digits;
        text += u":";
    }
    text += u"00";
    return text;
}

// Reads length bytes of DVB text, where a first byte below 0x20 selects the character table and is
// not part of the text. The length includes that selector and any table bytes after it, so each
// branch subtracts what it has already consumed before handing the rest to a decoder.
void File_Mpeg_Descriptors::Read_Dvb_Text(std::uint64_t length, std::uint32_t language, vosk::WideString& text,
                                          const char* name) {
    if (length == 0) {
        text.clear();
        return;
    }
    // Peeking needs at least one byte. At the end of the element the method returns with text
    // unchanged, unlike the zero-length case, which clears it.
    if (Element_Read_Offset >= Element_Data_Size) return;
    std::uint8_t first = 0;
    Peek_UInt8(first);
    // A first byte of 0x20 or more is already a character, so it is only peeked at and stays in
    // the text. Japanese text takes this path whatever its first byte is, so a low byte there is
    // not consumed as a selector.
    if (first >= 0x20 || language == Language_Jpn) {
        if (Element_Data_Size - Element_Read_Offset < length) return;
        Read_Text_ISO_8859_1(length, text, name);
        return;
    }
    Skip_UInt8("CodePage");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Code_Page_Names[first]);
    const std::uint64_t rest = length - 1;
    switch (first) {
    case 0x01:
        Read_Text_ISO_8859_5(rest, text, name);
        return;
    case 0x05:
        Read_Text_ISO_8859_9(rest, text, name);
        return;
    // Selector 0x10 is followed by a 16-bit number naming the ISO 8859 part. With length 10 and
    // table 0x0005, rest is 9 and the Cyrillic decoder gets the remaining 7 bytes. Parts other
    // than 2, 5 and 9 are read as ISO 8859-1.
    case 0x10: {
        // Too short to hold the table number. A single leftover byte is still skipped so that the
        // read position ends up where length says, and text keeps its earlier value.
        if (rest < 2) {
            if (rest == 1) Skip_UInt8("(Invalid)");
            return;
        }
        std::uint16_t table = 0;
        Read_UInt16_BE(table, "CodePage2");
        if (table == 0x0002)
            Read_Text_ISO_8859_2(rest - 2, text, name);
        else if (table == 0x0005)
            Read_Text_ISO_8859_5(rest - 2, text, name);
        else if (table == 0x0009)
            Read_Text_ISO_8859_9(rest - 2, text, name);
        else
            Read_Text_ISO_8859_1(rest - 2, text, name);
        return;
    }
    // Both selectors are followed by big-endian two-byte characters, so one decoder serves them.
    case 0x11:
    case 0x14:
        Read_Text_UTF16BE(rest, text, name);
        return;
    case 0x15:
        Read_Text_UTF8(rest, text, name);
        return;
    // One more byte follows this selector before the text. The check for zero comes first because
    // rest - 1 is unsigned and would wrap to a huge length.
    case 0x1F:
        if (rest == 0) return;
        Skip_UInt8("CodePage2");
        Read_Text_ISO_8859_1(rest - 1, text, name);
        return;
    // Selectors without a case of their own are read as ISO 8859-1, so the bytes covered by length
    // are still passed to a reader.
    default:
        Read_Text_ISO_8859_1(rest, text, name);
        return;
    }
}

// Dispatches a descriptor tag to its parser and returns whether the tag was handled. A false
// result means that nothing has been read, so the caller can still treat the descriptor in another
// way.
bool File_Mpeg_Descriptors::Parse_Dvb_Descriptor(std::uint8_t tag) {
    // The parsers below dereference Tables without testing it and rely on this check when reached
    // from here. Table ids outside 0x01 to 0x7F are declined, so the same tag values in other
    // tables are not read as DVB descriptors.
    if (!Tables || table_id < 0x01 || table_id > 0x7F) return false;
    switch (tag) {
    case 0x56:
        Parse_Teletext_Descriptor();
        return true;
    case 0x58:
        Parse_Local_Time_Offset_Descriptor();
        return true;
    case 0x59:
        Parse_Subtitling_Descriptor();
        return true;
    case 0x6A:
        Parse_Dvb_Ac3_Descriptor();
        return true;
    case 0x7A:
        Parse_Dvb_Enhanced_Ac3_Descriptor();
        return true;
    case 0x7B:
        Parse_Dvb_Dts_Descriptor();
        return true;
    case 0x7C:
        Parse_Dvb_Aac_Descriptor();
        return true;
    case 0x7F:
        Parse_Dvb_Extension_Descriptor();
        return true;
    default:
        return false;
    }
}

// Walks the 5-byte teletext entries: three bytes of language, one of type and magazine, one of
// page digits. Each page becomes a sub-stream of the elementary PID, because one PID can carry
// several pages with different languages and purposes.
void File_Mpeg_Descriptors::Parse_Teletext_Descriptor() {
    while (Element_Read_Offset < Element_Data_Size) {
        Push_Element_Named("teletext");
        vosk::WideString language;
        std::uint8_t type = 0, magazine = 0, page_1 = 0, page_2 = 0;
        Read_Text_Local(3, language, "ISO_639_language_code");
        Begin_BitReading();
        Read_Bits_UInt8(5, type, "teletext_type");
        // Types 1, 3 and 4 are ordinary pages, 2 and 5 are subtitles, and the rest, including 0,
        // are reserved. The same text is stored below as the format and is compared against there,
        // so changing its wording affects both places.
        const char* type_name = type == 0x01 || type == 0x03 || type == 0x04 ? "Teletext"
                                : type == 0x02 || type == 0x05               ? "Teletext Subtitle"
                                                                             : "reserved for future use";
        if (Trace_Active) Trace_FieldInfo_Add_Text(type_name);
        Read_Bits_UInt8(3, magazine, "teletext_magazine_number");
        Read_Bits_UInt8(4, page_1, "teletext_page_number_1");
        Read_Bits_UInt8(4, page_2, "teletext_page_number_2");
        End_BitReading();
        const bool usable = In_Pmt_Es_Loop();
        // Popped before either exit below, so that every push is matched even when the entry turns
        // out to be unusable.
        Pop_Element();
        if (!Is_Element_Usable()) break;
        if (!usable) continue;
        // The page number is sent as two decimal digits plus a magazine, where magazine 0 stands
        // for 8. Magazine 0 with digits 8 and 8 gives 8 * 10 + 8 + 800 = 888, and magazine 1 with
        // digits 0 and 0 gives 100.
        const auto page = static_cast<std::uint16_t>(page_1 * 10 + page_2 + (magazine ? magazine : 8) * 100);
        MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
        auto& infos = entry.Sub_Streams[page].Infos;
        vosk::WideString& format = infos["Format"];
        // A page already known as a subtitle keeps its first description. If page 888 is listed as
        // type 2 and later as type 5, the second entry changes nothing, whereas a page first
        // listed as plain teletext can still be replaced by a subtitle entry.
        if (format == u"Teletext Subtitle") continue;
        entry.Coding_Descriptor_Tag = 0x56;
        infos["Language"] = Global_Config::Instance().Get_Iso639_1_From_Iso639_2(language);
        const char* more = type == 0x03   ? "Additional information page"
                           : type == 0x04 ? "Programme schedule page"
                           : type == 0x05 ? "For hearing impaired people"
                                          : "";
        // Written even when empty, so that a remark left by an earlier entry for the same page
        // does not survive a new type.
        infos["Language_More"] = Dvb_Wide(more);
        infos["Format"] = Dvb_Wide(type_name);
        infos["Codec"] = Dvb_Wide(type_name);
    }
}

// Walks the 8-byte subtitle entries but, unlike teletext, stores one summary on the PID itself:
// the languages joined into one list and the type of the last complete entry.
void File_Mpeg_Descriptors::Parse_Subtitling_Descriptor() {
    vosk::WideString languages;
    std::uint8_t last_type = 0;
    while (Element_Read_Offset < Element_Data_Size) {
        Push_Element_Named("subtitle");
        std::uint32_t code = 0;
        std::uint8_t type = 0;
        Read_CharCode3(code, "ISO_639_language_code");
        Read_UInt8(type, "subtitling_type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Dvb_Subtitling_Type_Name(type));
        Skip_UInt16_BE("composition_page_id");
        Skip_UInt16_BE("ancillary_page_id");
        const bool usable = In_Pmt_Es_Loop();
        Pop_Element();
        if (!Is_Element_Usable()) break;
        // Taken after the usability check, so a truncated last entry does not replace the type of
        // the one before it.
        last_type = type;
        if (!usable) continue;
        vosk::WideString three;
        three.Format_Code3(code);
        const vosk::WideString& two = Global_Config::Instance().Get_Iso639_1_From_Iso639_2(three);
        // Falls back to the three-letter code when no two-letter form is known, so the language is
        // not lost from the list.
        languages += two.empty() ? three : two;
        languages += u" / ";
    }
    if (!In_Pmt_Es_Loop()) return;
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    entry.Stream_Kind_From_Descriptor = StreamKind::Text;
    entry.Coding_Descriptor_Tag = 0x59;
    // Every language was added with a trailing " / ", which is three characters long. "en / qaa /
    // " becomes "en / qaa"; the test for empty keeps the unsigned size from wrapping.
    if (!languages.empty()) languages.resize(languages.size() - 3);
    // Assigned, not appended, so a later subtitling descriptor on the same PID replaces the list
    // of an earlier one.
    entry.Infos["Language"] = languages;
    entry.Infos["Format"] = u"DVB Subtitle";
    entry.Infos["Codec"] = u"DVB Subtitle";
    entry.Infos["subtitling_type"] = Dvb_Decimal(last_type);
}

// Walks the 13-byte country entries and records the current offset of each country and region. The
// change date, change time and next offset are read for the trace and to reach the next entry, but
// are not stored.
void File_Mpeg_Descriptors::Parse_Local_Time_Offset_Descriptor() {
    while (Element_Read_Offset < Element_Data_Size) {
        std::uint32_t country = 0, time = 0;
        std::uint8_t region = 0;
        bool polarity = false;
        std::uint16_t offset = 0, date = 0, next = 0;
        Read_CharCode3(country, "country_code");
        Begin_BitReading();
        Read_Bits_UInt8(6, region, "country_region_id");
        Skip_Bit_Flag("reserved");
        Read_Bit_Flag(polarity, "local_time_offset_polarity");
        if (Trace_Active) Trace_FieldInfo_Add_Text(polarity ? "-" : "+");
        End_BitReading();
        Read_UInt16_BE(offset, "local_time_offset");
        if (Trace_Active) Trace_FieldInfo_Add_WideString(Format_Bcd_Time_Offset(offset));
        Read_UInt16_BE(date, "time_of_change (date)");
        if (Trace_Active) Trace_FieldInfo_Add_String(vosk::Format_Mjd_Date(date));
        Read_UInt24_BE(time, "time_of_change (time)");
        if (Trace_Active) Trace_FieldInfo_Add_String(vosk::Format_Bcd_Time(time));
        Read_UInt16_BE(next, "next_time_offset");
        if (Trace_Active) Trace_FieldInfo_Add_WideString(Format_Bcd_Time_Offset(next));
        // Checked after the whole entry has been read, so a truncated one does not reach the time
        // zone map.
        if (!Is_Element_Usable()) break;
        vosk::WideString key;
        key.Format_Code3(country);
        // Region 0 is left out of the key, so a country without zones is listed by its code alone,
        // while region 2 of ESP becomes "ESP (2)".
        if (region != 0) {
            key += u" (";
            key += Dvb_Decimal(region);
            key += u")";
        }
        // A set polarity bit means a negative offset. Offset 0x0100 is stored as "+01:00:00" with
        // the bit clear and as "-01:00:00" with it set.
        vosk::WideString value = polarity ? u"-" : u"+";
        value += Format_Bcd_Time_Offset(offset);
        // A repeated descriptor overwrites the entry with the same key, so the map holds the
        // offset parsed last.
        Tables->Country_Time_Zones[key] = value;
    }
}

// Reads the component type byte shared by the AC-3 and enhanced AC-3 descriptors and returns its
// enhanced flag, from which both callers choose the format name. coding_tag is the tag of the
// calling descriptor and is recorded on the PID.
bool File_Mpeg_Descriptors::Parse_Ac3_Component_Type(std::uint8_t coding_tag) {
    bool enhanced = false;
    std::uint8_t service = 0, channels = 0;
    Begin_BitReading();
    Read_Bit_Flag(enhanced, "enhanced AC-3");
    Skip_Bit_Flag("full_service");
    Read_Bits_UInt8(3, service, "service_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Service_Type_Notes[service & 7]);
    Read_Bits_UInt8(3, channels, "number_of_channels");
    if (Trace_Active) Trace_FieldInfo_Add_String(std::string(Channel_Texts[channels & 7]) + " channels");
    End_BitReading();
    if (In_Pmt_Es_Loop()) {
        MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
        entry.Coding_Descriptor_Tag = coding_tag;
        // Stored as text because values such as "3+" are not numbers. Codes 6 and 7 store an empty
        // string.
        entry.Infos["Channel(s)"] = Dvb_Wide(Channel_Texts[channels & 7]);
    }
    return enhanced;
}

// The first byte holds flags announcing which optional bytes follow. These have no markers of
// their own, so they must be consumed in exactly this order or each later field would be taken
// from the wrong byte.
void File_Mpeg_Descriptors::Parse_Dvb_Ac3_Descriptor() {
    bool component = false, bsid = false, mainid = false, asvc = false, enhanced = false;
    Begin_BitReading();
    Read_Bit_Flag(component, "component_type_flag");
    Read_Bit_Flag(bsid, "bsid_flag");
    Read_Bit_Flag(mainid, "mainid_flag");
    Read_Bit_Flag(asvc, "asvc_flag");
    for (int i = 0; i < 4; ++i)
        Skip_Bit_Flag("reserved_flag");
    End_BitReading();
    if (component) enhanced = Parse_Ac3_Component_Type(0x6A);
    if (bsid) {
        Begin_BitReading();
        Skip_Bits_UInt8(3, "zero");
        Skip_Bits_UInt8(5, "bsid");
        End_BitReading();
    }
    if (mainid) Skip_UInt8("mainid");
    if (asvc) Skip_UInt8("asvc");
    if (!In_Pmt_Es_Loop()) return;
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    entry.Stream_Kind_From_Descriptor = StreamKind::Audio;
    entry.Infos["Format"] = enhanced ? u"E-AC-3" : u"AC-3";
    entry.Infos["Codec"] = u"AC3+";
    // Drops a BSSD registration once an AC-3 descriptor describes the stream. This acts on what is
    // stored at this moment, so it has an effect only if the registration was recorded before this
    // descriptor was parsed.
    if (entry.Registration == Registration_Bssd) entry.Registration = 0;
}

// Same layout as the AC-3 descriptor, except that the low four flag bits are in use: one for
// mixing information, which has no byte of its own here, and three that each announce a substream
// byte after asvc.
void File_Mpeg_Descriptors::Parse_Dvb_Enhanced_Ac3_Descriptor() {
    bool component = false, bsid = false, mainid = false, asvc = false, sub1 = false, sub2 = false, sub3 = false;
    bool enhanced = false;
    Begin_BitReading();
    Read_Bit_Flag(component, "component_type_flag");
    Read_Bit_Flag(bsid, "bsid_flag");
    Read_Bit_Flag(mainid, "mainid_flag");
    Read_Bit_Flag(asvc, "asvc_flag");
    Skip_Bit_Flag("mixinfoexists");
    Read_Bit_Flag(sub1, "substream1_flag");
    Read_Bit_Flag(sub2, "substream2_flag");
    Read_Bit_Flag(sub3, "substream3_flag");
    End_BitReading();
    if (component) enhanced = Parse_Ac3_Component_Type(0x7A);
    if (bsid) {
        Begin_BitReading();
        Skip_Bits_UInt8(3, "zero");
        Skip_Bits_UInt8(5, "bsid");
        End_BitReading();
    }
    if (mainid) Skip_UInt8("mainid");
    if (asvc) Skip_UInt8("asvc");
    if (sub1) Skip_UInt8("substream1");
    if (sub2) Skip_UInt8("substream2");
    if (sub3) Skip_UInt8("substream3");
    if (!In_Pmt_Es_Loop()) return;
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    entry.Stream_Kind_From_Descriptor = StreamKind::Audio;
    entry.Infos["Format"] = enhanced ? u"E-AC-3" : u"AC-3";
    entry.Infos["Codec"] = u"AC3+";
}

// The DTS parameters are walked for the trace only. What is kept is the descriptor tag, which
// marks the PID as described by this descriptor.
void File_Mpeg_Descriptors::Parse_Dvb_Dts_Descriptor() {
    Begin_BitReading();
    Skip_Bits_UInt8(6, "bit_rate_code");
    Skip_Bits_UInt8(7, "nblks");
    Skip_Bits_UInt16(14, "fsize");
    Skip_Bits_UInt8(6, "surround_mode");
    Skip_Bit_Flag("lfe_flag");
    Skip_Bits_UInt8(2, "extended_surround_flag");
    End_BitReading();
    if (In_Pmt_Es_Loop()) Tables->Pids[elementary_PID]->Coding_Descriptor_Tag = 0x7B;
}

void File_Mpeg_Descriptors::Parse_Dvb_Aac_Descriptor() {
    std::uint8_t profile_level = 0;
    bool type_flag = false;
    Read_UInt8(profile_level, "Profile_and_level");
    // Looked up before the remaining fields are read because the name serves both the trace here
    // and the stored profile at the end.
    const char* name = Get_Mpeg4_Audio_Profile_Level_Name(profile_level);
    if (Trace_Active) Trace_FieldInfo_Add_Text(name);
    Begin_BitReading();
    Read_Bit_Flag(type_flag, "AAC_type_flag");
    for (int i = 0; i < 7; ++i)
        Skip_Bit_Flag("reserved");
    End_BitReading();
    if (type_flag) Skip_UInt8("AAC_type");
    // Consumes whatever follows the known fields, so the descriptor is read to its end whatever
    // its length.
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
    if (!In_Pmt_Es_Loop()) return;
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    entry.Coding_Descriptor_Tag = 0x7C;
    entry.Infos["Format_Profile"] = Dvb_Wide(name);
}

// Reads the second tag byte and dispatches on it. Extensions with a parser return from the switch;
// the others fall through to the code below it, which skips their content and notes their number
// on the PID.
void File_Mpeg_Descriptors::Parse_Dvb_Extension_Descriptor() {
    std::uint8_t extension = 0;
    Read_UInt8(extension, "descriptor_tag_extension");
    if (Trace_Active && Is_Element_Usable()) {
        // The name table has gaps and ends at 0x21, so both a null entry and a value past the end
        // lead to the number being shown instead. Extension 0x12 is traced as "18".
        const char* name = extension < std::size(Dvb_Extension_Names) ? Dvb_Extension_Names[extension] : nullptr;
        const std::string note = name ? std::string(name) : std::to_string(extension);
        Trace_FieldInfo_Add_String(note);
        Trace_ElementInfo_Add_String(note);
    }
    if (!Is_Element_Usable()) return;
    switch (extension) {
    case 0x06:
        Parse_Supplementary_Audio_Descriptor();
        return;
    case 0x08:
        Parse_Message_Descriptor();
        return;
    case 0x0F:
        Parse_Dts_Neural_Descriptor();
        return;
    case 0x15:
        Parse_Dvb_Ac4_Descriptor();
        return;
    case 0x19:
        Parse_Audio_Preselection_Descriptor();
        return;
    default:
        break;
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
    if (!In_ES_Loop) return;
    vosk::WideString& list = Tables->Pids[elementary_PID]->Infos["descriptor_tag_extension"];
    // Collects the extensions that have no parser here, in order of arrival and without filtering
    // repeats: 0x04 followed by 0x20 gives "4 / 32".
    if (!list.empty()) list += u" / ";
    list += Dvb_Decimal(extension);
}

// Describes how an audio stream relates to the main programme sound: whether it is a complete mix
// of its own and what kind of content it carries.
void File_Mpeg_Descriptors::Parse_Supplementary_Audio_Descriptor() {
    bool mix = false, language_present = false;
    std::uint8_t classification = 0;
    vosk::WideString language;
    Begin_BitReading();
    Read_Bit_Flag(mix, "mix_type");
    Read_Bits_UInt8(5, classification, "editorial_classification");
    Skip_Bit_Flag("reserved_future_use");
    Read_Bit_Flag(language_present, "language_code_present");
    End_BitReading();
    if (language_present) Read_Text_Local(3, language, "ISO_639_language_code");
    if (Element_Read_Offset < Element_Data_Size)
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "private_data_bytes");
    if (!Is_Element_Usable() || !In_ES_Loop) return;
    auto& infos = Tables->Pids[elementary_PID]->Infos;
    // A set mix_type bit means the stream can be played by itself; a clear one means it has to be
    // combined with another stream.
    infos["MixType"] = mix ? u"Independent" : u"Dependent";
    const char* name = classification == 0x00   ? "Main"
                       : classification == 0x01 ? "Visual impaired commentary"
                       : classification == 0x02 ? "Clean audio"
                       : classification == 0x03 ? "Spoken subtitles"
                       : classification == 0x04 ? "Dependent parametric data stream"
                       : classification == 0x17 ? "Unspecific supplementary audio for the general audience"
                                                : "Reserved";
    infos["EditorialClassification"] = Dvb_Wide(name);
    // The language is optional in this descriptor. When it is absent, a language stored by another
    // descriptor is left in place.
    if (!language.empty()) {
        infos["Language"] = language;
        infos["Language/String"] = Global_Config::Instance().Translate_Language_Code(language);
    }
}

// Stores a text under its message id and language for the whole transport stream, not for a PID,
// so it needs no elementary stream loop. Audio preselections refer to these texts by the same
// message id.
void File_Mpeg_Descriptors::Parse_Message_Descriptor() {
    std::uint8_t message_id = 0;
    std::uint32_t language = 0;
    vosk::WideString text;
    Read_UInt8(message_id, "message_id");
    Read_CharCode3(language, "ISO_639_language_code");
    // The text has no length field and fills the rest of the descriptor. Passing the language
    // matters because Read_Dvb_Text treats the first byte of Japanese text differently.
    if (Is_Element_Usable()) Read_Dvb_Text(Element_Data_Size - Element_Read_Offset, language, text, "text_char");
    if (!Is_Element_Usable()) return;
    // Keyed by language inside the message id, so translations of one label sit side by side and a
    // repeated message replaces the earlier text.
    Tables->Transport_Streams[transport_stream_id].Preselection_Labels[message_id][language] = text;
}

void File_Mpeg_Descriptors::Parse_Dts_Neural_Descriptor() {
    std::uint8_t config = 0;
    Read_UInt8(config, "config_id");
    if (!Is_Element_Usable() || !In_ES_Loop) return;
    auto& infos = Tables->Pids[elementary_PID]->Infos;
    infos["Matrix_Format"] = u"DTS Neural Audio";
    vosk::WideString positions = u"DTS Neural Audio ";
    positions += Dvb_Decimal(config);
    infos["Matrix_ChannelPositions"] = positions;
}

// Identifies the stream as AC-4 without interpreting the configuration or table of contents that
// the two flags announce; everything after the first byte is skipped as one block.
void File_Mpeg_Descriptors::Parse_Dvb_Ac4_Descriptor() {
    Begin_BitReading();
    Skip_Bit_Flag("ac4_config_flag");
    Skip_Bit_Flag("ac4_toc_flag");
    Skip_Bits_UInt8(6, "reserved");
    if (Bit_Reader.Bits_Remaining != 0) Skip_Bits(Bit_Reader.Bits_Remaining, "additional_info_bytes");
    End_BitReading();
    if (!Is_Element_Usable() || !In_ES_Loop) return;
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    entry.Stream_Kind_From_Descriptor = StreamKind::Audio;
    entry.Infos["Format"] = u"AC-4";
}

// Works in two passes: it first reads all preselections into records, then writes them to the PID.
// A descriptor that proves unusable part way therefore leaves no half-written set behind.
void File_Mpeg_Descriptors::Parse_Audio_Preselection_Descriptor() {
    struct Preselection {
        // Components starts at 255 to mean that no count was sent. The field is 5 bits wide and
        // cannot exceed 31, so a transmitted count, including 0, is never mistaken for it.
        std::uint8_t Id = 0, Rendering = 0, Message_Id = 0, Components = 255;
        bool Flags[4] = {};
        bool Has_Label = false;
        vosk::WideString Language;
    };
    std::vector<Preselection> records;
    std::uint8_t count = 0;
    Begin_BitReading();
    Read_Bits_UInt8(5, count, "num_preselections");
    Skip_Bits_UInt8(3, "reserved");
    for (std::uint8_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Push_Element_Named("preselection");
        Preselection record;
        bool language_present = false, multi_stream = false, future = false;
        Read_Bits_UInt8(5, record.Id, "preselection_id");
        Read_Bits_UInt8(3, record.Rendering, "audio_rendering_indication");
        Read_Bit_Flag(record.Flags[0], "audio_description");
        Read_Bit_Flag(record.Flags[1], "spoken_subtitles");
        Read_Bit_Flag(record.Flags[2], "dialogue_enhancement");
        Read_Bit_Flag(record.Flags[3], "interactivity_enabled");
        Read_Bit_Flag(language_present, "language_code_present");
        Read_Bit_Flag(record.Has_Label, "text_label_present");
        Read_Bit_Flag(multi_stream, "multi_stream_info_present");
        Read_Bit_Flag(future, "future_extension");
        if (language_present && Is_Element_Usable()) {
            // The language is read as whole bytes, so bit reading has to be closed and reopened
            // around it. The fields before it add up to 5 + 3 + 8 = 16 bits, which leaves the
            // position on a byte boundary.
            End_BitReading();
            Read_Text_Local(3, record.Language, "ISO_639_language_code");
            Begin_BitReading();
        }
        // From here the order of the optional parts is fixed by the format: label id, auxiliary
        // components, future extension. Each takes a whole number of bytes, which keeps the next
        // record aligned.
        if (record.Has_Label) Read_Bits_UInt8(8, record.Message_Id, "message_id");
        if (multi_stream) {
            Read_Bits_UInt8(5, record.Components, "num_aux_components");
            Skip_Bits_UInt8(3, "reserved");
            for (std::uint8_t c = 0; c < record.Components && Is_Element_Usable(); ++c) {
                Push_Element_Named("aux_component");
                Skip_Bits_UInt8(8, "component_tag");
                Pop_Element();
            }
        }
        if (future) {
            std::uint8_t length = 0;
            Skip_Bits_UInt8(3, "reserved");
            Read_Bits_UInt8(5, length, "future_extension_length");
            // The length, at most 31 bytes, is used only after it has been read successfully; then
            // the unknown content is stepped over so that the next record starts at the right
            // place.
            if (Is_Element_Usable()) {
                End_BitReading();
                Skip_Bytes(length, "future_extension");
                Begin_BitReading();
            }
        }
        Pop_Element();
        records.push_back(record);
    }
    End_BitReading();
    // The second pass runs only for a fully usable descriptor inside the elementary stream loop.
    if (!Is_Element_Usable() || !In_ES_Loop) return;
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    entry.Stream_Kind_From_Descriptor = StreamKind::Audio;
    // In the same order as the Flags array filled above, since both are walked with one index. The
    // leading space separates the key from the "PreselectionN" prefix.
    static constexpr const char* Flag_Keys[] = {" AudioDescription", " SpokenSubtitles", " DialogueEnhancement",
                                                " InteractivityEnabled"};
    static constexpr const char* Renderings[] = {"", "Stereo", "2-dimensional", "3-dimensional", "Headphones"};
    for (std::size_t n = 0; n < records.size(); ++n) {
        const Preselection& record = records[n];
        const std::string p = "Preselection" + std::to_string(n);
        // The transmitted id is reported only when it differs from the position in the list. Id 0
        // in first place adds nothing, while id 5 in second place gives "Preselection1 ID" the
        // value 5.
        if (record.Id != n) entry.Infos[p + " ID"] = Dvb_Decimal(record.Id);
        entry.Infos[p] = Dvb_Decimal(n);
        // Rendering 0 carries no preference and is left out. Values 1 to 4 have names; 5 to 7,
        // which the 3-bit field also allows, are written as numbers.
        if (record.Rendering != 0)
            entry.Infos[p + " AudioRenderingIndication"] = record.Rendering < std::size(Renderings)
                                                               ? Dvb_Wide(Renderings[record.Rendering])
                                                               : Dvb_Decimal(record.Rendering);
        for (std::size_t f = 0; f < 4; ++f)
            entry.Infos[p + Flag_Keys[f]] = record.Flags[f] ? u"Yes" : u"No";
        if (!record.Language.empty()) {
            entry.Infos[p + " Language"] = record.Language;
            entry.Infos[p + " Language/String"] = Global_Config::Instance().Translate_Language_Code(record.Language);
        }
        // This holds the message id, not the label text. The text arrives separately through
        // Parse_Message_Descriptor, which files it under the same id.
        if (record.Has_Label) entry.Infos[p + " PreselectionLabel"] = Dvb_Decimal(record.Message_Id);
        if (record.Components != 255) entry.Infos[p + " NumberOfElementaryStreams"] = Dvb_Decimal(record.Components);
    }
}

} // namespace orbicle
