// What the referenced-files resolver shows of a URL named in a file, in every spelling (its display form, never its
// password, query, fragment or path parameters; never a local file in its place), and the work that files naming
// other files many times cost: a file reached along several roads counted once (its bytes and its streams),
// nothing for the streams refused at the limit, a result that would take the streams kept for reuse past their
// bound not analysed again at later references, one analysis of a track file that a composition names in many
// resources, one read of a file that a list names many times.
#include "config/Global_Config.h"
#include "config/Referenced_Analyses.h"
#include "core/Report_Composition.h"
#include "package/Dcp_Test_Support.h"
#include "package/Manifest_Test_Support.h"
#include "refs/Stub_Parent.h"
#include "support/Parser_Run.h"

#include "Box_Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace resolver_bounds_test {

using namespace refs_test;
using orbicle::StreamKind;

namespace {

// Every value of every stream of the analysis, one per line.
std::string All_Values(Run& run) {
    std::string values;
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        for (std::uint64_t position = 0; position < run.Count(kind); ++position) {
            const std::uint64_t fields = run.Analysis->Get_Stream_Count(kind, position);
            for (std::uint64_t index = 0; index < fields; ++index)
                values += Narrow(run.Analysis->Get_Field_By_Index(kind, position, index)) + "\n";
        }
    }
    return values;
}

// Every field of every stream of the analysis that holds a value, as "kind position name=value", in order.
std::vector<std::string> All_Fields(Run& run) {
    std::vector<std::string> fields;
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        for (std::uint64_t position = 0; position < run.Count(kind); ++position) {
            const std::uint64_t count = run.Analysis->Get_Stream_Count(kind, position);
            for (std::uint64_t index = 0; index < count; ++index) {
                const std::string value = Narrow(run.Analysis->Get_Field_By_Index(kind, position, index));
                if (value.empty()) continue;
                fields.push_back(
                    std::to_string(k) + " " + std::to_string(position) + " " +
                    Narrow(run.Analysis->Get_Field_By_Index(kind, position, index, orbicle::InfoColumn::Name)) + "=" +
                    value);
            }
        }
    }
    return fields;
}

std::string All_Event_Names(const Recorder& events) {
    std::string names;
    for (const Recorder::Event& event : events.Events)
        names += event.Name + "\n";
    return names;
}

void Expect_No_Secret(const std::string& text) {
    for (const char* secret : {"s3cr3t", "token", "abc123", "p@ss"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
}

std::string Hls_Master(const std::vector<std::string>& variants) {
    std::string text = "#EXTM3U\n";
    for (std::size_t i = 0; i < variants.size(); ++i)
        text += "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(i + 1) + "\n" + variants[i] + "\n";
    return text;
}

std::string Hls_Media(const std::vector<std::string>& segments) {
    std::string text = "#EXTM3U\n";
    for (const std::string& segment : segments)
        text += "#EXTINF:0.1,\n" + segment + "\n";
    return text;
}

// Sets the bound of the streams that the analyses kept for reuse hold while it lives.
struct Kept_Streams_Limit_Scope {
    explicit Kept_Streams_Limit_Scope(std::uint64_t limit) {
        orbicle::Set_Referenced_Analyses_Kept_Streams_Limit(limit);
    }
    ~Kept_Streams_Limit_Scope() {
        orbicle::Set_Referenced_Analyses_Kept_Streams_Limit(orbicle::Referenced_Analyses_Kept_Streams_Default);
    }
    Kept_Streams_Limit_Scope(const Kept_Streams_Limit_Scope&) = delete;
    Kept_Streams_Limit_Scope& operator=(const Kept_Streams_Limit_Scope&) = delete;
};

// The files the analysis opened and read, the source's own included.
std::size_t File_Starts(const refs_test::Run& run) {
    std::size_t count = 0;
    for (const Recorder::Event& event : run.Events.Events)
        count += event.Code == orbicle::Event_Code_File_Start;
    return count;
}

} // namespace

// A URL named in a file appears in its display form in the stream's "Source", in the refusal message and in the
// missing-file and file-change events, whether the scope refuses it or lets it be tried.
TEST(ReferencesBounds, UrlsAreShownWithoutPasswordAndQuery) {
    trelvox_test::Scratch_Folder folder;
    struct Case {
        const char* Url;
        const char* Shown;
    };
    const Case cases[] = {
        {"http://user:s3cr3t@127.0.0.1:9/seg.ts?token=abc123", "http://user@127.0.0.1:9/seg.ts"},
        {"https://user:s3cr3t@127.0.0.1:9/a/b.mxf?token=abc123#part", "https://user@127.0.0.1:9/a/b.mxf"},
        {"ftp://user:p@ss:s3cr3t@127.0.0.1:9/c.dv", "ftp://user@127.0.0.1:9/c.dv"},
        {"sftp://user:s3cr3t@127.0.0.1:9/d.dv", "sftp://user@127.0.0.1:9/d.dv"},
        // A colon escaped in the user part: what follows it is sent as a password.
        {"http://user%3As3cr3t@127.0.0.1:9/seg.ts?token=abc123", "http://user@127.0.0.1:9/seg.ts"},
        {"http://127.0.0.1:9/e.dv?token=abc123", "http://127.0.0.1:9/e.dv"},
        // Every spelling of a URL: a fragment, path parameters, a network-path reference (no scheme to take from
        // a local file: refused whatever the scope), backslashes for slashes.
        {"http://user:s3cr3t@127.0.0.1:9/f.dv#token=abc123", "http://user@127.0.0.1:9/f.dv"},
        {"http://127.0.0.1:9/live;token=abc123/g.dv;token=abc123", "http://127.0.0.1:9/live/g.dv"},
        {"//user:s3cr3t@127.0.0.1:9/seg.ts", "//user@127.0.0.1:9/seg.ts"},
        {"http:\\\\user:s3cr3t@127.0.0.1:9\\x.ts", "http://user@127.0.0.1:9/x.ts"},
        {"\\\\user:s3cr3t@127.0.0.1:9\\y.ts?token=abc123", "//user@127.0.0.1:9/y.ts"},
    };
    for (const Case& c : cases)
        for (const char16_t* scope : {u"Package", u"All"}) {
            SCOPED_TRACE(std::string(c.Url) + " " + Narrow(vosk::WideString(scope)));
            Parent_Run run(folder.Path);
            run.Config.Set_Option(u"File_References_Scope", scope);
            run.Add(Video, c.Url, 1);
            run.Parser.Open_Referenced_Sources();
            EXPECT_EQ(run.Field(StreamKind::Video, 0, "Source"), c.Shown);
            EXPECT_EQ(run.Field(StreamKind::Video, 0, "Source_Info"), "Missing");
            const std::vector<std::string> missing = run.Events.Names(orbicle::Event_Code_File_Missing);
            ASSERT_FALSE(missing.empty());
            EXPECT_EQ(missing.front(), c.Shown);
            Expect_No_Secret(All_Event_Names(run.Events));
            const std::string warnings = run.Warnings();
            Expect_No_Secret(warnings);
            if (std::u16string_view(scope) == u"Package") {
                EXPECT_NE(warnings.find(std::string("\"") + c.Shown + "\""), std::string::npos) << warnings;
            }
        }
}

// A network-path reference named by a URL source takes its scheme and is confined like any URL it names: under its
// folder, or refused. Spelled with backslashes, or with more separators before its host, it is the same reference.
TEST(ReferencesBounds, ANetworkPathReferenceTakesTheSchemeOfTheUrlThatNamesIt) {
    trelvox_test::Scratch_Folder folder;
    Parent_Run run(folder.Path);
    run.Parser.Source_Name = Wide("http://127.0.0.1:9/dir/list.m3u8");
    run.Add(Video, "//127.0.0.1:9/dir/a.ts", 1);
    run.Add(Video, "\\\\127.0.0.1:9\\dir\\b.ts", 2);
    run.Add(Video, "//127.0.0.1:9/other/c.ts", 3);
    run.Add(Video, "/\\/127.0.0.1:9/dir/d.ts", 4);
    run.Parser.Open_Referenced_Sources();
    // All but the third are tried as URLs of the source's folder (the file-change events name them within it), and
    // found missing: nothing answers there. The third is not tried.
    const std::vector<std::string> tried = run.Events.Names(orbicle::Event_Code_File_Change);
    EXPECT_EQ(tried, (std::vector<std::string>{"a.ts", "b.ts", "d.ts"}));
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "Source"), "//127.0.0.1:9/dir/a.ts");
    EXPECT_EQ(run.Field(StreamKind::Video, 1, "Source"), "//127.0.0.1:9/dir/b.ts");
    EXPECT_EQ(run.Field(StreamKind::Video, 2, "Source"), "//127.0.0.1:9/other/c.ts");
    EXPECT_EQ(run.Field(StreamKind::Video, 3, "Source"), "//127.0.0.1:9/dir/d.ts");
    EXPECT_EQ(run.Field(StreamKind::Video, 2, "Source_Info"), "Missing");
    EXPECT_NE(run.Warnings().find("Referenced file \"//127.0.0.1:9/other/c.ts\" is not opened"), std::string::npos);
}

// Every spelling of a URL named in an HLS media playlist and master and a DASH manifest's Representation: no
// password, query, fragment or path parameter in any report form or export, the display form in the text report.
TEST(ReferencesBounds, EverySpellingOfAUrlIsShownWithoutSecretsInEveryReport) {
    struct Case {
        const char* Url;
        const char* Shown;
    };
    const Case cases[] = {
        {"//user:s3cr3t@203.0.113.7/seg.ts", "//user@203.0.113.7/seg.ts"},
        {"http:\\\\user:s3cr3t@203.0.113.7\\x.ts", "http://user@203.0.113.7/x.ts"},
        {"http://203.0.113.7/seg.ts#token=abc123", "http://203.0.113.7/seg.ts"},
        {"http://203.0.113.7/seg.ts;token=abc123", "http://203.0.113.7/seg.ts"},
        {"\\\\user:s3cr3t@203.0.113.7\\live;token=abc123\\seg.ts#token=abc123", "//user@203.0.113.7/live/seg.ts"},
        // "file://" and a host is a URL like any other (only "file:///" and "file://localhost/" name a local
        // file), whatever the case of its scheme and however its slashes are written.
        {"file://user:s3cr3t@203.0.113.7/live/seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"file:\\\\user:s3cr3t@203.0.113.7\\live\\seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"FILE://user:s3cr3t@203.0.113.7/seg.ts?token=abc123", "FILE://user@203.0.113.7/seg.ts"},
        {"file://localhost:s3cr3t@203.0.113.7/seg.ts", "file://localhost@203.0.113.7/seg.ts"},
        // A "file:" path that begins with two separators once decoded is a UNC name (RFC 8089 E.3.2): the host it
        // names.
        {"file://///user:s3cr3t@203.0.113.7/live/seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"file:///%2F%2Fuser:s3cr3t@203.0.113.7/live/seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"file:///\\\\user:s3cr3t@203.0.113.7\\live\\seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"///user:s3cr3t@203.0.113.7/live/seg.ts", "//user@203.0.113.7/live/seg.ts"},
        {"https://user:s3cr3t@203.0.113.7/live/seg.ts?token=abc123", "https://user@203.0.113.7/live/seg.ts"},
        {"http://user%3As3cr3t@203.0.113.7/live/seg.ts", "http://user@203.0.113.7/live/seg.ts"},
        {"http:\\\\user%3as3cr3t@203.0.113.7\\seg.ts", "http://user@203.0.113.7/seg.ts"},
    };
    const char16_t* const forms[] = {u"",           u"JSON",        u"XML",        u"PBCore_2.1",      u"PBCore_2.0",
                                     u"PBCore_1.2", u"EBUCore_1.8", u"EBUCore",    u"MPEG-7_Extended", u"FIMS_1.3",
                                     u"HTML",       u"CSV",         u"NISO_Z39.87"};
    for (const Case& c : cases) {
        trelvox_test::Scratch_Folder folder;
        Write_File(folder.Path + "/media.m3u8", Hls_Media({c.Url}));
        Write_File(folder.Path + "/master.m3u8", Hls_Master({c.Url}));
        Write_File(folder.Path + "/dash.mpd",
                   "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\"><Period>"
                   "<AdaptationSet mimeType=\"video/mp2t\"><Representation id=\"1\" bandwidth=\"1\"><BaseURL>" +
                       std::string(c.Url) + "</BaseURL></Representation></AdaptationSet></Period></MPD>\n");
        std::vector<std::string> names = {"media.m3u8", "master.m3u8", "dash.mpd"};
        for (const auto& [name, manifest] : manifest_test::Dash_Base_Levels(c.Url)) {
            Write_File(folder.Path + "/" + name, manifest);
            names.push_back(name);
        }
        for (const std::string& name : names) {
            SCOPED_TRACE(c.Url + (" in " + name));
            const auto run = Analyse(folder.Path + "/" + name);
            Expect_No_Secret(All_Values(*run));
            Expect_No_Secret(All_Event_Names(run->Events));
            for (const char16_t* form : forms) {
                SCOPED_TRACE(Narrow(vosk::WideString(form)));
                orbicle::Global_Config::Instance().Set_Option(u"Inform", form);
                const std::string report = orbicle::Get_Report_Text_Utf8({run->Analysis.get()});
                Expect_No_Secret(report);
                if (*form == u'\0') {
                    EXPECT_NE(report.find(c.Shown), std::string::npos) << report;
                }
            }
            orbicle::Global_Config::Instance().Set_Option(u"Inform", u"");
        }
    }
}

// A URL named in a local playlist is refused whatever the playlist's folder holds: a file of its last segment, or
// of its path, beside the playlist is not analysed in its place. A "file:" URL naming a host is such a URL, in every
// spelling, through an HLS media playlist and master and a DASH BaseURL and SegmentURL.
TEST(ReferencesBounds, AUrlIsNeverAnsweredByALocalFile) {
    trelvox_test::Scratch_Folder folder;
    for (const char* name : {"seg.ts", "live/seg.ts", "share/seg.ts", "203.0.113.7/share/seg.ts",
                             "203.0.113.7/live/seg.ts", "user:s3cr3t@203.0.113.7/live/seg.ts"}) {
        std::filesystem::create_directories(std::filesystem::path(folder.Path + "/" + name).parent_path());
        std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/" + name);
    }
    struct Case {
        const char* Url;
        const char* Shown;
    };
    const Case cases[] = {
        {"http://user:s3cr3t@203.0.113.7/live/seg.ts", "http://user@203.0.113.7/live/seg.ts"},
        {"file://user:s3cr3t@203.0.113.7/live/seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"file://203.0.113.7/share/seg.ts", "file://203.0.113.7/share/seg.ts"},
        {"file:\\\\203.0.113.7\\share\\seg.ts", "file://203.0.113.7/share/seg.ts"},
        {"FILE://203.0.113.7/live/seg.ts", "FILE://203.0.113.7/live/seg.ts"},
        {"File://user:s3cr3t@LocalHost.203.0.113.7/seg.ts", "File://user@LocalHost.203.0.113.7/seg.ts"},
        {"https://user:s3cr3t@203.0.113.7/live/seg.ts", "https://user@203.0.113.7/live/seg.ts"},
        // A UNC name in each spelling: a "file:" path that begins with two separators once decoded (RFC 8089
        // E.3.2), and a network-path reference, which has no scheme to take from a local file.
        {"file://///user:s3cr3t@203.0.113.7/live/seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"file:///%2F%2Fuser:s3cr3t@203.0.113.7/live/seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"file:///%5C%5Cuser:s3cr3t@203.0.113.7/live/seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"file:///\\\\user:s3cr3t@203.0.113.7\\live\\seg.ts", "file://user@203.0.113.7/live/seg.ts"},
        {"FILE:////203.0.113.7/share/seg.ts", "FILE://203.0.113.7/share/seg.ts"},
        {"//user:s3cr3t@203.0.113.7/live/seg.ts", "//user@203.0.113.7/live/seg.ts"},
        {"\\\\user:s3cr3t@203.0.113.7\\live\\seg.ts", "//user@203.0.113.7/live/seg.ts"},
        {"///user:s3cr3t@203.0.113.7/live/seg.ts", "//user@203.0.113.7/live/seg.ts"},
        {"//203.0.113.7/share/seg.ts", "//203.0.113.7/share/seg.ts"},
        {"http://203.0.113.7/live/seg.ts", "http://203.0.113.7/live/seg.ts"},
    };
    const std::string dash_head = "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                                  "type=\"static\"><Period><AdaptationSet mimeType=\"video/mp2t\"><Representation "
                                  "id=\"1\" bandwidth=\"1\">";
    const std::string dash_tail = "</Representation></AdaptationSet></Period></MPD>\n";
    for (const Case& c : cases) {
        const std::string url = c.Url;
        Write_File(folder.Path + "/media.m3u8", Hls_Media({url}));
        Write_File(folder.Path + "/master.m3u8", Hls_Master({url}));
        Write_File(folder.Path + "/dash.mpd", dash_head + "<BaseURL>" + url + "</BaseURL>" + dash_tail);
        Write_File(folder.Path + "/list.mpd",
                   dash_head + "<SegmentList><SegmentURL media=\"" + url + "\"/></SegmentList>" + dash_tail);
        std::vector<std::string> names = {"media.m3u8", "master.m3u8", "dash.mpd", "list.mpd"};
        for (const auto& [name, manifest] : manifest_test::Dash_Base_Levels(url)) {
            Write_File(folder.Path + "/" + name, manifest);
            names.push_back(name);
        }
        for (const std::string& name : names) {
            SCOPED_TRACE(url + " in " + name);
            const auto run = Analyse(folder.Path + "/" + name);
            // The playlist is the only file opened, and nothing is tried as the reference.
            EXPECT_EQ(File_Starts(*run), 1u);
            EXPECT_EQ(run->Events.Names(orbicle::Event_Code_File_Change), std::vector<std::string>{});
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "");
            Expect_No_Secret(All_Values(*run));
            const std::string message = run->Field(StreamKind::General, 0, "ConformanceWarnings References");
            EXPECT_EQ(message.rfind(std::string("Referenced file \"") + c.Shown +
                                        "\" is not opened: a local file does not open a URL (option "
                                        "File_References_Scope",
                                    0),
                      0u)
                << message;
            const std::vector<std::string> missing = run->Events.Names(orbicle::Event_Code_File_Missing);
            ASSERT_EQ(missing.size(), 1u);
            EXPECT_EQ(missing[0], c.Shown);
            // A DASH Representation keeps its stream, marked missing, named in the display form.
            if (name.ends_with(".mpd")) {
                EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
                EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), c.Shown);
            }
        }
        // Under the widest scope a "file:" URL is tried as a URL (a scheme the URL reader does not read), which
        // no local file answers either.
        if (url[0] == 'f' || url[0] == 'F') {
            const auto all = Analyse(folder.Path + "/media.m3u8", {{"File_References_Scope", "All"}});
            EXPECT_EQ(all->Count(StreamKind::Video), 0u) << url;
            EXPECT_EQ(all->Count(StreamKind::Audio), 0u) << url;
        }
    }
}

// The "file:" names of a local file, the scheme in any case: "file:///ABS" and "file://localhost/ABS" (the host in
// any case) name "/ABS", and stay confined to the package folder like any local name.
TEST(ReferencesBounds, AFileUrlWithoutHostNamesALocalFile) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::create_directories(folder.Path + "/package");
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/package/seg.ts");
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/outside.ts");
    for (const char* prefix : {"file://", "FILE://", "file://localhost", "File://LOCALHOST"}) {
        for (const char* name : {"/package/seg.ts", "/outside.ts"}) {
            const std::string written = prefix + folder.Path + name;
            SCOPED_TRACE(written);
            Write_File(folder.Path + "/package/media.m3u8", Hls_Media({written}));
            const auto run = Analyse(folder.Path + "/package/media.m3u8");
            const bool inside = std::string(name) == "/package/seg.ts";
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), inside ? "DV" : "");
            EXPECT_EQ(File_Starts(*run), inside ? 2u : 1u);
            const std::string message = run->Field(StreamKind::General, 0, "ConformanceWarnings References");
            if (!inside) {
                EXPECT_NE(message.find("is not opened: it is outside the package folder"), std::string::npos)
                    << message;
            }
        }
    }
}

// The same through the parsers whose names reach the resolver: an HLS media playlist and master, and a DASH
// manifest's Representation.
TEST(ReferencesBounds, ManifestsNameUrlsWithoutSecrets) {
    trelvox_test::Scratch_Folder folder;
    const std::string url = "http://user:s3cr3t@127.0.0.1:9/seg.ts?token=abc123";
    Write_File(folder.Path + "/media.m3u8", Hls_Media({url}));
    Write_File(folder.Path + "/master.m3u8", Hls_Master({url}));
    Write_File(folder.Path + "/dash.mpd",
               "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\"><Period>"
               "<AdaptationSet mimeType=\"video/mp2t\"><Representation id=\"1\" bandwidth=\"1\"><BaseURL>" +
                   url + "</BaseURL></Representation></AdaptationSet></Period></MPD>\n");
    for (const char* name : {"media.m3u8", "master.m3u8", "dash.mpd"}) {
        SCOPED_TRACE(name);
        const auto run = Analyse(folder.Path + "/" + name);
        const std::string values = All_Values(*run);
        Expect_No_Secret(values);
        Expect_No_Secret(All_Event_Names(run->Events));
        EXPECT_NE(values.find("http://user@127.0.0.1:9/seg.ts"), std::string::npos) << values;
    }
}

// A master naming 41 media playlists twice each, each playlist a movie of its own of 100 DV tracks: 4,100 distinct
// streams, 4,096 of them described and the rest counted. The second road to each playlist brings nothing more: each
// file was opened once.
TEST(ReferencesBounds, StreamsBeyondTheLimitAreCounted) {
    trelvox_test::Scratch_Folder folder;
    trelvox_test::Dv_Movie_Options options = trelvox_test::Ntsc_Dv_Movie_Options();
    options.Video_Track_Copies = 99;
    const std::string frame = trelvox_test::Read_File_Bytes(Fixtures + "/ffmpeg-ntsc-3.dv").substr(0, 120000);
    Write_File(folder.Path + "/clip0.mov", trelvox_test::Make_Dv_Movie(frame, options));
    constexpr int Files = 41;
    std::vector<std::string> variants;
    for (int i = 0; i < Files; ++i) {
        const std::string number = std::to_string(i);
        if (i != 0) std::filesystem::copy_file(folder.Path + "/clip0.mov", folder.Path + "/clip" + number + ".mov");
        Write_File(folder.Path + "/media" + number + ".m3u8", Hls_Media({"clip" + number + ".mov"}));
        variants.push_back("media" + number + ".m3u8");
    }
    for (int i = 0; i < Files; ++i)
        variants.push_back(variants[i]);
    Write_File(folder.Path + "/master.m3u8", Hls_Master(variants));
    const auto run = Analyse(folder.Path + "/master.m3u8");
    ASSERT_EQ(run->Count(StreamKind::Video), 4096u);
    EXPECT_EQ(run->Field(StreamKind::Video, 4095, "Format"), "DV");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "StreamCount"), "4096");
    EXPECT_EQ(run->Field(StreamKind::Video, 4095, "StreamKindPos"), "4096");
    const std::string message = run->Field(StreamKind::General, 0, "ConformanceWarnings Streams");
    EXPECT_EQ(message.rfind("4 video streams are not described", 0), 0u) << message;
    EXPECT_EQ(File_Starts(*run), 1u + 2 * Files);
}

// Masters that name the next master four times over twelve levels, the last a media playlist of one clip: a
// diamond whose files are reached along 4^12 roads. Each file is analysed once, and it counts once, whatever road
// reaches it: its bytes in the size of the package, its streams in the package's streams, which are the clip's.
TEST(ReferencesBounds, AFileReachedAlongSeveralRoadsCountsOnce) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/clip.dv");
    std::uint64_t package = std::filesystem::file_size(folder.Path + "/clip.dv");
    const std::string media = Hls_Media({"clip.dv"});
    Write_File(folder.Path + "/media.m3u8", media);
    package += media.size();
    constexpr int Levels = 12;
    for (int level = Levels; level >= 1; --level) {
        const std::string next = level == Levels ? "media.m3u8" : "m" + std::to_string(level + 1) + ".m3u8";
        const std::string master = Hls_Master(std::vector<std::string>(4, next));
        Write_File(folder.Path + "/m" + std::to_string(level) + ".m3u8", master);
        package += master.size();
    }
    const auto alone = Analyse(folder.Path + "/media.m3u8");
    const struct {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Options;
    } cases[] = {{"default", {}}, {"kept", {{"File_KeepInfo", "1"}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto run = Analyse(folder.Path + "/m1.m3u8", c.Options);
        EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"), std::to_string(package));
        EXPECT_EQ(File_Starts(*run), Levels + 2u);
        ASSERT_EQ(run->Count(StreamKind::Video), 1u);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
        for (std::size_t k = 1; k < orbicle::StreamKind_Count; ++k)
            EXPECT_EQ(run->Count(static_cast<StreamKind>(k)), alone->Count(static_cast<StreamKind>(k))) << k;
        EXPECT_EQ(run->Field(StreamKind::General, 0, "ConformanceWarnings"), "");
    }
}

// A master naming two masters in turn, each naming a media playlist of a DV clip of its own three times. Each
// result holds 3 streams: under a bound of 5 streams kept, the first master's result is kept (each level's taking
// the place of the one below it) and the second's finds no room beside it. Each
// file is analysed once all the same: a later reference to a file whose result was not kept is not analysed again
// (two such masters named in turn would otherwise cost an analysis at every reference) and costs nothing towards
// the limit of referenced analyses; the clips' streams are described once, as without the bound.
TEST(ReferencesBounds, AResultPastTheBoundOfStreamsKeptIsNotAnalysedAgain) {
    trelvox_test::Scratch_Folder folder;
    for (const std::string name : {"a", "b"}) {
        std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/clip-" + name + ".dv");
        Write_File(folder.Path + "/media-" + name + ".m3u8", Hls_Media({"clip-" + name + ".dv"}));
        Write_File(folder.Path + "/" + name + ".m3u8",
                   Hls_Master(std::vector<std::string>(3, "media-" + name + ".m3u8")));
    }
    std::vector<std::string> variants;
    for (int i = 0; i < 32; ++i) {
        variants.push_back("a.m3u8");
        variants.push_back("b.m3u8");
    }
    Write_File(folder.Path + "/master.m3u8", Hls_Master(variants));
    const auto unbounded = Analyse(folder.Path + "/master.m3u8");
    std::unique_ptr<refs_test::Run> bounded, limited;
    {
        const Kept_Streams_Limit_Scope scope(5);
        bounded = Analyse(folder.Path + "/master.m3u8");
        limited = Analyse(folder.Path + "/master.m3u8", {{"File_References_Limit", "6"}});
    }
    // The master, the two masters it names, their media playlists and their clips.
    EXPECT_EQ(File_Starts(*unbounded), 7u);
    EXPECT_EQ(File_Starts(*bounded), 7u);
    EXPECT_EQ(File_Starts(*limited), 7u);
    ASSERT_EQ(unbounded->Count(StreamKind::Video), 2u);
    EXPECT_EQ(unbounded->Field(StreamKind::General, 0, "ConformanceWarnings"), "");
    const auto described = [](refs_test::Run& run) {
        std::vector<std::string> fields = All_Fields(run);
        // The General stream's messages and its count of fields, which they change, aside.
        std::erase_if(fields, [](const std::string& field) {
            return field.starts_with("0 0 Conformance") || field.starts_with("0 0 Count=");
        });
        return fields;
    };
    EXPECT_EQ(described(*bounded), described(*unbounded));
    EXPECT_EQ(described(*limited), described(*unbounded));
    const std::string message = bounded->Field(StreamKind::General, 0, "ConformanceWarnings References");
    EXPECT_NE(message.find("1 referenced result is not kept for reuse: their size would take the results kept past "
                           "5 streams"),
              std::string::npos)
        << message;
    EXPECT_EQ(limited->Field(StreamKind::General, 0, "ConformanceWarnings References").find("File_References_Limit"),
              std::string::npos);
}

// Lists that name lists: each level's result, once kept, stands for the levels below it, which go to make room for
// it under the bound of streams kept. Every file is analysed once, as without the bound, with no message.
TEST(ReferencesBounds, ANestedResultTakesThePlaceOfTheResultsOnlyItUsed) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/clip.dv");
    Write_File(folder.Path + "/media.m3u8", Hls_Media({"clip.dv"}));
    Write_File(folder.Path + "/middle.m3u8", Hls_Master(std::vector<std::string>(3, "media.m3u8")));
    Write_File(folder.Path + "/top.m3u8", Hls_Master(std::vector<std::string>(3, "middle.m3u8")));
    const auto unbounded = Analyse(folder.Path + "/top.m3u8");
    std::unique_ptr<refs_test::Run> bounded;
    {
        // Room for two results of three streams: the middle list's takes the place of the media list's and the
        // clip's.
        const Kept_Streams_Limit_Scope scope(8);
        bounded = Analyse(folder.Path + "/top.m3u8");
    }
    EXPECT_EQ(File_Starts(*unbounded), 4u);
    EXPECT_EQ(File_Starts(*bounded), 4u);
    ASSERT_EQ(bounded->Count(StreamKind::Video), 1u);
    EXPECT_EQ(All_Fields(*bounded), All_Fields(*unbounded));
    EXPECT_EQ(bounded->Field(StreamKind::General, 0, "ConformanceWarnings"), "");
}

// A list that names two files in turn reads each once, where it is first named.
TEST(ReferencesBounds, AListNamingFilesAgainReadsEachOnce) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/a.dv");
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/b.dv");
    std::vector<std::string> segments;
    for (int i = 0; i < 500; ++i) {
        segments.push_back("a.dv");
        segments.push_back("b.dv");
    }
    Write_File(folder.Path + "/list.m3u8", Hls_Media(segments));
    const auto run = Analyse(folder.Path + "/list.m3u8", {{"File_ParseSpeed", "1"}});
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "6");
    const std::string message = run->Field(StreamKind::General, 0, "ConformanceWarnings References");
    EXPECT_EQ(message.rfind("998 names of a file list name a file named before them: each file is read once", 0), 0u)
        << message;
}

// A composition whose resources name one track file analyses it once, however many resources name it; its
// durations still add up over the resources.
TEST(ReferencesBounds, ACompositionNamingOneTrackFileAnalysesItOnce) {
    using namespace dcp_test;
    trelvox_test::Scratch_Folder folder;
    const std::string root = folder.Path + "/IMP";
    std::filesystem::create_directories(root);
    std::filesystem::copy_file(Fixtures + "/dv-a.mxf", root + "/dv-a.mxf");
    std::filesystem::copy_file(Fixtures + "/dv-b.mxf", root + "/dv-b.mxf");
    Write_File(root + "/ASSETMAP.xml", Asset_Map({{Uuid(3), {"dv-a.mxf"}}, {Uuid(4), {"dv-b.mxf"}}}));
    const auto analyses = [&](std::size_t resources, const std::vector<std::pair<std::string, std::string>>& options) {
        Write_File(root + "/CPL.xml",
                   Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10,
                                         std::vector<Imf_Resource>(resources, {Uuid(3), "0", "10"}))}));
        auto run = Analyse(root + "/CPL.xml", options);
        const std::size_t starts = File_Starts(*run);
        return std::pair{std::move(run), starts};
    };
    const auto [two, two_starts] = analyses(2, {{"File_ParseSpeed", "1"}});
    const auto [many, many_starts] = analyses(64, {{"File_ParseSpeed", "1"}});
    EXPECT_EQ(many_starts, two_starts);
    EXPECT_EQ(two->Field(StreamKind::Video, 0, "FrameCount"), "20");
    EXPECT_EQ(many->Field(StreamKind::Video, 0, "FrameCount"), "640");
    EXPECT_EQ(many->Field(StreamKind::Video, 0, "Duration"), "25600");
    EXPECT_EQ(many->Field(StreamKind::General, 0, "ConformanceWarnings References"), "");

    // Two track files and a limit of one analysis: the second is left out, and the message says so.
    Write_File(root + "/CPL.xml",
               Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(3), "0", "10"}, {Uuid(4), "0", "5"}})}));
    const auto limited = Analyse(root + "/CPL.xml", {{"File_ParseSpeed", "1"}, {"File_References_Limit", "1"}});
    EXPECT_NE(limited->Field(StreamKind::General, 0, "ConformanceWarnings References")
                  .find("the limit of 1 referenced analyses (File_References_Limit) was reached"),
              std::string::npos);
}

// The DV analysis reads every use of a track file that a composition names again: its counts, frame numbers and
// frame events go through each resource in turn, as the files named one by one would.
TEST(ReferencesBounds, DvAnalysisCountsEveryUseOfATrackFile) {
    using namespace dcp_test;
    trelvox_test::Scratch_Folder folder;
    const std::string root = folder.Path + "/IMP";
    std::filesystem::create_directories(root);
    std::filesystem::copy_file(Fixtures + "/dv-a.mxf", root + "/dv-a.mxf");
    std::filesystem::copy_file(Fixtures + "/dv-b.mxf", root + "/dv-b.mxf");
    Write_File(root + "/ASSETMAP.xml", Asset_Map({{Uuid(3), {"dv-a.mxf"}}, {Uuid(4), {"dv-b.mxf"}}}));
    Write_File(root + "/CPL.xml",
               Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10,
                                     {{Uuid(3), "0", "10"}, {Uuid(4), "0", "5"}, {Uuid(3), "0", "10"}})}));
    for (const bool with_events : {true, false}) {
        SCOPED_TRACE(with_events);
        auto run = std::make_unique<refs_test::Run>();
        if (with_events) run->Analysis->Set_Option(u"File_Event_CallBackFunction", run->Events.Registration());
        run->Analysis->Set_Option(u"File_ParseSpeed", u"1");
        run->Analysis->Set_Option(u"File_DvDif_Analysis", u"1");
        run->Analysis->Open_File(Wide(root + "/CPL.xml"));
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "25");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "1000");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount_Speed"), "25");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Errors_Stats_End_05").rfind("Frame Count: 25&&", 0), 0u);
        if (with_events) {
            EXPECT_EQ(run->Events.Count(orbicle::Event_Code_DvDif_Frame_Counts), 25u);
        } else {
            // The second use of the first file numbers its rows on from the 15 frames before it.
            const std::string rows = run->Field(StreamKind::Video, 0, "Errors_Stats_10");
            EXPECT_EQ(trelvox_test::Count_Of(rows, "&"), 25u);
            EXPECT_NE(rows.find("&      15\t00:00:00.600"), std::string::npos) << rows;
            EXPECT_NE(rows.find("&      24\t00:00:00.960"), std::string::npos) << rows;
        }
    }
}

} // namespace resolver_bounds_test
