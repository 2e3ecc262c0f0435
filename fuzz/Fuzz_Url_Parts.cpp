// Fuzz target of the URL texts of the URL reader: the input is a URL, split into its parts and rebuilt, each part
// classified, encoded and decoded, and shown in its display form. Nothing is fetched. Decoding an encoded text must
// give it back, an encoded text never needs encoding again, and the display form of a URL with "://" never shows
// the password that the splitting found within the authority, nor what follows a colon escaped in the user part; a
// "file:" name is either a local name without a host or a URL, never the local name of its authority; a break of
// these ends the process, so that the fuzzer keeps the input.
#include "core/readers/Url_Parts.h"
#include "framework/Url_Display_Form.h"

#include "WideString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Fail_Url(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, text.c_str());
    std::abort();
}

void Check_Coding(const std::string& text) {
    orbicle::Classify_Url_Component(text, true);
    orbicle::Classify_Url_Component(text, false);
    orbicle::Percent_Decode(text);
    const std::string encoded = orbicle::Percent_Encode(text);
    if (orbicle::Percent_Decode(encoded) != text) Fail_Url("decoding the encoded text changes it", text);
    if (orbicle::Classify_Url_Component(encoded, true) == orbicle::Url_Component_Needs_Encoding)
        Fail_Url("an encoded text needs encoding", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    orbicle::Url_Parts parts;
    parts.Parse(url);
    for (const std::string* part :
         {&parts.User, &parts.Password, &parts.Host, &parts.Path, &parts.Query, &parts.Fragment})
        Check_Coding(*part);

    orbicle::Url_Parts again;
    again.Parse(parts.Build());
    again.Build();

    const vosk::WideString wide = vosk::WideString().Decode_Utf8_Range(url.data(), 0, url.size());
    const std::string display = orbicle::Url_Display_Form(wide).Encode_Utf8();
    // Only printable ASCII keeps its bytes through the wide text. The user information follows the first "://".
    // User information that reaches past the authority ("/" or "#") is shown when the authority is a host and a port.
    bool printable = true;
    for (const char byte : url)
        printable = printable && byte >= 0x20 && byte < 0x7F;
    const std::size_t authority = url.find("://");
    if (printable && !parts.Password.empty() &&
        (parts.User + parts.Password).find_first_of("/#") == std::string::npos && authority != std::string::npos &&
        authority + 3 <= display.size() &&
        std::string_view(display).substr(authority + 3).starts_with(parts.User + ':' + parts.Password))
        Fail_Url("the display form shows the password", url);
    // Nor what follows a colon escaped in the user part, which basic authentication sends as a password (with the
    // same exception).
    const bool escaped_colon =
        parts.User.find("%3A") != std::string::npos || parts.User.find("%3a") != std::string::npos;
    if (printable && escaped_colon && (parts.User + parts.Password).find_first_of("/#") == std::string::npos &&
        authority != std::string::npos && authority + 3 <= display.size() &&
        std::string_view(display).substr(authority + 3).starts_with(parts.User))
        Fail_Url("the display form shows what follows an escaped colon", url);

    // "file:" and two slashes: local only with an empty authority or "localhost", else a URL.
    const std::size_t local = orbicle::File_Url_Local_Path(wide);
    const auto slash = [&](std::size_t at) { return at < wide.size() && (wide[at] == u'/' || wide[at] == u'\\'); };
    if (local != vosk::WideString::npos && (local > wide.size() || !orbicle::Has_File_Scheme(wide)))
        Fail_Url("a local path outside the name", url);
    if (orbicle::Has_File_Scheme(wide) && slash(5) && slash(6)) {
        if (local == vosk::WideString::npos && !orbicle::Is_Url_Name(wide)) Fail_Url("a host that is no URL", url);
        if (local != vosk::WideString::npos && local != 7 && (local != 16 || !slash(16)))
            Fail_Url("a local path after a host", url);
    }
    return 0;
}
