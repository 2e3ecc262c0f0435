#include "config/Codec_Tables.h"

#include "config/Codec_Table_General.h"
#include "config/Codec_Tables_Container.h"
#include "config/Codec_Tables_Container_Riff.h"
#include "config/Field_Definitions.h"

namespace orbicle {

void Load_Codec_Table(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_General_Text);
}

void Load_Codec_Table_General_Mpeg4(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_General_Mpeg4_Text);
}

void Load_Codec_Table_Video_Matroska(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Video_Matroska_Text);
}

void Load_Codec_Table_Video_Mpeg4(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Video_Mpeg4_Text);
}

void Load_Codec_Table_Video_Real(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Video_Real_Text);
}

void Load_Codec_Table_Video_Riff(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Video_Riff_Text);
}

void Load_Codec_Table_Audio_Matroska(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Audio_Matroska_Text);
}

void Load_Codec_Table_Audio_Mpeg4(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Audio_Mpeg4_Text);
}

void Load_Codec_Table_Audio_Real(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Audio_Real_Text);
}

void Load_Codec_Table_Audio_Riff(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Audio_Riff_Text);
}

void Load_Codec_Table_Text_Matroska(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Text_Matroska_Text);
}

void Load_Codec_Table_Text_Mpeg4(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Text_Mpeg4_Text);
}

void Load_Codec_Table_Text_Riff(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Text_Riff_Text);
}

void Load_Codec_Table_Other_Mpeg4(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Codec_Table_Other_Mpeg4_Text);
}

} // namespace orbicle
