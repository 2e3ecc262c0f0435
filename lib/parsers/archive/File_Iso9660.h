// File_Iso9660: disc images (ISO 9660, and the volume title of ISO 13346 images). The primary volume descriptor
// gives the volume fields; the directory tree is walked from the root, and the DVD-Video files of a "VIDEO_TS"
// folder are analysed by inner analyses fed from inside the image, their streams merged into this one's.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace orbicle {

struct Directory_Entry {
    std::uint32_t Location = 0;    // sector of the extent
    std::uint32_t Data_Length = 0; // bytes
    vosk::WideString Name;         // without its version suffix
    std::uint8_t File_Flags = 0;   // bit 1: directory
};

class File_Iso9660 : public File__Analyze {
public:
    File_Iso9660();
    ~File_Iso9660() override;

    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Declare_Streams() override;
    void Conclude_Streams() override;

    // "2003-04-05 12:30:45.67+08:30" from the 17-byte date fields; empty when the year is unset.
    static vosk::WideString Format_Date(const vosk::WideString& year, const vosk::WideString& month,
                                        const vosk::WideString& day, const vosk::WideString& hour,
                                        const vosk::WideString& minute, const vosk::WideString& second,
                                        const vosk::WideString& hundredths, std::int8_t offset);

private:
    using Analysis_Map = std::map<vosk::WideString, std::unique_ptr<Nested_Analysis>>;

    void Primary_Volume_Descriptor();
    void Udf_Descriptor();
    void Udf_Anchor();
    void Udf_Primary_Volume_Descriptor();
    void Udf_Logical_Volume_Descriptor();
    void Udf_Look_At_Fixed_Place();
    vosk::WideString Date_Time(const char* name);
    void Directory_Record(const char* name, std::uint64_t fixed_size);
    void Directory_Block();
    void File_Block();
    void Next_Directory_Or_Search();
    void Dvd_Video_Search();
    void Start_File(const Directory_Entry& entry);
    void Start_Next_File();
    void Title_Selection();
    void End_Parsing();
    bool Extent_Usable(std::uint32_t location, const char* what);
    const std::vector<Directory_Entry>* Video_Ts_Entries(const Directory_Entry& root_entry) const;

    // What the next block is: 0 a volume descriptor, else one of the codes the parser chooses itself.
    std::uint32_t Block_Code = 0;
    bool Udf_Mode = false;
    // ISO 13346: where the descriptors being read come from (the anchor at sector 256, the main volume descriptor
    // sequence it points to, or the one block at byte 65,536 of an image without an anchor).
    enum class Udf_Stage : std::uint8_t { Anchor, Sequence, Fixed_Place };
    Udf_Stage Udf_Place = Udf_Stage::Anchor;
    std::uint64_t Udf_Sequence_End = 0;
    std::uint64_t Udf_Descriptor_Start = 0;
    std::uint32_t Udf_Tag_Location = 0;
    std::uint16_t Logical_Block_Size = 2048;
    std::map<std::uint32_t, std::vector<Directory_Entry>> Directory_Table;
    std::set<std::uint32_t> Done_Directories;
    std::set<std::uint32_t> Pending_Directories;
    std::uint32_t Root_Sector = 0;
    std::uint64_t Entry_Count = 0;
    bool Walk_Limit_Reported = false;
    std::map<vosk::WideString, Directory_Entry> Ifo_Queue, Vob_Queue;
    Analysis_Map Ifo_Analyses, Vob_Analyses;
    std::unique_ptr<Nested_Analysis> Current_Analysis;
    bool Nesting_Refused = false;
    std::uint64_t File_Start = 0, File_End = 0;
    std::uint64_t File_Seeks = 0;
    bool Saved_Trace = false;
    bool Trace_Suspended = false;
};

} // namespace orbicle
