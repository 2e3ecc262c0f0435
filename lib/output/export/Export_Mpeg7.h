// The MPEG-7 export: the description of one analysed file as an MPEG-7 document (ISO/IEC 15938, version 2 schema of
// 2004, or the library's extended schema), with the media format, the coding of every stream, the creation
// information and the media time; a DVD-Video structure is described as a collection, one content per title.
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

class Orbicle_Internal;
class Output_Node;

// 0 strict (always the 2004 schema, what it cannot hold in comments), 1 relaxed (the extended schema when the file
// needs more than one coding of a kind, text, encryption or truncation), 2 extended if needed (also for variable
// frame rate, GOP kind, video language and unnamed channel layouts), 3 extended. Above 3: strict.
using Mpeg7_Mode = std::uint32_t;
// A collection entry: the position of its Menu stream; Mpeg7_No_Entry for the content of the whole file.
inline constexpr std::uint64_t Mpeg7_No_Entry = ~std::uint64_t(0);

vosk::WideString Compose_Mpeg7_Report(Orbicle_Internal& analysis, Mpeg7_Mode mode);

// The content description "mpeg7:<kind>" of the file or of one collection entry, appended to the parent.
// use_extended (0 or 1) is decided by the document and never changed below it.
void Build_Mpeg7_Content(Output_Node& parent, Orbicle_Internal& analysis, std::uint64_t& use_extended,
                         std::uint64_t entry);

// Start and duration of the file or the entry as MPEG-7 time texts; empty when unknown.
vosk::WideString Get_Mpeg7_Media_Time_Point(Orbicle_Internal& analysis, std::uint64_t entry);
vosk::WideString Get_Mpeg7_Media_Duration(Orbicle_Internal& analysis, std::uint64_t entry);
// count units at rate units per second: "P1DT1H1M1S0N1000F" as a duration, "T00:00:01:0F1000" as a time point.
// A rate of 0 gives the empty text.
vosk::WideString Format_Mpeg7_Time(std::uint64_t count, std::uint64_t rate, bool duration);
// The first of the values a field joins with " / ".
vosk::WideString Cut_At_List_Separator(const vosk::WideString& text);

// Coding elements appended to mpeg7:MediaFormat. With the standard schema the second and later visual and audio
// codings, and every textual coding, are written commented out.
void Append_Mpeg7_Visual_Coding(Output_Node& media_format, Orbicle_Internal& analysis, std::uint64_t video_stream,
                                std::uint64_t use_extended, std::uint64_t entry);
void Append_Mpeg7_Audio_Coding(Output_Node& media_format, Orbicle_Internal& analysis, std::uint64_t audio_stream,
                               std::uint64_t use_extended, std::uint64_t entry);
void Append_Mpeg7_Textual_Coding(Output_Node& media_format, Orbicle_Internal& analysis, std::uint64_t text_stream,
                                 std::uint64_t& use_extended, std::uint64_t entry);
// The stream's "ID" as mpeg7:MediaLocator (StreamID, SubstreamID, and the "Source" as MediaUri), or as comments
// for the first video or audio stream in the standard schema.
void Append_Mpeg7_Media_Locator(Output_Node& coding, bool extended, Orbicle_Internal& analysis, StreamKind kind,
                                std::uint64_t stream);
// "id" (or, for a reference, "ref") = word "." position + 1, and "." entry + 1 inside a collection entry.
void Append_Mpeg7_Stream_Key(Output_Node& node, bool reference, const std::string& word, std::uint64_t stream,
                             std::uint64_t entry);
// "50over15Microseconds", "ccittJ17", "reserved" or "none".
std::string Get_Mpeg7_Emphasis(Orbicle_Internal& analysis, std::uint64_t audio_stream);

// Creation information: the ISO 8601 form of a library date ("2009-05-12 10:11:12.345 UTC" gives
// "2009-05-12T10:11:12+00:00"; of two dates joined by " - " the earlier), and whether a text is such a date.
vosk::WideString Normalize_Mpeg7_Date(const vosk::WideString& date);
bool Is_Valid_Mpeg7_Date(const vosk::WideString& text);
// The audience word of a "ServiceKind" ("HI-ME" gives "hearingImpaired"); null for an unknown kind.
const char* Get_Mpeg7_Service_Kind_Word(const std::string& service_kind);

struct Service_Kind_Row {
    const char* Service_Kind;
    const char* Word;
};
inline constexpr std::size_t Service_Kind_Row_Count = 11;
extern const Service_Kind_Row Service_Kind_Table[Service_Kind_Row_Count];

} // namespace orbicle
