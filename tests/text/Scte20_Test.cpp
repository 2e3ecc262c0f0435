// The SCTE 20 caption parser, fed as the MPEG video parser feeds it: one payload per call with the picture coding
// of its picture; the pairs reach the two CEA-608 decoders.
#include "parsers/text/File_Scte20.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Eia608.h"
#include "support/Caption_Payloads.h"
#include "support/Eia608_Pairs.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scte20_test {

using orbicle::File_Scte20;
using orbicle::StreamKind;
using trelvox_test::Scte20_Pair;

namespace {

// Feeds SCTE 20 payloads to a File_Scte20 held by a parent feed and checks which of its two field
// decoders receives the pairs. For each payload the order is start, picture flags, frame: the
// flags tell the parser how to map a field number to a decoder. Decoder 0 leads to CC1 and decoder
// 1 to CC3. The feed owns the parser and the second member is a plain pointer to it, valid as long
// as the run lives. Text fields are read after the feed is finished.
struct Scte20_Run {
    sub_parser_feed::Sub_Parser_Feed Feed;
    File_Scte20* Parser;

    explicit Scte20_Run(orbicle::Display_Captions_Mode mode = orbicle::Display_Captions_Mode::Command)
        : Feed(std::make_unique<File_Scte20>()) {
        Parser = static_cast<File_Scte20*>(Feed.Sub.get());
        Feed.Config.Set_File_DisplayCaptions(mode);
        Feed.Parent.Stream_Id_Formats[0] = 0x80;
        Feed.Parent.Current_Element_Code = 0x0000000300000000;
    }
    void Payload(const std::vector<Scte20_Pair>& pairs, const orbicle::Scte20_Picture_Flags& picture) {
        Feed.Start();
        Parser->Set_Feed_Scte20_Picture(picture);
        Feed.Frame(trelvox_test::Scte20_Payload(pairs));
    }
    std::string Text(const char* name, std::uint64_t position = 0) {
        return Feed.Field(StreamKind::Text, name, position);
    }
};

// Structure 3 is a frame picture in MPEG-2, which holds both fields; the two flags then decide
// which field number belongs to which decoder.
orbicle::Scte20_Picture_Flags Frame(bool top_field_first, bool progressive_sequence = false) {
    orbicle::Scte20_Picture_Flags flags;
    flags.Picture_Structure = 3;
    flags.Top_Field_First = top_field_first ? 1 : 0;
    flags.Progressive_Sequence = progressive_sequence ? 1 : 0;
    return flags;
}

// Structure 1 is a top field and 2 a bottom field; the other flags keep their defaults.
orbicle::Scte20_Picture_Flags Field_Picture(std::uint8_t structure) {
    orbicle::Scte20_Picture_Flags flags;
    flags.Picture_Structure = structure;
    return flags;
}

// The pop-on "HI" of CEA-608, with parity.
std::vector<Scte20_Pair> Pop_On_Hi(std::uint8_t field_number) {
    // CEA-608 control codes are sent twice and the repetition is ignored: start of pop-on loading,
    // the row address, the two letters, then end of caption, which shows them. Parity is added in
    // the loop below, so the table holds the plain 7-bit values.
    const std::uint8_t pairs[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                     {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}, {0, 0}};
    std::vector<Scte20_Pair> out;
    for (const auto& pair : pairs)
        out.push_back({field_number, trelvox_test::Eia608_Parity(pair[0]), trelvox_test::Eia608_Parity(pair[1])});
    return out;
}

} // namespace

TEST(Scte20, CaptionBytesAreBitReversed) {
    const std::string payload = trelvox_test::Scte20_Payload({{1, 0x01, 0x80}});
    // marker, six zeros, vbi_data_flag; cc_count 1; priority 0, field 1, line offset 21; cc_data_1 on the wire
    EXPECT_EQ(static_cast<std::uint8_t>(payload[0]), 0x81);
    Scte20_Run run;
    // A top field picture sends the pair to decoder 0. Without picture flags the pair would be
    // dropped and no decoder would exist.
    run.Payload({{1, 0x01, 0x80}}, Field_Picture(1));
    ASSERT_NE(run.Parser->Decoders[0], nullptr);
    EXPECT_TRUE(run.Parser->Is_Accepted());
}

// In a frame picture, field 1 is the first one shown: top first sends it to decoder 0, bottom
// first to decoder 1, and field 2 takes the other. Field 3 goes with field 1. A progressive
// sequence uses decoder 0 even for field 2, and a field picture goes by its own structure whatever
// the number says. Field number 0 or an unset picture drops the pairs.
TEST(Scte20, FieldOfEachPair) {
    const struct {
        const char* Name;
        orbicle::Scte20_Picture_Flags Picture;
        std::uint8_t Field_Number;
        int Slot; // -1: dropped
    } cases[] = {
        {"frame, bottom first, field 1", Frame(false), 1, 1},
        {"frame, bottom first, field 2", Frame(false), 2, 0},
        {"frame, top first, field 1", Frame(true), 1, 0},
        {"frame, top first, field 2", Frame(true), 2, 1},
        {"frame, top first, field 3", Frame(true), 3, 0},
        {"progressive sequence", Frame(false, true), 2, 0},
        {"top field picture", Field_Picture(1), 2, 0},
        {"bottom field picture", Field_Picture(2), 1, 1},
        {"field_number 0", Frame(true), 0, -1},
        {"no picture yet", orbicle::Scte20_Picture_Flags(), 1, -1},
    };
    for (const auto& c : cases) {
        Scte20_Run run;
        run.Payload(Pop_On_Hi(c.Field_Number), c.Picture);
        run.Feed.Finish();
        // Both decoders are tested: the expected one must exist and the other must not. With -1
        // neither may exist.
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ(run.Parser->Decoders[static_cast<std::size_t>(slot)] != nullptr, slot == c.Slot) << c.Name;
        if (c.Slot < 0) {
            EXPECT_FALSE(run.Parser->Is_Accepted()) << c.Name;
            continue;
        }
        ASSERT_EQ(run.Parser->Count_Streams(StreamKind::Text), 1U) << c.Name;
        EXPECT_EQ(run.Text("ID"), c.Slot == 0 ? "CC1" : "CC3") << c.Name;
        EXPECT_EQ(run.Text("MuxingMode"), "SCTE 20") << c.Name;
        EXPECT_EQ(run.Text("Format"), "EIA-608") << c.Name;
    }
}

TEST(Scte20, NoVbiDataReadsOnlyTheCount) {
    Scte20_Run run;
    run.Feed.Start();
    run.Parser->Set_Feed_Scte20_Picture(Frame(true));
    // The two bytes after the count would be available to read as caption data, yet with the flag
    // off no decoder is created. Payload() cannot be used because it does not pass that flag.
    run.Feed.Frame(trelvox_test::Scte20_Payload({}, false) + std::string("\x12\x34", 2));
    EXPECT_EQ(run.Parser->Decoders[0], nullptr);
    EXPECT_EQ(run.Parser->Decoders[1], nullptr);
    EXPECT_FALSE(run.Parser->Is_Accepted());
}

TEST(Scte20, StreamModeReportsBothFields) {
    Scte20_Run run(orbicle::Display_Captions_Mode::Stream);
    // The payload carries no pair, so acceptance comes from the mode alone.
    run.Payload({}, Frame(true));
    EXPECT_TRUE(run.Parser->Stream_Mode);
    EXPECT_TRUE(run.Parser->Is_Accepted());
    EXPECT_TRUE(run.Feed.Config.Scte20_Captions_Exist);
    run.Feed.Finish();
    // Two services for each of the two fields make four streams; CC3, the first of the second
    // field, is therefore at position 2.
    ASSERT_EQ(run.Parser->Count_Streams(StreamKind::Text), 4U);
    for (std::uint64_t k = 0; k < 4; ++k)
        EXPECT_EQ(run.Text("MuxingMode", k), "SCTE 20") << k;
    EXPECT_EQ(run.Text("ID", 0), "CC1");
    EXPECT_EQ(run.Text("ID", 2), "CC3");
}

// Nothing is compared: the test passes when each cut, from one byte to one short of the whole,
// runs through to the finish. A fresh parser per cut keeps the remains of one payload out of the
// next.
TEST(Scte20, CutPayloadsNeverFail) {
    const std::string payload = trelvox_test::Scte20_Payload(Pop_On_Hi(1));
    for (std::size_t cut = 1; cut < payload.size(); ++cut) {
        Scte20_Run run;
        run.Feed.Start();
        run.Parser->Set_Feed_Scte20_Picture(Frame(true));
        run.Feed.Frame(payload.substr(0, cut));
        run.Feed.Finish();
    }
}

} // namespace scte20_test
