// HDR Vivid metadata documents written by hand: the global and frame data roots, the elements read and the ones
// passed over, truncated documents, other files refused after one buffer, and the document as MXF metadata.
#include "parsers/video/File_HdrVividMetadata.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>

namespace hdrvividmetadata_test {

using orbicle::StreamKind;
using Vivid_Run = trelvox_test::Container_Run<orbicle::File_HdrVividMetadata>;

namespace {

// Puts the container-level formats and the six video fields in one string, in the order the
// expected strings use. An unfilled field appears with an empty value.
std::string Fields(Vivid_Run& run) {
    std::string text = "General=" + run.Field(StreamKind::General, "Format") +
                       ";Other=" + run.Field(StreamKind::Other, "Format") + ';';
    for (const char* name : {"HDR_Format", "HDR_Format_Profile", "HDR_Format_Version", "colour_primaries",
                             "transfer_characteristics", "colour_range"})
        text += std::string(name) + '=' + run.Field(StreamKind::Video, name) + ';';
    return text;
}

} // namespace

// Frame data yields the formats but none of the global properties. The truncated document is still
// accepted and keeps the profile, while the version and later fields stay empty.
TEST(HdrVividMetadata, Documents) {
    const struct {
        const char* Fixture;
        bool Accepted;
        const char* Expected;
    } cases[] = {
        {"hdrvivid/global-data.xml", true,
         "General=HDR Vivid Metadata;Other=HDR Vivid Global Data;HDR_Format=HDR Vivid Metadata;HDR_Format_Profile=0;"
         "HDR_Format_Version=1.0;colour_primaries=BT.2020;transfer_characteristics=PQ;colour_range=;"},
        {"hdrvivid/frame-data.xml", true,
         "General=HDR Vivid Metadata;Other=HDR Vivid Frame Data;HDR_Format=HDR Vivid Metadata;HDR_Format_Profile=;"
         "HDR_Format_Version=;colour_primaries=;transfer_characteristics=;colour_range=;"},
        {"hdrvivid/truncated.xml", true,
         "General=HDR Vivid Metadata;Other=HDR Vivid Global Data;HDR_Format=HDR Vivid Metadata;HDR_Format_Profile=0;"
         "HDR_Format_Version=;colour_primaries=;transfer_characteristics=;colour_range=;"},
        {"hdrvivid/wrong-case.xml", false,
         "General=;Other=;HDR_Format=;HDR_Format_Profile=;HDR_Format_Version=;colour_primaries=;"
         "transfer_characteristics=;colour_range=;"},
    };
    for (const auto& c : cases) {
        // Each fixture gets its own run, so no field of an earlier document can satisfy a later
        // case.
        Vivid_Run run(1.0F);
        run.Run(trelvox_test::Read_Fixture(c.Fixture));
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Fixture;
        EXPECT_EQ(Fields(run), c.Expected) << c.Fixture;
    }
}

// The byte order mark and the space before the root must both be passed over. The character
// reference &#57; is the digit 9, so the element's text becomes "9" and is reported as that
// number.
TEST(HdrVividMetadata, PrimariesAsNumberAndEntities) {
    Vivid_Run run(1.0F);
    run.Run("\xEF\xBB\xBF <HDRVividMeta><OutputStructure><Video><Track><EncodingInfo>"
            "<ColorPrimaries>&#57;</ColorPrimaries><SignalRange>Full</SignalRange>"
            "</EncodingInfo></Track></Video></OutputStructure></HDRVividMeta>");
    EXPECT_EQ(run.Field(StreamKind::Video, "colour_primaries"), "9");
    EXPECT_EQ(run.Field(StreamKind::Video, "colour_range"), "Full");
}

TEST(HdrVividMetadata, OtherFilesCostOneBuffer) {
    // The run is told a size of 2 MiB while the head supplies only the beginning. Bytes_Fed
    // staying at one 64 KiB chunk shows that the parser gave up at once instead of reading on in
    // search of a root.
    const std::uint64_t size = 0x200000;
    // Three ways to be refused: no markup, XML with a different root after a declaration and a
    // comment, and a root whose name merely begins with HDRVividMeta.
    for (const std::string& head : {std::string(4096, 'x'), std::string("<?xml version=\"1.0\"?>\n<!-- c -->\n<Other>"),
                                    std::string("<HDRVividMetaX>")}) {
        Vivid_Run run(1.0F);
        run.Run(head, size, 0x10000);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << head.substr(0, 20);
        EXPECT_EQ(run.Bytes_Fed, 0x10000U) << head.substr(0, 20);
    }
    // The right root name is not enough here: the declared size is one byte over 64 MiB
    // (0x4000000), and the file is refused within the first chunk too.
    Vivid_Run large(1.0F);
    large.Run("<HDRVividMeta>", 0x4000001, 0x10000);
    EXPECT_FALSE(large.Parser.Is_Accepted());
    EXPECT_EQ(large.Bytes_Fed, 0x10000U);
}

TEST(HdrVividMetadata, CanBegin) {
    // Can says whether the bytes may still start a document, and Undecided whether more are needed
    // to tell. Blank space, an open declaration or part of a root name is undecided. The character
    // after the name settles it: a space or a slash completes the root, while the "d" of
    // HDRVividMetadata makes it another element.
    const struct {
        std::string Bytes;
        bool Can;
        bool Undecided;
    } cases[] = {
        {"  \n", true, true},
        {"<?xml version", true, true},
        {"<?xml?><HDRViv", true, true},
        {"<?xml?><UWAFrameData ", true, false},
        {"<HDRVividMeta/>", true, false},
        {"<HDRVividMetadata>", false, false},
        {"x<HDRVividMeta>", false, false},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a true left by one case cannot pass for the answer of the next.
        bool undecided = false;
        EXPECT_EQ(orbicle::HdrVivid_Can_Begin(reinterpret_cast<const std::uint8_t*>(c.Bytes.data()), c.Bytes.size(),
                                              undecided),
                  c.Can)
            << c.Bytes;
        EXPECT_EQ(undecided, c.Undecided) << c.Bytes;
    }
}

} // namespace hdrvividmetadata_test
