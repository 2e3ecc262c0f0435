// ETSI EN 300 468 tables 87 (service_type) and 26 (stream_content and component_type), annex J (content genres),
// and the original_network_id allocations of ETSI TS 101 162.
#include "parsers/container/mpegsys/Dvb_Names.h"

#include <iterator>

namespace orbicle {

namespace {

// The names are string literals, so a returned pointer stays valid for the whole run and nobody
// frees it. These two constants come before the tables because several tables list them among
// their own entries to fill a gap.
constexpr const char* Reserved = "reserved for future use";
constexpr const char* User_Defined = "user defined";

// A sparse table row, where the code itself is the key. The position of a row carries no meaning
// for the search, so a new code may be added anywhere in its table.
struct Named {
    std::uint8_t Code;
    const char* Name;
};

// A linear search that stops at the first row with the code, so if a code were listed twice the
// later row would be out of reach. A miss hands back the caller's own fallback unchanged, which
// lets one search serve tables with different rules for unlisted codes.
const char* Find(const Named* begin, const Named* end, std::uint8_t code, const char* otherwise) {
    for (const Named* entry = begin; entry != end; ++entry)
        if (entry->Code == code) return entry->Name;
    return otherwise;
}

// The array is taken by reference so that its length is deduced, and table + N is the end just
// past the last row. Adding a row therefore needs no count to be changed elsewhere. The
// four-argument call inside picks the pointer overload above, so there is no recursion.
template <std::size_t N> const char* Find(const Named (&table)[N], std::uint8_t code, const char* otherwise) {
    return Find(table, table + N, code, otherwise);
}

// Decides what an unlisted component_type is called. Both ends of the user range are included:
// 0xB0 and 0xFE give "user defined", while 0xAF and 0xFF give "reserved for future use". Callers
// evaluate it before the table search and pass the answer as the miss value, so a listed code
// still wins.
const char* Fallback(std::uint8_t component_type) {
    return component_type >= 0xB0 && component_type <= 0xFE ? User_Defined : Reserved;
}

// Codes missing here, such as 0x07 to 0x09 and 0x12 to 0x15, come out as reserved. A row at 0x80
// to 0xFE would have no effect, because Get_Dvb_Service_Type_Name answers that range before it
// searches the table.
constexpr Named Service_Types[] = {
    {0x01, "digital television"},
    {0x02, "digital radio"},
    {0x03, "teletext"},
    {0x04, "NVOD reference"},
    {0x05, "NVOD time-shifted"},
    {0x06, "Mosaic"},
    {0x0A, "advanced codec digital radio sound"},
    {0x0B, "advanced codec mosaic service"},
    {0x0C, "data broadcast"},
    {0x0D, "reserved for Common Interface Usage"},
    {0x0E, "RCS Map"},
    {0x0F, "RCS FLS"},
    {0x10, "DVB MHP"},
    {0x11, "MPEG-2 HD digital television"},
    {0x16, "advanced codec SD digital television"},
    {0x17, "advanced codec SD NVOD time-shifted"},
    {0x18, "advanced codec SD NVOD reference"},
    {0x19, "advanced codec HD digital television"},
    {0x1A, "advanced codec HD NVOD time-shifted"},
    {0x1B, "advanced codec HD NVOD reference"},
    {0x1C, "advanced codec frame compatible plano-stereoscopic HD"},
    {0x1D, "advanced codec frame compatible plano-stereoscopic HD NVOD time-shifted"},
    {0x1E, "advanced codec frame compatible plano-stereoscopic HD NVOD reference"},
    {0x1F, "HEVC digital television"},
    {0x20, "HEVC UHD"},
    {0x21, "VVC digital television"},
    {0x22, "AVS3 digital television"},
};

// First and Last both belong to the range. An identifier that stands alone has the same value in
// both fields.
struct Network_Range {
    std::uint16_t First, Last;
    const char* Name;
};

// The ranges do not overlap, so their order does not change the answer. The identifiers 0x0003 to
// 0x0019, 0x0021 to 0x0026 and 0x0032 to 0x0034 are absent because Get_Dvb_Original_Network_Name
// builds their numbered names by arithmetic before it looks here.
constexpr Network_Range Networks[] = {
    {0x0001, 0x0001, "Astra Satellite Network 19,2'E"},
    {0x0002, 0x0002, "Astra Satellite Network 28,2'E"},
    {0x0020, 0x0020, "ASTRA"},
    {0x0027, 0x0027, "Hispasat 30'W (FSS)"},
    {0x0028, 0x0028, "Hispasat 30'W (DBS)"},
    {0x0029, 0x0029, "Hispasat 30'W (America)"},
    {0x0030, 0x0030, "Canal+ Satellite Network"},
    {0x0031, 0x0031, "Hispasat - VIA DIGITAL"},
    {0x0035, 0x0035, "Nethold Main Mux System"},
    {0x0037, 0x0037, "STENTOR"},
    {0x0040, 0x0040, "HPT - Croatian Post and Telecommunications"},
    {0x0041, 0x0041, "Mindport"},
    {0x0046, 0x0047, "1 degree W (Telenor)"},
    {0x0050, 0x0050, "HRT - Croatian Radio and Television"},
    {0x0051, 0x0051, "Havas"},
    {0x0052, 0x0052, "Osaka Yusen Satellite"},
    {0x0055, 0x0055, "Sirius Satellite System"},
    {0x0058, 0x0058, "Thiacom 1 & 2 co-located 78.5'E (UBC Thailand)"},
    {0x005E, 0x005E, "Sirius Satellite System (Nordic Coverage)"},
    {0x005F, 0x005F, "Sirius Satellite System (FSS)"},
    {0x0060, 0x0060, "Deutsche Telekom"},
    {0x0069, 0x0069, "Optus B3 156'E"},
    {0x0070, 0x0070, "BONUM1 36 Degrees East (NTV+)"},
    {0x0073, 0x0073, "PanAmSat 4 68.5'E"},
    {0x007E, 0x007E, "Eutelsat Satellite System at 7'E"},
    {0x0085, 0x0085, "BetaTechnik"},
    {0x0090, 0x0090, "TDF"},
    {0x00A0, 0x00A5, "News Datacom"},
    {0x00A6, 0x00A6, "ART"},
    {0x00A7, 0x00A7, "Globecast"},
    {0x00A8, 0x00A8, "Foxtel"},
    {0x00A9, 0x00A9, "Sky New Zealand"},
    {0x00B0, 0x00B3, "TPS"},
    {0x00B4, 0x00B4, "Telesat 107.3'W"},
    {0x00B5, 0x00B5, "Telesat 111.1'W"},
    {0x00BA, 0x00BA, "Satellite Express - 6 (80'E)"},
    {0x00C0, 0x00CD, "Canal+"},
    {0x0100, 0x0100, "ExpressVu Express"},
    {0x010E, 0x010E, "Eutelsat Satellite System at 10'E"},
    {0x0110, 0x0110, "Mediaset"},
    {0x013E, 0x013E, "Eutelsat Satellite System at 13'E"},
    {0x016E, 0x016E, "Eutelsat Satellite System at 16'E"},
    {0x029E, 0x029E, "Eutelsat Satellite System at 29'E"},
    {0x02BE, 0x02BE, "Arabsat Arabsat (Scientific Atlanta, Eutelsat)"},
    {0x036E, 0x036E, "Eutelsat Satellite System at 36'E"},
    {0x03E8, 0x03E8, "Telia"},
    {0x048E, 0x048E, "Eutelsat Satellite System at 48'E"},
    {0x0800, 0x0801, "Nilesat 101"},
    {0x0880, 0x0880, "MEASAT 1, 91.5'E"},
    {0x0882, 0x0882, "MEASAT 2, 91.5'E"},
    {0x0883, 0x0883, "MEASAT 2, 148.0'E"},
    {0x088F, 0x088F, "MEASAT 3"},
    {0x1000, 0x1000, "Optus B3 156'E Optus Communications"},
    {0x1001, 0x1001, "DISH Network Echostar Communications"},
    {0x1002, 0x1002, "Dish Network 61.5 W Echostar Communications"},
    {0x1003, 0x1003, "Dish Network 83 W Echostar Communications"},
    {0x1004, 0x1004, "Dish Network 119 W Echostar Communications"},
    {0x1005, 0x1005, "Dish Network 121 W Echostar Communications"},
    {0x1006, 0x1006, "Dish Network 148 W Echostar Communications"},
    {0x1007, 0x1007, "Dish Network 175 W Echostar Communications"},
    {0x1008, 0x1008, "Dish Network W Echostar Communications"},
    {0x1009, 0x1009, "Dish Network X Echostar Communications"},
    {0x100A, 0x100A, "Dish Network Y Echostar Communications"},
    {0x100B, 0x100B, "Dish Network Z Echostar Communications"},
    {0x2000, 0x2000, "Thiacom 1 & 2 co-located 78.5'E"},
    {0x2024, 0x2024, "Australian Digital Terrestrial Television"},
    {0x2114, 0x2114, "German Digital Terrestrial Television"},
    {0x22D4, 0x22D4, "Spanish Digital Terrestrial Television"},
    {0x22F1, 0x22F1, "Swedish Digital Terrestrial Television"},
    {0x233A, 0x233A, "UK Digital Terrestrial Television"},
    {0x3000, 0x3000, "PanAmSat 4 68.5'E"},
    {0x5000, 0x5000, "Irdeto Mux System"},
    {0xF000, 0xF000, "Small Cable networks"},
    {0xF001, 0xF001, "Deutsche Telekom"},
    {0xF010, 0xF010, "Telefonica Cable"},
    {0xF020, 0xF020, "Cable and Wireless Communication"},
    {0xFBFC, 0xFBFC, "MATAV"},
    {0xFBFD, 0xFBFD, "Telia Kabel-TV"},
    {0xFBFE, 0xFBFE, "TPS"},
    {0xFBFF, 0xFBFF, "Stream"},
    {0xFC00, 0xFC00, "France Telecom Cable"},
    {0xFC10, 0xFC10, "Rhone Vision Cable"},
    {0xFD00, 0xFD00, "Lyonnaise Communications"},
    {0xFE00, 0xFE00, "TeleDenmark Cable TV"},
};

// Indexed directly by stream_content, so the position of an entry is its code: "AVC" is at index 5
// and "HDR flags" at index 0xB. The Reserved entries at 0 and 0xA keep the later names in place.
// The array ends at 0xB, and Get_Dvb_Stream_Content_Name answers the higher codes itself.
constexpr const char* Stream_Content_Names[] = {
    Reserved, "MPEG-2 Video", "MPEG-1 Audio L2",  "Subtitle",          "AC3",    "AVC",
    "HE-AAC", "DTS",          "DVB SRM and CPCM", "UHD Video and NGA", Reserved, "HDR flags"};

// The codes form four groups of four: 25 Hz, 30 Hz, then the same two in high definition. Inside a
// group the order is 4:3, 16:9 with pan vectors, 16:9 without, wider than 16:9. For 0x0B, 0x0B - 1
// = 10, which is group 2 (25 Hz high definition), item 2 (16:9 without pan vectors).
constexpr Named Mpeg2_Video_Components[] = {
    {0x01, "4:3 aspect ratio, 25 Hz"},
    {0x02, "16:9 aspect ratio with pan vectors, 25 Hz"},
    {0x03, "16:9 aspect ratio without pan vectors, 25 Hz"},
    {0x04, ">16:9 aspect ratio, 25 Hz"},
    {0x05, "4:3 aspect ratio, 30 Hz"},
    {0x06, "16:9 aspect ratio with pan vectors, 30 Hz"},
    {0x07, "16:9 aspect ratio without pan vectors, 30 Hz"},
    {0x08, ">16:9 aspect ratio, 30 Hz"},
    {0x09, "4:3 aspect ratio, 25 Hz (high definition)"},
    {0x0A, "16:9 aspect ratio with pan vectors, 25 Hz (high definition)"},
    {0x0B, "16:9 aspect ratio without pan vectors, 25 Hz (high definition)"},
    {0x0C, ">16:9 aspect ratio, 25 Hz (high definition)"},
    {0x0D, "4:3 aspect ratio, 30 Hz (high definition)"},
    {0x0E, "16:9 aspect ratio with pan vectors, 30 Hz (high definition)"},
    {0x0F, "16:9 aspect ratio without pan vectors, 30 Hz (high definition)"},
    {0x10, ">16:9 aspect ratio, 30 Hz (high definition)"},
};

// The channel layouts sit at 0x01 to 0x05 and the accessibility kinds at 0x40 to 0x42. Codes
// between the two groups are reserved by way of Fallback.
constexpr Named Mpeg1_Audio_Components[] = {
    {0x01, "single mono channel"},     {0x02, "dual mono channel"},
    {0x03, "stereo (2 channel)"},      {0x04, "multi-lingual, multi-channel"},
    {0x05, "surround sound"},          {0x40, "description for the visually impaired"},
    {0x41, "for the hard of hearing"}, {0x42, "receiver-mixed supplementary audio"},
};

// Keeps the numbering of the MPEG-2 video table but has a single 16:9 entry per group and no 4:3
// in high definition. The codes 0x02, 0x06, 0x09, 0x0A, 0x0D and 0x0E are therefore left out and
// are answered as reserved.
constexpr Named Avc_Components[] = {
    {0x01, "4:3 aspect ratio, 25 Hz"},
    {0x03, "16:9 aspect ratio, 25 Hz"},
    {0x04, ">16:9 aspect ratio, 25 Hz"},
    {0x05, "4:3 aspect ratio, 30 Hz"},
    {0x07, "16:9 aspect ratio, 30 Hz"},
    {0x08, ">16:9 aspect ratio, 30 Hz"},
    {0x0B, "16:9 aspect ratio, 25 Hz (high definition)"},
    {0x0C, ">16:9 aspect ratio, 25 Hz (high definition)"},
    {0x0F, "16:9 aspect ratio, 30 Hz (high definition)"},
    {0x10, ">16:9 aspect ratio, 30 Hz (high definition)"},
};

// Unlike the MPEG-1 audio table this one has no 0x02 or 0x04. The accessibility kinds at 0x40 to
// 0x42 come back four codes higher, at 0x44 to 0x46, for the v2 form.
constexpr Named Aac_Components[] = {
    {0x01, "single mono channel"},
    {0x03, "stereo"},
    {0x05, "surround sound"},
    {0x40, "description for the visually impaired"},
    {0x41, "for the hard of hearing"},
    {0x42, "receiver-mixed supplementary audio"},
    {0x43, "astereo (v2)"},
    {0x44, "description for the visually impaired (v2)"},
    {0x45, "for the hard of hearing (v2)"},
    {0x46, "receiver-mixed supplementary audio (v2)"},
};

// Here 0x00 is a real entry and not a gap. The table is used when stream_content is 0xB and the
// extension is 0xF, and a miss is plainly reserved: 0xB0 gives "reserved for future use" here,
// where most component tables would say "user defined".
constexpr Named Hdr_Flag_Components[] = {
    {0x00, "less than 16:9 aspect ratio"},
    {0x01, "16:9 aspect ratio"},
    {0x02, "greater than 16:9 aspect ratio"},
    {0x03, "plano-stereoscopic top and bottom (TaB) frame-packing"},
    {0x04, "HLG10 HDR"},
    {0x05, "HEVC HFR temporal video subset"},
    {0x06, "SMPTE ST 2094-10 DMI (Dolvy Vision)"},
    {0x07, "SL-HDR2 DMI"},
    {0x08, "SMPTE ST 2094-40 DMI (HDR10+)"},
    {0x09, "PQ10 HDR"},
    {0x0A, "T/UWA 005 DMI (HDR Vivid)"},
};

// From 0x10 on, the high digit tells the audience (1 normal, 2 hard of hearing) and the low digit
// the monitor (0 no criticality, 1 for 4:3, 2 for 16:9, 3 for 2.21:1). So 0x22 is the hard of
// hearing form for a 16:9 monitor.
constexpr Named Subtitling_Types[] = {
    {0x01, "EBU Teletext subtitles"},
    {0x02, "associated EBU Teletext"},
    {0x03, "VBI data"},
    {0x10, "DVB subtitle (normal) with no monitor aspect ratio criticality"},
    {0x11, "DVB subtitle (normal) for display on 4:3 aspect ratio monitor"},
    {0x12, "DVB subtitle (normal) for display on 16:9 aspect ratio monitor"},
    {0x13, "DVB subtitle (normal) for display on 2.21:1 aspect ratio monitor"},
    {0x20, "DVB subtitle (for the hard of hearing) with no monitor aspect ratio criticality"},
    {0x21, "DVB subtitle (for the hard of hearing) for display on 4:3 aspect ratio monitor"},
    {0x22, "DVB subtitle (for the hard of hearing) for display on 16:9 aspect ratio monitor"},
    {0x23, "DVB subtitle (for the hard of hearing) for display on 2.21:1 aspect ratio monitor"},
};

// Three blocks, starting at 0x00 for HEVC, 0x10 for VVC and 0x20 for AVS3. The gap after each
// block is answered by a range test in Get_Dvb_Uhd_Component_Type_Name before this table is
// searched, so a new row inside a gap has no effect until that range is narrowed too.
constexpr Named Uhd_Video_Components[] = {
    {0x00, "HEVC Main Profile HD (50hz)"},
    {0x01, "HEVC Main 10 Profile HD (50Hz)"},
    {0x02, "HEVC Main Profile HD (60hz)"},
    {0x03, "HEVC Main 10 Profile HD (60Hz)"},
    {0x04, "HEVC UHD (4k)"},
    {0x05, "HEVC UHD (4k) PQ10"},
    {0x06, "HEVC UHD (4k) HLG10"},
    {0x07, "HEVC UHD (4k) PQ10"},
    {0x08, "HEVC UHD (8k)"},
    {0x10, "VVC Main 10 UHD (4k)"},
    {0x11, "VVC Main 10 UHD (4k) HFR"},
    {0x12, "VVC Main 10 UHD (8k)"},
    {0x13, "VVC Main 10 UHD (8k) HFR"},
    {0x20, "AVS3 High 10 UHD (4k)"},
    {0x21, "AVS3 High 10 UHD (4k) HFR"},
    {0x22, "AVS3 High 10 UHD (8k)"},
    {0x23, "AVS3 High 10 UHD (8k) HFR"},
};

// Indexed by component_type, so the entries must stay in order and without holes. The DTS-UHD
// names start at 0x10 and the AVS3 names at 0x20; the Reserved entry at 0x1F holds the place
// between them. The two literals on separate lines that end in "enabled" join into the one entry
// 0x1B, because no comma stands between them.
constexpr const char* Nga_Audio_Components[] = {
    "AC-4 main audio, mono",
    "AC-4 main audio, mono, dialogue enhancement enabled",
    "AC-4 main audio, stereo",
    "AC-4 main audio, stereo, dialogue enhancement enabled",
    "AC-4 main audio, multichannel",
    "AC-4 main audio, multichannel, dialogue enhancement enabled",
    "AC-4 broadcast-mix audio description, mono, for the visually impaired",
    "AC-4 broadcast-mix audio description, mono, for the visually impaired, dialogue enhancement enabled",
    "AC-4 broadcast-mix audio description, stereo, for the visually impaired",
    "AC-4 broadcast-mix audio description, stereo, for the visually impaired, dialogue enhancement enabled",
    "AC-4 broadcast-mix audio description, multichannel, for the visually impaired",
    "AC-4 broadcast-mix audio description, multichannel, for the visually impaired, dialogue enhancement enabled",
    "AC-4 receiver-mix audio description, mono, for the visually impaired",
    "AC-4 receiver-mix audio description, stereo, for the visually impaired",
    "AC-4 Part-2",
    "MPEG-H Audio Low Complexity (LC) Profile",
    "DTS-UHD main audio, mono",
    "DTS-UHD main audio, mono, dialogue enhancement enabled",
    "DTS-UHD main audio, stereo",
    "DTS-UHD main audio, stereo, dialogue enhancement enabled",
    "DTS-UHD main audio, multichannel",
    "DTS-UHD main audio, multichannel, dialogue enhancement enabled",
    "DTS-UHD broadcast-mix audio description, mono, for the visually impaired",
    "DTS-UHD broadcast-mix audio description, mono, for the visually impaired, dialogue enhancement enabled",
    "DTS-UHD broadcast-mix audio description, stereo, for the visually impaired",
    "DTS-UHD broadcast-mix audio description, stereo, for the visually impaired, dialogue enhancement enabled",
    "DTS-UHD broadcast-mix audio description, multichannel, for the visually impaired",
    "DTS-UHD broadcast-mix audio description, multichannel, for the visually impaired, dialogue enhancement "
    "enabled",
    "DTS-UHD receiver-mix audio description, mono, for the visually impaired",
    "DTS-UHD receiver-mix audio description, stereo, for the visually impaired",
    "DTS-UHD Next Generation Audio (NGA) Audio",
    Reserved,
    "AVS3-P3 Next Generation Audio (NGA)",
    "AVS3-P3 broadcast-mix accessibility components",
    "AVS3-P3 receiver-mix accessibility components",
};

// Holds one entry for each value of a 4-bit code, so an index masked with 0x0F cannot leave the
// array. Both content functions index it that way and make no further range check.
constexpr const char* Content_Level1_Names[] = {"undefined",
                                                "movie/drama",
                                                "news/current affairs",
                                                "show/game show",
                                                "sports",
                                                "children's/youth programmes",
                                                "music/ballet/dance",
                                                "arts/culture (without music)",
                                                "social/political issues/economics",
                                                "education/science/factual topics",
                                                "leisure hobbies",
                                                "Special characteristics:",
                                                Reserved,
                                                Reserved,
                                                Reserved,
                                                User_Defined};

// Level 2 names of level 1 0x1 to 0xB; a null ends a row early.
constexpr const char* Content_Level2_Names[11][12] = {
    {"movie/drama", "detective/thriller", "adventure/western/war", "science fiction/fantasy/horror", "comedy",
     "soap/melodrama/folkloric", "romance", "serious/classical/religious/historical movie/drama", "adult movie/drama"},
    {"news/current affairs", "news/weather report", "news magazine", "documentary", "discussion/interview/debate"},
    {"show/game show", "game show/quiz/contest", "variety show", "talk show"},
    {"sports", "special events", "sports magazines", "football/soccer", "tennis/squash",
     "team sports (excluding football)", "athletics", "motor sport", "water sport", "winter sports", "equestrian",
     "martial sports"},
    {"children's/youth programmes", "pre-school children's programmes", "entertainment programmes for 6 to 14",
     "entertainment programmes for 10 to 16", "informational/educational/school programmes", "cartoons/puppets"},
    {"music/ballet/dance", "rock/pop", "serious music/classical music", "folk/traditional music", "jazz",
     "musical/opera", "ballet"},
    {"arts/culture (without music)", "performing arts", "fine arts", "religion", "popular culture/traditional arts",
     "literature", "film/cinema", "experimental film/video", "broadcasting/press", "new media",
     "arts/culture magazines", "fashion"},
    {"social/political issues/economics", "magazines/reports/documentary", "economics/social advisory",
     "remarkable people"},
    {"education/science/factual topics", "nature/animals/environment", "technology/natural sciences",
     "medicine/physiology/psychology", "foreign countries/expeditions", "social/spiritual sciences",
     "further education", "languages"},
    {"leisure hobbies", "tourism/travel", "handicraft", "motoring", "fitness and health", "cooking",
     "advertisement/shopping", "gardening"},
    {"original language", "black and white", "unpublished", "live broadcast"},
};

} // namespace

// Three outcomes: 0x80 to 0xFE is user defined, a listed code gives its name, and the rest is
// reserved. 0xFF lies just outside the user range and has no row, so it is reserved.
const char* Get_Dvb_Service_Type_Name(std::uint8_t service_type) {
    if (service_type >= 0x80 && service_type <= 0xFE) return User_Defined;
    return Find(Service_Types, service_type, Reserved);
}

std::string Get_Dvb_Original_Network_Name(std::uint16_t id) {
    // The numbered positions are computed from the identifier: 0x0003 gives "Astra 1" and 0x0019,
    // which is 25, gives "Astra 23".
    if (id >= 0x0003 && id <= 0x0019) return "Astra " + std::to_string(id - 2);
    if (id >= 0x0021 && id <= 0x0026) return "Hispasat Network " + std::to_string(id - 0x20);
    // Goes on with the numbering of the line above across the gap in the identifiers: 0x0026 gave
    // number 6, and 0x0032 - 0x2B = 50 - 43 = 7. The last one, 0x0034, is number 9.
    if (id >= 0x0032 && id <= 0x0034) return "Hispasat Network " + std::to_string(id - 0x2B);
    for (const Network_Range& range : Networks)
        if (id >= range.First && id <= range.Last) return range.Name;
    // The empty string lets a caller tell an unlisted identifier from a named one, where the other
    // functions answer with the word "reserved". 0x001A is such a case, since the Astra numbers
    // end at 0x0019.
    return {};
}

const char* Get_Dvb_Stream_Content_Name(std::uint8_t stream_content) {
    // The code is 4 bits wide. Bits above it are dropped, so 0xF5 is read as 5 and gives "AVC".
    stream_content &= 0x0F;
    return stream_content < std::size(Stream_Content_Names) ? Stream_Content_Names[stream_content] : User_Defined;
}

// The switch compares the whole byte and does not mask it, so the caller passes the bare 4-bit
// stream_content. Each branch yields a real string and not a null, which matters because the
// result is built into a std::string and that may not be done from a null pointer.
std::string Get_Dvb_Component_Type_Name(std::uint8_t stream_content, std::uint8_t stream_content_ext,
                                        std::uint8_t component_type) {
    switch (stream_content) {
    case 0x1:
        return Find(Mpeg2_Video_Components, component_type, Fallback(component_type));
    case 0x2:
        return Find(Mpeg1_Audio_Components, component_type, Fallback(component_type));
    case 0x3:
        return Get_Dvb_Subtitling_Type_Name(component_type);
    case 0x4:
        // For AC3 and DTS the component_type is not interpreted here, and the same text is given
        // for all its values.
        return "Defined by AC3";
    case 0x5:
        return Find(Avc_Components, component_type, Fallback(component_type));
    case 0x6:
        return Find(Aac_Components, component_type, Fallback(component_type));
    case 0x7:
        return "Defined by DTS";
    case 0x8:
        if (component_type == 0x01) return "DVB System Renewability Message (SRM)";
        if (component_type == 0x00) return Reserved;
        return "reserved for future use for DVB Content Protection Copy Management (CPCM)";
    case 0x9:
        return Get_Dvb_Uhd_Component_Type_Name(stream_content_ext, component_type);
    case 0xB:
        // The extension is tested before the component_type: with any extension but 0xF the answer
        // is reserved, even for a component_type that the table lists.
        if (stream_content_ext != 0xF) return Reserved;
        return Find(Hdr_Flag_Components, component_type, Reserved);
    default:
        // Reached for 0x0, 0xA and the codes from 0xC up. No table exists for them, so the
        // component_type alone decides between user defined and reserved.
        return Fallback(component_type);
    }
}

const char* Get_Dvb_Subtitling_Type_Name(std::uint8_t subtitling_type) {
    return Find(Subtitling_Types, subtitling_type, Fallback(subtitling_type));
}

// The extension selects the family first: 0x0 video, 0x1 audio, 0x2 TTML subtitles. The same
// component_type thus means different things: 0x04 is "HEVC UHD (4k)" with extension 0x0 and "AC-4
// main audio, multichannel" with extension 0x1.
const char* Get_Dvb_Uhd_Component_Type_Name(std::uint8_t stream_content_ext, std::uint8_t component_type) {
    switch (stream_content_ext) {
    case 0x0:
        // These three tests name the codec family whose block an unassigned code falls in. They
        // come before the table search, which would answer such codes with the plain reserved
        // text.
        if (component_type >= 0x09 && component_type <= 0x0F) return "reserved for future use for HEVC";
        if (component_type >= 0x14 && component_type <= 0x1F) return "reserved for future use for VVC";
        if (component_type >= 0x24 && component_type <= 0x2F) return "reserved for future use for AVS3";
        return Find(Uhd_Video_Components, component_type, Reserved);
    case 0x1:
        // The length test guards the direct index: the table has 35 entries, so 0x22 is the last
        // code with a name and 0x23 is already reserved.
        return component_type < std::size(Nga_Audio_Components) ? Nga_Audio_Components[component_type] : Reserved;
    case 0x2:
        return "Timed Text Markup Language (TTML) subtitles";
    default:
        return Reserved;
    }
}

const char* Get_Dvb_Content_Nibble1_Name(std::uint8_t level_1) {
    return Content_Level1_Names[level_1 & 0x0F];
}

const char* Get_Dvb_Content_Nibble2_Name(std::uint8_t level_1, std::uint8_t level_2) {
    level_1 &= 0x0F;
    level_2 &= 0x0F;
    // The second-level table has rows for 0x1 to 0xB. The other values return their first-level
    // name whatever level_2 is. The test also protects the index below, since level_1 - 1 for 0
    // would point before the first row.
    if (level_1 == 0x0 || level_1 >= 0xC) return Content_Level1_Names[level_1];
    // A row has 12 columns and the columns its initialiser does not reach are null, so both a
    // short row and a level_2 of 12 or more end up at the fallback. For level_1 0x4 and level_2
    // 0x3 the lookup is row 3, column 3: "football/soccer".
    const char* name = level_2 < 12 ? Content_Level2_Names[level_1 - 1][level_2] : nullptr;
    if (name) return name;
    // 0xF is the user's own code under every genre that has a row. The other unnamed values are
    // reserved.
    return level_2 == 0xF ? User_Defined : Reserved;
}

} // namespace orbicle
