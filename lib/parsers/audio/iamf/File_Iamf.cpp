// IAMF (AOMedia "Immersive Audio Model and Formats"): OBU framing, the IA sequence header, audio frames, metadata
// and tags, the "iacb" configuration record and the end-of-stream counts.
#include "parsers/audio/iamf/File_Iamf.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <limits>
#include <string>

namespace orbicle {

namespace {

// Value that ia_code must have in the sequence header. Parse_Sequence_Header accepts the stream
// only on a match.
constexpr std::uint32_t Iamf_Code_iamf = 0x69616D66;

// The file's own configuration wins and the global one is the fallback when there is none. Results
// below 1 mean a quick parse: Parse_Audio_Frame then stops early and Conclude_Streams leaves out
// the duration.
float Iamf_Parse_Speed(const Analysis_Config* config) {
    return config ? config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// Names the OBU for the trace. Types 6 to 23 index the table after subtracting 6, so type 6 gives
// ID0 and type 23 gives ID17. Types without a name give an empty string, not a null pointer.
const char* Iamf_Obu_Name(std::uint8_t obu_type) {
    static const char* const audio_frame_names[18] = {
        "OBU_IA_Audio_Frame_ID0",  "OBU_IA_Audio_Frame_ID1",  "OBU_IA_Audio_Frame_ID2",  "OBU_IA_Audio_Frame_ID3",
        "OBU_IA_Audio_Frame_ID4",  "OBU_IA_Audio_Frame_ID5",  "OBU_IA_Audio_Frame_ID6",  "OBU_IA_Audio_Frame_ID7",
        "OBU_IA_Audio_Frame_ID8",  "OBU_IA_Audio_Frame_ID9",  "OBU_IA_Audio_Frame_ID10", "OBU_IA_Audio_Frame_ID11",
        "OBU_IA_Audio_Frame_ID12", "OBU_IA_Audio_Frame_ID13", "OBU_IA_Audio_Frame_ID14", "OBU_IA_Audio_Frame_ID15",
        "OBU_IA_Audio_Frame_ID16", "OBU_IA_Audio_Frame_ID17"};
    switch (obu_type) {
    case 0:
        return "OBU_IA_Codec_Config";
    case 1:
        return "OBU_IA_Audio_Element";
    case 2:
        return "OBU_IA_Mix_Presentation";
    case 3:
        return "OBU_IA_Parameter_Block";
    case 4:
        return "OBU_IA_Temporal_Delimiter";
    case 5:
        return "OBU_IA_Audio_Frame";
    case 24:
        return "OBU_IA_Metadata";
    case 31:
        return "OBU_IA_Sequence_Header";
    default:
        return obu_type >= 6 && obu_type <= 23 ? audio_frame_names[obu_type - 6] : "";
    }
}

} // namespace

vosk::WideString Get_Iamf_Profile_Name(std::uint8_t profile) {
    static const char16_t* const names[] = {u"Simple Profile",        u"Base Profile",       u"Base-Enhanced Profile",
                                            u"Base-Advanced Profile", u"Advanced-1 Profile", u"Advanced-2 Profile"};
    // The bound must equal the length of the table. A profile of 6 or more would index past its
    // end, so it is turned into its number.
    if (profile < 6) return names[profile];
    return vosk::Make_WideString_Int8u(profile);
}

File_Iamf::File_Iamf() {
    Parser_Label = "IAMF";
}

File_Iamf::~File_Iamf() = default;

// The count check keeps an Audio stream that already exists, so the fields below go to stream 0
// either way and no second stream is made.
void File_Iamf::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"IAMF");
    if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"IAMF");
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Commercial_IfAny", u"Eclipsa Audio");
}

// A stand-alone file begins with the IA sequence header OBU: obu_type 31 without the trimming flag.
bool File_Iamf::Test_File_Header() {
    // With fewer than 6 bytes the answer is no, but without a rejection, which leaves the parser
    // able to test again with more data.
    if (Buffer_Length < Buffer_Cursor + 6) return false;
    // Data handed over by a container need not begin with a sequence header, so the first byte is
    // not tested.
    if (Is_Sub_Parser) return true;
    // Type 31 in the upper five bits gives 0xF8. Adding the redundant copy bit (4), the extension
    // bit (1) or both gives 0xFC, 0xF9 and 0xFD. Values with bit 1 set, such as 0xFA, are refused.
    switch (Buffer_Data[Buffer_Cursor]) {
    case 0xF8:
    case 0xF9:
    case 0xFC:
    case 0xFD:
        return true;
    default:
        Reject_Parser("IAMF");
        return false;
    }
}

// Splits the first byte into type and flags, reads the size and the optional header fields, then
// reports the type and the whole element size. Read_Element_Payload later picks the body parser by
// that type. The byte is peeked first because the name of its third field depends on the type in
// its upper bits.
void File_Iamf::Read_Element_Header() {
    std::uint8_t first = 0;
    Peek_UInt8(first);
    if (!Is_Element_Usable()) return;
    const auto obu_type = static_cast<std::uint8_t>(first >> 3);
    const bool redundant = (first & 0x04) != 0, flag = (first & 0x02) != 0, extension = (first & 0x01) != 0;
    const bool audio_frame = obu_type >= 5 && obu_type <= 23;
    // Both branches move past exactly one byte: the traced one as 5 + 1 + 1 + 1 bits, the other by
    // a plain increment. They must stay equal, or results would differ with the trace on.
    if (Trace_Active) {
        Begin_BitReading();
        Skip_Bits_UInt8(5, "obu_type");
        Skip_Bit_Flag("obu_redundant_copy");
        Skip_Bit_Flag(obu_type == 2   ? "optional_fields_flag"
                      : obu_type == 4 ? "is_not_key_frame"
                      : audio_frame   ? "obu_trimming_status_flag"
                                      : "reserved");
        Skip_Bit_Flag("obu_extension_flag");
        End_BitReading();
    } else {
        ++Element_Read_Offset; // the byte peeked above
    }
    std::uint64_t obu_size = 0;
    Read_Leb128(obu_size, "obu_size");
    // Position just after the size field, taken before the optional fields are read because
    // obu_size counts from here.
    const std::uint64_t size_end = Element_Read_Offset;
    // Bit 1 announces trimming only in audio frames; in a mix presentation the same bit means
    // optional fields. The two trim values are read to move past them and to trace them, and are
    // not kept.
    if (audio_frame && flag) {
        std::uint64_t trim = 0;
        Read_Leb128(trim, "num_samples_to_trim_at_end");
        Read_Leb128(trim, "num_samples_to_trim_at_start");
    }
    if (extension) {
        std::uint64_t extension_size = 0;
        Read_Leb128(extension_size, "extension_header_size");
        Skip_Bytes(extension_size, "extension_header_bytes");
    }
    // Kept in a member because the flag sits in the header while Parse_Mix_Presentation needs it
    // in the body. Other OBU types leave it untouched.
    if (obu_type == 2) Optional_Fields_Flag = flag;
    if (!Is_Element_Usable()) return;

    // Redundant copies are not new configurations. The count stops at 255 because a wrap could
    // bring it back to 1, the value Conclude_Streams requires before it computes a duration.
    if (obu_type == 0 && !redundant && Codec_Config_Count < std::numeric_limits<std::uint8_t>::max())
        ++Codec_Config_Count;
    // obu_size counts from after its own field; the optional fields above are inside it.
    const std::uint64_t element_size = obu_size > std::numeric_limits<std::uint64_t>::max() - size_end
                                           ? std::numeric_limits<std::uint64_t>::max()
                                           : size_end + obu_size;
    // The element cannot end before the header fields already read. With size_end 2 and obu_size
    // 10 the element is 12 bytes. With obu_size 1 and two trim bytes read, the sum 3 lies below
    // the offset 4, so 4 is used. An obu_size that would overflow the sum is held at the maximum
    // instead.
    Set_Header_Size(element_size < Element_Read_Offset ? Element_Read_Offset : element_size);
    Set_Header_Code_Named(obu_type, Iamf_Obu_Name(obu_type));
}

// Dispatches on the type stored by Read_Element_Header. Types 5 to 23 share the audio frame
// parser, and types without a parser are skipped whole.
void File_Iamf::Read_Element_Payload() {
    const std::uint64_t obu_type = Current_Element_Code;
    switch (obu_type) {
    case 0:
        Parse_Codec_Config();
        return;
    case 1:
        Parse_Audio_Element();
        return;
    case 2:
        Parse_Mix_Presentation();
        return;
    case 3:
        Parse_Parameter_Block();
        return;
    case 4:
        // A temporal delimiter has no body, so a remaining byte means that its size is wrong.
        Check_Body_End();
        return;
    case 24:
        Parse_Metadata();
        return;
    case 31:
        Parse_Sequence_Header();
        return;
    default:
        if (obu_type >= 5 && obu_type <= 23)
            Parse_Audio_Frame();
        else
            Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
}

// Body parsers call this after their last field. Bytes left over mark the element untrusted, and
// callers that test Is_Element_Usable afterwards then store nothing from it. An element already
// unusable is not marked again.
void File_Iamf::Check_Body_End() {
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
}

// The terminating zero is read apart from the text, so an empty text still takes one byte. The
// minimum sizes used for counts in Parse_Mix_Presentation rely on that.
void File_Iamf::Read_Nul_Text(vosk::WideString& text, const char* name) {
    Read_Text_UTF8(Count_Bytes_Before_Nul(Getter_Bytes_Left()), text, name);
    Skip_UInt8("zero");
}

template <typename Map, typename Value>
void File_Iamf::Add_Id(Map& map, std::uint64_t id, const Value& value, const char* name, bool& refused) {
    // The duplicate test comes before the room test, so a known id on a full map is passed over
    // without a message. The first value stored for an id stays; a repeated OBU does not replace
    // it.
    if (map.count(id) != 0) return;
    if (map.size() < Maximum_Ids) {
        map.emplace(id, value);
        return;
    }
    // Each map has its own flag, held by the caller, so a stream with thousands of surplus ids
    // yields one message per map and not one per id.
    if (refused) return;
    refused = true;
    Add_Conformance_Message(
        name, std::string(name) + " count is over " + std::to_string(Maximum_Ids) + ", the rest is ignored", 0);
}

// The template body is in this .cpp, but the other IAMF sources call it too, so the needed forms
// are instantiated here. A new map type needs a line of its own or the link fails. The value type
// is deduced, so callers must pass the exact type of the map's values.
template void File_Iamf::Add_Id(std::map<std::uint64_t, Iamf_Param_Definition>&, std::uint64_t,
                                const Iamf_Param_Definition&, const char*, bool&);
template void File_Iamf::Add_Id(std::map<std::uint64_t, std::uint32_t>&, std::uint64_t, const std::uint32_t&,
                                const char*, bool&);
// One instantiation serves two maps, Substream_Map and Mix_Presentation_Map, as both have the same
// type.
template void File_Iamf::Add_Id(std::map<std::uint64_t, std::uint64_t>&, std::uint64_t, const std::uint64_t&,
                                const char*, bool&);

// Decides whether the stream is accepted. The code and both profiles must be readable and the body
// must end right after them before the result counts.
void File_Iamf::Parse_Sequence_Header() {
    std::uint32_t ia_code = 0;
    std::uint8_t primary = 0, additional = 0;
    Read_CharCode4(ia_code, "ia_code");
    Read_UInt8(primary, "primary_profile");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(Get_Iamf_Profile_Name(primary));
    Read_UInt8(additional, "additional_profile");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(Get_Iamf_Profile_Name(additional));
    Check_Body_End();
    // A later sequence header in an accepted stream changes nothing: the profile from the first
    // one stays.
    if (Is_Element_Usable() && Is_Accepted()) return;
    if (Is_Element_Usable() && ia_code == Iamf_Code_iamf) {
        Accept_Parser("IAMF");
        Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Profile", Get_Iamf_Profile_Name(additional));
        return;
    }
    // Reached with a wrong code or a damaged body. After acceptance such a header is passed over
    // and does not end the parse.
    if (!Is_Accepted()) Reject_Parser("IAMF");
}

// Finds the codec through two maps: substream id to codec configuration id, then that id to the
// codec. Parse_Audio_Element and Parse_Codec_Config fill these maps, so their OBUs have to come
// before the frames for the codec to be known.
void File_Iamf::Parse_Audio_Frame() {
    Open_Frame_Element("audio_frame");
    // Types 6 to 23 carry the substream id in the type itself, so type 8 is substream 2. Type 5
    // has it in the body, and the value computed here is replaced.
    std::uint64_t substream_id = Current_Element_Code - 6;
    if (Current_Element_Code == 5) Read_Leb128(substream_id, "explicit_audio_substream_id");
    std::uint32_t codec = 0;
    if (Is_Element_Usable()) {
        auto substream = Substream_Map.find(substream_id);
        // A substream that no audio element announced is entered too, with codec configuration 0,
        // so that it counts in NumberOfSubstreams and in the frame limit. The second lookup is
        // needed because a full map refuses the id.
        if (substream == Substream_Map.end()) {
            Add_Id(Substream_Map, substream_id, std::uint64_t{0}, "audio_substream_id", Substream_Map_Refused);
            substream = Substream_Map.find(substream_id);
        }
        const std::uint64_t codec_config_id = substream != Substream_Map.end() ? substream->second : 0;
        auto found = Codec_Map.find(codec_config_id);
        if (found == Codec_Map.end()) {
            Add_Id(Codec_Map, codec_config_id, std::uint32_t{0}, "codec_config_id", Codec_Map_Refused);
            found = Codec_Map.find(codec_config_id);
        }
        if (found != Codec_Map.end()) codec = found->second;
    }
    File__Analyze* sub = nullptr;
    // Frame contents go to a codec parser only for the trace. Without it, or for other codecs, the
    // bytes are skipped. The pointer is null if no configuration for that codec was read, which
    // also leads to the skip.
    if (Trace_Active && codec == 0x4F707573) sub = Opus_Parser.get(); // "Opus"
    if (Trace_Active && codec == 0x664C6143) sub = Flac_Parser.get(); // "fLaC"
    if (sub)
        Feed_Element_Rest_To_Sub_Parser(sub);
    else
        Skip_Bytes(Getter_Bytes_Left(), "Data");
    Close_Frame_Element();
    Check_Body_End();
    if (!Is_Element_Usable()) return;

    // Counts the frames of all substreams together, and only those whose body was read to its end.
    ++Frame_Count;
    if (Iamf_Parse_Speed(Per_File_Config) < 1) {
        // The limit is set once, at the first good audio frame, after its substream was entered
        // above. With 3 substreams it is 3, so the fourth frame asks to finish.
        if (Frame_Limit == 0) Frame_Limit = Substream_Map.size();
        if (Frame_Count > Frame_Limit) Request_Finish("IAMF");
    }
}

void File_Iamf::Parse_Metadata() {
    std::uint64_t metadata_type = 0;
    Read_Leb128(metadata_type, "metadata_type");
    switch (metadata_type) {
    case 1:
        if (Trace_Active) Trace_FieldInfo_Add_Text("METADATA_TYPE_ITUT_T35");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    case 2:
        if (Trace_Active) Trace_FieldInfo_Add_Text("METADATA_TYPE_IAMF_TAGS");
        Parse_Tags_Metadata();
        break;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    }
}

// Tags become fields named after the tag.
void File_Iamf::Parse_Tags_Metadata() {
    std::uint8_t num_tags = 0;
    Read_UInt8(num_tags, "num_tags");
    // Pairs are collected first and filled after the body check, so a truncated list adds no field
    // at all.
    std::vector<std::pair<vosk::WideString, vosk::WideString>> tags;
    for (std::uint8_t i = 0; i < num_tags && Is_Element_Usable(); ++i) {
        Push_Element_Named("tag");
        vosk::WideString name, value;
        Read_Nul_Text(name, "tag_name");
        Read_Nul_Text(value, "tag_value");
        Pop_Element();
        tags.emplace_back(std::move(name), std::move(value));
    }
    Check_Body_End();
    if (!Is_Element_Usable()) return;
    // Inside a container the tags describe one track and go to its Audio stream; in a stand-alone
    // file they describe the whole.
    const StreamKind kind = Is_Sub_Parser ? StreamKind::Audio : StreamKind::General;
    for (const auto& [name, value] : tags)
        if (!name.empty()) Fill_Field_By_Name(kind, 0, name.Encode_Utf8().c_str(), value);
}

void File_Iamf::Parse_Config_Record() {
    Push_Element_Named("IAConfigurationBox");
    std::uint8_t version = 0;
    Read_UInt8(version, "configurationVersion");
    // The layout after the version byte is known here for version 1 only, so another version ends
    // the parse without reading further.
    if (version != 1) {
        Skip_Bytes(Getter_Bytes_Left(), "(Not supported)");
        Pop_Element();
        Request_Finish("IAMF");
        return;
    }
    std::uint64_t obus_size = 0;
    Read_Leb128(obus_size, "configOBUs_size");
    Pop_Element();

    // The configuration OBUs, to the end of the record, are read as the stream's first bytes.
    const std::uint64_t rest = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    // A record without OBUs leaves the buffer state untouched.
    if (rest == 0) return;
    // The pointer must be taken before the members below are reset, because it is computed from
    // them.
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    // Moves the base by the bytes already consumed, so offsets of the nested OBUs still refer to
    // their place in the source.
    Source_Offset += Buffer_Cursor + Element_Read_Offset;
    Buffer_Data = nullptr;
    Buffer_Length = Buffer_Cursor = 0;
    Element_Read_Offset = Element_Data_Size = 0;
    const bool saved_whole = Blocks_Are_Whole;
    // Set for this one block and then restored, since the samples that follow have their own
    // setting.
    Blocks_Are_Whole = true;
    Feed_Buffer(data, rest);
    Blocks_Are_Whole = saved_whole;
}

// Finishes the codec parsers, writes the counts and, for a fully parsed stand-alone file, derives
// duration and bit rate from the number of frames.
void File_Iamf::Conclude_Streams() {
    if (Opus_Parser) Finish_Sub_Parser(Opus_Parser.get());
    if (Flac_Parser) Finish_Sub_Parser(Flac_Parser.get());
    Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "NumberOfPresentations", Mix_Presentation_Map.size());
    Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "NumberOfSubstreams", Substream_Map.size());
    Fill_Field_By_Name_UInt8(StreamKind::Audio, 0, "NumberOfObjects", Object_Count);

    // A quick parse has not seen all frames, and with several codec configurations one
    // SamplesPerFrame value does not fit them all, so nothing is derived then.
    if (Is_Sub_Parser || Iamf_Parse_Speed(Per_File_Config) < 1 || Frame_Count == 0 || Substream_Map.empty() ||
        Codec_Config_Count != 1)
        return;
    const std::uint64_t rate = Query_Field_By_Name_Ref(StreamKind::Audio, 0, "SamplingRate").Parse_Int64u();
    const std::uint64_t samples_per_frame =
        Query_Field_By_Name_Ref(StreamKind::Audio, 0, "SamplesPerFrame").Parse_Int64u();
    if (rate == 0 || samples_per_frame == 0) return;
    // Checks the product by division first, as the multiplication itself could wrap.
    if (samples_per_frame > std::numeric_limits<std::uint64_t>::max() / Frame_Count) return;
    // Frame_Count covers all substreams, so it is divided by their number. With 960 samples per
    // frame, 300 frames and 3 substreams this gives 96000 samples, which at 48000 Hz is 2 seconds,
    // written as 2000 ms. Multiplying before dividing keeps the precision.
    const std::uint64_t samples = samples_per_frame * Frame_Count / Substream_Map.size();
    // A zero result would make the seconds zero and the bit rate below a division by zero.
    if (samples == 0) return;
    const double seconds = static_cast<double>(samples) / static_cast<double>(rate);
    Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Duration", seconds * 1000, 0);
    Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "SamplingCount", samples);
    // The rate is bytes times 8 over seconds, so it needs a known source size. For 64000 bytes and
    // 2 seconds it is 256000.
    if (Source_Size != No_Value)
        Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate", static_cast<double>(Source_Size) * 8 / seconds, 0);
}

} // namespace orbicle
