// The conformance store of the USAC parser family (recording, merging, publication, bounded payloads) and the
// profile and level cross-check, on a test-only subclass that reads bits from bytes built here.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/audio/aac/File_Usac.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace usac_store_test {

namespace {

using orbicle::StreamKind;

// Resolves to profile 18 and mask 4, as the last test checks; its frequency limit there is 48000.
constexpr std::uint8_t Extended_He_Aac_L2 = 0x49;
// A code with no profile behind it: the parser answers with profile 0xFF and mask 0.
constexpr std::uint8_t Reserved_Code = 0x3D;

class Usac_Probe : public orbicle::File_Usac {
public:
    // Config and Trace are members, so they are already constructed when the constructor body
    // hands out their addresses.
    Usac_Probe() {
        Attach_Analysis(&Config, &Trace);
        Blocks_Are_Whole = true;
        Element_Stack[0].Extent_Complete = true;
        Create_Stream(StreamKind::General);
    }
    // The bytes are copied into Data because the reader is attached to a raw pointer: Data must
    // not be resized or replaced without attaching again. The start count is in bits, so 16 bytes
    // give 128.
    void Read_From(const std::vector<std::uint8_t>& bytes) {
        Data = bytes;
        Bit_Reader.Attach(Data.data(), Data.size());
        Bit_Reader_Start_Bits = Data.size() * 8;
    }
    // Reads Audio stream 0. A field that was not filled comes back as an empty string, which is
    // how the tests assert that no finding was published.
    std::string Field(const std::string& name) {
        return Query_Field_By_Name(StreamKind::Audio, 0, name.c_str()).Encode_Utf8();
    }
    // One finding in each of the frames, merged frame by frame.
    void Frames(std::uint64_t first, std::uint64_t last, const std::string& text) {
        // Both ends are included, so 3 to 22 makes twenty frames. The merge belongs inside the
        // loop: it ties the pending finding to the current Frame_Number before the next frame
        // changes it.
        for (std::uint64_t frame = first; frame <= last; ++frame) {
            Frame_Number = frame;
            Add_Compliance_Message("UsacFrame GeneralCompliance", text, 0, 1);
            Merge_Pending_Compliance(false);
        }
    }

    orbicle::Analysis_Config Config;
    std::string Trace;
    std::vector<std::uint8_t> Data;
};

// Restores the process-wide settings a test changes.
class Settings_Guard {
public:
    Settings_Guard() { orbicle::Global_Config::Instance().Reset_To_Defaults(false); }
    // Puts back just these two settings, also when a failed ASSERT leaves the test early. A test
    // that changes another global setting has to extend this.
    ~Settings_Guard() {
        orbicle::Global_Config::Instance().Set_UsacProfile(u"");
        orbicle::Global_Config::Instance().Set_Warnings_Are_Errors(false);
    }
    Settings_Guard(const Settings_Guard&) = delete;
    Settings_Guard& operator=(const Settings_Guard&) = delete;
};

} // namespace

TEST(UsacStore, RecordsMergesAndPublishes) {
    const Settings_Guard guard;
    {
        Usac_Probe p;
        // The third argument is the profile mask compared at publication, the last one the list: 0
        // for errors, 1 for warnings, 2 for infos.
        p.Add_Compliance_Message("A B", "same", 0, 0);
        p.Add_Compliance_Message("A B", "same", 0, 0);
        p.Add_Compliance_Message("A B", "same", 4, 0);
        EXPECT_EQ(p.PendingCompliance[0].size(), 2u) << "the same finding twice is recorded once, another mask apart";
    }
    {
        Usac_Probe p;
        // Set before the findings are added. The one warning is then counted under errors, and the
        // warnings field stays empty.
        p.Warnings_As_Errors = true;
        p.Add_Compliance_Message("UsacConfig GeneralCompliance", "Extra bytes after the end of the syntax was reached",
                                 0, 1);
        p.Add_Compliance_Message("UsacConfig GeneralCompliance", "an info", 0, 2);
        // No merge comes first: publication also takes in what is still pending.
        p.Publish_Compliance();
        EXPECT_EQ(p.Field("ConformanceErrors"), "1");
        EXPECT_EQ(p.Field("ConformanceErrors UsacConfig GeneralCompliance"),
                  "Extra bytes after the end of the syntax was reached");
        EXPECT_EQ(p.Field("ConformanceInfos"), "1") << "an info is never promoted";
        EXPECT_EQ(p.Field("ConformanceWarnings"), "");
    }
    {
        Usac_Probe p;
        p.Frames(3, 22, "Extra zero bytes after the end of the syntax was reached");
        p.Publish_Compliance();
        // Twenty frames share one text and so make one finding. The first eight numbers, 3 to 10,
        // are listed and the dots stand for 11 to 22.
        EXPECT_EQ(p.Field("ConformanceWarnings UsacFrame GeneralCompliance"),
                  "Extra zero bytes after the end of the syntax was reached (frames 3+4+5+6+7+8+9+10+...)");
        EXPECT_EQ(p.Field("ConformanceWarnings UsacFrame"), "Yes");
    }
    const struct {
        bool Frame_Too;
        const char* Expected;
    } conf_cases[] = {{true, "again (conf & frame 12)"}, {false, "again"}};
    for (const auto& c : conf_cases) {
        Usac_Probe p;
        p.Add_Compliance_Message("UsacConfig GeneralCompliance", "again", 0, 1);
        // Merging with true files the finding under the configuration instead of a frame. Alone it
        // gets no suffix; once frame 12 repeats the text, both origins are named.
        p.Merge_Pending_Compliance(true);
        if (c.Frame_Too) {
            p.Frame_Number = 12;
            p.Add_Compliance_Message("UsacConfig GeneralCompliance", "again", 0, 1);
            p.Merge_Pending_Compliance(false);
        }
        p.Publish_Compliance();
        EXPECT_EQ(p.Field("ConformanceWarnings UsacConfig GeneralCompliance"), c.Expected);
    }
    {
        Usac_Probe p;
        // Level 2 at frame 0 is printed as 0.0, where an ordinary frame would show a single
        // number.
        p.PreRoll_Level = 2;
        p.Frame_Number = 0;
        p.Add_Compliance_Message("AudioPreRoll GeneralCompliance", "in pre-roll", 0, 1);
        p.Merge_Pending_Compliance(false);
        p.Publish_Compliance();
        EXPECT_EQ(p.Field("ConformanceWarnings AudioPreRoll GeneralCompliance"), "in pre-roll (frame 0.0)");
    }
    {
        Usac_Probe p;
        p.ProfileMask = 4;
        p.Add_Compliance_Message("loudnessInfoSet Presence", "kept while the mask matches", 12, 0);
        p.Merge_Pending_Compliance(false);
        // The mask changes between merge and publication on purpose. 12 & 4 is 4, so the finding
        // matches when it is merged; 12 & 1 is 0, so publication drops it.
        p.ProfileMask = 1;
        p.Publish_Compliance();
        EXPECT_EQ(p.Field("ConformanceErrors"), "") << "a finding of mask 12 is dropped for a stream of mask 1";
    }
    {
        Usac_Probe p;
        // Each text has to be new, since a repeated one would join an existing total. Of the 2000
        // per list, the first 1024 fill it and the other 976 are not counted.
        for (int k = 0; k < 2000; ++k) {
            p.Add_Compliance_Message("UsacFrame Value", "value " + std::to_string(k), 0, 0);
            p.Add_Compliance_Message("UsacFrame Value", "value " + std::to_string(k), 0, 1);
            p.Merge_Pending_Compliance(false);
        }
        EXPECT_EQ(p.ComplianceTotals[0].size(), orbicle::File_Usac::Compliance_Totals_Limit);
        EXPECT_EQ(p.ComplianceTotals[1].size(), orbicle::File_Usac::Compliance_Totals_Limit);
        p.Publish_Compliance();
        EXPECT_EQ(p.Field("ConformanceErrors"), "1024");
    }
}

TEST(UsacStore, BoundedPayloadEnds) {
    const Settings_Guard guard;
    // What matters is Payload_Bits minus Read_Bits. Under 8 bits left is accepted as padding; 32
    // zero bits get the zero-byte text; 40 get the general text although they are zero too; 8 - 16
    // is an overrun.
    const struct {
        const char* Name;
        std::uint64_t Payload_Bits;
        std::uint64_t Read_Bits;
        std::size_t Expected_Warnings;
        const char* Expected_Text;
        bool Out_Of_Data;
    } cases[] = {
        {"7 bits left", 15, 8, 0, "", false},
        {"1 bit left", 9, 8, 0, "", false},
        {"32 zero bits left", 40, 8, 1, "Extra zero bytes after the end of the syntax was reached", false},
        {"40 zero bits left", 48, 8, 1, "Extra bytes after the end of the syntax was reached", false},
        {"read past the payload", 8, 16, 0, "", true},
    };
    for (const auto& c : cases) {
        Usac_Probe p;
        p.Read_From(std::vector<std::uint8_t>(16, 0));
        p.CurrentConfig.Parse_Ok = true;
        // Starts the payload off a byte boundary, so an end rounded to whole bytes would fail the
        // position check below.
        p.Skip_Bits(3, "before");
        // Recorded outside the payload, so it has to survive even when an overrun discards the
        // finding made inside.
        p.Add_Compliance_Message("Outer GeneralCompliance", "before the payload", 0, 2);
        orbicle::Bounded_Payload_State state;
        p.Begin_Bounded_Payload(state, c.Payload_Bits);
        p.Add_Compliance_Message("Inner GeneralCompliance", "inside the payload", 0, 2);
        // Single-bit reads let the overrun case cross the limit midway: bits 0 to 7 fit, the next
        // eight do not.
        for (std::uint64_t k = 0; k < c.Read_Bits; ++k)
            p.Skip_Bits(1, "bit");
        const bool out = p.End_Bounded_Payload(state, "payload");
        EXPECT_EQ(out, c.Out_Of_Data) << c.Name;
        // The position depends on the declared length, not on what was read: 128 - 3 - 15 = 110
        // for the first case, 128 - 3 - 8 = 117 after the overrun.
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 16 * 8 - 3 - c.Payload_Bits) << c.Name << ": the payload's end";
        EXPECT_EQ(p.PendingCompliance[1].size(), c.Expected_Warnings) << c.Name;
        if (c.Expected_Warnings != 0) {
            EXPECT_EQ(p.PendingCompliance[1][0].Message, c.Expected_Text) << c.Name;
        }
        if (c.Out_Of_Data) {
            ASSERT_EQ(p.PendingCompliance[0].size(), 1u) << c.Name;
            EXPECT_EQ(p.PendingCompliance[0][0].Message,
                      "Bitstream parsing ran out of data to read before the end of the syntax was reached, most "
                      "probably the bitstream is malformed");
            EXPECT_EQ(p.PendingCompliance[2].size(), 1u) << c.Name << ": the payload's own finding is dropped";
        } else {
            EXPECT_EQ(p.PendingCompliance[2].size(), 2u) << c.Name;
        }
        EXPECT_TRUE(p.Is_Element_Usable()) << c.Name << ": the element is as it was";
        // Starts as 0xFF because the buffer is all zeros: a result of 0 shows that the read really
        // took place.
        std::uint8_t next = 0xFF;
        p.Read_Bits_UInt8(8, next, "after");
        EXPECT_EQ(next, 0) << c.Name << ": reading goes on after the payload";
    }
}

TEST(UsacStore, ProfileAndLevel) {
    const Settings_Guard guard;
    {
        Usac_Probe p;
        p.Set_Audio_Profile_Level(Extended_He_Aac_L2);
        EXPECT_EQ(p.ProfileMask, 4);
        EXPECT_EQ(p.AudioProfileLevel.Profile, 18);
        Usac_Probe q;
        q.Set_Audio_Profile_Level(Reserved_Code);
        EXPECT_EQ(q.AudioProfileLevel.Profile, 0xFF);
        EXPECT_EQ(q.ProfileMask, 0);
    }
    // No profile level is set on these probes, so publication picks the mask from the global
    // setting: 4 when it is empty, 0 for "No Profile".
    for (const bool no_profile : {false, true}) {
        orbicle::Global_Config::Instance().Set_UsacProfile(no_profile ? u"No Profile" : u"");
        Usac_Probe p;
        p.SavedConfig_Present = true;
        p.SavedConfig.channelConfigurationIndex = 2;
        p.Publish_Compliance();
        EXPECT_EQ(p.ProfileMask, no_profile ? 0 : 4) << no_profile;
    }
    // The loop ends with "No Profile" in force, and the guard restores it only when the test ends,
    // so the next blocks need this reset.
    orbicle::Global_Config::Instance().Set_UsacProfile(u"");
    {
        Usac_Probe p;
        p.Set_Audio_Profile_Level(Extended_He_Aac_L2);
        p.SavedConfig_Present = true;
        p.SavedConfig.usacSamplingFrequency = 96000;
        p.SavedConfig.channelConfigurationIndex = 6;
        p.Publish_Compliance();
        EXPECT_EQ(p.Field("ConformanceErrors"), "2") << "the frequency and the channel configuration";
        // Both findings have the same field name: the last one stands in the field.
        EXPECT_EQ(p.Field("ConformanceErrors Crosscheck InitialObjectDescriptor audioProfileLevelIndication"),
                  "MP4 InitialObjectDescriptor audioProfileLevelIndication Extended HE AAC@L2 does not permit USAC "
                  "UsacConfig channelConfigurationIndex 6");
        ASSERT_EQ(p.Field("ConformanceErrors Crosscheck"), "Yes");
    }
    {
        Usac_Probe p;
        p.Set_Audio_Profile_Level(Extended_He_Aac_L2);
        p.SavedConfig_Present = true;
        p.SavedConfig.usacSamplingFrequency = 96000;
        // With index 2 the channel configuration passes, so the frequency finding is no longer
        // overwritten and its text can be checked.
        p.SavedConfig.channelConfigurationIndex = 2;
        // The parser is given the address of this local, which therefore has to live until
        // publication is done.
        const bool cmaf = true;
        p.Mp4_Cmaf = &cmaf;
        p.Publish_Compliance();
        EXPECT_EQ(p.Field("ConformanceErrors Crosscheck InitialObjectDescriptor audioProfileLevelIndication"),
                  "MP4 InitialObjectDescriptor audioProfileLevelIndication Extended HE AAC@L2 does not permit USAC "
                  "UsacConfig usacSamplingFrequency 96000, max is 48000");
        EXPECT_EQ(p.Field("ConformanceErrors Crosscheck CMAF channelConfiguration"), "");
    }
}

} // namespace usac_store_test
