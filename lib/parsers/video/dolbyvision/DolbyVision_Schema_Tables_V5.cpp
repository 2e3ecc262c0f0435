// Schema rules of Dolby Vision metadata documents of versions 4.0.2 and 5.1.0 (one set of tables for both; a
// version mask of 1 limits a rule to 4.0.2, 2 to 5.1.0). Arrays are defined leaves first; a shared child array is
// pointed to, not copied. Each array ends with a rule whose name is null.
#include "parsers/video/dolbyvision/DolbyVision_Schema.h"

#include <limits>

namespace orbicle {

// Named, not anonymous: the folder's sources are also compiled as one unit.
namespace schema_v5 {

// Constant rule tables describe which elements, attributes and values may appear in documents of
// versions 4.0.2 and 5.1.0. Value types come first, then attribute lists, then element arrays that
// point to a content type, an attribute list or a child array, so a whole document is covered by
// following Children from one of the four root arrays at the end. A definition can only name what
// stands above it, which fixes the leaves-first order. The entries are constants and addresses of
// constants, so the tables are ready before any dynamic initialization runs.
constexpr double Inf = std::numeric_limits<double>::infinity();

using T = DolbyVision_Value_Type;
using E = DolbyVision_Schema_Element;
using A = DolbyVision_Schema_Attribute;

// The list is reached through a bare pointer with no length, so the closing nullptr is the one
// thing that tells a reader where to stop.
constexpr const char* Encoding_4[] = {"pq", "linear", "gamma_bt1886", "gamma_dci", "gamma_22", "gamma_24", nullptr};
// Encoding_4 plus "hlg". The two lists stay apart because a version mask can select a whole
// element rule but not a single permitted value.
constexpr const char* Encoding_5[] = {"pq",       "linear",   "gamma_bt1886", "gamma_dci",
                                      "gamma_22", "gamma_24", "hlg",          nullptr};
constexpr const char* Color_Spaces[] = {"rgb", "xyz", "ycbcr_bt709", "ycbcr_bt2020", "ycbcr_native", nullptr};
constexpr const char* Signal_Ranges[] = {"computer", "video", nullptr};
constexpr const char* Application_Types[] = {"ALL", "HOME", "CINEMA", nullptr};

// The fields run: kind, minimum, maximum, exclusive-minimum flag, least and greatest list length,
// permitted values. Infinite bounds leave the value without a range, and a greatest length of 0
// means one value, not a list.
constexpr T Text{2, -Inf, Inf, 0, 0, 0, nullptr};
constexpr T Date_Time{8, -Inf, Inf, 0, 0, 0, nullptr};
constexpr T Integer{4, -Inf, Inf, 0, 0, 0, nullptr};
constexpr T Decimal{6, -Inf, Inf, 0, 0, 0, nullptr};
constexpr T Non_Negative{3, 0, Inf, 0, 0, 0, nullptr};
constexpr T Non_Negative_0_1{3, 0, 1, 0, 0, 0, nullptr};
constexpr T Non_Negative_0_255{3, 0, 255, 0, 0, 0, nullptr};
// Equal bounds leave 255 as the sole value in range; 254 and 256 both fall outside.
constexpr T Non_Negative_255{3, 255, 255, 0, 0, 0, nullptr};
constexpr T Non_Negative_List_2{3, 0, Inf, 0, 2, 2, nullptr};
// Exactly two decimals, each from 0 to 1 with both ends included: 0.3127 with 0.3290 fits, while
// 0.3127 alone is too short a list.
constexpr T Chromaticity{6, 0, 1, 0, 2, 2, nullptr};
constexpr T Peak_Brightness{6, 0, 10000, 0, 0, 0, nullptr};
constexpr T Minimum_Brightness{6, 0, 9.9999, 0, 0, 0, nullptr};
constexpr T Float_Non_Negative{7, 0, Inf, 0, 0, 0, nullptr};
constexpr T Float_Signed_Unit{7, -1, 1, 0, 0, 0, nullptr};
constexpr T Float_Unit_List_3{7, 0, 1, 0, 3, 3, nullptr};
constexpr T Float_Signed_List_3{7, -1, 1, 0, 3, 3, nullptr};
constexpr T Float_Signed_List_6{7, -1, 1, 0, 6, 6, nullptr};
constexpr T Float_Signed_List_9{7, -1, 1, 0, 9, 9, nullptr};
// The exclusive flag is set, so 0 itself is out of range while any ratio above it fits. Clearing
// the flag would admit a ratio of 0.
constexpr T Aspect_Ratios{6, 0, Inf, 1, 2, 2, nullptr};
constexpr T Decimal_Signed_List_8{6, -1, 1, 0, 8, 8, nullptr};
constexpr T Encoding_402{10, -Inf, Inf, 0, 0, 0, Encoding_4};
constexpr T Encoding_510{10, -Inf, Inf, 0, 0, 0, Encoding_5};
constexpr T Color_Space{10, -Inf, Inf, 0, 0, 0, Color_Spaces};
constexpr T Signal_Range{10, -Inf, Inf, 0, 0, 0, Signal_Ranges};
constexpr T Application_Type{10, -Inf, Inf, 0, 0, 0, Application_Types};

// The attribute is required, must be an integer and must equal the fixed text, so an element using
// this list needs level="0". The other lists of this group differ in the fixed number alone.
constexpr A Level_0[] = {{"level", 1, &Integer, "0"}, {nullptr, 0, nullptr, nullptr}};
constexpr A Level_1[] = {{"level", 1, &Integer, "1"}, {nullptr, 0, nullptr, nullptr}};
constexpr A Level_2[] = {{"level", 1, &Integer, "2"}, {nullptr, 0, nullptr, nullptr}};
constexpr A Level_3[] = {{"level", 1, &Integer, "3"}, {nullptr, 0, nullptr, nullptr}};
constexpr A Level_5[] = {{"level", 1, &Integer, "5"}, {nullptr, 0, nullptr, nullptr}};
constexpr A Level_6[] = {{"level", 1, &Integer, "6"}, {nullptr, 0, nullptr, nullptr}};
constexpr A Level_8[] = {{"level", 1, &Integer, "8"}, {nullptr, 0, nullptr, nullptr}};
constexpr A Level_9[] = {{"level", 1, &Integer, "9"}, {nullptr, 0, nullptr, nullptr}};
constexpr A Level_11[] = {{"level", 1, &Integer, "11"}, {nullptr, 0, nullptr, nullptr}};
constexpr A Level_254[] = {{"level", 1, &Integer, "254"}, {nullptr, 0, nullptr, nullptr}};

// Copied as the last entry of each element array. Arrays are linked by pointer without a count, so
// an array lacking this entry would be read past its end.
constexpr E End{nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 0};

// No rule that points here sets flag 2, so the children are expected in the order listed. Moving a
// line changes which documents pass.
constexpr E Revision[] = {
    {"DateTime", 1, 1, 0, &Date_Time, nullptr, nullptr, 0},
    {"Author", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"Software", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"SoftwareVersion", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"Comment", 0, 1, 0, &Text, nullptr, nullptr, 0},
    End,
};
// Minimum 0 with maximum 0 (unbounded) means any number of revisions, so a history without one is
// accepted.
constexpr E Revision_History[] = {
    {"Revision", 0, 0, 0, nullptr, Revision, nullptr, 0},
    End,
};
constexpr E Primaries[] = {
    {"Red", 1, 1, 0, &Chromaticity, nullptr, nullptr, 0},
    {"Green", 1, 1, 0, &Chromaticity, nullptr, nullptr, 0},
    {"Blue", 1, 1, 0, &Chromaticity, nullptr, nullptr, 0},
    End,
};
// The two Encoding rules have complementary masks, so exactly one applies to a document: "hlg" is
// refused under 4.0.2 and accepted under 5.1.0. The brightness values here are whole numbers with
// no upper limit, unlike the bounded decimals of Mastering_Display.
constexpr E Color_Encoding[] = {
    {"Primaries", 1, 1, 0, nullptr, Primaries, nullptr, 0},
    {"WhitePoint", 1, 1, 0, &Chromaticity, nullptr, nullptr, 0},
    {"PeakBrightness", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"MinimumBrightness", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"Encoding", 1, 1, 1, &Encoding_402, nullptr, nullptr, 0},
    {"Encoding", 1, 1, 2, &Encoding_510, nullptr, nullptr, 0},
    {"ColorSpace", 1, 1, 0, &Color_Space, nullptr, nullptr, 0},
    {"SignalRange", 1, 1, 0, &Signal_Range, nullptr, nullptr, 0},
    End,
};
// Child arrays are spelled Level6 and the matching attribute lists Level_6. An element rule takes
// the first in its Children field and the second in its Attributes field.
constexpr E Level6[] = {
    {"MaxCLL", 1, 1, 0, &Float_Non_Negative, nullptr, nullptr, 0},
    {"MaxFALL", 1, 1, 0, &Float_Non_Negative, nullptr, nullptr, 0},
    End,
};
// Both the mastering display and the target displays use this array, so a change affects both.
// ApplicationType is mandatory under 5.1.0 and has no rule under 4.0.2; EOTF is optional in both
// but has a separate value list for each.
constexpr E Mastering_Display[] = {
    {"ID", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"Name", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"Primaries", 1, 1, 0, nullptr, Primaries, nullptr, 0},
    {"WhitePoint", 1, 1, 0, &Chromaticity, nullptr, nullptr, 0},
    {"PeakBrightness", 1, 1, 0, &Peak_Brightness, nullptr, nullptr, 0},
    {"MinimumBrightness", 1, 1, 0, &Minimum_Brightness, nullptr, nullptr, 0},
    {"EOTF", 0, 1, 1, &Encoding_402, nullptr, nullptr, 0},
    {"EOTF", 0, 1, 2, &Encoding_510, nullptr, nullptr, 0},
    {"DiagonalSize", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"ApplicationType", 1, 1, 2, &Application_Type, nullptr, nullptr, 0},
    End,
};
// Exactly one mastering display comes first, followed by any number of target displays, including
// none.
constexpr E Global_Data[] = {
    {"MasteringDisplay", 1, 1, 0, nullptr, Mastering_Display, nullptr, 0},
    {"TargetDisplay", 0, 0, 0, nullptr, Mastering_Display, nullptr, 0},
    End,
};
// ExtensionProperties has flag 1, so its content is not examined and it needs neither a content
// type nor a child array.
constexpr E Level11[] = {
    {"ContentType", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"IntendedWhitePoint", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"ExtensionProperties", 0, 1, 0, nullptr, nullptr, nullptr, 1},
    End,
};
// CMVersion is a list of exactly two non-negative integers, so a single number does not satisfy
// it.
constexpr E Level254[] = {
    {"DMMode", 1, 1, 0, &Non_Negative_0_1, nullptr, nullptr, 0},
    {"DMVersion", 1, 1, 0, &Non_Negative_0_255, nullptr, nullptr, 0},
    {"CMVersion", 1, 1, 0, &Non_Negative_List_2, nullptr, nullptr, 0},
    End,
};
// At track level Level11 is mandatory for 5.1.0 and has no rule for 4.0.2. The level attribute on
// each of these elements must match the number its attribute list fixes.
constexpr E Track_Plugin_Node[] = {
    {"DVGlobalData", 1, 1, 0, nullptr, Global_Data, Level_0, 0},
    {"Level11", 1, 1, 2, nullptr, Level11, Level_11, 0},
    {"Level254", 1, 1, 0, nullptr, Level254, Level_254, 0},
    End,
};
constexpr E Record[] = {
    {"In", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"Duration", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    End,
};
constexpr E Level1[] = {
    {"ImageCharacter", 1, 1, 0, &Float_Unit_List_3, nullptr, nullptr, 0},
    End,
};
constexpr E Level2[] = {
    {"TID", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"Trim", 1, 1, 0, &Float_Signed_List_9, nullptr, nullptr, 0},
    End,
};
constexpr E Level3[] = {
    {"L1Offset", 1, 1, 0, &Float_Signed_List_3, nullptr, nullptr, 0},
    End,
};
constexpr E Level5[] = {
    {"AspectRatios", 1, 1, 0, &Aspect_Ratios, nullptr, nullptr, 0},
    End,
};
// All six children are mandatory once a Level8 element is present; none can be left out to mean a
// neutral value.
constexpr E Level8[] = {
    {"TID", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"L8Trim", 1, 1, 0, &Float_Signed_List_6, nullptr, nullptr, 0},
    {"MidContrastBias", 1, 1, 0, &Float_Signed_Unit, nullptr, nullptr, 0},
    {"HighlightClipping", 1, 1, 0, &Float_Signed_Unit, nullptr, nullptr, 0},
    {"SaturationVectorField", 1, 1, 0, &Float_Signed_List_6, nullptr, nullptr, 0},
    {"HueVectorField", 1, 1, 0, &Float_Signed_List_6, nullptr, nullptr, 0},
    End,
};
constexpr E Level9[] = {
    {"SourceColorModel", 1, 1, 0, &Non_Negative_255, nullptr, nullptr, 0},
    {"SourceColorPrimary", 1, 1, 0, &Decimal_Signed_List_8, nullptr, nullptr, 0},
    End,
};
// Level1 appears exactly once, Level2 and Level8 may repeat freely, and Level3, Level5 and Level9
// appear at most once. Shots and frames share this array.
constexpr E Dynamic_Data[] = {
    {"Level1", 1, 1, 0, nullptr, Level1, Level_1, 0},
    {"Level2", 0, 0, 0, nullptr, Level2, Level_2, 0},
    {"Level3", 0, 1, 0, nullptr, Level3, Level_3, 0},
    {"Level5", 0, 1, 0, nullptr, Level5, Level_5, 0},
    {"Level8", 0, 0, 0, nullptr, Level8, Level_8, 0},
    {"Level9", 0, 1, 0, nullptr, Level9, Level_9, 0},
    End,
};
// Here Level11 is optional and limited to 5.1.0, whereas the track's plugin node requires it for
// that version.
constexpr E Shot_Plugin_Node[] = {
    {"DVDynamicData", 1, 1, 0, nullptr, Dynamic_Data, nullptr, 0},
    {"Level11", 0, 1, 2, nullptr, Level11, Level_11, 0},
    End,
};
// A separate array from Shot_Plugin_Node because a frame's node has no rule for Level11.
constexpr E Frame_Plugin_Node[] = {
    {"DVDynamicData", 1, 1, 0, nullptr, Dynamic_Data, nullptr, 0},
    End,
};
constexpr E Frame[] = {
    {"EditOffset", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"PluginNode", 1, 1, 0, nullptr, Frame_Plugin_Node, nullptr, 0},
    End,
};
// Frame elements are optional and unbounded, and come after the shot's own PluginNode.
constexpr E Shot[] = {
    {"UniqueID", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"Record", 1, 1, 0, nullptr, Record, nullptr, 0},
    {"PluginNode", 1, 1, 0, nullptr, Shot_Plugin_Node, nullptr, 0},
    {"Frame", 0, 0, 0, nullptr, Frame, nullptr, 0},
    End,
};
// Three parents point here: Video, Global_Data_Root and the global data root table below. Video
// lets a Track repeat; the other two allow exactly one.
constexpr E Track[] = {
    {"TrackName", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"UniqueID", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"EditRate", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"ColorEncoding", 1, 1, 0, nullptr, Color_Encoding, nullptr, 0},
    {"Level6", 0, 1, 0, nullptr, Level6, Level_6, 0},
    {"PluginNode", 1, 1, 0, nullptr, Track_Plugin_Node, nullptr, 0},
    {"Shot", 0, 0, 0, nullptr, Shot, nullptr, 0},
    End,
};
constexpr E Video[] = {
    {"Track", 1, 0, 0, nullptr, Track, nullptr, 0},
    End,
};
// NumberVideoTracks is held to being a non-negative integer. A table rule sees one element at a
// time, so nothing here compares the number with the Track elements present.
constexpr E Output[] = {
    {"CompositionName", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"UniqueID", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"NumberVideoTracks", 1, 1, 0, &Non_Negative, nullptr, nullptr, 0},
    {"CanvasAspectRatio", 1, 1, 0, &Decimal, nullptr, nullptr, 0},
    {"ImageAspectRatio", 1, 1, 0, &Decimal, nullptr, nullptr, 0},
    {"Video", 1, 1, 0, nullptr, Video, nullptr, 0},
    End,
};
constexpr E Outputs[] = {
    {"Output", 1, 0, 0, nullptr, Output, nullptr, 0},
    End,
};
// The same rules as the DolbyVisionGlobalDataGSP table without Version, which the integrated
// document carries one level higher. A change to one list usually has to be made in the other.
constexpr E Global_Data_Root[] = {
    {"RevisionHistory", 0, 1, 0, nullptr, Revision_History, nullptr, 0},
    {"CompositionName", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"CanvasAspectRatio", 1, 1, 0, &Decimal, nullptr, nullptr, 0},
    {"ImageAspectRatio", 1, 1, 0, &Decimal, nullptr, nullptr, 0},
    {"Track", 1, 1, 0, nullptr, Track, nullptr, 0},
    {"ExtensionProperties", 0, 1, 0, nullptr, nullptr, nullptr, 1},
    End,
};
// The nested counterpart of the DolbyVisionFrameData table, again without Version. FrameNumber is
// a plain integer, so a negative number is within its range.
constexpr E Frame_Data_Root[] = {
    {"Shot", 1, 1, 0, nullptr, Shot, nullptr, 0},
    {"FrameNumber", 1, 1, 0, &Integer, nullptr, nullptr, 0},
    End,
};

} // namespace schema_v5

// A root table lists the children of the root element, not the root itself. A const array at
// namespace scope would be private to its source file; the extern declarations in the included
// header make these four visible elsewhere.
const DolbyVision_Schema_Element DolbyVision_Schema_V5_DolbyLabsMDF[] = {
    {"Version", 1, 1, 0, &schema_v5::Text, nullptr, nullptr, 0},
    {"RevisionHistory", 0, 1, 0, nullptr, schema_v5::Revision_History, nullptr, 0},
    {"Outputs", 1, 1, 0, nullptr, schema_v5::Outputs, nullptr, 0},
    {"ExtensionProperties", 0, 1, 0, nullptr, nullptr, nullptr, 1},
    schema_v5::End,
};
const DolbyVision_Schema_Element DolbyVision_Schema_V5_DolbyVisionGlobalDataGSP[] = {
    {"Version", 1, 1, 0, &schema_v5::Text, nullptr, nullptr, 0},
    {"RevisionHistory", 0, 1, 0, nullptr, schema_v5::Revision_History, nullptr, 0},
    {"CompositionName", 1, 1, 0, &schema_v5::Text, nullptr, nullptr, 0},
    {"CanvasAspectRatio", 1, 1, 0, &schema_v5::Decimal, nullptr, nullptr, 0},
    {"ImageAspectRatio", 1, 1, 0, &schema_v5::Decimal, nullptr, nullptr, 0},
    {"Track", 1, 1, 0, nullptr, schema_v5::Track, nullptr, 0},
    {"ExtensionProperties", 0, 1, 0, nullptr, nullptr, nullptr, 1},
    schema_v5::End,
};
const DolbyVision_Schema_Element DolbyVision_Schema_V5_DolbyVisionFrameData[] = {
    {"Version", 1, 1, 0, &schema_v5::Text, nullptr, nullptr, 0},
    {"Shot", 1, 1, 0, nullptr, schema_v5::Shot, nullptr, 0},
    {"FrameNumber", 1, 1, 0, &schema_v5::Integer, nullptr, nullptr, 0},
    schema_v5::End,
};
// Both parts are mandatory and ordered, global data before frame data, and the single Version
// ahead of them stands for both.
const DolbyVision_Schema_Element DolbyVision_Schema_V5_DolbyVisionIntegratedData[] = {
    {"Version", 1, 1, 0, &schema_v5::Text, nullptr, nullptr, 0},
    {"DolbyVisionGlobalData", 1, 1, 0, nullptr, schema_v5::Global_Data_Root, nullptr, 0},
    {"DolbyVisionFrameData", 1, 1, 0, nullptr, schema_v5::Frame_Data_Root, nullptr, 0},
    schema_v5::End,
};

} // namespace orbicle
