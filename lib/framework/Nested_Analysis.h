// A second analysis that a parser runs beside its own, of the same source or of another one, to learn what its own
// bytes do not tell (the DV parser's seek probe of the system and data rate). The analysis itself belongs to the
// library core, which sits above the parsers: the core registers a maker when it is linked, and a parser asks
// Make_Nested_Analysis() for an analysis and does without when there is none.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace orbicle {

class File__Analyze;
struct TraceNode;

// Called for each field of a stream: its index, its name when it is an extra field (null for a definition row),
// and its value.
using Field_Value_Visitor =
    std::function<void(std::uint64_t index, const vosk::WideString* extra_name, const vosk::WideString& value)>;

class Nested_Analysis {
public:
    virtual ~Nested_Analysis() = default;
    // The analysis's own options: set them before Open_File; the process-wide options stay as they are.
    virtual Analysis_Config& Options() = 0;
    // Analyses the source to its end; the number of General streams (1 when the source was recognised, else 0).
    virtual std::uint64_t Open_File(const vosk::WideString& name) = 0;
    // A field of the analysed source; empty when it does not exist.
    virtual vosk::WideString Get_Field_By_Name(StreamKind kind, std::uint64_t stream_pos,
                                               const vosk::WideString& name) = 0;
    // Analyses bytes held in memory (an embedded file) to their end and moves the element trace of the parser
    // that read them under target; nothing moves when no parser recognised them or tracing is off.
    virtual void Trace_Buffer(const std::uint8_t* data, std::uint64_t size, TraceNode& target) = 0;
    // The analysis's option entry (as the library's list interface offers it); empty on success.
    virtual vosk::WideString Set_Option(const vosk::WideString& key, const vosk::WideString& value) = 0;
    // The parser whose stream tables hold the results (kept after the end with "File_KeepInfo"); null when none.
    virtual File__Analyze* Result_Parser() = 0;
    // Packet-by-packet mode: the next packet; the parser's status word, with 0x100 while more packets remain.
    virtual std::uint32_t Parse_Next_Packet() = 0;
    // The progress, 0 to 10000.
    virtual std::uint64_t Get_Progress() = 0;
    // The next data does not follow the data read before (after a seek).
    virtual void Reset_After_Jump() = 0;
    // Bytes handed over by the parser itself, as a reader would (the sectors of a CD-XA file): the input begins
    // with the total size at the offset, each buffer may come from another source offset, and the analysis's
    // parser tells where it wants to read next (all ones: on).
    virtual void Start_Buffer_Feed_At_Offset(std::uint64_t /*total_size*/, std::uint64_t /*offset*/) {}
    virtual void Set_Parser_Offset(std::uint64_t /*offset*/) {}
    virtual std::uint32_t Feed_Buffer(const std::uint8_t* /*data*/, std::uint64_t /*size*/) { return 0; }
    virtual std::uint64_t Get_Seek_Request() { return ~std::uint64_t(0); }
    // Streams of a kind (stream_pos all ones), or fields (definition rows plus extra rows) of one stream; and one
    // column of a field by its index. 0 and empty when out of range.
    virtual std::uint64_t Get_Stream_Count(StreamKind /*kind*/, std::uint64_t /*stream_pos*/ = ~std::uint64_t(0)) {
        return 0;
    }
    virtual vosk::WideString Get_Field_By_Index(StreamKind /*kind*/, std::uint64_t /*stream_pos*/,
                                                std::uint64_t /*field_index*/,
                                                InfoColumn /*info*/ = InfoColumn::Value) {
        return {};
    }
    // Every field of one stream in index order, as Get_Field_By_Index gives them, through one call; false when the
    // analysis has no such stream or no such form (the caller then reads field by field). The visitor must not
    // use the analysis.
    virtual bool Visit_Field_Values(StreamKind /*kind*/, std::uint64_t /*stream_pos*/,
                                    const Field_Value_Visitor& /*visit*/) {
        return false;
    }
};

// Sources a nested analysis may open again by name: not standard input, and not URLs (a second transfer may not
// give the same bytes, and costs a second download).
inline bool Can_Reopen_Source(const vosk::WideString& name) {
    return !name.empty() && name != u"-" && name.find(u"://") == vosk::WideString::npos;
}

using Nested_Analysis_Maker = std::unique_ptr<Nested_Analysis> (*)();

// Called once by the core while the program starts (and by tests that stand in for the core); answers the maker
// registered before.
Nested_Analysis_Maker Register_Nested_Analysis(Nested_Analysis_Maker maker);
// A new analysis; null when no core is linked.
std::unique_ptr<Nested_Analysis> Make_Nested_Analysis();

// How deep the analyses of files held inside files (the sectors of a CD-XA file, the files of a disc image) nest on
// this thread: one count for every parser that feeds such an analysis, so a CD-XA file inside an image inside a
// CD-XA file still stops at the limit.
constexpr int Maximum_Nested_File_Depth = 16;
int& Nested_File_Depth();

// Counts one level while it lives: hold one around every call that feeds or ends an inner analysis.
class Nested_File_Scope {
public:
    Nested_File_Scope() { ++Nested_File_Depth(); }
    ~Nested_File_Scope() { --Nested_File_Depth(); }
    Nested_File_Scope(const Nested_File_Scope&) = delete;
    Nested_File_Scope& operator=(const Nested_File_Scope&) = delete;
};

// Counts one level of a nesting that its caller keeps a thread-local depth of (probes of pictures inside pictures,
// of thumbnails inside thumbnails) while it lives.
class Nesting_Level {
public:
    explicit Nesting_Level(int& depth) : Depth(depth) { ++Depth; }
    ~Nesting_Level() { --Depth; }
    Nesting_Level(const Nesting_Level&) = delete;
    Nesting_Level& operator=(const Nesting_Level&) = delete;

private:
    int& Depth;
};

// The parser that tries every registered format on bytes a parser holds (an attached picture), also made by the
// core; null when none is registered.
using Probe_All_Parser_Maker = std::unique_ptr<File__Analyze> (*)();
Probe_All_Parser_Maker Register_Probe_All_Parser(Probe_All_Parser_Maker maker);
std::unique_ptr<File__Analyze> Make_Probe_All_Parser();

} // namespace orbicle
