// The AVC duplicate output, fed NAL units as the AVC parser hands them over: the configuration record, the frame
// records with their length-prefixed slices, and the NAL units that never reach the output.
#include "parsers/video/avc/Avc_Duplicate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace avc_duplicate_test {

using orbicle::Avc_Duplicate;

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Joins the output under test with the memory it writes to. Duplicate is given the raw address of
// Buffer, so Buffer must not be resized and the struct must not be copied or moved once built.
struct Avc_Output {
    std::vector<std::uint8_t> Buffer = std::vector<std::uint8_t>(4096);
    Avc_Duplicate Duplicate;
    orbicle::Avc_Duplicate_Timing Timing;

    explicit Avc_Output(const std::string& orders = "parser=Avc;format=Flv") {
        Timing.Profile_Idc = 100;
        Timing.Level_Idc = 40;
        EXPECT_TRUE(Duplicate.Apply_Duplicate_Option(Wide(Target() + ";" + orders)));
    }
    std::string Target() const {
        return "memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(Buffer.data())) + ":" +
               std::to_string(Buffer.size());
    }
    void Nal(std::uint8_t type, std::uint64_t frame, const std::string& bytes) {
        Duplicate.Duplicate_Nal_Unit(type, frame, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                     Timing);
    }
    // The records written so far: (kind, payload).
    std::vector<std::pair<int, std::string>> Records() {
        std::vector<std::pair<int, std::string>> records;
        const std::uint64_t used = Duplicate.Writer.Memory_Used;
        std::uint64_t at = 0;
        // The bytes used are the limit, not the size of Buffer: the unused rest is zeros, which
        // would read as endless empty records of kind 0.
        while (at + Avc_Duplicate::Record_Header <= used) {
            std::uint64_t size = 0;
            // The payload size is the eight bytes from offset 16 of the header, most significant
            // first; the kind is the byte after them.
            for (int k = 16; k < 24; ++k)
                size = size << 8 | Buffer[at + k];
            const int kind = Buffer[at + 24];
            at += Avc_Duplicate::Record_Header;
            records.emplace_back(kind, std::string(Buffer.begin() + static_cast<std::ptrdiff_t>(at),
                                                   Buffer.begin() + static_cast<std::ptrdiff_t>(at + size)));
            at += size;
        }
        return records;
    }
};

// The length is given because the bytes hold a zero, at which a plain literal would end.
const std::string Sps("\x67\x64\x00\x28", 4);
const std::string Pps("\x68\xEE\x3C", 3);

} // namespace

TEST(AvcDuplicate, ValueWithoutTheParserIsIgnoredAndNothingIsAllocated) {
    Avc_Duplicate duplicate;
    EXPECT_FALSE(duplicate.Apply_Duplicate_Option(u"memory://1:2;format=Flv"));
    EXPECT_TRUE(duplicate.Pending_Data.empty());
    const std::uint8_t nal[] = {0x65, 0x88};
    duplicate.Duplicate_Nal_Unit(5, 1, nal, 2, orbicle::Avc_Duplicate_Timing());
    EXPECT_EQ(duplicate.Writer.Target_Kind, 0u);
}

TEST(AvcDuplicate, ConfigurationThenOneRecordPerFrame) {
    for (const bool flv : {true, false}) {
        Avc_Output out(flv ? "parser=Avc;format=Flv" : "parser=Avc");
        out.Nal(5, 0, "\x65\x01"); // before the first PPS: dropped
        out.Nal(7, Avc_Duplicate::No_Frame, Sps);
        out.Nal(8, Avc_Duplicate::No_Frame, Pps);
        out.Nal(9, Avc_Duplicate::No_Frame, "\x09\xF0"); // access unit delimiter
        out.Nal(6, Avc_Duplicate::No_Frame, "\x06\x05"); // SEI
        out.Nal(5, 0, std::string("\x65\xAA", 2));
        out.Nal(5, 0, std::string("\x65\xBB\xCC", 3));
        out.Nal(1, 1, std::string("\x41\xDD", 2));
        const auto records = out.Records();
        // Three slices went in after the PPS, but only two records are out: both slices of frame 0
        // share one, and it was written when frame 1 began. Frame 1 itself is still held.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].first, 1);
        const std::string head =
            flv ? std::string("\x01\x64\x00\x28\xFF\xE1", 6) : std::string("\x64\x00\x28\xFF\xE1", 5);
        EXPECT_EQ(records[0].second.substr(0, head.size()), head);
        // Around the two parameter sets stand three bytes copied from the SPS, FF and E1, two
        // 2-byte lengths and a 1-byte PPS count: 10 bytes, so 4 + 3 + 10 = 17. The FLV form has 01
        // in front, which makes 18.
        EXPECT_EQ(records[0].second.size(), Sps.size() + Pps.size() + 10 + (flv ? 1 : 0));
        EXPECT_EQ(records[1].first, 0);
        EXPECT_EQ(records[1].second, std::string("\0\0\0\x02\x65\xAA\0\0\0\x03\x65\xBB\xCC", 13));

        // The last frame is written when the stream ends.
        out.Duplicate.Finish(out.Timing);
        const auto finished = out.Records();
        ASSERT_EQ(finished.size(), 3u);
        EXPECT_EQ(finished[2].second, std::string("\0\0\0\x02\x41\xDD", 6));
    }
}

TEST(AvcDuplicate, SecondValueStartsOver) {
    Avc_Output out;
    out.Nal(7, Avc_Duplicate::No_Frame, Sps);
    out.Nal(8, Avc_Duplicate::No_Frame, Pps);
    out.Nal(5, 0, "\x65\xAA");
    out.Duplicate.Writer.Memory_Used = 0;
    EXPECT_TRUE(out.Duplicate.Apply_Duplicate_Option(Wide(out.Target() + ";parser=Avc")));
    EXPECT_FALSE(out.Duplicate.Configuration_Written);
    out.Nal(5, 1, "\x65\xBB"); // no configuration yet: dropped
    // The PPS alone brings the configuration back: the SPS sent before the second value is still
    // held, as the record checked below begins with its bytes.
    out.Nal(8, Avc_Duplicate::No_Frame, Pps);
    const auto records = out.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, 1);
    // No 01 in front: the second value does not ask for FLV, and the format of the first is not
    // carried over.
    EXPECT_EQ(records[0].second.substr(0, 3), std::string("\x64\x00\x28", 3));
}

TEST(AvcDuplicate, OversizedUnitsAreDropped) {
    Avc_Output out;
    // The unit alone fills the pending capacity, so its 4-byte length takes it over.
    const std::string big(Avc_Duplicate::Pending_Capacity, '\x65');
    out.Nal(7, Avc_Duplicate::No_Frame, Sps);
    out.Nal(8, Avc_Duplicate::No_Frame, std::string(0x10000, '\x68')); // PPS too long for its 16-bit length
    EXPECT_FALSE(out.Duplicate.Configuration_Written);
    out.Nal(8, Avc_Duplicate::No_Frame, Pps);
    out.Nal(5, 0, big); // with its length it does not fit
    EXPECT_EQ(out.Duplicate.Pending_Size, 0u);
    EXPECT_EQ(out.Duplicate.Last_Frame_Id, Avc_Duplicate::No_Frame);
}

} // namespace avc_duplicate_test
