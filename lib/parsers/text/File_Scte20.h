// File_Scte20: the SCTE 20 form of line-21 captions in MPEG-2 video user data (user data type code 0x03). Each
// payload holds caption byte pairs, each tagged with the display field it belongs to and sent least significant
// bit first. The parser reverses the bits, finds from the carrying picture's coding which line-21 field a pair
// belongs to and feeds two CEA-608 decoders, whose Text streams become its own.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/shared/Stream_Parsers.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

class File_Scte20 : public File__Analyze, public Caption_Feed_Settings {
public:
    File_Scte20();
    ~File_Scte20() override;

    // ---- Set by the creator before each payload ----
    Scte20_Picture_Flags Picture; // picture_structure 255 until set

    // ---- State, readable by the tests ----
    std::vector<std::unique_ptr<File__Analyze>> Decoders; // slot 0 line-21 field 1, slot 1 field 2
    bool Stream_Mode = false;                             // "File_DisplayCaptions" is "Stream"

    void Set_Feed_Scte20_Picture(const Scte20_Picture_Flags& flags) override { Picture = flags; }

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Refresh_Streams() override;
    void Conclude_Streams() override;

    void Merge_Caption_Streams(std::size_t slot);

private:
    void Hand_On(std::uint8_t field_number, const std::uint8_t (&pair)[2]);
    void Create_Decoder(std::size_t slot);
};

} // namespace orbicle
