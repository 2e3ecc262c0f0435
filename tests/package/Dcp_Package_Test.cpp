// DCP and IMF packages: composition playlists as sequences of pieces (reels and segments joined, identifiers
// replaced by the asset map's paths, profiles from the essence descriptors, the playlist's time code), the packing
// list and the asset map as the way to every playlist of the package, and the companion documents they open: only
// inside the package, as references, at parse speed 0, the process-wide settings untouched.
#include "package/Dcp_Test_Support.h"
#include "refs/Refs_Test_Support.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/package/dcp/File_DcpAm.h"
#include "parsers/package/dcp/File_DcpCpl.h"
#include "parsers/package/dcp/File_DcpPkl.h"
#include "support/File_Bytes.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dcp_package_test {

using namespace dcp_test;
using namespace refs_test;
using orbicle::No_Value;
using orbicle::StreamKind;

namespace {

// A package parser fed its document by hand, so that what it made is seen before the finishing opens anything.
template <class Parser_Type> struct Open_Document {
    struct Exposed : Parser_Type {
        using Parser_Type::Seek_To;
    };
    orbicle::Analysis_Config Config;
    Exposed Parser;

    explicit Open_Document(const std::string& path, bool referenced = false) {
        Config.Set_File_IsReferenced(referenced);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Source_Name = Wide(path);
        const std::string bytes = trelvox_test::Read_File_Bytes(path);
        Parser.Open_Input(bytes.size());
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::string Field(StreamKind kind, std::uint64_t position, const char* name) {
        return Narrow(Parser.Query_Field_By_Name(kind, position, name));
    }
    std::vector<std::string> Layout() {
        std::vector<std::string> layout;
        if (!Parser.Resolver) return layout;
        for (const auto& source : Parser.Resolver->Sources) {
            std::string text = std::to_string(source->StreamKind) + ":" + std::to_string(source->StreamID) + ":";
            for (std::size_t i = 0; i < source->Pieces.size(); ++i)
                text += (i ? "," : "") + Narrow(source->Pieces[i]->FileNames.empty() ? vosk::WideString()
                                                                                     : source->Pieces[i]->FileNames[0]);
            layout.push_back(text);
        }
        return layout;
    }
};

// An IMF package: dv-a.mxf (10 frames) and dv-b.mxf (5 frames) cut into one image sequence by the playlist.
struct Imf_Package {
    trelvox_test::Scratch_Folder Folder;
    std::string Root;

    Imf_Package() {
        Root = Folder.Path + "/IMP";
        std::filesystem::create_directories(Root);
        std::filesystem::copy_file(Fixtures + "/dv-a.mxf", Root + "/dv-a.mxf");
        std::filesystem::copy_file(Fixtures + "/dv-b.mxf", Root + "/dv-b.mxf");
        Write_File(Root + "/CPL.xml",
                   Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(3), "0", "10"}, {Uuid(4), "0", "5"}})}));
        Write_File(Root + "/PKL.xml", Packing_List({{Uuid(1), "text/xml", "CPL.xml"},
                                                    {Uuid(3), "application/mxf", "dv-a.mxf"},
                                                    {Uuid(4), "application/mxf", "dv-b.mxf"}}));
        Write_Asset_Map(
            {{Uuid(1), {"CPL.xml"}}, {Uuid(2), {"PKL.xml"}, true}, {Uuid(3), {"dv-a.mxf"}}, {Uuid(4), {"dv-b.mxf"}}});
    }
    void Write_Asset_Map(const std::vector<Am_Asset>& assets) const {
        Write_File(Root + "/ASSETMAP.xml", Asset_Map(assets));
    }
    std::string Path(const char* name) const { return Root + "/" + name; }
};

// A server on 127.0.0.1 that records whether anything connects.
struct Recording_Server {
    int Socket = -1;
    std::string Url;
    Recording_Server() {
        Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(Socket, 4) != 0)
            return;
        ::getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length);
        Url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x.mxf";
    }
    ~Recording_Server() { ::close(Socket); }
    Recording_Server(const Recording_Server&) = delete;
    Recording_Server& operator=(const Recording_Server&) = delete;
    bool Contacted() const {
        ::fcntl(Socket, F_SETFL, O_NONBLOCK);
        return ::accept(Socket, nullptr, nullptr) >= 0;
    }
};

} // namespace

TEST(DcpPackage, ImfPlaylistIsOneSequenceOfItsResources) {
    Imf_Package package;
    auto run = Analyse(package.Path("CPL.xml"));
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "IMF CPL");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "15");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "600");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), "dv-a.mxf");
    // The identifier of the asset the asset map lists last stays visible.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "UniqueID"), Uuid(4));
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);

    package.Write_Asset_Map({{Uuid(4), {"dv-b.mxf"}}, {Uuid(3), {"dv-a.mxf"}}, {Uuid(1), {"CPL.xml"}}});
    EXPECT_EQ(Analyse(package.Path("CPL.xml"))->Field(StreamKind::Video, 0, "UniqueID"), Uuid(3));
}

// The DV analysis of a composition counts its frames and errors over all its track files, as the files named one
// by one would, and its rows number the frames of the composition.
TEST(DcpPackage, DvCountsSumThePiecesOfASequence) {
    Imf_Package package;
    for (const bool with_events : {true, false}) {
        SCOPED_TRACE(with_events);
        auto run = std::make_unique<refs_test::Run>();
        if (with_events) run->Analysis->Set_Option(u"File_Event_CallBackFunction", run->Events.Registration());
        run->Analysis->Set_Option(u"File_ParseSpeed", u"1");
        run->Analysis->Set_Option(u"File_DvDif_Analysis", u"1");
        run->Analysis->Open_File(Wide(package.Path("CPL.xml")));
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "15");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount_Speed"), "15");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Errors_Stats_End_05").rfind("Frame Count: 15&&", 0), 0u);
        if (with_events) {
            EXPECT_EQ(run->Events.Count(orbicle::Event_Code_DvDif_Frame_Counts), 15u);
        } else {
            // Without events the rows are kept in the fields: the second file's rows go on from frame 10.
            const std::string rows = run->Field(StreamKind::Video, 0, "Errors_Stats_10");
            EXPECT_EQ(trelvox_test::Count_Of(rows, "&"), 15u);
            EXPECT_NE(rows.find("&      10\t00:00:00.400"), std::string::npos) << rows;
        }
    }
}

// An audio sequence of two pieces, the second cut by its entry point and duration: its samples are those of both
// pieces, as its duration is (0.2 s and 0.1 s of 48 kHz PCM).
TEST(DcpPackage, AudioSamplesSumThePiecesOfASequence) {
    trelvox_test::Scratch_Folder folder;
    const std::string root = folder.Path + "/IMP";
    std::filesystem::create_directories(root);
    for (const char* name : {"/a1.mxf", "/a2.mxf"})
        std::filesystem::copy_file(Fixtures + "/mxf-pcm24-opatom.mxf", root + name);
    Write_File(root + "/CPL.xml",
               Imf_Cpl({Imf_Sequence("cc:MainAudioSequence", 20,
                                     {{Uuid(5), "0", "9600", "48000 1"}, {Uuid(6), "2400", "4800", "48000 1"}})}));
    Write_File(root + "/ASSETMAP.xml",
               Asset_Map({{Uuid(1), {"CPL.xml"}}, {Uuid(5), {"a1.mxf"}}, {Uuid(6), {"a2.mxf"}}}));
    auto run = Analyse(root + "/CPL.xml");
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Duration"), "300");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "SamplingCount"), "14400");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "FrameCount"), "14400");
}

// A resource plays its SourceDuration RepeatCount times (SMPTE ST 2067-3): a slate, black or silence written once.
// The frames, samples and durations count every play; the bytes of the file count once.
TEST(DcpPackage, RepeatedResourcesCountEveryPlay) {
    trelvox_test::Scratch_Folder folder;
    const std::string root = folder.Path + "/IMP";
    std::filesystem::create_directories(root);
    std::filesystem::copy_file(Fixtures + "/dv-a.mxf", root + "/dv-a.mxf");
    for (const char* name : {"/a1.mxf", "/a2.mxf"})
        std::filesystem::copy_file(Fixtures + "/mxf-pcm24-opatom.mxf", root + name);
    Write_File(
        root + "/CPL.xml",
        Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(3), "2", "6", "25 1", "", "3"}}) +
                 Imf_Sequence("cc:MainAudioSequence", 20,
                              {{Uuid(5), "0", "4800", "48000 1"}, {Uuid(6), "2400", "4800", "48000 1", "", "2"}})}));
    Write_File(
        root + "/ASSETMAP.xml",
        Asset_Map({{Uuid(1), {"CPL.xml"}}, {Uuid(3), {"dv-a.mxf"}}, {Uuid(5), {"a1.mxf"}}, {Uuid(6), {"a2.mxf"}}}));
    auto run = Analyse(root + "/CPL.xml");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "18");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "720");
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "SamplingCount"), "14400");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Duration"), "300");

    // What RepeatCount reads as: a positive number; 0, a sign or more than 2^31 - 1 plays once, with a message
    // (a huge count is no count: nothing it multiplies can run over).
    const struct {
        const char* Text;
        std::uint64_t Plays;
    } counts[] = {{"3", 3}, {" 2147483647", 2147483647}, {"0", 1}, {"-2", 1}, {"99999999999", 1}, {"x", 1}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.Text);
        Write_File(folder.Path + "/CPL.xml",
                   Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(2), "0", "5", "25 1", "", c.Text}})}));
        Open_Document<orbicle::File_DcpCpl> document(folder.Path + "/CPL.xml");
        ASSERT_EQ(document.Parser.Resolver->Count_Sources(), 1u);
        EXPECT_EQ(document.Parser.Resolver->Sources[0]->Pieces.at(0)->Repeat_Count, c.Plays);
        document.Parser.Publish_Conformance(StreamKind::None, No_Value);
        EXPECT_EQ(document.Field(StreamKind::General, 0, "ConformanceWarnings Resource").empty(), c.Plays != 1);
    }
    EXPECT_EQ(orbicle::Repeated(5, *std::make_unique<orbicle::Referenced_Source_Piece>()), 5u);
    orbicle::Referenced_Source_Piece huge;
    huge.Repeat_Count = 2147483647;
    EXPECT_EQ(orbicle::Repeated(2147483647, huge), 2147483647ull * 2147483647ull);
    EXPECT_EQ(orbicle::Repeated(orbicle::No_Value - 5, huge), orbicle::No_Value - 1);
    EXPECT_EQ(orbicle::Bounded_Count(1e30), orbicle::No_Value - 1);
    EXPECT_EQ(orbicle::Bounded_Count(-3), 0u);
}

// A track file of the composition is missing: the others are analysed, each with its own frames.
TEST(DcpPackage, MissingTrackFileLeavesTheOthers) {
    Imf_Package package;
    std::filesystem::remove(package.Path("dv-a.mxf"));
    auto run = Analyse(package.Path("CPL.xml"));
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "5");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
    EXPECT_EQ(run->Events.Names(orbicle::Event_Code_File_Missing), std::vector<std::string>{"dv-a.mxf"});
}

// Every edition of the core constraints (and of the composition playlist) is the same namespace: the image
// sequences of two segments are one stream.
TEST(DcpPackage, EveryEditionOfTheCoreConstraintsJoinsSegments) {
    const std::string schemas = "http://www.smpte-ra.org/schemas/";
    const struct {
        std::string Core;
        std::string Playlist;
        std::vector<std::string> Layout;
    } cases[] = {
        {schemas + "2067-2/2013", Cpl_Imf, {"1:1:dv-a.mxf,dv-b.mxf"}},
        {schemas + "2067-2/2016", Cpl_Imf, {"1:1:dv-a.mxf,dv-b.mxf"}},
        {schemas + "2067-2/2020", schemas + "2067-3/2020", {"1:1:dv-a.mxf,dv-b.mxf"}},
        {schemas + "2067-2/XXXX", schemas + "2067-3/XXXX", {"1:1:dv-a.mxf,dv-b.mxf"}},
        // Other documents of the same standard, and texts that only look like an edition.
        {schemas + "2067-2/2016/PKL", Cpl_Imf, {"7:1:dv-a.mxf", "7:2:dv-b.mxf"}},
        {schemas + "2067-21/2016", Cpl_Imf, {"7:1:dv-a.mxf", "7:2:dv-b.mxf"}},
        {schemas + "2067-2/201", Cpl_Imf, {"7:1:dv-a.mxf", "7:2:dv-b.mxf"}},
        {schemas + "2067-2/20x6", Cpl_Imf, {"7:1:dv-a.mxf", "7:2:dv-b.mxf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Core + " " + c.Playlist);
        Imf_Package package;
        Write_File(package.Path("CPL.xml"), Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(3), "0", "10"}}),
                                                     Imf_Sequence("cc:MainImageSequence", 20, {{Uuid(4), "0", "5"}})},
                                                    "", c.Playlist, c.Core));
        Open_Document<orbicle::File_DcpCpl> document(package.Path("CPL.xml"));
        EXPECT_EQ(document.Field(StreamKind::General, 0, "Format"), "IMF CPL");
        EXPECT_EQ(document.Layout(), c.Layout);
        if (c.Layout.size() != 1) continue;
        auto run = Analyse(package.Path("CPL.xml"));
        ASSERT_EQ(run->Count(StreamKind::Video), 1u);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "15");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "600");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "600");
    }
}

// A playlist in a folder of its own finds the asset map at the package root above it, opened by itself or from
// the root's asset map; the track files named there are read, and nothing climbs out of the package.
TEST(DcpPackage, PlaylistInAFolderFindsTheAssetMapAbove) {
    Imf_Package package;
    std::filesystem::create_directories(package.Root + "/CPL");
    std::filesystem::rename(package.Path("CPL.xml"), package.Path("CPL/CPL_1.xml"));
    package.Write_Asset_Map(
        {{Uuid(1), {"CPL/CPL_1.xml"}}, {Uuid(2), {"PKL.xml"}, true}, {Uuid(3), {"dv-a.mxf"}}, {Uuid(4), {"dv-b.mxf"}}});
    for (const char* name : {"CPL/CPL_1.xml", "ASSETMAP.xml", "PKL.xml"}) {
        SCOPED_TRACE(name);
        auto run = Analyse(package.Path(name));
        ASSERT_EQ(run->Count(StreamKind::Video), 1u);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "15");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "UniqueID"), Uuid(4));
        EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
    }

    // A path of the asset map that climbs out of the package by itself is still refused.
    std::filesystem::copy_file(Fixtures + "/dv-b.mxf", package.Folder.Path + "/outside.mxf");
    package.Write_Asset_Map({{Uuid(3), {"dv-a.mxf"}}, {Uuid(4), {"../outside.mxf"}}});
    auto climbing = Analyse(package.Path("CPL/CPL_1.xml"));
    ASSERT_EQ(climbing->Count(StreamKind::Video), 1u);
    EXPECT_EQ(climbing->Field(StreamKind::Video, 0, "FrameCount"), "");
    EXPECT_NE(climbing->Field(StreamKind::General, 0, "ConformanceWarnings References").find("\"..\""),
              std::string::npos);

    // Three folders down, the asset map is too far above: the pieces keep their identifiers.
    std::filesystem::create_directories(package.Root + "/a/b/c");
    std::filesystem::copy_file(package.Path("CPL/CPL_1.xml"), package.Path("a/b/c/CPL.xml"));
    Open_Document<orbicle::File_DcpCpl> deep(package.Path("a/b/c/CPL.xml"));
    EXPECT_EQ(deep.Layout(), (std::vector<std::string>{"1:1:" + Uuid(3) + "," + Uuid(4)}));
    // Two folders down, it is found, and the names are those of its folder seen from the playlist's.
    std::filesystem::copy_file(package.Path("CPL/CPL_1.xml"), package.Path("a/b/CPL.xml"));
    Open_Document<orbicle::File_DcpCpl> two_down(package.Path("a/b/CPL.xml"));
    EXPECT_EQ(two_down.Layout(), (std::vector<std::string>{"1:1:../../dv-a.mxf,../../../outside.mxf"}));
}

TEST(DcpPackage, PackingListAndAssetMapLeadToThePlaylists) {
    Imf_Package package;
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    // The defaults are loaded first: the first analysis made would load them, and the settings read here with them.
    global.Reset_To_Defaults(false);
    const vosk::WideString speed = global.Set_Option(u"ParseSpeed_Get", u"");
    const vosk::WideString demux = global.Set_Option(u"Demux_Get", u"");

    // While it reads, the packing list is a DCP packing list; the merged IMF playlist makes it an IMF one.
    Open_Document<orbicle::File_DcpPkl> reading(package.Path("PKL.xml"));
    EXPECT_EQ(reading.Field(StreamKind::General, 0, "Format"), "DCP PKL");
    EXPECT_EQ(reading.Layout(), (std::vector<std::string>{"7:1:"}));
    EXPECT_EQ(reading.Parser.Resolver->Sources[0]->FileNames[0], Wide("CPL.xml"));

    for (const char* name : {"PKL.xml", "ASSETMAP.xml"}) {
        SCOPED_TRACE(name);
        auto run = Analyse(package.Path(name));
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), std::string(name) == "PKL.xml" ? "IMF PKL" : "IMF AM");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format_Version"), "");
        ASSERT_EQ(run->Count(StreamKind::Video), 1u);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameCount"), "15");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "MuxingMode").rfind("IMF CPL", 0), 0u);
    }
    auto map = Analyse(package.Path("ASSETMAP.xml"));
    EXPECT_EQ(map->Field(StreamKind::General, 0, "Encoded_Library"), "Mastering 1.0");
    EXPECT_EQ(map->Field(StreamKind::General, 0, "EncodedBy"), "Studio");

    // The packing list opened as the asset map's companion reads its assets and opens nothing.
    Open_Document<orbicle::File_DcpPkl> companion(package.Path("PKL.xml"), true);
    EXPECT_EQ(companion.Field(StreamKind::General, 0, "Format"), "DCP PKL");
    EXPECT_EQ(companion.Parser.Assets.size(), 3u);
    EXPECT_EQ(companion.Parser.Resolver, nullptr);
    companion.Parser.Finalize_Input();
    EXPECT_EQ(companion.Parser.Count_Streams(StreamKind::Video), 0u);
    EXPECT_EQ(companion.Parser.Seek_To(0, 0, 0), 0);

    // The asset map learned the kinds from its packing list, and a DCP asset map says which form it has.
    Open_Document<orbicle::File_DcpAm> asset_map(package.Path("ASSETMAP.xml"), true);
    ASSERT_EQ(asset_map.Parser.Assets.size(), 4u);
    EXPECT_EQ(asset_map.Parser.Assets[0].Kind, orbicle::Dcp_Asset::Kind_Playlist);
    EXPECT_EQ(asset_map.Parser.Assets[0].OriginalFileName, "CPL.xml");
    EXPECT_EQ(asset_map.Parser.Assets[1].Kind, orbicle::Dcp_Asset::Kind_Packing_List);
    EXPECT_EQ(asset_map.Parser.PackingList_Index, 1u);
    EXPECT_EQ(asset_map.Field(StreamKind::General, 0, "Format_Version"), "SMPTE");
    EXPECT_EQ(asset_map.Layout(), std::vector<std::string>{}); // a reference adds no source

    // The companions ran at parse speed 0 without demux as settings of their own.
    EXPECT_EQ(global.Set_Option(u"ParseSpeed_Get", u""), speed);
    EXPECT_EQ(global.Set_Option(u"Demux_Get", u""), demux);
}

TEST(DcpPackage, PlaylistTimeCodeIsAnOtherStream) {
    const struct {
        const char* Drop_Frame;
        const char* Start;
        const char* First_Frame;
    } cases[] = {
        {"1", "01:00:00:00", "01:00:00;00"},
        {"true", "01:00:00:00", "01:00:00;00"},
        {"0", "01:00:00:00", "01:00:00:00"},
        {"1", "01:00:00", "01:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Drop_Frame) + " " + c.Start);
        trelvox_test::Scratch_Folder folder;
        Write_File(folder.Path + "/CPL.xml", Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(3)}})},
                                                     Imf_Time_Code(c.Drop_Frame, "30", c.Start)));
        auto run = Analyse(folder.Path + "/CPL.xml");
        ASSERT_EQ(run->Count(StreamKind::Other), 1u);
        EXPECT_EQ(run->Field(StreamKind::Other, 0, "Format"), "CPL TC");
        EXPECT_EQ(run->Field(StreamKind::Other, 0, "Type"), "Time code");
        EXPECT_EQ(run->Field(StreamKind::Other, 0, "TimeCode_Stripped"), "Yes");
        EXPECT_EQ(run->Field(StreamKind::Other, 0, "TimeCode_FirstFrame"), c.First_Frame);
        EXPECT_EQ(run->Field(StreamKind::Other, 0, "ID"), "1");
        // The time code takes no part in the tracks: the image sequence is the second reference.
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "ID"), "2");
    }
}

TEST(DcpPackage, ReelsAndSegmentsBecomeSequences) {
    const std::vector<std::vector<Reel_Asset>> reels = {
        {{"MainPicture", Uuid(11)}, {"MainSound", Uuid(12)}},
        {{"MainPicture", Uuid(21)}, {"MainSound", Uuid(22)}},
    };
    const std::vector<Am_Asset> assets = {
        {Uuid(11), {"p1.mxf"}}, {Uuid(12), {"s1.mxf"}}, {Uuid(21), {"p2.mxf"}}, {Uuid(22), {"s2.mxf"}}};
    const struct {
        const char* Name;
        std::string Playlist;
        std::string Asset_Map_Name;
        std::string Asset_Map;
        std::vector<std::string> Layout;
    } cases[] = {
        {"SMPTE", Dcp_Cpl(reels), "ASSETMAP.xml", Asset_Map(assets), {"1:1:p1.mxf,p2.mxf", "2:2:s1.mxf,s2.mxf"}},
        {"Interop, ASSETMAP without extension",
         Dcp_Cpl(reels, Cpl_Interop),
         "ASSETMAP",
         Asset_Map(assets, Am_Interop),
         {"1:1:p1.mxf,p2.mxf", "2:2:s1.mxf,s2.mxf"}},
        {"no asset map",
         Dcp_Cpl(reels),
         "",
         "",
         {"1:1:" + Uuid(11) + "," + Uuid(21), "2:2:" + Uuid(12) + "," + Uuid(22)}},
        {"an asset in another namespace",
         Dcp_Cpl({{{"MainPicture", Uuid(11)}, {"x:MainSound xmlns:x=\"urn:x\"", Uuid(12)}}}),
         "ASSETMAP.xml",
         Asset_Map(assets),
         {"1:1:p1.mxf", "7:2:"}},
        {"different numbers of image sequences",
         Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(11)}}),
                  Imf_Sequence("cc:MainImageSequence", 20, {{Uuid(21)}}) +
                      Imf_Sequence("cc:MainImageSequence", 30, {{Uuid(22)}})}),
         "ASSETMAP.xml",
         Asset_Map(assets),
         {"1:1:p1.mxf", "1:2:p2.mxf", "1:3:s2.mxf"}},
        {"sequences of other kinds",
         Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(11)}}) +
                  Imf_Sequence("cc:MarkerSequence", 20, {{Uuid(12)}}) +
                  Imf_Sequence("cc:SubtitlesSequence", 30, {{Uuid(21)}})}),
         "ASSETMAP.xml",
         Asset_Map(assets),
         {"1:1:p1.mxf", "7:2:p2.mxf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        trelvox_test::Scratch_Folder folder;
        Write_File(folder.Path + "/CPL.xml", c.Playlist);
        if (!c.Asset_Map_Name.empty()) Write_File(folder.Path + "/" + c.Asset_Map_Name, c.Asset_Map);
        Open_Document<orbicle::File_DcpCpl> document(folder.Path + "/CPL.xml");
        std::vector<std::string> layout = document.Layout();
        // The foreign asset keeps its identifier as its name.
        if (std::string(c.Name) == "an asset in another namespace") layout.back() = layout.back().substr(0, 4);
        EXPECT_EQ(layout, c.Layout);
    }
}

TEST(DcpPackage, PackingListReferencesPlaylistsOfOneChunk) {
    const struct {
        const char* Name;
        std::string Type;
        std::vector<std::string> Paths;
        std::size_t Sources;
    } cases[] = {
        {"one chunk", "text/xml", {"CPL.xml"}, 1},
        {"CPL kind", "text/xml;asdcpKind=CPL", {"CPL.xml"}, 1},
        {"two chunks", "text/xml", {"CPL.xml", "CPL2.xml"}, 0},
        {"no chunk", "text/xml", {}, 0},
        {"a picture", "application/x-smpte-mxf;asdcpKind=Picture", {"CPL.xml"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        trelvox_test::Scratch_Folder folder;
        Write_File(folder.Path + "/PKL.xml", Packing_List({{Uuid(1), c.Type, "CPL.xml"}}, Pkl_Smpte));
        Write_File(folder.Path + "/ASSETMAP.xml", Asset_Map({{Uuid(1), c.Paths}, {Uuid(2), {"PKL.xml"}, true}}));
        Open_Document<orbicle::File_DcpPkl> document(folder.Path + "/PKL.xml");
        EXPECT_EQ(document.Parser.Resolver->Count_Sources(), c.Sources);
    }
    // A "Type" in another namespace than the root's is not read: the asset's kind stays unknown.
    trelvox_test::Scratch_Folder folder;
    std::string foreign = Packing_List({{Uuid(1), "text/xml", "CPL.xml"}}, Pkl_Interop);
    foreign.replace(foreign.find("<Type>"), 6, "<x:Type xmlns:x=\"urn:x\">");
    foreign.replace(foreign.find("</Type>"), 7, "</x:Type>");
    Write_File(folder.Path + "/PKL.xml", foreign);
    Write_File(folder.Path + "/ASSETMAP.xml", Asset_Map({{Uuid(1), {"CPL.xml"}}}));
    Open_Document<orbicle::File_DcpPkl> document(folder.Path + "/PKL.xml");
    ASSERT_EQ(document.Parser.Assets.size(), 1u);
    EXPECT_EQ(document.Parser.Assets[0].Kind, orbicle::Dcp_Asset::Kind_Unknown);
    EXPECT_EQ(document.Parser.Resolver->Count_Sources(), 0u);
}

TEST(DcpPackage, ResourceFramesAndProfiles) {
    trelvox_test::Scratch_Folder folder;
    const auto piece_of = [&](const std::string& resource) {
        Write_File(folder.Path + "/CPL.xml",
                   Imf_Cpl({"<cc:MainImageSequence><Id>" + Uuid(1) + "</Id><ResourceList><Resource>" + resource +
                            "<TrackFileId>" + Uuid(2) +
                            "</TrackFileId></Resource></ResourceList>"
                            "</cc:MainImageSequence>"}));
        auto document = std::make_unique<Open_Document<orbicle::File_DcpCpl>>(folder.Path + "/CPL.xml");
        return document;
    };
    const struct {
        const char* Resource;
        std::uint64_t Entry;
        std::uint64_t End;
        double Rate;
    } cases[] = {
        {"<EditRate>25 1</EditRate><EntryPoint>5</EntryPoint><SourceDuration>10</SourceDuration>", 5, 15, 25},
        {"<EditRate>24000 1001</EditRate><SourceDuration>10</SourceDuration><EntryPoint>5</EntryPoint>", 5, 15,
         24000.0 / 1001},
        {"<EditRate>30</EditRate><EntryPoint>5</EntryPoint>", 5, No_Value, 30},
        {"<EditRate>25 0</EditRate><EntryPoint>x</EntryPoint><SourceDuration>7</SourceDuration>", 0, 7, 25},
        // Negative and oversized frame counts read as absent.
        {"<EditRate>-25 1</EditRate><EntryPoint>-5</EntryPoint><SourceDuration>10</SourceDuration>", 0, 10, 0},
        {"<EditRate>nan</EditRate><EntryPoint>3</EntryPoint><SourceDuration>-1</SourceDuration>", 3, No_Value, 0},
        {"<EntryPoint>3</EntryPoint><SourceDuration>99999999999</SourceDuration>", 3, No_Value, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Resource);
        auto document = piece_of(c.Resource);
        ASSERT_EQ(document->Parser.Resolver->Count_Sources(), 1u);
        const auto& piece = *document->Parser.Resolver->Sources[0]->Pieces.at(0);
        EXPECT_EQ(piece.Entry_Frame, c.Entry);
        EXPECT_EQ(piece.End_Frame, c.End);
        EXPECT_DOUBLE_EQ(piece.EditRate, c.Rate);
        const bool absent = std::string(c.Resource).find("-5<") != std::string::npos ||
                            std::string(c.Resource).find(">-1<") != std::string::npos ||
                            std::string(c.Resource).find("999") != std::string::npos;
        document->Parser.Publish_Conformance(StreamKind::None, No_Value);
        EXPECT_EQ(document->Field(StreamKind::General, 0, "ConformanceWarnings Resource").empty(), !absent);
    }

    // The essence descriptor's JPEG 2000 sub-descriptor names the profile of the pieces that use it; a later
    // sub-descriptor without Rsiz leaves it.
    std::filesystem::copy_file(Fixtures + "/mxf-jpeg2000-2.mxf", folder.Path + "/j2k.mxf");
    const std::string descriptors =
        "<EssenceDescriptorList><EssenceDescriptor><Id>" + Uuid(50) +
        "</Id><m:RGBADescriptor xmlns:m=\"urn:m\"><m:SubDescriptors><m:JPEG2000PictureSubDescriptor><m:Rsiz>1298"
        "</m:Rsiz></m:JPEG2000PictureSubDescriptor><m:Other/></m:SubDescriptors></m:RGBADescriptor>"
        "</EssenceDescriptor><EssenceDescriptor><m:CDCIDescriptor xmlns:m=\"urn:m\"><m:SubDescriptors>"
        "<m:JPEG2000PictureSubDescriptor><m:Rsiz>3</m:Rsiz></m:JPEG2000PictureSubDescriptor></m:SubDescriptors>"
        "</m:CDCIDescriptor></EssenceDescriptor></EssenceDescriptorList>";
    Write_File(
        folder.Path + "/CPL.xml",
        Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(2), "0", "2", "25 1", Uuid(50)}})}, descriptors));
    Write_File(folder.Path + "/ASSETMAP.xml", Asset_Map({{Uuid(2), {"j2k.mxf"}}}));
    Open_Document<orbicle::File_DcpCpl> document(folder.Path + "/CPL.xml");
    ASSERT_EQ(document.Parser.Descriptors.size(), 1u); // the descriptor without Id is dropped
    EXPECT_EQ(document.Parser.Resolver->Sources[0]->Pieces[0]->Fields.at("Format_Profile"), "IMFS4k@ML2SL1");
    auto run = Analyse(folder.Path + "/CPL.xml");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "JPEG 2000");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format_Profile_FromPlaylist"), "IMFS4k@ML2SL1");
}

// What an asset map names outside the package, or what is no regular file, is never opened.
TEST(DcpPackage, AssetMapPathsStayInsideThePackage) {
    trelvox_test::Scratch_Folder folder;
    const std::string package = folder.Path + "/IMP";
    std::filesystem::create_directories(package);
    std::filesystem::copy_file(Fixtures + "/dv-b.mxf", folder.Path + "/outside.mxf");
    std::filesystem::create_symlink(folder.Path + "/outside.mxf", package + "/link.mxf");
    ASSERT_EQ(::mkfifo((package + "/pipe.mxf").c_str(), 0600), 0);
    Write_File(package + "/CPL.xml", Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(3), "0", "5"}})}));
    Recording_Server server;
    ASSERT_FALSE(server.Url.empty());
    for (const std::string& path :
         {std::string("../outside.mxf"), std::string("/etc/hostname"), std::string("file:///etc/hostname"),
          "file://" + folder.Path + "/outside.mxf", std::string("link.mxf"), std::string("pipe.mxf"), server.Url}) {
        SCOPED_TRACE(path);
        Write_File(package + "/ASSETMAP.xml", Asset_Map({{Uuid(3), {path}}}));
        auto run = Analyse(package + "/CPL.xml");
        ASSERT_EQ(run->Count(StreamKind::Video), 1u);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Missing");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "");
        EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 1u);
        const std::string warnings = run->Field(StreamKind::General, 0, "ConformanceWarnings References");
        EXPECT_NE(warnings.find("File_References_Scope"), std::string::npos) << warnings;
    }
    EXPECT_FALSE(server.Contacted());

    // An asset map that is a named pipe is not read: the playlist keeps the identifiers, and nothing waits.
    std::filesystem::remove(package + "/ASSETMAP.xml");
    ASSERT_EQ(::mkfifo((package + "/ASSETMAP.xml").c_str(), 0600), 0);
    Open_Document<orbicle::File_DcpCpl> document(package + "/CPL.xml");
    EXPECT_EQ(document.Layout(), (std::vector<std::string>{"1:1:" + Uuid(3)}));
    // A packing-list path of the asset map in URL form is decoded and confined as well; "file://" and a host is a
    // URL, not the local name of its host.
    Write_File(package + "/PKL.xml", Packing_List({{Uuid(1), "text/xml", "CPL.xml"}}));
    const struct {
        const char* Path;
        bool Read;
    } paths[] = {{"file:///PKL.xml", false},
                 {"file:PKL%2Exml", true},
                 {"FILE:PKL%2Exml", true},
                 {"file://PKL%2Exml", false},
                 {"file://PKL.xml", false}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.Path);
        std::filesystem::remove(package + "/ASSETMAP.xml");
        Write_File(package + "/ASSETMAP.xml", Asset_Map({{Uuid(1), {"CPL.xml"}}, {Uuid(2), {path.Path}, true}}));
        Open_Document<orbicle::File_DcpAm> asset_map(package + "/ASSETMAP.xml");
        // Only the packing list inside the package tells the asset map that the first asset is a playlist.
        EXPECT_EQ(asset_map.Parser.Assets[0].Kind == orbicle::Dcp_Asset::Kind_Playlist, path.Read);
    }
}

TEST(DcpPackage, BadDocumentsEndWithoutHarm) {
    trelvox_test::Scratch_Folder folder;
    const std::string good = Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(3), "0", "5"}})});
    std::string many_assets;
    for (int i = 0; i < 100000; ++i)
        many_assets += "<Asset><Id>" + std::to_string(i) + "</Id><ChunkList><Chunk><Path>" + std::to_string(i) +
                       ".mxf</Path></Chunk></ChunkList></Asset>";
    std::string many_resources;
    for (int i = 0; i < 100000; ++i)
        many_resources += "<Resource><TrackFileId>" + std::to_string(i) + "</TrackFileId></Resource>";
    std::string many_sequences;
    for (int i = 0; i < 5000; ++i)
        many_sequences += "<cc:MainAudioSequence><Id>s" + std::to_string(i) + "</Id></cc:MainAudioSequence>";
    const std::string long_id(10000, 'i');
    const struct {
        const char* Name;
        std::string Playlist;
        std::string Asset_Map;
        const char* Format;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "", ""},
        {"unknown root", Xml_Head + "<CompositionList xmlns=\"" + Cpl_Imf + "\"/>", "", ""},
        {"unknown namespace", Xml_Head + "<CompositionPlaylist xmlns=\"urn:other\"/>", "", ""},
        {"no namespace", Xml_Head + "<CompositionPlaylist><SegmentList/></CompositionPlaylist>", "", ""},
        {"many assets", good,
         Xml_Head + "<AssetMap xmlns=\"" + Am_Smpte + "\"><AssetList>" + many_assets + "</AssetList></AssetMap>",
         "IMF CPL"},
        {"many resources",
         Imf_Cpl({"<cc:MainImageSequence><ResourceList>" + many_resources + "</ResourceList></cc:MainImageSequence>"}),
         Xml_Head + "<AssetMap xmlns=\"" + Am_Smpte + "\"><AssetList>" + many_assets + "</AssetList></AssetMap>",
         "IMF CPL"},
        {"many sequences", Imf_Cpl({many_sequences}), "", "IMF CPL"},
        {"long and missing ids",
         Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{long_id, "-1", "x"}}) +
                  "<cc:MainAudioSequence><ResourceList><Resource/></ResourceList></cc:MainAudioSequence>"}),
         Asset_Map({{long_id, {long_id}}, {"", {"empty.mxf"}}}), "IMF CPL"},
        {"descriptor without id",
         Imf_Cpl({""}, "<EssenceDescriptorList><EssenceDescriptor><m:RGBADescriptor><m:SubDescriptors>"
                       "<m:JPEG2000PictureSubDescriptor><m:Rsiz>99999999999999999999</m:Rsiz>"
                       "</m:JPEG2000PictureSubDescriptor></m:SubDescriptors></m:RGBADescriptor></EssenceDescriptor>"
                       "</EssenceDescriptorList>"),
         "", "IMF CPL"},
        {"circular", good, Asset_Map({{Uuid(3), {"CPL.xml"}}}), "IMF CPL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(folder.Path + "/ASSETMAP.xml");
        Write_File(folder.Path + "/CPL.xml", c.Playlist);
        if (!c.Asset_Map.empty()) Write_File(folder.Path + "/ASSETMAP.xml", c.Asset_Map);
        auto run = Analyse(folder.Path + "/CPL.xml");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), c.Format);
        EXPECT_LE(run->Count(StreamKind::Audio), 4096u);
        if (std::string(c.Name) == "many sequences") {
            EXPECT_NE(run->Field(StreamKind::General, 0, "ConformanceWarnings References").find("4096"),
                      std::string::npos);
        }
        if (std::string(c.Name) == "circular") {
            EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "Circular");
        }
    }
}

} // namespace dcp_package_test
