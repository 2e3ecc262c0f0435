// Fuzz target of the descriptor loop. The first four bytes of the source are the loop's context: the table_id of
// the section that carries it, the loop flags (bit 0 elementary stream, bit 1 program, bit 2 event), the stream_type
// and the low byte of the elementary PID; the rest is the loop.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    if (plan.Source_Size < 4) return 0;
    const Trace_Scope trace(plan);
    const std::uint8_t* context = plan.Source;
    plan.Source += 4;
    plan.Source_Size -= 4;

    orbicle::MpegTs_Tables tables;
    tables.Fill_Pids();
    tables.Transport_Stream_Id = 1;
    tables.Transport_Stream_Id_Known = true;
    tables.Current_Transport_Stream().Programs[1];

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);
    std::string trace_text;
    orbicle::File_Mpeg_Descriptors parser;
    parser.Tables = &tables;
    parser.table_id = context[0];
    parser.In_ES_Loop = (context[1] & 1) != 0;
    parser.In_Program_Loop = (context[1] & 2) != 0;
    parser.In_Event_Loop = (context[1] & 4) != 0;
    parser.stream_type = context[2];
    parser.elementary_PID = static_cast<std::uint16_t>(0x100 | context[3]);
    parser.table_id_extension = 1;
    parser.program_number = 1;
    parser.transport_stream_id = 1;
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
