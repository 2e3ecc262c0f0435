// libcurl through dlopen.
#include "config/Curl_Library.h"

#include <dlfcn.h>

#include <mutex>

namespace orbicle {

namespace {

// One lock for the load state: two analyses that open their first URL at once, or an analysis and the
// configuration's "info_canhandleurls" query, never fill the table together.
std::mutex Loader_Lock;
Curl_Entry_Points Entry_Points;
bool Loaded = false;
std::vector<std::string> Library_Names = {"libcurl.so.4", "libcurl.so"};

template <typename Entry> bool Resolve(void* library, const char* name, Entry& entry) {
    void* address = dlsym(library, name);
    entry = reinterpret_cast<Entry>(address);
    return address != nullptr;
}

bool Resolve_All(void* library, Curl_Entry_Points& table) {
    // Every one is tried, so that a partial library leaves a predictable table; all are needed.
    bool complete = Resolve(library, "curl_easy_init", table.Easy_Init);
    complete &= Resolve(library, "curl_easy_setopt", table.Easy_Setopt);
    complete &= Resolve(library, "curl_easy_perform", table.Easy_Perform);
    complete &= Resolve(library, "curl_easy_cleanup", table.Easy_Cleanup);
    complete &= Resolve(library, "curl_easy_getinfo", table.Easy_Getinfo);
    complete &= Resolve(library, "curl_slist_append", table.Slist_Append);
    complete &= Resolve(library, "curl_slist_free_all", table.Slist_Free_All);
    complete &= Resolve(library, "curl_easy_duphandle", table.Easy_Duphandle);
    complete &= Resolve(library, "curl_easy_strerror", table.Easy_Strerror);
    complete &= Resolve(library, "curl_version_info", table.Version_Info);
    complete &= Resolve(library, "curl_multi_init", table.Multi_Init);
    complete &= Resolve(library, "curl_multi_add_handle", table.Multi_Add_Handle);
    complete &= Resolve(library, "curl_multi_remove_handle", table.Multi_Remove_Handle);
    complete &= Resolve(library, "curl_multi_perform", table.Multi_Perform);
    complete &= Resolve(library, "curl_multi_cleanup", table.Multi_Cleanup);
    return complete;
}

} // namespace

Curl_Load_State Load_Curl_Library() {
    std::lock_guard<std::mutex> guard(Loader_Lock);
    if (Loaded) return Curl_Load_State::Loaded;
    void* library = nullptr;
    for (const std::string& name : Library_Names) {
        library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library) break;
    }
    if (!library) return Curl_Load_State::Not_Found;
    // The module is never closed: handles and callbacks of running transfers point into it.
    Curl_Entry_Points table;
    if (!Resolve_All(library, table)) return Curl_Load_State::Incomplete;
    Entry_Points = table;
    Loaded = true;
    return Curl_Load_State::Loaded;
}

const Curl_Entry_Points& Curl_Api() {
    return Entry_Points;
}

void Set_Curl_Library_Names(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> guard(Loader_Lock);
    Library_Names = names;
    Loaded = false;
    Entry_Points = Curl_Entry_Points();
}

} // namespace orbicle
