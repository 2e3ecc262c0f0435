// The audio tag parsers (ID3v2, ID3v1, APE, Lyrics3, Vorbis comments): fed as their hosts feed them, and through
// the library on the fixtures and on files with tags spliced in.
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/shared/Tag_Parsers.h"
#include "parsers/shared/Wave_Speaker_Masks.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Tag_Writer.h"

#include "Base64.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace tag_parsers_test {

using orbicle::StreamKind;
using orbicle::Tag_Kind;
namespace w = tag_writer;

// One-letter names keep the case tables below compact: a table row names its stream kind in one
// character.
constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;
constexpr StreamKind I = StreamKind::Image;
constexpr StreamKind M = StreamKind::Menu;
constexpr StreamKind T = StreamKind::Text;

using Field_List = std::vector<std::pair<const char*, const char*>>;

// A tag parser fed the exact bytes, then finished, as a host does.
struct Tag_Run {
    // The whole input goes in as one frame and the parser is finished before the constructor
    // returns, so fields and counts can be read at once. The byte count is handed to the feed
    // along with the parser.
    Tag_Run(std::unique_ptr<orbicle::File__Analyze> parser, const std::string& bytes)
        : Feed(std::move(parser), 1.0F, bytes.size()) {
        Feed.Frame(bytes);
        Feed.Finish();
    }
    // Position picks one stream among those of the kind, counted from 0. The tests here read the
    // first one.
    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Feed.Field(kind, name, position);
    }
    std::uint64_t Count(StreamKind kind) { return Feed.Sub->Count_Streams(kind); }
    // The text of a failure message: the fields of all streams, so that a value put under another
    // name or kind can be spotted.
    std::string All() { return trelvox_test::All_Fields(*Feed.Sub); }
    // Public, since tests ask Feed.Sub directly whether the parser accepted or finished.
    sub_parser_feed::Sub_Parser_Feed Feed;
};

// The factory is told the size of exactly the bytes that are then fed, so a shortened input also
// has a shortened tag size. The result is built in the caller's object, with no move of the
// parser.
Tag_Run Run_Tag(Tag_Kind kind, const std::string& bytes) {
    return Tag_Run(orbicle::Make_Tag_Parser_Of_Kind(kind, bytes.size()), bytes);
}

// Vorbis comments with FLAC's kinds: the specific Audio, the others General.
Tag_Run Run_Comments(const std::string& block) {
    // The first kind is where stream-specific values such as the encoder or the track gain end up.
    // The Vendors test needs other kinds there and builds its Tag_Run itself.
    return Tag_Run(orbicle::Make_VorbisCom_Parser(A, G, G), block);
}

// An expected "" checks that the field has no value. EXPECT rather than ASSERT lets one run report
// all wrong fields of a case, and the title tells which table row failed.
void Expect_Fields(Tag_Run& run, StreamKind kind, const Field_List& fields, const std::string& title) {
    for (const auto& [name, value] : fields)
        EXPECT_EQ(run.Field(kind, name), value) << title << ": " << name << "\n" << run.All();
}

// A file in a scratch folder of its own, analysed by the library.
struct File_Analysis {
    // The file must exist on disk before the library opens it, so the constructor creates folder
    // and file, sets the option and only then opens. A null parse_speed leaves the library's own
    // setting untouched.
    explicit File_Analysis(const std::string& bytes, const char* name = "tagged",
                           const char16_t* parse_speed = nullptr) {
        // mkdtemp writes the unique name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/tag-parsers-XXXXXX";
        Folder = mkdtemp(folder);
        Path = Folder + "/" + name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so
        // Open_File below sees the complete file. Writing by data and size keeps the NUL bytes of
        // the tags.
        std::ofstream(Path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        vosk::WideString path;
        path.Decode_Utf8(Path);
        // Set before Open_File, because the file is analysed during that call.
        if (parse_speed) Analysis.Set_Option(u"File_ParseSpeed", parse_speed);
        Opened = Analysis.Open_File(path);
    }
    // The file goes first: rmdir removes a folder only when it is empty.
    ~File_Analysis() {
        std::remove(Path.c_str());
        rmdir(Folder.c_str());
    }
    // The library takes the position before the name. The result becomes UTF-8 so that it compares
    // with plain literals.
    std::string Field(StreamKind kind, const char16_t* name, std::uint64_t position = 0) {
        return Analysis.Get_Field_By_Name(kind, position, name).Encode_Utf8();
    }
    // Kept for the destructor, which needs both to clean up.
    std::string Folder, Path;
    orbicle::Orbicle_Internal Analysis;
    // What Open_File answered. The tests assert 1 before they read fields, so a failed open is not
    // reported as a row of wrong values.
    std::uint64_t Opened = 0;
};

std::string Fixture(const char* name) {
    return trelvox_test::Read_Fixture(name);
}

// ---------------------------------------------------------------------------------------------------------------
// ID3v2

TEST(Id3v2, PictureTypeNames) {
    // The types are int so that a failure prints a number; a std::uint8_t would be streamed as a
    // character. From 21 on the expected name is the number itself in decimal, up to the largest
    // byte, 255.
    const std::pair<int, const char*> names[] = {{0, "Picture"},    {3, "Cover"},          {8, "Performer"},
                                                 {10, "Performer"}, {20, "PublisherLogo"}, {21, "21"},
                                                 {25, "25"},        {255, "255"}};
    for (const auto& [type, name] : names)
        EXPECT_EQ(orbicle::Get_Id3v2_PictureType_Name(static_cast<std::uint8_t>(type)), name) << type;
}

// The whole way from file to fields. The track number and its total arrive in two fields, 5 and
// 12, and the title is readable both as Track and as Title.
TEST(Id3v2, Id3v23FixtureThroughTheLibrary) {
    File_Analysis file(Fixture("id3v23.mp3"), "id3v23.mp3");
    ASSERT_EQ(file.Opened, 1u);
    const std::pair<const char16_t*, const char*> fields[] = {
        {u"Format", "MPEG Audio"}, {u"Track", "Tom & Jerry"},
        {u"Title", "Tom & Jerry"}, {u"Performer", "A"},
        {u"Album", "B"},           {u"Recorded_Date", "2003"},
        {u"Track/Position", "5"},  {u"Track/Position_Total", "12"},
        {u"Genre", "Rock"}};
    // A char16_t name does not print as text on a narrow stream, hence the conversion for the
    // message.
    for (const auto& [name, value] : fields)
        EXPECT_EQ(file.Field(G, name), value) << vosk::WideString(name).Encode_Utf8();
}

// An ID3v2 title, and an ID3v1 tag of the same title that adds nothing.
TEST(Id3v2, LeadingAndTrailingTagsOfOneFile) {
    // Had the second tag been added instead of recognised as equal, the value would no longer be a
    // single "Hello".
    File_Analysis file(Fixture("cbr-id3.mp3"), "cbr-id3.mp3");
    ASSERT_EQ(file.Opened, 1u);
    EXPECT_EQ(file.Field(G, u"Title"), "Hello");
    EXPECT_EQ(file.Field(G, u"Track"), "Hello");
}

// A row of the table holds the frames of one tag and the fields they must give on one stream kind.
// Rows with two frames check their order: which one wins, or how they join.
TEST(Id3v2, Values) {
    // The payload of a user text frame is the description, a NUL and the value. The NUL is added
    // as a character because a literal would end at it.
    const auto txxx = [](const std::string& description, const std::string& value) {
        return w::Id3v2_Frame(3, "TXXX", w::Text(description + '\0' + value));
    };
    // The owner name, a NUL, then the time stamp as eight big-endian bytes. The clock runs at 90
    // kHz, so 900000 is stored as 00 00 00 00 00 0D BB A0 and must read as 900000 / 90 = 10000 ms.
    const auto priv = [](std::uint64_t dts) {
        std::string payload = "com.apple.streaming.transportStreamTimestamp";
        payload += '\0';
        // The shift must be a signed type: with an unsigned one the test for >= 0 would hold for
        // ever.
        for (int shift = 56; shift >= 0; shift -= 8)
            payload += static_cast<char>(dts >> shift);
        // A version 4 frame, unlike the TXXX helper above, so its rows use version 4 tags too.
        return w::Id3v2_Frame(4, "PRIV", payload);
    };
    // RGAD: peak 0, a track adjustment of +3.0 dB (name 1, originator 3).
    const std::string rgad = w::Id3v2_Frame(3, "RGAD", std::string("\0\0\0\0\x2C\x1E", 6));
    // Version is the version of the tag header and has to match the one the row's frames were
    // built with, since version 2.2 frames have shorter IDs and sizes than later ones.
    struct Case {
        const char* Title;
        int Version;
        std::string Frames;
        StreamKind Kind;
        Field_List Fields;
    };
    // TDAT is day then month, so "0512" with year 2003 gives 2003-12-05. The RGAD bytes 2C 1E are
    // the bits 001 011 0 000011110: name 1, originator 3, plus sign, and 30 tenths, so 3.0 dB. The
    // first-played stamp counts 100 ns steps from 1601; 116444736000000000 is the start of 1970,
    // and the row after it is 10000000 steps, one second, earlier. 0x200000000 is 2 to the power
    // 33, the first value that 33 bits cannot hold.
    const Case cases[] = {
        {"v2.3 date parts",
         3,
         w::Id3v2_Frame(3, "TYER", w::Text("2003")) + w::Id3v2_Frame(3, "TDAT", w::Text("0512")) +
             w::Id3v2_Frame(3, "TIME", w::Text("1530")),
         G,
         {{"Recorded_Date", "2003-12-05 15:30"}}},
        {"TDRC of a year", 4, w::Id3v2_Frame(4, "TDRC", w::Text("2003")), G, {{"Recorded_Date", "2003"}}},
        {"TDRC with a time",
         4,
         w::Id3v2_Frame(4, "TDRC", w::Text("2003-12-05T15:30:00")),
         G,
         {{"Recorded_Date", "2003-12-05 15:30:00 UTC"}}},
        {"track total only",
         3,
         w::Id3v2_Frame(3, "TRCK", w::Text("/12")),
         G,
         {{"Track/Position", ""}, {"Track/Position_Total", "12"}}},
        {"genre number and name", 3, w::Id3v2_Frame(3, "TCON", w::Text("(17)Rock")), G, {{"Genre", "17"}}},
        {"genre 255", 3, w::Id3v2_Frame(3, "TCON", w::Text("(255)")), G, {{"Genre", ""}}},
        {"v2.2 genre 255", 2, w::Id3v2_Frame(2, "TCO", w::Text("(255)")), G, {{"Genre", ""}}},
        {"replay gain replaces RGAD",
         3,
         rgad + txxx("replaygain_track_gain", "-6.48 dB"),
         A,
         {{"ReplayGain_Gain", "-6.48"}}},
        {"RGAD fills an empty gain only",
         3,
         txxx("replaygain_track_gain", "-6.48 dB") + rgad,
         A,
         {{"ReplayGain_Gain", "-6.48"}}},
        {"RGAD alone", 3, rgad, A, {{"ReplayGain_Gain", "3.0"}}},
        {"first played",
         3,
         txxx("first_played_timestamp", "116444736000000000"),
         G,
         {{"Played_First_Date", "1970-01-01 00:00:00.000 UTC"}}},
        {"first played before 1970",
         3,
         txxx("first_played_timestamp", "116444735990000000"),
         G,
         {{"Played_First_Date", ""}}},
        {"transport stream time stamp", 4, priv(900000), A, {{"Delay", "10000"}}},
        {"time stamp beyond 33 bits", 4, priv(0x200000000ull), A, {{"Delay", ""}}},
        {"v2.2 frames",
         2,
         w::Id3v2_Frame(2, "TT2", w::Text("Song")) + w::Id3v2_Frame(2, "TP1", w::Text("Band")) +
             w::Id3v2_Frame(2, "TAL", w::Text("Disc")),
         G,
         {{"Track", "Song"}, {"Performer", "Band"}, {"Album", "Disc"}}},
        {"three-character IDs in v2.3",
         3,
         w::Id3v2_Frame(3, std::string("TT2\0", 4), w::Text("Song")),
         G,
         {{"Track", "Song"}}},
        {"v2.2 file webpage, size and settings",
         2,
         w::Id3v2_Frame(2, "WAF", "http://a") + w::Id3v2_Frame(2, "TSI", w::Text("12")) +
             w::Id3v2_Frame(2, "TSS", w::Text("Lame")),
         G,
         {{"Official audio file webpage", "http://a"}, {"Size", "12"}, {"Encoded_Library", "Lame"}}},
        {"UTF-16 text",
         3,
         w::Id3v2_Frame(3, "TIT2",
                        std::string("\x01\xFF\xFE"
                                    "C\0a\0f\0\xE9\0",
                                    11)),
         G,
         {{"Track", "Café"}}},
    };
    // The two replay gain rows hold the same frames in opposite order and expect the same -6.48:
    // the text frame overwrites a gain from RGAD, while RGAD leaves an existing gain alone.
    for (const Case& c : cases) {
        // A new parser for each row, so no value of one row can fill or block a field of the next.
        Tag_Run run = Run_Tag(Tag_Kind::Id3v2, w::Id3v2_Tag(c.Version, c.Frames));
        Expect_Fields(run, c.Kind, c.Fields, c.Title);
    }
}

// Frames that carry a description with their text, where the description decides the field: the
// same COMM frame may become a comment, a mood, an encoder name or nothing.
TEST(Id3v2, PairFrames) {
    // A comment payload is a three-letter language, the description, a NUL and the text. An empty
    // description marks the ordinary comment.
    const auto comm = [](const std::string& description, const std::string& text) {
        return w::Id3v2_Frame(3, "COMM", w::Text("eng" + description + '\0' + text));
    };
    // No kind and no version here: all rows are version 2.3 tags whose fields are read from the
    // General stream.
    struct Case {
        const char* Title;
        std::string Frames;
        Field_List Fields;
    };
    // The mood from a comment fills an empty field only, so "Sad" from TMOO stays. A DISCNUMBER
    // does replace: after TPOS "1/2" the position becomes 3, and the total keeps its 2. Where a
    // row expects an empty Comment, the text must not show up there as well. A NUL is written as
    // std::string(1, '\0') because it would cut a literal short.
    const Case cases[] = {
        {"iTunNORM", comm("iTunNORM", " 0000"), {{"iTunNORM", ""}, {"Comment", ""}}},
        {"ExactAudioCopy",
         comm("", "ExactAudioCopy v1.0b3"),
         {{"Encoded_Application", "ExactAudioCopy v1.0b3"}, {"Comment", ""}}},
        {"comment", comm("", "Nice"), {{"Comment", "Nice"}}},
        {"mood", comm("MusicMatch_Mood", "Calm"), {{"Mood", "Calm"}}},
        {"mood kept", w::Id3v2_Frame(3, "TMOO", w::Text("Sad")) + comm("MusicMatch_Mood", "Calm"), {{"Mood", "Sad"}}},
        {"lyrics",
         w::Id3v2_Frame(3, "USLT", w::Text("engIntro" + std::string(1, '\0') + "la la")),
         {{"Lyrics", "Intro: la la"}}},
        {"user URL", w::Id3v2_Frame(3, "WXXX", w::Text(std::string(1, '\0') + "http://x")), {{"URL", "http://x"}}},
        {"disc number replaces",
         w::Id3v2_Frame(3, "TPOS", w::Text("1/2")) +
             w::Id3v2_Frame(3, "TXXX", w::Text("DISCNUMBER" + std::string(1, '\0') + "3")),
         {{"Part/Position", "3"}, {"Part/Position_Total", "2"}}},
        {"Olympus",
         w::Id3v2_Frame(3, "XOLY",
                        "OLYM" + std::string(8, '\0') + w::Fixed("DS-30", 16) + std::string(10, '\0') +
                            std::string(12, '1') + std::string(12, '2') + "000010"),
         {{"Encoded_Hardware_CompanyName", "Olympus"}, {"Encoded_Hardware_Model", "DS-30"}}},
    };
    for (const Case& c : cases) {
        Tag_Run run = Run_Tag(Tag_Kind::Id3v2, w::Id3v2_Tag(3, c.Frames));
        Expect_Fields(run, G, c.Fields, c.Title);
        // The Olympus frame's fixed duration says nothing of the recording.
        EXPECT_EQ(run.Field(A, "Duration"), "") << c.Title;
    }
}

// A mapping set by the user takes precedence over the built-in meaning of a frame. The first run
// below is there for its side effect alone, so its result is dropped; without it, loading the
// configuration could come after the mapping.
TEST(Id3v2, CustomMappingComesFirst) {
    // The configuration is loaded by the first parser; the mapping is set after.
    Run_Tag(Tag_Kind::Id3v2, w::Id3v2_Tag(3, w::Id3v2_Frame(3, "TIT2", w::Text("X"))));
    // The parts are tag format, frame ID and target field. The mapping goes into the process-wide
    // instance, not into a parser, and must be in place before the next Run_Tag.
    orbicle::Global_Config::Instance().Set_CustomMapping(u"Id3v2,TIT3,Title");
    Tag_Run run = Run_Tag(Tag_Kind::Id3v2, w::Id3v2_Tag(3, w::Id3v2_Frame(3, "TIT3", w::Text("Sub"))));
    EXPECT_EQ(run.Field(G, "Title"), "Sub") << run.All();
    // The value goes to the mapped field instead of, not in addition to, this one.
    EXPECT_EQ(run.Field(G, "Track_More"), "");
}

// How far the parser steps for a frame when the stored size, the flags and the real bytes
// disagree. A second frame after the odd one shows whether the step was right.
TEST(Id3v2, FrameLayout) {
    // Unsynchronisation: stored size 10 with two FF 00 pairs; the handler sees 10 bytes, the frame takes 12.
    const std::string unsynchronised = w::Id3v2_Frame(3, "TIT2", std::string("\0A\xFF\0B\xFF\0CDEFG", 12), 0, 10) +
                                       w::Id3v2_Frame(3, "TPE1", w::Text("P"));
    // 0x80 in the tag header turns unsynchronisation on. The payload 00 A FF 00 B FF 00 C D E F G
    // is 12 bytes; dropping the 00 after each FF leaves the 10 that the frame's size states.
    Tag_Run unsync = Run_Tag(Tag_Kind::Id3v2, w::Id3v2_Tag(3, unsynchronised, 0x80));
    // FF is the Latin-1 letter whose UTF-8 form is C3 BF. The literals are split because B and C
    // are hexadecimal digits and would be read as part of the escape before them.
    EXPECT_EQ(unsync.Field(G, "Track"), std::string("A\xC3\xBF"
                                                    "B\xC3\xBF"
                                                    "CDEFG"))
        << unsync.All();
    // The next frame is found only after a step of 12 bytes; a step of the stated 10 would land on
    // the F of the title.
    EXPECT_EQ(unsync.Field(G, "Performer"), "P");
    EXPECT_TRUE(unsync.Feed.Sub->Is_Finished());

    // A data-length indicator is traced only: the frame is its stored bytes.
    const std::string with_length = w::Id3v2_Frame(4, "TIT2", w::Sync_Safe(1000) + w::Text("Song"), 0x0001) +
                                    w::Id3v2_Frame(4, "TPE1", w::Text("P"));
    // The flag 0x0001 puts four bytes, here stating 1000, in front of the text. They must be left
    // out of the title and must not change the step to the next frame, which the performer below
    // shows.
    Tag_Run length = Run_Tag(Tag_Kind::Id3v2, w::Id3v2_Tag(4, with_length));
    EXPECT_EQ(length.Field(G, "Track"), "Song") << length.All();
    EXPECT_EQ(length.Field(G, "Performer"), "P");

    // The last frame brings the remaining size to 0: finished without padding.
    Tag_Run exact = Run_Tag(Tag_Kind::Id3v2, w::Id3v2_Tag(3, w::Id3v2_Frame(3, "TIT2", w::Text("X"))));
    EXPECT_TRUE(exact.Feed.Sub->Is_Finished());
    EXPECT_EQ(exact.Field(G, "Track"), "X");

    // A frame claiming more than the tag holds is cut at the tag's end.
    Tag_Run cut = Run_Tag(Tag_Kind::Id3v2, w::Id3v2_Tag(3, w::Id3v2_Frame(3, "TIT2", w::Text("Y"), 0, 0xFFFFFFF0)));
    // The stated size of nearly 4 GiB must neither make the parser wait for more bytes nor lose
    // the text that is there.
    EXPECT_EQ(cut.Field(G, "Track"), "Y") << cut.All();
}

// One APIC frame feeds two streams: an Image stream with the picture's own properties, and Cover
// fields on the General stream.
TEST(Id3v2, PictureThroughTheLibrary) {
    File_Analysis file(Fixture("id3v24-apic.mp3"), "id3v24-apic.mp3");
    ASSERT_EQ(file.Opened, 1u);
    // An ASSERT, since the fields below mean nothing without exactly one picture.
    ASSERT_EQ(file.Analysis.Get_Stream_Count(I), 1u);
    // The description "Front" becomes the image's title. Format and dimensions come from the
    // embedded PNG itself, and 101 is the size of the picture data without the frame around it.
    const std::pair<const char16_t*, const char*> image[] = {
        {u"Type", "Cover"},     {u"MuxingMode", "ID3v2 APIC"}, {u"Title", "Front"}, {u"InternetMediaType", "image/png"},
        {u"StreamSize", "101"}, {u"Format", "PNG"},            {u"Width", "16"},    {u"Height", "16"},
    };
    for (const auto& [name, value] : image)
        EXPECT_EQ(file.Field(I, name), value) << vosk::WideString(name).Encode_Utf8();
    // The same picture as General sees it: the description and type have names of their own here,
    // with the long form "Cover (front)" where the image says "Cover". Title is the recording's
    // and not the picture's.
    const std::pair<const char16_t*, const char*> general[] = {{u"Cover", "Yes"},
                                                               {u"Cover_Description", "Front"},
                                                               {u"Cover_Type", "Cover (front)"},
                                                               {u"Cover_Mime", "image/png"},
                                                               {u"Title", "T"},
                                                               {u"Recorded_Date", "2003-12-05 15:30:00 UTC"}};
    for (const auto& [name, value] : general)
        EXPECT_EQ(file.Field(G, name), value) << vosk::WideString(name).Encode_Utf8();
    // The gain is a tag value but belongs to the sound, so it is looked up on the Audio stream.
    EXPECT_EQ(file.Field(A, u"ReplayGain_Gain"), "-6.48");

    // Read whole, the bytes the audio parser read are the audio's, not the picture's.
    File_Analysis full(Fixture("id3v24-apic.mp3"), "id3v24-apic.mp3", u"1");
    // The parse speed of 1 makes the library read to the end, where frame counts and stream sizes
    // are settled again. The picture must keep its 101 bytes and get no frame count from that.
    ASSERT_EQ(full.Opened, 1u);
    EXPECT_EQ(full.Field(I, u"StreamSize"), "101");
    EXPECT_EQ(full.Field(I, u"FrameCount"), "");
    EXPECT_EQ(full.Field(A, u"StreamSize"), "2088");
}

// Version 2.2 names the picture's format with three letters where later versions write a MIME
// type.
TEST(Id3v2, Version2PictureFormat) {
    const std::string png = Fixture("cover.png");
    // Text encoding 0, "JPG", picture type 3, the description up to its NUL, then the data. The
    // length 5 is given since the literal starts with a NUL. The data is a PNG on purpose: the
    // MIME type expected below is image/jpeg, so it is derived from the three letters and not from
    // the content.
    const std::string frame = w::Id3v2_Frame(2, "PIC", std::string("\0JPG\x03", 5) + "Desc" + '\0' + png);
    Tag_Run run = Run_Tag(Tag_Kind::Id3v2, w::Id3v2_Tag(2, frame));
    ASSERT_EQ(run.Count(I), 1u) << run.All();
    EXPECT_EQ(run.Field(I, "InternetMediaType"), "image/jpeg");
    EXPECT_EQ(run.Field(G, "Cover_Mime"), "image/jpeg");
}

// ---------------------------------------------------------------------------------------------------------------
// Vorbis comments

TEST(VorbisCom, Comments) {
    // Comments are complete "KEY=value" strings in file order. Kind is the one stream the row's
    // fields are read from.
    struct Case {
        const char* Title;
        std::vector<std::string> Comments;
        StreamKind Kind;
        Field_List Fields;
    };
    // The meaning of some keys depends on the others: ARTIST is the performer until a PERFORMER
    // appears, then it is the composer, and ALBUMARTIST shifts in the same way. Different values
    // of one key join as "A / B", but an equal value arriving twice, as with DATE and YEAR or a
    // total of 9, stays single. Gains are written with two decimals, album gain on General and
    // track gain on Audio. In the chapter row the name reaches the time although their numbers,
    // 001 and 005, differ.
    const Case cases[] = {
        {"two artists", {"ARTIST=A", "ARTIST=B"}, G, {{"Performer", "A / B"}, {"Composer", ""}}},
        {"artists and a performer",
         {"ARTIST=A", "ARTIST=B", "PERFORMER=C"},
         G,
         {{"Performer", "C"}, {"Composer", "A / B"}}},
        {"album artist alone", {"ALBUMARTIST=X"}, G, {{"Album/Performer", "X"}}},
        {"album artist with other performers",
         {"ARTIST=A", "PERFORMER=C", "ALBUMARTIST=X"},
         G,
         {{"Album/Composer", "X"}, {"Album/Performer", ""}}},
        {"date then year", {"DATE=2001", "YEAR=2001"}, G, {{"Recorded_Date", "2001"}}},
        {"disc", {"DISC=2/3"}, G, {{"Part/Position", "2"}, {"Part/Position_Total", "3"}}},
        {"track number and count", {"TRACKNUMBER=3/9"}, G, {{"Track/Position", "3"}, {"Track/Position_Total", "9"}}},
        {"disc number and count", {"DISCNUMBER=2/3"}, G, {{"Part/Position", "2"}, {"Part/Position_Total", "3"}}},
        {"count alone", {"TRACKNUMBER=/9"}, G, {{"Track/Position", ""}, {"Track/Position_Total", "9"}}},
        {"count written twice", {"TRACKNUMBER=3/9", "TRACKTOTAL=9"}, G, {{"Track/Position_Total", "9"}}},
        {"lower-case title", {"title=Foo"}, G, {{"Title", "Foo"}}},
        {"own key", {"mykey=1"}, G, {{"mykey", "1"}}},
        {"hidden key", {"MUSICBRAINZ_TRACKID=abc"}, G, {{"MUSICBRAINZ_TRACKID", "abc"}}},
        {"album gain", {"REPLAYGAIN_ALBUM_GAIN=-1.5 dB"}, G, {{"Album_ReplayGain_Gain", "-1.50"}}},
        {"track gain", {"REPLAYGAIN_TRACK_GAIN=-3.5 dB"}, A, {{"ReplayGain_Gain", "-3.50"}}},
        {"no equal sign", {"NOTHING"}, G, {{"NOTHING", ""}}},
        {"not UTF-8", {"TITLE=Caf\xE9"}, G, {{"Title", "Café"}}},
        {"chapter names", {"CHAPTER001=00:00:00.000", "CHAPTER005NAME=Intro"}, M, {{"00:00:00.000", "Intro"}}},
    };
    for (const Case& c : cases) {
        Tag_Run run = Run_Comments(w::Vorbis_Block("v", c.Comments));
        Expect_Fields(run, c.Kind, c.Fields, c.Title);
    }
}

// The mask 0x3F sets the six lowest speaker bits, the usual 5.1 layout. The expected texts come
// from the library's own builders, so this checks that the hexadecimal text is read and passed on,
// not how the layouts are worded.
TEST(VorbisCom, ChannelMask) {
    Tag_Run run = Run_Comments(w::Vorbis_Block("v", {"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x3F"}));
    EXPECT_EQ(run.Field(A, "ChannelPositions"), orbicle::Build_ChannelPositions_FromMask(0x3F));
    EXPECT_EQ(run.Field(A, "ChannelPositions/String2"), orbicle::Build_ChannelPositions2_FromMask(0x3F));
    EXPECT_EQ(run.Field(A, "ChannelLayout"), orbicle::Build_ChannelLayout_FromMask(0x3F));
}

TEST(VorbisCom, Vendors) {
    // Specific is both the kind given to the parser and the kind the fields are read from.
    struct Case {
        const char* Vendor;
        StreamKind Specific;
        Field_List Fields;
    };
    // The vendor string carries a build date which is looked up: 20020717 is version 1.0. A date
    // with no known release, 20991231, is itself reported as the version but still gives a
    // formatted date. With Video as the specific kind the vendor leaves no encoder field there.
    const Case cases[] = {
        {"Xiph.Org libVorbis I 20020717",
         A,
         {{"Encoded_Library_Name", "libVorbis"},
          {"Encoded_Library_Version", "1.0"},
          {"Encoded_Library_Date", "2002-07-17"}}},
        {"Xiph.Org libVorbis I 20991231",
         A,
         {{"Encoded_Library_Name", "libVorbis"},
          {"Encoded_Library_Version", "20991231"},
          {"Encoded_Library_Date", "2099-12-31"}}},
        {"Xiph.Org libVorbis I 20020717", StreamKind::Video, {{"Encoded_Library", ""}}},
        // libvorbis 1.3 and later name their release after the date.
        {"Xiph.Org libVorbis I 20200704 (Reducing Environment)",
         A,
         {{"Encoded_Library_Name", "libVorbis"},
          {"Encoded_Library_Version", "1.3.7"},
          {"Encoded_Library_Date", "2020-07-04"}}},
        {"Xiph.Org libVorbis I 20150105 (\u26C4\u26C4\u26C4\u26C4)",
         A,
         {{"Encoded_Library_Version", "1.3.5"}, {"Encoded_Library_Date", "2015-01-05"}}},
        {"Xiph.Org libVorbis I 20140122 (Turpak\u00E4r\u00E4jiin)", A, {{"Encoded_Library_Version", "1.3.4"}}},
    };
    for (const Case& c : cases) {
        // Built directly, because Run_Comments always names Audio as the specific kind.
        Tag_Run run(orbicle::Make_VorbisCom_Parser(c.Specific, G, G), w::Vorbis_Block(c.Vendor, {}));
        Expect_Fields(run, c.Specific, c.Fields, c.Vendor);
    }
}

// The same comments must read alike whatever wraps them; a wrong field for one name alone points
// at that container's host and not at the comment parser.
TEST(VorbisCom, TagsAsWrittenThroughTheLibrary) {
    // The same tags, native FLAC, FLAC in Ogg (its own metadata block), Opus and Vorbis in Ogg.
    for (const char* name : {"tags.flac", "tags-flac.oga", "tags.opus", "tags-vorbis.ogg"}) {
        File_Analysis file(Fixture(name), name);
        ASSERT_EQ(file.Opened, 1u) << name;
        // std::pair turns the literals into plain pointers, so entries of different text lengths
        // share the one type that a braced list needs.
        for (const auto& [field, value] :
             {std::pair{u"Title", "T"}, std::pair{u"Performer", "A"}, std::pair{u"Album", "B"},
              std::pair{u"Track/Position", "3"}, std::pair{u"Track/Position_Total", "9"},
              std::pair{u"Part/Position", "2"}, std::pair{u"Part/Position_Total", "3"}})
            EXPECT_EQ(file.Field(G, field), value) << name << " " << vosk::WideString(field).Encode_Utf8();
    }
    // The vendor string once more, this time from the codec's headers inside a Matroska file, with
    // the release looked up by its date.
    File_Analysis vorbis(Fixture("vorbis-lib.mka"), "vorbis-lib.mka");
    EXPECT_EQ(vorbis.Field(A, u"Encoded_Library_Name"), "libVorbis");
    EXPECT_EQ(vorbis.Field(A, u"Encoded_Library_Version"), "1.3.7");
    EXPECT_EQ(vorbis.Field(A, u"Encoded_Library_Date"), "2020-07-04");
}

// Chapter comments become a Menu stream whose field names are the times and whose values are the
// titles.
TEST(VorbisCom, OpusChaptersThroughTheLibrary) {
    File_Analysis file(Fixture("opus-chapters.opus"), "opus-chapters.opus");
    ASSERT_EQ(file.Opened, 1u);
    EXPECT_EQ(file.Field(G, u"Title"), "Tape 12");
    EXPECT_EQ(file.Field(G, u"Encoded_Application"), "Lavc libopus");
    EXPECT_EQ(file.Field(A, u"Encoded_Library"), "ffmpeg");
    ASSERT_EQ(file.Analysis.Get_Stream_Count(M), 1u);
    EXPECT_EQ(file.Field(M, u"00:00:00.000"), "Intro");
    EXPECT_EQ(file.Field(M, u"00:00:00.100"), "Part 2");
    // std::stoull throws on an empty text, so a missing position fails the test here. The chapters
    // are the Menu fields from begin up to but not including end, hence a difference of 2 for two
    // chapters.
    const std::uint64_t begin = std::stoull(file.Field(M, u"Chapters_Pos_Begin"));
    const std::uint64_t end = std::stoull(file.Field(M, u"Chapters_Pos_End"));
    EXPECT_EQ(end - begin, 2u);
    // The raw comment key must not remain as a field of its own on any of the three kinds once it
    // has become a chapter.
    for (StreamKind kind : {G, A, M})
        EXPECT_EQ(file.Field(kind, u"CHAPTER000"), "");
}

// The ways a comment can carry a picture: a whole FLAC picture block in Base64, bare image data in
// Base64, or a link to a file. The damaged forms must give no Image stream.
TEST(VorbisCom, Pictures) {
    const std::string flac = Fixture("picture.flac");
    // The PICTURE block: its 4-byte header stands at the first block header of type 6.
    std::size_t at = 4;
    std::string block;
    // A walk over the FLAC metadata blocks, starting behind the four-byte "fLaC" marker. The
    // condition guarantees that the four header bytes read in the loop are there.
    while (at + 4 <= flac.size()) {
        // The low seven bits are the block type; the top bit marks the last block and must not
        // take part in the comparison.
        const auto type = static_cast<std::uint8_t>(flac[at]) & 0x7F;
        // A 24-bit big-endian length. The casts are needed since a plain char may be signed, and a
        // byte from 0x80 up would then spoil the sum with its sign bits.
        const std::size_t size = static_cast<std::uint8_t>(flac[at + 1]) << 16 |
                                 static_cast<std::uint8_t>(flac[at + 2]) << 8 | static_cast<std::uint8_t>(flac[at + 3]);
        if (type == 6) {
            block = flac.substr(at + 4, size);
            break;
        }
        // Tested after the type, so a picture in the last block is still found. Without this stop
        // the walk would read audio frames as block headers.
        if (static_cast<std::uint8_t>(flac[at]) & 0x80) break;
        // The length excludes the header, so the step is four bytes more.
        at += 4 + size;
    }
    // Eight four-byte fields make 32, "image/png" 9 and the picture 101, together 142, which
    // leaves no bytes for a description. The offsets used below rest on this layout.
    ASSERT_EQ(block.size(), 142u);
    // The block is binary and comments are text, so it travels as Base64.
    Tag_Run picture = Run_Comments(w::Vorbis_Block("v", {"METADATA_BLOCK_PICTURE=" + vosk::Encode_Base64(block)}));
    ASSERT_EQ(picture.Count(I), 1u) << picture.All();
    EXPECT_EQ(picture.Field(I, "MuxingMode"), "FLAC Picture");
    EXPECT_EQ(picture.Field(G, "Cover_Type"), "Cover (front)");
    EXPECT_EQ(picture.Field(G, "Cover_Mime"), "image/png");

    // A data size past the decoded bytes: no picture.
    std::string long_block = block;
    // The data length stands right before the 101 data bytes, and index 142 - 101 - 1 = 40 is its
    // lowest byte. It goes from 0x65, which is 101, to 0x70, which is 112: eleven bytes more than
    // there are.
    long_block[long_block.size() - 101 - 1] = '\x70';
    Tag_Run too_long =
        Run_Comments(w::Vorbis_Block("v", {"METADATA_BLOCK_PICTURE=" + vosk::Encode_Base64(long_block)}));
    EXPECT_EQ(too_long.Count(I), 0u) << too_long.All();

    const std::string png = Fixture("cover.png");
    // This older form has no block around the image, so the MIME type needs a comment of its own.
    Tag_Run cover =
        Run_Comments(w::Vorbis_Block("v", {"COVERART=" + vosk::Encode_Base64(png), "COVERARTMIME=image/png"}));
    ASSERT_EQ(cover.Count(I), 1u) << cover.All();
    EXPECT_EQ(cover.Field(I, "MuxingMode"), "CoverArt");
    EXPECT_EQ(cover.Field(I, "InternetMediaType"), "image/png");

    // A link is recorded but not followed: there is a cover on General and no Image stream, as no
    // picture data is at hand.
    Tag_Run link = Run_Comments(w::Vorbis_Block("v", {"COVERARTFILELINK=x/y.jpg"}));
    EXPECT_EQ(link.Count(I), 0u);
    Expect_Fields(link, G, {{"Cover", "Yes"}, {"Cover_Description", "x/y.jpg"}, {"Cover_Data", "file://x/y.jpg"}},
                  "file link");

    // Picture data that is not Base64 gives nothing and no fault.
    Tag_Run garbage = Run_Comments(w::Vorbis_Block("v", {"METADATA_BLOCK_PICTURE=!!!@@@", "COVERART=%%%"}));
    EXPECT_EQ(garbage.Count(I), 0u);
}

// Counts and lengths in the block are claims, and the block's end has the last word. What was read
// before the false claim stays valid.
TEST(VorbisCom, BlockLimits) {
    // No comment: the encoder fields, and the host finishes the parser.
    Tag_Run empty = Run_Comments(w::Vorbis_Block("Xiph.Org libVorbis I 20020717", {}));
    // The vendor string comes before the comment count, so it is reported even with no comments.
    EXPECT_EQ(empty.Field(A, "Encoded_Library_Name"), "libVorbis");
    EXPECT_TRUE(empty.Feed.Sub->Is_Finished());
    // A count far above what follows, and a comment longer than the block.
    Tag_Run counted = Run_Comments(w::Vorbis_Block("v", {"TITLE=A"}, 0xFFFFFFFF));
    // The block holds one comment and announces 4294967295. The loop has to end with the bytes and
    // not with the count.
    EXPECT_EQ(counted.Field(G, "Title"), "A");
    // A second comment is appended by hand with a length of 0xFFFFFFF0 and a text of 8 bytes. A
    // length this close to the 32-bit limit would also wrap if it were added to a position in 32
    // bits.
    std::string cut = w::Vorbis_Block("v", {"TITLE=A"}) + w::Le32(0xFFFFFFF0u) + "ARTIST=B";
    // Vendor length takes four bytes and the vendor "v" one, so index 5 is the low byte of the
    // little-endian comment count. It goes from 1 to 2; otherwise the appended comment would not
    // be counted in.
    cut[4 + 1] = 2;
    Tag_Run over = Run_Comments(cut);
    EXPECT_EQ(over.Field(G, "Title"), "A");
    // The overlong comment is dropped as a whole, not cut to the bytes present.
    EXPECT_EQ(over.Field(G, "Performer"), "");
}

// ---------------------------------------------------------------------------------------------------------------
// APE

TEST(ApeTag, Items) {
    // Loaded before the table, because the two cover rows embed it as real picture data.
    const std::string png = Fixture("cover.png");
    struct Case {
        const char* Title;
        std::string Tag;
        StreamKind Kind;
        Field_List Fields;
    };
    // "3/12" is split into position and total, and a key without a known meaning is kept in
    // capitals, MyKey as MYKEY. A cover item is a file name, a NUL and the image; the name becomes
    // the picture's title. The front cover gets a short type name, while the custom one keeps its
    // key as the type.
    const Case cases[] = {
        {"text items",
         w::Ape_Tag({w::Ape_Item("Title", "T"), w::Ape_Item("Track", "3/12"), w::Ape_Item("MyKey", "1"),
                     w::Ape_Item("replaygain_track_gain", "-3.5 dB")},
                    true),
         G,
         {{"Title", "T"}, {"Track/Position", "3"}, {"Track/Position_Total", "12"}, {"MYKEY", "1"}}},
        {"track gain",
         w::Ape_Tag({w::Ape_Item("replaygain_track_gain", "-3.5 dB")}, true),
         A,
         {{"ReplayGain_Gain", "-3.50"}}},
        {"without header", w::Ape_Tag({w::Ape_Item("Album", "B")}, false), G, {{"Album", "B"}}},
        {"date", w::Ape_Tag({w::Ape_Item("Date", "2001")}, true), G, {{"Recorded_Date", "2001"}, {"DATE", ""}}},
        {"language", w::Ape_Tag({w::Ape_Item("Language", "fra")}, true), A, {{"Language", "fra"}}},
        {"front cover",
         w::Ape_Tag({w::Ape_Item("Cover Art (Front)", "front.png" + std::string(1, '\0') + png, 2)}, true),
         I,
         {{"MuxingMode", "APEv2"}, {"Title", "front.png"}, {"Type", "Cover"}}},
        {"custom cover",
         w::Ape_Tag({w::Ape_Item("Cover Art (Custom)", "c.png" + std::string(1, '\0') + png, 2)}, true),
         I,
         {{"Type", "Cover Art (Custom)"}}},
    };
    for (const Case& c : cases) {
        Tag_Run run = Run_Tag(Tag_Kind::ApeTag, c.Tag);
        Expect_Fields(run, c.Kind, c.Fields, c.Title);
    }
    // An item longer than the tag ends with it.
    const std::string cut = w::Ape_Tag({w::Ape_Item("Title", "T")}, false).substr(0, 12) + w::Le32(0xFFFFFFFF) +
                            w::Le32(0) + "Title" + '\0' + "T";
    Tag_Run run = Run_Tag(Tag_Kind::ApeTag, cut);
    EXPECT_TRUE(run.Feed.Sub->Is_Finished());
}

// id3v23.mp3 without its two ID3 tags.
std::string Mp3_Frames() {
    const std::string mp3 = Fixture("id3v23.mp3");
    // 117 bytes are the ID3v2 tag at the start and 128 the ID3v1 tag at the end. Other tests use
    // the same two numbers to cut the tags themselves out, so a changed fixture means changing
    // them all.
    return mp3.substr(117, mp3.size() - 117 - 128);
}

TEST(ApeTag, DateAndLanguageThroughTheLibrary) {
    // The APE keys have proper fields to go to, so the capitalised raw keys checked last must be
    // empty. The language code appears as a name in the readable field.
    File_Analysis file(Fixture("tags.wv"), "tags.wv");
    ASSERT_EQ(file.Opened, 1u);
    EXPECT_EQ(file.Field(G, u"Recorded_Date"), "2001");
    EXPECT_EQ(file.Field(A, u"Language/String"), "French");
    EXPECT_EQ(file.Field(G, u"DATE"), "");
    EXPECT_EQ(file.Field(G, u"LANGUAGE"), "");
}

TEST(ApeTag, AfterMpegAudioThroughTheLibrary) {
    const std::string wv = Fixture("apetag.wv");
    // The APE tag begins at byte 1216 of this fixture and runs to its end; CutTags relies on the
    // same offset.
    const std::string ape = wv.substr(1216);
    // With both ID3 tags removed, the values below can only come from the APE tag behind the
    // audio.
    File_Analysis alone(Mp3_Frames() + ape, "ape.mp3");
    ASSERT_EQ(alone.Opened, 1u);
    EXPECT_EQ(alone.Field(G, u"Title"), "T");
    EXPECT_EQ(alone.Field(G, u"Track/Position"), "3");
    EXPECT_EQ(alone.Field(G, u"Track/Position_Total"), "12");
    EXPECT_EQ(alone.Field(A, u"ReplayGain_Gain"), "-3.50");
    EXPECT_EQ(alone.Field(G, u"MYKEY"), "1");

    // Two tags that disagree: ID3v2 in front says track 5, APE at the end says 3. The leading
    // tag's value stays.
    File_Analysis both(Fixture("id3v23.mp3").substr(0, 117) + Mp3_Frames() + ape, "both.mp3");
    EXPECT_EQ(both.Field(G, u"Track/Position"), "5");
}

// ---------------------------------------------------------------------------------------------------------------
// ID3v1 and Lyrics3

TEST(Id3v1, Buffers) {
    // Text fields of ID3v1 are 30 bytes wide, so this one is completely full. It also has to
    // outlive the table, which keeps a pointer into it.
    const std::string thirty(30, 'x');
    struct Case {
        const char* Title;
        std::string Tag;
        Field_List Fields;
    };
    // A comment of 28 characters followed by a NUL leaves its last byte, 7, for the track number;
    // a comment filling all 30 bytes has no track. Genre 255 means none. The extended tag
    // continues a title that used up its 30 characters. As Windows-1252 the bytes 80 93 94 are the
    // euro sign and two curly quotes, while 81 is unassigned and gives the replacement character
    // EF BF BD.
    const Case cases[] = {
        {"version 1.1 track",
         w::Id3v1("T", "A", "B", "2003", std::string(28, 'c') + '\0' + '\x07', 17),
         {{"Track/Position", "7"}, {"Genre", "17"}, {"Track", "T"}, {"Recorded_Date", "2003"}}},
        {"full comment",
         w::Id3v1("T", "A", "B", "2003", thirty + "", 255),
         {{"Track/Position", ""}, {"Genre", ""}, {"Comment", thirty.c_str()}}},
        {"extended title",
         w::Id3v1_Extended("Long Title continuation", "", "", "") + w::Id3v1(thirty, "A", "B", "2003", "", 1),
         {{"Track", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxLong Title continuation"}}},
        {"ExactAudioCopy",
         w::Id3v1("T", "A", "B", "2003", "ExactAudioCopy v0.99", 1),
         {{"Encoded_Application", "ExactAudioCopy v0.99"}, {"Comment", ""}}},
        {"Latin-1", w::Id3v1("Caf\xE9", "", "", "", "", 1), {{"Track", "Café"}}},
        {"UTF-8", w::Id3v1("Caf\xC3\xA9", "", "", "", "", 1), {{"Track", "Café"}}},
        {"Windows-1252", w::Id3v1("\x80\x93\x94\x81", "", "", "", "", 1), {{"Track", "€“”\xEF\xBF\xBD"}}},
    };
    // The decoding of 8-bit text must not depend on the locale of the process, so the whole table
    // runs under a UTF-8 one and under the plain one.
    for (const char* locale : {"C.UTF-8", "C"}) {
        std::setlocale(LC_ALL, locale);
        for (const Case& c : cases) {
            Tag_Run run = Run_Tag(Tag_Kind::Id3, c.Tag);
            Expect_Fields(run, G, c.Fields, std::string(c.Title) + " " + locale);
        }
    }
    // "C" is the locale a program starts in; this brings it back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST(Lyrics3, Buffers) {
    // "Codec" is kept in the legacy field set.
    const trelvox_test::Legacy_On legacy;
    // Even with no lyrics between its markers the tag is a Text stream.
    Tag_Run v1 = Run_Tag(Tag_Kind::Lyrics3, w::Lyrics3v1(""));
    ASSERT_EQ(v1.Count(T), 1u);
    EXPECT_EQ(v1.Field(T, "Codec"), "Lyrics3");
    // Without its first byte the opening marker no longer matches, and the parser must not accept
    // the input.
    Tag_Run short_v1 = Run_Tag(Tag_Kind::Lyrics3, w::Lyrics3v1("").substr(1));
    EXPECT_FALSE(short_v1.Feed.Sub->Is_Accepted());

    // Three fields in a row: the artist comes last, so it is found only if the sizes of the two
    // before it were stepped over correctly.
    const std::string fields =
        w::Lyrics3v2_Field("IND", "11") + w::Lyrics3v2_Field("LYR", "la la") + w::Lyrics3v2_Field("EAR", "Artist");
    Tag_Run v2 = Run_Tag(Tag_Kind::Lyrics3v2, w::Lyrics3v2(fields));
    ASSERT_EQ(v2.Count(T), 1u);
    EXPECT_EQ(v2.Field(T, "Codec"), "Lyrics3v2");
    EXPECT_EQ(v2.Field(G, "Performer"), "Artist");
    EXPECT_TRUE(v2.Feed.Sub->Is_Finished());

    // The field states 99999 bytes, the most that five digits can hold, in a tag of a few dozen.
    // The parser has to finish all the same.
    Tag_Run over = Run_Tag(Tag_Kind::Lyrics3v2, w::Lyrics3v2(w::Lyrics3v2_Field("EAR", "Artist", 99999)));
    EXPECT_TRUE(over.Feed.Sub->Is_Finished()) << over.All();
}

// ---------------------------------------------------------------------------------------------------------------
// Hosts

TEST(TagHosts, RiffAndAiff) {
    // In AIFF the ID3v2 tag sits in a chunk of its own, and its fields appear beside those of the
    // container.
    File_Analysis aiff(Fixture("id3-in-aiff.aiff"), "id3.aiff");
    ASSERT_EQ(aiff.Opened, 1u);
    EXPECT_EQ(aiff.Field(G, u"Performer"), "A");
    EXPECT_EQ(aiff.Field(G, u"Track/Position"), "5");
    EXPECT_EQ(aiff.Field(G, u"Track/Position_Total"), "12");
    EXPECT_EQ(aiff.Field(G, u"Title"), "Tape 12");

    // The same "ID3 " chunk at the end of an AIFF-C file (ffmpeg writes AIFF-C for every sample format but
    // big-endian integers, and its tags there).
    const std::string plain = Fixture("id3-in-aiff.aiff");
    // The trailing space belongs to the chunk's name; the tag inside starts with "ID3" and a
    // version byte and does not match. Searching from the end finds the last such chunk.
    const std::size_t id3 = plain.rfind("ID3 ");
    // Must stop the test here, because substr would throw on npos.
    ASSERT_NE(id3, std::string::npos);
    std::string aifc = Fixture("aifc-f32.aiff") + plain.substr(id3);
    // The FORM size leaves out the eight bytes of "FORM" and of the size itself. It has to be
    // renewed, or the appended chunk would lie outside the form.
    const auto form_size = static_cast<std::uint32_t>(aifc.size() - 8);
    // Big-endian, as all of AIFF: k = 0 writes the highest byte, with a shift of 24.
    for (int k = 0; k < 4; ++k)
        aifc[4 + k] = static_cast<char>(form_size >> (24 - 8 * k));
    File_Analysis compressed(aifc, "id3.aifc");
    ASSERT_EQ(compressed.Opened, 1u);
    // Confirms that the AIFF-C file was really read as such before the tags are compared.
    EXPECT_EQ(compressed.Field(A, u"CodecID"), "fl32");
    EXPECT_EQ(compressed.Field(G, u"Title"), "Tape 12");
    EXPECT_EQ(compressed.Field(G, u"Performer"), "A");
}

TEST(TagHosts, FlacPicture) {
    File_Analysis flac(Fixture("picture.flac"), "picture.flac");
    ASSERT_EQ(flac.Opened, 1u);
    EXPECT_EQ(flac.Field(G, u"Cover_Type"), "Cover (front)");
    // One PICTURE block must give one Image stream.
    EXPECT_EQ(flac.Analysis.Get_Stream_Count(I), 1u);
}

// A tag in front of the FLV header moves the whole file by 117 bytes. The untagged file serves as
// the reference, so the test needs no fixed values for the streams.
TEST(TagHosts, FlvWithLeadingId3v2) {
    const std::string flv = Fixture("flv-flv1-mp3.flv");
    File_Analysis plain(flv, "plain.flv");
    File_Analysis tagged(Fixture("id3v23.mp3").substr(0, 117) + flv, "tagged.flv");
    ASSERT_EQ(tagged.Opened, 1u);
    EXPECT_EQ(tagged.Field(G, u"Format"), plain.Field(G, u"Format"));
    // Keeps the comparison above from passing with two empty formats.
    EXPECT_FALSE(plain.Field(G, u"Format").empty());
    EXPECT_EQ(tagged.Field(G, u"Performer"), "A");
    EXPECT_EQ(tagged.Field(G, u"Track/Position"), "5");
    // A tag in front must neither hide a stream nor add one, nor change what is known of it.
    for (StreamKind kind : {StreamKind::Video, A}) {
        EXPECT_EQ(tagged.Analysis.Get_Stream_Count(kind), plain.Analysis.Get_Stream_Count(kind));
        for (const char16_t* name : {u"Format", u"Duration"})
            EXPECT_EQ(tagged.Field(kind, name), plain.Field(kind, name)) << vosk::WideString(name).Encode_Utf8();
    }
}

// A WAVE file: "fmt " of 16-bit mono PCM, a LIST INFO with one INAM item, an "id3 " chunk and a little data.
std::string Wave_With(const std::string& inam, const std::string& id3, const std::string& iid3 = {}) {
    // A RIFF chunk: four-character name, little-endian size, content. An odd content gets a
    // padding byte that the size does not count.
    const auto chunk = [](const std::string& id, const std::string& body) {
        std::string bytes = id + w::Le32(static_cast<std::uint32_t>(body.size())) + body;
        if (body.size() % 2) bytes += '\0';
        return bytes;
    };
    // PCM format 1, one channel, 8000 samples a second, 16000 bytes a second, two bytes a sample
    // frame and 16 bits. The lengths are given because the literals contain NULs.
    const std::string fmt =
        std::string("\x01\x00\x01\x00", 4) + w::Le32(8000) + w::Le32(16000) + std::string("\x02\x00\x10\x00", 4);
    // An empty id3 or iid3 leaves its chunk out altogether. INAM is written even for an empty
    // title and then holds just its NUL.
    const std::string body =
        "WAVE" + chunk("fmt ", fmt) +
        chunk("LIST", "INFO" + chunk("INAM", inam + '\0') + (iid3.empty() ? std::string() : chunk("IID3", iid3))) +
        (id3.empty() ? std::string() : chunk("id3 ", id3)) + chunk("data", std::string(400, '\0'));
    // The RIFF size counts "WAVE" and the chunks, but not these first eight bytes.
    return "RIFF" + w::Le32(static_cast<std::uint32_t>(body.size())) + body;
}

// Two sources in one file: INAM gives the title and the ID3v2 chunk the rest.
TEST(TagHosts, WaveChunks) {
    const std::string mp3 = Fixture("id3v23.mp3");
    for (const char* locale : {"C.UTF-8", "C"}) {
        std::setlocale(LC_ALL, locale);
        // The title is a single Latin-1 byte sequence, E9 for the accented letter, and must read
        // the same under both locales.
        File_Analysis wave(Wave_With("Caf\xE9", mp3.substr(0, 117)), "id3.wav");
        ASSERT_EQ(wave.Opened, 1u);
        EXPECT_EQ(wave.Field(G, u"Format"), "Wave");
        EXPECT_EQ(wave.Field(G, u"Title"), "Café") << locale;
        EXPECT_EQ(wave.Field(G, u"Performer"), "A");
        EXPECT_EQ(wave.Field(G, u"Track/Position"), "5");
        EXPECT_EQ(wave.Field(G, u"Track/Position_Total"), "12");
    }
    std::setlocale(LC_ALL, "C");

    // ID3v1 as an INFO item: the same values, but no track total.
    File_Analysis info(Wave_With("", "", mp3.substr(mp3.size() - 128)), "id3v1.wav");
    // ID3v1 stores the track as one byte, which has no room for a total.
    const std::pair<const char16_t*, const char*> fields[] = {
        {u"Track", "Tom & Jerry"}, {u"Performer", "A"},           {u"Album", "B"},   {u"Recorded_Date", "2003"},
        {u"Track/Position", "5"},  {u"Track/Position_Total", ""}, {u"Genre", "Rock"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(info.Field(G, name), value) << vosk::WideString(name).Encode_Utf8();
}

// Every cut of the fixtures' tags and of built ones, fed to each parser: no fault, whatever the bytes.
TEST(TagHosts, CutTags) {
    // Nothing is expected of the field values here; a crash, an endless loop or an exception is
    // what would fail it.
    const std::string mp3 = Fixture("id3v23.mp3");
    const std::string wv = Fixture("apetag.wv");
    // The third tag is built to be awkward: its header announces an extended header (0x40) that is
    // not there, and its frame is marked both as unsynchronised and as having a data length
    // (0x0003) with just four bytes to hold them.
    const std::pair<Tag_Kind, std::string> tags[] = {
        {Tag_Kind::Id3v2, mp3.substr(0, 117)},
        {Tag_Kind::Id3v2, Fixture("id3v24-apic.mp3").substr(0, 235)},
        {Tag_Kind::Id3v2, w::Id3v2_Tag(4, w::Id3v2_Frame(4, "TIT2", std::string("\0A\xFF\0", 4), 0x0003), 0x40)},
        {Tag_Kind::Id3, mp3.substr(mp3.size() - 128)},
        {Tag_Kind::ApeTag, wv.substr(1216)},
        {Tag_Kind::Lyrics3v2, w::Lyrics3v2(w::Lyrics3v2_Field("EAR", "Artist"))},
    };
    // Runs from no bytes up to and including the whole tag. The parser is told the cut size as the
    // tag's size, so it meets a tag that ends there and not one that continues later.
    for (const auto& [kind, tag] : tags)
        for (std::size_t size = 0; size <= tag.size(); ++size)
            Run_Tag(kind, tag.substr(0, size));
    // The whole tags once more with the element trace on.
    const trelvox_test::Trace_On trace;
    // Uncut, all of them must be recognised, the awkward one included, with the trace code running
    // too.
    for (const auto& [kind, tag] : tags) {
        Tag_Run run = Run_Tag(kind, tag);
        EXPECT_TRUE(run.Feed.Sub->Is_Accepted());
    }
    // Extended headers of sizes 0 to 3 in version 2.4.
    for (std::uint32_t size = 0; size < 4; ++size) {
        // In version 2.4 the extended header's size includes its own four bytes, so 0 to 3 are
        // impossible values. Subtracting 4 from them would wrap an unsigned number.
        const std::string tag =
            w::Id3v2_Tag(4, w::Sync_Safe(size) + std::string(2, '\0') + w::Id3v2_Frame(4, "TIT2", w::Text("X")), 0x40);
        Tag_Run run = Run_Tag(Tag_Kind::Id3v2, tag);
        // The tag is not read on behind such a header, so the valid title frame after it gives no
        // field.
        EXPECT_EQ(run.Field(G, "Track"), "") << size;
    }
}

} // namespace tag_parsers_test
