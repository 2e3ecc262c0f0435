// File_DolbyAudioMetadata: the Dolby audio metadata chunk "dbmd" of broadcast WAVE, BW64 and MXF files (a version and
// a list of metadata segments), raw or as the Base64 text of an XML "Base64DbmdWrapper" document: the Dolby Atmos
// metadata and supplemental metadata segments, and their merge into the container's ADM description.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <vector>

namespace orbicle {

class File_DolbyAudioMetadata : public File__Analyze {
public:
    // ADM objects completed by the merge at most: the count comes from a field of the file.
    static constexpr std::uint64_t Merge_Objects_Max = 4096;

    explicit File_DolbyAudioMetadata(bool wrapped);
    ~File_DolbyAudioMetadata() override;

    void Parse_Whole_Buffer() override;
    bool Test_File_Header() override;

    // Completes the ADM fields of the container's Audio stream 0 with the first frame of action and the objects'
    // binaural render modes.
    void Merge_Into_Container(File__Analyze& container) const;

    bool Is_Base64_Wrapped = false;
    bool Atmos_Metadata_Present = false;  // a Dolby Atmos metadata segment was read
    std::vector<std::uint8_t> Binaural_Render_Modes; // one per object, in object order

private:
    void Dolby_Atmos_Metadata_Segment();
    void Dolby_Atmos_Supplemental_Metadata_Segment();
};

} // namespace orbicle
