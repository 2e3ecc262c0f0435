// The DAT tape dump parser on writer dumps: acceptance by the plausibility of the subcode, the stream fields from
// the votes of the main-id codes, time code and date packs, the per-frame event records with their item lists, the
// demux blocks, and bad input.
#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "core/Orbicle_Internal.h"
#include "parsers/shared/DvDif_Events.h"
#include "parsers/audio/dat/File_Dat.h"

#include "support/Dat_Writer.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dat_test {

namespace {

using dat_writer::Frame_Recipe;
using orbicle::File_Dat;
using orbicle::StreamKind;
using Dat_Run = trelvox_test::Container_Run<File_Dat>;

// All bits set marks an event without an item list. A list that is present but empty has length 0,
// so the two cases stay apart.
constexpr std::uint64_t No_Value_Test = ~std::uint64_t{0};

// Frame recipes of a 48 kHz stereo 16-bit dump (codes 0) and of a 44.1 kHz one.
Frame_Recipe Recipe_48k() {
    return Frame_Recipe{};
}
Frame_Recipe Recipe_44k() {
    Frame_Recipe recipe;
    recipe.Sampling = 1;
    return recipe;
}

// The frames of the recipes, one after the other, with consecutive frame k of each recipe.
std::string Dump(const std::vector<Frame_Recipe>& recipes) {
    std::string out;
    for (const Frame_Recipe& recipe : recipes)
        out += dat_writer::Frame(recipe);
    return out;
}

// Feeds the frames one by one; answers the 1-based number of the frame after which the parser accepted (0: never).
std::uint64_t Accepted_At(const std::string& dump) {
    Dat_Run run;
    // The total size is announced first, as the parser can then tell a dump that ends inside a
    // frame.
    run.Parser.Open_Input(dump.size());
    std::uint64_t at = 0;
    // The loop also ends when the parser finishes early, so a dump that is given up before
    // acceptance gives 0.
    for (std::uint64_t k = 0; k * File_Dat::Frame_Size < dump.size() && !run.Parser.Is_Finished(); ++k) {
        // The last piece may be shorter than a frame, which keeps the read inside the dump.
        const std::uint64_t size =
            std::min<std::uint64_t>(File_Dat::Frame_Size, dump.size() - k * File_Dat::Frame_Size);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(dump.data()) + k * File_Dat::Frame_Size, size);
        if (at == 0 && run.Parser.Is_Accepted()) at = k + 1;
    }
    return at;
}

TEST(Dat, AcceptanceCountsPlausibleFrames) {
    Frame_Recipe problem = Recipe_48k();
    problem.Format = 1;
    std::vector<Frame_Recipe> clean_40(40, Recipe_48k());
    std::vector<Frame_Recipe> problems_40(40, problem);

    // Program number 0x009 then 0x010 is no binary increment: one problem frame, and acceptance one frame later.
    std::vector<Frame_Recipe> program_jump;
    // Nine frames count up correctly from 1 to 9, so only the step to the tenth frame is
    // implausible.
    for (std::uint16_t k = 1; k <= 9; ++k) {
        Frame_Recipe recipe = Recipe_48k();
        recipe.Program_Number = k;
        program_jump.push_back(recipe);
    }
    Frame_Recipe tenth = Recipe_48k();
    tenth.Program_Number = 0x010;
    // resize fills the dump up to 40 frames with copies of the tenth. The number then stays at
    // 0x010, which causes no further problem.
    program_jump.resize(40, tenth);
    std::vector<Frame_Recipe> pack_count = clean_40;
    pack_count[3].Pack_Count = 8;

    struct Case {
        const char* Name;
        std::vector<Frame_Recipe> Frames;
        std::uint64_t Expected;
    };
    // Clean frames are accepted at the 32nd. One implausible frame delays this by exactly one
    // frame, wherever it lies (the tenth or the fourth here), and 40 implausible ones do not lead
    // to acceptance.
    const Case cases[] = {{"clean", clean_40, 32},
                          {"program number not incremented", program_jump, 33},
                          {"numpacks 8", pack_count, 33},
                          {"problem frames", problems_40, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Accepted_At(Dump(c.Frames)), c.Expected) << c.Name;
}

TEST(Dat, ThirtyOneFramesAreAcceptedOnlyThroughATruncatedLastFrame) {
    // One frame less than the 32 that acceptance needs, so the result depends only on what follows
    // these frames.
    const std::string whole = dat_writer::Frames(Recipe_48k(), 31);
    {
        Dat_Run run;
        run.Run(whole);
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
    {
        Dat_Run run;
        // The first 1000 bytes of a 32nd frame are added. The parser accepts at this incomplete
        // frame and then reports the dump as truncated.
        run.Run(whole + dat_writer::Frame(Recipe_48k()).substr(0, 1000));
        ASSERT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "DAT");
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
        EXPECT_NE(run.All_Fields().find("DAT GeneralCompliance: File size is less than expected size"),
                  std::string::npos)
            << run.All_Fields();
    }
    {
        // A file of one byte ends with the message, not accepted.
        Dat_Run run;
        run.Run(std::string(1, '\0'));
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
}

TEST(Dat, AudioFieldsFollowTheVotes) {
    struct Case {
        Frame_Recipe Recipe;
        const char* Rate;
        const char* Bit_Rate;
        const char* Size;
    };
    // 48000 * 2 channels * 16 bits = 1536000 bits per second, and a frame of 30 ms holds 5760
    // audio bytes, so 100 frames make 576000. At 44100 Hz it is 1411200 bits per second, 5292
    // bytes a frame and 529200 in all.
    const Case cases[] = {{Recipe_48k(), "48000", "1536000", "576000"}, {Recipe_44k(), "44100", "1411200", "529200"}};
    for (const Case& c : cases) {
        Dat_Run run;
        run.Run(dat_writer::Frames(c.Recipe, 100));
        const std::pair<const char*, const char*> expected[] = {
            {"Format", "PCM"},       {"SamplingRate", c.Rate},
            {"Channel(s)", "2"},     {"BitDepth", "16"},
            {"FrameRate", "33.333"}, {"BitRate", c.Bit_Rate},
            {"StreamSize", c.Size},  {"Format_Settings_Emphasis", "off"}};
        for (const auto& [name, value] : expected)
            EXPECT_EQ(run.Field(StreamKind::Audio, name), value) << name << '\n' << run.All_Fields();
    }
}

TEST(Dat, VotesWithoutAClearWinnerFillNothing) {
    // The votes are counted at acceptance (frame 32): emphasis 1 in the first 16 frames and 0 in the next 16 are
    // equal votes; 10 and 22, a minority above a quarter.
    for (const std::size_t minority : {16u, 10u}) {
        Frame_Recipe other = Recipe_48k();
        other.Emphasis = 1;
        // The minority comes first and resize adds default frames up to 40. The eight frames after
        // the 32nd come too late to change the vote.
        std::vector<Frame_Recipe> frames(minority, other);
        frames.resize(40, Recipe_48k());
        Dat_Run run;
        run.Run(Dump(frames));
        ASSERT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format_Settings_Emphasis"), "") << minority;
    }
    // All frames agree on this code, so there is a clear winner. It has no sampling rate to show,
    // and the field gives the code itself as "Value3".
    Frame_Recipe code_3 = Recipe_48k();
    code_3.Sampling = 3;
    Dat_Run run;
    run.Run(dat_writer::Frames(code_3, 40));
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "Value3");
}

TEST(Dat, TimeCodeAndDatePacks) {
    std::vector<Frame_Recipe> frames;
    for (std::uint8_t k = 0; k < 40; ++k) {
        Frame_Recipe recipe = Recipe_48k();
        dat_writer::Time_Code tc;
        tc.Hours = 1;
        // The frame count runs from 0 to 32, as a second has about 33 frames of 30 ms. Frame 39 is
        // thus second 1, frame 6, the last time code expected below.
        tc.Seconds = static_cast<std::uint8_t>(k / 33);
        tc.Frames = static_cast<std::uint8_t>(k % 33);
        // The two packs sit in different slots of the frame, so the parser has to go by the kind
        // of a pack and not by its place.
        recipe.Packs[1] = dat_writer::Time_Code_Pack(2, tc);
        recipe.Packs[4] = dat_writer::Date_Pack(95, 7, 14, 10, 30, 0);
        frames.push_back(recipe);
    }
    Dat_Run run;
    run.Run(Dump(frames));
    // The time codes of all 40 frames make one stream with a first and a last value, not a stream
    // for each pack.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u) << run.All_Fields();
    const std::pair<const char*, const char*> expected[] = {
        {"Type", "Time code"},
        {"Format", "SMPTE TC"},
        {"MuxingMode", "Absolute Time"},
        {"TimeCode_FirstFrame", "01:00:00:00"},
        {"TimeCode_LastFrame", "01:00:01:06"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.Field(StreamKind::Other, name), value) << name << '\n' << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::General, "Recorded_Date"), "1995-07-14 10:30:00");
}

// ---------------------------------------------------------------------------------------------------------------
// Events

struct Dat_Event {
    // A copy of one event taken during the callback, so that the tests can look at it after the
    // parser has moved on or is gone.
    std::uint32_t Code = 0;
    std::uint64_t Size = 0;
    std::vector<std::uint8_t> Record;
    std::vector<std::uint8_t> Items; // the item list's items, without the length
    std::uint64_t Items_Length = No_Value_Test;
};

struct Event_Recorder {
    std::vector<Dat_Event> Events;
    std::vector<std::vector<std::uint8_t>> Demux;

    // A plain static function, as the callback interface takes no object. The handle carries the
    // recorder's address as an integer and is turned back into a reference here.
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto& self = *reinterpret_cast<Event_Recorder*>(handle);
        std::uint32_t code = 0;
        // The code is in the first four bytes. memcpy is used because the record is a byte pointer
        // without a promised alignment.
        std::memcpy(&code, record, sizeof code);
        // Demux records are told by their size first and then by the low 24 bits of the code. A
        // record of this size with another code is dropped.
        if (size == sizeof(orbicle::Demux_Event_Record)) {
            orbicle::Demux_Event_Record demux;
            std::memcpy(&demux, record, sizeof demux);
            if ((demux.Header.Code & 0xFFFFFF) == (orbicle::Event_Code_Demux & 0xFFFFFF))
                self.Demux.emplace_back(demux.Data, demux.Data + demux.Data_Size);
            return;
        }
        // Zero means that the event is not one of the two recorded kinds. Neither of them can have
        // its list at offset 0, where the code is.
        std::size_t list_offset = 0;
        if (code == orbicle::Event_Code_DvDif_Stream_Info) list_offset = orbicle::DvDif_Stream_Info_Block_Offset;
        if (code == orbicle::Event_Code_DvDif_Frame_Counts) list_offset = orbicle::DvDif_Frame_Counts_Block_Offset;
        if (list_offset == 0) return;
        Dat_Event event;
        event.Code = code;
        event.Size = size;
        event.Record.assign(record, record + size);
        const std::uint8_t* list = nullptr;
        // The record holds a pointer to the list and not the list itself, so the items have to be
        // copied now. The list begins with its length in eight bytes and the items follow.
        std::memcpy(&list, record + list_offset, sizeof list);
        if (list) {
            std::memcpy(&event.Items_Length, list, 8);
            event.Items.assign(list + 8, list + 8 + event.Items_Length);
        }
        self.Events.push_back(std::move(event));
    }

    // Reads a value at a byte offset through memcpy, which works for any alignment. The offset
    // plus the size of T must lie inside the record, as this is not checked.
    template <typename T> static T At(const Dat_Event& event, std::size_t offset) {
        T value;
        std::memcpy(&value, event.Record.data() + offset, sizeof value);
        return value;
    }
};

struct Recorded_Run {
    // The callback must be registered before the run, or the first events would be lost. The
    // parser keeps the recorder's address, so this object must stay in place while it runs.
    explicit Recorded_Run(const std::string& dump) {
        trelvox_test::Register_Event_Callback(run.Config, &Event_Recorder::Receive, &recorder);
        run.Parser.Demux_Option = 1;
        run.Run(dump);
    }
    Event_Recorder recorder;
    Dat_Run run;
};

std::uint32_t Word_Of_Item(const Dat_Event& event, std::size_t item) {
    std::uint32_t word = 0;
    // A time code item is 11 bytes: a length byte of 9, a type byte and 9 bytes of content, which
    // begin with this word. Counting in steps of 11 is right only if all the items before it are
    // time codes.
    std::memcpy(&word, event.Items.data() + item * 11 + 2, 4);
    return word;
}

TEST(Dat, EveryUsableFrameSendsTwoRecords) {
    std::vector<Frame_Recipe> frames(40, Recipe_48k());
    // Three single frames differ from the rest, so each check below shows that a value belongs to
    // its own frame and does not spill into the next one.
    frames[5].Interpolation = 0xC0;
    frames[6].Interpolation = 0x40;
    frames[7] = Recipe_44k();
    Recorded_Run r(Dump(frames));
    const std::vector<Dat_Event>& events = r.recorder.Events;
    ASSERT_EQ(events.size(), 80u);
    // Each frame sends its stream record first and its counts record second, so frame k has events
    // 2k and 2k + 1.
    for (std::size_t k = 0; k < 40; ++k) {
        const Dat_Event& info = events[2 * k];
        const Dat_Event& counts = events[2 * k + 1];
        ASSERT_EQ(info.Code, orbicle::Event_Code_DvDif_Stream_Info);
        ASSERT_EQ(info.Size, 376u);
        ASSERT_EQ(counts.Code, orbicle::Event_Code_DvDif_Frame_Counts);
        ASSERT_EQ(counts.Size, 416u);
        for (const Dat_Event* event : {&info, &counts}) {
            EXPECT_EQ(Event_Recorder::At<std::uint64_t>(*event, offsetof(orbicle::Event_Record_Header, Frame_Number)),
                      k);
            EXPECT_EQ(Event_Recorder::At<std::uint64_t>(*event, offsetof(orbicle::Event_Record_Header, PTS)),
                      k * 30000000u);
            // 30000000 ns is 30 ms, the length of one frame at 33.333 frames per second. The time
            // stamp of frame k is k times this value.
            EXPECT_EQ(Event_Recorder::At<std::uint64_t>(*event, offsetof(orbicle::Event_Record_Header, Duration)),
                      30000000u);
            EXPECT_EQ(Event_Recorder::At<std::uint64_t>(*event, offsetof(orbicle::Event_Record_Header, Stream_Offset)),
                      k * File_Dat::Frame_Size);
        }
        EXPECT_EQ(Event_Recorder::At<std::uint32_t>(info, 320), 0xFFFFFFFFu);
        // The rate is that of the frame itself. Frame 7 shows 44100 although the vote over the
        // whole dump gives 48000.
        EXPECT_EQ(Event_Recorder::At<std::uint32_t>(info, 344), k == 7 ? 44100u : 48000u);
        EXPECT_EQ(Event_Recorder::At<std::uint32_t>(info, 348), 1u);
        EXPECT_EQ(Event_Recorder::At<std::uint32_t>(info, 352), 2u);
        EXPECT_EQ(Event_Recorder::At<std::uint32_t>(info, 356), 16u);
        // The emphasis (code 0) and the program number (1).
        EXPECT_EQ(info.Items_Length, 7u);
        // Two items, each a content length, a type and the content: 1, 1, 0 is the emphasis, and
        // 2, 2, 1, 0 is program number 1 as a 16-bit value with its low byte first.
        EXPECT_EQ(info.Items, (std::vector<std::uint8_t>{1, 1, 0, 2, 2, 1, 0}));

        EXPECT_EQ(Event_Recorder::At<std::uint32_t>(counts, 312), 0x07FFFF3Fu);
        EXPECT_EQ(Event_Recorder::At<std::uint32_t>(counts, 316), 0x00FFFFFFu);
        // Interpolation 0xC0 in frame 5 shows up in both words, as 0x10 here and 0x30 at offset
        // 404. The value 0x40 of frame 6 changes only the one at 404, to 0x10.
        EXPECT_EQ(Event_Recorder::At<std::uint32_t>(counts, 372), k == 5 ? 0x10u : 0u);
        EXPECT_EQ(Event_Recorder::At<std::uint16_t>(counts, 376), 0xFFFFu);
        EXPECT_EQ(Event_Recorder::At<std::uint32_t>(counts, 404), k == 5 ? 0x30u : k == 6 ? 0x10u : 0u);
        EXPECT_EQ(counts.Items_Length, No_Value_Test); // no time code: no list
    }
    // Demux: the frame's own audio bytes.
    ASSERT_EQ(r.recorder.Demux.size(), 40u);
    // 30 ms at 48000 Hz are 1440 samples of 4 bytes, which is 5760. At 44100 Hz they are 1323
    // samples, or 5292 bytes, so the unused rest of the audio area is not handed on.
    EXPECT_EQ(r.recorder.Demux[0].size(), 5760u);
    EXPECT_EQ(r.recorder.Demux[7].size(), 5292u);
}

TEST(Dat, TimeCodeItemsMarkRepeatedAndJumpingValues) {
    std::vector<Frame_Recipe> frames;
    for (std::uint8_t k = 0; k < 40; ++k) {
        Frame_Recipe recipe = Recipe_48k();
        dat_writer::Time_Code tc;
        tc.Pro = true;
        tc.Rate_Code = 3; // 25 frames per second
        tc.Frames = k;
        // Frame 25 starts second 1 at 25 frames per second. This is a normal carry and must not be
        // marked as a jump.
        if (k >= 25) {
            tc.Seconds = 1;
            tc.Frames = static_cast<std::uint8_t>(k - 25);
        }
        if (k >= 30) tc.Seconds = 2; // a jump of one second
        recipe.Packs[0] = dat_writer::Time_Code_Pack(1, tc);
        frames.push_back(recipe);
    }
    frames[10].Parity_Error[0] = true; // the pack is lost: frame 9's value again
    Recorded_Run r(Dump(frames));
    const std::vector<Dat_Event>& events = r.recorder.Events;
    ASSERT_EQ(events.size(), 80u);
    // The time code is in the second record of a frame, as its first item.
    const auto word = [&](std::size_t frame) { return Word_Of_Item(events[2 * frame + 1], 0); };
    const Dat_Event& first = events[1];
    ASSERT_EQ(first.Items_Length, 11u);
    EXPECT_EQ(first.Items[0], 9u);
    EXPECT_EQ(first.Items[1], orbicle::Dat_Item_Time_Code);
    EXPECT_EQ(first.Items[10], 0u); // program time
    EXPECT_EQ(word(3), 3u);
    // The word has the frames in its low byte and the seconds in the next one, so frame 26 is
    // second 1, frame 1. No flag is set after the carry.
    EXPECT_EQ(word(26), 1u << 8 | 1u);
    EXPECT_EQ(word(10), orbicle::DvDif_Timecode_Repeated | 9u);
    // Only the two flags are compared here. The value is measured against the last one that was
    // read, 9, so the frame after a lost pack counts as a jump although the tape ran on normally.
    EXPECT_EQ(word(11) & (orbicle::DvDif_Timecode_Repeated | orbicle::DvDif_Timecode_Not_Consecutive),
              orbicle::DvDif_Timecode_Not_Consecutive); // 11 after 9
    // Frame 29 has second 1, frame 4, and frame 30 has second 2, frame 5. A value of 1:05 would
    // have been consecutive.
    EXPECT_EQ(word(30), orbicle::DvDif_Timecode_Not_Consecutive | 2u << 8 | 5u);
    // Second 2, frame 6 follows the new value directly, so a jump is marked once and not on the
    // frames after it.
    EXPECT_EQ(word(31), 2u << 8 | 6u);
}

TEST(Dat, RecordsBeforeAcceptanceArriveInOrder) {
    // Records held for the parser until it accepts: all 32 pairs arrive, in frame order, once it does; with fewer
    // frames none arrive.
    Recorded_Run accepted(dat_writer::Frames(Recipe_48k(), 32));
    // Two records for each of the 32 frames. The dump ends with the frame that brings acceptance,
    // so the held records are released without any further data.
    ASSERT_EQ(accepted.recorder.Events.size(), 64u);
    for (std::size_t k = 0; k < 64; ++k)
        EXPECT_EQ(Event_Recorder::At<std::uint64_t>(accepted.recorder.Events[k],
                                                    offsetof(orbicle::Event_Record_Header, Frame_Number)),
                  k / 2);
    // One frame fewer and the parser does not accept, so the records it was holding are dropped
    // and not delivered at the end.
    Recorded_Run not_accepted(dat_writer::Frames(Recipe_48k(), 31));
    EXPECT_TRUE(not_accepted.recorder.Events.empty());
}

TEST(Dat, RegistryFindsADump) {
    trelvox_test::Scratch_Folder folder;
    const std::string dump = dat_writer::Frames(Recipe_48k(), 40);
    const std::string path = folder.Write("tape.dat", std::vector<std::uint8_t>(dump.begin(), dump.end()));
    // No parser is named here: the analysis has to recognise the dump by itself among its
    // registered parsers, from a real file on disk.
    orbicle::Orbicle_Internal analysis;
    vosk::WideString name;
    name.Decode_Utf8(path);
    ASSERT_EQ(analysis.Open_File(name), 1u);
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(), "DAT");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"SamplingRate").Encode_Utf8(), "48000");
}

TEST(Dat, RandomSubcodeNeverOverReads) {
    // Every code value and random subcode: the parser ends without crash, whatever it decides.
    std::uint32_t seed = 12345;
    std::string dump;
    for (int k = 0; k < 64; ++k) {
        std::string frame = dat_writer::Frame(Recipe_48k());
        // Only the bytes after the audio area are replaced, which is where the parser looks for
        // codes and packs.
        for (std::size_t b = dat_writer::Audio_Size; b < frame.size(); ++b) {
            // A linear congruential generator with a fixed start value, so each run sees the same
            // bytes and a failure can be repeated. The unsigned arithmetic wraps at 32 bits by
            // definition.
            seed = seed * 1103515245u + 12345u;
            // Every second frame is left valid, so the parser meets random subcode between good
            // frames and is not simply stopped at the start. The upper half of the seed is used
            // because its low bits repeat quickly.
            if (k % 2) frame[b] = static_cast<char>(seed >> 16);
        }
        dump += frame;
    }
    Dat_Run run;
    // The extra byte leaves an incomplete frame at the end, so the path for a truncated dump is
    // run on this data too.
    run.Run(dump + "x");
    SUCCEED();
}

} // namespace

} // namespace dat_test
