// The AC-4 payload after the table of contents (ETSI TS 103 190-1 4.2.4 to 4.2.14, TS 103 190-2 6.2.2 to 6.2.14):
// substreams cut by the substream index table, substreams of fractional frame rates collected over frames, the
// metadata after the audio data (loudness, DRC, dialogue enhancement, EMDF payloads), the presentation substream
// and its custom downmix data.
#include "parsers/audio/ac4/Ac4_Tables.h"
#include "parsers/audio/ac4/File_Ac4.h"

#include <algorithm>

namespace orbicle {

namespace {

// Indexed by the substream kind found in Substream_Kinds. Cut_Substreams uses these names for the
// kinds it passes over whole; kinds 1 and 4 have branches of their own there.
constexpr const char* Ac4_Substream_Kind_Names[6] = {"ac4_substream_data",         "ac4_substream",
                                                     "ac4_hsf_ext_substream",      "emdf_payloads_substream",
                                                     "ac4_presentation_substream", "oamd_substream"};

// Tells which channel modes have an LFE channel, and so whether the LFE fields are in the stream
// at all. A wrong answer here shifts every later field of the metadata. Mode 255 (no channel mode)
// falls to the default and gives false.
bool Ac4_Has_Lfe(std::uint8_t channel_mode) {
    switch (channel_mode) {
    case 4:
    case 6:
    case 8:
    case 10:
    case 12:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

} // namespace

// A value behind a flag: when the flag is set, the value is traced inside an element named after the flag.
bool File_Ac4::Skip_Guarded(const char* flag, std::uint8_t bits, const char* name) {
    // Open_If reads the flag and leaves an element open only when it is set, so each true result
    // needs one Pop_Element and a false one needs none. The result goes back to the caller because
    // further_loudness_info must know whether the value's bits were used.
    if (!Open_If(flag)) return false;
    Skip_Bits(bits, name);
    Pop_Element();
    return true;
}

// Records a mismatch without stopping the parse. Nok_Text keeps the latest text only, and the
// stream field is filled only if an audio stream exists by then; before that the text just waits
// in Nok_Text.
void File_Ac4::Note_Problem(const char* what) {
    Nok_Text = what;
    if (Count_Streams(StreamKind::Audio) != 0) Fill_Field_By_Name(StreamKind::Audio, 0, "NOK", Nok_Wide(), true);
    if (Trace_Active) Trace_ElementInfo_Add_Text("Problem");
}

vosk::WideString File_Ac4::Nok_Wide() const {
    vosk::WideString wide;
    wide.Decode_Utf8(Nok_Text);
    return wide;
}

// Searches all groups without stopping at the first hit, so when two groups list the same
// substream the last one wins. The group argument is written only on a match, so callers set it
// beforehand. The pointer leads into Groups and holds only while those vectors are not resized.
Ac4_Substream_Info* File_Ac4::Find_Substream_Description(std::uint8_t index, std::size_t& group) {
    Ac4_Substream_Info* found = nullptr;
    for (std::size_t g = 0; g < Groups.size(); ++g)
        for (Ac4_Substream_Info& s : Groups[g].Substreams)
            if (s.Substream_Index == index) {
                found = &s;
                group = g;
            }
    return found;
}

// ---------------------------------------------------------------------------------------------------------------
// Payload

void File_Ac4::Parse_Substreams() {
    // The substreams start on a byte boundary, and the bit reader must be closed before
    // Cut_Substreams moves the byte offsets.
    if (Bits_Left() % 8) Skip_Bits(Bits_Left() % 8, "byte_align");
    End_BitReading();
    Cut_Substreams();
    // Cleared only now because ac4_substream still looks up its declared size while the substreams
    // are cut. Sizes left over would also be taken for those of the next frame.
    Substream_Sizes.clear();
}

// Works in two passes over the same bytes: first the substreams that presentations point to, then
// all substreams in index order. For each one Element_Read_Offset and Element_Data_Size are
// narrowed to its range, and the end is put back afterwards. A parser called from here can
// therefore not read into the neighbour.
void File_Ac4::Cut_Substreams() {
    // Bytes present in the buffer from the cursor on. The comparison keeps the unsigned
    // subtraction from wrapping when the cursor is past the end.
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (Payload_Base != 0) {
        const std::uint64_t left =
            Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
        // The gap before the first substream is inspected through a raw pointer below, so it must
        // lie both inside the element and inside the bytes held. Otherwise the rest is passed over
        // as unknown.
        if (Payload_Base > left || Element_Data_Size > held) {
            Skip_Bytes(left, "?");
            return;
        }
        const std::uint8_t* area = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
        std::uint64_t text = 0;
        // Counts the run of printable ASCII at the start of the gap. With a Payload_Base of 10
        // holding 4 letters and 6 zero bytes, text becomes 4 and rest 6, and those 6 are traced as
        // fill_area.
        while (text < Payload_Base && area[text] >= 0x20 && area[text] <= 0x7E)
            ++text;
        std::uint64_t rest = Payload_Base;
        if (text != 0) {
            std::string name;
            Read_Bytes_AsString(text, name, "Library name (guessed)");
            rest -= text;
        }
        // The area pointer was taken before the text was read, so area + text is still the first
        // byte after the text although the read offset has moved.
        const bool zeros = std::all_of(area + text, area + Payload_Base, [](std::uint8_t b) { return b == 0; });
        if (rest != 0) Skip_Bytes(rest, zeros ? "fill_area" : "Unknown");
    }
    // Needed even after the check above, which is made only when Payload_Base is not 0. Past this
    // point start <= end holds, so end - start cannot wrap.
    if (Element_Read_Offset > Element_Data_Size || Element_Data_Size > held) {
        Mark_Data_Untrusted("Invalid substream range");
        return;
    }
    const std::uint64_t start = Element_Read_Offset;
    const std::uint64_t end = Element_Data_Size;
    // Without any size in the table there is one substream, and it takes everything up to the end.
    if (Substream_Sizes.empty()) Substream_Sizes.push_back(end - start);
    if (N_Substreams > Substream_Sizes.size()) {
        Mark_Data_Untrusted("Missing substream sizes");
        return;
    }
    // All offsets are worked out before anything is parsed, because the presentation pass jumps to
    // substreams in any order. With start 10, end 100 and sizes 30 and 50 the offsets are 10 and
    // 40; a third size of 20 would exceed the 10 bytes left and nothing would be parsed.
    std::vector<std::uint64_t> offsets;
    offsets.reserve(Substream_Sizes.size());
    std::uint64_t at = start;
    for (const std::uint64_t size : Substream_Sizes) {
        // Compared with the space left instead of adding first, so a huge size cannot overflow. It
        // also keeps at <= end for the next round.
        if (size > end - at) {
            Mark_Data_Untrusted("Invalid substream size");
            return;
        }
        offsets.push_back(at);
        at += size;
    }

    if (bitstream_version >= 2) {
        for (std::size_t n = 0; n < Presentations.size(); ++n) {
            const Ac4_Presentation& p = Presentations[n];
            // Version 0 presentations have no presentation substream to parse.
            if (p.presentation_version == 0) continue;
            // An index outside the table gives up on the whole payload, the audio substreams
            // included. Element_Data_Size equals end here, since each round restores it.
            if (p.Substream_Index >= Substream_Sizes.size()) {
                Skip_Bytes(end - Element_Read_Offset, "?");
                return;
            }
            if (Substream_Sizes[p.Substream_Index] == 0) continue;
            // The read offset may move backwards here, as presentations need not name their
            // substreams in ascending order. The second pass sets the offset again for each
            // substream.
            Element_Read_Offset = offsets[p.Substream_Index];
            Element_Data_Size = Element_Read_Offset + Substream_Sizes[p.Substream_Index];
            ac4_presentation_substream(p.Substream_Index, n);
            if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "?");
            Element_Data_Size = end;
        }
    }

    const std::size_t count = std::min<std::size_t>(N_Substreams, Substream_Sizes.size());
    for (std::size_t i = 0; i < count; ++i) {
        Element_Read_Offset = offsets[i];
        Element_Data_Size = Element_Read_Offset + Substream_Sizes[i];
        const auto kind_at = Substream_Kinds.find(static_cast<std::uint8_t>(i));
        // A substream without a recorded kind, or with one past the name table, is treated as kind
        // 0, which keeps the index into Ac4_Substream_Kind_Names in range.
        const std::uint32_t kind = kind_at == Substream_Kinds.end() || kind_at->second > 5 ? 0 : kind_at->second;
        if (kind == 1) {
            ac4_substream(static_cast<std::uint8_t>(i));
        } else if (kind == 4) {
            // Presentation substreams belong to the pass above, which knows the presentation they
            // describe. Here they are stepped over without a second trace.
            Element_Read_Offset = Element_Data_Size;
        } else {
            Skip_Bytes(Substream_Sizes[i], Ac4_Substream_Kind_Names[kind]);
            if (Trace_Active) Trace_FieldInfo_Add_UInt64(i);
        }
        // Whatever the parser left unread is consumed, so the trace covers the substream to its
        // declared end.
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "?");
        Element_Data_Size = end;
    }
    // Bytes after the last substream belong to no table entry and are traced as padding.
    if (Element_Read_Offset < end) Skip_Bytes(end - Element_Read_Offset, "fill_area");
}

// Parses one audio substream: the size of the audio data, the audio data itself (passed over, not
// decoded) and the metadata after it. For fractional frame rates it first gathers the bytes of
// several frames in the substream's state, then points the buffer members at the joined copy for
// the length of the parse.
void File_Ac4::ac4_substream(std::uint8_t index) {
    Push_Element_Named("ac4_substream");
    if (Trace_Active) Trace_ElementInfo_Add_UInt8(index);
    std::size_t group = 0;
    Ac4_Substream_Info* description = Find_Substream_Description(index, group);
    // Without a description neither the channel mode nor the layout version is known, so nothing
    // is read. The caller passes over the bytes.
    if (!description) {
        Pop_Element();
        return;
    }
    // The state is kept by substream index across calls, which is what lets bytes, DRC modes and
    // dialogue enhancement settings from earlier frames be used again.
    auto [state_at, created] = Substream_States.try_emplace(index);
    Ac4_Substream_State& state = state_at->second;
    if (created) state.b_iframe = description->b_iframe;

    // Looks for a presentation that uses this substream's group at a fractional frame rate. With a
    // Frame_Rate_Fraction of 1 the first frame is only stored (0 < 1 raises the count to 1), and
    // the second is appended and then parsed, so a fraction of n joins n + 1 frames.
    for (const Ac4_Presentation& p : Presentations) {
        if (p.Frame_Rate_Fraction == 0 ||
            std::find(p.Group_Indices.begin(), p.Group_Indices.end(), group) == p.Group_Indices.end())
            continue;
        // The range is cut to the bytes really held, because the element size comes from the
        // stream and the copy below uses raw pointers.
        const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
        const std::uint64_t from = std::min(Element_Read_Offset, held);
        const std::uint64_t to = std::min(Element_Data_Size, held);
        if (to > from)
            state.Collected.insert(state.Collected.end(), Buffer_Data + Buffer_Cursor + from,
                                   Buffer_Data + Buffer_Cursor + to);
        if (state.Collected_Frames < p.Frame_Rate_Fraction) {
            ++state.Collected_Frames;
            // The frame's bytes are marked as read although they are only stored, so the caller
            // does not trace them again as unknown.
            Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data (buffered)");
            Pop_Element();
            return;
        }
        // The first matching presentation settles it. Going on would append the same bytes once
        // more for each further presentation that shares the group.
        break;
    }
    state.Collected_Frames = 0;

    // Collected bytes are parsed in place of the frame's.
    const bool collected = !state.Collected.empty();
    // Everything that describes the current buffer is saved as a set, since parsing the joined
    // bytes replaces all of it.
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length;
    const std::uint64_t saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_end = Element_Data_Size;
    std::vector<std::uint8_t> bytes;
    if (collected) {
        // The swap empties Collected for the next run of frames and moves the bytes into a local
        // vector. That vector must live until the buffer members are restored, as Buffer_Data
        // points into it.
        bytes.swap(state.Collected);
        Buffer_Data = bytes.data();
        Buffer_Length = bytes.size();
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Element_Data_Size = bytes.size();
    }

    Begin_BitReading();
    // Taken before the first field, so that the bits used can later be set against the declared
    // size, which counts the size field too.
    const std::uint64_t before = Bits_Left();
    std::uint16_t value = 0;
    Read_Bits_UInt16(15, value, "audio_size_value");
    std::uint64_t audio_size = value;
    bool more = false;
    Read_Bit_Flag(more, "b_more_bits");
    if (more) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(7, extension, "audio_size_value");
        // The extension supplies the bits above the first 15. A value of 100 with an extension of
        // 2 gives 100 + 65536 = 65636 bytes.
        audio_size += std::uint64_t{extension} << 15;
    }
    const char* data_name = Groups[group].b_channel_coded ? "audio_data_chan"
                            : description->b_ajoc         ? "audio_data_ajoc"
                                                          : "audio_data_objs";
    // The size is in bytes while the reader counts bits. 64-bit arithmetic keeps the product from
    // overflowing.
    Skip_Bits(audio_size * 8, data_name);
    // For object audio the channel mode is replaced for the length of the metadata call, then put
    // back. metadata looks the description up again by index, so the replacement has to be made in
    // the description itself. Codes 1 to 4 become modes 0 to 3, code 4 with an LFE becomes mode 4,
    // and any other code gives 255.
    const std::uint8_t channel_mode = description->channel_mode;
    if (!Groups[group].b_channel_coded) {
        const std::uint8_t code = description->n_objects_code;
        description->channel_mode = code >= 1 && code <= 4 ? static_cast<std::uint8_t>(code - 1) : 255;
        if (code == 4 && description->b_lfe) description->channel_mode = 4;
    }
    metadata(state, index);
    description->channel_mode = channel_mode;
    if (index < Substream_Sizes.size()) {
        const std::uint64_t used = before - Bits_Left();
        const std::uint64_t declared = Substream_Sizes[index] * 8;
        if (used < declared) {
            const std::uint64_t rest = declared - used;
            std::uint8_t bits = 0;
            // Up to 7 zero bits at the end are plain alignment, anything else is unknown data.
            // With 100 bytes declared and 795 bits used, rest is 5 and those bits are looked at
            // before they are named. Nothing is peeked when fewer bits than that are left.
            if (rest <= 7 && rest <= Bits_Left()) Peek_Bits_UInt8(static_cast<std::uint8_t>(rest), bits);
            Skip_Bits(rest, rest <= 7 && bits == 0 ? "byte_align" : "?");
        }
    }
    End_BitReading();
    // The local vector is freed on return, so the members must point at the frame again before
    // that. Both offsets go to the frame's old end, which marks its bytes as consumed, whatever
    // length the joined copy had.
    if (collected) {
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Element_Read_Offset = saved_end;
        Element_Data_Size = saved_end;
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Presentation substream

void File_Ac4::ac4_presentation_substream(std::uint8_t index, std::size_t presentation) {
    Ac4_Presentation& p = Presentations[presentation];
    // Points at the presentation being parsed for the length of this call and is cleared at its
    // end, so no pointer into Presentations is left behind.
    Current_Presentation = &p;
    // Decides whether custom_dmx_data reads the LFE mix fields. Without a channel mode (255) the
    // core mode is asked instead, and modes 4 and 6 count as having an LFE.
    const bool lfe = Ac4_Has_Lfe(p.Channel_Mode) ||
                     (p.Channel_Mode == 255 && (p.Channel_Mode_Core == 4 || p.Channel_Mode_Core == 6));
    Push_Element_Named("ac4_presentation_substream");
    if (Trace_Active) Trace_ElementInfo_Add_UInt8(index);
    Begin_BitReading();
    if (p.b_alternative) {
        if (Open_If("b_name_present")) {
            // The length when b_length is not set: the name then takes a fixed 32 bytes.
            std::uint8_t name_len = 32;
            if (Open_If("b_length")) {
                Read_Bits_UInt8(5, name_len, "name_len");
                Pop_Element();
            }
            Skip_Bits(name_len * 8u, "presentation_name");
            Pop_Element();
        }
        std::uint8_t minus1 = 0;
        Read_Bits_UInt8(2, minus1, "n_targets_minus1");
        std::uint64_t targets = minus1 + 1u;
        // The top value of the 2-bit field announces an extension. Values 0 to 2 give 1 to 3
        // targets; 3 with an extension of 5 gives 4 + 5 = 9.
        if (minus1 == 3) {
            std::uint32_t extension = 0;
            Read_Variable_Bits(2, extension, "n_targets");
            targets += extension;
        }
        // A target takes at least 10 bits.
        Clamp_Count_To_Element(targets, Bits_Left(), 10, "n_targets");
        // The ten bits of the smallest target are 3 for the level, 4 for the category and 3 flags.
        // The count can come from an open-ended extension, so it is checked against the data
        // before it drives this loop.
        for (std::uint64_t k = 0; k < targets; ++k) {
            Skip_Bits_UInt8(3, "target_level");
            Skip_Bits_UInt8(4, "target_device_category[]");
            if (Open_If("b_tdc_extension")) {
                Skip_Bits_UInt8(4, "reserved_bits");
                Pop_Element();
            }
            if (Open_If("b_ducking_depth_present")) {
                Skip_Bits_UInt8(6, "max_ducking_depth");
                Pop_Element();
            }
            if (Open_If("b_loud_corr_target")) {
                Skip_Bits_UInt8(5, "loud_corr_target");
                Pop_Element();
            }
        }
        // Stops on an underrun, since the number of substreams was read elsewhere and need not fit
        // the data that is left.
        for (std::uint8_t k = 0; k < p.N_Audio_Substreams && !Bit_Reader.Underrun; ++k) {
            if (Open_If("b_active")) {
                if (Open_If("alt_data_set_index")) {
                    Skip_Variable_Bits(2, "alt_data_set_index");
                    Pop_Element();
                }
                Pop_Element();
            }
        }
    }
    if (Open_If("b_additional_data")) {
        std::uint8_t minus1 = 0;
        Read_Bits_UInt8(4, minus1, "add_data_bytes_minus1");
        std::uint64_t bytes = minus1 + 1u;
        // Same pattern as the target count: 15 in the field means 16 bytes plus an extension.
        if (minus1 == 15) {
            std::uint32_t extension = 0;
            Read_Variable_Bits(2, extension, "add_data_bytes32");
            bytes += extension;
        }
        // The additional data starts on a byte boundary, so the alignment must come before the
        // count is checked against the bits left.
        if (Bits_Left() % 8) Skip_Bits(Bits_Left() % 8, "byte_align");
        Clamp_Count_To_Element(bytes, Bits_Left(), 8, "add_data_bytes");
        // The indicator is the first bit of the block, so 3 bytes are read as 1 bit and then 23.
        // With no bytes left after the check, bytes * 8 - 1 would wrap to a huge skip.
        if (bytes != 0) {
            Read_Bits_UInt8(1, p.dolby_atmos_indicator, "dolby_atmos_indicator");
            Skip_Bits(bytes * 8 - 1, "add_data");
        }
        Pop_Element();
    }
    Read_Bits_UInt8(7, p.Loudness.dialnorm_bits, "dialnorm_bits");
    if (Open_If("b_further_loudness_info")) {
        // The version argument 1 together with presentation_level reads the full practice fields
        // and takes rtllcomp outside the extension block.
        further_loudness_info(p.Loudness, 1, true);
        Pop_Element();
    }
    std::uint8_t drc_size_value = 0;
    Read_Bits_UInt8(5, drc_size_value, "drc_metadata_size_value");
    // A size in bits, not bytes, as the comparison after drc_frame shows. The extension sits above
    // the first 5 bits: 12 with an extension of 1 gives 44.
    std::uint64_t drc_size = drc_size_value;
    if (Open_If("b_more_bits")) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(3, extension, "drc_metadata_size_value");
        drc_size += std::uint64_t{extension} << 5;
        Pop_Element();
    }
    const std::uint64_t drc_start = Bits_Left();
    drc_frame(p.Drc, p.b_pres_ndot != 0);
    // A difference is only reported. The fields that follow are read from where drc_frame stopped,
    // not from the declared end.
    if (drc_start - Bits_Left() != drc_size) Note_Problem("drc_metadata");
    // The order of the test matters: the flag is in the stream only with more than one substream
    // group, and the short circuit keeps it from being read otherwise.
    if (p.N_Substream_Groups > 1 && Open_If("b_substream_group_gains_present")) {
        bool keep = false;
        Read_Bit_Flag(keep, "b_keep");
        // With b_keep set no gains are sent; otherwise there is one 6-bit gain for each group.
        if (!keep)
            for (std::uint8_t g = 0; g < p.N_Substream_Groups && !Bit_Reader.Underrun; ++g)
                Skip_Bits_UInt8(6, "sg_gain[sg]");
        Pop_Element();
    }
    if (Open_If("b_associated")) {
        Skip_Guarded("b_scale_main", 8, "scale_main");
        Skip_Guarded("b_scale_main_centre", 8, "scale_main_centre");
        Skip_Guarded("b_scale_main_front", 8, "scale_main_front");
        Skip_Guarded("b_associate_is_mono", 8, "pan_associated");
        Pop_Element();
    }
    custom_dmx_data(p, lfe);
    // For modes 5 to 254 loud_corr starts with at least four flags: the immersive one, the two
    // stereo ones and the 5_X one. With 3 bits or fewer left they cannot fit, so the rest is
    // passed over and reported instead of running off the end.
    if (p.Channel_Mode == 255 || p.Channel_Mode < 5 || Bits_Left() > 3) {
        loud_corr(p.Channel_Mode, p.Channel_Mode_Core, false);
    } else {
        Skip_Bits(Bits_Left(), "Problem");
        Note_Problem("presentation_substream");
    }
    if (Bits_Left() % 8) Skip_Bits(Bits_Left() % 8, "byte_align");
    // One whole byte left after the alignment is taken as padding too.
    if (Bits_Left() == 8) Skip_Bits(8, "byte_align");
    End_BitReading();
    Pop_Element();
    Current_Presentation = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Substream metadata

void File_Ac4::metadata(Ac4_Substream_State& t, std::uint8_t index) {
    // Finds the description by index again, which is how the channel mode put in place by
    // ac4_substream for object audio gets here.
    std::size_t group = 0;
    const Ac4_Substream_Info* description = Find_Substream_Description(index, group);
    if (!description) return;
    const std::uint8_t classifier = Groups[group].content_classifier;
    // 255 marks a group without a classifier and must not pass the >= 2 test.
    const bool associated = classifier != 255 && classifier >= 2;
    // A first answer from the classifier. When sus_ver is not 0, extended_metadata replaces it
    // with the flag in the stream.
    t.b_dialog = classifier == 4 ? 1 : 0;
    const std::uint8_t m = description->channel_mode;
    const std::uint8_t v = description->sus_ver;
    Push_Element_Named("metadata");
    basic_metadata(t.Loudness, t.Dmx, m, v);
    extended_metadata(t, associated, m, v);
    std::uint8_t size_value = 0;
    Read_Bits_UInt8(7, size_value, "tools_metadata_size");
    // Size in bits of the tools block, which covers the DRC frame and the dialogue enhancement. A
    // value of 5 with an extension of 1 gives 5 + 128 = 133.
    std::uint64_t tools_size = size_value;
    if (Open_If("b_more_bits")) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(3, extension, "tools_metadata_size");
        tools_size += std::uint64_t{extension} << 7;
        Pop_Element();
    }
    const std::uint64_t tools_start = Bits_Left();
    // Raised by de_data when it stops at codes it cannot read. It must be reset for each
    // substream, or an earlier one would hide a size mismatch here.
    De_Codes_Unread = false;
    // With another sus_ver no DRC frame is read here; presentations carry one of their own.
    if (v == 0) drc_frame(t.Drc, t.b_iframe != 0);
    Push_Element_Named("dialog_enhancement");
    Read_Bits_UInt8(1, t.b_de_data_present, "b_de_data_present");
    if (t.b_de_data_present) {
        // An I-frame carries the configuration without a flag. On other frames the flag tells
        // whether a new one follows, and if not, the method and channel layout kept in the state
        // from an earlier frame are used.
        bool config = true;
        if (!t.b_iframe) Read_Bit_Flag(config, "b_de_config_flag");
        if (config) {
            Push_Element_Named("de_config");
            Read_Bits_UInt8(2, t.de_method, "de_method");
            Read_Bits_UInt8(2, t.de_max_gain, "de_max_gain");
            Read_Bits_UInt8(3, t.de_channel_config, "de_channel_config");
            if (Trace_Active) Trace_FieldInfo_Add_String(Value_Name(Ac4_De_Channel_Config_Names, t.de_channel_config));
            Pop_Element();
        }
        de_data(t, t.b_iframe != 0, false);
        // Once de_data has stopped at the codes the read position lies in the middle of its data,
        // so the simulcast flag must not be read from there.
        if (!De_Codes_Unread && (m == 13 || m == 14) && Open_If("b_de_simulcast")) {
            de_data(t, t.b_iframe != 0, true);
            Pop_Element();
        }
    }
    Pop_Element();
    const std::uint64_t used = tools_start - Bits_Left();
    if (De_Codes_Unread) {
        // The parameter codes are not walked: the rest of the declared block is passed over.
        if (used < tools_size) Skip_Bits(tools_size - used, "de_data");
    } else if (used != tools_size) {
        // The block was read to its end, so a difference is a real mismatch. A shortfall is made
        // up to land on the declared end; if too much was read, the position stays where it is.
        Note_Problem("tools_metadata");
        if (used < tools_size) Skip_Bits(tools_size - used, "?");
    }
    if (Open_If("b_emdf_payloads_substream")) {
        // A payload takes at least 5 bits; the list ends with a payload id of 0 or with the data.
        while (Bits_Left() >= 5 && !Bit_Reader.Underrun) {
            Push_Element_Named("umd_payload");
            std::uint8_t id_value = 0;
            Read_Bits_UInt8(5, id_value, "umd_payload_id");
            if (id_value == 0) {
                // The element opened for this entry is closed before leaving the loop, or the
                // nesting of all later elements would be off by one.
                Pop_Element();
                break;
            }
            // An id of 31 says that the rest of the id follows as variable bits.
            if (id_value == 31) Skip_Variable_Bits(5, "umd_payload_id");
            Push_Element_Named("umd_payload_config");
            bool smpoffst = false;
            // Open_If consumes the flag, so its value is peeked first; it is needed again below to
            // decide which of the priority fields are present.
            Peek_Bit_Flag(smpoffst);
            if (Open_If("b_smpoffst")) {
                Skip_Variable_Bits(11, "smpoffst");
                Pop_Element();
            }
            if (Open_If("b_duration")) {
                Skip_Variable_Bits(11, "duration");
                Pop_Element();
            }
            if (Open_If("b_groupid")) {
                Skip_Variable_Bits(2, "groupid");
                Pop_Element();
            }
            if (Open_If("b_codecdata")) {
                Skip_Variable_Bits(8, "b_codecdata");
                Pop_Element();
            }
            bool discard = false;
            Read_Bit_Flag(discard, "b_discard_unknown_payload");
            if (!discard) {
                // With a sample offset the priority fields follow directly. Without one the
                // frame-aligned flag is read first, and they follow only if it is set.
                bool priority = smpoffst;
                if (!smpoffst) {
                    if (Open_If("b_payload_frame_aligned")) {
                        priority = true;
                        Skip_Bit_Flag("b_create_duplicate");
                        Skip_Bit_Flag("b_remove_duplicate");
                        Pop_Element();
                    }
                }
                if (priority) {
                    Skip_Bits_UInt8(5, "priority");
                    Skip_Bits_UInt8(2, "proc_allowed");
                }
            }
            Pop_Element();
            std::uint32_t payload_size = 0;
            Read_Variable_Bits(8, payload_size, "umd_payload_size");
            // Payloads are passed over by their declared size in bytes, whatever their id. A size
            // larger than the data ends the list through the loop condition.
            Skip_Bits(std::uint64_t{payload_size} * 8, "(Unknown)");
            Pop_Element();
        }
        Pop_Element();
    }
    Pop_Element();
}

// The layout depends on two values: v, the substream version, picks the loudness fields, and m,
// the channel mode, picks the downmix fields. A wrong m does not fail by itself; it makes later
// fields be read from the wrong bits.
void File_Ac4::basic_metadata(Ac4_Loudness_Info& l, Ac4_Dmx_Info& d, std::uint8_t m, std::uint8_t v) {
    Push_Element_Named("basic_metadata");
    if (v == 0) Read_Bits_UInt8(7, l.dialnorm_bits, "dialnorm_bits");
    bool more = false;
    Read_Bit_Flag(more, "b_more_basic_metadata");
    if (more) {
        if (v != 0) {
            if (Open_If("b_substream_loudness_info")) {
                Skip_Bits_UInt8(8, "substream_loudness_bits");
                if (Open_If("b_further_substream_loudness_info")) {
                    further_loudness_info(l, v, false);
                    Pop_Element();
                }
                Pop_Element();
            }
        } else if (Open_If("b_further_loudness_info")) {
            further_loudness_info(l, 0, false);
            Pop_Element();
        }
        // Mono (0) and no mode (255) match neither branch and carry no downmix fields.
        if (m == 1) {
            if (Open_If("b_prev_dmx_info")) {
                Read_Bits_UInt8(3, d.pre_dmixtyp_2ch, "pre_dmixtyp_2ch");
                Read_Bits_UInt8(2, d.phase90_info_2ch, "phase90_info_2ch");
                Pop_Element();
            }
        } else if (m >= 2 && m <= 254) {
            // Present only for version 0. custom_dmx_data reads a similar block for the
            // presentation and stores its values, while these are just traced.
            if (v == 0 && Open_If("b_stereo_dmx_coeff")) {
                Skip_Bits_UInt8(3, "loro_centre_mixgain");
                Skip_Bits_UInt8(3, "loro_surround_mixgain");
                Skip_Guarded("b_loro_dmx_loud_corr", 5, "loro_dmx_loud_corr");
                if (Open_If("b_ltrt_mixinfo")) {
                    Skip_Bits_UInt8(3, "ltrt_centre_mixgain");
                    Skip_Bits_UInt8(3, "ltrt_surround_mixgain");
                    Pop_Element();
                }
                Skip_Guarded("b_ltrt_dmx_loud_corr", 5, "ltrt_dmx_loud_corr");
                if (Ac4_Has_Lfe(m)) Skip_Guarded("b_lfe_mixinfo", 5, "lfe_mixgain");
                Skip_Bits_UInt8(2, "preferred_dmx_method");
                Pop_Element();
            }
            if (m == 3 || m == 4) {
                if (Open_If("b_predmixtyp_5ch")) {
                    Read_Bits_UInt8(3, d.pre_dmixtyp_5ch, "pre_dmixtyp_5ch");
                    Pop_Element();
                }
                Skip_Guarded("b_preupmixtyp_5ch", 4, "pre_upmixtyp_5ch");
            }
            // Modes 7 and 8 have the flag, but no value is read behind it.
            if (m >= 5 && m <= 10 && Open_If("b_upmixtyp_7ch")) {
                if (m == 5 || m == 6) Skip_Bits_UInt8(2, "pre_upmixtyp_3_4");
                if (m == 9 || m == 10) Skip_Bits_UInt8(1, "pre_upmixtyp_3_2_2");
                Pop_Element();
            }
            Read_Bits_UInt8(2, d.phase90_info_mc, "phase90_info_mc");
            Read_Bits_UInt8(1, d.b_surround_attenuation_known, "b_surround_attenuation_known");
            Read_Bits_UInt8(1, d.b_lfe_attenuation_known, "b_lfe_attenuation_known");
        }
        Skip_Guarded("b_dc_blocking", 1, "dc_block_on");
    }
    Pop_Element();
}

// Reads the mixing of associated audio, the dialogue settings and the per-channel activity flags.
// For version 0 t.b_dialog must already be set by the caller, because the stream has no flag for
// it then.
void File_Ac4::extended_metadata(Ac4_Substream_State& t, bool associated, std::uint8_t m, std::uint8_t v) {
    Push_Element_Named("extended_metadata");
    if (v != 0) {
        Read_Bits_UInt8(1, t.b_dialog, "b_dialog");
    } else if (associated) {
        Skip_Guarded("b_scale_main", 8, "scale_main");
        Skip_Guarded("b_scale_main_centre", 8, "scale_main_centre");
        Skip_Guarded("b_scale_main_front", 8, "scale_main_front");
        if (m == 0) Skip_Bits_UInt8(8, "pan_associated");
    }
    if (t.b_dialog) {
        if (Open_If("b_dialog_max_gain")) {
            Read_Bits_UInt8(2, t.dialog_max_gain, "dialog_max_gain");
            Pop_Element();
        }
        if (Open_If("b_pan_dialog_present")) {
            // Any mode but mono, 255 included, has two pan values and a selector.
            if (m != 0) {
                Skip_Bits_UInt8(8, "pan_dialog[0]");
                Skip_Bits_UInt8(8, "pan_dialog[1]");
                Skip_Bits_UInt8(2, "pan_signal_selector");
            } else {
                Skip_Bits_UInt8(8, "pan_dialog");
            }
            Pop_Element();
        }
    }
    if (Open_If("b_channels_classifier")) {
        // The dialogue bit is in the stream only for a channel marked active, so a channel takes
        // one or two bits.
        const auto active = [this](const char* flag, const char* dialog) {
            bool on = false;
            Read_Bit_Flag(on, flag);
            if (on) Skip_Bit_Flag(dialog);
        };
        // The channels come in a fixed order, and each test tells whether the mode has them. Mode
        // 4 reads centre, left, right, both surrounds and LFE; mode 0 reads the centre alone; mode
        // 255 reads none.
        if (m <= 15 && m != 1) active("b_c_active", "b_c_has_dialog");
        if (m >= 1 && m <= 15) {
            active("b_l_active", "b_l_has_dialog");
            active("b_r_active", "b_r_has_dialog");
        }
        if (m >= 3 && m <= 15) {
            active("b_ls_active", "b_ls_has_dialog");
            active("b_rs_active", "b_rs_has_dialog");
        }
        if (m == 5 || m == 6 || (m >= 11 && m <= 15)) {
            active("b_lrs_active", "b_lrs_has_dialog");
            active("b_rrs_active", "b_rrs_has_dialog");
        }
        if (m == 7 || m == 8 || m == 15) {
            active("b_lw_active", "b_lw_has_dialog");
            active("b_rw_active", "b_rw_has_dialog");
        }
        if (m == 9 || m == 10) {
            active("b_vhl_active", "b_vhl_has_dialog");
            active("b_vhr_active", "b_vhr_has_dialog");
        }
        if (Ac4_Has_Lfe(m)) active("b_lfe_active", "b_lfe_has_dialog");
        Pop_Element();
    }
    Skip_Guarded("b_event_probability", 4, "event_probability");
    Pop_Element();
}

// Shared by substreams and presentations. The full practice fields are read for version 0 or for a
// presentation; other substreams have a single flag in their place. The values used later go into
// l, the rest is only traced.
void File_Ac4::further_loudness_info(Ac4_Loudness_Info& l, std::uint8_t v, bool presentation_level) {
    Push_Element_Named("further_loudness_info");
    const bool full = presentation_level || v == 0;
    if (full) {
        std::uint8_t loudness_version = 0;
        Read_Bits_UInt8(2, loudness_version, "loudness_version");
        if (loudness_version == 3) Skip_Bits_UInt8(4, "extended_loudness_version");
        Read_Bits_UInt8(4, l.loud_prac_type, "loud_prac_type");
        if (Trace_Active) Trace_FieldInfo_Add_String(Value_Name(Ac4_Loudness_Practice_Names, l.loud_prac_type));
        // A practice type of 0 means that no details of the correction follow.
        if (l.loud_prac_type != 0) {
            if (Open_If("b_loudcorr_dialgate")) {
                Read_Bits_UInt8(3, l.dialgate_prac_type, "dialgate_prac_type");
                Pop_Element();
            }
            Read_Bits_UInt8(1, l.b_loudcorr_type, "b_loudcorr_type");
        }
    } else {
        Skip_Bit_Flag("b_loudcorr_dialgate");
    }
    if (Open_If("b_loudrelgat")) {
        Read_Bits_UInt16(11, l.loudrelgat, "loudrelgat");
        Pop_Element();
    }
    if (Open_If("b_loudspchgat")) {
        Read_Bits_UInt16(11, l.loudspchgat, "loudspchgat");
        Read_Bits_UInt8(3, l.loudspchgat_dialgate_prac_type, "dialgate_prac_type");
        Pop_Element();
    }
    Skip_Guarded("b_loudstrm3s", 11, "loudstrm3s");
    Skip_Guarded("b_max_loudstrm3s", 11, "max_loudstrm3s");
    Skip_Guarded("b_truepk", 11, "truepk");
    if (Open_If("b_max_truepk")) {
        Read_Bits_UInt16(11, l.max_truepk, "max_truepk");
        Pop_Element();
    }
    if (full && Open_If("b_prgmbndy")) {
        Push_Element_Named("prgmbndy_bits");
        bool found = false;
        // The boundary distance is sent as a run of zeros closed by a one, so 0001 takes four
        // bits. The loop is bounded by the data left, since a damaged stream may hold no closing
        // one.
        while (Bits_Left() != 0) {
            Read_Bit_Flag(found, "prgmbndy_bit");
            if (found) break;
        }
        Pop_Element();
        if (!found) {
            // Without the closing bit the data ran out, so no position is known for the two fields
            // that would follow.
            Mark_Data_Untrusted("prgmbndy_bit not valid");
        } else {
            Skip_Bit_Flag("b_end_or_start");
            Skip_Guarded("b_prgmbndy_offset", 11, "prgmbndy_offset");
        }
        Pop_Element();
    }
    if (Open_If("b_lra")) {
        Read_Bits_UInt16(10, l.lra, "lra");
        Read_Bits_UInt8(3, l.lra_prac_type, "lra_prac_type");
        Pop_Element();
    }
    Skip_Guarded("b_loudmntry", 11, "loudmntry");
    if (Open_If("b_max_loudmntry")) {
        Read_Bits_UInt16(11, l.max_loudmntry, "max_loudmntry");
        Pop_Element();
    }
    // rtllcomp has two places: directly here for other versions, or inside the extension block for
    // version 0.
    if (v != 0) Skip_Guarded("b_rtllcomp", 8, "rtllcomp");
    if (Open_If("b_extension")) {
        std::uint8_t size_value = 0;
        Read_Bits_UInt8(5, size_value, "e_bits_size");
        std::uint64_t size = size_value;
        if (size_value == 31) {
            std::uint32_t extension = 0;
            Read_Variable_Bits(4, extension, "e_bits_size");
            // 31 in the field means 31 plus the extension, so an extension of 4 gives 35 bits.
            size = std::uint64_t{extension} + 31;
        }
        if (v == 0) {
            // For version 0 the declared size also covers the rtllcomp flag and its 8 bits, which
            // are taken off before the rest is skipped. A size of 20 leaves 19 after the flag and
            // 11 after the value. Both steps stop at 0 so that a small size cannot wrap.
            size = size > 0 ? size - 1 : 0;
            if (Skip_Guarded("b_rtllcomp", 8, "rtll_comp")) size = size > 8 ? size - 8 : 0;
        }
        Skip_Bits(size, "extensions_bits");
        Pop_Element();
    }
    Pop_Element();
}

// Reads the loudness corrections for each downmix the content can produce, chosen by m, the
// channel mode, and c, the core channel mode. With objects false, k stays false and only m and c
// decide: mode 3 without a core mode reads just the two stereo flags.
void File_Ac4::loud_corr(std::uint8_t m, std::uint8_t c, bool objects) {
    Push_Element_Named("loud_corr");
    bool k = false;
    bool immersive = false;
    if (objects) Read_Bit_Flag(k, "b_obj_loud_corr");
    // Read first because it decides whether the immersive corrections further down are present.
    if ((m >= 5 && m <= 254) || k) Read_Bit_Flag(immersive, "b_corr_for_immersive_out");
    if ((m >= 2 && m <= 254) || k) {
        Skip_Guarded("b_loro_loud_comp", 5, "loro_dmx_loud_corr");
        Skip_Guarded("b_ltrt_loud_comp", 5, "ltrt_dmx_loud_corr");
    }
    if ((m >= 5 && m <= 254) || k) {
        Skip_Guarded("b_loud_comp", 5, "loud_corr_5_X");
        if (immersive) {
            Skip_Guarded("b_loud_comp", 5, "loud_corr_5_X_2");
            Skip_Guarded("b_loud_comp", 5, "loud_corr_7_X");
        }
    }
    if (((m >= 11 && m <= 254) || k) && immersive) {
        Skip_Guarded("b_loud_comp", 5, "loud_corr_7_X_4");
        Skip_Guarded("b_loud_comp", 5, "loud_corr_7_X_2");
        Skip_Guarded("b_loud_comp", 5, "loud_corr_5_X_4");
    }
    // The core mode has a set of its own: above 4 it adds 5_X_2, and from 3 on come 5_X and the
    // pair of stereo values behind one shared flag.
    if (c != 255) {
        if (c > 4) Skip_Guarded("b_loud_comp", 5, "loud_corr_5_X_2");
        if (c >= 3) {
            Skip_Guarded("b_loud_comp", 5, "loud_corr_5_X");
            if (Open_If("b_loud_comp")) {
                Skip_Bits_UInt8(5, "loud_corr_core_loro");
                Skip_Bits_UInt8(5, "loud_corr_core_ltrt");
                Pop_Element();
            }
        }
    }
    if (k) Skip_Guarded("b_loud_comp", 5, "loud_corr_9_X_4");
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Dynamic range control

void File_Ac4::drc_frame(Ac4_Drc_Info& d, bool iframe) {
    Push_Element_Named("drc_frame");
    bool present = false;
    Read_Bit_Flag(present, "b_drc_present");
    if (present) {
        // The configuration comes only with I-frames. Other frames rely on the modes kept in d
        // from the last one, which is why d must persist between calls.
        if (iframe) drc_config(d);
        drc_data(d);
    }
    Pop_Element();
}

void File_Ac4::drc_config(Ac4_Drc_Info& d) {
    Push_Element_Named("drc_config");
    std::uint8_t nr_modes = 0;
    Read_Bits_UInt8(3, nr_modes, "drc_decoder_nr_modes");
    // A new configuration replaces the old one; kept modes would make drc_data expect gain sets
    // that are not sent.
    d.Modes.clear();
    // The field holds the count less one, so 0 to 7 stands for 1 to 8 modes.
    for (unsigned k = 0; k <= nr_modes; ++k) {
        Push_Element_Named("drc_decoder_mode_config");
        // The reference is valid only until the next emplace_back, so it is not used beyond this
        // round.
        Ac4_Drc_Mode& mode = d.Modes.emplace_back();
        Read_Bits_UInt8(3, mode.drc_decoder_mode_id, "drc_decoder_mode_id[pcount]");
        if (Trace_Active) Trace_FieldInfo_Add_String(Value_Name(Ac4_Drc_Decoder_Mode_Names, mode.drc_decoder_mode_id));
        // Modes with an id above 3 carry their own output level range.
        if (mode.drc_decoder_mode_id > 3) {
            Skip_Bits_UInt8(5, "drc_output_level_from");
            Skip_Bits_UInt8(5, "drc_output_level_to");
        }
        if (Open_If("drc_repeat_profile_flag")) {
            Read_Bits_UInt8(3, mode.drc_repeat_id, "drc_repeat_id");
            // Uses_Curve tells drc_data that this mode has no gain set in the stream. A repeated,
            // default or explicit curve sets it; only a mode with a gain configuration leaves it
            // at 0.
            mode.Uses_Curve = 1;
            Pop_Element();
        } else {
            Read_Bits_UInt8(1, mode.drc_default_profile_flag, "drc_default_profile_flag");
            if (mode.drc_default_profile_flag) {
                mode.Uses_Curve = 1;
            } else {
                Read_Bits_UInt8(1, mode.Uses_Curve, "drc_compression_curve_flag[drc_decoder_mode_id[pcount]]");
                if (mode.Uses_Curve)
                    drc_compression_curve(mode.Curve);
                else
                    Read_Bits_UInt8(2, mode.drc_gains_config, "drc_gains_config[drc_decoder_mode_id[pcount]]");
            }
        }
        Pop_Element();
    }
    // Repeats are resolved once all modes are read, since a mode may repeat one that comes later
    // in the list. If mode 1 repeats mode 0, it takes over the curve of mode 0 and keeps its own
    // id. An id with no match, or one matching only the mode itself, leaves the entry unchanged.
    for (std::size_t j = 0; j < d.Modes.size(); ++j) {
        // 255 marks a mode that repeats nothing; the 3-bit field cannot produce it.
        if (d.Modes[j].drc_repeat_id == 255) continue;
        for (std::size_t k = 0; k < d.Modes.size(); ++k) {
            if (k == j || d.Modes[k].drc_decoder_mode_id != d.Modes[j].drc_repeat_id) continue;
            const std::uint8_t id = d.Modes[j].drc_decoder_mode_id;
            d.Modes[j] = d.Modes[k];
            d.Modes[j].drc_decoder_mode_id = id;
            d.Modes[j].Uses_Curve = 1;
            break;
        }
    }
    Read_Bits_UInt8(3, d.drc_eac3_profile, "drc_eac3_profile");
    if (Trace_Active) Trace_FieldInfo_Add_String(Value_Name(Ac4_Drc_Profile_Names, d.drc_eac3_profile));
    Pop_Element();
}

// Fills 13 slots in stream order and first sets them all to 255, so a slot whose field is not sent
// keeps that value. The boost levels and sections are traced but get no slot.
void File_Ac4::drc_compression_curve(std::uint8_t (&curve)[13]) {
    std::fill(std::begin(curve), std::end(curve), std::uint8_t{255});
    Push_Element_Named("drc_compression_curve");
    Read_Bits_UInt8(4, curve[0], "drc_lev_nullband_low");
    Read_Bits_UInt8(4, curve[1], "drc_lev_nullband_high");
    Read_Bits_UInt8(4, curve[2], "drc_gain_max_boost");
    // A maximum boost of 0 means there is no boost part, so its level and section are not in the
    // stream. The cut part below follows the same rule.
    if (curve[2] != 0) {
        Skip_Bits_UInt8(5, "drc_lev_max_boost");
        if (Open_If("drc_nr_boost_sections")) {
            Skip_Bits_UInt8(4, "drc_gain_section_boost");
            Skip_Bits_UInt8(5, "drc_lev_section_boost");
            Pop_Element();
        }
    }
    Read_Bits_UInt8(5, curve[3], "drc_gain_max_cut");
    if (curve[3] != 0) {
        Read_Bits_UInt8(6, curve[4], "drc_lev_max_cut");
        if (Open_If("drc_nr_cut_sections")) {
            Read_Bits_UInt8(5, curve[5], "drc_gain_section_cut");
            Read_Bits_UInt8(5, curve[6], "drc_lev_section_cut");
            Pop_Element();
        }
    }
    bool tc_default = false;
    Read_Bit_Flag(tc_default, "drc_tc_default_flag");
    // With the default time constants nothing more is sent, and slots 7 to 12 stay at 255.
    if (!tc_default) {
        Read_Bits_UInt8(8, curve[7], "drc_tc_attack");
        Read_Bits_UInt8(8, curve[8], "drc_tc_release");
        Read_Bits_UInt8(8, curve[9], "drc_tc_attack_fast");
        Read_Bits_UInt8(8, curve[10], "drc_tc_release_fast");
        if (Open_If("drc_adaptive_smoothing_flag")) {
            Read_Bits_UInt8(5, curve[11], "drc_attack_threshold");
            Read_Bits_UInt8(5, curve[12], "drc_release_threshold");
            Pop_Element();
        }
    }
    Pop_Element();
}

void File_Ac4::drc_data(Ac4_Drc_Info& d) {
    // No configuration has been seen yet, so the number of gain sets is unknown and nothing can be
    // read.
    if (d.Modes.empty()) return;
    Push_Element_Named("drc_data");
    bool noted = false;
    for (const Ac4_Drc_Mode& mode : d.Modes) {
        // Modes with a curve carry no gains in the frame. Having at least one of them adds the
        // reset flag and reserved bits after the loop, once for them all.
        if (mode.Uses_Curve) {
            noted = true;
            continue;
        }
        std::uint8_t size_value = 0;
        Read_Bits_UInt8(6, size_value, "drc_gainset_size");
        // Size in bits of the gain set, counting the version field. A value of 10 with an
        // extension of 1 gives 10 + 64 = 74.
        std::uint64_t gainset_size = size_value;
        if (Open_If("b_more_bits")) {
            std::uint32_t extension = 0;
            Read_Variable_Bits(2, extension, "drc_gainset_size");
            gainset_size += std::uint64_t{extension} << 6;
            Pop_Element();
        }
        std::uint8_t version = 0;
        Read_Bits_UInt8(2, version, "drc_version");
        std::uint64_t gains_bits = 0;
        if (version <= 1) {
            Push_Element_Named("drc_gains");
            const std::uint64_t before = Bits_Left();
            Skip_Bits_UInt8(7, "drc_gain_val");
            gains_bits = before - Bits_Left();
            Pop_Element();
        }
        // A declared size below what was read skips nothing.
        if (version >= 1 && gainset_size > 2 + gains_bits) Skip_Bits(gainset_size - 2 - gains_bits, "drc2_bits");
        // Ends the loop on exhausted data instead of adding empty elements for the remaining
        // modes.
        if (Bit_Reader.Underrun || !Is_Element_Usable()) break;
    }
    if (noted) {
        Skip_Bit_Flag("drc_reset_flag");
        Skip_Bits_UInt8(2, "drc_reserved");
    }
    Pop_Element();
}

// Reads the part of the dialogue enhancement data ahead of the parameter codes. Method and channel
// configuration come from the state, so they may date from an earlier frame. When it reaches the
// codes it raises De_Codes_Unread and returns, and metadata skips to the end of the tools block.
void File_Ac4::de_data(Ac4_Substream_State& t, bool iframe, bool simulcast) {
    Push_Element_Named("de_data");
    std::uint8_t channels = 0;
    switch (t.de_channel_config) {
    case 1:
    case 2:
    case 4:
        channels = 1;
        break;
    case 3:
    case 5:
    case 6:
        channels = 2;
        break;
    case 7:
        channels = 3;
        break;
    default:
        break;
    }
    // Position data needs at least two channels and method 1 or 3, and the simulcast copy does not
    // repeat it.
    if (channels >= 2 && (t.de_method == 1 || t.de_method == 3) && !simulcast) {
        bool keep = false;
        // An I-frame cannot refer back to earlier data, so the keep flag is not in the stream and
        // the values must follow. The same holds for de_keep_data_flag below.
        if (!iframe) Read_Bit_Flag(keep, "de_keep_pos_flag");
        if (!keep) {
            Skip_Bits_UInt8(5, "de_mix_coef1_idx");
            if (channels == 3) Skip_Bits_UInt8(5, "de_mix_coef2_idx");
        }
    }
    if (channels != 0) {
        bool keep = false;
        if (!iframe) Read_Bit_Flag(keep, "de_keep_data_flag");
        if (!keep) {
            if (channels == 2 && (t.de_method == 0 || t.de_method == 2)) Skip_Bit_Flag("de_ms_proc_flag");
            // The parameter codes (8 a channel) are prefix codes whose tables this parser does not hold; the
            // caller passes over the rest of the declared tools block.
            De_Codes_Unread = true;
            // An early return has to close the element itself.
            Pop_Element();
            return;
        }
    }
    // Reached only when no codes were in the way: no channels are configured or the previous data
    // is kept.
    if (t.de_method > 1) Skip_Bits_UInt8(5, "de_signal_contribution");
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Custom downmix

void File_Ac4::custom_dmx_data(Ac4_Presentation& p, bool lfe) {
    Push_Element_Named("custom_dmx_data");
    // The class tells which of the cdmx_parameters tools are present. Two top channel pairs start
    // at 0 and one pair at 3; mode 12 with one pair and four back channels gives 4. It stays -1
    // for other layouts, and then not even the presence flag is read.
    int config_class = -1;
    const std::uint8_t m = p.Channel_Mode;
    if (m >= 11 && m <= 14 && (p.Top_Channel_Pairs == 1 || p.Top_Channel_Pairs == 2)) {
        const int base = p.Top_Channel_Pairs == 2 ? 0 : 3;
        if ((m == 13 || m == 14) && p.b_4_back_channels_present)
            config_class = base;
        else if ((m == 11 || m == 12) && p.b_4_back_channels_present)
            config_class = base + 1;
        else if (m == 11 || m == 12)
            config_class = base + 2;
    }
    if (config_class >= 0 && Open_If("b_cdmx_data_present")) {
        std::uint8_t minus1 = 0;
        Read_Bits_UInt8(2, minus1, "n_cdmx_configs_minus1");
        for (unsigned k = 0; k <= minus1; ++k) {
            Push_Element_Named("cdmx_config");
            std::uint8_t out = 0;
            // Classes 2 and 5 have no four back channels and choose between two targets, so one
            // bit is enough. With 3 bits the values 5 to 7 are possible, for which the name table
            // has no entry.
            Read_Bits_UInt8(config_class == 2 || config_class == 5 ? 1 : 3, out, "out_ch_config");
            if (Trace_Active && out < 5) Trace_FieldInfo_Add_Text(Ac4_Cdmx_Target_Names[out]);
            p.Cdmx_Configs.emplace_back().out_ch_config = out;
            cdmx_parameters(static_cast<std::uint8_t>(config_class), out);
            Pop_Element();
        }
        Pop_Element();
    }
    // Either the full mode or the core mode may call for these coefficients. The upper bound
    // excludes 255, which stands for no mode.
    if ((m >= 3 && m <= 254) || (p.Channel_Mode_Core >= 3 && p.Channel_Mode_Core <= 254)) {
        if (Open_If("b_stereo_dmx_coeff")) {
            Read_Bits_UInt8(3, p.loro_centre_mixgain, "loro_centre_mixgain");
            Read_Bits_UInt8(3, p.loro_surround_mixgain, "loro_surround_mixgain");
            if (Open_If("b_ltrt_mixinfo")) {
                Read_Bits_UInt8(3, p.ltrt_centre_mixgain, "ltrt_centre_mixgain");
                Read_Bits_UInt8(3, p.ltrt_surround_mixgain, "ltrt_surround_mixgain");
                Pop_Element();
            }
            // lfe stands first so that the flag is not read for a layout without an LFE, where it
            // is not sent.
            if (lfe && Open_If("b_lfe_mixinfo")) {
                Read_Bits_UInt8(5, p.lfe_mixgain, "lfe_mixgain");
                Pop_Element();
            }
            Read_Bits_UInt8(2, p.preferred_dmx_method, "preferred_dmx_method");
            Pop_Element();
        }
    }
    Pop_Element();
}

// Chooses the tools by class and target, and their order here is the order of their bits in the
// stream. A target without a case reads nothing beyond the screen tool. Class 1 with target 0, for
// example, reads the four top channels into front or side and then the four back channels into
// two.
void File_Ac4::cdmx_parameters(std::uint8_t config_class, std::uint8_t out) {
    Push_Element_Named("cdmx_parameters");
    const std::uint8_t c = config_class;
    // Only classes 0 and 3, those of modes 13 and 14, have screen channels to fold. The flag picks
    // one of two gains, and both take 3 bits.
    if (c == 0 || c == 3) {
        Push_Element_Named("tool_scr_to_c_l");
        bool to_c = false;
        Read_Bit_Flag(to_c, "b_put_screen_to_c");
        if (to_c)
            Read_Gain_Code(3, 0, "gain_f1_code");
        else
            Read_Gain_Code(3, 1, "gain_f2_code");
        Pop_Element();
    }
    if (c == 0 || c == 1) {
        switch (out) {
        case 0:
            tool_t4_to_f_s();
            tool_b4_to_b2();
            break;
        case 1:
            tool_t4_to_t2();
            tool_b4_to_b2();
            break;
        case 2:
            tool_b4_to_b2();
            break;
        case 3:
            tool_t4_to_f_s_b();
            break;
        case 4:
            tool_t4_to_t2();
            break;
        default:
            break;
        }
    } else if (c == 2) {
        // Class 2 has no four back channels, so unlike classes 0 and 1 it has no tool_b4_to_b2.
        if (out == 0) tool_t4_to_f_s();
        if (out == 1) tool_t4_to_t2();
    } else if (c == 3 || c == 4) {
        if (out == 0) {
            tool_t2_to_f_s();
            tool_b4_to_b2();
        } else if (out == 1 || out == 2) {
            // Targets 1 and 2 keep the single top pair or drop it without a gain, so just the back
            // channels are folded.
            tool_b4_to_b2();
        } else if (out == 3) {
            Push_Element_Named("tool_t2_to_f_s_b");
            Top_Pair_Tools("b_top_to_front", "b_top_to_side", 4, true, "gain_t2a_code", "gain_t2b_code",
                           "gain_t2c_code");
            Pop_Element();
        }
    } else if (c == 5 && out == 0) {
        // Target 1 of class 5 sends no gains at all.
        tool_t2_to_f_s();
    }
    Pop_Element();
}

void File_Ac4::tool_b4_to_b2() {
    Push_Element_Named("tool_b4_to_b2");
    // The second argument numbers the gain: 0 and 1 for the screen, 2 for the back, 3 for the top
    // pairs, and 4 to 9 for the ones Top_Pair_Tools picks.
    Read_Gain_Code(3, 2, "gain_b_code");
    Pop_Element();
}

void File_Ac4::tool_t4_to_t2() {
    Push_Element_Named("tool_t4_to_t2");
    Read_Gain_Code(3, 3, "gain_t1_code");
    Pop_Element();
}

void File_Ac4::tool_t2_to_f_s() {
    Push_Element_Named("tool_t2_to_f_s");
    // The null names are not touched: with_back is false, so the function returns before it uses
    // the side flag or the back gain.
    Top_Pair_Tools("b_top_to_front", nullptr, 4, false, "gain_t2a_code", "gain_t2b_code", nullptr);
    Pop_Element();
}

// The top-front then the top-back pair folded into the front, side or back channels (with_back: a back choice
// exists when neither front nor side is chosen).
void File_Ac4::Top_Pair_Tools(const char* front_flag, const char* side_flag, std::uint8_t tool_front, bool with_back,
                              const char* front_gain, const char* side_gain, const char* back_gain) {
    // Starting from number 4, a set front flag reads gain 4. Without a back choice a clear flag
    // reads gain 5 directly; with one, the side flag picks between gain 5 and gain 6.
    bool flag = false;
    Read_Bit_Flag(flag, front_flag);
    if (flag) {
        Read_Gain_Code(3, tool_front, front_gain);
        // A width of 0 and no name: the side gain is passed on although the stream holds no bits
        // for it.
        Read_Gain_Code(0, static_cast<std::uint8_t>(tool_front + 1), nullptr);
        return;
    }
    if (!with_back) {
        Read_Gain_Code(3, static_cast<std::uint8_t>(tool_front + 1), side_gain);
        return;
    }
    Read_Bit_Flag(flag, side_flag);
    if (flag) {
        Read_Gain_Code(3, static_cast<std::uint8_t>(tool_front + 1), side_gain);
    } else {
        Read_Gain_Code(0, static_cast<std::uint8_t>(tool_front + 1), nullptr);
        Read_Gain_Code(3, static_cast<std::uint8_t>(tool_front + 2), back_gain);
    }
}

// Two independent choices, one for the top-front and one for the top-back pair. They start at 4
// and 7 because each pair owns three numbers; the third, 6 or 9, is used only when a back choice
// exists.
void File_Ac4::tool_t4_to_f_s() {
    Push_Element_Named("tool_t4_to_f_s");
    Top_Pair_Tools("b_top_front_to_front", nullptr, 4, false, "gain_t2a_code", "gain_t2b_code", nullptr);
    Top_Pair_Tools("b_top_back_to_front", nullptr, 7, false, "gain_t2d_code", "gain_t2e_code", nullptr);
    Pop_Element();
}

// The variant with a back choice, so each pair takes one or two flags before its gain, and all
// numbers from 4 to 9 can occur.
void File_Ac4::tool_t4_to_f_s_b() {
    Push_Element_Named("tool_t4_to_f_s_b");
    Top_Pair_Tools("b_top_front_to_front", "b_top_front_to_side", 4, true, "gain_t2a_code", "gain_t2b_code",
                   "gain_t2c_code");
    Top_Pair_Tools("b_top_back_to_front", "b_top_back_to_side", 7, true, "gain_t2d_code", "gain_t2e_code",
                   "gain_t2f_code");
    Pop_Element();
}

} // namespace orbicle
