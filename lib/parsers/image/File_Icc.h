// File_Icc: ICC colour profiles (ICC.1, versions 2 and 4): the header, the tag table and the tags that describe
// colour (curves, colorant and white points, coding-independent code points, descriptions). The profile fills General
// "Format" "ICC" and one stream's colour description.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace orbicle {

struct Icc_Tag_Entry {
    std::uint32_t Signature = 0;
    std::uint32_t Offset = 0; // from the start of the profile
    std::uint32_t Size = 0;
};

class File_Icc : public File__Analyze {
public:
    File_Icc();

    void Parse_Whole_Buffer() override;
    void Read_File_Header() override;

    StreamKind Stream_Kind = StreamKind::Image;           // kind of the stream the profile describes
    bool No_ColorSpace = false;                           // the creator describes the colour space itself
    std::uint8_t Chunk_Count = 0;                         // pieces in which the creator feeds the profile (0: at once)
    std::unique_ptr<std::deque<Icc_Tag_Entry>> Tag_Queue; // tags still to read, once the header is accepted

private:
    void Read_XYZ_Number(const char* name);
    void Parse_curv(std::uint32_t type, std::uint64_t length);
    void Parse_cicp(std::uint32_t type, std::uint64_t length);
    void Read_Mluc(std::uint64_t length, vosk::WideString& text);
    void Read_Tag_Table();
    bool Read_Next_Tag();

    std::uint8_t Chunk_Calls = 0;
    bool Tag_Table_Read = false;
    std::uint64_t Profile_Start = 0; // source position of the profile's first byte
    std::uint32_t Profile_Size = 0;
};

// Trace name of a tag signature; other signatures by their characters (Format_Code4).
vosk::WideString Get_Icc_Tag_Name(std::uint32_t signature);
// Colour space of a data colour space signature ('GRAY': "Y"); other signatures by their characters.
vosk::WideString Get_Icc_ColorSpace_Name(std::uint32_t signature);

} // namespace orbicle
