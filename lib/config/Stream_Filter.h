// Stream_Filter: the per-analysis services that act on whole streams: the stream-id filter, the duplicate
// requests and their memory/file targets, and the linked-field step run on a parser's extra-field tables.
// The owning Analysis_Config serialises every call under its own lock; this class takes no lock itself.
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"
#include "WideStringList.h"
#include "WideStringTable.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace orbicle {

class Stream_Filter {
public:
    // The per-kind, per-stream extra-field tables of a parser (the framework's Stream_Extra_Tables): one row per
    // field, cell 0 the name, cell 1 the value, cell 3 the options, cell 4 the display name.
    using Extra_Field_Tables = std::array<std::vector<vosk::WideStringTable>, StreamKind_Count>;
    // Bounds of the expansion: passes (each resolves one more level of links), and the row count beyond which a
    // stream ends its kind's part of a pass.
    static constexpr int Expansion_Pass_Max = 6;
    static constexpr std::size_t Expansion_Row_Max = 4096;
    // Rows a stream's table may reach by copies of linked elements within one pass; metadata that links the same
    // large elements from many places would otherwise grow without bound.
    static constexpr std::size_t Expansion_Copy_Max = 131072;
    // The number of a removed duplicate target, and the answer of a lookup that finds nothing.
    static constexpr std::uint64_t No_Target = ~std::uint64_t(0);

    Stream_Filter();
    ~Stream_Filter();
    Stream_Filter(const Stream_Filter&) = delete;
    Stream_Filter& operator=(const Stream_Filter&) = delete;

    // ---- Stream filter ----
    void Add_File_Filter_Id(std::uint16_t id);
    void Set_File_Filter_Audio(bool on);
    bool Get_File_Filter_Audio() const { return File_Filter_Audio; }
    // True while no id was given, or when the id was given.
    bool Is_Stream_Id_Selected(std::uint16_t id) const;
    bool Has_Stream_Filter() const { return !File_Filter.empty(); }
    // Answers whether the filter changed since the last call, and clears the mark.
    bool Take_Filter_Changed();

    // ---- Duplicate requests and targets ----
    // Records the value and answers the numbers of the targets it names, separated by ";".
    vosk::WideString Set_File_Duplicate(const vosk::WideString& value);
    // The request as given, or empty.
    vosk::WideString Get_Duplicate_Request(std::uint64_t index) const;
    bool Has_Duplicate_Request(std::uint64_t index) const { return index < Duplicate_Requests.size(); }
    // Index of the target in the target list, No_Target when absent.
    std::uint64_t Find_Duplicate_Target(const vosk::WideString& target) const;
    // The target list; the index of a target is its number, a removed target leaves an empty slot.
    const vosk::WideStringList& Get_Duplicate_Targets() const { return Duplicate_Targets; }

    // ---- Linked-field expansion ----
    bool Get_File_ExpandSubs() const { return static_cast<bool>(Unexpanded); }
    // Switches the store of un-expanded tables, then runs the linked-field step on the remembered tables.
    void Set_File_ExpandSubs(bool on);
    // Remembers the tables when given (they stay owned by the caller, who must call again with new tables and
    // never after they are gone, see Forget_Extra_Field_Tables), then undoes an earlier expansion, expands again when
    // "file_expandsubs" is on, and rebuilds the display names.
    void Expand_Linked_Fields(Extra_Field_Tables* tables = nullptr);
    // Drops the remembered tables when they are these (their parser is going), so that no later step reaches them.
    void Forget_Extra_Field_Tables(const Extra_Field_Tables* tables);

private:
    std::map<std::uint16_t, bool> File_Filter;
    bool File_Filter_Audio = false;
    bool File_Filter_HasChanged = false;

    std::vector<vosk::WideString> Duplicate_Requests;
    vosk::WideStringList Duplicate_Targets;

    // Undoes an earlier expansion of the remembered tables.
    void Restore_Unexpanded();
    void Expand_Tables();
    void Write_Display_Names();

    Extra_Field_Tables* Remembered_Tables = nullptr;
    // Present while "file_expandsubs" is on; while Unexpanded_Held, a copy of the remembered tables as they were
    // before the expansion.
    std::unique_ptr<Extra_Field_Tables> Unexpanded;
    bool Unexpanded_Held = false;
};

} // namespace orbicle
