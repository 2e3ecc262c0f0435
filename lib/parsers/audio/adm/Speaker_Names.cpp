// The common naming is the short one of the IAB channel table (L, R, C, LFE, Ls, Rs, ...).
#include "Speaker_Names.h"

#include <cstring>

namespace orbicle {

namespace {

// Rewrites a blank-separated speaker layout name by name into one common vocabulary, so that
// layouts from different formats can be compared as strings. Common_Speaker_Layout picks the table
// from the naming argument and Common_Name looks up each name in it. Several labels may map to one
// common name: M+110 and RC_Ls both become Ls.
struct Speaker_Name {
    const char* Name;
    const char* Common;
};

// ITU-R BS.2051 speaker labels, and the room-centric labels of Dolby Atmos masters.
constexpr Speaker_Name Adm_Names[] = {
    {"M+030", "L"},    {"M-030", "R"},    {"M+000", "C"},    {"LFE1", "LFE"},   {"LFE", "LFE"},   {"LFE2", "LFE2"},
    {"M+110", "Ls"},   {"M-110", "Rs"},   {"M+090", "Lss"},  {"M-090", "Rss"},  {"M+135", "Lb"},  {"M-135", "Rb"},
    {"U+030", "Tfl"},  {"U-030", "Tfr"},  {"U+110", "Tbl"},  {"U-110", "Tbr"},  {"U+090", "Tsl"}, {"U-090", "Tsr"},
    {"T+000", "Tc"},   {"U+000", "Ch"},   {"M+060", "Lw"},   {"M-060", "Rw"},   {"RC_L", "L"},    {"RC_R", "R"},
    {"RC_C", "C"},     {"RC_LFE", "LFE"}, {"RC_Lss", "Lss"}, {"RC_Rss", "Rss"}, {"RC_Lrs", "Lb"}, {"RC_Rrs", "Rb"},
    {"RC_Lts", "Tsl"}, {"RC_Rts", "Tsr"}, {"RC_Ls", "Ls"},   {"RC_Rs", "Rs"},
};
// SMPTE ST 2098-2: LFE (13) and LFE1 (134) are the same loudspeaker.
constexpr Speaker_Name Iab_Names[] = {{"LFE1", "LFE"}};

// A linear search for an exact, case-sensitive match; a name not in the table comes back
// unchanged.
template <std::size_t N> std::string Common_Name(const std::string& name, const Speaker_Name (&table)[N]) {
    for (const Speaker_Name& entry : table)
        if (name == entry.Name) return entry.Common;
    return name;
}

} // namespace

// With "ADM", "M+030 M-030 LFE1" becomes "L R LFE". A null or unknown naming selects no table, so
// the layout is returned as it came.
std::string Common_Speaker_Layout(const std::string& layout, const char* naming) {
    const bool adm = naming && std::strcmp(naming, "ADM") == 0;
    const bool iab = naming && std::strcmp(naming, "IAB") == 0;
    std::string out;
    std::size_t at = 0;
    // The bound includes size() so that a trailing blank still yields a last, empty name; blanks
    // are thus preserved exactly.
    while (at <= layout.size()) {
        std::size_t end = layout.find(' ', at);
        if (end == std::string::npos) end = layout.size();
        std::string name = layout.substr(at, end - at);
        if (adm) {
            // "urn:itu:bs:2051:<version>:speaker:<label>"
            static constexpr char urn[] = "urn:itu:bs:2051:";
            if (name.compare(0, sizeof(urn) - 1, urn) == 0) {
                const std::size_t label = name.find(":speaker:");
                // 9 is the length of ":speaker:", so "urn:itu:bs:2051:0:speaker:M+030" is cut to
                // "M+030" before the lookup. A URN without that part stays whole.
                if (label != std::string::npos) name = name.substr(label + 9);
            }
            name = Common_Name(name, Adm_Names);
        } else if (iab) {
            name = Common_Name(name, Iab_Names);
        }
        if (at) out += ' ';
        out += name;
        at = end + 1;
    }
    return out;
}

} // namespace orbicle
