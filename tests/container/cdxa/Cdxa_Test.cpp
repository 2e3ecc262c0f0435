// CD-XA files built here around the PAL DV fixture: the inner analysis and its streams without durations, the
// process-wide detection limit left alone, header checks, short last sectors, unknown sizes, damaged sectors and
// CD-XA files nested in the sectors of CD-XA files.
#include "support/Parser_Run.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/container/cdxa/File_Cdxa.h"

#include <gtest/gtest.h>

#include <string>

namespace cdxa_test {

using namespace trelvox_test;
using orbicle::StreamKind;

namespace {

using Cdxa_Run = Container_Run<orbicle::File_Cdxa>;

constexpr std::size_t Sector_Data = 2324;

// The inner analysis is the library core's: an analysis made here links in the object that registers its maker.
void Link_Core() {
    const orbicle::Orbicle_Internal core;
}

std::string Le32(std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

std::string Header(std::uint32_t riff_size, std::uint32_t data_size) {
    return "RIFF" + Le32(riff_size) + "CDXA" + "fmt " + Le32(16) + std::string(6, '\0') + "XA" + Le32(1) + Le32(0) +
           "data" + Le32(data_size);
}

// The user data cut into sectors; the last one short when short_last (no EDC), else padded with zeros.
std::string Cdxa(const std::string& user_data, bool short_last = false) {
    std::string sectors;
    for (std::size_t at = 0; at < user_data.size(); at += Sector_Data) {
        const std::string part = user_data.substr(at, Sector_Data);
        sectors += std::string("\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0", 12) + std::string(4, '\1') +
                   std::string(8, '\0') + part;
        if (part.size() == Sector_Data || !short_last)
            sectors += std::string(Sector_Data - part.size(), '\0') + std::string(4, '\0');
    }
    return Header(static_cast<std::uint32_t>(sectors.size() + 36), static_cast<std::uint32_t>(sectors.size())) +
           sectors;
}

std::string Dv_Stream() {
    std::string dv;
    for (const std::string& frame : Dv_Frames("pal-damaged-25.dv", 3, Pal_Frame))
        dv += frame;
    return dv;
}

} // namespace

TEST(CdxaFiles, DvInSectors) {
    Link_Core();
    auto& global = orbicle::Global_Config::Instance();
    global.Reset_To_Defaults(false);
    const std::int64_t limit = global.Get_FormatDetection_MaximumOffset();
    const std::string dv = Dv_Stream();
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Unknown_Size;
    };
    std::string damaged = Cdxa(dv);
    damaged[44 + 10 * 2352 + 5] = 0x12; // the sync of sector 10
    const Case cases[] = {
        {"whole sectors", Cdxa(dv), false},
        {"short last sector", Cdxa(dv, true), false},
        {"unknown size", Cdxa(dv), true},
        {"damaged sector", damaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Trace_On trace;
        Cdxa_Run run;
        if (c.Unknown_Size) {
            run.Run_Once(c.Bytes, 0x10000);
        } else {
            run.Run(c.Bytes, orbicle::No_Value, 0x10000);
        }
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "CDXA/DV");
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        // Only part of the sectors is read: no duration is given, nor derived from this file's size.
        EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "");
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "");
        if (c.Bytes == damaged) {
            // Sector 10 loses the synchronisation; the four-sector search finds sector 11.
            EXPECT_NE(run.Trace.find("05C0C Synchronization lost"), std::string::npos);
            EXPECT_NE(run.Trace.find("0653C Chunk"), std::string::npos);
        }
        if (c.Unknown_Size) {
            EXPECT_EQ(run.Trace.find("Jumping to end of file"), std::string::npos);
        }
    }
    EXPECT_EQ(global.Get_FormatDetection_MaximumOffset(), limit);
}

TEST(CdxaFiles, ShortLastSectorHasNoCrc) {
    // Small enough for no jump towards the end: every sector is handed over.
    const Trace_On trace;
    Cdxa_Run run;
    run.Run(Cdxa(Dv_Stream().substr(0, 5 * Sector_Data + 100), true));
    EXPECT_EQ(Count_Of(run.Trace, "CRC:"), 5u);
    EXPECT_NE(run.Trace.find("2E1C Chunk (124 bytes)"), std::string::npos);
    EXPECT_NE(run.Trace.find("2E34  Data:                                  (100 bytes)"), std::string::npos);
}

TEST(CdxaFiles, HeaderSizesMustAgree) {
    Cdxa_Run run;
    run.Run(Header(1000, 900) + std::string(3000, '\0'));
    EXPECT_FALSE(run.Parser.Is_Accepted());
}

TEST(CdxaFiles, NestedCdxaStopsAtTheNestingBound) {
    Link_Core();
    std::string bytes = Dv_Stream().substr(0, 30000);
    for (int level = 0; level < 18; ++level)
        bytes = Cdxa(bytes);
    Cdxa_Run run;
    run.Run(bytes);
    EXPECT_TRUE(run.Parser.Is_Finished());
    const std::string format = run.Field(StreamKind::General, "Format");
    EXPECT_EQ(format.rfind("CDXA/CDXA", 0), 0u) << format;
    EXPECT_EQ(format.find("DV"), std::string::npos) << format;
}

} // namespace cdxa_test
