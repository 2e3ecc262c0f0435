// The general-audio raw data block of AAC Main, LC, SSR and LTP (ISO/IEC 14496-3 4.4.2): its syntactic elements
// walked down to the last Huffman codeword, without decoding any audio, to check that the block ends with END and
// carries the announced channels, to notice gain control and noise substitution, and to reach the fill elements.
#include "parsers/audio/aac/File_Aac.h"

#include "parsers/audio/aac/Aac_Codeword_Walk.h"
#include "parsers/audio/aac/Aac_Huffman_Tables.h"

#include <algorithm>
#include <vector>

namespace orbicle {

namespace {

constexpr std::uint8_t Aac_Id_Sce = 0;
constexpr std::uint8_t Aac_Id_Cpe = 1;
constexpr std::uint8_t Aac_Id_Cce = 2;
constexpr std::uint8_t Aac_Id_Lfe = 3;
constexpr std::uint8_t Aac_Id_Dse = 4;
constexpr std::uint8_t Aac_Id_Pce = 5;
constexpr std::uint8_t Aac_Id_Fil = 6;
constexpr std::uint8_t Aac_Id_End = 7;

constexpr std::uint8_t Aac_Eight_Short_Sequence = 2;
constexpr std::uint8_t Aac_Noise_Hcb = 13;

const char* const Aac_Element_Names[8] = {"SCE - single_channel_element",
                                          "CPE - channel_pair_element",
                                          "CCE - coupling_channel_element",
                                          "LFE - lfe_channel_element",
                                          "DSE - data_stream_element",
                                          "PCE - program_config_element",
                                          "FIL - fill_element",
                                          "END - End"};

const char* const Aac_Window_Sequence_Names[4] = {"ONLY_LONG_SEQUENCE", "LONG_START_SEQUENCE", "EIGHT_SHORT_SEQUENCE",
                                                  "LONG_STOP_SEQUENCE"};

// Scale-factor band offsets of ISO/IEC 14496-3 (swb_offset_long_window, swb_offset_short_window): the band count,
// then count + 1 offsets.
constexpr std::uint16_t Aac_Swb_Long_96[] = {41,  0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,
                                             56,  64,  72,  80,  88,  96,  108, 120, 132, 144, 156, 172, 188, 212, 240,
                                             276, 320, 384, 448, 512, 576, 640, 704, 768, 832, 896, 960, 1024};
constexpr std::uint16_t Aac_Swb_Long_64[] = {47,  0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,
                                             48,  52,  56,  64,  72,  80,  88,  100, 112, 124, 140, 156, 172,
                                             192, 216, 240, 268, 304, 344, 384, 424, 464, 504, 544, 584, 624,
                                             664, 704, 744, 784, 824, 864, 904, 944, 984, 1024};
constexpr std::uint16_t Aac_Swb_Long_48[] = {49,  0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  48,
                                             56,  64,  72,  80,  88,  96,  108, 120, 132, 144, 160, 176, 196,
                                             216, 240, 264, 292, 320, 352, 384, 416, 448, 480, 512, 544, 576,
                                             608, 640, 672, 704, 736, 768, 800, 832, 864, 896, 928, 1024};
constexpr std::uint16_t Aac_Swb_Long_32[] = {51,  0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  48,  56,
                                             64,  72,  80,  88,  96,  108, 120, 132, 144, 160, 176, 196, 216, 240,
                                             264, 292, 320, 352, 384, 416, 448, 480, 512, 544, 576, 608, 640, 672,
                                             704, 736, 768, 800, 832, 864, 896, 928, 960, 992, 1024};
constexpr std::uint16_t Aac_Swb_Long_24[] = {47,  0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,
                                             52,  60,  68,  76,  84,  92,  100, 108, 116, 124, 136, 148, 160,
                                             172, 188, 204, 220, 240, 260, 284, 308, 336, 364, 396, 432, 468,
                                             508, 552, 600, 652, 704, 768, 832, 896, 960, 1024};
constexpr std::uint16_t Aac_Swb_Long_16[] = {
    43,  0,   8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  100, 112, 124, 136, 148, 160, 172, 184, 196, 212,
    228, 244, 260, 280, 300, 320, 344, 368, 396, 424, 456, 492, 532, 572, 616, 664, 716, 772, 832, 896, 960, 1024};
constexpr std::uint16_t Aac_Swb_Long_8[] = {40,  0,   12,  24,  36,  48,  60,  72,  84,  96,  108, 120, 132, 144,
                                            156, 172, 188, 204, 220, 236, 252, 268, 288, 308, 328, 348, 372, 396,
                                            420, 448, 476, 508, 544, 580, 620, 664, 712, 764, 820, 880, 944, 1024};
constexpr std::uint16_t Aac_Swb_Short_96[] = {12, 0, 4, 8, 12, 16, 20, 24, 32, 40, 48, 64, 92, 128};
constexpr std::uint16_t Aac_Swb_Short_48[] = {14, 0, 4, 8, 12, 16, 20, 28, 36, 44, 56, 68, 80, 96, 112, 128};
constexpr std::uint16_t Aac_Swb_Short_24[] = {15, 0, 4, 8, 12, 16, 20, 24, 28, 36, 44, 52, 64, 76, 92, 108, 128};
constexpr std::uint16_t Aac_Swb_Short_16[] = {15, 0, 4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 60, 72, 88, 108, 128};
constexpr std::uint16_t Aac_Swb_Short_8[] = {15, 0, 4, 8, 12, 16, 20, 24, 28, 36, 44, 52, 60, 72, 88, 108, 128};

const std::uint16_t* const Aac_Swb_Long[13] = {Aac_Swb_Long_96, Aac_Swb_Long_96, Aac_Swb_Long_64, Aac_Swb_Long_48,
                                               Aac_Swb_Long_48, Aac_Swb_Long_32, Aac_Swb_Long_24, Aac_Swb_Long_24,
                                               Aac_Swb_Long_16, Aac_Swb_Long_16, Aac_Swb_Long_16, Aac_Swb_Long_8,
                                               Aac_Swb_Long_8};
const std::uint16_t* const Aac_Swb_Short[13] = {Aac_Swb_Short_96, Aac_Swb_Short_96, Aac_Swb_Short_96, Aac_Swb_Short_48,
                                                Aac_Swb_Short_48, Aac_Swb_Short_48, Aac_Swb_Short_24, Aac_Swb_Short_24,
                                                Aac_Swb_Short_16, Aac_Swb_Short_16, Aac_Swb_Short_16, Aac_Swb_Short_8,
                                                Aac_Swb_Short_8};

} // namespace

const std::uint16_t* Aac_Swb_Offsets(bool short_window, std::uint8_t index) {
    if (index >= 13) return nullptr;
    return short_window ? Aac_Swb_Short[index] : Aac_Swb_Long[index];
}

namespace {

// PRED_SFB_MAX by sampling frequency index.
constexpr std::uint8_t Pred_Sfb_Max[13] = {33, 33, 38, 40, 40, 40, 41, 41, 37, 37, 37, 34, 34};

// Widths of aloccode by window sequence: for the first window and the later ones.
constexpr std::uint8_t Aac_Aloccode_Bits[4][2] = {{5, 0}, {4, 2}, {2, 2}, {4, 5}};
constexpr std::uint8_t Aac_Gain_Control_Windows[4] = {1, 2, 8, 2};

} // namespace

namespace {

// The next 32 bits of the reader, first bit highest, when 4 bytes are held from the byte of the next bit: at
// least 25 of them are the reader's (a codeword with its sign bits takes at most 20).
bool Aac_Peek_Window(const vosk::Msb_Bit_Reader& reader, std::uint32_t& window) {
    const unsigned unread = static_cast<unsigned>(reader.Bits_Remaining & 7);
    const unsigned used = unread != 0 ? 8 - unread : 0;
    if (reader.Bits_Remaining + used < 32) return false;
    const std::uint8_t* p = unread != 0 ? reader.Next_Byte - 1 : reader.Next_Byte;
    window = (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]) << used;
    return true;
}

// The next bits of a reader, first bit highest, refilled byte by byte; Commit moves the reader past the bits
// consumed.
struct Aac_Bit_Cache {
    const std::uint8_t* Next = nullptr;
    const std::uint8_t* End = nullptr;
    std::uint64_t Bits = 0;
    unsigned Count = 0;
    std::uint64_t Consumed = 0;

    void Attach(const vosk::Msb_Bit_Reader& reader) {
        const unsigned unread = static_cast<unsigned>(reader.Bits_Remaining & 7);
        Next = unread != 0 ? reader.Next_Byte - 1 : reader.Next_Byte;
        End = Next + (reader.Bits_Remaining + (unread != 0 ? 8 - unread : 0) + 7) / 8;
        if (unread != 0) {
            Bits = std::uint64_t(*Next++ & ((1u << unread) - 1)) << (64 - unread);
            Count = unread;
        }
    }
    bool Holds(unsigned count) {
        while (Count <= 56 && Next != End) {
            Bits |= std::uint64_t(*Next++) << (56 - Count);
            Count += 8;
        }
        return Count >= count;
    }
    void Consume(unsigned count) {
        Bits <<= count;
        Count -= count;
        Consumed += count;
    }
    void Commit(vosk::Msb_Bit_Reader& reader) {
        reader.Skip_Bits(Consumed);
        Consumed = 0;
    }
};

// For the scale-factor tree: where the first 8 bits lead (a leaf, or the node to go on from) and how many of them.
struct Aac_Scale_Factor_Prefixes {
    Aac_Walk_Prefix Prefix[256];
    Aac_Scale_Factor_Prefixes() {
        const auto& tree = Aac_Huffman::Scale_Factor_Tree();
        for (unsigned prefix = 0; prefix < 256; ++prefix) {
            std::size_t node = 0;
            std::uint8_t length = 0;
            do {
                node += tree[node][(prefix >> (7 - length)) & 1];
                ++length;
            } while (length < 8 && node <= 240 && tree[node][1] != 0);
            Prefix[prefix] = {static_cast<std::uint16_t>(node), length};
        }
    }
};

const Aac_Scale_Factor_Prefixes& Aac_Sf_Prefixes() {
    static const Aac_Scale_Factor_Prefixes prefixes;
    return prefixes;
}

} // namespace

void File_Aac::Skip_Rest(const char* name) {
    if (Bits_Left() != 0) Skip_Bits(Bits_Left(), name);
}

// ---------------------------------------------------------------------------------------------------------------
// Access unit and block

void File_Aac::payload(std::int64_t end_bits) {
    const std::uint64_t stop = end_bits < 0 ? 0 : static_cast<std::uint64_t>(end_bits);
    const std::uint64_t count = Bits_Left() > stop ? Bits_Left() - stop : 0;
    if (AudioObjectType == 2) {
        if (!Blocks_Walked()) {
            // Passed over up to its end only: a LATM element goes on behind it.
            if (count != 0) Skip_Bits(count, "raw_data_block");
            return;
        }
        raw_data_block();
        // The access unit fills its slot (LATM): what the block left of it is not the next field.
        if (end_bits >= 0 && Bits_Left() > stop) Skip_Bits(Bits_Left() - stop, "padding");
        return;
    }
    if (AudioObjectType == 42) {
        Parse_UsacFrame(end_bits < 0 ? UINT64_MAX : stop);
        return;
    }
    if (count != 0) Skip_Bits(count, "payload");
    Frames_To_Fill = Frame_Count;
}

bool File_Aac::Audio_Errors_Empty() {
    if (Count_Streams(StreamKind::Audio) != 0) return Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Errors").empty();
    for (const auto& [name, value] : Pending_Fields[static_cast<std::size_t>(StreamKind::Audio)])
        if (name == u"Errors" && !value.empty()) return false;
    return true;
}

// Blocks are walked at "file_macroblocks_parse" 1 or more, and at 0 (the default) until the stream is filled.
bool File_Aac::Blocks_Walked() const {
    return Macroblocks_Parse > 0 || (Macroblocks_Parse == 0 && !Is_Filled());
}

void File_Aac::raw_data_block() {
    if (!Blocks_Walked()) {
        Skip_Rest("raw_data_block");
        return;
    }
    if (Asc_SamplingFrequencyIndex >= 13) {
        Mark_Data_Untrusted("(Problem)");
        Skip_Rest("(Problem)");
        return;
    }

    Push_Element_Named("raw_data_block");
    Block_Element_Index = 0;
    Decoded_Channel_Count = 0;
    Gain_Control_In_Block = false;
    Section_Codebook_Record = {};
    std::uint8_t id = 0;
    bool end_found = false;
    while (Bits_Left() != 0 && Is_Element_Usable()) {
        const std::uint8_t previous_id = id;
        Push_Element();
        Read_Bits_UInt8(3, id, "id_syn_ele");
        if (Trace_Active) {
            if (Trace_Level > 0.7F) Trace_FieldInfo_Add_Text(Aac_Element_Names[id]);
            Label_Element(Aac_Element_Names[id]);
        }
        // Inside the elements no trace node is made, except for a program configuration.
        const bool trace_saved = Trace_Active;
        if (id != Aac_Id_Pce) Trace_Active = false;
        switch (id) {
        case Aac_Id_Sce:
        case Aac_Id_Lfe:
            Skip_Bits_UInt8(4, "element_instance_tag");
            common_window = 0;
            individual_channel_stream(false, false);
            break;
        case Aac_Id_Cpe: {
            Skip_Bits_UInt8(4, "element_instance_tag");
            Read_Bits_UInt8(1, common_window, "common_window");
            if (common_window) {
                ics_info();
                std::uint8_t ms_mask_present = 0;
                Read_Bits_UInt8(2, ms_mask_present, "ms_mask_present");
                if (ms_mask_present == 1) {
                    Push_Element_Named("ms_mask");
                    for (std::uint8_t g = 0; g < num_window_groups; ++g) {
                        Push_Element_Named("window");
                        Skip_Bits(max_sfb[0], "ms_used[g][sfb]");
                        Pop_Element();
                    }
                    Pop_Element();
                }
            }
            const bool common = common_window != 0;
            individual_channel_stream(common, false);
            if (Is_Element_Usable())
                individual_channel_stream(common, false);
            else
                Skip_Rest("(Problem)");
            common_window = 0;
            break;
        }
        case Aac_Id_Cce:
            coupling_channel_element();
            break;
        case Aac_Id_Dse: {
            std::uint8_t tag = 0, count = 0;
            bool align = false;
            Read_Bits_UInt8(4, tag, "element_instance_tag");
            Read_Bit_Flag(align, "data_byte_align_flag");
            Read_Bits_UInt8(8, count, "count");
            std::uint16_t bytes = count;
            if (count == 255) {
                std::uint8_t esc_count = 0;
                Read_Bits_UInt8(8, esc_count, "esc_count");
                bytes = static_cast<std::uint16_t>(bytes + esc_count);
            }
            if (align && Bits_Left() % 8 != 0) Skip_Bits(Bits_Left() % 8, "byte_alignment");
            Push_Element_Named("data_stream_byte[element_instance_tag]");
            Skip_Bits(std::uint64_t(bytes) * 8, "[i]");
            Pop_Element();
            break;
        }
        case Aac_Id_Pce:
            program_config_element();
            break;
        case Aac_Id_Fil: {
            std::uint8_t count4 = 0;
            Read_Bits_UInt8(4, count4, "count");
            std::uint16_t count = count4;
            if (count4 == 15) {
                std::uint8_t esc_count = 0;
                Read_Bits_UInt8(8, esc_count, "esc_count");
                count = static_cast<std::uint16_t>(15 + esc_count - 1);
            }
            if (count != 0 && Is_Element_Usable()) {
                const std::uint64_t bits = std::uint64_t(count) * 8;
                if (Bits_Left() < bits)
                    Skip_Rest("(Error)");
                else
                    extension_payload(Bits_Left() - bits, previous_id);
            }
            break;
        }
        case Aac_Id_End:
        default:
            end_found = true;
            break;
        }
        if (id <= Aac_Id_Lfe) ++Block_Element_Index;
        Trace_Active = trace_saved;
        Pop_Element();
        if (end_found) break;
    }

    if (Is_Element_Usable() && !end_found) Mark_Data_Untrusted("Not ending by END element");
    if (Is_Element_Usable() && Bits_Left() % 8 != 0) Skip_Bits(Bits_Left() % 8, "byte_alignment");
    const bool count_differs = Adts_Channel_Count != 0 && Adts_Channel_Count != Decoded_Channel_Count;
    if ((!end_found || count_differs) && Audio_Errors_Empty()) {
        if (!end_found) Fill_Field_By_Name(StreamKind::Audio, 0, "Errors", u"Missing ID_END");
        if (count_differs) Fill_Field_By_Name(StreamKind::Audio, 0, "Errors", u"Incoherent count of channels");
    }
    if (Is_Sub_Parser && Mode == Mode_Payload && (!Is_Element_Usable() || !end_found)) Report_Out_Of_Data("AAC");
    const bool usable = Is_Element_Usable();
    Pop_Element();
    if (usable && Gain_Control_In_Block) Gain_Control_Present = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Channel streams

void File_Aac::ics_info() {
    Push_Element_Named("ics_info");
    Skip_Bit_Flag("ics_reserved_bit");
    Read_Bits_UInt8(2, window_sequence, "window_sequence");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Aac_Window_Sequence_Names[window_sequence]);
    Skip_Bit_Flag("window_shape");
    if (window_sequence == Aac_Eight_Short_Sequence) {
        Read_Bits_UInt8(4, max_sfb[0], "max_sfb");
        Read_Bits_UInt8(7, scale_factor_grouping, "scale_factor_grouping");
    } else {
        bool predictor_data_present = false;
        Read_Bits_UInt8(6, max_sfb[0], "max_sfb");
        Read_Bit_Flag(predictor_data_present, "predictor_data_present");
        if (predictor_data_present) {
            if (AudioObjectType == 1) {
                bool predictor_reset = false;
                Read_Bit_Flag(predictor_reset, "predictor_reset");
                if (predictor_reset) Skip_Bits_UInt8(5, "predictor_reset_group_number");
                const std::uint8_t bands = std::min(max_sfb[0], Pred_Sfb_Max[Asc_SamplingFrequencyIndex]);
                for (std::uint8_t sfb = 0; sfb < bands; ++sfb)
                    Skip_Bit_Flag("prediction_used[sfb]");
            } else {
                bool ltp_data_present = false;
                Read_Bit_Flag(ltp_data_present, "ltp_data_present");
                if (ltp_data_present) ltp_data();
                if (common_window) {
                    Read_Bit_Flag(ltp_data_present, "ltp_data_present");
                    if (ltp_data_present) ltp_data();
                }
            }
        }
    }
    Pop_Element();

    num_window_groups = 1;
    window_group_length[0] = 1;
    if (window_sequence != Aac_Eight_Short_Sequence) {
        const std::uint16_t* table = Aac_Swb_Long[Asc_SamplingFrequencyIndex];
        num_windows = 1;
        num_swb = static_cast<std::uint8_t>(table[0]);
        for (std::uint8_t i = 0; i <= num_swb; ++i)
            sect_sfb_offset[0][i] = std::min<std::uint16_t>(table[1 + i], Frame_Length);
        return;
    }
    const std::uint16_t* table = Aac_Swb_Short[Asc_SamplingFrequencyIndex];
    num_windows = 8;
    num_swb = static_cast<std::uint8_t>(table[0]);
    for (std::uint8_t w = 0; w < 7; ++w) {
        if (scale_factor_grouping & (1 << (6 - w))) {
            ++window_group_length[num_window_groups - 1];
        } else {
            window_group_length[num_window_groups] = 1;
            ++num_window_groups;
        }
    }
    for (std::uint8_t g = 0; g < num_window_groups; ++g)
        for (std::uint8_t i = 0; i <= num_swb; ++i)
            sect_sfb_offset[g][i] = static_cast<std::uint16_t>(table[1 + i] * window_group_length[g]);
}

void File_Aac::individual_channel_stream(bool common_window_flag, bool scale_flag) {
    Push_Element_Named("individual_channel_stream");
    Skip_Bits_UInt8(8, "global_gain");
    if (!common_window_flag && !scale_flag) ics_info();
    if (!Is_Element_Usable()) {
        Skip_Rest("(Problem)");
        Pop_Element();
        return;
    }
    section_data();
    if (!Is_Element_Usable()) {
        Skip_Rest("?");
        Pop_Element();
        return;
    }
    scale_factor_data();
    if (!Is_Element_Usable()) {
        Skip_Rest("(Problem)");
        Pop_Element();
        return;
    }
    if (!scale_flag) {
        bool present = false;
        Read_Bit_Flag(present, "pulse_data_present");
        if (present) {
            std::uint8_t number_pulse = 0;
            Read_Bits_UInt8(2, number_pulse, "number_pulse");
            Skip_Bits_UInt8(6, "pulse_start_sfb");
            for (std::uint8_t i = 0; i <= number_pulse; ++i) {
                Skip_Bits_UInt8(5, "pulse_offset[i]");
                Skip_Bits_UInt8(4, "pulse_amp[i]");
            }
        }
        Read_Bit_Flag(present, "tns_data_present");
        if (present) {
            const bool short_windows = window_sequence == Aac_Eight_Short_Sequence;
            for (std::uint8_t w = 0; w < num_windows && Is_Element_Usable(); ++w) {
                std::uint8_t n_filt = 0;
                Read_Bits_UInt8(short_windows ? 1 : 2, n_filt, "n_filt[w]");
                if (n_filt == 0) continue;
                std::uint8_t coef_res = 0;
                Read_Bits_UInt8(1, coef_res, "coef_res[w]");
                for (std::uint8_t filt = 0; filt < n_filt; ++filt) {
                    std::uint8_t order = 0;
                    Skip_Bits_UInt8(short_windows ? 4 : 6, "length[w][filt]");
                    Read_Bits_UInt8(short_windows ? 3 : 5, order, "order[w][filt]");
                    if (order == 0) continue;
                    std::uint8_t coef_compress = 0;
                    Skip_Bit_Flag("direction[w][filt]");
                    Read_Bits_UInt8(1, coef_compress, "coef_compress[w][filt]");
                    const std::uint8_t bits = static_cast<std::uint8_t>(coef_res + 3 - coef_compress);
                    for (std::uint8_t i = 0; i < order; ++i)
                        Skip_Bits_UInt8(bits, "coef[w][filt][i]");
                }
            }
        }
        Read_Bit_Flag(present, "gain_control_data_present");
        if (present) {
            Gain_Control_In_Block = true;
            Push_Element_Named("gain_control_data");
            std::uint8_t max_band = 0;
            Read_Bits_UInt8(2, max_band, "max_band");
            const std::uint8_t windows = Aac_Gain_Control_Windows[window_sequence];
            for (std::uint8_t bd = 1; bd <= max_band; ++bd)
                for (std::uint8_t wd = 0; wd < windows; ++wd) {
                    std::uint8_t adjust_num = 0;
                    Read_Bits_UInt8(3, adjust_num, "adjust_num[bd][wd]");
                    const std::uint8_t loc_bits = Aac_Aloccode_Bits[window_sequence][wd == 0 ? 0 : 1];
                    for (std::uint8_t ad = 0; ad < adjust_num; ++ad) {
                        Skip_Bits_UInt8(4, "alevcode[bd][wd][ad]");
                        Skip_Bits_UInt8(loc_bits, "aloccode[bd][wd][ad]");
                    }
                }
            Pop_Element();
        }
    }
    spectral_data();
    Pop_Element();
    ++Decoded_Channel_Count;
    ++Section_Codebook_Record.Channel_Streams;
}

void File_Aac::section_data() {
    Push_Element_Named("section_data");
    const bool short_windows = window_sequence == Aac_Eight_Short_Sequence;
    const std::uint8_t sect_bits = short_windows ? 3 : 5;
    const std::uint8_t sect_esc_val = short_windows ? 7 : 31;
    bool noise = false;
    const char* failure = nullptr;
    for (std::uint8_t g = 0; g < num_window_groups && !failure; ++g) {
        if (num_window_groups > 1) Push_Element_Named("windows");
        std::uint8_t k = 0, i = 0;
        while (k < max_sfb[0]) {
            if (i == 64) {
                failure = "Too many sections";
                break;
            }
            std::uint8_t codebook = 0;
            Read_Bits_UInt8(4, codebook, "sect_cb[g][i]");
            sect_cb[g][i] = codebook;
            std::uint8_t length = 0, increment = 0;
            do {
                if (Bits_Left() == 0) {
                    failure = "Size is wrong";
                    break;
                }
                Read_Bits_UInt8(sect_bits, increment, "sect_len_incr");
                if (!Is_Element_Usable()) break;
                if (increment > max_sfb[0] - length - k) {
                    failure = "Section length is too large";
                    break;
                }
                length = static_cast<std::uint8_t>(length + increment);
            } while (increment == sect_esc_val);
            if (failure || !Is_Element_Usable()) break;
            if (length == 0) {
                failure = "Section length is zero";
                break;
            }
            sect_start[g][i] = k;
            sect_end[g][i] = static_cast<std::uint8_t>(k + length);
            for (std::uint8_t sfb = k; sfb < k + length; ++sfb)
                sfb_cb[g][sfb] = codebook;
            if (codebook == Aac_Noise_Hcb) noise = true;
            k = static_cast<std::uint8_t>(k + length);
            ++i;
        }
        num_sec[g] = i;
        if (failure) Mark_Data_Untrusted(failure);
        if (num_window_groups > 1) Pop_Element();
        if (!Is_Element_Usable()) break;
    }
    if (noise) ++Section_Codebook_Record.Noise_Streams;
    Pop_Element();
}

void File_Aac::scale_factor_data() {
    Push_Element_Named("scale_factor_data");
    const auto& tree = Aac_Huffman::Scale_Factor_Tree();
    const Aac_Scale_Factor_Prefixes& prefixes = Aac_Sf_Prefixes();
    // Untraced, the codewords are walked from a cache of the next bits while it holds 32 of them (a codeword takes
    // at most 19); the last bytes of the reader go bit by bit.
    Aac_Bit_Cache cache;
    bool cached = !Trace_Active;
    if (cached) cache.Attach(Bit_Reader);
    bool noise_pcm = true;
    for (std::uint8_t g = 0; g < num_window_groups; ++g)
        for (std::uint8_t sfb = 0; sfb < max_sfb[0] && Is_Element_Usable(); ++sfb) {
            const std::uint8_t codebook = sfb_cb[g][sfb];
            if (codebook == 0) continue;
            if (cached && !cache.Holds(32)) {
                cache.Commit(Bit_Reader);
                cached = false;
            }
            if (cached) {
                unsigned length = 9;
                if (codebook != Aac_Noise_Hcb || !noise_pcm) {
                    const Aac_Walk_Prefix& prefix = prefixes.Prefix[cache.Bits >> 56];
                    std::size_t node = prefix.Node;
                    length = prefix.Length - 1u;
                    while (node <= 240 && tree[node][1] != 0 && length < 23) {
                        ++length;
                        node += tree[node][(cache.Bits >> (63 - length)) & 1];
                    }
                    if (node > 240 || tree[node][1] != 0) {
                        cache.Commit(Bit_Reader);
                        cached = false;
                        Skip_Rest("Error");
                        continue;
                    }
                    ++length;
                }
                if (codebook == Aac_Noise_Hcb) noise_pcm = false;
                cache.Consume(length);
                continue;
            }
            switch (codebook) {
            case Aac_Noise_Hcb:
                if (noise_pcm) {
                    noise_pcm = false;
                    Skip_Bits_UInt16(9, "dpcm_noise_nrg[g][sfb]");
                } else {
                    hcod_sf("hcod_sf[dpcm_noise_nrg[g][sfb]]");
                }
                break;
            case 14:
            case 15:
                hcod_sf("hcod_sf[dpcm_is_position[g][sfb]]");
                break;
            default:
                hcod_sf("hcod_sf[dpcm_sf[g][sfb]]");
                break;
            }
        }
    if (cached) cache.Commit(Bit_Reader);
    Pop_Element();
}

void File_Aac::spectral_data() {
    Push_Element_Named("spectral_data");
    const bool windows = num_window_groups > 1;
    for (std::uint8_t g = 0; g < num_window_groups; ++g) {
        if (windows) Push_Element_Named("windows");
        for (std::uint8_t i = 0; i < num_sec[g]; ++i) {
            const std::uint8_t codebook = sect_cb[g][i];
            if (codebook == 0 || codebook >= Aac_Noise_Hcb) continue;
            if (sect_end[g][i] > num_swb) {
                Mark_Data_Untrusted("(Problem)");
                Skip_Rest("(Problem)");
                if (windows) Pop_Element();
                Pop_Element();
                return;
            }
            const std::uint8_t step = codebook < 5 ? 4 : 2;
            const std::uint16_t begin = sect_sfb_offset[g][sect_start[g][i]];
            const std::uint16_t end = sect_sfb_offset[g][sect_end[g][i]];
            std::size_t left = end > begin ? (end - begin + step - 1) / step : 0;
            // Untraced, the codewords are walked in runs from windows of the next bits; escapes, the last bytes
            // of the reader and bad indices go through hcod.
            while (left != 0 && !Trace_Active) {
                std::size_t walked = 0;
                std::uint8_t escapes = 0;
                const Aac_Walk_Result result = Aac_Walk_Codewords(Bit_Reader, codebook, left, walked, escapes);
                left -= walked;
                if (result != Aac_Walk_Result::Escapes) break;
                for (std::uint8_t e = 0; e < escapes; ++e) {
                    std::uint64_t ones = 0;
                    bool bit = true;
                    while (bit && Bits_Left() != 0) {
                        bit = Bit_Reader.Read_Bit();
                        if (bit) ++ones;
                    }
                    if (bit)
                        Mark_Data_Untrusted("Size is wrong");
                    else
                        Skip_Bits(ones + 4, "value");
                }
                if (!Is_Element_Usable()) break;
            }
            if (!Is_Element_Usable()) {
                Skip_Rest("(Problem)");
                if (windows) Pop_Element();
                Pop_Element();
                return;
            }
            for (; left != 0; --left) {
                hcod(codebook, "sect_cb");
                if (!Is_Element_Usable()) {
                    Skip_Rest("(Problem)");
                    if (windows) Pop_Element();
                    Pop_Element();
                    return;
                }
            }
        }
        if (windows) Pop_Element();
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Codewords

// The untraced walk of one spectral codeword from a window of the next bits. False when the window cannot hold it
// (the caller then reads bit by bit); an index outside the tables skips the rest as "Error".
bool File_Aac::Hcod_From_Window(std::uint8_t codebook) {
    if (codebook == 0 || codebook > 11) return false; // no table: the named reader marks the block
    std::uint32_t window = 0;
    if (!Aac_Peek_Window(Bit_Reader, window)) return false;
    const Aac_Codebook_Forms& forms = Aac_Forms();
    const std::int8_t* values = nullptr;
    unsigned length = 0;
    if (const Aac_Huffman::Two_Step_Form* form = forms.Two_Step[codebook]) {
        const unsigned width = form->First_Width;
        const std::uint32_t first = window >> (32 - width);
        if (first >= form->Step1_Size) {
            Skip_Rest("Error");
            return true;
        }
        std::size_t offset = form->Step1[first].Offset;
        if (const unsigned extra = form->Step1[first].Extra_Bits; extra != 0)
            offset += (window << width) >> (32 - extra);
        if (offset >= form->Step2_Size) {
            Skip_Rest("Error");
            return true;
        }
        values = form->Step2[offset].Values;
        length = form->Step2[offset].Length;
    } else if (const Aac_Huffman::Tree_Form* tree = forms.Tree[codebook]) {
        std::size_t index = 0;
        while (!tree->Nodes[index].Leaf) {
            if (length == 24) return false;
            index += tree->Nodes[index].Next[(window >> (31 - length)) & 1];
            ++length;
            if (index >= tree->Size) {
                Skip_Rest("Error");
                return true;
            }
        }
        values = tree->Nodes[index].Values;
    } else {
        Mark_Data_Untrusted("(Problem)");
        return true;
    }
    const unsigned count = codebook < 5 ? 4 : 2;
    bool escape = false;
    if (codebook != 1 && codebook != 2 && codebook != 5 && codebook != 6)
        for (unsigned i = 0; i < count; ++i) {
            if (values[i] != 0) ++length;
            if (values[i] == 16 || values[i] == -16) escape = true;
        }
    if (length > Bit_Reader.Bits_Remaining) {
        Mark_Data_Untrusted("Size is wrong");
        return true;
    }
    Bit_Reader.Skip_Bits(length);
    if (!escape || codebook != 11) return true;
    for (unsigned i = 0; i < 2; ++i) {
        if (values[i] != 16 && values[i] != -16) continue;
        std::uint64_t ones = 0;
        bool bit = true;
        while (bit && Bits_Left() != 0) {
            bit = Bit_Reader.Read_Bit();
            if (bit) ++ones;
        }
        if (bit)
            Mark_Data_Untrusted("Size is wrong");
        else
            Skip_Bits(ones + 4, "value");
    }
    return true;
}

void File_Aac::hcod(std::uint8_t codebook, const char* name) {
    if (!Trace_Active && Hcod_From_Window(codebook)) return;
    // Codewords open a level of their own only for the trace: the walk's inside is otherwise never traced.
    const bool level = Trace_Active;
    if (level) Push_Element_Named(name);
    std::int8_t values[4] = {};
    switch (codebook) {
    case 1:
    case 2:
        hcod_2step(codebook, values, 4);
        break;
    case 3:
        hcod_tree(codebook, values, 4);
        break;
    case 4:
        hcod_2step(codebook, values, 4);
        break;
    case 5:
    case 7:
    case 9:
        hcod_tree(codebook, values, 2);
        break;
    case 6:
    case 8:
    case 10:
    case 11:
        hcod_2step(codebook, values, 2);
        break;
    default:
        Mark_Data_Untrusted("(Problem)");
        if (level) Pop_Element();
        return;
    }
    if (codebook != 1 && codebook != 2 && codebook != 5 && codebook != 6) {
        const std::uint8_t count = codebook < 5 ? 4 : 2;
        for (std::uint8_t i = 0; i < count; ++i)
            if (values[i] != 0) Skip_Bit_Flag("sign");
        if (codebook == 11)
            for (std::uint8_t i = 0; i < 2; ++i) {
                if (values[i] != 16 && values[i] != -16) continue;
                if (level) Push_Element_Named("hcod_esc");
                std::uint64_t ones = 0;
                bool bit = true;
                while (bit && Bits_Left() != 0) {
                    Read_Bit_Flag(bit, "bit count");
                    if (bit) ++ones;
                }
                if (!bit)
                    Skip_Bits(ones + 4, "value");
                else
                    Mark_Data_Untrusted("Size is wrong");
                if (level) Pop_Element();
            }
    }
    if (level) Pop_Element();
}

void File_Aac::hcod_2step(std::uint8_t codebook, std::int8_t values[4], std::uint8_t count) {
    const Aac_Huffman::Two_Step_Form* form = Aac_Huffman::Get_Two_Step_Form(codebook);
    if (!form) {
        Mark_Data_Untrusted("(Problem)");
        return;
    }
    const auto peek = [this](std::uint8_t width) -> std::uint32_t {
        const std::uint64_t left = Bits_Left();
        if (left >= width) return Bit_Reader.Peek_Bits(width);
        if (left == 0) return 0;
        return Bit_Reader.Peek_Bits(static_cast<std::uint8_t>(left)) << (width - left);
    };
    const std::uint8_t width = form->First_Width;
    const std::uint32_t first = peek(width);
    if (first >= form->Step1_Size) {
        Skip_Rest("Error");
        return;
    }
    const Aac_Huffman::Step1_Entry& step1 = form->Step1[first];
    std::size_t offset = step1.Offset;
    if (step1.Extra_Bits == 0) {
        if (offset >= form->Step2_Size) {
            Skip_Rest("Error");
            return;
        }
        Skip_Bits(form->Step2[offset].Length, "bits");
    } else {
        Skip_Bits(width, "extra");
        offset += peek(step1.Extra_Bits);
        if (offset >= form->Step2_Size) {
            Skip_Rest("Error");
            return;
        }
        const std::uint8_t length = form->Step2[offset].Length;
        if (length > width) Skip_Bits(length - width, "extra");
    }
    for (std::uint8_t i = 0; i < count; ++i)
        values[i] = form->Step2[offset].Values[i];
}

void File_Aac::hcod_tree(std::uint8_t codebook, std::int8_t values[4], std::uint8_t count) {
    const Aac_Huffman::Tree_Form* form = Aac_Huffman::Get_Tree_Form(codebook);
    if (!form) {
        Mark_Data_Untrusted("(Problem)");
        return;
    }
    std::size_t index = 0;
    while (!form->Nodes[index].Leaf) {
        if (Bits_Left() == 0) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        const bool bit = Bit_Reader.Read_Bit();
        if (Trace_Active) Trace_Field_Add_Bool("huffman binary", bit, 1);
        index += form->Nodes[index].Next[bit ? 1 : 0];
        if (index >= form->Size) {
            Skip_Rest("Error");
            return;
        }
    }
    for (std::uint8_t i = 0; i < count; ++i)
        values[i] = form->Nodes[index].Values[i];
}

void File_Aac::hcod_sf(const char* name) {
    const auto& tree = Aac_Huffman::Scale_Factor_Tree();
    std::uint32_t window = 0;
    if (!Trace_Active && Aac_Peek_Window(Bit_Reader, window)) {
        // Untraced, from a window of the next bits (a codeword takes at most 19).
        std::size_t node = 0;
        for (unsigned length = 0; length < 24; ++length) {
            node += tree[node][(window >> (31 - length)) & 1];
            if (node > 240) {
                Skip_Rest("Error");
                return;
            }
            if (tree[node][1] == 0) {
                Bit_Reader.Skip_Bits(length + 1);
                return;
            }
        }
    }
    const bool level = Trace_Active;
    if (level) Push_Element_Named(name);
    std::size_t index = 0;
    for (;;) {
        if (Bits_Left() == 0) {
            Mark_Data_Untrusted("Size is wrong");
            break;
        }
        const bool bit = Bit_Reader.Read_Bit();
        if (Trace_Active) Trace_Field_Add_Bool("huffman", bit, 1);
        index += tree[index][bit ? 1 : 0];
        if (index > 240) {
            Skip_Rest("Error");
            break;
        }
        if (tree[index][1] == 0) {
            if (Trace_Active && Trace_Level >= 1)
                Trace_ElementInfo_Add_Int8(static_cast<std::int8_t>(tree[index][0] - 60));
            break;
        }
    }
    if (level) Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Coupling and long-term prediction

void File_Aac::coupling_channel_element() {
    bool ind_sw_cce_flag = false;
    std::uint8_t num_coupled_elements = 0;
    Skip_Bits_UInt8(4, "element_instance_tag");
    Read_Bit_Flag(ind_sw_cce_flag, "ind_sw_cce_flag");
    Read_Bits_UInt8(3, num_coupled_elements, "num_coupled_elements");
    std::uint8_t num_gain_element_lists = 0;
    for (std::uint8_t c = 0; c <= num_coupled_elements; ++c) {
        ++num_gain_element_lists;
        bool is_cpe = false;
        Read_Bit_Flag(is_cpe, "cc_target_is_cpe[c]");
        Skip_Bits_UInt8(4, "cc_target_tag_select[c]");
        if (is_cpe) {
            bool cc_l = false, cc_r = false;
            Read_Bit_Flag(cc_l, "cc_l[c]");
            Read_Bit_Flag(cc_r, "cc_r[c]");
            if (cc_l && cc_r) ++num_gain_element_lists;
        }
    }
    Skip_Bit_Flag("cc_domain");
    Skip_Bit_Flag("gain_element_sign");
    Skip_Bits_UInt8(2, "gain_element_scale");
    common_window = 0;
    individual_channel_stream(false, false);
    if (!Is_Element_Usable()) {
        Skip_Rest("(Problem)");
        return;
    }
    for (std::uint8_t c = 1; c < num_gain_element_lists && Is_Element_Usable(); ++c) {
        bool common = true;
        if (!ind_sw_cce_flag) Read_Bit_Flag(common, "common_gain_element_present[c]");
        if (common) {
            hcod_sf("hcod_sf[common_gain_element[c]]");
            continue;
        }
        for (std::uint8_t g = 0; g < num_window_groups; ++g)
            for (std::uint8_t sfb = 0; sfb < max_sfb[0] && Is_Element_Usable(); ++sfb)
                if (sfb_cb[g][sfb] != 0) hcod_sf("hcod_sf[dpcm_gain_element[c][g][sfb]]");
    }
}

void File_Aac::ltp_data() {
    Push_Element_Named("ltp_data");
    Skip_Bits_UInt16(11, "ltp_lag");
    Skip_Bits_UInt8(3, "ltp_coef");
    if (window_sequence != Aac_Eight_Short_Sequence) {
        const std::uint8_t bands = std::min<std::uint8_t>(max_sfb[0], 40);
        for (std::uint8_t sfb = 0; sfb < bands; ++sfb)
            Skip_Bit_Flag("ltp_long_used[sfb]");
    }
    Pop_Element();
}

} // namespace orbicle
