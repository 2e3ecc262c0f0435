// Fuzz target of the section parser over the tables of a transport stream. The first byte of the source is the
// mode: bit 0 a program stream map (no pointer_field, no CRC check), else a transport-stream payload unit; bits 1-3
// the PID that carries it (0 the PAT PID, 1 a PMT PID that program 1 was given, 2 the network PID, 3 the time PID,
// 4 the service description PID, 5 the event PID, 6 the ATSC base PID, 7 the ATSC event PID of EIT-0).
// In transport-stream mode the target writes the right CRC_32 into every long-form section it finds, so that the
// table and descriptor parsers behind the check are reached.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include "Crc32.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Rewrites the CRC_32 of each long-form section of a payload unit (pointer_field first).
void Repair_Crcs(std::vector<std::uint8_t>& unit) {
    if (unit.empty()) return;
    std::size_t at = 1 + std::size_t(unit[0]);
    while (at + 3 <= unit.size() && unit[at] != 0xFF) {
        const std::size_t length = (std::size_t(unit[at + 1] & 0x0F) << 8) | unit[at + 2];
        if (at + 3 + length > unit.size()) break;
        if ((unit[at + 1] & 0x80) && length >= 4) {
            const std::uint32_t crc = vosk::Crc32_Mpeg2(unit.data() + at, 3 + length - 4);
            for (std::size_t k = 0; k < 4; ++k)
                unit[at + 3 + length - 4 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
        }
        at += 3 + length;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    if (plan.Source_Size == 0) return 0;
    const Trace_Scope trace(plan);
    const std::uint8_t mode = plan.Source[0];
    std::vector<std::uint8_t> unit(plan.Source + 1, plan.Source + plan.Source_Size);
    const bool map = (mode & 1) != 0;
    if (!map) Repair_Crcs(unit);
    plan.Source = unit.data();
    plan.Source_Size = unit.size();

    static constexpr std::uint16_t Pids[] = {0x0000, 0x0100, 0x0010, 0x0014, 0x0011, 0x0012, 0x1FFB, 0x1D00};
    orbicle::MpegTs_Tables tables;
    tables.Fill_Pids();
    orbicle::Prepare_Section_Pid(*tables.Pids[0], 0x00);
    orbicle::Enable_Service_Information_Pids(tables);
    tables.Transport_Stream_Id = 1;
    tables.Transport_Stream_Id_Known = true;
    tables.Current_Transport_Stream().Programs[1].Pmt_Pid = 0x100;
    tables.Pids[0x1D00]->Atsc_Table_Number = 0x0100;
    // Splice information on the PMT PID keeps segmentation states for program 1.
    tables.Current_Transport_Stream().Programs[1].Splice = std::make_unique<orbicle::Splice_Segmentations>();
    tables.Pids[0x100]->Program_Numbers.push_back(1);

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);
    std::string trace_text;
    orbicle::File_Mpeg_Psi parser;
    parser.From_TS = !map;
    parser.Tables = &tables;
    parser.Pid = Pids[(mode >> 1) & 7];
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
