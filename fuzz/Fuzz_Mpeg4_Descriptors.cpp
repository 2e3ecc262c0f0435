// Fuzz target of the MPEG-4 systems descriptor parser, driven as the QuickTime/MP4 parser drives it for an "esds"
// or "iods" payload: a sub-parser of a given stream kind, fed the descriptors in the plan's buffers, then finished
// and every field read back. The target's choice byte picks the caller's stream kind (choice % 4: none, video,
// audio, text) and, in its high bits, the container's sampling rate. Trailer bits of this target
// (Fuzz_Support.h): Flag_Target_1 keeps the parser the descriptors create and the sync-layer configuration, as
// the container does; Flag_Target_2 imports the created parser's streams; Flag_Target_3 starts the parser one level
// under the nesting limit, so that an object descriptor stream inside reaches it; Flag_Seek starts with an initial
// object descriptor's profile map already attributed to track 1.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"

#include <cstddef>
#include <cstdint>
#include <string>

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

    static constexpr orbicle::StreamKind Kinds[] = {orbicle::StreamKind::None, orbicle::StreamKind::Video,
                                                    orbicle::StreamKind::Audio, orbicle::StreamKind::Text};
    std::string trace_text;
    orbicle::File_Mpeg4_Descriptors parser;
    parser.Kind_Of_Stream = Kinds[plan.Choice % 4];
    parser.Pos_Of_Stream = parser.Kind_Of_Stream == orbicle::StreamKind::None ? orbicle::No_Value : 0;
    parser.Container_Sampling_Rate = static_cast<std::uint16_t>((plan.Choice >> 2) * 1500);
    parser.Container_Track_ID = 1;
    parser.Keep_Created_Parser = (plan.Flags & Flag_Target_1) != 0;
    parser.Keep_SL_Config = (plan.Flags & Flag_Target_1) != 0;
    parser.Import_Created_Streams = (plan.Flags & Flag_Target_2) != 0;
    if (plan.Flags & Flag_Target_3) parser.Nesting = orbicle::File_Mpeg4_Descriptors::Max_Nesting - 1;
    if (plan.Flags & Flag_Seek) {
        orbicle::Es_Id_Entry entry;
        entry.Stream_Kind = orbicle::StreamKind::Audio;
        parser.Es_Id_Map[1] = entry;
    }
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, true, [](std::size_t) {});
    Read_All_Fields(parser);
    if (parser.Created_Parser) Read_All_Fields(*parser.Created_Parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
