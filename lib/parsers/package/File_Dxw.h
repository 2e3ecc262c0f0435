// File_Dxw: a DXW index (root "indexFile", namespace "urn:digimetrics-xml-wrapper"): the files that together make
// one programme, each clip a reference of the referenced-files resolver: the main media file, side files such as
// captions, and image sequences listed frame by frame. The file reader hands it the index it writes in memory for
// a media file with side-car caption files beside it.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include <cstddef>

namespace orbicle {

class File_Dxw : public File__Analyze, public File__HasReferences {
public:
    // One clip lists at most this many files; the rest are counted in one message.
    static constexpr std::size_t Max_File_Names = 1048576;

    File_Dxw();

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
};

} // namespace orbicle
