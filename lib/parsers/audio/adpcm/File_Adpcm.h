// File_Adpcm: describes an ADPCM or companded audio track from the codec identifier its container gives it (a RIFF
// format tag in decimal or a QuickTime sample entry code); it reads none of the audio.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

namespace orbicle {

class File_Adpcm : public File__Analyze {
public:
    File_Adpcm();

    void Parse_Whole_Buffer() override;

    vosk::WideString Codec_Id; // set by the creator
};

} // namespace orbicle
