// HEVC decoder configuration records: the HEVCDecoderConfigurationRecord and LHEVCDecoderConfigurationRecord of
// ISO/IEC 14496-15 and the older layout, modelled on the AVC record, that some Matroska and FLV writers used. The
// parameter sets they carry are read like in-band units.
#include "parsers/video/hevc/File_Hevc.h"

#include "parsers/video/hevc/Hevc_Profile_Names.h"

namespace orbicle {

namespace {

// A Matroska or FLV record that begins with exactly these five bytes is read in the older layout;
// a record from another container is never compared with them.
constexpr std::uint8_t Hevc_Legacy_Record_Start[5] = {0x01, 0x00, 0x00, 0x00, 0xFF};

} // namespace

// Reserved bits that should be 1 (or 0): a wrong bit is only noted in the trace.
#define HEVC_SKIP_RESERVED(count, expected)                                                                            \
    do {                                                                                                               \
        std::uint8_t reserved_value = 0;                                                                               \
        Read_Bits_UInt8(count, reserved_value, "reserved");                                                            \
        if (Trace_Active && reserved_value != (expected)) Trace_FieldInfo_Add_Text("Warning: should be 1");            \
    } while (false)

// Reads the fixed fields, then each array of units through Read_Record_Unit, and accepts the
// parser only if the whole record was read without a size error. A record in the older layout is
// handed over entirely: that method does its own clearing of Config_Record_Next and its own
// accepting.
void File_Hevc::Parse_Configuration_Record() {
    if (Config_Record_Matroska || Config_Record_Flv) {
        const std::uint64_t left = Getter_Bytes_Left();
        // The length test comes first because the comparison reads five bytes at the read
        // position.
        if (left > 4 && std::equal(Hevc_Legacy_Record_Start, Hevc_Legacy_Record_Start + 5, Getter_Position())) {
            Parse_Legacy_Configuration_Record();
            return;
        }
        // This also reaches beyond the record: while Config_Record_Flv stays set,
        // Demux_Key_Frame_Test does not look up the picture parameter set of a slice.
        Config_Record_Matroska = Config_Record_Flv = false;
    }
    const bool layered = Config_Record_Layered;
    std::uint8_t length_size = 0, arrays = 0;
    Skip_UInt8("configurationVersion");
    Begin_BitReading();
    // A layered record goes straight from the version byte to the segmentation field. The fixed
    // part therefore takes 23 bytes in a plain record (12 of them here) and 6 in a layered one.
    if (!layered) {
        std::uint8_t profile_idc = 0;
        Skip_Bits_UInt8(2, "general_profile_space");
        Skip_Bit_Flag("general_tier_flag");
        Read_Bits_UInt8(5, profile_idc, "general_profile_idc");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Hevc_Profile_Name(profile_idc));
        Skip_Bits_UInt32(32, "general_profile_compatibility_flags");
        Skip_Bits_UInt64(48, "general_constraint_indicator_flags");
        Skip_Bits_UInt8(8, "general_level_idc");
    }
    HEVC_SKIP_RESERVED(4, 0x0F);
    Skip_Bits_UInt16(12, "min_spatial_segmentation_idc");
    HEVC_SKIP_RESERVED(6, 0x3F);
    Skip_Bits_UInt8(2, "parallelismType");
    if (!layered) {
        HEVC_SKIP_RESERVED(6, 0x3F);
        Skip_Bits_UInt8(2, "chromaFormat");
        HEVC_SKIP_RESERVED(5, 0x1F);
        Skip_Bits_UInt8(3, "bitDepthLumaMinus8");
        HEVC_SKIP_RESERVED(5, 0x1F);
        Skip_Bits_UInt8(3, "bitDepthChromaMinus8");
        Skip_Bits_UInt16(16, "avgFrameRate");
        Skip_Bits_UInt8(2, "constantFrameRate");
    } else {
        Skip_Bits_UInt8(2, "reserved");
    }
    Skip_Bits_UInt8(3, "numTemporalLayers");
    Skip_Bit_Flag("temporalIdNested");
    Read_Bits_UInt8(2, length_size, "lengthSizeMinusOne");
    Read_Bits_UInt8(8, arrays, "numOfArrays");
    End_BitReading();
    // The stored value is one less than the size in bytes: 3 means four-byte sizes. After a failed
    // read the old value stays, and 255 makes Transcode_Length_Prefixed_Frame leave the frames as
    // they are.
    if (Is_Element_Usable()) Length_Size_Minus_One = length_size;

    for (std::uint8_t a = 0; a < arrays && Is_Element_Usable(); ++a) {
        Push_Element_Named("Array");
        std::uint8_t reserved = 0;
        std::uint16_t count = 0;
        Begin_BitReading();
        Skip_Bit_Flag("array_completeness");
        Read_Bits_UInt8(1, reserved, "reserved");
        if (Trace_Active && reserved != 0) Trace_FieldInfo_Add_Text("Warning: should be 0");
        // The type announced for the array is not used: Read_Record_Unit takes it from the header
        // of each unit.
        Skip_Bits_UInt8(6, "NAL_unit_type");
        End_BitReading();
        Read_UInt16_BE(count, "numNalus");
        // A unit with a wrong length ends this array only, because Read_Record_Unit leaves the
        // element usable for the outer loop.
        for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k)
            if (!Read_Record_Unit()) break;
        Pop_Element();
    }

    // Cleared before the outcome is tested, so that after a damaged record the next block is not
    // taken for a record again.
    Config_Record_Next = false;
    // MP4: the samples after the "hvcC" box are length-prefixed.
    if (Length_Prefixed_After_Record) Length_Prefixed_Nal = true;
    // Bytes left after the last array count as an error here, whereas the older layout skips them
    // as padding.
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) {
        // The record is not a frame of the stream: the message belongs to the frame before it.
        const std::uint64_t number = Frame_Number;
        // Zero and No_Value are left alone; otherwise 5 is reported as 4 and then put back to 5.
        if (Frame_Number != No_Value && Frame_Number != 0) --Frame_Number;
        Report_Out_Of_Data("HEVC");
        Frame_Number = number;
        return;
    }
    Accept_Parser("HEVC");
}

#undef HEVC_SKIP_RESERVED

// Reads up to three groups of units, each after its own count. A wrong unit length ends its group,
// and the next count is then read from just behind that length field.
void File_Hevc::Parse_Legacy_Configuration_Record() {
    std::uint8_t length_size = 0, count = 0;
    if (Length_Prefixed_Nal) Skip_UInt8("Version");
    Skip_UInt8("Profile");
    Skip_UInt8("Compatible profile");
    Skip_UInt8("Level");
    Begin_BitReading();
    Skip_Bits_UInt8(6, "Reserved");
    // When the version byte was skipped above, this is the fifth start byte, 0xFF: its low two
    // bits give 3, so four-byte sizes.
    Read_Bits_UInt8(2, length_size, "Size of NALU length minus 1");
    Skip_Bits_UInt8(3, "Reserved");
    Read_Bits_UInt8(5, count,
                    Config_Record_Flv ? "vid_parameter_set+seq_parameter_set count" : "vid_parameter_set count");
    End_BitReading();
    if (Is_Element_Usable()) Length_Size_Minus_One = length_size;
    for (std::uint8_t k = 0; k < count && Is_Element_Usable(); ++k)
        if (!Read_Record_Unit()) break;
    // In FLV the first count already covers the sequence parameter sets, so there is no second
    // group.
    if (!Config_Record_Flv && Is_Element_Usable()) {
        Begin_BitReading();
        Skip_Bits_UInt8(3, "Reserved");
        Read_Bits_UInt8(5, count, "seq_parameter_set count");
        End_BitReading();
        for (std::uint8_t k = 0; k < count && Is_Element_Usable(); ++k)
            if (!Read_Record_Unit()) break;
    }
    if (Is_Element_Usable()) {
        // This count fills a whole byte, while the earlier ones have five bits and stop at 31.
        Read_UInt8(count, "pic_parameter_set count");
        for (std::uint8_t k = 0; k < count && Is_Element_Usable(); ++k)
            if (!Read_Record_Unit()) break;
    }
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Padding?");
    Config_Record_Next = false;
    if (Is_Element_Usable()) Accept_Parser("HEVC");
}

// Both record layouts read their units here. True means that the position is at the end of the
// unit, even if its content was faulty; false ends the caller's loop. Each way out pops the
// element pushed here.
bool File_Hevc::Read_Record_Unit() {
    Push_Element_Named("nalUnit");
    std::uint16_t length = 0;
    Read_UInt16_BE(length, "nalUnitLength");
    if (!Is_Element_Usable()) {
        Pop_Element();
        return false;
    }
    // The length includes the two header bytes, so less than 2 cannot be a unit.
    if (length < 2 || length > Getter_Bytes_Left()) {
        // The rest of this array is not read; the next one is.
        const std::uint64_t offset = Element_Read_Offset;
        Element_Stack[Element_Depth].Extent_Complete = true;
        Mark_Data_Untrusted("Size is wrong");
        Pop_Element();
        // Done after the pop, on the enclosing element: the callers' loops test whether it is
        // usable and would otherwise stop altogether.
        Element_Stack[Element_Depth].Untrusted = false;
        Element_Stack[Element_Depth].Waiting = false;
        Element_Read_Offset = offset;
        return false;
    }
    std::uint8_t type = 0;
    Begin_BitReading();
    Skip_MarkBit_0();
    Read_Bits_UInt8(6, type, "nal_unit_type");
    Read_Bits_UInt8(6, Nuh_Layer_Id, "nuh_layer_id");
    Read_Bits_UInt8(3, Nuh_Temporal_Id_Plus1, "nuh_temporal_id_plus1");
    End_BitReading();
    // The unit is read all the same.
    if (Nuh_Temporal_Id_Plus1 == 0 && Is_Element_Usable()) Report_Parse_Error("nuh_temporal_id_plus1 is invalid");
    if (!Is_Element_Usable()) {
        Pop_Element();
        return false;
    }
    const std::uint64_t saved_size = Element_Data_Size;
    // The two header bytes are already read: with the position at 30 and a length of 40, the unit
    // ends at 68.
    const std::uint64_t end = Element_Read_Offset + length - 2;
    const std::uint64_t saved_code = Current_Element_Code;
    // Narrowed to the end of this unit while Read_Nal_Unit runs, so that the units behind it do
    // not count as its data.
    Element_Data_Size = end;
    Current_Element_Code = type;
    Push_Element_Named("NAL unit");
    Read_Nal_Unit(type);
    Pop_Element();
    // The unit's own faults stay in its trace: the record goes on with the next unit.
    Element_Stack[Element_Depth].Untrusted = false;
    Element_Stack[Element_Depth].Waiting = false;
    Current_Element_Code = saved_code;
    Element_Data_Size = saved_size;
    // Set from the length and not from what Read_Nal_Unit consumed, so the next unit starts in the
    // right place even if this one was read only in part.
    Element_Read_Offset = end;
    Pop_Element();
    return true;
}

} // namespace orbicle
