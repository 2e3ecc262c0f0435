// AVC demux frames: where an access unit ends (ITU-T H.264 7.4.1.2.3) and whether it is a random access point, and
// the rewriting of length-prefixed frames (ISO/IEC 14496-15) as Annex B byte streams with the parameter sets in
// front of every key frame, so that the demuxed output decodes on its own.
#include "parsers/video/avc/File_Avc.h"

#include "parsers/video/Nal_Demux.h"

namespace orbicle {

namespace {

std::uint8_t Avc_Demux_Type(const std::uint8_t* header) {
    return header[0] & 0x1F;
}

// A slice that continues a picture (first_mb_in_slice not 0: the first bit of the slice header is 0), or filler data.
bool Avc_Demux_Continues(const std::uint8_t* header) {
    const std::uint8_t type = Avc_Demux_Type(header);
    return ((type == 1 || type == 5) && (header[1] & 0x80) == 0) || type == 12;
}

// The first slice of a picture marks the access unit; after it, any unit but a continuation ends it.
Nal_Demux_Role Avc_Demux_Role(const std::uint8_t* header) {
    if (Avc_Demux_Continues(header)) return {};
    const std::uint8_t type = Avc_Demux_Type(header);
    return {type == 1 || type == 5, true};
}

constexpr Nal_Demux_Syntax Avc_Demux_Syntax{5, &Avc_Demux_Type, &Avc_Demux_Role, &Avc_Demux_Continues, 9, 7};

} // namespace

bool File_Avc::Is_Frame_Complete() {
    if (Buffer_Cursor >= Buffer_Length) return false;
    if ((Config_Record_Next || Length_Prefixed_Nal) && Transcode_To_Annex_B)
        return Config_Record_Next || Transcode_Length_Prefixed_Frame();
    return Demux_Nal_Frame(*this, Avc_Demux_Syntax, Demux_Slice_Seen,
                           [this](bool random_access) { Hand_Frame_Over(random_access); });
}

// Before the first I picture only random access points are sent.
void File_Avc::Hand_Frame_Over(bool random_access) {
    Send_Nal_Frame(*this, I_Picture_Count != 0 || random_access, random_access, Top_Fields != Bottom_Fields);
}

// The frame at the cursor, length-prefixed, as Annex B: its units after start codes, a key frame after the kept
// parameter sets of every identifier.
bool File_Avc::Transcode_Length_Prefixed_Frame() {
    if (Length_Size_Minus_One > 3) return false;
    // The first slice of type I (or SI) decides; other slices and units do not.
    const auto decides = [](const std::uint8_t* unit, std::uint64_t size, bool& key_frame) {
        const std::uint8_t type = unit[0] & 0x1F;
        if (size < 2 || type < 1 || type > 5) return false;
        Nal_Header_Bits bits(unit + 1, size - 1);
        std::uint32_t first_mb = 0, slice_type = 0;
        key_frame = bits.Read_Ue(first_mb) && bits.Read_Ue(slice_type) && (slice_type == 2 || slice_type == 7);
        return key_frame;
    };
    const auto append_sets = [this](std::vector<std::uint8_t>& out) {
        Append_Kept_Parameter_Sets(Sps_Store, out);
        Append_Kept_Parameter_Sets(Subset_Sps_Store, out);
        Append_Kept_Parameter_Sets(Pps_Store, out);
    };
    return Transcode_Nal_Frame(*this, Length_Size_Minus_One + 1u, false, false, Transcoded_Frame, decides, append_sets,
                               [this](bool key_frame) { Hand_Frame_Over(key_frame); });
}

} // namespace orbicle
