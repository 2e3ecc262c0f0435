// The essence path and the essence sub-parser factory of the MXF parser: which parser a descriptor or an element
// key gives (DV above all), placeholder streams, the nested-MXF refusal inside a nested parser, the colour-range
// deduction, the shared ancillary parser, DV frames fed with their frame numbers, and the bound on essence records.
#include "Mxf_Test_Support.h"

#include "config/Event_Records.h"
#include "framework/Framework_Test_Parsers.h"
#include "parsers/archive/File_Unknown.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/video/avc/File_Avc.h"
#include "support/Klv_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mxf_essence_test {

namespace {

using mxf_test::Mxf_Run;
using orbicle::File_DvDif;
using orbicle::Mxf_Descriptor;
using orbicle::Mxf_Essence;
using orbicle::No_Value;
using orbicle::StreamKind;

vosk::Unsigned128 U128(const char* hex) {
    return mxf_test::Label_Of(klv_writer::Key_From_Hex(hex));
}

// The factory in the order the essence path calls it: the choosers with the descriptor (coding, which falls back
// to the container, then the key), then the key alone when nothing was chosen.
void Run_Factory(orbicle::File_Mxf& parser, Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    if (descriptor) {
        parser.Choose_Essence_Parser_By_Coding(essence, descriptor);
        if (essence.Parsers.empty()) parser.Choose_Essence_Parser_By_Key(essence, descriptor);
    }
    if (essence.Parsers.empty()) parser.Choose_Essence_Parser_By_Key(essence, nullptr);
}

// The key of an essence element that no chooser knows (a private item of no known maker).
constexpr const char* Unmatched_Key = "06.0E.2B.34.01.02.01.01.0E.7F.7F.7F.01.01.01.01";

TEST(MxfEssenceFactory, DvFromCodingLabelContainerLabelOrKeyIsOneBareDvParser) {
    struct Case {
        const char* Name;
        const char* Coding; // null: unset
        const char* Container;
        const char* Key;
        bool With_Descriptor;
    };
    const Case cases[] = {
        {"DV coding label", "06.0E.2B.34.04.01.01.01.04.01.02.02.02.01.02.00", nullptr, Unmatched_Key, true},
        {"DV coding label, other variant", "06.0E.2B.34.04.01.01.0A.04.01.02.02.02.05.03.07", nullptr, Unmatched_Key,
         true},
        {"DV-DIF container label only", nullptr, "06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.41.01", Unmatched_Key,
         true},
        {"GC compound key, element type 01", nullptr, nullptr, "06.0E.2B.34.01.02.01.01.0D.01.03.01.18.01.01.01",
         false},
        {"GC compound key, element type 02", nullptr, nullptr, "06.0E.2B.34.01.02.01.01.0D.01.03.01.18.04.02.03",
         false},
        // A compressed-picture coding label of another family chooses nothing; the key gives the DV parser.
        {"other picture family, then the key", "06.0E.2B.34.04.01.01.01.04.01.02.02.7F.01.00.00", nullptr,
         "06.0E.2B.34.01.02.01.01.0D.01.03.01.18.01.02.01", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mxf_Run run;
        run.Parser.Current_Key = U128(c.Key);
        Mxf_Descriptor& descriptor = run.Parser.Descriptors[U128("00.00.00.00.00.00.00.00.00.00.00.00.00.00.00.01")];
        descriptor.StreamKind = StreamKind::Video;
        if (c.Coding) descriptor.EssenceCompression = U128(c.Coding);
        if (c.Container) descriptor.EssenceContainer = U128(c.Container);
        Mxf_Essence essence;
        Run_Factory(run.Parser, essence, c.With_Descriptor ? &descriptor : nullptr);

        ASSERT_EQ(essence.Parsers.size(), 1u);
        EXPECT_EQ(essence.StreamKind, StreamKind::Video);
        const auto* dv = dynamic_cast<const File_DvDif*>(essence.Parsers.front().get());
        ASSERT_NE(dv, nullptr);
        // No setting at all: a default DV parser.
        const File_DvDif reference;
        EXPECT_EQ(dv->Container_Pack_Code, reference.Container_Pack_Code);
        EXPECT_EQ(dv->Container_Ignore_Audio, reference.Container_Ignore_Audio);
        EXPECT_EQ(dv->Container_Bit_Rate_Estimate, reference.Container_Bit_Rate_Estimate);
        EXPECT_EQ(dv->Demux_Level_Mask, reference.Demux_Level_Mask);
        EXPECT_EQ(dv->Blocks_Are_Whole, reference.Blocks_Are_Whole);
        EXPECT_FALSE(dv->Is_Sub_Parser);
        EXPECT_FALSE(run.Parser.Essence_May_Carry_Captions);
    }
}

TEST(MxfEssenceFactory, OtherPictureFamilyChoosesNothingByCoding) {
    Mxf_Run run;
    run.Parser.Current_Key = U128("06.0E.2B.34.01.02.01.01.0D.01.03.01.18.01.02.01");
    Mxf_Descriptor descriptor;
    descriptor.EssenceCompression = U128("06.0E.2B.34.04.01.01.01.04.01.02.02.7F.01.00.00");
    // Even with a DV container label: a well-formed coding label decides alone.
    descriptor.EssenceContainer = U128("06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.41.01");
    Mxf_Essence essence;
    run.Parser.Choose_Essence_Parser_By_Coding(essence, &descriptor);
    EXPECT_TRUE(essence.Parsers.empty());
    EXPECT_EQ(essence.StreamKind, StreamKind::None);
}

// ANC and VBI data elements get their parsers: the ancillary-data parser is the one shared by the file.
TEST(MxfEssenceFactory, AncillaryAndVbiElementsGetTheirParsers) {
    {
        Mxf_Run run;
        run.Parser.Current_Key = U128("06.0E.2B.34.01.02.01.01.0D.01.03.01.17.01.02.01");
        Mxf_Essence essence;
        run.Parser.Choose_Essence_Parser_By_Key(essence, nullptr);
        ASSERT_EQ(essence.Parsers.size(), 1u);
        EXPECT_EQ(essence.Parsers.front().get(), run.Parser.Ancillary_Parser.get());
        EXPECT_EQ(essence.Parsers.front()->Parser_Label, "Ancillary");
        EXPECT_TRUE(run.Parser.Essence_May_Carry_Captions);
        static_cast<void>(essence.Parsers.front().release()); // the file's parser owns it
    }
    {
        Mxf_Run run;
        run.Parser.Current_Key = U128("06.0E.2B.34.01.02.01.01.0D.01.03.01.17.01.01.01");
        Mxf_Essence essence;
        run.Parser.Choose_Essence_Parser_By_Key(essence, nullptr);
        ASSERT_EQ(essence.Parsers.size(), 1u);
        EXPECT_EQ(essence.Parsers.front()->Parser_Label, "Vbi");
        EXPECT_EQ(run.Parser.Ancillary_Parser, nullptr);
        EXPECT_TRUE(run.Parser.Essence_May_Carry_Captions);
    }
}

// A GC picture element 05 without a descriptor gets the candidates of MPEG video, AVC and HEVC that the library
// has: the MPEG video parser first, the AVC parser among the others, a Video stream that may carry captions.
TEST(MxfEssenceFactory, GcPictureElementGetsTheMpegVideoAndAvcCandidates) {
    Mxf_Run run;
    run.Parser.Current_Key = U128("06.0E.2B.34.01.02.01.01.0D.01.03.01.15.01.05.01");
    Mxf_Essence essence;
    run.Parser.Choose_Essence_Parser_By_Key(essence, nullptr);
    ASSERT_FALSE(essence.Parsers.empty());
    EXPECT_EQ(essence.Parsers.front()->Parser_Label, "MPEG Video");
    EXPECT_EQ(essence.StreamKind, StreamKind::Video);
    bool avc = false;
    for (const auto& parser : essence.Parsers)
        avc = avc || dynamic_cast<const orbicle::File_Avc*>(parser.get()) != nullptr;
    EXPECT_TRUE(avc);
    EXPECT_TRUE(run.Parser.Essence_May_Carry_Captions);
}

// A GC sound element without a descriptor is plain PCM: one PCM parser, an Audio stream.
TEST(MxfEssenceFactory, GcSoundIsAPcmParser) {
    Mxf_Run run;
    run.Parser.Current_Key = U128("06.0E.2B.34.01.02.01.01.0D.01.03.01.16.01.01.01");
    Mxf_Essence essence;
    run.Parser.Choose_Essence_Parser_By_Key(essence, nullptr);
    ASSERT_EQ(essence.Parsers.size(), 1u);
    EXPECT_NE(dynamic_cast<orbicle::File_Pcm*>(essence.Parsers.front().get()), nullptr);
    EXPECT_EQ(essence.StreamKind, StreamKind::Audio);
}

TEST(MxfEssenceFactory, NegativeParseSpeedChoosesNothing) {
    Mxf_Run run(-1.0F);
    run.Parser.Current_Key = U128("06.0E.2B.34.01.02.01.01.0D.01.03.01.18.01.02.01");
    Mxf_Descriptor descriptor;
    descriptor.EssenceCompression = U128("06.0E.2B.34.04.01.01.01.04.01.02.02.02.01.02.00");
    descriptor.EssenceContainer = U128("06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.41.01");
    Mxf_Essence essence;
    Run_Factory(run.Parser, essence, &descriptor);
    EXPECT_TRUE(essence.Parsers.empty());
    EXPECT_EQ(essence.StreamKind, StreamKind::None);
}

TEST(MxfEssenceFactory, GcSystemElementIsNestedMxfOnlyOutsideANestedParser) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "top level");
        Mxf_Run run;
        run.Parser.Is_Sub_Parser = nested;
        run.Parser.Current_Key = U128("06.0E.2B.34.01.02.01.01.0D.01.03.01.14.01.01.01");
        Mxf_Essence essence;
        run.Parser.Choose_Essence_Parser_By_Key(essence, nullptr);
        ASSERT_EQ(essence.Parsers.size(), nested ? 0u : 1u);
        if (!nested) {
            EXPECT_NE(dynamic_cast<orbicle::File_Mxf*>(essence.Parsers.front().get()), nullptr);
        }
        EXPECT_EQ(essence.StreamKind, StreamKind::None);
    }
}

// Formats the library does not parse still get a stream of their kind with its format name.
TEST(MxfEssenceFactory, PlaceholdersDeclareTheirStream) {
    struct Case {
        const char* Key;
        StreamKind Kind;
        const char* Field;
        const char* Value;
    };
    const Case cases[] = {
        {"06.0E.2B.34.01.02.01.01.0D.01.03.01.15.01.01.01", StreamKind::Video, "Format", "HDCAM"},
        {"06.0E.2B.34.01.02.01.01.0D.01.03.01.15.01.03.01", StreamKind::Video, "Format", "YUV"},
        {"06.0E.2B.34.01.02.01.01.0D.01.03.01.15.01.1B.01", StreamKind::Video, "Format", "JPEG XS"},
        {"06.0E.2B.34.01.02.01.01.0D.01.03.01.16.01.09.01", StreamKind::Audio, "Format", "Alaw"},
        {"06.0E.2B.34.01.02.01.01.0D.01.03.01.07.01.21.01", StreamKind::Other, "Format", "ANC Packet"},
        {"06.0E.2B.34.01.02.01.01.0D.01.03.01.07.01.78.01", StreamKind::Other, "Format", "Control"},
        {"06.0E.2B.34.01.02.01.01.0D.01.03.01.17.01.0F.01", StreamKind::Other, "Format", "Supplemental"},
        // The ancillary placeholder names its muxing mode and leaves the essence's kind alone.
        {"06.0E.2B.34.01.02.01.01.0D.01.03.01.17.01.09.01", StreamKind::Other, "MuxingMode", "xANC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        Mxf_Run run;
        run.Parser.Current_Key = U128(c.Key);
        Mxf_Essence essence;
        run.Parser.Choose_Essence_Parser_By_Key(essence, nullptr);
        ASSERT_EQ(essence.Parsers.size(), 1u);
        orbicle::File__Analyze& parser = *essence.Parsers.front();
        ASSERT_NE(dynamic_cast<orbicle::File_Unknown*>(&parser), nullptr);
        EXPECT_TRUE(parser.Is_Sub_Parser);
        EXPECT_EQ(parser.Count_Streams(c.Kind), 1u);
        EXPECT_EQ(parser.Query_Field_By_Name(c.Kind, 0, c.Field).Encode_Utf8(), c.Value);
        EXPECT_EQ(essence.StreamKind, std::string(c.Field) == "MuxingMode" ? StreamKind::None : c.Kind);
    }
}

TEST(MxfEssenceFactory, ColourRangeAtTenBits) {
    constexpr std::uint32_t Unset = 0xFFFFFFFF;
    struct Case {
        std::uint32_t Black, White, Range;
        const char* Expected; // null: nothing stored
    };
    const Case cases[] = {
        {64, 940, 897, "Limited"}, {0, 1023, 1024, "Full"},   {64, 940, 900, "Min: 64, Max: 940, Chroma range: 900"},
        {64, 940, Unset, nullptr}, {64, Unset, 900, nullptr}, // one reference level only, not forced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Range);
        Mxf_Run run;
        Mxf_Descriptor descriptor;
        descriptor.BlackRefLevel = c.Black;
        descriptor.WhiteRefLevel = c.White;
        descriptor.ColorRange = c.Range;
        run.Parser.Deduce_Colour_Range(&descriptor, false, 10);
        const auto found = descriptor.Infos.find("colour_range");
        if (!c.Expected) {
            EXPECT_EQ(found, descriptor.Infos.end());
            continue;
        }
        ASSERT_NE(found, descriptor.Infos.end());
        EXPECT_EQ(found->second.Encode_Utf8(), c.Expected);
    }

    // The bit depth may come from the descriptor; RGBA descriptors need no ColorRange.
    Mxf_Run run;
    Mxf_Descriptor rgba;
    rgba.Type = 3;
    rgba.BlackRefLevel = 0;
    rgba.WhiteRefLevel = 255;
    rgba.Infos["BitDepth"] = u"8";
    run.Parser.Deduce_Colour_Range(&rgba, false, 0);
    EXPECT_EQ(rgba.Infos["colour_range"].Encode_Utf8(), "Full");
}

// The ancillary parser sits in the lists of several essences but belongs to the MXF parser: destroyed once (the
// sanitizer run catches a second destruction).
TEST(MxfEssenceFactory, SharedAncillaryParserIsDestroyedOnce) {
    auto parser = std::make_unique<orbicle::File_Mxf>();
    parser->Ancillary_Parser = std::make_unique<orbicle::File_Unknown>();
    orbicle::File__Analyze* shared = parser->Ancillary_Parser.get();
    parser->Essences[0x17010201].Parsers.emplace_back(shared);
    parser->Essences[0x17010202].Parsers.emplace_back(shared);
    parser->Essences[0x17010202].Parsers.push_back(std::make_unique<orbicle::File_Unknown>());
    parser.reset();
    SUCCEED();
}

// ---------------------------------------------------------------------------------------------------------------
// The essence path on whole files

// A File_Mxf run that records the events of its analysis.
struct Logged_Run : Mxf_Run {
    Logged_Run() { Log.Register(Config); }
    framework_test::Event_Log Log;
};

TEST(MxfEssencePath, FrameWrappedDvIsFedFrameByFrameWithItsFrameNumbers) {
    const std::vector<std::string> frames = mxf_test::Dv_Frames("ffmpeg-pal-3.dv", 3, mxf_test::Pal_Frame);
    const std::string file = klv_writer::Dv_File(frames);
    Logged_Run run;
    run.Parser.Demux_Option = orbicle::Global_Config::Demux_Container;
    run.Run(file);

    ASSERT_EQ(run.Parser.Essences.size(), 1u);
    const auto& [track_number, essence] = *run.Parser.Essences.begin();
    EXPECT_EQ(track_number, 0x18010201u);
    EXPECT_EQ(essence.StreamKind, StreamKind::Video);
    EXPECT_EQ(essence.Element_Total, 3u);
    EXPECT_EQ(essence.Element_Size, mxf_test::Pal_Frame);
    EXPECT_EQ(essence.StreamPos, -1); // no descriptor
    ASSERT_NE(run.Dv_Parser(), nullptr);
    EXPECT_TRUE(run.Dv_Parser()->Is_Accepted());
    EXPECT_EQ(run.Frames_Analysed(), 3u);
    EXPECT_EQ(run.Parser.First_Essence_TrackNumber, 0x18010201u);
    EXPECT_EQ(run.Parser.Essence_Element_Count, 3u);
    EXPECT_EQ(run.Parser.Essence_Order, std::vector<std::uint32_t>{0x18010201u});
    EXPECT_EQ(run.Parser.Essence_TrackNumbers.size(), 3u);

    // One DV frame event per element, and each element demuxed with its frame number, in file order.
    std::vector<std::uint64_t> dv_numbers, demux_numbers;
    for (const auto& event : run.Log.Events) {
        if (event.Bytes.size() < sizeof(orbicle::Event_Record_Header)) continue; // no common head
        const std::uint64_t number = framework_test::Event_Log::Read_U64(event, 192);
        if (event.Code == orbicle::Event_Code_DvDif_Frame_Counts) dv_numbers.push_back(number);
        if (orbicle::Event_Id_Of(event.Code) == orbicle::Event_Id_Demux) demux_numbers.push_back(number);
    }
    EXPECT_EQ(dv_numbers, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(demux_numbers, (std::vector<std::uint64_t>{0, 1, 2}));
    // The reference track drives the container's frame counter.
    EXPECT_EQ(essence.Frame_Number, 3);
}

TEST(MxfEssencePath, ElementsOfDifferentSizesShareOneRecord) {
    const std::vector<std::string> frames = mxf_test::Dv_Frames("ffmpeg-pal-3.dv", 2, mxf_test::Pal_Frame);
    std::string file = klv_writer::Dv_File(frames, {.Footer = false, .Random_Index_Pack = false});
    file += klv_writer::Klv(klv_writer::Essence_Key(0x18, 0x01, 0x02, 0x01), std::string(1000, '\0'));
    Mxf_Run run;
    run.Run(file);
    ASSERT_EQ(run.Parser.Essences.size(), 1u);
    EXPECT_EQ(run.Parser.Essences.begin()->second.Element_Total, 3u);
    EXPECT_EQ(run.Parser.Essences.begin()->second.Element_Size, No_Value);
}

// At most 1024 essence records; elements of further track numbers are skipped, the overflow reported once.
TEST(MxfEssencePath, TooManyEssenceTracksAreBoundedAndReportedOnce) {
    klv_writer::Partition_Fields fields;
    fields.Operational_Pattern = klv_writer::OP1a_Label();
    std::string file = klv_writer::Partition_Pack(2, 4, fields);
    for (std::uint32_t k = 0; k < 2000; ++k)
        file +=
            klv_writer::Klv(klv_writer::Essence_Key(0x7F, static_cast<std::uint8_t>(k >> 16),
                                                    static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)),
                            "x");
    Mxf_Run run;
    run.Run(file);
    EXPECT_LE(run.Parser.Essences.size(), orbicle::Mxf_Max_Essence_Tracks);
    EXPECT_EQ(run.Parser.Essences.size(), orbicle::Mxf_Max_Essence_Tracks);
    EXPECT_TRUE(run.Parser.Too_Many_Essences_Reported);
    EXPECT_EQ(mxf_test::Count_Of(run.All_Fields(), "Too many essence tracks"), 1u);
}

} // namespace

} // namespace mxf_essence_test
