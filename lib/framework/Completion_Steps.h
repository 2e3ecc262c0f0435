// Stream completion: the steps that the completion driver and the per-kind completions call, each defined in a
// source of its own, and the small field-reading helpers shared by the completion sources
// (File__Analyze_Complete.cpp, Complete_*.cpp).
#pragma once

#include "config/Stream_Kind.h"
#include "framework/File__Analyze.h"

#include "WideString.h"
#include "WideStringList.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace orbicle {

// ---- Steps of the completion driver ----

// The companion sound file of a DPX sequence (NAME/dpx/NAME_xxxx.dpx beside NAME/NAME.wav) analysed apart and
// imported as streams; the General stream then describes the folder ("Directory").
void Import_Source_Files(File__Analyze& parser);
// Rows of the global "externalmetadata" table filled into the stream tables; the driver calls it only when
// "externalmetadataconfig" is empty and the table is not.
void Apply_External_Metadata_Table(File__Analyze& parser, const vosk::WideString& table);
// Active picture area found by an external converter; the driver calls it only when "enable_ffmpeg" is on and the
// file has a Video or Image stream. The converter is looked up in PATH only and run with an argument vector, a
// time limit and a bound on what is read back.
void Run_Crop_Detection(File__Analyze& parser);

// ---- File sequences and attached pictures ----

// The companion files of a sequence whose first file is first_name: directory (separator included) and names,
// both empty when the layout is not recognised.
void Find_Sequence_Companion_Files(const vosk::WideString& first_name, vosk::WideString& directory,
                                   vosk::WideStringList& names);
// Existence tests made by the sequence search since the program started (the cost of the search).
std::uint64_t Sequence_Existence_Tests();
// True when word occurs in text with no letter just before or just after it ("c2pa.thumbnail" holds "thumbnail").
bool Contains_Word(std::string_view text, std::string_view word);
// Applies the "[Parsed_cropdetect_" line of a converter's log to a stream whose Width and Height are filled:
// Active_Width, Active_Height and Active_DisplayAspectRatio.
void Apply_Crop_Line(File__Analyze& parser, StreamKind kind, std::uint64_t position, const vosk::WideString& log);
// The converter's time limit (60 s unless changed); answers the one before.
std::uint64_t Set_Crop_Detection_Time_Limit(std::uint64_t milliseconds);

// ---- HDR format steps (Complete_Hdr.cpp) ----

// Steps of the Video completion (in this order), and of the Image completion (the last two).
void Complete_DolbyVision_Level(File__Analyze& parser, std::uint64_t position);
void Remove_DolbyVision_Duplicates(File__Analyze& parser, std::uint64_t position);
void Check_HDR10_Compatibility(File__Analyze& parser, StreamKind kind, std::uint64_t position);
void Compose_HDR_Format_String(File__Analyze& parser, StreamKind kind, std::uint64_t position);
// Dolby Vision base-layer compatibility ids: 1 "HDR10", 2 "SDR", 4 "HLG", 6 "Blu-ray" (0 the empty text, 3 and 5
// without name). The index of a name (No_Value for none, and for the ids without name); the name of an id (null
// for none).
std::size_t Find_DolbyVision_Compatibility_Index(const vosk::WideString& name);
const char16_t* Get_DolbyVision_Compatibility_Name(std::size_t index);

// ---- Helpers of the completion sources ----
namespace completion {

// Generic field numbers (File__Analyze::Get_Generic_Field_Index) of the fields that several kinds share.
inline constexpr std::int32_t Generic_Format = 0;
inline constexpr std::int32_t Generic_CodecID = 14;
inline constexpr std::int32_t Generic_Duration = 26;
inline constexpr std::int32_t Generic_BitRate_Mode = 40;
inline constexpr std::int32_t Generic_BitRate = 42;
inline constexpr std::int32_t Generic_BitRate_Maximum = 48;
inline constexpr std::int32_t Generic_BitRate_Encoded = 50;
inline constexpr std::int32_t Generic_FrameRate = 52;
inline constexpr std::int32_t Generic_FrameCount = 56;
inline constexpr std::int32_t Generic_StreamSize = 100;
inline constexpr std::int32_t Generic_Source_StreamSize = 108;
inline constexpr std::int32_t Generic_StreamSize_Encoded = 116;

// A copy of a field's value (empty for a missing stream or field): fills may move the stored texts.
inline vosk::WideString Text(File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* name) {
    return parser.Query_Field_By_Name_Ref(kind, position, name);
}
inline vosk::WideString Text_Generic(File__Analyze& parser, StreamKind kind, std::uint64_t position,
                                     std::int32_t generic) {
    const std::uint64_t index = File__Analyze::Get_Generic_Field_Index(kind, generic);
    if (index == No_Value) return {};
    return parser.Query_Field_By_Index(kind, position, index);
}

// Numbers as completion reads them: empty or unreadable text is 0; integers round a fraction, halves up.
inline std::uint64_t As_Integer(const vosk::WideString& text) {
    return text.Parse_Int64u(10, vosk::WideString::Option_Rounded);
}
inline std::int64_t As_Signed(const vosk::WideString& text) {
    return text.Parse_Int64s(10, vosk::WideString::Option_Rounded);
}
inline double As_Float(const vosk::WideString& text) {
    return text.Parse_Float64();
}

inline bool Starts_With(const vosk::WideString& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}
inline bool Ends_With(const vosk::WideString& text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && std::u16string_view(text).substr(text.size() - suffix.size()) == suffix;
}

// The duration of an Audio stream from the frames its parser counted (frame count x samples per frame / sampling
// rate), in milliseconds and not rounded; 0 when one of them is unknown or not a single number.
double Audio_Frames_Duration(File__Analyze& parser, std::uint64_t position);
// The size a stream of the bit rate would have for the duration (milliseconds), as it goes into "StreamSize": not
// above the bytes the file holds beside its other streams and its header. A duration rounded to the millisecond
// (exact false) makes the size uncertain by the bytes of half a millisecond: a raw stream alone in its file that
// falls short of the file by no more than that fills it. Negative when no size follows (the rate cannot be the
// stream's: it gives more bytes than the file holds).
double Derived_Stream_Size(File__Analyze& parser, StreamKind kind, std::uint64_t position, double bit_rate,
                           double duration, bool exact);
// The sizes of a parser's Video, Audio, Text and Image streams, summed once for the steps that derive a stream's
// size from the bytes the others leave (Derived_Stream_Size): while it lives, each such step takes the sum less
// the stream's own size instead of summing the others again, so that a pass over n streams reads n sizes, not n
// times n. The sum is made at its first use; a pass tells it when a step may have changed a stream's size (that
// step changes its own stream only), and a change of the stream counts makes it sum again.
class Stream_Size_Sum {
public:
    explicit Stream_Size_Sum(File__Analyze& parser);
    ~Stream_Size_Sum();
    Stream_Size_Sum(const Stream_Size_Sum&) = delete;
    Stream_Size_Sum& operator=(const Stream_Size_Sum&) = delete;

    // The sum in use for the parser's steps on this thread, or null.
    static Stream_Size_Sum* Of(const File__Analyze& parser);
    // Reads the stream's size again, after a step that may have changed it.
    void Refresh(StreamKind kind, std::uint64_t position);
    // The sizes of the streams of the four kinds other than the given one, summed into others; false when one of
    // them is not known.
    bool Sum_Of_Others(StreamKind kind, std::uint64_t position, double& others);

private:
    struct Size {
        double Bytes = 0;
        bool Known = false;
    };
    static constexpr std::size_t Kinds = 4; // Video, Audio, Text, Image
    static std::size_t Slot_Of(StreamKind kind);
    Size Read(StreamKind kind, std::uint64_t position) const;
    void Sum_All();

    File__Analyze& Parser;
    Stream_Size_Sum* Outer;
    bool Summed = false;
    std::vector<Size> Sizes[Kinds];
    double Known_Bytes = 0;
    std::uint64_t Unknown = 0;
};

// Plain split and join at a separator, without quoting: an empty text gives no item.
std::vector<vosk::WideString> Split_Items(const vosk::WideString& text, std::u16string_view separator);
vosk::WideString Join_Items(const std::vector<vosk::WideString>& items, std::u16string_view separator);

} // namespace completion

} // namespace orbicle
