// The Graphviz libraries, loaded at run time when present, and DOT text rendered to SVG through them. Loading
// happens once per process; the library works without them (the SVG text is then empty).
#pragma once

#include "WideString.h"

#include <string>

namespace orbicle {

// True when the context and the graph libraries are loaded and every entry point the renderer calls is resolved,
// loading them first if needed. A failed attempt leaves nothing loaded; the next call tries again.
bool Load_Graphviz();

// The SVG text of the DOT text, or the empty text when the libraries are not usable, the text is empty, or the
// graph library rejects it.
vosk::WideString Render_Graph_Svg(const vosk::WideString& dot);

// The library file names the loader opens ("libgvc.so.6" and "libcgraph.so.6"), for tests that point them at
// missing names. Releases what is loaded; the next call loads by the new names.
void Set_Graphviz_Library_Names(const std::string& context_library, const std::string& graph_library);

} // namespace orbicle
