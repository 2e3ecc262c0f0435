// Fuzz target of the FFV1 parser, fed as a container feeds it: the configuration record first (the plan's choice,
// bit 1), then one frame per buffer. Choice bit 0 switches sample decoding on; the seek value gives the picture
// size the container knows (its low 7 bits the width, bits 16 to 22 the height, 0 unknown): decoding a slice ends
// with its data, but a few hundred bytes can still cover a large picture (a run of the Golomb coder's run mode
// spans thousands of samples a bit), so the sizes stay below 128 (a 311-byte input of a 4088 by 4095 picture took
// 9 s under the sanitizers, which libFuzzer reports as a hang; one below 1024 a side still tens of milliseconds).
// Every path of the decoder is reached in such pictures, slices of a few samples included.
#include "Fuzz_Frame_Codec.h"

#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/ffv1/File_Ffv1.h"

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
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    config.Set_File_Macroblocks_Parse((plan.Choice & 1) ? 1 : 0);
    const auto parser = orbicle::Make_Ffv1_Parser(plan.Seek_Value & 0x7F, (plan.Seek_Value >> 16) & 0x7F);
    Fuzz_Frames_After_Record(*parser, plan, (plan.Choice & 2) != 0, config);
    return 0;
}
