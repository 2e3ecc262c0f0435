// The DASH manifest reader: the root it accepts, what a Representation tells of its stream, the names its segment
// template makes (numbered for the presentation's length and probed, timed from a timeline, fixed), the manifests
// ffmpeg writes read end to end (a segment gone too), names that leave the package, and documents that try the
// bounds.
#include "package/Manifest_Test_Support.h"

#include "parsers/package/dash/DashMpd_Ranges.h"
#include "parsers/package/dash/DashMpd_Template.h"
#include "parsers/package/dash/File_DashMpd.h"
#include "support/Url_Fixture_Server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace dash_test {

using manifest_test::Read_Document;
using orbicle::File_DashMpd;
using orbicle::StreamKind;
using refs_test::Wide;

namespace {

// The root carries no "mediaPresentationDuration", so a numbered template inside it that has no
// timeline has no length to fill and its names have to be probed on disk. Use Timed where the
// count must follow from a duration. The second argument lets RootAndNamespace try other namespace
// strings on the same document.
std::string Mpd(const std::string& body, const std::string& ns = "urn:mpeg:dash:schema:mpd:2011") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MPD xmlns=\"" + ns + "\" type=\"static\">" + body + "</MPD>\n";
}

// One Representation (attributes and children) in an AdaptationSet of the given children before it.
std::string Rep(const std::string& attributes, const std::string& children = "", const std::string& set_children = "") {
    // The set's own children go in ahead of the Representation, so a template or a BaseURL passed
    // there belongs to the set and is inherited. The content type stands on the set alone, which
    // makes the one stream a video stream unless the attributes say otherwise.
    return "<Period><AdaptationSet mimeType=\"video/mp4\">" + set_children + "<Representation " + attributes + ">" +
           children + "</Representation></AdaptationSet></Period>";
}

// A static MPD of the given "mediaPresentationDuration".
std::string Timed(const std::string& duration, const std::string& body) {
    // With a length in the root, a template that states a segment "duration" lists its names by
    // arithmetic and not by what lies on disk: "PT2S" with segments of 1 s gives two names, even
    // when a third file exists.
    return "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
           "mediaPresentationDuration=\"" +
           duration + "\">" + body + "</MPD>\n";
}

// A stream's "BitRate" is what its bytes measure over its duration; the manifest's "bandwidth", a bound on its
// delivery, is at most its "BitRate_Maximum".
void Expect_Measured_Rate(refs_test::Run& run, StreamKind kind, const std::string& declared) {
    // The leading "0" keeps std::stod from throwing on an absent field: an empty text becomes "0"
    // and fails the checks below with a readable message, while "8831" becomes "08831" and keeps
    // its value.
    const double size = std::stod("0" + run.Field(kind, 0, "StreamSize"));
    const double duration = std::stod("0" + run.Field(kind, 0, "Duration"));
    // These two return from this helper only, not from the test that called it. They also keep the
    // division below from running on a zero duration.
    ASSERT_GT(size, 0);
    ASSERT_GT(duration, 0);
    // The size is in bytes and the duration in milliseconds, so the factor is 8 bits times 1000:
    // 8831 bytes over 4000 ms give 17662 bits per second.
    const double measured = size * 8000 / duration;
    // The two are compared as texts. A manifest's figure copied into "BitRate" would fail here
    // even if it happened to lie within the tolerance of the next check.
    EXPECT_NE(run.Field(kind, 0, "BitRate"), declared);
    // The tolerance of 0.2 % leaves room for rounding in the fields, which are written as whole or
    // shortened numbers.
    EXPECT_NEAR(std::stod("0" + run.Field(kind, 0, "BitRate")), measured, measured * 0.002);
    const std::string maximum = run.Field(kind, 0, "BitRate_Maximum");
    // Three outcomes are accepted: no maximum, the manifest's figure itself, or a maximum found
    // elsewhere that lies above the measured rate. The empty case is tested first, so std::stod
    // needs no leading "0" here.
    EXPECT_TRUE(maximum.empty() || maximum == declared || std::stod(maximum) > measured) << maximum;
}

std::string Names_Of(const std::string& document, const std::string& folder) {
    // The document is read as if it stood in the given folder under the name "manifest.mpd". That
    // folder is where relative names are looked for, so the files a test puts there decide how far
    // a probe goes.
    const auto read = Read_Document<File_DashMpd>(document, folder + "/manifest.mpd");
    // Any count other than one is turned into text in place of the names, so a case that yields
    // none or several references fails its comparison with the count in the message and never
    // indexes a missing reference.
    return read.Count() == 1 ? read.Names(0) : "(" + std::to_string(read.Count()) + " references)";
}

} // namespace

TEST(DashMpd, RootAndNamespace) {
    // The namespace must match one of the accepted strings whole: the trailing space is enough to
    // refuse the fourth document. The last root is refused although its prefix is bound to an
    // accepted namespace, because the root is expected unprefixed.
    const struct {
        std::string Document;
        bool Accepted;
    } cases[] = {
        {Mpd(""), true},
        {Mpd("", "urn:mpeg:DASH:schema:MPD:2011"), true},
        {Mpd("", "urn:3GPP:ns:PSS:AdaptiveHTTPStreamingMPD:2009"), true},
        {Mpd("", "urn:mpeg:dash:schema:mpd:2011 "), false},
        {"<?xml version=\"1.0\"?><MPD type=\"static\"></MPD>", false},
        {"<?xml version=\"1.0\"?><mpd:MPD xmlns:mpd=\"urn:mpeg:dash:schema:mpd:2011\"></mpd:MPD>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Document);
        const auto read = Read_Document<File_DashMpd>(c.Document);
        EXPECT_EQ(read.Accepted(), c.Accepted);
        // A refused document must leave no trace, so its "Format" stays empty. The count is zero
        // in both outcomes, since even the accepted documents here have no Representation.
        EXPECT_EQ(read.Field("Format"), c.Accepted ? "DASH MPD" : "");
        EXPECT_EQ(read.Count(), 0u);
    }
}

TEST(DashMpd, RepresentationIdsAreHexadecimal) {
    // The id is read in base 16 even when it looks decimal: "10" gives 16 and "1a" gives 26. A
    // text that does not begin with a hexadecimal digit, such as "video", gives 0 and still yields
    // a reference.
    for (const auto& [id, value] : {std::pair{"10", 16u}, std::pair{"1a", 26u}, std::pair{"video", 0u}}) {
        SCOPED_TRACE(id);
        const auto read = Read_Document<File_DashMpd>(Mpd(Rep(std::string("id=\"") + id + "\"")));
        ASSERT_EQ(read.Count(), 1u);
        EXPECT_EQ(read.Source(0).StreamID, value);
    }
}

TEST(DashMpd, CodecsAndMimeTypes) {
    // What is kept depends on the codec. "avc1.640028" is cut at its first dot, "mp4a.40.2" keeps
    // the object type after it, and the "0x" spelling of that type is brought to the same result,
    // so both spellings compare equal downstream. "ec-3" has no dot and passes unchanged.
    for (const auto& [codecs, id] :
         {std::pair{"avc1.640028", "avc1"}, std::pair{"hvc1.2.4.L153.B0", "hvc1"}, std::pair{"mp4a.40.2", "mp4a.40"},
          std::pair{"mp4a.0x40", "mp4a.40"}, std::pair{"ec-3", "ec-3"}})
        EXPECT_EQ(orbicle::DashMpd_Codecs_To_CodecID(Wide(codecs)).Encode_Utf8(), id) << codecs;
    // The text before the slash has to be complete: "vide" is no video. For "application" the part
    // after the slash matters too, as TTML is text while a plain MP4 stays Other. An empty type is
    // Other, not an error.
    for (const auto& [mime, kind] :
         {std::pair{"video/mp4", StreamKind::Video}, std::pair{"audio/mp4", StreamKind::Audio},
          std::pair{"application/ttml+xml", StreamKind::Text}, std::pair{"application/mp4", StreamKind::Other},
          std::pair{"", StreamKind::Other}, std::pair{"vide", StreamKind::Other}})
        EXPECT_EQ(orbicle::DashMpd_MimeType_To_StreamKind(Wide(mime)), kind) << mime;
}

TEST(DashMpd, AttributesOfTheSetAndTheRepresentation) {
    // The first Representation takes everything from its set; the second replaces "lang" and
    // "codecs" but still inherits the content type. The empty set, the unknown element and the
    // Representation outside any Period are there to add nothing, so the count must stay at two.
    const std::string body = "<Period><AdaptationSet mimeType=\"audio/mp4\" codecs=\"mp4a.40.2\" lang=\"en\">"
                             "<Representation id=\"1\" bandwidth=\"64000\"/>"
                             "<Representation id=\"2\" lang=\"fr\" codecs=\"ec-3\" width=\"320\" height=\"240\"/>"
                             "</AdaptationSet><AdaptationSet/><Other/></Period><Representation/>";
    const auto read = Read_Document<File_DashMpd>(Mpd(body));
    // This has to stop the test when it fails, because the references below are taken by index.
    ASSERT_EQ(read.Count(), 2u);
    const auto& first = read.Source(0);
    const auto& second = read.Source(1);
    EXPECT_EQ(first.StreamKind, static_cast<std::int32_t>(StreamKind::Audio));
    EXPECT_EQ(first.Fields.at("Language").Encode_Utf8(), "en");
    EXPECT_EQ(first.Fields.at("CodecID").Encode_Utf8(), "mp4a.40");
    EXPECT_EQ(first.Fields.at("BitRate_Maximum").Encode_Utf8(), "64000");
    // "bandwidth" is a bound on delivery, so it may only fill "BitRate_Maximum". "BitRate" is left
    // out altogether here, not written empty, so that a later measurement can supply it.
    EXPECT_EQ(first.Fields.count("BitRate"), 0u);
    EXPECT_EQ(second.StreamKind, static_cast<std::int32_t>(StreamKind::Audio));
    EXPECT_EQ(second.Fields.at("Language").Encode_Utf8(), "fr");
    EXPECT_EQ(second.Fields.at("CodecID").Encode_Utf8(), "ec-3");
    EXPECT_EQ(second.Fields.at("Width").Encode_Utf8(), "320");
    EXPECT_EQ(second.Fields.at("Height").Encode_Utf8(), "240");
}

TEST(DashMpd, IdentifierSubstitution) {
    // The value of "codecs" is itself written like a token. It shows whether replaced text is
    // scanned again: a second pass would turn "$Bandwidth$" into 500000.
    const std::map<vosk::WideString, vosk::WideString> attributes = {
        {u"id", u"rep1"}, {u"bandwidth", u"500000"}, {u"codecs", u"$Bandwidth$"}};
    // The text is read once from left to right. In "x$$$Bandwidth$" the first two signs become one
    // literal "$" and the third opens the token, giving "x$500000". An unknown name keeps both its
    // signs, and its closing sign must not open the next token, or "$id$" after "$unknown$/" would
    // be missed. "$Number%05d$" stays for the later step that makes the names, and an unclosed
    // token stays as it is.
    const struct {
        const char* Text;
        const char* Result;
    } cases[] = {
        {"$RepresentationID$/$Bandwidth$/init.mp4", "rep1/500000/init.mp4"},
        {"a$$b", "a$b"},
        {"x$$$Bandwidth$", "x$500000"},
        {"$codecs$-$id$", "$Bandwidth$-rep1"},
        {"$unknown$/$id$", "$unknown$/rep1"},
        {"$Number%05d$_$id", "$Number%05d$_$id"},
        {"open$id", "open$id"},
    };
    for (const auto& c : cases) {
        // The substitution changes its argument in place, so each case needs a text of its own.
        vosk::WideString text = Wide(c.Text);
        orbicle::DashMpd_Substitute_Identifiers(text, attributes);
        EXPECT_EQ(text.Encode_Utf8(), c.Result) << c.Text;
    }
    // A token whose attribute the Representation lacks is kept as written and does not become
    // empty, while the one after it is still replaced.
    vosk::WideString text = u"$RepresentationID$/$Bandwidth$";
    orbicle::DashMpd_Substitute_Identifiers(text, {{u"bandwidth", u"9"}});
    EXPECT_EQ(text.Encode_Utf8(), "$RepresentationID$/9");
}

TEST(DashMpd, SegmentNames) {
    trelvox_test::Scratch_Folder folder;
    // The files are empty because a probe only asks whether a name exists. The set leaves out
    // "x-2.m4s" to make a gap, and the "r-" names stand at the times 0, 5 and 10 of a timeline
    // with steps of 5.
    for (const char* name :
         {"seg-1.m4s", "seg-2.m4s", "seg-3.m4s", "x-1.m4s", "x-3.m4s", "r-0.m4s", "r-5.m4s", "r-10.m4s"})
        refs_test::Write_File(folder.Path + "/" + name, "");
    // With no entries the SegmentTimeline element is left out entirely, not written empty, so the
    // template really is one without a timeline and takes the probing or the duration path.
    const auto Template = [](const std::string& attributes, const std::string& timeline = "") {
        return "<SegmentTemplate " + attributes + ">" +
               (timeline.empty() ? "" : "<SegmentTimeline>" + timeline + "</SegmentTimeline>") + "</SegmentTemplate>";
    };
    // "r" counts further repeats: "r=2" from start number 7 gives 7, 8 and 9. Times are running
    // sums, so entries of 10, 10 and 5 start at 0, 10 and 20, and a "t" of 100 moves the sum
    // there. A template's duration is divided by its timescale: 2 over 2 is 1 s, and a
    // presentation of 3.5 s is rounded up to four segments, "x-2.m4s" included though no such file
    // exists.
    const struct {
        const char* Name;
        // A BaseURL may follow the elements it applies to. In "every level's base URL" the folders
        // "v/" and "r/" come after the segment list, so names can't be final until the enclosing
        // element has ended; the result is still "media/p/v/r/s.mp4".
        std::string Document;
        // The names of the one reference, separated by spaces, with the Representation's own file
        // first, then the initialization, then the media. When the stream has several Periods,
        // each one's names stand in brackets. A file listed for several byte ranges appears once.
        const char* Names;
    } cases[] = {
        {"probed", Mpd(Rep("id=\"1\"", Template("media=\"seg-$Number$.m4s\""))), "seg-1.m4s seg-2.m4s seg-3.m4s"},
        {"probe stops at a gap", Mpd(Rep("id=\"1\"", Template("media=\"x-$Number$.m4s\""))), "x-1.m4s"},
        {"width and start",
         Mpd(Rep("id=\"1\"", Template("media=\"chunk_$Number%05d$.m4s\" startNumber=\"7\"", "<S d=\"2\" r=\"2\"/>"))),
         "chunk_00007.m4s chunk_00008.m4s chunk_00009.m4s"},
        {"times", Mpd(Rep("id=\"1\"", Template("media=\"t_$Time$.m4s\"", "<S d=\"10\" r=\"1\"/><S d=\"5\"/>"))),
         "t_0.m4s t_10.m4s t_20.m4s"},
        {"number and time", Mpd(Rep("id=\"1\"", Template("media=\"$Number$_$Time$.m4s\"", "<S d=\"3\" r=\"1\"/>"))),
         "1_0.m4s 2_3.m4s"},
        {"time before number",
         Mpd(Rep("id=\"1\"", Template("media=\"$Time$-$Number%03d$.m4s\"", "<S d=\"40\" r=\"1\"/>"))),
         "0-001.m4s 40-002.m4s"},
        {"initialization",
         Mpd(Rep("id=\"rep1\" bandwidth=\"500000\"",
                 Template("initialization=\"$RepresentationID$/$Bandwidth$/init.mp4\""))),
         "rep1/500000/init.mp4"},
        {"the set's template and timeline",
         Mpd(Rep("id=\"7\"", "", Template("media=\"s$RepresentationID$_$Number$\"", "<S d=\"1\" r=\"1\"/>"))),
         "s7_1 s7_2"},
        {"t starts and continues",
         Mpd(Rep("id=\"1\"",
                 Template("media=\"t_$Time$\"", "<S d=\"30\" r=\"1\"/><S t=\"100\" d=\"10\"/><S d=\"10\"/>"))),
         "t_0 t_30 t_100 t_110"},
        {"r below 0 repeats while files exist",
         Mpd(Rep("id=\"1\"", Template("media=\"r-$Time$.m4s\"", "<S d=\"5\" r=\"-1\"/>"))), "r-0.m4s r-5.m4s r-10.m4s"},
        // Up to the next entry's time, or the end of the Period, whatever files follow.
        {"r below 0 up to the next entry",
         Mpd(Rep("id=\"1\"", Template("media=\"r-$Time$.m4s\"", "<S d=\"5\" r=\"-1\"/><S t=\"5\" d=\"3\"/>"))),
         "r-0.m4s r-5.m4s"},
        {"r below 0 up to the end of the Period",
         Timed("PT10S", Rep("id=\"1\"", Template("media=\"r-$Time$.m4s\"", "<S d=\"5\" r=\"-1\"/>"))),
         "r-0.m4s r-5.m4s"},
        {"media ranges",
         Mpd(Rep("id=\"1\"", "<BaseURL>f.mp4</BaseURL><SegmentList><Initialization sourceURL=\"i.mp4\"/>"
                             "<SegmentURL media=\"a.mp4\" mediaRange=\"0-999\"/><SegmentURL media=\"a.mp4\" "
                             "mediaRange=\"1000-1999\"/><SegmentURL media=\"b.mp4\"/></SegmentList>")),
         "f.mp4 i.mp4 a.mp4 b.mp4"},
        {"segment base", Mpd(Rep("id=\"1\"", "<SegmentBase><Initialization sourceURL=\"i.mp4\"/></SegmentBase>")),
         "i.mp4"},
        {"MPD base URL",
         Mpd("<BaseURL></BaseURL><BaseURL>media/</BaseURL><BaseURL>other/</BaseURL>" +
             Rep("id=\"1\"", "<BaseURL>f.mp4</BaseURL>" + Template("initialization=\"i.mp4\""))),
         "media/f.mp4 media/i.mp4"},
        // The AdaptationSet's BaseURL (wherever it stands among its children) is relative to the MPD's.
        {"the set's base URL",
         Mpd("<BaseURL>media/</BaseURL>" +
             Rep("id=\"1\"", "<BaseURL>f.mp4</BaseURL>" + Template("initialization=\"i.mp4\""),
                 Template("media=\"m.mp4\"") + "<BaseURL>v/</BaseURL><BaseURL>w/</BaseURL>")),
         "media/v/f.mp4 media/v/i.mp4 media/v/m.mp4"},
        {"the set's base URL from the root",
         Mpd("<BaseURL>media/</BaseURL>" +
             Rep("id=\"1\"", Template("initialization=\"i.mp4\""), "<BaseURL>/v/</BaseURL>")),
         "/v/i.mp4"},
        // Each level's BaseURL is relative to the one above it: MPD, Period, AdaptationSet, Representation (whose
        // folder is the base of its segments); a URL in any spelling replaces the base.
        {"every level's base URL",
         Mpd("<BaseURL>media/</BaseURL><Period><BaseURL>p/</BaseURL><AdaptationSet mimeType=\"video/mp4\">"
             "<Representation id=\"1\"><SegmentList><SegmentURL media=\"s.mp4\"/></SegmentList><BaseURL>r/"
             "</BaseURL></Representation><BaseURL>v/</BaseURL></AdaptationSet></Period>"),
         "media/p/v/r/s.mp4"},
        {"a Period's URL",
         Mpd("<BaseURL>media/</BaseURL><Period><BaseURL>http://203.0.113.7/live/</BaseURL>"
             "<AdaptationSet mimeType=\"video/mp4\"><BaseURL>v/</BaseURL>" +
             Template("media=\"s.mp4\"") + "<Representation id=\"1\"/></AdaptationSet></Period>"),
         "http://203.0.113.7/live/v/s.mp4"},
        {"a Period's network path",
         Mpd("<BaseURL>media/</BaseURL><Period><BaseURL>\\\\203.0.113.7\\share\\</BaseURL>"
             "<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\"><BaseURL>s.mp4</BaseURL>"
             "</Representation></AdaptationSet></Period>"),
         "\\\\203.0.113.7\\share\\s.mp4"},
        {"a 3GPP Representation in a Period's folder",
         Mpd("<BaseURL>media/</BaseURL><Period><BaseURL>p/</BaseURL><Representation mimeType=\"video/mp4\">"
             "<SegmentInfo><InitialisationSegmentURL sourceURL=\"i.mp4\"/><Url sourceURL=\"s.mp4\"/>"
             "</SegmentInfo></Representation></Period>"),
         "media/p/i.mp4 media/p/s.mp4"},
        {"a Representation's file in its own folder",
         Mpd("<BaseURL>media/</BaseURL>" +
             Rep("id=\"1\"", "<BaseURL>r/f.mp4</BaseURL><SegmentBase><Initialization sourceURL=\"i.mp4\"/>"
                             "</SegmentBase>")),
         "media/r/f.mp4 media/r/i.mp4"},
        {"a Representation's host",
         Mpd(Rep("id=\"1\"", "<BaseURL>http://203.0.113.7</BaseURL><SegmentList><SegmentURL media=\"s.mp4\"/>"
                             "</SegmentList>")),
         "http://203.0.113.7 http://203.0.113.7/s.mp4"},
        {"a Representation's network path",
         Mpd(Rep("id=\"1\"", "<SegmentList><SegmentURL media=\"s.mp4\"/></SegmentList><BaseURL>\\\\203.0.113.7\\"
                             "share\\</BaseURL>")),
         "//203.0.113.7/share/s.mp4"},
        {"a segment's network path below a base",
         Mpd("<BaseURL>media/</BaseURL>" + Rep("id=\"1\"",
                                               "<SegmentList><SegmentURL media=\"//203.0.113.7/s.mp4\"/><SegmentURL "
                                               "media=\"file:///%2F%2F203.0.113.7/s.mp4\"/></SegmentList>")),
         "//203.0.113.7/s.mp4 file:///%2F%2F203.0.113.7/s.mp4"},
        {"no token", Mpd(Rep("id=\"1\"", Template("media=\"one.m4s\""))), "one.m4s"},
        {"unclosed token", Mpd(Rep("id=\"1\"", Template("media=\"n$Number%05d.m4s\""))), "n$Number%05d.m4s"},
        // A numbered template without timeline lists the segments that fill the Period, present or not, and no
        // more: the numbered files after them are another Period's, or no Period's.
        {"the presentation's segments",
         Timed("PT3.5S", Rep("id=\"1\"", Template("media=\"x-$Number$.m4s\" duration=\"2\" "
                                                  "timescale=\"2\""))),
         "x-1.m4s x-2.m4s x-3.m4s x-4.m4s"},
        {"not those that follow", Timed("PT2S", Rep("id=\"1\"", Template("media=\"seg-$Number$.m4s\" duration=\"1\""))),
         "seg-1.m4s seg-2.m4s"},
        {"a Period's segments end with it",
         Timed("PT9S", "<Period duration=\"PT1S\"><AdaptationSet><SegmentTemplate media=\"seg-$Number$.m4s\" "
                       "duration=\"1\"/><Representation id=\"1\"/></AdaptationSet></Period>"),
         "seg-1.m4s"},
        // The second Period goes on with its own start number; each is a piece of the stream.
        {"two Periods of one template",
         Timed("PT2S", "<Period duration=\"PT1S\"><AdaptationSet><SegmentTemplate media=\"seg-$Number$.m4s\" "
                       "duration=\"1\"/><Representation id=\"1\"/></AdaptationSet></Period><Period "
                       "duration=\"PT1S\"><AdaptationSet><SegmentTemplate media=\"seg-$Number$.m4s\" duration=\"1\" "
                       "startNumber=\"3\"/><Representation id=\"1\"/></AdaptationSet></Period>"),
         "[seg-1.m4s] [seg-3.m4s]"},
        {"the Period's duration",
         Timed("PT9S", "<Period duration=\"PT1S\"><AdaptationSet><SegmentTemplate media=\"x-$Number$"
                       ".m4s\" duration=\"1\"/><Representation id=\"1\"/></AdaptationSet></Period>"),
         "x-1.m4s"},
        {"two Periods without their durations",
         Timed("PT4S", Rep("id=\"1\"", Template("media=\"x-$Number$.m4s\" "
                                                "duration=\"1\"")) +
                           "<Period/>"),
         "x-1.m4s"},
        {"3GPP layout",
         Mpd("<Period><Representation mimeType=\"audio/mp4\"><SegmentInfo><InitialisationSegmentURL "
             "sourceURL=\"i.3gp\"/><Url sourceURL=\"1.3gp\"/><Url/></SegmentInfo></Representation>"
             "</Period>"),
         "i.3gp 1.3gp"},
    };
    // Among several BaseURLs of one level the first that isn't empty counts: "", "media/" and
    // "other/" give "media/". A path from the root or a full URL at a lower level drops what was
    // gathered above it, and the levels further down are then added to the new base.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Names_Of(c.Document, folder.Path), c.Names);
    }
}

TEST(DashMpd, PresentationDurations) {
    // Hours, minutes and seconds add up: "PT1H2M3.5S" is 3600 + 120 + 3.5. A day counts 86400 s.
    // Years and months have no fixed length, so they give 0, the same value as malformed text; a
    // caller can't tell the two apart and must treat 0 as no known duration.
    const struct {
        const char* Text;
        double Seconds;
    } cases[] = {
        {"PT6.0S", 6}, {"PT1H2M3.5S", 3723.5}, {"P1DT1S", 86401}, {"PT90M", 5400}, {"P1Y", 0}, {"P2M", 0}, {"PT", 0},
        {"PTS", 0},    {"PT-1S", 0},           {"6", 0},          {"PT1.5.5S", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(orbicle::DashMpd_Duration_Seconds(c.Text), c.Seconds) << c.Text;
    // An attribute that is absent may arrive as a null pointer, so null has to be accepted and
    // must give the same 0 as an empty text.
    EXPECT_EQ(orbicle::DashMpd_Duration_Seconds(nullptr), 0);
}

// ffmpeg's numbered manifest with a media segment gone: the Representation keeps the segments that are there.
TEST(DashMpd, MissingSegmentLeavesTheOthers) {
    trelvox_test::Scratch_Folder folder;
    // All but one video segment are copied, the manifest included and unchanged. It therefore
    // still names "chunk-0-00002.m4s", which is what makes the segment missing and not merely
    // unlisted.
    for (const auto& entry : std::filesystem::directory_iterator(refs_test::Fixtures + "/dash-numbered"))
        if (entry.path().filename() != "chunk-0-00002.m4s")
            std::filesystem::copy_file(entry.path(), folder.Path + "/" + entry.path().filename().string());
    auto run = refs_test::Analyse(folder.Path + "/manifest.mpd");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    // The complete stream has 100 frames in four segments of 1 s, so each holds 25 and three of
    // them leave 75. A reader that stopped at the gap would report only the 25 of the first.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "75");
    // The mark stands on the stream even though its other segments were read, so "Missing" here
    // does not mean that nothing was found. The audio, which lost nothing, must not carry it.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "AAC");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Source_Info"), "");
    EXPECT_EQ(run->Events.Names(orbicle::Event_Code_File_Missing), std::vector<std::string>{"chunk-0-00002.m4s"});
}

// A numbered template of 400,000 segments for the presentation's length, of which the first four are there: the
// four are analysed and the others reported missing, and the names are looked up in one listing of their folder
// rather than by a status query each. Also when the template names a folder that is not there and the segments lie
// beside the manifest (a package moved as a whole).
TEST(DashMpd, ManyMissingSegmentsAreLookedUpInOneListing) {
    for (const std::string folder_part : {"", "moved/"}) {
        SCOPED_TRACE(folder_part);
        // Each pass gets a new folder, because the manifest is edited below and the edits for
        // "moved/" must not add to those of the first pass.
        trelvox_test::Scratch_Folder folder;
        for (const auto& entry : std::filesystem::directory_iterator(refs_test::Fixtures + "/dash-numbered"))
            std::filesystem::copy_file(entry.path(), folder.Path + "/" + entry.path().filename().string());
        std::string manifest = trelvox_test::Read_File_Bytes(folder.Path + "/manifest.mpd");
        // The video's segments last 10 us of the presentation's 4 s.
        const std::size_t duration = manifest.find("duration=\"1000000\"");
        // The edits depend on the exact text of the fixture, so a manifest that no longer contains
        // it has to stop the test here and not be edited at a wrong place.
        ASSERT_NE(duration, std::string::npos);
        manifest.replace(duration, 19, "duration=\"10\"");
        // The folder goes right behind the opening quote of each value: in "media=\"chunk-" the
        // quote is at index 6, so the insertion is 7 characters on. The search starts at the
        // edited duration to stay within the video's template. The first pass inserts nothing and
        // tests the plain layout.
        for (const char* attribute : {"media=\"chunk-", "initialization=\"init-"}) {
            const std::size_t at = manifest.find(attribute, duration);
            ASSERT_NE(at, std::string::npos);
            manifest.insert(at + std::string(attribute).find('"') + 1, folder_part);
        }
        refs_test::Write_File(folder.Path + "/manifest.mpd", manifest);

        // The counter runs on over the whole process, so only the difference to this value says
        // what the analysis below has asked for.
        const std::uint64_t queries = orbicle::File__References_Resolver::Name_Status_Queries();
        auto run = refs_test::Analyse(folder.Path + "/manifest.mpd");
        // The initialization and the 4 segments of the video, the 6 names of the audio, and the manifest's
        // folder's names that look like them: a few queries, not one for each of the 399,996 missing names.
        EXPECT_LT(orbicle::File__References_Resolver::Name_Status_Queries() - queries, 64u);
        ASSERT_EQ(run->Count(StreamKind::Video), 1u);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
        // All four real segments must be found and read, 25 frames each, although they are the
        // first of a list of 400,000 names.
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "100");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
        EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "AAC");
        EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Source_Info"), "");
        const std::vector<std::string> missing = run->Events.Names(orbicle::Event_Code_File_Missing);
        // Four seconds divided into pieces of 10 us make 400,000 media names, of which four exist.
        // The message further down counts 400,001 because it includes the initialization segment.
        ASSERT_EQ(missing.size(), 399996u);
        // The missing names are reported in the order of the list. The width of five digits is a
        // minimum: 5 is padded to "00005", while 400000 has six digits and is written in full. The
        // assertion on the size above guards these two accesses.
        EXPECT_EQ(missing.front(), folder_part + "chunk-0-00005.m4s");
        EXPECT_EQ(missing.back(), folder_part + "chunk-0-400000.m4s");
        const std::string warnings = run->Field(StreamKind::General, 0, "ConformanceWarnings References");
        // The text gives the totals and only the first missing name as an example, so the warning
        // stays short however many names are missing.
        EXPECT_NE(warnings.find("399996 of 400001 referenced files are missing, the others are analysed: \"" +
                                folder_part + "chunk-0-00005.m4s\""),
                  std::string::npos)
            << warnings;
    }
}

// A timeline that repeats more often than a reference may list names stops at the bound, with one message.
TEST(DashMpd, RepeatsStopAtTheNameBound) {
    // The entry asks for 4,000,000,001 names. That count fits in 32 bits only when unsigned, so
    // the repeat must be read in a type wide enough for it to meet the bound as a large number.
    const std::string document =
        Mpd(Rep("id=\"1\"", "<SegmentTemplate media=\"s$Number$\"><SegmentTimeline><S d=\"1\" r=\"4000000000\"/>"
                            "</SegmentTimeline></SegmentTemplate>"));
    const auto read = Read_Document<File_DashMpd>(document);
    ASSERT_EQ(read.Count(), 1u);
    EXPECT_EQ(read.Source(0).FileNames.size(), orbicle::DashMpd_Template::Max_File_Names);
    // The numbers start at 1, so the last name kept has the number of the bound itself, 1048576. A
    // result one lower or higher would mean the bound is applied at the wrong moment.
    EXPECT_EQ(read.Source(0).FileNames.back().Encode_Utf8(), "s1048576");
    trelvox_test::Scratch_Folder folder;
    // The reading above shows only the references. The same document is now written out and
    // analysed as a file, as the message about the bound is looked for in the fields of the whole
    // analysis.
    refs_test::Write_File(folder.Path + "/manifest.mpd", document);
    auto run = refs_test::Analyse(folder.Path + "/manifest.mpd");
    const std::string warnings = run->Field(StreamKind::General, 0, "ConformanceWarnings References");
    EXPECT_NE(warnings.find("1048576"), std::string::npos) << warnings;
    // Finding the same place from the front and from the back means the number occurs once, hence
    // one message. This holds only together with the check before it, since two searches that both
    // find nothing would compare equal too.
    EXPECT_EQ(warnings.find("1048576"), warnings.rfind("1048576"));
}

TEST(DashMpd, BadDocumentsEndCleanly) {
    // The long timeline belongs to the set and is therefore shared by every Representation below
    // it. Expanded in full, 100,000 entries for 100,000 Representations would be 10,000,000,000
    // names.
    std::string many = "<Period><AdaptationSet mimeType=\"video/mp4\"><SegmentTemplate media=\"s$Number$\">"
                       "<SegmentTimeline>";
    for (int i = 0; i < 100000; ++i)
        many += "<S d=\"1\"/>";
    many += "</SegmentTimeline></SegmentTemplate>";
    for (int i = 0; i < 100000; ++i)
        many += "<Representation id=\"1\"/>";
    many += "</AdaptationSet></Period>";
    const std::string long_name(10000, 'n');
    // Apart from the first and the last, each document must still give its one reference: a width
    // of 256 digits fits no integer type, and "q", "1e99", "z" or "?" are no usable numbers, but
    // neither may cost the Representation. The truncated text ends after 90 characters, inside the
    // root's own start tag, which ends at 96, so no Representation has been seen.
    const struct {
        const char* Name;
        std::string Document;
        // The references expected. In the first case the bound on their number is met before the
        // 100,000 Representations are used up, so the bound itself is the answer.
        std::size_t References;
    } cases[] = {
        {"many", Mpd(many), orbicle::File__References_Resolver::Max_Sources},
        {"wide number",
         Mpd(Rep("id=\"1\"", "<SegmentTemplate media=\"$Number%0" + std::string(255, '9') +
                                 "d$\"><SegmentTimeline><S d=\"1\"/></SegmentTimeline>"
                                 "</SegmentTemplate>")),
         1},
        {"numbers that do not parse",
         Mpd(Rep("id=\"x\" bandwidth=\"-\"", "<SegmentTemplate media=\"$Time$\" duration=\"q\" startNumber=\"1e99\">"
                                             "<SegmentTimeline><S d=\"z\" r=\"?\" t=\"-5\"/></SegmentTimeline>"
                                             "</SegmentTemplate>")),
         1},
        {"long and empty names", Mpd(Rep("id=\"1\"", "<BaseURL>" + long_name + "</BaseURL><BaseURL></BaseURL>")), 1},
        {"truncated", Mpd(Rep("id=\"1\"")).substr(0, 90), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto read = Read_Document<File_DashMpd>(c.Document);
        EXPECT_EQ(read.Count(), c.References);
    }
}

TEST(DashMpd, FfmpegNumberedTemplatesReadEndToEnd) {
    auto run = refs_test::Analyse(refs_test::Fixtures + "/dash-numbered/manifest.mpd");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "DASH MPD");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    // The reference's ID, then the track's in the segments.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "ID"), "0-1");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "CodecID"), "avc1");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Width"), "320");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Height"), "240");
    // 100 frames over 4000 ms are 25 per second. The tests that remove segments or cut the
    // manifest into Periods derive their own counts from this one.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "100");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "4000");
    // The source is the first name of the reference, which is the initialization segment and not
    // the first media segment.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), "init-0.m4s");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "ID"), "1-1");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "AAC");
    // The names listed must all exist. A template rounded up by one segment too many would show
    // here for the video as a missing file.
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
    // The MPD's 4 s are a floor under the longest stream: the audio's last frames reach past it.
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Duration"), "4011");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "4011");

    // The manifest is read once more on its own, to compare the names it lists with the fields
    // gathered from the segments. Its path is passed along because the names are relative to it.
    const auto read =
        Read_Document<File_DashMpd>(trelvox_test::Read_File_Bytes(refs_test::Fixtures + "/dash-numbered/manifest.mpd"),
                                    refs_test::Fixtures + "/dash-numbered/manifest.mpd");
    ASSERT_EQ(read.Count(), 2u);
    // The four segments of 1 s that fill the 4 s: ffmpeg's fifth audio segment, numbered after them, is no
    // segment of the Period.
    EXPECT_EQ(read.Names(0), "init-0.m4s chunk-0-00001.m4s chunk-0-00002.m4s chunk-0-00003.m4s chunk-0-00004.m4s");
    EXPECT_EQ(read.Names(1), "init-1.m4s chunk-1-00001.m4s chunk-1-00002.m4s chunk-1-00003.m4s chunk-1-00004.m4s");
    EXPECT_EQ(read.Source(0).Fields.at("BitRate_Maximum").Encode_Utf8(), "62084");
}

// ffmpeg's manifest with a second Period of the same AdaptationSets: each Representation is one stream over both
// Periods, its durations added, and the presentation lasts at least what the MPD says. A set or a Representation
// that no "id" matches continues the one of its place and content type.
TEST(DashMpd, PeriodsOfTheSameAdaptationSetsAreOneStream) {
    // Only the segments are copied. Each case writes its own manifest into the same folder,
    // replacing that of the case before.
    trelvox_test::Scratch_Folder folder;
    for (const auto& entry : std::filesystem::directory_iterator(refs_test::Fixtures + "/dash-numbered"))
        if (entry.path().extension() == ".m4s")
            std::filesystem::copy_file(entry.path(), folder.Path + "/" + entry.path().filename().string());
    const std::string manifest = trelvox_test::Read_File_Bytes(refs_test::Fixtures + "/dash-numbered/manifest.mpd");
    const std::size_t begin = manifest.find("<Period");
    // The 9 is the length of "</Period>", so the slice holds the whole element and the rest of the
    // manifest can be put back around any number of copies.
    const std::size_t end = manifest.find("</Period>") + 9;
    const std::string period = manifest.substr(begin, end - begin);
    // Each round replaces the first occurrence still in the text, so a replacement that contained
    // the searched text would be hit again. When the text isn't found, the position lies past the
    // end and replace throws, so a changed fixture can't slip through unedited.
    const auto replace = [](std::string text, const std::string& from, const std::string& to, int times = 1) {
        for (int i = 0; i < times; ++i)
            text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The second Period starts where the first ends. That also gives the first its length, since
    // it carries no duration of its own.
    const std::string second = replace(period, "start=\"PT0.0S\"", "start=\"PT4.0S\"");
    // The same sets by their place in the Period, once their "id" is gone.
    const std::string unnamed = replace(replace(second, "<AdaptationSet id=\"0\"", "<AdaptationSet"),
                                        "<AdaptationSet id=\"1\"", "<AdaptationSet");
    // The sets in the other order: each by its content type.
    const std::size_t audio_set = unnamed.find("<AdaptationSet", unnamed.find("</AdaptationSet>"));
    // The 16 is the length of "</AdaptationSet>". Together with the two start positions it cuts
    // the Period into four parts: what comes before the sets, the video set, the audio set, and
    // the rest.
    const std::size_t sets_end = unnamed.rfind("</AdaptationSet>") + 16;
    const std::size_t video_set = unnamed.find("<AdaptationSet");
    // The parts are joined with the audio ahead of the video. With no ids and the places
    // exchanged, only the content type can still pair the sets; pairing by place would join the
    // video to the audio.
    const std::string swapped = unnamed.substr(0, video_set) + unnamed.substr(audio_set, sets_end - audio_set) +
                                unnamed.substr(video_set, audio_set - video_set) + unnamed.substr(sets_end);
    // Other Representation ids (the segment names written out, so that they name the same files), or other set ids.
    const std::string renamed =
        replace(replace(replace(replace(second, "$RepresentationID$", "0", 2), "$RepresentationID$", "1", 2),
                        "<Representation id=\"0\"", "<Representation id=\"v\""),
                "<Representation id=\"1\"", "<Representation id=\"a\"");
    // The set ids differ from those of the first Period while the Representations keep theirs, so
    // a set must not be taken for a new stream merely because its id is unknown.
    const std::string other_sets = replace(replace(second, "<AdaptationSet id=\"0\"", "<AdaptationSet id=\"10\""),
                                           "<AdaptationSet id=\"1\"", "<AdaptationSet id=\"11\"");
    // A further video set is another stream (whose segments are not there).
    const std::string further = replace(second, "</Period>",
                                        "<AdaptationSet id=\"2\" contentType=\"video\"><Representation id=\"2\" "
                                        "mimeType=\"video/mp4\"><SegmentTemplate initialization=\"init-2.m4s\"/>"
                                        "</Representation></AdaptationSet></Period>");
    // A Period of its own length in a longer presentation.
    const std::string timed = replace(second, "start=\"PT4.0S\"", "start=\"PT4.0S\" duration=\"PT4.0S\"");
    // Joining adds up the lengths: the audio of 4011 ms twice is 8022, which exceeds the 8 s of
    // the presentation and becomes the overall duration. With 20 s declared, the declared length
    // is the larger one and wins. The further set adds a second video and one missing file, its
    // initialization segment.
    const struct {
        const char* Name;
        std::string Periods;
        const char* Presentation;
        std::uint64_t Videos;
        const char* General_Duration;
        std::uint64_t Missing;
    } cases[] = {
        // The audio of both Periods lasts longer than the MPD's 8 s.
        {"by id", period + second, "PT8.0S", 1, "8022", 0},
        {"by place", period + unnamed, "PT8.0S", 1, "8022", 0},
        {"by content type", period + swapped, "PT8.0S", 1, "8022", 0},
        {"other Representation ids", period + renamed, "PT8.0S", 1, "8022", 0},
        {"other set ids", period + other_sets, "PT8.0S", 1, "8022", 0},
        {"a further set", period + further, "PT8.0S", 2, "8022", 1},
        {"a longer presentation", period + timed, "PT20.0S", 1, "20000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = manifest.substr(0, begin) + c.Periods + manifest.substr(end);
        // The first "PT4.0S" in the text is the presentation's, in the root's start tag. The later
        // ones belong to the Periods and must stay, so only one occurrence is replaced.
        text.replace(text.find("PT4.0S"), 6, c.Presentation);
        refs_test::Write_File(folder.Path + "/manifest.mpd", text);
        auto run = refs_test::Analyse(folder.Path + "/manifest.mpd");
        ASSERT_EQ(run->Count(StreamKind::Video), c.Videos);
        ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "8000");
        // Twice the 100 frames of one Period. A count of 100 would mean that the second Period was
        // dropped as a repetition of the same files, which both Periods do name.
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "200");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Width"), "320");
        EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Duration"), "8022");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), c.General_Duration);
        // The second Period names the very files of the first, so a missing file would be counted
        // for a name that is in neither. Apart from the further set, no case may report one.
        EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), c.Missing);
    }
}

// ffmpeg's numbered manifest cut into Periods: each Period's template names the segments that fill it (a later
// Period's numbers are its own), with a duration or a timeline; the size is that of the files named.
TEST(DashMpd, PeriodsAreTheSegmentsTheirTemplatesName) {
    trelvox_test::Scratch_Folder folder;
    for (const auto& entry : std::filesystem::directory_iterator(refs_test::Fixtures + "/dash-numbered"))
        if (entry.path().extension() == ".m4s")
            std::filesystem::copy_file(entry.path(), folder.Path + "/" + entry.path().filename().string());
    // A packager's ladder rung, above what the segments hold.
    std::string manifest = trelvox_test::Read_File_Bytes(refs_test::Fixtures + "/dash-numbered/manifest.mpd");
    // The figures are raised well above the real rates so that Expect_Measured_Rate can tell a
    // measured value from a copied one. As with the other edits, a text that isn't found makes
    // replace throw.
    for (const char* declared : {"bandwidth=\"62084\"", "bandwidth=\"64000\""})
        manifest.replace(manifest.find(declared), std::strlen(declared), "bandwidth=\"300000\"");
    const std::size_t begin = manifest.find("<Period");
    const std::size_t end = manifest.find("</Period>") + 9;
    const std::string period = manifest.substr(begin, end - begin);
    // The search goes on behind the inserted text. This matters for the edit just below, where the
    // replacement begins with the searched text: starting again at the same place would never end.
    const auto replace_all = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    // A length of 2 s with segments of 1 s makes the template name two of them, numbers 1 and 2.
    const std::string first = replace_all(period, "start=\"PT0.0S\"", "start=\"PT0.0S\" duration=\"PT2.0S\"");
    // Only the start contains "PT0.0S", so the length of 2 s is kept. The start number 3 makes
    // this Period name the segments 3 and 4; with 1 it would name the first two again and the
    // sizes would not add up.
    const std::string second =
        replace_all(replace_all(first, "PT0.0S", "PT2.0S"), "startNumber=\"1\"", "startNumber=\"3\"");
    // The same with a timeline of two segments of 1 s in each Period.
    const auto timeline = [&](const std::string& text) {
        // The template's duration is taken away so that the timeline alone decides: one entry with
        // one repeat is two segments. The end tag is matched with its indentation of four tabs,
        // and a text that is not found is left unchanged without an error.
        return replace_all(replace_all(text, "duration=\"1000000\"", ""), "\t\t\t\t</SegmentTemplate>",
                           "<SegmentTimeline><S d=\"1000000\" r=\"1\"/></SegmentTimeline></SegmentTemplate>");
    };
    // The expected size is taken from the files on disk, so it follows the fixture. It is also
    // independent of what the analysis found.
    const auto size_of = [&](const std::vector<std::string>& names) {
        std::uint64_t size = 0;
        for (const std::string& name : names)
            size += std::filesystem::file_size(folder.Path + "/" + name);
        return size;
    };
    // The files that both Periods name together. Each initialization segment is listed once
    // although both Periods refer to it, and ffmpeg's fifth audio segment, which is in the folder
    // too, is left out because no template reaches it.
    const std::vector<std::string> all = {
        "init-0.m4s", "chunk-0-00001.m4s", "chunk-0-00002.m4s", "chunk-0-00003.m4s", "chunk-0-00004.m4s",
        "init-1.m4s", "chunk-1-00001.m4s", "chunk-1-00002.m4s", "chunk-1-00003.m4s", "chunk-1-00004.m4s"};
    const std::vector<std::string> halves = {"init-0.m4s", "chunk-0-00001.m4s", "chunk-0-00002.m4s",
                                             "init-1.m4s", "chunk-1-00001.m4s", "chunk-1-00002.m4s"};
    const struct {
        const char* Name;
        std::string Periods;
        const char* Presentation;
        const char* Frames;
        const char* Duration;
        const char* General_Duration; // the audio's, when it is longer
        // The bytes of the referenced files alone. The manifest's own size is added in the loop,
        // since its text differs from case to case.
        std::uint64_t Size;
    } cases[] = {
        {"two Periods", first + second, "PT4.0S", "100", "4000", "4010", size_of(all)},
        {"two Periods of timelines", timeline(first + second), "PT4.0S", "100", "4000", "4010", size_of(all)},
        {"the first Period alone", first, "PT2.0S", "50", "2000", "2000", size_of(halves)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = manifest.substr(0, begin) + c.Periods + manifest.substr(end);
        text.replace(text.find("PT4.0S"), 6, c.Presentation);
        refs_test::Write_File(folder.Path + "/manifest.mpd", text);
        auto run = refs_test::Analyse(folder.Path + "/manifest.mpd");
        ASSERT_EQ(run->Count(StreamKind::Video), 1u);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), c.Frames);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), c.Duration);
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), c.General_Duration);
        // The total covers the manifest and each file it names, once. An initialization segment
        // counted for each Period, or the unlisted audio segment, would make it too large.
        EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"), std::to_string(c.Size + text.size()));
        EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
        Expect_Measured_Rate(*run, StreamKind::Video, "300000");
        // Alone, a Period's audio has the rate its MP4 track declares (ffmpeg's average, 64000).
        if (c.Periods != first) Expect_Measured_Rate(*run, StreamKind::Audio, "300000");
    }
}

// ffmpeg's WebM Opus segments, one Period or two by their start numbers: the audio's packets are counted in every
// piece (a file of Opus sound alone is read to its end at every speed), so the joined stream keeps its count.
TEST(DashMpd, PeriodsOfWebmOpusKeepTheFrameCount) {
    trelvox_test::Scratch_Folder folder;
    for (const auto& entry : std::filesystem::directory_iterator(refs_test::Fixtures + "/dash-webm-opus"))
        if (entry.path().extension() == ".webm")
            std::filesystem::copy_file(entry.path(), folder.Path + "/" + entry.path().filename().string());
    const std::string manifest = trelvox_test::Read_File_Bytes(refs_test::Fixtures + "/dash-webm-opus/manifest.mpd");
    const std::size_t begin = manifest.find("<Period");
    const std::size_t end = manifest.find("</Period>") + 9;
    const std::string period = manifest.substr(begin, end - begin);
    // Only the first occurrence is replaced, which suffices here: the manifest's Period has one
    // start and one start number to change.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string first = replaced(period, "start=\"PT0.0S\"", "start=\"PT0.0S\" duration=\"PT2.0S\"");
    // The start moves from 0 to 2 s while the length stays at 2 s, and the numbers go on at 3, so
    // the two halves name different segments and not the same ones twice.
    const std::string second = replaced(replaced(first, "PT0.0S", "PT2.0S"), "startNumber=\"1\"", "startNumber=\"3\"");
    // The undivided Period comes first and sets what the divided one must reproduce: both have to
    // give 199 packets, at reduced as well as at full parsing speed.
    for (const std::string& periods : {period, first + second})
        for (const char* speed : {"0.5", "1"}) {
            SCOPED_TRACE(std::string(speed) + " " + periods);
            refs_test::Write_File(folder.Path + "/manifest.mpd",
                                  manifest.substr(0, begin) + periods + manifest.substr(end));
            auto run = refs_test::Analyse(folder.Path + "/manifest.mpd", {{"File_ParseSpeed", speed}});
            ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
            EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "Opus");
            EXPECT_EQ(run->Field(StreamKind::Audio, 0, "FrameCount"), "199");
            // The 6000 is given as the declared rate, which "BitRate" must not repeat. The
            // measurement is possible because the joined stream has both a size and a duration.
            Expect_Measured_Rate(*run, StreamKind::Audio, "6000");
        }
}

TEST(DashMpd, FfmpegTimelineAndSingleFileManifests) {
    const std::string timeline = refs_test::Fixtures + "/dash-timeline/manifest.mpd";
    const auto read = Read_Document<File_DashMpd>(trelvox_test::Read_File_Bytes(timeline), timeline);
    ASSERT_EQ(read.Count(), 1u);
    // The names carry start times, not numbers. They advance by 12800 ticks from 0, so three
    // segments end with the one that starts at 25600; a number here would mean that the token was
    // mixed up.
    EXPECT_EQ(read.Names(0), "init-stream0.m4s chunk-0-0.m4s chunk-0-12800.m4s chunk-0-25600.m4s");
    auto run = refs_test::Analyse(timeline);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "75");

    const std::string single = refs_test::Fixtures + "/dash-single/manifest.mpd";
    const auto read_single = Read_Document<File_DashMpd>(trelvox_test::Read_File_Bytes(single), single);
    ASSERT_EQ(read_single.Count(), 1u);
    // The manifest describes a single file, and it is listed once even where more than one element
    // refers to it.
    EXPECT_EQ(read_single.Names(0), "manifest-stream0.mp4");
    auto run_single = refs_test::Analyse(single);
    EXPECT_EQ(run_single->Field(StreamKind::Video, 0, "Format"), "AVC");
    // The count must equal that of the timeline above, although the frames come from one file and
    // not from separate segments.
    EXPECT_EQ(run_single->Field(StreamKind::Video, 0, "FrameCount"), "75");
}

// A Representation that is one file cut by its Periods reads the part of the file each Period names: a SegmentList's
// ranges, or for a SegmentBase the subsegments of the file's index whose middle lies within the Period (the index
// itself is no part of any). Each byte counts once in the size.
TEST(DashMpd, PeriodsOfOneFileReadTheirOwnParts) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(refs_test::Fixtures + "/dash-ondemand/one-stream0.mp4",
                               folder.Path + "/one-stream0.mp4");
    // Both Periods get the same set id, Representation id and file, so they are joined into one
    // stream. Only the attributes and the segment description differ, and these alone decide which
    // bytes belong to which Period.
    const auto period = [](const std::string& attributes, const std::string& segments) {
        return "<Period " + attributes +
               "><AdaptationSet id=\"0\" contentType=\"video\"><Representation id=\"0\" mimeType=\"video/mp4\" "
               "codecs=\"avc1.64000a\" bandwidth=\"300000\"><BaseURL>one-stream0.mp4</BaseURL>" +
               segments + "</Representation></AdaptationSet></Period>";
    };
    // Both ends of a range are included and the ranges adjoin: the first starts right after the
    // 868 bytes of the header, and the last ends at byte 8830 of a file of 8831. Each covers 1 s,
    // or 25 frames.
    const char* media[] = {"868-3328", "3329-5206", "5207-7072", "7073-8830"};
    // Both indices are included: list(2, 3) names the third and the fourth range. The header's
    // range is repeated in each list, as a Period must be readable alone.
    const auto list = [&](std::size_t first, std::size_t last) {
        std::string text = "<SegmentList timescale=\"1000000\" duration=\"1000000\"><Initialization range=\"0-867\"/>";
        for (std::size_t i = first; i <= last; ++i)
            text += std::string("<SegmentURL mediaRange=\"") + media[i] + "\"/>";
        return text + "</SegmentList>";
    };
    // The offset says which media time falls on the start of the Period. 25600 ticks at 12800 per
    // second are 2 s, so the second Period begins at the third subsegment. The index takes the
    // bytes 780 to 867, which is 88 bytes.
    const auto base = [](const char* time_offset) {
        return std::string("<SegmentBase timescale=\"12800\" presentationTimeOffset=\"") + time_offset +
               "\" indexRange=\"780-867\"><Initialization range=\"0-779\"/></SegmentBase>";
    };
    const std::string first = "id=\"a\" start=\"PT0S\" duration=\"PT2S\"";
    const std::string second = "id=\"b\" start=\"PT2S\" duration=\"PT2S\"";
    // The sizes follow from the ranges. The first list alone is 868 + 2461 + 1878 = 5207 bytes.
    // The SegmentBase cases leave out the 88 bytes of the index, so the first Period has 780 +
    // 4339 and the second 780 + 3624. Both Periods together share one header of 780 bytes. A
    // single Period covers the whole file, index included.
    const struct {
        const char* Name;
        std::string Periods;
        const char* Presentation;
        const char* Frames;
        const char* Duration;
        std::uint64_t Size;
    } cases[] = {
        {"list, two Periods", period(first, list(0, 1)) + period(second, list(2, 3)), "PT4S", "100", "4000", 8831},
        {"list, the first Period alone", period(first, list(0, 1)), "PT2S", "50", "2000", 5207},
        {"list, one Period", period("", list(0, 3)), "PT4S", "100", "4000", 8831},
        {"base, two Periods", period(first, base("0")) + period(second, base("25600")), "PT4S", "100", "4000",
         8831 - 88},
        {"base, the first Period alone", period(first, base("0")), "PT2S", "50", "2000", 780 + 5207 - 868},
        {"base, the second Period alone", period(second, base("25600")), "PT4S", "50", "2000", 780 + 8831 - 5207},
        {"base, one Period: the whole file", period("", base("0")), "PT4S", "100", "4000", 8831},
    };
    // Each case runs at both speeds, because the frames, the duration and the size must not depend
    // on how much of the file is actually parsed.
    for (const auto& c : cases)
        for (const char* speed : {"0.5", "1"}) {
            SCOPED_TRACE(std::string(c.Name) + " " + speed);
            const std::string text = Timed(c.Presentation, c.Periods);
            refs_test::Write_File(folder.Path + "/manifest.mpd", text);
            auto run = refs_test::Analyse(folder.Path + "/manifest.mpd", {{"File_ParseSpeed", speed}});
            ASSERT_EQ(run->Count(StreamKind::Video), 1u);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), c.Frames);
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), c.Duration);
            // A header used by two Periods must enter the sum once. Counted twice, the first case
            // would be 868 bytes too large.
            EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"), std::to_string(c.Size + text.size()));
            EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
            Expect_Measured_Rate(*run, StreamKind::Video, "300000");
        }

    // A range of the second Period past the file's end: its segment is missing, the file named as the manifest
    // names it.
    {
        // The range from 90000 on starts far beyond the 8831 bytes of the file, while the one
        // after it is valid. The file itself exists, so the loss has to be noticed from the range
        // and not from a failed look-up of the name.
        const std::string text =
            Timed("PT4S", period(first, list(0, 1)) +
                              period(second, "<SegmentList timescale=\"1000000\" duration=\"1000000\"><Initialization "
                                             "range=\"0-867\"/><SegmentURL mediaRange=\"90000-90999\"/>"
                                             "<SegmentURL mediaRange=\"7073-8830\"/></SegmentList>"));
        refs_test::Write_File(folder.Path + "/manifest.mpd", text);
        auto run = refs_test::Analyse(folder.Path + "/manifest.mpd");
        EXPECT_EQ(run->Events.Names(orbicle::Event_Code_File_Missing), std::vector<std::string>{"one-stream0.mp4"});
        // The comparison with 0 asks for the message at the very start of the field, not just
        // somewhere in it.
        EXPECT_EQ(run->Field(StreamKind::General, 0, "ConformanceWarnings References")
                      .find("1 byte range of \"one-stream0.mp4\" lies outside the file (or is no range), its segment "
                            "is missing"),
                  0u);
    }

    // Ranges as the manifest writes them: both bytes included; anything else is no range.
    const struct {
        const char* Text;
        bool Read;
        // The end is the first byte after the range, so "0-867" gives 868 and a length is a plain
        // difference. This is also why an upper limit of 18446744073709551615 is refused: adding
        // one to the largest 64-bit value would wrap to 0.
        std::uint64_t Begin, End;
    } ranges[] = {{"0-867", true, 0, 868},
                  {" 5-5 ", true, 5, 6},
                  {"7-6", false, 0, 0},
                  {"-5", false, 0, 0},
                  {"1-x", false, 0, 0},
                  {"0-18446744073709551615", false, 0, 0},
                  {"99999999999999999999-1", false, 0, 0}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.Text);
        std::uint64_t begin = 0, end = 0;
        EXPECT_EQ(orbicle::DashMpd_Read_Range(r.Text, begin, end), r.Read);
        // On failure only the return value is checked. Callers must not rely on what the two
        // outputs hold then.
        if (r.Read) {
            EXPECT_EQ(std::make_pair(begin, end), std::make_pair(r.Begin, r.End));
        }
    }
}

// Names that leave the manifest's folder are reported missing, with one message naming the option that widens the
// scope, and nothing outside is opened.
TEST(DashMpd, NamesOutsideThePackageAreNotOpened) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::create_directories(folder.Path + "/pkg");
    // The file outside is a real recording that would be recognised if it were opened, so an empty
    // "Format" shows that it was not read rather than that it was unreadable.
    std::filesystem::copy_file(refs_test::Fixtures + "/pal-clean-10.dv", folder.Path + "/outside.dv");
    // Four ways to leave the folder "pkg": through the parent in a base above the name, by an
    // absolute path, by a file URL, and by an absolute path to a file known to exist. The first
    // shows that the check must apply to the joined name, as "outside.dv" alone looks harmless.
    const struct {
        const char* Name;
        std::string Body;
    } cases[] = {
        {"parent base", "<BaseURL>../</BaseURL>" + Rep("id=\"1\"", "<BaseURL>outside.dv</BaseURL>")},
        {"absolute", Rep("id=\"1\"", "<BaseURL>/etc/hostname</BaseURL>")},
        {"file URL", Rep("id=\"1\"", "<BaseURL>file:///etc/hostname</BaseURL>")},
        {"absolute inside the folder above", Rep("id=\"1\"", "<BaseURL>" + folder.Path + "/outside.dv</BaseURL>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        refs_test::Write_File(folder.Path + "/pkg/manifest.mpd", Mpd(c.Body));
        auto run = refs_test::Analyse(folder.Path + "/pkg/manifest.mpd");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "DASH MPD");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
        // The stream is still listed, with its source marked as missing, but it has no properties
        // of the file.
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "");
        EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 1u);
        // No change of file may be announced. Together with the one missing file this shows that
        // the name was turned down before an attempt to open it, not after.
        EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Change), 0u);
        EXPECT_NE(run->Field(StreamKind::General, 0, "ConformanceWarnings References").find("File_References_Scope"),
                  std::string::npos);
    }
}

// A local BaseURL at each level names the folder of the segments below it: the segment there is analysed, never
// the file of the same name beside the manifest.
TEST(DashMpd, ABaseUrlAtEveryLevelNamesTheFolderOfTheSegments) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::create_directories(folder.Path + "/video");
    // Two recordings of different standards share the name "seg.ts", so the height found tells
    // which of them was read: 576 lines for the PAL one in "video", 480 for the NTSC one beside
    // the manifest.
    std::filesystem::copy_file(refs_test::Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/seg.ts");
    std::filesystem::copy_file(refs_test::Fixtures + "/pal-clean-10.dv", folder.Path + "/video/seg.ts");
    // The second spelling uses a backslash as separator and has to lead to the same folder.
    for (const char* written : {"video/seg.ts", "video\\seg.ts"}) {
        for (const auto& [name, manifest] : manifest_test::Dash_Base_Levels(written)) {
            // The inner parentheses are needed: without them the first addition would join two
            // character pointers, which does not compile.
            SCOPED_TRACE(written + (" in " + name));
            refs_test::Write_File(folder.Path + "/" + name, manifest);
            auto run = refs_test::Analyse(folder.Path + "/" + name);
            // The manifest and the one segment are opened.
            EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Start), 2u);
            // Both spellings are announced with a forward slash, so the name is brought to one
            // form before it is reported.
            EXPECT_EQ(run->Events.Names(orbicle::Event_Code_File_Change), std::vector<std::string>{"video/seg.ts"});
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Height"), "576");
            EXPECT_EQ(run->Field(StreamKind::General, 0, "ConformanceWarnings"), "");
        }
    }
}

} // namespace dash_test

namespace dash_brand_test {

// A movie segment whose file type names the "dash" brand, analysed alone, is followed by its numbered ".m4s"
// siblings: the initialization segment and the media segments read as one movie.
TEST(DashBrand, NumberedSiblingsFollowAnInitializationSegment) {
    trelvox_test::Scratch_Folder folder;
    std::string init = trelvox_test::Read_File_Bytes(refs_test::Fixtures + "/dash-numbered/init-0.m4s");
    // In an MP4 file these four bytes follow the size and the type of the first box and hold the
    // major brand. The check makes sure that the edit below changes the brand and nothing else.
    ASSERT_EQ(init.substr(8, 4), "iso5");
    // The same files are analysed with and without the brand, so the difference in the result can
    // come from the brand alone.
    for (const bool dash : {false, true}) {
        SCOPED_TRACE(dash);
        // Both brands have four characters, so the box keeps its length and the rest of the
        // segment stays in place.
        init.replace(8, 4, dash ? "dash" : "iso5");
        refs_test::Write_File(folder.Path + "/v1.m4s", init);
        // The numbers move up by one because the initialization segment takes "v1": the chunks 1
        // to 4 become "v2" to "v5", an unbroken row. The second pass finds the files of the first,
        // hence the option to overwrite them.
        for (int i = 1; i <= 4; ++i)
            std::filesystem::copy_file(refs_test::Fixtures + "/dash-numbered/chunk-0-0000" + std::to_string(i) + ".m4s",
                                       folder.Path + "/v" + std::to_string(i + 1) + ".m4s",
                                       std::filesystem::copy_options::overwrite_existing);
        auto run = refs_test::Analyse(folder.Path + "/v1.m4s");
        ASSERT_EQ(run->Count(orbicle::StreamKind::Video), 1u);
        // The initialization segment describes the track but holds no frames, so without its
        // siblings the count is 0. With them it is the full 100.
        EXPECT_EQ(run->Field(orbicle::StreamKind::Video, 0, "FrameCount"), dash ? "100" : "0");
    }
}

} // namespace dash_brand_test

namespace dash_url_test {

using orbicle::StreamKind;

// A manifest read through a URL lists URLs of its own folder only: its media under it is read, a name of another
// folder of the same server is not asked for.
TEST(DashUrl, ManifestThroughAUrlReadsItsOwnFolderOnly) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::create_directories(folder.Path + "/pkg");
    for (const auto& entry : std::filesystem::directory_iterator(refs_test::Fixtures + "/dash-single"))
        std::filesystem::copy_file(entry.path(), folder.Path + "/pkg/" + entry.path().filename().string());
    // A readable movie is placed next to the package folder and within reach of the server, so
    // only the rule about folders can keep it from being read.
    std::filesystem::copy_file(refs_test::Fixtures + "/dash-single/manifest-stream0.mp4", folder.Path + "/secret.mp4");
    url_test::Url_Fixture_Server server(folder.Path);
    ASSERT_TRUE(server.Ready());
    std::string manifest = trelvox_test::Read_File_Bytes(folder.Path + "/pkg/manifest.mpd");
    // The new set goes in just before the last end tag of a Period, so it belongs to that Period
    // and leaves the existing video set untouched.
    const std::size_t end = manifest.rfind("</Period>");
    ASSERT_NE(end, std::string::npos);
    // Two ways to name the file next to the package: a full URL of the same server, and a relative
    // path through the parent. The first shows that the same host isn't enough, the second that
    // the path must be resolved before it is compared. The text needs the server's address, so the
    // server has to be running before the manifest is written.
    manifest.insert(end, "<AdaptationSet mimeType=\"audio/mp4\"><Representation id=\"5\"><BaseURL>" + server.Base() +
                             "/secret.mp4</BaseURL></Representation><Representation id=\"6\"><BaseURL>../secret.mp4"
                             "</BaseURL></Representation></AdaptationSet>");
    refs_test::Write_File(folder.Path + "/pkg/manifest.mpd", manifest);

    auto run = refs_test::Analyse(server.Base() + "/pkg/manifest.mpd");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "DASH MPD");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "75");
    // One for each of the two added Representations; the media in the manifest's own folder is not
    // among them.
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 2u);
    // This also proves that the server records what it is asked for. Without it, the next check
    // would pass on an empty record.
    EXPECT_NE(server.Requests().find("/pkg/manifest-stream0.mp4"), std::string::npos);
    EXPECT_EQ(server.Requests().find("secret"), std::string::npos);
}

} // namespace dash_url_test
