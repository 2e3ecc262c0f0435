// VBI lines: line-21 captions, VITC on both fields, teletext with its calibration, lines without signal and lines
// of any length (nothing outside the samples is read). The waveforms come from the ancillary writer of the tests.
#include "parsers/text/File_Vbi.h"

#include "parsers/shared/Stream_Parsers.h"
#include "parsers/text/File_Teletext.h"
#include "support/Anc_Writer.h"
#include "support/Eia608_Pairs.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Teletext_Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vbi_test {

using orbicle::File_Vbi;
using orbicle::StreamKind;
namespace aw = anc_writer;
namespace tw = teletext_writer;

namespace {

// One parser lives as long as its Vbi_Run, so what it learned from one line carries over to the
// next. Tests that need a parser without such memory build a new Vbi_Run.
struct Vbi_Run {
    Vbi_Run() : Feed(orbicle::Make_Vbi_Parser()) {}
    // The downcast is unchecked. It holds because the constructor fills Feed from Make_Vbi_Parser.
    File_Vbi& Parser() { return static_cast<File_Vbi&>(*Feed.Sub); }
    // The defaults, wrapping 1 and coding 4, describe a line that gets decoded;
    // OtherCodingsAreSkipped changes one of them at a time. Passing last as false tells the parser
    // that more lines of the same frame follow.
    void Line(const std::string& samples, std::uint16_t number, std::uint8_t wrapping = 1, bool last = true,
              std::uint8_t coding = 4) {
        // The description has to be set before the samples go in, because the samples carry
        // neither their line number nor their coding.
        orbicle::Set_Vbi_Line(Parser(), wrapping, coding, number, last);
        Feed.Frame(samples);
    }
    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Feed.Field(kind, name, position);
    }
    sub_parser_feed::Sub_Parser_Feed Feed;
};

// A pop-on caption reading HI. Control pairs are sent twice, as EIA-608 does, and the text pair
// once. Each byte then gets its parity bit: in odd parity 0x00 travels as 0x80, so the closing
// null pairs are still valid bytes.
std::vector<std::pair<std::uint8_t, std::uint8_t>> Pop_On_Hi() {
    const std::uint8_t pairs[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70}, {'H', 'I'},
                                     {0x14, 0x2F}, {0x14, 0x2F}, {0x00, 0x00}, {0x00, 0x00}};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    for (const auto& pair : pairs)
        out.emplace_back(trelvox_test::Eia608_Parity(pair[0]), trelvox_test::Eia608_Parity(pair[1]));
    return out;
}

// The line with every sample mapped into [low, low + swing].
std::string Squeezed(const std::string& line, int swing) {
    // Here low is fixed at 16, so a swing of 15 puts Black at 16 and White at 31. The cast to
    // unsigned matters where char is signed, since bright samples would otherwise count as
    // negative. Multiplying before dividing keeps the integer scaling from collapsing to zero. A
    // swing above 239 would no longer fit in a byte.
    std::string out = line;
    for (char& c : out)
        c = static_cast<char>(16 + (static_cast<std::uint8_t>(c) - aw::Black) * swing / (aw::White - aw::Black));
    return out;
}

} // namespace

TEST(Vbi, Line21Captions) {
    Vbi_Run run;
    for (const auto& [first, second] : Pop_On_Hi())
        run.Line(aw::Line21(first, second), 21);
    run.Feed.Finish();
    ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "21-CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode"), "VBI");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "EIA-608");
}

// The caption pairs are those of Line21Captions, so the amplitude alone makes the difference. The
// line must not even get an entry in Vbi_Lines, which is stricter than finding no stream.
TEST(Vbi, SmallSwingIsNoSignal) {
    Vbi_Run run;
    for (const auto& [first, second] : Pop_On_Hi())
        run.Line(Squeezed(aw::Line21(first, second), 15), 21);
    run.Feed.Finish();
    EXPECT_TRUE(run.Parser().Vbi_Lines.empty());
    EXPECT_EQ(run.Parser().Count_Streams(StreamKind::Text), 0u);
}

TEST(Vbi, EvenParityFrameIsDroppedOnAKnownLine) {
    Vbi_Run run;
    run.Line(aw::Line21(0x80, 0x80), 21);
    // Indexing Vbi_Lines with an absent number would add an entry, so the count is asserted before
    // the line is looked up. Other tests here keep the same order.
    ASSERT_EQ(run.Parser().Vbi_Lines.count(21), 1u);
    // Counting the bytes that reach the caption decoder shows whether a pair was dropped or passed
    // on. 0x41 has two bits set and is refused, while 0x80 has one and passes, so the last pair
    // adds exactly two bytes.
    orbicle::File__Analyze& decoder = *run.Parser().Vbi_Lines[21].Parser;
    const std::uint64_t fed = decoder.Bytes_Consumed_Total;
    run.Line(aw::Line21(0x41, 0x80), 21); // 0x41 has even parity
    EXPECT_EQ(decoder.Bytes_Consumed_Total, fed);
    run.Line(aw::Line21(0x80, 0x80), 21);
    EXPECT_EQ(decoder.Bytes_Consumed_Total, fed + 2);
}

TEST(Vbi, VitcOfBothFields) {
    struct Case {
        const char* Name;
        int Second_Frames;
        const char* First_Frame;
    };
    for (const Case& c : {Case{"same", 4, "01:02:03:04"}, Case{"different", 5, "01:02:03:04 / 01:02:03:05"}}) {
        SCOPED_TRACE(c.Name);
        Vbi_Run run;
        run.Line(aw::Vitc(1, 2, 3, 4), 19, 1, false);
        run.Line(aw::Vitc(1, 2, 3, c.Second_Frames), 19, 3, true);
        ASSERT_EQ(run.Parser().Vbi_Lines.count(19), 1u);
        ASSERT_EQ(run.Parser().Vbi_Lines.count(282), 1u);
        EXPECT_EQ(run.Parser().Vbi_Lines[19].Kind, 2);
        run.Feed.Finish();
        EXPECT_EQ(run.Parser().Vbi_Lines.count(282), 0u);
        ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Other), 1u);
        EXPECT_EQ(run.Field(StreamKind::Other, "Format"), "SMPTE TC");
        EXPECT_EQ(run.Field(StreamKind::Other, "BitRate_Mode"), "CBR");
        EXPECT_EQ(run.Field(StreamKind::Other, "MuxingMode"), "VBI");
        EXPECT_EQ(run.Field(StreamKind::Other, "ID"), "19");
        EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_FirstFrame"), c.First_Frame);
    }
}

TEST(Vbi, TeletextLines) {
    Vbi_Run run;
    const std::string lines[] = {tw::Header(8, 0x88, tw::C6 | tw::C4), tw::Row(8, 20, "VBI TEXT"),
                                 tw::Header(8, 0x88, tw::C6 | tw::C4)};
    for (const std::string& line : lines)
        run.Line(aw::Teletext(line), 7);
    ASSERT_EQ(run.Parser().Vbi_Lines.count(7), 1u);
    EXPECT_EQ(run.Parser().Vbi_Lines[7].Kind, 3);
    // Count covers each line that was decoded, the two headers as well as the row.
    EXPECT_EQ(run.Parser().Vbi_Lines[7].Count, 3);
    run.Feed.Finish();
    ASSERT_GE(run.Parser().Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode"), "VBI");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // made of the line number and leaves the page part open.
    EXPECT_EQ(run.Field(StreamKind::Text, "ID").rfind("7-", 0), 0u) << run.Field(StreamKind::Text, "ID");
}

// Rows of teletext whose geometry repeats from line to line (the bit positions are then worked out once), then rows
// of another geometry: every row reads back as written.
TEST(Vbi, TeletextRowsOfARepeatedGeometry) {
    Vbi_Run run;
    // Each text is 36 characters long and depends on both geometry and row, so a row left over
    // from the first geometry or stored in the wrong place cannot pass. Geometry 0, row 1 begins
    // "G0 ROW 1 H23K". Letters, digits and spaces are not replaced by teletext's national
    // character sets, so they compare directly.
    const auto row_text = [](int geometry, int row) {
        std::string text = "G" + std::to_string(geometry) + " ROW " + std::to_string(row) + " ";
        for (int k = 0; text.size() < 36; ++k)
            text += static_cast<char>(k % 3 == 0 ? 'A' + (row * 7 + k + geometry) % 26 : '0' + (row + k) % 10);
        return text;
    };
    const struct { double Start, Step; } geometries[] = {{12.4, 1.95}, {14.1, 1.93}};
    // Both geometries go through the same parser, so the header of the second pass is the first
    // line on which the bit positions kept from earlier lines no longer fit.
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        const double start = geometries[g].Start, step = geometries[g].Step;
        run.Line(aw::Teletext(tw::Header(8, 0x88, tw::C6 | tw::C4), start, step), 7);
        for (int row = 1; row <= 23; ++row)
            run.Line(aw::Teletext(tw::Row(8, static_cast<std::uint8_t>(row), row_text(g, row)), start, step), 7);
        ASSERT_EQ(run.Parser().Vbi_Lines.count(7), 1u);
        const auto& teletext = static_cast<const orbicle::File_Teletext&>(*run.Parser().Vbi_Lines[7].Parser);
        // Both headers name the same page, so the second pass must reuse it; this also makes
        // taking the first map element below valid.
        ASSERT_EQ(teletext.Pages.size(), 1u);
        const orbicle::Teletext_Page& page = teletext.Pages.begin()->second;
        for (int row = 1; row <= 23; ++row) {
            const std::string text = row_text(g, row);
            const std::u16string expected(text.begin(), text.end());
            EXPECT_EQ(std::u16string(page.Rows[row].begin(), page.Rows[row].begin() + 36), expected) << row;
        }
    }
    // Two passes of one header and 23 rows: 2 * 24 = 48 lines, none of them lost at the change of
    // geometry.
    EXPECT_EQ(run.Parser().Vbi_Lines[7].Count, 48);
}

// A noisy teletext row reads the same whether its geometry is new or repeats the line before (its bit positions
// then worked out once for both): the page holds the same characters either way.
TEST(Vbi, TeletextRowsReadTheSameWithARepeatedGeometry) {
    // The seed is fixed, so a failing trial number can be reproduced.
    std::mt19937 random(20261218);
    // The header comes first because it opens the page that the row is written into. Its start
    // position decides whether the row that follows meets a new geometry or a repeated one. The
    // characters of all pages are joined, so damage anywhere on a page shows up in the comparison.
    const auto page_after = [](double header_start, const std::string& row_line) {
        Vbi_Run run;
        run.Line(aw::Teletext(tw::Header(8, 0x88, tw::C6 | tw::C4), header_start), 7);
        run.Line(row_line, 7);
        std::u16string text;
        const auto& teletext = static_cast<const orbicle::File_Teletext&>(*run.Parser().Vbi_Lines[7].Parser);
        for (const auto& [key, page] : teletext.Pages)
            for (const auto& row : page.Rows)
                text.append(row.begin(), row.end());
        return text;
    };
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        std::string text;
        for (int k = 0; k < 36; ++k)
            text += static_cast<char>(0x20 + random() % 0x5F);
        std::string line = aw::Teletext(tw::Row(8, 3, text));
        // Noise between the first and the last clock peaks, inside the line's extremes: the peaks stay where they were.
        const int swing = 1 + static_cast<int>(random() % 255);
        for (std::size_t x = 100; x < 600; ++x) {
            // The noise is uniform between -swing and +swing: with a swing of 2, the remainder by
            // 5 gives 0 to 4, and subtracting 2 gives -2 to 2. The cast to int comes before the
            // subtraction because the generator returns unsigned values.
            const int value = static_cast<std::uint8_t>(line[x]) + static_cast<int>(random() % (2 * swing + 1)) - swing;
            line[x] = static_cast<char>(std::clamp(value, int(aw::Black), int(aw::White)));
        }
        // The same noisy samples go into both runs and only the header's start differs. The row
        // need not read back as written, it must just read the same twice.
        EXPECT_EQ(page_after(10, line), page_after(12.4, line));
    }
}

TEST(Vbi, TeletextWithoutCalibrationIsNeverDecoded) {
    Vbi_Run run;
    std::string first = tw::Row(8, 20, "VBI TEXT");
    // One damaged byte in the first line is enough to fail calibration. The intact header sent
    // next does not revive the line: its entry keeps Kind 0 and has no decoder.
    first[44] = 'x';
    run.Line(aw::Teletext(first), 7);
    run.Line(aw::Teletext(tw::Header(8, 0x88, tw::C6 | tw::C4)), 7);
    ASSERT_EQ(run.Parser().Vbi_Lines.count(7), 1u); // the geometry passed: an entry of no kind
    EXPECT_EQ(run.Parser().Vbi_Lines[7].Kind, 0);
    EXPECT_EQ(run.Parser().Vbi_Lines[7].Parser, nullptr);
}

TEST(Vbi, LinesOfAnyShape) {
    struct Case {
        const char* Name;
        std::string Samples;
    };
    std::string alternating(720, '\0'), ramp(720, '\0');
    for (std::size_t k = 0; k < 720; ++k) {
        // This swings over the full range on each sample, faster than any real bit clock. The ramp
        // has one slow rise from 0 to 255 and no peak between its ends.
        alternating[k] = static_cast<char>(k % 2 ? 255 : 0);
        ramp[k] = static_cast<char>(k * 255 / 719);
    }
    std::string long_line(10000, '\0');
    for (std::size_t k = 0; k < long_line.size(); ++k)
        long_line[k] = static_cast<char>((k / 3) % 2 ? 230 : 10);
    // The two-sample strings are given their length because a plain C string would end at the zero
    // byte. At 1.95 samples per bit, the 360 bits of a teletext line span about 700 samples, so a
    // cut at 400 loses the end of the data.
    const Case cases[] = {
        {"one sample", std::string(1, '\xFF')},
        {"two samples", std::string("\x00\xFF", 2)},
        {"two samples falling", std::string("\xFF\x00", 2)},
        {"all equal", std::string(720, '\x80')},
        {"alternating", alternating},
        {"ramp", ramp},
        {"ten thousand samples", long_line},
        {"teletext cut short", aw::Teletext(tw::Row(8, 1, "CUT")).substr(0, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Vbi_Run run;
        for (const std::uint16_t line : {7, 19, 21})
            run.Line(c.Samples, line);
        run.Feed.Finish();
        EXPECT_TRUE(run.Parser().Is_Accepted());
        // An entry without a decoder is allowed, and so is no entry at all.
        for (const auto& [number, line] : run.Parser().Vbi_Lines)
            EXPECT_EQ(line.Parser, nullptr);
    }
}

TEST(Vbi, PeakRefinementAndSlicingStayInsideTheLine) {
    const std::uint8_t samples[3] = {200, 100, 200};
    // The first and last samples lack a neighbour on one side, so there is nothing to interpolate
    // with and the index comes back unchanged. The same holds for a line of one sample.
    EXPECT_EQ(orbicle::Vbi_Refine_Peak(samples, 3, 0, 200), 0.0F);
    EXPECT_EQ(orbicle::Vbi_Refine_Peak(samples, 3, 2, 200), 2.0F);
    EXPECT_EQ(orbicle::Vbi_Refine_Peak(samples, 1, 0, 200), 0.0F);
    std::uint8_t bytes[45];
    // With start 0 and step 1, the last bit would sit at 359, far beyond three samples. In the
    // next call the step is 0, so the negative start alone must cause the refusal.
    EXPECT_FALSE(orbicle::Vbi_Slice_Teletext_Bits(samples, 3, 0, 1, 150, bytes));
    EXPECT_FALSE(orbicle::Vbi_Slice_Teletext_Bits(samples, 3, -1, 0, 150, bytes));
}

// VITC lines whose bits are 7 and 6 samples wide, one after the other through the same parser: each decodes with
// its own bit positions.
TEST(Vbi, VitcLinesOfDifferentBitWidths) {
    const std::string wide = aw::Vitc(1, 2, 3, 4);
    const std::string reference = aw::Vitc(5, 6, 7, 8);
    std::string narrow(aw::Line_Size, static_cast<char>(aw::Black));
    for (std::size_t x = 40; x < narrow.size(); ++x) {
        // Six output samples cover seven input samples, which turns 7-sample bits into 6-sample
        // ones: x = 45 reads 45, x = 46 reads 47 and x = 52 reads 54. Positions that would read
        // past the reference stay Black.
        const std::size_t from = 40 + (x - 40) * 7 / 6;
        if (from < reference.size()) narrow[x] = reference[from];
    }
    Vbi_Run run;
    // The two widths alternate, so from the second line on each line follows one of the other
    // width. Bit positions reused without a check would spoil one of the two time codes.
    for (int frame = 0; frame < 3; ++frame) {
        run.Line(wide, 19, 1, false);
        run.Line(narrow, 20, 1, true);
    }
    run.Feed.Finish();
    ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Other), 2u);
    EXPECT_EQ(run.Field(StreamKind::Other, "ID", 0), "19");
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_FirstFrame", 0), "01:02:03:04");
    EXPECT_EQ(run.Field(StreamKind::Other, "ID", 1), "20");
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_FirstFrame", 1), "05:06:07:08");
}

// The teletext slicer, whichever vector width the processor gives it, answers what the interpolation written out
// bit by bit answers, for random lines of any length and any geometry.
TEST(Vbi, TeletextSlicingMatchesThePlainInterpolation) {
    const auto plain = [](const std::vector<std::uint8_t>& samples, float start, float step, std::uint8_t threshold,
                          std::uint8_t bytes[45]) {
        // The output is cleared before the geometry is checked, so a refused line leaves 45 zero
        // bytes.
        std::fill(bytes, bytes + 45, std::uint8_t(0));
        const std::size_t count = samples.size();
        // The conditions are written as negated comparisons so that a NaN is refused too. The last
        // one keeps bit 359 inside the line, which bounds every index used below.
        if (!(start >= 0) || !(step >= 0) || !(start + 359.0F * step < static_cast<float>(count))) return false;
        for (std::size_t k = 0; k < 360; ++k) {
            // The position is computed afresh from k; adding the step repeatedly would gather
            // rounding errors and could flip bits that lie close to the threshold.
            const float x = start + static_cast<float>(k) * step;
            const auto m = static_cast<std::size_t>(x);
            float value = samples[m];
            // With x = 16.5 and samples 16 and 17 at 100 and 200, the value is 150, and a
            // threshold of 150 sets the bit. A position beyond the last sample's centre has no
            // right neighbour and takes that sample as it is. Bits fill each byte from the lowest
            // up.
            if (m + 1 < count) value += static_cast<float>(samples[m + 1] - samples[m]) * (x - static_cast<float>(m));
            if (value >= static_cast<float>(threshold))
                bytes[k / 8] = static_cast<std::uint8_t>(bytes[k / 8] | (1u << (k % 8)));
        }
        return true;
    };
    std::mt19937 random(20261216);
    const auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    for (int trial = 0; trial < 3000; ++trial) {
        // At 0.9 to 2.1 samples per bit, the bits span roughly 323 to 754 samples, so lengths of 1
        // to 800 give both lines that fit and lines that do not.
        std::vector<std::uint8_t> samples(std::uniform_int_distribution<std::size_t>(1, 800)(random));
        for (std::uint8_t& sample : samples)
            sample = static_cast<std::uint8_t>(random());
        // Mostly the bit periods of real lines, sometimes wider ones and geometries that do not fit.
        const float start = uniform(-2, 60);
        const float step = trial % 10 == 0 ? uniform(-1, 3) : uniform(0.9F, 2.1F);
        const auto threshold = static_cast<std::uint8_t>(random());
        std::uint8_t expected[45], got[45];
        const bool fits = plain(samples, start, step, threshold, expected);
        ASSERT_EQ(orbicle::Vbi_Slice_Teletext_Bits(samples.data(), samples.size(), start, step, threshold, got), fits)
            << trial;
        // This is also compared when the geometry was refused, so the slicer must zero its output
        // in that case as well.
        ASSERT_TRUE(std::equal(expected, expected + 45, got)) << trial;
    }
}

// A line-21 or VITC line decodes the same after a line of the same kind as on its own: the rises and falls the
// parser found on the line before are only a guess, checked against each line. Lines shifted, with single samples
// changed or with their swing changed, after a clean line.
TEST(Vbi, EdgesOfTheLineBeforeDoNotChangeTheDecoding) {
    std::mt19937 random(20261217);
    const auto perturbed = [&random](const std::string& line) {
        std::string out(line.size(), static_cast<char>(aw::Black));
        // The shift runs from -3 to 3; a shift of 2 moves sample 10 to 12. The source index is
        // signed because it can fall below zero, and samples uncovered at either end stay Black.
        const int shift = static_cast<int>(random() % 7) - 3;
        for (std::size_t x = 0; x < out.size(); ++x) {
            const long from = static_cast<long>(x) - shift;
            if (from >= 0 && from < static_cast<long>(line.size())) out[x] = line[static_cast<std::size_t>(from)];
        }
        if (random() % 3 == 0) out = Squeezed(out, 20 + static_cast<int>(random() % 200));
        // Up to three samples are overwritten after the squeeze, so a 0 or 255 can stand well
        // outside the reduced swing and upset levels taken from the line's extremes.
        for (std::uint32_t k = random() % 4; k != 0; --k)
            out[random() % out.size()] = static_cast<char>(random() % 2 ? random() : (random() % 2 ? 255 : 0));
        return out;
    };
    struct Outcome {
        bool Decoded;
        std::string Time_Code;
    };
    // Each call uses a new parser, so the optional line before is the only history. It goes in
    // under another number, which keeps its stream apart from the one looked up here.
    const auto decode = [](const std::string* before, std::uint16_t before_number, const std::string& line,
                           std::uint16_t number) {
        Vbi_Run run;
        if (before) run.Line(*before, before_number, 1, false);
        run.Line(line, number);
        // This is read before Finish, which may remove entries, as it does for second-field VITC.
        // The count test stops the lookup from adding an entry.
        const bool decoded = run.Parser().Vbi_Lines.count(number) != 0 && run.Parser().Vbi_Lines[number].Parser;
        run.Feed.Finish();
        // This stays empty for caption lines and for lines that did not decode, so for captions
        // the comparison rests on Decoded alone.
        std::string time_code;
        for (std::uint64_t k = 0; k < run.Parser().Count_Streams(StreamKind::Other); ++k)
            if (run.Field(StreamKind::Other, "ID", k) == std::to_string(number))
                time_code = run.Field(StreamKind::Other, "TimeCode_FirstFrame", k);
        return Outcome{decoded, time_code};
    };
    // Counting the decoded lines keeps the test meaningful: if all or none of the 600 trials
    // decoded, equal outcomes would prove little.
    int decoded = 0;
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        const bool vitc = trial % 2 == 0;
        const std::string clean = vitc ? aw::Vitc(10, 20, 30, trial % 25) : aw::Line21(0x80, 0x80);
        const std::string line = perturbed(vitc ? aw::Vitc(trial % 24, 1, 2, 3) : aw::Line21(0xC8, 0x49));
        const Outcome alone = decode(nullptr, 0, line, 20);
        const Outcome after = decode(&clean, 19, line, 20);
        EXPECT_EQ(alone.Decoded, after.Decoded);
        EXPECT_EQ(alone.Time_Code, after.Time_Code);
        decoded += alone.Decoded;
    }
    // Both outcomes are met often.
    EXPECT_GT(decoded, 100);
    EXPECT_LT(decoded, 550);
}

TEST(Vbi, OtherCodingsAreSkipped) {
    Vbi_Run run;
    // The signal is a good caption line both times. First the coding is changed to 5, then the
    // wrapping to 7, so each is shown to be enough for a skip. Skipped lines still count as
    // frames.
    run.Line(aw::Line21(0x80, 0x80), 21, 1, true, 5);
    run.Line(aw::Line21(0x80, 0x80), 21, 7, true);
    EXPECT_TRUE(run.Parser().Vbi_Lines.empty());
    EXPECT_EQ(run.Parser().Frame_Count, 2u);
}

} // namespace vbi_test
