// Stream-type, table-id and registration names.
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

#include <gtest/gtest.h>

#include <string>

namespace mpegts_names_test {

using namespace orbicle;

namespace {

// Registration values hold four ASCII characters with the first in the highest byte, so 0x48 0x44
// 0x4D 0x56 reads HDMV.
constexpr std::uint32_t Hdmv = 0x48444D56;
constexpr std::uint32_t Tshv = 0x54534856;
constexpr std::uint32_t All_Ones = 0xFFFFFFFF;

} // namespace

TEST(MpegTsNames, StreamTypeAndTableNames) {
    struct Text_Case {
        // Held as std::string so that EXPECT_EQ compares characters; two const char* operands
        // would compare addresses.
        std::string Got;
        const char* Expected;
    };
    // The second argument is the registration, which can change the answer for a stream type. Type
    // 0x81 with All_Ones expects empty text, yet 0x02 still expects MPEG-2V. The 0x5D row compares
    // against the 0x50 lookup, so it pins that both ids share a name, not what that name is.
    const Text_Case cases[] = {
        {Get_Stream_Type_Format(0x24, 0), "HEVC"},
        {Get_Stream_Type_Format(0x21, 0), "JPEG 2000"},
        {Get_Stream_Type_Codec_Id(0x21, 0), ""},
        {Get_Stream_Type_Codec_Id(0x84, Hdmv), ""},
        {Get_Stream_Type_Format(0x84, Hdmv), "E-AC-3"},
        {Get_Stream_Type_Info(0xA0, Tshv), "DV - Data 0"},
        {Get_Stream_Type_Info(0x7F, 0), "IPMP stream"},
        {Get_Stream_Type_Info(0x36, Hdmv), "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 reserved"},
        {Get_Stream_Type_Info(0x81, All_Ones), ""},
        {Get_Stream_Type_Codec_Id(0x02, All_Ones), "MPEG-2V"},
        {Get_Table_Id_Extension_Name(0x5D), "service_id"},
        {Get_Table_Id_Name(0x5D), Get_Table_Id_Name(0x50)},
        {Get_Table_Id_Name(0xA0), "User Private"},
        {Get_Table_Id_Name(0x44), "DVB - reserved"},
        {Get_Table_Id_Name(0xDA), "ATSC - Satellite VCT (SVCT)"},
    };
    // EXPECT_EQ is non-fatal, so one mismatch does not hide later rows.
    for (const Text_Case& c : cases)
        EXPECT_EQ(c.Got, c.Expected);
    // Same stream type as the next check; only the registration differs, turning Audio into None.
    EXPECT_EQ(Get_Stream_Type_Kind(0x81, All_Ones), StreamKind::None);
    EXPECT_EQ(Get_Stream_Type_Kind(0x81, 0), StreamKind::Audio);
    EXPECT_EQ(Get_Stream_Type_Kind(0xA0, Tshv), StreamKind::General);
    EXPECT_EQ(Get_Stream_Kind_Of_Registration(0x4D504547), StreamKind::None); // "MPEG"
    EXPECT_EQ(Get_Stream_Kind_Of_Registration(0), StreamKind::None);
    EXPECT_EQ(Get_Stream_Kind_Of_Registration(0x48455643), StreamKind::Video); // "HEVC"
}

} // namespace mpegts_names_test
