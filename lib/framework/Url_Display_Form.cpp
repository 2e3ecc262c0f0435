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

namespace {

// One to five digits between begin and end.
bool Is_Port(const vosk::WideString& url, std::size_t begin, std::size_t end) {
    if (end <= begin || end - begin > 5) return false;
    for (std::size_t index = begin; index < end; ++index)
        if (url[index] < u'0' || url[index] > u'9') return false;
    return true;
}

} // namespace

vosk::WideString Url_Display_Form(const vosk::WideString& url) {
    constexpr std::size_t none = vosk::WideString::npos;
    const std::size_t scheme_end = url.find(u"://");
    if (scheme_end == none) return url;
    const std::size_t authority = scheme_end + 3;
    const std::size_t query = std::min(url.find(u'?'), url.size());

    // The user information ends at the last "@" of the authority (RFC 3986: the authority ends at "/", "?" or "#"),
    // so a password may hold "@". Without one there, the URL splitting of the transfer takes the text up to the
    // first "@" for user and password, as when a secret key holds "/": that is hidden too, unless the authority is
    // an address in brackets or ends with a port.
    const std::size_t authority_end = std::min(url.find_first_of(u"/?#", authority), url.size());
    const std::size_t colon = url.find(u':', authority);
    std::size_t at = authority_end > authority ? url.rfind(u'@', authority_end - 1) : none;
    if (at == none || at < authority) {
        const std::size_t port = authority_end > authority ? url.rfind(u':', authority_end - 1) : none;
        const bool host_and_port = (authority < url.size() && url[authority] == u'[') ||
                                   (port != none && port >= authority && Is_Port(url, port + 1, authority_end));
        at = host_and_port ? none : url.find(u'@', authority);
    }
    if (at == none || colon >= at) return url.substr(0, query);
    // The password and its ":" go; so does everything from the first "?" on, and an "@" behind it ends nothing
    // that may be shown.
    if (at > query) return url.substr(0, std::min(colon, query));
    vosk::WideString display = url.substr(0, colon);
    display += url.substr(at, query - at);
    return display;
}

} // namespace orbicle
