// MPEG video in every container that carries it, through the library: the container's Video stream is the one the
// MPEG video parser describes (ffmpeg's files, and the program, transport, movie and MXF fixtures of the container
// tests).
#include "Mpegv_Test_Support.h"

#include <gtest/gtest.h>

namespace mpegv_containers_test {

using namespace mpegv_test;
using orbicle::StreamKind;

TEST(MpegvContainers, VideoStreamDescribedByTheParser) {
    const std::string fixtures = TRELVOX_FIXTURES;
    // Deduced as std::initializer_list<const char*>, which only points at its array of names. That
    // array lives as long as this variable, so the list must stay in the scope of the table that
    // copies it.
    const auto five = {"Format_Profile",      "Width", "Height", "DisplayAspectRatio", "FrameRate", "ScanType",
                       "Format_Settings_BVOP"};
    // Matched as one exact text, so the pairs follow the order of the names above and each ends in
    // a semicolon. The ratio is that of the display, 16/9 = 1.778, not 720/576 = 1.25.
    const std::string five_expected = "Format_Profile=Main@Main;Width=720;Height=576;DisplayAspectRatio=1.778;"
                                      "FrameRate=25.000;ScanType=Progressive;Format_Settings_BVOP=Yes;";
    const auto cif = {"Format_Version",   "Format_Profile",     "Width", "Height", "FrameRate",
                      "PixelAspectRatio", "Format_Settings_GOP"};
    // Square pixels here: 352/288 is the picture's own shape. Version 2 is also expected of
    // ps-mpeg1.mpg, which shares this text.
    const std::string cif_expected = "Format_Version=Version 2;Format_Profile=Main@Main;Width=352;Height=288;"
                                     "FrameRate=25.000;PixelAspectRatio=1.000;Format_Settings_GOP=N=12;";
    struct Case {
        const char* File;
        std::initializer_list<const char*> Names;
        std::string Expected;
    };
    // The m2v-5 rows share one expected text, so a container whose stream yields a different value
    // for any of these fields fails its row.
    const Case cases[] = {
        {"m2v-5.ts", five, five_expected},
        {"m2v-5.vob", five, five_expected},
        {"m2v-5.mkv", five, five_expected},
        {"m2v-5.mov", five, five_expected},
        {"m2v-5.mxf", five, five_expected},
        {"ts-mpeg2-mp2.ts", cif, cif_expected},
        {"ps-mpeg2.vob", cif, cif_expected},
        {"ps-mpeg1.mpg", cif, cif_expected},
        {"mxf-d10-imx50-1.mxf",
         {"Format_Profile", "ChromaSubsampling", "ScanType", "ScanOrder", "intra_dc_precision"},
         "Format_Profile=4:2:2@Main;ChromaSubsampling=4:2:2;ScanType=Interlaced;ScanOrder=TFF;intra_dc_precision=10;"},
        {"mxf-mpeg2-422-2.mxf", {"Format_Profile"}, "Format_Profile=4:2:2@Main;"},
        {"mpeg2.mov", {"Format_Profile"}, "Format_Profile=Main@Main;"},
        {"m2v-12.avi",
         {"Format_Profile", "Format_Settings_GOP"},
         "Format_Profile=Main@Main;Format_Settings_GOP=M=2, N=6;"},
        {"m2v-12.asf",
         {"Format_Profile", "Format_Settings_GOP"},
         "Format_Profile=Main@Main;Format_Settings_GOP=M=2, N=6;"},
        {"m2v-12.gxf", {"Format", "Format_Profile", "Width"}, "Format=MPEG Video;Format_Profile=Main@Main;Width=720;"},
    };
    // EXPECT rather than ASSERT lets the remaining containers run after a mismatch, and the file
    // name tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(Library_Fields(fixtures + "/" + c.File, StreamKind::Video, c.Names), c.Expected) << c.File;
}

} // namespace mpegv_containers_test
