// Information items that parsers attach to the element trace: to the field read last (field information) or to
// the element being read (element information).
#include "framework/File__Analyze.h"

namespace orbicle {

void File__Analyze::Label_Element(const char* name) {
    vosk::WideString wide;
    if (name) wide.Decode_Utf8(name);
    Label_Element_Wide(wide);
}

} // namespace orbicle
