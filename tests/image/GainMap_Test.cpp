// ISO 21496-1 gain-map metadata: the fraction texts, one and three channels, the creator's record, the leading
// version byte, and blocks that are refused or too short.
#include "parsers/image/File_GainMap.h"

#include "support/Jpeg_Builder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gainmap_test {

using orbicle::File_GainMap;
using orbicle::StreamKind;

namespace {

// The parser inside Feed keeps a pointer to Record. Members are destroyed in reverse order, so
// with Record declared first it outlives the parser.
struct Gain_Map_Run {
    orbicle::GainMap_metadata Record;
    std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed;
};

// The result lives on the heap because the parser holds the address of Record, which must not move
// when the run is returned. Both settings are made before the parser is handed to the feed, as the
// local pointer is empty afterwards.
std::unique_ptr<Gain_Map_Run> Parse(const std::string& block, bool version_byte = false) {
    auto run = std::make_unique<Gain_Map_Run>();
    auto parser = std::make_unique<File_GainMap>();
    parser->Metadata_Record = &run->Record;
    parser->Has_Version_Byte = version_byte;
    run->Feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::move(parser));
    run->Feed->Frame(block);
    run->Feed->Finish();
    return run;
}

} // namespace

TEST(GainMap, FormatFraction) {
    // Texts have at most six decimals, without trailing zeros. -1/4000000 rounds to zero and loses
    // its sign, 10 keeps its zero, and a denominator of 0 gives an empty text.
    const struct {
        std::int64_t Numerator;
        std::uint32_t Denominator;
        const char* Text;
    } cases[] = {
        {1, 2, "0.5"}, {4, 1, "4"}, {-1, 3, "-0.333333"}, {-1, 4000000, "0"}, {5, 0, ""}, {0, 7, "0"}, {10, 1, "10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Format_Fraction(c.Numerator, c.Denominator).Encode_Utf8(), c.Text) << c.Numerator;
    // The same bits are read both ways: 0xFFFFFFFF is -1 in the signed list and 4294967295 in the
    // unsigned one. The third fraction, 3/0, is empty but keeps its separator, so the channels
    // stay in place.
    const std::uint32_t numerators[] = {1, 0xFFFFFFFF, 3}, denominators[] = {2, 1, 0};
    EXPECT_EQ(orbicle::Format_Fraction_List_Signed(numerators, denominators, 3).Encode_Utf8(), "0.5 / -1 / ");
    EXPECT_EQ(orbicle::Format_Fraction_List_Unsigned(numerators, denominators, 2).Encode_Utf8(), "0.5 / 4294967295");
}

TEST(GainMap, OneAndThreeChannels) {
    const auto one = Parse(jpeg_builder::Gain_Map_Metadata());
    ASSERT_TRUE(one->Feed->Sub->Is_Accepted());
    const auto field = [&](const Gain_Map_Run& run, const char* name) {
        return run.Feed->Field(StreamKind::Image, name);
    };
    EXPECT_EQ(field(*one, "GainMap_BaseHeadroom"), "0");
    EXPECT_EQ(field(*one, "GainMap_AlternateHeadroom"), "2");
    EXPECT_EQ(field(*one, "GainMap_Min"), "-0.333333");
    EXPECT_EQ(field(*one, "GainMap_Max"), "4");
    EXPECT_EQ(field(*one, "GainMap_Gamma"), "0.5");
    EXPECT_EQ(field(*one, "GainMap_BaseOffset"), "0.015625");
    EXPECT_EQ(field(*one, "GainMap_AlternateOffset"), "0.015625");
    EXPECT_EQ(field(*one, "GainMap_UseBaseColorSpace"), "Yes");
    // The record holds the values as floats beside the text fields, so both outputs are checked.
    EXPECT_FLOAT_EQ(one->Record.alternate_hdr_headroom, 2.0F);
    EXPECT_FLOAT_EQ(one->Record.gain_map_min[0], -1.0F / 3);
    EXPECT_EQ(one->Record.is_multichannel, 0);
    EXPECT_EQ(one->Record.use_base_colour_space, 1);

    // The second argument is the gamma numerator: 0x80000001 is 2147483649, and half of it is
    // 1073741824.5. Read as signed it would be negative.
    const auto three = Parse(jpeg_builder::Gain_Map_Metadata(true, 0x80000001));
    EXPECT_EQ(field(*three, "GainMap_Min"), "-0.333333 / -0.333333 / -0.333333");
    // A gamma numerator above 2^31 stays positive.
    EXPECT_EQ(field(*three, "GainMap_Gamma"), "1073741824.5 / 1073741824.5 / 1073741824.5");
    EXPECT_EQ(three->Record.is_multichannel, 1);
    EXPECT_GT(three->Record.gamma[2], 1e9F);

    // The tone-map item's form: a version byte first, the same values.
    const auto item = Parse(jpeg_builder::Gain_Map_Metadata(false, 1, true), true);
    // A version byte left unread would shift all the values after it by one byte.
    EXPECT_EQ(field(*item, "GainMap_Min"), "-0.333333");
}

TEST(GainMap, RefusedAndShortBlocks) {
    std::string versioned = jpeg_builder::Gain_Map_Metadata();
    // The low byte of a big-endian 16-bit number, so the minimum version becomes 1. The block is
    // refused before anything reaches the record.
    versioned[1] = 1; // minimum_version 1
    const auto refused = Parse(versioned);
    EXPECT_FALSE(refused->Feed->Sub->Is_Accepted());
    EXPECT_FLOAT_EQ(refused->Record.alternate_hdr_headroom, 0.0F);

    // The block itself is valid here; the leading version byte of 1 alone causes the refusal.
    const auto wrong_version = Parse(std::string(1, '\x01') + jpeg_builder::Gain_Map_Metadata(), true);
    EXPECT_FALSE(wrong_version->Feed->Sub->Is_Accepted());

    // The versions and no body: accepted, nothing filled.
    const auto bare = Parse(jpeg_builder::Gain_Map_Metadata().substr(0, 20));
    EXPECT_TRUE(bare->Feed->Sub->Is_Accepted());
    // Acceptance needs only the versions, while the Image stream waits for the body.
    EXPECT_EQ(bare->Feed->Sub->Count_Streams(StreamKind::Image), 0u);

    // Three channels announced, one present: the fields stay empty, the values read are kept.
    const auto cut = Parse(jpeg_builder::Gain_Map_Metadata(true).substr(0, 70));
    EXPECT_EQ(cut->Feed->Field(StreamKind::Image, "GainMap_Min"), "");
    // The headrooms come before the channels, so they are already in the record when the data run
    // out.
    EXPECT_FLOAT_EQ(cut->Record.alternate_hdr_headroom, 2.0F);
}

} // namespace gainmap_test
