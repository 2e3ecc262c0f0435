// File_Unknown: the parser of last resort. It accepts any input before seeing a byte, describes nothing and
// consumes the whole input, so that a source no other parser accepts still gets an analysis with a General
// stream. The registry tries it last; the probe-all parser falls back to it; containers use it for streams whose
// format they cannot name.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Unknown : public File__Analyze {
public:
    void Start_Input(std::uint64_t source_size) override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
