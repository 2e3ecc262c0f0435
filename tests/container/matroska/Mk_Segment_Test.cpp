// Matroska segment elements: dates, identifiers, track entries and sampling rates, chapters into Menu streams, and
// attachments (field, event, nested analysis for the trace, the size ceiling).
#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "core/Orbicle_Internal.h"
#include "parsers/container/matroska/File_Mk.h"
#include "support/Ebml_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mk_segment_test {

namespace {

namespace ew = ebml_writer;
using orbicle::StreamKind;
using Mk_Run = trelvox_test::Container_Run<orbicle::File_Mk>;

// Identifiers the writer does not name (as stored).
constexpr std::uint32_t Id_ChapLanguage = 0x437C;
constexpr std::uint32_t Id_ChapLanguageIETF = 0x437D;
constexpr std::uint32_t Id_ChapterDisplay = 0x80;
constexpr std::uint32_t Id_FlagForced = 0x55AA;
constexpr std::uint32_t Id_FlagHearingImpaired = 0x55AB;
constexpr std::uint32_t Id_FlagCommentary = 0x55AF;

// The result is a whole file: EBML header, then one Segment whose size matches the payload. The 16
// MiB attachment test can't use this, because its Segment must declare more bytes than the string
// holds.
std::string Mk_File(const std::string& segment_payload) {
    return ew::Ebml_Header() + ew::Segment(segment_payload);
}

// A TimecodeScale of 1000000 ns makes one block tick a millisecond. The extra elements land inside
// Info, after the scale; an empty string gives an Info with the scale alone.
std::string Info_With(const std::string& elements) {
    return ew::Element(ew::id::Info, ew::Uint(ew::id::TimecodeScale, 1000000) + elements);
}

// What the attachment events carried, copied during the call.
struct Attachment_Seen {
    // The size the callback was called with, kept even when the record is too short for its fields
    // to be read.
    std::uint64_t Record_Size = 0;
    // Kept apart from Data, so that a record with a size but a null data pointer still shows the
    // size it claimed.
    std::uint64_t Data_Size = 0;
    // Each stays empty when its pointer in the record is null, so an empty text here can mean null
    // as well as an empty string.
    std::string Data, Name, MimeType, Description;
    // False also for a record too short to be read, so a true value proves that the pointer was
    // present and null.
    bool Reserved_Is_Null = false;
};

// Runs as a plain function without captured state: user_handle carries the address of the test's
// vector as an integer and is cast back here. Events of other codes return before anything is
// appended, so the vector's size is the number of attachment events.
void Collect_Attachments(const unsigned char* record, std::uint64_t size, std::uint64_t user_handle) {
    std::uint32_t code = 0;
    // memcpy rather than a cast, because the record arrives as plain bytes and its alignment for a
    // wider type is not known from the pointer.
    std::memcpy(&code, record, sizeof code);
    if (code != orbicle::Event_Code_Attachment) return;
    auto& seen = *reinterpret_cast<std::vector<Attachment_Seen>*>(user_handle);
    Attachment_Seen entry;
    entry.Record_Size = size;
    // A shorter record is not read past its end, yet its entry is still appended below, so a test
    // sees the wrong Record_Size instead of a missing event.
    if (size >= orbicle::Event_Size_Attachment) {
        const std::uint8_t* data = nullptr;
        const void* reserved = nullptr;
        const char *name = nullptr, *mime = nullptr, *description = nullptr;
        // Six fields of eight bytes follow each other from offset 312: data size, data, reserved,
        // name, MIME type, description. The last ends at 352 + 8 = 360, the record size the
        // fixture test expects. Copying eight bytes into each pointer presumes 64-bit pointers.
        std::memcpy(&entry.Data_Size, record + 312, 8);
        std::memcpy(&data, record + 320, 8);
        std::memcpy(&reserved, record + 328, 8);
        std::memcpy(&name, record + 336, 8);
        std::memcpy(&mime, record + 344, 8);
        std::memcpy(&description, record + 352, 8);
        // The data may contain zero bytes, so it is copied by its length; the three texts after it
        // are read up to their terminating zero.
        if (data) entry.Data.assign(reinterpret_cast<const char*>(data), entry.Data_Size);
        entry.Reserved_Is_Null = reserved == nullptr;
        if (name) entry.Name = name;
        if (mime) entry.MimeType = mime;
        if (description) entry.Description = description;
    }
    seen.push_back(std::move(entry));
}

// Callback and vector are handed over as decimal addresses inside an option text. The call must
// therefore come before Run, and seen must stay alive and at the same address until the run is
// over.
void Watch_Attachments(orbicle::Analysis_Config& config, std::vector<Attachment_Seen>& seen) {
    const std::string text = "CallBack=memory://" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(&Collect_Attachments)) +
                             ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&seen));
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    // An empty answer is the accepted case. A failed ASSERT leaves only this helper, not the
    // calling test, which goes on and then fails on its own expectations about seen.
    ASSERT_EQ(config.Set_Event_Callback(wide), u"");
}

// The Menu fields between "Chapters_Pos_Begin" and "Chapters_Pos_End", one "name=value" line each.
std::string Chapter_Lines(orbicle::File_Mk& parser, std::uint64_t menu) {
    // The two positions are themselves stored as field texts holding field indices. If either is
    // absent, the marker text is returned, which can't be mistaken for a Menu with an empty
    // chapter list.
    const auto& begin_text = parser.Get_Field_By_Name(StreamKind::Menu, menu, vosk::WideString(u"Chapters_Pos_Begin"));
    const auto& end_text = parser.Get_Field_By_Name(StreamKind::Menu, menu, vosk::WideString(u"Chapters_Pos_End"));
    if (begin_text.empty() || end_text.empty()) return "(no chapter range)";
    std::string lines;
    // The range is half open: with Begin 10 and End 12, fields 10 and 11 are listed. The field's
    // name is the chapter's start time and its value is the title, with a language prefix where
    // there is one.
    for (std::uint64_t k = begin_text.Parse_Int64u(); k < end_text.Parse_Int64u(); ++k)
        lines += parser.Get_Field_By_Index(StreamKind::Menu, menu, k, orbicle::InfoColumn::Name).Encode_Utf8() + "=" +
                 parser.Get_Field_By_Index(StreamKind::Menu, menu, k).Encode_Utf8() + "\n";
    return lines;
}

TEST(MkSegment, FixtureDateAttachmentAndChapters) {
    const std::string file = trelvox_test::Read_Fixture("dv-meta.mkv");
    Mk_Run run;
    std::vector<Attachment_Seen> seen;
    Watch_Attachments(run.Config, seen);
    run.Run(file);

    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Date"), "2020-01-02 03:04:05 UTC");
    EXPECT_EQ(run.Field(StreamKind::General, "Attachments"), "cover.jpg");

    // The expected size and bytes are located in the fixture itself, so the event is compared with
    // what the file stores rather than with copied constants. The two assertions on the counts
    // must precede the [0] accesses.
    const auto data = ew::Find(file, ew::id::FileData);
    ASSERT_EQ(data.size(), 1u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Record_Size, 360u);
    EXPECT_EQ(seen[0].Data_Size, data[0].Size);
    EXPECT_EQ(seen[0].Data, file.substr(data[0].Payload_Offset(), data[0].Size));
    EXPECT_EQ(seen[0].Data.substr(0, 2), "\xFF\xD8"); // a JPEG
    EXPECT_TRUE(seen[0].Reserved_Is_Null);
    EXPECT_EQ(seen[0].Name, "cover.jpg");
    EXPECT_EQ(seen[0].MimeType, "image/jpeg");
    EXPECT_EQ(seen[0].Description, "");

    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u);
    const std::string chapters = Chapter_Lines(run.Parser, 0);
    // Each chapter contributes one line break, so two breaks mean two chapters. The lines below
    // are looked up by start time and searched for the title only, which leaves a language prefix
    // free.
    EXPECT_EQ(trelvox_test::Count_Of(chapters, "\n"), 2u) << chapters;
    EXPECT_NE(trelvox_test::Line_With(chapters, "00:00:00.000=").find("Opening"), std::string::npos) << chapters;
    EXPECT_NE(trelvox_test::Line_With(chapters, "00:00:00.040=").find("Second"), std::string::npos) << chapters;
}

TEST(MkSegment, DateUtcIsFormattedFromItsSixtyFourBitSeconds) {
    struct Case {
        std::int64_t Nanoseconds;
        const char* Expected;
    };
    // The input is a signed count of nanoseconds from 2001-01-01. For the second case, 6940 days
    // of 86400 s plus 3:04:05 (11045 s) give 599627045 s. For the fourth, -1.5 s is cut to -1 s,
    // hence 23:59:59 of the day before. The last still fits 64 bits as nanoseconds, about 6.28e18
    // of 9.22e18.
    const Case cases[] = {
        {0, "2001-01-01 00:00:00 UTC"},
        {599627045LL * 1000000000, "2020-01-02 03:04:05 UTC"},
        {-1, "2001-01-01 00:00:00 UTC"},                        // truncated towards zero
        {-1500000000, "2000-12-31 23:59:59 UTC"},               // before the Matroska epoch
        {6279811200LL * 1000000000, "2200-01-01 00:00:00 UTC"}, // beyond 32-bit seconds since 1970
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Nanoseconds);
        const std::string file = Mk_File(Info_With(ew::Date_Utc(c.Nanoseconds)));
        Mk_Run run;
        run.Run(file);
        EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Date"), c.Expected);
    }
}

TEST(MkSegment, SegmentUidIsShownInDecimalAndHexadecimal) {
    struct Case {
        std::string Uid;
        const char* Decimal;
        const char* Text;
    };
    // Bytes 01 to 10 hexadecimal, read as one big-endian 128-bit number. The text form has no zero
    // padding, so the first byte 01 shows as a single 1 and 31 digits remain.
    std::string sixteen;
    for (int k = 1; k <= 16; ++k)
        sixteen += static_cast<char>(k);
    // The UIDs with zero bytes are built with an explicit length, since a plain literal would end
    // at the first zero. The eight-byte case keeps only its last two bytes as value: 0x1234 is
    // 4660.
    const Case cases[] = {
        {sixteen, "1339673755198158349044581307228491536",
         "1339673755198158349044581307228491536 (0x102030405060708090A0B0C0D0E0F10)"},
        {std::string("\x00\x00\x00\x00\x00\x00\x12\x34", 8), "4660", "4660 (0x1234)"},
        {std::string(16, '\xFF'), "340282366920938463463374607431768211455",
         "340282366920938463463374607431768211455 (0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF)"},
        {std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00", 9), "0", "0 (0x0)"}, // 9 to 15 bytes read as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Decimal);
        Mk_Run run;
        run.Run(Mk_File(Info_With(ew::Element(ew::id::SegmentUid, c.Uid))));
        EXPECT_EQ(run.Field(StreamKind::General, "UniqueID"), c.Decimal);
        EXPECT_EQ(run.Field(StreamKind::General, "UniqueID/String"), c.Text);
    }
}

TEST(MkSegment, SamplingFrequencyReplacesOnlyTheDefault) {
    struct Case {
        std::vector<double> Frequencies;
        const char* Expected;
    };
    // With no SamplingFrequency the Audio element's default of 8000 Hz shows. A value replaces it
    // only while the default is still in place: 48000 then 44100 stays 48000, whereas a leading 0
    // leaves the place open for 22050.
    const Case cases[] = {
        {{}, "8000"},
        {{48000}, "48000"},
        {{48000, 44100}, "48000"}, // a second SamplingFrequency changes nothing
        {{0, 22050}, "22050"},     // 0 is no value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        std::string audio;
        for (double frequency : c.Frequencies)
            audio += ew::Float64(ew::id::SamplingFrequency, frequency);
        // TrackType 2 is audio. The file ends after Tracks without any Cluster, so the rate can
        // come only from the track entry and not from frames.
        const std::string entry = ew::Element(
            ew::id::TrackEntry, ew::Uint(ew::id::TrackNumber, 1) + ew::Uint(ew::id::TrackType, 2) +
                                    ew::Text(ew::id::CodecId, "A_NONE") + ew::Element(ew::id::Audio, audio));
        Mk_Run run;
        run.Run(Mk_File(Info_With("") + ew::Element(ew::id::Tracks, entry)));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u);
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), c.Expected);
    }
}

TEST(MkSegment, TrackFlagsGiveDefaultForcedAndServiceKind) {
    struct Case {
        std::string Flags;
        const char* Default;
        const char* Forced;
        const char* ServiceKind;
    };
    const Case cases[] = {
        {"", "Yes", "No", ""}, // FlagDefault is 1 unless the entry says otherwise
        {ew::Uint(ew::id::FlagDefault, 0), "No", "No", ""},
        {ew::Uint(Id_FlagForced, 1), "Yes", "Yes", ""},
        {ew::Uint(Id_FlagHearingImpaired, 1), "Yes", "No", "HI"},
        {ew::Uint(Id_FlagCommentary, 1) + ew::Uint(ew::id::FlagDefault, 0), "No", "No", "C"},
    };
    for (const Case& c : cases) {
        // Default is a char pointer, so the std::string in second place is what turns the
        // additions into string concatenation.
        SCOPED_TRACE(c.Default + std::string("/") + c.Forced + "/" + c.ServiceKind);
        // The flags come before the TrackNumber in one entry: the provisional record carries them to the track.
        const std::string first =
            ew::Element(ew::id::TrackEntry, c.Flags + ew::Uint(ew::id::TrackNumber, 1) +
                                                ew::Uint(ew::id::TrackType, 2) + ew::Text(ew::id::CodecId, "A_NONE"));
        // This entry sets no flags, so anything but the defaults on the second stream would have
        // leaked from the first entry.
        const std::string second =
            ew::Element(ew::id::TrackEntry, ew::Uint(ew::id::TrackNumber, 2) + ew::Uint(ew::id::TrackType, 2) +
                                                ew::Text(ew::id::CodecId, "A_NONE"));
        Mk_Run run;
        run.Run(Mk_File(Info_With("") + ew::Element(ew::id::Tracks, first + second)));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 2u);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Default"), c.Default);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Forced"), c.Forced);
        EXPECT_EQ(run.Field(StreamKind::Audio, "ServiceKind"), c.ServiceKind);
        // The second entry starts afresh.
        EXPECT_EQ(run.Field(StreamKind::Audio, "Default", 1), "Yes");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Forced", 1), "No");
        EXPECT_EQ(run.Field(StreamKind::Audio, "ServiceKind", 1), "");
        // StreamOrder counts from 0 in the order of the entries, while the TrackNumbers written
        // above start at 1.
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamOrder", 0), "0");
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamOrder", 1), "1");
    }
}

// A Cluster of one BlockGroup per time code: a DV frame of track 1 with a BlockMore of BlockAddID 2 holding the
// SMPTE ST 12-1 word (8 bytes, the hours tens first) of HH:MM:SS:FF.
std::string Clusters_With_Time_Codes(const std::vector<std::string>& time_codes) {
    // Static, so the fixture is read once and shared by the later calls; one frame is enough
    // because every block repeats it.
    static const std::string frame = trelvox_test::Read_Fixture("ffmpeg-pal-3.dv").substr(0, trelvox_test::Pal_Frame);
    std::string groups;
    std::int16_t time = 0;
    for (const std::string& text : time_codes) {
        std::string word(8, '\0');
        // For "10:00:00:02", digit 0 takes text[10], the 2, into word[7]; digit 1 takes text[9]
        // into word[6]; digit 7 takes text[0], the 1, into word[0]. Multiplying by 3 steps over
        // the colons, and subtracting '0' stores the digit's value, not its character.
        for (int digit = 0; digit < 8; ++digit) // HH MM SS FF, tens then units, from the last byte backwards
            word[7 - digit] = static_cast<char>(text[(3 - digit / 2) * 3 + (digit % 2 == 0 ? 1 : 0)] - '0');
        ew::Block_Layout block;
        block.Timecode = time;
        // A PAL frame lasts 40 ms. The time is a signed 16-bit offset from the Cluster's own time
        // of 0, which leaves room for 32767 / 40 = 819 steps.
        time += 40;
        block.Frames = {frame};
        // The BlockAddID of 2 has to equal the value in the track's BlockAdditionMapping; that
        // match is what ties these additions to the time code type.
        const std::string more = ew::Element(0xA6, ew::Uint(0xEE, 2) + ew::Element(0xA5, word));
        groups += ew::Element(0xA0, ew::Element(0xA1, ew::Block_Payload(block, false)) + ew::Element(0x75A1, more));
    }
    return ew::Element(ew::id::Cluster, ew::Uint(0xE7, 0) + groups);
}

// A BlockAdditionMapping of type 121 makes the BlockAdditionals of its BlockAddIDValue SMPTE ST 12-1 time codes: an
// Other stream of their own, named after the track and the value. Other types make none.
TEST(MkSegment, TimeCodeBlockAdditionsGiveATimeCodeStream) {
    struct Case {
        std::string Type;
        std::uint64_t Others;
    };
    // The type 121 is tried as a four-byte number (0x79 is 121) and as the digits "121" after a
    // zero byte. The second literal is split because "\0121" would be read as the octal escape
    // \012 followed by a 1. The explicit length 4 keeps the leading zeros.
    for (const Case& c : {Case{std::string("\0\0\0\x79", 4), 1},
                          Case{std::string("\0"
                                           "121",
                                           4),
                               1},
                          Case{"dvcC", 0}}) {
        SCOPED_TRACE(c.Others);
        ew::Dv_Matroska_Options options;
        options.Extra_Track_Entry = ew::Block_Addition_Mapping(2, c.Type);
        // The time codes advance by one frame, so TimeCode_FirstFrame is distinguishable from
        // those of the later blocks.
        options.Extra_Clusters = Clusters_With_Time_Codes({"10:00:00:00", "10:00:00:01", "10:00:00:02"});
        options.Cues = false;
        Mk_Run run;
        run.Run(ew::Dv_Matroska({}, options));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), c.Others) << run.All_Fields();
        // Without an Other stream there are no fields to query; the count asserted above is the
        // whole check for this type.
        if (c.Others == 0) continue;
        EXPECT_EQ(run.Field(StreamKind::Other, "Format"), "SMPTE ST 12-1");
        EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_FirstFrame"), "10:00:00:00");
        EXPECT_EQ(run.Field(StreamKind::Other, "ID"), "1-Add-2");
        EXPECT_EQ(run.Field(StreamKind::Other, "MuxingMode"), "BlockAddition");
    }
}

std::string Chapter_Atom(const std::string& children) {
    return ew::Element(ew::id::ChapterAtom, children);
}
// The language elements follow the text in the order given, which matters for the test that puts a
// ChapLanguageIETF before a ChapLanguage.
std::string Display(const std::string& text, const std::string& languages) {
    return ew::Element(Id_ChapterDisplay, ew::Text(ew::id::ChapString, text) + languages);
}

TEST(MkSegment, EachEditionGivesItsMenu) {
    // Chapter times are in nanoseconds whatever the TimecodeScale: 40000000 shows as 00:00:00.040
    // and 90000000 as 00:00:00.090.
    const std::string first_edition = ew::Element(
        ew::id::EditionEntry,
        Chapter_Atom(ew::Uint(ew::id::ChapterTimeStart, 0) + Display("Opening", ew::Text(Id_ChapLanguage, "eng"))) +
            Chapter_Atom(ew::Uint(ew::id::ChapterTimeStart, 40000000) +
                         Display("Second", ew::Text(Id_ChapLanguage, "und")) +
                         // A nested atom joins the edition's list.
                         Chapter_Atom(ew::Uint(ew::id::ChapterTimeStart, 90000000) + Display("Inner", ""))) +
            Chapter_Atom(Display("No start", ""))); // not shown
    const std::string second_edition = ew::Element(
        ew::id::EditionEntry,
        Chapter_Atom(ew::Uint(ew::id::ChapterTimeStart, 1000000000) +
                     // The ChapLanguageIETF stays when a ChapLanguage follows it.
                     Display("Zwei", ew::Text(Id_ChapLanguageIETF, "de") + ew::Text(Id_ChapLanguage, "eng"))));
    // A ChapterAtom before any edition is ignored.
    const std::string chapters = ew::Element(ew::id::Chapters, Chapter_Atom(ew::Uint(ew::id::ChapterTimeStart, 5)) +
                                                                   first_edition + second_edition);
    Mk_Run run;
    run.Run(Mk_File(Info_With("") + chapters));

    // Two editions, two Menus: the stray atom in front of them must neither open a Menu nor add a
    // line to the first.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 2u);
    // "eng" is shown as the prefix "en:", while "und" and a missing language give no prefix. The
    // nested atom follows its parent as an ordinary line.
    EXPECT_EQ(Chapter_Lines(run.Parser, 0), "00:00:00.000=en:Opening\n00:00:00.040=Second\n00:00:00.090=Inner\n");
    EXPECT_EQ(Chapter_Lines(run.Parser, 1), "00:00:01.000=de:Zwei\n");
}

TEST(MkSegment, AttachmentOverSixteenMebibytesIsSkippedWithoutEvent) {
    // Chosen above the 16 MiB ceiling, so the skip is caused by the size and not by the name or
    // type.
    constexpr std::uint64_t Data_Size = 20 * 1024 * 1024;
    // The test holds the bytes up to the data; the reader feeds zeros for the rest.
    const std::string payload = Info_With("") + ew::Attachment_Head("big.bin", "video/x-dv", Data_Size);
    // The Segment must declare the data's 20 MiB although payload stops at the attachment's head;
    // sized from the string alone, it would end before the data.
    const std::string head =
        ew::Ebml_Header() + ew::Element_With_Size(ew::id::Segment, payload.size() + Data_Size, payload);
    trelvox_test::Trace_On trace;
    Mk_Run run;
    std::vector<Attachment_Seen> seen;
    Watch_Attachments(run.Config, seen);
    // The second argument is the full size of the file as the parser is told it, held bytes plus
    // absent data.
    run.Run(head, head.size() + Data_Size);

    EXPECT_EQ(run.Field(StreamKind::General, "Attachments"), "big.bin");
    EXPECT_TRUE(seen.empty());
    EXPECT_NE(trelvox_test::Line_With(run.Trace, "(Data)"), "") << run.Trace.substr(0, 4000);
    // A quarter is 5 MiB. Reading the data through would feed at least 20 MiB, so staying below
    // shows that the parser moved past it.
    EXPECT_LT(run.Bytes_Fed, Data_Size / 4); // jumped over, not read
}

// A JPEG cover attachment gets its Image stream from the JPEG parser.
TEST(MkSegment, CoverAttachmentGivesImageStream) {
    const std::string jpeg = trelvox_test::Read_Fixture("j420.jpg");
    const std::string payload = Info_With("") + ew::Attachment("cover.jpg", "image/jpeg", jpeg);
    const std::string file = ew::Ebml_Header() + ew::Element_With_Size(ew::id::Segment, payload.size(), payload);
    Mk_Run run;
    run.Run(file);
    // The assertion guards the field checks below, which all read the first Image stream.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Type"), "Cover");
    EXPECT_EQ(run.Field(StreamKind::Image, "MuxingMode"), "Attachment");
    EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "JPEG");
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "64");
    EXPECT_EQ(run.Field(StreamKind::General, "Cover"), "Yes");
}

TEST(MkSegment, NestedAttachmentsAreAnalysedSixteenLevelsDeep) {
    // The nested analyses are the library core's: an analysis of it links the core in.
    const orbicle::Orbicle_Internal core;
    // Level k holds level k + 1 as its attachment, down to level 20.
    std::string nested = Mk_File(Info_With(""));
    // Built from the inside out: the first pass wraps the file without attachments as level20.mkv,
    // and the last adds level01.mkv, so the finished file is the outermost one.
    for (int level = 20; level >= 1; --level) {
        const std::string name = "level" + std::string(level < 10 ? "0" : "") + std::to_string(level) + ".mkv";
        nested = Mk_File(Info_With("") + ew::Attachment(name, "video/x-matroska", nested));
    }
    trelvox_test::Trace_On trace;
    Mk_Run run;
    std::vector<Attachment_Seen> seen;
    Watch_Attachments(run.Config, seen);
    run.Run(nested);

    // The file's own attachment (level 1) and the 16 analysed below it show their names; level 17 holds level 18,
    // which is not analysed.
    EXPECT_NE(run.Trace.find("level01.mkv"), std::string::npos);
    EXPECT_NE(run.Trace.find("level17.mkv"), std::string::npos) << run.Trace;
    EXPECT_EQ(run.Trace.find("level18.mkv"), std::string::npos);
    // Exactly one message: the analysis stops at the first level beyond the limit, so the levels
    // inside it are not reached and add none.
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Not analysed, attachments nested too deep"), 1u);
    // Only this analysis's own attachment is announced.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Name, "level01.mkv");
}

} // namespace

} // namespace mk_segment_test
