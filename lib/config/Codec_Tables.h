// Loaders of the built-in codec tables: the general codec table and the thirteen container tables selected by
// (stream kind, container family).
//
// Each loader replaces the whole content of its target with the table's rows: the key is the first cell of a
// row (case-sensitive, spaces included) and the entry's list holds the whole row, so that a column number is a
// list index. A key that occurs on several rows keeps all of them in table order. The loaders take no lock and
// keep no state; the global configuration calls them under its own lock.
#pragma once

#include "WideStringMap.h"

namespace orbicle {

// General codec table (1085 rows): 0 code, 1 format, 2 kind of code, 3 stream kind letter ("G", "V", "A", "T",
// "C", "I", "M"), 4 format family, 5 bit-rate mode, 6 description, 7 maker's web address.
void Load_Codec_Table(vosk::WideStringListMap& target);

// Container tables: 0 code, 1 format, 2 hint, 3 description, 4 maker's web address, 5 profile or setting,
// 6 version, 7 colour space, 8 chroma subsampling, 9 bit depth, 10 compression mode.
void Load_Codec_Table_General_Mpeg4(vosk::WideStringListMap& target);  // brands
void Load_Codec_Table_Video_Matroska(vosk::WideStringListMap& target); // codec identifiers
void Load_Codec_Table_Video_Mpeg4(vosk::WideStringListMap& target);    // sample-entry codes
void Load_Codec_Table_Video_Real(vosk::WideStringListMap& target);
void Load_Codec_Table_Video_Riff(vosk::WideStringListMap& target); // four-character codes, bitmap compressions
void Load_Codec_Table_Audio_Matroska(vosk::WideStringListMap& target);
void Load_Codec_Table_Audio_Mpeg4(vosk::WideStringListMap& target);
void Load_Codec_Table_Audio_Real(vosk::WideStringListMap& target);
void Load_Codec_Table_Audio_Riff(vosk::WideStringListMap& target); // format tags, upper-case hexadecimal
void Load_Codec_Table_Text_Matroska(vosk::WideStringListMap& target);
void Load_Codec_Table_Text_Mpeg4(vosk::WideStringListMap& target);
void Load_Codec_Table_Text_Riff(vosk::WideStringListMap& target);
void Load_Codec_Table_Other_Mpeg4(vosk::WideStringListMap& target);

} // namespace orbicle
