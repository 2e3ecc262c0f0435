// Matroska HDR metadata: the colour names of the Colour element, the ITU-T T.35 payloads of BlockAdditional
// elements (HDR Vivid and SMPTE ST 2094-40) and their resolution with the mastering display into Video stream 0.
#include "Ebml_Writer.h"
#include "config/Global_Config.h"
#include "framework/Field_Rows.h"
#include "parsers/container/matroska/File_Mk.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mk_hdr_test {

namespace {

using orbicle::StreamKind;
using trelvox_test::Pal_Frame;
using trelvox_test::Read_Fixture;
namespace ew = ebml_writer;

using Mk_Run = trelvox_test::Container_Run<orbicle::File_Mk>;

std::string Field(orbicle::File__Analyze& parser, const char* name) {
    return parser.Query_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8();
}

std::string Hex(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// SMPTE ST 2094-40 application_version 1 (0 for the second), one window, the nine standard percentiles and a
// tone-mapping curve of nine anchors: HDR10+ Profile B.
const std::string St2094_Version_1 =
    Hex("014000000138809c404e202710240e1a802e1a80561a80ce1a81961a825e1a82d61a82fe1a831e1a8"
        "00060020026008020080200802008020000");
const std::string St2094_Version_0 =
    Hex("004000000138809c404e202710240e1a802e1a80561a80ce1a81961a825e1a82d61a82fe1a831e1a8"
        "00060020026008020080200802008020000");

std::string Hdr10_Plus(const std::string& metadata) {
    return Hex("b5003c000104") + metadata;
}
// T/UWA 005 with system_start_code 1, four PQ values, no tone mapping and no saturation mapping.
std::string Hdr_Vivid(std::uint8_t system_start_code = 1) {
    return Hex("2600040005") + std::string(1, static_cast<char>(system_start_code)) + Hex("10020030040000");
}

// A Cluster of one BlockGroup per payload: a DV frame of track 1 with a BlockMore of BlockAddID 4 holding it.
std::string Clusters_With_T35(const std::vector<std::string>& payloads) {
    static const std::string frame = Read_Fixture("ffmpeg-pal-3.dv").substr(0, Pal_Frame);
    std::string groups;
    std::int16_t time = 0;
    for (const std::string& payload : payloads) {
        ew::Block_Layout block;
        block.Timecode = time;
        time += 40;
        block.Frames = {frame};
        const std::string more = ew::Element(0xA6, ew::Uint(0xEE, 4) + ew::Element(0xA5, payload));
        groups += ew::Element(0xA0, ew::Element(0xA1, ew::Block_Payload(block, false)) + ew::Element(0x75A1, more));
    }
    return ew::Element(0x1F43B675, ew::Uint(0xE7, 0) + groups);
}

const std::string Mastering =
    ew::Element(0x55D0, ew::Float64(0x55D1, 0.68) + ew::Float64(0x55D2, 0.32) + ew::Float64(0x55D3, 0.265) +
                            ew::Float64(0x55D4, 0.69) + ew::Float64(0x55D5, 0.15) + ew::Float64(0x55D6, 0.06) +
                            ew::Float64(0x55D7, 0.3127) + ew::Float64(0x55D8, 0.329) + ew::Float64(0x55D9, 1000) +
                            ew::Float32(0x55DA, 0.005F));

std::string Hdr_File(const std::vector<std::string>& payloads, const std::string& colour = {}) {
    ew::Dv_Matroska_Options options;
    options.Extra_Track_Entry = ew::Element(ew::id::Video, ew::Uint(ew::id::PixelWidth, 720) +
                                                               (colour.empty() ? "" : ew::Element(0x55B0, colour)));
    options.Extra_Clusters = Clusters_With_T35(payloads);
    options.Cues = false;
    return ew::Dv_Matroska({}, options);
}

class MkHdr : public ::testing::Test {
protected:
    void TearDown() override { orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(false); }
};

TEST_F(MkHdr, ColourCodesGetTheirNames) {
    Mk_Run run;
    run.Run(Hdr_File({}, ew::Uint(0x55B1, 9) + ew::Uint(0x55BA, 16) + ew::Uint(0x55BB, 9)));
    EXPECT_EQ(Field(run.Parser, "colour_primaries"), "BT.2020");
    EXPECT_EQ(Field(run.Parser, "transfer_characteristics"), "PQ");
    EXPECT_EQ(Field(run.Parser, "matrix_coefficients"), "BT.2020 non-constant");
    EXPECT_EQ(Field(run.Parser, "ColorSpace"), "YUV");
}

TEST_F(MkHdr, T35PayloadsAndTheMasteringDisplay) {
    struct Case {
        const char* What;
        std::vector<std::string> Payloads;
        bool Mastering;
        bool Legacy;
        const char* Format;
        const char* Version;
        const char* Compatibility;
    };
    const Case cases[] = {
        {"HDR Vivid", {Hdr_Vivid()}, false, false, "HDR Vivid", "1", ""},
        {"HDR Vivid of another system", {Hdr_Vivid(2)}, false, false, "", "", ""},
        {"HDR10+", {Hdr10_Plus(St2094_Version_1)}, false, false, "SMPTE ST 2094 App 4", "1", "HDR10+ Profile B"},
        {"only the first payload counts",
         {Hdr10_Plus(St2094_Version_1), Hdr10_Plus(St2094_Version_0)},
         false,
         false,
         "SMPTE ST 2094 App 4",
         "1",
         "HDR10+ Profile B"},
        {"both and a mastering display",
         {Hdr_Vivid(), Hdr10_Plus(St2094_Version_1)},
         true,
         false,
         "SMPTE ST 2094 App 4 / HDR Vivid",
         "1 / 1",
         "HDR10+ Profile B"},
        {"legacy display",
         {Hdr_Vivid(), Hdr10_Plus(St2094_Version_1)},
         true,
         true,
         "SMPTE ST 2094 App 4 / HDR Vivid / SMPTE ST 2086",
         "1 / 1 / ",
         "HDR10+ Profile B"},
        {"mastering display alone", {}, true, false, "SMPTE ST 2086", "", ""},
        {"other T.35 origin", {Hex("b5003c000105") + St2094_Version_1, Hex("2600050005")}, false, false, "", "", ""},
        {"cut payloads",
         {Hdr10_Plus(St2094_Version_1.substr(0, 20)), Hdr_Vivid().substr(0, 8)},
         false,
         false,
         "",
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(c.Legacy);
        Mk_Run run;
        run.Run(Hdr_File(c.Payloads, c.Mastering ? Mastering : std::string()));
        EXPECT_EQ(Field(run.Parser, "HDR_Format"), c.Format);
        EXPECT_EQ(Field(run.Parser, "HDR_Format_Version"), c.Version);
        // What the metadata claims; on 8-bit DV without BT.2020 and PQ the completion then withdraws every HDR10
        // claim from the stream.
        const std::uint64_t row = orbicle::Field_Rows::Of(StreamKind::Video).Find("HDR_Format_Compatibility");
        const auto claims = run.Parser.Hdr_Fields.find(row);
        EXPECT_EQ(claims == run.Parser.Hdr_Fields.end() ? "" : claims->second[0].Encode_Utf8(), c.Compatibility);
        EXPECT_EQ(Field(run.Parser, "HDR_Format_Compatibility"), "");
        EXPECT_EQ(Field(run.Parser, "MasteringDisplay_ColorPrimaries"), c.Mastering ? "Display P3" : "");
        EXPECT_EQ(Field(run.Parser, "MasteringDisplay_Luminance"),
                  c.Mastering ? "min: 0.0050 cd/m2, max: 1000 cd/m2" : "");
    }
}

// The 24-byte Dolby Vision configuration record: version 1.0, the profile, level 6, RPU and base layer, the
// base-layer compatibility.
std::string Dv_Record(std::uint8_t profile, std::uint8_t compatibility) {
    const std::uint32_t bits =
        (std::uint32_t{profile} << 25) | (6u << 19) | (1u << 18) | (1u << 16) | (std::uint32_t{compatibility} << 12);
    return std::string("\x01\x00", 2) + ew::Be(bits, 4) + std::string(18, '\0');
}

std::string Dolby_Vision_File(const std::string& mapping_type, const std::string& record, const std::string& colour) {
    ew::Dv_Matroska_Options options;
    options.Extra_Track_Entry = ew::Element(ew::id::Video, ew::Uint(ew::id::PixelWidth, 720) +
                                                               (colour.empty() ? "" : ew::Element(0x55B0, colour))) +
                                ew::Block_Addition_Mapping(1, mapping_type, record, "Dolby Vision configuration");
    options.Cues = false;
    return ew::Dv_Matroska({Read_Fixture("ffmpeg-pal-3.dv").substr(0, Pal_Frame)}, options);
}

// The configuration record of a "dvcC" or "dvvC" block addition mapping describes the track as the same record in
// a movie's sample entry does; a mapping of another type is passed over.
TEST_F(MkHdr, DolbyVisionConfigurationOfABlockAdditionMapping) {
    for (const char* type : {"dvcC", "dvvC"}) {
        SCOPED_TRACE(type);
        Mk_Run run;
        run.Run(Dolby_Vision_File(type, Dv_Record(8, 1), {}));
        EXPECT_EQ(Field(run.Parser, "HDR_Format"), "Dolby Vision");
        EXPECT_EQ(Field(run.Parser, "HDR_Format_Version"), "1.0");
        EXPECT_EQ(Field(run.Parser, "HDR_Format_Profile"), "dvhe.08");
        EXPECT_EQ(Field(run.Parser, "HDR_Format_Level"), "06");
        EXPECT_EQ(Field(run.Parser, "HDR_Format_Settings"), "BL+RPU");
        EXPECT_EQ(Field(run.Parser, "HDR_Format_Compression"), "None");
    }
    Mk_Run other;
    other.Run(Dolby_Vision_File("hvcE", Dv_Record(8, 1), {}));
    EXPECT_EQ(Field(other.Parser, "HDR_Format"), "");

    // With the mastering display of the Colour element the lists stay aligned: its entry comes second.
    Mk_Run mastering;
    mastering.Run(Dolby_Vision_File("dvcC", Dv_Record(8, 1), Mastering));
    EXPECT_EQ(Field(mastering.Parser, "HDR_Format"), "Dolby Vision / SMPTE ST 2086");
    EXPECT_EQ(Field(mastering.Parser, "HDR_Format_Version"), "1.0");
    EXPECT_EQ(Field(mastering.Parser, "HDR_Format_Profile"), "dvhe.08");
    EXPECT_EQ(Field(mastering.Parser, "MasteringDisplay_ColorPrimaries"), "Display P3");

    // Profile 5 names its colours; the Colour element's codes do not add theirs.
    Mk_Run profile5;
    profile5.Run(
        Dolby_Vision_File("dvcC", Dv_Record(5, 0), ew::Uint(0x55B1, 9) + ew::Uint(0x55BA, 16) + ew::Uint(0x55BB, 9)));
    EXPECT_EQ(Field(profile5.Parser, "HDR_Format_Profile"), "dvhe.05");
    EXPECT_EQ(Field(profile5.Parser, "colour_primaries"), "BT.2020");
    EXPECT_EQ(Field(profile5.Parser, "transfer_characteristics"), "PQ");
    EXPECT_EQ(Field(profile5.Parser, "matrix_coefficients"), "IPT-PQ-C2");
}

} // namespace

} // namespace mk_hdr_test
