// AAC read through every container that carries it: the files ffmpeg made of one stream (ADTS, LATM, MP4,
// Matroska, transport stream, IEC 61937), the committed container fixtures, and the creation services the
// containers call.
#include "core/Orbicle_Internal.h"
#include "parsers/audio/aac/File_Aac.h"
#include "parsers/shared/Stream_Parsers.h"
#include "support/Mpega_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace aac_containers_test {

namespace {

using orbicle::File_Aac;
using orbicle::StreamKind;
using Fields = std::vector<std::pair<const char*, const char*>>;

// The library's analysis of a committed fixture at parse speed 1, with the fields as the parsers stored them
// (the presentation otherwise folds "Format_Profile" into "Format_AdditionalFeatures" and renames the layout's
// channels).
class Fixture_Analysis {
public:
    explicit Fixture_Analysis(const std::string& name, bool every_block = false) {
        Analysis.Set_Option(u"ParseSpeed", u"1");
        if (every_block) Analysis.Set_Option(u"File_Macroblocks_Parse", u"1");
        Analysis.Set_Option(u"File_HighestFormat", u"0");
        Analysis.Set_Option(u"File_ChannelLayout", u"");
        const std::string path = std::string(TRELVOX_FIXTURES) + "/" + name;
        Opened = Analysis.Open_File(vosk::WideString().Decode_Utf8(path)) != 0;
    }
    std::string Field(StreamKind kind, std::uint64_t pos, const char* name) {
        return Analysis.Get_Field_By_Name(kind, pos, vosk::WideString().Decode_Utf8(name)).Encode_Utf8();
    }
    // The position of the Audio stream whose "ID" is id; the first Audio stream for an empty id.
    std::uint64_t Audio_Position(const std::string& id) {
        const std::uint64_t count = Analysis.Get_Stream_Count(StreamKind::Audio);
        for (std::uint64_t pos = 0; pos < count; ++pos)
            if (id.empty() || Field(StreamKind::Audio, pos, "ID") == id) return pos;
        return count;
    }
    trelvox_test::Legacy_On Legacy;
    orbicle::Orbicle_Internal Analysis;
    bool Opened = false;
};

const Fields Lc_48k_Stereo = {
    {"Format", "AAC"}, {"Format_Profile", "LC"}, {"SamplingRate", "48000"}, {"Channel(s)", "2"}};

} // namespace

TEST(AacContainers, OneStreamInEveryContainer) {
    struct Case {
        const char* File;
        const char* General_Format;
        Fields Expected;
    };
    const std::vector<Case> cases = {
        {"aac-lc-20.aac", "ADTS", {}},
        {"aac-lc-20.latm", "LATM", {}},
        {"aac-lc-20.mp4", "MPEG-4", {{"CodecID", "mp4a-40-2"}}},
        {"aac.m4a", "MPEG-4", {{"Format_Settings_SBR", "No (Explicit)"}, {"CodecID", "mp4a-40-2"}}},
        {"aac-lc-20.mka", "Matroska", {{"CodecID", "A_AAC-2"}}},
        {"aac-lc-20.ts", "MPEG-TS", {{"MuxingMode", "ADTS"}}},
        {"aac.spdif", "SMPTE ST 337", {}},
        {"h264-aac.mp4", "MPEG-4", {{"Format_Settings_SBR", "No (Explicit)"}}},
    };
    for (const Case& c : cases) {
        Fixture_Analysis run(c.File);
        ASSERT_TRUE(run.Opened) << c.File;
        EXPECT_EQ(run.Field(StreamKind::General, 0, "Format"), c.General_Format) << c.File;
        const std::uint64_t audio = run.Audio_Position("");
        ASSERT_LT(audio, run.Analysis.Get_Stream_Count(StreamKind::Audio)) << c.File;
        for (const auto& [name, value] : Lc_48k_Stereo)
            EXPECT_EQ(run.Field(StreamKind::Audio, audio, name), value) << c.File << ": " << name;
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(StreamKind::Audio, audio, name), value) << c.File << ": " << name;
    }
}

// A transport stream read in part (the default speed) still gives its ADTS stream the rate of the frames read,
// as a full read gives (72 kbit/s beside AVC, AC-3 and E-AC-3), unrounded: the stream is VBR.
TEST(AacContainers, TransportStreamRateAtEverySpeed) {
    for (const char* speed : {"0.5", "1"}) {
        orbicle::Orbicle_Internal analysis;
        analysis.Set_Option(u"ParseSpeed", vosk::WideString().Decode_Utf8(speed));
        const std::string path = std::string(TRELVOX_FIXTURES) + "/ts-h264-ac3-aac-eac3.ts";
        ASSERT_NE(analysis.Open_File(vosk::WideString().Decode_Utf8(path)), 0u);
        std::uint64_t audio = 0;
        while (audio < analysis.Get_Stream_Count(StreamKind::Audio) &&
               analysis.Get_Field_By_Name(StreamKind::Audio, audio, u"Format") != u"AAC")
            ++audio;
        ASSERT_LT(audio, analysis.Get_Stream_Count(StreamKind::Audio)) << speed;
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, audio, u"BitRate").Encode_Utf8(), "72122") << speed;
    }
}

// ffmpeg writes its AAC target as both the average and the maximum rate of the MP4 descriptor, and mkvmerge's
// statistics tags give the average of the blocks: the access units' sizes differ, so the stream is variable and its
// measured or declared rate is never rounded to a standard one (96 kbit/s), at either speed.
TEST(AacContainers, TargetRateIsNoConstantRate) {
    const std::pair<const char*, const char*> cases[] = {
        {"aac-96k-2s.mp4", "96621"},
        {"aac-96k-2s.mov", "96621"},
        {"aac-96k-2s-mkvmerge.mkv", "96398"},
    };
    for (const char* speed : {"0.5", "1"})
        for (const auto& [name, rate] : cases) {
            orbicle::Orbicle_Internal analysis;
            analysis.Set_Option(u"ParseSpeed", vosk::WideString().Decode_Utf8(speed));
            const std::string path = std::string(TRELVOX_FIXTURES) + "/" + name;
            ASSERT_NE(analysis.Open_File(vosk::WideString().Decode_Utf8(path)), 0u) << name;
            EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"BitRate").Encode_Utf8(), rate)
                << name << " " << speed;
            EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"BitRate_Mode").Encode_Utf8(), "VBR")
                << name << " " << speed;
        }
}

TEST(AacContainers, CommittedContainerFixtures) {
    struct Case {
        const char* File;
        const char* Id; // "" for the first Audio stream
        Fields Expected;
    };
    const std::vector<Case> cases = {
        // The stream's size is that of its raw AAC packets: the sequence header's configuration is the container's.
        {"flv-h264-aac.flv",
         "",
         {{"Format", "AAC"},
          {"Format_Profile", "LC"},
          {"SamplingRate", "44100"},
          {"Channel(s)", "2"},
          {"StreamSize", "16377"}}},
        // The tag header says 44 kHz stereo for every AAC stream: the configuration's values hold.
        {"flv-aac-mono-22k.flv",
         "",
         {{"Format", "AAC"}, {"SamplingRate", "22050"}, {"Channel(s)", "1"}, {"StreamSize", "1131"}}},
        {"ts-h264-ac3-aac-eac3.ts",
         "258",
         {{"Format", "AAC"},
          {"Format_Profile", "LC"},
          {"MuxingMode", "ADTS"},
          {"SamplingRate", "48000"},
          {"Channel(s)", "1"}}},
        {"ts-hevc-dvb.ts", "258", {{"Format", "AAC"}, {"MuxingMode", "LATM"}}},
    };
    for (const Case& c : cases) {
        Fixture_Analysis run(c.File);
        ASSERT_TRUE(run.Opened) << c.File;
        const std::uint64_t audio = run.Audio_Position(c.Id);
        ASSERT_LT(audio, run.Analysis.Get_Stream_Count(StreamKind::Audio)) << c.File;
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(StreamKind::Audio, audio, name), value) << c.File << ": " << name;
    }
}

TEST(AacContainers, ProgramConfigurationInTheDecoderConfiguration) {
    Fixture_Analysis run("aac-pce-51.mp4");
    ASSERT_TRUE(run.Opened);
    const Fields expected = {{"Format", "AAC"},
                             {"Format_Profile", "LC"},
                             {"SamplingRate", "48000"},
                             {"Channel(s)", "6"},
                             {"ChannelPositions", "Front: L C R, Side: C, Back: L R"},
                             {"ChannelPositions/String2", "3/1/2"},
                             {"ChannelLayout", "L R C Cs Lrs Rrs"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.Field(StreamKind::Audio, 0, name), value) << name;
}

// Tags around an ADTS file: found and counted by the tags part at both parse speeds.
TEST(AacContainers, TagsAroundAdts) {
    const std::string audio = trelvox_test::Read_Fixture("aac-lc-20.aac");
    const std::string id3v2 = mpega_writer::Id3v2(100), ape = mpega_writer::Ape(50, true);
    for (const float speed : {1.0F, 0.3F}) {
        trelvox_test::Container_Run<File_Aac> run(speed);
        run.Run(id3v2 + audio + ape);
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "ADTS") << speed;
        EXPECT_EQ(run.Parser.Leading_Tags_Bytes, id3v2.size()) << speed;
        EXPECT_EQ(run.Parser.Trailing_Tags_Bytes, ape.size()) << speed;
        EXPECT_EQ(run.Field(StreamKind::General, "StreamSize"), std::to_string(id3v2.size() + ape.size())) << speed;
        // The Audio stream is the frames only.
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), std::to_string(audio.size())) << speed;
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000") << speed;
        if (speed >= 1) {
            EXPECT_EQ(run.Parser.Frame_Count, 11u);
        }
    }
}

// The services the containers call on the parser they made.
TEST(AacContainers, CreationServices) {
    const std::vector<std::pair<std::uint8_t, File_Aac::Aac_Mode>> modes = {
        {0, File_Aac::Mode_Unknown},      {1, File_Aac::Mode_AudioSpecificConfig},
        {2, File_Aac::Mode_Payload},      {3, File_Aac::Mode_ADIF},
        {4, File_Aac::Mode_ADTS},         {5, File_Aac::Mode_LATM},
        {6, File_Aac::Mode_HEAACWAVEINFO}};
    for (const auto& [input, mode] : modes) {
        const std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Make_Aac_Parser(input, 7);
        const auto* aac = dynamic_cast<const File_Aac*>(parser.get());
        ASSERT_NE(aac, nullptr) << int(input);
        EXPECT_EQ(aac->Mode, mode) << int(input);
        EXPECT_EQ(aac->Frames_To_Fill, 7u);
    }

    // Matroska's "A_AAC/MPEG4/LC/SBR" at 24000 Hz: the stream is described before any frame is read.
    auto parser = orbicle::Make_Aac_Parser(1, 0);
    orbicle::Set_Aac_Audio_Config(*parser, 24000, 2, true, false);
    auto& aac = static_cast<File_Aac&>(*parser);
    auto info = [&aac](const char* name) {
        const auto found = aac.Infos.find(name);
        return found == aac.Infos.end() ? std::string() : found->second.Encode_Utf8();
    };
    EXPECT_EQ(info("Format_Profile"), "HE-AAC");
    EXPECT_EQ(info("SamplingRate"), "48000");
    // A later sampling frequency with object type 255 keeps the profile and its signalling.
    orbicle::Set_Aac_Audio_Config(*parser, 24000, 255, false, false);
    EXPECT_EQ(info("Format_Profile"), "HE-AAC");
    EXPECT_EQ(info("SamplingRate"), "48000");
    orbicle::Set_Aac_Raw_Frames(*parser);
    EXPECT_EQ(aac.Mode, File_Aac::Mode_Payload);

    orbicle::Set_Aac_Audio_Profile_Level(*parser, 0x29); // AAC Profile, level 2
    EXPECT_NE(aac.AudioProfileLevel.Profile, 0xFF);
    orbicle::Set_Aac_Container_Settings(*parser, 44100, true);
    EXPECT_EQ(aac.Container_SamplingRate, 44100u);
    EXPECT_TRUE(aac.No_Channel_Fields);

    // Other parsers are left alone.
    auto other = orbicle::Make_Mpega_Parser(false);
    orbicle::Set_Aac_Audio_Config(*other, 24000, 2, true, false);
    orbicle::Set_Aac_Raw_Frames(*other);
    orbicle::Set_Aac_Audio_Profile_Level(*other, 0x29);
}

} // namespace aac_containers_test

namespace aac_containers_test {

// Every raw data block walked to its last codeword through each container: no "Errors", every frame counted.
TEST(AacContainers, EveryBlockWalkedInEveryContainer) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"aac-lc-20.aac", "11"}, {"aac-lc-20.latm", "11"}, {"aac-lc-20.mp4", "11"}, {"aac-pce-51.mp4", "11"},
        {"aac-lc-20.mka", "11"}, {"aac-lc-20.ts", "11"},   {"ts-hevc-dvb.ts", ""},
    };
    for (const auto& [file, frames] : cases) {
        Fixture_Analysis run(file, true);
        ASSERT_TRUE(run.Opened) << file;
        const std::uint64_t audio = run.Audio_Position(std::string(file) == "ts-hevc-dvb.ts" ? "258" : "");
        ASSERT_LT(audio, run.Analysis.Get_Stream_Count(StreamKind::Audio)) << file;
        EXPECT_EQ(run.Field(StreamKind::Audio, audio, "Format"), "AAC") << file;
        EXPECT_EQ(run.Field(StreamKind::Audio, audio, "Errors"), "") << file;
        if (*frames) {
            EXPECT_EQ(run.Field(StreamKind::Audio, audio, "FrameCount"), frames) << file;
        }
    }
}

} // namespace aac_containers_test
