#include "WideStringTable.h"

#include <bit>
#include <utility>

namespace vosk {

namespace {

// Capacity to reserve so that the given index exists: the capacity doubles until it fits.
std::size_t Table_Growth_Capacity(std::uint64_t index) {
    if (index >= (std::uint64_t(1) << 62)) return index; // beyond any real allocation: let reserve fail as usual
    return std::bit_ceil(index + 1);
}

// True when the text holds the pattern at the position, the whole pattern fitting in the text.
inline bool Starts_At(const WideString& text, std::size_t position, const WideString& pattern) {
    if (pattern.empty() || position > text.size() || pattern.size() > text.size() - position) return false;
    return text.compare(position, pattern.size(), pattern) == 0;
}

} // namespace

WideStringTable::WideStringTable()
    : Separator{WideString(u"\r\n"), WideString(u";")}, Quote(u"\""), Max{No_Index, No_Index} {}

WideStringTable::WideStringTable(const WideString& text) : WideStringTable() {
    Split_Text(text);
}

WideStringTable::WideStringTable(const char16_t* text) : WideStringTable() {
    if (text) Split_Text(WideString(text));
}

WideStringTable& WideStringTable::operator=(WideStringTable&& other) noexcept {
    if (this == &other) return *this;
    std::vector<WideStringList>::operator=(std::move(other));
    for (WideStringList& row : *this)
        Adopt_Row_Settings(row);
    return *this;
}

WideStringTable& WideStringTable::Assign_Rows(const WideStringTable& other) {
    if (this == &other) return *this;
    std::vector<WideStringList>::operator=(other);
    for (WideStringList& row : *this)
        Adopt_Row_Settings(row);
    return *this;
}

WideStringList WideStringTable::Make_Row() const {
    WideStringList row;
    Adopt_Row_Settings(row);
    return row;
}

void WideStringTable::Adopt_Row_Settings(WideStringList& row) const {
    row.Set_Separator(0, Separator[1]);
    row.Set_Quote(Quote);
    row.Set_Max(0, Max[1]);
}

void WideStringTable::Set_Separator(std::uint64_t level, const WideString& separator) {
    if (level > 1 || separator.empty()) return;
    Separator[level] = separator;
    if (level == 1)
        for (WideStringList& row : *this)
            row.Set_Separator(0, separator);
}

void WideStringTable::Set_Quote(const WideString& quote) {
    Quote = quote;
    for (WideStringList& row : *this)
        row.Set_Quote(quote);
}

void WideStringTable::Set_Max(std::uint64_t level, std::uint64_t count) {
    if (level > 1 || count == 0) return;
    Max[level] = count;
    if (level == 1)
        for (WideStringList& row : *this)
            row.Set_Max(0, count);
}

const WideString& WideStringTable::Get_Cell(std::uint64_t row, std::uint64_t column) const {
    if (row >= size()) return Shared_Empty_WideString();
    return (*this)[row].Get_Item(column);
}

WideString& WideStringTable::Get_Cell_Growing(std::uint64_t row, std::uint64_t column) {
    return Get_Row_Growing(row).Get_Item_Growing(column);
}

WideStringList& WideStringTable::Get_Row_Growing(std::uint64_t row) {
    if (row == No_Index) {
        // No row has this index: writes go to a scratch row and are lost.
        thread_local WideStringList Scratch;
        Scratch.clear();
        Adopt_Row_Settings(Scratch);
        return Scratch;
    }
    if (row >= size()) Set_Row(WideStringList(), row);
    return (*this)[row];
}

void WideStringTable::Set_Row(const WideStringList& row, std::uint64_t index) {
    if (index == No_Index) return;
    if (index < size()) {
        (*this)[index].Assign_Items(row);
        return;
    }
    WideStringList copy(row); // the row may be one of ours, which growing would move
    Adopt_Row_Settings(copy);
    reserve(Table_Growth_Capacity(index));
    while (size() < index)
        push_back(Make_Row());
    push_back(std::move(copy));
}

void WideStringTable::Append_Row(const WideStringList& row) {
    WideStringList copy(row);
    Adopt_Row_Settings(copy);
    push_back(std::move(copy));
}

void WideStringTable::Append_Row_From_Text(const WideString& text) {
    WideStringList row = Make_Row();
    row.Split_Text(text);
    push_back(std::move(row));
}

std::uint64_t WideStringTable::Find_Row(const WideString& text, std::uint64_t column, std::uint64_t start) const {
    // The lengths first: the standard comparison of 16-bit strings compares their units before their lengths, and
    // the field tables are searched by name hundreds of times for each report.
    const std::size_t length = text.size();
    for (std::uint64_t index = start; index < size(); ++index) {
        const WideStringList& row = (*this)[index];
        if (column < row.size() && row[column].size() == length && row[column] == text) return index;
    }
    return No_Index;
}

std::uint64_t WideStringTable::Find_Row_By_Operator(const WideString& text, std::uint64_t column, std::uint64_t start,
                                                    const WideString& op, std::uint8_t options) const {
    for (std::uint64_t index = start; index < size(); ++index) {
        const WideStringList& row = (*this)[index];
        if (column < row.size() && row[column].Compare_By_Operator(text, op, options)) return index;
    }
    return No_Index;
}

WideString WideStringTable::Find_Value(const WideString& text, std::uint64_t valueColumn, std::uint64_t keyColumn,
                                       std::uint64_t start, const WideString& op) const {
    const std::uint64_t row = Find_Row_By_Operator(text, keyColumn, start, op, 0);
    if (row == No_Index) return WideString();
    return (*this)[row].Get_Item(valueColumn);
}

const WideString& WideStringTable::Get_Value_By_Key(const WideString& key, std::uint64_t column) const {
    const std::uint64_t row = Find_Row(key, 0, 0);
    if (row == No_Index) return Shared_Empty_WideString();
    return (*this)[row].Get_Item(column);
}

WideString& WideStringTable::Get_Cell_By_Key(const WideString& key, std::uint64_t keyColumn, std::uint64_t column) {
    std::uint64_t row = Find_Row(key, keyColumn, 0);
    if (row == No_Index) {
        WideStringList added = Make_Row();
        added.Set_Item(key, keyColumn);
        push_back(std::move(added));
        row = size() - 1;
    }
    return (*this)[row].Get_Item_Growing(column);
}

WideString WideStringTable::Get_Row_Text(std::uint64_t row) const {
    if (row >= size()) return WideString();
    return (*this)[row].Join_Text();
}

void WideStringTable::Split_Text(const WideString& text) {
    clear();
    if (text.empty()) return;

    // With the default line separator, the first line end of the text tells which one the text uses.
    WideString lineSeparator = Separator[0];
    if (lineSeparator == Platform_Line_End) {
        const std::size_t found = text.find_first_of(u"\r\n");
        if (found != WideString::npos) {
            if (text[found] == u'\n')
                lineSeparator = u"\n";
            else if (found + 1 < text.size() && text[found + 1] == u'\n')
                lineSeparator = u"\r\n";
            else
                lineSeparator = u"\r";
        }
    }
    const WideString& columnSeparator = Separator[1];
    const std::size_t quoteLength = Quote.size();

    // One pass, character by character, appending into the current cell; rows and cells come into being only when
    // a character is stored in them.
    std::uint64_t row = 0;
    std::uint64_t column = 0;
    bool inQuotes = false;
    WideString* cell = nullptr;
    std::size_t position = 0;
    while (position < text.size()) {
        if (quoteLength && Starts_At(text, position, Quote)) {
            if (Starts_At(text, position + quoteLength, Quote)) {
                position += quoteLength; // a doubled quote: the second one is read as a plain character
            } else {
                inQuotes = !inQuotes;
                position += quoteLength;
                continue;
            }
        }
        if (!inQuotes) {
            if (Starts_At(text, position, lineSeparator)) {
                ++row;
                column = 0;
                cell = nullptr;
                position += lineSeparator.size();
                continue;
            }
            if (Starts_At(text, position, columnSeparator)) {
                ++column;
                cell = nullptr;
                position += columnSeparator.size();
                continue;
            }
        }
        if (!cell) {
            while (size() <= row)
                push_back(Make_Row());
            cell = &(*this)[row].Get_Item_Growing(column);
        }
        // This character, and with it every following one that cannot begin a quote or (outside quotes) a
        // separator, goes to the cell in one step.
        std::size_t runEnd = position + 1;
        while (runEnd < text.size()) {
            const char16_t unit = text[runEnd];
            if (quoteLength && unit == Quote[0]) break;
            if (!inQuotes && (unit == lineSeparator[0] || unit == columnSeparator[0])) break;
            ++runEnd;
        }
        cell->append(text, position, runEnd - position);
        position = runEnd;
    }
}

WideString WideStringTable::Join_Text() const {
    WideString result;
    if (empty()) return result;
    std::size_t total = 0;
    for (const WideStringList& row : *this)
        for (const WideString& cell : row)
            total += cell.size() + 2;
    result.reserve(total + size() * Separator[0].size());
    for (const WideStringList& row : *this) {
        result += row.Join_Text();
        result += Separator[0];
    }
    result.resize(result.size() - Separator[0].size());
    return result;
}

} // namespace vosk
