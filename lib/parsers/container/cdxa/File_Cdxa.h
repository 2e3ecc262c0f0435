// File_Cdxa: RIFF "CDXA" files, raw CD-ROM XA mode 2 sectors of 2352 bytes behind a 44-byte RIFF header. The user
// data of every sector, as one stream, goes to an inner analysis that detects its format as it would a file's;
// the inner streams become this file's, its format "CDXA/" and the inner one.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

#include <memory>

namespace orbicle {

class File_Cdxa : public File__Analyze {
public:
    File_Cdxa();
    ~File_Cdxa() override;

    bool Test_File_Header() override;
    void Read_File_Header() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Conclude_Streams() override;

    // The analysis of the sectors' user data; null until the header is read.
    std::unique_ptr<Nested_Analysis> Inner_Analysis;

private:
    void Feed_Zeros(std::uint64_t offset, std::uint64_t count);

    // A DV stream in the sectors: the size its frames are a whole number of (a DIF channel's, from its first
    // header), when the user data begins with a frame and is read in order; 0 otherwise.
    std::uint64_t Dv_Frame_Unit = 0;
    bool First_Payload = true;
    std::uint64_t Inner_Bytes = 0; // user data handed on or held
    // The zeros that end the user data of the sector that may be the last, held back until the next sector (or the
    // end) tells whether they are its fill.
    std::uint64_t Held_Zeros = 0;
    std::uint64_t Held_Zeros_Offset = 0;
};

} // namespace orbicle
