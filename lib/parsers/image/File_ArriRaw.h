// File_ArriRaw: ARRIRAW camera raw images, one file or a numbered sequence of files, recognised by their 8-byte
// signature; each file is one frame, whose data are not read.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_ArriRaw : public File__Analyze {
public:
    File_ArriRaw();

    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    bool Is_Frame_Complete() override;

private:
    bool Frame_Counted = false; // the file being read was counted as a frame
};

} // namespace orbicle
