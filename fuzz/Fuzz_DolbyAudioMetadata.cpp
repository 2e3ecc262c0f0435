// Fuzz target of the Dolby audio metadata chunk parser, driven through the framework as RIFF and MXF drive it: the
// trailer's choice byte picks the raw chunk (even) or the Base64 XML wrapper (odd); the input is one buffer. A
// merge into a container with ADM-like fields follows.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/dbmd/File_DolbyAudioMetadata.h"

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
    std::string trace_text;
    orbicle::File_DolbyAudioMetadata parser(plan.Choice % 2 != 0);
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Exact_Copy(plan.Source, plan.Source_Size, [&](const std::uint8_t* bytes, std::size_t length) {
        parser.Open_Input(length);
        parser.Feed_Buffer(bytes, length);
    });
    parser.Finalize_Input();
    Read_All_Fields(parser);

    // The merge reads the container's fields by name; a few of them come from the input's first bytes.
    std::string container_trace;
    orbicle::File_DolbyAudioMetadata container(false);
    container.Attach_Analysis(&config, &container_trace);
    container.Create_Stream(orbicle::StreamKind::Audio);
    if (plan.Flags & Flag_Target_1) {
        container.Fill_Field_By_Name(orbicle::StreamKind::Audio, 0, "Transport0", u"Yes");
        container.Fill_Field_By_Name(orbicle::StreamKind::Audio, 0, "Transport0 TrackIndex0 LinkedTo_TrackUID_Pos",
                                     u"1 + 2 + 1");
    }
    container.Fill_Field_By_Name(orbicle::StreamKind::Audio, 0, "Programme0 Start", u"01:00:00:00");
    // A count in exponent form, rounded; the bound of a huge count is the unit tests' (4,096 objects filled on every
    // other input made this target a third as fast, for no other path).
    container.Fill_Field_By_Name(orbicle::StreamKind::Audio, 0, "NumberOfObjects",
                                 (plan.Flags & Flag_Target_2) ? u"2.56e1" : u"3");
    container.Fill_Field_By_Name(orbicle::StreamKind::Audio, 0, "Object0 LinkedTo_TrackUID_Pos", u"0 + 1");
    parser.Merge_Into_Container(container);
    Read_All_Fields(container);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
