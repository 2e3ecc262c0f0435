// Field_Rows: the row numbers of the fields of each stream kind's definition table, built once from the
// built-in definition texts, so that the field fill compares indexes with fixed rows instead of searching
// tables by name on every call.
//
// The row order of a definition table never changes at run time (translation and the hide/show options change
// other columns only), so one immutable index per kind serves every parser and thread.
#pragma once

#include "config/Stream_Kind.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orbicle {

// Fields that the framework addresses directly. Each names the field of the same name (with "/" and other
// characters written as "_") in the kinds that have it.
enum class Known_Field : std::uint16_t {
    Count,
    StreamCount,
    StreamKind,
    StreamKind_String,
    StreamKindID,
    StreamKindPos,
    ID,
    ID_String,
    Format,
    Format_String,
    Format_Info,
    Format_Url,
    Format_Extensions,
    Format_Commercial,
    Format_Commercial_IfAny,
    Format_Profile,
    Format_Level,
    Format_Tier,
    Format_Settings,
    InternetMediaType,
    Compression_Mode,
    Codec,
    Codec_String,
    Codec_Info,
    Codec_Url,
    Codec_Extensions,
    Codec_Settings,
    CodecID,
    CodecID_Info,
    CodecID_Description,
    Title,
    Description,
    ISAN,
    Recorded_Location,
    BitDepth,
    Resolution,
    Width,
    Height,
    Width_Original,
    Height_Original,
    Width_CleanAperture,
    Height_CleanAperture,
    Active_Width,
    Active_Height,
    Sampled_Width,
    Sampled_Height,
    PixelAspectRatio,
    PixelAspectRatio_Original,
    PixelAspectRatio_CleanAperture,
    DisplayAspectRatio,
    DisplayAspectRatio_Original,
    DisplayAspectRatio_CleanAperture,
    Active_DisplayAspectRatio,
    ChromaSubsampling,
    Colorimetry,
    SamplesPerFrame,
    SamplingRate,
    FrameRate,
    FrameRate_Num,
    FrameRate_Den,
    FrameRate_Nominal,
    FrameRate_Original,
    FrameRate_Original_Num,
    TimeCode_FirstFrame,
    TimeCode_DropFrame,
    BitRate_Mode,
    BitRate,
    BitRate_Nominal,
    BitRate_Maximum,
    Bits_Pixel_Frame,
    Delay,
    Video_Delay,
    Video0_Delay,
    Language,
    ServiceName,
    ServiceProvider,
    MuxingMode,
    MuxingMode_MoreInfo,
    Count_Of_Known_Fields
};

class Field_Rows {
public:
    // Role bits of a row.
    static constexpr std::uint8_t Role_General_Date = 1; // General date texts, normalised when filled
    static constexpr std::uint8_t Role_Trimmed = 2;      // free texts trimmed of blanks and line ends when filled
    static constexpr std::uint8_t Role_Deprecated = 4;   // kept only for the legacy outputs
    static constexpr std::uint8_t Role_Derived = 8;      // filling it may derive other fields

    // The index of a kind; a kind that is not General to Menu answers an empty index (no row).
    static const Field_Rows& Of(StreamKind kind) {
        // Inline: every field access asks for it. The indexes are built once, on the first call.
        const Field_Rows* all = Built.load(std::memory_order_acquire);
        if (!all) all = Build_All();
        const std::size_t k = Index_Of(kind);
        return all[k < StreamKind_Count ? k : StreamKind_Count];
    }

    // The number of definition rows.
    std::uint64_t Size() const { return Names.size(); }
    // The first row of that exact name, or all ones.
    std::uint64_t Find(std::string_view name) const;
    std::uint64_t operator[](Known_Field field) const { return Known[static_cast<std::size_t>(field)]; }
    const std::string& Name(std::uint64_t row) const;
    const std::string& Unit(std::uint64_t row) const;
    std::uint8_t Roles(std::uint64_t row) const { return row < Row_Roles.size() ? Row_Roles[row] : 0; }
    // Distance from a Video colour field to its "_Source" companion (0: none).
    std::uint8_t Source_Offset(std::uint64_t row) const {
        return row < Source_Offsets.size() ? Source_Offsets[row] : 0;
    }
    // The rows right after a row that are its display forms and go with its value (its "/String" forms, the share
    // of a stream size): the rows that emptying it empties too. A measured value has one, a duration six, a size
    // five, a stream size seven, each named after the row followed by "/" or by "_Proportion".
    std::uint8_t Display_Forms(std::uint64_t row) const {
        return row < Display_Form_Counts.size() ? Display_Form_Counts[row] : 0;
    }
    // The generic field number of a row (-1: none), and the row of a generic number (all ones: none).
    std::int32_t Generic_Number(std::uint64_t row) const {
        return row < Generic_Numbers.size() ? Generic_Numbers[row] : -1;
    }
    std::uint64_t Generic_Row(std::int32_t number) const;

    // Highest generic field number.
    static constexpr std::int32_t Generic_Number_Max = 134;

    // An empty index; the indexes of the kinds come from Of().
    Field_Rows() = default;
    Field_Rows(const Field_Rows&) = delete;
    Field_Rows& operator=(const Field_Rows&) = delete;

private:
    void Build(StreamKind kind);
    // Builds the indexes of every kind (and the empty one after them) on the first call, thread-safe.
    static const Field_Rows* Build_All();
    static std::atomic<const Field_Rows*> Built;

    std::vector<std::string> Names;
    std::vector<std::string> Units;
    std::vector<std::uint8_t> Row_Roles;
    std::vector<std::uint8_t> Source_Offsets;
    std::vector<std::uint8_t> Display_Form_Counts;
    std::vector<std::int16_t> Generic_Numbers;
    std::vector<std::uint64_t> Generic_Rows; // by generic number
    std::unordered_map<std::string_view, std::uint64_t> By_Name;
    // One bit per key of a few characters and the length (see Field_Rows.cpp) for every row name: most names that
    // no row has (the extra fields of a stream) are told apart there without hashing them whole.
    std::vector<std::uint64_t> Name_Filter;
    std::uint64_t Known[static_cast<std::size_t>(Known_Field::Count_Of_Known_Fields)] = {};
};

} // namespace orbicle
