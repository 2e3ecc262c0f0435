// What the tests of every container parser share: fixtures read whole, the element trace switched on, a parser
// fed as a file reader feeds it (buffers from the offset the parser asks for, with a guard against a parser that
// never ends), and readers of its fields and its trace text.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trelvox_test {

inline std::string Read_Fixture(const std::string& name) {
    const std::string path = std::string(TRELVOX_FIXTURES) + "/" + name;
    if (!std::ifstream(path, std::ios::binary)) throw std::runtime_error("fixture " + name + " is missing");
    return Read_File_Bytes(path);
}

// Turns the element trace on for the parsers constructed while it lives (the level is read at construction). The
// process-wide defaults are loaded first: their first loading would reset the level.
class Trace_On {
public:
    Trace_On() : Saved(Loaded_Level()) { orbicle::Global_Config::Instance().Set_Trace_Level(1.0F); }
    ~Trace_On() { orbicle::Global_Config::Instance().Set_Trace_Level(Saved); }
    Trace_On(const Trace_On&) = delete;
    Trace_On& operator=(const Trace_On&) = delete;

private:
    static float Loaded_Level() {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        return orbicle::Global_Config::Instance().Get_Trace_Level();
    }
    float Saved;
};

inline constexpr std::uint32_t Pal_Frame = 144000;
inline constexpr std::uint32_t Ntsc_Frame = 120000;

// The first count frames of a raw DV fixture, one string per frame.
inline std::vector<std::string> Dv_Frames(const std::string& name, std::size_t count, std::uint32_t frame_size) {
    const std::string dv = Read_Fixture(name);
    if (dv.size() < count * frame_size) throw std::runtime_error("fixture " + name + " is too short");
    std::vector<std::string> frames;
    for (std::size_t k = 0; k < count; ++k)
        frames.push_back(dv.substr(k * frame_size, frame_size));
    return frames;
}

// Sets the process-wide legacy switch, which keeps the deprecated fields ("Codec/CC"), while it lives.
class Legacy_On {
public:
    Legacy_On() {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Saved = orbicle::Global_Config::Instance().Get_Legacy();
        orbicle::Global_Config::Instance().Set_Legacy(true);
    }
    ~Legacy_On() { orbicle::Global_Config::Instance().Set_Legacy(Saved); }
    Legacy_On(const Legacy_On&) = delete;
    Legacy_On& operator=(const Legacy_On&) = delete;

private:
    bool Saved = false;
};

// How a test reader hands a source to a parser, and what it counted.
struct Reader_Feed {
    std::size_t Chunk = 0x40000;
    // As the reader of a pipe: a jump forward reads on, a jump back is not taken.
    bool Read_Once = false;
    std::uint64_t Bytes_Fed = 0;
    std::uint64_t Buffers = 0;
};

// Feeds the source (its bytes, then zeros up to source_size) in buffers from the position, following the parser's
// jumps, until the source ends, the parser finishes or the position reaches stop_at. A jump the parser asked for
// before (a seek) is taken first. A parser that asks for more buffers than a source of this size can need fails
// the test instead of hanging it.
inline void Feed_Like_A_Reader(orbicle::File__Analyze& parser, const std::string& source, std::uint64_t source_size,
                               std::uint64_t position, std::uint64_t stop_at, Reader_Feed& feed) {
    const std::uint64_t limit = 64 + 16 * (source_size / feed.Chunk);
    if (parser.Goto_Offset != orbicle::No_Value) parser.Set_Source_Offset(position);
    std::vector<std::uint8_t> buffer;
    while (position < source_size && position < stop_at && !parser.Is_Finished()) {
        ASSERT_LT(++feed.Buffers, limit) << "the parser does not progress";
        const std::uint64_t end = std::min({source_size, stop_at, position + feed.Chunk});
        buffer.assign(static_cast<std::size_t>(end - position), 0);
        if (position < source.size())
            std::memcpy(buffer.data(), source.data() + position,
                        static_cast<std::size_t>(std::min<std::uint64_t>(end, source.size()) - position));
        parser.Feed_Buffer(buffer.data(), buffer.size());
        feed.Bytes_Fed += buffer.size();
        position = end;
        if (feed.Read_Once && parser.Goto_Offset != orbicle::No_Value && parser.Goto_Offset < position)
            parser.Goto_Offset = orbicle::No_Value;
        if (parser.Goto_Offset != orbicle::No_Value) {
            position = parser.Goto_Offset;
            parser.Set_Source_Offset(position);
        }
    }
}

// Every field of every stream that holds a value, one "name: value" line each: the conformance messages are
// fields named after the element path and the field they describe.
inline std::string All_Fields(const orbicle::File__Base& parser) {
    std::string text;
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const auto kind = static_cast<orbicle::StreamKind>(k);
        for (std::uint64_t stream = 0; stream < parser.Count_Streams(kind); ++stream)
            for (std::uint64_t field = 0; field < parser.Count_Streams(kind, stream); ++field) {
                const vosk::WideString& value = parser.Get_Field_By_Index(kind, stream, field);
                if (value.empty()) continue;
                text += parser.Get_Field_By_Index(kind, stream, field, orbicle::InfoColumn::Name).Encode_Utf8();
                text += ": " + value.Encode_Utf8() + '\n';
            }
    }
    return text;
}

// The line of the trace text that holds the part; empty when none does.
inline std::string Line_With(const std::string& text, std::string_view part) {
    const std::size_t at = text.find(part);
    if (at == std::string::npos) return {};
    const std::size_t begin = text.rfind('\n', at);
    const std::size_t end = text.find('\n', at);
    const std::size_t first = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

inline std::size_t Count_Of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A container parser with an analysis of its own (DV error analysis on), fed like a file reader feeds it.
template <typename Parser_Type> class Container_Run {
public:
    explicit Container_Run(float parse_speed = 1.0F) {
        Config.Set_File_ParseSpeed(parse_speed);
        Config.Set_File_DvDif_Analysis(true);
        Parser.Attach_Analysis(&Config, &Trace);
    }

    // The source: the bytes, then zeros up to size (a large file whose tail a test does not hold).
    void Open(const std::string& bytes, std::uint64_t size = orbicle::No_Value) {
        Source = &bytes;
        Source_Size = size == orbicle::No_Value ? bytes.size() : size;
        Parser.Open_Input(Source_Size);
    }

    // Feeds buffers of the chunk size from the position, following the parser's jumps, until the source ends or
    // the parser finishes. A parser that asks for more buffers than a source of this size can need fails the test
    // instead of hanging it.
    void Feed_From(std::uint64_t position, std::size_t chunk = 0x40000) {
        Reader_Feed feed{chunk, Read_Once, Bytes_Fed, Buffers};
        Feed_Like_A_Reader(Parser, *Source, Source_Size, position, orbicle::No_Value, feed);
        Bytes_Fed = feed.Bytes_Fed;
        Buffers = feed.Buffers;
    }

    // A source read once from its start, of a size not known (standard input): every byte is fed in order.
    void Run_Once(const std::string& bytes, std::size_t chunk = 0x40000) {
        Read_Once = true;
        Source = &bytes;
        Source_Size = bytes.size();
        Parser.Open_Input(orbicle::No_Value);
        Feed_From(0, chunk);
        Parser.Finalize_Input();
    }

    // The whole source, then the end of the input.
    void Run(const std::string& bytes, std::uint64_t size = orbicle::No_Value, std::size_t chunk = 0x40000) {
        Open(bytes, size);
        Feed_From(0, chunk);
        Parser.Finalize_Input();
    }

    // A file on disk by its name (which the parser may open again), read like Feed_From reads bytes, then the
    // end of the input. For large sparse files: only the buffers the parser asks for are read.
    void Run_File(const std::string& path, std::size_t chunk = 0x40000) {
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        ASSERT_TRUE(file) << path;
        Source_Size = static_cast<std::uint64_t>(file.tellg());
        Parser.Source_Name.Decode_Utf8(path);
        Parser.Open_Input(Source_Size);
        const std::uint64_t limit = 64 + 16 * (Source_Size / chunk);
        std::uint64_t position = 0;
        std::vector<std::uint8_t> buffer;
        while (position < Source_Size && !Parser.Is_Finished()) {
            ASSERT_LT(++Buffers, limit) << "the parser does not progress";
            const std::uint64_t end = std::min(Source_Size, position + chunk);
            buffer.assign(static_cast<std::size_t>(end - position), 0);
            file.clear();
            file.seekg(static_cast<std::streamoff>(position));
            file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
            Parser.Feed_Buffer(buffer.data(), buffer.size());
            Bytes_Fed += buffer.size();
            position = end;
            if (Parser.Goto_Offset != orbicle::No_Value) {
                position = Parser.Goto_Offset;
                Parser.Set_Source_Offset(position);
            }
        }
        Parser.Finalize_Input();
    }

    std::string Field(orbicle::StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    // Every field of every stream that holds a value, one "name: value" line each.
    std::string All_Fields() const { return trelvox_test::All_Fields(Parser); }

    orbicle::Analysis_Config Config;
    std::string Trace;
    Parser_Type Parser;
    const std::string* Source = nullptr;
    std::uint64_t Source_Size = 0;
    std::uint64_t Bytes_Fed = 0;
    std::uint64_t Buffers = 0;
    bool Read_Once = false;
};

} // namespace trelvox_test
