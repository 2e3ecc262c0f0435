// Names the boxes give by code: the QuickTime brand test, the language codes of media headers (packed ISO 639-2 or
// the Macintosh language codes), the names of metadata keys and item-list codes, and vendor names.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "Byte_Order.h"
#include "WideStringList.h"
#include "config/Global_Config.h"

#include <array>
#include <string_view>

namespace orbicle {

namespace {

// Macintosh language codes 0-94 and 128-138 (Inside Macintosh, "Script Manager"), as two-letter or tagged codes.
constexpr std::array<const char16_t*, 106> Mac_Languages = {
    u"en",    u"fr",    u"de", u"it", u"nl", u"sv",    u"es",    u"da", u"pt",    u"no", u"he", u"ja", u"ar", u"fi",
    u"el",    u"is",    u"mt", u"tr", u"hr", u"zh-tw", u"ur",    u"hi", u"th",    u"ko", u"lt", u"pl", u"hu", u"et",
    u"lv",    u"smi",   u"fo", u"fa", u"ru", u"zh-cn", u"nl-be", u"ga", u"sq",    u"ro", u"cs", u"sk", u"sl", u"yi",
    u"sr",    u"mk",    u"bg", u"uk", u"be", u"uz",    u"kk",    u"az", u"hy-az", u"hy", u"ka", u"mo", u"ky", u"tg",
    u"tk",    u"mn-cn", u"mn", u"ps", u"ku", u"ks",    u"sd",    u"bo", u"ne",    u"sa", u"mr", u"bn", u"as", u"gu",
    u"pa",    u"or",    u"ml", u"kn", u"ta", u"te",    u"si",    u"my", u"km",    u"lo", u"vi", u"id", u"tl", u"ms",
    u"ms-bn", u"am",    u"86", u"om", u"so", u"sw",    u"rw",    u"rn", u"ny",    u"mg", u"eo", u"cy", u"eu", u"ca",
    u"la",    u"qu",    u"gn", u"ay", u"tt", u"ug",    u"dz",    u"jv"};

// Key and Name both point at string literals, so entries own nothing and stay valid for the whole
// run.
struct Key_Name {
    // Compared in full and with case, so "Label" does not match the row "LABEL".
    std::string_view Key;
    // May be empty: the key is then known, but the caller gets an empty name instead of the raw
    // key.
    const char* Name;
};

// Searched from top to bottom by Map_Metadata_Key_Name, where the first match wins. A key without
// a row keeps its own text as its name, so a row is needed only to rename a key or to blank it.
constexpr Key_Name Metadata_Key_Names[] = {
    {"com.apple.quicktime.copyright", "Copyright"},
    {"com.apple.quicktime.displayname", "Title"},
    {"aspect_ratio", "DisplayAspectRatio"},
    {"date_recorded", "Recorded_Date"},
    {"DATE", "Encoded_Date"},
    {"iTunEXTC", "ContentRating"},
    {"iTunMOVI", "iTunMOVI"},
    {"iTunNORM", ""},
    {"iTunes_CDDB_IDs", ""},
    {"iTunSMPB", ""},
    {"ARRANGER", "Arranger"},
    {"LABEL", "Label"},
    {"LYRICIST", "Lyricist"},
    {"PERFORMER", "Performer"},
    {"PUBLISHER", "Publisher"},
};

using vosk::Four_CC;

// "©xyz": the byte 0xA9 and three letters.
constexpr std::uint32_t Copyright_Code(const char (&text)[4]) {
    // Each letter goes through uint8_t first, because a negative char would sign-extend and
    // overwrite the higher bytes. "nam" gives 0xA96E616D. The array type of the parameter admits
    // only three letters plus the terminator, which is not used.
    return 0xA9000000u | static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2]));
}

// One row of the table that Map_Ilst_Code_Name searches: the code as a big-endian number, the
// field name, and the form handed back to the caller.
struct Item_Name {
    std::uint32_t Code;
    // An empty name is a deliberate result and does not trigger the fallback to the code's own
    // characters.
    const char* Name;
    // Returned unchanged by Map_Ilst_Code_Name. Codes without a row get 1, so only rows with
    // another form depend on being listed here.
    std::uint8_t Form;
};

// Item-list and user-data codes (iTunes metadata, QuickTime user data) with the form their value takes.
constexpr Item_Name Item_Names[] = {
    {Four_CC("apID"), "AppleStoreAccount", 1},
    {Four_CC("catg"), "Category", 1},
    {Four_CC("cnID"), "AppleStoreCatalogID", 1},
    {Four_CC("desc"), "Description", 1},
    {Four_CC("sdes"), "Description", 1},
    {Four_CC("grup"), "Grouping", 1},
    {Copyright_Code("grp"), "Grouping", 1},
    {Four_CC("keyw"), "Keyword", 1},
    {Four_CC("ldes"), "LongDescription", 1},
    {Four_CC("name"), "Title", 1},
    {Four_CC("purd"), "PurchaseDate", 1},
    {Four_CC("purl"), "PodcastURL", 1},
    {Four_CC("soaa"), "Album/Performer/Sort", 1},
    {Four_CC("soar"), "Performer/Sort", 1},
    {Four_CC("soco"), "Composer/Sort", 1},
    {Four_CC("sonm"), "Title/Sort", 1},
    {Four_CC("sosn"), "Title/Sort", 1},
    {Four_CC("tves"), "Part", 1},
    {Four_CC("tvnn"), "TVNetworkName", 1},
    {Four_CC("tvsh"), "Collection", 1},
    {Four_CC("tvsn"), "Season", 1},
    {Four_CC("xid "), "Vendor", 1},
    {Copyright_Code("ART"), "Performer", 1},
    {Copyright_Code("aut"), "Performer", 1},
    {Copyright_Code("prf"), "Performer", 1},
    {Copyright_Code("PRD"), "Product", 1},
    {Copyright_Code("alb"), "Album", 1},
    {Copyright_Code("ard"), "Director", 1},
    {Copyright_Code("dir"), "Director", 1},
    {Copyright_Code("arg"), "Arranger", 1},
    {Copyright_Code("cin"), "Conductor", 1},
    {Copyright_Code("sol"), "Conductor", 1},
    {Copyright_Code("cmt"), "Comment", 1},
    {Copyright_Code("req"), "Comment", 1},
    {Copyright_Code("cpy"), "Copyright", 1},
    {Copyright_Code("day"), "Recorded_Date", 1},
    {Copyright_Code("des"), "Title_More", 1},
    {Copyright_Code("inf"), "Title_More", 1},
    {Copyright_Code("dis"), "TermsOfUse", 1},
    {Copyright_Code("edl"), "Tagged_Date", 1},
    {Copyright_Code("enc"), "Encoded_Application", 1},
    {Copyright_Code("swr"), "Encoded_Application", 1},
    {Copyright_Code("too"), "Encoded_Application", 1},
    {Copyright_Code("fmt"), "Origin", 1},
    {Copyright_Code("gen"), "Genre", 1},
    {Copyright_Code("hos"), "HostComputer", 1},
    {Copyright_Code("key"), "Keywords", 1},
    {Copyright_Code("lyr"), "Lyrics", 1},
    {Copyright_Code("mak"), "Make", 1},
    {Copyright_Code("mod"), "Model", 1},
    {Copyright_Code("ope"), "Original/Performer", 1},
    {Copyright_Code("prd"), "Producer", 1},
    {Copyright_Code("pub"), "Publisher", 1},
    {Copyright_Code("sne"), "SoundEngineer", 1},
    {Copyright_Code("src"), "DistributedBy", 1},
    {0xA9737403, "Subtitle", 1},
    {Copyright_Code("url"), "Track/Url", 1},
    {Copyright_Code("wrn"), "Warning", 1},
    {Copyright_Code("wrt"), "Composer", 1},
    {Copyright_Code("xpd"), "ExecutiveProducer", 1},
    {Copyright_Code("xyz"), "Recorded_Location", 1},
    {Four_CC("aART"), "Album/Performer", 2},
    {Four_CC("albm"), "Album", 2},
    {Four_CC("auth"), "Performer", 2},
    {Four_CC("perf"), "Performer", 2},
    {Four_CC("cprt"), "Copyright", 2},
    {Four_CC("dscp"), "Title_More", 2},
    {Four_CC("gnre"), "Genre", 2},
    {Four_CC("soal"), "Album/Sort", 2},
    {Four_CC("titl"), "Title", 2},
    {Four_CC("year"), "Recorded_Date", 2},
    {Four_CC("tagc"), "ServiceKind", 3},
    {Four_CC("tool"), "Encoded_Application", 3},
    {Copyright_Code("nam"), "Title", 3},
    {Four_CC("akID"), "AppleStoreAccountType", 5},
    {Four_CC("atID"), "AlbumTitleID", 5},
    {Four_CC("cpil"), "Compilation", 5},
    {Four_CC("disk"), "Part", 5},
    {Four_CC("egid"), "EpisodeGlobalUniqueID", 5},
    {Four_CC("flvr"), "Flavour", 5},
    {Four_CC("geID"), "GenreID", 5},
    {Four_CC("hdvd"), "HDVideo", 5},
    {Four_CC("itnu"), "iTunesU", 5},
    {Four_CC("kind"), "ServiceKind", 5},
    {Four_CC("pcst"), "Podcast", 5},
    {Four_CC("plID"), "PlayListID", 5},
    {Four_CC("rate"), "Rating", 5},
    {Four_CC("rtng"), "Rating", 5},
    {Four_CC("sfID"), "AppleStoreCountry", 5},
    {Four_CC("stik"), "ContentType", 5},
    {Four_CC("tmpo"), "BPM", 5},
    {Four_CC("trkn"), "Track", 5},
    {Four_CC("tven"), "Part_ID", 5},
    {Four_CC("pgap"), "", 0},
};

} // namespace

// Works on the text fields of General stream 0, not on Major_Brand, so the answer depends on those
// fields being filled before the call. "qt  " counts whether it is the major brand or one of the
// compatible ones.
bool File_Mpeg4::Is_QuickTime_Brand() {
    const vosk::WideString& major = Query_Field_By_Name_Ref(StreamKind::General, 0, "CodecID");
    // An empty CodecID means no brand was recorded, and such a file is treated as QuickTime.
    if (major.empty() || major == u"qt  ") return true;
    const vosk::WideString& compatible = Query_Field_By_Name_Ref(StreamKind::General, 0, "CodecID_Compatible");
    // The list is the text Box_ftyp joins with "/", so each brand takes four characters plus one
    // separator. In "isom/qt  /mp42" the steps land on 0, 5 and 10, and the match is at 5. A
    // longer separator, or a brand not written as four characters, would put the steps out of
    // place.
    for (std::size_t position = 0; position < compatible.size(); position += 5)
        if (compatible.size() - position >= 4 && compatible.compare(position, 4, u"qt  ") == 0) return true;
    return false;
}

// Two encodings share the 16 bits and are told apart by size. A packed code whose first letter is
// at least 'a' (1) is at least 1 << 10 = 0x400, while the Macintosh codes all lie below that.
// Numbers that fit neither are returned as decimal text, so the value is not lost.
vosk::WideString File_Mpeg4::Language_Code_Text(std::uint16_t code) {
    // These two values mean that no language is given. This test must come before the packed
    // branch, which would otherwise turn them into three 0x7F characters.
    if (code == 0x7FFF || code == 0xFFFF) return {};
    if (code >= 0x400) {
        vosk::WideString text;
        // Each letter is five bits, 1 for 'a' to 26 for 'z', and setting 0x60 makes it lower-case
        // ASCII. 0x15C7 splits into 5, 14 and 7, which gives "eng". The mask also drops bit 15.
        text += static_cast<char16_t>(((code >> 10) & 0x1F) | 0x60);
        text += static_cast<char16_t>(((code >> 5) & 0x1F) | 0x60);
        text += static_cast<char16_t>((code & 0x1F) | 0x60);
        return text;
    }
    // The Macintosh table skips this range. Without the test, 95 would index the entry that
    // belongs to 128 and be reported as "cy".
    if (code >= 95 && code <= 127) return vosk::Make_WideString_Int64u(code);
    // Closes the gap of 33 unused codes: 128 becomes index 95 and 138 becomes 105, the last entry.
    const std::uint16_t index = code < 128 ? code : static_cast<std::uint16_t>(code - 33);
    // Codes 139 to 0x3FF give an index of 106 or more and fall through to the decimal text.
    if (index < Mac_Languages.size()) return Mac_Languages[index];
    return vosk::Make_WideString_Int64u(code);
}

// The previous content of name is replaced on every path, either by the table's name or by the key
// itself.
void File_Mpeg4::Map_Metadata_Key_Name(std::string& name, const std::string& key) {
    for (const Key_Name& entry : Metadata_Key_Names)
        if (entry.Key == key) {
            name = entry.Name;
            return;
        }
    // An unlisted key is passed on unchanged, so custom keys written by other software still show
    // up under their own text.
    name = key;
}

// The name is settled in three steps: the table, then the four characters of the code if there is
// no row, then a custom mapping that overrides both. The returned form always comes from the table
// or the default, so a custom mapping changes the name but not the form.
std::uint8_t File_Mpeg4::Map_Ilst_Code_Name(std::string& name, std::uint32_t code) {
    std::uint8_t form = 1;
    name.clear();
    // A separate flag is needed because an empty name cannot signal "not found": "pgap" has a row
    // with an empty name, which must stay empty.
    bool found = false;
    for (const Item_Name& entry : Item_Names)
        if (entry.Code == code) {
            name = entry.Name;
            form = entry.Form;
            found = true;
            break;
        }
    if (!found)
        for (int shift = 24; shift >= 0; shift -= 8)
            name += static_cast<char>(code >> shift);

    // A custom mapping of the field named by the code's four bytes, for the MP4 format.
    vosk::WideString field;
    // The cast to uint8_t keeps one byte per character. A direct cast to char16_t would keep 16
    // bits and so carry the next higher byte along. 0xA9 becomes U+00A9 here, so a mapping is
    // looked up with the sign included.
    for (int shift = 24; shift >= 0; shift -= 8)
        field += static_cast<char16_t>(static_cast<std::uint8_t>(code >> shift));
    Global_Config& config = Global_Config::Instance();
    if (config.Has_CustomMapping(u"MP4", field)) name = config.Get_CustomMapping(u"MP4", field).Encode_Utf8();

    // Runs last, so it covers all three sources of the name. An unlisted code 0xA9616263 ends up
    // as "abc", because its lead byte is not ASCII. Non-ASCII characters of a custom name are
    // removed as well, since all their UTF-8 bytes are 0x80 or above.
    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return form;
}

// The encoder vendor of the 3GPP codec configurations ("d263", "damr"; 3GPP TS 26.244, 6.8 and 6.10).
vosk::WideString Get_Encoder_Vendor_Name(std::uint32_t code) {
    // Two spellings of one vendor need their own case labels, because the codes are compared as
    // numbers and so with case.
    switch (code) {
    case Four_CC("FFMP"):
        return u"FFMpeg";
    case Four_CC("MOTO"):
    case Four_CC("moto"):
        return u"Motorola";
    case Four_CC("PHLP"):
        return u"Philips";
    case Four_CC("appl"):
        return u"Apple";
    case Four_CC("noki"):
        return u"Nokia";
    default:
        // An unknown vendor is shown by its code, so the result still identifies it.
        return vosk::WideString().Format_Code4(code);
    }
}

// Kept apart from Get_Encoder_Vendor_Name because the same code can need another name: "appl" is
// "Apple QuickTime" here and "Apple" there.
vosk::WideString File_Mpeg4::Get_Vendor_Name(std::uint32_t code) {
    switch (code) {
    case Four_CC("3IVX"):
        return u"3ivX";
    case Four_CC("appl"):
        return u"Apple QuickTime";
    case Four_CC("niko"):
        return u"Nikon";
    case Four_CC("olym"):
        return u"Olympus";
    case Four_CC("omne"):
        return u"Omneon";
    default:
        return vosk::WideString().Format_Code4(code);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// File type (ISO/IEC 14496-12 4.3; QuickTime File Format, "File type compatibility atom")

namespace {

// "iso2" to "iso9": the numbered editions of the base format.
bool Is_Iso_Edition_Brand(std::uint32_t brand) {
    const std::uint32_t digit = brand & 0xFF;
    // The first three bytes must be "iso"; the '0' in the pattern is masked away. The digit range
    // then keeps out "isom", whose last byte 'm' lies above '9', and also "iso0" and "iso1".
    return (brand & 0xFFFFFF00) == (vosk::Four_CC("iso0") & 0xFFFFFF00) && digit >= '2' && digit <= '9';
}

// The brands of ISO/IEC 14496-12 itself ("iso2" to "iso9"), of the formats built on it that keep its structure
// (DASH, ISO/IEC 23000-19 CMAF and its "cmf*" profiles, DASH segment brands) and of camera and recorder files that
// are plain ISO base-media files under a maker's brand (Sony XAVC S, "nvr1").
bool Is_Iso_Base_Media_Brand(std::uint32_t brand) {
    // Any fourth byte after "cmf" is accepted here, which is wider than the four profiles that set
    // Profile_Is_Cmaf in Box_ftyp.
    if (Is_Iso_Edition_Brand(brand) || (brand & 0xFFFFFF00) == (vosk::Four_CC("cmf0") & 0xFFFFFF00)) return true;
    switch (brand) {
    case vosk::Four_CC("dash"):
    case vosk::Four_CC("XAVC"):
    case vosk::Four_CC("nvr1"):
    case vosk::Four_CC("msdh"):
    case vosk::Four_CC("msix"):
        return true;
    default:
        return false;
    }
}

// A file whose major brand has no row of the brand table is still an ISO base-media file when its major brand is one
// of that family, or when it declares itself compatible with the base format ("isom", "iso2" to "iso9", "mp41",
// "mp42"). The brand list holds the major brand first.
bool Is_Iso_Base_Media_File(const std::vector<std::uint32_t>& brands) {
    // Guards the access to brands[0] below.
    if (brands.empty()) return false;
    if (Is_Iso_Base_Media_Brand(brands[0])) return true;
    // Starts at 1 because the major brand was judged above by a different list. Compatible brands
    // must name the base format itself: "dash" or "XAVC" counts as a major brand but not here.
    for (std::size_t i = 1; i < brands.size(); ++i) {
        const std::uint32_t brand = brands[i];
        if (brand == vosk::Four_CC("isom") || Is_Iso_Edition_Brand(brand) || brand == vosk::Four_CC("mp41") ||
            brand == vosk::Four_CC("mp42"))
            return true;
    }
    return false;
}

} // namespace

// Reads all brands first, and only then accepts the file and fills the General stream, so a box
// that cannot be read completely fills no field. Major_Brand is the exception, being set as soon
// as it is read.
void File_Mpeg4::Box_ftyp() {
    Label_Element("File Type");
    // Tested before any read, so a later box cannot overwrite Major_Brand or the fields already
    // filled.
    if (Count_Streams(StreamKind::General) != 0) {
        // Only the first file type describes the file.
        Skip_Box_Rest("Duplicate ftyp");
        return;
    }
    std::vector<std::uint32_t> brands;
    std::uint32_t version = 0;
    Read_CharCode4(Major_Brand, "MajorBrand");
    // The major brand must be entry 0: Is_Iso_Base_Media_File judges it by its own list, and the
    // compatible list below starts at entry 1.
    brands.push_back(Major_Brand);
    Read_UInt32_BE(version, "MajorBrandVersion");
    // HEIF's "mif3" writes a brand in place of the minor version.
    if (Major_Brand == vosk::Four_CC("mif3") && version != 0) {
        Trace_FieldInfo_Add_WideString(vosk::WideString().Format_Code4(version));
        // Stored as entry 1, it is treated from here on like the first compatible brand. Zero is
        // left out because it names no brand.
        brands.push_back(version);
    }
    // The second condition ends the loop when a read fails, for example when fewer than four bytes
    // are left.
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        std::uint32_t brand = 0;
        Read_CharCode4(brand, "CompatibleBrand");
        // Checked again after the read, so a brand that could not be read in full does not enter
        // the list.
        if (Is_Element_Usable()) brands.push_back(brand);
    }
    if (!Is_Element_Usable()) return;

    Accept_Parser("MPEG-4");
    // Covers the major brand too, so a CMAF or DASH brand takes effect in either place.
    for (const std::uint32_t brand : brands) {
        if (brand == vosk::Four_CC("caqv"))
            Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Encoded_Application", u"Casio Digital Camera");
        const bool cmaf = brand == vosk::Four_CC("cmfc") || brand == vosk::Four_CC("cmff") ||
                          brand == vosk::Four_CC("cmfl") || brand == vosk::Four_CC("cmfs");
        // Only ever set in this loop: a later brand that is not CMAF does not clear it.
        if (cmaf) Profile_Is_Cmaf = true;
        // A DASH or CMAF segment analysed alone: its numbered ".m4s" siblings follow it.
        if ((cmaf || brand == vosk::Four_CC("dash")) && Per_File_Config && Per_File_Config->File_Names.size() == 1)
            Detect_File_Sequence(1, u"m4s", false);
    }
    const vosk::WideString major = vosk::WideString().Format_Code4(Major_Brand);
    Apply_CodecID_Table(major, StreamKind::General, 0, Global_Config::Container_Mpeg4, StreamKind::General);
    // The brand table has priority, and this applies only when it gave no format. An unlisted
    // major brand "abcd" with "isom" among the compatible brands becomes "MPEG-4"; without such a
    // brand the format is "abcd" itself.
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Format").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Format",
                           Is_Iso_Base_Media_File(brands) ? vosk::WideString(u"MPEG-4") : major);
    vosk::WideString text = major;
    if (Major_Brand == vosk::Four_CC("qt  ")) {
        // The version holds its digits as hexadecimal, year in the upper half and month in the
        // next byte, so it is printed as hex and not converted. 0x20050300 gives "2005.03", and
        // 0x20050301 gives "2005.03.01".
        vosk::WideString version_text = vosk::WideString().Format_Hex4(static_cast<std::uint16_t>(version >> 16)) +
                                        u'.' + vosk::WideString().Format_Hex2(static_cast<std::uint8_t>(version >> 8));
        if ((version & 0xFF) != 0)
            version_text += u'.' + vosk::WideString().Format_Hex2(static_cast<std::uint8_t>(version));
        Fill_Field_By_Name(StreamKind::General, 0, "CodecID_Version", version_text);
        text += u' ' + version_text;
    }
    if (brands.size() >= 2) {
        vosk::WideStringList compatible;
        // Is_QuickTime_Brand walks the joined text in steps of five characters, so this separator
        // has to stay one character long.
        compatible.Set_Separator(0, u"/");
        for (std::size_t i = 1; i < brands.size(); ++i)
            if (brands[i] != 0) compatible.push_back(vosk::WideString().Format_Code4(brands[i]));
        // Zero entries, which some files use as padding, were left out above. Brands "mp42",
        // "isom", 0 and "mp42" give "isom/mp42" here and "mp42 (isom/mp42)" as the full text.
        const vosk::WideString joined = compatible.Join_Text();
        Fill_Field_By_Name(StreamKind::General, 0, "CodecID_Compatible", joined);
        text += u" (" + joined + u')';
    }
    Fill_Field_By_Name(StreamKind::General, 0, "CodecID/String", text, true);
}

// There are no brands to read, so the format is fixed and the table is asked for "QTI" in place of
// a major brand. Major_Brand stays as it was.
void File_Mpeg4::Box_idsc() {
    Label_Element("QTI");
    Skip_Box_Rest("Data");
    // The file is accepted only if the whole box could be skipped, so a cut-off box does not
    // identify it.
    if (!Is_Element_Usable()) return;
    Accept_Parser("QTI");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"MPEG-4");
    Apply_CodecID_Table(u"QTI", StreamKind::General, 0, Global_Config::Container_Mpeg4, StreamKind::General);
}

} // namespace orbicle
