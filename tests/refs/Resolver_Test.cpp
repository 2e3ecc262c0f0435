// The referenced-files resolver behind a small parent parser of the test's own: confinement of the names to the
// package folder, name resolution, the tidying of the list, per-channel names, pieces on a timeline, seeking, the
// events of the loop and the merge of what the references hold.
#include "refs/Stub_Parent.h"
#include "support/Url_Fixture_Server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace resolver_test {

using namespace refs_test;
using orbicle::File__References_Resolver;
using orbicle::No_Value;
using orbicle::Referenced_Source;
using orbicle::Referenced_Source_Piece;
using orbicle::StreamKind;

TEST(References, NamesOutsideThePackageAreNotOpened) {
    // The package is a subfolder of the scratch folder, so that a real, readable file can lie just
    // outside it.
    trelvox_test::Scratch_Folder folder;
    const std::string package = folder.Path + "/P";
    const std::string outside = folder.Path + "/outside.dv";
    std::filesystem::create_directories(package);
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", outside);
    // The link's name is inside the package and its target is not, so a check of the name alone
    // would let it through.
    std::filesystem::create_symlink(outside, package + "/link.dv");
    // Opening a pipe for reading normally blocks until something writes to it. A resolver that
    // tried would hang here instead of failing.
    ASSERT_EQ(::mkfifo((package + "/pipe.dv").c_str(), 0600), 0);
    // A server that records whether anything connects.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname() reads it back for
    // the URL below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // From here on the system completes connections by itself and queues them, even though the
    // test does not call accept() until the end.
    ASSERT_EQ(::listen(server, 4), 0);
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x.dv";

    // Six ways out: a parent folder, an absolute path, a file URL, a link, something that is not a
    // regular file, and a network address. All must end alike, as one missing file with no file
    // opened.
    for (const std::string& name : {std::string("../outside.dv"), outside, "file://" + outside, std::string("link.dv"),
                                    std::string("pipe.dv"), url}) {
        SCOPED_TRACE(name);
        Parent_Run run(package);
        run.Add(Video, name, 1);
        run.Parser.Open_Referenced_Sources();
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "Source_Info"), "Missing");
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format"), "");
        EXPECT_EQ(run.Events.Count(orbicle::Event_Code_File_Missing), 1u);
        EXPECT_EQ(run.Events.Count(orbicle::Event_Code_File_Change), 0u);
        // The warning has to name the option that widens the scope, so that the user can tell a
        // refused name from a file that is absent.
        EXPECT_NE(run.Warnings().find("File_References_Scope"), std::string::npos);
    }
    ::fcntl(server, F_SETFL, O_NONBLOCK);
    // The socket no longer blocks, so accept() fails at once when the queue is empty. A connection
    // made during any of the six rounds would still be waiting there and be returned.
    EXPECT_LT(::accept(server, nullptr, nullptr), 0);
    ::close(server);

    // A wider scope lets the local names open; a URL asks for "All" and, without a URL reader, stays missing.
    for (const std::string& name : {outside, std::string("link.dv")}) {
        Parent_Run run(package);
        run.Config.Set_Option(u"File_References_Scope", u"Local");
        run.Add(Video, name, 1);
        run.Parser.Open_Referenced_Sources();
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format"), "DV") << name;
    }
    Parent_Run run(package);
    run.Config.Set_Option(u"File_References_Scope", u"All");
    run.Add(Video, url, 1);
    run.Parser.Open_Referenced_Sources();
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "Source_Info"), "Missing");
    // With the scope at "All" the name is not refused, so there is no scope warning; it is missing
    // just because nothing could read it.
    EXPECT_EQ(run.Warnings(), "");
}

// A name is decoded once before it is checked: an escaped ".." or NUL is refused like a plain one, for a local
// source and for a URL source (whose server never sees the request); a plain name inside the folder opens.
TEST(References, EscapedParentFoldersAndControlsAreRefused) {
    trelvox_test::Scratch_Folder folder;
    const std::string package = folder.Path + "/P";
    std::filesystem::create_directories(package);
    // The same file exists outside and inside the package. An escaping name would therefore find
    // something to open, and "Missing" proves a refusal and not an absent file.
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/x.dv");
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", package + "/x.dv");
    url_test::Url_Fixture_Server server(folder.Path);
    ASSERT_TRUE(server.Ready());
    // The server's root is the scratch folder, so a parent at this address has the package as its
    // folder and "../x.dv" would lead to a file that the server does have.
    const std::string url_parent = server.Base() + "/P/list.xml";

    for (const bool from_url : {false, true}) {
        // Escapes of both dots, of one dot, of the slash, and of all together, then a NUL, which
        // would cut the name short in functions that take C strings.
        for (const std::string name : {"%2e%2e/x.dv", ".%2e/x.dv", "..%2fx.dv", "%2e%2e%2fx.dv", "x%00.dv"}) {
            SCOPED_TRACE((from_url ? "URL " : "local ") + name);
            Parent_Run run(package);
            // Giving the parent a URL as its name makes the relative names below resolve against
            // the server and not against the local folder.
            if (from_url) run.Parser.Source_Name = Wide(url_parent);
            run.Add(Video, name, 1);
            run.Parser.Open_Referenced_Sources();
            EXPECT_EQ(run.Field(StreamKind::Video, 0, "Source_Info"), "Missing");
            EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format"), "");
            EXPECT_EQ(run.Events.Count(orbicle::Event_Code_File_Change), 0u);
            EXPECT_NE(run.Warnings().find("control character"), std::string::npos) << run.Warnings();
        }
        // The counter-check: the same setup with a plain name opens, in both modes and without
        // widening the scope, so the refusals above are due to the names.
        Parent_Run run(package);
        if (from_url) run.Parser.Source_Name = Wide(url_parent);
        run.Add(Video, "x.dv", 1);
        run.Parser.Open_Referenced_Sources();
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format"), "DV") << from_url;
    }
    // The server saw the plain name only.
    const std::string requests = server.Requests();
    EXPECT_NE(requests.find("GET /P/x.dv"), std::string::npos) << requests;
    // Looks for the escapes as well as the decoded dots, since a request could carry either form.
    for (const char* refused : {"%2e", "%2E", "..", "%2f", "%00"})
        EXPECT_EQ(requests.find(refused), std::string::npos) << refused << " in " << requests;
}

// A URL's user part reaches the reader as written: it splits user and password at the first colon as written and
// decodes each after, so an escaped colon stays in the user name. The name is shown without what follows it.
TEST(References, AUrlKeepsItsUserPartAsWritten) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/x.dv");
    url_test::Url_Fixture_Server server(folder.Path);
    ASSERT_TRUE(server.Ready());
    // Takes the scheme off, so that a user part can be put between it and the host.
    const std::string host = server.Base().substr(std::string("http://").size());
    Parent_Run run(folder.Path);
    run.Config.Set_Option(u"File_References_Scope", u"All");
    run.Add(Video, "http://user%3As3cr3t@" + host + "/%78.dv", 1);
    run.Parser.Open_Referenced_Sources();
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format"), "DV");
    // The shown name stops at the decoded colon of the user part and keeps the host, while "%78"
    // in the path appears as "x".
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "Source"), "http://user@" + host + "/x.dv");
    // "user:s3cr3t" and an empty password; the path decoded.
    const std::string requests = server.Requests();
    EXPECT_NE(requests.find("GET /x.dv HTTP/1.1\n"), std::string::npos) << requests;
    // The line break at the end makes the whole header value count; without it, a longer value
    // with the same beginning would pass.
    EXPECT_NE(requests.find("Authorization: Basic dXNlcjpzM2NyM3Q6\n"), std::string::npos) << requests;
}

TEST(References, ResolutionFindsNamesOfAMovedPackage) {
    trelvox_test::Scratch_Folder folder;
    const std::string package = folder.Path + "/P";
    std::filesystem::create_directories(package + "/media");
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", package + "/media/a.dv");
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", package + "/a,b.dv");
    // The path from another machine and the one with an extra "x" do not exist as written; they
    // are found by the end of the path that matches inside the package. Backslashes count as
    // separators, and a comma does not split a name in two. Source keeps the name as it was given,
    // apart from decoding the escape.
    const struct {
        const char* Name;
        const char* Source;
    } cases[] = {
        {"media/a.dv", "media/a.dv"},
        {"media\\a.dv", "media\\a.dv"},
        {"/elsewhere/on/another/machine/media/a.dv", "/elsewhere/on/another/machine/media/a.dv"},
        {"x/media/a.dv", "x/media/a.dv"},
        {"a,b.dv", "a,b.dv"},
        {"media/a%2Edv", "media/a.dv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Parent_Run run(package);
        run.Add(Video, c.Name, 1);
        run.Parser.Open_Referenced_Sources();
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format"), "DV");
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "Source"), c.Source);
    }
}

TEST(References, ALoopToTheParentIsNotOpened) {
    trelvox_test::Scratch_Folder folder;
    Parent_Run run(folder.Path);
    run.Add(Video, "list.xml", 1);
    run.Parser.Open_Referenced_Sources();
    // The reference names the parent's own file. It is marked as circular, which is told apart
    // from a missing file, and no file is opened for it, as that would start the same work again.
    EXPECT_TRUE(run.Resolver().Sources[0]->IsCircular);
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "Source_Info"), "Circular");
    EXPECT_EQ(run.Events.Count(orbicle::Event_Code_File_Change), 0u);
}

TEST(References, ListIsRenumberedOrderedAndFiltered) {
    trelvox_test::Scratch_Folder folder;
    {
        Parent_Run run(folder.Path);
        // The ID 5 is used twice, so the IDs are given anew in the order of adding: 1 for the
        // audio, 2 for the unknown kind, 3 for the video. The ordering by kind comes afterwards
        // and moves the video, with its 3, to the front.
        run.Add(Audio, "a.wav", 5);
        run.Add(Referenced_Source::Kind_Unknown, "x.bin", 5);
        run.Add(Video, "v.dv", 7);
        run.Parser.Open_Referenced_Sources();
        const auto& sources = run.Resolver().Sources;
        ASSERT_EQ(sources.size(), 3u);
        // Renumbered in list order (the IDs met twice), then video before audio, unknown kinds last.
        EXPECT_EQ(sources[0]->StreamID, 3u);
        EXPECT_EQ(sources[1]->StreamID, 1u);
        EXPECT_EQ(sources[2]->StreamID, 2u);
        // None of the three files exists; the step event is sent per reference and not per opened
        // file.
        EXPECT_EQ(run.Events.Count(orbicle::Event_Code_Reference_Event), 3u);
    }
    {
        Parent_Run run(folder.Path);
        // The filter acts before anything is opened: the video and text references leave the list
        // without being reported as missing.
        run.Config.Set_Option(u"File_Filter", u"audio");
        run.Add(Video, "v.dv", 1);
        run.Add(Audio, "a.wav", 2);
        run.Add(3, "t.srt", 3);
        run.Parser.Open_Referenced_Sources();
        ASSERT_EQ(run.Resolver().Sources.size(), 1u);
        EXPECT_EQ(run.Events.Names(orbicle::Event_Code_File_Missing), std::vector<std::string>{"a.wav"});
    }
}

TEST(References, ChannelsAndLanguagesComeFromPerChannelNames) {
    // Builds audio references from names alone and runs the derivation on them. It is a static
    // function and reads just the list, so neither a parent nor files are needed.
    const auto derive = [](std::vector<std::string> names) {
        std::vector<std::unique_ptr<Referenced_Source>> sources;
        for (const std::string& name : names) {
            sources.push_back(std::make_unique<Referenced_Source>());
            sources.back()->StreamKind = Audio;
            sources.back()->Append_Path(Wide(name));
        }
        File__References_Resolver::Derive_Channels_And_Languages(sources);
        return sources;
    };
    // The names differ in the channel letter, which gives the position and the layout. The
    // three-letter "eng" that they share becomes the two-letter "en".
    auto pair = derive({"Show_51 eng_L.wav", "Show_51 eng_R.wav"});
    EXPECT_EQ(Narrow(pair[0]->Fields["ChannelPositions"]), "Front: L");
    EXPECT_EQ(Narrow(pair[1]->Fields["ChannelPositions"]), "Front: R");
    EXPECT_EQ(Narrow(pair[1]->Fields["ChannelLayout"]), "R");
    EXPECT_EQ(Narrow(pair[0]->Fields["Language"]), "en");
    EXPECT_EQ(Narrow(pair[1]->Fields["Language"]), "en");
    // A single name has no partner to be compared with, so its "L" is not taken for a channel and
    // no field is filled.
    EXPECT_TRUE(derive({"Show_51 eng_L.wav"})[0]->Fields.empty());
    auto first_word = derive({"eng_L.wav", "Show_51 eng_R.wav"});
    // A language code that is the first word of the name is not taken as a language, but the
    // channel letter is still recognised.
    EXPECT_EQ(Narrow(first_word[0]->Fields["ChannelPositions"]), "Front: L");
    EXPECT_EQ(first_word[0]->Fields.count("Language"), 0u);
}

TEST(References, PiecesAreLaidOnOneTimelineAndSeekedByFrame) {
    trelvox_test::Scratch_Folder folder;
    for (const char* name : {"p0.dv", "p1.dv", "p2.dv"})
        std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/" + name);
    orbicle::Orbicle_Internal process;
    // These settings belong to the process and not to one parent. They are read before and after
    // the run, to show that opening the pieces leaves them as they were.
    const vosk::WideString parse_speed = process.Set_Option(u"ParseSpeed_Get", u"");
    const vosk::WideString demux = process.Set_Option(u"Demux_Get", u"");

    Parent_Run run(folder.Path);
    run.Config.Set_Option(u"File_KeepInfo", u"1");
    Referenced_Source& source = run.Add(Video, "", 1);
    const std::uint64_t entries[] = {0, 10, 0};
    const std::uint64_t ends[] = {48, 58, 24};
    for (int i = 0; i < 3; ++i) {
        auto piece = std::make_unique<Referenced_Source_Piece>();
        piece->FileNames.push_back(Wide("p" + std::to_string(i) + ".dv"));
        piece->EditRate = 24;
        piece->Entry_Frame = entries[i];
        piece->End_Frame = ends[i];
        source.Insert_Piece(std::move(piece));
    }
    run.Resolver().Pieces_Per_File = true;
    run.Parser.Open_Referenced_Sources();
    ASSERT_EQ(source.Pieces.size(), 3u);
    // The length of a piece is its end minus its entry: 48 - 0 and 58 - 10 are both 48, so the
    // third one starts at 96. At 24 frames a second, 48 frames are two seconds, written below in
    // nanoseconds.
    const std::uint64_t frames[] = {0, 48, 96};
    const std::uint64_t times[] = {0, 2000000000, 4000000000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(source.Pieces[i]->Frame_Offset, frames[i]) << i;
        EXPECT_EQ(source.Pieces[i]->Time_Offset, times[i]) << i;
    }
    EXPECT_EQ(process.Set_Option(u"ParseSpeed_Get", u""), parse_speed);
    EXPECT_EQ(process.Set_Option(u"Demux_Get", u""), demux);

    // Frame 100 is past 96, the start of the third piece, and before its end at 120.
    EXPECT_EQ(run.Resolver().Seek_Sources(3, 100), 1);
    EXPECT_EQ(source.Piece_Current, 2u);
    // A position far past any total must be answered as out of range, without wrapping round to a
    // valid place.
    EXPECT_EQ(run.Resolver().Seek_Sources(0, ~std::uint64_t(0) - 1), 2);
    EXPECT_EQ(run.Resolver().Seek_Sources(7, 0), 0);
}

TEST(References, MillisecondsAsTime) {
    // 3723004 is 1 * 3600000 + 2 * 60000 + 3 * 1000 + 4. Hours, minutes and seconds are padded to
    // two digits and the milliseconds to three.
    EXPECT_EQ(Narrow(orbicle::Format_Milliseconds_As_Time(3723004)), "01:02:03.004");
    EXPECT_EQ(Narrow(orbicle::Format_Milliseconds_As_Time(0)), "00:00:00.000");
}

TEST(References, NoReferenceNoWork) {
    Stub_Parent parser;
    // Without a resolver filled with sources, both calls have to return quietly; the seek answers
    // 0, as for an unsupported method.
    parser.Open_Referenced_Sources();
    EXPECT_EQ(parser.Seek_Referenced_Sources(3, 10), 0);
    Referenced_Source source;
    // The list is empty, so 5 lies past its end; the piece is kept all the same. The first piece
    // starts the timeline at 0, while the second has no start until the timeline is laid out.
    source.Insert_Piece(std::make_unique<Referenced_Source_Piece>(), 5);
    source.Insert_Piece(std::make_unique<Referenced_Source_Piece>(), No_Value);
    EXPECT_EQ(source.Pieces.size(), 2u);
    EXPECT_EQ(source.Pieces[0]->Time_Offset, 0u);
    EXPECT_EQ(source.Pieces[1]->Time_Offset, No_Value);
}

TEST(References, AtMost4096AreKept) {
    trelvox_test::Scratch_Folder folder;
    Parent_Run run(folder.Path);
    // Four more than the limit. The sources are not opened, so the limit is seen to act while
    // references are added, and the warning must state the number.
    for (int i = 0; i < 4100; ++i)
        run.Add(Audio, "a.wav", i + 1);
    EXPECT_EQ(run.Resolver().Count_Sources(), 4096u);
    EXPECT_NE(run.Warnings().find("4096"), std::string::npos);
}

TEST(References, DigestsAndNamesOfTheFilesReadReachTheParent) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/a.dv");
    // The expected digest comes from analysing the file by itself, independently of the resolver.
    const std::string digest = Analyse(folder.Path + "/a.dv", {{"File_Hash", "MD5"}, {"File_ParseSpeed", "1"}})
                                   ->Field(StreamKind::General, 0, "MD5_Generated");
    // An MD5 digest is 32 hexadecimal digits. Stopping here matters, because an empty digest would
    // equal an unfilled field in the checks below.
    ASSERT_EQ(digest.size(), 32u);

    Parent_Run run(folder.Path);
    run.Config.Set_Option(u"File_Hash", u"MD5");
    run.Config.Set_Option(u"File_Source_List", u"1");
    run.Add(Video, "a.dv", 1);
    run.Parser.Open_Referenced_Sources();
    EXPECT_EQ(run.Field(StreamKind::General, 0, "Source"), "a.dv");
    EXPECT_EQ(run.Field(StreamKind::General, 0, "Source_MD5_Generated"), digest);
    // With one reference, the list of digests holds the same single value as the digest of the
    // source, and the list of names the single name.
    EXPECT_EQ(run.Field(StreamKind::General, 0, "Source_List_MD5_Generated"), digest);
    EXPECT_EQ(run.Field(StreamKind::General, 0, "Source_List"), "a.dv");
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format"), "DV");
}

} // namespace resolver_test
