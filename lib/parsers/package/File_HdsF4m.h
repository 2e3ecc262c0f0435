// File_HdsF4m: an HDS dynamic-streaming manifest (F4M 1.0). Each "media" element becomes one reference naming the
// first fragment file of that media ("<base><url>Seg1.f4f").
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

namespace orbicle {

class File_HdsF4m : public File__Analyze, public File__HasReferences {
public:
    File_HdsF4m();

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
};

} // namespace orbicle
