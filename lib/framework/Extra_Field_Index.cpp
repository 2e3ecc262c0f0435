#include "framework/Extra_Field_Index.h"

#include <tuple>
#include <type_traits>

namespace orbicle {

namespace {

const std::u16string_view Unnamed;

std::u16string_view Name_Of(const vosk::WideStringTable& table, std::uint64_t row) {
    return table[row].empty() ? Unnamed : std::u16string_view(table[row][0]);
}

std::u16string_view Group_Of(std::u16string_view name) {
    return name.substr(0, name.find(u' '));
}

// FNV-1a over the 16-bit units, so that an ASCII name and its wide form hash alike.
template <typename Char> std::uint64_t Hash_Of(std::basic_string_view<Char> name) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const Char c : name) {
        hash ^= static_cast<std::uint16_t>(static_cast<std::make_unsigned_t<Char>>(c));
        hash *= 0x100000001B3ull;
    }
    return hash;
}

template <typename Char> bool Same_Name(std::u16string_view stored, std::basic_string_view<Char> name) {
    if (stored.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (stored[i] != static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(name[i]))) return false;
    return true;
}

} // namespace

bool Extra_Field_Index::Follows(const vosk::WideStringTable& table) const {
    return Table == &table && Row_Count == table.size() && First_Row == (table.empty() ? nullptr : table.data());
}

void Extra_Field_Index::Forget() {
    Table = nullptr;
    First_Row = nullptr;
    Row_Count = 0;
    Names.clear();
    Groups.clear();
    Log.clear();
}

void Extra_Field_Index::Rebuild(const vosk::WideStringTable& table) {
    Forget();
    Names.reserve(table.size());
    for (std::uint64_t row = 0; row < table.size(); ++row) {
        const std::u16string_view name = Name_Of(table, row);
        if (!table[row].empty()) {
            // The first row of a name wins.
            bool known = false;
            const auto [begin, end] = Names.equal_range(Hash_Of(name));
            for (auto it = begin; it != end && !known; ++it)
                known = Name_Of(table, it->second.Row) == name;
            if (!known) Names.emplace(Hash_Of(name), Entry{row, 0});
        }
        // The last row of a group wins.
        const std::u16string_view group = Group_Of(name);
        bool known = false;
        const auto [begin, end] = Groups.equal_range(Hash_Of(group));
        for (auto it = begin; it != end && !known; ++it)
            if (Group_Of(Name_Of(table, it->second.Row)) == group) {
                it->second.Row = row;
                known = true;
            }
        if (!known) Groups.emplace(Hash_Of(group), Entry{row, 0});
    }
    Table = &table;
    First_Row = table.empty() ? nullptr : table.data();
    Row_Count = table.size();
}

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

void Extra_Field_Index::Log_Change(const vosk::WideStringTable& table, std::uint64_t row, bool added) {
    // A change at the end moves no other row.
    if (row >= table.size() - (added ? 1 : 0)) return;
    Log.push_back({row, added});
}

template <typename Char>
std::uint64_t Extra_Field_Index::Find_Name(const vosk::WideStringTable& table, std::basic_string_view<Char> name) {
    if (table.size() <= Small_Table) {
        for (std::uint64_t row = 0; row < table.size(); ++row)
            if (!table[row].empty() && Same_Name(table[row][0], name)) return row;
        return None;
    }
    const std::uint64_t hash = Hash_Of(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Follows(table)) Rebuild(table);
        bool out_of_step = false;
        const auto [begin, end] = Names.equal_range(hash);
        for (auto it = begin; it != end; ++it) {
            const std::uint64_t row = Current(it->second);
            if (row >= table.size()) {
                out_of_step = true;
                continue;
            }
            const std::u16string_view stored = Name_Of(table, row);
            if (Same_Name(stored, name)) return row;
            if (Hash_Of(stored) != hash) out_of_step = true; // not another name of the same hash
        }
        if (!out_of_step) return None;
        Table = nullptr; // out of step with the table: made again once
    }
    return None;
}

std::uint64_t Extra_Field_Index::Find(const vosk::WideStringTable& table, std::u16string_view name) {
    return Find_Name(table, name);
}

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

std::uint64_t Extra_Field_Index::Last_Of_Group(const vosk::WideStringTable& table, std::u16string_view group) {
    if (table.size() <= Small_Table) {
        for (std::uint64_t row = table.size(); row-- > 0;)
            if (Group_Of(Name_Of(table, row)) == group) return row;
        return None;
    }
    const std::uint64_t hash = Hash_Of(group);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Follows(table)) Rebuild(table);
        bool out_of_step = false;
        const auto [begin, end] = Groups.equal_range(hash);
        for (auto it = begin; it != end; ++it) {
            const std::uint64_t row = Current(it->second);
            if (row >= table.size()) {
                out_of_step = true;
                continue;
            }
            const std::u16string_view stored = Group_Of(Name_Of(table, row));
            if (stored == group) return row;
            if (Hash_Of(stored) != hash) out_of_step = true;
        }
        if (!out_of_step) return None;
        Table = nullptr;
    }
    return None;
}

void Extra_Field_Index::Inserted(const vosk::WideStringTable& table, std::uint64_t row) {
    if (Table != &table) return; // the index follows another table, or none
    if (Row_Count + 1 != table.size() || row >= table.size()) {
        Forget();
        return;
    }
    Log_Change(table, row, true);
    const std::u16string_view name = Name_Of(table, row);

    // The new row is the first of its name when no row of that name comes before it.
    bool known = false;
    auto [begin, end] = Names.equal_range(Hash_Of(name));
    for (auto it = begin; it != end && !known; ++it) {
        const std::uint64_t other = Current(it->second);
        if (other == row || other >= table.size() || Name_Of(table, other) != name) continue;
        known = true;
        if (other > row) it->second = Entry{row, Log.size()};
    }
    if (!known) Names.emplace(Hash_Of(name), Entry{row, Log.size()});

    // And the last of its group when no row of the group comes after it.
    const std::u16string_view group = Group_Of(name);
    known = false;
    std::tie(begin, end) = Groups.equal_range(Hash_Of(group));
    for (auto it = begin; it != end && !known; ++it) {
        const std::uint64_t other = Current(it->second);
        if (other == row || other >= table.size() || Group_Of(Name_Of(table, other)) != group) continue;
        known = true;
        if (other < row) it->second = Entry{row, Log.size()};
    }
    if (!known) Groups.emplace(Hash_Of(group), Entry{row, Log.size()});

    Row_Count = table.size();
    First_Row = table.data();
    if (Log.size() > 16 && Log.size() * Log.size() > Row_Count) Rebuild(table);
}

void Extra_Field_Index::Removed(const vosk::WideStringTable& table, std::uint64_t row, std::u16string_view name) {
    if (Table != &table) return;
    if (Row_Count != table.size() + 1) {
        Forget();
        return;
    }
    // The entries that pointed at the removed row, found in the numbering before the removal.
    Entries::iterator name_entry = Names.end();
    auto [begin, end] = Names.equal_range(Hash_Of(name));
    for (auto it = begin; it != end && name_entry == Names.end(); ++it)
        if (Current(it->second) == row) name_entry = it;
    const std::u16string_view group = Group_Of(name);
    Entries::iterator group_entry = Groups.end();
    std::tie(begin, end) = Groups.equal_range(Hash_Of(group));
    for (auto it = begin; it != end && group_entry == Groups.end(); ++it)
        if (Current(it->second) == row) group_entry = it;

    Log_Change(table, row, false);
    if (name_entry != Names.end()) {
        // The next row of the same name, if any, becomes the first.
        std::uint64_t next = None;
        for (std::uint64_t r = row; r < table.size() && next == None; ++r)
            if (!table[r].empty() && Name_Of(table, r) == name) next = r;
        if (next == None)
            Names.erase(name_entry);
        else
            name_entry->second = Entry{next, Log.size()};
    }
    if (group_entry != Groups.end()) {
        // The previous row of the group, if any, becomes the last.
        std::uint64_t previous = None;
        for (std::uint64_t r = row; r-- > 0 && previous == None;)
            if (Group_Of(Name_Of(table, r)) == group) previous = r;
        if (previous == None)
            Groups.erase(group_entry);
        else
            group_entry->second = Entry{previous, Log.size()};
    }

    Row_Count = table.size();
    First_Row = table.empty() ? nullptr : table.data();
    if (Log.size() > 16 && Log.size() * Log.size() > Row_Count) Rebuild(table);
}

} // namespace orbicle
