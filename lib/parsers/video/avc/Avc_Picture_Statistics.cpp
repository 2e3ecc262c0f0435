#include "parsers/video/avc/Avc_Picture_Statistics.h"

namespace orbicle {

const Avc_Picture_Statistics* Find_Avc_Picture_Statistics(const File__Analyze&) {
    return nullptr;
}

} // namespace orbicle
