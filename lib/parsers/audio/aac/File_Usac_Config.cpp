// The USAC configuration syntax (ISO/IEC 23003-3 UsacConfig and everything below it except SBR, MPEG Surround and
// DRC) and the reading primitives the configuration and frame syntax share: escaped values, Huffman codewords
// and fill bytes.
#include "parsers/audio/Channel_Configuration.h"
#include "parsers/audio/aac/Aac_Huffman_Tables.h"
#include "parsers/audio/aac/File_Usac.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace orbicle {

namespace {

// ISO/IEC 23003-3 Table 68, usacSamplingFrequencyIndex; 0 for the reserved indices (31 is the escape).
constexpr std::uint32_t Usac_Sampling_Frequencies[31] = {
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350, 0, 0, 57600,
    51200, 40000, 38400, 34150, 28800, 25600, 20000, 19200, 17075, 14400, 12800, 9600, 0,    0, 0};

// coreSbrFrameLengthIndex 0-4 (ISO/IEC 23003-3 Table 70): SBR ratio index, core frame length, output frame length.
struct Usac_Frame_Lengths {
    std::uint8_t Sbr_Ratio_Index;
    std::uint16_t Core_Length;
    std::uint16_t Output_Length;
};
// The last column is what Parse_UsacConfig reports as SamplesPerFrame. The first decides whether
// the element configurations read SBR data: index 1 gives ratio 0 and 1024 samples in and out, so
// no SBR, while index 3 gives ratio 3 and turns 1024 core samples into 2048 output samples.
constexpr Usac_Frame_Lengths Usac_Frame_Length_Table[5] = {
    {0, 768, 768}, {0, 1024, 1024}, {2, 768, 2048}, {3, 1024, 2048}, {1, 1024, 4096}};

// Channel count of channelConfigurationIndex 0-13.
constexpr std::uint8_t Usac_Channel_Counts[14] = {0, 1, 2, 3, 4, 5, 6, 8, 2, 3, 4, 7, 8, 24};

// The element sequences of channelConfigurationIndex 1-13 (0 SCE, 1 CPE, 3 LFE written as 2).
constexpr const char* Usac_Element_Sequences[14] = {
    "", "S", "C", "SC", "SCS", "SCC", "SCCL", "SCCCL", "SS", "CS", "CC", "SCCSL", "SCCCL", "SCCCCSLLSCCSCSSC",
};

// Indexed by the 2-bit usacElementType. The four entries cover all of its values, and callers mask
// with 3 because Usac_Element::Type can hold more in its upper bits.
constexpr const char* Usac_Element_Type_Names[4] = {"SCE", "CPE", "LFE", "EXT"};
constexpr const char* Usac_Ext_Element_Type_Names[5] = {"ID_EXT_ELE_FILL", "ID_EXT_ELE_MPEGS", "ID_EXT_ELE_SAOC",
                                                        "ID_EXT_ELE_AUDIOPREROLL", "ID_EXT_ELE_UNI_DRC"};
// Payload names for extension types 0-4. The configuration parser appends "Config", so type 1 is
// labelled "SpatialFrameConfig"; types from 5 up must not index this table.
constexpr const char* Usac_Ext_Payload_Names[5] = {"Fill", "SpatialFrame", "SaocFrame", "AudioPreRoll", "uniDrcGain"};

// Turns a letter of Usac_Element_Sequences into its usacElementType. Anything but S and C becomes
// 2 (LFE), including the terminating null, so a caller has to test for the end of the string
// before it calls this.
std::uint8_t Usac_Sequence_Type(char c) {
    return c == 'S' ? 0 : c == 'C' ? 1 : 2;
}

// Joins the types with single spaces for messages: {0, 1, 2} becomes "SCE CPE LFE". An empty list
// gives an empty string.
std::string Usac_Sequence_Text(const std::vector<std::uint8_t>& types) {
    std::string text;
    for (const std::uint8_t type : types) {
        if (!text.empty()) text += ' ';
        text += Usac_Element_Type_Names[type & 3];
    }
    return text;
}

// Goes through numeric types so that expected and actual sequences are worded by the same
// function: "SCC" becomes "SCE CPE CPE".
std::string Usac_Expected_Text(const char* sequence) {
    std::vector<std::uint8_t> types;
    for (const char* c = sequence; *c; ++c)
        types.push_back(Usac_Sequence_Type(*c));
    return Usac_Sequence_Text(types);
}

// Starts with a space because it is appended directly to the number of the reserved value.
const char* Usac_Reserved_Text = " is known as reserved in ISO/IEC 23003-3:2020, bitstream parsing is partial and may "
                                 "be wrong";

} // namespace

// Returns 0 for reserved indices as well as for 31 and above, so 0 means that the index alone
// gives no frequency.
std::uint32_t Usac_Sampling_Frequency_Of_Index(std::uint8_t index) {
    return index < 31 ? Usac_Sampling_Frequencies[index] : 0;
}

// On a reserved index the outputs are set to 0 as well as false being returned. The element
// configuration parsers ignore the result and rely on this: a ratio of 0 makes them skip the SBR
// part.
bool Usac_Frame_Length_Of_Index(std::uint8_t index, std::uint8_t& sbr_ratio_index, std::uint16_t& core_length,
                                std::uint16_t& output_length) {
    if (index > 4) {
        sbr_ratio_index = 0;
        core_length = 0;
        output_length = 0;
        return false;
    }
    sbr_ratio_index = Usac_Frame_Length_Table[index].Sbr_Ratio_Index;
    core_length = Usac_Frame_Length_Table[index].Core_Length;
    output_length = Usac_Frame_Length_Table[index].Output_Length;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Reading primitives

void File_Usac::Read_Escaped_Value(std::uint32_t& value, std::uint8_t nBits1, std::uint8_t nBits2, std::uint8_t nBits3,
                                   const char* name) {
    // The 64-bit overload does the reading and the result is clamped here. Plain truncation would
    // turn a huge length into a small, plausible one that passes later range checks.
    std::uint64_t wide = 0;
    Read_Escaped_Value(wide, nBits1, nBits2, nBits3, name);
    value = wide > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(wide);
}

// A part is followed by the next only if all its bits are 1, and the parts are added up. With
// widths 4, 8, 16 the bits 1111 00000011 give 15 + 3 = 18, while 0111 gives 7 and ends there. A
// width of 0 for nBits2 or nBits3 means that the part does not exist.
void File_Usac::Read_Escaped_Value(std::uint64_t& value, std::uint8_t nBits1, std::uint8_t nBits2, std::uint8_t nBits3,
                                   const char* name) {
    // Each part is read 32 bits at a time at most, so that widths such as 39 or 71 bits shift nothing by 32 or
    // more; a total beyond 64 bits saturates.
    constexpr std::uint64_t All = ~std::uint64_t{0};
    // Reads one part, most significant bits first, and reports in all_ones whether every chunk of
    // it was all ones. One chunk with a 0 bit is enough to end the escape.
    const auto read_part = [this](std::uint8_t bits, const char* part_name, bool& all_ones) {
        std::uint64_t part = 0;
        all_ones = true;
        while (bits != 0) {
            // Takes the odd remainder first so that all later chunks are full 32-bit ones: 39 bits
            // are read as 7 + 32, 71 bits as 7 + 32 + 32. The result is 1 to 32, which also keeps
            // the shift by 64 - count below within 32 to 63 and therefore defined.
            const std::uint8_t count = bits > 32 ? static_cast<std::uint8_t>(bits - (bits - 1) / 32 * 32) : bits;
            std::uint32_t chunk = 0;
            Read_Bits_UInt32(count, chunk, part_name);
            if (chunk != vosk::Bit_Masks[count]) all_ones = false;
            // If any of the top count bits is set, the left shift would drop it, so the part
            // becomes all ones instead. Once there it stays there, because the same test is true
            // again for every further chunk.
            part = part >> (64 - count) != 0 ? All : (part << count | chunk);
            bits = static_cast<std::uint8_t>(bits - count);
        }
        return part;
    };
    // Compares before adding, since an unsigned sum that wrapped would look like a small valid
    // value.
    const auto add = [](std::uint64_t a, std::uint64_t b) { return a > All - b ? All : a + b; };
    Push_Element_Named(name);
    bool all_ones = false;
    value = read_part(nBits1, "nBits1", all_ones);
    if (all_ones && nBits2 != 0) {
        value = add(value, read_part(nBits2, "nBits2", all_ones));
        // all_ones now describes the second part, as the call above overwrote it. The third part
        // is read only after two saturated parts: with widths 4, 8, 16 its value is added to 15 +
        // 255 = 270.
        if (nBits3 != 0 && all_ones) value = add(value, read_part(nBits3, "nBits3", all_ones));
    }
    if (Trace_Active && Trace_Level >= 1) Trace_ElementInfo_Add_UInt64(value);
    Pop_Element();
}

// Walks the scale factor tree bit by bit. Entries are offsets relative to the current node, hence
// the += below, unlike the absolute indices of Read_Huffman_Tree_Value. The decoded value goes to
// the trace only; what callers get is the reader advanced past the codeword.
void File_Usac::Read_Scale_Factor_Codeword(const char* name) {
    const auto& tree = Aac_Huffman::Scale_Factor_Tree();
    Push_Element_Named(name);
    std::size_t node = 0;
    for (unsigned length = 0; length < 24; ++length) {
        bool bit = false;
        Read_Bit_Flag(bit, "huffman");
        if (Usac_Data_Lost()) break;
        node += tree[node][bit ? 1 : 0];
        // Checked before the node is used for the next lookup, so an offset that leads out of the
        // range ends the walk instead of indexing with it.
        if (node > 240) {
            Mark_Data_Untrusted("Error");
            break;
        }
        // A second entry of 0 marks a leaf, whose first entry is then the value and not an offset.
        // The value is stored with a bias of 60: a stored 60 is shown as 0, a stored 58 as -2.
        if (tree[node][1] == 0) {
            if (Trace_Active && Trace_Level >= 1)
                Trace_ElementInfo_Add_Int8(static_cast<std::int8_t>(static_cast<int>(tree[node][0]) - 60));
            break;
        }
    }
    Pop_Element();
}

// Each tree entry is either the absolute index of the next pair, if positive, or a leaf, if zero
// or negative, and the leaf entry is returned unchanged. Index 0 is the root, which no entry can
// point back to, so 0 is free to serve as a leaf. Lost data and errors also return 0, so a caller
// that must tell them apart has to ask Usac_Data_Lost().
std::int16_t File_Usac::Read_Huffman_Tree_Value(const std::int16_t (*tree)[2], std::size_t pair_count,
                                                const char* name) {
    Push_Element_Named(name);
    std::int16_t node = 0;
    for (std::size_t steps = 0;; ++steps) {
        bool bit = false;
        Read_Bit_Flag(bit, "bit");
        if (Usac_Data_Lost()) {
            node = 0;
            break;
        }
        node = tree[node][bit ? 1 : 0];
        // The leaf test comes before the range check because a negative leaf cast to size_t would
        // become a huge number and be taken for an error.
        if (node <= 0) break;
        // Besides the index range, the number of steps is limited: a path visiting more nodes than
        // the tree has must contain a cycle, and without the limit the loop would go on as long as
        // there is data.
        if (static_cast<std::size_t>(node) >= pair_count || steps >= pair_count) {
            Mark_Data_Untrusted("Error");
            node = 0;
            break;
        }
    }
    Pop_Element();
    return node;
}

// Reads whole bytes only; a remainder below 8 bits stays unread. Unexpected values are collected
// by value, so however many fill bytes are wrong, one message results, and it quotes the value if
// all the wrong bytes share it.
void File_Usac::Parse_fill_bytes(std::uint64_t bits) {
    Push_Element_Named("fill_bytes");
    std::map<std::uint8_t, std::uint64_t> wrong;
    for (std::uint64_t i = 0; i < bits / 8; ++i) {
        std::uint8_t byte = 0;
        Read_Bits_UInt8(8, byte, "fill_byte");
        if (Usac_Data_Lost()) break;
        if (byte != 0xA5) ++wrong[byte];
    }
    if (!wrong.empty()) {
        std::string value = "with different values";
        if (wrong.size() == 1) {
            value = "0b";
            const std::uint8_t byte = wrong.begin()->first;
            bool started = false;
            for (int bit = 7; bit >= 0; --bit) {
                const bool one = (byte >> bit) & 1;
                if (one) started = true;
                // Leading zeros are left out, but the last digit is always written: 5 becomes
                // "0b101" and 0 becomes "0b0" instead of a bare prefix.
                if (started || bit == 0) value += one ? '1' : '0';
            }
        }
        // In the calls below the last argument follows the wording: 0 goes with contradictions and
        // things not permitted, 1 with recommendations and avoidable choices, 2 with reserved
        // values. New messages should keep to that.
        Add_Compliance_Message("UsacConfigExtension fill_byte",
                               "fill_byte is " + value + " but only 0b10100101 is expected", 0, 1);
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// UsacConfig

void File_Usac::Parse_UsacConfig(std::uint64_t expected_remaining_bits) {
    // The member is reset before anything is read, so no element or LFE position of an earlier
    // configuration survives. The sub-parsers write to this same object. expected_remaining_bits
    // is the number of bits that should be left in the reader when the configuration ends;
    // UINT64_MAX turns that check off.
    CurrentConfig = Usac_Configuration();
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named("UsacConfig");

    std::uint8_t index = 0;
    Read_Bits_UInt8(5, index, "usacSamplingFrequencyIndex");
    if (index < 31 && Usac_Sampling_Frequencies[index] != 0 && Trace_Active)
        Trace_FieldInfo_Add_String(std::to_string(Usac_Sampling_Frequencies[index]) + " Hz");
    // The frequency known so far, which the messages below attribute to the AudioSpecificConfig. 0
    // means there is none to compare with.
    const std::uint64_t asc_frequency = Stream_Clock_Rate;
    if (index == 31) {
        Read_Bits_UInt32(24, config.usacSamplingFrequency, "usacSamplingFrequency");
        // From here index is the looked-up one and no longer the escape value 31. The equality
        // test below is still needed, as only an exact match means that the escape was avoidable:
        // an explicit 48000 could have been written as index 3. The test for < 31 keeps the table
        // access in range.
        index = Get_Sampling_Frequency_Index(config.usacSamplingFrequency, true);
        if (index < 31 && config.usacSamplingFrequency == Usac_Sampling_Frequencies[index])
            Add_Compliance_Message("UsacConfig usacSamplingFrequencyIndex",
                                   "usacSamplingFrequency is used but usacSamplingFrequencyIndex " +
                                       std::to_string(index) + " could be used instead",
                                   0, 1);
    } else {
        // The field has 5 bits and 31 was handled above, so index is at most 30 here and fits the
        // table.
        config.usacSamplingFrequency = Usac_Sampling_Frequencies[index];
        if (config.usacSamplingFrequency == 0) {
            Add_Compliance_Message("UsacConfig usacSamplingFrequencyIndex",
                                   "usacSamplingFrequencyIndex " + std::to_string(index) + Usac_Reserved_Text, 0, 2);
            // A reserved index gives no frequency to compare, but if the other frequency is one
            // that the table can express, the two cannot agree. The general comparison further
            // down skips this case because usacSamplingFrequency is 0.
            if (asc_frequency != 0 &&
                std::find(std::begin(Usac_Sampling_Frequencies), std::end(Usac_Sampling_Frequencies), asc_frequency) !=
                    std::end(Usac_Sampling_Frequencies))
                Add_Compliance_Message("Crosscheck AudioSpecificConfig samplingFrequency",
                                       "MP4 AudioSpecificConfig samplingFrequency " + std::to_string(asc_frequency) +
                                           " does not match USAC UsacConfig usacSamplingFrequencyIndex " +
                                           std::to_string(index),
                                       0, 0);
        }
    }
    // Stored after both branches, so an explicitly coded frequency is kept with its looked-up
    // index.
    config.usacSamplingFrequencyIndex = index;
    if (asc_frequency != 0 && config.usacSamplingFrequency != 0 && asc_frequency != config.usacSamplingFrequency)
        Add_Compliance_Message("Crosscheck AudioSpecificConfig samplingFrequency",
                               "MP4 AudioSpecificConfig samplingFrequency " + std::to_string(asc_frequency) +
                                   " does not match USAC UsacConfig usacSamplingFrequency " +
                                   std::to_string(config.usacSamplingFrequency),
                               0, 0);

    Read_Bits_UInt8(3, config.coreSbrFrameLengthIndex, "coreSbrFrameLengthIndex");
    // Without a known frame length it cannot be told whether the elements contain SBR data, so
    // nothing after this field can be located. The early return leaves SavedConfig as it was and
    // does not look at expected_remaining_bits.
    if (config.coreSbrFrameLengthIndex > 4) {
        Add_Compliance_Message("UsacConfig AudioSpecificConfig channelConfiguration",
                               "MP4 AudioSpecificConfig coreSbrFrameLengthIndex " +
                                   std::to_string(config.coreSbrFrameLengthIndex) + Usac_Reserved_Text,
                               0, 2);
        if (Trace_Active) Trace_FieldInfo_Add_Text("Not supported");
        Pop_Element();
        return;
    }

    Read_Bits_UInt8(5, config.channelConfigurationIndex, "channelConfigurationIndex");
    const std::uint8_t channels = config.channelConfigurationIndex;
    if (channels != 0 && Trace_Active)
        Trace_FieldInfo_Add_String(Get_Channel_Layout_From_Configuration(channels, true, false));
    // 0 and 0xFF both count as having no predefined layout to compare with, and a
    // channelConfigurationIndex of 0 describes its layout through the positions read below
    // instead.
    if (Asc_ChannelConfiguration != 0 && Asc_ChannelConfiguration != 0xFF && channels != 0 &&
        Asc_ChannelConfiguration != channels)
        Add_Compliance_Message(
            "Crosscheck AudioSpecificConfig channelConfiguration",
            "MP4 AudioSpecificConfig channelConfiguration " + std::to_string(Asc_ChannelConfiguration) +
                Get_Channel_Layout_From_Configuration(Asc_ChannelConfiguration, true, true) +
                " does not match USAC UsacConfig channelConfigurationIndex " + std::to_string(channels) +
                Get_Channel_Layout_From_Configuration(channels, true, true),
            0, 0);
    if (channels >= 1 && channels <= 13) {
        config.numOutChannels = Usac_Channel_Counts[channels];
    } else if (channels >= 14) {
        config.numOutChannels = 0;
        Add_Compliance_Message("UsacConfig channelConfigurationIndex",
                               "channelConfigurationIndex " + std::to_string(channels) + Usac_Reserved_Text, 0, 2);
    } else {
        // Index 0 lists the channels explicitly. With widths 5, 8, 16 counts up to 30 fit the
        // first part; 32 is written as 31 followed by 1.
        Read_Escaped_Value(config.numOutChannels, 5, 8, 16, "numOutChannels");
        if (config.numOutChannels > Max_Output_Channels) {
            // More output channels than any layout has: refused like a length beyond the data.
            Mark_Data_Untrusted("Too big");
        }
        const std::string expected = Asc_ChannelConfiguration != 0 && Asc_ChannelConfiguration != 0xFF
                                         ? Get_Channel_Layout_From_Configuration(Asc_ChannelConfiguration, true, false)
                                         : std::string();
        std::string layout;
        // One bit per position already met, used to find duplicates. The 5-bit field reaches 31 at
        // most, so the index into this array stays in range.
        std::uint64_t seen[2] = {};
        for (std::uint32_t i = 0; i < config.numOutChannels && !Usac_Data_Lost(); ++i) {
            std::uint8_t position = 0;
            Read_Bits_UInt8(5, position, "bsOutputChannelPos");
            const std::string name = Get_Output_Channel_Position_Name(position);
            if (Trace_Active) Trace_FieldInfo_Add_String(name);
            std::uint64_t& word = seen[position / 64];
            if (word & (std::uint64_t(1) << (position % 64))) {
                Add_Compliance_Message("UsacConfig bsOutputChannelPos",
                                       "bsOutputChannelPos " + std::to_string(position) +
                                           (name.empty() ? std::string() : " (" + name + ")") +
                                           " is present 2 times but only 1 instance is permitted",
                                       0, 0);
            }
            word |= std::uint64_t(1) << (position % 64);
            layout += name;
            layout += ' ';
            // Records the index of the output channel, not its position code.
            // Parse_UsacDecoderConfig later compares these indices with the places where LFE
            // elements occur; they are in ascending order.
            if (name.find("LFE") != std::string::npos) config.Lfe_Positions.push_back(i);
        }
        // Each name was followed by a space. The last one has to go, or the layout could not equal
        // the strings compared below, such as "L R".
        if (!layout.empty()) layout.pop_back();
        // A list cut short by missing data would produce misleading mismatches, so the comparisons
        // run on a complete one only.
        if (!Usac_Data_Lost()) {
            for (std::uint8_t k = 1; k <= 13; ++k)
                if (Get_Channel_Layout_From_Configuration(k, true, false) == layout)
                    Add_Compliance_Message("UsacConfig channelConfigurationIndex",
                                           "channelConfigurationIndex is 0 but channelConfigurationIndex " +
                                               std::to_string(k) + " could be used for channel mapping " + layout,
                                           0, 1);
            if ((ProfileMask & Profile_Extended_He_Aac) && AudioProfileLevel.Profile == 18 &&
                AudioProfileLevel.Level >= 2 && AudioProfileLevel.Level <= 5 && config.numOutChannels == 2 &&
                layout != "L R")
                Add_Compliance_Message(
                    "Crosscheck InitialObjectDescriptor audioProfileLevelIndication",
                    "MP4 InitialObjectDescriptor audioProfileLevelIndication " +
                        Build_Audio_Profile_Level_Text(AudioProfileLevel.Profile, AudioProfileLevel.Level) +
                        " implies a channel layout of L R, a channel layout of " + layout + " is not recommended",
                    0, 1);
            // Zero channels get a message of their own in place of the layout comparison, which
            // would otherwise complain about an empty mapping.
            if (config.numOutChannels == 0)
                Add_Compliance_Message("numOutChannels GeneralCompliance", "numOutChannels is 0", 0, 0);
            else if (!expected.empty() && expected != layout)
                Add_Compliance_Message("Crosscheck AudioSpecificConfig channelConfigurationIndex",
                                       "MP4 AudioSpecificConfig channelConfigurationIndex " +
                                           std::to_string(Asc_ChannelConfiguration) + " (" + expected +
                                           ") does not match USAC UsacConfig channel mapping " + layout,
                                       0, 0);
        }
    }
    // Overwritten only here because both the index comparison and the expected layout above need
    // the previous value.
    Asc_ChannelConfiguration = channels;
    if (!Usac_Data_Lost()) {
        Crosscheck_Profile_Level(config);
        Parse_UsacDecoderConfig();
    }
    // Parse_Ok still false with data left means that Parse_UsacDecoderConfig stopped before its
    // end. The reader is then at no known field, so the extension flag cannot be read, and
    // SavedConfig keeps its earlier content.
    if (!config.Parse_Ok && !Usac_Data_Lost()) {
        Pop_Element();
        config.Parse_Ok = false;
        return;
    }
    if (!Usac_Data_Lost()) {
        bool extension = false;
        Read_Bit_Flag(extension, "usacConfigExtensionPresent");
        if (extension) Parse_UsacConfigExtension();
    }
    Pop_Element();

    if (expected_remaining_bits != UINT64_MAX && !Usac_Data_Lost()) {
        const std::uint64_t remaining = Bit_Reader.Bits_Remaining;
        // With 100 bits expected and 113 remaining, 13 bits are left over: at least a byte, so
        // they are reported and skipped. Up to 7 bits are plain padding and skipped silently.
        // Either way the reader ends exactly at the expected place.
        if (remaining > expected_remaining_bits) {
            const std::uint64_t left = remaining - expected_remaining_bits;
            if (left >= 8) {
                // At most 32 bits can be peeked at once, so a longer rest gets the general wording
                // without a look at its content.
                bool zero = left <= 32;
                if (zero) {
                    std::uint32_t value = 0;
                    Peek_Bits_UInt32(static_cast<std::uint8_t>(left), value);
                    zero = value == 0;
                }
                Add_Compliance_Message("UsacConfig GeneralCompliance",
                                       zero ? "Extra zero bytes after the end of the syntax was reached"
                                            : "Extra bytes after the end of the syntax was reached",
                                       0, 1);
                Skip_Bits(left, "Unknown");
            } else {
                Skip_Bits(left, "Padding");
            }
        } else if (remaining < expected_remaining_bits && config.Parse_Ok) {
            // Fewer bits remain than should, so the syntax ran past its declared end: with 100
            // expected and 92 remaining, 8 bits too many were consumed. This has to precede the
            // final check for lost data.
            Mark_Data_Untrusted("Too big");
        }
    }

    if (Usac_Data_Lost()) {
        // No partial element list is left behind. At the outermost level the messages gathered so
        // far are dropped in favour of a single one, since they may stem from fields that were
        // never fully read.
        config.ElementList.clear();
        if (PreRoll_Level == 0) {
            Discard_Pending_Compliance();
            Add_Compliance_Message("UsacConfig GeneralCompliance",
                                   "Bitstream parsing ran out of data to read before the end of the syntax was "
                                   "reached, most probably the bitstream is malformed.",
                                   0, 0);
            Merge_Pending_Compliance(false);
        }
    } else if (PreRoll_Level == 0) {
        // Only a configuration read completely at the outermost level fills stream fields and
        // becomes SavedConfig; one nested in a pre-roll changes neither. For
        // coreSbrFrameLengthIndex 3, SamplesPerFrame becomes 2048.
        std::uint8_t ratio = 0;
        std::uint16_t core = 0, output = 0;
        if (Usac_Frame_Length_Of_Index(config.coreSbrFrameLengthIndex, ratio, core, output)) {
            Fill_Field_By_Name_UInt16(StreamKind::Audio, 0, "SamplesPerFrame", output, 10, true);
        }
        Fill_DrcSets(nullptr);
        Fill_Loudness(nullptr, false);
        Merge_Pending_Compliance(true);
        SavedConfig = CurrentConfig;
        SavedConfig_Present = true;
    }
    // Parse_Ok has a meaning only while the configuration is being parsed, so it is cleared at the
    // end. SavedConfig was copied before this and keeps the value the flag had then.
    config.Parse_Ok = false;
}

void File_Usac::Parse_UsacConfigExtension() {
    Push_Element_Named("UsacConfigExtension");
    std::uint32_t count = 0;
    Read_Escaped_Value(count, 2, 4, 8, "numConfigExtensions");
    // The count is coded minus one, hence <=: a coded 0 means one extension. The 64-bit counter
    // lets the comparison end for any 32-bit count.
    for (std::uint64_t i = 0; i <= count && !Usac_Data_Lost(); ++i) {
        Push_Element_Named("usacConfigExtension");
        std::uint32_t type = 0, length = 0;
        Read_Escaped_Value(type, 4, 8, 16, "usacConfigExtType");
        if (Trace_Active && (type == 0 || type == 2 || type == 7))
            Trace_ElementInfo_Add_Text(type == 0 ? "FILL" : type == 2 ? "LOUDNESS_INFO" : "STREAM_ID");
        Read_Escaped_Value(length, 4, 8, 16, "usacConfigExtLength");
        // Type and length are unusable if the data ended while reading them. Every exit from the
        // loop pops the element first, to keep the nesting balanced.
        if (Usac_Data_Lost()) {
            Pop_Element();
            break;
        }
        // An extension of length 0 runs no handler, so even a STREAM_ID without payload fills
        // nothing.
        if (length != 0) {
            // The length is in bytes. It is widened before the multiplication, and the result is
            // checked against the remaining data before the payload is opened with that size.
            const std::uint64_t bits = std::uint64_t(length) * 8;
            if (bits > Bit_Reader.Bits_Remaining) {
                Mark_Data_Untrusted("Too big");
                Pop_Element();
                break;
            }
            Bounded_Payload_State state;
            Begin_Bounded_Payload(state, bits);
            std::string name;
            switch (type) {
            case 0:
                Parse_fill_bytes(bits);
                name = "ConfigExtFill";
                break;
            case 2:
                Parse_loudnessInfoSet(false);
                name = "loudnessInfoSet";
                break;
            case 7: {
                Push_Element_Named("streamId");
                std::uint16_t id = 0;
                Read_Bits_UInt16(16, id, "streamIdentifier");
                Pop_Element();
                // Only a completely read identifier of the outermost configuration is reported;
                // one from a pre-roll configuration must not replace it.
                if (PreRoll_Level == 0 && !Usac_Data_Lost()) {
                    Fill_Field_By_Name_UInt16(StreamKind::Audio, 0, "streamIdentifier", id, 10, true);
                }
                name = "streamId";
                break;
            }
            default:
                Skip_Bits(bits, "Unknown");
                // Unhandled types up to 7 leave the name empty, higher ones are labelled with
                // their number, such as "usacConfigExtType9".
                if (type > 7) name = "usacConfigExtType" + std::to_string(type);
                break;
            }
            const bool lost = End_Bounded_Payload(state, name.c_str());
            // Remembers that the loudness data was cut short, separately from the state of the
            // configuration as a whole.
            if (lost && type == 2) CurrentConfig.LoudnessExtension_OutOfData = true;
        }
        Pop_Element();
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// UsacDecoderConfig and the element configurations

void File_Usac::Parse_UsacDecoderConfig() {
    Usac_Configuration& config = CurrentConfig;
    // Duplicates are looked for within one decoder configuration, so the set starts empty each
    // time.
    ExtElementTypesSeen.clear();
    const bool matching = config.channelConfigurationIndex >= 1 && config.channelConfigurationIndex <= 13;
    const char* expected = matching ? Usac_Element_Sequences[config.channelConfigurationIndex] : "";
    std::size_t expected_position = 0;
    bool mismatched = false;

    Push_Element_Named("UsacDecoderConfig");
    std::uint32_t count = 0;
    Read_Escaped_Value(count, 4, 8, 16, "numElements");
    // Set before the elements are read, so that one of them can clear it; the loop below stops as
    // soon as it is false.
    config.Parse_Ok = true;
    // The count is coded minus one, so count + 1 elements follow. A coded Max_Elements - 1 is the
    // largest accepted and gives exactly Max_Elements.
    if (count >= Max_Elements) {
        // More elements than any decoder configuration needs: refused like a length beyond the data.
        Mark_Data_Untrusted("Too big");
    }
    std::vector<std::uint8_t> actual; // the non-EXT element types
    for (std::uint64_t i = 0; i <= count && !Usac_Data_Lost() && config.Parse_Ok; ++i) {
        Push_Element_Named("usacElement");
        std::uint8_t type = 0;
        Read_Bits_UInt8(2, type, "usacElementType");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Usac_Element_Type_Names[type & 3]);
        if (Usac_Data_Lost()) {
            Pop_Element();
            break;
        }
        if (type != 3) {
            actual.push_back(type);
            // Extension elements are left out of the comparison, as the expected sequences hold
            // only S, C and L. After the first difference nothing more is compared, since one
            // surplus element would shift all the following ones.
            if (matching && !mismatched) {
                // The terminator is tested first because Usac_Sequence_Type would turn it into 2
                // and accept a surplus LFE. For "SC" followed by a third element, the position
                // rests on the terminator and the element counts as a mismatch.
                if (expected[expected_position] != 0 && Usac_Sequence_Type(expected[expected_position]) == type)
                    ++expected_position;
                else
                    mismatched = true;
            }
        }
        Usac_Element element;
        element.Type = type;
        // Appended before its configuration is parsed, because Parse_UsacExtElementConfig takes
        // the last entry of the list as its own.
        config.ElementList.push_back(element);
        switch (type) {
        case 0:
            Parse_UsacSingleChannelElementConfig();
            break;
        case 1:
            Parse_UsacChannelPairElementConfig();
            break;
        case 3:
            Parse_UsacExtElementConfig();
            break;
        // An LFE element carries no configuration, so nothing is read for it.
        default:
            break;
        }
        Pop_Element();
    }

    if (!Usac_Data_Lost() && config.Parse_Ok) {
        if (config.channelConfigurationIndex == 0) {
            // With an explicit channel list there is no fixed sequence to expect. Instead the
            // channels that the elements produce are counted, 1 for an SCE or LFE and 2 for a CPE,
            // and compared with numOutChannels and the LFE positions.
            std::uint64_t non_lfe = 0, lfe = 0;
            bool partly_used_cpe = false;
            std::vector<std::uint64_t> lfe_actual;
            for (const Usac_Element& element : config.ElementList) {
                switch (element.Type & 3) {
                case 0:
                    non_lfe += 1;
                    break;
                case 1:
                    non_lfe += 2;
                    // True if the output channels end between the two channels of this CPE. For
                    // SCE CPE and numOutChannels 2 the running count is 3, and 2 equals 3 - 1.
                    if (config.numOutChannels == lfe + non_lfe - 1) partly_used_cpe = true;
                    break;
                case 2:
                    // The channels counted so far are the index of this LFE channel, so it is
                    // stored before the counter moves on: SCE CPE CPE LFE gives 1 + 2 + 2 = 5.
                    lfe_actual.push_back(lfe + non_lfe);
                    ++lfe;
                    break;
                default:
                    break;
                }
            }
            const std::uint64_t total = non_lfe + lfe;
            const std::uint64_t n = config.Lfe_Positions.size();
            const std::string out = std::to_string(config.numOutChannels);
            if (total < config.numOutChannels) {
                Add_Compliance_Message("UsacConfig numOutChannels",
                                       "numOutChannels is " + out + " but the usacElementType sequence contains " +
                                           std::to_string(total) + " channels",
                                       0, 0);
            } else if (total > config.numOutChannels) {
                const std::string base = "numOutChannels is " + out +
                                         ", it is not recommended that the usacElementType sequence contains " +
                                         std::to_string(total) + " channels";
                // Surplus channels are worded as a recommendation, except where a CPE is split and
                // the signalled profile and level match the test below; that combination is
                // reported as not permitted.
                if (!partly_used_cpe)
                    Add_Compliance_Message("UsacConfig numOutChannels", base, 0, 1);
                else if ((ProfileMask & Profile_Extended_He_Aac) && AudioProfileLevel.Profile == 18 &&
                         AudioProfileLevel.Level >= 2 && AudioProfileLevel.Level <= 5)
                    Add_Compliance_Message(
                        "Crosscheck InitialObjectDescriptor audioProfileLevelIndication",
                        "MP4 InitialObjectDescriptor audioProfileLevelIndication " +
                            Build_Audio_Profile_Level_Text(AudioProfileLevel.Profile, AudioProfileLevel.Level) +
                            " does not permit that the usacElementType sequence starts with "
                            "SCE CPE",
                        0, 0);
                else
                    Add_Compliance_Message(
                        "UsacConfig numOutChannels",
                        base + ", especially when only one channel of a CPE is included in numOutChannels", 0, 1);
            } else {
                // The totals agree here, so only the split between LFE and other channels can
                // differ. Six output channels with one LFE position leave 5 others. The min keeps
                // the unsigned subtraction from wrapping.
                const std::uint64_t expected_non_lfe =
                    config.numOutChannels - std::min<std::uint64_t>(n, config.numOutChannels);
                if (lfe_actual.size() == n) {
                    if (non_lfe != expected_non_lfe)
                        Add_Compliance_Message("UsacConfig numOutChannels",
                                               "numOutChannels minus LFE channel count is " +
                                                   std::to_string(expected_non_lfe) +
                                                   " but the usacElementType sequence contains " +
                                                   std::to_string(non_lfe) + " non LFE channels",
                                               0, 0);
                } else {
                    Add_Compliance_Message("UsacConfig numOutChannels",
                                           "non LFE channel count is " + std::to_string(expected_non_lfe) +
                                               " and LFE channel count is " + std::to_string(n) +
                                               " but the usacElementType sequence contains " + std::to_string(non_lfe) +
                                               " non LFE channels and " + std::to_string(lfe_actual.size()) +
                                               " LFE channels",
                                           0, 0);
                }
            }
            // LFE positions: both lists cut to the shorter one, the positions both have paired off (counted per
            // position, so the matching stays linear), the rest reported pair by pair from the last.
            std::vector<std::uint64_t> wanted = config.Lfe_Positions;
            // The count messages above already cover lists of different length; cutting both to
            // the shorter one means that only pairs are compared from here on.
            const std::size_t common = std::min(wanted.size(), lfe_actual.size());
            wanted.resize(common);
            lfe_actual.resize(common);
            std::unordered_map<std::uint64_t, std::uint64_t> available;
            for (const std::uint64_t position : lfe_actual)
                ++available[position];
            std::vector<bool> wanted_kept(common, true);
            std::unordered_map<std::uint64_t, std::uint64_t> removed;
            // Counts down with the decrement inside the condition, so the unsigned index never
            // wraps. Example: wanted {3, 9} and actual {3, 10} match at 3, which leaves 9 against
            // 10 for one message.
            for (std::size_t i = common; i-- > 0;) {
                auto found = available.find(wanted[i]);
                if (found != available.end() && found->second != 0) {
                    --found->second;
                    ++removed[wanted[i]];
                    wanted_kept[i] = false;
                }
            }
            // The entries of A removed are its last ones of each matched position.
            std::vector<bool> actual_kept(common, true);
            // Drops as many entries per position as were matched above, so both lists lose the
            // same number.
            for (std::size_t i = common; i-- > 0;) {
                auto found = removed.find(lfe_actual[i]);
                if (found != removed.end() && found->second != 0) {
                    --found->second;
                    actual_kept[i] = false;
                }
            }
            std::vector<std::uint64_t> left_wanted, left_actual;
            for (std::size_t i = 0; i < common; ++i) {
                if (wanted_kept[i]) left_wanted.push_back(wanted[i]);
                if (actual_kept[i]) left_actual.push_back(lfe_actual[i]);
            }
            // Both lists have equal length because each match removed one entry from each, so the
            // index also fits left_actual.
            for (std::size_t i = left_wanted.size(); i-- > 0;)
                Add_Compliance_Message("UsacConfig numOutChannels",
                                       "LFE channel is expected at position " + std::to_string(left_wanted[i]) +
                                           " but the usacElementType sequence contains a LFE channel at position " +
                                           std::to_string(left_actual[i]),
                                       0, 0);
        } else if (config.channelConfigurationIndex >= 14) {
            // A reserved index says nothing about the elements, so the lowest known index whose
            // sequence begins with the actual types is suggested. SCE CPE leads to 3: the
            // sequences of 1 and 2 are too short. The length test keeps sequence[i] within the
            // string.
            for (std::uint8_t k = 0; k <= 13; ++k) {
                const char* sequence = Usac_Element_Sequences[k];
                bool prefix = std::char_traits<char>::length(sequence) >= actual.size();
                for (std::size_t i = 0; prefix && i < actual.size(); ++i)
                    prefix = Usac_Sequence_Type(sequence[i]) == actual[i];
                if (!prefix) continue;
                Add_Compliance_Message(
                    "UsacConfig channelConfigurationIndex",
                    "channelConfigurationIndex " + std::to_string(config.channelConfigurationIndex) +
                        " is used but the usacElementType sequence contains " + Usac_Sequence_Text(actual) +
                        ", which is the configuration indicated by channelConfigurationIndex " + std::to_string(k),
                    0, 1);
                break;
            }
        } else if (mismatched) {
            Add_Compliance_Message("UsacConfig channelConfigurationIndex",
                                   "channelConfigurationIndex " + std::to_string(config.channelConfigurationIndex) +
                                       " implies element order " + Usac_Expected_Text(expected) +
                                       " but actual element order is " + Usac_Sequence_Text(actual),
                                   0, 0);
        }
    }
    Pop_Element();
}

void File_Usac::Parse_UsacSingleChannelElementConfig() {
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named("UsacSingleChannelElementConfig");
    Push_Element_Named("UsacCoreConfig");
    // Both flags are stored in the configuration and not in the element, so each SCE or CPE
    // overwrites those of the one before it.
    Read_Bit_Flag(config.tw_mdct, "tw_mdct");
    Read_Bit_Flag(config.noiseFilling, "noiseFilling");
    Pop_Element();
    std::uint8_t ratio = 0;
    std::uint16_t core = 0, output = 0;
    Usac_Frame_Length_Of_Index(config.coreSbrFrameLengthIndex, ratio, core, output);
    // SBR data is present only for a nonzero ratio, that is for coreSbrFrameLengthIndex 2, 3 and
    // 4. Reading it for 0 or 1 would consume bits of the next element.
    if (ratio != 0) Parse_SbrConfig();
    Pop_Element();
}

void File_Usac::Parse_UsacChannelPairElementConfig() {
    Usac_Configuration& config = CurrentConfig;
    // The index is read only if SBR is in use. Without this reset, a CPE without it would keep a
    // value set earlier.
    config.stereoConfigIndex = 0;
    Push_Element_Named("UsacChannelPairElementConfig");
    Push_Element_Named("UsacCoreConfig");
    Read_Bit_Flag(config.tw_mdct, "tw_mdct");
    Read_Bit_Flag(config.noiseFilling, "noiseFilling");
    Pop_Element();
    std::uint8_t ratio = 0;
    std::uint16_t core = 0, output = 0;
    Usac_Frame_Length_Of_Index(config.coreSbrFrameLengthIndex, ratio, core, output);
    if (ratio != 0) {
        Parse_SbrConfig();
        // Comes after the SBR configuration in the bitstream. 0 means that no MPEG Surround part
        // follows; any other value is passed on to its parser.
        Read_Bits_UInt8(2, config.stereoConfigIndex, "stereoConfigIndex");
        if (config.stereoConfigIndex != 0) Parse_Mps212Config(config.stereoConfigIndex);
    }
    Pop_Element();
}

void File_Usac::Parse_UsacExtElementConfig() {
    Usac_Configuration& config = CurrentConfig;
    // Relies on Parse_UsacDecoderConfig having just appended the entry; on an empty list the
    // subtraction would wrap.
    const std::size_t position = config.ElementList.size() - 1;
    Push_Element_Named("UsacExtElementConfig");
    std::uint32_t type = 0;
    Read_Escaped_Value(type, 4, 8, 16, "usacExtElementType");
    if (type < 5 && Trace_Active) Trace_ElementInfo_Add_Text(Usac_Ext_Element_Type_Names[type]);
    // A reference into a vector: nothing may be added to ElementList while it is still used below.
    Usac_Element& element = config.ElementList[position];
    // Packs both types into one field, the element type in the low two bits and the extension type
    // above them. For uniDrcConfig this gives 3 | 4 << 2 = 19. Code that wants the element type
    // has to mask with 3.
    element.Type = (element.Type & 3) | (type << 2);
    const bool preroll = type == 3;
    const std::uint8_t key = static_cast<std::uint8_t>(std::min<std::uint32_t>(type, 255));
    const char* config_name = type == 1   ? "SpatialSpecificConfig"
                              : type == 2 ? "SaocSpecificConfig"
                              : type == 4 ? "uniDrcConfig"
                                          : nullptr;
    // Repetition is reported only for the three types with a name here. Any other type takes the
    // else branch each time, so the position of every AudioPreRoll is checked, not just the first.
    if (ExtElementTypesSeen.count(key) != 0 && config_name) {
        Add_Compliance_Message("UsacExtElementConfig GeneralCompliance",
                               std::string(config_name) + " is present 2 times but only 1 instance is recommended", 0,
                               1);
    } else {
        ExtElementTypesSeen.insert(key);
        if (preroll && position != 0)
            Add_Compliance_Message("UsacExtElementConfig GeneralCompliance",
                                   "AudioPreRoll is present in position " + std::to_string(position) +
                                       " but only presence in position 0 is allowed",
                                   0, 0);
    }
    std::uint32_t length = 0;
    Read_Escaped_Value(length, 4, 8, 16, "usacExtElementConfigLength");
    if (preroll && length != 0)
        Add_Compliance_Message(
            "UsacExtElementConfig usacExtElementConfigLength",
            "AudioPreRoll usacExtElementConfigLength is " + std::to_string(length) + " but only 0 is allowed", 0, 0);
    bool default_length_present = false;
    Read_Bit_Flag(default_length_present, "usacExtElementDefaultLengthPresent");
    if (default_length_present) {
        if (preroll)
            Add_Compliance_Message("UsacExtElementConfig usacExtElementDefaultLengthPresent",
                                   "AudioPreRoll usacExtElementDefaultLengthPresent is 1 but only 0 is allowed", 0, 0);
        std::uint32_t default_length = 0;
        Read_Escaped_Value(default_length, 8, 16, 0, "usacExtElementDefaultLength");
        // The default length is coded minus one: a coded 10 means 11 bytes. Its escape has two
        // parts only, as the third width is 0.
        element.usacExtElementDefaultLength = default_length + 1;
    }
    Read_Bit_Flag(element.usacExtElementPayloadFrag, "usacExtElementPayloadFlag");
    if (preroll && element.usacExtElementPayloadFrag)
        Add_Compliance_Message("UsacExtElementConfig usacExtElementPayloadFrag",
                               "AudioPreRoll usacExtElementPayloadFrag is 1 but only 0 is allowed", 0, 0);
    if (length != 0 && !Usac_Data_Lost()) {
        const std::uint64_t bits = std::uint64_t(length) * 8;
        if (bits > Bit_Reader.Bits_Remaining) {
            Mark_Data_Untrusted("Too big");
        } else {
            Bounded_Payload_State state;
            Begin_Bounded_Payload(state, bits);
            // Only uniDrcConfig is parsed here. For type 0 nothing is read between opening and
            // closing the payload, and all other types are skipped as a whole.
            if (type == 4)
                Parse_uniDrcConfig();
            else if (type != 0)
                Skip_Bits(bits, "Unknown");
            // Known types use the payload name plus "Config", such as "uniDrcGainConfig" for type
            // 4. Others are numbered, such as "usacExtElementType7Config".
            const std::string name = type < 5 ? std::string(Usac_Ext_Payload_Names[type]) + "Config"
                                              : "usacExtElementType" + std::to_string(type) + "Config";
            End_Bounded_Payload(state, name.c_str());
        }
    }
    Pop_Element();
}

} // namespace orbicle
