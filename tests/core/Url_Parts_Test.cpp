#include "core/readers/Url_Parts.h"

#include "framework/Url_Display_Form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace url_parts_test {

using orbicle::Url_Parts;

struct Parse_Case {
    std::string Url;
    std::vector<std::string> Parts; // scheme, user, password, host, port, path, query, fragment
    bool Rebuilds_Same;
};

TEST(Url_Parts, SplitsIntoEightPartsAndRebuilds) {
    const std::vector<Parse_Case> cases = {
        {"http://user:pass@Example.COM:8080/a/b/C.dv?x=1&Y=2#frag",
         {"http", "user", "pass", "Example.COM", "8080", "a/b/C.dv", "x=1&Y=2", "frag"},
         true},
        // "#" is only a fragment after a "?".
        {"http://host/p#f", {"http", "", "", "host", "", "p#f", "", ""}, true},
        // An "@" in the path is not the end of a user: split again, path first.
        {"http://host/a/b@c.dv", {"http", "", "", "host", "", "a/b@c.dv", "", ""}, true},
        // Only the scheme is lower-cased.
        {"HTTPS://Host/Path?Q=V", {"https", "", "", "Host", "", "Path", "Q=V", ""}, false},
        {"host/dir/file", {"", "", "", "host", "", "dir/file", "", ""}, true},
        {"http://[::1]:8080/x", {"http", "", "", "[::1]", "8080", "x", "", ""}, true},
        {"http://[::1]/x", {"http", "", "", "[::1]", "", "x", "", ""}, true},
        {"http://a]:80/x", {"http", "", "", "a]:80", "", "x", "", ""}, true},
        // A secret key may hold "/" and "+".
        {"http://KEY:se/cr+et@s3.amazonaws.com/b/k",
         {"http", "KEY", "se/cr+et", "s3.amazonaws.com", "", "b/k", "", ""},
         true},
        {"ftp://user@host", {"ftp", "user", "", "host", "", "", "", ""}, true},
        // User and password split at the first colon as written: an escaped one belongs to the user.
        {"http://user%3As3cr3t@host/x", {"http", "user%3As3cr3t", "", "host", "", "x", "", ""}, true},
        {"ftp://u%3Aa:p%3Ab@host/x", {"ftp", "u%3Aa", "p%3Ab", "host", "", "x", "", ""}, true},
        {"", {"", "", "", "", "", "", "", ""}, true},
    };
    for (const Parse_Case& test : cases) {
        Url_Parts parts;
        parts.Host = "left over";
        parts.Parse(test.Url);
        const std::vector<std::string> got = {parts.Scheme, parts.User, parts.Password, parts.Host,
                                              parts.Port,   parts.Path, parts.Query,    parts.Fragment};
        EXPECT_EQ(got, test.Parts) << test.Url;
        if (test.Rebuilds_Same) {
            EXPECT_EQ(parts.Build(), test.Url);
        }
    }
    Url_Parts upper;
    upper.Parse("HTTPS://Host/Path?Q=V");
    EXPECT_EQ(upper.Build(), "https://Host/Path?Q=V");
}

TEST(Url_Parts, BuildsOnlyThePartsThatAreSet) {
    Url_Parts parts;
    parts.Scheme = "http";
    parts.Password = "pw";
    parts.Host = "h";
    parts.Fragment = "f";
    EXPECT_EQ(parts.Build(), "http://:pw@h/#f");
    parts.Password.clear();
    parts.Fragment.clear();
    parts.Query = "location";
    parts.Path = "bucket";
    EXPECT_EQ(parts.Build(), "http://h/bucket?location");
}

TEST(Url_Parts, ClassifiesComponents) {
    struct Case {
        std::string Text;
        bool Slash_Allowed;
        int Expected;
    };
    const std::vector<Case> cases = {
        {"", false, 1},      {"Clip09", false, 1},  {"-._~!'()*+", false, 1}, {"a b", true, 0},
        {"a%20b", false, 2}, {"a b%20", false, 2},  {"%20 b", false, 2},      {"%2f%2F", false, 2},
        {"a=b", true, 0},    {"a&b", true, 0},      {"%20=", true, 0},        {"a@b", true, 0},
        {"a/b", true, 1},    {"a/b", false, 0},     {"a%2", true, 0},         {"a%", true, 0},
        {"%zz", true, 0},    {"\xC3\xA9", true, 0}, {"\"<>\\^`{|}", true, 0}, {"a%20b\x7F", true, 2},
    };
    for (const Case& test : cases)
        EXPECT_EQ(orbicle::Classify_Url_Component(test.Text, test.Slash_Allowed), test.Expected)
            << test.Text << " slash " << test.Slash_Allowed;
}

TEST(Url_Parts, EncodesAndDecodesPercentEscapes) {
    EXPECT_EQ(orbicle::Percent_Encode("a b"), "a%20b");
    EXPECT_EQ(orbicle::Percent_Encode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(orbicle::Percent_Encode("Az09-._~/"), "Az09-._~/");
    EXPECT_EQ(orbicle::Percent_Encode("=&?#%+\xFF"), "%3D%26%3F%23%25%2B%FF");
    EXPECT_EQ(orbicle::Percent_Encode(std::string("\0", 1)), "%00");

    EXPECT_EQ(orbicle::Percent_Decode("a%20b"), "a b");
    EXPECT_EQ(orbicle::Percent_Decode("%c3%A9"), "\xC3\xA9");
    EXPECT_EQ(orbicle::Percent_Decode("%2541"), "%41");
    EXPECT_EQ(orbicle::Percent_Decode("%00"), std::string("\0", 1));
    // One "%" without its two digits leaves the whole text as it is.
    for (const std::string text : {"%41%", "%41%4", "%4g%41", "100%"})
        EXPECT_EQ(orbicle::Percent_Decode(text), text);

    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte)
        every_byte += static_cast<char>(byte);
    EXPECT_EQ(orbicle::Percent_Decode(orbicle::Percent_Encode(every_byte)), every_byte);
}

TEST(Url_Parts, DisplayFormHidesPasswordAndQuery) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"http://user:secret@127.0.0.1:8080/clip.dv?token=abc", u"http://user@127.0.0.1:8080/clip.dv"},
        {u"http://127.0.0.1:8080/clip.dv", u"http://127.0.0.1:8080/clip.dv"},
        {u"https://host/a#frag", u"https://host/a"},
        {u"http://user@[::1]:80/x", u"http://user@[::1]:80/x"},
        {u"http://host/a@b", u"http://host/a@b"},
        {u"clip.dv", u"clip.dv"},
        // Passwords holding "@", "/", "#" or "?".
        {u"http://user:p@ss@host/a", u"http://user@host/a"},
        {u"http://KEY:se/cret@s3.amazonaws.com/b/k", u"http://KEY@s3.amazonaws.com/b/k"},
        {u"http://user:pa#ss@host/a", u"http://user@host/a"},
        {u"http://user:pa?ss@host/a", u"http://user"},
        // A port or an address in brackets ends the authority; an "@" in the query ends nothing that is shown.
        {u"http://host:8080/path@x/file", u"http://host:8080/path@x/file"},
        {u"http://[::1]/x@y", u"http://[::1]/x@y"},
        {u"http://host:80/p?x=a@b", u"http://host:80/p"},
        {u"http://host/p?x=u:a@b", u"http://host/p"},
        // The fragment and the parameters of the path's segments go too.
        {u"http://user:s3cr3t@203.0.113.7/seg.ts#token=abc", u"http://user@203.0.113.7/seg.ts"},
        {u"http://203.0.113.7/live;token=abc/seg.ts;v=2?x=1", u"http://203.0.113.7/live/seg.ts"},
        {u"http://user;a=b:s3cr3t@host/x", u"http://user;a=b@host/x"},
        // A colon escaped in the user part hides what follows it as a password is hidden: basic authentication
        // sends the user name split there.
        {u"http://user%3As3cr3t@127.0.0.1:9/seg.ts", u"http://user@127.0.0.1:9/seg.ts"},
        {u"http://user%3as3cr3t@host/x", u"http://user@host/x"},
        {u"http://us%3Aer:s3cr3t@host/x", u"http://us@host/x"},
        {u"http://us%40er:s3cr3t@host/x", u"http://us%40er@host/x"},
        {u"http://host/a%3Ab.dv", u"http://host/a%3Ab.dv"},
        {u"\\\\user%3As3cr3t@host\\x.ts", u"//user@host/x.ts"},
        // A network-path reference, and backslashes read as slashes.
        {u"//user:s3cr3t@203.0.113.7/seg.ts", u"//user@203.0.113.7/seg.ts"},
        {u"http:\\\\user:s3cr3t@203.0.113.7\\x.ts", u"http://user@203.0.113.7/x.ts"},
        {u"\\\\user:s3cr3t@203.0.113.7\\x.ts;token=abc", u"//user@203.0.113.7/x.ts"},
        // A name read as it is splits at its first "://", one named in a file with its backslashes as slashes:
        // neither's password is shown.
        {u"x:\\\\a@b://user:s3cr3t@host/p", u"x://"},
        {u"//cdn/x.ts?r=http://y/z", u"//cdn/x.ts"},
        {u"x://user:s3cr3t@host\\p:\\\\q:s3cr3t@r/s", u"x://user@r/s"},
        // More separators before the authority name the same host (a UNC name).
        {u"///user:s3cr3t@203.0.113.7/seg.ts", u"//user@203.0.113.7/seg.ts"},
        {u"///x.dv", u"//x.dv"},
        {u"/x://user:s3cr3t@host/a", u"/x://user@host/a"},
        {u"/\\\\user:s3cr3t@203.0.113.7\\live\\seg.ts", u"//user@203.0.113.7/live/seg.ts"},
        // Local names are shown as they are.
        {u"/media/a;b.dv", u"/media/a;b.dv"},
        {u"media\\a.dv", u"media\\a.dv"},
        {u"///", u"///"},
    };
    for (const auto& [url, display] : cases)
        EXPECT_EQ(std::u16string(orbicle::Url_Display_Form(vosk::WideString(url))), display)
            << vosk::WideString(url).Encode_Utf8();
}

// A URL in each spelling: a scheme and "://", a network-path reference ("//" and an authority, or more separators
// before it), and either with backslashes for slashes.
TEST(Url_Parts, UrlNamesInEverySpelling) {
    for (const char16_t* url : {u"http://host/a", u"HTTP://host/a", u"//host/a", u"http:\\\\host\\a", u"\\\\host\\a",
                                u"http:/\\host/a", u"x://y", u"///host/a", u"\\\\\\host", u"/\\host"})
        EXPECT_TRUE(orbicle::Is_Url_Name(vosk::WideString(url))) << vosk::WideString(url).Encode_Utf8();
    for (const char16_t* name : {u"/host/a", u"host/a", u"//", u"///", u"http:/host/a", u"C:\\a", u"", u"a:b//c"})
        EXPECT_FALSE(orbicle::Is_Url_Name(vosk::WideString(name))) << vosk::WideString(name).Encode_Utf8();
    EXPECT_EQ(std::u16string(orbicle::Url_With_Slashes(u"http:\\\\host\\a")), u"http://host/a");
    EXPECT_EQ(std::u16string(orbicle::Url_With_Slashes(u"/\\/host\\a")), u"//host/a");
    EXPECT_EQ(std::u16string(orbicle::Url_With_Slashes(u"/x://host\\a")), u"/x://host/a");
    EXPECT_EQ(std::u16string(orbicle::Url_With_Slashes(u"media\\a.dv")), u"media\\a.dv");
}

} // namespace url_parts_test
