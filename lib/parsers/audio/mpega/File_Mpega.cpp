// MPEG audio: recognition, synchronisation over chained frame headers, frame headers and bodies, demux test.
#include "parsers/audio/mpega/File_Mpega.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Sync_Byte_Scan.h"
#include "parsers/shared/Tag_Parsers.h"
#include "parsers/audio/mpega/Mpega_Names.h"

#include "Byte_Scan.h"

#include <array>
#include <cstring>

namespace orbicle {

namespace {

// A top-level stream that shows no chain of frames within this many bytes is not MPEG audio.
constexpr std::uint64_t Mpega_Sync_Search_Bytes = 65536;
// What a quick parse reads again at the end of the audio after it filled.
constexpr std::uint64_t Mpega_End_Window = 16384;

// kbit/s by layer (Layer I, II, III) and bitrate_index: ISO/IEC 11172-3 for MPEG-1, ISO/IEC 13818-3 for the low
// sampling rates (MPEG-2 and MPEG-2.5 share it).
constexpr std::uint16_t Mpega_Rates_V1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
};
constexpr std::uint16_t Mpega_Rates_V2[3][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
constexpr std::uint32_t Mpega_Rates_Hz[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// Whether the 3 bytes begin a header: 11 sync bits, bitrate_index not 15, sampling_frequency not 3.
bool Mpega_Candidate(const std::uint8_t* bytes) {
    return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[2] & 0xF0) != 0xF0 && (bytes[2] & 0x0C) != 0x0C;
}

std::uint16_t Crc12_Step(std::uint16_t crc, std::uint8_t byte) {
    // Polynomial 0x80F, most significant bit first.
    crc ^= static_cast<std::uint16_t>(byte) << 4;
    for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<std::uint16_t>((crc & 0x800) ? ((crc << 1) ^ 0x80F) : (crc << 1)) & 0xFFF;
    return crc;
}

} // namespace

std::uint16_t Mpega_Bit_Rate(std::uint8_t version_id, std::uint8_t layer, std::uint8_t bitrate_index) {
    if (version_id == 1 || version_id > 3 || layer == 0 || layer > 3 || bitrate_index > 15) return 0;
    const unsigned row = 3u - layer; // Layer I first
    return version_id == 3 ? Mpega_Rates_V1[row][bitrate_index] : Mpega_Rates_V2[row][bitrate_index];
}

std::uint32_t Mpega_Sampling_Rate(std::uint8_t version_id, std::uint8_t sampling_index) {
    if (version_id > 3 || sampling_index > 2) return 0;
    return Mpega_Rates_Hz[version_id][sampling_index];
}

std::uint16_t Mpega_Coefficient(std::uint8_t version_id, std::uint8_t layer) {
    if (version_id == 1 || version_id > 3) return 0;
    switch (layer) {
    case 3:
        return 12;
    case 2:
        return 144;
    case 1:
        return version_id == 3 ? 144 : 72;
    default:
        return 0;
    }
}

std::uint8_t Mpega_Slot_Size(std::uint8_t layer) {
    return layer == 3 ? 4 : layer == 0 || layer > 3 ? 0 : 1;
}

std::uint16_t Mpega_Samples_Per_Frame(std::uint8_t version_id, std::uint8_t layer) {
    switch (layer) {
    case 3:
        return 384;
    case 2:
        return 1152;
    case 1:
        return version_id == 3 ? 1152 : 576;
    default:
        return 0;
    }
}

namespace {

// Frame bytes without the padding slot, indexed by the version and layer bits of the header's second byte and the
// bitrate and sampling-frequency bits of its third: the length of every frame without a division; 0 where a code
// is reserved or free.
const std::array<std::uint16_t, 1024> Mpega_Frame_Bytes = [] {
    std::array<std::uint16_t, 1024> table{};
    for (unsigned index = 0; index < table.size(); ++index) {
        const auto version_id = static_cast<std::uint8_t>((index >> 8) & 3);
        const auto layer = static_cast<std::uint8_t>((index >> 6) & 3);
        const std::uint32_t rate = Mpega_Sampling_Rate(version_id, index & 3);
        const std::uint64_t bit_rate = Mpega_Bit_Rate(version_id, layer, static_cast<std::uint8_t>((index >> 2) & 15));
        const std::uint16_t coefficient = Mpega_Coefficient(version_id, layer);
        const std::uint8_t slot = Mpega_Slot_Size(layer);
        if (rate != 0 && bit_rate != 0 && coefficient != 0 && slot != 0)
            table[index] = static_cast<std::uint16_t>(slot * (coefficient * bit_rate * 1000 / rate));
    }
    return table;
}();

} // namespace

std::uint64_t Mpega_Frame_Length(const std::uint8_t* header) {
    const std::uint16_t bytes = Mpega_Frame_Bytes[((header[1] & 0x1Eu) << 5) | (header[2] >> 2)];
    if (bytes == 0) return 0;
    return bytes + ((header[2] >> 1) & 1u) * Mpega_Slot_Size((header[1] >> 1) & 3);
}

File_Mpega::File_Mpega() {
    Parser_Label = "MPEG Audio";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
    Set_Trace_Layer(8);
    Must_Synchronise = true;
    Detection_Limit = Mpega_Sync_Search_Bytes;
    Uses_Container_Timing = true;
    Stamp_Starts_First_Frame = true;
    Value_Origin = 1;
    Frame_Count_Counts_Frames = true;
    Frame_Number = 0;
}

File_Mpega::~File_Mpega() = default;

std::uint64_t File_Mpega::Audio_End() const {
    if (Source_Size == No_Value) return No_Value;
    return Source_Size > Trailing_Tags_Bytes ? Source_Size - Trailing_Tags_Bytes : 0;
}

void File_Mpega::Handle_Discontinuity() {
    Timing_Current.PTS = No_Value;
    Last_Sync = No_Value;
    Searching = false;
}

void File_Mpega::Parse_Whole_Buffer() {
    if (Is_Sub_Parser) {
        // Container packets are not one stream of bytes: no loss is counted across them.
        Last_Sync = No_Value;
        Searching = false;
        return;
    }
    // Tags passed over here (after a jump to them) count as read in step with the frames.
    const std::uint64_t before = Source_Offset + Buffer_Cursor;
    Parse_Tags_In_Buffer();
    if (Last_Sync == before && Source_Offset + Buffer_Cursor > before) Last_Sync = Source_Offset + Buffer_Cursor;
}

// ---------------------------------------------------------------------------------------------------------------
// Recognition and synchronisation

bool File_Mpega::Test_File_Header() {
    if (Buffer_Length < 8) return Source_Size != No_Value && Source_Size < 8;
    const std::uint8_t* b = Buffer_Data;
    const auto is = [b](const char* text, std::size_t size) { return std::memcmp(b, text, size) == 0; };
    if (is("RIFF", 4) || is("SWF", 3) || is("FLV", 3) ||
        is("\x7F"
           "ELF",
           4) ||
        is("DPG0", 4) || is("\x30\x26\xB2\x75", 4) || is("MZ", 2) || is("\x00\x00\x01\xBA", 4) ||
        is("\x00\x00\x01\xB3", 4) || is("\x00\x00\x01\x00", 4) ||
        (Buffer_Length - Buffer_Cursor >= 8 && std::memcmp(b + Buffer_Cursor, "DLG V1.0", 8) == 0)) {
        Reject("MPEG Audio");
        return false;
    }
    if (Frames_To_Fill == 0) {
        const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : 1.0F;
        Frames_To_Fill = speed >= 0.5F ? 128 : speed >= 0.3F ? 32 : Is_Sub_Parser ? 1 : 4;
    }
    return true;
}

void File_Mpega::Report_Loss_At(std::uint64_t position, bool zeroed) {
    const std::uint64_t absolute = Source_Offset + position;
    if (Last_Sync == No_Value || Last_Sync >= absolute) return;
    Element_Level& level = Element_Stack[Element_Depth];
    const Element_Level saved = level;
    const std::uint64_t saved_read = Element_Read_Offset;
    Buffer_Cursor = position;
    Report_Sync_Loss("MPEG-Audio", absolute - Last_Sync, zeroed);
    level.Untrusted = saved.Untrusted;
    level.Waiting = saved.Waiting;
    Element_Read_Offset = saved_read;
}

bool File_Mpega::Find_Sync() {
    bool tag = false;
    if (!Check_Tag_At(tag, 0)) return false;
    if (tag) return true;
    if (Buffer_Cursor > Buffer_Length) return false;

    const std::uint8_t* d = Buffer_Data;
    const std::uint64_t length = Buffer_Length;
    std::uint64_t p = Buffer_Cursor;
    while (p < length && d[p] == 0)
        ++p;
    Buffer_Cursor = p;
    if (length - p < 3) return false;
    if (!Is_Accepted() && std::memcmp(d + p, "FLV", 3) == 0) {
        Reject(nullptr);
        return false;
    }
    Searching = true;

    const std::uint64_t audio_end = Audio_End();
    const std::uint64_t file_end = Source_Size;
    const auto absolute = [this](std::uint64_t at) { return Source_Offset + at; };
    // Whether a frame ending at q ends the data that counts: the buffer of a sub-parser, or the audio.
    const auto ends_data = [&](std::uint64_t q) {
        return (Is_Sub_Parser && q == length) || (audio_end != No_Value && absolute(q) == audio_end);
    };
    const auto skip_zeros = [&](std::uint64_t q) {
        while (q < length && d[q] == 0)
            ++q;
        return q;
    };
    // 0 no tag, 1 a tag, 2 cannot tell yet.
    const auto tag_at = [&](std::uint64_t q) {
        if (q > length || length - q < 8) return 2;
        // Every tag begins with one of these: the other bytes are answered without the comparisons.
        const std::uint8_t c = d[q];
        if (c != 'A' && c != 'I' && c != 'L' && c != 'T') return 0;
        return Tag_Begins_At(d + q, length - q) ? 1 : 0;
    };

    enum class Outcome { Found, Wait, Step };
    const auto try_at = [&](std::uint64_t at) -> Outcome {
        if (!Mpega_Candidate(d + at)) return Outcome::Step;
        const std::uint64_t l1 = Mpega_Frame_Length(d + at);
        if (l1 == 0) return Outcome::Step;
        std::uint64_t q = at + l1;
        if (ends_data(q)) return Outcome::Found;
        q = skip_zeros(q);
        if (q > length || length - q < 4) return Outcome::Wait;
        int t = tag_at(q);
        if (t == 2) return Outcome::Wait;
        if (t == 1 || (audio_end != No_Value && absolute(q) == audio_end)) return Outcome::Found;
        if (!Mpega_Candidate(d + q)) {
            // A VBR header frame whose size does not lead to a second header.
            for (std::uint64_t i = at + 4; i < at + l1 && length - i >= 4; ++i) {
                const std::uint8_t c = d[i];
                if ((c == 'X' && std::memcmp(d + i, "Xing", 4) == 0) ||
                    (c == 'I' && std::memcmp(d + i, "Info", 4) == 0) ||
                    (c == 'V' && std::memcmp(d + i, "VBRI", 4) == 0))
                    return Outcome::Found;
                if (d[i] != 0) break;
            }
            return Outcome::Step;
        }
        const std::uint64_t l2 = Mpega_Frame_Length(d + q);
        if (l2 == 0) return Outcome::Step;
        q += l2;
        if (ends_data(q)) return Outcome::Found;
        q = skip_zeros(q);
        if (q > length || length - q < 4) return Outcome::Wait;
        t = tag_at(q);
        if (t == 2) return Outcome::Wait;
        if (t == 1 || (audio_end != No_Value && absolute(q) == audio_end)) return Outcome::Found;
        if (!Mpega_Candidate(d + q)) return Outcome::Step;
        const std::uint64_t l3 = Mpega_Frame_Length(d + q);
        if (l3 == 0) return Outcome::Step;
        q += l3;
        if (ends_data(q)) return Outcome::Found;
        q = skip_zeros(q);
        if (q > length || length - q < 4) {
            if (Is_Sub_Parser || file_end == No_Value) return Outcome::Found;
            // Before acceptance the fourth header of a file is waited for: three chained headers that run past the
            // buffer turn up by chance in other formats' data (DTS, AC-3), wherever a buffer happens to end.
            return Is_Accepted() && absolute(q) < file_end ? Outcome::Found : Outcome::Wait;
        }
        t = tag_at(q);
        if (t == 2) return Outcome::Wait;
        if (t == 1 || (audio_end != No_Value && absolute(q) == audio_end) || Mpega_Candidate(d + q))
            return Outcome::Found;
        return Outcome::Step;
    };

    // Before acceptance a top-level search ends at the detection limit, where the framework rejects the parser.
    const bool limited = !Is_Sub_Parser && !Is_Accepted();
    static constexpr Sync_Byte_Set Frame_Tag_Or_Pack_First = Make_Sync_Byte_Set({0xFF, 0x00, 'A', 'I', 'L', 'T'});
    while (length - p >= 4) {
        if (limited && Bytes_Consumed_Total + p >= Detection_Limit) break;
        // The bytes that begin no frame, tag or pack header, with a tag's length after them, are passed over at
        // once, up to the detection limit.
        const std::uint8_t first = d[p];
        if (length - p >= 8 && (!Frame_Tag_Or_Pack_First[first] || first == 0)) {
            std::uint64_t to = length - 7;
            if (limited && Detection_Limit - Bytes_Consumed_Total < to) to = Detection_Limit - Bytes_Consumed_Total;
            if (first != 0) {
                Skipped_Non_Zero = true;
                p = Next_Sync_Candidate(d, p + 1, to, Frame_Tag_Or_Pack_First);
                continue;
            }
            // In a run of zeros only the last two may begin something (a pack header): the rest is passed over.
            const std::uint64_t non_zero = static_cast<std::uint64_t>(vosk::Find_Non_Zero_Byte(d + p, d + to) - d);
            if (non_zero - p >= 3) {
                p = non_zero - 2;
                continue;
            }
        }
        if (!Mpega_Candidate(d + p)) {
            const int t = tag_at(p);
            if (t == 2) break;
            if (t == 1) {
                Buffer_Cursor = p;
                return true;
            }
            if (first == 'A' && std::memcmp(d + p, "APETAGEX", 8) == 0) {
                // An APE header that holds no tag: its "TAG" is no ID3v1 tag either.
                Skipped_Non_Zero = true;
                p += 8;
                continue;
            }
            if (Frame_Count == 0 && first == 0 && d[p + 2] == 1 && std::memcmp(d + p, "\x00\x00\x01\xBA", 4) == 0 &&
                ++Pack_Start_Codes >= 2) {
                Reject("MPEG Audio");
                return false;
            }
            if (d[p] != 0) Skipped_Non_Zero = true;
            ++p;
            continue;
        }
        const Outcome outcome = try_at(p);
        if (outcome == Outcome::Wait) break;
        if (outcome == Outcome::Step) {
            Skipped_Non_Zero = true;
            ++p;
            continue;
        }
        // Found.
        if (!Is_Sub_Parser && Frame_Count == 0) {
            Timing_Current.PTS = 0;
            Timing_Current.DTS = 0;
        }
        Report_Loss_At(p, !Skipped_Non_Zero);
        Buffer_Cursor = p;
        Last_Sync = absolute(p);
        Searching = false;
        Skipped_Non_Zero = false;
        return true;
    }

    // Not found: the last bytes stay for the next search when they may begin a header.
    if (length - p <= 3 && length - p >= 2 && !(d[p] == 0xFF && (d[p + 1] & 0xE0) == 0xE0)) ++p;
    if (length - p == 1 && d[p] != 0xFF) ++p;
    Buffer_Cursor = p;
    return false;
}

bool File_Mpega::Check_Sync() {
    // A tag met where the last frame ended is read in step with the frames, also when the buffer holds only its
    // beginning (the rest comes with the next buffer, through Parse_Whole_Buffer).
    const std::uint64_t before = Source_Offset + Buffer_Cursor;
    const bool parsed = Parse_Tags();
    if (Last_Sync == before && Source_Offset + Buffer_Cursor > before) Last_Sync = Source_Offset + Buffer_Cursor;
    if ((!parsed || Is_Tag_Active()) && (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size))
        return false;
    if (Buffer_Cursor > Buffer_Length) return false;
    Last_Sync = Source_Offset + Buffer_Cursor;
    if (Buffer_Length - Buffer_Cursor < 3) return false;
    if (!Mpega_Candidate(Buffer_Data + Buffer_Cursor) || Mpega_Frame_Length(Buffer_Data + Buffer_Cursor) == 0)
        In_Sync = false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Frames

void File_Mpega::Read_Element_Header() {
    if (Getter_Bytes_Left() < 4) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* header = Getter_Position();
    const std::uint64_t frame_length = Mpega_Frame_Length(header);
    if (frame_length == 0) {
        Set_Header_Code_Named(0, "False start");
        Element_Read_Offset = 1;
        Set_Header_Size(1);
        In_Sync = false;
        return;
    }

    if (!Trace_Active) {
        // Nothing traced: the fields straight from the four bytes.
        Version_Id = (header[1] >> 3) & 3;
        Layer = (header[1] >> 1) & 3;
        Protection_Bit = header[1] & 1;
        Bitrate_Index = header[2] >> 4;
        Sampling_Index = (header[2] >> 2) & 3;
        Padding_Bit = (header[2] >> 1) & 1;
        Mode = header[3] >> 6;
        Mode_Extension = (header[3] >> 4) & 3;
        Copyright = (header[3] >> 3) & 1;
        Original_Home = (header[3] >> 2) & 1;
        Emphasis = header[3] & 3;
        Element_Read_Offset += 4;
    } else {
        Read_Traced_Header();
    }

    Frame_Declared_Size = frame_length;
    std::uint64_t size = frame_length;
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    const std::uint64_t audio_end = Audio_End();
    if (audio_end != No_Value && audio_end > position && size > audio_end - position) size = audio_end - position;
    if (size < 4) size = 4;
    Frame_Element_Size = size;
    Set_Header_Code_Named(0, "frame");
    Set_Header_Size(size);
    if (Frame_Count == 0 && !Layout_Read) {
        Layout_Read = true;
        Layout_Check = Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize_StreamLayoutChange_Skip();
        Layout_Sampling_Index = Sampling_Index;
        Layout_Mode = Mode;
    }
}

void File_Mpega::Read_Traced_Header() {
    Begin_BitReading();
    Skip_Bits_UInt16(11, "syncword");
    Read_Bits_UInt8(2, Version_Id, "ID");
    Trace_FieldInfo_Add_Text(Mpega_Version_Short[Version_Id]);
    Read_Bits_UInt8(2, Layer, "layer");
    Trace_FieldInfo_Add_Text(Mpega_Layer_Short[Layer]);
    Read_Bits_UInt8(1, Protection_Bit, "protection_bit");
    Read_Bits_UInt8(4, Bitrate_Index, "bitrate_index");
    if (Trace_Active) {
        const std::string text = std::to_string(Mpega_Bit_Rate(Version_Id, Layer, Bitrate_Index)) + " Kbps";
        Trace_FieldInfo_Add_Text(text.c_str());
    }
    Read_Bits_UInt8(2, Sampling_Index, "sampling_frequency");
    if (Trace_Active) {
        const std::string text = std::to_string(Mpega_Sampling_Rate(Version_Id, Sampling_Index)) + " Hz";
        Trace_FieldInfo_Add_Text(text.c_str());
    }
    Read_Bits_UInt8(1, Padding_Bit, "padding_bit");
    Skip_Bits_UInt8(1, "private_bit");
    Read_Bits_UInt8(2, Mode, "mode");
    if (Trace_Active) {
        const std::string text = std::to_string(Mode == 3 ? 1 : 2) + " channels";
        Trace_FieldInfo_Add_Text(text.c_str());
        Trace_FieldInfo_Add_Text(Mpega_Mode_Names[Mode]);
    }
    Read_Bits_UInt8(2, Mode_Extension, "mode_extension");
    Trace_FieldInfo_Add_Text(Mpega_Mode_Extension_Names[Mode_Extension]);
    Read_Bits_UInt8(1, Copyright, "copyright");
    Read_Bits_UInt8(1, Original_Home, "original_home");
    Read_Bits_UInt8(2, Emphasis, "emphasis");
    Trace_FieldInfo_Add_Text(Mpega_Emphasis_Names[Emphasis]);
    End_BitReading();
}

void File_Mpega::Read_Element_Payload() {
    const std::uint64_t frame_start = Source_Offset + Buffer_Cursor - Header_Size;
    const std::uint64_t frame_end = frame_start + Frame_Element_Size;
    if (Element_Data_Size == 0 && Frame_Element_Size <= Header_Size) {
        Suppress_Element();
        return;
    }
    Last_Sync = frame_end;
    Searching = false;

    bool vbr_header = false;
    if (Frame_Count < 3) vbr_header = Parse_Xing_Header() || Parse_Vbri_Header();
    const std::uint64_t audio_end = Audio_End();
    const bool at_audio_end = audio_end != No_Value && frame_end == audio_end;
    if (at_audio_end) Frames_To_Fill = Frame_Count;
    if (Frame_Count == 0 && Frame_Number == 0) First_PTS = Timing_Current.PTS;
    Stream_Clock_Rate = Mpega_Sampling_Rate(Version_Id, Sampling_Index);
    Trace_Frame_Times(Mpega_Samples_Per_Frame(Version_Id, Layer), Frame_Time_PTS | Frame_Time_DTS);
    if (Encoder_Name.empty() && (Frame_Count < Frames_To_Fill || at_audio_end)) Detect_Encoder_String();
    ++Bit_Rates[Mpega_Bit_Rate(Version_Id, Layer, Bitrate_Index)];

    const std::uint64_t expected = Frame_Declared_Size;
    const std::uint64_t actual = Frame_Element_Size;
    if (Padding_Bit && actual + 1 == expected) {
        std::string text = "Padding bit is wrong";
        if (!Is_Sub_Parser && Source_Size != No_Value && frame_end == Source_Size) text += " at end of the file";
        text += " (actual 1, expected 0)";
        Add_Conformance_Message(Make_Conformance_Field_Name("MPEG-Audio", "PaddingBit"), text, 1);
    } else if (actual < expected) {
        Report_Truncated_File(frame_start + expected, false, "MPEG-Audio");
        Trace_ElementInfo_Add_Text("Partial frame");
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        return;
    }

    if (Is_Filled()) {
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    } else {
        if (Protection_Bit == 0) {
            Push_Element_Named("error_check");
            Skip_UInt16_BE("crc_check");
            Pop_Element();
        }
        if (Trace_Active) {
            Push_Element_Named("audio_data");
            if (Layer == 1 && !vbr_header) Parse_Layer3_Side_Info();
            Pop_Element();
            Parse_Surround_Block(Element_Data_Size);
        }
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "next data");
    }

    if (!Is_Element_Usable()) return;
    if (Is_Sub_Parser && Bit_Rates.size() >= 2 && !Encoder_Name.empty()) Frames_To_Fill = Frame_Count;
    if (!Is_Accepted()) {
        Accept_Parser("MPEG Audio");
        // The end of the audio is known from here on: the frames that reach into the trailing tags are cut there.
        Scan_Trailing_Tags_And_Return(frame_end);
    }
    if (Goto_Offset != No_Value) return;
    if (!Is_Filled() && Frame_Count >= Frames_To_Fill) {
        Run_Fill("MPEG Audio");
        if (Is_Sub_Parser) return;
        const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : 1.0F;
        if (speed < 1.0F && Source_Size != No_Value && frame_end < Source_Size / 2) {
            Go_To_From_End(Mpega_End_Window, "MPEG-A");
            // The frames after the jump start a new timeline, and the first of them is searched for: the bytes
            // before it are no loss of synchronisation.
            Last_Sync = No_Value;
            In_Sync = false;
            Resync_Pending = true;
            Timing_Current.Reset();
            Frame_Number = No_Value;
            return;
        }
    }
    if (!Is_Sub_Parser && Frame_Element_Size < Frame_Declared_Size && audio_end != No_Value && frame_end == audio_end &&
        Goto_Offset == No_Value)
        Jump_To_Offset_Named(audio_end, "Tags inside a frame, parsing the tags");
}

// Layer III side information (ISO/IEC 11172-3 2.4.1.7, ISO/IEC 13818-3 2.4.1.7), traced only.
void File_Mpega::Parse_Layer3_Side_Info() {
    const bool v1 = Version_Id == 3;
    const bool mono = Mode == 3;
    const std::uint8_t channels = mono ? 1 : 2;
    const std::uint8_t granules = v1 ? 2 : 1;
    Begin_BitReading();
    Skip_Bits_UInt16(v1 ? 9 : 8, "main_data_end");
    Skip_Bits_UInt8(v1 ? (mono ? 5 : 3) : (mono ? 1 : 2), "private_bits");
    if (v1)
        for (std::uint8_t ch = 0; ch < channels; ++ch)
            for (int band = 0; band < 4; ++band)
                Skip_Bits_UInt8(1, "scfsi");
    for (std::uint8_t gr = 0; gr < granules; ++gr)
        for (std::uint8_t ch = 0; ch < channels; ++ch) {
            Push_Element_Named("granule");
            Skip_Bits_UInt16(12, "part2_3_length");
            Skip_Bits_UInt16(9, "big_values");
            Skip_Bits_UInt8(8, "global_gain");
            Skip_Bits_UInt16(v1 ? 4 : 9, "scalefac_compress");
            bool split = false;
            Read_Bit_Flag(split, "window_switching_flag");
            const char* kind = "Long";
            if (split) {
                std::uint8_t block_type = 0;
                bool mixed = false;
                Read_Bits_UInt8(2, block_type, "block_type");
                Read_Bit_Flag(mixed, "mixed_block_flag");
                for (int region = 0; region < 2; ++region)
                    Skip_Bits_UInt8(5, "table_select");
                for (int window = 0; window < 3; ++window)
                    Skip_Bits_UInt8(3, "subblock_gain");
                if (block_type == 2) kind = mixed ? "Mixed" : "Short";
            } else {
                for (int region = 0; region < 3; ++region)
                    Skip_Bits_UInt8(5, "table_select");
                Skip_Bits_UInt8(4, "region0_count");
                Skip_Bits_UInt8(3, "region1_count");
            }
            if (v1) Skip_Bits_UInt8(1, "preflag");
            Skip_Bits_UInt8(1, "scalefac_scale");
            Skip_Bits_UInt8(1, "count1table_select");
            Trace_ElementInfo_Add_Text(kind);
            Pop_Element();
        }
    End_BitReading();
}

// An MPEG Surround block hidden in the ancillary data: 0xCF, a byte whose high nibble is 3, a 12-bit CRC.
void File_Mpega::Parse_Surround_Block(std::uint64_t end) {
    const std::uint8_t* d = Getter_Position() - Element_Read_Offset;
    std::uint64_t held = Getter_Bytes_Left() + Element_Read_Offset;
    if (end > held) end = held;
    for (std::uint64_t i = Element_Read_Offset; i < end && end - i >= 4; ++i) {
        if (d[i] != 0xCF || (d[i + 1] & 0xF0) != 0x30) continue;
        const std::uint64_t size = (d[i + 1] & 0x0F) * 16u + (d[i + 2] >> 4);
        const std::uint16_t stored = static_cast<std::uint16_t>((d[i + 2] & 0x0F) << 8 | d[i + 3]);
        if (size < 4 || size - 4 > end - i || size + 4 >= end - i) return;
        std::uint16_t crc = 0xFFF;
        for (std::uint64_t k = 4; k < size; ++k)
            crc = Crc12_Step(crc, d[i + k]);
        if (crc != stored) return;
        if (i > Element_Read_Offset) Skip_Bytes(i - Element_Read_Offset, "data");
        Push_Element_Named("Surround");
        Begin_BitReading();
        Skip_Bits_UInt16(12, "Sync");
        Skip_Bits_UInt8(8, "Size");
        Skip_Bits_UInt16(12, "CRC12");
        End_BitReading();
        Skip_Bytes(size - 4, "data");
        Pop_Element();
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Demux

bool File_Mpega::Is_Frame_Complete() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    const std::uint8_t* header = Buffer_Data + Buffer_Cursor;
    const std::uint64_t length = Mpega_Frame_Length(header);
    if (length == 0) return true;
    if (Layout_Check && Frame_Count != 0) {
        const std::uint8_t sampling_index = (header[2] >> 2) & 3;
        const std::uint8_t mode = header[3] >> 6;
        if (sampling_index != Layout_Sampling_Index || (mode == 3) != (Layout_Mode == 3)) {
            Drop_Demux_Data();
            return true;
        }
    }
    if (Buffer_Length - Buffer_Cursor < length) return false;
    Frame_Check_Offset = static_cast<std::int64_t>(Buffer_Cursor + length);
    Flush_Demux_Data(true);
    return true;
}

} // namespace orbicle
