// Percent coding and path names.
#include "WideString.h"

#include <string>

#include <gtest/gtest.h>

namespace widestring_paths_test {

using vosk::WideString;

// The escapes use lower-case hexadecimal digits. The percent sign is escaped itself, since a raw
// one in a name would look like the start of an escape to the decoder.
TEST(PercentCoding, EncodeEscapesReservedBytes) {
    EXPECT_EQ(vosk::Encode_Percent_Escapes("a b#c%"), "a%20b%23c%25");
    EXPECT_EQ(vosk::Encode_Percent_Escapes("\x7F"), "%7f");
    // Bytes above 0x7F pass through unescaped, so UTF-8 names stay readable in the result.
    EXPECT_EQ(vosk::Encode_Percent_Escapes("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(vosk::Encode_Percent_Escapes("\\"), "%5c");
    EXPECT_EQ(vosk::Encode_Percent_Escapes("<>\"{}|^[]`"), "%3c%3e%22%7b%7d%7c%5e%5b%5d%60");
    // The length is given because a plain literal would end at its leading zero byte and leave
    // nothing to encode.
    EXPECT_EQ(vosk::Encode_Percent_Escapes(std::string("\0\x1F", 2)), "%00%1f");
    EXPECT_EQ(vosk::Encode_Percent_Escapes("/dir/file-1_x.dv?a=b&c~"), "/dir/file-1_x.dv?a=b&c~");
}

TEST(PercentCoding, DecodeEscapes) {
    struct Case {
        const char16_t* text;
        // The expected text is a std::u16string so that surrogates, zero units and single values
        // such as 0x80 can be listed as numbers.
        std::u16string result;
    };
    // Unescaped bytes are joined as strict UTF-8, and a byte that belongs to no valid sequence
    // becomes the unit of the same value. For "%C3%41" the lead C3 wants a continuation, 41 is
    // none, so U+00C3 and "A" come out separately. An escape cut off by the end of the text stays
    // as written.
    const Case cases[] = {
        {u"a%20b+c", u"a b c"},
        {u"%C3%A9", u"\u00E9"},
        {u"%c3%a9", u"\u00E9"},
        {u"%E2%82%AC", u"\u20AC"},
        {u"%F0%9F%98%80", {0xD83D, 0xDE00}},
        {u"%C3", u"\u00C3"},
        {u"%C3%41", u"\u00C3A"},
        {u"%E0%80%80", {0x00E0, 0x0080, 0x0080}},    // overlong
        {u"%ED%A0%80", {0x00ED, 0x00A0, 0x0080}},    // encoded surrogate
        {u"%F4%90%80%80", {0xF4, 0x90, 0x80, 0x80}}, // beyond U+10FFFF
        {u"%F4%8F%BF%BF", {0xDBFF, 0xDFFF}},
        {u"%C0%80", {0xC0, 0x80}},
        {u"%E2%82", {0xE2, 0x82}}, // too short for its lead
        {u"%E2%82%AC%", {0x20AC, u'%'}},
        {u"100%", u"100%"},
        {u"%4", u"%4"},
        {u"%zz", {0x0000}},
        {u"%41%42", u"AB"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vosk::Decode_Percent_Escapes(c.text), c.result) << WideString(c.text).Encode_Utf8();
}

// Into a text of the caller's, which the decoding replaces; a "+" stays itself unless it stands for a blank, also
// behind a UTF-8 lead whose continuation it cuts.
TEST(PercentCoding, DecodesIntoAGivenText) {
    WideString result(u"what was there before");
    vosk::Decode_Percent_Escapes(u"a+b%20c%C3+", result, false);
    EXPECT_EQ(result, u"a+b c\u00C3+");
    vosk::Decode_Percent_Escapes(u"a+b", result, true);
    EXPECT_EQ(result, u"a b");
}

TEST(PercentCoding, RoundTripOfUtf8Name) {
    WideString name(u"/m\u00E9dia/clip #1 \u20AC.dv");
    std::string encoded = vosk::Encode_Percent_Escapes(name.Encode_Utf8());
    WideString escaped;
    escaped.Decode_Utf8(encoded);
    // Raw UTF-8 stays raw; the decoder sees its characters as they are.
    EXPECT_EQ(escaped, u"/m\u00E9dia/clip%20%231%20\u20AC.dv");
    // Raw characters and escapes may be mixed: the decoder turns "%20" and "%23" back and leaves
    // the accented letter and the euro sign alone.
    EXPECT_EQ(vosk::Decode_Percent_Escapes(escaped), name);
}

TEST(PathNames, Extension) {
    EXPECT_EQ(vosk::Path_Separator, std::u16string(u"/"));
    // The point belongs to a directory name; the search for an extension does not reach back over
    // the last separator.
    EXPECT_EQ(vosk::Get_Path_Extension(u"/dir.x/file"), u"");
    EXPECT_EQ(vosk::Get_Path_Extension(u"file.tar.gz"), u"gz");
    EXPECT_EQ(vosk::Get_Path_Extension(u"file."), u"");
    EXPECT_EQ(vosk::Get_Path_Extension(u"/dir/clip.DV"), u"DV");
    EXPECT_EQ(vosk::Get_Path_Extension(u"name"), u"");
    EXPECT_EQ(vosk::Get_Path_Extension(u"C:\\dir.x\\file"), u"x\\file"); // a backslash is no separator here
}

TEST(PathNames, BaseName) {
    EXPECT_EQ(vosk::Get_Path_Base_Name(u"/dir/file.ext"), u"file");
    // A point at the very start of a name counts as the one before the extension, which leaves an
    // empty base name.
    EXPECT_EQ(vosk::Get_Path_Base_Name(u"/dir/.hidden"), u"");
    EXPECT_EQ(vosk::Get_Path_Base_Name(u"name"), u"name");
    EXPECT_EQ(vosk::Get_Path_Base_Name(u"/dir.x/file"), u"file");
    EXPECT_EQ(vosk::Get_Path_Base_Name(u"a.b.c"), u"a.b");
    EXPECT_EQ(vosk::Get_Path_Base_Name(u"/dir/"), u"");
}

TEST(PathNames, Directory) {
    EXPECT_EQ(vosk::Get_Path_Directory(u"/dir/file.ext"), u"/dir");
    EXPECT_EQ(vosk::Get_Path_Directory(u"file.ext"), u"");
    // The separator is dropped with the name, so a file in the root gives the same empty text as
    // one without a directory.
    EXPECT_EQ(vosk::Get_Path_Directory(u"/file"), u"");
    EXPECT_EQ(vosk::Get_Path_Directory(u"a/b/c"), u"a/b");
}

TEST(PathNames, SetExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* extension;
        const char16_t* result;
    };
    // The old extension goes from the last point of the last path component on, so "a.tar.gz"
    // keeps ".tar" and the point in "dir.x" is left alone. An empty extension still leaves the
    // point: "file" becomes "file.".
    const Case cases[] = {
        {u"/dir.x/file", u"txt", u"/dir.x/file.txt"},
        {u"a.mov", u"txt", u"a.txt"},
        {u"a.tar.gz", u"xml", u"a.tar.xml"},
        {u"file.", u"dv", u"file.dv"},
        {u"file", u"", u"file."},
    };
    for (const Case& c : cases) {
        WideString path(c.path);
        vosk::Set_Path_Extension(path, c.extension);
        EXPECT_EQ(path, c.result);
    }
}

} // namespace widestring_paths_test
