// Session files: the header fields, the rejections, the opaque blocks, the track names as stored, the matching of
// tracks to files pass by pass, and the WAV files of a session resolved inside its folder.
#include "parsers/package/ptx/File_Ptx.h"
#include "refs/Refs_Test_Support.h"
#include "support/Parser_Run.h"
#include "support/Ptx_Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ptx_test {

using orbicle::StreamKind;
using trelvox_test::Count_Of;
using trelvox_test::Ptx_Writer;

namespace {

// Adds to the common run a list of the files that the session refers to, in the order the resolver
// holds them.
struct Ptx_Run : trelvox_test::Container_Run<orbicle::File_Ptx> {
    std::vector<std::string> References() const {
        std::vector<std::string> names;
        // The resolver may be absent, and then the list is empty, which the tests of rejected
        // sessions rely on.
        if (Parser.Resolver)
            for (const auto& source : Parser.Resolver->Sources)
                names.push_back(source->Source_Text.Encode_Utf8());
        return names;
    }
};

// The defaults describe an entry that a track can take. Tests pass another role or purpose to get
// one that is treated differently.
Ptx_Writer::File Wav(const std::string& name, std::uint8_t role = 2, const std::string& purpose = "EVAW") {
    return {role, name, purpose};
}

} // namespace

TEST(Ptx, HeaderFieldsFillTheGeneralStream) {
    Ptx_Writer writer;
    writer.Tracks = {"Kick"};
    writer.Files = {Wav("Kick.wav")};
    Ptx_Run run;
    run.Run(writer.Bytes());
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Pro Tools Session");
    // Only tracks and files are set above, so the expected header values come from the defaults of
    // the writer.
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "Version 10");
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Library_Name"), "ProTools");
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Library_Version"), "10.3.2");
}

// Three damaged sessions: a format text that ends in a blank, a second list whose size is set by
// hand to 40, and a file that has lost its last 40 bytes.
TEST(Ptx, MalformedSessionsAreRejected) {
    Ptx_Writer blank;
    blank.Format = "Pro Tools Session File ";
    Ptx_Writer sized;
    sized.Tracks = {"abcdefghij"};
    sized.List2_Size = 40;
    Ptx_Writer cut;
    cut.Tracks = {"kick"};
    cut.Files = {Wav("kick.wav")};
    // A copy is shortened, because the intact session is needed again for the two cases further
    // down.
    std::string truncated = cut.Bytes();
    truncated.resize(truncated.size() - 40);
    for (const std::string& bytes : {blank.Bytes(), sized.Bytes(), truncated}) {
        Ptx_Run run;
        run.Run(bytes);
        // A rejection must leave nothing half done: no format in the General stream and no
        // references, even when the parser had already read part of the session.
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "");
        EXPECT_TRUE(run.References().empty());
    }
    // A session above 64 MiB is not held: refused at its first bytes.
    {
        const std::string bytes = cut.Bytes();
        Ptx_Run run;
        // Only the size announced is above the limit, by one byte; the data itself stays small, so
        // the test needs no 64 MiB of memory. The single buffer counted below shows that the
        // refusal comes at once.
        run.Open(bytes, orbicle::File_Ptx::Max_File_Size + 1);
        run.Feed_From(0, 4096);
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Buffers, 1u);
    }
    // A buffer that does not start at the file's first byte.
    Ptx_Run run;
    const std::string bytes = cut.Bytes();
    run.Open(bytes);
    // The bytes are a complete valid session and only the offset is wrong, so the offset alone
    // must cause the refusal.
    run.Parser.Set_Source_Offset(1);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_FALSE(run.Parser.Is_Accepted());
}

TEST(Ptx, OpaqueBlocksAreReadAsTheirLengthsSay) {
    // Switched on before the sessions are read, since the checks below look at the text of the
    // trace.
    trelvox_test::Trace_On trace;
    using Field = std::pair<const char*, const char*>; // a trace name and the start of its value
    // The first opaque block shows bytes of 0x11 and the third bytes of 0x33, hence 4369 (0x1111),
    // 17 (0x11) and 858993459 (0x33333333). The lengths decide which fields appear: with 18 bytes
    // the third block has no field [3], and with 20 that field holds the 20 - 18 = 2 bytes left
    // over. Absent lists names that belong to another length.
    const struct {
        std::uint16_t Opaque1;
        std::uint32_t Opaque3;
        std::vector<Field> Fields;
        std::vector<const char*> Absent;
    } cases[] = {
        {5,
         18,
         {{"Opaque1:", "(5 bytes)"}, {"Opaque3 - Unknown [2]:", "858993459"}},
         {"Opaque1 - ", "Opaque3 - Unknown [3]"}},
        {7,
         20,
         {{"Opaque1 - Unknown [2]:", "4369"},
          {"Opaque1 - Unknown [3]:", "17 (0x11)"},
          {"Opaque3 - Unknown [3]:", "(2 bytes)"}},
         {"Opaque1 - 0x0000", "Opaque3 - 0x00000000 [2]"}},
        {8,
         30,
         {{"Opaque1 - 0x0000:", "4369"},
          {"Opaque3 - 0x00000000 [2]:", "858993459"},
          {"Opaque3 - Unknown  [4]:", "(8 bytes)"}},
         {"Opaque1 - Unknown [3]", "Opaque3 - Unknown [3]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Opaque1);
        Ptx_Writer writer;
        writer.Opaque1_Length = c.Opaque1;
        writer.Opaque3_Length = c.Opaque3;
        writer.Tracks = {"kick"};
        writer.Files = {Wav("kick.wav")};
        Ptx_Run run;
        run.Run(writer.Bytes());
        EXPECT_TRUE(run.Parser.Is_Accepted());
        for (const auto& [name, value] : c.Fields) {
            EXPECT_EQ(Count_Of(run.Trace, name), 1u) << name << '\n' << run.Trace;
            const std::string line = trelvox_test::Line_With(run.Trace, name);
            // The search starts after the field name, so digits in the name itself cannot count as
            // the value.
            EXPECT_NE(line.find(value, line.find(name) + std::string(name).size()), std::string::npos) << line;
        }
        for (const char* name : c.Absent)
            EXPECT_EQ(Count_Of(run.Trace, name), 0u) << name;
    }
}

TEST(Ptx, TracksAreMatchedToFilesPassByPass) {
    // The folder that the writer stores by default; it comes before each expected name, as the
    // references carry the full stored path.
    const std::string d = "/Volumes/Studio/Song/Audio Files/";
    using Names = std::vector<std::string>;
    // A pass counts only if it finds enough files for the tracks: with three tracks and two direct
    // matches, a later pass takes all three. Letter case is ignored between track and file, as
    // kick finds Kick.wav, but not for reference tones: 1K@0VU-20REF.wav is left out while
    // 1k@0VU-20REF.wav is taken.
    const struct {
        const char* Name;
        Names Tracks;
        std::vector<Ptx_Writer::File> Files;
        Names Expected;
    } cases[] = {
        {"pass 1", {"kick", "snare"}, {Wav("Kick.wav"), Wav("Snare.wav")}, {d + "Kick.wav", d + "Snare.wav"}},
        {"pass 2",
         {"audio 1", "audio 2"},
         {Wav("Audio 1_01.wav"), Wav("Audio 2_01.wav")},
         {d + "Audio 1_01.wav", d + "Audio 2_01.wav"}},
        {"three tracks, two pass-1 matches: pass 2",
         {"a", "b", "c"},
         {Wav("a.wav"), Wav("b.wav"), Wav("cx.wav")},
         {d + "a.wav", d + "b.wav", d + "cx.wav"}},
        {"one track, three WAV entries: pass 4",
         {"kick"},
         {Wav("one.wav"), Wav("two.wav"), Wav("three.wav")},
         {d + "one.wav", d + "two.wav", d + "three.wav"}},
        {"reference tones are never taken",
         {"kick"},
         {Wav("Tone_1KTONE_.wav"), Wav("1K@0VU-20REF.wav"), Wav("1k@0VU-20REF.wav")},
         {d + "1k@0VU-20REF.wav"}},
        {"a four-character track name does not take every entry",
         {"bass", "keys"},
         {Wav("Other.wav", 2, "XXXX"), Wav("More.wav", 2, "XXXX"), Wav("Third.wav", 2, "XXXX")},
         {d + "Other.wav", d + "More.wav", d + "Third.wav"}},
        {"role other than 2 never", {"kick"}, {Wav("kick.wav", 1), Wav("kick2.wav", 3)}, {}},
        {"Lf is stored as lfe, LF as lf",
         {"Lf", "LF"},
         {Wav("x_lfe.wav"), Wav("y_lf.wav"), Wav("z.wav")},
         {d + "x_lfe.wav", d + "y_lf.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ptx_Writer writer;
        writer.Tracks = c.Tracks;
        writer.Files = c.Files;
        Ptx_Run run;
        run.Run(writer.Bytes());
        EXPECT_TRUE(run.Parser.Is_Accepted());
        // Comparing whole lists also checks the order and that no further file was taken, such as
        // z.wav in the last case.
        EXPECT_EQ(run.References(), c.Expected);
    }
    // The function answers true for a name that is not a tone, so false here means that the name
    // was recognised as one. The next name has a small k and is not recognised.
    EXPECT_FALSE(orbicle::Ptx_Is_Not_Reference_Tone(vosk::WideString(u"take.1Khz.wav")));
    EXPECT_TRUE(orbicle::Ptx_Is_Not_Reference_Tone(vosk::WideString(u"1khz@-20dB.wav")));
}

TEST(Ptx, SessionWavFilesResolveInTheSessionFolder) {
    trelvox_test::Scratch_Folder folder;
    std::filesystem::create_directories(folder.Path + "/Audio Files");
    // The files are placed in Audio Files beside the session, while the path stored in the session
    // starts with /Volumes/Studio.
    for (const char* name : {"Kick.wav", "Snare.wav"})
        std::filesystem::copy_file(refs_test::Fixtures + "/" + name, folder.Path + "/Audio Files/" + name);
    Ptx_Writer writer;
    writer.Tracks = {"Kick", "Snare"};
    writer.Files = {Wav("Kick.wav"), Wav("Snare.wav")};
    refs_test::Write_File(folder.Path + "/Song.ptx", writer.Bytes());
    auto run = refs_test::Analyse(folder.Path + "/Song.ptx");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "Pro Tools Session");
    ASSERT_EQ(run->Count(StreamKind::Audio), 2u);
    for (std::uint64_t k = 0; k < 2; ++k) {
        EXPECT_EQ(run->Field(StreamKind::Audio, k, "Format"), "PCM");
        EXPECT_EQ(run->Field(StreamKind::Audio, k, "SamplingRate"), "48000");
        EXPECT_EQ(run->Field(StreamKind::Audio, k, "BitDepth"), "24");
    }
    // The stored path is reported unchanged, although the file was opened from the folder of the
    // session.
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Source"), "/Volumes/Studio/Song/Audio Files/Kick.wav");
    EXPECT_EQ(run->Field(StreamKind::Audio, 1, "Source"), "/Volumes/Studio/Song/Audio Files/Snare.wav");
}

// A directory outside the session's folder whose files do not exist inside it opens nothing.
TEST(Ptx, DirectoryOutsideTheFolderOpensNothing) {
    trelvox_test::Scratch_Folder outside;
    trelvox_test::Scratch_Folder folder;
    // The file does exist at the path that the session stores, so the empty format below shows
    // that it was left unopened and not merely absent.
    std::filesystem::copy_file(refs_test::Fixtures + "/Kick.wav", outside.Path + "/Kick.wav");
    Ptx_Writer writer;
    writer.Directory = outside.Path;
    writer.Tracks = {"Kick"};
    writer.Files = {Wav("Kick.wav")};
    refs_test::Write_File(folder.Path + "/Song.ptx", writer.Bytes());
    auto run = refs_test::Analyse(folder.Path + "/Song.ptx");
    EXPECT_EQ(run->Field(StreamKind::Audio, 0, "Format"), "");
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 1u);
    // The warning must name the option that governs which references are followed, and do so once.
    EXPECT_EQ(Count_Of(run->Field(StreamKind::General, 0, "ConformanceWarnings References"), "File_References_Scope"),
              1u);
}

TEST(Ptx, CountsAtTheirLimitsEndWithoutHarm) {
    Ptx_Writer writer;
    writer.Tracks = {"kick"};
    writer.Files = {Wav("kick.wav")};
    const std::string good = writer.Bytes();
    // The info count, then a huge library name length, then every 4-byte window of the file set to all ones.
    for (std::size_t at = 17; at + 4 <= good.size(); at += 3) {
        // Starts from the intact session each time, so a run has one damaged window. Windows are
        // four bytes wide and move by three, so neighbours share a byte: 17 to 20, then 20 to 23.
        std::string bytes = good;
        // Read as a little-endian 32-bit number these bytes give 2147483647, the largest signed
        // value, so a count or length hit by them far exceeds the file.
        bytes.replace(at, 4, "\xFF\xFF\xFF\x7F");
        Ptx_Run run;
        run.Run(bytes);
        // Either outcome is fine, a rejection or a completed read; what fails is a session
        // accepted but left waiting for more data.
        EXPECT_TRUE(run.Parser.Is_Finished() || !run.Parser.Is_Accepted());
    }
}

} // namespace ptx_test
