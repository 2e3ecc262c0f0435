// SCTE 35 splice information sections: the splice commands, the segmentation descriptor and the segmentation
// states it keeps per program, and sections whose lengths lie.
#include "Mpegts_Test_Support.h"

#include <gtest/gtest.h>

namespace mpegts_scte35_test {

using namespace mpegts_test;
using trelvox_test::Count_Of;

namespace {

// Splice_Run and the transport stream test share this PID, so the table entry prepared by hand and
// the one a PMT announces are the same.
constexpr std::uint16_t Splice_Pid = 0x1F0;

// Keeps the low eight bits of each int. Braces refuse a narrowing conversion from a non-constant
// unsigned value, which is why callers with 32-bit values cast to int first.
std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int v : values)
        text += static_cast<char>(v);
    return text;
}

// splice_info_section after section_length: header, command, descriptor loop, stuffing, E_CRC_32 when encrypted,
// CRC_32 (not checked in the short form).
std::string Splice_Section(std::uint8_t type, const std::string& command, const std::string& descriptors = {},
                           bool encrypted = false, const std::string& stuffing = {},
                           std::uint16_t command_length = 0xFFFF) {
    // 0xFFFF stands for "use the real size". It cannot clash with a length under test, because the
    // field has 12 bits and its largest value is 0xFFF.
    const std::uint16_t length = command_length == 0xFFFF ? static_cast<std::uint16_t>(command.size()) : command_length;
    // Eleven bytes come before the command. The second holds the encryption flag in its top bit,
    // and the 12-bit command length shares a byte with the end of the tier: a length of 5 is
    // written F0 05, and 0xFFF is written FF FF.
    std::string body =
        Bytes({0x00, encrypted ? 0x80 : 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0xF0 | (length >> 8), length & 0xFF, type});
    body += command;
    body += Bytes({static_cast<int>(descriptors.size() >> 8), static_cast<int>(descriptors.size() & 0xFF)});
    body += descriptors;
    body += stuffing;
    // The extra CRC goes after the stuffing and just before the final CRC, so a reader has to
    // count both back from the section's end to know where the stuffing stops.
    if (encrypted) body += Bytes({1, 2, 3, 4});
    body += Bytes({5, 6, 7, 8});
    return ts_writer::Short_Section(0xFC, body);
}

// Builds a segmentation descriptor with 15 payload bytes: identifier, event id, flags for a
// whole-program segmentation without duration, an empty UPID, the type, and two zero segment
// counts. State() later looks the result up by event_id and a type.
std::string Segmentation(std::uint32_t event_id, std::uint8_t type_id) {
    std::string payload = "CUEI";
    payload += Bytes({static_cast<int>(event_id >> 24), static_cast<int>((event_id >> 16) & 0xFF),
                      static_cast<int>((event_id >> 8) & 0xFF), static_cast<int>(event_id & 0xFF)});
    payload += Bytes({0x7F, 0xBF, 0x00, 0x00, type_id, 0x00, 0x00});
    return ts_writer::Descriptor(0x02, payload);
}

// A section parser over a splice PID that programs 1 and 2 (each with its splice record) list.
struct Splice_Run {
    orbicle::MpegTs_Tables Tables;
    orbicle::Analysis_Config Config;
    std::string Trace;

    // Does by hand what a PAT and PMT would do. Programs 1 and 2 get a splice record whatever the
    // argument says; the argument only decides which of them list the PID. State() can therefore
    // ask about a program that should have been left alone.
    explicit Splice_Run(std::vector<std::uint16_t> programs = {1}) {
        Tables.Fill_Pids();
        Tables.Transport_Stream_Id = 1;
        Tables.Transport_Stream_Id_Known = true;
        for (const std::uint16_t number : {1, 2})
            Tables.Current_Transport_Stream().Programs[number].Splice =
                std::make_unique<orbicle::Splice_Segmentations>();
        Tables.Pids[Splice_Pid]->Program_Numbers = std::move(programs);
    }
    // The leading zero is the pointer_field, meaning the section starts at once. A new parser is
    // made per call, so what one section leaves for the next lives in Tables, while Trace gathers
    // the text of the calls.
    void Run(const std::string& section) {
        const std::string payload = std::string(1, '\0') + section;
        orbicle::File_Mpeg_Psi parser;
        parser.Tables = &Tables;
        parser.Pid = Splice_Pid;
        parser.Attach_Analysis(&Config, &Trace);
        parser.Open_Input(payload.size());
        parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
        parser.Finalize_Input();
    }
    // Returns -1 both for an unknown event and for a known event without this key. The program
    // must be 1 or 2, as at() throws for others.
    int State(std::uint16_t program, std::uint32_t event_id, std::uint8_t key) {
        const auto& splice = *Tables.Current_Transport_Stream().Programs.at(program).Splice;
        const auto event = splice.Segmentations.find(event_id);
        if (event == splice.Segmentations.end()) return -1;
        const auto state = event->second.find(key);
        return state == event->second.end() ? -1 : state->second;
    }
};

} // namespace

// Each command is read with its own layout; what follows it (the descriptor loop) is then found where it is.
TEST(MpegTsScte35, CommandsAreReadToTheirEnd) {
    trelvox_test::Trace_On trace;
    // The first byte, 0xFE, says a time is given and supplies the top bit of the 33-bit pts_time,
    // here 0x1000.
    const std::string time_signal = Bytes({0xFE, 0x00, 0x00, 0x10, 0x00});
    // Event 9 in component mode: 0x9F clears the program splice flag and sets the immediate flag,
    // so a count of 2 and the bare tags 0x11 and 0x22 follow, then program id and avail bytes.
    const std::string insert_components = Bytes({0, 0, 0, 9, 0x7F, 0x9F, 0x02, 0x11, 0x22, 0x00, 0x01, 0x00, 0x00});
    // 0xFF sets the cancel indicator, which ends the command there, hence the expected count of 0
    // for out_of_network_indicator.
    const std::string insert_cancelled = Bytes({0, 0, 0, 9, 0xFF});
    // The schedule's content is expected as one "Unknown" block, so its bytes need no valid
    // layout; the command length alone tells where it ends.
    const std::string schedule(16, '\x55');
    struct Case {
        std::uint8_t Type;
        std::string Command;
        const char* Label;
        const char* Field;
        std::size_t Count;
    };
    const Case cases[] = {
        {0x06, time_signal, "time_signal", "pts_time", 1},
        {0x05, insert_components, "splice_insert", "component_tag", 2},
        {0x05, insert_cancelled, "splice_insert", "out_of_network_indicator", 0},
        {0x04, schedule, "splice_schedule", "Unknown", 1},
    };
    for (const Case& c : cases) {
        Splice_Run run;
        run.Run(Splice_Section(c.Type, c.Command, Segmentation(3, 0x30)));
        // The descriptor sits behind the command, so finding its state shows that the command was
        // consumed to the exact byte.
        EXPECT_EQ(run.State(1, 3, 0x30), 0) << c.Label;
        EXPECT_EQ(Count_Of(run.Trace, c.Field), c.Count) << c.Label << "\n" << run.Trace;
        EXPECT_GE(Count_Of(run.Trace, c.Label), 1u) << c.Label;
        EXPECT_EQ(Count_Of(run.Trace, "Size is wrong"), 0u) << c.Label;
    }
    // splice_immediate_flag 1: no splice_time for the components.
    Splice_Run run;
    run.Run(Splice_Section(0x05, insert_components));
    EXPECT_EQ(Count_Of(run.Trace, "splice_time"), 0u);
}

// One Splice_Run serves the whole test because the states build on each other. They are filed
// under the type that starts a segment: 0x31 changes the entry of 0x30 to 1, and a new 0x30 puts
// it back to 0.
TEST(MpegTsScte35, SegmentationStatesFollowStartsAndEnds) {
    Splice_Run run;
    // 0x7F is a complete time_signal: the flag for a given time is clear, so no pts_time follows.
    run.Run(Splice_Section(0x06, Bytes({0x7F}), Segmentation(5, 0x30)));
    EXPECT_EQ(run.State(1, 5, 0x30), 0);
    run.Run(Splice_Section(0x06, Bytes({0x7F}), Segmentation(5, 0x31)));
    EXPECT_EQ(run.State(1, 5, 0x30), 1);
    run.Run(Splice_Section(0x06, Bytes({0x7F}), Segmentation(5, 0x30)));
    EXPECT_EQ(run.State(1, 5, 0x30), 0);
    run.Run(Splice_Section(0x00, {}, Segmentation(7, 0x12)));
    // Type 0x12 is filed under 0x10 with state 2, even though no 0x10 came before it for event 7.
    EXPECT_EQ(run.State(1, 7, 0x10), 2);
    EXPECT_EQ(run.State(1, 7, 0x12), -1);
    EXPECT_EQ(run.State(2, 7, 0x10), -1); // program 2 does not list the PID
}

TEST(MpegTsScte35, PidOfTwoProgramsUpdatesBoth) {
    Splice_Run run({1, 2});
    run.Run(Splice_Section(0x00, {}, Segmentation(9, 0x21)));
    EXPECT_EQ(run.State(1, 9, 0x20), 1);
    EXPECT_EQ(run.State(2, 9, 0x20), 1);
}

TEST(MpegTsScte35, EncryptedSectionEndsWithTwoCrcs) {
    trelvox_test::Trace_On trace;
    Splice_Run run;
    run.Run(Splice_Section(0x00, {}, Segmentation(1, 0x30), true, Bytes({0xFF, 0xFF, 0xFF})));
    EXPECT_EQ(Count_Of(run.Trace, "alignment_stuffing"), 1u) << run.Trace;
    EXPECT_EQ(Count_Of(run.Trace, "E_CRC_32"), 1u);
    // "CRC32" is not contained in "E_CRC_32", so the two counts do not overlap.
    EXPECT_EQ(Count_Of(run.Trace, "CRC32"), 1u);
    EXPECT_EQ(run.State(1, 1, 0x30), 0);
}

// Command lengths up to 0xFFF (no length), truncated commands and descriptors: everything stays inside the section
// and nothing is stored from a descriptor that does not fit.
TEST(MpegTsScte35, LyingLengthsStayInsideTheSection) {
    for (const std::uint16_t length : {0u, 3u, 16u, 200u, 0xFFEu, 0xFFFu}) {
        Splice_Run run;
        run.Run(Splice_Section(0x04, std::string(16, '\x55'), Segmentation(2, 0x30), false, {}, length));
        // 16 is the command's true size, the one length for which the descriptor loop must be
        // found. For the others the test asks no more than that the run completes.
        if (length == 16) {
            EXPECT_EQ(run.State(1, 2, 0x30), 0);
        }
    }
    // The whole descriptor is 17 bytes with its tag and length, so writing that size into the
    // length byte claims two bytes more than the 15 that follow.
    std::string truncated = Segmentation(4, 0x30);
    truncated[1] = static_cast<char>(truncated.size()); // descriptor_length past the loop
    Splice_Run run;
    run.Run(Splice_Section(0x00, {}, truncated));
    EXPECT_EQ(run.State(1, 4, 0x30), -1);
    // Cuts of 1 to 4 bytes remove part or all of the CRC; cuts of 5 to 19 reach into the 17-byte
    // descriptor before it. The length in the section header still describes the uncut section.
    for (std::size_t cut = 1; cut < 20; ++cut) {
        const std::string section =
            Splice_Section(0x05, Bytes({0, 0, 0, 9, 0x7F, 0x4F, 0xFE, 0, 0, 0, 0}), Segmentation(6, 0x30));
        Splice_Run short_run;
        short_run.Run(section.substr(0, section.size() - cut));
    }
}

// In a transport stream: a "CUEI" program's stream_type 0x86 PID carries splice sections, read as tables, not as
// a stream.
TEST(MpegTsScte35, SplicePidOfACueiProgramIsReadAsSections) {
    using namespace ts_writer;
    trelvox_test::Trace_On trace;
    Writer writer;
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    // The "CUEI" registration is in the program's own descriptor loop, and the PMT precedes the
    // splice section, so the PID's role is known when that section arrives.
    writer.Sections(
        0x100, Long_Section(0x02, 1, 0,
                            Pmt_Body(0x101, {{0x02, 0x101, {}}, {0x86, Splice_Pid, {}}}, Descriptor(0x05, "CUEI"))));
    writer.Sections(Splice_Pid, Splice_Section(0x06, Bytes({0x7F}), Segmentation(11, 0x30)));
    Pad_To_Sync(writer);
    Ts_Run run;
    run.Run(writer.Bytes);
    EXPECT_GE(Count_Of(run.Trace, "SCTE - Splice"), 1u);
    const auto& program = run.Parser.Tables->Transport_Streams.at(1).Programs.at(1);
    // Stops the test here if no record was made, since the next line dereferences it.
    ASSERT_TRUE(program.Splice);
    EXPECT_EQ(program.Splice->Segmentations.at(11).at(0x30), 0);
}

} // namespace mpegts_scte35_test
