// Transport private data of adaptation fields: the tagged-item list, its coherency test, and the Encoder Boundary
// Point acquisition time that becomes a field of the PID's stream.
#include "Mpegts_Test_Support.h"

#include <gtest/gtest.h>

namespace mpegts_private_data_test {

using namespace mpegts_test;
using trelvox_test::Count_Of;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int v : values)
        text += static_cast<char>(v);
    return text;
}

// Program 1 (video PID 0x101), then one PES start packet of PID 0x101 per private data.
Ts_Run& Run_With_Private_Data(Ts_Run& run, const std::vector<std::string>& private_data) {
    using namespace ts_writer;
    Writer writer;
    Write_Program(writer);
    std::uint64_t pts = 90000;
    for (const std::string& data : private_data) {
        Adaptation adaptation;
        adaptation.Has_Private_Data = true;
        adaptation.Private_Data = data;
        writer.Packet(0x101, true, Pes_Packet(0xE0, std::string(16, '\0'), pts), Adaptation_Field(adaptation));
        pts += 3600;
    }
    Pad_To_Sync(writer);
    run.Run(writer.Bytes);
    return run;
}

// A registered "EBP0" item with only the acquisition time.
std::string Ebp(std::uint32_t seconds, std::uint32_t fraction) {
    std::string item = Bytes({0xDF, 13, 'E', 'B', 'P', '0', 0x08});
    for (const std::uint32_t value : {seconds, fraction})
        for (int shift = 24; shift >= 0; shift -= 8)
            item += static_cast<char>((value >> shift) & 0xFF);
    return item;
}

} // namespace

TEST(MpegTsPrivateData, ItemListsAreReadOnlyWhenCoherent) {
    trelvox_test::Trace_On trace;
    // "transport_private_data" is also part of the flag's and the length's names: 2 for a list read item by item.
    struct Case {
        std::string Data;
        std::size_t Skipped_Whole;
        std::size_t Au_Items;
    };
    const Case cases[] = {
        {Bytes({0x02, 0x01, 0xAA}), 2, 2}, // the item's name, and the tag's information
        {Bytes({0xDF, 0x02, 0x45, 0x42}), 3, 0},
        {Bytes({0x05, 0x00, 0x07}), 3, 0},
        {Bytes({0x02, 0x00, 0x02, 0x05, 0xAA}), 3, 0},
    };
    for (const Case& c : cases) {
        Ts_Run run;
        Run_With_Private_Data(run, {c.Data});
        EXPECT_EQ(Count_Of(run.Trace, "transport_private_data"), c.Skipped_Whole) << run.Trace;
        EXPECT_EQ(Count_Of(run.Trace, "AU_Information"), c.Au_Items);
    }
}

TEST(MpegTsPrivateData, FirstEncoderBoundaryPointTimeIsKept) {
    trelvox_test::Trace_On trace;
    Ts_Run run;
    Run_With_Private_Data(run, {Ebp(3900000000u, 0x80000000u), Ebp(3900000010u, 0)});
    EXPECT_TRUE(Pid(run, 0x101).Ebp_Time_Stored);
    EXPECT_EQ(run.Field(orbicle::StreamKind::Video, "EBP_AcquisitionTime"), "2023-08-02 21:20:00.500000000 UTC")
        << run.All_Fields();
    EXPECT_EQ(Count_Of(run.Trace, "CableLabs - Encoder Boundary Point"), 2u);
    EXPECT_EQ(Count_Of(run.Trace, "2023-08-02 21:20:10.000000000 UTC"), 1u); // traced only
}

// Any length of private data, EBP items cut short or with grouping bytes to the end: inside the adaptation field.
TEST(MpegTsPrivateData, AnyLengthStaysInsideTheAdaptationField) {
    std::vector<std::string> data;
    for (int length = 1; length < 40; length += 3) {
        std::string item = Ebp(1, 2).substr(0, static_cast<std::size_t>(std::min(length, 15)));
        item[1] = static_cast<char>(length);
        item.resize(static_cast<std::size_t>(length), '\xFF');
        data.push_back(item);
    }
    data.push_back(Bytes({0xDF, 0x06, 'E', 'B', 'P', '0', 0x10, 0xFF}));
    Ts_Run run;
    Run_With_Private_Data(run, data);
    EXPECT_TRUE(run.Parser.Is_Accepted());
}

} // namespace mpegts_private_data_test
