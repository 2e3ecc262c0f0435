// The libFuzzer program of every fuzz target: libFuzzer's own main calls these two entry points, which hand over
// to the target that the program's name names (fuzz_<name>, a link to this program).
#include "Fuzz_Targets.h"

#include "Os_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const trelvox_fuzz::Fuzz_Target* Chosen = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Chosen = trelvox_fuzz::Target_Of_Program(*argc > 0 ? (*argv)[0] : nullptr, "fuzz_");
    if (!Chosen) std::exit(2);
    return Chosen->Initialize ? Chosen->Initialize(argc, argv) : 0;
}

// Each input is a run of its own, as each command line is: the record of the files read starts anew (Os_File), so
// that the scratch files of the package targets, new files every input, do not make it grow. A process whose
// memory grows with each input has libFuzzer run that input again and search the heap for a leak.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int result = Chosen->Run(data, size);
    vosk::Os_File::Forget_Files_Read();
    return result;
}
