/*
 * A checked downcast reaches the live counters inside an AVC parser and gives null for other
 * parser types.
 */
#include "parsers/video/avc/Avc_Picture_Statistics.h"

#include "parsers/video/avc/File_Avc.h"

namespace orbicle {

const Avc_Picture_Statistics* Find_Avc_Picture_Statistics(const File__Analyze& parser) {
    const auto* avc = dynamic_cast<const File_Avc*>(&parser);
    return avc ? &avc->Picture_Statistics : nullptr;
}

} // namespace orbicle
