// Caption distribution packets (SMPTE ST 334-2). Sections follow the 7-byte header, each introduced by its
// identifier: 0x71 time code, 0x72 cc_data, 0x73 caption service information, 0x74 footer, 0x75-0xEF future
// sections with a length byte; 0xFF is padding.
#include "parsers/text/File_Cdp.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"

#include <map>

namespace orbicle {

namespace {

constexpr std::uint8_t Cdp_Parser_Identifier = 0xF3;
constexpr std::uint8_t Cdp_Stream_Id_Width = 1; // slot numbers print as one hexadecimal digit
// Both limits count packets whose cc_data section was read completely, and both are ignored when
// the parse speed is 1 or more. The finish limit applies only when this is not a sub-parser.
constexpr std::uint64_t Cdp_Frames_To_Fill = 1024;
constexpr std::uint64_t Cdp_Frames_To_Finish = 300;
constexpr std::uint32_t Cdp_Box_Code = 0x63636470; // "ccdp"

// Returns 0 for a code outside 1 to 8, so a caller must test for 0 before using the result as a
// rate. Fill_From_Decoder does so.
double Cdp_Frame_Rate(std::uint8_t code) {
    switch (code) {
    case 1:
        return 24000.0 / 1001;
    case 2:
        return 24;
    case 3:
        return 25;
    case 4:
        return 30000.0 / 1001;
    case 5:
        return 30;
    case 6:
        return 50;
    case 7:
        return 60000.0 / 1001;
    case 8:
        return 60;
    default:
        return 0;
    }
}

// The field is two bits wide, so the default case stands for type 3 alone.
const char* Cdp_Cc_Type_Name(std::uint8_t cc_type) {
    switch (cc_type) {
    case 0:
        return "CEA-608 line 21 field 1 closed captions";
    case 1:
        return "CEA-608 line 21 field 2 closed captions";
    case 2:
        return "DTVCC Channel Packet Data";
    default:
        return "DTVCC Channel Packet Start";
    }
}

// The byte sum of a packet modulo 256; 0 for a sound packet.
std::uint8_t Cdp_Checksum(const std::uint8_t* packet, std::size_t length) {
    // The 8-bit sum wraps by itself, which gives the modulo. For example 0x96 + 0x69 + a length of
    // 0x0B is 0x10A, kept as 0x0A, so the remaining bytes must sum to 0xF6 for the packet to pass.
    std::uint8_t sum = 0;
    for (std::size_t k = 0; k < length; ++k)
        sum = static_cast<std::uint8_t>(sum + packet[k]);
    return sum;
}

} // namespace

File_Cdp::File_Cdp() {
    Parser_Label = "CDP";
    Stream_Id_Widths[0] = Cdp_Stream_Id_Width;
    Stream_Id_Formats[0] = Cdp_Parser_Identifier;
    Must_Synchronise = true;
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
    Fill_Byte_Limit = No_Value;
    Set_Trace_Layer(8);
}

File_Cdp::~File_Cdp() = default;

// The per-file setting takes precedence; the global one is used only when no per-file
// configuration is attached.
float File_Cdp::Parse_Speed_Setting() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

// A candidate is 0x96 0x69 and a length of at least the header whose bytes sum to 0 modulo 256. A shorter length
// is no packet: a length of 0 would pass the sum and give an element of no bytes.
bool File_Cdp::Find_Sync() {
    while (Buffer_Cursor + 3 <= Buffer_Length) {
        const std::uint8_t* candidate = Buffer_Data + Buffer_Cursor;
        if (candidate[0] == 0x96 && candidate[1] == 0x69 && candidate[2] >= Header_Size) {
            const std::uint8_t length = candidate[2];
            // The length byte says more is to come: the cursor stays on the candidate so that the
            // same packet is tested again when more data is there.
            if (Buffer_Length - Buffer_Cursor < length) return false;
            if (Cdp_Checksum(candidate, length) == 0) return true;
        }
        // After a failed sum the search moves on by one byte, not by the claimed length, because
        // that length may belong to a chance match with a real packet inside it.
        ++Buffer_Cursor;
    }
    // The tail may be the beginning of a packet to come.
    const std::uint64_t left = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    // Fewer than three bytes are left here. Both are kept when they are the full identifier, as
    // the length byte is still to come.
    if (left == 2 && Buffer_Data[Buffer_Cursor] == 0x96 && Buffer_Data[Buffer_Cursor + 1] == 0x69) return false;
    if (left >= 1) {
        // Otherwise only the last byte can begin a packet. With 0x12 0x96 left the cursor stops on
        // 0x96; with 0x96 0x12 it goes to the end and both bytes are dropped.
        Buffer_Cursor = Buffer_Length - 1;
        if (Buffer_Data[Buffer_Cursor] != 0x96) Buffer_Cursor = Buffer_Length;
    }
    return false;
}

// False means that more bytes are needed before deciding; true means that a decision was made,
// which may be the loss of synchronisation recorded in In_Sync.
bool File_Cdp::Check_Sync() {
    // The first test keeps the unsigned subtraction from wrapping when the cursor is past the end.
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 3) return false;
    const std::uint8_t* packet = Buffer_Data + Buffer_Cursor;
    if (packet[0] != 0x96 || packet[1] != 0x69 || packet[2] < Header_Size) {
        In_Sync = false;
        return true;
    }
    if (Buffer_Length - Buffer_Cursor < packet[2]) return false;
    if (Cdp_Checksum(packet, packet[2]) != 0) In_Sync = false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Buffers and packets

// The QuickTime form: every buffer begins with the header of its "ccdp" box.
void File_Cdp::Parse_Whole_Buffer() {
    // Without the box there is nothing to take off, and the buffer is left untouched for the
    // packet search.
    if (!Box_Wrapped || Getter_Bytes_Left() == 0) return;
    std::uint32_t magic = 0;
    Skip_UInt32_BE("Size");
    Read_UInt32_BE(magic, "Magic");
    if (magic != Cdp_Box_Code) {
        Reject_Parser("CDP");
        Skip_Bytes(Getter_Bytes_Left(), "Junk");
    }
}

void File_Cdp::Read_Element_Header() {
    std::uint32_t start = 0;
    // The three bytes are peeked, not consumed, so Read_Header reads them again as part of the
    // payload. A start of 0x96692B gives a size of 0x2B, or 43 bytes, header included.
    Peek_UInt24_BE(start);
    Set_Header_Code_Named(0, "CDP packet");
    Set_Header_Size(start & 0xFF);
}

void File_Cdp::Read_Element_Payload() {
    if (!Is_Accepted()) Accept_Parser("CDP");

    // An element may hold several packets in a row; each turn reads one header and the sections up
    // to the length it gives.
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        if (!Is_Sub_Parser) Push_Element_Named("CDP");
        const std::uint64_t packet_start = Element_Read_Offset;
        Read_Header();
        // Read_Header has just set Length_Current, which counts from the identifier, so the end is
        // measured from packet_start and not from the current position.
        const std::uint64_t packet_end = packet_start + Length_Current;
        while (Element_Read_Offset < Element_Data_Size && Element_Read_Offset < packet_end && Is_Element_Usable()) {
            const std::uint64_t before = Element_Read_Offset;
            std::uint8_t section = 0;
            Peek_UInt8(section);
            if (section == 0x71) {
                Read_Time_Code_Section();
            } else if (section == 0x72) {
                Read_Ccdata_Section();
            } else if (section == 0x73) {
                Read_Service_Info_Section();
            } else if (section == 0x74) {
                Read_Footer();
            } else if (section >= 0x75 && section <= 0xEF) {
                Read_Future_Section();
            } else if (section == 0xFF) {
                Skip_UInt8("Padding?");
            } else {
                // An unknown identifier has no known length, so the rest of the element is given
                // up, including any packet that follows in it.
                Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
            }
            // A section that consumed nothing would be read again forever; the same guard stands
            // below for a whole packet.
            if (Element_Read_Offset == before) break;
        }
        if (!Is_Sub_Parser) Pop_Element_Retitled(u"CDP");
        if (Element_Read_Offset == packet_start) break;
    }

    if (!Is_Element_Usable()) return;
    const float parse_speed = Parse_Speed_Setting();
    // Filling happens here when not every slot has a filled decoder; Feed_Pair fills earlier once
    // they all have.
    if (!Is_Filled() && Frame_Count >= Cdp_Frames_To_Fill && parse_speed < 1) Run_Fill();
    if (!Is_Sub_Parser && parse_speed < 1 && Frame_Count >= Cdp_Frames_To_Finish) Request_Finish();
}

void File_Cdp::Read_Header() {
    Push_Element_Named("cdp_header");
    std::uint8_t frame_rate = 0;
    Skip_UInt16_BE("cdp_identifier");
    Read_UInt8(Length_Current, "cdp_length");
    Begin_BitReading();
    Read_Bits_UInt8(4, frame_rate, "cdp_frame_rate");
    if (Trace_Active) {
        const double rate = Cdp_Frame_Rate(frame_rate);
        // Three decimals keep the 1001-based rates apart from the whole ones: code 1 prints 23.976
        // and code 2 prints 24.000.
        Trace_FieldInfo_Add_String(vosk::WideString().Format_Float64(rate, 3).Encode_Utf8() + " fps");
    }
    Skip_Bits_UInt8(4, "Reserved");
    Skip_Bit_Flag("time_code_present");
    Skip_Bit_Flag("ccdata_present");
    Skip_Bit_Flag("svcinfo_present");
    Skip_Bit_Flag("svc_info_start");
    Skip_Bit_Flag("svc_info_change");
    Skip_Bit_Flag("svc_info_complete");
    Skip_Bit_Flag("caption_service_active");
    Skip_Bit_Flag("Reserved");
    End_BitReading();
    Skip_UInt16_BE("cdp_hdr_sequence_cntr");
    Pop_Element();
    Frame_Rate_Code = frame_rate;
    // A header cut short must not distort the length range, which Fill_From_Decoder reports with
    // each text stream.
    if (Is_Element_Usable()) {
        if (Length_Current < Length_Minimum) Length_Minimum = Length_Current;
        if (Length_Current > Length_Maximum) Length_Maximum = Length_Current;
    }
}

// The time code is only traced; no value is kept. The bit fields add up to 32, so the section
// takes five bytes with its identifier.
void File_Cdp::Read_Time_Code_Section() {
    Push_Element_Named("time_code_section");
    Skip_UInt8("time_code_section_id");
    Begin_BitReading();
    Skip_MarkBit_1_WarnOnly();
    Skip_MarkBit_1_WarnOnly();
    Skip_Bits_UInt8(2, "tc_10hrs");
    Skip_Bits_UInt8(4, "tc_1hrs");
    Skip_MarkBit_1_WarnOnly();
    Skip_Bits_UInt8(3, "tc_10min");
    Skip_Bits_UInt8(4, "tc_1min");
    Skip_Bit_Flag("tc_field_flag");
    Skip_Bits_UInt8(3, "tc_10sec");
    Skip_Bits_UInt8(4, "tc_1sec");
    Skip_Bit_Flag("drop_frame_flag");
    Skip_MarkBit_0_WarnOnly();
    Skip_Bits_UInt8(2, "tc_10fr");
    Skip_Bits_UInt8(4, "tc_1fr");
    End_BitReading();
    Pop_Element();
}

// Reads up to 31 entries of three bytes: one of flags and type, then the pair. The frame counters
// advance only if the section was read to its end, so a truncated one is not counted as a frame.
void File_Cdp::Read_Ccdata_Section() {
    Push_Element_Named("ccdata_section");
    std::uint8_t cc_count = 0;
    Skip_UInt8("ccdata_id");
    Begin_BitReading();
    Skip_MarkBit_1_WarnOnly();
    Skip_MarkBit_1_WarnOnly();
    Skip_MarkBit_1_WarnOnly();
    Read_Bits_UInt8(5, cc_count, "cc_count");
    End_BitReading();
    bool complete = Is_Element_Usable();
    for (std::uint8_t entry = 0; entry < cc_count && complete; ++entry) {
        // Tested before the entry is opened, so that a cut entry never hands a partial pair to a
        // decoder.
        if (Getter_Bytes_Left() < 3) {
            Mark_Data_Untrusted("Truncated caption unit");
            complete = false;
            break;
        }
        Push_Element_Named("cc");
        bool cc_valid = false;
        std::uint8_t cc_type = 0;
        Begin_BitReading();
        for (int k = 0; k < 5; ++k)
            Skip_MarkBit_1_WarnOnly();
        Read_Bit_Flag(cc_valid, "cc_valid");
        Read_Bits_UInt8(2, cc_type, "cc_type");
        End_BitReading();
        if (Trace_Active) Trace_FieldInfo_Add_Text(Cdp_Cc_Type_Name(cc_type));
        // In this display mode the DTVCC decoder is created even if the entry is not valid, so it
        // can exist without having been fed.
        if (cc_type >= 2 && !Slots[Slot_Dtvcc].Decoder && Per_File_Config &&
            Per_File_Config->Get_File_DisplayCaptions() == Display_Captions_Mode::Stream)
            Create_Decoder(Slot_Dtvcc);
        // Types 0 to 2 serve directly as slot numbers and type 3 shares the DTVCC slot, so type 2
        // reaches that decoder only while Slot_Dtvcc is 2. The two bytes of an invalid entry are
        // still consumed to stay aligned on the next one.
        if (cc_valid)
            Feed_Pair(cc_type == 3 ? Slot_Dtvcc : cc_type, cc_type);
        else
            Skip_Bytes(2, "Junk");
        Pop_Element();
        complete = Is_Element_Usable();
    }
    Pop_Element();
    if (!complete) return;
    ++Frame_Count;
    ++Frames_In_Block;
    // An unknown frame number stays unknown; incrementing the marker would turn it into a false
    // number.
    if (Frame_Number != No_Value) ++Frame_Number;
}

// One valid pair for the decoder of its slot; its filling is counted once.
void File_Cdp::Feed_Pair(std::size_t slot, std::uint8_t cc_type) {
    Create_Decoder(slot);
    Push_Element_Named("cc_data");
    // The slot number stands in as the element code while the event is sent, which tells the slots
    // apart; the code is restored for the elements still open.
    const std::uint64_t saved_code = Current_Element_Code;
    Current_Element_Code = slot;
    Emit_Demux_Event(Getter_Position(), 2, 0);
    Current_Element_Code = saved_code;
    File__Analyze* decoder = Slots[slot].Decoder.get();
    // A finished decoder gets no more data, but the pair must be consumed all the same.
    if (decoder->Is_Finished()) {
        Skip_Bytes(2, "Data");
    } else {
        if (decoder->Needs_Time_Stamps) {
            // The decoder has no timing of its own in this data, so it gets the current values
            // before each pair.
            decoder->Frame_Number = Frame_Number;
            decoder->Timing_Current.PCR = Timing_Current.PCR;
            decoder->Timing_Current.PTS = Timing_Current.PTS;
            decoder->Timing_Current.DTS = Timing_Current.DTS;
        }
        if (slot == Slot_Dtvcc) {
            // The cast relies on Create_Decoder putting a File_Eia708 in this slot and in no
            // other. Cc_Type must be set before the feed, since the two bytes do not carry it.
            auto* eia708 = static_cast<File_Eia708*>(decoder);
            eia708->Cc_Type = cc_type;
            // 0 means that no aspect ratio is known here, and the decoder then keeps its own
            // value.
            if (Display_Aspect_Ratio != 0) eia708->Aspect_Ratio = Display_Aspect_Ratio;
        }
        decoder->Caption_Services_Declared = &Service_Map;
        const std::uint64_t saved = Current_Element_Code;
        Current_Element_Code = slot;
        Feed_Sub_Parser(decoder, Getter_Position(), 2);
        Current_Element_Code = saved;
        // The pair was handed over by position, so this parser's own read offset is moved past it
        // here.
        Element_Read_Offset += 2;
    }
    Pop_Element();

    Caption_Slot& record = Slots[slot];
    // Filled_Counted keeps a decoder that stays filled from being counted at every later pair,
    // which would bring Filled_Count to the number of slots too early.
    if (!record.Filled_Counted && decoder->Is_Filled()) {
        if (Count_Streams(StreamKind::General) == 0) Accept_Parser("CDP");
        record.Filled_Counted = true;
        if (++Filled_Count == Slots.size()) Run_Fill();
    }
}

void File_Cdp::Read_Service_Info_Section() {
    Push_Element_Named("ccsvcinfo_section");
    std::uint8_t svc_count = 0;
    Skip_UInt8("ccsvcinfo_id");
    Begin_BitReading();
    Skip_Bit_Flag("reserved");
    Skip_Bit_Flag("svc_info_start");
    Skip_Bit_Flag("svc_info_change");
    Skip_Bit_Flag("svc_info_complete");
    Read_Bits_UInt8(4, svc_count, "svc_count");
    End_BitReading();

    struct Line21_Entry {
        bool Present = false;
        std::string Language;
    };
    // Indexed by line21_field; if two entries name the same field, the later one replaces the
    // earlier.
    Line21_Entry fields[2];
    for (std::uint8_t entry = 0; entry < svc_count && Is_Element_Usable(); ++entry) {
        Push_Element_Named("svc");
        bool csn_size = false;
        std::uint8_t service_number = 0;
        Begin_BitReading();
        Skip_Bit_Flag("reserved");
        Read_Bit_Flag(csn_size, "csn_size");
        // Both forms fill the same six bits, so the byte ends at the same place either way.
        if (csn_size) {
            Skip_Bit_Flag("reserved");
            Read_Bits_UInt8(5, service_number, "caption_service_number");
        } else {
            Read_Bits_UInt8(6, service_number, "caption_service_number");
        }
        End_BitReading();

        Push_Element_Named("service");
        std::string language;
        bool digital_cc = false, line21_field = false, wide_aspect_ratio = false;
        std::uint8_t dtvcc_service = 0;
        Read_Bytes_AsString(3, language, "language");
        Begin_BitReading();
        Read_Bit_Flag(digital_cc, "digital_cc");
        Skip_Bit_Flag("reserved");
        // Again six bits in both forms: a service number from 0 to 63, or five reserved bits and
        // the field flag.
        if (digital_cc) {
            Read_Bits_UInt8(6, dtvcc_service, "caption_service_number");
        } else {
            Skip_Bits_UInt8(5, "reserved");
            Read_Bit_Flag(line21_field, "line21_field");
        }
        Skip_Bit_Flag("easy_reader");
        Read_Bit_Flag(wide_aspect_ratio, "wide_aspect_ratio");
        Skip_Bits_UInt16(14, "reserved");
        End_BitReading();
        Pop_Element();
        Pop_Element();

        // An entry that was cut short is dropped here, before its language can reach the service
        // map.
        if (!Is_Element_Usable()) break;
        if (digital_cc) {
            Caption_Service_Map::Dtvcc_Service& service = Service_Map.Dtvcc_Services[dtvcc_service];
            service.Language = language;
            // Bit 0 marks the service as declared and bit 1 a wide aspect ratio, so a wide service
            // stores 3 and another one 1.
            service.Flags = static_cast<std::uint8_t>(1 | (wide_aspect_ratio ? 2 : 0));
            Create_Decoder(Slot_Dtvcc);
        } else {
            Line21_Entry& field = fields[line21_field ? 1 : 0];
            field.Present = true;
            field.Language = language;
        }
    }
    Pop_Element();

    // A single line-21 service is taken as field 1.
    if (!fields[0].Present && fields[1].Present) std::swap(fields[0], fields[1]);
    // Runs after the swap above, so a lone service announced for the second field sets the
    // language and creates the decoder of slot 0.
    for (std::uint8_t field = 0; field < 2; ++field) {
        if (!fields[field].Present) continue;
        Service_Map.Line21_Languages[field] = fields[field].Language;
        Create_Decoder(field);
    }
}

// The checksum is only traced here; Find_Sync and Check_Sync have summed the whole packet before
// it is parsed.
void File_Cdp::Read_Footer() {
    Push_Element_Named("cdp_footer");
    Skip_UInt8("cdp_footer_id");
    Skip_UInt16_BE("cdp_ftr_sequence_cntr");
    Skip_UInt8("packet_checksum");
    Pop_Element();
}

void File_Cdp::Read_Future_Section() {
    Push_Element_Named("future_section");
    std::uint8_t length = 0;
    Skip_UInt8("future_section_id");
    Read_UInt8(length, "length");
    // The length counts the bytes after itself: a value of 4 makes a section of six bytes.
    Skip_Bytes(length, "Unknown");
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Decoders

void File_Cdp::Create_Decoder(std::size_t slot) {
    // Callers ask for a decoder freely: an existing one is kept with its state, and a slot out of
    // range is ignored.
    if (slot >= Slots.size() || Slots[slot].Decoder) return;
    std::unique_ptr<File__Analyze> decoder;
    if (slot == Slot_Dtvcc) {
        decoder = std::make_unique<File_Eia708>();
    } else {
        auto eia608 = std::make_unique<File_Eia608>();
        eia608->Field_Number = static_cast<std::uint8_t>(slot);
        decoder = std::move(eia608);
    }
    // The decoder gets a pointer to the map itself, so services declared by later packets are
    // visible to it without another call.
    decoder->Caption_Services_Declared = &Service_Map;
    const std::uint64_t saved_code = Current_Element_Code;
    Current_Element_Code = slot;
    Start_Sub_Parser(decoder.get());
    Current_Element_Code = saved_code;
    decoder->Accept_Parser();
    // Ownership passes to the slot last, once the decoder has been started and accepted; the raw
    // pointers used elsewhere come from here.
    Slots[slot].Decoder = std::move(decoder);
}

// Adds one text stream here for each text stream of the decoder. Callers clear the old text
// streams first, otherwise they would appear twice.
void File_Cdp::Fill_From_Decoder(std::size_t slot) {
    File__Analyze* decoder = Slots[slot].Decoder.get();
    if (!decoder) return;
    // Must come before the count, so that the streams copied reflect what the decoder has read so
    // far.
    Run_Update_Of(decoder);
    const std::uint64_t count = decoder->Count_Streams(StreamKind::Text);
    const double rate = Cdp_Frame_Rate(Frame_Rate_Code);
    for (std::uint64_t position = 0; position < count; ++position) {
        const std::uint64_t target = Create_Stream(StreamKind::Text);
        Import_Stream(*decoder, StreamKind::Text, position, target, true);
        if (Box_Wrapped) Fill_Field_By_Name(StreamKind::Text, target, "MuxingMode", u"Final Cut");
        Fill_Field_By_Name(StreamKind::Text, target, "MuxingMode", u"CDP");
        if (Frame_Rate_Code != 255 && rate != 0)
            Fill_Field_By_Name_Float(StreamKind::Text, target, "FrameRate", rate, 3, true);
        Fill_Field_By_Name(StreamKind::Text, target, "ID",
                           decoder->Query_Field_By_Name_Ref(StreamKind::Text, position, "ID"), true);
        // The range is valid only after a header has been read in full; before that the maximum
        // may still be below the minimum.
        if (Length_Maximum >= Length_Minimum) {
            Fill_Field_By_Name_UInt8(StreamKind::Text, target, "cdp_length_Min", Length_Minimum, 10, true);
            Fill_Field_By_Name_UInt8(StreamKind::Text, target, "cdp_length_Max", Length_Maximum, 10, true);
            Set_Field_Options(StreamKind::Text, target, "cdp_length_Min", "N NT");
            Set_Field_Options(StreamKind::Text, target, "cdp_length_Max", "N NT");
        }
    }
    const vosk::WideString& rating = decoder->Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating");
    if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
    const vosk::WideString& title = decoder->Query_Field_By_Name_Ref(StreamKind::General, 0, "Title");
    // Slots are visited in order, so the first decoder with a title provides it and a title
    // already present is kept.
    if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
}

// ---------------------------------------------------------------------------------------------------------------
// Streams

void File_Cdp::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", Box_Wrapped ? u"Final Cut CDP" : u"CDP");
}

// An interim view: decoders that are not filled yet or have no text stream are left out, and none
// is finished, so parsing can go on afterwards.
void File_Cdp::Refresh_Streams() {
    Clear_Streams_Of_Kind(StreamKind::Text);
    for (std::size_t slot = 0; slot < Slots.size(); ++slot) {
        File__Analyze* decoder = Slots[slot].Decoder.get();
        if (decoder && decoder->Is_Filled() && decoder->Count_Streams(StreamKind::Text) != 0) Fill_From_Decoder(slot);
    }
}

// The final pass takes accepted decoders even if they never reported being filled. Each is
// finished before the copy, so that what it still held back can appear in its streams.
void File_Cdp::Conclude_Streams() {
    Clear_Streams_Of_Kind(StreamKind::Text);
    for (std::size_t slot = 0; slot < Slots.size(); ++slot) {
        File__Analyze* decoder = Slots[slot].Decoder.get();
        if (!decoder || !decoder->Is_Accepted()) continue;
        decoder->Caption_Services_Declared = &Service_Map;
        if (!decoder->Is_Finished()) Finish_Sub_Parser(decoder);
        Fill_From_Decoder(slot);
    }
}

// The decoders are kept and only told of the jump; the service map, the length range and the
// counters carry on unchanged.
void File_Cdp::Handle_Discontinuity() {
    for (Caption_Slot& slot : Slots)
        if (slot.Decoder) slot.Decoder->Resync_After_Jump();
}

} // namespace orbicle
