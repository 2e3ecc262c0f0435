// Codec configuration, descriptor, channel layout, colour and geometry boxes of sample entries, on DV movies made
// by the box writer (the container's side: which parsers a box keeps or replaces, which fields it fills).
#include "Mpeg4_Test_Support.h"

#include "config/Mpeg4_Audio_Profiles.h"
#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/audio/Channel_Configuration.h"
#include "parsers/audio/aac/File_Aac.h"
#include "parsers/audio/mpegh/File_Mpegh3da.h"
#include "parsers/container/mpeg4/Mpeg4_Channel_Names.h"
#include "parsers/video/Mpeg4v_Profile_Names.h"
#include "support/DtsUhd_Writer.h"
#include "support/Hevc_Writer.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace mpeg4_test {
namespace mpeg4_config_test {
namespace {

using trelvox_test::Box;
using trelvox_test::Dv_Movie_Options;
using trelvox_test::Full_Box;
using trelvox_test::Make_Dv_Movie;
using trelvox_test::Pcm_Audio_Track;

std::string Movie_With_Video_Boxes(const std::string& boxes) {
    Dv_Movie_Options o;
    o.Sample_Entry_Boxes = boxes;
    return Make_Dv_Movie(Pal_Frames(2), o);
}

std::string Movie_With_Audio_Boxes(const std::string& boxes, const std::string& code = "sowt",
                                   const std::string& brand = "qt  ") {
    Dv_Movie_Options o;
    o.Audio = Pcm_Audio_Track{};
    o.Audio->Sample_Entry_Code = code;
    o.Audio->Sample_Entry_Boxes = boxes;
    o.Ftyp->Major_Brand = brand;
    o.Ftyp->Compatible_Brands = {brand};
    return Make_Dv_Movie(Pal_Frames(2), o);
}

// A descriptor: tag, size in one byte, body.
std::string Descr(std::uint8_t tag, const std::string& body) {
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(body.size()) + body;
}

std::string Decoder_Config(std::uint8_t object_type, std::uint32_t buffer, std::uint32_t max, std::uint32_t avg,
                           const std::string& children = {}) {
    std::string body(1, static_cast<char>(object_type));
    body += '\x15'; // audio stream, reserved bit
    body += U32(buffer).substr(1);
    body += U32(max) + U32(avg);
    return Descr(4, body + children);
}

std::string Es_Descr(const std::string& children) {
    return Descr(3, U16(1) + std::string(1, '\0') + children);
}

// ---- Descriptor parser ----

struct Descriptor_Run {
    explicit Descriptor_Run(const std::string& bytes, StreamKind kind = StreamKind::None) {
        Parser.Kind_Of_Stream = kind;
        Parser.Attach_Analysis(&Config, &Trace);
        Parser.Open_Input(bytes.size());
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        Parser.Finalize_Input();
    }
    std::string Field(StreamKind kind, const char* name) {
        return Parser.Query_Field_By_Name(kind, 0, name).Encode_Utf8();
    }
    Trace_On On;
    orbicle::Analysis_Config Config;
    std::string Trace;
    orbicle::File_Mpeg4_Descriptors Parser;
};

TEST(Mpeg4Descriptors, HeaderForms) {
    // Padding is one byte whatever follows; a size in four bytes of 7 bits.
    Descriptor_Run long_size(std::string("\x0E\x80\x80\x80\x05", 5) + U32(7) + std::string(1, '\0'));
    EXPECT_NE(Line_With(long_size.Trace, "Track_ID:").find("7"), std::string::npos);
}

TEST(Mpeg4Descriptors, ObjectTypesAndBitRates) {
    struct Case {
        std::uint8_t Type;
        std::uint32_t Buffer, Max, Avg;
        const char* Format;
        const char* Profile;
        const char* Mode;
        const char* Maximum;
        const char* Parser_Class;
    };
    const Case cases[] = {
        // Without a Format of its own the stream shows its codec ID as the format.
        {0x40, 4096, 4096, 4096, "40", "", "", "", "File_Aac"},
        // AAC, as MPEG audio, is variable or not by its own frames and the track's sample sizes: ffmpeg writes its
        // target as both rates. A maximum above the average is kept.
        {0x66, 0, 0, 128000, "AAC", "Main", "", "", "File_Aac"},
        {0x40, 0, 4116, 4096, "40", "", "", "4116", "File_Aac"},
        {0x40, 0, 4117, 4096, "40", "", "", "4117", "File_Aac"},
        {0xA5, 0, 0, 0, "AC-3", "", "", "", "File_Ac3"},
        {0xA5, 0, 0, 448000, "AC-3", "", "CBR", "", "File_Ac3"},
        {0xA5, 0, 450239, 448000, "AC-3", "", "CBR", "", "File_Ac3"},
        {0xA5, 0, 450241, 448000, "AC-3", "", "VBR", "450241", "File_Ac3"},
        {0x12, 0, 0, 0, "12", "", "", "", ""},
        {0xA2, 0, 0, 0, "3GPP2", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        Descriptor_Run run(Es_Descr(Decoder_Config(c.Type, c.Buffer, c.Max, c.Avg)), StreamKind::Audio);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), c.Format);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format_Profile"), c.Profile);
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate_Mode"), c.Mode);
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate_Maximum"), c.Maximum);
        EXPECT_EQ(run.Parser.Created_Parser_Class, c.Parser_Class);
    }
    Descriptor_Run video(Es_Descr(Decoder_Config(0x6E, 0, 0, 0)));
    EXPECT_EQ(video.Field(StreamKind::Video, "Format"), "MPEG Video");
    EXPECT_EQ(video.Field(StreamKind::Video, "CodecID"), "6E");
}

TEST(Mpeg4Descriptors, InitialObjectDescriptorAndEsIdInc) {
    const std::string iod = Descr(0x10, U16(0x004F) + std::string("\xFF\xFF\x29\xFF\xFF", 5));
    Descriptor_Run pending(iod);
    ASSERT_EQ(pending.Parser.Es_Id_Map.size(), 1U);
    EXPECT_EQ(pending.Parser.Es_Id_Map.begin()->first, 0xFFFFFFFFU);
    EXPECT_EQ(pending.Parser.Es_Id_Map.begin()->second.Stream_Kind, StreamKind::Audio);
    EXPECT_EQ(pending.Parser.Es_Id_Map.begin()->second.Profile_Level.Encode_Utf8(), "AAC@L2");

    const std::string with_inc =
        Descr(0x10, U16(0x004F) + std::string("\xFF\xFF\x29\xFF\xFF", 5) + Descr(0x0E, U32(1)));
    Descriptor_Run moved(with_inc);
    ASSERT_EQ(moved.Parser.Es_Id_Map.size(), 1U);
    EXPECT_EQ(moved.Parser.Es_Id_Map.begin()->first, 1U);
}

TEST(Mpeg4Descriptors, VisualProfileLevelNames) {
    const std::pair<std::uint32_t, const char*> cases[] = {{0x01, "Simple@L1"},
                                                           {0xF7, "Advanced Simple@L3b"},
                                                           {0xEB, "Simple Studio@L5"},
                                                           {0xEC, "Simple Studio@L6"},
                                                           {0xE8, "Core Studio@L4"},
                                                           {0x15, "AVC"},
                                                           {0x7F, "AVC"},
                                                           {0x00, ""},
                                                           {0x07, ""},
                                                           {0x0A, ""},
                                                           {0xF6, ""},
                                                           {0xFE, ""},
                                                           {0xFF, ""}};
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(orbicle::Get_Mpeg4v_Profile_Level_Name(code), name) << code;
    // An initial object descriptor naming only a visual level.
    Descriptor_Run run(Descr(0x10, U16(0x004F) + std::string("\xFF\xFF\xFF\xF3\xFF", 5) + Descr(0x0E, U32(1))));
    ASSERT_EQ(run.Parser.Es_Id_Map.count(1), 1U);
    EXPECT_EQ(run.Parser.Es_Id_Map.at(1).Stream_Kind, StreamKind::Video);
    EXPECT_EQ(run.Parser.Es_Id_Map.at(1).Profile_Level.Encode_Utf8(), "Advanced Simple@L3");
}

TEST(Mpeg4Descriptors, SpecificInfoWithoutConfigUnderAudio) {
    Descriptor_Run run(Descr(5, std::string("\x12\x10", 2)), StreamKind::Audio);
    EXPECT_EQ(run.Parser.Created_Parser_Class, "File_Aac");
}

// A descriptor with four size bytes, so that any nesting fits.
std::string Long_Descr(std::uint8_t tag, const std::string& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string out(1, static_cast<char>(tag));
    for (const int shift : {21, 14, 7})
        out += static_cast<char>(0x80 | ((n >> shift) & 0x7F));
    out += static_cast<char>(n & 0x7F);
    return out + body;
}

// ES descriptors whose decoder configuration is an object descriptor stream holding the next level, 20 deep.
std::string Nested_Object_Descriptor_Streams() {
    std::string deep = Es_Descr(Decoder_Config(0x40, 0, 0, 0));
    for (int i = 0; i < 20; ++i) {
        const std::string config = std::string("\x01\x05", 2) + std::string(11, '\0') + Long_Descr(5, deep);
        deep = Long_Descr(3, U16(1) + std::string(1, '\0') + Long_Descr(4, config));
    }
    return deep;
}

TEST(Mpeg4Descriptors, BadSizesAndDeepNesting) {
    // A size beyond its parent is marked in the trace and read within the parent.
    Descriptor_Run beyond(Es_Descr(std::string("\x04\x7F\x40", 3)), StreamKind::Audio);
    EXPECT_NE(Line_With(beyond.Trace, "Size is wrong"), "");
    EXPECT_TRUE(beyond.Parser.Is_Finished());

    // Nested analyses stop at the nesting bound, whatever the input holds.
    Descriptor_Run deep(Nested_Object_Descriptor_Streams(), StreamKind::Audio);
    EXPECT_TRUE(deep.Parser.Is_Finished());
    std::size_t levels = 0;
    for (std::size_t at = deep.Trace.find("DecoderSpecificInfo ("); at != std::string::npos;
         at = deep.Trace.find("DecoderSpecificInfo (", at + 1))
        ++levels;
    EXPECT_GT(levels, 2U);
    EXPECT_LE(levels, orbicle::File_Mpeg4_Descriptors::Max_Nesting);

    // A long run of size bytes, a descriptor cut in its fixed fields.
    const std::string inputs[] = {std::string(1, '\x04') + std::string(5000, '\x80'), std::string("\x04\x0D\x40", 3)};
    for (const std::string& input : inputs) {
        Descriptor_Run run(input, StreamKind::Audio);
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
}

TEST(Mpeg4Descriptors, AudioProfileLevelTexts) {
    EXPECT_EQ(orbicle::Build_Mpeg4_Audio_Profile_Level_Text(76), "Low Delay AAC v2@L1");
    for (const int code : {61, 67, 77, 79, 88, 200, 254, 255})
        EXPECT_EQ(orbicle::Build_Mpeg4_Audio_Profile_Level_Text(static_cast<std::uint8_t>(code)), "") << code;
    EXPECT_EQ(orbicle::Build_Audio_Profile_Level_Code_Text(19, 0), "254");
    EXPECT_EQ(orbicle::Build_Audio_Profile_Level_Code_Text(20, 0), "255");
}

// ---- Channel layout names ----

// Each predefined layout's positions name as many loudspeakers as its layout lists: no channel left out
// (the LFE of 6.1 and of 7.1 with front centres) and none added.
TEST(Mpeg4ChannelNames, LayoutTagPositionsCountEveryChannel) {
    const auto words = [](const std::string& text) {
        std::size_t count = 0;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            if (word.back() != ':' && word.front() != '(') ++count;
        return count;
    };
    for (std::uint16_t tag = 100; tag <= 146; ++tag) {
        std::string positions = orbicle::Get_Chan_Layout_Tag_Positions(tag);
        std::replace(positions.begin(), positions.end(), ',', ' ');
        // "LFE: L R" names two channels by its letters.
        for (std::size_t at; (at = positions.find("LFE:")) != std::string::npos;)
            positions.erase(at, 4);
        const std::string layout = orbicle::Get_Chan_Layout_Tag_Layout(tag);
        EXPECT_EQ(layout.find(','), std::string::npos) << tag << ": " << layout;
        EXPECT_NE(layout.back(), ' ') << tag;
        EXPECT_EQ(words(positions), words(layout)) << tag << ": " << orbicle::Get_Chan_Layout_Tag_Positions(tag);
    }
}

TEST(Mpeg4ChannelNames, Table) {
    EXPECT_EQ(orbicle::Get_Chan_Label_Name(65536), "Discrete-0");
    EXPECT_EQ(orbicle::Get_Chan_Label_Name(65537), "Discrete-1");
    EXPECT_EQ(orbicle::Get_Chan_Label_Name(131072), "131072");
    EXPECT_EQ(orbicle::Get_Chan_Label_Name(20), "20");
    EXPECT_EQ(orbicle::Get_Chan_Label_Name(0), "");
    EXPECT_EQ(orbicle::Get_Chan_Bitmap_Positions(0x7), "Front: L C R");
    EXPECT_EQ(orbicle::Get_Chan_Bitmap_Positions(0x3F), "Front: L C R, Back: L R, LFE");
    EXPECT_EQ(orbicle::Get_Chan_Bitmap_Positions(0x60F), "Front: L C R, Side: L R, LFE");
    EXPECT_EQ(orbicle::Get_Chan_Bitmap_Positions(0x8), ", LFE");
    EXPECT_EQ(orbicle::Get_Chan_Label_Positions(0x7E), "Front: L C R, Back: L R, LFE");
    EXPECT_EQ(orbicle::Get_Chan_Label_Positions((1ULL << 38) | (1ULL << 39)), "Front: L R (Matrix)");
    EXPECT_EQ(orbicle::Get_Chan_Label_Positions(0x6 | (1ULL << 38) | (1ULL << 39)), "Front: L R, Front: L R (Matrix)");
    EXPECT_STREQ(orbicle::Get_Chan_Layout_Tag_Layout(141), "C L R Ls Rs Cs");
    EXPECT_STREQ(orbicle::Get_Chan_Layout_Tag_Positions(125), "Front: L C R, Side: L R, Back: C, LFE");
    EXPECT_STREQ(orbicle::Get_Chan_Layout_Tag_Layout(99), "");
    EXPECT_STREQ(orbicle::Get_Chan_Layout_Tag_Positions(147), "");
    EXPECT_EQ(orbicle::Get_Auro_Channel_Positions(0x1BF), "Front: L C R, Side: L R, Back: L R, LFE");
    EXPECT_EQ(orbicle::Get_Auro_Channel_Positions2(0x1BF), "3/2/2.1");
    EXPECT_EQ(orbicle::Get_Auro_Channel_Positions(0x663F), "Front: L C R, Side: L R, TopFront: L R, TopRear: L R, LFE");
    EXPECT_EQ(orbicle::Get_Auro_Channel_Positions2(0x663F), "3/2/0.1.4");
    EXPECT_STREQ(orbicle::Get_Auro_Layout_Name(0x663F), "5.1+4H (9.1)");
    EXPECT_EQ(orbicle::Get_Auro_Channel_Positions2(0x7FBF), "3/2/2.1.6");
    EXPECT_EQ(orbicle::Get_Auro_Layout_Name(0x3F), nullptr);
}

TEST(Mpeg4ChannelNames, ChannelConfigurations) {
    struct Case {
        std::uint8_t Code;
        bool Extended, Wrapped;
        const char* Text;
    };
    const Case cases[] = {
        {0, false, false, ""},
        {1, false, false, "M"},
        {1, true, true, " (M)"},
        {6, false, false, "C L R Ls Rs LFE"},
        {6, true, false, "L R C LFE Ls Rs"},
        {6, true, true, " (L R C LFE Ls Rs)"},
        {13, false, false, "C L R Lw Rw Lss Rss Lsr Rsr Cs LFE LFE2 Cv Lv Rv Lvss Rvss Ts Lvr Rvr Cvr Cb Lb Rb"},
        {14, false, false, "ChannelLayout14"},
        {14, false, true, ""},
        {20, true, false, "L R C LFE Lsr Rsr Lss Rss Lv Rv Lvr Rvr Lscr Rscr"},
        {21, true, false, "ChannelLayout21"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orbicle::Get_Channel_Layout_From_Configuration(c.Code, c.Extended, c.Wrapped), c.Text)
            << static_cast<int>(c.Code) << ' ' << c.Extended << c.Wrapped;
    const std::int32_t indices[] = {0, 1, 99};
    EXPECT_EQ(orbicle::Build_Channel_Layout_Text(indices, 3), "L R 99");
    EXPECT_EQ(orbicle::Build_Channel_Layout_Text(nullptr, 3), "");
    EXPECT_EQ(orbicle::Get_Output_Channel_Position_Name(42), "Rsr");
    EXPECT_EQ(orbicle::Get_Output_Channel_Position_Name(126), "OutputChannelPosition126");
}

// ---- Channel layout boxes ----

TEST(Mpeg4ChannelLayouts, ChanForms) {
    const auto chan = [](std::uint32_t tag, std::uint32_t bitmap, std::vector<std::uint32_t> labels) {
        std::string body = U32(tag) + U32(bitmap) + U32(static_cast<std::uint32_t>(labels.size()));
        for (const std::uint32_t label : labels)
            body += U32(label) + U32(0) + U32(0) + U32(0) + U32(0);
        return Full_Box("chan", 0, 0, body);
    };
    struct Case {
        std::string Box;
        const char* Positions;
        const char* Layout;
    };
    const Case cases[] = {
        {chan((101 << 16) | 2, 0, {}), "Front: L R", "L R"},
        {chan(0x10000, 0x7, {}), "Front: L C R", "L R C"},
        {chan(0, 0, {1, 2, 3}), "Front: L C R", "L R C"},
        {chan(0, 0, {1, 65536}), "L Discrete-0", "L Discrete-0"},
        {chan((100 << 16) | 1, 0, {42}), "Mono", "M"},
        // More descriptions announced than the box holds: the ones held are read.
        {Full_Box("chan", 0, 0, U32(0) + U32(0) + U32(50) + U32(1) + std::string(16, '\0')), "Front: L", "L"},
    };
    for (const Case& c : cases) {
        Mpeg4_Run run;
        run.Run(Movie_With_Audio_Boxes(c.Box));
        EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelPositions"), c.Positions);
        EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelLayout"), c.Layout);
    }
}

TEST(Mpeg4ChannelLayouts, ChnlForms) {
    // The PCM entry announces two channels; an MP4 file gives no default layout of its own.
    struct Case {
        std::string Body;
        const char* Layout;
    };
    const Case cases[] = {
        {std::string("\x01\x06", 2) + U64(0), "C L R Ls Rs LFE"},
        {std::string("\x01\x00\x02\x03", 4), "C LFE"},
        // A speaker at an explicit position (azimuth, elevation): no layout.
        {std::string("\x01\x00\x00\x7E\x00\x2D\x10", 7), ""},
        // More speakers announced than bytes: the one held is read.
        {std::string("\x01\x00\x01", 3), "R"},
        // Objects only.
        {std::string("\x02\x04", 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Layout);
        Mpeg4_Run run;
        run.Run(Movie_With_Audio_Boxes(Full_Box("chnl", 0, 0, c.Body), "sowt", "mp42"));
        EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelLayout"), c.Layout);
    }
}

TEST(Mpeg4ChannelLayouts, CountsBeyondTheBoxAreReported) {
    struct Case {
        std::string Box;
        const char* Field;
        const char* Text;
    };
    const Case cases[] = {
        {Full_Box("chan", 0, 0, U32(0) + U32(0) + U32(50) + U32(1) + std::string(16, '\0')),
         "ConformanceErrors moov trak mdia minf stbl stsd sowt chan NumberChannelDescriptions",
         "Value 50 is bigger than what the element can contain 1"},
        {Full_Box("chnl", 0, 0, std::string("\x01\x00\x01", 3)),
         "ConformanceErrors moov trak mdia minf stbl stsd sowt chnl speaker_position",
         "Value 2 is bigger than what the element can contain 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Box.substr(4, 4));
        Mpeg4_Run run;
        run.Run(Movie_With_Audio_Boxes(c.Box, "sowt", "mp42"));
        EXPECT_EQ(run.Field(StreamKind::General, c.Field).rfind(c.Text, 0), 0U)
            << run.Field(StreamKind::General, c.Field);
    }
    // Descriptors nested beyond the bound in an "esds" end the analysis normally.
    Mpeg4_Run deep;
    deep.Run(Movie_With_Audio_Boxes(Full_Box("esds", 0, 0, Nested_Object_Descriptor_Streams())));
    EXPECT_TRUE(deep.Parser.Is_Finished());
    EXPECT_EQ(deep.Parser.Count_Streams(StreamKind::Audio), 2U);
}

TEST(Mpeg4ChannelLayouts, StereoDefaultOfQuickTimeOnly) {
    Mpeg4_Run quicktime;
    quicktime.Run(Movie_With_Audio_Boxes({}));
    EXPECT_EQ(quicktime.Field(StreamKind::Audio, "ChannelPositions"), "Front: L R");
    EXPECT_EQ(quicktime.Field(StreamKind::Audio, "ChannelLayout"), "L R");
    Mpeg4_Run mp4;
    mp4.Run(Movie_With_Audio_Boxes({}, "sowt", "mp42"));
    EXPECT_EQ(mp4.Field(StreamKind::Audio, "ChannelPositions"), "");
}

TEST(Mpeg4ChannelLayouts, AuroCx) {
    const std::string acxd = Box("acxd", std::string(36, '\0') + U16(0x1BF));
    Mpeg4_Run run;
    run.Run(Movie_With_Audio_Boxes(acxd));
    EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "8");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelLayout"), "L R C LFE Ls Rs Lb Rb");
    // The PCM parser's settings come first, the layout name of the box stays with them.
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format_Settings"), "Little / Signed / 7.1");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)_Original"), "2");
}

// ---- Audio configuration ----

TEST(Mpeg4AudioConfig, EsdsNamingAacReplacesPcm) {
    const std::string esds = Full_Box("esds", 0, 0, Es_Descr(Decoder_Config(0x40, 0, 0, 0)));
    Mpeg4_Run run;
    run.Run(Movie_With_Audio_Boxes(esds));
    const auto& track = run.Parser.Tracks.at(2);
    EXPECT_FALSE(track.Is_Pcm);
    // The AAC parser is the track's only one: the PCM ones are gone.
    ASSERT_EQ(track.Parsers.size(), 1u);
    EXPECT_NE(dynamic_cast<const orbicle::File_Aac*>(track.Parsers.front().get()), nullptr);
    EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID").rfind("sowt-40", 0), 0u);
}

TEST(Mpeg4AudioConfig, EsdsOfAacOrMpegAudioRemovesTheBitDepth) {
    // The sample entry's sample size gives the bit depth of a compressed stream; a descriptor naming AAC or MPEG
    // audio takes it away. A PCM format that the descriptor does not replace keeps it.
    struct Case {
        const char* Entry;
        std::string Boxes;
        const char* Bit_Depth;
    };
    const Case cases[] = {
        {"aac ", {}, "16"},
        {"aac ", Full_Box("esds", 0, 0, Es_Descr(Decoder_Config(0x66, 0, 0, 0))), ""},
        {".mp3", Full_Box("esds", 0, 0, Es_Descr(Decoder_Config(0x6B, 0, 0, 0))), ""},
        {"sowt", Full_Box("esds", 0, 0, Es_Descr(Decoder_Config(0x66, 0, 0, 0))), "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Entry) + (c.Boxes.empty() ? "" : " esds"));
        Mpeg4_Run run;
        run.Run(Movie_With_Audio_Boxes(c.Boxes, c.Entry));
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), c.Bit_Depth);
    }
}

TEST(Mpeg4AudioConfig, InitialObjectDescriptorProfileReachesTheStream) {
    // An "esds" holding an initial object descriptor with only an audio level, for track 2.
    const std::string iod = Descr(0x10, U16(0x004F) + std::string("\xFF\xFF\x29\xFF\xFF", 5) + Descr(0x0E, U32(2)));
    Mpeg4_Run run;
    run.Run(Movie_With_Audio_Boxes(Full_Box("esds", 0, 0, iod), "sowt", "mp42"));
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format_Profile"), "AAC@L2");
    // An entry for another track reaches nothing.
    const std::string other = Descr(0x10, U16(0x004F) + std::string("\xFF\xFF\x29\xFF\xFF", 5) + Descr(0x0E, U32(9)));
    Mpeg4_Run elsewhere;
    elsewhere.Run(Movie_With_Audio_Boxes(Full_Box("esds", 0, 0, other), "sowt", "mp42"));
    EXPECT_EQ(elsewhere.Field(StreamKind::Audio, "Format_Profile"), "");
}

TEST(Mpeg4AudioConfig, MovieInitialObjectDescriptorBeforeTheTracks) {
    Dv_Movie_Options o;
    o.Audio = Pcm_Audio_Track{};
    o.Ftyp->Major_Brand = "mp42";
    o.Ftyp->Compatible_Brands = {"mp42"};
    std::string movie = Make_Dv_Movie(Pal_Frames(2), o);
    const std::string iods =
        Full_Box("iods", 0, 0, Descr(0x10, U16(0x004F) + std::string("\xFF\xFF\x29\xFF\xFF", 5) + Descr(0x0E, U32(2))));
    Insert_After(movie, "moov/mvhd", iods);
    Mpeg4_Run run;
    run.Run(movie);
    // The record the box made for no track yet is taken by the first track header; the map stays.
    ASSERT_EQ(run.Parser.Es_Id_Map.count(2), 1U);
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format_Profile"), "AAC@L2");
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 2U); // the track's and the DV audio
}

TEST(Mpeg4AudioConfig, ReplacingAndCreatingBoxes) {
    // mhaC replaces the PCM parsers by the MPEG-H parser but leaves the PCM flag; iacb on a track with parsers
    // keeps them. Both are listed.
    Mpeg4_Run mhac;
    mhac.Run(Movie_With_Audio_Boxes(Box("mhaC", std::string("\x01\x0D\x00", 3))));
    ASSERT_EQ(mhac.Parser.Tracks.at(2).Parsers.size(), 1U);
    EXPECT_NE(dynamic_cast<orbicle::File_Mpegh3da*>(mhac.Parser.Tracks.at(2).Parsers[0].get()), nullptr);
    EXPECT_TRUE(mhac.Parser.Tracks.at(2).Is_Pcm);
    EXPECT_EQ(mhac.Field(StreamKind::Audio, "CodecConfigurationBox"), "mhaC");
    Mpeg4_Run iacb;
    iacb.Run(Movie_With_Audio_Boxes(Box("iacb", std::string("\x01\x00", 2))));
    EXPECT_FALSE(iacb.Parser.Tracks.at(2).Parsers.empty());
    EXPECT_EQ(iacb.Field(StreamKind::Audio, "CodecConfigurationBox"), "iacb");
}

// A QuickTime sound description keeps its codec configuration inside the "wave" box: read there as beside it.
TEST(Mpeg4AudioConfig, ConfigurationInsideTheWaveBox) {
    Mpeg4_Run run;
    run.Run(Read_Fixture("alac-wave.mov"));
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "ALAC");
    EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), "16");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
}

// Compressed sound of QuickTime movies: a sample table that counts sample frames of size 1 takes its bytes from the
// packets of the version 1 sound description; one that counts packets of their real size (ffmpeg's IMA ADPCM) is
// not corrected as if it counted frames.
TEST(Mpeg4AudioConfig, CompressedSoundSizeFromItsPackets) {
    struct Case {
        const char* Fixture;
        const char* Stream_Size;
        const char* Bit_Rate;
        const char* Nominal; // the WAVE format record's rate, taken to packets of 17 bytes per 16 once
    };
    for (const Case c : {Case{"adpcm-ms.mov", "2048", "64000", "128000"}, Case{"ima4.mov", "23460", "187305", ""},
                         Case{"adpcm-ima-wav.mov", "2048", "64000", "136000.000"}})
        for (const std::size_t chunk : {std::size_t{0x40000}, std::size_t{4096}, std::size_t{997}}) {
            Mpeg4_Run run;
            run.Run(Read_Fixture(c.Fixture), orbicle::No_Value, chunk);
            EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), c.Stream_Size) << c.Fixture << ' ' << chunk;
            EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate"), c.Bit_Rate) << c.Fixture << ' ' << chunk;
            EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate_Nominal"), c.Nominal) << c.Fixture << ' ' << chunk;
        }
}

TEST(Mpeg4AudioConfig, EsdsNamingNoFormatKeepsParsers) {
    const std::string esds = Full_Box("esds", 0, 0, Es_Descr(Decoder_Config(0x12, 0, 0, 64000)));
    Mpeg4_Run run;
    run.Run(Movie_With_Audio_Boxes(esds));
    EXPECT_TRUE(run.Parser.Tracks.at(2).Is_Pcm);
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM");
    EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate_Nominal"), "64000");
}

TEST(Mpeg4AudioConfig, Boxes) {
    // udts: base 48000 Hz, rate mod 1, 512 samples, 2048-byte payloads.
    std::string udts_body = std::string("\x00\x00", 2) + U32(0) + std::string("\xA0\x00", 2);
    Mpeg4_Run udts;
    udts.Run(Movie_With_Audio_Boxes(Box("udts", udts_body), "dtsx"));
    EXPECT_EQ(udts.Field(StreamKind::Audio, "SamplingRate"), "96000");
    EXPECT_EQ(udts.Field(StreamKind::Audio, "SamplesPerFrame"), "512");
    EXPECT_EQ(udts.Field(StreamKind::Audio, "BitRate_Maximum"), "3072000");

    // pcmC on a PCM track sets the bit depth; dac3 under a Nero "sac3" entry of version 2 makes nothing.
    Mpeg4_Run pcmc;
    pcmc.Run(Movie_With_Audio_Boxes(Full_Box("pcmC", 0, 0, std::string("\x01\x18", 2))));
    EXPECT_EQ(pcmc.Field(StreamKind::Audio, "BitDepth"), "24");
    Mpeg4_Run sac3;
    sac3.Run(Movie_With_Audio_Boxes(Box("dac3", std::string("\x02\x00\x00", 3)), "sac3"));
    EXPECT_TRUE(sac3.Parser.Tracks.at(2).Parsers.empty());
}

TEST(Mpeg4AudioConfig, DtsChannelLayoutBox) {
    // ddts: 48000 Hz, 16 bits, no core layout, ChannelLayout 0x000F (C, L R, Ls Rs, LFE).
    bit_writer::Bit_Writer bits;
    bits.Put(1, 2);       // FrameDuration
    bits.Put(0, 5 + 1);   // StreamConstruction, CoreLFEPresent
    bits.Put(0, 6 + 14);  // CoreLayout, CoreSize
    bits.Put(0, 1 + 3);   // StereoDownmix, RepresentationType
    bits.Put(0x000F, 16); // ChannelLayout
    bits.Put(0, 8);
    const std::string body = U32(48000) + U32(1509000) + U32(1509000) + std::string(1, '\x10') +
                             std::string(bits.Data.begin(), bits.Data.end());
    Mpeg4_Run run;
    run.Run(Movie_With_Audio_Boxes(Box("ddts", body), "dtsc"));
    EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelPositions"), "Front: L C R, Side: L R, LFE");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelPositions/String2"), "3/2/0.1");
}

TEST(Mpeg4AudioConfig, DtsUhdTrackFilledAfterTwoFrames) {
    // "dtsx" samples of one DTS-UHD sync frame each (80 bytes: the sample size of 40 two-byte channels).
    const dtsuhd_writer::Bytes frame = dtsuhd_writer::Frame(dtsuhd_writer::Frame_Fields{});
    ASSERT_EQ(frame.size(), 80U);
    Dv_Movie_Options o;
    o.Audio = Pcm_Audio_Track{};
    o.Audio->Sample_Entry_Code = "dtsx";
    o.Audio->Sample_Entry_Boxes = Box("udts", std::string("\x00\x00", 2) + U32(0) + std::string("\xA0\x00", 2));
    o.Audio->Channels = 40;
    o.Audio->Bytes_Per_Video_Frame = 160;
    for (int k = 0; k < 4; ++k)
        o.Audio->Data.append(frame.begin(), frame.end());
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Pal_Frames(2), o));
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "DTS-UHD");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "6");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelLayout"), "L C R LFE Ls Rs");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Loudness LongTermLoudness"), "-27.00");
}

// ---- Video configuration on the DV road ----

TEST(Mpeg4VideoConfig, AvcConfigurationReplacesTheDvParser) {
    Dv_Movie_Options o;
    o.Sample_Entry_Code = "dvc ";
    o.Stts_Before_Stsd = true;
    o.Sample_Entry_Boxes = Box("avcC", std::string("\x01\x64\x00\x1F\xFF\xE0\x00", 7));
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Pal_Frames(2), o));
    const auto& track = run.Parser.Tracks.at(1);
    EXPECT_FALSE(track.Is_Dv);
    EXPECT_EQ(run.Dv_Parser(), nullptr);
    EXPECT_FALSE(run.Stts_List());
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecConfigurationBox"), "avcC");
}

TEST(Mpeg4VideoConfig, OtherCodecConfigurationsReplaceTheDvParser) {
    const std::string boxes[] = {Box("hvcC", std::string(23, '\0')), Box("av1C", std::string("\x81\x00\x0C\x00", 4)),
                                 Box("av2C", std::string(4, '\0')), Full_Box("apvC", 0, 0, std::string(4, '\0'))};
    for (const std::string& box : boxes) {
        SCOPED_TRACE(box.substr(4, 4));
        Mpeg4_Run run;
        run.Run(Movie_With_Video_Boxes(box));
        EXPECT_FALSE(run.Parser.Tracks.at(1).Is_Dv);
        EXPECT_EQ(run.Dv_Parser(), nullptr);
        EXPECT_EQ(run.Field(StreamKind::Video, "CodecConfigurationBox"), box.substr(4, 4));
    }
}

// PNG pictures in MP4 are named by the decoder configuration's object type (0x6D) under an "mp4v" entry.
TEST(Mpeg4VideoConfig, PngNamedByTheObjectType) {
    for (const float speed : {0.5F, 1.0F}) {
        Mpeg4_Run run(speed);
        run.Run(Read_Fixture("png-2.mp4"));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "PNG") << speed;
        EXPECT_EQ(run.Field(StreamKind::Video, "Compression_Mode"), "Lossless") << speed;
        EXPECT_EQ(run.Field(StreamKind::Video, "BitDepth"), "8") << speed;
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 0u) << speed;
    }
}

// An "mp4v" entry's format is the one its decoder configuration names, also when no sample reaches that format's
// parser (here the samples are not of that format, as in a file cut before them).
TEST(Mpeg4VideoConfig, Mp4vEntryTakesTheObjectTypesFormat) {
    const std::pair<std::uint8_t, const char*> rows[] = {
        {0x20, "MPEG-4 Visual"}, {0x61, "MPEG Video"}, {0x6A, "MPEG Video"}, {0x6C, "JPEG"}};
    for (const auto& [object_type, format] : rows) {
        Dv_Movie_Options o;
        o.Sample_Entry_Code = "mp4v";
        o.Sample_Entry_Boxes = Full_Box("esds", 0, 0, Es_Descr(Decoder_Config(object_type, 0, 0, 0)));
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(Pal_Frames(2), o));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), format) << int{object_type};
    }
}

TEST(Mpeg4VideoConfig, AvcVersion2KeepsTheDvParser) {
    Mpeg4_Run run;
    run.Run(Movie_With_Video_Boxes(Box("avcC", std::string("\x02\x64\x00", 3)) + Box("hvcE", "x")));
    EXPECT_NE(run.Dv_Parser(), nullptr);
    EXPECT_GT(run.Frames_Analysed(), 0U);
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecConfigurationBox"), "avcC+hvcE");
}

TEST(Mpeg4VideoConfig, SmallBoxes) {
    struct Case {
        std::string Boxes;
        const char* Field;
        const char* Value;
    };
    const Case cases[] = {
        {Box("dvc1", std::string("\x80", 1) + std::string(20, '\0')), "Format_Profile", "@"},
        {Box("d263", "xyzw" + std::string("\x00\x2D\x03", 3)), "Format_Profile", "3@4.5"},
        {Box("d263", "xyzw" + std::string("\x00\x2D\x03", 3)), "Encoded_Library/String", "xyzw"},
        {Box("d263", "noki" + std::string("\x01\x2D\x03", 3)), "Encoded_Library/String", "Nokia Revision 1"},
        {Box("d263", "moto" + std::string("\x00\x2D\x03", 3)), "Encoded_Library_Name", "Motorola"},
        {Box("fiel", std::string("\x02\x0E", 2)), "ScanType", "Interlaced"},
        {Box("fiel", std::string("\x02\x0E", 2)), "ScanOrder", "BFF"},
        {Box("fiel", std::string("\x02\x0E", 2)), "ScanType_StoreMethod", "InterleavedFields"},
        {Box("cuvv", U16(0) + std::string(22, '\0')), "HDR_Format", "HDR Vivid"},
        {Box("cuvv", U16(0) + std::string(22, '\0')), "HDR_Format_Version", ""},
        {Box("clli", U16(1000) + U16(400)), "MaxCLL", "1000 cd/m2"},
        {Box("clap", U32(700) + U32(0) + U32(576) + U32(1) + std::string(16, '\0')), "Width_CleanAperture", ""},
        {Box("clap", U32(702) + U32(1) + U32(576) + U32(1) + std::string(16, '\0')), "Width_CleanAperture", "702"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        Mpeg4_Run run;
        run.Run(Movie_With_Video_Boxes(c.Boxes));
        EXPECT_EQ(run.Field(StreamKind::Video, c.Field), c.Value);
    }
}

TEST(Mpeg4VideoConfig, HdrAndLayeredBoxes) {
    // Mastering display values and the ambient viewing record. The HDR10 claim of the box is withdrawn at completion:
    // the DV picture of the test movie is 8-bit.
    const std::string mdcv = Box("mdcv", U16(13250) + U16(34500) + U16(7500) + U16(3000) + U16(34000) + U16(16000) +
                                             U16(15635) + U16(16450) + U32(10000000) + U32(50));
    Mpeg4_Run hdr;
    hdr.Run(Movie_With_Video_Boxes(mdcv + Box("amve", U32(3140000) + U16(15635) + U16(16450))));
    EXPECT_EQ(hdr.Field(StreamKind::Video, "HDR_Format"), "SMPTE ST 2086");
    EXPECT_EQ(hdr.Field(StreamKind::Video, "HDR_Format_Compatibility"), "");
    EXPECT_EQ(hdr.Field(StreamKind::Video, "MasteringDisplay_ColorPrimaries"), "Display P3");
    EXPECT_EQ(hdr.Field(StreamKind::Video, "MasteringDisplay_Luminance"), "min: 0.0050 cd/m2, max: 1000 cd/m2");
    EXPECT_EQ(hdr.Field(StreamKind::Video, "AmbientViewingEnvironment_Illuminance"), "314.000");
    EXPECT_EQ(hdr.Field(StreamKind::Video, "AmbientViewingEnvironment_Chromaticity"), "D65");

    // lhvC reconfigures the track's parser instead of replacing it; the Dolby Vision configuration is listed.
    Mpeg4_Run layered;
    layered.Run(Movie_With_Video_Boxes(Box("lhvC", std::string(8, '\0')) + Box("dvvC", std::string(24, '\0'))));
    EXPECT_NE(layered.Dv_Parser(), nullptr);
    EXPECT_EQ(layered.Field(StreamKind::Video, "CodecConfigurationBox"), "lhvC+dvvC");

    // An ICC profile creates no colour record: the "nclx" after it is the first that counts.
    Mpeg4_Run profile;
    profile.Run(Movie_With_Video_Boxes(Box("colr", "prof" + std::string(16, '\0')) +
                                       Box("colr", "nclx" + U16(9) + U16(16) + U16(9) + std::string(1, '\0'))));
    EXPECT_EQ(profile.Field(StreamKind::Video, "colour_primaries"), "BT.2020");
}

// ---- Dolby Vision and HDR lists ----

// An HEVC track of the box writer's DV frames: no parser of this build reads them, the boxes describe the stream.
std::string Hevc_Movie_With_Boxes(const std::string& boxes) {
    Dv_Movie_Options o;
    o.Sample_Entry_Code = "hvc1";
    o.Compressor_Name = "";
    o.Sample_Entry_Boxes = boxes;
    return Make_Dv_Movie(Pal_Frames(2), o);
}

// The 24-byte Dolby Vision configuration record: version 1.0, the profile, level 6, RPU and base layer, the
// base-layer compatibility.
std::string Dv_Record(std::uint8_t profile, std::uint8_t compatibility) {
    std::string record = "\x01";
    record += '\0';
    const std::uint32_t bits =
        (std::uint32_t{profile} << 25) | (6u << 19) | (1u << 18) | (1u << 16) | (std::uint32_t{compatibility} << 12);
    record += U32(bits);
    return record + std::string(18, '\0');
}

const std::string Bt2020_Mastering = Box("mdcv", U16(8500) + U16(39850) + U16(6550) + U16(2300) + U16(35400) +
                                                     U16(14600) + U16(15635) + U16(16450) + U32(10000000) + U32(50));
const std::string Bt2020_Pq_Colour = Box("colr", "nclx" + U16(9) + U16(16) + U16(9) + std::string(1, '\0'));

TEST(Mpeg4VideoConfig, HdrListsStayAlignedWhateverTheBoxOrder) {
    // Profile 8, level 6, RPU and base layer, HDR10 compatibility: 01 00 10 35 10, then zeros.
    EXPECT_EQ(Dv_Record(8, 1).substr(0, 5), std::string("\x01\x00\x10\x35\x10", 5));
    struct Case {
        const char* Name;
        std::string Boxes;
        std::vector<std::pair<const char*, const char*>> Expected;
    };
    const Case cases[] = {
        {"mastering display first, as ffmpeg writes them",
         Bt2020_Pq_Colour + Bt2020_Mastering + Box("dvcC", Dv_Record(8, 1)),
         {{"HDR_Format", "SMPTE ST 2086 / Dolby Vision"},
          {"HDR_Format_Version", " / 1.0"},
          {"HDR_Format_Profile", " / dvhe.08"},
          {"HDR_Format_Level", " / 06"},
          {"HDR_Format_Settings", " / BL+RPU"},
          {"HDR_Format_Compression", " / None"},
          {"HDR_Format_Compatibility", "HDR10 / HDR10"}}},
        {"configuration first",
         Bt2020_Pq_Colour + Box("dvcC", Dv_Record(8, 1)) + Bt2020_Mastering,
         {{"HDR_Format", "Dolby Vision / SMPTE ST 2086"},
          {"HDR_Format_Version", "1.0"},
          {"HDR_Format_Profile", "dvhe.08"},
          {"HDR_Format_Level", "06"},
          {"HDR_Format_Settings", "BL+RPU"},
          {"HDR_Format_Compression", "None"},
          {"HDR_Format_Compatibility", "HDR10 / HDR10"}}},
        {"profile 5 without compatibility after the mastering display",
         Bt2020_Mastering + Box("dvcC", Dv_Record(5, 0)),
         {{"HDR_Format", "SMPTE ST 2086 / Dolby Vision"},
          {"HDR_Format_Profile", " / dvhe.05"},
          {"HDR_Format_Compatibility", "HDR10"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mpeg4_Run run;
        run.Run(Hevc_Movie_With_Boxes(c.Boxes));
        for (const auto& [field, value] : c.Expected)
            EXPECT_EQ(run.Field(StreamKind::Video, field), value) << field;
    }
}

// Profile 5 names its colours (BT.2020, PQ, IPT-PQ-C2); the "colr" box of the same entry does not add its own.
TEST(Mpeg4VideoConfig, DolbyVisionProfile5ColoursAreNotDoubled) {
    for (const bool colr_first : {false, true}) {
        SCOPED_TRACE(colr_first ? "colr first" : "dvcC first");
        const std::string dvcc = Box("dvcC", Dv_Record(5, 0));
        Mpeg4_Run run;
        run.Run(Hevc_Movie_With_Boxes(colr_first ? Bt2020_Pq_Colour + dvcc : dvcc + Bt2020_Pq_Colour));
        EXPECT_EQ(run.Field(StreamKind::Video, "colour_primaries"), "BT.2020");
        EXPECT_EQ(run.Field(StreamKind::Video, "transfer_characteristics"), "PQ");
        EXPECT_EQ(run.Field(StreamKind::Video, "matrix_coefficients"), "IPT-PQ-C2");
        EXPECT_EQ(run.Field(StreamKind::Video, "colour_range"), "Limited");
    }
}

TEST(Mpeg4VideoConfig, GlobalBoxOfAnMxfStream) {
    // The stream says its samples were muxed from MXF before the entry's "glbl" arrives.
    Dv_Movie_Options o;
    o.Moov_First = true;
    o.Sample_Entry_Boxes = Box("glbl", std::string(8, '\0'));
    const std::string movie = Make_Dv_Movie(Pal_Frames(2), o);
    Mpeg4_Run run;
    run.Open(movie);
    const std::size_t stsd = Box_At(movie, std::string(Video_Stbl) + "/stsd").Offset;
    run.Feed_From(0, stsd, 64);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1U);
    run.Parser.Fill_Field_By_Name(StreamKind::Video, 0, "MuxingMode", u"MXF");
    run.Feed_From(stsd);
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Field(StreamKind::Video, "MuxingMode"), "");
    // The MPEG video parser joins the DV one (this build has none: the DV parser stays alone).
    EXPECT_NE(run.Dv_Parser(), nullptr);
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecConfigurationBox"), "glbl");
}

TEST(Mpeg4VideoConfig, BoxesUnderASecondSampleEntry) {
    // The second entry of the description repeats the first with one box more.
    const auto with_second_entry = [](const std::string& box) {
        std::string movie = Movie_With_Video_Boxes({});
        const std::string path = std::string(Video_Stbl) + "/stsd";
        const auto stsd = Box_At(movie, path);
        const std::string entry =
            movie.substr(stsd.Payload_Offset() + 8, static_cast<std::size_t>(stsd.End() - stsd.Payload_Offset() - 8));
        std::string second = entry + box;
        Patch(second, 0, U32(static_cast<std::uint32_t>(second.size())));
        Replace_Box(movie, path, Full_Box("stsd", 0, 0, U32(2) + entry + second));
        return movie;
    };
    struct Case {
        std::string Box;
        bool Dv_Kept;
        const char* Field;
        const char* Value;
    };
    const Case cases[] = {
        {Box("avcC", std::string("\x01\x64\x00\x1F\xFF\xE0\x00", 7)), true, "CodecConfigurationBox", ""},
        // The replacing boxes other than avcC act under every entry; no entry after the first is listed.
        {Box("hvcC", std::string(23, '\0')), false, "CodecConfigurationBox", ""},
        {Box("pasp", U32(4) + U32(3)), true, "PixelAspectRatio", "1.067"},
        {Box("fiel", std::string("\x02\x0E", 2)), true, "ScanType_StoreMethod", ""},
        {Box("d263", "xyzw" + std::string("\x00\x2D\x03", 3)), true, "Encoded_Library_Name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Box.substr(4, 4));
        Mpeg4_Run run;
        run.Run(with_second_entry(c.Box));
        EXPECT_EQ(run.Dv_Parser() != nullptr, c.Dv_Kept);
        EXPECT_EQ(run.Field(StreamKind::Video, c.Field), c.Value);
    }
}

TEST(Mpeg4VideoConfig, PixelAspectWithoutVerticalSpacingFillsNothing) {
    Mpeg4_Run plain, zero;
    plain.Run(Movie_With_Video_Boxes({}));
    zero.Run(Movie_With_Video_Boxes(Box("pasp", U32(4) + U32(0))));
    EXPECT_EQ(zero.Field(StreamKind::Video, "PixelAspectRatio"), plain.Field(StreamKind::Video, "PixelAspectRatio"));
    EXPECT_EQ(zero.Parser.Tracks.at(1).Pasp_Ratio, 0.0F);
    Mpeg4_Run four_thirds;
    four_thirds.Run(Movie_With_Video_Boxes(Box("pasp", U32(4) + U32(3))));
    EXPECT_FLOAT_EQ(four_thirds.Parser.Tracks.at(1).Pasp_Ratio, 4.0F / 3.0F);
    // The box's ratio holds over the DV parser's after the merge; the display ratio is the one of that pixel ratio
    // on 720 x 576, the DV parser's values go to the "_Original" fields.
    EXPECT_EQ(four_thirds.Field(StreamKind::Video, "PixelAspectRatio"), "1.333");
    EXPECT_EQ(four_thirds.Field(StreamKind::Video, "DisplayAspectRatio"), "1.667");
    EXPECT_EQ(four_thirds.Field(StreamKind::Video, "PixelAspectRatio_Original"), "1.067");
    EXPECT_EQ(four_thirds.Field(StreamKind::Video, "DisplayAspectRatio_Original"), "1.333");
}

TEST(Mpeg4VideoConfig, ColourFirstBoxWins) {
    const std::string nclx = Box("colr", "nclx" + U16(9) + U16(16) + U16(9) + std::string(1, '\0'));
    const std::string nclc = Box("colr", "nclc" + U16(1) + U16(1) + U16(1));
    Mpeg4_Run run;
    run.Run(Movie_With_Video_Boxes(nclx + nclc));
    EXPECT_EQ(run.Field(StreamKind::Video, "colour_primaries"), "BT.2020");
    EXPECT_EQ(run.Field(StreamKind::Video, "transfer_characteristics"), "PQ");
    EXPECT_EQ(run.Field(StreamKind::Video, "colour_range"), "Limited");
    EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), "YUV");

    Mpeg4_Run wide;
    wide.Run(Movie_With_Video_Boxes(Box("colr", "nclx" + U16(300) + U16(1) + U16(2) + std::string(1, '\x80'))));
    ASSERT_TRUE(wide.Parser.Tracks.at(1).Colour_Description);
    EXPECT_EQ((*wide.Parser.Tracks.at(1).Colour_Description)[0], 2);
    EXPECT_EQ(wide.Field(StreamKind::Video, "colour_range"), "Full");
}

TEST(Mpeg4VideoConfig, BtrtEqualToTheMaximumChangesNothing) {
    const std::string btrt = Box("btrt", U32(0) + U32(5000) + U32(0));
    Mpeg4_Run run;
    run.Run(Movie_With_Video_Boxes(btrt + btrt));
    EXPECT_EQ(run.Field(StreamKind::Video, "BitRate_Maximum"), "5000");
}

// ---- Per-track fields ----

TEST(Mpeg4TrackFields, MetaHandlerWithoutAKnownEntryIsAnOtherStream) {
    // The video track turned into a timed-metadata track of an unknown sample entry.
    std::string movie = Movie_With_Video_Boxes({});
    Patch(movie, Payload_Of(movie, "moov/trak/mdia/hdlr") + 8, "meta");
    Replace_Box(movie, "moov/trak/mdia/minf/vmhd", Full_Box("nmhd", 0, 0, {}));
    Patch(movie, Payload_Of(movie, std::string(Video_Stbl) + "/stsd") + 12, "zzzz");
    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0U);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1U);
    EXPECT_EQ(run.Field(StreamKind::Other, "Type"), "meta");
}

// ---- ffmpeg's files (tests/fixtures/README) ----

TEST(Mpeg4Fixtures, CodecIdsAndConfigurationBoxes) {
    struct Case {
        const char* File;
        StreamKind Kind;
        const char* Codec_Id;
        const char* Config_Box;
    };
    const Case cases[] = {
        {"h264-aac.mp4", StreamKind::Video, "avc1", "avcC"},
        // The audio configuration boxes are read but not listed; the AAC parser adds the audio object type.
        {"h264-aac.mp4", StreamKind::Audio, "mp4a-40-2", ""},
        {"hevc-ac3.mp4", StreamKind::Video, "hvc1", "hvcC"},
        {"hevc-ac3.mp4", StreamKind::Audio, "ac-3", ""},
        {"flac.mp4", StreamKind::Audio, "fLaC", ""},
        {"opus.mp4", StreamKind::Audio, "Opus", ""},
        {"av1.mp4", StreamKind::Video, "av01", "av1C"},
        {"vp9.mp4", StreamKind::Video, "vp09", "vpcC"},
        {"prores.mov", StreamKind::Video, "apch", ""},
        {"mpeg2.mov", StreamKind::Video, "m2v1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.File) + (c.Kind == StreamKind::Video ? " video" : " audio"));
        const std::string bytes = trelvox_test::Read_Fixture(c.File);
        Mpeg4_Run run;
        run.Run(bytes);
        EXPECT_EQ(run.Parser.Count_Streams(c.Kind), 1U);
        EXPECT_EQ(run.Field(c.Kind, "CodecID"), c.Codec_Id);
        EXPECT_EQ(run.Field(c.Kind, "CodecConfigurationBox"), c.Config_Box);
    }
}

// A "hev1" sample entry without "hvcC": the HEVC parser reads the parameter sets the samples carry.
TEST(Mpeg4VideoConfig, HevcSampleEntryWithoutRecordReadsInBandSets) {
    const hevc_writer::Vps vps;
    const hevc_writer::Sps sps;
    const hevc_writer::Pps pps;
    hevc_writer::Slice idr;
    hevc_writer::Slice trailing;
    trailing.nal_unit_type = 1;
    trailing.slice_type = 1;
    trailing.pic_order_cnt_lsb = 1;
    const std::string first = hevc_writer::Annex_B({vps.Unit(), sps.Unit(), pps.Unit(), idr.Unit(sps)});
    const std::string second = hevc_writer::Annex_B({trailing.Unit(sps)});
    Dv_Movie_Options o;
    o.Sample_Entry_Code = "hev1";
    o.Compressor_Name = "";
    o.Width = 1920;
    o.Height = 1080;
    o.Sample_Sizes = {static_cast<std::uint32_t>(first.size()), static_cast<std::uint32_t>(second.size())};
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(first + second, o));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "HEVC");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), "Main@L4@Main");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "1080");
    EXPECT_EQ(run.Field(StreamKind::Video, "Stored_Height"), "1088");
}

} // namespace
} // namespace mpeg4_config_test
} // namespace mpeg4_test
