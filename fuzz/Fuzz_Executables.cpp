// Fuzz target of the executable parsers: MZ/PE, ELF and Mach-O, driven through the framework as a file reader
// drives them. Trailer: the choice byte picks the class (choice % 3: 0 MZ, 1 ELF, 2 Mach-O); its bit 7 turns the
// element trace on whatever the source's size, the only road to the inflation of the Cargo Auditable data.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/archive/File_Elf.h"
#include "parsers/archive/File_MachO.h"
#include "parsers/archive/File_Mz.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

std::unique_ptr<orbicle::File__Analyze> Make_Executable_Parser(std::uint8_t choice) {
    switch (choice % 3) {
    case 0:
        return std::make_unique<orbicle::File_Mz>();
    case 1:
        return std::make_unique<orbicle::File_Elf>();
    default:
        return std::make_unique<orbicle::File_MachO>();
    }
}

// The trace level for the parser constructed while it lives.
class Executable_Trace {
public:
    explicit Executable_Trace(bool on) : On(on) {
        if (On) orbicle::Global_Config::Instance().Set_Trace_Level(1.0F);
    }
    ~Executable_Trace() {
        if (On) orbicle::Global_Config::Instance().Set_Trace_Level(0.0F);
    }
    Executable_Trace(const Executable_Trace&) = delete;
    Executable_Trace& operator=(const Executable_Trace&) = delete;

private:
    bool On;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Executable_Trace trace((plan.Choice & 0x80) != 0);

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);

    std::string trace_text;
    std::unique_ptr<orbicle::File__Analyze> parser = Make_Executable_Parser(plan.Choice);
    parser->Attach_Analysis(&config, &trace_text);

    Feed_Parser(*parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(*parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
