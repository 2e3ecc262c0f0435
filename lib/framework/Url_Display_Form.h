// What a name is taken for (a URL or a local name), and the display form of a URL: the form in which a URL appears
// in reports, fields, events and messages, without the password of its user information, its query, its fragment
// and the parameters of its path segments.
#pragma once

#include "WideString.h"

#include <cstddef>

namespace orbicle {

// A name is a URL when it holds "://" (a scheme and an authority), or begins with "//" and an authority (a
// network-path reference, RFC 3986 4.2, which takes the scheme of the document that names it; more separators
// before the authority name the same host), also once its backslashes are read as slashes ("http:\\host\x.ts",
// "\\host\x.ts").
bool Is_Url_Name(const vosk::WideString& name);

// A URL name with its backslashes read as slashes, a network-path reference beginning with "//"; a name that is
// no URL unchanged.
vosk::WideString Url_With_Slashes(const vosk::WideString& name);

// "scheme://user:password@host:port/a;p=1/b?query#fragment" gives "scheme://user@host:port/a/b": the password and
// its ":" go (as does what follows a colon escaped as "%3A" in the user part), the parameters of each path segment
// (from ";" to the segment's end), and everything from the first "?" or "#" on. A network-path reference keeps its
// "//" without scheme; backslashes come out as slashes. A name that is no URL is answered unchanged.
vosk::WideString Url_Display_Form(const vosk::WideString& url);

// Whether a name begins with the "file:" scheme, without regard to case (RFC 3986 3.1).
bool Has_File_Scheme(const vosk::WideString& name);

// Where the local path of a "file:" name begins (RFC 8089; backslashes read as slashes): at the third slash of
// "file:///ABS", at the slash after the host of "file://localhost/ABS", after the colon of "file:NAME". npos for a
// name of another scheme or of none, and for "file://" followed by any other authority: that names a host, and is
// a URL like any other.
std::size_t File_Url_Local_Path(const vosk::WideString& name);

// Where the user information of a URL name lies (backslashes read as slashes): from the authority's start to
// before the last "@" of the authority. False when the name is no URL or its authority holds no "@".
bool Url_User_Info(const vosk::WideString& name, std::size_t& begin, std::size_t& end);

// Position where the path of a URL begins (the end of its host part); npos for a text without "://".
std::size_t Url_Path_Start(const vosk::WideString& url);

} // namespace orbicle
