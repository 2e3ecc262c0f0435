// ISO/IEC 14496-3 Table 1.17 (audio object types).
#include "parsers/audio/Audio_Object_Types.h"

#include <iterator>

namespace orbicle {

namespace {

// Answers the format, profile and codec names of an audio object type from one constant table
// whose row number is the type value. The three public functions go through Audio_Object_Type_Row,
// which holds the only range check, and each picks one text of the row it gets. The texts are
// string literals and nothing here changes at run time, so the returned pointers stay valid for
// the whole run and the calls may come in any order.
struct Audio_Object_Type_Names {
    const char* Format;
    // Empty where the format name alone tells the type, as for 5 (SBR) or 23 (ER AAC LD).
    const char* Profile;
    // Stored as a text of its own because it is not always format and profile joined: type 20 has
    // "ER AAC" and an empty profile, yet its codec text is "ER AAC scalable".
    const char* Codec;
};

// The place of a row is its key and the numbers at the right are only comments, so a row inserted
// or left out shifts the names of all later types. Types without a name therefore keep a row of
// empty texts. Row 31 fills the codec text alone.
constexpr Audio_Object_Type_Names Audio_Object_Type_Table[] = {
    {"", "", ""},                                                                     // 0
    {"AAC", "Main", "AAC Main"},                                                      // 1
    {"AAC", "LC", "AAC LC"},                                                          // 2
    {"AAC", "SSR", "AAC SSR"},                                                        // 3
    {"AAC", "LTP", "AAC LTP"},                                                        // 4
    {"SBR", "", "SBR"},                                                               // 5
    {"AAC scalable", "", "AAC scalable"},                                             // 6
    {"TwinVQ", "", "TwinVQ"},                                                         // 7
    {"CELP", "", "CELP"},                                                             // 8
    {"HVXC", "", "HVXC"},                                                             // 9
    {"", "", ""},                                                                     // 10
    {"", "", ""},                                                                     // 11
    {"TTSI", "", "TTSI"},                                                             // 12
    {"Main synthetic", "", "Main synthetic"},                                         // 13
    {"Wavetable synthesis", "", "Wavetable synthesis"},                               // 14
    {"General MIDI", "", "General MIDI"},                                             // 15
    {"Algorithmic Synthesis and Audio FX", "", "Algorithmic Synthesis and Audio FX"}, // 16
    {"ER AAC", "LC", "ER AAC LC"},                                                    // 17
    {"", "", ""},                                                                     // 18
    {"ER AAC", "LTP", "ER AAC LTP"},                                                  // 19
    {"ER AAC", "", "ER AAC scalable"},                                                // 20
    {"ER TwinVQ", "", "ER TwinVQ"},                                                   // 21
    {"ER BSAC", "", "ER BSAC"},                                                       // 22
    {"ER AAC LD", "", "ER AAC LD"},                                                   // 23
    {"ER CELP", "", "ER CELP"},                                                       // 24
    {"ER HVXC", "", "ER HVXC"},                                                       // 25
    {"ER HILN", "", "ER HILN"},                                                       // 26
    {"ER Parametric", "", "ER Parametric"},                                           // 27
    {"SSC", "", "SSC"},                                                               // 28
    {"ParametricStereo", "", "PS"},                                                   // 29
    {"", "", ""},                                                                     // 30
    {"", "", "(escape)"},                                                             // 31
    {"Layer-1", "", "Layer-1"},                                                       // 32
    {"Layer-2", "", "Layer-2"},                                                       // 33
    {"Layer-3", "", "Layer-3"},                                                       // 34
    {"DST", "", "DST"},                                                               // 35
    {"ALS", "", "ALS"},                                                               // 36
    {"SLS", "non-core", "SLS"},                                                       // 37
    {"SLS", "", "SLS non-core"},                                                      // 38
    {"ER AAC ELD", "", "ER AAC ELD"},                                                 // 39
    {"SMR Simple", "", "SMR Simple"},                                                 // 40
    {"SMR Main", "", "SMR Main"},                                                     // 41
    {"USAC", "", "USAC"},                                                             // 42
};

// The limit follows the length of the table, so a row appended for type 43 is reachable without a
// change here. Larger values share row 0, whose texts are empty but not null: 42 gives the USAC
// row, 43 and 255 give row 0.
const Audio_Object_Type_Names& Audio_Object_Type_Row(std::uint8_t type) {
    return Audio_Object_Type_Table[type < std::size(Audio_Object_Type_Table) ? type : 0];
}

} // namespace

// Types 1 to 4 share the answer "AAC"; only the profile or the codec name tells them apart.
const char* Get_Audio_Object_Type_Format_Name(std::uint8_t type) {
    return Audio_Object_Type_Row(type).Format;
}

const char* Get_Audio_Object_Type_Profile_Name(std::uint8_t type) {
    return Audio_Object_Type_Row(type).Profile;
}

// For type 2 this is "AAC LC", where the two functions above give "AAC" and "LC".
const char* Get_Audio_Object_Type_Codec_Name(std::uint8_t type) {
    return Audio_Object_Type_Row(type).Codec;
}

} // namespace orbicle
