// SCTE 35 splice information (ANSI/SCTE 35): the splice_info_section with its splice commands, and the
// segmentation_descriptor of its descriptor loop, the only part that keeps anything: per program, the state of each
// segmentation type of each segmentation_event_id.
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

namespace orbicle {

namespace {

// Walks through a splice_info_section in bitstream order, mostly to trace its fields, and keeps
// only segmentation states. Parse_Scte35_Splice_Info reads the header and the splice command, then
// hands the descriptor loop to Parse_Descriptors with Descriptors_Length and transport_stream_id
// set. Parse_Segmentation_Descriptor uses that stream id and the programs registered on the
// section's PID to find where a state belongs. It stores only into programs that already own a
// Splice object, which the PMT code creates, so a PMT declaring the splice PID has to come first.
const char* Splice_Command_Name(std::uint8_t type) {
    switch (type) {
    case 0x00:
        return "splice_null";
    case 0x04:
        return "splice_schedule";
    case 0x05:
        return "splice_insert";
    case 0x06:
        return "time_signal";
    case 0x07:
        return "bandwidth_reservation";
    default:
        // Callers must test for null: the trace then shows "Reserved" and the element keeps no
        // label of its own.
        return nullptr;
    }
}

// An end (or early termination) of a segment is filed under the type that starts it (SCTE 35 table 22).
struct Segmentation_Key {
    std::uint8_t Key;
    // 0 for a segment that has started, 1 for one that has ended, 2 for one terminated early.
    std::uint8_t State;
};

// Start and end share a key so that an end overwrites the state of its start: 0x10 gives key 0x10
// with state 0, 0x11 gives the same key with state 1, and 0x12 with state 2. A type not listed is
// its own key with state 0.
Segmentation_Key Map_Segmentation_Type(std::uint8_t type) {
    switch (type) {
    case 0x11:
        return {0x10, 1};
    case 0x12:
        return {0x10, 2};
    case 0x14:
        return {0x13, 1};
    case 0x21:
        return {0x20, 1};
    case 0x31:
        return {0x30, 1};
    case 0x33:
        return {0x32, 1};
    case 0x41:
        return {0x40, 1};
    default:
        return {type, 0};
    }
}

} // namespace

void File_Mpeg_Psi::Read_Scte35_Splice_Time() {
    Push_Element_Named("splice_time");
    bool time_specified = false;
    Begin_BitReading();
    Read_Bit_Flag(time_specified, "time_specified_flag");
    // Both forms end on a byte boundary: 1 + 6 + 33 bits make 5 bytes with a time, 1 + 7 bits make
    // 1 byte without.
    if (time_specified) {
        Skip_Bits_UInt8(6, "reserved");
        Skip_Bits_UInt64(33, "pts_time");
    } else {
        Skip_Bits_UInt8(7, "reserved");
    }
    End_BitReading();
    Pop_Element();
}

void File_Mpeg_Psi::Parse_Scte35_Splice_Info() {
    std::uint16_t command_length = 0;
    std::uint8_t command_type = 0;
    bool encrypted = false;
    Skip_UInt8("protocol_version");
    const std::uint64_t after_version = Element_Read_Offset;
    Begin_BitReading();
    Read_Bit_Flag(encrypted, "encrypted_packet");
    Skip_Bits_UInt8(6, "encryption_algorithm");
    Skip_Bits_UInt64(33, "pts_adjustment");
    Skip_Bits_UInt8(8, "cw_index");
    Skip_Bits_UInt16(12, "reserved");
    Read_Bits_UInt16(12, command_length, "splice_command_length");
    End_BitReading();
    Read_UInt8(command_type, "splice_command_type");
    const char* command_name = Splice_Command_Name(command_type);
    if (Trace_Active) Trace_FieldInfo_Add_Text(command_name ? command_name : "Reserved");

    // A splice_command_length of 0xFFF is no length: the command then runs up to the CRC_32.
    std::uint64_t skip_length = command_length;
    if (command_length == 0xFFF) {
        // Worked out from the bytes after protocol_version, of which 10 are already read at this
        // point. With 40 bytes of data and after_version at 1, that is 39 - 4 - 10 = 25, which
        // moves the offset from 11 to 36, just before the CRC. The guards keep the unsigned
        // subtractions from wrapping on a short section.
        const std::uint64_t from_version = Element_Data_Size - std::min(after_version, Element_Data_Size);
        const std::uint64_t to_here = Element_Read_Offset - after_version;
        skip_length = from_version > 4 + to_here ? from_version - 4 - to_here : 0;
    }

    Push_Element();
    if (command_name) Label_Element(command_name);
    switch (command_type) {
    case 0x00:
    case 0x07:
        break;
    case 0x05: {
        bool cancelled = false, program_splice = false, duration = false, immediate = false;
        Skip_UInt32_BE("splice_event_id");
        Begin_BitReading();
        Read_Bit_Flag(cancelled, "splice_event_cancel_indicator");
        Skip_Bits_UInt8(7, "reserved");
        End_BitReading();
        // A cancelled event carries no further fields. The break leaves only the switch, so the
        // element is still closed below.
        if (cancelled) break;
        Begin_BitReading();
        Skip_Bit_Flag("out_of_network_indicator");
        Read_Bit_Flag(program_splice, "program_splice_flag");
        Read_Bit_Flag(duration, "duration_flag");
        Read_Bit_Flag(immediate, "splice_immediate_flag");
        Skip_Bits_UInt8(4, "reserved");
        End_BitReading();
        // An immediate splice has no splice_time, neither here nor for the components below.
        if (program_splice && !immediate) Read_Scte35_Splice_Time();
        if (!program_splice) {
            std::uint8_t count = 0;
            Read_UInt8(count, "component_count");
            // The count comes from the stream and can be as high as 255, so the loop also stops
            // once the data has run out.
            for (std::uint8_t k = 0; k < count && Is_Element_Usable(); ++k) {
                Skip_UInt8("component_tag");
                if (!immediate) Read_Scte35_Splice_Time();
            }
        }
        if (duration) {
            Push_Element_Named("break_duration");
            Begin_BitReading();
            Skip_Bit_Flag("auto_return");
            Skip_Bits_UInt8(6, "reserved");
            Skip_Bits_UInt64(33, "duration");
            End_BitReading();
            Pop_Element();
        }
        Skip_UInt16_BE("unique_program_id");
        Skip_UInt8("avail_num");
        Skip_UInt8("avails_expected");
        break;
    }
    case 0x06:
        Read_Scte35_Splice_Time();
        break;
    default: // splice_schedule and the reserved types are not decoded
        // Only this branch uses the computed length; the decoded commands advance by their own
        // fields.
        Skip_Bytes(skip_length, "Unknown");
        break;
    }
    Pop_Element();

    // More than the 4 bytes of the CRC must remain for a descriptor loop to be present. The first
    // comparison protects the unsigned subtraction in the second.
    if (Element_Read_Offset < Element_Data_Size && Element_Data_Size - Element_Read_Offset > 4) {
        Read_UInt16_BE(Descriptors_Length, "descriptor_loop_length");
        if (Tables) transport_stream_id = Tables->Transport_Stream_Id;
        if (Descriptors_Length != 0) Parse_Descriptors();
    }
    // An encrypted section ends with two checksums of 4 bytes each, a clear one with one. If 11
    // bytes remain in a clear section, 7 are skipped as stuffing.
    const std::uint64_t tail = encrypted ? 8 : 4;
    if (Element_Read_Offset < Element_Data_Size && Element_Data_Size - Element_Read_Offset > tail)
        Skip_Bytes(Element_Data_Size - Element_Read_Offset - tail, "alignment_stuffing");
    if (encrypted) Skip_UInt32_BE("E_CRC_32");
    Skip_UInt32_BE("CRC32");
}

void File_Mpeg_Descriptors::Parse_Segmentation_Descriptor() {
    std::uint32_t event_id = 0;
    bool cancelled = false, program_segmentation = false, has_duration = false;
    std::uint8_t upid_length = 0, type_id = 0;
    Skip_CharCode4("identifier (\"CUEI\")");
    Read_UInt32_BE(event_id, "segmentation_event_id");
    Begin_BitReading();
    Read_Bit_Flag(cancelled, "segmentation_event_cancel_indicator");
    Skip_Bits_UInt8(7, "reserved");
    End_BitReading();
    // A cancellation ends the descriptor here, and states stored earlier for this event are left
    // as they are.
    if (cancelled) return;
    Begin_BitReading();
    Read_Bit_Flag(program_segmentation, "program_segmentation_flag");
    Read_Bit_Flag(has_duration, "segmentation_duration_flag");
    Skip_Bits_UInt8(6, "reserved");
    End_BitReading();
    // Without program segmentation, each component takes 6 bytes: a tag, then 7 reserved bits and
    // a 33-bit offset.
    if (!program_segmentation) {
        std::uint8_t count = 0;
        Read_UInt8(count, "component_count");
        for (std::uint8_t k = 0; k < count && Is_Element_Usable(); ++k) {
            Skip_UInt8("component_tag");
            Begin_BitReading();
            Skip_Bits_UInt8(7, "reserved");
            Skip_Bits_UInt64(33, "pts_offset");
            End_BitReading();
        }
    }
    if (has_duration) {
        Begin_BitReading();
        Skip_Bits_UInt64(40, "segmentation_duration");
        End_BitReading();
    }
    Skip_UInt8("segmentation_upid_type");
    Read_UInt8(upid_length, "segmentation_upid_length");
    if (upid_length != 0) Skip_Bytes(upid_length, "segmentation_upid");
    Read_UInt8(type_id, "segmentation_type_id");
    Skip_UInt8("segment_num");
    Skip_UInt8("segments_expected");

    // Nothing is stored until the whole descriptor has been read, so a truncated one cannot change
    // a state. The PID check guards the index into Pids below.
    if (!Is_Element_Usable() || !Tables || Pid >= Tables->Pids.size()) return;
    const Segmentation_Key mapped = Map_Segmentation_Type(type_id);
    const std::vector<std::uint16_t> programs = Tables->Pids[Pid]->Program_Numbers;
    for (const std::uint16_t number : programs) {
        MpegTs_ProgramEntry& program = Tables->Transport_Streams[transport_stream_id].Programs[number];
        if (!program.Splice) continue;
        // The latest descriptor wins for its event and key: for event 7, type 0x10 stores 0 under
        // key 0x10, and a later 0x11 turns it into 1. Other events and other keys are not
        // affected.
        program.Splice->Segmentations[event_id][mapped.Key] = mapped.State;
    }
}

} // namespace orbicle
