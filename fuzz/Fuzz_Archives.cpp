// Fuzz target of the archive parsers, driven through the framework as a file reader drives them. The first byte of
// the input picks the class (byte % 8: 0 ZIP, 1 tar, 2 RAR, 3 minor formats, 4 gzip, 5 bzip2, 6 7-Zip, 7 ACE); the
// rest is the source and its trailer.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/archive/File_7z.h"
#include "parsers/archive/File_Ace.h"
#include "parsers/archive/File_Bzip2.h"
#include "parsers/archive/File_Gzip.h"
#include "parsers/archive/File_Other.h"
#include "parsers/archive/File_Rar.h"
#include "parsers/archive/File_Tar.h"
#include "parsers/archive/File_Zip.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

std::unique_ptr<orbicle::File__Analyze> Make_Archive_Parser(std::uint8_t choice) {
    switch (choice % 8) {
    case 0:
        return std::make_unique<orbicle::File_Zip>();
    case 1:
        return std::make_unique<orbicle::File_Tar>();
    case 2:
        return std::make_unique<orbicle::File_Rar>();
    case 3:
        return std::make_unique<orbicle::File_Other>();
    case 4:
        return std::make_unique<orbicle::File_Gzip>();
    case 5:
        return std::make_unique<orbicle::File_Bzip2>();
    case 6:
        return std::make_unique<orbicle::File_7z>();
    default:
        return std::make_unique<orbicle::File_Ace>();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    if (size == 0) return 0;
    const Fuzz_Plan plan = Read_Plan(data + 1, size - 1);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);

    std::string trace_text;
    std::unique_ptr<orbicle::File__Analyze> parser = Make_Archive_Parser(data[0]);
    parser->Attach_Analysis(&config, &trace_text);

    Feed_Parser(*parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(*parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
