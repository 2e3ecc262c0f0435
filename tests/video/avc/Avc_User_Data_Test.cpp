// User data of AVC SEI messages: the x264 encoder text, Blu-ray camera metadata (MDPM packs), and payloads too
// short to hold what their identifier announces.
#include "Avc_Test_Support.h"

namespace avc_user_data_test {

using namespace avc_test_support;

namespace {

// The messages share one SEI unit placed between the parameter sets and an IDR picture. Padding to
// 2048 bytes keeps these short streams long enough for the file's header test.
std::string With_Sei(const Avc_Sets& sets, const std::vector<std::string>& messages) {
    return Padded(sets.Units() + aw::Annex_B({aw::Sei(messages)}) + Picture(sets, 7, 0, 0, true));
}

TEST(AvcUserData, EncoderText) {
    Avc_Sets sets;
    const std::string text = "x264 - core 148 r2795 aaa9aa8 - H.264/MPEG-4 AVC codec - Copyleft 2003-2017 - "
                             "options: cabac=1 ref=3 bitrate=5000";
    Avc_Run run;
    // The zero is appended by hand because a std::string carries no terminator of its own into the
    // payload.
    run.Run(With_Sei(sets, {aw::Unregistered(aw::Uuid_X264, text + '\0')}));
    EXPECT_EQ(run.Parser.Library_Text, u"x264 - core 148 r2795 aaa9aa8");
    EXPECT_EQ(run.Parser.Library_Name, u"x264");
    EXPECT_EQ(run.Parser.Library_Version, u"core 148 r2795 aaa9aa8");
    EXPECT_EQ(run.Parser.Library_Settings, u"cabac=1 / ref=3 / bitrate=5000");
    // The text gives bitrate=5000 in kbit/s, so the nominal rate is 5000 * 1000 = 5000000 bit/s.
    EXPECT_EQ(run.Parser.Nominal_Bit_Rate_Text, "5000000");
    EXPECT_EQ(run.Video("Encoded_Library_Settings"), "cabac=1 / ref=3 / bitrate=5000");
    EXPECT_EQ(run.General("Encoded_Library_Name"), "x264");
}

// A pack: its ID and four data bytes.
std::string Pack(std::uint8_t id, const std::string& data) {
    return static_cast<char>(id) + data;
}

TEST(AvcUserData, CameraMetadata) {
    Avc_Sets sets;
    // Explicit lengths keep packs with zero bytes at four data bytes; a plain literal would stop
    // at the first zero. Date bytes read as their hex digits: 0x20 0x11 gives 2011, 0x28 gives day
    // 28.
    const std::string packs = aw::Mdpm({
        Pack(0x18, std::string("\x12\x20\x11\x09", 4)), // +09:00, 2011-09
        Pack(0x19, "\x28\x10\x11\x12"),                 // 28 10:11:12
        Pack(0xE0, std::string("\x01\x08\x00\x00", 4)), // Sony
        Pack(0xE4, "HDR-"),
        Pack(0xE5, "CX12"),
        Pack(0xE6, std::string("0\0\0\0", 4)),
    });
    Avc_Run run;
    run.Run(With_Sei(sets, {packs}));
    EXPECT_EQ(run.General("Recorded_Date"), "2011-09-28 10:11:12+09:00");
    EXPECT_EQ(run.General("Encoded_Application_CompanyName"), "Sony");
    // The model is joined from three packs, "HDR-", "CX12" and "0", the last ending at its first
    // zero byte. The search allows other text around it.
    EXPECT_NE(run.General("Encoded_Application").find("HDR-CX120"), std::string::npos)
        << run.General("Encoded_Application");
}

TEST(AvcUserData, ShortPayloadsStoreNothing) {
    Avc_Sets sets;
    trelvox_test::Trace_On trace;
    Avc_Run run;
    // The first payload stops one letter short of the MDPM identifier; the second ends right after
    // the v, where the version digits would follow.
    run.Run(With_Sei(sets, {aw::Unregistered(aw::Uuid_Bluray, "MDP"),
                            aw::Sei_Message(32, "produced by MainConcept H.264/AVC Codec v")}));
    EXPECT_EQ(run.General("Recorded_Date"), "");
    EXPECT_TRUE(run.Parser.Library_Text.empty());
    EXPECT_NE(run.Trace.find("Unknown"), std::string::npos);

    Avc_Run main_concept;
    main_concept.Run(With_Sei(
        sets, {aw::Sei_Message(32, "Encoder produced by MainConcept H.264/AVC Codec v8.5.0 (c) MainConcept AG")}));
    EXPECT_EQ(main_concept.Parser.Library_Name, u"MainConcept H.264/AVC Codec");
    EXPECT_EQ(main_concept.Parser.Library_Version, u"8.5.0");
}

} // namespace

} // namespace avc_user_data_test
