// The EBUCore export: the description of one analysed file as an EBUCore document (schema 1.5, 1.6 or 1.8) in XML
// or JSON, with the programme metadata of AS-11 files, the camera and lens acquisition data, and the user's own
// descriptive metadata merged from a table and a template.
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

class Orbicle_Internal;
class Output_Node;

// 0: EBUCore 1.5, 1: 1.6, 2: 1.8. The technical-attribute writers take 3 where the technical form is always
// wanted; 0 or less turns a technical attribute into "ebucore:comment".
using Ebu_Version = std::int32_t;
// Layout of the acquisition data: 0 default (as 1), 1 parameter first, 2 segment first.
using Acquisition_Output_Mode = std::int32_t;

// The whole document; empty when the external-metadata merge fails (it has sent its log message).
vosk::WideString Compose_EbuCore_Report(Orbicle_Internal& analysis, Ebu_Version version, Acquisition_Output_Mode mode,
                                        bool json, const vosk::WideString& metadata_table,
                                        const vosk::WideString& metadata_template);

// Format blocks: each appends one child to the "ebucore:format" node.
void Append_EbuCore_Video_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                 Ebu_Version version);
void Append_EbuCore_Audio_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                 Ebu_Version version);
void Append_EbuCore_Data_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream);
void Append_EbuCore_Timecode_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                    bool version_1_5);
void Append_EbuCore_Metadata_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                    bool version_1_5);
void Append_EbuCore_Acquisition_Data(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                     Ebu_Version version, Acquisition_Output_Mode mode);
// "HH:MM:SS.mmm", the hours on two digits or more; a negative time is written as 0.
vosk::WideString Format_Acquisition_Time(std::int64_t milliseconds);

// Technical attributes: one element "ebucore:technicalAttribute<Type>" (or "ebucore:comment") whose text is the
// value and whose "typeLabel" is the label (when not empty). The Boolean writes "true" only for exactly "Yes".
Output_Node* Append_EbuCore_Technical_Attribute_String(Output_Node& parent, const vosk::WideString& value,
                                                       const std::string& label, Ebu_Version version);
// "unit" only when one is given and the version is 1.6 or later.
Output_Node* Append_EbuCore_Technical_Attribute_Integer(Output_Node& parent, const vosk::WideString& value,
                                                        const std::string& label, Ebu_Version version,
                                                        const char* unit);
Output_Node* Append_EbuCore_Technical_Attribute_Boolean(Output_Node& parent, const vosk::WideString& value,
                                                        const std::string& label, Ebu_Version version);
// The same from a field of a stream: nothing for an empty field, the kind None or the position all ones.
void Append_EbuCore_Technical_Attribute_String_From_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                          std::uint64_t stream, std::uint64_t field_index,
                                                          Output_Node& parent, const std::string& label,
                                                          Ebu_Version version);
void Append_EbuCore_Technical_Attribute_String_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                                std::uint64_t stream, const char* field_name,
                                                                Output_Node& parent, const std::string& label,
                                                                Ebu_Version version);
void Append_EbuCore_Technical_Attribute_Integer_From_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                           std::uint64_t stream, std::uint64_t field_index,
                                                           Output_Node& parent, const std::string& label,
                                                           Ebu_Version version, const char* unit);
void Append_EbuCore_Technical_Attribute_Boolean_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                                 std::uint64_t stream, const char* field_name,
                                                                 Output_Node& parent, const std::string& label,
                                                                 Ebu_Version version);

// A decimal value in the schema's factor form. With a name: a child of that name whose text is the integer factor,
// with "factorNumerator" and "factorDenominator" when the value is not a whole number (30000/1001 gives 30 with
// 1000/1001). Without a name: the children "ebucore:factorNumerator" and "ebucore:factorDenominator" (16/9).
void Append_EbuCore_Rational(Output_Node& parent, const std::string& name, const vosk::WideString& value,
                             const vosk::WideString& numerator, const vosk::WideString& denominator);

} // namespace orbicle
