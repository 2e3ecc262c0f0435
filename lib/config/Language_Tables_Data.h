// The built-in language, format, language-code, encoder-version and summary-template texts
// (Language_English.cpp, Format_List.cpp, Iso639_Tables.cpp, Encoder_Tables.cpp, Summary_Templates.cpp).
// Each is UTF-8, one row per line ending with a line feed, cells separated by ";", no quote character.
#pragma once

namespace orbicle {

extern const char Language_English_Text[];
extern const char Format_List_Text[];
extern const char Iso639_2_To_1_Text[];
extern const char Iso639_1_To_2_Text[];
extern const char Encoder_Table_DivX_Text[];
extern const char Encoder_Table_Xvid_Text[];
extern const char Encoder_Table_Avc_Text[];
extern const char Encoder_Table_Vorbis_Text[];
extern const char Summary_Templates_Text[];

} // namespace orbicle
