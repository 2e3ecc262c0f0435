// File_Amr: AMR narrow-band and wide-band speech, as a file with the AMR storage signature, or as a track of an
// MPEG-4 file that the sample entry describes by its code alone (the parser is fed nothing). For single-channel
// narrow-band files up to 32 frame headers tell whether the bit rate is constant.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <map>

namespace orbicle {

class File_Amr : public File__Analyze {
public:
    File_Amr();

    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Populate_Streams() override;

    vosk::WideString Container_CodecId; // set by a container: "samr" or "sawb" of an MP4 sample entry

    std::map<std::uint8_t, std::uint64_t> Frame_Type_Counts;
    std::uint64_t Signature_Bytes = No_Value;
    std::uint64_t Frames_Parsed = 0;
    std::uint8_t Last_Frame_Type = 255;
    std::uint8_t Amr_Channels = 0; // 0 unknown
    bool Amr_Wide_Band = false;
};

} // namespace orbicle
