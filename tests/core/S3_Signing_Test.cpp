#include "core/readers/S3_Signing.h"

#include "Analysis_Test_Support.h"
#include "support/Url_Fixture_Server.h"

#include "config/Curl_Library.h"
#include "config/Global_Config.h"
#include "core/readers/Reader_libcurl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

std::time_t Fixed_Clock() {
    return Signing_Time;
}

// The signing clock at Signing_Time for the life of the object.
struct Clock_Scope {
    Clock_Scope() { orbicle::Set_S3_Signing_Clock(&Fixed_Clock); }
    ~Clock_Scope() { orbicle::Set_S3_Signing_Clock(nullptr); }
};

std::vector<std::string> List_Lines(const curl_slist* list) {
    std::vector<std::string> lines;
    for (; list != nullptr; list = list->next)
        lines.push_back(list->data);
    return lines;
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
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

TEST(S3_Signing, PreparesRequestsWithTheRegionOfTheHostAndWithoutCredentials) {
    ASSERT_EQ(orbicle::Load_Curl_Library(), orbicle::Curl_Load_State::Loaded);
    Clock_Scope clock;
    const std::vector<std::pair<std::string, std::string>> hosts = {
        {"s3.amazonaws.com", "us-east-1"},
        {"s3-eu-west-1.amazonaws.com", "eu-west-1"},
        {"b.s3.ap-south-1.amazonaws.com", "ap-south-1"},
        {"b.s3-website-us-east-1.amazonaws.com", ""}, // a website is not signed
    };
    for (const auto& [host, region] : hosts) {
        const std::string url = "http://AKIAIOSFODNN7EXAMPLE:wJalrXUtnFEMIK7MDENGbPxRfiCYEXAMPLEKEY@" + host + "/b/k+1";
        orbicle::Reader_libcurl reader;
        reader.State = std::make_unique<orbicle::Transfer_State>();
        Url_Parts parts = Parts(url);
        const vosk::WideStringList header_lines = Lines({u"x-amz-meta-a: b"});
        EXPECT_FALSE(orbicle::S3_Prepare_Request(parts, reader, header_lines)) << host;
        const std::vector<std::string> expected =
            region.empty() ? std::vector<std::string>()
                           : S3_Signature_Lines(Parts(url), region, "s3", header_lines, Signing_Time);
        EXPECT_EQ(List_Lines(reader.State->Header_List), expected) << host;
        EXPECT_EQ(reader.State->Source_Name.Encode_Utf8(), "http://" + host + "/b/k+1");
        EXPECT_TRUE(parts.User.empty() && parts.Password.empty());
    }
}

TEST(S3_Signing, LocationAnswerIsReadAcrossPiecesAndAnErrorPageReported) {
    ASSERT_EQ(orbicle::Load_Curl_Library(), orbicle::Curl_Load_State::Loaded);
    analysis_test::Scratch_Folder folder;
    folder.Write("answer", std::vector<std::uint8_t>{'o', 'k'});
    url_test::Url_Fixture_Server server(folder.Path.string());
    ASSERT_TRUE(server.Ready());
    analysis_test::Global_Event_Scope global;
    const orbicle::Curl_Entry_Points& curl = orbicle::Curl_Api();
    // The answer callback asks the handle for the status of the transfer it serves.
    CURL* handle = curl.Easy_Init();
    ASSERT_NE(handle, nullptr);
    curl.Easy_Setopt(handle, CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(&Discard));
    const auto answer_with_status = [&](const std::string& path, std::vector<std::string> pieces) {
        const std::string url = server.Base() + path;
        curl.Easy_Setopt(handle, CURLOPT_URL, url.c_str());
        EXPECT_EQ(curl.Easy_Perform(handle), CURLE_OK);
        orbicle::Location_Answer answer;
        answer.Easy_Handle = handle;
        answer.Url = vosk::WideString(u"http://s3.amazonaws.com/examplebucket?location");
        for (std::string& piece : pieces)
            EXPECT_EQ(orbicle::Receive_Location_Answer(piece.data(), 1, piece.size(), &answer), piece.size());
        return answer.Region;
    };

    EXPECT_EQ(answer_with_status("/answer", {"<LocationConstraint>eu-", "west-1</LocationConstraint>"}), "eu-west-1");
    EXPECT_TRUE(global.Recorder.Events.empty());

    EXPECT_EQ(answer_with_status("/missing.dv", {"no\x1b[2Jbucket", "\xE9t\xE9"}), "");
    ASSERT_EQ(global.Recorder.Events.size(), 2u);
    EXPECT_EQ(global.Recorder.Events[0].Text_Wide, u"http://s3.amazonaws.com/examplebucket, no\uFFFD[2Jbucket");
    EXPECT_EQ(global.Recorder.Events[1].Text_Wide, u"http://s3.amazonaws.com/examplebucket, \u00E9t\u00E9");
    curl.Easy_Cleanup(handle);
}

} // namespace s3_signing_test
