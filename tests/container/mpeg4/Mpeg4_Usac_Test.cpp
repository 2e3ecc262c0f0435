// USAC tracks of MP4 files: an "mp4a" sample entry whose "esds" names object type 0x40 and whose
// AudioSpecificConfig has type 42, written by the box writer around configurations and access units of the USAC
// writer; the track's sample tables reach the USAC checks of the AAC parser.
#include "container/mpeg4/Mpeg4_Test_Support.h"
#include "support/Box_Writer.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Usac_Writer.h"

#include "parsers/audio/aac/File_Aac.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mpeg4_usac_test {

namespace {

using orbicle::StreamKind;
using trelvox_test::Full_Box;
using trelvox_test::Mp4_Audio_Movie_Options;
using namespace usac_writer;

std::string Descr(std::uint8_t tag, const std::string& body) {
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(body.size()) + body;
}

// esds: ES descriptor, decoder configuration of object type 0x40 (audio stream) holding the AudioSpecificConfig.
std::string Esds(const std::string& asc) {
    std::string config("\x40\x15", 2);
    config += std::string(11, '\0'); // buffer size, maximum and average bit rates
    const std::string decoder = Descr(4, config + Descr(5, asc));
    const std::string es = Descr(3, std::string("\x00\x01\x00", 3) + decoder + Descr(6, std::string(1, '\x02')));
    return Full_Box("esds", 0, 0, es);
}

// A stereo 48 kHz configuration of 2048 samples per frame (2:1 SBR) with a stream identifier, a uniDrc element
// of two DRC sets and a loudnessInfoSet without default loudness; its frames carry extension elements only.
Config Track_Config() {
    Config c;
    c.Core_Sbr_Index = 3;
    c.Channel_Configuration = 2;
    Element drc;
    drc.Type = Ext;
    drc.Ext_Type = Ext_UniDrc;
    drc.Config = Uni_Drc_Config(48000, 0, {{0, 0, 0x0001}, {1, 0, 0x0002}});
    Element fill;
    fill.Type = Ext;
    fill.Ext_Type = Ext_Fill;
    Element preroll;
    preroll.Type = Ext;
    preroll.Ext_Type = Ext_PreRoll;
    c.Elements = {preroll, fill, drc};
    c.Extensions = {Stream_Id(513), Extension{2, Loudness_Info_Set({}, {{1, 0, 100, {{1, 137}}}})}};
    return c;
}

// The first frame carries an AudioPreRoll with the configuration (the sync sample of the track), the others no
// extension element.
std::vector<Bytes> Frames(std::size_t count, std::size_t dependent_at = ~std::size_t(0)) {
    std::vector<Bytes> frames;
    const Bytes preroll = Audio_Pre_Roll(Usac_Config_Bytes(Track_Config()), {});
    for (std::size_t i = 0; i < count; ++i) {
        Bit_Writer bits;
        bits.Flag(i != dependent_at); // usacIndependencyFlag
        Ext_Element(bits, i == 0 ? &preroll : nullptr);
        bits.Put(0, 2); // fill and DRC gain elements absent
        bits.Align();
        frames.push_back(bits.Data);
    }
    return frames;
}

std::string Movie(const std::vector<Bytes>& frames, Mp4_Audio_Movie_Options o = {}) {
    o.Sample_Entry_Boxes = Esds(Asc(Track_Config(), 3, 2));
    for (const Bytes& frame : frames)
        o.Samples.push_back(Text(frame));
    o.Sample_Duration = 2048;
    return trelvox_test::Make_Mp4_Audio_Movie(o);
}

const char* const Compared_Fields[] = {"Format",
                                       "SamplesPerFrame",
                                       "streamIdentifier",
                                       "DrcSets_Count",
                                       "DrcSets_Effects",
                                       "Loudness_Count",
                                       "Loudness_Program",
                                       "ConformanceErrors",
                                       "ConformanceErrors drcInstructions drcSetEffect",
                                       "ConformanceErrors uniDrcConfig downmixInstructionsCount",
                                       "ConformanceWarnings"};

} // namespace

TEST(Mpeg4Usac, TrackGivesTheFieldsOfItsAccessUnits) {
    const std::vector<Bytes> frames = Frames(4);
    Mp4_Audio_Movie_Options o;
    o.Stss = std::vector<std::uint32_t>{1};
    mpeg4_test::Mpeg4_Run run;
    run.Run(Movie(frames, o));
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "USAC");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplesPerFrame"), "2048");
    EXPECT_EQ(run.Field(StreamKind::Audio, "streamIdentifier"), "513");
    EXPECT_EQ(run.Field(StreamKind::Audio, "DrcSets_Effects"), "Night / Noisy (1-0)");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Loudness_Program"), "-23.50 LKFS (1-0)");
    EXPECT_NE(run.Field(StreamKind::Audio, "ConformanceErrors drcInstructions drcSetEffect"), "");

    // The same configuration and access units fed to the AAC parser directly give the same fields.
    auto parser = std::make_unique<orbicle::File_Aac>();
    parser->Mode = orbicle::File_Aac::Mode_AudioSpecificConfig;
    sub_parser_feed::Sub_Parser_Feed direct(std::move(parser));
    direct.Frame(Asc(Track_Config(), 3, 2));
    for (const Bytes& frame : frames)
        direct.Frame(Text(frame));
    direct.Finish();
    for (const char* name : Compared_Fields)
        EXPECT_EQ(run.Field(StreamKind::Audio, name), direct.Field(StreamKind::Audio, name)) << name;
}

TEST(Mpeg4Usac, SampleTablesReachTheFrameChecks) {
    {
        // The sync sample table lists the third sample (frame 2), which is not independent.
        Mp4_Audio_Movie_Options o;
        o.Stss = std::vector<std::uint32_t>{1, 3};
        o.Stbl_Boxes =
            Full_Box("sbgp", 0, 0, std::string("prol", 4) + std::string("\0\0\0\x01\0\0\0\x01\0\0\0\x01", 12));
        mpeg4_test::Mpeg4_Run run;
        run.Run(Movie(Frames(4, 2), o));
        EXPECT_EQ(run.Field(StreamKind::Audio, "ConformanceErrors Crosscheck stss sample_number"),
                  "MP4 stss indicates this frame is an immediate play-out frame (IPF) but USAC UsacFrame "
                  "usacIndependencyFlag 0 indicates this frame is not an immediate play-out frame (IPF) (frame 2)");
    }
    {
        // Sample durations of 1024 against frames of 2048 samples.
        Mp4_Audio_Movie_Options o;
        o.Stts = {{4, 1024}};
        mpeg4_test::Mpeg4_Run run;
        std::string movie = Movie(Frames(4), o);
        run.Run(movie);
        EXPECT_EQ(run.Field(StreamKind::Audio, "ConformanceErrors Crosscheck stts sample_count"),
                  "MP4 stts sample_count 1024 does not match USAC UsacConfig coreCoderFrameLength 2048 (frames "
                  "0+1+2)");
    }
    {
        // Empty or inconsistent tables end normally.
        Mp4_Audio_Movie_Options o;
        o.Stts = {{1, 2048}};
        o.Stss = std::vector<std::uint32_t>{};
        o.Stbl_Boxes =
            Full_Box("sbgp", 0, 0, std::string("prol", 4) + std::string("\0\0\0\x01\xFF\xFF\xFF\xFF\0\0\0\x01", 12)) +
            Full_Box("sgpd", 1, 0, std::string("prol", 4) + std::string("\0\0\0\x02\0\0\0\x01\x80\x00", 10));
        mpeg4_test::Mpeg4_Run run;
        run.Run(Movie(Frames(3), o));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "USAC");
        EXPECT_EQ(run.Field(StreamKind::Audio, "ConformanceErrors sgpd_prol roll_distance"),
                  "roll_distance is -32768 but > 0 is required (frames 0+1+2)");
    }
}

} // namespace mpeg4_usac_test
