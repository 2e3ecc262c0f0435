// NUT from ffmpeg's file and from headers built here.
#include "parsers/container/nut/File_Nut.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>

namespace nut_test {

using orbicle::StreamKind;
using trelvox_test::Container_Run;
using trelvox_test::Read_Fixture;

namespace {

const std::string Nut_Id = std::string("nut/multimedia container") + '\0';

std::string Nut_Variable(std::uint64_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while (value >>= 7)
        out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

// A packet: startcode, forward_ptr, a header checksum when forward_ptr is above 4096, payload, checksum.
std::string Nut_Packet(const std::string& startcode, const std::string& payload) {
    const std::uint64_t forward = payload.size() + 4;
    return startcode + Nut_Variable(forward) + (forward > 4096 ? std::string(4, '\0') : "") + payload +
           std::string(4, '\0');
}

const std::string Nut_Main("\x4E\x4D\x7A\x56\x1F\x5F\x04\xAD", 8);

} // namespace

TEST(SmallContainers, NutFromFfmpeg) {
    // The second file's frame-code table has groups that give a multiplier and no count: read as one code each,
    // the table ran on into the headers after it and a clean file got a conformance error.
    for (const char* name : {"mpeg4-mp2.nut", "h264-aac.nut"}) {
        SCOPED_TRACE(name);
        const trelvox_test::Trace_On trace;
        Container_Run<orbicle::File_Nut> run;
        run.Run(Read_Fixture(name));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Nut");
        for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio})
            EXPECT_EQ(run.Parser.Count_Streams(kind), 0u);
        for (const char* element :
             {"main", "time_base_count", "tmp_fields", "stream", "fourcc", "codec_specific_data", "Frame"})
            EXPECT_NE(run.Trace.find(element), std::string::npos) << element;
        EXPECT_EQ(run.Trace.find("not valid"), std::string::npos);
        EXPECT_EQ(run.All_Fields().find("bigger than"), std::string::npos) << run.All_Fields();
    }
}

TEST(SmallContainers, NutHeaders) {
    Container_Run<orbicle::File_Nut> other;
    other.Run(Nut_Id.substr(0, 24) + "x" + std::string(100, '\0'));
    EXPECT_FALSE(other.Parser.Is_Accepted());

    const trelvox_test::Trace_On trace;
    // Groups of tmp_fields 4, tmp_mul 1 and tmp_size 1 define no code.
    std::string main = std::string("\x03\x02\x10\x01\x01\x19", 6);
    for (int k = 0; k < 3; ++k)
        main += std::string("\x00\x04\x00\x01\x00\x01", 6);
    Container_Run<orbicle::File_Nut> run;
    run.Run(Nut_Id + Nut_Packet(Nut_Main, main));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Nut");
    EXPECT_NE(run.Trace.find("count not valid"), std::string::npos);

    // Single-code groups need 255 of them: code 'N' is never defined.
    std::string table = std::string("\x03\x02\x10\x01\x01\x19", 6);
    for (int k = 0; k < 255; ++k)
        table += std::string("\x00\x04\x00\x01\x00\x00", 6);
    Container_Run<orbicle::File_Nut> complete;
    complete.Run(Nut_Id + Nut_Packet(Nut_Main, table));
    EXPECT_EQ(complete.Trace.find("not valid"), std::string::npos);
    Container_Run<orbicle::File_Nut> short_table;
    short_table.Run(Nut_Id + Nut_Packet(Nut_Main, table.substr(0, table.size() - 6)));
    EXPECT_NE(short_table.Trace.find("frame codes not valid"), std::string::npos);

    // A group without a count defines its multiplier less its size, and one without a multiplier keeps the last
    // one: 5, then 200 (code 'N' passed over), then the 50 codes left of 200 end the table with nothing after it.
    const std::string head = std::string("\x03\x02\x10\x01\x01\x19", 6);
    const std::string groups = std::string("\x00\x02\x00\x05", 4) + std::string("\x00\x04\x00\x81\x48\x00\x00", 7) +
                               std::string("\x00\x00", 2);
    for (const bool whole_table : {true, false}) {
        Container_Run<orbicle::File_Nut> multiplied;
        multiplied.Run(Nut_Id + Nut_Packet(Nut_Main, head + (whole_table ? groups : groups.substr(0, 11))));
        EXPECT_EQ(multiplied.Trace.find("frame codes not valid") == std::string::npos, whole_table) << multiplied.Trace;
        EXPECT_EQ(multiplied.Trace.find("Unknown"), std::string::npos) << multiplied.Trace;
    }

    // forward_ptr 5000 has a header checksum, 4096 none.
    for (const std::size_t forward : {std::size_t(5000), std::size_t(4096)}) {
        Container_Run<orbicle::File_Nut> packet;
        packet.Run(Nut_Id +
                   Nut_Packet(std::string("\x4E\x49\xAB\x68\xB5\x96\xBA\x78", 8), std::string(forward - 4, '\0')));
        EXPECT_EQ(packet.Trace.find("header_checksum") != std::string::npos, forward > 4096) << forward;
        EXPECT_NE(packet.Trace.find("info"), std::string::npos);
    }
}

} // namespace nut_test
