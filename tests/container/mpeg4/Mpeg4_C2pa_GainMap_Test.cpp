// Blocks that the movie parser hands to image-metadata parsers: the C2PA manifest store of a "uuid" box, and the
// ISO 21496-1 metadata of an AVIF tone-map item.
#include "Mpeg4_Test_Support.h"

#include "support/Jpeg_Builder.h"
#include "support/Jumbf_Writer.h"

#include <array>
#include <string>

namespace mpeg4_test {
namespace mpeg4_c2pa_gainmap_test {
namespace {

using trelvox_test::Box;
using trelvox_test::Full_Box;

std::string Infe(std::uint16_t id, const std::string& type) {
    return Full_Box("infe", 2, 0, U16(id) + U16(0) + type + "name" + std::string(1, '\0'));
}

} // namespace

TEST(Mpeg4C2paGainMap, ManifestStoreBox) {
    const std::array<std::uint8_t, 16> c2pa = {0xD8, 0xFE, 0xC3, 0xD6, 0x1B, 0x0E, 0x48, 0x3C,
                                               0x92, 0x97, 0x58, 0x28, 0x87, 0x7E, 0xC4, 0x81};
    const Trace_On trace;
    Mpeg4_Run run;
    run.Run(trelvox_test::Make_Dv_Movie(Ntsc_Frames(1), trelvox_test::Ntsc_Dv_Movie_Options()) +
            trelvox_test::Uuid_Box(c2pa, U32(0) + "manifest" + std::string(1, '\0') + U64(0) +
                                             jumbf_writer::Manifest_Store()));
    EXPECT_EQ(run.Field(StreamKind::General, "C2PA_Present"), "Yes") << run.All_Fields();
    EXPECT_EQ(run.Frames_Analysed(), 1u);
    EXPECT_NE(run.Trace.find("C2PA Claim Signature"), std::string::npos);
}

TEST(Mpeg4C2paGainMap, ToneMapItem) {
    const std::string metadata = jpeg_builder::Gain_Map_Metadata(false, 1, true);
    const std::string iloc = Full_Box("iloc", 1, 0,
                                      std::string("\x44\x00", 2) + U16(1) + U16(2) + U16(1) + U16(0) + U16(1) + U32(0) +
                                          U32(static_cast<std::uint32_t>(metadata.size())));
    const std::string meta =
        Full_Box("meta", 0, 0,
                 Full_Box("hdlr", 0, 0, U32(0) + "pict" + std::string(13, '\0')) + Full_Box("pitm", 0, 0, U16(1)) +
                     Full_Box("iinf", 0, 0, U16(2) + Infe(1, "av01") + Infe(2, "tmap")) + Box("idat", metadata) + iloc);
    Mpeg4_Run run;
    run.Run(Box("ftyp", std::string("avif") + U32(0) + "mif1avif") + meta + Box("mdat", std::string(64, 'x')));
    const std::string fields = run.All_Fields();
    EXPECT_NE(fields.find("GainMap_Min: -0.333333\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("GainMap_AlternateHeadroom: 2\n"), std::string::npos);
    EXPECT_NE(fields.find("GainMap_UseBaseColorSpace: Yes\n"), std::string::npos);
}

} // namespace mpeg4_c2pa_gainmap_test
} // namespace mpeg4_test
