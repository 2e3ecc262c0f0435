// Work per Dolby Vision RPU against the collected record: 100,000 RPUs whose level-5, 6, 8 and 9 values all differ
// (the record's lists fill up to their bound) against 100,000 identical RPUs. The first should take at most about
// twice as long as the second.
#include "../tests/support/Rpu_Writer.h"
#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "parsers/video/dolbyvision/DolbyVision_Metadata.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int Rpu_Count = 100000;

class Rpu_Reader : public orbicle::File__Analyze {
public:
    Rpu_Reader() {
        Open_Input(1 << 20);
        Accept_Parser("Bench");
        Create_Stream(orbicle::StreamKind::Video);
        Push_Element();
    }
    // Points the parser's buffer straight at one RPU instead of feeding it, so bytes must stay
    // alive during the call. The current element is made to span exactly this RPU, and what the
    // parser gathers goes into record.
    void Rpu(orbicle::DolbyVision_Collected_Metadata& record, const rpu_writer::Bytes& bytes) {
        Buffer_Data = bytes.data();
        Buffer_Length = bytes.size();
        // Both positions go back to 0, or the next RPU would be read from where the last one
        // ended.
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Element_Data_Size = bytes.size();
        Element_Stack[Element_Depth].End_Offset = Source_Offset + bytes.size();
        Element_Stack[Element_Depth].Extent_Complete = true;
        Element_Stack[Element_Depth].Untrusted = false;
        Element_Stack[Element_Depth].Waiting = false;
        Begin_BitReading();
        Parse_DolbyVision_Rpu(record, 0);
        End_BitReading();
    }
};

std::vector<rpu_writer::Bytes> Make_Rpus(bool distinct) {
    std::vector<rpu_writer::Bytes> rpus;
    rpus.reserve(Rpu_Count);
    for (int i = 0; i < Rpu_Count; ++i) {
        const int v = distinct ? i : 0;
        rpu_writer::Rpu rpu;
        // The two level-5 values together differ for every i: 17000 gives 1000 and 2. The others
        // repeat sooner, level 6 after 65536 RPUs, levels 8 and 9 after 256.
        rpu.First = {rpu_writer::Level5(v % 8000, 0, v / 8000, 0), rpu_writer::Level6(1000, 50, v % 65536, 400)};
        rpu.Second = {rpu_writer::Level8(v % 256), rpu_writer::Level9(v % 256)};
        rpus.push_back(rpu_writer::Write(rpu));
    }
    return rpus;
}

void Parse_Rpus(benchmark::State& state) {
    // Written before the timed loop, so that only parsing is measured.
    const std::vector<rpu_writer::Bytes> rpus = Make_Rpus(state.range(0) != 0);
    orbicle::Analysis_Config config;
    for (auto _ : state) {
        // Reader and record are new in each iteration: a record kept from the last one would start
        // with its lists filled, and its count would pass Rpu_Count.
        Rpu_Reader reader;
        reader.Attach_Analysis(&config, nullptr);
        orbicle::DolbyVision_Collected_Metadata record;
        for (const rpu_writer::Bytes& rpu : rpus)
            reader.Rpu(record, rpu);
        if (record.rpu_count != Rpu_Count) state.SkipWithError("an RPU was refused");
        benchmark::DoNotOptimize(record.rpu_count);
    }
    state.SetItemsProcessed(state.iterations() * Rpu_Count);
}
// Argument 0 runs the identical RPUs, 1 the differing ones.
BENCHMARK(Parse_Rpus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
