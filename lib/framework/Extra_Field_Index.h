// Name index of the extra-field table of one stream: the first row of each name, and the last row of each group of
// related names (a name and the names that continue it after a blank, "Base" and "Base Detail": the group is the
// name up to its first blank).
//
// The index follows one table at a time and is made again from the table when it is asked about another one, or when
// the table changed in size or place without a notification. A row added or removed in the middle of the table does
// not renumber the entries: the change is logged, and an entry catches up with the log when it is read, so that adding
// a row costs about the same wherever it goes. Past a bound (about the square root of the rows) the log is dropped and
// the index made again. Small tables are searched directly, without the index.
#pragma once

#include "WideStringTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orbicle {

class Extra_Field_Index {
public:
    static constexpr std::uint64_t None = ~std::uint64_t(0);
    // Tables of at most this many rows are searched row by row.
    static constexpr std::uint64_t Small_Table = 16;

    // First row named `name` in `table` (None: none). A name of 8-bit characters is read as UTF-8, or as Latin-1 when
    // it is not UTF-8; an ASCII name is used as it is.
    std::uint64_t Find(const vosk::WideStringTable& table, std::u16string_view name);
    std::uint64_t Find(const vosk::WideStringTable& table, const char* name);
    // Last row whose name is `group` or begins with `group` and a blank (None: none); `group` holds no blank.
    std::uint64_t Last_Of_Group(const vosk::WideStringTable& table, std::u16string_view group);

    // Notifications: `row` was added to `table` (any position), or removed from it with its name.
    void Inserted(const vosk::WideStringTable& table, std::uint64_t row);
    void Removed(const vosk::WideStringTable& table, std::uint64_t row, std::u16string_view name);

    void Forget();

private:
    // 32-bit rows and hashes keep an entry small: tables of more rows than that are searched row by row.
    static constexpr std::uint64_t Max_Indexed = 0xFFFFFFF0u;
    struct Entry {
        std::uint32_t Row = 0;
        std::uint32_t Seen = 0; // changes of Log already applied to Row
    };
    struct Change {
        std::uint64_t Row = 0;
        bool Added = false;
    };
    // Entries keyed by the hash of the name (or group), several per hash allowed; the table tells the names apart.
    // Open addressing in one block: a lookup reads neighbouring slots, and an entry added costs no allocation of
    // its own (a node per entry cost two allocations for every row added to a table).
    class Entries {
    public:
        struct Slot {
            std::uint32_t Hash = 0;
            Entry Value;
            bool Used = false;
        };
        // Calls visit(slot) for each entry of the hash until it returns true; answers that slot, or null.
        template <typename Visit> Slot* Find_If(std::uint32_t hash, Visit visit) {
            if (Slots.empty()) return nullptr;
            for (std::size_t at = Home(hash);; at = (at + 1) & Mask()) {
                Slot& slot = Slots[at];
                if (!slot.Used) return nullptr;
                if (slot.Hash == hash && visit(slot)) return &slot;
            }
        }
        void Add(std::uint32_t hash, const Entry& value);
        void Erase(Slot& slot);
        void Clear();
        void Reserve(std::size_t count);

    private:
        std::size_t Mask() const { return Slots.size() - 1; }
        std::size_t Home(std::uint32_t hash) const {
            return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> Shift);
        }
        void Grow(std::size_t capacity);

        std::vector<Slot> Slots; // a power of two, at most half used
        std::size_t Used_Count = 0;
        unsigned Shift = 64;
    };

    bool Follows(const vosk::WideStringTable& table) const;
    void Rebuild(const vosk::WideStringTable& table);
    std::uint64_t Current(Entry& entry) const;
    // An entry for the row, with the changes logged so far applied.
    Entry Entry_At(std::uint64_t row) const {
        return Entry{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(Log.size())};
    }
    void Log_Change(const vosk::WideStringTable& table, std::uint64_t row, bool added);
    template <typename Char>
    std::uint64_t Find_Name(const vosk::WideStringTable& table, std::basic_string_view<Char> name);

    const vosk::WideStringTable* Table = nullptr;
    const vosk::WideStringList* First_Row = nullptr;
    std::uint64_t Row_Count = 0;
    Entries Names;  // name -> first row of that name
    Entries Groups; // group -> last row of that group
    std::vector<Change> Log;
};

} // namespace orbicle
