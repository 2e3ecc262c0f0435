// Service information and programme guide: DVB network, service, event and time tables and ATSC master guide,
// virtual channel, event, extended text and system time tables, their descriptors, and the guide fields they
// become, on ffmpeg's files and on writer-made streams.
#include "Mpegts_Test_Support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace mpegts_service_info_test {

using namespace mpegts_test;
using orbicle::StreamKind;
using trelvox_test::Read_Fixture;

namespace {

// Keeps the low eight bits of each int. The helpers below cast to int because braces refuse a
// narrowing conversion from a non-constant unsigned value.
std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int v : values)
        text += static_cast<char>(v);
    return text;
}

// Big-endian, like the multi-byte fields of the tables. The shift binds tighter than the mask, and
// bits above the sixteenth are dropped.
std::string U16(unsigned value) {
    return Bytes({int(value >> 8 & 0xFF), int(value & 0xFF)});
}

// Used for 22-bit bit rates with their reserved bits, for event lengths in seconds, and for BCD
// times, where 0x124500 reads as 12:45:00.
std::string U24(unsigned value) {
    return Bytes({int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF)});
}

std::string U32(std::uint32_t value) {
    return U16(value >> 16) + U16(value & 0xFFFF);
}

// A 12-bit length with four reserved bits set, and what it counts.
std::string With_Length12(const std::string& loop) {
    // The loop must stay below 4096 bytes, or its size would run into the reserved bits. The 28
    // bytes of time offsets in DvbTimeTables are written as F0 1C.
    return U16(0xF000 | static_cast<unsigned>(loop.size())) + loop;
}

// A DVB text of one length byte and its characters.
std::string Text8(const std::string& text) {
    // One length byte limits the text to 255 characters; an empty text becomes a single zero byte.
    return Bytes({int(text.size())}) + text;
}

// A multiple_string_structure: (language, segments as (compression, mode, bytes)).
struct Segment {
    // A nonzero value marks the bytes as compressed; the parser is then expected to show a note in
    // place of the text.
    int Compression;
    // Says how the bytes are to be read: the tests use 0 for plain single-byte text and 0x3F for
    // UTF-16.
    int Mode;
    std::string Text;
};
// Writes the number of strings, then per string the language, the number of segments and the
// segments. One "eng" string with the segment "Late" gives 01, "eng", 01, 00 00 04, "Late", 12
// bytes in all. The language goes out as given, so it must have three characters.
std::string Multiple_String(const std::vector<std::pair<std::string, std::vector<Segment>>>& strings) {
    std::string bytes = Bytes({int(strings.size())});
    for (const auto& [language, segments] : strings) {
        bytes += language + Bytes({int(segments.size())});
        for (const Segment& s : segments)
            bytes += Bytes({s.Compression, s.Mode, int(s.Text.size())}) + s.Text;
    }
    return bytes;
}

// A Modified Julian Date counts days from 17 November 1858. DVB tables carry it in 16 bits, here
// C0 79, in front of the BCD time.
constexpr std::uint16_t Mjd_1993_10_13 = 49273;

// A transport stream of id ts_id with program program_number (PMT 0x100, MPEG video 0x101 carrying the PCR and
// MPEG audio 0x102 with one PES packet), then the given sections by PID.
std::string Si_Stream(const std::vector<std::pair<std::uint16_t, std::string>>& sections, std::uint16_t ts_id = 1,
                      std::uint16_t program_number = 1) {
    using namespace ts_writer;
    Writer writer;
    // The PAT and the PMT go first, so program and streams are known before the caller's sections
    // arrive.
    writer.Sections(0, Long_Section(0x00, ts_id, 0, Pat_Body({{program_number, 0x100}})));
    writer.Sections(0x100,
                    Long_Section(0x02, program_number, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}, {0x03, 0x102, {}}})));
    writer.Pes(0x102, Pes_Packet(0xC0, std::string(100, '\x22'), 90000));
    // Sections are written in the caller's order, which matters where a later one builds on or
    // competes with an earlier one, as with the two time tables.
    for (const auto& [pid, section] : sections)
        writer.Sections(pid, section);
    Pad_To_Sync(writer);
    return writer.Bytes;
}

// One descriptor loop run by the descriptor parser alone, with the context a section parser gives it.
struct Loop_Run {
    // Tables, Config and Trace are declared before Parser, which gets pointers to them, so they
    // are destroyed after it.
    orbicle::MpegTs_Tables Tables;
    orbicle::Analysis_Config Config;
    std::string Trace;
    const trelvox_test::Trace_On Trace_Level; // before the parser, which reads the level when it is made
    orbicle::File_Mpeg_Descriptors Parser;

    // The default context is transport stream 1, program 1 and PID 0x102. A test still has to set
    // table_id and the loop flags before Run, because they decide whether and where a descriptor's
    // content is stored.
    Loop_Run() {
        Tables.Fill_Pids();
        Tables.Transport_Stream_Id = 1;
        Tables.Transport_Stream_Id_Known = true;
        Parser.Tables = &Tables;
        Parser.transport_stream_id = 1;
        Parser.table_id_extension = 1;
        Parser.program_number = 1;
        Parser.elementary_PID = 0x102;
    }
    void Run(const std::string& loop) {
        Parser.Attach_Analysis(&Config, &Trace);
        Parser.Open_Input(loop.size());
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(loop.data()), loop.size());
        Parser.Finalize_Input();
    }
    // "(none)" keeps a missing field apart from one stored as empty text, a difference that the
    // case of the service with empty names relies on.
    std::string Info(const std::map<std::string, vosk::WideString>& infos, const char* key) const {
        const auto found = infos.find(key);
        return found == infos.end() ? std::string("(none)") : found->second.Encode_Utf8();
    }
    std::string Pid_Info(const char* key) { return Info(Tables.Pids[0x102]->Infos, key); }
    // The index operators create a missing stream or program, so reading through this function
    // changes Tables. Checks on the number of entries have to use count() instead.
    std::string Program_Info(std::uint16_t ts, std::uint16_t program, const char* key) {
        return Info(Tables.Transport_Streams[ts].Programs[program].Infos, key);
    }
};

// Date and start time, a BCD duration of 01:45:30, then a word with the running status in its top
// three bits and the descriptor length in the low twelve: status 4 with 20 bytes of descriptors
// gives 0x8014. The descriptors must stay below 4096 bytes.
std::string Dvb_Event(unsigned event_id, unsigned time, unsigned running_status, const std::string& descriptors) {
    return U16(event_id) + U16(Mjd_1993_10_13) + U24(time) + U24(0x014530) +
           U16(running_status << 13 | static_cast<unsigned>(descriptors.size())) + descriptors;
}

// The first field is the stream the events belong to, which tests set apart from the PAT's id on
// purpose. The rest is a network id of 1, a last section number of 0 and a last table id of 0x4E.
std::string Eit_Body(unsigned ts_id, const std::string& events) {
    return U16(ts_id) + U16(1) + Bytes({0, 0x4E}) + events;
}

std::string Short_Event(const std::string& name, const std::string& text) {
    return ts_writer::Descriptor(0x4D, "fre" + Text8(name) + Text8(text));
}

} // namespace

TEST(MpegTsServiceInfo, FfmpegServiceAndNetworkTables) {
    {
        Ts_Run run;
        run.Run(Read_Fixture("ts-mpeg2-mp2.ts"));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u);
        // The program number appears as MenuID, while ID and List hold PIDs in decimal: 4096 is
        // 0x1000, and 256 and 257 are 0x100 and 0x101.
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, const char*>>{{"ServiceName", "Alpha"},
                                                              {"ServiceProvider", "Lab"},
                                                              {"ServiceType", "digital television"},
                                                              {"ID", "4096"},
                                                              {"MenuID", "1"},
                                                              {"List", "256 / 257"}})
            EXPECT_EQ(run.Field(StreamKind::Menu, name), value) << name;
    }
    Ts_Run run;
    run.Run(Read_Fixture("ts-2prog.ts"));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 2u);
    // The network name belongs to the whole stream, so it is looked up in General and not in
    // either of the two menus.
    EXPECT_EQ(run.Field(StreamKind::General, "NetworkName"), "FFmpeg");
    EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceName", 0), "One");
    EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceName", 1), "Two");
    for (const std::uint64_t menu : {0u, 1u}) {
        EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceProvider", menu), "Lab") << menu;
        EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceType", menu), "digital television") << menu;
    }
}

// ffmpeg writes the service description before the program association; in a short stream, or one of high bit
// rate read quickly, it does not come round again. It names the program all the same; a service the association
// does not list makes no program of it and keeps nothing from being awaited.
TEST(MpegTsServiceInfo, ServiceDescriptionBeforeTheProgramAssociation) {
    {
        Ts_Run run;
        run.Run(Read_Fixture("aac-lc-20.ts"));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u);
        EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceName"), "Service01");
        EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceProvider"), "FFmpeg");
    }
    using namespace ts_writer;
    // One SDT entry: the service id, a flags byte, then running status 4 and the 12-bit loop
    // length in one word, followed by a service descriptor with type, provider and name.
    const auto service = [](unsigned id, const std::string& name) {
        const std::string descriptor = Descriptor(0x48, Bytes({0x01}) + Text8("Lab") + Text8(name));
        return U16(id) + Bytes({0xFC}) + U16(0x8000 | static_cast<unsigned>(descriptor.size())) + descriptor;
    };
    for (const bool other_service : {false, true}) {
        const std::string sdt = Long_Section(0x42, 1, 0,
                                             U16(1) + Bytes({0xFF}) + service(1, "One") +
                                                 (other_service ? service(2, "Two") : std::string()));
        Writer writer;
        // The SDT is deliberately the first section, so its service name has to be kept until the
        // PAT and PMT make program 1 known.
        writer.Sections(0x11, sdt);
        writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
        writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x03, 0x102, {}}})));
        writer.Pes(0x102, Pes_Packet(0xC0, std::string(100, '\x22'), 90000));
        Pad_To_Sync(writer);
        Ts_Run run;
        run.Run(writer.Bytes);
        // Still one menu when the SDT also describes service 2, because the PAT lists program 1
        // alone.
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u) << other_service;
        EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceName"), "One") << other_service;
        EXPECT_EQ(run.Field(StreamKind::Menu, "MenuID"), "1") << other_service;
    }
}

TEST(MpegTsServiceInfo, DvbDescriptorsInTheirTables) {
    using ts_writer::Descriptor;
    struct Case {
        const char* Label;
        std::uint8_t Table_Id;
        // The stream the descriptor's entry speaks of. With 5, the result must land under stream 5
        // and not under the current stream 1.
        std::uint16_t Ts_Id;
        // Together with Program_Loop this tells the parser which loop it is in. The same service
        // descriptor is stored with Program_Loop set and ignored without it.
        bool Es_Loop;
        bool Program_Loop;
        std::string Loop;
        // Fetches the stored value after the run, since the descriptors store into different
        // places: the PID, the program or the transport stream.
        std::function<std::string(Loop_Run&)> Read;
        const char* Expected;
    };
    // Satellite frequencies are BCD in units of 10 kHz: 01175725 is 11.75725 GHz, or 11757250000
    // Hz. The orbital position 0x0192 is BCD for 19.2 degrees, and the top bit of the next byte
    // selects east. Language codes become two letters where such a code exists, so "fre" turns
    // into "fr" while "qaa" stays. In the multilingual descriptor the provider comes before the
    // name.
    const std::vector<Case> cases = {
        {"service list in a NIT entry", 0x40, 5, false, false, Descriptor(0x41, U16(0x1001) + Bytes({0x01})),
         [](Loop_Run& r) { return r.Program_Info(5, 0x1001, "ServiceType"); }, "digital television"},
        {"satellite frequency", 0x40, 1, false, false,
         Descriptor(0x43, U32(0x01175725) + U16(0x0192) + Bytes({0x80, 0, 0, 0, 0})),
         [](Loop_Run& r) { return r.Info(r.Tables.Transport_Streams[1].Infos, "Frequency"); }, "11757250000"},
        {"satellite east", 0x40, 1, false, false,
         Descriptor(0x43, U32(0x01175725) + U16(0x0192) + Bytes({0x80, 0, 0, 0, 0})),
         [](Loop_Run& r) { return r.Info(r.Tables.Transport_Streams[1].Infos, "OrbitalPosition"); }, "19.2E"},
        {"satellite west", 0x40, 1, false, false,
         Descriptor(0x43, U32(0x01175725) + U16(0x0192) + Bytes({0x00, 0, 0, 0, 0})),
         [](Loop_Run& r) { return r.Info(r.Tables.Transport_Streams[1].Infos, "OrbitalPosition"); }, "19.2W"},
        {"multilingual names", 0x42, 1, false, true,
         Descriptor(0x5D, "fre" + Text8("Alpha") + Text8("Un") + "eng" + Text8("Alpha") + Text8("One")),
         [](Loop_Run& r) { return r.Program_Info(1, 1, "ServiceName"); }, "fr:Un - en:One"},
        {"multilingual providers", 0x42, 1, false, true,
         Descriptor(0x5D, "fre" + Text8("Alpha") + Text8("Un") + "qaa" + Text8("Alpha") + Text8("One")),
         [](Loop_Run& r) { return r.Program_Info(1, 1, "ServiceProvider"); }, "fr:Alpha - qaa:Alpha"},
        {"service with empty names", 0x42, 1, false, true, Descriptor(0x48, Bytes({0x01, 0, 0})),
         [](Loop_Run& r) { return r.Program_Info(1, 1, "ServiceName") + "|" + r.Program_Info(1, 1, "ServiceType"); },
         "|digital television"},
        {"service outside a service loop", 0x42, 1, false, false, Descriptor(0x48, Bytes({0x01, 0, 0})),
         [](Loop_Run& r) { return r.Program_Info(1, 1, "ServiceType"); }, "(none)"},
        {"partial transport stream in a PMT", 0x02, 1, true, false,
         Descriptor(0x63, U24(0xC00000 | 25000) + U24(0xC00000) + U16(0xC000)),
         [](Loop_Run& r) { return r.Pid_Info("OverallBitRate_Maximum"); }, "10000000"},
        {"partial transport stream in a NIT", 0x40, 1, false, false,
         Descriptor(0x63, U24(0xC00000 | 25000) + U24(0xC00000) + U16(0xC000)),
         [](Loop_Run& r) {
             // The peak rate counts units of 400 bit/s, so 25000 is 10000000 bit/s. In a PMT that
             // value is stored with the PID; in a NIT the same bytes must reach neither the PID
             // nor the transport stream, hence two reads.
             return r.Pid_Info("OverallBitRate_Maximum") +
                    r.Info(r.Tables.Transport_Streams[1].Infos, "OverallBitRate_Maximum");
         },
         "(none)(none)"},
        {"component language", 0x02, 1, true, false, Descriptor(0x50, Bytes({0x02, 0x03, 0x01}) + "eng"),
         [](Loop_Run& r) { return r.Pid_Info("Language"); }, "en"},
        {"truncated service list", 0x40, 5, false, false, Descriptor(0x41, U16(0x1001)),
         [](Loop_Run& r) { return r.Program_Info(5, 0x1001, "ServiceType"); }, "(none)"},
        {"truncated satellite", 0x40, 1, false, false, Descriptor(0x43, U32(0x01175725)),
         [](Loop_Run& r) { return r.Info(r.Tables.Transport_Streams[1].Infos, "Frequency"); }, "(none)"},
    };
    for (const Case& c : cases) {
        // A new Loop_Run per case keeps a value stored by one case from satisfying the next.
        Loop_Run run;
        run.Parser.table_id = c.Table_Id;
        run.Parser.transport_stream_id = c.Ts_Id;
        run.Parser.In_ES_Loop = c.Es_Loop;
        run.Parser.In_Program_Loop = c.Program_Loop;
        run.Run(c.Loop);
        EXPECT_EQ(c.Read(run), c.Expected) << c.Label;
    }
    // A linkage descriptor of 10 bytes skips 3 as private data; one of 7 skips none.
    for (const std::size_t size : {std::size_t(7), std::size_t(10)}) {
        Loop_Run run;
        run.Parser.table_id = 0x40;
        run.Run(Descriptor(0x4A, std::string(size, '\x01')));
        // Seven bytes hold the three 16-bit ids and the linkage type, so nothing remains at size 7
        // and three bytes remain at size 10.
        EXPECT_EQ(run.Trace.find("private_data") != std::string::npos, size == 10) << size;
    }
}

TEST(MpegTsServiceInfo, ServicesBeyondTheProgramLimitAreNotStored) {
    Loop_Run run;
    auto& programs = run.Tables.Transport_Streams[1].Programs;
    // Takes every place with an empty program numbered from 0. The limit has to be at most 5000,
    // or the number used below would already be held, and has to fit 16 bits for the loop to end.
    for (std::uint16_t n = 0; n < orbicle::MpegTs_Tables::Maximum_Programs; ++n)
        programs[n];
    run.Parser.table_id = 0x42;
    run.Parser.In_Program_Loop = true;
    run.Parser.program_number = 5000;
    run.Run(ts_writer::Descriptor(0x48, Bytes({0x01, 0, 0})));
    // count() is used because the index operator would itself add the program.
    EXPECT_EQ(programs.count(5000), 0u);
    EXPECT_TRUE(run.Tables.Program_Limit_Hit);
    // A program already held still takes its service.
    run.Tables.Program_Limit_Hit = false;
    // Program 7 is among those created above, so this call must find it despite the full table and
    // leave the limit flag down.
    EXPECT_NE(run.Tables.Find_Or_Add_Program(1, 7), nullptr);
    EXPECT_FALSE(run.Tables.Program_Limit_Hit);
}

TEST(MpegTsServiceInfo, DvbEventDescriptors) {
    using ts_writer::Descriptor;
    // The content descriptor has two bytes per entry, a genre code and a user byte. Codes 0x14 and
    // 0x43 become "comedy" and "football/soccer", joined by a comma.
    const std::string loop = Short_Event("Le journal", "Infos") + Descriptor(0x54, Bytes({0x14, 0, 0x43, 0}));
    // The same loop is read once as part of an event table and once as part of a PMT, where an
    // event name and genre have no place to go and must leave no event behind.
    for (const std::uint8_t table_id : {std::uint8_t(0x4E), std::uint8_t(0x02)}) {
        Loop_Run run;
        run.Parser.table_id = table_id;
        run.Parser.event_id = 7;
        run.Parser.In_Event_Loop = table_id == 0x4E;
        run.Run(loop);
        const auto& events = run.Tables.Transport_Streams[1].Programs[1].Dvb_Events;
        if (table_id != 0x4E) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // Events are filed by table id and then by event id, so the present/following and schedule
        // tables do not overwrite each other.
        const orbicle::MpegTs_DvbEvent& event = events.at(0x4E).at(7);
        EXPECT_EQ(event.Event_Name.Encode_Utf8(), "fr:Le journal");
        EXPECT_EQ(event.Short_Description.Encode_Utf8(), "fr:Infos");
        EXPECT_EQ(event.Content_Text.Encode_Utf8(), "comedy, football/soccer");
        // Storing an event also has to raise this flag, which marks the program's guide as
        // changed.
        EXPECT_TRUE(run.Tables.Transport_Streams[1].Programs[1].Dvb_Epg_Changed);
    }
}

TEST(MpegTsServiceInfo, DvbEventsBecomeMenuChapters) {
    using namespace ts_writer;
    using ts_writer::Descriptor;
    // Genre code 0x20 is the general news category, which appears as "news/current affairs" in the
    // chapter below.
    const std::string news = Short_Event("Le journal", "Infos") + Descriptor(0x54, Bytes({0x20, 0}));
    const std::string other = Short_Event("Autre", "Rien");
    // Service 1, actual transport stream present/following (the section says stream 5, the PAT 1), and a
    // schedule event at the same start; a second event only in the schedule.
    const std::string stream = Si_Stream(
        {{0x12, Long_Section(0x4E, 1, 0, Eit_Body(5, Dvb_Event(1, 0x124500, 4, news)))},
         {0x12,
          Long_Section(0x50, 1, 0, Eit_Body(5, Dvb_Event(2, 0x124500, 1, other) + Dvb_Event(3, 0x134500, 0, other)))}});
    Ts_Run run;
    run.Run(stream);
    // Tables 0x4E and 0x50 describe the stream that carries them, so their events go under the
    // PAT's stream 1 and the id 5 in the section creates nothing.
    EXPECT_EQ(run.Parser.Tables->Transport_Streams.count(5), 0u);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u);
    // The parts are name, short text, genre, an empty part, duration and running status. Event 2
    // of the schedule has the same start time, and event 1 from present/following must win over
    // it.
    EXPECT_EQ(run.Field(StreamKind::Menu, "1993-10-13 12:45:00 UTC"),
              "fr:Le journal / fr:Infos / news/current affairs /  / 01:45:30 / Running");
    // Event 3 has no genre descriptor and a running status of 0, so those parts stay empty while
    // their separators remain.
    EXPECT_EQ(run.Field(StreamKind::Menu, "1993-10-13 13:45:00 UTC"), "fr:Autre / fr:Rien /  /  / 01:45:30 / ");
    const std::uint64_t begin = std::stoull(run.Field(StreamKind::Menu, "Chapters_Pos_Begin"));
    const std::uint64_t end = std::stoull(run.Field(StreamKind::Menu, "Chapters_Pos_End"));
    // The end position is one past the last chapter: two start times give a difference of 2,
    // although three events were sent.
    EXPECT_EQ(end - begin, 2u);
    EXPECT_EQ(run.Parser.Query_Field_By_Index(StreamKind::Menu, 0, begin, orbicle::InfoColumn::Name).Encode_Utf8(),
              "1993-10-13 12:45:00 UTC");

    // The other transport stream's events stay under it.
    orbicle::MpegTs_Tables tables;
    // The entries of the PID table have to exist before a parser is pointed at one of them.
    tables.Fill_Pids();
    tables.Transport_Stream_Id = 1;
    tables.Transport_Stream_Id_Known = true;
    orbicle::Analysis_Config config;
    std::string trace;
    orbicle::File_Mpeg_Psi psi;
    psi.Tables = &tables;
    psi.Pid = 0x12;
    psi.Attach_Analysis(&config, &trace);
    // The unit consists of a zero pointer_field, the section and one 0xFF stuffing byte, as the
    // end of a packet would hold them.
    const std::string unit =
        std::string(1, '\0') + Long_Section(0x4F, 1, 0, Eit_Body(5, Dvb_Event(1, 0x124500, 4, news))) + "\xFF";
    psi.Open_Input(unit.size());
    psi.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(unit.data()), unit.size());
    psi.Finalize_Input();
    // Table 0x4F describes another transport stream, so here the section's own id 5 does decide
    // where the event goes.
    EXPECT_EQ(tables.Transport_Streams[5].Programs[1].Dvb_Events[0x4F].size(), 1u);
    EXPECT_TRUE(tables.Transport_Streams[1].Programs.empty());

    // A lone program without guide shows no guide fields, even with a Menu forced.
    for (const bool force : {false, true}) {
        Ts_Run plain;
        plain.Config.Set_File_MpegTs_ForceMenu(force);
        plain.Run(Si_Stream({}));
        // One program alone gives no menu by default, and the setting adds it.
        EXPECT_EQ(plain.Parser.Count_Streams(StreamKind::Menu), force ? 1u : 0u) << force;
        if (force) {
            EXPECT_EQ(plain.Field(StreamKind::Menu, "Chapters_Pos_Begin"), "");
        }
    }
}

TEST(MpegTsServiceInfo, DvbTimeTables) {
    using namespace ts_writer;
    // Each entry has a country, a byte with the region and the sign, a BCD offset, the time of the
    // next change and the offset after it. In that byte the lowest bit makes the offset negative
    // and the top six are the region: 0x02 is region 0 with +01:00, 0x07 is region 1 with -01:30.
    const std::string offsets =
        Descriptor(0x58, "FRA" + Bytes({0x02}) + U16(0x0100) + std::string(5, '\0') + U16(0) + "ESP" + Bytes({0x07}) +
                             U16(0x0130) + std::string(5, '\0') + U16(0));
    // The TDT is nothing but date and time. The TOT adds a descriptor loop and ends with four
    // bytes in the place of a CRC.
    const std::string tdt = Short_Section(0x70, U16(Mjd_1993_10_13) + U24(0x124500));
    const std::string tot =
        Short_Section(0x73, U16(Mjd_1993_10_13) + U24(0x124501) + With_Length12(offsets) + std::string(4, '\0'));
    Ts_Run run;
    run.Run(Si_Stream({{0x14, tdt}, {0x14, tot}}));
    // The first time received becomes the start and the last one the end, so the one second
    // between the two tables must show up here.
    EXPECT_EQ(run.Field(StreamKind::General, "Duration_Start"), "1993-10-13 12:45:00 UTC");
    EXPECT_EQ(run.Field(StreamKind::General, "Duration_End"), "1993-10-13 12:45:01 UTC");
    // The countries come out in sorted order, although FRA was written first, and the time zones
    // follow the same order. A region other than 0 is added in brackets.
    EXPECT_EQ(run.Field(StreamKind::General, "Country"), "ESP (1) / FRA");
    EXPECT_EQ(run.Field(StreamKind::General, "TimeZone"), "-01:30:00 / +01:00:00");

    // A time section cut short stores no time.
    Ts_Run cut;
    // The section carries three of the five bytes that date and time need.
    cut.Run(Si_Stream({{0x14, Short_Section(0x70, U16(Mjd_1993_10_13) + Bytes({0x12}))}}));
    EXPECT_EQ(cut.Field(StreamKind::General, "Duration_Start"), "");
}

namespace {

// An ATSC stream: the master guide lists EIT-0 on 0x1D00 and event ETT-0 on 0x1E00 and the terrestrial VCT on
// 0x1FFB; the VCT names channel 7-1 (program 3, source 0x10) and an analog channel (source 0x20, the transport
// stream's own); the STT gives the GPS offset.
std::string Atsc_Stream(std::uint16_t vct_ts_id, std::uint16_t pat_ts_id, std::uint8_t gps_offset,
                        bool with_ett = true) {
    using namespace ts_writer;
    // Each entry has a table type, a PID under three reserved bits, a version, a size and an empty
    // descriptor loop. 0xFD00 | 0xE000 and 0xFD00 name the same PID, 0x1D00. Types 0x0000, 0x0100
    // and 0x0200 are the VCT, EIT-0 and ETT-0.
    const std::string mgt_entries = U16(0x0000) + U16(0xFFFB) + Bytes({0xE0}) + U32(0) + U16(0xF000) + U16(0x0100) +
                                    U16(0xFD00) + Bytes({0xE0}) + U32(0) + U16(0xF000) + U16(0x0200) + U16(0xFE00) +
                                    Bytes({0xE0}) + U32(0) + U16(0xF000);
    // Table type 0x0004 puts the channel texts on their own PID, 0x1E01, apart from the event
    // texts.
    const std::string channel_ett = U16(0x0004) + U16(0xFE01) + Bytes({0xE0}) + U32(0) + U16(0xF000);
    const std::string mgt = Long_Section(0xC7, 0, 0, Bytes({0}) + U16(4) + mgt_entries + channel_ett + U16(0xF000));
    std::string name;
    // The name field is seven UTF-16 characters. The explicit length of 7 keeps the zero padding,
    // which a plain C string would lose at its first zero.
    for (const char c : std::string("KABC\0\0\0", 7))
        name += Bytes({0, c});
    // Major and minor number are ten bits each behind four reserved bits, so 7-1 is packed as F0
    // 1C 01. The source id near the end is what ties events and texts to the channel.
    const auto channel = [&](unsigned major, unsigned minor, unsigned program, unsigned modulation, unsigned source) {
        return name +
               Bytes({0xF0 | int(major >> 6), int((major & 0x3F) << 2 | minor >> 8), int(minor & 0xFF),
                      int(modulation)}) +
               U32(0) + U16(vct_ts_id) + U16(program) + Bytes({0x0D, 0xC2}) + U16(source) + U16(0xFC00);
    };
    const std::string vct = Long_Section(
        0xC8, vct_ts_id, 0, Bytes({0, 2}) + channel(7, 1, 3, 4, 0x10) + channel(9, 0, 0xFFFF, 1, 0x20) + U16(0xFC00));
    // The system time counts seconds from 6 January 1980 without leap seconds; the offset byte
    // that follows is what turns it into UTC.
    const std::string stt = Long_Section(0xCD, 0, 0, Bytes({0}) + U32(1000000000) + Bytes({gps_offset, 0x60, 0}));
    // The start uses the same clock as the system time. The length is in seconds: 3725 is
    // 01:02:05.
    const auto event = [&](unsigned id, std::uint32_t start, const std::string& title) {
        const std::string text = Multiple_String({{"eng", {{0, 0, title}}}});
        return U16(0xC000 | id) + U32(start) + U24(0xC00000 | 3725) + Bytes({int(text.size())}) + text + U16(0xFC00);
    };
    // An EIT names its channel in the table id extension. Source 0x10 leads to program 3 and so to
    // its menu, source 0x20 to the analog channel and so to General.
    const std::string eit_3 = Long_Section(0xCB, 0x10, 0, Bytes({0, 1}) + event(5, 1000000000, "News"));
    const std::string eit_ts = Long_Section(0xCB, 0x20, 0, Bytes({0, 1}) + event(6, 1000003600, "Film"));
    // The text's id joins the source and the event: 0x10 in the upper half, and event 5 shifted
    // left by two bits in the lower. A lower half of 0, as in the channel texts below, means the
    // channel itself.
    const std::string ett = Long_Section(
        0xCC, 0x1234, 0, Bytes({0}) + U16(0x10) + U16(5 << 2) + Multiple_String({{"eng", {{0, 0, "Late"}}}}));
    Writer writer;
    writer.Sections(0, Long_Section(0x00, pat_ts_id, 0, Pat_Body({{3, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 3, 0, Pmt_Body(0x101, {{0x02, 0x101, {}}, {0x03, 0x102, {}}})));
    writer.Pes(0x102, Pes_Packet(0xC0, std::string(100, '\x22'), 90000));
    // The guide tables come in order of dependence: the MGT says what the event and text PIDs
    // carry, and the VCT says which channel a source id stands for.
    writer.Sections(0x1FFB, mgt);
    writer.Sections(0x1FFB, vct);
    writer.Sections(0x1FFB, stt);
    writer.Sections(0x1D00, eit_3 + eit_ts);
    if (with_ett) writer.Sections(0x1E00, ett);
    // Two channel texts of source 0x10 (channel ETT): the program's provider.
    for (const auto& [extension, text] : {std::pair<unsigned, const char*>{0x0102, "Seven"}, {0x0103, "Local"}})
        writer.Sections(0x1E01,
                        Long_Section(0xCC, static_cast<std::uint16_t>(extension), 0,
                                     Bytes({0}) + U16(0x10) + U16(0) + Multiple_String({{"eng", {{0, 0, text}}}})));
    Pad_To_Sync(writer);
    return writer.Bytes;
}

} // namespace

TEST(MpegTsServiceInfo, AtscTablesAndGuide) {
    Ts_Run run;
    run.Run(Atsc_Stream(1, 1, 18));
    const orbicle::MpegTs_PidEntry& eit = Pid(run, 0x1D00);
    const orbicle::MpegTs_PidEntry& ett = Pid(run, 0x1E00);
    EXPECT_TRUE(eit.Has_Slot(0xCB));
    EXPECT_TRUE(ett.Has_Slot(0xCC));
    EXPECT_EQ(eit.Atsc_Table_Number, 0x0100);
    // ETT-0 has type 0x0200 in the MGT but must be kept under the same number as EIT-0.
    EXPECT_EQ(ett.Atsc_Table_Number, 0x0100);
    ASSERT_GE(run.Parser.Count_Streams(StreamKind::Menu), 1u);
    EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceChannel"), "7-1");
    EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceType"), "Digital television");
    EXPECT_EQ(run.Field(StreamKind::Menu, "ServiceProvider"), "en:Seven - en:Local");
    // 1000000000 seconds on the GPS clock is 2011-09-14 01:46:40, and an offset of 18 gives
    // 01:46:22. The event text "Late" fills the second part.
    EXPECT_EQ(run.Field(StreamKind::Menu, "2011-09-14 01:46:22 UTC"), "en:News / en:Late /  /  / 01:02:05 / ");
    // This event starts 3600 seconds after the other. Its source is the analog channel, so it
    // appears in General.
    EXPECT_EQ(run.Field(StreamKind::General, "2011-09-14 02:46:22 UTC"), "en:Film /  /  /  / 01:02:05 / ");
    EXPECT_NE(run.Field(StreamKind::General, "EPG_Positions_Begin"), "");
    // A minor number of 0 is left out, giving "9" and not "9-0".
    EXPECT_EQ(run.Field(StreamKind::General, "ServiceChannel"), "9");
    const auto& analog = run.Parser.Tables->Transport_Streams.at(1).Programs.at(0xFFFF);
    EXPECT_EQ(analog.Infos.at("ModulationMode").Encode_Utf8(), "Analog");

    // Events without any extended text are shown too.
    Ts_Run no_ett;
    no_ett.Run(Atsc_Stream(1, 1, 18, false));
    EXPECT_EQ(no_ett.Field(StreamKind::Menu, "2011-09-14 01:46:22 UTC"), "en:News /  /  /  / 01:02:05 / ");

    // The system time less its GPS offset starts and ends the stream.
    Ts_Run offset_13;
    offset_13.Run(Atsc_Stream(1, 1, 13));
    // The same system time with an offset of 13 is five seconds later than with 18.
    EXPECT_EQ(offset_13.Field(StreamKind::General, "Duration_End"), "2011-09-14 01:46:27 UTC");
    EXPECT_EQ(offset_13.Parser.Tables->Gps_Utc_Offset, 13);

    // Without trust in the VCT's transport_stream_id, its channels go to the PAT's stream.
    for (const bool trust : {true, false}) {
        Ts_Run other;
        other.Config.Set_File_MpegTs_Atsc_Transport_Stream_Id_Trust(trust);
        // VCT and PAT disagree here, 0x10 against 0x11. When the VCT is believed, its channels go
        // under stream 0x10, away from the program the PAT lists, so no menu shows 7-1.
        other.Run(Atsc_Stream(0x10, 0x11, 18));
        EXPECT_EQ(other.Parser.Tables->Transport_Streams.count(0x10) != 0, trust) << trust;
        // The number of menus is checked first, as the trusted case may have none to read from.
        const std::string channel =
            other.Parser.Count_Streams(StreamKind::Menu) != 0 ? other.Field(StreamKind::Menu, "ServiceChannel") : "";
        EXPECT_EQ(channel, trust ? "" : "7-1") << trust;
    }
}

TEST(MpegTsServiceInfo, AtscStringsAndDescriptors) {
    using ts_writer::Descriptor;
    struct Case {
        const char* Label;
        std::vector<std::pair<std::string, std::vector<Segment>>> Strings;
        const char* Expected; // "(none)" when nothing is stored
    };
    // Segments and languages are joined by the same " - ", with the language in front of its first
    // segment. A segment of nothing but white space is dropped, yet the spaces around "Hi" are
    // kept. The UTF-16 text is built with an explicit length because it contains zero bytes.
    const std::vector<Case> cases = {
        {"two strings",
         {{"eng", {{0, 0, "Evening"}, {0, 0, "news"}}}, {"fre", {{0, 0, "Journal"}}}},
         "en:Evening - news - fr:Journal"},
        {"mode 0x05", {{"eng", {{0, 0x05, "xy"}}}}, "en:(Encoded with mode=0x5)"},
        {"compressed", {{"eng", {{1, 0, "xy"}}}}, "en:(Compressed)"},
        {"unknown language and blank segment", {{"qaa", {{0, 0, " \t\n"}, {0, 0, " Hi "}}}}, "qaa: Hi "},
        {"UTF-16", {{"eng", {{0, 0x3F, std::string("\0H\0i", 4)}}}}, "en:Hi"},
    };
    for (const Case& c : cases) {
        Loop_Run run;
        run.Parser.table_id = 0x02;
        run.Parser.In_ES_Loop = true;
        run.Run(Descriptor(0xA3, Multiple_String(c.Strings)));
        EXPECT_EQ(run.Pid_Info("Name"), c.Expected) << c.Label;
    }
    // A structure that claims more bytes than it has stores nothing.
    {
        Loop_Run run;
        run.Parser.table_id = 0x02;
        run.Parser.In_ES_Loop = true;
        // The segment announces nine bytes and two follow.
        run.Run(Descriptor(0xA3, Bytes({1}) + "eng" + Bytes({1, 0, 0, 9}) + "ab"));
        EXPECT_EQ(run.Pid_Info("Name"), "(none)");
    }

    // AC-3 audio: 48 kHz, 448 kb/s, 3/2 channels; the upper-limit bit rate code gives no bit rate; a program loop
    // stores nothing.
    struct Ac3_Case {
        const char* Label;
        int Bit_Rate_Code;
        bool Es_Loop;
        const char* Expected;
    };
    // Code 0x2F is 0x0F with the bit for "upper limit" set. It no longer states an exact rate, so
    // BitRate must be missing while the other two fields remain.
    for (const Ac3_Case& c : std::vector<Ac3_Case>{{"stream", 0x0F, true, "48000|448000|5"},
                                                   {"upper limit", 0x2F, true, "48000|(none)|5"},
                                                   {"program", 0x0F, false, "(none)|(none)|(none)"}}) {
        Loop_Run run;
        run.Parser.table_id = 0x02;
        run.Parser.In_ES_Loop = c.Es_Loop;
        run.Parser.In_Program_Loop = !c.Es_Loop;
        // The top three bits of the first byte are the sampling rate code, 0 for 48 kHz. The bit
        // rate code sits above two surround bits, hence the shift. In 0x0F the four bits above the
        // lowest give channel code 7, which is 3/2 and counts as 5.
        run.Run(Descriptor(0x81, Bytes({0x08, c.Bit_Rate_Code << 2, 0x0F})));
        EXPECT_EQ(run.Pid_Info("SamplingRate") + "|" + run.Pid_Info("BitRate") + "|" + run.Pid_Info("Channel(s)"),
                  c.Expected)
            << c.Label;
    }

    // Two digital caption services numbered 1 join their languages; the flag for the scan windows is raised.
    {
        Loop_Run run;
        run.Parser.table_id = 0x02;
        run.Parser.In_ES_Loop = true;
        // In 0xC1 the top bit marks a digital caption service and the low six bits give service
        // number 1. Both entries use that number, so the second meets an entry that already
        // exists.
        const std::string service_eng = "eng" + Bytes({0xC1, 0x3F, 0xFF});
        const std::string service_spa = "spa" + Bytes({0xC1, 0x3F, 0xFF});
        // The low five bits of 0xE2 hold the number of entries, 2.
        run.Run(Descriptor(0x86, Bytes({0xE2}) + service_eng + service_spa));
        EXPECT_EQ(run.Tables.Pids[0x102]->Caption_Services.Dtvcc_Services.at(1).Language, "eng, spa");
        EXPECT_TRUE(run.Tables.Pids[0x102]->Has_Caption_Services);
        EXPECT_EQ(run.Config.Caption_Descriptor_Seen, 1);
    }

    // A service location descriptor fills a missing language and keeps one already set.
    for (const bool preset : {false, true}) {
        Loop_Run run;
        run.Parser.table_id = 0xC8;
        run.Parser.In_Program_Loop = true;
        // Has to happen before the run, as the test is about a language that is already there when
        // the descriptor arrives.
        if (preset) run.Tables.Pids[0x102]->Infos["Language"] = u"de";
        run.Run(Descriptor(0xA1, U16(0xE101) + Bytes({1, 0x03}) + U16(0xE102) + "spa"));
        // The code is expected just as it was sent, "spa", unlike the component descriptor's
        // "eng", which becomes "en".
        EXPECT_EQ(run.Pid_Info("Language"), preset ? "de" : "spa") << preset;
    }

    // Extended channel name: the program's service name in a virtual channel table.
    Loop_Run run;
    run.Parser.table_id = 0xC8;
    run.Parser.In_Program_Loop = true;
    run.Run(Descriptor(0xA0, Multiple_String({{"eng", {{0, 0, "Channel Seven"}}}})));
    // The name is stored for the program the parser's context gives, program 1 of stream 1.
    EXPECT_EQ(run.Program_Info(1, 1, "ServiceName"), "en:Channel Seven");
}

TEST(MpegTsServiceInfo, BadSectionsStoreNothing) {
    using namespace ts_writer;
    // An EIT whose event is cut short creates no event; an SDT entry cut short stores no name.
    const std::string cut_event = Long_Section(0x4E, 1, 0, Eit_Body(1, Dvb_Event(1, 0x124500, 4, "").substr(0, 7)));
    const trelvox_test::Trace_On trace;
    Ts_Run eit;
    eit.Run(Si_Stream({{0x12, cut_event}}));
    const auto& streams = eit.Parser.Tables->Transport_Streams;
    // Read with at() so that the check itself cannot create a stream or program.
    EXPECT_TRUE(streams.at(1).Programs.at(1).Dvb_Events.empty());
    EXPECT_NE(eit.Trace.find("Size is wrong"), std::string::npos);

    // A descriptor loop longer than the section is refused.
    const std::string sdt = Long_Section(
        0x42, 1, 0, U16(1) + Bytes({0xFF}) + U16(1) + Bytes({0xFC}) + U16(0x8000 | 40) + Descriptor(0x48, "\x01"));
    Ts_Run bad_sdt;
    bad_sdt.Run(Si_Stream({{0x11, sdt}}));
    // The entry announces 40 bytes of descriptors where only a short one follows, so not even the
    // service type in front may be taken from it.
    EXPECT_EQ(bad_sdt.Parser.Tables->Transport_Streams.at(1).Programs.at(1).Infos.count("ServiceType"), 0u);

    // A CRC error in a VCT stores no channel.
    std::string vct = Long_Section(0xC8, 1, 0, Bytes({0, 1}) + std::string(32, '\0') + U16(0xFC00));
    // The bit is flipped after the section was built, so its CRC no longer matches. Byte 10 is the
    // first of the channel entry; the channel count in byte 9 is left intact.
    vct[10] ^= 1;
    Ts_Run bad_vct;
    bad_vct.Run(Si_Stream({{0x1FFB, vct}}));
    EXPECT_EQ(bad_vct.Parser.Tables->Transport_Streams.at(1).Source_Id_Known, false);
}

} // namespace mpegts_service_info_test
