/*
 * Pins down how option texts are parsed into stored settings, and what is answered and kept when a
 * text is refused. Most tests walk a table of input, expected answer and expected stored value.
 * They start the stored value at a number that differs from the results expected, so an untouched
 * value can be told from a written one. Several tests call parsers repeatedly on one state, so
 * their statements depend on the order they stand in. Templates, trace level, trace bits and trace
 * format are checked together because one option can change several of them.
 */
#include "config/Field_Definitions.h"
#include "config/Global_Option_Parsers.h"
#include "config/Mpeg4_Audio_Profiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <unistd.h>

namespace global_option_parsers_test {

using namespace orbicle;
using vosk::WideString;
using vosk::WideStringTable;

namespace {

// Converts a narrow run-time string, such as a temporary file name, so it can be joined to wide
// literals.
WideString W(const char* utf8) {
    return WideString().Decode_Utf8(utf8);
}

// Turns wide text back to UTF-8 so a failing table row can be named in the narrow test output.
std::string N(const WideString& text) {
    return text.Encode_Utf8();
}

// The template and trace settings of one configuration, with the defaults of a reset configuration.
struct Template_State {
    WideStringTable Inform;
    float Trace_Level = 0.0F;
    std::uint32_t Trace_Modificators = 0;
    std::int32_t Trace_Format = 0;
    // The result has to refer to these members, not hold copies: the tests pass it as a temporary
    // and then read the changes from the state. It must therefore not outlive the state.
    Output_Template_Settings Settings() { return {Inform, Trace_Level, Trace_Modificators, Trace_Format}; }
};

// A file in the temporary folder, removed at the end of the test.
class Temp_File {
public:
    // Leaves Name empty when the file can't be created or the content isn't written in full, so a
    // test has to check Name_Text() before relying on the file.
    explicit Temp_File(const std::string& content) {
        // Must be a writable array, since mkstemp replaces the six X characters in place. That is
        // also why Name is copied from it only after the call.
        char pattern[] = "/tmp/gparse_test_XXXXXX";
        int descriptor = mkstemp(pattern);
        if (descriptor >= 0) {
            Name = pattern;
            if (write(descriptor, content.data(), content.size()) != static_cast<ssize_t>(content.size())) Name.clear();
            close(descriptor);
        }
    }
    ~Temp_File() {
        if (!Name.empty()) std::remove(Name.c_str());
    }
    const std::string& Name_Text() const { return Name; }

private:
    // Empty means there is no usable file, and the destructor then removes nothing.
    std::string Name;
};

} // namespace

// ---- MPEG-4 audio profile-and-level texts ----

TEST(Mpeg4AudioProfiles, TextsFollowTheIndicationTable) {
    // Rows sit on the edges of the code ranges: 0x3C is 60, the last code before the gap 61 to 67,
    // and 77 to 79 is the next gap. Codes 88 and above give an empty text, including 254 and 255,
    // which do have profile numbers of their own.
    const std::pair<unsigned, const char*> cases[] = {
        {0, ""},
        {0x01, "Main Audio@L1"},
        {0x0B, "Synthesis Audio@L1"},
        {0x15, "High Quality Audio@L8"},
        {0x27, "Mobile Audio Internetworking@L6"},
        {0x28, "AAC@L1"},
        {0x29, "AAC@L2"},
        {0x2A, "AAC@L4"},
        {0x2C, "High Efficiency AAC@L2"},
        {0x33, "High Efficiency AAC v2@L5"},
        {0x34, "Low Delay AAC@L1"},
        {0x3A, "Baseline MPEG Surround@L6"},
        {0x3B, "High Definition AAC@L1"},
        {0x3C, "ALS Simple@L1"},
        {61, ""},
        {67, ""},
        {68, "Baseline USAC@L1"},
        {75, "Extended HE AAC@L4"},
        {76, "Low Delay AAC v2@L1"},
        {77, ""},
        {79, ""},
        {80, "AAC@L6"},
        {85, "High Efficiency AAC v2@L7"},
        {87, "Extended HE AAC@L7"},
        {88, ""},
        {100, ""},
        {253, ""},
        {254, ""},
        {255, ""},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(Build_Mpeg4_Audio_Profile_Level_Text(static_cast<std::uint8_t>(code)), text) << "code " << code;
}

// Covers both directions between a code and its profile and level, including pairs for which no
// code exists.
TEST(Mpeg4AudioProfiles, PairsAndCodeTexts) {
    EXPECT_EQ(Get_Audio_Profile_Level_Pair(254).Profile, 19);
    EXPECT_EQ(Get_Audio_Profile_Level_Pair(255).Profile, 20);
    EXPECT_EQ(Get_Audio_Profile_Level_Pair(100).Profile, 255); // reserved codes read as code 0
    EXPECT_EQ(Get_Audio_Profile_Level_Pair(87).Level, 7);
    // Profile 9 at level 2 is code 41, the 0x29 of the table above, and the name follows in
    // brackets.
    EXPECT_EQ(Build_Audio_Profile_Level_Code_Text(9, 2), "41 (AAC@L2)");
    // AAC has no code for level 3, so the number falls back to 0 while the name is still built
    // from the pair.
    EXPECT_EQ(Build_Audio_Profile_Level_Code_Text(9, 3), "0 (AAC@L3)");
    // With no name for the profile, the brackets are left out as well and just the number remains.
    EXPECT_EQ(Build_Audio_Profile_Level_Code_Text(255, 0), "0");
    EXPECT_EQ(Build_Audio_Profile_Level_Code_Text(19, 0), "254");
    EXPECT_EQ(Build_Audio_Profile_Level_Code_Text(20, 0), "255");
    // Level 0 drops the "@L" part, leaving the bare profile name.
    EXPECT_EQ(Build_Audio_Profile_Level_Text(18, 0), "Extended HE AAC");
    EXPECT_EQ(Build_Audio_Profile_Level_Text(21, 1), "");
}

// ---- C escapes ----

TEST(GlobalOptionParsers, UnescapeCString) {
    // Each doubled backslash in these literals is one backslash in the input. In "\\x414" the
    // parser takes 41 as the letter A and leaves the 4 as text; in "\\1012" octal 101 is 65, again
    // A, and the 2 stays. An escape that can't be read keeps its backslash, as does a lone one at
    // the end. In the last row the first backslash consumes the second, so the n is not taken as a
    // line feed.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"a\\tb", u"a\tb"},
        {u"\\\"\\'\\?\\\\", u"\"'?\\"},
        {u"\\a\\b\\f\\n\\r\\v", u"\a\b\f\n\r\v"},
        {u"\\x41", u"A"},
        {u"\\x414", u"A4"}, // two hexadecimal digits at most
        {u"\\xg", u"\\xg"}, // no digit: the backslash stays
        {u"\\u00e9", u"\u00e9"},
        {u"\\U12345", u"\u12345"}, // four digits at most
        {u"\\u", u"\\u"},
        {u"\\101", u"A"},
        {u"\\1012", u"A2"}, // three octal digits at most
        {u"\\8", u"\\8"},
        {u"\\q", u"\\q"},
        {u"end\\", u"end\\"},
        {u"\\\\n", u"\\n"},
    };
    for (const auto& [escaped, plain] : cases)
        EXPECT_EQ(Unescape_CString(escaped), plain) << N(escaped);
    // Kept out of the table because the result holds a zero character: the explicit length 3 stops
    // the expected string from ending after the "a".
    EXPECT_EQ(Unescape_CString(u"a\\0b"), std::u16string(u"a\0b", 3));
}

// ---- Output template and trace ----

TEST(GlobalOptionParsers, InformTakesTheTableOrTheSummaryTemplates) {
    Template_State state;
    // Starts at a non-zero format so the reset to 0 by an ordinary template can be seen.
    state.Trace_Format = 1;
    Apply_Inform(WideStringTable(u"General;%FileName%\r\nVideo;%Format%"), state.Settings());
    // Cells are addressed as row, then column, both from 0: row 1 is the Video line and column 1
    // its template.
    EXPECT_EQ(state.Inform.Get_Cell(1, 1), u"%Format%");
    EXPECT_EQ(state.Trace_Format, 0);

    Apply_Inform(WideStringTable(u"Summary"), state.Settings());
    WideStringTable summary;
    Load_Summary_Templates(summary);
    // Without this check two empty tables would compare equal and the test would prove nothing.
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(state.Inform.Join_Text(), summary.Join_Text());

    Apply_Inform(WideStringTable(u"KEXML"), state.Settings());
    EXPECT_EQ(state.Inform.Join_Text(), u"KEXML");
    // KEXML is kept as the template and also selects trace format 2, even though the trace level
    // is still 0 here.
    EXPECT_EQ(state.Trace_Format, 2);
}

// The steps on the first state build on each other: the template set first must survive the later
// calls, and the trace level set by "Details" is what changes the meaning of "XML".
TEST(GlobalOptionParsers, InformSteersTheTrace) {
    Template_State state;
    Apply_Inform(WideStringTable(u"General;x"), state.Settings());

    // "Details" sets the trace level and keeps the template.
    Apply_Inform(WideStringTable(u"Details;1"), state.Settings());
    EXPECT_EQ(state.Trace_Level, 1.0F);
    // The modificators were 0, meaning none chosen yet, so setting a level switches all 32 bits
    // on.
    EXPECT_EQ(state.Trace_Modificators, 0xFFFFFFFFu);
    EXPECT_EQ(state.Inform.Join_Text(), u"General;x");

    // With a trace level, "XML" and "MICRO_XML" choose the trace format only.
    Apply_Inform(WideStringTable(u"XML"), state.Settings());
    EXPECT_EQ(state.Trace_Format, 2);
    EXPECT_EQ(state.Inform.Join_Text(), u"General;x");
    Apply_Inform(WideStringTable(u"MICRO_XML"), state.Settings());
    EXPECT_EQ(state.Trace_Format, 3);
    EXPECT_EQ(state.Inform.Join_Text(), u"General;x");

    // Without one, "XML" is a template like any other.
    Template_State untraced;
    untraced.Trace_Format = 3;
    Apply_Inform(WideStringTable(u"XML"), untraced.Settings());
    EXPECT_EQ(untraced.Inform.Join_Text(), u"XML");
    EXPECT_EQ(untraced.Trace_Format, 0);
}

TEST(GlobalOptionParsers, InformReadsTemplateFiles) {
    // Mixes three line endings on purpose: CR LF, a lone LF, and a lone CR at the very end.
    Temp_File file("Line1\r\nLine2\nLine3\r");
    ASSERT_FALSE(file.Name_Text().empty());
    Template_State state;
    WideStringTable table;
    table.Get_Cell_Growing(0, 0) = u"General";
    table.Get_Cell_Growing(0, 1) = u"file://" + W(file.Name_Text().c_str());
    table.Get_Cell_Growing(1, 0) = u"Video";
    table.Get_Cell_Growing(1, 1) = u"file:///no/such/template.txt";
    table.Get_Cell_Growing(2, 0) = u"file://not-the-template-cell";
    Apply_Inform(table, state.Settings());
    // Both line breaks become the four visible characters backslash, r, backslash, n, whichever
    // ending the file used. The final lone CR is not converted.
    EXPECT_EQ(state.Inform.Get_Cell(0, 1), u"Line1\\r\\nLine2\\r\\nLine3\r");
    EXPECT_EQ(state.Inform.Get_Cell(1, 1), u"");
    EXPECT_EQ(state.Inform.Get_Cell(2, 0), u"file://not-the-template-cell");
}

// One level and one set of bits run through all the calls, so each expectation depends on the
// calls before it.
TEST(GlobalOptionParsers, TraceLevelAndModificators) {
    float level = 0.0F;
    std::uint32_t modificators = 0;
    Apply_Trace_Level(WideStringTable(u"2.5"), level, modificators);
    EXPECT_EQ(level, 2.5F);
    EXPECT_EQ(modificators, 0xFFFFFFFFu);

    // Rows of name and value choose single bits and leave the level at 2.5. The earlier all-ones
    // value is dropped first: 0xFFFFFFFF becomes 1, the Container1 bit, and "Other" contributes no
    // bit.
    Apply_Trace_Level(WideStringTable(u"Container1;1\r\nOther;1"), level, modificators);
    EXPECT_EQ(level, 2.5F);
    EXPECT_EQ(modificators, 1u);
    Apply_Trace_Level(WideStringTable(u"1"), level, modificators); // modificators already chosen: kept
    EXPECT_EQ(modificators, 1u);
    Apply_Trace_Level(WideStringTable(u"Container1;0"), level, modificators);
    EXPECT_EQ(modificators, 0u);
    Apply_Trace_Level(WideStringTable(u"Other;1"), level, modificators);
    EXPECT_EQ(modificators, 0u);
}

TEST(GlobalOptionParsers, TraceLevelDropsAnXmlTemplate) {
    // Each row gives the template before, the template after and the resulting trace format. An
    // XML-type template is cleared and turned into the matching format, 2 or 3, while an ordinary
    // template and the format 1 set below are kept.
    const std::tuple<const char16_t*, const char16_t*, std::int32_t> cases[] = {
        {u"XML", u"", 2},
        {u"KEXML", u"", 2},
        {u"MICRO_XML", u"", 3},
        {u"General;x", u"General;x", 1},
    };
    for (const auto& [before, after, format] : cases) {
        Template_State state;
        state.Inform = WideStringTable(before);
        state.Trace_Format = 1;
        Apply_Trace_Level_Option(WideStringTable(u"1"), state.Settings());
        EXPECT_EQ(state.Trace_Level, 1.0F);
        EXPECT_EQ(state.Inform.Join_Text(), after) << N(before);
        EXPECT_EQ(state.Trace_Format, format) << N(before);
    }
}

// Only rows of exactly two cells count, so "c;3;x" and "d" are ignored. A repeated key overwrites
// its value in place: "a" goes from 1 to 9 and stays ahead of "b".
TEST(GlobalOptionParsers, InformReplaceAccumulates) {
    WideStringTable replace;
    Apply_Inform_Replace(WideStringTable(u"a;1\r\nb;2\r\nc;3;x"), replace);
    Apply_Inform_Replace(WideStringTable(u"a;9\r\nd"), replace);
    EXPECT_EQ(replace.Join_Text(), u"a;9\r\nb;2");
}

// ---- Output and input encodings ----

TEST(GlobalOptionParsers, EncodingOptions) {
    using Parser = WideString (*)(const WideString&, std::uint64_t&);
    // One call: the parser, its value, the flag word before, the expected answer and the flag word
    // after.
    struct Case {
        Parser Parse;
        const char16_t* Value;
        std::uint64_t Before;
        const char16_t* Answer;
        std::uint64_t After;
    };
    // Each parser changes just its own bits. Output compression uses 0x1 for zlib and 0x2 for
    // base64, input uses 0x4 and 0x8, cover data 0x1 and mesh vertex data 0x4. Own bits are
    // replaced, not added to: "zlib" on 0xF clears 0x2 and keeps 0xC, giving 0xD. An empty value
    // clears the own bits, and a refused value leaves the word as it was.
    const Case cases[] = {
        {Apply_Inform_Compress, u"ZLIB+BASE64", 0x0, u"", 0x3},
        {Apply_Inform_Compress, u"zlib", 0xF, u"", 0xD},
        {Apply_Inform_Compress, u"Base64", 0x4, u"", 0x6},
        {Apply_Inform_Compress, u"", 0xF, u"", 0xC},
        {Apply_Inform_Compress, u"gzip", 0x1, u"Unsupported", 0x1},
        {Apply_Input_Compressed, u"zlib+base64", 0x1, u"", 0xD},
        {Apply_Input_Compressed, u"ZLIB", 0xF, u"", 0x7},
        {Apply_Input_Compressed, u"", 0xF, u"", 0x3},
        {Apply_Input_Compressed, u"zip", 0x8, u"Unsupported", 0x8},
        {Apply_Cover_Data, u"BASE64", 0x2, u"", 0x3},
        {Apply_Cover_Data, u"", 0x7, u"", 0x6},
        {Apply_Cover_Data, u"png", 0x0, u"Unsupported", 0x0},
        {Apply_Mesh_Vertex_Data, u"1", 0x0, u"", 0x4},
        {Apply_Mesh_Vertex_Data, u"", 0x7, u"", 0x3},
        {Apply_Mesh_Vertex_Data, u"0", 0x4, u"Unsupported", 0x4},
    };
    for (const Case& item : cases) {
        // A fresh copy for each row keeps rows independent of one another.
        std::uint64_t flags = item.Before;
        EXPECT_EQ(item.Parse(item.Value, flags), item.Answer) << N(item.Value);
        EXPECT_EQ(flags, item.After) << N(item.Value);
    }
}

TEST(GlobalOptionParsers, EncodingAnswers) {
    std::uint64_t flags = 0;
    ASSERT_EQ(Apply_Inform_Compress(u"ZLIB+BASE64", flags), u"");
    EXPECT_EQ(Inform_Compress_Text(flags), u"zlib+base64");
    // Output and input settings share this word: 0x3 set by the output option must not read as an
    // input encoding. The next call adds 0x8, making 0xB.
    EXPECT_EQ(Input_Compressed_Text(flags), u"");
    ASSERT_EQ(Apply_Input_Compressed(u"base64", flags), u"");
    EXPECT_EQ(Input_Compressed_Text(flags), u"base64");
    EXPECT_EQ(Inform_Compress_Text(0x1), u"zlib");
    EXPECT_EQ(Inform_Compress_Text(0x2), u"base64");
    EXPECT_EQ(Cover_Data_Text(0x1), u"base64");
    EXPECT_EQ(Cover_Data_Text(0x6), u"");
    EXPECT_EQ(Mesh_Vertex_Data_Text(0x4), u"1");
    // An unset mesh flag reads as "0", where the other texts are empty. Apply_Mesh_Vertex_Data
    // does not take "0" back; it clears the bit on an empty value.
    EXPECT_EQ(Mesh_Vertex_Data_Text(0x3), u"0");
}

// ---- Field visibility ----

TEST(GlobalOptionParsers, ParameterVisibilityOnTheBuiltInDefinitions) {
    std::array<WideStringTable, StreamKind_Count> definitions;
    // The explicit reference return type is needed: without it the lambda would return a copy and
    // the parser's changes would never reach the array. Built-in definitions are loaded when a
    // kind is first asked for.
    Field_Definitions_Access access = [&definitions](StreamKind kind) -> WideStringTable& {
        WideStringTable& table = definitions[Index_Of(kind)];
        Load_Field_Definitions_If_Empty(kind, table);
        return table;
    };
    EXPECT_EQ(Apply_Parameter_Visibility(u"Video_Format,Audio_Foo", u'N', access), u"Audio_Foo is unknown");
    const WideStringTable& video = definitions[Index_Of(StreamKind::Video)];
    std::uint64_t row = video.Find_Row(u"Format");
    // Stops here if the field is absent, before No_Index is used as a row number.
    ASSERT_NE(row, WideStringTable::No_Index);
    // This reference is read again after the second call, so that call must rewrite the cell in
    // place rather than replace the table.
    const WideString& flags = video.Get_Cell(row, Index_Of(InfoColumn::Flags));
    ASSERT_EQ(flags.size(), 5u);
    EXPECT_EQ(flags[0], u'N');
    EXPECT_EQ(flags[4], u'N');

    EXPECT_EQ(Apply_Parameter_Visibility(u"Video_Format", u'Y', access), u"");
    EXPECT_EQ(flags[0], u'Y');
    EXPECT_EQ(flags[4], u'Y');
}

TEST(GlobalOptionParsers, ParameterVisibilityFlagsAndUnknownItems) {
    std::array<WideStringTable, StreamKind_Count> definitions;
    // The flags are in column 3. The rows cover a missing flags column with one or three cells,
    // flags shorter than five characters and flags longer than five.
    definitions[Index_Of(StreamKind::General)] =
        WideStringTable(u"Count\r\nShort;;;N\r\nLong;;;N YTYZZ\r\nNo_Flags;;x");
    const WideString original = definitions[Index_Of(StreamKind::General)].Join_Text();
    // Counts table requests, which shows that an unknown kind is refused before any table is
    // touched.
    int calls = 0;
    Field_Definitions_Access access = [&](StreamKind kind) -> WideStringTable& {
        ++calls;
        return definitions[Index_Of(kind)];
    };

    // An item whose kind is not one of the seven changes nothing, nor is any table asked for.
    EXPECT_EQ(Apply_Parameter_Visibility(u"Bogus_Short", u'Y', access), u"Bogus_Short is unknown");
    // Kind names are matched with their case, so "general" is not "General". The next item has no
    // underscore and hence no kind at all.
    EXPECT_EQ(Apply_Parameter_Visibility(u"general_Short", u'Y', access), u"general_Short is unknown");
    EXPECT_EQ(Apply_Parameter_Visibility(u"Short", u'Y', access), u"Short is unknown");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(definitions[Index_Of(StreamKind::General)].Join_Text(), original);

    // The items before an unknown one stay applied.
    EXPECT_EQ(Apply_Parameter_Visibility(u"General_Short,General_Long,General_No_Flags,General_Nope", u'Y', access),
              u"General_Nope is unknown");
    const WideStringTable& general = definitions[Index_Of(StreamKind::General)];
    // "N" is filled with blanks to five characters, then positions 0 and 4 are set to Y.
    EXPECT_EQ(general.Get_Cell(1, 3), u"Y   Y"); // padded to five characters
    // "N YTYZZ" is cut to "N YTY", then position 0 becomes Y; position 4 is Y already.
    EXPECT_EQ(general.Get_Cell(2, 3), u"Y YTY"); // cut to five characters
    EXPECT_EQ(general[3].size(), 3u);            // no flags column: nothing added
    EXPECT_EQ(Apply_Parameter_Visibility(u"", u'N', access), u"");
}

// ---- Profile constraints ----

TEST(GlobalOptionParsers, AdmProfile) {
    Global_Config::Adm_Profile_Setting profile;
    EXPECT_EQ(Apply_AdmProfile(u"auto,itu-r_bs.2076-1,urn:ebu:tech:3392:1.0:3", profile), "");
    EXPECT_EQ(profile.Auto, 1);
    EXPECT_EQ(profile.Version, 1);
    EXPECT_EQ(profile.Profile, 3);

    // A refused list must leave the whole setting alone, even when an earlier item such as AUTO
    // was valid. The values 1, 1 and 3 checked below come from the first call.
    EXPECT_EQ(Apply_AdmProfile(u"urn:ebu:tech:3392:1.0:5", profile), "Unknown ADM profile urn:ebu:tech:3392:1.0:5");
    EXPECT_EQ(Apply_AdmProfile(u"AUTO,urn:ebu:tech:3392:1.0:", profile), "Unknown ADM profile urn:ebu:tech:3392:1.0:");
    EXPECT_EQ(profile.Auto, 1);
    EXPECT_EQ(profile.Version, 1);
    EXPECT_EQ(profile.Profile, 3);

    // A successful call replaces the setting as a whole, so leaving out "auto" returns Auto to 0.
    // Matching ignores case, and the text after the number, "-extra", does not prevent the 4 from
    // being read.
    EXPECT_EQ(Apply_AdmProfile(u"ITU-R_BS.2076-2,URN:EBU:TECH:3392:1.0:4-extra", profile), "");
    EXPECT_EQ(profile.Auto, 0);
    EXPECT_EQ(profile.Version, 2);
    EXPECT_EQ(profile.Profile, 4);

    EXPECT_EQ(Apply_AdmProfile(u"", profile), "");
    EXPECT_EQ(profile.Auto, 0);
    // 0xFF marks a version or profile that is not requested, since 0 and up are left for real
    // numbers.
    EXPECT_EQ(profile.Version, 0xFF);
    EXPECT_EQ(profile.Profile, 0xFF);
}

TEST(GlobalOptionParsers, Mp4Profile) {
    std::string profile = "before";
    EXPECT_EQ(Apply_Mp4Profile(u"cmaf,cmfc", profile), "");
    // Brands are joined with no separator and duplicates are kept: "cmaf" and "cmfc" both store
    // "cmfc", giving eight characters.
    EXPECT_EQ(profile, "cmfccmfc");
    EXPECT_EQ(Apply_Mp4Profile(u"CMAF", profile), "Unknown MP4 profile CMAF");
    // The trailing comma creates an empty third item, which is refused and leaves nothing after
    // the final blank of the message. The two valid items before it are not stored either.
    EXPECT_EQ(Apply_Mp4Profile(u"cmff,cmfl,", profile), "Unknown MP4 profile ");
    EXPECT_EQ(profile, "cmfccmfc");
    EXPECT_EQ(Apply_Mp4Profile(u"cmfs", profile), "");
    EXPECT_EQ(profile, "cmfc");
    EXPECT_EQ(Apply_Mp4Profile(u"", profile), "");
    EXPECT_EQ(profile, "");
}

TEST(GlobalOptionParsers, MxfProfile) {
    std::string profile;
    // Names match regardless of case, hyphens and underscores, but are stored in their listed
    // spelling, so "ardzdf" becomes "ARD_ZDF".
    EXPECT_EQ(Apply_MxfProfile(u"smpte-st-2067-2,ardzdf", profile), "");
    EXPECT_EQ(profile, "SMPTE_ST_2067-2,ARD_ZDF");
    // Both editions are valid alone; it is the combination that is refused, and the stored text
    // stays as it was.
    EXPECT_EQ(Apply_MxfProfile(u"smpte_st_337_2008,SMPTE-ST-337-2019", profile),
              "Only one SMPTE ST 337 edition can be requested");
    EXPECT_EQ(Apply_MxfProfile(u"ard_zdf,no-such-profile", profile), "Unknown MXF profile no-such-profile");
    EXPECT_EQ(profile, "SMPTE_ST_2067-2,ARD_ZDF");
    EXPECT_EQ(Apply_MxfProfile(u"ard_zdf_hdf_01A,SMPTE ST 337 2015", profile),
              "Unknown MXF profile SMPTE ST 337 2015"); // blanks are not ignored
    EXPECT_EQ(Apply_MxfProfile(u"ard_zdf_hdf_01A,smptest3372015", profile), "");
    EXPECT_EQ(profile, "ARD_ZDF_HDF-01a,SMPTE_ST_337_2015");
}

TEST(GlobalOptionParsers, UsacProfile) {
    // An empty value means the same as "No Audio", 255. Profile names map to their codes without
    // regard to case: "Baseline USAC" starts at 68, so level 2 is 69.
    const std::pair<const char16_t*, unsigned> cases[] = {
        {u"No Profile", 0},
        {u"NO PROFILE", 0},
        {u"Unspecified", 254},
        {u"no audio", 255},
        {u"", 255},
        {u"Baseline USAC@L2", 69},
        {u"aac@l2", 41},
        {u"extended he aac@l7", 87},
        {u"Low Delay AAC v2@L1", 76},
    };
    for (const auto& [value, code] : cases) {
        std::uint8_t profile = 7;
        EXPECT_EQ(Apply_UsacProfile(value, profile), "") << N(value);
        EXPECT_EQ(profile, code) << N(value);
    }
    std::uint8_t profile = 7;
    // The message repeats the value in lower case, not as it was typed.
    EXPECT_EQ(Apply_UsacProfile(u"Bogus X", profile), "Unknown USAC profile bogus x");
    // The value is "No Profile" followed by a zero character and an x, 12 characters in all. It
    // must not be cut at the zero and accepted as "No Profile". The message is 21 characters of
    // prefix plus those 12, hence 33.
    EXPECT_EQ(Apply_UsacProfile(std::u16string(u"No Profile\0x", 12), profile),
              std::string("Unknown USAC profile no profile\0x", 33));
    EXPECT_EQ(profile, 7);
}

TEST(GlobalOptionParsers, ProfileLists) {
    EXPECT_EQ(AdmProfile_List(u"\n"), u"urn:ebu:tech:3392:1.0:1\nurn:ebu:tech:3392:1.0:2\n"
                                      u"urn:ebu:tech:3392:1.0:3\nurn:ebu:tech:3392:1.0:4");
    EXPECT_EQ(Mp4Profile_List(), u"CMAF");
    EXPECT_EQ(Profile_List(u"\r\n"), u"ADM\r\nMP4\r\nUSAC");

    vosk::WideStringList mxf;
    mxf.Split_Text(MxfProfile_List(u";"));
    // Checked before the index and the front and back accesses below, which need a filled list.
    ASSERT_EQ(mxf.size(), 18u);
    EXPECT_EQ(mxf.front(), u"ARD_ZDF");
    EXPECT_EQ(mxf[11], u"SMPTE_ST_2067-2");
    EXPECT_EQ(mxf.back(), u"SMPTE_ST_337_2019");

    // Every listed name is accepted back.
    vosk::WideStringList usac;
    usac.Split_Text(UsacProfile_List(u";"));
    ASSERT_EQ(usac.size(), 80u); // codes 1 to 87 less the ten reserved ones, and the three own names
    EXPECT_EQ(usac.front(), u"No Profile");
    EXPECT_EQ(usac[1], u"Main Audio@L1");
    EXPECT_EQ(usac[usac.size() - 3], u"Extended HE AAC@L7");
    EXPECT_EQ(usac[usac.size() - 2], u"Unspecified");
    EXPECT_EQ(usac.back(), u"No Audio");
    for (const WideString& name : usac) {
        std::uint8_t code = 0;
        EXPECT_EQ(Apply_UsacProfile(name, code), "") << N(name);
    }
}

// ---- Conformance and collections ----

TEST(GlobalOptionParsers, ConformanceLimit) {
    // "INF" is stored as -1. Zero is accepted when written as "0" but "00" is refused, and a
    // refused value leaves the limit at 32.
    const std::tuple<const char16_t*, const char16_t*, std::int64_t> cases[] = {
        {u"INF", u"", -1},
        {u"10", u"", 10},
        {u"0", u"", 0},
        {u"-3", u"", -3},
        {u"abc", u"Invalid Conformance_Limit value", 32},
        {u"", u"Invalid Conformance_Limit value", 32},
        {u"00", u"Invalid Conformance_Limit value", 32},
    };
    for (const auto& [value, answer, stored] : cases) {
        std::int64_t limit = 32;
        EXPECT_EQ(Apply_Conformance_Limit(value, limit), answer) << N(value);
        EXPECT_EQ(limit, stored) << N(value);
    }
}

TEST(GlobalOptionParsers, CollectionTrigger) {
    // A trailing x stores the number negated, so "2x" becomes -2; a plain number is multiplied by
    // 1000, so 1.5 becomes 1500. Values out of range are held at the limits of the type. In the
    // last row the negated minimum would be one above the maximum, so the maximum is stored.
    const std::pair<const char16_t*, std::int64_t> cases[] = {
        {u"2x", -2},
        {u"5x", -5},
        {u"1.5", 1500},
        {u"0.7", 700},
        {u"abc", 0},
        {u"1e30", std::numeric_limits<std::int64_t>::max()},
        {u"-1e30", std::numeric_limits<std::int64_t>::min()},
        {u"-9223372036854775808x", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [value, stored] : cases) {
        // Text without a number does overwrite this start value: "abc" stores 0.
        std::int64_t trigger = 123;
        Apply_Collection_Trigger(value, trigger);
        EXPECT_EQ(trigger, stored) << N(value);
    }
}

TEST(GlobalOptionParsers, CollectionDisplay) {
    // An empty value selects 2, the same as "supported", and an unknown word leaves the 9 in
    // place.
    const std::tuple<const char16_t*, const char16_t*, std::int32_t> cases[] = {
        {u"never", u"", 0}, {u"Needed", u"", 1}, {u"SUPPORTED", u"", 2},
        {u"", u"", 2},      {u"always", u"", 3}, {u"sometimes", u"Unknown Collection_Display value", 9},
    };
    for (const auto& [value, answer, stored] : cases) {
        std::int32_t display = 9;
        EXPECT_EQ(Apply_Collection_Display(value, display), answer) << N(value);
        EXPECT_EQ(display, stored) << N(value);
    }
}

// ---- Custom output mappings and external metadata ----

TEST(GlobalOptionParsers, CustomMappingNeedsThreeItems) {
    Custom_Mapping_Table mapping;
    Apply_CustomMapping(u"MPEG-4,Format,Container", mapping);
    Apply_CustomMapping(u"MPEG-4,Format,Wrapper", mapping);
    Apply_CustomMapping(u"a,b", mapping);
    Apply_CustomMapping(u"a,b,c,d", mapping);
    // The size is checked before the lookup below, because operator[] could itself add an entry.
    // Two or four items are ignored, and the second call for the same pair overwrote "Container".
    ASSERT_EQ(mapping.size(), 1u);
    EXPECT_EQ(mapping[u"MPEG-4"][u"Format"], u"Wrapper");
}

// A single line is added after the separator. A value that contains a line break, even a lone LF,
// replaces all the text gathered so far, and an empty value clears it.
TEST(GlobalOptionParsers, ExternalMetadataAppendsSingleLines) {
    WideString metadata;
    Apply_ExternalMetadata(u"a;1", metadata, u"\r\n");
    Apply_ExternalMetadata(u"b;2", metadata, u"\r\n");
    EXPECT_EQ(metadata, u"a;1\r\nb;2");
    Apply_ExternalMetadata(u"c;3\nd;4", metadata, u"\r\n");
    EXPECT_EQ(metadata, u"c;3\nd;4");
    Apply_ExternalMetadata(u"", metadata, u"\r\n");
    EXPECT_EQ(metadata, u"");
}

// ---- Extension filter of folder expansion ----

TEST(GlobalOptionParsers, KnownExtensions) {
    // Nothing fills this table before the calls, yet the built-in extensions appear below, so the
    // function has to supply them itself.
    Format_List_Table formats;
    EXPECT_TRUE(Compute_Known_Extensions(u"", formats).empty());
    EXPECT_EQ(Join_Known_Extensions(Compute_Known_Extensions(u"mkv", formats)), u"mkv");
    // The result is an ordered set, so the joined text is sorted and not in the order given.
    EXPECT_EQ(Join_Known_Extensions(Compute_Known_Extensions(u"mkv;avi", formats)), u"avi,mkv");
    // Items are split at the first kind of separator only.
    EXPECT_EQ(Join_Known_Extensions(Compute_Known_Extensions(u"mkv,avi;x", formats)), u"avi;x,mkv");

    std::set<WideString> all = Compute_Known_Extensions(u"1", formats);
    EXPECT_TRUE(all.count(u"mkv"));
    EXPECT_TRUE(all.count(u"h264"));
    EXPECT_FALSE(all.count(u""));

    // "+V" narrows the built-in list, which is why mkv is gone although "1" alone includes it.
    // "-h265" takes away that one extension and leaves hevc.
    std::set<WideString> video = Compute_Known_Extensions(u"1,+V,-h265", formats);
    EXPECT_TRUE(video.count(u"h264"));
    EXPECT_TRUE(video.count(u"hevc"));
    EXPECT_FALSE(video.count(u"h265"));
    EXPECT_FALSE(video.count(u"mkv"));

    // A "+" or "-" item asks for the built-in list by itself; plain items are added as given.
    std::set<WideString> containers = Compute_Known_Extensions(u"-mkv;xyz", formats);
    EXPECT_TRUE(containers.count(u"mka"));
    EXPECT_FALSE(containers.count(u"mkv"));
    EXPECT_TRUE(containers.count(u"xyz"));
    EXPECT_TRUE(containers.count(u"h264"));

    std::set<WideString> extra = Compute_Known_Extensions(u"1;abc", formats);
    EXPECT_TRUE(extra.count(u"abc"));
    EXPECT_TRUE(extra.count(u"mkv"));
}

} // namespace global_option_parsers_test
