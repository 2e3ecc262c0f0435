// File_C2pa: a C2PA content-credentials manifest store, a tree of JUMBF boxes (ISO/IEC 19566-5). Reports that
// credentials are present, shows the store's structure in the trace with the C2PA names of its parts and hands
// embedded binary files (claim thumbnails) to the attached-picture handler. JSON and CBOR are not decoded, nor
// signatures checked.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_C2pa : public File__Analyze {
public:
    File_C2pa();

    void Declare_Streams() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    std::string Box_Label;      // label of the last description box read
    std::string Manifest_Label; // label of the manifest being read

private:
    void Read_Description_Box(std::uint64_t description_size);
    void Parse_Content_Box();
    void Parse_Embedded_File();
    bool Wait_For_Whole_Box();
};

// A four-character code as its characters, or "0x" and eight hexadecimal digits when it is not printable.
vosk::WideString Make_WideString_Code4(std::uint32_t code);

} // namespace orbicle
