// IAMF writer of our own, for what no tool at hand makes: OBUs with their LEB128 sizes, the IA sequence header,
// codec configurations (Opus, FLAC, LPCM and "mp4a" decoder configurations), audio elements of the three kinds,
// parameter definitions, mix presentations, parameter blocks, audio frames and tags. Header-only: used by the tests,
// the fuzz seeds and the benchmark.
#pragma once

#include "Mpega_Writer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace iamf_writer {

inline std::string Leb(std::uint64_t value) {
    std::string out;
    do {
        auto byte = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
        if (value) byte |= 0x80;
        out += static_cast<char>(byte);
    } while (value);
    return out;
}

inline std::string U8(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

inline std::string U16(std::uint16_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

inline std::string U32(std::uint32_t value) {
    return U16(static_cast<std::uint16_t>(value >> 16)) + U16(static_cast<std::uint16_t>(value));
}

// OBU types.
constexpr std::uint8_t Codec_Config_Type = 0;
constexpr std::uint8_t Audio_Element_Type = 1;
constexpr std::uint8_t Mix_Presentation_Type = 2;
constexpr std::uint8_t Parameter_Block_Type = 3;
constexpr std::uint8_t Temporal_Delimiter_Type = 4;
constexpr std::uint8_t Audio_Frame_Type = 5;
constexpr std::uint8_t Metadata_Type = 24;
constexpr std::uint8_t Sequence_Header_Type = 31;

struct Obu_Flags {
    bool Redundant = false;
    bool Flag = false; // optional_fields_flag, is_not_key_frame or obu_trimming_status_flag, by type
    bool Extension = false;
};

// The header byte, obu_size, the optional header fields (trimming values 0 and 0; an empty extension), the body.
inline std::string Obu(std::uint8_t type, const std::string& body, Obu_Flags flags = {}) {
    const bool trimming = flags.Flag && type >= 5 && type <= 23;
    std::string inside;
    if (trimming) inside += Leb(0) + Leb(0);
    if (flags.Extension) inside += Leb(0);
    inside += body;
    std::string out = U8(static_cast<std::uint8_t>(type << 3 | (flags.Redundant ? 4 : 0) | (flags.Flag ? 2 : 0) |
                                                   (flags.Extension ? 1 : 0)));
    return out + Leb(inside.size()) + inside;
}

inline std::string Sequence_Header(std::uint8_t primary = 0, std::uint8_t additional = 1,
                                   const std::string& code = "iamf", Obu_Flags flags = {}) {
    return Obu(Sequence_Header_Type, code + U8(primary) + U8(additional), flags);
}

// ---- Codec configurations ----

inline std::string Codec_Config(std::uint64_t id, const std::string& codec4, std::uint64_t samples_per_frame,
                                const std::string& decoder_config, bool redundant = false) {
    return Obu(Codec_Config_Type, Leb(id) + codec4 + Leb(samples_per_frame) + U16(0) + decoder_config,
               Obu_Flags{redundant, false, false});
}

// The Opus identification header without its magic text, big-endian.
inline std::string Opus_Decoder_Config(std::uint8_t channels = 2, std::uint32_t rate = 48000, std::uint8_t family = 0) {
    std::string out = U8(1) + U8(channels) + U16(312) + U32(rate) + U16(0) + U8(family);
    if (family != 0) {
        out += U8(1) + U8(1);
        for (std::uint8_t i = 0; i < channels; ++i)
            out += U8(i);
    }
    return out;
}

// FLAC metadata blocks without "fLaC": a last STREAMINFO.
inline std::string Flac_Decoder_Config(std::uint32_t rate = 48000, std::uint8_t channels = 2) {
    return mpega_writer::Flac_StreamInfo(0, 0, rate, channels, 16, 0, std::string(), true);
}

inline std::string Ipcm_Decoder_Config(std::uint8_t flags, std::uint8_t sample_size, std::uint32_t rate) {
    return U8(flags) + U8(sample_size) + U32(rate);
}

// A DecoderConfigDescriptor of AAC (object type 0x40) with its AudioSpecificConfig (AAC LC, 48000 Hz, stereo).
inline std::string Mp4a_Decoder_Config() {
    const std::string specific = std::string("\x05\x02\x11\x90", 4);
    const std::string body = U8(0x40) + U8(0x15) + std::string(3, '\0') + U32(0) + U32(0) + specific;
    return U8(0x04) + U8(static_cast<std::uint8_t>(body.size())) + body;
}

// ---- Parameter definitions ----

struct Param_Definition {
    std::uint64_t Id = 1;
    std::uint64_t Rate = 48000;
    bool Mode = false;
    std::uint64_t Duration = 960;
    std::uint64_t Constant_Subblock_Duration = 960;
    std::vector<std::uint64_t> Subblock_Durations; // with a constant duration of 0
};

// The common part; the caller appends the type's defaults.
inline std::string Param_Definition_Bytes(const Param_Definition& d) {
    std::string out = Leb(d.Id) + Leb(d.Rate) + U8(d.Mode ? 0x80 : 0);
    if (!d.Mode) {
        out += Leb(d.Duration) + Leb(d.Constant_Subblock_Duration);
        if (d.Constant_Subblock_Duration == 0) {
            out += Leb(d.Subblock_Durations.size());
            for (std::uint64_t duration : d.Subblock_Durations)
                out += Leb(duration);
        }
    }
    return out;
}

inline std::string Mix_Gain_Definition(const Param_Definition& d, std::int16_t default_gain = 0) {
    return Param_Definition_Bytes(d) + U16(static_cast<std::uint16_t>(default_gain));
}

// ---- Audio elements ----

struct Channel_Layer {
    std::uint8_t Layout = 1; // stereo
    bool Output_Gain = false;
    bool Recon_Gain = false;
    std::uint8_t Substreams = 1;
    std::uint8_t Coupled = 1;
};

// Parameters: (param_definition_type, bytes after the type).
inline std::string Audio_Element(std::uint64_t id, std::uint8_t type, std::uint64_t codec_config_id,
                                 const std::vector<std::uint64_t>& substreams,
                                 const std::vector<std::pair<std::uint64_t, std::string>>& parameters,
                                 const std::string& config) {
    std::string body =
        Leb(id) + U8(static_cast<std::uint8_t>(type << 5)) + Leb(codec_config_id) + Leb(substreams.size());
    for (std::uint64_t substream : substreams)
        body += Leb(substream);
    body += Leb(parameters.size());
    for (const auto& [parameter_type, bytes] : parameters)
        body += Leb(parameter_type) + bytes;
    return Obu(Audio_Element_Type, body + config);
}

inline std::string Channel_Based_Config(const std::vector<Channel_Layer>& layers) {
    std::string out = U8(static_cast<std::uint8_t>(layers.size() << 5));
    for (const Channel_Layer& layer : layers) {
        out +=
            U8(static_cast<std::uint8_t>(layer.Layout << 4 | (layer.Output_Gain ? 8 : 0) | (layer.Recon_Gain ? 4 : 0)));
        out += U8(layer.Substreams) + U8(layer.Coupled);
        if (layer.Output_Gain) out += U8(0) + U16(0x0100);
    }
    return out;
}

inline std::string Scene_Mono_Config(std::uint8_t output_channels) {
    std::string out = Leb(0) + U8(output_channels) + U8(output_channels);
    for (std::uint8_t i = 0; i < output_channels; ++i)
        out += U8(i);
    return out;
}

inline std::string Objects_Config(std::uint8_t objects) {
    return Leb(1) + U8(objects);
}

// ---- Mix presentations ----

// One sub-mix of the given audio elements (default rendering, mix gains of definitions with the given ids), no
// labels, one stereo layout with the loudness of the given info_type (and its extra bytes).
inline std::string Mix_Presentation(std::uint64_t id, const std::vector<std::uint64_t>& elements,
                                    std::uint64_t first_parameter_id, std::uint8_t info_type = 0,
                                    const std::string& info_type_extra = {}, Obu_Flags flags = {}) {
    std::string body = Leb(id) + Leb(0) + Leb(1) + Leb(elements.size());
    Param_Definition gain;
    gain.Id = first_parameter_id;
    for (std::uint64_t element : elements) {
        body += Leb(element) + U8(0) + Leb(0); // rendering_config without extension
        body += Mix_Gain_Definition(gain);
        ++gain.Id;
    }
    body += Mix_Gain_Definition(gain); // output_mix_gain
    body += Leb(1) + U8(0x80) + U8(info_type) + U16(0xF000) + U16(0xFF00) + info_type_extra;
    if (flags.Flag) body += U8(0) + Leb(2) + U8(0) + U8(0);
    return Obu(Mix_Presentation_Type, body, flags);
}

// ---- Parameter blocks, frames, metadata ----

inline std::string Parameter_Block(std::uint64_t id, const std::string& rest) {
    return Obu(Parameter_Block_Type, Leb(id) + rest);
}

// A mix-gain subblock of animation STEP.
inline std::string Step_Gain(std::int16_t gain) {
    return Leb(0) + U16(static_cast<std::uint16_t>(gain));
}

// Substreams 0 to 17 use the implicit types, others the explicit form.
inline std::string Audio_Frame(std::uint64_t substream_id, const std::string& payload) {
    if (substream_id <= 17) return Obu(static_cast<std::uint8_t>(6 + substream_id), payload);
    return Obu(Audio_Frame_Type, Leb(substream_id) + payload);
}

inline std::string Tags_Metadata(const std::vector<std::pair<std::string, std::string>>& tags) {
    std::string body = Leb(2) + U8(static_cast<std::uint8_t>(tags.size()));
    for (const auto& [name, value] : tags)
        body += name + std::string(1, '\0') + value + std::string(1, '\0');
    return Obu(Metadata_Type, body);
}

// The "iacb" payload: version 1, configOBUs_size, the OBUs.
inline std::string Configuration_Record(const std::string& obus) {
    return U8(1) + Leb(obus.size()) + obus;
}

// A simple stream: sequence header, one Opus configuration of 960-sample frames, one stereo element of the given
// substreams.
inline std::string Opus_Descriptors(const std::vector<std::uint64_t>& substreams) {
    return Sequence_Header() + Codec_Config(1, "Opus", 960, Opus_Decoder_Config()) +
           Audio_Element(10, 0, 1, substreams, {}, Channel_Based_Config({Channel_Layer{}}));
}

} // namespace iamf_writer
