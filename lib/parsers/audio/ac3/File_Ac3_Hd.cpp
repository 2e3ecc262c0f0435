// Dolby TrueHD and MLP access units: the major sync with its format information, the substream directory and its
// check nibble, and the frame count of streams without an AC-3 core.
#include "parsers/audio/ac3/File_Ac3.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/ac3/Ac3_Helpers.h"

namespace orbicle {

namespace {

// A major sync unit holds at least its 28-byte major sync information.
constexpr std::uint64_t Hd_Major_Sync_Bytes = 28;
constexpr std::uint64_t Hd_Unit_Header_Bytes = 4;
constexpr std::uint32_t Hd_Samples_Per_Unit = 40; // at the rate of the unit's timing
constexpr std::uint64_t Hd_Fill_Factor_Max = 9999;

} // namespace

void File_Ac3::Parse_Format_Info() {
    if (Hd_Format_Sync == 0xBA) {
        Push_Element_Named("format_info");
        Read_Bits_UInt8(4, Hd_Rate_1, "audio_sampling_frequency");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(Get_TrueHD_Sampling_Rate(Hd_Rate_1), " Hz");
        Skip_Bit_Flag("6ch_multichannel_type");
        Skip_Bit_Flag("8ch_multichannel_typ");
        Skip_Bits_UInt8(2, "reserved");
        Skip_Bits_UInt8(2, "2ch_presentation_channel_modifier");
        Skip_Bits_UInt8(2, "6ch_presentation_channel_modifier");
        Read_Bits_UInt8(5, Hd_Channels_6ch, "6ch_presentation_channel_assignment");
        if (Trace_Active) {
            Trace_FieldInfo_Add_UInt8(Get_TrueHD_Channel_Count(Hd_Channels_6ch), " channels");
            Trace_FieldInfo_Add_String(Build_TrueHD_Channel_Positions_Text(Hd_Channels_6ch, false));
        }
        Read_Bits_UInt8(2, Dsurexmod, "8ch_presentation_channel_modifier");
        Read_Bits_UInt16(13, Channel_Assignment_8ch, "8ch_presentation_channel_assignment");
        if (Trace_Active) {
            Trace_FieldInfo_Add_UInt8(Get_TrueHD_Channel_Count(Channel_Assignment_8ch), " channels");
            Trace_FieldInfo_Add_String(Build_TrueHD_Channel_Positions_Text(Channel_Assignment_8ch, false));
        }
        Pop_Element();
        Hd_Resolution_1 = Hd_Resolution_2 = 24;
        Hd_Rate_2 = Hd_Rate_1;
        if (!(Channel_Assignment_8ch & 8)) Dsurexmod = 0;
        return;
    }
    Read_Bits_UInt8(4, Hd_Resolution_1, "Resolution1");
    if (Trace_Active) Trace_FieldInfo_Add_UInt8(Get_Mlp_Bit_Depth(Hd_Resolution_1), " bits");
    Read_Bits_UInt8(4, Hd_Resolution_2, "Resolution2");
    if (Trace_Active) Trace_FieldInfo_Add_UInt8(Get_Mlp_Bit_Depth(Hd_Resolution_2), " bits");
    Read_Bits_UInt8(4, Hd_Rate_1, "Sampling rate");
    Read_Bits_UInt8(4, Hd_Rate_2, "Sampling rate");
    Skip_Bits_UInt16(11, "Unknown");
    Read_Bits_UInt8(5, Hd_Channels_6ch, "Channels");
    if (Trace_Active) Trace_FieldInfo_Add_UInt8(Get_Mlp_Channel_Count(Hd_Channels_6ch), " channels");
    Channel_Assignment_8ch = Hd_Channels_6ch;
}

void File_Ac3::Parse_Hd_Access_Unit() {
    const auto skip_rest = [this](const char* name) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, name);
    };
    bool major = false;
    if (Element_Data_Size - Element_Read_Offset >= 3) {
        const std::uint8_t* p = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
        major = p[0] == 0xF8 && p[1] == 0x72 && p[2] == 0x6F;
    }
    if (major) {
        if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Hd_Major_Sync_Bytes) {
            Mark_Data_Untrusted("Not enough data");
            return;
        }
        if (Trace_Active) Trace_ElementInfo_Add_Text("major_sync");
        Push_Element_Named("major_sync_info");
        std::uint32_t sync = 0;
        Read_UInt32_BE(sync, "major_sync");
        Hd_Format_Sync = static_cast<std::uint8_t>(sync);
        if (Trace_Active)
            Trace_FieldInfo_Add_Text(Hd_Format_Sync == 0xBA ? "TrueHD" : Hd_Format_Sync == 0xBB ? "MLP" : "");
        if (Hd_Format_Sync != 0xBA && Hd_Format_Sync != 0xBB) {
            skip_rest("Data");
            Pop_Element();
            return;
        }
        Begin_BitReading();
        Parse_Format_Info();
        Skip_Bits_UInt16(16, "signature");
        Read_Bits_UInt16(16, Major_Sync_Flags, "flags");
        Skip_Bits_UInt16(16, "reserved");
        Skip_Bit_Flag("variable_rate");
        Read_Bits_UInt16(15, Peak_Data_Rate, "peak_data_rate");
        if (Trace_Active) {
            std::uint32_t rate = Get_TrueHD_Sampling_Rate(Hd_Rate_2);
            if (rate == 0) rate = Get_TrueHD_Sampling_Rate(Hd_Rate_1);
            Trace_FieldInfo_Add_UInt32(static_cast<std::uint32_t>((std::uint64_t{rate} * Peak_Data_Rate + 8) / 16),
                                       " bps");
        }
        Read_Bits_UInt8(4, Hd_Substreams, "substreams");
        Skip_Bits_UInt8(2, "reserved");
        Skip_Bits_UInt8(2, "extended_substream_info");
        if (Hd_Format_Sync == 0xBA) {
            Push_Element_Named("substream_info");
            Read_Bit_Flag(Hd_16ch_Present, "16-channel presentation is present");
            Skip_Bits_UInt8(3, "8-ch presentation");
            Skip_Bits_UInt8(2, "6-ch presentation");
            Skip_Bits_UInt8(2, "reserved");
            Pop_Element();
        } else {
            Skip_Bits_UInt8(8, "Unknown");
        }
        Push_Element_Named("channel_meaning");
        Skip_Bits(56, "Unknown");
        if (Hd_Format_Sync == 0xBA) {
            bool extra = false;
            Skip_Bits_UInt8(7, "Unknown");
            Read_Bit_Flag(extra, "extra_channel_meaning_present");
            if (extra) {
                std::uint8_t length = 0;
                Read_Bits_UInt8(4, length, "extra_channel_meaning_length");
                const std::uint64_t extra_bits = length * 16u + 12u;
                const std::uint64_t end =
                    Bit_Reader.Bits_Remaining >= extra_bits ? Bit_Reader.Bits_Remaining - extra_bits : 0;
                if (Hd_16ch_Present) {
                    Push_Element_Named("16ch_channel_meaning");
                    std::uint8_t count = 0;
                    Skip_Bits_UInt8(5, "16ch_dialogue_norm");
                    Skip_Bits_UInt8(6, "16ch_mix_level");
                    Read_Bits_UInt8(5, count, "16ch_channel_count");
                    Dynamic_Object_Count = static_cast<std::uint8_t>(count + 1);
                    Parse_Program_Assignment();
                    Pop_Element();
                }
                if (Bit_Reader.Bits_Remaining > end) Skip_Bits(Bit_Reader.Bits_Remaining - end, "(Unparsed bits)");
            }
        } else {
            Skip_Bits_UInt8(8, "Unknown");
        }
        Pop_Element();
        Skip_Bits_UInt16(16, "major_sync_info_CRC");
        End_BitReading();
        Pop_Element();
    } else if (!Hd_Seen) {
        skip_rest("(Data)");
        return;
    }

    // Substream directory.
    const std::uint64_t directory_start = Element_Read_Offset;
    Begin_BitReading();
    for (std::uint8_t substream = 0; substream < Hd_Substreams && Is_Element_Usable(); ++substream) {
        Push_Element_Named("substream_directory");
        bool extra_word = false, restart_nonexistent = false;
        Read_Bit_Flag(extra_word, "extra_substream_word");
        Read_Bit_Flag(restart_nonexistent, "restart_nonexistent");
        if (restart_nonexistent == major) {
            // A restart that contradicts the major sync: not a unit to count.
            Pop_Element();
            End_BitReading();
            skip_rest("(Data)");
            return;
        }
        Skip_Bit_Flag("crc_present");
        Skip_Bit_Flag("reserved");
        Skip_Bits_UInt16(12, "substream_end_ptr");
        if (extra_word) {
            Skip_Bits_UInt16(9, "drc_gain_update");
            Skip_Bits_UInt8(3, "drc_time_update");
            Skip_Bits_UInt8(4, "reserved");
        }
        Pop_Element();
    }
    End_BitReading();

    if (Is_Element_Usable()) {
        // The exclusive-or of the nibbles of the unit header and of the substream directory is 0xF.
        std::uint8_t check = 0;
        if (Header_Size == Hd_Unit_Header_Bytes && Buffer_Cursor >= Hd_Unit_Header_Bytes) {
            for (std::uint64_t i = 0; i < Hd_Unit_Header_Bytes; ++i) {
                const std::uint8_t b = Buffer_Data[Buffer_Cursor - Hd_Unit_Header_Bytes + i];
                check ^= static_cast<std::uint8_t>((b & 0x0F) ^ (b >> 4));
            }
        }
        for (std::uint64_t i = directory_start; i < Element_Read_Offset; ++i) {
            const std::uint8_t b = Buffer_Data[Buffer_Cursor + i];
            check ^= static_cast<std::uint8_t>((b & 0x0F) ^ (b >> 4));
        }
        if (check != 0x0F) {
            skip_rest("(Data)");
            return;
        }
        Hd_Seen = true;
        if (Hd_Format_Sync == 0xBB && Hd_Substreams == 1) {
            Hd_Resolution_2 = Hd_Resolution_1;
            Hd_Rate_2 = Hd_Rate_1;
        }
    }
    skip_rest("(Data)");
    if (!Is_Element_Usable()) return;

    // Beside an AC-3 core (the Blu-ray form) the core's syncframes are the stream's frames and time: an access unit
    // lasts 1/1200 s, a syncframe 32 ms, and both describe the same audio.
    if (Core_Seen) return;
    if (Frame_Count == 0) First_Frame_PTS = Timing_Current.PTS;
    const std::uint32_t rate = Get_TrueHD_Sampling_Rate(Hd_Rate_1);
    Count_Frame(rate == 0 ? 48000 : rate, Hd_Samples_Per_Unit);
    if (!Is_Accepted()) {
        Accept_Parser("AC-3");
        if (Frames_To_Fill >= 2 && Frames_To_Fill <= Hd_Fill_Factor_Max) Frames_To_Fill *= 32;
    }
    if (!Is_Filled() && Frame_Count >= Frames_To_Fill) {
        Run_Fill();
        if (!Is_Sub_Parser && Parse_Speed_Value() < 1.0F) Request_Finish();
    }
}

} // namespace orbicle
