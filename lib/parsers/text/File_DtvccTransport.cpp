// ATSC A/53 cc_data() and DVD-Video caption user data: a header with the pair count, then pairs of a marker byte
// (cc_valid, cc_type) and two caption bytes. cc_type 0 and 1 are CEA-608 line 21 fields 1 and 2, 2 and 3 DTVCC
// packet data and packet start.
#include "parsers/text/File_DtvccTransport.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"

namespace orbicle {

namespace {

constexpr std::uint8_t Dtvcc_Transport_Parser_Identifier = 0xF1;
constexpr std::uint8_t Dtvcc_Transport_Stream_Id_Width = 1;

const char* Dtvcc_Transport_Cc_Type_Name(std::uint8_t cc_type) {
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

} // namespace

File_DtvccTransport::File_DtvccTransport() {
    Parser_Label = "DTVCC Transport";
    Stream_Id_Widths[0] = Dtvcc_Transport_Stream_Id_Width;
    Stream_Id_Formats[0] = Dtvcc_Transport_Parser_Identifier;
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
    // The slots exist from the start and hold null until Create_Caption_Parser fills them, so code
    // here indexes Decoders by slot constant without a size check.
    Decoders.resize(3);
}

File_DtvccTransport::~File_DtvccTransport() = default;

void File_DtvccTransport::Start_Input(std::uint64_t) {
    if (Per_File_Config) Per_File_Config->Dtvcc_Transport_Exists = true;
}

// Decoders survive a jump and are only told to resynchronise, so the streams they have found so
// far are kept.
void File_DtvccTransport::Handle_Discontinuity() {
    for (const std::unique_ptr<File__Analyze>& decoder : Decoders)
        if (decoder) decoder->Resync_After_Jump();
}

void File_DtvccTransport::Parse_Whole_Buffer() {
    if (Getter_Bytes_Left() == 0) return; // the end of the carrier's data
    const bool dvd = Format_Kind == 2;
    Push_Element_Named(dvd ? "DVD Captions" : "DTVCC Transport");
    // The DVD header carries neither flag, so these defaults make its pairs always read and leave
    // it without additional data.
    bool process_cc_data = true, additional_data = false;
    std::uint8_t cc_count = 0;
    Begin_BitReading();
    // The DVD header is one byte with a 7-bit count, up to 127 pairs; the other form is two bytes
    // with a 5-bit count, up to 31 pairs.
    if (dvd) {
        Skip_Bit_Flag("field 1 then field 2");
        Read_Bits_UInt8(7, cc_count, "cc_count");
    } else {
        bool process_em_data = false;
        Read_Bit_Flag(process_em_data, "process_em_data_flag");
        Read_Bit_Flag(process_cc_data, "process_cc_data_flag");
        Read_Bit_Flag(additional_data, "additional_data_flag");
        Read_Bits_UInt8(5, cc_count, "cc_count");
        Skip_Bits_UInt8(8, process_em_data ? "em_data" : "reserved");
    }
    End_BitReading();

    if (process_cc_data) {
        // cc_count is only an upper limit, since a pair takes three bytes and is read only when
        // all three are present. A count of 20 with 31 bytes left reads 10 pairs and leaves one
        // byte.
        for (std::uint8_t pair = 0; pair < cc_count && Getter_Bytes_Left() >= 3 && Is_Element_Usable(); ++pair) {
            Push_Element_Named("cc");
            std::uint8_t cc_type = 0;
            // DVD pairs have no validity bit, so they keep this default and always reach
            // Read_Pair.
            bool cc_valid = true;
            Begin_BitReading();
            if (dvd) {
                Skip_MarkBit_1();
                for (int k = 0; k < 4; ++k)
                    Skip_MarkBit_1_WarnOnly();
                Skip_MarkBit_1();
                Skip_MarkBit_1();
                // A single bit gives 0 or 1, so DVD data can only reach the two line-21 slots,
                // never the DTVCC one.
                Read_Bits_UInt8(1, cc_type, "cc_type");
            } else {
                Skip_MarkBit_1();
                for (int k = 0; k < 4; ++k)
                    Skip_MarkBit_1_WarnOnly();
                Read_Bit_Flag(cc_valid, "cc_valid");
                Read_Bits_UInt8(2, cc_type, "cc_type");
            }
            End_BitReading();
            if (Trace_Active) Trace_FieldInfo_Add_Text(Dtvcc_Transport_Cc_Type_Name(cc_type));
            // In Stream display mode a DTVCC marker is enough to create the decoder, even when
            // cc_valid is clear and the two bytes are then skipped. Conclude_Streams will merge
            // that decoder because it is accepted at creation.
            if (cc_type >= 2 && !Decoders[Slot_Dtvcc] && Per_File_Config &&
                Per_File_Config->Get_File_DisplayCaptions() == Display_Captions_Mode::Stream)
                Create_Caption_Parser(Slot_Dtvcc);
            if (cc_valid)
                Read_Pair(cc_type);
            else
                Skip_Bytes(2, "Junk");
            Pop_Element();
        }
        if (Is_Element_Usable() && !Is_Accepted()) Accept_Parser("DTVCC Transport");
    } else {
        const std::uint64_t junk = static_cast<std::uint64_t>(cc_count) * 2;
        Skip_Bytes(std::min(junk, Getter_Bytes_Left()), "Junk");
    }

    if (Format_Kind == 1 && Getter_Bytes_Left() != 0) {
        Begin_BitReading();
        for (int k = 0; k < 8; ++k)
            Skip_MarkBit_1_WarnOnly();
        End_BitReading();
        if (additional_data && Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "additional_user_data");
        while (Getter_Bytes_Left() != 0 && Is_Element_Usable())
            Skip_Bytes(1, "Zero");
    }
    Pop_Element();
    // Marks the payload as consumed to its end, including bytes no branch has read, such as the
    // trailing marker byte when Format_Kind is 0.
    Element_Read_Offset = Element_Data_Size;
}

// One valid pair, handed to the decoder of its slot (cc_type 3 goes with 2, after the marker that ends an
// unfinished DTVCC packet).
void File_DtvccTransport::Read_Pair(std::uint8_t cc_type) {
    // A pair cut by the end of the payload is not handed over: its decoder would read past it.
    if (Getter_Bytes_Left() < 2) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Push_Element_Named("cc_data");
    const std::size_t slot = cc_type == 3 ? Slot_Dtvcc : cc_type;
    Create_Caption_Parser(slot);
    // The element code holds the slot number while the pair is sent to the demux event and the
    // decoder, then gets its old value back for the rest of this element.
    const std::uint64_t saved_code = Current_Element_Code;
    Current_Element_Code = slot;
    Emit_Demux_Event(Getter_Position(), 2, 0);
    File__Analyze* decoder = Decoders[slot].get();
    // A missing or finished decoder gets nothing, but its two bytes must still be stepped over so
    // that the next marker byte is read from the right place.
    if (!decoder || decoder->Is_Finished()) {
        Skip_Bytes(2, "Data");
    } else {
        // Frame number and time stamps are copied before the bytes are fed, so that the decoder
        // handles this pair with the carrier's current timing and not that of an earlier pair.
        if (decoder->Needs_Time_Stamps) {
            decoder->Frame_Number = Frame_Number;
            decoder->Timing_Current.PCR = Timing_Current.PCR;
            decoder->Timing_Current.PTS = Timing_Current.PTS;
            decoder->Timing_Current.DTS = Timing_Current.DTS;
        }
        // Handed over again with each pair, so a service map set after the decoder was created
        // still reaches it.
        decoder->Caption_Services_Declared = Caption_Services_Declared;
        if (auto* eia708 = dynamic_cast<File_Eia708*>(decoder)) {
            eia708->Cc_Type = cc_type;
            // Zero means unknown and must not replace a ratio the decoder already has.
            if (Aspect_Ratio != 0) eia708->Aspect_Ratio = Aspect_Ratio;
            if (cc_type == 3) {
                // The marker is an empty feed with Cc_Type 4, a value the 2-bit field in the
                // stream cannot produce. The static byte only supplies a valid address for the
                // zero length. The type goes back to 3 before the real pair is fed below; in the
                // reverse order the marker would follow the new packet's first bytes.
                static const std::uint8_t nothing = 0;
                eia708->Cc_Type = 4;
                Feed_Sub_Parser(decoder, &nothing, 0);
                eia708->Cc_Type = 3;
            }
        }
        Feed_Sub_Parser(decoder, Getter_Position(), 2);
        // Feeding the decoder is followed by a manual advance here, whereas Skip_Bytes in the
        // other branch moves the offset by itself.
        Element_Read_Offset += 2;
    }
    Current_Element_Code = saved_code;
    Pop_Element();
}

// Does nothing when the slot is out of range or already filled, so callers may ask for a decoder
// before every pair without losing its state.
void File_DtvccTransport::Create_Caption_Parser(std::size_t slot) {
    if (slot >= Decoders.size() || Decoders[slot]) return;
    std::unique_ptr<File__Analyze> decoder;
    if (slot == Slot_Dtvcc) {
        decoder = std::make_unique<File_Eia708>();
    } else {
        auto eia608 = std::make_unique<File_Eia608>();
        // The slot number doubles as the field number: 0 for field 1, 1 for field 2.
        eia608->Field_Number = static_cast<std::uint8_t>(slot);
        decoder = std::move(eia608);
    }
    decoder->Caption_Services_Declared = Caption_Services_Declared;
    const std::uint64_t saved_code = Current_Element_Code;
    Current_Element_Code = slot;
    Start_Sub_Parser(decoder.get());
    Current_Element_Code = saved_code;
    // Accepted at once, without waiting for data. Conclude_Streams passes over decoders that are
    // not accepted, so without this a declared service that never sent a pair would be left out.
    decoder->Accept_Parser();
    Decoders[slot] = std::move(decoder);
}

// Rebuilds the Text streams from nothing, because merging always creates new streams and would
// otherwise duplicate those of the previous refresh. Only decoders that are filled and have a Text
// stream take part.
void File_DtvccTransport::Refresh_Streams() {
    Clear_Streams_Of_Kind(StreamKind::Text);
    for (std::size_t slot = 0; slot < Decoders.size(); ++slot) {
        File__Analyze* decoder = Decoders[slot].get();
        if (decoder && decoder->Is_Filled() && decoder->Count_Streams(StreamKind::Text) != 0)
            Merge_Caption_Streams(slot);
    }
}

void File_DtvccTransport::Conclude_Streams() {
    Clear_Streams_Of_Kind(StreamKind::Text);
    // Services that were declared but had no pairs get a decoder here, so that they are merged
    // like the others. This has to come before the loop below.
    if (const Caption_Service_Map* declared = Caption_Services_Declared) {
        if (!declared->Line21_Languages.empty() && declared->Line21_Languages.begin()->first == 0)
            Create_Caption_Parser(Slot_Field_1);
        if (declared->Line21_Languages.count(1) != 0) Create_Caption_Parser(Slot_Field_2);
        if (!declared->Dtvcc_Services.empty()) Create_Caption_Parser(Slot_Dtvcc);
    }
    for (std::size_t slot = 0; slot < Decoders.size(); ++slot) {
        File__Analyze* decoder = Decoders[slot].get();
        if (!decoder || !decoder->Is_Accepted()) continue;
        // The current map is set before the decoder is finished, so that one which arrived after
        // its last pair can still be used. Unlike a refresh, this loop does not require the
        // decoder to be filled.
        decoder->Caption_Services_Declared = Caption_Services_Declared;
        if (!decoder->Is_Finished()) Finish_Sub_Parser(decoder);
        Merge_Caption_Streams(slot);
    }
}

void File_DtvccTransport::Merge_Caption_Streams(std::size_t slot) {
    File__Analyze* decoder = Decoders[slot].get();
    if (!decoder) return;
    // The decoder is updated before its streams are counted, so the count and the copies reflect
    // its latest state.
    Run_Update_Of(decoder);
    const std::uint64_t count = decoder->Count_Streams(StreamKind::Text);
    for (std::uint64_t position = 0; position < count; ++position) {
        const std::uint64_t target = Create_Stream(StreamKind::Text);
        Import_Stream(*decoder, StreamKind::Text, position, target, true);
        Fill_Field_By_Name(StreamKind::Text, target, "MuxingMode",
                           Format_Kind == 2 ? u"DVD-Video" : u"DTVCC Transport");
        Fill_Field_By_Name(StreamKind::Text, target, "ID",
                           decoder->Query_Field_By_Name_Ref(StreamKind::Text, position, "ID"), true);
    }
    const vosk::WideString& rating = decoder->Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating");
    if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
    // The first non-empty title wins: slots are merged in ascending order, and a title already in
    // the General stream, even from an earlier refresh, is left alone.
    const vosk::WideString& title = decoder->Query_Field_By_Name_Ref(StreamKind::General, 0, "Title");
    if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
}

} // namespace orbicle
