// The referenced-files resolver driving analyses of the test's own: each reference is a small text file that
// says which streams and fields its analysis finds and how many packets it gives at which timestamps. With them the
// tests watch the packet-by-packet loop, interleaving, the merge (menus, side files, sums over pieces, placeholders),
// sizes, events, seeking, and what the resolver tells every referenced analysis.
#include "refs/Stub_Parent.h"

#include "config/Event_Sender.h"
#include "framework/Nested_Analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace resolver_loop_test {

using namespace refs_test;

namespace {

// What the stand-in analyses saw, by the base name of the file they opened.
struct Analyses_Log {
    std::vector<std::string> Packets;          // one entry per packet delivered, in order
    // Parse_Next_Packet erases an entry when its script has no packets left, so the number of
    // entries tells how many references are still delivering.
    std::map<std::string, std::uint64_t> Time; // timestamp of the last packet, while more remain
    // Kept as a list in the order given, so a key set twice stays visible twice; Option() answers
    // the later value.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> Options; // set before opening
    // Scripted_Analysis diverts "File_Seek" here instead of keeping it with the other options, so
    // seeks made after opening are logged although Options is a snapshot.
    std::map<std::string, std::vector<std::string>> Seeks;                           // "File_Seek" values
    std::map<std::string, std::shared_ptr<orbicle::Shared_Event_Callback>> Shared;   // delivery record given

    std::string Option(const std::string& file, const std::string& key) const {
        const auto found = Options.find(file);
        if (found == Options.end()) return "<not opened>";
        std::string value = "<not set>";
        // There is no early exit: when a key was given more than once, the last value wins, as it
        // would in a real configuration.
        for (const auto& [given, text] : found->second)
            if (given == key) value = text;
        return value;
    }
};
// Set while a Scripted_Analyses lives. Scripted_Analysis uses it without a null check, so no file
// may be opened through one outside that lifetime.
Analyses_Log* Log = nullptr;

// An analysis that reads its script instead of media. Lines: "packets=N", "step=NANOSECONDS", and streams as
// "Kind;Field=Value;...", Kind being General, Video, Audio, Text or Menu.
class Scripted_Analysis : public orbicle::Nested_Analysis {
public:
    // The General stream is made here, before any script is read, so a "General" line fills
    // position 0 instead of creating a second one.
    Scripted_Analysis() {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Create_Stream(StreamKind::General);
    }
    orbicle::Analysis_Config& Options() override { return Config; }
    // Answers 0 when the file cannot be opened and 1 otherwise. The options must be set before
    // this call, because the log takes its copy of them here.
    std::uint64_t Open_File(const vosk::WideString& names) override {
        // What follows the first comma is cut off: "a.ref,b.ref" opens "a.ref". Without a comma,
        // find() answers npos and substr() keeps the whole name. A script's own name must
        // therefore hold no comma.
        const std::string path = Narrow(names).substr(0, Narrow(names).find(','));
        std::ifstream file(path, std::ios::binary);
        if (!file) return 0;
        Name = std::filesystem::path(path).filename().string();
        Log->Options[Name] = Given;
        // Copies the shared pointer, so the tests can compare its identity with the parent's and
        // the record outlives this analysis.
        Log->Shared[Name] = Config.Shared_Callback;
        // The true size of the script on disk. Tests that check sums of sizes rely on it, or state
        // another one with a "General;FileSize=" line.
        Config.File_Size = std::filesystem::file_size(path);
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream items(line);
            std::string item;
            std::getline(items, item, ';');
            // rfind() with position 0 can match at the start alone, which makes it a "starts with"
            // test. The text after the sign must be a number, or std::stoull throws.
            if (item.rfind("packets=", 0) == 0) {
                Packets_Left = std::stoull(item.substr(8));
                continue;
            }
            if (item.rfind("step=", 0) == 0) {
                Step = std::stoull(item.substr(5));
                continue;
            }
            const std::map<std::string, StreamKind> kinds = {{"General", StreamKind::General},
                                                             {"Video", StreamKind::Video},
                                                             {"Audio", StreamKind::Audio},
                                                             {"Text", StreamKind::Text},
                                                             {"Menu", StreamKind::Menu}};
            const auto kind = kinds.find(item);
            // A line whose first word is no known kind is skipped, and so is an empty line.
            if (kind == kinds.end()) continue;
            // Each line of another kind makes a stream of its own, so two "Audio" lines give two
            // audio streams.
            const std::uint64_t position = kind->second == StreamKind::General ? 0 : Parser.Create_Stream(kind->second);
            while (std::getline(items, item, ';')) {
                // Splits at the first equal sign, so a value may hold further ones. An item is
                // expected to hold at least one.
                const std::size_t equal = item.find('=');
                Parser.Fill_Field_By_Name(kind->second, position, item.substr(0, equal).c_str(),
                                          Wide(item.substr(equal + 1)), true);
            }
        }
        return 1;
    }
    vosk::WideString Get_Field_By_Name(StreamKind kind, std::uint64_t position, const vosk::WideString& name) override {
        return Parser.Query_Field_By_Name(kind, position, Narrow(name).c_str());
    }
    void Trace_Buffer(const std::uint8_t*, std::uint64_t, orbicle::TraceNode&) override {}
    vosk::WideString Set_Option(const vosk::WideString& key, const vosk::WideString& value) override {
        // A seek is logged and goes no further: neither the packet count nor the next timestamp
        // changes, so a test sees what was asked and not an effect of it. The empty answer reports
        // no error.
        if (key == u"File_Seek") {
            Log->Seeks[Name].push_back(Narrow(value));
            return {};
        }
        // Recorded for the log and also applied to Config, whose answer goes back to the caller,
        // so the resolver meets the replies of a real configuration.
        Given.emplace_back(Narrow(key), Narrow(value));
        return Config.Set_Option(key, value);
    }
    orbicle::File__Analyze* Result_Parser() override { return &Parser; }
    // Delivers one packet a call. The end is reported by a call of its own: with "packets=3",
    // three calls answer Accepted with 0x100 and the fourth answers Accepted with Finished. A
    // script without a "packets=" line finishes on the first call.
    std::uint32_t Parse_Next_Packet() override {
        if (Packets_Left == 0) {
            Log->Time.erase(Name);
            return orbicle::File__Analyze::Status_Accepted | orbicle::File__Analyze::Status_Finished;
        }
        --Packets_Left;
        // The first packet is at 0 and the next ones follow at multiples of Step: with the default
        // step, 0, 40000000 and 80000000 nanoseconds.
        Parser.Timing_Current.DTS = Delivered++ * Step;
        Log->Time[Name] = Parser.Timing_Current.DTS;
        Log->Packets.push_back(Name);
        return orbicle::File__Analyze::Status_Accepted | 0x100;
    }
    std::uint64_t Get_Progress() override { return 0; }
    void Reset_After_Jump() override {}

private:
    orbicle::Analysis_Config Config;
    orbicle::File__Analyze Parser;
    std::string Name;
    // Gathers options until Open_File, which copies them to the log under the file's name; before
    // that the name is not known.
    std::vector<std::pair<std::string, std::string>> Given;
    std::uint64_t Packets_Left = 0;
    // 40 milliseconds, for scripts that give no "step=".
    std::uint64_t Step = 40000000;
    std::uint64_t Delivered = 0;
};

// Stands in for the library core while it lives.
struct Scripted_Analyses {
    Analyses_Log Seen;
    // The maker that was registered before, put back by the destructor so that later tests get it
    // again.
    orbicle::Nested_Analysis_Maker Previous;
    // Log is set before the maker is registered, so an analysis made from then on finds it. The
    // destructor undoes the two in the opposite order. The tests declare this object before their
    // Parent_Run, which is therefore destroyed first.
    Scripted_Analyses() {
        Log = &Seen;
        Previous = orbicle::Register_Nested_Analysis(
            []() -> std::unique_ptr<orbicle::Nested_Analysis> { return std::make_unique<Scripted_Analysis>(); });
    }
    ~Scripted_Analyses() {
        orbicle::Register_Nested_Analysis(Previous);
        Log = nullptr;
    }
};

// The kind number that Add() takes for a text reference; the results are read back with
// StreamKind::Text.
constexpr std::int32_t Text = 3;

// Calls the parent once more in packet-by-packet mode (the application's next request); answers the number of
// packets the call delivered.
std::size_t Next_Packet(Parent_Run& run, const Analyses_Log& seen) {
    // The log grows by one entry per packet from whichever reference, so the difference counts
    // this call's packets without saying whose they were.
    const std::size_t before = seen.Packets.size();
    // The flag is found set after a delivered packet. Clearing it first makes a later check of it
    // speak about this call and not about the one before.
    run.Config.Demux_Event_Sent = false;
    run.Parser.Open_Referenced_Sources();
    return seen.Packets.size() - before;
}

} // namespace

// Audio is added first, yet the video packets come first: the list is ordered by kind before the
// loop starts, and the loop stays with a reference until it is finished. The 3 + 2 packets take
// five calls, each of which must deliver exactly one.
TEST(ReferencesLoop, PacketModeReturnsAfterEveryPacketAndResumesTheSameReference) {
    trelvox_test::Scratch_Folder folder;
    Scripted_Analyses analyses;
    Write_File(folder.Path + "/v.ref", "packets=3\nVideo;ID=1;Format=AVC\n");
    Write_File(folder.Path + "/a.ref", "packets=2\nAudio;ID=1;Format=AAC\n");
    Parent_Run run(folder.Path);
    run.Config.Set_Option(u"File_NextPacket", u"1");
    run.Add(Audio, "a.ref", 2);
    run.Add(Video, "v.ref", 1);
    for (int call = 0; call < 5; ++call) {
        EXPECT_EQ(Next_Packet(run, analyses.Seen), 1u) << call;
        EXPECT_TRUE(run.Config.Demux_Event_Sent) << call;
    }
    EXPECT_EQ(analyses.Seen.Packets, (std::vector<std::string>{"v.ref", "v.ref", "v.ref", "a.ref", "a.ref"}));
    // The sixth call finds both scripts spent. It delivers nothing and completes the work, after
    // which no source is left and the merged fields can be read from the parent.
    EXPECT_EQ(Next_Packet(run, analyses.Seen), 0u);
    EXPECT_EQ(run.Resolver().Sources_Left, 0u);
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format"), "AVC");
    EXPECT_EQ(run.Field(StreamKind::Audio, 0, "Format"), "AAC");
    // The mode has to reach the referenced analysis too, since that is where the packets come
    // from.
    EXPECT_EQ(analyses.Seen.Option("v.ref", "File_NextPacket"), "1");
}

TEST(ReferencesLoop, InterleavingKeepsEveryReferenceWithinAQuarterSecond) {
    trelvox_test::Scratch_Folder folder;
    Scripted_Analyses analyses;
    // Ten times fewer, ten times longer packets in the video: taken in turn, it would run away from the audio.
    Write_File(folder.Path + "/v.ref", "packets=20\nstep=100000000\nVideo;ID=1\n");
    // Both references span two seconds: 20 packets of 100 ms and 200 packets of 10 ms. Neither
    // runs out long before the other, so the gap can be measured almost to the end.
    Write_File(folder.Path + "/a.ref", "packets=200\nstep=10000000\nAudio;ID=1\n");
    Parent_Run run(folder.Path);
    run.Config.Set_Option(u"File_NextPacket", u"1");
    run.Config.Set_Option(u"File_Demux_Interleave", u"1");
    run.Add(Video, "v.ref", 1);
    run.Add(Audio, "a.ref", 2);
    std::uint64_t widest = 0;
    // Stops at the first call that does not deliver exactly one packet, normally the one after the
    // last. The limit of 1000, well above the 220 packets, keeps a loop that makes no progress
    // from hanging the test.
    for (int call = 0; call < 1000 && Next_Packet(run, analyses.Seen) == 1; ++call) {
        const auto& time = analyses.Seen.Time;
        // A gap exists only while both references have a current timestamp: not before the second
        // has given its first packet, and not after one has finished.
        if (time.size() != 2) continue;
        // std::minmax answers references to its arguments. That holds here because at() gives
        // references into the map, which does not change before the next call; temporaries would
        // be gone by the following line.
        const auto [low, high] = std::minmax(time.at("v.ref"), time.at("a.ref"));
        widest = std::max(widest, high - low);
    }
    EXPECT_EQ(analyses.Seen.Packets.size(), 220u);
    // The window, plus the packet that a reference just inside it may still take.
    EXPECT_LE(widest, 250000000u + 100000000u);
    // The lower bound shows that the window is really used. Taking whichever reference is furthest
    // behind would keep the gap within one video packet, 100 ms, and would pass the upper bound
    // alone.
    EXPECT_GE(widest, 250000000u);
    EXPECT_EQ(analyses.Seen.Option("a.ref", "File_Demux_Interleave"), "1");
}

TEST(ReferencesLoop, EachReferenceHoldingVideoAndAudioGetsAMenu) {
    trelvox_test::Scratch_Folder folder;
    Scripted_Analyses analyses;
    // Both files use the same inner IDs, 1 and 2, so the merged IDs can differ only through the
    // number of the reference they came from.
    for (const char* name : {"/one.ref", "/two.ref"})
        Write_File(folder.Path + name, "Video;ID=1;Format=AVC\nAudio;ID=2;Format=AAC\n");
    Parent_Run run(folder.Path);
    run.Add(Video, "one.ref", 1);
    run.Add(Video, "two.ref", 2);
    run.Parser.Open_Referenced_Sources();
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 2u);
    // A merged ID is the reference's number, a dash and the ID inside the file: the audio with ID
    // 2 in the reference added as 2 becomes "2-2". The menu lists the IDs of its own reference and
    // no others.
    EXPECT_EQ(run.Field(StreamKind::Menu, 0, "List"), "1-1 / 1-2");
    EXPECT_EQ(run.Field(StreamKind::Menu, 1, "List"), "2-1 / 2-2");
    EXPECT_EQ(run.Field(StreamKind::Menu, 1, "ID"), "2");
    EXPECT_EQ(run.Field(StreamKind::Menu, 1, "Source"), "two.ref");
    EXPECT_EQ(run.Field(StreamKind::Video, 1, "ID"), "2-1");
    EXPECT_EQ(run.Field(StreamKind::Audio, 1, "ID"), "2-2");
}

TEST(ReferencesLoop, SideFilesNumberTheirStreamsAfterTheMainOnes) {
    trelvox_test::Scratch_Folder folder;
    Scripted_Analyses analyses;
    Write_File(folder.Path + "/main.ref", "Video;ID=1;Format=AVC\nAudio;ID=2;Format=AAC\n");
    Write_File(folder.Path + "/side1.ref", "Text;ID=1;Format=SubRip\n");
    Write_File(folder.Path + "/side2.ref", "Text;ID=1;Format=SubRip\n");
    Parent_Run run(folder.Path);
    run.Add(Text, "side1.ref", 2);
    run.Add(Text, "side2.ref", 3);
    // Added last on purpose: being the main file depends on IsMain and not on the place in the
    // list. Its streams keep their own IDs, without a prefix.
    run.Add(Video, "main.ref", 1).IsMain = true;
    run.Parser.Open_Referenced_Sources();
    EXPECT_EQ(run.Field(StreamKind::Video, 0, "ID"), "1");
    EXPECT_EQ(run.Field(StreamKind::Audio, 0, "ID"), "2");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2u);
    for (std::uint64_t i = 0; i < 2; ++i) {
        // The main file holds two streams, so the side files go on with 3 and 4, giving "3-1" and
        // "4-1". The numbers 2 and 3 passed to Add() do not survive; the first would repeat the ID
        // of the main audio.
        EXPECT_EQ(run.Field(StreamKind::Text, i, "ID"), std::to_string(3 + i) + "-1") << i;
        EXPECT_EQ(run.Field(StreamKind::Text, i, "SideCar_FilePos"), std::to_string(1 + i)) << i;
    }
}

TEST(ReferencesLoop, PiecesAddUpAndKeepTheBitRateOnlyWhenItFits) {
    // Both pieces together hold 1500000 bytes in 15 seconds, which is 1500000 * 8 / 15 = 800000
    // bits per second. The bit rate of the last piece is kept when it is close to that: 700 off
    // still fits, in both directions, while 1000 off leaves the field empty.
    const struct {
        const char* Last_BitRate;
        const char* BitRate;
    } cases[] = {{"800000", "800000"}, {"800700", "800700"}, {"799300", "799300"}, {"801000", ""}, {"799000", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Last_BitRate);
        trelvox_test::Scratch_Folder folder;
        Scripted_Analyses analyses;
        Write_File(folder.Path + "/p0.ref",
                   "Video;Duration=10000;FrameCount=250;StreamSize=1000000;BitRate=800000;Format_Profile=1\n"
                   "General;FileSize=1000100\n");
        Write_File(folder.Path + "/p1.ref",
                   "Video;Duration=5000;FrameCount=125;StreamSize=500000;Format_Profile=2;BitRate=" +
                       std::string(c.Last_BitRate) + "\nGeneral;FileSize=500100\n");
        Parent_Run run(folder.Path);
        // The reference has no name of its own; its files are named by the pieces.
        Referenced_Source& source = run.Add(Video, "", 1);
        for (const char* name : {"p0.ref", "p1.ref"}) {
            auto piece = std::make_unique<orbicle::Referenced_Source_Piece>();
            piece->FileNames.push_back(Wide(name));
            source.Insert_Piece(std::move(piece));
        }
        // Has to be set before the sources are opened, which is when the pieces are read.
        run.Resolver().Pieces_Per_File = true;
        run.Parser.Open_Referenced_Sources();
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "Duration"), "15000");
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "FrameCount"), "375");
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "StreamSize"), "1500000");
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "BitRate"), c.BitRate);
        // Durations, counts and sizes are added, but a text that differs between pieces is joined
        // with " / " and flagged by a second field.
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format_Profile"), "1 / 2");
        EXPECT_EQ(run.Field(StreamKind::Video, 0, "Format_Profile_EssencesMismatch"), "Yes");
        // The files of the pieces, counted once, and the parent's own bytes.
        EXPECT_EQ(run.Field(StreamKind::General, 0, "FileSize"), "1500300");
        // The total above is 1000100 + 500100 + 100. General StreamSize keeps just the last term,
        // the part that belongs to no referenced file.
        EXPECT_EQ(run.Field(StreamKind::General, 0, "StreamSize"), "100");
    }
}

TEST(ReferencesLoop, APlaceholderOfTheWrongKindGivesWayToWhatTheFileHolds) {
    // The reference is declared as audio in all three cases. If the file holds video alone, no
    // empty audio stream may remain; if it holds both, the audio must be counted once and not
    // beside a leftover placeholder.
    const struct {
        const char* Script;
        std::uint64_t Video;
        std::uint64_t Audio;
    } cases[] = {
        {"Video;ID=1;Format=AVC\n", 1, 0},
        {"Video;ID=1;Format=AVC\nAudio;ID=2;Format=AAC\n", 1, 1},
        {"Audio;ID=1;Format=AAC\n", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        trelvox_test::Scratch_Folder folder;
        Scripted_Analyses analyses;
        Write_File(folder.Path + "/x.ref", c.Script);
        Parent_Run run(folder.Path);
        run.Add(Audio, "x.ref", 1);
        run.Parser.Open_Referenced_Sources();
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), c.Video);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), c.Audio);
        // The first stream that the file really holds, video if there is one, must carry the name
        // of the reference.
        const StreamKind kind = c.Video ? StreamKind::Video : StreamKind::Audio;
        EXPECT_EQ(run.Field(kind, 0, "Source"), "x.ref");
    }
}

TEST(ReferencesLoop, OneStepEventPerReferenceAndTheTotalSize) {
    trelvox_test::Scratch_Folder folder;
    Scripted_Analyses analyses;
    Write_File(folder.Path + "/v.ref", "Video;ID=1\n");
    Write_File(folder.Path + "/a.ref", "Audio;ID=1\n");
    // Doubling one size is enough because the two scripts have the same length, 11 bytes each. The
    // expected total is 100 + 22 = 122.
    const std::uint64_t sizes = std::filesystem::file_size(folder.Path + "/v.ref") * 2;
    Parent_Run run(folder.Path);
    run.Add(Video, "v.ref", 1);
    run.Add(Audio, "a.ref", 2);
    // This file is not created. It still counts as a step, hence three step events, but it gives
    // no file change event and adds nothing to the total size.
    run.Add(Audio, "gone.ref", 3);
    run.Parser.Open_Referenced_Sources();
    EXPECT_EQ(run.Events.Count(orbicle::Event_Code_Reference_Event), 3u);
    // Reads as "if it is a step event, its size is 312"; events with other codes pass.
    for (const auto& event : run.Events.Events)
        EXPECT_TRUE(event.Code != orbicle::Event_Code_Reference_Event || event.Size == 312u);
    EXPECT_EQ(run.Events.Names(orbicle::Event_Code_File_Change), (std::vector<std::string>{"v.ref", "a.ref"}));
    EXPECT_EQ(run.Field(StreamKind::General, 0, "FileSize"), std::to_string(100 + sizes));
    EXPECT_EQ(run.Field(StreamKind::General, 0, "StreamSize"), "100");
}

TEST(ReferencesLoop, AFrameSeekReachesThePieceThatHoldsTheFrame) {
    trelvox_test::Scratch_Folder folder;
    Scripted_Analyses analyses;
    Parent_Run run(folder.Path);
    run.Config.Set_Option(u"File_KeepInfo", u"1");
    Referenced_Source& source = run.Add(Video, "", 1);
    // With the entry frames 0, 10 and 0 the pieces last 48, 48 and 24 frames, so on the common
    // timeline they start at frames 0, 48 and 96.
    const std::uint64_t ends[] = {48, 58, 24};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "f" + std::to_string(i) + ".ref";
        Write_File(folder.Path + "/" + name, "Video;ID=1\n");
        auto piece = std::make_unique<orbicle::Referenced_Source_Piece>();
        piece->FileNames.push_back(Wide(name));
        piece->EditRate = 24;
        piece->Entry_Frame = i == 1 ? 10 : 0;
        piece->End_Frame = ends[i];
        source.Insert_Piece(std::move(piece));
    }
    run.Resolver().Pieces_Per_File = true;
    run.Parser.Open_Referenced_Sources();
    // Method 3 takes a frame of the whole timeline. Frame 100 lies in the third piece, which
    // starts at 96, so the file is asked for its own frame 100 - 96 = 4.
    EXPECT_EQ(run.Resolver().Seek_Sources(3, 100), 1);
    EXPECT_EQ(source.Piece_Current, 2u);
    // (Before the seek, the loop moved each later piece back to its start.)
    EXPECT_EQ(analyses.Seen.Seeks["f2.ref"].back(), "Frame=4");
    // The first piece was not moved back during the loop, and a seek into another piece must leave
    // it alone. Reading with [] adds an empty entry if there was none, which passes as well.
    EXPECT_TRUE(analyses.Seen.Seeks["f0.ref"].empty());
    EXPECT_EQ(run.Resolver().Seek_Sources(3, 20), 1);
    EXPECT_EQ(source.Piece_Current, 0u);
    // Compared with the whole list, so that exactly one seek reached this file. The first piece
    // starts at 0, hence frame 20 stays 20.
    EXPECT_EQ(analyses.Seen.Seeks["f0.ref"], std::vector<std::string>{"Frame=20"});
    // The answers differ by cause: 1 for a seek that was made, 2 for a position past the end, 0
    // for a method that is not supported.
    EXPECT_EQ(run.Resolver().Seek_Sources(0, run.Resolver().Total_Size + 1), 2);
    EXPECT_EQ(run.Resolver().Seek_Sources(4, 0), 0);
}

TEST(ReferencesLoop, ReferencedAnalysesInheritTheParentsSettings) {
    // An empty Key leaves the parent as it is, so those rows check what a reference gets by
    // default. The encryption key is the exception among them: without one on the parent, the
    // option is not passed at all.
    const struct {
        const char* Key;
        const char* Value;
        const char* Passed_Key;
        const char* Passed;
    } cases[] = {
        {"", "", "File_DisplayCaptions", "Command"},
        {"File_DisplayCaptions", "Stream", "File_DisplayCaptions", "Stream"},
        {"", "", "File_Demux_InitData", "Event"},
        {"File_Demux_InitData", "Field", "File_Demux_InitData", "Field"},
        {"File_Encryption_Key", "AAECAwQFBgcICQoLDA0ODw==", "File_Encryption_Key", "AAECAwQFBgcICQoLDA0ODw=="},
        {"", "", "File_Encryption_Key", "<not set>"},
        {"File_Demux_Unpacketize", "1", "File_Demux_Unpacketize", "1"},
        {"File_ProbeCaption", "MPEG-4,1", "File_ProbeCaption", "MPEG-4,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Passed_Key);
        trelvox_test::Scratch_Folder folder;
        Scripted_Analyses analyses;
        Write_File(folder.Path + "/v.ref", "Video;ID=1\n");
        Parent_Run run(folder.Path);
        if (*c.Key) {
            // An empty answer means that the parent accepted the option. Without this check, a
            // refused value would look like one that was not passed on.
            EXPECT_EQ(Narrow(run.Config.Set_Option(Wide(c.Key), Wide(c.Value))), "");
        }
        run.Add(Video, "v.ref", 1);
        run.Parser.Open_Referenced_Sources();
        EXPECT_EQ(analyses.Seen.Option("v.ref", c.Passed_Key), c.Passed);
    }

    // How the parent is encrypted comes from its General stream; the delivery record is the parent's, with its
    // registration and the number of references.
    trelvox_test::Scratch_Folder folder;
    Scripted_Analyses analyses;
    Write_File(folder.Path + "/v.ref", "Video;ID=1\n");
    Write_File(folder.Path + "/a.ref", "Audio;ID=1\n");
    Parent_Run run(folder.Path);
    run.Parser.Fill_Field_By_Name(StreamKind::General, 0, "Encryption_Format", u"AES");
    run.Parser.Fill_Field_By_Name(StreamKind::General, 0, "Encryption_Mode", u"CBC");
    run.Add(Video, "v.ref", 1);
    run.Add(Audio, "a.ref", 2);
    run.Parser.Open_Referenced_Sources();
    EXPECT_EQ(analyses.Seen.Option("v.ref", "File_Encryption_Format"), "AES");
    EXPECT_EQ(analyses.Seen.Option("v.ref", "File_Encryption_Mode"), "CBC");
    // The method was not filled in the parent's General stream, so it must be left out and not
    // passed as an empty value.
    EXPECT_EQ(analyses.Seen.Option("v.ref", "File_Encryption_Method"), "<not set>");
    const auto& shared = run.Config.Shared_Callback;
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->Count, 2u);
    // Compares pointers and not contents: the referenced analyses have to deliver through the very
    // same record, not through copies of it.
    EXPECT_EQ(analyses.Seen.Shared["v.ref"], shared);
    EXPECT_EQ(analyses.Seen.Shared["a.ref"], shared);
    // Both sides are turned into integers, so the check is on the address alone and not on the
    // types of the two pointers.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(shared->Callback), reinterpret_cast<std::uintptr_t>(&Recorder::Receive));
}

} // namespace resolver_loop_test
