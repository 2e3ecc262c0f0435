// Value names of the MPEG-H 3D Audio metadata (ISO/IEC 23008-3 clause 15) shared by the reading and the fill.
#pragma once

namespace orbicle {

// mae_contentKind (Table 221), 0 to 12.
inline constexpr const char* Mpegh3da_Content_Kind_Names[13] = {"",
                                                                "Complete Main",
                                                                "Dialogue",
                                                                "Music",
                                                                "Effect",
                                                                "Mixed",
                                                                "LFE",
                                                                "Voiceover",
                                                                "Spoken Subtitle",
                                                                "Visually Impaired or Audio Description",
                                                                "Commentary",
                                                                "Hearing Impaired",
                                                                "Emergency"};

// mae_groupPresetKind (Table 222), 0 to 9.
inline constexpr const char* Mpegh3da_Preset_Kind_Names[10] = {"",
                                                               "Integrated TV Loudspeaker",
                                                               "High Quality Loudspeaker",
                                                               "Mobile Loudspeakers",
                                                               "Mobile Headphones",
                                                               "Hearing Impaired (light)",
                                                               "Hearing Impaired (heavy)",
                                                               "Visually Impaired or Audio Description",
                                                               "Spoken Subtitles",
                                                               "Loudness or DRC"};

// signalGroupType, 0 to 3.
inline constexpr const char* Mpegh3da_Signal_Group_Type_Names[4] = {"Channels", "Object", "SAOC", "HOA"};

} // namespace orbicle
