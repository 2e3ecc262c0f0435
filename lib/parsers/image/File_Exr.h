// File_Exr: OpenEXR image files, one file or a numbered sequence of files. The header is a list of attributes
// (name, type, size, value) ended by an empty name; the offset tables and pixel data after it are skipped.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_Exr : public File__Analyze {
public:
    File_Exr();

    void Handle_Discontinuity() override;
    void Declare_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

private:
    // The 8 bytes of magic number, version and flags, at the start of every file of a sequence.
    void Parse_Version_And_Flags();
    void Parse_Channel_List();
    void Parse_Compression();
    void Parse_Time_Code();
    // Bytes before the zero byte that ends a name at the offset, or more than the longest name allowed; all ones
    // when the zero byte is not held yet.
    std::uint64_t Count_Name_Bytes(std::uint64_t offset) const;
    bool Is_Attribute(const char* name, const char* type) const;
    bool Is_First_Image() const { return Frame_Count == 1; }

    std::string Attribute_Name;
    std::string Attribute_Type;
    std::uint64_t Name_Length = 0; // 0: the end of the header
    std::uint64_t Type_Length = 0;
    std::uint64_t End_Offset = No_Value;
    bool Long_Names = false;
    bool File_Header_Next = false; // the next element is the version field of the next file of a sequence
};

} // namespace orbicle
