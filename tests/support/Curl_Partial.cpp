// A stand-in for libcurl that exports every entry point the URL reader resolves except curl_version_info: the
// loader must count it as not loaded. Nothing here is ever called.
extern "C" {
void* curl_easy_init() {
    return nullptr;
}
int curl_easy_setopt(void*, int, ...) {
    return 48;
}
int curl_easy_perform(void*) {
    return 2;
}
void curl_easy_cleanup(void*) {}
int curl_easy_getinfo(void*, int, ...) {
    return 48;
}
void* curl_slist_append(void*, const char*) {
    return nullptr;
}
void curl_slist_free_all(void*) {}
void* curl_easy_duphandle(void*) {
    return nullptr;
}
const char* curl_easy_strerror(int) {
    return "";
}
void* curl_multi_init() {
    return nullptr;
}
int curl_multi_add_handle(void*, void*) {
    return 1;
}
int curl_multi_remove_handle(void*, void*) {
    return 1;
}
int curl_multi_perform(void*, int*) {
    return 1;
}
int curl_multi_cleanup(void*) {
    return 1;
}
}
