// AC-4 table of contents (ETSI TS 103 190-1 4.2.3 and TS 103 190-2 6.2.1): presentations, substream groups,
// substream descriptions and the substream index table, and the presentation summary derived from them.
#include "parsers/audio/ac4/Ac4_Tables.h"
#include "parsers/audio/ac4/File_Ac4.h"

#include "parsers/audio/ac3/Ac3_Helpers.h"

#include "Byte_Order.h"

#include <algorithm>

namespace orbicle {

namespace {

// Fewest bits one counted item can take, for the counts read with variable_bits: a presentation, a substream
// group reference, a substream description, an emdf_info, an entry of the substream index table.
constexpr std::uint64_t Min_Presentation_Bits = 16;
constexpr std::uint64_t Min_Group_Reference_Bits = 3;
constexpr std::uint64_t Min_Substream_Info_Bits = 3;
// The minimum is the sum of the fixed fields emdf_info reads: 2 bits of emdf_version, 3 of key_id,
// the payloads flag, and 2 + 2 bits of protection lengths, which makes 10. If emdf_info gains or
// loses a fixed field, this number has to follow.
constexpr std::uint64_t Min_Emdf_Info_Bits = 10;
// One b_more_bits flag plus the 10-bit substream_size, as substream_index_table reads them.
constexpr std::uint64_t Min_Substream_Size_Bits = 11;
// An index or a configuration held in 8 bits: 255 means absent.
constexpr std::uint64_t Max_Index = 254;

// channel_mode prefix codes: entry count, then per entry its extra length and its code. ETSI TS 103 190-1:
// 0 mono, 10 stereo, 1100 3.0, 1101 5.0, 1110 5.1, then 1111000 to 1111111 for 7.0 3/4/0 to the escape (12).
constexpr std::uint16_t Channel_Mode_Codes_V0[1 + 2 * 13] = {
    13, 1, 0x0, 1, 0x2, 2, 0xC, 0, 0xD, 0, 0xE, 3, 0x78, 0, 0x79, 0, 0x7A, 0, 0x7B, 0, 0x7C, 0, 0x7D, 0, 0x7E, 0, 0x7F};
// ETSI TS 103 190-2: the first eleven as above, 11111100 7.0.4, 11111101 7.1.4, 111111100 9.0.4,
// 111111101 9.1.4, 111111110 22.2, 111111111 the escape (16).
constexpr std::uint16_t Channel_Mode_Codes_V2[1 + 2 * 17] = {17,   1, 0x0,  1, 0x2,   2, 0xC,   0, 0xD,   0, 0xE,  3,
                                                             0x78, 0, 0x79, 0, 0x7A,  0, 0x7B,  0, 0x7C,  0, 0x7D, 1,
                                                             0xFC, 0, 0xFD, 1, 0x1FC, 0, 0x1FD, 0, 0x1FE, 0, 0x1FF};

// Bed masks of bed_chan_assign_code (ETSI TS 103 190-2), in the layout of Expand_Bed_Channel_Mask.
constexpr std::uint32_t Bed_Chan_Assign_Masks[8] = {0x3, 0x7, 0x3F, 0xC3F, 0x333F, 0xFF, 0xCFF, 0x33FF};

// The position in this list is both the 4-bit channel code read in bed_dyn_obj_assignment and the
// bit number in Bed_Channel_Mask. LFE is entry 3, which is why Bed_Lfe_Rule works with bit 3,
// value 8.
constexpr const char* Bed_Channel_Names[16] = {"L",   "R",   "C",   "LFE", "Ls",  "Rs",  "Lb", "Rb",
                                               "Tfl", "Tfr", "Tsl", "Tsr", "Tbl", "Tbr", "Lw", "Rw"};

// Main, LFE and extra channels each channel mode holds, for the merge of channel modes.
constexpr std::uint8_t Channel_Mode_Capacities[16][3] = {
    {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {5, 0, 0}, {5, 1, 0}, {7, 0, 0}, {7, 1, 0}, {7, 0, 1},
    {7, 1, 1}, {7, 0, 2}, {7, 1, 2}, {7, 0, 4}, {7, 1, 4}, {9, 0, 4}, {9, 1, 4}, {22, 2, 0}};

// Stopping at 254 keeps an oversized value from being cut to its low 8 bits or from landing on
// 255, which would read as absent. For example 300 becomes 254, where a plain cast would give 44.
std::uint8_t Clamp_To_Index(std::uint64_t value) {
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(value, Max_Index));
}

} // namespace

// A flag that guards a block: when set, the block is traced as an element named after the flag (the caller pops
// it).
bool File_Ac4::Open_If(const char* name) {
    // The flag is peeked first so that the element is already open when the bit is consumed, which
    // puts the flag inside its own element in the trace. The bit is consumed in both cases, but an
    // element is pushed only when the result is true, so a caller pops only in its true branch.
    bool flag = false;
    Peek_Bit_Flag(flag);
    if (flag) Push_Element_Named(name);
    Skip_Bit_Flag(name);
    return flag;
}

// Values 0 to 6 stand for themselves, and 7 is extended by variable_bits: 7 followed by an
// extension of 3 gives 10. A value above 254 marks the data as untrusted and is held at 254, so
// callers still get a configuration and take their default branch.
void File_Ac4::Read_Presentation_Config(std::uint8_t& out) {
    std::uint8_t value = 0;
    Read_Bits_UInt8(3, value, "presentation_config");
    std::uint64_t config = value;
    if (value == 7) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(2, extension, "presentation_config");
        config += extension;
    }
    if (config > Max_Index) {
        Mark_Data_Untrusted("presentation_config not valid");
        config = Max_Index;
    }
    out = static_cast<std::uint8_t>(config);
    if (Trace_Active) Trace_FieldInfo_Add_String(Value_Name(Ac4_Presentation_Config_Names, out));
}

// A substream_index (2 bits, 3 extended by variable_bits(2)); false when it, plus the offset of the last substream
// it names, does not fit in 8 bits.
bool File_Ac4::Read_Substream_Index(std::uint8_t& out, std::uint64_t offset) {
    // The sum is kept in 64 bits so that a large extension cannot wrap before the range test. When
    // the result is false, the bits have been consumed but the output is left as it was, so
    // callers initialise it to 255 beforehand.
    std::uint8_t value = 0;
    Read_Bits_UInt8(2, value, "substream_index");
    std::uint64_t index = value;
    if (value == 3) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(2, extension, "substream_index");
        index += extension;
    }
    // With an offset of 3, index 251 is accepted because the last substream is 254, while 252 is
    // refused because it would need 255. This lets ac4_substream_info add its loop counter to the
    // index without a further check.
    if (index + offset > Max_Index) {
        Mark_Data_Untrusted("substream_index not valid");
        return false;
    }
    out = static_cast<std::uint8_t>(index);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Table of contents

bool File_Ac4::raw_ac4_toc() {
    // Reads the frame header fields first, then decides whether the remainder is worth parsing.
    // The result is b_iframe_global in both cases, so it tells the caller what kind of frame this
    // is, not whether the descriptions were refreshed.
    Push_Element_Named("raw_ac4_toc");
    Read_Bits_UInt8(2, bitstream_version, "bitstream_version");
    if (bitstream_version == 3) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(2, extension, "bitstream_version");
        bitstream_version = static_cast<std::uint8_t>(std::min<std::uint64_t>(3 + std::uint64_t{extension}, 255));
    }
    Skip_Bits_UInt16(10, "sequence_counter");
    if (Open_If("b_wait_frames")) {
        std::uint8_t wait_frames = 0;
        Read_Bits_UInt8(3, wait_frames, "wait_frames");
        if (wait_frames != 0) Skip_Bits_UInt8(2, "br_code");
        Pop_Element();
    }
    Read_Bits_UInt8(1, fs_index, "fs_index");
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(fs_index ? 48000 : 44100, " Hz");
    Read_Bits_UInt8(4, frame_rate_index, "frame_rate_index");
    if (Trace_Active)
        Trace_FieldInfo_Add_String(std::to_string(Get_Ac4_Frame_Rate(fs_index, frame_rate_index)), " fps");
    bool b_iframe_global = false;
    Read_Bit_Flag(b_iframe_global, "b_iframe_global");

    // The description comes from the first I-frame; a later frame is read only while a substream of a fractional
    // frame rate is being collected.
    bool parse_on = false;
    // An I-frame is parsed only while no substream state exists, so one that arrives after the
    // description has been set up counts through Note_IFrame and is then passed over. Other frames
    // need at least one state that has already collected something.
    if (b_iframe_global) {
        Note_IFrame();
        parse_on = Substream_States.empty();
    } else {
        for (const auto& [index, state] : Substream_States)
            if (state.Collected_Frames != 0) parse_on = true;
    }
    // Leaving early still has to restore the reader: the element is popped, bit reading is ended,
    // and the offset is moved to the end of the data so that the unread part of the frame counts
    // as consumed.
    if (!parse_on) {
        Pop_Element();
        End_BitReading();
        Element_Read_Offset = Element_Data_Size;
        return b_iframe_global;
    }
    // A parsed I-frame starts from nothing. Another parsed frame keeps copies of the current
    // presentations and groups, because the code below overwrites the live ones in place.
    if (b_iframe_global) {
        Presentations.clear();
        Groups.clear();
        Substream_States.clear();
    } else {
        Presentations_Saved = Presentations;
        Groups_Saved = Groups;
        // States that have collected nothing move to the saved map, while those in progress stay
        // live and receive this frame. The iterator advances either through the result of erase or
        // through the increment, never both, since erase invalidates the iterator it is given.
        for (auto it = Substream_States.begin(); it != Substream_States.end();) {
            if (it->second.Collected_Frames == 0) {
                Substream_States_Saved[it->first] = std::move(it->second);
                it = Substream_States.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ac4_sgi_specifier raises this maximum while the presentations are read, and it later decides
    // how many groups follow. It has to start again at 0 for this table, or a larger number from
    // an earlier frame would make the parser read groups that are not there.
    Max_Group_Index = 0;
    // Stays 0 when neither flag is set, which is a table without presentations. With
    // b_more_presentations the coded value counts from 2, so a coded 0 means two presentations and
    // a coded 3 means five.
    std::uint64_t n_presentations = 0;
    bool flag = false;
    Read_Bit_Flag(flag, "b_single_presentation");
    if (flag) {
        n_presentations = 1;
    } else {
        Read_Bit_Flag(flag, "b_more_presentations");
        if (flag) {
            std::uint32_t value = 0;
            Read_Variable_Bits(2, value, "n_presentations_minus2");
            n_presentations = std::uint64_t{value} + 2;
            if (Trace_Active) Trace_FieldInfo_Add_UInt64(n_presentations);
        }
    }
    Payload_Base = 0;
    if (Open_If("b_payload_base")) {
        std::uint8_t payload_base_minus1 = 0;
        Read_Bits_UInt8(5, payload_base_minus1, "payload_base_minus1");
        // The 5-bit field gives 1 to 32. Its top value 31 is also the escape, and then the
        // extension is added to 32: extension 0 gives 32 and extension 8 gives 40. The sum is
        // formed in 64 bits and capped, because the extension alone can fill 32 bits.
        Payload_Base = payload_base_minus1 + 1u;
        if (payload_base_minus1 == 31) {
            std::uint32_t extension = 0;
            Read_Variable_Bits(3, extension, "payload_base_minus1");
            Payload_Base =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{extension} + 32, 0xFFFFFFFFu));
        }
        Pop_Element();
    }
    // The count sizes a vector below, so it is first held to what the remaining bits could carry.
    // Without this a few damaged bits could ask for a huge allocation.
    Clamp_Count_To_Element(n_presentations, Bits_Left(), Min_Presentation_Bits, "n_presentations");

    if (bitstream_version > 1) {
        if (Open_If("b_program_id")) {
            // Tested once, before the short id is stored, and reused for the UUID. Testing again
            // after the first fill would find UniqueID present and shut out the UUID of the same
            // table. Program_Id_Filled keeps the ids of later frames from being filled again.
            const bool unique_id_empty =
                Query_Field_By_Name(StreamKind::Audio, 0, "UniqueID").empty() && !Program_Id_Filled;
            std::uint16_t short_program_id = 0;
            Read_Bits_UInt16(16, short_program_id, "short_program_id");
            if (unique_id_empty && Is_Element_Usable()) {
                const vosk::WideString id = vosk::WideString().Format_Int16u(short_program_id);
                Fill_Field_By_Name(StreamKind::General, 0, "UniqueID", id);
                Fill_Field_By_Name(StreamKind::Audio, 0, "UniqueID", id);
                Program_Id_Filled = true;
            }
            if (Open_If("b_program_uuid_present")) {
                vosk::Unsigned128 uuid;
                Read_Bits_UInt64(64, uuid.High, "program_uuid");
                Read_Bits_UInt64(64, uuid.Low, "program_uuid");
                if (unique_id_empty && Is_Element_Usable()) {
                    const vosk::WideString text = vosk::WideString().Format_Uuid(uuid);
                    Fill_Field_By_Name(StreamKind::General, 0, "UniqueID", text);
                    Fill_Field_By_Name(StreamKind::Audio, 0, "UniqueID", text);
                    Program_Id_Filled = true;
                }
                Pop_Element();
            }
            Pop_Element();
        }
        Presentations.resize(static_cast<std::size_t>(n_presentations));
        // From bitstream version 2 on, presentations hold just references to groups, and the group
        // descriptions come after the last presentation. Reading them in this order also lets
        // ac4_substream_info_chan look up which presentations use a group, since the references
        // are complete by then.
        for (Ac4_Presentation& presentation : Presentations)
            ac4_presentation_v1_info(presentation);
        // The number of groups is not coded; it follows from the highest reference. Presentations
        // that refer to groups 0 and 2 imply three groups, and group 1 must be read as well even
        // though nobody refers to it, because the groups lie one after another in the stream.
        Groups.resize(std::size_t{Max_Group_Index} + 1);
        for (std::size_t g = 0; g < Groups.size(); ++g)
            ac4_substream_group_info(Groups[g], g);
    } else {
        // Versions 0 and 1 both begin with the older presentation syntax, which creates groups as
        // it goes instead of referring to them. A version 1 stream can still reach
        // ac4_presentation_v1_info, nested inside presentation_config_ext_info.
        Presentations.resize(static_cast<std::size_t>(n_presentations));
        for (Ac4_Presentation& presentation : Presentations)
            ac4_presentation_info(presentation);
    }
    // The pointer refers to an element of Presentations, so it is cleared once the presentations
    // and groups are read, before a later resize of that vector could leave it dangling.
    Current_Presentation = nullptr;
    substream_index_table();
    if (Bits_Left() % 8) Skip_Bits(Bits_Left() % 8, "byte_align");
    Pop_Element();
    // Runs last because it follows the group indices of the presentations into Groups, which must
    // be complete by now. The final argument says that the data comes from the table of contents,
    // so channel modes are merged too.
    Summarize_Presentations(Presentations, Groups, false);
    return b_iframe_global;
}

void File_Ac4::add_emdf_list(Ac4_Presentation& p) {
    std::uint8_t value = 0;
    Read_Bits_UInt8(2, value, "n_add_emdf_substreams");
    // Coded values 1 to 3 are the count itself and 0 is the escape, so at least one emdf_info is
    // expected: 0 with extension 2 gives 6. The count is then limited to what the remaining bits
    // can hold before entries are appended.
    std::uint64_t count = value;
    if (value == 0) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(2, extension, "n_add_emdf_substreams");
        count = std::uint64_t{extension} + 4;
    }
    Clamp_Count_To_Element(count, Bits_Left(), Min_Emdf_Info_Bits, "n_add_emdf_substreams");
    for (std::uint64_t k = 0; k < count; ++k) {
        p.Emdf_Infos.emplace_back();
        emdf_info(p.Emdf_Infos.back());
    }
}

void File_Ac4::ac4_presentation_info(Ac4_Presentation& p) {
    Current_Presentation = &p;
    // A presentation can be the same object that an earlier frame filled, since resize keeps
    // existing elements. The lists are appended to further down, so without clearing them the old
    // references would stay in front of the new ones.
    p.Group_Indices.clear();
    p.Emdf_Infos.clear();
    p.Frame_Rate_Fraction = 0;
    Push_Element_Named("ac4_presentation_info");
    bool single = false;
    Read_Bit_Flag(single, "b_single_substream");
    if (!single) Read_Presentation_Config(p.presentation_config);
    Read_Unary_Count(p.presentation_version, "presentation_version");
    bool add_emdf = false;
    // Configuration 6 carries nothing but the EMDF list. The test of single is needed because
    // presentation_config is not read in that case and may still hold the value of an earlier
    // frame.
    if (!single && p.presentation_config == 6) {
        add_emdf = true;
    } else {
        Read_Bits_UInt8(3, p.mdcompat, "mdcompat");
        if (Open_If("b_presentation_id")) {
            Read_Variable_Bits(2, p.presentation_id, "presentation_id");
            Pop_Element();
        }
        // Has to come before the substream descriptions: it sets Frame_Rate_Factor, which decides
        // how many b_iframe flags ac4_substream_info reads and how many groups it creates.
        frame_rate_multiply_info();
        p.Emdf_Infos.emplace_back();
        emdf_info(p.Emdf_Infos.back());
        if (single) {
            ac4_substream_info(p);
        } else {
            bool hsf = false;
            Read_Bit_Flag(hsf, "b_hsf_ext");
            // The extension belongs to the first substream of the group the substream info before it created.
            const auto hsf_on_last_group = [&] {
                if (!Groups.empty() && !Groups.back().Substreams.empty()) {
                    ac4_hsf_ext_substream_info(Groups.back().Substreams.front(), true);
                } else {
                    // The extension's bits are in the stream whether or not the previous
                    // description produced a substream, for instance after a refused index.
                    // Reading them into a scratch object keeps the following fields aligned.
                    Ac4_Substream_Info unused;
                    ac4_hsf_ext_substream_info(unused, true);
                }
            };
            // Configurations 0 to 2 hold two substream descriptions, 3 and 4 hold three, and 5
            // holds one. The high sampling frequency extension sits directly after the first one,
            // so configuration 3 with the flag set reads substream, extension, substream,
            // substream.
            switch (p.presentation_config) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                ac4_substream_info(p);
                if (hsf) hsf_on_last_group();
                ac4_substream_info(p);
                if (p.presentation_config >= 3) ac4_substream_info(p);
                break;
            case 5:
                ac4_substream_info(p);
                if (hsf) hsf_on_last_group();
                break;
            // Configuration 6 was handled above, so this is reached for 7 and higher. Their
            // content is skipped by its announced length, except for the nested case in
            // presentation_config_ext_info.
            default:
                presentation_config_ext_info(p);
                break;
            }
        }
        Skip_Bit_Flag("b_pre_virtualized");
        Read_Bit_Flag(add_emdf, "b_add_emdf_substreams");
    }
    if (add_emdf) add_emdf_list(p);
    Pop_Element();
}

void File_Ac4::ac4_presentation_v1_info(Ac4_Presentation& p) {
    Current_Presentation = &p;
    // This method can also run on a presentation that ac4_presentation_info has partly filled,
    // when it is nested in the extension info. Clearing here makes the nested description replace
    // the lists collected so far instead of adding to them.
    p.Group_Indices.clear();
    p.Emdf_Infos.clear();
    p.Frame_Rate_Fraction = 0;
    Push_Element_Named("ac4_presentation_v1_info");
    bool single = false;
    Read_Bit_Flag(single, "b_single_substream_group");
    if (!single) Read_Presentation_Config(p.presentation_config);
    if (bitstream_version == 1)
        p.presentation_version = 0;
    else
        Read_Unary_Count(p.presentation_version, "presentation_version");
    // Counted apart from the specifiers, because two specifiers can belong to one group in this
    // count: configuration 1 reads 2 specifiers for 1 group, and configuration 4 reads 3 for 2.
    // N_Substream_Groups can therefore differ from the size of Group_Indices.
    std::uint8_t n_groups = 0;
    // Remains 255, meaning absent, for a single group and for configuration 6, where b_multi_pid
    // is not in the stream.
    std::uint8_t multi_pid = 255;
    bool add_emdf = false;
    if (!single && p.presentation_config == 6) {
        add_emdf = true;
    } else {
        if (bitstream_version != 1) Read_Bits_UInt8(3, p.mdcompat, "mdcompat");
        if (Open_If("b_presentation_id")) {
            Read_Variable_Bits(2, p.presentation_id, "presentation_id");
            Pop_Element();
        }
        frame_rate_multiply_info();
        Push_Element_Named("frame_rate_fractions_info");
        bool fraction = false;
        // Frame_Rate_Fraction is 0 without a fraction, 1 with the first flag alone and 3 when
        // b_frame_rate_fraction_is_4 is set as well. The second flag exists only for these three
        // frame rate indices and only after a set first flag.
        if (frame_rate_index >= 10 && frame_rate_index <= 12) {
            Read_Bit_Flag(fraction, "b_frame_rate_fraction");
            if (fraction) {
                p.Frame_Rate_Fraction = 1;
                bool is_4 = false;
                Read_Bit_Flag(is_4, "b_frame_rate_fraction_is_4");
                if (is_4) p.Frame_Rate_Fraction = 3;
            }
        } else if (frame_rate_index >= 5 && frame_rate_index <= 9 && Frame_Rate_Factor == 1) {
            Read_Bit_Flag(fraction, "b_frame_rate_fraction");
            if (fraction) p.Frame_Rate_Fraction = 1;
        }
        Pop_Element();
        p.Emdf_Infos.emplace_back();
        emdf_info(p.Emdf_Infos.back());
        if (Open_If("b_presentation_filter")) {
            Skip_Bit_Flag("b_enable_presentation");
            Pop_Element();
        }
        if (single) {
            ac4_sgi_specifier(p);
            n_groups = 1;
        } else {
            bool b_multi_pid = false;
            Read_Bit_Flag(b_multi_pid, "b_multi_pid");
            multi_pid = b_multi_pid ? 1 : 0;
            std::uint64_t specifiers = 0;
            switch (p.presentation_config) {
            case 0:
            case 2:
                specifiers = 2;
                n_groups = 2;
                break;
            case 1:
                specifiers = 2;
                n_groups = 1;
                break;
            case 3:
                specifiers = 3;
                n_groups = 3;
                break;
            case 4:
                specifiers = 3;
                n_groups = 2;
                break;
            case 5: {
                std::uint8_t value = 0;
                Read_Bits_UInt8(2, value, "n_substream_groups_minus2");
                // Coded values 0 to 2 give 2 to 4 groups. Value 3 is the escape and restarts the
                // count at 5, so an extension of 1 gives 6. The loop below uses the full count,
                // while the stored n_groups is capped to fit 8 bits.
                specifiers = value + 2u;
                if (value == 3) {
                    std::uint32_t extension = 0;
                    Read_Variable_Bits(2, extension, "n_substream_groups");
                    specifiers = std::uint64_t{extension} + 5;
                }
                Clamp_Count_To_Element(specifiers, Bits_Left(), Min_Group_Reference_Bits, "n_substream_groups");
                n_groups = static_cast<std::uint8_t>(std::min<std::uint64_t>(specifiers, 255));
                break;
            }
            default:
                presentation_config_ext_info(p);
                break;
            }
            for (std::uint64_t k = 0; k < specifiers; ++k)
                ac4_sgi_specifier(p);
        }
        Skip_Bit_Flag("b_pre_virtualized");
        Read_Bit_Flag(add_emdf, "b_add_emdf_substreams");
        Push_Element_Named("ac4_presentation_substream_info");
        Read_Bits_UInt8(1, p.b_alternative, "b_alternative");
        Read_Bits_UInt8(1, p.b_pres_ndot, "b_pres_ndot");
        std::uint8_t index = 255;
        if (Read_Substream_Index(index, 0)) {
            p.Substream_Index = index;
            // Substream_Kinds records what a substream index is used for, and the parsers in this
            // section of the stream agree on the codes: 1 audio, 2 high sampling frequency
            // extension, 3 EMDF payloads, 4 presentation, 5 object metadata.
            Substream_Kinds[index] = 4;
        }
        Pop_Element();
    }
    p.N_Substream_Groups = n_groups;
    p.b_multi_pid = multi_pid;
    if (add_emdf) add_emdf_list(p);
    Pop_Element();
}

void File_Ac4::ac4_sgi_specifier(Ac4_Presentation& p) {
    // In version 1 the group is described on the spot. The index is stored before the group is
    // appended, so it equals the position the new group gets, and the group number passed on
    // afterwards is the new size minus one.
    if (bitstream_version == 1) {
        p.Group_Indices.push_back(Groups.size());
        Groups.emplace_back();
        ac4_substream_group_info(Groups.back(), Groups.size() - 1);
        return;
    }
    std::uint8_t value = 0;
    Read_Bits_UInt8(3, value, "group_index");
    std::uint64_t group_index = value;
    if (value == 7) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(2, extension, "group_index");
        group_index += extension;
    }
    // A refused reference has consumed its bits but is not added, so the presentation ends up with
    // fewer indices than specifiers. The limit also makes the cast to 8 bits below lossless and
    // caps the number of groups at 255.
    if (group_index > Max_Index) {
        Mark_Data_Untrusted("group_index not valid");
        return;
    }
    Max_Group_Index = std::max(Max_Group_Index, static_cast<std::uint8_t>(group_index));
    p.Group_Indices.push_back(group_index);
}

void File_Ac4::presentation_config_ext_info(Ac4_Presentation& p) {
    Push_Element_Named("presentation_config_ext_info");
    std::uint8_t value = 0;
    Read_Bits_UInt8(5, value, "n_skip_bytes");
    std::uint64_t n_skip_bytes = value;
    if (Open_If("b_more_skip_bytes")) {
        std::uint32_t more = 0;
        Read_Variable_Bits(2, more, "n_skip_bytes");
        // The 5-bit field holds the low part of the length and the extension the part above it: 3
        // with an extension of 2 gives 3 + 64 = 67 bytes.
        n_skip_bytes += std::uint64_t{more} << 5;
        Pop_Element();
    }
    // In version 1, configuration 7 wraps a complete v1 presentation inside the skippable bytes.
    // That presentation may itself use configuration 7 and come back here, so the depth counter
    // limits the recursion that a damaged stream could otherwise drive without end.
    if (bitstream_version == 1 && p.presentation_config == 7 && Ext_Info_Depth < Ext_Info_Depth_Limit) {
        const std::uint64_t before = Bits_Left();
        ++Ext_Info_Depth;
        ac4_presentation_v1_info(p);
        --Ext_Info_Depth;
        // What the nested presentation consumed is rounded up to whole bytes and taken off the
        // announced length. With 10 bytes announced and 50 bits used, 6 bits are skipped, 7 bytes
        // are counted and 3 remain. If it used more than was announced, the remainder is 0 rather
        // than a wrapped negative number.
        std::uint64_t used = before - Bits_Left();
        if (used % 8) {
            Skip_Bits(8 - used % 8, "reserved");
            used += 8 - used % 8;
        }
        n_skip_bytes = used / 8 > n_skip_bytes ? 0 : n_skip_bytes - used / 8;
    }
    if (n_skip_bytes > Bits_Left() / 8) {
        Mark_Data_Untrusted("n_skip_bytes not valid");
        n_skip_bytes = Bits_Left() / 8;
    }
    Skip_Bits(n_skip_bytes * 8, "reserved");
    Pop_Element();
}

void File_Ac4::frame_rate_multiply_info() {
    Push_Element_Named("frame_rate_multiply_info");
    // The factor is a member shared by the whole parser, so it is reset here; otherwise a
    // presentation without a multiplier would inherit the one before it. The result is 1, 2 or 4,
    // and frame rate indices outside the listed cases read no bits at all.
    Frame_Rate_Factor = 1;
    switch (frame_rate_index) {
    case 2:
    case 3:
    case 4:
        if (Open_If("b_multiplier")) {
            bool multiplier_bit = false;
            Read_Bit_Flag(multiplier_bit, "multiplier_bit");
            Frame_Rate_Factor = multiplier_bit ? 4 : 2;
            Pop_Element();
        }
        break;
    case 0:
    case 1:
    case 7:
    case 8:
    case 9: {
        // These indices have a single flag, so the rate can at most be doubled, whereas indices 2
        // to 4 have a second bit that chooses between 2 and 4.
        bool multiplier = false;
        Read_Bit_Flag(multiplier, "b_multiplier");
        if (multiplier) Frame_Rate_Factor = 2;
        break;
    }
    default:
        break;
    }
    Pop_Element();
}

void File_Ac4::emdf_info(Ac4_Emdf_Info& e) {
    Push_Element_Named("emdf_info");
    std::uint8_t value = 0;
    Read_Bits_UInt8(2, value, "emdf_version");
    // The highest code of each field, 3 for the version and 7 for the key, announces an extension.
    // The values are not kept, but the extensions still have to be consumed to reach the next
    // field.
    if (value == 3) Skip_Variable_Bits(2, "emdf_version");
    Read_Bits_UInt8(3, value, "key_id");
    if (value == 7) Skip_Variable_Bits(3, "key_id");
    bool present = false;
    Read_Bit_Flag(present, "b_emdf_payloads_substream_info");
    if (present) {
        Push_Element_Named("emdf_payloads_substream_info");
        std::uint8_t index = 255;
        if (Read_Substream_Index(index, 0)) {
            e.Kind = 3;
            e.Substream_Index = index;
            Substream_Kinds[index] = 3;
        }
        Pop_Element();
    }
    Push_Element_Named("emdf_protection");
    std::uint8_t primary = 0;
    std::uint8_t secondary = 0;
    Read_Bits_UInt8(2, primary, "protection_length_primary");
    Read_Bits_UInt8(2, secondary, "protection_length_secondary");
    // Maps the 2-bit length codes to numbers of bits. A primary code of 2 and a secondary code of
    // 1 skip 32 and then 8 bits. Code 0 means that no protection field exists, so the lambda
    // returns before it traces one.
    static constexpr std::uint8_t Protection_Bits[4] = {0, 8, 32, 128};
    const auto skip = [this](std::uint8_t length, const char* name) {
        if (length == 0) return;
        Skip_Bits(Protection_Bits[length], name);
        if (Trace_Active) Trace_FieldInfo_Add_String("(" + std::to_string(Protection_Bits[length]) + " bits)");
    };
    skip(primary, "protection_bits_primary");
    skip(secondary, "protection_bits_secondary");
    Pop_Element();
    Pop_Element();
}

void File_Ac4::substream_index_table() {
    Push_Element_Named("substream_index_table");
    std::uint8_t value = 0;
    Read_Bits_UInt8(2, value, "n_substreams");
    // Coded 1 to 3 are literal and 0 is the escape that starts at 4, as in add_emdf_list.
    std::uint64_t n_substreams = value;
    if (value == 0) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(2, extension, "n_substreams");
        n_substreams = std::uint64_t{extension} + 4;
    }
    // With exactly one substream the stream may leave its size out. Substream_Sizes is then empty
    // while N_Substreams is 1, so readers of the sizes must not assume one entry per substream.
    bool size_present = true;
    if (n_substreams == 1) Read_Bit_Flag(size_present, "b_size_present");
    Substream_Sizes.clear();
    if (size_present) {
        Clamp_Count_To_Element(n_substreams, Bits_Left(), Min_Substream_Size_Bits, "n_substreams");
        for (std::uint64_t k = 0; k < n_substreams; ++k) {
            bool more = false;
            Read_Bit_Flag(more, "b_more_bits");
            std::uint16_t size = 0;
            Read_Bits_UInt16(10, size, "substream_size");
            // The 10-bit field holds the low bits and the extension everything above them. A size
            // of 5 with an extension of 64 gives 5 + 65536 = 65541 bytes, which would not fit the
            // 16-bit variable it was read into.
            std::uint64_t full = size;
            if (more) {
                std::uint32_t extension = 0;
                Read_Variable_Bits(2, extension, "substream_size");
                // The whole value: substreams of 64 KiB or more keep their size.
                full += std::uint64_t{extension} << 10;
                if (Trace_Active) Trace_FieldInfo_Add_UInt64(full);
            }
            Substream_Sizes.push_back(full);
        }
    }
    N_Substreams = static_cast<std::uint8_t>(std::min<std::uint64_t>(n_substreams, 255));
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Substream groups and substream descriptions

void File_Ac4::ac4_substream_group_info(Ac4_Group& g, std::uint64_t group_number) {
    // Reads one group: how many substreams it has, then their descriptions, either channel coded
    // or object based, then an optional content type. When b_substreams_present is clear the
    // descriptions carry no substream indices, so the flag is handed down to the methods that
    // would read them.
    Push_Element_Named("ac4_substream_group_info");
    bool present = false;
    Read_Bit_Flag(present, "b_substreams_present");
    Read_Bits_UInt8(1, g.b_hsf_ext, "b_hsf_ext");
    std::uint64_t count = 1;
    bool single = false;
    Read_Bit_Flag(single, "b_single_substream");
    if (!single) {
        std::uint8_t value = 0;
        Read_Bits_UInt8(2, value, "n_lf_substreams_minus2");
        // Coded 0 to 2 give 2 to 4 substreams, and 3 gives 5 plus the extension. The count is
        // limited by the bits left before it is used to size the vector.
        count = value + 2u;
        if (value == 3) {
            std::uint32_t extension = 0;
            Read_Variable_Bits(2, extension, "n_lf_substreams");
            count += extension;
        }
        Clamp_Count_To_Element(count, Bits_Left(), Min_Substream_Info_Bits, "n_lf_substreams");
    }
    Read_Bits_UInt8(1, g.b_channel_coded, "b_channel_coded");
    if (g.b_channel_coded) {
        g.Substreams.resize(static_cast<std::size_t>(count));
        for (Ac4_Substream_Info& s : g.Substreams) {
            // The version bit is in the stream only for bitstream version 1. For later versions
            // the value is fixed at 1, and reading a bit there would misalign the description that
            // follows.
            if (bitstream_version == 1)
                Read_Bits_UInt8(1, s.sus_ver, "sus_ver");
            else
                s.sus_ver = 1;
            ac4_substream_info_chan(s, group_number, present);
            // Extensions are interleaved: each one directly follows the substream it extends, so
            // it has to be read inside the loop and not after it.
            if (g.b_hsf_ext) ac4_hsf_ext_substream_info(s, present);
        }
    } else {
        bool oamd = false;
        Read_Bit_Flag(oamd, "b_oamd_substream");
        if (oamd) {
            g.Substreams.resize(1);
            Push_Element_Named("oamd_substream_info");
            Skip_Bit_Flag("b_oamd_ndot");
            std::uint8_t index = 255;
            if (present && Read_Substream_Index(index, 0)) Substream_Kinds[index] = 5;
            Ac4_Substream_Info& s = g.Substreams.front();
            s.Kind = 5;
            s.Substream_Index = index;
            s.channel_mode = 255;
            Pop_Element();
        }
        g.Substreams.resize(static_cast<std::size_t>(count));
        for (Ac4_Substream_Info& s : g.Substreams) {
            Read_Bits_UInt8(1, s.b_ajoc, "b_ajoc");
            if (s.b_ajoc)
                ac4_substream_info_ajoc(s, present);
            else
                ac4_substream_info_obj(s, present);
            if (g.b_hsf_ext) ac4_hsf_ext_substream_info(s, present);
        }
    }
    if (Open_If("b_content_type")) {
        content_type(g.content_classifier, g.Language);
        Pop_Element();
    }
    Pop_Element();
}

void File_Ac4::ac4_substream_info(Ac4_Presentation& p) {
    // Reads one description of the older syntax and turns it into groups with one substream each,
    // so that the summary can treat old and new streams alike. The values are gathered in locals
    // first, because the substream index comes last and decides whether groups are created.
    Push_Element_Named("ac4_substream_info");
    std::uint8_t classifier = 255;
    std::string language;
    std::uint8_t channel_mode = 255;
    Read_Huffman_Index(Channel_Mode_Codes_V0, channel_mode, "channel_mode");
    if (channel_mode == 12) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(2, extension, "channel_mode");
        channel_mode = Clamp_To_Index(12 + std::uint64_t{extension});
    }
    if (Trace_Active) Trace_FieldInfo_Add_String(Value_Name(Ac4_Channel_Mode_Names, channel_mode));
    if (fs_index != 0 && Open_If("b_sf_multiplier")) {
        Skip_Bit_Flag("sf_multiplier");
        Pop_Element();
    }
    if (Open_If("b_bitrate_info")) {
        Skip_Escaped_Field(3, 5, 1, "bitrate_indicator");
        Pop_Element();
    }
    // The bit exists only for channel modes 7 to 10, so its presence depends on the mode decoded
    // above, after the escape has been applied.
    if (channel_mode >= 7 && channel_mode <= 10) Skip_Bit_Flag("add_ch_base");
    if (Open_If("b_content_type")) {
        content_type(classifier, language);
        Pop_Element();
    }
    std::uint8_t b_iframe[4] = {};
    // A multiplied frame rate splits the audio over several substreams, one for each part of the
    // frame, each with its own b_iframe flag. The limit of 4 matches the size of the array.
    const std::uint8_t factor = std::min<std::uint8_t>(Frame_Rate_Factor, 4);
    for (std::uint8_t i = 0; i < factor; ++i)
        Read_Bits_UInt8(1, b_iframe[i], "b_iframe");
    std::uint8_t index = 255;
    if (Read_Substream_Index(index, factor - 1u)) {
        // The stream names just the first substream and the others follow it directly: index 5
        // with a factor of 2 creates two groups, for substreams 5 and 6. Both share channel mode,
        // classifier and language, but each takes its own b_iframe. A refused index creates no
        // group.
        for (std::uint8_t i = 0; i < factor; ++i) {
            p.Group_Indices.push_back(Groups.size());
            Ac4_Group& g = Groups.emplace_back();
            g.b_channel_coded = 1;
            g.content_classifier = classifier;
            g.Language = language;
            Ac4_Substream_Info& s = g.Substreams.emplace_back();
            s.Kind = 1;
            s.Substream_Index = static_cast<std::uint8_t>(index + i);
            s.b_iframe = b_iframe[i];
            s.sus_ver = 0;
            s.channel_mode = channel_mode;
            Substream_Kinds[s.Substream_Index] = 1;
        }
    }
    Pop_Element();
}

// sf_multiplier, bitrate_indicator, add_ch_base (for the coded channel modes 7 to 10), b_audio_ndot and the
// substream index that close the descriptions of version-2 substreams.
void File_Ac4::Sf_Bitrate_Ndot(Ac4_Substream_Info& s, bool b_substreams_present, std::uint8_t coded_channel_mode) {
    // Shared end of the channel, object and A-JOC descriptions. The object based ones pass 255 as
    // the coded channel mode, which lies outside 7 to 10 and so leaves out add_ch_base.
    if (fs_index == 1 && Open_If("b_sf_multiplier")) {
        Skip_Bit_Flag("sf_multiplier");
        Pop_Element();
    }
    if (Open_If("b_bitrate_info")) {
        Skip_Escaped_Field(3, 5, 1, "bitrate_indicator");
        Pop_Element();
    }
    if (coded_channel_mode >= 7 && coded_channel_mode <= 10) Skip_Bit_Flag("add_ch_base");
    std::uint8_t first_ndot = 0;
    const std::uint8_t factor = std::min<std::uint8_t>(Frame_Rate_Factor, 4);
    for (std::uint8_t i = 0; i < factor; ++i) {
        std::uint8_t ndot = 0;
        Read_Bits_UInt8(1, ndot, "b_audio_ndot");
        // One flag per part of a multiplied frame is consumed, but a single substream is described
        // here, so the first flag stands for it as b_iframe. With a factor of 4, the flags 1, 0,
        // 0, 0 give b_iframe 1.
        if (i == 0) first_ndot = ndot;
    }
    if (b_substreams_present) {
        std::uint8_t index = 255;
        if (Read_Substream_Index(index, 0)) {
            s.Substream_Index = index;
            s.b_iframe = first_ndot;
            Substream_Kinds[index] = 1;
        }
    }
}

void File_Ac4::ac4_substream_info_chan(Ac4_Substream_Info& s, std::uint64_t group_number, bool b_substreams_present) {
    s.Kind = 1;
    Push_Element_Named("ac4_substream_info_chan");
    std::uint8_t channel_mode = 255;
    Read_Huffman_Index(Channel_Mode_Codes_V2, channel_mode, "channel_mode");
    if (channel_mode == 16) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(2, extension, "channel_mode");
        channel_mode = Clamp_To_Index(16 + std::uint64_t{extension});
    }
    // Kept because the block below may change channel_mode to stereo, while the presence of
    // add_ch_base depends on the mode as it was coded. Passing on the changed value would drop
    // that bit and misread what follows.
    const std::uint8_t coded_channel_mode = channel_mode;
    // A 7-channel layout in a group of a presentation of version 2 carries immersive stereo.
    if (channel_mode >= 5 && channel_mode <= 10) {
        // Searches for a version 2 presentation that refers to this group and stops at the first.
        // A coded mode 8 then becomes Immersive_Stereo 3 with channel mode 1, so the range 5 to 10
        // maps to 0 to 5.
        for (const Ac4_Presentation& p : Presentations)
            if (p.presentation_version == 2 &&
                std::find(p.Group_Indices.begin(), p.Group_Indices.end(), group_number) != p.Group_Indices.end()) {
                s.Immersive_Stereo = static_cast<std::uint8_t>(channel_mode - 5);
                channel_mode = 1;
                break;
            }
    }
    s.channel_mode = channel_mode;
    // The core is the 7-channel layout without the top channels, and the LFE is kept: modes 11 and
    // 13 have none and get 5, while modes 12 and 14 have one and get 6. Other modes leave the core
    // as it was.
    if (channel_mode == 11 || channel_mode == 13) s.Channel_Mode_Core = 5;
    if (channel_mode == 12 || channel_mode == 14) s.Channel_Mode_Core = 6;
    if (Trace_Active) {
        Trace_FieldInfo_Add_String(Value_Name(Ac4_Channel_Mode_Names, channel_mode));
        if (s.Channel_Mode_Core != 255)
            Trace_FieldInfo_Add_String(Value_Name(Ac4_Channel_Mode_Names, s.Channel_Mode_Core));
        if (s.Immersive_Stereo != 255)
            Trace_FieldInfo_Add_String(Value_Name(Ac4_Immersive_Stereo_Names, s.Immersive_Stereo));
    }
    if (channel_mode >= 11 && channel_mode <= 14) {
        Read_Bits_UInt8(1, s.b_4_back_channels_present, "b_4_back_channels_present");
        Read_Bits_UInt8(1, s.b_centre_present, "b_centre_present");
        Read_Bits_UInt8(2, s.top_channels_present, "top_channels_present");
        // Turns the 2-bit code into a number of pairs: 0 gives none, 1 and 2 give one, 3 gives
        // two. The two single-pair codes differ in which pair is present, which this count does
        // not keep.
        s.Top_Channel_Pairs = s.top_channels_present == 3 ? 2 : (s.top_channels_present != 0 ? 1 : 0);
    }
    Sf_Bitrate_Ndot(s, b_substreams_present, coded_channel_mode);
    Pop_Element();
}

void File_Ac4::Bed_Lfe_Rule(Ac4_Substream_Info& s) {
    // Brings the LFE flag and bit 3 of the bed mask into agreement, whichever of them was set.
    // Flag 1 with mask 0x7 gives mask 0xF, and flag 0 with mask 0x3F sets the flag. The all-ones
    // value means that no mask was read, so it must not be tested for bits.
    if (s.Bed_Channel_Mask == 0xFFFFFFFFu) return;
    if (s.b_lfe)
        s.Bed_Channel_Mask |= 8;
    else
        s.b_lfe = (s.Bed_Channel_Mask >> 3) & 1;
}

void File_Ac4::ac4_substream_info_obj(Ac4_Substream_Info& s, bool b_substreams_present) {
    s.sus_ver = 1;
    s.Kind = 1;
    Push_Element_Named("ac4_substream_info_obj");
    Read_Bits_UInt8(3, s.n_objects_code, "n_objects_code");
    Read_Bits_UInt8(1, s.b_dynamic_objects, "b_dynamic_objects");
    if (s.b_dynamic_objects) {
        Read_Bits_UInt8(1, s.b_lfe, "b_lfe");
    } else {
        // Without dynamic objects the stream has no LFE flag. It starts at 0 and is then derived
        // from the bed mask by Bed_Lfe_Rule, if a mask is given.
        s.b_lfe = 0;
        if (Open_If("b_bed_objects")) {
            if (Open_If("b_bed_start")) {
                // The chain relies on Open_If consuming the flag even when it is clear: the next
                // condition then reads the next bit. Swapping two branches would therefore change
                // which bit is taken for which flag.
                if (Open_If("b_ch_assign_code")) {
                    std::uint8_t code = 0;
                    Read_Bits_UInt8(3, code, "bed_chan_assign_code");
                    s.Bed_Channel_Mask = Bed_Chan_Assign_Masks[code & 7];
                    Pop_Element();
                } else if (Open_If("b_nonstd_bed_channel_assignment")) {
                    Read_Bits_UInt32(17, s.Bed_Channel_Mask, "nonstd_bed_channel_assignment_mask");
                    Pop_Element();
                } else {
                    std::uint16_t mask = 0;
                    Read_Bits_UInt16(10, mask, "std_bed_channel_assignment_mask");
                    s.Bed_Channel_Mask = Expand_Bed_Channel_Mask(mask);
                }
                Bed_Lfe_Rule(s);
                Pop_Element();
            }
            Pop_Element();
        } else if (Open_If("b_isf")) {
            if (Open_If("b_isf_start")) {
                Skip_Bits_UInt8(3, "isf_config");
                Pop_Element();
            }
            Pop_Element();
        } else {
            std::uint8_t res_bytes = 0;
            Read_Bits_UInt8(4, res_bytes, "res_bytes");
            // The length is at most 15 bytes, from its 4-bit field, and the content is passed over
            // unread.
            Skip_Bits(res_bytes * 8u, "reserved_data");
        }
    }
    Sf_Bitrate_Ndot(s, b_substreams_present, 255);
    Pop_Element();
}

void File_Ac4::ac4_substream_info_ajoc(Ac4_Substream_Info& s, bool b_substreams_present) {
    s.sus_ver = 1;
    s.Kind = 1;
    Push_Element_Named("ac4_substream_info_ajoc");
    Read_Bits_UInt8(1, s.b_lfe, "b_lfe");
    Read_Bits_UInt8(1, s.b_static_dmx, "b_static_dmx");
    // A static downmix has a fixed layout of five full-band signals, so neither the number of
    // signals nor their assignment is in the stream, and the core channel mode is set from it at
    // the end.
    if (s.b_static_dmx) {
        s.n_fullband_dmx_signals = 5;
    } else {
        std::uint8_t value = 0;
        Read_Bits_UInt8(4, value, "n_fullband_dmx_signals_minus1");
        s.n_fullband_dmx_signals = static_cast<std::uint8_t>(value + 1);
        bed_dyn_obj_assignment(s, s.n_fullband_dmx_signals);
    }
    if (Open_If("b_oamd_common_data_present")) {
        Push_Element_Named("oamd_common_data");
        bool default_ratio = false;
        Read_Bit_Flag(default_ratio, "b_default_screen_size_ratio");
        if (!default_ratio) Skip_Bits_UInt8(5, "master_screen_size_ratio_code");
        Skip_Bit_Flag("b_bed_object_chan_distribute");
        if (Open_If("b_additional_data")) {
            std::uint8_t value = 0;
            Read_Bits_UInt8(1, value, "add_data_bytes_minus1");
            // A coded 0 means one byte. A coded 1 means two bytes plus the extension, so an
            // extension of 3 gives 5 bytes.
            std::uint64_t bytes = value + 1u;
            if (value == 1) {
                std::uint32_t extension = 0;
                Read_Variable_Bits(2, extension, "add_data_bytes");
                bytes += extension;
            }
            Clamp_Count_To_Element(bytes, Bits_Left(), 8, "add_data_bytes");
            Skip_Bits(bytes * 8, "add_data");
            Pop_Element();
        }
        // Two elements are open at this point, oamd_common_data and the flag that guards it, so
        // two pops are needed.
        Pop_Element();
        Pop_Element();
    }
    std::uint8_t value = 0;
    Read_Bits_UInt8(4, value, "n_fullband_upmix_signals_minus1");
    std::uint64_t upmix = value + 1u;
    if (value == 15) {
        std::uint32_t extension = 0;
        Read_Variable_Bits(3, extension, "n_fullband_upmix_signals");
        // Coded 0 to 14 give 1 to 15 signals, and 15 is the escape that starts at 16. The field in
        // the substream is capped at 255, but the uncapped count goes to bed_dyn_obj_assignment,
        // where it decides the width of a field.
        upmix = std::uint64_t{extension} + 16;
    }
    Clamp_Count_To_Element(upmix, Bits_Left(), 1, "n_fullband_upmix_signals");
    s.n_fullband_upmix_signals = static_cast<std::uint8_t>(std::min<std::uint64_t>(upmix, 255));
    // Writes the same Bed_Channel_Mask as the downmix assignment before it. If this second
    // assignment carries a bed, its mask replaces the first; if it has dynamic objects only, the
    // earlier mask stays.
    bed_dyn_obj_assignment(s, upmix);
    Sf_Bitrate_Ndot(s, b_substreams_present, 255);
    // Mode 3 holds five main channels and mode 4 adds the LFE, so the flag can simply be added. It
    // is done after both the flag and the assignments have been read, because Bed_Lfe_Rule may
    // still set b_lfe.
    if (s.b_static_dmx) s.Channel_Mode_Core = static_cast<std::uint8_t>(3 + s.b_lfe);
    Pop_Element();
}

void File_Ac4::bed_dyn_obj_assignment(Ac4_Substream_Info& s, std::uint64_t signals) {
    Push_Element_Named("bed_dyn_obj_assignment");
    bool flag = false;
    // One variable serves for the whole chain of flags, each of them deciding whether the next is
    // present. They are read without opening elements, so unlike after Open_If no pops are due
    // inside the branches.
    Read_Bit_Flag(flag, "b_dyn_objects_only");
    if (!flag) {
        Read_Bit_Flag(flag, "b_isf");
        if (flag) {
            Skip_Bits_UInt8(3, "isf_config");
        } else {
            Read_Bit_Flag(flag, "b_ch_assign_code");
            if (flag) {
                std::uint8_t code = 0;
                Read_Bits_UInt8(3, code, "bed_chan_assign_code");
                s.Bed_Channel_Mask = Bed_Chan_Assign_Masks[code & 7];
            } else {
                Read_Bit_Flag(flag, "b_chan_assign_mask");
                if (flag) {
                    Read_Bit_Flag(flag, "b_nonstd_bed_channel_assignment");
                    if (flag) {
                        Read_Bits_UInt32(17, s.Bed_Channel_Mask, "nonstd_bed_channel_assignment_mask");
                    } else {
                        std::uint16_t mask = 0;
                        Read_Bits_UInt16(10, mask, "std_bed_channel_assignment_mask");
                        s.Bed_Channel_Mask = Expand_Bed_Channel_Mask(mask);
                    }
                } else {
                    std::uint64_t count = 1;
                    if (signals >= 2) {
                        std::uint8_t bits = 0;
                        // Finds the smallest width that can number the signals: 5 to 8 signals
                        // need 3 bits and 9 need 4. A single signal has no count field at all and
                        // is taken as one bed signal.
                        while (bits < 32 && (std::uint64_t{1} << bits) < signals)
                            ++bits;
                        std::uint32_t minus1 = 0;
                        Read_Bits_UInt32(bits, minus1, "n_bed_signals_minus1");
                        count = static_cast<std::uint32_t>(minus1 + 1); // a count that wraps to 0 reads nothing
                    }
                    Clamp_Count_To_Element(count, Bits_Left(), 4, "n_bed_signals");
                    // Starts from an empty mask because the value for absent has all bits set, and
                    // adding channels to it with OR would change nothing.
                    s.Bed_Channel_Mask = 0;
                    for (std::uint64_t k = 0; k < count; ++k) {
                        std::uint8_t channel = 0;
                        Read_Bits_UInt8(4, channel, "nonstd_bed_channel_assignment");
                        if (Trace_Active) Trace_FieldInfo_Add_Text(Bed_Channel_Names[channel & 15]);
                        // A channel named twice sets the same bit again, so the mask can hold
                        // fewer channels than the count that was read.
                        s.Bed_Channel_Mask |= 1u << (channel & 15);
                    }
                }
            }
            Bed_Lfe_Rule(s);
        }
    }
    Pop_Element();
}

void File_Ac4::ac4_hsf_ext_substream_info(Ac4_Substream_Info& s, bool b_substreams_present) {
    Push_Element_Named("ac4_hsf_ext_substream_info");
    std::uint8_t index = 255;
    // The order of the conditions matters: without substreams present the index is not in the
    // stream, and the short circuit keeps it from being read.
    if (b_substreams_present && Read_Substream_Index(index, 0)) {
        s.Hsf_Substream_Index = index;
        Substream_Kinds[index] = 2;
    }
    Pop_Element();
}

void File_Ac4::content_type(std::uint8_t& classifier, std::string& language) {
    Push_Element_Named("content_type");
    std::uint8_t content_classifier = 0;
    Read_Bits_UInt8(3, content_classifier, "content_classifier");
    if (Trace_Active) Trace_FieldInfo_Add_String(Value_Name(Ac4_Content_Classifier_Names, content_classifier));
    if (Open_If("b_language_indicator")) {
        if (Open_If("b_serialized_language_tag")) {
            Skip_Bit_Flag("b_start_tag");
            // A tag sent in chunks over several frames is skipped and not assembled, so the
            // language passed in keeps its value. Only a tag that is complete in this table
            // replaces it.
            Skip_Bits_UInt16(16, "language_tag_chunk");
            Pop_Element();
        } else {
            std::uint8_t n_bytes = 0;
            Read_Bits_UInt8(6, n_bytes, "n_language_tag_bytes");
            language.clear();
            for (std::uint8_t k = 0; k < n_bytes; ++k) {
                std::uint8_t byte = 0;
                Read_Bits_UInt8(8, byte, "language_tag_bytes");
                // Bytes outside ASCII become a question mark, so the string stays valid text
                // whatever the stream contains.
                language += byte >= 0x80 ? '?' : static_cast<char>(byte);
            }
        }
        Pop_Element();
    }
    classifier = content_classifier;
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Presentation summary

std::uint8_t File_Ac4::Merge_Channel_Modes(std::uint8_t a, std::uint8_t b) {
    // Values above 15 count as unknown and give way to the other mode; if both are unknown the
    // result is 255. Mode 15 exceeds the others in main and LFE channels and wins outright.
    if (a > 15) return b <= 15 ? b : 255;
    if (b > 15) return a;
    if (a == 15 || b == 15) return 15;
    // Takes the first mode with room for both inputs in all three columns, which need not be one
    // of the two. Mode 5 with seven main channels and mode 4 with five plus LFE give mode 6, seven
    // plus LFE. Mode 14 has the highest number in each column among 0 to 14, so the search
    // succeeds for them.
    for (std::uint8_t i = 0; i < 15; ++i) {
        bool holds = true;
        for (int k = 0; k < 3; ++k)
            holds = holds && Channel_Mode_Capacities[i][k] >= Channel_Mode_Capacities[a][k] &&
                    Channel_Mode_Capacities[i][k] >= Channel_Mode_Capacities[b][k];
        if (holds) return i;
    }
    return 255;
}

void File_Ac4::Summarize_Presentations(std::vector<Ac4_Presentation>& presentations,
                                       const std::vector<Ac4_Group>& groups, bool from_dsi) {
    for (Ac4_Presentation& p : presentations) {
        p.Languages.clear();
        // Without group references there is nothing to merge. The channel modes already in the
        // presentation are kept, and the core is dropped only when it says the same as the full
        // mode.
        if (p.Group_Indices.empty()) {
            if (p.Channel_Mode == p.Channel_Mode_Core) p.Channel_Mode_Core = 255;
            continue;
        }
        bool objects = false;
        bool object_without_core = false;
        for (const std::uint64_t index : p.Group_Indices) {
            // A reference can point past the groups that were read, and such an index is passed
            // over instead of being used.
            if (index >= groups.size()) continue;
            const Ac4_Group& g = groups[static_cast<std::size_t>(index)];
            // Only groups whose classifier is 0, 1 or 4 contribute a language. Repeats are kept,
            // so two groups in the same language list it twice, joined by the separator.
            if (!g.Language.empty() &&
                (g.content_classifier == 0 || g.content_classifier == 1 || g.content_classifier == 4)) {
                if (!p.Languages.empty()) p.Languages += " / ";
                p.Languages += g.Language;
            }
            for (const Ac4_Substream_Info& s : g.Substreams) {
                if (s.Kind != 1) continue;
                if (p.N_Audio_Substreams < 255) ++p.N_Audio_Substreams;
                // For descriptions from the DSI just the languages and the number of audio
                // substreams are taken from the groups. The channel modes and the fields below
                // stay as the presentation already holds them.
                if (from_dsi) continue;
                if (g.b_channel_coded) {
                    p.Channel_Mode = Merge_Channel_Modes(p.Channel_Mode, s.channel_mode);
                    p.Channel_Mode_Core = Merge_Channel_Modes(p.Channel_Mode_Core, s.Channel_Mode_Core);
                } else {
                    objects = true;
                    // An A-JOC substream with a static downmix is the one object based case with a
                    // channel layout as its core. One other object substream is enough to discard
                    // the core of the whole presentation below.
                    if (s.b_ajoc && s.b_static_dmx)
                        p.Channel_Mode_Core = Merge_Channel_Modes(p.Channel_Mode_Core, s.Channel_Mode_Core);
                    else
                        object_without_core = true;
                }
                // The first substream with an immersive stereo mode decides, and later ones do not
                // replace it.
                if (s.Immersive_Stereo != 255 && p.Immersive_Stereo == 255) p.Immersive_Stereo = s.Immersive_Stereo;
                if (s.channel_mode >= 11 && s.channel_mode <= 14) {
                    if (s.b_4_back_channels_present) p.b_4_back_channels_present = 1;
                    if (s.b_centre_present) p.b_centre_present = 1;
                    p.Top_Channel_Pairs = std::max(p.Top_Channel_Pairs, s.Top_Channel_Pairs);
                }
            }
        }
        // Objects have no fixed channel layout, so one object substream removes the channel mode
        // of the presentation. This has to come before the next comparison: a core of 4 next to a
        // merged mode of 4 would be dropped as a duplicate, although it is the only layout left.
        if (objects) p.Channel_Mode = 255;
        if (object_without_core || p.Channel_Mode_Core == p.Channel_Mode) p.Channel_Mode_Core = 255;
    }
}

} // namespace orbicle
