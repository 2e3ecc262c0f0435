// What the unit tests of the RIFF parser share: fixtures read whole or cut to their first frames, and a run of
// File_Riff fed as a file reader feeds it (buffers from the offset the parser asks for, a guard against a parser
// that never ends), with readers of its fields, its element trace and its DV parsers.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/riff/File_Riff.h"
#include "parsers/dv/File_DvDif.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace riff_test {

using orbicle::No_Value;
using orbicle::StreamKind;

using trelvox_test::Count_Of;
using trelvox_test::Line_With;
using trelvox_test::Read_Fixture;
using trelvox_test::Trace_On;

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

// A File_Riff with an analysis of its own (DV error analysis on), fed like a file reader feeds it.
class Riff_Run {
public:
    explicit Riff_Run(float parse_speed = 1.0F) {
        Config.Set_File_ParseSpeed(parse_speed);
        Config.Set_File_DvDif_Analysis(true);
        Parser.Attach_Analysis(&Config, &Trace);
    }

    // The source: the bytes, then zeros up to size (a large file whose tail a test does not hold).
    void Open(const std::string& bytes, std::uint64_t size = No_Value) {
        Source = &bytes;
        Source_Size = size == No_Value ? bytes.size() : size;
        Parser.Open_Input(Source_Size);
    }

    // Feeds buffers of the chunk size from the position, following the parser's jumps, until the source ends or
    // the parser finishes. A parser that asks for more buffers than a source of this size can need fails the test
    // instead of hanging it.
    void Feed_From(std::uint64_t position, std::size_t chunk = 0x40000) {
        trelvox_test::Reader_Feed feed{chunk, Read_Once, Bytes_Fed, Buffers};
        trelvox_test::Feed_Like_A_Reader(Parser, *Source, Source_Size, position, No_Value, feed);
        Bytes_Fed = feed.Bytes_Fed;
        Buffers = feed.Buffers;
    }

    // A source read once from its start, of a size not known (standard input): every byte is fed in order.
    void Run_Once(const std::string& bytes, std::size_t chunk = 0x40000) {
        Read_Once = true;
        Source = &bytes;
        Source_Size = bytes.size();
        Parser.Open_Input(No_Value);
        Feed_From(0, chunk);
        Parser.Finalize_Input();
    }

    // The whole source, then the end of the input.
    void Run(const std::string& bytes, std::uint64_t size = No_Value, std::size_t chunk = 0x40000) {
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
            if (Parser.Goto_Offset != No_Value) {
                position = Parser.Goto_Offset;
                Parser.Set_Source_Offset(position);
            }
        }
        Parser.Finalize_Input();
    }

    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    // Every field of every stream that holds a value, one "name: value" line each.
    std::string All_Fields() const { return trelvox_test::All_Fields(Parser); }

    // The DV parser of a stream (key "00" by default) that reads its chunks; null when it has none.
    orbicle::File_DvDif* Dv_Parser(std::uint32_t key = 0x30300000) {
        const auto found = Parser.Streams.find(key);
        if (found == Parser.Streams.end() || found->second.Parsers.empty()) return nullptr;
        return dynamic_cast<orbicle::File_DvDif*>(found->second.Parsers.front().get());
    }

    // Frames the DV error analysis of the stream's DV parser went through.
    std::uint64_t Frames_Analysed(std::uint32_t key = 0x30300000) {
        const orbicle::File_DvDif* dv = Dv_Parser(key);
        return dv ? dv->Analysis.State.Analysis_Frame_Number : 0;
    }

    orbicle::Analysis_Config Config;
    std::string Trace;
    orbicle::File_Riff Parser;
    const std::string* Source = nullptr;
    std::uint64_t Source_Size = 0;
    std::uint64_t Bytes_Fed = 0;
    std::uint64_t Buffers = 0;
    bool Read_Once = false;
};

} // namespace riff_test
