// Texts of the built-in container codec tables of the Matroska, MPEG-4/QuickTime and RealMedia families
// (generated into Codec_Tables_Container.cpp by Codec_Tables_Generate.py).
#pragma once

namespace orbicle {

// One row per line ended by a line feed; cells separated by ";": code, format, hint, description, maker's web
// address, profile, version, colour space, chroma subsampling, bit depth, compression mode.
extern const char Codec_Table_General_Mpeg4_Text[];  // brands, 74 rows
extern const char Codec_Table_Video_Matroska_Text[]; // 30 rows
extern const char Codec_Table_Video_Mpeg4_Text[];    // 227 rows
extern const char Codec_Table_Video_Real_Text[];     // 5 rows
extern const char Codec_Table_Audio_Matroska_Text[]; // 36 rows
extern const char Codec_Table_Audio_Mpeg4_Text[];    // 49 rows
extern const char Codec_Table_Audio_Real_Text[];     // 16 rows
extern const char Codec_Table_Text_Matroska_Text[];  // 14 rows
extern const char Codec_Table_Text_Mpeg4_Text[];     // 8 rows
extern const char Codec_Table_Other_Mpeg4_Text[];    // 3 rows

} // namespace orbicle
