// File_Zip: ZIP archives (PKWARE APPNOTE), recognised by the local file header at the start and listed from the
// end: the end of central directory record, the central directory it points to, and the records after it, all in
// the element trace. Nothing is decompressed; "Format" is the only field.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Zip : public File__Analyze {
public:
    File_Zip();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;

private:
    // Reads the record of the current signature; false when the pass stops (waits, jumps or ends).
    bool Read_Record();
    bool Has_Bytes(std::uint64_t size, const char* record);
    void End_Walk();
    std::uint64_t Position() const { return Source_Offset + Buffer_Cursor + Element_Read_Offset; }
    void Local_File();
    void Central_Directory();
    void End_Of_Central_Directory();
    void Zip64_End_Of_Central_Directory();
    void Zip64_Locator();
    void Archive_Extra_Data();
    void Digital_Signature();
    void Version_Made_By(const char* name);
    void Flags(std::uint16_t& flags);
    void Method();

    std::uint32_t Signature = 0;
    std::uint8_t Local_File_State = 0;
    std::uint32_t Compressed_Size = 0;
    bool Has_Data_Descriptor = false;
    bool End_Seen = false;
    std::uint64_t Pass_Start = 0;
    bool Stop = false;
};

} // namespace orbicle
