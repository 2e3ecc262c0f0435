// AVC demux frames: where an access unit ends (ITU-T H.264 7.4.1.2.3) and whether it is a random access point, and
// the rewriting of length-prefixed frames (ISO/IEC 14496-15) as Annex B byte streams with the parameter sets in
// front of every key frame, so that the demuxed output decodes on its own.
#include "parsers/video/avc/File_Avc.h"

#include "config/Analysis_Config.h"

#include <cstring>

namespace orbicle {

namespace {

bool Avc_Demux_Start_Code(const std::uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}

// A slice that continues a picture (first_mb_in_slice not 0: the first bit of the slice header is 0).
bool Avc_Demux_Continues(std::uint8_t type, std::uint8_t first_byte) {
    return (type == 1 || type == 5) && (first_byte & 0x80) == 0;
}

// first_mb_in_slice and slice_type of a slice header's first bytes (Exp-Golomb codes, ITU-T H.264 9.1).
class Avc_Demux_Bits {
public:
    Avc_Demux_Bits(const std::uint8_t* data, std::uint64_t size) : Data(data), Size(size) {}
    bool Read_Ue(std::uint32_t& value) {
        unsigned zeros = 0;
        for (;;) {
            if (Position >= Size * 8) return false;
            if (Bit()) break;
            if (++zeros > 31) return false;
        }
        std::uint64_t code = 1;
        for (unsigned k = 0; k < zeros; ++k) {
            if (Position >= Size * 8) return false;
            code = code << 1 | Bit();
        }
        value = static_cast<std::uint32_t>(code - 1);
        return true;
    }

private:
    unsigned Bit() {
        const unsigned bit = (Data[Position / 8] >> (7 - Position % 8)) & 1;
        ++Position;
        return bit;
    }
    const std::uint8_t* Data;
    std::uint64_t Size;
    std::uint64_t Position = 0;
};

} // namespace

bool File_Avc::Is_Frame_Complete() {
    if (Buffer_Cursor >= Buffer_Length) return false;
    const bool length_prefixed = Config_Record_Next || Length_Prefixed_Nal;
    if (length_prefixed && Transcode_To_Annex_B) {
        if (Config_Record_Next) return true;
        return Transcode_Length_Prefixed_Frame();
    }

    std::uint64_t frame_end = 0;
    bool random_access = false;
    if (length_prefixed) {
        // A container hands whole frames: the frame is the block.
        if (!Blocks_Are_Whole && (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size)) return false;
        frame_end = Buffer_Length;
        if (Length_Size_Minus_One <= 3) {
            const unsigned width = Length_Size_Minus_One + 1u;
            std::uint64_t at = Buffer_Cursor;
            for (int unit = 0; unit < 2 && Buffer_Length - at > width; ++unit) {
                std::uint64_t size = 0;
                for (unsigned k = 0; k < width; ++k)
                    size = size << 8 | Buffer_Data[at + k];
                const std::uint8_t type = Buffer_Data[at + width] & 0x1F;
                if (type != 9) {
                    random_access = type == 7;
                    break;
                }
                if (size > Buffer_Length - at - width) break;
                at += width + size;
            }
        }
    } else if (!Find_Annex_B_Frame_End(frame_end, random_access)) {
        return false;
    }
    if (frame_end == No_Value) return true; // a continuation of the frame already handed over
    Frame_Check_Offset = static_cast<std::int64_t>(frame_end);
    if (!Is_Accepted() && !Probe_Frame_Accepts()) {
        Frame_Check_Offset = static_cast<std::int64_t>(Buffer_Length);
        return false;
    }
    Hand_Frame_Over(random_access);
    return true;
}

// The end of the access unit at the cursor; No_Value when the unit there continues a picture. False: more data is
// needed, the search goes on from where it stopped.
bool File_Avc::Find_Annex_B_Frame_End(std::uint64_t& frame_end, bool& random_access) {
    const std::uint8_t* data = Buffer_Data;
    const std::uint64_t length = Buffer_Length;
    const auto header_at = [data, length](std::uint64_t position) -> std::uint64_t {
        if (length - position >= 4 && Avc_Demux_Start_Code(data + position)) return position + 3;
        if (length - position >= 5 && data[position] == 0 && Avc_Demux_Start_Code(data + position + 1))
            return position + 4;
        return No_Value;
    };
    const std::uint64_t first = header_at(Buffer_Cursor);
    if (first != No_Value && first + 1 < length) {
        const std::uint8_t type = data[first] & 0x1F;
        if (Avc_Demux_Continues(type, data[first + 1]) || type == 12) {
            frame_end = No_Value;
            return true;
        }
        random_access = type == 7;
        if (type == 9) {
            // After an access unit delimiter, the next unit.
            std::uint64_t next = first + 1;
            while (length - next >= 4 && !Avc_Demux_Start_Code(data + next))
                ++next;
            if (length - next >= 4) random_access = (data[next + 3] & 0x1F) == 7;
        }
    }

    std::uint64_t position = Buffer_Cursor;
    if (Frame_Check_Offset > static_cast<std::int64_t>(Buffer_Cursor))
        position = static_cast<std::uint64_t>(Frame_Check_Offset);
    else
        Demux_Slice_Seen = false;
    while (length - position >= 6) {
        const void* found = std::memchr(data + position + 2, 0x01, length - position - 2);
        if (!found) {
            position = length - 5;
            break;
        }
        const std::uint64_t q = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - data) - 2;
        if (data[q] != 0 || data[q + 1] != 0) {
            position = q + 1;
            continue;
        }
        if (length - q < 5) {
            position = q;
            break;
        }
        const std::uint8_t type = data[q + 3] & 0x1F;
        const bool continues = Avc_Demux_Continues(type, data[q + 4]) || type == 12;
        if (!Demux_Slice_Seen) {
            if ((type == 1 || type == 5) && !continues) Demux_Slice_Seen = true;
        } else if (!continues) {
            frame_end = q > Buffer_Cursor && data[q - 1] == 0 ? q - 1 : q;
            Demux_Slice_Seen = false;
            return true;
        }
        position = q + 3;
    }
    if (Blocks_Are_Whole || (Source_Size != No_Value && Source_Offset + length >= Source_Size)) {
        frame_end = length;
        Demux_Slice_Seen = false;
        return true;
    }
    Frame_Check_Offset = static_cast<std::int64_t>(position);
    return false;
}

// Before acceptance a frame is handed over only once a throw-away parser accepts the stream from the bytes held.
bool File_Avc::Probe_Frame_Accepts() {
    Analysis_Config config;
    config.Set_File_ParseSpeed(1.0F);
    File_Avc probe;
    probe.Attach_Analysis(&config, nullptr);
    probe.Is_Sub_Parser = true;
    probe.Blocks_Are_Whole = true;
    probe.Must_Synchronise = Must_Synchronise;
    probe.Config_Record_Next = Config_Record_Next;
    probe.Length_Prefixed_Nal = Length_Prefixed_Nal;
    probe.Length_Prefixed_After_Record = Length_Prefixed_After_Record;
    probe.Open_Input(No_Value);
    probe.Length_Size_Minus_One = Length_Size_Minus_One;
    probe.Feed_Buffer(Buffer_Data + Buffer_Cursor, Buffer_Length - Buffer_Cursor);
    return probe.Is_Accepted();
}

void File_Avc::Hand_Frame_Over(bool random_access) {
    if (I_Picture_Count == 0 && !random_access) {
        Drop_Demux_Data();
        return;
    }
    const std::uint64_t saved_pts = Timing_Current.PTS;
    const std::uint64_t saved_number = Frame_Number;
    if (!Is_Sub_Parser) Timing_Current.PTS = No_Value;
    if (Top_Fields != Bottom_Fields && Frame_Number != No_Value && Frame_Number != 0) --Frame_Number;
    Flush_Demux_Data(random_access);
    Timing_Current.PTS = saved_pts;
    Frame_Number = saved_number;
}

// The frame at the cursor, length-prefixed, as Annex B: its units after start codes, a key frame after the kept
// parameter sets of every identifier.
bool File_Avc::Transcode_Length_Prefixed_Frame() {
    if (Length_Size_Minus_One > 3) return false;
    const unsigned width = Length_Size_Minus_One + 1u;
    struct Unit {
        std::uint64_t Offset, Size;
    };
    std::vector<Unit> units;
    std::uint64_t output_size = 0;
    bool key_frame = false;
    std::uint64_t at = Buffer_Cursor;
    while (Buffer_Length - at > width) {
        std::uint64_t size = 0;
        for (unsigned k = 0; k < width; ++k)
            size = size << 8 | Buffer_Data[at + k];
        at += width;
        if (size > Buffer_Length - at) size = Buffer_Length - at; // a unit cut at the end of the block
        units.push_back({at, size});
        output_size += 3 + size;
        if (!key_frame && size >= 2) {
            const std::uint8_t type = Buffer_Data[at] & 0x1F;
            if (type >= 1 && type <= 5) {
                Avc_Demux_Bits bits(Buffer_Data + at + 1, size - 1);
                std::uint32_t first_mb = 0, slice_type = 0;
                if (bits.Read_Ue(first_mb) && bits.Read_Ue(slice_type)) key_frame = slice_type == 2 || slice_type == 7;
            }
        }
        at += size;
    }
    if (units.empty()) return false;
    const std::uint64_t original_end = at;

    Transcoded_Frame.clear();
    Transcoded_Frame.reserve(static_cast<std::size_t>(output_size + 100));
    if (key_frame)
        for (const auto* store : {&Sps_Store, &Subset_Sps_Store})
            for (const auto& sps : *store)
                if (sps) Transcoded_Frame.insert(Transcoded_Frame.end(), sps->Raw.begin(), sps->Raw.end());
    if (key_frame)
        for (const auto& pps : Pps_Store)
            if (pps) Transcoded_Frame.insert(Transcoded_Frame.end(), pps->Raw.begin(), pps->Raw.end());
    for (const Unit& unit : units) {
        Transcoded_Frame.insert(Transcoded_Frame.end(), {0x00, 0x00, 0x01});
        Transcoded_Frame.insert(Transcoded_Frame.end(), Buffer_Data + unit.Offset,
                                Buffer_Data + unit.Offset + unit.Size);
    }

    // The rewritten frame stands for the input while it is handed over.
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length, saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_offset_map = Offset_Map_Index;
    bool handed = true;
    if (!Is_Accepted() && !Probe_Frame_Accepts()) {
        handed = false;
    } else {
        Buffer_Data = Transcoded_Frame.data();
        Buffer_Length = Transcoded_Frame.size();
        Buffer_Cursor = 0;
        Frame_Check_Offset = static_cast<std::int64_t>(Buffer_Length);
        Hand_Frame_Over(key_frame);
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Offset_Map_Index = saved_offset_map;
    }
    if (!handed) {
        Frame_Check_Offset = static_cast<std::int64_t>(Buffer_Length);
        return false;
    }
    // The next frame begins after this one in the input.
    Frame_Check_From = Bytes_Consumed_Total + original_end;
    Frame_Check_Offset = 0;
    return true;
}

} // namespace orbicle
