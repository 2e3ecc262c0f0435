// File_Dvdv: the information files of a DVD-Video disc, the video manager ("DVDVIDEO-VMG", VIDEO_TS.IFO) and the
// video title sets ("DVDVIDEO-VTS", VTS_nn_0.IFO). The header's attribute records make the Video, Audio and Text
// streams; its sector pointers say which sector starts which table, and the tables are read one sector run at a
// time; each title program chain becomes a Menu stream with its chapters. At the end a title set's first video
// object (VTS_nn_1.VOB beside it) is analysed and its streams taken over.
#pragma once

#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"

#include <cstdint>
#include <map>
#include <vector>

namespace orbicle {

// A title program chain: the Menu stream made for it and its playback time.
struct Dvdv_Pgc_Record {
    std::uint64_t Menu_Position = No_Value;
    vosk::Smpte_Timecode Playback_Time;
};

class File_Dvdv : public File__Analyze {
public:
    // A sector map of a source of unknown size covers at most this many sectors.
    static constexpr std::uint32_t Maximum_Unsized_Sectors = 65536;

    File_Dvdv();

    void Conclude_Streams() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Vmg_Header();
    void Read_Vts_Header();
    void Read_Menu_Attributes(bool manager);
    void Skip_To_Sector_End();
    void Build_Sector_Map(std::uint32_t last_sector, std::uint16_t version, bool manager, const std::uint32_t* pointers,
                          std::size_t count, std::uint32_t first_kind);
    void Read_Title_Chapter_Table();
    void Read_Title_Pgci_Table();
    void Read_Menu_Pgci_Unit_Table();
    void Read_Time_Map_Table();
    void Read_Cell_Address_Table();
    void Read_Vobu_Address_Map(bool bounded);
    void Read_Title_Set_Attribute_Table();
    std::uint32_t Read_End_Address();

    void Read_Video_Attributes();
    void Read_Audio_Attributes();
    void Read_Subpicture_Attributes();
    void Read_Multichannel_Extension();
    vosk::Smpte_Timecode Read_Playback_Time(const char* name);

    void Read_Program_Chain(bool title_mode);
    void Open_Video_Object();

    std::vector<std::uint32_t> Sector_Kinds;
    bool Streams_Allowed = false;
    std::map<std::uint32_t, Dvdv_Pgc_Record> Pgc_Records;
};

} // namespace orbicle
