// C2PA manifest stores in JUMBF boxes: the parts of a store in the trace, the names of superboxes and description
// boxes, box sizes of 0 and 1, a claim thumbnail, files forced to the parser, and boxes too small for their header.
#include "parsers/image/File_C2pa.h"

#include "support/Jumbf_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace c2pa_test {

using orbicle::File_C2pa;
using orbicle::StreamKind;
using namespace jumbf_writer;

namespace {

using C2pa_Run = trelvox_test::Container_Run<File_C2pa>;

// The trace of boxes read as a file forced to the parser.
std::string Trace_Of(const std::string& bytes) {
    const trelvox_test::Trace_On trace;
    C2pa_Run run;
    run.Run(bytes);
    return run.Trace;
}

std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed(const std::string& bytes) {
    auto feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::make_unique<File_C2pa>(), 1.0F, bytes.size());
    feed->Frame(bytes);
    feed->Finish();
    return feed;
}

} // namespace

TEST(C2pa, ManifestStoreParts) {
    const auto feed = Feed(Manifest_Store());
    EXPECT_TRUE(feed->Sub->Is_Accepted());
    EXPECT_EQ(feed->Field(StreamKind::General, "C2PA_Present"), "Yes");
    EXPECT_EQ(feed->Field(StreamKind::General, "Format"), "");
    const std::string t = Trace_Of(Manifest_Store());
    for (const char* name : {"JUMBF Box - ISO - c2pa", "C2PA Manifest", "C2PA Assertion Store", "C2PA Claim",
                             "C2PA Claim Signature", "JUMBF Description Box", "CBOR Content", "zero"})
        EXPECT_NE(t.find(name), std::string::npos) << name << "\n" << t;
}

TEST(C2pa, BoxForms) {
    {
        const std::string t =
            Trace_Of(Superbox(Embedded_File_Uuid(), "files", Box("bfdb", std::string(1, '\0') + "x")));
        EXPECT_NE(t.find("JUMBF Box - 40CB0C32-BB8A-489D-A70B-2AD6F47F4369"), std::string::npos) << t;
        EXPECT_NE(t.find("Embedded File Content Description"), std::string::npos);
    }
    {
        // Label and ID without signature, then bytes the toggles do not announce.
        const std::string box = Box("jumb", Description(Iso_Uuid("json"), "lbl", 0x07, 9, "tail") + Box("json", "{}"));
        const std::string t = Trace_Of(box);
        const std::size_t label = t.find("Label"), zero = t.find("zero", label), id = t.find("ID:", zero),
                          unknown = t.find("(Unknown)", id);
        EXPECT_NE(label, std::string::npos) << t;
        EXPECT_NE(zero, std::string::npos) << t;
        EXPECT_NE(id, std::string::npos) << t;
        EXPECT_NE(unknown, std::string::npos) << t;
        EXPECT_NE(t.find("Signature present:"), std::string::npos);
        EXPECT_EQ(t.find("Signature:"), std::string::npos);
    }
    {
        // Size 0 runs to the end; size 1 reads the extended size.
        const std::string zero = Be32(0) + "json" + "{\"a\":1}";
        const std::string extended = Be32(1) + "json" + Be32(0) + Be32(21) + "{\"b\"}";
        const std::string t = Trace_Of(extended + zero);
        EXPECT_NE(t.find("Size (Extended)"), std::string::npos) << t;
        EXPECT_EQ(trelvox_test::Count_Of(t, "JSON Content"), 2u) << t;
    }
}

TEST(C2pa, ClaimThumbnailBecomesImageStream) {
    const auto feed = Feed(Manifest_Store(trelvox_test::Read_Fixture("j420.jpg")));
    ASSERT_EQ(feed->Sub->Count_Streams(StreamKind::Image), 1u);
    EXPECT_EQ(feed->Field(StreamKind::Image, "Format"), "JPEG");
    EXPECT_EQ(feed->Field(StreamKind::Image, "MuxingMode"), "C2PA");
    EXPECT_EQ(feed->Field(StreamKind::Image, "Title"), "urn:uuid:0123 / c2pa.thumbnail.claim.jpeg");
}

TEST(C2pa, ForcedFile) {
    {
        C2pa_Run run;
        run.Run(Manifest_Store());
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "C2PA");
        EXPECT_EQ(run.Field(StreamKind::General, "C2PA_Present"), "Yes");
    }
    {
        C2pa_Run run;
        run.Run(Superbox(Embedded_File_Uuid(), "files", Box("json", "{}")));
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
}

// Sizes 2 to 7 are smaller than a box header: each runs to the end of the input, nothing is read twice.
TEST(C2pa, SizesBelowTheHeader) {
    for (std::uint32_t size = 2; size <= 7; ++size) {
        const std::string boxes = Be32(size) + "jumb" + Box("json", "{}") + Be32(size) + "cbor";
        C2pa_Run run;
        run.Run(boxes);
        EXPECT_TRUE(run.Parser.Is_Finished()) << size;
        const auto feed = Feed(boxes);
        EXPECT_TRUE(feed->Sub->Is_Finished()) << size;
    }
}

} // namespace c2pa_test
