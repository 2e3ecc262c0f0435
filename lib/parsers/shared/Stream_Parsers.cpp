// The parsers of this library that container streams use are made here; the others answer null until they exist.
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/shared/Tag_Parsers.h"

#include "parsers/archive/File_Unknown.h"
#include "parsers/audio/File_Amr.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/audio/File_ChannelSplitting.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/audio/File_Wvpk.h"
#include "parsers/audio/aac/File_Aac.h"
#include "parsers/audio/ac3/File_Ac3.h"
#include "parsers/audio/ac4/File_Ac4.h"
#include "parsers/audio/adm/File_Adm.h"
#include "parsers/audio/adm/File_Iab.h"
#include "parsers/audio/adm/File_Mga.h"
#include "parsers/audio/adm/Speaker_Names.h"
#include "parsers/audio/adpcm/File_Adpcm.h"
#include "parsers/audio/aes3/File_SmpteSt0331.h"
#include "parsers/audio/dbmd/File_DolbyAudioMetadata.h"
#include "parsers/audio/dolbye/File_DolbyE.h"
#include "parsers/audio/dts/File_Dts.h"
#include "parsers/audio/dts/File_DtsUhd.h"
#include "parsers/audio/flac/File_Flac.h"
#include "parsers/audio/iamf/File_Iamf.h"
#include "parsers/audio/mpega/File_Mpega.h"
#include "parsers/audio/mpegh/File_Mpegh3da.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"
#include "parsers/audio/xiph/File_Opus.h"
#include "parsers/container/gxf/File_Gxf_TimeCode.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/container/mpegsys/File_MpegTs.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/ogg/File_Ogg.h"
#include "parsers/container/realmedia/File_Rm.h"
#include "parsers/container/riff/File_Riff.h"
#include "parsers/dv/File_DvDif.h"
#include "parsers/image/File_C2pa.h"
#include "parsers/image/File_Exif.h"
#include "parsers/image/File_GainMap.h"
#include "parsers/image/File_Icc.h"
#include "parsers/image/File_Jpeg.h"
#include "parsers/image/File_Png.h"
#include "parsers/image/File_PropertyList.h"
#include "parsers/image/File_SphericalVideo.h"
#include "parsers/image/File_Xmp.h"
#include "parsers/tag/File_ApeTag.h"
#include "parsers/tag/File_Id3.h"
#include "parsers/tag/File_Id3v2.h"
#include "parsers/tag/File_Lyrics3.h"
#include "parsers/tag/File_VorbisCom.h"
#include "parsers/text/File_AfdBarData.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/text/File_Cdp.h"
#include "parsers/text/File_DtvccTransport.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_OtherText.h"
#include "parsers/text/File_Scte20.h"
#include "parsers/text/File_SubRip.h"
#include "parsers/text/File_TimedText.h"
#include "parsers/text/File_Ttml.h"
#include "parsers/text/File_Vbi.h"
#include "parsers/video/File_Apv.h"
#include "parsers/video/File_HdrVividMetadata.h"
#include "parsers/video/av1/File_Av1.h"
#include "parsers/video/av2/File_Av2.h"
#include "parsers/video/avc/File_Avc.h"
#include "parsers/video/avs/File_Avs3V.h"
#include "parsers/video/avs/File_AvsV.h"
#include "parsers/video/dirac/File_Dirac.h"
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"
#include "parsers/video/ffv1/File_Ffv1.h"
#include "parsers/video/hevc/File_Hevc.h"
#include "parsers/video/intra/File_Canopus.h"
#include "parsers/video/intra/File_CineForm.h"
#include "parsers/video/intra/File_Fraps.h"
#include "parsers/video/intra/File_HuffYuv.h"
#include "parsers/video/intra/File_Lagarith.h"
#include "parsers/video/mpeg4v/File_Mpeg4v.h"
#include "parsers/video/mpegv/File_Mpegv.h"
#include "parsers/video/prores/File_ProRes.h"
#include "parsers/video/vc1/File_Vc1.h"
#include "parsers/video/vc3/File_Vc3.h"
#include "parsers/video/vpx/File_Vp8.h"
#include "parsers/video/vpx/File_Vp9.h"

#include <atomic>
#include <typeinfo>

namespace orbicle {

namespace {

// The PCM family keeps its counts in 8 bits: a value that does not fit is unknown (0).
std::uint8_t Clamp_8(std::uint32_t value) {
    // A bare cast would keep only the low byte, so 258 would turn into a believable 2. With the
    // test, 24 stays 24 and 258 becomes 0.
    return value <= 0xFF ? static_cast<std::uint8_t>(value) : 0;
}

} // namespace

// Options are members of the concrete class, so they are set here while the pointer still has its
// File_Mpega type. The caller gets only the File__Analyze base and needs no parser header.
std::unique_ptr<File__Analyze> Make_Mpega_Parser(bool compute_delay) {
    auto parser = std::make_unique<File_Mpega>();
    parser->Compute_Delay = compute_delay;
    return parser;
}

// Makes the same class as Make_Mpega_Parser with another option: here Compute_Delay keeps its
// class default, there Frames_To_Fill does.
std::unique_ptr<File__Analyze> Make_Wm_Mpega_Parser(std::uint64_t frames_to_fill) {
    auto parser = std::make_unique<File_Mpega>();
    parser->Frames_To_Fill = frames_to_fill;
    return parser;
}

// Both values are stored without a test, so a frames_to_fill of 0 replaces the default of the
// class. Make_Pcm_Parser, in contrast, takes 0 as "keep the default".
std::unique_ptr<File__Analyze> Make_Ac3_Parser(std::uint64_t frames_to_fill, bool compute_delay) {
    auto parser = std::make_unique<File_Ac3>();
    parser->Frames_To_Fill = frames_to_fill;
    parser->Delay_From_Stream = compute_delay;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Dts_Parser(std::uint64_t frames_to_fill) {
    auto parser = std::make_unique<File_Dts>();
    // The count limits acceptance here, not filling: despite the parameter's name it goes to
    // Frames_To_Accept, as in Make_DtsUhd_Parser.
    parser->Frames_To_Accept = frames_to_fill;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Aac_Parser(std::uint8_t input_mode, std::uint64_t frames_to_fill) {
    auto parser = std::make_unique<File_Aac>();
    // The numbers 1 to 6 belong to this function's interface and are mapped one by one, so the
    // enumerators of File_Aac can change their order without touching the callers. 0 and anything
    // above 6 select Mode_Unknown.
    switch (input_mode) {
    case 1:
        parser->Mode = File_Aac::Mode_AudioSpecificConfig;
        break;
    case 2:
        parser->Mode = File_Aac::Mode_Payload;
        break;
    case 3:
        parser->Mode = File_Aac::Mode_ADIF;
        break;
    case 4:
        parser->Mode = File_Aac::Mode_ADTS;
        break;
    case 5:
        parser->Mode = File_Aac::Mode_LATM;
        break;
    case 6:
        parser->Mode = File_Aac::Mode_HEAACWAVEINFO;
        break;
    default:
        parser->Mode = File_Aac::Mode_Unknown;
        break;
    }
    parser->Frames_To_Fill = frames_to_fill;
    return parser;
}

// Hands the parser the addresses of the table members, not copies. The tables object must
// therefore stay alive, and at the same address, for as long as the parser reads it; entries the
// container adds later are seen through the same pointers.
void Set_Aac_Mp4_Track_Tables(File__Analyze& parser, const Mp4_Track_Tables& tables) {
    auto* aac = dynamic_cast<File_Aac*>(&parser);
    // The functions that adjust an existing parser take the base class and find the concrete one
    // with a cast. A parser of another type is left as it is and the caller is not told.
    if (!aac) return;
    aac->Mp4_Stss_SampleNumbers = &tables.Stss_SampleNumbers;
    aac->Mp4_Stss_Present = &tables.Stss_Present;
    aac->Mp4_Cmaf = &tables.Cmaf;
    aac->Mp4_Stts_Entries = &tables.Stts_Entries;
    aac->Mp4_FirstFrame_Exemption = &tables.FirstFrame_Exemption;
    aac->Mp4_Sgpd_RollDistances = &tables.Sgpd_RollDistances;
    aac->Mp4_Sbgp_Runs = &tables.Sbgp_Runs;
    aac->Mp4_Sbgp_Present = &tables.Sbgp_Present;
}

void Set_Aac_Raw_Frames(File__Analyze& parser) {
    // Gives the same mode as input_mode 2 of Make_Aac_Parser, for a parser that was already made
    // with another one.
    if (auto* aac = dynamic_cast<File_Aac*>(&parser)) aac->Mode = File_Aac::Mode_Payload;
}

// Passes the indication on unchanged; its interpretation is left to File_Aac.
void Set_Aac_Audio_Profile_Level(File__Analyze& parser, std::uint8_t audio_profile_level_indication) {
    if (auto* aac = dynamic_cast<File_Aac*>(&parser)) aac->Set_Audio_Profile_Level(audio_profile_level_indication);
}

void Set_Aac_Container_Settings(File__Analyze& parser, std::uint32_t sampling_rate, bool no_channel_fields) {
    auto* aac = dynamic_cast<File_Aac*>(&parser);
    if (!aac) return;
    // The field has 16 bits. A rate of 48000 is kept, while 96000 is above 65535 and is stored as
    // 0 instead of being cut to 30464.
    aac->Container_SamplingRate = sampling_rate <= 0xFFFF ? static_cast<std::uint16_t>(sampling_rate) : 0;
    aac->No_Channel_Fields = no_channel_fields;
}

std::unique_ptr<File__Analyze> Make_Adpcm_Parser(const vosk::WideString& codec_id) {
    auto parser = std::make_unique<File_Adpcm>();
    parser->Codec_Id = codec_id;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Amr_Parser(const vosk::WideString& codec_id) {
    auto parser = std::make_unique<File_Amr>();
    parser->Container_CodecId = codec_id;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Mxf_Parser() {
    return std::make_unique<File_Mxf>();
}

std::unique_ptr<File__Analyze> Make_Mpeg4_Parser() {
    return std::make_unique<File_Mpeg4>();
}

std::unique_ptr<File__Analyze> Make_Unknown_Parser() {
    return std::make_unique<File_Unknown>();
}

std::unique_ptr<File__Analyze> Make_Eia608_Parser(std::uint8_t field_number) {
    auto parser = std::make_unique<File_Eia608>();
    parser->Field_Number = field_number;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Riff_Parser() {
    return std::make_unique<File_Riff>();
}

// The parser keeps the address of the caller's pointer variable, not the pointer found in it now.
// A parser put into that variable later can thus be reached too, and the variable must outlive its
// use by the returned parser.
std::unique_ptr<File__Analyze> Make_Gxf_Ancillary_Riff_Parser(File__Analyze** ancillary_slot) {
    auto parser = std::make_unique<File_Riff>();
    parser->Ancillary_Parser_Slot = ancillary_slot;
    return parser;
}

// Uses the time code class of GXF in its Atc_Form; Make_St12_TimeCode_Parser uses the same class
// with Raw_Word_Form instead. Each maker sets just one of the two forms, and both set
// Other_Stream_Only.
std::unique_ptr<File__Analyze> Make_Atc_TimeCode_Parser() {
    auto parser = std::make_unique<File_Gxf_TimeCode>();
    parser->Atc_Form = true;
    parser->Other_Stream_Only = true;
    return parser;
}

void Get_TimeCode_Texts(const File__Analyze& parser, std::string& first_frame, std::string& settings) {
    // Both results are cleared before the type is tested, so a parser that is not a
    // File_Gxf_TimeCode gives two empty texts and not what the caller's strings held before.
    first_frame.clear();
    settings.clear();
    if (const auto* time_code = dynamic_cast<const File_Gxf_TimeCode*>(&parser)) {
        first_frame = time_code->First_Text;
        settings = time_code->Atc_Payload_Type;
    }
}

std::unique_ptr<File__Analyze> Make_Embedded_MpegTs_Parser() {
    auto parser = std::make_unique<File_MpegTs>();
    parser->Embedded_Mode = true;
    return parser;
}

// The format name and the identifier come from the caller because this class serves several
// carriers of time code; they are stored as given, empty texts included.
std::unique_ptr<File__Analyze> Make_St12_TimeCode_Parser(const std::string& format_name, const std::string& id) {
    auto parser = std::make_unique<File_Gxf_TimeCode>();
    parser->Raw_Word_Form = true;
    parser->Other_Stream_Only = true;
    parser->Format_Name = format_name;
    parser->Dump_Id = id;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Mxf_Rtmd_Parser() {
    // The same class as in Make_Mxf_Parser, told by a flag that it gets samples of a track. The
    // flag has to be set before the first data is fed.
    auto parser = std::make_unique<File_Mxf>();
    parser->Rtmd_Samples = true;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Ogg_Parser() {
    return std::make_unique<File_Ogg>();
}

std::unique_ptr<File__Analyze> Make_Ogg_SubElement_Parser() {
    return std::make_unique<File_Ogg_SubElement>();
}

// The endianness argument carries one letter with two possible meanings, a byte order or a sign
// code. Counts too large for 8 bits become 0 through Clamp_8, while the sampling rate is kept in
// its full 32 bits.
std::unique_ptr<File__Analyze> Make_Pcm_Parser(const vosk::WideString& codec_id, std::uint8_t endianness,
                                               std::uint16_t bit_depth, std::uint16_t significant_bits,
                                               std::uint16_t channels, std::uint32_t sampling_rate,
                                               std::uint64_t frames_to_fill) {
    auto parser = std::make_unique<File_Pcm>();
    parser->Codec_Text = codec_id;
    // 'B' and 'L' go to Endianness_Code, 'F', 'S' and 'U' to Sign_Code; another value sets
    // neither. With 'L' the sign code thus keeps its default, and one call cannot set both.
    // Set_Pcm_Settings can supply the sign afterwards.
    if (endianness == 'B' || endianness == 'L')
        parser->Endianness_Code = static_cast<char>(endianness);
    else if (endianness == 'F' || endianness == 'S' || endianness == 'U')
        parser->Sign_Code = static_cast<char>(endianness);
    parser->Bit_Depth = Clamp_8(bit_depth);
    parser->Significant_Bits = Clamp_8(significant_bits);
    parser->Channel_Count = Clamp_8(channels);
    parser->Sampling_Rate = sampling_rate;
    // 0 means that the caller has no preference, so the number chosen by the class stays in force.
    if (frames_to_fill != 0) parser->Frames_To_Fill = frames_to_fill;
    return parser;
}

std::unique_ptr<File__Analyze> Make_SmpteSt0337_Parser(std::uint16_t container_bit_depth, bool aligned,
                                                       std::uint8_t endianness) {
    auto parser = std::make_unique<File_SmpteSt0337>();
    parser->Container_Bits = Clamp_8(container_bit_depth);
    parser->Burst_Aligned = aligned;
    // Only the two byte-order letters are accepted. The sign letters that Make_Pcm_Parser also
    // takes leave Endianness_Code at its default here.
    if (endianness == 'B' || endianness == 'L') parser->Endianness_Code = static_cast<char>(endianness);
    return parser;
}

std::unique_ptr<File__Analyze> Make_SmpteSt0331_Parser(std::uint32_t bit_depth) {
    auto parser = std::make_unique<File_SmpteSt0331>();
    // Stored in full without Clamp_8, unlike the bit depths of the neighbouring makers.
    parser->Quantization_Bits = bit_depth;
    return parser;
}

std::unique_ptr<File__Analyze> Make_ChannelSplitting_Parser(const vosk::WideString& codec_id, std::uint16_t bit_depth,
                                                            std::uint8_t endianness, std::uint16_t channels,
                                                            std::uint32_t sampling_rate, bool aligned) {
    auto parser = std::make_unique<File_ChannelSplitting>();
    parser->Codec_Text = codec_id;
    parser->Bit_Depth = Clamp_8(bit_depth);
    if (endianness == 'B' || endianness == 'L') parser->Endianness_Code = static_cast<char>(endianness);
    parser->Channel_Count = Clamp_8(channels);
    // Same 16-bit limit as in Set_Aac_Container_Settings: 48000 is kept and 96000 becomes 0, for
    // unknown.
    parser->Sampling_Rate = sampling_rate <= 0xFFFF ? static_cast<std::uint16_t>(sampling_rate) : 0;
    parser->Burst_Aligned = aligned;
    return parser;
}

// Makes the parser for one channel of a group whose channels are stored in separate tracks. The
// first channel must be made and started before the second, since the second takes Group_Common
// from it. The only case with a null result is a second channel that finds no such record, so
// callers have to test for it.
std::unique_ptr<File__Analyze> Make_ChannelGrouping_Parser(bool second_channel, File__Analyze* first_channel_parser,
                                                           std::uint32_t first_channel_position,
                                                           std::uint16_t channel_total, std::uint16_t bit_depth,
                                                           std::uint8_t endianness, std::uint16_t sampling_rate) {
    auto parser = std::make_unique<File_ChannelGrouping>();
    if (second_channel) {
        // The second channel joins the record of the first; without a started first channel there is no group.
        const auto* first = dynamic_cast<File_ChannelGrouping*>(first_channel_parser);
        // The cast gives null both for a null argument and for a parser of another class, so this
        // line covers those two cases and a first channel that has no record yet.
        if (!first || !first->Group_Common) return nullptr;
        parser->Group_Common = first->Group_Common;
        // The first channel keeps the default index of the class; only the second gets its index
        // and the position of its partner here.
        parser->Channel_Index = 1;
        parser->First_Channel_Track = first_channel_position;
    }
    parser->Channel_Count = Clamp_8(channel_total);
    parser->Bit_Depth = Clamp_8(bit_depth);
    if (endianness == 'B' || endianness == 'L') parser->Endianness_Code = static_cast<char>(endianness);
    // The parameter already has 16 bits, so no range test is needed here, in contrast to
    // Make_ChannelSplitting_Parser, which receives 32.
    parser->Sampling_Rate = sampling_rate;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Iab_Parser() {
    return std::make_unique<File_Iab>();
}

std::unique_ptr<File__Analyze> Make_Mga_Parser() {
    return std::make_unique<File_Mga>();
}

std::unique_ptr<File__Analyze> Make_Ffv1_Parser(std::uint32_t width, std::uint32_t height) {
    auto parser = std::make_unique<File_Ffv1>();
    // A container that does not know the picture size gives 0.
    if (width != 0) parser->Picture_Width = width;
    // Width and height are tested separately: with 720 and 0 the width is set and the height keeps
    // its class default.
    if (height != 0) parser->Picture_Height = height;
    return parser;
}

std::unique_ptr<File__Analyze> Make_CineForm_Parser() {
    return std::make_unique<File_CineForm>();
}

std::unique_ptr<File__Analyze> Make_HuffYuv_Parser() {
    return std::make_unique<File_HuffYuv>();
}

// Two of the flags have the opposite sense in the parser and are inverted below. Take care when
// adding or reordering arguments: three of them are plain numbers or flags that convert into each
// other without an error.
std::unique_ptr<File__Analyze> Make_Mpegv_Parser(bool whole_frames, bool trust_gop_time_codes,
                                                 std::unique_ptr<File__Analyze>* shared_ancillary,
                                                 bool init_data_repeated, std::uint64_t frames_before_fill) {
    auto parser = std::make_unique<File_Mpegv>();
    parser->Blocks_Are_Whole = whole_frames;
    // Inverted: a caller that trusts the time codes (true) stores false in
    // Gop_Time_Codes_Unusable.
    parser->Gop_Time_Codes_Unusable = !trust_gop_time_codes;
    // This is the address of a unique_ptr that belongs to the caller. No ownership passes here,
    // and the unique_ptr itself must stay in place while the parser uses it, even if its content
    // is replaced.
    parser->Ancillary_Slot = shared_ancillary;
    // Inverted too: initialisation data that is not repeated in the stream (false) sets
    // Init_Data_Out_Of_Band.
    parser->Init_Data_Out_Of_Band = !init_data_repeated;
    parser->Frames_Before_Fill = frames_before_fill;
    return parser;
}

void Enable_Mpegv_User_Data_Second_Pass(File__Analyze& parser) {
    // The second pass needs work inside the parser, so this calls a method instead of setting a
    // flag. Other parser types are ignored.
    if (auto* mpegv = dynamic_cast<File_Mpegv*>(&parser)) mpegv->Enable_User_Data_Second_Pass();
}

std::unique_ptr<File__Analyze> Make_Mpeg4v_Parser(bool whole_frames, std::uint64_t frame_limit) {
    auto parser = std::make_unique<File_Mpeg4v>();
    parser->Blocks_Are_Whole = whole_frames;
    parser->Frame_Limit = frame_limit;
    return parser;
}

void Init_Mpeg4v_For_Frame_Input(File__Analyze& parser) {
    // Like the second-pass switch of File_Mpegv, this runs a method of the parser and does nothing
    // for another type.
    if (auto* mpeg4v = dynamic_cast<File_Mpeg4v*>(&parser)) mpeg4v->Init_For_Frame_Input();
}

std::unique_ptr<File__Analyze> Make_ProRes_Parser() {
    return std::make_unique<File_ProRes>();
}

// Without avcc_form the last argument has no effect and the class defaults for synchronisation and
// framing apply.
std::unique_ptr<File__Analyze> Make_Avc_Parser(bool whole_frames, bool avcc_form, bool record_after_version) {
    auto parser = std::make_unique<File_Avc>();
    parser->Blocks_Are_Whole = whole_frames;
    if (avcc_form) {
        parser->Config_Record_Next = true;
        // An avcC record starts directly with its fields and has no start code, so a search for
        // one would skip the record.
        parser->Must_Synchronise = false;
        // Exactly one of the two framing flags is set. With record_after_version true it is
        // Length_Prefixed_After_Record, otherwise Length_Prefixed_Nal. The first is also what
        // Make_Hevc_Hvcc_Parser uses for MP4, the second what it uses for Matroska and FLV.
        if (record_after_version)
            parser->Length_Prefixed_After_Record = true;
        else
            parser->Length_Prefixed_Nal = true;
    }
    return parser;
}

const char* Get_Dv_White_Balance_Mode_Name(std::uint8_t code) {
    // Forwards to a static function, so callers can name the mode without a DV parser object and
    // without its header.
    return File_DvDif::Name_White_Balance_Mode(code);
}

std::unique_ptr<File__Analyze> Make_Canopus_Parser() {
    return std::make_unique<File_Canopus>();
}

// The four values are stored as given, with no test for a frame rate of 0. Set_Jpeg_Interlaced can
// still turn the two-field setting on once the parser exists.
std::unique_ptr<File__Analyze> Make_Jpeg_Parser(StreamKind kind, bool two_fields, std::uint8_t wrapping_layout,
                                                double frame_rate) {
    auto parser = std::make_unique<File_Jpeg>();
    parser->Image_StreamKind = kind;
    parser->Interlaced = two_fields;
    parser->Frame_Layout = wrapping_layout;
    parser->FrameRate = frame_rate;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Hevc_Parser() {
    return std::make_unique<File_Hevc>();
}

std::unique_ptr<File__Analyze> Make_Vc1_Parser() {
    return std::make_unique<File_Vc1>();
}

std::unique_ptr<File__Analyze> Make_Wm_Vc1_Parser(bool wmv3) {
    auto parser = std::make_unique<File_Vc1>();
    parser->Blocks_Are_Whole = true;
    // WMV3 data has no start codes, so synchronisation must be off for it or no frame would be
    // found. Other VC-1 data keeps the default of the class.
    if (wmv3) {
        parser->Wmv3_Mode = true;
        parser->Must_Synchronise = false;
    }
    return parser;
}

std::unique_ptr<File__Analyze> Make_Vc3_Parser(double frame_rate) {
    auto parser = std::make_unique<File_Vc3>();
    parser->Frame_Rate = frame_rate;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Fraps_Parser() {
    return std::make_unique<File_Fraps>();
}

std::unique_ptr<File__Analyze> Make_Lagarith_Parser() {
    return std::make_unique<File_Lagarith>();
}

std::unique_ptr<File__Analyze> Make_SubRip_Parser() {
    return std::make_unique<File_SubRip>();
}

std::unique_ptr<File__Analyze> Make_OtherText_Parser() {
    return std::make_unique<File_OtherText>();
}

std::unique_ptr<File__Analyze> Make_Ttml_Parser() {
    return std::make_unique<File_Ttml>();
}

std::unique_ptr<File__Analyze> Make_TimedText_Parser(bool chapter) {
    auto parser = std::make_unique<File_TimedText>();
    // Stores a definite 1 or 0, so the class default does not survive in either case.
    parser->Is_Chapter_Track = chapter ? 1 : 0;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Vbi_Parser() {
    return std::make_unique<File_Vbi>();
}

void Set_Vbi_Line(File__Analyze& parser, std::uint8_t wrapping_type, std::uint8_t sample_coding,
                  std::uint16_t line_number, bool last_line) {
    // Called for every stored line: the exact type is a comparison, the cast walk is left for anything else.
    auto* vbi = typeid(parser) == typeid(File_Vbi) ? static_cast<File_Vbi*>(&parser) : dynamic_cast<File_Vbi*>(&parser);
    // All four values are replaced at each call, so nothing of the previous line remains. They
    // describe the line that is fed next, which is why the call has to come before its data.
    if (vbi) {
        vbi->WrappingType = wrapping_type;
        vbi->SampleCoding = sample_coding;
        vbi->LineNumber = line_number;
        vbi->IsLastLine = last_line;
    }
}

namespace {

// One slot for each Caption_Parser_Kind, with the enumerator as the index. Null means that no
// maker is registered and the class of this library is used. The index is not checked, so a fifth
// kind needs a fifth slot. The slots are atomic because parsers can be made in one thread while
// another registers a maker.
std::atomic<Caption_Parser_Maker> Stream_Parsers_Caption_Makers[4] = {nullptr, nullptr, nullptr, nullptr};

Caption_Parser_Maker Stream_Parsers_Caption_Maker(Caption_Parser_Kind kind) {
    // The acquire load pairs with the release store in Set_Caption_Parser_Maker: a thread that
    // sees the pointer also sees what the registering thread wrote before storing it.
    return Stream_Parsers_Caption_Makers[static_cast<std::size_t>(kind)].load(std::memory_order_acquire);
}

} // namespace

// Replaces the maker for the whole process. Parsers already made are not affected, and storing
// null brings the built-in class back for the next ones.
void Set_Caption_Parser_Maker(Caption_Parser_Kind kind, Caption_Parser_Maker make) {
    Stream_Parsers_Caption_Makers[static_cast<std::size_t>(kind)].store(make, std::memory_order_release);
}

std::unique_ptr<File__Analyze> Make_DtvccTransport_Parser(std::uint32_t carrier, double aspect_ratio) {
    // The pointer is loaded once into a local variable. Testing the slot and then reading it again
    // could call null if another thread cleared the slot in between.
    if (const Caption_Parser_Maker make = Stream_Parsers_Caption_Maker(Caption_Parser_Kind::DtvccTransport))
        return make(carrier, aspect_ratio, 255);
    auto parser = std::make_unique<File_DtvccTransport>();
    parser->Format_Kind = carrier;
    parser->Aspect_Ratio = aspect_ratio;
    return parser;
}

std::unique_ptr<File__Analyze> Make_AfdBarData_Parser(std::uint32_t carrier, std::uint8_t frame_shape) {
    // All makers share one signature: a number, an aspect ratio and a frame shape. This kind has
    // no aspect ratio to give and passes 0, whereas the three other kinds have no frame shape and
    // pass 255.
    if (const Caption_Parser_Maker make = Stream_Parsers_Caption_Maker(Caption_Parser_Kind::AfdBarData))
        return make(carrier, 0, frame_shape);
    auto parser = std::make_unique<File_AfdBarData>();
    parser->Format_Kind = carrier;
    parser->Frame_Aspect_Class = frame_shape;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Scte20_Parser() {
    // This kind takes no settings, so a registered maker gets the same three constants at each
    // call. The picture flags follow later through Set_Scte20_Picture.
    if (const Caption_Parser_Maker make = Stream_Parsers_Caption_Maker(Caption_Parser_Kind::Scte20))
        return make(0, 0, 255);
    return std::make_unique<File_Scte20>();
}

std::unique_ptr<File__Analyze> Make_Cdp_Parser(bool box_wrapped, double aspect_ratio) {
    // The wrapping flag travels as 1 or 0 in the first argument, where two other kinds put their
    // carrier. A registered maker must therefore read that argument according to the kind it was
    // registered for.
    if (const Caption_Parser_Maker make = Stream_Parsers_Caption_Maker(Caption_Parser_Kind::Cdp))
        return make(box_wrapped ? 1 : 0, aspect_ratio, 255);
    auto parser = std::make_unique<File_Cdp>();
    parser->Box_Wrapped = box_wrapped;
    parser->Display_Aspect_Ratio = aspect_ratio;
    return parser;
}

void Set_Scte20_Picture(File__Analyze& parser, const Scte20_Picture_Flags& flags) {
    // The cast goes to an interface and not to File_Scte20, so a parser from a registered maker
    // gets the flags too if it implements Caption_Feed_Settings. One that does not is skipped.
    if (auto* settings = dynamic_cast<Caption_Feed_Settings*>(&parser)) settings->Set_Feed_Scte20_Picture(flags);
}

void Set_Caption_Aspect_Ratio(File__Analyze& parser, double aspect_ratio) {
    // Reaches any parser with the Caption_Feed_Settings interface, which lets a container give the
    // ratio after the parser was made.
    if (auto* settings = dynamic_cast<Caption_Feed_Settings*>(&parser)) settings->Set_Feed_Aspect_Ratio(aspect_ratio);
}

// Sets only what holds for the whole stream. The line and field come from Set_Ancillary_Line and
// the picture properties from Set_Ancillary_Video_If_Unknown, both called on the finished parser.
std::unique_ptr<File__Analyze> Make_Ancillary_Parser(bool ten_bit, bool with_checksum, bool feed_captions_directly,
                                                     std::uint32_t packet_layout) {
    auto parser = std::make_unique<File_Ancillary>();
    parser->WithTenBit = ten_bit;
    parser->WithChecksum = with_checksum;
    parser->FeedCaptionsDirectly = feed_captions_directly;
    parser->PacketLayout = packet_layout;
    return parser;
}

void Set_Ancillary_Line(File__Analyze& parser, std::uint32_t line_number, bool second_field) {
    if (auto* ancillary = dynamic_cast<File_Ancillary*>(&parser)) {
        // Line and field are replaced together, so they stay a matching pair for the packets that
        // follow.
        ancillary->LineNumber = line_number;
        ancillary->IsSecondField = second_field;
    }
}

void Set_Ancillary_Video_If_Unknown(File__Analyze& parser, double aspect_ratio, double frame_rate, bool has_b_frames) {
    auto* ancillary = dynamic_cast<File_Ancillary*>(&parser);
    // The values are kept only if ratio and rate are both known. With a ratio of 1.778 and a rate
    // of 0, all three fields are overwritten, so that they come from one and the same call.
    if (!ancillary || (ancillary->AspectRatio != 0 && ancillary->FrameRate != 0)) return;
    ancillary->AspectRatio = aspect_ratio;
    ancillary->FrameRate = frame_rate;
    ancillary->HasBFrames = has_b_frames;
}

Ancillary_Picture_Feed* Get_Ancillary_Picture_Feed(File__Analyze* parser) {
    // A cast to an interface beside the parser's base class. A null parser or one without the
    // interface gives null. The result points into the same object, so it must not be deleted and
    // ends with the parser.
    return dynamic_cast<Ancillary_Picture_Feed*>(parser);
}

std::unique_ptr<File__Analyze> Make_Adm_Parser() {
    return std::make_unique<File_Adm>();
}

std::unique_ptr<File__Analyze> Make_DolbyAudioMetadata_Parser() {
    // The constructor argument is the only difference from Make_Xml_DolbyAudioMetadata_Parser,
    // which passes true for the XML form.
    return std::make_unique<File_DolbyAudioMetadata>(false);
}

std::unique_ptr<File__Analyze> Make_C2pa_Parser() {
    return std::make_unique<File_C2pa>();
}

std::unique_ptr<File__Analyze> Make_Exif_Parser(bool item_form) {
    auto parser = std::make_unique<File_Exif>();
    // The flag tells the parser that a header length comes before the Exif data, as it does in the
    // item form.
    parser->Header_Length_First = item_form;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Xmp_Parser() {
    return std::make_unique<File_Xmp>();
}

std::unique_ptr<File__Analyze> Make_GainMap_Parser(bool leading_version) {
    auto parser = std::make_unique<File_GainMap>();
    parser->Has_Version_Byte = leading_version;
    // The kind is fixed here, so callers that need the result in another kind of stream cannot use
    // this maker as it is.
    parser->Stream_Kind = StreamKind::Video;
    return parser;
}

std::unique_ptr<File__Analyze> Make_DolbyVisionMetadata_Parser() {
    return std::make_unique<File_DolbyVisionMetadata>();
}

std::unique_ptr<File__Analyze> Make_PropertyList_Parser() {
    return std::make_unique<File_PropertyList>();
}

std::unique_ptr<File__Analyze> Make_HdrVividMetadata_Parser() {
    return std::make_unique<File_HdrVividMetadata>();
}

std::unique_ptr<File__Analyze> Make_Xml_DolbyAudioMetadata_Parser() {
    return std::make_unique<File_DolbyAudioMetadata>(true);
}

void Set_Adm_Source_Chunk(File__Analyze& parser, const char* chunk) {
    // A null chunk becomes an empty text, because a string must not be assigned from a null
    // pointer. Set_Adm_MuxingMode writes the same field, so the later of the two calls wins.
    if (auto* adm = dynamic_cast<File_Adm*>(&parser)) adm->Muxing_Mode = chunk ? chunk : "";
}

void Copy_Adm_Chna(File__Analyze& to, const File__Analyze* from) {
    // The source may be null or of another class, and both reach Copy_Chna_From as a null pointer;
    // that method has to accept one.
    if (auto* adm = dynamic_cast<File_Adm*>(&to)) adm->Copy_Chna_From(dynamic_cast<const File_Adm*>(from));
}

void Add_Adm_Chna_Track_Uid(File__Analyze& parser, std::uint64_t track_index, const vosk::WideString& uid) {
    auto* adm = dynamic_cast<File_Adm*>(&parser);
    // An index above 32 bits is dropped. Cutting it would turn 4294967296 into 0 and attach the
    // identifier to the wrong track.
    if (adm && track_index <= UINT32_MAX)
        adm->Add_Chna_Track_Uid(static_cast<std::uint32_t>(track_index), uid.Encode_Utf8());
}

void Set_Adm_Container_Duration(File__Analyze& parser, float seconds) {
    if (auto* adm = dynamic_cast<File_Adm*>(&parser)) adm->Container_Duration = seconds;
}

void Set_Adm_Document_Size(File__Analyze& parser, std::uint64_t size) {
    if (auto* adm = dynamic_cast<File_Adm*>(&parser)) adm->Document_Size = size;
}

bool Is_Adm_Resume_Pending(const File__Analyze& parser) {
    const auto* adm = dynamic_cast<const File_Adm*>(&parser);
    // A parser of another type counts as not pending, so callers can ask without knowing what they
    // hold.
    return adm && adm->Resume_Pending;
}

void Clear_Adm_Resume_Pending(File__Analyze& parser) {
    // Counterpart of Is_Adm_Resume_Pending: the mark is taken away here by the caller that acted
    // on it.
    if (auto* adm = dynamic_cast<File_Adm*>(&parser)) adm->Resume_Pending = 0;
}

// Collects the identifiers of a parsed ADM document and the references between them into a value
// that no longer depends on the parser. The result is absent, and not merely empty, when the
// parser is no File_Adm or has not accepted its input.
std::optional<Adm_Document_Ids> Get_Adm_Document_Ids(const File__Analyze& parser) {
    const auto* adm = dynamic_cast<const File_Adm*>(&parser);
    if (!adm || !adm->Is_Accepted()) return std::nullopt;
    Adm_Document_Ids ids;
    ids.Has_Audio_MXF_LookUp = adm->Has_MXF_LookUp();
    ids.Audio_Format_Extended_Count = adm->Count_AudioFormatExtended();
    // These names serve both as the kind asked from the parser and as the key in the result, so
    // each of the eight keys exists afterwards even if its list is empty. The two loops below rely
    // on the lists being filled first.
    for (const char* name : {"audioProgramme", "audioContent", "audioObject", "audioPackFormat", "audioChannelFormat",
                             "audioTrackUID", "audioTrackFormat", "audioStreamFormat"})
        ids.Element_IDs[name] = adm->Get_Ids_Of_Kind(name);
    for (const std::string& uid : ids.Element_IDs["audioTrackUID"]) {
        // An identifier can occur twice in the list; one that already has its references is not
        // looked up again.
        if (ids.Track_Uid_Refs.count(uid)) continue;
        Adm_Track_Uid_Refs refs;
        // Only a successful lookup is recorded. A missing entry in Track_Uid_Refs therefore means
        // that no references were found, which callers can tell from references with empty texts.
        if (adm->Get_TrackUID_Refs(uid, refs.Track_Format, refs.Channel_Format, refs.Pack_Format))
            ids.Track_Uid_Refs[uid] = refs;
    }
    for (const std::string& id : ids.Element_IDs["audioProgramme"]) {
        if (ids.Programmes.count(id)) continue;
        Adm_Programme_Texts texts;
        // Same rule as for the track identifiers: a programme without an entry is one for which
        // the parser had no texts.
        if (adm->Get_Programme_Name_And_Label(id, texts.Name, texts.First_Label)) ids.Programmes[id] = texts;
    }
    return ids;
}

void Fill_Iab_Adm_Summary(File__Analyze& iab) {
    // The caller decides when the summary is written, so this has to come after the data it
    // summarises has been parsed.
    if (auto* parser = dynamic_cast<File_Iab*>(&iab)) parser->Fill_Adm_Summary();
}

void Merge_DolbyAudioMetadata_Into(File__Analyze& metadata, File__Analyze& container) {
    // The metadata parser is only read, as the const cast shows; what changes is the container's
    // parser. With another type of metadata parser the container stays as it is.
    if (const auto* dbmd = dynamic_cast<const File_DolbyAudioMetadata*>(&metadata))
        dbmd->Merge_Into_Container(container);
}

bool Has_DolbyAtmos_Segment(const File__Analyze& metadata) {
    const auto* dbmd = dynamic_cast<const File_DolbyAudioMetadata*>(&metadata);
    // False means either that no such segment was found or that the parser is of another class.
    return dbmd && dbmd->Atmos_Metadata_Present;
}

vosk::WideString Normalize_Channel_Layout(const vosk::WideString& layout, const char* naming) {
    vosk::WideString out;
    // The shared layout function works on UTF-8, hence the conversion in both directions. The
    // string it returns is a temporary that lives to the end of the full statement, so its c_str()
    // stays valid during Decode_Utf8.
    out.Decode_Utf8(Common_Speaker_Layout(layout.Encode_Utf8(), naming).c_str());
    return out;
}

// For geometry that is known only after the parser was made. Both values are stored as they come,
// including 0.
void Set_HuffYuv_Geometry(File__Analyze& parser, std::uint16_t bit_count, std::uint32_t height) {
    auto* huffyuv = dynamic_cast<File_HuffYuv*>(&parser);
    if (!huffyuv) return;
    huffyuv->Container_BitCount = bit_count;
    huffyuv->Container_Height = height;
}

std::unique_ptr<File__Analyze> Make_Id3_Parser() {
    return std::make_unique<File_Id3>();
}

std::unique_ptr<File__Analyze> Make_Id3v2_Parser() {
    return std::make_unique<File_Id3v2>();
}

std::unique_ptr<File__Analyze> Make_ApeTag_Parser() {
    return std::make_unique<File_ApeTag>();
}

// The total size of the tag must be known before parsing and is handed in by the caller. Lyrics3v2
// follows the same pattern with a class of its own.
std::unique_ptr<File__Analyze> Make_Lyrics3_Parser(std::uint64_t total_size) {
    auto parser = std::make_unique<File_Lyrics3>();
    parser->TotalSize = total_size;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Lyrics3v2_Parser(std::uint64_t total_size) {
    auto parser = std::make_unique<File_Lyrics3v2>();
    parser->TotalSize = total_size;
    return parser;
}

// The three kinds are all StreamKind, so swapped arguments compile without a warning; the order is
// specific, multiple, common.
std::unique_ptr<File__Analyze> Make_VorbisCom_Parser(StreamKind specific, StreamKind multiple, StreamKind common) {
    auto parser = std::make_unique<File_VorbisCom>();
    parser->Specific_Stream_Kind = specific;
    parser->Multiple_Stream_Kind = multiple;
    parser->Common_Stream_Kind = common;
    return parser;
}

// Lets a caller that has recognised a tag get its parser from the kind alone. total_size matters
// for the two Lyrics3 kinds and is ignored for the others.
std::unique_ptr<File__Analyze> Make_Tag_Parser_Of_Kind(Tag_Kind kind, std::uint64_t total_size) {
    switch (kind) {
    case Tag_Kind::Id3v2:
        return Make_Id3v2_Parser();
    case Tag_Kind::Id3:
        return Make_Id3_Parser();
    case Tag_Kind::ApeTag:
        return Make_ApeTag_Parser();
    case Tag_Kind::Lyrics3:
        return Make_Lyrics3_Parser(total_size);
    case Tag_Kind::Lyrics3v2:
        return Make_Lyrics3v2_Parser(total_size);
    case Tag_Kind::Unknown:
        return Make_Unknown_Parser();
    }
    // The switch has no default label, so compilers can warn when a new Tag_Kind lacks a case.
    // This line is reached only by a value outside the cases above.
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Av1_Parser() {
    auto parser = std::make_unique<File_Av1>();
    // Fixed to true, while Make_Avc_Parser leaves the choice to its caller: whoever uses this
    // maker has to feed complete blocks.
    parser->Blocks_Are_Whole = true;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Av2_Parser(bool size_prefixed_obu) {
    auto parser = std::make_unique<File_Av2>();
    // Decides how the parser finds the limits of the units, so it must match the container's way
    // of storing them and be set before any data.
    parser->Size_Prefixed_Obu = size_prefixed_obu;
    parser->Blocks_Are_Whole = true;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Avs3V_Parser() {
    return std::make_unique<File_Avs3V>();
}

std::unique_ptr<File__Analyze> Make_AvsV_Parser() {
    return std::make_unique<File_AvsV>();
}

// Makes an HEVC parser whose first block is a configuration record. The record has no start code,
// so synchronisation is off for each origin; the origin then decides how the data after the record
// is framed.
std::unique_ptr<File__Analyze> Make_Hevc_Hvcc_Parser(Hevc_Record_Origin origin) {
    auto parser = std::make_unique<File_Hevc>();
    parser->Config_Record_Next = true;
    parser->Must_Synchronise = false;
    // MP4 and Matroska feed whole blocks, FLV leaves that flag at its default. Matroska and FLV
    // also mark the record as their own variant and use Length_Prefixed_Nal, where MP4 uses
    // Length_Prefixed_After_Record.
    switch (origin) {
    case Hevc_Record_Origin::Mp4:
        parser->Blocks_Are_Whole = true;
        parser->Length_Prefixed_After_Record = true;
        break;
    case Hevc_Record_Origin::Matroska:
        parser->Blocks_Are_Whole = true;
        parser->Config_Record_Matroska = true;
        parser->Length_Prefixed_Nal = true;
        break;
    case Hevc_Record_Origin::Flv:
        parser->Config_Record_Flv = true;
        parser->Length_Prefixed_Nal = true;
        break;
    }
    return parser;
}

std::unique_ptr<File__Analyze> Make_Dirac_Parser() {
    return std::make_unique<File_Dirac>();
}

std::unique_ptr<File__Analyze> Make_Vp8_Parser(StreamKind kind) {
    auto parser = std::make_unique<File_Vp8>();
    // Lets one parser class report into the kind of stream the container asks for.
    parser->Stream_Kind_To_Create = kind;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Vp9_Parser(bool config_is_record) {
    auto parser = std::make_unique<File_Vp9>();
    // Tells the parser how to read the configuration data the container passes, a record or
    // another form.
    parser->Config_Is_Record = config_is_record;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Rm_Parser(std::uint8_t header_stream_kind) {
    auto parser = std::make_unique<File_Rm>();
    parser->Header_Stream_Kind = header_stream_kind;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Rm_Chunk_Parser() {
    // Same class as in Make_Rm_Parser, but Header_Stream_Kind keeps its default because there is
    // no stream header to announce.
    return std::make_unique<File_Rm>();
}

std::unique_ptr<File__Analyze> Make_Flac_Parser() {
    return std::make_unique<File_Flac>();
}

std::unique_ptr<File__Analyze> Make_Opus_Parser() {
    return std::make_unique<File_Opus>();
}

std::unique_ptr<File__Analyze> Make_Wvpk_Parser(bool container_input) {
    auto parser = std::make_unique<File_Wvpk>();
    parser->From_Matroska = container_input;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Ogg_Laced_Block_Parser() {
    auto parser = std::make_unique<File_Ogg>();
    // Selects packets laced into one block instead of Ogg pages. Such a block has no page capture
    // pattern to look for, so synchronisation is turned off as well.
    parser->Laced_Block_Mode = true;
    parser->Must_Synchronise = false;
    return parser;
}

void Set_Pcm_Settings(File__Analyze& parser, std::uint16_t channels, std::uint32_t sampling_rate,
                      std::uint16_t bit_depth, char sign) {
    auto* pcm = dynamic_cast<File_Pcm*>(&parser);
    if (!pcm) return;
    // 0 means that the container does not say, and the value set earlier stays. Each field is
    // tested separately, so 2 channels with a bit depth of 0 changes the channel count alone.
    if (channels != 0) pcm->Channel_Count = Clamp_8(channels);
    if (sampling_rate != 0) pcm->Sampling_Rate = sampling_rate;
    if (bit_depth != 0) pcm->Bit_Depth = Clamp_8(bit_depth);
    if (sign != 0) pcm->Sign_Code = sign;
}

void Set_Aac_Audio_Config(File__Analyze& parser, std::uint32_t sampling_rate, std::uint8_t object_type, bool sbr,
                          bool ps) {
    auto* aac = dynamic_cast<File_Aac*>(&parser);
    if (!aac) return;
    // The method takes two pairs of flags, but the caller has only one value for each property, so
    // sbr and ps are given twice.
    aac->Fill_Audio_Config(sampling_rate, object_type, sbr, ps, sbr, ps);
}

std::unique_ptr<File__Analyze> Make_Ac4_Parser(std::uint64_t frames_to_fill) {
    auto parser = std::make_unique<File_Ac4>();
    // Here the count goes to Frames_Before_Fill; the field for it has different names in the
    // different parser classes.
    parser->Frames_Before_Fill = frames_to_fill;
    return parser;
}

std::unique_ptr<File__Analyze> Make_DolbyE_Parser() {
    return std::make_unique<File_DolbyE>();
}

void Set_DolbyE_Guard_Band_Before(File__Analyze& parser, std::uint64_t bytes) {
    // The container measures the gap in front of a frame and passes it in bytes, so this must be
    // called before that frame is fed.
    if (auto* dolby_e = dynamic_cast<File_DolbyE*>(&parser)) dolby_e->GuardBand_Before = bytes;
}

std::uint64_t Get_DolbyE_Guard_Band_After(const File__Analyze& parser) {
    const auto* dolby_e = dynamic_cast<const File_DolbyE*>(&parser);
    // 0 is also the answer for a parser of another class, which cannot be told from a guard band
    // of zero bytes.
    return dolby_e ? dolby_e->GuardBand_After : 0;
}

void Set_Adm_MuxingMode(File__Analyze& parser, const vosk::WideString& text) {
    // Overwrites the field that Set_Adm_Source_Chunk also sets, this time from a wide text
    // converted to UTF-8.
    if (auto* adm = dynamic_cast<File_Adm*>(&parser)) adm->Muxing_Mode = text.Encode_Utf8();
}

std::unique_ptr<File__Analyze> Make_Png_Parser(StreamKind kind) {
    auto parser = std::make_unique<File_Png>();
    parser->Stream_Kind = kind;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Apv_Parser() {
    auto parser = std::make_unique<File_Apv>();
    // As for AV1 and AV2, the caller must feed complete blocks.
    parser->Blocks_Are_Whole = true;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Iamf_Parser() {
    return std::make_unique<File_Iamf>();
}

std::unique_ptr<File__Analyze> Make_DtsUhd_Parser(std::uint64_t frames_to_fill) {
    auto parser = std::make_unique<File_DtsUhd>();
    parser->Frames_To_Accept = frames_to_fill;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Mpegh3da_Config_Parser() {
    auto parser = std::make_unique<File_Mpegh3da>();
    // For the configuration record alone; Make_Mpegh3da_Parser makes the same class for the audio
    // data itself.
    parser->Config_Record_Mode = true;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Mpegh3da_Parser() {
    return std::make_unique<File_Mpegh3da>();
}

// Picks a parser for the contents of a Dolby configuration box from its four-character code. Any
// code but dac4, dac3, dec3 and dmlp gives null, which callers must test for.
std::unique_ptr<File__Analyze> Make_Dolby_Box_Parser(std::uint32_t box_code) {
    // Packs four characters with the first in the highest byte: "dac4" is 64 61 63 34 in
    // hexadecimal and becomes 0x64616334. The array length of 5 counts the closing zero, so a
    // literal of another length does not compile. Going through unsigned char keeps a negative
    // char from filling the higher bytes with ones.
    constexpr auto code = [](const char(&text)[5]) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
    };
    // This box belongs to another class than the other three, so it is handled first. It holds a
    // description and no frames, hence the parser must not search for a sync word.
    if (box_code == code("dac4")) {
        auto parser = std::make_unique<File_Ac4>();
        parser->Dsi_Mode = true;
        parser->Must_Synchronise = false;
        return parser;
    }
    if (box_code != code("dac3") && box_code != code("dec3") && box_code != code("dmlp")) return nullptr;
    auto parser = std::make_unique<File_Ac3>();
    // box_code equals exactly one of the three codes at this point, so just one of the flags
    // becomes true and tells the parser which box layout comes first.
    parser->Dac3_Pending = box_code == code("dac3");
    parser->Dec3_Pending = box_code == code("dec3");
    parser->Dmlp_Pending = box_code == code("dmlp");
    return parser;
}

std::unique_ptr<File__Analyze> Make_Opus_Headerless_Parser() {
    auto parser = std::make_unique<File_Opus>();
    // For streams whose container keeps the Opus settings itself, in contrast to Make_Opus_Parser,
    // which leaves the class default.
    parser->Mp4_Form = true;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Flac_Headerless_Parser() {
    auto parser = std::make_unique<File_Flac>();
    // Without this flag the parser would expect the file header that a container may leave out.
    parser->No_File_Header = true;
    return parser;
}

std::unique_ptr<File__Analyze> Make_Ogg_Sized_Packet_Parser() {
    auto parser = std::make_unique<File_Ogg>();
    // Second way to read Ogg-style packets without pages, here with a length before each packet.
    // As in Make_Ogg_Laced_Block_Parser, there is nothing to synchronise on.
    parser->Length_Prefixed_Mode = true;
    parser->Must_Synchronise = false;
    return parser;
}

namespace {

// Same scheme as the caption makers with a single slot: null selects the built-in File_Icc.
std::atomic<Icc_Parser_Maker> Stream_Parsers_Icc_Maker = nullptr;

} // namespace

void Set_Icc_Parser_Maker(Icc_Parser_Maker make) {
    // The release store pairs with the acquire load in Make_Icc_Parser, so the maker's own setup
    // is visible before the pointer is used.
    Stream_Parsers_Icc_Maker.store(make, std::memory_order_release);
}

std::unique_ptr<File__Analyze> Make_Icc_Parser(StreamKind kind) {
    // A registered maker receives only the stream kind. The No_ColorSpace setting below is not
    // passed on, so such a maker has to see to it itself.
    if (const Icc_Parser_Maker make = Stream_Parsers_Icc_Maker.load(std::memory_order_acquire)) return make(kind);
    // Its creators describe the colour space of their stream themselves.
    auto parser = std::make_unique<File_Icc>();
    parser->Stream_Kind = kind;
    parser->No_ColorSpace = true;
    return parser;
}

void Set_Hevc_Layered_Config_Record(File__Analyze& parser) {
    if (auto* hevc = dynamic_cast<File_Hevc*>(&parser)) {
        // Arms the parser for one more record, now in the layered form. It must be called just
        // before that record is fed, as the next block is read as a record. The framing and
        // synchronisation settings of the parser stay as they were made.
        hevc->Config_Record_Next = true;
        hevc->Config_Record_Layered = true;
    }
}

void Set_Jpeg_Interlaced(File__Analyze& parser) {
    // Works in one direction only: it turns the setting on and has no counterpart to turn it off.
    if (auto* jpeg = dynamic_cast<File_Jpeg*>(&parser)) jpeg->Interlaced = true;
}

} // namespace orbicle
