// The FIMS export: the description of one analysed file as a document of the FIMS base media service schema
// (versions 1.1, 1.2 and 1.3), written line by line as text, with the programme metadata of AS-11 files.
#pragma once

#include "WideString.h"

#include <cstdint>

namespace orbicle {

class Orbicle_Internal;

// 0: FIMS 1.1, 1: 1.2, 2: 1.3.
using Fims_Version = std::int32_t;

// The whole document, every line ending with the configured line separator. A version outside 0 to 2 is taken as
// the nearest one, so that the document always has its root element.
vosk::WideString Compose_Fims_Report(Orbicle_Internal& analysis, Fims_Version version);

// The five XML characters become entities; the characters no XML document may hold (controls other than tab, LF
// and CR, U+FFFE and U+FFFF) are dropped.
vosk::WideString Escape_Fims_Xml_Text(const vosk::WideString& text);
// The same, then a blank after every hyphen that another hyphen follows or that ends the text: safe inside a
// comment.
vosk::WideString Escape_Fims_Comment_Text(const vosk::WideString& text);

// Format blocks: each appends its lines (LF-ended) to the document text.
void Write_Fims_Video_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream,
                             Fims_Version version);
void Write_Fims_Audio_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream,
                             Fims_Version version);
// Always inside a comment: the schema has no place for it.
void Write_Fims_Data_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream);
// Inside a comment when commented is set (versions 1.1 and 1.2); plainly, declaring the EBUCore namespace,
// otherwise.
void Write_Fims_Timecode_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream,
                                bool commented);
void Write_Fims_Metadata_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream,
                                bool commented);

} // namespace orbicle
