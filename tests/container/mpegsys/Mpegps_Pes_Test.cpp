// Program streams built by the writer: pack and system headers, PES headers and their time stamps, the DVD
// sub-stream headers of private stream 1, durations at conclusion, seeking and discontinuities.
#include "Mpegps_Test_Support.h"
#include "support/Demux_Capture.h"

#include "config/Event_Records.h"
#include "parsers/audio/aac/File_Aac.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

namespace mpegps_pes_test {

using namespace mpegps_test;
using namespace ts_writer;
using orbicle::No_Value;
using orbicle::StreamKind;

namespace {

constexpr std::uint64_t Wrap = 0x200000000ULL;

// Padding after the content, so that the file-header test (which waits for 768 bytes) passes.
std::string Padded(const std::string& content) {
    std::string padding("\x00\x00\x01\xBE\x04\x00", 6);
    padding.append(0x400, '\xFF');
    return content + padding;
}

// A program stream whose audio stream 0xC0 carries the given PTS values, after count video packets without any
// and with gap bytes of padding packets between two audio packets.
std::string Audio_With_Pts(std::initializer_list<std::uint64_t> values, std::size_t packets_before = 0,
                           std::size_t gap = 0) {
    std::string bytes = Program_Start();
    for (std::size_t k = 0; k < packets_before; ++k)
        bytes += Pes_Packet_Plain(0xE0, "x");
    for (const std::uint64_t pts : values) {
        if (pts != *values.begin())
            for (std::size_t left = gap; left != 0;) {
                const std::size_t size = std::min<std::size_t>(left, 0xFFF0);
                bytes += std::string("\x00\x00\x01\xBE", 4) + static_cast<char>(size >> 8) +
                         static_cast<char>(size & 0xFF) + std::string(size, '\xFF');
                left -= size;
            }
        bytes += Pes_Packet(0xC0, std::string(8, '\x55'), pts);
    }
    return Padded(bytes);
}

struct Exposed_MpegPs : orbicle::File_MpegPs {
    using orbicle::File_MpegPs::Seek_To;
};

} // namespace

// Rows: mux rate → analysis window, with and without a system header.
// The AAC creators: ADTS and LATM by stream type, and the DVB AAC descriptor, whose parser finds the framing.
TEST(MpegPsPes, AacCreators) {
    using K = orbicle::Stream_Parser_Kind;
    using orbicle::File_Aac;
    for (const auto& [kind, mode] : {std::pair{K::Adts, File_Aac::Mode_ADTS}, std::pair{K::Latm, File_Aac::Mode_LATM},
                                     std::pair{K::Aac, File_Aac::Mode_Unknown}}) {
        orbicle::File_MpegPs ps;
        const std::unique_ptr<orbicle::File__Analyze> parser = ps.Create_Parser(kind);
        const auto* aac = dynamic_cast<const File_Aac*>(parser.get());
        ASSERT_NE(aac, nullptr) << static_cast<int>(kind);
        EXPECT_EQ(aac->Mode, mode);
    }
}

TEST(MpegPsPes, PackHeaderSizesTheAnalysisWindow) {
    struct Row {
        std::uint32_t Mux_Rate;
        bool System_Header;
        std::uint64_t Window;
    };
    const Row rows[] = {
        {1000, false, 0x200000}, {25200, false, 5040000}, {100000, false, 0x1000000}, {100000, true, 0x800000}};
    for (const Row& row : rows) {
        Ps_Run run;
        std::string bytes = Pack_Header(0, row.Mux_Rate);
        if (row.System_Header) bytes += System_Header(1, 1, std::string("\xE0\xC0", 2));
        run.Run(Padded(bytes));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.Program_Mux_Rate, row.Mux_Rate);
        EXPECT_EQ(run.Parser.Analysis_Window, row.Window) << row.Mux_Rate;
    }
}

TEST(MpegPsPes, PackHeaderFields) {
    struct Row {
        std::string Scr_Bytes; // the first five bytes after the start code
        std::uint64_t Scr;
    };
    const Row rows[] = {{std::string("\x44\x00\x04\x00\x04", 5), 0}, {"\x7F\xFF\xFF\xFF\xFC", Wrap - 1}};
    for (const Row& row : rows) {
        std::string pack = Pack_Header(0, 25200);
        pack.replace(4, 5, row.Scr_Bytes);
        Ps_Run run;
        run.Run(Padded(pack));
        EXPECT_EQ(run.Parser.Main_Streams[0xBA].End_Pts.Value, row.Scr);
        EXPECT_EQ(run.Parser.Mpeg_Version, 2);
    }

    // pack_stuffing_length 7 in a 16-byte element: "Size is wrong", no acceptance from it.
    std::string short_pack = Pack_Header(0, 25200, 2);
    short_pack[13] = static_cast<char>(0xF8 | 7);
    Ps_Run stuffed;
    stuffed.Run(Padded(short_pack + Pack_Header_Mpeg1(0, 25200)).substr(0, 16) + std::string(1000, '\0'));
    EXPECT_FALSE(stuffed.Parser.Is_Accepted());

    Ps_Run mpeg1;
    mpeg1.Run(Padded(Pack_Header_Mpeg1(900, 25200)));
    EXPECT_EQ(mpeg1.Parser.Mpeg_Version, 1);
    EXPECT_EQ(mpeg1.Parser.Main_Streams[0xBA].End_Pts.Value, 900u);
}

TEST(MpegPsPes, SystemHeaderOrdersTheStreams) {
    Ps_Run run;
    run.Run(Padded(Pack_Header(0, 25200) + System_Header(1, 1, std::string("\xE0\xC0\xBD\xBD", 4))));
    EXPECT_EQ(run.Parser.Main_Streams[0xE0].Stream_Order, 0u);
    EXPECT_EQ(run.Parser.Main_Streams[0xC0].Stream_Order, 1u);
    EXPECT_EQ(run.Parser.Main_Streams[0xBD].Stream_Order, 2u);
    EXPECT_EQ(run.Parser.Private1_Extra_Entries, 1u);
    EXPECT_FALSE(run.Parser.Main_Streams[0xBB].Parse_Payload); // video and audio known: later headers skipped
}

// Rows of private stream 1 payloads: the sub-stream they go to and whether a DVD sub-stream header was found.
TEST(MpegPsPes, PrivateStream1SubStreamHeaders) {
    struct Row {
        std::string Payload;
        int Sub_Id; // -1: not recognised
        bool Sub_Headers;
    };
    const Row rows[] = {
        {std::string("\x0B\x77", 2) + std::string(30, '\0'), 0, false},
        {std::string("\xFF\xA0\x12\x34", 4) + std::string(30, '\0'), 0x34, false},
        {std::string("\x85\x01\x00\x01", 4) + std::string(30, '\0'), -1, false},
        {std::string("\x20", 1) + std::string(30, '\0'), 0x20, true},
        {std::string("\x80\x02\x00\x01\x00\x0B\x77", 7) + std::string(30, '\0'), 0x80, true},
        {std::string("\xA0\x07\x00\x04\x00\x00\x80", 7) + std::string(30, '\0'), 0xA0, true},
    };
    for (const Row& row : rows) {
        Ps_Run run;
        run.Run(Padded(Program_Start() + Pes_Packet(0xBD, row.Payload, 90000)));
        std::uint64_t packets = 0;
        for (const orbicle::MpegPs_Stream& record : run.Parser.Private1_Streams)
            packets += record.Packet_Count;
        if (row.Sub_Id < 0) {
            EXPECT_EQ(packets, 0u) << row.Payload.size();
            continue;
        }
        EXPECT_EQ(run.Parser.Private1_Streams[static_cast<std::size_t>(row.Sub_Id)].Packet_Count, 1u) << row.Sub_Id;
        EXPECT_EQ(run.Parser.Private1_Has_Sub_Headers, row.Sub_Headers) << row.Sub_Id;
        EXPECT_EQ(run.Parser.Private1_Streams[static_cast<std::size_t>(row.Sub_Id)].Start_Pts.Value, 90000u);
    }
}

TEST(MpegPsPes, PtsOnlySetsTheDtsToo) {
    Ps_Run run;
    run.Run(Audio_With_Pts({900000, 903600}));
    const orbicle::MpegPs_Stream& record = run.Parser.Main_Streams[0xC0];
    EXPECT_EQ(record.Start_Pts.Value, 900000u);
    EXPECT_EQ(record.Start_Dts.Value, 900000u);
    EXPECT_EQ(record.End_Pts.Value, 903600u);
    EXPECT_EQ(record.End_Dts.Value, 903600u);
    EXPECT_EQ(run.Parser.Timing_Current.DTS, run.Parser.Timing_Current.PTS);
    EXPECT_TRUE(run.Parser.Has_Timestamps);
    // A first PTS of 900000: a delay of 10 s.
    EXPECT_EQ(run.Field(StreamKind::Audio, "Delay"), "10000.000000");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Delay_Source"), "Container");
}

// Time stamps near the 33-bit wrap.
TEST(MpegPsPes, TimestampsAcrossTheWrap) {
    // Once 16 packets are past the near-zero rule is out of play: a wrapping sequence continues past 2^33.
    Ps_Run wrapped;
    wrapped.Run(Audio_With_Pts({Wrap - 4592, 90000}, 16));
    EXPECT_EQ(wrapped.Parser.Main_Streams[0xC0].End_Pts.Value, Wrap + 90000);
    EXPECT_EQ(wrapped.Field(StreamKind::Audio, "Duration"), "1051");

    // A first PTS just below the wrap reads as 0, so does a later one within an hour below it.
    Ps_Run near_zero;
    near_zero.Run(Audio_With_Pts({0x1FFFFFF00, 3600, Wrap - 3600}));
    EXPECT_EQ(near_zero.Parser.Main_Streams[0xC0].Start_Pts.Value, 0u);
    EXPECT_TRUE(near_zero.Config.Timestamps_Near_Zero);
    EXPECT_EQ(near_zero.Parser.Main_Streams[0xC0].End_Pts.Value, 0u);

    // A recording that runs past 2^32 ticks keeps its later time stamps.
    Ps_Run long_run;
    long_run.Run(Audio_With_Pts({0, 0x100000000ULL + 900000}));
    EXPECT_EQ(long_run.Parser.Main_Streams[0xC0].End_Pts.Value, 0x100000000ULL + 900000);
    EXPECT_EQ(long_run.Field(StreamKind::Audio, "Duration"), std::to_string((0x100000000ULL + 900000) / 90));
}

// A quick parse reads a stream's start and, after a jump, its end: time stamps that wrapped in between keep
// increasing, for the span and for the stream's parsers, though the jump forgot the last one.
TEST(MpegPsPes, TimestampsAfterAJumpAcrossTheWrap) {
    const std::string start = Audio_With_Pts({Wrap - 180000, Wrap - 90000}, 16);
    const std::string end = Audio_With_Pts({180000, 270000});
    const std::string whole = start + end;
    Ps_Run run;
    run.Open(whole);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(start.data()), start.size());
    run.Parser.Handle_Discontinuity();
    run.Parser.Set_Source_Offset(start.size());
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(end.data()), end.size());
    EXPECT_EQ(run.Parser.Main_Streams[0xC0].End_Pts.Value, Wrap + 270000);
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "5000");
}

TEST(MpegPsPes, DurationNeedsAPlausibleByteRate) {
    Ps_Run run;
    run.Run(Audio_With_Pts({900000, 900001}, 0, 200000));
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u);
    EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "");
}

TEST(MpegPsPes, Mpeg1PrivateStreamKeepsTheMainRecord) {
    Ps_Run run;
    run.Run(Padded(Pack_Header_Mpeg1(0, 25200) + Pes_Packet_Mpeg1(0xBD, std::string("\x80\0\0\0", 4) + "data", 9000) +
                   Pes_Packet_Mpeg1(0xC0, "audio", 9000)));
    EXPECT_EQ(run.Parser.Mpeg_Version, 1);
    EXPECT_FALSE(run.Parser.Main_Streams[0xBD].Start_Pts.Known());
    EXPECT_FALSE(run.Parser.Main_Streams[0xBD].End_Pts.Known());
    EXPECT_EQ(run.Parser.Main_Streams[0xC0].Start_Pts.Value, 9000u);
}

// A PES_header_data_length past the packet: no time stamp is taken from it, and the packets after it are read.
TEST(MpegPsPes, HeaderLengthPastThePacket) {
    std::string bad = Pes_Packet(0xC0, "abcd", 900000);
    bad[8] = '\x40';
    Ps_Run run;
    run.Run(Padded(Program_Start() + bad + Pes_Packet(0xE0, "video", 1800000)));
    EXPECT_FALSE(run.Parser.Main_Streams[0xC0].Start_Pts.Known());
    EXPECT_EQ(run.Parser.Main_Streams[0xE0].Start_Pts.Value, 1800000u);
}

TEST(MpegPsPes, StreamIdExtensionNames) {
    EXPECT_STREQ(orbicle::Get_Stream_Id_Extension_Name(0x76), "Audio");
    EXPECT_STREQ(orbicle::Get_Stream_Id_Extension_Name(0x72), "Audio Ext");
    EXPECT_STREQ(orbicle::Get_Stream_Id_Extension_Name(0x60), "Dirac");
    EXPECT_STREQ(orbicle::Get_Stream_Id_Extension_Name(0x80), "");
}

TEST(MpegPsPes, SeekingAndDiscontinuities) {
    const std::string bytes = trelvox_test::Read_Fixture("ps-mpeg2.vob");
    trelvox_test::Container_Run<Exposed_MpegPs> run;
    run.Run(bytes);
    ASSERT_TRUE(run.Parser.Main_Streams[0xE0].End_Pts.Known());
    EXPECT_EQ(run.Parser.Seek_To(2, 1000, 0), -2);
    EXPECT_EQ(run.Parser.Seek_To(3, 10, 0), -2);
    EXPECT_EQ(run.Parser.Goto_Offset, No_Value);
    EXPECT_EQ(run.Parser.Seek_To(1, 5000, 0), 1);
    EXPECT_EQ(run.Parser.Goto_Offset, bytes.size() / 2);

    run.Parser.Main_Streams[0xBB].Parse_Payload = true;
    run.Parser.Handle_Discontinuity();
    for (const orbicle::MpegPs_Stream& record : run.Parser.Main_Streams) {
        EXPECT_FALSE(record.End_Pts.Known());
        EXPECT_FALSE(record.End_Dts.Known());
    }
    EXPECT_FALSE(run.Parser.Main_Streams[0xBB].Parse_Payload);
}

// At the default parse speed a long program stream is read at its start and its end only.
TEST(MpegPsPes, LongFileReadsTwoWindows) {
    const std::string bytes = trelvox_test::Read_Fixture("ps-mpeg2.vob");
    const std::uint64_t size = 1ULL << 30;
    Ps_Run run(0.5F);
    run.Run(bytes, size, 0x40000);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_LE(run.Bytes_Fed, 2 * run.Parser.Analysis_Window + 4 * 0x40000);
}

// Unwanted or broken input ends without a crash: cut, flipped and shuffled program streams.
TEST(MpegPsPes, DamagedInputEnds) {
    const std::string bytes = trelvox_test::Read_Fixture("ps-mpeg1.mpg").substr(0, 65536);
    for (std::size_t cut : {std::size_t(1000), std::size_t(20000), std::size_t(65535)}) {
        Ps_Run run;
        const std::string part = bytes.substr(0, cut);
        run.Run(part);
    }
    std::string flipped = bytes;
    for (std::size_t k = 17; k < flipped.size(); k += 97)
        flipped[k] = static_cast<char>(flipped[k] ^ 0x5A);
    Ps_Run flip;
    flip.Run(flipped, No_Value, 4096);
    EXPECT_TRUE(flip.Parser.Is_Accepted());
    std::string shuffled;
    for (std::size_t k = 0; k + 2048 <= bytes.size(); k += 2048)
        shuffled = bytes.substr(k, 2048) + shuffled;
    Ps_Run shuffle;
    shuffle.Run(shuffled, No_Value, 777);
}

namespace {

// A private stream 2 packet with a "DV A1" pack dated 20YY-MM-DD hh:mm:ss (BCD bytes), padded to size bytes.
std::string Dv_A1_Packet(std::uint8_t year, std::uint8_t second, std::size_t size = 400) {
    std::string pack(size, '\0');
    if (size >= 44) {
        pack[36] = '\x06'; // day
        pack[37] = '\x05'; // month
        pack[38] = static_cast<char>(year);
        pack[40] = static_cast<char>(second);
        pack[41] = '\x08'; // minute
        pack[42] = '\x07'; // hour
    }
    std::string pes("\x00\x00\x01\xBF", 4);
    pes += static_cast<char>(size >> 8);
    pes += static_cast<char>(size & 0xFF);
    return pes + pack;
}

void Set_Hdv(orbicle::File_MpegPs& parser, std::uint8_t stream_type) {
    parser.Pes_Input = true;
    parser.Mpeg_Version = 2;
    parser.Transport_Program_Registration = 0x54534856; // "TSHV"
    parser.Transport_Stream_Type = stream_type;
}

} // namespace

// The library shows the dates in its own order ("2004-05-06 07:08:09 UTC").
TEST(MpegPsPes, HdvDvPacksGiveTheRecordingDates) {
    Ps_Run run;
    Set_Hdv(run.Parser, 0xA1);
    run.Run(Dv_A1_Packet(0x04, 0x09) + Dv_A1_Packet(0x04, 0x10));
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Date"), "2004-05-06 07:08:09 UTC");
    EXPECT_EQ(run.Field(StreamKind::General, "Duration_Start"), "2004-05-06 07:08:09 UTC");
    EXPECT_EQ(run.Field(StreamKind::General, "Duration_End"), "2004-05-06 07:08:10 UTC");

    Ps_Run year;
    Set_Hdv(year.Parser, 0xA1);
    year.Run(Dv_A1_Packet(0x05, 0x09) + Dv_A1_Packet(0x05, 0x09));
    EXPECT_EQ(year.Field(StreamKind::General, "Encoded_Date"), "2005-05-06 07:08:09 UTC");

    // A pack shorter than 44 bytes fills nothing.
    Ps_Run short_pack;
    Set_Hdv(short_pack.Parser, 0xA1);
    std::string packets;
    for (int k = 0; k < 24; ++k)
        packets += Dv_A1_Packet(0x04, 0x09, 40);
    short_pack.Run(packets);
    EXPECT_EQ(short_pack.Field(StreamKind::General, "Encoded_Date"), "");

    // "DV A0" accepts and finishes (below full parse speed, where a parser may finish early).
    Ps_Run a0(0.5F);
    Set_Hdv(a0.Parser, 0xA0);
    const std::string a0_bytes = Dv_A1_Packet(0x04, 0x09) + Dv_A1_Packet(0x04, 0x09);
    a0.Open(a0_bytes);
    a0.Feed_From(0);
    EXPECT_TRUE(a0.Parser.Is_Accepted());
    EXPECT_TRUE(a0.Parser.Is_Finished());
}

// One table of the parser choice: handler, stream type, registrations, descriptor tag, sub-stream id and first
// payload bytes → the classes tried, first candidate first.
TEST(MpegPsPes, ParserChoice) {
    using H = orbicle::Stream_Parser_Choice::Handler;
    using K = orbicle::Stream_Parser_Kind;
    struct Row {
        H Handler;
        bool Pes_Input;
        std::uint8_t Stream_Type;
        std::uint32_t Stream_Registration, Program_Registration;
        std::uint8_t Tag, Sub_Id;
        bool Dvd;
        std::string Payload;
        std::vector<K> Expected;
    };
    const std::vector<Row> rows = {
        {H::Video, false, 0x1B, 0, 0, 0, 0, false, "", {K::Avc}},
        {H::Video, false, 0x02, 0, 0, 0, 0, false, "", {K::Mpegv}},
        {H::Video, false, 0x24, 0, 0, 0, 0, false, "", {K::Hevc}},
        {H::Video, false, 0, 0, 0, 0, 0, false, "", {K::Mpegv, K::Avc, K::Hevc, K::Mpeg4v, K::AvsV, K::Avs3V}},
        {H::Audio, true, 0x06, 0x42535344, 0, 0, 0, false, "", {K::SmpteSt0302}}, // "BSSD"
        {H::Audio, true, 0x06, 0, 0, 0x56, 0, false, "", {K::Teletext}},
        {H::Audio, true, 0x0F, 0, 0, 0, 0, false, "", {K::Adts}},
        {H::Audio, true, 0x80, 0, 0, 0, 0, false, "", {K::Pcm}},
        {H::Audio, true, 0x06, 0, 0, 0, 0, false, std::string("\x0B\x77\x00", 3), {K::Ac3}},
        {H::Audio,
         false,
         0,
         0,
         0,
         0,
         0,
         false,
         std::string("\x0B\x77", 2),
         {K::Ac3, K::Ac4, K::Dts, K::Adts, K::Latm, K::Mpega}},
        {H::Audio,
         false,
         0x2D,
         0,
         0,
         0,
         0,
         false,
         "",
         {K::Mpegh3da, K::Ac3, K::Ac4, K::Dts, K::Adts, K::Latm, K::Mpega}},
        {H::Private1, false, 0, 0, 0, 0, 0x80, true, "", {K::Ac3}},
        {H::Private1, false, 0, 0, 0, 0, 0x20, true, "", {K::Rle}},
        {H::Private1, false, 0, 0, 0, 0, 0xA0, true, "", {K::Pcm}},
        {H::Private1, false, 0, 0, 0, 0, 0x34, false, std::string("\xFF\xA0\x12\x34", 4), {K::Ps2Audio}},
        {H::Private1, false, 0, 0, 0, 0, 0, false, "xyz", {K::Ac3, K::Ac4, K::Dts, K::SmpteSt0302, K::AribStdB24B37}},
        {H::Extension, true, 0x0F, 0, 0, 0, 0x71, false, "", {K::Adts}},
        {H::Extension, true, 0x83, 0, 0x48444D56, 0, 0x72, false, "", {K::Ac3}}, // "HDMV"
        {H::Extension, true, 0, 0, 0, 0, 0x71, false, "", {K::Dts, K::Ac3}},
        {H::Extension, true, 0, 0x56432D31, 0, 0, 0, false, "", {K::Vc1}}, // "VC-1"
        {H::Extension, true, 0x06, 0, 0, 0, 0x71, false, "", {K::Dirac, K::Vc1, K::Ac3, K::Ac4, K::Dts}},
    };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        orbicle::Stream_Parser_Choice choice;
        choice.Kind = row.Handler;
        choice.Pes_Input = row.Pes_Input;
        choice.Stream_Type = row.Stream_Type;
        choice.Stream_Registration = row.Stream_Registration;
        choice.Program_Registration = row.Program_Registration;
        choice.Descriptor_Tag = row.Tag;
        choice.Sub_Id = row.Sub_Id;
        choice.Dvd_Sub_Headers = row.Dvd;
        choice.Payload = reinterpret_cast<const std::uint8_t*>(row.Payload.data());
        choice.Payload_Size = row.Payload.size();
        EXPECT_EQ(orbicle::Choose_Stream_Parsers(choice), row.Expected) << "row " << k;
    }
}

namespace {

// A stand-in stream parser: it logs each block it is fed and then gives up, accepts, or accepts and fills.
struct Stub_Parser : orbicle::File__Analyze {
    enum Mode { Gives_Up, Accepts, Fills };
    Stub_Parser(Mode mode, std::string name, std::vector<std::string>& log)
        : How(mode), Name(std::move(name)), Log(log) {}
    void Parse_Whole_Buffer() override {
        Log.push_back(Name + ":" + std::string(reinterpret_cast<const char*>(Buffer_Data), Buffer_Length));
        if (How == Gives_Up) {
            Reject_Parser();
        } else {
            Accept_Parser();
            if (With_Streams && Count_Streams(StreamKind::Video) == 0) {
                Create_Stream(StreamKind::Video);
                Fill_Field_By_Name(StreamKind::Video, 0, "FrameRate", vosk::WideString().Decode_Utf8(Frame_Rate));
                if (Interlaced) Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", vosk::WideString(u"Interlaced"));
                Create_Stream(StreamKind::Text);
                Fill_Field_By_Name(StreamKind::Text, 0, "ID", vosk::WideString(u"1"));
            }
            if (How == Fills && !Is_Filled()) Run_Fill();
            if (Reported_Pts != No_Value) Timing_Current.PTS = Reported_Pts;
            Pes_Starts.push_back((Pes_Start_Available ? 2 : 0) | (Pes_Start_Value ? 1 : 0));
            Caption_Data_Seen = Captions;
        }
        Buffer_Cursor = Buffer_Length;
    }
    Mode How;
    bool With_Streams = false; // a video stream of Frame_Rate with a caption stream "1"
    std::string Frame_Rate = "25.000";
    bool Interlaced = false;
    std::uint64_t Reported_Pts = No_Value; // the time stamp of its frame, in nanoseconds
    bool Captions = false;                 // reports caption data
    std::vector<int> Pes_Starts;           // per block: 2 a packet start is told, 1 the block starts a packet
    std::string Name;
    std::vector<std::string>& Log;
};

// Feeds a program start, puts the stubs on audio stream 0xC0, then feeds its packets.
void Run_With_Stubs(Ps_Run& run, std::vector<std::unique_ptr<Stub_Parser>> stubs, const std::string& packets,
                    std::uint8_t stream_id = 0xC0) {
    const std::string start = Padded(Program_Start());
    const std::string all = start + packets;
    run.Open(all);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(start.data()), start.size());
    for (auto& stub : stubs) {
        run.Parser.Start_Sub_Parser(stub.get());
        run.Parser.Main_Streams[stream_id].Parsers.push_back(std::move(stub));
    }
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(packets.data()), packets.size());
    run.Parser.Finalize_Input();
}

} // namespace

TEST(MpegPsPes, CandidateParsersAreNarrowedToOne) {
    using Mode = Stub_Parser::Mode;
    const std::string packets = Pes_Packet(0xC0, "one", 90000) + Pes_Packet(0xC0, "two", 93600);
    {
        // A candidate that gives up is dropped and the next one gets the same payload.
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Stub_Parser>> stubs;
        stubs.push_back(std::make_unique<Stub_Parser>(Mode::Gives_Up, "a", log));
        stubs.push_back(std::make_unique<Stub_Parser>(Mode::Accepts, "b", log));
        Ps_Run run;
        Run_With_Stubs(run, std::move(stubs), packets);
        EXPECT_EQ(log, (std::vector<std::string>{"a:one", "b:one", "b:two", "b:"})); // then flushed at the end
        EXPECT_EQ(run.Parser.Main_Streams[0xC0].Parsers.size(), 1u);
    }
    {
        // An accepting first candidate drops the second before it is fed.
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Stub_Parser>> stubs;
        stubs.push_back(std::make_unique<Stub_Parser>(Mode::Accepts, "a", log));
        stubs.push_back(std::make_unique<Stub_Parser>(Mode::Accepts, "b", log));
        Ps_Run run;
        Run_With_Stubs(run, std::move(stubs), packets);
        EXPECT_EQ(log, (std::vector<std::string>{"a:one", "a:two", "a:"}));
    }
    {
        // A filled parser lowers the awaited count of its class once.
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Stub_Parser>> stubs;
        stubs.push_back(std::make_unique<Stub_Parser>(Mode::Fills, "a", log));
        Ps_Run run;
        Run_With_Stubs(run, std::move(stubs), packets);
        EXPECT_EQ(run.Parser.Awaited_Audio, 0);
        EXPECT_EQ(run.Parser.Awaited_Video, 1);
        EXPECT_TRUE(run.Parser.Main_Streams[0xC0].Is_Filled);
    }
}

// A video parser's frame rate adds one frame to the duration; its captions become Text streams of the video.
TEST(MpegPsPes, VideoParserStreamsAtConclusion) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Stub_Parser>> stubs;
    stubs.push_back(std::make_unique<Stub_Parser>(Stub_Parser::Fills, "v", log));
    stubs.back()->With_Streams = true;
    Ps_Run run;
    Run_With_Stubs(run, std::move(stubs), Pes_Packet(0xE0, "one", 900000) + Pes_Packet(0xE0, "two", 1800000), 0xE0);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "224");
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "10040");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "224-1");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode_MoreInfo"), "Muxed in Video #1");
}

// A video packet longer than a length field can say (PES_packet_length 0) runs to the next start code, whatever
// the buffers.
TEST(MpegPsPes, LengthZeroVideoPacketAcrossBuffers) {
    std::string big(70000, '\x11');
    const std::string bytes = Padded(Program_Start() + Pes_Packet(0xE0, big, 900000) +
                                     Pes_Packet(0xE0, "after", 903600) + Pes_Packet(0xC0, "audio", 900000));
    ASSERT_EQ(bytes[Program_Start().size() + 4], '\0'); // the length field says 0
    for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(1000), std::size_t(7)}) {
        Ps_Run run;
        run.Run(bytes, No_Value, chunk);
        EXPECT_EQ(run.Parser.Main_Streams[0xE0].Packet_Count, 2u) << chunk;
        EXPECT_EQ(run.Parser.Main_Streams[0xE0].End_Pts.Value, 903600u) << chunk;
        EXPECT_EQ(run.Parser.Main_Streams[0xC0].Packet_Count, 1u) << chunk;
    }
}

// An accepted stream parser's own time stamp becomes the stream's latest one, in 90 kHz ticks.
TEST(MpegPsPes, ParserTimeStampBecomesTheStreamEnd) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Stub_Parser>> stubs;
    stubs.push_back(std::make_unique<Stub_Parser>(Stub_Parser::Accepts, "a", log));
    stubs.back()->Reported_Pts = 1000000000;
    Ps_Run run;
    Run_With_Stubs(run, std::move(stubs), Pes_Packet(0xC0, "one", 450000) + Pes_Packet(0xC0, "two", 453600));
    EXPECT_EQ(run.Parser.Main_Streams[0xC0].End_Pts.Value, 90000u);
    EXPECT_EQ(run.Parser.Main_Streams[0xC0].Start_Pts.Value, 450000u);
}

// A stream parser that finds caption data widens the analysis window fourfold, once; below parse speed 1 to at most
// 16 MiB.
TEST(MpegPsPes, CaptionDataWidensTheWindow) {
    for (const auto& [speed, window] : {std::pair{1.0F, 4u * 5040000u}, std::pair{0.5F, 16u << 20}}) {
        SCOPED_TRACE(speed);
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Stub_Parser>> stubs;
        stubs.push_back(std::make_unique<Stub_Parser>(Stub_Parser::Accepts, "v", log));
        stubs.back()->Captions = true;
        Ps_Run run(speed);
        Run_With_Stubs(run, std::move(stubs), Pes_Packet(0xE0, "one", 90000) + Pes_Packet(0xE0, "two", 93600), 0xE0);
        EXPECT_EQ(run.Parser.Analysis_Window, window);
        EXPECT_TRUE(run.Parser.Caption_Data_Seen);
    }
}

// A high or interlaced frame rate that the spacing of the video time stamps contradicts gives way to it.
TEST(MpegPsPes, FrameRateCheckedAgainstTimeStamps) {
    struct Case {
        const char* Frame_Rate;
        bool Interlaced;
        std::size_t Packets;
        const char* Expected;
        const char* Original;
    } const cases[] = {
        {"59.940", true, 14, "29.970", "59.940"}, // interlaced: two fields a frame
        {"59.940", false, 14, "59.940", ""},      // agrees with the time stamps
        {"59.940", true, 11, "59.940", ""},       // too few time stamps
        {"25.000", true, 14, "25.000", ""},       // 30 or less is not checked
    };
    for (const Case& row : cases) {
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Stub_Parser>> stubs;
        stubs.push_back(std::make_unique<Stub_Parser>(Stub_Parser::Fills, "v", log));
        stubs.back()->With_Streams = true;
        stubs.back()->Frame_Rate = row.Frame_Rate;
        stubs.back()->Interlaced = row.Interlaced;
        std::string packets;
        std::uint64_t pts = 900000;
        for (std::size_t k = 0; k < row.Packets; ++k) {
            packets += Pes_Packet(0xE0, "v", pts);
            pts += k % 2 == 0 ? 1501 : 1502;
        }
        Ps_Run run;
        Run_With_Stubs(run, std::move(stubs), packets, 0xE0);
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), row.Expected) << row.Frame_Rate << " " << row.Packets;
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate_Original"), row.Original) << row.Frame_Rate;
    }
}

// The first file of a DVD title set, which the numbered files after it continue.
TEST(MpegPsPes, DvdTitleSetStart) {
    struct Case {
        const char16_t* Name;
        std::uint64_t Size;
        bool Expected;
    } const cases[] = {
        {u"VTS_01_1.VOB", 0x3FFFFFFF, true},  {u"VTS_01_1.VOB", 0x3F000000, true},
        {u"VTS_01_1.VOB", 0x40000000, false}, {u"VTS_01_1.VOB", 0x3EFFFFFF, false},
        {u"VTS_01_1.vob", 0x3FFFFFFF, false}, {u"1.VOB", 0x3FFFFFFF, true},
        {u"VTS_01_2.VOB", 0x3FFFFFFF, false},
    };
    for (const Case& row : cases)
        EXPECT_EQ(orbicle::Is_Dvd_Title_Set_Start(vosk::WideString(row.Name), row.Size), row.Expected)
            << vosk::WideString(row.Name).Encode_Utf8() << " " << row.Size;
}

// Time stamps and the pack fields in the trace: times as HH:MM:SS.mmm, the pack header field by field.
TEST(MpegPsPes, TraceShowsTimesAndPackFields) {
    const trelvox_test::Trace_On trace;
    Ps_Run run;
    run.Run(Padded(Program_Start() + Pes_Packet(0xE0, "video", 900000 + 45)));
    EXPECT_NE(run.Trace.find("00:00:10.001"), std::string::npos);
    EXPECT_NE(run.Trace.find("system_clock_reference_base32"), std::string::npos);
    const std::string mux_rate = trelvox_test::Line_With(run.Trace, "program_mux_rate");
    EXPECT_NE(mux_rate.find("- 10080000"), std::string::npos) << mux_rate;
    EXPECT_NE(mux_rate.find("bps"), std::string::npos) << mux_rate;
}

namespace {

// A private stream 1 packet whose PES header carries 16 bytes of private data.
std::string Pes_With_Private_Data(const std::string& private_data, const std::string& payload, std::uint64_t pts) {
    std::string pes = Pes_Packet(0xBD, payload, pts);
    pes[7] = '\x81'; // PTS and the PES extension
    pes[8] = static_cast<char>(pes[8] + 17);
    pes.insert(14, std::string("\x80", 1) + private_data);
    const std::size_t length = pes.size() - 6;
    pes[4] = static_cast<char>(length >> 8);
    pes[5] = static_cast<char>(length & 0xFF);
    return pes;
}

} // namespace

// "CCIS" private data goes to the caption parser of the current sub-stream; other private data is passed over.
TEST(MpegPsPes, CcisBlocksGoToTheSubStreamParser) {
    for (const bool ccis : {true, false}) {
        const std::string block = std::string(ccis ? "CCIS" : "XXXX") + "0123456789AB";
        const std::string start = Padded(Program_Start()) + Pes_Packet(0xBD, "\x20one", 90000);
        const std::string second = Pes_With_Private_Data(block, "\x20two", 93600);
        const std::string all = start + second;
        std::vector<std::string> log;
        Ps_Run run;
        run.Open(all);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(start.data()), start.size());
        auto stub = std::make_unique<Stub_Parser>(Stub_Parser::Accepts, "s", log);
        run.Parser.Start_Sub_Parser(stub.get());
        // The stub stands in for the sub-stream's own parser (an RLE subpicture parser for 0x20).
        run.Parser.Private1_Streams[0x20].Parsers.clear();
        run.Parser.Private1_Streams[0x20].Parsers.push_back(std::move(stub));
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(second.data()), second.size());
        ASSERT_EQ(log.size(), ccis ? 2u : 1u) << ccis;
        if (ccis) {
            EXPECT_EQ(log[0], "s:" + block);
            EXPECT_EQ(log[1], "s:two");
        } else {
            EXPECT_EQ(log[0], "s:two");
        }
    }
}

namespace {

struct Map_Entry {
    std::uint8_t Stream_Type;
    std::uint8_t Id;
    std::string Info; // ES_info bytes (the pseudo descriptor of 0xFD included)
};

// A program stream map packet; its CRC_32 is left as zeros.
std::string Program_Stream_Map(const std::vector<Map_Entry>& entries, const std::string& program_info = {}) {
    std::string body("\x80\xFF", 2);
    body += static_cast<char>(program_info.size() >> 8);
    body += static_cast<char>(program_info.size() & 0xFF);
    body += program_info;
    std::string map;
    for (const Map_Entry& entry : entries) {
        map += static_cast<char>(entry.Stream_Type);
        map += static_cast<char>(entry.Id);
        map += static_cast<char>(entry.Info.size() >> 8);
        map += static_cast<char>(entry.Info.size() & 0xFF);
        map += entry.Info;
    }
    body += static_cast<char>(map.size() >> 8);
    body += static_cast<char>(map.size() & 0xFF);
    body += map + std::string(4, '\0');
    std::string packet("\x00\x00\x01\xBC", 4);
    packet += static_cast<char>(body.size() >> 8);
    packet += static_cast<char>(body.size() & 0xFF);
    return packet + body;
}

} // namespace

// A program stream map gives each stream it lists the stream_type that names its format without a stream parser.
TEST(MpegPsPes, ProgramStreamMapNamesStreams) {
    const std::string fd_pseudo("\x49\x01\xF6", 3); // pseudo descriptor, stream_id_extension 0x76
    std::string bytes =
        Program_Start() +
        Program_Stream_Map({{0x1B, 0xE0, {}}, {0x0F, 0xC0, {}}, {0x02, 0xFF, {}}, {0x81, 0xFD, fd_pseudo}});
    for (int k = 0; k < 4; ++k)
        bytes += Pes_Packet(0xE0, "v", 900000 + 3600 * k) + Pes_Packet(0xC0, "a", 900000 + 3600 * k);
    Ps_Run run;
    run.Run(Padded(bytes));
    EXPECT_EQ(run.Parser.Main_Streams[0xE0].Stream_Type, 0x1B);
    EXPECT_EQ(run.Parser.Main_Streams[0xC0].Stream_Type, 0x0F);
    EXPECT_EQ(run.Parser.Main_Streams[0xFD].Stream_Type, 0x81);
    EXPECT_EQ(run.Parser.Main_Streams[0xFF].Stream_Type, 0); // never copied
    EXPECT_EQ(run.Parser.Mpeg_Version, 2);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "AVC");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "AAC");
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "224");

    // A second map changes the stream types it lists and leaves the others.
    Ps_Run again;
    again.Run(Padded(Program_Start() + Program_Stream_Map({{0x1B, 0xE0, {}}, {0x0F, 0xC0, {}}}) +
                     Program_Stream_Map({{0x02, 0xE0, {}}})));
    EXPECT_EQ(again.Parser.Main_Streams[0xE0].Stream_Type, 0x02);
    EXPECT_EQ(again.Parser.Main_Streams[0xC0].Stream_Type, 0x0F);
}

// The PES start flags reach the stream parser with each payload: a packet start, which a header without time
// stamps does not vouch for; after the payload the flag is no longer available.
TEST(MpegPsPes, PesStartFlagsReachTheStreamParser) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Stub_Parser>> stubs;
    stubs.push_back(std::make_unique<Stub_Parser>(Stub_Parser::Accepts, "a", log));
    Stub_Parser* stub = stubs.back().get();
    Ps_Run run;
    Run_With_Stubs(run, std::move(stubs), Pes_Packet(0xC0, "one", 90000) + Pes_Packet_Plain(0xC0, "two"));
    EXPECT_EQ(stub->Pes_Starts, (std::vector<int>{3, 2, 0})); // the last: the flush at the end
    EXPECT_FALSE(run.Parser.Pes_Start_Available);
}

// With "file_demux_unpacketize" on, a creator hands the demux of packets to the new parser: fully, levels only
// (MPEG-H 3D audio) or not at all (Dirac, RLE); with the option off nothing moves.
TEST(MpegPsPes, DemuxHandOver) {
    using K = orbicle::Stream_Parser_Kind;
    struct Row {
        K Kind;
        bool Option;
        std::uint8_t Own_Level, New_Level;
        bool Own_Unpacketize, New_Unpacketize;
    };
    const Row rows[] = {
        {K::Ac3, true, 4, 2, false, true},      {K::Mpegv, true, 4, 2, false, true},
        {K::Mpegh3da, true, 4, 2, true, false}, {K::Dirac, true, 2, 1, true, false},
        {K::Rle, true, 2, 1, true, false},      {K::Ac3, false, 2, 1, true, false},
    };
    for (const Row& row : rows) {
        Ps_Run run;
        run.Config.Set_File_Demux_Unpacketize(row.Option);
        run.Parser.Demux_Unpacketize = true; // as a parent may have set it
        std::vector<std::string> log;
        Stub_Parser stub(Stub_Parser::Accepts, "s", log);
        run.Parser.Hand_Over_Demux(stub, orbicle::Get_Demux_Handover(row.Kind));
        const auto k = &row - rows;
        EXPECT_EQ(run.Parser.Demux_Level_Mask, row.Own_Level) << k;
        EXPECT_EQ(stub.Demux_Level_Mask, row.New_Level) << k;
        EXPECT_EQ(run.Parser.Demux_Unpacketize, row.Own_Unpacketize) << k;
        EXPECT_EQ(stub.Demux_Unpacketize, row.New_Unpacketize) << k;
    }
}

// The MVC demux buffer: one block per DTS, storage sized to the first payload, all blocks together bounded.
TEST(MpegPsPes, MvcDemuxBufferBlocks) {
    orbicle::MpegPs_Demux_Buffer buffer;
    const std::string a = "abc", b = "defgh";
    const auto bytes = [](const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); };
    buffer.Append(100, bytes(a), a.size());
    ASSERT_EQ(buffer.Blocks.size(), 1u);
    EXPECT_EQ(buffer.Blocks[0].Data.capacity(), a.size());
    buffer.Append(100, bytes(b), b.size());
    buffer.Append(200, bytes(b), b.size());
    ASSERT_EQ(buffer.Blocks.size(), 2u);
    EXPECT_EQ(std::string(buffer.Blocks[0].Data.begin(), buffer.Blocks[0].Data.end()), "abcdefgh");
    EXPECT_EQ(buffer.Held, buffer.Blocks[0].Data.capacity() + buffer.Blocks[1].Data.capacity());

    // Past 32 MiB a payload is dropped, whether it opens a block or grows one.
    const std::vector<std::uint8_t> big(0x800000, 0x55);
    orbicle::MpegPs_Demux_Buffer full;
    for (std::uint64_t dts = 0; dts < 5; ++dts)
        full.Append(dts, big.data(), big.size());
    EXPECT_EQ(full.Blocks.size(), 4u);
    EXPECT_LE(full.Held, orbicle::MpegPs_Demux_Buffer::Held_Limit);
    full.Append(3, big.data(), 1);
    EXPECT_EQ(full.Blocks.back().Data.size(), big.size());
}

// An MVC sub-bitstream keeps its payloads in the shared buffer; its base view hands one block out per packet
// once its own DTS has passed the block's.
TEST(MpegPsPes, MvcDemuxBufferFollowsTheBaseView) {
    const auto shared = std::make_shared<orbicle::MpegPs_Demux_Buffer>();
    Ps_Run sub;
    sub.Parser.Transport_Stream_Type = 0x20;
    sub.Parser.Substream_Demux_Buffer = shared;
    sub.Run(Padded(Pes_Packet(0xE0, "s1", 3600, 3600) + Pes_Packet(0xE0, "s2", 3600, 3600) +
                   Pes_Packet(0xE0, "s3", 7200, 7200)));
    ASSERT_EQ(shared->Blocks.size(), 2u);
    EXPECT_EQ(std::string(shared->Blocks[0].Data.begin(), shared->Blocks[0].Data.end()), "s1s2");
    for (const auto& [packets, left] : {std::pair{1, 2u}, std::pair{2, 1u}, std::pair{3, 0u}}) {
        auto copy = std::make_shared<orbicle::MpegPs_Demux_Buffer>(*shared);
        Ps_Run base;
        base.Parser.Transport_Stream_Type = 0x1B;
        base.Parser.Substream_Demux_Buffer = copy;
        std::string pes;
        for (int k = 0; k < packets; ++k)
            pes += Pes_Packet(0xE0, "b", 3600 * (k + 1), 3600 * (k + 1));
        base.Run(Padded(pes));
        EXPECT_EQ(copy->Blocks.size(), left) << packets;
    }
}

// The trace names the fields of the PES header flags, of the optional fields and of the system header entries.
TEST(MpegPsPes, TraceNamesHeaderFields) {
    const trelvox_test::Trace_On trace;
    // ESCR, ES rate, trick mode, copy info, CRC and an extension with P-STD buffer and stream_id_extension.
    std::string optional("\x04\x00\x04\x00\x04\x01", 6);
    optional += std::string("\x80\x00\x01", 3);
    optional += std::string("\x00\x81", 2);
    optional += std::string("\x12\x34", 2);
    optional += std::string("\x11\x40\x00\x81\x76", 5);
    std::string pes = Pes_Packet(0xE0, "video", 900000);
    pes[7] = static_cast<char>(0x80 | 0x3F);
    pes[8] = static_cast<char>(5 + optional.size());
    pes.insert(14, optional);
    const std::size_t length = pes.size() - 6;
    pes[4] = static_cast<char>(length >> 8);
    pes[5] = static_cast<char>(length & 0xFF);
    Ps_Run run;
    run.Run(Padded(Program_Start() + pes));
    for (const char* name : {"PES_scrambling_control", "PTS_DTS_flags", "PTS_32", "PTS_14", "ESCR_base29", "ES_rate",
                             "trick_mode_control", "additional_copy_info", "previous_PES_packet_CRC",
                             "P-STD_buffer_size", "stream_id_extension", "STD_buffer_size_bound"})
        EXPECT_NE(run.Trace.find(name), std::string::npos) << name;
    EXPECT_NE(trelvox_test::Line_With(run.Trace, "trick_mode_control").find("Fast forward"), std::string::npos);
    EXPECT_NE(run.Trace.find("MPEG Video"), std::string::npos);
    EXPECT_EQ(run.Parser.Stream_Id_Extension, 0x76);
    EXPECT_EQ(run.Parser.Main_Streams[0xE0].End_Pts.Value, 900000u);
}

namespace {

// The demux events of one run: the stream-id path, the continuation flag and the data of each.
struct Demux_Event_Log {
    struct Event {
        std::vector<std::uint64_t> Path;
        std::uint8_t Width = 0; // of the deepest level
        std::uint8_t Content_Type = 0;
        std::string Data;
    };
    std::vector<Event> Events;

    static void Receive(const unsigned char* bytes, std::uint64_t size, std::uint64_t handle) {
        if (size != sizeof(orbicle::Demux_Event_Record)) return;
        orbicle::Demux_Event_Record r;
        std::memcpy(&r, bytes, sizeof r);
        if ((r.Header.Code & 0xFFFFFF) != (orbicle::Event_Code_Demux & 0xFFFFFF)) return;
        Event event;
        for (std::uint64_t k = 0; k < r.Header.Stream_Id_Depth && k < orbicle::Event_Stream_Id_Levels; ++k)
            event.Path.push_back(r.Header.Stream_Ids[k]);
        if (r.Header.Stream_Id_Depth != 0) event.Width = r.Header.Stream_Id_Widths[r.Header.Stream_Id_Depth - 1];
        event.Content_Type = r.Content_Type;
        event.Data.assign(reinterpret_cast<const char*>(r.Data), static_cast<std::size_t>(r.Data_Size));
        reinterpret_cast<Demux_Event_Log*>(handle)->Events.push_back(event);
    }
};

// A PES packet of stream_id 0xFD with the extension id in its header extension, without time stamps.
std::string Extension_Packet(std::uint8_t id, const std::string& payload) {
    std::string pes("\x00\x00\x01\xFD", 4);
    const std::string header = std::string("\x80\x01\x03\x01\x81", 5) + static_cast<char>(id);
    const std::size_t length = header.size() + payload.size();
    pes += static_cast<char>(length >> 8);
    pes += static_cast<char>(length & 0xFF);
    return pes + header + payload;
}

} // namespace

// Private stream 1 sub-streams and extension streams reach the demux output one level deeper than their packet,
// their sub-stream header left out; an extension 0x72 packet whose core stream 0x71 has a parser goes to that
// parser and out as a continuation of the core stream.
TEST(MpegPsPes, DemuxEventsOfSubStreamsAndExtensions) {
    Demux_Event_Log log;
    std::vector<std::string> fed;
    Ps_Run run;
    trelvox_test::Register_Event_Callback(run.Config, &Demux_Event_Log::Receive, &log);
    run.Parser.Demux_Option = 2;
    auto stub = std::make_unique<Stub_Parser>(Stub_Parser::Accepts, "core", fed);
    const std::string start = Padded(Program_Start());
    const std::string packets = Pes_Packet(0xBD, std::string("\x80\x02\x00\x01\x0B\x77", 6) + "ac3", 90000) +
                                Extension_Packet(0x71, "core") + Extension_Packet(0x72, "more") +
                                Extension_Packet(0x55, "other");
    run.Open(start + packets);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(start.data()), start.size());
    run.Parser.Start_Sub_Parser(stub.get());
    run.Parser.Extension_Streams[0x71].Parsers.push_back(std::move(stub));
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(packets.data()), packets.size());

    struct Expected {
        std::vector<std::uint64_t> Path;
        std::uint8_t Content_Type;
        const char* Data;
    };
    const Expected expected[] = {
        {{0xBD, 0x80},
         0,
         "\x0B\x77"
         "ac3"},
        {{0xFD, 0x71}, 0, "core"},
        {{0xFD, 0x71}, 1, "more"},
        {{0xFD, 0x55}, 0, "other"},
    };
    ASSERT_EQ(log.Events.size(), std::size(expected));
    for (std::size_t k = 0; k < log.Events.size(); ++k) {
        EXPECT_EQ(log.Events[k].Path, expected[k].Path) << k;
        EXPECT_EQ(log.Events[k].Width, 2u) << k;
        EXPECT_EQ(log.Events[k].Content_Type, expected[k].Content_Type) << k;
        EXPECT_EQ(log.Events[k].Data, expected[k].Data) << k;
    }
    EXPECT_EQ(fed, (std::vector<std::string>{"core:core", "core:more"}));
    EXPECT_EQ(run.Parser.Extension_Streams[0x72].Packet_Count, 1u);
}

// Delivered packet by packet, the stream whose feed sent a demux event is remembered, and its parser is fed again
// at the start of the next buffer; the point is cleared once that feed sends nothing more.
TEST(MpegPsPes, DemuxResumePoint) {
    std::vector<std::string> fed;
    Ps_Run run;
    Demux_Event_Log log;
    trelvox_test::Register_Event_Callback(run.Config, &Demux_Event_Log::Receive, &log);
    run.Config.Set_File_NextPacket(true);
    run.Parser.Demux_Option = 2;
    auto stub = std::make_unique<Stub_Parser>(Stub_Parser::Accepts, "a", fed);
    const std::string start = Padded(Program_Start());
    const std::string packet = Pes_Packet(0xC0, "abc", 90000);
    const std::string tail = Padded("");
    run.Open(start + packet + tail);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(start.data()), start.size());
    run.Parser.Start_Sub_Parser(stub.get());
    run.Parser.Main_Streams[0xC0].Parsers.push_back(std::move(stub));
    run.Config.Packet_Ready = false; // the next packet is asked for
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size());
    EXPECT_EQ(log.Events.size(), 1u);
    EXPECT_EQ(run.Parser.Demux_Resume_Table, 0u);
    EXPECT_EQ(run.Parser.Demux_Resume_Id, 0xC0u);
    run.Config.Demux_Event_Sent = false;
    run.Config.Packet_Ready = false;
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size());
    EXPECT_EQ(run.Parser.Demux_Resume_Table, 255u);
    EXPECT_EQ(fed, (std::vector<std::string>{"a:abc", "a:"})); // the packet, then the empty block that resumes
}

} // namespace mpegps_pes_test
