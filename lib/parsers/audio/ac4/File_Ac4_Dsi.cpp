// The AC-4 decoder-specific information of MP4 sample entries (ac4_dsi, the payload of the "dac4" box, ETSI
// TS 103 190-2 annex E): bitstream values, presentations bounded by their declared byte counts, and their substream
// groups, kept apart from the table of contents of the frames.
#include "parsers/audio/ac4/Ac4_Tables.h"
#include "parsers/audio/ac4/File_Ac4.h"

#include <algorithm>

namespace orbicle {

namespace {

// Channel positions (the bits of Build_Ac4_Channel_Positions_Text) of the bits 0 to 18 of presentation_channel_mask_v1
// and dsi_substream_channel_mask.
constexpr std::uint32_t Dsi_Channel_Mask_Positions[19] = {0x1 | 0x2,
                                                          0x4,
                                                          0x10 | 0x20,
                                                          0x40 | 0x80,
                                                          0x100 | 0x200,
                                                          0x1000 | 0x2000,
                                                          0x8,
                                                          0x400 | 0x800,
                                                          0x100000 | 0x200000,
                                                          0x4000000,
                                                          0x8000000,
                                                          0x400000,
                                                          0x10000,
                                                          0x800000 | 0x1000000,
                                                          0x2000000,
                                                          0x20000,
                                                          0x40000 | 0x80000,
                                                          0x4000 | 0x8000,
                                                          0x4000000 | 0x8000000};

} // namespace

// One mask bit can stand for a pair of positions: the mask 0x47 has bits 0, 1, 2 and 6 set and
// gives 0x3 | 0x4 | 0x30 | 0x8 = 0x3F. Bits from 19 on are ignored, although the masks are read
// with 24 bits.
std::uint32_t File_Ac4::Dsi_Channel_Positions(std::uint32_t channel_mask) {
    std::uint32_t positions = 0;
    for (unsigned bit = 0; bit < 19; ++bit)
        if (channel_mask & (1u << bit)) positions |= Dsi_Channel_Mask_Positions[bit];
    return positions;
}

// Reads the stream-wide values with the bit reader, then goes on in bytes, because each
// presentation opens its own bit reader inside its own byte range. Dsi_Mode is cleared only at the
// end of a record that was understood.
void File_Ac4::ac4_dsi() {
    Push_Element_Named("ac4_dsi");
    Begin_BitReading();
    std::uint8_t ac4_dsi_version = 0;
    Read_Bits_UInt8(3, ac4_dsi_version, "ac4_dsi_version");
    std::uint8_t version = 0;
    if (ac4_dsi_version <= 1) Read_Bits_UInt8(7, version, "bitstream_version");
    if (ac4_dsi_version > 1 || version > 2) {
        // A version this parser does not know: the box is passed over and the next buffer is read as a DSI again.
        Skip_Bits(Bits_Left(), "Unknown");
        End_BitReading();
        Pop_Element();
        return;
    }
    // Stored only after the version test, so that an unknown record leaves the stream values as
    // they were.
    bitstream_version = version;
    Read_Bits_UInt8(1, fs_index, "fs_index");
    Read_Bits_UInt8(4, frame_rate_index, "frame_rate_index");
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(Get_Ac4_Frame_Rate(fs_index, frame_rate_index)));
    std::uint16_t n_presentations = 0;
    Read_Bits_UInt16(9, n_presentations, "n_presentations");
    if (bitstream_version > 1) {
        // Open_If leaves an element open only when it returns true, so the matching Pop_Element
        // belongs inside the branch; nested ones close from the inside out.
        if (Open_If("b_program_id")) {
            Skip_Bits_UInt16(16, "short_program_id");
            if (Open_If("b_program_uuid_present")) {
                Skip_Bits_UInt64(64, "program_uuid");
                Skip_Bits_UInt64(64, "program_uuid");
                Pop_Element();
            }
            Pop_Element();
        }
    }
    ac4_bitrate_dsi();
    // The reader ends on a byte boundary, so the remainder of the bits left is the distance to the
    // next one. Without the program fields 24 + 66 = 90 bits are read for bitstream_version 0 or
    // 1, and 6 bits of padding follow.
    if (Bits_Left() % 8) Skip_Bits(Bits_Left() % 8, "byte_align");
    End_BitReading();

    // A presentation takes at least its two header bytes.
    std::uint64_t count = n_presentations;
    // The 9-bit count can ask for 511 presentations; it is bounded by the bytes still unread
    // before the vector is sized from it.
    Clamp_Count_To_Element(count, Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0,
                           2, "n_presentations");
    Presentations_Dsi.resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < count; ++k) {
        Ac4_Presentation& p = Presentations_Dsi[k];
        Push_Element_Named("presentation");
        Read_UInt8(p.presentation_version, "presentation_version");
        std::uint8_t pres_bytes_8 = 0;
        Read_UInt8(pres_bytes_8, "pres_bytes");
        std::uint64_t pres_bytes = pres_bytes_8;
        // A byte of 255 is extended by a 16-bit addition: 255 followed by 45 gives 300 bytes. The
        // count starts after these size fields.
        if (pres_bytes_8 == 255) {
            std::uint16_t add_pres_bytes = 0;
            Read_UInt16_BE(add_pres_bytes, "add_pres_bytes");
            pres_bytes += add_pres_bytes;
        }
        // The presentation's bytes bound its reader; a count that passes the box is cut at the box's end.
        const std::uint64_t saved_end = Element_Data_Size;
        const std::uint64_t left = saved_end > Element_Read_Offset ? saved_end - Element_Read_Offset : 0;
        if (pres_bytes > left) {
            Mark_Data_Untrusted("pres_bytes not valid");
            pres_bytes = left;
        }
        // While the element is shortened, the bit reader opened by ac4_presentation_v1_dsi cannot
        // run into the next presentation. The saved end has to come back before the next turn of
        // the loop.
        Element_Data_Size = Element_Read_Offset + pres_bytes;
        // Other versions are not parsed: their bytes go to skip_area, and the entry keeps its
        // defaults apart from the version.
        if (p.presentation_version == 1 || p.presentation_version == 2) ac4_presentation_v1_dsi(p);
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "skip_area");
        Element_Data_Size = saved_end;
        Pop_Element();
    }
    Pop_Element();
    // Acceptance rests on the record alone, before a frame has been seen, and is withheld when the
    // element has become unusable.
    if (Is_Element_Usable()) Accept_Parser();
    Element_Read_Offset = Element_Data_Size;
    Dsi_Mode = false;
    // Runs after the loop, since the presentations refer by index to groups that are added while
    // they are parsed.
    Summarize_Presentations(Presentations_Dsi, Groups_Dsi, true);
}

// Takes 66 bits and so leaves the reader off a byte boundary; both callers align later on their
// own.
void File_Ac4::ac4_bitrate_dsi() {
    Push_Element_Named("ac4_bitrate_dsi");
    Skip_Bits_UInt8(2, "bit_rate_mode");
    Skip_Bits_UInt32(32, "bit_rate");
    Skip_Bits_UInt32(32, "bit_rate_precision");
    Pop_Element();
}

void File_Ac4::Skip_Emdf_Substream_Pairs() {
    std::uint8_t n = 0;
    Read_Bits_UInt8(7, n, "n_add_emdf_substreams");
    // Up to 127 pairs of 15 bits may be declared; the loop ends early when the data does, so a
    // false count costs no further reads.
    for (std::uint8_t k = 0; k < n && !Bit_Reader.Underrun && Bits_Left() != 0; ++k) {
        Skip_Bits_UInt8(5, "substream_emdf_version");
        Skip_Bits_UInt16(10, "substream_key_id");
    }
}

// Fills one presentation from its bounded bytes and appends its groups to Groups_Dsi. The fields
// are packed without padding up to the alternative information, so a field left out or read with
// another width shifts all that follow.
void File_Ac4::ac4_presentation_v1_dsi(Ac4_Presentation& p) {
    Push_Element_Named("ac4_presentation_v1_dsi");
    Begin_BitReading();
    std::uint8_t config = 0;
    Read_Bits_UInt8(5, config, "presentation_config_v1");
    if (Trace_Active) Trace_FieldInfo_Add_String(Value_Name(Ac4_Presentation_Config_Names, config));
    // The code 31 is kept as 255, the value that further down selects the form with a single
    // substream group and no b_multi_pid.
    p.presentation_config = config == 31 ? 255 : config;
    p.Group_Indices.clear();
    bool pairs = config == 6;
    // Configuration 6 has only the EMDF pairs here: it names no channel mode and no groups, and
    // goes straight on to the bit rate information.
    if (config == 6) {
        Skip_Emdf_Substream_Pairs();
    } else {
        Read_Bits_UInt8(3, p.mdcompat, "mdcompat");
        if (Open_If("b_presentation_id")) {
            // Read into a byte and then widened, because the member has 32 bits and keeps
            // 0xFFFFFFFF for an absent identifier.
            std::uint8_t id = 0;
            Read_Bits_UInt8(5, id, "presentation_id");
            p.presentation_id = id;
            Pop_Element();
        }
        Skip_Bits_UInt8(2, "dsi_frame_rate_multiply_info");
        Skip_Bits_UInt8(2, "dsi_frame_rate_fraction_info");
        Skip_Bits_UInt8(5, "presentation_emdf_version");
        Skip_Bits_UInt16(10, "presentation_key_id");
        if (Open_If("b_presentation_channel_coded")) {
            Read_Bits_UInt8(5, p.Channel_Mode, "dsi_presentation_ch_mode");
            if (Trace_Active) Trace_FieldInfo_Add_String(Value_Name(Ac4_Channel_Mode_Names, p.Channel_Mode));
            // Only the modes 11 to 14 carry these 3 bits; for the others both members keep 0.
            if (p.Channel_Mode >= 11 && p.Channel_Mode <= 14) {
                Read_Bits_UInt8(1, p.b_4_back_channels_present, "pres_b_4_back_channels_present");
                Read_Bits_UInt8(2, p.Top_Channel_Pairs, "pres_top_channel_pairs");
            }
            std::uint32_t mask = 0;
            // The mask is used for the trace text alone and is not kept in the presentation.
            Read_Bits_UInt32(24, mask, "presentation_channel_mask_v1");
            if (Trace_Active)
                Trace_FieldInfo_Add_WideString(Build_Ac4_Channel_Positions_Text(Dsi_Channel_Positions(mask), 1));
            Pop_Element();
        }
        if (Open_If("b_presentation_core_differs")) {
            if (Open_If("b_presentation_core_channel_coded")) {
                Read_Bits_UInt8(2, p.Channel_Mode_Core, "dsi_presentation_channel_mode_core");
                Pop_Element();
            }
            Pop_Element();
        }
        if (Open_If("b_presentation_filter")) {
            Skip_Bit_Flag("b_enable_presentation");
            std::uint8_t n_filter_bytes = 0;
            Read_Bits_UInt8(8, n_filter_bytes, "n_filter_bytes");
            // The length is in bytes, at most 255, and the skip is in bits, at most 2040.
            Skip_Bits(n_filter_bytes * 8u, "filter_data");
            Pop_Element();
        }
        if (p.presentation_config == 255) {
            ac4_substream_group_dsi(p);
        } else {
            Read_Bits_UInt8(1, p.b_multi_pid, "b_multi_pid");
            std::uint64_t groups = 0;
            // Configurations 0 to 2 have two groups, 3 and 4 have three, and 5 states its own
            // number: a field of 0 means 2 and the largest, 7, means 9. Higher ones leave the
            // number at 0 and are passed over by their byte count.
            if (p.presentation_config <= 2) {
                groups = 2;
            } else if (p.presentation_config <= 4) {
                groups = 3;
            } else if (p.presentation_config == 5) {
                std::uint8_t minus2 = 0;
                Read_Bits_UInt8(3, minus2, "n_substream_groups_minus2");
                groups = minus2 + 2u;
            }
            for (std::uint64_t k = 0; k < groups && !Bit_Reader.Underrun; ++k)
                ac4_substream_group_dsi(p);
            if (p.presentation_config > 5) {
                std::uint8_t n_skip_bytes = 0;
                Read_Bits_UInt8(7, n_skip_bytes, "n_skip_bytes");
                Skip_Bits(n_skip_bytes * 8u, "skip_data");
            }
        }
        Skip_Bit_Flag("b_pre_virtualized");
        Read_Bit_Flag(pairs, "b_add_emdf_substreams");
        if (pairs) Skip_Emdf_Substream_Pairs();
    }
    if (Open_If("b_presentation_bitrate_info")) {
        ac4_bitrate_dsi();
        Pop_Element();
    }
    Read_Bits_UInt8(1, p.b_alternative, "b_alternative");
    if (p.b_alternative) {
        // The name starts on a byte boundary, which the bits left give again because the
        // presentation's range is a whole number of bytes.
        if (Bits_Left() % 8) Skip_Bits(Bits_Left() % 8, "byte_align");
        Push_Element_Named("alternative_info");
        std::uint16_t name_len = 0;
        Read_Bits_UInt16(16, name_len, "name_len");
        Skip_Bits(name_len * 8u, "presentation_name");
        std::uint8_t n_targets = 0;
        Read_Bits_UInt8(5, n_targets, "n_targets");
        // Each target takes 11 bits and up to 31 can be declared; the underrun test ends the loop
        // on a short record.
        for (std::uint8_t k = 0; k < n_targets && !Bit_Reader.Underrun; ++k) {
            Skip_Bits_UInt8(3, "target_md_compat");
            Skip_Bits_UInt8(8, "target_device_category");
        }
        Pop_Element();
    }
    if (Bits_Left() % 8) Skip_Bits(Bits_Left() % 8, "byte_align");
    // These fields are optional and are read only if a byte is left. Without the extended
    // identifier they fill 1 + 5 + 1 + 1 = 8 bits, with it 1 + 5 + 1 + 9 = 16, so both forms end
    // on a byte boundary.
    if (Bits_Left() >= 8) {
        Skip_Bit_Flag("de_indicator");
        Skip_Bits_UInt8(5, "reserved");
        if (Open_If("b_extended_presentation_id")) {
            Skip_Bits_UInt16(9, "extended_presentation_id");
            Pop_Element();
        } else {
            Skip_Bit_Flag("reserved");
        }
    }
    End_BitReading();
    Pop_Element();
}

void File_Ac4::ac4_substream_group_dsi(Ac4_Presentation& p) {
    // The size before the insertion is the index of the new group. All presentations share
    // Groups_Dsi, so the numbering runs on from one to the next.
    p.Group_Indices.push_back(Groups_Dsi.size());
    Groups_Dsi.emplace_back();
    // The reference holds because nothing is added to Groups_Dsi before the method returns.
    Ac4_Group& g = Groups_Dsi.back();
    Push_Element_Named("ac4_substream_group_dsi");
    Skip_Bit_Flag("b_substreams_present");
    Read_Bits_UInt8(1, g.b_hsf_ext, "b_hsf_ext");
    Read_Bits_UInt8(1, g.b_channel_coded, "b_channel_coded");
    std::uint8_t n_substreams = 0;
    Read_Bits_UInt8(8, n_substreams, "n_substreams");
    // A substream record takes at least 3 bits.
    std::uint64_t count = n_substreams;
    // The 3 bits are the multiplier and the bit rate flag; bounding the count first keeps the
    // resize in proportion to the data.
    Clamp_Count_To_Element(count, Bits_Left(), 3, "n_substreams");
    g.Substreams.resize(static_cast<std::size_t>(count));
    for (Ac4_Substream_Info& s : g.Substreams) {
        s.Kind = 1;
        Skip_Bits_UInt8(2, "dsi_sf_multiplier");
        if (Open_If("b_substream_bitrate_indicator")) {
            Skip_Bits_UInt8(5, "substream_bitrate_indicator");
            Pop_Element();
        }
        // The flag of the group decides the form for all its substreams: a 24-bit channel mask,
        // which is only traced, or the object description.
        if (g.b_channel_coded) {
            std::uint32_t mask = 0;
            Read_Bits_UInt32(24, mask, "dsi_substream_channel_mask");
            if (Trace_Active)
                Trace_FieldInfo_Add_WideString(Build_Ac4_Channel_Positions_Text(Dsi_Channel_Positions(mask), 1));
        } else {
            Read_Bits_UInt8(1, s.b_ajoc, "b_ajoc");
            if (s.b_ajoc) {
                Read_Bits_UInt8(1, s.b_static_dmx, "b_static_dmx");
                // With a static downmix no object count is sent, and n_fullband_dmx_signals stays
                // 0.
                if (!s.b_static_dmx) {
                    std::uint8_t minus1 = 0;
                    Read_Bits_UInt8(4, minus1, "n_dmx_objects_minus1");
                    s.n_fullband_dmx_signals = static_cast<std::uint8_t>(minus1 + 1);
                }
                std::uint8_t minus1 = 0;
                Read_Bits_UInt8(6, minus1, "n_umx_objects_minus1");
                // Stored as a true count: the 6-bit field covers 1 to 64 signals, and the 4-bit
                // downmix field above 1 to 16.
                s.n_fullband_upmix_signals = static_cast<std::uint8_t>(minus1 + 1);
            }
            Skip_Bit_Flag("b_substream_contains_bed_objects");
            Skip_Bit_Flag("b_substream_contains_dynamic_objects");
            Skip_Bit_Flag("b_substream_contains_ISF_objects");
            Skip_Bit_Flag("reserved");
        }
        // Tested after the record, so the entry being read when the data ran out stays in the
        // list, and those after it keep their defaults.
        if (Bit_Reader.Underrun) break;
    }
    if (Open_If("b_content_type")) {
        Read_Bits_UInt8(3, g.content_classifier, "content_classifier");
        if (Open_If("b_language_indicator")) {
            std::uint8_t n_bytes = 0;
            Read_Bits_UInt8(6, n_bytes, "n_language_tag_bytes");
            // The tag can declare up to 63 bytes; a shorter remainder ends it early and keeps the
            // characters read so far.
            for (std::uint8_t k = 0; k < n_bytes && Bits_Left() >= 8; ++k) {
                std::uint8_t byte = 0;
                Read_Bits_UInt8(8, byte, "language_tag_bytes");
                // Bytes outside ASCII become a question mark, so the text stays valid UTF-8
                // whatever the record holds.
                g.Language += byte >= 0x80 ? '?' : static_cast<char>(byte);
            }
            Pop_Element();
        }
        Pop_Element();
    }
    Pop_Element();
}

} // namespace orbicle
