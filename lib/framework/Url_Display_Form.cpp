#include "framework/Url_Display_Form.h"

namespace orbicle {

std::size_t Url_Path_Start(const vosk::WideString& url) {
    const std::size_t scheme_end = url.find(u"://");
    if (scheme_end == vosk::WideString::npos) return vosk::WideString::npos;
    const std::size_t authority = scheme_end + 3;
    const std::size_t end = url.find_first_of(u"/?#", authority);
    return end == vosk::WideString::npos ? url.size() : end;
}

vosk::WideString Url_Display_Form(const vosk::WideString& url) {
    const std::size_t path_start = Url_Path_Start(url);
    if (path_start == vosk::WideString::npos) return url;
    vosk::WideString display = url;
    // RFC 3986: the user information ends at the last "@" of the authority; a ":" in it starts the password.
    std::size_t path = path_start;
    const std::size_t authority = display.find(u"://") + 3;
    const std::size_t at = display.rfind(u'@', path == 0 ? 0 : path - 1);
    if (at != vosk::WideString::npos && at >= authority && at < path) {
        const std::size_t colon = display.find(u':', authority);
        if (colon < at) {
            display.erase(colon, at - colon);
            path -= at - colon;
        }
    }
    const std::size_t query = display.find(u'?', path);
    if (query != vosk::WideString::npos) display.resize(query);
    return display;
}

} // namespace orbicle
