// File_DtvccTransport: the caption data of ATSC A/53 user data (cc_data(), in MPEG-2 video user data "GA94" type 3
// and in AVC/HEVC registered user-data messages) and of DVD-Video user data (identifier 0x434301F8).
//
// Each payload holds byte pairs tagged with a cc_type: CEA-608 pairs of line-21 field 1 or 2 go to two CEA-608
// decoders, DTVCC pairs to one CEA-708 decoder. The transport's Text streams are the copies of its decoders'
// streams, rebuilt at every refresh and at the end.
#pragma once

#include "framework/Caption_Service_Map.h"
#include "framework/File__Analyze.h"
#include "parsers/shared/Stream_Parsers.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

class File_DtvccTransport : public File__Analyze, public Caption_Feed_Settings {
public:
    // Decoder slots.
    static constexpr std::size_t Slot_Field_1 = 0;
    static constexpr std::size_t Slot_Field_2 = 1;
    static constexpr std::size_t Slot_Dtvcc = 2;

    File_DtvccTransport();
    ~File_DtvccTransport() override;

    // ---- Set by the creator ----
    std::uint32_t Format_Kind = 0; // 0 unspecified (read as A/53 without its trailing marker byte), 1 A/53, 2 DVD
    double Aspect_Ratio = 0;       // of the carrying video; 0 unknown

    // ---- State, readable by the tests ----
    std::vector<std::unique_ptr<File__Analyze>> Decoders; // exactly three slots, empty until needed

    void Set_Feed_Aspect_Ratio(double aspect_ratio) override { Aspect_Ratio = aspect_ratio; }

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Refresh_Streams() override;
    void Conclude_Streams() override;

    void Create_Caption_Parser(std::size_t slot);
    void Merge_Caption_Streams(std::size_t slot);

private:
    void Read_Pair(std::uint8_t cc_type);
};

} // namespace orbicle
