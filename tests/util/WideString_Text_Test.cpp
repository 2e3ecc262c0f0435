// Storage, character-set conversions, case, trimming, search and replace of WideString.
#include "WideString.h"

#include <clocale>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace widestring_text_test {

using vosk::WideString;

namespace {

// Takes unsigned values because 0xC3 and the like would be a narrowing error in a list of signed
// char; zero bytes are kept as well.
std::string Bytes(std::initializer_list<unsigned> values) {
    std::string result;
    for (unsigned v : values)
        result.push_back(static_cast<char>(v));
    return result;
}

// Builds a text from raw UTF-16 units. Lone surrogates need this, as the language does not allow
// them as universal character names in a literal.
std::u16string Units(std::initializer_list<char16_t> values) {
    return std::u16string(values);
}

// The text starts out filled, so an input that leaves it alone can be told from one that empties
// it. The bytes go in through c_str(), hence decoding ends at the first zero byte.
WideString From_Utf8(const std::string& bytes) {
    WideString text(u"unchanged");
    text.Decode_Utf8(bytes.c_str());
    return text;
}

// Runs the body under another C locale and puts the previous one back.
class Locale_Scope {
public:
    // The name is copied before the next setlocale call, which may overwrite the text the returned
    // pointer refers to.
    explicit Locale_Scope(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        // setlocale returns null and changes nothing when the system lacks the locale. Tests have
        // to ask Active() before they rely on it.
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Running in the destructor, this also puts the locale back when an ASSERT or a skip leaves
    // the test early.
    ~Locale_Scope() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool Active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

} // namespace

TEST(WideString, DecodeUtf8Sequences) {
    // Two-byte sequence by hand: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, and the plain bytes around
    // it are untouched.
    EXPECT_EQ(From_Utf8(Bytes({0x41, 0xC3, 0xA9, 0x42})), Units({0x0041, 0x00E9, 0x0042}));
    EXPECT_EQ(From_Utf8(Bytes({0xE2, 0x82, 0xAC})), Units({0x20AC}));
    EXPECT_EQ(From_Utf8(Bytes({0xF0, 0x9F, 0x98, 0x80})), Units({0xD83D, 0xDE00}));
    EXPECT_EQ(From_Utf8(""), u"");
    // Overlong forms and encoded surrogates are taken as they come.
    EXPECT_EQ(From_Utf8(Bytes({0xC1, 0x81})), u"A");
    // ED B0 80 spells the surrogate DC00 and is let through here, while Decode_Percent_Escapes
    // rejects encoded surrogates and keeps their bytes one by one.
    EXPECT_EQ(From_Utf8(Bytes({0xED, 0xB0, 0x80})), Units({0xDC00}));
}

TEST(WideString, DecodeUtf8InvalidGivesEmptyText) {
    // One bad sequence discards the whole text, including a valid "A" decoded before it and the
    // content the object had before the call.
    const std::string invalid[] = {
        Bytes({0x41, 0xC3, 0x42}),       // missing continuation byte
        Bytes({0x41, 0xC3}),             // truncated at the end
        Bytes({0x80}),                   // stray continuation byte
        Bytes({0x41, 0xF8, 0x80, 0x80}), // no such lead byte
        Bytes({0xE2, 0x82}),             // truncated three-byte sequence
        Bytes({0xF0, 0x9F, 0x98}),       // truncated four-byte sequence
        Bytes({0xFF}),
    };
    for (const std::string& bytes : invalid)
        EXPECT_EQ(From_Utf8(bytes), u"") << testing::PrintToString(bytes);
}

TEST(WideString, DecodeUtf8RangeStopsAtZeroAndAtLength) {
    // The zero byte sits at index 4, with "CD" behind it that no call may deliver.
    const char bytes[] = "xxAB\0CD";
    WideString text;
    // Offset 2 and length 5 cover "AB", the zero and "CD"; the zero wins over the length.
    EXPECT_EQ(text.Decode_Utf8_Range(bytes, 2, 5), u"AB");
    EXPECT_EQ(text.Decode_Utf8_Range(bytes, 2, 1), u"A");
    // With npos as length, the zero byte is what ends the range.
    EXPECT_EQ(text.Decode_Utf8_Range(bytes, 0, WideString::npos), u"xxAB");
    // A zero byte where a continuation is due makes the input invalid.
    const char split[] = {'\xC3', '\0', '\xA9'};
    EXPECT_EQ(text.Decode_Utf8_Range(split, 0, 3), u"");
    // The range ends inside a sequence.
    EXPECT_EQ(WideString(u"z").Decode_Utf8_Range("\xC3\xA9", 0, 1), u"");
    // Overlong zero gives one zero unit.
    EXPECT_EQ(text.Decode_Utf8_Range("\xC0\x80", 0, 2), Units({0}));
}

TEST(WideString, NullPointersLeaveContentUnchanged) {
    // All the calls below work on this one text and it is compared once at the end, so a single
    // call that clears or changes it fails the test.
    WideString text(u"keep");
    text.Decode_Utf8(static_cast<const char*>(nullptr));
    text.Decode_Utf8_Range(static_cast<const char*>(nullptr), 0, 4);
    text.Decode_Utf16_Range(static_cast<const uint8_t*>(nullptr), 0, 4);
    text.Decode_Utf16BE(nullptr);
    text.Decode_Latin1(static_cast<const char*>(nullptr));
    text.Decode_Latin2_Range(static_cast<const char*>(nullptr), 0, 4);
    text.Decode_Local(nullptr);
    text.Assign_Wide_Chars(nullptr);
    text.Assign_Wide_Chars_Range(nullptr, 0, 2);
    text.Format_Date_From_Text(nullptr);
    EXPECT_EQ(text, u"keep");
}

TEST(WideString, EncodeUtf8) {
    EXPECT_EQ(WideString(Units({0x0041, 0x00E9, 0x20AC})).Encode_Utf8(), Bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
    // The pair is joined before it is encoded: D83D DE00 is U+1F600 and gives one four-byte
    // sequence, not two of three bytes.
    EXPECT_EQ(WideString(Units({0xD83D, 0xDE00})).Encode_Utf8(), Bytes({0xF0, 0x9F, 0x98, 0x80}));
    // A surrogate that is not half of a pair is no character: U+FFFD, and the unit after it is kept.
    EXPECT_EQ(WideString(Units({0xDC00})).Encode_Utf8(), Bytes({0xEF, 0xBF, 0xBD}));
    EXPECT_EQ(WideString(Units({0xD800, 0x0041})).Encode_Utf8(), Bytes({0xEF, 0xBF, 0xBD, 0x41}));
    EXPECT_EQ(WideString(Units({0x41, 0xD83D})).Encode_Utf8(), Bytes({0x41, 0xEF, 0xBF, 0xBD}));
    EXPECT_EQ(WideString(Units({0xDE00, 0xD83D})).Encode_Utf8(), Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}));
    // Encoding ends at the first zero unit, so "B" does not come out although the text holds it.
    EXPECT_EQ(WideString(Units({0x41, 0x00, 0x42})).Encode_Utf8(), "A");
    EXPECT_EQ(WideString().Encode_Utf8(), "");
}

TEST(WideString, Utf8RoundTripOfLongText) {
    WideString text;
    // Starts at 1 because a zero unit would end the encoding, and stops below 0xD800 because a
    // lone surrogate becomes U+FFFD and would not come back. In between, steps of 7 give 7900
    // units with sequences of one, two and three bytes.
    for (char16_t unit = 1; unit < 0xD800; unit += 7)
        text.Append_Char(unit);
    // The pair adds the four-byte form that the loop leaves out.
    text += Units({0xD83D, 0xDE00});
    WideString back;
    back.Decode_Utf8(text.Encode_Utf8());
    EXPECT_EQ(back, text);
}

TEST(WideString, DecodeUtf16WithAndWithoutMark) {
    const uint8_t le_mark[] = {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00};
    const uint8_t be_mark[] = {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42};
    const uint8_t no_mark[] = {0x41, 0x00, 0x42, 0x00};
    const uint8_t zero_mark[] = {0x00, 0x00, 0x41, 0x00};
    WideString text;
    EXPECT_EQ(text.Decode_Utf16_Range(le_mark, 0, sizeof(le_mark)), u"AB");
    EXPECT_EQ(text.Decode_Utf16_Range(be_mark, 0, sizeof(be_mark)), u"AB");
    // Without a mark the bytes are taken as little-endian.
    EXPECT_EQ(text.Decode_Utf16_Range(no_mark, 0, sizeof(no_mark)), u"AB");
    // Two zero bytes are no mark but a first unit of zero, which ends the text at once; the
    // content is still replaced by an empty one.
    EXPECT_EQ(text.Decode_Utf16_Range(zero_mark, 0, sizeof(zero_mark)), u"");
    text = u"keep";
    // A single byte is less than one unit, and the call leaves the old content in place, unlike
    // the empty result for the zero unit above.
    EXPECT_EQ(text.Decode_Utf16_Range(no_mark, 0, 1), u"keep");
    // With a mark, the start offset counts from after it.
    EXPECT_EQ(text.Decode_Utf16_Range(le_mark, 2, 4), u"B");
    // Odd lengths are rounded down; a zero unit ends the text.
    EXPECT_EQ(text.Decode_Utf16_Range(be_mark, 0, 5), u"A");
    const uint8_t with_zero[] = {0x41, 0x00, 0x00, 0x00, 0x42, 0x00};
    EXPECT_EQ(text.Decode_Utf16LE_Range(with_zero, 0, sizeof(with_zero)), u"A");
    // The functions with a fixed byte order are given the range as it stands, so offset 2 is what
    // steps over the mark here.
    EXPECT_EQ(text.Decode_Utf16BE_Range(be_mark, 2, 4), u"AB");
}

TEST(WideString, DecodeUtf16BEArraySwapsUnits) {
    // The bytes of a unit are exchanged, 0x4100 becoming 0x0041, and the zero unit ends the text
    // before 0x4300 is reached.
    const char16_t units[] = {0x4100, 0x4200, 0x0000, 0x4300};
    WideString text;
    EXPECT_EQ(text.Decode_Utf16BE(units), u"AB");
}

TEST(WideString, DecodeLatin1AndLatin2) {
    WideString text;
    EXPECT_EQ(text.Decode_Latin1("A\xE9\xFF"), Units({0x41, 0xE9, 0xFF}));
    // The length reaches past the zero byte, which stops decoding before "B".
    EXPECT_EQ(text.Decode_Latin1_Range("xA\xE9\0B", 1, 4), Units({0x41, 0xE9}));
    const char latin2[] = "\x41\x9F\xA0\xA1\xA2\xA3\xB7\xD0\xE8\xFF";
    // Up to 0xA0 a byte keeps its value. From 0xA1 on ISO 8859-2 has its own letters, so 0xA1 must
    // become U+0104 and 0xE8 U+010D.
    EXPECT_EQ(text.Decode_Latin2_Range(latin2, 0, WideString::npos),
              Units({0x41, 0x9F, 0xA0, 0x104, 0x2D8, 0x141, 0x2C7, 0x110, 0x10D, 0x2D9}));
    EXPECT_EQ(text.Decode_Latin2_Range(latin2, 3, 1), Units({0x104}));
}

TEST(WideString, LocalCodePageReplacesWhatTheLocaleCannotHold) {
    Locale_Scope scope("C");
    ASSERT_TRUE(scope.Active());
    WideString text(Units({0x61, 0xE9, 0x62, 0xD83D, 0xDE00, 0x63}));
    // Six units give five characters: the surrogate pair counts as one and yields a single
    // question mark.
    EXPECT_EQ(text.Encode_Local(), "a?b?c");
    EXPECT_EQ(vosk::Make_Local_String(text), "a?b?c");
    WideString decoded;
    // In the other direction an undecodable byte becomes U+FFFD, and the letters around it still
    // come through.
    EXPECT_EQ(decoded.Decode_Local("a\xE9z"), Units({0x61, 0xFFFD, 0x7A}));
}

TEST(WideString, LocalCodePageUnderUtf8Locale) {
    Locale_Scope scope("C.UTF-8");
    if (!scope.Active()) GTEST_SKIP() << "no C.UTF-8 locale";
    WideString text(Units({0x61, 0xE9, 0xD83D, 0xDE00}));
    EXPECT_EQ(text.Encode_Local(), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(vosk::Make_WideString_From_Local("a\xC3\xA9\xF0\x9F\x98\x80"), text);
    // An invalid byte becomes U+FFFD and the rest still converts; a lone surrogate is encoded as "?".
    WideString decoded;
    // The range splits into C3 A9, FF, z and C3. The last byte lacks its continuation because the
    // range ends there, so it is replaced as well.
    EXPECT_EQ(decoded.Decode_Local_Range("\xC3\xA9\xFFz\xC3", 0, 5), Units({0xE9, 0xFFFD, 0x7A, 0xFFFD}));
    EXPECT_EQ(decoded.Decode_Local_String("x\xC3\xA9"), Units({0x78, 0xE9}));
    // A lone surrogate becomes "?" here even under a UTF-8 locale, whereas Encode_Utf8 writes
    // U+FFFD for it.
    EXPECT_EQ(WideString(Units({0x41, 0xDC00, 0x42})).Encode_Local(), "A?B");
}

TEST(WideString, NamesKeepTheirBytesInEveryLocale) {
    // A name from the system: what does not decode is kept byte by byte, so that the name comes back exactly.
    struct Case {
        const char* Locale;
        std::string Bytes;
        std::vector<char16_t> Units;
    };
    // A byte the locale cannot decode is stored as 0xDC00 plus its value, so C3 becomes DCC3.
    // These are lone low surrogates, which keeps them apart from decoded characters, and encoding
    // a name can turn them back.
    const Case cases[] = {
        {"C", "\xC3\xA9.dv", {0xDCC3, 0xDCA9, 0x2E, 0x64, 0x76}},
        {"C", "\xFF\xFE.dv", {0xDCFF, 0xDCFE, 0x2E, 0x64, 0x76}},
        {"C.UTF-8", "\xC3\xA9.dv", {0xE9, 0x2E, 0x64, 0x76}},
        {"C.UTF-8", "a\xFF\xC3\xA9\xC3", {0x61, 0xDCFF, 0xE9, 0xDCC3}},
    };
    for (const Case& c : cases) {
        Locale_Scope scope(c.Locale);
        // A system without the locale passes over that case. The scope ends with the iteration, so
        // the next case starts from the original locale.
        if (!scope.Active()) continue;
        SCOPED_TRACE(std::string(c.Locale) + " " + c.Bytes);
        WideString name;
        name.Decode_Local_Name(c.Bytes);
        EXPECT_EQ(name, WideString(std::u16string(c.Units.begin(), c.Units.end())));
        std::string back;
        // The call reports success apart from the bytes, because a name may hold a character the
        // locale has no bytes for, as the end of this test shows.
        EXPECT_TRUE(name.Encode_Local_Name(back));
        EXPECT_EQ(back, c.Bytes);
        // Shown, a kept byte is no character.
        EXPECT_EQ(name.Encode_Local().find('\xFF'), std::string::npos);
    }
    // A character that the locale cannot hold has no name bytes.
    Locale_Scope scope("C");
    std::string bytes;
    EXPECT_FALSE(WideString(Units({0x61, 0xE9})).Encode_Local_Name(bytes));
}

TEST(WideString, CopiesStopAtZeroUnit) {
    WideString text(Units({0x41, 0x00, 0x42}));
    // Construction keeps all three units, the zero included; Copy_As_Std below is what stops at
    // it.
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(text.Copy_As_Std(), u"A");
    EXPECT_EQ(WideString::Copy_Construct(u"ab"), u"ab");
    const char16_t source[] = u"hello\0world";
    EXPECT_EQ(text.Assign_Wide_Chars(source), u"hello");
    // Offset and length count units of the source: from index 1, three units of "hello".
    EXPECT_EQ(text.Assign_Wide_Chars_Range(source, 1, 3), u"ell");
    EXPECT_EQ(text.Assign_Wide_Chars_Range(source, 2, WideString::npos), u"llo");
    // A length beyond the end is harmless because copying stops at the zero before "world".
    EXPECT_EQ(text.Assign_Wide_Chars_Range(source, 3, 100), u"lo");
    // The text is "lo" at this point, and a zero is appended like any other unit, which makes
    // three.
    EXPECT_EQ(text.Append_Char(0).size(), 3u);
}

TEST(WideString, IsAllDigits) {
    EXPECT_TRUE(WideString(u"0123456789").Is_All_Digits());
    // An empty text is not a number, so Compare_By_Operator-style tests for digits need no extra
    // check for it.
    EXPECT_FALSE(WideString(u"").Is_All_Digits());
    EXPECT_FALSE(WideString(u"12a").Is_All_Digits());
    EXPECT_FALSE(WideString(u"-1").Is_All_Digits());
}

TEST(WideString, CaseConversion) {
    // Not asserted, since the ASCII checks hold without this locale; the accented letter below is
    // tried only when the locale is there.
    Locale_Scope scope("C.UTF-8");
    WideString text(u"File_DvDif 123");
    EXPECT_EQ(text.Convert_To_Lower(), u"file_dvdif 123");
    EXPECT_EQ(text.Convert_To_Upper(), u"FILE_DVDIF 123");
    if (scope.Active()) {
        EXPECT_EQ(WideString(Units({0xC9, 0x41})).Convert_To_Lower(), Units({0xE9, 0x61}));
    }
}

TEST(WideString, Trimming) {
    EXPECT_EQ(WideString(u"   ").Trim_Char(u' '), u"");
    EXPECT_EQ(WideString(u"  a b  ").Trim_Char(u' '), u"a b");
    EXPECT_EQ(WideString(u"xxaxx").Trim_Char_Left(u'x'), u"axx");
    EXPECT_EQ(WideString(u"xxaxx").Trim_Char_Right(u'x'), u"xxa");
    // A text made up of the trimmed character alone must end up empty, without the search running
    // off the front.
    EXPECT_EQ(WideString(u"xxx").Trim_Char_Right(u'x'), u"");
    EXPECT_EQ(WideString(u"").Trim_Char(u' '), u"");
    // Without an argument a blank is what gets trimmed.
    EXPECT_EQ(WideString(u" a").Trim_Char(), u"a");
    // Trim_Char and Trim_Char_Left work on the text up to its first zero unit.
    EXPECT_EQ(WideString(Units({0x20, 0x41, 0x20, 0x00, 0x42})).Trim_Char(u' '), u"A");
    EXPECT_EQ(WideString(Units({0x20, 0x41, 0x00, 0x42})).Trim_Char_Left(u' '), u"A");
}

TEST(WideString, FindAnyOf) {
    WideString text(u"a=b;c");
    EXPECT_EQ(text.Find_Any_Of(u";=", 0), 1u);
    // The second argument is where the search starts, but the result counts from the beginning of
    // the text: ";" is at index 3.
    EXPECT_EQ(text.Find_Any_Of(u";=", 2), 3u);
    EXPECT_EQ(text.Find_Any_Of(u"#", 0), WideString::npos);
    // An empty set matches nothing.
    EXPECT_EQ(text.Find_Any_Of(u"", 0), WideString::npos);
    EXPECT_EQ(text.Find_Any_Of(u"a", 5), WideString::npos);
    // A start at the end of the text or far beyond it is allowed and finds nothing.
    EXPECT_EQ(text.Find_Any_Of(u"a", 99), WideString::npos);
}

TEST(WideString, ExtractBetween) {
    WideString text(u"key=value;");
    EXPECT_EQ(text.Extract_Between(u"key=", u";"), u"value");
    // When the closing text is missing, the result is empty unless Option_To_End asks for the
    // rest, as in the next check.
    EXPECT_EQ(text.Extract_Between(u"key=", u"#"), u"");
    EXPECT_EQ(text.Extract_Between(u"key=", u"#", 0, WideString::Option_To_End), u"value;");
    // An empty closing text means the rest as well, without any option.
    EXPECT_EQ(text.Extract_Between(u"key=", u""), u"value;");
    EXPECT_EQ(text.Extract_Between(u"nokey", u";"), u"");
    // Searching from index 1 misses the "key=" at index 0, and without its opening text nothing is
    // extracted.
    EXPECT_EQ(text.Extract_Between(u"key=", u";", 1), u"");
}

TEST(WideString, ReplaceText) {
    struct Case {
        const char16_t* text;
        const char16_t* search;
        const char16_t* replacement;
        size_t start;
        uint8_t options;
        const char16_t* result;
        size_t count;
    };
    // Option 0x08 replaces all matches, otherwise the first one is replaced. The search goes on
    // behind the inserted text, so "a" to "aa" in "aaa" ends after three replacements with six
    // letters. Matches before the start offset stay, a start past the end changes nothing, and an
    // empty search text is never found.
    const Case cases[] = {
        {u"aaa", u"a", u"aa", 0, 0x08, u"aaaaaa", 3}, {u"aaa", u"a", u"aa", 0, 0, u"aaaa", 1},
        {u"aaa", u"", u"b", 0, 0x08, u"aaa", 0},      {u"aaa", u"a", u"b", 1, 0x08, u"abb", 2},
        {u"abcabc", u"bc", u"", 0, 0x08, u"aa", 2},   {u"abcabc", u"bc", u"XYZ", 2, 0x08, u"abcaXYZ", 1},
        {u"aaaa", u"aa", u"b", 0, 0x08, u"bb", 2},    {u"abc", u"c", u"d", 3, 0x08, u"abc", 0},
        {u"abc", u"a", u"d", 4, 0x08, u"abc", 0},     {u"abc", u"x", u"d", 0, 0x08, u"abc", 0},
    };
    for (const Case& c : cases) {
        WideString text(c.text);
        // The text is changed in place and the return value is the number of replacements.
        EXPECT_EQ(text.Replace_Text(c.search, c.replacement, c.start, c.options), c.count);
        EXPECT_EQ(text, c.result);
    }
}

TEST(WideString, CompareByOperator) {
    struct Case {
        const char16_t* left;
        const char16_t* op;
        const char16_t* right;
        uint8_t options;
        bool result;
    };
    // Two operands made of digits are compared as numbers, so 10 > 9 holds; with "9a" the order is
    // that of text and "10" comes first. Case is ignored unless option 0x02 is set. "IN" asks
    // whether the left text contains the right one. An operator that is not known, such as a
    // single "=", gives false even for equal operands.
    const Case cases[] = {
        {u"10", u">", u"9", 0, true},     // numeric
        {u"10", u">", u"9a", 0, false},   // text order
        {u"ABC", u"==", u"abc", 0, true}, // case-insensitive by default
        {u"ABC", u"==", u"abc", 0x02, false},
        {u"abc", u"IN", u"", 0, true},
        {u"xabcx", u"IN", u"BC", 0, true},
        {u"12", u"IN", u"1", 0, false}, // numbers know no "IN"
        {u"007", u"==", u"7", 0, true},
        {u"5", u"<=", u"5", 0, true},
        {u"5", u"<", u"5", 0, false},
        {u"5", u">=", u"6", 0, false},
        {u"5", u"!=", u"6", 0, true},
        {u"5", u"<>", u"5", 0, false},
        {u"ab", u"<", u"abc", 0, true},
        {u"b", u"<=", u"abc", 0, false},
        {u"b", u"<>", u"B", 0, false},
        {u"b", u"!=", u"B", 0x02, true},
        {u"b", u"=", u"b", 0, false},
        {u"5", u"=", u"5", 0, false},
        {u"99999999999999999999", u"==", u"0", 0, true}, // beyond 64 bits reads as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideString(c.left).Compare_By_Operator(c.right, c.op, c.options), c.result)
            << testing::PrintToString(WideString(c.left).Encode_Utf8()) << " " << WideString(c.op).Encode_Utf8() << " "
            << WideString(c.right).Encode_Utf8();
}

TEST(WideString, BehavesAsStandardString) {
    WideString a(u"ab");
    std::u16string plain = u"cd";
    WideString b = plain;
    // The sum must convert back to a WideString without a cast, and ordering and moving below must
    // work as for std::u16string.
    WideString c = a + b;
    EXPECT_EQ(c, u"abcd");
    EXPECT_TRUE(a < b);
    WideString moved = std::move(c);
    EXPECT_EQ(moved.size(), 4u);
}

} // namespace widestring_text_test
