// Texts of the built-in container codec tables of the RIFF family (AVI and WAV), generated into
// Codec_Tables_Container_Riff.cpp by Codec_Tables_Generate.py.
#pragma once

namespace orbicle {

// Same columns as the other container tables (Codec_Tables_Container.h).
extern const char Codec_Table_Video_Riff_Text[]; // four-character codes and bitmap compression values, 724 rows
extern const char Codec_Table_Audio_Riff_Text[]; // WAVE format tags in hexadecimal, 244 rows
extern const char Codec_Table_Text_Riff_Text[];  // 1 row

} // namespace orbicle
