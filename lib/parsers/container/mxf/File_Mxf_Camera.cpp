// Camera-maker metadata of ARRI cameras: the camera metadata set with its little-endian binary camera header, its
// video (look) parameters and its look elements; the clip sets of the private 0E.17 family; the descriptive
// framework and the descriptive sets that carry JSON documents. The values are kept by field name for the camera
// metadata finishing.
#include "parsers/shared/Camera_Look_Names.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <string>

namespace orbicle {

namespace {

// Label low halves (bytes 8-15) of the camera metadata set's items.
constexpr std::uint64_t Low_Arri_Header = 0x0F01040101010100;
constexpr std::uint64_t Low_Arri_Video_Parameters = 0x0F01050204010100;
constexpr std::uint64_t Low_Arri_Look = 0x0F01050203010100; // the last byte is the look index

// The binary camera header: at least this size, and its signature "ARRI" 12 34 56 78.
constexpr std::uint64_t Arri_Header_Minimum = 4096;
// Eight bytes count; the terminating zero of the literal does not, which is why the comparison
// builds its string with an explicit length.
constexpr char Arri_Header_Signature[] = "ARRI\x12\x34\x56\x78";

// The video parameters of version 2 hold 19 floats after their 8-byte head.
constexpr std::uint16_t Arri_Video_Parameters_Version = 2;
// 19 floats of 4 bytes. It is checked once before the loop, so the loop needs no check per value.
constexpr std::uint64_t Arri_Video_Parameters_Bytes = 76;

constexpr std::uint64_t Low_Arri_Dm_Framework_Sets = 0x0E1701020F010000;
constexpr std::uint64_t Low_Arri_Dm_Name = 0x0E17010210010000;
constexpr std::uint64_t Low_Arri_Dm_Mime_Type = 0x0E17010210020000;
constexpr std::uint64_t Low_Arri_Dm_Json = 0x0E17010210030000;
constexpr std::uint64_t Low_Arri_Dm_Schema = 0x0E17010210040000;

// Clip sets whose values describe colour spaces and look-up tables, kept per object.
constexpr std::uint64_t Low_Arri_Lut_Set = 0x0E17010208000000;
constexpr std::uint64_t Low_Arri_ColorSpace_Set = 0x0E17010209000000;

// Rows have to be listed by ascending offset: Parse_Arri_Header only moves forward and passes over
// a row that starts before its read position. The focus unit row also has to precede the two focus
// limits, which depend on it.
struct Header_Row {
    std::uint16_t Offset;
    // In bytes. It serves the fit check and the length of texts, and tells the two-byte from the
    // four-byte form of type 4; other types read a fixed width that must agree with it.
    std::uint16_t Size;
    // Selects the case in Read_Arri_Header_Field; 0 is printable text. The numbering is separate
    // from that of Clip_Row.
    std::uint8_t Type;
    const char* Field;
};

// The camera header's fields: offset from the value start, size, value type, field name.
constexpr Header_Row Header_Rows[] = {
    {60, 2, 1, "AcquisitionRect_Width"},
    {64, 2, 1, "AcquisitionRect_Height"},
    {76, 2, 2, "AcquisitionRect_Left"},
    {78, 2, 2, "AcquisitionRect_Top"},
    {92, 2, 1, "WhiteBalance_FirstFrame"},
    {96, 4, 9, "WhiteBalanceTint_FirstFrame"},
    {112, 4, 11, "WhiteBalanceApplied"},
    {116, 4, 3, "ExposureIndex"},
    {196, 4, 8, "LensSqueezeFactor"},
    {200, 4, 13, "ImageReversal"},
    {204, 32, 0, "LookFilename"},
    {252, 4, 10, "CdlSaturation"},
    {256, 4, 10, "CdlSlope_R"},
    {260, 4, 10, "CdlSlope_G"},
    {264, 4, 10, "CdlSlope_B"},
    {268, 4, 10, "CdlOffset_R"},
    {272, 4, 10, "CdlOffset_G"},
    {276, 4, 10, "CdlOffset_B"},
    {280, 4, 10, "CdlPower_R"},
    {284, 4, 10, "CdlPower_G"},
    {288, 4, 10, "CdlPower_B"},
    {368, 4, 3, "CameraSerialNumber"},
    {372, 4, 7, "CameraId"},
    {376, 4, 0, "CameraIndex"},
    {396, 4, 6, "ShutterSpeed_Time_FirstFrame"},
    {400, 4, 5, "ShutterSpeed_Angle_FirstFrame"},
    {416, 4, 4, "CaptureFrameRate_FirstFrame"},
    {584, 32, 0, "MediumSerialNumber"},
    {676, 32, 0, "MediumType"},
    {736, 24, 0, "CameraSoftwarePackageName"},
    {760, 20, 0, "CameraModel"},
    {884, 4, 14, "LensLimitsFocusUnits"},
    {896, 4, 3, "LensSerialNumber"},
    {906, 2, 4, "NdFilterDensity_FirstFrame"},
    {920, 32, 0, "LensModel"},
    {964, 2, 15, "LensLimitsFocus_Min"},
    {966, 2, 15, "LensLimitsFocus_Max"},
    {1272, 8, 0, "ReelName"},
    {1280, 16, 0, "Scene"},
    {1304, 32, 0, "Director"},
    {1336, 32, 0, "Cinematographer"},
    {1368, 32, 0, "Production"},
    {1400, 32, 0, "ProductionCompany"},
    {1432, 256, 0, "UserInfo"},
    {1688, 64, 0, "ClipName"},
    {2128, 64, 0, "FramelineFilename"},
    {2192, 44, 16, "FramelineRect_0"},
    {2240, 44, 16, "FramelineRect_1"},
    {2288, 44, 16, "FramelineRect_2"},
    {2524, 4, 8, "NoiseReductionStrength"},
    {2528, 1, 12, "TemporalProcessingApplied"},
};

// Ties a label to the way its value is read and to the property that receives it. Two rows may
// share a property; the store then keeps whichever value arrives first.
struct Clip_Row {
    std::uint64_t Low;
    // Selects the case in Parse_ArriClipSet_Tag. The numbers differ in meaning from the header's:
    // 0 is a yes/no flag here and a text there.
    std::uint8_t Type;
    // Used by types 3 and 4, the floating-point ones; the other types ignore it.
    std::uint8_t Decimals;
    const char* Property;
};

// The clip sets' items, by the low half of their label (BlackLevelOffset and MaxSampleValue have two labels).
constexpr Clip_Row Clip_Rows[] = {
    {0x0E17010101010000, 6, 0, "ChecksumType"},
    {0x0E17010101040000, 2, 0, "BlackLevelOffset"},
    {0x0E17010101050000, 2, 0, "MaxSampleValue"},
    {0x0E17010301030000, 2, 0, "BlackLevelOffset"},
    {0x0E17010301040000, 2, 0, "MaxSampleValue"},
    {0x0E17010301050000, 2, 0, "BaseImageStoredSize_Width"},
    {0x0E17010301060000, 2, 0, "BaseImageStoredSize_Height"},
    {0x0E17010301070000, 2, 0, "BaseImageSampledSize_Width"},
    {0x0E17010301080000, 2, 0, "BaseImageSampledSize_Height"},
    {0x0E17010301090000, 2, 0, "BaseImageSampledSize_Left"},
    {0x0E170103010A0000, 2, 0, "BaseImageSampledSize_Top"},
    {0x0E17010201010000, 6, 0, "ImageProcessingModel"},
    {0x0E17010201020000, 6, 0, "ColorimetricDataSetIdentifier"},
    {0x0E17010201030000, 0, 0, "ImageReversal_Vertical"},
    {0x0E17010201040000, 0, 0, "ImageReversal_Horizontal"},
    {0x0E17010201050000, 5, 0, "ImageProcessingVersion"},
    {0x0E17010201060000, 5, 0, "MinimumRequiredImageProcessingVersion"},
    {0x0E17010201070000, 7, 0, "ImageProcessingModelParameterTables"},
    {0x0E17010202010000, 0, 0, "TextureApplied"},
    {0x0E17010202020000, 0, 0, "TemporalProcessingApplied"},
    {0x0E17010202030000, 0, 0, "BurstDenoise"},
    {0x0E17010204020000, 5, 0, "TextureFilename"},
    {0x0E17010205010000, 3, 2, "SensorDimensions_Width"},
    {0x0E17010205020000, 3, 2, "SensorDimensions_Height"},
    {0x0E17010206010000, 1, 0, "AcquisitionRect_Top"},
    {0x0E17010206020000, 1, 0, "AcquisitionRect_Left"},
    {0x0E17010206030000, 1, 0, "AcquisitionRect_Width"},
    {0x0E17010206040000, 1, 0, "AcquisitionRect_Height"},
    {0x0E17010207010000, 5, 0, "SensorName"},
    {0x0E17010207020000, 3, 3, "SensorPixelPitch"},
    {0x0E1701020A010000, 0, 0, "WhiteBalanceApplied"},
    {0x0E1701020A030000, 0, 0, "LookApplied"},
    {0x0E1701020A050000, 0, 0, "LookModified"},
    {0x0E1701020A060000, 4, 6, "CdlSlope"},
    {0x0E1701020A070000, 4, 6, "CdlOffset"},
    {0x0E1701020A080000, 4, 6, "CdlPower"},
    {0x0E1701020A090000, 3, 6, "CdlSaturation"},
    {0x0E1701020A0A0000, 2, 0, "LookIntensity"},
    {0x0E1701020A0B0000, 5, 0, "LookFilename"},
    {0x0E1701020A0C0000, 5, 0, "LookNote"},
    {0x0E1701020A040000, 10, 0, "Lut3D"},
    {0x0E1701020A120000, 14, 0, "TbccForwardFilterMap"},
    {0x0E1701020A130000, 14, 0, "TbccInverseFilterMap"},
    {0x0E17010208010000, 12, 0, "Primaries"},
    {0x0E17010208020000, 13, 0, "TransferCurve"},
    {0x0E17010209010000, 2, 0, "ScalingFactor"},
    {0x0E17010209020000, 3, 8, "Normalization_Gain"},
    {0x0E17010209030000, 3, 8, "Normalization_Offset"},
    {0x0E17010209040000, 1, 0, "MeshPoints"},
    {0x0E17010209070000, 11, 0, "SourceColorSpace"},
    {0x0E17010209080000, 11, 0, "TargetColorSpace"},
    {0x0E17010209090000, 5, 0, "ID"},
    {0x0E17010212010000, 8, 0, "Name"},
    {0x0E17010212020000, 9, 0, "Version"},
};

} // namespace

// The camera fields the finishing shows first, in its order; the header and the clip sets keep the first value
// of each of them.
const char* const Mxf_Arri_Camera_Field_Names[Mxf_Arri_Camera_Field_Count] = {
    "SensorName",
    "SensorDimensions_Width",
    "SensorDimensions_Height",
    "SensorPixelPitch",
    "AcquisitionRect_Left",
    "AcquisitionRect_Top",
    "AcquisitionRect_Width",
    "AcquisitionRect_Height",
    "ExposureIndex",
    "CaptureFrameRate_FirstFrame",
    "ShutterSpeed_Angle_FirstFrame",
    "ShutterSpeed_Time_FirstFrame",
    "NdFilterDensity_FirstFrame",
    "ImageReversal_Horizontal",
    "ImageReversal_Vertical",
    "BurstDenoise",
    "LookFilename",
    "LookNote",
    "LookIntensity",
    "LookApplied",
    "LookModified",
    "CdlSlope_R",
    "CdlSlope_G",
    "CdlSlope_B",
    "CdlOffset_R",
    "CdlOffset_G",
    "CdlOffset_B",
    "CdlPower_R",
    "CdlPower_G",
    "CdlPower_B",
    "CdlSaturation",
    "TbccForwardFilterMap",
    "TbccInverseFilterMap",
    "WhiteBalanceApplied",
    "WhiteBalance_FirstFrame",
    "WhiteBalanceTint_FirstFrame",
    "ColorimetricDataSetIdentifier",
    "ImageProcessingModel",
    "ImageProcessingVersion",
    "MinimumRequiredImageProcessingVersion",
    "ImageProcessingModelParameterTables",
    "BlackLevelOffset",
    "MaxSampleValue",
    "BaseImageStoredSize_Width",
    "BaseImageStoredSize_Height",
    "BaseImageSampledSize_Width",
    "BaseImageSampledSize_Height",
    "BaseImageSampledSize_Left",
    "BaseImageSampledSize_Top",
    "TextureApplied",
    "TextureFilename",
    "TemporalProcessingApplied",
    "NoiseReductionStrength",
    "ChecksumType",
};

namespace {

vosk::WideString Wide(const std::string& utf8) {
    vosk::WideString text;
    text.Decode_Utf8(utf8);
    return text;
}

// Decides which store a header value goes to, so adding a name to the list above also moves that
// value from the extra properties to the main ones.
bool Is_Camera_Field_Name(const std::string& name) {
    for (const char* known : Mxf_Arri_Camera_Field_Names)
        if (name == known) return true;
    return false;
}

// The label's name when it is one of the maker's own labels; empty otherwise.
const char* Arri_Label_Name(const vosk::Unsigned128& label) {
    // Compares the upper four bytes of the label with the common prefix; the next four are not
    // looked at, and the switch then requires an exact low half.
    if ((label.High >> 32) != Mxf_Key_Prefix) return nullptr;
    switch (label.Low) {
    case 0x0E17010101040000:
        return "CRC32C";
    case 0x0E17010201030000:
        return "ImageProcessingGen3";
    case 0x0E17010202090000:
        return "A4RevA-FSND";
    case 0x0E17010203020000:
        return "AWG4";
    case 0x0E17010204020000:
        return "LogC4";
    default:
        return nullptr;
    }
}

// Reference lists and the list of descriptive sets keep at most this many entries: a camera writes a handful, and
// the check for an entry already listed stays cheap.
constexpr std::size_t Arri_Max_Listed = 4096;

// Appends the item unless listed; false when the list is full.
template <typename List, typename Item> bool Append_Once(List& list, const Item& item) {
    for (const auto& present : list)
        if (present.Is_Equal(item)) return true;
    // Tested after the search, so an item already listed still succeeds when the list is full;
    // only a new one is refused.
    if (list.size() >= Arri_Max_Listed) return false;
    list.push_back(item);
    return true;
}

} // namespace

// The label of the current tag in the primer; false when the primer lacks it or it is not an SMPTE label.
bool File_Mxf::Find_Local_Tag_Label(vosk::Unsigned128& label) const {
    const auto found = Primer_Map.find(Current_Local_Tag);
    // On failure label is left untouched, so callers must test the result before using it.
    if (found == Primer_Map.end() || (found->second.High >> 32) != Mxf_Key_Prefix) return false;
    label = found->second;
    return true;
}

// ---- Camera metadata set ----

void File_Mxf::Parse_ArriCameraMetadata_Tag() {
    vosk::Unsigned128 label;
    if (Find_Local_Tag_Label(label)) {
        if (label.Low == Low_Arri_Header) {
            Label_Element("ARRI Header");
            Parse_Arri_Header();
            // Moves to the end of the element whatever the reader left over, for instance after an
            // early return. Taking the larger value means that the position never goes backwards.
            Element_Read_Offset = std::max(Element_Read_Offset, Element_Data_Size);
        } else if (label.Low == Low_Arri_Video_Parameters) {
            Label_Element("Video Parameters");
            Parse_Arri_Video_Parameters();
            Element_Read_Offset = std::max(Element_Read_Offset, Element_Data_Size);
        } else if ((label.Low & ~std::uint64_t(0xFF)) == Low_Arri_Look) {
            Label_Element("Look");
            Parse_Arri_Look(static_cast<std::uint8_t>(label.Low));
        }
    }
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Parse_Arri_Header() {
    const std::uint64_t start = Element_Read_Offset;
    const std::uint64_t size = Getter_Bytes_Left();
    std::string signature;
    // Peeking leaves the position where it is, so the skip below still covers the whole value when
    // the signature does not match. With fewer than eight bytes the string stays empty and the
    // size test rejects the value.
    if (size >= 8) Peek_Bytes_AsString(8, signature);
    if (size < Arri_Header_Minimum || signature != std::string(Arri_Header_Signature, 8)) {
        Skip_Bytes(size, "Unknown");
        return;
    }
    // These four reads take 16 bytes, well before the first row at offset 60.
    Skip_CharCode4("Signature");
    Skip_UInt32_LE("Byte order");
    Skip_UInt32_LE("Header size");
    Skip_UInt32_LE("Version");
    // 0xFF stands for no unit seen yet. Resetting it per header prevents the focus limits from
    // using the unit of an earlier frame.
    Arri_Distance_Unit = 0xFF;
    for (const Header_Row& row : Header_Rows) {
        const std::uint64_t field_start = start + row.Offset;
        // Skips a row that lies behind the read position or does not fit. The subtraction cannot
        // wrap because the header has at least 4096 bytes and the last row starts at 2528.
        if (field_start < Element_Read_Offset || row.Size > Element_Data_Size - field_start) continue;
        // Steps over the gap between rows: after the two bytes at offset 60 the position is 62, so
        // two bytes are skipped before the row at 64.
        if (field_start > Element_Read_Offset) Skip_Bytes(field_start - Element_Read_Offset, "Unknown");
        // A copy, because the reader may change the name; the changed one is what gets stored.
        std::string name = row.Field;
        const std::string text = Read_Arri_Header_Field(row.Type, row.Size, name);
        // An empty text means that the value is absent or that the reader has already stored it
        // under names of its own.
        if (!text.empty()) Store_Arri_Header_Value(name, text);
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
}

std::string File_Mxf::Read_Arri_Header_Field(std::uint8_t type, std::uint16_t size, std::string& name) {
    // Points into the buffer of name, so it must not be used once name has been changed. Type 15
    // inserts into name only after its read for that reason.
    const char* field = name.c_str();
    switch (type) {
    case 1:
    case 2: {
        std::uint16_t value = 0;
        Read_UInt16_LE(value, field);
        // All ones mark an unset value. A position (type 2) then counts as 0, while a size (type
        // 1) is left out.
        if (value == 0xFFFF) return type == 2 ? "0" : "";
        return std::to_string(value);
    }
    case 3:
    case 4:
    case 5:
    case 6: {
        std::uint32_t value = 0;
        // The two-byte form has its own unset mark, 0xFFFF, which is widened to 0xFFFFFFFF so that
        // the common test below catches both.
        if (type == 4 && size == 2) {
            std::uint16_t short_value = 0;
            Read_UInt16_LE(short_value, field);
            value = short_value == 0xFFFF ? 0xFFFFFFFF : short_value;
        } else {
            Read_UInt32_LE(value, field);
        }
        // Zero also counts as not set for these four types, which keeps empty serial numbers,
        // rates and times out of the result.
        if (value == 0 || value == 0xFFFFFFFF) return std::string();
        if (type == 3) return std::to_string(value);
        // Types 4 and 5 count thousandths: 24000 gives "24.000" as type 4, and 180000 gives
        // "180.0" as type 5.
        if (type == 4) return Fixed(value / 1000.0, 3);
        if (type == 5) return Fixed(value / 1000.0, 1);
        if (Trace_Active && Trace_Level > 0.7F) Trace_ElementInfo_Add_String(std::to_string(value) + " us");
        // The time is in microseconds and is written as a reduced fraction of a second: 20000 has
        // the divisor 20000 in common with 1000000 and gives "1/50".
        const std::uint32_t divisor = std::gcd(value, std::uint32_t(1000000));
        return std::to_string(value / divisor) + '/' + std::to_string(1000000 / divisor);
    }
    case 7: {
        std::uint32_t value = 0;
        Read_UInt32_LE(value, field);
        std::string text;
        // Four characters packed into one number with the first in the highest byte: 0x41303031
        // gives "A001".
        for (int shift = 24; shift >= 0; shift -= 8) {
            const auto c = static_cast<std::uint8_t>(value >> shift);
            // A single byte outside printable ASCII rejects the whole identifier, including one
            // that is all zeros.
            if (c < 0x20 || c > 0x7E) return std::string();
            text += static_cast<char>(c);
        }
        return text;
    }
    case 8:
    case 9:
    case 10: {
        // Read as bits: the camera marks a value it does not have with a NaN, which the float readers turn into 0.
        std::uint32_t bits = 0;
        Read_UInt32_LE(bits, field);
        const float value = std::bit_cast<float>(bits);
        // A comparison with NaN is false, so this test drops the unset mark together with zero and
        // negative factors.
        if (type == 8) return value > 0 ? Fixed(value, 2) : std::string();
        // For types 9 and 10 zero and negative numbers are real values, so only NaN counts as
        // absent.
        if (std::isnan(value)) return std::string();
        return Fixed(value, type == 9 ? 3 : 6);
    }
    case 11: {
        std::uint32_t value = 0;
        Read_UInt32_LE(value, field);
        // Tells three states apart: all ones give no value, zero gives "No" and anything else
        // "Yes".
        return value == 0xFFFFFFFF ? "" : value ? "Yes" : "No";
    }
    case 12: {
        std::uint8_t value = 0;
        Read_UInt8(value, field);
        return value == 0xFF ? "" : value ? "Yes" : "No";
    }
    case 13: {
        std::uint32_t value = 0;
        Read_UInt32_LE(value, field);
        // One field yields two properties, so they are stored here and the caller gets an empty
        // text. Bit 2 is the horizontal flag and bit 3 the vertical one: 4 gives Yes and No, 12
        // gives Yes twice.
        if (value != 0xFFFFFFFF) {
            Arri_Properties.emplace(name + "_Horizontal", vosk::WideString(value & 4 ? u"Yes" : u"No"));
            Arri_Properties.emplace(name + "_Vertical", vosk::WideString(value & 8 ? u"Yes" : u"No"));
        }
        return std::string();
    }
    case 14: {
        std::uint32_t value = 0;
        Read_UInt32_LE(value, field);
        // Codes other than 0 and 1 leave the unit at 0xFF, and the focus limits are then dropped.
        if (value <= 1) {
            if (Trace_Active) Trace_ElementInfo_Add_String(value ? "Metric" : "Imperial");
            Arri_Distance_Unit = static_cast<std::uint8_t>(value);
        }
        return std::string();
    }
    case 15: {
        std::uint16_t value = 0;
        Read_UInt16_LE(value, field);
        // Without a known unit the number has no meaning, so it is left out; the value has been
        // read by now, so the position is right for the next row.
        if (Arri_Distance_Unit > 1 || value == 0xFFFF) return std::string();
        const std::size_t underscore = name.find('_');
        // The unit becomes part of the name, in front of the underscore: LensLimitsFocus_Min turns
        // into LensLimitsFocusMetric_Min. The caller sees the change because name is a reference.
        name.insert(underscore == std::string::npos ? name.size() : underscore,
                    Arri_Distance_Unit ? "Metric" : "Imperial");
        return std::to_string(value);
    }
    case 16:
        // A rectangle gives several properties, which the helper stores itself.
        Read_Arri_Frame_Line(name);
        return std::string();
    default: {
        const vosk::WideString text = Read_Printable_Text(size, field);
        return text.Encode_Utf8();
    }
    }
}

// Reads 4 + 32 + 4 * 2 = 44 bytes, which must equal the Size of the three rows of type 16.
void File_Mxf::Read_Arri_Frame_Line(const std::string& name) {
    static const char* const usages[] = {"inactive", "master", "aux"};
    Push_Element_Named(name.c_str());
    std::uint32_t usage = 0;
    Read_UInt32_LE(usage, "Usage");
    if (usage < 3 && Trace_Active) Trace_ElementInfo_Add_String(usages[usage]);
    const vosk::WideString frame_name = Read_Printable_Text(32, "Name");
    std::uint16_t box[4] = {};
    Read_UInt16_LE(box[0], "Left");
    Read_UInt16_LE(box[1], "Top");
    Read_UInt16_LE(box[2], "Width");
    Read_UInt16_LE(box[3], "Height");
    Pop_Element();
    // A rectangle without a name is not stored at all. The test comes after all reads so that the
    // position has passed the full 44 bytes either way.
    if (frame_name.empty()) return;
    Arri_Extra_Properties.emplace_back(name + "_FramelineRectName", frame_name);
    // A usage code past the table gets no usage property; the name and the box are still kept.
    if (usage < 3) Arri_Extra_Properties.emplace_back(name + "_FramelineRectUsage", Wide(usages[usage]));
    static const char* const suffixes[] = {"_Left", "_Top", "_Width", "_Height"};
    for (int i = 0; i < 4; ++i)
        Arri_Extra_Properties.emplace_back(name + suffixes[i], Wide(std::to_string(box[i])));
}

void File_Mxf::Store_Arri_Header_Value(const std::string& name, const std::string& text) {
    if (name == "UserInfo") {
        // Items "name:value" separated by ";"; an item without a value is dropped.
        std::size_t begin = 0;
        // Handles a last item with no ";" after it by taking the end of the text as its end; begin
        // then passes the size and the loop stops. "A:1;B:;C:2:3" gives A = "1" and C = "2:3",
        // since the first colon divides and B has no value.
        while (begin <= text.size()) {
            std::size_t end = text.find(';', begin);
            if (end == std::string::npos) end = text.size();
            const std::string item = text.substr(begin, end - begin);
            const std::size_t colon = item.find(':');
            if (colon != std::string::npos && colon + 1 < item.size())
                Arri_Extra_Properties.emplace_back(item.substr(0, colon), Wide(item.substr(colon + 1)));
            begin = end + 1;
        }
        return;
    }
    // The known fields go through emplace, which keeps the value of the first header and ignores
    // repeats. Other fields are appended and may occur more than once.
    if (Is_Camera_Field_Name(name))
        Arri_Properties.emplace(name, Wide(text));
    else
        Arri_Extra_Properties.emplace_back(name, Wide(text));
}

void File_Mxf::Parse_Arri_Video_Parameters() {
    std::uint16_t version = 0;
    Skip_UInt32_BE("Size");
    Read_UInt16_BE(version, "Version");
    Skip_UInt16_BE("Unknown");
    // The three reads above cover the 8-byte head. On another version or a short value the method
    // just returns, and the caller moves on to the end of the element.
    if (version != Arri_Video_Parameters_Version || Getter_Bytes_Left() < Arri_Video_Parameters_Bytes) return;
    // The names are matched to the floats by position, so the order of that list is the order of
    // the values in the data.
    for (const char* name : Camera_Video_Look_Names) {
        float value = 0;
        Read_Float32_BE(value, name);
        Arri_Extra_Properties.emplace_back(name, Wide(Fixed(value, 3)));
    }
    // The colour space text is optional: when its length field is missing, the floats stored above
    // still stand.
    if (Getter_Bytes_Left() < 2) return;
    std::uint16_t length = 0;
    Read_UInt16_BE(length, "Color space length");
    // The text is consumed but not stored, and a length larger than what is left is ignored.
    if (Getter_Bytes_Left() >= length) Skip_Text_ISO_8859_1(length, "Color space");
}

void File_Mxf::Parse_Arri_Look(std::uint8_t index) {
    static const char* const look_names[] = {"arrimxf_llk_3d_lut_rec709", "arrimxf_llk_3d_lut_with_cdl_rec709",
                                             "arrimxf_llk_3d_lut_master", "arrimxf_llk_3d_lut_with_cdl_master"};
    // The size field counts from its own first byte, so the start is remembered before it is read.
    const std::uint64_t start = Element_Read_Offset;
    std::uint32_t size = 0, scaling = 0;
    float gain = 0, offset = 0;
    Read_UInt32_BE(size, "Size");
    Skip_CharCode4("Signature");
    Skip_UInt16_BE("Version");
    Skip_UInt16_BE("Unknown");
    Read_UInt32_BE(scaling, "Scaling factor");
    Read_Float32_BE(gain, "Normalization gain");
    Read_Float32_BE(offset, "Normalization offset");
    // The first test keeps the stated size inside the element and the second makes sure the head
    // ends after what has been read, so the subtraction cannot wrap. The fields above take 24
    // bytes, so a size of 32 leaves 8 to skip.
    if (size <= Element_Data_Size - start && Element_Read_Offset < start + size)
        Skip_Bytes(start + size - Element_Read_Offset, "Unknown");
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    if (!Is_Element_Usable()) return;
    auto& look = Arri_Looks[index];
    // Only the first look of an index is kept; when later frames repeat it, the list is already
    // filled and nothing is added twice.
    if (!look.empty()) return;
    // Four indexes have a name; a look with a higher index is stored without an ID.
    if (index < 4) look.emplace_back("ID", Wide(look_names[index]));
    look.emplace_back("ScalingFactor", Wide(std::to_string(scaling)));
    look.emplace_back("Normalization_Gain", Wide(Fixed(gain, 8)));
    look.emplace_back("Normalization_Offset", Wide(Fixed(offset, 8)));
}

// ---- Clip sets ----

void File_Mxf::Parse_ArriClipSet_Tag() {
    vosk::Unsigned128 label;
    const Clip_Row* row = nullptr;
    // The search goes by the low half of the label alone, as Find_Local_Tag_Label has already
    // checked the prefix.
    if (Find_Local_Tag_Label(label))
        for (const Clip_Row& candidate : Clip_Rows)
            if (candidate.Low == label.Low) {
                row = &candidate;
                break;
            }
    // Items that are not in the table are offered to the instance UID parser, which is how the UID
    // used below as a key becomes known.
    if (!row) {
        Parse_InstanceUID_Tag();
        return;
    }
    Label_Element(row->Property);
    // Cases that end in break leave their value here for the common storing at the end; those that
    // store several values or references return directly.
    std::string text;
    switch (row->Type) {
    case 0: {
        std::uint8_t value = 0;
        Read_UInt8(value, "Value");
        text = value ? "Yes" : "No";
        break;
    }
    case 1: {
        std::uint16_t value = 0;
        Read_UInt16_BE(value, "Value");
        text = std::to_string(value);
        break;
    }
    case 2: {
        std::uint32_t value = 0;
        Read_UInt32_BE(value, "Value");
        text = std::to_string(value);
        break;
    }
    case 3: {
        float value = 0;
        Read_Float32_BE(value, "Value");
        text = Fixed(value, row->Decimals);
        break;
    }
    case 4: {
        const std::uint32_t count = Read_Batch_Header(4);
        if (count == 0xFFFFFFFF) return;
        static const char* const channels[] = {"_R", "_G", "_B"};
        // All items are read so that the position passes the whole batch, but only the first three
        // have a channel name and are stored, for example as CdlSlope_R, CdlSlope_G and
        // CdlSlope_B.
        for (std::uint32_t i = 0; i < count; ++i) {
            float value = 0;
            Read_Float32_BE(value, "Value");
            if (i < 3 && Is_Element_Usable())
                Arri_Properties.emplace(std::string(row->Property) + channels[i], Wide(Fixed(value, row->Decimals)));
        }
        return;
    }
    case 6:
    case 12:
    case 13: {
        vosk::Unsigned128 value;
        Read_UL(value, "Value");
        // The maker's own labels are tried first, then the general tables for primaries and
        // transfer. Masking the three lowest bytes checks that a label belongs to the family of
        // primaries before the lookup. A label without a name leaves the text empty, and it is
        // dropped further down.
        if (const char* name = Arri_Label_Name(value))
            text = name;
        else if (row->Type == 12 && (value.Low & 0xFFFFFFFFFF000000) == 0x0401010103000000)
            text = Get_Mxf_Primaries_Label_Name(value).Encode_Utf8();
        else if (row->Type == 13)
            text = Get_Mxf_Transfer_Label_Name(value.Low);
        break;
    }
    case 7:
    case 10: {
        const std::uint32_t count = Read_Batch_Header(16);
        if (count == 0xFFFFFFFF) return;
        // Types 7 and 10 share the reading and differ only in the list that receives the
        // references.
        auto& references = row->Type == 7 ? Arri_Parameter_Tables : Arri_Lut_References;
        for (std::uint32_t i = 0; i < count; ++i) {
            vosk::Unsigned128 reference;
            Read_Uuid(reference, row->Type == 7 ? "Table" : "LUT");
            // A false answer from Append_Once means that the list is full, so the remaining
            // references are skipped in one go instead of being read and refused one by one.
            if (Is_Element_Usable() && !Append_Once(references, reference)) {
                if (Trace_Active) Trace_ElementInfo_Add_String("References over 4096 are not kept");
                Skip_Bytes(Getter_Bytes_Left(), "Data");
                break;
            }
        }
        return;
    }
    case 11: {
        vosk::Unsigned128 reference;
        Read_Uuid(reference, "Value");
        // Links a colour space to the object being read, by property name; emplace keeps the first
        // link of each name.
        if (Is_Element_Usable()) Arri_ColorSpace_Links[Current_InstanceUID].emplace(row->Property, reference);
        return;
    }
    case 14: {
        const std::uint32_t count = Read_Batch_Header(1);
        if (count == 0xFFFFFFFF) return;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t value = 0;
            Read_UInt8(value, "Value");
            // Joins the bytes into one text such as "1 / 0 / 1".
            if (!text.empty()) text += " / ";
            text += std::to_string(value);
        }
        break;
    }
    // Takes types 5, 8 and 9; the last two are told apart again when the text is stored.
    default: { // texts
        vosk::WideString value;
        Read_Text_UTF16BE(Getter_Bytes_Left(), value, "Value");
        text = value.Encode_Utf8();
        break;
    }
    }
    if (Trace_Active) Trace_ElementInfo_Add_String(text);
    if (!Is_Element_Usable()) return;
    // This comes before the test for empty text, so an object is listed even if its name or
    // version is empty.
    if (row->Type == 8 || row->Type == 9) {
        // The order list remembers the objects in the sequence of their first appearance. The
        // search has to come before the lookup with [] below, which creates the entry and would
        // hide that the object is new.
        if (Arri_Named_Objects.find(Current_InstanceUID) == Arri_Named_Objects.end())
            Arri_Named_Object_Order.push_back(Current_InstanceUID);
        Mxf_Arri_Named_Object& object = Arri_Named_Objects[Current_InstanceUID];
        (row->Type == 8 ? object.Name : object.Version) = Wide(text);
        return;
    }
    if (text.empty()) return;
    // Several of these sets can occur with the same property names, so their values are kept per
    // object. In the shared store the first set would win and the others would be lost.
    if (Current_Key.Low == Low_Arri_Lut_Set || Current_Key.Low == Low_Arri_ColorSpace_Set)
        Arri_ColorSpace_Properties[Current_InstanceUID].emplace(row->Property, Wide(text));
    else
        Arri_Properties.emplace(row->Property, Wide(text));
}

// ---- Descriptive framework and sets ----

void File_Mxf::Parse_ArriDmFramework_Tag() {
    vosk::Unsigned128 label;
    if (Find_Local_Tag_Label(label) && label.Low == Low_Arri_Dm_Framework_Sets) {
        Label_Element("Sets");
        const std::uint32_t count = Read_Batch_Header(16);
        if (count != 0xFFFFFFFF) {
            // The references are only stepped over; what is recorded is the UID of the framework
            // that carries such a list.
            for (std::uint32_t i = 0; i < count; ++i)
                Skip_Uuid("Set");
            // The UID current at this moment is used, so the framework's UID item has to come
            // before its list of sets.
            if (Is_Element_Usable() && Arri_Dm_Frameworks.count(Current_InstanceUID) == 0)
                Arri_Dm_Frameworks.insert(Current_InstanceUID);
        }
        Element_Read_Offset = std::max(Element_Read_Offset, Element_Data_Size);
    }
    // Called for every tag, including the one handled above, whose position has already been moved
    // to the end.
    Parse_InstanceUID_Tag();
}

void File_Mxf::Parse_ArriDmSet_Tag() {
    vosk::Unsigned128 label;
    if (Find_Local_Tag_Label(label)) {
        // Measured once before any read, so that the peek and the skip of the JSON case cover the
        // same bytes.
        const std::uint64_t left = Getter_Bytes_Left();
        vosk::WideString text;
        switch (label.Low) {
        case Low_Arri_Dm_Name:
        case Low_Arri_Dm_Mime_Type:
        case Low_Arri_Dm_Schema:
            Label_Element(label.Low == Low_Arri_Dm_Name        ? "Name"
                          : label.Low == Low_Arri_Dm_Mime_Type ? "MIME Type"
                                                               : "Schema URI");
            Read_Text_UTF16BE(left, text, "Value");
            if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
            // The schema address appears in the trace but is not stored.
            if (Is_Element_Usable() && label.Low != Low_Arri_Dm_Schema)
                (label.Low == Low_Arri_Dm_Name ? Arri_Dm_Sets[Current_InstanceUID].Name
                                               : Arri_Dm_Sets[Current_InstanceUID].MimeType) = text;
            break;
        case Low_Arri_Dm_Json: {
            Label_Element("JSON");
            std::string json;
            // The raw bytes are copied without moving the position, and the skip then passes over
            // them and shows them in the trace. The stored document thus keeps its exact bytes,
            // free of any text conversion.
            Peek_Bytes_AsString(left, json);
            Skip_Text_ISO_8859_1(left, "Value");
            if (Is_Element_Usable()) Arri_Dm_Sets[Current_InstanceUID].Json = std::move(json);
            break;
        }
        default:
            break;
        }
    }
    Parse_InstanceUID_Tag();
    // 3C0Ah is the instance UID item, and the parser has just run, so the UID listed here is that
    // of the set being read. Trace_Active stands last in the condition so that the set is appended
    // whether or not a trace is made.
    if (Current_Local_Tag == 0x3C0A && !Append_Once(Arri_Dm_Set_Order, Current_InstanceUID) && Trace_Active)
        Trace_ElementInfo_Add_String("Descriptive sets over 4096 are not kept");
}
} // namespace orbicle
