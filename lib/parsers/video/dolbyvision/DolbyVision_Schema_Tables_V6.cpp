// Schema rules of Dolby Vision metadata documents of version 6.0.0 (Track elements made of UniversalData and
// Channel elements). No rule carries a version mask. Arrays are defined leaves first; a shared child array is
// pointed to, not copied. Each array ends with a rule whose name is null. The rules that depend on a track's type
// or on the root are code (Check_Track_Types), not tables.
#include "parsers/video/dolbyvision/DolbyVision_Schema.h"

#include <limits>

namespace orbicle {

// Named, not anonymous: the folder's sources are also compiled as one unit.
namespace schema_v6 {

// Constant rule tables describe documents of version 6.0.0, in which tracks hold channels and each
// channel holds one kind of payload. Four root arrays lead to a track array, then to the shared
// Channel array, and from there to the payload rules. Value types and attribute lists are defined
// first because the element arrays take their addresses. Many names repeat those of the version 5
// tables, such as Text, End and Revision, and it is the enclosing namespace that keeps them apart.
constexpr double Inf = std::numeric_limits<double>::infinity();
// Used as an upper bound in place of Inf where infinity must be out of range: every finite double
// is at most this value, and positive infinity is above it.
constexpr double Max_Float = std::numeric_limits<double>::max();
// The largest unsigned 32-bit number, which a double holds exactly, so 4294967295 is in range and
// 4294967296 is not.
constexpr double Max_U32 = 4294967295.0;

using T = DolbyVision_Value_Type;
using E = DolbyVision_Schema_Element;
using A = DolbyVision_Schema_Attribute;

constexpr const char* Track_Type_Values[] = {"GlobalDolbyVision", "DynamicDolbyVision", nullptr};
constexpr const char* Color_Space_Values[] = {"rgb", "ycbcr_bt709", "ycbcr_bt2020", "ycbcr_native", "xyz", nullptr};
constexpr const char* Gamut_Values[] = {"bt709",  "p3d65",    "p3d60", "p3dci",
                                        "bt2020", "dolbywcg", "xyz",   "custom", nullptr};
constexpr const char* Transfer_Values[] = {"linear", "gamma", "bt1886", "dcigamma", "pq", "hlg", nullptr};
constexpr const char* Color_Range_Values[] = {"legal", "full", nullptr};
// These names match the element names in the Channel array one for one. A new channel kind needs
// an entry in both, or its type attribute or its payload will be refused.
constexpr const char* Channel_Type_Values[] = {
    "History", "MasteringDisplay", "CreationProfile", "SDRDefinition", "AnchorTarget", "CreativeEnvironment",
    "L0",      "L1",               "L2",              "L3",            "L4",           "L5",
    "L6",      "L8",               "L9",              "L10",           "L11",          "L11x",
    "L15",     "L16",              "L18",             "L254",          nullptr};

constexpr T Text{2, -Inf, Inf, 0, 0, 0, nullptr};
// For elements whose presence alone carries the information, or whose value sits in an attribute.
// Any text content breaks the rule.
constexpr T Empty{1, -Inf, Inf, 0, 0, 0, nullptr};
constexpr T Date_Time{8, -Inf, Inf, 0, 0, 0, nullptr};
constexpr T Uuid{9, -Inf, Inf, 0, 0, 0, nullptr};
constexpr T Boolean{5, -Inf, Inf, 0, 0, 0, nullptr};
constexpr T Integer{4, -Inf, Inf, 0, 0, 0, nullptr};
constexpr T Integer_0_15{4, 0, 15, 0, 0, 0, nullptr};
constexpr T Integer_0_255{4, 0, 255, 0, 0, 0, nullptr};
constexpr T Non_Negative{3, 0, Inf, 0, 0, 0, nullptr};
constexpr T Non_Negative_U32{3, 0, Max_U32, 0, 0, 0, nullptr};
constexpr T Non_Negative_U32_List_2{3, 0, Max_U32, 0, 2, 2, nullptr};
// One or two numbers, the sole integer list here whose length may vary. Three numbers, or none,
// break the rule.
constexpr T Non_Negative_U32_List_1_2{3, 0, Max_U32, 0, 1, 2, nullptr};
constexpr T Non_Negative_U32_List_4{3, 0, Max_U32, 0, 4, 4, nullptr};
constexpr T Non_Negative_U32_List_6{3, 0, Max_U32, 0, 6, 6, nullptr};
// What content is allowed depends on the element's name attribute, so there is no range or list
// length here. Each element rule that uses this type also points to Gamut_Name_Attributes, and a
// new one must do the same.
constexpr T Gamut{11, -Inf, Inf, 0, 0, 0, nullptr};
// Works like Gamut: the content is judged together with the name attribute, so this type is paired
// with Transfer_Name_Attributes wherever it is used.
constexpr T Transfer{12, -Inf, Inf, 0, 0, 0, nullptr};
// Exactly two finite, non-negative floats. Each number is ranged by itself; the type cannot
// express which of the two should be larger.
constexpr T Luminance{7, 0, Max_Float, 0, 2, 2, nullptr};
constexpr T Float_Unit{7, 0, 1, 0, 0, 0, nullptr};
constexpr T Float_Unit_List_2{7, 0, 1, 0, 2, 2, nullptr};
constexpr T Float_Unit_List_3{7, 0, 1, 0, 3, 3, nullptr};
constexpr T Float_Unit_List_4{7, 0, 1, 0, 4, 4, nullptr};
// Between one and seven floats, each from 0 to 1.
constexpr T Float_Unit_List_1_7{7, 0, 1, 0, 1, 7, nullptr};
constexpr T Float_Signed_List_3{7, -1, 1, 0, 3, 3, nullptr};
constexpr T Float_Signed_List_4{7, -1, 1, 0, 4, 4, nullptr};
constexpr T Float_Signed_List_6{7, -1, 1, 0, 6, 6, nullptr};
constexpr T Float_Signed_List_8{7, -1, 1, 0, 8, 8, nullptr};
constexpr T Float_Signed_List_10{7, -1, 1, 0, 10, 10, nullptr};
constexpr T Float_List_3{7, -Inf, Max_Float, 0, 3, 3, nullptr};
constexpr T Integer_0_15_List_2{4, 0, 15, 0, 2, 2, nullptr};
constexpr T Track_Type{10, -Inf, Inf, 0, 0, 0, Track_Type_Values};
constexpr T Color_Space_Name{10, -Inf, Inf, 0, 0, 0, Color_Space_Values};
// Checks the name attribute against the fixed list, whereas Gamut checks the element's content.
// Swapping the two in a rule would compile, since both have the same C++ type.
constexpr T Gamut_Name{10, -Inf, Inf, 0, 0, 0, Gamut_Values};
constexpr T Transfer_Name{10, -Inf, Inf, 0, 0, 0, Transfer_Values};
constexpr T Color_Range_Name{10, -Inf, Inf, 0, 0, 0, Color_Range_Values};
constexpr T Channel_Type{10, -Inf, Inf, 0, 0, 0, Channel_Type_Values};

// Ends an attribute list as End ends an element array; a list without it would be read beyond its
// last entry.
constexpr A No_Attribute{nullptr, 0, nullptr, nullptr};
// A track must state its type and uuid, while its name is optional. None of the attributes in
// these tables has a fixed value, so the last field is null throughout.
constexpr A Track_Attributes[] = {
    {"type", 1, &Track_Type, nullptr}, {"name", 0, &Text, nullptr}, {"uuid", 1, &Uuid, nullptr}, No_Attribute};
constexpr A Frame_Range[] = {{"f", 0, &Non_Negative_U32_List_1_2, nullptr}, No_Attribute};
// The extra attribute is optional, so a payload that satisfies Frame_Range also satisfies this
// list. The same holds for Frame_Range_Frc.
constexpr A Frame_Range_Reference_Mode[] = {
    {"f", 0, &Non_Negative_U32_List_1_2, nullptr}, {"useInReferenceMode", 0, &Boolean, nullptr}, No_Attribute};
constexpr A Frame_Range_Frc[] = {
    {"f", 0, &Non_Negative_U32_List_1_2, nullptr}, {"frc", 0, &Boolean, nullptr}, No_Attribute};
// Here the extra attribute is required and must lie from 0 to 15, so a payload using this list
// fails if it carries nothing but the frame range.
constexpr A Frame_Range_Revision[] = {
    {"f", 0, &Non_Negative_U32_List_1_2, nullptr}, {"revision", 1, &Integer_0_15, nullptr}, No_Attribute};
constexpr A Gamut_Name_Attributes[] = {{"name", 1, &Gamut_Name, nullptr}, No_Attribute};
constexpr A Transfer_Name_Attributes[] = {{"name", 1, &Transfer_Name, nullptr}, No_Attribute};
constexpr A Color_Space_Attributes[] = {{"name", 1, &Color_Space_Name, nullptr}, No_Attribute};
constexpr A Color_Range_Attributes[] = {{"name", 1, &Color_Range_Name, nullptr}, No_Attribute};
// Unlike a track, a channel must have a name as well as a type.
constexpr A Channel_Attributes[] = {{"type", 1, &Channel_Type, nullptr}, {"name", 1, &Text, nullptr}, No_Attribute};
// The three target lists differ on purpose in strictness: this one requires an unsigned 32-bit
// number, Integer_Target requires any integer, negative ones included, and Optional_Target may be
// absent but must lie from 0 to 255 when given.
constexpr A Trim_Target[] = {{"t", 1, &Non_Negative_U32, nullptr}, No_Attribute};
constexpr A Integer_Target[] = {{"t", 1, &Integer, nullptr}, No_Attribute};
constexpr A Optional_Target[] = {{"t", 0, &Integer_0_255, nullptr}, No_Attribute};

constexpr E End{nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 0};

// ColorSpace and ColorRange are empty elements that carry their value in the name attribute. Gamut
// and Transfer have the attribute and also allow content that depends on it.
constexpr E Color_Encoding[] = {
    {"ColorSpace", 1, 1, 0, &Empty, nullptr, Color_Space_Attributes, 0},
    {"Gamut", 1, 1, 0, &Gamut, nullptr, Gamut_Name_Attributes, 0},
    {"Transfer", 1, 1, 0, &Transfer, nullptr, Transfer_Name_Attributes, 0},
    {"ColorRange", 1, 1, 0, &Empty, nullptr, Color_Range_Attributes, 0},
    End,
};
// The list itself is optional in Universal_Data, but once present it needs at least one entry, and
// each entry is a pair of numbers.
constexpr E Shot_List[] = {
    {"Shot", 1, 0, 0, &Non_Negative_U32_List_2, nullptr, nullptr, 0},
    End,
};
constexpr E Scene_List[] = {
    {"Scene", 1, 0, 0, &Non_Negative_U32_List_2, nullptr, nullptr, 0},
    End,
};
// Each child is optional, so an empty UniversalData element passes. The two track references are
// checked for UUID form; nothing in these rules looks for a track with that uuid.
constexpr E Universal_Data[] = {
    {"ColorEncoding", 0, 1, 0, nullptr, Color_Encoding, nullptr, 0},
    {"FrameRate", 0, 1, 0, &Non_Negative_U32_List_2, nullptr, nullptr, 0},
    {"DefaultEncodingTrack", 0, 1, 0, &Uuid, nullptr, nullptr, 0},
    {"DefaultContentMappingTrack", 0, 1, 0, &Uuid, nullptr, nullptr, 0},
    {"EncoderCompatible", 0, 1, 0, &Text, nullptr, nullptr, 0},
    {"CMOfflineCompatible", 0, 1, 0, &Text, nullptr, nullptr, 0},
    {"ShotList", 0, 1, 0, nullptr, Shot_List, nullptr, 0},
    {"SceneList", 0, 1, 0, nullptr, Scene_List, nullptr, 0},
    End,
};
constexpr E Revision[] = {
    {"DateTime", 1, 1, 0, &Date_Time, nullptr, nullptr, 0},
    {"Author", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"Software", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"Version", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"Comment", 0, 1, 0, &Text, nullptr, nullptr, 0},
    End,
};
// At least one revision is required, where the version 5 tables accept a history without any.
constexpr E History[] = {
    {"Revision", 1, 0, 0, nullptr, Revision, nullptr, 0},
    End,
};
constexpr E Mastering_Display[] = {
    {"Name", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"Gamut", 1, 1, 0, &Gamut, nullptr, Gamut_Name_Attributes, 0},
    {"Luminance", 1, 1, 0, &Luminance, nullptr, nullptr, 0},
    End,
};
// After the two mandatory names, each child is an optional empty element that works as a switch:
// present means set, absent means not set. They must still come in the listed order.
constexpr E Creation_Profile[] = {
    {"Name", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"VariantName", 1, 1, 0, &Text, nullptr, nullptr, 0},
    {"BackwardCompatible", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    {"RestrictLift", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    {"ConstrainLiftGain", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    {"ConstrainMidtoneOffset", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    {"PermitToneDetail", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    {"PermitCM4Secondaries", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    {"FilterCM4Secondaries", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    {"PermitCM29Preview", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    {"HDRGamutMatch", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    End,
};
// Nothing is mandatory here, whereas Anchor_Target below insists on ID, Gamut and Luminance.
constexpr E Sdr_Definition[] = {
    {"ID", 0, 1, 0, &Non_Negative_U32, nullptr, nullptr, 0},
    {"Gamut", 0, 1, 0, &Gamut, nullptr, Gamut_Name_Attributes, 0},
    {"Luminance", 0, 1, 0, &Luminance, nullptr, nullptr, 0},
    {"Transfer", 0, 1, 0, &Transfer, nullptr, Transfer_Name_Attributes, 0},
    {"SDRDerivationNotAllowed", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    End,
};
constexpr E Anchor_Target[] = {
    {"ID", 1, 1, 0, &Non_Negative_U32, nullptr, nullptr, 0},
    {"Gamut", 1, 1, 0, &Gamut, nullptr, Gamut_Name_Attributes, 0},
    {"Luminance", 1, 1, 0, &Luminance, nullptr, nullptr, 0},
    {"AllowSDROutput", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    {"AnchorTrimsOnSDRDisplay", 0, 1, 0, &Empty, nullptr, nullptr, 0},
    End,
};
constexpr E Creative_Environment[] = {
    {"SurroundLuminancePQ", 0, 1, 0, &Float_Unit, nullptr, nullptr, 0},
    {"StepOutOfBlackPQ", 0, 1, 0, &Float_Unit, nullptr, nullptr, 0},
    End,
};
constexpr E L0[] = {
    {"Gamut", 1, 1, 0, &Gamut, nullptr, Gamut_Name_Attributes, 0},
    {"Luminance", 1, 1, 0, &Luminance, nullptr, nullptr, 0},
    End,
};
// At least one Trim of exactly six values, each with its required target attribute. The version 5
// rule of the same purpose takes nine values, so the two types cannot be exchanged.
constexpr E L2[] = {
    {"Trim", 1, 0, 0, &Float_Signed_List_6, nullptr, Trim_Target, 0},
    End,
};
// The L8 rule in Channel sets flag 2, so these three kinds may be mixed in any order. At least one
// Trim is still needed; the other two may be absent.
constexpr E L8[] = {
    {"Trim", 1, 0, 0, &Float_Signed_List_8, nullptr, Trim_Target, 0},
    {"SaturationGain", 0, 0, 0, &Float_Signed_List_6, nullptr, Integer_Target, 0},
    {"HueShift", 0, 0, 0, &Float_Signed_List_6, nullptr, Integer_Target, 0},
    End,
};
constexpr E L9[] = {
    {"Gamut", 1, 1, 0, &Gamut, nullptr, Gamut_Name_Attributes, 0},
    End,
};
constexpr E L10_Target[] = {
    {"ID", 1, 1, 0, &Non_Negative_U32, nullptr, nullptr, 0},
    {"Gamut", 1, 1, 0, &Gamut, nullptr, Gamut_Name_Attributes, 0},
    {"Luminance", 1, 1, 0, &Luminance, nullptr, nullptr, 0},
    {"Transfer", 0, 1, 0, &Transfer, nullptr, Transfer_Name_Attributes, 0},
    End,
};
// Targets are unbounded, but an L10 element without any is refused.
constexpr E L10[] = {
    {"Target", 1, 0, 0, nullptr, L10_Target, nullptr, 0},
    End,
};
constexpr E L15[] = {
    {"Params", 1, 1, 0, &Float_Signed_List_10, nullptr, nullptr, 0},
    {"Pyramid", 0, 1, 0, &Float_Unit_List_1_7, nullptr, nullptr, 0},
    End,
};
// Params may repeat here and carries an optional target, while L15 takes a single Params of ten
// values with no attribute.
constexpr E L16[] = {
    {"Params", 1, 0, 0, &Float_Signed_List_4, nullptr, Optional_Target, 0},
    {"Pyramid", 0, 1, 0, &Float_Unit_List_1_7, nullptr, nullptr, 0},
    End,
};
// Each rule has minimum 0 and no maximum, because the limit to one kind per channel comes from the
// choice flag on the Channel rule, not from these counts. Payloads that are a plain list of
// numbers, such as L1, set a content type; structured ones, such as L2, point to a child array.
constexpr E Channel[] = {
    {"History", 0, 0, 0, nullptr, History, Frame_Range, 0},
    {"MasteringDisplay", 0, 0, 0, nullptr, Mastering_Display, Frame_Range, 0},
    {"CreationProfile", 0, 0, 0, nullptr, Creation_Profile, Frame_Range, 0},
    {"SDRDefinition", 0, 0, 0, nullptr, Sdr_Definition, Frame_Range, 0},
    {"AnchorTarget", 0, 0, 0, nullptr, Anchor_Target, Frame_Range, 0},
    {"CreativeEnvironment", 0, 0, 0, nullptr, Creative_Environment, Frame_Range, 0},
    {"L0", 0, 0, 0, nullptr, L0, Frame_Range, 0},
    {"L1", 0, 0, 0, &Float_Unit_List_3, nullptr, Frame_Range, 0},
    {"L2", 0, 0, 0, nullptr, L2, Frame_Range, 0},
    {"L3", 0, 0, 0, &Float_Signed_List_3, nullptr, Frame_Range, 0},
    {"L4", 0, 0, 0, &Float_Unit_List_2, nullptr, Frame_Range, 0},
    {"L5", 0, 0, 0, &Non_Negative_U32_List_6, nullptr, Frame_Range, 0},
    {"L6", 0, 0, 0, &Luminance, nullptr, Frame_Range, 0},
    {"L8", 0, 0, 0, nullptr, L8, Frame_Range, 2},
    {"L9", 0, 0, 0, nullptr, L9, Frame_Range, 0},
    {"L10", 0, 0, 0, nullptr, L10, Frame_Range, 0},
    {"L11", 0, 0, 0, &Integer_0_15_List_2, nullptr, Frame_Range_Reference_Mode, 0},
    {"L11x", 0, 0, 0, &Float_List_3, nullptr, Frame_Range_Frc, 0},
    {"L15", 0, 0, 0, nullptr, L15, Frame_Range_Revision, 0},
    {"L16", 0, 0, 0, nullptr, L16, Frame_Range_Revision, 0},
    {"L18", 0, 0, 0, &Float_Unit_List_4, nullptr, Frame_Range_Revision, 0},
    {"L254", 0, 0, 0, &Non_Negative_U32_List_4, nullptr, Frame_Range, 0},
    End,
};
// Flag 4 makes the entries of the Channel array alternatives instead of a sequence. Without it,
// one channel could hold several kinds of payload in the listed order.
constexpr E Track[] = {
    {"UniversalData", 1, 1, 0, nullptr, Universal_Data, nullptr, 0},
    {"Channel", 1, 0, 0, nullptr, Channel, Channel_Attributes, 4},
    End,
};
// Used by the frame data root alone. It leaves out UniversalData, so that element is not accepted
// there, while the channels follow the same shared rules.
constexpr E Frame_Data_Track[] = {
    {"Channel", 1, 0, 0, nullptr, Channel, Channel_Attributes, 4},
    End,
};

} // namespace schema_v6

// Version is checked as text only at this level. At least one Track is required, with no upper
// limit, and ExtensionProperties is accepted once without a look inside.
const DolbyVision_Schema_Element DolbyVision_Schema_V6_DolbyLabsMDF[] = {
    {"Version", 1, 1, 0, &schema_v6::Text, nullptr, nullptr, 0},
    {"Track", 1, 0, 0, nullptr, schema_v6::Track, schema_v6::Track_Attributes, 0},
    {"ExtensionProperties", 0, 1, 0, nullptr, nullptr, nullptr, 1},
    schema_v6::End,
};
// Currently the same rules as the DolbyLabsMDF table, held in an array of its own, so a rule meant
// for both roots has to be changed twice.
const DolbyVision_Schema_Element DolbyVision_Schema_V6_DolbyVisionGlobalDataGSP[] = {
    {"Version", 1, 1, 0, &schema_v6::Text, nullptr, nullptr, 0},
    {"Track", 1, 0, 0, nullptr, schema_v6::Track, schema_v6::Track_Attributes, 0},
    {"ExtensionProperties", 0, 1, 0, nullptr, nullptr, nullptr, 1},
    schema_v6::End,
};
// FrameNumber follows the tracks and may not be negative, whereas version 5 allows any integer
// there. It has no 32-bit limit, because it uses Non_Negative and not Non_Negative_U32.
const DolbyVision_Schema_Element DolbyVision_Schema_V6_DolbyVisionFrameData[] = {
    {"Version", 1, 1, 0, &schema_v6::Text, nullptr, nullptr, 0},
    {"Track", 1, 0, 0, nullptr, schema_v6::Frame_Data_Track, schema_v6::Track_Attributes, 0},
    {"FrameNumber", 1, 1, 0, &schema_v6::Non_Negative, nullptr, nullptr, 0},
    {"ExtensionProperties", 0, 1, 0, nullptr, nullptr, nullptr, 1},
    schema_v6::End,
};
// Differs from the frame data root in one pointer: its tracks use the full Track array, so each
// needs UniversalData.
const DolbyVision_Schema_Element DolbyVision_Schema_V6_DolbyVisionIntegratedData[] = {
    {"Version", 1, 1, 0, &schema_v6::Text, nullptr, nullptr, 0},
    {"Track", 1, 0, 0, nullptr, schema_v6::Track, schema_v6::Track_Attributes, 0},
    {"FrameNumber", 1, 1, 0, &schema_v6::Non_Negative, nullptr, nullptr, 0},
    {"ExtensionProperties", 0, 1, 0, nullptr, nullptr, nullptr, 1},
    schema_v6::End,
};

} // namespace orbicle
