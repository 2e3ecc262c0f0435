// What a movie's DV track becomes in the analysis: the container's Video stream takes the DV parser's fields (the
// same as those of the raw DV file analysed alone), the DV audio becomes Audio streams muxed in that video, and
// the movie reaches File_Mpeg4 by every road a source takes to a parser (the name table, the trials of a named
// file, the probe-all parser of buffers).
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "core/File__MultipleParsing.h"
#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"
#include "support/Box_Writer.h"
#include "support/File_Bytes.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace mpeg4_merge_test {

using orbicle::Orbicle_Internal;
using orbicle::StreamKind;

namespace {

// Folder of the sample movies and raw DV files. It comes from a macro that the build must define,
// and every use below adds its own leading slash.
const std::string Fixtures = TRELVOX_FIXTURES;

vosk::WideString W(const std::string& text) {
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

std::string U(const vosk::WideString& text) {
    return text.Encode_Utf8();
}

std::string Read_File(const std::string& path) {
    return trelvox_test::Read_File_Bytes(path);
}

// An analysis configured as trelvox configures it: parse speed 1 and the DV analysis on.
struct Analysis {
    Orbicle_Internal Library;
    // Both options are set before any source is opened, so the file road and the buffer road are
    // analysed with the same settings.
    Analysis() {
        Library.Set_Option(u"ParseSpeed", u"1.000");
        Library.Set_Option(u"File_DvDif_Analysis", u"1");
    }
    // The delegated constructor finishes before this body runs, so the options are in place when
    // Open_File starts. Opening in an initialiser ahead of them would analyse with the library's
    // defaults.
    explicit Analysis(const std::string& path) : Analysis() { Library.Open_File(W(path)); }

    std::string Field(StreamKind kind, std::uint64_t stream, const std::string& name) {
        return U(Library.Get_Field_By_Name(kind, stream, W(name)));
    }
    // The names of the fields of a stream that start with the prefix and hold a value.
    std::set<std::string> Names_With_Prefix(StreamKind kind, std::uint64_t stream, const std::string& prefix) {
        std::set<std::string> names;
        // Given a stream number as well as a kind, Get_Stream_Count yields the number of fields of
        // that stream, not the number of streams; here it bounds the field index.
        for (std::uint64_t f = 0; f < Library.Get_Stream_Count(kind, stream); ++f) {
            const std::string name = U(Library.Get_Field_By_Index(kind, stream, f, orbicle::InfoColumn::Name));
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test. Fields without a value are left out, so a name that is merely
            // present in one of two compared streams does not make the sets differ.
            if (name.rfind(prefix, 0) == 0 && !Library.Get_Field_By_Index(kind, stream, f).empty()) names.insert(name);
        }
        return names;
    }
};

// pal-damaged-25.dv wrapped as a common muxer lays it out: 25 samples of 512 at 12800, 7 samples per chunk.
std::string Damaged_Movie() {
    // With 7 samples per chunk the 25 frames fall into chunks of 7, 7, 7 and 4, so the last chunk
    // is a short one. A sample lasts 512 / 12800 = 0.04 s, the PAL frame time, and the whole track
    // lasts one second.
    trelvox_test::Dv_Movie_Options options;
    options.Samples_Per_Chunk = 7;
    options.Media_Time_Scale = 12800;
    options.Sample_Duration = 512;
    return trelvox_test::Make_Dv_Movie(Read_File(Fixtures + "/pal-damaged-25.dv"), options);
}

std::vector<std::uint8_t> Bytes_Of(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

// ---- Merge ----

TEST(Mpeg4Merge, VideoStreamCarriesTheFieldsOfTheDvParserAsTheRawFileHasThem) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // The damaged movie is built in memory, but Analysis opens paths, so it is written out first.
    // The folder object lives to the end of the test, past the last analysis of the file.
    const std::string damaged = folder.Write("pal-damaged-25.mov", Bytes_Of(Damaged_Movie()));
    struct Case {
        std::string Movie;
        std::string Raw;
    };
    // Each movie is paired with the raw DV file it must agree with. Two of the movies share
    // ffmpeg-pal-3.dv, so both wrappings have to give the same video fields.
    const Case cases[] = {
        {Fixtures + "/ffmpeg-pal-3.mov", Fixtures + "/ffmpeg-pal-3.dv"},
        {Fixtures + "/ffmpeg-pal-3-mp42.mov", Fixtures + "/ffmpeg-pal-3.dv"},
        {Fixtures + "/ffmpeg-ntsc-3.mov", Fixtures + "/ffmpeg-ntsc-3.dv"},
        {Fixtures + "/ffmpeg-dv50-3.mov", Fixtures + "/ffmpeg-dv50-3.dv"},
        {Fixtures + "/dv50-ntsc-4.mov", Fixtures + "/dv50-ntsc-4.dv"},
        {Fixtures + "/ntsc-pcm-6.mov", Fixtures + "/ntsc-pcm-6.dv"},
        {Fixtures + "/ntsc-clean-10.mov", Fixtures + "/ntsc-clean-10.dv"},
        {damaged, Fixtures + "/pal-damaged-25.dv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Movie);
        Analysis movie(c.Movie);
        Analysis raw(c.Raw);
        // Stream 0 is read from both analyses below, so exactly one video stream must exist. A
        // failed ASSERT leaves the whole test, and the remaining cases are then not run.
        ASSERT_EQ(movie.Library.Get_Stream_Count(StreamKind::Video), 1u);
        ASSERT_EQ(raw.Library.Get_Stream_Count(StreamKind::Video), 1u);
        EXPECT_EQ(movie.Field(StreamKind::Video, 0, "Format"), "DV");
        for (const char* name : {"Format", "Standard", "FrameCount_Speed"})
            EXPECT_EQ(movie.Field(StreamKind::Video, 0, name), raw.Field(StreamKind::Video, 0, name)) << name;

        const std::set<std::string> names = raw.Names_With_Prefix(StreamKind::Video, 0, "Errors_Stats");
        // Guards the comparison that follows: if the DV analysis were off, both sets would be
        // empty and would compare equal.
        EXPECT_TRUE(names.count("Errors_Stats_End")) << "the raw file's analysis has no summary";
        // Comparing the sets of names also catches a field that only the movie has, which the loop
        // over the raw file's names would miss.
        EXPECT_EQ(movie.Names_With_Prefix(StreamKind::Video, 0, "Errors_Stats"), names);
        for (const std::string& name : names)
            EXPECT_EQ(movie.Field(StreamKind::Video, 0, name), raw.Field(StreamKind::Video, 0, name)) << name;
    }
}

TEST(Mpeg4Merge, DvAudioBecomesAudioStreamsMuxedInTheVideo) {
    for (const char* name : {"ffmpeg-pal-3", "ffmpeg-ntsc-3", "ffmpeg-dv50-3"}) {
        SCOPED_TRACE(name);
        Analysis movie(Fixtures + "/" + name + ".mov");
        Analysis raw(Fixtures + "/" + name + ".dv");
        const std::uint64_t count = raw.Library.Get_Stream_Count(StreamKind::Audio);
        // At least one audio stream is required, since with a count of zero the loop below would
        // check nothing.
        ASSERT_GE(count, 1u);
        ASSERT_EQ(movie.Library.Get_Stream_Count(StreamKind::Audio), count);
        const std::string video_id = movie.Field(StreamKind::Video, 0, "ID");
        const std::string video_duration = movie.Field(StreamKind::Video, 0, "Duration");
        EXPECT_EQ(video_id, "1");
        // Each audio duration is compared with this one, and two missing durations would pass as
        // equal.
        EXPECT_FALSE(video_duration.empty());
        for (std::uint64_t i = 0; i < count; ++i) {
            SCOPED_TRACE("audio " + std::to_string(i));
            EXPECT_EQ(movie.Field(StreamKind::Audio, i, "MuxingMode"), "DV");
            EXPECT_EQ(movie.Field(StreamKind::Audio, i, "MuxingMode_MoreInfo"), "Muxed in Video #1");
            EXPECT_EQ(movie.Field(StreamKind::Audio, i, "Duration"), video_duration);
            // The DV audio lies inside the video's frames, so the movie counts no encoded bytes
            // for it separately.
            EXPECT_EQ(movie.Field(StreamKind::Audio, i, "StreamSize_Encoded"), "0");
            const std::string own_id = raw.Field(StreamKind::Audio, i, "ID");
            EXPECT_FALSE(own_id.empty());
            // The movie's audio ID is the video's ID, a hyphen and the DV parser's own ID: with
            // video 1, a raw audio ID of 0 would read 1-0.
            EXPECT_EQ(movie.Field(StreamKind::Audio, i, "ID"), video_id + "-" + own_id);
            // The rest of the stream is the DV parser's.
            for (const char* field : {"Format", "Channel(s)", "SamplingRate", "BitDepth"})
                EXPECT_EQ(movie.Field(StreamKind::Audio, i, field), raw.Field(StreamKind::Audio, i, field)) << field;
        }
    }
}

// ---- Registration ----

TEST(Mpeg4Registration, NameMpeg4CreatesTheParserAndTheProbeListsHoldIt) {
    const std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Create_Parser_By_Name(u"Mpeg4");
    // A dynamic_cast of a null pointer is null, so an unknown name fails here in the same way as a
    // parser of another class.
    EXPECT_NE(dynamic_cast<orbicle::File_Mpeg4*>(parser.get()), nullptr);
    const auto built_in = [](std::span<const orbicle::Parser_Entry> list) {
        return std::any_of(list.begin(), list.end(), [](const orbicle::Parser_Entry& entry) {
            // An entry counts only if it also has a factory; the class name alone does not show
            // that the list can create the parser.
            return std::string(entry.Class_Name) == "File_Mpeg4" && entry.Factory != nullptr;
        });
    };
    EXPECT_TRUE(built_in(orbicle::Get_Trial_List()));
    EXPECT_TRUE(built_in(orbicle::Get_Probe_Candidate_List()));
}

TEST(Mpeg4Registration, NamedMovieIsTriedIntoMpeg4AndRawDvStaysDv) {
    struct Case {
        const char* File;
        const char* General_Format;
        const char* Video_Format;
    };
    // The movies' file type "qt  " names them MPEG-4 (profile QuickTime).
    for (const Case& c : {Case{"ffmpeg-pal-3.mov", "MPEG-4", "DV"}, Case{"ntsc-pcm-6.mov", "MPEG-4", "DV"},
                          Case{"h264-no-dv.mov", "MPEG-4", ""}, Case{"ffmpeg-pal-3.dv", "DV", "DV"}}) {
        SCOPED_TRACE(c.File);
        Analysis analysis(Fixtures + "/" + c.File);
        EXPECT_EQ(analysis.Field(StreamKind::General, 0, "Format"), c.General_Format);
        // An empty expected format skips the video check; it does not demand that the field be
        // empty.
        if (*c.Video_Format) {
            EXPECT_EQ(analysis.Field(StreamKind::Video, 0, "Format"), c.Video_Format);
        }
    }
}

TEST(Mpeg4Registration, MovieFedInBuffersIsTakenByTheProbeAllParser) {
    const std::string movie = Read_File(Fixtures + "/ffmpeg-pal-3.mov");
    ASSERT_FALSE(movie.empty());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(movie.data());
    Analysis analysis;
    Orbicle_Internal& library = analysis.Library;
    library.Start_Buffer_Feed(movie.size());
    // Until enough data has arrived the library is still undecided between parsers. The loop below
    // watches for this flag to drop.
    ASSERT_TRUE(library.Probe_All_Pending);
    bool chosen = false;
    std::uint64_t position = 0;
    for (int buffers = 0; position < movie.size(); ++buffers) {
        // Seek requests can move the position backwards, so the loop condition alone does not
        // guarantee an end; the limit on buffers does.
        ASSERT_LT(buffers, 1000) << "the parser does not progress";
        // The last buffer is cut to what remains: 100000 bytes would go as 65536 and then 34464.
        // The loop condition keeps position below the size, so the subtraction cannot wrap.
        const std::uint64_t count = std::min<std::uint64_t>(65536, movie.size() - position);
        const std::uint32_t status = library.Feed_Buffer(bytes + position, count);
        position += count;
        // The parser is examined once, right after the buffer that settled the choice.
        if (!chosen && !library.Probe_All_Pending) {
            chosen = true;
            EXPECT_NE(dynamic_cast<orbicle::File_Mpeg4*>(library.Parser.get()), nullptr);
        }
        if (status & orbicle::File__Analyze::Status_Finished) break;
        const std::uint64_t seek = library.Get_Seek_Request();
        if (seek != orbicle::No_Value) {
            if (seek >= movie.size()) break;
            // The library is told the new offset before position follows it; if the two differed,
            // the next bytes would be parsed as if they lay elsewhere in the movie.
            library.Start_Buffer_Feed_At_Offset(orbicle::No_Value, seek);
            position = seek;
        }
    }
    // The class check sits inside a branch that might never be entered, so this makes sure that a
    // choice was made at all.
    EXPECT_TRUE(chosen);
    library.Finish_Buffer_Feed();
    EXPECT_EQ(analysis.Field(StreamKind::General, 0, "Format"), "MPEG-4");
    EXPECT_EQ(analysis.Field(StreamKind::Video, 0, "Format"), "DV");
    EXPECT_EQ(analysis.Field(StreamKind::Video, 0, "FrameCount_Speed"), "3");
}

} // namespace mpeg4_merge_test
