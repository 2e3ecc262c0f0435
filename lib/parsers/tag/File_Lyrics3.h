// Lyrics3 tags, found before the ID3v1 tag of some MP3 files. Version 1: "LYRICSBEGIN", the lyrics, "LYRICSEND";
// version 2: "LYRICSBEGIN", fields (three-character ID, five-digit size, data) and a footer ending "LYRICS200".
// The host knows the tag's size before its first byte and sets it.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Lyrics3 : public File__Analyze {
public:
    std::uint64_t TotalSize = No_Value; // bytes of the tag; unknown: the bytes held at the first call

protected:
    void Parse_Whole_Buffer() override;
};

class File_Lyrics3v2 : public File__Analyze {
public:
    std::uint64_t TotalSize = No_Value; // tag bytes not yet given to an element

protected:
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    bool Footer = false; // the current element is the footer
};

} // namespace orbicle
