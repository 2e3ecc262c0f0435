// File_Mpc: Musepack stream version 7 files ("MP+"): the fixed header describes the audio at once; the frames are
// not read. Tags around the audio go to the tag mix-in.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

namespace orbicle {

class File_Mpc : public File__Analyze, public File__Tags_Helper {
public:
    File_Mpc();
    ~File_Mpc() override;

    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
};

} // namespace orbicle
