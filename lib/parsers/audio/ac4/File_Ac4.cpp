// AC-4 framing: ac4_syncframe of ETSI TS 103 190-1 annex G (sync word 0xAC40, or 0xAC41 with a CRC-16 over
// frame_size, the raw frame and crc_word), the per-frame flow, and the bit readers of the AC-4 syntax.
#include "parsers/audio/ac4/File_Ac4.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Sync_Byte_Scan.h"
#include "parsers/audio/ac3/Ac3_Helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbicle {

namespace {

// A top-level stream without a frame in its first 64 KiB is not AC-4; a stream that lost its frames is searched
// for 1 MiB before the fill.
constexpr std::uint64_t Ac4_Sync_Search_Bytes = 0x10000;
constexpr std::uint64_t Ac4_Fill_Search_Bytes = 0x100000;
// Frames checked in a row before the first synchronisation, unless the creator asked for fewer.
constexpr std::uint64_t Ac4_Sync_Frames = 4;

} // namespace

File_Ac4::File_Ac4() {
    Parser_Label = "AC-4";
    Set_Trace_Layer(8);
    // Streams are searched for sync words by default; Parse_Whole_Buffer takes raw frames only
    // once this flag is cleared.
    Must_Synchronise = true;
    Detection_Limit = Ac4_Sync_Search_Bytes;
    Detection_Limit_Full = Ac4_Fill_Search_Bytes;
    Uses_Container_Timing = true;
    Value_Origin = 1;
    Frame_Count_Counts_Frames = true;
    Frame_Number = 0;
}

File_Ac4::~File_Ac4() = default;

// The per-file configuration wins when there is one; the global parse speed is the fallback.
float File_Ac4::Parse_Speed_Value() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

// Whether a valid frame starts at offset; false only when more bytes are needed. Sets In_Sync, Sync_Word and
// Frame_Size.
bool File_Ac4::Check_Frame_At(std::uint64_t offset) {
    // An offset past the end, as when the previous frame is not wholly buffered, counts as missing
    // data. Testing it first keeps the unsigned subtraction from wrapping.
    if (offset > Buffer_Length || Buffer_Length - offset < 5) return false;
    const std::uint8_t* p = Buffer_Data + offset;
    const std::uint64_t held = Buffer_Length - offset;
    Sync_Word = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    // The mask drops the lowest bit, so 0xAC40 and 0xAC41 pass with one test. A wrong sync word is
    // a final answer, hence true with In_Sync cleared.
    if ((Sync_Word & 0xFFFE) != 0xAC40) {
        In_Sync = false;
        return true;
    }
    // Frame_Size covers the whole frame, sync word and size field included: a field of 0x0100
    // gives 260 bytes, or 262 with the CRC word. The value 0xFFFF announces a 24-bit size, which
    // brings the header to 7 bytes.
    std::uint32_t size = static_cast<std::uint32_t>((p[2] << 8) | p[3]);
    if (size == 0xFFFF) {
        if (held < 7) return false;
        size = ((std::uint32_t{p[4]} << 16) | (std::uint32_t{p[5]} << 8) | p[6]) + 7;
    } else {
        size += 4;
    }
    Frame_Size = size;
    In_Sync = true;
    // A frame without a CRC is accepted from its header, even when its payload is not buffered
    // yet; a CRC frame has to be held entire before it can be judged.
    if (Sync_Word == 0xAC40) return true;
    Frame_Size += 2;
    if (Frame_Size > held) return false;
    // CRC-16 of x^16 + x^15 + x^2 + 1 from frame_size on, crc_word included: 0 when the frame is intact.
    if (Get_Ac3_Crc(0, p + 2, Frame_Size - 2) != 0) In_Sync = false;
    return true;
}

bool File_Ac4::Find_Sync() {
    // At the first search a value of 0 gives four frames. Begin_Synced_Parsing then replaces the
    // 0, so a later search may be content with one or two.
    const std::uint64_t frames =
        Frames_Before_Fill >= 1 && Frames_Before_Fill <= 3 ? Frames_Before_Fill : Ac4_Sync_Frames;
    for (std::uint64_t candidate = Buffer_Cursor;; ++candidate) {
        // Only a byte 0xAC followed by 0x40 or 0x41 may begin a frame: the search goes from one 0xAC to the next.
        while (candidate + 1 < Buffer_Length) {
            if (Buffer_Data[candidate] != 0xAC) {
                // The scan ends at the last byte at the latest, because a 0xAC there may have its
                // second byte in the next buffer.
                candidate = Next_Sync_Byte(Buffer_Data, candidate + 1, Buffer_Length - 1, 0xAC);
                continue;
            }
            if ((Buffer_Data[candidate + 1] & 0xFE) == 0x40) break;
            ++candidate;
        }
        std::uint64_t at = candidate;
        bool all = true;
        for (std::uint64_t k = 0; k < frames; ++k) {
            if (!Check_Frame_At(at)) {
                // The cursor stays at the candidate, not at the frame that was short of bytes, so
                // the whole run is checked again when more data arrives.
                Buffer_Cursor = std::min(candidate, Buffer_Length);
                In_Sync = false;
                return false;
            }
            if (!In_Sync) {
                all = false;
                break;
            }
            at += Frame_Size;
        }
        if (all) {
            Buffer_Cursor = candidate;
            // The run left Sync_Word and Frame_Size at the values of its last frame;
            // Read_Element_Header needs those of the first.
            Check_Frame_At(candidate);
            return true;
        }
    }
}

bool File_Ac4::Check_Sync() {
    return Check_Frame_At(Buffer_Cursor);
}

void File_Ac4::Begin_Synced_Parsing() {
    Accept_Parser();
    // From a parse speed of 0.3 on, 128 frames are read before the fill; below it, one for a
    // sub-parser and two for a top-level stream.
    if (Frames_Before_Fill == 0) Frames_Before_Fill = Parse_Speed_Value() >= 0.3F ? 128 : (Is_Sub_Parser ? 1 : 2);
    if (!Is_Sub_Parser) Timing_Current.DTS = Timing_Current.PTS = 0;
    if (Frame_Number == No_Value) Frame_Number = 0;
}

void File_Ac4::Read_Element_Header() {
    Skip_UInt16_BE("sync_word");
    std::uint16_t frame_size = 0;
    Read_UInt16_BE(frame_size, "frame_size");
    if (frame_size == 0xFFFF) Skip_UInt24_BE("frame_size");
    // Check_Frame_At has already resolved the 24-bit form and added the CRC word, so its size is
    // used and not the field just read.
    Set_Header_Size(Frame_Size);
    Set_Header_Code_Named(Sync_Word, "ac4_syncframe");
}

void File_Ac4::Read_Element_Payload() {
    if (Trace_Level >= 1.0F) Trace_ElementInfo_Add_UInt64(Frame_Count);
    // The frame syntax does not see the CRC word.
    const bool crc = Sync_Word == 0xAC41 && Element_Data_Size >= 2;
    // Moving the read offset to the shortened end drops whatever the syntax left unread, so that
    // crc_word is read from the right place once the size is restored.
    if (crc) Element_Data_Size -= 2;
    raw_ac4_frame();
    Element_Read_Offset = Element_Data_Size;
    if (crc) {
        Element_Data_Size += 2;
        Skip_UInt16_BE("crc_word");
    }
}

void File_Ac4::Parse_Whole_Buffer() {
    if (Dsi_Mode) {
        // The AC4SpecificBox record; the samples that follow are raw frames.
        ac4_dsi();
        return;
    }
    // With synchronisation on, frames come through Find_Sync and the element readers. Without it,
    // the first raw frame has to call Begin_Synced_Parsing itself.
    if (Must_Synchronise) return;
    // Raw frames, one per buffer.
    if (Frame_Count == 0) Begin_Synced_Parsing();
    raw_ac4_frame();
    Element_Read_Offset = Element_Data_Size;
    Buffer_Cursor = Buffer_Length;
}

// ---------------------------------------------------------------------------------------------------------------
// Per-frame flow

void File_Ac4::Note_IFrame() {
    // The first I-frame only sets the starting point. I-frames at 0, 24, 48 and 60 give the
    // intervals 24, 24 and 12, kept as 12, 24.
    if (IFrame_Last != No_Value && Frame_Count > IFrame_Last) {
        const std::uint64_t interval = Frame_Count - IFrame_Last;
        const auto at = std::lower_bound(IFrame_Intervals.begin(), IFrame_Intervals.end(), interval);
        if ((at == IFrame_Intervals.end() || *at != interval) && IFrame_Intervals.size() <= IFrame_Interval_Limit)
            IFrame_Intervals.insert(at, interval);
    }
    IFrame_Last = Frame_Count;
}

void File_Ac4::raw_ac4_frame() {
    Push_Element_Named("raw_ac4_frame");
    Begin_BitReading();
    const bool iframe = raw_ac4_toc();
    if (Bit_Reader_Start_Bits != 0) {
        if (Bits_Left() >= 8)
            Parse_Substreams();
        else
            End_BitReading();
    }
    Substream_Sizes.clear();
    Pop_Element();
    if (iframe) Trace_ElementInfo_Add_Text("I");
    ++Frame_Count;
    ++Frames_In_Block;
    if (Frame_Number != No_Value) ++Frame_Number;

    if (Is_Element_Usable() && !Is_Filled() && Frame_Count >= Frames_Before_Fill) {
        Run_Fill();
        Request_Finish();
    }
    // Comes after the fill, which therefore sees the state as this frame left it.
    Restore_Saved_State();
}

// An empty Presentations_Saved means that nothing was set aside. Presentations and groups are
// replaced whole, while substream states are put back by index, so states under other indices
// stay.
void File_Ac4::Restore_Saved_State() {
    if (Presentations_Saved.empty()) return;
    Presentations = std::move(Presentations_Saved);
    Groups = std::move(Groups_Saved);
    Presentations_Saved.clear();
    Groups_Saved.clear();
    for (auto& [index, saved] : Substream_States_Saved)
        Substream_States[index] = std::move(saved);
    Substream_States_Saved.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Bit readers

void File_Ac4::Read_Variable_Bits(std::uint8_t n, std::uint32_t& out, const char* name) {
    // Kept in 64 bits and held at the 32-bit maximum, so that a long chain never wraps to a small value.
    std::uint64_t value = 0;
    std::uint64_t width = 0;
    // Each group is n value bits and a continuation bit. With n = 2, the bits 01 1 10 0 give 1,
    // then (1 + 1) << 2 = 8, then 8 + 2 = 10.
    for (;;) {
        value += Bit_Reader.Read_Bits(n);
        width += n + 1u;
        const bool more = Bit_Reader.Read_Bit();
        if (Bit_Reader.Underrun) {
            Mark_Data_Untrusted("Size is wrong");
            break;
        }
        if (!more) break;
        value = std::min<std::uint64_t>((value + 1) << n, 0xFFFFFFFFu);
    }
    out = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
    if (Trace_Active) {
        Trace_Field_Add_UInt32(name ? name : "", out, static_cast<std::uint8_t>(std::min<std::uint64_t>(width, 254)));
        Trace_FieldInfo_Add_String("(" + std::to_string(width) + " bits)");
    }
}

void File_Ac4::Skip_Variable_Bits(std::uint8_t n, const char* name) {
    std::uint32_t value = 0;
    Read_Variable_Bits(n, value, name);
}

void File_Ac4::Read_Unary_Count(std::uint8_t& out, const char* name) {
    std::uint64_t count = 0;
    // Counts the 1 bits up to the closing 0: 1110 gives 3 and takes 4 bits. Past 255 the bits are
    // still consumed but the count stays, so the 8-bit result cannot wrap.
    while (Bit_Reader.Read_Bit()) {
        if (count < 255) ++count;
    }
    if (Bit_Reader.Underrun) Mark_Data_Untrusted("Size is wrong");
    out = static_cast<std::uint8_t>(count);
    if (Trace_Active) {
        Trace_Field_Add_UInt8(name ? name : "", out,
                              static_cast<std::uint8_t>(std::min<std::uint64_t>(count + 1, 254)));
        Trace_FieldInfo_Add_String("(" + std::to_string(count + 1) + " bits)");
    }
}

// Lengths add up from entry to entry, so codes must be sorted by length; an extra length of 0
// reuses the bits already peeked. With the table 3, 1, 0, 1, 2, 0, 3 the bits 11 fail against 0
// and 10, then match the third entry and give index 2.
void File_Ac4::Read_Huffman_Index(const std::uint16_t* table, std::uint8_t& out, const char* name) {
    const std::uint16_t count = table[0];
    std::uint8_t length = 0;
    std::uint16_t peeked = 0;
    for (std::uint16_t k = 0; k < count; ++k) {
        const std::uint16_t extra = table[1 + 2 * k];
        const std::uint16_t code = table[2 + 2 * k];
        if (extra != 0) {
            length = static_cast<std::uint8_t>(std::min<unsigned>(length + extra, 16));
            if (Bits_Left() < length) break;
            Peek_Bits_UInt16(length, peeked);
        }
        if (peeked == code) {
            Skip_Bits_UInt16(length, name);
            if (Trace_Active) Trace_FieldInfo_Add_UInt8(static_cast<std::uint8_t>(k));
            out = static_cast<std::uint8_t>(k);
            return;
        }
    }
    Skip_Bits_UInt16(static_cast<std::uint8_t>(std::min<std::uint64_t>(length, Bits_Left())), name);
    Mark_Data_Untrusted("Variable size");
    out = 255;
}

// The escape is part of the longer field, since both peeks start at the same bit. With n = 3, m =
// 6 and escape 7, the bits 101 take 3 bits, while 111010 is read as one 6-bit value, 58.
void File_Ac4::Skip_Escaped_Field(std::uint8_t n, std::uint8_t m, std::uint8_t escape, const char* name) {
    std::uint32_t value = 0;
    Peek_Bits_UInt32(n, value);
    std::uint8_t width = n;
    if (value == escape) {
        width = m;
        Peek_Bits_UInt32(m, value);
    }
    if (Bits_Left() < width) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    Bit_Reader.Skip_Bits(width);
    if (Trace_Active) {
        Trace_Field_Add_UInt32(name ? name : "", value, width);
        Trace_FieldInfo_Add_String("(" + std::to_string(width) + " bits)");
    }
}

// For tool 0 the codes 0 to 6 run from +3 dB to -6 dB in steps of 1.5. For the other tools 0 to 3
// give 0 to -4.5 dB, and 4 to 6 give -6, -9 and -12 dB. Code 7 is minus infinity, and is also what
// n = 0 records without reading a bit.
void File_Ac4::Read_Gain_Code(std::uint8_t n, std::uint8_t tool, const char* name) {
    std::uint8_t code = 7;
    if (n != 0) {
        Read_Bits_UInt8(n, code, name);
        float db = -std::numeric_limits<float>::infinity();
        if (tool == 0) {
            if (code <= 6) db = (2.0F - code) * 1.5F;
        } else if (code <= 3) {
            db = -1.5F * code;
        } else if (code <= 6) {
            db = (2.0F - code) * 3.0F;
        }
        if (Trace_Active) Trace_FieldInfo_Add_Float32(db, " dB");
    }
    if (Current_Presentation && !Current_Presentation->Cdmx_Configs.empty())
        Current_Presentation->Cdmx_Configs.back().Tools.push_back({tool, code});
}

} // namespace orbicle
