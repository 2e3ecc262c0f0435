// The direct walk of whole DIF blocks against the element-by-element parse: the same streams read with the trace
// level at 0 (the walk reads the blocks once the stream is described) and at 1 (every block is an element) leave
// the same parser state and the same report, whatever the stream, its damage and the buffer sizes.
#include "parsers/dv/File_DvDif.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "support/Dv_Writer.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dvdif_walk_test {

using namespace trelvox_test;
using orbicle::File_DvDif;
using orbicle::StreamKind;

namespace {

struct Outcome {
    std::string State;
    std::string Report;
    std::uint64_t Walked_Blocks = 0;
};

// Every field of every stream, then the members that the blocks and packs change.
Outcome Analyse(const std::vector<std::uint8_t>& bytes, std::size_t chunk, bool walk, float parse_speed = 1.0f,
                const std::function<void(orbicle::Analysis_Config&)>& configure = {}) {
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    const float level = global.Get_Trace_Level();
    const std::uint32_t layers = global.Get_Trace_Modificators();
    Outcome outcome;
    {
        orbicle::Analysis_Config config;
        config.Set_File_ParseSpeed(parse_speed);
        if (configure) configure(config);
        // The parser takes the trace level when it is made. A trace level keeps the walk away; with no trace layer
        // chosen nothing is traced, so the element parse runs without building a trace of every block.
        global.Set_Trace_Level(walk ? 0.0f : 1.0f);
        global.Set_Trace_Modificators(0);
        File_DvDif parser;
        parser.Attach_Analysis(&config, nullptr);
        parser.Open_Input(bytes.size());
        std::uint64_t position = 0;
        while (position < bytes.size() && !parser.Is_Finished()) {
            const std::uint64_t size = std::min<std::uint64_t>(chunk, bytes.size() - position);
            parser.Feed_Buffer(bytes.data() + position, size);
            position += size;
            if (parser.Goto_Offset != orbicle::No_Value) {
                position = parser.Goto_Offset;
                parser.Set_Source_Offset(position);
            }
        }
        parser.Finalize_Input();

        for (int kind = 0; kind < 7; ++kind) {
            const auto stream_kind = static_cast<StreamKind>(kind);
            for (std::uint64_t s = 0; s < parser.Count_Streams(stream_kind); ++s)
                for (std::uint64_t f = 0; f < parser.Count_Streams(stream_kind, s); ++f) {
                    const vosk::WideString& value = parser.Get_Field_By_Index(stream_kind, s, f);
                    if (value.empty()) continue;
                    outcome.Report +=
                        std::to_string(kind) + "/" + std::to_string(s) + " " +
                        parser.Get_Field_By_Index(stream_kind, s, f, orbicle::InfoColumn::Name).Encode_Utf8() + "=" +
                        value.Encode_Utf8() + "\n";
                }
        }

        const auto add = [&outcome](const char* name, std::uint64_t value) {
            outcome.State += std::string(name) + "=" + std::to_string(value) + " ";
        };
        add("frames", parser.Frame_Count);
        add("frame_number", parser.Frame_Number);
        add("dts", parser.Timing_Current.DTS);
        add("pts", parser.Timing_Current.PTS);
        add("duration", parser.Timing_Current.Duration);
        add("consumed", parser.Bytes_Consumed_Total);
        add("out_of_sync", parser.Out_Of_Sync_Bytes);
        add("last_sync", parser.Last_Sync_Position);
        add("dsf", parser.Dif.DSF);
        add("apt", parser.Dif.APT);
        add("ap3", parser.Dif.AP3);
        add("disp", parser.Dif.DISP);
        add("two_channels", parser.Dif.Two_Channels_Seen);
        add("fsp_zero", parser.Dif.FSP_Zero_Seen);
        add("video_stype", parser.Dif.Video_STYPE);
        add("is_50", parser.Dif.System_Is_50);
        add("previous_sct", parser.Dif.Previous_SCT);
        add("previous_dseq", parser.Dif.Previous_Dseq);
        add("fsc", parser.Dif.FSC);
        add("fsp", parser.Dif.FSP);
        add("sct", parser.Current_SCT);
        add("dseq", parser.Current_Dseq);
        add("dbn", parser.Current_DBN);
        for (const std::uint8_t dbn : parser.Last_DBN)
            add("last_dbn", dbn);
        add("header_seen", parser.Header_Seen);
        add("tf", parser.TF1 * 4 + parser.TF2 * 2 + parser.TF3);
        add("bytes_per_frame", parser.Bytes_Per_Frame);
        add("audio_stype", parser.Audio_STYPE);
        add("locked", parser.Locked_Mode);
        add("ff_fs_il", parser.FF * 4 + parser.FS * 2 + parser.IL);
        add("video_control", parser.Video_Control_Seen);
        add("timecode", parser.First_Timecode.Is_Valid());
        outcome.State += parser.First_Timecode.Format_Text() + " ";
        add("date", parser.Recorded_Date_Word);
        add("time", parser.Recorded_Time_Word);
        outcome.State += parser.Camera_Settings.Encode_Utf8();
        outcome.Walked_Blocks = parser.Walked_Blocks;
    }
    global.Set_Trace_Level(level);
    global.Set_Trace_Modificators(layers);
    return outcome;
}

Dv_Frame Dated_Frame() {
    Dv_Frame frame;
    frame.Timecode = Dv_Timecode{10, 0, 0, 0, false};
    frame.Recorded_Date = Dv_Date{2003, 6, 20};
    frame.Recorded_Time = Dv_Time{12, 34, 56, 0xFF};
    return frame;
}

// Writes the pack into the first empty VAUX pack slot of every VAUX block of DIF sequence 0.
void Put_Vaux_Pack(Dv_Frame& frame, std::array<std::uint8_t, 5> pack) {
    frame.Block_Hook = [pack](const Dv_Block_Ref& ref, std::uint8_t* block) {
        if (ref.Section != Dv_Section::Vaux || ref.Key.Dseq != 0) return;
        for (int k = 0; k < 15; ++k)
            if (block[3 + 5 * k] == 0xFF) {
                std::copy(pack.begin(), pack.end(), block + 3 + 5 * k);
                return;
            }
    };
}

// Changes every video control pack of the frame: aspect ratio 16:9, progressive.
void Change_Video_Control(const Dv_Block_Ref& ref, std::uint8_t* block) {
    if (ref.Section != Dv_Section::Vaux) return;
    for (int k = 0; k < 15; ++k) {
        std::uint8_t* pack = block + 3 + 5 * k;
        if (pack[0] != 0x61) continue;
        pack[2] = static_cast<std::uint8_t>((pack[2] & 0xF8) | 2);
        pack[3] = static_cast<std::uint8_t>(pack[3] & ~0x10);
    }
}

// Sampling rate code 7 (not defined) in every audio source pack of the frame.
void Unknown_Sampling_Rate(const Dv_Block_Ref& ref, std::uint8_t* block) {
    if (ref.Section == Dv_Section::Audio && block[3] == 0x50) block[7] = static_cast<std::uint8_t>(block[7] | 0x38);
}

// Locked mode flipped in the audio source packs of the even DIF sequences (where the writer puts them in audio
// block 3; in block 0 in the odd ones).
void Flip_Locked_Mode(const Dv_Block_Ref& ref, std::uint8_t* block) {
    if (ref.Section == Dv_Section::Audio && ref.Key.Dseq % 2 == 0 && block[3] == 0x50)
        block[4] = static_cast<std::uint8_t>(block[4] ^ 0x80);
}

struct Stream_Case {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool Walks; // whether the walk takes part
    std::function<void(orbicle::Analysis_Config&)> Configure = {};
};

std::vector<Stream_Case> Stream_Cases() {
    std::vector<Stream_Case> cases;
    const auto make = [](const Dv_Stream_Options& options, const Dv_Frame& frame, std::uint64_t count,
                         const std::function<void(std::uint64_t, Dv_Frame&)>& edit = {}) {
        return Dv_Writer(options).Make_Stream(frame, count, edit);
    };
    Dv_Stream_Options pal;
    Dv_Stream_Options ntsc;
    ntsc.System = Dv_System::System_525_60;
    Dv_Stream_Options dv50;
    dv50.Rate = Dv_Rate::Rate_50;
    Dv_Stream_Options dv100;
    dv100.Rate = Dv_Rate::Rate_100;

    cases.push_back({"625/50", make(pal, Dated_Frame(), 6), true});
    Dv_Frame drop = Dated_Frame();
    drop.Timecode->Drop_Frame = true;
    cases.push_back({"525/60 drop frame", make(ntsc, drop, 7), true});
    cases.push_back({"50 Mbit/s", make(dv50, Dated_Frame(), 5), true});
    cases.push_back({"100 Mbit/s", make(dv100, Dated_Frame(), 4), true});
    cases.push_back({"no time code, no date", make(pal, Dv_Frame{}, 5), true});
    // With video not valid (TF2) the stream is never described: the walk has no part.
    for (const int flag : {0, 1, 2}) {
        Dv_Stream_Options options;
        (flag == 0 ? options.Tf1 : flag == 1 ? options.Tf2 : options.Tf3) = true;
        cases.push_back({flag == 0 ? "TF1" : flag == 1 ? "TF2" : "TF3", make(options, Dated_Frame(), 5), flag != 1});
        cases.push_back(
            {"transmitting flag ignored", make(options, Dated_Frame(), 5), true,
             [](orbicle::Analysis_Config& config) { config.Set_File_DvDif_IgnoreTransmittingFlags(true); }});
    }
    Dv_Stream_Options no_audio;
    no_audio.Audio = false;
    cases.push_back({"no audio", make(no_audio, Dated_Frame(), 5), true});
    Dv_Stream_Options four_channels;
    four_channels.Sampling_Rate = 32000;
    four_channels.Bit_Depth = 12;
    cases.push_back({"12-bit 32 kHz audio", make(four_channels, Dated_Frame(), 5), true});
    // An unknown sampling rate until frame 4: the audio streams come from a source pack read after the stream is
    // described.
    cases.push_back({"audio described from frame 4",
                     make(pal, Dated_Frame(), 6,
                          [](std::uint64_t n, Dv_Frame& f) {
                              if (n < 4) f.Block_Hook = Unknown_Sampling_Rate;
                          }),
                     true});

    cases.push_back({"video control changed from frame 3",
                     make(pal, Dated_Frame(), 6,
                          [](std::uint64_t n, Dv_Frame& f) {
                              if (n >= 3) f.Block_Hook = Change_Video_Control;
                          }),
                     true});
    // Cut in DIF sequence 10 of frame 4 after its audio block 3, whose source pack is the last one read.
    std::vector<std::uint8_t> locked = make(pal, Dated_Frame(), 5, [](std::uint64_t n, Dv_Frame& f) {
        if (n >= 3) f.Block_Hook = Flip_Locked_Mode;
    });
    locked.resize(4 * 144000 + 10 * 12000 + 60 * 80);
    cases.push_back({"audio source changed from frame 3", locked, true});
    cases.push_back({"time code from frame 4",
                     make(pal, Dv_Frame{}, 6,
                          [](std::uint64_t n, Dv_Frame& f) {
                              if (n >= 4) f.Timecode = Dv_Timecode{1, 2, 3, 4, false};
                          }),
                     true});
    cases.push_back({"recording date from frame 3",
                     make(pal, Dv_Frame{}, 5,
                          [](std::uint64_t n, Dv_Frame& f) {
                              if (n >= 3) f = Dated_Frame();
                          }),
                     true});
    Dv_Frame camera = Dated_Frame();
    Put_Vaux_Pack(camera, {0x70, 0xC5, 0x2F, 0x84, 0x80});
    cases.push_back({"camera pack", make(pal, camera, 5), true});
    cases.push_back({"camera pack from frame 3",
                     make(pal, Dated_Frame(), 5,
                          [](std::uint64_t n, Dv_Frame& f) {
                              if (n >= 3) Put_Vaux_Pack(f, {0x70, 0xC5, 0x2F, 0x84, 0x80});
                          }),
                     true});
    Dv_Frame captions = Dated_Frame();
    captions.Caption = std::array<std::uint8_t, 4>{0x94, 0x2C, 0x94, 0x2C};
    cases.push_back({"captions", make(ntsc, captions, 24), true});

    Dv_Frame junk = Dated_Frame();
    junk.Null_Blocks = {700, 701, 1500};
    cases.push_back({"null blocks", make(pal, junk, 5), true});
    // Frame 3 loses its last two DIF sequences; frame 4, the last, carries reserved section types among the
    // video blocks 13 and 14 of DIF sequence 3, and another aspect ratio from sequence 4 on, which the element parse
    // never reads: it looks for the next frame start from the first reserved block.
    std::vector<std::uint8_t> faults = make(pal, Dated_Frame(), 5, [](std::uint64_t n, Dv_Frame& f) {
        if (n == 4)
            f.Block_Hook = [](const Dv_Block_Ref& ref, std::uint8_t* block) {
                if (ref.Key.Dseq >= 4) Change_Video_Control(ref, block);
            };
    });
    faults.erase(faults.begin() + 3 * 144000 + 120000, faults.begin() + 4 * 144000);
    for (std::size_t k = 0; k < 2; ++k)
        faults[3 * 144000 + 120000 + 12000 * 3 + 80 * (20 + k)] = static_cast<std::uint8_t>((5 + k) << 5 | 0x1F);
    cases.push_back({"block order faults", faults, true});

    for (const char* name : {"ffmpeg-pal-3.dv", "ffmpeg-ntsc-3.dv", "ffmpeg-dv50-3.dv", "dv50-ntsc-4.dv",
                             "pal-clean-10.dv", "ntsc-pcm-6.dv", "pal-damaged-25.dv"})
        cases.push_back({name, Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/" + name), true});
    return cases;
}

} // namespace

TEST(DvDifWalk, WalkedBlocksLeaveTheStateAndReportOfTheElementParse) {
    for (const Stream_Case& c : Stream_Cases()) {
        for (const std::size_t chunk : {std::size_t(65536), std::size_t(12345), std::size_t(1000000)}) {
            SCOPED_TRACE(std::string(c.Name) + ", buffers of " + std::to_string(chunk));
            const Outcome elements = Analyse(c.Bytes, chunk, false, 1.0f, c.Configure);
            const Outcome walked = Analyse(c.Bytes, chunk, true, 1.0f, c.Configure);
            EXPECT_EQ(elements.Walked_Blocks, 0u);
            if (c.Walks) {
                EXPECT_GT(walked.Walked_Blocks, 0u);
            }
            EXPECT_FALSE(elements.Report.empty());
            EXPECT_EQ(walked.Report, elements.Report);
            EXPECT_EQ(walked.State, elements.State);
        }
    }
}

TEST(DvDifWalk, NoWalkBeforeTheStreamIsDescribedOrBelowFullParseSpeed) {
    const std::vector<std::uint8_t> stream = Dv_Writer(Dv_Stream_Options{}).Make_Stream(Dated_Frame(), 6);
    // The stream is described at the end of the first DIF sequence of frame 2: the walk reads the rest of the
    // stream, 1,800 blocks a frame.
    const Outcome whole = Analyse(stream, 65536, true);
    EXPECT_EQ(whole.Walked_Blocks, 5u * 1800u - 150u);
    EXPECT_EQ(Analyse(stream, 65536, true, 0.5f).Walked_Blocks, 0u);
    // With the error analysis the scan reads every block: the walk has nothing left.
    EXPECT_EQ(Analyse(stream, 65536, true, 1.0f,
                      [](orbicle::Analysis_Config& config) { config.Set_File_DvDif_Analysis(true); })
                  .Walked_Blocks,
              0u);
}

TEST(DvDifWalk, DamagedStreamsGiveTheSameReportWalkedOrNot) {
    // Bytes overwritten at pseudo-random places (IDs, packs, samples) and cut streams.
    Dv_Frame frame = Dated_Frame();
    frame.Caption = std::array<std::uint8_t, 4>{0x94, 0x2C, 0x94, 0x2C};
    for (const Dv_Rate rate : {Dv_Rate::Rate_25, Dv_Rate::Rate_50}) {
        Dv_Stream_Options options;
        options.Rate = rate;
        const std::vector<std::uint8_t> clean = Dv_Writer(options).Make_Stream(frame, 6);
        std::uint32_t seed = rate == Dv_Rate::Rate_25 ? 4321 : 98765;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        for (int round = 0; round < 16; ++round) {
            SCOPED_TRACE(round);
            std::vector<std::uint8_t> bytes = clean;
            for (int k = 0; k < 60 + round * 40; ++k)
                bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next());
            if (round % 4 == 1) bytes.resize(bytes.size() - next() % (bytes.size() / 2));
            const std::size_t chunk = 500 + next() % 100000;
            const Outcome elements = Analyse(bytes, chunk, false);
            const Outcome walked = Analyse(bytes, chunk, true);
            EXPECT_EQ(walked.Report, elements.Report);
            EXPECT_EQ(walked.State, elements.State);
        }
    }
}

} // namespace dvdif_walk_test
