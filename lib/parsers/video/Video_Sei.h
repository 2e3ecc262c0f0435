// SEI messages of the NAL unit video formats (ITU-T H.264 and H.265, Annex D of each): the message header, the
// payloads both define alike (mastering display colour volume, content light level, alternative transfer
// characteristics) and the names of pic_struct. Each parser dispatches its own payloads and hands these here.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>

namespace orbicle {

// The texts a mastering_display_colour_volume fills: the HDR format and its compatibility (when not set yet), the
// display's primaries and luminance.
struct Sei_Mastering_Texts {
    vosk::WideString& Format;
    vosk::WideString& Compatibility;
    vosk::WideString& Primaries;
    vosk::WideString& Luminance;
};

// What the shared payloads give. Mastering() is asked only when a mastering display payload comes (so that a parser
// keeping its texts by name makes no entry before).
template <class Mastering> struct Sei_Shared_Results {
    Mastering Mastering_Texts;
    vosk::WideString& MaxCLL;
    vosk::WideString& MaxFALL;
    std::uint8_t& Preferred_Transfer_Characteristics;
};
template <class Mastering>
Sei_Shared_Results(Mastering, vosk::WideString&, vosk::WideString&, std::uint8_t&) -> Sei_Shared_Results<Mastering>;

// payloadType and payloadSize with their 0xFF extension bytes, in a "sei message header" element.
void Read_Sei_Message_Header(File__Analyze& parser, std::uint64_t& payload_type, std::uint64_t& payload_size);

void Read_Sei_Mastering_Display(File__Analyze& parser, const Sei_Mastering_Texts& texts);
void Read_Sei_Alternative_Transfer(File__Analyze& parser, std::uint8_t& preferred_transfer_characteristics);
// A payload of a type not read: named "unknown", its bytes_left bytes skipped.
void Skip_Unknown_Sei_Payload(File__Analyze& parser, std::uint64_t bytes_left);

// A payload the formats share (137, 144, 147), named in the trace and read into results; any other type is unknown
// and its bytes_left bytes skipped.
template <class Mastering>
void Read_Shared_Sei_Payload(File__Analyze& parser, std::uint64_t payload_type, std::uint64_t bytes_left,
                             Sei_Shared_Results<Mastering>&& results) {
    switch (payload_type) {
    case 137:
        parser.Trace_ElementInfo_Add_Text("mastering_display_colour_volume");
        Read_Sei_Mastering_Display(parser, results.Mastering_Texts());
        break;
    case 144:
        parser.Trace_ElementInfo_Add_Text("light_level");
        parser.Parse_Content_Light_Level(results.MaxCLL, results.MaxFALL, 1);
        break;
    case 147:
        parser.Trace_ElementInfo_Add_Text("alternative_transfer_characteristics");
        Read_Sei_Alternative_Transfer(parser, results.Preferred_Transfer_Characteristics);
        break;
    default:
        Skip_Unknown_Sei_Payload(parser, bytes_left);
        break;
    }
}

// An active format description (ATSC A/53, DTG1 "afd_data") handed to the AFD parser of the creation point with the
// frame shape (0: 4:3, 1: 16:9, 255: unknown); the Video fields it gives go to the parser's Video stream.
void Feed_Sei_Afd(File__Analyze& parser, std::uint8_t frame_shape, const std::uint8_t* data, std::uint64_t size);

// The meaning of pic_struct (ITU-T H.264 Table D-1 for 0 to 8, H.265 Table D.2 for all 13); empty past them.
const char* Get_Sei_Pic_Struct_Name(std::uint8_t pic_struct);

} // namespace orbicle
