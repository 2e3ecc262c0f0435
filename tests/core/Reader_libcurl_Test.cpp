// The URL reader against a loopback server: loading of libcurl, data and events, seeks, error pages, schemes and
// redirects, TLS and SSH checks, the request set-up, growing resources, the time to live and stop requests.
#include "Analysis_Test_Support.h"
#include "support/Url_Fixture_Server.h"

#include "config/Curl_Library.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/readers/Reader_libcurl.h"
#include "core/readers/S3_Signing.h"
#include "framework/Url_Display_Form.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace reader_libcurl_test {

using analysis_test::Event_Recorder;
using analysis_test::Global_Event_Scope;
using analysis_test::Pattern;
using analysis_test::Recording_Parser;
using analysis_test::Scratch_Folder;
using orbicle::Orbicle_Internal;
using orbicle::Reader_libcurl;
using url_test::Url_Fixture_Server;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

std::string U(const std::u16string& text) {
    return vosk::WideString(text).Encode_Utf8();
}

// Points the loader at other library files for the life of the object.
struct Library_Names_Scope {
    explicit Library_Names_Scope(const std::vector<std::string>& names) { orbicle::Set_Curl_Library_Names(names); }
    ~Library_Names_Scope() { orbicle::Set_Curl_Library_Names({"libcurl.so.4", "libcurl.so"}); }
};

// A global option for the life of the object; the configuration returns to its defaults afterwards.
struct Global_Option_Scope {
    Global_Option_Scope(const std::u16string& name, const std::u16string& value) {
        orbicle::Global_Config::Instance().Set_Option(name, value);
    }
    ~Global_Option_Scope() { orbicle::Global_Config::Instance().Reset_To_Defaults(true); }
};

// An analysis with a recording parser, fed by a URL reader of its own; the log messages are recorded too.
struct Url_Analysis {
    Global_Event_Scope Global;
    Event_Recorder Recorder;
    Orbicle_Internal Analysis;
    Recording_Parser* Parser = new Recording_Parser;
    Reader_libcurl Reader;

    Url_Analysis() {
        Analysis.Set_Option(u"File_Event_CallBackFunction", Recorder.Registration());
        Analysis.Set_Option(u"File_KeepInfo", u"1");
        Analysis.Install_Parser(Parser);
    }
    int Run(const std::string& url) { return Reader.Open_And_Parse(&Analysis, W(url)); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const Event_Recorder::Event& event : Global.Recorder.Events)
            if (event.Code == orbicle::Event_Code_Log) texts.push_back(U(event.Text_Wide));
        return texts;
    }
    std::uint32_t Message_Code(std::size_t index) const {
        std::size_t seen = 0;
        for (const Event_Recorder::Event& event : Global.Recorder.Events)
            if (event.Code == orbicle::Event_Code_Log && seen++ == index) return Event_Recorder::U32(event, 316);
        return ~0u;
    }
};

// A served folder holding data.bin.
struct Served_Data {
    Scratch_Folder Folder;
    std::vector<std::uint8_t> Bytes;
    Url_Fixture_Server Server;
    explicit Served_Data(std::size_t size, bool tls = false)
        : Bytes(Pattern(size)), Server((Folder.Write("data.bin", Bytes), Folder.Path.string()), tls) {}
};

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
    return std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + to);
}

} // namespace

TEST(Reader_libcurl, FeedsTheResourceAndDescribesEveryPiece) {
    Served_Data served(300000);
    ASSERT_TRUE(served.Server.Ready());
    Url_Analysis url;
    EXPECT_EQ(url.Run(served.Server.Base() + "/data.bin"), Reader_libcurl::Result_Done);
    EXPECT_EQ(url.Parser->All_Bytes(), served.Bytes);
    EXPECT_TRUE(url.Messages().empty());

    const Event_Recorder::Event* start = url.Recorder.Find(orbicle::Event_Code_File_Start);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Event_Recorder::U64(*start, 312), orbicle::No_Value); // size not known when the source starts
    // One record per piece; offsets and sizes tile the resource.
    std::uint64_t next = 0;
    for (const Event_Recorder::Event& event : url.Recorder.Events) {
        if (event.Code != orbicle::Event_Code_Transfer) continue;
        ASSERT_EQ(event.Size, 328u);
        EXPECT_EQ(Event_Recorder::U64(event, 8), 328u);
        EXPECT_EQ(Event_Recorder::U64(event, 184), next);
        next += Event_Recorder::U64(event, 312);
    }
    EXPECT_EQ(next, served.Bytes.size());
}

TEST(Reader_libcurl, LoadFailuresAnswerWithOneMessageAndReadNothing) {
    struct Case {
        std::string Library;
        const char* Text;
    };
    const Case cases[] = {{"libtrelvox-no-such-library.so", ", Libcurl library is not found"},
                          {TRELVOX_CURL_PARTIAL, ", Libcurl library is not correctly loaded"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Library);
        Url_Analysis url;
        {
            Library_Names_Scope names({c.Library});
            EXPECT_EQ(orbicle::Global_Config::Instance().Set_Option(u"info_canhandleurls", u""), u"0");
            EXPECT_TRUE(url.Messages().empty());
            EXPECT_EQ(url.Run("http://user:pw@127.0.0.1:9/clip.dv?k=v"), Reader_libcurl::Result_Not_Accepted);
            EXPECT_EQ(url.Messages(),
                      std::vector<std::string>{std::string("http://user@127.0.0.1:9/clip.dv") + c.Text});
            EXPECT_TRUE(url.Parser->Pieces.empty());
        }
        // A later call loads again.
        EXPECT_EQ(orbicle::Global_Config::Instance().Set_Option(u"info_canhandleurls", u""), u"1");
    }
}

TEST(Reader_libcurl, SeekRestartsTheTransferAtTheWantedOffset) {
    Served_Data served(1600000);
    ASSERT_TRUE(served.Server.Ready());
    for (const char16_t* packets : {u"0", u"1"}) {
        SCOPED_TRACE(U(packets));
        const std::size_t seen = served.Server.Requests().size();
        Url_Analysis url;
        url.Analysis.Set_Option(u"File_NextPacket", packets);
        url.Parser->Jump_When_At = 0;
        url.Parser->Jump_Target = 1440000;
        int result = url.Run(served.Server.Base() + "/data.bin");
        for (int step = 0; result == Reader_libcurl::Result_Packet_Ready && step < 1000; ++step)
            result = url.Reader.Continue_Parsing(&url.Analysis);
        EXPECT_EQ(result, Reader_libcurl::Result_Done);
        // Packet by packet, the parser may hold the target already when it asks (it parses the first packet while
        // more arrives): then no new request is needed.
        if (packets[0] == u'0') {
            EXPECT_NE(served.Server.Requests().find("Range: bytes=1440000-\n", seen), std::string::npos);
        }
        ASSERT_GE(url.Parser->Pieces.size(), 2u);
        std::size_t first_after = 0;
        while (first_after < url.Parser->Pieces.size() && url.Parser->Pieces[first_after].Offset < 1440000)
            ++first_after;
        ASSERT_LT(first_after, url.Parser->Pieces.size());
        EXPECT_EQ(url.Parser->Pieces[first_after].Offset, 1440000u);
        std::vector<std::uint8_t> after;
        for (std::size_t index = first_after; index < url.Parser->Pieces.size(); ++index)
            after.insert(after.end(), url.Parser->Pieces[index].Bytes.begin(), url.Parser->Pieces[index].Bytes.end());
        EXPECT_EQ(after, Slice(served.Bytes, 1440000, served.Bytes.size()));
    }
}

TEST(Reader_libcurl, SeekBeyondTwoGibibytesUsesTheLargeOffset) {
    Scratch_Folder folder;
    Url_Fixture_Server server(folder.Path.string());
    ASSERT_TRUE(server.Ready());
    Url_Analysis url;
    const std::uint64_t target = (std::uint64_t(1) << 31) + 5;
    url.Parser->Jump_When_At = 0;
    url.Parser->Jump_Target = target;
    url.Run(server.Base() + "/huge.bin");
    EXPECT_NE(server.Requests().find("Range: bytes=2147483653-\n"), std::string::npos);
    const Recording_Parser::Piece* found = nullptr;
    for (const Recording_Parser::Piece& piece : url.Parser->Pieces)
        if (piece.Offset == target) found = &piece;
    ASSERT_NE(found, nullptr);
    ASSERT_GE(found->Bytes.size(), 2u);
    EXPECT_EQ(found->Bytes[0], static_cast<std::uint8_t>(target * 7));
    EXPECT_EQ(found->Bytes[1], static_cast<std::uint8_t>((target + 1) * 7));
}

TEST(Reader_libcurl, ErrorPagesAreReportedNeverFed) {
    Scratch_Folder folder;
    Url_Fixture_Server server(folder.Path.string());
    ASSERT_TRUE(server.Ready());
    struct Case {
        const char* Path;
        const char* Text; // after "<url>, "
    };
    const Case cases[] = {
        {"/missing.dv", "not here"},
        // Control characters and terminal escapes of the page are replaced.
        {"/error-page", "broken\xEF\xBF\xBD[31m red\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        Url_Analysis url;
        EXPECT_EQ(url.Run(server.Base() + c.Path), Reader_libcurl::Result_Not_Accepted);
        EXPECT_EQ(url.Messages(), std::vector<std::string>{server.Base() + c.Path + ", " + c.Text});
        EXPECT_TRUE(url.Parser->Pieces.empty());
    }
}

TEST(Reader_libcurl, OnlyAllowedSchemesAreReadAlsoAfterRedirects) {
    Served_Data served(1000);
    ASSERT_TRUE(served.Server.Ready());
    const std::string base = served.Server.Base();
    const std::string port = std::to_string(served.Server.Port);
    struct Case {
        std::string Name;
        const char* Reason; // in libcurl's text
    };
    const Case refused[] = {
        {"file:///etc/hostname", "file"},
        {"dict://127.0.0.1:" + port + "/word", "dict"},
        {"ldap://127.0.0.1:" + port + "/o=x", "ldap"},
        {"MMS://127.0.0.1:" + port + "/stream", "mms"},
        {base + "/redirect/file", "file"},
        {base + "/redirect/gopher", "gopher"},
        {base + "/loop", "redirects"}, // endless redirects end after three
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.Name);
        Url_Analysis url;
        EXPECT_EQ(url.Run(c.Name), Reader_libcurl::Result_Not_Accepted);
        ASSERT_EQ(url.Messages().size(), 1u);
        const std::string display = U(orbicle::Url_Display_Form(W(c.Name)));
        EXPECT_EQ(url.Messages()[0].rfind(display + ", ", 0), 0u) << url.Messages()[0];
        EXPECT_NE(url.Messages()[0].find(c.Reason, display.size()), std::string::npos) << url.Messages()[0];
        EXPECT_TRUE(url.Parser->Pieces.empty());
    }
    std::size_t loops = 0;
    const std::string requests = served.Server.Requests();
    for (std::size_t at = requests.find("GET /loop "); at != std::string::npos;
         at = requests.find("GET /loop ", at + 1))
        ++loops;
    EXPECT_EQ(loops, 4u);

    Url_Analysis url;
    EXPECT_EQ(url.Run(base + "/redirect/data"), Reader_libcurl::Result_Done);
    EXPECT_EQ(url.Parser->All_Bytes(), served.Bytes);
}

TEST(Reader_libcurl, SelfSignedCertificateIsReadOnlyWhenChecksAreOff) {
    Served_Data served(5000, true);
    ASSERT_TRUE(served.Server.Ready());
    struct Case {
        const char16_t* Value;
        bool Read;
    };
    const Case cases[] = {{u"", false}, {u"0", false},   {u"false", false}, {u"no", false},
                          {u"1", true}, {u"true", true}, {u"yes", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.Value));
        Url_Analysis url;
        Global_Option_Scope option(u"ssl_ignoresecurity", c.Value);
        const int result = url.Run(served.Server.Base(true) + "/data.bin");
        if (c.Read) {
            EXPECT_EQ(result, Reader_libcurl::Result_Done);
            EXPECT_EQ(url.Parser->All_Bytes(), served.Bytes);
            EXPECT_EQ(url.Messages(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(result, Reader_libcurl::Result_Not_Accepted);
            ASSERT_EQ(url.Messages().size(), 1u);
            EXPECT_EQ(url.Message_Code(0), Reader_libcurl::Peer_Verification_Code);
            EXPECT_TRUE(url.Parser->Pieces.empty());
        }
    }
}

TEST(Reader_libcurl, SshWithoutKnownHostsIsRefusedBeforeConnecting) {
    Scratch_Folder folder;
    // Files of the current folder are never taken for the user's own.
    folder.Write("known_hosts", {});
    folder.Write("id_rsa", {});
    folder.Write("id_rsa.pub", {});
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path);
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    unsetenv("HOME");
    {
        Url_Analysis url;
        EXPECT_EQ(url.Run("sftp://user:pw@127.0.0.1:1/clip.dv"), Reader_libcurl::Result_Not_Accepted);
        EXPECT_EQ(url.Messages(), std::vector<std::string>{"sftp://user@127.0.0.1:1/clip.dv, The remote server's SSH "
                                                           "fingerprint was deemed not OK (not in your known_host "
                                                           "file)."});
        EXPECT_EQ(url.Message_Code(0), Reader_libcurl::Ssh_Host_Code);
    }
    {
        // With HOME, its known-hosts file is taken and the transfer is tried: a closed port gives libcurl's error.
        std::filesystem::create_directory(folder.Path / ".ssh");
        folder.Write(".ssh/known_hosts", {});
        setenv("HOME", folder.Path.c_str(), 1);
        Url_Analysis url;
        EXPECT_EQ(url.Run("sftp://127.0.0.1:1/clip.dv"), Reader_libcurl::Result_Not_Accepted);
        ASSERT_EQ(url.Messages().size(), 1u);
        EXPECT_EQ(url.Messages()[0].rfind("sftp://127.0.0.1:1/clip.dv, ", 0), 0u);
        EXPECT_GT(url.Messages()[0].size(), std::string("sftp://127.0.0.1:1/clip.dv, ").size());
    }
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
    std::filesystem::current_path(previous);
}

TEST(Reader_libcurl, HomeIsExpandedOnlyAtTheStart) {
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(orbicle::Expand_Home_Directory(u"$HOME/.ssh/known_hosts"), u"/home/tester/.ssh/known_hosts");
    EXPECT_EQ(orbicle::Expand_Home_Directory(u"~/keys/id"), u"/home/tester/keys/id");
    EXPECT_EQ(orbicle::Expand_Home_Directory(u"/keys/$HOME/~"), u"/keys/$HOME/~");
    unsetenv("HOME");
    EXPECT_EQ(orbicle::Expand_Home_Directory(u"~/keys/id"), u"~/keys/id");
    if (home) setenv("HOME", saved_home.c_str(), 1);
}

TEST(Reader_libcurl, RequestCarriesTheSetUpOptions) {
    Served_Data served(1000);
    ASSERT_TRUE(served.Server.Ready());
    struct Case {
        const char16_t* File_Option; // "file_curl" value, or null
        const char16_t* Url_Encode;  // "urlencode" value, or null
        std::string Path;
        std::vector<std::string> Present;
        std::vector<std::string> Absent;
    };
    const Case cases[] = {
        {nullptr, nullptr, "/data.bin", {"GET /data.bin HTTP/1.1\n", "User-Agent: OrbicleLib/26.10\n"}, {}},
        {u"UserAgent,Tester/1.0", nullptr, "/data.bin?one", {"User-Agent: Tester/1.0\n"}, {}},
        {u"HttpHeader,X-One: 1\r\nx-amz-meta-a: b", nullptr, "/data.bin?two", {"X-One: 1\n"}, {"x-amz-meta-a"}},
        {nullptr, u"guess", "/dir name/data.bin", {"GET /dir%20name/data.bin HTTP/1.1\n"}, {}},
        {nullptr, u"guess", "/dir%20name/data.bin", {"GET /dir%20name/data.bin HTTP/1.1\n"}, {"%2520"}},
        {nullptr, u"0", "/data.bin?a=b&c=d", {"GET /data.bin?a%3Db%26c%3Dd HTTP/1.1\n"}, {}},
        {nullptr, u"1", "/data.bin?a=b&c=d", {"GET /data.bin?a=b&c=d HTTP/1.1\n"}, {}},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        Url_Analysis url;
        if (c.File_Option) url.Analysis.Set_Option(u"File_Curl", c.File_Option);
        Global_Option_Scope option(u"urlencode", c.Url_Encode ? c.Url_Encode : u"guess");
        url.Run(served.Server.Base() + c.Path);
        const std::string all = served.Server.Requests();
        const std::string request = all.substr(seen);
        seen = all.size();
        for (const std::string& text : c.Present)
            EXPECT_NE(request.find(text), std::string::npos) << request;
        for (const std::string& text : c.Absent)
            EXPECT_EQ(request.find(text), std::string::npos) << request;
    }
}

// The user part splits into user and password at its first colon as written, and each half is then decoded: an
// escaped colon belongs to the user name (which basic authentication sends with an empty password), whether or not
// the URL is encoded before it is sent. The credentials never travel in the request's URL.
TEST(Reader_libcurl, CredentialsSplitAtTheFirstColonAsWritten) {
    Served_Data served(1000);
    ASSERT_TRUE(served.Server.Ready());
    const std::string host = served.Server.Base().substr(std::string("http://").size());
    struct Case {
        const char* User_Info;
        const char16_t* Url_Encode;
        const char* Basic; // user ":" password, in Base64
    };
    const Case cases[] = {
        {"user%3As3cr3t", u"guess", "dXNlcjpzM2NyM3Q6"}, // "user:s3cr3t" and ""
        {"user%3As3cr3t", u"0", "dXNlcjpzM2NyM3Q6"},
        {"user:s3cr3t", u"guess", "dXNlcjpzM2NyM3Q="}, // "user" and "s3cr3t"
        {"us%40er:p%3Ass", u"0", "dXNAZXI6cDpzcw=="},  // "us@er" and "p:ss"
        {"user", u"1", "dXNlcjo="},                    // "user" and ""
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.User_Info);
        Url_Analysis url;
        Global_Option_Scope option(u"urlencode", c.Url_Encode);
        EXPECT_EQ(url.Run("http://" + std::string(c.User_Info) + "@" + host + "/data.bin"),
                  Reader_libcurl::Result_Done);
        const std::string all = served.Server.Requests();
        const std::string request = all.substr(seen);
        seen = all.size();
        EXPECT_NE(request.find("GET /data.bin HTTP/1.1\n"), std::string::npos) << request;
        EXPECT_NE(request.find(std::string("Authorization: Basic ") + c.Basic + "\n"), std::string::npos) << request;
        EXPECT_EQ(request.find("s3cr3t"), std::string::npos) << request;
        EXPECT_TRUE(url.Messages().empty());
    }
}

TEST(Reader_libcurl, S3RequestsAreSignedAndSentWithoutCredentials) {
    Scratch_Folder folder;
    Url_Fixture_Server proxy(folder.Path.string());
    ASSERT_TRUE(proxy.Ready());
    orbicle::Set_S3_Signing_Clock([]() -> std::time_t { return 1369353600; }); // 2013-05-24 00:00:00 UTC
    const std::string keys = "http://AKIAIOSFODNN7EXAMPLE:wJalrXUtnFEMIK7MDENGbPxRfiCYEXAMPLEKEY@";
    const std::string digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    struct Case {
        std::string Host_And_Path;
        const char16_t* Header;           // "HttpHeader" value, or null
        std::vector<std::string> Present; // in this order
        std::vector<std::string> Absent;
    };
    const Case cases[] = {
        {"s3.amazonaws.com/examplebucket/test.txt",
         nullptr,
         {"GET http://s3.amazonaws.com/examplebucket/test.txt HTTP/1.1\n",
          "Authorization: AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
          "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
          "Signature=e68bbafc15a5cb51183e86dbd998addac5c0ed10c4df25c3490f5c32475c13f6\n",
          "x-amz-content-sha256: " + digest + "\n", "x-amz-date: 20130524T000000Z\n"},
         {"?location"}},
        // A bucket host: the bucket's region first, then the object signed with it; a signed header line of
        // the user's follows the signature lines.
        {"examplebucket.s3.amazonaws.com/test.txt",
         u"HttpHeader,x-amz-meta-a: b",
         {"GET http://s3.amazonaws.com/examplebucket?location HTTP/1.1\n",
          "GET http://examplebucket.s3.amazonaws.com/test.txt HTTP/1.1\n",
          "/20130524/eu-west-1/s3/aws4_request, SignedHeaders=host;x-amz-content-sha256;x-amz-date;x-amz-meta-a, ",
          "x-amz-date: 20130524T000000Z\n", "x-amz-meta-a: b\n"},
         {}},
        {"s3-eu-west-1.amazonaws.com/examplebucket/a+b.txt",
         nullptr,
         {"GET http://s3-eu-west-1.amazonaws.com/examplebucket/a+b.txt HTTP/1.1\n", "/eu-west-1/s3/aws4_request"},
         {"?location"}},
        {"examplebucket.s3-website-eu-west-1.amazonaws.com/index.html",
         nullptr,
         {"GET http://examplebucket.s3-website-eu-west-1.amazonaws.com/index.html HTTP/1.1\n"},
         {"Authorization", "x-amz-date"}},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Host_And_Path);
        Url_Analysis url;
        url.Analysis.Set_Option(u"File_Curl", W("Proxy," + proxy.Base()));
        if (c.Header) url.Analysis.Set_Option(u"File_Curl", c.Header);
        EXPECT_EQ(url.Run(keys + c.Host_And_Path), Reader_libcurl::Result_Done);
        const std::string all = proxy.Requests();
        const std::string requests = all.substr(seen);
        seen = all.size();
        std::size_t at = 0;
        for (const std::string& text : c.Present) {
            const std::size_t found = requests.find(text, at);
            EXPECT_NE(found, std::string::npos) << text << "\n" << requests;
            if (found != std::string::npos) at = found;
        }
        for (const std::string& text : c.Absent)
            EXPECT_EQ(requests.find(text), std::string::npos) << text;
        // The secret never travels, nor the credentials in a URL.
        EXPECT_EQ(requests.find("wJalrXUtnFEMIK7MDENGbPxRfiCYEXAMPLEKEY"), std::string::npos) << requests;
        EXPECT_EQ(requests.find("AKIAIOSFODNN7EXAMPLE:"), std::string::npos);
        EXPECT_EQ(requests.find("Basic"), std::string::npos);
        EXPECT_FALSE(url.Parser->Pieces.empty());
    }
    orbicle::Set_S3_Signing_Clock(nullptr);
}

TEST(Reader_libcurl, PacketModeReturnsAfterEachPacket) {
    Served_Data served(200000);
    ASSERT_TRUE(served.Server.Ready());
    Url_Analysis url;
    url.Analysis.Set_Option(u"File_NextPacket", u"1");
    std::vector<int> results = {url.Run(served.Server.Base() + "/data.bin")};
    while (results.back() == Reader_libcurl::Result_Packet_Ready && results.size() < 1000)
        results.push_back(url.Reader.Continue_Parsing(&url.Analysis));
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results.front(), Reader_libcurl::Result_Packet_Ready);
    EXPECT_EQ(results.back(), Reader_libcurl::Result_Done);
    EXPECT_EQ(url.Parser->All_Bytes(), served.Bytes);
}

TEST(Reader_libcurl, GrowingResourceIsFollowedUntilItStaysTheSame) {
    Served_Data served(20000);
    ASSERT_TRUE(served.Server.Ready());
    for (const char16_t* packets : {u"0", u"1"}) {
        SCOPED_TRACE(U(packets));
        const std::size_t seen = served.Server.Requests().size();
        Url_Analysis url;
        url.Analysis.Set_Option(u"File_NextPacket", packets);
        url.Analysis.Set_Option(u"File_GrowingFile_Force", u"1");
        url.Analysis.Set_Option(u"File_GrowingFile_Delay", u"2");
        int result = url.Run(served.Server.Base() + "/grow/data.bin?packets" + U(packets));
        for (int step = 0; result == Reader_libcurl::Result_Packet_Ready && step < 1000; ++step)
            result = url.Reader.Continue_Parsing(&url.Analysis);
        EXPECT_EQ(result, Reader_libcurl::Result_Done);
        const std::string requests = served.Server.Requests().substr(seen);
        // The new bytes are asked for once; later follow-ups ask from the end.
        const std::size_t first = requests.find("Range: bytes=10000-\n");
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(requests.find("Range: bytes=10000-\n", first + 1), std::string::npos);
        EXPECT_NE(requests.find("Range: bytes=20000-\n"), std::string::npos);
        EXPECT_EQ(url.Parser->All_Bytes(), served.Bytes);
        EXPECT_EQ(url.Recorder.Count(orbicle::Event_Code_Growing_Wait_Begin), 1u);
        std::vector<std::uint8_t> ended;
        for (const Event_Recorder::Event& event : url.Recorder.Events)
            if (event.Code == orbicle::Event_Code_Growing_Wait_End) ended.push_back(event.Bytes[328]);
        EXPECT_EQ(ended, (std::vector<std::uint8_t>{0, 1}));
    }
}

TEST(Reader_libcurl, TimeToLiveAndStopRequestEndATricklingTransfer) {
    Served_Data served(20000); // 20 seconds of trickle
    ASSERT_TRUE(served.Server.Ready());
    {
        Url_Analysis url;
        url.Analysis.Set_Option(u"File_TimeToLive", u"1");
        EXPECT_EQ(url.Run(served.Server.Base() + "/trickle/data.bin"), Reader_libcurl::Result_Done);
        EXPECT_FALSE(url.Parser->Pieces.empty());
        EXPECT_LT(url.Parser->All_Bytes().size(), served.Bytes.size());
        EXPECT_TRUE(url.Messages().empty());
    }
    {
        Url_Analysis url;
        std::thread stopper([&url] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            url.Analysis.Config.Request_Terminate();
        });
        EXPECT_EQ(url.Run(served.Server.Base() + "/trickle/data.bin"), Reader_libcurl::Result_Done);
        stopper.join();
        EXPECT_LT(url.Parser->All_Bytes().size(), served.Bytes.size());
        EXPECT_TRUE(url.Messages().empty());
    }
}

TEST(Reader_libcurl, BrokenAnswersEndWithoutHarm) {
    Scratch_Folder folder;
    Url_Fixture_Server server(folder.Path.string());
    ASSERT_TRUE(server.Ready());
    struct Case {
        const char* Path;
        std::size_t Messages;
        std::string Fed;
    };
    const Case cases[] = {{"/malformed", 1, ""}, {"/short", 1, "0123456789"}, {"/long", 0, "0123456789"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        Url_Analysis url;
        url.Run(server.Base() + c.Path);
        EXPECT_EQ(url.Messages().size(), c.Messages);
        const std::vector<std::uint8_t> fed = url.Parser->All_Bytes();
        EXPECT_EQ(std::string(fed.begin(), fed.end()), c.Fed);
    }
}

} // namespace reader_libcurl_test
