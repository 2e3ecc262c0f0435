// WideStringTable: rows of WideStringList read from and written to one text, with a line separator between rows
// and a column separator between cells. The form of every built-in text table.
#pragma once

#include "WideString.h"
#include "WideStringList.h"

#include <cstdint>
#include <vector>

namespace vosk {

// The process-wide line-end text, the default line separator of the tables and maps. An inline variable, so that
// it is initialised before any static object of a file that includes this header.
inline const WideString Platform_Line_End{u"\r\n"};

class WideStringTable : public std::vector<WideStringList> {
public:
    // An index that names no row.
    static constexpr std::uint64_t No_Index = ~std::uint64_t(0);

    // Empty table: line separator Platform_Line_End, column separator ";", quote "\"", no maxima.
    WideStringTable();
    explicit WideStringTable(const WideString& text);
    // Null: no row.
    explicit WideStringTable(const char16_t* text);
    // Copies both separators, the quote, both maxima and every row.
    WideStringTable(const WideStringTable& other) = default;
    WideStringTable(WideStringTable&& other) noexcept = default;
    ~WideStringTable() = default;

    // Assignment replaces the rows only; every copied row takes this table's column separator, quote and column
    // maximum, and this table keeps its own settings.
    WideStringTable& operator=(const WideStringTable& other) { return Assign_Rows(other); }
    WideStringTable& operator=(WideStringTable&& other) noexcept;

    static WideStringTable Construct_From_Text(const WideString& text) { return WideStringTable(text); }
    static WideStringTable Construct_From_Chars(const char16_t* text) { return WideStringTable(text); }
    static WideStringTable Construct_Copy(const WideStringTable& other) { return WideStringTable(other); }
    WideStringTable& Assign_Rows(const WideStringTable& other);

    // ---- Settings: level 0 lines, level 1 columns ----
    // An empty text or a level above 1 is ignored; a column separator is set on every row too.
    void Set_Separator(std::uint64_t level, const WideString& separator);
    // An empty quote turns quoting off; set on every row too.
    void Set_Quote(const WideString& quote);
    // A level above 1 or a count of 0 is ignored; the column maximum is set on every row too. The row maximum
    // limits nothing.
    void Set_Max(std::uint64_t level, std::uint64_t count);

    // ---- Access ----
    // The cell, or the shared empty text when the row or the cell does not exist.
    const WideString& Get_Cell(std::uint64_t row, std::uint64_t column) const;
    // The cell, creating the row and the cells up to it as needed.
    WideString& Get_Cell_Growing(std::uint64_t row, std::uint64_t column);
    // The row, creating rows up to it as needed.
    WideStringList& Get_Row_Growing(std::uint64_t row);
    // Stores a copy of the row's items at the index (an existing row keeps its own settings), growing the table as
    // needed; No_Index is ignored.
    void Set_Row(const WideStringList& row, std::uint64_t index);
    // Appends a copy of the row, given this table's column separator, quote and column maximum.
    void Append_Row(const WideStringList& row);
    // Appends a new row read from the text with this table's column separator, quote and column maximum.
    void Append_Row_From_Text(const WideString& text);
    // Index of the first row from start on whose cell in the column exists and equals the text exactly, or
    // No_Index.
    std::uint64_t Find_Row(const WideString& text, std::uint64_t column = 0, std::uint64_t start = 0) const;
    // As Find_Row, matching by WideString::Compare_By_Operator of the cell with the text.
    std::uint64_t Find_Row_By_Operator(const WideString& text, std::uint64_t column, std::uint64_t start,
                                       const WideString& op, std::uint8_t options = 0) const;
    // A copy of the value-column cell of the first row whose key-column cell matches the text under the operator;
    // empty when none.
    WideString Find_Value(const WideString& text, std::uint64_t valueColumn, std::uint64_t keyColumn = 0,
                          std::uint64_t start = 0, const WideString& op = u"==") const;
    // The cell in the column of the first row whose cell 0 equals the key, or the shared empty text.
    const WideString& Get_Value_By_Key(const WideString& key, std::uint64_t column) const;
    // The cell in the column of the first row whose key-column cell equals the key; when there is none, a row
    // holding the key in the key column is appended first.
    WideString& Get_Cell_By_Key(const WideString& key, std::uint64_t keyColumn, std::uint64_t column);
    // The row joined, or the empty text when it does not exist.
    WideString Get_Row_Text(std::uint64_t row) const;

    // ---- Text ----
    // Replaces the rows by those read from the text.
    void Split_Text(const WideString& text);
    // The rows joined, separated by the line separator.
    WideString Join_Text() const;
    bool Is_Equal(const WideStringTable& other) const { return Join_Text() == other.Join_Text(); }

private:
    // A new empty row with this table's column separator, quote and column maximum.
    WideStringList Make_Row() const;
    void Adopt_Row_Settings(WideStringList& row) const;

    WideString Separator[2];
    WideString Quote;
    std::uint64_t Max[2];
};

} // namespace vosk
