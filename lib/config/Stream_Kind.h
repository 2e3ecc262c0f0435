// Stream kinds and the information columns of the field-definition tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbicle {

// The index of every stream table and field-definition table. 7 (None) means no kind: no stream yet, or a fill
// addressed to a stream that does not exist yet.
enum class StreamKind : std::int32_t {
    General = 0,
    Video = 1,
    Audio = 2,
    Text = 3,
    Other = 4,
    Image = 5,
    Menu = 6,
    None = 7,
};

// Number of real kinds (General to Menu).
inline constexpr std::size_t StreamKind_Count = 7;

// The columns of a field-definition row (and of an extra-field row of a stream).
enum class InfoColumn : std::int32_t {
    Name = 0,            // field name; "/" separates a base field from a derived form ("Duration/String3")
    Value = 1,           // empty in the definitions except the StreamKind row and General GeneralCount
    Unit = 2,            // unit of the raw value, with its leading space (" ms"), or "Yes" on yes/no fields
    Flags = 3,           // four or five characters, such as "N NT" or "Y YTY"
    Name_Translated = 4, // filled at load from the language map
    Unit_Translated = 5, // filled at load from the language map
    Description = 6,     // "Deprecated" on the fields kept only for older users
    Reserved = 7,        // always empty
    Group = 8,
};

inline constexpr std::size_t InfoColumn_Count = 9;

constexpr std::size_t Index_Of(StreamKind kind) {
    return static_cast<std::size_t>(kind);
}
constexpr std::size_t Index_Of(InfoColumn column) {
    return static_cast<std::size_t>(column);
}

} // namespace orbicle
