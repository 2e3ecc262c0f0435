// File_Mpeg4_Descriptors: the parser of a list of MPEG-4 systems descriptors (ISO/IEC 14496-1: tag, size written
// 7 bits a byte, body): object descriptors, the elementary-stream descriptor with its decoder configuration, the
// decoder-specific information and the sync-layer configuration. Always a sub-parser: the QuickTime/MP4 parser
// hands it the payload of "esds" and "iods" boxes and the tail of some sample entries.
//
// From the decoder configuration it names the coded format in one stream of its own (Format, Codec, CodecID, bit
// rates), asks for the parser of that format (Created_Parser), gives it the decoder-specific bytes and leaves it
// to the caller, which feeds it the samples. The initial object descriptor's profile levels go to Es_Id_Map.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

struct Mp4_Track_Tables;

// The profile levels of an initial object descriptor, for the track they are attributed to.
struct Es_Id_Entry {
    StreamKind Stream_Kind = StreamKind::None;
    vosk::WideString Profile_Level; // empty: unknown
    std::uint8_t Od_Level = 0;
    std::uint8_t Scene_Level = 0;
    std::uint8_t Audio_Level = 0;
    std::uint8_t Visual_Level = 0;
    std::uint8_t Graphics_Level = 0;
};
// Key: track ID; 0xFFFFFFFF: not yet attributed to a track.
using Es_Id_Table = std::map<std::uint32_t, Es_Id_Entry>;

// The sync-layer configuration of an elementary stream.
struct Mpeg4_SL_Config {
    bool useAccessUnitStartFlag = false;
    bool useAccessUnitEndFlag = false;
    bool useRandomAccessPointFlag = false;
    bool hasRandomAccessUnitsOnlyFlag = false;
    bool usePaddingFlag = false;
    bool useTimeStampsFlag = false;
    bool useIdleFlag = false;
    bool durationFlag = false;
    std::uint32_t timeStampResolution = 0;
    std::uint32_t OCRResolution = 0;
    std::uint8_t timeStampLength = 0;
    std::uint8_t OCRLength = 0;
    std::uint8_t AU_Length = 0;
    std::uint8_t instantBitrateLength = 0;
    std::uint8_t degradationPriorityLength = 0;
    std::uint8_t AU_seqNumLength = 0;
    std::uint8_t packetSeqNumLength = 0;
    std::uint32_t timeScale = 0;
    std::uint16_t accessUnitDuration = 0;
    std::uint16_t compositionUnitDuration = 0;
    std::uint64_t startDecodingTimeStamp = 0;
    std::uint64_t startCompositionTimeStamp = 0;
};

class File_Mpeg4_Descriptors : public File__Analyze {
public:
    // Descriptor parsers made for object-descriptor streams nest; deeper ones are not made.
    static constexpr std::uint32_t Max_Nesting = 16;

    File_Mpeg4_Descriptors();
    ~File_Mpeg4_Descriptors() override;

    // ---- Set by the caller ----
    StreamKind Kind_Of_Stream = StreamKind::None;
    std::uint64_t Pos_Of_Stream = No_Value;
    std::uint32_t Container_Track_ID = 0xFFFFFFFF;
    bool Keep_Created_Parser = false; // the caller takes Created_Parser (moves it out)
    bool Keep_SL_Config = false;      // the caller takes SL_Config (moves it out)
    bool Import_Created_Streams = false;
    std::uint16_t Container_Sampling_Rate = 0;
    std::uint32_t Nesting = 0; // descriptor parsers above this one
    // The track's sample tables, given to an AAC parser for its USAC checks (the caller keeps the record).
    const Mp4_Track_Tables* Track_Tables = nullptr;

    // ---- Results ----
    std::unique_ptr<File__Analyze> Created_Parser;
    // The parser class the descriptors asked for ("File_Aac" ...), also when this build has no such parser (the
    // creation point answered null); empty when none was asked for.
    std::string Created_Parser_Class;
    std::uint16_t ES_ID = 0;
    Es_Id_Table Es_Id_Map;
    std::unique_ptr<Mpeg4_SL_Config> SL_Config;
    std::uint8_t Object_Type_Indication = 0;

    // ---- Overrides ----
    void Populate_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Object_Descriptor();
    void Read_ES_Descriptor();
    void Read_Decoder_Config();
    void Read_Decoder_Specific_Info();
    void Read_SL_Config();
    void Read_ES_ID_Inc();
    // Makes the parser of the class named, through its creation point, and starts it (element code all ones).
    void Create_Parser(const char* class_name, std::unique_ptr<File__Analyze> parser);
};

// ---- MPEG-4 object types and profile-level tables ----

// Name of an objectTypeIndication (empty: none).
const char* Get_Mpeg4_Object_Type_Name(std::uint8_t object_type);
// Name of a streamType of a DecoderConfigDescr (empty: none).
const char* Get_Mpeg4_Stream_Type_Name(std::uint8_t stream_type);
const char* Get_Mpeg4_Scene_Profile_Level_Name(std::uint8_t level);
const char* Get_Mpeg4_Graphics_Profile_Level_Name(std::uint8_t level);

} // namespace orbicle
