// The built-in field-definition tables of the seven stream kinds and the loaders of the built-in text tables.
//
// A field-definition table has one row per field of its kind, in index order, with the InfoColumn cells of
// Stream_Kind.h. The loaders fill a caller-owned table (the configuration keeps one per kind under its lock);
// none of them takes a lock or keeps state.
#pragma once

#include "config/Stream_Kind.h"

#include "WideStringMap.h"
#include "WideStringTable.h"

namespace orbicle {

// ---- The loader family of the built-in text tables ----
// Each replaces the whole content of its target by the constant, zero-terminated UTF-8 text: lines end with a
// line feed, cells are separated by ";". The target's line separator is "\r\n" again afterwards.
void Load_Builtin_Table(vosk::WideStringTable& target, const char* utf8_text);
void Load_Builtin_Table(vosk::WideStringListMap& target, const char* utf8_text);
void Load_Builtin_Table(vosk::WideStringMap& target, const char* utf8_text);

// ---- Field definitions ----
void Load_Field_Definitions_General(vosk::WideStringTable& target);
void Load_Field_Definitions_Video(vosk::WideStringTable& target);
void Load_Field_Definitions_Audio(vosk::WideStringTable& target);
void Load_Field_Definitions_Text(vosk::WideStringTable& target);
void Load_Field_Definitions_Other(vosk::WideStringTable& target);
void Load_Field_Definitions_Image(vosk::WideStringTable& target);
void Load_Field_Definitions_Menu(vosk::WideStringTable& target);

// Runs the loader of the kind; a kind that is not General to Menu leaves the target untouched.
void Load_Field_Definitions_By_Kind(StreamKind kind, vosk::WideStringTable& target);

// Load on first use: runs the kind's loader only when the kind is General to Menu and the target holds no row
// (an empty table counts as not loaded). True when it loaded; the caller then fills the translated columns.
bool Load_Field_Definitions_If_Empty(StreamKind kind, vosk::WideStringTable& target);

// Fills the translated name and unit (InfoColumn 4 and 5) of every row from the language map. A term the map
// does not hold is added with itself as its value, so it translates to itself. Outside the raw mode, the
// "/String1" to "/String9" and "/String" suffixes are left out of the label and "Base/Form" names are labelled
// from the translations of both parts.
void Translate_Field_Definitions_Table(vosk::WideStringTable& table, vosk::WideStringMap& language_map,
                                       bool language_is_raw);

} // namespace orbicle
