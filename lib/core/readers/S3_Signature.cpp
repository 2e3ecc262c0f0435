// S3 requests without a transfer: the service and region named by the host, the signature of a GET request
// (AWS Signature Version 4 with an empty payload) and the region of a bucket-location answer.
#include "core/readers/S3_Signing.h"

#include "Digest.h"

#include <tinyxml2.h>

#include <array>
#include <cstdint>
#include <ctime>

namespace orbicle {

namespace {

// SHA-256 of zero bytes.
constexpr std::string_view Empty_Payload_Digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr std::string_view Algorithm = "AWS4-HMAC-SHA256";
constexpr std::string_view Scope_End = "aws4_request";
constexpr std::string_view Signed_Header_Names = "host;x-amz-content-sha256;x-amz-date";
constexpr std::string_view Amz_Prefix = "x-amz-";

using Hmac_Result = std::array<std::uint8_t, 32>;

Hmac_Result Hmac(const std::uint8_t* key, std::size_t key_length, std::string_view message) {
    Hmac_Result result;
    vosk::Hmac_Sha256(key, key_length, reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                      result.data(), result.size());
    return result;
}

Hmac_Result Hmac(const Hmac_Result& key, std::string_view message) {
    return Hmac(key.data(), key.size(), message);
}

std::string Sha256_Hex(const std::string& text) {
    vosk::Digest_Set digest(1u << vosk::Digest_Sha256);
    digest.Update(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return digest.Finish_Hex(vosk::Digest_Sha256);
}

// "%Y%m%dT%H%M%SZ" in UTC; empty for a time that has no calendar date.
std::string Time_Stamp(std::time_t now) {
    std::tm calendar{};
    char text[32] = {};
    if (gmtime_r(&now, &calendar) == nullptr) return std::string();
    return std::string(text, std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &calendar));
}

// The path as it is signed: the sub-delimiters, ":" and "@" as escapes, "+" as the escape of a space; the path's
// own escapes stay.
std::string Canonical_Path(const std::string& path) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string canonical = "/";
    for (const char byte : path) {
        if (std::string_view("!$&'()*+,;=:@").find(byte) == std::string_view::npos) {
            canonical += byte;
            continue;
        }
        const auto value = static_cast<unsigned char>(byte == '+' ? ' ' : byte);
        canonical += '%';
        canonical += Digits[value >> 4];
        canonical += Digits[value & 0x0F];
    }
    return canonical;
}

} // namespace

S3_Host_Scope S3_Read_Host(const std::string& host) {
    S3_Host_Scope scope;
    // The host without the service's suffix, and its last label.
    std::string prefix =
        host.size() > S3_Host_Suffix.size() ? host.substr(0, host.size() - S3_Host_Suffix.size()) : std::string();
    const std::size_t last_dot = prefix.rfind('.');
    const std::size_t label = last_dot == std::string::npos ? 0 : last_dot + 1;
    const std::string_view last_label = std::string_view(prefix).substr(label);

    if (last_label == "s3" || last_label == "s3-external-1") {
        scope.Service = "s3";
        if (last_dot == std::string::npos) {
            scope.Region = Default_S3_Region;
        } else {
            scope.Bucket = prefix.substr(0, last_dot);
            scope.Ask_Location = true;
        }
        return scope;
    }
    // "s3-website-REGION" and "s3-REGION" as the last label are "s3-website" or "s3", ".", the region.
    if (last_label.starts_with("s3-website-"))
        prefix[label + 10] = '.';
    else if (last_label.starts_with("s3-"))
        prefix[label + 2] = '.';
    const std::size_t split = prefix.rfind('.');
    if (split == std::string::npos) return scope;
    scope.Region = prefix.substr(split + 1);
    scope.Service = prefix.substr(0, split);
    const std::size_t service_dot = scope.Service.rfind('.');
    if (service_dot != std::string::npos) scope.Service.erase(0, service_dot + 1);
    return scope;
}

std::vector<std::string> S3_Signature_Lines(const Url_Parts& parts, const std::string& region,
                                            const std::string& service, const vosk::WideStringList& header_lines,
                                            std::time_t now) {
    const std::string time = Time_Stamp(now);
    const std::string date = time.substr(0, 8);
    const std::string scope = date + '/' + region + '/' + service + '/' + std::string(Scope_End);

    // Header lines beginning "x-amz-" are signed and sent after the signature lines; one without ":" is neither.
    std::vector<std::string> amz_lines;
    std::string signed_names(Signed_Header_Names);
    for (const vosk::WideString& line : header_lines) {
        std::string text = line.Encode_Utf8();
        const std::size_t colon = text.find(':');
        if (!text.starts_with(Amz_Prefix) || colon == std::string::npos) continue;
        signed_names += ';' + text.substr(0, colon);
        amz_lines.push_back(std::move(text));
    }

    std::string query = parts.Query;
    if (!query.empty() && query.back() != '=') query += '=';
    std::string request = "GET\n" + Canonical_Path(parts.Path) + '\n';
    request += query + '\n';
    request += "host:" + parts.Host + '\n';
    request += "x-amz-content-sha256:" + std::string(Empty_Payload_Digest) + '\n';
    request += "x-amz-date:" + time + '\n';
    for (const std::string& line : amz_lines)
        request += line + '\n';
    request += '\n';
    request += signed_names + '\n';
    request += Empty_Payload_Digest;

    std::string to_sign(Algorithm);
    to_sign += '\n' + time + '\n' + scope + '\n' + Sha256_Hex(request);

    const std::string secret = "AWS4" + parts.Password;
    Hmac_Result key = Hmac(reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size(), date);
    key = Hmac(key, region);
    key = Hmac(key, service);
    key = Hmac(key, Scope_End);
    const Hmac_Result signature = Hmac(key, to_sign);

    std::vector<std::string> lines;
    std::string authorization = "Authorization: " + std::string(Algorithm) + " Credential=" + parts.User + '/';
    authorization += scope + ", SignedHeaders=" + signed_names;
    authorization += ", Signature=" + vosk::Format_Hex_Lower(signature.data(), signature.size());
    lines.push_back(std::move(authorization));
    lines.push_back("x-amz-content-sha256: " + std::string(Empty_Payload_Digest));
    lines.push_back("x-amz-date: " + time);
    for (std::string& line : amz_lines)
        lines.push_back(std::move(line));
    return lines;
}

std::string S3_Location_Region(const std::string& answer) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(answer.data(), answer.size()) != tinyxml2::XML_SUCCESS) return std::string();
    const tinyxml2::XMLElement* element = document.FirstChildElement("LocationConstraint");
    if (element == nullptr) return std::string();
    const tinyxml2::XMLNode* child = element->FirstChild();
    if (child == nullptr) return std::string(Default_S3_Region);
    if (child->ToText() == nullptr) return std::string();
    // The region goes into a request header line: only a name made of letters, digits and "-" is taken.
    const std::string region = child->Value();
    for (const char byte : region)
        if (!(byte >= 'a' && byte <= 'z') && !(byte >= 'A' && byte <= 'Z') && !(byte >= '0' && byte <= '9') &&
            byte != '-')
            return std::string();
    return region;
}

} // namespace orbicle
