#include "framework/Url_Display_Form.h"

#include <algorithm>

namespace orbicle {

std::size_t Url_Path_Start(const vosk::WideString& url) {
    const std::size_t scheme_end = url.find(u"://");
    if (scheme_end == vosk::WideString::npos) return vosk::WideString::npos;
    const std::size_t authority = scheme_end + 3;
    const std::size_t end = url.find_first_of(u"/?#", authority);
    return end == vosk::WideString::npos ? url.size() : end;
}

vosk::WideString Url_Display_Form(const vosk::WideString& url) {
    constexpr std::size_t none = vosk::WideString::npos;
    const std::size_t scheme_end = url.find(u"://");
    if (scheme_end == none) return url;
    const std::size_t authority = scheme_end + 3;
    const std::size_t query = std::min(url.find(u'?'), url.size());

    // The user information ends at the last "@" of the authority (RFC 3986: the authority ends at "/", "?" or "#"),
    // so a password may hold "@". Without one there, the first "@" of the text ends it, as when a secret key holds
    // "/": whatever may be a password is hidden.
    const std::size_t authority_end = std::min(url.find_first_of(u"/?#", authority), url.size());
    std::size_t at = authority_end > authority ? url.rfind(u'@', authority_end - 1) : none;
    if (at == none || at < authority) at = url.find(u'@', authority);
    const std::size_t colon = url.find(u':', authority);
    if (at == none || colon >= at) return url.substr(0, query);
    // The password and its ":" go; so does everything from the first "?" on, and an "@" behind it ends nothing
    // that may be shown.
    if (at > query) return url.substr(0, std::min(colon, query));
    vosk::WideString display = url.substr(0, colon);
    display += url.substr(at, query - at);
    return display;
}

} // namespace orbicle
