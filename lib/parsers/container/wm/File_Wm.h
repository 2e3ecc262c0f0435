// File_Wm: ASF files (Windows Media audio and video, DVR-MS recordings). An ASF file is a run of top-level
// objects, each a 16-byte GUID and a 64-bit little-endian size: the Header object holds the header objects (and
// its Header Extension object a third level of them), the Data object holds packets of one fixed size, and index
// objects may follow.
//
// Files: File_Wm.cpp (object walk, dispatch, the structural header objects), File_Wm_Content.cpp (content
// description, branding, encryption, languages and metadata), File_Wm_Packets.cpp (stream properties, the Data
// object, packets and payloads), File_Wm_Finish.cpp (stream finishing).
#pragma once

#include "framework/File__Analyze.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orbicle {

// A payload extension system declared for a stream by its Extended Stream Properties object.
struct Wm_PayloadExtension {
    vosk::Unsigned128 ID;
    std::uint16_t Data_Size = 0;
};

// One entry of the Codec List object: type 1 video, 2 audio; info: "name" or "name - description".
struct Wm_CodecEntry {
    std::uint16_t Type = 0;
    vosk::WideString Info;
};

// What the parser knows of one ASF stream number.
struct Wm_StreamEntry {
    Wm_StreamEntry() = default;
    Wm_StreamEntry(Wm_StreamEntry&&) = default;
    Wm_StreamEntry& operator=(Wm_StreamEntry&&) = default;
    Wm_StreamEntry(const Wm_StreamEntry&) = delete;
    Wm_StreamEntry& operator=(const Wm_StreamEntry&) = delete;

    std::unique_ptr<File__Analyze> Parser;
    StreamKind Kind = StreamKind::None;
    std::uint64_t Position = 0;
    std::uint64_t Average_Time_Per_Frame = 0; // 100 ns units
    std::uint32_t Bit_Rate = 0;
    std::uint16_t Language_Index = 0xFFFF;
    std::map<std::string, vosk::WideString> Info; // filled by name at the end
    bool Parsing = false;
    std::set<std::uint32_t> Presentation_Times; // ms, Video streams only
    // The earliest and the latest presentation time of all the stream's payloads read (ms, Video streams only).
    std::uint32_t Presentation_First = 0xFFFFFFFF;
    std::uint32_t Presentation_Last = 0;
    std::vector<Wm_PayloadExtension> Payload_Extensions;
    std::int64_t First_Timestamp = -1; // ms; -1 unknown
};

class File_Wm : public File__Analyze {
public:
    File_Wm();
    ~File_Wm() override;

    void Conclude_Streams() override;
    void Fill_Frame_Count_From_Presentation_Times(const Wm_StreamEntry& entry);
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // The Data object is cut into packets only up to this packet size.
    static constexpr std::uint32_t Maximum_Packet_Size = 0x1000000; // 16 MiB
    // Packet reading at a parse speed below 1 stops after this many packets; a video stream stops being watched
    // after this many presentation times.
    static constexpr std::uint64_t Quick_Packet_Count = 1000;
    static constexpr std::size_t Quick_Presentation_Times = 300;

    // ---- State ----
    std::map<std::uint16_t, Wm_StreamEntry> Streams;
    std::uint16_t Stream_Number = 0;
    std::vector<vosk::WideString> Languages;
    std::vector<Wm_CodecEntry> Codec_Entries;
    vosk::WideString Wm_Language;
    std::uint32_t Padding_Length = 0;
    std::uint32_t Maximum_Data_Packet_Size = 0xFFFFFFFF;
    bool Dvr_Ms = false;
    std::uint64_t Packet_Count = 0;
    std::uint64_t Streams_Still_Parsed = 0;
    std::uint64_t Aspect_Ratio_X = 0;
    std::uint64_t Aspect_Ratio_Y = 0;
    std::uint64_t Stream_Order = 0;
    std::uint64_t Data_End = No_Value;
    bool Packets_Passed_Over = false; // the packets were left before the end of the Data object
    std::uint32_t Media_Object_Remaining = 0;
    bool File_Properties_Seen = false;
    // The stream the layout of the Stream Properties object being read created (None: no stream).
    StreamKind Created_Kind = StreamKind::None;
    std::uint64_t Created_Position = No_Value;

    // Layout of the packet being read.
    std::uint8_t Replicated_Data_Length_Type = 0;
    std::uint8_t Offset_Into_Media_Object_Length_Type = 0;
    std::uint8_t Media_Object_Number_Length_Type = 0;
    std::uint8_t Stream_Number_Length_Type = 0;
    std::uint8_t Payload_Length_Type = 0;
    std::uint8_t Number_Of_Payloads = 1;
    std::uint8_t Payload_Index = 0;
    bool Multiple_Payloads = false;

private:
    void Dispatch(std::uint64_t level, std::uint64_t code);
    bool Wait_For_Whole_Object();
    Wm_StreamEntry& Entry(std::uint16_t number) { return Streams[number]; }
    float Current_Parse_Speed() const;
    void Read_Length_Typed(std::uint8_t type, std::uint32_t& out, const char* name);

    // Header objects (File_Wm.cpp).
    void Header();
    void Header_Extension();
    void File_Properties();
    void Codec_List();
    void Script_Command();
    void Marker();
    void Bitrate_Mutual_Exclusion();
    void Stream_Bitrate_Properties();
    void Extended_Stream_Properties();
    void Index_Parameters(const char* name);
    void Stream_Prioritization();
    void Advanced_Mutual_Exclusion();
    void Timecode_Index();

    // Content description (File_Wm_Content.cpp).
    void Content_Description();
    void Content_Branding();
    void Content_Encryption();
    void Extended_Content_Description();
    void Language_List();
    void Metadata();
    bool Picture(std::uint16_t value_length);

    // Streams and packets (File_Wm_Packets.cpp).
    void Stream_Properties();
    void Stream_Properties_Audio(std::uint64_t object_end);
    void Stream_Properties_Video(std::uint64_t object_end);
    void Stream_Properties_Jpeg(bool degradable);
    void Stream_Properties_Binary();
    void Data();
    void Packet();
    bool Payload(std::uint32_t media_object_size, bool& completed);
    void Replicated_Data_Extensions(std::uint32_t length);
};

} // namespace orbicle
