// CineForm through AVI and MP4 (ffmpeg's files) and on tag lists of our own: sizes, colour models, input formats,
// chroma patterns, scan type, aspect ratio, chunks, and the channel table that ends the tag walk.
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/container/riff/File_Riff.h"
#include "parsers/video/intra/File_CineForm.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cineform_test {

using orbicle::StreamKind;

namespace {

using Tags = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// Writes tag and value as big-endian 16-bit numbers, 4 bytes an item: {20, 64} becomes 00 14 00
// 40. The tail is appended untouched, for data that is not a plain tag list.
std::string Frame(const Tags& tags, const std::string& tail = {}) {
    std::string bytes;
    for (const auto& [tag, value] : tags) {
        bytes += static_cast<char>(tag >> 8);
        bytes += static_cast<char>(tag & 0xFF);
        bytes += static_cast<char>(value >> 8);
        bytes += static_cast<char>(value & 0xFF);
    }
    return bytes + tail;
}

// Runs one frame through a new parser and joins eight video fields as "Name=value;". A field that
// was not set leaves its value empty, so a comparison also proves what must be absent.
std::string Fields(const std::string& frame) {
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_CineForm>());
    feed.Frame(frame);
    // The fields are read only after the stream is finished.
    feed.Finish();
    std::string text;
    for (const char* name :
         {"Format", "Width", "Height", "ColorSpace", "ChromaSubsampling", "BitDepth", "ScanType", "DisplayAspectRatio"})
        text += std::string(name) + '=' + feed.Field(StreamKind::Video, name) + ';';
    return text;
}

} // namespace

// Both containers must lead to the same string. The display aspect ratio is left out of this
// comparison, unlike in the tag list cases.
TEST(CineForm, ThroughAviAndMp4) {
    for (const char* fixture : {"cfhd-1.avi", "cfhd-1.mov"}) {
        const std::string bytes = trelvox_test::Read_Fixture(fixture);
        std::string fields;
        if (std::string(fixture).ends_with(".avi")) {
            // The run is a template on the container's parser, so the two branches have different
            // types and the field loop is repeated in each.
            trelvox_test::Container_Run<orbicle::File_Riff> run(1.0F);
            run.Run(bytes);
            for (const char* name :
                 {"Format", "Width", "Height", "ColorSpace", "ChromaSubsampling", "BitDepth", "ScanType"})
                fields += run.Field(StreamKind::Video, name) + ';';
        } else {
            trelvox_test::Container_Run<orbicle::File_Mpeg4> run(1.0F);
            run.Run(bytes);
            for (const char* name :
                 {"Format", "Width", "Height", "ColorSpace", "ChromaSubsampling", "BitDepth", "ScanType"})
                fields += run.Field(StreamKind::Video, name) + ';';
        }
        EXPECT_EQ(fields, "CineForm;64;48;YUV;4:2:2;10;Progressive;") << fixture;
    }
}

// A frame without tag 68 is reported as Progressive; the value 0 in that tag turns it to
// Interlaced. Tag 101 replaces the depth that the encoded format implies: format 1 alone gives 10
// bits, and with {101, 12} it gives 12.
TEST(CineForm, TagLists) {
    // Tag 0xFFEC is -20 as a signed 16-bit number and is read as tag 20, the width. Tag 85 beats
    // tag 21 in either order, so the height is 40 both times. Tags 106 and 107 give the chroma
    // pattern: 4 by 4 is 4:1:0, while 5 by 1 has no name and leaves the field empty. Tags 65 and
    // 66 give 16 / 9 = 1.778.
    const struct {
        const char* Name;
        // In "small chunk" the value 1 makes the chunk cover one 4-byte item, so {20, 32} is
        // skipped as data. In "channel table" the walk stops at {2, 1}: the height 77 is not read,
        // and {0x2001, 0}, which elsewhere costs the frame all its fields, does no harm. That tail
        // needs its explicit length of 4, since a plain literal would end at its first zero byte.
        std::string Frame;
        // Holds all eight fields in the order in which Fields joins them; a new field there means
        // a change in every row.
        const char* Expected;
    } cases[] = {
        {"negated tag 20", Frame({{0xFFEC, 64}, {21, 48}}),
         "Format=CineForm;Width=64;Height=48;ColorSpace=;ChromaSubsampling=;BitDepth=;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"display height after image height", Frame({{21, 48}, {85, 40}}),
         "Format=CineForm;Width=;Height=40;ColorSpace=;ChromaSubsampling=;BitDepth=;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"image height after display height", Frame({{85, 40}, {21, 48}}),
         "Format=CineForm;Width=;Height=40;ColorSpace=;ChromaSubsampling=;BitDepth=;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"encoded format 1", Frame({{84, 1}}),
         "Format=CineForm;Width=;Height=;ColorSpace=YUV;ChromaSubsampling=4:2:2;BitDepth=10;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"bits per component 12", Frame({{84, 1}, {101, 12}}),
         "Format=CineForm;Width=;Height=;ColorSpace=YUV;ChromaSubsampling=4:2:2;BitDepth=12;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"encoded format 2, 4 channels", Frame({{84, 2}, {12, 4}}),
         "Format=CineForm;Width=;Height=;ColorSpace=RGGB;ChromaSubsampling=;BitDepth=16;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"input format 30", Frame({{71, 30}}),
         "Format=CineForm;Width=;Height=;ColorSpace=RGBA;ChromaSubsampling=;BitDepth=16;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"input format 100", Frame({{71, 100}}),
         "Format=CineForm;Width=;Height=;ColorSpace=RGGB;ChromaSubsampling=;BitDepth=;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"pattern 4x4", Frame({{84, 5}, {106, 4}, {107, 4}}),
         "Format=CineForm;Width=;Height=;ColorSpace=YUVA;ChromaSubsampling=4:1:0;BitDepth=;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"pattern width 5", Frame({{84, 5}, {106, 5}, {107, 1}}),
         "Format=CineForm;Width=;Height=;ColorSpace=YUVA;ChromaSubsampling=;BitDepth=;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"sample flags 0", Frame({{68, 0}}),
         "Format=CineForm;Width=;Height=;ColorSpace=;ChromaSubsampling=;BitDepth=;ScanType=Interlaced;"
         "DisplayAspectRatio=;"},
        {"aspect 16 by 9", Frame({{65, 16}, {66, 9}}),
         "Format=CineForm;Width=;Height=;ColorSpace=;ChromaSubsampling=;BitDepth=;ScanType=Progressive;"
         "DisplayAspectRatio=1.778;"},
        {"small chunk", Frame({{0x4010, 1}, {20, 32}}, ""), // the chunk holds the next item: no width
         "Format=CineForm;Width=;Height=;ColorSpace=;ChromaSubsampling=;BitDepth=;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
        {"chunk past the frame", Frame({{20, 64}, {0x2001, 0}}),
         "Format=;Width=;Height=;ColorSpace=;ChromaSubsampling=;BitDepth=;ScanType=;DisplayAspectRatio=;"},
        {"channel table", Frame({{20, 64}, {2, 1}}, std::string("\0\0\0\x08", 4) + Frame({{21, 77}, {0x2001, 0}})),
         "Format=CineForm;Width=64;Height=;ColorSpace=;ChromaSubsampling=;BitDepth=;ScanType=Progressive;"
         "DisplayAspectRatio=;"},
    };
    // The case name is printed on failure, as the compared strings do not tell which tags were
    // fed.
    for (const auto& c : cases)
        EXPECT_EQ(Fields(c.Frame), c.Expected) << c.Name;
}

} // namespace cineform_test
