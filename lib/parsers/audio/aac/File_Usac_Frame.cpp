// The USAC access unit (ISO/IEC 23003-3 UsacFrame): the independency and pre-roll checks against the MP4 sample
// tables, the frequency-domain core coder side information, the spectral data's window set-up and contexts, the
// extension elements and AudioPreRoll.
#include "parsers/audio/Channel_Configuration.h"
#include "parsers/audio/aac/File_Usac.h"

#include <algorithm>
#include <cmath>

namespace orbicle {

namespace {

constexpr const char* Usac_Frame_Ext_Names[5] = {"ID_EXT_ELE_FILL", "ID_EXT_ELE_MPEGS", "ID_EXT_ELE_SAOC",
                                                 "ID_EXT_ELE_AUDIOPREROLL", "ID_EXT_ELE_UNI_DRC"};
// Indexed by extension type like the table above; both have five entries, so a type must be
// checked to be below 5 before it is used as an index.
constexpr const char* Usac_Frame_Payload_Names[5] = {"Fill", "SpatialFrame", "SaocFrame", "AudioPreRoll", "uniDrcGain"};
constexpr std::uint32_t Usac_Ext_AudioPreRoll = 3;
constexpr std::uint8_t Usac_Eight_Short_Sequence = 2;

const char* Usac_Frame_Out_Of_Data = "Bitstream parsing ran out of data to read before the end of the syntax was "
                                     "reached, most probably the bitstream is malformed";

// The MP4 tables list their frames in increasing order: each frame is looked up by halving, so that a long track
// does not cost the square of its length.
bool Usac_Run_Contains(const std::vector<std::array<std::uint64_t, 3>>* runs, std::uint64_t frame) {
    if (!runs || runs->empty()) return false;
    // Each run is [first, end) in run[0] and run[1], and the runs must be sorted by first.
    // upper_bound finds the first run that starts after the frame, so the one before it is the
    // sole candidate. With runs {0,5} and {10,12}, frame 11 steps back to {10,12} and is inside;
    // frame 7 steps back to {0,5} and is not.
    auto after = std::upper_bound(runs->begin(), runs->end(), frame,
                                  [](std::uint64_t f, const std::array<std::uint64_t, 3>& run) { return f < run[0]; });
    // The frame lies before the first run, so there is no run to step back to.
    if (after == runs->begin()) return false;
    --after;
    return frame < (*after)[1];
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// UsacFrame

void File_Usac::Parse_UsacFrame(std::uint64_t expected_remaining_bits) {
    // An explicitly known frame number wins over the running count; the table lookups below are
    // all made with this value.
    const std::uint64_t frame = Frame_Number != No_Value ? Frame_Number : Frame_Count;

    if (Mp4_Sbgp_Present && *Mp4_Sbgp_Present && Mp4_Sgpd_RollDistances && !Mp4_Sgpd_RollDistances->empty() &&
        Usac_Run_Contains(Mp4_Sbgp_Runs, frame)) {
        // The first roll distance alone is compared, whichever group the run refers to.
        const std::int16_t roll = Mp4_Sgpd_RollDistances->front();
        // Zero and negative distances are reported here, so the cast to unsigned below sees
        // positive values only.
        if (roll < 1)
            Add_Compliance_Message("sgpd_prol roll_distance",
                                   "roll_distance is " + std::to_string(roll) + " but > 0 is required", 0, 0);
        else
            Check_PreRoll_Count(SavedConfig, static_cast<std::uint32_t>(roll), "sgpd_prol roll_distance");
    }

    Push_Element_Named("UsacFrame");
    if (Trace_Active && Trace_Level >= 1) Trace_ElementInfo_Add_UInt64(frame);
    bool independent = false;
    Read_Bit_Flag(independent, "usacIndependencyFlag");
    // -1 means that no AudioPreRoll has been met in this frame. An AudioPreRoll with an empty
    // payload sets 0, which counts as present in the checks at the end.
    NumPreRollFrames = -1;

    bool ipf = false, is_if = false;
    // ipf and is_if have a meaning only when both tables were supplied; otherwise they stay false
    // and the checks based on them are left out.
    const bool sample_tables = Mp4_Stss_SampleNumbers && Mp4_Sbgp_Runs;
    if (sample_tables) {
        // A track without an stss box has sync samples throughout, so a box known to be absent
        // marks the frame as a play-out frame. The binary search relies on sorted sample numbers.
        ipf = (Mp4_Stss_Present && !*Mp4_Stss_Present) ||
              std::binary_search(Mp4_Stss_SampleNumbers->begin(), Mp4_Stss_SampleNumbers->end(), frame);
        is_if = Usac_Run_Contains(Mp4_Sbgp_Runs, frame);
    }
    const bool sbgp = Mp4_Sbgp_Present && *Mp4_Sbgp_Present;
    // Container tables describe the outer access units, so units embedded in an AudioPreRoll
    // (level 2 and up) are not compared with them.
    if (PreRoll_Level <= 1 && !Usac_Data_Lost()) {
        if (sample_tables) {
            if (!independent && ipf)
                Add_Compliance_Message("Crosscheck stss sample_number",
                                       "MP4 stss indicates this frame is an immediate play-out frame (IPF) but USAC "
                                       "UsacFrame usacIndependencyFlag 0 indicates this frame is not an immediate "
                                       "play-out frame (IPF)",
                                       0, 0);
            if (!independent && is_if && sbgp)
                Add_Compliance_Message("Crosscheck sbgp group_description_index",
                                       "MP4 sbgp indicates this frame is an independent frame (IF) but USAC UsacFrame "
                                       "usacIndependencyFlag 0 indicates this frame is not an independent frame (IF)",
                                       0, 0);
            if (independent && !ipf && !is_if && sbgp)
                Add_Compliance_Message("Crosscheck stss sample_number",
                                       "MP4 stss or MP4 sbgp does not indicate this frame is independent but USAC "
                                       "UsacFrame usacIndependencyFlag 1 indicates this frame is independent",
                                       0, 0);
        }
        if (frame == 0 && !independent)
            Add_Compliance_Message("Crosscheck UsacFrame usacIndependencyFlag",
                                   "This is the first frame in this stream but USAC UsacFrame usacIndependencyFlag "
                                   "is 0 so this frame is not decodable",
                                   0, 1);
    }
    // Level 2 is the first embedded unit: Parse_AudioPreRoll sets the outer level 1 + index 0 + 1.
    // Later units get 3, 4 and so on and may depend on the ones before.
    if (PreRoll_Level == 2 && !independent && !Usac_Data_Lost())
        Add_Compliance_Message("UsacFrame usacIndependencyFlag",
                               "usacIndependencyFlag is 0 for first UsacFrame inside AudioPreRoll", 0, 0);
    Merge_Pending_Compliance(false);
    // After a failure Parse_Ok stays false across frames, so dependent frames skip the element
    // loop. An independent frame needs nothing from earlier ones and starts the parsing again.
    if (independent) CurrentConfig.Parse_Ok = true;
    if (PreRoll_Level == 0) PreRoll_Level = 1;

    std::uint8_t ratio = 0;
    std::uint16_t core = 0, output = 0;
    std::uint64_t channel_element = 0;
    // The size and Parse_Ok are read again on each pass because an extension element can swap the
    // whole configuration or stop the frame.
    for (std::size_t i = 0; i < CurrentConfig.ElementList.size() && !Usac_Data_Lost() && CurrentConfig.Parse_Ok; ++i) {
        // The configuration may be replaced inside the loop (AudioPreRoll): re-read it at every element.
        Usac_Configuration& config = CurrentConfig;
        Usac_Frame_Length_Of_Index(config.coreSbrFrameLengthIndex, ratio, core, output);
        const bool sbr = ratio != 0;
        // The low two bits select the element kind; the bits above them hold the extension type,
        // which Parse_UsacExtElement takes out with a shift by 2.
        const std::uint8_t type = static_cast<std::uint8_t>(config.ElementList[i].Type & 3);
        if (type == 0 || type == 1) {
            // Only single channel and channel pair elements take a slot, numbered in the order
            // they come, so the same element finds its own contexts again in the next frame. The
            // vector is resized before the address is taken, since growth can move its contents.
            if (config.ArithContexts.size() <= channel_element) config.ArithContexts.resize(channel_element + 1);
            Arith_Slots = &config.ArithContexts[channel_element];
            ++channel_element;
        }
        switch (type) {
        case 0:
            Push_Element_Named("UsacSingleChannelElement");
            Parse_UsacCoreCoderData(1, independent);
            if (config.Parse_Ok && sbr) Parse_UsacSbrData(1, independent);
            Pop_Element();
            break;
        case 1:
            Push_Element_Named("UsacChannelPairElement");
            // With stereoConfigIndex 1 the pair carries one core channel; the other indices carry
            // two.
            Parse_UsacCoreCoderData(config.stereoConfigIndex == 1 ? 1 : 2, independent);
            if (config.Parse_Ok && sbr)
                Parse_UsacSbrData(config.stereoConfigIndex == 0 || config.stereoConfigIndex == 3 ? 2 : 1, independent);
            if (config.Parse_Ok && config.stereoConfigIndex != 0 && !Usac_Data_Lost()) Parse_Mps212Data(independent);
            Pop_Element();
            break;
        case 2:
            Push_Element_Named("UsacLfeElement");
            Add_Compliance_Message("UsacLfeElement", "UsacLfeElement support not implemented", 0, 2);
            // The element's bits are not read, so the position of the next element is unknown.
            // Clearing Parse_Ok ends the loop and the rest of the frame is skipped below.
            config.Parse_Ok = false;
            Pop_Element();
            break;
        default:
            Parse_UsacExtElement(i, independent);
            break;
        }
        // The pointer goes into CurrentConfig.ArithContexts, which a later resize or a
        // configuration swap can move or free, so it is not kept past its own element.
        Arith_Slots = nullptr;
    }
    // The frame was not read to its end: what remains of it is passed over.
    const bool declared = expected_remaining_bits != UINT64_MAX;
    if (!CurrentConfig.Parse_Ok && !Usac_Data_Lost()) {
        // For an embedded payload the bits that are to be left unread stay in the reader; without
        // a declared value everything up to the end is skipped.
        const std::uint64_t stop = declared ? expected_remaining_bits : 0;
        if (Bit_Reader.Bits_Remaining > stop)
            Skip_Bits(Bit_Reader.Bits_Remaining - stop, "Skipped due to error or non support in previous frame");
    }

    const std::uint64_t remaining = Bit_Reader.Bits_Remaining;
    if (!Usac_Data_Lost()) {
        if (!declared) {
            // Fewer than 8 bits left over count as alignment and give no message.
            if (PreRoll_Level <= 1 && remaining >= 8 && Bit_Reader.Next_Byte) {
                // The byte count is rounded up while the end pointer is rounded down, so the byte
                // before Next_Byte joins the test when the position is not byte aligned. With 12
                // bits left, two bytes are tested: the one before Next_Byte and the one it points
                // to.
                const std::uint64_t bytes = (remaining + 7) / 8;
                const std::uint8_t* end = Bit_Reader.Next_Byte + remaining / 8;
                const bool zero = std::all_of(end - bytes, end, [](std::uint8_t b) { return b == 0; });
                Add_Compliance_Message("UsacFrame GeneralCompliance",
                                       zero ? "Extra zero bytes after the end of the syntax was reached"
                                            : "Extra bytes after the end of the syntax was reached",
                                       0, 1);
            }
        } else if (remaining > expected_remaining_bits) {
            const std::uint64_t left = remaining - expected_remaining_bits;
            if (left >= 8) {
                // The zero test peeks at no more than 32 bits; a longer surplus is reported as
                // extra bytes without looking at its values.
                bool zero = left <= 32;
                if (zero) {
                    std::uint32_t value = 0;
                    Peek_Bits_UInt32(static_cast<std::uint8_t>(left), value);
                    zero = value == 0;
                }
                Add_Compliance_Message("UsacFrame GeneralCompliance",
                                       zero ? "Extra zero bytes after the end of the syntax was reached"
                                            : "Extra bytes after the end of the syntax was reached",
                                       0, 1);
                // Skipping exactly the surplus leaves expected_remaining_bits in the reader, which
                // is where the payload has to end.
                Skip_Bits(left, "Unknown");
            } else {
                Skip_Bits(left, "Padding");
            }
        } else if (remaining < expected_remaining_bits && CurrentConfig.Parse_Ok) {
            // The elements read past the end of their payload, so what they delivered cannot be
            // relied on. A frame already stopped by Parse_Ok does not get this mark.
            Mark_Data_Untrusted("Too big");
        }
    }
    Pop_Element();

    if (PreRoll_Level <= 1) {
        const Usac_Configuration& config = CurrentConfig;
        if (config.coreSbrFrameLengthIndex < 5 && Mp4_Stts_Entries && !Mp4_Stts_Entries->empty()) {
            Usac_Frame_Length_Of_Index(config.coreSbrFrameLengthIndex, ratio, core, output);
            // Frames come in order: the walk goes on from the entry of the previous frame.
            if (Stts_Cursor >= Mp4_Stts_Entries->size() || frame < Stts_Cursor_First) {
                Stts_Cursor = 0;
                Stts_Cursor_First = 0;
            }
            std::uint64_t first = Stts_Cursor_First;
            for (std::size_t e = Stts_Cursor; e < Mp4_Stts_Entries->size(); ++e) {
                const auto& [count, delta] = (*Mp4_Stts_Entries)[e];
                // With counts 3 and 2, frame 4 passes the first entry (4 - 0 >= 3, first becomes
                // 3) and stops at the second (4 - 3 < 2). The cursor then keeps entry 1 with first
                // frame 3. A frame past all entries gives no message and leaves the cursor as it
                // was.
                if (frame - first >= count) {
                    first += count;
                    continue;
                }
                Stts_Cursor = e;
                Stts_Cursor_First = first;
                // The very last frame of the track may have a shorter duration than the frame
                // length, since the end of the audio is often trimmed. A longer one is still
                // reported.
                const bool last = e + 1 == Mp4_Stts_Entries->size() && frame - first + 1 == count;
                if (delta != output && !(last && delta < output))
                    Add_Compliance_Message("Crosscheck stts sample_count",
                                           "MP4 stts sample_count " + std::to_string(delta) +
                                               " does not match USAC UsacConfig coreCoderFrameLength " +
                                               std::to_string(output),
                                           0, 0);
                break;
            }
        }
        if (Mp4_Sbgp_Runs && independent) {
            // Known only now, after the elements were read; this is why these checks are separate
            // from those at the top of the frame.
            const bool preroll = NumPreRollFrames != -1;
            // A missing AudioPreRoll on the first frame matters only if the container lists a
            // non-empty run starting at frame 0, and is not reported when the exemption is set to
            // a non-zero value.
            if (frame == 0 && !preroll && (!Mp4_FirstFrame_Exemption || *Mp4_FirstFrame_Exemption == 0)) {
                bool starts = false;
                for (const auto& run : *Mp4_Sbgp_Runs)
                    if (run[0] == 0 && run[1] != 0) starts = true;
                if (starts)
                    Add_Compliance_Message("AudioPreRoll GeneralCompliance",
                                           "This is the first frame in this stream but USAC AudioPreRoll is not "
                                           "present",
                                           0, 1);
            }
            if (Mp4_Stss_SampleNumbers) {
                // For an independent frame, one with AudioPreRoll should be listed in stss and not
                // in sbgp, and one without it the other way round. Both tables exist here, so ipf
                // and is_if hold real lookups.
                if (!preroll) {
                    if (ipf)
                        Add_Compliance_Message("Crosscheck stss sample_number",
                                               "MP4 stss indicates this frame is an immediate play-out frame (IPF) "
                                               "but USAC AudioPreRoll is not present",
                                               0, 0);
                    if (!is_if && sbgp)
                        Add_Compliance_Message("Crosscheck sbgp group_description_index",
                                               "MP4 sbgp does not indicate this frame is an independent frame (IF) "
                                               "but USAC AudioPreRoll is not present",
                                               0, 0);
                } else {
                    if (!ipf)
                        Add_Compliance_Message("Crosscheck stss sample_number",
                                               "MP4 stss does not indicate this frame is an immediate play-out frame "
                                               "(IPF) but USAC AudioPreRoll is present",
                                               0, 0);
                    if (is_if && sbgp)
                        Add_Compliance_Message("Crosscheck sbgp group_description_index",
                                               "MP4 sbgp indicates this frame is an independent frame (IF) but USAC "
                                               "AudioPreRoll is present",
                                               0, 0);
                }
            }
        }
    }
    Merge_Pending_Compliance(false);

    // Loss in the outer frame replaces the messages still pending with a single one, as they may
    // be mere results of the loss. Embedded units leave this to the frame that holds them.
    if (PreRoll_Level == 1 && Usac_Data_Lost()) {
        Discard_Pending_Compliance();
        Add_Compliance_Message("UsacFrame GeneralCompliance", Usac_Frame_Out_Of_Data, 0, 0);
        Merge_Pending_Compliance(false);
        // Dependent frames that follow would build on a frame that was not fully read, so they are
        // passed over until the next independent one. The counters move on here so that the next
        // frame is looked up under its own number.
        CurrentConfig.Parse_Ok = false;
        ++Frame_Count;
        if (Frame_Number != No_Value) ++Frame_Number;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Core coder data

void File_Usac::Parse_UsacCoreCoderData(std::uint8_t channels, bool usacIndependencyFlag) {
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named("UsacCoreCoderData");
    // Both mode bits come before any channel data, because the stereo tools that follow depend on
    // the two of them.
    bool core_mode[2] = {};
    for (std::uint8_t ch = 0; ch < channels && ch < 2; ++ch)
        Read_Bit_Flag(core_mode[ch], "core_mode");
    bool tns_present[2] = {};
    if (channels == 2) {
        Parse_StereoCoreToolInfo(tns_present[0], tns_present[1], core_mode[0], core_mode[1], usacIndependencyFlag);
    } else if (channels == 0) {
        Pop_Element();
        return;
    } else {
        // A lone channel has nothing to share. These flags live in the configuration, so without
        // the reset a value from an earlier channel pair would suppress reading this channel's own
        // window information.
        config.common_window = false;
        config.common_tw = false;
    }
    for (std::uint8_t ch = 0; ch < channels && ch < 2 && config.Parse_Ok && !Usac_Data_Lost(); ++ch) {
        if (core_mode[ch]) {
            // The LPD core is not walked: the frame stops here.
            config.Parse_Ok = false;
            break;
        }
        // When both channels of a pair use the same mode, the stereo tool information has already
        // settled the TNS flags; otherwise the channel carries its own bit.
        if (channels != 2 || core_mode[0] != core_mode[1]) Read_Bit_Flag(tns_present[ch], "tns_data_present");
        Push_Element_Named("fd_channel_stream");
        Skip_Bits_UInt8(8, "global_gain");
        if (config.noiseFilling) {
            Skip_Bits_UInt8(3, "noise_level");
            Skip_Bits_UInt8(5, "noise_offset");
        }
        // Parse_ics_info writes both max_sfb entries. That does no harm for the second channel, as
        // the first channel's spectrum has been read by then; the per-channel order of these steps
        // must be kept.
        if (!config.common_window) Parse_ics_info();
        if (config.tw_mdct && !config.common_tw) Parse_tw_data();
        Parse_scale_factor_data(ch);
        if (tns_present[ch]) Parse_tns_data();
        Parse_ac_spectral_data(ch, usacIndependencyFlag);
        // The FAC flag sits right behind the spectral data, so it can be read only if the end of
        // that data was really found.
        if (config.Parse_Ok && !Usac_Data_Lost()) {
            bool fac = false;
            Read_Bit_Flag(fac, "fac_data_present");
            if (fac) config.Parse_Ok = false; // fac_data is not walked
        }
        Pop_Element();
    }
    Pop_Element();
}

// Reads what a channel pair shares and tells the caller, through the two references, which
// channels still carry TNS data of their own.
void File_Usac::Parse_StereoCoreToolInfo(bool& tns_data_present_0, bool& tns_data_present_1, bool core_mode_0,
                                         bool core_mode_1, bool usacIndependencyFlag) {
    Usac_Configuration& config = CurrentConfig;
    tns_data_present_0 = false;
    tns_data_present_1 = false;
    Push_Element_Named("StereoCoreToolInfo");
    // With an LPD channel in the pair there is no shared information and no further bits here; the
    // flags are cleared so that values from an earlier frame do not linger.
    if (core_mode_0 || core_mode_1) {
        config.common_window = false;
        config.common_tw = false;
        Pop_Element();
        return;
    }
    bool tns_active = false;
    Read_Bit_Flag(tns_active, "tns_active");
    Read_Bit_Flag(config.common_window, "common_window");
    if (config.common_window) {
        Parse_ics_info();
        bool common_max_sfb = false;
        Read_Bit_Flag(common_max_sfb, "common_max_sfb");
        // Parse_ics_info has set both entries to the same count. Only when the channels differ is
        // the second read, in 6 bits for a long window and 4 for short ones.
        if (common_max_sfb)
            max_sfb[1] = max_sfb[0];
        else
            Read_Bits_UInt8(num_windows == 1 ? 6 : 4, max_sfb[1], "max_sfb1");
        // Stereo side information covers the bands of the wider channel.
        const std::uint8_t max_sfb_ste = std::max(max_sfb[0], max_sfb[1]);
        std::uint8_t ms_mask = 0;
        Read_Bits_UInt8(2, ms_mask, "ms_mask_present");
        if (ms_mask == 1) {
            Push_Element_Named("ms_used");
            // One flag per band and group: 3 groups with 12 bands take 36 bits. Values 0 and 2 of
            // the mask are followed by no flags.
            Skip_Bits(std::uint64_t(num_window_groups) * max_sfb_ste, "ms_used[g][sfb]");
            Pop_Element();
        } else if (ms_mask == 3 && config.stereoConfigIndex == 0) {
            Parse_cplx_pred_data(max_sfb_ste, usacIndependencyFlag);
        }
    }
    config.common_tw = false;
    if (config.tw_mdct) {
        Read_Bit_Flag(config.common_tw, "common_tw");
        // Shared time-warp data is read once here; with common_tw set the channel streams do not
        // read it again.
        if (config.common_tw) Parse_tw_data();
    }
    if (tns_active) {
        bool common_tns = false, both = false;
        if (config.common_window) Read_Bit_Flag(common_tns, "common_tns");
        Skip_Bit_Flag("tns_on_lr");
        // Shared TNS data is consumed here and both output flags stay false, so neither channel
        // tries to read it a second time.
        if (common_tns) {
            Parse_tns_data();
        } else {
            Read_Bit_Flag(both, "tns_present_both");
            if (both) {
                tns_data_present_0 = tns_data_present_1 = true;
            } else {
                // One bit names the single channel that has TNS: 1 means the second, 0 the first.
                Read_Bit_Flag(tns_data_present_1, "tns_data_present[1]");
                tns_data_present_0 = !tns_data_present_1;
            }
        }
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// FD channel side information

void File_Usac::Parse_ics_info() {
    // Sets the window state that the later steps use: one long window with one group, or eight
    // short windows with one to eight groups.
    Push_Element_Named("ics_info");
    std::uint8_t sequence = 0, sfb = 0, grouping = 0;
    Read_Bits_UInt8(2, sequence, "window_sequence");
    Skip_Bit_Flag("window_shape");
    if (sequence == Usac_Eight_Short_Sequence) {
        Read_Bits_UInt8(4, sfb, "max_sfb");
        Read_Bits_UInt8(7, grouping, "scale_factor_grouping");
    } else {
        Read_Bits_UInt8(6, sfb, "max_sfb");
    }
    // Both channels get the count; a pair with a common window may overwrite the second entry
    // afterwards.
    max_sfb[0] = max_sfb[1] = sfb;
    num_window_groups = 1;
    num_windows = 1;
    if (sequence == Usac_Eight_Short_Sequence) {
        num_windows = 8;
        // The seven bits stand for windows 1 to 7: a 1 joins the window to the group before it, a
        // 0 opens a new group. 1011011 has two zeros and gives 3 groups; 0000000 gives 8, all ones
        // gives 1.
        for (int bit = 6; bit >= 0; --bit)
            if (!((grouping >> bit) & 1)) ++num_window_groups;
    }
    Pop_Element();
}

// The values are not kept; the codewords have variable length and must be walked to reach the data
// behind them.
void File_Usac::Parse_scale_factor_data(std::uint8_t Channel) {
    Push_Element_Named("scale_factor_data");
    // Tracing is switched off for the loop so that the single codewords do not appear in the
    // trace, then put back to what the caller had.
    const bool tracing = Trace_Active;
    Trace_Active = false;
    for (std::uint8_t g = 0; g < num_window_groups && !Usac_Data_Lost(); ++g)
        for (std::uint8_t sfb = 0; sfb < max_sfb[Channel & 1] && !Usac_Data_Lost(); ++sfb)
            if (g != 0 || sfb != 0) Read_Scale_Factor_Codeword("hcod_sf[dpcm_sf[g][sfb]]");
    Trace_Active = tracing;
    Pop_Element();
}

// Walks the filters of each window to consume their bits. The field widths depend on num_windows,
// so the window information must be the one of this channel.
void File_Usac::Parse_tns_data() {
    Push_Element_Named("tns_data");
    const bool tracing = Trace_Active;
    Trace_Active = false;
    const bool long_window = num_windows == 1;
    for (std::uint8_t w = 0; w < num_windows && !Usac_Data_Lost(); ++w) {
        std::uint8_t filters = 0;
        Read_Bits_UInt8(long_window ? 2 : 1, filters, "n_filt[w]");
        // Without filters the window has no resolution bit either.
        if (filters == 0) continue;
        std::uint8_t resolution = 0;
        Read_Bits_UInt8(1, resolution, "coef_res[w]");
        for (std::uint8_t f = 0; f < filters && !Usac_Data_Lost(); ++f) {
            std::uint8_t order = 0;
            Skip_Bits_UInt8(long_window ? 6 : 4, "length[w][filt]");
            Read_Bits_UInt8(long_window ? 4 : 3, order, "order[w][filt]");
            // A filter of order 0 ends after its order field: direction, compression and
            // coefficients are absent.
            if (order == 0) continue;
            std::uint8_t compress = 0;
            Skip_Bit_Flag("direction[w][filt]");
            Read_Bits_UInt8(1, compress, "coef_compress[w][filt]");
            // A coefficient takes 3 or 4 bits by resolution, one less when compressed. Order 5
            // with resolution 1 and compression 1 gives 5 * 3 = 15 bits.
            Skip_Bits(std::uint64_t(order) * (resolution + 3u - compress), "coef[w][filt][i]");
        }
    }
    Trace_Active = tracing;
    Pop_Element();
}

void File_Usac::Parse_tw_data() {
    Push_Element_Named("tw_data");
    bool present = false;
    Read_Bit_Flag(present, "tw_data_present");
    // The 16 ratios of 3 bits each, 48 bits in all, are there only when the flag is set.
    if (present) Skip_Bits(16 * 3, "tw_ratio[i]");
    Pop_Element();
}

// Works in two passes, because the flags of all groups come before the first coefficient.
void File_Usac::Parse_cplx_pred_data(std::uint8_t MaxSfbSte, bool IndependencyFlag) {
    Push_Element_Named("cplx_pred_data");
    bool all = false;
    Read_Bit_Flag(all, "cplx_pred_all");
    // Prediction flags of the even bands (an odd band shares its even neighbour's flag), per group.
    bool used[8][64] = {};
    for (std::uint8_t g = 0; g < num_window_groups && g < 8 && !Usac_Data_Lost(); ++g)
        for (std::uint8_t sfb = 0; sfb < MaxSfbSte && sfb < 64; sfb = static_cast<std::uint8_t>(sfb + 2)) {
            if (all)
                used[g][sfb] = true;
            else
                Read_Bit_Flag(used[g][sfb], "cplx_pred_used[g][sfb]");
        }
    Skip_Bit_Flag("pred_dir");
    bool complex = false;
    Read_Bit_Flag(complex, "complex_coef");
    // An independent frame may not refer to the previous one, so both bits that do so are absent
    // there and must not be read.
    if (complex && !IndependencyFlag) Skip_Bit_Flag("use_prev_frame");
    if (!IndependencyFlag) Skip_Bit_Flag("delta_code_time");
    for (std::uint8_t g = 0; g < num_window_groups && g < 8 && !Usac_Data_Lost(); ++g)
        for (std::uint8_t sfb = 0; sfb < MaxSfbSte && sfb < 64 && !Usac_Data_Lost();
             sfb = static_cast<std::uint8_t>(sfb + 2)) {
            if (!used[g][sfb]) continue;
            // The real part is present for each flagged band pair; the imaginary part follows it
            // directly, and only with complex prediction.
            Read_Scale_Factor_Codeword("dpcm_alpha_q_re[g][sfb]");
            if (complex) Read_Scale_Factor_Codeword("dpcm_alpha_q_im[g][sfb]");
        }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Spectral data

void File_Usac::Parse_ac_spectral_data(std::uint8_t Channel, bool IndependencyFlag) {
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named("ac_spectral_data");
    // An independent frame does not carry the flag, since its context is reset in any case.
    bool reset = true;
    if (!IndependencyFlag) Read_Bit_Flag(reset, "arith_reset_flag");
    const bool tracing = Trace_Active;
    Trace_Active = false;

    const std::uint32_t fs = Usac_Sampling_Frequency_Of_Index(config.usacSamplingFrequencyIndex);
    std::uint8_t ratio = 0;
    std::uint16_t core = 0, output = 0;
    Usac_Frame_Length_Of_Index(config.coreSbrFrameLengthIndex, ratio, core, output);
    std::uint8_t index = config.usacSamplingFrequencyIndex;
    // The band tables go by the rate at which the core runs, scaled to a 1024-line frame. At 48000
    // Hz, core 1024 with output 2048 gives 48000 * 4 / 8 = 24000; core 768 without SBR gives
    // 64000, and core 768 with output 2048 gives 64000 * 3 / 8 = 24000. Core 1024 without SBR
    // keeps the configured index.
    if (core == 768 || ratio != 0) {
        double f = fs;
        const double output_quarters = output / 256.0;
        if (core == 768) {
            f = f * 4.0 / 3.0;
            if (ratio != 0) f = f * 3.0 / output_quarters;
        } else {
            f = f * 4.0 / output_quarters;
        }
        index = Get_Sampling_Frequency_Index(static_cast<std::int64_t>(std::floor(f + 0.5)), false);
    }
    const std::uint16_t* table = index < 13 ? Aac_Swb_Offsets(num_windows != 1, index) : nullptr;
    if (!table || fs == 0 || core == 0) {
        if (fs != 0)
            Add_Compliance_Message("acSpectralData Cohenrecy",
                                   "Issue in acSpectralData while computing sampling_frequency_index_swb", 0, 0);
        // Without band offsets the number of coded lines is unknown, so the spectrum cannot be
        // walked. Tracing is put back before this early return as well.
        config.Parse_Ok = false;
        Trace_Active = tracing;
        Pop_Element();
        return;
    }
    // N is twice the number of lines in one window: for core 1024 it is 2048 for a long window and
    // 256 for each of the eight short ones.
    const std::uint16_t N =
        num_windows == 1 ? static_cast<std::uint16_t>(2 * core) : static_cast<std::uint16_t>(2 * core / 8);
    const std::uint8_t sfb = max_sfb[Channel & 1];
    // Entry 0 of the table is the number of bands and entry 1 + sfb the first line after sfb
    // bands. A band count beyond the table gives lg 0, so no lines are read.
    std::uint16_t lg = sfb <= table[0] ? table[1 + sfb] : 0;
    // The tables can reach further than the window does: with core 768, an offset of 1024 is cut
    // to 768.
    lg = std::min<std::uint16_t>(lg, N / 2);
    for (std::uint8_t w = 0; w < num_windows && config.Parse_Ok && !Usac_Data_Lost(); ++w)
        Parse_arithData(Channel, N, lg, N / 2, reset && w == 0);
    Trace_Active = tracing;
    Pop_Element();
}

// Decodes the spectrum of one window, not for its values but to find where its bits end, as the
// stream gives no length. lg is the number of coded lines and N twice the window's lines. The
// neighbourhood left in the context is what the next window of this channel is decoded from.
void File_Usac::Parse_arithData(std::uint8_t Channel, std::uint16_t N, std::uint16_t lg, std::uint16_t HalfN,
                                bool ResetFlag) {
    Usac_Configuration& config = CurrentConfig;
    static_cast<void>(HalfN);
    if (lg > 1024) {
        Add_Compliance_Message("arithData GeneralCompliance", "lg is more than 1024", 0, 0);
        // When N is out of range too, control goes on so that the check below can report that as
        // well; both ways end in a return.
        if (N <= 4096) {
            config.Parse_Ok = false;
            return;
        }
    }
    if (N > 4096) {
        Add_Compliance_Message("arithData GeneralCompliance", "N is more than 4096", 0, 0);
        config.Parse_Ok = false;
        return;
    }
    // The slots are set while a channel element is being parsed; outside one there is no context
    // to work with.
    if (!Arith_Slots) {
        config.Parse_Ok = false;
        return;
    }
    Usac_Arith_Context& context = (*Arith_Slots)[Channel & 1];
    // Previous is the spectrum of the window before, Current the one being decoded. A reset makes
    // the former window look empty, so nothing from earlier windows is needed.
    if (ResetFlag) {
        context.Previous.fill(0);
    } else {
        if (context.Previous_N == 0xFFFF) return; // no context to continue from: nothing can be read
        if (N == 0 && lg != 0) {
            Add_Compliance_Message("arithData GeneralCompliance", "N is 0", 0, 0);
            config.Parse_Ok = false;
            return;
        }
        if (N != 0) {
            // The former window may have had another length, so its slots are stretched or thinned
            // to fit. From N 2048 to 256 the ratio is 8 and slot 5 takes old slot 40; from 256 to
            // 2048 it is 0.125 and slot 17 takes old slot 2. One slot covers two lines, hence N /
            // 4 slots.
            const float ratio = static_cast<float>(context.Previous_N) / static_cast<float>(N);
            for (std::size_t j = 0; j + 1 <= N / 4u && j < Usac_Arith_Context::Size; ++j) {
                const auto from = static_cast<std::size_t>(static_cast<float>(j) * ratio);
                context.Previous[j] = context.Current[std::min(from, Usac_Arith_Context::Size - 1)];
            }
        }
    }
    // Stored only after the ratio above has used the old value.
    context.Previous_N = N;
    if (lg == 0) {
        // A slot holds a + b + 1, so 1 is the mark of two zero lines. An empty window takes no
        // bits but still has to leave a valid context.
        context.Current.fill(1);
        return;
    }
    const Usac_Arith_Tables* tables = Arith_Tables;
    if (!tables || !tables->Hash || !tables->Lookup || !tables->Cf_M || !tables->Cf_R) {
        // Without the tables the end of the data cannot be found: the frame stops here.
        config.Parse_Ok = false;
        return;
    }

    Push_Element_Named("arithData");
    // The decoder works on the reader directly (no trace, no allocation per symbol); the reader is moved to the
    // data's end afterwards.
    vosk::Msb_Bit_Reader& reader = Bit_Reader;
    // A copy of the reader at the first bit: the decoder reads ahead of the data's end, so the
    // position is restored from here later.
    const vosk::Msb_Bit_Reader start = reader;
    std::uint64_t consumed = 0, missing = 0;
    const auto next_bit = [&]() -> std::uint32_t {
        // The read-ahead may pass the end of the payload although the data itself is complete.
        // Zero bits are supplied and counted instead of failing at once; up to 14 of them still
        // give a length that fits.
        if (reader.Bits_Remaining == 0) {
            ++missing;
            return 0;
        }
        ++consumed;
        return reader.Read_Bit() ? 1 : 0;
    };
    std::uint32_t low = 0, high = 0xFFFF, value = 0;
    for (int i = 0; i < 16; ++i)
        value = (value << 1) | next_bit();
    // Decodes one symbol. Frequencies are scaled to 14 bits and symbol s owns the range from cf[s]
    // up to cf[s - 1]. With the start interval, value 0x8000 gives cum 8192; for a table 9000,
    // 4000, 0 that selects symbol 1 and narrows the interval to 16000..35999.
    const auto decode = [&](const std::uint16_t* cf, std::uint32_t count) -> std::uint32_t {
        const std::uint32_t range = high - low + 1;
        const std::uint32_t cum = (((value - low) << 14) + 0x3FFF) / range;
        // The first symbol whose cumulative frequency is not above cum (the entries decrease to 0).
        std::uint32_t first = 0, last = count - 1;
        while (first < last) {
            const std::uint32_t middle = (first + last) / 2;
            if (cf[middle] > cum)
                first = middle + 1;
            else
                last = middle;
        }
        const std::uint32_t symbol = first;
        // high is computed first because it needs the old low. Symbol 0 has no upper neighbour and
        // keeps high as it is.
        if (symbol > 0) high = low + ((range * cf[symbol - 1]) >> 14) - 1;
        low = low + ((range * cf[symbol]) >> 14);
        for (;;) {
            // The interval is doubled while it lies wholly in the lower half (nothing to
            // subtract), the upper half or the middle two quarters. Each doubling takes in one new
            // bit, and this keeps the interval wide enough for the next symbol.
            if (high < 0x8000) {
            } else if (low >= 0x8000) {
                low -= 0x8000;
                high -= 0x8000;
                value -= 0x8000;
            } else if (low >= 0x4000 && high < 0xC000) {
                low -= 0x4000;
                high -= 0x4000;
                value -= 0x4000;
            } else {
                break;
            }
            low = 2 * low;
            high = 2 * high + 1;
            value = (2 * value + next_bit()) & 0x1FFFF;
        }
        return symbol;
    };
    // Finds the probability model for a context key. Hash entries are sorted by the key in their
    // upper bits and hold the model in the low six. A key that is not listed takes its model from
    // Lookup, at the index where the search closed in.
    const auto model_of = [tables](std::uint32_t key) -> std::uint8_t {
        std::int32_t i_min = -1, i_max = static_cast<std::int32_t>(Usac_Arith_Tables::Hash_Size) - 1;
        while (i_max - i_min > 1) {
            const std::int32_t i = i_min + (i_max - i_min) / 2;
            const std::uint32_t entry = tables->Hash[i];
            if (key < (entry >> 8))
                i_max = i;
            else if (key > (entry >> 8))
                i_min = i;
            else
                return static_cast<std::uint8_t>(entry & 0x3F);
        }
        return static_cast<std::uint8_t>(tables->Lookup[i_max] & 0x3F);
    };

    const std::size_t tuples = std::min<std::size_t>(lg / 2, Usac_Arith_Context::Size);
    const std::size_t quarter = N / 4u;
    // Preloads slot 0 of the former window one nibble too high, so that the shift at the top of
    // the loop brings it into place.
    std::uint32_t c = static_cast<std::uint32_t>(context.Previous[0] & 15) << 12;
    std::uint64_t nonzero = 0;
    std::size_t i = 0;
    for (; i < tuples; ++i) {
        // The key holds, from bit 12 down, the former window's slots i + 1, i and i - 1, then the
        // current slot i - 1. With former slots 3, 5, 2 the key is 0x5300 for i = 0 and 0x2530
        // plus the current slot 0 for i = 1. The mask drops the old lowest nibble and the flag in
        // bit 16.
        c = (c >> 4) & 0xFF0;
        if (i + 1 < quarter && i + 1 < Usac_Arith_Context::Size)
            c += static_cast<std::uint32_t>(context.Previous[i + 1]) << 12;
        if (i > 0) c += context.Current[i - 1];
        // Each slot is at least 1, so a sum below 5 means that the last three pairs were zero
        // except for at most a single 1. Bit 16 selects other models for such quiet stretches.
        if (i >= 4 && context.Current[i - 1] + context.Current[i - 2] + context.Current[i - 3] < 5) c += 0x10000;
        std::uint32_t lev = 0, esc_nb = 0, m = 0;
        for (;;) {
            m = decode(tables->Cf_M[model_of(c + (esc_nb << 17))], 17);
            // Symbol 16 is an escape: the pair has one more low bit plane, and the next symbol is
            // decoded with a key that includes the escape count, capped at 7. The 24th escape is
            // treated as an error.
            if (m != 16) break;
            ++lev;
            esc_nb = std::min<std::uint32_t>(lev, 7);
            if (lev == 24) {
                Add_Compliance_Message("arithData GeneralCompliance", "Issue detected while computing lev", 0, 0);
                config.Parse_Ok = false;
                Pop_Element();
                return;
            }
        }
        // The symbol packs the top two bits of both magnitudes: m = 6 gives a = 2 and b = 1.
        std::uint32_t a = m & 3, b = m >> 2;
        if (m == 0 && lev > 0) break; // stop symbol: the remaining 2-tuples are zero
        if (m > 0 && lev > 0)
            for (std::uint32_t plane = 0; plane < lev; ++plane) {
                // Each plane symbol adds one low bit to both values, with a model chosen by which
                // of them is still zero. From a = 2, b = 1, a symbol of 3 gives a = 5, b = 3.
                const std::uint32_t r = decode(tables->Cf_R[a == 0 ? 1 : b == 0 ? 0 : 2], 4);
                a = (a << 1) | (r & 1);
                b = (b << 1) | ((r >> 1) & 1);
            }
        // Every non-zero line has a sign bit, and these are stored together after the arithmetic
        // data, so they are counted here and skipped at the end.
        nonzero += (a != 0) + (b != 0);
        // The cap at 15 keeps a slot within its nibble of the key: a = 5, b = 3 is stored as 9,
        // larger pairs as 15.
        context.Current[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(a + b + 1, 15));
    }
    // Pairs after a stop symbol and those beyond lg count as zero; stale slots from the former
    // window would mislead the next one.
    std::fill(context.Current.begin() + static_cast<std::ptrdiff_t>(i), context.Current.end(), 1);

    // The decoder read 14 bits past the data's end (16 bits of start value, 2 of them the data's).
    reader = start;
    // With 10 bits taken in after the 16 start bits, 26 were read and the data is 12 bits long.
    const std::uint64_t length = consumed + missing >= 14 ? consumed + missing - 14 : 0;
    Skip_Bits(length, "arith_data");
    if (!Usac_Data_Lost()) Skip_Bits(nonzero, "s");
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Extension elements and AudioPreRoll

void File_Usac::Parse_UsacExtElement(std::uint64_t element_index, bool usacIndependencyFlag) {
    // A copy, not a reference: an AudioPreRoll in this element can replace CurrentConfig together
    // with its ElementList while the element is still in use.
    const Usac_Element element = CurrentConfig.ElementList[element_index];
    const std::uint32_t type = element.Type >> 2;
    const bool preroll = type == Usac_Ext_AudioPreRoll;
    Push_Element_Named("UsacExtElement");
    if (type < 5 && Trace_Active) Trace_ElementInfo_Add_Text(Usac_Frame_Ext_Names[type]);
    bool present = false;
    Read_Bit_Flag(present, "usacExtElementPresent");
    if (!present) {
        if (usacIndependencyFlag && preroll && PreRoll_Level == 1 && Mp4_Sbgp_Present && !*Mp4_Sbgp_Present &&
            !Usac_Data_Lost())
            Add_Compliance_Message("Crosscheck sbgp roll_distance",
                                   "MP4 sbgp is not present and this is an independent frame (IF), seeking is not "
                                   "optimal",
                                   0, 2);
        Pop_Element();
        return;
    }
    bool use_default = false;
    std::uint64_t length = 0;
    Read_Bit_Flag(use_default, "usacExtElementUseDefaultLength");
    if (use_default) {
        if (preroll)
            Add_Compliance_Message("UsacExtElement usacExtElementUseDefaultLength",
                                   "AudioPreRoll usacExtElementUseDefaultLength is 1 but only 0 is allowed", 0, 0);
        // The default length comes from the configuration; otherwise the length is in the frame,
        // in bytes like the default.
        length = element.usacExtElementDefaultLength;
    } else {
        std::uint8_t first = 0;
        Read_Bits_UInt8(8, first, "usacExtElementPayloadLength");
        length = first;
        if (first == 255) {
            std::uint16_t more = 0;
            Read_Bits_UInt16(16, more, "valueAdd");
            // 255 is the escape value and the 16-bit field is added with an offset of -2, so 255
            // followed by 2 means 255 bytes.
            length = more + 253u;
        }
    }
    if (element.usacExtElementPayloadFrag) {
        Skip_Bit_Flag("usacExtElementStart");
        Skip_Bit_Flag("usacExtElementStop");
    }
    if (Usac_Data_Lost()) {
        Pop_Element();
        return;
    }
    if (preroll) {
        if (PreRoll_Level > 1) {
            Add_Compliance_Message("UsacExtElement usacExtElementPresent",
                                   "AudioPreRoll usacExtElementPresent is 1 for AudioPreRoll inside AudioPreRoll", 0,
                                   0);
        } else if (length == 0) {
            // An empty payload is an AudioPreRoll with no frames: 0 instead of -1 makes the outer
            // frame's checks treat it as present.
            NumPreRollFrames = 0;
            if (Frame_Count == 0) Check_PreRoll_Count(SavedConfig, 0, "AudioPreRoll numPreRollFrames");
            Pop_Element();
            return;
        }
    }
    if (length != 0) {
        const std::uint64_t bits = length * 8;
        // The length is checked before the payload is opened, so a wrong length cannot reach
        // beyond the enclosing data.
        if (bits > Bit_Reader.Bits_Remaining) {
            Mark_Data_Untrusted("Too big");
        } else {
            Bounded_Payload_State state;
            // The payload is read within its own limits, so whatever the parser leaves or fails to
            // read, End_Bounded_Payload must be reached with the same state to close it.
            Begin_Bounded_Payload(state, bits);
            if (preroll)
                Parse_AudioPreRoll();
            else if (type == 0)
                Skip_Bits(bits, "(Not parsed)");
            else
                Skip_Bits(bits, "Unknown");
            const std::string name =
                type < 5 ? std::string(Usac_Frame_Payload_Names[type]) : "usacExtElementType" + std::to_string(type);
            End_Bounded_Payload(state, name.c_str());
        }
    }
    Pop_Element();
}

// Reads an optional configuration and then whole access units, which run through Parse_UsacFrame
// with the configuration just read. If data is lost on the way, CurrentConfig goes back to
// SavedConfig with Parse_Ok cleared, so parsing resumes at an independent frame.
void File_Usac::Parse_AudioPreRoll() {
    Push_Element_Named("AudioPreRoll");
    std::uint32_t config_length = 0;
    Read_Escaped_Value(config_length, 4, 4, 8, "configLen");
    if (Usac_Data_Lost()) {
        Pop_Element();
        CurrentConfig = SavedConfig;
        CurrentConfig.Parse_Ok = false;
        return;
    }
    if (config_length == 0) {
        // Without an embedded configuration the outer frame goes on with the saved one. Inside an
        // embedded unit the configuration in force is left alone.
        if (PreRoll_Level < 2) {
            CurrentConfig = SavedConfig;
            Add_Compliance_Message("AudioPreRoll configLen",
                                   "configLen is 0 but it is recommended to have a preroll config", 0, 1);
        }
    } else {
        const std::uint64_t bits = std::uint64_t(config_length) * 8;
        if (bits > Bit_Reader.Bits_Remaining) {
            Mark_Data_Untrusted("Too big");
            Pop_Element();
            CurrentConfig.Parse_Ok = false;
            return;
        }
        // Only the outer AudioPreRoll may replace the configuration; one nested in an embedded
        // unit has it skipped by length.
        if (PreRoll_Level < 2) {
            Push_Element_Named("Config");
            Bounded_Payload_State state;
            Begin_Bounded_Payload(state, bits);
            Parse_UsacConfig(state.Odd_Bits);
            // The loss is noted while the configuration's payload is still open, and decides below
            // whether the new configuration is kept.
            const bool lost = Usac_Data_Lost();
            if (lost) CurrentConfig.Parse_Ok = false;
            End_Bounded_Payload(state, "AudioPreRoll UsacConfig");
            if (lost) {
                // A damaged configuration gives back the last complete one; frames resume at the next
                // independent frame.
                CurrentConfig = SavedConfig;
                CurrentConfig.Parse_Ok = false;
            }
            Pop_Element();
        } else {
            Skip_Bits(bits, "Config");
        }
    }
    Skip_Bit_Flag("applyCrossfade");
    Skip_Bit_Flag("reserved");
    std::uint32_t count = 0;
    Read_Escaped_Value(count, 2, 4, 0, "numPreRollFrames");
    // Set after the configuration was handled, and the count is then checked against
    // CurrentConfig, which may be the one just read.
    NumPreRollFrames = static_cast<std::int32_t>(count);
    if (!Usac_Data_Lost()) Check_PreRoll_Count(CurrentConfig, count, "AudioPreRoll numPreRollFrames");
    for (std::uint32_t i = 0; i < count && !Usac_Data_Lost(); ++i) {
        Push_Element_Named("PreRollFrame");
        std::uint32_t au_length = 0;
        Read_Escaped_Value(au_length, 16, 16, 0, "auLen");
        if (Usac_Data_Lost()) {
            Pop_Element();
            break;
        }
        if (au_length == 0)
            Add_Compliance_Message("AudioPreRoll auLen", "auLen is 0 but preroll frame shall not be empty", 0, 0);
        const std::uint64_t bits = std::uint64_t(au_length) * 8;
        if (bits > Bit_Reader.Bits_Remaining) {
            Mark_Data_Untrusted("Too big");
            Pop_Element();
            CurrentConfig.Parse_Ok = false;
            break;
        }
        // Embedded units are parsed from the outer level only. An AudioPreRoll inside one of them
        // has its units skipped, which limits the recursion to one step.
        if (PreRoll_Level < 2) {
            const std::uint8_t level = PreRoll_Level;
            // The nested Parse_UsacFrame sets NumPreRollFrames back to -1, so the count of this
            // AudioPreRoll is kept and restored; otherwise the outer frame would take it as
            // absent.
            const std::int32_t kept = NumPreRollFrames;
            // From level 1 the units get 2, 3, 4 and so on, which lets Parse_UsacFrame recognise
            // the first. The cap keeps the value within 8 bits.
            PreRoll_Level = static_cast<std::uint8_t>(std::min<std::uint32_t>(level + i + 1, 255));
            Push_Element_Named("AccessUnit");
            Bounded_Payload_State state;
            Begin_Bounded_Payload(state, bits);
            // The frame is told how many bits to leave unread, so it treats a surplus as padding
            // or extra bytes within this payload.
            Parse_UsacFrame(state.Odd_Bits);
            if (Usac_Data_Lost()) CurrentConfig.Parse_Ok = false;
            End_Bounded_Payload(state, "UsacFrame");
            Pop_Element();
            PreRoll_Level = level;
            NumPreRollFrames = kept;
        } else {
            Skip_Bits(bits, "AccessUnit");
        }
        Pop_Element();
    }
    Pop_Element();
    // Covers loss in any unit of the loop: a configuration taken from this AudioPreRoll is dropped
    // together with it.
    if (Usac_Data_Lost()) {
        CurrentConfig = SavedConfig;
        CurrentConfig.Parse_Ok = false;
    }
}

} // namespace orbicle
