// File_H263: ITU-T H.263 video streams. Pictures are found by their 22-bit start code; the picture header (with the
// extended PLUSPTYPE form and its custom picture format) gives the size and pixel aspect ratio; temporal references
// are checked for order and pictures are counted; the picture data is not decoded.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_H263 : public File__Analyze {
public:
    File_H263();

    void Handle_Discontinuity() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // Creates the Video stream; also the stream creation of other single-stream video parsers.
    static void Declare_Video_Stream(File__Analyze& parser);

    std::uint64_t Frames_To_Parse = 0;
    std::uint8_t Temporal_Reference_Previous = 0;
    std::uint8_t Source_Format = 0;
    std::uint8_t Pixel_Aspect_Ratio_Width = 12;
    std::uint8_t Pixel_Aspect_Ratio_Height = 11;
    bool Temporal_Reference_Seen = false;
    // The format of the last picture with a full PLUSPTYPE (UFEP 1), which pictures with UFEP 0 keep.
    std::uint8_t Extended_Source_Format = 0; // 0: none yet
    std::uint16_t Custom_Width = 0;
    std::uint16_t Custom_Height = 0;

private:
    // The offset of the next picture start at or after from, or all ones.
    std::uint64_t Find_Next_Picture_Start(std::uint64_t from) const;
    void Reset_Picture_Count();
    std::uint64_t End_Search_Element = No_Value;
    std::uint64_t End_Search_Position = 0;
};

} // namespace orbicle
