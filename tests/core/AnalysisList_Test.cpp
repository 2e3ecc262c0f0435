#include "core/AnalysisList.h"
#include "support/Url_Fixture_Server.h"

#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "core/OrbicleList_Internal.h"
#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace analysislist_test {

using orbicle::AnalysisList;
using orbicle::InfoColumn;
using orbicle::OrbicleList_Internal;
using orbicle::StreamKind;
using vosk::WideString;

namespace {

WideString W(const std::string& text) {
    WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// A fresh folder under the system's temporary folder, removed with its content at the end of the test.
class Temp_Folder {
public:
    Temp_Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "analysislist-XXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    ~Temp_Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string Add_File(const std::string& relative, std::size_t size = 64) {
        const std::filesystem::path full = std::filesystem::path(Path) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << std::string(size, '\x11');
        return full.string();
    }
    std::string Path;
};

// Waits for background work that the test started; the bound only keeps a broken build from hanging the suite.
template <class Condition> bool Eventually(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

std::vector<std::string> Base_Names(const vosk::WideStringList& names) {
    std::vector<std::string> bases;
    for (const WideString& name : names)
        bases.push_back(std::filesystem::path(name.Encode_Utf8()).filename().string());
    return bases;
}

} // namespace

// ---- Positions, counts and fields ----

TEST(AnalysisList, OutOfRangeAnswersEmptyAndZero) {
    AnalysisList list;
    EXPECT_EQ(list.Get_File_Count(), 0u);
    EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::General), 0u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"Format"), u"");
    EXPECT_EQ(list.Get_Field(AnalysisList::All_Files, StreamKind::General, 0, u"Format"), u"");

    Temp_Folder folder;
    list.Open(W(folder.Add_File("clip.bin")));
    ASSERT_EQ(list.Get_File_Count(), 1u);
    EXPECT_EQ(list.Get_Stream_Count(1, StreamKind::General), 0u);
    EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::Video, 5), 0u);
    EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::None), 0u);
    EXPECT_EQ(list.Get_Field(1, StreamKind::General, 0, u"CompleteName"), u"");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 3, u"Format"), u"");
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"NoSuchField"), u"");
    EXPECT_EQ(list.Get_Field(AnalysisList::All_Files, StreamKind::General, 0, u"CompleteName"), u"");
}

TEST(AnalysisList, MissingNameCountsNoSourceButKeepsItsPosition) {
    AnalysisList list;
    Temp_Folder folder;
    EXPECT_EQ(list.Open(W(folder.Path + "/missing.dv")), 0u);
    EXPECT_EQ(list.Get_File_Count(), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"CompleteName"), u"");

    // An unreadable file counts no source either (unless the tests run with the rights to read anything).
    const std::string locked = folder.Add_File("locked.dv");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const bool readable = std::ifstream(locked).good();
    if (!readable) {
        EXPECT_EQ(list.Open(W(locked)), 0u);
    }
}

TEST(AnalysisList, OpenCountsTheSourcesThisCallOpened) {
    AnalysisList list;
    Temp_Folder folder;
    EXPECT_EQ(list.Open(W(folder.Add_File("one.bin"))), 1u);
    // A later missing name answers 0 although the list already holds an opened file.
    EXPECT_EQ(list.Open(W(folder.Path + "/gone.bin")), 0u);
    EXPECT_EQ(list.Get_File_Count(), 2u);
    EXPECT_NE(list.Get_Field(0, StreamKind::General, 0, u"CompleteName"), u"");

    Temp_Folder tree;
    tree.Add_File("a.bin");
    tree.Add_File("b.bin");
    EXPECT_EQ(list.Open(W(tree.Path)), 2u);
    EXPECT_EQ(list.Get_File_Count(), 4u);
}

TEST(AnalysisList, CloseOfOnePositionMovesTheOthersDown) {
    AnalysisList list;
    Temp_Folder folder;
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        list.Open(W(folder.Add_File(name)));
    ASSERT_EQ(list.Get_File_Count(), 3u);
    list.Close(1);
    ASSERT_EQ(list.Get_File_Count(), 2u);
    EXPECT_EQ(list.Get_Field(1, StreamKind::General, 0, u"CompleteName"), W(folder.Path + "/c.bin"));
    list.Close(7); // nothing there
    EXPECT_EQ(list.Get_File_Count(), 2u);
    list.Close();
    EXPECT_EQ(list.Get_File_Count(), 0u);

    list.Open(W(folder.Path + "/a.bin"));
    list.Open(W(folder.Path + "/b.bin"), AnalysisList::Open_Replace_All);
    EXPECT_EQ(list.Get_File_Count(), 1u);
}

TEST(AnalysisList, RawDvFileIsOpenedAndDescribed) {
    AnalysisList list;
    const std::string name = std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv";
    EXPECT_EQ(list.Open(W(name)), 1u);
    ASSERT_EQ(list.Get_File_Count(), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"CompleteName"), W(name));
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"Format"), u"DV");
    EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::Video), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, u"Format"), u"DV");
}

// ---- Folders ----

TEST(AnalysisList, FolderFilesComeInCodeUnitOrder) {
    Temp_Folder folder;
    for (const char* name : {"b.dv", "A.dv", "a.dv", ".hidden.dv", "sub/c.dv", ".secret/d.dv"})
        folder.Add_File(name);

    EXPECT_EQ(Base_Names(OrbicleList_Internal::Expand_Folder(W(folder.Path), 0)),
              (std::vector<std::string>{"A.dv", "a.dv", "b.dv", "c.dv"}));
    EXPECT_EQ(Base_Names(OrbicleList_Internal::Expand_Folder(W(folder.Path), AnalysisList::Open_Flat_Folder)),
              (std::vector<std::string>{"A.dv", "a.dv", "b.dv"}));

    OrbicleList_Internal list(4);
    list.Open(W(folder.Path), AnalysisList::Open_Flat_Folder);
    ASSERT_EQ(list.Get_File_Count(), 3u);
    for (std::uint64_t position = 0; position < 3; ++position)
        EXPECT_EQ(list.Get_Analysis(position)->Config.File_Names.at(0),
                  W(folder.Path + "/" + std::vector<std::string>{"A.dv", "a.dv", "b.dv"}[position]));
}

TEST(AnalysisList, SkippedFilesAreGivenByNoFolder) {
    Temp_Folder folder;
    for (const char* name : {"a.dv", "log.xml", "sub/b.dv"})
        folder.Add_File(name);
    const auto positions = [&folder](OrbicleList_Internal& list) {
        list.Close(AnalysisList::All_Files);
        list.Open(W(folder.Path), 0);
        std::vector<std::string> names;
        for (std::uint64_t position = 0; position < list.Get_File_Count(); ++position)
            names.push_back(
                list.Get_Analysis(position)->Config.File_Names.at(0).Encode_Utf8().substr(folder.Path.size() + 1));
        return names;
    };
    OrbicleList_Internal list(4);
    // Named by any name of the file (a link to it too); a name that does not exist skips nothing.
    std::filesystem::create_symlink(folder.Path + "/log.xml", folder.Path + "/link");
    EXPECT_EQ(list.Set_Option(u"Folder_Skip_File", W(folder.Path + "/sub/../link")), u"");
    EXPECT_EQ(list.Set_Option(u"Folder_Skip_File", W(folder.Path + "/missing.xml")), u"");
    EXPECT_EQ(positions(list), (std::vector<std::string>{"a.dv", "sub/b.dv"}));
    // Named on its own, it is opened as ever.
    list.Close(AnalysisList::All_Files);
    list.Open(W(folder.Path + "/log.xml"), 0);
    EXPECT_EQ(list.Get_File_Count(), 1u);
    // An empty value forgets them.
    list.Set_Option(u"Folder_Skip_File", u"");
    EXPECT_EQ(positions(list), (std::vector<std::string>{"a.dv", "link", "log.xml", "sub/b.dv"}));
}

TEST(AnalysisList, KnownExtensionsOnlyDropsTheOthers) {
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    global.Reset_To_Defaults(false);
    ASSERT_EQ(global.Set_Option(u"ParseOnlyKnownExtensions", u"dv"), u"");

    vosk::WideStringList names;
    for (const char16_t* name : {u"/m/clip.dv", u"/m/clip.DV", u"/m/clip.mov", u"/m/clip", u"/m/x.dv/clip"})
        names.push_back(name);
    OrbicleList_Internal::Filter_Known_Extensions(names);
    EXPECT_EQ(names, (vosk::WideStringList{WideString(u"/m/clip.dv")}));

    Temp_Folder folder;
    for (const char* name : {"one.dv", "two.mov", "three"})
        folder.Add_File(name);
    EXPECT_EQ(Base_Names(OrbicleList_Internal::Expand_Folder(W(folder.Path), 0)), (std::vector<std::string>{"one.dv"}));

    global.Set_Option(u"ParseOnlyKnownExtensions", u"");
    EXPECT_EQ(OrbicleList_Internal::Expand_Folder(W(folder.Path), 0).size(), 3u);
}

TEST(AnalysisList, SequencePrefixEndsWhereTheNamesDiffer) {
    EXPECT_EQ(OrbicleList_Internal::Sequence_Prefix_Length(u"img0001.dpx", u"img0100.dpx"), 4u);
    EXPECT_EQ(OrbicleList_Internal::Sequence_Prefix_Length(u"img0001.dpx", u"img0001.dpx"), WideString::npos);
    EXPECT_EQ(OrbicleList_Internal::Sequence_Prefix_Length(u"img", u"img0001.dpx"), WideString::npos);
    EXPECT_EQ(OrbicleList_Internal::Sequence_Prefix_Length(u"img0001.dpx", u"img"), 3u);
    EXPECT_EQ(OrbicleList_Internal::Sequence_Prefix_Length(u"a", u"b"), 0u);
}

// ---- Options ----

TEST(AnalysisList, LibraryOptionsAnswerTheirTexts) {
    AnalysisList list;
    EXPECT_EQ(list.Set_Option(u"Info_Version"), u"OrbicleLib - v26.10");
    EXPECT_EQ(list.Set_Option(u"Info_Capacities"), u"Option disactivated for this version, will come back soon!");
    // Only the exact spelling is answered here; other spellings go to the library configuration.
    EXPECT_NE(list.Set_Option(u"info_capacities"), u"Option disactivated for this version, will come back soon!");
    EXPECT_EQ(list.Set_Option(u""), u"");
    EXPECT_EQ(list.Set_Option(u"NoSuchOption_Anywhere", u"1"), u"Option not known");
    EXPECT_EQ(OrbicleList_Internal::Set_Library_Option(u"Info_Version", u""), u"OrbicleLib - v26.10");
}

TEST(AnalysisList, FileOptionsReachOpenFilesAndLaterOnes) {
    OrbicleList_Internal list(8);
    Temp_Folder folder;
    EXPECT_EQ(list.Set_Option(u"File_DvDif_Analysis", u"1"), u"");
    list.Open(W(folder.Add_File("first.bin")), 0);
    ASSERT_EQ(list.Get_File_Count(), 1u);
    EXPECT_TRUE(list.Get_Analysis(0)->Config.Get_File_DvDif_Analysis());

    for (const char* name : {"a.bin", "b.bin"})
        list.Open(W(folder.Add_File(name)), 0);
    list.Set_Option(u"File_DvDif_Analysis", u"0");
    for (std::uint64_t position = 0; position < 3; ++position)
        EXPECT_FALSE(list.Get_Analysis(position)->Config.Get_File_DvDif_Analysis()) << position;
    list.Set_Option(u"file_dvdif_analysis", u"1"); // reaches the three open files at once
    for (std::uint64_t position = 0; position < 3; ++position)
        EXPECT_TRUE(list.Get_Analysis(position)->Config.Get_File_DvDif_Analysis()) << position;

    // "Reset" forgets the stored options: files opened afterwards start from the defaults.
    EXPECT_EQ(list.Set_Option(u"Reset", u""), u"");
    list.Open(W(folder.Add_File("late.bin")), 0);
    EXPECT_FALSE(list.Get_Analysis(3)->Config.Get_File_DvDif_Analysis());
    EXPECT_TRUE(list.Get_Analysis(0)->Config.Get_File_DvDif_Analysis()); // open files keep what they were given
}

// ---- Seeking an analysis ("File_Seek") ----

namespace {

// Records the seek it is asked for and answers a given code.
class Seek_Recorder : public orbicle::File__Analyze {
public:
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override {
        Method = method;
        Value = value;
        Id = id;
        return Answer;
    }
    std::uint64_t Method = 0, Value = 0, Id = 0;
    std::int64_t Answer = 1;
};

} // namespace

TEST(AnalysisList, SeekOptionParsesFramesTimesPercentsAndBytes) {
    struct Case {
        const char16_t* Value;
        std::uint64_t Method;
        std::uint64_t Target;
        std::uint64_t Id;
    };
    const Case cases[] = {
        {u"Frame=100", 3, 100, orbicle::No_Value}, {u"00:01:30.5", 2, 90500000000ull, orbicle::No_Value},
        {u"50%", 1, 5000, orbicle::No_Value},      {u"12.5%", 1, 1250, orbicle::No_Value},
        {u"1234", 0, 1234, orbicle::No_Value},     {u"ID=3,Frame=10", 3, 10, 3},
    };
    for (const Case& c : cases) {
        orbicle::Orbicle_Internal analysis;
        auto* parser = new Seek_Recorder;
        analysis.Install_Parser(parser);
        EXPECT_EQ(analysis.Set_Option(u"File_Seek", c.Value), u"") << WideString(c.Value).Encode_Utf8();
        EXPECT_EQ(parser->Method, c.Method) << WideString(c.Value).Encode_Utf8();
        EXPECT_EQ(parser->Value, c.Target) << WideString(c.Value).Encode_Utf8();
        EXPECT_EQ(parser->Id, c.Id) << WideString(c.Value).Encode_Utf8();
    }

    orbicle::Orbicle_Internal analysis;
    auto* parser = new Seek_Recorder;
    analysis.Install_Parser(parser);
    parser->Answer = 2;
    EXPECT_EQ(analysis.Set_Option(u"File_Seek", u"Frame=100"), u"Invalid value");
    parser->Answer = -1;
    EXPECT_EQ(analysis.Set_Option(u"File_Seek", u"Frame=100"), u"Feature not supported");
}

// ---- Threaded list ----

TEST(AnalysisList, ThreadedListWorksTheQueueOffInTheBackground) {
    OrbicleList_Internal list(4);
    Temp_Folder folder;
    EXPECT_EQ(list.Set_Option(u"Thread", u"0"), u""); // any value makes the list threaded
    EXPECT_EQ(list.Open(W(folder.Add_File("a.bin")), 0), 0u);
    EXPECT_EQ(list.Open(W(folder.Add_File("b.bin")), 0), 0u);
    ASSERT_TRUE(Eventually([&] { return list.Get_Progress() == OrbicleList_Internal::Progress_Done; }));
    EXPECT_EQ(list.Get_File_Count(), 2u);
    list.Close(AnalysisList::All_Files);
    EXPECT_EQ(list.Get_File_Count(), 0u);

    // A worker that has finished is started again by the next Open.
    list.Open(W(folder.Path + "/a.bin"), 0);
    ASSERT_TRUE(Eventually([&] { return list.Get_File_Count() == 1 && list.Get_Progress() == 10000; }));
}

TEST(AnalysisList, ThreadedListDoesNotWaitForAnAnalysisThatNeverRuns) {
    // An empty name gives an analysis that starts no thread and reports no progress: the list goes on.
    OrbicleList_Internal list(4);
    Temp_Folder folder;
    list.Set_Option(u"Thread", u"1");
    list.Open(u"", 0);
    list.Open(W(folder.Add_File("after.bin")), 0);
    ASSERT_TRUE(Eventually([&] { return list.Get_Progress() == OrbicleList_Internal::Progress_Done; }));
    EXPECT_EQ(list.Get_File_Count(), 2u);
}

// ---- Two threads ----

// An event callback that asks the list, as the command's does: it runs with the analysis's own lock held.
struct List_Asking_Callback {
    OrbicleList_Internal* List = nullptr;
    std::atomic<std::uint64_t> Events{0};

    static void Receive(const unsigned char*, std::uint64_t, std::uint64_t handle) {
        auto* self = reinterpret_cast<List_Asking_Callback*>(handle);
        self->List->Get_File_Count();
        self->List->Get_Stream_Count(0, StreamKind::Video, AnalysisList::All_Streams);
        ++self->Events;
    }
    WideString Registration() const {
        return W("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)) +
                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    }
};

// One thread opens a DV file whose event callback asks the list; another asks the list for the file's streams and
// fields all the while (a progress display). The list's lock and the analysis's were once taken in both orders and
// this hung within a few frames; a hang is ended by the test's time limit (ctest's TIMEOUT). Also with the list's
// own thread, where the callback runs on the analysis's thread.
TEST(AnalysisList, CallbackAskingTheListWhileAnotherThreadAsksItDoesNotDeadlock) {
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        OrbicleList_Internal list(4);
        List_Asking_Callback callback;
        callback.List = &list;
        if (threaded) list.Set_Option(u"Thread", u"1");
        list.Set_Option(u"File_DvDif_Analysis", u"1");
        ASSERT_EQ(list.Set_Option(u"File_Event_CallBackFunction", callback.Registration()), u"");

        std::atomic<bool> opened{false};
        std::atomic<std::uint64_t> answers{0};
        std::thread asker([&] {
            while (!opened) {
                list.Get_Stream_Count(0, StreamKind::General, AnalysisList::All_Streams);
                list.Get_Stream_Count(0, StreamKind::Video, 0);
                list.Get_Field_By_Name(0, StreamKind::Video, 0, u"Format", InfoColumn::Value, InfoColumn::Name);
                list.Get_Source_Name(0);
                ++answers;
                std::this_thread::yield();
            }
        });
        // The asker asks before, during and after the analysis.
        while (answers == 0)
            std::this_thread::yield();
        const std::string fixture = std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv";
        list.Open(W(fixture), 0);
        while (list.Get_Progress() != OrbicleList_Internal::Progress_Done)
            std::this_thread::yield();
        const std::uint64_t before_end = answers;
        while (answers < before_end + 2)
            std::this_thread::yield();
        opened = true;
        asker.join();

        EXPECT_GT(callback.Events, 10u); // the file's start, and events of each of its 10 frames
        EXPECT_EQ(list.Get_Field_By_Name(0, StreamKind::Video, 0, u"Format", InfoColumn::Value, InfoColumn::Name),
                  u"DV");
        list.Close(AnalysisList::All_Files);
    }
}

// ---- Callbacks that call the list ----

// A callback that runs an action at the file-start event of each source, with the number of that start (1 for the
// first source announced).
struct File_Start_Callback {
    std::function<void(int start)> Action;
    std::atomic<int> Starts{0};

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        std::uint32_t code = 0;
        if (size >= sizeof code) std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_File_Start) return;
        auto* self = reinterpret_cast<File_Start_Callback*>(handle);
        self->Action(++self->Starts);
    }
    WideString Registration() const {
        return W("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)) +
                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    }
};

// Opens the two files on a list with the callback, threaded or not, and waits for the list's work to end. A list
// that hangs is ended by ctest's time limit.
void Open_Two_With_Callback(OrbicleList_Internal& list, bool threaded, const File_Start_Callback& callback,
                            const std::string& first, const std::string& second) {
    if (threaded) list.Set_Option(u"Thread", u"1");
    list.Set_Option(u"File_DvDif_Analysis", u"1");
    ASSERT_EQ(list.Set_Option(u"File_Event_CallBackFunction", callback.Registration()), u"");
    list.Open(W(first), 0);
    list.Open(W(second), 0);
    while (list.Get_Progress() != OrbicleList_Internal::Progress_Done)
        std::this_thread::yield();
}

// A callback closes files at a file start: the first file, the file of the analysis sending the event, or every file.
// The Close used to stop the list's worker and wait for it while the worker waited for the analysis whose callback
// was in Close (a hang in every threaded run); without "Thread" the analysis was deleted with the list's lock held.
// The positions leave the list at once, the names waiting are dropped, a closed running analysis stops, and the
// others go on.
TEST(AnalysisList, CallbackClosingFilesDoesNotWaitOnItself) {
    const std::string first = std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv";
    const std::string second = std::string(TRELVOX_FIXTURES) + "/ntsc-clean-10.dv";
    enum class Closed { First, Own, Every };
    struct Case {
        const char* Name;
        int At_Start; // 0: every start
        Closed Position;
        std::vector<std::string> Left; // the files in the list at the end
    };
    const std::vector<Case> cases = {
        {"first file at every start", 0, Closed::First, {}},
        {"first file at the second start", 2, Closed::First, {second}},
        {"own file at the second start", 2, Closed::Own, {first}},
        {"every file at the second start", 2, Closed::Every, {}},
    };
    for (const bool threaded : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (threaded ? ", threaded" : ", not threaded"));
            OrbicleList_Internal list(4);
            File_Start_Callback callback;
            callback.Action = [&](int start) {
                if (c.At_Start != 0 && start != c.At_Start) return;
                switch (c.Position) {
                case Closed::First:
                    list.Close(0);
                    break;
                case Closed::Own:
                    list.Close(list.Get_File_Count() - 1);
                    break; // the analysis sending is the last
                case Closed::Every:
                    list.Close(AnalysisList::All_Files);
                    break;
                }
            };
            Open_Two_With_Callback(list, threaded, callback, first, second);

            ASSERT_EQ(list.Get_File_Count(), c.Left.size());
            for (std::size_t position = 0; position < c.Left.size(); ++position) {
                EXPECT_EQ(list.Get_Source_Name(position), W(c.Left[position]));
                // A file that the callback left alone is analysed to its end.
                EXPECT_EQ(list.Get_Field_By_Name(position, StreamKind::Video, 0, u"FrameCount", InfoColumn::Value,
                                                 InfoColumn::Name),
                          u"10");
            }
            list.Close(AnalysisList::All_Files);
            EXPECT_EQ(list.Get_File_Count(), 0u);
        }
    }
}

// The other operations of the list from a callback, at the first file's start: the queries answer, a file option
// reaches the analyses, and an Open queues a name that is opened after the running analysis.
TEST(AnalysisList, CallbackMayQueryOpenAndSetOptions) {
    const std::string first = std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv";
    const std::string second = std::string(TRELVOX_FIXTURES) + "/ntsc-clean-10.dv";
    const std::string third = std::string(TRELVOX_FIXTURES) + "/ntsc-pcm-6.dv";
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        OrbicleList_Internal list(4);
        File_Start_Callback callback;
        std::uint64_t count_seen = 0;
        WideString name_seen;
        WideString answer;
        std::uint64_t opened_from_callback = ~std::uint64_t(0);
        callback.Action = [&](int start) {
            if (start != 1) return;
            count_seen = list.Get_File_Count();
            name_seen = list.Get_Source_Name(0);
            list.Get_Stream_Count(0, StreamKind::Video, AnalysisList::All_Streams);
            list.Get_Field_By_Name(0, StreamKind::General, 0, u"Format", InfoColumn::Value, InfoColumn::Name);
            answer = list.Set_Option(u"File_DvDif_Analysis", u"1");
            opened_from_callback = list.Open(W(third), 0);
        };
        Open_Two_With_Callback(list, threaded, callback, first, second);

        EXPECT_EQ(count_seen, 1u);
        EXPECT_EQ(name_seen, W(first));
        EXPECT_EQ(answer, u"");
        EXPECT_EQ(opened_from_callback, 0u); // queued: the running queue opens it
        ASSERT_EQ(list.Get_File_Count(), 3u);
        EXPECT_EQ(callback.Starts, 3);
        for (std::uint64_t position = 0; position < 3; ++position)
            EXPECT_EQ(
                list.Get_Field_By_Name(position, StreamKind::Video, 0, u"Format", InfoColumn::Value, InfoColumn::Name),
                u"DV");
        list.Close(AnalysisList::All_Files);
    }
}

// ---- Close from another thread ----

// A callback that runs an action at each DV frame event of the analysis that sends it.
struct Frame_Callback {
    std::function<void(int frame)> Action;
    std::atomic<int> Frames{0};

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        std::uint32_t code = 0;
        if (size >= sizeof code) std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_DvDif_Frame) return;
        auto* self = reinterpret_cast<Frame_Callback*>(handle);
        self->Action(++self->Frames);
    }
    WideString Registration() const {
        return W("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)) +
                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    }
};

// A list without "Thread" is opening a file on one thread when another closes every file. The Close freed the reader
// and the parser of the running analysis between two of its buffers (a use after free in the file reader, a double
// free at the end). The Close now asks the running analysis to stop, waits until the call that runs it has left it,
// and only then releases it. Here the Close comes at the first frame: the analysis's callback waits until the Close
// has taken the file out of the list, so the analysis goes on reading under a Close in progress in every run.
TEST(AnalysisList, CloseFromAnotherThreadWaitsForTheOpenThatRunsTheAnalysis) {
    const std::string fixture = std::string(TRELVOX_FIXTURES) + "/pal-damaged-25.dv";
    OrbicleList_Internal list(4);
    Frame_Callback callback;
    std::atomic<bool> running{false};
    callback.Action = [&](int frame) {
        if (frame != 1) return;
        running = true;
        while (list.Get_File_Count() != 0)
            std::this_thread::yield();
    };
    list.Set_Option(u"File_DvDif_Analysis", u"1");
    ASSERT_EQ(list.Set_Option(u"File_Event_CallBackFunction", callback.Registration()), u"");
    std::thread closer([&] {
        while (!running)
            std::this_thread::yield();
        list.Close(AnalysisList::All_Files);
    });
    list.Open(W(fixture), 0);
    closer.join();
    EXPECT_EQ(list.Get_File_Count(), 0u);
    EXPECT_LT(callback.Frames, 25); // the closed analysis stopped early

    // The list goes on: a file opened afterwards is analysed whole.
    list.Set_Option(u"File_Event_CallBackFunction", u"");
    ASSERT_EQ(list.Open(W(fixture), 0), 1u);
    EXPECT_EQ(list.Get_Field_By_Name(0, StreamKind::Video, 0, u"FrameCount", InfoColumn::Value, InfoColumn::Name),
              u"25");
}

// The shape of a program that closes from another thread all the while: the main thread opens files one after the
// other while a second thread closes every file again and again. Nothing of an analysis may be freed while the
// opening thread is inside it (the address sanitizer tree tells); every Open answers at most the one file it opened.
TEST(AnalysisList, ClosesFromAnotherThreadAllTheWhileFreeNothingInUse) {
    const std::string big = std::string(TRELVOX_FIXTURES) + "/pal-damaged-25.dv";
    const std::string small = std::string(TRELVOX_FIXTURES) + "/ntsc-clean-10.dv";
    AnalysisList list;
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> closes{0};
    std::thread closer([&] {
        while (!done) {
            list.Close();
            ++closes;
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 8; ++round) {
        EXPECT_LE(list.Open(W(big)), 1u);
        EXPECT_LE(list.Open(W(small)), 1u);
        list.Get_Field(0, StreamKind::Video, 0, u"Format");
    }
    done = true;
    closer.join();
    EXPECT_GT(closes, 0u);
    list.Close();
    EXPECT_EQ(list.Get_File_Count(), 0u);
}

// ---- Two lists whose callbacks call each other ----

// Two threaded lists open a DV file each; every frame event of one list's analysis sets a file option on the other
// list and reads a field of it. Each analysis thread held its analysis's lock while it sent its events, so the two
// callbacks waited for each other's analysis for ever (a hang in most runs). The callbacks meet at their first frame,
// so that both are inside a callback at once in every run; a hang is ended by ctest's time limit.
TEST(AnalysisList, CallbacksOfTwoThreadedListsMayCallEachOther) {
    const std::string fixture = std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv";
    OrbicleList_Internal lists[2] = {OrbicleList_Internal(4), OrbicleList_Internal(4)};
    Frame_Callback callbacks[2];
    std::atomic<int> met{0};
    for (int side = 0; side < 2; ++side) {
        callbacks[side].Action = [&, side](int frame) {
            if (frame == 1) {
                ++met;
                while (met < 2)
                    std::this_thread::yield();
            }
            OrbicleList_Internal& other = lists[1 - side];
            // The other analysis answers what it holds so far.
            EXPECT_EQ(other.Set_Option(u"File_ParseSpeed", u"0.5"), u"");
            other.Get_Field_By_Name(0, StreamKind::General, 0, u"Format", InfoColumn::Value, InfoColumn::Name);
        };
        lists[side].Set_Option(u"Thread", u"1");
        lists[side].Set_Option(u"File_DvDif_Analysis", u"1");
        ASSERT_EQ(lists[side].Set_Option(u"File_Event_CallBackFunction", callbacks[side].Registration()), u"");
    }
    lists[0].Open(W(fixture), 0);
    lists[1].Open(W(fixture), 0);
    for (OrbicleList_Internal& list : lists)
        while (list.Get_Progress() != OrbicleList_Internal::Progress_Done)
            std::this_thread::yield();

    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_EQ(callbacks[side].Frames, 10);
        EXPECT_EQ(
            lists[side].Get_Field_By_Name(0, StreamKind::Video, 0, u"FrameCount", InfoColumn::Value, InfoColumn::Name),
            u"10");
    }
}

// ---- Options that change the field definitions again and again ----

// "Language", "HideParameter" and "ShowParameter" with a new content at every set kept every table of field
// definitions they made while the process ran (a third of a megabyte each, and each set slower than the last). A
// table out of use now goes once no reader holds it: the number of tables alive stays bounded however many values are
// set, while another thread reads the fields of an analysis of another list all the while (the tables it reads are
// never freed under it).
TEST(AnalysisList, OptionsChangingTheDefinitionsKeepABoundedNumberOfTables) {
    const std::string dv = std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv";
    AnalysisList read;
    ASSERT_EQ(read.Open(W(dv)), 1u);
    const WideString width = read.Get_Field(0, StreamKind::Video, 0, u"Width");
    ASSERT_FALSE(width.empty());

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done) {
            if (read.Get_Field(0, StreamKind::Video, 0, u"Width") != width) ++wrong;
            read.Get_Field(0, StreamKind::Video, 0, u"Width", InfoColumn::Name_Translated);
            read.Get_Field(0, StreamKind::Video, 0, u"Width", InfoColumn::Flags);
            read.Get_Field(0, StreamKind::General, 0, u"Format", InfoColumn::Name_Translated);
        }
    });

    AnalysisList set;
    set.Set_Option(u"Language", u"Format;Format 0");
    const std::uint64_t first = orbicle::Global_Config::Get_Field_Definition_Table_Count();
    // Every kind in use and one more of each held by the reader at most.
    const std::uint64_t bound = first + orbicle::StreamKind_Count;
    std::uint64_t most = 0;
    for (int value = 1; value <= 400; ++value) {
        set.Set_Option(u"Language", W("Format;Format " + std::to_string(value)));
        const char16_t* field = value % 2 ? u"Video_Width" : u"Video_Height";
        set.Set_Option(value % 4 < 2 ? u"HideParameter" : u"ShowParameter", field);
        most = std::max(most, orbicle::Global_Config::Get_Field_Definition_Table_Count());
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(most, bound);
    EXPECT_EQ(read.Get_Field(0, StreamKind::General, 0, u"Format", InfoColumn::Name_Translated), u"Format 400");
    orbicle::Global_Config::Instance().Reset_To_Defaults(true);
}

// ---- Options of the library while another list is read ----

// Runs the threads that the test starts on one processor, as they inherit the processor set of the thread that
// starts them: a thread is then preempted wherever it is, also while it holds a reference into what the other one
// changes, which two threads on idle processors of their own rarely show. The test's own thread gets its set back.
class One_Processor {
public:
    One_Processor() {
        CPU_ZERO(&Saved);
        if (sched_getaffinity(0, sizeof Saved, &Saved) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &Saved)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            Pinned = sched_setaffinity(0, sizeof one, &one) == 0;
            break;
        }
    }
    ~One_Processor() {
        if (Pinned) sched_setaffinity(0, sizeof Saved, &Saved);
    }
    One_Processor(const One_Processor&) = delete;
    One_Processor& operator=(const One_Processor&) = delete;

private:
    cpu_set_t Saved;
    bool Pinned = false;
};

// One thread sets, through one list, the library options that rebuild process-wide tables ("Reset" above all, which
// cleared the field definitions, the codec, format and language tables in place) while other threads read the
// fields of a finished analysis of another list and open a file in a container. A reader holds references into those
// tables; they were freed under it (a use after free under the address sanitizer in every run on one processor). The
// readers must read the same values all the while.
TEST(AnalysisList, LibraryOptionsSetThroughOneListFreeNothingAnotherReads) {
    const std::string dv = std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv";
    const std::string mov = std::string(TRELVOX_FIXTURES) + "/dv-in-mov.mov";
    struct Option {
        const char16_t* Name;
        const char16_t* Value;
    };
    const std::vector<Option> options = {
        {u"Reset", u""},
        {u"Language", u"raw"},
        {u"HideParameter", u"Video_Width"},
        {u"Reset", u""},
        {u"ShowParameter", u"Video_Width"},
        {u"Info_Parameters", u""},
        {u"Reset", u""},
        {u"Info_Codecs", u""},
        {u"Complete", u"1"},
        {u"Inform", u"Summary"},
    };
    constexpr int Rounds = 40;
    constexpr int Most_Reads = 100000;
    constexpr int Most_Opens = 40;

    const One_Processor pinned;
    AnalysisList read;
    ASSERT_EQ(read.Open(W(dv)), 1u);
    const WideString format = read.Get_Field(0, StreamKind::Video, 0, u"Format");
    const WideString width = read.Get_Field(0, StreamKind::Video, 0, u"Width");
    const WideString width_unit = read.Get_Field(0, StreamKind::Video, 0, u"Width", InfoColumn::Unit);
    const WideString formats = read.Get_Field(0, StreamKind::General, 0, u"Video_Format_List");
    const WideString count = read.Get_Field(0, StreamKind::General, 0, u"VideoCount");
    ASSERT_EQ(format, u"DV");
    ASSERT_EQ(width_unit, u" pixel");

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread setter([&] {
        AnalysisList set;
        for (int round = 0; round < Rounds; ++round)
            for (const Option& option : options)
                set.Set_Option(option.Name, option.Value);
        done = true;
    });
    std::thread reader([&] {
        for (int index = 0; index < Most_Reads && !done; ++index) {
            if (read.Get_Field(0, StreamKind::Video, 0, u"Format") != format ||
                read.Get_Field(0, StreamKind::Video, 0, u"Width") != width ||
                read.Get_Field(0, StreamKind::Video, 0, u"Width", InfoColumn::Unit) != width_unit ||
                read.Get_Field(0, StreamKind::General, 0, u"Video_Format_List") != formats ||
                read.Get_Field(0, StreamKind::General, 0, u"VideoCount") != count)
                ++wrong;
            read.Get_Field(0, StreamKind::Video, 0, u"Width", InfoColumn::Name_Translated);
            read.Get_Field(0, StreamKind::Video, 0, u"Width", InfoColumn::Flags);
            read.Get_Stream_Count(0, StreamKind::Video, 0);
        }
    });
    std::thread opener([&] {
        for (int index = 0; index < Most_Opens && !done; ++index) {
            AnalysisList container;
            if (container.Open(W(mov)) != 1 || container.Get_Field(0, StreamKind::Video, 0, u"Format") != u"DV")
                ++wrong;
        }
    });
    setter.join();
    reader.join();
    opener.join();
    EXPECT_EQ(wrong, 0);
    orbicle::Global_Config::Instance().Reset_To_Defaults(true);
}

// ---- Seeks from another thread while an analysis sends events ----

// Counts every event of the analysis.
struct Counting_Callback {
    std::atomic<std::uint64_t> Events{0};
    static void Receive(const unsigned char*, std::uint64_t, std::uint64_t handle) {
        ++reinterpret_cast<Counting_Callback*>(handle)->Events;
    }
    WideString Registration() const {
        return W("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)) +
                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    }
};

// A list whose callback counts the events opens a source again and again on one thread while another thread sets
// "File_Seek" every millisecond. The seek sends events of its own (the go-to request, the references a package
// announces) from inside the parser, on the seeking thread; that thread let go of the analysis's lock for the callback,
// so the run went on, deleted the parser or a package's nested analysis the seek was in, and the seek came back into
// freed memory (the address sanitizer tree tells), or the run's Close of a nested analysis and the seek waited for each
// other for ever. The seeking thread now keeps the lock through its callbacks, and a seek asked while the run's own
// thread is inside a callback is made by the run between two buffers. Both modes of the list, one row per kind of
// source.
class SeekFromAnotherThread : public testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(SeekFromAnotherThread, NeverMeetsFreedObjectsAndEnds) {
    const auto [relative, threaded] = GetParam();
    const std::string source = std::string(TRELVOX_FIXTURES) + "/" + relative;
    OrbicleList_Internal list(4);
    Counting_Callback callback;
    if (threaded) list.Set_Option(u"Thread", u"1");
    list.Set_Option(u"File_DvDif_Analysis", u"1");
    ASSERT_EQ(list.Set_Option(u"File_Event_CallBackFunction", callback.Registration()), u"");
    std::atomic<bool> seeking{true};
    std::atomic<int> seeks{0};
    std::thread seeker([&] {
        for (int round = 0; round < 400; ++round) {
            list.Set_Option(u"File_Seek", W(std::to_string(round * 37 % 100) + "%"));
            ++seeks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        seeking = false;
    });
    // The source is opened again and again while the seeks go on, each time in place of the one before.
    do {
        list.Open(W(source), OrbicleList_Internal::Open_Replace_All);
        if (threaded) {
            ASSERT_TRUE(Eventually([&] { return list.Get_Progress() == OrbicleList_Internal::Progress_Done; }));
        }
    } while (seeking);
    seeker.join();
    EXPECT_EQ(seeks, 400);
    EXPECT_GT(callback.Events, 0u);
    // The analysis opened last ran to its end after the seeks stopped.
    list.Open(W(source), OrbicleList_Internal::Open_Replace_All);
    if (threaded) {
        ASSERT_TRUE(Eventually([&] { return list.Get_Progress() == OrbicleList_Internal::Progress_Done; }));
    }
    EXPECT_GE(list.Get_File_Count(), 1u);
    EXPECT_NE(list.Get_Field_By_Name(0, StreamKind::General, 0, u"Format", InfoColumn::Value, InfoColumn::Name), u"");
    list.Close(AnalysisList::All_Files);
    EXPECT_EQ(list.Get_File_Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sources, SeekFromAnotherThread,
                         testing::Combine(testing::Values("pal-damaged-25.dv", "ts-cbr.ts", "dv-in-matroska.mkv",
                                                          "hls-vod/master.m3u8", "hls-media"),
                                          testing::Bool()));

// ---- Close of a package whose references do not end ----

// Opens the name through a list on a thread of its own and, once ready() says the analysis is inside its references,
// closes the list from this thread. True when the Close and the Open returned; the bound only tells a hang (the
// process ends then: the analysis still uses the list).
bool Close_Returns_While_References_Run(const std::string& name, bool threaded,
                                        const std::function<bool(OrbicleList_Internal&)>& ready,
                                        const std::function<void()>& before_exit = {}) {
    OrbicleList_Internal list(4);
    if (threaded) list.Set_Option(u"Thread", u"1");
    std::atomic<bool> opened{false};
    std::thread opener([&] {
        list.Open(W(name), 0);
        opened = true;
    });
    const bool began = Eventually([&] { return ready(list); });
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        list.Close(AnalysisList::All_Files);
        closed = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(closed && opened) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!(closed && opened)) {
        std::fprintf(stderr, "Close of %s (threaded %d) has not returned after 30 s\n", name.c_str(), threaded);
        if (before_exit) before_exit();
        std::_Exit(1);
    }
    opener.join();
    closer.join();
    return began && list.Get_File_Count() == 0;
}

// A remote HLS master whose variants never answer: the Close asked the master's analysis to stop, but the analyses
// it opened for its variants asked only their own configuration, and waited on the server for ever (the list's
// destructor too). The stop request reaches every analysis a package opens for its references now. The loopback
// server answers the master and holds every request for a variant.
TEST(AnalysisList, CloseStopsTheVariantsOfARemoteMasterThatNeverAnswer) {
    Temp_Folder folder;
    std::ofstream(std::filesystem::path(folder.Path) / "master.m3u8")
        << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\nv0.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=200000\nv1.m3u8\n";
    // Ended by hand when a hang ends the process.
    std::optional<url_test::Url_Fixture_Server> serving(std::in_place, folder.Path);
    url_test::Url_Fixture_Server& server = *serving;
    ASSERT_TRUE(server.Ready());
    std::size_t asked = 0;
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        // Ready once the server holds a request for a variant that it had not been asked for before.
        EXPECT_TRUE(Close_Returns_While_References_Run(
            server.Base() + "/hold/master.m3u8", threaded,
            [&](OrbicleList_Internal&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const std::string requests = server.Requests();
                std::size_t count = 0;
                for (std::size_t at = requests.find("GET /hold/v"); at != std::string::npos;
                     at = requests.find("GET /hold/v", at + 1))
                    ++count;
                if (count <= asked) return false;
                asked = count;
                return true;
            },
            [&] { serving.reset(); }));
    }
}

// A local DASH manifest whose SegmentList names 200,000 byte ranges: the Close waited for the package to work every
// range off. The references helper's loops ask for the stop request too now.
TEST(AnalysisList, CloseStopsAPackageOfManyRanges) {
    Temp_Folder folder;
    std::filesystem::copy_file(std::string(TRELVOX_FIXTURES) + "/dash-single/manifest-stream0.mp4",
                               std::filesystem::path(folder.Path) / "media.mp4");
    std::string ranges;
    for (int i = 0; i < 200000; ++i) {
        const int first = 813 + i % 23000;
        ranges += "<SegmentURL mediaRange=\"" + std::to_string(first) + "-" + std::to_string(first + 99) + "\"/>";
    }
    const std::string manifest = (std::filesystem::path(folder.Path) / "manifest.mpd").string();
    std::ofstream(manifest) << "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
                               "mediaPresentationDuration=\"PT200000S\"><Period><AdaptationSet contentType=\"video\">"
                               "<Representation id=\"0\" bandwidth=\"1000\"><BaseURL>media.mp4</BaseURL>"
                               "<SegmentList timescale=\"1\" duration=\"1\"><Initialization range=\"0-812\"/>"
                            << ranges << "</SegmentList></Representation></AdaptationSet></Period></MPD>";
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        // The analysis is in the list once its run has begun.
        EXPECT_TRUE(Close_Returns_While_References_Run(
            manifest, threaded, [](OrbicleList_Internal& list) { return list.Get_File_Count() == 1; }));
    }
}

} // namespace analysislist_test
