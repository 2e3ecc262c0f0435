// The display form of a URL: the form in which a URL appears in reports, fields, events and messages, without
// the password of its user information and without its query.
#pragma once

#include "WideString.h"

#include <cstddef>

namespace orbicle {

// "scheme://user:password@host/path?query#fragment" gives "scheme://user@host/path": the password and its ":" go,
// and everything from the first "?" on. A text without "://" is answered unchanged.
vosk::WideString Url_Display_Form(const vosk::WideString& url);

// Position where the path of a URL begins (the end of its host part); npos for a text without "://".
std::size_t Url_Path_Start(const vosk::WideString& url);

} // namespace orbicle
