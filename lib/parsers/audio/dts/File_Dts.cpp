// DTS: synchronisation in the four packings (16-bit and 14-bit words, either byte order) and on extension
// substreams, frame measurement and conversion to 16-bit big-endian form, the per-frame driver, frame counting,
// time stamps, acceptance and the end-of-stream fields.
#include "parsers/audio/dts/File_Dts.h"

#include "parsers/shared/Sync_Byte_Scan.h"
#include "parsers/audio/dts/Dts_Helpers.h"

#include <algorithm>
#include <cmath>

namespace orbicle {

namespace {

// A top-level stream without a frame start in its first 64 KiB is not DTS.
constexpr std::uint64_t Dts_Sync_Search_Bytes = 0x10000;

// Takes at most 8 bytes, as more would shift the first ones out of the result. The caller must
// hold that many at p, since nothing here checks a length.
std::uint64_t Read_BE(const std::uint8_t* p, unsigned bytes) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Whether the 6 bytes at p begin a frame: a core frame without deficit samples in one of the four packings (16-bit
// big-endian, 16-bit little-endian, 14-bit big-endian, 14-bit little-endian), or an extension substream.
bool Is_Frame_Start(const std::uint8_t* p) {
    // The six bytes become one 48-bit number, so each pattern is a single masked compare. Bits
    // that vary between frames are masked out: in the first pattern the low two bits of byte 4 and
    // all of byte 5 are free. The substream test shifts off the last two bytes and compares the
    // first four alone.
    const std::uint64_t v = Read_BE(p, 6);
    return (v & 0xFFFFFFFFFC00) == 0x7FFE8001FC00 || (v & 0xFFFFFFFF00FC) == 0xFE7F018000FC ||
           (v & 0xFFFFFFFFF7F0) == 0x1FFFE80007F0 || (v & 0xFFFFFFFFF0F7) == 0xFF1F00E8F007 || (v >> 16) == 0x64582025;
}

} // namespace

File_Dts::File_Dts() {
    Parser_Label = "Dts";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 0xA0;
    Set_Trace_Layer(8);
    Must_Synchronise = true;
    Detection_Limit = Dts_Sync_Search_Bytes;
    Uses_Container_Timing = true;
    Stamp_Starts_First_Frame = true;
    Value_Origin = 1;
    Frame_Count_Counts_Frames = true;
}

File_Dts::~File_Dts() = default;

// ---------------------------------------------------------------------------------------------------------------
// Frame search

bool File_Dts::Test_Sync_At_Offset() {
    // Needs at least 6 bytes at Buffer_Cursor, which both callers check first. The result tells
    // whether a decision was reached, not whether a frame was found: true means In_Sync holds the
    // verdict, false means more bytes are needed and In_Sync keeps its former value.
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    if (!Is_Frame_Start(p)) {
        In_Sync = false;
        return true;
    }
    // The first byte alone tells the packings apart once Is_Frame_Start has passed. The default
    // takes 0x7F and also 0x64, so an extension substream counts as 16-bit big-endian and is
    // parsed in place, without conversion.
    switch (p[0]) {
    case 0x1F:
        Word_16_Bit = false;
        Big_Endian = true;
        break;
    case 0xFE:
        Word_16_Bit = true;
        Big_Endian = false;
        break;
    case 0xFF:
        Word_16_Bit = false;
        Big_Endian = false;
        break;
    default:
        Word_16_Bit = true;
        Big_Endian = true;
        break;
    }
    std::uint64_t size = 0;
    if (p[0] == 0x64) {
        if (held < 10) return false;
        // This bit selects the wide form of the header, where the frame size has 20 bits instead
        // of 16 and starts 4 bits later. Both forms store the size minus one.
        if (p[5] & 0x20)
            size = ((((p[6] & 0x01u) << 16 | p[7] << 8 | p[8]) << 3) | p[9] >> 5) + 1;
        else
            size = ((((p[6] & 0x1Fu) << 8 | p[7]) << 3) | p[8] >> 5) + 1;
    } else if (Word_16_Bit) {
        if (held < 8) return false;
        // The 14-bit size field holds the frame size minus one. Big-endian bytes 5 to 7 of 00 3F
        // F0 give 0x3FF, so 1024 bytes. In the little-endian form the bytes of each pair are
        // swapped, so the same field is read from bytes 4, 7 and 6.
        if (Big_Endian)
            size = ((((p[5] & 0x03u) << 8 | p[6]) << 4) | p[7] >> 4) + 1;
        else
            size = ((((p[4] & 0x03u) << 8 | p[7]) << 4) | p[6] >> 4) + 1;
    } else {
        if (held < 10) return false;
        const std::uint32_t w = Big_Endian ? ((p[6] & 0x03u) << 8 | p[7]) : ((p[7] & 0x03u) << 8 | p[6]);
        const std::uint32_t l = Big_Endian ? p[8] : p[9];
        const std::uint64_t payload = ((w << 4) | ((l >> 2) & 0x0F)) + 1;
        // The field counts payload bytes, but the stream spends 16 bits on every 14 of payload:
        // 1792 payload bytes take up 2048 stream bytes.
        size = payload * 16 / 14;
    }
    Measured_Frame_Size = static_cast<std::uint32_t>(size);
    // A frame is only confirmed when all of it is in the buffer. Measured_Frame_Size and the
    // packing flags are already set by then, even though the answer is still open.
    if (size > held) return false;
    In_Sync = true;
    return true;
}

bool File_Dts::Find_Sync() {
    // Keeps the unsigned subtraction in the loop condition from wrapping.
    if (Buffer_Cursor > Buffer_Length) return false;
    // A frame begins with one of five bytes (Is_Frame_Start): the others are passed over without the test.
    static constexpr Sync_Byte_Set Frame_First_Bytes = Make_Sync_Byte_Set({0x7F, 0xFE, 0x1F, 0xFF, 0x64});
    while (Buffer_Length - Buffer_Cursor >= 6) {
        if (!Frame_First_Bytes[Buffer_Data[Buffer_Cursor]]) {
            In_Sync = false;
            // The limit is one past the last position that still has 6 bytes after it, so a
            // candidate is not tested on bytes beyond the buffer.
            Buffer_Cursor = Next_Sync_Candidate(Buffer_Data, Buffer_Cursor + 1, Buffer_Length - 5, Frame_First_Bytes);
            continue;
        }
        // The cursor stays on the candidate, so the next call tests the same position again with
        // more data.
        if (!Test_Sync_At_Offset()) return false;
        if (In_Sync) return true;
        ++Buffer_Cursor;
    }
    // Fewer than 6 bytes: keep only a tail that may still begin a frame.
    const auto tail_may_begin = [this](std::uint64_t left) {
        // The patterns are those of Is_Frame_Start cut to the bytes at hand, and the two lists
        // must change together. Only the 5-byte case needs masks, because the first four bytes of
        // a frame start are fixed.
        const std::uint64_t v = Read_BE(Buffer_Data + Buffer_Cursor, static_cast<unsigned>(left));
        switch (left) {
        case 5:
            return (v & 0xFFFFFFFFFC) == 0x7FFE8001FC || (v & 0xFFFFFFFF00) == 0xFE7F018000 ||
                   (v & 0xFFFFFFFF00) == 0x6458202500 || (v & 0xFFFFFFFFF7) == 0x1FFFE80007 ||
                   (v & 0xFFFFFFFFF0) == 0xFF1F00E8F0;
        case 4:
            return v == 0x7FFE8001 || v == 0xFE7F0180 || v == 0x1FFFE800 || v == 0xFF1F00E8 || v == 0x64582025;
        case 3:
            return v == 0x1FFFE8 || v == 0x645820 || v == 0x7FFE80 || v == 0xFE7F01 || v == 0xFF1F00;
        case 2:
            return v == 0x1FFF || v == 0x6458 || v == 0x7FFE || v == 0xFE7F || v == 0xFF1F;
        default:
            return v == 0x1F || v == 0x64 || v == 0x7F || v == 0xFE || v == 0xFF;
        }
    };
    // Drops one byte at a time until the rest could open a frame. With 12 7F FE left, the three
    // bytes match nothing, the cursor moves on, and 7F FE is kept for the next call. If nothing
    // matches, the cursor ends at Buffer_Length.
    for (std::uint64_t left = Buffer_Length - Buffer_Cursor; left > 0; --left) {
        if (tail_may_begin(left)) break;
        ++Buffer_Cursor;
    }
    return false;
}

bool File_Dts::Check_Sync() {
    // Zero bytes between frames are passed over as padding. No frame start begins with 0, so this
    // cannot eat into a frame.
    while (Buffer_Cursor < Buffer_Length && Buffer_Data[Buffer_Cursor] == 0)
        ++Buffer_Cursor;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 6) {
        // The footer of a DTS-HD file may be shorter than a frame header.
        if (Stream_Data_End != No_Value && Source_Size != No_Value && Source_Offset + Buffer_Cursor == Stream_Data_End)
            In_Sync = true;
        return false;
    }
    if (!Test_Sync_At_Offset()) return false;
    // Bytes at the end of the stream data are not a frame start, yet they count as in sync so that
    // they are handled as the footer instead of starting a new search.
    if (!In_Sync && Source_Size != No_Value && Source_Offset + Buffer_Cursor == Stream_Data_End) In_Sync = true;
    return true;
}

void File_Dts::Read_Element_Header() {
    if (Source_Offset + Buffer_Cursor == Stream_Data_End) {
        // Only the footer follows; Test_Element_Header reads it once it is all in.
        Set_Header_Size(Buffer_Length - Buffer_Cursor);
        return;
    }
    // Uses the size left by Test_Sync_At_Offset; the lower bound of 1 keeps an unmeasured size of
    // 0 from being passed on.
    Set_Header_Size(std::max<std::uint32_t>(Measured_Frame_Size, 1));
}

bool File_Dts::Is_Frame_Complete() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 8) return true;
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
    // Only 16-bit big-endian core frames are measured here; everything else is reported complete
    // at once.
    if (Read_BE(p, 4) != 0x7FFE8001) return true;
    const std::uint64_t end = Buffer_Cursor + (((Read_BE(p + 5, 3) >> 4) & 0x3FFF) + 1);
    // At the end of the file no more bytes can come, so a cut-off last frame is let through
    // instead of being waited for.
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    if (end > Buffer_Length && !at_end) return false;
    Flush_Demux_Data(true);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Frames

void File_Dts::Convert_Frame(const std::uint8_t* frame, std::uint64_t stream_size) {
    if (Word_16_Bit) {
        Swap_Buffer.resize(stream_size);
        for (std::uint64_t i = 0; i + 1 < stream_size; i += 2) {
            Swap_Buffer[i] = frame[i + 1];
            Swap_Buffer[i + 1] = frame[i];
        }
        // An odd last byte has no partner to swap with. It must be cleared explicitly, because
        // resize keeps what an earlier frame left in the buffer.
        if (stream_size & 1) Swap_Buffer[stream_size - 1] = 0;
        return;
    }
    // 14 bits per 16-bit word: each group of 8 stream bytes holds 56 bits, written as 7 bytes.
    const std::uint64_t payload = stream_size * 14 / 16;
    // Filled with zeros because the loop writes whole groups only. For 20 stream bytes the payload
    // is 17 bytes: two groups write 14 and the last 3 stay 0.
    Swap_Buffer.assign(payload, 0);
    std::uint64_t out = 0;
    for (std::uint64_t in = 0; stream_size - in >= 8 && payload - out >= 7; in += 8, out += 7) {
        std::uint64_t bits = 0;
        for (unsigned k = 0; k < 4; ++k) {
            const std::uint8_t* w = frame + in + 2 * k;
            const std::uint32_t word = Big_Endian ? (w[0] << 8 | w[1]) : (w[1] << 8 | w[0]);
            // The top two bits of each word carry no payload and are dropped. The words 1FFF E800
            // 07F0 join to 7F FE 80 01 FC, the start of a 16-bit big-endian frame.
            bits = bits << 14 | (word & 0x3FFF);
        }
        for (unsigned k = 0; k < 7; ++k)
            Swap_Buffer[out + k] = static_cast<std::uint8_t>(bits >> (48 - 8 * k));
    }
}

void File_Dts::Read_Element_Payload() {
    if (Source_Offset + Buffer_Cursor == Stream_Data_End) {
        Skip_Bytes(Element_Data_Size, "Footer");
        return;
    }
    // Only frames that are not already 16-bit big-endian are rewritten, so the header and payload
    // parsers need to know a single form.
    const bool converted = !(Word_16_Bit && Big_Endian) && Buffer_Cursor < Buffer_Length;
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length;
    const std::uint64_t saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_size = Element_Data_Size;
    const std::uint64_t stream_size = Element_Data_Size;
    if (converted) {
        Convert_Frame(Buffer_Data + Buffer_Cursor, Element_Data_Size);
        // The cursor is about to become 0, so its old value moves into Source_Offset and their sum
        // still gives the frame's position in the file. From here to the restore below there must
        // be no early return, or Buffer_Data would keep pointing into Swap_Buffer.
        Source_Offset += saved_cursor;
        Buffer_Data = Swap_Buffer.data();
        Buffer_Length = Swap_Buffer.size();
        Buffer_Cursor = 0;
        Element_Data_Size = Swap_Buffer.size();
    }

    const std::uint64_t frame_size = std::min(Element_Data_Size, Buffer_Length - Buffer_Cursor);
    Scan_Object_Markers(Buffer_Data + Buffer_Cursor, frame_size);
    std::uint32_t sync = 0;
    Peek_UInt32_BE(sync);
    Substream_Frame = sync == 0x64582025;
    Frame_Handled = true;
    if (Substream_Frame) {
        Scan_Substream_For_Objects(Buffer_Data + Buffer_Cursor, frame_size);
        Frame_Handled = Parse_Substream_Header();
    } else {
        Parse_Core_Header();
    }
    if (Frame_Handled) {
        if (Trace_Active && Timing_Current.PTS != No_Value && Trace_Level >= 1.0F)
            Trace_ElementInfo_Add_String("PTS " + std::to_string(Timing_Current.PTS / 1000000) + " ms");
        // The last frame of the file accepts the stream.
        if (Source_Size != No_Value && Source_Offset + Buffer_Cursor + stream_size == Source_Size)
            Frames_To_Accept = Frame_Count;
        // A substream that accompanies a core belongs to the same frame and is not counted again.
        // The count comes after the end-of-file test above, so on the last frame Frame_Count, once
        // raised, exceeds Frames_To_Accept.
        if (!Substream_Frame || !Core_Seen) Count_Frame();
        // Once the fields are filled the contents are no longer parsed. The inner minimum keeps
        // the difference from wrapping if reading already went past the element.
        if (Is_Filled())
            Skip_Bytes(Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), "Data");
        else if (Substream_Frame)
            Parse_Extensions();
        else
            Parse_Core_Payload();
    }
    // Sizes read from this frame must not be applied to the next one.
    Asset_Sizes.clear();

    if (converted) {
        // Offsets within the converted frame do not match stream bytes, so the whole original
        // element is marked as read.
        Element_Read_Offset = saved_size;
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Source_Offset -= saved_cursor;
        Element_Data_Size = saved_size;
    }
}

void File_Dts::Count_Frame() {
    // Taken before the stamp is advanced below, so it is the start of the first frame.
    if (Frame_Count == 0) First_PTS = Timing_Current.PTS;
    ++Frame_Count;
    ++Frames_In_Block;
    // Such frames are counted, but their duration is not derived and the time stamps stay put. The
    // tests also keep the table index below 16 and the block count, a divisor below, from being 0.
    if (Core_Bit_Rate_Code >= 29 || (Presence_Flags & Has_Lbr) || Core_Sampling_Frequency >= 16 ||
        Core_Sample_Blocks == 0)
        return;
    const std::uint32_t rate = Dts_Core_Sampling_Rates[Core_Sampling_Frequency];
    if (rate == 0) return;
    // Each block stands for 32 samples. With 1024 bytes, 16 blocks and 48000 Hz this gives 8192 /
    // 512 * 48000 = 768000 bit/s, and so a duration of 10666667 ns for 1024 stored bytes.
    const double bit_rate = Core_Frame_Size * 8.0 / (Core_Sample_Blocks * 32.0) * rate;
    if (bit_rate == 0) return;
    // The frame's bytes as stored: a 14-bit frame and its Core_Frame_Size both count 16-bit words, so its
    // duration is that of its samples, as for a 16-bit frame.
    const std::uint64_t duration =
        static_cast<std::uint64_t>(std::llround((Header_Size + Measured_Frame_Size) * 8.0 / bit_rate * 1e9));
    Timing_Current.Duration = duration;
    // A missing stamp is left alone, since adding to No_Value would make it look like a real time.
    if (Timing_Current.DTS != No_Value) Timing_Current.DTS += duration;
    if (Timing_Current.PTS != No_Value) Timing_Current.PTS += duration;
}

void File_Dts::Accept_After_Core() {
    if (!Is_Element_Usable() || Is_Accepted() || Frame_Count < 2) return;
    // At least 1, because it divides the remaining size below.
    const std::uint64_t target = std::max<std::uint64_t>(Frames_To_Accept, 1);
    // Tells whether the source is too small to reach the wanted frame count. With 20000 bytes from
    // the first sync and a target of 32, the share is 625 bytes per frame; if this element has
    // 1024, waiting for 32 frames would be in vain and the stream is accepted now.
    const bool too_few_left = Source_Size != No_Value && First_Sync_Offset != No_Value &&
                              Source_Size > First_Sync_Offset &&
                              (Source_Size - First_Sync_Offset) / target < Element_Data_Size;
    if (Frame_Count < Frames_To_Accept && !too_few_left) return;
    Accept_Parser("DTS");
    Run_Fill();
    if (!Is_Sub_Parser && Parse_Speed_Value() < 1.0F) {
        // Parsing at less than full speed skips the remaining frames, but still goes to the footer
        // when the end of the stream data is known.
        if (Stream_Data_End != No_Value)
            Jump_To_Offset(Stream_Data_End);
        else
            Request_Finish();
    }
}

void File_Dts::Accept_After_Extensions() {
    // An existing audio stream means the fields were filled before, so a second fill is avoided.
    // Unlike Accept_After_Core, this has no two-frame minimum and no test for a small source.
    if (!Is_Element_Usable() || Count_Streams(StreamKind::Audio) != 0 || Frame_Count < Frames_To_Accept) return;
    Accept_Parser("DTS");
    Run_Fill();
    if (!Is_Sub_Parser && Parse_Speed_Value() < 1.0F) Request_Finish();
}

void File_Dts::Conclude_Streams() {
    if (Count_Streams(StreamKind::Audio) == 0) return;
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Settings_Endianness", Big_Endian ? u"Big" : u"Little", true);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Settings_Mode", Word_16_Bit ? u"16" : u"14", true);
    if (Timing_Current.PTS != No_Value && First_PTS != No_Value && First_PTS < Timing_Current.PTS) {
        // Count_Frame has already added each measured frame's duration to the current stamp, so
        // the span includes the last such frame. It is in nanoseconds, hence the division by 1e6
        // for milliseconds.
        const double span = static_cast<double>(Timing_Current.PTS - First_PTS);
        Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Duration", span / 1e6, 0, true);
        const double samples = Query_Field_By_Name(StreamKind::Audio, 0, "SamplesPerFrame").Parse_Float64();
        const double rate = Query_Field_By_Name(StreamKind::Audio, 0, "SamplingRate").Parse_Float64();
        // Either field may be missing and read as 0, which would spoil the division. A span of
        // 10666666667 ns with 512 samples per frame at 48000 Hz gives 1000 frames.
        if (samples != 0 && rate != 0)
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "FrameCount", span / 1e9 / (samples / rate), 0, true);
    }
}

std::uint16_t File_Dts::Check_Crc16(std::uint64_t n) const {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    const std::uint64_t end = std::min(Element_Data_Size, held);
    // A range that does not fit in the element or the buffer gives 1, a non-zero result like that
    // of a failed check. The offset is tested first so that the subtraction cannot wrap, and n is
    // compared with the rest so that no sum can overflow.
    if (Element_Read_Offset > end || n > end - Element_Read_Offset) return 1;
    // Covers n bytes from the current read position, which does not move.
    return Compute_Crc16_Ccitt(Buffer_Data + Buffer_Cursor + Element_Read_Offset, static_cast<std::size_t>(n));
}

} // namespace orbicle
