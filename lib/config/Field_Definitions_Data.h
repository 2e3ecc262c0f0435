// The built-in field-definition texts, one per stream kind (Field_Definitions_<Kind>.cpp, generated data).
// Each is UTF-8, one row per line ending with a line feed, cells separated by ";", trailing empty cells left out.
#pragma once

namespace orbicle {

extern const char Field_Definitions_General_Text[];
extern const char Field_Definitions_Video_Text[];
extern const char Field_Definitions_Audio_Text[];
extern const char Field_Definitions_Text_Text[];
extern const char Field_Definitions_Other_Text[];
extern const char Field_Definitions_Image_Text[];
extern const char Field_Definitions_Menu_Text[];

} // namespace orbicle
