// The Audio stream of the AC-3 family: format, channels, rates, loudness and mix values at the fill, and the
// statistics, sizes and durations at the end.
#include "parsers/audio/ac3/File_Ac3.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/audio/ac3/Ac3_Helpers.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace orbicle {

namespace {

// The fields below go to stream 0 of this kind, apart from the General ones near the end of
// Populate_Streams. Populate_Streams creates the stream when there is none and writes the header
// values through the Fill_ helpers. Conclude_Streams returns at once if that stream does not
// exist, so it has to run after Populate_Streams to add its statistics, sizes and durations.
constexpr StreamKind Ac3_Audio = StreamKind::Audio;

// Formats with a fixed number of decimals through snprintf, which cuts the text to fit the buffer
// and still terminates it. With 2 decimals, 0.004 gives "0.00"; -0.004 would give "-0.00" and
// loses its sign below.
std::string Ac3_Decimal(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    // The sign is dropped only when the text holds nothing but '-', '0' and '.'. "-0.05" keeps it,
    // because the 5 stops the search.
    std::string result = text;
    // A value that rounds to zero is written without its sign.
    if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1);
    return result;
}

vosk::WideString Ac3_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

// The stream counts as object audio when exactly one distinct object count was recorded and it was
// recorded often enough. Two different counts make the answer false, however frequent either is.
// Populate_Streams uses the result for the profile and again for the commercial name.
bool File_Ac3::Joc_Detected() const {
    if (Joc_Object_Count_Stats.size() != 1) return false;
    const std::uint64_t seen = Joc_Object_Count_Stats.begin()->second;
    // Reaching either threshold is enough, so the lower one decides. With 256 frames read, 32
    // sightings suffice. The divisions are integral: with fewer than 8 frames the threshold is 0
    // and a single recorded count passes.
    return seen >= Frames_To_Fill / 8 || seen >= Frame_Count / 8;
}

// Works out the duration of a file with several programmes from its size, without counting frames.
// The slots form 8 groups of 9: slot 9 * g is the programme's own substream and the 8 after it are
// its dependents, and an acmod of 255 marks an unused slot. Slot 9 is thus the start of the second
// programme, and with a single programme nothing is written here.
void File_Ac3::Fill_Eac3_Programmes_Duration() {
    // Each programme has its bit rate; the stream's is their sum, from which its duration follows.
    if (Slot_Acmod[9] == 255 || Numblkscod == 255 || Source_Size == No_Value || First_Sync_Offset == No_Value ||
        First_Sync_Offset >= Source_Size)
        return;
    // An Fscod of 3 is no rate in itself but says that Fscod2 selects one of the half rates.
    // Fill_Eac3_Group makes the same choice, and the two have to agree for bit rate and duration
    // to match.
    const std::uint32_t rate = Fscod == 3 ? Get_Ac3_Half_Sampling_Rate(Fscod2) : Get_Ac3_Sampling_Rate(Fscod);
    // Adds up the bytes that one time period takes over the programmes in use, dependents
    // included. Unused groups are skipped by their first slot, so their byte counts do not matter.
    std::uint64_t bytes = 0;
    for (std::size_t g = 0; g < 8; ++g)
        if (Slot_Acmod[9 * g] != 255)
            for (std::size_t s = 9 * g; s < 9 * g + 9; ++s)
                bytes += Slot_Frame_Bytes[s];
    // Both values are divisors below, so an unknown rate or empty slots end the work here.
    if (rate == 0 || bytes == 0) return;
    // An E-AC-3 block holds 256 samples. Numblkscod 0, 1 and 2 stand for 1, 2 and 3 blocks, while
    // 3 stands for 6, so the samples per frame are 256, 512, 768 or 1536.
    const double samples = 256.0 * (Numblkscod == 3 ? 6 : Numblkscod + 1);
    // The number of periods is left fractional and rounded once, at the duration. Two programmes
    // of 768 bytes take 1536 bytes per period, so 15,360,000 bytes make 10,000 periods; with 1536
    // samples at 48000 Hz that is 320,000 ms.
    const double frames = static_cast<double>(Source_Size - First_Sync_Offset) / static_cast<double>(bytes);
    Fill_Field_By_Name_Int64(Ac3_Audio, 0, "Duration", std::llround(frames * samples * 1000 / rate), 10, true);
}

// Writes the values of one programme, whose slots start at base. Populate_Streams calls it for
// each group in use, in rising order, so later groups find the fields that earlier ones, or the
// TrueHD part, have filled. Several steps below test for an empty field for that reason.
void File_Ac3::Fill_Eac3_Group(std::uint8_t group) {
    const std::size_t base = 9u * group;
    const bool legacy = Global_Config::Instance().Get_LegacyStreamDisplay();
    if (Query_Field_By_Name_Ref(Ac3_Audio, 0, "Format").empty()) {
        // Any AC-3 frame counted makes the format AC-3 even though this is the E-AC-3 path, as
        // happens when an AC-3 core carries E-AC-3 dependents.
        Fill_Field_By_Name(Ac3_Audio, 0, "Format", Ac3_Frame_Count != 0 ? u"AC-3" : u"E-AC-3");
        Fill_Field_By_Name(Ac3_Audio, 0, "Codec", Ac3_Frame_Count != 0 ? u"AC-3" : u"AC3+");
    }
    // Programmes are numbered from 1, and only when the second group is in use; a lone programme
    // gets no ID here.
    if (Slot_Acmod[9] != 255) Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "ID", group + 1u);
    Fill_Field_By_Name(Ac3_Audio, 0, "BitRate_Mode", u"CBR");
    const std::uint32_t rate = Fscod == 3 ? Get_Ac3_Half_Sampling_Rate(Fscod2) : Get_Ac3_Sampling_Rate(Fscod);
    if (rate != 0) Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "SamplingRate", rate);
    if (Numblkscod != 255) {
        const std::uint64_t blocks = Numblkscod == 3 ? 6 : Numblkscod + 1u;
        std::uint64_t sum = 0;
        for (std::size_t s = base; s < base + 9; ++s)
            sum += Slot_Frame_Bytes[s];
        // Bits per second are bytes * 8 * rate / (256 * blocks), shortened to bytes * rate / 32 /
        // blocks. For 3072 bytes, 48000 Hz and 6 blocks: 147,456,000 / 32 = 4,608,000, and / 6 =
        // 768,000. The 64-bit sum keeps the product from overflowing.
        if (sum != 0) Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "BitRate", ((sum * rate) / 32) / blocks);
        // Timestamps found on more than half of the frames are taken as a regular part of the
        // stream. Each adds 16 bytes to a frame, so 3088 bytes instead of 3072 give 772,000
        // instead of 768,000.
        if (sum != 0 && Timestamp_Count != 0 && (Timestamp_Count == Frame_Count || Timestamp_Count > Frame_Count / 2))
            Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "BitRate_Encoded", (((sum + 16) * rate) / 32) / blocks);
    }
    // The slot after the programme's own one is in use, so the programme has dependent substreams.
    // Its channels are then the union of what the substreams carry rather than the acmod of one of
    // them.
    if (Slot_Acmod[base + 1] != 255) {
        std::uint16_t chanmap = 0;
        // A substream with its own channel map contributes that map; the others contribute the
        // default map of their acmod. Joining with OR counts a position once even if a dependent
        // replaces a channel that the main substream already has. The low-frequency channel is the
        // lowest bit, position 15.
        for (std::size_t s = base; s < base + 9; ++s) {
            if (Slot_Acmod[s] == 255) continue;
            if (Slot_Chanmape[s])
                chanmap |= Slot_Chanmap[s];
            else
                chanmap |= static_cast<std::uint16_t>(Get_Ac3_Default_Chanmap(Slot_Acmod[s]) | (Slot_Lfeon[s] ? 1 : 0));
        }
        Fill_Field_By_Name(Ac3_Audio, 0, "Format_Profile", u"E-AC-3+Dep");
        Fill_Field_By_Name(Ac3_Audio, 0, "Codec_Profile", u"E-AC-3+Dep");
        unsigned channels = 0;
        // Position 0 is the highest bit of the map. The positions listed as pairs stand for two
        // loudspeakers under one bit. For 0xFA01, positions 0 to 4 give 5 channels, position 6
        // gives 2 and position 15 gives 1, so 8 in total.
        for (unsigned position = 0; position < 16; ++position) {
            if (!(chanmap & (0x8000u >> position))) continue;
            const bool pair =
                position == 5 || position == 6 || position == 9 || position == 10 || position == 11 || position == 13;
            channels += pair ? 2 : 1;
        }
        Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "Channel(s)", channels);
        Fill_Field_By_Name(Ac3_Audio, 0, "ChannelPositions", Build_Eac3_Channel_Positions_Text(chanmap));
        Fill_Field_By_Name_String(Ac3_Audio, 0, "ChannelPositions/String2",
                                  std::string(Get_Ac3_Channel_Positions2(Slot_Acmod[0])) +
                                      (Slot_Lfeon[base] ? ".1" : ""));
        // Outside the legacy display a layout already present, for example from TrueHD, is kept.
        if (legacy || Query_Field_By_Name_Ref(Ac3_Audio, 0, "ChannelLayout").empty()) {
            std::string layout = Get_Ac3_Channel_Layout(Slot_Acmod[0], Slot_Lfeon[0]);
            // The base layout already names the front and surround channels and the LFE, which are
            // positions 0 to 4 and 15. Only positions 5 to 14 are added, each after a space.
            for (std::uint8_t position = 5; position <= 14; ++position)
                if (chanmap & (0x8000u >> position)) {
                    layout += ' ';
                    layout += Get_Eac3_Chanmap_Layout_Name(position);
                }
            Fill_Field_By_Name_String(Ac3_Audio, 0, "ChannelLayout", layout);
        }
    }
    const vosk::WideString format = Query_Field_By_Name(Ac3_Audio, 0, "Format");
    // A profile is present when dependents wrote one above or object audio wrote one before this
    // call. The plain format then goes in as a further profile, to describe the stream as a
    // decoder without that extension sees it.
    if (!Query_Field_By_Name_Ref(Ac3_Audio, 0, "Format_Profile").empty()) {
        Fill_Field_By_Name(Ac3_Audio, 0, "Format_Profile", format);
        Fill_Field_By_Name(Ac3_Audio, 0, "Codec_Profile", format);
    }
    Fill_Field_By_Name_Text(Ac3_Audio, 0, "ServiceKind", Get_Ac3_Service_Kind(Slot_Bsmod[0], Slot_Acmod[0]));
    Fill_Field_By_Name_Text(Ac3_Audio, 0, "ServiceKind/String",
                            Get_Ac3_Service_Kind_Name(Slot_Bsmod[0], Slot_Acmod[0]));
    // With dependents the channel fields were filled above, so this plain description is skipped
    // unless the legacy display asks for both. It also covers a programme without dependents,
    // provided nothing has written the channel count yet.
    if ((legacy || Query_Field_By_Name_Ref(Ac3_Audio, 0, "Channel(s)").empty()) && Slot_Acmod[base] != 255) {
        const bool lfe = Slot_Lfeon[base];
        Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "Channel(s)",
                                  Get_Ac3_Channel_Count(Slot_Acmod[base]) + (lfe ? 1u : 0u));
        Fill_Field_By_Name_String(Ac3_Audio, 0, "ChannelPositions",
                                  std::string(Get_Ac3_Channel_Positions(Slot_Acmod[base])) + (lfe ? ", LFE" : ""));
        Fill_Field_By_Name_String(Ac3_Audio, 0, "ChannelPositions/String2",
                                  std::string(Get_Ac3_Channel_Positions2(Slot_Acmod[0])) + (lfe ? ".1" : ""));
        Fill_Field_By_Name_Text(Ac3_Audio, 0, "ChannelLayout", Get_Ac3_Channel_Layout(Slot_Acmod[0], Slot_Lfeon[0]));
    }
}

// Writes the raw header values of the core. Numeric values get a companion field with "/String"
// added to the name, and the option strings differ between the two. Gains and dsurmod are written
// only when the stream carries them.
void File_Ac3::Fill_Core_Values() {
    Fill_Field_By_Name(Ac3_Audio, 0, "Format_Settings_Endianness", Big_Endian ? u"Big" : u"Little");
    Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "bsid", Bsid_Max);
    // The header stores the level as a positive number of dB below full scale. Code 0 is reserved
    // and is read as 31, so 27 gives -27 and 0 gives -31. Conclude_Streams applies the same rule
    // to its histogram.
    const int dialnorm = -(First_Dialnorm == 0 ? 31 : First_Dialnorm);
    Fill_Field_By_Name_Int32(Ac3_Audio, 0, "dialnorm", dialnorm);
    Set_Field_Options(Ac3_Audio, 0, "dialnorm", "N NT");
    Fill_Field_By_Name_String(Ac3_Audio, 0, "dialnorm/String", std::to_string(dialnorm) + " dB");
    Set_Field_Options(Ac3_Audio, 0, "dialnorm/String", "Y NTN");
    if (First_Compre) {
        // The text is made once and shared by both fields, so the number and its "dB" form cannot
        // differ in rounding.
        const std::string text = Ac3_Decimal(Get_Ac3_Compr_Gain(First_Compr), 2);
        Fill_Field_By_Name_String(Ac3_Audio, 0, "compr", text);
        Set_Field_Options(Ac3_Audio, 0, "compr", "N NT");
        Fill_Field_By_Name_String(Ac3_Audio, 0, "compr/String", text + " dB");
        Set_Field_Options(Ac3_Audio, 0, "compr/String", "Y NTN");
    }
    if (First_Dynrnge) {
        const std::string text = Ac3_Decimal(Get_Ac3_Dynrng_Gain(First_Dynrng), 2);
        Fill_Field_By_Name_String(Ac3_Audio, 0, "dynrng", text);
        Set_Field_Options(Ac3_Audio, 0, "dynrng", "N NT");
        Fill_Field_By_Name_String(Ac3_Audio, 0, "dynrng/String", text + " dB");
        Set_Field_Options(Ac3_Audio, 0, "dynrng/String", "Y NTN");
    }
    // Visits the slots group by group and leaves a group at its first unused slot. An unused main
    // slot therefore skips its group, and the next group is still looked at.
    for (std::size_t group = 0; group < 8; ++group)
        for (std::size_t s = 9 * group; s < 9 * group + 9 && Slot_Acmod[s] != 255; ++s) {
            // Dsurmod has a meaning only for plain stereo, acmod 2; for other modes the header
            // does not carry it.
            if (Slot_Acmod[s] == 2) {
                Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "dsurmod", Slot_Dsurmod[s]);
                Set_Field_Options(Ac3_Audio, 0, "dsurmod", "N NT");
                Fill_Field_By_Name_Text(Ac3_Audio, 0, "dsurmod/String", Get_Ac3_Dsurmod_Text(Slot_Dsurmod[s]));
                Set_Field_Options(Ac3_Audio, 0, "dsurmod/String", "Y NTN");
            }
            Set_Field_Options(Ac3_Audio, 0, "bsid", "N NT");
            Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "acmod", Slot_Acmod[s]);
            Set_Field_Options(Ac3_Audio, 0, "acmod", "N NT");
            Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "lfeon", Slot_Lfeon[s] ? 1 : 0);
            Set_Field_Options(Ac3_Audio, 0, "lfeon", "N NT");
        }
}

// Turns the first embedded timestamp into a start time code and a delay. It reads the SamplingRate
// field back, so the rate has to be filled before the call; Populate_Streams calls it after the
// format branches for that reason.
void File_Ac3::Fill_Timestamp_Fields() {
    if (!First_Timecode_Set) return;
    // Frame_Max is the highest frame number within a second, so the rate is one more: 29 gives 30.
    // The fractional flag divides by 1.001, which makes 30 into 29.970 as text.
    const double fps = First_Timecode.Frame_Max() + 1.0;
    const double rate = (First_Timecode.Flags() & vosk::Smpte_Timecode::Flag_Fractional) ? fps / 1.001 : fps;
    const std::string rate_text = Ac3_Decimal(rate, 3);
    std::string text = First_Timecode.Format_Text();
    std::int64_t milliseconds = First_Timecode.Get_Milliseconds();
    // A timestamp may point inside an audio frame; the sample offset then follows the time code.
    // Offset 480 at 48000 Hz appends "-480S48000" and adds 480 * 1000 / 48000 = 10 ms. Without a
    // known rate the offset is still shown, but the milliseconds stay as they are.
    if (First_Timestamp_Sample != 0) {
        text += '-' + std::to_string(First_Timestamp_Sample);
        const std::uint64_t sampling_rate = Query_Field_By_Name_Ref(Ac3_Audio, 0, "SamplingRate").Parse_Int64u(10, 0);
        if (sampling_rate != 0) {
            text += 'S' + std::to_string(sampling_rate);
            milliseconds += static_cast<std::int64_t>(First_Timestamp_Sample * 1000u / sampling_rate);
        }
    }
    Fill_Field_By_Name_String(Ac3_Audio, 0, "TimeCode_FirstFrame", text);
    Set_Field_Options(Ac3_Audio, 0, "TimeCode_FirstFrame", "N YCY");
    Fill_Field_By_Name_String(Ac3_Audio, 0, "TimeCode_FirstFrame/String",
                              text + " (" + rate_text + " fps), embedded in stream");
    Set_Field_Options(Ac3_Audio, 0, "TimeCode_FirstFrame/String", "Y NTN");
    Fill_Field_By_Name_String(Ac3_Audio, 0, "TimeCode_FirstFrame_FrameRate", rate_text);
    Set_Field_Options(Ac3_Audio, 0, "TimeCode_FirstFrame_FrameRate", "N YFY");
    Fill_Field_By_Name(Ac3_Audio, 0, "TimeCode_Source", u"Stream");
    Set_Field_Options(Ac3_Audio, 0, "TimeCode_Source", "N YTY");
    Fill_Field_By_Name_Int64(Ac3_Audio, 0, "Delay", milliseconds);
    Fill_Field_By_Name(Ac3_Audio, 0, "Delay_Source", u"Stream");
    Fill_Field_By_Name(Ac3_Audio, 0, "Delay_Settings",
                       (First_Timecode.Flags() & vosk::Smpte_Timecode::Flag_Drop_Frame) ? u"drop_frame_flag=1"
                                                                                        : u"drop_frame_flag=0");
}

// Fills the header values in an order that matters: TrueHD or MLP first, then object audio and
// surround modes, then the AC-3 or E-AC-3 core. Later steps test whether a field is still empty or
// read back what was written, as the samples per frame and the commercial name do.
void File_Ac3::Populate_Streams() {
    const bool legacy = Global_Config::Instance().Get_LegacyStreamDisplay();
    if (Count_Streams(Ac3_Audio) == 0) Create_Stream(Ac3_Audio);

    // TrueHD and MLP.
    if (Hd_Seen) {
        // Adding 8 before dividing by 16 rounds to the nearest value, and the 64-bit rate keeps
        // the product from overflowing. A peak of 1500 at 48000 Hz gives 72,000,008 / 16 =
        // 4,500,000.
        if (Peak_Data_Rate != 0)
            Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "BitRate_Maximum",
                                      (std::uint64_t{Get_TrueHD_Sampling_Rate(Hd_Rate_2)} * Peak_Data_Rate + 8) / 16);
        if (Hd_Format_Sync == 0xBA) {
            const bool modifier = (Major_Sync_Flags & 0x0800) != 0;
            Fill_Field_By_Name(Ac3_Audio, 0, "Format", u"MLP FBA");
            Fill_Field_By_Name(Ac3_Audio, 0, "Codec", u"MLP FBA");
            if (Hd_16ch_Present) {
                Fill_Field_By_Name(Ac3_Audio, 0, "Format_Profile", u"MLP FBA 16-ch / MLP FBA");
                Fill_Field_By_Name(Ac3_Audio, 0, "Codec_Profile", u"MLP FBA 16-ch / MLP FBA");
            }
            Fill_Field_By_Name(Ac3_Audio, 0, "BitRate_Mode", u"VBR");
            Fill_Field_By_Name(Ac3_Audio, 0, "Compression_Mode", u"Lossless");
            // Declaring the rate inside the condition skips the field when the lookup returns 0,
            // so an unknown code leaves it empty instead of writing 0.
            if (const std::uint32_t rate = Get_TrueHD_Sampling_Rate(Hd_Rate_1))
                Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "SamplingRate", rate);
            Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "Channel(s)", Get_TrueHD_Channel_Count(Channel_Assignment_8ch));
            Fill_Field_By_Name_String(Ac3_Audio, 0, "ChannelPositions",
                                      Build_TrueHD_Channel_Positions_Text(Channel_Assignment_8ch, modifier));
            Fill_Field_By_Name(Ac3_Audio, 0, "ChannelPositions/String2",
                               Build_TrueHD_Channel_Positions2_Text(Channel_Assignment_8ch, modifier));
            Fill_Field_By_Name_String(Ac3_Audio, 0, "ChannelLayout",
                                      Build_TrueHD_Channel_Layout_Text(Channel_Assignment_8ch, modifier));
        } else if (Hd_Format_Sync == 0xBB) {
            Fill_Field_By_Name(Ac3_Audio, 0, "Format", u"MLP");
            Fill_Field_By_Name(Ac3_Audio, 0, "Codec", u"MLP");
            Fill_Field_By_Name(Ac3_Audio, 0, "BitRate_Mode", u"VBR");
            Fill_Field_By_Name(Ac3_Audio, 0, "Compression_Mode", u"Lossless");
            if (const std::uint32_t rate = Get_TrueHD_Sampling_Rate(Hd_Rate_2))
                Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "SamplingRate", rate);
            // MLP has two rate codes. The second one is written first, and the other follows only
            // if it differs, so equal codes yield one value. The bit depths below follow the same
            // order but add the other depth only for the legacy display.
            if (Hd_Rate_1 != Hd_Rate_2)
                if (const std::uint32_t rate = Get_TrueHD_Sampling_Rate(Hd_Rate_1))
                    Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "SamplingRate", rate);
            Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "Channel(s)", Get_Mlp_Channel_Count(Hd_Channels_6ch));
            if (const std::uint8_t depth = Get_Mlp_Bit_Depth(Hd_Resolution_2))
                Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "BitDepth", depth);
            if (legacy && Hd_Resolution_1 != Hd_Resolution_2)
                if (const std::uint8_t depth = Get_Mlp_Bit_Depth(Hd_Resolution_1))
                    Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "BitDepth", depth);
        }
    }

    // Object audio.
    const bool joc = Joc_Detected();
    // This runs before the core branches, since they add their plain profile only if one is
    // already present. Moving it after them would lose the second profile entry of an object audio
    // stream.
    if (joc || Hd_16ch_Present) {
        if (joc) {
            const char16_t* profile = Bsid_Max < 10 ? u"AC-3 JOC" : u"E-AC-3 JOC";
            Fill_Field_By_Name(Ac3_Audio, 0, "Format_Profile", profile);
            Fill_Field_By_Name(Ac3_Audio, 0, "Codec_Profile", profile);
        }
        // Compares the complexity announced by the container's configuration with the one in the
        // stream, 255 meaning none. The configuration's answer comes first: 16 and 16 give one 16;
        // 16 and 12 give both; 16 and none give 16 and "Not present"; none and 12 give "Not
        // present" and 12, provided a configuration was seen.
        if (Config_Seen && Joc_Complexity_Config != 255)
            Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "ComplexityIndex", Joc_Complexity_Config);
        if (Config_Seen && Joc_Complexity_Config == 255 && Joc_Complexity_Stream != 255)
            Fill_Field_By_Name(Ac3_Audio, 0, "ComplexityIndex", u"Not present");
        if (Joc_Complexity_Stream != 255 && Joc_Complexity_Stream != Joc_Complexity_Config)
            Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "ComplexityIndex", Joc_Complexity_Stream);
        if (Config_Seen && Joc_Complexity_Config != 255 && Joc_Complexity_Stream == 255)
            Fill_Field_By_Name(Ac3_Audio, 0, "ComplexityIndex", u"Not present");
        if (Dynamic_Object_Count != 255)
            Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "NumberOfDynamicObjects", Dynamic_Object_Count);
        // A mask with all bits set means that no bed was read. Any other mask is reported, even
        // one without names, whose count is then 0.
        if (Bed_Channel_Mask != 0xFFFFFFFFu) {
            const vosk::WideString names = Build_Bed_Channel_Names_Text(Bed_Channel_Mask);
            // The names are separated by single spaces, so the channels are one more than the
            // spaces: "L R LFE" has two spaces and counts 3. An empty text has to start from 0, or
            // it would count as one channel.
            std::uint32_t count = names.empty() ? 0 : 1;
            for (const char16_t c : names)
                if (c == u' ') ++count;
            Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "BedChannelCount", count);
            Set_Field_Options(Ac3_Audio, 0, "BedChannelCount", "N NIY");
            Fill_Field_By_Name(
                Ac3_Audio, 0, "BedChannelCount/String",
                Global_Config::Instance().Translate_Number_With_Unit(vosk::Make_WideString_Int64u(count), u" channel"));
            Set_Field_Options(Ac3_Audio, 0, "BedChannelCount/String", "Y NIN");
            Fill_Field_By_Name(Ac3_Audio, 0, "BedChannelConfiguration", names);
        }
    }

    // Surround modes.
    const auto surround = [this](const char16_t* mode) {
        Fill_Field_By_Name(Ac3_Audio, 0, "Format_Settings", mode);
        Fill_Field_By_Name(Ac3_Audio, 0, "Format_Settings_Mode", mode);
    };
    // The tests are independent, so a stream with several of these codes gets several modes, in
    // this order. Other code values, including "not indicated", write nothing.
    if (Slot_Dsurmod[0] == 2) surround(u"Dolby Surround");
    if (Dsurexmod == 2) surround(u"Dolby Surround EX");
    if (Dsurexmod == 3) surround(u"Dolby Pro Logic IIz");
    if (Dheadphonmod == 2) surround(u"Dolby Headphone");

    // Bsid values below 10 are AC-3, and 11 to 16 are E-AC-3. A value above 16 takes neither
    // branch, so no core fields are filled here.
    if (Bsid_Max < 10) {
        // With TrueHD the format is already set, and the core's own format is added for the legacy
        // display alone.
        if (Query_Field_By_Name_Ref(Ac3_Audio, 0, "Format").empty() || legacy) {
            Fill_Field_By_Name(Ac3_Audio, 0, "Format", u"AC-3");
            Fill_Field_By_Name(Ac3_Audio, 0, "Codec", u"AC3");
        }
        std::uint32_t rate = Get_Ac3_Sampling_Rate(Fscod);
        // Bsid 9 marks a stream at half the sampling rate that Fscod names, so 48000 becomes
        // 24000. The bit rate below is halved for the same reason.
        if (Bsid_Max == 9) rate /= 2;
        if (rate != 0) Fill_Field_By_Name_If_Changed(Ac3_Audio, 0, "SamplingRate", vosk::Make_WideString_Int64u(rate));
        // Frmsizecod has 38 valid codes, two for each of 19 nominal bit rates; higher values would
        // name no rate. The table is in kb/s, hence the factor 1000.
        if (Frmsizecod < 38) {
            std::uint64_t bit_rate = Get_Ac3_Nominal_Bit_Rate(Frmsizecod) * 1000u;
            if (Bsid_Max == 9) bit_rate /= 2;
            Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "BitRate", bit_rate);
            // A timestamp adds 16 bytes, or 128 bits, per frame of 1536 samples. That is rate *
            // 128 / 1536 = rate / 12 more bits per second: at 48000 Hz, 448,000 becomes 452,000.
            if (Timestamp_Count != 0 && (Timestamp_Count == Frame_Count || Timestamp_Count > Frame_Count / 2))
                Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "BitRate_Encoded",
                                          bit_rate + static_cast<std::uint64_t>(std::lround(rate / 12.0)));
            // Data before the first syncframe counts as a delay when it exceeds 100 bytes, and is
            // converted to time at the stream's bit rate. 1792 bytes at 448,000 bit/s are 1792 * 8
            // * 1000 / 448,000 = 32 ms. The test for 0 protects the division.
            if (Delay_From_Stream && Bytes_Before_First_Sync > 100 && bit_rate != 0) {
                Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "Delay", Bytes_Before_First_Sync * 8 * 1000 / bit_rate);
                Fill_Field_By_Name(Ac3_Audio, 0, "Delay_Source", u"Stream");
            }
        }
        Fill_Field_By_Name_Text(Ac3_Audio, 0, "ServiceKind", Get_Ac3_Service_Kind(Slot_Bsmod[0], Slot_Acmod[0]));
        Fill_Field_By_Name_Text(Ac3_Audio, 0, "ServiceKind/String",
                                Get_Ac3_Service_Kind_Name(Slot_Bsmod[0], Slot_Acmod[0]));
        // The fields are written through the If_Changed call because a TrueHD part may already
        // have put the same values there. The layout is left alone once it has a value, even in
        // the legacy display.
        if (Slot_Acmod[0] != 255 && (legacy || Query_Field_By_Name_Ref(Ac3_Audio, 0, "ChannelLayout").empty())) {
            const bool lfe = Slot_Lfeon[0];
            Fill_Field_By_Name_If_Changed(
                Ac3_Audio, 0, "Channel(s)",
                vosk::Make_WideString_Int64u(Get_Ac3_Channel_Count(Slot_Acmod[0]) + (lfe ? 1u : 0u)));
            Fill_Field_By_Name_If_Changed(
                Ac3_Audio, 0, "ChannelPositions",
                Ac3_Wide(std::string(Get_Ac3_Channel_Positions(Slot_Acmod[0])) + (lfe ? ", LFE" : "")));
            Fill_Field_By_Name_If_Changed(
                Ac3_Audio, 0, "ChannelPositions/String2",
                Ac3_Wide(std::string(Get_Ac3_Channel_Positions2(Slot_Acmod[0])) + (lfe ? ".1" : "")));
            if (Query_Field_By_Name_Ref(Ac3_Audio, 0, "ChannelLayout").empty())
                Fill_Field_By_Name_Text(Ac3_Audio, 0, "ChannelLayout", Get_Ac3_Channel_Layout(Slot_Acmod[0], lfe));
        }
        if (!Query_Field_By_Name_Ref(Ac3_Audio, 0, "Format_Profile").empty()) {
            Fill_Field_By_Name(Ac3_Audio, 0, "Format_Profile", u"AC-3");
            Fill_Field_By_Name(Ac3_Audio, 0, "Codec_Profile", u"AC-3");
        }
        const vosk::WideString& mode = Query_Field_By_Name_Ref(Ac3_Audio, 0, "BitRate_Mode");
        if (mode.empty() || (legacy && mode != u"CBR")) Fill_Field_By_Name(Ac3_Audio, 0, "BitRate_Mode", u"CBR");
    } else if (Bsid_Max <= 16) {
        // The groups are visited in order and unused ones skipped, so gaps between programmes do
        // no harm.
        for (std::uint8_t group = 0; group < 8; ++group)
            if (Slot_Acmod[9u * group] != 255) Fill_Eac3_Group(group);
    }

    // The second value of a joined BitRate text is taken as the maximum. "448000 / 640000" yields
    // "640000": the separator is 3 characters long, so the value starts at + 3 and runs to the
    // next separator, or to the end of the text when there is none.
    if (Hd_Seen) {
        const vosk::WideString rates = Query_Field_By_Name(Ac3_Audio, 0, "BitRate");
        const std::size_t at = rates.find(u" / ");
        if (at != vosk::WideString::npos) {
            const std::size_t next = rates.find(u" / ", at + 3);
            Fill_Field_By_Name(Ac3_Audio, 0, "BitRate_Maximum",
                               rates.substr(at + 3, next == vosk::WideString::npos ? next : next - at - 3));
        }
    }
    if (Core_Seen) Fill_Core_Values();
    if (Timestamp_Present) Fill_Timestamp_Fields();

    // Samples per frame.
    std::uint32_t samples = 0;
    // The core decides first, so a TrueHD stream with an AC-3 core reports the core's frame
    // length. TrueHD's own unit length is used when no core case applies, and needs the
    // SamplingRate filled above. With no match, samples stays 0 and the field is left out.
    if (Bsid_Max < 9)
        samples = 1536;
    else if (Bsid_Max == 9)
        samples = 768;
    else if (Bsid_Max >= 11 && Bsid_Max <= 16 && Numblkscod != 255)
        samples = 256u * (Numblkscod == 3 ? 6u : Numblkscod + 1u);
    else if (Hd_Seen && (Hd_Format_Sync == 0xBA || Hd_Format_Sync == 0xBB))
        samples =
            Get_TrueHD_Samples_Per_Unit(Query_Field_By_Name_Ref(Ac3_Audio, 0, "SamplingRate").Parse_Int64u(10, 0));
    if (samples != 0) Fill_Field_By_Name_UInt32(Ac3_Audio, 0, "SamplesPerFrame", samples);

    // Commercial name.
    const vosk::WideString format = Query_Field_By_Name(Ac3_Audio, 0, "Format");
    const vosk::WideString profile = Query_Field_By_Name(Ac3_Audio, 0, "Format_Profile");
    // Tests for a prefix: rfind starting at position 0 can match nowhere but at the beginning, so
    // it does not scan the whole text.
    const auto begins = [](const vosk::WideString& text, const char16_t* prefix) { return text.rfind(prefix, 0) == 0; };
    const char16_t* commercial = nullptr;
    // The order of the tests matters. "MLP FBA" also begins with "MLP", so it has to come before
    // the plain MLP test, or TrueHD would be named MLP Lossless. The profile is tested as well as
    // the format, so "E-AC-3+Dep" on a stream whose format is AC-3 is named Dolby Digital Plus.
    if (format == u"E-AC-3" || begins(profile, u"E-AC-3"))
        commercial = joc ? u"Dolby Digital Plus with Dolby Atmos" : u"Dolby Digital Plus";
    else if (format == u"MLP FBA" || begins(profile, u"MLP FBA"))
        commercial = joc || Hd_16ch_Present ? u"Dolby TrueHD with Dolby Atmos" : u"Dolby TrueHD";
    else if (format == u"MLP" || begins(profile, u"MLP"))
        commercial = u"MLP Lossless";
    else if (format == u"AC-3")
        commercial = u"Dolby Digital";
    if (commercial) Fill_Field_By_Name(Ac3_Audio, 0, "Format_Commercial_IfAny", commercial);

    // The container-level stream repeats the format, profile and commercial name of the audio, so
    // this has to follow the choice of the commercial name.
    Fill_Field_By_Name(StreamKind::General, 0, "Format", format, true);
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", profile);
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny",
                       Query_Field_By_Name(Ac3_Audio, 0, "Format_Commercial_IfAny"));

    // Mix levels of the first slot.
    if (Slot_Cmixlev[0] < 3) {
        const std::string text = Ac3_Decimal(-3.0 - 1.5 * Slot_Cmixlev[0], 1);
        Fill_Field_By_Name_String(Ac3_Audio, 0, "cmixlev", text);
        Set_Field_Options(Ac3_Audio, 0, "cmixlev", "N NT");
        Fill_Field_By_Name_String(Ac3_Audio, 0, "cmixlev/String", text + " dB");
        Set_Field_Options(Ac3_Audio, 0, "cmixlev/String", "Y NTN");
    }
    if (Slot_Surmixlev[0] < 3) {
        // Code 0 gives -3 and code 1 gives -6. Code 2 means that the surround channels are left
        // out of the downmix, which is written as "-inf".
        const std::string text = Slot_Surmixlev[0] == 2 ? "-inf" : std::to_string(-3 * (Slot_Surmixlev[0] + 1));
        Fill_Field_By_Name_String(Ac3_Audio, 0, "surmixlev", text);
        Set_Field_Options(Ac3_Audio, 0, "surmixlev", "N NT");
        Fill_Field_By_Name_String(Ac3_Audio, 0, "surmixlev/String", text + " dB");
        Set_Field_Options(Ac3_Audio, 0, "surmixlev/String", "Y NTN");
    }
    // A room type of 255 means that the stream has no production information, so the level is not
    // written either. The level is stored as an offset from 80 dB: 25 gives 105. Room type 0 means
    // "not indicated", so the level is written without a room.
    if (Slot_Roomtyp[0] != 255) {
        const std::string text = std::to_string(80 + Slot_Mixlevel[0]);
        Fill_Field_By_Name_String(Ac3_Audio, 0, "mixlevel", text);
        Set_Field_Options(Ac3_Audio, 0, "mixlevel", "N NT");
        Fill_Field_By_Name_String(Ac3_Audio, 0, "mixlevel/String", text + " dB");
        Set_Field_Options(Ac3_Audio, 0, "mixlevel/String", "Y NTN");
        if (Slot_Roomtyp[0] != 0) {
            Fill_Field_By_Name_Text(Ac3_Audio, 0, "roomtyp", Get_Ac3_Roomtyp_Text(Slot_Roomtyp[0]));
            Set_Field_Options(Ac3_Audio, 0, "roomtyp", "Y NTY");
        }
    }
    // A value of 255 means that no extended mix information was read, and the whole part is
    // skipped. Value 0 is "not indicated": the preferred downmix is left out, but the levels can
    // still be written.
    if (Slot_Dmixmod[0] != 255) {
        if (Slot_Dmixmod[0] != 0) {
            Fill_Field_By_Name_Text(Ac3_Audio, 0, "dmixmod", Get_Ac3_Dmixmod_Text(Slot_Dmixmod[0]));
            Set_Field_Options(Ac3_Audio, 0, "dmixmod", "Y NTY");
        }
        const std::pair<std::uint8_t, const char*> levels[4] = {{Slot_Ltrtcmixlev[0], "ltrtcmixlev"},
                                                                {Slot_Ltrtsurmixlev[0], "ltrtsurmixlev"},
                                                                {Slot_Lorocmixlev[0], "lorocmixlev"},
                                                                {Slot_Lorosurmixlev[0], "lorosurmixlev"}};
        // Each level is checked on its own, since one may be absent (255) while the others are
        // set.
        for (const auto& level : levels)
            if (level.first != 255) Fill_Mix_Level_Field(*this, 0, level.first, 3.0F, 1.5F, level.second);
        if (Slot_Adconvtyp[0] != 0) {
            Fill_Field_By_Name(Ac3_Audio, 0, "adconvtyp", u"HDCD");
            Set_Field_Options(Ac3_Audio, 0, "adconvtyp", "Y NTY");
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// End statistics

void File_Ac3::Conclude_Streams() {
    if (Count_Streams(Ac3_Audio) == 0) return;
    const auto fill_pair = [this](const char* name, const std::string& value, const char* options,
                                  const char* string_options) {
        Fill_Field_By_Name_String(Ac3_Audio, 0, name, value, true);
        Set_Field_Options(Ac3_Audio, 0, name, options);
        // The companion's name is kept in a local string, so the pointer from c_str() stays valid
        // for both calls that use it.
        const std::string companion = std::string(name) + "/String";
        Fill_Field_By_Name_String(Ac3_Audio, 0, companion.c_str(), value + " dB", true);
        Set_Field_Options(Ac3_Audio, 0, companion.c_str(), string_options);
    };

    // Dialogue normalisation: an energy average of the levels of every syncframe.
    if (!Dialnorm_Histogram.empty()) {
        // The two start at the opposite ends of the 1 to 31 range, so the first level found
        // replaces both.
        std::uint8_t maximum = 1, minimum = 31;
        double energy = 0;
        std::uint64_t total = 0;
        for (std::size_t code = 0; code < Dialnorm_Histogram.size(); ++code) {
            const std::uint64_t n = Dialnorm_Histogram[code];
            if (n == 0) continue;
            const std::uint8_t level = code == 0 ? 31 : static_cast<std::uint8_t>(code);
            maximum = std::max(maximum, level);
            minimum = std::min(minimum, level);
            // Levels in dB are averaged as energies, so loud frames weigh more. One frame at -20
            // and one at -30 give (0.01 + 0.001) / 2 = 0.0055, which is -22.6 dB and is written as
            // -23, not -25.
            energy += static_cast<double>(n) * std::pow(10.0, -level / 10.0);
            total += n;
        }
        if (total != 0) {
            fill_pair("dialnorm_Average", Ac3_Decimal(10 * std::log10(energy / static_cast<double>(total)), 0), "N NT",
                      "Y NTN");
            // The levels were collected as positive numbers, so the largest is the quietest. Codes
            // 24 and 31 give a minimum of -31 and a maximum of -24.
            fill_pair("dialnorm_Minimum", std::to_string(-static_cast<int>(maximum)), "N NT", "Y NTN");
            fill_pair("dialnorm_Maximum", std::to_string(-static_cast<int>(minimum)), "N NTN", "Y NTN");
            Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "dialnorm_Count", total, 10, true);
            Set_Field_Options(Ac3_Audio, 0, "dialnorm_Count", "N NTN");
        }
    }
    // Does for the gains what the block above does for dialogue levels, with gain_of turning a
    // histogram index into dB. The caller passes the highest possible gain as minimum and the
    // lowest as maximum, so that the first gain found replaces both. An empty count returns before
    // the division and writes nothing.
    const auto gain_statistics = [&](const std::vector<std::uint64_t>& histogram, const char* prefix,
                                     double (*gain_of)(std::uint8_t), double minimum, double maximum) {
        double energy = 0;
        std::uint64_t total = 0;
        for (std::size_t code = 0; code < histogram.size(); ++code) {
            const std::uint64_t n = histogram[code];
            if (n == 0) continue;
            const double gain = gain_of(static_cast<std::uint8_t>(code));
            minimum = std::min(minimum, gain);
            maximum = std::max(maximum, gain);
            energy += static_cast<double>(n) * std::pow(10.0, gain / 10.0);
            total += n;
        }
        if (total == 0) return;
        const std::string p = prefix;
        fill_pair((p + "_Average").c_str(), Ac3_Decimal(10 * std::log10(energy / static_cast<double>(total)), 2),
                  "N NT", "N NTN");
        fill_pair((p + "_Minimum").c_str(), Ac3_Decimal(minimum, 2), "N NT", "N NTN");
        fill_pair((p + "_Maximum").c_str(), Ac3_Decimal(maximum, 2), "N NT", "N NTN");
        Fill_Field_By_Name_UInt64(Ac3_Audio, 0, (p + "_Count").c_str(), total, 10, true);
        Set_Field_Options(Ac3_Audio, 0, (p + "_Count").c_str(), "N NT");
    };
    // The starting values are the two ends of the range of each gain code, handed over in reverse.
    // Compr covers about twice the range of dynrng, so the two pairs must not be swapped.
    if (!Compr_Histogram.empty()) gain_statistics(Compr_Histogram, "compr", &Get_Ac3_Compr_Gain, 47.89, -48.16);
    if (Dynrng_Seen && !Dynrng_Histogram.empty())
        gain_statistics(Dynrng_Histogram, "dynrng", &Get_Ac3_Dynrng_Gain, 23.95, -24.08);

    if (Is_Sub_Parser) {
        // A container's times give the duration and the frame count.
        if (Timing_Current.PTS != No_Value && First_Frame_PTS != No_Value && Timing_Current.PTS > First_Frame_PTS) {
            // The times are in nanoseconds, so dividing by a million gives milliseconds. The check
            // above keeps the unsigned difference from wrapping around when the times run
            // backwards.
            const double milliseconds = static_cast<double>(Timing_Current.PTS - First_Frame_PTS) / 1e6;
            Fill_Field_By_Name_Int64(Ac3_Audio, 0, "Duration", std::llround(milliseconds), 10, true);
            double frame_duration = 0;
            // Frame durations are in milliseconds at 48 kHz, where a block of 256 samples lasts 16
            // / 3 ms, so 6 blocks last 32 ms. A stretch of 9600 ms then counts 300 frames. If no
            // case applies the duration stays 0, and the frame count is left out instead of
            // dividing by it.
            if (Bsid_Max < 9)
                frame_duration = 32;
            else if (Bsid_Max == 9)
                frame_duration = 16;
            else if (Bsid_Max >= 11 && Bsid_Max <= 16 && Numblkscod != 255)
                frame_duration = (Numblkscod == 3 ? 6 : Numblkscod + 1) * 16 / 3.0;
            if (frame_duration > 0)
                Fill_Field_By_Name_Int64(Ac3_Audio, 0, "FrameCount", std::llround(milliseconds / frame_duration), 10,
                                         true);
        }
        // Inside a container the offsets and sizes used below do not describe the audio alone, so
        // a sub-parser stops here.
        return;
    }

    std::uint64_t frame_count = 0;
    std::uint64_t stream_size = 0;
    // A quick parse of a core beside TrueHD that still read every element (a short file) counted its syncframes.
    const bool core_read_to_end = Hd_Seen && Core_Seen && Source_Size != No_Value && Stream_End_Offset == Source_Size;
    // With a quick parse the frames counted cover a part of the file, so the totals are estimated
    // from its size. With a full parse, or when the end was reached anyway, the counted values are
    // used as they are.
    if (Parse_Speed_Value() < 1.0F && !core_read_to_end) {
        if (Bsid_Max > 9) Fill_Eac3_Programmes_Duration();
        // An estimate needs one constant frame size, hence exactly one rate code and one size code
        // seen. E-AC-3 frames vary, so they leave here after the call above has tried its own
        // duration. The offset checks also keep the unsigned subtractions below from wrapping.
        if (Bsid_Max > 9 || (Hd_Seen && !Core_Seen) || Fscod_Counts.size() != 1 || Frmsizecod_Counts.size() != 1 ||
            Source_Size == No_Value || First_Sync_Offset == No_Value || First_Sync_Offset > Source_Size)
            return;
        if (Hd_Seen) {
            // The bytes of interleaved TrueHD units are no syncframes: the syncframes counted in the bytes read
            // give the core's share of the rest of the file.
            if (Frame_Count == 0 || Stream_End_Offset <= First_Sync_Offset) return;
            const double read = static_cast<double>(Stream_End_Offset - First_Sync_Offset);
            // Scales the count by bytes: 200 syncframes in the first 1,000,000 bytes of 10,000,000
            // give 2000. The stream size covers the whole rest of the file, TrueHD units included.
            frame_count = static_cast<std::uint64_t>(
                std::llround(static_cast<double>(Source_Size - First_Sync_Offset) * Frame_Count / read));
            stream_size = Source_Size - First_Sync_Offset;
        } else {
            std::uint64_t frame_size =
                Get_Ac3_Frame_Size(Frmsizecod_Counts.begin()->first, Fscod_Counts.begin()->first);
            if (frame_size == 0) return;
            // A timestamp takes 16 bytes beside the frame, so the distance from one frame to the
            // next grows by as much.
            if (Timestamp_Present) frame_size += 16;
            // The division drops an incomplete last frame, and the size is rebuilt from whole
            // frames. With 1,000,000 bytes and frames of 1792, there are 558 frames and a stream
            // size of 999,936.
            frame_count = (Source_Size - First_Sync_Offset) / frame_size;
            stream_size = frame_count * frame_size;
        }
    } else {
        frame_count = Frame_Count;
        // If no syncframe was found, or nothing follows it, the size stays 0.
        if (First_Sync_Offset != No_Value && Stream_End_Offset > First_Sync_Offset)
            stream_size = Stream_End_Offset - First_Sync_Offset;
    }
    Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "StreamSize", stream_size, 10, true);
    if (frame_count == 0) return;
    // The header's bit rate is removed once frames are known. The AC-3 branch below writes it
    // again, while for TrueHD and E-AC-3 it stays empty. The return just above comes first so that
    // a stream without frames keeps the header's value.
    Clear_Field_By_Name(Ac3_Audio, 0, "BitRate");
    if (!Core_Seen) {
        // TrueHD or MLP alone: the access units counted, each of 1/1200 s.
        const std::uint32_t rate = Get_TrueHD_Sampling_Rate(Hd_Rate_1);
        // At 48000 Hz a unit holds 40 samples, so 1200 units give 1200 * 40 * 1000 / 48000 = 1000
        // ms. The count is converted to double first, which keeps the product from overflowing and
        // the fraction from being cut.
        const std::uint32_t samples = Get_TrueHD_Samples_Per_Unit(rate);
        if (Hd_Seen && samples != 0)
            Fill_Field_By_Name_Float(Ac3_Audio, 0, "Duration", static_cast<double>(frame_count) * samples * 1000 / rate,
                                     0, true);
        return;
    }
    Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "FrameCount", frame_count, 10, true);
    const std::uint32_t rate = Get_Ac3_Sampling_Rate(Fscod);
    if (rate != 0 && Bsid_Max <= 9) {
        const double frame_duration = Bsid_Max == 9 ? 16 : 32;
        Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "SamplingCount", frame_count * 1536, 10, true);
        // The frame duration is given for 48 kHz and stretched for lower rates. At 44100 Hz, 1000
        // frames of 32 ms last 48000 / 44100 * 32,000 = 34,830 ms after rounding.
        Fill_Field_By_Name_Int64(Ac3_Audio, 0, "Duration",
                                 std::llround(48000.0 / rate * frame_duration * static_cast<double>(frame_count)), 10,
                                 true);
        if (Frmsizecod < 38) {
            std::uint64_t bit_rate = Get_Ac3_Nominal_Bit_Rate(Frmsizecod) * 1000u;
            if (Bsid_Max == 9) bit_rate /= 2;
            Fill_Field_By_Name_UInt64(Ac3_Audio, 0, "BitRate", bit_rate, 10, true);
        }
    } else if (Bsid_Max > 9 && Timing_Current.PTS != No_Value && First_Frame_PTS != No_Value &&
               Timing_Current.PTS > First_Frame_PTS) {
        // E-AC-3 frames hold 1 to 6 blocks: the frames read give the duration, as their times add up (its bit rate
        // follows from the duration and the stream's size).
        const std::uint64_t nanoseconds = Timing_Current.PTS - First_Frame_PTS;
        Fill_Field_By_Name_Int64(Ac3_Audio, 0, "Duration", std::llround(static_cast<double>(nanoseconds) / 1e6), 10,
                                 true);
        // Converts the same nanoseconds into samples: 2,000,000,000 ns at 48000 Hz are 96,000
        // samples. The product is formed in double because it could exceed 64 bits for long
        // streams.
        if (Stream_Clock_Rate != 0)
            Fill_Field_By_Name_UInt64(
                Ac3_Audio, 0, "SamplingCount",
                static_cast<std::uint64_t>(
                    std::llround(static_cast<double>(nanoseconds) * static_cast<double>(Stream_Clock_Rate) / 1e9)),
                10, true);
    }
}

} // namespace orbicle
