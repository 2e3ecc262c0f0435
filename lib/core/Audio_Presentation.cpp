#include "core/Audio_Presentation.h"

namespace orbicle {

vosk::WideString Build_Highest_Format_Text(StreamKind, std::uint64_t, const vosk::WideStringList&, bool&) {
    return {};
}

vosk::WideString Build_ChannelLayout_2018_Text(const vosk::WideString& layout, const vosk::WideString&) {
    return layout;
}

vosk::WideString Build_Extra_ChannelLayout_2018_Text(StreamKind, const vosk::WideString&, const vosk::WideString& value,
                                                     const vosk::WideString&, bool&) {
    return value;
}

} // namespace orbicle
