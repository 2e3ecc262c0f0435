// Text and Image stream completion: the frame rate or frame count of subtitles counted in frames, and the HDR
// fields and picture-type text of images.
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"

#include "Byte_Order.h"

namespace orbicle {

using namespace completion;

void File__Analyze::Complete_Text_Stream(std::uint64_t position) {
    constexpr StreamKind Kind = StreamKind::Text;
    if (Text(*this, Kind, position, "FrameRate").empty()) {
        const std::uint64_t count = As_Integer(Text(*this, Kind, position, "FrameCount"));
        const double seconds = As_Float(Text(*this, Kind, position, "Duration")) / 1000;
        if (count != 0 && seconds != 0)
            Fill_Field_Float(Kind, position, Get_Generic_Field_Index(Kind, Generic_FrameRate),
                             static_cast<double>(count) / seconds, 3);
    }
    if (Text(*this, Kind, position, "FrameCount").empty()) {
        const double seconds = As_Float(Text(*this, Kind, position, "Duration")) / 1000;
        const double rate = As_Float(Text(*this, Kind, position, "FrameRate"));
        if (seconds > 0 && rate > 0)
            Fill_Field_UInt64(Kind, position, Get_Generic_Field_Index(Kind, Generic_FrameCount),
                              static_cast<std::uint64_t>(vosk::Round_Float64_To_Int64(rate * seconds, true)));
    }
}

void File__Analyze::Complete_Image_Stream(std::uint64_t position) {
    constexpr StreamKind Kind = StreamKind::Image;
    Check_HDR10_Compatibility(*this, Kind, position);
    Compose_HDR_Format_String(*this, Kind, position);

    // Picture type (cover, back cover, leaflet page ...) in the interface language, or as it is.
    if (Text(*this, Kind, position, "Type/String").empty()) {
        const vosk::WideString type = Text(*this, Kind, position, "Type");
        if (!type.empty()) {
            const vosk::WideString key = u"Type_" + type;
            vosk::WideString translated = Global_Config::Instance().Translate(key);
            if (translated == key) translated = type;
            Fill_Field_By_Name(Kind, position, "Type/String", translated);
        }
    }
}

} // namespace orbicle
