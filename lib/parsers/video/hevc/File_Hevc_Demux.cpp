// HEVC demux frames: where an access unit ends (ITU-T H.265 7.4.2.4.4) and whether it is a random access point, and
// the rewriting of length-prefixed frames (ISO/IEC 14496-15) as an Annex B byte stream with the kept parameter sets
// in front of every frame that begins with an I slice, so that the demuxed output decodes on its own.
#include "parsers/video/hevc/File_Hevc.h"

#include "parsers/video/Nal_Demux.h"

#include "Byte_Scan.h"

namespace orbicle {

namespace {

std::uint8_t Hevc_Demux_Type(const std::uint8_t* header) {
    return (header[0] >> 1) & 0x3F;
}

bool Hevc_Demux_Is_Slice(std::uint8_t type) {
    return type <= 9 || (type >= 16 && type <= 21);
}

// A slice segment that does not begin a picture (first_slice_segment_in_pic_flag, the first bit after the two
// header bytes, is 0), or filler data.
bool Hevc_Demux_Continues(const std::uint8_t* header) {
    const std::uint8_t type = Hevc_Demux_Type(header);
    return type == 38 || (type < 32 && (header[2] & 0x80) == 0);
}

// A slice marks the access unit as holding a picture; after it, the first slice segment of a picture or a VPS, SPS,
// PPS or access unit delimiter begins the next one. Types above 35 never end it.
Nal_Demux_Role Hevc_Demux_Role(const std::uint8_t* header) {
    const std::uint8_t type = Hevc_Demux_Type(header);
    if (Hevc_Demux_Is_Slice(type)) return {true, (header[2] & 0x80) != 0};
    if (type >= 32 && type <= 35) return {false, true};
    return {};
}

constexpr Nal_Demux_Syntax Hevc_Demux_Syntax{6, &Hevc_Demux_Type, &Hevc_Demux_Role, &Hevc_Demux_Continues, 35, 32};

} // namespace

bool File_Hevc::Is_Frame_Complete() {
    if (Buffer_Cursor >= Buffer_Length) return false;
    if ((Config_Record_Next || Length_Prefixed_Nal) && Transcode_To_Annex_B)
        return Config_Record_Next || Transcode_Length_Prefixed_Frame();
    return Demux_Nal_Frame(*this, Hevc_Demux_Syntax, Demux_Picture_Seen,
                           [this](bool random_access) { Hand_Frame_Over(random_access); });
}

// Before the first IDR picture only random access points are sent.
void File_Hevc::Hand_Frame_Over(bool random_access) {
    Send_Nal_Frame(*this, Idr_Count != 0 || random_access, random_access, false);
}

// Whether the unit of a length-prefixed frame decides that the frame is a key frame (slice_type 2, I): key_frame
// tells which. False: the unit does not decide (not a slice, not the first segment of a picture, unreadable).
bool File_Hevc::Demux_Key_Frame_Test(const std::uint8_t* unit, std::uint64_t size, bool& key_frame) const {
    if (size < 3) return false;
    std::uint8_t type = Hevc_Demux_Type(unit);
    if (type >= 32) {
        // A parameter set or SEI that holds a slice behind a start code of its own (a badly muxed file).
        const std::uint8_t* end = unit + size;
        const std::uint8_t* found = vosk::Find_Start_Code_Prefix(unit, end);
        while (found != end && (end - found < 6 || Hevc_Demux_Type(found + 3) >= 32))
            found = vosk::Find_Start_Code_Prefix(found + 1, end);
        if (found == end) return false;
        unit = found + 3;
        size = static_cast<std::uint64_t>(end - unit);
        type = Hevc_Demux_Type(unit);
    }
    if (!Hevc_Demux_Is_Slice(type)) return false;
    Nal_Header_Bits bits(unit + 2, size - 2);
    std::uint32_t first_slice_segment_in_pic_flag = 0, value = 0, slice_pic_parameter_set_id = 0, slice_type = 0;
    if (!bits.Read_Bits(1, first_slice_segment_in_pic_flag) || !first_slice_segment_in_pic_flag) return false;
    if (type >= 16 && type <= 23 && !bits.Read_Bits(1, value)) return false; // no_output_of_prior_pics_flag
    if (!bits.Read_Ue(slice_pic_parameter_set_id)) return false;
    if (!Config_Record_Flv) {
        if (slice_pic_parameter_set_id >= Pic_Parameter_Sets.size() || !Pic_Parameter_Sets[slice_pic_parameter_set_id])
            return false;
        const std::uint8_t extra_bits = Pic_Parameter_Sets[slice_pic_parameter_set_id]->num_extra_slice_header_bits;
        if (extra_bits == 255 || !bits.Read_Bits(extra_bits, value)) return false; // slice_reserved_flag
    }
    if (!bits.Read_Ue(slice_type)) return false;
    key_frame = slice_type == 2;
    return true;
}

// The frame at the cursor, length-prefixed, as Annex B: its units after start codes, a key frame after the kept
// VPS, SPS and PPS copies of every identifier.
bool File_Hevc::Transcode_Length_Prefixed_Frame() {
    if (Length_Size_Minus_One > 3) return true; // nothing to rewrite: the units are read as they are
    const auto decides = [this](const std::uint8_t* unit, std::uint64_t size, bool& key_frame) {
        return Demux_Key_Frame_Test(unit, size, key_frame);
    };
    const auto append_sets = [this](std::vector<std::uint8_t>& out) {
        Append_Kept_Parameter_Sets(Video_Parameter_Sets, out);
        Append_Kept_Parameter_Sets(Seq_Parameter_Sets, out);
        Append_Kept_Parameter_Sets(Pic_Parameter_Sets, out);
    };
    return Transcode_Nal_Frame(*this, Length_Size_Minus_One + 1u, true, true, Transcoded_Frame, decides, append_sets,
                               [this](bool key_frame) { Hand_Frame_Over(key_frame); });
}

} // namespace orbicle
