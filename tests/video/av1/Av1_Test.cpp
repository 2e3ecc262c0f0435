// AV1: the ffmpeg fixtures through the library (raw OBUs, IVF, MP4, Matroska, AVIF), and streams of the OBU writer
// through the parser: framing (Annex B, sizes, whole frames), frame counting, sequence header fields, metadata OBUs
// (HDR10, HDR10+, Dolby Vision in EMDF, scalability, time codes), the av1C record, and the GOP text rule.
#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/av1/File_Av1.h"
#include "support/Obu_Writer.h"
#include "support/Parser_Run.h"
#include "support/Rpu_Writer.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace av1_test {

using orbicle::StreamKind;
namespace ow = obu_writer;
using ow::Bytes;
using Av1_Run = trelvox_test::Container_Run<orbicle::File_Av1>;

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Reads straight from a parser that was run without the library, always from stream 0 of the kind.
// An unset field leaves an empty value, so that a comparison also catches a field that should not
// be there.
std::string Field_List(orbicle::File__Analyze& parser, std::initializer_list<const char*> names,
                       StreamKind kind = StreamKind::Video) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + parser.Query_Field_By_Name(kind, 0, name).Encode_Utf8() + ';';
    return text;
}

struct Library_Run {
    explicit Library_Run(const std::string& name, const char* parse_speed = nullptr) {
        // The option has to be set before Open, which already parses the file. A null speed leaves
        // the library's default in place.
        if (parse_speed) List.Set_Option(u"File_ParseSpeed", Wide(parse_speed));
        List.Open(Wide(std::string(TRELVOX_FIXTURES) + "/" + name));
    }
    std::string Get(StreamKind kind, const char* field) { return List.Get_Field(0, kind, 0, Wide(field)).Encode_Utf8(); }
    std::string Fields(std::initializer_list<const char*> names, StreamKind kind = StreamKind::Video) {
        std::string text;
        for (const char* name : names)
            text += std::string(name) + '=' + Get(kind, name) + ';';
        return text;
    }
    orbicle::AnalysisList List;
};

// Base_21 repeats these names in this order, so the two must be changed together.
const char* const Base_Fields[] = {"Format", "Format_Profile", "Width", "Height", "BitDepth", "ColorSpace",
                                   "ChromaSubsampling", "colour_range", "colour_description_present"};
constexpr const char* Base_21 = "Format=AV1;Format_Profile=Main@L2.0;Width=352;Height=288;BitDepth=8;ColorSpace=YUV;"
                                "ChromaSubsampling=4:2:0;colour_range=Limited;colour_description_present=;";

std::string Base_Of(Library_Run& run) {
    std::string text;
    for (const char* name : Base_Fields)
        text += std::string(name) + '=' + run.Get(StreamKind::Video, name) + ';';
    return text;
}

// A low-overhead stream: a temporal delimiter, the sequence header, the extra OBUs, then frames (key, then inter).
Bytes Stream(const ow::Sequence& sequence, const std::vector<Bytes>& extra = {}, unsigned frames = 2) {
    // Extra OBUs come after the sequence header, so the parser already knows the sequence when it
    // reaches them, and before the first frame. One temporal delimiter serves for the whole
    // stream, whatever the number of frames.
    Bytes out = ow::Join({ow::Temporal_Delimiter(), ow::Sequence_Header(sequence)});
    for (const Bytes& obu : extra)
        out = ow::Join({out, obu});
    for (unsigned k = 0; k < frames; ++k)
        out = ow::Join({out, ow::Frame(k == 0 ? 0 : 1)});
    return out;
}

// The parser after a whole raw stream, as a file (ParseSpeed 1 unless given).
struct Raw_Run {
    // The framing must be chosen before the run, since the parser cannot change its mind about
    // bytes already read. Text is declared ahead of Run and is therefore destroyed after it, which
    // keeps the bytes alive as long as the parser.
    explicit Raw_Run(const Bytes& bytes, bool annex_b = false, float speed = 1.0F) : Run(speed) {
        Run.Parser.Length_Delimited = annex_b;
        Text = ow::Text(bytes);
        Run.Run(Text);
    }
    std::string Text;
    Av1_Run Run;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Fixtures

TEST(Av1Files, RawObuStreamByTheRegistry) {
    // At default speed the parser stops early, and no GOP text is given. At speed 1 all 21 frames
    // are seen, which is enough for the pattern and the frame count.
    Library_Run fast("av1-21.obu");
    EXPECT_EQ(fast.Get(StreamKind::General, "Format"), "AV1");
    EXPECT_EQ(Base_Of(fast), Base_21);
    EXPECT_EQ(fast.Get(StreamKind::Video, "Format_Settings_GOP"), "");

    Library_Run full("av1-21.obu", "1");
    EXPECT_EQ(Base_Of(full), Base_21);
    EXPECT_EQ(full.Fields({"Format_Settings_GOP", "FrameCount"}), "Format_Settings_GOP=M=1, N=4;FrameCount=21;");
}

TEST(Av1Files, FramesShownLaterAreCountedOnce) {
    // libaom's default coding holds frames back and shows them later: 24 pictures in 32 frame headers.
    Library_Run full("av1-hidden.obu", "1");
    EXPECT_EQ(full.Get(StreamKind::Video, "FrameCount"), "24");
}

TEST(Av1Files, DefaultSpeedFinishesAtTheEighthFrame) {
    const std::string bytes = trelvox_test::Read_Fixture("av1-21.obu");
    Av1_Run run(0.5F);
    run.Run(bytes);
    EXPECT_TRUE(run.Parser.Is_Finished());
    // Eight of the 21 frames are read. The letters show a key frame at every fourth place, the N=4
    // that the full run reports.
    EXPECT_EQ(run.Parser.Frame_Count, 8U);
    EXPECT_EQ(run.Parser.Frame_Letters, "IPPPIPPP");
}

TEST(Av1Files, ColourDescriptionAndFilmGrain) {
    const char* expected = "BitDepth=10;colour_description_present=Yes;colour_primaries=BT.2020;"
                           "transfer_characteristics=PQ;matrix_coefficients=BT.2020 non-constant;"
                           "colour_range=Limited;Format_Settings=Film Grain Synthesis;";
    // The same coding once as raw OBUs and once in Matroska: both ways must lead to identical
    // fields.
    for (const char* name : {"av1-pq10-grain.obu", "av1-pq10-grain.mkv"}) {
        Library_Run run(name);
        EXPECT_EQ(run.Fields({"BitDepth", "colour_description_present", "colour_primaries", "transfer_characteristics",
                              "matrix_coefficients", "colour_range", "Format_Settings"}),
                  expected)
            << name;
        EXPECT_EQ(run.Get(StreamKind::Video, "Format_Profile"), "Main@L2.0") << name;
    }
}

TEST(Av1Files, Hdr10Metadata) {
    Library_Run run("av1-hdr10.obu");
    EXPECT_EQ(run.Fields({"HDR_Format", "HDR_Format_Compatibility", "MasteringDisplay_ColorPrimaries",
                          "MasteringDisplay_Luminance", "MaxCLL", "MaxFALL"}),
              "HDR_Format=SMPTE ST 2086;HDR_Format_Compatibility=HDR10;MasteringDisplay_ColorPrimaries=Display P3;"
              "MasteringDisplay_Luminance=min: 0.0050 cd/m2, max: 1000 cd/m2;MaxCLL=1000;MaxFALL=400;");
}

TEST(Av1Files, ThroughTheContainers) {
    // For these two only the presence of a format and profile is checked; the full set of fields
    // is compared below for one of them.
    for (const char* name : {"av1-21.ivf", "ivf-av1-10.ivf"}) {
        Library_Run run(name);
        EXPECT_EQ(run.Get(StreamKind::Video, "Format"), "AV1") << name;
        EXPECT_NE(run.Get(StreamKind::Video, "Format_Profile"), "") << name;
    }
    Library_Run ivf("av1-21.ivf");
    EXPECT_EQ(Base_Of(ivf), Base_21);

    Library_Run mp4("av1.mp4");
    EXPECT_EQ(mp4.Fields({"Format", "Format_Profile", "BitDepth", "ChromaSubsampling"}),
              "Format=AV1;Format_Profile=Main@L2.0;BitDepth=8;ChromaSubsampling=4:2:0;");

    // The picture is looked up among the Image streams, not the Video streams, and its profile is
    // High where the other fixtures with a checked profile have Main.
    Library_Run avif("still-64.avif");
    EXPECT_EQ(avif.List.Get_Field(0, StreamKind::Image, 0, u"Format_Profile").Encode_Utf8(), "High@L2.0");
}

// ---------------------------------------------------------------------------------------------------------------
// Framing and counting

TEST(Av1Framing, AnnexBUnitsAreWalked) {
    trelvox_test::Trace_On trace;
    // Annex B puts a length in front of three levels: each OBU here, then the frame unit and the
    // temporal unit around it. The last two are added by the double Sized where the file is
    // joined.
    const Bytes tu1 = ow::Join({ow::Sized(ow::Temporal_Delimiter()),
                                ow::Sized(ow::Sequence_Header({})), ow::Sized(ow::Frame(0))});
    const Bytes tu2 = ow::Join({ow::Sized(ow::Temporal_Delimiter()), ow::Sized(ow::Frame(1))});
    const Bytes file = ow::Join({ow::Sized(ow::Sized(tu1)), ow::Sized(ow::Sized(tu2))});
    Raw_Run run(file, true);
    EXPECT_TRUE(run.Run.Parser.Is_Accepted());
    EXPECT_EQ(run.Run.Parser.Frame_Count, 2U);
    for (const char* name : {"temporal_unit", "frame_unit", "sequence_header", "frame"})
        EXPECT_NE(run.Run.Trace.find(name), std::string::npos) << name;

    // A low-overhead stream read as Annex B: a temporal unit size, then a zero frame unit size with data left.
    Raw_Run wrong(Stream({}), true);
    EXPECT_TRUE(wrong.Run.Parser.Is_Finished());
    EXPECT_FALSE(wrong.Run.Parser.Is_Accepted());
}

TEST(Av1Framing, Cases) {
    trelvox_test::Trace_On trace;
    const ow::Sequence main;
    // A reduced still picture header leaves out the frame type, which is why the frames under it
    // are counted but get no letter.
    ow::Sequence still;
    still.Reduced_Still = true;
    struct Case {
        const char* What;
        Bytes Data;
        bool Annex_B;
        const char* Message; // in the trace; null: none expected
        // Frames that come before any sequence header are not counted, so that case expects 0 and
        // no acceptance. A delimiter with a payload only causes a message: the sequence and both
        // frames after it are still read.
        std::uint64_t Frames;
        bool Accepted;
    };
    // After the OBU header byte, eight size bytes have the continuation bit set and a ninth
    // follows. AV1 allows a leb128 number eight bytes at most, so the size cannot be read.
    const Bytes long_leb = {0x12, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    // The outer length says 4, but the OBU behind it is only a header byte and a size byte of 0,
    // so the two sizes contradict each other.
    const Bytes mismatch = ow::Join({ow::Sized(ow::Join({ow::Sized(ow::Join({ow::Leb128(4), ow::Obu(2, {})}))}))});
    const std::vector<Case> cases = {
        {"eight continuation bytes", ow::Join({long_leb, Stream(main)}), false, "Size is wrong", 0, false},
        {"obu_size against the Annex B size", ow::Join({mismatch, ow::Sized(ow::Sized(ow::Sized(ow::Sequence_Header(main))))}),
         true, "obu_size mismatch", 0, false},
        {"no size field in a file", ow::Join({ow::Obu(2, {}, false), Stream(main)}), false, "obu_size", 0, false},
        {"temporal delimiter with a payload", ow::Join({ow::Obu(2, {0x00}), Stream(main)}), false, "Size is wrong", 2,
         true},
        {"frames before the sequence header", ow::Join({ow::Frame(0), ow::Frame(1), ow::Frame(1)}), false, nullptr, 0,
         false},
        {"reduced still picture", Stream(still, {}, 3), false, nullptr, 3, true},
    };
    for (const Case& c : cases) {
        Raw_Run run(c.Data, c.Annex_B);
        if (c.Message) {
            EXPECT_NE(run.Run.Trace.find(c.Message), std::string::npos) << c.What;
        }
        EXPECT_EQ(run.Run.Parser.Frame_Count, c.Frames) << c.What;
        EXPECT_EQ(run.Run.Parser.Is_Accepted(), c.Accepted) << c.What;
    }
    // The same stream as the last case, run again for its letters.
    Raw_Run still_run(Stream(still, {}, 3));
    EXPECT_EQ(still_run.Run.Parser.Frame_Letters, "");

    // A shown existing frame is counted without a letter.
    Raw_Run shown(Stream(main, {ow::Frame(0, true)}, 2));
    EXPECT_EQ(shown.Run.Parser.Frame_Count, 3U);
    EXPECT_EQ(shown.Run.Parser.Frame_Letters, "IP");

    // A frame coded to be shown later is counted when it is shown, not twice.
    Raw_Run hidden(ow::Join({Stream(main, {}, 1), ow::Hidden_Frame(1), ow::Frame(1), ow::Frame(0, true)}));
    EXPECT_EQ(hidden.Run.Parser.Frame_Count, 3U);
    EXPECT_EQ(hidden.Run.Parser.Frame_Letters, "IPP");
}

TEST(Av1Framing, WholeFramesOfAContainer) {
    const ow::Sequence main;
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Av1_Parser());
    feed.Start();
    // An OBU without a size field takes the rest of the sample; a truncated OBU drops the rest silently.
    feed.Frame(ow::Text(ow::Join({ow::Temporal_Delimiter(), ow::Sequence_Header(main), ow::Obu(6, ow::Frame_Header_Payload(0), false)})));
    // Three bytes are taken off the end, so the size of the frame OBU reaches past the sample.
    // That frame is not counted, and the next sample must be read as if nothing had happened: the
    // first and third samples make the 2 frames and the letters IP.
    Bytes cut = ow::Join({ow::Temporal_Delimiter(), ow::Frame(1)});
    cut.resize(cut.size() - 3);
    feed.Frame(ow::Text(cut));
    feed.Frame(ow::Text(ow::Join({ow::Temporal_Delimiter(), ow::Frame(1)})));
    feed.Finish();
    // The cast relies on Make_Av1_Parser creating a File_Av1; the members read below belong to
    // that class.
    auto& parser = static_cast<orbicle::File_Av1&>(*feed.Sub);
    EXPECT_EQ(parser.Frame_Count, 2U);
    EXPECT_EQ(parser.Frame_Letters, "IP");
    EXPECT_EQ(parser.Maximum_Element_Size, orbicle::File_Av1::Maximum_Temporal_Unit);
    EXPECT_EQ(feed.Field(StreamKind::Video, "Format_Profile"), "Main@L2.0");
}

TEST(Av1Framing, ConfigurationRecordDescribesTheStreamFirst) {
    trelvox_test::Trace_On trace;
    ow::Sequence s;
    // The level index holds the major level minus 2 in its upper bits and the minor level in the
    // lowest two: 8 gives 2 + 8 / 4 = 4 and 8 % 4 = 0, so L4.0.
    s.Level = 8;
    s.High_Bitdepth = true;
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Av1_Parser());
    // No sample follows the record, so the fields must come from it and the sequence header inside
    // it.
    feed.Config_Record(ow::Text(ow::Av1c(s, ow::Sequence_Header(s))));
    EXPECT_EQ(feed.Field(StreamKind::Video, "Format_Profile"), "Main@L4.0");
    EXPECT_EQ(feed.Field(StreamKind::Video, "BitDepth"), "10");
}

// ---------------------------------------------------------------------------------------------------------------
// Sequence header fields

TEST(Av1SequenceHeader, Cases) {
    struct Case {
        const char* What;
        ow::Sequence Seq;
        const char* Expected;
    };
    ow::Sequence high31;
    high31.Profile = 1;
    // Index 31 means no particular level, and the profile is then written without the "@L" part.
    high31.Level = 31;
    ow::Sequence p5;
    // A profile number without a name leaves the name empty but keeps the level: index 4 gives
    // "@L3.0".
    p5.Profile = 5;
    p5.Level = 4;
    ow::Sequence mono;
    mono.Mono = true;
    mono.Full_Range = true;
    // Monochrome has only luma, so the colour space is Y and there is no subsampling, while the
    // range is still coded and reported.
    ow::Sequence srgb;
    srgb.Profile = 1;
    srgb.Colour_Description = true;
    srgb.Primaries = 1;
    srgb.Transfer = 13;
    // Primaries 1, transfer 13 and matrix 0 together make AV1 take the picture as sRGB. The header
    // then holds no range bit or subsampling, and both fields stay empty.
    srgb.Matrix = 0;
    ow::Sequence positioned;
    positioned.Chroma_Position = 2;
    positioned.Level = 13;
    // Timing information is coded before the level, so index 13 is read correctly as 5.1 only if
    // the parser steps over it exactly.
    positioned.Timing = true;
    ow::Sequence pro12;
    pro12.Profile = 2;
    pro12.High_Bitdepth = true;
    // The 12-bit flag exists only in profile 2 with high bit depth on, so all three have to be set
    // together.
    pro12.Twelve_Bit = true;
    const std::vector<Case> cases = {
        {"profile 1, level 31", high31, "Format_Profile=High;ColorSpace=YUV;ChromaSubsampling=4:4:4;colour_range=Limited;"},
        {"profile 5, level 4", p5, "Format_Profile=@L3.0;ColorSpace=YUV;ChromaSubsampling=4:2:2;colour_range=Limited;"},
        {"monochrome", mono, "Format_Profile=Main@L2.0;ColorSpace=Y;ChromaSubsampling=;colour_range=Full;"},
        {"sRGB", srgb, "Format_Profile=High@L2.0;ColorSpace=RGB;ChromaSubsampling=;colour_range=;"},
        {"chroma position", positioned,
         "Format_Profile=Main@L5.1;ColorSpace=YUV;ChromaSubsampling=4:2:0;colour_range=Limited;"},
        {"12 bits", pro12, "Format_Profile=Professional@L2.0;ColorSpace=YUV;ChromaSubsampling=4:2:0;colour_range=Limited;"},
    };
    for (const Case& c : cases) {
        Raw_Run run(Stream(c.Seq));
        EXPECT_EQ(Field_List(run.Run.Parser, {"Format_Profile", "ColorSpace", "ChromaSubsampling", "colour_range"}),
                  c.Expected)
            << c.What;
    }
    Raw_Run run(Stream(positioned));
    EXPECT_EQ(Field_List(run.Run.Parser, {"ChromaSubsampling_Position"}), "ChromaSubsampling_Position=Type 2;");
    Raw_Run deep(Stream(pro12));
    EXPECT_EQ(Field_List(deep.Run.Parser, {"BitDepth"}), "BitDepth=12;");

    // A second sequence header with other values changes nothing.
    ow::Sequence other;
    other.Width = 640;
    other.Profile = 1;
    Raw_Run twice(Stream({}, {ow::Sequence_Header(other)}));
    // The second header has width 640 and profile 1, but the values of the first remain.
    EXPECT_EQ(Field_List(twice.Run.Parser, {"Format_Profile", "Width"}), "Format_Profile=Main@L2.0;Width=352;");
}

// ---------------------------------------------------------------------------------------------------------------
// Metadata OBUs

TEST(Av1Metadata, Cases) {
    trelvox_test::Trace_On trace;
    // One RPU serves all the EMDF cases below, which wrap the same bytes in different faulty ways.
    rpu_writer::Rpu rpu;
    rpu.vdr_rpu_profile = 1;
    const Bytes rpu_bytes = rpu_writer::Write(rpu);
    ow::Mdcv other;
    // The maximum is in units of 1/256 cd/m2, so this means 4000. The case that uses it expects
    // 1000, the value of the first MDCV.
    other.Max = 4000 * 256;
    ow::Sequence pq; // the colour description HDR10 asks for
    pq.High_Bitdepth = true;
    pq.Colour_Description = true;
    pq.Primaries = 9;
    pq.Transfer = 16;
    pq.Matrix = 9;
    struct Case {
        const char* What;
        std::vector<Bytes> Obus;
        // Whether HDR10+ and mastering display metadata are both listed, joined by " / ", or only
        // HDR10+ is.
        bool Legacy;
        const char* Expected; // HDR_Format, its version and compatibility, MaxCLL
        const char* Message;  // in the trace, or null
    };
    // Each case adds its OBUs to the same PQ sequence. Tone mapping decides between HDR10+ profile
    // B and A. Behind country code 0xFF the HDR10+ bytes are not taken up, and the faulty Dolby
    // wrappers fill no HDR field. Light levels of 0 count as unknown, so MaxCLL stays empty
    // instead of showing 0.
    const std::vector<Case> cases = {
        {"second MDCV", {ow::Mdcv_Obu({}), ow::Mdcv_Obu(other)}, false,
         "HDR_Format=SMPTE ST 2086;HDR_Format_Version=;HDR_Format_Compatibility=HDR10;"
         "MasteringDisplay_Luminance=min: 0.0050 cd/m2, max: 1000 cd/m2;MaxCLL=;",
         nullptr},
        // Without mastering display the completion gives no HDR10 compatibility.
        {"HDR10+ alone", {ow::Hdr10Plus(true)}, false,
         "HDR_Format=SMPTE ST 2094 App 4;HDR_Format_Version=1;HDR_Format_Compatibility=;"
         "MasteringDisplay_Luminance=;MaxCLL=;",
         nullptr},
        {"HDR10+ with tone mapping and MDCV", {ow::Hdr10Plus(true), ow::Mdcv_Obu({})}, false,
         "HDR_Format=SMPTE ST 2094 App 4;HDR_Format_Version=1;HDR_Format_Compatibility=HDR10+ Profile B;"
         "MasteringDisplay_Luminance=min: 0.0050 cd/m2, max: 1000 cd/m2;MaxCLL=;",
         nullptr},
        {"HDR10+ without tone mapping and MDCV", {ow::Hdr10Plus(false), ow::Mdcv_Obu({})}, false,
         "HDR_Format=SMPTE ST 2094 App 4;HDR_Format_Version=1;HDR_Format_Compatibility=HDR10+ Profile A;"
         "MasteringDisplay_Luminance=min: 0.0050 cd/m2, max: 1000 cd/m2;MaxCLL=;",
         nullptr},
        {"HDR10+ and MDCV, legacy display", {ow::Hdr10Plus(true), ow::Mdcv_Obu({})}, true,
         "HDR_Format=SMPTE ST 2094 App 4 / SMPTE ST 2086;HDR_Format_Version=1 / ;"
         "HDR_Format_Compatibility=HDR10+ Profile B / HDR10;"
         "MasteringDisplay_Luminance=min: 0.0050 cd/m2, max: 1000 cd/m2;MaxCLL=;",
         nullptr},
        {"country code 0xFF", {ow::T35({0xFF, 0xB5, 0x00, 0x3C, 0x00, 0x01, 0x04})}, false,
         "HDR_Format=;HDR_Format_Version=;HDR_Format_Compatibility=;MasteringDisplay_Luminance=;MaxCLL=;", nullptr},
        {"Dolby code not 0x800", {ow::Dolby_T35(ow::Emdf(rpu_bytes), 0x801)}, false,
         "HDR_Format=;HDR_Format_Version=;HDR_Format_Compatibility=;MasteringDisplay_Luminance=;MaxCLL=;", nullptr},
        {"EMDF version 1", {ow::Dolby_T35(ow::Emdf(rpu_bytes, 1))}, false,
         "HDR_Format=;HDR_Format_Version=;HDR_Format_Compatibility=;MasteringDisplay_Luminance=;MaxCLL=;",
         "(Unparsed emdf_container data)"},
        {"EMDF payload too large", {ow::Dolby_T35(ow::Emdf(rpu_bytes, 0, 256, 4000))}, false,
         "HDR_Format=;HDR_Format_Version=;HDR_Format_Compatibility=;MasteringDisplay_Luminance=;MaxCLL=;",
         "emdf_payload_size is too large"},
        {"light levels of 0", {ow::Cll(0, 0)}, false,
         "HDR_Format=;HDR_Format_Version=;HDR_Format_Compatibility=;MasteringDisplay_Luminance=;MaxCLL=;", nullptr},
        {"time code", {ow::Timecode()}, false,
         "HDR_Format=;HDR_Format_Version=;HDR_Format_Compatibility=;MasteringDisplay_Luminance=;MaxCLL=;",
         "hours_value"},
    };
    for (const Case& c : cases) {
        // The setting is global to the process. It is put back right after the run, before any
        // check, so that the next case and the other tests start from the normal display. The
        // fields are read after that, so their form must already be settled by the run.
        orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(c.Legacy);
        Raw_Run run(Stream(pq, c.Obus));
        orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(false);
        EXPECT_EQ(Field_List(run.Run.Parser, {"HDR_Format", "HDR_Format_Version", "HDR_Format_Compatibility",
                                              "MasteringDisplay_Luminance", "MaxCLL"}),
                  c.Expected)
            << c.What;
        if (c.Message) {
            EXPECT_NE(run.Run.Trace.find(c.Message), std::string::npos) << c.What;
        }
        // Holds for the faulty metadata too: it may lose its own fields but must not cost the
        // stream its acceptance.
        EXPECT_TRUE(run.Run.Parser.Is_Accepted()) << c.What;
    }
}

TEST(Av1Metadata, DolbyVisionRpuInEmdf) {
    rpu_writer::Rpu rpu;
    rpu.vdr_rpu_profile = 1;
    // The RPU is wrapped three times: in an EMDF container, in a T.35 message and in a metadata
    // OBU. This is the intact counterpart of the EMDF cases above.
    Raw_Run run(Stream({}, {ow::Dolby_T35(ow::Emdf(rpu_writer::Write(rpu)))}));
    // Only a part of each value is looked for, because the fields may hold further text around it.
    EXPECT_NE(run.Run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "HDR_Format").Encode_Utf8().find("Dolby Vision"),
              std::string::npos);
    EXPECT_NE(run.Run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "HDR_Format_Profile").Encode_Utf8().find("dav1.10"),
              std::string::npos);
}

TEST(Av1Metadata, ScalabilityModes) {
    // Mode 3 arrives twice but is listed once. Mode 40 has no name and is shown by its number, and
    // it stands last in the text although it came first.
    Raw_Run run(Stream({}, {ow::Scalability(40), ow::Scalability(3), ow::Scalability(3)}));
    EXPECT_EQ(Field_List(run.Run.Parser, {"Format_Settings"}),
              "Format_Settings=Scalable Video Coding (L2T2) / Scalable Video Coding (40);");
    // Mode 14 carries a structure: one layer with its dimensions.
    trelvox_test::Trace_On trace;
    // After the mode byte 14, 0x20 sets just the flag for dimensions, with a layer count of one.
    // The rest is width 0x0160 = 352 and height 0x0120 = 288.
    const Bytes structure = {14, 0x20, 0x01, 0x60, 0x01, 0x20};
    Raw_Run ss(Stream({}, {ow::Metadata(3, structure)}));
    EXPECT_EQ(Field_List(ss.Run.Parser, {"Format_Settings"}), "Format_Settings=Scalable Video Coding (SS);");
    EXPECT_NE(ss.Run.Trace.find("spatial_layer_max_width"), std::string::npos);
}

TEST(Av1Metadata, BadInputEndsInMessages) {
    const std::string clean = trelvox_test::Read_Fixture("av1-hdr10.obu");
    // The cuts range from a single byte to half the file. The test asks only that the parser comes
    // to an end, not what it has found.
    for (std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{40}, clean.size() / 2}) {
        Av1_Run run;
        const std::string part = clean.substr(0, cut);
        run.Run(part);
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
    std::string flipped = clean;
    // Every 37th byte is changed, beginning with the first OBU header. The mask is not zero, so
    // each of these bytes really differs.
    for (std::size_t at = 0; at < flipped.size(); at += 37)
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    Av1_Run run;
    run.Run(flipped);
    EXPECT_TRUE(run.Parser.Is_Finished());
    // Annex B sizes near 2^56.
    Raw_Run huge(ow::Join({ow::Leb128(std::uint64_t{1} << 56), ow::Leb128(std::uint64_t{1} << 55), Stream({})}), true);
    // 2^56 takes nine leb128 bytes, one more than AV1 allows, while 2^55 just fits into eight but
    // is far larger than the data.
    EXPECT_TRUE(huge.Run.Parser.Is_Finished());
}

// ---------------------------------------------------------------------------------------------------------------
// GOP text

TEST(Av1Gop, BuildGopText) {
    struct Case {
        const char* Letters;
        // Passed apart from the letters. It equals the length of the text, spaces included, in
        // every case except the last, where 17 letters against 16 frames give no GOP text.
        std::uint64_t Frames;
        const char* Expected;
    };
    const Case cases[] = {
        {"IPPPIPPPIPPPIPPPIPPPI", 21, "M=1, N=4"},
        {"IPPPIPPPIPPPI", 13, ""},
        {"IIIIIII", 7, "N=1"},
        {"IPPPIPPPIPPIPPPIPPPI", 20, ""},
        {"IP IPPPIPPPIPPPIPPPIPPPI", 24, "M=1, N=4"},
        {"IPPPIPPPIPPPIPPPIPPPI IP", 24, "M=1, N=4"},
        {"IPPPIPPPIPPPIPPPI", 17, "M=1, N=4"},
        {"IPPPIPPPIPPPIPPPI", 16, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orbicle::File_Av1::Build_Gop_Text(c.Letters, c.Frames), c.Expected) << c.Letters;
}

// A file whose first byte reads as an OBU header without a size is no stream of OBUs: refused at its first buffer,
// where the rest of it became one element held whole (a large XML document took 16 MiB of memory).
TEST(Av1Files, FileThatIsNoObuStreamIsRefusedAtOnce) {
    // The first character, 0x3C, reads as an OBU header with type 7, the extension bit set and the
    // size bit clear.
    std::string xml = "<?xml version=\"1.0\"?>\n<root>";
    // 2 MiB of text, so that a parser that went on collecting would be seen taking more buffers.
    while (xml.size() < 0x200000)
        xml += "<item a=\"1\">text</item>\n";
    Av1_Run run;
    run.Run(xml);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    // One buffer means that the refusal came from the first data alone, without waiting for the
    // end of the file.
    EXPECT_EQ(run.Buffers, 1U);
}

} // namespace av1_test
