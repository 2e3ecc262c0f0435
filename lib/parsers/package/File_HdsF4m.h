// File_HdsF4m: an HDS dynamic-streaming manifest (F4M 1.0). Each "media" element becomes one reference naming the
// fragments of that media: those of the HTTP form ("<base><url>Seg1-Frag1", "...Seg1-Frag2" ...) found beside the
// manifest, else the first fragment file of the server form ("<base><url>Seg1.f4f").
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

namespace orbicle {

class File_HdsF4m : public File__Analyze, public File__HasReferences {
public:
    // A media lists at most this many fragments.
    static constexpr std::uint64_t Max_Fragments = 1048576;

    File_HdsF4m();

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
};

} // namespace orbicle
