#include "framework/Nested_Analysis.h"

#include <atomic>

namespace orbicle {

namespace {

std::atomic<Nested_Analysis_Maker> Maker{nullptr};

} // namespace

void Register_Nested_Analysis(Nested_Analysis_Maker maker) {
    Maker.store(maker, std::memory_order_release);
}

std::unique_ptr<Nested_Analysis> Make_Nested_Analysis() {
    const Nested_Analysis_Maker maker = Maker.load(std::memory_order_acquire);
    return maker ? maker() : nullptr;
}

} // namespace orbicle
