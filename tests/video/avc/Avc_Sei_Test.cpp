// AVC SEI messages: which sequence parameter set picture timing reads, frame doubling, the time code of the first
// pictures, HDR metadata, and captions and active format data handed to the parsers of the creation points (here
// recording parsers) in display order.
#include "Avc_Test_Support.h"

#include "config/Event_Records.h"
#include "support/Demux_Capture.h"

#include <cstring>

namespace avc_sei_test {

using namespace avc_test_support;

namespace {

constexpr std::uint32_t I = 7, P = 5, B = 6;

// Without pic_struct_present a picture timing message carries no pic_struct, and the tests of
// frame doubling would have nothing to read.
aw::Vui Timing_Vui(bool pic_struct) {
    aw::Vui vui;
    vui.timing = true;
    vui.pic_struct_present = pic_struct;
    return vui;
}

TEST(AvcSei, PictureTimingReadsTheSetOfTheBufferingPeriod) {
    Avc_Sets sets;
    aw::Sps second = sets.Sps;
    second.id = 1;
    second.vui = Timing_Vui(true);
    struct Case {
        bool Buffering_Period;
        bool Two_Sets;
        const char* Frame_Mode;
    };
    // With two sets and no buffering period the parser can't tell which one the timing was written
    // for, so it reports a missing set and fills no mode. A single set is used without being
    // named.
    for (const Case& c :
         {Case{true, true, "Frame doubling"}, Case{false, true, ""}, Case{false, false, "Frame doubling"}}) {
        Avc_Sets used = sets;
        if (!c.Two_Sets) used.Sps.vui = Timing_Vui(true);
        std::vector<std::string> messages;
        // The buffering period goes first, because it names the set that the timing message after
        // it is read with.
        if (c.Buffering_Period) messages.push_back(aw::Buffering_Period(second));
        // The layout of the message depends on the set's VUI, so it has to be written with the set
        // that the parser is expected to choose. Value 7 is frame doubling.
        messages.push_back(aw::Pic_Timing(c.Two_Sets ? second : used.Sps, 7));
        std::vector<std::string> units{used.Sps.Unit()};
        if (c.Two_Sets) units.push_back(second.Unit());
        units.push_back(used.Pps.Unit());
        units.push_back(aw::Sei(messages));
        // The picture itself uses the first set, even where the timing belongs to the second. The
        // choice for the timing therefore can't come from the slice.
        aw::Slice slice;
        units.push_back(slice.Unit(used.Sps, used.Pps));
        trelvox_test::Trace_On trace;
        Avc_Run run;
        run.Run(Padded(aw::Annex_B(units)));
        EXPECT_EQ(run.Video("Format_Settings_FrameMode"), c.Frame_Mode) << c.Buffering_Period << c.Two_Sets;
        EXPECT_EQ(run.Trace.find("Data (seq_parameter_set is missing)") != std::string::npos,
                  !c.Buffering_Period && c.Two_Sets);
    }
}

TEST(AvcSei, FrameDoublingHalvesTheFrameRate) {
    Avc_Sets sets;
    sets.Sps.vui = Timing_Vui(true);
    std::string stream = sets.Units();
    for (std::uint32_t k = 0; k < 4; ++k)
        stream +=
            aw::Annex_B({aw::Sei({aw::Pic_Timing(sets.Sps, 7)})}) + Picture(sets, k == 0 ? I : P, k, 2 * k, k == 0);
    Avc_Run run;
    run.Run(Padded(stream));
    EXPECT_EQ(run.Video("Format_Settings_FrameMode"), "Frame doubling");
    // Each of the four pictures is shown twice, so the 25 frames per second of the VUI become 12.5
    // coded pictures.
    EXPECT_EQ(run.Video("FrameRate"), "12.500");
}

// Each picture lasts what its own picture timing says (three fields for pic_struct 5 and 6, two and three frames for
// 7 and 8): the duration counts them, and so does the rate; pictures of three and two fields in turn are 2:3
// pulldown. 25 frames per second in the VUI.
TEST(AvcSei, PictureStructureCountsTheFieldsShown) {
    struct Case {
        std::vector<std::uint8_t> Structures;
        const char* Expected;
    };
    // In the first row 3 + 2 + 3 + 2 fields, twice, make 20 fields or 10 frames: 400 ms at 25 per
    // second, and 8 pictures in that time are 20 per second. The second row lasts 1 + 2 + 1 + 2 =
    // 6 frames, or 240 ms, and the third 4 * 3 = 12 frames, or 480 ms. The original rate is filled
    // only where the durations vary.
    const Case cases[] = {
        {{5, 4, 6, 3, 5, 4, 6, 3}, "FrameRate=20.000;FrameRate_Original=25.000;ScanOrder=2:3 Pulldown;Duration=400;"},
        {{0, 7, 0, 7}, "FrameRate=16.667;FrameRate_Original=25.000;ScanOrder=;Duration=240;"},
        {{8, 8, 8, 8}, "FrameRate=8.333;FrameRate_Original=;ScanOrder=;Duration=480;"},
    };
    for (const Case& c : cases) {
        Avc_Sets sets;
        sets.Sps.vui = Timing_Vui(true);
        std::string stream = sets.Units();
        std::uint32_t k = 0;
        for (const std::uint8_t structure : c.Structures) {
            stream += aw::Annex_B({aw::Sei({aw::Pic_Timing(sets.Sps, structure)})}) +
                      Picture(sets, k == 0 ? I : P, k, 2 * k, k == 0);
            ++k;
        }
        Avc_Run run;
        run.Run(Padded(stream));
        // The four fields are joined so that a mismatch shows them together, which helps because
        // the rate and the duration depend on the same field count.
        std::string fields;
        for (const char* name : {"FrameRate", "FrameRate_Original", "ScanOrder", "Duration"})
            fields += std::string(name) + "=" + run.Video(name) + ";";
        EXPECT_EQ(fields, c.Expected) << int(c.Structures.front());
    }
}

TEST(AvcSei, FirstTimeCodeIsTheEarliestOfTheFirstPictures) {
    Avc_Sets sets;
    aw::Vui vui = Timing_Vui(true);
    // Two ticks of 1001/60000 s make a frame, which gives 29.97 frames per second, a rate for
    // which drop-frame time codes exist.
    vui.time_scale = 60000;
    vui.num_units_in_tick = 1001;
    sets.Sps.vui = vui;
    const auto timed_picture = [&](std::uint32_t type, std::uint32_t k, std::uint8_t frames) {
        aw::Clock_Timestamp clock;
        // Counting type 4 is drop-frame counting, and it is why the expected time code has a
        // semicolon before the frames.
        clock.counting_type = 4;
        clock.hours = 1;
        clock.n_frames = frames;
        return aw::Annex_B({aw::Sei({aw::Pic_Timing(sets.Sps, 0, {clock})})}) + Picture(sets, type, k, 2 * k, k == 0);
    };
    Avc_Run run;
    // The pictures carry frames 5, 4 and 8 in display order. The result is 4, so a later picture
    // can lower the time code that the first one gave.
    run.Run(Padded(sets.Units() + timed_picture(I, 0, 5) + timed_picture(P, 1, 4) + timed_picture(P, 2, 8)));
    EXPECT_EQ(run.Video("TimeCode_FirstFrame"), "01:00:00;04");
}

TEST(AvcSei, HdrMetadata) {
    Avc_Sets sets;
    sets.Sps.bit_depth_luma_minus8 = sets.Sps.bit_depth_chroma_minus8 = 2;
    aw::Vui vui;
    vui.video_signal_type = true;
    vui.colour_description = true;
    // Primaries 9, transfer 16 and matrix 9 are BT.2020 with PQ. Together with 10 bits and the
    // mastering display message they are what HDR10 is made of.
    vui.colour_primaries = 9;
    vui.transfer_characteristics = 16;
    vui.matrix_coefficients = 9;
    sets.Sps.vui = vui;
    Avc_Run run;
    run.Run(Padded(sets.Units() + aw::Annex_B({aw::Sei({aw::Mastering_Display(), aw::Light_Level(1000, 400)})}) +
                   Picture(sets, I, 0, 0, true)));
    EXPECT_EQ(run.Video("HDR_Format"), "SMPTE ST 2086");
    EXPECT_EQ(run.Video("HDR_Format_Compatibility"), "HDR10");
    EXPECT_EQ(run.Video("MasteringDisplay_ColorPrimaries"), "BT.2020");
    EXPECT_EQ(run.Video("MasteringDisplay_Luminance"), "min: 0.0050 cd/m2, max: 1000 cd/m2");
    EXPECT_EQ(run.Video("MaxCLL"), "1000");
    EXPECT_EQ(run.Video("MaxFALL"), "400");

    // The preferred transfer characteristics come before the colour description's own.
    Avc_Run alternative;
    // A second run with the same sets, whose VUI still says 16, PQ. The message prefers 18, HLG,
    // so the text lists HLG first and keeps PQ after it.
    alternative.Run(
        Padded(sets.Units() + aw::Annex_B({aw::Sei({aw::Alternative_Transfer(18)})}) + Picture(sets, I, 0, 0, true)));
    EXPECT_EQ(alternative.Video("transfer_characteristics"), "HLG / PQ");
}

// cc_data of the pictures, each carrying its display position.
std::string Captioned(const Avc_Sets& sets, std::uint32_t type, std::uint32_t frame_num, std::uint32_t shown,
                      bool idr = false) {
    // The third byte is 'A' plus the display position, so position 3 carries 'D' and a test can
    // read the order from the payloads alone.
    const std::string cc_data = std::string("\xC1\xFF", 2) + static_cast<char>('A' + shown);
    return aw::Annex_B({aw::Sei({aw::Ga94_Cc_Data(cc_data)})}) +
           Picture(sets, type, frame_num, 2 * shown, idr, type == B ? 0 : 2);
}

// Collects the demux events of a run. Codes and Payloads grow together, so one index fits both.
// The handle is the address of this object turned into a number, so the object must outlive the
// run.
struct Demux_Record {
    std::vector<std::uint64_t> Codes;
    std::vector<std::string> Payloads;
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        // The size is checked before the copy, so events of another size are passed over instead
        // of being read as this record.
        if (size != sizeof(orbicle::Demux_Event_Record)) return;
        orbicle::Demux_Event_Record r;
        // Copying into a local record avoids relying on the alignment of the bytes received.
        std::memcpy(&r, record, sizeof r);
        // Only the low 24 bits of the code are compared; the top byte may differ.
        if ((r.Header.Code & 0xFFFFFF) != (orbicle::Event_Code_Demux & 0xFFFFFF)) return;
        auto* self = reinterpret_cast<Demux_Record*>(handle);
        // The last id of the path is kept, which needs a depth of at least one.
        self->Codes.push_back(r.Header.Stream_Ids[r.Header.Stream_Id_Depth - 1]);
        self->Payloads.emplace_back(reinterpret_cast<const char*>(r.Data), static_cast<std::size_t>(r.Data_Size));
    }
};

TEST(AvcSei, CaptionsReachTheirParserInDisplayOrder) {
    Avc_Sets sets;
    sets.Sps.max_num_ref_frames = 1;
    // Coded I P B B P B B; shown I B B P B B P.
    const std::string stream = sets.Units() + Captioned(sets, I, 0, 0, true) + Captioned(sets, P, 1, 3) +
                               Captioned(sets, B, 2, 1) + Captioned(sets, B, 2, 2) + Captioned(sets, P, 2, 6) +
                               Captioned(sets, B, 3, 4) + Captioned(sets, B, 3, 5);
    // The recorders, the demux option and the callback are all in place before the run, since the
    // caption parser is created while the stream is read.
    Recorders_On recorders;
    Demux_Record demux;
    Avc_Run run;
    run.Parser.Demux_Option = 1;
    trelvox_test::Register_Event_Callback(run.Config, &Demux_Record::Receive, &demux);
    run.Run(Padded(stream));
    const Caption_Record& record = Recorded_Captions();
    // One parser serves all seven pictures.
    EXPECT_EQ(record.Made, 1);
    EXPECT_EQ(record.Carrier, 1u);
    // The last picture shown (the P of order 6) is held for reordering until the end, where it goes out too.
    ASSERT_EQ(record.Payloads.size(), 7u);
    for (std::size_t k = 0; k < record.Payloads.size(); ++k)
        EXPECT_EQ(record.Payloads[k], std::string("\xC1\xFF", 2) + static_cast<char>('A' + k));
    ASSERT_EQ(demux.Codes.size(), 7u);
    for (std::size_t k = 0; k < demux.Codes.size(); ++k) {
        EXPECT_EQ(demux.Codes[k], 0x4741393400000003ull); // "GA94" and user_data_type_code 3
        EXPECT_EQ(demux.Payloads[k], record.Payloads[k]);
    }
    // The caption parser's Text stream joins the video's.
    EXPECT_TRUE(run.Parser.Captions_Present);
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode"), "SCTE 128 / A/53 / DTVCC Transport");
}

TEST(AvcSei, CaptionBlockKeepsWhatAPictureCanHold) {
    Avc_Sets sets;
    sets.Sps.max_num_ref_frames = 0;
    std::string stream = sets.Units();
    for (std::uint32_t k = 0; k < 4; ++k)
        stream += aw::Annex_B({aw::Sei({aw::Ga94_Cc_Data(std::string(2000, '\xFC'))})}) +
                  Picture(sets, k == 0 ? I : P, k, 2 * k, k == 0);
    Recorders_On recorders;
    Avc_Run run;
    // 2000 bytes go in with each picture and 96 arrive. The block is cut short rather than
    // dropped, so there are still four payloads.
    run.Run(Padded(stream));
    ASSERT_EQ(Recorded_Captions().Payloads.size(), 4u);
    for (const std::string& payload : Recorded_Captions().Payloads)
        EXPECT_EQ(payload.size(), 96u);
}

TEST(AvcSei, StreamIsDescribedWithoutTheCaptionParsers) {
    Avc_Sets sets;
    // No Recorders_On here, so there is no parser to take the captions. The third picture also has
    // two SEI units before it, one with active format and bar data and one with captions.
    Avc_Run run;
    run.Run(Padded(sets.Units() + Captioned(sets, I, 0, 0, true) + Captioned(sets, P, 1, 1) +
                   aw::Annex_B({aw::Sei({aw::Dtg1_Afd(10), aw::Ga94_Bar_Data(20, 1060)})}) + Captioned(sets, P, 2, 2) +
                   Captioned(sets, P, 3, 3)));
    EXPECT_EQ(run.Video("Format"), "AVC");
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Text), 0u);
    // The data is noted as seen although no Text stream comes of it.
    EXPECT_TRUE(run.Parser.Caption_Data_Seen);
}

TEST(AvcSei, ActiveFormatGetsTheFrameShape) {
    for (const bool square_samples : {true, false}) {
        Avc_Sets sets;
        // Four crop units are eight lines in a 4:2:0 stream of frames only, the step from 1088 to
        // 1080 lines.
        sets.Sps.crop_bottom = 4;
        if (square_samples) {
            aw::Vui vui;
            // Value 1 means square samples. Without a VUI the sample shape is unknown, so the
            // frame shape can't be worked out and the parser is given 255.
            vui.aspect_ratio_idc = 1;
            sets.Sps.vui = vui;
        }
        Recorders_On recorders;
        Avc_Run run;
        run.Run(Padded(sets.Units() + aw::Annex_B({aw::Sei({aw::Dtg1_Afd(10)})}) + Picture(sets, I, 0, 0, true)));
        const Caption_Record& record = Recorded_Afd();
        EXPECT_EQ(record.Made, 1);
        EXPECT_EQ(record.Carrier, 1u);
        EXPECT_EQ(record.Frame_Shape, square_samples ? 1 : 255);
        ASSERT_EQ(record.Payloads.size(), 1u);
        // 0xFA holds the format 10 in its low four bits, with the upper four set. The byte 0x41
        // before it says that an active format follows.
        EXPECT_EQ(record.Payloads[0], "\x41\xFA");
        EXPECT_EQ(run.Video("Width"), "1920");
    }
}

} // namespace

} // namespace avc_sei_test
