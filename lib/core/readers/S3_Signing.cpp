#include "core/readers/S3_Signing.h"

namespace orbicle {

bool S3_Prepare_Request(Url_Parts&, Reader_libcurl&, const vosk::WideStringList&) {
    return false;
}

bool S3_Query_Bucket_Location(const std::string&, const std::string&, const Url_Parts&, Reader_libcurl&,
                              const vosk::WideStringList&, std::string&) {
    return true;
}

void S3_Sign_Request(curl_slist*&, const Url_Parts&, const std::string&, const std::string&,
                     const vosk::WideStringList&) {}

void Set_S3_Signing_Clock(S3_Signing_Clock) {}

std::size_t Receive_Location_Answer(char*, std::size_t, std::size_t, void*) {
    return 0;
}

} // namespace orbicle
