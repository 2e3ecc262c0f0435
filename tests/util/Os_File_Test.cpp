/*
 * Checks file access and directory listing on real files, inside a temporary folder that each test
 * object makes for itself and removes at the end. Paths are handled as plain strings, widened for
 * the calls, and listed names are narrowed again, made relative to the folder and sorted before
 * they are compared. File contents are read back by a separate helper, so a wrong write cannot be
 * hidden by a matching wrong read. Some tests change state of the whole process, namely the time
 * zone, the working directory or the file mode mask, and put it back, so they must not run beside
 * others in threads of one process.
 */
#include "Os_Directory.h"
#include "Os_File.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace os_file_test {

using vosk::Os_Directory;
using vosk::Os_File;
using vosk::WideString;
using vosk::WideStringList;

namespace {

// Turns each char into one unit without decoding, which is right for ASCII names only.
WideString Widen(const std::string& ascii) {
    return WideString(ascii.begin(), ascii.end());
}

std::string Narrow(const WideString& ascii) {
    return std::string(ascii.begin(), ascii.end());
}

// A folder of its own under the system's temporary folder, removed with everything in it.
class Temp_Folder {
public:
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // writable buffer. If it fails, Path stays empty, and the fixtures test for that before they
    // write anything.
    Temp_Folder() {
        const char* base = std::getenv("TMPDIR");
        std::string model = std::string(base && *base ? base : "/tmp") + "/vosk-os-XXXXXX";
        if (char* made = ::mkdtemp(model.data())) Path = made;
    }
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    // remove_all deletes symbolic links themselves and does not go through them, so links to the
    // parent or to another folder do no harm here.
    ~Temp_Folder() {
        std::error_code ignored;
        if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
    }
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    std::string Path;
};

// Creates the file or empties an existing one. The temporary stream is closed at the end of the
// statement, so the content is in the file when the function returns.
void Write_File(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string Read_File(const std::string& path) {
    return trelvox_test::Read_File_Bytes(path);
}

// The listed names relative to the base folder, sorted.
std::vector<std::string> Relative_Sorted(const WideStringList& names, const std::string& base) {
    std::vector<std::string> result;
    for (const WideString& name : names) {
        std::string text = Narrow(name);
        // A name outside the base folder is marked with "!" instead of being dropped, so it makes
        // the comparison fail and shows in the message. With base "/tmp/x", "/tmp/x/sub/b.txt"
        // becomes "sub/b.txt".
        result.push_back(text.rfind(base + "/", 0) == 0 ? text.substr(base.size() + 1) : "!" + text);
    }
    // Directory entries come in no fixed order, so both sides of a comparison have to be sorted.
    std::sort(result.begin(), result.end());
    return result;
}

// Gives each test a fresh file of ten digits, in which the byte at position n is the digit n. A
// read can thus be checked for its place as well as its length.
class Os_File_Test : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so nothing is written to a
        // path without a folder.
        ASSERT_FALSE(Folder.Path.empty());
        Name = Folder / "ten.bin";
        Write_File(Name, "0123456789");
    }
    Temp_Folder Folder;
    std::string Name;
};

} // namespace

TEST_F(Os_File_Test, ReadAtEndReturnsZeroAndKeepsPosition) {
    Os_File file;
    ASSERT_TRUE(file.Open(Widen(Name), Os_File::Access_Read));
    EXPECT_EQ(file.Get_Position(), 0u);
    uint8_t buffer[100];
    EXPECT_EQ(file.Read_Bytes(buffer, 4), 4u);
    EXPECT_EQ(file.Get_Position(), 4u);
    // 100 bytes are asked for at position 4 of 10, so 6 arrive. The position moves by what was
    // read, not by what was asked for.
    EXPECT_EQ(file.Read_Bytes(buffer, 100), 6u); // the tail only
    EXPECT_EQ(std::string(buffer, buffer + 6), "456789");
    EXPECT_EQ(file.Get_Position(), 10u);
    EXPECT_EQ(file.Read_Bytes(buffer, 100), 0u);
    EXPECT_EQ(file.Get_Position(), 10u);
    EXPECT_EQ(file.Get_Size(), 10u);
}

TEST_F(Os_File_Test, SeekSetsTheNewPosition) {
    struct Case {
        int64_t Offset;
        uint32_t Base;
        bool Done;
        uint64_t Position; // after the seek, whether it was done or not
    };
    // The cases build on each other, starting at position 0: 3, then 3 + 2 = 5, then 10 - 1 = 9,
    // then 10 + 5 = 15, which is past the end and allowed. The last three are refused and leave 15
    // standing: a place before the start, a base that does not exist, and 15 - 16 = -1. Changing
    // the order changes the expected positions.
    const Case cases[] = {
        {3, Os_File::Seek_Begin, true, 3},       {2, Os_File::Seek_Current, true, 5},  {-1, Os_File::Seek_End, true, 9},
        {5, Os_File::Seek_End, true, 15},        {-1, Os_File::Seek_Begin, false, 15}, {0, 7, false, 15},
        {-16, Os_File::Seek_Current, false, 15},
    };
    // A file opened for reading keeps its position itself; one opened for writing too has the system's.
    for (const uint32_t mode : {Os_File::Access_Read, Os_File::Access_Read_Write}) {
        Os_File file(Widen(Name), mode);
        ASSERT_TRUE(file.Is_Open());
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " offset " << c.Offset << " base " << c.Base);
            EXPECT_EQ(file.Seek(c.Offset, c.Base), c.Done);
            EXPECT_EQ(file.Get_Position(), c.Position);
        }
        // Without a base the offset counts from the start. Two bytes remain after position 8, so a
        // read of 4 gives 2.
        file.Seek(8);
        uint8_t buffer[4];
        EXPECT_EQ(file.Read_Bytes(buffer, 4), 2u);
        EXPECT_EQ(buffer[0], '8');
        EXPECT_EQ(file.Get_Position(), 10u);
        // From position 10 back by 7 is 3, where the digits "34" begin. Reading must follow a seek
        // made after the end was reached.
        EXPECT_TRUE(file.Seek(-7, Os_File::Seek_Current));
        EXPECT_EQ(file.Read_Bytes(buffer, 2), 2u);
        EXPECT_EQ(std::string(buffer, buffer + 2), "34");
    }
}

TEST_F(Os_File_Test, ReadsFindWhatWasWrittenAfterTheOpening) {
    Os_File file(Widen(Name), Os_File::Access_Read);
    ASSERT_TRUE(file.Is_Open());
    // The file is emptied and written again under the same name, not replaced by another, so the
    // open handle sees the new 16 bytes.
    Write_File(Name, "0123456789abcdef");
    // Beyond the size measured at the opening, and then at the end of what was read.
    EXPECT_TRUE(file.Seek(12));
    uint8_t buffer[8];
    // From 12 to the new end at 16 there are 4 bytes. A reader that trusted the size of 10 found
    // at the opening would give none.
    EXPECT_EQ(file.Read_Bytes(buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, buffer + 4), "cdef");
    EXPECT_TRUE(file.Seek(8));
    EXPECT_EQ(file.Read_Bytes(buffer, 8), 8u);
    EXPECT_EQ(std::string(buffer, buffer + 8), "89abcdef");
    EXPECT_EQ(file.Get_Position(), 16u);
}

TEST_F(Os_File_Test, AppendModeKeepsTheSizeAndCachesNoPosition) {
    Os_File file;
    ASSERT_TRUE(file.Open(Widen(Name), Os_File::Access_Append));
    EXPECT_EQ(file.Get_Size(), 10u);
    // The seek does not matter: every write goes to the end.
    file.Seek(0);
    EXPECT_EQ(file.Write_Bytes("abc", 3), 3u);
    // The position comes from the end of the appended data, 10 + 3, although the seek before it
    // went to 0.
    EXPECT_EQ(file.Get_Position(), 13u);
    EXPECT_EQ(file.Get_Size(), 13u);
    file.Close();
    EXPECT_EQ(Read_File(Name), "0123456789abc");
}

TEST_F(Os_File_Test, WriteModesCreateMissingFilesAndNeverTruncate) {
    for (uint32_t mode : {Os_File::Access_Write, Os_File::Access_Read_Write}) {
        SCOPED_TRACE(mode);
        // Restores the ten digits, since the round before has overwritten the first two.
        Write_File(Name, "0123456789");
        Os_File file;
        ASSERT_TRUE(file.Open(Widen(Name), mode));
        EXPECT_EQ(file.Get_Position(), 0u);
        EXPECT_EQ(file.Write_Bytes("ab", 2), 2u);
        EXPECT_EQ(file.Get_Position(), 2u);
        // Two bytes written at the start replace two others, so the size stays 10. Opening with
        // truncation would give 2.
        EXPECT_EQ(file.Get_Size(), 10u);
        uint8_t buffer[4];
        // Reading needs the read-write mode; a file opened for writing only gives 0 bytes. Neither
        // result changes the content checked below.
        EXPECT_EQ(file.Read_Bytes(buffer, 4), mode == Os_File::Access_Read_Write ? 4u : 0u);
        file.Close();
        EXPECT_EQ(Read_File(Name), "ab23456789");

        // The mode is part of the name, so the second round also meets a file that does not exist
        // yet.
        std::string created = Folder / ("new" + std::to_string(mode));
        ASSERT_TRUE(file.Open(Widen(created), mode));
        EXPECT_EQ(file.Get_Size(), 0u);
        EXPECT_TRUE(Os_File::Test_Exists(Widen(created)));
    }
    Os_File reader;
    // An object that has never opened a file takes no bytes, just like one opened for reading
    // below.
    EXPECT_EQ(reader.Write_Bytes("x", 1), 0u);
    ASSERT_TRUE(reader.Open(Widen(Name), Os_File::Access_Read));
    EXPECT_EQ(reader.Write_Bytes("x", 1), 0u);
    EXPECT_EQ(reader.Get_Position(), 0u); // asked again after the failed write
    EXPECT_EQ(Read_File(Name), "ab23456789");
}

TEST_F(Os_File_Test, FailedOpenHoldsNoFile) {
    // Three ways to fail: no such file, a directory in place of a file, and a parent folder that
    // is missing.
    const std::string refused[] = {Folder / "missing", Folder.Path, Folder / "sub/missing"};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        Os_File file;
        EXPECT_FALSE(file.Open(Widen(name), Os_File::Access_Read));
        EXPECT_FALSE(file.Is_Open());
        uint8_t buffer[4];
        EXPECT_EQ(file.Read_Bytes(buffer, 4), 0u);
        EXPECT_EQ(file.Write_Bytes("ab", 2), 0u);
        EXPECT_FALSE(file.Seek(0));
        // Without a file the position is the special value No_Value, because 0 would be a valid
        // position. The size, in contrast, is reported as 0.
        EXPECT_EQ(file.Get_Position(), Os_File::No_Value);
        EXPECT_EQ(file.Get_Size(), 0u);
        EXPECT_EQ(file.Get_Modified_Time_Utc(), u"");
        EXPECT_EQ(file.Get_Created_Time_Local(), u"");
        EXPECT_FALSE(file.Close());
    }
    Os_File file;
    EXPECT_FALSE(file.Open(Widen(Folder.Path), Os_File::Access_Write)); // a directory
    // The file exists, so only the unknown mode can be the reason for the refusal.
    EXPECT_FALSE(file.Open(Widen(Name), 4));                            // no such mode
    // An open file is closed by the next open, also a failed one.
    ASSERT_TRUE(file.Open(Widen(Name), Os_File::Access_Read));
    // The earlier file must not stay open after the failed attempt; otherwise later reads would
    // quietly come from the wrong file.
    EXPECT_FALSE(file.Open(Widen(Folder / "missing"), Os_File::Access_Read));
    EXPECT_FALSE(file.Is_Open());
}

TEST_F(Os_File_Test, NamesThatCannotBeWrittenExactlyAreRefused) {
    // "ten.bin" followed by a zero unit and more must not open "ten.bin".
    WideString with_zero = Widen(Name);
    // System calls take names that end at the first zero. Passed on unchecked, this name would be
    // cut to the existing "ten.bin" and the opening would succeed.
    with_zero.push_back(u'\0');
    with_zero += u"x";
    Os_File file;
    EXPECT_FALSE(file.Open(with_zero, Os_File::Access_Read));
    EXPECT_FALSE(Os_File::Test_Exists(with_zero));
    EXPECT_FALSE(file.Open(WideString(), Os_File::Access_Write));
}

TEST_F(Os_File_Test, TestExistsIsTrueForFilesOnly) {
    Write_File(Folder / "star*name", "");
    EXPECT_TRUE(Os_File::Test_Exists(Widen(Name)));
    EXPECT_TRUE(Os_File::Test_Exists(Widen(Folder / "star*name"))); // "*" is an ordinary character of names
    // "star*" would match "star*name" if it were taken as a pattern. The answer is false because
    // the name is looked up literally.
    EXPECT_FALSE(Os_File::Test_Exists(Widen(Folder / "star*")));
    EXPECT_FALSE(Os_File::Test_Exists(Widen(Folder.Path)));
    EXPECT_FALSE(Os_File::Test_Exists(Widen(Folder / "missing")));
    EXPECT_TRUE(Os_Directory::Test_Exists(Widen(Folder.Path)));
    EXPECT_FALSE(Os_Directory::Test_Exists(Widen(Name)));
    EXPECT_FALSE(Os_Directory::Test_Exists(Widen(Folder / "missing")));

    // A missing file reports size 0, the same as an empty one, so a caller who needs to tell them
    // apart has to test for existence.
    EXPECT_EQ(Os_File::Get_Size_Of_Named(Widen(Name)), 10u);
    EXPECT_EQ(Os_File::Get_Size_Of_Named(Widen(Folder / "missing")), 0u);
}

TEST_F(Os_File_Test, CopyFileNeverOverwritesUnaskedNorCopiesOntoItself) {
    const WideString source = Widen(Name), target = Widen(Folder / "copy.bin");
    ::chmod(Name.c_str(), 0640);
    EXPECT_TRUE(Os_File::Copy_File(source, target, false));
    EXPECT_EQ(Read_File(Folder / "copy.bin"), "0123456789");
    struct stat status;
    ASSERT_EQ(::stat((Folder / "copy.bin").c_str(), &status), 0);
    // umask can be read only by setting it, so it is set to 0 for a moment and put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // The copy gets the permissions of its source, less those the mask takes away: with a mask of
    // 022, 0640 stays 0640, and with 077 it becomes 0600.
    EXPECT_EQ(status.st_mode & 0777, 0640u & ~mask);

    // Different and shorter content shows whether the refused copy left the target alone, and
    // whether the allowed one replaced all of it.
    Write_File(Folder / "copy.bin", "old");
    EXPECT_FALSE(Os_File::Copy_File(source, target, false));
    EXPECT_EQ(Read_File(Folder / "copy.bin"), "old");
    EXPECT_TRUE(Os_File::Copy_File(source, target, true));
    EXPECT_EQ(Read_File(Folder / "copy.bin"), "0123456789");

    // The same file under another name: truncating the target would destroy the source.
    ASSERT_EQ(::symlink(Name.c_str(), (Folder / "alias").c_str()), 0);
    // Both calls permit overwriting, so the refusal must come from finding that the two names lead
    // to one file. Comparing the names would catch only the first call, not the link.
    EXPECT_FALSE(Os_File::Copy_File(source, source, true));
    EXPECT_FALSE(Os_File::Copy_File(source, Widen(Folder / "alias"), true));
    EXPECT_EQ(Read_File(Name), "0123456789");

    // When the source cannot be read, the target must not be created either, not even as an empty
    // file.
    EXPECT_FALSE(Os_File::Copy_File(Widen(Folder / "missing"), Widen(Folder / "never"), true));
    EXPECT_FALSE(Os_File::Copy_File(Widen(Folder.Path), Widen(Folder / "never"), true));
    EXPECT_FALSE(Os_File::Test_Exists(Widen(Folder / "never")));
}

TEST_F(Os_File_Test, ModifiedTimeIsWrittenInUtcWithMilliseconds) {
    // 2001-02-03 04:05:06.789 UTC
    struct timespec times[2] = {{981173106, 789000000}, {981173106, 789000000}};
    // The first entry of the array is the access time and the second the modification time.
    // 789000000 nanoseconds are the .789 of the expected text.
    ASSERT_EQ(::utimensat(AT_FDCWD, Name.c_str(), times, 0), 0);
    Os_File file(Widen(Name), Os_File::Access_Read);
    EXPECT_EQ(file.Get_Modified_Time_Utc(), u"UTC 2001-02-03 04:05:06.789");
    WideString created = file.Get_Created_Time_Utc(); // only where the file system records it
    EXPECT_TRUE(created.empty() || created.rfind(u"UTC ", 0) == 0);
}

TEST(Os_File_Time, LocalTimeUsesTheOffsetInForceAtThatTime) {
    // The text is copied because setenv may invalidate the pointer returned by getenv. Later the
    // pointer is only compared with null, to tell an unset variable from one that was set.
    const char* saved = std::getenv("TZ");
    std::string saved_value = saved ? saved : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    // Converts Unix seconds to file time, which counts steps of 100 nanoseconds from 1601.
    // 11644473600 seconds lie between 1601 and 1970, one second has 10000000 steps, and 5000000
    // steps are half a second.
    auto file_time = [](int64_t seconds_since_1970) {
        return static_cast<uint64_t>(seconds_since_1970 + 11644473600) * 10000000 + 5000000; // .500
    };
    // Both moments are 12:00 UTC. The zone rule puts CET one hour ahead of UTC, and two hours
    // ahead from the last Sunday of March to the last Sunday of October. Using today's offset for
    // both would get one of them wrong, whatever the season of the run.
    EXPECT_EQ(vosk::Format_File_Time_Local(file_time(1609502400)), u"2021-01-01 13:00:00.500"); // winter, +1
    EXPECT_EQ(vosk::Format_File_Time_Local(file_time(1625140800)), u"2021-07-01 14:00:00.500"); // summer, +2
    if (saved)
        ::setenv("TZ", saved_value.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

namespace {

// Builds a small tree with plain and hidden entries at the top and files down to the third level,
// so that each listing option changes the result.
class Os_Directory_Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Folder.Path.empty());
        // The order matters: mkdir makes no missing parents, so "sub" has to come before
        // "sub/deeper".
        for (const char* folder : {"sub", "sub/deeper", ".hidden"})
            ASSERT_EQ(::mkdir((Folder / folder).c_str(), 0755), 0);
        for (const char* file : {"a.txt", ".profile", "sub/b.txt", "sub/deeper/c.txt", ".hidden/d.txt"})
            Write_File(Folder / file, "x");
    }
    // A pattern may stand at the end of the path, but the names are still made relative to the
    // temporary folder and not to the path that was given.
    std::vector<std::string> List(const std::string& path, uint32_t options) {
        return Relative_Sorted(Os_Directory::List_File_Names(Widen(path), options), Folder.Path);
    }
    Temp_Folder Folder;
};

} // namespace

TEST_F(Os_Directory_Test, OptionsChooseFilesDirectoriesHiddenAndDepth) {
    constexpr uint32_t F = Os_Directory::List_Files, D = Os_Directory::List_Directories, H = Os_Directory::List_Hidden,
                       R = Os_Directory::List_Recursive;
    struct Case {
        uint32_t Options;
        std::vector<std::string> Names;
    };
    // Recursion enters a hidden folder only when hidden entries are asked for: ".hidden/d.txt" is
    // missing from files with recursion and appears once the hidden option is added. Folders are
    // entered even when they are not listed themselves. Recursion alone chooses neither files nor
    // directories, so it lists nothing.
    const Case cases[] = {
        {F, {"a.txt"}},
        {D, {"sub"}},
        {F | H, {".profile", "a.txt"}},
        {D | H, {".hidden", "sub"}},
        {F | R, {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}},
        {D | R, {"sub", "sub/deeper"}},
        {F | D | R, {"a.txt", "sub", "sub/b.txt", "sub/deeper", "sub/deeper/c.txt"}},
        {F | H | R, {".hidden/d.txt", ".profile", "a.txt", "sub/b.txt", "sub/deeper/c.txt"}},
        {F | D | H | R,
         {".hidden", ".hidden/d.txt", ".profile", "a.txt", "sub", "sub/b.txt", "sub/deeper", "sub/deeper/c.txt"}},
        {R, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        EXPECT_EQ(List(Folder.Path, c.Options), c.Names);
        // A slash at the end must not be doubled in the names: "base//a.txt" would come out here
        // as "/a.txt" and fail.
        EXPECT_EQ(List(Folder.Path + "/", c.Options), c.Names);
    }
}

TEST_F(Os_Directory_Test, RecursiveListingIsDepthFirst) {
    WideStringList names = Os_Directory::List_File_Names(
        Widen(Folder.Path), Os_Directory::List_Files | Os_Directory::List_Directories | Os_Directory::List_Recursive);
    // Gives the index of a name in the unsorted result, or the size of the list when the name is
    // missing. The size check below, together with the comparisons, catches a name that is not
    // there.
    auto where = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), Widen(Folder / name)) - names.begin();
    };
    ASSERT_EQ(names.size(), 5u);
    EXPECT_LT(where("sub"), where("sub/b.txt"));
    EXPECT_LT(where("sub"), where("sub/deeper"));
    // "c.txt" is the only entry of "sub/deeper", so depth-first order puts it directly behind its
    // folder. A listing level by level could place "sub/b.txt" between them.
    EXPECT_EQ(where("sub/deeper") + 1, where("sub/deeper/c.txt"));
}

TEST_F(Os_Directory_Test, MissingPathListsNothing) {
    const uint32_t all = 0x17;
    EXPECT_TRUE(List(Folder / "missing", all).empty());
    EXPECT_TRUE(List(Folder / "missing/*", all).empty());
    // "a.txt" exists but is a file, so with a slash behind it the path names no folder.
    EXPECT_TRUE(List(Folder / "a.txt/", all).empty());
    EXPECT_TRUE(Os_Directory::List_File_Names(WideString(), all).empty());
}

TEST_F(Os_Directory_Test, PatternTakesMatchingNamesOnly) {
    Write_File(Folder / "b.dv", "x");
    Write_File(Folder / "x[1].dv", "x");
    using V = std::vector<std::string>;
    EXPECT_EQ(List(Folder / "*.txt", Os_Directory::List_Files), V{"a.txt"});
    // "?" stands for exactly one character: "a.txt" and "b.dv" fit, while "x[1].dv" has four
    // characters before the dot.
    EXPECT_EQ(List(Folder / "?.*", Os_Directory::List_Files), (V{"a.txt", "b.dv"}));
    EXPECT_EQ(List(Folder / "*.dv", Os_Directory::List_Files), (V{"b.dv", "x[1].dv"}));
    // Taken as a set, "[1]" would match the name "x1.dv" and not the file that is really there.
    EXPECT_EQ(List(Folder / "x[1].dv", Os_Directory::List_Files), V{"x[1].dv"}); // brackets are plain
    EXPECT_EQ(List(Folder / "a.txt", Os_Directory::List_Files), V{"a.txt"});
    // A matching directory is listed whole; the pattern holds at the top only.
    EXPECT_EQ(List(Folder / "s*", Os_Directory::List_Files | Os_Directory::List_Recursive),
              (V{"sub/b.txt", "sub/deeper/c.txt"}));

    // Without a directory part, the pattern is taken in the current folder and gives absolute names.
    char* current = ::getcwd(nullptr, 0);
    // getcwd with a null buffer allocates the text itself, so it has to be freed. The old folder
    // is needed for the way back, hence the fatal check before anything is changed.
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(::chdir(Folder.Path.c_str()), 0);
    // The folder is asked for again after the change because getcwd returns the resolved path. If
    // the temporary folder is reached through a link, that differs from Folder.Path, and the
    // absolute names would not match it.
    char* real = ::getcwd(nullptr, 0);
    std::string real_folder = real ? real : "";
    std::free(real);
    WideStringList names = Os_Directory::List_File_Names(u"*.txt", Os_Directory::List_Files);
    // The working directory belongs to the whole process, so it is restored before the result is
    // checked.
    EXPECT_EQ(::chdir(current), 0);
    std::free(current);
    EXPECT_EQ(Relative_Sorted(names, real_folder), V{"a.txt"});
}

TEST_F(Os_Directory_Test, ListingNeverFollowsASymbolicLinkLoop) {
    // Followed without care, "up" would lead from "sub" back to its parent and "self" from
    // "deeper" into itself, both without end. The other two links point to a file and to nothing.
    ASSERT_EQ(::symlink("..", (Folder / "sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(".", (Folder / "sub/deeper/self").c_str()), 0);
    ASSERT_EQ(::symlink("../a.txt", (Folder / "sub/to-file").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (Folder / "sub/dangling").c_str()), 0);
    EXPECT_EQ(
        List(Folder.Path, 0x17),
        (std::vector<std::string>{".hidden", ".hidden/d.txt", ".profile", "a.txt", "sub", "sub/b.txt", "sub/dangling",
                                  "sub/deeper", "sub/deeper/c.txt", "sub/deeper/self", "sub/to-file", "sub/up"}));
    // Linked directories are listed as directories, linked files as files.
    EXPECT_EQ(List(Folder / "sub", Os_Directory::List_Directories), (std::vector<std::string>{"sub/deeper", "sub/up"}));
}

TEST_F(Os_Directory_Test, FollowingLinksReadsLinkedFoldersOnceAndTellsTheOthers) {
    // A second temporary folder outside the listed tree, so that the link "nas" leads to files
    // that cannot be reached in any other way.
    Temp_Folder outside;
    ASSERT_FALSE(outside.Path.empty());
    Write_File(outside / "e.txt", "x");
    ASSERT_EQ(::symlink(outside.Path.c_str(), (Folder / "nas").c_str()), 0);
    ASSERT_EQ(::symlink("..", (Folder / "sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(".", (Folder / "sub/deeper/self").c_str()), 0);
    // "twin" gives "sub" a second name without forming a loop, so looking only at the folders
    // above the current one would not notice the repetition.
    ASSERT_EQ(::symlink("sub", (Folder / "twin").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (Folder / "dangling").c_str()), 0);
    const uint32_t options = Os_Directory::List_Files | Os_Directory::List_Recursive | Os_Directory::List_Follow_Links;
    WideStringList unreadable;
    WideStringList not_followed;
    // Files found through a link carry the path of the link, so "nas/e.txt" is expected and not
    // the path in the other folder. A file under "sub" appears once, even though "twin" leads to
    // it too.
    const WideStringList names = Os_Directory::List_File_Names(Widen(Folder.Path), options, &unreadable, &not_followed);
    // A linked folder is read like any other; a link is listed as a file when it names none.
    EXPECT_EQ(Relative_Sorted(names, Folder.Path),
              (std::vector<std::string>{"a.txt", "dangling", "nas/e.txt", "sub/b.txt", "sub/deeper/c.txt"}));
    // Links back to a folder being listed, and a second name of a folder listed already, are not read again.
    EXPECT_EQ(Relative_Sorted(not_followed, Folder.Path),
              (std::vector<std::string>{"sub/deeper/self", "sub/up", "twin"}));
    EXPECT_TRUE(unreadable.empty());
    // A link to the folder that holds the one listed leads back into it too.
    ASSERT_EQ(::symlink("../..", (Folder / "sub/deeper/above").c_str()), 0);
    // Emptied so that the links reported by the first listing cannot mix with those of the next.
    not_followed.clear();
    // The listing starts at "sub" this time, and "above" leads from "sub/deeper" two levels up to
    // the folder holding it. Reading it would bring in "a.txt" and then "sub" again; instead the
    // link is only reported. The list for unreadable folders may be null.
    EXPECT_EQ(Relative_Sorted(Os_Directory::List_File_Names(Widen(Folder / "sub"), options, nullptr, &not_followed),
                              Folder.Path),
              (std::vector<std::string>{"sub/b.txt", "sub/deeper/c.txt"}));
    EXPECT_EQ(Relative_Sorted(not_followed, Folder.Path),
              (std::vector<std::string>{"sub/deeper/above", "sub/deeper/self", "sub/up"}));
    // unlink removes the link itself and leaves the folder it points to.
    ASSERT_EQ(::unlink((Folder / "sub/deeper/above").c_str()), 0);
    // Without the option nothing changes: links are not descended into and not told.
    EXPECT_EQ(List(Folder.Path, Os_Directory::List_Files | Os_Directory::List_Recursive),
              (std::vector<std::string>{"a.txt", "dangling", "sub/b.txt", "sub/deeper/c.txt"}));
}

} // namespace os_file_test
