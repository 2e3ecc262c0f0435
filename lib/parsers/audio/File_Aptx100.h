// File_Aptx100: the 92-byte header of APT-X100 files, the compressed sound tracks of DTS cinema discs: title,
// language and studio, disc, reel and serial numbers, the coded channel count, start and end times. The header is
// checked strictly, so that other files are not taken for one.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Aptx100 : public File__Analyze {
public:
    File_Aptx100();

    void Read_File_Header() override;

private:
    // A text field of the header: the text up to its first zero byte; what follows inside the field is traced and
    // ignored.
    void Read_Aptx100_Text(std::uint64_t size, vosk::WideString& out, const char* name);
};

} // namespace orbicle
