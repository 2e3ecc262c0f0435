// Dolby E (SMPTE RDD 32): synchronisation on the sync word of each word width, framing, de-keying, the guard bands
// of each frame within its video frame period, frame counting and timing, the per-program fill and the completion.
#include "parsers/audio/dolbye/File_DolbyE.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include "WideString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orbicle {

namespace {

// Finds Dolby E frames in a byte stream, undoes their key and turns what was gathered over the
// frames into stream fields. The sync search sets the word width and the key flag; the header step
// then measures the frame up to the next sync word. The payload step reads the segments, places
// the frame in its video frame period, advances count and time, and starts the fill. Durations are
// added at the end. Word width, key flag and frame rate code are shared state the later steps
// depend on.
constexpr double Frame_Rates[16] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60,
                                    0, 0,              0,  0,  0,              0,  0};

constexpr std::uint64_t Period_Index_Max = std::uint64_t{1} << 40;

std::uint32_t Read_Be24(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

} // namespace

File_DolbyE::File_DolbyE() {
    Parser_Label = "Dolby E";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 0xA6;
    Must_Synchronise = true;
    Frame_Count_Counts_Frames = true;
    Value_Origin = 1;
    Detection_Limit = Sync_Search_Bytes;
    Timing_Current.DTS = 0;
}

File_DolbyE::~File_DolbyE() = default;

double File_DolbyE::Frame_Rate_Of(std::uint8_t code) {
    // The mask keeps the code inside the 16-entry table. Codes 0 and 9 to 15 give 0, so a rate
    // must be tested before it is divided by.
    return Frame_Rates[code & 15];
}

double File_DolbyE::Frame_Rate() const {
    return Frame_Rate_Of(frame_rate_code);
}

bool File_DolbyE::Is_High_Rate() const {
    return frame_rate_code >= 6 && frame_rate_code <= 8;
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation and framing

bool File_DolbyE::Test_Sync(const std::uint8_t* p, std::uint8_t bit_depth, bool& key) {
    // The sync word fills the top bits of the three bytes, and its lowest bit is the key flag,
    // masked out of the comparison: at 16 bits 0x078E is unkeyed and 0x078F keyed. The third byte
    // tells 20 bits (0xE0 to 0xFF) from 24 (0x8E or 0x8F), so at most one width matches. On a
    // mismatch key is left alone.
    const std::uint32_t value = Read_Be24(p);
    switch (bit_depth) {
    case 16:
        if (((value >> 8) & 0xFFFE) != 0x078E) return false;
        key = (value >> 8) & 1;
        return true;
    case 20:
        if ((value & 0xFFFFE0) != 0x0788E0) return false;
        key = (value >> 4) & 1;
        return true;
    case 24:
        if ((value & 0xFFFFFE) != 0x07888E) return false;
        key = value & 1;
        return true;
    default:
        return false;
    }
}

bool File_DolbyE::Find_Sync() {
    if (Buffer_Cursor > Buffer_Length) return false;
    std::uint64_t position = Buffer_Cursor;
    while (Buffer_Length - position >= 3) {
        for (const std::uint8_t depth : {16, 20, 24}) {
            bool key = false;
            if (Test_Sync(Buffer_Data + position, depth, key)) {
                Bit_Depth = depth;
                Key_Present = key;
                Buffer_Cursor = position;
                return true;
            }
        }
        ++position;
    }
    // The last two bytes are kept, since a sync word may begin there and end in the next data. The
    // max stops the cursor from moving back when fewer than two bytes were left.
    Buffer_Cursor = std::max(Buffer_Cursor, Buffer_Length >= 2 ? Buffer_Length - 2 : 0);
    return false;
}

bool File_DolbyE::Check_Sync() {
    // The result false means too few bytes to tell; a lost sync returns true with In_Sync cleared.
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 3) return false;
    if (Bit_Depth == 16 || Bit_Depth == 20 || Bit_Depth == 24) {
        bool key = false;
        if (!Test_Sync(Buffer_Data + Buffer_Cursor, Bit_Depth, key)) In_Sync = false;
    }
    return true;
}

void File_DolbyE::Read_Element_Header() {
    Set_Header_Code_Named(0, "Dolby_E_frame");
    if (Buffer_Cursor > Buffer_Length) {
        Mark_Element_Waiting();
        return;
    }
    if (Is_Sub_Parser) {
        Set_Header_Size(Buffer_Length - Buffer_Cursor);
        return;
    }
    // The frame ends at the next sync word, searched for at most Sync_Search_Bytes bytes.
    const std::uint64_t tail = Bit_Depth == 16 ? 2 : 3;
    const std::uint64_t limit = Buffer_Length - Buffer_Cursor > Sync_Search_Bytes ? Buffer_Cursor + Sync_Search_Bytes
                                                                                   : Buffer_Length;
    std::uint64_t position = Buffer_Cursor + 3;
    bool found = false;
    while (position < limit && Buffer_Length - position >= tail) {
        bool key = false;
        if (Buffer_Length - position >= 3 && Test_Sync(Buffer_Data + position, Bit_Depth, key)) {
            found = true;
            break;
        }
        // With exactly two bytes left a 16-bit sync word can still be whole, but Test_Sync would
        // read a third byte past the buffer.
        if (Bit_Depth == 16 && Buffer_Length - position == 2 &&
            ((Buffer_Data[position] << 8 | Buffer_Data[position + 1]) & 0xFFFE) == 0x078E) {
            found = true;
            break;
        }
        ++position;
    }
    // A search that used up its full limit leaves position at limit, and the frame is cut there
    // without entering this branch.
    if (!found && position < limit) {
        // The buffer ends before the search does: the frame ends with the data only at the end of the source.
        if (Source_Size == No_Value || Source_Offset + Buffer_Length != Source_Size) {
            Mark_Element_Waiting();
            return;
        }
        position = Buffer_Length;
    }
    if (position > Buffer_Length) position = Buffer_Length;
    Set_Header_Size(position - Buffer_Cursor);
}

// ---------------------------------------------------------------------------------------------------------------
// De-keying

bool File_DolbyE::Words_Fit(std::uint64_t words) const {
    // The added word is the key itself when this is tested before the key is read, and the word
    // after the segment's words when tested later. At 20 bits, 10 words need 11 x 20 = 220 bits.
    return (words + 1) * Bit_Depth <= Bit_Reader.Bits_Remaining;
}

void File_DolbyE::Apply_Key(std::uint32_t key, std::uint64_t count) {
    if (Keyed_Frame_Copy.empty() || Bit_Depth == 0) return;
    const std::uint8_t* base = Keyed_Frame_Copy.data();
    if (Bit_Reader.Next_Byte < base || Bit_Reader.Next_Byte > base + Keyed_Frame_Copy.size()) return;
    const std::uint64_t total_bits = Keyed_Frame_Copy.size() * 8;
    // Offset of the next unread bit. With 20 bits read, the reader is 3 bytes in and 4 bits of the
    // last one remain: 24 - 4 = 20.
    std::uint64_t position = static_cast<std::uint64_t>(Bit_Reader.Next_Byte - base) * 8 - (Bit_Reader.Bits_Remaining & 7);
    key &= (1u << Bit_Depth) - 1;
    // Each word is XORed where it lies, whatever its alignment (20-bit words start in the middle of a byte every
    // other word); nothing beyond the count + 1 words, nor beyond the frame, changes.
    for (std::uint64_t word = 0; word <= count && total_bits - position >= Bit_Depth; ++word) {
        const unsigned shift = static_cast<unsigned>(position & 7);
        // Lines the key up with the word in a 32-bit window that starts at byte position / 8. A
        // 20-bit word at bit 20 has shift 4: the key moves left by 8 and touches 3 bytes, and the
        // upper four bits of the first stay as they were.
        const std::uint32_t value = key << (32 - Bit_Depth - shift);
        std::uint8_t* p = Keyed_Frame_Copy.data() + position / 8;
        const unsigned bytes = (shift + Bit_Depth + 7) / 8;
        for (unsigned i = 0; i < bytes; ++i)
            p[i] ^= static_cast<std::uint8_t>(value >> (24 - 8 * i));
        position += Bit_Depth;
    }
    // The byte the reader holds partly read takes its de-keyed value.
    if (Bit_Reader.Bits_Remaining & 7) Bit_Reader.Current_Byte = *(Bit_Reader.Next_Byte - 1);
}

bool File_DolbyE::Read_Key(const char* name, std::uint64_t words, bool check_first) {
    if (!Key_Present) return true;
    // A segment that does not fit is refused with the key still unread if check_first is set, and
    // otherwise after the key was read.
    if (check_first && !Words_Fit(words)) return false;
    std::uint32_t key = 0;
    Read_Bits_UInt32(Bit_Depth, key, name);
    if (!check_first && !Words_Fit(words)) return false;
    Apply_Key(key, words);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Frames

void File_DolbyE::Read_Element_Payload() {
    // A single entry at fill time means a constant frame size, from which the encoded bit rate is
    // derived.
    ++Frame_Size_Counts[Element_Data_Size];

    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length;
    const std::uint64_t saved_cursor = Buffer_Cursor;
    if (Key_Present) {
        // Keyed segments are de-keyed in place, in a copy of the frame.
        const std::uint64_t size = std::min(Element_Data_Size, Buffer_Length - Buffer_Cursor);
        // The switch comes before Begin_BitReading because Apply_Key works only while the reader
        // points into this copy. Adding the old cursor to Source_Offset makes up for the cursor
        // going to 0.
        Keyed_Frame_Copy.assign(Buffer_Data + Buffer_Cursor, Buffer_Data + Buffer_Cursor + size);
        Buffer_Data = Keyed_Frame_Copy.data();
        Buffer_Length = Keyed_Frame_Copy.size();
        Buffer_Cursor = 0;
        Source_Offset += saved_cursor;
    }

    Begin_BitReading();
    Push_Element_Named("sync_segment");
    Skip_Bits_UInt32(Bit_Depth, "sync_word");
    Pop_Element();
    metadata_segment();
    audio_segment(false);
    metadata_extension_segment();
    audio_segment(true);
    meter_segment();
    End_BitReading();

    // The min calls keep the unsigned differences from wrapping when more was read than the
    // element or the buffer holds. Two bytes must be left in both before they are looked at.
    if (Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset) >= 2 &&
        Buffer_Length - Buffer_Cursor - std::min(Buffer_Length - Buffer_Cursor, Element_Read_Offset) >= 2 &&
        Getter_Position()[0] == 0x58 && Getter_Position()[1] == 0x38)
        guard_band_with_data();
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");

    // Buffer_Data must leave the copy before the copy is freed.
    if (Key_Present) {
        Source_Offset -= saved_cursor;
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Keyed_Frame_Copy.clear();
        Keyed_Frame_Copy.shrink_to_fit();
    }

    if (Is_Element_Usable()) {
        const double rate = Frame_Rate();
        // Runs before the count goes up, because Frame_Count still serves as a period index
        // counted from 0, and before acceptance, which stores this first frame's guard bands for
        // the fill.
        if (rate != 0) Guard_Band_Step();
        if (!Is_Accepted()) {
            Accept_Parser("Dolby E");
            // Taken before PTS advances, so the span in Conclude_Streams begins where the first
            // frame does.
            Start_PTS = Timing_Current.PTS;
            GuardBand_Before_First = GuardBand_Before;
            GuardBand_After_First = GuardBand_After;
        }
        ++Frame_Count;
        if (Frame_Number != No_Value) ++Frame_Number;
        if (rate != 0) {
            const std::uint64_t duration = static_cast<std::uint64_t>(std::llround(1000000000.0 / rate));
            Timing_Current.Duration = duration;
            if (Timing_Current.DTS != No_Value) Timing_Current.DTS += duration;
            if (Timing_Current.PTS != No_Value) Timing_Current.PTS += duration;
        } else {
            Timing_Current.Duration = No_Value;
        }
        // With neither a program description nor a description packet at hand the fill runs at
        // once; otherwise it waits until Frame_Count reaches Description_Frames.
        if (!Is_Filled() &&
            ((Program_Descriptions.empty() && Mgi_Desc_Packet_Bytes.empty()) || Frame_Count >= Description_Frames))
            Run_Fill("Dolby E");
    }

    if (Frame_Count == 0 && Bytes_Consumed_Total > Sync_Search_Bytes) Reject_Parser("Dolby E");
}

// The frame's place within its video frame period. P bytes of the packed word stream make a period; period k
// starts at Start(k), k x P rounded down to a whole word pair.
void File_DolbyE::Guard_Band_Step() {
    // Bytes in a pair of words: 4, 5 or 6 for 16, 20 or 24 bits. An unset width gives 0, which
    // must not reach the remainder operations below.
    const std::uint64_t pair = Bit_Depth / 4u;
    if (pair == 0) return;
    // Two words at 48000 a second are 12000 bytes per bit of width. At 24 bits and 25 fps a period
    // is 288000 / 25 = 11520 bytes.
    const double bytes_per_second = 12000.0 * Bit_Depth;
    const double period = bytes_per_second / Frame_Rate();
    // Rounding down makes period lengths vary: at 24 bits and 29.97 fps P is 9609.6, the starts
    // are 0, 9606 and 19218, and the lengths 9606 and 9612.
    const auto start = [&](std::uint64_t k) {
        const std::uint64_t value = static_cast<std::uint64_t>(static_cast<double>(k) * period);
        return value - value % pair;
    };
    std::uint64_t n = Frame_Count;
    // Whole periods inside the guard band count as frames without Dolby E. They are taken by division first, so
    // that any guard band ends in a few steps; the loop then settles the periods whose length differs by rounding.
    if (GuardBand_Before >= start(n + 1) - start(n)) {
        // With periods of 11520 bytes and a guard band of 40000, whole is 3 and skipped 2. Taking
        // off 23040 leaves 16960, and the loop takes one more period, leaving 5440 with n three
        // higher.
        const std::uint64_t whole = static_cast<std::uint64_t>(static_cast<double>(GuardBand_Before) / period);
        std::uint64_t skipped = whole > 1 ? whole - 1 : 0;
        // Period indexes stay far below where k x P leaves the exact range of a double.
        if (n > Period_Index_Max) n = Period_Index_Max;
        skipped = std::min(skipped, Period_Index_Max - n);
        if (skipped != 0) {
            GuardBand_Before -= std::min(GuardBand_Before, start(n + skipped) - start(n));
            n += skipped;
        }
        for (int steps = 0; steps < 4 && n < Period_Index_Max && GuardBand_Before >= start(n + 1) - start(n); ++steps) {
            GuardBand_Before -= start(n + 1) - start(n);
            ++n;
        }
    }
    Frame_Count = n;
    const std::uint64_t length = start(n + 1) - start(n);
    // Bit_Depth / 2 bytes are four words, counted ahead of the frame. At 24 bits, 25 fps, 5440
    // bytes before and a frame of 4998, end is 10450; the 1070 bytes left are cut to whole pairs,
    // 1068. A frame that overruns its period gets 0.
    const std::uint64_t end = GuardBand_Before + Bit_Depth / 2u + Element_Data_Size;
    GuardBand_After = end < length ? length - end : 0;
    GuardBand_After -= GuardBand_After % pair;
    if (Trace_Active && Trace_Level >= 1.0F) {
        char micro[32];
        std::snprintf(micro, sizeof micro, "%.0f", static_cast<double>(GuardBand_Before) / bytes_per_second * 1000000);
        Trace_ElementInfo_Add_String("GuardBand_Begin " + std::to_string(GuardBand_Before) + " (" + micro + " µs");
    }
}

// Pieces of description gathered before a gap must not be joined to those after it; -1 stands for
// no packet seen yet.
void File_DolbyE::Handle_Discontinuity() {
    Program_Descriptions.clear();
    Mgi_Desc_Packet_Last = -1;
    Mgi_Desc_Packet_Bytes.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Fill

void File_DolbyE::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Dolby E");
    if (!Mgi_Presets.empty()) {
        Fill_Ed2();
        return;
    }
    const double rate = Frame_Rate();
    // The sizes held now can stand for all frames only if no channel had a second size; otherwise
    // words stays 0 and BitRate is filled with 0.
    bool sizes_constant = true;
    for (const auto& counts : Channel_Subsegment_Size_Counts)
        if (counts.size() > 1) sizes_constant = false;
    std::uint8_t channel = 0;
    const std::uint8_t programs = Get_DolbyE_Program_Count(program_config);
    for (std::uint8_t i = 0; i < programs; ++i) {
        if (Count_Streams(StreamKind::Audio) <= i) Create_Stream(StreamKind::Audio);
        Fill_Field_By_Name(StreamKind::Audio, i, "Format", u"Dolby E");
        if (programs > 1) Fill_Field_By_Name_UInt8(StreamKind::Audio, i, "ID", static_cast<std::uint8_t>(i + 1));
        const std::uint8_t channels = Get_DolbyE_Channel_Count(program_config, i);
        Fill_Field_By_Name_UInt8(StreamKind::Audio, i, "Channel(s)", channels);
        Fill_Field_By_Name_Text(StreamKind::Audio, i, "ChannelPositions", Get_DolbyE_Channel_Positions(program_config, i));
        Fill_Field_By_Name_Text(StreamKind::Audio, i, "ChannelPositions/String2",
                                Get_DolbyE_Channel_Positions2(program_config, i));
        Fill_Field_By_Name_String(StreamKind::Audio, i, "ChannelLayout", Get_DolbyE_Channel_Layout(program_config, i));
        std::uint64_t words = 0;
        if (sizes_constant) {
            for (std::uint8_t c = 0; c < channels && channel + c < 8; ++c)
                words += channel_subsegment_size[channel + c];
            // Below 50 fps the frame also carries an audio extension segment of the same sizes.
            if (!Is_High_Rate()) words *= 2;
            channel = static_cast<std::uint8_t>(channel + channels);
        }
        // Two channels of 400 words at 20 bits and 25 fps, with the extension segment, give 800 x
        // 2 x 20 x 25 = 800000 bit/s.
        Fill_Field_By_Name_Float(StreamKind::Audio, i, "BitRate", static_cast<double>(words) * Bit_Depth * rate, 0);
        Fill_Program_Common(i);
        if (i < Program_Descriptions.size()) {
            Fill_Field_By_Name_Text(StreamKind::Audio, i, "Title", Program_Descriptions[i].Title.c_str());
            Fill_Field_By_Name_Text(StreamKind::Audio, i, "Title_FromStream", Program_Descriptions[i].Title.c_str());
            Set_Field_Options(StreamKind::Audio, i, "Title_FromStream", "N NT");
        }
    }
}

void File_DolbyE::Fill_Program_Common(std::uint64_t position) {
    const double rate = Frame_Rate();
    Fill_Field_By_Name_UInt32(StreamKind::Audio, position, "SamplingRate", 48000);
    Fill_Field_By_Name_UInt8(StreamKind::Audio, position, "BitDepth", Bit_Depth);
    if (Time_Code_Delay != No_Value) {
        Fill_Field_By_Name_UInt64(StreamKind::Audio, position, "Delay", Time_Code_Delay);
        Fill_Field_By_Name(StreamKind::Audio, position, "Delay_Source", u"Stream");
    }
    Fill_Field_By_Name_Float(StreamKind::Audio, position, "FrameRate", rate, 3);
    // Guard bands are measured within a video frame period: none without a known frame rate.
    if (Bit_Depth != 0 && GuardBand_Before_First != 0 && rate != 0) {
        // Two words of Bit_Depth bits at 48000 a second. At 24 bits, 5760 bytes are 46080 /
        // 2304000 = 0.02 s, shown as 20000 µs.
        const float bits_per_second = static_cast<float>(Bit_Depth) * 96000.0F;
        const struct {
            const char* Name;
            const char* Companion;
            std::uint64_t Bytes;
        } bands[] = {{"GuardBand_Before", "GuardBand_Before/String", GuardBand_Before_First},
                     {"GuardBand_After", "GuardBand_After/String", GuardBand_After_First}};
        for (const auto& band : bands) {
            const float seconds = static_cast<float>(band.Bytes) * 8.0F / bits_per_second;
            Fill_Field_By_Name_Float32(StreamKind::Audio, position, band.Name, seconds, 9);
            char micro[32];
            std::snprintf(micro, sizeof micro, "%.0f", static_cast<double>(seconds * 1000000.0F));
            Fill_Field_By_Name_String(StreamKind::Audio, position, band.Companion, std::string(micro) + " µs");
            Set_Field_Options(StreamKind::Audio, position, band.Name, "N NT");
            Set_Field_Options(StreamKind::Audio, position, band.Companion, "Y NT");
        }
    }
    if (Frame_Size_Counts.size() == 1) {
        // The rate of the whole frame goes to the first stream and 0 to the others, so a sum over
        // the streams counts it once. A constant 10000 bytes at 25 fps give 2000000 bit/s.
        const double rate_encoded = static_cast<double>(Frame_Size_Counts.begin()->first) * 8 * rate;
        if (position == 0) {
            Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate", rate_encoded, 0);
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate_Encoded", rate_encoded, 0);
        } else {
            Fill_Field_By_Name_UInt8(StreamKind::Audio, position, "BitRate_Encoded", 0, 10, true);
        }
    }
}

void File_DolbyE::Conclude_Streams() {
    if (Timing_Current.PTS == No_Value || Start_PTS == No_Value || Timing_Current.PTS <= Start_PTS) {
        // Untimed (PCM samples without time stamps), every frame read: each programme lasts the frames counted.
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        // At a lower parse speed the count may cover just part of the stream, so it is not written
        // as a length.
        if (speed >= 1 && Frame_Count != 0 && Frame_Count != No_Value)
            for (std::uint64_t i = 0; i < Count_Streams(StreamKind::Audio); ++i)
                Fill_Field_By_Name_UInt64(StreamKind::Audio, i, "FrameCount", Frame_Count, 10, true);
        return;
    }
    // The payload step has already added the last frame's duration to PTS, so the span includes
    // that frame. A span of 10 s, held in nanoseconds, gives a Duration of 10000 ms and, at 25
    // fps, 250 frames.
    const double span = static_cast<double>(Timing_Current.PTS - Start_PTS);
    const std::uint64_t duration = static_cast<std::uint64_t>(std::llround(span / 1000000));
    const double rate = Frame_Rate();
    const std::uint64_t frames = rate != 0 ? static_cast<std::uint64_t>(std::llround(span / 1000000000 * rate)) : 0;
    for (std::uint64_t i = 0; i < Count_Streams(StreamKind::Audio); ++i) {
        Fill_Field_By_Name_UInt64(StreamKind::Audio, i, "Duration", duration, 10, true);
        if (frames != 0) Fill_Field_By_Name_UInt64(StreamKind::Audio, i, "FrameCount", frames, 10, true);
    }
}

} // namespace orbicle
