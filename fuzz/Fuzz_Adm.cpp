// Fuzz target of the ADM parser. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 feeds the source as a
// container feeds its sub-parser (the document size set from the seek value, chna entries from the trailer's
// choice byte: its low six bits' count of tracks, each given the track UID of its number) instead of as a file.
// With Flag_Target_2, Flag_Target_3 and Flag_Not_Seekable all set, the tracks' numbers lie one to four apart (the
// seek method's low bits plus one), with gaps between them. Every position of a chna list is a row of the report,
// at tens of microseconds a row under the sanitizers: once the fuzzer had kept an input of 255 tracks spaced
// hundreds apart it spent most of its time on such rows. The bounds of a track number and of the items are the
// unit tests'.
#include "Fuzz_File_Parser.h"

#include "parsers/audio/adm/File_Adm.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    if (!(plan.Flags & Flag_Target_1)) return Fuzz_File_Parser<orbicle::File_Adm>(data, size);

    const Trace_Scope trace(plan);
    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);
    std::string trace_text;
    orbicle::File_Adm parser;
    parser.Document_Size = plan.Seek_Value;
    parser.Muxing_Mode = "axml";
    constexpr std::uint8_t spacing_flags = Flag_Target_2 | Flag_Target_3 | Flag_Not_Seekable;
    const bool spaced = (plan.Flags & spacing_flags) == spacing_flags;
    const std::uint32_t spacing = spaced ? plan.Seek_Method % 4U + 1U : 1U;
    for (std::uint32_t track = 1; track <= plan.Choice % 64U; ++track) {
        char uid[16];
        std::snprintf(uid, sizeof(uid), "ATU_%08X", track * 0x1001U);
        parser.Add_Chna_Track_Uid(track * spacing, uid);
    }
    Feed_Sub_Parser_Frames(parser, plan, config, trace_text);
    Read_All_Fields(parser);
    std::string name, label, track_format, channel_format, pack_format;
    parser.Get_Programme_Name_And_Label("APR_1001", name, label);
    parser.Get_TrackUID_Refs("ATU_00000001", track_format, channel_format, pack_format);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
