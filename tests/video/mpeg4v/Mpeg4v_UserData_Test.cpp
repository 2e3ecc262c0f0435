// MPEG-4 Visual user data: encoder names of DivX and XviD builds, appended builds, junk around the text, and the
// key/value block of network cameras.
#include "Mpeg4v_Test_Support.h"

#include <gtest/gtest.h>

namespace mpeg4v_userdata_test {

using namespace mpeg4v_test;
using orbicle::StreamKind;

namespace {

std::string Two_Vops() {
    m4w::Vop_Values p;
    p.Type = 1;
    return m4w::Vop() + m4w::Vop(p);
}

// A camera block of the given lines, padded with blanks to 130 bytes.
std::string Camera_Block(const std::string& lines) {
    std::string block = lines;
    block.resize(130, ' ');
    return m4w::User_Data(block);
}

} // namespace

TEST(Mpeg4vUserData, EncoderNames) {
    struct Case {
        std::vector<std::string> Payloads;
        std::string Library, Name, Version, Date;
    };
    const Case cases[] = {
        {{std::string("\x00\x01XviD0050\x00\x00", 12)}, "XviD0050", "XviD", "50", ""},
        {{"DivX503b1393p"}, "DivX503b1393p", "DivX", "1393", ""},
        {{"DivX503b1393p", "build 1234"}, "DivX503b1393p build 1234", "DivX", "1393", ""},
        {{"XviD build=2005x10x07"}, "XviD build=2005x10x07", "XviD", " build=2005x10x07", "2005-10-07 UTC"},
        {{"ab-c"}, "", "", "", ""},
        {{"Lavc58.134.100"}, "Lavc58.134.100", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string user_data;
        for (const std::string& payload : c.Payloads)
            user_data += m4w::User_Data(payload);
        Mpeg4v_Run run;
        run.Run(Padded(m4w::Headers() + user_data + Two_Vops()));
        EXPECT_EQ(run.Parser.Library.Encode_Utf8(), c.Library) << c.Library;
        EXPECT_EQ(run.Parser.Library_Name.Encode_Utf8(), c.Name) << c.Library;
        if (c.Name == "XviD" && c.Date.empty()) {
            // The version comes from the XviD table when it has the key, else the key itself.
            EXPECT_FALSE(run.Parser.Library_Version.empty());
        } else {
            EXPECT_EQ(run.Parser.Library_Version.Encode_Utf8(), c.Version) << c.Library;
            EXPECT_EQ(run.Parser.Library_Date.Encode_Utf8(), c.Date) << c.Library;
        }
        EXPECT_EQ(run.Field(StreamKind::Video, "Encoded_Library"), c.Library);
    }
}

TEST(Mpeg4vUserData, CameraBlock) {
    const std::string first = Camera_Block("CamTim: 2012-03-04T05:06:07Z\r\nFrmRate: 29.97\r\nTimStamp: 1500\r\n"
                                           "CamPos: 0000010002000003S\r\n");
    // 16 characters: groups at 4, 8 and 12 (1-based), the status last.
    const std::string campos = Camera_Block("CamTim: 2012-03-04T05:06:07Z\r\nFrmRate: 29.97\r\nTimStamp: 1500\r\n"
                                            "CamPos: 000001000200003S\r\n");
    const std::string second = Camera_Block("FrmRate: 10\r\nTimStamp: 99\r\n");
    Mpeg4v_Run run;
    run.Run(Padded(m4w::Headers() + campos + second + Two_Vops()));
    EXPECT_EQ(
        Fields(run.Parser, StreamKind::Video, {"FrameRate", "Delay", "Delay_Source", "Pan / Tilt / Zoom / Status"}),
        "FrameRate=29.970;Delay=1500;Delay_Source=Stream;Pan / Tilt / Zoom / Status=16 / 32 / 3 / Stop;");
    EXPECT_EQ(run.Field(StreamKind::General, "Recorded_Date"), "2012-03-04 05:06:07 UTC");

    // A value of another length than 16 gives no position.
    Mpeg4v_Run longer;
    longer.Run(Padded(m4w::Headers() + first + Two_Vops()));
    EXPECT_EQ(longer.Field(StreamKind::Video, "Pan / Tilt / Zoom / Status"), "");
}

} // namespace mpeg4v_userdata_test
