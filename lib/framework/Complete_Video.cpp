// Video stream completion: frame count, duration and frame rate from one another, the pixel aspect ratio, the
// television standard, the scan type of always-progressive formats, the chroma subsampling text, the mastering
// luminance bounds, the HDR steps, and the DNxHD and DNxHR family names of VC-3 streams.
//
// Every rule fills an empty field only (a value the parser set is never overwritten): "FrameRate_Original" is never
// written, and "FrameRate", "FrameCount" and "Standard" only when empty.
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"

#include "Byte_Order.h"

namespace orbicle {

using namespace completion;

namespace {

constexpr StreamKind Video = StreamKind::Video;

// SMPTE ST 2019-1 (VC-3) compression IDs as their DNxHD names: bit-rate windows in Mbit/s, both ends included.
struct DNxHD_Window {
    std::uint32_t Low, High, Class;
};
struct DNxHD_Row {
    std::uint64_t Height_Low, Height_High;
    std::int64_t Rate;
    const DNxHD_Window* Windows;
    std::size_t Window_Count;
};

constexpr DNxHD_Window Hd1080_60[] = {{420, 439, 440}, {271, 310, 290}, {80, 99, 90}};
constexpr DNxHD_Window Hd1080_50[] = {{347, 386, 365}, {222, 261, 240}, {65, 84, 75}};
constexpr DNxHD_Window Hd1080_30[] = {{420, 439, 440}, {200, 239, 220}, {130, 159, 145}, {90, 109, 100}, {40, 49, 45}};
constexpr DNxHD_Window Hd1080_25[] = {{347, 386, 365}, {164, 203, 185}, {111, 130, 120}, {74, 93, 85}, {31, 40, 36}};
constexpr DNxHD_Window Hd1080_24[] = {{332, 371, 350}, {156, 195, 175}, {105, 124, 116}, {70, 89, 80}, {31, 40, 36}};
constexpr DNxHD_Window Hd720_60[] = {{200, 239, 220}, {130, 159, 145}, {90, 109, 100}};
constexpr DNxHD_Window Hd720_50[] = {{155, 194, 175}, {105, 124, 115}, {75, 94, 85}};
constexpr DNxHD_Window Hd720_30[] = {{100, 119, 110}, {62, 81, 75}, {44, 55, 50}};
constexpr DNxHD_Window Hd720_25[] = {{82, 101, 90}, {55, 64, 60}, {38, 47, 45}};
constexpr DNxHD_Window Hd720_24[] = {{78, 97, 90}, {53, 62, 60}, {36, 45, 41}};

template <std::size_t N>
constexpr DNxHD_Row Row(std::uint64_t low, std::uint64_t high, std::int64_t rate, const DNxHD_Window (&windows)[N]) {
    return {low, high, rate, windows, N};
}

constexpr DNxHD_Row DNxHD_Bit_Rate_Classes[] = {
    Row(900, 1300, 60, Hd1080_60), Row(900, 1300, 50, Hd1080_50), Row(900, 1300, 30, Hd1080_30),
    Row(900, 1300, 25, Hd1080_25), Row(900, 1300, 24, Hd1080_24), Row(600, 800, 60, Hd720_60),
    Row(600, 800, 50, Hd720_50),   Row(600, 800, 30, Hd720_30),   Row(600, 800, 25, Hd720_25),
    Row(600, 800, 24, Hd720_24),
};

// The DNxHD class of a height, a rounded frame rate and a bit rate in Mbit/s; 0 when none.
std::uint32_t Find_DNxHD_Class(std::uint64_t height, std::int64_t rate, std::int64_t megabits) {
    for (const DNxHD_Row& row : DNxHD_Bit_Rate_Classes) {
        if (height < row.Height_Low || height > row.Height_High || rate != row.Rate) continue;
        for (std::size_t i = 0; i < row.Window_Count; ++i)
            if (megabits >= row.Windows[i].Low && megabits <= row.Windows[i].High) return row.Windows[i].Class;
    }
    return 0;
}

// The text after the marker up to the next blank; empty when either is missing.
vosk::WideString Word_After(const vosk::WideString& text, std::u16string_view marker) {
    const std::size_t found = text.find(marker);
    if (found == vosk::WideString::npos) return {};
    const std::size_t start = found + marker.size();
    const std::size_t blank = text.find(u' ', start);
    if (blank == vosk::WideString::npos) return {};
    return text.substr(start, blank - start);
}

} // namespace

void File__Analyze::Complete_Video_Stream(std::uint64_t position) {
    const std::uint64_t frame_count_index = Get_Generic_Field_Index(Video, Generic_FrameCount);
    const std::uint64_t frame_rate_index = Get_Generic_Field_Index(Video, Generic_FrameRate);
    const std::uint64_t duration_index = Get_Generic_Field_Index(Video, Generic_Duration);

    // 1. Frames counted to the end of a file that holds this one video stream and nothing else, by a counter that
    // counts frames (a container's tag or packet counter says nothing of them), with no jump past frames on the
    // way. A container counts the frames of every track: one with text or other tracks beside the video counted
    // theirs too.
    // A file cut short holds fewer frames than its stream has: its frames counted are not the stream's count.
    if (Text(*this, Video, position, "FrameCount").empty() && (Frame_Count_Counts_Frames || Value_Origin == 1) &&
        Frame_Count != 0 && Frame_Count != No_Value && Source_Size != No_Value &&
        Text(*this, StreamKind::General, 0, "IsTruncated").empty() && Source_Offset + Buffer_Cursor == Source_Size &&
        !Jumped_Forward && Count_Streams(Video) == 1 && Count_Streams(StreamKind::Audio) == 0 &&
        (Value_Origin == 1 || (Count_Streams(StreamKind::Text) == 0 && Count_Streams(StreamKind::Other) == 0)))
        Fill_Field_UInt64(Video, 0, frame_count_index, Frame_Count);

    // 2. Frame count from the duration, the General one when the stream has none.
    if (Text(*this, Video, position, "FrameCount").empty()) {
        std::int64_t duration = As_Signed(Text(*this, Video, position, "Duration"));
        bool from_general = false;
        if (duration == 0) {
            duration = As_Signed(Text(*this, StreamKind::General, 0, "Duration"));
            from_general = Text(*this, StreamKind::General, 0, "Format") != Text(*this, Video, position, "Format");
        }
        const double rate = As_Float(Text(*this, Video, position, "FrameRate"));
        if (duration > 0 && rate > 0) {
            Fill_Field_Float(Video, position, frame_count_index, static_cast<double>(duration) * rate / 1000, 0);
            if (from_general) {
                Fill_Field_By_Name(Video, position, "FrameCount_Source", u"General_Duration");
                Set_Field_Options(Video, position, "FrameCount_Source", "N NTN");
            }
        }
    }

    // 3. Duration from the frame count.
    if (Text(*this, Video, position, "Duration").empty()) {
        const std::uint64_t count = As_Integer(Text(*this, Video, position, "FrameCount"));
        const double rate = As_Float(Text(*this, Video, position, "FrameRate"));
        if (count != 0 && rate != 0) {
            Fill_Field_Float(Video, position, duration_index, static_cast<double>(count) / rate * 1000, 0);
            const vosk::WideString source = Text(*this, Video, position, "FrameCount_Source");
            if (!source.empty()) {
                Fill_Field_By_Name(Video, position, "Duration_Source", source);
                Set_Field_Options(Video, position, "Duration_Source", "N NTN");
            }
        }
    }

    // 4. Frame rate from the frame count and the duration.
    if (Text(*this, Video, position, "FrameRate").empty()) {
        const std::uint64_t count = As_Integer(Text(*this, Video, position, "FrameCount"));
        const double seconds = As_Float(Text(*this, Video, position, "Duration")) / 1000;
        if (count != 0 && seconds != 0)
            Fill_Field_Float(Video, position, frame_rate_index, static_cast<double>(count) / seconds, 3);
    }

    // 5. Pixel aspect ratio from the display aspect ratio. The rounded texts of 16:9 and 4:3 stand for the exact
    // ratios, so that 4:3 at 720x480 gives 0.889 and not 0.888.
    if (Text(*this, Video, position, "PixelAspectRatio").empty()) {
        const vosk::WideString display_text = Text(*this, Video, position, "DisplayAspectRatio");
        float display = display_text.Parse_Float32();
        const float width = Text(*this, Video, position, "Width").Parse_Float32();
        const float height = Text(*this, Video, position, "Height").Parse_Float32();
        if (display != 0 && width != 0 && height != 0) {
            if (display_text == u"1.778")
                display = 16.0f / 9.0f;
            else if (display_text == u"1.333")
                display = 4.0f / 3.0f;
            const float pixel = display / (width / height);
            Fill_Field_By_Name_Float(Video, position, "PixelAspectRatio", static_cast<double>(pixel), 3);
        }
    }

    // 6. Square pixels unless something says otherwise.
    if (Text(*this, Video, position, "PixelAspectRatio").empty() &&
        Text(*this, Video, position, "DisplayAspectRatio").empty())
        Fill_Field_By_Name_Float(Video, position, "PixelAspectRatio", 1.0, 3);

    // 7. Television standard of the ITU-R BT.601 frame sizes.
    {
        const vosk::WideString width = Text(*this, Video, position, "Width");
        const vosk::WideString height = Text(*this, Video, position, "Height");
        const vosk::WideString rate = Text(*this, Video, position, "FrameRate");
        const char16_t* standard = nullptr;
        if (Text(*this, Video, position, "Standard").empty() && (width == u"720" || width == u"704")) {
            if (height == u"576" && rate == u"25.000")
                standard = u"PAL";
            else if ((height == u"486" || height == u"480") && rate == u"29.970")
                standard = u"NTSC";
        }
        if (!standard && Text(*this, Video, position, "Standard").empty() && width == u"352") {
            if ((height == u"576" || height == u"288") && rate == u"25.000")
                standard = u"PAL";
            else if ((height == u"486" || height == u"480" || height == u"243" || height == u"240") &&
                     rate == u"29.970")
                standard = u"NTSC";
        }
        if (standard) Fill_Field_By_Name(Video, position, "Standard", standard);
    }

    // 8. Formats that are always progressive.
    if (Text(*this, Video, position, "ScanType").empty()) {
        const vosk::WideString format = Text(*this, Video, position, "Format");
        if (format == u"RED" || format == u"CineForm" || format == u"DPX" || format == u"EXR")
            Fill_Field_By_Name(Video, position, "ScanType", u"Progressive");
    }

    // 9. RGB is not subsampled.
    if (Text(*this, Video, position, "ColorSpace") == u"RGB" &&
        Text(*this, Video, position, "ChromaSubsampling") == u"4:4:4")
        Clear_Field_By_Name(Video, position, "ChromaSubsampling");

    // 10. Chroma subsampling with its siting.
    if (Text(*this, Video, position, "ChromaSubsampling/String").empty()) {
        const vosk::WideString subsampling = Text(*this, Video, position, "ChromaSubsampling");
        if (!subsampling.empty()) {
            const vosk::WideString siting = Text(*this, Video, position, "ChromaSubsampling_Position");
            Fill_Field_By_Name(Video, position, "ChromaSubsampling/String",
                               siting.empty() ? subsampling : vosk::WideString(subsampling + u" (" + siting + u")"));
        }
    }

    // 11. Mastering display luminance bounds, from "min: x cd/m2, max: y cd/m2".
    for (const char* base : {"MasteringDisplay_Luminance", "MasteringDisplay_Luminance_Original"}) {
        const std::string name = base;
        const std::string min_name = name + "_Min", max_name = name + "_Max";
        if (!Text(*this, Video, position, min_name.c_str()).empty() ||
            !Text(*this, Video, position, max_name.c_str()).empty())
            continue;
        const vosk::WideString luminance = Text(*this, Video, position, base);
        if (luminance.empty()) continue;
        Fill_Field_By_Name(Video, position, min_name.c_str(), Word_After(luminance, u"min: "));
        Fill_Field_By_Name(Video, position, max_name.c_str(), Word_After(luminance, u"max: "));
    }

    // 12. HDR formats and Dolby Vision.
    Complete_DolbyVision_Level(*this, position);
    Remove_DolbyVision_Duplicates(*this, position);
    Check_HDR10_Compatibility(*this, Video, position);
    Compose_HDR_Format_String(*this, Video, position);

    // 13. DNxHD class of a VC-3 stream, from its height, frame rate and bit rate.
    if (Text(*this, Video, position, "Format_Commercial_IfAny").empty() &&
        Text(*this, Video, position, "Format") == u"VC-3" &&
        Starts_With(Text(*this, Video, position, "Format_Profile"), u"HD")) {
        const std::uint64_t height = As_Integer(Text(*this, Video, position, "Height"));
        const std::int64_t megabits =
            vosk::Round_Float64_To_Int64(As_Float(Text(*this, Video, position, "BitRate")) / 1000000, true);
        const std::int64_t rate =
            vosk::Round_Float64_To_Int64(As_Float(Text(*this, Video, position, "FrameRate")), true);
        const std::uint32_t found = Find_DNxHD_Class(height, rate, megabits);
        const std::uint64_t bit_depth = As_Integer(Text(*this, Video, position, "BitDepth"));
        if (found != 0 && (bit_depth == 8 || bit_depth == 10)) {
            vosk::WideString name = u"DNxHD " + vosk::Make_WideString_Int64u(found);
            if (bit_depth == 10) name += u"x";
            Fill_Field_By_Name(Video, position, "Format_Commercial_IfAny", name);
        }
    }

    // 14. DNxHR profile name.
    if (Text(*this, Video, position, "Format_Commercial_IfAny").empty() &&
        Text(*this, Video, position, "Format") == u"VC-3") {
        const vosk::WideString profile = Text(*this, Video, position, "Format_Profile");
        if (Starts_With(profile, u"RI@"))
            Fill_Field_By_Name(Video, position, "Format_Commercial_IfAny", u"DNxHR " + profile.substr(3));
    }
}

} // namespace orbicle
