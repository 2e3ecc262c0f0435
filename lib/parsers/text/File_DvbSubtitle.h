// File_DvbSubtitle: DVB subtitle streams (ETSI EN 300 743), the PES data fields of a transport or program stream.
//
// The segment structure is followed and, for every subtitle stream, page and region, the region's position and
// geometry are kept; the stream is described as one Text stream. No pixel data is decoded.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>

namespace orbicle {

struct Dvb_Region {
    std::uint16_t Horizontal_Address = 0;
    std::uint16_t Vertical_Address = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint16_t Depth_Code = 0; // the 3-bit region_depth
    bool Seen_In_Page = false;
    bool Seen_In_Region = false;
};

class File_DvbSubtitle : public File__Analyze {
public:
    File_DvbSubtitle();
    ~File_DvbSubtitle() override;

    // ---- State, readable by the tests ----
    bool Expect_Pes_Header = true;
    std::uint8_t Current_Subtitle_Stream_Id = 0;
    std::uint16_t Current_Page_Id = 0;
    std::uint64_t Frame_Limit = 0;
    // subtitle_stream_id -> page_id -> region_id -> region
    std::map<std::uint8_t, std::map<std::uint16_t, std::map<std::uint8_t, Dvb_Region>>> Dvb_Subtitle_Streams;

    // Depth in bits of a region_depth code.
    static std::uint8_t Depth_Bits(std::uint16_t code) { return code == 1 ? 2 : code == 2 ? 4 : code == 3 ? 8 : 0; }

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Populate_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

private:
    void Page_Composition();
    void Region_Composition();
    float Parse_Speed_Setting() const;
};

} // namespace orbicle
