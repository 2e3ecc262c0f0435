#include "config/Field_Definitions.h"

#include "config/Field_Definitions_Data.h"

#include <array>

namespace orbicle {

namespace {

// In the order of StreamKind.
constexpr std::array<const char*, StreamKind_Count> Field_Definition_Texts = {
    Field_Definitions_General_Text, Field_Definitions_Video_Text, Field_Definitions_Audio_Text,
    Field_Definitions_Text_Text,    Field_Definitions_Other_Text, Field_Definitions_Image_Text,
    Field_Definitions_Menu_Text,
};

// The built-in texts end their lines with a line feed alone; the targets are kept with the platform line end,
// which is what they write when joined. (Literals rather than static texts: a loader may run while static
// objects are still being built.)
const char16_t* const Builtin_Line_End = u"\n";
const char16_t* const Column_Separator = u";";

vosk::WideString Decode_Builtin(const char* utf8_text) {
    vosk::WideString text;
    text.Decode_Utf8(utf8_text);
    return text;
}

// Removes the first occurrence of the pattern, if any.
void Remove_First(vosk::WideString& name, const char16_t* pattern) {
    const std::u16string_view view(pattern);
    const auto position = name.find(view);
    if (position != vosk::WideString::npos) name.erase(position, view.size());
}

} // namespace

void Load_Builtin_Table(vosk::WideStringTable& target, const char* utf8_text) {
    target.Set_Separator(0, Builtin_Line_End);
    target.Set_Separator(1, Column_Separator);
    target.Split_Text(Decode_Builtin(utf8_text)); // removes every row first
    target.Set_Separator(0, vosk::Platform_Line_End);
}

void Load_Builtin_Table(vosk::WideStringListMap& target, const char* utf8_text) {
    target.Set_Separator(0, Builtin_Line_End);
    target.Load_Text(Decode_Builtin(utf8_text)); // removes every entry first
    target.Set_Separator(0, vosk::Platform_Line_End);
}

void Load_Builtin_Table(vosk::WideStringMap& target, const char* utf8_text) {
    target.Set_Separator(0, Builtin_Line_End);
    target.Load_Text(Decode_Builtin(utf8_text)); // removes every entry first
    target.Set_Separator(0, vosk::Platform_Line_End);
}

void Load_Field_Definitions_General(vosk::WideStringTable& target) {
    Load_Builtin_Table(target, Field_Definitions_General_Text);
}
void Load_Field_Definitions_Video(vosk::WideStringTable& target) {
    Load_Builtin_Table(target, Field_Definitions_Video_Text);
}
void Load_Field_Definitions_Audio(vosk::WideStringTable& target) {
    Load_Builtin_Table(target, Field_Definitions_Audio_Text);
}
void Load_Field_Definitions_Text(vosk::WideStringTable& target) {
    Load_Builtin_Table(target, Field_Definitions_Text_Text);
}
void Load_Field_Definitions_Other(vosk::WideStringTable& target) {
    Load_Builtin_Table(target, Field_Definitions_Other_Text);
}
void Load_Field_Definitions_Image(vosk::WideStringTable& target) {
    Load_Builtin_Table(target, Field_Definitions_Image_Text);
}
void Load_Field_Definitions_Menu(vosk::WideStringTable& target) {
    Load_Builtin_Table(target, Field_Definitions_Menu_Text);
}

void Load_Field_Definitions_By_Kind(StreamKind kind, vosk::WideStringTable& target) {
    const auto index = Index_Of(kind);
    if (index < Field_Definition_Texts.size()) Load_Builtin_Table(target, Field_Definition_Texts[index]);
}

bool Load_Field_Definitions_If_Empty(StreamKind kind, vosk::WideStringTable& target) {
    if (Index_Of(kind) >= StreamKind_Count || !target.empty()) return false;
    Load_Field_Definitions_By_Kind(kind, target);
    return true;
}

void Translate_Field_Definitions_Table(vosk::WideStringTable& table, vosk::WideStringMap& language_map,
                                       bool language_is_raw) {
    static constexpr std::array<const char16_t*, 10> String_Suffixes = {
        u"/String1", u"/String2", u"/String3", u"/String4", u"/String5",
        u"/String6", u"/String7", u"/String8", u"/String9", u"/String",
    };
    const auto name_column = Index_Of(InfoColumn::Name);
    const auto unit_column = Index_Of(InfoColumn::Unit);
    const auto name_translated_column = Index_Of(InfoColumn::Name_Translated);
    const auto unit_translated_column = Index_Of(InfoColumn::Unit_Translated);

    for (std::size_t row = 0; row < table.size(); ++row) {
        vosk::WideString name = table.Get_Cell(row, name_column);
        vosk::WideString label;
        if (!language_is_raw && name.size() >= 7 && name.find(u"/String") != vosk::WideString::npos) {
            // "Duration/String3" is labelled as "Duration": the numbered forms differ only in their values.
            for (const char16_t* suffix : String_Suffixes)
                Remove_First(name, suffix);
        }
        const auto slash = language_is_raw ? vosk::WideString::npos : name.find(u'/');
        if (slash != vosk::WideString::npos) {
            label = language_map.Get_Or_Add(vosk::WideString(name.substr(0, slash)));
            label += u'/';
            label += language_map.Get_Or_Add(vosk::WideString(name.substr(slash + 1)));
        } else {
            label = language_map.Get_Or_Add(name);
        }
        table.Get_Cell_Growing(row, name_translated_column) = label;
        // The unit is looked up even when empty: the empty term translates to the empty text.
        const vosk::WideString unit = table.Get_Cell(row, unit_column);
        table.Get_Cell_Growing(row, unit_translated_column) = language_map.Get_Or_Add(unit);
    }
}

} // namespace orbicle
