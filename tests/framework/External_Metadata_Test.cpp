// The external metadata table: rows of the global option "externalmetadata" filled into the stream tables, and
// the messages for the rows that cannot be read.
#include "Fill_Test_Support.h"

#include "framework/Completion_Steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace external_metadata_test {

namespace {

using fill_test::Fill_Test;
using orbicle::StreamKind;

// Filled by Record_Message and emptied by the fixture's constructor, so messages of one test do
// not count in the next.
std::vector<std::u16string> Messages;

// Copies the text pointer out of the raw bytes with memcpy, which needs no alignment. Records of
// another size are ignored, and a null pointer is kept as an empty string so that the message
// still counts.
void Record_Message(const unsigned char* record, std::uint64_t size, std::uint64_t) {
    if (size != 352) return;
    const char16_t* wide = nullptr;
    std::memcpy(&wide, record + 336, sizeof wide);
    Messages.push_back(wide ? wide : u"");
}

class External_Metadata : public Fill_Test {
protected:
    External_Metadata() {
        Parser.Create_Stream(StreamKind::General);
        Parser.Create_Stream(StreamKind::Video);
        Messages.clear();
        const auto address = reinterpret_cast<std::uintptr_t>(&Record_Message);
        vosk::WideString callback;
        callback.Decode_Utf8("CallBack=memory://" + std::to_string(address) + ";UserHandler=memory://1");
        orbicle::Global_Config::Instance().Set_Event_Callback(callback);
    }
    // A forced reset drops the callback.
    ~External_Metadata() override { orbicle::Global_Config::Instance().Reset_To_Defaults(true); }
};

TEST_F(External_Metadata, RowsFillEmptyFieldsOrReplaceWhenAsked) {
    Set(StreamKind::General, 0, "Title", u"Kept");
    // The column count decides how a row is read. Two or three columns mean field, value and an
    // optional replace flag for the General stream; four or five put the kind, in either case, and
    // the stream number in front.
    orbicle::Apply_External_Metadata_Table(Parser, u"Title;x\r\nAlbum;y\r\nVIDEO;0;Title;z\r\nPerformer;a;0");
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"Kept");
    EXPECT_EQ(Get(StreamKind::General, 0, "Album"), u"y");
    EXPECT_EQ(Get(StreamKind::General, 0, "Performer"), u"a");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Title"), u"z");
    EXPECT_TRUE(Messages.empty());

    orbicle::Apply_External_Metadata_Table(Parser, u"Title;x;1\r\nvideo;0;Title;w;1\r\nMyField;\"a;b\"");
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"x");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Title"), u"w");
    EXPECT_EQ(Get(StreamKind::General, 0, "MyField"), u"a;b");
}

TEST_F(External_Metadata, BadRowsAreReportedAndTheOthersApplied) {
    std::u16string table = u"one\r\nbook;0;Title;x\r\na;b;c;d;e;f\r\nTitle;after";
    table += u"\r\nc";
    // Adds 9999 columns to the first, so the last row has 10000 and is refused with a single
    // message.
    for (int i = 1; i < 10000; ++i)
        table += u";c";
    orbicle::Apply_External_Metadata_Table(Parser, table);
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"after");
    EXPECT_EQ(Messages, (std::vector<std::u16string>{u"Invalid column size for external metadata",
                                                     u"Invalid column 0 for external metadata",
                                                     u"Invalid column size for external metadata",
                                                     u"Invalid column size for external metadata"}));
}

TEST_F(External_Metadata, RowsAreCutAtTheConfiguredLineSeparator) {
    orbicle::Global_Config::Instance().Set_LineSeparator(u"|");
    orbicle::Apply_External_Metadata_Table(Parser, u"Title;x|Album;y");
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"x");
    EXPECT_EQ(Get(StreamKind::General, 0, "Album"), u"y");
    // The separator is read at each call: Composer is found only if the second table is cut at the
    // new one.
    orbicle::Global_Config::Instance().Set_LineSeparator(u"\n");
    orbicle::Apply_External_Metadata_Table(Parser, u"Album;y\nComposer;z");
    EXPECT_EQ(Get(StreamKind::General, 0, "Composer"), u"z");
}

} // namespace

} // namespace external_metadata_test
