// The parsers of the richer global option values: C escapes, the output template and its interplay with the
// trace settings, the output and input encodings, field visibility, the profile constraints (ADM, MP4, MXF,
// USAC), the conformance limit, the collection options, custom output mappings, external metadata and the
// extension filter of folder expansion.
//
// Each parser checks the value and, only when it is accepted, writes the settings it changes through the
// references it is given; it answers an empty text on success and the refusal message otherwise (nothing is
// written then). None of them takes a lock: the configuration calls them under its own lock, or with local
// copies that it stores afterwards.
#pragma once

#include "config/Global_Config.h"
#include "config/Language_Tables.h"
#include "config/Stream_Kind.h"

#include "WideString.h"
#include "WideStringTable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace orbicle {

// ---- C escapes ("cstr://" values) ----
// Resolves \" \' \? \\, \a \b \f \n \r \t \v, \x with 1 or 2 hexadecimal digits, \u or \U with 1 to 4, and 1 to 3
// octal digits. Any other backslash (a lone \x, \u or \U included) stays as it is.
vosk::WideString Unescape_CString(const vosk::WideString& text);

// ---- Output template and trace ----
// The settings that the template and the trace level steer together.
struct Output_Template_Settings {
    vosk::WideStringTable& Inform;
    float& Trace_Level;
    std::uint32_t& Trace_Modificators;
    std::int32_t& Trace_Format;
};

// "inform" / "output": "Details;LEVEL" sets the trace level; "XML" or "MICRO_XML" with a trace level selects that
// trace format and keeps the template; otherwise the table becomes the template ("KEXML" also selects the XML
// trace, "Summary" loads the built-in summary templates). Every template cell "file://NAME" then becomes the
// file's text with its line ends written as the four characters \r\n.
void Apply_Inform(const vosk::WideStringTable& table, Output_Template_Settings settings);

// One row of one cell sets the level (and Trace_Modificators to all ones when it was 0); any other table sets
// Trace_Modificators from its ("Container1", number) rows and leaves the level.
void Apply_Trace_Level(const vosk::WideStringTable& table, float& trace_level, std::uint32_t& trace_modificators);

// "trace_level": Apply_Trace_Level, then an "XML" or "KEXML" template is dropped for the XML trace and a
// "MICRO_XML" template for the compact XML trace.
void Apply_Trace_Level_Option(const vosk::WideStringTable& table, Output_Template_Settings settings);

// "inform_replace": every row of exactly two cells sets (or adds) the replacement of its first cell.
void Apply_Inform_Replace(const vosk::WideStringTable& table, vosk::WideStringTable& inform_replace);

// ---- Output and input encodings (values compared lower-cased; an empty value clears the option's bits) ----
// Refusal: "Unsupported".
vosk::WideString Apply_Cover_Data(const vosk::WideString& value, std::uint64_t& output_flags);       // "base64"
vosk::WideString Apply_Mesh_Vertex_Data(const vosk::WideString& value, std::uint64_t& output_flags); // "1"
vosk::WideString Apply_Inform_Compress(const vosk::WideString& value, std::uint64_t& compression_flags);
vosk::WideString Apply_Input_Compressed(const vosk::WideString& value, std::uint64_t& compression_flags);
// The "_get" answers: "base64" or empty; "0" or "1"; "zlib", "base64", "zlib+base64" or empty.
vosk::WideString Cover_Data_Text(std::uint64_t output_flags);
vosk::WideString Mesh_Vertex_Data_Text(std::uint64_t output_flags);
vosk::WideString Inform_Compress_Text(std::uint64_t compression_flags);
vosk::WideString Input_Compressed_Text(std::uint64_t compression_flags);

// ---- Field visibility ("hideparameter" with "N", "showparameter" with "Y") ----
// Gives the definition table of a kind (General to Menu), loaded and translated.
using Field_Definitions_Access = std::function<vosk::WideStringTable&(StreamKind)>;
// The value lists "Kind_Field" items separated by ","; each found field gets the letter as the first and fifth
// character of its flags. Answers "ITEM is unknown" at the first item whose kind or field does not exist (the
// items before it stay applied).
vosk::WideString Apply_Parameter_Visibility(const vosk::WideString& value, char16_t letter,
                                            const Field_Definitions_Access& definitions);

// ---- Profile constraints (narrow answers, UTF-8) ----
// "admprofile": "auto", "itu-r_bs.2076-0" to "-2", "urn:ebu:tech:3392:1.0:1" to ":4", separated by ",".
std::string Apply_AdmProfile(const vosk::WideString& value, Global_Config::Adm_Profile_Setting& adm_profile);
// "mp4profile": "cmfc", "cmff", "cmfl", "cmfs" or "cmaf", separated by ","; each adds "cmfc".
std::string Apply_Mp4Profile(const vosk::WideString& value, std::string& mp4_profile);
// "mxfprofile": names of the MXF profile list, compared upper-cased without "-" and "_", separated by ",".
std::string Apply_MxfProfile(const vosk::WideString& value, std::string& mxf_profile);
// "usacprofile": a profile-and-level name ("Baseline USAC@L2", "No Profile", …) in any case; empty: 255.
std::string Apply_UsacProfile(const vosk::WideString& value, std::uint8_t& usac_profile);
// The list answers, items joined by the line separator.
vosk::WideString AdmProfile_List(const vosk::WideString& line_separator);
vosk::WideString Mp4Profile_List();
vosk::WideString MxfProfile_List(const vosk::WideString& line_separator);
vosk::WideString UsacProfile_List(const vosk::WideString& line_separator);
vosk::WideString Profile_List(const vosk::WideString& line_separator);

// ---- Conformance and collections ----
// "inf" (any case) is -1; otherwise a number; a text that reads as 0 other than "0" is refused with
// "Invalid Conformance_Limit value".
vosk::WideString Apply_Conformance_Limit(const vosk::WideString& value, std::int64_t& conformance_limit);
// "5x" is -5 (frames); otherwise seconds, stored as milliseconds ("1.5" is 1500).
void Apply_Collection_Trigger(const vosk::WideString& value, std::int64_t& collection_trigger);
// "never" 0, "needed" 1, "supported" or empty 2, "always" 3 (any case); else "Unknown Collection_Display value".
vosk::WideString Apply_Collection_Display(const vosk::WideString& value, std::int32_t& collection_display);

// ---- Custom output mappings and external metadata ----
using Custom_Mapping_Table = std::map<vosk::WideString, std::map<vosk::WideString, vosk::WideString>>;
// "format,field,output name"; any other item count is ignored.
void Apply_CustomMapping(const vosk::WideString& value, Custom_Mapping_Table& custom_mapping);
// A single non-empty line is appended after the line separator to a text already held; anything else replaces it.
void Apply_ExternalMetadata(const vosk::WideString& value, vosk::WideString& external_metadata,
                            const vosk::WideString& line_separator);

// ---- Extension filter of folder expansion ("parseonlyknownextensions") ----
// The extensions allowed by the setting, ascending without duplicates; empty when the setting is empty (no
// filter). "1" (or a leading "1," / "1;") asks for the extensions of the format list, "+LETTERS" limits those to
// the formats of these kind letters, "-EXT" leaves one out, any other item is allowed as it is. The format list
// is read only when it is needed.
std::set<vosk::WideString> Compute_Known_Extensions(const vosk::WideString& parse_only_known_extensions,
                                                    Format_List_Table& formats);
// "parseonlyknownextensions_getlist": the extensions joined by ",".
vosk::WideString Join_Known_Extensions(const std::set<vosk::WideString>& extensions);

} // namespace orbicle
