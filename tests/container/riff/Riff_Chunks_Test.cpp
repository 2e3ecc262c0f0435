// Chunk headers and the chunk tree of the RIFF parser: forms read as others, lists and chunks whose sizes lie
// (buggy list sizes, zero headers, chunks past the end of the file, 0xFFFFFFFF without ds64, 1 GiB declared in a
// few hundred kilobytes), the pad byte after odd-sized chunks and when a file has none, the ID3 trailer, files that
// are not RIFF, and a damaged AVI cut anywhere.
#include "Riff_Test_Support.h"
#include "support/Riff_Writer.h"
#include "support/Scratch_Folder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace riff_chunks_test {

namespace {

using namespace riff_test;
namespace rw = riff_writer;

const std::string Pcm_Format = rw::Chunk("fmt ", rw::Wave_Format_Pcm(2, 48000, 16));
const std::string Samples(400, '\0');

std::vector<std::string> Three_Frames() {
    return Dv_Frames("pal-damaged-25.dv", 3, Pal_Frame);
}

void Put_Size(std::string& bytes, const rw::Chunk_Location& chunk, std::uint32_t size) {
    bytes.replace(static_cast<std::size_t>(chunk.Offset + 4), 4, rw::Le32(size));
}

void Put_Size(std::string& bytes, std::string_view id4, std::uint32_t size) {
    Put_Size(bytes, rw::Find_Chunks(bytes, id4).at(0), size);
}

struct Trace_Line {
    std::size_t Depth = 0;  // blanks between the offset column and the title, less one
    std::string_view Title; // the rest of the line
    std::string_view Whole;
};

std::vector<Trace_Line> Trace_Lines(std::string_view trace) {
    std::vector<Trace_Line> lines;
    std::size_t begin = 0;
    while (begin < trace.size()) {
        std::size_t end = trace.find('\n', begin);
        if (end == std::string_view::npos) end = trace.size();
        const std::string_view line = trace.substr(begin, end - begin);
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos) {
            const std::size_t title = line.find_first_not_of(' ', blank);
            if (title != std::string_view::npos) lines.push_back({title - blank - 1, line.substr(title), line});
        }
        begin = end + 1;
    }
    return lines;
}

// The lines of the first traced element whose title begins with the prefix, its header and fields included;
// empty when no element has such a title.
std::string Element_Text(std::string_view trace, std::string_view prefix) {
    const std::vector<Trace_Line> lines = Trace_Lines(trace);
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!lines[k].Title.starts_with(prefix) || lines[k].Title.find(" bytes)") == std::string_view::npos) continue;
        text = std::string(lines[k].Whole) + '\n';
        for (std::size_t n = k + 1; n < lines.size() && lines[n].Depth > lines[k].Depth; ++n)
            text += std::string(lines[n].Whole) + '\n';
        break;
    }
    return text;
}

std::size_t Deepest_Line(std::string_view trace) {
    std::size_t deepest = 0;
    for (const Trace_Line& line : Trace_Lines(trace))
        deepest = std::max(deepest, line.Depth);
    return deepest;
}

bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// ---- Forms ----

// An "ON2f" form, under "RIFF" or under On2's own "ON2 " id, is an AVI form: the same file with "AVI " gives the
// same fields, field for field.
TEST(RiffChunks, On2FormIsReadAsAvi) {
    const std::vector<std::string> frames = Three_Frames();
    rw::Avi_Options options;
    options.Extra_Hdrl_Chunks = rw::Chunk("ON2h", std::string(12, '\x02'));
    Riff_Run avi;
    avi.Run(rw::Build_Avi(frames, options));
    ASSERT_EQ(avi.Field(StreamKind::General, "Format"), "AVI");
    ASSERT_EQ(avi.Frames_Analysed(), 3u);

    for (const char* id : {"RIFF", "ON2 "}) {
        SCOPED_TRACE(id);
        options.Form_Type = "ON2f";
        std::string on2 = rw::Build_Avi(frames, options);
        on2.replace(0, 4, id);
        Riff_Run run;
        run.Run(on2);
        EXPECT_EQ(run.All_Fields(), avi.All_Fields());
        EXPECT_EQ(run.Frames_Analysed(), 3u);
    }
}

// A file whose first bytes are not a RIFF chunk header is refused with the first buffer, not searched.
TEST(RiffChunks, FileNotStartingWithAFormIsRejectedAtOnce) {
    std::string dv;
    for (const std::string& frame : Dv_Frames("pal-clean-10.dv", 4, Pal_Frame))
        dv += frame;
    std::string noise(600000, '\0');
    std::mt19937 draw(26);
    for (char& byte : noise)
        byte = static_cast<char>(draw());
    struct Case {
        const char* Name;
        const std::string& Bytes;
        bool Read_Once;
    };
    const Case cases[] = {{"raw DV", dv, false}, {"raw DV read once", dv, true}, {"random bytes", noise, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Riff_Run run;
        if (c.Read_Once)
            run.Run_Once(c.Bytes);
        else
            run.Run(c.Bytes);
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Buffers, 1u);
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "");
    }
}

// A second "AVI " form is traced as a problem and passed over: its stream list makes no stream, its frames reach
// no parser.
TEST(RiffChunks, SecondAviFormIsNotParsed) {
    const std::vector<std::string> frames = Three_Frames();
    rw::Avi_Options second;
    second.Pcm_Audio = true;
    const std::string first = rw::Build_Avi(frames);
    const Trace_On trace;
    Riff_Run run;
    run.Run(first + rw::Build_Avi({frames[0]}, second));

    const std::string element = Element_Text(run.Trace, "AVI - Problem: 2 AVI chunks, this is not normal");
    ASSERT_FALSE(element.empty()) << run.Trace.substr(0, 3000);
    EXPECT_EQ(std::stoull(element.substr(0, element.find(' ')), nullptr, 16), first.size()) << element;
    EXPECT_TRUE(Has(element, "Data:")) << element;
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0u);
    EXPECT_EQ(run.Parser.Streams.size(), 1u);
    EXPECT_EQ(run.Frames_Analysed(), 3u);
}

// ---- Lying list and chunk headers ----

struct Buggy_List_Case {
    const char* Name;
    std::function<std::string()> Bytes;
    const char* Type; // BuggyHeader
    std::function<void(Riff_Run&)> Check;
};

// A list of declared size 8 to 11 (after its pad byte) would hold nothing but its type: it is taken to run to the
// end of its parent, and its children are read.
TEST(RiffChunks, ListOfSize8To11RunsToItsParentsEnd) {
    const std::vector<std::string> frames = Three_Frames();
    const auto strl_of = [&frames](std::uint32_t size) {
        return [&frames, size] {
            // The only stream list is the last child of hdrl: its strh and strf are still read.
            std::string avi = rw::Build_Avi(frames);
            Put_Size(avi, "strl", size);
            return avi;
        };
    };
    const auto avi_read = [](Riff_Run& run) {
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        EXPECT_EQ(run.Frames_Analysed(), 3u);
    };
    const Buggy_List_Case cases[] = {
        {"strl of 8", strl_of(8), "strl", avi_read},
        {"strl of 9, padded to 10", strl_of(9), "strl", avi_read},
        {"strl of 10", strl_of(10), "strl", avi_read},
        {"WAVE form of 8",
         [] {
             std::string wave = rw::Build_Wave({Pcm_Format, rw::Data_Chunk(Samples)});
             wave.replace(4, 4, rw::Le32(8));
             return wave;
         },
         "WAVE",
         [](Riff_Run& run) {
             EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "400");
             EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
         }},
    };
    for (const Buggy_List_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Riff_Run run;
        run.Run(c.Bytes());
        EXPECT_EQ(run.Field(StreamKind::General, "BuggyHeader"), c.Type) << run.All_Fields();
        c.Check(run);
    }
}

struct Junk_Case {
    const char* Name;
    std::function<std::string()> Bytes;
    std::size_t Junk_Size; // the element, its 8 zero bytes included
    std::function<void(Riff_Run&)> Check;
};

// A chunk of the AVI header list that is none of its own is an INFO item, as in an "INFO" list.
TEST(RiffChunks, InfoItemsAmongTheHeaderChunks) {
    rw::Avi_Options options;
    options.Extra_Hdrl_Chunks = rw::Chunk("ISFT", std::string("Capture 2\0", 10)) + rw::Chunk("INAM", "Tape 12");
    Riff_Run run;
    run.Run(rw::Build_Avi(Three_Frames(), options));
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Application"), "Capture 2");
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Tape 12");
    EXPECT_EQ(run.Frames_Analysed(), 3u);
}

// A chunk header of size 0 and name 0 (zeros where a writer left room) is "Junk" up to the end of its parent,
// whatever lies after it there; the parent's end is kept.
TEST(RiffChunks, ZeroSizeAndNameMakeJunkToTheEndOfTheParent) {
    const std::vector<std::string> frames = Three_Frames();
    const Junk_Case cases[] = {
        {"zeros before the data chunk",
         [] {
             return rw::Build_Wave({Pcm_Format, std::string(8, '\0'), rw::Data_Chunk(Samples)});
         },
         8 + 8 + Samples.size(), [](Riff_Run& run) { EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), ""); }},
        {"zeros at the end of hdrl",
         [&frames] {
             rw::Avi_Options options;
             options.Extra_Hdrl_Chunks = std::string(8, '\0') + std::string(8, '\x55');
             return rw::Build_Avi(frames, options);
         },
         16, [](Riff_Run& run) { EXPECT_EQ(run.Frames_Analysed(), 3u); }},
        {"zeros after the form",
         [] {
             return rw::Build_Wave({Pcm_Format, rw::Data_Chunk(Samples)}) + std::string(100, '\0');
         },
         100,
         [](Riff_Run& run) {
             EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "400");
             EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
         }},
    };
    for (const Junk_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Trace_On trace;
        Riff_Run run;
        run.Run(c.Bytes());
        const std::string junk = Element_Text(run.Trace, "Junk (");
        EXPECT_TRUE(junk.find("Junk (" + std::to_string(c.Junk_Size) + " bytes)") != std::string::npos)
            << junk << run.Trace.substr(0, 3000);
        EXPECT_TRUE(Has(junk, "Unknown:")) << junk;
        EXPECT_FALSE(Has(run.All_Fields(), "ConformanceErrors")) << run.All_Fields();
        c.Check(run);
    }
}

struct Truncated_Case {
    const char* Name;
    std::string Bytes;
    std::uint64_t Expected_End; // 0: a whole file
    const char* Chunk;          // the message's field
};

// A chunk at the top of the file that runs past its end makes the file truncated, with the end expected; what is
// there is read.
TEST(RiffChunks, TopLevelChunkPastTheEndOfTheFileIsTruncated) {
    const std::string avi = Read_Fixture("avi2-pal-3.avi");
    const std::string wave = rw::Build_Wave({Pcm_Format, rw::Data_Chunk(Samples)});
    const Truncated_Case cases[] = {
        {"whole AVI", avi, 0, ""},
        {"AVI cut in its second frame", avi.substr(0, 300000), avi.size(), "RIFF"},
        {"WAVE cut in its samples", wave.substr(0, wave.size() - 100), wave.size(), "RIFF"},
        {"JUNK after the form declaring more than it holds", wave + rw::Chunk_With_Size("JUNK", 1000, "12345"),
         wave.size() + 8 + 1000, "JUNK"},
    };
    for (const Truncated_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Riff_Run run;
        run.Run(c.Bytes);
        const std::string fields = run.All_Fields();
        if (c.Expected_End == 0) {
            EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
            EXPECT_FALSE(Has(fields, "File size is less than expected size")) << fields;
            continue;
        }
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
        const std::string message = Line_With(fields, "File size is less than expected size");
        EXPECT_TRUE(message.starts_with(std::string("ConformanceErrors ") + c.Chunk + " GeneralCompliance:"))
            << message;
        EXPECT_TRUE(Has(message, "(actual " + std::to_string(c.Bytes.size()) + " ")) << message;
        EXPECT_TRUE(Has(message, "expected " + std::to_string(c.Expected_End) + ",")) << message;
        EXPECT_TRUE(run.Parser.Is_Accepted());
    }
    // What is there is read: the frames and audio before the cut of the AVI.
    Riff_Run cut;
    cut.Run(avi.substr(0, 300000));
    EXPECT_EQ(cut.Frames_Analysed(), 2u);
}

// ---- Pad bytes ----

// fmt, two odd-sized chunks each followed at once by the next id, then data. The form's size is even: the first
// odd size the parser meets is that of "abcd".
std::string Unpadded_Wave(std::size_t odd_size) {
    return rw::List("RIFF", "WAVE",
                    Pcm_Format + rw::Chunk("abcd", std::string(odd_size, 'x'), false) +
                        rw::Chunk("efgh", "123", false) + rw::Data_Chunk(Samples));
}

struct Odd_Source_Case {
    const char* Name;
    std::size_t Odd_Size;
    std::size_t Buffer;
    enum class Source { File, Read_Once, No_Name, Url_Name } From;
    bool Unpadded; // expected
};

// A file whose odd-sized chunk is followed directly by the next chunk id has no pad bytes anywhere: from a regular
// file the byte after the chunk is looked at (in the buffer, or by opening the file again when it lies beyond),
// and the later odd chunks are read without a pad byte too. A source that cannot be opened again (read once like
// standard input, a URL, bytes without a name) is taken to have pad bytes.
TEST(RiffChunks, OddChunkFollowedByTheNextIdMeansNoPadBytes) {
    using Source = Odd_Source_Case::Source;
    const Odd_Source_Case cases[] = {
        {"named file, the next id in the buffer", 5, 0x40000, Source::File, true},
        {"named file, the next id beyond the buffer", 70001, 0x1000, Source::File, true},
        {"read once", 5, 0x40000, Source::Read_Once, false},
        {"read once in small buffers", 70001, 0x1000, Source::Read_Once, false},
        {"bytes without a name", 5, 0x40000, Source::No_Name, false},
        {"a URL", 5, 0x40000, Source::Url_Name, false},
    };
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    for (const Odd_Source_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string bytes = Unpadded_Wave(c.Odd_Size);
        const Trace_On trace;
        Riff_Run run;
        switch (c.From) {
        case Source::File:
            run.Run_File(folder.Write("unpadded-" + std::to_string(c.Odd_Size) + ".wav",
                                      std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
                         c.Buffer);
            break;
        case Source::Read_Once:
            run.Run_Once(bytes, c.Buffer);
            break;
        case Source::No_Name:
            run.Run(bytes, No_Value, c.Buffer);
            break;
        case Source::Url_Name:
            run.Parser.Source_Name.Decode_Utf8("https://example.invalid/unpadded.wav");
            run.Run(bytes, No_Value, c.Buffer);
            break;
        }
        EXPECT_TRUE(run.Parser.Odd_Padding_Tested);
        EXPECT_EQ(run.Parser.Odd_Chunks_Unpadded, c.Unpadded);
        const std::string odd = Element_Text(run.Trace, "abcd (");
        ASSERT_FALSE(odd.empty()) << run.Trace.substr(0, 3000);
        EXPECT_EQ(Has(odd, "Alignement"), !c.Unpadded) << odd;
        if (!c.Unpadded) continue;
        // Read right to the end: the second odd chunk and the data chunk after it.
        EXPECT_TRUE(Has(Element_Text(run.Trace, "efgh ("), "efgh (11 bytes)")) << run.Trace.substr(0, 3000);
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "400");
        EXPECT_FALSE(Has(run.All_Fields(), "ConformanceErrors")) << run.All_Fields();
    }
}

// An odd-sized chunk that ends the file has no pad byte after it, read with or without a name: nothing is missing.
TEST(RiffChunks, OddChunkEndingTheFileHasNoPadByte) {
    const std::string wave = rw::Build_Wave({Pcm_Format, rw::Data_Chunk(Samples)});
    const std::string cases[] = {
        // The form holds the odd chunk: its own size is odd and ends the file.
        rw::List("RIFF", "WAVE", Pcm_Format + rw::Data_Chunk(Samples) + rw::Chunk("abcd", "12345", false)),
        // The odd chunk follows the form.
        wave + rw::Chunk("JUNK", "12345", false),
    };
    for (const std::string& bytes : cases) {
        for (const bool once : {false, true}) {
            SCOPED_TRACE(std::string(bytes.substr(bytes.size() - 13, 4)) + (once ? ", read once" : ""));
            Riff_Run run;
            if (once)
                run.Run_Once(bytes);
            else
                run.Run(bytes);
            if (!once) {
                EXPECT_TRUE(run.Parser.Odd_Chunks_Unpadded);
            }
            EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "400");
            EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
            EXPECT_FALSE(Has(run.All_Fields(), "ConformanceErrors")) << run.All_Fields();
        }
    }
}

// ---- Trailer and chunks left to later handlers ----

struct Trailer_Case {
    const char* Name;
    std::size_t Buffer;
    std::uint32_t Size_Change; // added to the trailer's own size
    bool Recognised;
};

// An ID3 tag appended after the RIFF data ends with its size and "W3DI". It is recognised only from a buffer that
// ends with the file, and only when the size it gives reaches back exactly to where the parser is.
TEST(RiffChunks, Id3TrailerIsRecognisedOnlyWhenTheBufferEndsWithTheFile) {
    const std::string wave = rw::Build_Wave({Pcm_Format, rw::Data_Chunk(Samples)});
    const Trailer_Case cases[] = {
        {"the whole file in one buffer", 0x40000, 0, true},
        {"the last buffer holds just the trailer", wave.size(), 0, true},
        {"small buffers", 64, 0, false},
        {"a size one byte too long", 0x40000, 1, false},
    };
    for (const Trailer_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string tag = "ID3" + std::string("\x04\x00\x00", 3) + rw::Be32(0x7F) + std::string(100, 'T');
        tag += rw::Le32(static_cast<std::uint32_t>(tag.size() + 8) + c.Size_Change) + "W3DI";
        const Trace_On trace;
        Riff_Run run;
        run.Run(wave + tag, No_Value, c.Buffer);
        const std::string trailer = Element_Text(run.Trace, "IDVX tags (Out of specs!) (");
        if (c.Recognised) {
            EXPECT_TRUE(Has(trailer, "IDVX tags (Out of specs!) (" + std::to_string(tag.size()) + " bytes)"))
                << run.Trace.substr(0, 3000);
            EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
        } else {
            EXPECT_EQ(trailer, "");
            // Read as a chunk whose size is made of the tag's bytes.
            EXPECT_TRUE(Has(Element_Text(run.Trace, "ID3 ("), "Name:")) << run.Trace.substr(0, 3000);
        }
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "400");
    }
}

// ---- Bad input ----

// The damaged AVI of a common muxer cut to its headers and two frames (its sizes mended, no idx1), then cut again
// at every 1000th byte. Each run ends; the file is truncated; the DV parser sees exactly the DV stream that the
// chunk payloads before the cut make: the frames wholly there, and the one the cut falls in as far as it goes (as
// a raw DV file cut at the same byte).
TEST(RiffChunksBadInput, DamagedAviCutAtEvery1000thByte) {
    const std::string fixture = Read_Fixture("avi2-pal-damaged-13.avi");
    const auto chunks = rw::Find_Chunks(fixture, "00dc");
    const auto movi = rw::Find_Chunks(fixture, "movi").at(0);
    ASSERT_GE(chunks.size(), 2u);
    std::string avi = fixture.substr(0, static_cast<std::size_t>(chunks[1].Payload_Offset() + chunks[1].Size));
    avi.replace(4, 4, rw::Le32(static_cast<std::uint32_t>(avi.size() - 8)));
    Put_Size(avi, movi, static_cast<std::uint32_t>(avi.size() - movi.Offset - 8));
    {
        Riff_Run whole;
        whole.Run(avi);
        ASSERT_EQ(whole.Frames_Analysed(), 2u);
        ASSERT_EQ(whole.Field(StreamKind::General, "IsTruncated"), "");
    }

    for (std::size_t cut = 1000; cut < avi.size(); cut += 1000) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // The DV stream before the cut, and what a DV parser finds in it.
        std::string dv;
        std::uint64_t whole_chunks = 0;
        for (const rw::Chunk_Location& chunk : chunks) {
            if (chunk.Payload_Offset() >= cut) break;
            dv += avi.substr(static_cast<std::size_t>(chunk.Payload_Offset()),
                             std::min<std::size_t>(chunk.Size, cut - static_cast<std::size_t>(chunk.Payload_Offset())));
            if (chunk.Payload_Offset() + chunk.Size <= cut) ++whole_chunks;
        }
        std::uint64_t raw_frames = 0;
        if (!dv.empty()) {
            orbicle::Analysis_Config config;
            config.Set_File_ParseSpeed(1.0F);
            config.Set_File_DvDif_Analysis(true);
            orbicle::File_DvDif raw;
            raw.Attach_Analysis(&config, nullptr);
            raw.Open_Input(dv.size());
            raw.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(dv.data()), dv.size());
            raw.Finalize_Input();
            raw_frames = raw.Analysis.State.Analysis_Frame_Number;
        }

        Riff_Run run;
        run.Run(avi.substr(0, cut));
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
        EXPECT_TRUE(Has(run.All_Fields(), "File size is less than expected size (actual " + std::to_string(cut)));
        EXPECT_GE(run.Frames_Analysed(), whole_chunks);
        EXPECT_EQ(run.Frames_Analysed(), raw_frames);
    }
}

struct Size_Case {
    const char* Name;
    std::function<std::string()> Bytes;
    const char* Message; // a part of the recorded message
    std::uint64_t Frames = 0;
    bool Check_Frames = false;
};

// Sizes of 0xFFFFFFFF in a WAVE or AVI file without a ds64 table stay what they say: the chunk runs to the end of
// its parent or of the file, with a recorded message, and what lies outside it is read. The file is fed in one
// buffer: the message on a chunk running past its parent is recorded when the parent is held whole.
TEST(RiffChunksBadInput, SizesOf0xFFFFFFFFWithoutDs64) {
    const std::vector<std::string> frames = Three_Frames();
    const std::string wave = rw::Build_Wave({Pcm_Format, rw::Data_Chunk(Samples)});
    const std::string avi = rw::Build_Avi(frames);
    const auto in = [](const std::string& bytes, std::string_view id4) {
        return [bytes, id4] {
            std::string edited = bytes;
            Put_Size(edited, id4, 0xFFFFFFFF);
            return edited;
        };
    };
    const char* past_parent = "Element size is more than maximal permitted size (actual 429496729";
    const char* past_file = "File size is less than expected size";
    const Size_Case cases[] = {
        {"WAVE form", in(wave, "WAVE"), past_file},
        {"fmt", in(wave, "fmt "), past_parent},
        {"INFO list before data",
         in(rw::Build_Wave(
                {Pcm_Format, rw::List("LIST", "INFO", rw::Chunk("IART", "Someone")), rw::Data_Chunk(Samples)}),
            "INFO"),
         past_parent},
        {"AVI form", in(avi, "AVI "), past_file, 3, true},
        {"hdrl", in(avi, "hdrl"), past_parent},
        {"strl", in(avi, "strl"), past_parent, 3, true},
        {"strh", in(avi, "strh"), past_parent},
        {"strf", in(avi, "strf"), past_parent, 3, true},
        {"movi", in(avi, "movi"), past_parent, 3, true},
        {"first 00dc", in(avi, "00dc"), "Element size is more than maximal permitted size (actual"},
        {"idx1", in(avi, "idx1"), past_parent, 3, true},
    };
    for (const Size_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string bytes = c.Bytes();
        Riff_Run run;
        run.Run(bytes, No_Value, bytes.size());
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_TRUE(Has(run.All_Fields(), c.Message)) << run.All_Fields();
        if (c.Check_Frames) {
            EXPECT_EQ(run.Frames_Analysed(), c.Frames);
        }
    }
}

// Without ds64 a "data" chunk of 0xFFFFFFFF runs to the end of its parent: its size once wrapped in the pad-byte
// step, its samples read as chunk headers (in one buffer) or its area a byte short (in pieces).
TEST(RiffChunksBadInput, WaveDataOf0xFFFFFFFFWithoutDs64RunsToTheEndOfItsParent) {
    const std::string wave =
        rw::Build_Wave({Pcm_Format, rw::Chunk_With_Size("data", 0xFFFFFFFF, std::string(400, '\x11'))});
    for (const std::size_t buffer : {wave.size(), std::size_t(64)}) {
        SCOPED_TRACE("buffers of " + std::to_string(buffer));
        Riff_Run run;
        run.Run(wave, No_Value, buffer);
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "400") << run.All_Fields();
        EXPECT_FALSE(Has(run.All_Fields(), "0x11111111")) << run.All_Fields();
    }
}

// A chunk of size 0xFFFFFFFF that starts fewer than 28 bytes before the end of the file does not wait for a ds64
// look-up that cannot come (it once left the form open and its trace lost): it runs to the end of its parent with
// the size message like any other.
TEST(RiffChunksBadInput, Size0xFFFFFFFFNearTheEndOfTheFileDoesNotWait) {
    const Trace_On trace;
    Riff_Run run;
    run.Run(rw::Build_Wave({Pcm_Format, rw::Data_Chunk(Samples), rw::Chunk_With_Size("JUNK", 0xFFFFFFFF, "abcd")}));
    EXPECT_TRUE(Has(run.All_Fields(), "Element size is more than maximal permitted size (actual 4294967295"))
        << run.All_Fields();
    EXPECT_TRUE(Has(Element_Text(run.Trace, "JUNK ("), "Unknown:")) << run.Trace;
    EXPECT_FALSE(Element_Text(run.Trace, "Wave (").empty()) << run.Trace;
}

struct Nest_Case {
    const char* Name;
    std::function<std::string(const std::string& nest)> Bytes;
    const char* Type;                     // of every nested list
    const char* Innermost;                // chunk at the bottom
    const char* Passed_Over;              // title of the list traced "Unknown"; none: not traced
    std::function<void(Riff_Run&)> Check; // what follows the nest is read
};

// LISTs nested far deeper than the element stack's 64 levels: the chunk tree opens lists only where a form has
// them, so the first list below them is passed over whole as "Unknown" and the stack never grows past the tree;
// the chunks after the nest are read.
TEST(RiffChunksBadInput, ListsNestedPastTheStackDepthArePassedOver) {
    const std::vector<std::string> frames = Three_Frames();
    const auto three_frames = [](Riff_Run& run) { EXPECT_EQ(run.Frames_Analysed(), 3u); };
    const Nest_Case cases[] = {
        {"INFO in WAVE",
         [](const std::string& nest) {
             return rw::Build_Wave({Pcm_Format, nest, rw::Data_Chunk(Samples)});
         },
         "INFO", "IART", "INFO (", [](Riff_Run& run) { EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), "400"); }},
        {"INFO in hdrl",
         [&frames](const std::string& nest) {
             rw::Avi_Options options;
             options.Extra_Hdrl_Chunks = nest;
             return rw::Build_Avi(frames, options);
         },
         "INFO", "IART", "INFO (", three_frames},
        {"rec in a movi list",
         [&frames](const std::string& nest) {
             rw::Avi_Options options;
             options.Extra_Before_Movi = rw::List("LIST", "movi", nest);
             return rw::Build_Avi(frames, options);
         },
         // Inside a "rec " list a list is a movi chunk of no stream.
         "rec ", "00dc", nullptr, three_frames},
        {"strl in hdrl",
         [&frames](const std::string& nest) {
             rw::Avi_Options options;
             options.Extra_Hdrl_Chunks = nest;
             return rw::Build_Avi(frames, options);
         },
         "strl", "strh", "strl (", three_frames},
    };
    for (const Nest_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string nest = rw::Chunk(c.Innermost, "bottom");
        for (int level = 0; level < 100; ++level)
            nest = rw::List("LIST", c.Type, nest);
        const Trace_On trace;
        Riff_Run run;
        run.Run(c.Bytes(nest));
        EXPECT_TRUE(run.Parser.Is_Finished());
        if (c.Passed_Over) {
            EXPECT_TRUE(Has(Element_Text(run.Trace, c.Passed_Over), "Unknown:")) << run.Trace.substr(0, 4000);
        }
        // A level is a title and its header and fields below it: 16 lines deep is 8 levels at most.
        EXPECT_LT(Deepest_Line(run.Trace), 16u);
        c.Check(run);
    }
}

// An "strf" and an "idx1" declaring 1 GiB in a file of a few hundred kilobytes: each is cut to what holds it, with
// the message, and the frames are all read.
TEST(RiffChunksBadInput, ChunksDeclaring1GiBInASmallFile) {
    const std::string avi = rw::Build_Avi(Three_Frames());
    struct Case {
        const char* Name;
        std::function<void(std::string&)> Edit;
        bool Truncated;
    };
    const Case cases[] = {
        {"strf", [](std::string& bytes) { Put_Size(bytes, "strf", 0x40000000); }, false},
        {"idx1, the form declaring room for it",
         [](std::string& bytes) {
             const rw::Chunk_Location idx1 = rw::Find_Chunks(bytes, "idx1").at(0);
             Put_Size(bytes, idx1, 0x40000000);
             bytes.replace(4, 4, rw::Le32(static_cast<std::uint32_t>(idx1.Offset + 0x40000000)));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string bytes = avi;
        c.Edit(bytes);
        Riff_Run run;
        run.Run(bytes);
        EXPECT_TRUE(Has(run.All_Fields(), "Element size is more than maximal permitted size (actual 1073741824"))
            << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), c.Truncated ? "Yes" : "");
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        EXPECT_EQ(run.Frames_Analysed(), 3u);
    }
}

} // namespace riff_chunks_test
