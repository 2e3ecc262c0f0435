// File_Cdp: SMPTE ST 334-2 caption distribution packets (CDP).
//
// A packet holds a header (frame rate, presence flags, sequence counter), an optional time code, the cc_data
// section whose CEA-608 pairs go to two line-21 decoders (field 1, field 2) and whose DTVCC pairs go to one CEA-708
// decoder, the caption service information, and a footer; the bytes of a packet sum to 0 modulo 256. The parser
// synchronises on that checksum, counts one frame per cc_data section and republishes its decoders' Text streams
// with the packet-level values (frame rate, packet length range, muxing mode). Carriers: the ancillary-data parser,
// QuickTime/MP4 "c708" tracks (each sample a "ccdp" box around one packet) and the Nexio user data of VC-3 frames.
#pragma once

#include "framework/Caption_Service_Map.h"
#include "framework/File__Analyze.h"
#include "parsers/shared/Stream_Parsers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orbicle {

class File_Cdp : public File__Analyze, public Caption_Feed_Settings {
public:
    // Decoder slots.
    static constexpr std::size_t Slot_Field_1 = 0;
    static constexpr std::size_t Slot_Field_2 = 1;
    static constexpr std::size_t Slot_Dtvcc = 2;
    // The smallest packet: the header alone.
    static constexpr std::uint8_t Header_Size = 7;

    File_Cdp();
    ~File_Cdp() override;

    // ---- Set by the creator ----
    bool Box_Wrapped = false;        // each buffer is a "ccdp" box (32-bit size, code) around one packet
    double Display_Aspect_Ratio = 0; // handed to the DTVCC decoder when not 0

    void Set_Feed_Aspect_Ratio(double aspect_ratio) override { Display_Aspect_Ratio = aspect_ratio; }

    // ---- State, readable by the tests ----
    struct Caption_Slot {
        std::unique_ptr<File__Analyze> Decoder;
        bool Filled_Counted = false;
    };
    std::array<Caption_Slot, 3> Slots;
    std::uint64_t Filled_Count = 0;
    std::uint8_t Frame_Rate_Code = 255; // the last cdp_frame_rate read; 255 none
    std::uint8_t Length_Current = 0;
    std::uint8_t Length_Minimum = 255;
    std::uint8_t Length_Maximum = 0;
    Caption_Service_Map Service_Map; // filled from the service information sections, read by the decoders

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Refresh_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Header();
    void Read_Time_Code_Section();
    void Read_Ccdata_Section();
    void Read_Service_Info_Section();
    void Read_Footer();
    void Read_Future_Section();
    void Feed_Pair(std::size_t slot, std::uint8_t cc_type);
    void Create_Decoder(std::size_t slot);
    void Fill_From_Decoder(std::size_t slot);
    float Parse_Speed_Setting() const;
};

} // namespace orbicle
