// S3 requests on the URL reader's transfer: signing the request, asking for a bucket's region, removing the
// credentials from the URL that is requested.
#include "core/readers/S3_Signing.h"

#include "config/Global_Config.h"
#include "core/readers/Reader_libcurl.h"
#include "framework/Url_Display_Form.h"

#include <algorithm>
#include <atomic>

namespace orbicle {

namespace {

std::atomic<S3_Signing_Clock> Signing_Clock{nullptr};

// A bucket-location answer larger than this holds no usable region.
constexpr std::size_t Location_Answer_Limit = 65536;

// Server text for a message: UTF-8 (a text that is not is read one character per byte), with control characters
// replaced by U+FFFD so that no terminal escape or line break reaches the log.
vosk::WideString S3_Message_Text(const char* bytes, std::size_t size) {
    vosk::WideString text;
    text.Decode_Utf8_Range(bytes, 0, size);
    if (text.empty()) text.Decode_Latin1_Range(bytes, 0, size);
    for (char16_t& unit : text)
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) unit = 0xFFFD;
    return text;
}

void Report_Location_Answer(const Location_Answer& answer, const char* bytes, std::size_t size) {
    vosk::WideString text = Url_Display_Form(answer.Url);
    text += u", ";
    text += S3_Message_Text(bytes, size);
    Global_Config::Instance().Send_Log_Event(0xC0, 0xFF, 0, text);
}

} // namespace

void Set_S3_Signing_Clock(S3_Signing_Clock clock) {
    Signing_Clock = clock;
}

void S3_Sign_Request(curl_slist*& list, const Url_Parts& parts, const std::string& region, const std::string& service,
                     const vosk::WideStringList& header_lines) {
    const S3_Signing_Clock clock = Signing_Clock;
    const std::time_t now = clock != nullptr ? clock() : std::time(nullptr);
    const auto append = Reader_libcurl::Curl().Slist_Append;
    if (append == nullptr) return;
    for (const std::string& line : S3_Signature_Lines(parts, region, service, header_lines, now)) {
        curl_slist* grown = append(list, line.c_str());
        if (grown == nullptr) return; // out of memory: the list stays as it was
        list = grown;
    }
}

std::size_t Receive_Location_Answer(char* bytes, std::size_t size, std::size_t count, void* data) {
    Location_Answer& answer = *static_cast<Location_Answer*>(data);
    const std::size_t length = size * count;
    long status = 0;
    if (Reader_libcurl::Curl().Easy_Getinfo(answer.Easy_Handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != 200) {
        Report_Location_Answer(answer, bytes, length);
        return length;
    }
    // The document may come in pieces: each piece is added and the whole read again.
    if (answer.Body.size() + length > Location_Answer_Limit) {
        Report_Location_Answer(answer, bytes, length);
        return 0;
    }
    answer.Body.append(bytes, length);
    answer.Region = S3_Location_Region(answer.Body);
    return length;
}

bool S3_Query_Bucket_Location(const std::string& service, const std::string& bucket, const Url_Parts& parts,
                              Reader_libcurl& reader, const vosk::WideStringList& header_lines, std::string& region) {
    if (!reader.State) return true;
    Transfer_State& state = *reader.State;
    const Curl_Entry_Points& curl = Reader_libcurl::Curl();

    // The same URL without the bucket in the host, the bucket as the path, the location as the query.
    Url_Parts location = parts;
    location.Host.erase(0, std::min(location.Host.size(), bucket.size() + 1));
    location.Path = bucket;
    location.Query = "location";
    curl_slist* list = nullptr;
    S3_Sign_Request(list, location, std::string(Default_S3_Region), service, header_lines);
    location.User.clear();
    location.Password.clear();
    const std::string url = location.Build();

    Location_Answer answer;
    answer.Easy_Handle = state.Easy_Handle;
    answer.Url.Decode_Utf8(url);
    curl.Easy_Setopt(state.Easy_Handle, CURLOPT_WRITEFUNCTION,
                     static_cast<curl_write_callback>(&Receive_Location_Answer));
    curl.Easy_Setopt(state.Easy_Handle, CURLOPT_WRITEDATA, static_cast<void*>(&answer));
    curl.Easy_Setopt(state.Easy_Handle, CURLOPT_HTTPHEADER, list);
    curl.Easy_Setopt(state.Easy_Handle, CURLOPT_URL, url.c_str());

    bool failed = reader.Apply_Tls_Options();
    if (!failed) {
        CURLcode result = curl.Easy_Perform(state.Easy_Handle);
        // A 200 answer that names no region stops the query as a refused piece would have.
        if (result == CURLE_OK && !answer.Body.empty() && answer.Region.empty()) {
            Report_Location_Answer(answer, answer.Body.data(), answer.Body.size());
            result = CURLE_WRITE_ERROR;
        }
        if (result != CURLE_OK) {
            reader.Report_Curl_Error(result);
            failed = true;
        }
    }

    curl.Easy_Setopt(state.Easy_Handle, CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(nullptr));
    curl.Easy_Setopt(state.Easy_Handle, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    curl.Easy_Setopt(state.Easy_Handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl.Easy_Setopt(state.Easy_Handle, CURLOPT_URL, static_cast<const char*>(nullptr));
    if (list != nullptr) curl.Slist_Free_All(list);
    if (!failed) region = answer.Region;
    return failed;
}

bool S3_Prepare_Request(Url_Parts& parts, Reader_libcurl& reader, const vosk::WideStringList& header_lines) {
    if (!reader.State) return true;
    S3_Host_Scope scope = S3_Read_Host(parts.Host);
    if (scope.Ask_Location &&
        S3_Query_Bucket_Location(scope.Service, scope.Bucket, parts, reader, header_lines, scope.Region))
        return true;
    if (scope.Service == "s3" && !scope.Region.empty())
        S3_Sign_Request(reader.State->Header_List, parts, scope.Region, scope.Service, header_lines);
    // The credentials never travel in the URL.
    parts.User.clear();
    parts.Password.clear();
    reader.State->Source_Name.clear();
    reader.State->Source_Name.Decode_Utf8(parts.Build());
    return false;
}

} // namespace orbicle
