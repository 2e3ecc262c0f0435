// File_Tiff: a whole TIFF file (and the TIFF-based camera raw and DNG files). The Exif/TIFF directory reader walks
// it by jumps, so that only the directories and their values are read, not the image data; the filling step turns
// the image directories into Image streams and checks the file size against the strips.
#pragma once

#include "parsers/image/File_Exif.h"

#include <cstdint>

namespace orbicle {

class File_Tiff : public File_Exif {
public:
    File_Tiff();

    bool Test_File_Header() override;
    void Conclude_Streams() override;

private:
    void Fill_Image_Directory(const Tag_Values* directory, std::uint64_t position);
    void Check_Strips();
};

// The colour-space suffix of an ExtraSamples value: "A" for associated (1) and unassociated (2) alpha.
const char* Get_Tiff_Extra_Samples_Name(std::uint32_t value);

} // namespace orbicle
