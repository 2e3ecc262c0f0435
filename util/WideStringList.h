// WideStringList: an ordered list of WideString items that reads itself from one line of text and writes itself
// back, with its own separator, quote and maximum item count.
#pragma once

#include "WideString.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace vosk {

static_assert(std::is_same_v<std::uint64_t, std::size_t>, "indexes are 64-bit sizes");

// The one empty text that every out-of-range read of the containers answers. It lives for the whole process and
// is never modified.
const WideString& Shared_Empty_WideString();

class WideStringList : public std::vector<WideString> {
public:
    // An index that names no item.
    static constexpr std::uint64_t No_Index = ~std::uint64_t(0);

    // Empty list, separator ";", quote "\"", no maximum.
    WideStringList();
    // The defaults, then the items of the text.
    explicit WideStringList(const WideString& text);
    // The defaults, then the items of the zero-terminated text (null: no item).
    explicit WideStringList(const char16_t* text);
    // Copies the separator, the quote, the maximum and every item.
    WideStringList(const WideStringList& other) = default;
    WideStringList(WideStringList&& other) noexcept = default;
    ~WideStringList() = default;

    // Assignment replaces the items only; this list keeps its own separator, quote and maximum.
    WideStringList& operator=(const WideStringList& other) { return Assign_Items(other); }
    WideStringList& operator=(WideStringList&& other) noexcept;

    static WideStringList Construct_From_Text(const WideString& text) { return WideStringList(text); }
    static WideStringList Construct_From_Chars(const char16_t* text) { return WideStringList(text); }
    static WideStringList Construct_Copy(const WideStringList& other) { return WideStringList(other); }
    WideStringList& Assign_Items(const WideStringList& other);

    // ---- Settings (a list has the single level 0) ----
    // An empty separator or another level is ignored.
    void Set_Separator(std::uint64_t level, const WideString& separator);
    // An empty quote turns quoting off.
    void Set_Quote(const WideString& quote);
    // A count of 0 or another level is ignored. Only Split_Text honours the maximum.
    void Set_Max(std::uint64_t level, std::uint64_t count);

    // ---- Items ----
    // The item, or the shared empty text when the index is out of range.
    const WideString& Get_Item(std::uint64_t index) const;
    // The item, after appending empty items so that it exists.
    WideString& Get_Item_Growing(std::uint64_t index);
    // Stores the text at the index, growing the list as needed; No_Index is ignored.
    void Set_Item(const WideString& text, std::uint64_t index);
    // Index of the first item from start on that compares true with the text under the operator
    // (see WideString::Compare_By_Operator), or No_Index.
    std::uint64_t Find_Item(const WideString& text, std::uint64_t start = 0, const WideString& op = u"==",
                            std::uint8_t options = 0) const;
    // Appends copies of the other list's items.
    void Append_Items(const WideStringList& other);

    // ---- Text ----
    // Replaces the items by those read from the text.
    void Split_Text(const WideString& text);
    // The items written as one text, quoting those that would not read back unchanged.
    WideString Join_Text() const;
    // Equal when both lists join to the same text, each with its own separator and quote.
    bool Is_Equal(const WideStringList& other) const { return Join_Text() == other.Join_Text(); }
    bool Is_Different(const WideStringList& other) const { return !Is_Equal(other); }

private:
    WideString Separator;
    WideString Quote;
    std::uint64_t Max;
};

} // namespace vosk
