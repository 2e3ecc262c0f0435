// AVC duplicate output: the decoder configuration record (ISO/IEC 14496-15 AVCDecoderConfigurationRecord, with or
// without its configurationVersion byte) and the length-prefixed frames.
#include "parsers/video/avc/Avc_Duplicate.h"

#include "WideStringList.h"

#include <cstring>

namespace orbicle {

namespace {

// Writes the low `bytes` bytes of value, most significant first: 300 in 4 bytes becomes 00 00 01
// 2C, with shifts of 24, 16, 8 and 0. bytes must not exceed 8, because shifting a 64-bit value by
// 64 or more is undefined.
void Put_BE(std::uint8_t* out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out[k] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - k)));
}

bool Starts_With(const vosk::WideString& text, const char16_t* prefix) {
    const vosk::WideString start(prefix);
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

} // namespace

// Sorts the items first and acts afterwards, so "parser=Avc" may stand anywhere in the value.
bool Avc_Duplicate::Apply_Duplicate_Option(const vosk::WideString& value) {
    const vosk::WideStringList items = vosk::WideStringList::Construct_From_Text(value);
    std::vector<vosk::WideString> targets, orders;
    bool for_this_parser = false;
    for (vosk::WideString item : items) {
        if (!item.empty() && item[0] == u'-') continue; // removals are not used by this output
        if (Starts_With(item, u"file:") || Starts_With(item, u"memory:"))
            targets.push_back(item);
        else if (Starts_With(item, u"parser=Avc"))
            for_this_parser = true;
        else
            orders.push_back(item);
    }
    // Leaves before any member is touched, so a value for another parser does not disturb a
    // running output.
    if (!for_this_parser) return false;
    Last_Frame_Id = No_Frame;
    Pending_Size = 0;
    Configuration_Written = false;
    Flv_Layout = false;
    // Makes Is_Active() true. The buffer keeps this size from then on, and Pending_Size alone
    // tells how much of it is in use.
    if (Pending_Data.empty()) Pending_Data.resize(Pending_Capacity);
    for (const vosk::WideString& target : targets)
        Writer.Parse_Target(target);
    for (const vosk::WideString& order : orders)
        if (order == u"format=Flv") Flv_Layout = true;
    return true;
}

void Avc_Duplicate::Write(const std::uint8_t* data, std::uint64_t size) {
    // The flag is only ever set here, so a later successful write does not hide an earlier
    // failure.
    if (!Writer.Write(data, size)) Open_Failure = true;
}

void Avc_Duplicate::Write_Record(std::uint8_t kind, const std::uint8_t* payload, std::uint64_t size,
                                 const Avc_Duplicate_Timing& timing) {
    // Zero-filled, so bytes 25 to 31 after the kind are written as 0.
    std::uint8_t header[Record_Header] = {};
    Put_BE(header, timing.Pts, 8);
    Put_BE(header + 8, timing.Dts, 8);
    Put_BE(header + 16, size, 8);
    header[24] = kind;
    // Header and payload in one block: a memory target that restarts does not split a record.
    std::vector<std::uint8_t> record(header, header + Record_Header);
    record.insert(record.end(), payload, payload + size);
    Write(record.data(), record.size());
}

void Avc_Duplicate::Write_Configuration(const std::uint8_t* pps, std::uint64_t pps_size,
                                        const Avc_Duplicate_Timing& timing) {
    std::vector<std::uint8_t> payload;
    // 11 is the fixed part at its largest: version 1, profile to set count 5, SPS size 2, PPS
    // count 1, PPS size 2.
    payload.reserve(Pending_Size + pps_size + 11);
    if (Flv_Layout) payload.push_back(0x01); // configurationVersion
    // 0xFF ends in lengthSizeMinusOne 3, which must agree with the 4-byte lengths
    // Duplicate_Nal_Unit puts before each NAL unit. 0xE1 ends in an SPS count of 1.
    payload.insert(payload.end(), {timing.Profile_Idc, 0x00, timing.Level_Idc, 0xFF, 0xE1});
    payload.push_back(static_cast<std::uint8_t>(Pending_Size >> 8));
    payload.push_back(static_cast<std::uint8_t>(Pending_Size));
    payload.insert(payload.end(), Pending_Data.data(), Pending_Data.data() + Pending_Size);
    payload.push_back(0x01);
    payload.push_back(static_cast<std::uint8_t>(pps_size >> 8));
    payload.push_back(static_cast<std::uint8_t>(pps_size));
    payload.insert(payload.end(), pps, pps + pps_size);
    Write_Record(1, payload.data(), payload.size(), timing);
}

void Avc_Duplicate::Duplicate_Nal_Unit(std::uint8_t nal_unit_type, std::uint64_t frame_id, const std::uint8_t* nal,
                                       std::uint64_t size, const Avc_Duplicate_Timing& timing) {
    if (!Is_Active() || !nal) return;
    // Pending_Data has two uses in turn: until the configuration is written it holds the latest
    // SPS, afterwards the NAL units of the current frame. Slices that arrive before the
    // configuration are dropped.
    if (!Configuration_Written) {
        if (nal_unit_type == 7) {
            if (size <= Pending_Capacity) {
                std::memcpy(Pending_Data.data(), nal, size);
                Pending_Size = size;
            }
        } else if (nal_unit_type == 8 && Pending_Size <= 0xFFFF && size <= 0xFFFF) {
            // Both sizes fit the record's 16-bit size fields here. Clearing Pending_Size
            // afterwards lets the first frame start at the head of the buffer.
            Write_Configuration(nal, size, timing);
            Pending_Size = 0;
            Configuration_Written = true;
        }
        return;
    }
    if (frame_id == No_Frame) return;
    // A frame ends only when another id arrives: with ids 4, 4, 5 the third call writes the first
    // two NAL units as one record.
    if (frame_id != Last_Frame_Id && Last_Frame_Id != No_Frame) {
        Write_Record(0, Pending_Data.data(), Pending_Size, timing);
        Pending_Size = 0;
    }
    // Pending_Size never exceeds the capacity, and the first test ensures that the second
    // subtraction cannot wrap below zero. The 4 is the length field.
    if (size > Pending_Capacity - Pending_Size || Pending_Capacity - Pending_Size - size < 4) return;
    Put_BE(Pending_Data.data() + Pending_Size, size, 4);
    std::memcpy(Pending_Data.data() + Pending_Size + 4, nal, size);
    Pending_Size += 4 + size;
    Last_Frame_Id = frame_id;
}

// Writes the last frame, which no following id would flush. The reset makes a second call write
// nothing.
void Avc_Duplicate::Finish(const Avc_Duplicate_Timing& timing) {
    if (!Is_Active() || !Configuration_Written || Last_Frame_Id == No_Frame || Pending_Size == 0) return;
    Write_Record(0, Pending_Data.data(), Pending_Size, timing);
    Pending_Size = 0;
    Last_Frame_Id = No_Frame;
}

} // namespace orbicle
