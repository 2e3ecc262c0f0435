// Avc_Duplicate: the duplicate output of an AVC (ITU-T H.264) stream parser. Addressed by a "file_duplicate" value
// with the item "parser=Avc", it writes to one target a decoder configuration record made from the first sequence
// and picture parameter sets, then one record per frame holding the frame's slice NAL units, each after its 32-bit
// length. Every record starts with a 32-byte header: PTS, DTS (nanoseconds, all ones when unknown), payload size,
// kind (1 configuration, 0 frame), all big-endian.
//
// The AVC parser owns one and hands it the NAL units whose duplicate switch is set; the 1 MiB of pending data is
// allocated only once a value addresses the parser.
#pragma once

#include "framework/File__Duplicate.h"

#include "WideString.h"

#include <cstdint>
#include <vector>

namespace orbicle {

// What the AVC parser knows when it hands a NAL unit over.
struct Avc_Duplicate_Timing {
    std::uint64_t Pts = ~std::uint64_t(0);
    std::uint64_t Dts = ~std::uint64_t(0);
    std::uint8_t Profile_Idc = 0; // of the sequence parameter set with seq_parameter_set_id 0 (0: none)
    std::uint8_t Level_Idc = 0;
};

class Avc_Duplicate {
public:
    static constexpr std::uint64_t Pending_Capacity = 0x100000; // 1 MiB
    static constexpr std::uint64_t No_Frame = 0xFFFFFFFF;
    static constexpr std::uint64_t Record_Header = 32;

    // True when the value has the item "parser=Avc": the state is reset and the target and orders taken.
    bool Apply_Duplicate_Option(const vosk::WideString& value);
    // A NAL unit from its header byte (the start code not included). frame_id: frame_num or pic_order_cnt_lsb of a
    // slice, No_Frame for other NAL units.
    void Duplicate_Nal_Unit(std::uint8_t nal_unit_type, std::uint64_t frame_id, const std::uint8_t* nal,
                            std::uint64_t size, const Avc_Duplicate_Timing& timing);
    // At the end of the stream: the frame still pending is written.
    void Finish(const Avc_Duplicate_Timing& timing);
    std::uint64_t Take_Written_Count() { return Writer.Take_Written_Count(); }
    bool Is_Active() const { return !Pending_Data.empty(); }

    Duplicate_Output_Writer Writer;
    std::vector<std::uint8_t> Pending_Data; // empty until a value addresses the parser
    std::uint64_t Pending_Size = 0;
    std::uint64_t Last_Frame_Id = No_Frame;
    bool Configuration_Written = false;
    bool Flv_Layout = false;
    bool Open_Failure = false; // a file target could not be opened; the owner reports it once

private:
    void Write_Record(std::uint8_t kind, const std::uint8_t* payload, std::uint64_t size,
                      const Avc_Duplicate_Timing& timing);
    void Write_Configuration(const std::uint8_t* pps, std::uint64_t pps_size, const Avc_Duplicate_Timing& timing);
    void Write(const std::uint8_t* data, std::uint64_t size);
};

} // namespace orbicle
