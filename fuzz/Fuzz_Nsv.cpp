// Fuzz target of the parser of NSV files. With the target's first flag the source is a StarDiva block instead: its
// bytes begin the second half of a 614400-byte file header (with the second flag its last 512 bytes also begin the
// block's file data record), and one frame follows the header.
#include "Fuzz_File_Parser.h"

#include "parsers/container/nsv/File_Nsv.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t Header_Size = 614400;
constexpr std::size_t Block_Offset = 307200;
constexpr std::size_t File_Data_Offset = Block_Offset + 306176;
constexpr std::size_t Record_Part = 512;
// "NSVs" XVID PCM, 16x16, 25 fps, then 1 video byte and 4 audio bytes.
constexpr std::uint8_t Frame[] = {'N', 'S', 'V', 's', 'X',  'V', 'I', 'D', 'P', 'C', 'M', ' ', 16,   0,   16,
                                  0,   25,  0,   0,   0x10, 0,   0,   4,   0,   'v', 16,  2,   0x44, 0xAC};

// The header and frame, kept between runs; each run writes its bytes in and clears them afterwards.
std::vector<std::uint8_t>& Star_Diva_File() {
    static std::vector<std::uint8_t> file = [] {
        std::vector<std::uint8_t> bytes(Header_Size + sizeof Frame, 0);
        const std::uint32_t values[] = {static_cast<std::uint32_t>(Header_Size),
                                        static_cast<std::uint32_t>(Header_Size + sizeof Frame)};
        std::memcpy(bytes.data(), "NSVf", 4);
        for (std::size_t k = 0; k < 2; ++k)
            for (std::size_t b = 0; b < 4; ++b)
                bytes[4 + 4 * k + b] = static_cast<std::uint8_t>(values[k] >> (8 * b));
        std::memcpy(bytes.data() + Header_Size, Frame, sizeof Frame);
        return bytes;
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trelvox_fuzz::Fuzz_Plan plan = trelvox_fuzz::Read_Plan(data, size);
    if (!(plan.Flags & trelvox_fuzz::Flag_Target_1))
        return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_Nsv>(data, size);

    std::vector<std::uint8_t>& file = Star_Diva_File();
    const std::size_t block_part = std::min(plan.Source_Size, File_Data_Offset - Block_Offset);
    std::memcpy(file.data() + Block_Offset, plan.Source, block_part);
    const std::size_t record_part =
        plan.Flags & trelvox_fuzz::Flag_Target_2 ? std::min(plan.Source_Size, Record_Part) : 0;
    std::memcpy(file.data() + File_Data_Offset, plan.Source + plan.Source_Size - record_part, record_part);

    plan.Source = file.data();
    plan.Source_Size = file.size();
    const trelvox_fuzz::Trace_Scope trace(plan);
    orbicle::Analysis_Config config;
    trelvox_fuzz::Configure_Dv_Analysis(config, plan);
    orbicle::File_Nsv parser;
    parser.Attach_Analysis(&config, nullptr);
    trelvox_fuzz::Feed_Parser(parser, plan, config.Get_File_IsSeekable(), [](std::size_t) {});
    trelvox_fuzz::Read_All_Fields(parser);

    std::memset(file.data() + Block_Offset, 0, block_part);
    std::memset(file.data() + File_Data_Offset, 0, record_part);
    return 0;
}
