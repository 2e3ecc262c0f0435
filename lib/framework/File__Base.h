// The base of every parser: the stream tables a parser fills, the few per-source facts the framework needs before
// any parsing (name, size, offset of the held buffer, pending jump), and the first eleven virtual operations.
//
// The stream tables are usually lent by the per-file analysis (so that whichever parser wins writes into the
// analysis's tables directly); a sub-parser owns tables of its own, which its parent merges at the end.
#pragma once

#include "config/Stream_Kind.h"
#include "framework/Stream_Value_List.h"

#include "WideString.h"
#include "WideStringList.h"
#include "WideStringTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

class Analysis_Config;

// For each stream kind, the streams of that kind; a stream holds the values of the kind's definition rows.
using Stream_Value_Lists = std::array<std::vector<Stream_Value_List>, StreamKind_Count>;
// For each stream kind, one table per stream (parallel to Stream_Value_Lists): the fields a parser adds beyond the
// definition table, one row each, cells numbered like InfoColumn.
using Stream_Extra_Tables = std::array<std::vector<vosk::WideStringTable>, StreamKind_Count>;

inline constexpr std::uint64_t No_Value = ~std::uint64_t(0); // "none" or "unknown" for every 64-bit quantity

class File__Base {
public:
    File__Base();
    File__Base(const File__Base&) = delete;
    File__Base& operator=(const File__Base&) = delete;
    // Destruct_And_Free: the virtual destructor; frees the stream tables only when this object created them.
    virtual ~File__Base();

    // Binds the parser to an analysis; only the first call counts. Without tables, two empty tables of seven
    // kinds are created and owned.
    void Attach_Analysis(Analysis_Config* config, std::string* trace_output, Stream_Value_Lists* values = nullptr,
                         Stream_Extra_Tables* extra_fields = nullptr);

    // With position No_Value, the number of streams of the kind; otherwise the number of fields of that stream
    // (definition rows plus extra rows). 0 for kind 7 or more, without tables, or for a missing stream.
    std::uint64_t Count_Streams(StreamKind kind, std::uint64_t position = No_Value) const;

    // One column of one field; the shared empty text when anything is out of range. A cell of the definitions is
    // read from the table the parser holds (Held_Field_Definitions).
    const vosk::WideString& Get_Field_By_Index(StreamKind kind, std::uint64_t position, std::uint64_t field_index,
                                               InfoColumn info = InfoColumn::Value) const;
    // The kind's field definitions (a kind index 0 to 6), taken from the configuration at the first read and held
    // while the parser lives, so that the references into it that the field reads answer stay valid whatever
    // another thread sets meanwhile.
    const vosk::WideStringTable& Held_Field_Definitions(StreamKind kind) const;

    // ---- Virtual operations, in slot order (File__Analyze continues the list) ----
    // The field whose cell in the search column equals the name: definition rows first, then the stream's extra
    // rows (a read of an extra row's missing column lengthens that row).
    virtual const vosk::WideString& Get_Field_By_Name(StreamKind kind, std::uint64_t position,
                                                      const vosk::WideString& name, InfoColumn info = InfoColumn::Value,
                                                      InfoColumn search = InfoColumn::Name);
    virtual std::uint64_t Get_Duplicate_Output_By_Index(std::uint64_t index);
    virtual std::uint64_t Get_Duplicate_Output_By_Name(const vosk::WideString& target);
    virtual void Start_Input(std::uint64_t source_size);
    virtual void Handle_Discontinuity();
    virtual void Parse_Whole_Buffer();
    virtual void Reserved_Hook();
    virtual std::uint32_t Reserved_Query_1();
    virtual std::uint32_t Reserved_Query_2();
    virtual void Apply_File_Options();

    // ---- Members ----
    mutable std::array<std::shared_ptr<const vosk::WideStringTable>, StreamKind_Count> Held_Definitions;
    Stream_Value_Lists* Stream_Values = nullptr;
    Stream_Extra_Tables* Stream_Extra_Fields = nullptr;
    bool Owns_Stream_Tables = false;
    StreamKind Last_Stream_Kind = StreamKind::None; // kind of the stream created last
    std::uint64_t Last_Stream_Position = No_Value;
    Analysis_Config* Per_File_Config = nullptr; // also marks the object as attached
    std::string* Trace_Output = nullptr;        // receives the element trace at the end; null = none wanted
    vosk::WideString Source_Name;
    std::uint64_t Source_Size = No_Value;
    std::uint64_t Source_Offset = 0; // source position of the first byte of the held buffer
    std::uint64_t First_Sync_Offset = No_Value;
    std::uint64_t Goto_Offset = No_Value; // jump target the reader carries out between two buffers
    bool Is_Sub_Parser = false;
    bool Keeps_Parent_Offsets = false;
};

} // namespace orbicle
