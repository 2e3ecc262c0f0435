// The placement of block records in frames, from records written by hand (no bytes): what each record is (a place of
// a frame, a copy, of no frame) and which frames an event marks.
#include "parsers/dv/DvDif_Placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace dvdif_placement_test {
namespace {

using orbicle::DvDif_Decision;
using orbicle::DvDif_Placement;
using orbicle::DvDif_Record;

constexpr std::uint32_t Pal_Places = 1800; // one channel of twelve DIF sequences

// The block at a place of a tape frame: its ID, a digest that is the frame's own (the header, whose bytes are the
// same in every frame, excepted), and the frame's time code in its subcode blocks.
// sequences: of a channel (10 at 525/60).
DvDif_Record Block(std::uint32_t frame, std::uint32_t place, std::uint32_t sequences = 12) {
    DvDif_Record record;
    record.Sequence = static_cast<std::uint8_t>(place / 150 % sequences);
    record.Channel = static_cast<std::uint8_t>(place / (150 * sequences));
    record.In_Sequence = static_cast<std::uint8_t>(place % 150);
    record.Digest = record.In_Sequence == 0 ? 0x4EAD : (std::uint64_t(frame) << 20 | place) * 0x9E3779B97F4A7C15ull;
    if (record.In_Sequence == 1 || record.In_Sequence == 2) record.Timecode = 0x1000 + frame; // frames count up
    return record;
}

// A still picture's block: every block but the subcode's repeats the frame before's at its place.
DvDif_Record Still_Block(std::uint32_t frame, std::uint32_t place) {
    DvDif_Record record = Block(frame, place);
    if (record.Timecode == orbicle::DvDif_No_Timecode && record.In_Sequence != 0)
        record.Digest = (std::uint64_t(place) + 77) * 0x9E3779B97F4A7C15ull;
    return record;
}

struct Placed {
    std::uint64_t Frame;
    std::uint32_t Place;
};

// Pushes records and keeps every decision.
class Placement_Run {
public:
    explicit Placement_Run(bool pairs = false) { Placement.Configure(12, pairs); }

    void Push(const DvDif_Record& record) {
        // As the reader pushes them: a block that follows the one before in its DIF sequence goes straight in while
        // the room the placement gave holds.
        const bool follows = record.Type == DvDif_Record::Kind::Block && Last.Type == DvDif_Record::Kind::Block &&
                             record.Channel == Last.Channel && record.Sequence == Last.Sequence &&
                             record.In_Sequence == Last.In_Sequence + 1;
        Last = record;
        if (!In_Runs) {
            Placement.Push(record);
            Take();
            return;
        }
        if (!follows) Room = 0;
        if (!Room) Room = Placement.Pushed_Run_Room(record);
        if (Room) {
            --Room;
            Placement.Push_In_Run(record);
            EXPECT_TRUE(Placement.Decisions.empty());
        } else {
            Placement.Push(record);
        }
        Take();
    }
    void Frame(std::uint32_t frame, std::uint32_t from = 0, std::uint32_t to = Pal_Places, bool still = false) {
        for (std::uint32_t place = from; place < to; ++place) {
            Truth.push_back({frame, place});
            Push(still ? Still_Block(frame, place) : Block(frame, place));
        }
    }
    void Finish() {
        Placement.Finish();
        Take();
    }
    // Another system from here on (the analysis tells it from the VAUX source packs): whether the frame in progress
    // was kept as the new system's.
    bool Change_System(unsigned sequences, unsigned channels) {
        const bool kept = Placement.End_System();
        Take();
        Placement.Configure(sequences, false, channels);
        Take();
        return kept;
    }

    DvDif_Placement Placement;
    bool In_Runs = false; // records pushed as the reader pushes them (Push_In_Run where the placement gives room)
    std::vector<Placed> Truth;               // per record pushed by Frame: its frame and place
    std::vector<DvDif_Decision::Kind> Kinds; // per record
    std::map<std::uint64_t, Placed> Places;  // per record placed
    std::set<std::uint64_t> Marked;          // frames an event touched

private:
    DvDif_Record Last;
    std::uint32_t Room = 0;
    void Take() {
        for (const DvDif_Decision& decision : Placement.Decisions) {
            if (decision.Type == DvDif_Decision::Kind::Mark) {
                Marked.insert(decision.Frame);
                continue;
            }
            // A stretch decided at once: its records one by one, each at the next place.
            for (std::uint32_t r = 0; r < decision.Records; ++r) {
                const std::uint64_t record = decision.Record + r;
                if (Kinds.size() <= record) Kinds.resize(record + 1, DvDif_Decision::Kind::Mark);
                Kinds[record] = decision.Type;
                if (decision.Type == DvDif_Decision::Kind::Place) Places[record] = {decision.Frame, decision.Place + r};
            }
        }
        Placement.Decisions.clear();
    }
};

// The records placed, as stretches {frame, first place, places} of records that follow one another in order.
std::vector<std::vector<std::uint32_t>> Stretches(const Placement_Run& run) {
    std::vector<std::vector<std::uint32_t>> stretches;
    std::uint64_t last_record = ~std::uint64_t(0);
    for (const auto& [record, placed] : run.Places) {
        const bool goes_on = !stretches.empty() && record == last_record + 1 && stretches.back()[0] == placed.Frame &&
                             stretches.back()[1] + stretches.back()[2] == placed.Place;
        if (goes_on)
            ++stretches.back()[2];
        else
            stretches.push_back({static_cast<std::uint32_t>(placed.Frame), placed.Place, 1});
        last_record = record;
    }
    return stretches;
}

// The stretches of frames 0 to count - 1 whole, then those given.
std::vector<std::vector<std::uint32_t>> After_Whole_Frames(std::uint32_t count,
                                                           std::vector<std::vector<std::uint32_t>> rest) {
    std::vector<std::vector<std::uint32_t>> stretches;
    for (std::uint32_t frame = 0; frame < count; ++frame)
        stretches.push_back({frame, 0, Pal_Places});
    stretches.insert(stretches.end(), rest.begin(), rest.end());
    return stretches;
}

TEST(DvDifPlacement, IntactFramesAreEachTheirOwnBlocks) {
    Placement_Run run;
    for (std::uint32_t frame = 0; frame < 3; ++frame)
        run.Frame(frame);
    run.Finish();
    EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{{0, 0, 1800}, {1, 0, 1800}, {2, 0, 1800}}));
    EXPECT_TRUE(run.Marked.empty());
}

TEST(DvDifPlacement, InOrderRecordsAreDecidedAsTheyCome) {
    // An intact stream leaves nothing undecided but a frame's first blocks, from the stream's first frame on: a
    // stream that begins with a frame's first places in order begins with that frame.
    Placement_Run run;
    run.Frame(0, 0, 900);
    EXPECT_LE(run.Placement.Pushed() - run.Placement.First_Undecided(), 2u);
    run.Frame(0, 900);
    for (std::uint32_t frame = 1; frame < 4; ++frame)
        run.Frame(frame);
    EXPECT_LE(run.Placement.Pushed() - run.Placement.First_Undecided(), 2u);
    run.Finish();
    EXPECT_EQ(Stretches(run),
              (std::vector<std::vector<std::uint32_t>>{{0, 0, 1800}, {1, 0, 1800}, {2, 0, 1800}, {3, 0, 1800}}));
}

TEST(DvDifPlacement, TheInOrderPathTakesOnlyTheNextPlaceOfTheOpenFrame) {
    // What the analysis tries first for every block: it places the block at the next place at once, and leaves
    // any other to Push untouched (nothing pushed, nothing decided).
    Placement_Run run;
    run.Frame(0);
    run.Frame(1, 0, 600);
    DvDif_Decision decision;
    ASSERT_TRUE(run.Placement.Place_In_Order(Block(1, 600), decision));
    EXPECT_EQ(decision.Type, DvDif_Decision::Kind::Place);
    EXPECT_EQ(decision.Record, 2400u);
    EXPECT_EQ(decision.Frame, 1u);
    EXPECT_EQ(decision.Place, 600u);
    EXPECT_TRUE(run.Placement.Decisions.empty());
    run.Placement.Decisions.push_back(decision); // taken with the next record's, as the tally takes it
    const std::uint64_t pushed = run.Placement.Pushed();
    EXPECT_FALSE(run.Placement.Place_In_Order(Block(1, 607), decision)); // a packet lost: the full way
    EXPECT_FALSE(run.Placement.Place_In_Order(Block(1, 600), decision)); // a copy
    EXPECT_EQ(run.Placement.Pushed(), pushed);
    run.Push(Block(1, 607));
    EXPECT_FALSE(run.Placement.Place_In_Order(Block(1, 608), decision)); // a record undecided before it
    run.Frame(1, 608);
    run.Frame(2, 0, 1);
    // A frame's first block is no next place of the open frame: the next frame opens the full way.
    run.Frame(2, 1);
    run.Finish();
    EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{
                                  {0, 0, 1800}, {1, 0, 601}, {1, 607, 1193}, {2, 0, 1800}}));
    EXPECT_TRUE(run.Marked.empty());
}

TEST(DvDifPlacement, ARunInOrderIsDecidedAsItsRecordsOneByOne) {
    // The reader's run of an intact stream (digests written at their places, no record pushed) leaves the placement
    // as the same records pushed one by one would: a copy of the run's last blocks is found by their digests, and the
    // records after it keep their numbers, places and marks.
    const auto deliver = [](Placement_Run& run, bool as_run) {
        run.Frame(0);
        run.Frame(1, 0, 600);
        if (as_run) {
            ASSERT_EQ(run.Placement.Run_Start(Block(1, 600)), 600u);
            for (std::uint32_t place = 600; place < 900; ++place) {
                const DvDif_Record record = Block(1, place);
                run.Placement.Run_Digests()[place] = record.Digest;
                if (record.Timecode != orbicle::DvDif_No_Timecode) run.Placement.Run_Timecode(record.Timecode);
            }
            run.Placement.End_Run(300);
        } else {
            run.Frame(1, 600, 900);
        }
        run.Frame(1, 850, 900); // delivered again
        run.Frame(1, 900);
        run.Frame(2);
        run.Finish();
    };
    Placement_Run one_by_one, as_run;
    deliver(one_by_one, false);
    deliver(as_run, true);
    EXPECT_EQ(as_run.Placement.Pushed(), one_by_one.Placement.Pushed());
    EXPECT_EQ(as_run.Marked, (std::set<std::uint64_t>{1}));
    EXPECT_EQ(as_run.Marked, one_by_one.Marked);
    const std::uint64_t after_run = Pal_Places + 900;
    ASSERT_EQ(as_run.Kinds.size(), one_by_one.Kinds.size());
    for (std::uint64_t record = after_run; record < one_by_one.Kinds.size(); ++record)
        EXPECT_EQ(as_run.Kinds[record], one_by_one.Kinds[record]) << record;
    EXPECT_EQ(as_run.Kinds[after_run], DvDif_Decision::Kind::Copy);
    EXPECT_EQ(Stretches(as_run), (std::vector<std::vector<std::uint32_t>>{
                                     {0, 0, 1800}, {1, 0, 600}, {1, 900, 900}, {2, 0, 1800}}));
}

TEST(DvDifPlacement, ALostPacketLeavesItsPlacesMissing) {
    Placement_Run run;
    run.Frame(0);
    run.Frame(1, 0, 600);
    run.Frame(1, 606);
    run.Frame(2);
    run.Finish();
    EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{
                                  {0, 0, 1800}, {1, 0, 600}, {1, 606, 1194}, {2, 0, 1800}}));
    EXPECT_TRUE(run.Marked.empty()); // a loss shows as missing places, not as misaligned blocks
}

TEST(DvDifPlacement, AStreamsFirstBlocksInOrderBeforeAFrameStartAreTheEndOfAFrame) {
    // The stream begins inside a frame: a few blocks in order (less than a DIF sequence), then the next frame's
    // start. The frame began before the stream (its places before them are no loss of the transfer's): they are its
    // blocks, not bytes of no frame, and its line shows its places after them missing.
    Placement_Run run;
    run.Frame(0, 2, 14);
    run.Frame(1);
    run.Frame(2);
    run.Finish();
    EXPECT_EQ(Stretches(run),
              (std::vector<std::vector<std::uint32_t>>{{0, 2, 12}, {1, 0, 1800}, {2, 0, 1800}}));
    EXPECT_TRUE(run.Marked.empty());
}

TEST(DvDifPlacement, AFrameOwnFirstPacketAgainAfterItIsACopy) {
    Placement_Run run;
    run.Frame(0);
    run.Frame(1);
    run.Frame(1, 0, 6); // frame 1's first packet delivered again
    run.Frame(2);
    run.Frame(3);
    run.Finish();
    for (std::uint64_t record = 3600; record < 3606; ++record)
        EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::Copy) << record;
    EXPECT_EQ(run.Places.at(3606).Frame, 2u);
    EXPECT_EQ(run.Places.at(3606).Place, 0u);
    EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1}));
}

TEST(DvDifPlacement, TheLastFramesOwnFirstPacketsAgainAfterItAreACopy) {
    // No frame that the stream's end cuts after its first packets: the rest of it would be missing. The same where
    // the time code may count pairs of frames (720p) but the stream's counts frames one by one.
    for (const bool pairs : {false, true})
        for (const std::uint32_t packets : {1u, 6u}) {
            SCOPED_TRACE(std::to_string(packets) + (pairs ? " packets, pairs" : " packets"));
            Placement_Run run(pairs);
            for (std::uint32_t frame = 0; frame < 4; ++frame)
                run.Frame(frame);
            run.Frame(3, 0, 6 * packets);
            run.Finish();
            for (std::uint64_t record = 4 * 1800; record < 4 * 1800 + 6 * packets; ++record)
                EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::Copy) << record;
            EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{
                                          {0, 0, 1800}, {1, 0, 1800}, {2, 0, 1800}, {3, 0, 1800}}));
            EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{3}));
        }
}

TEST(DvDifPlacement, ASystemJoinedMidFrameHasItsOwnGrid) {
    // A capture of one system cut inside a frame, then one of another from inside a frame: the stretch being read
    // when the change is told is the new system's, each partial frame keeps its line on its own grid, nothing
    // merges.
    struct Case {
        const char* Name;
        unsigned Sequences, Channels; // of the second system
        std::uint32_t First_Kept, Second_From;
        std::uint32_t Told_After; // records of the second system read before the change is told
    };
    const Case cases[] = {
        {"625/50 then 525/60", 10, 1, 900, 498, 160},
        {"one channel then four, from the second", 12, 4, 700, 1800, 160},
        {"four channels then one", 12, 1, 3 * 1800, 900, 160},
        // Its partial frame is the last blocks of a channel the first system's frames lack, then its next frame.
        {"one channel then two, from the second's last blocks", 12, 2, 1755, 3520, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const unsigned first_channels = c.Channels == 1 && c.Sequences == 12 ? 4 : 1;
        Placement_Run run;
        run.Placement.Configure(12, false, first_channels);
        const std::uint32_t first_places = first_channels * Pal_Places;
        const std::uint32_t second_places = c.Channels * c.Sequences * 150;
        for (std::uint32_t frame = 0; frame < 2; ++frame)
            for (std::uint32_t place = 0; place < first_places; ++place)
                run.Push(Block(frame, place));
        for (std::uint32_t place = 0; place < c.First_Kept; ++place)
            run.Push(Block(2, place));
        // The second capture's blocks from its frame 5's place Second_From on, to the end of its frame 7.
        const auto second = [&](std::uint32_t from, std::uint32_t to) {
            for (std::uint32_t at = from; at < to; ++at)
                run.Push(Block(5 + at / second_places, at % second_places, c.Sequences));
        };
        second(c.Second_From, c.Second_From + c.Told_After);
        EXPECT_FALSE(run.Change_System(c.Sequences, c.Channels));
        // Its partial frame, on a grid its VAUX blocks named, is decided two DIF sequences in as any frame's
        // blocks in order after a loss are: its last ones do not wait for the frame's end.
        const std::uint32_t last = std::max(c.Second_From + c.Told_After, second_places - 1);
        second(c.Second_From + c.Told_After, last);
        if (last - c.Second_From >= 2 * 150) {
            EXPECT_EQ(run.Placement.First_Undecided(), run.Placement.Pushed());
        }
        second(last, 3 * second_places);
        run.Finish();
        EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{{0, 0, first_places},
                                                                            {1, 0, first_places},
                                                                            {2, 0, c.First_Kept},
                                                                            {3, c.Second_From, second_places - c.Second_From},
                                                                            {4, 0, second_places},
                                                                            {5, 0, second_places}}));
        EXPECT_EQ(run.Kinds.size(), run.Placement.Pushed());
    }
}

TEST(DvDifPlacement, ASystemJoinedAtAFrameStartKeepsThatFrame) {
    // The new system's first frame went on in order after the old one's last whole frame: it stays one frame.
    Placement_Run run;
    run.Frame(0);
    run.Frame(1);
    for (std::uint32_t place = 0; place < 160; ++place)
        run.Push(Block(2, place, 10));
    EXPECT_TRUE(run.Change_System(10, 1));
    for (std::uint32_t place = 160; place < 1500; ++place)
        run.Push(Block(2, place, 10));
    for (std::uint32_t place = 0; place < 1500; ++place)
        run.Push(Block(3, place, 10));
    run.Finish();
    EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{
                                  {0, 0, 1800}, {1, 0, 1800}, {2, 0, 1500}, {3, 0, 1500}}));
    EXPECT_TRUE(run.Marked.empty());
}

TEST(DvDifPlacement, ASystemJoinedInOrderEndsTheFrameUnlessItBeganIt) {
    // A capture of one channel joined to one of two whose blocks go on in order into the frame in progress: the
    // frame is the new system's when the VAUX block that named it lies in its first DIF sequence; named further on
    // (the frame's first VAUX blocks named the old system), the frame ends where the new system is confirmed and
    // the new system's frame begins there.
    struct Case {
        std::uint32_t Join;  // the new system's first place
        std::uint32_t Named; // the place of the block that named it
        bool Kept; // the frame in progress is the new system's
    };
    for (const Case& c : {Case{1194, 1203, false}, Case{0, 3, true}}) {
        SCOPED_TRACE(std::to_string(c.Join));
        Placement_Run run;
        run.Placement.Configure(10, false, 1);
        for (std::uint32_t frame = 0; frame < 2; ++frame)
            for (std::uint32_t place = 0; place < 1500; ++place)
                run.Push(Block(frame, place, 10));
        for (std::uint32_t place = 0; place < c.Join; ++place)
            run.Push(Block(2, place, 10));
        // The new system's frame 5 from the join, confirmed a DIF sequence after the block that named it.
        std::uint32_t place = c.Join;
        for (; place < c.Named + 150; ++place) {
            if (place == c.Named) run.Placement.Hold(run.Placement.Pushed());
            run.Push(Block(5, place, 10));
        }
        run.Change_System(10, 2);
        for (; place < 3000; ++place)
            run.Push(Block(5, place, 10));
        for (std::uint32_t frame = 6; frame < 8; ++frame)
            for (place = 0; place < 3000; ++place)
                run.Push(Block(frame, place, 10));
        run.Finish();
        std::vector<std::vector<std::uint32_t>> expected = {{0, 0, 1500}, {1, 0, 1500}};
        if (c.Kept) {
            expected.push_back({2, 0, 3000});
        } else {
            expected.push_back({2, 0, c.Named + 150});
            expected.push_back({3, c.Named + 150, 3000 - c.Named - 150});
        }
        const std::uint32_t next = c.Kept ? 3 : 4;
        expected.push_back({next, 0, 3000});
        expected.push_back({next + 1, 0, 3000});
        EXPECT_EQ(Stretches(run), expected);
    }
}

TEST(DvDifPlacement, AHoldThatNothingConfirmsLapses) {
    // Another signal in one VAUX block that no second DIF sequence confirms (bytes damaged in place): the records
    // after it wait a few DIF sequences at most, and are then placed as they would have been.
    Placement_Run run;
    run.Frame(0);
    run.Frame(1, 0, 600);
    run.Frame(1, 606, 700); // a packet lost: the records after it are in doubt for a while
    run.Placement.Hold(run.Placement.Pushed());
    run.Frame(1, 700);
    run.Frame(2);
    run.Frame(3);
    EXPECT_LT(run.Placement.Pushed() - run.Placement.First_Undecided(), 1800u);
    run.Finish();
    EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{
                                  {0, 0, 1800}, {1, 0, 600}, {1, 606, 1194}, {2, 0, 1800}, {3, 0, 1800}}));
    EXPECT_TRUE(run.Marked.empty());
}

TEST(DvDifPlacement, NeighbourPacketsSwappedStayInTheirFrame) {
    Placement_Run run;
    run.Frame(0);
    run.Frame(1, 0, 300);
    run.Frame(1, 306, 312); // packet 51
    run.Frame(1, 300, 306); // packet 50
    run.Frame(1, 312);
    run.Frame(2);
    run.Finish();
    for (const auto& [record, placed] : run.Places) {
        if (record >= 1800 && record < 3600) {
            EXPECT_EQ(placed.Frame, 1u) << record;
        }
    }
    EXPECT_EQ(run.Places.size(), 3u * 1800);
    EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1}));
}

// A damaged frame whose damage is plain two DIF sequences after it (a reading that keeps the frame's blocks in order
// costs no more than any other, and every other either costs more already, takes those blocks for bytes of no
// frame, or can never cost less) is decided then: its later blocks are placed as they come, not held to its end.
// Each block is its own frame's, at its own place; a packet delivered twice, a run delivered again (decided two DIF
// sequences past the places it repeats), a header written twice and the frame before's first packet again after it
// are copies.
TEST(DvDifPlacement, ADamagedFrameIsDecidedOnceTheReadingIsPlain) {
    struct Case {
        const char* What;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Runs; // frame 1's places in delivery order, to 1500
        std::uint32_t Copies;
        std::uint32_t Again = 0; // frame 0's first places delivered again after it
    };
    const std::vector<Case> cases{
        {"its first 24 blocks lost", {{24, 1500}}, 0},
        {"a DIF sequence's first 24 blocks lost", {{0, 1050}, {1074, 1500}}, 0},
        {"a packet delivered twice", {{0, 906}, {900, 1500}}, 6},
        {"a packet delivered before the one 10 packets before it", {{0, 960}, {1020, 1026}, {960, 1020}, {1026, 1500}}, 0},
        {"neighbour packets swapped", {{0, 300}, {306, 312}, {300, 306}, {312, 1500}}, 0},
        {"400 blocks delivered again", {{0, 440}, {40, 1500}}, 400},
        {"its header written twice", {{0, 1}, {0, 1500}}, 1},
        {"the frame before's first packet again after it", {{0, 1500}}, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Placement_Run run;
        run.Frame(0);
        run.Frame(0, 0, c.Again);
        for (const auto& [from, to] : c.Runs)
            run.Frame(1, from, to);
        EXPECT_EQ(run.Placement.First_Undecided(), run.Placement.Pushed());
        run.Frame(1, 1500);
        run.Frame(2);
        run.Finish();
        const std::vector<Placed>& pushed = run.Truth;
        ASSERT_EQ(run.Kinds.size(), pushed.size());
        std::uint32_t copies = 0;
        for (std::uint64_t record = 0; record < pushed.size(); ++record) {
            if (run.Kinds[record] == DvDif_Decision::Kind::Copy) {
                ++copies;
                continue;
            }
            ASSERT_EQ(run.Kinds[record], DvDif_Decision::Kind::Place) << record;
            EXPECT_EQ(run.Places.at(record).Frame, pushed[record].Frame) << record;
            EXPECT_EQ(run.Places.at(record).Place, pushed[record].Place) << record;
        }
        EXPECT_EQ(copies, c.Copies);
    }
}

// Bars and a steady tone: every block but the subcode's, headers too, repeats the frame before's at its place.
DvDif_Record Bars_Block(std::uint32_t frame, std::uint32_t place) {
    DvDif_Record record = Block(frame, place);
    if (record.Timecode == orbicle::DvDif_No_Timecode)
        record.Digest = (std::uint64_t(place) + 1) * 0x9E3779B97F4A7C15ull;
    return record;
}

// Every record placed, each at the frame and place of the truth (the n-th record pushed at truth[n]).
void Expect_Placed_As(const Placement_Run& run, const std::vector<Placed>& truth) {
    ASSERT_EQ(run.Places.size(), truth.size());
    for (std::uint64_t record = 0; record < truth.size(); ++record) {
        const auto placed = run.Places.find(record);
        ASSERT_NE(placed, run.Places.end()) << record;
        ASSERT_EQ(placed->second.Frame, truth[record].Frame) << record;
        ASSERT_EQ(placed->second.Place, truth[record].Place) << record;
    }
}

// A packet delivered out of its place that lands in the gap it left, between places filled on both sides, is that
// place's (a neighbour swapped, packets late or early within their DIF sequence; moving content, and still content
// whose blocks could as well be the frame before's again): each record at its place and the frame marked. The search
// follows such a packet as a fill alone, and drops the readings that took it for bytes put in once its gap is closed
// on both sides.
TEST(DvDifPlacement, APacketThatLandsInTheGapItLeftIsThatPlaces) {
    struct Case {
        const char* What;
        std::vector<std::uint32_t> Packets; // frame 1's packets in delivery order, from packet 40 on
    };
    const std::vector<Case> cases = {
        {"neighbours swapped", {41, 40, 43, 42, 45, 44}},
        {"late by three", {41, 42, 43, 40}},
        {"early by three", {43, 40, 41, 42}},
        {"two late", {42, 43, 44, 40, 41}},
    };
    for (const bool still : {false, true}) {
        for (const Case& c : cases) {
            Placement_Run run;
            const auto push = [&](std::uint32_t frame, std::uint32_t from, std::uint32_t to) {
                run.Frame(frame, from, to, still);
            };
            push(0, 0, Pal_Places);
            push(1, 0, 240);
            std::uint32_t end = 240;
            for (const std::uint32_t packet : c.Packets) {
                push(1, packet * 6, packet * 6 + 6);
                end = std::max(end, packet * 6 + 6);
            }
            push(1, end, Pal_Places);
            push(2, 0, Pal_Places);
            run.Finish();
            SCOPED_TRACE(std::string(c.What) + (still ? ", still" : ", moving"));
            Expect_Placed_As(run, run.Truth);
            EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1}));
        }
    }
}

// Packets of frame 2 delivered while frame 1 is open (its first packet some packets before frame 1's end; the two
// frames' packets taken in turn, at their ends or whole): each block is its own frame's, at its own place, and the
// two frames are marked.
TEST(DvDifPlacement, NextFramesPacketsInsideTheFrameWaitForIt) {
    struct Case {
        const char* What;
        std::vector<std::vector<std::uint32_t>> Order; // {frame, first place, end place} in delivery order
    };
    std::vector<Case> cases;
    cases.push_back({"first packet ten packets early", {{1, 0, 1740}, {2, 0, 6}, {1, 1740, 1800}, {2, 6, 1800}}});
    Case turns{"last and first eleven packets in turn", {{1, 0, 1734}}};
    for (std::uint32_t k = 0; k < 11; ++k) {
        turns.Order.push_back({1, 1734 + 6 * k, 1740 + 6 * k});
        turns.Order.push_back({2, 6 * k, 6 * k + 6});
    }
    turns.Order.push_back({2, 66, 1800});
    cases.push_back(turns);
    Case whole{"two whole frames in turn", {}};
    for (std::uint32_t k = 0; k < Pal_Places / 6; ++k) {
        whole.Order.push_back({1, 6 * k, 6 * k + 6});
        whole.Order.push_back({2, 6 * k, 6 * k + 6});
    }
    cases.push_back(whole);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Placement_Run run;
        run.Frame(0);
        for (const auto& piece : c.Order)
            run.Frame(piece[0], piece[1], piece[2]);
        run.Frame(3);
        run.Finish();
        Expect_Placed_As(run, run.Truth);
        EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1, 2}));
    }
}

// Two whole frames' packets taken in turn, pair after pair (two capture buffers merged), moving and still content:
// each block is its own frame's at its own place and the four frames are marked, as the search reads them; the
// packets of a pair are taken as they come without a reading weighed for them, and decided once the second frame's
// last packet comes.
TEST(DvDifPlacement, FramePairsTakenInTurnAreDecidedWholeWithoutWeighingReadings) {
    constexpr std::uint32_t packets = Pal_Places / 6;
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "still" : "moving");
        Placement_Run run;
        run.Frame(0, 0, Pal_Places, still);
        for (const std::uint32_t first : {1u, 3u}) {
            std::uint64_t tried = 0;
            for (std::uint32_t k = 0; k < packets; ++k) {
                if (k == 4) tried = run.Placement.Readings_Tried();
                run.Frame(first, 6 * k, 6 * k + 6, still);
                run.Frame(first + 1, 6 * k, 6 * k + 6, still);
                if (k + 2 == packets) {
                    EXPECT_EQ(run.Placement.Readings_Tried(), tried);
                }
            }
            // Decided but for the last two packets: the first frame's places up to its last packet.
            std::uint32_t placed = 0;
            for (const auto& [record, place] : run.Places)
                placed += place.Frame == first;
            EXPECT_EQ(placed, Pal_Places - 6);
        }
        run.Frame(5, 0, Pal_Places, still);
        run.Finish();
        Expect_Placed_As(run, run.Truth);
        EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1, 2, 3, 4}));
    }
}

// The stream's first two frames' packets taken in turn, from its first record (nothing before them): taken as they
// come without a reading weighed for them, as any pair after a whole frame, the first packet opening the first
// frame; each block its own frame's at its own place, the frames marked. Where the second frame's time code is the
// first one's, they are no such pair: the search weighs them.
TEST(DvDifPlacement, TheStreamsFirstFramePairTakenInTurnIsDecidedWithoutWeighingReadings) {
    constexpr std::uint32_t packets = Pal_Places / 6;
    for (const bool repeated : {false, true}) {
        for (const bool still : {false, true}) {
            SCOPED_TRACE(testing::Message() << (repeated ? "the time code repeated" : "frames 0 and 1")
                                            << (still ? ", still" : ", moving"));
            Placement_Run run;
            std::uint64_t tried = 0;
            for (std::uint32_t k = 0; k < packets; ++k)
                for (const std::uint32_t frame : {0u, 1u}) {
                    // Up to the second frame's last packet, which decides them (the last two weighed from there).
                    if (k + 1 == packets && frame == 1) tried = run.Placement.Readings_Tried();
                    for (std::uint32_t place = 6 * k; place < 6 * k + 6; ++place) {
                        run.Truth.push_back({frame, place});
                        DvDif_Record record = still ? Still_Block(frame, place) : Block(frame, place);
                        if (repeated && record.Timecode != orbicle::DvDif_No_Timecode) record.Timecode = 0x1000;
                        run.Push(record);
                    }
                }
            if (repeated) {
                EXPECT_GT(tried, 0u);
            } else {
                EXPECT_EQ(tried, 0u);
                std::uint32_t placed = 0;
                for (const auto& [record, place] : run.Places)
                    placed += place.Frame == 0;
                EXPECT_EQ(placed, Pal_Places - 6);
            }
            run.Frame(2, 0, Pal_Places, still);
            run.Finish();
            EXPECT_EQ(run.Kinds.size(), run.Placement.Pushed());
            if (!repeated) {
                Expect_Placed_As(run, run.Truth);
                EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{0, 1}));
            }
        }
    }
}

// Two frames' packets taken in turn with one of the second frame's packets delivered twice (its places filled a
// third time), or bytes of no block between two packets: the packets taken so far are given back and weighed the
// general way, the packet again and the bytes of no frame, every other block its own frame's at its own place.
TEST(DvDifPlacement, FramePairsTakenInTurnGiveTheirPacketsBackWhereThePairBreaks) {
    constexpr std::uint32_t packets = Pal_Places / 6;
    for (const bool twice : {true, false}) {
        for (const bool still : {false, true}) {
            SCOPED_TRACE(testing::Message() << (twice ? "a packet twice" : "bytes of no block")
                                            << (still ? ", still" : ", moving"));
            Placement_Run run;
            run.Frame(0, 0, Pal_Places, still);
            std::set<std::uint64_t> none;
            for (std::uint32_t k = 0; k < packets; ++k) {
                run.Frame(1, 6 * k, 6 * k + 6, still);
                run.Frame(2, 6 * k, 6 * k + 6, still);
                if (k != packets / 2) continue;
                const std::uint64_t at = run.Placement.Pushed();
                if (twice) {
                    for (std::uint32_t place = 6 * k; place < 6 * k + 6; ++place)
                        run.Push(still ? Still_Block(2, place) : Block(2, place));
                } else {
                    DvDif_Record junk;
                    junk.Type = DvDif_Record::Kind::Junk;
                    junk.Count = 40;
                    run.Push(junk);
                }
                for (std::uint64_t record = at; record < run.Placement.Pushed(); ++record)
                    none.insert(record);
            }
            run.Frame(3, 0, Pal_Places, still);
            run.Finish();
            // The records of the pair, in their order, but for those of no frame.
            std::uint64_t record = 0;
            std::size_t t = 0;
            for (; record < run.Placement.Pushed(); ++record) {
                if (none.count(record)) {
                    EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::None) << record;
                    continue;
                }
                const auto placed = run.Places.find(record);
                ASSERT_NE(placed, run.Places.end()) << record;
                ASSERT_LT(t, run.Truth.size());
                EXPECT_EQ(placed->second.Frame, run.Truth[t].Frame) << record;
                EXPECT_EQ(placed->second.Place, run.Truth[t].Place) << record;
                ++t;
            }
            EXPECT_EQ(t, run.Truth.size());
            EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1, 2}));
        }
    }
}

// The next frame's first packet delivered some packets before the frame's end: once that frame's own blocks have
// gone on in order for two DIF sequences, every record so far is decided (the reading that took the frame's last
// packets for the next frame's places, out of order, cannot come back by the next frame's blocks reaching them),
// and each block is its own frame's, at its own place, the two frames marked.
TEST(DvDifPlacement, TheFrameAfterAnEarlyFirstPacketIsDecidedAsItsOwnBlocksGoOn) {
    for (const bool still : {false, true}) {
        for (const std::uint32_t early : {1u, 10u, 24u}) { // packets before the frame's end
            SCOPED_TRACE(testing::Message() << early << " packets early" << (still ? ", still" : ", moving"));
            Placement_Run run;
            const auto push = [&](std::uint32_t frame, std::uint32_t from, std::uint32_t to) {
                run.Frame(frame, from, to, still);
            };
            const std::uint32_t split = Pal_Places - 6 * early;
            push(0, 0, Pal_Places);
            push(1, 0, split);
            push(2, 0, 6);
            push(1, split, Pal_Places);
            push(2, 6, 306);
            EXPECT_EQ(run.Placement.First_Undecided(), run.Placement.Pushed());
            push(2, 306, Pal_Places);
            push(3, 0, Pal_Places);
            run.Finish();
            Expect_Placed_As(run, run.Truth);
            EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1, 2}));
        }
    }
}

// A frame's packets delivered last first, from its start or from inside it, where its blocks repeat the frame
// before's but for the subcode (a still picture), or as the stream's first frame: each packet is the frame's own,
// displaced, not a copy of the frame before's nor a frame of its own.
TEST(DvDifPlacement, PacketsDeliveredLastFirstStayInTheirFrame) {
    const auto still = Still_Block;
    struct Case {
        std::uint32_t Reversed; // the frame delivered last first
        std::uint32_t From;     // from this place on
    };
    for (const Case c : {Case{1, 0}, Case{1, 132}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "frame " << c.Reversed << " from " << c.From);
        Placement_Run run;
        for (std::uint32_t frame = 0; frame < 4; ++frame) {
            const std::uint32_t in_order = frame == c.Reversed ? c.From : Pal_Places;
            for (std::uint32_t place = 0; place < in_order; ++place)
                run.Push(still(frame, place));
            if (frame != c.Reversed) continue;
            for (std::uint32_t packet = Pal_Places / 6; packet-- > c.From / 6;)
                for (std::uint32_t place = 6 * packet; place < 6 * packet + 6; ++place)
                    run.Push(still(frame, place));
        }
        run.Finish();
        std::map<std::uint64_t, std::uint32_t> per_frame;
        for (const auto& [record, placed] : run.Places)
            ++per_frame[placed.Frame];
        EXPECT_EQ(per_frame, (std::map<std::uint64_t, std::uint32_t>{{0, 1800}, {1, 1800}, {2, 1800}, {3, 1800}}));
        EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{c.Reversed}));
    }
}

// Every frame delivered last packet first, frame after frame, from the stream's first byte on: a frame's last
// packet, delivered first after a whole frame, opens its frame (the places before it may still come), so each block
// is its own frame's at its own place, and every frame is marked.
TEST(DvDifPlacement, EveryFrameDeliveredLastPacketFirstKeepsItsBlocks) {
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "still picture" : "moving picture");
        Placement_Run run;
        std::set<std::uint64_t> frames;
        for (std::uint32_t frame = 0; frame < 8; ++frame) {
            frames.insert(frame);
            for (std::uint32_t packet = Pal_Places / 6; packet-- > 0;)
                run.Frame(frame, 6 * packet, 6 * packet + 6, still);
        }
        run.Finish();
        Expect_Placed_As(run, run.Truth);
        EXPECT_EQ(run.Marked, frames);
    }
}

// A packet delivered late fills the gap it left, which ends at a place filled already; what comes next at that place
// is no second block there: a block delivered again is a copy, a block whose bytes differ is of no frame. Each place
// of each frame is filled once.
TEST(DvDifPlacement, ABlockAtAPlaceFilledAfterAGapFilledLateIsNoSecondBlockThere) {
    struct Case {
        const char* What;
        std::vector<DvDif_Record> After; // delivered right after the late packet
        DvDif_Decision::Kind Kind;
    };
    DvDif_Record changed = Block(1, 606);
    changed.Digest ^= 1;
    std::vector<DvDif_Record> packet_again;
    for (std::uint32_t place = 606; place < 612; ++place)
        packet_again.push_back(Block(1, place));
    const Case cases[] = {{"the block after the gap again", {Block(1, 606)}, DvDif_Decision::Kind::Copy},
                          {"the packet after the gap again", packet_again, DvDif_Decision::Kind::Copy},
                          {"a block of other bytes naming the place after the gap", {changed},
                           DvDif_Decision::Kind::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Placement_Run run;
        run.Frame(0);
        run.Frame(1, 0, 600);
        run.Frame(1, 606);
        run.Frame(1, 600, 606); // packet 100, late: the gap it fills ends at place 606, filled
        const std::uint64_t first = run.Placement.Pushed();
        for (const DvDif_Record& record : c.After)
            run.Push(record);
        run.Frame(2);
        run.Finish();
        for (std::uint64_t record = first; record < first + c.After.size(); ++record)
            EXPECT_EQ(run.Kinds[record], c.Kind) << record;
        std::set<std::pair<std::uint64_t, std::uint32_t>> filled;
        for (const auto& [record, placed] : run.Places)
            EXPECT_TRUE(filled.insert({placed.Frame, placed.Place}).second)
                << "frame " << placed.Frame << " place " << placed.Place << " filled twice (record " << record << ")";
        EXPECT_EQ(filled.size(), 3u * Pal_Places);
        EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1}));
    }
}

TEST(DvDifPlacement, AHeaderBlockWrittenTwiceIsACopy) {
    Placement_Run run;
    run.Frame(0);
    run.Frame(1, 0, 1);
    run.Frame(1, 0, 1);
    run.Frame(1, 1);
    run.Frame(2);
    run.Finish();
    EXPECT_EQ(run.Kinds[1801], DvDif_Decision::Kind::Copy);
    EXPECT_EQ(run.Places.size(), 3u * 1800);
    EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1}));
}

TEST(DvDifPlacement, ARunAcrossAFrameStartDeliveredTwiceIsOneCopy) {
    // A capture buffer written twice: the frame before's last blocks and the next frame's header (no time code to
    // tell) come again after that header. The header again ends the one copy; the frame goes on in order.
    Placement_Run run;
    run.Frame(0);
    run.Frame(1);
    run.Frame(2, 0, 1);
    run.Frame(1, 1703);
    run.Frame(2);
    run.Frame(3);
    run.Finish();
    for (std::uint64_t record = 3601; record <= 3698; ++record)
        EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::Copy) << record;
    EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{
                                  {0, 0, 1800}, {1, 0, 1800}, {2, 0, 1}, {2, 1, 1799}, {3, 0, 1800}}));
    EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{2}));
}

TEST(DvDifPlacement, AHeaderAloneNamingTheNextChannelAddsNoChannel) {
    // Two channels a frame (DV50): frame 5's header has its FSP bit flipped, naming a third channel right where
    // frame 4 ends, and no block of that channel follows it (frame 4's last 90 blocks delivered again do). It is
    // frame 5's first block damaged in place; the frames keep two channels.
    Placement_Run run;
    run.Placement.Configure(12, false, 2);
    constexpr std::uint32_t places = 2 * Pal_Places;
    for (std::uint32_t frame = 0; frame < 5; ++frame)
        run.Frame(frame, 0, places);
    DvDif_Record header = Block(5, 0);
    header.Channel = 2;
    header.Header_Alone = true;
    run.Push(header);
    run.Frame(4, places - 90, places);
    DvDif_Record again = Block(5, 0);
    again.Damaged_Header = true;
    run.Push(again);
    run.Frame(5, 1, places);
    run.Frame(6, 0, places);
    run.Finish();
    EXPECT_EQ(run.Placement.Frame_Places(), places);
    EXPECT_EQ(run.Places.at(5 * places).Frame, 5u);
    EXPECT_EQ(run.Places.at(5 * places).Place, 0u);
    EXPECT_EQ(run.Places.at(7 * places + 91 - 1).Place, places - 1);
    EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{5}));
}

TEST(DvDifPlacement, ARunDeliveredTwiceMayBeginInBlocksOfTheFrameBeforeStillUndecided) {
    // Frame 4 loses blocks 1645-1733; its last blocks after that loss are still weighed when frame 5's first 49
    // come, then frame 4's last 54 and frame 5's first 49 again: one copy of blocks delivered just before, however
    // undecided they still are, and frame 5 goes on.
    Placement_Run run;
    for (std::uint32_t frame = 0; frame < 4; ++frame)
        run.Frame(frame);
    run.Frame(4, 0, 1645);
    run.Frame(4, 1734);
    run.Frame(5, 0, 49);
    run.Frame(4, 1746);
    run.Frame(5);
    run.Frame(6);
    run.Finish();
    for (std::uint64_t record = 8960; record < 9063; ++record)
        EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::Copy) << record;
    EXPECT_EQ(Stretches(run),
              After_Whole_Frames(4, {{4, 0, 1645}, {4, 1734, 66}, {5, 0, 49}, {5, 49, 1751}, {6, 0, 1800}}));
    EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{5}));
}

TEST(DvDifPlacement, BlocksWhoseTimeCodeTheNextFrameSkipsAreAFrame) {
    // Frame 4 loses its last 84 blocks and frame 5 its first 36, and frame 5 loses again up to the first place frame
    // 4 lost: its blocks after that loss fit frame 4's empty places. Taking frame 5's first stretch for bytes of no
    // frame would leave frame 6's time code skipping frame 5's: frame 5 is a frame of its own.
    Placement_Run run;
    for (std::uint32_t frame = 0; frame < 4; ++frame)
        run.Frame(frame);
    run.Frame(4, 0, 1716);
    run.Frame(5, 36, 1638);
    run.Frame(5, 1716);
    run.Frame(6);
    run.Frame(7);
    run.Finish();
    EXPECT_EQ(Stretches(run),
              After_Whole_Frames(4, {{4, 0, 1716}, {5, 36, 1602}, {5, 1716, 84}, {6, 0, 1800}, {7, 0, 1800}}));
    EXPECT_TRUE(run.Marked.empty());
}

TEST(DvDifPlacement, AHeaderWithItsIdDamagedOpensTheNextFrameAndItsCopyEndsTheRunAgain) {
    // Frame 5's header has a bit of its ID flipped, then frame 4's last blocks and frame 5's header and first blocks
    // are delivered again. The damaged header is frame 5's first block; the run delivered again is one copy, the
    // damaged header again in it, and marks frame 5, not frame 4.
    struct Case {
        const char* Name;
        std::uint8_t Sequence, Channel; // what the damaged ID names
        bool Again_Told;                // the header again is placed by the block after it (its channel bits)
        std::uint32_t Before, Kept;     // frame 4's blocks and frame 5's after its header in the run
    };
    for (const Case& c : {Case{"a DIF sequence bit: sequence 8, its header bytes the same", 8, 0, false, 300, 8},
                          Case{"a channel bit: a channel past the frame's", 0, 2, true, 90, 0}}) {
        SCOPED_TRACE(c.Name);
        Placement_Run run;
        for (std::uint32_t frame = 0; frame < 5; ++frame)
            run.Frame(frame);
        DvDif_Record header = Block(5, 0);
        header.Sequence = c.Sequence;
        header.Channel = c.Channel;
        run.Push(header);
        run.Frame(5, 1, 1 + c.Kept);
        run.Frame(4, Pal_Places - c.Before);
        DvDif_Record again = c.Again_Told ? Block(5, 0) : header;
        again.Damaged_Header = c.Again_Told;
        run.Push(again);
        run.Frame(5, 1);
        run.Frame(6);
        run.Finish();
        EXPECT_EQ(run.Places.at(9000).Frame, 5u);
        EXPECT_EQ(run.Places.at(9000).Place, 0u);
        const std::uint64_t copy = 9001 + c.Kept;
        for (std::uint64_t record = copy; record < copy + c.Before + 1 + c.Kept; ++record)
            EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::Copy) << record;
        EXPECT_EQ(Stretches(run),
                  After_Whole_Frames(5, {{5, 0, 1 + c.Kept}, {5, 1 + c.Kept, 1799 - c.Kept}, {6, 0, 1800}}));
        EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{5}));
    }
}

TEST(DvDifPlacement, AnEarlierFramesPacketPutInIsOfNoFrame) {
    Placement_Run run;
    for (std::uint32_t frame = 0; frame < 4; ++frame)
        run.Frame(frame);
    run.Frame(4, 0, 900);
    run.Frame(1, 0, 6); // frame 1's first packet, three frames back
    run.Frame(4, 900);
    run.Frame(5);
    run.Finish();
    for (std::uint64_t record = 4 * 1800 + 900; record < 4 * 1800 + 906; ++record)
        EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::None) << record;
    EXPECT_EQ(run.Places.size(), 6u * 1800);
    EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{4}));
}

// An earlier frame's first packet put into a frame, the frame's own blocks going on after it: the packet stays in
// doubt until the next frame (held for it, or of no frame), but every reading takes the frame's own blocks after it
// alike, so two DIF sequences into them they are decided, and from then on each as it comes; in the end the packet
// is of no frame and every block is its own frame's, at its own place.
TEST(DvDifPlacement, TheFramesOwnBlocksAfterAnEarlierFramesPacketAreDecidedAsTheyCome) {
    for (const bool still : {false, true}) {
        for (const std::uint32_t at : {300u, 900u, 1200u}) { // places of frame 4 before the packet
            SCOPED_TRACE(testing::Message() << "after place " << at << (still ? ", still" : ", moving"));
            Placement_Run run;
            for (std::uint32_t frame = 0; frame < 4; ++frame)
                run.Frame(frame, 0, Pal_Places, still);
            run.Frame(4, 0, at, still);
            const std::uint64_t packet = run.Placement.Pushed();
            for (std::uint32_t place = 0; place < 6; ++place) {
                run.Truth.push_back({~std::uint64_t(0), place});
                run.Push(still ? Still_Block(1, place) : Block(1, place));
            }
            run.Frame(4, at, Pal_Places, still);
            EXPECT_EQ(run.Placement.First_Undecided(), packet);
            for (std::uint64_t record = packet + 6; record < run.Placement.Pushed(); ++record) {
                ASSERT_TRUE(run.Places.count(record)) << record;
                EXPECT_EQ(run.Places[record].Frame, 4u);
                EXPECT_EQ(run.Places[record].Place, at + (record - packet - 6));
            }
            run.Frame(5, 0, Pal_Places, still);
            run.Finish();
            for (std::uint64_t record = packet; record < packet + 6; ++record)
                EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::None) << record;
            for (std::uint64_t record = 0; record < run.Truth.size(); ++record) {
                if (record >= packet && record < packet + 6) continue;
                ASSERT_TRUE(run.Places.count(record)) << record;
                EXPECT_EQ(run.Places[record].Frame, run.Truth[record].Frame) << record;
                EXPECT_EQ(run.Places[record].Place, run.Truth[record].Place) << record;
            }
            EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{4}));
        }
    }
}

TEST(DvDifPlacement, AnotherFramesBlocksInOrderAfterAHeaderAreOfNoFrame) {
    // Frame 3's header, then another frame's blocks from place 1 (in order from the header), then frame 3's own
    // blocks from its place 1: the jump back tells the stretch put in; frame 3 is whole and marked. The other
    // frame's time code is earlier, or later than the one after frame 2's: neither makes the stretch frame 3.
    struct Case {
        std::uint32_t Other; // the frame whose blocks are put in
        std::uint32_t Count;
    };
    for (const Case& c : {Case{1, 17}, Case{9, 81}}) {
        SCOPED_TRACE(std::to_string(c.Other));
        Placement_Run run;
        for (std::uint32_t frame = 0; frame < 3; ++frame)
            run.Frame(frame);
        run.Frame(3, 0, 1);
        run.Frame(c.Other, 1, 1 + c.Count);
        run.Frame(3, 1);
        run.Frame(4);
        run.Finish();
        for (std::uint64_t record = 3 * 1800 + 1; record < 3 * 1800 + 1 + c.Count; ++record)
            EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::None) << record;
        EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{
                                      {0, 0, 1800}, {1, 0, 1800}, {2, 0, 1800}, {3, 0, 1}, {3, 1, 1799}, {4, 0, 1800}}));
        EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{3}));
    }
}

TEST(DvDifPlacement, AnEarlierFramesPacketsRepeatingThePlacesJustFilledAreOfNoFrame) {
    // Another frame's packets put in right after the blocks of the places they name, the frame going on after them:
    // they are of no frame, the frame keeps every block of its own.
    struct Case {
        std::uint32_t At;            // places of frame 2 delivered before them
        std::uint32_t Other, Places; // frame and first place of the packets put in
        std::uint32_t Count;
    };
    for (const Case& c : {Case{900, 1, 894, 6}, Case{6, 0, 0, 6}, Case{18, 1, 0, 18}, Case{1488, 0, 1482, 6}}) {
        SCOPED_TRACE(std::to_string(c.At));
        Placement_Run run;
        run.Frame(0);
        run.Frame(1);
        run.Frame(2, 0, c.At);
        run.Frame(c.Other, c.Places, c.Places + c.Count);
        run.Frame(2, c.At);
        run.Frame(3);
        run.Finish();
        for (std::uint64_t record = 2 * 1800 + c.At; record < 2 * 1800 + c.At + c.Count; ++record)
            EXPECT_EQ(run.Kinds[record], DvDif_Decision::Kind::None) << record;
        EXPECT_EQ(Stretches(run), (std::vector<std::vector<std::uint32_t>>{
                                      {0, 0, 1800}, {1, 0, 1800}, {2, 0, c.At}, {2, c.At, 1800 - c.At}, {3, 0, 1800}}));
        EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{2}));
    }
}

TEST(DvDifPlacement, ShortRunsOfAnEarlierFrameGoingBackInPlacesAreOneInsertion) {
    // Between two frames, 3 blocks of frame 0's place 1700 and 3 of its place 10 in turn, 300 times: places going
    // back run after run are no frame's runs between losses but bytes put in, one insertion, not a frame made of
    // them; the frames around them keep their own blocks.
    Placement_Run run;
    for (std::uint32_t frame = 0; frame < 3; ++frame)
        run.Frame(frame);
    for (int round = 0; round < 300; ++round) {
        run.Frame(0, 1700, 1703);
        run.Frame(0, 10, 13);
    }
    for (std::uint32_t frame = 3; frame < 6; ++frame)
        run.Frame(frame);
    run.Finish();
    for (std::uint64_t record = 3 * 1800; record < 3 * 1800 + 1800; ++record)
        ASSERT_EQ(run.Kinds[record], DvDif_Decision::Kind::None) << record;
    std::vector<std::vector<std::uint32_t>> stretches;
    for (std::uint32_t frame = 0; frame < 6; ++frame)
        stretches.push_back({frame, 0, Pal_Places});
    EXPECT_EQ(Stretches(run), stretches);
}

TEST(DvDifPlacement, AWholeFramesOwnShortRunsGoingBackAfterItAreBytesPutInReadOnceTheyRepeat) {
    // After frame 1, its own blocks again: 3 of place 1700 and 3 of place 10 in turn, 120 runs (a capture that went
    // back over the frame's stretches again and again), then frames 2 and 3. Each run is a copy of the blocks at its
    // places, or bytes put in, or a new frame from there; the runs in turn go on one insertion, so every record is of
    // no frame and the frame they follow is marked. Once the runs repeat, a step of the search is the one two runs
    // before and is not made again: the readings tried over the last 30 runs are fewer than the runs (16 a run were
    // tried when every step was made). Before that, while the first run is still in doubt (a copy or bytes put in),
    // each step is the one two runs before with two more runs put in: the readings tried over runs 8 to 20 are fewer
    // than the runs too (16 a run when every step was made).
    struct Case {
        const char* What;
        bool Still;
        std::uint32_t Other_Run; // the run (from 0) that repeats other places, 500 to 502, or none
    };
    const std::vector<Case> cases{
        {"moving pictures", false, ~0u},
        {"a still picture", true, ~0u},
        {"one run of other places among them", false, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Placement_Run run;
        run.Frame(0, 0, Pal_Places, c.Still);
        run.Frame(1, 0, Pal_Places, c.Still);
        const std::uint64_t first = run.Placement.Pushed();
        std::uint64_t tried = 0, tried_early = 0;
        for (std::uint32_t k = 0; k < 120; ++k) {
            if (k == 8) tried_early = run.Placement.Readings_Tried();
            if (k == 20) tried_early = run.Placement.Readings_Tried() - tried_early;
            if (k == 90) tried = run.Placement.Readings_Tried();
            const std::uint32_t from = k == c.Other_Run ? 500 : k % 2 ? 10 : 1700;
            for (std::uint32_t place = from; place < from + 3; ++place)
                run.Push(c.Still ? Still_Block(1, place) : Block(1, place));
        }
        tried = run.Placement.Readings_Tried() - tried;
        const std::uint64_t end = run.Placement.Pushed();
        run.Frame(2, 0, Pal_Places, c.Still);
        run.Frame(3, 0, Pal_Places, c.Still);
        run.Finish();
        EXPECT_LT(tried, 30u);
        EXPECT_LT(tried_early, 12u);
        for (std::uint64_t record = first; record < end; ++record)
            ASSERT_EQ(run.Kinds[record], DvDif_Decision::Kind::None) << record;
        EXPECT_EQ(Stretches(run), After_Whole_Frames(4, {}));
        EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1}));
    }
}

TEST(DvDifPlacement, TheSameShortRunsGoingBackAfterEachFrameAreReadAsAfterTheFrameBefore) {
    // After each of frames 1 to 5, its own blocks again: 3 of place 1700 and 3 of place 10 in turn, 40 runs. Once
    // the committed state after a frame is the one after the frame before (the time code stepping by one frame for
    // a few frames, the frame before's runs put in), the steps of the search over the first runs after a frame are
    // those over the frame before's but for the frame's blocks and time codes: they are not made again, and the
    // readings tried over the first 8 runs after frame 5 are fewer than after frame 1. Every run is of no frame and
    // each frame they follow is marked, as where every step is made.
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "a still picture" : "moving pictures");
        Placement_Run run;
        run.Frame(0, 0, Pal_Places, still);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> runs; // the records of each frame's runs
        std::vector<std::uint64_t> tried;                          // over each frame's first 8 runs
        for (std::uint32_t frame = 1; frame <= 5; ++frame) {
            run.Frame(frame, 0, Pal_Places, still);
            const std::uint64_t first = run.Placement.Pushed();
            std::uint64_t before = 0;
            for (std::uint32_t k = 0; k < 40; ++k) {
                if (k == 0) before = run.Placement.Readings_Tried();
                if (k == 8) tried.push_back(run.Placement.Readings_Tried() - before);
                const std::uint32_t from = k % 2 ? 10 : 1700;
                for (std::uint32_t place = from; place < from + 3; ++place)
                    run.Push(still ? Still_Block(frame, place) : Block(frame, place));
            }
            runs.emplace_back(first, run.Placement.Pushed());
        }
        run.Frame(6, 0, Pal_Places, still);
        run.Finish();
        ASSERT_EQ(tried.size(), 5u);
        EXPECT_LT(tried.back(), tried.front());
        for (const auto& [first, end] : runs)
            for (std::uint64_t record = first; record < end; ++record)
                ASSERT_EQ(run.Kinds[record], DvDif_Decision::Kind::None) << record;
        EXPECT_EQ(Stretches(run), After_Whole_Frames(7, {}));
        EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1, 2, 3, 4, 5}));
    }
}

TEST(DvDifPlacement, BytesOfNoFrameAfterTheLastFrameMarkIt) {
    Placement_Run run;
    run.Frame(0);
    run.Frame(1);
    DvDif_Record zeros;
    zeros.Type = DvDif_Record::Kind::Null;
    zeros.Count = 100000;
    run.Push(zeros);
    run.Finish();
    EXPECT_EQ(run.Kinds.back(), DvDif_Decision::Kind::None);
    EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{1}));
}

TEST(DvDifPlacement, NullBlocksInPlaceTakeTheirPlaces) {
    Placement_Run run;
    run.Frame(0);
    run.Frame(1, 0, 1000);
    DvDif_Record nulls;
    nulls.Type = DvDif_Record::Kind::Null;
    nulls.Count = 10;
    run.Push(nulls);
    run.Frame(1, 1010);
    run.Frame(2);
    run.Finish();
    EXPECT_EQ(run.Kinds[1800 + 1000], DvDif_Decision::Kind::Place);
    EXPECT_EQ(run.Places.at(1800 + 1000).Place, 1000u);
    EXPECT_TRUE(run.Marked.empty());
}

// Losses across frame starts, by the records they leave: runs of a tape frame's places, and bytes of no whole block.
struct Loss_Piece {
    std::uint32_t Frame = 0, From = 0, To = 0;
    std::uint32_t Junk_Bytes = 0; // instead: bytes of no whole block
};
struct Loss_Shape {
    const char* Name;
    std::vector<Loss_Piece> Pieces;
    std::vector<std::vector<std::uint32_t>> Stretches; // {frame, first place, places}
    std::set<std::uint64_t> Marked;
};

void PrintTo(const Loss_Shape& shape, std::ostream* out) {
    *out << shape.Name;
}

class DvDifPlacementLosses : public ::testing::TestWithParam<Loss_Shape> {};

TEST_P(DvDifPlacementLosses, EachFrameKeepsItsOwnBlocks) {
    const Loss_Shape& shape = GetParam();
    Placement_Run run;
    for (const Loss_Piece& piece : shape.Pieces) {
        if (piece.Junk_Bytes) {
            DvDif_Record junk;
            junk.Type = DvDif_Record::Kind::Junk;
            junk.Count = piece.Junk_Bytes;
            run.Push(junk);
        } else {
            run.Frame(piece.Frame, piece.From, piece.To);
        }
    }
    run.Finish();
    EXPECT_EQ(Stretches(run), shape.Stretches);
    EXPECT_EQ(run.Marked, shape.Marked);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DvDifPlacementLosses,
    ::testing::Values(
        // Frame 1's last 6 blocks lost to frame 2's block 288, then 23 bytes lost at frame 2's block 427: what is
        // left of that block (57 bytes) and its place lost are one loss, so frame 2's first run is frame 2's, not
        // blocks put in before a frame 2 that lost its places up to 427.
        Loss_Shape{"BytesLostOutOfStepAfterALossAcrossAFrameStart",
                   {{0, 0, 1800}, {1, 0, 1794}, {2, 288, 427}, {0, 0, 0, 57}, {2, 428, 1800}, {3, 0, 1800}},
                   {{0, 0, 1800}, {1, 0, 1794}, {2, 288, 139}, {2, 428, 1372}, {3, 0, 1800}},
                   {2}},
        // A loss out of step from frame 1's block 1260 into frame 2's block 4: what is left of that block is frame
        // 2's, which it marks; frame 1 only lost its last places.
        Loss_Shape{"BytesLostOutOfStepAcrossAFrameStartMarkTheNextFrame",
                   {{0, 0, 1800}, {1, 0, 1260}, {0, 0, 0, 9}, {2, 5, 1800}, {3, 0, 1800}},
                   {{0, 0, 1800}, {1, 0, 1260}, {2, 5, 1795}, {3, 0, 1800}},
                   {2}},
        // Frame 2 keeps its blocks 100-159 and 200-229, frame 3 is lost whole: frame 4's time code, two on from
        // frame 2's, tells that frame 2's runs are a frame of their own (with frame 1's time code before them
        // frame 4's would jump by three with no loss across its start).
        Loss_Shape{"AFrameOfTwoRunsBeforeFramesLostInABurst",
                   {{0, 0, 1800}, {1, 0, 1800}, {2, 100, 160}, {2, 200, 230}, {4, 0, 1800}, {5, 0, 1800}},
                   {{0, 0, 1800}, {1, 0, 1800}, {2, 100, 60}, {2, 200, 30}, {3, 0, 1800}, {4, 0, 1800}},
                   {}},
        // Noise over frame 1's blocks 1-230, in which a search for the grid took two units whose IDs happen to
        // follow one another (places 1510-1511): they are bytes of the same noise, not a run of frame 1 that would
        // make its own blocks from place 231 on a frame of their own.
        Loss_Shape{"NoiseOverBlocksWithTwoUnitsInOrderInIt",
                   {{0, 0, 1800}, {1, 0, 1}, {0, 0, 0, 13831}, {9, 1510, 1512}, {0, 0, 0, 4409}, {1, 231, 1800},
                    {2, 0, 1800}},
                   {{0, 0, 1800}, {1, 0, 1}, {1, 231, 1569}, {2, 0, 1800}},
                   {1}},
        // 127 bytes lost from frame 1's block 1678, then its blocks 1680-1681, 121 bytes put in, and its blocks
        // from 1682 on: the two blocks between are frame 1's own (the run after the bytes goes on from them).
        Loss_Shape{"BlocksBetweenBytesLostAndBytesPutInAreTheFramesOwn",
                   {{0, 0, 1800}, {1, 0, 1678}, {0, 0, 0, 33}, {1, 1680, 1682}, {0, 0, 0, 121}, {1, 1682, 1800},
                    {2, 0, 1800}},
                   {{0, 0, 1800}, {1, 0, 1678}, {1, 1680, 2}, {1, 1682, 118}, {2, 0, 1800}},
                   {1}},
        // 17 bytes lost from frame 1's block 856 (its last 63 are left), its blocks 857-859, then 42 blocks lost:
        // what is left of a block is no noise, so the three blocks after it are frame 1's own, between two losses.
        Loss_Shape{"BlocksBetweenTwoLossesOutOfStepAreTheFramesOwn",
                   {{0, 0, 1800}, {1, 0, 856}, {0, 0, 0, 63}, {1, 857, 860}, {1, 902, 1800}, {2, 0, 1800}},
                   {{0, 0, 1800}, {1, 0, 856}, {1, 857, 3}, {1, 902, 898}, {2, 0, 1800}},
                   {1}},
        // Frame 1 lost its first 30 places with frame 0's last ones, and its last 100 with frame 2's first 24;
        // frame 2's packet at 24 comes next, then frame 2 from 144. As frame 1's places 24-29 delivered late it
        // costs as many events and blocks as in its own frame, in the order it came: there it is.
        Loss_Shape{"TheNextFramesFirstPacketAfterALossAcrossItsStartIsItsOwn",
                   {{0, 0, 1740}, {1, 30, 1700}, {2, 24, 30}, {2, 144, 1800}, {3, 0, 1800}},
                   {{0, 0, 1740}, {1, 30, 1670}, {2, 24, 6}, {2, 144, 1656}, {3, 0, 1800}},
                   {}},
        // Frame 1 keeps short runs between losses, frame 2 is lost whole, frame 3 keeps its first 24 blocks and
        // then its places from 78. Frame 3's first run, read as frame 3's, pays at once for frame 1's places lost
        // and the frame its time code skips; the many readings that leave frame 1 open cost less until frame 3's
        // next run comes, and must not crowd it out.
        Loss_Shape{"AFramesFirstRunAfterAFrameOfShortRunsAndAFrameLostWhole",
                   {{0, 0, 1800}, {1, 0, 600}, {1, 660, 678}, {1, 786, 816}, {1, 846, 882}, {1, 888, 894},
                    {1, 936, 954}, {1, 1002, 1032}, {1, 1080, 1086}, {1, 1206, 1254}, {3, 0, 24}, {3, 78, 1800},
                    {4, 0, 1800}},
                   {{0, 0, 1800}, {1, 0, 600}, {1, 660, 18}, {1, 786, 30}, {1, 846, 36}, {1, 888, 6}, {1, 936, 18},
                    {1, 1002, 30}, {1, 1080, 6}, {1, 1206, 48}, {2, 0, 24}, {2, 78, 1722}, {3, 0, 1800}},
                   {}},
        // Two channels: frame 1 loses its last 72 places and frames 2-5 whole; frame 6 keeps runs between losses
        // from its first place. Read as frame 6's from its first run, the runs pay at once for the four frames its
        // time code skips; taken for bytes of no frame, or for a frame of no time code of their own, they leave that
        // to come: the reading that opens frame 6 at its first run must stay weighed until its next time code.
        Loss_Shape{"AFrameAfterFramesLostWholeKeepsItsFirstRun",
                   {{0, 0, 3600}, {1, 0, 3528}, {6, 0, 96}, {6, 156, 168}, {6, 186, 234}, {6, 240, 246},
                    {6, 294, 420}, {6, 462, 3600}, {7, 0, 3600}},
                   {{0, 0, 3600}, {1, 0, 3528}, {2, 0, 96}, {2, 156, 12}, {2, 186, 48}, {2, 240, 6}, {2, 294, 126},
                    {2, 462, 3138}, {3, 0, 3600}},
                   {}},
        // Four channels: frame 1 keeps short runs between losses, frame 2 is lost whole, frame 3 keeps its first
        // 30 blocks (its time code) and then short runs between losses before its next time code. Readings that
        // leave frame 1 open, each way of taking its short runs, cost less until that time code comes; the reading
        // that opens frame 3 at its first block must stay among the readings kept.
        Loss_Shape{"AFrameStartAfterAFrameOfShortRunsThenShortRunsOfItsOwn",
                   {{0, 0, 7200}, {1, 0, 1926}, {1, 1968, 2028}, {1, 2040, 2046}, {1, 2118, 2130}, {1, 2190, 2214},
                    {1, 2250, 2310}, {1, 2316, 2328}, {1, 2334, 2340}, {3, 0, 30}, {3, 108, 114}, {3, 258, 276},
                    {3, 330, 414}, {3, 534, 7200}, {4, 0, 7200}},
                   {{0, 0, 7200}, {1, 0, 1926}, {1, 1968, 60}, {1, 2040, 6}, {1, 2118, 12}, {1, 2190, 24},
                    {1, 2250, 60}, {1, 2316, 12}, {1, 2334, 6}, {2, 0, 30}, {2, 108, 6}, {2, 258, 18}, {2, 330, 84},
                    {2, 534, 6666}, {3, 0, 7200}},
                   {}}),
    [](const ::testing::TestParamInfo<Loss_Shape>& info) { return std::string(info.param.Name); });

TEST(DvDifPlacement, RunsLikeTheFrameBeforesAfterLossesInsideAFrameAreItsOwn) {
    // Bars and a steady tone: every block but the subcode's is the same in each frame. Frame 2 loses packets in
    // its second half: the runs between the losses, equal to frame 1's blocks at their places, are frame 2's own
    // (a loss before each), not frame 1's blocks delivered again with one loss around them all.
    Placement_Run run;
    const auto frame = [&](std::uint32_t number, std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t place = from; place < to; ++place)
            run.Push(Bars_Block(number, place));
    };
    frame(0, 0, 1800);
    frame(1, 0, 1800);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> kept = {
        {0, 864}, {876, 900}, {918, 936}, {1026, 1050}, {1182, 1188}, {1230, 1284}, {1632, 1650}, {1674, 1800}};
    for (const auto& [from, to] : kept)
        frame(2, from, to);
    frame(3, 0, 1800);
    run.Finish();
    std::vector<std::vector<std::uint32_t>> expected = {{0, 0, 1800}, {1, 0, 1800}};
    for (const auto& [from, to] : kept)
        expected.push_back({2, from, to - from});
    expected.push_back({3, 0, 1800});
    EXPECT_EQ(Stretches(run), expected);
    EXPECT_TRUE(run.Marked.empty());
}

TEST(DvDifPlacement, AFrameOpenedAfterALossAcrossItsStartKeepsItsShortRunsLikeTheFrameBefores) {
    // Bars and a steady tone again, a tape through a dropout model: frames 1-3 keep short runs between losses, a
    // loss takes frame 3's last 90 blocks and frame 4's first 36, then frame 4 keeps four short runs before the
    // rest of it from block 576 (its first time code at 601). Readings that keep frame 3 open and take frame 4's
    // short runs, equal to frame 3's blocks at their places, for copies of them cost fewer blocks until frame 4's
    // time code comes; they differ only in where frame 3 began and in how they take its short runs, and must not
    // crowd out the reading that opens frame 4 at block 36 (one loss across the start, one loss before each run).
    const std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> kept = {
        {{0, 1800}},
        {{0, 1296}, {1392, 1398}, {1404, 1410}, {1476, 1530}, {1656, 1668}, {1728, 1800}},
        {{0, 1254}, {1392, 1404}, {1476, 1518}, {1566, 1590}, {1596, 1626}, {1680, 1698}},
        {{18, 84}, {108, 126}, {192, 228}, {342, 402}, {408, 432}, {462, 468}, {552, 576}, {636, 642}, {708, 780},
         {846, 960}, {1050, 1068}, {1092, 1158}, {1266, 1302}, {1446, 1506}, {1572, 1644}, {1680, 1710}},
        {{36, 84}, {180, 192}, {258, 264}, {360, 366}, {456, 462}, {576, 1800}},
        {{0, 1800}}};
    Placement_Run run;
    std::vector<std::vector<std::uint32_t>> expected;
    for (std::uint32_t frame = 0; frame < kept.size(); ++frame)
        for (const auto& [from, to] : kept[frame]) {
            for (std::uint32_t place = from; place < to; ++place)
                run.Push(Bars_Block(frame, place));
            expected.push_back({frame, from, to - from});
        }
    run.Finish();
    EXPECT_EQ(Stretches(run), expected);
    EXPECT_EQ(run.Marked, (std::set<std::uint64_t>{}));
}

TEST(DvDifPlacement, WorkAndUndecidedRecordsStayBoundedWhateverTheOrder) {
    // Packets of three frames in a random order, then intact frames: every record is decided, and the records left
    // undecided at once never pass the window's cap.
    Placement_Run run;
    std::mt19937 random(7);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> packets;
    for (std::uint32_t frame = 0; frame < 3; ++frame)
        for (std::uint32_t packet = 0; packet < Pal_Places / 6; ++packet)
            packets.emplace_back(frame, packet);
    std::shuffle(packets.begin(), packets.end(), random);
    std::uint64_t most_undecided = 0;
    for (const auto& [frame, packet] : packets) {
        run.Frame(frame, packet * 6, packet * 6 + 6);
        most_undecided = std::max(most_undecided, run.Placement.Pushed() - run.Placement.First_Undecided());
    }
    for (std::uint32_t frame = 3; frame < 6; ++frame)
        run.Frame(frame);
    run.Finish();
    EXPECT_LE(most_undecided, DvDif_Placement::Record_Limit + 6);
    EXPECT_EQ(run.Kinds.size(), run.Placement.Pushed());
    // The intact frames after the shuffle are their own, whatever came before them.
    EXPECT_EQ(run.Places.at(run.Placement.Pushed() - 1).Place, 1799u);
}

// A frame whose packets all come, out of order, each at places none filled: taken whole (its records kept aside, then
// committed as the search commits the reading that fills the frame with them), with exactly the search's decisions;
// the search is not run for its records. Frames 2 and 3 in the order given (frame 2 after a whole frame in order,
// frame 3 after a frame taken whole), then a frame in order or the end of the bytes, against the same records with
// every one weighed by the search.
TEST(DvDifPlacement, AFrameOfPacketsOutOfOrderIsTakenWholeWithTheSearchsDecisions) {
    constexpr std::uint32_t Packets = Pal_Places / 6;
    struct Case {
        const char* What;
        std::vector<std::uint32_t> Order; // a frame's packets in delivery order
    };
    std::vector<Case> cases{{"every pair swapped", {}}, {"reversed", {}}, {"neighbour pairs swapped", {}},
                            {"two packets 20 apart swapped", {}}, {"a packet late by ten", {}}};
    for (std::uint32_t packet = 0; packet < Packets; ++packet) {
        cases[0].Order.push_back(packet ^ 1);
        cases[1].Order.push_back(Packets - 1 - packet);
        cases[2].Order.push_back(packet >= 50 && packet < 56 ? packet ^ 1 : packet);
        cases[3].Order.push_back(packet == 40 ? 60 : packet == 60 ? 40 : packet);
        if (packet != 160) cases[4].Order.push_back(packet);
        if (packet == 170) cases[4].Order.push_back(160);
    }
    for (const bool ends : {false, true}) {
        for (const bool still : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.What) + (still ? ", still" : ", moving") + (ends ? ", the bytes end" : ""));
                std::uint64_t tried = 0;
                const auto run_with = [&](bool whole, Placement_Run& run) {
                    run.Placement.Take_Frames_Whole(whole);
                    run.Frame(0);
                    run.Frame(1);
                    const std::uint64_t before = run.Placement.Readings_Tried();
                    for (std::uint32_t frame = 2; frame < 4; ++frame)
                        for (const std::uint32_t packet : c.Order)
                            run.Frame(frame, packet * 6, packet * 6 + 6, still);
                    if (!ends) run.Frame(4);
                    run.Finish();
                    tried = run.Placement.Readings_Tried() - before;
                };
                Placement_Run searched;
                run_with(false, searched);
                for (const bool in_runs : {false, true}) {
                    SCOPED_TRACE(in_runs ? "pushed in runs" : "pushed one by one");
                    Placement_Run whole;
                    whole.In_Runs = in_runs;
                    run_with(true, whole);
                    EXPECT_EQ(tried, 0u);
                    Expect_Placed_As(whole, whole.Truth);
                    EXPECT_EQ(whole.Kinds, searched.Kinds);
                    EXPECT_EQ(Stretches(whole), Stretches(searched));
                    EXPECT_EQ(whole.Marked, searched.Marked);
                    EXPECT_EQ(whole.Marked, (std::set<std::uint64_t>{2, 3}));
                }
            }
        }
    }
}

// The stream's first frame, its packets out of order from its first record on (no frame committed before it, its
// start free): taken whole where its packets are such a frame, with exactly the search's decisions, the search not
// run for any of its records; otherwise given back, each record weighed by the search. Against the same records with
// every one weighed by the search, intact frames after it.
TEST(DvDifPlacement, TheStreamsFirstFrameOfPacketsOutOfOrderIsTakenWholeWithTheSearchsDecisions) {
    constexpr std::uint32_t Packets = Pal_Places / 6;
    struct Case {
        const char* What;
        std::vector<std::uint32_t> Order; // frame 0's packets in delivery order
        bool Whole;                       // taken whole
        unsigned Channels = 0;            // named after its second packet (its VAUX blocks), where not 0
    };
    std::vector<Case> cases{{"every pair swapped", {}, true},
                            {"reversed", {}, true},
                            {"its last packet first, the rest in order (a frame begun before the bytes)", {}, false},
                            {"neighbour pairs swapped, then in order", {}, false},
                            {"reversed, a packet lost", {}, false},
                            {"reversed, a packet delivered twice", {}, false},
                            {"every pair swapped, its one channel named", {}, true, 1},
                            {"every pair swapped, two channels named", {}, false, 2}};
    for (std::uint32_t packet = 0; packet < Packets; ++packet) {
        cases[0].Order.push_back(packet ^ 1);
        cases[1].Order.push_back(Packets - 1 - packet);
        cases[2].Order.push_back(packet ? packet - 1 : Packets - 1);
        cases[3].Order.push_back(packet < 6 ? packet ^ 1 : packet);
        if (packet != 120) cases[4].Order.push_back(Packets - 1 - packet);
        cases[5].Order.push_back(Packets - 1 - packet);
        if (packet == 120) cases[5].Order.push_back(Packets - 1 - 110);
        cases[6].Order.push_back(packet ^ 1);
        cases[7].Order.push_back(packet ^ 1);
    }
    for (const bool still : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (still ? ", still" : ", moving"));
            std::uint64_t tried = 0;
            const auto run_with = [&](bool whole, Placement_Run& run) {
                run.Placement.Take_Frames_Whole(whole);
                for (std::size_t k = 0; k < c.Order.size(); ++k) {
                    run.Frame(0, c.Order[k] * 6, c.Order[k] * 6 + 6, still);
                    if (k == 1 && c.Channels) run.Placement.Configure(12, false, c.Channels);
                }
                run.Frame(1, 0, Pal_Places, still);
                run.Frame(2, 0, Pal_Places, still);
                run.Finish();
                tried = run.Placement.Readings_Tried();
            };
            Placement_Run whole, searched;
            run_with(false, searched);
            run_with(true, whole);
            EXPECT_EQ(whole.Kinds, searched.Kinds);
            EXPECT_EQ(Stretches(whole), Stretches(searched));
            EXPECT_EQ(whole.Marked, searched.Marked);
            EXPECT_EQ(whole.Kinds.size(), whole.Placement.Pushed());
            if (c.Whole) {
                EXPECT_EQ(tried, 0u);
                Expect_Placed_As(whole, whole.Truth);
                EXPECT_EQ(whole.Marked, (std::set<std::uint64_t>{0}));
            } else {
                EXPECT_GT(tried, 0u);
            }
        }
    }
}

// Records kept aside that turn out to be no such frame are given back: pushed again as they came, so every decision
// is the search's (a packet delivered twice, one lost, a time code that skips frames, bytes of no block, another
// system's block announced, the end of the bytes, another frame's packets put in ahead of the places the frame's
// run in order reaches, runs of ten packets swapped in pairs, a second time code half way). Compared with the same
// records, every one weighed by the search; pushed one by one, and as the reader pushes them.
TEST(DvDifPlacement, RecordsKeptForAFrameTakenWholeAreGivenBackAsTheyCame) {
    constexpr std::uint32_t Packets = Pal_Places / 6;
    constexpr std::uint32_t Junk = Packets, Earlier = Packets + 1; // Earlier + k: frame 0's packet k
    struct Case {
        const char* What;
        std::vector<std::uint32_t> Order; // frame 2's packets in delivery order
        std::uint32_t Frame_Shown = 2;    // the time code frame 2's subcode blocks give
        bool Hold = false;                // another system's block announced after packet 100
        bool Ends = false;                // the bytes end after packet 100
        bool Still = false;
        std::uint32_t Later_Shown = 0; // the time code from packet 150 on, where not 0
    };
    std::vector<Case> cases{{"a packet delivered twice", {}},
                            {"a packet lost", {}},
                            {"frames lost before it", {}, 5},
                            {"bytes of no block", {}},
                            {"another system announced", {}, 2, true},
                            {"the end of the bytes", {}, 2, false, true},
                            {"an earlier frame's packets put in ahead", {}, 2, false, false, true},
                            {"runs of ten packets swapped", {}},
                            {"a second time code", {}, 2, false, false, false, 7}};
    for (std::uint32_t packet = 0; packet < Packets; ++packet) {
        for (const std::size_t k : {0, 1, 2, 3, 4, 5, 8})
            if (k != 1 || packet != 101) cases[k].Order.push_back(packet ^ 1);
        if (packet == 100) {
            cases[0].Order.push_back(98);
            cases[3].Order.push_back(Junk);
        }
        if (packet == 150)
            for (const std::uint32_t earlier : {259u, 260u, 261u})
                cases[6].Order.push_back(Earlier + earlier);
        cases[6].Order.push_back(packet);
        cases[7].Order.push_back((packet / 10 ^ 1) * 10 + packet % 10);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const auto run_with = [&](bool whole, Placement_Run& run) {
            run.Placement.Take_Frames_Whole(whole);
            run.Frame(0, 0, Pal_Places, c.Still);
            run.Frame(1, 0, Pal_Places, c.Still);
            for (const std::uint32_t packet : c.Order) {
                if (packet == Junk) {
                    DvDif_Record junk;
                    junk.Type = DvDif_Record::Kind::Junk;
                    junk.Count = 37;
                    run.Push(junk);
                    continue;
                }
                const std::uint32_t frame = packet > Junk ? 0 : 2;
                const std::uint32_t first = (packet > Junk ? packet - Earlier : packet) * 6;
                for (std::uint32_t place = first; place < first + 6; ++place) {
                    DvDif_Record record = c.Still ? Still_Block(frame, place) : Block(frame, place);
                    if (frame == 2 && record.Timecode != orbicle::DvDif_No_Timecode)
                        record.Timecode = 0x1000 + (c.Later_Shown && packet >= 150 ? c.Later_Shown : c.Frame_Shown);
                    run.Push(record);
                }
                if (packet == 100 && c.Hold) run.Placement.Hold(run.Placement.Pushed());
                if (packet == 100 && c.Ends) {
                    run.Finish();
                    return;
                }
            }
            run.Frame(3, 0, Pal_Places, c.Still);
            run.Finish();
        };
        Placement_Run searched;
        run_with(false, searched);
        for (const bool in_runs : {false, true}) {
            SCOPED_TRACE(in_runs ? "pushed in runs" : "pushed one by one");
            Placement_Run whole;
            whole.In_Runs = in_runs;
            run_with(true, whole);
            EXPECT_EQ(whole.Kinds, searched.Kinds);
            EXPECT_EQ(Stretches(whole), Stretches(searched));
            EXPECT_EQ(whole.Marked, searched.Marked);
            EXPECT_EQ(whole.Kinds.size(), whole.Placement.Pushed());
        }
    }
}

TEST(DvDifPlacement, TheSearchWeighsEachPacketOutOfOrderABoundedNumberOfTimes) {
    // Each packet out of its place in order is a fragment of its own: however long the stream, the search tries at
    // most the cap on readings times the actions open to a fragment (a fill, a copy, a new frame, bytes of no
    // frame, the next frame's early packets) and carries each reading over its commit once (twice that leaves room
    // for the commits that replay their readings); every record is decided and the window never passes its cap.
    constexpr std::uint32_t Frames = 24, Packets = Pal_Places / 6;
    struct Order {
        const char* Name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Packets; // (frame, packet) in delivery order
    };
    std::vector<Order> orders{{"every pair swapped", {}}, {"reversed", {}}, {"two frames interleaved", {}}};
    for (std::uint32_t frame = 0; frame < Frames; ++frame)
        for (std::uint32_t packet = 0; packet < Packets; ++packet) {
            orders[0].Packets.emplace_back(frame, packet ^ 1);
            orders[1].Packets.emplace_back(frame, Packets - 1 - packet);
        }
    for (std::uint32_t frame = 0; frame < Frames; frame += 2)
        for (std::uint32_t packet = 0; packet < Packets; ++packet) {
            orders[2].Packets.emplace_back(frame, packet);
            orders[2].Packets.emplace_back(frame + 1, packet);
        }
    for (const Order& order : orders) {
        Placement_Run run;
        std::uint64_t most_undecided = 0;
        for (const auto& [frame, packet] : order.Packets) {
            run.Frame(frame, packet * 6, packet * 6 + 6);
            most_undecided = std::max(most_undecided, run.Placement.Pushed() - run.Placement.First_Undecided());
        }
        run.Finish();
        EXPECT_EQ(run.Kinds.size(), run.Placement.Pushed()) << order.Name;
        EXPECT_LE(most_undecided, DvDif_Placement::Record_Limit + 6) << order.Name;
        constexpr std::uint64_t Actions = 5;
        const std::uint64_t per_packet = 2 * ((Actions + 1) * DvDif_Placement::Reading_Limit + 1);
        EXPECT_LE(run.Placement.Readings_Tried(), per_packet * order.Packets.size()) << order.Name;
    }
}

// The queue that holds the window's and the reader's undecided records: a ring whose front is let go of, which grows
// while it wraps and takes a record into its middle (one split across a frame's end). Random operations from a fixed
// seed, against a deque as the model.
TEST(DvDifFrontQueue, KeepsStreamOrderAcrossWrapsGrowthAndInsertions) {
    orbicle::DvDif_Front_Queue<std::uint64_t> queue;
    std::deque<std::uint64_t> model;
    std::mt19937 random(61834);
    std::uint64_t next = 0;
    for (int step = 0; step < 20000; ++step) {
        const unsigned what = random() % 16;
        if (what < 8) {
            queue.push_back(next);
            model.push_back(next++);
        } else if (what < 11 && !model.empty()) {
            // A few at a time, so that the queue grows while its front moves on (it grows wrapped).
            const std::size_t count = std::min<std::size_t>(random() % 4, model.size());
            queue.erase_front(count);
            model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(count));
        } else if (what == 11 && !model.empty()) {
            const std::size_t index = random() % (model.size() + 1);
            queue.insert(index, next);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(index), next++);
        } else if (what == 12 && !model.empty()) {
            const std::size_t count = model.size() - std::min<std::size_t>(random() % 4, model.size());
            queue.truncate(count);
            model.resize(count);
        } else if (what == 13 && random() % 512 == 0) {
            queue.clear();
            model.clear();
        } else if (what == 14 && !model.empty()) {
            queue.pop_front();
            model.pop_front();
        }
        ASSERT_EQ(queue.size(), model.size()) << "step " << step;
        ASSERT_EQ(queue.empty(), model.empty());
        if (!model.empty()) {
            ASSERT_EQ(queue.front(), model.front()) << "step " << step;
        }
        if (step % 97 == 0) {
            for (std::size_t k = 0; k < model.size(); ++k) {
                ASSERT_EQ(queue[k], model[k]) << "step " << step << ", element " << k;
            }
        }
    }
}

} // namespace
} // namespace dvdif_placement_test
