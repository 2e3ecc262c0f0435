// Text of the built-in general codec table (generated into Codec_Table_General.cpp by Codec_Tables_Generate.py).
#pragma once

namespace orbicle {

// One row per line ended by a line feed; cells separated by ";": code, format, kind of code ("4CC", "2CC", "Mk",
// ...), stream kind letter, format family, bit-rate mode, description, maker's web address. 1085 rows.
extern const char Codec_Table_General_Text[];

} // namespace orbicle
