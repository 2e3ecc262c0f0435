#include "core/readers/S3_Signing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace s3_signing_test {

using orbicle::S3_Signature_Lines;
using orbicle::Url_Parts;

// 2013-05-24 00:00:00 UTC.
constexpr std::time_t Signing_Time = 1369353600;
constexpr const char* Example_Url = "http://AKIAIOSFODNN7EXAMPLE:wJalrXUtnFEMIK7MDENGbPxRfiCYEXAMPLEKEY@"
                                    "s3.amazonaws.com/examplebucket/test.txt";

Url_Parts Parts(const std::string& url) {
    Url_Parts parts;
    parts.Parse(url);
    return parts;
}

vosk::WideStringList Lines(const std::vector<std::u16string>& lines) {
    vosk::WideStringList list;
    for (const std::u16string& line : lines)
        list.push_back(vosk::WideString(line));
    return list;
}

std::string Signature(const Url_Parts& parts, const std::string& region,
                      const vosk::WideStringList& header_lines = {}) {
    const std::string authorization = S3_Signature_Lines(parts, region, "s3", header_lines, Signing_Time).at(0);
    return authorization.substr(authorization.rfind('=') + 1);
}

// The signatures below were computed from the same inputs with Python's hmac and hashlib:
//   k = HMAC(HMAC(HMAC(HMAC(b"AWS4" + secret, "20130524"), region), "s3"), "aws4_request")
//   HMAC(k, "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/<region>/s3/aws4_request\n" + sha256_hex(canonical))
TEST(S3_Signing, SignsTheExampleRequest) {
    const std::vector<std::string> lines = S3_Signature_Lines(Parts(Example_Url), "us-east-1", "s3", {}, Signing_Time);
    const std::vector<std::string> expected = {
        "Authorization: AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
        "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
        "Signature=e68bbafc15a5cb51183e86dbd998addac5c0ed10c4df25c3490f5c32475c13f6",
        "x-amz-content-sha256: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        "x-amz-date: 20130524T000000Z",
    };
    EXPECT_EQ(lines, expected);
}

TEST(S3_Signing, SignsAmzHeaderLinesAndEscapesThePath) {
    // Canonical path "/examplebucket/a%20b%3D.txt", header "x-amz-meta-a: b" signed after x-amz-date.
    Url_Parts parts = Parts(Example_Url);
    parts.Host = "examplebucket.s3.amazonaws.com";
    parts.Path = "examplebucket/a+b=.txt";
    const vosk::WideStringList header_lines =
        Lines({u"Accept: */*", u"x-amz-meta-a: b", u"X-Amz-Meta-C: d", u"x-amz-no-colon"});
    const std::vector<std::string> lines = S3_Signature_Lines(parts, "eu-west-1", "s3", header_lines, Signing_Time);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Authorization: AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/eu-west-1/s3/"
                        "aws4_request, SignedHeaders=host;x-amz-content-sha256;x-amz-date;x-amz-meta-a, "
                        "Signature=e9c2baf14bf173d9b5338438834d69ed63b154972817eef95ed074b28807ffed");
    EXPECT_EQ(lines[3], "x-amz-meta-a: b");

    // "+" is signed as an escaped space; lines that are not "x-amz-" with ":" change nothing.
    Url_Parts escaped = parts;
    escaped.Path = "examplebucket/a%20b%3D.txt";
    const vosk::WideStringList signed_only = Lines({u"x-amz-meta-a: b"});
    EXPECT_EQ(Signature(escaped, "eu-west-1", signed_only), Signature(parts, "eu-west-1", header_lines));
    EXPECT_NE(Signature(parts, "eu-west-1"), Signature(parts, "eu-west-1", signed_only));
}

TEST(S3_Signing, SignsTheLocationQueryWithItsEqualsSign) {
    // Canonical query "location=".
    Url_Parts parts = Parts(Example_Url);
    parts.Path = "examplebucket";
    parts.Query = "location";
    EXPECT_EQ(Signature(parts, "us-east-1"), "92e04ede7b4b480b0b5f760ad1e079ea8f82157977df4771fcfedba0242cf087");
    parts.Query = "location=";
    EXPECT_EQ(Signature(parts, "us-east-1"), "92e04ede7b4b480b0b5f760ad1e079ea8f82157977df4771fcfedba0242cf087");
}

TEST(S3_Signing, ReadsServiceAndRegionFromTheHost) {
    struct Case {
        std::string Host;
        std::string Service;
        std::string Region;
        std::string Bucket; // asked for its location when not empty
    };
    const std::vector<Case> cases = {
        {"s3.amazonaws.com", "s3", "us-east-1", ""},
        {"s3-external-1.amazonaws.com", "s3", "us-east-1", ""},
        {"examplebucket.s3.amazonaws.com", "s3", "", "examplebucket"},
        {"my.bucket.s3-external-1.amazonaws.com", "s3", "", "my.bucket"},
        {"s3-eu-west-1.amazonaws.com", "s3", "eu-west-1", ""},
        {"b.s3-eu-west-1.amazonaws.com", "s3", "eu-west-1", ""},
        {"b.s3.eu-west-1.amazonaws.com", "s3", "eu-west-1", ""},
        {"b.s3-website-us-east-1.amazonaws.com", "s3-website", "us-east-1", ""},
        {"b.s3-website.eu-west-1.amazonaws.com", "s3-website", "eu-west-1", ""},
        {"ec2.amazonaws.com", "", "", ""},
        {".amazonaws.com", "", "", ""},
        {"short", "", "", ""},
    };
    for (const Case& test : cases) {
        const orbicle::S3_Host_Scope scope = orbicle::S3_Read_Host(test.Host);
        EXPECT_EQ(scope.Service, test.Service) << test.Host;
        EXPECT_EQ(scope.Region, test.Region) << test.Host;
        EXPECT_EQ(scope.Ask_Location, !test.Bucket.empty()) << test.Host;
        EXPECT_EQ(scope.Bucket, test.Bucket) << test.Host;
    }
}

TEST(S3_Signing, ReadsTheRegionOfALocationAnswer) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<LocationConstraint>eu-west-1</LocationConstraint>", "eu-west-1"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LocationConstraint "
         "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">ap-south-1</LocationConstraint>",
         "ap-south-1"},
        {"<LocationConstraint/>", "us-east-1"},
        {"<LocationConstraint></LocationConstraint>", "us-east-1"},
        {"<Error><LocationConstraint>eu-west-1</LocationConstraint></Error>", ""},
        {"<LocationConstraint><a/></LocationConstraint>", ""},
        {"<LocationConstraint>eu-west-1", ""},
        {"<LocationConstraint>eu\r\nX-Injected: 1</LocationConstraint>", ""},
        {"not here", ""},
        {"", ""},
    };
    for (const auto& [answer, region] : cases)
        EXPECT_EQ(orbicle::S3_Location_Region(answer), region) << answer;
}

} // namespace s3_signing_test
