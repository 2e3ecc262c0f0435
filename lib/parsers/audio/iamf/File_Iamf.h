// File_Iamf: Immersive Audio Model and Formats streams, a sequence of OBUs (a header with a LEB128 size, then the
// body). A stand-alone file begins with the IA sequence header; MP4 hands the "iacb" configuration record, then the
// track's samples. The descriptive OBUs (codec configurations, audio elements, mix presentations, parameter
// definitions and blocks) are read for the trace and for their counts; the codec configuration's decoder
// configuration goes to this library's Opus, FLAC or AAC parser, whose Audio stream is taken over.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace orbicle {

struct Iamf_Param_Definition {
    std::uint64_t Parameter_Type = 0;
    std::uint64_t Param_Definition_Mode = 0;
    std::uint64_t Duration = 0;
    std::uint64_t Constant_Subblock_Duration = 0;
    std::uint64_t Num_Subblocks = 0;
};

class File_Iamf : public File__Analyze {
public:
    // Each id map holds at most this many ids: further ids are read but not kept, so that memory does not grow
    // with a stream of new ids.
    static constexpr std::size_t Maximum_Ids = 4096;

    File_Iamf();
    ~File_Iamf() override;

    void Declare_Streams() override;
    void Conclude_Streams() override;
    void Parse_Config_Record() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // ---- State, read by tests ----
    std::uint64_t Frame_Limit = 0; // quick parse: the substreams known at the first audio frame (0: not set)
    std::map<std::uint64_t, Iamf_Param_Definition> Param_Definitions;
    std::uint8_t Layer_Count = 0;
    std::vector<bool> Recon_Gain_Flags; // per layer of the last channel-based audio element
    std::uint8_t Codec_Config_Count = 0;
    std::map<std::uint64_t, std::uint32_t> Codec_Map;            // codec_config_id -> codec_id (0: unknown)
    std::map<std::uint64_t, std::uint64_t> Substream_Map;        // audio_substream_id -> codec_config_id
    std::map<std::uint64_t, std::uint64_t> Mix_Presentation_Map; // mix_presentation_id -> num_sub_mixes
    std::uint8_t Object_Count = 0;

private:
    // OBU bodies (File_Iamf.cpp, File_Iamf_Elements.cpp, File_Iamf_Mix.cpp).
    void Parse_Sequence_Header();
    void Parse_Audio_Frame();
    void Parse_Metadata();
    void Parse_Tags_Metadata();
    void Parse_Codec_Config();
    void Parse_Audio_Element();
    void Parse_Param_Definition(std::uint64_t parameter_type);
    void Parse_Rendering_Config();
    void Parse_Mix_Presentation();
    void Parse_Parameter_Block();
    void Parse_Animated_Values(std::uint64_t animation_type, std::uint8_t bits);
    void Parse_Loudness_Info();
    void Skip_Leb128(const char* name) {
        std::uint64_t value = 0;
        Read_Leb128(value, name);
    }
    // Sub-elements of the OBUs that come with every frame: levels of their own only while the trace shows them (a
    // fault inside marks the OBU untrusted either way).
    void Open_Frame_Element(const char* name) {
        if (Trace_Active) Push_Element_Named(name);
    }
    void Close_Frame_Element() {
        if (Trace_Active) Pop_Element();
    }
    // A body not read to its end.
    void Check_Body_End();
    // A UTF-8 text up to the next zero byte within the element, then the zero byte.
    void Read_Nul_Text(vosk::WideString& text, const char* name);
    // Adds the id when the map has room; the first refusal is reported.
    template <typename Map, typename Value>
    void Add_Id(Map& map, std::uint64_t id, const Value& value, const char* name, bool& refused);

    std::unique_ptr<File__Analyze> Opus_Parser;
    std::unique_ptr<File__Analyze> Flac_Parser;
    bool Optional_Fields_Flag = false;
    bool Param_Definitions_Refused = false;
    bool Codec_Map_Refused = false;
    bool Substream_Map_Refused = false;
    bool Mix_Presentation_Map_Refused = false;
};

// "Simple Profile" ... "Advanced-2 Profile"; other values as their decimal number.
vosk::WideString Get_Iamf_Profile_Name(std::uint8_t profile);

} // namespace orbicle
