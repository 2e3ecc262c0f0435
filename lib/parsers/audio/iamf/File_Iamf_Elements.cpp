// IAMF codec configuration OBUs (the decoder configuration goes to this library's Opus, FLAC or MPEG-4 descriptor
// parser, or is read here for LPCM) and audio element OBUs (channel-based layers, ambisonics, objects).
#include "parsers/audio/iamf/File_Iamf.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/audio/flac/File_Flac.h"
#include "parsers/audio/xiph/File_Opus.h"

#include <string>

namespace orbicle {

namespace {

// The Opus and FLAC values also stand as literals in Parse_Audio_Frame, which compares them with
// the codec stored in Codec_Map. A change here has to be made there as well.
constexpr std::uint32_t Iamf_Codec_Opus = 0x4F707573; // "Opus"
constexpr std::uint32_t Iamf_Codec_Flac = 0x664C6143; // "fLaC"
constexpr std::uint32_t Iamf_Codec_Ipcm = 0x6970636D; // "ipcm"
constexpr std::uint32_t Iamf_Codec_Mp4a = 0x6D703461; // "mp4a"

// Has the same rule as the speed helper in File_Iamf.cpp, repeated because that one is local to
// its file. It decides here how finely the ambisonics tables are traced.
float Iamf_Element_Parse_Speed(const Analysis_Config* config) {
    return config ? config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// The type has three bits, so 3 to 7 can occur and give an empty name.
const char* Iamf_Audio_Element_Type_Name(std::uint8_t type) {
    static const char* const names[] = {"CHANNEL_BASED", "SCENE_BASED", "OBJECT_BASED"};
    return type < 3 ? names[type] : "";
}

// The value comes from four bits. 0 to 9 index the table, 15 announces a further byte with the
// expanded layout, and 10 to 14 are shown as numbers.
std::string Iamf_Loudspeaker_Layout_Name(std::uint8_t layout) {
    static const char* const names[] = {"Mono",  "Stereo",  "5.1ch",   "5.1.2ch", "5.1.4ch",
                                        "7.1ch", "7.1.2ch", "7.1.4ch", "3.1.2ch", "Binaural"};
    if (layout < 10) return names[layout];
    if (layout == 15) return "Expanded channel layouts";
    return std::to_string(layout);
}

// Names the extra byte that follows layout 15. Values from 20 up are shown as numbers.
std::string Iamf_Expanded_Layout_Name(std::uint8_t layout) {
    static const char* const names[] = {"LFE",        "Stereo-S",    "Stereo-SS",  "Stereo-RS",  "Stereo-TF",
                                        "Stereo-TB",  "Top-4ch",     "3.0ch",      "9.1.6ch",    "Stereo-F",
                                        "Stereo-Si",  "Stereo-TpSi", "Top-6ch",    "10.2.9.3ch", "LFE-Pair",
                                        "Bottom-3ch", "7.1.5.4ch",   "Bottom-4ch", "Top-1ch",    "Top-5ch"};
    if (layout < 20) return names[layout];
    return std::to_string(layout);
}

} // namespace

// Reads the codec and frame length, then hands the rest of the OBU to a parser chosen by the
// codec. Details of the first configuration fill the Audio stream. Later ones still renew the Opus
// or FLAC parser and add their id to Codec_Map, which Parse_Audio_Frame consults.
void File_Iamf::Parse_Codec_Config() {
    // Must be taken before CodecID is filled below, because an empty CodecID is what marks the
    // first configuration. The steps further down use this saved answer.
    const bool first = Query_Field_By_Name_Ref(StreamKind::Audio, 0, "CodecID").empty();
    std::uint64_t codec_config_id = 0, samples_per_frame = 0;
    std::uint32_t codec_id = 0;
    Read_Leb128(codec_config_id, "codec_config_id");
    Push_Element_Named("codec_config");
    Read_CharCode4(codec_id, "codec_id");
    Read_Leb128(samples_per_frame, "num_samples_per_frame");
    Skip_UInt16_BE("audio_roll_distance");
    if (Is_Element_Usable()) {
        vosk::WideString codec_text;
        codec_text.Format_Code4(codec_id);
        // A configuration that repeats the same codec does not fill the field again.
        if (Query_Field_By_Name_Ref(StreamKind::Audio, 0, "CodecID") != codec_text)
            Fill_Field_By_Name(StreamKind::Audio, 0, "CodecID", codec_text);
    }

    Push_Element_Named("decoder_config");
    switch (codec_id) {
    case Iamf_Codec_Opus:
    case Iamf_Codec_Flac: {
        // A reference to the member itself, so the move below stores the new parser where
        // Parse_Audio_Frame and Conclude_Streams look for it.
        std::unique_ptr<File__Analyze>& current = codec_id == Iamf_Codec_Opus ? Opus_Parser : Flac_Parser;
        // A second configuration of the same codec replaces the parser, so the old one is finished
        // while it still exists.
        if (current) Finish_Sub_Parser(current.get());
        std::unique_ptr<File__Analyze> parser;
        if (codec_id == Iamf_Codec_Opus) {
            auto opus = std::make_unique<File_Opus>();
            // These settings must be in place before Start_Sub_Parser and the first feed. They
            // tell the parser that it gets a configuration taken out of a container and not a file
            // of its own.
            opus->Iamf_Form = true;
            parser = std::move(opus);
        } else {
            auto flac = std::make_unique<File_Flac>();
            flac->No_File_Header = true;
            flac->Channels_From_Container = true;
            parser = std::move(flac);
        }
        Start_Sub_Parser(parser.get());
        Feed_Element_Rest_To_Sub_Parser(parser.get());
        // Stored even if the body turned out damaged. The import below has a check of its own.
        current = std::move(parser);
        // Only the first configuration is taken over into Audio stream 0, so later ones do not mix
        // their values into it. The fill has to run first so that the parser's stream has its
        // fields when it is imported.
        if (Is_Element_Usable() && first) {
            Run_Fill_Of(current.get());
            Import_Stream(*current, StreamKind::Audio, 0, 0);
        }
        break;
    }
    // LPCM has no parser of its own: its configuration is six bytes, one for flags, one for the
    // sample size and four for the rate.
    case Iamf_Codec_Ipcm: {
        std::uint8_t flags = 0, sample_size = 0;
        std::uint32_t sample_rate = 0;
        Read_UInt8(flags, "sample_format_flags");
        Read_UInt8(sample_size, "sample_size");
        Read_UInt32_BE(sample_rate, "sample_rate");
        // Done here ahead of the common check at the end, so that a configuration with surplus
        // bytes fills none of the three fields.
        Check_Body_End();
        if (Is_Element_Usable()) {
            // Bit 0 of the flags gives the byte order: set is little-endian, clear is big-endian.
            Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Settings_Endianness", (flags & 1) ? u"Little" : u"Big");
            Fill_Field_By_Name_UInt8(StreamKind::Audio, 0, "BitDepth", sample_size);
            Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate", sample_rate);
        }
        break;
    }
    case Iamf_Codec_Mp4a: {
        // The decoder configuration descriptor; its parser and the AAC parser it makes live for this OBU only.
        File_Mpeg4_Descriptors descriptors;
        // Tells the descriptor parser which stream it describes. This has to precede its start.
        descriptors.Kind_Of_Stream = StreamKind::Audio;
        descriptors.Pos_Of_Stream = 0;
        descriptors.Import_Created_Streams = true;
        Start_Sub_Parser(&descriptors);
        Feed_Element_Rest_To_Sub_Parser(&descriptors);
        // Finished before its streams are counted, as it goes out of scope at the end of this
        // case.
        Finish_Sub_Parser(&descriptors);
        // The descriptor may yield no Audio stream; the count is checked so that stream 0 is not
        // imported when there is none.
        if (Is_Element_Usable() && first && descriptors.Count_Streams(StreamKind::Audio) != 0)
            Import_Stream(descriptors, StreamKind::Audio, 0, 0);
        break;
    }
    // An unknown codec is still accepted and gets its id in Codec_Map. Skipping its bytes lets the
    // check at the end of the body pass.
    default:
        Skip_Bytes(Getter_Bytes_Left(), "(Not parsed)");
        break;
    }
    // Closes decoder_config and then codec_config, the two levels opened above.
    Pop_Element();
    Pop_Element();
    Check_Body_End();
    if (!Is_Element_Usable()) return;

    // Comes after the body check, so a damaged configuration does not enter the map.
    Add_Id(Codec_Map, codec_config_id, codec_id, "codec_config_id", Codec_Map_Refused);
    // Conclude_Streams multiplies this value by the frame count. A value that the codec parser's
    // import has already set is kept.
    if (first && samples_per_frame != 0 && Query_Field_By_Name_Ref(StreamKind::Audio, 0, "SamplesPerFrame").empty())
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "SamplesPerFrame", samples_per_frame);
}

// Links the element's substreams to a codec configuration, stores the parameter definitions that
// later parameter blocks need, and reads the configuration of the element's type. The layer data
// and the object count stay in members; most other fields are read only to reach the next one and
// for the trace.
void File_Iamf::Parse_Audio_Element() {
    std::uint64_t audio_element_id = 0, codec_config_id = 0, num_substreams = 0, num_parameters = 0;
    std::uint8_t type = 0;
    Read_Leb128(audio_element_id, "audio_element_id");
    Begin_BitReading();
    Read_Bits_UInt8(3, type, "audio_element_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Iamf_Audio_Element_Type_Name(type));
    Skip_Bits_UInt8(5, "reserved_for_future_use");
    End_BitReading();
    Read_Leb128(codec_config_id, "codec_config_id");
    Read_Leb128(num_substreams, "num_substreams");
    // An id takes at least one byte, so a count above the element size cannot be true. Testing it
    // first keeps a huge count from driving the loop.
    if (num_substreams > Element_Data_Size) {
        if (!Is_Accepted()) Reject_Parser("IAMF");
        return;
    }
    for (std::uint64_t i = 0; i < num_substreams && Is_Element_Usable(); ++i) {
        std::uint64_t substream_id = 0;
        Read_Leb128(substream_id, "audio_substream_id");
        // Only an id that was read whole is stored. It points to the codec configuration read
        // above, which is how an audio frame finds its codec.
        if (Is_Element_Usable())
            Add_Id(Substream_Map, substream_id, codec_config_id, "audio_substream_id", Substream_Map_Refused);
    }
    Read_Leb128(num_parameters, "num_parameters");
    if (num_parameters > Element_Data_Size) {
        if (!Is_Accepted()) Reject_Parser("IAMF");
        return;
    }
    for (std::uint64_t i = 0; i < num_parameters && Is_Element_Usable(); ++i) {
        std::uint64_t parameter_type = 0;
        Read_Leb128(parameter_type, "param_definition_type");
        // Types above 8 carry their own size and can be passed over unread. The lower ones have no
        // size field, so each has to be either parsed or refused.
        if (parameter_type > 8) {
            std::uint64_t size = 0;
            Read_Leb128(size, "param_definition_size");
            Skip_Bytes(size, "param_definition_bytes");
        } else if (parameter_type == 0) {
            Mark_Data_Untrusted("PARAMETER_DEFINITION_MIX_GAIN SHALL NOT be present in Audio Element OBU");
            return;
        } else if (parameter_type >= 3) {
            Mark_Data_Untrusted("PARAMETER_DEFINITION_POLAR/CART SHALL NOT be present in Audio Element OBU");
            return;
        } else {
            // What remains here is type 1 or 2. The call reads the definition and stores it under
            // its parameter id.
            Push_Element_Named(parameter_type == 1 ? "demixing_info" : "recon_gain_info");
            Parse_Param_Definition(parameter_type);
            Pop_Element();
        }
    }

    switch (type) {
    case 0: {
        Push_Element_Named("scalable_channel_layout_config");
        std::uint8_t num_layers = 0;
        Begin_BitReading();
        Read_Bits_UInt8(3, num_layers, "num_layers");
        Skip_Bits_UInt8(5, "reserved_for_future_use");
        End_BitReading();
        // Parse_Parameter_Block needs the layer count and the flags to read recon gain data. Both
        // describe the latest channel-based element, so the old flags are cleared before the new
        // ones are added.
        Layer_Count = num_layers;
        Recon_Gain_Flags.clear();
        // Damage in a layer ends the loop early, so fewer flags than layers may be stored. The
        // reader of the flags therefore checks both lengths.
        for (std::uint8_t layer = 0; layer < num_layers && Is_Element_Usable(); ++layer) {
            Push_Element_Named("channel_audio_layer_config");
            std::uint8_t layout = 0;
            bool output_gain = false, recon_gain = false;
            Begin_BitReading();
            Read_Bits_UInt8(4, layout, "loudspeaker_layout");
            if (Trace_Active) Trace_FieldInfo_Add_String(Iamf_Loudspeaker_Layout_Name(layout));
            Read_Bit_Flag(output_gain, "output_gain_is_present_flag");
            Read_Bit_Flag(recon_gain, "recon_gain_is_present_flag");
            Skip_Bits_UInt8(2, "reserved_for_future_use");
            End_BitReading();
            Skip_UInt8("substream_count");
            Skip_UInt8("coupled_substream_count");
            // Present only if its flag was set: one byte of flags and padding, then two bytes of
            // gain.
            if (output_gain) {
                Begin_BitReading();
                Skip_Bits_UInt8(6, "output_gain_flags");
                Skip_Bits_UInt8(2, "reserved_for_future_use");
                End_BitReading();
                Skip_UInt16_BE("output_gain");
            }
            // The extra byte exists only when the single layer of the element has layout 15. With
            // two or more layers, 15 brings no further byte.
            if (num_layers == 1 && layout == 15) {
                std::uint8_t expanded = 0;
                Read_UInt8(expanded, "expanded_loudspeaker_layout");
                if (Trace_Active) Trace_FieldInfo_Add_String(Iamf_Expanded_Layout_Name(expanded));
            }
            // One entry is added per layer, set or not, so that the index in the vector is the
            // layer number.
            Recon_Gain_Flags.push_back(recon_gain);
            Pop_Element();
        }
        Pop_Element();
        break;
    }
    case 1: {
        Push_Element_Named("ambisonics_config");
        std::uint64_t mode = 0;
        Read_Leb128(mode, "ambisonics_mode");
        if (Trace_Active) Trace_FieldInfo_Add_Text(mode == 0 ? "MONO" : mode == 1 ? "PROJECTION" : "");
        // Above 0.5 the table entries are read one by one, which gives each a trace line. At lower
        // speeds the whole table is one skip. Both ways pass the same number of bytes.
        const bool detailed = Iamf_Element_Parse_Speed(Per_File_Config) > 0.5F;
        if (mode == 0) {
            Push_Element_Named("ambisonics_mono_config");
            std::uint8_t output_channels = 0;
            Read_UInt8(output_channels, "output_channel_count");
            Skip_UInt8("substream_count");
            // One byte per output channel. The name is built only while tracing, which saves a
            // string per entry otherwise.
            if (detailed)
                for (std::uint8_t i = 0; i < output_channels && Is_Element_Usable(); ++i)
                    Skip_UInt8(Trace_Active ? ("channel_mapping[" + std::to_string(i) + "]").c_str() : nullptr);
            else
                Skip_Bytes(output_channels, "channel_mapping");
            Pop_Element();
        } else if (mode == 1) {
            Push_Element_Named("ambisonics_projection_config");
            std::uint8_t output_channels = 0, substreams = 0, coupled = 0;
            Read_UInt8(output_channels, "output_channel_count");
            Read_UInt8(substreams, "substream_count");
            Read_UInt8(coupled, "coupled_substream_count");
            // The matrix has one column per decoded channel, where a coupled substream counts
            // twice, and one 16-bit value per output channel. With 2 substreams, both coupled, and
            // 4 output channels that is (2 + 2) * 4 = 16 values, or 32 bytes.
            const std::uint64_t count = (std::uint64_t{substreams} + coupled) * output_channels;
            if (detailed)
                for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i)
                    Skip_UInt16_BE(Trace_Active ? ("demixing_matrix[" + std::to_string(i) + "]").c_str() : nullptr);
            else
                Skip_Bytes(count * 2, "demixing_matrix");
            Pop_Element();
        }
        Pop_Element();
        break;
    }
    case 2: {
        Push_Element_Named("objects_config");
        std::uint64_t size = 0;
        std::uint8_t num_objects = 0;
        Read_Leb128(size, "objects_config_size");
        // Taken after the size field, as objects_config_size does not count itself but does count
        // the num_objects byte.
        const std::uint64_t start = Element_Read_Offset;
        Read_UInt8(num_objects, "num_objects");
        // Size 1 means just the object count, and size 4 leaves 3 extension bytes. Zero cannot
        // hold even the count, and subtracting 1 from it would wrap to a huge skip.
        if (size == 0)
            Mark_Data_Untrusted("Size is wrong");
        else
            Skip_Bytes(size - 1, "objects_config_extension_bytes");
        // The bytes passed since start must match the declared size exactly before the object
        // count is used.
        if (Is_Element_Usable() && Element_Read_Offset - start != size) Mark_Data_Untrusted("Size is wrong");
        if (Is_Element_Usable()) Object_Count = static_cast<std::uint8_t>(Object_Count + num_objects);
        Pop_Element();
        break;
    }
    // Types 3 to 7 give their size first, so they can be skipped without knowing their content.
    default: {
        std::uint64_t size = 0;
        Read_Leb128(size, "audio_element_config_size");
        Skip_Bytes(size, "audio_element_config_bytes");
        break;
    }
    }
    Check_Body_End();
}

} // namespace orbicle
