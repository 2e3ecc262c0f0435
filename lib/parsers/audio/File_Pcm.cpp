// PCM parser: blocks of whole sample frames, time stamps, 20-bit repacking for demux, the codec-text table and the
// Audio stream fields, and the silence report.
#include "parsers/audio/File_Pcm.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

// Packets held back in unpacketize mode before the parser accepts anyway: a creator may ask for any number of
// blocks, and every one waits in memory until then.
constexpr std::uint64_t Max_Queued_Blocks = 1024;

// How a row of the codec table treats a setting: leaves it, sets it, or sets it only when the creator gave none.
enum class Apply : std::uint8_t { Keep, Set, If_Unset };

struct Codec_Row {
    std::u16string_view Text;
    char Endianness;
    Apply Endianness_Rule;
    char Sign;
    Apply Sign_Rule;
    std::uint8_t Bit_Depth; // 0: kept
    const char* Firm;
    const char* Itu;
};

constexpr Apply K = Apply::Keep;
constexpr Apply S = Apply::Set;
constexpr Apply U = Apply::If_Unset;

// Container codec identifiers: the program-stream and Blu-ray names, the Matroska codec ids, the QuickTime sample
// entry types and the WAVE format tags (hexadecimal text) of the companies that registered them. "1" (plain WAVE
// PCM) depends on the bit depth and is handled apart.
constexpr Codec_Row Codec_Table[] = {
    {u"EVOB", 'B', S, 'S', S, 0, nullptr, nullptr},
    {u"VOB", 'B', S, 'S', S, 0, nullptr, nullptr},
    {u"M2TS", 'B', S, 'S', S, 0, nullptr, nullptr},
    {u"A_PCM/FLOAT/IEEE", 'L', S, 'F', S, 0, nullptr, nullptr},
    {u"A_PCM/INT/BIG", 'B', S, 0, K, 0, nullptr, nullptr},
    {u"A_PCM/INT/LIT", 'L', S, 0, K, 0, nullptr, nullptr},
    {u"A_PCM/INT/LITTLE", 'L', S, 0, K, 0, nullptr, nullptr},
    {u"A_PCM/INT/FLOAT", 'B', S, 'F', S, 0, nullptr, nullptr},
    {u"fl32", 'B', U, 'F', U, 32, nullptr, nullptr},
    {u"fl64", 'B', U, 'F', U, 64, nullptr, nullptr},
    {u"in24", 'B', U, 'U', U, 24, nullptr, nullptr},
    {u"in32", 'B', U, 'U', U, 32, nullptr, nullptr},
    {u"raw ", 'L', U, 'U', S, 0, nullptr, nullptr},
    {u"twos", 'B', S, 'S', S, 0, nullptr, nullptr},
    {u"sowt", 'L', S, 'S', S, 0, nullptr, nullptr},
    {u"lpcm", 'B', U, 'S', U, 0, nullptr, nullptr},
    {u"SWF ADPCM", 0, K, 0, K, 0, "SWF", nullptr},
    {u"2", 0, K, 0, K, 0, "Microsoft", nullptr},
    {u"3", 0, K, 'F', S, 0, nullptr, nullptr},
    {u"10", 0, K, 0, K, 0, "OKI", nullptr},
    {u"11", 0, K, 0, K, 0, "Intel", nullptr},
    {u"12", 0, K, 0, K, 0, "Mediaspace", nullptr},
    {u"13", 0, K, 0, K, 0, "Sierra", nullptr},
    {u"14", 0, K, 0, K, 0, "Antex", nullptr},
    {u"33", 0, K, 0, K, 0, "Antex", nullptr},
    {u"17", 0, K, 0, K, 0, "Dialogic", nullptr},
    {u"18", 0, K, 0, K, 0, "Mediavision", nullptr},
    {u"20", 0, K, 0, K, 0, "Yamaha", nullptr},
    {u"36", 0, K, 0, K, 0, "DSP Solution", nullptr},
    {u"38", 0, K, 0, K, 0, "Natural MicroSystems", nullptr},
    {u"39", 0, K, 0, K, 0, "Crystal Semiconductor", nullptr},
    {u"3B", 0, K, 0, K, 0, "Rockwell", nullptr},
    {u"40", 0, K, 0, K, 0, "Antex Electronics", nullptr},
    {u"42", 0, K, 0, K, 0, "IBM", nullptr},
    {u"45", 0, K, 0, K, 0, "Microsoft", "G.726"},
    {u"64", 0, K, 0, K, 0, "Apicom", "G.726"},
    {u"65", 0, K, 0, K, 0, "Apicom", "G.722"},
    {u"85", 0, K, 0, K, 0, "DataFusion Systems", "G.726"},
    {u"8B", 0, K, 0, K, 0, "Infocom", "G.721"},
    {u"97", 0, K, 0, K, 0, "ZyXEL", nullptr},
    {u"100", 0, K, 0, K, 0, "Rhetorex", nullptr},
    {u"125", 0, K, 0, K, 0, "Sanyo", nullptr},
    {u"140", 0, K, 0, K, 0, "Dictaphone", "G.726"},
    {u"170", 0, K, 0, K, 0, "Unisys", nullptr},
    {u"175", 0, K, 0, K, 0, "SyCom", "G.726"},
    {u"178", 0, K, 0, K, 0, "Knownledge", nullptr},
    {u"200", 0, K, 0, K, 0, "Creative", nullptr},
    {u"210", 0, K, 0, K, 0, "Uher", nullptr},
    {u"285", 0, K, 0, K, 0, "Norcom Voice Systems", nullptr},
    {u"1001", 0, K, 0, K, 0, "Olivetti", nullptr},
    {u"1C03", 0, K, 0, K, 0, "Lucent", "G.723"},
    {u"1C0C", 0, K, 0, K, 0, "Lucent", "G.723"},
    {u"4243", 0, K, 0, K, 0, nullptr, "G.726"},
    {u"A105", 0, K, 0, K, 0, nullptr, "G.726"},
    {u"A107", 0, K, 0, K, 0, nullptr, "G.726"},
};

// The tail of a WAVE extensible sub-format GUID whose first group is a plain format tag.
constexpr std::u16string_view Wave_Guid_Tail = u"-0000-0010-8000-00AA00389B71";

void Apply_Rule(char& setting, char value, Apply rule) {
    if (rule == Apply::Set || (rule == Apply::If_Unset && setting == 0)) setting = value;
}

const char16_t* Endianness_Text(char code) {
    return code == 'B' ? u"Big" : code == 'L' ? u"Little" : u"";
}

const char16_t* Sign_Text(char code) {
    return code == 'S' ? u"Signed" : code == 'U' ? u"Unsigned" : u"";
}

// SMPTE ST 302 carriage: the channel layout follows from the count of channels.
struct Channel_Layout {
    std::uint8_t Count;
    const char16_t* Positions;
    const char16_t* Positions_2;
};
constexpr Channel_Layout Aes3_Layouts[] = {
    {2, u"Front: L R", u"2/0/0.0"},
    {4, u"Front: L C R, LFE", u"3/0/0.1"},
    {6, u"Front: L C R, Side: L R, LFE", u"3/2/0.1"},
    {8, u"Front: L C R, Side: L R, Back: L R, LFE", u"3/2/2.1"},
};

} // namespace

File_Pcm::File_Pcm() {
    Parser_Label = "PCM";
    Stream_Id_Formats[0] = 0xA4;
    Stream_Id_Widths[0] = 0;
    Set_Trace_Layer(8);
    Frame_Count_Counts_Frames = true;
    // A block is never larger than the bytes held (Read_Element_Header), however large the container's chunk.
    Maximum_Element_Size = No_Value;
}

File_Pcm::~File_Pcm() = default;

float File_Pcm::Current_Parse_Speed() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

bool File_Pcm::Reads_Sample_Values() const {
    return (Demux_Level_Mask & Demux_Option) != 0 || Trace_Active ||
           (!Has_Non_Zero_Sample && Current_Parse_Speed() >= 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Input

bool File_Pcm::Test_File_Header() {
    if (Frames_To_Fill == 0) {
        Accept_Parser();
        Request_Finish();
    } else if (Frames_To_Fill == 16 && Current_Parse_Speed() < 0.5F) {
        // Quick parsing: one block tells as much as sixteen.
        Frames_To_Fill = 1;
    }
    return true;
}

void File_Pcm::Parse_Whole_Buffer() {
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    // A source of unknown size ends with Finalize_Input, which hands over no new block: fewer blocks than asked
    // for still describe the stream.
    if (at_end && Frame_Count != 0 && Frame_Count != No_Value) Accept_Parser();
    if (!Demux_Unpacketize || Frame_Count != 0 || Is_Accepted()) return;
    const std::uint64_t wanted = std::min(Frames_To_Fill, Max_Queued_Blocks);
    if (Block_Queue.size() < wanted) {
        const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
        const std::uint64_t queued =
            std::accumulate(Block_Queue.begin(), Block_Queue.end(), std::uint64_t{0},
                            [](std::uint64_t sum, const Pcm_Block_Info& block) { return sum + block.Size; });
        // A buffer of no new bytes (the end of the input) is no packet.
        if (held > queued) {
            const Frame_Timing& timing = Timing_Next.Applies_Until != No_Value ? Timing_Next : Timing_Current;
            Block_Queue.push_back({held - queued, timing.DTS, timing.Duration});
        }
    }
    if (Block_Queue.size() < wanted && !at_end) {
        Mark_Element_Waiting();
        return;
    }
    if (Block_Queue.size() >= Max_Queued_Blocks && Frames_To_Fill > Max_Queued_Blocks)
        Trace_Parser_Info("Too many packets held back, accepted before the blocks asked for");
    Accept_Parser();
}

// ---------------------------------------------------------------------------------------------------------------
// Blocks

void File_Pcm::Read_Element_Header() {
    Set_Header_Code_Named(0, "Block");
    Frame_Number_Lowered = false;

    const std::uint64_t frame_bytes = static_cast<std::uint64_t>(Channel_Count) * Bit_Depth / 8;
    const auto whole_frames = [frame_bytes](std::uint64_t size) {
        return frame_bytes == 0 ? size : size - size % frame_bytes;
    };

    // A queued packet is its own block. One too small for a sample frame is dropped: its bytes join the next.
    while (!Block_Queue.empty() && whole_frames(std::min(Block_Queue.front().Size, Element_Data_Size)) == 0)
        Block_Queue.pop_front();

    std::uint64_t size = Element_Data_Size;
    if (!Block_Queue.empty()) {
        const Pcm_Block_Info block = Block_Queue.front();
        size = std::min(block.Size, Element_Data_Size);
        Timing_Current.DTS = block.Dts;
        Timing_Current.Duration = block.Duration;
        const std::uint64_t behind = Block_Queue.size() - 1;
        if (Frame_Number != No_Value && Frame_Number >= behind) {
            Frame_Number -= behind;
            Frame_Number_Lowered = true;
        }
        Block_Queue.pop_front();
    }

    size = whole_frames(size);
    if (size == 0) {
        // The bytes of an incomplete sample frame wait for the rest of it.
        Mark_Element_Waiting();
        return;
    }
    Set_Header_Size(size);
}

void File_Pcm::Read_Element_Payload() {
    Timing_Current.PTS = Timing_Current.DTS;
    // Every block is a random access point; the framework's demux record has no flag for it.
    Current_Element_Code = No_Value;

    const std::uint64_t size = Element_Data_Size;
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor;
    Emit_Block(data, size);

    if (Frame_Number != No_Value && Frame_Number_Lowered && !Block_Queue.empty())
        Frame_Number += Block_Queue.size() - 1;
    Frame_Number_Lowered = false;

    Skip_Bytes(size, "Data");

    if (Bit_Depth != 0 && Channel_Count != 0 && Sampling_Rate != 0) {
        // 128 bits: a block of more than about 2.3 GB would overflow the product in 64.
        const unsigned __int128 duration =
            static_cast<unsigned __int128>(size) * 8000000000u / Bit_Depth / Channel_Count / Sampling_Rate;
        Timing_Current.Duration = duration < No_Value ? static_cast<std::uint64_t>(duration) : No_Value;
    }
    if (Timing_Current.Duration == No_Value) {
        Timing_Current.DTS = Timing_Current.PTS = No_Value;
    } else {
        for (std::uint64_t* time : {&Timing_Current.DTS, &Timing_Current.PTS})
            if (*time != No_Value)
                *time = *time <= No_Value - 1 - Timing_Current.Duration ? *time + Timing_Current.Duration : No_Value;
    }

    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;

    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    if ((!Is_Filled() && Frame_Count >= Frames_To_Fill) || at_end) {
        Accept_Parser();
        Run_Fill();
    }

    if (!Has_Non_Zero_Sample && Current_Parse_Speed() >= 1) Scan_For_Sound(data, size);
}

std::vector<std::uint8_t> Repack_Twenty_Bit_Pairs(const std::uint8_t* data, std::uint64_t size, bool to_16) {
    const std::uint64_t groups = size / 5;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(groups * (to_16 ? 4 : 6)));
    std::uint8_t* o = out.data();
    for (const std::uint8_t* b = data; b != data + groups * 5; b += 5) {
        const auto low = static_cast<std::uint8_t>(b[0] >> 4 | b[1] << 4);
        const auto middle = static_cast<std::uint8_t>(b[1] >> 4 | b[2] << 4);
        if (to_16) {
            // The upper 16 bits of each sample.
            *o++ = low;
            *o++ = middle;
            *o++ = b[3];
            *o++ = b[4];
        } else {
            // Each sample shifted up by 4 bits into 24.
            *o++ = static_cast<std::uint8_t>(b[0] << 4);
            *o++ = low;
            *o++ = middle;
            *o++ = static_cast<std::uint8_t>(b[2] & 0xF0);
            *o++ = b[3];
            *o++ = b[4];
        }
    }
    return out;
}

void File_Pcm::Emit_Block(const std::uint8_t* data, std::uint64_t size) {
    if ((Demux_Level_Mask & Demux_Option) == 0) return; // no repacking when nothing is sent

    const bool twenty_bits = Bit_Depth == 20 && Endianness_Code == 'L' && Per_File_Config;
    const bool to_16 = twenty_bits && Per_File_Config->Get_File_Demux_Pcm_20bitTo16bit();
    const bool to_24 = twenty_bits && !to_16 && Per_File_Config->Get_File_Demux_Pcm_20bitTo24bit();
    if (!to_16 && !to_24) {
        Emit_Demux_Event(data, size, 0);
        return;
    }

    const std::vector<std::uint8_t> out = Repack_Twenty_Bit_Pairs(data, size, to_16);
    Emit_Demux_Event(out.data(), out.size(), 0);
}

void File_Pcm::Scan_For_Sound(const std::uint8_t* data, std::uint64_t size) {
    std::uint64_t any = 0;
    std::uint64_t k = 0;
    for (; size - k >= 8; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + k, 8);
        any |= word;
    }
    for (; k < size; ++k)
        any |= data[k];
    if (any != 0) Has_Non_Zero_Sample = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Stream description

void File_Pcm::Classify_Codec_Text() {
    // A WAVE extensible sub-format GUID whose first group is a format tag stands for the tag itself.
    if (Codec_Text.size() == 36 && Codec_Text.compare(0, 4, u"0000") == 0 &&
        std::u16string_view(Codec_Text).substr(8) == Wave_Guid_Tail) {
        Codec_Text.resize(8);
        Codec_Text.erase(0, std::min(Codec_Text.find_first_not_of(u'0'), Codec_Text.size()));
    }

    if (Codec_Text == u"1") {
        // Plain WAVE PCM: 8-bit samples are unsigned, wider ones signed and little-endian.
        if (Bit_Depth >= 9) {
            Endianness_Code = 'L';
            Sign_Code = 'S';
        } else if (Bit_Depth != 0) {
            Sign_Code = 'U';
        }
        return;
    }
    for (const Codec_Row& row : Codec_Table) {
        if (Codec_Text != row.Text) continue;
        Apply_Rule(Endianness_Code, row.Endianness, row.Endianness_Rule);
        Apply_Rule(Sign_Code, row.Sign, row.Sign_Rule);
        if (row.Bit_Depth != 0) Bit_Depth = row.Bit_Depth;
        Firm_Text = row.Firm;
        Itu_Text = row.Itu;
        return;
    }
}

void File_Pcm::Populate_Streams() {
    constexpr StreamKind Audio = StreamKind::Audio;
    if (Count_Streams(Audio) == 0) {
        Create_Stream(Audio);
        Fill_Field_By_Name(Audio, 0, "Format", u"PCM");
        Fill_Field_By_Name(Audio, 0, "Codec", u"PCM");
    }
    Classify_Codec_Text();

    Fill_Field_By_Name(Audio, 0, "Codec/String", u"PCM");
    Fill_Field_By_Name(Audio, 0, "Codec/Family", u"PCM");
    Fill_Field_By_Name(Audio, 0, "BitRate_Mode", u"CBR");
    if (Sampling_Rate != 0) Fill_Field_By_Name_UInt32(Audio, 0, "SamplingRate", Sampling_Rate);

    // "Format_Settings" collects the firm, the byte order, the sign and the ITU texts in this order.
    const auto fill_settings = [this](const char* suffix, const vosk::WideString& text) {
        if (text.empty()) return;
        const std::string format = std::string("Format_Settings_") + suffix;
        const std::string codec = std::string("Codec_Settings_") + suffix;
        Fill_Field_By_Name(Audio, 0, "Format_Settings", text);
        Fill_Field_By_Name(Audio, 0, format.c_str(), text);
        Fill_Field_By_Name(Audio, 0, "Codec_Settings", text);
        Fill_Field_By_Name(Audio, 0, codec.c_str(), text);
    };
    vosk::WideString text;
    fill_settings("Firm", Firm_Text ? text.Decode_Utf8(Firm_Text) : vosk::WideString());
    fill_settings("Endianness", Endianness_Text(Endianness_Code));
    fill_settings("Sign", Sign_Text(Sign_Code));
    fill_settings("ITU", Itu_Text ? text.Decode_Utf8(Itu_Text) : vosk::WideString());

    if (Significant_Bits != 0) {
        Fill_Field_By_Name_UInt8(Audio, 0, "BitDepth", Significant_Bits);
        Fill_Field_By_Name_UInt8(Audio, 0, "BitDepth_Stored", Bit_Depth);
    } else if (Bit_Depth != 0) {
        Fill_Field_By_Name_UInt8(Audio, 0, "BitDepth", Bit_Depth);
    }
    if (Channel_Count != 0) Fill_Field_By_Name_UInt8(Audio, 0, "Channel(s)", Channel_Count);
    if (Sampling_Rate != 0 && Bit_Depth != 0 && Channel_Count != 0)
        Fill_Field_By_Name_UInt64(Audio, 0, "BitRate",
                                  static_cast<std::uint64_t>(Sampling_Rate) * Bit_Depth * Channel_Count);

    if (Codec_Text == u"SMPTE ST 337") {
        for (const Channel_Layout& layout : Aes3_Layouts) {
            if (layout.Count != Channel_Count) continue;
            Fill_Field_By_Name(Audio, 0, "ChannelPositions", layout.Positions);
            Fill_Field_By_Name(Audio, 0, "ChannelPositions/String2", layout.Positions_2);
        }
    }
}

void File_Pcm::Conclude_Streams() {
    Frame_Count = No_Value;
    Frame_Number = No_Value;
    if (Current_Parse_Speed() >= 1 && !Has_Non_Zero_Sample && Count_Streams(StreamKind::Audio) != 0) {
        Fill_Field_By_Name(StreamKind::Audio, 0, "ConformanceInfos", u"1");
        Fill_Field_By_Name(StreamKind::Audio, 0, "ConformanceInfos Content", u"Content is silence");
    }
}

} // namespace orbicle
