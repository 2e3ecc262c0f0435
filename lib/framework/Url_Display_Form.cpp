#include "framework/Url_Display_Form.h"

#include <algorithm>
#include <string_view>

namespace orbicle {

namespace {

constexpr std::size_t None = vosk::WideString::npos;

// One to five digits between begin and end.
bool Is_Port(const vosk::WideString& url, std::size_t begin, std::size_t end) {
    if (end <= begin || end - begin > 5) return false;
    for (std::size_t index = begin; index < end; ++index)
        if (url[index] < u'0' || url[index] > u'9') return false;
    return true;
}

bool Is_Slash(char16_t unit) {
    return unit == u'/' || unit == u'\\';
}

// How many slashes or backslashes a name begins with.
std::size_t Leading_Separators(const vosk::WideString& name) {
    std::size_t leading = 0;
    while (leading < name.size() && Is_Slash(name[leading]))
        ++leading;
    return leading;
}

// Where the authority of a URL name begins, backslashes counting as slashes: after the separators that begin a
// network-path reference (two or more: a UNC name written with more, as in "file://///host/x" of RFC 8089 E.3.2,
// names the same host), else after the first ":" and two slashes; None when the name is no URL.
std::size_t Authority_Start(const vosk::WideString& name) {
    const std::size_t leading = Leading_Separators(name);
    if (leading >= 2) return leading < name.size() ? leading : None;
    for (std::size_t colon = name.find(u':'); colon != None; colon = name.find(u':', colon + 1))
        if (colon + 2 < name.size() && Is_Slash(name[colon + 1]) && Is_Slash(name[colon + 2])) return colon + 3;
    return None;
}

// The path of a URL (from the authority's end) without the parameters of its segments: from each ";" to the next
// "/".
void Drop_Path_Parameters(vosk::WideString& url, std::size_t path_start) {
    std::size_t at = url.find(u';', path_start);
    while (at != None) {
        const std::size_t end = std::min(url.find(u'/', at), url.size());
        url.erase(at, end - at);
        at = url.find(u';', at);
    }
}

} // namespace

bool Is_Url_Name(const vosk::WideString& name) {
    return Authority_Start(name) != None;
}

vosk::WideString Url_With_Slashes(const vosk::WideString& name) {
    const std::size_t authority = Authority_Start(name);
    if (authority == None) return name;
    vosk::WideString slashed = name;
    std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
    // A network-path reference begins with "//", however many separators were written.
    if (Leading_Separators(name) > 2) slashed.erase(0, authority - 2);
    return slashed;
}

namespace {

// Whether the text at the position begins with the given lower-case ASCII word, without regard to case.
bool Begins_With_Word(const vosk::WideString& text, std::size_t at, std::u16string_view lower) {
    if (text.size() < at || text.size() - at < lower.size()) return false;
    for (std::size_t index = 0; index < lower.size(); ++index) {
        char16_t unit = text[at + index];
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + (u'a' - u'A'));
        if (unit != lower[index]) return false;
    }
    return true;
}

} // namespace

bool Has_File_Scheme(const vosk::WideString& name) {
    return Begins_With_Word(name, 0, u"file:");
}

std::size_t File_Url_Local_Path(const vosk::WideString& name) {
    constexpr std::size_t Scheme_Size = 5; // "file:"
    if (!Has_File_Scheme(name)) return None;
    const std::size_t authority = Scheme_Size + 2;
    if (name.size() < authority || !Is_Slash(name[Scheme_Size]) || !Is_Slash(name[Scheme_Size + 1])) return Scheme_Size;
    // "file://" and an empty authority, or "localhost" (host names have no case): the path that follows is local.
    if (name.size() > authority && Is_Slash(name[authority])) return authority;
    constexpr std::u16string_view Local_Host = u"localhost";
    if (Begins_With_Word(name, authority, Local_Host) && name.size() > authority + Local_Host.size() &&
        Is_Slash(name[authority + Local_Host.size()]))
        return authority + Local_Host.size();
    return None;
}

bool Url_User_Info(const vosk::WideString& name, std::size_t& begin, std::size_t& end) {
    const std::size_t authority = Authority_Start(name);
    if (authority == None) return false;
    const std::size_t authority_end = std::min(name.find_first_of(u"/\\?#", authority), name.size());
    const std::size_t at = authority_end > authority ? name.rfind(u'@', authority_end - 1) : None;
    if (at == None || at < authority) return false;
    begin = authority;
    end = at;
    return true;
}

std::size_t Url_Path_Start(const vosk::WideString& url) {
    const std::size_t scheme_end = url.find(u"://");
    if (scheme_end == None) return None;
    const std::size_t authority = scheme_end + 3;
    const std::size_t end = url.find_first_of(u"/?#", authority);
    return end == None ? url.size() : end;
}

namespace {

// The first colon from the position on, written as it is or as the escape "%3A" (either case). A user part that
// holds an escaped colon is one user name (RFC 3986 3.2.1 splits at the first colon as written, then decodes), but
// HTTP basic authentication (RFC 7617 2) sends it as a user and a password split there: what follows is as secret
// as a password.
std::size_t Find_Colon(const vosk::WideString& url, std::size_t from) {
    const std::size_t colon = url.find(u':', from);
    for (std::size_t at = url.find(u"%3", from); at != None && at < colon; at = url.find(u"%3", at + 1))
        if (at + 2 < url.size() && (url[at + 2] == u'A' || url[at + 2] == u'a')) return at;
    return colon;
}

// The display form of a URL whose authority begins at the given position: without the password, the query, the
// fragment and the parameters of the path's segments.
vosk::WideString Reduce_Url(const vosk::WideString& url, std::size_t authority) {
    const std::size_t query = std::min(url.find(u'?', authority), url.size());

    // The user information ends at the last "@" of the authority (RFC 3986: the authority ends at "/", "?" or "#"),
    // so a password may hold "@". Without one there, the URL splitting of the transfer takes the text up to the
    // first "@" for user and password, as when a secret key holds "/" or "#": that is hidden too, unless the
    // authority is an address in brackets or ends with a port.
    const std::size_t authority_end = std::min(url.find_first_of(u"/?#", authority), url.size());
    const std::size_t colon = Find_Colon(url, authority);
    std::size_t at = authority_end > authority ? url.rfind(u'@', authority_end - 1) : None;
    if (at == None || at < authority) {
        const std::size_t port = authority_end > authority ? url.rfind(u':', authority_end - 1) : None;
        const bool host_and_port = (authority < url.size() && url[authority] == u'[') ||
                                   (port != None && port >= authority && Is_Port(url, port + 1, authority_end));
        at = host_and_port ? None : url.find(u'@', authority);
    }
    vosk::WideString display;
    std::size_t host = authority; // where the host begins in the display form
    if (at == None || colon >= at) {
        display = url.substr(0, query);
    } else if (at > query) {
        // The password and its ":" go, and an "@" behind the query ends nothing that may be shown.
        display = url.substr(0, std::min(colon, query));
    } else {
        display = url.substr(0, colon);
        host = display.size();
        display += url.substr(at, query - at);
    }
    // Nothing from the fragment on, nor the parameters of the path's segments.
    display.resize(std::min(display.find(u'#', host), display.size()));
    Drop_Path_Parameters(display, std::min(display.find(u'/', host), display.size()));
    return display;
}

} // namespace

vosk::WideString Url_Display_Form(const vosk::WideString& name) {
    const std::size_t authority = Authority_Start(name);
    if (authority == None) return name;
    if (Leading_Separators(name) > 2) return Url_Display_Form(vosk::WideString(u"//") + name.substr(authority));
    const vosk::WideString url = Url_With_Slashes(name);
    // A name given to the URL reader as it is splits at its first "://"; one that a file names is opened with its
    // backslashes read as slashes, which may put the authority before that. When the two readings differ and the
    // first "://" is followed by user information, either could send a password: nothing from the earlier
    // authority on is shown.
    const std::size_t exact = name.find(u"://");
    if (exact != None && exact + 3 != authority && name.find(u'@', exact + 3) != None) return url.substr(0, authority);
    // Where both readings find the authority at one place, what the first reading takes for the password is
    // hidden before the backslashes become slashes.
    if (exact != None && exact + 3 == authority && name.find(u'\\') != None)
        return Reduce_Url(Url_With_Slashes(Reduce_Url(name, authority)), authority);
    return Reduce_Url(url, authority);
}

} // namespace orbicle
