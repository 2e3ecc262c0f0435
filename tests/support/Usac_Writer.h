// USAC configurations and access units (ISO/IEC 23003-3) built field by field, for what no encoder at hand writes:
// UsacConfig with its element configurations and extensions inside an AudioSpecificConfig of object type 42,
// uniDrcConfig and loudnessInfoSet payloads, and UsacFrame access units with extension elements and AudioPreRoll.
// Header-only.
#pragma once

#include "support/Bit_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace usac_writer {

using bit_writer::Bit_Writer;
using Bytes = std::vector<std::uint8_t>;

enum : unsigned { Sce = 0, Cpe = 1, Lfe = 2, Ext = 3 };
enum : unsigned { Ext_Fill = 0, Ext_Mpegs = 1, Ext_Saoc = 2, Ext_PreRoll = 3, Ext_UniDrc = 4 };

// escapedValue: nBits1 bits, then nBits2 and nBits3 more when the parts before are all ones.
inline void Escaped(Bit_Writer& bits, std::uint64_t value, unsigned n1, unsigned n2, unsigned n3) {
    const std::uint64_t max1 = (std::uint64_t(1) << n1) - 1;
    if (value < max1) {
        bits.Put(value, n1);
        return;
    }
    bits.Put(max1, n1);
    value -= max1;
    const std::uint64_t max2 = (std::uint64_t(1) << n2) - 1;
    if (n3 == 0 || value < max2) {
        bits.Put(value, n2);
        return;
    }
    bits.Put(max2, n2);
    bits.Put(value - max2, n3);
}

// One element of a UsacDecoderConfig. An extension element has its type and, optionally, a configuration payload
// (bytes) and a default length.
struct Element {
    unsigned Type = Sce;
    unsigned Ext_Type = 0;
    Bytes Config;
    unsigned Default_Length = 0; // 0: none
    bool Frag = false;
    unsigned Config_Length_Override = ~0u; // a declared length other than the payload's
};

struct Extension {
    unsigned Type = 0;
    Bytes Payload;
    unsigned Length_Override = ~0u; // a declared length other than the payload's
};

struct Config {
    unsigned Sampling_Index = 3;     // 48000 Hz
    unsigned Sampling_Frequency = 0; // written when Sampling_Index is 31
    unsigned Core_Sbr_Index = 1;
    unsigned Channel_Configuration = 1;
    std::vector<unsigned> Positions; // bsOutputChannelPos when Channel_Configuration is 0
    unsigned Num_Out_Channels_Override = ~0u;
    std::vector<Element> Elements{Element{}};
    std::vector<Extension> Extensions;
    bool Harmonic_Sbr = false;
    unsigned Stereo_Config_Index = 0;
    unsigned Mps_Freq_Res = 2;
};

inline bool Uses_Sbr(unsigned core_sbr_index) {
    return core_sbr_index >= 2;
}

inline void Sbr_Config(Bit_Writer& bits, const Config& c) {
    bits.Flag(c.Harmonic_Sbr);
    bits.Put(0, 1); // bs_interTes
    bits.Put(0, 1); // bs_pvc
    bits.Put(5, 4); // dflt_start_freq
    bits.Put(9, 4); // dflt_stop_freq
    bits.Put(0, 1); // dflt_header_extra1
    bits.Put(0, 1); // dflt_header_extra2
}

inline void Usac_Config(Bit_Writer& bits, const Config& c) {
    bits.Put(c.Sampling_Index, 5);
    if (c.Sampling_Index == 31) bits.Put(c.Sampling_Frequency, 24);
    bits.Put(c.Core_Sbr_Index, 3);
    bits.Put(c.Channel_Configuration, 5);
    if (c.Channel_Configuration == 0) {
        Escaped(bits, c.Num_Out_Channels_Override != ~0u ? c.Num_Out_Channels_Override : c.Positions.size(), 5, 8, 16);
        for (const unsigned position : c.Positions)
            bits.Put(position, 5);
    }
    Escaped(bits, c.Elements.size() - 1, 4, 8, 16);
    for (const Element& e : c.Elements) {
        bits.Put(e.Type, 2);
        switch (e.Type) {
        case Sce:
            bits.Put(0, 2); // tw_mdct, noiseFilling
            if (Uses_Sbr(c.Core_Sbr_Index)) Sbr_Config(bits, c);
            break;
        case Cpe:
            bits.Put(0, 2);
            if (Uses_Sbr(c.Core_Sbr_Index)) {
                Sbr_Config(bits, c);
                bits.Put(c.Stereo_Config_Index, 2);
                if (c.Stereo_Config_Index != 0) {
                    bits.Put(c.Mps_Freq_Res, 3);
                    bits.Put(0, 3); // bsFixedGainDMX
                    bits.Put(0, 2); // bsTempShapeConfig
                    bits.Put(0, 2); // bsDecorrConfig
                    bits.Put(0, 1); // bsHighRatelMode
                    bits.Put(0, 1); // bsPhaseCoding
                    bits.Put(0, 1); // bsOttBandsPhasePresent
                    if (c.Stereo_Config_Index > 1) {
                        bits.Put(0, 5); // bsResidualBands
                        bits.Put(0, 1); // bSPseudor
                    }
                }
            }
            break;
        case Ext: {
            Escaped(bits, e.Ext_Type, 4, 8, 16);
            Escaped(bits, e.Config_Length_Override != ~0u ? e.Config_Length_Override : e.Config.size(), 4, 8, 16);
            bits.Flag(e.Default_Length != 0);
            if (e.Default_Length != 0) Escaped(bits, e.Default_Length - 1, 8, 16, 0);
            bits.Flag(e.Frag);
            bits.Bytes(e.Config);
            break;
        }
        default:
            break;
        }
    }
    bits.Flag(!c.Extensions.empty());
    if (!c.Extensions.empty()) {
        Escaped(bits, c.Extensions.size() - 1, 2, 4, 8);
        for (const Extension& x : c.Extensions) {
            Escaped(bits, x.Type, 4, 8, 16);
            Escaped(bits, x.Length_Override != ~0u ? x.Length_Override : x.Payload.size(), 4, 8, 16);
            bits.Bytes(x.Payload);
        }
    }
}

// An AudioSpecificConfig of object type 42 around the UsacConfig, padded to whole bytes.
inline std::string Asc(const Config& c, unsigned asc_sampling_index = 3, unsigned asc_channels = ~0u) {
    Bit_Writer bits;
    bits.Put(31, 5);
    bits.Put(42 - 32, 6);
    bits.Put(asc_sampling_index, 4);
    bits.Put(asc_channels != ~0u ? asc_channels : c.Channel_Configuration, 4);
    Usac_Config(bits, c);
    bits.Align();
    return std::string(bits.Data.begin(), bits.Data.end());
}

inline Bytes Usac_Config_Bytes(const Config& c) {
    Bit_Writer bits;
    Usac_Config(bits, c);
    bits.Align();
    return bits.Data;
}

// The stream identifier extension payload.
inline Extension Stream_Id(unsigned id) {
    return Extension{7, Bytes{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)}};
}

// One loudnessInfo (version 0): drcSetId, downmixId, a sample peak, and (methodDefinition, methodValue) pairs
// measured with system 1 (EBU R-128), reliability 3.
struct Loudness_Info {
    unsigned Drc_Set = 0;
    unsigned Downmix = 0;
    unsigned Sample_Peak = 0; // 0: absent
    std::vector<std::pair<unsigned, unsigned>> Measurements;
};

inline void Loudness_Info_Bits(Bit_Writer& bits, const Loudness_Info& info) {
    static const unsigned value_bits[10] = {8, 8, 8, 8, 8, 8, 8, 5, 2, 8};
    bits.Put(info.Drc_Set, 6);
    bits.Put(info.Downmix, 7);
    bits.Flag(info.Sample_Peak != 0);
    if (info.Sample_Peak != 0) bits.Put(info.Sample_Peak, 12);
    bits.Put(0, 1); // truePeakLevelPresent
    bits.Put(info.Measurements.size(), 4);
    for (const auto& [method, value] : info.Measurements) {
        bits.Put(method, 4);
        bits.Put(value, method < 10 ? value_bits[method] : 8);
        bits.Put(1, 4); // measurementSystem
        bits.Put(3, 2); // reliability
    }
}

inline Bytes Loudness_Info_Set(const std::vector<Loudness_Info>& album, const std::vector<Loudness_Info>& normal) {
    Bit_Writer bits;
    bits.Put(album.size(), 6);
    bits.Put(normal.size(), 6);
    for (const auto& info : album)
        Loudness_Info_Bits(bits, info);
    for (const auto& info : normal)
        Loudness_Info_Bits(bits, info);
    bits.Put(0, 1); // loudnessInfoSetExtPresent
    bits.Align();
    return bits.Data;
}

// A DRC instruction set of the V1 extension: drcSetId, downmixId and drcSetEffect; no gain sets.
struct Drc_Set {
    unsigned Id = 0;
    unsigned Downmix = 0;
    unsigned Effect = 0;
};

// uniDrcConfig with a sample rate, a base channel count, no version 0 structures, and a V1 extension holding the
// sets (with no channel: baseChannelCount 0 keeps the instructions short).
inline Bytes Uni_Drc_Config(unsigned sample_rate, unsigned base_channels, const std::vector<Drc_Set>& sets,
                            unsigned downmix_id = 0, unsigned downmix_target = 0, bool second_downmix = false) {
    Bit_Writer ext;
    ext.Flag(downmix_id != 0); // downmixInstructionsV1Present
    if (downmix_id != 0) {
        ext.Put(second_downmix ? 2 : 1, 7);
        for (unsigned k = 0; k < (second_downmix ? 2u : 1u); ++k) {
            ext.Put(downmix_id, 7);
            ext.Put(downmix_target + k, 7);
            ext.Put(0, 8); // targetLayout
            ext.Put(0, 1); // downmixCoefficientsPresent
        }
    }
    ext.Flag(!sets.empty()); // drcCoeffsAndInstructionsUniDrcV1Present
    if (!sets.empty()) {
        ext.Put(0, 3); // drcCoefficientsUniDrcV1Count
        ext.Put(sets.size(), 6);
        for (const Drc_Set& s : sets) {
            ext.Put(s.Id, 6);
            ext.Put(0, 4); // drcSetComplexityLevel
            ext.Put(0, 4); // drcLocation
            ext.Flag(s.Downmix != 0);
            if (s.Downmix != 0) {
                ext.Put(s.Downmix, 7);
                ext.Put(0, 1); // drcApplyToDownmix
                ext.Put(0, 1); // additionalDownmixIdPresent
            }
            ext.Put(s.Effect, 16);
            if (!(s.Effect & 0x0C00)) ext.Put(0, 1); // limiterPeakTargetPresent
            ext.Put(0, 1);                           // drcSetTargetLoudnessPresent
            ext.Put(0, 1);                           // dependsOnDrcSetPresent
            ext.Put(0, 1);                           // noIndependentUse
            ext.Put(0, 1);                           // requiresEq
        }
    }
    ext.Put(0, 1); // loudEqInstructionsPresent
    ext.Put(0, 1); // eqPresent

    Bit_Writer bits;
    bits.Flag(sample_rate != 0);
    if (sample_rate != 0) bits.Put(sample_rate - 1000, 18);
    bits.Put(0, 7); // downmixInstructionsCount
    bits.Put(0, 1); // drcDescriptionBasicPresent
    bits.Put(0, 3); // drcCoefficientsUniDrcCount
    bits.Put(0, 6); // drcInstructionsUniDrcCount
    bits.Put(base_channels, 7);
    bits.Put(0, 1); // layoutSignalingPresent
    bits.Put(1, 1); // uniDrcConfigExtPresent
    bits.Put(2, 4); // UNIDRCCONFEXT_V1
    const std::size_t size = ext.Used - 1;
    unsigned length = 0;
    while ((size >> (length + 4)) != 0)
        ++length;
    bits.Put(length, 4);
    bits.Put(size, length + 4);
    for (std::size_t i = 0; i < ext.Used; ++i)
        bits.Put((ext.Data[i / 8] >> (7 - i % 8)) & 1, 1);
    bits.Put(0, 4); // UNIDRCCONFEXT_TERM
    bits.Align();
    return bits.Data;
}

// One extension element of a frame: absent, or present with its payload (length written in 8 or 8 + 16 bits).
inline void Ext_Element(Bit_Writer& bits, const Bytes* payload, unsigned length_override = ~0u) {
    bits.Flag(payload != nullptr);
    if (!payload) return;
    bits.Put(0, 1); // usacExtElementUseDefaultLength
    const unsigned length = length_override != ~0u ? length_override : static_cast<unsigned>(payload->size());
    if (length < 255) {
        bits.Put(length, 8);
    } else {
        bits.Put(255, 8);
        bits.Put(length - 253, 16);
    }
    bits.Bytes(*payload);
}

// An AudioPreRoll payload: the configuration (may be empty) and the pre-roll access units.
inline Bytes Audio_Pre_Roll(const Bytes& config, const std::vector<Bytes>& units) {
    Bit_Writer bits;
    Escaped(bits, config.size(), 4, 4, 8);
    bits.Bytes(config);
    bits.Put(0, 1); // applyCrossfade
    bits.Put(0, 1); // reserved
    Escaped(bits, units.size(), 2, 4, 0);
    for (const Bytes& unit : units) {
        Escaped(bits, unit.size(), 16, 16, 0);
        bits.Bytes(unit);
    }
    bits.Align();
    return bits.Data;
}

inline std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace usac_writer
