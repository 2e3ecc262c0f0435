// The dynamic range control and loudness metadata of MPEG-D DRC (ISO/IEC 23003-4) as USAC carries them:
// uniDrcConfig with its channel layout, downmix instructions, gain coefficients, DRC instructions and V1
// extension, loudnessInfoSet with its loudnessInfo records, and the Audio fields made from what they hold.
#include "parsers/audio/Channel_Configuration.h"
#include "parsers/audio/aac/File_Usac.h"

#include <set>
#include <utility>

namespace orbicle {

namespace {

// Indexed by channelConfigurationIndex, the output channel count of each configuration: 6 gives 6
// channels, 7 gives 8, 11 gives 7 and 13 gives 24. Entry 0 only keeps the numbering aligned, since
// Parse_channelLayout compares indexes 1 to 13 alone and an index above 13 must not reach this
// table.
constexpr std::uint8_t Usac_Drc_Channel_Counts[14] = {0, 1, 2, 3, 4, 5, 6, 8, 2, 3, 4, 7, 8, 24};

// The position of a name is the bit number in drcSetEffect, so the order must not change. The last
// two, bits 10 and 11, are the ducking effects that the parsers test together as the mask 0x0C00.
constexpr const char* Usac_Drc_Effect_Names[12] = {"Night",    "Noisy",   "Limited",   "LowLevel",
                                                   "Dialog",   "General", "Expand",    "Artistic",
                                                   "Clipping", "Fade",    "DuckOther", "DuckSelf"};

// Indexed by methodDefinition. These names also become part of the field names in Fill_Loudness,
// such as Loudness_Program, so editing one renames an output field. The field read from the stream
// can reach 15, so callers check for 9 or less first.
constexpr const char* Usac_Method_Definition_Names[10] = {"",
                                                          "Program",
                                                          "Anchor",
                                                          "MaximumOfRange",
                                                          "MaximumMomentary",
                                                          "MaximumShortTerm",
                                                          "Range",
                                                          "ProductionMixingLevel",
                                                          "RoomType",
                                                          "ShortTerm"};
// The width in bits of methodValue for each methodDefinition, parallel to the name table above.
// Methods 7 and 8 use 5 and 2 bits, the others 8. A wrong width here would shift all reads that
// follow in the record.
constexpr std::uint8_t Usac_Method_Value_Bits[10] = {8, 8, 8, 8, 8, 8, 8, 5, 2, 8};

// Indexed by measurementSystem, a 4-bit field. Values 12 to 15 have no entry, which is why uses of
// this table test for less than 12.
constexpr const char* Usac_Measurement_System_Names[12] = {"",
                                                           "EBU R-128",
                                                           "ITU-R BS.1770-4",
                                                           "ITU-R BS.1770-4 with pre-processing",
                                                           "User",
                                                           "Expert/panel",
                                                           "ITU-R BS.1771-1",
                                                           "Reserved Measurement System A",
                                                           "Reserved Measurement System B",
                                                           "Reserved Measurement System C",
                                                           "Reserved Measurement System D",
                                                           "Reserved Measurement System E"};
// Indexed by the 2-bit reliability field, whose four possible values all have an entry, so no
// range check is needed before the lookup.
constexpr const char* Usac_Reliability_Names[4] = {"", "Unverified", "Not to exceed ceiling", "Accurate"};

vosk::WideString Usac_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// The value with a fixed number of decimals, followed by the unit. The unit is appended as it
// stands, so callers pass its leading space, as in " LKFS".
vosk::WideString Usac_Fixed(double value, std::uint8_t decimals, const char* unit) {
    vosk::WideString text;
    text.Format_Float64(value, decimals);
    text += Usac_Wide(unit);
    return text;
}

// Joins the names of the set bits from the lowest up: 0x0021 gives "Night & General". Bits 12 to
// 15 have no name and appear as their number, so 0x1000 gives "12". An effect of 0 gives an empty
// text.
std::string Usac_Effect_Text(std::uint16_t effect) {
    std::string text;
    for (std::uint8_t bit = 0; bit < 16; ++bit) {
        if (!((effect >> bit) & 1)) continue;
        if (!text.empty()) text += " & ";
        text += bit < 12 ? std::string(Usac_Drc_Effect_Names[bit]) : std::to_string(bit);
    }
    return text;
}

// The identifier text of a key: empty for the all-zero key, else drcSetId-downmixId.
std::string Usac_Key_Id(const Loudness_Key& key, bool with_eq) {
    // eqSetId takes part in the test for the empty text but is not printed: with with_eq set, a
    // key with only eqSetId 1 gives "0-0". DRC sets are stored with eqSetId 0, so their caller
    // leaves it out.
    if (key.drcSetId == 0 && key.downmixId == 0 && (!with_eq || key.eqSetId == 0)) return {};
    return std::to_string(key.drcSetId) + '-' + std::to_string(key.downmixId);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// uniDrcConfig

void File_Usac::Parse_uniDrcConfig() {
    // What an earlier configuration left is dropped before anything is read, so old downmix ids
    // cannot size the new instructions. The loudness records go as well: a loudnessInfoSet parsed
    // before this call would lose its entries, so uniDrcConfig has to come first.
    Usac_Configuration& config = CurrentConfig;
    config.DownmixTargetChannelCounts.clear();
    config.DrcSetEffects.clear();
    config.LoudnessInfos.clear();
    config.LoudnessInfos_Album.clear();

    Push_Element_Named("uniDrcConfig");
    bool sample_rate_present = false;
    Read_Bit_Flag(sample_rate_present, "sampleRatePresent");
    if (sample_rate_present) {
        std::uint32_t rate = 0;
        Read_Bits_UInt32(18, rate, "bsSampleRate");
        // The field holds the rate less 1000, so 47000 in the stream means 48000 Hz. The offset
        // must be added before the comparison with usacSamplingFrequency, which is in plain Hz.
        rate += 1000;
        if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(rate) + " Hz");
        // A usacSamplingFrequency of 0 means there is no rate to compare with, and after lost data
        // the value just read proves nothing, so neither case gives a message.
        if (config.usacSamplingFrequency != 0 && config.usacSamplingFrequency != rate && !Usac_Data_Lost())
            Add_Compliance_Message("Crosscheck UsacConfig usacSamplingFrequency",
                                   "USAC UsacConfig usacSamplingFrequency " +
                                       std::to_string(config.usacSamplingFrequency) +
                                       " does not match DRC uniDrcConfig bsSampleRate " + std::to_string(rate),
                                   0, 0);
    }
    // The two basic counts are read only if drcDescriptionBasicPresent is set. Starting at 0 makes
    // their loops below run zero times when the flag is clear.
    std::uint8_t downmix_count = 0, coefficients_basic = 0, instructions_basic = 0, coefficients = 0, instructions = 0;
    Read_Bits_UInt8(7, downmix_count, "downmixInstructionsCount");
    bool basic_present = false;
    Read_Bit_Flag(basic_present, "drcDescriptionBasicPresent");
    if (basic_present) {
        Read_Bits_UInt8(3, coefficients_basic, "drcCoefficientsBasicCount");
        Read_Bits_UInt8(4, instructions_basic, "drcInstructionsBasicCount");
    }
    Read_Bits_UInt8(3, coefficients, "drcCoefficientsUniDrcCount");
    Read_Bits_UInt8(6, instructions, "drcInstructionsUniDrcCount");
    const std::pair<std::uint8_t, const char*> counts[5] = {{downmix_count, "downmixInstructionsCount"},
                                                            {coefficients_basic, "drcCoefficientsBasicCount"},
                                                            {instructions_basic, "drcInstructionsBasicCount"},
                                                            {coefficients, "drcCoefficientsUniDrcCount"},
                                                            {instructions, "drcInstructionsUniDrcCount"}};
    // Any non-zero count in this part of the configuration is reported, one message for each kind
    // of element. The elements are still parsed below, because the reader must get past them to
    // reach uniDrcConfigExtPresent.
    if (!Usac_Data_Lost())
        for (const auto& [count, name] : counts)
            if (count != 0)
                Add_Compliance_Message(std::string("uniDrcConfig ") + name, "Version 0 shall not be used", 0, 0);
    // The order follows the bitstream and also feeds later steps: channelLayout sets
    // BaseChannelCount, which sizes the downmix coefficients and the channel loop of the
    // instructions, and the downmix instructions record the target counts that the DRC
    // instructions look up.
    Parse_channelLayout();
    for (std::uint8_t i = 0; i < downmix_count && !Usac_Data_Lost(); ++i)
        Parse_downmixInstructions(false);
    for (std::uint8_t i = 0; i < coefficients_basic && !Usac_Data_Lost(); ++i) {
        Push_Element_Named("drcCoefficientsBasic");
        Skip_Bits_UInt8(4, "drcLocation");
        Skip_Bits_UInt8(7, "drcCharacteristic");
        Pop_Element();
    }
    for (std::uint8_t i = 0; i < instructions_basic && !Usac_Data_Lost(); ++i)
        Parse_drcInstructionsBasic();
    for (std::uint8_t i = 0; i < coefficients && !Usac_Data_Lost(); ++i)
        Parse_drcCoefficientsUniDrc(false);
    for (std::uint8_t i = 0; i < instructions && !Usac_Data_Lost(); ++i)
        Parse_drcInstructionsUniDrc(false, false);
    bool extension = false;
    Read_Bit_Flag(extension, "uniDrcConfigExtPresent");
    // The V1 elements are carried in this extension and reuse BaseChannelCount from the layout
    // above, so it can be parsed only after channelLayout.
    if (extension && !Usac_Data_Lost()) Parse_uniDrcConfigExtension();
    Pop_Element();
}

void File_Usac::Parse_channelLayout() {
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named("channelLayout");
    // Kept in the configuration rather than in a local, as Parse_downmixInstructions and
    // Parse_drcInstructionsUniDrc use it to know how many entries to read.
    Read_Bits_UInt8(7, config.BaseChannelCount, "C.baseChannelCount");
    const std::uint8_t index = config.channelConfigurationIndex;
    // The range test protects the table lookup and leaves out index 0, for which the table holds
    // no usable count. With index 6 the expected count is 6, so a baseChannelCount of 2 is
    // reported.
    if (index >= 1 && index <= 13 && config.BaseChannelCount != Usac_Drc_Channel_Counts[index] && !Usac_Data_Lost())
        Add_Compliance_Message("Crosscheck UsacConfig numOutChannels",
                               "USAC UsacConfig numOutChannels " + std::to_string(Usac_Drc_Channel_Counts[index]) +
                                   " does not match DRC uniDrcConfig baseChannelCount " +
                                   std::to_string(config.BaseChannelCount),
                               0, 0);
    bool layout_present = false;
    Read_Bit_Flag(layout_present, "layoutSignalingPresent");
    if (layout_present) {
        std::uint8_t defined = 0;
        Read_Bits_UInt8(8, defined, "definedLayout");
        // A definedLayout of 0 means the layout is spelled out, with one 7-bit speaker position
        // for each base channel. With another value no positions follow, and reading them would
        // consume bits of the next element.
        if (defined == 0)
            for (std::uint8_t i = 0; i < config.BaseChannelCount && !Usac_Data_Lost(); ++i) {
                std::uint8_t position = 0;
                Read_Bits_UInt8(7, position, "speakerPosition");
                if (Trace_Active) Trace_FieldInfo_Add_String(Get_Output_Channel_Position_Name(position));
            }
    }
    Pop_Element();
}

// Parses one downmix in either syntax. Its lasting result is the target channel count stored under
// downmixId; the coefficients are stepped over.
void File_Usac::Parse_downmixInstructions(bool V1) {
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named(V1 ? "downmixInstructionsV1" : "downmixInstructions");
    std::uint8_t id = 0, target = 0;
    bool coefficients = false;
    Read_Bits_UInt8(7, id, "downmixId");
    Read_Bits_UInt8(7, target, "targetChannelCount");
    Skip_Bits_UInt8(8, "targetLayout");
    Read_Bit_Flag(coefficients, "downmixCoefficientsPresent");
    if (coefficients) {
        if (V1) Skip_Bits_UInt8(4, "bsDownmixOffset");
        // A full matrix, target channels times base channels. A downmix from 6 to 2 channels has
        // 12 coefficients: 48 bits at 4 bits each, or 60 bits in V1 at 5 bits each, after the
        // 4-bit offset.
        for (std::uint8_t i = 0; i < target && !Usac_Data_Lost(); ++i)
            for (std::uint8_t j = 0; j < config.BaseChannelCount && !Usac_Data_Lost(); ++j)
                Skip_Bits_UInt8(V1 ? 5 : 4, V1 ? "bsDownmixCoefficientV1" : "bsDownmixCoefficient");
    }
    // Parse_drcInstructionsUniDrc uses this count to size its channel loop. A repeated id replaces
    // the earlier count. Nothing is stored after lost data, since id or target may then be
    // meaningless.
    if (!Usac_Data_Lost()) config.DownmixTargetChannelCounts[id] = target;
    Pop_Element();
}

void File_Usac::Parse_uniDrcConfigExtension() {
    Usac_Configuration& config = CurrentConfig;
    // Extensions follow one another until a type of 0. The loop has no count, so it also relies on
    // the exits for lost data and for an oversized payload. Every exit pops the element pushed at
    // the top of the pass, which keeps the element tree balanced.
    for (;;) {
        Push_Element_Named("uniDrcConfigExtension");
        std::uint8_t type = 0;
        Read_Bits_UInt8(4, type, "uniDrcConfigExtType");
        if (Trace_Active && type < 3)
            Trace_FieldInfo_Add_Text(type == 0   ? "UNIDRCCONFEXT_TERM"
                                     : type == 1 ? "UNIDRCCONFEXT_PARAM_DRC"
                                                 : "UNIDRCCONFEXT_V1");
        if (type == 0 || Usac_Data_Lost()) {
            Pop_Element();
            return;
        }
        std::uint8_t size_length = 0;
        std::uint32_t size = 0;
        Read_Bits_UInt8(4, size_length, "bitSizeLen");
        // The size field has a variable width: bitSizeLen 0 gives 4 bits and 15 gives 19 bits. The
        // value is the payload length less one, so a bitSize of 0 means 1 bit and the largest
        // payload is 524288 bits.
        Read_Bits_UInt32(static_cast<std::uint8_t>(size_length + 4), size, "bitSize");
        const std::uint64_t bits = std::uint64_t(size) + 1;
        if (Usac_Data_Lost()) {
            Pop_Element();
            return;
        }
        // The declared length comes from the stream and must fit in what is left before a bounded
        // payload is opened with it.
        if (bits > Bit_Reader.Bits_Remaining) {
            Mark_Data_Untrusted("Too big");
            Pop_Element();
            return;
        }
        Bounded_Payload_State state;
        // From here until End_Bounded_Payload the reads belong to this extension alone. The
        // declared size lets the loop find the next extension even when the type is unknown or its
        // content is not fully parsed.
        Begin_Bounded_Payload(state, bits);
        if (type == 2) {
            bool present = false;
            Read_Bit_Flag(present, "downmixInstructionsV1Present");
            if (present) {
                std::uint8_t count = 0;
                Read_Bits_UInt8(7, count, "downmixInstructionsV1Count");
                // These must come before the V1 instructions below, which look up the target
                // channel counts stored here. Ids already set by downmixInstructions remain
                // available too.
                for (std::uint8_t i = 0; i < count && !Usac_Data_Lost(); ++i)
                    Parse_downmixInstructions(true);
            }
            Read_Bit_Flag(present, "drcCoeffsAndInstructionsUniDrcV1Present");
            if (present && !Usac_Data_Lost()) {
                std::uint8_t count = 0;
                Read_Bits_UInt8(3, count, "drcCoefficientsUniDrcV1Count");
                // Coefficients come before the instructions because each call refills
                // GainSetBandCounts, which the V1 instructions need for the number of bands in a
                // gain set. With several coefficient elements, the counts of the last one remain.
                for (std::uint8_t i = 0; i < count && !Usac_Data_Lost(); ++i)
                    Parse_drcCoefficientsUniDrc(true);
                Read_Bits_UInt8(6, count, "drcInstructionsUniDrcV1Count");
                // The union gathers the effects of the V1 sets that follow. Version 0 sets parsed
                // earlier also add their bits, so it is cleared here to keep them out of the check
                // below.
                config.DrcSetEffect_Union = 0;
                for (std::uint8_t i = 0; i < count && !Usac_Data_Lost(); ++i)
                    Parse_drcInstructionsUniDrc(true, false);
                // Night, Noisy, Limited and General must each occur in at least one set. Sets with
                // Night and General only, a union of 0x21, give two messages, for Noisy and
                // Limited. If no low effect bit was seen at all, the check is left out.
                if (config.DrcSetEffect_Union != 0 && !Usac_Data_Lost())
                    for (const std::uint8_t bit : {0, 1, 2, 5})
                        if (!((config.DrcSetEffect_Union >> bit) & 1))
                            Add_Compliance_Message(
                                "drcInstructions drcSetEffect",
                                std::string(Usac_Drc_Effect_Names[bit]) + " isn't in at least one DRC", 0, 0);
            }
            Read_Bit_Flag(present, "loudEqInstructionsPresent");
            std::uint8_t loud_eq = 0;
            if (present) Read_Bits_UInt8(4, loud_eq, "loudEqInstructionsCount");
            // eqPresent can be reached only when there are no loudEqInstructions, as their content
            // is not parsed here. With a count above 0, the rest of the payload is passed over by
            // the skip below instead.
            if (loud_eq == 0 && !Usac_Data_Lost()) Skip_Bit_Flag("eqPresent");
            // The comparison comes before the subtraction so that the unsigned difference cannot
            // wrap around. Odd_Bits are left unread for End_Bounded_Payload.
            if (Bit_Reader.Bits_Remaining > state.Odd_Bits && !Usac_Data_Lost())
                Skip_Bits(Bit_Reader.Bits_Remaining - state.Odd_Bits, "(Not implemented)");
        } else {
            Skip_Bits(bits, "Unknown");
        }
        const std::string name = type == 1   ? "ParametricDrc"
                                 : type == 2 ? "V1Drc"
                                             : "uniDrcConfigExtType" + std::to_string(type);
        End_Bounded_Payload(state, name.c_str());
        Pop_Element();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// DRC coefficients and instructions

void File_Usac::Parse_drcCoefficientsUniDrc(bool V1) {
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named(V1 ? "drcCoefficientsUniDrcV1" : "drcCoefficientsUniDrc");
    Skip_Bits_UInt8(4, "drcLocation");
    bool flag = false;
    Read_Bit_Flag(flag, "drcFrameSizePresent");
    if (flag) Skip_Bits_UInt16(15, "bsDrcFrameSize");
    if (V1) {
        // The left and right characteristics share one syntax, so one loop reads both, left first.
        // Each side has its own presence flag, and a clear flag leaves nothing more to read for
        // that side.
        for (const char* side : {"Left", "Right"}) {
            Read_Bit_Flag(flag, side[0] == 'L' ? "drcCharacteristicLeftPresent" : "drcCharacteristicRightPresent");
            if (!flag) continue;
            std::uint8_t count = 0;
            Read_Bits_UInt8(4, count, side[0] == 'L' ? "characteristicLeftCount" : "characteristicRightCount");
            for (std::uint8_t i = 0; i < count && !Usac_Data_Lost(); ++i) {
                bool format = false;
                Read_Bit_Flag(format, "characteristicFormat");
                // The two formats differ in length: the first takes a fixed 15 bits, the second a
                // 2-bit node count and 13 bits per node.
                if (!format) {
                    Skip_Bits_UInt8(6, "bsGain");
                    Skip_Bits_UInt8(4, "bsIoRatio");
                    Skip_Bits_UInt8(4, "bsExp");
                    Skip_Bit_Flag("flipSign");
                } else {
                    std::uint8_t nodes = 0;
                    Read_Bits_UInt8(2, nodes, "bsCharNodeCount");
                    // The node count is coded less one, hence the "<=": 0 means one node and 3
                    // means four nodes, or 52 bits after the count.
                    for (std::uint8_t n = 0; n <= nodes && !Usac_Data_Lost(); ++n) {
                        Skip_Bits_UInt8(5, "bsNodeLevelDelta");
                        Skip_Bits_UInt8(8, "bsNodeGain");
                    }
                }
            }
        }
        Read_Bit_Flag(flag, "shapeFiltersPresent");
        if (flag) {
            std::uint8_t count = 0;
            Read_Bits_UInt8(4, count, "shapeFilterCount");
            // Each filter consists of four optional parts in this order, each with its own flag
            // and, if present, 5 bits of parameters. A filter with no part present still takes 4
            // bits.
            for (std::uint8_t i = 0; i < count && !Usac_Data_Lost(); ++i)
                for (const char* part :
                     {"lfCutFilterPresent", "lfBoostFilterPresent", "hfCutFilterPresent", "hfBoostFilterPresent"}) {
                    Read_Bit_Flag(flag, part);
                    if (flag) {
                        Skip_Bits_UInt8(3, "cornerFreqIndex");
                        Skip_Bits_UInt8(2, "filterStrengthIndex");
                    }
                }
        }
        Skip_Bits_UInt8(6, "gainSequenceCount");
    }
    std::uint8_t gain_sets = 0;
    Read_Bits_UInt8(6, gain_sets, "gainSetCount");
    // Cleared for each coefficients element, so the list describes one element only. Entry 0
    // belongs to gain set 1, because the instructions use index 0 for a channel without a gain
    // set.
    config.GainSetBandCounts.clear();
    for (std::uint8_t i = 0; i < gain_sets && !Usac_Data_Lost(); ++i) {
        Push_Element_Named("gainSet");
        std::uint8_t profile = 0;
        Read_Bits_UInt8(2, profile, "gainCodingProfile");
        Skip_Bit_Flag("gainInterpolationType");
        Skip_Bit_Flag("fullFrame");
        Skip_Bit_Flag("timeAlignment");
        Read_Bit_Flag(flag, "timeDeltaMinPresent");
        if (flag) Skip_Bits_UInt16(11, "bsTimeDeltaMin");
        // gainCodingProfile 3 carries no band fields, and its set counts as one band. For the
        // other profiles this value is replaced by bandCount, which may be 0, and then the loops
        // over the bands read nothing.
        std::uint8_t bands = 1;
        if (profile != 3) {
            Read_Bits_UInt8(4, bands, "bandCount");
            bool band_type = false;
            // drcBandType exists only with more than one band, since it selects how the borders
            // between bands are coded.
            if (bands > 1) Read_Bit_Flag(band_type, "drcBandType");
            for (std::uint8_t b = 0; b < bands && !Usac_Data_Lost(); ++b) {
                if (V1) {
                    Read_Bit_Flag(flag, "indexPresent");
                    if (flag) Skip_Bits_UInt8(6, "bsIndex");
                    Read_Bit_Flag(flag, "drcCharacteristicPresent");
                    if (flag) {
                        bool cicp = false;
                        Read_Bit_Flag(cicp, "drcCharacteristicFormatIsCICP");
                        if (cicp) {
                            Skip_Bits_UInt8(7, "drcCharacteristic");
                        } else {
                            Skip_Bits_UInt8(4, "drcCharacteristicLeftIndex");
                            Skip_Bits_UInt8(4, "drcCharacteristicRightIndex");
                        }
                    }
                } else {
                    Skip_Bits_UInt8(7, "drcCharacteristic");
                }
            }
            // Starts at 1 because n bands have n - 1 borders. Three bands take two entries: 8 bits
            // as crossoverFreqIndex or 20 bits as startSubBandIndex.
            for (std::uint8_t b = 1; b < bands && !Usac_Data_Lost(); ++b) {
                if (band_type)
                    Skip_Bits_UInt8(4, "crossoverFreqIndex");
                else
                    Skip_Bits_UInt16(10, "startSubBandIndex");
            }
        }
        // Pushed for every gain set that is parsed, whatever its profile, because the instructions
        // find a set by its position in this list.
        config.GainSetBandCounts.push_back(bands);
        Pop_Element();
    }
    Pop_Element();
}

// Reads the basic form, which has no gain sets or channels. Nothing is stored: its effect goes to
// the trace alone and enters neither DrcSetEffects nor DrcSetEffect_Union.
void File_Usac::Parse_drcInstructionsBasic() {
    Push_Element_Named("drcInstructionsBasic");
    Skip_Bits_UInt8(6, "drcSetId");
    Skip_Bits_UInt8(4, "drcLocation");
    Skip_Bits_UInt8(7, "downmixId");
    bool flag = false;
    Read_Bit_Flag(flag, "additionalDownmixIdPresent");
    if (flag) {
        std::uint8_t count = 0;
        Read_Bits_UInt8(3, count, "additionalDownmixIdCount");
        for (std::uint8_t i = 0; i < count && !Usac_Data_Lost(); ++i)
            Skip_Bits_UInt8(7, "additionalDownmixId");
    }
    std::uint16_t effect = 0;
    Read_Bits_UInt16(16, effect, "drcSetEffect");
    if (Trace_Active) Trace_FieldInfo_Add_String(Usac_Effect_Text(effect));
    // The limiter fields are absent from the stream when bit 10 or 11, the ducking effects, is
    // set. Reading the flag regardless would shift everything after it by one bit.
    if (!(effect & 0x0C00)) {
        Read_Bit_Flag(flag, "limiterPeakTargetPresent");
        if (flag) Skip_Bits_UInt8(8, "bsLimiterPeakTarget");
    }
    Read_Bit_Flag(flag, "drcSetTargetLoudnessPresent");
    if (flag) {
        Skip_Bits_UInt8(6, "bsDrcSetTargetLoudnessValueUpper");
        Read_Bit_Flag(flag, "drcSetTargetLoudnessValueLowerPresent");
        if (flag) Skip_Bits_UInt8(6, "bsDrcSetTargetLoudnessValueLower");
    }
    Pop_Element();
}

// Parses one DRC set in either syntax. The difficult part is channel_count, which is not in the
// stream but follows from the downmix fields, the stored layout and the effect; a wrong value
// misplaces all later reads.
void File_Usac::Parse_drcInstructionsUniDrc(bool V1, bool RecordEffects) {
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named(V1 ? "drcInstructionsUniDrcV1" : "drcInstructionsUniDrc");
    std::uint64_t channel_count = config.BaseChannelCount;
    std::uint8_t set_id = 0, downmix_id = 0;
    bool flag = false, apply_to_downmix = false, additional = false;
    Read_Bits_UInt8(6, set_id, "drcSetId");
    bool downmix_part = true;
    if (!V1) {
        Skip_Bits_UInt8(4, "drcLocation");
        Read_Bits_UInt8(7, downmix_id, "downmixId");
        apply_to_downmix = downmix_id != 0;
    } else {
        Skip_Bits_UInt8(4, "drcSetComplexityLevel");
        Skip_Bits_UInt8(4, "drcLocation");
        Read_Bit_Flag(flag, "downmixIdPresent");
        // Without a downmixId, V1 also leaves out the additional ids. downmix_id then stays 0 and
        // the set applies to the base channels.
        if (!flag) {
            downmix_part = false;
        } else {
            Read_Bits_UInt8(7, downmix_id, "downmixId");
            Read_Bit_Flag(apply_to_downmix, "drcApplyToDownmix");
        }
    }
    if (downmix_part) {
        Read_Bit_Flag(additional, "additionalDownmixIdPresent");
        if (additional) {
            std::uint8_t count = 0;
            Read_Bits_UInt8(3, count, "additionalDownmixIdCount");
            for (std::uint8_t i = 0; i < count && !Usac_Data_Lost(); ++i)
                Skip_Bits_UInt8(7, "additionalDownmixId");
        }
        // For a set applied after the downmix, the count is that of the downmixed signal. With
        // downmixId 3 stored as 2 channels it becomes 2. If the id is 127, additional ids are
        // present or the id is not in the map, one entry stands for all channels. downmixId 0
        // without additional ids keeps the base count.
        if (!V1 || apply_to_downmix) {
            if (downmix_id != 0 && downmix_id != 127 && !additional) {
                const auto found = config.DownmixTargetChannelCounts.find(downmix_id);
                channel_count = found != config.DownmixTargetChannelCounts.end() ? found->second : 1;
            } else if (downmix_id == 127 || additional) {
                channel_count = 1;
            }
        }
    }
    std::uint16_t effect = 0;
    Read_Bits_UInt16(16, effect, "drcSetEffect");
    if (Trace_Active) Trace_FieldInfo_Add_String(Usac_Effect_Text(effect));
    // Only the low eight effects are gathered, which is enough for the check after the V1
    // instructions, whose highest tested bit is 5.
    config.DrcSetEffect_Union |= static_cast<std::uint8_t>(effect & 0xFF);
    const bool ducking = (effect & 0x0C00) != 0;
    if (ducking) {
        // Ducking gains are given for the base channels, so this overrides the count found from
        // the downmix. It has to follow the reading of drcSetEffect, as the effect is not known
        // earlier.
        channel_count = config.BaseChannelCount;
    } else {
        Read_Bit_Flag(flag, "limiterPeakTargetPresent");
        if (flag) Skip_Bits_UInt8(8, "bsLimiterPeakTarget");
    }
    Read_Bit_Flag(flag, "drcSetTargetLoudnessPresent");
    if (flag) {
        Skip_Bits_UInt8(6, "bsDrcSetTargetLoudnessValueUpper");
        Read_Bit_Flag(flag, "drcSetTargetLoudnessValueLowerPresent");
        if (flag) Skip_Bits_UInt8(6, "bsDrcSetTargetLoudnessValueLower");
    }
    // One of two fields follows: the 6-bit id of the set this one depends on, or a single flag
    // when there is no such set.
    Read_Bit_Flag(flag, "dependsOnDrcSetPresent");
    if (flag)
        Skip_Bits_UInt8(6, "dependsOnDrcSet");
    else
        Skip_Bit_Flag("noIndependentUse");
    if (V1) Skip_Bit_Flag("requiresEq");

    // The gain set of each channel; a repeat covers the next channels with the same set.
    std::set<std::uint8_t> gain_sets;
    for (std::uint64_t c = 0; c < channel_count && !Usac_Data_Lost();) {
        Push_Element_Named("channel");
        std::uint8_t index = 0;
        Read_Bits_UInt8(6, index, "bsGainSetIndex");
        gain_sets.insert(index);
        if (ducking) {
            Read_Bit_Flag(flag, "duckingScalingPresent");
            if (flag) Skip_Bits_UInt8(4, "bsDuckingScaling");
        }
        Read_Bit_Flag(flag, "repeatGainSetIndex");
        if (flag) {
            std::uint8_t repeat = 0;
            Read_Bits_UInt8(5, repeat, "bsRepeatGainSetIndexCount");
            // The repeat count is coded less one, and the ++c below accounts for the channel just
            // read. With bsRepeatGainSetIndexCount 4 at c = 0, c becomes 5 and then 6, so one
            // entry covers six channels. The 64-bit counter may pass channel_count without
            // wrapping, and the loop then ends.
            c += std::uint64_t(repeat) + 1;
        }
        ++c;
        Pop_Element();
    }
    // Ducking sets have their scaling inside the channel loop above and carry no band data here.
    // For the others, one block follows for each distinct gain set, not for each channel: indexes
    // 1, 1, 0, 2 give two blocks, since 0 means no gain set.
    if (!ducking)
        for (const std::uint8_t set : gain_sets) {
            if (set == 0 || Usac_Data_Lost()) continue;
            Push_Element_Named("DrcChannel");
            std::uint8_t bands = 1;
            // Gain set 1 is entry 0 of the list, and set is known to be non-zero here, so the
            // subtraction cannot wrap. In V1 an index beyond the parsed gain sets gives no bands
            // rather than a read past the end.
            if (V1) bands = set - 1u < config.GainSetBandCounts.size() ? config.GainSetBandCounts[set - 1u] : 0;
            for (std::uint8_t b = 0; b < bands && !Usac_Data_Lost(); ++b) {
                Push_Element_Named("band");
                if (V1) {
                    Read_Bit_Flag(flag, "targetCharacteristicLeftPresent");
                    if (flag) Skip_Bits_UInt8(4, "targetCharacteristicLeftIndex");
                    Read_Bit_Flag(flag, "targetCharacteristicRightPresent");
                    if (flag) Skip_Bits_UInt8(4, "targetCharacteristicRightIndex");
                }
                Read_Bit_Flag(flag, "gainScalingPresent");
                if (flag) {
                    Skip_Bits_UInt8(4, "bsAttenuationScaling");
                    Skip_Bits_UInt8(4, "bsAmplificationScaling");
                }
                Read_Bit_Flag(flag, "gainOffsetPresent");
                if (flag) {
                    Skip_Bit_Flag("bsGainSign");
                    Skip_Bits_UInt8(5, "bsGainOffset");
                }
                Pop_Element();
            }
            // shapeFilterPresent is in the stream only for a V1 gain set with exactly one band.
            if (V1 && bands == 1) {
                Read_Bit_Flag(flag, "shapeFilterPresent");
                if (flag) Skip_Bits_UInt8(4, "shapeFilterIndex");
            }
            Pop_Element();
        }
    // Fill_DrcSets makes its fields from this map. Version 0 sets enter it only if RecordEffects
    // asks for them. A set with the same drcSetId and downmixId replaces the earlier one, and
    // eqSetId is fixed at 0 because the instructions carry no such id.
    if ((V1 || RecordEffects) && !Usac_Data_Lost())
        config.DrcSetEffects[Loudness_Key{set_id, downmix_id, 0}] = Usac_Effect_Text(effect);
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Loudness

void File_Usac::Parse_loudnessInfoSet(bool V1) {
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named(V1 ? "loudnessInfoSetV1" : "loudnessInfoSet");
    // Index 0 counts version 0 sets and index 1 V1 sets. Fill_Loudness uses the counts to tell a
    // missing set from an empty one and to report repeated version 0 sets.
    ++config.LoudnessInfoSet_Counts[V1 ? 1 : 0];
    std::uint8_t album = 0, normal = 0;
    Read_Bits_UInt8(6, album, "loudnessInfoAlbumCount");
    Read_Bits_UInt8(6, normal, "loudnessInfoCount");
    // Noted separately from the count because a version 0 set may be empty and serve only to carry
    // the V1 extension. That pairing is normal; only records in both versions count as a mix in
    // Fill_Loudness.
    if (album != 0 || normal != 0) config.LoudnessInfoSet_HasInfo[V1 ? 1 : 0] = true;
    for (std::uint8_t i = 0; i < album && !Usac_Data_Lost(); ++i)
        Parse_loudnessInfo(true, V1);
    for (std::uint8_t i = 0; i < normal && !Usac_Data_Lost(); ++i)
        Parse_loudnessInfo(false, V1);
    if (!V1 && !Usac_Data_Lost()) {
        bool extension = false;
        Read_Bit_Flag(extension, "loudnessInfoSetExtPresent");
        if (extension) Parse_loudnessInfoSetExtension();
    }
    Pop_Element();
}

// Works like Parse_uniDrcConfigExtension: a list ended by type 0, with each payload bounded by its
// declared size. Type 1 holds a complete V1 loudnessInfoSet, and other types are passed over
// whole.
void File_Usac::Parse_loudnessInfoSetExtension() {
    for (;;) {
        Push_Element_Named("loudnessInfoSetExtension");
        std::uint8_t type = 0;
        Read_Bits_UInt8(4, type, "loudnessInfoSetExtType");
        if (Trace_Active && type < 2) Trace_FieldInfo_Add_Text(type == 0 ? "UNIDRCLOUDEXT_TERM" : "UNIDRCLOUDEXT_EQ");
        if (type == 0 || Usac_Data_Lost()) {
            Pop_Element();
            return;
        }
        std::uint8_t size_length = 0;
        std::uint32_t size = 0;
        Read_Bits_UInt8(4, size_length, "bitSizeLen");
        Read_Bits_UInt32(static_cast<std::uint8_t>(size_length + 4), size, "bitSize");
        // As in the configuration extension, the coded size is one less than the length:
        // bitSizeLen 2 gives a 6-bit field, and a bitSize of 39 there means 40 bits.
        const std::uint64_t bits = std::uint64_t(size) + 1;
        if (Usac_Data_Lost()) {
            Pop_Element();
            return;
        }
        if (bits > Bit_Reader.Bits_Remaining) {
            Mark_Data_Untrusted("Too big");
            Pop_Element();
            return;
        }
        Bounded_Payload_State state;
        Begin_Bounded_Payload(state, bits);
        if (type == 1)
            Parse_loudnessInfoSet(true);
        else
            Skip_Bits(bits, "Unknown");
        const std::string name = type == 1 ? "ParametricDrc" : "loudnessInfoSetExtType" + std::to_string(type);
        End_Bounded_Payload(state, name.c_str());
        Pop_Element();
    }
}

// Reads one record into local texts and files it under its key at the end, so a record cut short
// by lost data leaves no trace in the maps. The result tells whether an unsupported
// methodDefinition ended the measurements.
bool File_Usac::Parse_loudnessInfo(bool Album, bool V1) {
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named(V1 ? "loudnessInfoV1" : "loudnessInfo");
    Loudness_Key key;
    Read_Bits_UInt8(6, key.drcSetId, "drcSetId");
    if (V1) Read_Bits_UInt8(6, key.eqSetId, "eqSetId");
    Read_Bits_UInt8(7, key.downmixId, "downmixId");
    Loudness_Texts texts;
    bool sample_present = false, true_present = false;
    Read_Bit_Flag(sample_present, "samplePeakLevelPresent");
    if (sample_present) {
        std::uint16_t level = 0;
        Read_Bits_UInt16(12, level, "bsSamplePeakLevel");
        // The level falls in steps of 1/32 dB from 20: 640 gives 0.000 dBFS and 672 gives -1.000
        // dBFS. A value of 0 carries no level, and the text then stays empty although the present
        // flag was set. The true peak below uses the same scale.
        if (level != 0) texts.SamplePeakLevel = Usac_Fixed(20.0 - level / 32.0, 3, " dBFS");
        if (Trace_Active && level != 0) Trace_FieldInfo_Add_WideString(texts.SamplePeakLevel);
    }
    Read_Bit_Flag(true_present, "truePeakLevelPresent");
    if (true_present) {
        std::uint16_t level = 0;
        std::uint8_t system = 0, reliability = 0;
        Read_Bits_UInt16(12, level, "bsTruePeakLevel");
        if (level != 0) texts.TruePeakLevel = Usac_Fixed(20.0 - level / 32.0, 3, " dBTP");
        if (Trace_Active && level != 0) Trace_FieldInfo_Add_WideString(texts.TruePeakLevel);
        Read_Bits_UInt8(4, system, "measurementSystem");
        if (Trace_Active && system < 12) Trace_FieldInfo_Add_Text(Usac_Measurement_System_Names[system]);
        Read_Bits_UInt8(2, reliability, "reliability");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Usac_Reliability_Names[reliability]);
        if (!Usac_Data_Lost()) {
            if (system == 4)
                Add_Compliance_Message("loudnessInfo measurementSystem",
                                       "measurementSystem 4 (User) is known as reserved in ISO/IEC 23003-3:2020", 0, 1);
            if (reliability == 1)
                Add_Compliance_Message("loudnessInfo reliability",
                                       "1 (Unverified) is known as reserved in ISO/IEC 23003-3:2020", 0, 1);
        }
    }
    // Peak levels are required here only of records for the signal without DRC, drcSetId 0. One of
    // the two kinds is enough, and the flag counts even if the level itself is 0.
    if (key.drcSetId == 0 && !sample_present && !true_present && !Usac_Data_Lost())
        Add_Compliance_Message("loudnessInfo GeneralCompliance",
                               "None of samplePeakLevelPresent or truePeakLevelPresent is present", 1, 1);
    std::uint8_t count = 0;
    Read_Bits_UInt8(4, count, "measurementCount");
    bool unsupported = false;
    // Each entry is a bit mask over measurementSystem. As both fields have 4 bits, 16 entries and
    // bits 0 to 15 cover all pairs.
    std::uint32_t pairs_seen[16] = {}; // bit s of entry m: (m, s) met
    for (std::uint8_t i = 0; i < count && !Usac_Data_Lost(); ++i) {
        Push_Element_Named("measurement");
        std::uint8_t method = 0, value = 0, system = 0, reliability = 0;
        Read_Bits_UInt8(4, method, "methodDefinition");
        // Both method tables end at 9, so this test guards the lookups below, and without a known
        // width methodValue cannot be read. The text is stored under the method number, which
        // Fill_Loudness turns into a field such as Loudness_10.
        if (method > 9) {
            texts.Measurements[method] = u"(Unsupported)";
            Pop_Element();
            unsupported = true;
            break;
        }
        if (Trace_Active && method != 0) Trace_FieldInfo_Add_Text(Usac_Method_Definition_Names[method]);
        Read_Bits_UInt8(Usac_Method_Value_Bits[method], value, "methodValue");
        const vosk::WideString value_text = Get_Loudness_Method_Value_Text(method, value);
        if (Trace_Active) Trace_FieldInfo_Add_WideString(value_text);
        Read_Bits_UInt8(4, system, "measurementSystem");
        if (Trace_Active && system < 12) Trace_FieldInfo_Add_Text(Usac_Measurement_System_Names[system]);
        Read_Bits_UInt8(2, reliability, "reliability");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Usac_Reliability_Names[reliability]);
        // Checked before the messages and before the text is added, so that a half-read
        // measurement affects neither.
        if (Usac_Data_Lost()) {
            Pop_Element();
            break;
        }
        if (system >= 7 && system <= 11)
            Add_Compliance_Message("loudnessInfo measurementSystem",
                                   "measurementSystem " + std::to_string(system) + " (" +
                                       Usac_Measurement_System_Names[system] +
                                       ") is known as reserved in ISO/IEC 23003-3:2020",
                                   0, 1);
        // The same method may occur several times with different systems; only a repeat of the
        // pair is reported. Program loudness measured by systems 1 and 2 is therefore accepted,
        // while two entries for system 2 give a message.
        if (pairs_seen[method] & (1u << system)) {
            std::string text =
                "methodDefinition-measurementSystem " + std::to_string(method) + '-' + std::to_string(system);
            if ((method >= 1 && method <= 9) || system < 12)
                text += " (" +
                        (method >= 1 && method <= 9 ? std::string(Usac_Method_Definition_Names[method])
                                                    : std::to_string(method)) +
                        ", " +
                        (system < 12 ? std::string(Usac_Measurement_System_Names[system]) : std::to_string(system)) +
                        ")";
            Add_Compliance_Message("loudnessInfo methodDefinition",
                                   text + " is present 2 times but only 1 instance is recommended", 0, 1);
        }
        pairs_seen[method] |= 1u << system;
        // Several values of one method share one text in stream order, for example "-23.00 LKFS &
        // -24.00 LKFS". A repeated pair is reported above but its value is still added. Method 0
        // has no value text and is left out.
        if (method != 0) {
            vosk::WideString& target = texts.Measurements[method];
            if (!target.empty()) target += u" & ";
            target += value_text;
        }
        Pop_Element();
    }
    if (!Usac_Data_Lost()) {
        auto& map = Album ? config.LoudnessInfos_Album : config.LoudnessInfos;
        // Album and normal records are held apart, so the same key may occur once in each without
        // a message. The test must come before the assignment below, which would make the key
        // exist, and the later record then replaces the earlier one.
        if (map.count(key) != 0) {
            const std::string id = Get_Loudness_Id_Text(key);
            Add_Compliance_Message("loudnessInfo GeneralCompliance",
                                   (id.empty() ? std::string("Default loudness") : id) +
                                       " is present 2 times but only 1 instance is recommended",
                                   0, 1);
        }
        map[key] = std::move(texts);
    }
    Pop_Element();
    return unsupported;
}

vosk::WideString File_Usac::Get_Loudness_Method_Value_Text(std::uint8_t methodDefinition, std::uint8_t methodValue) {
    const unsigned v = methodValue;
    switch (methodDefinition) {
    case 0:
        return {};
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        // Quarter steps up from -57.75: 139 gives -57.75 + 34.75 = -23.00 LKFS, and 255 gives
        // 6.00. The division is by 4.0 because an integer division would lose the quarters.
        return Usac_Fixed(-57.75 + v / 4.0, 2, " LKFS");
    case 6: {
        // Three ranges with growing steps that meet at their ends: 128 gives 32, 130 gives 65 - 32
        // = 33, 204 gives 70 and 205 gives 71. The arithmetic is in whole LU, so fractions are
        // dropped and 7 gives 1 LU.
        const unsigned lu = v == 0 ? 0 : v <= 128 ? v / 4 : v <= 204 ? v / 2 - 32 : v - 134;
        return Usac_Wide(std::to_string(lu) + " LU");
    }
    case 7:
        // The value has 5 bits, so the result lies between 80 and 111 dB.
        return Usac_Wide(std::to_string(v + 80) + " dB");
    case 8:
        return v == 0   ? vosk::WideString()
               : v == 1 ? Usac_Wide("Large room")
               : v == 2 ? Usac_Wide("Small room")
                        : Usac_Wide(std::to_string(v));
    case 9:
        // Half steps up from -116: 186 gives -116 + 93 = -23.0 LKFS. This scale differs from that
        // of methods 1 to 5, so the same methodValue has another meaning here.
        return Usac_Fixed(-116.0 + v / 2.0, 1, " LKFS");
    default:
        return Usac_Wide(std::to_string(v));
    }
}

std::string File_Usac::Get_Loudness_Id_Text(const Loudness_Key& key) {
    return Usac_Key_Id(key, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Stream fields

void File_Usac::Fill_DrcSets(const char* Prefix) {
    const Usac_Configuration& config = CurrentConfig;
    if (config.DrcSetEffects.empty()) return;
    const std::string p = Prefix ? std::string(Prefix) + ' ' : std::string();
    const std::string count_name = p + "DrcSets_Count";
    Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, count_name.c_str(), config.DrcSetEffects.size());
    Set_Field_Options(StreamKind::Audio, 0, count_name.c_str(), "N NI");
    vosk::WideStringList values, ids;
    for (const auto& [key, text] : config.DrcSetEffects) {
        values.push_back(Usac_Wide(text));
        ids.push_back(Usac_Wide(Usac_Key_Id(key, false)));
    }
    Fill_Field_By_Name_List(StreamKind::Audio, 0, (p + "DrcSets_Effects").c_str(), values, ids);
}

// Fills the loudness fields first and then judges the configuration. Call it after the loudness
// sets have been parsed, as the verdict rests on the maps, counts and flags they leave behind.
// SkipChecks leaves out the messages and the conformance fields but not the loudness fields.
void File_Usac::Fill_Loudness(const char* Prefix, bool SkipChecks) {
    const Usac_Configuration& config = CurrentConfig;
    const std::string p = Prefix ? std::string(Prefix) + ' ' : std::string();
    bool default_present = false, default_has_program = false;
    // The first pass handles the normal records and the second the album records, whose fields get
    // the suffix "_Album". Only the first pass can set the two default flags, so an album record
    // does not satisfy the check for a default loudnessInfo.
    for (int album = 0; album < 2; ++album) {
        const auto& map = album ? config.LoudnessInfos_Album : config.LoudnessInfos;
        if (map.empty()) continue;
        const std::string suffix = album ? "_Album" : "";
        const std::string count_name = p + "Loudness_Count" + suffix;
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, count_name.c_str(), map.size());
        Set_Field_Options(StreamKind::Audio, 0, count_name.c_str(), "N NI");
        vosk::WideStringList sample, true_peak, ids;
        std::array<vosk::WideStringList, 16> methods;
        // Every record adds one entry to each list, even an empty text, so that position n in all
        // of them belongs to the same id. Leaving out empty values here would attach later values
        // to the wrong id.
        for (const auto& [key, texts] : map) {
            sample.push_back(texts.SamplePeakLevel);
            true_peak.push_back(texts.TruePeakLevel);
            for (std::size_t m = 1; m < 16; ++m)
                methods[m].push_back(texts.Measurements[m]);
            ids.push_back(Usac_Wide(Usac_Key_Id(key, true)));
        }
        Fill_Field_By_Name_List(StreamKind::Audio, 0, (p + "SamplePeakLevel" + suffix).c_str(), sample, ids);
        Fill_Field_By_Name_List(StreamKind::Audio, 0, (p + "TruePeakLevel" + suffix).c_str(), true_peak, ids);
        // Index 0 is left out because method 0 stores no text. Methods above 9 have no name and
        // use their number, which brings out the "(Unsupported)" texts left by Parse_loudnessInfo.
        for (std::size_t m = 1; m < 16; ++m) {
            const std::string name =
                p + "Loudness_" + (m <= 9 ? std::string(Usac_Method_Definition_Names[m]) : std::to_string(m)) + suffix;
            Fill_Field_By_Name_List(StreamKind::Audio, 0, name.c_str(), methods[m], ids);
        }
        if (!album) {
            const auto first = map.begin();
            // Only the first entry is examined, so this relies on the map's order placing the key
            // with all three ids at 0 before the others. A change to the ordering of Loudness_Key
            // would break the detection.
            const Loudness_Key& key = first->first;
            if (key.drcSetId == 0 && key.downmixId == 0 && key.eqSetId == 0) {
                default_present = true;
                // Either program loudness, method 1, or anchor loudness, method 2, is enough. The
                // texts are empty when the method did not occur.
                default_has_program = !first->second.Measurements[1].empty() || !first->second.Measurements[2].empty();
            }
        }
    }

    // If the configuration was not parsed to the end, a record could seem missing merely because
    // it was not reached, so no verdict is given.
    if (SkipChecks || !config.Parse_Ok) return;
    if (config.LoudnessInfoSet_HasInfo[0] && config.LoudnessInfoSet_HasInfo[1])
        Add_Compliance_Message("loudnessInfoSet GeneralCompliance",
                               "loudnessInfoSet contains a mix of v0 and v1 loudnessInfo", 0, 1);
    if (config.LoudnessInfoSet_Counts[0] > 1)
        Add_Compliance_Message("loudnessInfoSet GeneralCompliance",
                               "loudnessInfoSet is present " + std::to_string(config.LoudnessInfoSet_Counts[0]) +
                                   " times but only 1 instance is recommended",
                               0, 1);
    const char* field = nullptr;
    const char* message = nullptr;
    const char* long_text = nullptr;
    const char* short_text = nullptr;
    // The cases run from the broadest to the narrowest and at most one is reported: no set at all,
    // no normal records, then the state of the default record. Album records alone still count as
    // an empty set, since only LoudnessInfos is tested.
    if (config.LoudnessInfoSet_Counts[0] == 0 && config.LoudnessInfoSet_Counts[1] == 0) {
        field = "loudnessInfoSet GeneralCompliance";
        message = "loudnessInfoSet is missing";
        long_text = "Invalid: loudnessInfoSet is missing";
        short_text = "Invalid: loudnessInfoSet missing";
    } else if (config.LoudnessInfos.empty()) {
        field = "loudnessInfoSet loudnessInfoCount";
        message = "loudnessInfoCount is 0";
        long_text = "Invalid: loudnessInfoSet is empty";
        short_text = "Invalid: loudnessInfoSet empty";
    } else if (default_present) {
        // If the loudness extension ran out of data, the missing program or anchor value may have
        // been in the lost part, so an incomplete default record is not reported then.
        if (!default_has_program && !config.LoudnessExtension_OutOfData) {
            field = "loudnessInfoSet GeneralCompliance";
            message = "None of program loudness or anchor loudness is present in default loudnessInfo";
            long_text = "Invalid: None of program loudness or anchor loudness is present in default loudnessInfo";
            short_text = "Invalid: Default loudnessInfo incomplete";
        }
    } else {
        field = "loudnessInfoSet GeneralCompliance";
        message = "Default loudnessInfo is missing";
        long_text = "Invalid: Default loudnessInfo is missing";
        short_text = "Invalid: Default loudnessInfo missing";
    }
    // field stays null when no case above applied, so a configuration that passes gets neither a
    // message nor a ConformanceCheck field.
    if (field) {
        Add_Compliance_Message(field, message, Profile_Extended_He_Aac | Profile_Mpegh3da, 0);
        // The message above is given together with the profiles it concerns, while the fields are
        // filled only if ProfileMask includes at least one of these two profiles.
        if (ProfileMask & (Profile_Extended_He_Aac | Profile_Mpegh3da)) {
            Fill_Field_By_Name(StreamKind::Audio, 0, (p + "ConformanceCheck").c_str(), Usac_Wide(long_text));
            Fill_Field_By_Name(StreamKind::Audio, 0, "ConformanceCheck/Short", Usac_Wide(short_text));
            // Shown only on request.
            Set_Field_Options(StreamKind::Audio, 0, "ConformanceCheck", "N NT");
            Set_Field_Options(StreamKind::Audio, 0, "ConformanceCheck/Short", "N NT");
        }
    }
}

} // namespace orbicle
