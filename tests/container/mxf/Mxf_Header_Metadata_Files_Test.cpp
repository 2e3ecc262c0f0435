// File_Mxf on whole files with header metadata (tests/fixtures/README, and files of the test KLV writer): the
// General and Video fields the package walk gives, the commercial names, the time-code components as Other streams
// and the start delay they give (from the source package, or from the material package on request), the DV audio
// pairs and recorded date taken from the DV parser, and the frame count taken from the frames found in a file cut
// before its footer.
#include "Mxf_Test_Support.h"

#include "support/Klv_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mxf_header_metadata_files_test {

using namespace mxf_test;

namespace {

using mxf_test::Raw_Dv_Run;

// The track number of ffmpeg's DV elements (key bytes 12-15: 18.01.01.00).
constexpr std::uint32_t Dv_Track = 0x18010100;

// The InstanceUIDs of the time-code components of mxf-dv25-tc-3.mxf, in the material and in the source package.
const vosk::Unsigned128 Material_Timecode_Uid =
    Label_Of(klv_writer::Key_From_Hex("AD.AB.44.24.2F.25.4D.C7.92.FF.00.04.00.00.00.00"));
const vosk::Unsigned128 Source_Timecode_Uid =
    Label_Of(klv_writer::Key_From_Hex("AD.AB.44.24.2F.25.4D.C7.92.FF.00.04.00.00.00.02"));

bool Starts_With(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

TEST(MxfHeaderFiles, PalDv25DescribedFromItsPackages) {
    Mxf_Run run;
    run.Run(Read_Fixture("mxf-dv25-pal-3.mxf"));
    EXPECT_TRUE(run.Parser.Is_Finished());
    const std::string fields = run.All_Fields();

    struct Case {
        StreamKind Kind;
        const char* Name;
        const char* Value;
    };
    const Case cases[] = {
        {StreamKind::General, "Format_Profile", "OP-1a"},
        {StreamKind::General, "Format_Commercial", "MXF DV"},
        {StreamKind::General, "Format_Commercial_IfAny", "DV"},
        {StreamKind::General, "Encoded_Application_CompanyName", "FFmpeg"}, // the Identification's CompanyName
        {StreamKind::Video, "ID", "2"},
        {StreamKind::Video, "Format_Settings_Wrapping", "Frame"},
        {StreamKind::Video, "Duration", "120"},
        {StreamKind::Video, "FrameRate", "25.000"},
        {StreamKind::Video, "Height", "576"},
        {StreamKind::Video, "DisplayAspectRatio", "1.333"},
        {StreamKind::Video, "ChromaSubsampling", "4:2:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run.Field(c.Kind, c.Name), c.Value) << c.Name << "\n" << fields;

    // Frame wrapping: each element the DV parser gets is one whole frame.
    const orbicle::File_DvDif* dv = run.Dv_Parser(Dv_Track);
    ASSERT_NE(dv, nullptr);
    EXPECT_TRUE(dv->Blocks_Are_Whole);
}

TEST(MxfHeaderFiles, CommercialNameFollowsTheDvKind) {
    struct Case {
        const char* Fixture;
        const char* Commercial;
    };
    for (const Case c : {Case{"mxf-dv25-pal-3.mxf", "MXF DV"}, Case{"mxf-dv50-pal-3.mxf", "MXF DVCPRO 50"}}) {
        SCOPED_TRACE(c.Fixture);
        Mxf_Run run;
        run.Run(Read_Fixture(c.Fixture));
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Commercial"), c.Commercial);
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Profile"), "OP-1a");
    }
}

// Both packages carry a time-code component starting at 10:00:00:00: one Other stream each, the material
// package's first, then the time code of the SDTI-CP system items; the video starts 10 hours in.
TEST(MxfHeaderFiles, TimecodeComponentsBecomeOtherStreamsAndGiveTheDelay) {
    Mxf_Run run;
    run.Run(Read_Fixture("mxf-dv25-tc-3.mxf"));
    EXPECT_TRUE(run.Parser.Is_Finished());
    const std::string fields = run.All_Fields();

    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), 3u) << fields;
    EXPECT_EQ(run.Field(StreamKind::Other, "MuxingMode", 2), "SDTI");
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_FirstFrame", 2), "10:00:00:00");
    const char* ids[] = {"1-Material", "1-Source"};
    for (std::uint64_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(ids[k]);
        EXPECT_EQ(run.Field(StreamKind::Other, "ID", k), ids[k]);
        EXPECT_EQ(run.Field(StreamKind::Other, "Type", k), "Time code");
        EXPECT_EQ(run.Field(StreamKind::Other, "Format", k), "MXF TC");
        EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_FirstFrame", k), "10:00:00:00");
    }
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "36000000") << fields;
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay_Source"), "Container");
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "2");
}

// The reference time code comes from the source package unless the per-analysis option asks for the material
// package's: on the muxer's file (the same start in both) the component taken is told by its InstanceUID, on a
// written file (material 01:00:00:00, source 02:00:00:00) by the delay.
TEST(MxfHeaderFiles, TimecodeReferenceFromTheMaterialPackageOnRequest) {
    klv_writer::Dv_Metadata_Options metadata;
    metadata.Material_Start_Timecode = 90000; // 01:00:00:00 at 25
    metadata.Start_Timecode = 180000;         // 02:00:00:00
    const std::string written = klv_writer::Dv_Metadata_File(Dv_Frames("pal-clean-10.dv", 3, Pal_Frame), metadata);
    const std::string muxer = Read_Fixture("mxf-dv25-tc-3.mxf");

    for (const bool from_material : {false, true}) {
        SCOPED_TRACE(from_material ? "option on" : "option off");
        Mxf_Run run;
        if (from_material) {
            EXPECT_EQ(run.Config.Set_Option(u"file_mxf_timecodefrommaterialpackage", u"1"), u"");
        }
        run.Run(muxer);
        EXPECT_EQ(run.Parser.Timecode_From_MaterialPackage, from_material);
        EXPECT_TRUE(run.Parser.TimeCode_Reference.InstanceUID.Is_Equal(from_material ? Material_Timecode_Uid
                                                                                     : Source_Timecode_Uid));
        EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "36000000");

        Mxf_Run built;
        if (from_material) built.Config.Set_File_Mxf_TimeCodeFromMaterialPackage(true);
        built.Run(written);
        EXPECT_EQ(built.Field(StreamKind::Video, "Delay"), from_material ? "3600000" : "7200000") << built.All_Fields();
        EXPECT_EQ(built.Field(StreamKind::Video, "Delay_Source"), "Container");
    }
}

// DV audio: each channel pair the DV parser finds is an Audio stream of the MXF file, named after the video track;
// the recorded date, which the file does not give, is the DV parser's.
TEST(MxfHeaderFiles, DvAudioPairsAndRecordedDateComeFromTheDvParser) {
    Mxf_Run run;
    run.Run(Read_Fixture("pal-damaged-25.mxf"));
    EXPECT_TRUE(run.Parser.Is_Finished());
    Raw_Dv_Run raw(Read_Fixture("pal-damaged-25.dv"));
    const std::string fields = run.All_Fields();

    const std::uint64_t pairs = raw.Parser.Count_Streams(StreamKind::Audio);
    ASSERT_GE(pairs, 1u);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), pairs) << fields;
    const std::string video_id = run.Field(StreamKind::Video, "ID");
    EXPECT_EQ(video_id, "2");
    for (std::uint64_t k = 0; k < pairs; ++k) {
        SCOPED_TRACE("audio stream " + std::to_string(k));
        EXPECT_TRUE(Starts_With(run.Field(StreamKind::Audio, "MuxingMode", k), "DV"))
            << run.Field(StreamKind::Audio, "MuxingMode", k);
        EXPECT_EQ(run.Field(StreamKind::Audio, "ID", k), video_id + "-" + raw.Field(StreamKind::Audio, "ID", k));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Title", k), run.Field(StreamKind::Video, "Title"));
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate", k), raw.Field(StreamKind::Audio, "SamplingRate", k));
    }
    const std::string recorded = raw.Field(StreamKind::General, "Recorded_Date");
    ASSERT_NE(recorded, "");
    EXPECT_EQ(run.Field(StreamKind::General, "Recorded_Date"), recorded);
}

// A file cut before its footer: the header metadata says 3 frames; the track's duration follows the frames found
// (all 3 when the cut is at the footer, 2 when the third edit unit is gone).
TEST(MxfHeaderFiles, FrameCountFromTheFramesFoundWhenTheFooterIsCut) {
    const std::string whole = Read_Fixture("mxf-dv25-pal-3.mxf");
    const auto dv = klv_writer::Dv_Elements(whole);
    ASSERT_EQ(dv.size(), 3u);
    // The third edit unit starts with its system item, the last element before the third DV element that is not
    // fill.
    std::uint64_t third_unit = 0;
    for (const klv_writer::Element_Location& element : klv_writer::Elements(whole)) {
        if (element.Offset >= dv[2].Offset) break;
        if (element.Key_Bytes == klv_writer::System_Item_Key()) third_unit = element.Offset;
    }
    ASSERT_GT(third_unit, dv[1].End());

    struct Case {
        std::uint64_t Cut;
        std::uint64_t Frames;
        const char* Duration;
    };
    for (const Case c : {Case{465920, 3, "120"}, Case{third_unit, 2, "80"}}) {
        SCOPED_TRACE("cut at " + std::to_string(c.Cut));
        const std::string file = whole.substr(0, static_cast<std::size_t>(c.Cut));
        Mxf_Run run(1.0F);
        run.Run(file);
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Frames_Analysed(Dv_Track), c.Frames);
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), c.Duration) << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), std::to_string(c.Frames));
    }
}

// A file of the test KLV writer with header metadata (time-code tracks, a CDCI descriptor, a named picture track)
// goes the same road as the muxer's files; the DV audio streams take the track's name.
TEST(MxfHeaderFiles, WrittenFileDescribedFromItsPackages) {
    klv_writer::Dv_Metadata_Options metadata;
    metadata.Company_Name = "Trelvox Tests";
    metadata.Picture_Track_Name = "Camera 1";
    const std::string file = klv_writer::Dv_Metadata_File(Dv_Frames("pal-clean-10.dv", 3, Pal_Frame), metadata);
    Mxf_Run run;
    run.Run(file);
    EXPECT_TRUE(run.Parser.Is_Finished());
    const std::string fields = run.All_Fields();

    EXPECT_EQ(run.Field(StreamKind::General, "Format_Profile"), "OP-1a") << fields;
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Application_CompanyName"), "Trelvox Tests");
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "2");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "120");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "25.000");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "576");
    EXPECT_EQ(run.Field(StreamKind::Video, "DisplayAspectRatio"), "1.333");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "36000000");
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 2u);
    EXPECT_EQ(run.Frames_Analysed(0x18010201), 3u);
    EXPECT_EQ(run.Field(StreamKind::Video, "Title"), "Camera 1");
    ASSERT_GE(run.Parser.Count_Streams(StreamKind::Audio), 1u);
    for (std::uint64_t k = 0; k < run.Parser.Count_Streams(StreamKind::Audio); ++k) {
        EXPECT_EQ(run.Field(StreamKind::Audio, "Title", k), "Camera 1");
        EXPECT_EQ(run.Field(StreamKind::Audio, "ID", k), "2-" + std::to_string(k));
    }
}

// A written file with a DMS-1 production framework describing the picture track (TrackID 2) by a DM segment, and a
// GC system item whose System Scheme 1 element holds a time code in each content package (where the writer left a
// fill item of its size): the picture stream gets the framework's spoken language and the time code's delay.
TEST(MxfHeaderFiles, ProductionFrameworkLanguageAndSystemSchemeDelay) {
    namespace kw = klv_writer;
    const char* const spoken_language_ul = "06.0E.2B.34.01.01.01.05.03.01.01.02.03.11.00.00";
    kw::Key framework_key = kw::Set_Key(0x01, 0x00);
    framework_key[10] = 0x04; // 0D.01.04.01.01.01.01.00, the DMS-1 production framework
    const std::string sets =
        kw::Metadata_Set(kw::Set_Key(0x41), kw::Uid(40),
                         {kw::Item_Uid(0x6101, kw::Uid(41)), {0x6102, kw::Batch(1, 4, kw::Be32(2))}}) +
        kw::Metadata_Set(framework_key, kw::Uid(41), {{0x8001, "fra"}});
    kw::Dv_File_Options options;
    options.Header_Metadata = kw::Dv_Header_Metadata(3) + sets;
    options.Dynamic_Tags = {{0x8001, kw::Key_From_Hex(spoken_language_ul)},
                            {0x6101, kw::Key_From_Hex("06.0E.2B.34.01.01.01.02.06.01.01.04.06.0C.00.00")},
                            {0x6102, kw::Key_From_Hex("06.0E.2B.34.01.01.01.04.01.07.01.05.00.00.00.00")}};
    // 10:00:00:05 and no binary groups.
    const std::string scheme = kw::Local_Set(kw::Key_From_Hex("06.0E.2B.34.02.53.01.01.0D.01.03.01.14.02.01.00"),
                                             {{0x0102, kw::Batch(1, 8, std::string("\x05\x00\x00\x10\0\0\0\0", 8))}});
    options.Fill_Between = scheme.size() - 17;
    std::string file = kw::Dv_File(Dv_Frames("pal-clean-10.dv", 3, Pal_Frame), options);
    std::size_t replaced = 0;
    for (const kw::Element_Location& element : kw::Elements(file)) {
        if (element.Key_Bytes != kw::Fill_Key() || element.End() - element.Offset != scheme.size()) continue;
        file.replace(static_cast<std::size_t>(element.Offset), scheme.size(), scheme);
        ++replaced;
    }
    ASSERT_EQ(replaced, 3u);

    Mxf_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "Language"), "fr") << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay_SystemScheme1"), "36000200");
}

} // namespace mxf_header_metadata_files_test
