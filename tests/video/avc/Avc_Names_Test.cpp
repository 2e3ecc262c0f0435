// AVC profile texts, the compact profile/level code, and AVC-Intra: the code of a stream and the built-in
// parameter sets, each of which describes itself when fed alone to the parser.
#include "Avc_Test_Support.h"

#include "parsers/video/avc/Avc_Profile_Names.h"

namespace avc_names_test {

using namespace avc_test_support;

namespace {

// Packs four characters into one number with the first in the top byte, so Code("avc1") is
// 0x61766331. Going through uint8_t first keeps a character of 0x80 or above from spreading its
// sign over the higher bytes. The array of five makes the compiler refuse a literal that is not
// four characters and a terminator.
constexpr std::uint32_t Code(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 | static_cast<std::uint8_t>(text[3]);
}

TEST(AvcNames, ProfileAndLevelTexts) {
    struct Case {
        std::uint8_t Profile, Flags, Level;
        const char* Text;
    };
    // The flags decide between texts of one profile number: 100 is Progressive High with 0x08 and
    // Constrained High with 0x0C. For profile 77 at level 11, flag 0x10 turns 1.1 into 1b. A part
    // that is zero is left out of the text, and an unnamed profile such as 200 shows its number.
    // The rows hold the flags before the level, but the call takes the level first.
    for (const Case& c : {Case{66, 0x40, 30, "Constrained Baseline@L3"}, Case{100, 0x08, 41, "Progressive High@L4.1"},
                          Case{100, 0x0C, 41, "Constrained High@L4.1"}, Case{77, 0x10, 11, "Main@L1b"},
                          Case{77, 0x00, 11, "Main@L1.1"}, Case{0, 0, 51, "L5.1"}, Case{200, 0, 0, "200"},
                          Case{244, 0x10, 52, "High 4:4:4 Intra@L5.2"}, Case{118, 0, 40, "Multiview High@L4"}})
        EXPECT_EQ(orbicle::Build_Avc_Profile_Level_Text(c.Profile, c.Level, c.Flags), c.Text);
}

TEST(AvcNames, ProfileLevelCodes) {
    // The profile's index plus one stands above the low byte, and the level's index in it: index 3
    // and level index 11 give 0x40B. The added one keeps profile index 0 apart from the 0 that
    // means nothing was recognised.
    EXPECT_EQ(orbicle::Parse_Avc_Profile_Level_Text("High@L4.1"), (3u + 1) << 8 | 11);
    EXPECT_EQ(orbicle::Parse_Avc_Profile_Level_Text("High@L4"), (3u + 1) << 8 | 10);
    EXPECT_EQ(orbicle::Parse_Avc_Profile_Level_Text("High@L3"), (3u + 1) << 8 | 7);
    EXPECT_EQ(orbicle::Parse_Avc_Profile_Level_Text("Main@L5"), (1u + 1) << 8 | 13);
    // An empty level, or none at all as in "High" below, leaves the low byte 0 and keeps the
    // profile.
    EXPECT_EQ(orbicle::Parse_Avc_Profile_Level_Text("Main@L"), (1u + 1) << 8);
    // Level 1b has index 15, above the 13 of level 5, so these indexes can't be compared to tell
    // which level is higher.
    EXPECT_EQ(orbicle::Parse_Avc_Profile_Level_Text("Main@L1b"), (1u + 1) << 8 | 15);
    EXPECT_EQ(orbicle::Parse_Avc_Profile_Level_Text("High"), (3u + 1) << 8);
    EXPECT_EQ(orbicle::Parse_Avc_Profile_Level_Text("Unknown@L9.9"), 0u);
    EXPECT_STREQ(orbicle::Get_Avc_Profile_Name(26), "Progressive High 10");
    // Past the last name the result is a null pointer, not an empty text, so a caller has to test
    // it before use. The level lookup below differs and returns an empty string.
    EXPECT_EQ(orbicle::Get_Avc_Profile_Name(27), nullptr);
    EXPECT_EQ(orbicle::Build_Avc_Level_Text(15), "1b");
    EXPECT_EQ(orbicle::Build_Avc_Level_Text(11), "4.1");
    EXPECT_EQ(orbicle::Build_Avc_Level_Text(10), "4");
    EXPECT_EQ(orbicle::Build_Avc_Level_Text(20), "");
}

TEST(AvcNames, AvcIntraCodeOfAStream) {
    struct Case {
        std::uint32_t Width, Height;
        std::uint8_t Scan;
        std::uint32_t Duration, Scale;
        std::uint64_t Size;
        std::uint32_t Expected;
    };
    // Scale over Duration is the frame rate, so 1001 and 30000 mean 29.97. A known width and
    // height decide the class, with 1088 lines taken like 1080. Width 1000 fits no class, so Size
    // decides: 300000 gives ai55, 600000 gives ai15 and 0 gives the general AVin. A zero Duration
    // yields no rate and ends in AVin as well.
    for (const Case& c :
         {Case{1920, 1080, 2, 1, 25, 0, Code("ai15")}, Case{1440, 1080, 1, 1001, 30000, 0, Code("ai53")},
          Case{1280, 720, 1, 1, 60, 0, Code("ai5q")}, Case{1920, 720, 2, 1, 50, 0, Code("AVin")},
          Case{1920, 1088, 1, 1, 50, 0, Code("ai12")}, Case{1000, 1080, 2, 1, 25, 0, Code("AVin")},
          Case{1000, 1080, 2, 1, 25, 300000, Code("ai55")}, Case{1000, 1080, 2, 1, 25, 600000, Code("ai15")},
          Case{1920, 1080, 2, 0, 25, 0, Code("AVin")}})
        EXPECT_EQ(orbicle::Derive_Avc_Intra_FourCC(c.Width, c.Height, c.Scan, c.Duration, c.Scale, c.Size), c.Expected)
            << c.Width << "x" << c.Height;
}

TEST(AvcNames, BuiltInParameterSets) {
    const std::pair<const char*, std::uint64_t> sizes[] = {{"ai12", 74}, {"ai13", 72}, {"ai15", 95}, {"ai16", 93},
                                                           {"ai1p", 81}, {"ai1q", 82}, {"ai55", 94}, {"ai56", 93},
                                                           {"ai5p", 75}, {"ai5q", 74}, {"ai25", 95}, {"ai2q", 82}};
    for (const auto& [name, size] : sizes) {
        // Code takes an array of five by reference, so the pointer is cast to one. This relies on
        // the names in the table having exactly four characters and a terminator.
        const std::uint32_t code = Code(*reinterpret_cast<const char(*)[5]>(name));
        const orbicle::Avc_Intra_Parameter_Sets sets = orbicle::Get_Avc_Intra_Parameter_Sets(code);
        // An assertion rather than an expectation: it leaves the test before the next line reads
        // four bytes through Data, which is null for a code with no set.
        ASSERT_EQ(sets.Size, size) << name;
        // Start code 00 00 01, then 0x67: nal_ref_idc 3 and unit type 7, a sequence parameter set.
        // The length of 4 is given because the text begins with a zero byte and would otherwise be
        // taken as empty.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sets.Data), 4), std::string("\0\0\x01\x67", 4)) << name;
        EXPECT_TRUE(orbicle::Is_Avc_Intra_FourCC(code));
    }
    const orbicle::Avc_Intra_Parameter_Sets none = orbicle::Get_Avc_Intra_Parameter_Sets(Code("ai52"));
    EXPECT_EQ(none.Data, nullptr);
    EXPECT_EQ(none.Size, 0u);
    EXPECT_FALSE(orbicle::Is_Avc_Intra_FourCC(Code("avc1")));
}

// Each string, fed alone to a parser as a container's whole frame, describes its stream.
TEST(AvcNames, BuiltInParameterSetsDescribeThemselves) {
    struct Case {
        const char* Name;
        const char* Profile;
        const char* Width;
        const char* Height;
        const char* Frame_Rate;
        const char* Bit_Depth;
        const char* Cabac;
    };
    for (const Case& c : {Case{"ai12", "High 4:2:2 Intra@L4.2", "1920", "1080", "50.000", "10", "No"},
                          Case{"ai55", "High 10 Intra@L4", "1440", "1080", nullptr, "10", "Yes"},
                          Case{"ai15", "High 4:2:2 Intra@L4.1", "1920", "1080", nullptr, "10", "No"}}) {
        const orbicle::Avc_Intra_Parameter_Sets sets =
            orbicle::Get_Avc_Intra_Parameter_Sets(Code(*reinterpret_cast<const char(*)[5]>(c.Name)));
        orbicle::Analysis_Config config;
        config.Set_File_ParseSpeed(1.0F);
        orbicle::File_Avc parser;
        parser.Attach_Analysis(&config, nullptr);
        parser.Is_Sub_Parser = true;
        parser.Blocks_Are_Whole = true;
        // The two flags are set before the input is opened, and the fields are asked for after
        // Finalize_Input. Nothing but the built-in string is fed, so the fields below can come
        // from no picture.
        parser.Open_Input(orbicle::No_Value);
        parser.Feed_Buffer(sets.Data, sets.Size);
        parser.Finalize_Input();
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 0, "Format_Profile").Encode_Utf8(), c.Profile)
            << c.Name;
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 0, "Width").Encode_Utf8(), c.Width) << c.Name;
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 0, "Height").Encode_Utf8(), c.Height) << c.Name;
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 0, "Format_Settings_CABAC").Encode_Utf8(), c.Cabac)
            << c.Name;
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 0, "BitDepth").Encode_Utf8(), c.Bit_Depth) << c.Name;
        // A null rate means that the row doesn't check it; comparing a string with a null pointer
        // would be undefined.
        if (c.Frame_Rate) {
            EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 0, "FrameRate").Encode_Utf8(), c.Frame_Rate)
                << c.Name;
        }
    }
}

} // namespace

} // namespace avc_names_test
