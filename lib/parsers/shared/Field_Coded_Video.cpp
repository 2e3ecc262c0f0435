#include "parsers/shared/Field_Coded_Video.h"

#include <cmath>
#include <string>

namespace orbicle {

namespace {

constexpr StreamKind Video = StreamKind::Video;

} // namespace

bool Describe_Field_Coded_Frames(File__Analyze& container, std::uint64_t position, File__Analyze& parser) {
    if (parser.Count_Streams(Video) == 0 || position >= container.Count_Streams(Video)) return false;
    if (parser.Query_Field_By_Name_Ref(Video, 0, "ScanType_StoreMethod") != u"SeparatedFields") return false;
    const auto stream = [&](const char* name) { return parser.Query_Field_By_Name(Video, 0, name); };
    const auto here = [&](const char* name) { return container.Query_Field_By_Name(Video, position, name); };
    const auto set = [&](const std::string& name, const vosk::WideString& value) {
        if (value.empty())
            container.Clear_Field_By_Name(Video, position, name.c_str());
        else
            container.Fill_Field_By_Name(Video, position, name.c_str(), value, true);
    };

    // The container describes fields when it gives half the frame's height (ffmpeg's tracks) or twice the frame
    // rate: mkvmerge writes the frame's height over one block per field at the field rate.
    const std::uint64_t frame_height = stream("Height").Parse_Int64u();
    const std::uint64_t container_height = here("Height").Parse_Int64u();
    const double frame_rate = stream("FrameRate").Parse_Float64();
    const double container_rate = here("FrameRate").Parse_Float64();
    const bool field_height = frame_height != 0 && frame_height == 2 * container_height;
    const bool field_rate = frame_rate != 0 && std::fabs(container_rate - 2 * frame_rate) < frame_rate / 1000;
    if (!field_height && !field_rate) return false;

    // The container's field values go aside, the stream's frame values come in; a companion that says what the
    // field says again is dropped.
    for (const char* name : {"Height", "PixelAspectRatio", "DisplayAspectRatio", "ScanType", "ScanOrder"}) {
        const vosk::WideString own = stream(name);
        const std::string original = std::string(name) + "_Original";
        if (!own.empty() && own != here(name)) {
            set(original, here(name));
            set(name, own);
        }
        if (here(original.c_str()) == here(name)) set(original, vosk::WideString());
    }

    // The container counts its samples or blocks, which are fields.
    const std::uint64_t fields = here("FrameCount").Parse_Int64u();
    if (fields != 0) container.Fill_Field_By_Name_UInt64(Video, position, "FrameCount", fields / 2, 10, true);

    if (field_rate)
        for (const char* part : {"", "_Num", "_Den"}) {
            set(std::string("FrameRate_Original") + part, here((std::string("FrameRate") + part).c_str()));
            set(std::string("FrameRate") + part, stream((std::string("FrameRate") + part).c_str()));
        }
    return true;
}

} // namespace orbicle
