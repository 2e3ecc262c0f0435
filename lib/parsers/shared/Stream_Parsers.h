// Creation of the parsers that containers (RIFF, MXF ...) hand the data of their streams and chunks to. One
// creation point per parser class: each answers null while its class is not part of the library, and the stream
// then keeps what its headers gave. The settings a container gives a parser are arguments of its creation point;
// the ones a container leaves at their defaults are those the parser chooses by itself.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbicle {

// ---- Containers inside a stream ----
// MXF wrapped in a QuickTime sample entry (IMX "mx3n", "mx5p" ...).
std::unique_ptr<File__Analyze> Make_Mxf_Parser();
// A QuickTime/MP4 or HEIF file held inside another file (a video appended to a JPEG as a motion photo).
std::unique_ptr<File__Analyze> Make_Mpeg4_Parser();

// ---- Any stream ----
// The parser of last resort: accepts at once, describes nothing the caller does not fill, consumes its input.
std::unique_ptr<File__Analyze> Make_Unknown_Parser();
// The CEA-608 decoder of one line-21 field (0 field 1, 1 field 2, 255 learned from the control codes).
std::unique_ptr<File__Analyze> Make_Eia608_Parser(std::uint8_t field_number);
// The RIFF parser of a GXF ancillary-data track; the ANC packets it finds go to the parser *ancillary_slot points at
// (the slot and the parser are the caller's).
// A RIFF file or header on its own (the original WAVE header an ALS configuration embeds).
std::unique_ptr<File__Analyze> Make_Riff_Parser();
std::unique_ptr<File__Analyze> Make_Gxf_Ancillary_Riff_Parser(File__Analyze** ancillary_slot);
// SMPTE ST 12-1 time codes, one binary 8-byte word per block fed (a Matroska BlockAddition); it describes one Other
// stream of that format name, and names its values id in the time-code report.
std::unique_ptr<File__Analyze> Make_St12_TimeCode_Parser(const std::string& format_name, const std::string& id);
// SMPTE ST 12-2 ancillary time codes, one 16-unit payload per block fed; only its Other stream is described.
std::unique_ptr<File__Analyze> Make_Atc_TimeCode_Parser();
// What a time-code parser of the two above read: its first time code and its settings text (empty: none).
void Get_TimeCode_Texts(const File__Analyze& parser, std::string& first_frame, std::string& settings);
// A transport stream whose 188-byte packets a carrier hands over aligned, one or more per block (ARIB STD-B37).
std::unique_ptr<File__Analyze> Make_Embedded_MpegTs_Parser();

// ---- Audio ----
std::unique_ptr<File__Analyze> Make_Mpega_Parser(bool compute_delay);
// MPEG audio of ASF streams: fills after frames_to_fill frames and goes on parsing after it filled.
std::unique_ptr<File__Analyze> Make_Wm_Mpega_Parser(std::uint64_t frames_to_fill);
std::unique_ptr<File__Analyze> Make_Ac3_Parser(std::uint64_t frames_to_fill, bool compute_delay);
std::unique_ptr<File__Analyze> Make_Dts_Parser(std::uint64_t frames_to_fill);
// input_mode: 0 found by the parser, 1 AudioSpecificConfig, 3 ADIF, 4 ADTS stream, 5 LATM/LOAS, 6 HEAACWAVEINFO
// record then AudioSpecificConfig.
std::unique_ptr<File__Analyze> Make_Aac_Parser(std::uint8_t input_mode, std::uint64_t frames_to_fill);
// The parser reads each block fed as one raw access unit from now on (Matroska's "A_AAC/..." tracks).
void Set_Aac_Raw_Frames(File__Analyze& parser);
// The audioProfileLevelIndication of an MP4 initial object descriptor, for an AAC parser (others ignore it).
void Set_Aac_Audio_Profile_Level(File__Analyze& parser, std::uint8_t audio_profile_level_indication);
// What the container knows of an AAC track: the sample entry's sampling rate, checked against the
// AudioSpecificConfig's (0: none given), and whether the channel fields are the container's own.
void Set_Aac_Container_Settings(File__Analyze& parser, std::uint32_t sampling_rate, bool no_channel_fields);
// What an MP4 track tells the USAC reader of an AAC parser about its samples: sync samples (frame numbers from 0),
// time-to-sample entries (count, delta), the roll distances of the pre-roll group descriptions, the runs of the
// sample-to-group box (first frame, end frame, group index). The MP4 parser keeps the record at a fixed address
// and completes it before it feeds the track's samples.
struct Mp4_Track_Tables {
    std::vector<std::uint64_t> Stss_SampleNumbers;
    bool Stss_Present = false;
    bool Cmaf = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Stts_Entries;
    std::int64_t FirstFrame_Exemption = 0;
    std::vector<std::int16_t> Sgpd_RollDistances;
    std::vector<std::array<std::uint64_t, 3>> Sbgp_Runs;
    bool Sbgp_Present = false;
};
// The AAC parser reads the record while it is fed (it must outlive the parser's use); other parsers ignore it.
void Set_Aac_Mp4_Track_Tables(File__Analyze& parser, const Mp4_Track_Tables& tables);
// codec_id: a WAVE format tag in decimal ("171") or a QuickTime sample entry code ("ima4").
std::unique_ptr<File__Analyze> Make_Adpcm_Parser(const vosk::WideString& codec_id);
// codec_id: the code of an MP4 sample entry ("samr", "sawb"); the parser describes the track from it, fed nothing.
std::unique_ptr<File__Analyze> Make_Amr_Parser(const vosk::WideString& codec_id);
std::unique_ptr<File__Analyze> Make_Ogg_Parser();
std::unique_ptr<File__Analyze> Make_Ogg_SubElement_Parser();
// endianness: 0 unspecified, else the PCM parser's endianness and sign code ('B', 'L' ...); significant_bits 0 =
// bit_depth; channels and sampling_rate 0: not given; frames_to_fill 0: the parser's own count.
std::unique_ptr<File__Analyze> Make_Pcm_Parser(const vosk::WideString& codec_id, std::uint8_t endianness,
                                               std::uint16_t bit_depth, std::uint16_t significant_bits,
                                               std::uint16_t channels = 0, std::uint32_t sampling_rate = 0,
                                               std::uint64_t frames_to_fill = 0);
// endianness: 0 unspecified, else 'B' or 'L'.
std::unique_ptr<File__Analyze> Make_SmpteSt0337_Parser(std::uint16_t container_bit_depth, bool aligned,
                                                       std::uint8_t endianness = 0);
// SMPTE ST 331 (AES3 in the D-10 sound element); bit_depth 0: not given.
std::unique_ptr<File__Analyze> Make_SmpteSt0331_Parser(std::uint32_t bit_depth);
// The channel parser holds its sampling rate in 16 bits: callers give 0 for a rate that does not fit.
std::unique_ptr<File__Analyze> Make_ChannelSplitting_Parser(const vosk::WideString& codec_id, std::uint16_t bit_depth,
                                                            std::uint8_t endianness, std::uint16_t channels,
                                                            std::uint32_t sampling_rate, bool aligned = false);
// One channel of a channel pair that may carry SMPTE ST 337 together. The second channel shares the grouping state
// of the first channel's parser (first_channel_parser, made by this creation point) and is told the position of
// that first channel; the first channel gets the sampling rate (16 bits, see above).
std::unique_ptr<File__Analyze> Make_ChannelGrouping_Parser(bool second_channel, File__Analyze* first_channel_parser,
                                                           std::uint32_t first_channel_position,
                                                           std::uint16_t channel_total, std::uint16_t bit_depth,
                                                           std::uint8_t endianness, std::uint16_t sampling_rate);
std::unique_ptr<File__Analyze> Make_Iab_Parser();
std::unique_ptr<File__Analyze> Make_Mga_Parser();

// ---- Video ----
std::unique_ptr<File__Analyze> Make_Ffv1_Parser(std::uint32_t width, std::uint32_t height);
std::unique_ptr<File__Analyze> Make_CineForm_Parser();
std::unique_ptr<File__Analyze> Make_HuffYuv_Parser();
// The settings a container gives the HuffYUV parser before its configuration record.
void Set_HuffYuv_Geometry(File__Analyze& parser, std::uint16_t bit_count, std::uint32_t height);
// shared_ancillary: the container's ancillary-data parser that the MPEG video parser feeds (null: none);
// init_data_repeated false: the sequence headers are carried out of band (no "InitDataRepeated" field);
// frames_before_fill: pictures parsed before the stream is filled (0: the parser's own count).
std::unique_ptr<File__Analyze> Make_Mpegv_Parser(bool whole_frames, bool trust_gop_time_codes,
                                                 std::unique_ptr<File__Analyze>* shared_ancillary = nullptr,
                                                 bool init_data_repeated = true, std::uint64_t frames_before_fill = 0);
// The MXF container's call before its second pass: an MPEG video parser reads user data again and makes no
// quick-parse jump. Nothing for another parser.
void Enable_Mpegv_User_Data_Second_Pass(File__Analyze& parser);
// frame_limit: VOPs parsed before the stream is filled (0: the parser's own count).
std::unique_ptr<File__Analyze> Make_Mpeg4v_Parser(bool whole_frames, std::uint64_t frame_limit = 0);
// MXF and SKM, right after starting an MPEG-4 Visual parser: frames without a preceding video object layer are
// parsed. Nothing for another parser.
void Init_Mpeg4v_For_Frame_Input(File__Analyze& parser);
std::unique_ptr<File__Analyze> Make_ProRes_Parser();
// Start-code input (no configuration record, no length prefixes, synchronisation) or avcC form (configuration
// record first, length-prefixed NAL units, no synchronisation). record_after_version (avcC form only): the record
// comes without its configurationVersion byte, which the container read (the MP4 "avcC" box).
std::unique_ptr<File__Analyze> Make_Avc_Parser(bool whole_frames, bool avcc_form, bool record_after_version = false);
std::unique_ptr<File__Analyze> Make_Canopus_Parser();
// JPEG and JPEG 2000; kind: the stream kind the parser declares. Frames of two fields (interlaced JPEG 2000 in
// MXF): two_fields, the wrapping layout byte of the container (0xFF: none) and the frame rate (0: none).
std::unique_ptr<File__Analyze> Make_Jpeg_Parser(StreamKind kind, bool two_fields = false,
                                                std::uint8_t wrapping_layout = 0xFF, double frame_rate = 0);
std::unique_ptr<File__Analyze> Make_Hevc_Parser();
std::unique_ptr<File__Analyze> Make_Vc1_Parser();
// VC-1 of ASF streams: every buffer is a whole frame; wmv3: a WMV3 stream, which has no start codes to search.
std::unique_ptr<File__Analyze> Make_Wm_Vc1_Parser(bool wmv3);
// frame_rate 0: not given.
std::unique_ptr<File__Analyze> Make_Vc3_Parser(double frame_rate);
std::unique_ptr<File__Analyze> Make_Fraps_Parser();
std::unique_ptr<File__Analyze> Make_Lagarith_Parser();

// ---- Text ----
std::unique_ptr<File__Analyze> Make_SubRip_Parser();
std::unique_ptr<File__Analyze> Make_OtherText_Parser();
std::unique_ptr<File__Analyze> Make_Ttml_Parser();
// 3GPP and QuickTime timed text, one text per sample; chapter: the texts are chapter names (menu entries).
std::unique_ptr<File__Analyze> Make_TimedText_Parser(bool chapter);

// ---- Captions and active format in video user data ----
// The video parsers make these for their user data and SEI messages; each is fed one payload per call and read
// back as a sub-parser (status, Text or Video stream 0, General "LawRating" and "Title").
// ATSC cc_data and DVD-Video captions: carrier 1 ATSC A/53 cc_data, 2 DVD-Video captions; display aspect ratio
// 0 when unknown. It asks for time stamps and makes the CEA-608 and CEA-708 parsers of what it carries.
std::unique_ptr<File__Analyze> Make_DtvccTransport_Parser(std::uint32_t carrier, double aspect_ratio);
// Active format description and bar data: carrier 1 DTG1 active format description, 2 ATSC A/53 bar data, 3 SMPTE
// ancillary AFD and bar data; frame_shape 0 for 4:3, 1 for 16:9, 255 unknown (kind 1 only).
std::unique_ptr<File__Analyze> Make_AfdBarData_Parser(std::uint32_t carrier, std::uint8_t frame_shape);
// SCTE 20 captions in MPEG video user data; the picture's flags are set before each feed (Set_Scte20_Picture).
std::unique_ptr<File__Analyze> Make_Scte20_Parser();
struct Scte20_Picture_Flags {
    std::uint8_t Picture_Structure = 0xFF;
    std::uint8_t Progressive_Sequence = 0;
    std::uint8_t Progressive_Frame = 0;
    std::uint8_t Top_Field_First = 0;
    std::uint8_t Repeat_First_Field = 0;
};
void Set_Scte20_Picture(File__Analyze& parser, const Scte20_Picture_Flags& flags);
// The display aspect ratio (0: unknown) of the picture whose payload a caption parser is fed next.
void Set_Caption_Aspect_Ratio(File__Analyze& parser, double aspect_ratio);
// The per-feed settings above reach a caption parser (or a test's recording stand-in) that implements this; the
// caption service descriptors a container declares reach it through File__Analyze::Caption_Services_Declared.
class Caption_Feed_Settings {
public:
    virtual ~Caption_Feed_Settings() = default;
    virtual void Set_Feed_Aspect_Ratio(double) {}
    virtual void Set_Feed_Scte20_Picture(const Scte20_Picture_Flags&) {}
};
// SMPTE ST 334 caption distribution packets (the Nexio user data of VC-3 frames, ancillary data, QuickTime "c708"
// tracks); its display aspect ratio (0: not given) may also be set before each feed (Set_Caption_Aspect_Ratio).
// box_wrapped: each buffer is a "ccdp" box around one packet (QuickTime); the recording stand-in of the tests gets
// it as its carrier (1).
std::unique_ptr<File__Analyze> Make_Cdp_Parser(bool box_wrapped = false, double aspect_ratio = 0);
// Tests put a recording parser in the place of one of these four (null: the library's own again).
enum class Caption_Parser_Kind { DtvccTransport, AfdBarData, Scte20, Cdp };
using Caption_Parser_Maker = std::unique_ptr<File__Analyze> (*)(std::uint32_t carrier, double aspect_ratio,
                                                                std::uint8_t frame_shape);
void Set_Caption_Parser_Maker(Caption_Parser_Kind kind, Caption_Parser_Maker make);

// ---- Services of the DV family that other families read ----
// The white balance mode of a 5-bit DV consumer-camera code (IEC 61834-4), also used by Blu-ray camera metadata.
const char* Get_Dv_White_Balance_Mode_Name(std::uint8_t code);

// ---- Data ----
// The real-time metadata of a QuickTime "rtmd" track (acquisition metadata as MXF sets): one sample per block fed.
std::unique_ptr<File__Analyze> Make_Mxf_Rtmd_Parser();
// Vertical blanking lines and ancillary data packets (SMPTE ST 436 lines, SMPTE ST 291 packets).
std::unique_ptr<File__Analyze> Make_Vbi_Parser();
// What the container says of the VBI line it feeds next: its wrapping type (3: second field), sample coding (4:
// 8-bit luma), line number, and whether it is the last line of the frame.
void Set_Vbi_Line(File__Analyze& parser, std::uint8_t wrapping_type, std::uint8_t sample_coding,
                  std::uint16_t line_number, bool last_line);
// ten_bit: 16-bit little-endian words; with_checksum: a checksum word ends each packet; feed_captions_directly:
// caption packets go to their decoders at once; packet_layout: 0 word layout, 1 SMPTE ST 2038 bit-packed.
std::unique_ptr<File__Analyze> Make_Ancillary_Parser(bool ten_bit = false, bool with_checksum = false,
                                                     bool feed_captions_directly = false,
                                                     std::uint32_t packet_layout = 0);
// The video line (all ones: unknown) and field of the packets an ancillary-data parser is fed next.
void Set_Ancillary_Line(File__Analyze& parser, std::uint32_t line_number, bool second_field);
// The video the ancillary data goes with, taken while the parser knows no aspect ratio or frame rate yet.
void Set_Ancillary_Video_If_Unknown(File__Analyze& parser, double aspect_ratio, double frame_rate,
                                    bool has_b_frames);
// The ancillary-data parser of a container (GXF, LXF, MXF) as the MPEG video parser that carries the pictures sees
// it: per picture it is told the aspect ratio and the frame rate, and it hands over the active format description
// and bar-data blocks it queued, one per picture.
class Ancillary_Picture_Feed {
public:
    virtual ~Ancillary_Picture_Feed() = default;
    virtual void Set_Aspect_Ratio(double aspect_ratio) = 0; // 0: unknown
    virtual void Set_Frame_Rate(double frame_rate) = 0;     // 0: unknown
    // The first queued block, removed from the queue; false when none waits.
    virtual bool Take_Afd_Block(std::vector<std::uint8_t>& block) = 0;
    virtual bool Has_Afd_Block() const = 0;
    // Nothing of earlier pictures waits in it (a discontinuity may then forget its aspect ratio).
    virtual bool Is_Idle() const = 0;
};
// The feed of an ancillary-data parser; null for a parser that is not one.
Ancillary_Picture_Feed* Get_Ancillary_Picture_Feed(File__Analyze* parser);

// ---- Metadata ----
std::unique_ptr<File__Analyze> Make_Adm_Parser();
std::unique_ptr<File__Analyze> Make_DolbyAudioMetadata_Parser();
std::unique_ptr<File__Analyze> Make_C2pa_Parser();
// Exif of an image item: item_form, the data begin with a 32-bit header length and the identifier; otherwise
// plain Exif.
std::unique_ptr<File__Analyze> Make_Exif_Parser(bool item_form);
std::unique_ptr<File__Analyze> Make_Xmp_Parser();
// Gain map metadata that fills the Video stream; leading_version: the data begin with an 8-bit version.
std::unique_ptr<File__Analyze> Make_GainMap_Parser(bool leading_version);
std::unique_ptr<File__Analyze> Make_DolbyVisionMetadata_Parser();
// An XML property list (the value of an iTunes "iTunMOVI" item); fills the General stream.
std::unique_ptr<File__Analyze> Make_PropertyList_Parser();
std::unique_ptr<File__Analyze> Make_Id3_Parser();
std::unique_ptr<File__Analyze> Make_Id3v2_Parser();
std::unique_ptr<File__Analyze> Make_HdrVividMetadata_Parser();
// Dolby audio metadata wrapped in an XML document (Make_DolbyAudioMetadata_Parser reads a raw "dbmd" chunk).
std::unique_ptr<File__Analyze> Make_Xml_DolbyAudioMetadata_Parser();
// ADM parser services a container uses: the RIFF chunk its document came from ("axml"), the chna track list
// taken over from an earlier ADM parser (from may be null), and one chna entry (1-based track index).
void Set_Adm_Source_Chunk(File__Analyze& parser, const char* chunk);
void Copy_Adm_Chna(File__Analyze& to, const File__Analyze* from);
void Add_Adm_Chna_Track_Uid(File__Analyze& parser, std::uint64_t track_index, const vosk::WideString& uid);
// The duration of the carrying audio (seconds), the declared size of the document, and the tail request of a
// document too large to be read whole (the parser asks to resume after the last channel format of the next buffer).
void Set_Adm_Container_Duration(File__Analyze& parser, float seconds);
void Set_Adm_Document_Size(File__Analyze& parser, std::uint64_t size);
bool Is_Adm_Resume_Pending(const File__Analyze& parser);
void Clear_Adm_Resume_Pending(File__Analyze& parser);
// What the MXF sub-descriptor checks read of the document an ADM parser parsed: whether an audioTrackUID has an
// audioMXFLookUp element, the number of audioFormatExtended elements, the IDs of the elements of each name in
// document order, the first audioTrackFormatIDRef, audioChannelFormatIDRef and audioPackFormatIDRef of the first
// audioTrackUID of each UID, and the audioProgrammeName and first audioProgrammeLabel of each audioProgramme ID.
struct Adm_Track_Uid_Refs {
    std::string Track_Format, Channel_Format, Pack_Format;
};
struct Adm_Programme_Texts {
    std::string Name, First_Label;
};
struct Adm_Document_Ids {
    bool Has_Audio_MXF_LookUp = false;
    std::uint64_t Audio_Format_Extended_Count = 0;
    std::map<std::string, std::vector<std::string>> Element_IDs;
    std::map<std::string, Adm_Track_Uid_Refs> Track_Uid_Refs;
    std::map<std::string, Adm_Programme_Texts> Programmes;
};
// Nothing when the parser parsed no document.
std::optional<Adm_Document_Ids> Get_Adm_Document_Ids(const File__Analyze& parser);
// Object-audio services of the finishing: the IAB parser's ADM-style summary fields in its Audio stream 0, the
// Dolby audio metadata completing a container's Audio stream 0 (and whether it read a Dolby Atmos segment), and
// a channel layout text normalised for comparison ("ADM" or "IAB" channel names).
void Fill_Iab_Adm_Summary(File__Analyze& iab);
void Merge_DolbyAudioMetadata_Into(File__Analyze& metadata, File__Analyze& container);
bool Has_DolbyAtmos_Segment(const File__Analyze& metadata);
vosk::WideString Normalize_Channel_Layout(const vosk::WideString& layout, const char* naming);

// ---- Matroska tracks ----
std::unique_ptr<File__Analyze> Make_Av1_Parser();
// size_prefixed_obu: each OBU of a frame is preceded by its size.
std::unique_ptr<File__Analyze> Make_Av2_Parser(bool size_prefixed_obu);
std::unique_ptr<File__Analyze> Make_Avs3V_Parser();
std::unique_ptr<File__Analyze> Make_AvsV_Parser();
// Who feeds an HEVC configuration record: MP4 (an "hvcC" box, whole frames after it), Matroska (CodecPrivate, whole
// frames; the older record layout possible) or FLV (the sequence header; the older layout possible).
enum class Hevc_Record_Origin { Mp4, Matroska, Flv };
// hvcC form: configuration record first, length-prefixed NAL units, no synchronisation.
std::unique_ptr<File__Analyze> Make_Hevc_Hvcc_Parser(Hevc_Record_Origin origin);
std::unique_ptr<File__Analyze> Make_Dirac_Parser();
// kind: the stream made (Image for the VP8 data of a WebP picture).
std::unique_ptr<File__Analyze> Make_Vp8_Parser(StreamKind kind = StreamKind::Video);
// config_is_record: the configuration is an MP4 "vpcC" record (else the Matroska feature list).
std::unique_ptr<File__Analyze> Make_Vp9_Parser(bool config_is_record = false);
// The data is one RealMedia stream header: header_stream_kind 1 of a video stream, 2 of an audio stream.
std::unique_ptr<File__Analyze> Make_Rm_Parser(std::uint8_t header_stream_kind);
// RealMedia chunks (the metadata chunks of an FLV "Real Media tags" body); the caller finishes the parser and
// imports its General stream.
std::unique_ptr<File__Analyze> Make_Rm_Chunk_Parser();
std::unique_ptr<File__Analyze> Make_Flac_Parser();
std::unique_ptr<File__Analyze> Make_Opus_Parser();
// container_input: the blocks come from a container, without the WavPack file's own block headers.
std::unique_ptr<File__Analyze> Make_Wvpk_Parser(bool container_input);
// Each block handed over is a set of Xiph-laced packets (Vorbis and Theora tracks of Matroska); no synchronisation.
std::unique_ptr<File__Analyze> Make_Ogg_Laced_Block_Parser();
// PCM settings a container learns after the parser was made (Make_Pcm_Parser); 0: not given; sign 'U', 'S' or 0.
void Set_Pcm_Settings(File__Analyze& parser, std::uint16_t channels, std::uint32_t sampling_rate,
                      std::uint16_t bit_depth, char sign);
// The AudioSpecificConfig that a container's codec identifier implies (sampling_rate 0: not known).
void Set_Aac_Audio_Config(File__Analyze& parser, std::uint32_t sampling_rate, std::uint8_t object_type, bool sbr,
                          bool ps);

// ---- SMPTE ST 337 burst payloads ----
std::unique_ptr<File__Analyze> Make_Ac4_Parser(std::uint64_t frames_to_fill);
std::unique_ptr<File__Analyze> Make_DolbyE_Parser();
// Guard-band bytes before a Dolby E frame, in data words of the frame, as the burst parser counted them.
void Set_DolbyE_Guard_Band_Before(File__Analyze& parser, std::uint64_t bytes);
// Guard-band bytes the Dolby E frame announces after itself (0: none known).
std::uint64_t Get_DolbyE_Guard_Band_After(const File__Analyze& parser);
// The muxing text an ADM parser gives its Audio stream ("SMPTE ST 337 / SMPTE ST 2116 ...").
void Set_Adm_MuxingMode(File__Analyze& parser, const vosk::WideString& text);

// ---- QuickTime/MP4 configuration boxes and MPEG-4 descriptors ----
std::unique_ptr<File__Analyze> Make_Png_Parser(StreamKind kind);
std::unique_ptr<File__Analyze> Make_Apv_Parser();
std::unique_ptr<File__Analyze> Make_Iamf_Parser();
std::unique_ptr<File__Analyze> Make_DtsUhd_Parser(std::uint64_t frames_to_fill);
// The first data fed is an MPEG-H 3D audio configuration record.
std::unique_ptr<File__Analyze> Make_Mpegh3da_Config_Parser();
// MPEG-H 3D audio in MHAS packets.
std::unique_ptr<File__Analyze> Make_Mpegh3da_Parser();
// AC-3 family and AC-4 parsers whose first data fed is the body of the box of that code ("dac3", "dec3", "dmlp",
// "dac4"), then whole frames.
std::unique_ptr<File__Analyze> Make_Dolby_Box_Parser(std::uint32_t box_code);
// The Opus identification header without its leading magic text; FLAC metadata blocks without the file marker.
std::unique_ptr<File__Analyze> Make_Opus_Headerless_Parser();
std::unique_ptr<File__Analyze> Make_Flac_Headerless_Parser();
// Ogg packets each preceded by its size, no synchronisation.
std::unique_ptr<File__Analyze> Make_Ogg_Sized_Packet_Parser();
// An ICC profile embedded in a stream of that kind.
std::unique_ptr<File__Analyze> Make_Icc_Parser(StreamKind kind);
// Tests put a recording parser in the place of the ICC profile parser (null: the library's own again).
using Icc_Parser_Maker = std::unique_ptr<File__Analyze> (*)(StreamKind kind);
void Set_Icc_Parser_Maker(Icc_Parser_Maker make);
// The HEVC parser made for an "hvcC" reads a layered ("lhvC") configuration record next.
void Set_Hevc_Layered_Config_Record(File__Analyze& parser);
// The JPEG parser's frames hold two interlaced fields.
void Set_Jpeg_Interlaced(File__Analyze& parser);

} // namespace orbicle
