// AVC parameter sets: the AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.3.3.1), the sequence parameter set
// (ITU-T H.264 7.3.2.1) with its VUI and HRD parameters (E.1), the subset sequence parameter set of MVC and SVC
// streams (7.3.2.1.3) and the picture parameter set (7.3.2.2). Sets are stored by identifier, a new set replacing
// the one it names.
#include "parsers/video/avc/File_Avc.h"

#include "parsers/shared/Colour_Names.h"
#include "parsers/video/avc/Avc_Profile_Names.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

// ITU-T H.264 Table E-1: sample aspect ratios of aspect_ratio_idc 1 to 16.
constexpr std::uint16_t Avc_Sar_Table[16][2] = {{1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33}, {24, 11},
                                                {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33},
                                                {160, 99}, {4, 3},   {3, 2},   {2, 1}};

// Indexed by the three-bit video_format, so eight entries cover each possible value and the mask
// at the lookup keeps the index in range. Index 5 is an empty string, so nothing is named for it
// in the trace.
constexpr const char* Avc_Video_Format_Names[8] = {"Component", "PAL", "NTSC",     "SECAM",
                                                   "MAC",       "",    "Reserved", "Reserved"};

// profile_idc values whose SPS carries chroma_format_idc and the bit depths (ITU-T H.264 7.3.2.1.1).
bool Avc_Has_High_Profile_Part(std::uint8_t profile_idc) {
    // The answer decides whether the reader consumes a whole group of fields, not just how the
    // profile is shown. A wrong answer for a profile shifts every later field of the set,
    // beginning with log2_max_frame_num_minus4.
    switch (profile_idc) {
    case 44:
    case 83:
    case 86:
    case 100:
    case 110:
    case 118:
    case 122:
    case 128:
    case 138:
    case 244:
        return true;
    default:
        return false;
    }
}

// Saturates instead of truncating, so that an oversized Exp-Golomb value can't turn into a
// plausible small one. A plain cast would make 268 into 12, which passes the log2 range checks;
// clamped to 255 it is rejected by them.
std::uint8_t Avc_Clamp_8(std::uint32_t value) {
    return value > 255 ? 255 : static_cast<std::uint8_t>(value);
}

// Turns a value into one bit of a 16-bit set, so that OR-ing the results records which values have
// occurred. Value 0 gives 0x0001 and value 4 gives 0x0010, together 0x0011. Values of 15 and above
// share the top bit, which also keeps the shift inside the result type.
std::uint16_t Avc_Value_Bit(std::uint64_t value) {
    return static_cast<std::uint16_t>(1u << std::min<std::uint64_t>(value, 15));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Configuration record

void File_Avc::Parse_Configuration_Record() {
    // Reads the fixed header, then hands each embedded set to Read_Record_Unit, which runs the
    // same unit parser as the stream does. The SPS units come before the PPS units, and that order
    // matters: Parse_Pic_Parameter_Set drops a PPS whose SPS can't be found.
    std::uint8_t profile = 0, level = 0, length_size = 0, sps_count = 0, pps_count = 0;
    if (Length_Prefixed_Nal) Skip_UInt8("configurationVersion");
    Read_UInt8(profile, "AVCProfileIndication");
    Skip_UInt8("profile_compatibility");
    Read_UInt8(level, "AVCLevelIndication");
    Begin_BitReading();
    Skip_Bits_UInt8(6, "reserved");
    Read_Bits_UInt8(2, length_size, "lengthSizeMinusOne");
    Skip_Bits_UInt8(3, "reserved");
    Read_Bits_UInt8(5, sps_count, "numOfSequenceParameterSets");
    End_BitReading();
    // Kept only when the header was read whole, since this member outlives the record. The two-bit
    // field holds the length size less one, so a value of 3 means four-byte lengths.
    if (Is_Element_Usable()) Length_Size_Minus_One = length_size;
    Read_Record_Units(7, sps_count, "seq_parameter_set", "sequenceParameterSetLength");
    if (Is_Element_Usable()) {
        Read_UInt8(pps_count, "numOfPictureParameterSets");
        Read_Record_Units(8, pps_count, "pic_parameter_set", "pictureParameterSetLength");
    }
    // The tail with the chroma format and bit depths is optional even for these profiles, so the
    // test for bytes left lets a record that ends after its PPS units pass without error.
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0 &&
        (profile == 100 || profile == 110 || profile == 122 || profile == 144)) {
        std::uint8_t ext_count = 0;
        Begin_BitReading();
        Skip_Bits_UInt8(6, "reserved");
        Skip_Bits_UInt8(2, "chroma_format");
        Skip_Bits_UInt8(5, "reserved");
        Skip_Bits_UInt8(3, "bit_depth_luma_minus8");
        Skip_Bits_UInt8(5, "reserved");
        Skip_Bits_UInt8(3, "bit_depth_chroma_minus8");
        End_BitReading();
        Read_UInt8(ext_count, "numOfSequenceParameterSetExt");
        for (std::uint8_t k = 0; k < ext_count && Is_Element_Usable(); ++k) {
            Push_Element_Named("sequenceParameterSetExtNALUnit");
            std::uint16_t length = 0;
            Read_UInt16_BE(length, "sequenceParameterSetExtLength");
            // The length counts the unit's header byte, so zero can't describe a unit. Leaving the
            // loop here is not fatal to the record: what is left is skipped as padding below, and
            // the sets already read stay stored.
            if (length == 0 || length > Getter_Bytes_Left()) {
                Report_Parse_Error("Incoherent sequenceParameterSetExtLength");
                Pop_Element();
                break;
            }
            std::uint8_t header = 0;
            // Peeked rather than read, because Read_Record_Unit reads the header byte itself and
            // the skip in the other branch counts it in length. The low five bits are the unit
            // type: 0x6F gives 15, while 0x6D gives 13.
            Peek_UInt8(header);
            if ((header & 0x1F) == 15) {
                Read_Record_Unit(15, length);
            } else {
                // A sequence parameter set extension (type 13) is not a subset sequence parameter set.
                Skip_Bytes(length, "Data");
            }
            Pop_Element();
        }
    }
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Padding?");

    // The record was handed once: later blocks are units, whatever this one held.
    Config_Record_Next = false;
    // This and the flag above are changed before the failure check, so a damaged record still
    // leaves the parser expecting ordinary units in the next block.
    if (Length_Prefixed_After_Record) Length_Prefixed_Nal = true;
    if (!Is_Element_Usable()) {
        // The record is not a frame of the stream: the report counts none.
        const std::uint64_t count = Frame_Count, number = Frame_Number, in_block = Frames_In_Block;
        Report_Out_Of_Data("AVC");
        Frame_Count = count;
        Frame_Number = number;
        Frames_In_Block = in_block;
        return;
    }

    // The container's claim is compared with the SPS of identifier 0 only, and text is written
    // only when they differ. With a record of profile 100, level 40 and an SPS of profile 100,
    // level 41, the text is built from the record's 100 and 40. The slot is tested for null
    // because the store may have gaps.
    if (!Sps_Store.empty() && Sps_Store[0] &&
        (Sps_Store[0]->profile_idc != profile || Sps_Store[0]->level_idc != level)) {
        Container_Profile_Text = u"Container profile=";
        vosk::WideString text;
        text.Decode_Utf8(Build_Avc_Profile_Level_Text(profile, level, 0));
        Container_Profile_Text += text;
    }
    Accept_Parser("AVC");
}

// Reads count units, each behind a 16-bit big-endian length. A length of zero or beyond the bytes
// left marks the data untrusted, and the second usable test then keeps Read_Record_Unit from being
// called with it. The loop condition also ends the list there, as the start of the next unit would
// be unknown.
void File_Avc::Read_Record_Units(std::uint8_t type, std::uint8_t count, const char* name, const char* length_name) {
    for (std::uint8_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named(name);
        std::uint16_t length = 0;
        Read_UInt16_BE(length, length_name);
        if (Is_Element_Usable() && (length == 0 || length > Getter_Bytes_Left())) Mark_Data_Untrusted("Size is wrong");
        if (Is_Element_Usable()) Read_Record_Unit(type, length);
        Pop_Element();
    }
}

// One unit of length bytes (header byte included) at the read position, read as a unit of the type.
void File_Avc::Read_Record_Unit(std::uint8_t type, std::uint64_t length) {
    // The caller must have checked that length is at least 1 and fits the bytes left, since the
    // end position is computed from it without another test. The type passed in, not the one in
    // the header, selects the parser.
    Begin_BitReading();
    Skip_MarkBit_0();
    Read_Bits_UInt8(2, Nal_Ref_Idc, "nal_ref_idc");
    Skip_Bits_UInt8(5, "nal_unit_type");
    End_BitReading();
    if (!Is_Element_Usable()) return;
    const std::uint64_t saved_size = Element_Data_Size;
    // The header byte has already been consumed, hence the minus one. With the header at offset 8
    // and a length of 25, the read offset is now 9 and the end is 9 + 25 - 1 = 33.
    const std::uint64_t end = Element_Read_Offset + length - 1;
    // Shrinking the element to the unit's end makes the set parsers see only this unit. They treat
    // the bytes left as trailing data of their own, so without this they would consume or reject
    // the units that follow.
    Element_Data_Size = end;
    const std::uint64_t saved_code = Current_Element_Code;
    Current_Element_Code = type;
    Read_Nal_Unit(type);
    Current_Element_Code = saved_code;
    Element_Data_Size = saved_size;
    // Set outright rather than left where the unit parser stopped, so the next length field is
    // found even if the unit was only partly consumed or was rejected.
    Element_Read_Offset = end;
}

// ---------------------------------------------------------------------------------------------------------------
// Sequence parameter sets

void File_Avc::Parse_Seq_Parameter_Set() {
    // Reads and checks the whole set before any stored state changes: the record is held locally,
    // and only a usable one reaches the statistics, the raw copy and the store. The pending unit
    // is flagged as having an SPS even when the set is then refused.
    Pending_Unit.Has_Sps = true;
    std::uint32_t id = 0;
    Begin_BitReading();
    std::unique_ptr<Avc_Seq_Parameter_Set> record = Read_Seq_Parameter_Set_Data(id);
    // Null means the set was refused or ran out of data. Bit reading is still open at that point,
    // so it has to be closed here before leaving.
    if (!record) {
        End_BitReading();
        return;
    }
    Skip_MarkBit_1();
    // Zero bits fill up to the byte boundary after the stop bit. The usable test ends the loop if
    // reading fails, when the bit count may no longer move.
    while ((Bit_Reader.Bits_Remaining & 7) != 0 && Is_Element_Usable())
        Skip_MarkBit_0();
    End_BitReading();

    // Trailers some encoders leave behind the set.
    const std::uint64_t left = Getter_Bytes_Left();
    const std::uint8_t* rest = Getter_Position();
    if (left == 1 && rest[0] == 0x98)
        Skip_Bytes(1, "Unknown");
    else if (left == 4 && rest[0] == 0xE3 && rest[1] == 0x06 && rest[2] == 0x33 && rest[3] == 0xC0)
        Skip_Bytes(4, "Unknown");
    // Beyond the short trailers taken above, only zero bytes are accepted. One non-zero byte makes
    // the whole set untrusted, and the check below then returns before it can replace a good set
    // with the same identifier.
    while (Getter_Bytes_Left() != 0 && Is_Element_Usable()) {
        std::uint8_t byte = 0;
        Read_UInt8(byte, "NULL byte");
        if (byte != 0) Mark_Data_Untrusted("Should be NULL byte");
    }
    if (!Is_Element_Usable()) return;

    Clear_Expected_Frames();
    Add_Expected_Frame(8);
    // The statistics and the raw copy must come before the store call, which moves the record away
    // and leaves the local pointer null. The raw copy is written into the record, so it travels
    // with it into the store.
    Note_Sps_Statistics(id, *record);
    Keep_Raw_Parameter_Set(0x67, record->Raw);
    Store_Seq_Parameter_Set(Sps_Store, id, std::move(record));
    Switch_On_After_Sps(7);
}

// Shares the SPS reader with Parse_Seq_Parameter_Set but keeps the result in a separate store, so
// a subset set and a plain set with the same identifier don't overwrite each other. Of the
// extension data only the MVC view count is kept; the other bits and bytes are skipped without
// being checked. The SPS statistics are not touched.
void File_Avc::Parse_Subset_Seq_Parameter_Set() {
    std::uint32_t id = 0;
    Begin_BitReading();
    std::unique_ptr<Avc_Seq_Parameter_Set> record = Read_Seq_Parameter_Set_Data(id);
    // The SVC extension gets an empty trace element, and its bits fall to the general skip below.
    if (record && (record->profile_idc == 83 || record->profile_idc == 86)) {
        Push_Element_Named("seq_parameter_set_svc_extension");
        Pop_Element();
    } else if (record && (record->profile_idc == 118 || record->profile_idc == 128)) {
        Skip_MarkBit_1();
        Push_Element_Named("seq_parameter_set_mvc_extension");
        std::uint32_t views = 0;
        Read_ExpGolomb_Unsigned(views, "num_views_minus1");
        Pop_Element();
        // The view count is limited to 1023 before it is narrowed to 16 bits, so a huge value
        // can't wrap to a small one. A value that could not be read completely is not stored.
        if (Is_Element_Usable())
            record->num_views_minus1 = static_cast<std::uint16_t>(std::min<std::uint32_t>(views, 1023));
    }
    Bit_Reader.Skip_Bits(Bit_Reader.Bits_Remaining);
    End_BitReading();
    Skip_Bytes(Getter_Bytes_Left(), "Data");
    if (!record || !Is_Element_Usable()) return;

    Clear_Expected_Frames();
    Add_Expected_Frame(8);
    Keep_Raw_Parameter_Set(0x6F, record->Raw);
    Store_Seq_Parameter_Set(Subset_Sps_Store, id, std::move(record));
    Switch_On_After_Sps(15);
}

// Reads the fields common to both kinds of SPS, up to and including the VUI, and stops before the
// stop bit or any extension. The caller opens and closes bit reading. A non-null result means that
// all fields were read and that the identifier and log2 values passed their checks; on null, id
// may hold a value that must not be used.
std::unique_ptr<Avc_Seq_Parameter_Set> File_Avc::Read_Seq_Parameter_Set_Data(std::uint32_t& id) {
    auto record = std::make_unique<Avc_Seq_Parameter_Set>();
    Avc_Seq_Parameter_Set& s = *record;
    Read_Bits_UInt8(8, s.profile_idc, "profile_idc");
    Read_Bits_UInt8(8, s.Constraint_Flags, "constraint_sett_flags");
    // The flags are numbered from the highest bit down, so bit 7 is flag 0. A byte of 0x40 shows
    // flag 1 as set.
    if (Trace_Active)
        for (int bit = 7; bit >= 0; --bit)
            Trace_FieldInfo_Add_String(std::string("constraint_sett") + static_cast<char>('0' + (7 - bit)) +
                                       "_flag: " + ((s.Constraint_Flags >> bit) & 1 ? "1" : "0"));
    Read_Bits_UInt8(8, s.level_idc, "level_idc");
    Read_ExpGolomb_Unsigned(id, "seq_parameter_set_id");

    if (Avc_Has_High_Profile_Part(s.profile_idc)) {
        Push_Element_Named("high profile specific");
        std::uint32_t value = 0;
        Read_ExpGolomb_Unsigned(value, "chroma_format_idc");
        s.chroma_format_idc = Avc_Clamp_8(value);
        if (Trace_Active)
            Trace_FieldInfo_Add_Text(value == 1 ? "4:2:0" : value == 2 ? "4:2:2" : value == 3 ? "4:4:4" : "");
        if (value == 3) Read_Bit_Flag(s.separate_colour_plane_flag, "separate_colour_plane_flag");
        Read_ExpGolomb_Unsigned(value, "bit_depth_luma_minus8");
        s.bit_depth_luma_minus8 = Avc_Clamp_8(value);
        Read_ExpGolomb_Unsigned(value, "bit_depth_chroma_minus8");
        s.bit_depth_chroma_minus8 = Avc_Clamp_8(value);
        Skip_Bit_Flag("qpprime_y_zero_transform_bypass_flag");
        Read_Bit_Flag(s.seq_scaling_matrix_present_flag, "seq_scaling_matrix_present_flag");
        if (s.seq_scaling_matrix_present_flag) {
            // The lists are six of 4x4 followed by 8x8 ones: two normally, six for 4:4:4, where
            // the chroma planes have their own. This gives 8 or 12, and the index alone decides
            // whether a list has 16 or 64 entries.
            const int lists = s.chroma_format_idc == 3 ? 12 : 8;
            for (int k = 0; k < lists && Is_Element_Usable(); ++k) {
                bool present = false;
                Read_Bit_Flag(present, "seq_scaling_list_present_flag");
                if (present) Skip_Scaling_List(k < 6 ? 16 : 64, "scaling_list");
            }
        }
        Pop_Element();
    }

    std::uint32_t value = 0;
    Read_ExpGolomb_Unsigned(value, "log2_max_frame_num_minus4");
    s.log2_max_frame_num_minus4 = Avc_Clamp_8(value);
    Read_ExpGolomb_Unsigned(value, "pic_order_cnt_type");
    s.pic_order_cnt_type = Avc_Clamp_8(value);
    // Each type has its own fields here, so the reader must know the type to stay aligned. Type 2
    // has none and falls through all the branches.
    if (s.pic_order_cnt_type == 0) {
        Read_ExpGolomb_Unsigned(value, "log2_max_pic_order_cnt_lsb_minus4");
        s.log2_max_pic_order_cnt_lsb_minus4 = Avc_Clamp_8(value);
    } else if (s.pic_order_cnt_type == 1) {
        Read_Bit_Flag(s.delta_pic_order_always_zero_flag, "delta_pic_order_always_zero_flag");
        Skip_ExpGolomb_Signed("offset_for_non_ref_pic");
        Skip_ExpGolomb_Signed("offset_for_top_to_bottom_field");
        std::uint32_t cycle = 0;
        Read_ExpGolomb_Unsigned(cycle, "num_ref_frames_in_pic_order_cnt_cycle");
        // The syntax allows at most 255 offsets. Refusing more also bounds the loop below, whose
        // count comes straight from the stream. The other early return, for an unknown type, is
        // needed because the position of the next field can't be known.
        if (cycle > 255) {
            Mark_Data_Untrusted("num_ref_frames_in_pic_order_cnt_cycle too high");
            return nullptr;
        }
        for (std::uint32_t k = 0; k < cycle && Is_Element_Usable(); ++k)
            Skip_ExpGolomb_Signed("offset_for_ref_frame");
    } else if (s.pic_order_cnt_type > 2) {
        Mark_Data_Untrusted("pic_order_cnt_type not supported");
        return nullptr;
    }
    Read_ExpGolomb_Unsigned(value, "max_num_ref_frames");
    s.max_num_ref_frames = Avc_Clamp_8(value);
    Skip_Bit_Flag("gaps_in_frame_num_value_allowed_flag");
    Read_ExpGolomb_Unsigned(s.pic_width_in_mbs_minus1, "pic_width_in_mbs_minus1");
    Read_ExpGolomb_Unsigned(s.pic_height_in_map_units_minus1, "pic_height_in_map_units_minus1");
    Read_Bit_Flag(s.frame_mbs_only_flag, "frame_mbs_only_flag");
    // The field is present only when frame_mbs_only_flag is 0; reading it in the other case would
    // shift everything after it by one bit.
    if (!s.frame_mbs_only_flag) Read_Bit_Flag(s.mb_adaptive_frame_field_flag, "mb_adaptive_frame_field_flag");
    Skip_Bit_Flag("direct_8x8_inference_flag");
    bool cropping = false;
    Read_Bit_Flag(cropping, "frame_cropping_flag");
    if (cropping) {
        Push_Element_Named("frame_cropping_flag");
        Read_ExpGolomb_Unsigned(s.frame_crop_left_offset, "frame_crop_left_offset");
        Read_ExpGolomb_Unsigned(s.frame_crop_right_offset, "frame_crop_right_offset");
        Read_ExpGolomb_Unsigned(s.frame_crop_top_offset, "frame_crop_top_offset");
        Read_ExpGolomb_Unsigned(s.frame_crop_bottom_offset, "frame_crop_bottom_offset");
        Pop_Element();
    }
    bool vui = false;
    Read_Bit_Flag(vui, "vui_parameters_present_flag");
    if (vui) s.Vui = Parse_Vui_Parameters();

    // The range checks wait until the whole set has been read. A truncated set is therefore turned
    // away as out of data before its leftover values are judged.
    if (!Is_Element_Usable()) return nullptr;
    // The identifier becomes a vector index and, plus one, a vector size in
    // Store_Seq_Parameter_Set, so this bound is what limits the memory a stream can make the store
    // take.
    if (id >= Sps_Store_Capacity) {
        Mark_Data_Untrusted("seq_parameter_set_id not valid");
        return nullptr;
    }
    // The limit of 12 keeps the shift below at 16 or less: 0 gives 1 << 4 = 16 and 12 gives 1 <<
    // 16 = 65536. The type is tested too, because the field is read only for type 0.
    if (s.pic_order_cnt_type == 0 && s.log2_max_pic_order_cnt_lsb_minus4 > 12) {
        Mark_Data_Untrusted("log2_max_pic_order_cnt_lsb_minus4 not valid");
        return nullptr;
    }
    if (s.log2_max_frame_num_minus4 > 12) {
        Mark_Data_Untrusted("log2_max_frame_num_minus4 not valid");
        return nullptr;
    }
    if (s.pic_order_cnt_type == 0)
        s.MaxPicOrderCntLsb = 1u << (s.log2_max_pic_order_cnt_lsb_minus4 + 4);
    else
        s.MaxFrameNum = 1u << (s.log2_max_frame_num_minus4 + 4);
    // A value of -1 stands for no chroma location. Parse_Vui_Parameters caps what it reads at
    // 0x7FFFFFFF before the signed cast, so a value from the stream can't come out as -1 and be
    // mistaken for absence.
    if (s.Vui) s.chroma_loc_info_present_flag = s.Vui->chroma_sample_loc_type_top_field != -1;
    s.Payload_Hash = Unit_Hash();
    return record;
}

// Takes ownership of the record and destroys the one it replaces, so pointers to the old set are
// invalid after this call. The store grows only as far as the identifier needs, leaving null
// entries in the gaps: storing identifier 3 first gives four entries, three of them null. The
// caller must have checked id against the capacity.
void File_Avc::Store_Seq_Parameter_Set(std::vector<std::unique_ptr<Avc_Seq_Parameter_Set>>& store, std::uint32_t id,
                                       std::unique_ptr<Avc_Seq_Parameter_Set> record) {
    if (id < store.size())
        Gop_Check_Done = true; // a repeated set
    else
        store.resize(id + 1);
    store[id] = std::move(record);
    const std::uint64_t unit = store[id]->Temporal_Unit();
    // The slot table only grows, four slots to a unit, so a unit of 2 needs 8 slots. A later set
    // with a smaller unit leaves both the table and the unit as they are. A unit whose slots would
    // exceed the maximum is ignored, which bounds the allocation.
    if (unit > Temporal_Unit && 4 * unit <= Temporal_Slots_Maximum) {
        Temporal_References.resize(static_cast<std::size_t>(4 * unit));
        Temporal_Unit = unit;
    }
}

// vui_parameters() (ITU-T H.264 E.1.1).
std::unique_ptr<Avc_Vui_Parameters> File_Avc::Parse_Vui_Parameters() {
    // Each optional part follows its own presence flag, so the flags must be read in exactly this
    // order. Presence is recorded in v.Flags or by a non-null HRD pointer. The object is returned
    // only if everything was readable; otherwise the caller gets null and refuses the set as well.
    auto vui = std::make_unique<Avc_Vui_Parameters>();
    Avc_Vui_Parameters& v = *vui;
    bool flag = false;

    Read_Bit_Flag(flag, "aspect_ratio_info_present_flag");
    if (flag) {
        Push_Element_Named("aspect_ratio_info_present_flag");
        std::uint8_t idc = 0;
        Read_Bits_UInt8(8, idc, "aspect_ratio_idc");
        // 255 announces an explicit ratio in the stream, and 1 to 16 are looked up with an offset
        // of one, so 2 gives 12:11. For 0 and 17 to 254 the width and height keep their initial
        // values.
        if (idc == 255) {
            Read_Bits_UInt16(16, v.sar_width, "sar_width");
            Read_Bits_UInt16(16, v.sar_height, "sar_height");
        } else if (idc >= 1 && idc <= 16) {
            v.sar_width = Avc_Sar_Table[idc - 1][0];
            v.sar_height = Avc_Sar_Table[idc - 1][1];
            if (Trace_Active) {
                Trace_FieldInfo_Add_UInt16(v.sar_width, "sar_width");
                Trace_FieldInfo_Add_UInt16(v.sar_height, "sar_height");
            }
        }
        Pop_Element();
    }
    Read_Bit_Flag(flag, "overscan_info_present_flag");
    if (flag) {
        Push_Element_Named("overscan_info_present_flag");
        Skip_Bit_Flag("overscan_appropriate_flag");
        Pop_Element();
    }
    Read_Bit_Flag(flag, "video_signal_type_present_flag");
    if (flag) {
        Push_Element_Named("video_signal_type_present_flag");
        // Set apart from the values because zero is a valid video_format and a valid range flag:
        // without this bit, a signalled zero could not be told from a missing field.
        v.Flags |= Avc_Vui_Parameters::Video_Signal_Type_Present;
        Read_Bits_UInt8(3, v.video_format, "video_format");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Avc_Video_Format_Names[v.video_format & 7]);
        bool full = false;
        Read_Bit_Flag(full, "video_full_range_flag");
        if (Trace_Active) Trace_FieldInfo_Add_Text(full ? "Full" : "Limited");
        if (full) v.Flags |= Avc_Vui_Parameters::Video_Full_Range;
        bool colour = false;
        Read_Bit_Flag(colour, "colour_description_present_flag");
        if (colour) {
            Push_Element_Named("colour_description_present_flag");
            v.Flags |= Avc_Vui_Parameters::Colour_Description_Present;
            Read_Bits_UInt8(8, v.colour_primaries, "colour_primaries");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(v.colour_primaries));
            Read_Bits_UInt8(8, v.transfer_characteristics, "transfer_characteristics");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(v.transfer_characteristics));
            Read_Bits_UInt8(8, v.matrix_coefficients, "matrix_coefficients");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(v.matrix_coefficients));
            Pop_Element();
        }
        Pop_Element();
    }
    Read_Bit_Flag(flag, "chroma_loc_info_present_flag");
    if (flag) {
        Push_Element_Named("chroma_loc_info_present_flag");
        std::uint32_t top = 0, bottom = 0;
        Read_ExpGolomb_Unsigned(top, "chroma_sample_loc_type_top_field");
        Read_ExpGolomb_Unsigned(bottom, "chroma_sample_loc_type_bottom_field");
        // Values above 5 are not in the syntax; kept within the field's range.
        v.chroma_sample_loc_type_top_field = static_cast<std::int32_t>(std::min<std::uint32_t>(top, 0x7FFFFFFF));
        v.chroma_sample_loc_type_bottom_field = static_cast<std::int32_t>(std::min<std::uint32_t>(bottom, 0x7FFFFFFF));
        Pop_Element();
    }
    Read_Bit_Flag(flag, "timing_info_present_flag");
    if (flag) {
        Push_Element_Named("timing_info_present_flag");
        v.Flags |= Avc_Vui_Parameters::Timing_Info_Present;
        Read_Bits_UInt32(32, v.num_units_in_tick, "num_units_in_tick");
        Read_Bits_UInt32(32, v.time_scale, "time_scale");
        bool fixed = false;
        Read_Bit_Flag(fixed, "fixed_frame_rate_flag");
        if (fixed) v.Flags |= Avc_Vui_Parameters::Fixed_Frame_Rate;
        Pop_Element();
    }
    bool nal_hrd = false, vcl_hrd = false;
    Read_Bit_Flag(nal_hrd, "nal_hrd_parameters_present_flag");
    if (nal_hrd) {
        Push_Element_Named("nal_hrd_parameters_present_flag");
        // The pointer may be null although the flag was set, because Parse_Hrd_Parameters also
        // returns null for an entry without real values. Code that uses it has to test the
        // pointer.
        v.Nal_Hrd = Parse_Hrd_Parameters();
        Pop_Element();
    }
    Read_Bit_Flag(vcl_hrd, "vcl_hrd_parameters_present_flag");
    if (vcl_hrd) {
        Push_Element_Named("vcl_hrd_parameters_present_flag");
        v.Vcl_Hrd = Parse_Hrd_Parameters();
        Pop_Element();
    }
    // This flag is present once if either HRD block is, so the test uses the flags read from the
    // stream. Testing the pointers would miss it when a block was read but dropped, and shift the
    // fields after it.
    if (nal_hrd || vcl_hrd) Skip_Bit_Flag("low_delay_hrd_flag");
    bool pic_struct = false;
    Read_Bit_Flag(pic_struct, "pic_struct_present_flag");
    if (pic_struct) v.Flags |= Avc_Vui_Parameters::Pic_Struct_Present;
    Read_Bit_Flag(flag, "bitstream_restriction_flag");
    if (flag) {
        Push_Element_Named("bitstream_restriction_flag");
        Skip_Bit_Flag("motion_vectors_over_pic_boundaries_flag");
        Skip_ExpGolomb_Unsigned("max_bytes_per_pic_denom");
        Skip_ExpGolomb_Unsigned("max_bits_per_mb_denom");
        Skip_ExpGolomb_Unsigned("log2_max_mv_length_horizontal");
        Skip_ExpGolomb_Unsigned("log2_max_mv_length_vertical");
        Skip_ExpGolomb_Unsigned("max_num_reorder_frames");
        Skip_ExpGolomb_Unsigned("max_dec_frame_buffering");
        Pop_Element();
    }
    if (!Is_Element_Usable()) return nullptr;
    return vui;
}

// hrd_parameters() (ITU-T H.264 E.1.2).
std::unique_ptr<Avc_Hrd_Parameters> File_Avc::Parse_Hrd_Parameters() {
    // Reads one entry per delivery schedule, then the lengths of the delay fields. The lengths are
    // stored as coded, two of the delays and the initial one still being less one. Null is
    // returned for unreadable data and for a block that carries no values.
    auto hrd = std::make_unique<Avc_Hrd_Parameters>();
    std::uint32_t count = 0;
    std::uint8_t bit_rate_scale = 0, cpb_size_scale = 0;
    Read_ExpGolomb_Unsigned(count, "cpb_cnt_minus1");
    Read_Bits_UInt8(4, bit_rate_scale, "bit_rate_scale");
    Read_Bits_UInt8(4, cpb_size_scale, "cpb_size_scale");
    // 31 stands for 32 entries, the most the syntax allows. The count is reset as well as the data
    // being marked, so the loop below can't run over a huge number.
    if (count > 31) {
        Mark_Data_Untrusted("cpb_cnt_minus1 too high");
        count = 0;
    }
    for (std::uint32_t k = 0; k <= count && Is_Element_Usable(); ++k) {
        Push_Element_Named("ShedSel");
        std::uint32_t bit_rate_value = 0, cpb_size_value = 0;
        Avc_Hrd_SchedSel entry;
        Read_ExpGolomb_Unsigned(bit_rate_value, "bit_rate_value_minus1");
        // The value is widened before the addition, so 0xFFFFFFFF doesn't wrap to zero. A coded
        // 15624 with scale 0 gives 15625 << 6 = 1000000 bits per second. The largest shift is 6 +
        // 15 = 21, which takes 2^32 to 2^53 and still fits.
        entry.bit_rate = (static_cast<std::uint64_t>(bit_rate_value) + 1) << (6 + bit_rate_scale);
        if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(entry.bit_rate) + " bps");
        Read_ExpGolomb_Unsigned(cpb_size_value, "cpb_size_value_minus1");
        // Same scheme with a base shift of 4: a coded 62499 with scale 0 gives 62500 << 4 =
        // 1000000 bits.
        entry.cpb_size = (static_cast<std::uint64_t>(cpb_size_value) + 1) << (4 + cpb_size_scale);
        if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(entry.cpb_size) + " bits");
        Read_Bit_Flag(entry.cbr_flag, "cbr_flag");
        Pop_Element();
        // An entry cut off by the end of the data is left out, so the list holds only entries that
        // were read whole.
        if (Is_Element_Usable()) hrd->SchedSel.push_back(entry);
    }
    Read_Bits_UInt8(5, hrd->initial_cpb_removal_delay_length_minus1, "initial_cpb_removal_delay_length_minus1");
    Read_Bits_UInt8(5, hrd->cpb_removal_delay_length_minus1, "cpb_removal_delay_length_minus1");
    Read_Bits_UInt8(5, hrd->dpb_output_delay_length_minus1, "dpb_output_delay_length_minus1");
    Read_Bits_UInt8(5, hrd->time_offset_length, "time_offset_length");
    if (!Is_Element_Usable()) return nullptr;
    // One entry of all-zero values: an encoder that wrote the syntax without values.
    if (hrd->SchedSel.size() == 1 && hrd->SchedSel[0].bit_rate == 64) return nullptr;
    return hrd;
}

// scaling_list() (ITU-T H.264 7.3.2.1.1.1), only traced.
void File_Avc::Skip_Scaling_List(std::uint32_t size, const char* name) {
    // The values are followed, though not kept, because they decide how many bits the list takes:
    // once next_scale is zero, no more deltas are coded. Skipping a fixed number of codes would
    // lose the position.
    Push_Element_Named(name);
    std::int32_t last_scale = 8, next_scale = 8;
    for (std::uint32_t j = 0; j < size && Is_Element_Usable(); ++j) {
        if (next_scale != 0) {
            std::int32_t delta = 0;
            Read_ExpGolomb_Signed(delta, "scale_delta");
            // In C++ the remainder of a negative number is negative or zero, so 256 is added and
            // the remainder taken again. With a last scale of 8 and a delta of -10, -2 becomes
            // 254. A delta of -8 gives 0, which ends the coded part of the list.
            next_scale = ((last_scale + delta) % 256 + 256) % 256;
        }
        if (next_scale != 0) last_scale = next_scale;
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Picture parameter sets

void File_Avc::Parse_Pic_Parameter_Set() {
    // A PPS can't be read alone: the picture size and chroma format of its SPS decide how some
    // fields are checked and how many scaling lists there are. The new set is built locally and
    // replaces a stored one only after all the checks at the end.
    Pending_Unit.Has_Pps = true;
    auto record = std::make_unique<Avc_Pic_Parameter_Set>();
    Avc_Pic_Parameter_Set& p = *record;
    std::uint32_t id = 0, sps_id = 0;
    Begin_BitReading();
    Read_ExpGolomb_Unsigned(id, "pic_parameter_set_id");
    Read_ExpGolomb_Unsigned(sps_id, "seq_parameter_set_id");
    // If the SPS is unknown, the rest of the unit is skipped without an error and the PPS is not
    // stored. It has to appear again after its SPS to be used.
    const Avc_Seq_Parameter_Set* sps = Is_Element_Usable() ? Find_Sps(sps_id) : nullptr;
    if (!sps) {
        if (Is_Element_Usable()) Skip_Bits(Bit_Reader.Bits_Remaining, "Data (seq_parameter_set is missing)");
        End_BitReading();
        Skip_Bytes(Getter_Bytes_Left(), "Data (seq_parameter_set is missing)");
        return;
    }
    p.seq_parameter_set_id = static_cast<std::uint8_t>(sps_id);
    Read_Bit_Flag(p.entropy_coding_mode_flag, "entropy_coding_mode_flag");
    Read_Bit_Flag(p.bottom_field_pic_order_in_frame_present_flag, "bottom_field_pic_order_in_frame_present_flag");
    Read_ExpGolomb_Unsigned(p.num_slice_groups_minus1, "num_slice_groups_minus1");
    // Eight slice groups are the most the syntax allows. The reset to zero avoids the group loops
    // after the data has been marked.
    if (p.num_slice_groups_minus1 > 7) {
        Mark_Data_Untrusted("num_slice_groups_minus1 too high");
        p.num_slice_groups_minus1 = 0;
    }
    if (p.num_slice_groups_minus1 > 0) {
        Read_ExpGolomb_Unsigned(p.slice_group_map_type, "slice_group_map_type");
        switch (p.slice_group_map_type) {
        case 0:
            // Type 0 codes a run for each group, hence <=, while type 2 below codes a rectangle
            // for all but the last group, hence <. With num_slice_groups_minus1 at 2 that is three
            // runs but two rectangles.
            for (std::uint32_t k = 0; k <= p.num_slice_groups_minus1 && Is_Element_Usable(); ++k)
                Skip_ExpGolomb_Unsigned("run_length_minus1");
            break;
        case 2:
            for (std::uint32_t k = 0; k < p.num_slice_groups_minus1 && Is_Element_Usable(); ++k) {
                Skip_ExpGolomb_Unsigned("top_left");
                Skip_ExpGolomb_Unsigned("bottom_right");
            }
            break;
        case 3:
        case 4:
        case 5:
            Skip_Bit_Flag("slice_group_change_direction_flag");
            Skip_ExpGolomb_Unsigned("slice_group_change_rate_minus1");
            break;
        case 6: {
            std::uint32_t map_units = 0;
            Read_ExpGolomb_Unsigned(map_units, "pic_size_in_map_units_minus1");
            // Each factor is widened before one is added, so a coded 0xFFFFFFFF doesn't wrap to
            // zero. A width field of 119 and a height field of 67 give 120 * 68 = 8160 map units,
            // so the highest accepted coded size is 8159.
            const std::uint64_t picture_size = (static_cast<std::uint64_t>(sps->pic_width_in_mbs_minus1) + 1) *
                                               (static_cast<std::uint64_t>(sps->pic_height_in_map_units_minus1) + 1);
            if (map_units >= picture_size) {
                Mark_Data_Untrusted("pic_size_in_map_units_minus1 too high");
                End_BitReading();
                return;
            }
            // Finds the smallest width that can number all the groups: three groups need 2 bits,
            // four also 2, and eight need 3. There are at least two groups in this branch, so the
            // width is at least 1.
            std::uint8_t bits = 0;
            while ((1u << bits) < p.num_slice_groups_minus1 + 1)
                ++bits;
            std::uint64_t count = static_cast<std::uint64_t>(map_units) + 1;
            // The count comes from the stream, so it is fitted to the bits that remain before
            // being multiplied into a skip length.
            Clamp_Count_To_Element(count, Bit_Reader.Bits_Remaining, bits, "slice_group_id");
            if (bits != 0) Skip_Bits(count * bits, "slice_group_id");
            break;
        }
        default:
            break;
        }
    }
    std::uint32_t value = 0;
    Read_ExpGolomb_Unsigned(value, "num_ref_idx_l0_default_active_minus1");
    p.num_ref_idx_l0_default_active_minus1 = Avc_Clamp_8(value);
    Read_ExpGolomb_Unsigned(value, "num_ref_idx_l1_default_active_minus1");
    p.num_ref_idx_l1_default_active_minus1 = Avc_Clamp_8(value);
    Read_Bit_Flag(p.weighted_pred_flag, "weighted_pred_flag");
    Read_Bits_UInt8(2, p.weighted_bipred_idc, "weighted_bipred_idc");
    Skip_ExpGolomb_Signed("pic_init_qp_minus26");
    Skip_ExpGolomb_Signed("pic_init_qs_minus26");
    Skip_ExpGolomb_Signed("chroma_qp_index_offset");
    Read_Bit_Flag(p.deblocking_filter_control_present_flag, "deblocking_filter_control_present_flag");
    Skip_Bit_Flag("constrained_intra_pred_flag");
    Read_Bit_Flag(p.redundant_pic_cnt_present_flag, "redundant_pic_cnt_present_flag");

    // more_rbsp_data(): bits before the stop bit (the lowest set bit of the last non-zero byte).
    if (Is_Element_Usable()) {
        // The fields after this point are optional and no flag announces them; the only sign is
        // whether data remains before the stop bit. The window is searched backwards because zero
        // bytes may follow the stop bit, and these must not count as data.
        std::uint64_t stop_bits = 0; // bits from the stop bit to the end of the window
        const std::uint64_t window_bytes = Bit_Reader_Start_Bits / 8;
        const std::uint8_t* window = Getter_Position();
        for (std::uint64_t k = window_bytes; k-- > 0;) {
            if (window[k] == 0) continue;
            unsigned low = 0;
            while (!((window[k] >> low) & 1))
                ++low;
            // Counts the stop bit, the zero bits under it and the zero bytes after it. In a window
            // of 10 bytes ending in 0x80 0x00, k is 8 and low is 7, so the result is 1 * 8 + 7 + 1
            // = 16 bits.
            stop_bits = (window_bytes - 1 - k) * 8 + low + 1;
            break;
        }
        // Equality means that the stop bit is next and the set ends here. Reading on in that case
        // would take the stop bit for transform_8x8_mode_flag.
        if (Bit_Reader.Bits_Remaining > stop_bits) {
            Read_Bit_Flag(p.transform_8x8_mode_flag, "transform_8x8_mode_flag");
            bool matrix = false;
            Read_Bit_Flag(matrix, "pic_scaling_matrix_present_flag");
            if (matrix) {
                // The 8x8 lists are coded only when the 8x8 transform is on: 6 lists without it, 8
                // with it, and 12 with it for 4:4:4. The chroma format comes from the SPS, one
                // reason it must be known first.
                const int lists = 6 + (p.transform_8x8_mode_flag ? (sps->chroma_format_idc == 3 ? 6 : 2) : 0);
                for (int k = 0; k < lists && Is_Element_Usable(); ++k) {
                    bool present = false;
                    Read_Bit_Flag(present, "pic_scaling_list_present_flag");
                    if (present) Skip_Scaling_List(k < 6 ? 16 : 64, "scaling_list");
                }
            }
            Skip_ExpGolomb_Signed("second_chroma_qp_index_offset");
        }
    }
    Skip_MarkBit_1();
    End_BitReading();
    while (Getter_Bytes_Left() != 0 && *Getter_Position() == 0)
        Skip_UInt8("Padding");
    // Zero padding has been consumed, so bytes left here mean that the fields above didn't match
    // the unit. The set is then refused instead of being stored with doubtful values.
    if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;
    // Bounds the resize below, as the identifier comes from the stream and is used directly as an
    // index.
    if (id >= Pps_Store_Capacity) {
        Mark_Data_Untrusted("pic_parameter_set_id not valid");
        return;
    }
    if (sps_id >= Sps_Store_Capacity) {
        Mark_Data_Untrusted("seq_parameter_set_id not valid");
        return;
    }

    p.Payload_Hash = Unit_Hash();
    // Hash, statistics and raw copy all use the record through p, so they come before the move
    // into the store. The hash must be set first, since Note_Pps_Statistics compares it with the
    // previous one.
    Note_Pps_Statistics(id, p);
    Keep_Raw_Parameter_Set(0x68, p.Raw);
    if (id >= Pps_Store.size()) Pps_Store.resize(id + 1);
    Pps_Store[id] = std::move(record);
    Switch_On_After_Pps();
    Accept_Parser("AVC");
}

// ---------------------------------------------------------------------------------------------------------------
// Raw copies and statistics of the sets

// FNV-1a over the unit's bytes as they are in the stream.
std::uint64_t File_Avc::Unit_Hash() const {
    // The hash serves to tell whether a set with a known identifier has changed. It covers the raw
    // bytes rather than the parsed values, so a difference in a field that is only skipped counts
    // as well.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (std::uint64_t k = 0; k < Unit_Raw_Size; ++k) {
        hash ^= Unit_Raw_Data[k];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// In transcoding demux each set keeps its unit as Annex B bytes, for the key frames' headers.
void File_Avc::Keep_Raw_Parameter_Set(std::uint8_t header_byte, std::vector<std::uint8_t>& raw) {
    // Outside transcoding, or without raw bytes, the vector is left as it is, so an empty one
    // means that no copy was kept.
    if (!Transcode_To_Annex_B || !Unit_Raw_Data) return;
    // The raw bytes don't include the unit header, so it is put back after the start code. Callers
    // pass 0x67, 0x6F or 0x68, which are types 7, 15 and 8 with nal_ref_idc 3; the header's
    // original nal_ref_idc is not kept.
    raw.assign({0x00, 0x00, 0x01, header_byte});
    raw.insert(raw.end(), Unit_Raw_Data, Unit_Raw_Data + Unit_Raw_Size);
}

// A change is counted when an identifier returns with a hash other than its last one. The first
// sight of an identifier and an exact repeat count nothing, while content A, then B, then A again
// counts two, because only the latest hash is remembered.
void File_Avc::Note_Sps_Statistics(std::uint32_t id, const Avc_Seq_Parameter_Set& sps) {
    Avc_Picture_Statistics& s = Picture_Statistics;
    const auto known = Sps_Hashes.find(id);
    if (known != Sps_Hashes.end() && known->second != sps.Payload_Hash) ++s.Sps_Changes;
    Sps_Hashes[id] = sps.Payload_Hash;
    s.Log2_Max_Frame_Num_Minus4 |= Avc_Value_Bit(sps.log2_max_frame_num_minus4);
    // For other types the field was never read, and noting its initial value would record a value
    // the stream didn't carry.
    if (sps.pic_order_cnt_type == 0)
        s.Log2_Max_Pic_Order_Cnt_Lsb_Minus4 |= Avc_Value_Bit(sps.log2_max_pic_order_cnt_lsb_minus4);
    s.Seq_Scaling_Matrix_Present_Flag |= Avc_Value_Bit(sps.seq_scaling_matrix_present_flag ? 1 : 0);
    s.Chroma_Loc_Info_Present_Flag |= Avc_Value_Bit(sps.chroma_loc_info_present_flag ? 1 : 0);
}

// Counts changes in the same way as Note_Sps_Statistics, with a separate map because SPS and PPS
// identifiers are numbered independently.
void File_Avc::Note_Pps_Statistics(std::uint32_t id, const Avc_Pic_Parameter_Set& pps) {
    Avc_Picture_Statistics& s = Picture_Statistics;
    const auto known = Pps_Hashes.find(id);
    if (known != Pps_Hashes.end() && known->second != pps.Payload_Hash) ++s.Pps_Changes;
    Pps_Hashes[id] = pps.Payload_Hash;
    // Bit 0 records that the flag was seen off and bit 1 that it was seen on, so a value of 3
    // means that the stream had sets of both kinds.
    s.Transform_8x8_Mode_Flag |= Avc_Value_Bit(pps.transform_8x8_mode_flag ? 1 : 0);
}

} // namespace orbicle
