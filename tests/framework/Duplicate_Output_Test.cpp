// The duplicate output writer (memory and file targets) and the application of the "file_duplicate" values.
#include "config/Analysis_Config.h"
#include "framework/File__Duplicate.h"
#include "support/File_Bytes.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace duplicate_output_test {

using orbicle::Duplicate_Output_Writer;

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// The address is written in decimal, as the target syntax expects. The writer gets only this
// number, so the buffer must outlive it and must not be reallocated.
std::string Memory_Target(const void* buffer, std::uint64_t size) {
    return "memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(buffer)) + ":" + std::to_string(size);
}

// Records the values it is given; answers true for those that begin with "mine".
class Recording_Parser : public orbicle::File__Duplicate {
public:
    // The answer does not stop the caller from offering further values; it only feeds the result
    // of Apply_Configured_Duplicate_Options. A value shorter than four characters compares unequal
    // and is refused.
    bool Apply_Duplicate_Option(const vosk::WideString& value) override {
        Values.push_back(value.Encode_Utf8());
        return value.compare(0, 4, u"mine") == 0;
    }
    std::vector<std::string> Values;
};

} // namespace

TEST(DuplicateOutput, TargetTexts) {
    struct Case {
        const char* Text;
        std::uint32_t Kind;
        std::uint64_t Address;
        std::uint64_t Size;
        const char* Path;
    };
    const Case cases[] = {
        {"memory://1000:16", Duplicate_Output_Writer::Target_Memory, 1000, 16, ""},
        {"memory://1000", Duplicate_Output_Writer::Target_None, 0, 0, ""},
        {"memory://", Duplicate_Output_Writer::Target_None, 0, 0, ""},
        {"file:///tmp/out.ts", Duplicate_Output_Writer::Target_File, 0, 0, "/tmp/out.ts"},
        {"ftp://host/x", Duplicate_Output_Writer::Target_None, 0, 0, ""},
    };
    for (const Case& c : cases) {
        Duplicate_Output_Writer writer;
        writer.Parse_Target(Wide(c.Text));
        EXPECT_EQ(writer.Target_Kind, c.Kind) << c.Text;
        EXPECT_EQ(writer.Memory_Address, c.Address) << c.Text;
        EXPECT_EQ(writer.Memory_Size, c.Size) << c.Text;
        EXPECT_EQ(writer.File_Path.Encode_Utf8(), c.Path) << c.Text;
    }
}

TEST(DuplicateOutput, MemoryTargetRestartsAndDropsWhatCannotFit) {
    std::vector<std::uint8_t> buffer(100, 0);
    Duplicate_Output_Writer writer;
    writer.Parse_Target(Wide(Memory_Target(buffer.data(), buffer.size())));
    // The fill values 1, 2 and 3 show which write a byte in the buffer came from.
    const std::vector<std::uint8_t> sixty(60, 1), fifty(50, 2), big(101, 3);
    writer.Write(sixty.data(), sixty.size());
    EXPECT_EQ(writer.Memory_Used, 60u);
    // 60 + 50 is more than 100, so the writer starts again at the front instead of splitting the
    // data. Bytes 0 to 49 are now 2, and byte 50 still holds the 1 of the first write.
    writer.Write(fifty.data(), fifty.size());
    EXPECT_EQ(writer.Memory_Used, 50u);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[49], 2);
    EXPECT_EQ(buffer[50], 1);
    // 101 bytes fit not even into an empty buffer. The data is dropped whole, yet the earlier 50
    // bytes no longer count as output.
    writer.Write(big.data(), big.size());
    EXPECT_EQ(writer.Memory_Used, 0u);
    EXPECT_EQ(buffer[0], 2); // nothing copied
    std::uint64_t address = 0;
    writer.Write(sixty.data(), 10);
    EXPECT_EQ(writer.Take_Output(&address), 10u);
    EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(buffer.data()));
    EXPECT_EQ(writer.Take_Written_Count(), 0u);
}

TEST(DuplicateOutput, FileTargetIsOpenedAtTheFirstWriteAndAppended) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // The file exists with "ab" beforehand, so the final "abcdc" shows that opening does not
    // truncate it.
    const std::string path = folder.Write("out.bin", {'a', 'b'});
    Duplicate_Output_Writer writer;
    writer.Parse_Target(Wide("file://" + path));
    EXPECT_FALSE(writer.Output_File);
    const std::uint8_t more[] = {'c', 'd'};
    EXPECT_TRUE(writer.Write(more, 2));
    EXPECT_TRUE(writer.Write(more, 1));
    // Read while the writer still exists: the bytes must have reached the file without waiting for
    // its destructor.
    EXPECT_EQ(trelvox_test::Read_File_Bytes(path), "abcdc");

    Duplicate_Output_Writer unopenable;
    unopenable.Parse_Target(Wide("file://" + folder.Path + "/missing/out.bin"));
    // Only the first failed write answers false. A later true therefore does not mean that
    // anything was written.
    EXPECT_FALSE(unopenable.Write(more, 2)); // reported once, by the owner
    EXPECT_TRUE(unopenable.Write(more, 2));
}

TEST(DuplicateOutput, ValuesAreAppliedOnceInOrder) {
    orbicle::Analysis_Config config;
    Recording_Parser parser;
    std::string trace;
    parser.Attach_Analysis(&config, &trace);
    config.Set_File_Duplicate(u"mine;memory://1:2");
    config.Set_File_Duplicate(u"other;file:///x");
    EXPECT_TRUE(parser.Apply_Configured_Duplicate_Options());
    // False because nothing new is configured; the two earlier values are not offered again.
    EXPECT_FALSE(parser.Apply_Configured_Duplicate_Options());
    config.Set_File_Duplicate(u"other");
    // Here false has another cause: the new value is offered, alone, and the parser does not take
    // it.
    EXPECT_FALSE(parser.Apply_Configured_Duplicate_Options());
    EXPECT_EQ(parser.Values, (std::vector<std::string>{"mine;memory://1:2", "other;file:///x", "other"}));
}

} // namespace duplicate_output_test
