// Fuzz target of the VP8 parser, fed one frame per buffer as IVF or Matroska feed it; the plan's choice, bit 0,
// makes an Image stream as WebP asks.
#include "Fuzz_Frame_Codec.h"

#include "parsers/video/vpx/File_Vp8.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);
    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    orbicle::File_Vp8 parser;
    if (plan.Choice & 1) parser.Stream_Kind_To_Create = orbicle::StreamKind::Image;
    Fuzz_Frames_After_Record(parser, plan, false, config);
    return 0;
}
