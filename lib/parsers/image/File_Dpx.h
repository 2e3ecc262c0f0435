// File_Dpx: DPX image files (SMPTE ST 268) and the older Cineon image files, in either byte order, one file or a
// numbered sequence of files. Both formats are a chain of fixed sections (generic header, industry header,
// user-defined header, padding, image data); the headers are read field by field and the image data skipped.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbicle {

// Names of the DPX transfer characteristic and colorimetric specification codes; empty for a code without one.
const char* Get_Dpx_Transfer_Name(std::uint8_t code);
const char* Get_Dpx_Colorimetric_Name(std::uint8_t code);

// True when the text begins with a date of the form YYYY:MM:DD:HH:MM:SS (digit ranges checked, not the calendar).
bool Is_Dpx_DateTime(const std::string& text);
// The header date as YYYY-MM-DDTHH:MM:SS with its zone, "+0100" written "+01:00"; empty when it is not a date.
std::string Dpx_DateTime_To_Iso(const std::string& text);

class File_Dpx : public File__Analyze {
public:
    File_Dpx();

    void Handle_Discontinuity() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Is_Frame_Complete() override;
    void Declare_Streams() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // Empty until a generic header was read; then the sizes of the five sections, by section index (the first
    // slot holds the offset to the image data).
    std::vector<std::uint64_t> Dpx_Section_Sizes;
    std::uint64_t Section_Index = 0;
    bool Is_Dpx = true;
    bool Little_Endian = false;

private:
    void Parse_Generic_Header();
    void Parse_Cineon_Generic_Header();
    void Parse_Image_Element();
    void Parse_Industry_Header();
    void Parse_Image_Data();
    void End_Section();
    // Bytes of the section being read, held or not.
    std::uint64_t Section_Size() const;
    // Header offsets checked and turned into section sizes; false when they do not fit together.
    bool Set_Section_Sizes(std::uint64_t image_offset, std::uint64_t generic, std::uint64_t industry,
                           std::uint64_t user, std::uint64_t total);
    void Fill_Version(std::string version);
    void Fill_Encoded_Date(StreamKind kind, const std::string& iso);
    // The end of the file being read, as a source position; all ones when it is not known.
    std::uint64_t Current_File_End() const;

    // Readers in the file's byte order.
    void Read_U16(std::uint16_t& out, const char* name);
    void Read_U32(std::uint32_t& out, const char* name);
    void Skip_U16(const char* name);
    void Skip_U32(const char* name);
    void Read_F32(float& out, const char* name);
    void Skip_F32(const char* name);
    // Text up to the first zero byte within count bytes; the zero bytes after it are passed over, anything else
    // in the field is skipped as unknown.
    void Read_Padded_Text(std::uint64_t count, std::string& out, const char* name);
};

} // namespace orbicle
