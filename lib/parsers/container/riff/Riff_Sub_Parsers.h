// Creation of the parsers that RIFF streams and chunks hand their data to. One creation point per parser class:
// each answers null while its class is not part of the library, and the stream then keeps what its headers gave.
// The settings a container gives a parser are arguments of its creation point.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <memory>

namespace orbicle {

// ---- Audio ----
std::unique_ptr<File__Analyze> Make_Mpega_Parser(bool compute_delay);
std::unique_ptr<File__Analyze> Make_Ac3_Parser(std::uint64_t frames_to_fill, bool compute_delay);
std::unique_ptr<File__Analyze> Make_Dts_Parser(std::uint64_t frames_to_fill);
// input_mode: 1 AudioSpecificConfig, 4 ADTS stream, 6 HEAACWAVEINFO record then AudioSpecificConfig.
std::unique_ptr<File__Analyze> Make_Aac_Parser(std::uint8_t input_mode, std::uint64_t frames_to_fill);
std::unique_ptr<File__Analyze> Make_Adpcm_Parser(const vosk::WideString& codec_id);
std::unique_ptr<File__Analyze> Make_Ogg_Parser();
std::unique_ptr<File__Analyze> Make_Ogg_SubElement_Parser();
// endianness: 0 unspecified, else the PCM parser's endianness and sign code; significant_bits 0 = bit_depth.
std::unique_ptr<File__Analyze> Make_Pcm_Parser(const vosk::WideString& codec_id, std::uint8_t endianness,
                                               std::uint16_t bit_depth, std::uint16_t significant_bits);
std::unique_ptr<File__Analyze> Make_SmpteSt0337_Parser(std::uint16_t container_bit_depth, bool aligned);
std::unique_ptr<File__Analyze> Make_ChannelSplitting_Parser(const vosk::WideString& codec_id, std::uint16_t bit_depth,
                                                            std::uint8_t endianness, std::uint16_t channels,
                                                            std::uint32_t sampling_rate);

// ---- Video ----
std::unique_ptr<File__Analyze> Make_Ffv1_Parser(std::uint32_t width, std::uint32_t height);
std::unique_ptr<File__Analyze> Make_CineForm_Parser();
std::unique_ptr<File__Analyze> Make_HuffYuv_Parser();
// The settings a container gives the HuffYUV parser before its configuration record.
void Set_HuffYuv_Geometry(File__Analyze& parser, std::uint16_t bit_count, std::uint32_t height);
std::unique_ptr<File__Analyze> Make_Mpegv_Parser(bool whole_frames, bool trust_gop_time_codes);
std::unique_ptr<File__Analyze> Make_Mpeg4v_Parser(bool whole_frames);
std::unique_ptr<File__Analyze> Make_ProRes_Parser();
// Start-code input (no configuration record, no length prefixes, synchronisation) or avcC form (configuration
// record first, length-prefixed NAL units, no synchronisation).
std::unique_ptr<File__Analyze> Make_Avc_Parser(bool whole_frames, bool avcc_form);
std::unique_ptr<File__Analyze> Make_Canopus_Parser();
std::unique_ptr<File__Analyze> Make_Jpeg_Parser(StreamKind kind);
std::unique_ptr<File__Analyze> Make_Fraps_Parser();
std::unique_ptr<File__Analyze> Make_Lagarith_Parser();

// ---- Text ----
std::unique_ptr<File__Analyze> Make_SubRip_Parser();
std::unique_ptr<File__Analyze> Make_OtherText_Parser();

// ---- Metadata ----
std::unique_ptr<File__Analyze> Make_Adm_Parser();
std::unique_ptr<File__Analyze> Make_DolbyAudioMetadata_Parser();
std::unique_ptr<File__Analyze> Make_C2pa_Parser();

} // namespace orbicle
