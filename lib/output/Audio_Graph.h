// The audio-metadata graph: object-based and next-generation audio metadata (ADM with S-ADM, IAB and MGA, AC-4,
// Dolby ED2, MPEG-H 3D Audio) drawn from the fields of the Audio streams as DOT text, or as SVG through Graphviz.
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>
#include <string_view>

namespace orbicle {

class Orbicle_Internal;

// The formats a graph draws: 0 all four, 1 AC-4, 2 Dolby ED2, 3 ADM (with S-ADM, IAB and MGA), 4 MPEG-H 3D Audio.
// The selector of an output name ("Graph_Dot" ... "Graph_Mpegh3da_Svg"), and whether it asks for SVG; false when
// the name is none of the ten.
bool Graph_Output_Of(std::u16string_view name, std::uint8_t& selector, bool& svg);

// The DOT text of the analysis, or in the SVG form the rendered SVG (empty when rendering fails).
vosk::WideString Compose_Graph_Report(Orbicle_Internal& analysis, std::uint8_t selector, bool svg);

// The subgraph of one Audio stream at the level, or the empty text when the stream is not of the member's format
// or has no elements.
vosk::WideString Compose_Graph_Ac4(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level);
vosk::WideString Compose_Graph_Ed2(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level);
vosk::WideString Compose_Graph_Adm(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level);
vosk::WideString Compose_Graph_Mpegh3da(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level);

// The HTML-like table of one node: its node field as the header, its direct sub-fields as rows.
vosk::WideString Format_Graph_Node_Label(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                         const vosk::WideString& node_field, const vosk::WideString& format_name,
                                         const vosk::WideString& cell_text, const vosk::WideString& cell_background,
                                         const vosk::WideString& header_text, const vosk::WideString& header_background,
                                         bool suppress_yes);

// A line feed and four blanks per level.
vosk::WideString Newline_Indent(std::size_t level);

} // namespace orbicle
