// Requests for objects of the S3 service: the region of the host, the bucket-location request, and the signature
// header lines of a GET request (AWS Signature Version 4, empty payload).
#pragma once

#include "core/readers/Url_Parts.h"

#include "WideString.h"
#include "WideStringList.h"

#include <cstddef>
#include <ctime>
#include <string>

struct curl_slist;

namespace orbicle {

class Reader_libcurl;
struct Transfer_State;

// Works out the service and the region from the host, signs the request into the reader's header list when they
// name the S3 service, and stores the URL without user and password as the reader's source name. The parts lose
// their user and password. Answers true on failure (the cause has been reported).
bool S3_Prepare_Request(Url_Parts& parts, Reader_libcurl& reader, const vosk::WideStringList& header_lines);

// Asks the service, on the reader's transfer handle, for the region of a bucket. Answers true on failure.
bool S3_Query_Bucket_Location(const std::string& service, const std::string& bucket, const Url_Parts& parts,
                              Reader_libcurl& reader, const vosk::WideStringList& header_lines, std::string& region);

// Appends the signature header lines, then the signed "x-amz-" lines of the header lines, to the list (which may
// start null).
void S3_Sign_Request(curl_slist*& list, const Url_Parts& parts, const std::string& region, const std::string& service,
                     const vosk::WideStringList& header_lines);

// The clock that time-stamps the signatures (seconds since 1970, UTC); null restores the system clock. Tests set a
// fixed time so that signatures can be checked.
using S3_Signing_Clock = std::time_t (*)();
void Set_S3_Signing_Clock(S3_Signing_Clock clock);

// Write data of the bucket-location request.
struct Location_Answer {
    void* Easy_Handle = nullptr;
    vosk::WideString Url; // for messages
    std::string Region;   // empty until found
};

// Write callback of the bucket-location request; the user data is a Location_Answer.
std::size_t Receive_Location_Answer(char* bytes, std::size_t size, std::size_t count, void* answer);

} // namespace orbicle
