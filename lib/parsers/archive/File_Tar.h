// File_Tar: tar archives (V7, POSIX ustar and GNU headers, pax extended headers, GNU long names), recognised by a
// valid first header and walked block by block; each member's path shows in the element trace. Member data is
// skipped, never extracted.
#pragma once

#include "framework/File__Analyze.h"

#include <map>
#include <string>

namespace orbicle {

class File_Tar : public File__Analyze {
public:
    File_Tar();

    void Declare_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // The sum of a 512-byte header with its checksum field counted as spaces, its bytes taken as unsigned or as
    // signed values (old writers used signed characters).
    static bool Checksum_Matches(const std::uint8_t* header);

private:
    enum class Tar_State : std::uint8_t { Header = 0, Payload = 1, Data = 2, End_Of_Archive = 3 };

    void Header();
    void Header_Failed(const char* reason);
    void Extended_Payload();
    void Pax_Records(std::uint64_t size);

    Tar_State State = Tar_State::Header;
    std::uint8_t Type_Flag = 0;
    std::uint64_t Remaining_Size = 0;
    bool Skip_Oversized = false;
    std::map<std::string, std::string> File_Keys, Global_Keys;
    std::string Long_Name, Long_Link_Name;
};

} // namespace orbicle
