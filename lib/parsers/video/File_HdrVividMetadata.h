// File_HdrVividMetadata: the XML metadata files of CUVA HDR Vivid (global data "HDRVividMeta", frame data
// "UWAFrameData"): the HDR format, its profile and version, and the colour description of the encoded video. The
// document is scanned in place in one pass.
#pragma once

#include "framework/File__Analyze.h"

namespace vosk {
class Xml_Scanner;
}

namespace orbicle {

class File_HdrVividMetadata : public File__Analyze {
public:
    bool Test_File_Header() override;

private:
    enum class Level { Meta, BasicInfo, OutputStructure, Video, Track, EncodingInfo };
    // 0: the level's items ended; 1: the data ended inside an item.
    int Walk_Level(vosk::Xml_Scanner& scanner, Level level, unsigned depth);
    void Declare_Hdr_Vivid(const char16_t* kind);
};

// Whether the bytes can begin an HDR Vivid document: after a byte-order mark and white space a "<", and a first
// element (after declarations, comments and processing instructions) named, as far as the bytes show it,
// "HDRVividMeta" or "UWAFrameData". undecided: the bytes end before this is known.
bool HdrVivid_Can_Begin(const std::uint8_t* bytes, std::uint64_t size, bool& undecided);

} // namespace orbicle
