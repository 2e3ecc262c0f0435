// File_SequenceInfo: the small XML side file (root element "SEQUENCEINFO") that sits in the folder of a numbered
// image sequence. Its content is not read further: the side file's own place describes the sequence. Beside it lie
// numbered folders (Reel_0000, Reel_0001 ...) holding numbered files (Reel_00000.dpx ...); the parser finds them by
// probing the file system and hands all the files, folder after folder, to the resolver as one Video reference.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include <cstdint>

namespace orbicle {

class File_SequenceInfo : public File__Analyze, public File__HasReferences {
public:
    File_SequenceInfo();

    // Digits of the folder numbers tried, and of the file numbers.
    static constexpr std::uint64_t Max_Folder_Digits = 8;
    static constexpr std::uint64_t Max_File_Digits = 9;
    static constexpr std::uint64_t Max_Number = 1000000000;
    // File names one reference holds; further ones are left out with one message.
    static constexpr std::uint64_t Max_File_Names = 1048576;

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
};

} // namespace orbicle
