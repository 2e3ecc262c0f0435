// The transport-stream parser on ffmpeg's files and on the DV carriers: recognition through the library, the
// refusals, synchronisation, acceptance, the stream tables and the PCR statistics.
#include "Mpegts_Test_Support.h"

#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mpegts_files_test {

using namespace mpegts_test;
using orbicle::No_Value;
using orbicle::StreamKind;
using trelvox_test::Read_Fixture;

namespace {

std::vector<std::uint8_t> Bytes_Of(const std::string& text) {
    return {text.begin(), text.end()};
}

// This goes through the whole library, which picks the parser itself, whereas Ts_Run drives the
// transport-stream parser directly.
vosk::WideString General_Format(const std::string& path) {
    orbicle::AnalysisList list;
    vosk::WideString name;
    name.Decode_Utf8(path);
    list.Open(name);
    return list.Get_Field(0, StreamKind::General, 0, u"Format");
}

} // namespace

// Copies without extension, so that every parser is tried in the registry's order.
TEST(MpegTsFiles, LibraryRecognisesEachFraming) {
    trelvox_test::Scratch_Folder folder;
    const std::string plain = Read_Fixture("ts-mpeg2-mp2.ts");
    EXPECT_EQ(General_Format(folder.Write("plain", Bytes_Of(plain))), u"MPEG-TS");
    EXPECT_EQ(General_Format(folder.Write("bdav", Bytes_Of(Read_Fixture("bdav.m2ts")))), u"BDAV");
    // The 204-byte form is made from the same packets by adding 16 bytes to each, so the framing
    // is the sole difference from the plain copy.
    EXPECT_EQ(General_Format(folder.Write("t204", Bytes_Of(ts_writer::To_204(plain)))), u"MPEG-TS 188+16");
}

TEST(MpegTsFiles, EveryDvFixtureStaysDv) {
    trelvox_test::Scratch_Folder folder;
    std::size_t count = 0;
    for (const auto& file : std::filesystem::directory_iterator(TRELVOX_FIXTURES)) {
        if (file.path().extension() != ".dv") continue;
        const std::string bytes = Read_Fixture(file.path().filename().string());
        EXPECT_EQ(General_Format(file.path().string()), u"DV") << file.path();
        // The second opening uses a copy named by the stem, so that the extension .dv can give no
        // hint and the contents must decide.
        EXPECT_EQ(General_Format(folder.Write(file.path().stem().string(), Bytes_Of(bytes))), u"DV") << file.path();
        ++count;
    }
    // The loop passes trivially when the folder holds no .dv file; this minimum makes missing
    // fixtures a failure.
    EXPECT_GE(count, 5u);
}

// The first bytes of other containers refuse the file before any synchronisation, whatever follows.
TEST(MpegTsFiles, ContainerHeadersAreRefusedByEveryInstance) {
    // Each head is 8 bytes long and some contain zero bytes. The literals are split because a
    // hexadecimal escape takes in every hex digit that follows: "\x20ftyp" in one piece would
    // swallow the f.
    const char* const heads[] = {"DLG V1.0",
                                 "RIFF\x10\0\0\0",
                                 "\x06\x0E\x2B\x34\x02\x05\x01\x01",
                                 "\0\0\0\x20"
                                 "ftyp",
                                 "\0\0\0\x08"
                                 "free",
                                 "\0\0\0\x08"
                                 "mdat",
                                 "\0\0\0\x08"
                                 "moov",
                                 "\0\0\0\x08"
                                 "skip",
                                 "\0\0\0\x08"
                                 "wide"};
    for (const char* head_bytes : heads) {
        // The explicit length is needed, since construction from the pointer alone would stop at
        // the first zero byte.
        const std::string head(head_bytes, 8);
        for (const std::uint64_t prefix : {0, 4})
            for (const std::uint64_t suffix : {0, 16})
                for (const bool no_tables : {false, true}) {
                    // Prefix and suffix together are not a framing in use. Three framings remain,
                    // each with and without tables, which makes six parser instances per head.
                    if (prefix && suffix) continue;
                    ts_writer::Writer writer(prefix, suffix);
                    Write_Program(writer);
                    // What follows the head is a valid stream long enough to synchronise on, so a
                    // refusal can come from the head alone.
                    Pad_To_Sync(writer);
                    Ts_Run run;
                    Set_Variant(run.Parser, prefix, suffix, no_tables);
                    run.Run(head + writer.Bytes);
                    EXPECT_TRUE(run.Parser.Is_Finished() && !run.Parser.Is_Accepted()) << head << prefix << suffix;
                    EXPECT_EQ(run.Parser.First_Sync_Offset, No_Value);
                }
    }
}

TEST(MpegTsFiles, DvCarriersAreRefusedFromTheFirstBuffer) {
    for (const char* name : {"dv-in-avi.avi", "dv-in-mov.mov", "dv-in-mxf.mxf"}) {
        const std::string bytes = Read_Fixture(name);
        for (const std::uint64_t prefix : {0, 4})
            for (const std::uint64_t suffix : {0, 16})
                for (const bool no_tables : {false, true}) {
                    if (prefix && suffix) continue;
                    Ts_Run run;
                    Set_Variant(run.Parser, prefix, suffix, no_tables);
                    run.Open(bytes);
                    // One buffer is fed and the input is not finalised, so the refusal must come
                    // from these bytes and not from reaching the end. Each carrier must hold at
                    // least 65536 bytes, because the call reads that many.
                    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), 65536);
                    EXPECT_TRUE(run.Parser.Is_Finished() && !run.Parser.Is_Accepted()) << name;
                }
    }
}

// Raw DV and DV in Matroska pass the header test but never synchronise; the BDAV instances give up at the end.
TEST(MpegTsFiles, RawDvAndMatroskaNeverSynchronise) {
    for (const char* name : {"pal-damaged-25.dv", "ffmpeg-ntsc-3.dv", "dv-in-mkv.mkv"})
        for (const bool no_tables : {false, true}) {
            Ts_Run run;
            // A 4-byte prefix selects the BDAV framing, with packets 192 bytes apart.
            Set_Variant(run.Parser, 4, 0, no_tables);
            run.Run(Read_Fixture(name));
            EXPECT_EQ(run.Parser.First_Sync_Offset, No_Value) << name;
            EXPECT_FALSE(run.Parser.Is_Accepted()) << name;
        }
}

TEST(MpegTsFiles, SixteenAlignedPacketsSynchroniseFifteenDoNot) {
    for (const std::uint64_t prefix : {0, 4})
        for (const std::uint64_t suffix : {0, 16}) {
            if (prefix && suffix) continue;
            // The two counts sit on either side of the threshold: 16 packets in step are required,
            // and 15 must leave the offset unset even at the end of the input.
            for (const std::size_t packets : {15, 16}) {
                ts_writer::Writer writer(prefix, suffix);
                writer.Null_Packets(packets);
                Ts_Run run;
                Set_Variant(run.Parser, prefix, suffix, false);
                // Seven bytes of filler put the first packet off offset 0, so the search for the
                // sync bytes has to move forward.
                run.Run(std::string(7, '\x11') + writer.Bytes);
                EXPECT_EQ(run.Parser.First_Sync_Offset != No_Value, packets == 16) << prefix << ' ' << suffix;
                if (packets == 16) {
                    // The offset is that of the whole packet, prefix included: with a 4-byte
                    // prefix the sync byte itself is at 11, but 7 is still expected.
                    EXPECT_EQ(run.Parser.First_Sync_Offset, 7u);
                }
            }
        }
}

TEST(MpegTsFiles, BdavIsReadByTheBdavInstanceOnly) {
    const std::string bdav = Read_Fixture("bdav.m2ts");
    Ts_Run plain;
    plain.Run(bdav);
    // The plain instance looks for sync bytes 188 apart, while those of this file are 192 apart.
    EXPECT_EQ(plain.Parser.First_Sync_Offset, No_Value);
    Ts_Run prefixed;
    Set_Variant(prefixed.Parser, 4, 0, false);
    prefixed.Run(bdav);
    EXPECT_TRUE(prefixed.Parser.Is_Accepted());
    EXPECT_EQ(prefixed.Field(StreamKind::General, "Format"), "BDAV");
    // 0x1011 is the video PID, with stream type 0x02 (MPEG-2 video); 0x1100 is the audio PID.
    EXPECT_EQ(Pid(prefixed, 0x1011).Stream_Type, 0x02);
    EXPECT_EQ(Pid(prefixed, 0x1100).Pid_Kind, 1u);
}

TEST(MpegTsFiles, GarbageLosesSynchronisationAndParsingResumes) {
    std::string bytes = Read_Fixture("ts-mpeg2-mp2.ts");
    // The garbage goes in at a packet boundary, offset 94188, and holds no 0x47 that could pass
    // for a sync byte.
    bytes.insert(501 * 188, std::string(100, '\x5A'));
    Ts_Run run;
    run.Run(bytes);
    EXPECT_NE(run.All_Fields().find("Bitstream synchronization is lost"), std::string::npos) << run.All_Fields();
    // Exactly the inserted bytes are counted, so parsing resumed at the first packet after them
    // and no good packet was lost.
    EXPECT_EQ(run.Parser.Out_Of_Sync_Bytes, 100u);
    // PCRs were still sampled after the loss, to the end of the file.
    EXPECT_GT(Pid(run, 0x100).Last_Pcr_Offset, 501u * 188);
}

TEST(MpegTsFiles, Truncated204ByteFileLowersTheSuffix) {
    const std::string full = ts_writer::To_204(Read_Fixture("ts-mpeg2-mp2.ts"));
    // The cut removes 10 of the last packet's 16 suffix bytes; its 188 bytes of transport packet
    // stay whole.
    const std::string cut = full.substr(0, full.size() - 10);
    Ts_Run run;
    Set_Variant(run.Parser, 0, 16, false);
    run.Run(cut);
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
    // The expected size is the one before the cut. The comma closes the number, so a longer one
    // starting with the same digits does not match.
    EXPECT_NE(run.All_Fields().find("expected >=" + std::to_string(full.size()) + ","), std::string::npos)
        << run.All_Fields();
    // 16 - 10 = 6 bytes are left of the last suffix, and the parser lowers its suffix size to that
    // so the last packet still counts as complete. The format name keeps the nominal 16.
    EXPECT_EQ(run.Parser.Suffix_Size, 6u);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "MPEG-TS 188+16");
}

// The SDT at offset 0 and the PMT do not accept; the PAT does, and each table of the 34 cycles is parsed once.
TEST(MpegTsFiles, AcceptedAtTheFirstPatAndEachTableParsedOnce) {
    // The trace must be on before the run starts, because the counts below are taken from the text
    // the run collects.
    trelvox_test::Trace_On trace;
    Ts_Run run;
    run.Run(Read_Fixture("ts-mpeg2-mp2.ts"));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "program_association_section - Version="), 1u);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "TS_program_map_section - Version="), 1u);
}

TEST(MpegTsFiles, TablesOfTwoPrograms) {
    // Without the elementary streams' packets: no stream is made, which would take the PMT's information over.
    const std::string source = Read_Fixture("ts-2prog.ts");
    std::string tables_only;
    for (std::size_t at = 0; at + 188 <= source.size(); at += 188) {
        const int pid =
            (static_cast<std::uint8_t>(source[at + 1]) & 0x1F) << 8 | static_cast<std::uint8_t>(source[at + 2]);
        // PIDs 256 to 259 are the video and audio of the two programs; everything else, tables
        // included, is kept.
        if (pid < 256 || pid > 259) tables_only += source.substr(at, 188);
    }
    Ts_Run run;
    run.Run(tables_only);
    const orbicle::MpegTs_Tables& tables = *run.Parser.Tables;
    EXPECT_EQ(tables.Transport_Stream_Id, 1);
    const orbicle::MpegTs_TransportStreamEntry& stream = tables.Transport_Streams.at(1);
    // The order of the programs is kept in a list of its own, as they stood in the PAT.
    EXPECT_EQ(stream.Program_Order, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(stream.Programs.at(1).Pmt_Pid, 0x1000);
    EXPECT_EQ(stream.Programs.at(2).Pmt_Pid, 0x1001);
    const orbicle::MpegTs_PidEntry& network = Pid(run, 0x10);
    // Kind 2 marks a PID that carries tables, kind 1 one that carries an elementary stream.
    EXPECT_EQ(network.Pid_Kind, 2u);
    // The network PID accepts each table_id but 0x00 and 0x02, those of the PAT and the PMT, which
    // have PIDs of their own. The counter is wider than a byte so that it can reach 256 and end
    // the loop.
    for (unsigned table = 0; table < 256; ++table)
        EXPECT_EQ(network.Has_Slot(static_cast<std::uint8_t>(table)), table != 0x00 && table != 0x02) << table;
    const std::uint8_t types[] = {2, 3, 2, 3};
    const std::uint16_t programs[] = {1, 1, 2, 2};
    // PID, type and program run in step: k = 2 is PID 258, stream type 2 (MPEG-2 video), in
    // program 2.
    for (std::uint16_t k = 0; k < 4; ++k) {
        const orbicle::MpegTs_PidEntry& entry = Pid(run, static_cast<std::uint16_t>(256 + k));
        EXPECT_EQ(entry.Pid_Kind, 1u);
        EXPECT_EQ(entry.Stream_Type, types[k]);
        // The stream type is stored as decimal text.
        EXPECT_EQ(entry.Infos.at("CodecID"), vosk::WideString(types[k] == 2 ? u"2" : u"3"));
        EXPECT_EQ(entry.Program_Numbers, (std::vector<std::uint16_t>{programs[k]}));
    }
    // Each program takes its clock from its video PID, so the audio PID 0x101 must not be marked.
    EXPECT_TRUE(Pid(run, 0x100).Carries_Pcr);
    EXPECT_TRUE(Pid(run, 0x102).Carries_Pcr);
    EXPECT_FALSE(Pid(run, 0x101).Carries_Pcr);
    // These PIDs are fixed by DVB and ATSC for service information, so they are table PIDs without
    // any PMT naming them.
    for (const std::uint16_t pid : {0x11, 0x12, 0x14, 0x1FFB})
        EXPECT_EQ(Pid(run, pid).Pid_Kind, 2u) << pid;
    EXPECT_EQ(run.Config.Event_Release_Flag, 1);
}

TEST(MpegTsFiles, PcrStatisticsOfAConstantRateStream) {
    Ts_Run run;
    run.Run(Read_Fixture("ts-cbr.ts"));
    const orbicle::MpegTs_PidEntry& pcr = Pid(run, 0x100);
    // PCRs count a 27 MHz clock. From the first to the last, 106853184 ticks pass over 742036
    // bytes, which is exactly 1500000 bit/s.
    EXPECT_EQ(pcr.First_Pcr, 18982800u);
    // 564 is 3 * 188: the first PCR is in the fourth packet, and the offset is that packet's
    // start.
    EXPECT_EQ(pcr.First_Pcr_Offset, 564u);
    EXPECT_EQ(pcr.Last_Pcr, 125835984u);
    EXPECT_EQ(pcr.Last_Pcr_Offset, 742600u);
    // All 98 intervals that were judged are constant, one fewer than the 99 counted.
    EXPECT_EQ(pcr.Cbr_Interval_Count, 98u);
    EXPECT_EQ(pcr.Vbr_Interval_Count, 0u);
    EXPECT_EQ(pcr.Pcr_Interval_Count, 99u);
    // The shortest and longest intervals are in ticks too: 1001664 is about 37.1 ms and 1137024
    // about 42.1 ms.
    EXPECT_EQ(pcr.Pcr_Interval_Min, 1001664u);
    EXPECT_EQ(pcr.Pcr_Interval_Max, 1137024u);
    EXPECT_EQ(pcr.Pcr_Invalid_Count, 0u);
}

TEST(MpegTsFiles, PcrStatisticsOfAVariableRateAndAWrappingStream) {
    Ts_Run variable;
    variable.Run(Read_Fixture("ts-mpeg2-mp2.ts"));
    EXPECT_EQ(Pid(variable, 0x100).Vbr_Interval_Count, 48u);
    Ts_Run wrap;
    wrap.Run(Read_Fixture("ts-wrap.ts"));
    const orbicle::MpegTs_PidEntry& pcr = Pid(wrap, 0x100);
    // The span is 3.92 s although the 33-bit clock base wraps within it. The last PCR must
    // therefore be carried on past the wrap; the restarted value would be smaller than the first
    // and the difference wrong.
    EXPECT_EQ(pcr.Last_Pcr - pcr.First_Pcr, 105840000u);
    // The wrap must not be mistaken for a jump of the clock.
    EXPECT_EQ(pcr.Pcr_Discontinuity_Count, 0u);
    EXPECT_EQ(pcr.Pcr_Invalid_Count, 0u);
}

// Packets handed over one by one by a carrier (the ARIB caption fields): a block without the sync byte is passed
// over, and the packets after it are still read.
TEST(MpegTsFiles, CarriedBlockWithoutSyncByteIsPassedOver) {
    std::string packet(188, '\xFF');
    packet[0] = 0x47;
    packet[1] = 0x41; // payload start, PID 0x100
    packet[2] = 0x00;
    // 0x10 means payload without adaptation field, continuity counter 0.
    packet[3] = 0x10;
    // A minimal PES header: start code, stream id 0xBD (private_stream_1), length 0, two flag
    // bytes and no optional fields. The length 9 is given because the text contains zero bytes.
    const std::string pes = std::string("\x00\x00\x01\xBD\x00\x00\x80\x00\x00", 9);
    packet.replace(4, pes.size(), pes);
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Embedded_MpegTs_Parser());
    feed.Frame(std::string(188, '\x00'));
    // This block is 188 bytes long, but its sync byte is at offset 100 with 88 bytes of the packet
    // behind it. A block is judged by its first byte, so the whole block is passed over and the
    // cut packet must not upset the complete one that follows.
    feed.Frame(std::string(100, '\x11') + packet.substr(0, 88));
    feed.Frame(packet);
    feed.Finish();
    EXPECT_TRUE(feed.Sub->Is_Finished());
}

} // namespace mpegts_files_test
