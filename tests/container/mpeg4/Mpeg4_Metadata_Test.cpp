// File_Mpeg4 on descriptive metadata: the user-data boxes of the movie (chapters, classification, location,
// rating, keywords, text items of QuickTime and 3GPP), the track characteristics and roles of a track's user data,
// and the item lists of "meta" boxes in the iTunes and the keyed QuickTime schemes with their special values.
#include "Mpeg4_Test_Support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mpeg4_metadata_test {

using namespace mpeg4_test;
using namespace trelvox_test;

namespace {

// A version 0 track header with 80 bytes after the version and flags. The creation and
// modification times take the first 8 of them, so the track number goes at offset 8; everything
// else stays zero.
std::string Tkhd(std::uint32_t track_id) {
    std::string payload(80, '\0');
    payload.replace(8, 4, U32(track_id));
    return Full_Box("tkhd", 0, 3, payload);
}

// The payload is a zero word, the four-character handler type, 12 reserved bytes and the
// terminator of an empty name. The type must be exactly four characters, or the fields after it
// shift.
std::string Hdlr(std::string_view type) {
    return Full_Box("hdlr", 0, 0, U32(0) + std::string(type) + std::string(12, '\0') + std::string(1, '\0'));
}

std::string Movie_Udta(const std::string& children) {
    return Box("moov", Box("udta", children));
}

// One track, always number 1, with a handler but no sample tables. Tests that look into the
// parser's track map rely on that number.
std::string Track_Udta(std::string_view handler, const std::string& children) {
    return Box("moov", Box("trak", Tkhd(1) + Box("mdia", Hdlr(handler)) + Box("udta", children)));
}

// A "meta" box of the scheme, with its key table (none when empty) and its items.
std::string Meta(std::string_view scheme, const std::vector<std::string>& keys, const std::string& items) {
    std::string payload = Full_Box("hdlr", 0, 0, U32(0) + std::string(scheme) + std::string(12, '\0'));
    if (!keys.empty()) {
        // The key table is a count followed by one "mdta" box per key, with the key text as its
        // payload. The key "date_recorded" has 13 characters and so makes an entry of 21 bytes
        // with its 8-byte header.
        std::string key_boxes = U32(static_cast<std::uint32_t>(keys.size()));
        for (const std::string& key : keys)
            key_boxes += Box("mdta", key);
        payload += Full_Box("keys", 0, 0, key_boxes);
    }
    payload += Box("ilst", items);
    return Full_Box("meta", 0, 0, payload);
}

// An item wraps a "data" box that starts with the kind of the value and a zero locale. The cases
// below use kind 1 for text, 21 for integers and 0 for binary layouts that the item's code or key
// defines.
std::string Item(std::string_view code, std::uint32_t kind, const std::string& value) {
    return Box(code, Box("data", U32(kind) + U32(0) + value));
}

// A keyed item: its code is the key number.
std::string Keyed(std::uint32_t number, std::uint32_t kind, const std::string& value) {
    // The number takes the place of the four-character code, as four raw bytes. Keys are counted
    // from 1, so number 1 names the first entry of the key table.
    std::string code = U32(number);
    return Box(code, Box("data", U32(kind) + U32(0) + value));
}

// A QuickTime text list entry: 16-bit size and language, then the text.
std::string Qt_Text(const std::string& text) {
    // The size counts the text alone, without its 4-byte prefix: "Hello" gives size 5 in an entry
    // of 9 bytes. Being 16 bits wide, it cannot describe a text longer than 65535 bytes.
    return U16(static_cast<std::uint16_t>(text.size())) + U16(0) + text;
}

// The fields as the boxes filled them, before the finishing normalises them (a location becomes degrees, a genre
// number its name).
std::string Filled(const std::string& bytes, StreamKind kind, const char* field) {
    // Each call uses a fresh run, so nothing filled by one case can reach the next. An empty
    // result means that the boxes left the field unfilled.
    Mpeg4_Run run;
    run.Open(bytes);
    run.Feed_From(0);
    return run.Field(kind, field);
}

std::string Fixed_16_16(double value) {
    // The value goes through a signed integer because converting a negative double straight to an
    // unsigned type is undefined. For example, -2.25 * 65536 = -147456, which is stored as
    // 0xFFFDC000.
    return U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value * 65536)));
}

} // namespace

TEST(Mpeg4Metadata, GeneralFieldsOfMovieMetadata) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Field;
        const char* Value;
    };
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, and the "c" of "cmt" is one.
    const std::string cmt = "\xA9"
                            "cmt";
    const std::string nam = "\xA9"
                            "nam";
    // After the 16-bit language come the number of keywords, here 2, and then each keyword behind
    // a byte with its length, here 3 for both.
    const std::string kywd_two =
        Full_Box("kywd", 0, 0,
                 U16(0) + std::string(1, '\x02') + std::string(1, '\x03') + "one" + std::string(1, '\x03') + "two");
    // In the loci case longitude is stored before latitude, while the field shows latitude first:
    // -2.25 becomes the second part, 2.25 degrees west, and 48.5 the first, 48.5 degrees north.
    // The size that fits nothing claims 100 bytes where only 2 follow. An empty expected value
    // means that the box must fill nothing.
    const Case cases[] = {
        {"comment text list with padding", Movie_Udta(Box(cmt, Qt_Text("Hello") + std::string(3, '\0'))), "Comment",
         "Hello"},
        {"the first comment stays", Movie_Udta(Box(cmt, Qt_Text("First")) + Box(cmt, Qt_Text("Second"))), "Comment",
         "First"},
        {"a control character drops the text",
         Movie_Udta(Box(cmt, Qt_Text(std::string("A\x01"
                                                 "B")))),
         "Comment", ""},
        {"a text list whose size fits nothing", Movie_Udta(Box(cmt, U16(100) + U16(0) + "Hi")), "Comment", ""},
        {"plain text title as QuickTime writes it", Movie_Udta(Box(nam, Qt_Text("Hello"))), "Title", "Hello"},
        {"3GPP title with a language", Movie_Udta(Full_Box("titl", 0, 0, U16(0x15C7) + "Hi")), "Title", "Hi"},
        {"loci",
         Movie_Udta(Full_Box("loci", 0, 0,
                             U16(0) + "Here" + std::string(1, '\0') + std::string(1, '\0') + Fixed_16_16(-2.25) +
                                 Fixed_16_16(48.5) + Fixed_16_16(35) + std::string(1, '\0') + std::string(1, '\0'))),
         // The ISO 6709 text "+48.500000-002.250000+35.000/" as the field shows it.
         "Recorded_Location", "48.500000\xC2\xB0N 2.250000\xC2\xB0W 35.000m"},
        {"clsf table 1", Movie_Udta(Full_Box("clsf", 0, 0, "MPAA" + U16(1) + U16(0) + "Info")), "Classification",
         "0x00000001"},
        {"clsf reason", Movie_Udta(Full_Box("clsf", 0, 0, "MPAA" + U16(1) + U16(0) + "Info")), "Classification_Reason",
         "Info"},
        {"rtng", Movie_Udta(Full_Box("rtng", 0, 0, "MPAA" + std::string("PG13") + U16(0) + "Why")), "LawRating",
         "PG13"},
        {"kywd with two keywords", Movie_Udta(kywd_two), "Keywords", "one / two"},
        {"kywd that is one plain text", Movie_Udta(Box("kywd", "abc,def")), "Keywords", "abc,def"},
        {"date", Movie_Udta(Box("date", "2001-02-03")), "Recorded_Date", "2001-02-03"},
        {"mdln", Movie_Udta(Box("smta", U32(0) + Box("mdln", "NX1"))), "Encoded_Hardware_Model", "NX1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Filled(c.Bytes, StreamKind::General, c.Field), c.Value);
    }
}

TEST(Mpeg4Metadata, NeroChaptersBecomeMenuEntries) {
    // The list starts with four zero bytes and a one-byte count of chapters. Each chapter is a
    // 64-bit start time, a one-byte title length and the title; the length has to match the text,
    // or the next chapter is read from the wrong place.
    std::string chapters = U32(0) + std::string(1, '\x02');
    chapters += U64(0) + std::string(1, '\x05') + "Intro";
    // Times are in units of 100 ns, so 600000000 is 60 seconds and the entry appears as
    // 00:01:00.000.
    chapters += U64(600000000) + std::string(1, '\x05') + "Outro";
    Mpeg4_Run run;
    run.Run(Movie_Udta(Full_Box("chpl", 1, 0, chapters)));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u);
    // In a Menu stream the start time is the field's name and the chapter title its value.
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:00.000"), "Intro");
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:01:00.000"), "Outro");
    EXPECT_FALSE(run.Field(StreamKind::Menu, "Chapters_Pos_Begin").empty());
}

TEST(Mpeg4Metadata, TrackCharacteristicsAndRoles) {
    {
        SCOPED_TRACE("tagc");
        Mpeg4_Run run;
        // Two characteristics on one track are joined in the order of their boxes, both in the
        // short codes and in the readable names.
        run.Run(Track_Udta("vide", Box("tagc", "public.accessibility.describes-video") +
                                       Box("tagc", "public.main-program-content")));
        // The map is keyed by the track number from the track header, which Track_Udta sets to 1.
        const auto& infos = run.Parser.Tracks[1].Item_Infos;
        // Stops here if the entry is missing, because at() would throw on the next line.
        ASSERT_EQ(infos.count("ServiceKind"), 1u);
        EXPECT_EQ(infos.at("ServiceKind").Encode_Utf8(), "VI / CM");
        EXPECT_EQ(infos.at("ServiceKind/String").Encode_Utf8(), "Visually Impaired / Complete Main");
        EXPECT_EQ(run.Field(StreamKind::Video, "ServiceKind"), "VI / CM");
    }
    {
        SCOPED_TRACE("auxiliary content, then translation");
        Mpeg4_Run run;
        // Unlike the pair above, these two are not joined: once the translation tag follows the
        // auxiliary one, Translation is the only value left.
        run.Run(Track_Udta("text", Box("tagc", "public.auxiliary-content") + Box("tagc", "public.translation")));
        EXPECT_EQ(run.Parser.Tracks[1].Item_Infos["ServiceKind"].Encode_Utf8(), "Translation");
    }
    struct Case {
        const char* Role;
        const char* Field;
        const char* Value;
    };
    // Each role is looked up in the one field named beside it: forced-subtitle sets a flag, main
    // keeps its full scheme and value as the service kind, and caption is checked by its readable
    // name.
    const Case roles[] = {
        {"forced-subtitle", "Forced", "Yes"},
        {"main", "ServiceKind", "urn:mpeg:dash:role:2011:main"},
        {"caption", "ServiceKind/String", "Hearing Impaired"},
    };
    for (const Case& c : roles) {
        SCOPED_TRACE(c.Role);
        Mpeg4_Run run;
        // The box holds two zero-terminated strings, the scheme and the role. Without the first
        // terminator the two would run together into one unknown scheme.
        run.Run(Track_Udta("vide", Full_Box("kind", 0, 0,
                                            std::string("urn:mpeg:dash:role:2011") + std::string(1, '\0') + c.Role +
                                                std::string(1, '\0'))));
        EXPECT_EQ(run.Field(StreamKind::Video, c.Field), c.Value) << run.All_Fields();
    }
}

TEST(Mpeg4Metadata, ItemListValues) {
    struct Case {
        const char* Name;
        std::string Meta;
        const char* Field;
        const char* Value;
    };
    const std::string nam = "\xA9"
                            "nam";
    // One byte short of a complete value, which is a 32-bit word and ten 32-bit floats: 4 + 10 * 4
    // = 44 bytes.
    const std::string cdl_43 = std::string(43, '\0');
    // The trkn value is four 16-bit numbers with the position second and the total third, hence 3
    // and 12. Stored genres count from 1 and ID3 genres from 0, so 0x12, which is 18, becomes 17.
    // Keyed item 2 points past a table of one key and must be ignored. The look name declares 8
    // bytes, four letters and four zeros, and the zeros must not reach the field.
    const Case cases[] = {
        {"trkn position", Meta("mdir", {}, Item("trkn", 0, U16(0) + U16(3) + U16(12) + U16(0))), "Track/Position", "3"},
        {"trkn total", Meta("mdir", {}, Item("trkn", 0, U16(0) + U16(3) + U16(12) + U16(0))), "Track/Position_Total",
         "12"},
        {"gnre is an ID3 genre from 1", Meta("mdir", {}, Item("gnre", 0, U16(0x12))), "Genre", "17"},
        {"cpil 1", Meta("mdir", {}, Item("cpil", 21, std::string(1, '\x01'))), "Compilation", "Yes"},
        {"cpil 0", Meta("mdir", {}, Item("cpil", 21, std::string(1, '\0'))), "Compilation", ""},
        {"the same title twice fills once", Meta("mdir", {}, Item(nam, 1, "Hello") + Item(nam, 1, "Hello")), "Title",
         "Hello"},
        {"an integer of 3 bytes", Meta("mdir", {}, Item("tmpo", 21, std::string(3, '\x01'))), "BPM",
         "Unknown kind of integer value!"},
        {"a user-data meta without handler names fields by code", Meta("meta", {}, Item(nam, 1, "Plain")), "Title",
         "Plain"},
        {"keyed recording date", Meta("mdta", {"date_recorded"}, Keyed(1, 1, "2021:05:04 10:00:00")), "Recorded_Date",
         "2021-05-04 10:00:00"},
        {"keyed item beyond the keys", Meta("mdta", {"com.apple.quicktime.comment"}, Keyed(2, 1, "x")), "Comment", ""},
        {"keyed item without keys", Meta("mdta", {}, Keyed(1, 1, "x")), "Comment", ""},
        {"keyed comment", Meta("mdta", {"com.apple.quicktime.comment"}, Keyed(1, 1, "x")), "Comment", "x"},
        {"ASC CDL of 43 bytes fills nothing", Meta("mdta", {"com.apple.proapps.color.asc-cdl"}, Keyed(1, 0, cdl_43)),
         "com.apple.proapps.color.asc-cdl.CdlSaturation", ""},
        {"look name padded with zeros",
         Meta("mdta", {"com.arri.camera.look.information"},
              Keyed(1, 0, U32(0) + U32(1) + U16(8) + "Warm" + std::string(4, '\0'))),
         "com.arri.camera.look.information", "Warm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The values are read before finishing, which is why the genre is still expected as the
        // number 17 and not as a name.
        EXPECT_EQ(Filled(Movie_Udta(c.Meta), StreamKind::General, c.Field), c.Value);
    }
}

TEST(Mpeg4Metadata, KeyedSpecialValues) {
    // A complete value, a 32-bit word followed by ten floats, 44 bytes in all. The 43-byte case of
    // the previous test is the same layout cut short.
    std::string cdl = U32(1);
    for (int i = 0; i < 10; ++i)
        cdl += U32(0x3F800000); // 1.0
    Mpeg4_Run run;
    // The two items refer to the keys by position: 1 is the aspect ratio, sent as text, and 2 the
    // colour decision list, sent as binary.
    run.Run(Movie_Udta(Meta("mdta", {"DisplayAspectRatio", "com.apple.proapps.color.asc-cdl"},
                            Keyed(1, 1, "16:9") + Keyed(2, 0, cdl))));
    // The ratio is kept in a member of the parser and not checked as a General field. It is
    // already reduced to a decimal there: 16 / 9 = 1.778 to three places.
    EXPECT_EQ(run.Parser.Display_Aspect_Ratio_Text.Encode_Utf8(), "1.778");
    // All ten floats are 1.0, so the expected text is the same whichever of them supplies this
    // component.
    EXPECT_EQ(run.Field(StreamKind::General, "com.apple.proapps.color.asc-cdl.CdlPower_B"), "1.000000");
}

// Damaged metadata ends in messages, never in a read past the boxes.
TEST(Mpeg4Metadata, DamagedMetadataIsBounded) {
    const std::string nam = "\xA9"
                            "nam";
    // Each case breaks a different promise: a track number value that ends after its kind, a cover
    // without a picture, a key number far beyond a table of one, a text size of 0xFFFF with little
    // behind it, a chapter title of 255 bytes that is absent, a comment of nothing but zeros, and
    // a look table whose leading word is 0xFFFFFFFF.
    const std::string cases[] = {
        Movie_Udta(Meta("mdir", {}, Box("trkn", Box("data", U32(0))))),
        Movie_Udta(Meta("mdir", {}, Item("covr", 13, ""))),
        Movie_Udta(Meta("mdta", {"a"}, Keyed(0xFFFFFFFF, 1, "x"))),
        Movie_Udta(Box(nam, U32(0xFFFFFFF0) + "x")),
        Movie_Udta(Full_Box("chpl", 0, 0, U32(0) + std::string(1, '\x01') + U32(0) + std::string(1, '\xFF'))),
        Movie_Udta(Box("\xA9"
                       "cmt",
                       std::string(300, '\0'))),
        Movie_Udta(Meta("mdta", {"com.arri.camera.look.lut3d"},
                        Keyed(1, 0, U32(0xFFFFFFFF) + "ALOK" + std::string(24, '\0')))),
    };
    for (const std::string& bytes : cases) {
        Mpeg4_Run run;
        run.Run(bytes);
        // Getting this far shows that the run came back. The empty title shows in addition that
        // the oversized title entry was dropped and not filled with a part of its bytes.
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "");
    }
}

// ffmpeg's movies: iTunes item list (MP4), QuickTime text atoms (MOV), Nero chapters with a chapter text track,
// and 3GPP timed text.
TEST(Mpeg4Metadata, FfmpegMetadataChaptersAndSubtitles) {
    {
        SCOPED_TRACE("meta.mp4");
        Mpeg4_Run run;
        run.Run(Read_Fixture("meta.mp4"));
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Hello");
        EXPECT_EQ(run.Field(StreamKind::General, "Comment"), "Cmt");
    }
    {
        SCOPED_TRACE("meta.mov");
        Mpeg4_Run run;
        run.Run(Read_Fixture("meta.mov"));
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Hello");
    }
    {
        SCOPED_TRACE("chap.mp4");
        Mpeg4_Run run;
        run.Run(Read_Fixture("chap.mp4"));
        // The chapter track is one Menu stream, the Nero chapters another.
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 2u) << run.All_Fields();
        // The last argument selects the stream, and 1 is the second Menu stream, where the Nero
        // chapters are expected. Without it the other calls in this file read the helper's default
        // stream.
        EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:00.000", 1), "Intro") << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:01.000", 1), "Outro");
    }
    {
        SCOPED_TRACE("sub.mp4");
        Mpeg4_Run run;
        run.Run(Read_Fixture("sub.mp4"));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u) << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Text, "CodecID"), "tx3g");
    }
    {
        SCOPED_TRACE("sub-forced.mp4");
        Mpeg4_Run run;
        run.Run(Read_Fixture("sub-forced.mp4"));
        // The kind box marks the track forced; its sample description's flags, unset, add no "No".
        EXPECT_EQ(run.Field(StreamKind::Text, "Forced"), "Yes") << run.All_Fields();
    }
}

// The "iTunMOVI" free-form item: a property list of the movie's people and studio.
TEST(Mpeg4Metadata, MoviePropertyListGivesTheCredits) {
    // The cast is an array of dictionaries, one per person, while the studio is a plain string.
    // Both shapes therefore have to be read: the names are gathered into one Actor field with " /
    // " between them, and the studio fills its field directly.
    const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>cast</key><array><dict><key>name</key><string>Ann</string></dict>"
                              "<dict><key>name</key><string>Bob</string></dict></array>"
                              "<key>studio</key><string>Blue Films</string></dict></plist>";
    // A free-form item has no code of its own; its "mean" and "name" boxes together say what it
    // is. They are placed before the data, so the value's meaning is known when it is read.
    const std::string item = Box("----", Full_Box("mean", 0, 0, "com.apple.iTunes") +
                                             Full_Box("name", 0, 0, "iTunMOVI") + Box("data", U32(1) + U32(0) + plist));
    Mpeg4_Run run;
    run.Run(Movie_Udta(Meta("mdir", {}, item)));
    EXPECT_EQ(run.Field(StreamKind::General, "Actor"), "Ann / Bob");
    EXPECT_EQ(run.Field(StreamKind::General, "ProductionStudio"), "Blue Films");
}

// Spherical Video V1 metadata in a "uuid" box of the video track.
TEST(Mpeg4Metadata, TrackSphericalMetadataMakesTheVideoSpatial) {
    // A "uuid" box is told apart by these 16 bytes and not by its four-character code, so with a
    // single byte changed it would be a box of another type.
    constexpr std::array<std::uint8_t, 16> spherical = {0xFF, 0xCC, 0x82, 0x63, 0xF8, 0x55, 0x4A, 0x93,
                                                        0x88, 0x14, 0x58, 0x7A, 0x02, 0x52, 0x1F, 0xDD};
    const std::string xml =
        "<?xml version=\"1.0\"?><rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\"><GSpherical:Spherical>true</"
        "GSpherical:Spherical>"
        "<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
        "<GSpherical:StereoMode>left-right</GSpherical:StereoMode></rdf:SphericalVideo>";
    // The metadata goes into the track of an otherwise ordinary DV movie of one frame. The DV
    // format check below then shows that the additional box does not disturb the parsing of the
    // track.
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Extra_Track_Boxes = Uuid_Box(spherical, xml);
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Ntsc_Frames(1), options));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "Spatial"), "Yes");
    EXPECT_EQ(run.Field(StreamKind::Video, "Spatial Format"), "Spherical Video");
    EXPECT_EQ(run.Field(StreamKind::Video, "Spatial ProjectionType"), "equirectangular");
    // The stereo mode is translated and not copied: left-right in the XML becomes the side by side
    // layout with the left eye first.
    EXPECT_EQ(run.Field(StreamKind::Video, "MultiView_Layout"), "Side by Side (left eye first)");
}

} // namespace mpeg4_metadata_test
