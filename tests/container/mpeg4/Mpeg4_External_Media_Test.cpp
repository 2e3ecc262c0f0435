// File_Mpeg4 with a track whose media lie in another file: the name that the movie stores is handed to the
// referenced-files resolver, which opens the file when the name stays inside the movie's folder and merges what it
// holds into the track's stream; other names count as missing, with a message that names the track.
#include "Mpeg4_Test_Support.h"
#include "refs/Refs_Test_Support.h"

#include "config/Event_Records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mpeg4_external_media_test {

using namespace mpeg4_test;
using namespace trelvox_test;

namespace {

// A Mac OS alias record of version 2 naming the file, with a directory-name item when the directory is not empty.
std::string Alias_Record(const std::string& directory, const std::string& file) {
    std::string tail = U16(0) + std::string(1, '\4') + "Disk" + std::string(23, '\0');
    tail += U32(0) + U16(0) + U16(0) + U32(0);
    tail += std::string(1, static_cast<char>(file.size())) + file + std::string(99 - file.size(), '\0');
    if (!directory.empty()) {
        tail += U16(0) + U16(static_cast<std::uint16_t>(directory.size())) + directory;
        if (directory.size() % 2) tail += '\0';
    }
    tail += U16(0xFFFF) + U16(0);
    return U32(0) + U16(static_cast<std::uint16_t>(8 + tail.size())) + U16(2) + tail;
}

// The Avid path atom, in minf > code > sean.
std::string Avid_Path(const std::string& path) {
    const std::string unknown = U32(0) + U32(0) + U32(0);
    return Box("code", unknown + Box("sean", unknown + Box("RU*A", unknown + path)));
}

// A one-frame NTSC DV movie whose video track's media lie in the file that the alias (directory, file) names, or
// that the Avid path atom names when path is given.
std::string Reference_Movie(const std::string& directory, const std::string& file, const std::string& path = {}) {
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), Ntsc_Dv_Movie_Options());
    const std::string alis = Full_Box("alis", 0, 0, Alias_Record(directory, file));
    Replace_Box(movie, "moov/trak/mdia/minf/dinf",
                Box("dinf", Full_Box("dref", 0, 0, U32(1) + alis)) + (path.empty() ? std::string() : Avid_Path(path)));
    return movie;
}

// A reference movie parsed under the name folder/movie.mov, with an event recorder.
struct Reference_Run {
    refs_test::Recorder Events;
    Mpeg4_Run Run;

    Reference_Run(const std::string& folder, const std::string& movie,
                  const std::vector<std::pair<const char16_t*, const char16_t*>>& options = {}) {
        Run.Config.Set_Option(u"File_Event_CallBackFunction", Events.Registration());
        for (const auto& [key, value] : options)
            Run.Config.Set_Option(key, value);
        refs_test::Write_File(folder + "/movie.mov", movie);
        Run.Parser.Source_Name = refs_test::Wide(folder + "/movie.mov");
        Run.Run(movie);
    }
    std::string Video(const char* name) { return Run.Field(StreamKind::Video, name); }
};

} // namespace

// The clip beside the movie (or in a folder below it) is opened and merged into the track's Video stream.
TEST(Mpeg4ExternalMedia, ClipInTheMoviesFolderIsOpenedAndMerged) {
    Scratch_Folder scratch;
    const std::string folder = scratch.Path + "/movie";
    refs_test::Write_File(folder + "/media/clip.dv", Pal_Frames(3));
    for (const auto& [directory, file, path] :
         {std::tuple<const char*, const char*, const char*>{"media", "clip.dv", ""},
          {"", "other.dv", "media/clip.dv"}}) {
        SCOPED_TRACE(path);
        Reference_Run reference(folder, Reference_Movie(directory, file, path));
        Mpeg4_Run& run = reference.Run;
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(reference.Video("Source"), "media/clip.dv");
        EXPECT_EQ(reference.Video("Source_Info"), "");
        EXPECT_EQ(reference.Video("Format"), "DV");
        // The PAL clip, not the NTSC frame of the movie's own media data (the movie's geometry holds).
        EXPECT_EQ(reference.Video("Standard"), "PAL");
        EXPECT_EQ(reference.Video("Height"), "480");
        EXPECT_EQ(reference.Events.Count(orbicle::Event_Code_File_Missing), 0u);
        EXPECT_EQ(run.All_Fields().find("Track 1"), std::string::npos);
        // Seeking goes to the referenced file: a byte offset beyond the movie and its clip is refused.
        EXPECT_EQ(run.Parser.Seek_To(0, std::uint64_t(1) << 40, 0), 2);
    }
}

// A URL that a movie names is never shown with its password and query: not in the track's "Source", the
// message or the missing-file event, whether the movie refuses it itself or hands it to the resolver.
TEST(Mpeg4ExternalMedia, UrlsAreNamedWithoutSecrets) {
    Scratch_Folder scratch;
    const std::string folder = scratch.Path + "/movie";
    for (const char16_t* scope : {u"Package", u"All"}) {
        Reference_Run reference(folder,
                                Reference_Movie("", "x.dv", "http://user:s3cr3t@127.0.0.1:9/clip.dv?token=abc123"),
                                {{u"File_References_Scope", scope}});
        EXPECT_EQ(reference.Video("Source"), "http://user@127.0.0.1:9/clip.dv");
        EXPECT_EQ(reference.Video("Source_Info"), "Missing");
        std::string fields = reference.Run.All_Fields();
        for (const std::string& name : reference.Events.Names(orbicle::Event_Code_File_Missing))
            fields += name;
        EXPECT_EQ(fields.find("s3cr3t"), std::string::npos) << fields;
        EXPECT_EQ(fields.find("token"), std::string::npos) << fields;
    }
}

// Names that could leave the folder, absolute names and names of another platform's form are not opened, even
// where a file of that name exists: the track's media count as missing and a message names the track.
TEST(Mpeg4ExternalMedia, NamesThatLeaveTheFolderAreNotOpened) {
    Scratch_Folder scratch;
    const std::string folder = scratch.Path + "/movie";
    refs_test::Write_File(scratch.Path + "/clip.dv", Pal_Frames(1));
    refs_test::Write_File(folder + "/media/clip.dv", Pal_Frames(1));
    refs_test::Write_File(folder + "/media\\clip.dv", Pal_Frames(1));
    refs_test::Write_File(folder + "/C:/clip.dv", Pal_Frames(1));
    std::filesystem::create_symlink(scratch.Path + "/clip.dv", folder + "/link.dv");
    struct Case {
        std::string Path;
        bool Named_By_Movie; // refused before the resolver sees it
    };
    const Case cases[] = {
        {"../clip.dv", true},
        {"media/../media/clip.dv", true},
        {folder + "/media/clip.dv", true},
        {"media\\clip.dv", true},
        {"C:/clip.dv", true},
        {"file:media/clip.dv", true},
        {"FILE:media/clip.dv", true},
        {"link.dv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        Reference_Run reference(folder, Reference_Movie("", "x.dv", c.Path));
        EXPECT_EQ(reference.Run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(reference.Video("Source"), c.Path);
        EXPECT_EQ(reference.Video("Source_Info"), "Missing");
        EXPECT_EQ(reference.Video("Standard"), "NTSC"); // the movie's own description only
        EXPECT_EQ(reference.Events.Names(orbicle::Event_Code_File_Missing), std::vector<std::string>{c.Path});
        EXPECT_EQ(reference.Events.Count(orbicle::Event_Code_File_Change), 0u);
        const std::string fields = reference.Run.All_Fields();
        EXPECT_NE(fields.find("Track 1: media file \"" + c.Path + "\" is not opened"), std::string::npos) << fields;
    }

    // A file that is not there is missing, without a message; a wider scope of references opens an absolute name.
    {
        Reference_Run reference(folder, Reference_Movie("media", "none.dv"));
        EXPECT_EQ(reference.Video("Source_Info"), "Missing");
        EXPECT_EQ(reference.Run.All_Fields().find("Track 1"), std::string::npos);
    }
    Reference_Run reference(folder, Reference_Movie("", "x.dv", scratch.Path + "/clip.dv"),
                            {{u"File_References_Scope", u"Local"}});
    EXPECT_EQ(reference.Video("Source_Info"), "");
    EXPECT_EQ(reference.Video("Standard"), "PAL");
}

// Packet by packet, the finishing waits while the clip is read and completes the movie after it.
TEST(Mpeg4ExternalMedia, PacketByPacketFinishesAfterTheClip) {
    Scratch_Folder scratch;
    refs_test::Write_File(scratch.Path + "/clip.dv", Pal_Frames(2));
    refs_test::Write_File(scratch.Path + "/movie.mov", Reference_Movie("", "clip.dv"));
    const auto run = refs_test::Analyse(scratch.Path + "/movie.mov", {{"File_NextPacket", "1"}});
    const refs_test::Packets_Read read = refs_test::Read_All_Packets(*run);
    EXPECT_LT(read.Calls, 200u);
    EXPECT_NE(read.Status & orbicle::File__Analyze::Status_Finished, 0u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Standard"), "PAL");
}

// A time-code track whose sample lies in another file: that file is read by the time-code parser, which gets the
// track's frame rate and flags.
TEST(Mpeg4ExternalMedia, TimeCodeTrackOpensItsFileWithTheTimeCodeParser) {
    Scratch_Folder scratch;
    refs_test::Write_File(scratch.Path + "/tc.bin", U32(107892)); // 01:00:00;00 at 30 drop-frame frames a second
    Dv_Movie_Options options;
    options.Timecode = Timecode_Track{};
    options.Timecode->Flags = 1; // drop frame
    options.Timecode->Number_Of_Frames = 30;
    std::string movie = Make_Dv_Movie(Pal_Frames(1), options);
    Replace_Box(movie, "moov/trak[1]/mdia/minf/dinf",
                Box("dinf", Full_Box("dref", 0, 0, U32(1) + Full_Box("alis", 0, 0, Alias_Record("", "tc.bin")))));
    Reference_Run reference(scratch.Path, movie);
    ASSERT_EQ(reference.Run.Parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_EQ(reference.Run.Field(StreamKind::Other, "Source"), "tc.bin");
    EXPECT_EQ(reference.Run.Field(StreamKind::Other, "Source_Info"), "");
    EXPECT_EQ(reference.Run.Field(StreamKind::Other, "TimeCode_FirstFrame"), "01:00:00;00");
    ASSERT_TRUE(reference.Run.Parser.Resolver);
    ASSERT_EQ(reference.Run.Parser.Resolver->Sources.size(), 1u);
    auto& source_options = reference.Run.Parser.Resolver->Sources[0]->Options;
    EXPECT_EQ(source_options["File_ForceParser"].Encode_Utf8(), "QuickTimeTC");
    EXPECT_EQ(source_options["File_ForceParser_Config"].Encode_Utf8(),
              "NumberOfFrames;30\nDropFrame;1\nNegativeTimes;0");
}

} // namespace mpeg4_external_media_test
