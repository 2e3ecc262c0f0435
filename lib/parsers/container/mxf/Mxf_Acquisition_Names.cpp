// Field names of the acquisition metadata tags (lens unit, camera unit and the camera maker's user-defined set)
// and the texts of the enumerated values the camera sets record.
#include "parsers/container/mxf/File_Mxf.h"

#include <cinttypes>
#include <cstdio>

namespace orbicle {

namespace {

// Turns tag numbers, label values and small codes into display text by looking them up in constant
// tables. The tables are scanned from the top, so the first matching row wins. A tag lookup
// reports a miss as null, which lets the caller try a second table before printing the tag in
// hexadecimal. Label and code lookups print the value itself when it has no text, so an unknown
// value still shows up in the result.
struct Tag_Name {
    std::uint16_t Tag;
    const char* Name;
};

// Lookup is a linear scan, so rows need no particular order, but a repeated tag would hide the
// later row.
constexpr Tag_Name Standard_Tag_Names[] = {
    {0x3210, "TransferCharacteristics"},
    {0x3219, "ColorPrimaries"},
    {0x321A, "MatrixCoefficients"},
    {0x8000, "IrisFNumber"},
    {0x8001, "FocusPositionFromImagePlane"},
    {0x8002, "FocusPositionFromFrontLensVertex"},
    {0x8003, "MacroSetting"},
    {0x8004, "LensZoom35mmStillCameraEquivalent"},
    {0x8005, "LensZoomActualFocalLength"},
    {0x8006, "OpticalExtenderMagnification"},
    {0x8007, "LensAttributes"},
    {0x8008, "IrisTNumber"},
    {0x8009, "IrisRingPosition"},
    {0x800A, "FocusRingPosition"},
    {0x800B, "ZoomRingPosition"},
    {0x8100, "AutoExposureMode"},
    {0x8101, "AutoFocusSensingAreaSetting"},
    {0x8102, "ColorCorrectionFilterWheelSetting"},
    {0x8103, "NeutralDensityFilterWheelSetting"},
    {0x8104, "ImageSensorDimensionEffectiveWidth"},
    {0x8105, "ImageSensorDimensionEffectiveHeight"},
    {0x8106, "CaptureFrameRate"},
    {0x8107, "ImageSensorReadoutMode"},
    {0x8108, "ShutterSpeed_Angle"},
    {0x8109, "ShutterSpeed_Time"},
    {0x810A, "CameraMasterGainAdjustment"},
    {0x810B, "ISOSensitivity"},
    {0x810C, "ElectricalExtenderMagnification"},
    {0x810D, "AutoWhiteBalanceMode"},
    {0x810E, "WhiteBalance"},
    {0x810F, "CameraMasterBlackLevel"},
    {0x8110, "CameraKneePoint"},
    {0x8111, "CameraKneeSlope"},
    {0x8112, "CameraLuminanceDynamicRange"},
    {0x8113, "CameraSettingFileURI"},
    {0x8114, "CameraAttributes"},
    {0x8115, "ExposureIndexofPhotoMeter"},
    {0x8116, "GammaForCDL"},
    {0x8117, "ASC_CDL_V12"},
    {0x8118, "ColorMatrix"},
};

// The camera maker's tags: named only when its metadata was recognised in the file. E108h, E10Ah and E201h have
// no name (the lens values of E201h are named where they are decoded).
constexpr Tag_Name Maker_Tag_Names[] = {
    {0xE101, "EffectiveMarkerCoverage"},
    {0xE102, "EffectiveMarkerAspectRatio"},
    {0xE103, "CameraProcessDiscriminationCode"},
    {0xE104, "RotaryShutterMode"},
    {0xE105, "RawBlackCodeValue"},
    {0xE106, "RawGrayCodeValue"},
    {0xE107, "RawWhiteCodeValue"},
    {0xE109, "MonitoringDescriptions"},
    {0xE10B, "MonitoringBaseCurve"},
    {0xE202, "CookeProtocol_UserMetadata"},
    {0xE203, "CookeProtocol_CalibrationType"},
};

// Only the low half of a label is kept and compared, so two labels that differ just in their first
// eight bytes get the same text.
struct Label_Text {
    std::uint64_t Low; // label bytes 9-16
    const char* Text;
};

constexpr Label_Text Exposure_Modes[] = {
    {0x0510010101010000, "Manual"},
    {0x0510010101020000, "Full Auto"},
    {0x0510010101030000, "Gain Priority Auto"},
    {0x0510010101040000, "Iris Priority Auto"},
    {0x0510010101050000, "Shutter Priority Auto"},
};

constexpr Label_Text Gammas[] = {
    {0x0E06040101010508, "S-Log2"},
};

// N is deduced from the array, so adding a row needs no count to be updated. Null means that no
// row has the tag.
template <std::size_t N> const char* Find_Tag(const Tag_Name (&rows)[N], std::uint16_t tag) {
    for (const Tag_Name& row : rows)
        if (row.Tag == tag) return row.Name;
    return nullptr;
}

template <std::size_t N> std::string Label_Text_Of(const Label_Text (&rows)[N], const vosk::Unsigned128& label) {
    for (const Label_Text& row : rows)
        if (row.Low == label.Low) return row.Text;
    // Sixteen hexadecimal digits and the terminating null. The zero padding keeps leading zeros: a
    // Low of 0510010101060000h, which has no row in Exposure_Modes, comes out as
    // "0510010101060000".
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIX64, label.Low);
    return text;
}

// The text of a code among names indexed from 0, else the code in decimal.
template <std::size_t N> std::string Code_Text(const char* const (&names)[N], std::uint8_t code) {
    // The bound check also guards the array access: with five names, code 4 gives the last one and
    // code 5 gives "5".
    if (code < N) return names[code];
    return std::to_string(code);
}

} // namespace

std::string Get_Acquisition_Field_Name(std::uint16_t tag, bool maker) {
    // The maker's table is asked first and the standard table fills in on a miss, so 8000h is
    // "IrisFNumber" whether maker is set or not. E101h is named only with maker set; otherwise it
    // falls through to the hexadecimal text "E101".
    const char* name = maker ? Find_Tag(Maker_Tag_Names, tag) : nullptr;
    if (!name) name = Find_Tag(Standard_Tag_Names, tag);
    if (name) return name;
    // A 16-bit tag needs at most four digits plus the null. The number isn't padded, so a tag
    // below 1000h gives a shorter text.
    char text[5];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(tag));
    return text;
}

std::string Get_Acquisition_ExposureMode_Name(const vosk::Unsigned128& label) {
    return Label_Text_Of(Exposure_Modes, label);
}

std::string Get_Acquisition_Gamma_Name(const vosk::Unsigned128& label) {
    return Label_Text_Of(Gammas, label);
}

std::string Get_Acquisition_AutoFocusArea_Name(std::uint8_t code) {
    // The position in the array is the code, so names must not be reordered and a new one belongs
    // at the end.
    static const char* const names[] = {"Manual", "Center Sensitive Auto", "Full Screen Sensing Auto",
                                        "Multi Spot Sensing Auto", "Single Spot Sensing Auto"};
    return Code_Text(names, code);
}

std::string Get_Acquisition_ColorCorrectionFilter_Name(std::uint8_t code) {
    // Indexed by code, not sorted by temperature: 6300 K is code 3 and 5600 K is code 4.
    static const char* const names[] = {"Cross effect", "Color Compensation 3200 K", "Color Compensation 4300 K",
                                        "Color Compensation 6300 K", "Color Compensation 5600 K"};
    return Code_Text(names, code);
}

std::string Get_Acquisition_GammaForCDL_Name(std::uint8_t code) {
    // Must come before the lookup, which would return the text "255"; here the result is an empty
    // string instead.
    if (code == 255) return std::string();
    static const char* const names[] = {"Same as Capture Gamma", "Linear", "S-Log", "Cine-Log"};
    return Code_Text(names, code);
}

} // namespace orbicle
