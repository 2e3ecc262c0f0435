// PAT and PMT bookkeeping, the section layer and the PCR statistics on streams made by the writer.
#include "Mpegts_Test_Support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace mpegts_tables_test {

using namespace mpegts_test;
using namespace ts_writer;
using orbicle::No_Value;
using trelvox_test::Count_Of;
using trelvox_test::Line_With;

namespace {

constexpr std::uint64_t Second = 27000000;

std::string Run_Traced(Ts_Run& run, Writer& writer) {
    Pad_To_Sync(writer);
    run.Run(writer.Bytes);
    return run.Trace;
}

} // namespace

TEST(MpegTsTables, PatVersionsAreEachParsedOnce) {
    trelvox_test::Trace_On trace;
    Writer writer;
    Write_Program(writer, 0);
    Write_Program(writer, 0);
    Write_Program(writer, 1);
    Ts_Run run;
    const std::string text = Run_Traced(run, writer);
    EXPECT_EQ(Count_Of(text, "program_association_section - Version=0"), 1u);
    EXPECT_EQ(Count_Of(text, "program_association_section - Version=1"), 1u);
    EXPECT_TRUE(run.Parser.Is_Accepted());
}

TEST(MpegTsTables, AnotherTransportStreamRemovesThePrograms) {
    Writer writer;
    Write_Program(writer);
    writer.Sections(0, Long_Section(0x00, 7, 0, Pat_Body({{5, 0x200}})));
    Ts_Run run;
    Pad_To_Sync(writer);
    run.Run(writer.Bytes);
    const orbicle::MpegTs_Tables& tables = *run.Parser.Tables;
    EXPECT_EQ(tables.Transport_Stream_Id, 7);
    EXPECT_TRUE(tables.Transport_Streams.at(1).Programs.empty());
    EXPECT_EQ(Pid(run, 0x101).Pid_Kind, 0u); // the stream left with its program
    EXPECT_EQ(tables.Transport_Streams.at(7).Program_Order, (std::vector<std::uint16_t>{5}));
}

struct Pmt_Case {
    const char* Name;
    bool Real_Time;
};

TEST(MpegTsTables, PatAndPmtBookkeeping) {
    // A PAT repeated without program 2: program 2, its PMT slot entry and its stream go.
    {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}, {2, 0x100}})));
        writer.Sections(0x100, Long_Section(0x02, 2, 0, Pmt_Body(0x201, {{0x03, 0x201, {}}})));
        writer.Sections(0, Long_Section(0x00, 1, 1, Pat_Body({{1, 0x100}})));
        Ts_Run run;
        Pad_To_Sync(writer);
        run.Run(writer.Bytes);
        const auto& stream = run.Parser.Tables->Transport_Streams.at(1);
        EXPECT_EQ(stream.Programs.count(2), 0u);
        EXPECT_EQ(Pid(run, 0x100).Table_Slots[0x02]->Extensions.count(2), 0u);
        EXPECT_EQ(Pid(run, 0x201).Pid_Kind, 0u);
    }
    // stream_type 0x02 then 0x1B on PID 0x101: the entry is reset and declared again; PCR_PID 0x1FFF counts nothing.
    {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x1FFF, {{0x02, 0x101, {}}})));
        writer.Sections(0x100, Long_Section(0x02, 1, 1, Pmt_Body(0x1FFF, {{0x1B, 0x101, {}}})));
        Ts_Run run;
        Pad_To_Sync(writer);
        run.Run(writer.Bytes);
        EXPECT_EQ(Pid(run, 0x101).Stream_Type, 0x1B);
        EXPECT_EQ(Pid(run, 0x101).Infos.at("CodecID"), vosk::WideString(u"27"));
        EXPECT_TRUE(run.Parser.Tables->Pcr_Pids.empty());
        EXPECT_EQ(run.Parser.Tables->Transport_Streams.at(1).Programs.at(1).Pcr_Pid, 0);
    }
    // A PMT that drops a stream: kept without "file_mpegts_realtime", removed with it.
    for (const bool real_time : {false, true}) {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}, {0x03, 0x102, {}}})));
        writer.Sections(0x100, Long_Section(0x02, 1, 1, Pmt_Body(0x101, {{0x02, 0x101, {}}})));
        Ts_Run run;
        run.Config.Set_File_MpegTs_RealTime(real_time);
        Pad_To_Sync(writer);
        run.Run(writer.Bytes);
        EXPECT_EQ(Pid(run, 0x102).Pid_Kind, real_time ? 0u : 1u);
        EXPECT_EQ(run.Parser.Tables->Transport_Streams.at(1).Programs.at(1).Update_Pmt_Removal, real_time);
    }
    // "file_filter" 2 drops program 1.
    {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}, {2, 0x110}})));
        Ts_Run run;
        run.Config.Add_File_Filter_Id(2);
        Pad_To_Sync(writer);
        run.Run(writer.Bytes);
        const auto& stream = run.Parser.Tables->Transport_Streams.at(1);
        EXPECT_EQ(stream.Program_Order, (std::vector<std::uint16_t>{2}));
        EXPECT_EQ(Pid(run, 0x100).Pid_Kind, 0u);
    }
}

// A program filter makes the tables of PIDs 1 to 15 unneeded, whether it is set before the parsing or during it;
// the change is taken once, so a later option leaves the PIDs alone.
TEST(MpegTsTables, ProgramFilterStopsTheLowTablePids) {
    const auto low_pids_wanted = [](Ts_Run& run) {
        std::string wanted;
        for (std::uint16_t pid = 0; pid <= 15; ++pid) {
            const orbicle::MpegTs_PidEntry& entry = *run.Parser.Tables->Pids[pid];
            EXPECT_EQ(entry.Any_Wanted, entry.Wants_Section_Start || entry.Wants_Continuation) << pid;
            if (entry.Wants_Section_Start) wanted += std::to_string(pid) + ' ';
        }
        return wanted;
    };
    Writer writer;
    Write_Program(writer);
    Pad_To_Sync(writer);
    for (const bool before : {false, true}) {
        Ts_Run run;
        if (before) run.Config.Add_File_Filter_Id(1);
        run.Run(writer.Bytes);
        EXPECT_EQ(low_pids_wanted(run), before ? "0 " : "0 1 2 3 ") << before;
    }
    Ts_Run run;
    run.Run(writer.Bytes);
    run.Config.Add_File_Filter_Id(1);
    run.Parser.Apply_File_Options();
    EXPECT_EQ(low_pids_wanted(run), "0 ");
    run.Parser.Tables->Pids[1]->Wants_Section_Start = true;
    run.Parser.Tables->Pids[1]->Update_Any_Wanted();
    run.Parser.Apply_File_Options();
    EXPECT_EQ(low_pids_wanted(run), "0 1 ");
}

// stream_type 0x86 is SCTE 35 splice information in a "CUEI" program, a PES stream elsewhere.
TEST(MpegTsTables, PidEntriesAreMadeOnFirstUseAndStayWhereTheyAre) {
    orbicle::MpegTs_Tables tables;
    tables.Fill_Pids(0x20);
    EXPECT_EQ(tables.Pids.size(), orbicle::MpegTs_Tables::Pid_Count);
    for (const std::size_t pid : {0u, 0x1Fu, 0x20u, 0x7Fu, 0x80u, 0x1FFFu, 0x2000u})
        EXPECT_FALSE(tables.Pids.Has(pid)) << pid;
    orbicle::MpegTs_PidEntry* const first = tables.Pids[0x100].get();
    EXPECT_TRUE(tables.Pids.Has(0x100));
    EXPECT_FALSE(tables.Pids.Has(0x101)); // its neighbour in the same block is still not made
    EXPECT_EQ(first->Pid_Kind, 1u);       // from the first PES PID on
    EXPECT_EQ(tables.Pids[0x1F]->Pid_Kind, 0u);
    tables.Pids[0x1FFE];
    tables.Pids[0x9000]; // beyond the table (a descriptor's CA PID in a program stream's table): it grows
    EXPECT_EQ(tables.Pids.size(), 0x9001u);
    EXPECT_EQ(tables.Pids[0x100].get(), first);
    // The made entries in PID order, the empty blocks passed over.
    std::vector<std::size_t> made;
    for (std::size_t pid = tables.Pids.Next_Made(0); pid < tables.Pids.size(); pid = tables.Pids.Next_Made(pid + 1))
        made.push_back(pid);
    EXPECT_EQ(made, (std::vector<std::size_t>{0x1F, 0x100, 0x1FFE, 0x9000}));
    EXPECT_EQ(tables.Pids.Next_Made(0x9001), ~std::size_t(0));
    tables.Reset_Pid(0x100);
    EXPECT_TRUE(tables.Pids.Has(0x100));
    EXPECT_EQ(tables.Pids[0x100]->Pid_Kind, 0u); // a reset PID starts over without a kind
    tables.Fill_Pids();
    EXPECT_EQ(tables.Pids.size(), orbicle::MpegTs_Tables::Pid_Count);
    EXPECT_FALSE(tables.Pids.Has(0x100));
    EXPECT_FALSE(tables.Pids.Has(0x1FFE));
}

TEST(MpegTsTables, SpliceStreamTypeDependsOnTheRegistration) {
    for (const bool cuei : {false, true}) {
        Writer pat;
        pat.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        Pad_To_Sync(pat);
        Writer pmt;
        pmt.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x1FFF, {{0x86, 0x1F0, {}}})));
        pmt.Null_Packets(1);
        Ts_Run run;
        const std::string bytes = pat.Bytes + pmt.Bytes;
        run.Open(bytes);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), pat.Bytes.size());
        ASSERT_TRUE(run.Parser.Is_Accepted());
        if (cuei) run.Parser.Tables->Transport_Streams.at(1).Programs.at(1).Registration = 0x43554549;
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()) + pat.Bytes.size(),
                               pmt.Bytes.size());
        run.Parser.Finalize_Input();
        const orbicle::MpegTs_PidEntry& entry = Pid(run, 0x1F0);
        EXPECT_EQ(entry.Pid_Kind, cuei ? 2u : 1u);
        EXPECT_EQ(entry.Has_Slot(0xFC), cuei);
        if (!cuei) {
            EXPECT_EQ(entry.Infos.at("CodecID"), vosk::WideString(u"134"));
        }
    }
}

// 5000 programs over five sections: 4096 are kept and one message says so.
TEST(MpegTsTables, ProgramCountIsBounded) {
    Writer writer;
    std::string sections;
    for (std::uint16_t part = 0; part < 5; ++part) {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> programs;
        for (std::uint16_t k = 0; k < 1000; ++k)
            programs.emplace_back(static_cast<std::uint16_t>(part * 1000 + k + 1), 0x100);
        sections += Long_Section(0x00, 1, 0, Pat_Body(programs), static_cast<std::uint8_t>(part), 4);
    }
    writer.Sections(0, sections);
    Ts_Run run;
    Pad_To_Sync(writer);
    run.Run(writer.Bytes);
    EXPECT_EQ(run.Parser.Tables->Transport_Streams.at(1).Programs.size(), 4096u);
    EXPECT_EQ(Count_Of(run.All_Fields(), "Program count is over 4096, the rest is ignored"), 1u) << run.All_Fields();
}

// A PMT with an MVC sub-bitstream in a file that is not on a Blu-ray disc opens nothing.
TEST(MpegTsTables, StereoscopicLookupOnlyForDiscStreams) {
    EXPECT_TRUE(orbicle::Is_Ssif_Stream_Path(u"/media/disc/BDMV/STREAM/SSIF/00001.ssif"));
    EXPECT_TRUE(orbicle::Is_Ssif_Stream_Path(u"/media/disc/bdmv/stream/ssif/00001.SSIF"));
    EXPECT_FALSE(orbicle::Is_Ssif_Stream_Path(u"/media/disc/BDMV/STREAM/00001.m2ts"));
    EXPECT_FALSE(orbicle::Is_Ssif_Stream_Path(u"/tmp/some/long/folder/name/clip-0001.ts"));
    Writer writer;
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x1011, {{0x20, 0x1012, {}}})));
    Ts_Run run;
    run.Parser.Source_Name = u"/tmp/some/long/folder/name/that/is/long/clip.ts";
    Pad_To_Sync(writer);
    run.Run(writer.Bytes);
    EXPECT_TRUE(run.Parser.Tables->Stereoscopic_Lookups.empty());
    EXPECT_EQ(Pid(run, 0x1012).Stream_Type, 0x20);
}

TEST(MpegTsSections, SectionLayerCases) {
    trelvox_test::Trace_On trace;
    // One flipped bit: "CRC error", not dispatched; the next copy is parsed.
    {
        std::string pat = Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}}));
        std::string flipped = pat;
        flipped[9] = static_cast<char>(flipped[9] ^ 0x01);
        Writer writer;
        writer.Sections(0, flipped);
        Ts_Run run;
        Run_Traced(run, writer);
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_EQ(Count_Of(run.Trace, "program_association_section - Version"), 0u);
        Writer again;
        again.Sections(0, flipped);
        again.Sections(0, pat);
        Ts_Run second;
        Run_Traced(second, again);
        EXPECT_TRUE(second.Parser.Is_Accepted());
    }
    // A short-form time and date section is dispatched without a CRC; a short-form PMT is a CRC error.
    {
        Writer writer;
        Write_Program(writer);
        writer.Sections(0x14, Short_Section(0x70, std::string("\xE4\x8E\x12\x34\x56", 5)));
        writer.Sections(0x100, Short_Section(0x02, std::string(9, '\0')));
        Ts_Run run;
        Run_Traced(run, writer);
        EXPECT_NE(run.Trace.find("DVB - time_date_section"), std::string::npos);
    }
    // A PAT over three packets is dispatched once, after the third.
    {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> programs;
        for (std::uint16_t k = 1; k <= 100; ++k)
            programs.emplace_back(k, static_cast<std::uint16_t>(0x100 + k));
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body(programs)));
        ASSERT_EQ(writer.Packet_Count(), 3u);
        Ts_Run run;
        Run_Traced(run, writer);
        EXPECT_EQ(Count_Of(run.Trace, "program_association_section - Version"), 1u);
        EXPECT_EQ(run.Parser.Tables->Transport_Streams.at(1).Programs.size(), 100u);
    }
    // Two sections, then stuffing: both dispatched; table 0xA0 is "User Private".
    {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})) + Long_Section(0xA0, 1, 0, "user"));
        Ts_Run run;
        Run_Traced(run, writer);
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(Count_Of(run.Trace, "User Private - Version"), 1u);
    }
    // section_length below 7 in long form rejects; a descriptor loop past its section is too big.
    {
        Writer writer;
        writer.Sections(0, std::string("\x00\xB0\x05\x00\x01\xC1\x00\x00", 8));
        Ts_Run run;
        Run_Traced(run, writer);
        EXPECT_FALSE(run.Parser.Is_Accepted());
        Writer loop;
        loop.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        std::string body = Pmt_Body(0x101, {{0x02, 0x101, {}}});
        body[3] = 0x40; // program_info_length 64, past the section
        loop.Sections(0x100, Long_Section(0x02, 1, 0, body));
        Ts_Run second;
        Run_Traced(second, loop);
        EXPECT_NE(second.Trace.find("Descriptor size too big"), std::string::npos);
    }
}

struct Descriptor_Name_Case {
    std::uint8_t Table_Id;
    std::uint8_t Tag;
    const char* Name; // null: unlisted
};

TEST(MpegTsDescriptors, NamesByTableFamily) {
    const Descriptor_Name_Case cases[] = {
        {0x42, 0x7D, "DVB - XAIT_location_descriptor"},
        {0x02, 0x7D, "DVB - reserved for future use"},
        {0x02, 0x05, "registration"},
        {0x42, 0x05, nullptr},
        {0x02, 0xFE, nullptr},
        {0x02, 0x3A, nullptr},
        {0xC8, 0x81, "ATSC - AC-3 audio"},
        {0xC8, 0x0A, nullptr},
        {0xFC, 0x02, "SCTE35 - segmentation_descriptor"},
        {0xFC, 0x03, nullptr},
    };
    for (const Descriptor_Name_Case& c : cases) {
        const char* name = orbicle::File_Mpeg_Descriptors::Get_Descriptor_Name(c.Table_Id, c.Tag);
        EXPECT_EQ(name ? std::string(name) : std::string(), c.Name ? std::string(c.Name) : std::string())
            << int(c.Table_Id) << ' ' << int(c.Tag);
    }
}

// Unlisted tags are "user private" or "unknown", and a last descriptor that runs past the loop is left alone.
TEST(MpegTsDescriptors, LoopTraceAndTruncatedLastDescriptor) {
    trelvox_test::Trace_On trace;
    const std::string descriptors =
        Descriptor(0xFE, "ab") + Descriptor(0x3A, "c") + Descriptor(0x0A, "eng") + std::string("\x05\x09XY", 4);
    Writer writer;
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, descriptors}})));
    Ts_Run run;
    Run_Traced(run, writer);
    EXPECT_EQ(Count_Of(run.Trace, "user private"), 1u);
    EXPECT_EQ(Count_Of(run.Trace, "unknown"), 1u);
    EXPECT_EQ(Count_Of(run.Trace, "ISO_639_language ("), 1u);
    EXPECT_EQ(Count_Of(run.Trace, "registration"), 0u);
}

// The systems descriptors that are only traced show their fields and leave the stream's record as it is without
// them.
TEST(MpegTsDescriptors, TraceOnlySystemsDescriptors) {
    trelvox_test::Trace_On trace;
    const std::string descriptors =
        Descriptor(0x06, "\x02") + Descriptor(0x07, std::string("\x01\x00\x40\x02", 4)) +
        Descriptor(0x08, std::string("\x00\x04\x00\x21", 4)) + Descriptor(0x0B, "\x81\x40") + Descriptor(0x0F, "DVBx") +
        Descriptor(0x10, std::string("\xC0\x00\x01\xC0\x00\x02", 6)) + Descriptor(0x11, "\x01") +
        Descriptor(0x2F, std::string("\x01\x09"
                                     "ab",
                                     4));
    Ts_Run runs[2];
    for (const bool with : {false, true}) {
        Writer writer;
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        writer.Sections(0x100,
                        Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x02, 0x101, with ? descriptors : std::string()}})));
        Run_Traced(runs[with], writer);
    }
    const std::string& text = runs[1].Trace;
    for (const char* field :
         {"alignment_type", "aspect_ratio_information", "window_priority", "clock_accuracy_exponent",
          "private_data_indicator", "sb_size", "leak_valid_flag", "aux_video_params_length"})
        EXPECT_EQ(Count_Of(text, field), 1u) << field;
    EXPECT_NE(Line_With(text, "alignment_type").find("Video access unit"), std::string::npos);
    EXPECT_NE(Line_With(text, "private_data_indicator").find("DVBx"), std::string::npos);
    EXPECT_NE(Line_With(text, "sb_leak_rate").find("400 (0x190) bps"), std::string::npos);
    EXPECT_EQ(Pid(runs[1], 0x101).Infos, Pid(runs[0], 0x101).Infos);
}

TEST(MpegTsPcr, AdaptationFieldAndPcrCases) {
    // adaptation_field_length 200 is read as 183; length 5 with PCR_flag holds no PCR.
    {
        Writer writer;
        Write_Program(writer);
        std::string field(184, '\xFF');
        field[0] = static_cast<char>(200);
        field[1] = 0x10;
        writer.Packet(0x101, false, {}, field, 0, true);
        writer.Packet(0x101, false, {}, std::string("\x05\x10\x00\x00\x00\x00", 6) + std::string(178, '\xFF'), 0, true);
        Ts_Run run;
        Pad_To_Sync(writer);
        run.Run(writer.Bytes);
        EXPECT_EQ(Pid(run, 0x101).First_Pcr, No_Value);
        EXPECT_EQ(run.Parser.Out_Of_Sync_Bytes, 0u);
    }
    struct Pcr_Case {
        std::vector<std::pair<std::uint64_t, bool>> Pcrs; // value, discontinuity_indicator
        std::uint64_t First;
        std::uint64_t Invalid;
        std::uint64_t Discontinuities;
        std::uint64_t Intervals;
    };
    const std::uint64_t base = 100 * Second;
    const Pcr_Case cases[] = {
        {{{base, false}, {base - 12 * Second, false}}, base, 1, 1, 0},             // a wrap: the first PCR stays
        {{{base, false}, {base - 5 * Second, false}}, base - 5 * Second, 1, 1, 0}, // a better first PCR
        {{{base, false}, {base + Second, true}}, base, 0, 1, 0},                   // a discontinuity is no error
        {{{base, false}, {base + 100, false}}, base, 0, 0, 1},                     // too close for a rate
    };
    for (const Pcr_Case& c : cases) {
        Writer writer;
        Write_Program(writer);
        for (const auto& [pcr, discontinuity] : c.Pcrs) {
            writer.Pcr(0x101, pcr, discontinuity);
            writer.Null_Packets(2);
        }
        writer.Null_Packets(40); // the PCRs lie in the first half of the file
        Ts_Run run;
        run.Run(writer.Bytes);
        const orbicle::MpegTs_PidEntry& entry = Pid(run, 0x101);
        EXPECT_EQ(entry.First_Pcr, c.First);
        EXPECT_EQ(entry.Pcr_Invalid_Count, c.Invalid);
        EXPECT_EQ(entry.Pcr_Discontinuity_Count, c.Discontinuities);
        EXPECT_EQ(entry.Pcr_Interval_Count, c.Intervals);
        EXPECT_EQ(entry.Rate_Last, 0.0);
        EXPECT_EQ(entry.Rate_Max, 0.0);
        EXPECT_EQ(entry.Cbr_Interval_Count + entry.Vbr_Interval_Count, 0u);
    }
}

// Null packets are never parsed: only the PAT and the PMT are.
TEST(MpegTsPcr, NullPacketsAreNeverParsed) {
    Writer writer;
    Write_Program(writer);
    writer.Null_Packets(100);
    Ts_Run run;
    run.Run(writer.Bytes);
    EXPECT_EQ(run.Parser.Frame_Count, 2u);
}

} // namespace mpegts_tables_test
