// WideStringMap and WideStringListMap: ordered maps from a WideString key to one WideString value, or to any number
// of WideStringList entries, filled from texts of "key;value" lines.
#pragma once

#include "WideString.h"
#include "WideStringList.h"
#include "WideStringTable.h"

#include <cstdint>
#include <map>

namespace vosk {

// Keys are ordered by plain code-unit comparison. At most one value per key.
class WideStringMap : public std::map<WideString, WideString> {
public:
    WideStringMap();

    // Level 0 lines, level 1 columns; a level above 1 is ignored, an empty text is accepted. Kept with the map;
    // Load_Text always reads lines ended by a line feed and cells separated by ";".
    void Set_Separator(std::uint64_t level, const WideString& separator);
    // Replaces every entry by those of the text: one entry per line that holds a ";", the key before the first
    // ";", the value the rest of the line. A later line with the same key replaces the earlier value.
    void Load_Text(const WideString& text);
    void Set_Value(const WideString& key, const WideString& value);
    // The value of the key; a missing key is first added with itself as its value.
    const WideString& Get_Or_Add(const WideString& key);

private:
    // Settings carried in the shape of those of WideStringTable; the loader splits at fixed characters.
    WideString Separator[2];
    [[maybe_unused]] WideString Quote;
    [[maybe_unused]] std::uint64_t Max[2];
};

// Keys are ordered by plain code-unit comparison; entries with equal keys stay in the order of their insertion.
class WideStringListMap : public std::multimap<WideString, WideStringList> {
public:
    WideStringListMap();

    // As WideStringMap::Set_Separator.
    void Set_Separator(std::uint64_t level, const WideString& separator);
    // Replaces every entry by those of the text: one entry per line that holds a ";", under the key before the
    // first ";", holding the whole line split as a default WideStringList (the key read as item 0). Lines with
    // equal keys all stay, in the order of the text.
    void Load_Text(const WideString& text);
    // Adds an entry after every entry with an equal key.
    void Insert_Entry(const WideString& key, const WideStringList& list);
    // Item of the first entry of the key, or the shared empty text.
    const WideString& Get_Item(const WideString& key, std::uint64_t index) const;
    // Item of the first entry of the key whose item at matchIndex equals matchText; only the first two entries of
    // the key are examined. The shared empty text when none matches.
    const WideString& Get_Item_Matching(const WideString& key, std::uint64_t index, const WideString& matchText,
                                        std::uint64_t matchIndex) const;

private:
    // Settings carried in the shape of those of WideStringTable; the loader splits at fixed characters.
    WideString Separator[2];
    [[maybe_unused]] WideString Quote;
    [[maybe_unused]] std::uint64_t Max[2];
};

} // namespace vosk
