// Composition of the library report for an analysis with many extra fields: "XML", "JSON", a template and the
// standard exports, at 10,000 and 100,000 fields. Composition is linear when the second takes about ten times as long
// as the first.
//
//     build/bench/Report_Forms_Bench
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"

#include "WideStringTable.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using orbicle::Global_Config;
using orbicle::InfoColumn;
using orbicle::StreamKind;

// One General stream with that many extra fields, every tenth opening a group of the next nine.
std::unique_ptr<orbicle::Orbicle_Internal> Analysis_With_Fields(std::uint64_t count) {
    auto analysis = std::make_unique<orbicle::Orbicle_Internal>();
    const std::size_t general = orbicle::Index_Of(StreamKind::General);
    analysis->Streams[general].emplace_back(
        Global_Config::Instance().Get_Field_Definitions(StreamKind::General)->size());
    analysis->Streams[general].back().Get_Item_Growing(
        Global_Config::Instance().Get_Field_Definitions(StreamKind::General)->Find_Row(u"StreamKind", 0)) = u"General";
    analysis->Stream_Extras[general].resize(1);
    vosk::WideStringTable& extras = analysis->Stream_Extras[general][0];
    for (std::uint64_t index = 0; index < count; ++index) {
        vosk::WideString name = u"Group" + vosk::Make_WideString_Int64u(index / 10);
        if (index % 10) name += u" Field" + vosk::Make_WideString_Int64u(index % 10);
        vosk::WideStringList& field = extras.Get_Row_Growing(index);
        field.Get_Item_Growing(orbicle::Index_Of(InfoColumn::Name)) = name;
        field.Get_Item_Growing(orbicle::Index_Of(InfoColumn::Value)) =
            u"value <" + vosk::Make_WideString_Int64u(index) + u">";
        field.Get_Item_Growing(orbicle::Index_Of(InfoColumn::Flags)) = u"Y YTY";
    }
    return analysis;
}

void Compose(benchmark::State& state, const char16_t* form) {
    const auto analysis = Analysis_With_Fields(static_cast<std::uint64_t>(state.range(0)));
    Global_Config::Instance().Set_Option(u"Inform", form);
    for (auto _ : state)
        benchmark::DoNotOptimize(orbicle::Compose_Library_Report(*analysis));
    Global_Config::Instance().Set_Option(u"Inform", u"");
}

void Xml(benchmark::State& state) {
    Compose(state, u"XML");
}
void Json(benchmark::State& state) {
    Compose(state, u"JSON");
}
void Fims(benchmark::State& state) {
    Compose(state, u"FIMS_1.3");
}
// Every extra General field is one instantiation annotation.
void Pbcore2(benchmark::State& state) {
    Compose(state, u"PBCore_2.1");
}
void Niso(benchmark::State& state) {
    Compose(state, u"NISO_Z39.87");
}
void Template(benchmark::State& state) {
    // The last group is looked up among all the fields.
    Compose(state, u"General;%StreamKind%[ %Group999%]$if(%Group1%,yes,no)\\n");
}

} // namespace

BENCHMARK(Xml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Json)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Fims)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Pbcore2)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Niso)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Template)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
