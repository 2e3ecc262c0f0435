#include "WideStringMap.h"

#include <algorithm>
#include <utility>

namespace vosk {

namespace {

// Calls add(line start, position of the first ";", line end) for every line of the text that holds a ";". Lines
// end at a line feed (a carriage return before it stays in the line) or at the end of the text.
template <typename Add> void For_Each_Keyed_Line(const WideString& text, Add add) {
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    for (const char16_t* line = begin; line < end;) {
        const char16_t* const lineEnd = std::find(line, end, u'\n');
        const char16_t* const semicolon = std::find(line, lineEnd, u';');
        if (semicolon != lineEnd)
            add(static_cast<std::size_t>(line - begin), static_cast<std::size_t>(semicolon - begin),
                static_cast<std::size_t>(lineEnd - begin));
        line = lineEnd == end ? end : lineEnd + 1;
    }
}

} // namespace

WideStringMap::WideStringMap() : Separator{WideString(u"\r\n"), WideString(u";")}, Quote(), Max{0, 0} {}

void WideStringMap::Set_Separator(std::uint64_t level, const WideString& separator) {
    if (level > 1) return;
    Separator[level] = separator;
}

void WideStringMap::Load_Text(const WideString& text) {
    clear();
    For_Each_Keyed_Line(text, [&](std::size_t line, std::size_t semicolon, std::size_t lineEnd) {
        // The hint makes sorted texts load in linear time.
        insert_or_assign(end(), WideString(text, line, semicolon - line),
                         WideString(text, semicolon + 1, lineEnd - semicolon - 1));
    });
}

void WideStringMap::Set_Value(const WideString& key, const WideString& value) {
    insert_or_assign(key, value);
}

const WideString& WideStringMap::Get_Or_Add(const WideString& key) {
    return try_emplace(key, key).first->second;
}

WideStringListMap::WideStringListMap() : Separator{WideString(u"\r\n"), WideString(u";")}, Quote(), Max{0, 0} {}

void WideStringListMap::Set_Separator(std::uint64_t level, const WideString& separator) {
    if (level > 1) return;
    Separator[level] = separator;
}

void WideStringListMap::Load_Text(const WideString& text) {
    clear();
    For_Each_Keyed_Line(text, [&](std::size_t line, std::size_t semicolon, std::size_t lineEnd) {
        WideStringList items;
        items.Split_Text(WideString(text, line, lineEnd - line));
        // Placed just before end(): after every entry with an equal key, and in constant time for sorted texts.
        emplace_hint(end(), WideString(text, line, semicolon - line), std::move(items));
    });
}

void WideStringListMap::Insert_Entry(const WideString& key, const WideStringList& list) {
    emplace(key, list);
}

const WideString& WideStringListMap::Get_Item(const WideString& key, std::uint64_t index) const {
    const auto entry = lower_bound(key);
    if (entry == end() || entry->first != key) return Shared_Empty_WideString();
    return entry->second.Get_Item(index);
}

const WideString& WideStringListMap::Get_Item_Matching(const WideString& key, std::uint64_t index,
                                                       const WideString& matchText, std::uint64_t matchIndex) const {
    auto entry = lower_bound(key);
    for (int examined = 0; examined < 2 && entry != end() && entry->first == key; ++examined, ++entry) {
        const WideStringList& items = entry->second;
        if (matchIndex < items.size() && items[matchIndex] == matchText) return items.Get_Item(index);
    }
    return Shared_Empty_WideString();
}

} // namespace vosk
