// The names of a camera's video look parameters, in the order cameras record them: movies (keyed metadata) and
// MXF files (camera metadata) carry the same parameters.
#pragma once

namespace orbicle {

// Names each look parameter by its position, so the index is the meaning: inserting or moving a
// text would mislabel the ones after it. Indexes 0 to 3 stand alone, 4 to 9 are saturation by hue,
// and 10 to 18 are slope, gamma and pedestal, each as R, G, B; index 11 is therefore VideoSlope_G.
// The array holds 19 texts and no null at its end, so loops and lookups must take their bound from
// its size.
inline constexpr const char* Camera_Video_Look_Names[] = {"Knee",
                                                          "BlackGamma",
                                                          "Gamma",
                                                          "Saturation",
                                                          "SaturationByHue_Red",
                                                          "SaturationByHue_Yellow",
                                                          "SaturationByHue_Green",
                                                          "SaturationByHue_Cyan",
                                                          "SaturationByHue_Blue",
                                                          "SaturationByHue_Magenta",
                                                          "VideoSlope_R",
                                                          "VideoSlope_G",
                                                          "VideoSlope_B",
                                                          "VideoGamma_R",
                                                          "VideoGamma_G",
                                                          "VideoGamma_B",
                                                          "VideoPedestal_R",
                                                          "VideoPedestal_G",
                                                          "VideoPedestal_B"};

} // namespace orbicle
