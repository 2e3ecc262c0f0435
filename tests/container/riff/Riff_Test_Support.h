// What the unit tests of the RIFF parser share: fixtures read whole or cut to their first frames, and a run of
// File_Riff fed as a file reader feeds it (buffers from the offset the parser asks for, a guard against a parser
// that never ends), with readers of its fields, its element trace and its DV parsers.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/riff/File_Riff.h"
#include "parsers/dv/File_DvDif.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace riff_test {

using orbicle::No_Value;
using orbicle::StreamKind;

using trelvox_test::Count_Of;
using trelvox_test::Line_With;
using trelvox_test::Read_Fixture;
using trelvox_test::Trace_On;

using trelvox_test::Dv_Frames;
using trelvox_test::Ntsc_Frame;
using trelvox_test::Pal_Frame;

// A File_Riff with an analysis of its own (DV error analysis on), fed like a file reader feeds it.
class Riff_Run : public trelvox_test::Container_Run<orbicle::File_Riff> {
public:
    using Container_Run::Container_Run;

    // The DV parser of a stream (key "00" by default) that reads its chunks; null when it has none.
    orbicle::File_DvDif* Dv_Parser(std::uint32_t key = 0x30300000) {
        const auto found = Parser.Streams.find(key);
        if (found == Parser.Streams.end() || found->second.Parsers.empty()) return nullptr;
        return dynamic_cast<orbicle::File_DvDif*>(found->second.Parsers.front().get());
    }

    // Frames the DV error analysis of the stream's DV parser went through.
    std::uint64_t Frames_Analysed(std::uint32_t key = 0x30300000) {
        const orbicle::File_DvDif* dv = Dv_Parser(key);
        return dv ? dv->Analysis.State.Analysis_Frame_Number : 0;
    }
};

} // namespace riff_test
