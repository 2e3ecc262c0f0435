// Graphviz through dlopen: the context library ("libgvc.so.6") renders, the graph library ("libcgraph.so.6")
// reads DOT. Graphviz releases below 13 take the length of gvRenderData as a 32-bit number, later ones as a
// 64-bit number.
#include "config/Graph_Renderer.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace orbicle {

namespace {

using Context_New = void* (*)();
using Version_Text = char* (*)(void*);
using Layout = int (*)(void*, void*, const char*);
using Layout_Free = int (*)(void*, void*);
using Render_Data_32 = int (*)(void*, void*, const char*, char**, unsigned int*);
using Render_Data_64 = int (*)(void*, void*, const char*, char**, std::size_t*);
using Render_Data_Free = void (*)(char*);
using Finalize = int (*)(void*);
using Graph_Read = void* (*)(const char*);
using Graph_Close = int (*)(void*);

struct Context_Entry_Points {
    void* Library = nullptr;
    void* Context = nullptr; // made at the first rendering, kept for every later one
    Context_New gvContext = nullptr;
    Version_Text gvcVersion = nullptr;
    Layout gvLayout = nullptr;
    Layout_Free gvFreeLayout = nullptr;
    void* gvRenderData = nullptr; // cast to the form the library's version takes
    Render_Data_Free gvFreeRenderData = nullptr;
    Finalize gvFinalize = nullptr;
};

struct Graph_Entry_Points {
    void* Library = nullptr;
    Graph_Read agmemread = nullptr;
    Graph_Close agclose = nullptr;
};

// The loader has a lock of its own, so that two first renderings, or a rendering and the configuration's query,
// never fill the state at once. Rendering holds it too: the graph library's DOT reader keeps global state.
std::mutex Graphviz_Loader_Lock;
Context_Entry_Points Gvc;
Graph_Entry_Points Cgraph;
std::string Context_Library_Name = "libgvc.so.6";
std::string Graph_Library_Name = "libcgraph.so.6";

// Graphviz's text layout plug-in keeps, from one rendering to the next, a pointer to the font name it measured
// last, and that name lives in the rendering context: the context is therefore made once and never freed, and a
// context library that made one is never closed. New library names retire it here instead.
std::vector<Context_Entry_Points> Retired_Contexts;

template <typename Entry> bool Graphviz_Resolve(void* library, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(dlsym(library, name));
    return entry != nullptr;
}

// A release clears the handle and the entry points, so that the next attempt starts from nothing.
template <typename Entry_Points> void Release(Entry_Points& library) {
    if (library.Library) dlclose(library.Library);
    library = Entry_Points{};
}

bool Load_Locked() {
    if (!Gvc.Library) {
        void* library = dlopen(Context_Library_Name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        Gvc.Library = library;
        if (!Graphviz_Resolve(library, "gvContext", Gvc.gvContext) ||
            !Graphviz_Resolve(library, "gvcVersion", Gvc.gvcVersion) ||
            !Graphviz_Resolve(library, "gvLayout", Gvc.gvLayout) ||
            !Graphviz_Resolve(library, "gvFreeLayout", Gvc.gvFreeLayout) ||
            !Graphviz_Resolve(library, "gvRenderData", Gvc.gvRenderData) ||
            !Graphviz_Resolve(library, "gvFreeRenderData", Gvc.gvFreeRenderData) ||
            !Graphviz_Resolve(library, "gvFinalize", Gvc.gvFinalize)) {
            Release(Gvc);
            return false;
        }
    }
    if (Cgraph.Library) return true;
    Cgraph.Library = dlopen(Graph_Library_Name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Cgraph.Library) {
        Release(Gvc);
        return false;
    }
    if (!Graphviz_Resolve(Cgraph.Library, "agmemread", Cgraph.agmemread) ||
        !Graphviz_Resolve(Cgraph.Library, "agclose", Cgraph.agclose)) {
        Release(Cgraph);
        Release(Gvc);
        return false;
    }
    return true;
}

// The leading decimal number of the version text ("2.42.2" gives 2).
unsigned Major_Version(const char* text) {
    unsigned major = 0;
    for (; text && *text >= '0' && *text <= '9' && major < 100000; ++text)
        major = major * 10 + static_cast<unsigned>(*text - '0');
    return major;
}

} // namespace

bool Load_Graphviz() {
    std::lock_guard<std::mutex> guard(Graphviz_Loader_Lock);
    return Load_Locked();
}

void Set_Graphviz_Library_Names(const std::string& context_library, const std::string& graph_library) {
    std::lock_guard<std::mutex> guard(Graphviz_Loader_Lock);
    Context_Library_Name = context_library;
    Graph_Library_Name = graph_library;
    Release(Cgraph);
    if (Gvc.Context) {
        Retired_Contexts.push_back(Gvc);
        Gvc = Context_Entry_Points{};
    }
    Release(Gvc);
}

vosk::WideString Render_Graph_Svg(const vosk::WideString& dot) {
    std::lock_guard<std::mutex> guard(Graphviz_Loader_Lock);
    if (!Load_Locked() || dot.empty()) return {};
    const Context_Entry_Points& gv = Gvc;

    if (!Gvc.Context) Gvc.Context = gv.gvContext();
    void* context = Gvc.Context;
    if (!context) return {};

    const std::string text = dot.Encode_Utf8();
    void* graph = Cgraph.agmemread(text.c_str());
    if (!graph) {
        return {};
    }
    if (gv.gvLayout(context, graph, "dot") != 0) {
        Cgraph.agclose(graph);
        return {};
    }

    // SVG through the cairo render plug-in where the library has it, else its own SVG writer. The plug-in is
    // asked for by rendering, not looked up in the plug-in list: the list of the 2.x releases reads a name it
    // has freed when two plug-ins share a type.
    const bool version_13 = Major_Version(gv.gvcVersion(context)) >= 13;
    char* data = nullptr;
    std::size_t length = 0;
    const auto render = [&](const char* format) {
        if (version_13)
            return reinterpret_cast<Render_Data_64>(gv.gvRenderData)(context, graph, format, &data, &length);
        unsigned int length32 = 0;
        const int result = reinterpret_cast<Render_Data_32>(gv.gvRenderData)(context, graph, format, &data, &length32);
        length = length32;
        return result;
    };
    if (render("svg:cairo") != 0 || !data || !length) {
        if (data) gv.gvFreeRenderData(data);
        data = nullptr;
        length = 0;
        render("svg");
    }

    vosk::WideString svg;
    if (data && length) svg.Decode_Utf8(data);

    gv.gvFreeRenderData(data);
    gv.gvFreeLayout(context, graph);
    Cgraph.agclose(graph);
    gv.gvFinalize(context);
    return svg;
}

} // namespace orbicle
