// IPTC-IIM datasets: the record and dataset names, the coded character set, and the extended length form that ends
// the reading.
#include "parsers/image/File_Iim.h"

#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace iim_test {

using orbicle::File_Iim;

namespace {

// A header of 5 bytes, with the high byte of the count first, stands before the data. Passing a
// count lets the header disagree with the data. A count of 0 stands for the real size, so a zero
// can be written only for empty data, and a loop over counts that starts at 0 writes 3 for "abc"
// first.
std::string Dataset(std::uint8_t record, std::uint8_t dataset, const std::string& data, std::uint16_t count = 0) {
    if (count == 0) count = static_cast<std::uint16_t>(data.size());
    return std::string{0x1C, static_cast<char>(record), static_cast<char>(dataset), static_cast<char>(count >> 8),
                       static_cast<char>(count)} +
           data;
}

// The trace of datasets read as a file.
std::string Trace_Of(const std::string& bytes) {
    const trelvox_test::Trace_On trace;
    trelvox_test::Container_Run<File_Iim> run;
    run.Run(bytes);
    return run.Trace;
}

std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed(const std::string& bytes) {
    auto feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::make_unique<File_Iim>(), 1.0F, bytes.size());
    feed->Frame(bytes);
    feed->Finish();
    return feed;
}

} // namespace

TEST(Iim, DatasetNames) {
    // A number takes the place of a name that is not known: record 240 has a name but its dataset
    // 5 has none, and for 4 and 1 both parts stay numbers.
    const struct {
        std::uint8_t Record;
        std::uint8_t Dataset;
        const char* Name;
    } cases[] = {
        {2, 25, "Application Record - Keywords"},
        {240, 5, "Foto Station - 5"},
        {1, 90, "Envelope Record - Coded Character Set"},
        {9, 10, "Post-objectdata Descriptor Record - Confirmed ObjectData Size"},
        {4, 1, "4 - 1"},
        {2, 201, "Application Record - ObjectData Preview File Foramt Version"},
        {6, 0, "Abstact Relationship Record - 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Get_Iim_Dataset_Name(c.Record, c.Dataset), c.Name);
}

TEST(Iim, DatasetsInTheTrace) {
    // The bytes 1B 25 47 are ESC % G, the ISO 2022 sequence that selects UTF-8, and the trace line
    // of the data has to contain that name.
    const std::string blocks =
        Dataset(1, 90, "\x1B\x25\x47") + Dataset(2, 25, "sea") + Dataset(2, 5, "Title") + Dataset(240, 5, "x");
    EXPECT_TRUE(Feed(blocks)->Sub->Is_Accepted());
    const std::string t = Trace_Of(blocks);
    EXPECT_NE(trelvox_test::Line_With(t, "Data:").find("UTF-8"), std::string::npos) << t;
    EXPECT_NE(t.find("Application Record - Keywords"), std::string::npos) << t;
    EXPECT_NE(t.find("Foto Station - 5"), std::string::npos) << t;
    EXPECT_NE(t.find("Title"), std::string::npos) << t;
}

// The extended length form is not read: nothing after it is, whatever follows.
TEST(Iim, ExtendedDatasetEndsTheReading) {
    // The top bit of 0x8004 marks the extended form and the low bits say that 4 length bytes
    // follow. These are zero, so a valid Keywords dataset comes right after them; the absence of
    // its name from the trace shows that reading stopped there and did not skip ahead.
    const std::string blocks =
        Dataset(2, 5, "First") + Dataset(2, 10, std::string(4, '\0'), 0x8004) + Dataset(2, 25, "After");
    EXPECT_TRUE(Feed(blocks)->Sub->Is_Finished());
    const std::string t = Trace_Of(blocks);
    EXPECT_NE(t.find("First"), std::string::npos) << t;
    EXPECT_EQ(t.find("Keywords"), std::string::npos) << t;
    // Every count on a short block: no read past it.
    for (std::uint32_t count = 0; count <= 0xFFFF; count += 0x0FFF)
        EXPECT_TRUE(Feed(Dataset(2, 5, "abc", static_cast<std::uint16_t>(count)))->Sub->Is_Finished()) << count;
}

} // namespace iim_test
