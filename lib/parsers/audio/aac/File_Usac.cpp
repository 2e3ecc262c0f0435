// The USAC parser core: construction, the profile inputs, the conformance store (recording, merging, publication),
// bounded payloads and the profile, level and CMAF cross-check of a configuration.
#include "parsers/audio/aac/File_Usac.h"

#include "config/Global_Config.h"

#include <algorithm>

namespace orbicle {

namespace {

// Indexed by the level of a finding: 0, 1 and 2 select the same slot here, in PendingCompliance
// and in ComplianceTotals, so the three must keep one order.
constexpr const char* Usac_Compliance_Level_Names[3] = {"Errors", "Warnings", "Infos"};

constexpr const char* Usac_Out_Of_Data_Text = "Bitstream parsing ran out of data to read before the end of the syntax "
                                              "was reached, most probably the bitstream is malformed";

// Maximum channel count and sampling-frequency code (maximum 24000 << (code - 1) Hz) of the levels of the
// Extended HE AAC profile (ISO/IEC 14496-3 Table 1.14).
struct Usac_Level_Limit {
    std::uint8_t Channels;
    std::uint8_t Frequency_Code;
};
// Indexed directly by the level number. Crosscheck_Profile_Level reads entries 2 to 5 only, where
// code 2 gives 24000 << 1 = 48000 Hz.
constexpr Usac_Level_Limit Usac_Level_Limits[8] = {{1, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {0, 0}};

constexpr std::uint8_t Usac_Profile_Baseline = 17;
constexpr std::uint8_t Usac_Profile_Extended_He_Aac = 18;

// A message mask of 0 applies to every stream. Otherwise one shared bit is enough: message 6 on
// stream 2 is kept, message 4 on stream 2 is excluded.
bool Usac_Mask_Excludes(std::uint8_t message_mask, std::uint8_t stream_mask) {
    return message_mask != 0 && (message_mask & stream_mask) == 0;
}

// " (frames 3+4+...)", " (conf & frame 12)"; empty for a finding met only in a configuration.
std::string Usac_Occurrence_Suffix(const std::vector<Compliance_Occurrence>& occurrences) {
    if (occurrences.empty() || (occurrences.size() == 1 && occurrences[0].FrameNumber == -1)) return {};
    std::size_t first = 0;
    std::string text = " (";
    // Relies on Merge_Pending_Compliance putting the configuration occurrence first. The list -1,
    // 3, 4 becomes " (conf & frames 3+4)", with the plural decided by the entries after the first.
    if (occurrences.size() > 1 && occurrences[0].FrameNumber == -1) {
        text += "conf & ";
        first = 1;
    }
    text += "frame";
    if (occurrences.size() - first > 1) text += 's';
    text += ' ';
    for (std::size_t i = first; i < occurrences.size(); ++i) {
        const Compliance_Occurrence& occurrence = occurrences[i];
        // Past the leading configuration entry, a frame number of -1 is the marker that the merge
        // appends when the list is full.
        if (occurrence.FrameNumber == -1) {
            text += "...";
        } else {
            text += std::to_string(occurrence.FrameNumber);
            if (occurrence.PreRollFrameIndex != -1) text += '.' + std::to_string(occurrence.PreRollFrameIndex);
        }
        text += '+';
    }
    // Each entry has added a '+', so the last one is overwritten by the closing parenthesis.
    text.back() = ')';
    return text;
}

} // namespace

File_Usac::File_Usac() = default;

File_Usac::~File_Usac() = default;

void File_Usac::Start_Input(std::uint64_t source_size) {
    File__Analyze::Start_Input(source_size);
    Warnings_As_Errors = Global_Config::Instance().Get_Warnings_Are_Errors();
}

// Bits are only added to ProfileMask, so whatever was set before stays. A profile other than these
// two leaves the mask as it was.
void File_Usac::Set_Audio_Profile_Level(std::uint8_t code) {
    AudioProfileLevel = Get_Audio_Profile_Level_Pair(code);
    if (AudioProfileLevel.Profile == Usac_Profile_Baseline) ProfileMask |= Profile_Baseline_Usac;
    if (AudioProfileLevel.Profile == Usac_Profile_Extended_He_Aac) ProfileMask |= Profile_Extended_He_Aac;
}

// ---------------------------------------------------------------------------------------------------------------
// Conformance store

void File_Usac::Add_Compliance_Message(const std::string& field_name, const std::string& message,
                                       std::uint8_t profile_mask, std::uint8_t level) {
    if (level > 2) level = 2;
    // Promotion comes after the clamp and touches warnings alone; infos stay infos. A promoted
    // warning is then compared for duplicates among the errors.
    if (level == 1 && Warnings_As_Errors) level = 0;
    std::vector<Compliance_Message>& pending = PendingCompliance[level];
    // The pre-roll index is not compared, so a finding repeated before the next merge keeps only
    // its first occurrence.
    for (const Compliance_Message& known : pending)
        if (known.ProfileMask == profile_mask && known.FieldName == field_name && known.Message == message) return;
    // Pending findings are merged after every configuration and frame; within one, the distinct texts are bounded
    // like the totals.
    if (pending.size() >= Compliance_Totals_Limit) return;
    Compliance_Message record;
    record.FieldName = field_name;
    record.Message = message;
    record.ProfileMask = profile_mask;
    Compliance_Occurrence occurrence;
    // Level 2 gives pre-roll index 0, level 3 gives index 1; below 2 the index stays -1. The frame
    // number also stays -1 until the merge fills it in.
    if (PreRoll_Level >= 2) occurrence.PreRollFrameIndex = PreRoll_Level - 2;
    record.Occurrences.push_back(occurrence);
    pending.push_back(std::move(record));
}

// Drops what was recorded since the last merge; the totals already merged are left alone.
void File_Usac::Discard_Pending_Compliance() {
    for (std::vector<Compliance_Message>& pending : PendingCompliance)
        pending.clear();
}

// Moves the pending findings into the totals and empties the pending lists. A finding is the same
// one when profile mask, field name and text all match, as in Add_Compliance_Message; it then
// gains an occurrence instead of a new entry. In configuration mode the occurrence carries frame
// number -1.
void File_Usac::Merge_Pending_Compliance(bool configuration_mode) {
    const std::uint64_t frame = Frame_Number != No_Value ? Frame_Number : Frame_Count;
    // The cap keeps a huge unsigned count from turning negative, where it could be taken for the
    // -1 that marks a configuration.
    const auto frame_number = static_cast<std::int64_t>(std::min<std::uint64_t>(frame, INT64_MAX));
    for (std::size_t level = 0; level < 3; ++level) {
        std::vector<Compliance_Message>& totals = ComplianceTotals[level];
        for (const Compliance_Message& pending : PendingCompliance[level]) {
            const auto known = std::find_if(totals.begin(), totals.end(), [&pending](const Compliance_Message& m) {
                return m.ProfileMask == pending.ProfileMask && m.FieldName == pending.FieldName &&
                       m.Message == pending.Message;
            });
            if (known != totals.end()) {
                std::vector<Compliance_Occurrence>& occurrences = known->Occurrences;
                // Up to eight occurrences are listed. A configuration occurrence goes to the
                // front, and only once, because the suffix text looks for it there.
                if (occurrences.size() < Compliance_Occurrences_Listed) {
                    if (!configuration_mode)
                        occurrences.push_back({frame_number, pending.Occurrences.empty()
                                                                 ? -1
                                                                 : pending.Occurrences[0].PreRollFrameIndex});
                    else if (occurrences.empty() || occurrences[0].FrameNumber != -1)
                        occurrences.insert(occurrences.begin(), Compliance_Occurrence());
                } else if (occurrences.size() == Compliance_Occurrences_Listed) {
                    // This ninth entry is the "..." marker. With it the size matches neither
                    // branch, so later occurrences leave the list unchanged.
                    occurrences.push_back(Compliance_Occurrence());
                }
                continue;
            }
            // Only findings new to the totals are tested here. Publish_Compliance tests all of
            // them again, against the mask as it stands then.
            if (Usac_Mask_Excludes(pending.ProfileMask, ProfileMask)) continue;
            if (totals.size() >= Compliance_Totals_Limit) {
                if (!Compliance_Limit_Noted && Trace_Active)
                    Trace_ElementInfo_Add_Text("Too many distinct conformance findings, later ones are not kept");
                // Set even when tracing is off, so the note is attempted for the first overflow
                // only. Findings already in the totals still gain occurrences after the limit is
                // reached.
                Compliance_Limit_Noted = true;
                continue;
            }
            totals.push_back(pending);
            // The copied occurrence still has frame number -1. A frame replaces it here; a
            // configuration keeps it, and its pre-roll index is kept either way.
            if (!configuration_mode && !totals.back().Occurrences.empty())
                totals.back().Occurrences[0].FrameNumber = frame_number;
        }
        PendingCompliance[level].clear();
    }
}

void File_Usac::Publish_Compliance() {
    // The cross-check must come first: it records pending findings and may add a bit to
    // ProfileMask, and both affect the steps below. Merging in configuration mode gives its new
    // findings no frame number.
    if (SavedConfig_Present) Crosscheck_Profile_Level(SavedConfig);
    Merge_Pending_Compliance(true);
    for (std::size_t level = 0; level < 3; ++level) {
        std::vector<Compliance_Message>& totals = ComplianceTotals[level];
        totals.erase(std::remove_if(totals.begin(), totals.end(),
                                    [this](const Compliance_Message& m) {
                                        return Usac_Mask_Excludes(m.ProfileMask, ProfileMask);
                                    }),
                     totals.end());
        if (totals.empty()) continue;
        // The Audio stream is created only once a level has something to publish.
        if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
        const std::string level_field = std::string("Conformance") + Usac_Compliance_Level_Names[level];
        // The value counts distinct findings, not their occurrences.
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, level_field.c_str(), totals.size(), 10, true);
        for (const Compliance_Message& message : totals) {
            // The group fields: "ConformanceErrors Crosscheck", "ConformanceErrors Crosscheck AudioSampleEntry" ...
            for (std::size_t space = message.FieldName.find(' ', 1); space != std::string::npos;
                 space = message.FieldName.find(' ', space + 1)) {
                // The search for spaces starts at position 1, so a field name that begins with a
                // space, as End_Bounded_Payload builds for a null name, yields no empty group.
                const std::string group = level_field + ' ' + message.FieldName.substr(0, space);
                if (Query_Field_By_Name_Ref(StreamKind::Audio, 0, group.c_str()).empty())
                    Fill_Field_By_Name(StreamKind::Audio, 0, group.c_str(), u"Yes");
            }
            const std::string name = level_field + ' ' + message.FieldName;
            Fill_Field_By_Name_String(StreamKind::Audio, 0, name.c_str(),
                                      message.Message + Usac_Occurrence_Suffix(message.Occurrences), true);
        }
        // A later call does not publish these findings a second time.
        totals.clear();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Bounded payloads
//
// The reader is limited by lowering its count of remaining bits by whole bytes, so that the bits of the current
// byte stay as they are; its position is rebuilt from the end of its data, which the limit does not move.

void File_Usac::Begin_Bounded_Payload(Bounded_Payload_State& state, std::uint64_t bits) {
    // A copy of the pending findings lets End_Bounded_Payload drop those made inside a payload
    // that ran out of data.
    state.Pending = PendingCompliance;
    const std::uint64_t remaining = Bit_Reader.Bits_Remaining;
    // Next_Byte lies after the partly read current byte, so only whole bytes count: with 100 bits
    // remaining, 4 are in the current byte and the end is 12 bytes on.
    state.Data_End = Bit_Reader.Next_Byte ? Bit_Reader.Next_Byte + remaining / 8 : nullptr;
    const std::uint64_t payload = std::min(bits, remaining);
    state.Bits_After = remaining - payload;
    // With 100 bits remaining and a payload of 50, Bits_After is 50, Odd_Bits is 2 and Limit_Shift
    // is 48.
    state.Odd_Bits = state.Bits_After % 8;
    state.Limit_Shift = state.Bits_After - state.Odd_Bits;
    state.Element_Read_Offset = Element_Read_Offset;
    state.Untrusted = Element_Stack[Element_Depth].Untrusted;
    state.In_Sync = In_Sync;
    // In that example the reader is left with 52 bits. 52 and 100 are both 4 modulo 8, so the
    // position within the current byte still holds, and the payload is used up when 2 bits remain.
    Bit_Reader.Bits_Remaining = payload + state.Odd_Bits;
}

// Must be called at the same element depth as Begin_Bounded_Payload, since the saved trust state
// is written back to the element at the current depth. Leftover bits are consumed first, then loss
// of data is judged, and last the reader is placed after the payload wherever it stopped.
bool File_Usac::End_Bounded_Payload(Bounded_Payload_State& state, const char* name) {
    const std::uint64_t remaining = Bit_Reader.Bits_Remaining;
    const std::string field = std::string(name ? name : "") + " GeneralCompliance";
    if (remaining > state.Odd_Bits) {
        const std::uint64_t left = remaining - state.Odd_Bits;
        // Fewer than 8 leftover bits are taken as padding and give no finding.
        if (left >= 8) {
            // The peek covers at most 32 bits, so a longer tail is reported as extra bytes even if
            // it is all zero.
            bool zero = left <= 32;
            if (zero) {
                std::uint32_t value = 0;
                Peek_Bits_UInt32(static_cast<std::uint8_t>(left), value);
                zero = value == 0;
            }
            Add_Compliance_Message(field,
                                   zero ? "Extra zero bytes after the end of the syntax was reached"
                                        : "Extra bytes after the end of the syntax was reached",
                                   0, 1);
            Skip_Bits(left, "Unknown");
        } else {
            Skip_Bits(left, "Padding");
        }
    }
    // The odd bits belong to what follows the payload, yet the limited reader would hand them out.
    // With 2 odd bits and 1 remaining, the syntax has read one bit too far without an underrun.
    if (remaining < state.Odd_Bits && CurrentConfig.Parse_Ok) Mark_Data_Untrusted("Too big");

    Element_Level& element = Element_Stack[Element_Depth];
    // Only trust lost inside the payload counts; an element that was already untrusted on entry
    // does not report it again.
    const bool out_of_data = element.Untrusted && !state.Untrusted;
    if (out_of_data) {
        // Findings made inside the payload are replaced by the single out-of-data error; those
        // from before it are kept.
        PendingCompliance = state.Pending;
        Add_Compliance_Message(field, Usac_Out_Of_Data_Text, 0, 0);
    }

    // The reader moves to the end of the payload, with the bits that follow it.
    const std::uint64_t restored = state.Bits_After;
    // An underrun against the lowered limit is cleared when bits follow the payload. When none
    // follow, the comparison is false and the flag stays.
    if (Bit_Reader.Underrun && Bit_Reader.Bits_Remaining < restored) Bit_Reader.Underrun = false;
    if (state.Data_End) {
        // With 50 bits to restore, the next byte is 6 bytes before the end, and the 2 other bits
        // come from the byte before it, which is reloaded as the current byte.
        Bit_Reader.Next_Byte = state.Data_End - restored / 8;
        if (restored % 8 != 0) Bit_Reader.Current_Byte = Bit_Reader.Next_Byte[-1];
    }
    Bit_Reader.Bits_Remaining = restored;
    Element_Read_Offset = state.Element_Read_Offset;
    // Damage stays confined to the payload: trust and synchronisation return to their values on
    // entry, and the caller learns of the loss from the return value.
    element.Untrusted = state.Untrusted;
    In_Sync = state.In_Sync;
    return out_of_data;
}

// ---------------------------------------------------------------------------------------------------------------
// Profile, level and CMAF

void File_Usac::Crosscheck_Profile_Level(const Usac_Configuration& config) {
    // Applies when the container announced no profile. A configured code of 0 replaces the 0xFF
    // marker, so later calls skip this block. Another code only adds the Extended HE AAC bit,
    // outside a sub-parser; the profile stays 0xFF and the level checks below do not run.
    if (AudioProfileLevel.Profile == 0xFF) {
        const std::uint8_t code = Global_Config::Instance().Get_UsacProfile();
        if (code == 0)
            AudioProfileLevel = Get_Audio_Profile_Level_Pair(0);
        else if (!Is_Sub_Parser)
            ProfileMask |= Profile_Extended_He_Aac;
    }

    const std::uint8_t level = AudioProfileLevel.Level;
    if ((ProfileMask & Profile_Extended_He_Aac) && AudioProfileLevel.Profile == Usac_Profile_Extended_He_Aac &&
        level >= 2 && level <= 5) {
        const std::string field = "Crosscheck InitialObjectDescriptor audioProfileLevelIndication";
        const std::string head = "MP4 InitialObjectDescriptor audioProfileLevelIndication " +
                                 Build_Audio_Profile_Level_Text(AudioProfileLevel.Profile, level) +
                                 " does not permit USAC UsacConfig ";
        const Usac_Level_Limit& limit = Usac_Level_Limits[level];
        const std::uint64_t frequency = config.usacSamplingFrequency;
        // Code 0 has to be handled apart, as it would shift by -1. At levels 2 to 5 the maximum is
        // 48000, so 96000 Hz gives a finding.
        const std::uint64_t maximum =
            limit.Frequency_Code != 0 ? std::uint64_t(24000) << (limit.Frequency_Code - 1) : 48000;
        if (frequency != 0 && frequency > maximum)
            Add_Compliance_Message(field,
                                   head + "usacSamplingFrequency " + std::to_string(frequency) + ", max is " +
                                       std::to_string(maximum),
                                   0, 0);
        // Index 0 means the channel count is given by numOutChannels, which is compared with the
        // level limit. For other indices the index itself is checked, and 1, 2 and 8 pass.
        if (config.channelConfigurationIndex == 0) {
            if (config.numOutChannels != 0 && config.numOutChannels > limit.Channels)
                Add_Compliance_Message(field,
                                       head + "numOutChannels " + std::to_string(config.numOutChannels) + ", max is " +
                                           std::to_string(limit.Channels),
                                       0, 0);
        } else if (config.channelConfigurationIndex != 1 && config.channelConfigurationIndex != 2 &&
                   config.channelConfigurationIndex != 8) {
            Add_Compliance_Message(
                field, head + "channelConfigurationIndex " + std::to_string(config.channelConfigurationIndex), 0, 0);
        }
    }

    // Independent of the profile. The pointer is null unless the container set it, so it is tested
    // before the value; index 0 is reported too.
    if (Mp4_Cmaf && *Mp4_Cmaf && config.channelConfigurationIndex != 1 && config.channelConfigurationIndex != 2)
        Add_Compliance_Message("Crosscheck CMAF channelConfiguration",
                               "CMAF does not permit USAC UsacConfig channelConfigurationIndex " +
                                   std::to_string(config.channelConfigurationIndex) + ", permitted values are 1 and 2",
                               0, 0);
}

} // namespace orbicle
