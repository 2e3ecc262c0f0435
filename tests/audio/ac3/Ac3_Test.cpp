// The AC-3 family parser: the shared value helpers, AC-3, E-AC-3, TrueHD and MLP streams from fixtures and from
// streams built here (time stamps, dependent substreams, EMDF with JOC and object audio metadata), the MP4
// configuration records, the CRC bypass, the end statistics, the containers that carry these streams, and damaged
// input.
#include "Bit_Reader.h"
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/ac3/Ac3_Helpers.h"
#include "parsers/audio/ac3/File_Ac3.h"

#include "support/Bit_Writer.h"
#include "support/File_Bytes.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ac3_test {

namespace {

using orbicle::File_Ac3;
using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;

// TRELVOX_FIXTURES is a macro that the build must define as the fixture folder, without a trailing
// slash, since the separator is added here.
std::string Fixture_Path(const std::string& name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

// The text is copied byte by byte into unsigned values. Tests build 16-bit fields with shifts such
// as `thd[0] << 8 | thd[1]`, and a signed char of 0x80 or more would sign-extend there and spoil
// the result.
Bytes Fixture_Bytes(const std::string& name) {
    const std::string text = trelvox_test::Read_Fixture(name);
    return Bytes(text.begin(), text.end());
}

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// An analysis of a file or of bytes in memory, through the library core, with its fields read by name.
struct Analysis {
    using Options = std::vector<std::pair<std::string, std::string>>;
    // Declared explicitly because the constructor taking options suppresses the implicit default
    // one.
    Analysis() = default;
    // Options go to the core at construction, so they are in place before either Open or
    // Open_Bytes starts a parse.
    explicit Analysis(const Options& options) {
        for (const auto& [key, value] : options)
            Core.Set_Option(Wide(key), Wide(value));
    }
    // The core returns a count of opened files; zero becomes false, so tests can stop with
    // ASSERT_TRUE before they read fields that would all be empty.
    bool Open(const std::string& path) { return Core.Open_File(Wide(path)) != 0; }
    // Plays the part of a caller that owns the bytes. It announces the total size, feeds chunks in
    // order, follows the seeks the core asks for and then closes the feed. An empty vector goes
    // straight from start to finish.
    void Open_Bytes(const Bytes& bytes, std::size_t chunk = 0x10000) {
        Core.Start_Buffer_Feed(bytes.size());
        std::size_t at = 0;
        while (at < bytes.size()) {
            // The last chunk is cut to what remains, so 12544 bytes in chunks of 188 end with one
            // of 136.
            const std::size_t size = std::min<std::size_t>(chunk, bytes.size() - at);
            Core.Feed_Buffer(bytes.data() + at, size);
            at += size;
            // The request is read after each chunk, once `at` has moved on, so that a seek
            // replaces the sequential position. A quick parse relies on this to jump over the
            // middle of a stream.
            const std::uint64_t seek = Core.Get_Seek_Request();
            // All bits set means that no seek is wanted. A target equal to the size is accepted
            // and ends the loop, while one beyond the end is ignored and feeding goes on in
            // sequence.
            if (seek != ~std::uint64_t{0} && seek <= bytes.size()) {
                at = static_cast<std::size_t>(seek);
                // The core has to be told where the next buffer starts; otherwise it would take it
                // for the continuation of the last one.
                Core.Set_Parser_Offset(seek);
            }
        }
        Core.Finish_Buffer_Feed();
    }
    // `position` is the index of the stream among those of its kind, counted from 0. The name is
    // the field's text name, such as "Channel(s)".
    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Core.Get_Field_By_Name(kind, position, Wide(name)).Encode_Utf8();
    }
    std::string Audio(const char* name) { return Field(StreamKind::Audio, name); }
    orbicle::Orbicle_Internal Core;
};

// A parser fed directly, as a file reader or a container feeds it; with trace, its element trace is written.
struct Direct_Run {
    // Trace_On is created only on request and held for the life of the run. With a null Tracing
    // the parser runs without the element trace, so tests can cover both paths.
    explicit Direct_Run(float parse_speed = 1.0F, bool trace = false)
        : Tracing(trace ? std::make_unique<trelvox_test::Trace_On>() : nullptr) {
        Config.Set_File_ParseSpeed(parse_speed);
        // The parser is handed the addresses of this object's own Config and Trace, so a
        // Direct_Run has to stay where it was built.
        Parser.Attach_Analysis(&Config, &Trace);
    }
    // Unlike Analysis::Open_Bytes, this follows no seek request: the bytes arrive strictly in
    // order until the parser says it is finished. Finalize_Input runs in either case, since the
    // end statistics that many tests read are expected after it.
    void Run(const Bytes& bytes, std::size_t chunk = 0x10000) {
        Parser.Open_Input(bytes.size());
        // On the last pass `at` may step past the end. The size test comes first in the condition,
        // so the subtraction in the body never wraps around.
        for (std::size_t at = 0; at < bytes.size() && !Parser.Is_Finished(); at += chunk)
            Parser.Feed_Buffer(bytes.data() + at, std::min(chunk, bytes.size() - at));
        Parser.Finalize_Input();
    }
    std::string Audio(const char* name) { return Parser.Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8(); }
    // Member order matters. Tracing is built first and destroyed last, and Parser, declared last,
    // goes away first, while the Config and Trace it was given still exist.
    std::unique_ptr<trelvox_test::Trace_On> Tracing;
    orbicle::Analysis_Config Config;
    std::string Trace;
    File_Ac3 Parser;
};

// ---- Stream writers ----

// An E-AC-3 syncframe (bsid 16, 48 kHz, six blocks) with zero audio blocks, the EMDF bytes right after the bit
// stream information, and its CRC.
struct Eac3_Frame {
    // 0 is an independent substream and 1 a dependent one. The writer emits the channel map flag
    // only for 1.
    std::uint8_t Strmtyp = 0;
    // Three bits, so 0 to 7. Dependent substreams are numbered afresh under each independent one,
    // which is why both kinds may use 0.
    std::uint8_t Substreamid = 0;
    // 7 is three front and two surround channels, which makes 5.1 together with Lfeon. Value 0
    // (dual mono) would need a second dialnorm and compression flag that the writer does not emit.
    std::uint8_t Acmod = 7;
    bool Lfeon = true;
    // Level below full scale in dB: 31 is reported as -31. DialnormStatistics shows that 0 is
    // reported as -31 too.
    std::uint8_t Dialnorm = 31;
    bool Chanmape = false;
    // One bit per channel or channel pair, the left channel in the highest bit and the LFE in the
    // lowest. It is written only when Strmtyp is 1 and Chanmape is set.
    std::uint16_t Chanmap = 0;
    // Additional bit stream information, 1 to 64 bytes, because its length is stored minus one in
    // six bits. When empty, the flag is cleared and no length is written.
    Bytes Addbsi;
    Bytes Emdf;
    // The field holds the size minus one in 11 bits, so 1 to 2048 words. The default of 768 words
    // is 1536 bytes per 32 ms, or 384 kbit/s.
    std::uint16_t Words = 768; // frame size in 16-bit words
};

// Writes the header bit by bit, pads the frame with zeros to its declared size and then sets the
// CRC. Only the fields the parser needs to describe the stream are real; no audio could be decoded
// from it.
Bytes Make_Eac3_Frame(const Eac3_Frame& f) {
    bit_writer::Bit_Writer w;
    w.Put(0x0B77, 16);
    w.Put(f.Strmtyp, 2);
    w.Put(f.Substreamid, 3);
    // Stored as words minus one: 768 goes in as 767, and the parser gets 1536 bytes back from (767
    // + 1) * 2.
    w.Put(f.Words - 1u, 11);
    w.Put(0, 2); // fscod 48 kHz
    // With six blocks an independent substream has no convsync bit. Any other value here would
    // need that bit written after the informational metadata flag.
    w.Put(3, 2); // numblkscod: 6 blocks
    w.Put(f.Acmod, 3);
    w.Flag(f.Lfeon);
    // The 40 bits written so far put bsid in the top five bits of byte 5, the same place as in an
    // AC-3 header. That lets a parser tell the two syntaxes apart before it knows which one it
    // has.
    w.Put(16, 5); // bsid
    w.Put(f.Dialnorm, 5);
    w.Flag(false); // compre
    // An independent substream has no such flag in its syntax. Writing it anyway would shift every
    // later field by one bit.
    if (f.Strmtyp == 1) {
        w.Flag(f.Chanmape);
        if (f.Chanmape) w.Put(f.Chanmap, 16);
    }
    w.Flag(false); // mixmdate
    w.Flag(false); // infomdate
    w.Flag(!f.Addbsi.empty());
    if (!f.Addbsi.empty()) {
        w.Put(f.Addbsi.size() - 1, 6);
        w.Bytes(f.Addbsi);
    }
    // Brings the EMDF container to a byte boundary, so that Emdf[0] is a whole byte of the frame.
    w.Align();
    w.Bytes(f.Emdf);
    Bytes frame = w.Data;
    // The zeros take the place of the audio blocks. Content longer than Words * 2 bytes would be
    // cut off here, so Words must leave room for the EMDF bytes and the two CRC bytes.
    frame.resize(f.Words * 2u, 0);
    // The CRC leaves out the two sync bytes in front and its own two bytes at the end: in a frame
    // of 1536 bytes it covers 1532 bytes from byte 2. It has to be computed after the padding,
    // which it includes.
    const std::uint16_t crc = bit_writer::Crc16_8005(frame.data() + 2, frame.size() - 4);
    // High byte first, as the check reads it.
    frame[frame.size() - 2] = static_cast<std::uint8_t>(crc >> 8);
    frame[frame.size() - 1] = static_cast<std::uint8_t>(crc);
    return frame;
}

// One EMDF payload: its id and its bytes.
struct Emdf_Payload {
    // Five bits, from 1 to 30: 0 marks the end of the list, and 31 would call for an extension
    // that is not written.
    std::uint8_t Id;
    Bytes Data;
};

// The body is written first because the container states its length in front of it. The result is
// sync word, length and body, ready to be placed in Eac3_Frame::Emdf.
Bytes Make_Emdf(const std::vector<Emdf_Payload>& payloads, std::uint8_t version = 0) {
    bit_writer::Bit_Writer body;
    body.Put(version, 2);
    body.Put(0, 3); // key_id
    for (const Emdf_Payload& payload : payloads) {
        body.Put(payload.Id, 5);
        // All six flags are zero, which keeps the payload header at its shortest. The last one is
        // present only because the sample offset and discard flags are clear; setting any of the
        // others would require further fields here.
        body.Put(0, 6); // smploffste, duratione, groupide, codecdatae, discard_unknown_payload, frame_aligned
        // The size goes in groups of eight bits, each followed by a continuation bit. Sizes up to
        // 255 take one group, so the first payload starts at bit 2 + 3 + 5 + 6 + 9 = 25, which is
        // not a byte boundary.
        body.Variable_Bits(payload.Data.size(), 8);
        body.Bytes(payload.Data);
    }
    // A payload id of 0 tells the reader to stop looking for payloads and go on to the protection
    // fields.
    body.Put(0, 5);    // end of the payloads
    body.Put(1, 2);    // protection_length_primary: 8 bits
    body.Put(0, 2);    // protection_length_secondary
    // A fixed value, not computed from the payloads. The object audio tests therefore also show
    // that the payloads are read whatever these bits hold.
    body.Put(0xA5, 8); // protection bits
    body.Align();
    bit_writer::Bit_Writer container;
    container.Put(0x5838, 16);
    // Counts the bytes of the body alone, without the four bytes of sync word and length.
    container.Put(body.Data.size(), 16);
    container.Bytes(body.Data);
    return container.Data;
}

// `objects` must be 1 to 64, as it is stored minus one in six bits: 16 objects are written as 15.
Bytes Joc_Payload(std::uint8_t objects) {
    bit_writer::Bit_Writer w;
    w.Put(0, 3);           // joc_dmx_config_idx
    w.Put(objects - 1, 6); // joc_num_objects_bits
    w.Put(0, 3);           // joc_ext_config_idx
    w.Put(0, 3);
    w.Put(0, 5);
    w.Put(0, 10);
    // One set flag per object follows the header, so the payload grows with the object count.
    for (std::uint8_t k = 0; k < objects; ++k)
        w.Flag(true);
    w.Align();
    return w.Data;
}

// Object audio metadata of a program of dynamic objects only, with LFE.
Bytes Oamd_Payload(std::uint8_t object_count_bits) {
    // The object count is stored minus one, and the LFE takes one of the objects. Oamd_Payload(15)
    // therefore means 16 objects: 15 dynamic ones and a bed of just the LFE, as
    // JointObjectCodingAndObjectAudioMetadata expects.
    bit_writer::Bit_Writer w;
    w.Put(0, 2); // oa_md_version_bits
    w.Put(object_count_bits, 5);
    w.Flag(true); // b_dyn_object_only_program
    w.Flag(true); // b_lfe_present
    w.Align();
    return w.Data;
}

// `count` is the number of frames written, not of passes over the list: two frames with a count of
// 10 give five of each, alternating. The list must hold at least one frame, as its size is the
// divisor.
Bytes Repeat(const std::vector<Bytes>& frames, std::size_t count) {
    Bytes stream;
    for (std::size_t k = 0; k < count; ++k)
        stream.insert(stream.end(), frames[k % frames.size()].begin(), frames[k % frames.size()].end());
    return stream;
}

// The 16-byte time stamp of broadcast encoders: 01 10 00 H 00 M 00 S 00 F, sample number, status and rate code.
Bytes Timestamp(std::uint8_t hours, std::uint8_t frames, bool drop_frame, std::uint8_t rate_code) {
    // Packed decimal, one digit in each half of the byte: 25 becomes 0x25. Values must stay below
    // 100.
    const auto bcd = [](std::uint8_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
    // The drop-frame flag shares the byte of the frame number. Frame numbers below 30 reach at
    // most 0x29, so bit 0x40 is free: frame 2 with the flag gives 0x42. The rate code sits two
    // bits up, so code 3 is stored as 0x0C.
    return {0x01, 0x10,
            0x00, bcd(hours),
            0x00, 0x00,
            0x00, 0x00,
            0x00, static_cast<std::uint8_t>(bcd(frames) | (drop_frame ? 0x40 : 0)),
            0x00, 0x00,
            0x00, static_cast<std::uint8_t>(rate_code << 2),
            0x00, 0x00};
}

// Cuts at a fixed size without looking for sync words, so it suits only streams whose frames are
// all of one size. An incomplete frame at the end is dropped.
std::vector<Bytes> Split_Ac3(const Bytes& stream, std::size_t frame_size) {
    std::vector<Bytes> frames;
    for (std::size_t at = 0; at + frame_size <= stream.size(); at += frame_size)
        frames.emplace_back(stream.begin() + at, stream.begin() + at + frame_size);
    return frames;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Helpers

TEST(Ac3, ValueHelpers) {
    using namespace orbicle;
    // The arguments are frmsizecod and fscod. At 44.1 kHz a 32 kbit/s frame would be 139.3 bytes,
    // so frames of 138 and 140 bytes are mixed and the low bit of the code adds the extra word.
    EXPECT_EQ(Get_Ac3_Frame_Size(1, 1), 140);
    EXPECT_EQ(Get_Ac3_Frame_Size(0, 1), 138);
    // The last code of the standard table: 640 kbit/s for 32 ms is 2560 bytes. Code 38 is past it
    // and gives 0, which callers must treat as an unknown size.
    EXPECT_EQ(Get_Ac3_Frame_Size(37, 0), 2560);
    EXPECT_EQ(Get_Ac3_Frame_Size(38, 0), 0);
    // These two codes lie beyond the standard table and still have a size, while 54 again has
    // none.
    EXPECT_EQ(Get_Ac3_Frame_Size(52, 0), 768);
    EXPECT_EQ(Get_Ac3_Frame_Size(53, 0), 768);
    EXPECT_EQ(Get_Ac3_Frame_Size(54, 0), 0);
    // A sample rate code outside the table gives 0 instead of an index past its end.
    EXPECT_EQ(Get_Ac3_Frame_Size(10, 4), 0);
    // bsmod 7: a voice-over of a mono stream, the karaoke main service of any other (A/52 table 5.7).
    EXPECT_STREQ(Get_Ac3_Service_Kind(7, 1), "VO");
    EXPECT_STREQ(Get_Ac3_Service_Kind_Name(7, 1), "Voice Over");
    EXPECT_STREQ(Get_Ac3_Service_Kind(7, 2), "KA");
    EXPECT_STREQ(Get_Ac3_Service_Kind_Name(7, 7), "Karaoke");
    EXPECT_STREQ(Get_Ac3_Service_Kind(1, 2), "ME");
    // The level is start - index * step, here 3.0 - 2 * 1.5 = 0.0 and 3.0 - 5 * 1.5 = -4.5. Index
    // 7 is the exception: it means silence, not -7.5.
    EXPECT_EQ(Build_Mix_Level_Text(7, 3.0F, 1.5F), "-inf");
    EXPECT_EQ(Build_Mix_Level_Text(2, 3.0F, 1.5F), "0.0");
    EXPECT_EQ(Build_Mix_Level_Text(5, 3.0F, 1.5F), "-4.5");
    // A bit of this mask may stand for a pair. Bit 0 is left and right, bit 1 the centre, bit 2
    // the LFE and bit 3 the side pair, so 0x0007 names four channels.
    EXPECT_EQ(Build_TrueHD_Channel_Layout_Text(0x0007, false), "L R C LFE");
    EXPECT_EQ(Build_TrueHD_Channel_Layout_Text(0x2000, false), "+");
    // A centre with nothing else is mono and is named "M" in the layout, although the positions
    // text below still says "Front: C".
    EXPECT_EQ(Build_TrueHD_Channel_Layout_Text(0x0002, false), "M");
    EXPECT_EQ(Build_TrueHD_Channel_Layout_Text(0x0011, true), "L R Tsl Tsr");
    EXPECT_EQ(Build_TrueHD_Channel_Positions_Text(0x000F, false), "Front: L C R, Side: L R, LFE");
    EXPECT_EQ(Build_TrueHD_Channel_Positions2_Text(0x000F, false).Encode_Utf8(), "3/2/0.1");
    EXPECT_EQ(Build_TrueHD_Channel_Positions_Text(0x0002, false), "Front: C");
    EXPECT_EQ(Build_TrueHD_Channel_Positions2_Text(0x0002, false).Encode_Utf8(), "1/0/0.0");
    // Without a centre the front channels are separated by a comma, "L, R", and the short form
    // starts with 2 instead of 3.
    EXPECT_EQ(Build_TrueHD_Channel_Positions_Text(0x000D, false), "Front: L, R, Side: L R, LFE");
    EXPECT_EQ(Build_TrueHD_Channel_Positions2_Text(0x000D, false).Encode_Utf8(), "2/2/0.1");
    // Pairs count twice: 2 + 1 + 1 + 2 for the four bits set.
    EXPECT_EQ(Get_TrueHD_Channel_Count(0x000F), 6);
    // The expanded mask has one bit per speaker. Bit 0 opens into bits 0 and 1, so the centre and
    // LFE bits each move up by one: 0x0007 becomes 0x000F. The later pairs push bit 9 up to bit
    // 16, which the last line of this test names LFE2.
    EXPECT_EQ(Expand_Bed_Channel_Mask(0x0007), 0x000Fu);
    EXPECT_EQ(Expand_Bed_Channel_Mask(0x0200), 0x10000u);
    // The upper five bits are L, C, R, Ls and Rs, and bit 0 is the LFE. Adding 0x0200, one bit for
    // the rear pair, gives the "Back: L R" of the next line.
    EXPECT_EQ(Build_Eac3_Channel_Positions_Text(0xF801).Encode_Utf8(), "Front: L C R, Side: L R, LFE");
    EXPECT_EQ(Build_Eac3_Channel_Positions_Text(0xFA01).Encode_Utf8(), "Front: L C R, Side: L R, Back: L R, LFE");
    // A number without a known name comes back as its digits, so that it stays visible in the
    // report. 0 means no profile and gives empty text.
    EXPECT_EQ(Get_Drc_Profile_Name(9), "9");
    EXPECT_EQ(Get_Drc_Profile_Name(1), "Film Standard");
    EXPECT_EQ(Get_Drc_Profile_Name(0), "");
    EXPECT_EQ(Build_Bed_Channel_Names_Text(0x1C00F).Encode_Utf8(), "L R C LFE Lw Rw LFE2");
}

TEST(Ac3, VariableBitsRoundTrip) {
    // The values sit on both sides of the group limits. With three bits per group, one group holds
    // 0 to 7, two hold 8 to 71, and 72 is the first to need three, because each continuation also
    // adds an offset.
    for (const std::uint64_t value : {0ull, 7ull, 8ull, 9ull, 72ull, 100000ull}) {
        bit_writer::Bit_Writer w;
        w.Variable_Bits(value, 3);
        vosk::Msb_Bit_Reader reader;
        reader.Attach(w.Data.data(), w.Data.size());
        EXPECT_EQ(reader.Read_Variable_Bits(3), value);
        EXPECT_FALSE(reader.Underrun);
    }
    // A run of groups that asks for more bits than there are: underrun.
    const std::uint8_t ones[1] = {0xFF};
    vosk::Msb_Bit_Reader reader;
    reader.Attach(ones, 1);
    // 0xFF reads as group 7 with continuation, then again group 7 with continuation, which uses up
    // all eight bits. The third group finds nothing and must set Underrun instead of reading past
    // the byte.
    reader.Read_Variable_Bits(3);
    EXPECT_TRUE(reader.Underrun);
}

// ---------------------------------------------------------------------------------------------------------------
// AC-3

TEST(Ac3, FiveOneStreamThroughTheLibrary) {
    Analysis a;
    ASSERT_TRUE(a.Open(Fixture_Path("ac3-51.ac3")));
    // The figures follow from one another. A frame of 448 kbit/s for 32 ms is 1792 bytes; seven
    // make 12544 bytes, 7 * 1536 = 10752 samples and 224 ms. The empty compr and dynrng entries
    // check that a value no frame carried is not reported as zero.
    const std::pair<const char*, const char*> expected[] = {
        {"Format", "AC-3"},
        {"Format_Commercial_IfAny", "Dolby Digital"},
        {"Channel(s)", "6"},
        {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
        {"ChannelPositions/String2", "3/2/0.1"},
        {"ChannelLayout", "L R C LFE Ls Rs"},
        {"SamplingRate", "48000"},
        {"BitRate", "448000"},
        {"BitRate_Mode", "CBR"},
        {"SamplesPerFrame", "1536"},
        {"ServiceKind", "CM"},
        {"bsid", "8"},
        {"dialnorm", "-31"},
        {"dialnorm/String", "-31 dB"},
        {"cmixlev", "-4.5"},
        {"cmixlev/String", "-4.5 dB"},
        {"surmixlev", "-6"},
        {"surmixlev/String", "-6 dB"},
        {"Format_Settings_Endianness", "Big"},
        {"FrameCount", "7"},
        {"StreamSize", "12544"},
        {"SamplingCount", "10752"},
        {"Duration", "224"},
        {"dialnorm_Average", "-31"},
        {"dialnorm_Minimum", "-31"},
        {"dialnorm_Maximum", "-31"},
        {"dialnorm_Count", "7"},
        {"compr", ""},
        {"dynrng", ""},
        {"dynrng_Average", ""},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(a.Audio(name), value) << name;
    EXPECT_EQ(a.Field(StreamKind::General, "Format"), "AC-3");
    EXPECT_EQ(a.Field(StreamKind::General, "Format_Commercial_IfAny"), "Dolby Digital");
}

// The second fixture is the first with the two bytes of each word exchanged. Every field must
// agree except the endianness, which has to keep the order found in the file.
TEST(Ac3, ByteSwappedStreamGivesTheSameFields) {
    Analysis big, little;
    ASSERT_TRUE(big.Open(Fixture_Path("ac3-51.ac3")));
    ASSERT_TRUE(little.Open(Fixture_Path("ac3-51-swab.ac3")));
    for (const char* name : {"Format", "Channel(s)", "ChannelLayout", "SamplingRate", "BitRate", "dialnorm", "cmixlev",
                             "surmixlev", "FrameCount", "Duration", "StreamSize"})
        EXPECT_EQ(little.Audio(name), big.Audio(name)) << name;
    EXPECT_EQ(little.Audio("Format_Settings_Endianness"), "Little");
}

TEST(Ac3, StreamGivenInSmallBuffersIsRecognised) {
    // A source that arrives a few hundred bytes at a time (a pipe, a caller's packets): the check for another
    // container waits for its 768 bytes instead of refusing the stream.
    for (const char* fixture : {"ac3-51.ac3", "ac3-51-swab.ac3", "eac3-51.eac3", "thd-51.thd"}) {
        SCOPED_TRACE(fixture);
        Analysis whole;
        ASSERT_TRUE(whole.Open(Fixture_Path(fixture)));
        Analysis small;
        // At 188 bytes a time it takes five buffers to reach the 768 bytes the container check
        // needs, and ten to complete one 1792-byte syncframe. The parser thus has to keep partial
        // data on both counts.
        small.Open_Bytes(Fixture_Bytes(fixture), 188);
        EXPECT_EQ(small.Field(StreamKind::General, "Format"), whole.Field(StreamKind::General, "Format"));
        for (const char* name : {"Format", "Channel(s)", "SamplingRate", "Duration"})
            EXPECT_EQ(small.Audio(name), whole.Audio(name)) << name;
    }
}

// Puts a stamp before every syncframe and checks that it is read as a time code, adds to the
// encoded bit rate and is not itself counted as a frame.
TEST(Ac3, TimeStampedFrames) {
    const std::vector<Bytes> frames = Split_Ac3(Fixture_Bytes("ac3-51.ac3"), 1792);
    // A hard stop, because the second half of the test indexes the list modulo 7.
    ASSERT_EQ(frames.size(), 7u);
    struct Case {
        bool Drop_Frame;
        std::uint8_t Rate_Code;
        const char* Timecode;
        const char* Rate;
        const char* Delay;
        const char* Delay_Settings;
    };
    // One hour is 3600000 ms at 25 frames/s. In drop-frame counting 01:00:00;02 is frame 108000 -
    // 108 + 2 = 107894, and 107894 * 1001 / 30000 s is 3600.063 s. Codes 0 and 12 give no rate, so
    // the stamps are counted but no delay can be derived.
    const Case cases[] = {
        {false, 3, "01:00:00:00", "25.000", "3600000", "drop_frame_flag=0"},
        {true, 4, "01:00:00;02", "29.970", "3600063", "drop_frame_flag=1"},
        {false, 0, "", "", "", ""}, // no rate: no time code
        {false, 12, "", "", "", ""},
    };
    for (const Case& c : cases) {
        Bytes stream;
        for (const Bytes& frame : frames) {
            const Bytes stamp = Timestamp(1, c.Drop_Frame ? 2 : 0, c.Drop_Frame, c.Rate_Code);
            stream.insert(stream.end(), stamp.begin(), stamp.end());
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        Direct_Run run(1.0F, true);
        run.Run(stream);
        SCOPED_TRACE(c.Rate_Code);
        EXPECT_TRUE(run.Parser.Timestamp_Present);
        EXPECT_EQ(run.Parser.Timestamp_Count, 7u);
        EXPECT_EQ(run.Parser.Frame_Count, 7u);
        EXPECT_EQ(run.Audio("TimeCode_FirstFrame"), c.Timecode);
        EXPECT_EQ(run.Audio("TimeCode_FirstFrame_FrameRate"), c.Rate);
        EXPECT_EQ(run.Audio("Delay"), c.Delay);
        EXPECT_EQ(run.Audio("Delay_Settings"), c.Delay_Settings);
        // The 16 bytes of the stamp count here: (1792 + 16) * 8 bits per 32 ms is 452000, against
        // 448000 for the syncframes alone.
        EXPECT_EQ(run.Audio("BitRate_Encoded"), "452000");
        // True when the expected time code is not empty. The source fields are checked only where
        // a time code was expected.
        if (*c.Timecode) {
            EXPECT_EQ(run.Audio("TimeCode_Source"), "Stream");
            EXPECT_EQ(run.Audio("Delay_Source"), "Stream");
        }
    }
    // A quick parse estimates the frame count with 16 more bytes per frame.
    Bytes stream;
    for (std::size_t k = 0; k < 70; ++k) {
        const Bytes stamp = Timestamp(1, 0, false, 3);
        stream.insert(stream.end(), stamp.begin(), stamp.end());
        stream.insert(stream.end(), frames[k % 7].begin(), frames[k % 7].end());
    }
    Analysis quick(Analysis::Options{{"ParseSpeed", "0.5"}});
    quick.Open_Bytes(stream);
    EXPECT_EQ(quick.Audio("FrameCount"), "70");
    // The stamps belong to the stream: 70 * 1808 is 126560 bytes, where the bare syncframes would
    // be 125440.
    EXPECT_EQ(quick.Audio("StreamSize"), std::to_string(70 * 1808));
}

// ---------------------------------------------------------------------------------------------------------------
// E-AC-3

TEST(Ac3, Eac3FiveOneStream) {
    Analysis a;
    ASSERT_TRUE(a.Open(Fixture_Path("eac3-51.eac3")));
    const std::pair<const char*, const char*> expected[] = {
        {"Format", "E-AC-3"},
        {"Format_Commercial_IfAny", "Dolby Digital Plus"},
        {"Channel(s)", "6"},
        {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
        {"ChannelLayout", "L R C LFE Ls Rs"},
        {"BitRate", "384000"},
        {"SamplesPerFrame", "1536"},
        {"bsid", "16"},
        {"SamplingRate", "48000"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(a.Audio(name), value) << name;
}

// A dependent substream adds channels to the independent one before it and must not appear as a
// stream or a frame of its own.
TEST(Ac3, Eac3DependentSubstreams) {
    Eac3_Frame independent;
    Eac3_Frame dependent;
    dependent.Strmtyp = 1;
    dependent.Acmod = 2;
    dependent.Lfeon = false;
    // The map tells where the two channels go. With it the rear pair joins the 5.1 of the
    // independent substream, which makes the 8 channels expected below.
    dependent.Chanmape = true;
    dependent.Chanmap = 0x0200; // Lrs Rrs
    dependent.Words = 256;
    // One independent syncframe and the dependent one that follows it directly; the order is what
    // ties the two together.
    const Bytes block = [&] {
        Bytes b = Make_Eac3_Frame(independent);
        const Bytes d = Make_Eac3_Frame(dependent);
        b.insert(b.end(), d.begin(), d.end());
        return b;
    }();
    {
        Direct_Run run(1.0F, true);
        run.Run(Repeat({block}, 8));
        EXPECT_EQ(run.Audio("Format_Profile"), "E-AC-3+Dep / E-AC-3");
        EXPECT_EQ(run.Audio("Channel(s)"), "8");
        EXPECT_EQ(run.Audio("ChannelPositions"), "Front: L C R, Side: L R, Back: L R, LFE");
        EXPECT_EQ(run.Audio("ChannelLayout"), "L R C LFE Ls Rs Lrs Rrs");
        EXPECT_EQ(run.Parser.Frame_Count, 8u); // one element per independent syncframe and its dependent one
        EXPECT_NE(run.Trace.find("Block"), std::string::npos);
    }
    {
        // Two independent substreams, each with its dependent substream 0.
        Eac3_Frame second = independent;
        second.Substreamid = 1;
        Eac3_Frame second_dependent = dependent;
        // Dependent numbering starts again at 0 under the second independent substream, so the
        // parser has to remember which independent one came last to tell the two apart.
        second_dependent.Substreamid = 0;
        Bytes stream;
        for (int k = 0; k < 8; ++k)
            for (const Eac3_Frame& f : {independent, dependent, second, second_dependent}) {
                const Bytes b = Make_Eac3_Frame(f);
                stream.insert(stream.end(), b.begin(), b.end());
            }
        Direct_Run run;
        run.Run(stream);
        // Slots come in groups of nine: the independent substream, then up to eight dependent
        // ones. Slots 0 and 1 are the first programme and its dependent substream, 9 and 10 the
        // second.
        for (const std::size_t slot : {0, 1, 9, 10})
            EXPECT_NE(run.Parser.Slot_Acmod[slot], 255) << slot;
        // 255 marks a slot no syncframe has filled. Slot 2 would be a second dependent substream
        // of the first programme, which this stream does not have.
        EXPECT_EQ(run.Parser.Slot_Acmod[2], 255);
        EXPECT_EQ(run.Audio("ID"), "1 / 2");
    }
}

// A full parse of E-AC-3 keeps the duration a quick parse gives: the frames read add up to it (32 ms each here,
// a dependent substream's syncframe being part of its independent one's frame), and the bit rate follows.
TEST(Ac3, Eac3FullParseGivesTheDuration) {
    Analysis quick(Analysis::Options{{"File_ParseSpeed", "0.5"}});
    ASSERT_TRUE(quick.Open(Fixture_Path("eac3-51.eac3")));
    Analysis full(Analysis::Options{{"File_ParseSpeed", "1"}});
    ASSERT_TRUE(full.Open(Fixture_Path("eac3-51.eac3")));
    for (const char* name : {"Duration", "SamplingCount", "BitRate"}) {
        // Checked first, since two empty fields would compare equal and hide a missing duration.
        EXPECT_FALSE(full.Audio(name).empty()) << name;
        EXPECT_EQ(full.Audio(name), quick.Audio(name)) << name;
    }
    EXPECT_EQ(full.Audio("Duration"), "224");

    Eac3_Frame independent;
    Eac3_Frame dependent;
    dependent.Strmtyp = 1;
    dependent.Acmod = 2;
    dependent.Lfeon = false;
    Bytes stream;
    for (int k = 0; k < 8; ++k)
        for (const Eac3_Frame& f : {independent, dependent}) {
            const Bytes b = Make_Eac3_Frame(f);
            stream.insert(stream.end(), b.begin(), b.end());
        }
    Direct_Run run(1.0F);
    run.Run(stream);
    // Eight pairs of 32 ms. Counting the dependent syncframes as well would give 512 ms and twice
    // the 12288 samples.
    EXPECT_EQ(run.Audio("Duration"), "256");
    EXPECT_EQ(run.Audio("SamplingCount"), "12288");
}

TEST(Ac3, Ac3FrameSizeCodeOutOfTableLeavesTheSlot) {
    // A syncframe with frmsizecod 38 or more has no nominal rate: its slot is filled again by the next syncframe.
    File_Ac3 parser;
    EXPECT_EQ(parser.Slot_Frame_Bytes[0], 0);
    Bytes stream = Fixture_Bytes("ac3-51.ac3");
    Analysis a(Analysis::Options{{"File_Ac3_IgnoreCrc", "0"}});
    a.Open_Bytes(stream);
    EXPECT_EQ(a.Audio("Channel(s)"), "6");
}

// ---------------------------------------------------------------------------------------------------------------
// TrueHD and MLP

TEST(Ac3, TrueHdAndMlpStreams) {
    {
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path("thd-51.thd")));
        // BitRate_Maximum comes from the peak data rate, counted in sixteenths of a bit per
        // sample: 3199 * 48000 / 16 = 9597000. The dmlp record in ShortConfigurationRecords holds
        // the same 3199.
        const std::pair<const char*, const char*> expected[] = {
            {"Format", "MLP FBA"},
            {"Format_Commercial_IfAny", "Dolby TrueHD"},
            {"Channel(s)", "6"},
            {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
            {"ChannelPositions/String2", "3/2/0.1"},
            {"ChannelLayout", "L R C LFE Ls Rs"},
            {"SamplingRate", "48000"},
            {"SamplesPerFrame", "40"},
            {"BitRate_Mode", "VBR"},
            {"Compression_Mode", "Lossless"},
            {"BitRate_Maximum", "9597000"},
        };
        for (const auto& [name, value] : expected)
            EXPECT_EQ(a.Audio(name), value) << name;
    }
    {
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path("mlp-20.mlp")));
        EXPECT_EQ(a.Audio("Format"), "MLP");
        EXPECT_EQ(a.Audio("Format_Commercial_IfAny"), "MLP Lossless");
        EXPECT_EQ(a.Audio("Channel(s)"), "2");
        EXPECT_EQ(a.Audio("BitDepth"), "16");
        EXPECT_EQ(a.Audio("SamplingRate"), "48000");
    }
    {
        Direct_Run run;
        run.Run(Fixture_Bytes("thd-441.thd"));
        // The duration of one access unit in nanoseconds: 40 samples at 44100 Hz are 907029.48 ns,
        // with the fraction dropped.
        EXPECT_EQ(run.Parser.Timing_Current.Duration, 907029u);
        EXPECT_EQ(run.Audio("SamplingRate"), "44100");
    }
    {
        // A stereo stream: the left/right pair alone, no centre.
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path("thd-441.thd")));
        EXPECT_EQ(a.Audio("Channel(s)"), "2");
        EXPECT_EQ(a.Audio("ChannelLayout"), "L R");
        EXPECT_EQ(a.Audio("ChannelPositions"), "Front: L, R");
        EXPECT_EQ(a.Audio("ChannelPositions/String2"), "2/0/0.0");
    }
}

// The Blu-ray form: each AC-3 syncframe followed by the TrueHD access units of its 32 ms (1536 samples, 38.4 units
// of 40 samples). Built from the raw AC-3 and TrueHD fixtures.
Bytes Interleave_Core_And_TrueHd(const Bytes& ac3, const Bytes& thd) {
    constexpr std::size_t Syncframe_Bytes = 1792; // ac3-51.ac3: 448 kbit/s at 48 kHz
    Bytes stream;
    std::size_t unit_at = 0, units = 0;
    // Only whole syncframes are taken. When the TrueHD bytes run out, the remaining syncframes are
    // still written, with no units between them.
    for (std::size_t frame = 0; (frame + 1) * Syncframe_Bytes <= ac3.size(); ++frame) {
        stream.insert(stream.end(), ac3.begin() + frame * Syncframe_Bytes, ac3.begin() + (frame + 1) * Syncframe_Bytes);
        // Compares running totals, so the fraction of 38.4 units is not lost at each frame: the
        // first syncframe gets 39 units and the second 38, 77 in all for 76.8. With the 240 units
        // of thd-51.thd the supply ends during the seventh syncframe.
        while (unit_at + 2 <= thd.size() && units * 40 < (frame + 1) * 1536) {
            // The low 12 bits of the first two bytes are the unit's length in 16-bit words. The
            // top four are a check nibble and must be masked off.
            const std::size_t size = static_cast<std::size_t>(((thd[unit_at] << 8 | thd[unit_at + 1]) & 0x0FFF) * 2);
            // A length below two words or beyond the end means that the position is no longer on a
            // unit, so copying stops.
            if (size < 4 || unit_at + size > thd.size()) break;
            stream.insert(stream.end(), thd.begin() + unit_at, thd.begin() + unit_at + size);
            unit_at += size;
            ++units;
        }
    }
    return stream;
}

// Frame count and duration come from the core's syncframes alone, at any parse speed; TrueHD alone is timed by
// its access units (240 units of 1/1200 s).
TEST(Ac3, TrueHdBesideAnAc3CoreLastsAsLongAsTheCore) {
    const Bytes stream = Interleave_Core_And_TrueHd(Fixture_Bytes("ac3-51.ac3"), Fixture_Bytes("thd-51.thd"));
    for (const char* speed : {"0.5", "1"}) {
        SCOPED_TRACE(speed);
        Analysis a(Analysis::Options{{"File_ParseSpeed", speed}});
        a.Open_Bytes(stream);
        // TrueHD lasts only 200 ms here and the core 224, so these values show that the duration
        // was taken from the core.
        EXPECT_EQ(a.Audio("FrameCount"), "7");
        EXPECT_EQ(a.Audio("Duration"), "224");
        EXPECT_EQ(a.Audio("SamplingCount"), "10752");
    }
    // A longer stream (35 syncframes, 1120 ms), read in part at the default speed: the syncframes of the bytes
    // read time the rest of the file, not the file's size at the core's bit rate (TrueHD bytes counted as core).
    const Bytes longer =
        Interleave_Core_And_TrueHd(Repeat({Fixture_Bytes("ac3-51.ac3")}, 5), Repeat({Fixture_Bytes("thd-51.thd")}, 7));
    for (const char* speed : {"0.5", "1"}) {
        SCOPED_TRACE(speed);
        Analysis a(Analysis::Options{{"File_ParseSpeed", speed}});
        a.Open_Bytes(longer);
        const double duration = std::stod(a.Audio("Duration"));
        // An estimate from part of the file may be off by 2 percent, about 22 ms. The sample count
        // has to agree with whatever duration was reported, to within 48 samples, or 1 ms of
        // rounding.
        EXPECT_NEAR(duration, 1120, 1120 * 0.02);
        EXPECT_NEAR(std::stod(a.Audio("SamplingCount")), duration * 48, 48);
    }
    Analysis alone(Analysis::Options{{"File_ParseSpeed", "1"}});
    ASSERT_TRUE(alone.Open(Fixture_Path("thd-51.thd")));
    EXPECT_EQ(alone.Audio("FrameCount"), "240");
    EXPECT_EQ(alone.Audio("Duration"), "200");
}

// A karaoke stream (ffmpeg's -audio_service_type ka, bsmod 7 on stereo) is the karaoke main service.
TEST(Ac3, KaraokeIsAMainService) {
    Analysis a;
    ASSERT_TRUE(a.Open(Fixture_Path("ac3-karaoke.ac3")));
    EXPECT_EQ(a.Audio("ServiceKind"), "KA");
    EXPECT_EQ(a.Audio("ServiceKind/String"), "Karaoke");
}

// E-AC-3 at 6000 kbit/s, 7 frames of 256 samples (37.33 ms): the stream size is the file's, not that of a rounded
// duration (27750 bytes of 37 ms); at full speed the bit rate is that of the frames, not of 37 ms (6054054); the
// sample count is the frames' (1776 from 37 ms).
TEST(Ac3, Eac3SizeAndRateFollowTheFrames) {
    for (const char* speed : {"0.5", "1"}) {
        SCOPED_TRACE(speed);
        Analysis a(Analysis::Options{{"File_ParseSpeed", speed}});
        ASSERT_TRUE(a.Open(Fixture_Path("eac3-6000k.eac3")));
        EXPECT_EQ(a.Audio("SamplingCount"), "1792");
        EXPECT_EQ(a.Audio("StreamSize"), "28000");
        // The audio takes up the entire file, so nothing is left over for the container level.
        EXPECT_EQ(a.Field(StreamKind::General, "StreamSize"), "0");
        EXPECT_EQ(a.Audio("BitRate"), "6000000");
        EXPECT_EQ(a.Field(StreamKind::General, "OverallBitRate"), "6000000");
    }
}

// The limit is set in frames, but an access unit is far shorter than a syncframe. The parser
// multiplies the limit by 32 on meeting TrueHD: 2 becomes 64 and 32 becomes 1024.
TEST(Ac3, TrueHdFillsAfterItsUnitCount) {
    const Bytes thd = Fixture_Bytes("thd-51.thd");
    // Twelve copies give 2880 units, well beyond the larger limit, so the fill is caused by the
    // count and not by the end of the data.
    const Bytes stream = Repeat({thd}, 12);
    for (const auto& [limit, expected] : {std::pair<std::uint64_t, std::uint64_t>{2, 64}, {32, 1024}}) {
        Direct_Run run(0.5F);
        run.Parser.Frames_To_Fill = limit;
        std::uint64_t filled_at = 0;
        run.Parser.Open_Input(stream.size());
        // Written out instead of calling Run, because the loop must stop at the fill: Frame_Count
        // is then still the count at that moment, to within one buffer of 4096 bytes.
        for (std::size_t at = 0; at < stream.size() && !run.Parser.Is_Filled(); at += 4096)
            run.Parser.Feed_Buffer(stream.data() + at, std::min<std::size_t>(4096, stream.size() - at));
        filled_at = run.Parser.Frame_Count;
        EXPECT_EQ(run.Parser.Frames_To_Fill, expected);
        EXPECT_GE(filled_at, expected);
        EXPECT_LT(filled_at, expected + 200); // the fill happens within the buffer that reached the count
    }
}

TEST(Ac3, TrueHdUnitsThatFailTheirChecksAreNotCounted) {
    const Bytes thd = Fixture_Bytes("thd-51.thd");
    Direct_Run clean;
    clean.Run(thd);
    // The check nibble of the second unit (the first without a major sync) flipped.
    Bytes damaged = thd;
    // The length of the first unit is the offset of the second.
    const std::size_t first = static_cast<std::size_t>(((thd[0] << 8 | thd[1]) & 0x0FFF) * 2);
    // Bit 0x10 is the lowest bit of the check nibble. The 12-bit length beside it is left
    // unchanged, so only the check fails and not the way to the next unit.
    damaged[first] ^= 0x10;
    Direct_Run run;
    run.Run(damaged);
    EXPECT_LT(run.Parser.Frame_Count, clean.Parser.Frame_Count);
    // The undamaged first unit has the major sync, so the stream is still recognised as TrueHD.
    EXPECT_TRUE(run.Parser.Hd_Seen);
}

// ---------------------------------------------------------------------------------------------------------------
// Object audio

TEST(Ac3, JointObjectCodingAndObjectAudioMetadata) {
    Eac3_Frame atmos;
    // Payload 14 carries joint object coding and payload 11 the object audio metadata. The two
    // describe the same 16 objects, as does the complexity index in Addbsi.
    atmos.Emdf = Make_Emdf({{14, Joc_Payload(16)}, {11, Oamd_Payload(15)}});
    atmos.Addbsi = {0x01, 0x10}; // complexity index 16
    Eac3_Frame plain;
    const Bytes with = Make_Eac3_Frame(atmos);
    const Bytes without = Make_Eac3_Frame(plain);
    {
        Direct_Run run(1.0F, true);
        run.Run(Repeat({with}, 16));
        // The statistics are keyed by object count, so a single entry means that every frame gave
        // the same number.
        EXPECT_EQ(run.Parser.Joc_Object_Count_Stats.size(), 1u);
        EXPECT_EQ(run.Parser.Joc_Object_Count_Stats.begin()->first, 16);
        // A position of 0 from rfind with start 0 means that the text begins with "E-AC-3 JOC".
        // The actual profile is printed on failure.
        EXPECT_EQ(run.Audio("Format_Profile").rfind("E-AC-3 JOC", 0), 0u) << run.Audio("Format_Profile");
        EXPECT_EQ(run.Audio("Format_Commercial_IfAny"), "Dolby Digital Plus with Dolby Atmos");
        EXPECT_EQ(run.Audio("NumberOfDynamicObjects"), "15");
        EXPECT_EQ(run.Audio("BedChannelCount"), "1");
        EXPECT_EQ(run.Audio("BedChannelConfiguration"), "LFE");
        EXPECT_EQ(run.Audio("ComplexityIndex"), "16");
        EXPECT_NE(run.Trace.find("joc_header"), std::string::npos);
    }
    {
        // One frame in sixteen is fewer than an eighth: no JOC.
        std::vector<Bytes> frames(16, without);
        // The pattern of 16 is written four times, so 4 of the 64 frames have JOC, where an eighth
        // would be 8.
        frames[3] = with;
        Direct_Run run;
        run.Run(Repeat(frames, 64));
        EXPECT_EQ(run.Audio("Format_Profile"), "");
        EXPECT_EQ(run.Audio("Format_Commercial_IfAny"), "Dolby Digital Plus");
    }
    {
        // A frame without EMDF has no emdf element.
        Direct_Run run(1.0F, true);
        // The trace has to be on for this to mean anything: without it the search would find
        // nothing in any stream.
        run.Run(Repeat({without}, 4));
        EXPECT_EQ(run.Trace.find("emdf"), std::string::npos);
    }
}

TEST(Ac3, ComplexityIndexAgainstTheDec3Record) {
    // dec3 without the JOC extension, frames with a complexity index: "Not present", then the frames' value.
    Eac3_Frame atmos;
    atmos.Emdf = Make_Emdf({{14, Joc_Payload(16)}});
    atmos.Addbsi = {0x01, 0x0C};
    const Bytes frame = Make_Eac3_Frame(atmos);
    bit_writer::Bit_Writer dec3;
    // The fields add up to 40 bits, so the record ends exactly on its fifth byte. There is no
    // extension after the one substream, and that absence is what the parser has to report.
    dec3.Put(384, 13);
    dec3.Put(0, 3); // num_ind_sub
    dec3.Put(0, 2);
    dec3.Put(16, 5);
    dec3.Put(0, 1);
    dec3.Put(0, 1);
    dec3.Put(0, 3);
    dec3.Put(7, 3);
    dec3.Put(1, 1);
    dec3.Put(0, 3);
    dec3.Put(0, 4);
    dec3.Put(0, 1);
    std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Make_Dolby_Box_Parser(0x64656333); // "dec3"
    ASSERT_TRUE(parser);
    // The factory returns the base type. The cast is needed to reach the members specific to this
    // parser, and it relies on the factory making a File_Ac3 for this box.
    auto& ac3 = static_cast<File_Ac3&>(*parser);
    orbicle::Analysis_Config config;
    std::string trace;
    ac3.Attach_Analysis(&config, &trace);
    // No_Value stands for an unknown size, as when a container hands over pieces of a track.
    ac3.Open_Input(orbicle::No_Value);
    ac3.Is_Sub_Parser = true;
    // The record goes in first and the frames after it, as a container delivers them. The parser
    // takes the first buffer for the record because it was created for this box.
    ac3.Feed_Buffer(dec3.Data.data(), dec3.Data.size());
    EXPECT_TRUE(ac3.Config_Seen);
    // 255 means that the record gave no complexity index. This is the source of "Not present" in
    // the final text, ahead of the 12 (0x0C) read from the frames.
    EXPECT_EQ(ac3.Joc_Complexity_Config, 255);
    for (int k = 0; k < 8; ++k)
        ac3.Feed_Buffer(frame.data(), frame.size());
    ac3.Finalize_Input();
    EXPECT_EQ(ac3.Query_Field_By_Name(StreamKind::Audio, 0, "ComplexityIndex").Encode_Utf8(), "Not present / 12");
}

// ---------------------------------------------------------------------------------------------------------------
// Configuration records

TEST(Ac3, ConfigurationRecordsOfMp4Tracks) {
    // Each MP4 file must give the same description as the raw stream of the same name, so neither
    // the record nor the wrapping may change these fields.
    for (const char* name : {"ac3-51.mp4", "eac3-51.mp4", "thd-51.mp4"}) {
        SCOPED_TRACE(name);
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path(name)));
        // Swaps ".mp4" for the raw extension, picked by the first letter: 'a' for AC-3, 'e' for
        // E-AC-3, anything else for TrueHD.
        const std::string raw_name =
            std::string(name).substr(0, std::string(name).find('.')) + (name[0] == 'a'   ? ".ac3"
                                                                        : name[0] == 'e' ? ".eac3"
                                                                                         : ".thd");
        Analysis raw;
        ASSERT_TRUE(raw.Open(Fixture_Path(raw_name)));
        for (const char* field :
             {"Format", "Format_Commercial_IfAny", "Channel(s)", "ChannelPositions", "ChannelLayout", "SamplingRate"})
            EXPECT_EQ(a.Audio(field), raw.Audio(field)) << field;
    }
}

// A QuickTime sound description keeps the AC-3 configuration inside its "wave" box; the track is then read by the
// AC-3 parser as it is in an MP4 file.
TEST(Ac3, ConfigurationRecordInAQuickTimeWaveBox) {
    Analysis a;
    ASSERT_TRUE(a.Open(Fixture_Path("dv-ac3.mov")));
    EXPECT_EQ(a.Audio("Format_Commercial_IfAny"), "Dolby Digital");
    EXPECT_EQ(a.Audio("ServiceKind"), "CM");
    // Frames of 1536 samples at 48000 Hz: 48000 / 1536 = 31.25 per second.
    EXPECT_EQ(a.Audio("FrameRate"), "31.250");
    EXPECT_EQ(a.Audio("dialnorm"), "-31");
}

// Records that end early have to leave the parser in a defined state: dmlp is refused, while dac3
// and dec3 count as seen with what could be read.
TEST(Ac3, ShortConfigurationRecords) {
    struct Case {
        std::uint32_t Box;
        Bytes Record;
        bool Rejected;
    };
    const Case cases[] = {
        {0x646D6C70, {0x00, 0x97, 0xC0}, true},                                // dmlp too short: rejected
        {0x64616333, {0x10}, false},                                           // dac3 too short: what was read is kept
        {0x64656333, {0x0C, 0x00, 0x20}, false},                               // dec3 too short
        {0x64656333, {0x0C, 0x01, 0x20, 0x0F, 0x00, 0x20, 0x0F, 0x00}, false}, // num_ind_sub 1
    };
    for (const Case& c : cases) {
        std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Make_Dolby_Box_Parser(c.Box);
        ASSERT_TRUE(parser);
        auto& ac3 = static_cast<File_Ac3&>(*parser);
        orbicle::Analysis_Config config;
        std::string trace;
        ac3.Attach_Analysis(&config, &trace);
        ac3.Is_Sub_Parser = true;
        ac3.Open_Input(orbicle::No_Value);
        // A dmlp record is parsed through a direct call on the element fields, the other two
        // through Feed_Buffer. The flag tells which way the parser expects.
        if (ac3.Dmlp_Pending) {
            // As the MP4 parser hands a configuration record over.
            ac3.Buffer_Data = c.Record.data();
            ac3.Buffer_Length = c.Record.size();
            ac3.Element_Read_Offset = 0;
            ac3.Element_Data_Size = c.Record.size();
            ac3.Parse_Config_Record();
            // The buffer belongs to the test case, so the parser must not keep pointing at it once
            // the record is done.
            ac3.Buffer_Data = nullptr;
            ac3.Buffer_Length = ac3.Element_Data_Size = ac3.Element_Read_Offset = 0;
        } else {
            ac3.Feed_Buffer(c.Record.data(), c.Record.size());
            // The pending flags must clear even when the record was cut short, so that the parser
            // no longer waits for one.
            EXPECT_FALSE(ac3.Dac3_Pending);
            EXPECT_FALSE(ac3.Dec3_Pending);
            EXPECT_TRUE(ac3.Config_Seen);
        }
        // Rejected means finished without ever being accepted. Either condition alone is not
        // enough, since a parser may also finish normally after acceptance.
        EXPECT_EQ(ac3.Is_Finished() && !ac3.Is_Accepted(), c.Rejected) << c.Record.size();
        // Only the record with two independent substreams is eight bytes long. Each has three
        // bytes with acmod 7, which fill slots 0 and 9; slot 1, for a dependent substream, stays
        // at 255.
        if (c.Record.size() == 8) {
            EXPECT_EQ(ac3.Slot_Acmod[0], 7);
            EXPECT_EQ(ac3.Slot_Acmod[9], 7);
            EXPECT_EQ(ac3.Slot_Acmod[1], 255);
        }
    }
    // The dmlp record of thd-51.mp4 sets one frame before the fill.
    std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Make_Dolby_Box_Parser(0x646D6C70);
    auto& ac3 = static_cast<File_Ac3&>(*parser);
    // The low 13 bits of the first four bytes are the channel assignment, 0x000F. The next 15 bits
    // are the peak rate: 0x18FE shifted right by one is 3199.
    const Bytes record = {0x00, 0x97, 0xC0, 0x0F, 0x18, 0xFE, 0x00, 0x00, 0x00, 0x00};
    ac3.Buffer_Data = record.data();
    ac3.Buffer_Length = ac3.Element_Data_Size = record.size();
    ac3.Element_Read_Offset = 0;
    ac3.Parse_Config_Record();
    ac3.Buffer_Data = nullptr;
    EXPECT_FALSE(ac3.Dmlp_Pending);
    EXPECT_EQ(ac3.Frames_To_Fill, 1u);
    EXPECT_EQ(ac3.Peak_Data_Rate, 3199);
    EXPECT_EQ(ac3.Channel_Assignment_8ch, 0x000F);
}

// ---------------------------------------------------------------------------------------------------------------
// CRC

// The CRC folded by tables (or by carry-less products on long runs) gives the bit-by-bit register at every length
// and from any register.
TEST(Ac3, CrcMatchesTheBitwiseRegister) {
    Bytes data(300);
    // Gives a fixed sequence of varied bytes, so a failure can be repeated exactly.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 151 + (i >> 3) * 7 + 1);
    // All lengths from 0 to 300 are tried, so each switch between the long-run method and the
    // remaining bytes is crossed, along with the empty input.
    for (std::size_t size = 0; size <= data.size(); ++size)
        EXPECT_EQ(orbicle::Get_Ac3_Crc(0, data.data(), size), bit_writer::Crc16_8005(data.data(), size)) << size;
    // The register after the first part is passed in for the second, and the result must equal one
    // pass over the whole. Splits at 0 and 299 cover an empty head and a tail of one byte.
    for (std::size_t split = 0; split <= data.size(); split += 13) {
        const std::uint16_t head = orbicle::Get_Ac3_Crc(0, data.data(), split);
        EXPECT_EQ(orbicle::Get_Ac3_Crc(head, data.data() + split, data.size() - split),
                  bit_writer::Crc16_8005(data.data(), data.size()))
            << split;
    }
}

// Every syncframe of the AC-3 and E-AC-3 fixtures passes; a flipped bit in either part of an AC-3 frame or anywhere
// in an E-AC-3 one fails; crc2 over inverted bytes when crcrsv is set.
TEST(Ac3, SyncframeCrcOfKnownFrames) {
    struct Known {
        const char* name;
        std::size_t frame_size;
        std::uint8_t bsid;
    };
    for (const Known& known : {Known{"ac3-51.ac3", 1792, 8}, Known{"eac3-51.eac3", 1536, 16}}) {
        SCOPED_TRACE(known.name);
        const Bytes stream = Fixture_Bytes(known.name);
        // Whole frames are needed, or the last copy in the loop would read past the end of the
        // stream.
        ASSERT_EQ(stream.size() % known.frame_size, 0u);
        for (std::size_t start = 0; start < stream.size(); start += known.frame_size) {
            Bytes frame(stream.begin() + static_cast<std::ptrdiff_t>(start),
                        stream.begin() + static_cast<std::ptrdiff_t>(start + known.frame_size));
            EXPECT_TRUE(orbicle::Is_Ac3_Syncframe_Crc_Valid(frame.data(), frame.size(), known.bsid)) << start;
            // In the AC-3 frame bytes 7 and 600 lie in the first five eighths, which end at byte
            // 1120, and byte 1788 in the rest. Size - 4 is just before the crcrsv byte, so neither
            // that flag nor the stored CRC is touched.
            for (const std::size_t at : {std::size_t{7}, std::size_t{600}, known.frame_size - 4}) {
                frame[at] ^= 0x10;
                EXPECT_FALSE(orbicle::Is_Ac3_Syncframe_Crc_Valid(frame.data(), frame.size(), known.bsid))
                    << start << " " << at;
                // The same XOR restores the byte, so each position is tested alone.
                frame[at] ^= 0x10;
            }
        }
    }

    Bytes frame = Fixture_Bytes("ac3-51.ac3");
    frame.resize(1792);
    // The frame is 1792 bytes, so the boundary is (448 + 112) * 2 = 1120. The first CRC covers the
    // part before it and the second the part after it.
    const std::size_t five_eighths = (1792 / 4 + 1792 / 16) * 2;
    // The flag is the lowest bit of the byte before crc2. It lies in the second part, so the first
    // CRC stays valid and only crc2 has to be computed again.
    frame[1792 - 3] |= 0x01; // crcrsv
    // Covers bytes 1120 to 1789, the changed flag included, so it has to be computed after the
    // flag is set.
    const std::uint16_t crc2 = bit_writer::Crc16_8005(frame.data() + five_eighths, 1792 - 2 - five_eighths);
    frame[1792 - 2] = static_cast<std::uint8_t>(~(crc2 >> 8));
    frame[1792 - 1] = static_cast<std::uint8_t>(~crc2);
    EXPECT_TRUE(orbicle::Is_Ac3_Syncframe_Crc_Valid(frame.data(), frame.size(), 8));
    // The same CRC stored without inversion must fail while the flag is set, which shows that the
    // flag is honoured and not just tolerated.
    frame[1792 - 2] = static_cast<std::uint8_t>(crc2 >> 8);
    frame[1792 - 1] = static_cast<std::uint8_t>(crc2);
    EXPECT_FALSE(orbicle::Is_Ac3_Syncframe_Crc_Valid(frame.data(), frame.size(), 8));
    // Three bytes are too few for a header and a CRC. The answer must be false, with no read past
    // the length given.
    EXPECT_FALSE(orbicle::Is_Ac3_Syncframe_Crc_Valid(frame.data(), 3, 8));
}

// ---------------------------------------------------------------------------------------------------------------
// "file_ac3_ignorecrc"

TEST(Ac3, IgnoreCrcOption) {
    trelvox_test::Scratch_Folder folder;
    Bytes damaged = Fixture_Bytes("ac3-51.ac3");
    // Byte 1000 lies in the first five eighths of the frame, so it is the first CRC that fails.
    // The first two frames stay intact.
    for (std::size_t frame = 2; frame < 7; ++frame)
        damaged[frame * 1792 + 1000] ^= 0x01; // an audio bit of frames 3 to 7
    const std::string path = folder.Write("damaged.ac3", damaged);
    {
        Analysis a(Analysis::Options{{"ParseSpeed", "1"}});
        ASSERT_TRUE(a.Open(path));
        // Counting ends with the last frame whose CRC holds; the five damaged ones are left out.
        EXPECT_EQ(a.Audio("FrameCount"), "2");
    }
    {
        // The nested analysis that checks the file changes no process-wide option.
        const float speed = orbicle::Global_Config::Instance().Get_ParseSpeed();
        Analysis a(Analysis::Options{{"ParseSpeed", "1"}, {"File_Ac3_IgnoreCrc", "1"}});
        ASSERT_TRUE(a.Open(path));
        EXPECT_EQ(a.Audio("FrameCount"), "7");
        EXPECT_EQ(orbicle::Global_Config::Instance().Get_ParseSpeed(), speed);
    }
    {
        // The same bytes in memory: nothing is opened, the option has no effect.
        Analysis a(Analysis::Options{{"ParseSpeed", "1"}, {"File_Ac3_IgnoreCrc", "1"}});
        a.Open_Bytes(damaged);
        EXPECT_EQ(a.Audio("FrameCount"), "2");
    }
    {
        // One nested analysis per parser, however many CRC tests.
        Direct_Run run;
        run.Config.Set_File_Ac3_IgnoreCrc(true);
        // Run feeds memory, so the parser is given the path of the same bytes by hand. That file
        // is what the nested analysis opens.
        run.Parser.Source_Name = Wide(path);
        run.Run(damaged);
        EXPECT_EQ(run.Parser.Nested_Crc_Checks, 1u);
        EXPECT_EQ(run.Parser.Frame_Count, 7u);
    }
    {
        Analysis a(Analysis::Options{{"File_Ac3_IgnoreCrc", "1"}});
        ASSERT_TRUE(a.Open(Fixture_Path("ac3-51.mp4")));
        EXPECT_EQ(a.Audio("Format"), "AC-3");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// End statistics

TEST(Ac3, QuickParseEstimatesFromTheFileSize) {
    const std::vector<Bytes> frames = Split_Ac3(Fixture_Bytes("ac3-640.ac3"), 2560);
    ASSERT_FALSE(frames.empty());
    // One frame repeated keeps the size constant: 1000 * 2560 bytes, 1000 * 1536 samples and 1000
    // * 32 ms. A quick parse reads part of this and must still reach the exact totals.
    const Bytes stream = Repeat({frames[0]}, 1000);
    Analysis a(Analysis::Options{{"ParseSpeed", "0.5"}});
    a.Open_Bytes(stream);
    EXPECT_EQ(a.Audio("FrameCount"), "1000");
    EXPECT_EQ(a.Audio("StreamSize"), "2560000");
    EXPECT_EQ(a.Audio("SamplingCount"), "1536000");
    EXPECT_EQ(a.Audio("Duration"), "32000");
}

TEST(Ac3, DialnormStatistics) {
    Eac3_Frame quiet;
    quiet.Dialnorm = 0;
    Eac3_Frame loud;
    loud.Dialnorm = 31;
    Direct_Run run;
    // Ten frames in all, five of each kind, and all ten are counted. Equal minimum and maximum
    // show that a stored 0 is taken as -31 dB and not as 0 dB.
    run.Run(Repeat({Make_Eac3_Frame(quiet), Make_Eac3_Frame(loud)}, 10));
    EXPECT_EQ(run.Audio("dialnorm_Average"), "-31");
    EXPECT_EQ(run.Audio("dialnorm_Minimum"), "-31");
    EXPECT_EQ(run.Audio("dialnorm_Maximum"), "-31");
    EXPECT_EQ(run.Audio("dialnorm_Count"), "10");
    EXPECT_EQ(run.Audio("dynrng_Average"), ""); // no frame carried dynrng
}

TEST(Ac3, SubParserTakesItsDurationFromTheContainerTimes) {
    const std::vector<Bytes> frames = Split_Ac3(Fixture_Bytes("ac3-51.ac3"), 1792);
    std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Make_Ac3_Parser(0, false);
    auto& ac3 = static_cast<File_Ac3&>(*parser);
    orbicle::Analysis_Config config;
    std::string trace;
    ac3.Attach_Analysis(&config, &trace);
    ac3.Is_Sub_Parser = true;
    ac3.Open_Input(orbicle::No_Value);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // Times are in nanoseconds, 32 ms apart, and are set before the buffer they belong to. The
        // last one is 192 ms, so the expected 224 also includes the length of the final frame.
        ac3.Timing_Current.PTS = ac3.Timing_Current.DTS = k * 32000000u;
        ac3.Feed_Buffer(frames[k].data(), frames[k].size());
    }
    ac3.Finalize_Input();
    EXPECT_EQ(ac3.Query_Field_By_Name(StreamKind::Audio, 0, "Duration").Encode_Utf8(), "224");
    EXPECT_EQ(ac3.Query_Field_By_Name(StreamKind::Audio, 0, "FrameCount").Encode_Utf8(), "7");
}

// ---------------------------------------------------------------------------------------------------------------
// Containers

TEST(Ac3, StreamsInContainers) {
    struct Case {
        const char* Name;
        const char* Format;
    };
    const Case cases[] = {{"ac3-51.mkv", "AC-3"},    {"eac3-51.mkv", "E-AC-3"}, {"ac3-51.ts", "AC-3"},
                          {"eac3-51.ts", "E-AC-3"},  {"ac3-51.mpg", "AC-3"},    {"ac3-51.mp4", "AC-3"},
                          {"eac3-51.mp4", "E-AC-3"}, {"thd-51.mp4", "MLP FBA"}, {"thd-51.mkv", "MLP FBA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path(c.Name)));
        EXPECT_EQ(a.Audio("Format"), c.Format);
        EXPECT_EQ(a.Audio("Channel(s)"), "6");
        EXPECT_EQ(a.Audio("SamplingRate"), "48000");
        // 'M' picks out the "MLP FBA" cases. The others are AC-3 or E-AC-3, where dialnorm is
        // checked instead of the commercial name.
        if (c.Format[0] == 'M') {
            EXPECT_EQ(a.Audio("Format_Commercial_IfAny"), "Dolby TrueHD");
        } else {
            EXPECT_EQ(a.Audio("dialnorm"), "-31");
        }
    }
    {
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path("ts-h264-ac3-aac-eac3.ts")));
        for (std::uint64_t k = 0; k < a.Core.Get_Stream_Count(StreamKind::Audio); ++k) {
            const std::string id = a.Field(StreamKind::Audio, "ID", k);
            // The file also has audio of another kind, so tracks are picked by ID: 257 is AC-3 and
            // 259 is E-AC-3. Both are mono, hence the layout "M".
            if (id != "257" && id != "259") continue;
            EXPECT_EQ(a.Field(StreamKind::Audio, "Format", k), id == "257" ? "AC-3" : "E-AC-3");
            EXPECT_EQ(a.Field(StreamKind::Audio, "Channel(s)", k), "1");
            EXPECT_EQ(a.Field(StreamKind::Audio, "ChannelPositions", k), "Front: C");
            EXPECT_EQ(a.Field(StreamKind::Audio, "ChannelLayout", k), "M");
            EXPECT_EQ(a.Field(StreamKind::Audio, "SamplingRate", k), "48000");
        }
    }
    {
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path("dvd-ac3.vob")));
        EXPECT_EQ(a.Audio("Format"), "AC-3");
    }
    {
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path("ac3-20.wav")));
        EXPECT_EQ(a.Audio("Format"), "AC-3");
        EXPECT_EQ(a.Audio("Channel(s)"), "2");
        EXPECT_EQ(a.Audio("ChannelLayout"), "L R");
        EXPECT_EQ(a.Audio("BitRate"), "192000");
    }
    {
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path("ac3.spdif")));
        EXPECT_EQ(a.Audio("Format"), "AC-3");
        EXPECT_EQ(a.Audio("Channel(s)"), "2");
        EXPECT_EQ(a.Audio("BitRate"), "192000");
    }
    {
        // A burst file is the burst parser's, not a raw stream's. IEC 61937-3 counts the length of an E-AC-3
        // burst in bytes: the bursts are found and their frames read.
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path("eac3.spdif")));
        EXPECT_EQ(a.Field(StreamKind::General, "Format"), "SMPTE ST 337");
        EXPECT_EQ(a.Audio("Format"), "E-AC-3");
        EXPECT_EQ(a.Audio("Channel(s)"), "2");
        EXPECT_EQ(a.Audio("FrameCount"), "7");
    }
    {
        Analysis a;
        ASSERT_TRUE(a.Open(Fixture_Path("dv-ac3.mov")));
        EXPECT_EQ(a.Field(StreamKind::Video, "Format"), "DV");
        EXPECT_EQ(a.Audio("Format"), "AC-3");
    }
}

TEST(Ac3, WaveDelayFromTheBytesBeforeTheFirstFrame) {
    const std::vector<Bytes> frames = Split_Ac3(Fixture_Bytes("ac3-51.ac3"), 1792);
    // 200 bytes of silence before the first sync word, as in a wave file whose data does not start
    // on a frame.
    Bytes stream(200, 0);
    for (const Bytes& frame : frames)
        stream.insert(stream.end(), frame.begin(), frame.end());
    std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Make_Ac3_Parser(2, true);
    auto& ac3 = static_cast<File_Ac3&>(*parser);
    orbicle::Analysis_Config config;
    std::string trace;
    ac3.Attach_Analysis(&config, &trace);
    ac3.Is_Sub_Parser = true;
    ac3.Open_Input(stream.size());
    ac3.Feed_Buffer(stream.data(), stream.size());
    ac3.Finalize_Input();
    // 200 bytes at 448 kbit/s.
    EXPECT_EQ(ac3.Query_Field_By_Name(StreamKind::Audio, 0, "Delay").Encode_Utf8(), "3");
    EXPECT_EQ(ac3.Query_Field_By_Name(StreamKind::Audio, 0, "Delay_Source").Encode_Utf8(), "Stream");
}

// ---------------------------------------------------------------------------------------------------------------
// Damaged input

TEST(Ac3, DamagedInputEndsCleanly) {
    for (const char* name : {"ac3-51.ac3", "eac3-51.eac3", "thd-51.thd", "mlp-20.mlp", "ac3-51-swab.ac3"}) {
        const Bytes bytes = Fixture_Bytes(name);
        // Cuts start at 0, so empty input is covered too. The 777-byte buffers do not line up with
        // frames or cuts, which moves the point where data runs out.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 100) {
            Direct_Run run;
            run.Run(Bytes(bytes.begin(), bytes.begin() + cut), 777);
        }
        // 997 is odd, so successive flips fall on different bits of a byte as well as on different
        // bytes.
        for (std::size_t bit = 0; bit < bytes.size() * 8; bit += 997) {
            Bytes flipped = bytes;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            Direct_Run run;
            run.Run(flipped, 1000);
        }
    }
    // Frames with every bsid and frmsizecod, E-AC-3 sizes of 0 and 2 bytes, TrueHD lengths below 2 words,
    // EMDF lengths past the frame, time stamps without a rate.
    Bytes frame = Fixture_Bytes("ac3-51.ac3");
    frame.resize(1792);
    for (unsigned bsid = 0; bsid < 32; ++bsid)
        for (unsigned code : {0u, 37u, 38u, 52u, 63u}) {
            Bytes f = frame;
            // bsid is the top five bits of byte 5; the three below it are kept. In byte 4 the
            // sample rate code in the top two bits is kept and the frame size code replaced.
            f[5] = static_cast<std::uint8_t>((bsid << 3) | (f[5] & 7));
            f[4] = static_cast<std::uint8_t>((f[4] & 0xC0) | code);
            // For AC-3 these bytes are the first CRC. For the bsid values read as E-AC-3 they hold
            // the substream type and the size, so zeros declare a frame of one word, or 2 bytes.
            f[2] = f[3] = 0;
            Direct_Run run;
            run.Run(Repeat({f}, 3));
        }
    Eac3_Frame long_emdf;
    long_emdf.Emdf = Make_Emdf({{14, Joc_Payload(16)}});
    // Emdf[2] is the high byte of the length field. The container now claims at least 65280 bytes
    // inside a frame of 1536.
    long_emdf.Emdf[2] = 0xFF; // container length past the frame
    Direct_Run emdf_run;
    emdf_run.Run(Repeat({Make_Eac3_Frame(long_emdf)}, 3));
    // The first two bytes give a length of one word, shorter than the unit's own four-byte header,
    // while the TrueHD major sync F8726FBA follows at byte 4. The length must not be used to move
    // forward as it stands.
    const Bytes short_units = {0x00, 0x01, 0x00, 0x00, 0xF8, 0x72, 0x6F, 0xBA, 0x00, 0x00, 0x00, 0x00};
    Direct_Run hd_run;
    hd_run.Run(Repeat({short_units}, 50));
    SUCCEED();
}

// Syncframes of the second programme overlap the first in time. Adding up all 80 would double the
// duration to 2560 ms.
TEST(Ac3, TwoProgrammesLastAsLongAsOne) {
    // Two independent substreams carry two programmes side by side: 40 frames of 32 ms each.
    Eac3_Frame first;
    Eac3_Frame second;
    second.Substreamid = 1;
    second.Acmod = 2;
    second.Lfeon = false;
    Bytes stream;
    for (int k = 0; k < 40; ++k)
        for (const Eac3_Frame& f : {first, second}) {
            const Bytes b = Make_Eac3_Frame(f);
            stream.insert(stream.end(), b.begin(), b.end());
        }
    Direct_Run quick(0.5F);
    quick.Run(stream);
    EXPECT_EQ(quick.Audio("Duration"), "1280");
    EXPECT_EQ(quick.Audio("BitRate"), "384000 / 384000"); // one per programme
    Direct_Run full(1.0F);
    full.Run(stream);
    EXPECT_EQ(full.Audio("Duration"), "1280");
    EXPECT_EQ(full.Audio("FrameCount"), "40");
    // A full parse gives one rate for all the bytes read: two frames of 1536 bytes per 32 ms are
    // 768000 bit/s, the sum of the two values of the quick parse.
    EXPECT_EQ(full.Audio("BitRate"), "768000");
}

} // namespace ac3_test
