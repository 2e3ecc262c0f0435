/*
 * Checks how a caption-probe text is turned into rules, and which rule is then chosen for a
 * format. Set_File_ProbeCaption parses the text, and Get_ProbeCaption_Rule later picks from the
 * stored rules by format name, parse speed and a flag. Expected rules are built with Rule() and
 * compared as whole objects. A faulty text is refused as a whole, so the rules stored before it
 * stay in force.
 */
#include "config/Caption_Probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace caption_probe_test {

using orbicle::Caption_Probe;
using orbicle::ProbeCaption_Rule;
using vosk::WideString;

namespace {

// A kind tells how the number beside it is counted. Start and length have separate kinds, so one
// rule can start at a percentage and run for seconds.
constexpr std::uint32_t Bytes = ProbeCaption_Rule::Kind_Bytes;
constexpr std::uint32_t Seconds = ProbeCaption_Rule::Kind_Seconds;
constexpr std::uint32_t Percent = ProbeCaption_Rule::Kind_Percent;

// The format decides whom the rule is for: a name means that format, an empty string every format,
// and a name with a leading "-" every format but that one.
ProbeCaption_Rule Rule(std::uint32_t start_kind, std::uint64_t start, std::uint32_t length_kind, std::uint64_t length,
                       const std::string& format = std::string()) {
    ProbeCaption_Rule rule;
    rule.Start_Kind = start_kind;
    rule.Start = start;
    rule.Length_Kind = length_kind;
    rule.Length = length;
    rule.Format = format;
    return rule;
}

// The answer when no captions are to be probed, as opposed to Default_Rule, which still asks for a
// probe.
const ProbeCaption_Rule Empty_Rule;
// Start at 50 % and go on for 30 seconds. The same two values fill in a start or a length that the
// text leaves out.
const ProbeCaption_Rule Default_Rule = Rule(Percent, 50, Seconds, 30);

} // namespace

TEST(CaptionProbe, ValuesGiveTheirRules) {
    // Commas separate rules, and "+" separates format, start and length. "MP4+10%+60" gives format
    // "MPEG-4", start 10 % and a length of 60 bytes, a bare number being bytes. Size units are
    // powers of 1024, so "2k" is 2048 and "1E" is 2^60. The case of a unit counts: "1M" is 1048576
    // bytes but "2m" is 120 seconds. A clock drops its frames, so "00:00:05:12" is 5 seconds. Of
    // two format names in one rule, the later wins.
    const struct {
        const char16_t* Text;
        std::vector<ProbeCaption_Rule> Rules;
    } cases[] = {
        {u"", {}},
        {u",+,", {}},
        {u"MXF", {Rule(Percent, 50, Seconds, 30, "MXF")}},
        {u"mxf+1M", {Rule(Bytes, 1048576, Seconds, 30, "MXF")}},
        {u"MP4+10%+60", {Rule(Percent, 10, Bytes, 60, "MPEG-4")}},
        {u"mpeg-4+0%+100%", {Rule(Percent, 0, Percent, 100, "MPEG-4")}},
        {u"ALL-MXF", {Rule(Percent, 50, Seconds, 30, "-MXF")}},
        {u"all", {Rule(Percent, 50, Seconds, 30)}},
        {u"all-", {Rule(Percent, 50, Seconds, 30)}}, // excludes nothing
        {u"2k+1E", {Rule(Bytes, 2048, Bytes, std::uint64_t(1) << 60)}},
        {u"00:01:30+10s", {Rule(Seconds, 90, Seconds, 10)}},
        {u"2m+00:00:05:12", {Rule(Seconds, 120, Seconds, 5)}},
        {u"MXF+5%,MP4+1G+0", {Rule(Percent, 5, Seconds, 30, "MXF"), Rule(Bytes, 1073741824, Bytes, 0, "MPEG-4")}},
        {u"MXF+MP4", {Rule(Percent, 50, Seconds, 30, "MPEG-4")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideString(c.Text).Encode_Utf8());
        Caption_Probe probe;
        EXPECT_EQ(probe.Set_File_ProbeCaption(c.Text), u"");
        EXPECT_EQ(probe.Get_Rules(), c.Rules);
        // The text is kept exactly as given, even ",+,", which yields no rule at all.
        EXPECT_EQ(probe.Get_File_ProbeCaption(), c.Text);
    }
}

TEST(CaptionProbe, MalformedValuesAreRefusedAndChangeNothing) {
    // Three entries test the 64-bit limit: "16E" is 16 * 2^60 = 2^64, one more than fits, and the
    // two long numbers are too large before any unit is applied. "MXF+ALL-AVI" starts well and
    // fails at its end, so a fault found late must still undo everything.
    const char16_t* malformed[] = {
        u"101%",
        u"10%+60+5",
        u"AVI",
        u"ALLX",
        u"MXF+ALL-AVI",
        u"16E",
        u"99999999999999999999",
        u"18446744073709551616k",
        u"-10",
        u"1x",
        u"%",
        u"--:--:--:--",
    };
    for (const char16_t* text : malformed) {
        SCOPED_TRACE(WideString(text).Encode_Utf8());
        Caption_Probe probe;
        // A valid rule goes in first, so that there is something a refused text could damage.
        ASSERT_EQ(probe.Set_File_ProbeCaption(u"MXF+10%"), u"");
        EXPECT_EQ(probe.Set_File_ProbeCaption(text), u"File_ProbeCaption option malformed");
        EXPECT_EQ(probe.Get_File_ProbeCaption(), u"MXF+10%");
        // Asserted, because the next line reads the first element.
        ASSERT_EQ(probe.Get_Rules().size(), 1U);
        EXPECT_EQ(probe.Get_Rules()[0], Rule(Percent, 10, Seconds, 30, "MXF"));
    }
}

// With the flag false, a rule applies for speeds above 0 and below 1. With it true the lower limit
// falls away, so 0 and -1 give the rule too, but a speed of 1 still gives none.
TEST(CaptionProbe, RulesApplyOnlyToPartialParsing) {
    Caption_Probe probe;
    ASSERT_EQ(probe.Set_File_ProbeCaption(u"MXF+1M"), u"");
    const ProbeCaption_Rule mxf = Rule(Bytes, 1048576, Seconds, 30, "MXF");
    EXPECT_EQ(probe.Get_ProbeCaption_Rule("MXF", 0.5f, false), mxf);
    EXPECT_EQ(probe.Get_ProbeCaption_Rule("MXF", 1.0f, false), Empty_Rule);
    EXPECT_EQ(probe.Get_ProbeCaption_Rule("MXF", 1.0f, true), Empty_Rule);
    EXPECT_EQ(probe.Get_ProbeCaption_Rule("MXF", 0.0f, false), Empty_Rule);
    EXPECT_EQ(probe.Get_ProbeCaption_Rule("MXF", 0.0f, true), mxf);
    EXPECT_EQ(probe.Get_ProbeCaption_Rule("MXF", -1.0f, true), mxf);
}

TEST(CaptionProbe, SelectionByFormat) {
    // Selection prefers a rule with the exact name, then one that covers the format, and then the
    // defaults unless a rule excluded the format. In the last case MXF is excluded by the first
    // rule but covered by the second, which leaves out just MPEG-4. The rule comes back with its
    // own format text, "-MPEG-4", and not with the format asked for.
    const struct {
        const char16_t* Text;
        const char* Format;
        ProbeCaption_Rule Expected;
    } cases[] = {
        {u"", "MXF", Default_Rule},
        {u"", "MPEG-4", Default_Rule},
        {u"MXF", "MXF", Rule(Percent, 50, Seconds, 30, "MXF")},
        // No rule for MPEG-4 and none excludes it: the defaults.
        {u"MXF", "MPEG-4", Default_Rule},
        {u"ALL-MXF", "MXF", Empty_Rule},
        {u"ALL-MXF", "MPEG-4", Rule(Percent, 50, Seconds, 30, "-MXF")},
        // An exact name wins over an earlier rule for every format.
        {u"ALL+1%,MXF+2%", "MXF", Rule(Percent, 2, Seconds, 30, "MXF")},
        {u"ALL+1%,MXF+2%", "MPEG-4", Rule(Percent, 1, Seconds, 30)},
        // An exclusion of the format marks it; a later rule for every format still applies.
        {u"ALL-MXF+5%,ALL+7%", "MXF", Rule(Percent, 7, Seconds, 30)},
        {u"ALL-MXF+5%,MP4+7%", "MXF", Empty_Rule},
        {u"ALL-MXF+5%,ALL-MP4+7%", "MXF", Rule(Percent, 7, Seconds, 30, "-MPEG-4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideString(c.Text).Encode_Utf8() + " / " + c.Format);
        Caption_Probe probe;
        ASSERT_EQ(probe.Set_File_ProbeCaption(c.Text), u"");
        // A speed of 0.5 counts as partial parsing, so the format alone decides the result.
        EXPECT_EQ(probe.Get_ProbeCaption_Rule(c.Format, 0.5f, false), c.Expected);
    }
}

} // namespace caption_probe_test
