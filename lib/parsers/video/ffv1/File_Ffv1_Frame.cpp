// FFV1 frames: the key frame bit, the slices found from the end of the frame (version 3), slice headers and footers,
// error status, slice CRC and the repair of a single flipped bit.
#include "parsers/video/ffv1/File_Ffv1.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include "Crc32.h"
#include "Os_File.h"

#include <cstring>
#include <vector>

namespace orbicle {

namespace {

// A per-file configuration, when there is one, wins over the global setting. A result below 1
// makes both frame endings request the finish after a single frame.
float Ffv1_Parse_Speed(const Analysis_Config* config) {
    return config ? config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// The FFV1 CRC (RFC 9043): polynomial 0x04C11DB7, most significant bit first, register starting at 0, no final
// complement. A slice followed by its parity gives 0.
std::uint32_t Ffv1_Crc(const std::uint8_t* data, std::uint64_t size) {
    return vosk::Crc32_Mpeg2(data, static_cast<std::size_t>(size), 0);
}

} // namespace

// Returns the bit to flip as byte * 8 + bit, bit 0 being the least significant of its byte, or ~0
// when the run is empty, its CRC is already 0, or no bit or more than one bit matches. In a 2-byte
// run whose last bit is flipped, the CRC equals the starting difference, so byte 1, bit 0 gives 8.
std::uint64_t Find_Single_Bit_Crc_Fix(const std::uint8_t* data, std::uint64_t size) {
    // The CRC is linear: flipping bit b changes the CRC of the run by the CRC of a run of zeros holding only that
    // bit, which is x^(distance to the end) modulo the polynomial. Walking from the last byte back, the difference of
    // each bit is the one of the bit after it multiplied by x, so one pass compares every bit's difference with the
    // CRC of the run.
    const std::uint32_t crc = Ffv1_Crc(data, size);
    if (crc == 0 || size == 0) return ~0ull;
    std::uint64_t found = ~0ull;
    std::uint32_t difference = 0x04C11DB7u; // the last bit of the run: x^32 modulo the polynomial
    for (std::uint64_t byte = size; byte-- > 0;) {
        // Bits of a byte from its least significant (the last one fed into the CRC) to its most significant.
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (difference == crc) {
                // The walk goes on after a first match because a second one makes the repair
                // ambiguous, and then no position is returned.
                if (found != ~0ull) return ~0ull;
                found = byte * 8 + bit;
            }
            // Multiplies the difference by x modulo the polynomial: the bit shifted out at the top
            // is folded back in as the polynomial's low 32 bits.
            difference = (difference & 0x80000000u) ? (difference << 1) ^ 0x04C11DB7u : difference << 1;
        }
    }
    return found;
}

bool File_Ffv1::Samples_Wanted() const {
    return Decode_Samples_Option != 0 || Trace_Active;
}

// Ending for frames given up early: the rest of the element is skipped, then the same counting,
// flushing and finish request take place as at the end of Parse_Frame. A change to one ending is
// needed in the other too.
void File_Ffv1::Finish_Frame() {
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    Element_Read_Offset = Element_Data_Size;
    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
    // Parse_Frame creates a range decoder only when none is held, so one left here would keep the
    // next frame reading from this frame's bytes.
    Decoder.reset();
    Flush_Frame_Conformance(false);
    Run_Fill();
    if (Ffv1_Parse_Speed(Per_File_Config) < 1) Request_Finish();
}

// The macroblock option is read before the first frame only and then holds for the stream. The
// buffer counts as wholly consumed however far Parse_Frame got.
void File_Ffv1::Parse_Whole_Buffer() {
    if (Getter_Bytes_Left() == 0) return;
    if (Frame_Count == 0) Decode_Samples_Option = Per_File_Config ? Per_File_Config->Get_File_Macroblocks_Parse() : 0;
    Parse_Frame();
    Element_Read_Offset = Element_Data_Size;
}

// Handles one frame in order: key frame bit, parameters if the stream carries them in its key
// frames, slice sizes from the end, then each slice from the start. Nothing can be decoded when a
// configuration record was seen but gave no parameters, so such a frame is skipped whole.
void File_Ffv1::Parse_Frame() {
    if (Config_Record_Seen && !Parameters_Read) return Finish_Frame();
    const std::uint8_t* frame = Getter_Position();
    const std::uint64_t frame_size = Getter_Bytes_Left();
    Frame_Start = frame;
    if (!Decoder) Decoder = std::make_unique<Ffv1_Range_Decoder>(frame, frame + frame_size);

    Push_Element_Named("Frame");
    std::uint8_t states[32];
    std::memset(states, 128, sizeof states);
    Read_Rac_Flag(states[0], Key_Frame, "keyframe");
    if (intra && !Key_Frame) Report_Parse_Error("FFV1-FRAME-key_frame-ISNOTINTRA:1");
    if (Key_Frame) Key_Frame_Seen = true;
    if (!Config_Record_Seen && Key_Frame) Parse_Parameters();
    const auto finish = [&] {
        Finish_Frame();
        Pop_Element();
    };
    // Until a key frame has been met there are no context states to continue from, so earlier
    // frames are counted but not decoded.
    if (!Parameters_Read || !Key_Frame_Seen) return finish();
    if (Element_Read_Offset > Element_Data_Size || frame_size > Getter_Bytes_Left() + Element_Read_Offset) {
        Mark_Data_Untrusted("Invalid frame range");
        return finish();
    }

    // The footer holds a 3-byte slice size from version 3 on, and with ec at 1 also a status byte
    // and a 4-byte CRC parity: 8 bytes for version 3 with ec at 1.
    const std::uint64_t footer_size = (version >= 3 ? 3 : 0) + (ec == 1 ? 5 : 0);
    std::vector<std::uint64_t> slice_sizes;
    if (version >= 3) {
        std::uint64_t left = frame_size;
        // Walks the footers backwards, since a slice's size stands at its end. In a 300-byte frame
        // with 8-byte footers, a last footer holding 92 gives a slice of 100 bytes and leaves 200,
        // whose last 8 bytes are the next footer. The sizes must use up the frame exactly.
        while (left != 0) {
            if (left < footer_size) {
                Mark_Data_Untrusted("Invalid slice footer");
                return finish();
            }
            const std::uint8_t* at = frame + left - footer_size;
            // The stored size leaves out the footer, which is added here. The sum is therefore at
            // least 3, so the walk moves on each time and ends.
            const std::uint64_t size = ((static_cast<std::uint64_t>(at[0]) << 16) | (at[1] << 8) | at[2]) + footer_size;
            if (size > left) {
                Mark_Data_Untrusted("Invalid slice footer");
                return finish();
            }
            left -= size;
            // Inserted at the front because the walk meets the last slice first, while the loop
            // below takes the sizes in frame order.
            slice_sizes.insert(slice_sizes.begin(), size);
        }
    }

    Slice_Header_Failed = false;
    std::uint64_t position = 0; // slice start in the frame
    // From version 3 on, the loop takes one slice per size found and stops when they run out.
    // Below version 3 there are no sizes, and the first slice reaches to the end of the frame.
    for (std::uint64_t i = 0; position < frame_size || (i == 0 && coder_type != 0); ++i) {
        std::uint64_t slice_end = frame_size;
        if (i < slice_sizes.size()) {
            if (position > frame_size || slice_sizes[i] > frame_size - position) {
                Mark_Data_Untrusted("Invalid slice size");
                return finish();
            }
            slice_end = position + slice_sizes[i];
        } else if (version >= 3) {
            break;
        }
        const std::uint64_t slice_size = slice_end - position;
        if (slice_size < footer_size) {
            Mark_Data_Untrusted("Truncated slice footer");
            return finish();
        }
        // The run includes the footer with its parity, so an intact slice gives 0 and any other
        // value is reported once the footer is read.
        std::uint32_t crc = ec == 1 ? Ffv1_Crc(frame + position, slice_size) : 0;
        std::uint64_t content_end = slice_end - footer_size;

        Push_Element_Named("Slice");
        // The first slice carries on with the decoder that read the key frame bit, because both
        // belong to one range-coded run; only its end is moved in, to keep it out of the footer.
        // Later slices each start a decoder of their own.
        if (i == 0)
            Decoder->End = frame + content_end;
        else
            Decoder = std::make_unique<Ffv1_Range_Decoder>(frame + position, frame + content_end);
        Decoder->Load_State_Table(State_Transition);

        bool decoded = false;
        // A bad header costs only its own slice: the content is skipped and the loop goes on, as
        // the next position comes from the footer sizes. The flag also holds back the completeness
        // check after the loop.
        if (version >= 3 && !Parse_Slice_Header(states)) {
            Slice_Header_Failed = true;
        } else if (version >= 3 || i == 0) {
            if (version < 3) Current_Slice = &Slices[0];
            if (Samples_Wanted() && Slice_Decodable()) {
                Parse_Slice_Content();
                decoded = true;
            }
        }
        if (!decoded && Element_Read_Offset < content_end)
            Skip_Bytes(content_end - Element_Read_Offset, "SliceContent");
        // The CRC has to be computed here because ec was not yet 1 when the slice began. Setting
        // ec makes the footer below be read for this frame, and as long as it stays 1, the footer
        // size above counts these 5 bytes from the start.
        if (version < 3 && decoded && Element_Read_Offset <= content_end && content_end - Element_Read_Offset == 5) {
            // Versions 0 and 1 carry no footer size: 5 bytes left after the samples are the error status and CRC.
            crc = Ffv1_Crc(frame + position, slice_size);
            content_end -= 5;
            ec = 1;
            if (Frame_Count == 0) Fill_Field_By_Name(StreamKind::Video, 0, "ErrorDetectionType", u"Per slice");
        }
        if (Element_Read_Offset < content_end) {
            Skip_Bytes(content_end - Element_Read_Offset, "Junk");
            Report_Parse_Error("FFV1-SLICE-JUNK:1");
        }
        Decoder->End = frame + frame_size;
        if (version >= 3 || ec == 1) {
            Push_Element_Named("SliceFooter");
            if (version >= 3) {
                std::uint32_t size_field = 0;
                Read_UInt24_BE(size_field, "slice_size");
                // The field is compared without the footer: a slice of 1008 bytes with an 8-byte
                // footer must hold 1000.
                if (size_field != content_end - position) Report_Parse_Error("FFV1-SLICE-slice_size:1");
            }
            if (ec == 1) {
                std::uint8_t error_status = 0;
                Read_UInt8(error_status, "error_status");
                if (error_status != 0) Report_Parse_Error("FFV1-SLICE-error_status:1");
                Skip_UInt32_BE("slice_crc_parity");
                if (crc != 0) {
                    Report_Parse_Error("FFV1-SLICE-slice_crc_parity:1");
                    Repair_Slice(frame + position, slice_end - position, position);
                }
            }
            Pop_Element();
        }
        Pop_Element();
        // Set from the slice's known end rather than from what was read, so a slice that reads too
        // little or too much does not shift the next one.
        Element_Read_Offset = slice_end;
        position = slice_end;
    }

    // Sample_Lines is filled when a slice's content is decoded, so the check has a meaning only
    // when samples are wanted and no header failed.
    if (!Slice_Header_Failed && version == 3 && !Slices.empty() && Samples_Wanted()) {
        for (const Ffv1_Slice& slice : Slices)
            if (slice.Sample_Lines.empty()) {
                Report_Parse_Error_Traced("FFV1-FRAME-END:1");
                break;
            }
    }
    Pop_Element();
    if (Is_Element_Usable()) {
        // Stream fields come from the first frame alone, so this must stay ahead of the increment
        // of Frame_Count. A picture_structure of 0 or above 3 fills no scan type, and an aspect
        // ratio with a zero term is left out.
        if (Frame_Count == 0) {
            const char16_t* scan = picture_structure == 3 ? u"Progressive"
                                   : (picture_structure == 1 || picture_structure == 2) ? u"Interlaced"
                                                                                         : u"";
            if (*scan) Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", scan);
            if (picture_structure == 1) Fill_Field_By_Name(StreamKind::Video, 0, "ScanOrder", u"TFF");
            if (picture_structure == 2) Fill_Field_By_Name(StreamKind::Video, 0, "ScanOrder", u"BFF");
            if (sar_num != 0 && sar_den != 0)
                Fill_Field_By_Name_Float(StreamKind::Video, 0, "PixelAspectRatio",
                                         static_cast<double>(sar_num) / sar_den, 3);
        }
    }
    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
    Decoder.reset();
    Flush_Frame_Conformance(false);
    Run_Fill();
    if (Ffv1_Parse_Speed(Per_File_Config) < 1) Request_Finish();
}

// Reads the slice's place in the grid, its tables and its display values, and points Current_Slice
// at the entry for its top left cell. On false the content must not be decoded, as Current_Slice
// may still be the previous slice or the tables may be incomplete.
bool File_Ffv1::Parse_Slice_Header(std::uint8_t* states) {
    Push_Element_Named("SliceHeader");
    std::memset(states, 128, 32);
    std::uint32_t slice_x = 0, slice_y = 0, width_minus1 = 0, height_minus1 = 0;
    Read_Symbol_Unsigned(states, slice_x, "slice_x");
    // Each value is checked before the next is read, so the subtractions below cannot wrap. With 4
    // columns and slice_x at 2, width_minus1 may be 0 or 1.
    bool sound = slice_x < num_h_slices;
    if (sound) Read_Symbol_Unsigned(states, slice_y, "slice_y");
    sound = sound && slice_y < num_v_slices;
    if (sound) Read_Symbol_Unsigned(states, width_minus1, "slice_width_minus1");
    sound = sound && width_minus1 < num_h_slices - slice_x;
    if (sound) Read_Symbol_Unsigned(states, height_minus1, "slice_height_minus1");
    sound = sound && height_minus1 < num_v_slices - slice_y;
    if (!sound) {
        Report_Parse_Error("FFV1-SLICE-slice_xywh:1");
        Pop_Element();
        return false;
    }
    Ffv1_Slice& slice = Slices[static_cast<std::size_t>(slice_y) * num_h_slices + slice_x];
    Current_Slice = &slice;
    slice.Grid_X = slice_x;
    slice.Grid_Y = slice_y;
    slice.Grid_End_X = slice_x + width_minus1 + 1;
    slice.Grid_End_Y = slice_y + height_minus1 + 1;
    // Both edges are computed from the grid with the same rounding, so neighbours meet without gap
    // or overlap. A width of 100 in 3 columns has edges 0, 33, 66 and 100, giving slices 33, 33
    // and 34 wide. The products are taken in 64 bits to avoid overflow.
    slice.Pixel_X = static_cast<std::uint32_t>(static_cast<std::uint64_t>(slice_x) * Picture_Width / num_h_slices);
    slice.Pixel_Y = static_cast<std::uint32_t>(static_cast<std::uint64_t>(slice_y) * Picture_Height / num_v_slices);
    slice.Pixel_Width = static_cast<std::uint32_t>(static_cast<std::uint64_t>(slice.Grid_End_X) * Picture_Width / num_h_slices -
                                                   slice.Pixel_X);
    slice.Pixel_Height = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(slice.Grid_End_Y) * Picture_Height / num_v_slices - slice.Pixel_Y);
    for (std::uint64_t plane = 0; plane < Plane_Count && plane < 4; ++plane) {
        Read_Symbol_Unsigned(states, quant_table_index[plane], "quant_table_index");
        if (quant_table_index[plane] >= quant_table_count) {
            Report_Parse_Error("FFV1-SLICE-quant_table_index:1");
            // The index outlives this header, so a value out of range is replaced before leaving.
            quant_table_index[plane] = 0;
            Pop_Element();
            return false;
        }
    }
    Read_Symbol_Unsigned(states, picture_structure, "picture_structure");
    if (picture_structure > 3) Report_Parse_Error("FFV1-SLICE-picture_structure:1");
    Read_Symbol_Unsigned(states, sar_num, "sar_num");
    Read_Symbol_Unsigned(states, sar_den, "sar_den");
    if (sar_num != 0 && sar_den == 0) Report_Parse_Error("FFV1-SLICE-sar_den:1");
    Decoder->Load_State_Table(State_Transition);
    Pop_Element();
    return true;
}

// Acts only when the configuration asks for repair. The size must cover the slice with its parity,
// as the search relies on a sound run having a CRC of 0; a flipped bit in the parity itself can
// thus be found too.
void File_Ffv1::Repair_Slice(const std::uint8_t* slice, std::uint64_t size, std::uint64_t slice_offset_in_buffer) {
    if (!Per_File_Config || !Per_File_Config->Get_File_TryToFix()) return;
    const auto add_info = [this](const char* text) { Trace_ElementInfo_Add_Text(text); };
    // The search visits every bit of the slice, so its cost is bounded by this limit.
    if (size > Maximum_Repaired_Slice_Size) return add_info("Not fixed");
    const std::uint64_t bit = Find_Single_Bit_Crc_Fix(slice, size);
    if (bit == ~0ull) return;
    // The slice's bytes must stand at the offset the repair computed: a frame that a container reassembled (laced,
    // header-stripped or compressed blocks) is not where the file holds it.
    const std::uint64_t offset = Source_Offset + Buffer_Cursor + slice_offset_in_buffer;
    bool same = false;
    if (Per_File_Config->File_Names.size() == 1) {
        vosk::Os_File file;
        if (file.Open(Per_File_Config->File_Names[0], vosk::Os_File::Access_Read)) {
            const std::uint64_t file_size = file.Get_Size();
            // The offset is compared with the file size before it is subtracted from it, so the
            // subtraction cannot wrap, and it must fit the signed argument of Seek.
            if (file_size != vosk::Os_File::No_Value && offset <= file_size && size <= file_size - offset &&
                offset <= static_cast<std::uint64_t>(INT64_MAX) && file.Seek(static_cast<std::int64_t>(offset))) {
                std::vector<std::uint8_t> held(static_cast<std::size_t>(size));
                same = file.Read_Bytes(held.data(), held.size()) == held.size() &&
                       std::memcmp(held.data(), slice, held.size()) == 0;
            }
        }
    }
    if (!same) return add_info("Not fixed");
    // Uses the same numbering as the search: bit 13 is byte 1, mask 0x20. Only this one byte is
    // handed over for the fixed copy.
    const std::uint8_t byte = static_cast<std::uint8_t>(slice[bit / 8] ^ (1u << (bit % 8)));
    add_info(Write_Fixed_File_Copy(offset + bit / 8, &byte, 1) ? "Fixed" : "Not fixed");
}

} // namespace orbicle
