/*
 * Keeps two process-wide maker pointers in atomics; each Make function returns null while its slot
 * is empty.
 */
#include "framework/Nested_Analysis.h"

#include "framework/File__Analyze.h"

#include <atomic>

namespace orbicle {

namespace {

std::atomic<Nested_Analysis_Maker> Maker{nullptr};
std::atomic<Probe_All_Parser_Maker> Probe_Maker{nullptr};

} // namespace

Nested_Analysis_Maker Register_Nested_Analysis(Nested_Analysis_Maker maker) {
    return Maker.exchange(maker, std::memory_order_acq_rel);
}

std::unique_ptr<Nested_Analysis> Make_Nested_Analysis() {
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // it.
    const Nested_Analysis_Maker maker = Maker.load(std::memory_order_acquire);
    return maker ? maker() : nullptr;
}

int& Nested_File_Depth() {
    // Each thread counts from its own 0, so parallel analyses don't add to each other's depth.
    thread_local int depth = 0;
    return depth;
}

Probe_All_Parser_Maker Register_Probe_All_Parser(Probe_All_Parser_Maker maker) {
    // Handing back the old maker lets a caller restore it later.
    return Probe_Maker.exchange(maker, std::memory_order_acq_rel);
}

std::unique_ptr<File__Analyze> Make_Probe_All_Parser() {
    const Probe_All_Parser_Maker maker = Probe_Maker.load(std::memory_order_acquire);
    return maker ? maker() : nullptr;
}

} // namespace orbicle
