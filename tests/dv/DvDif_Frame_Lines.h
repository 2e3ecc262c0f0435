// What the DV error analysis reported for each frame of a stream fed to it, for tests that compare a damaged
// stream's frames with those of the intact one.
#pragma once

#include "dv/DvDif_Analysis_Harness.h"

#include "support/File_Bytes.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace dv_test {

struct Frame_Report {
    std::uint32_t Timecode_Word = 0;
    std::uint32_t Date_Time_Word = 0;
    std::uint16_t Month_Day_Frames = 0;
    std::uint8_t Arbitrary_Bits = 0;
    std::string Errors;
    std::vector<std::uint8_t> Block_Status; // per place: 0 not seen, 1 clean, 2 error
    std::uint8_t Level = 0;                 // the verbosity level of the frame's line: 3, 5, 9 or 10

    // The frame's line (the level aside: the last frame of a run is always at level 3).
    bool Same_Line(const Frame_Report& other) const {
        return Timecode_Word == other.Timecode_Word && Date_Time_Word == other.Date_Time_Word &&
               Month_Day_Frames == other.Month_Day_Frames && Arbitrary_Bits == other.Arbitrary_Bits &&
               Errors == other.Errors;
    }
};

struct Analysed {
    std::vector<Frame_Report> Frames;
    std::string Frame_Count; // the summary's "Frame Count: N"
    std::string Summary;
};

inline Analysed Analyse_Frames(const std::vector<std::uint8_t>& stream, std::size_t chunk) {
    Analysis_Under_Test test;
    test.Feed_Stream(stream, chunk);
    test.Finish();
    Analysed result;
    std::vector<std::uint8_t> status;
    for (const Received_Record& record : test.Host.Records) {
        if (record.Code == orbicle::Event_Code_DvDif_Frame_Counts) {
            status = record.Block_Status;
        } else if (record.Code == orbicle::Event_Code_DvDif_Frame) {
            const auto event = record.As<orbicle::DvDif_Frame_Event>();
            result.Frames.push_back({event.Timecode_Word, event.Recorded_Date_Time_Word, event.Month_Day_Frames,
                                     event.Arbitrary_Bits, record.Error_Text, status, event.Level});
        }
    }
    result.Summary = test.Host.Field("Errors_Stats_End_05");
    result.Frame_Count = result.Summary.substr(0, result.Summary.find('&'));
    return result;
}

inline std::vector<std::uint8_t> Dv_Fixture(const char* name) {
    return trelvox_test::Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/" + name);
}

// The number N of the "N missing DIFs" part of an error column 4 text, 0 when it has none.
inline std::uint64_t Missing_Count(const std::string& column) {
    const std::size_t at = column.find(" missing DIFs");
    if (at == std::string::npos) return 0;
    std::size_t start = column.rfind(' ', at - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return std::strtoull(column.c_str() + start, nullptr, 10);
}

// The number of concealed video blocks of an error column 1 text ("  2.04% (      33 "A" errors, ...)").
inline std::uint64_t Concealed_Count(const std::string& column) {
    std::uint64_t total = 0;
    for (std::size_t at = column.find('('); at != std::string::npos && at < column.size();) {
        const std::size_t quote = column.find('"', at);
        if (quote == std::string::npos) break;
        total += std::strtoull(column.c_str() + at + 1, nullptr, 10);
        at = column.find(", ", quote);
        if (at == std::string::npos) break;
        ++at;
    }
    return total;
}

} // namespace dv_test
