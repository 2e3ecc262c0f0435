// MPEG-2 slices read to their blocks for the element trace ("file_macroblocks_parse"): slice header (ISO/IEC
// 13818-2 6.2.4), macroblock (6.2.5), macroblock modes (6.2.5.1), motion vectors (6.2.5.2), coded block pattern
// (6.2.5.3) and blocks (6.2.6). Nothing of it reaches the stream fields.
#include "parsers/video/mpegv/File_Mpegv.h"
#include "parsers/video/mpegv/Mpegv_Vlc_Tables.h"

#include <array>
#include <string>

namespace orbicle {

namespace {

// Walks the bits of one slice down to its DCT coefficients, keeping only the values that decide
// which bits come next and skipping the others by name. Parse_Slice_Macroblocks opens the bit
// reading, reads the slice header and calls Parse_Macroblock until stuffing, an error or the end
// of the data. Parse_Macroblock reads the address and modes, then hands over to the motion vector
// methods and to Parse_Block. They share members such as Macroblock_Type, the motion types and
// Coded_Block_Pattern, so these must be set before the vectors and blocks are read. Reads follow
// bitstream order: one field too many or too few misplaces everything after it.
constexpr std::uint8_t Mpegv_Quant = 0x20;
// These masks are tested against the type byte that Parse_Macroblock takes from the
// macroblock_type table, so they must agree with the bit layout of that table's payload.
constexpr std::uint8_t Mpegv_Motion_Forward = 0x10;
constexpr std::uint8_t Mpegv_Motion_Backward = 0x08;
constexpr std::uint8_t Mpegv_Pattern = 0x04;
constexpr std::uint8_t Mpegv_Intra = 0x02;
constexpr std::uint8_t Mpegv_Weight_Code_Flag = 0x01;

// The vertical size above which slices carry slice_vertical_position_extension.
constexpr std::uint32_t Mpegv_Vertical_Position_Extension_Height = 2800;

// Indexed [r][s][t]: r is the vector's number, s its direction (0 forward, 1 backward) and t its
// component (0 horizontal, 1 vertical). The full texts are spelled out so that no string is built
// for each vector.
const char* const Mpegv_Motion_Code_Names[2][2][2] = {
    {{"motion_code[0][0][0]", "motion_code[0][0][1]"}, {"motion_code[0][1][0]", "motion_code[0][1][1]"}},
    {{"motion_code[1][0][0]", "motion_code[1][0][1]"}, {"motion_code[1][1][0]", "motion_code[1][1][1]"}}};
const char* const Mpegv_Motion_Sign_Names[2][2][2] = {{{"motion_code[0][0][0] sign", "motion_code[0][0][1] sign"},
                                                       {"motion_code[0][1][0] sign", "motion_code[0][1][1] sign"}},
                                                      {{"motion_code[1][0][0] sign", "motion_code[1][0][1] sign"},
                                                       {"motion_code[1][1][0] sign", "motion_code[1][1][1] sign"}}};
const char* const Mpegv_Motion_Residual_Names[2][2][2] = {{{"motion_residual[0][0][0]", "motion_residual[0][0][1]"},
                                                           {"motion_residual[0][1][0]", "motion_residual[0][1][1]"}},
                                                          {{"motion_residual[1][0][0]", "motion_residual[1][0][1]"},
                                                           {"motion_residual[1][1][0]", "motion_residual[1][1][1]"}}};
// Indexed [r][s] only, since one field select covers both components of a vector.
const char* const Mpegv_Field_Select_Names[2][2] = {
    {"motion_vertical_field_select[0][0]", "motion_vertical_field_select[0][1]"},
    {"motion_vertical_field_select[1][0]", "motion_vertical_field_select[1][1]"}};
const char* const Mpegv_Dual_Prime_Names[2] = {"dmvector[0]", "dmvector[1]"};

// The shared tables, found once for the macroblock walk, which reads several codes for every block.
const Vlc_Table& Macroblock_Vlc_Table(Mpegv_Vlc which) {
    // Filled by the first call and kept for the life of the program. Position i holds the table of
    // enumerator i, so the enumerators must run from 0 without gaps.
    static const std::array<const Vlc_Table*, Mpegv_Vlc_Count> tables = [] {
        std::array<const Vlc_Table*, Mpegv_Vlc_Count> found{};
        for (std::size_t i = 0; i < Mpegv_Vlc_Count; ++i)
            found[i] = &Get_Mpegv_Vlc_Table(static_cast<Mpegv_Vlc>(i));
        return found;
    }();
    return *tables[static_cast<std::size_t>(which)];
}

// Reads one payload byte as signed. The index is not checked, so it must come from a Read_Vlc that
// succeeded on the same table. Callers that want an unsigned value cast it back, which restores
// the byte: 200 becomes -56 here and 200 again there.
std::int8_t Mpegv_Vlc_Payload(Mpegv_Vlc which, std::uint64_t index, int part) {
    return static_cast<std::int8_t>(Macroblock_Vlc_Table(which).Codes[index].Payload[part]);
}

} // namespace

void File_Mpegv::Parse_Slice_Macroblocks() {
    // The tables are prepared before the first slice, not inside the bit walk.
    Macroblock_Vlc_Table(Mpegv_Vlc::Address_Increment);
    Begin_BitReading();
    // The extension holds the bits above the 12 of the basic value. Extension 1 with value 224
    // gives 4096 + 224 = 4320, which is above 2800, so three more bits are read.
    const std::uint32_t height = std::uint32_t(Vertical_Size_Extension) * 4096 + Vertical_Size_Value;
    if (height > Mpegv_Vertical_Position_Extension_Height) Skip_Bits_UInt8(3, "slice_vertical_position_extension");
    if (Scalable_Extension_Present) Skip_Bits_UInt8(7, "priority_breakpoint");
    Skip_Bits_UInt8(5, "quantiser_scale_code");
    bool more = false;
    // Only peeked, because a 0 here is already the closing extra_bit_slice, which is consumed
    // after this block. A 1 is the intra_slice_flag.
    Peek_Bit_Flag(more);
    if (more) {
        Skip_Bit_Flag("intra_slice_flag");
        Skip_Bit_Flag("intra_slice");
        Skip_Bits_UInt8(7, "reserved_bits");
        for (;;) {
            // Each round takes a 1 bit and eight bits of information; the 0 that ends the list
            // stays unread for the skip below. Data that runs out first has no such bit, and the
            // bit reading must still be closed before returning.
            if (!Has_More_Bits()) {
                Mark_Data_Untrusted("extra_bit_slice is missing");
                End_BitReading();
                return;
            }
            Peek_Bit_Flag(more);
            if (!more) break;
            Skip_Bit_Flag("extra_bit_slice");
            Skip_Bits_UInt8(8, "extra_information_slice");
        }
    }
    Skip_Bit_Flag("extra_bit_slice (must be 0)");

    // No_Value marks that no macroblock has been placed yet; Parse_Macroblock turns it into 0 for
    // the first one, so positions count from there.
    Macroblock_Counter = No_Value;
    while (In_Sync && Has_More_Bits() && Is_Element_Usable()) {
        // Zero bits to the end of the slice: the stuffing before the next start code.
        const std::uint64_t left = Bit_Reader.Bits_Remaining;
        // A start code begins with 23 zero bits and a 1, and no macroblock begins with that many
        // zeros. With fewer bits left, all of them are tested: five remaining zeros also end the
        // walk.
        const auto look = static_cast<std::uint8_t>(left < 23 ? left : 23);
        if (Bit_Reader.Peek_Bits(look) == 0) break;
        const std::uint64_t before = Bit_Reader.Bits_Remaining;
        Parse_Macroblock();
        // A macroblock that consumed nothing would be tried again at the same position without
        // end.
        if (Bit_Reader.Bits_Remaining == before) break;
    }
    // Takes what stuffing or an abandoned macroblock left, so that the slice is consumed to its
    // end.
    if (Has_More_Bits()) Skip_Bits(Bit_Reader.Bits_Remaining, "padding");
    End_BitReading();
}

void File_Mpegv::Parse_Macroblock() {
    Push_Element_Named("macroblock");
    // 0xFF matches no motion type, so Parse_Motion_Vectors reports a frame picture whose type was
    // not set instead of using the previous macroblock's.
    Frame_Motion_Type = 0xFF;
    Spatial_Temporal_Weight_Code = 0;
    // Zero lets Parse_Block return at once for each block of a non-intra macroblock that carries
    // no pattern.
    Coded_Block_Pattern = 0;

    // Address increments, escapes repeating the read.
    for (;;) {
        std::uint64_t index = 0;
        Read_Vlc(Macroblock_Vlc_Table(Mpegv_Vlc::Address_Increment), index, "macroblock_address_increment");
        if (!Is_Element_Usable() || !In_Sync) {
            Pop_Element();
            return;
        }
        const auto value = static_cast<std::uint8_t>(Mpegv_Vlc_Payload(Mpegv_Vlc::Address_Increment, index, 1));
        // An escape adds its value like a final code does, so the increments of one macroblock add
        // up. The first macroblock of the slice has no earlier position to add to, and its
        // increment is not counted.
        if (Macroblock_Counter != No_Value) Macroblock_Counter += value;
        if (Trace_Active) Trace_ElementInfo_Add_String("macroblock_address_increment=" + std::to_string(value));
        if (Macroblock_Vlc_Table(Mpegv_Vlc::Address_Increment).Codes[index].Payload[0] != Mpegv_Vlc_Escape) break;
    }
    if (Macroblock_Counter == No_Value) Macroblock_Counter = 0;
    if (Trace_Active) Trace_ElementInfo_Add_String("macroblock_x=" + std::to_string(Macroblock_Counter));

    // Modes.
    Push_Element_Named("macroblock_modes");
    Mpegv_Vlc type_table;
    switch (Picture_Coding_Type) {
    case 1:
        type_table = Mpegv_Vlc::Type_I;
        break;
    case 2:
        type_table = Mpegv_Vlc::Type_P;
        break;
    case 3:
        type_table = Mpegv_Vlc::Type_B;
        break;
    default:
        Mark_Data_Untrusted("Wrong picture_coding_type");
        // Two levels are open here, macroblock_modes and macroblock, and each return from this
        // part has to close both.
        Pop_Element();
        Pop_Element();
        return;
    }
    std::uint64_t index = 0;
    Read_Vlc(Macroblock_Vlc_Table(type_table), index, "macroblock_type");
    if (!In_Sync || !Is_Element_Usable()) {
        // With the type unknown, the next macroblock cannot be found, so the rest of the slice is
        // dropped. The caller's loop then finds no bits left.
        Skip_Bits(Bit_Reader.Bits_Remaining, "data");
        Pop_Element();
        Pop_Element();
        return;
    }
    Macroblock_Type = static_cast<std::uint8_t>(Mpegv_Vlc_Payload(type_table, index, 1));
    const bool intra = (Macroblock_Type & Mpegv_Intra) != 0;
    const bool forward = (Macroblock_Type & Mpegv_Motion_Forward) != 0;
    const bool backward = (Macroblock_Type & Mpegv_Motion_Backward) != 0;
    const bool pattern = (Macroblock_Type & Mpegv_Pattern) != 0;
    const bool frame_picture = Picture_Structure == 3;
    if (Trace_Active) {
        const auto flag = [this](const char* name, std::uint8_t mask) {
            Trace_ElementInfo_Add_String(std::string(name) + '=' + ((Macroblock_Type & mask) ? '1' : '0'));
        };
        flag("macroblock_quant", Mpegv_Quant);
        flag("macroblock_motion_forward", Mpegv_Motion_Forward);
        flag("macroblock_motion_backward", Mpegv_Motion_Backward);
        flag("macroblock_pattern", Mpegv_Pattern);
        flag("macroblock_intra", Mpegv_Intra);
        flag("spatial_temporal_weight_code_flag", Mpegv_Weight_Code_Flag);
    }
    // Without both conditions the code is not in the stream and keeps the 0 set at the start,
    // which Parse_Motion_Vectors relies on.
    if ((Macroblock_Type & Mpegv_Weight_Code_Flag) && Spatial_Temporal_Weight_Code_Table_Index != 0)
        Read_Bits_UInt8(2, Spatial_Temporal_Weight_Code, "spatial_temporal_weight_code");
    // Concealment vectors come without a motion type of their own, so one is set here: 2 gives a
    // single vector without field select in a frame picture, 1 a single vector with it in a field
    // picture.
    if (intra && Concealment_Motion_Vectors) {
        Frame_Motion_Type = 2;
        if (!frame_picture) Field_Motion_Type = 1; // concealment vectors of a field picture are field-based
    }
    // When Frame_Pred_Frame_Dct is set the stream leaves the type out, and frame-based prediction
    // (2) is implied.
    if (forward || backward) {
        if (!frame_picture)
            Read_Bits_UInt8(2, Field_Motion_Type, "field_motion_type");
        else if (Frame_Pred_Frame_Dct)
            Frame_Motion_Type = 2;
        else
            Read_Bits_UInt8(2, Frame_Motion_Type, "frame_motion_type");
    }
    // Present only where there can be coefficients and the choice between frame and field DCT is
    // open.
    if (frame_picture && !Frame_Pred_Frame_Dct && (intra || pattern)) Skip_Bit_Flag("dct_type");
    Pop_Element();

    if (Macroblock_Type & Mpegv_Quant) Skip_Bits_UInt8(5, "quantiser_scale_code");
    // An intra macroblock's concealment vectors are coded as forward ones and are followed by a
    // marker bit, which is skipped after the vectors.
    if (forward || (intra && Concealment_Motion_Vectors)) Parse_Motion_Vectors(0);
    if (backward) Parse_Motion_Vectors(1);
    if (intra && Concealment_Motion_Vectors) Skip_MarkBit_1();

    if (pattern) {
        Push_Element_Named("coded_block_pattern");
        Read_Vlc(Macroblock_Vlc_Table(Mpegv_Vlc::Coded_Block_Pattern), index, "coded_block_pattern_420");
        // After a failed read the index means nothing, so the pattern stays 0.
        if (Is_Element_Usable()) {
            Coded_Block_Pattern =
                static_cast<std::uint8_t>(Mpegv_Vlc_Payload(Mpegv_Vlc::Coded_Block_Pattern, index, 1));
            if (Chroma_Format == 2) {
                std::uint8_t more = 0;
                Read_Bits_UInt8(2, more, "coded_block_pattern_1");
                // The two extra blocks are appended below the first six bits: 100001 followed by
                // 10 gives 33 * 4 + 2 = 134, or 10000110. The highest bit remains that of block 0.
                Coded_Block_Pattern = static_cast<std::uint16_t>(Coded_Block_Pattern << 2 | more);
            } else if (Chroma_Format == 3) {
                std::uint8_t more = 0;
                Read_Bits_UInt8(8, more, "coded_block_pattern_1/2");
                Coded_Block_Pattern = static_cast<std::uint16_t>(Coded_Block_Pattern << 8 | more);
            }
            if (Trace_Active) {
                std::string bits;
                // Highest bit first, so the text reads in block order.
                for (int bit = Blocks_Per_Macroblock - 1; bit >= 0; --bit)
                    bits += (Coded_Block_Pattern >> bit) & 1 ? '1' : '0';
                Trace_ElementInfo_Add_String(bits);
            }
        }
        Pop_Element();
    }

    // Runs over every block number; Parse_Block itself decides whether the block is coded.
    for (std::uint8_t block = 0; block < Blocks_Per_Macroblock && Is_Element_Usable() && In_Sync; ++block)
        Parse_Block(block);
    Pop_Element();
}

// Reads the vectors of direction s. The same motion type number means different things in frame
// and field pictures, so the picture structure is decided first, then how many vectors follow and
// whether a field select precedes each.
void File_Mpegv::Parse_Motion_Vectors(std::uint8_t s) {
    const bool frame_picture = Picture_Structure == 3;
    const std::uint8_t motion_type = frame_picture ? Frame_Motion_Type : Field_Motion_Type;
    Push_Element_Named("motion_vectors");
    const auto two_with_select = [this, s] {
        for (std::uint8_t r = 0; r < 2 && Is_Element_Usable(); ++r) {
            Skip_Bit_Flag(Mpegv_Field_Select_Names[r][s]);
            Parse_Motion_Vector(r, s);
        }
    };
    if (frame_picture) {
        if (motion_type == 1) {
            if (Spatial_Temporal_Weight_Code <= 1)
                two_with_select();
            else if (Spatial_Temporal_Weight_Code <= 3)
                Parse_Motion_Vector(0, s);
            else
                Mark_Data_Untrusted("spatial_temporal_weight_code problem");
        } else if (motion_type == 3 && Spatial_Temporal_Weight_Code == 1) {
            // Tested before the general case for types 2 and 3, which would otherwise accept this
            // combination.
            Mark_Data_Untrusted("spatial_temporal_weight_code problem");
        } else if (motion_type == 2 || motion_type == 3) {
            Parse_Motion_Vector(0, s);
        } else {
            Mark_Data_Untrusted("frame_motion_type problem");
        }
    } else {
        // Table 6-18: field-based one vector, 16x8 two vectors, dual prime one vector without field select.
        if (motion_type == 1) {
            Skip_Bit_Flag(Mpegv_Field_Select_Names[0][s]);
            Parse_Motion_Vector(0, s);
        } else if (motion_type == 2) {
            two_with_select();
        } else if (motion_type == 3) {
            Parse_Motion_Vector(0, s);
        } else {
            Mark_Data_Untrusted("field_motion_type problem");
        }
    }
    Pop_Element();
}

// Reads the horizontal, then the vertical component of vector r in direction s. The vector is not
// reconstructed; only codes that control the next read are looked at.
void File_Mpegv::Parse_Motion_Vector(std::uint8_t r, std::uint8_t s) {
    const std::uint8_t motion_type = Picture_Structure == 3 ? Frame_Motion_Type : Field_Motion_Type;
    Push_Element_Named("motion_vector");
    for (std::uint8_t t = 0; t < 2 && Is_Element_Usable(); ++t) {
        std::uint64_t index = 0;
        Read_Vlc(Macroblock_Vlc_Table(Mpegv_Vlc::Motion_Code), index, Mpegv_Motion_Code_Names[r][s][t]);
        if (!Is_Element_Usable()) break;
        // A motion_code of 0 has neither sign nor residual.
        if (Mpegv_Vlc_Payload(Mpegv_Vlc::Motion_Code, index, 1) != 0) {
            Skip_Bit_Flag(Mpegv_Motion_Sign_Names[r][s][t]);
            // The residual has F_Code - 1 bits: 4 gives three bits, 1 gives none. The test also
            // keeps a value of 0 from wrapping in the subtraction.
            if (F_Code[s][t] > 1)
                Skip_Bits_UInt8(static_cast<std::uint8_t>(F_Code[s][t] - 1), Mpegv_Motion_Residual_Names[r][s][t]);
        }
        // In dual prime each component is followed directly by its own dmvector, so it is read
        // inside this loop.
        if (motion_type == 3) {
            Read_Vlc(Macroblock_Vlc_Table(Mpegv_Vlc::Dual_Prime), index, Mpegv_Dual_Prime_Names[t]);
        }
    }
    Pop_Element();
}

void File_Mpegv::Parse_Block(std::uint8_t number) {
    const bool intra = (Macroblock_Type & Mpegv_Intra) != 0;
    // Intra macroblocks have all their blocks coded; others need their bit. With six blocks, block
    // 0 is tested at bit 5 and block 5 at bit 0. An uncoded block occupies no bits and gets no
    // trace element.
    if (!intra && !((Coded_Block_Pattern >> (Blocks_Per_Macroblock - number - 1)) & 1)) return;
    Push_Element_Named("block");
    if (Trace_Active) Trace_ElementInfo_Add_UInt8(number);

    Mpegv_Vlc table = Mpegv_Vlc::Dct_Zero;
    // True only while the next code may be the first coefficient of a non-intra block, where two
    // codes have another meaning. An intra block has already started with its DC value.
    bool first = !intra;
    if (intra) {
        std::uint64_t index = 0;
        // Blocks 0 to 3 are luminance and the later ones chrominance, whatever the chroma format.
        const Mpegv_Vlc size_table = number < 4 ? Mpegv_Vlc::Dc_Size_Luminance : Mpegv_Vlc::Dc_Size_Chrominance;
        Read_Vlc(Macroblock_Vlc_Table(size_table), index,
                 number < 4 ? "dct_dc_size_luminance" : "dct_dc_size_chrominance");
        if (!Is_Element_Usable()) {
            Pop_Element();
            return;
        }
        const auto size = static_cast<std::uint8_t>(Mpegv_Vlc_Payload(size_table, index, 1));
        if (Trace_Active) Trace_FieldInfo_Add_Int8(static_cast<std::int8_t>(size));
        // The size is the number of bits of the differential that follows; 0 means a difference of
        // zero, with no bits at all.
        if (size != 0) Skip_Bits_UInt16(size, "dct_dc_differential");
        if (Intra_Vlc_Format) table = Mpegv_Vlc::Dct_One;
    }

    const Vlc_Table& coefficients = Macroblock_Vlc_Table(table);
    // A coefficient's level only names it in the trace: it starts with the block's trust flags (the loop runs
    // only while they are clear) and hands them back when it closes. Without a trace the coefficients are read at
    // the block's level, unless the stack is full, where the refused level is reported as before.
    const bool coefficient_levels = Trace_Active || Pending_Level_Skips != 0 || Element_Depth + 1 >= Element_Stack_Size;
    // Tells a block closed by its end code from one whose data ran out.
    bool ended = false;
    while (Has_More_Bits() && Is_Element_Usable() && In_Sync) {
        if (coefficient_levels) Push_Element_Named("dct_coefficient");
        std::uint64_t index = 0;
        Read_Vlc(coefficients, index, "dct_coefficient");
        if (!Is_Element_Usable()) {
            if (coefficient_levels) Pop_Element();
            Pop_Element();
            return;
        }
        // Payload 0 is the kind of code, 1 the run and 2 the level.
        const Vlc_Code& code = coefficients.Codes[index];
        const auto run = static_cast<std::int8_t>(code.Payload[1]);
        auto level = static_cast<std::int8_t>(code.Payload[2]);
        bool end_of_block = false;
        switch (code.Payload[0]) {
        case Mpegv_Vlc_End_Of_Block:
            end_of_block = true;
            break;
        case Mpegv_Vlc_Escape:
            // Both branches must consume the same 18 bits, six of run and twelve of level, or the
            // walk would differ with the trace on.
            if (Trace_Active) {
                std::uint8_t escape_run = 0;
                std::uint16_t escape_level = 0;
                Read_Bits_UInt8(6, escape_run, "Run");
                Read_Bits_UInt16(12, escape_level, "Level");
                // The level is a twelve-bit two's complement number: 4095 is shown as 4095 - 4096
                // = -1.
                Trace_FieldInfo_Add_Int32(escape_level > 2048 ? std::int32_t(escape_level) - 4096 : escape_level);
            } else {
                Skip_Bits_UInt32(18, "Run + Level");
            }
            break;
        // The bits 10 end a block, but a block cannot be coded and empty, so in first place they
        // are the short code 1 with sign 0: run 0, level +1.
        case Mpegv_Vlc_First_Or_End:
            if (first)
                level = 1;
            else
                end_of_block = true;
            break;
        // The bits 11 in first place are the same short code with sign 1, so the level is -1 and
        // nothing more is read. Later on they are only the code itself, and its sign bit follows.
        case Mpegv_Vlc_First_Or_Signed:
            if (first) {
                level = -1;
            } else {
                bool negative = false;
                Read_Bit_Flag(negative, "dct_coefficient sign");
                level = negative ? -1 : 1;
            }
            break;
        default:
            break;
        }
        if (end_of_block) {
            // Made once: a picture ends thousands of blocks.
            static const vosk::WideString End_Of_Block_Title(u"End of block");
            // Closes the coefficient's level as well as renaming it, so the Pop_Element at the end
            // of the loop must not run for this code.
            if (coefficient_levels) Pop_Element_Retitled(End_Of_Block_Title);
            ended = true;
            break;
        }
        // An escape has put its own run and level in the trace; its table payload does not hold
        // them.
        if (Trace_Active && code.Payload[0] != Mpegv_Vlc_Escape) {
            Trace_ElementInfo_Add_Int8(run);
            Trace_ElementInfo_Add_Int8(level);
        }
        first = false;
        if (coefficient_levels) Pop_Element();
    }
    // The loop was left without an end code although no read had failed, so the block is
    // incomplete.
    if (!ended && Is_Element_Usable()) Mark_Data_Untrusted("dct_coefficient not valid");
    Pop_Element();
}

} // namespace orbicle
