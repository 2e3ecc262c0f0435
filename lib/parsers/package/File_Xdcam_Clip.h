// File_Xdcam_Clip: the non-real-time metadata side file of a clip on an XDCAM disc or card (<clip>M01.XML beside
// the clip's media file <clip>.MXF or <clip>.MP4, root element "NonRealTimeMeta"). It fills the clip's dates,
// duration and device into the General stream and analyses the media file, whose streams it takes over; the
// media's events (the DV analysis of DVCAM essence) go to this analysis's caller.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Xdcam_Clip : public File__Analyze {
public:
    File_Xdcam_Clip();

protected:
    bool Test_File_Header() override;
};

} // namespace orbicle
