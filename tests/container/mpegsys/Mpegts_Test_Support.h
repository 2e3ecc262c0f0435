// What the transport-stream tests share: a parser of a given variant run over bytes, its tables, and a small
// transport stream with a PAT and a PMT built by the writer.
#pragma once

#include "parsers/container/mpegsys/File_MpegTs.h"
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "support/Parser_Run.h"
#include "support/Ts_Writer.h"

#include <string>

namespace mpegts_test {

using trelvox_test::Container_Run;
using Ts_Run = Container_Run<orbicle::File_MpegTs>;

// Sets the variant: prefix 4 (BDAV), suffix 16 (204-byte packets), no PAT/PMT.
inline void Set_Variant(orbicle::File_MpegTs& parser, std::uint64_t prefix, std::uint64_t suffix, bool no_tables) {
    parser.Prefix_Size = prefix;
    parser.Suffix_Size = suffix;
    parser.No_Pat_Pmt = no_tables;
}

inline const orbicle::MpegTs_PidEntry& Pid(const Ts_Run& run, std::uint16_t pid) {
    return *run.Parser.Tables->Pids[pid];
}

// Program 1 with its PMT on PID 0x100, an MPEG-2 video stream on PID 0x101 carrying the PCR.
inline void Write_Program(ts_writer::Writer& writer, std::uint8_t version = 0) {
    using namespace ts_writer;
    writer.Sections(0, Long_Section(0x00, 1, version, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 1, version, Pmt_Body(0x101, {{0x02, 0x101, {}}})));
}

// At least 16 packets, so that the stream synchronises.
inline void Pad_To_Sync(ts_writer::Writer& writer) {
    while (writer.Packet_Count() < 16)
        writer.Null_Packets(1);
}

} // namespace mpegts_test
