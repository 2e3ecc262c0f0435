// The WAVE family: the ffmpeg fixtures (WAVE_FORMAT_EXTENSIBLE, RF64, Wave64, bext), RF64 and BW64 forms with their
// ds64 sizes, fact, a WAVE larger than 4 GiB without RF64, the broadcast extension, and the ADM chunks.
#include "Riff_Test_Support.h"
#include "core/Orbicle_Internal.h"
#include "support/Riff_Writer.h"
#include "support/Scratch_Folder.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>

namespace riff_wave_test {

namespace {

using namespace riff_test;
namespace rw = riff_writer;

constexpr std::uint64_t MiB = 0x100000;
constexpr std::uint64_t Inflated_Limit = 64 * MiB;

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0xF];
    }
    return text;
}

// An RF64 (or BW64) form: ds64, the chunks, then a data chunk of size 0xFFFFFFFF whose data_size bytes the source
// only declares (Riff_Run::Open fills them with zeros).
std::string Rf64_Head(const std::vector<std::string>& chunks, std::uint64_t data_size, std::uint64_t sample_count,
                      std::string_view form = "RF64") {
    std::string middle;
    for (const std::string& chunk : chunks)
        middle += chunk;
    middle += rw::Chunk_With_Size("data", 0xFFFFFFFF, "");
    const std::uint64_t riff_size = 4 + rw::Ds64_Chunk(0, 0, 0).size() + middle.size() + data_size;
    return rw::Build_Wave_Form(form, 0xFFFFFFFF, {rw::Ds64_Chunk(riff_size, data_size, sample_count), middle});
}

// A WAVE form whose size covers chunks that follow its bytes (a large last chunk the source only declares).
std::string Wave_Head(const std::vector<std::string>& chunks, std::uint64_t declared_tail) {
    std::string body;
    for (const std::string& chunk : chunks)
        body += chunk;
    return rw::List_With_Size("RIFF", static_cast<std::uint32_t>(4 + body.size() + declared_tail), "WAVE", body);
}

// "fmt " chunks: 48 kHz stereo, 16 and 24 bits.
const std::string Pcm_Format = rw::Chunk("fmt ", rw::Wave_Format_Pcm(2, 48000, 16));
const std::string S24_Format = rw::Chunk("fmt ", rw::Wave_Format_Pcm(2, 48000, 24));

// ---- Fixtures ----

struct Fixture_Field {
    const char* File;
    StreamKind Kind;
    const char* Field;
    const char* Expected;
};

// A coded stream under WAVE_FORMAT_EXTENSIBLE (ffmpeg writes every stream of more than two channels so) is read as
// its plain format tag would have it read: the values are those of the raw stream, in WAV and in AVI.
TEST(RiffWave, CodedAudioInTheExtensibleFormatIsTheRawStream) {
    struct Case {
        const char* File;
        const char* Raw;
        const char* Codec_Id;
    };
    const Case cases[] = {
        {"ac3-51-ext.wav", "ac3-51.ac3", "00002000-0000-0010-8000-00AA00389B71"},
        {"ac3-51-ext.avi", "ac3-51.ac3", "00002000-0000-0010-8000-00AA00389B71"},
        {"eac3-51-ext.wav", "eac3-51.eac3", "A7FB87AF-2D02-42FB-A4D4-05CD93843BDD"},
        {"dts-51-ext.wav", "dts-51.dts", "00002001-0000-0010-8000-00AA00389B71"},
    };
    const auto open = [](orbicle::Orbicle_Internal& analysis, const char* name) {
        vosk::WideString path;
        path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + name);
        return analysis.Open_File(path);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        orbicle::Orbicle_Internal wrapped, raw;
        ASSERT_EQ(open(wrapped, c.File), 1u);
        ASSERT_EQ(open(raw, c.Raw), 1u);
        const std::uint64_t audio = wrapped.Get_Stream_Count(StreamKind::Audio) - 1;
        const auto field = [](orbicle::Orbicle_Internal& analysis, std::uint64_t position, const char16_t* name) {
            return analysis.Get_Field_By_Name(StreamKind::Audio, position, name).Encode_Utf8();
        };
        EXPECT_EQ(field(wrapped, audio, u"CodecID"), c.Codec_Id);
        EXPECT_FALSE(field(raw, 0, u"ChannelLayout").empty());
        for (const char16_t* name : {u"Format", u"Format_Commercial_IfAny", u"ServiceKind", u"bsid", u"SamplesPerFrame",
                                     u"Channel(s)", u"ChannelPositions", u"ChannelLayout", u"ChannelLayout_Original"})
            EXPECT_EQ(field(wrapped, audio, name), field(raw, 0, name)) << vosk::WideString(name).Encode_Utf8();
    }
}

TEST(RiffWave, FixturesGiveTheirFormAndSizes) {
    const Fixture_Field cases[] = {
        {"wav-s24-2ch.wav", StreamKind::General, "Format", "Wave"},
        {"wav-s24-2ch.wav", StreamKind::General, "Format_Settings", "WaveFormatExtensible"},
        {"wav-s24-2ch.wav", StreamKind::Audio, "SamplingCount", "4800"},
        {"wav-s24-2ch.wav", StreamKind::Audio, "Duration", "100"},
        {"wav-s24-2ch.wav", StreamKind::Audio, "StreamSize", "28800"},
        {"wav-rf64.wav", StreamKind::General, "Format", "Wave"},
        {"wav-rf64.wav", StreamKind::General, "Format_Profile", "RF64"},
        {"wav-rf64.wav", StreamKind::Audio, "StreamSize", "19200"},
        {"wav-rf64.wav", StreamKind::Audio, "SamplingCount", "4800"},
        {"wave64.w64", StreamKind::General, "Format", "Wave64"},
        {"wave64.w64", StreamKind::Audio, "StreamSize", "19200"},
        {"wave64.w64", StreamKind::Audio, "SamplingCount", "4800"},
        {"wav-bext.wav", StreamKind::General, "Description", "Tape 12"},
        {"wav-bext.wav", StreamKind::General, "Producer", "Archive"},
        {"wav-bext.wav", StreamKind::General, "Encoded_Date", "2009-01-05 12:34:56"},
        {"wav-bext.wav", StreamKind::General, "bext_Version", "1"},
        {"wav-bext.wav", StreamKind::Audio, "Delay_Source", "Container (bext)"},
    };
    std::map<std::string, std::unique_ptr<Riff_Run>> runs;
    std::map<std::string, std::string> sources;
    for (const Fixture_Field& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + c.Field);
        auto& run = runs[c.File];
        if (!run) {
            sources[c.File] = Read_Fixture(c.File);
            ASSERT_FALSE(sources[c.File].empty());
            run = std::make_unique<Riff_Run>();
            run->Run(sources[c.File]);
        }
        EXPECT_EQ(run->Field(c.Kind, c.Field), c.Expected) << run->All_Fields();
    }
    // TimeReference 48000 samples at 48 kHz.
    EXPECT_DOUBLE_EQ(std::stod("0" + runs["wav-bext.wav"]->Field(StreamKind::Audio, "Delay")), 1000);
}

// ---- RF64, BW64, ds64, fact ----

struct Header_Case {
    const char* Name;
    std::function<std::string()> Bytes;
    std::uint64_t Declared_Data; // bytes after those built, zeros
    StreamKind Kind;
    const char* Field;
    const char* Expected;
};

TEST(RiffWave, Rf64FormsAndSampleCounts) {
    const Header_Case cases[] = {
        {"BW64 form", [] { return rw::Build_Rf64({Pcm_Format}, std::string(19200, '\0'), 4800, "BW64"); }, 0,
         StreamKind::General, "Format_Profile", "BW64"},
        {"BW64 data size from ds64",
         [] { return rw::Build_Rf64({Pcm_Format}, std::string(19200, '\0'), 4800, "BW64"); }, 0, StreamKind::Audio,
         "StreamSize", "19200"},
        {"fact 0xFFFFFFFF takes the ds64 sample count",
         [] {
             return Rf64_Head({S24_Format, rw::Fact_Chunk(0xFFFFFFFF)}, 6000000, 1000000);
         },
         6000000, StreamKind::Audio, "SamplingCount", "1000000"},
        // A writer that cannot seek back leaves the count 0: the data's size at the byte rate gives the duration.
        {"fact 0 is no sample count",
         [] {
             return rw::Build_Wave({rw::Chunk("fmt ", rw::Wave_Format_Ex(6, 1, 8000, 8000, 1, 8)), rw::Fact_Chunk(0),
                                    rw::Data_Chunk(std::string(16000, '\x55'))});
         },
         0, StreamKind::Audio, "Duration", "2000"},
        // Written to a pipe: the ds64 sizes are 0, the form and data sizes all ones; both run to the end.
        {"ds64 sizes of 0",
         [] {
             return rw::Build_Wave_Form("RF64", 0xFFFFFFFF,
                                        {rw::Ds64_Chunk(0, 0, 0), Pcm_Format,
                                         rw::Chunk_With_Size("data", 0xFFFFFFFF, std::string(19200, '\0'))});
         },
         0, StreamKind::Audio, "StreamSize", "19200"},
        {"ds64 data size beyond 4 GiB reads as such", [] { return Rf64_Head({S24_Format}, 6000000, 1000000); }, 6000000,
         StreamKind::Audio, "StreamSize", "6000000"},
    };
    for (const Header_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string bytes = c.Bytes();
        Riff_Run run;
        run.Run(bytes, bytes.size() + c.Declared_Data);
        EXPECT_EQ(run.Field(c.Kind, c.Field), c.Expected) << run.All_Fields();
        EXPECT_TRUE(run.Field(StreamKind::General, "IsTruncated").empty()) << run.All_Fields();
    }
}

// A writer that cannot seek back leaves the data size all ones: read from a stream, nothing tells how long the
// sound is (it said 4 GiB and 12 hours for a second); read from a file, the data runs to its end.
TEST(RiffWave, DataSizeAllOnesOfAStream) {
    const std::string bytes = rw::Build_Wave_Form(
        "RIFF", 0xFFFFFFFF, {Pcm_Format, rw::Chunk_With_Size("data", 0xFFFFFFFF, std::string(19200, '\0'))});
    Riff_Run stream;
    stream.Run_Once(bytes, 4096);
    EXPECT_EQ(stream.Field(StreamKind::Audio, "Format"), "PCM");
    EXPECT_EQ(stream.Field(StreamKind::Audio, "StreamSize"), "") << stream.All_Fields();
    EXPECT_EQ(stream.Field(StreamKind::Audio, "Duration"), "") << stream.All_Fields();
    Riff_Run file;
    file.Run(bytes);
    EXPECT_EQ(file.Field(StreamKind::Audio, "StreamSize"), "19200") << file.All_Fields();
}

// Wave64 written to a pipe: the form's size all ones, the data's the largest signed number. From a file both run
// to its end; from a stream the sound is described without a size (it said 2^63 bytes).
TEST(RiffWave, Wave64SizesNotWritten) {
    std::string bytes = Read_Fixture("wave64.w64");
    ASSERT_GT(bytes.size(), 0x68u);
    bytes.replace(16, 8, std::string(8, '\xFF'));
    bytes.replace(0x60, 8, std::string(7, '\xFF') + '\x7F');
    Riff_Run file;
    file.Run(bytes);
    EXPECT_EQ(file.Field(StreamKind::Audio, "StreamSize"), "19200") << file.All_Fields();
    Riff_Run stream;
    stream.Run_Once(bytes, 4096);
    EXPECT_EQ(stream.Field(StreamKind::General, "Format"), "Wave64");
    EXPECT_EQ(stream.Field(StreamKind::Audio, "Format"), "PCM");
    EXPECT_EQ(stream.Field(StreamKind::Audio, "StreamSize"), "") << stream.All_Fields();
}

TEST(RiffWave, Ds64SizesGiveTheBlockAlignment) {
    const std::string bytes = Rf64_Head({}, 6000000, 1000000);
    Riff_Run run;
    run.Run(bytes, bytes.size() + 6000000);
    EXPECT_EQ(run.Parser.Ds64_Data_Size, 6000000u);
    EXPECT_EQ(run.Parser.Ds64_Sample_Count, 1000000u);
    EXPECT_EQ(run.Parser.Block_Align, 6);
}

TEST(RiffWave, Ds64TableLongerThanItsChunkIsClamped) {
    const auto build = [](std::uint64_t riff_size) {
        return rw::Build_Wave_Form("RF64", 0xFFFFFFFF,
                                   {rw::Ds64_Chunk(riff_size, 19200, 4800, {{"bext", 700}}, 1000), Pcm_Format,
                                    rw::Data_Chunk(std::string(19200, '\0'))});
    };
    const std::string bytes = build(build(0).size() - 8);
    Riff_Run run;
    run.Run(bytes);
    ASSERT_EQ(run.Parser.Chunk_Sizes_64.size(), 1u);
    EXPECT_EQ(run.Parser.Chunk_Sizes_64[0].second, 700u);
    EXPECT_NE(run.All_Fields().find("Value 1000 is bigger than what the element can contain 1"), std::string::npos)
        << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "19200");
}

// More than 4 GiB without RF64: the 32-bit sizes have wrapped, and "data" runs to the end of the file.
TEST(RiffWave, WaveOver4GiBWithoutRf64RunsToTheEndOfTheFile) {
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::uint64_t file_size = 0x100000000ull + MiB;
    std::string head = rw::List_With_Size("RIFF", static_cast<std::uint32_t>(file_size - 8), "WAVE", Pcm_Format);
    head += rw::Chunk_With_Size("data", static_cast<std::uint32_t>(file_size - head.size() - 8), "");
    const std::string path = folder.Write("big.wav", std::vector<std::uint8_t>(head.begin(), head.end()));
    std::filesystem::resize_file(path, file_size); // sparse: no disk space for the samples

    // A quick parse leaves the data area once it is described; the size comes from the file.
    Riff_Run run(0.5F);
    run.Run_File(path);
    EXPECT_TRUE(run.Parser.Wave_Size_Overflow);
    EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), std::to_string(file_size - head.size())) << run.All_Fields();
    EXPECT_TRUE(run.Field(StreamKind::General, "IsTruncated").empty());
    EXPECT_LT(run.Bytes_Fed, 16 * MiB);
}

// A streamed WAVE (size fields 0) read from a source of unknown size: the data runs on, its size is not known.
TEST(RiffWave, DataOfUnknownSizeHasNoStreamSize) {
    const std::string bytes =
        rw::List_With_Size("RIFF", 0x7FFFFFF0, "WAVE", Pcm_Format + rw::Chunk_With_Size("data", 0, "")) +
        std::string(48000, '\0');
    Riff_Run run;
    run.Source = &bytes;
    run.Source_Size = bytes.size();
    run.Parser.Open_Input(No_Value);
    run.Feed_From(0, 0x4000);
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Wave");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
    EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "") << run.All_Fields();
}

// ---- bext ----

struct Bext_Case {
    const char* Name;
    std::function<void(rw::Bext&)> Edit;
    StreamKind Kind;
    const char* Field;
    std::string Expected;
};

TEST(RiffWave, BroadcastExtension) {
    const std::array<std::uint8_t, 64> basic = rw::Make_Umid(false);
    const std::array<std::uint8_t, 64> extended = rw::Make_Umid(true);
    const Bext_Case cases[] = {
        {"version 2 loudness",
         [](rw::Bext& b) {
             b.Version = 2;
             b.Loudness_Value = -2300;
         },
         StreamKind::Audio, "LoudnessValue", "-23.00"},
        {"version 2 true peak",
         [](rw::Bext& b) {
             b.Version = 2;
             b.Max_True_Peak_Level = -150;
         },
         StreamKind::Audio, "MaxTruePeakLevel", "-1.50"},
        {"loudness absent", [](rw::Bext& b) { b.Version = 2; }, StreamKind::Audio, "LoudnessValue", ""},
        {"date without leading zeros", [](rw::Bext& b) { b.Origination_Date = "2009-1-5"; }, StreamKind::General,
         "Encoded_Date", "2009-01-05 12:34:56"},
        {"time without leading zeros", [](rw::Bext& b) { b.Origination_Time = "12:3:5"; }, StreamKind::General,
         "Encoded_Date", "2009-01-05 12:03:05"},
        {"time beyond repair", [](rw::Bext& b) { b.Origination_Time = "9:05:3"; }, StreamKind::General, "Encoded_Date",
         "2009-01-05 9:05:3"},
        {"basic UMID", [&](rw::Bext& b) { b.Umid = basic; }, StreamKind::General, "UMID", "0x" + Hex(basic.data(), 32)},
        {"extended UMID", [&](rw::Bext& b) { b.Umid = extended; }, StreamKind::General, "UMID",
         "0x" + Hex(extended.data(), 64)},
        {"coding history", [](rw::Bext& b) { b.Coding_History = "A=PCM,F=48000,W=16,M=stereo"; }, StreamKind::General,
         "Encoded_Library_Settings", "A=PCM,F=48000,W=16,M=stereo"},
        {"producer reference", [](rw::Bext& b) { b.Originator_Reference = "REF-0001"; }, StreamKind::General,
         "Producer_Reference", "REF-0001"},
    };
    for (const Bext_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        rw::Bext bext;
        bext.Description = "Tape 12";
        bext.Originator = "Archive";
        bext.Origination_Date = "2009-01-05";
        bext.Origination_Time = "12:34:56";
        c.Edit(bext);
        const std::string bytes =
            rw::Build_Wave({Pcm_Format, rw::Bext_Chunk(bext), rw::Data_Chunk(std::string(1920, '\0'))});
        Riff_Run run;
        run.Run(bytes);
        EXPECT_EQ(run.Field(c.Kind, c.Field), c.Expected) << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::General, "Description"), "Tape 12");
    }
}

TEST(RiffWave, ShortBroadcastExtensionFillsNothing) {
    rw::Bext bext;
    bext.Description = "Tape 12";
    std::string chunk = rw::Bext_Chunk(bext);
    chunk = rw::Chunk("bext", chunk.substr(8, 400)); // the fixed part cut short
    const std::string bytes = rw::Build_Wave({Pcm_Format, chunk, rw::Data_Chunk(std::string(1920, '\0'))});
    Riff_Run run;
    run.Run(bytes);
    EXPECT_EQ(run.Field(StreamKind::General, "Description"), "");
    EXPECT_EQ(run.Field(StreamKind::General, "bext_Version"), "");
    EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "1920"); // the chunks after it are read
}

// ---- ADM chunks ----

// Text that deflate shrinks only to about half: the compressed chunk is larger than a small buffer.
std::string Noisy_Xml(std::size_t size) {
    std::mt19937 random(7);
    std::string xml = "<ebuCoreMain>";
    while (xml.size() < size)
        xml += "0123456789abcdef"[random() % 16];
    return xml + "</ebuCoreMain>";
}

std::string Wave_With(const std::string& chunk) {
    return rw::Build_Wave({Pcm_Format, rw::Data_Chunk(std::string(1920, '\0')), chunk});
}

struct Bxml_Case {
    const char* Name;
    std::string Chunk;
    std::size_t Buffer;
    std::string Expected_Trace;
};

std::string Bytes_Text(std::size_t count) {
    return "(" + std::to_string(count) + " bytes)";
}

TEST(RiffWave, CompressedAxml) {
    const std::string small = "<ebuCoreMain><coreMetadata/></ebuCoreMain>";
    const std::string noisy = Noisy_Xml(300000);
    const std::string zeros(Inflated_Limit + MiB, '0');
    const Bxml_Case cases[] = {
        {"version 1 inflated", rw::Bxml_Chunk(small), 0x40000, Bytes_Text(small.size())},
        {"version 1 larger than the buffer, waited for", rw::Bxml_Chunk(noisy), 0x10000, Bytes_Text(noisy.size())},
        {"inflated output stops at 64 MiB", rw::Bxml_Chunk(zeros), 0x40000, Bytes_Text(Inflated_Limit)},
        {"version 2 not read", rw::Bxml_Chunk(small, 2), 0x40000, "Data (Unsuported)"},
    };
    for (const Bxml_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Trace_On trace;
        const std::string bytes = Wave_With(c.Chunk);
        std::uint64_t hint = 0;
        Riff_Run run;
        run.Config.Set_File_Buffer_Size_Hint_Pointer(&hint);
        run.Run(bytes, No_Value, c.Buffer);
        const std::string line = Line_With(run.Trace, c.Expected_Trace);
        EXPECT_FALSE(line.empty()) << run.Trace.substr(0, 4000);
        if (c.Expected_Trace.starts_with("(")) {
            EXPECT_NE(line.find("XML data"), std::string::npos);
        }
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "1920");
        EXPECT_EQ(hint != 0, c.Chunk.size() > c.Buffer) << hint;
        EXPECT_LE(hint, c.Chunk.size());
    }
}

TEST(RiffWave, CompressedAxmlOver64MiBIsPassedOverWithoutBeingHeld) {
    // fmt, data, a bxml chunk of 80 MiB (a sparse file holds its zeros), then a bext chunk.
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::uint64_t size = 80 * MiB;
    rw::Bext bext;
    bext.Description = "After the XML";
    const std::string tail = rw::Bext_Chunk(bext);
    const std::string head = Wave_Head({Pcm_Format, rw::Data_Chunk(std::string(1920, '\0')),
                                        rw::Chunk_With_Size("bxml", static_cast<std::uint32_t>(size), rw::Le16(1))},
                                       size - 2 + tail.size());
    const std::string path = folder.Write("big-bxml.wav", std::vector<std::uint8_t>(head.begin(), head.end()));
    std::filesystem::resize_file(path, head.size() + size - 2);
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;

    const Trace_On trace;
    std::uint64_t hint = 0;
    Riff_Run run;
    run.Config.Set_File_Buffer_Size_Hint_Pointer(&hint);
    run.Run_File(path);
    EXPECT_NE(run.Trace.find("Block is too big"), std::string::npos) << run.Trace;
    EXPECT_EQ(hint, 0u);
    EXPECT_LT(run.Bytes_Fed, 4 * MiB);
    EXPECT_LT(run.Parser.Saved_Bytes_Capacity, 4 * MiB);
    EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "1920");
    EXPECT_EQ(run.Field(StreamKind::General, "Description"), "After the XML");
}

TEST(RiffWave, AxmlWholeOrInPieces) {
    rw::Bext bext;
    bext.Description = "After the XML";
    for (const std::size_t size : {std::size_t(1000), std::size_t(300000)}) {
        SCOPED_TRACE(size);
        const Trace_On trace;
        const std::string bytes = rw::Build_Wave({Pcm_Format, rw::Data_Chunk(std::string(1920, '\0')),
                                                  rw::Axml_Chunk(Noisy_Xml(size)), rw::Bext_Chunk(bext)});
        Riff_Run run;
        run.Run(bytes, No_Value, 0x10000);
        EXPECT_NE(run.Trace.find("XML data"), std::string::npos);
        EXPECT_EQ(run.Field(StreamKind::General, "Description"), "After the XML") << run.All_Fields();
        // Only an axml chunk read in pieces hands its pieces to the axml handler.
        EXPECT_EQ(run.Parser.Kind, size > 0x10000 ? orbicle::Riff_Kind::Axml : orbicle::Riff_Kind::Wave);
    }
}

TEST(RiffWave, ChannelsMappingReadsOnlyTheEntriesItHolds) {
    const Trace_On trace;
    const std::string chna = rw::Chna_Chunk({{1, "ATU_00000001"}, {2, "ATU_00000002"}}, std::nullopt, 1000);
    Riff_Run run;
    run.Run(Wave_With(chna));
    EXPECT_EQ(Count_Of(run.Trace, "audioID"), 2u);
    EXPECT_NE(run.Trace.find("ATU_00000002"), std::string::npos);
    EXPECT_NE(run.Parser.Adm_Parser, nullptr); // the table waits there for the ADM parser of an axml chunk
    EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "1920");
}

} // namespace

} // namespace riff_wave_test
