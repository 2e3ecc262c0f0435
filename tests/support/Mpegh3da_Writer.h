// A writer of MPEG-H 3D Audio streams for tests (ISO/IEC 23008-3): MHAS packets, mpegh3daConfig with its speaker
// layouts, signal groups, element configurations and configuration extensions, audio scene information, and the
// MHADecoderConfigurationRecord of an MP4 "mhaC" box. Header-only.
#pragma once

#include "support/Bit_Writer.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace mpegh3da_writer {

using bit_writer::Bit_Writer;

enum : unsigned { Sce = 0, Cpe = 1, Lfe = 2, Ext = 3 };
enum : unsigned {
    Packet_Config = 1,
    Packet_Frame = 2,
    Packet_Scene = 3,
    Packet_Sync = 6,
    Packet_Marker = 8,
    Packet_Buffer_Info = 14,
    Packet_Truncation = 17
};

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

// Appends the bits of another writer.
inline void Append(Bit_Writer& bits, const Bit_Writer& part) {
    for (std::size_t i = 0; i < part.Used; ++i)
        bits.Put((part.Data[i / 8] >> (7 - i % 8)) & 1, 1);
}

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// One MHAS packet: the header's three escaped values, then the payload bytes.
inline std::string Packet(std::uint64_t type, std::uint64_t label, const std::string& payload) {
    Bit_Writer bits;
    Escaped(bits, type, 3, 8, 8);
    Escaped(bits, label, 2, 8, 32);
    Escaped(bits, payload.size(), 11, 24, 24);
    return Text(bits.Data) + payload;
}

// One loudspeaker of a flexible layout: a CICP index, or angles (elevation class 0-2, or 3 with an index).
struct Speaker {
    int Cicp = -1;
    unsigned Elevation_Class = 0;
    unsigned Elevation_Index = 0;
    unsigned Elevation_Direction = 0;
    unsigned Azimuth_Index = 0; // in steps of 5 degrees (angularPrecision 0)
    unsigned Azimuth_Direction = 0;
    bool Lfe = false;
    bool Symmetric_Pair = false;
};

// SpeakerConfig3d: type 0 a CICP layout index, 1 CICP speaker indices, 2 speakers, 3 nothing more.
struct Layout {
    unsigned Type = 0;
    unsigned Cicp_Layout = 6;
    std::vector<unsigned> Cicp_Speakers;
    std::vector<Speaker> Speakers;
    unsigned Count = 0; // numSpeakers for types 1-3 (0: the list's length)
};

inline void Speaker_Config(Bit_Writer& bits, const Layout& layout) {
    bits.Put(layout.Type, 2);
    if (layout.Type == 0) {
        bits.Put(layout.Cicp_Layout, 6);
        return;
    }
    unsigned count = layout.Count;
    if (count == 0)
        count = static_cast<unsigned>(layout.Type == 1 ? layout.Cicp_Speakers.size() : layout.Speakers.size());
    Escaped(bits, count - 1, 5, 8, 16);
    if (layout.Type == 1)
        for (const unsigned index : layout.Cicp_Speakers)
            bits.Put(index, 7);
    if (layout.Type == 2) {
        bits.Put(0, 1); // angularPrecision
        for (const Speaker& s : layout.Speakers) {
            bits.Flag(s.Cicp >= 0);
            unsigned azimuth = 0;
            if (s.Cicp >= 0) {
                bits.Put(static_cast<unsigned>(s.Cicp), 7);
                azimuth = s.Cicp == 0 || s.Cicp == 1 ? 30 : 0; // enough for the tests' indices
            } else {
                bits.Put(s.Elevation_Class, 2);
                if (s.Elevation_Class == 3) {
                    bits.Put(s.Elevation_Index, 5);
                    if (s.Elevation_Index != 0) bits.Put(s.Elevation_Direction, 1);
                }
                bits.Put(s.Azimuth_Index, 6);
                azimuth = s.Azimuth_Index * 5;
                if (azimuth != 0 && azimuth != 180) bits.Put(s.Azimuth_Direction, 1);
                bits.Flag(s.Lfe);
            }
            if (azimuth != 0 && azimuth != 180) bits.Flag(s.Symmetric_Pair);
        }
    }
}

struct Signal_Group {
    unsigned Type = 0; // 0 channels, 1 objects, 2 SAOC, 3 HOA
    unsigned Signals = 2;
    bool Own_Layout = false; // channels: differsFromReferenceLayout; SAOC: saocDmxLayoutPresent
    Layout Group_Layout;
};

// An element of mpegh3daDecoderConfig; an extension element carries its type, declared length and configuration
// bits (padded with zeros to the length).
struct Element {
    unsigned Type = Sce;
    unsigned Ext_Type = 0;
    Bit_Writer Ext_Config;
    unsigned Ext_Length = ~0u; // bytes; ~0u: the configuration's bytes
    unsigned Qce_Index = 0;    // CPE
};

struct Config_Extension {
    unsigned Type = 0;
    Bit_Writer Bits;
    unsigned Length = ~0u; // bytes; ~0u: the bits' bytes
};

struct Config {
    unsigned Profile = 11;
    unsigned Sampling_Index = 3;
    unsigned Sampling_Rate = 0; // with index 31
    unsigned Frame_Length_Index = 1;
    Layout Reference;
    std::vector<Signal_Group> Groups = {Signal_Group{0, 6, false, {}}};
    std::vector<Element> Elements;
    std::vector<Config_Extension> Extensions;
};

inline unsigned Bytes_Of(const Bit_Writer& bits, unsigned length) {
    return length != ~0u ? length : static_cast<unsigned>((bits.Used + 7) / 8);
}

inline void Pad_To(Bit_Writer& bits, const Bit_Writer& part, unsigned length) {
    Append(bits, part);
    for (std::size_t i = part.Used; i < std::size_t{length} * 8; ++i)
        bits.Put(0, 1);
}

inline void Mpegh3da_Config(Bit_Writer& bits, const Config& c) {
    bits.Put(c.Profile, 8);
    bits.Put(c.Sampling_Index, 5);
    if (c.Sampling_Index == 31) bits.Put(c.Sampling_Rate, 24);
    bits.Put(c.Frame_Length_Index, 3);
    if (c.Frame_Length_Index >= 5) return;
    bits.Put(0, 2); // cfg_reserved, receiverDelayCompensation
    Speaker_Config(bits, c.Reference);
    bits.Put(c.Groups.size() - 1, 5);
    for (const Signal_Group& g : c.Groups) {
        bits.Put(g.Type, 3);
        Escaped(bits, g.Signals - 1, 5, 8, 16);
        if (g.Type == 0 || g.Type == 2) {
            bits.Flag(g.Own_Layout);
            if (g.Own_Layout) Speaker_Config(bits, g.Group_Layout);
        }
    }
    Escaped(bits, c.Elements.size() - 1, 4, 8, 16);
    bits.Put(0, 1); // elementLengthPresent
    const bool sbr = c.Frame_Length_Index >= 2;
    for (const Element& e : c.Elements) {
        bits.Put(e.Type, 2);
        if (e.Type == Sce || e.Type == Cpe) {
            bits.Put(0, 4); // tw_mdct, fullbandLpd, noiseFilling, enhancedNoiseFilling
            if (sbr) throw std::logic_error("the writer writes no SbrConfig");
        }
        if (e.Type == Cpe) {
            bits.Put(e.Qce_Index, 2);
            if (e.Qce_Index != 0) bits.Put(0, 1); // shiftIndex0
            bits.Put(0, 1);                       // shiftIndex1
            if (e.Qce_Index == 0) bits.Put(0, 1); // lpdStereoIndex
        }
        if (e.Type == Ext) {
            const unsigned length = Bytes_Of(e.Ext_Config, e.Ext_Length);
            Escaped(bits, e.Ext_Type, 4, 8, 16);
            Escaped(bits, length, 4, 8, 16);
            bits.Put(0, 2); // usacExtElementDefaultLengthPresent, usacExtElementPayloadFrag
            Pad_To(bits, e.Ext_Config, length);
        }
    }
    bits.Flag(!c.Extensions.empty());
    if (c.Extensions.empty()) return;
    Escaped(bits, c.Extensions.size() - 1, 2, 4, 8);
    for (const Config_Extension& x : c.Extensions) {
        const unsigned length = Bytes_Of(x.Bits, x.Length);
        Escaped(bits, x.Type, 4, 8, 16);
        Escaped(bits, length, 4, 8, 16);
        Pad_To(bits, x.Bits, length);
    }
}

inline std::string Config_Bytes(const Config& c) {
    Bit_Writer bits;
    Mpegh3da_Config(bits, c);
    bits.Align();
    return Text(bits.Data);
}

// MHADecoderConfigurationRecord: version 1, the profile, the reference layout, the configuration's length.
inline std::string Config_Record(const Config& c) {
    const std::string config = Config_Bytes(c);
    std::string record;
    record += '\x01';
    record += static_cast<char>(c.Profile);
    record += static_cast<char>(c.Reference.Cicp_Layout);
    record += static_cast<char>(config.size() >> 8);
    record += static_cast<char>(config.size() & 0xFF);
    return record + config;
}

// Audio scene information.
struct Description {
    unsigned Id = 0;
    std::vector<std::pair<std::string, std::string>> Texts; // 3-letter language, text
};
struct Group {
    unsigned Id = 0;
    bool Allow = false;
    bool Default = false;
    std::vector<unsigned> Members = {0};
    bool Conjunct = false; // members from Members[0], Members.size() of them
};
struct Switch_Group {
    unsigned Id = 0;
    bool Allow = true;
    bool Default = true;
    std::vector<unsigned> Members = {0};
    unsigned Default_Group = 0;
};
struct Preset {
    unsigned Id = 0;
    unsigned Kind = 1;
    std::vector<unsigned> Conditions = {0}; // reference group IDs, condition off
};
struct Data_Set {
    unsigned Type = 0;
    Bit_Writer Bits;
    unsigned Length = ~0u;
};
struct Scene {
    bool Main = true;
    int Id = -1; // mae_audioSceneInfoID; -1: absent
    std::vector<Group> Groups;
    std::vector<Switch_Group> Switch_Groups;
    std::vector<Preset> Presets;
    std::vector<Data_Set> Data;
};

inline void Put_Language(Bit_Writer& bits, const std::string& language) {
    for (std::size_t i = 0; i < 3; ++i)
        bits.Put(i < language.size() ? static_cast<unsigned char>(language[i]) : 0, 8);
}

// mae_Description of type 0 (group IDs of 7 bits) or 1 and 5 (IDs of 5 bits).
inline Bit_Writer Description_Bits(unsigned type, const std::vector<Description>& blocks) {
    Bit_Writer bits;
    bits.Put(blocks.size() - 1, 7);
    for (const Description& d : blocks) {
        bits.Put(d.Id, type == 0 ? 7 : 5);
        bits.Put(d.Texts.size() - 1, 4);
        for (const auto& [language, text] : d.Texts) {
            Put_Language(bits, language);
            bits.Put(text.size() - 1, 8);
            for (const char c : text)
                bits.Put(static_cast<unsigned char>(c), 8);
        }
    }
    return bits;
}

// mae_ContentData: (group ID, kind, language or empty) blocks.
inline Bit_Writer Content_Bits(const std::vector<std::tuple<unsigned, unsigned, std::string>>& blocks) {
    Bit_Writer bits;
    bits.Put(blocks.size() - 1, 7);
    for (const auto& [id, kind, language] : blocks) {
        bits.Put(id, 7);
        bits.Put(kind, 4);
        bits.Flag(!language.empty());
        if (!language.empty()) Put_Language(bits, language);
    }
    return bits;
}

inline void Scene_Info(Bit_Writer& bits, const Scene& s) {
    bits.Flag(s.Main);
    if (!s.Main) {
        bits.Put(5, 7); // mae_bsMetaDataElementIDoffset
        bits.Put(9, 7); // mae_metaDataElementIDmaxAvail
        return;
    }
    bits.Flag(s.Id >= 0);
    if (s.Id >= 0) bits.Put(static_cast<unsigned>(s.Id), 8);
    bits.Put(s.Groups.size(), 7);
    for (const Group& g : s.Groups) {
        bits.Put(g.Id, 7);
        bits.Flag(g.Allow);
        bits.Flag(g.Default);
        bits.Put(0, 2); // no position or gain interactivity
        bits.Put(g.Members.size() - 1, 7);
        bits.Flag(g.Conjunct);
        if (g.Conjunct)
            bits.Put(g.Members[0], 7);
        else
            for (const unsigned m : g.Members)
                bits.Put(m, 7);
    }
    bits.Put(s.Switch_Groups.size(), 5);
    for (const Switch_Group& g : s.Switch_Groups) {
        bits.Put(g.Id, 5);
        bits.Flag(g.Allow);
        if (g.Allow) bits.Flag(g.Default);
        bits.Put(g.Members.size() - 1, 5);
        for (const unsigned m : g.Members)
            bits.Put(m, 7);
        bits.Put(g.Default_Group, 7);
    }
    bits.Put(s.Presets.size(), 5);
    for (const Preset& p : s.Presets) {
        bits.Put(p.Id, 5);
        bits.Put(p.Kind, 5);
        bits.Put(p.Conditions.size() - 1, 4);
        for (const unsigned id : p.Conditions) {
            bits.Put(id, 7);
            bits.Put(0, 1); // mae_groupPresetConditionOnOff
        }
    }
    bits.Put(s.Data.size(), 4);
    for (const Data_Set& d : s.Data) {
        const unsigned length = Bytes_Of(d.Bits, d.Length);
        bits.Put(d.Type, 4);
        bits.Put(length, 16);
        Pad_To(bits, d.Bits, length);
    }
    bits.Put(0, 7); // mae_metaDataElementIDmaxAvail
}

inline std::string Scene_Bytes(const Scene& s) {
    Bit_Writer bits;
    Scene_Info(bits, s);
    bits.Align();
    return Text(bits.Data);
}

} // namespace mpegh3da_writer
