/*
 * Finds the first row of a name and the last row of a group through two hash tables that hold row
 * numbers and no text, so a hit counts only after the name in the table itself has been compared.
 * A lookup makes the index again if it does not follow the table, brings each entry of the right
 * hash up to date from the change log, and retries once on a new index when an entry proves out of
 * step. Inserted and Removed keep the index in step and must be called after each single change of
 * the table; a row count that differs by anything but one makes them drop the index.
 */
#include "framework/Extra_Field_Index.h"

#include <type_traits>

namespace orbicle {

namespace {

const std::u16string_view Unnamed;

// A row without cells reads as an empty name, so callers that must tell it from a row with an
// empty first cell test the row itself. The view points into the table and lasts only until the
// table changes.
std::u16string_view Name_Of(const vosk::WideStringTable& table, std::uint64_t row) {
    return table[row].empty() ? Unnamed : std::u16string_view(table[row][0]);
}

// Without a blank, find gives npos and substr keeps the whole name, so "Base" and "Base Detail"
// both give "Base".
std::u16string_view Group_Of(std::u16string_view name) {
    return name.substr(0, name.find(u' '));
}

// The 16-bit units taken four at a time into one word, each word mixed in with a multiplication, so that an ASCII
// name and its wide form hash alike; folded to 32 bits.
template <typename Char> std::uint32_t Hash_Of(std::basic_string_view<Char> name) {
    // Going through the unsigned type keeps a char of 0xE9 at 0x00E9; sign extension would make it
    // 0xFFE9 and the narrow and wide hashes would differ.
    const auto unit = [&name](std::size_t at) {
        return std::uint64_t{static_cast<std::uint16_t>(static_cast<std::make_unsigned_t<Char>>(name[at]))};
    };
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
    // The length seeds the hash, so names that differ only by zero units at the end do not start
    // alike.
    std::uint64_t hash = name.size() * Multiplier;
    std::size_t at = 0;
    for (; name.size() - at >= 4; at += 4) {
        hash ^= unit(at) | unit(at + 1) << 16 | unit(at + 2) << 32 | unit(at + 3) << 48;
        hash *= Multiplier;
        // A multiplication carries only towards the high bits; the shift brings them back down,
        // where the final cut to 32 bits keeps them.
        hash ^= hash >> 32;
    }
    // The one to three units left over form a last, partly filled word: a name of 6 units gives
    // one full word, then two units at shifts 0 and 16.
    if (at < name.size()) {
        std::uint64_t last = 0;
        for (unsigned shift = 0; at < name.size(); ++at, shift += 16)
            last |= unit(at) << shift;
        hash ^= last;
        hash *= Multiplier;
        hash ^= hash >> 32;
    }
    return static_cast<std::uint32_t>(hash);
}

// Compares unit by unit without decoding, so a narrow name must be ASCII here; Find converts other
// bytes to wide text first.
template <typename Char> bool Same_Name(std::u16string_view stored, std::basic_string_view<Char> name) {
    if (stored.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (stored[i] != static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(name[i]))) return false;
    return true;
}

} // namespace

// The capacity must be a power of two, since Mask and Home depend on it. Shift becomes 64 minus
// its logarithm: 16 slots give 60, and Home then keeps the top 4 bits, 0 to 15. As the home slots
// change with Shift, the old entries are added again one by one.
void Extra_Field_Index::Entries::Grow(std::size_t capacity) {
    std::vector<Slot> old;
    old.swap(Slots);
    Slots.resize(capacity);
    Shift = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1)
        --Shift;
    Used_Count = 0;
    for (const Slot& slot : old)
        if (slot.Used) Add(slot.Hash, slot.Value);
}

// Does not look for an entry that is already there; callers search first. Growing replaces the
// block, so slot pointers obtained earlier are no longer valid afterwards.
void Extra_Field_Index::Entries::Add(std::uint32_t hash, const Entry& value) {
    // At most half the slots are used, which guarantees the free slot that ends every probe. With
    // 16 slots the eighth entry still fits (16 > 16 is false) and the ninth doubles the block to
    // 32.
    if ((Used_Count + 1) * 2 > Slots.size()) Grow(Slots.empty() ? 16 : Slots.size() * 2);
    std::size_t at = Home(hash);
    while (Slots[at].Used)
        at = (at + 1) & Mask();
    Slots[at] = Slot{hash, value, true};
    ++Used_Count;
}

void Extra_Field_Index::Entries::Erase(Slot& slot) {
    // The entries after the hole that would no longer be reached from their home slot move back into it.
    std::size_t hole = static_cast<std::size_t>(&slot - Slots.data());
    Slots[hole].Used = false;
    --Used_Count;
    for (std::size_t at = (hole + 1) & Mask(); Slots[at].Used; at = (at + 1) & Mask()) {
        const std::size_t home = Home(Slots[at].Hash);
        // An entry stays when its home lies after the hole and not after its own slot, counted
        // around the end of the block. With the hole at 3 and an entry at 5, home 4 stays and home
        // 2 moves to 3; with the hole at 14 and an entry at 1, home 15 stays and home 14 moves.
        const bool reachable = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
        if (reachable) continue;
        Slots[hole] = Slots[at];
        Slots[at].Used = false;
        hole = at;
    }
}

// The slots keep their storage, so a rebuild of a table of similar size allocates nothing here.
void Extra_Field_Index::Entries::Clear() {
    if (Used_Count == 0) return;
    for (Slot& slot : Slots)
        slot.Used = false;
    Used_Count = 0;
}

// Leaves room for count entries at half use: 100 entries need 200 slots and get 256.
void Extra_Field_Index::Entries::Reserve(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    if (capacity > Slots.size()) Grow(capacity);
}

// Constant-time test: address of the table, number of rows and place of the first row, the last of
// which changes when the rows move to other storage.
bool Extra_Field_Index::Follows(const vosk::WideStringTable& table) const {
    return Table == &table && Row_Count == table.size() && First_Row == (table.empty() ? nullptr : table.data());
}

// Entries and log go together, because Seen counts positions in the log and would mean nothing
// against another one.
void Extra_Field_Index::Forget() {
    Table = nullptr;
    First_Row = nullptr;
    Row_Count = 0;
    Names.Clear();
    Groups.Clear();
    Log.clear();
}

void Extra_Field_Index::Rebuild(const vosk::WideStringTable& table) {
    Forget();
    // There is at most one entry per row, so neither table grows during the loop.
    Names.Reserve(table.size());
    Groups.Reserve(table.size());
    for (std::uint64_t row = 0; row < table.size(); ++row) {
        const std::u16string_view name = Name_Of(table, row);
        if (!table[row].empty()) {
            // The first row of a name wins.
            const std::uint32_t hash = Hash_Of(name);
            if (!Names.Find_If(hash, [&](Entries::Slot& slot) { return Name_Of(table, slot.Value.Row) == name; }))
                Names.Add(hash, Entry{static_cast<std::uint32_t>(row), 0});
        }
        // The last row of a group wins.
        const std::u16string_view group = Group_Of(name);
        const std::uint32_t hash = Hash_Of(group);
        // Rows are visited in ascending order, so overwriting the known entry leaves the last row.
        // For "Base", "Base Detail", "Base", the names give rows 0 and 1 and the group "Base"
        // gives row 2.
        Entries::Slot* known = Groups.Find_If(
            hash, [&](Entries::Slot& slot) { return Group_Of(Name_Of(table, slot.Value.Row)) == group; });
        if (known)
            known->Value.Row = static_cast<std::uint32_t>(row);
        else
            Groups.Add(hash, Entry{static_cast<std::uint32_t>(row), 0});
    }
    Table = &table;
    First_Row = table.empty() ? nullptr : table.data();
    Row_Count = table.size();
}

// Replays, in order, the changes the entry has not seen and stores the result in it, so each
// change is applied once per entry. Row 5 after an addition at 2 becomes 6, and after a removal at
// 0 it is 5 again. An entry on the removed row itself is left as it is; Removed replaces or erases
// it.
std::uint64_t Extra_Field_Index::Current(Entry& entry) const {
    for (; entry.Seen < Log.size(); ++entry.Seen) {
        const Change& change = Log[entry.Seen];
        if (change.Added) {
            if (entry.Row >= change.Row) ++entry.Row;
        } else if (entry.Row > change.Row) {
            --entry.Row;
        }
    }
    return entry.Row;
}

// Expects the table as it is after the change. With 10 rows, an added row 9 is the last and is not
// logged; a removal of row 9 that leaves 9 rows is not logged either.
void Extra_Field_Index::Log_Change(const vosk::WideStringTable& table, std::uint64_t row, bool added) {
    // A change at the end moves no other row.
    if (row >= table.size() - (added ? 1 : 0)) return;
    Log.push_back({row, added});
}

template <typename Char>
std::uint64_t Extra_Field_Index::Find_Name(const vosk::WideStringTable& table, std::basic_string_view<Char> name) {
    if (table.size() <= Small_Table || table.size() > Max_Indexed) {
        for (std::uint64_t row = 0; row < table.size(); ++row)
            if (!table[row].empty() && Same_Name(table[row][0], name)) return row;
        return None;
    }
    const std::uint32_t hash = Hash_Of(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Follows(table)) Rebuild(table);
        bool out_of_step = false;
        std::uint64_t found = None;
        Names.Find_If(hash, [&](Entries::Slot& slot) {
            const std::uint64_t row = Current(slot.Value);
            // Tested before the name is read, since an entry out of step may point past the end of
            // the table.
            if (row >= table.size()) {
                out_of_step = true;
                return false;
            }
            const std::u16string_view stored = Name_Of(table, row);
            if (Same_Name(stored, name)) {
                found = row;
                return true;
            }
            if (Hash_Of(stored) != hash) out_of_step = true; // not another name of the same hash
            return false;
        });
        // A match was compared with the table's own text, so it stands even if another entry was
        // out of step.
        if (found != None) return found;
        if (!out_of_step) return None;
        Table = nullptr; // out of step with the table: made again once
    }
    return None;
}

std::uint64_t Extra_Field_Index::Find(const vosk::WideStringTable& table, std::u16string_view name) {
    return Find_Name(table, name);
}

// A null name is searched as the empty name and returns with the ASCII branch, before the decoding
// calls. ASCII needs no conversion because hash and comparison give the same result for both
// widths.
std::uint64_t Extra_Field_Index::Find(const vosk::WideStringTable& table, const char* name) {
    const std::string_view bytes = name ? std::string_view(name) : std::string_view();
    bool ascii = true;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) return Find_Name(table, bytes);
    vosk::WideString wide;
    wide.Decode_Utf8(name);
    if (wide.empty()) wide.Decode_Latin1(name);
    return Find_Name(table, std::u16string_view(wide));
}

// Works as Find_Name does, but through Groups, and the direct search runs from the end so that the
// first match is the last row.
std::uint64_t Extra_Field_Index::Last_Of_Group(const vosk::WideStringTable& table, std::u16string_view group) {
    if (table.size() <= Small_Table || table.size() > Max_Indexed) {
        for (std::uint64_t row = table.size(); row-- > 0;)
            if (Group_Of(Name_Of(table, row)) == group) return row;
        return None;
    }
    const std::uint32_t hash = Hash_Of(group);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Follows(table)) Rebuild(table);
        bool out_of_step = false;
        std::uint64_t found = None;
        Groups.Find_If(hash, [&](Entries::Slot& slot) {
            const std::uint64_t row = Current(slot.Value);
            if (row >= table.size()) {
                out_of_step = true;
                return false;
            }
            const std::u16string_view stored = Group_Of(Name_Of(table, row));
            if (stored == group) {
                found = row;
                return true;
            }
            if (Hash_Of(stored) != hash) out_of_step = true;
            return false;
        });
        if (found != None) return found;
        if (!out_of_step) return None;
        Table = nullptr;
    }
    return None;
}

void Extra_Field_Index::Inserted(const vosk::WideStringTable& table, std::uint64_t row) {
    if (Table != &table) return; // the index follows another table, or none
    if (Row_Count + 1 != table.size() || row >= table.size() || table.size() > Max_Indexed) {
        Forget();
        return;
    }
    // Logged before entries are read or made: Current then answers in the new numbering, and
    // Entry_At marks the new entry as having seen this change, which would otherwise shift it by
    // one.
    Log_Change(table, row, true);
    const std::u16string_view name = Name_Of(table, row);

    // The new row is the first of its name when no row of that name comes before it.
    const std::uint32_t name_hash = Hash_Of(name);
    const bool known_name = Names.Find_If(name_hash, [&](Entries::Slot& slot) {
        const std::uint64_t other = Current(slot.Value);
        if (other == row || other >= table.size() || Name_Of(table, other) != name) return false;
        // An earlier new row takes over the entry; a later one leaves it, and the name counts as
        // known either way.
        if (other > row) slot.Value = Entry_At(row);
        return true;
    });
    if (!known_name) Names.Add(name_hash, Entry_At(row));

    // And the last of its group when no row of the group comes after it.
    const std::u16string_view group = Group_Of(name);
    const std::uint32_t group_hash = Hash_Of(group);
    const bool known_group = Groups.Find_If(group_hash, [&](Entries::Slot& slot) {
        const std::uint64_t other = Current(slot.Value);
        if (other == row || other >= table.size() || Group_Of(Name_Of(table, other)) != group) return false;
        if (other < row) slot.Value = Entry_At(row);
        return true;
    });
    if (!known_group) Groups.Add(group_hash, Entry_At(row));

    Row_Count = table.size();
    // Adding a row may move the storage; without the new address the next lookup would rebuild the
    // index.
    First_Row = table.data();
    // Bounds the replay work per entry. With 100 rows the log is dropped at 17 changes, with 10000
    // rows at 101 (10201 > 10000).
    if (Log.size() > 16 && Log.size() * Log.size() > Row_Count) Rebuild(table);
}

// Called when the row is already gone, which is why its name is passed in; the view must not point
// into the removed row.
void Extra_Field_Index::Removed(const vosk::WideStringTable& table, std::uint64_t row, std::u16string_view name) {
    if (Table != &table) return;
    if (Row_Count != table.size() + 1) {
        Forget();
        return;
    }
    // The entries that pointed at the removed row, found in the numbering before the removal.
    const auto at_row = [&](Entries::Slot& slot) { return Current(slot.Value) == row; };
    // Null when the removed row was not the first of its name; the entry then points at an earlier
    // row and stays right.
    Entries::Slot* name_entry = Names.Find_If(Hash_Of(name), at_row);
    const std::u16string_view group = Group_Of(name);
    Entries::Slot* group_entry = Groups.Find_If(Hash_Of(group), at_row);

    // Comes after the two searches, which need the old numbering, and before Entry_At, which must
    // count this change as seen.
    Log_Change(table, row, false);
    if (name_entry) {
        // The next row of the same name, if any, becomes the first.
        std::uint64_t next = None;
        // The removed row was the first of its name, so no earlier row has to be searched; index
        // row now holds the one that followed it.
        for (std::uint64_t r = row; r < table.size() && next == None; ++r)
            if (!table[r].empty() && Name_Of(table, r) == name) next = r;
        if (next == None)
            Names.Erase(*name_entry);
        else
            name_entry->Value = Entry_At(next);
    }
    if (group_entry) {
        // The previous row of the group, if any, becomes the last.
        std::uint64_t previous = None;
        // The removed row was the last of its group, so only the rows before it can hold the new
        // last one.
        for (std::uint64_t r = row; r-- > 0 && previous == None;)
            if (Group_Of(Name_Of(table, r)) == group) previous = r;
        if (previous == None)
            Groups.Erase(*group_entry);
        else
            group_entry->Value = Entry_At(previous);
    }

    Row_Count = table.size();
    First_Row = table.empty() ? nullptr : table.data();
    if (Log.size() > 16 && Log.size() * Log.size() > Row_Count) Rebuild(table);
}

} // namespace orbicle
