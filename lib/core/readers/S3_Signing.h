// Requests for objects of the S3 service: the service and region named by the host, the bucket-location request,
// and the signature header lines of a GET request (AWS Signature Version 4, empty payload).
//
// A URL is read as an S3 object when its scheme is "http" or "https", it carries a user name, and its host ends
// with S3_Host_Suffix; the user is the access key identifier and the password the secret key. The credentials never
// travel in the URL that is requested.
#pragma once

#include "core/readers/Url_Parts.h"

#include "WideString.h"
#include "WideStringList.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct curl_slist;

namespace orbicle {

class Reader_libcurl;
struct Transfer_State;

// The host-name suffix of the S3 service.
inline constexpr std::string_view S3_Host_Suffix = ".amazonaws.com";
// The region of hosts that name none, and of the bucket-location request.
inline constexpr std::string_view Default_S3_Region = "us-east-1";

// Works out the service and the region from the host, signs the request into the reader's header list when they
// name the S3 service (asking the service for the bucket's region when the host names a bucket without one), and
// stores the URL without user and password as the reader's source name. The parts lose their user and password.
// Answers true on failure (the cause has been reported).
bool S3_Prepare_Request(Url_Parts& parts, Reader_libcurl& reader, const vosk::WideStringList& header_lines);

// Asks the service, on the reader's easy handle, for the region of a bucket: a signed GET of "/<bucket>?location"
// to the host without the bucket. The region stays empty when the service answered with another status than 200
// (reported). Answers true on failure (reported).
bool S3_Query_Bucket_Location(const std::string& service, const std::string& bucket, const Url_Parts& parts,
                              Reader_libcurl& reader, const vosk::WideStringList& header_lines, std::string& region);

// Appends the signature header lines (S3_Signature_Lines at the signing clock's time) to the list, which may start
// null.
void S3_Sign_Request(curl_slist*& list, const Url_Parts& parts, const std::string& region, const std::string& service,
                     const vosk::WideStringList& header_lines);

// Write data of the bucket-location request.
struct Location_Answer {
    void* Easy_Handle = nullptr;
    vosk::WideString Url; // for messages
    std::string Region;   // empty until found
    std::string Body;     // the answer so far (a 200 answer may come in several pieces)
};

// Write callback of the bucket-location request (CURLOPT_WRITEFUNCTION); the user data is a Location_Answer.
std::size_t Receive_Location_Answer(char* bytes, std::size_t size, std::size_t count, void* answer);

// ---- The parts that need no transfer ----

// What the host of an S3 URL names.
struct S3_Host_Scope {
    std::string Service;       // "s3", "s3-website" ...; empty when not recognised
    std::string Region;        // empty when not recognised or still to be asked for
    std::string Bucket;        // the bucket whose location gives the region, when Ask_Location is set
    bool Ask_Location = false; // the host names a bucket of the "s3" service without a region
};
S3_Host_Scope S3_Read_Host(const std::string& host);

// The header lines that sign a GET of the URL parts with an empty payload at the given time, in the order in which
// they are sent: "Authorization: ...", "x-amz-content-sha256: ...", "x-amz-date: ...", then the header lines that
// begin with "x-amz-" and hold a ":", unchanged (they are signed too). Other header lines are not signed.
std::vector<std::string> S3_Signature_Lines(const Url_Parts& parts, const std::string& region,
                                            const std::string& service, const vosk::WideStringList& header_lines,
                                            std::time_t now);

// The region named by a bucket-location answer (a "LocationConstraint" document; an empty element is "us-east-1");
// empty when the text names none.
std::string S3_Location_Region(const std::string& answer);

// The clock that time-stamps the signatures (seconds since 1970, UTC); null restores the system clock. Tests set a
// fixed time so that signatures can be checked.
using S3_Signing_Clock = std::time_t (*)();
void Set_S3_Signing_Clock(S3_Signing_Clock clock);

} // namespace orbicle
