// File_Ism: a Smooth Streaming server manifest (a SMIL document). Each video, audio or text stream element of its
// "switch" elements becomes one reference to the media file it names ("src"), with the track ID its "trackID"
// parameter gives; a file named by several stream elements is referenced once.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

namespace orbicle {

class File_Ism : public File__Analyze, public File__HasReferences {
public:
    File_Ism();

protected:
    bool Test_File_Header() override;
    void Declare_Streams() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
};

} // namespace orbicle
