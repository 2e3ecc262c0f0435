// File_Flv: Flash Video files, a 9-byte header then tags (audio, video, script data, RealMedia metadata), each
// behind the size of the tag before it. One video and one audio stream are described from the tags' codec headers
// and the script data; in quick mode the middle of the file is left out and the last timestamps are found by
// walking back from the end of the file.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

struct Flv_Stream_Record {
    std::unique_ptr<File__Analyze> Parser;
    std::uint64_t Tag_Count = 0;
    std::uint32_t First_Timestamp = 0xFFFFFFFFu; // all ones: none
    std::uint32_t Last_Timestamp = 0xFFFFFFFFu;
    std::vector<std::uint32_t> Timestamp_Deltas;
    // Of the tags that hold a frame (video: not the codec configuration, end of sequence or command tags).
    std::uint32_t First_Frame_Timestamp = 0xFFFFFFFFu;
    std::uint32_t Last_Frame_Timestamp = 0xFFFFFFFFu;
    std::uint64_t Frame_Step_Sum = 0;
    std::uint64_t Frame_Step_Count = 0;
};

class File_Flv : public File__Analyze, public File__Tags_Helper {
public:
    File_Flv();
    ~File_Flv() override;

    void Handle_Discontinuity() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    void Parse_Audio_Tag();
    void Parse_Aac_Packet();
    void Parse_Video_Tag();
    void Parse_Avc_Packet(std::uint8_t form);
    void Parse_Hevc_Packet(std::uint8_t form);
    void Parse_H263_Header();
    void Parse_Screen_Video_Header(std::uint8_t version);
    void Parse_Vp6_Header(bool with_alpha);
    void Fill_Stream_Duration(StreamKind kind);

    // Script data (File_Flv_Script.cpp).
    void Parse_Script_Data();
    void Read_Script_Value(const std::string& key);
    void Read_Nested_Script_Value(const std::string& key);

    // Index 1 video, 2 audio (0 unused).
    std::vector<Flv_Stream_Record> Stream_Records;
    bool Video_To_Parse = false;
    bool Audio_To_Parse = false;
    bool Frame_Rate_Sampled = false;
    std::vector<std::uint32_t> Video_Timestamps; // first distinct video tag timestamps
    std::uint32_t Current_Timestamp = 0;
    std::uint8_t Object_Level = 0;
    std::uint8_t Nesting_Depth = 0;
    std::map<std::uint8_t, bool> Object_End_Flags;
    bool Walking_Back = false;
    bool Metadata_Unreliable = false;
    bool Audio_Data_Rate_Written = false; // the metadata has an audio data rate, 0 (not known) included
    std::uint32_t Previous_Tag_Size = 0xFFFFFFFFu;
    std::uint32_t Minimum_Tag_Size = 0;
    double Meta_Duration = 0; // milliseconds

private:
    // The avc and hevc packets share their steps; hevc chooses the parser made for the first configuration.
    void Parse_Nal_Packet(std::uint8_t form, bool hevc);
    void Send_Init_Data(StreamKind kind);
    float Speed() const;
    std::uint64_t Tag_Start = 0; // file offset of the element being read
};

} // namespace orbicle
