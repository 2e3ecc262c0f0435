#include "Frontend_Frame_Store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frame_store_test {

using trelvox::Error_Text_Arena;
using trelvox::Error_Text_Ref;
using trelvox::Frame_Record;
using trelvox::Frame_Record_Blocks;

TEST(FrameStore, RecordsKeepTheirValuesAcrossEveryBlockSize) {
    // Past the growing blocks and over several of the largest ones, with a last block only partly used.
    const std::size_t count = 5 * Frame_Record_Blocks::Largest_Block + 7;
    const auto record_of = [](std::size_t i) {
        Frame_Record record;
        record.Timecode_Word = static_cast<std::uint32_t>(i);
        record.Recorded_Date_Time_Word = ~static_cast<std::uint32_t>(i);
        record.Month_Day_Frames = static_cast<std::uint16_t>(i * 7);
        record.Arbitrary_Bits = static_cast<std::uint8_t>(i);
        record.Level = static_cast<std::uint8_t>(i % 11);
        record.Error_Text = i % 3 ? trelvox::No_Error_Text : Error_Text_Ref(i) << 32 | (i & 0xFFFF);
        return record;
    };
    Frame_Record_Blocks blocks;
    for (std::size_t i = 0; i < count; ++i) {
        blocks.Push(record_of(i));
        // The previous record is not moved or overwritten by the push.
        if (i) {
            ASSERT_EQ(blocks[i - 1].Timecode_Word, i - 1);
        }
    }
    ASSERT_EQ(blocks.Size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const Frame_Record expected = record_of(i);
        const Frame_Record& kept = blocks[i];
        ASSERT_EQ(kept.Timecode_Word, expected.Timecode_Word) << i;
        ASSERT_EQ(kept.Recorded_Date_Time_Word, expected.Recorded_Date_Time_Word) << i;
        ASSERT_EQ(kept.Month_Day_Frames, expected.Month_Day_Frames) << i;
        ASSERT_EQ(kept.Arbitrary_Bits, expected.Arbitrary_Bits) << i;
        ASSERT_EQ(kept.Level, expected.Level) << i;
        ASSERT_EQ(kept.Error_Text, expected.Error_Text) << i;
    }
}

TEST(FrameStore, ArenaKeepsEveryTextWhateverItsLength) {
    constexpr std::size_t block = Error_Text_Arena::Block_Size;
    const std::string odd_texts[] = {
        "",
        std::string(block - 1, 'x'), // fills a block with its zero exactly
        std::string(block, 'y'),     // one byte too long for a block: a block of its own
        std::string(3 * block, 'z'),
        "video\t\t",
    };
    // Short texts that cross block ends, with the odd ones among them.
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) {
        texts.push_back("text " + std::to_string(i) + std::string(i % 53, '-'));
        if (i % 1000 == 500) texts.push_back(odd_texts[i / 1000]);
    }

    Error_Text_Arena arena;
    std::vector<Error_Text_Ref> references;
    for (const std::string& text : texts)
        references.push_back(arena.Add(text));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const char* kept = arena.Text(references[i]);
        ASSERT_NE(kept, nullptr) << i;
        ASSERT_EQ(std::string(kept), texts[i]) << i;
    }
    EXPECT_EQ(arena.Text(trelvox::No_Error_Text), nullptr);
    arena.Clear();
    EXPECT_EQ(arena.Text(references.back()), nullptr);
}

} // namespace frame_store_test
