// DVD-Video information files: a title set alone and with its video object, the video manager, attribute records,
// stream identifiers, playback times, chapters, short chains and delays, the sector map, the names of the video
// object, files it may not open, and damaged or unsized input.
#include "refs/Refs_Test_Support.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Report_Composition.h"
#include "parsers/package/dvdv/File_Dvdv.h"
#include "support/Ifo_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace dvdv_test {

using namespace refs_test;
using namespace trelvox_test;
using orbicle::StreamKind;

namespace {

// Checks the DVD-Video parser on information files built in memory: a test adjusts an Ifo_File,
// mostly the one from Title_Set, and Build turns it into bytes. Those bytes then take one of two
// ways. Where neighbouring files or the merged report matter, Write_Ifo stores them in a scratch
// folder and Analyse runs the whole analysis; where the parser alone is enough, Parsed feeds them
// to it from memory under a name that needs no file behind it. Expected durations, chapters and
// delays all follow from the cell lengths given to Chain.
void Write_Ifo(const std::string& path, const Ifo_Bytes& bytes) {
    Write_File(path, std::string(bytes.begin(), bytes.end()));
}

// Splits a count into clock fields: 3661 gives 1 hour, 3661 / 60 % 60 = 1 minute and 1 second. The
// other fields of the time keep their defaults.
Ifo_Time Seconds(std::uint32_t seconds) {
    Ifo_Time time;
    time.Hours = seconds / 3600;
    time.Minutes = seconds / 60 % 60;
    time.Seconds = seconds % 60;
    return time;
}

// A chain of one program per cell, each cell of the given seconds, its first cell starting at first_sector.
Ifo_Chain Chain(const std::vector<std::uint32_t>& cells, std::uint32_t first_sector = 0) {
    Ifo_Chain chain;
    std::uint32_t total = 0;
    // Drops any program a default chain comes with, so the list ends up with exactly one per cell.
    chain.Programs.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A program is stored as the number of its first cell, counted from 1, in a single byte;
        // more than 255 cells would wrap.
        chain.Programs.push_back(static_cast<std::uint8_t>(i + 1));
        // Each cell takes ten sectors, both ends included: with first_sector 1000 the second cell
        // covers 1010 to 1019. Chains of one file are given starts far enough apart for their
        // cells not to overlap.
        chain.Cells.push_back({Seconds(cells[i]), first_sector + static_cast<std::uint32_t>(i) * 10,
                               first_sector + static_cast<std::uint32_t>(i) * 10 + 9});
        total += cells[i];
    }
    // The chain's own time is kept equal to the sum of its cells; a test that needs them to differ
    // overwrites it afterwards.
    chain.Time = Seconds(total);
    return chain;
}

// The information file's parser fed the whole file by hand; finishing runs only when asked.
struct Parsed {
    // Config and Trace stand before Parser, which receives their addresses: members are destroyed
    // in reverse order, so both outlive it.
    orbicle::Analysis_Config Config;
    std::string Trace;
    orbicle::File_Dvdv Parser;
    // The name is only text for the parser, from which it can derive the video object's name; the
    // constructor opens no file. With finish false a test sees the fields as they stand right
    // after the last byte.
    Parsed(const std::string& name, const Ifo_Bytes& bytes, bool finish = false, bool sized = true) {
        Parser.Attach_Analysis(&Config, &Trace);
        Parser.Source_Name = Wide(name);
        // No_Value is the size given when the input has no known length, as with a pipe.
        Parser.Open_Input(sized ? bytes.size() : orbicle::No_Value);
        Parser.Feed_Buffer(bytes.data(), bytes.size());
        if (finish) Parser.Finalize_Input();
    }
    std::string Field(StreamKind kind, std::uint64_t position, const char* name) {
        return Narrow(Parser.Query_Field_By_Name(kind, position, name));
    }
    std::uint64_t Count(StreamKind kind) { return Parser.Count_Streams(kind); }
};

// The title set of the examples: MPEG-2 PAL 4:3, one AC-3 "en" stream, one chain of two programs on two 1-second
// cells.
Ifo_File Title_Set() {
    // Only the chains are set here; video, audio and the rest are the defaults of Ifo_File. A
    // change of those defaults therefore shifts the expected values of most tests below.
    Ifo_File file;
    file.Chains = {Chain({1, 1})};
    return file;
}

} // namespace

TEST(Dvdv, TitleSetAlone) {
    const Legacy_On legacy; // "Codec" is kept only for the older users
    Scratch_Folder scratch;
    Write_Ifo(scratch.Path + "/VTS_01_0.IFO", Title_Set().Build());
    auto run = Analyse(scratch.Path + "/VTS_01_0.IFO");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "DVD Video");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format_Profile"), "Program");
    // Milliseconds: the two 1-second cells of the chain.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "2000");
    ASSERT_EQ(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "MPEG Video");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format_Version"), "Version 2");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Codec"), "MPEG-2V");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Width"), "720");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Height"), "576");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "DisplayAspectRatio"), "1.333");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameRate"), "25.000");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "BitRate_Mode"), "VBR");
    // 224 is 0xE0, the first video stream of an MPEG program stream.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "ID"), "224");
    ASSERT_EQ(run->Count(StreamKind::Audio), 1u);
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "AC-3");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Language"), "en");
    // Two levels: 189 (0xBD) is the private stream that carries the audio, 128 (0x80) the first
    // AC-3 stream inside it.
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "ID"), "189-128");
    ASSERT_EQ(run->Count(StreamKind::Menu), 1u);
    EXPECT_EQ(run->Field(StreamKind::Menu, 0, "Duration"), "2000");
    EXPECT_EQ(run->Field(StreamKind::Menu, 0, "FrameRate"), "25.000");
    // 2 seconds at 25 frames per second.
    EXPECT_EQ(run->Field(StreamKind::Menu, 0, "FrameCount"), "50");
    // A chapter's field is named by its start time. The second program begins on the second cell,
    // one second in.
    EXPECT_EQ(run->Field(StreamKind::Menu, 0, "00:00:00.000"), "Chapter 1");
    EXPECT_EQ(run->Field(StreamKind::Menu, 0, "00:00:01.000"), "Chapter 2");
    // No video object exists in the folder here: the name is worked out from that of the
    // information file alone.
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Menu})
        EXPECT_EQ(run->Field(kind, 0, "Source"), "VTS_01_1.VOB");
}

TEST(Dvdv, TitleSetTakesItsVideoObject) {
    Scratch_Folder scratch;
    const std::string ifo = scratch.Path + "/VTS_01_0.IFO";
    Write_Ifo(ifo, Title_Set().Build());
    std::filesystem::copy_file(Fixtures + "/dvd-ac3.vob", scratch.Path + "/VTS_01_1.VOB");
    auto run = Analyse(ifo);
    // The title set counts as one item, so its size is the information file plus the video object.
    EXPECT_EQ(
        run->Field(StreamKind::General, 0, "FileSize"),
        std::to_string(std::filesystem::file_size(ifo) + std::filesystem::file_size(scratch.Path + "/VTS_01_1.VOB")));
    ASSERT_GE(run->Count(StreamKind::Audio), 1u);
    // The language given by the title set has to survive the merge with the streams found in the
    // video object.
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Language"), "en");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Source"), "VTS_01_1.VOB");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), "VTS_01_1.VOB");

    // The video object is a named pipe: it is not opened and nothing blocks.
    std::filesystem::remove(scratch.Path + "/VTS_01_1.VOB");
    // Opening a pipe for reading waits for a writer, and there is none, so a parser that opened it
    // would hang the test. The copy is removed first because mkfifo fails on an existing name.
    ASSERT_EQ(::mkfifo((scratch.Path + "/VTS_01_1.VOB").c_str(), 0600), 0);
    auto piped = Analyse(ifo);
    // Without a regular video object only the information file is counted.
    EXPECT_EQ(piped->Field(StreamKind::General, 0, "FileSize"), std::to_string(std::filesystem::file_size(ifo)));
}

// A title set named without its folder takes its video object from the current folder, sizes and names included.
TEST(Dvdv, TitleSetNamedAloneTakesItsVideoObject) {
    Scratch_Folder scratch;
    Write_Ifo(scratch.Path + "/VTS_01_0.IFO", Title_Set().Build());
    std::filesystem::copy_file(Fixtures + "/dvd-ac3.vob", scratch.Path + "/VTS_01_1.VOB");
    // The current folder belongs to the whole process, so it is saved here and put back right
    // after the analysis, before the checks and before any other test runs.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Path);
    auto run = Analyse("VTS_01_0.IFO");
    std::filesystem::current_path(before);
    EXPECT_EQ(run->Field(StreamKind::General, 0, "FileSize"),
              std::to_string(std::filesystem::file_size(scratch.Path + "/VTS_01_0.IFO") +
                             std::filesystem::file_size(scratch.Path + "/VTS_01_1.VOB")));
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), "VTS_01_1.VOB");
}

// The menu's lists of sub-picture streams are fields of their own in the text report, whatever their names hold.
TEST(Dvdv, MenuListsAreFieldsOfTheirOwnInText) {
    Scratch_Folder scratch;
    Ifo_File file = Title_Set();
    file.Subpictures = {Ifo_Subpicture{}};
    // Gives the chain's first sub-picture control a Wide number, so the menu has a list to show
    // for it.
    file.Chains[0].Subpictures_Wide = {1};
    Write_Ifo(scratch.Path + "/VTS_01_0.IFO", file.Build());
    auto run = Analyse(scratch.Path + "/VTS_01_0.IFO");
    const std::string text = Narrow(orbicle::Compose_Stream_Report(*run->Analysis, StreamKind::Menu, 0, false));
    // The line break before and the blank after each name pin it as a whole field name at the
    // start of a line. The names hold "/", "&" and blanks, characters a report could mistake for
    // separators.
    for (const char* name : {"List (Subtitles 4/3)", "List (Subtitles Wide)", "List (Subtitles Letterbox)",
                             "List (Subtitles Pan&Scan)"})
        EXPECT_NE(text.find(std::string("\n") + name + " "), std::string::npos) << name << "\n" << text;
    // The tail of a name after two blanks would mean that the name had been split and its rest
    // printed as a nested field.
    EXPECT_EQ(text.find("  Wide)"), std::string::npos) << text;
}

TEST(Dvdv, VideoObjectNames) {
    Scratch_Folder scratch;
    const Ifo_Bytes bytes = Title_Set().Build();
    // The video object's name follows the letter case of the information file's. The backup copy,
    // although its bytes are the same, names no video object.
    const struct {
        const char* Name;
        const char* Source;
    } cases[] = {{"vts_01_0.ifo", "vts_01_1.vob"}, {"VTS_01_0.IFO", "VTS_01_1.VOB"}, {"VTS_01_0.BUP", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Write_Ifo(scratch.Path + "/" + c.Name, bytes);
        auto run = Analyse(scratch.Path + "/" + c.Name);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), c.Source);
    }

    // The video manager: "Menu", and no video object.
    const Trace_On trace;
    Ifo_File manager;
    manager.Manager = true;
    // Fed from memory: no VIDEO_TS.IFO is written to the folder, the path serves as a name only.
    Parsed parsed(scratch.Path + "/VIDEO_TS.IFO", manager.Build(), true);
    EXPECT_EQ(parsed.Field(StreamKind::General, 0, "Format_Profile"), "Menu");
    EXPECT_EQ(parsed.Field(StreamKind::Video, 0, "Source"), "");
    EXPECT_NE(parsed.Trace.find("1.1"), std::string::npos);
}

TEST(Dvdv, AttributeRecords) {
    // Fills just the four values the rows vary; whatever else the record holds stays at its
    // default.
    const auto audio = [](std::uint8_t coding, std::uint8_t resolution, std::uint8_t sampling, std::string language) {
        Ifo_Audio record;
        record.Coding = coding;
        record.Resolution = resolution;
        record.Sampling = sampling;
        record.Language = std::move(language);
        return record;
    };
    // Each row changes the video word and the single audio record of the title set, then checks
    // some fields of one stream kind. The last three rows show how an identifier is made, a base
    // for the coding plus the stream number: 128 + 1 for AC-3, 136 + 1 for DTS, 160 + 1 for PCM.
    const struct {
        // More than a label: a name containing " 1" also gives the chain audio control 1, so a new
        // row with such a name gets another stream identifier. "NTSC 16:9" matches as well, but
        // checks video fields only.
        const char* Name;
        std::uint16_t Video;
        Ifo_Audio Audio;
        StreamKind Kind;
        std::vector<std::pair<std::string, std::string>> Fields;
    } cases[] = {
        {"NTSC 16:9",
         0x4D00,
         Ifo_Audio(),
         StreamKind::Video,
         {{"Width", "720"},
          {"Height", "480"},
          {"DisplayAspectRatio", "1.778"},
          {"FrameRate", "29.970"},
          {"Format_Version", "Version 2"}}},
        {"PCM",
         0x5000,
         audio(4, 0, 0, "en"),
         StreamKind::Audio,
         {{"Format", "PCM"}, {"Codec", "LPCM (Big Endian)"}, {"BitDepth", ""}, {"SamplingRate", "48000"}}},
        {"MPEG-2 24 bits", 0x5000, audio(3, 2, 0, "en"), StreamKind::Audio, {{"BitDepth", "24"}}},
        {"96 kHz", 0x5000, audio(0, 0, 1, "en"), StreamKind::Audio, {{"SamplingRate", "96000"}}},
        {"undefined rate", 0x5000, audio(0, 0, 2, "en"), StreamKind::Audio, {{"SamplingRate", ""}}},
        {"iw", 0x5000, audio(0, 0, 0, "iw"), StreamKind::Audio, {{"Language", "he"}}},
        {"not ASCII", 0x5000, audio(0, 0, 0, "\xC3\xA9"), StreamKind::Audio, {{"Language", ""}}},
        {"AC-3 1", 0x5000, Ifo_Audio(), StreamKind::Audio, {{"ID", "189-129"}, {"ID/String", "189 (0xBD)-129 (0x81)"}}},
        {"DTS 1", 0x5000, audio(6, 0, 0, "en"), StreamKind::Audio, {{"ID", "189-137"}}},
        {"PCM 1", 0x5000, audio(4, 0, 0, "en"), StreamKind::Audio, {{"ID", "189-161"}}},
    };
    const Legacy_On legacy; // "Codec" is kept only for the older users
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ifo_File file = Title_Set();
        file.Video = c.Video;
        file.Audio = {c.Audio};
        // The chain's first audio control names stream 1 for the identifier rows.
        if (std::string(c.Name).find(" 1") != std::string::npos) file.Chains[0].Audio = {1};
        // Not finished on purpose of the defaults: the streams and their fields must be there as
        // soon as the bytes are fed.
        Parsed parsed("x.ifo", file.Build());
        ASSERT_EQ(parsed.Count(c.Kind), 1u);
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(parsed.Field(c.Kind, 0, name.c_str()), value) << name;
    }

    // Sub-picture control 2 whose Wide number is 3.
    Ifo_File file = Title_Set();
    file.Subpictures = {Ifo_Subpicture(), Ifo_Subpicture(), Ifo_Subpicture()};
    // Entries go by sub-picture stream, so the third one has number 3 and its identifier is 32 + 3
    // = 35 (0x23). With -1 the first stream has no number: its identifier stays empty, though the
    // stream and its format are still reported.
    file.Chains[0].Subpictures_Wide = {-1, -1, 3};
    Parsed parsed("x.ifo", file.Build());
    ASSERT_EQ(parsed.Count(StreamKind::Text), 3u);
    EXPECT_EQ(parsed.Field(StreamKind::Text, 2, "ID"), "189-35");
    EXPECT_EQ(parsed.Field(StreamKind::Text, 2, "ID/String"), "189 (0xBD)-35 (0x23)");
    EXPECT_EQ(parsed.Field(StreamKind::Text, 0, "ID"), "");
    EXPECT_EQ(parsed.Field(StreamKind::Text, 0, "Format"), "RLE");
}

TEST(Dvdv, PlaybackTimesAndChapters) {
    Ifo_File file = Title_Set();
    // 1 h 30 min and 12 frames at 25 per second: 5400 s plus 12 * 40 ms is 5400480 ms, and 5400 *
    // 25 + 12 is 135012 frames. The cells still add up to 2 seconds, so the values checked come
    // from the chain's time.
    file.Chains[0].Time = {1, 30, 0, 12, 1};
    Parsed parsed("x.ifo", file.Build());
    ASSERT_EQ(parsed.Count(StreamKind::Menu), 1u);
    EXPECT_EQ(parsed.Field(StreamKind::Menu, 0, "Duration"), "5400480");
    EXPECT_EQ(parsed.Field(StreamKind::Menu, 0, "FrameRate_Num"), "25");
    EXPECT_EQ(parsed.Field(StreamKind::Menu, 0, "FrameRate_Den"), "1");
    EXPECT_EQ(parsed.Field(StreamKind::Menu, 0, "FrameCount"), "135012");

    // Three programs on cells 1, 3 and 4 of four 10-second cells.
    Ifo_File chapters = Title_Set();
    chapters.Chains = {Chain({10, 10, 10, 10})};
    // Replaces the one-program-per-cell list. Cell 2 now belongs to the first program, so the
    // second chapter starts after two cells, at 20 seconds, and the third after three.
    chapters.Chains[0].Programs = {1, 3, 4};
    Parsed programs("x.ifo", chapters.Build());
    EXPECT_EQ(programs.Field(StreamKind::Menu, 0, "00:00:00.000"), "Chapter 1");
    EXPECT_EQ(programs.Field(StreamKind::Menu, 0, "00:00:20.000"), "Chapter 2");
    EXPECT_EQ(programs.Field(StreamKind::Menu, 0, "00:00:30.000"), "Chapter 3");
}

TEST(Dvdv, ShortChainsGoAndDelaysFollowTheirChains) {
    Scratch_Folder scratch;
    Ifo_File file = Title_Set();
    // 60, 20 and 2 minutes, of which only the first stays. The 20-minute chain goes here while the
    // 8-minute one below stays beside a 10-minute one, so the cut is not a fixed length.
    file.Chains = {Chain({3600}, 0), Chain({1200}, 1000), Chain({120}, 2000)};
    file.Subpictures = {Ifo_Subpicture()};
    Write_Ifo(scratch.Path + "/VTS_01_0.IFO", file.Build());
    auto run = Analyse(scratch.Path + "/VTS_01_0.IFO");
    ASSERT_EQ(run->Count(StreamKind::Menu), 1u);
    // The time of the chain that stays, not the 82 minutes of all three.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "3600000");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Duration"), "3600000");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Duration"), "3600000");
    EXPECT_EQ(run->Field(StreamKind::Text, 0, "Duration"), "3600000");

    // 10, 2 and 8 minutes in key order: the 2-minute chain goes, its time still counts for the next one's delay.
    file.Chains = {Chain({600}, 0), Chain({120}, 1000), Chain({480}, 2000)};
    Write_Ifo(scratch.Path + "/VTS_01_0.IFO", file.Build());
    auto delays = Analyse(scratch.Path + "/VTS_01_0.IFO");
    ASSERT_EQ(delays->Count(StreamKind::Menu), 2u);
    EXPECT_EQ(delays->Field(StreamKind::Menu, 0, "Delay"), "0");
    // 600 + 120 seconds: the dropped chain still moves the start of the one after it.
    EXPECT_EQ(delays->Field(StreamKind::Menu, 1, "Delay"), "720000");
}

TEST(Dvdv, SectorMap) {
    const struct {
        const char* Name;
        std::uint16_t Version;
        std::uint32_t Last_Sector;
        std::vector<std::uint32_t> Pointers;
        // Tells whether the chain table was found: Title_Set has a single chain, so 1 means it was
        // read and 0 that it was not.
        std::uint64_t Menus;
    } cases[] = {
        {"version 0x0020 reads no table", 0x0020, 0xFFFFFFFE, {}, 0},
        {"unknown last sector maps every whole sector", 0x0011, 0xFFFFFFFF, {}, 1},
        {"last sector past the file", 0x0011, 1000, {}, 1},
        {"the later of two pointers holds", 0x0011, 0xFFFFFFFE, {1, 1}, 1},
        {"a menu table over the chain table", 0x0011, 0xFFFFFFFE, {0, 1, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ifo_File file = Title_Set();
        file.Version = c.Version;
        file.Last_Sector = c.Last_Sector;
        file.Pointers = c.Pointers;
        Parsed parsed("x.ifo", file.Build(), true);
        EXPECT_EQ(parsed.Count(StreamKind::Menu), c.Menus);
        // The header's result does not depend on the sector map, so it is expected in the rows
        // without a menu too.
        EXPECT_EQ(parsed.Field(StreamKind::General, 0, "Format_Profile"), "Program");
    }
}

// Feeding 100 bytes at a time makes the header arrive over many calls. A parser that created its
// streams at each attempt to read it would report more than one of a kind.
TEST(Dvdv, HeaderInSmallBuffersMakesItsStreamsOnce) {
    const Ifo_Bytes bytes = Title_Set().Build();
    orbicle::Analysis_Config config;
    orbicle::File_Dvdv parser;
    // No trace text is attached; the parser has to accept a null pointer here.
    parser.Attach_Analysis(&config, nullptr);
    parser.Source_Name = u"x.ifo";
    parser.Open_Input(bytes.size());
    // The pieces go in file order without gaps, and the last one is cut to the bytes that remain.
    for (std::size_t at = 0; at < bytes.size(); at += 100)
        parser.Feed_Buffer(bytes.data() + at, std::min<std::size_t>(100, bytes.size() - at));
    parser.Finalize_Input();
    EXPECT_EQ(parser.Count_Streams(StreamKind::Video), 1u);
    EXPECT_EQ(parser.Count_Streams(StreamKind::Audio), 1u);
    EXPECT_EQ(parser.Count_Streams(StreamKind::Menu), 1u);
}

TEST(Dvdv, DamagedAndUnsizedInput) {
    std::vector<Ifo_Bytes> inputs;
    const Ifo_Bytes whole = Title_Set().Build();
    // Truncated copies of 0, 97, 194 bytes and so on. As 97 does not divide the 2048-byte sector,
    // the cuts fall at different places within the structures. The whole file itself is not among
    // them.
    for (std::size_t size = 0; size < whole.size(); size += 97)
        inputs.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    // Counts at their largest: programs and cells of a chain, search pointers that point back.
    Ifo_Bytes counts = whole;
    // The table starts at the second sector, and its first chain 16 bytes in, after the table
    // header and one search pointer. Bytes 2 and 3 of the chain are its program and cell counts,
    // set to 255 with far fewer present.
    counts[2048 + 16 + 2] = 0xFF;
    counts[2048 + 16 + 3] = 0xFF;
    inputs.push_back(counts);
    Ifo_Bytes back = whole;
    // Last byte of the chain's 4-byte offset: 4 points into the table's own header, before the
    // place where a chain can start.
    back[2048 + 12 + 3] = 4;
    inputs.push_back(back);
    Ifo_File beyond = Title_Set();
    // An offset far past the end of the chain table; checked again below for what it leaves out.
    beyond.Chains[0].Commands = 0xFFF0;
    inputs.push_back(beyond.Build());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        // Each input runs with and without a known size, since the size is one of the limits a
        // parser can check offsets against. What is read differs from one damage to the next, so
        // only reaching the end is required.
        for (const bool sized : {true, false}) {
            Parsed parsed("VTS_01_0.IFO", inputs[i], true, sized);
            EXPECT_TRUE(parsed.Parser.Is_Finished());
        }
    }
    // A chain whose command table lies beyond its table makes no Menu stream.
    Parsed command_table("x.ifo", beyond.Build(), true);
    EXPECT_EQ(command_table.Count(StreamKind::Menu), 0u);

    // Read from standard input (no size), a title set claiming four billion sectors ends like any other.
    Ifo_File huge = Title_Set();
    // At 2048 bytes a sector this claims almost 8.8 * 10^12 bytes, and without an input size
    // nothing contradicts it. The parser must finish on the bytes it really gets, not wait for the
    // claimed ones.
    huge.Last_Sector = 0xFFFFFFF0;
    Parsed unsized("-", huge.Build(), true, false);
    EXPECT_TRUE(unsized.Parser.Is_Finished());
}

} // namespace dvdv_test
