// libcurl, loaded at run time (never linked): the library module, the fifteen entry points the URL reader calls
// and the load state, shared by the whole process. Only the constants and types of curl/curl.h are used.
#pragma once

// The type-checking macros of curl/curl.h would shadow the entry-point members below.
#ifndef CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_TYPECHECK
#endif
#include <curl/curl.h>

#include <string>
#include <vector>

namespace orbicle {

// The entry points, in the order in which the loader resolves them; all are required.
struct Curl_Entry_Points {
    CURL* (*Easy_Init)() = nullptr;
    CURLcode (*Easy_Setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*Easy_Perform)(CURL*) = nullptr;
    void (*Easy_Cleanup)(CURL*) = nullptr;
    CURLcode (*Easy_Getinfo)(CURL*, CURLINFO, ...) = nullptr;
    curl_slist* (*Slist_Append)(curl_slist*, const char*) = nullptr;
    void (*Slist_Free_All)(curl_slist*) = nullptr;
    CURL* (*Easy_Duphandle)(CURL*) = nullptr;
    const char* (*Easy_Strerror)(CURLcode) = nullptr;
    curl_version_info_data* (*Version_Info)(CURLversion) = nullptr; // resolved, never called
    CURLM* (*Multi_Init)() = nullptr;
    CURLMcode (*Multi_Add_Handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*Multi_Remove_Handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*Multi_Perform)(CURLM*, int*) = nullptr;
    CURLMcode (*Multi_Cleanup)(CURLM*) = nullptr;
};

enum class Curl_Load_State {
    Loaded,     // every entry point is resolved
    Not_Found,  // no library file could be opened
    Incomplete, // a library was opened but lacks an entry point
};

// Loads the library when it is not loaded yet: the first name of the loader's list that opens ("libcurl.so.4",
// then "libcurl.so"), then every entry point. Once loaded, it stays loaded for the life of the process; a failed
// attempt is tried again at the next call. Thread-safe.
Curl_Load_State Load_Curl_Library();

// The resolved entry points; every member is null until Load_Curl_Library answered Loaded.
const Curl_Entry_Points& Curl_Api();

// The library file names the loader tries, in order, for tests that point it at missing or partial libraries.
// Forgets an earlier load (the opened modules stay open); the next call loads by the new names.
void Set_Curl_Library_Names(const std::vector<std::string>& names);

} // namespace orbicle
