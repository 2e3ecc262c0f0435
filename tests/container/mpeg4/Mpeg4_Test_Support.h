// What the unit tests of the QuickTime / MP4 parser share: the DV fixtures cut to the frames a test needs, small
// edits of a movie's bytes (a field patched in place, a box replaced with its parents' sizes kept right), and a run
// of File_Mpeg4 fed as a file reader feeds it (buffers from the offset the parser asks for, a guard against a parser
// that never ends), with readers of its fields, its conformance messages, its element trace and its DV parsers.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/dv/File_DvDif.h"
#include "support/Box_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mpeg4_test {

using orbicle::No_Value;
using orbicle::StreamKind;

using trelvox_test::Count_Of;
using trelvox_test::Line_With;
using trelvox_test::Read_Fixture;
using trelvox_test::Trace_On;

using trelvox_test::Ntsc_Frame;
using trelvox_test::Pal_Frame;

// The first count frames of a raw DV fixture.
inline std::string Dv_Frames(const std::string& name, std::size_t count, std::uint32_t frame_size) {
    const std::string dv = Read_Fixture(name);
    if (dv.size() < count * frame_size) throw std::runtime_error("fixture " + name + " is too short");
    return dv.substr(0, count * frame_size);
}

inline std::string Pal_Frames(std::size_t count) {
    return Dv_Frames("pal-damaged-25.dv", count, Pal_Frame);
}

inline std::string Ntsc_Frames(std::size_t count) {
    return Dv_Frames("ntsc-clean-10.dv", count, Ntsc_Frame);
}

// ---- Byte edits ----

inline std::string U16(std::uint16_t value) {
    std::string out;
    trelvox_test::Put_U16(out, value);
    return out;
}

inline std::string U32(std::uint32_t value) {
    std::string out;
    trelvox_test::Put_U32(out, value);
    return out;
}

inline std::string U64(std::uint64_t value) {
    std::string out;
    trelvox_test::Put_U64(out, value);
    return out;
}

inline void Patch(std::string& bytes, std::size_t at, std::string_view with) {
    if (at + with.size() > bytes.size()) throw std::out_of_range("patch past the end of the movie");
    bytes.replace(at, with.size(), with);
}

// The box at a path (see trelvox_test::Find_Box); throws when it is missing, so that a test never edits the wrong
// bytes in silence.
inline trelvox_test::Box_Location Box_At(std::string_view bytes, std::string_view path) {
    const auto found = trelvox_test::Find_Box(bytes, path);
    if (!found) throw std::runtime_error("no box at " + std::string(path));
    return *found;
}

// Offset of the payload of the box at the path.
inline std::size_t Payload_Of(std::string_view bytes, std::string_view path) {
    return Box_At(bytes, path).Payload_Offset();
}

// Replaces the box at the path by other bytes (several boxes, or none) and corrects the size of every box on the
// path above it. Offsets after it move: only for boxes that follow the media data.
inline void Replace_Box(std::string& bytes, std::string_view path, std::string_view with) {
    const trelvox_test::Box_Location box = Box_At(bytes, path);
    const auto delta = static_cast<std::int64_t>(with.size()) - static_cast<std::int64_t>(box.Size);
    std::vector<trelvox_test::Box_Location> parents;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
        parents.push_back(Box_At(bytes, path.substr(0, slash)));
    bytes.replace(box.Offset, static_cast<std::size_t>(box.Size), with);
    for (const auto& parent : parents) {
        const std::uint64_t size = static_cast<std::uint64_t>(static_cast<std::int64_t>(parent.Size) + delta);
        if (parent.Header_Size >= 16 && std::string_view(bytes).substr(parent.Offset, 4) == U32(1))
            Patch(bytes, parent.Offset + 8, U64(size));
        else
            Patch(bytes, parent.Offset, U32(static_cast<std::uint32_t>(size)));
    }
}

// Inserts boxes right after the box at the path, inside the same parent.
inline void Insert_After(std::string& bytes, std::string_view path, std::string_view boxes) {
    const trelvox_test::Box_Location box = Box_At(bytes, path);
    Replace_Box(bytes, path, bytes.substr(box.Offset, static_cast<std::size_t>(box.Size)) + std::string(boxes));
}

inline constexpr std::string_view Video_Stbl = "moov/trak/mdia/minf/stbl";

// ---- A parse ----

// A File_Mpeg4 with an analysis of its own (DV error analysis on), fed like a file reader feeds it.
class Mpeg4_Run {
public:
    explicit Mpeg4_Run(float parse_speed = 1.0F) {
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

    // Feeds buffers of the chunk size from the position, following the parser's jumps, until the source ends,
    // the parser finishes or the position reaches stop_at; a jump the parser asked for before (a seek) is taken
    // first. A parser that asks for more buffers than a source of this size can need fails the test instead of
    // hanging it.
    void Feed_From(std::uint64_t position, std::uint64_t stop_at = No_Value, std::size_t chunk = 0x40000) {
        trelvox_test::Reader_Feed feed{chunk, false, Bytes_Fed, Buffers};
        trelvox_test::Feed_Like_A_Reader(Parser, *Source, Source_Size, position, stop_at, feed);
        Bytes_Fed = feed.Bytes_Fed;
        Buffers = feed.Buffers;
    }

    // The whole source, then the end of the input.
    void Run(const std::string& bytes, std::uint64_t size = No_Value, std::size_t chunk = 0x40000) {
        Open(bytes, size);
        Feed_From(0, No_Value, chunk);
        Parser.Finalize_Input();
    }

    // A source read once from its start, of a size not known (standard input): every byte is fed in order.
    void Run_Once(const std::string& bytes, std::size_t chunk = 0x40000) {
        Source = &bytes;
        Source_Size = bytes.size();
        Parser.Open_Input(No_Value);
        trelvox_test::Reader_Feed feed{chunk, true, Bytes_Fed, Buffers};
        trelvox_test::Feed_Like_A_Reader(Parser, *Source, Source_Size, 0, No_Value, feed);
        Bytes_Fed = feed.Bytes_Fed;
        Buffers = feed.Buffers;
        Parser.Finalize_Input();
    }

    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    // Every field of every stream that holds a value, one "name: value" line each.
    std::string All_Fields() const { return trelvox_test::All_Fields(Parser); }

    orbicle::File_DvDif* Dv_Parser(std::uint32_t track_id = 1) {
        const auto found = Parser.Tracks.find(track_id);
        if (found == Parser.Tracks.end() || found->second.Parsers.empty()) return nullptr;
        return dynamic_cast<orbicle::File_DvDif*>(found->second.Parsers.front().get());
    }

    // Frames the DV error analysis of the track's DV parser went through.
    std::uint64_t Frames_Analysed(std::uint32_t track_id = 1) {
        const orbicle::File_DvDif* dv = Dv_Parser(track_id);
        return dv ? dv->Analysis.State.Analysis_Frame_Number : 0;
    }

    // The DV parser's list of frames whose duration differs ("stts fluctuation"); none when it holds no list.
    std::optional<std::vector<orbicle::Container_Frame_Range>> Stts_List(std::uint32_t track_id = 1) {
        orbicle::File_DvDif* dv = Dv_Parser(track_id);
        if (!dv || !dv->Analysis.State.Container_Frame_Ranges) return std::nullopt;
        return *dv->Analysis.State.Container_Frame_Ranges;
    }

    orbicle::Analysis_Config Config;
    std::string Trace;
    orbicle::File_Mpeg4 Parser;
    const std::string* Source = nullptr;
    std::uint64_t Source_Size = 0;
    std::uint64_t Bytes_Fed = 0;
    std::uint64_t Buffers = 0;
};

} // namespace mpeg4_test

namespace orbicle {
inline bool operator==(const Container_Frame_Range& a, const Container_Frame_Range& b) {
    return a.First == b.First && a.End == b.End && a.Sample_Duration == b.Sample_Duration;
}
inline void PrintTo(const Container_Frame_Range& range, std::ostream* out) {
    *out << '(' << range.First << ", " << range.End << ", " << range.Sample_Duration << ')';
}
} // namespace orbicle
