// The transport-stream duplicate output: selected programs copied with rebuilt PAT and PMTs, the selection orders,
// and crafted tables that must produce nothing.
#include "Mpegts_Test_Support.h"

#include "parsers/container/mpegsys/MpegTs_Duplicate.h"
#include "support/Scratch_Folder.h"

#include "Crc32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace mpegts_duplicate_test {

using namespace mpegts_test;
using orbicle::MpegTs_Duplicate_Target;
using trelvox_test::Read_Fixture;

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// The address goes into the text as a decimal number, and the figure after the colon is the
// capacity in bytes. The text keeps no hold on the buffer, so the buffer must outlive the run and
// must not be reallocated meanwhile.
std::string Memory_Target(const void* buffer, std::uint64_t size) {
    return "memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(buffer)) + ":" + std::to_string(size);
}

std::uint16_t Packet_Pid(const std::string& stream, std::size_t at) {
    // A PID has 13 bits: the low five of the second header byte, then the whole third byte. The
    // bytes 0x50 0x00 give 0x1000, the mask having dropped the payload_unit_start bit 0x40.
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(stream[at + 1]) & 0x1F) << 8 |
                                      static_cast<std::uint8_t>(stream[at + 2]));
}

// The section that starts in the packet at the offset (payload_unit_start, no adaptation field), whole.
std::string Section_At(const std::string& stream, std::size_t at) {
    // Byte 4 of the packet is the pointer_field, the number of bytes to skip before the section; 0
    // puts the section at byte 5.
    const std::size_t start = at + 5 + static_cast<std::uint8_t>(stream[at + 4]);
    // section_length counts the bytes after its own field, the CRC_32 included, hence the 3 added
    // for the copy. The section must end within its packet, or the copy would take in the next
    // packet's header.
    const std::size_t length =
        (static_cast<std::uint8_t>(stream[start + 1]) & 0x0F) << 8 | static_cast<std::uint8_t>(stream[start + 2]);
    return stream.substr(start, 3 + length);
}

// The section with its CRC_32 made again after an edit.
std::string With_Crc(std::string section) {
    // The CRC covers all but its own four bytes at the end, so the section must already have room
    // for them.
    const std::uint32_t crc =
        vosk::Crc32_Mpeg2(reinterpret_cast<const std::uint8_t*>(section.data()), section.size() - 4);
    // The most significant byte goes first: the shifts are 24, 16, 8 and 0.
    for (int k = 0; k < 4; ++k)
        section[section.size() - 4 + k] = static_cast<char>(crc >> (24 - 8 * k));
    return section;
}

bool Crc_Ok(const std::string& section) {
    // Running the CRC over the section together with its stored CRC_32 leaves 0 when both agree,
    // so the stored value need not be taken out and compared.
    return vosk::Crc32_Mpeg2(reinterpret_cast<const std::uint8_t*>(section.data()), section.size()) == 0;
}

// ts-2prog.ts analysed with the value; answers what the file target received.
std::string Duplicate_Of_Two_Programs(const std::string& orders, Ts_Run* reused = nullptr) {
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Path + "/out.ts";
    Ts_Run local;
    Ts_Run& run = reused ? *reused : local;
    // The value is the target first, then the selection orders, separated by semicolons.
    run.Config.Set_File_Duplicate(Wide("file://" + path + ";" + orders));
    run.Run(Read_Fixture("ts-2prog.ts"));
    // A file that was not created and an empty one both give an empty string, so callers can test
    // for "no output" without telling the two apart.
    std::ifstream probe(path, std::ios::binary);
    return probe ? trelvox_test::Read_File_Bytes(path) : std::string();
}

} // namespace

TEST(MpegTsDuplicate, SelectedProgramIsCopiedWithRebuiltTables) {
    const std::string input = Read_Fixture("ts-2prog.ts");
    const std::string output = Duplicate_Of_Two_Programs("program_number=1");
    // At least a PAT, a PMT and one elementary packet; the reads at fixed offsets below depend on
    // this.
    ASSERT_GE(output.size(), 3 * 188u);
    ASSERT_EQ(output.size() % 188, 0u);

    ASSERT_EQ(Packet_Pid(output, 0), 0);
    const std::string pat = Section_At(output, 0);
    ASSERT_EQ(pat.size(), 3 + 5 + 4 + 4u); // header, one program, CRC_32
    EXPECT_TRUE(Crc_Ok(pat));
    // version_number sits in bits 1 to 5 of byte 5, beside current_next_indicator in bit 0. The
    // rebuilt table is one version ahead of the input's.
    EXPECT_EQ((static_cast<std::uint8_t>(pat[5]) >> 1) & 0x1F, 1); // input version 0
    EXPECT_EQ(static_cast<std::uint8_t>(pat[8]) << 8 | static_cast<std::uint8_t>(pat[9]), 1);

    ASSERT_EQ(Packet_Pid(output, 188), 0x1000);
    const std::string pmt = Section_At(output, 188);
    EXPECT_TRUE(Crc_Ok(pmt));

    // Every other packet is a packet of PID 256 or 257 of the input, unchanged, or a PAT or PMT again with its
    // continuity counter counted on.
    std::map<std::uint16_t, int> counters{{0, static_cast<std::uint8_t>(output[3]) & 0x0F},
                                          {0x1000, static_cast<std::uint8_t>(output[188 + 3]) & 0x0F}};
    std::size_t elementary = 0;
    // The first two packets, already checked above, gave the counters their starting values, so
    // the walk begins at the third.
    for (std::size_t at = 2 * 188; at < output.size(); at += 188) {
        const std::uint16_t pid = Packet_Pid(output, at);
        if (pid == 0 || pid == 0x1000) {
            const int counter = static_cast<std::uint8_t>(output[at + 3]) & 0x0F;
            // The counter has four bits: after 15 comes 0, which the mask allows for. PAT and PMT
            // are counted separately, each on its own PID.
            EXPECT_EQ(counter, (counters[pid] + 1) & 0x0F) << "packet at " << at;
            counters[pid] = counter;
            continue;
        }
        ASSERT_TRUE(pid == 256 || pid == 257) << pid;
        // All 188 bytes are compared, so the elementary packets must keep even their input
        // continuity counters.
        EXPECT_NE(input.find(output.substr(at, 188)), std::string::npos);
        ++elementary;
    }
    // Without this, an output made up of tables alone would pass the loop.
    EXPECT_GT(elementary, 0u);

    // The output is read back by the parser itself, to show that the rebuilt tables describe a
    // usable stream with one program.
    Ts_Run back;
    back.Run(output);
    ASSERT_TRUE(back.Parser.Is_Accepted());
    EXPECT_EQ(back.Parser.Tables->Current_Transport_Stream().Programs.size(), 1u);
    EXPECT_EQ(back.Parser.Count_Streams(orbicle::StreamKind::Video), 1u);
    EXPECT_EQ(back.Parser.Count_Streams(orbicle::StreamKind::Audio), 1u);
}

TEST(MpegTsDuplicate, ElementaryPidOrderKeepsOnlyThatStream) {
    const std::string output = Duplicate_Of_Two_Programs("program_number=1;elementary_PID=257");
    ASSERT_GE(output.size(), 2 * 188u);
    std::set<std::uint16_t> pids;
    for (std::size_t at = 0; at < output.size(); at += 188)
        pids.insert(Packet_Pid(output, at));
    EXPECT_EQ(pids, (std::set<std::uint16_t>{0, 0x1000, 257}));
    const std::string pmt = Section_At(output, 188);
    EXPECT_TRUE(Crc_Ok(pmt));
    std::vector<std::uint16_t> listed;
    // The stream loop starts after the 8 header bytes, the 4 bytes of PCR_PID and
    // program_info_length, and the program descriptors, whose 12-bit length is in bytes 10 and 11.
    std::size_t at = 8 + 4 + ((static_cast<std::uint8_t>(pmt[10]) & 0x0F) << 8 | static_cast<std::uint8_t>(pmt[11]));
    while (at + 5 <= pmt.size() - 4) {
        listed.push_back(static_cast<std::uint16_t>((static_cast<std::uint8_t>(pmt[at + 1]) & 0x1F) << 8 |
                                                    static_cast<std::uint8_t>(pmt[at + 2])));
        // An entry takes 5 bytes plus its ES_info_length, so an entry without descriptors moves on
        // by 5.
        at += 5 + ((static_cast<std::uint8_t>(pmt[at + 3]) & 0x0F) << 8 | static_cast<std::uint8_t>(pmt[at + 4]));
    }
    EXPECT_EQ(listed, (std::vector<std::uint16_t>{257}));
    // The entries must end exactly where the CRC_32 begins; a section_length not adjusted for the
    // removed stream would show here.
    EXPECT_EQ(at, pmt.size() - 4);
}

TEST(MpegTsDuplicate, ValuesForAnotherParserAreIgnored) {
    EXPECT_TRUE(Duplicate_Of_Two_Programs("program_number=1;parser=Avc").empty());
}

TEST(MpegTsDuplicate, UnopenableFileIsReportedOnce) {
    Ts_Run run;
    run.Config.Set_File_Duplicate(u"file:///nonexistent-folder-of-trelvox/out.ts;program_number=1");
    run.Run(Read_Fixture("ts-2prog.ts"));
    // The whole file is run through, yet the failure to open must be reported a single time and
    // not once per packet.
    EXPECT_EQ(trelvox_test::Count_Of(run.All_Fields(), "Duplicate output file cannot be opened"), 1u);
}

TEST(MpegTsDuplicate, RemovalThenAddLeavesProgramUnselected) {
    MpegTs_Duplicate_Target target(u"memory://1:188");
    // The second argument true makes the order a removal, false an addition. The first addition
    // after the removal leaves the program unselected, and it takes another one to select it.
    target.Configure(u"program_number=5", true);
    target.Configure(u"program_number=5", false);
    EXPECT_FALSE(target.Is_Program_Selected(5, 0x1FFF));
    target.Configure(u"program_number=5", false);
    EXPECT_TRUE(target.Is_Program_Selected(5, 0x1FFF));
    // Here the program is chosen by its PMT PID, 4096 being 0x1000: program 9 was never named by
    // number.
    target.Configure(u"program_map_PID=4096", false);
    EXPECT_TRUE(target.Is_Program_Selected(9, 4096));
    // A bare number is taken as a program number; the PMT PID 0 in the query shows that the number
    // alone matched.
    target.Configure(u"7", false);
    EXPECT_TRUE(target.Is_Program_Selected(7, 0));
}

// A corrupt PAT produces nothing and does not count as a version: the sound copy that follows is version 1.
TEST(MpegTsDuplicate, CorruptPatChangesNoVersion) {
    using namespace ts_writer;
    Writer writer;
    std::string bad = Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}}));
    // One flipped bit in the last CRC_32 byte is enough to make the section corrupt while its
    // contents stay plausible.
    bad.back() = static_cast<char>(bad.back() ^ 0x01);
    writer.Sections(0, bad);
    Write_Program(writer);
    Pad_To_Sync(writer);
    std::vector<std::uint8_t> buffer(64 * 188);
    Ts_Run run;
    run.Config.Set_File_Duplicate(Wide(Memory_Target(buffer.data(), buffer.size()) + ";program_number=1"));
    run.Run(writer.Bytes);
    // The query hands over the byte count and resets it, as the last check of this test shows, so
    // the value is kept in a variable.
    const std::uint64_t written = run.Parser.Get_Duplicate_Output_By_Index(0);
    ASSERT_GE(written, 2 * 188u);
    const std::string output(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
    ASSERT_EQ(Packet_Pid(output, 0), 0);
    const std::string pat = Section_At(output, 0);
    EXPECT_TRUE(Crc_Ok(pat));
    EXPECT_EQ((static_cast<std::uint8_t>(pat[5]) >> 1) & 0x1F, 1);
    EXPECT_EQ(run.Parser.Get_Duplicate_Output_By_Index(0), 0u); // taken
}

// A PAT and a PMT repeated without a new version are written again from the rebuilt copies, counted on.
TEST(MpegTsDuplicate, RepeatedTablesAreWrittenAgain) {
    using namespace ts_writer;
    Writer writer;
    Write_Program(writer);
    Write_Program(writer);
    Pad_To_Sync(writer);
    std::vector<std::uint8_t> buffer(64 * 188);
    Ts_Run run;
    run.Config.Set_File_Duplicate(Wide(Memory_Target(buffer.data(), buffer.size()) + ";program_number=1"));
    run.Run(writer.Bytes);
    // The output is looked up by its target text alone, without the orders that followed it in the
    // setting.
    const std::uint64_t written =
        run.Parser.Get_Duplicate_Output_By_Name(Wide(Memory_Target(buffer.data(), buffer.size())));
    // PAT, PMT, PAT, PMT: the padding packets are not part of the selected program and add
    // nothing.
    ASSERT_EQ(written, 4 * 188u);
    const std::string output(buffer.begin(), buffer.begin() + 4 * 188);
    // The comparison skips the 4 header bytes, because the continuity counter in the last of them
    // must differ between the copies.
    EXPECT_EQ(output.substr(4, 184), output.substr(2 * 188 + 4, 184));
    EXPECT_EQ(Packet_Pid(output, 188), 0x100);
    EXPECT_EQ(output.substr(188 + 4, 184), output.substr(3 * 188 + 4, 184));
    for (const std::size_t first : {0u, 188u})
        EXPECT_EQ(static_cast<std::uint8_t>(output[first + 2 * 188 + 3]) & 0x0F,
                  ((static_cast<std::uint8_t>(output[first + 3]) & 0x0F) + 1) & 0x0F);
}

// Crafted PAT and PMT packets: nothing is written and nothing is read outside the packet or the section.
TEST(MpegTsDuplicate, CraftedTablesProduceNothing) {
    using namespace ts_writer;
    const auto packet_of = [](std::uint16_t pid, const std::string& section, std::uint8_t pointer = 0,
                              const std::string& adaptation = {}) {
        Writer writer;
        writer.Packet(pid, true, std::string(1, static_cast<char>(pointer)) + section, adaptation);
        return writer.Bytes;
    };
    std::string short_length = Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}}));
    // A section_length of 5 ends the section after 3 + 5 = 8 bytes, which is just the long header,
    // with no room for a CRC_32.
    short_length[2] = 5;
    short_length = With_Crc(short_length);
    std::string past_crc = Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}}));
    // The stream loop starts at byte 12, so these are bytes 15 and 16. Together they claim 4095
    // bytes of descriptors, far more than a packet holds.
    past_crc[3 + 9 + 3] = static_cast<char>(0x0F); // ES_info_length runs past the CRC
    past_crc[3 + 9 + 4] = static_cast<char>(0xFF);
    const std::string good_pat = Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}}));
    std::string long_adaptation = packet_of(0, good_pat);
    // Setting 0x20 announces an adaptation field, so byte 4 is now read as its length: 255 bytes
    // from byte 5 would end well past the packet's 188.
    long_adaptation[3] = static_cast<char>(long_adaptation[3] | 0x20);
    long_adaptation[4] = static_cast<char>(0xFF);
    // In the first case a pointer_field of 200 would start the section at byte 205, outside the
    // packet.
    const std::string cases[] = {packet_of(0, good_pat, 200), long_adaptation, packet_of(0, short_length)};
    for (const std::string& packet : cases) {
        // A fresh target for each case keeps one refused packet from influencing the next.
        std::vector<std::uint8_t> buffer(4 * 188);
        MpegTs_Duplicate_Target target(Wide(Memory_Target(buffer.data(), buffer.size())));
        target.Configure(u"program_number=1", false);
        EXPECT_FALSE(target.Write_Packet(0, reinterpret_cast<const std::uint8_t*>(packet.data()), 188));
        EXPECT_EQ(target.Writer.Memory_Used, 0u);
    }
    std::vector<std::uint8_t> buffer(4 * 188);
    MpegTs_Duplicate_Target target(Wide(Memory_Target(buffer.data(), buffer.size())));
    target.Configure(u"program_number=1", false);
    // The target learns from a sound PAT that PID 0x100 carries the PMT; without it the crafted
    // PMT would be turned away for its unknown PID and prove nothing.
    const std::string pat = packet_of(0, good_pat);
    EXPECT_TRUE(target.Write_Packet(0, reinterpret_cast<const std::uint8_t*>(pat.data()), 188));
    // Clearing the count of bytes used by the PAT lets the last check measure the PMT alone.
    target.Writer.Memory_Used = 0;
    // The CRC_32 is made to match again, so that the bad length is what has to be caught.
    std::string pmt = packet_of(0x100, With_Crc(past_crc));
    EXPECT_FALSE(target.Write_Packet(0x100, reinterpret_cast<const std::uint8_t*>(pmt.data()), 188));
    EXPECT_EQ(target.Writer.Memory_Used, 0u);
}

} // namespace mpegts_duplicate_test
