// File_Iim: a block of IPTC Information Interchange Model datasets (as carried by Exif/TIFF, Photoshop image
// resources and PNG raw profiles), walked and named in the trace; no field is filled.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_Iim : public File__Analyze {
public:
    File_Iim();

    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    bool Extended_Dataset = false; // the current dataset has the extended length form
};

// "<record name> - <dataset name>", numbers in decimal where the tables have no name.
std::string Get_Iim_Dataset_Name(std::uint8_t record, std::uint8_t dataset);

} // namespace orbicle
